// What an accessibility client reads of the tree: the columns the view shows and no others, numbered the
// same way through every question a client can ask (children, cells, headers, focus and selection), in
// the list of bases and in an open base.
#include <QAccessible>
#include <QHeaderView>
#include <QTest>

#include "gui/tree/tree_view.h"
#include "test_support.h"

using namespace tarnwick;
using namespace tarnwick::test;

namespace {

QAccessibleInterface* TreeOf(TMainForm& form) {
    QAccessibleInterface* tree = QAccessible::queryAccessibleInterface(View(form));
    if (!tree || !tree->tableInterface()) qFatal("the tree has no table interface");
    return tree;
}

// Reads every cell a client can reach and checks that each way of numbering it agrees: the header row
// first, then one child per shown cell, row by row. The names read, row by row, go to `names`.
void ReadShownCells(QAccessibleInterface* tree, const QStringList& headers, QList<QStringList>& names) {
    QAccessibleTableInterface* table = tree->tableInterface();
    const int columns = table->columnCount();
    QCOMPARE(columns, headers.size());
    const int rows = table->rowCount();
    QCOMPARE(tree->childCount(), (rows + 1) * columns);
    for (int column = 0; column < columns; ++column) {
        QAccessibleInterface* header = tree->child(column);
        QVERIFY(header);
        QCOMPARE(header->role(), QAccessible::ColumnHeader);
        QCOMPARE(header->text(QAccessible::Name), headers[column]);
        QCOMPARE(tree->indexOfChild(header), column);
        QCOMPARE(table->columnDescription(column), headers[column]);
    }
    for (int row = 0; row < rows; ++row) {
        QStringList read;
        for (int column = 0; column < columns; ++column) {
            const int index = (row + 1) * columns + column;
            QAccessibleInterface* cell = table->cellAt(row, column);
            QVERIFY2(cell, qPrintable(QString("no cell at %1, %2").arg(row).arg(column)));
            QCOMPARE(tree->child(index), cell);
            QCOMPARE(tree->indexOfChild(cell), index);
            QCOMPARE(cell->parent(), tree);
            QAccessibleTableCellInterface* position = cell->tableCellInterface();
            QVERIFY(position);
            QCOMPARE(position->rowIndex(), row);
            QCOMPARE(position->columnIndex(), column);
            QCOMPARE(position->table(), tree);
            const QList<QAccessibleInterface*> heads = position->columnHeaderCells();
            QCOMPARE(heads.size(), 1);
            QAccessible::uniqueId(
                heads[0]);  // Qt hands it out new; the cache owns it from here, as for a client
            QCOMPARE(heads[0]->text(QAccessible::Name), headers[column]);
            QCOMPARE(tree->indexOfChild(heads[0]), column);
            read << cell->text(QAccessible::Name);
        }
        QCOMPARE(table->cellAt(row, columns), nullptr);  // nothing past the last shown column
        names << read;
    }
    QCOMPARE(tree->child((rows + 1) * columns), nullptr);
}

}  // namespace

class TreeAccessibleTest : public QObject {
    Q_OBJECT
private slots:
    void TheListOfBasesReadsOneColumn();
    void AnOpenBaseReadsItsThreeColumnsInEveryViewMode_data();
    void AnOpenBaseReadsItsThreeColumnsInEveryViewMode();
    void AHiddenColumnBetweenShownOnesIsSkipped();
};

void TreeAccessibleTest::TheListOfBasesReadsOneColumn() {
    TTestEnvironment env;
    TScriptedPrompts prompts;
    WriteCatalogue(env, {{"Home", "tarnb0.dat"}, {"Work", "tarnb1.dat"}, {"Old", "tarnb2.dat"}});
    auto form = MakeForm(env, prompts);
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    QCOMPARE(form->ProgramMode(), 0);
    QAccessibleInterface* tree = TreeOf(*form);
    QList<QStringList> names;
    ReadShownCells(tree, {"Password Bases"}, names);
    if (QTest::currentTestFailed()) return;
    QCOMPARE(names, QList<QStringList>({{"Home"}, {"Work"}, {"Old"}}));

    // The focused and selected base, and the base under a point of the screen, are those cells.
    FocusRow(*form, 1);
    QAccessibleTableInterface* table = tree->tableInterface();
    QAccessibleInterface* work = table->cellAt(1, 0);
    QCOMPARE(tree->focusChild(), work);
    QCOMPARE(table->selectedCellCount(), 1);
    QCOMPARE(table->selectedCells(), QList<QAccessibleInterface*>({work}));
    QCOMPARE(tree->childAt(work->rect().center().x(), work->rect().center().y()), work);
    // A current cell in a hidden column (none is reached by keys) reads as its row's shown cell.
    View(*form)->setCurrentIndex(View(*form)->model()->index(2, 2));
    QCOMPARE(tree->focusChild(), table->cellAt(2, 0));
}

void TreeAccessibleTest::AnOpenBaseReadsItsThreeColumnsInEveryViewMode_data() {
    QTest::addColumn<int>("viewMode");
    QTest::addColumn<QString>("password");  // the Password cell of the record, as read
    QTest::newRow("hide all") << 1 << "hidden";
    QTest::newRow("hide new") << 2 << "hidden";
    QTest::newRow("show all") << 3 << "secret";
}

void TreeAccessibleTest::AnOpenBaseReadsItsThreeColumnsInEveryViewMode() {
    QFETCH(int, viewMode);
    QFETCH(QString, password);
    TTestEnvironment env;
    TScriptedPrompts prompts;
    WriteCatalogue(env, {{"Home", "tarnb0.dat"}});
    WriteBase(env, "tarnb0.dat", SampleBaseText(viewMode), "pw");
    auto form = MakeForm(env, prompts);
    FocusRow(*form, 0);
    prompts.AnswerDialog(TypePassword("pw"));
    Action(*form, "Open2")->trigger();
    QCOMPARE(form->ProgramMode(), 1);
    View(*form)->expandAll();
    QList<QStringList> names;
    ReadShownCells(TreeOf(*form), {"Folders", "User Name", "Password"}, names);
    if (QTest::currentTestFailed()) return;
    const QString root = QString::fromStdString(form->Tree().TopLevel(0)->Record.Name);
    QCOMPARE(names,
             QList<QStringList>(
                 {{root, "", ""}, {"Mail", "", ""}, {"Webmail", "alice", password}, {"Bank", "", ""}}));
}

void TreeAccessibleTest::AHiddenColumnBetweenShownOnesIsSkipped() {
    TTestEnvironment env;
    TScriptedPrompts prompts;
    WriteCatalogue(env, {{"Home", "tarnb0.dat"}});
    WriteBase(env, "tarnb0.dat", SampleBaseText(3), "pw");
    auto form = MakeForm(env, prompts);
    FocusRow(*form, 0);
    prompts.AnswerDialog(TypePassword("pw"));
    Action(*form, "Open2")->trigger();
    View(*form)->expandAll();
    QAccessibleInterface* tree = TreeOf(*form);
    QAccessibleInterface* password = tree->tableInterface()->cellAt(2, 2);
    QVERIFY(password);

    View(*form)->header()->hideSection(1);
    QList<QStringList> names;
    ReadShownCells(tree, {"Folders", "Password"}, names);
    if (QTest::currentTestFailed()) return;
    QCOMPARE(names[2], QStringList({"Webmail", "secret"}));
    // The cell read before counts its column anew, as the one the client now sees.
    QCOMPARE(tree->tableInterface()->cellAt(2, 1), password);
    QCOMPARE(password->tableCellInterface()->columnIndex(), 1);
    form->FocusNode(FindByName(*form, "Webmail"), 2);
    QCOMPARE(tree->focusChild(), password);

    View(*form)->header()->showSection(1);
    QCOMPARE(password->tableCellInterface()->columnIndex(), 2);
    QCOMPARE(tree->indexOfChild(password), 3 * 3 + 2);
}

QTEST_MAIN(TreeAccessibleTest)
#include "tree_accessible_test.moc"
