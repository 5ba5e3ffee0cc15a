#pragma once
// The tree as an accessibility client reads it: Qt's own table of cells over the shown columns only (the
// list of bases hides two), with the open in-place editor as its last child, so a screen reader finds the
// editor under the tree and not only by its focus.
class QObject;

namespace tarnwick {

// Once, before the first tree is read; every tree view made after reads this way.
void InstallTreeAccessible();

// Around Qt's own item-view code that sends the focus and selection events of `view`: those number their
// cell over every model column, and Qt looks the cell up before any handler can renumber it, so until the
// events go out renumbered the tree's interface reads child numbers as Qt's.
class TQtNumberedEvents {
public:
    explicit TQtNumberedEvents(const QObject& view);
    ~TQtNumberedEvents();
    TQtNumberedEvents(const TQtNumberedEvents&) = delete;
    TQtNumberedEvents& operator=(const TQtNumberedEvents&) = delete;

private:
    const QObject* previous_;
};

}  // namespace tarnwick
