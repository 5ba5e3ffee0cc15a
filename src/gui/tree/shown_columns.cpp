/*
 * Maps child numbers between Qt's count over all model columns and a count over the shown ones,
 * from a list of shown columns taken once at construction, so an object goes stale when a column
 * is hidden or shown.
 */
#include "gui/tree/shown_columns.h"

#include <QHeaderView>
#include <QTreeView>

namespace tarnwick {

TShownColumns::TShownColumns(const QTreeView* view) {
    const QAbstractItemModel* model = view ? view->model() : nullptr;
    if (!model) return;
    columns_ = model->columnCount(view->rootIndex());
    const QHeaderView* header = view->header();
    // The header's sections do not move, so the model's order is the order shown.
    for (int column = 0; column < columns_; ++column)
        if (!header || !header->isSectionHidden(column)) shown_.append(column);
}

int TShownColumns::ModelColumn(int column) const {
    return column >= 0 && column < Count() ? shown_[column] : -1;
}

int TShownColumns::Shown(int modelColumn) const {
    return static_cast<int>(shown_.indexOf(modelColumn));
}

int TShownColumns::FromQt(int index, bool nearest) const {
    if (index < 0 || columns_ == 0 || shown_.isEmpty()) return -1;
    // With three model columns and column 1 hidden, Qt's 5 is row 1, column 2, shown second: 1 * 2
    // + 1 = 3.
    const int row = index / columns_;
    int column = Shown(index % columns_);
    if (column < 0 && nearest) column = 0;
    return column < 0 ? -1 : row * Count() + column;
}

int TShownColumns::ToQt(int index) const {
    if (index < 0 || shown_.isEmpty()) return -1;
    return index / Count() * columns_ + shown_[index % Count()];
}

}  // namespace tarnwick
