#include "gui/tree/tree_accessible.h"

#include <QAccessible>
#include <QPointer>
#include <QTreeView>

#include "gui/tree/tree_view.h"

namespace tarnwick {

namespace {

// Qt's own tree interface does the work: made once for the view while this factory steps aside, it stays
// in Qt's cache (freed with it) and reads the view through a guarded pointer, so it never dangles.
class TTreeAccessible : public QAccessibleInterface, public QAccessibleTableInterface {
public:
    TTreeAccessible(QTreeView* view, QAccessibleInterface* inner) : view_(view), inner_(inner) {}

    bool isValid() const override { return view_ && Inner() && Inner()->isValid(); }
    QObject* object() const override { return view_; }
    QWindow* window() const override { return Inner() ? Inner()->window() : nullptr; }
    QAccessibleInterface* focusChild() const override { return Inner() ? Inner()->focusChild() : nullptr; }
    QAccessibleInterface* childAt(int x, int y) const override {
        QAccessibleInterface* editor = Editor();
        if (editor && editor->rect().contains(x, y)) return editor;
        return Inner() ? Inner()->childAt(x, y) : nullptr;
    }
    QAccessibleInterface* parent() const override { return Inner() ? Inner()->parent() : nullptr; }
    QAccessibleInterface* child(int index) const override {
        const int cells = Cells();
        if (index >= 0 && index < cells) return Inner()->child(index);
        return index == cells ? Editor() : nullptr;
    }
    int childCount() const override { return Cells() + (Editor() ? 1 : 0); }
    int indexOfChild(const QAccessibleInterface* child) const override {
        if (child && child == Editor()) return Cells();
        return Inner() ? Inner()->indexOfChild(child) : -1;
    }
    QString text(QAccessible::Text t) const override {
        // The view's own name, which the viewport's interface does not know.
        if (t == QAccessible::Name && view_ && !view_->accessibleName().isEmpty())
            return view_->accessibleName();
        if (t == QAccessible::Description && view_ && !view_->accessibleDescription().isEmpty())
            return view_->accessibleDescription();
        return Inner() ? Inner()->text(t) : QString();
    }
    void setText(QAccessible::Text t, const QString& text) override {
        if (Inner()) Inner()->setText(t, text);
    }
    QRect rect() const override { return Inner() ? Inner()->rect() : QRect(); }
    QAccessible::Role role() const override { return Inner() ? Inner()->role() : QAccessible::Tree; }
    QAccessible::State state() const override { return Inner() ? Inner()->state() : QAccessible::State(); }
    QList<QPair<QAccessibleInterface*, QAccessible::Relation>> relations(
        QAccessible::Relation match) const override {
        return Inner() ? Inner()->relations(match)
                       : QList<QPair<QAccessibleInterface*, QAccessible::Relation>>();
    }
    void* interface_cast(QAccessible::InterfaceType type) override {
        if (type == QAccessible::TableInterface)
            return Table() ? static_cast<QAccessibleTableInterface*>(this) : nullptr;
        return Inner() ? Inner()->interface_cast(type) : nullptr;
    }

    QAccessibleInterface* cellAt(int row, int column) const override { return Table()->cellAt(row, column); }
    QAccessibleInterface* caption() const override { return Table()->caption(); }
    QAccessibleInterface* summary() const override { return Table()->summary(); }
    QString columnDescription(int column) const override { return Table()->columnDescription(column); }
    QString rowDescription(int row) const override { return Table()->rowDescription(row); }
    int columnCount() const override { return Table()->columnCount(); }
    int rowCount() const override { return Table()->rowCount(); }
    int selectedCellCount() const override { return Table()->selectedCellCount(); }
    int selectedColumnCount() const override { return Table()->selectedColumnCount(); }
    int selectedRowCount() const override { return Table()->selectedRowCount(); }
    QList<QAccessibleInterface*> selectedCells() const override { return Table()->selectedCells(); }
    QList<int> selectedColumns() const override { return Table()->selectedColumns(); }
    QList<int> selectedRows() const override { return Table()->selectedRows(); }
    bool isColumnSelected(int column) const override { return Table()->isColumnSelected(column); }
    bool isRowSelected(int row) const override { return Table()->isRowSelected(row); }
    bool selectRow(int row) override { return Table()->selectRow(row); }
    bool selectColumn(int column) override { return Table()->selectColumn(column); }
    bool unselectRow(int row) override { return Table()->unselectRow(row); }
    bool unselectColumn(int column) override { return Table()->unselectColumn(column); }
    void modelChange(QAccessibleTableModelChangeEvent* event) override { Table()->modelChange(event); }

private:
    QAccessibleInterface* Inner() const { return view_ ? inner_ : nullptr; }
    QAccessibleTableInterface* Table() const { return Inner() ? Inner()->tableInterface() : nullptr; }
    int Cells() const { return Inner() ? Inner()->childCount() : 0; }
    // The in-place editor opens on the current cell, as a child of the viewport.
    QAccessibleInterface* Editor() const {
        if (!view_) return nullptr;
        QWidget* editor = view_->indexWidget(view_->currentIndex());
        if (!editor || !editor->isVisible()) return nullptr;
        return QAccessible::queryAccessibleInterface(editor);
    }

    QPointer<QTreeView> view_;
    QAccessibleInterface* inner_;
};

bool makingInner = false;

QAccessibleInterface* TreeFactory(const QString&, QObject* object) {
    auto* view = qobject_cast<TVirtualTree*>(object);
    if (!view || makingInner) return nullptr;
    makingInner = true;
    QAccessibleInterface* inner = QAccessible::queryAccessibleInterface(view);
    makingInner = false;
    if (!inner || !inner->tableInterface()) return nullptr;
    return new TTreeAccessible(view, inner);
}

}  // namespace

void InstallTreeAccessible() {
    static const bool installed = (QAccessible::installFactory(&TreeFactory), true);
    (void)installed;
}

}  // namespace tarnwick
