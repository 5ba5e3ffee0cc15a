/*
 * Paints the tree's cells, branch lines and grid, moves the focus cell by cell, opens in-place
 * editors and carries out drags within the tree. The view may show the tree model directly or
 * through proxies, so nodes are asked of an index by role and IndexOfNode maps them back. A focus
 * change runs through currentChanged, which may open an editor by way of the delegate, repaints
 * both rows and then tells the window's callback. A drag goes from startDrag through the enter and
 * move handlers to dropEvent; the handlers in dragHandlers_ decide what is allowed, and the hover
 * timer opens closed nodes on the way.
 */
#include "gui/tree/tree_view.h"

#include <QAbstractProxyModel>
#include <QAccessible>
#include <QApplication>
#include <QCursor>
#include <QDrag>
#include <QDragEnterEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMimeData>
#include <QPainter>
#include <QTimerEvent>
#include <vector>

#include "gui/tree/cell_contrast.h"
#include "gui/tree/edit_link.h"
#include "gui/tree/tree_accessible.h"
#include "gui/tree/tree_model.h"
#include "gui/tree/tree_presentation.h"

namespace tarnwick {

TTreeDelegate::TTreeDelegate(QTreeView& view) : QStyledItemDelegate(&view), view_(view) {}

// The height is the same for every cell, which the view's uniform row heights rely on. The width
// includes the margin because paint moves the content right by that much; without it a column
// fitted to its contents would cut the text short.
QSize TTreeDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    size.setHeight(rowHeight_);
    size.setWidth(size.width() + margin_);
    return size;
}

void TTreeDelegate::initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const {
    QStyledItemDelegate::initStyleOption(option, index);
    const TNode* node = TTreeModel::NodeAt(index);
    if (!node) return;
    const QModelIndex current = view_.currentIndex();
    // Nodes are compared, not indexes, so this holds for every cell in the focused row.
    const bool focusedNode = current.isValid() && TTreeModel::NodeAt(current) == node;
    const bool focusedColumn = current.isValid() && current.column() == index.column();
    const TCellStyle style = VST3PaintText(node->Record, focusedNode, focusedColumn);
    option->font.setBold(style.Bold);
    option->font.setUnderline(false);
    if (style.Colour != TCellColour::Tree) {
        const TRgb pure = style.Colour == TCellColour::Blue ? TRgb{0, 0, 255} : TRgb{255, 0, 0};
        const QColor base = view_.palette().color(QPalette::Base);
        const TRgb shown = ReadableOn(pure, {base.red(), base.green(), base.blue()});
        const QColor colour(shown.Red, shown.Green, shown.Blue);
        // Both roles get the colour, so a cell keeps its blue or red when it is selected.
        option->palette.setColor(QPalette::Text, colour);
        option->palette.setColor(QPalette::HighlightedText, colour);
    }
    // The selection bar is shaded until the text on it reads, whatever palette the desktop gives.
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        // Read after the record's colour was stored above, so the bar is shaded against the blue
        // or red that is really drawn on it.
        const QColor text = option->palette.color(group, QPalette::HighlightedText);
        const QColor bar = option->palette.color(group, QPalette::Highlight);
        const TRgb shaded =
            ContrastingShade({bar.red(), bar.green(), bar.blue()}, {text.red(), text.green(), text.blue()});
        option->palette.setColor(group, QPalette::Highlight, QColor(shaded.Red, shaded.Green, shaded.Blue));
    }
}

void TTreeDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const {
    if (margin_ > 0) {
        // The margin belongs to the cell: it carries the cell's background and selection.
        QStyleOptionViewItem background(option);
        initStyleOption(&background, index);
        const QWidget* widget = option.widget;
        QStyle* style = widget ? widget->style() : QApplication::style();
        style->drawPrimitive(QStyle::PE_PanelItemViewItem, &background, painter, widget);
    }
    QStyleOptionViewItem shifted(option);
    // Only the content moves: with a margin of 6, a cell starting at x 100 has its background from
    // 100 and its picture and text from 106.
    shifted.rect.adjust(margin_, 0, 0, 0);
    QStyledItemDelegate::paint(painter, shifted, index);
}

QWidget* TTreeDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                                     const QModelIndex& index) const {
    const TNode* node = TTreeModel::NodeAt(index);
    // The view tries to edit each cell that gets the focus, so this test keeps editors out of the
    // other cells; nullptr means that none opens. Without a factory there is no in-place editing
    // at all.
    if (!node || !VST3Editing(*node, index.column()) || !editorFactory_) return nullptr;
    return editorFactory_(parent, option, index);
}

void TTreeDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const {
    // An edit link's editor is passed over here and in setModelData, so the delegate neither fills
    // it from the model nor writes its contents back; the default transfer serves other editors.
    if (!TPropertyEditLink::OfEditor(editor)) QStyledItemDelegate::setEditorData(editor, index);
}

void TTreeDelegate::setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const {
    if (!TPropertyEditLink::OfEditor(editor)) QStyledItemDelegate::setModelData(editor, model, index);
}

void TTreeDelegate::updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                                         const QModelIndex& index) const {
    if (TPropertyEditLink* link = TPropertyEditLink::OfEditor(editor))
        link->SetBounds(option.rect);
    else
        QStyledItemDelegate::updateEditorGeometry(editor, option, index);
}

void TTreeDelegate::destroyEditor(QWidget* editor, const QModelIndex& index) const {
    if (TPropertyEditLink* link = TPropertyEditLink::OfEditor(editor))
        link->Release();  // the link frees its editor when it goes
    else
        QStyledItemDelegate::destroyEditor(editor, index);
}

bool TTreeDelegate::eventFilter(QObject* object, QEvent* event) {
    // An edit link handles its editor's keys and focus itself; the delegate's own Escape, Enter and
    // focus-out handling would cancel or end edits the link keeps open.
    if (TPropertyEditLink::OfEditor(qobject_cast<QWidget*>(object))) return false;
    return QStyledItemDelegate::eventFilter(object, event);
}

TVirtualTree::TVirtualTree(QWidget* parent) : QTreeView(parent) {
    InstallTreeAccessible();
    setUniformRowHeights(true);  // a base of 100,000 records lays out without measuring rows
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    // The focus belongs to one cell, not to the row; the delegate's colours and the edit link's
    // column depend on that.
    setAllColumnsShowFocus(false);
    // Makes the item view turn Tab and Shift+Tab into MoveNext and MovePrevious, which moveCursor
    // answers with cells instead of rows.
    setTabKeyNavigation(true);
    setAnimated(false);
    setExpandsOnDoubleClick(true);
    setIconSize(QSize(16, 16));
    setIndentation(18);
    setRootIsDecorated(true);
    // Moving the focus onto a cell is enough to start editing it; createEditor turns down the
    // cells that have no editor.
    setEditTriggers(QAbstractItemView::CurrentChanged);
    setContextMenuPolicy(Qt::CustomContextMenu);
    setDragDropMode(QAbstractItemView::DragDrop);
    setDefaultDropAction(Qt::MoveAction);
    setDragDropOverwriteMode(true);  // a drop lands on the node, wherever on its row
    setDropIndicatorShown(true);
    setAutoScroll(true);
    header()->setSectionsMovable(false);
    header()->setStretchLastSection(false);
    header()->setHighlightSections(false);
    header()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // The signal comes when the node is already closed, so a collapse cannot be refused, only
    // undone by OnCollapsed.
    connect(this, &QTreeView::collapsed, this, &TVirtualTree::OnCollapsed);
}

// Keeps the tree model apart from the view's current model: the search later swaps a proxy in and
// out through setModel alone, and model_ and the delegate stay as set here.
void TVirtualTree::SetTreeModel(TTreeModel* model) {
    model_ = model;
    setModel(model);
    delegate_ = new TTreeDelegate(*this);
    setItemDelegate(delegate_);
}

TNode* TVirtualTree::NodeAt(const QModelIndex& index) const {
    return TTreeModel::NodeAt(index);
}

QModelIndex TVirtualTree::IndexOfNode(const TNode* node, int column) const {
    if (!model_ || !node) return {};
    // The proxies from the view's model down to the tree model, mapped back up from the tree model.
    std::vector<const QAbstractProxyModel*> proxies;
    for (const QAbstractItemModel* m = model(); m && m != model_;) {
        const auto* proxy = qobject_cast<const QAbstractProxyModel*>(m);
        if (!proxy) return {};  // a view model that does not show the tree model
        proxies.push_back(proxy);
        m = proxy->sourceModel();
    }
    QModelIndex index = model_->IndexOf(node, column);
    // Goes from the proxy nearest the tree model outwards. A node that a filter hides comes out as
    // an invalid index, so callers must be ready for one; without proxies the tree model's own
    // index is returned.
    for (auto it = proxies.rbegin(); it != proxies.rend(); ++it) index = (*it)->mapFromSource(index);
    return index;
}

void TVirtualTree::OnCollapsed(const QModelIndex& index) {
    // The check returns true when the collapse may stand, and without a check every collapse
    // stands. The flag keeps a collapse reported during the re-opening from coming back in here.
    if (reExpanding_ || !collapseCheck_ || collapseCheck_(index)) return;
    reExpanding_ = true;
    expand(index);
    reExpanding_ = false;
}

void TVirtualTree::drawRow(QPainter* painter, const QStyleOptionViewItem& option,
                           const QModelIndex& index) const {
    // The cells come first, since their backgrounds would otherwise cover the grid lines.
    QTreeView::drawRow(painter, option, index);
    painter->save();
    painter->setPen(QPen(gridColour_, 1));
    const QRect row = option.rect;
    painter->drawLine(row.left(), row.bottom(), row.right(), row.bottom());
    for (int section = 0; section < header()->count(); ++section) {
        if (header()->isSectionHidden(section)) continue;
        // The last pixel column of the section: one at 0 with a width of 200 has its line at 199.
        // The viewport position already allows for horizontal scrolling.
        const int x = header()->sectionViewportPosition(section) + header()->sectionSize(section) - 1;
        painter->drawLine(x, row.top(), x, row.bottom());
    }
    painter->restore();
}

void TVirtualTree::drawBranches(QPainter* painter, const QRect& rect, const QModelIndex& index) const {
    const int step = indentation();
    if (step <= 0) return;
    // Levels of the row, the top level being 0; the branch area holds one cell per level.
    std::vector<QModelIndex> chain;
    // Collected from the row up to its top-level ancestor, so the loop below reads the chain from
    // its end to go from left to right.
    for (QModelIndex i = index; i.isValid(); i = i.parent()) chain.push_back(i);
    const int levels = static_cast<int>(chain.size());
    const int midY = rect.top() + rect.height() / 2;

    painter->save();
    QPen dotted(palette().color(QPalette::Mid), 1, Qt::DotLine);
    painter->setPen(dotted);
    auto hasNextSibling = [this](const QModelIndex& i) {
        return i.row() + 1 < model()->rowCount(i.parent());
    };
    for (int level = 0; level < levels; ++level) {
        const QModelIndex& at = chain[static_cast<std::size_t>(levels - 1 - level)];
        // The right edge of a QRect is its last pixel, hence the 1. With a step of 18 and three
        // levels in an area ending at 53, the cells start at 54 - 54 = 0, 54 - 36 = 18 and 54 - 18
        // = 36.
        const int left = rect.right() + 1 - (levels - level) * step;
        const int midX = left + step / 2;
        if (level < levels - 1) {
            // In an ancestor's cell the line only passes through, on its way to that ancestor's
            // next sibling; below a last child the cell stays blank.
            if (hasNextSibling(at)) painter->drawLine(midX, rect.top(), midX, rect.bottom());
            continue;
        }
        const bool first = at.row() == 0 && !at.parent().isValid();
        // The very first row has nothing above to connect to, so its line starts at the middle; a
        // last sibling's line ends there, which forms the corner.
        painter->drawLine(midX, first ? midY : rect.top(), midX, hasNextSibling(at) ? rect.bottom() : midY);
        painter->drawLine(midX, midY, left + step, midY);
        if (model()->hasChildren(at)) {
            const QRect box(midX - 4, midY - 4, 8, 8);
            painter->setPen(QPen(palette().color(QPalette::Dark), 1));
            // The filled box hides the dotted lines drawn beneath it, so it must come after them.
            painter->setBrush(palette().color(QPalette::Base).lighter(104));
            painter->drawRect(box);
            painter->setPen(QPen(palette().color(QPalette::Text), 1));
            painter->drawLine(box.left() + 2, midY, box.right() - 2, midY);
            // The horizontal stroke alone is the minus of an open node; this one makes it the plus
            // of a closed node.
            if (!isExpanded(at)) painter->drawLine(midX, box.top() + 2, midX, box.bottom() - 2);
            painter->setPen(dotted);
        }
    }
    painter->restore();
}

QModelIndex TVirtualTree::NextCell(const QModelIndex& current) const {
    auto visible = [this](int column) { return !header()->isSectionHidden(column); };
    if (!current.isValid()) {
        const QModelIndex first = model()->index(0, 0);
        return first;
    }
    // Hidden columns are skipped: with column 1 hidden, the focus goes from column 0 to 2 and then
    // to column 0 of the row below.
    for (int column = current.column() + 1; column < model()->columnCount(); ++column)
        if (visible(column)) return current.siblingAtColumn(column);
    // indexBelow follows the rows as displayed, into open nodes and out of them again. At the last
    // cell the current index is returned, so the focus stays there.
    const QModelIndex below = indexBelow(current.siblingAtColumn(0));
    return below.isValid() ? below : current;
}

QModelIndex TVirtualTree::PreviousCell(const QModelIndex& current) const {
    auto visible = [this](int column) { return !header()->isSectionHidden(column); };
    if (!current.isValid()) return model()->index(0, 0);
    for (int column = current.column() - 1; column >= 0; --column)
        if (visible(column)) return current.siblingAtColumn(column);
    const QModelIndex above = indexAbove(current.siblingAtColumn(0));
    if (!above.isValid()) return current;
    // Entering the row above from its right end mirrors NextCell, so Shift+Tab retraces the steps
    // of Tab.
    for (int column = model()->columnCount() - 1; column >= 0; --column)
        if (visible(column)) return above.siblingAtColumn(column);
    return above;
}

QModelIndex TVirtualTree::moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers) {
    // While focusInEvent runs, the base class asks here for a first cell to focus; an invalid
    // index makes it leave the focus unset.
    if (!model() || focusEntering_) return {};
    if (cursorAction == MoveNext) return NextCell(currentIndex());
    if (cursorAction == MovePrevious) return PreviousCell(currentIndex());
    return QTreeView::moveCursor(cursorAction, modifiers);
}

// Keys not listed never reach the item view, so typing a letter does not start its keyboard search
// either. Left and Right do reach it and can also close and open nodes, which still passes through
// OnCollapsed.
bool TVirtualTree::MovesFocus(const QKeyEvent& event) {
    switch (event.key()) {
        case Qt::Key_Up:
        case Qt::Key_Down:
        case Qt::Key_Left:
        case Qt::Key_Right:
        case Qt::Key_Home:
        case Qt::Key_End:
        case Qt::Key_PageUp:
        case Qt::Key_PageDown:
        case Qt::Key_Tab:
        case Qt::Key_Backtab:
            return true;
        default:
            return false;
    }
}

void TVirtualTree::keyPressEvent(QKeyEvent* event) {
    // The item view would also edit on F2, copy the focused cell's text (a password shown in clear) on
    // Ctrl+C, select all, and expand or collapse on "*", "+" and "-"; none of that belongs to this tree.
    if (!MovesFocus(*event)) {
        // An ignored key event goes on to the parent widget, so the window can still act on it.
        event->ignore();
        return;
    }
    QTreeView::keyPressEvent(event);
}

void TVirtualTree::focusInEvent(QFocusEvent* event) {
    // Without a focused cell the item view focuses the first one when it gets the keyboard focus; the
    // window's commands act on the focused node, so "none" stays until the user focuses one.
    focusEntering_ = true;
    QTreeView::focusInEvent(event);
    focusEntering_ = false;
    // The tree alone would be read without the cell the keys act on; after the tree's own announcement.
    QMetaObject::invokeMethod(this, &TVirtualTree::AnnounceFocus, Qt::QueuedConnection);
}

void TVirtualTree::setModel(QAbstractItemModel* model) {
    QTreeView::setModel(model);
    // The search changes models while the window is open, and a screen reader has to drop the rows
    // and cells it knew from the former one. The event is sent after the switch, so that questions
    // it raises are answered from the new model.
    if (!QAccessible::isActive()) return;
    QAccessibleTableModelChangeEvent reset(this, QAccessibleTableModelChangeEvent::ModelReset);
    QAccessible::updateAccessibility(&reset);
}

void TVirtualTree::AnnounceFocus() {
    const QModelIndex current = currentIndex();
    // This runs queued, after the event that asked for it, so the focus may have moved elsewhere
    // in the meantime.
    if (!hasFocus() || !QAccessible::isActive()) return;
    if (!current.isValid()) {
        QAccessibleEvent tree(this, QAccessible::Focus);
        QAccessible::updateAccessibility(&tree);
        return;
    }
    // The item view's own announcement, without the editor it opens when the focused cell changes.
    const EditTriggers triggers = editTriggers();
    // Must precede the call to the base class, whose handling of a new current cell would
    // otherwise start an edit; the saved triggers are put back right after it. Calling the base
    // version also avoids the repaint and the window's callback in this class's currentChanged, as
    // the focus has not really moved.
    setEditTriggers(NoEditTriggers);
    const TQtNumberedEvents numbered(*this);
    QTreeView::currentChanged(current, QModelIndex());
    setEditTriggers(triggers);
}

void TVirtualTree::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
    {
        // The inner block ends this object's life before the repaints and the callback, so it
        // covers only what the base class does.
        const TQtNumberedEvents numbered(*this);
        QTreeView::currentChanged(current, previous);
    }
    // The colours of every cell of the old and the new focused node depend on the focus.
    RepaintRow(previous);
    RepaintRow(current);
    // Comes last, so the window acts when the base class has finished with the change.
    if (onCurrentChanged_) onCurrentChanged_();
}

void TVirtualTree::selectionChanged(const QItemSelection& selected, const QItemSelection& deselected) {
    const TQtNumberedEvents numbered(*this);
    QTreeView::selectionChanged(selected, deselected);
}

void TVirtualTree::RepaintRow(const QModelIndex& index) {
    if (!index.isValid()) return;
    // Only the top and height of the cell are used; the update spans the viewport because the
    // focus colours the whole row. An index that is not displayed has no rectangle and needs no
    // repaint.
    const QRect cell = visualRect(index);
    if (cell.isNull()) return;
    viewport()->update(QRect(0, cell.top(), viewport()->width(), cell.height()));
}

}  // namespace tarnwick

namespace tarnwick {

void TVirtualTree::startDrag(Qt::DropActions) {
    QModelIndex index = currentIndex();
    // Without an Allowed handler no drag starts.
    if (!index.isValid() || !model_ || !dragHandlers_.Allowed || !dragHandlers_.Allowed(index)) return;
    // The handler must leave the rows in place: index is a plain QModelIndex and does not follow
    // rows that are inserted or removed.
    if (dragHandlers_.Starting) dragHandlers_.Starting();
    const QModelIndex row = index.siblingAtColumn(0);
    // Asked of the view's own model, since the row is an index of that model; a proxy passes the
    // request on to the tree model.
    QMimeData* mime = model()->mimeData({row});
    if (!mime) return;
    auto* drag = new QDrag(this);  // Qt disposes of it when the drag is over
    drag->setMimeData(mime);
    const QRect rect = visualRect(row);
    if (!rect.isEmpty()) {
        drag->setPixmap(viewport()->grab(rect));
        // Keeps the picture under the pointer where it was gripped: with the pointer at (60, 45)
        // and the cell at (20, 40), the hot spot is (40, 5).
        drag->setHotSpot(viewport()->mapFromGlobal(QCursor::pos()) - rect.topLeft());
    }
    // Only a move is offered; the drop moves the node itself, so nothing is removed here afterwards.
    drag->exec(Qt::MoveAction, Qt::MoveAction);
    // exec returns only when the drag has ended, wherever that was, so a wait left over from
    // hovering is dropped here.
    expandTimer_.stop();
}

bool TVirtualTree::OwnDrag(const QDropEvent& event) const {
    // The source must be this very view, because the data names a node by its row numbers and
    // would point at some other node in another window's tree.
    return event.source() == this && event.mimeData() && event.mimeData()->hasFormat(kNodeMimeType);
}

void TVirtualTree::dragEnterEvent(QDragEnterEvent* event) {
    // Nothing dragged in from other programs or other windows.
    if (!OwnDrag(*event)) {
        event->ignore();
        return;
    }
    event->setDropAction(Qt::MoveAction);
    event->accept();
    // timerEvent opens nodes only in this state; dropEvent resets it.
    setState(DraggingState);
}

void TVirtualTree::dragMoveEvent(QDragMoveEvent* event) {
    if (!OwnDrag(*event)) {
        event->ignore();
        return;
    }
    // The item view draws the drop indicator and scrolls near the edges; the tree view's own timer would
    // also collapse an expanded node, so it is left out.
    QAbstractItemView::dragMoveEvent(event);
    const QModelIndex target = indexAt(event->position().toPoint());
    // Done before the target is judged, so a closed node can open on the way to its children even
    // if it takes no drop itself.
    HoverForExpand(target);
    // The base class has already accepted or ignored the event, so this answer has to come after
    // it to count. Without an Over handler every target is refused.
    if (dragHandlers_.Over && dragHandlers_.Over(target)) {
        event->setDropAction(Qt::MoveAction);
        event->accept();
    } else {
        event->ignore();
    }
}

void TVirtualTree::dragLeaveEvent(QDragLeaveEvent* event) {
    expandTimer_.stop();
    // Forgetting the node matters as much as stopping the timer: HoverForExpand returns early for
    // a remembered row, so coming back to it would not start a new wait.
    expandCandidate_ = QPersistentModelIndex();
    QTreeView::dragLeaveEvent(event);
}

void TVirtualTree::dropEvent(QDropEvent* event) {
    expandTimer_.stop();
    expandCandidate_ = QPersistentModelIndex();
    const QModelIndex target = indexAt(event->position().toPoint());
    Qt::DropAction done = Qt::IgnoreAction;
    // The target may be invalid, when the drop falls below the last row, and is handed on as it
    // is. The base class's dropEvent is not called, so the move is left entirely to the handler.
    if (OwnDrag(*event) && dragHandlers_.Drop)
        done = dragHandlers_.Drop(event->source(), event->mimeData(), target, event->dropAction());
    if (done != Qt::IgnoreAction) {
        event->setDropAction(done);
        event->accept();
    } else {
        event->ignore();
    }
    // Since the base class is bypassed, its cleaning up is done here: scrolling stops, the
    // dragging state ends and the repaint wipes the drop indicator.
    stopAutoScroll();
    setState(NoState);
    viewport()->update();
}

void TVirtualTree::HoverForExpand(const QModelIndex& index) {
    const QModelIndex row = index.siblingAtColumn(0);
    // Move events keep coming over the same row; restarting the timer for each would put off the
    // opening for as long as the pointer moves.
    if (row == expandCandidate_) return;
    // A persistent index follows its row if rows shift during the wait, and turns invalid if the
    // row goes, which timerEvent tests.
    expandCandidate_ = QPersistentModelIndex(row);
    if (row.isValid() && !isExpanded(row) && model()->hasChildren(row))
        expandTimer_.start(kAutoExpandDelay, this);
    else
        expandTimer_.stop();
}

void TVirtualTree::timerEvent(QTimerEvent* event) {
    // The base class runs timers of its own, which must still reach it.
    if (event->timerId() != expandTimer_.timerId()) {
        QTreeView::timerEvent(event);
        return;
    }
    // The timer repeats until stopped, and one opening per hover is enough.
    expandTimer_.stop();
    // Only opens: a drag never collapses a node.
    if (state() == DraggingState && expandCandidate_.isValid() && !isExpanded(expandCandidate_))
        expand(expandCandidate_);
}

}  // namespace tarnwick
