#include "gui/tree/tree_accessible.h"

#include <QtGui/private/qguiapplication_p.h>
#include <QtGui/qpa/qplatformaccessibility.h>
#include <QtGui/qpa/qplatformintegration.h>
#include <QAccessible>
#include <QHash>
#include <QPointer>
#include <QTreeView>

#include "gui/tree/shown_columns.h"
#include "gui/tree/tree_view.h"

namespace tarnwick {

namespace {

const QObject* qtNumbered = nullptr;  // the view whose events Qt is sending, if any
bool renumbered = false;              // while an event of it goes on, renumbered

// One of Qt's cells, its column counted among the shown columns. Qt's tree makes a new cell for every
// question and keeps none, so the cell made for this one is its own, read through its id and let go with it.
class TShownCell : public QAccessibleInterface,
                   public QAccessibleTableCellInterface,
                   public QAccessibleActionInterface {
public:
    TShownCell(QTreeView* view, QAccessible::Id cell) : view_(view), cell_(cell) {}
    ~TShownCell() override { QAccessible::deleteAccessibleInterface(cell_); }

    // Still the cell at this view row and model column: rows move as folders open and close.
    bool At(int row, int modelColumn) const {
        return isValid() && CellTable() && CellTable()->rowIndex() == row &&
               CellTable()->columnIndex() == modelColumn;
    }
    QAccessibleInterface* Cell() const { return view_ ? QAccessible::accessibleInterface(cell_) : nullptr; }

    bool isValid() const override { return Cell() && Cell()->isValid(); }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return Cell() ? Cell()->window() : nullptr; }
    QAccessibleInterface* parent() const override {
        return view_ ? QAccessible::queryAccessibleInterface(view_) : nullptr;
    }
    QAccessibleInterface* child(int) const override { return nullptr; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QString text(QAccessible::Text t) const override { return Cell() ? Cell()->text(t) : QString(); }
    void setText(QAccessible::Text t, const QString& text) override {
        if (Cell()) Cell()->setText(t, text);
    }
    QRect rect() const override { return Cell() ? Cell()->rect() : QRect(); }
    QAccessible::Role role() const override { return Cell() ? Cell()->role() : QAccessible::TreeItem; }
    QAccessible::State state() const override {
        if (Cell()) return Cell()->state();
        QAccessible::State gone;
        gone.invalid = true;
        return gone;
    }
    void* interface_cast(QAccessible::InterfaceType type) override {
        QAccessibleInterface* cell = Cell();
        if (!cell) return nullptr;
        if (type == QAccessible::TableCellInterface)
            return cell->tableCellInterface() ? static_cast<QAccessibleTableCellInterface*>(this) : nullptr;
        if (type == QAccessible::ActionInterface)
            return cell->actionInterface() ? static_cast<QAccessibleActionInterface*>(this) : nullptr;
        return cell->interface_cast(type);
    }

    int columnIndex() const override {
        QAccessibleTableCellInterface* cell = CellTable();
        return cell ? TShownColumns(view_).Shown(cell->columnIndex()) : -1;
    }
    int columnExtent() const override { return CellTable() ? CellTable()->columnExtent() : 0; }
    int rowIndex() const override { return CellTable() ? CellTable()->rowIndex() : -1; }
    int rowExtent() const override { return CellTable() ? CellTable()->rowExtent() : 0; }
    bool isSelected() const override { return CellTable() && CellTable()->isSelected(); }
    QList<QAccessibleInterface*> columnHeaderCells() const override {
        return CellTable() ? CellTable()->columnHeaderCells() : QList<QAccessibleInterface*>();
    }
    QList<QAccessibleInterface*> rowHeaderCells() const override {
        return CellTable() ? CellTable()->rowHeaderCells() : QList<QAccessibleInterface*>();
    }
    QAccessibleInterface* table() const override { return parent(); }

    QStringList actionNames() const override {
        return CellAction() ? CellAction()->actionNames() : QStringList();
    }
    QString localizedActionName(const QString& name) const override {
        return CellAction() ? CellAction()->localizedActionName(name) : QString();
    }
    QString localizedActionDescription(const QString& name) const override {
        return CellAction() ? CellAction()->localizedActionDescription(name) : QString();
    }
    void doAction(const QString& name) override {
        if (CellAction()) CellAction()->doAction(name);
    }
    QStringList keyBindingsForAction(const QString& name) const override {
        return CellAction() ? CellAction()->keyBindingsForAction(name) : QStringList();
    }

private:
    QAccessibleTableCellInterface* CellTable() const {
        return Cell() ? Cell()->tableCellInterface() : nullptr;
    }
    QAccessibleActionInterface* CellAction() const { return Cell() ? Cell()->actionInterface() : nullptr; }

    QPointer<QTreeView> view_;
    QAccessible::Id cell_;
};

// Qt's own tree interface does the work: made once for the view while this factory steps aside, it stays
// in Qt's cache (freed with it) and reads the view through a guarded pointer, so it never dangles. Its
// children are renumbered over the shown columns, its cells wrapped to count their column the same way.
class TTreeAccessible : public QAccessibleInterface, public QAccessibleTableInterface {
public:
    TTreeAccessible(QTreeView* view, QAccessibleInterface* inner) : view_(view), inner_(inner) {}
    ~TTreeAccessible() override { DropCells(); }

    bool isValid() const override { return view_ && Inner() && Inner()->isValid(); }
    QObject* object() const override { return view_; }
    QWindow* window() const override { return Inner() ? Inner()->window() : nullptr; }
    QAccessibleInterface* focusChild() const override {
        return Inner() ? Shown(Inner()->focusChild(), true) : nullptr;
    }
    QAccessibleInterface* childAt(int x, int y) const override {
        QAccessibleInterface* editor = Editor();
        if (editor && editor->rect().contains(x, y)) return editor;
        return Inner() ? Shown(Inner()->childAt(x, y)) : nullptr;
    }
    QAccessibleInterface* parent() const override { return Inner() ? Inner()->parent() : nullptr; }
    QAccessibleInterface* child(int index) const override {
        // Qt looks up the cell of an event it is sending by its own number.
        if (view_ && qtNumbered == view_ && !renumbered) return ShownChild(Columns().FromQt(index, true));
        return ShownChild(index);
    }
    int childCount() const override { return Cells() + (Editor() ? 1 : 0); }
    int indexOfChild(const QAccessibleInterface* child) const override {
        if (!child || !Inner()) return -1;
        if (child == Editor()) return Cells();
        // Qt's tree reads its own cells only: a wrapper is asked about the cell it wraps.
        if (const auto* shown = dynamic_cast<const TShownCell*>(child)) child = shown->Cell();
        return child ? Columns().FromQt(Inner()->indexOfChild(child)) : -1;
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

    QAccessibleInterface* cellAt(int row, int column) const override {
        const int columns = Columns().Count();
        if (column < 0 || column >= columns || row < 0 || row >= rowCount()) return nullptr;
        return child((row + 1) * columns + column);  // after the header row
    }
    QAccessibleInterface* caption() const override { return Table()->caption(); }
    QAccessibleInterface* summary() const override { return Table()->summary(); }
    QString columnDescription(int column) const override {
        const int modelColumn = Columns().ModelColumn(column);
        return modelColumn < 0 ? QString() : Table()->columnDescription(modelColumn);
    }
    QString rowDescription(int row) const override { return Table()->rowDescription(row); }
    int columnCount() const override { return Columns().Count(); }
    int rowCount() const override { return Table()->rowCount(); }
    int selectedCellCount() const override { return static_cast<int>(selectedCells().size()); }
    int selectedColumnCount() const override { return static_cast<int>(selectedColumns().size()); }
    int selectedRowCount() const override { return Table()->selectedRowCount(); }
    QList<QAccessibleInterface*> selectedCells() const override {
        QList<QAccessibleInterface*> cells;
        for (QAccessibleInterface* cell : Table()->selectedCells())
            if (QAccessibleInterface* shown = Shown(cell)) cells.append(shown);
        return cells;
    }
    QList<int> selectedColumns() const override {
        const TShownColumns columns = Columns();
        QList<int> shown;
        for (const int column : Table()->selectedColumns())
            if (columns.Shown(column) >= 0) shown.append(columns.Shown(column));
        return shown;
    }
    QList<int> selectedRows() const override { return Table()->selectedRows(); }
    bool isColumnSelected(int column) const override {
        const int modelColumn = Columns().ModelColumn(column);
        return modelColumn >= 0 && Table()->isColumnSelected(modelColumn);
    }
    bool isRowSelected(int row) const override { return Table()->isRowSelected(row); }
    bool selectRow(int row) override { return Table()->selectRow(row); }
    bool selectColumn(int column) override {
        const int modelColumn = Columns().ModelColumn(column);
        return modelColumn >= 0 && Table()->selectColumn(modelColumn);
    }
    bool unselectRow(int row) override { return Table()->unselectRow(row); }
    bool unselectColumn(int column) override {
        const int modelColumn = Columns().ModelColumn(column);
        return modelColumn >= 0 && Table()->unselectColumn(modelColumn);
    }
    void modelChange(QAccessibleTableModelChangeEvent* event) override {
        Table()->modelChange(event);
        // Every cell read before a reset is gone; rows that only moved are checked as they are read.
        if (event->modelChangeType() == QAccessibleTableModelChangeEvent::ModelReset) DropCells();
    }

private:
    QAccessibleInterface* Inner() const { return view_ ? inner_ : nullptr; }
    QAccessibleTableInterface* Table() const { return Inner() ? Inner()->tableInterface() : nullptr; }
    TShownColumns Columns() const { return TShownColumns(view_); }
    int Cells() const {
        if (!Inner()) return 0;
        const int all = Inner()->childCount();
        const int columns = Table()->columnCount();  // the model's, as Qt counts
        return columns > 0 ? all / columns * Columns().Count() : 0;
    }
    // What a client reads for a cell Qt's tree made to answer a question (the focus, a point, the
    // selection): the kept cell at its place, none for a hidden column (or, for the focus, the first shown
    // cell of its row). Qt keeps none of the cells it makes, so the one made for the answer goes.
    QAccessibleInterface* Shown(QAccessibleInterface* qtCell, bool nearest = false) const {
        if (!qtCell || !Inner()) return nullptr;
        const int index = Columns().FromQt(Inner()->indexOfChild(qtCell), nearest);
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(qtCell));
        return ShownChild(index);
    }
    QAccessibleInterface* ShownChild(int index) const {
        const int cells = Cells();
        if (index >= 0 && index < cells) return QtChild(Columns().ToQt(index));
        return index == cells ? Editor() : nullptr;
    }
    // Qt's child at its own index: a header cell as Qt makes it, a cell wrapped and kept for the next
    // question while it stays in its place, so a client reaches the same object by every path.
    QAccessibleInterface* QtChild(int qtIndex) const {
        const int columns = Table()->columnCount();
        if (qtIndex < 0 || columns <= 0) return nullptr;
        if (qtIndex < columns) return Inner()->child(qtIndex);  // read anew: the titles change with the mode
        const int row = qtIndex / columns - 1;
        const int column = qtIndex % columns;
        if (const auto it = cells_.constFind(qtIndex); it != cells_.constEnd()) {
            auto* cell = static_cast<TShownCell*>(QAccessible::accessibleInterface(it.value()));
            if (cell && cell->At(row, column)) return cell;
            if (cell) moved_.append(it.value());  // it still reads its own node, wherever that went
            cells_.erase(it);
        }
        QAccessibleInterface* qtCell = Inner()->child(qtIndex);
        if (!qtCell || !qtCell->tableCellInterface()) return nullptr;
        auto* cell = new TShownCell(view_, QAccessible::uniqueId(qtCell));
        cells_.insert(qtIndex, QAccessible::registerAccessibleInterface(cell));
        return cell;
    }
    void DropCells() const {
        for (const QAccessible::Id id : std::as_const(cells_)) QAccessible::deleteAccessibleInterface(id);
        for (const QAccessible::Id id : std::as_const(moved_)) QAccessible::deleteAccessibleInterface(id);
        cells_.clear();
        moved_.clear();
    }
    // The in-place editor opens on the current cell, as a child of the viewport.
    QAccessibleInterface* Editor() const {
        if (!view_) return nullptr;
        QWidget* editor = view_->indexWidget(view_->currentIndex());
        if (!editor || !editor->isVisible()) return nullptr;
        return QAccessible::queryAccessibleInterface(editor);
    }

    QPointer<QTreeView> view_;
    QAccessibleInterface* inner_;
    mutable QHash<int, QAccessible::Id> cells_;  // by Qt's index, while they are there
    mutable QList<QAccessible::Id> moved_;       // read before their rows moved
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

QAccessible::UpdateHandler nextHandler = nullptr;

// Qt's tree view numbers the cell of its focus, selection and state events over every model column; a
// client looks the cell up among the children it reads, so the number is renumbered the same way. An
// event of a cell no client can reach (a hidden column) goes nowhere, but the focus lands on its row.
void RenumberTreeEvents(QAccessibleEvent* event) {
    auto* view = qobject_cast<TVirtualTree*>(event->object());
    if (view && event->child() >= 0 && event->type() != QAccessible::TableModelChanged) {
        const int shown = TShownColumns(view).FromQt(event->child(), event->type() == QAccessible::Focus);
        if (shown < 0) return;
        event->setChild(shown);
    }
    const bool wasRenumbered = renumbered;
    renumbered = true;
    if (nextHandler) {
        nextHandler(event);
    } else {
        QPlatformIntegration* integration = QGuiApplicationPrivate::platformIntegration();
        if (QPlatformAccessibility* bridge = integration ? integration->accessibility() : nullptr)
            bridge->notifyAccessibilityUpdate(event);
    }
    renumbered = wasRenumbered;
}

}  // namespace

TQtNumberedEvents::TQtNumberedEvents(const QObject& view) : previous_(qtNumbered) {
    qtNumbered = &view;
}

TQtNumberedEvents::~TQtNumberedEvents() {
    qtNumbered = previous_;
}

void InstallTreeAccessible() {
    static const bool installed = [] {
        QAccessible::installFactory(&TreeFactory);
        nextHandler = QAccessible::installUpdateHandler(&RenumberTreeEvents);
        return true;
    }();
    (void)installed;
}

}  // namespace tarnwick
