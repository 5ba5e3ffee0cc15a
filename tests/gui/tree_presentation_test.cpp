// How the tree shows nodes: texts per view mode, hints, pictures, colours per cell, the collapsing and
// editing rules, the tree shade, the model's consistency and the context menu per node kind.
#include <QAbstractItemModelTester>
#include <QHeaderView>
#include <QMenu>
#include <QTest>

#include "core/format/password_list.h"
#include "gui/tree/tree_model.h"
#include "gui/tree/tree_presentation.h"
#include "gui/tree/tree_view.h"
#include "test_support.h"

using namespace tarnwick;
using namespace tarnwick::test;

namespace {

// Exposes the delegate's style step, which decides the font and colour of a cell.
class TProbeDelegate : public TTreeDelegate {
public:
    using TTreeDelegate::TTreeDelegate;
    QStyleOptionViewItem Style(const QModelIndex& index) const {
        QStyleOptionViewItem option;
        // The palette is set before the delegate runs. QPalette takes a button and a window colour
        // and derives black text from the white window, so any other text colour in the result was
        // put there by the delegate.
        option.palette = QPalette(Qt::black, Qt::white);
        initStyleOption(&option, index);
        return option;
    }
};

// Builds a record that stands in no tree, which is enough for the rules that look at a TPassNode
// alone. Rules that depend on a node's place need a TNode in a TNodeTree.
TPassNode Record(TNodeKind kind, std::string name, std::string user = {}, std::string password = {}) {
    TPassNode record;
    record.Kind = kind;
    record.Name = std::move(name);
    record.UserName = std::move(user);
    record.Password = std::move(password);
    return record;
}

// Visible separators are listed under their object names, such as N15, so the expected lists below
// fix the grouping of the items too.
QStringList Visible(QMenu& menu) {
    QStringList names;
    for (QAction* a : menu.actions())
        if (a->isVisible()) names << a->objectName();
    return names;
}

}  // namespace

// The tests work at three levels: display rules called directly on records, a model over a bare
// tree, and a whole form. A failure in the first group points at a rule, one in the last at how
// the form applies it.
class TreePresentationTest : public QObject {
    Q_OBJECT
private slots:
    void CellText_data();
    void CellText();
    void HintListsDescriptionLines();
    void Pictures();
    void CollapseAndEditRules();
    void ShadeRoundsHalfToEven();
    void ColoursPerCell();
    void ModelFollowsTreeRowByRow();
    void ContextMenuPerNodeKind();
    void RootStaysExpanded();
    void TabMovesCellByCell();
};

void TreePresentationTest::CellText_data() {
    QTest::addColumn<int>("viewMode");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("shown");
    // Tells a cell with an empty text from one with no text at all: an empty password gives an
    // empty string, while mode 7 gives no value.
    QTest::addColumn<bool>("supplied");
    // The mask is five stars whatever the length: 27 characters here and a single one in the next
    // row give the same text, so the length is not given away. An empty password stays empty and
    // is not masked.
    QTest::newRow("mode 1 masks any length") << 1 << "a very long password indeed"
                                             << "*****" << true;
    QTest::newRow("mode 2 masks") << 2 << "x"
                                  << "*****" << true;
    QTest::newRow("mode 3 clear") << 3 << "s3cr3t"
                                  << "s3cr3t" << true;
    QTest::newRow("mode 1 empty") << 1 << ""
                                  << "" << true;
    QTest::newRow("mode 2 empty") << 2 << ""
                                  << "" << true;
    QTest::newRow("mode 3 empty") << 3 << ""
                                  << "" << true;
    QTest::newRow("mode 7 supplies nothing") << 7 << "s3cr3t"
                                             << "" << false;
}

void TreePresentationTest::CellText() {
    QFETCH(int, viewMode);
    QFETCH(QString, password);
    QFETCH(QString, shown);
    QFETCH(bool, supplied);
    const TPassNode record = Record(nkPassword, "Webmail", "alice", password.toStdString());
    const auto text = VST3GetText(record, 2, viewMode);
    QCOMPARE(text.has_value(), supplied);
    // The text may be read only when there is one; in the mode 7 row the optional is empty.
    if (supplied) QCOMPARE(QString::fromStdString(*text), shown);
    // Name and user name do not depend on the view mode: both are supplied in every row of the
    // table, mode 7 included. There is no column 3, so it gives no value.
    QCOMPARE(QString::fromStdString(*VST3GetText(record, 0, viewMode)), QString("Webmail"));
    QCOMPARE(QString::fromStdString(*VST3GetText(record, 1, viewMode)), QString("alice"));
    QVERIFY(!VST3GetText(record, 3, viewMode));
}

void TreePresentationTest::HintListsDescriptionLines() {
    TPassNode record = Record(nkPassword, "r");
    record.Description = TStringList{"first", "  second"};
    // Each line is followed by a line break, the last one too, and leading spaces are kept. No
    // lines at all give an empty string and not a lone line break.
    QCOMPARE(QString::fromStdString(VST3GetHint(record)), QString("first\n  second\n"));
    record.Description = TStringList{};
    QVERIFY(VST3GetHint(record).empty());
    QVERIFY(VST3GetHint(Record(nkFolder, "f")).empty());
}

void TreePresentationTest::Pictures() {
    // The flag picks the open or closed folder. The last argument is the column: the record has
    // its picture in column 0 and none in column 1. The result -1 means no picture, as for the
    // kind nkNone.
    QCOMPARE(VST3GetImageIndex(Record(nkFolder, "f"), true, 1, 0), int(tiFolderOpen));
    QCOMPARE(VST3GetImageIndex(Record(nkFolder, "f"), false, 1, 0), int(tiFolderClosed));
    QCOMPARE(VST3GetImageIndex(Record(nkPassword, "r"), false, 1, 0), int(tiPageKey));
    QCOMPARE(VST3GetImageIndex(Record(nkBase, "b"), false, 0, 0), int(tiBaseLock));
    QCOMPARE(VST3GetImageIndex(Record(nkBase, "b"), true, 1, 0), int(tiBaseKey));
    QCOMPARE(VST3GetImageIndex(Record(nkPassword, "r"), false, 1, 1), -1);
    QCOMPARE(VST3GetImageIndex(Record(nkNone, "?"), false, 1, 0), -1);
}

void TreePresentationTest::CollapseAndEditRules() {
    QVERIFY(!VST3Collapsing(Record(nkBase, "root"), true));
    QVERIFY(VST3Collapsing(Record(nkFolder, "f"), true));
    TNodeTree tree;
    TNode* root = tree.AddChild(nullptr);
    root->Record.Kind = nkPassword;  // a record at the top level never edits
    TNode* record = tree.AddChild(root);
    record->Record.Kind = nkPassword;
    TNode* folder = tree.AddChild(root);
    folder->Record.Kind = nkFolder;
    // The rule takes the node and not just its record, because the place in the tree counts:
    // record and root are of the same kind, but only the one below the top level can be edited.
    // Columns 1 and 2 open an editor, the name in column 0 does not.
    QVERIFY(VST3Editing(*record, 1));
    QVERIFY(VST3Editing(*record, 2));
    QVERIFY(!VST3Editing(*record, 0));
    QVERIFY(!VST3Editing(*folder, 1));
    QVERIFY(!VST3Editing(*root, 1));
}

void TreePresentationTest::ShadeRoundsHalfToEven() {
    // The pairs fit a factor of 0.94. The two telling ones are exact halves: 25 gives 23.5 and
    // goes up to 24, while 75 gives 70.5 and goes down to 70, each to its even neighbour. Always
    // rounding halves up would turn 75 into 71.
    const std::pair<int, int> cases[] = {{255, 240}, {128, 120}, {25, 24}, {75, 70},
                                         {0, 0},     {1, 1},     {50, 47}};
    for (const auto& [in, out] : cases) QCOMPARE(ShadeChannel(in), out);
}

void TreePresentationTest::ColoursPerCell() {
    TTestEnvironment env;
    TScriptedPrompts prompts;
    auto form = MakeForm(env, prompts);
    TTreeModel& model = *form->Model();
    {
        // The reset lasts as long as this object, so loading has to stay inside the block, and
        // indexes may be asked for only after it has ended.
        TTreeModel::TReset reset(model);
        LoadPasswords(SampleBaseText(), "Home", form->Tree(), {});
    }
    TNode* folder = FindByName(*form, "Mail");
    TNode* record = FindByName(*form, "Webmail");
    TNode* bank = FindByName(*form, "Bank");
    // The flags are set by hand, so that changed nodes can be compared with Bank, which stays
    // unchanged.
    folder->Record.Changed = 1;
    record->Record.Changed = 1;
    TProbeDelegate probe(*View(*form));
    form->FocusNode(record, 1);

    auto colour = [&](TNode* node, int column) {
        return probe.Style(model.IndexOf(node, column)).palette.color(QPalette::Text);
    };
    // The first rule that fits wins: the focused cell keeps the tree's colour, the other cells of
    // its node are red, cells of other changed nodes are blue, and the rest stay black. Thus the
    // changed record shows red and not blue in column 0 while it has the focus.
    const QColor tree(Qt::black), blue(0, 0, 255), red(255, 0, 0);
    QCOMPARE(colour(record, 1), tree);  // the focused cell keeps the tree's colours
    QCOMPARE(colour(record, 0), red);   // the other cells of the focused node, changed or not
    QCOMPARE(colour(record, 2), red);
    QCOMPARE(colour(folder, 0), blue);  // changed, not focused
    QCOMPARE(colour(bank, 0), tree);
    QVERIFY(probe.Style(model.IndexOf(folder, 0)).font.bold());
    QVERIFY(!probe.Style(model.IndexOf(record, 0)).font.bold());

    // Moving the focus alone must change the colours: column 1 of the record goes from the tree's
    // colour to blue, as the record is still marked changed.
    form->FocusNode(folder, 0);
    QCOMPARE(colour(folder, 0), tree);  // focused cell of a changed folder
    QCOMPARE(colour(folder, 1), red);
    QCOMPARE(colour(record, 1), blue);
}

void TreePresentationTest::ModelFollowsTreeRowByRow() {
    TNodeTree tree;
    TTreeModel model(tree);
    // The tester follows the model's signals and checks its structure at every change, reporting
    // faults as test failures. It is attached while the tree is empty so that it sees each step
    // below.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    int resets = 0, inserts = 0, removes = 0, moves = 0;
    connect(&model, &QAbstractItemModel::modelReset, [&] { ++resets; });
    connect(&model, &QAbstractItemModel::rowsInserted, [&] { ++inserts; });
    connect(&model, &QAbstractItemModel::rowsRemoved, [&] { ++removes; });
    connect(&model, &QAbstractItemModel::rowsMoved, [&] { ++moves; });
    {
        TTreeModel::TReset reset(model);
        LoadPasswords(SampleBaseText(), "Home", tree, {});
    }
    QCOMPARE(resets, 1);
    QCOMPARE(inserts, 0);  // loading is one reset, not a row per node
    TNode* root = tree.TopLevel(0);
    TNode* added = tree.AddChild(root);
    added->Record.Kind = nkPassword;
    QCOMPARE(inserts, 1);
    // Home already has Mail and Bank, and the new record makes three. The record was added through
    // the tree, so this also shows that the tree tells the model of its changes.
    QCOMPARE(model.rowCount(model.IndexOf(root)), 3);
    QVERIFY(tree.MoveNode(added, root->Child(0), 0));
    // The change of parent arrives as one move, which lets a view keep its selection and
    // persistent indexes on the node.
    QCOMPARE(moves, 1);
    QCOMPARE(model.parent(model.IndexOf(added)), model.IndexOf(root->Child(0)));
    // The pointer must not be used after this, since the node is gone.
    tree.DeleteNode(added);
    QCOMPARE(removes, 1);
    tree.Clear();
    // Clearing is a second reset after the one for loading, not a removal for each row.
    QCOMPARE(resets, 2);
    QCOMPARE(model.rowCount(), 0);
}

void TreePresentationTest::ContextMenuPerNodeKind() {
    TTestEnvironment env;
    TScriptedPrompts prompts;
    WriteCatalogue(env, {{"Home", "tarnb0.dat"}});
    auto form = MakeForm(env, prompts);
    QMenu& menu = *Control<QMenu>(*form, "RxPopupMenu3");
    QCOMPARE(menu.actions().size(), 29);
    // As the form leaves it, and unchanged while nothing is focused.
    const QStringList initial = Visible(menu);
    // Called directly, this sets which items are visible without opening a popup, so no window has
    // to be waited for.
    form->RxPopupMenu3Popup();
    QCOMPARE(Visible(menu), initial);
    QVERIFY(!initial.contains("Open1") && initial.contains("Save2") &&
            menu.defaultAction() == Action(*form, "Open1"));

    FocusRow(*form, 0);
    form->RxPopupMenu3Popup();
    QCOMPARE(Visible(menu), QStringList({"Open3", "N15", "Create2", "Edit3", "Delete3", "BackUp1"}));
    QCOMPARE(menu.defaultAction(), Action(*form, "Open3"));

    // The same menu over an open base's nodes.
    WriteBase(env, "tarnb0.dat", SampleBaseText(), "pw");
    prompts.AnswerDialog(TypePassword("pw"));
    Click(*form, "SpeedButton11");
    QCOMPARE(form->ProgramMode(), 1);
    form->FocusNode(form->Tree().TopLevel(0));
    form->RxPopupMenu3Popup();
    QCOMPARE(Visible(menu), QStringList({"Save2", "N14", "SetMainPassword1", "BackUp2", "Close3"}));
    QCOMPARE(menu.defaultAction(), Action(*form, "Save2"));

    form->FocusNode(FindByName(*form, "Bank"));
    form->RxPopupMenu3Popup();
    QCOMPARE(Visible(menu), QStringList({"Open1", "N5", "Createnewfolder1", "Createpassword1", "Editfolder1",
                                         "Deletefolder1"}));
    QCOMPARE(menu.defaultAction(), Action(*form, "Open1"));

    TNode* mail = FindByName(*form, "Mail");
    // The first item depends on the folder's state: collapsed Bank above offers Open1, while
    // expanded Mail offers Close1.
    View(*form)->expand(form->Model()->IndexOf(mail));
    form->FocusNode(mail);
    form->RxPopupMenu3Popup();
    QCOMPARE(Visible(menu).first(), QString("Close1"));
    QCOMPARE(menu.defaultAction(), Action(*form, "Close1"));

    form->FocusNode(FindByName(*form, "Webmail"));
    form->RxPopupMenu3Popup();
    QCOMPARE(Visible(menu), QStringList({"PasswordOptions1", "N6", "CreatePasswordRecord1",
                                         "DeletePasswordRecord1", "N1", "ChangePassword1", "ViewHistory1"}));
    QCOMPARE(menu.defaultAction(), Action(*form, "PasswordOptions1"));
    // With an edit open the clipboard items follow (the rule; the editor itself comes with editing).
    const auto editing = RxPopupMenu3Items(&FindByName(*form, "Webmail")->Record, false, true, 1);
    QCOMPARE(editing->Shown.back(), std::string_view("Paste1"));
    QCOMPARE(editing->Shown.size(), std::size_t(11));

    // "&Open" and "&Close" act only on folders.
    form->FocusNode(form->Tree().TopLevel(0));
    // The base itself has the focus here, so the call must do nothing, and Mail stays expanded as
    // it was left above.
    form->Close1Click();
    QVERIFY(View(*form)->isExpanded(form->Model()->IndexOf(mail)));
    form->FocusNode(mail);
    form->Close1Click();
    QVERIFY(!View(*form)->isExpanded(form->Model()->IndexOf(mail)));
    QVERIFY(!mail->Expanded);  // the node's own state follows, so the next save writes it
    form->Open1Click();
    QVERIFY(mail->Expanded);
}

void TreePresentationTest::RootStaysExpanded() {
    TTestEnvironment env;
    TScriptedPrompts prompts;
    auto form = MakeForm(env, prompts);
    {
        TTreeModel::TReset reset(*form->Model());
        LoadPasswords(SampleBaseText(), "Home", form->Tree(), {});
    }
    const QModelIndex root = form->Model()->IndexOf(form->Tree().TopLevel(0));
    // Expanded first, so that the collapse below really has something to undo. Mail goes through
    // the same two calls and does collapse, which shows that only the root refuses.
    View(*form)->expand(root);
    View(*form)->collapse(root);
    QVERIFY(View(*form)->isExpanded(root));
    QVERIFY(form->Tree().TopLevel(0)->Expanded);
    const QModelIndex mail = form->Model()->IndexOf(FindByName(*form, "Mail"));
    View(*form)->expand(mail);
    View(*form)->collapse(mail);
    QVERIFY(!View(*form)->isExpanded(mail));
}

void TreePresentationTest::TabMovesCellByCell() {
    TTestEnvironment env;
    TScriptedPrompts prompts;
    auto form = MakeForm(env, prompts);
    // Mode 1 has three columns. It is set before the cells are asked for, because stepping from
    // cell to cell depends on the number of columns.
    form->SetProgMode(1);
    {
        TTreeModel::TReset reset(*form->Model());
        LoadPasswords(SampleBaseText(), "Home", form->Tree(), {});
    }
    // With the root collapsed, Mail would not be the row after it and the steps below would lead
    // elsewhere.
    View(*form)->expandAll();
    TTreeModel& model = *form->Model();
    TNode* root = form->Tree().TopLevel(0);
    TNode* mail = FindByName(*form, "Mail");
    QCOMPARE(View(*form)->NextCell(model.IndexOf(root, 0)), model.IndexOf(root, 1));
    // From the last column the step wraps to column 0 of the next row, and the step back from
    // there returns to column 2 of the row above.
    QCOMPARE(View(*form)->NextCell(model.IndexOf(root, 2)), model.IndexOf(mail, 0));
    QCOMPARE(View(*form)->PreviousCell(model.IndexOf(mail, 0)), model.IndexOf(root, 2));
    form->SetProgMode(0);  // one column: Tab goes row by row
    QCOMPARE(View(*form)->NextCell(model.IndexOf(root, 0)), model.IndexOf(mail, 0));
}

QTEST_MAIN(TreePresentationTest)
#include "tree_presentation_test.moc"
