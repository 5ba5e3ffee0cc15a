#pragma once
// The tree control VST3: a QTreeView with grid lines, dotted tree lines, the focus resting on one cell,
// Tab moving cell by cell, a per-mode row height and margin, and a veto on collapsing. Focusing a cell
// opens its editor, so only the cursor keys, Tab and Shift+Tab move the focus: no search by typing, and
// no cell focused merely because the tree got the keyboard focus.
#include <QBasicTimer>
#include <QColor>
#include <QPersistentModelIndex>
#include <QStyledItemDelegate>
#include <QTreeView>
#include <functional>

class QKeyEvent;
class QMimeData;

namespace tarnwick {

class TNode;
class TTreeModel;

// Draws the cells: bold folders, blue changed nodes, red cells of the focused node (VST3PaintText). The
// in-place editors it hands out belong to their edit links, which fill them, place them, watch their keys
// and write their text back; the delegate leaves all that to the link.
class TTreeDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using TEditorFactory = std::function<QWidget*(QWidget* parent, const QStyleOptionViewItem& option,
                                                  const QModelIndex& index)>;

    explicit TTreeDelegate(QTreeView& view);

    void SetRowHeight(int height) {
        rowHeight_ = height;
        emit sizeHintChanged(QModelIndex());
    }
    int RowHeight() const { return rowHeight_; }
    void SetMargin(int margin) { margin_ = margin; }
    int Margin() const { return margin_; }
    // The in-place editor of a cell the editing rule allows; without a factory no editor opens.
    void SetEditorFactory(TEditorFactory factory) { editorFactory_ = std::move(factory); }

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;
    void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const override;
    void destroyEditor(QWidget* editor, const QModelIndex& index) const override;

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;
    bool eventFilter(QObject* object, QEvent* event) override;

private:
    QTreeView& view_;
    int rowHeight_ = 19;
    int margin_ = 24;
    TEditorFactory editorFactory_;
};

class TVirtualTree : public QTreeView {
    Q_OBJECT
public:
    explicit TVirtualTree(QWidget* parent = nullptr);

    // The tree model shown; a proxy model may later be set between it and the view with setModel.
    void SetTreeModel(TTreeModel* model);
    TTreeModel* TreeModel() const { return model_; }
    // The node of one of this view's indexes, and a node's index as this view sees it, through whatever
    // proxies lie between the tree model and the view.
    TNode* NodeAt(const QModelIndex& index) const;
    QModelIndex IndexOfNode(const TNode* node, int column = 0) const;
    TTreeDelegate* Delegate() const { return delegate_; }
    bool Editing() const { return state() == EditingState; }
    // Tells an accessibility client which cell has the focus, as moving the focus does; after the rows
    // were built anew the cell it last heard of is gone. Only while the tree has the focus.
    void AnnounceFocus();
    // A model put in place of another (the filter's) drops the cells an accessibility client was told of,
    // which would still read through the model that went.
    void setModel(QAbstractItemModel* model) override;

    // Grid lines keep the window colour while the background is shaded.
    void SetGridColour(const QColor& colour) { gridColour_ = colour; }
    QColor GridColour() const { return gridColour_; }
    // Asked before a node collapses; a refusal keeps it expanded.
    // Called whenever the current node changes, by keyboard, mouse or program.
    void OnCurrentChanged(std::function<void()> handler) { onCurrentChanged_ = std::move(handler); }
    void SetCollapseCheck(std::function<bool(const QModelIndex&)> check) {
        collapseCheck_ = std::move(check);
    }

    // The cell-by-cell neighbours used by Tab and Shift+Tab.
    QModelIndex NextCell(const QModelIndex& current) const;
    QModelIndex PreviousCell(const QModelIndex& current) const;

    // The tree's end-edit operation: it leaves its editing state, takes the focus back and lets go of the
    // editor. Nothing happens when the tree is already closing the editor (its focus leaving ends the edit).
    void EndEditing(QWidget* editor) {
        if (state() == EditingState) closeEditor(editor, QAbstractItemDelegate::NoHint);
    }

    // Typing never searches: a typed letter moving the focus would open the next record's editor and send
    // the rest of the keys into it.
    void keyboardSearch(const QString&) override {}

    // Drag and drop of the tree's own nodes. Only drags started here are taken; a drop always moves.
    struct TDragHandlers {
        std::function<bool(const QModelIndex& index)> Allowed;  // may this node be dragged?
        std::function<void()> Starting;                         // a drag is about to start
        std::function<bool(const QModelIndex& target)> Over;    // is a drop on this node accepted?
        std::function<Qt::DropAction(QObject* source, const QMimeData* data, const QModelIndex& target,
                                     Qt::DropAction effect)>
            Drop;  // carries the drop out; returns what was done
    };
    void SetDragHandlers(TDragHandlers handlers) { dragHandlers_ = std::move(handlers); }
    // How long a drag hovers over a collapsed node before it opens.
    static constexpr int kAutoExpandDelay = 700;

protected:
    void startDrag(Qt::DropActions supportedActions) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void timerEvent(QTimerEvent* event) override;
    void drawRow(QPainter* painter, const QStyleOptionViewItem& option,
                 const QModelIndex& index) const override;
    void drawBranches(QPainter* painter, const QRect& rect, const QModelIndex& index) const override;
    QModelIndex moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    // Qt's handler, which tells an accessibility client of the cells selected (see TQtNumberedEvents).
    void selectionChanged(const QItemSelection& selected, const QItemSelection& deselected) override;

private:
    // The keys that move the focus; every other key is left to the window.
    static bool MovesFocus(const QKeyEvent& event);
    void RepaintRow(const QModelIndex& index);
    void OnCollapsed(const QModelIndex& index);
    bool OwnDrag(const QDropEvent& event) const;
    void HoverForExpand(const QModelIndex& index);

    TTreeModel* model_ = nullptr;
    TTreeDelegate* delegate_ = nullptr;
    QColor gridColour_ = Qt::white;
    std::function<bool(const QModelIndex&)> collapseCheck_;
    bool reExpanding_ = false;
    bool focusEntering_ = false;  // inside focusInEvent, which would make up a focused cell
    TDragHandlers dragHandlers_;
    QBasicTimer expandTimer_;
    QPersistentModelIndex expandCandidate_;
    std::function<void()> onCurrentChanged_;
};

}  // namespace tarnwick
