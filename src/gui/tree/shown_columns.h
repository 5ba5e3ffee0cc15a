#pragma once
// The columns of a tree view as an accessibility client should count them: only those the view shows.
// Qt numbers a tree's accessible children row by row over every model column, the header row first,
// hidden columns included; this renumbers them over the shown columns alone.
#include <QList>

class QTreeView;

namespace tarnwick {

class TShownColumns {
public:
    // None while there is no view.
    explicit TShownColumns(const QTreeView* view);

    int Count() const { return static_cast<int>(shown_.size()); }
    // The model column shown at `column`; -1 when there is none.
    int ModelColumn(int column) const;
    // Where a model column is shown; -1 when it is hidden.
    int Shown(int modelColumn) const;
    // A child index as Qt numbers it, renumbered; a cell of a hidden column has none (-1), or with
    // `nearest` the first shown cell of its row.
    int FromQt(int index, bool nearest = false) const;
    // A renumbered child index as Qt numbers it; -1 when it is out of range.
    int ToQt(int index) const;

private:
    int columns_ = 0;  // the model's
    QList<int> shown_;
};

}  // namespace tarnwick
