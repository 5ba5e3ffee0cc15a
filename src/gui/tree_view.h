#pragma once
// The tree control VST3: a QTreeView with grid lines, dotted tree lines, the focus resting on one cell,
// Tab moving cell by cell, a per-mode row height and margin, and a veto on collapsing.
#include <QColor>
#include <QStyledItemDelegate>
#include <QTreeView>
#include <functional>

namespace tarnwick {

class TTreeModel;

// Draws the cells: bold folders, blue changed nodes, red cells of the focused node (VST3PaintText).
class TTreeDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using TEditorFactory = std::function<QWidget*(QWidget* parent, const QStyleOptionViewItem& option,
                                                  const QModelIndex& index)>;

    TTreeDelegate(QTreeView& view, TTreeModel& model);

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

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;

private:
    QTreeView& view_;
    TTreeModel& model_;
    int rowHeight_ = 19;
    int margin_ = 24;
    TEditorFactory editorFactory_;
};

class TVirtualTree : public QTreeView {
    Q_OBJECT
public:
    explicit TVirtualTree(QWidget* parent = nullptr);

    void SetTreeModel(TTreeModel* model);
    TTreeModel* TreeModel() const { return model_; }
    TTreeDelegate* Delegate() const { return delegate_; }
    bool Editing() const { return state() == EditingState; }

    // Grid lines keep the window colour while the background is shaded.
    void SetGridColour(const QColor& colour) { gridColour_ = colour; }
    QColor GridColour() const { return gridColour_; }
    // Asked before a node collapses; a refusal keeps it expanded.
    void SetCollapseCheck(std::function<bool(const QModelIndex&)> check) {
        collapseCheck_ = std::move(check);
    }

    // The cell-by-cell neighbours used by Tab and Shift+Tab.
    QModelIndex NextCell(const QModelIndex& current) const;
    QModelIndex PreviousCell(const QModelIndex& current) const;

protected:
    void drawRow(QPainter* painter, const QStyleOptionViewItem& option,
                 const QModelIndex& index) const override;
    void drawBranches(QPainter* painter, const QRect& rect, const QModelIndex& index) const override;
    QModelIndex moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;

private:
    void RepaintRow(const QModelIndex& index);
    void OnCollapsed(const QModelIndex& index);

    TTreeModel* model_ = nullptr;
    TTreeDelegate* delegate_ = nullptr;
    QColor gridColour_ = Qt::white;
    std::function<bool(const QModelIndex&)> collapseCheck_;
    bool reExpanding_ = false;
};

}  // namespace tarnwick
