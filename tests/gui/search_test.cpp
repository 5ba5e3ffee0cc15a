// The search above the tree, driven by keys and clicks: what typing shows, where Enter, Down and Escape
// take the focus, and that nothing of the base changes on the way.
#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTest>

#include "edit_fixture.h"

using namespace tarnwick;
using namespace tarnwick::test;

namespace {

// Mail (expanded): Webmail, Forum with a description; Bank (collapsed): Card, "Café Müller".
TStringList SearchBaseText() {
    return testing::TBaseText()
        .Folder(1, 0, "Mail")
        .Item(2, 1, {"Webmail", "alice", "secret"})
        .Item(3, 1, {"Forum", "bob", "hunter2", "", {"old account", "Ask at the DESK"}})
        .Folder(4, 0, "Bank", false)
        .Item(5, 4, {"Card", "carol", "1234"})
        .Item(6, 4, {"Caf\xC3\xA9 M\xC3\xBCller", "dora", "99"});
}

QLineEdit* SearchEdit(const TMainForm& form) {
    return Control<QLineEdit>(form, "SearchEdit");
}
QString CountText(const TMainForm& form) {
    return Control<QLabel>(form, "SearchCount")->text();
}

// The names of the rows in sight, depth first, marked "+" where the view has them expanded.
void CollectShown(const QTreeView& view, const QModelIndex& parent, QStringList& names) {
    const QAbstractItemModel& model = *view.model();
    for (int row = 0; row < model.rowCount(parent); ++row) {
        const QModelIndex index = model.index(row, 0, parent);
        const bool expanded = view.isExpanded(index) && model.rowCount(index) > 0;
        names << QString::fromStdString(TTreeModel::NodeAt(index)->Record.Name) + (expanded ? "+" : "");
        if (expanded) CollectShown(view, index, names);
    }
}
QStringList Shown(const TMainForm& form) {
    QStringList names;
    CollectShown(*View(form), {}, names);
    return names;
}

void Find(TEditFixture& f, const QString& text) {
    QTest::keyClick(View(*f.Form), Qt::Key_F, Qt::ControlModifier);
    QCOMPARE(f.Focus(), static_cast<QWidget*>(SearchEdit(*f.Form)));
    for (const QChar c : text) {
        if (c.unicode() < 0x80)
            QTest::keyClick(SearchEdit(*f.Form), c.toLatin1());
        else  // a letter of a layout beyond ASCII: the key event carries its text
            QTest::sendKeyEvent(QTest::Click, SearchEdit(*f.Form), Qt::Key_unknown, QString(c),
                                Qt::NoModifier);
    }
}

const QStringList kWholeTree = {"\"Home\"+", "Mail+", "Webmail", "Forum", "Bank"};

}  // namespace

class SearchTest : public QObject {
    Q_OBJECT
private slots:
    void TypingShowsTheMatchesWithTheirFolders_data();
    void TypingShowsTheMatchesWithTheirFolders();
    void EnterOrDownFocusesTheFirstMatch_data();
    void EnterOrDownFocusesTheFirstMatch();
    void EscapeClearsAndShowsTheTreeAsStored();
    void FilteringChangesNothingOfTheBase();
    void TypingWhileARecordIsEditedKeepsTheKeysInTheField();
    void RecordMadeWhileFilteringStaysInSight();
    void DeletingTheFirstMatchMovesEnterToTheNext();
    void AFolderWhoseOnlyMatchIsDeletedGoesOutOfSight();
    void EditsAndNewRecordsAreCounted();
    void ClosingTheBaseDropsTheFilter();
    void FindIsOfferedWithABaseOnly();
};

void SearchTest::TypingShowsTheMatchesWithTheirFolders_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("shown");
    QTest::addColumn<QString>("count");
    QTest::newRow("caption") << "WEB" << QStringList{"\"Home\"+", "Mail+", "Webmail"} << "1 match";
    QTest::newRow("user name") << "caro" << QStringList{"\"Home\"+", "Bank+", "Card"} << "1 match";
    QTest::newRow("second description line")
        << "desk" << QStringList{"\"Home\"+", "Mail+", "Forum"} << "1 match";
    QTest::newRow("accents and case")
        << "CAFE MULL" << QStringList{"\"Home\"+", "Bank+", "Caf\u00e9 M\u00fcller"} << "1 match";
    QTest::newRow("typed with accents")
        << "m\u00fcller" << QStringList{"\"Home\"+", "Bank+", "Caf\u00e9 M\u00fcller"} << "1 match";
    QTest::newRow("several")
        << "c"
        << QStringList{"\"Home\"+", "Mail+", "Webmail", "Forum", "Bank+", "Card", "Caf\u00e9 M\u00fcller"}
        << "4 matches";
    QTest::newRow("a password is not searched") << "hunter" << QStringList{} << "No match";
    QTest::newRow("nor a folder's name") << "bank" << QStringList{} << "No match";
}

void SearchTest::TypingShowsTheMatchesWithTheirFolders() {
    QFETCH(QString, text);
    QFETCH(QStringList, shown);
    QFETCH(QString, count);
    TEditFixture f(SearchBaseText());
    QCOMPARE(Shown(*f.Form), kWholeTree);
    Find(f, text);
    QCOMPARE(Shown(*f.Form), shown);
    QCOMPARE(CountText(*f.Form), count);
    QCOMPARE(f.Focus(), static_cast<QWidget*>(SearchEdit(*f.Form)));  // typing stays in the field
    QVERIFY(!f.Form->IsEditing());
}

void SearchTest::EnterOrDownFocusesTheFirstMatch_data() {
    QTest::addColumn<int>("key");
    QTest::newRow("Return") << int(Qt::Key_Return);
    QTest::newRow("Enter") << int(Qt::Key_Enter);
    QTest::newRow("Down") << int(Qt::Key_Down);
}

void SearchTest::EnterOrDownFocusesTheFirstMatch() {
    QFETCH(int, key);
    TEditFixture f(SearchBaseText());
    Find(f, "r");  // Forum, Card and Café Müller; Webmail does not match
    QTest::keyClick(SearchEdit(*f.Form), Qt::Key(key));
    QCOMPARE(f.Focus(), static_cast<QWidget*>(View(*f.Form)));
    QCOMPARE(f.Form->FocusedNode(), f.Node("Forum"));
    QCOMPARE(f.Form->FocusedColumn(), 0);
    QVERIFY(!f.Form->IsEditing());
    // The tree's own keys go on from there, through the filtered rows.
    QTest::keyClick(View(*f.Form), Qt::Key_Down);
    QCOMPARE(f.Form->FocusedNode(), f.Node("Bank"));
    QTest::keyClick(View(*f.Form), Qt::Key_Down);
    QCOMPARE(f.Form->FocusedNode(), f.Node("Card"));
}

void SearchTest::EscapeClearsAndShowsTheTreeAsStored() {
    TEditFixture f(SearchBaseText());
    Find(f, "card");
    QTest::keyClick(SearchEdit(*f.Form), Qt::Key_Down);
    QCOMPARE(f.Form->FocusedNode(), f.Node("Card"));
    QTest::keyClick(View(*f.Form), Qt::Key_F, Qt::ControlModifier);
    QTest::keyClick(SearchEdit(*f.Form), Qt::Key_Escape);
    QCOMPARE(SearchEdit(*f.Form)->text(), QString());
    QCOMPARE(CountText(*f.Form), QString());
    QCOMPARE(f.Focus(), static_cast<QWidget*>(View(*f.Form)));
    // Bank is collapsed again as the base has it, so the focus is on the folder that holds the record
    // found, not on a row out of sight.
    QCOMPARE(Shown(*f.Form), kWholeTree);
    QCOMPARE(f.Form->FocusedNode(), f.Node("Bank"));
    QVERIFY(!f.Node("Bank")->Expanded);
    // Column widths and the hidden and stretching columns survive the filter.
    QVERIFY(!View(*f.Form)->header()->isSectionHidden(1));
    QCOMPARE(View(*f.Form)->header()->sectionResizeMode(2), QHeaderView::Stretch);
}

void SearchTest::FilteringChangesNothingOfTheBase() {
    TEditFixture f(SearchBaseText());
    Find(f, "a");
    QCOMPARE(Shown(*f.Form), QStringList({"\"Home\"+", "Mail+", "Webmail", "Forum", "Bank+", "Card",
                                          "Caf\u00e9 M\u00fcller"}));
    // Collapsing a folder in the filtered view is not the base's expansion either.
    const QRect mail = View(*f.Form)->visualRect(f.Index("Mail"));
    QTest::mouseClick(
        View(*f.Form)->viewport(), Qt::LeftButton, {},
        QPoint(mail.left() - View(*f.Form)->indentation() / 2, mail.center().y()));  // its button
    QVERIFY(!View(*f.Form)->isExpanded(f.Index("Mail")));
    QVERIFY(f.Node("Mail")->Expanded);
    QVERIFY(!f.Node("Bank")->Expanded);
    QTest::keyClick(View(*f.Form), Qt::Key_F, Qt::ControlModifier);
    QTest::keyClick(SearchEdit(*f.Form), Qt::Key_Escape);
    QCOMPARE(Shown(*f.Form), kWholeTree);
    QVERIFY(!f.Form->IsModified());
    QVERIFY(!f.Root()->Record.Changed);
    for (const char* name : {"Mail", "Webmail", "Forum", "Bank", "Card"})
        QVERIFY2(!f.Record(name).Changed, name);
    // What the file holds after saving: the expansion as it was.
    f.SaveAndReopen();
    QVERIFY(f.Node("Mail")->Expanded);
    QVERIFY(!f.Node("Bank")->Expanded);
}

void SearchTest::TypingWhileARecordIsEditedKeepsTheKeysInTheField() {
    TEditFixture f(SearchBaseText());
    Find(f, "r");  // Forum, Card and Café Müller
    QTest::mouseClick(View(*f.Form)->viewport(), Qt::LeftButton, {},
                      View(*f.Form)->visualRect(f.Index("Forum", 1)).center());
    QVERIFY(f.Form->IsEditing());
    QTest::keyClick(f.Focus(), Qt::Key_F, Qt::ControlModifier);
    QCOMPARE(SearchEdit(*f.Form)->selectedText(), QString("r"));  // ready to be typed over
    QTest::keyClick(SearchEdit(*f.Form), Qt::Key_End);
    QTest::keyClicks(SearchEdit(*f.Form), "d");  // Forum goes out of sight; Card is the row after it
    QCOMPARE(f.Focus(), static_cast<QWidget*>(SearchEdit(*f.Form)));
    QCOMPARE(SearchEdit(*f.Form)->text(), QString("rd"));
    QVERIFY(!f.Form->IsEditing());
    QCOMPARE(f.Record("Forum").UserName, std::string("bob"));
    QCOMPARE(f.Record("Card").UserName, std::string("carol"));
    QVERIFY(!f.Form->IsModified());
}

void SearchTest::RecordMadeWhileFilteringStaysInSight() {
    TEditFixture f(SearchBaseText());
    Find(f, "web");
    QTest::keyClick(SearchEdit(*f.Form), Qt::Key_Return);
    Click(*f.Form, "SpeedButton6");  // a new record beside the one found
    TNode* made = f.Form->FocusedNode();
    QVERIFY(made);
    QVERIFY(made != f.Node("Webmail"));
    QCOMPARE(made->Parent(), f.Node("Mail"));
    QVERIFY(View(*f.Form)->IndexOfNode(made).isValid());
    QCOMPARE(CountText(*f.Form), QString("1 match"));
}

// Enter focuses the first match; once that record is deleted, Enter goes to the match after it.
void SearchTest::DeletingTheFirstMatchMovesEnterToTheNext() {
    TEditFixture f(SearchBaseText());
    Find(f, "r");  // Forum, Card and Café Müller
    QTest::keyClick(SearchEdit(*f.Form), Qt::Key_Return);
    QCOMPARE(f.Form->FocusedNode(), f.Node("Forum"));
    f.Prompts.AnswerMessage(mbYes);
    QTest::keyClick(View(*f.Form), Qt::Key_Delete);
    QVERIFY(f.Prompts.AllAnswered());
    QVERIFY(!f.Node("Forum"));
    QTest::keyClick(View(*f.Form), Qt::Key_F, Qt::ControlModifier);
    QTest::keyClick(SearchEdit(*f.Form), Qt::Key_Return);
    QCOMPARE(f.Form->FocusedNode(), f.Node("Card"));
    QCOMPARE(CountText(*f.Form), QString("2 matches"));
    // Clearing puts the focus back where the tree can show it, not on the deleted record.
    QTest::keyClick(View(*f.Form), Qt::Key_F, Qt::ControlModifier);
    QTest::keyClick(SearchEdit(*f.Form), Qt::Key_Escape);
    QCOMPARE(Shown(*f.Form), QStringList({"\"Home\"+", "Mail+", "Webmail", "Bank"}));
    QCOMPARE(f.Form->FocusedNode(), f.Node("Bank"));
}

void SearchTest::AFolderWhoseOnlyMatchIsDeletedGoesOutOfSight() {
    TEditFixture f(SearchBaseText());
    Find(f, "ca");  // Card and Café Müller in Bank
    QTest::keyClick(SearchEdit(*f.Form), Qt::Key_Return);
    f.Prompts.AnswerMessage(mbYes);
    QTest::keyClick(View(*f.Form), Qt::Key_Delete);
    QCOMPARE(Shown(*f.Form), QStringList({"\"Home\"+", "Bank+", "Caf\u00e9 M\u00fcller"}));
    QCOMPARE(CountText(*f.Form), QString("1 match"));
    f.Prompts.AnswerMessage(mbYes);
    QTest::keyClick(View(*f.Form), Qt::Key_Delete);
    QVERIFY(f.Prompts.AllAnswered());
    QCOMPARE(Shown(*f.Form), QStringList());
    QCOMPARE(CountText(*f.Form), QString("No match"));
    QTest::keyClick(View(*f.Form), Qt::Key_F, Qt::ControlModifier);
    QTest::keyClick(SearchEdit(*f.Form), Qt::Key_Return);  // nothing left to focus
    QCOMPARE(f.Focus(), static_cast<QWidget*>(SearchEdit(*f.Form)));
}

// A record edited out of the filter stays in sight but is no longer counted; one made or edited into it is.
void SearchTest::EditsAndNewRecordsAreCounted() {
    TEditFixture f(SearchBaseText());
    Find(f, "caro");  // Card, by its user name
    QTest::keyClick(SearchEdit(*f.Form), Qt::Key_Return);
    QCOMPARE(f.Form->FocusedNode(), f.Node("Card"));
    QTest::keyClick(View(*f.Form), Qt::Key_Insert);
    TNode* made = f.Form->FocusedNode();
    QVERIFY(made && made != f.Node("Card"));
    QCOMPARE(CountText(*f.Form), QString("1 match"));
    const auto typeUserName = [&f](const TNode* node, const QString& text) {
        QTest::mouseClick(View(*f.Form)->viewport(), Qt::LeftButton, {},
                          View(*f.Form)->visualRect(View(*f.Form)->IndexOfNode(node, 1)).center());
        QVERIFY(f.Form->IsEditing());
        QTest::keyClick(f.Focus(), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(f.Focus(), text);
        QTest::keyClick(f.Focus(), Qt::Key_Return);
        QVERIFY(!f.Form->IsEditing());
    };
    typeUserName(made, "carol2");
    QCOMPARE(made->Record.UserName, std::string("carol2"));
    QCOMPARE(CountText(*f.Form), QString("2 matches"));
    TNode* card = f.Node("Card");
    typeUserName(card, "dan");
    QCOMPARE(card->Record.UserName, std::string("dan"));
    QCOMPARE(CountText(*f.Form), QString("1 match"));
    QVERIFY(View(*f.Form)->IndexOfNode(card).isValid());
    QTest::keyClick(View(*f.Form), Qt::Key_F, Qt::ControlModifier);
    QTest::keyClick(SearchEdit(*f.Form), Qt::Key_Return);
    QCOMPARE(f.Form->FocusedNode(), made);
}

void SearchTest::ClosingTheBaseDropsTheFilter() {
    TEditFixture f(SearchBaseText());
    Find(f, "web");
    Click(*f.Form, "SpeedButton2");
    QCOMPARE(f.Form->ProgramMode(), 0);
    QCOMPARE(SearchEdit(*f.Form)->text(), QString());
    QVERIFY(!Control<>(*f.Form, "SearchBar")->isVisible());
    QCOMPARE(Shown(*f.Form), QStringList{"Home"});
    f.Open();
    QCOMPARE(Shown(*f.Form), kWholeTree);
}

void SearchTest::FindIsOfferedWithABaseOnly() {
    TEditFixture f(SearchBaseText());
    // After the Edit menu's existing items and a separator (the copy commands follow it).
    const QList<QAction*> items = Control<QMenu>(*f.Form, "User1")->actions();
    const qsizetype find = items.indexOf(Action(*f.Form, "Find1"));
    QVERIFY(find >= 2);
    QVERIFY(items[find - 1]->isSeparator());
    QCOMPARE(items[find - 2], Action(*f.Form, "ViewHistory2"));
    QCOMPARE(items[find]->shortcut(), QKeySequence(QKeySequence::Find));
    QVERIFY(Action(*f.Form, "Find1")->isEnabled());
    QVERIFY(Control<>(*f.Form, "SearchBar")->isVisible());
    Click(*f.Form, "SpeedButton2");
    QVERIFY(!Action(*f.Form, "Find1")->isEnabled());
    QVERIFY(!Control<>(*f.Form, "SearchBar")->isVisible());
    QTest::keyClick(View(*f.Form), Qt::Key_F, Qt::ControlModifier);
    QVERIFY(f.Focus() != SearchEdit(*f.Form));
}

QTEST_MAIN(SearchTest)
#include "search_test.moc"
