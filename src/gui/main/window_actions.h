#pragma once
// Which of the window's commands are offered: the actions and controls with their enabled and visible
// rules in one table each, applied from one state. The window builds the controls; this finds them by
// objectName and keeps every rule about offering them.
#include <QPointer>
#include <vector>

class QMenu;
class QObject;
class QWidget;

namespace tarnwick {

struct TPassNode;

// What the offered commands depend on.
struct TWindowState {
    int ProgMode = 0;                    // 0: the catalogue is shown; 1: a base is open
    const TPassNode* Focused = nullptr;  // the focused node's record, if any
    bool FocusedExpanded = false;
    bool Editing = false;  // an in-place edit is open
};

class TWindowActions {
public:
    // Looks up the window's named actions and controls; they live as long as the window.
    explicit TWindowActions(QWidget& window);

    // The menus, the toolbar and the side bar for the state's program mode.
    void Apply(const TWindowState& state) const;
    // The tree's context menu for the state, as it opens; nothing changes while a node is being renamed.
    static void ApplyPopup(QMenu& popup, const TWindowState& state);

private:
    std::vector<QPointer<QObject>> governed_;  // one per rule of the table, in its order
};

}  // namespace tarnwick
