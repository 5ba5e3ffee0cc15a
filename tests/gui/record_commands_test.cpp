// The window's commands that change an open base: creating folders and records under each kind of node,
// their numbering, renaming folders, deleting with one or two questions, the record dialog and the change
// dialog reached from the window, each followed by saving and opening the base again.
#include <QAction>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTest>

#include "edit_fixture.h"
#include "gui/tree/edit_link.h"

using namespace tarnwick;
using namespace tarnwick::test;

namespace {

// An invalid index takes the focus away and the Clear flag drops the selection with it. With
// NoUpdate the old row would stay selected, and the "nothing focused" rows would start from a
// half-focused view.
void ClearFocus(TMainForm& form) {
    View(form)->selectionModel()->setCurrentIndex(QModelIndex(), QItemSelectionModel::Clear);
}

// Focuses the named node ("root" for the root, "" for none).
void FocusByName(TEditFixture& f, const QString& name, int column = 0) {
    // The empty name is sorted out first because the tables use it for no focus at all. Any text
    // other than "" and "root" goes on as a node's name, together with the column.
    if (name.isEmpty())
        ClearFocus(*f.Form);
    else if (name == "root")
        f.Form->FocusNode(f.Root(), column);
    else
        f.FocusCell(name.toStdString(), column);
}

// Knows "root" but gives "" no meaning of its own, so it needs a real parent name. CreateFolder
// returns before calling it when its parent column is empty.
TNode* NodeByName(TEditFixture& f, const QString& name) {
    return name == "root" ? f.Root() : f.Node(name.toStdString());
}

// Follows GetFirst and GetNext until the null node, so an empty tree gives an empty vector. The
// tests compare the result with 0, 1, 2 and so on to check the numbering.
std::vector<std::int32_t> IdsInTreeOrder(TMainForm& form) {
    std::vector<std::int32_t> ids;
    for (TNode* n = form.Tree().GetFirst(); n; n = form.Tree().GetNext(n)) ids.push_back(n->Record.ID);
    return ids;
}

// A record dialog script: notes the page shown, fills the caption and presses OK (or Cancel).
TDialogScript RecordDialog(int& page, const QString& caption, bool ok = true) {
    // The script runs later, when the dialog opens. The page number is therefore captured by
    // reference and the caller's variable must still exist then, while caption and ok are copied
    // because the parameters are gone.
    return [&page, caption, ok](QDialog& dialog) {
        page = dialog.findChild<QTabWidget*>("PageControl1")->currentIndex();
        // A null caption leaves the field as the dialog filled it; an empty one that is not null
        // would clear it.
        if (!caption.isNull()) TScriptedPrompts::SetText(dialog, "Edit1", caption);
        return TScriptedPrompts::ClickButton(dialog, ok ? "Button2" : "Button1");
    };
}

}  // namespace

// Qt Test runs a slot once for each row of the slot named like it with _data added. A test builds
// its own TEditFixture, so no change leaks into the next row. Answers are queued in Prompts before
// the command is triggered, because the questions are answered while the command runs. Afterwards
// Prompts holds a log of what was asked, and the tests compare it with the nodes in memory and,
// where something may be stored, with the base after SaveAndReopen.
class RecordCommandsTest : public QObject {
    Q_OBJECT
private slots:
    void CreateFolder_data();
    void CreateFolder();
    void CreateRecord_data();
    void CreateRecord();
    void RenameFolder_data();
    void RenameFolder();
    void Delete_data();
    void Delete();
    void RecordDialogFromTheWindow_data();
    void RecordDialogFromTheWindow();
    void RecordDialogWritesBackAndKeepsAnOpenEdit();
    void ChangePasswordKeepsTheOldPair();
    void CommandsStopOnNodesOfAnotherKind();
};

// QString() and "" are different answers: the null one cancels the prompt, the empty one accepts a
// name without letters. Neither may create a folder, and swapping one for the other would lose a
// case.
void RecordCommandsTest::CreateFolder_data() {
    QTest::addColumn<QString>("focused");  // "" none, "root" or a node's name
    QTest::addColumn<QString>("via");
    QTest::addColumn<QString>("answer");  // null: Cancel
    QTest::addColumn<QString>("parent");  // "" nothing created
    auto row = [](const char* name, const QString& focused, const QString& via, const QString& answer,
                  const QString& parent) { QTest::newRow(name) << focused << via << answer << parent; };
    row("on the root", "root", "SpeedButton5", "New", "root");
    row("on a folder, from its menu", "Mail", "Createnewfolder1", "New", "Mail");
    // Webmail is a record inside Mail, so the new folder goes under Mail, the record's parent, and
    // not under the record.
    row("on a record: beside it", "Webmail", "CreateFolder1", "New", "Mail");
    row("nothing focused: on the root", "", "SpeedButton5", "New", "root");
    row("cancelled", "", "SpeedButton5", QString(), "");
    row("an empty name", "Mail", "SpeedButton5", "", "");
    row("a pasted line break", "Bank", "SpeedButton5", "Old\nNew", "Bank");
}

// Runs one command and checks three stages: what the prompt showed, the node in the tree, and the
// node after a reload. Rows with an empty parent stop after the first stage and a check that
// nothing changed.
void RecordCommandsTest::CreateFolder() {
    QFETCH(QString, focused);
    QFETCH(QString, via);
    QFETCH(QString, answer);
    QFETCH(QString, parent);
    TEditFixture f;
    FocusByName(f, focused);
    // An empty optional stands for Cancel. Both branches name the optional type so that the
    // conditional has one type and a null QString is not passed on as an accepted name.
    f.Prompts.AnswerInput(answer.isNull() ? std::optional<QString>() : std::optional<QString>(answer));
    // The via column may name a tool button or an action. findChild gives null when no tool button
    // has the name, and the name is then looked up as an action, so it must belong to one of the
    // two.
    if (auto* button = f.Form->findChild<QToolButton*>(via))
        button->click();
    else
        f.Form->findChild<QAction*>(via)->trigger();

    QCOMPARE(f.Prompts.Inputs.size(), std::size_t(1));
    QCOMPARE(f.Prompts.Inputs[0].Title, QString("New Folder"));
    QCOMPARE(f.Prompts.Inputs[0].Prompt, QString("Name of The Folder"));
    QVERIFY(f.Prompts.Inputs[0].Default.isEmpty());
    if (parent.isEmpty()) {
        // The fixture's default base has six nodes, so an unchanged count means that neither a
        // cancelled prompt nor an empty name left a node behind.
        QCOMPARE(f.Form->Tree().TotalCount(), 6);
        QVERIFY(!f.Form->IsModified());
        if (focused.isEmpty()) QCOMPARE(f.Form->FocusedNode(), f.Root());  // the focus change stays
        return;
    }
    // "Old\nNew" is the one other answer that gets this far. Its line break must be stored as a
    // space, so the expected name is "Old New".
    const std::string name = answer == "New" ? "New" : "Old New";
    TNode* holder = NodeByName(f, parent);
    TNode* folder = holder->Child(holder->ChildCount() - 1);  // always the last child
    QCOMPARE(folder->Record.Name, name);
    QCOMPARE(folder->Record.Kind, nkFolder);
    QCOMPARE(folder->Record.Changed, 1);
    // The new ID is the number of nodes before the command plus one: 6 + 1 = 7. CreateRecord shows
    // the same rule with five nodes, where the new ID is 6.
    QCOMPARE(folder->Record.ID, 7);  // six nodes before it
    QCOMPARE(f.Form->FocusedNode(), folder);
    // Focus and selection are separate states in a Qt view, so a focused folder could still be
    // unselected; both have to move to it.
    QVERIFY(View(*f.Form)->selectionModel()->isSelected(f.Form->Model()->IndexOf(folder)));
    QVERIFY(f.Form->IsModified());

    // Nodes are looked up by name again after this call. The pointers taken above belong to the
    // tree as it was before the reload and are not used any more.
    f.SaveAndReopen();
    QVERIFY(f.Node(name));
    QCOMPARE(f.Node(name)->Parent(), NodeByName(f, parent));
    QCOMPARE(f.Node(name)->Record.Kind, nkFolder);
}

// There is no answer column because creating a record asks nothing. The rows differ in where the
// focus is and in which button or menu item starts the command.
void RecordCommandsTest::CreateRecord_data() {
    QTest::addColumn<QString>("focused");
    QTest::addColumn<QString>("via");
    QTest::addColumn<QString>("parent");
    auto row = [](const char* name, const QString& focused, const QString& via, const QString& parent) {
        QTest::newRow(name) << focused << via << parent;
    };
    row("on the root", "root", "SpeedButton6", "root");
    row("on a folder, from its menu", "Bank", "Createpassword1", "Bank");
    // The new record goes to the end of Mail, not directly after the focused Webmail, which is why
    // the row takes a record with another one behind it.
    row("on a record that is not the last", "Webmail", "CreatePasswordRecord1", "Mail");
    row("from the Edit menu", "Forum", "CreatePassword2", "Mail");
    row("nothing focused", "", "SpeedButton6", "root");
}

// Checks the default values of a new record, the numbering of the whole tree and the state after a
// reload. The command has to work without a single prompt.
void RecordCommandsTest::CreateRecord() {
    QFETCH(QString, focused);
    QFETCH(QString, via);
    QFETCH(QString, parent);
    TEditFixture f(EditBaseText(2, false));  // five nodes
    QCOMPARE(f.Form->Tree().TotalCount(), 5);
    FocusByName(f, focused);
    if (auto* button = f.Form->findChild<QToolButton*>(via))
        button->click();
    else
        f.Form->findChild<QAction*>(via)->trigger();

    TNode* holder = NodeByName(f, parent);
    TNode* record = holder->Child(holder->ChildCount() - 1);
    QCOMPARE(record->Record.Kind, nkPassword);
    QCOMPARE(record->Record.Name, std::string("Caption"));
    QCOMPARE(record->Record.UserName, std::string("UserName"));
    QVERIFY(record->Record.Password.empty());
    QCOMPARE(record->Record.Changed, 1);
    // A value above zero shows that a date was set, without tying the test to the day it runs on.
    QVERIFY(record->Record.ChangeDate > 0);
    // The old nodes numbered 0 to 4 in tree order, the new one 6.
    QCOMPARE(record->Record.ID, 6);
    // The 6 stands wherever the new node falls in the walk, so it is taken out by value before the
    // rest is compared. The find cannot miss: the ID check above leaves the test if the record has
    // another number. The old nodes take 0 to 4, so 5 stays unused.
    std::vector<std::int32_t> ids = IdsInTreeOrder(*f.Form);
    ids.erase(std::find(ids.begin(), ids.end(), 6));
    QCOMPARE(ids, (std::vector<std::int32_t>{0, 1, 2, 3, 4}));
    QCOMPARE(f.Form->FocusedNode(), record);
    QVERIFY(f.Form->IsModified());
    QVERIFY(f.Prompts.Inputs.empty() && f.Prompts.Messages.empty());

    f.SaveAndReopen();
    TNode* saved = f.Node("Caption");
    QVERIFY(saved);
    QCOMPARE(saved->Parent(), NodeByName(f, parent));
    QCOMPARE(saved->Record.UserName, std::string("UserName"));
}

// The stored column is the name expected in the node, and modified says whether the command counts
// as a change. As in CreateFolder_data, a null answer is Cancel and an empty one is an accepted
// text.
void RecordCommandsTest::RenameFolder_data() {
    QTest::addColumn<QString>("via");
    QTest::addColumn<QString>("answer");  // null: Cancel
    QTest::addColumn<QString>("stored");
    QTest::addColumn<bool>("modified");
    auto row = [](const char* name, const QString& via, const QString& answer, const QString& stored,
                  bool modified) { QTest::newRow(name) << via << answer << stored << modified; };
    row("a new name", "SpeedButton8", "Letters", "Letters", true);
    row("from the context menu", "Editfolder1", "Letters", "Letters", true);
    // "mail" differs from "Mail" in case alone and must still be stored, so the names have to be
    // compared exactly.
    row("letter case counts", "Edit1", "mail", "mail", true);
    row("the same name", "SpeedButton8", "Mail", "Mail", false);
    row("cancelled", "SpeedButton8", QString(), "Mail", false);
    // Renaming accepts the empty name that creating a folder turns down.
    row("an empty name is stored", "SpeedButton8", "", "", true);
}

// The node pointer is taken before the command and read after it, since a rename changes the
// record in place and the old name may no longer find it.
void RecordCommandsTest::RenameFolder() {
    QFETCH(QString, via);
    QFETCH(QString, answer);
    QFETCH(QString, stored);
    QFETCH(bool, modified);
    TEditFixture f;
    TNode* mail = f.Node("Mail");
    const TDateTime stamp = mail->Record.ChangeDate;
    f.FocusCell("Mail", 0);
    f.Prompts.AnswerInput(answer.isNull() ? std::optional<QString>() : std::optional<QString>(answer));
    if (auto* button = f.Form->findChild<QToolButton*>(via))
        button->click();
    else
        f.Form->findChild<QAction*>(via)->trigger();
    QCOMPARE(f.Prompts.Inputs.size(), std::size_t(1));
    QCOMPARE(f.Prompts.Inputs[0].Title, QString("Edit Folder"));
    QCOMPARE(f.Prompts.Inputs[0].Default, QString("Mail"));
    QCOMPARE(QString::fromStdString(mail->Record.Name), stored);
    // The node's own mark and the window's modified state must agree: both set for a new name,
    // both clear for the same name or Cancel.
    QCOMPARE(mail->Record.Changed == 1, modified);
    QCOMPARE(f.Form->IsModified(), modified);
    // A rename leaves the change date alone, even when the name was stored.
    QCOMPARE(mail->Record.ChangeDate, stamp);

    f.SaveAndReopen();
    // The folder is found by position, as the first child of the first top-level node, because its
    // name may now be empty.
    QCOMPARE(QString::fromStdString(f.Form->Tree().TopLevel(0)->Child(0)->Record.Name), stored);
}

// Each row needs as many answers as questions, in the order they are asked. The gone column names
// every node that disappears, children included, because its size is also used to work out the
// expected node count.
void RecordCommandsTest::Delete_data() {
    QTest::addColumn<QString>("target");
    QTest::addColumn<QString>("via");
    QTest::addColumn<QList<int>>("answers");
    QTest::addColumn<QStringList>("questions");
    QTest::addColumn<QStringList>("gone");
    const QString notEmpty =
        "Folder \"Mail\" is not empty! Delete folder with all subfolders and passwords ?";
    QTest::newRow("a record") << "Forum"
                              << "SpeedButton7" << QList<int>{mbYes}
                              << QStringList{"Delete password record \"Forum\" ?"} << QStringList{"Forum"};
    QTest::newRow("a record, No") << "Forum"
                                  << "DeletePasswordRecord1" << QList<int>{mbNo}
                                  << QStringList{"Delete password record \"Forum\" ?"} << QStringList{};
    QTest::newRow("an empty folder asks once")
        << "Bank"
        << "Deletefolder1" << QList<int>{mbYes} << QStringList{"Delete folder \"Bank\" ?"}
        << QStringList{"Bank"};
    // Deleting Mail takes its two records along, so three names are gone and 5 - 3 = 2 nodes
    // remain.
    QTest::newRow("a folder with records asks twice")
        << "Mail"
        << "Delete1" << QList<int>{mbYes, mbYes} << QStringList{"Delete folder \"Mail\" ?", notEmpty}
        << QStringList{"Mail", "Webmail", "Forum"};
    // The Yes to the first question must not delete anything yet; the No that follows has to leave
    // the folder and its records whole.
    QTest::newRow("No to the second question deletes nothing")
        << "Mail"
        << "SpeedButton7" << QList<int>{mbYes, mbNo} << QStringList{"Delete folder \"Mail\" ?", notEmpty}
        << QStringList{};
    QTest::newRow("the root: no question")
        << "root"
        << "SpeedButton7" << QList<int>{} << QStringList{} << QStringList{};
}

// Compares the questions asked, then the tree, then the reloaded base. A row with an empty gone
// list expects the base to stay unmodified.
void RecordCommandsTest::Delete() {
    QFETCH(QString, target);
    QFETCH(QString, via);
    QFETCH(QList<int>, answers);
    QFETCH(QStringList, questions);
    QFETCH(QStringList, gone);
    TEditFixture f(EditBaseText(2, false));  // Bank is empty
    FocusByName(f, target);
    for (int answer : answers) f.Prompts.AnswerMessage(answer);
    if (auto* button = f.Form->findChild<QToolButton*>(via))
        button->click();
    else
        f.Form->findChild<QAction*>(via)->trigger();
    QCOMPARE(f.Prompts.MessageTexts(), questions);
    for (const auto& m : f.Prompts.Messages) QCOMPARE(m.Kind, TMessageKind::Confirmation);
    // An answer left in the queue would mean that a question was expected but not asked.
    QVERIFY(f.Prompts.AllAnswered());
    QCOMPARE(f.Form->Tree().TotalCount(), 5 - int(gone.size()));
    QCOMPARE(f.Form->IsModified(), !gone.isEmpty());
    for (const QString& name : gone) QVERIFY(!f.Node(name.toStdString()));
    // Builds 0 to n - 1 for the nodes that are left. After Forum is deleted the four remaining
    // nodes must read 0, 1, 2, 3, without a gap where Forum was.
    std::vector<std::int32_t> expected(static_cast<std::size_t>(f.Form->Tree().TotalCount()));
    for (std::size_t i = 0; i < expected.size(); ++i) expected[i] = static_cast<std::int32_t>(i);
    if (!gone.isEmpty()) QCOMPARE(IdsInTreeOrder(*f.Form), expected);  // renumbered in tree order

    f.SaveAndReopen();
    QCOMPARE(f.Form->Tree().TotalCount(), 5 - int(gone.size()));
    for (const QString& name : gone) QVERIFY(!f.Node(name.toStdString()));
}

// The focused column picks the page: column 0 opens page 0, the caption, and columns 1 and 2 open
// page 1, the password. The history commands open page 4 whatever the column.
void RecordCommandsTest::RecordDialogFromTheWindow_data() {
    QTest::addColumn<QString>("via");
    QTest::addColumn<int>("column");
    QTest::addColumn<int>("page");
    QTest::newRow("Edit on the caption") << "SpeedButton8" << 0 << 0;
    QTest::newRow("Edit on the user name") << "SpeedButton8" << 1 << 1;
    QTest::newRow("Edit Password from the context menu") << "PasswordOptions1" << 2 << 1;
    QTest::newRow("double click on the caption") << "double click" << 0 << 0;
    QTest::newRow("View the History") << "SpeedButton10" << 0 << 4;
    QTest::newRow("View History from the Edit menu") << "ViewHistory2" << 1 << 4;
}

void RecordCommandsTest::RecordDialogFromTheWindow() {
    QFETCH(QString, via);
    QFETCH(int, column);
    QFETCH(int, page);
    TEditFixture f;
    f.FocusCell("Webmail", column);
    // No page has the index -1, so a script that did not run cannot pass for one that saw the
    // right page.
    int shown = -1;
    f.Prompts.AnswerDialog(RecordDialog(shown, QString(), false));
    if (via == "double click") {
        // visualRect gives viewport coordinates, so the mouse events go to the viewport and not to
        // the view itself.
        const QPoint cell = View(*f.Form)->visualRect(f.Index("Webmail", column)).center();
        QTest::mouseClick(View(*f.Form)->viewport(), Qt::LeftButton, Qt::NoModifier, cell);
        QTest::mouseDClick(View(*f.Form)->viewport(), Qt::LeftButton, Qt::NoModifier, cell);
    } else if (auto* button = f.Form->findChild<QToolButton*>(via))
        button->click();
    else
        f.Form->findChild<QAction*>(via)->trigger();
    // This stands before Dialogs.front() because a dialog that did not open leaves its answer
    // queued; the test then ends here instead of reading the front of an empty list.
    QVERIFY(f.Prompts.AllAnswered());
    QCOMPARE(f.Prompts.Dialogs.front().ObjectName, QString("TForm1"));
    QCOMPARE(shown, page);
    QVERIFY(!f.Form->IsModified());  // Cancel writes nothing back
}

// Starts with text still being typed in the tree, then changes the same record in the dialog. The
// dialog must open with the typed text, or its OK would work from the old user name.
void RecordCommandsTest::RecordDialogWritesBackAndKeepsAnOpenEdit() {
    TEditFixture f;
    f.FocusCell("Webmail", 1);
    QTest::keyClicks(EditBox(*f.Form), "X");  // still open when the dialog is asked for
    QString userName;
    f.Prompts.AnswerDialog([&userName](QDialog& dialog) {
        userName = TScriptedPrompts::Text(dialog, "Edit4");
        TScriptedPrompts::SetText(dialog, "Edit1", "Webmail 2");
        TScriptedPrompts::SetText(dialog, "Memo2", "first\nsecond");
        return TScriptedPrompts::ClickButton(dialog, "Button2");
    });
    Click(*f.Form, "SpeedButton8");
    QCOMPARE(userName, QString("aliceX"));  // the in-place text was stored before the dialog opened
    QVERIFY(!f.Form->IsEditing());
    // The lookup by the new caption is itself a check that Edit1 was stored in the record.
    const TPassNode& record = f.Record("Webmail 2");
    QCOMPARE(record.UserName, std::string("aliceX"));
    QCOMPARE(*record.Description, (TStringList{"first", "second"}));
    QCOMPARE(record.Changed, 1);
    QVERIFY(f.Form->IsModified());
    // The record was checked above; this asks the model, which is what the tree displays.
    QCOMPARE(f.Form->Model()->data(f.Index("Webmail 2", 0)).toString(), QString("Webmail 2"));

    f.SaveAndReopen();
    QVERIFY(f.Node("Webmail 2"));
    QCOMPARE(f.Record("Webmail 2").UserName, std::string("aliceX"));
    QCOMPARE(*f.Record("Webmail 2").Description, (TStringList{"first", "second"}));
}

// Makes two changes with an unchanged attempt between them. The pair goes from alice/secret to
// alice/n3w to alice2/n3w, and each change puts the pair it replaces into the history.
void RecordCommandsTest::ChangePasswordKeepsTheOldPair() {
    TEditFixture f;
    f.FocusCell("Webmail", 0);
    f.Prompts.AnswerMessage(mbYes);  // "n3w" is weak: taken all the same
    f.Prompts.AnswerDialog([](QDialog& dialog) {
        TScriptedPrompts::SetText(dialog, "Edit5", "n3w");
        TScriptedPrompts::SetText(dialog, "Memo1", "leaked");
        // Button1 accepts in this dialog, TForm2, while in the record dialog, TForm1, the button
        // of that name is Cancel.
        return TScriptedPrompts::ClickButton(dialog, "Button1");
    });
    Click(*f.Form, "SpeedButton9");
    QCOMPARE(f.Prompts.Dialogs.front().ObjectName, QString("TForm2"));
    QCOMPARE(f.Prompts.Messages.size(), std::size_t(1));
    QVERIFY(f.Prompts.Messages[0].Text.startsWith("This password is weak"));
    // Empties the log so that the later comparison with "No changes !" does not also find the
    // question about the weak password.
    f.Prompts.ClearLog();
    TPassNode& record = f.Record("Webmail");
    QCOMPARE(record.Password, std::string("n3w"));
    QCOMPARE(record.History.size(), std::size_t(1));
    QCOMPARE(record.History[0].UserName, std::string("alice"));
    QCOMPARE(record.History[0].Password, std::string("secret"));
    QCOMPARE(record.History[0].Reason, TStringList{"leaked"});
    QVERIFY(f.Form->IsModified());

    // Unchanged values: "No changes !" and no second entry.
    f.Prompts.AnswerDialog([](QDialog& dialog) { return TScriptedPrompts::ClickButton(dialog, "Button1"); });
    Action(*f.Form, "Change1")->trigger();
    QCOMPARE(f.Prompts.MessageTexts(), QStringList{"No changes !"});
    QCOMPARE(record.History.size(), std::size_t(1));

    // A second change comes after the first in the history, as the history page lists it.
    f.Prompts.AnswerDialog([](QDialog& dialog) {
        TScriptedPrompts::SetText(dialog, "Edit4", "alice2");
        return TScriptedPrompts::ClickButton(dialog, "Button1");
    });
    Action(*f.Form, "ChangePassword1")->trigger();
    QStringList shown;
    int lines = 0;
    // The script only reads: it copies the line count and the detail fields out of the history
    // page and then leaves through Cancel.
    f.Prompts.AnswerDialog([&shown, &lines](QDialog& dialog) {
        lines = dialog.findChild<QListWidget*>("ListBox1")->count();
        shown << TScriptedPrompts::Text(dialog, "Edit2") << TScriptedPrompts::Text(dialog, "Edit3");
        return TScriptedPrompts::ClickButton(dialog, "Button1");
    });
    Action(*f.Form, "ViewHistory1")->trigger();
    QCOMPARE(lines, 2);
    QCOMPARE(shown, QStringList({"alice", "secret"}));  // the first change is shown first

    f.SaveAndReopen();
    const TPassNode& saved = f.Record("Webmail");
    QCOMPARE(saved.UserName, std::string("alice2"));
    QCOMPARE(saved.Password, std::string("n3w"));
    QCOMPARE(saved.History.size(), std::size_t(2));
    QCOMPARE(saved.History[0].Reason, TStringList{"leaked"});
    // The second change touched just the user name, so its entry holds the old name alice beside
    // the password that was already n3w.
    QCOMPARE(saved.History[1].UserName, std::string("alice"));
    QCOMPARE(saved.History[1].Password, std::string("n3w"));
}

// No answers are queued, and a command that goes too far would show up in one of the three logs.
// The methods are also called directly, so the check on the node's kind has to work without the
// buttons.
void RecordCommandsTest::CommandsStopOnNodesOfAnotherKind() {
    TEditFixture f;
    for (const QString& name : {QString("root"), QString("Mail")}) {
        FocusByName(f, name);
        Click(*f.Form, "SpeedButton9");   // change
        Click(*f.Form, "SpeedButton10");  // history
        f.Form->ViewHistory();
        f.Form->EditPassword(1);
    }
    FocusByName(f, "root");
    Click(*f.Form, "SpeedButton8");  // Edit on the root
    // The root can hold folders and records but is not a folder to this command, so it cannot be
    // renamed.
    f.Form->EditFolder();            // not a folder
    FocusByName(f, "Webmail");
    f.Form->EditFolder();
    QVERIFY(f.Prompts.Dialogs.empty());
    QVERIFY(f.Prompts.Inputs.empty());
    QVERIFY(f.Prompts.Messages.empty());
    QVERIFY(!f.Form->IsModified());
}

// Provides main with a QApplication, which the widgets need. The moc file is included after it
// because the Q_OBJECT class is defined in a source file and not in a header.
QTEST_MAIN(RecordCommandsTest)
#include "record_commands_test.moc"
