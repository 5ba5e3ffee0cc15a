// The tree's command keys and copying a record's user name or password with no editor open: each key as a
// user presses it on the focused tree, the menus that offer the same commands, and the in-place editor
// keeping every key it would take.
#include <QClipboard>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QSettings>
#include <QStatusBar>
#include <QTest>

#include "edit_fixture.h"
#include "gui/platform/secret_clipboard.h"
#include "gui/platform/settings.h"
#include "gui/tree/edit_link.h"

using namespace tarnwick;
using namespace tarnwick::test;

namespace {

QString ClipboardText() {
    return QGuiApplication::clipboard()->text();
}

// currentMessage() gives only the temporary message and is empty once that has gone, so the checks
// on it have to run while the message is still up.
QString Status(const TMainForm& form) {
    return Control<QStatusBar>(form, "StatusBar1")->currentMessage();
}

// The keyboard focus on the tree with the node's cell focused and no editor open.
void FocusTree(TEditFixture& f, const std::string& name, int column = 0) {
    // Column 0 holds the name, which has no in-place editor; column 1 or 2 of a record would open
    // one and fail the check below. By default a failing QVERIFY or QCOMPARE leaves only the
    // function it stands in, so the calling test runs on after a failure here.
    f.FocusCell(name, column);
    View(*f.Form)->setFocus();
    QVERIFY(!f.Form->IsEditing());
    QCOMPARE(f.Focus(), static_cast<QWidget*>(View(*f.Form)));
}

// Names come in menu order and visible separators count too, so callers can compare positions as
// well as contents.
QStringList VisibleNames(const QMenu& menu) {
    QStringList names;
    for (QAction* a : menu.actions())
        if (a->isVisible()) names << a->objectName();
    return names;
}

// The caller has to have opened the menu already. The wait comes first because the item's
// rectangle is only dependable once the popup is laid out on screen. The last line waits for the
// menu to close, so that the next step does not run into an open popup.
void ClickItem(QMenu& menu, QAction* item) {
    QVERIFY(QTest::qWaitForWindowExposed(&menu));
    QTest::mouseClick(&menu, Qt::LeftButton, Qt::NoModifier, menu.actionGeometry(item).center());
    QTRY_VERIFY(!menu.isVisible());
}

}  // namespace

// Each test makes its own TEditFixture, so settings, tree and scripted answers start afresh. The
// clipboard belongs to the application and outlives a test, which is why tests that expect no copy
// first put a known text on it.
class TreeCommandKeysTest : public QObject {
    Q_OBJECT
private slots:
    void CopyKeysCopyTheFocusedRecordAndClearAfterTheDelay();
    void AnEmptyValueIsNotReportedAsCopied();
    void CopyItemsAtTheEndOfTheEditAndContextMenus();
    void ContextMenuKeysOpenItAtTheFocusedRow_data();
    void ContextMenuKeysOpenItAtTheFocusedRow();
    void EnterOpensTheEntryOrTheRecordDialog();
    void DeleteNewFolderAndRenameKeys();
    void TheCatalogueKeys();
    void MenusShowTheKeys();
    void TheEditorKeepsItsKeys_data();
    void TheEditorKeepsItsKeys();
    void CtrlCInTheEditorStillCopiesItsSelection();
    void AnotherProgramsCopyEndsTheCountdownSilently();
};

void TreeCommandKeysTest::CopyKeysCopyTheFocusedRecordAndClearAfterTheDelay() {
    TEditFixture f;  // its own settings store, which the delay goes into
    // Written after the fixture is made, since the store is the fixture's, and before the first
    // copy. Two seconds is the shortest whole delay that still shows a step of the countdown: "in
    // 2 s", then "in 1 s", then cleared.
    QSettings(kSettingsOrganisation, kSettingsApplication).setValue("ClipboardClearSeconds", 2);
    FocusTree(f, "Webmail");
    QTest::keyClick(View(*f.Form), Qt::Key_B, Qt::ControlModifier);
    QCOMPARE(ClipboardText(), QString("alice"));
    QVERIFY(QGuiApplication::clipboard()->mimeData()->hasFormat(kPasswordManagerHint));
    QVERIFY2(Status(*f.Form).startsWith("User name copied") && Status(*f.Form).contains("in 2 s"),
             qPrintable(Status(*f.Form)));

    // The second copy comes without waiting for the first to be cleared: "hunter2" replaces
    // "alice" and the message changes from the user name to the password.
    FocusTree(f, "Forum");
    QTest::keyClick(View(*f.Form), Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(ClipboardText(), QString("hunter2"));
    QVERIFY(QGuiApplication::clipboard()->mimeData()->hasFormat(kPasswordManagerHint));
    QVERIFY2(Status(*f.Form).startsWith("Password copied"), qPrintable(Status(*f.Form)));
    QTRY_VERIFY2(Status(*f.Form).contains("in 1 s"), qPrintable(Status(*f.Form)));  // counting down
    // QTRY_COMPARE polls for up to five seconds by default, which covers the two-second delay. A
    // much longer delay in the setting above would need a longer wait here.
    QTRY_COMPARE(ClipboardText(), QString());
    // Compared without waiting, so the message has to change in the same step that empties the
    // clipboard.
    QCOMPARE(Status(*f.Form), QString("Clipboard cleared"));
    QVERIFY(!f.Form->IsModified());
}

void TreeCommandKeysTest::AnEmptyValueIsNotReportedAsCopied() {
    TEditFixture f;
    FocusTree(f, "Forum");
    QTest::keyClick(View(*f.Form), Qt::Key_Insert);  // a new record, with neither user name nor password
    // Insert moves the focus to the record it adds, so the focused node is the new one and the
    // copy below acts on it, not on Forum, which has a password.
    TNode* added = f.Form->FocusedNode();
    QVERIFY(added && added != f.Node("Forum") && added->Record.Kind == nkPassword);
    QVERIFY(f.Form->IsModified());
    View(*f.Form)->setFocus();
    // With a known text in place, both ways of going wrong show up: overwriting the clipboard with
    // an empty string, and clearing it.
    QGuiApplication::clipboard()->setText("kept");
    QTest::keyClick(View(*f.Form), Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(ClipboardText(), QString("kept"));
    // No countdown may start either, because nothing secret was put on the clipboard.
    QVERIFY(!SecretClearPending());
    QVERIFY2(Status(*f.Form).contains("nothing copied"), qPrintable(Status(*f.Form)));
}

void TreeCommandKeysTest::CopyItemsAtTheEndOfTheEditAndContextMenus() {
    TEditFixture f;
    TMainForm& form = *f.Form;
    QMenu& edit = *Control<QMenu>(form, "User1");
    const QList<QAction*> items = edit.actions();
    // Guards the indexing from the end below. The last three items have to be a separator, the
    // user name and the password, in that order.
    QVERIFY(items.size() > 3);
    QVERIFY(items[items.size() - 3]->isSeparator());
    QCOMPARE(items.back(), Action(form, "CopyPassword1"));
    QCOMPARE(items[items.size() - 2], Action(form, "CopyUserName1"));
    // The existing items stay first.
    QVERIFY(items.indexOf(Action(form, "ViewHistory2")) < items.size() - 3);

    // Through the menu bar with the mouse.
    QVERIFY(Action(form, "CopyPassword1")->isEnabled());
    FocusTree(f, "Webmail");
    QMenuBar* bar = form.menuBar();
    // actionGeometry() is in the menu bar's own coordinates, which is what mouseClick() expects
    // for that widget. The click only opens the menu; ClickItem waits for it and picks the item.
    QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, bar->actionGeometry(edit.menuAction()).center());
    ClickItem(edit, Action(form, "CopyPassword1"));
    QCOMPARE(ClipboardText(), QString("secret"));

    // The record's context menu ends with them; a folder's offers none.
    QMenu& context = *Control<QMenu>(form, "RxPopupMenu3");
    FocusTree(f, "Forum");
    QTest::keyClick(View(form), Qt::Key_F10, Qt::ShiftModifier);
    QVERIFY(QTest::qWaitForWindowExposed(&context));
    // Only the last three visible items are compared, since what stands before them depends on the
    // kind of node and is not the point here.
    QCOMPARE(VisibleNames(context).mid(VisibleNames(context).size() - 3),
             QStringList({"CopySeparator2", "CopyUserName2", "CopyPassword2"}));
    ClickItem(context, Action(form, "CopyUserName2"));
    QCOMPARE(ClipboardText(), QString("bob"));
    // Again over a record: the menu's own rules hide every item it holds, the copy items come back.
    QTest::keyClick(View(form), Qt::Key_F10, Qt::ShiftModifier);
    QVERIFY(QTest::qWaitForWindowExposed(&context));
    ClickItem(context, Action(form, "CopyPassword2"));
    QCOMPARE(ClipboardText(), QString("hunter2"));
    FocusTree(f, "Mail");
    QTest::keyClick(View(form), Qt::Key_F10, Qt::ShiftModifier);
    QVERIFY(QTest::qWaitForWindowExposed(&context));
    QVERIFY(!VisibleNames(context).contains("CopyUserName2"));
    // A folder item being visible shows that the menu was really filled for the folder, so the
    // missing copy item is not just the sign of an empty menu.
    QVERIFY(VisibleNames(context).contains("Createnewfolder1"));
    // No item was clicked this time, so nothing else has closed the popup.
    context.close();
}

void TreeCommandKeysTest::ContextMenuKeysOpenItAtTheFocusedRow_data() {
    // QFETCH needs the exact type of the column, so keys and modifiers are stored as int and
    // turned back into Qt's types where they are pressed.
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::newRow("Menu") << int(Qt::Key_Menu) << int(Qt::NoModifier);
    QTest::newRow("Shift+F10") << int(Qt::Key_F10) << int(Qt::ShiftModifier);
}

void TreeCommandKeysTest::ContextMenuKeysOpenItAtTheFocusedRow() {
    QFETCH(int, key);
    QFETCH(int, modifiers);
    TEditFixture f;
    QMenu& context = *Control<QMenu>(*f.Form, "RxPopupMenu3");
    FocusTree(f, "Card");
    QTest::keyClick(View(*f.Form), Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    QVERIFY(QTest::qWaitForWindowExposed(&context));
    // Its items are the focused record's, and it opens beside that row.
    QCOMPARE(context.defaultAction(), Action(*f.Form, "PasswordOptions1"));
    // visualRect() is in viewport coordinates while the menu, a window of its own, has its
    // geometry in screen coordinates, hence the mapping. The menu may be off by one row's height
    // either way: with rows 20 pixels high and a row bottom at 300, a top from 280 to 320 passes.
    const QRect row = View(*f.Form)->visualRect(f.Index("Card"));
    const QPoint rowBottom = View(*f.Form)->viewport()->mapToGlobal(row.bottomLeft());
    QVERIFY2(qAbs(context.geometry().top() - rowBottom.y()) <= row.height(),
             qPrintable(QString("menu at %1, row at %2").arg(context.geometry().top()).arg(rowBottom.y())));
    context.close();
}

void TreeCommandKeysTest::EnterOpensTheEntryOrTheRecordDialog() {
    TEditFixture f;
    FocusTree(f, "Mail");
    QTest::keyClick(View(*f.Form), Qt::Key_Return);  // a folder: no dialog
    QVERIFY(f.Prompts.Dialogs.empty());
    FocusTree(f, "Card");
    // The answer is queued before the key, because the dialog is opened and answered inside
    // keyClick(); the check right after it does not wait. Return above is the main key and Enter
    // here the one on the keypad, so both are covered.
    f.Prompts.AnswerDialog([](QDialog& dialog) { return TScriptedPrompts::ClickButton(dialog, "Button2"); });
    QTest::keyClick(View(*f.Form), Qt::Key_Enter);
    QCOMPARE(f.Prompts.Dialogs.size(), std::size_t(1));
    QCOMPARE(f.Prompts.Dialogs.front().ObjectName, QString("TForm1"));
    QVERIFY(f.Prompts.AllAnswered());
}

void TreeCommandKeysTest::DeleteNewFolderAndRenameKeys() {
    TEditFixture f;
    FocusTree(f, "Forum");
    // Answers are queued before each key that asks something. The folder and rename steps below
    // work the same way with AnswerInput.
    f.Prompts.AnswerMessage(mbYes);
    QTest::keyClick(View(*f.Form), Qt::Key_Delete);
    QCOMPARE(f.Prompts.Messages.size(), std::size_t(1));  // asked first
    QCOMPARE(f.Children("Mail"), QStringList({"Webmail"}));

    // Bank is the parent of the new folder. The next step renames Bank itself, so the check after
    // reopening also shows that a renamed folder keeps its children.
    FocusTree(f, "Bank");
    f.Prompts.AnswerInput(QString("Shop"));
    QTest::keyClick(View(*f.Form), Qt::Key_N, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(f.Prompts.Inputs.size(), std::size_t(1));
    QVERIFY(f.Children("Bank").contains("Shop"));

    FocusTree(f, "Bank");
    f.Prompts.AnswerInput(QString("Savings"));
    QTest::keyClick(View(*f.Form), Qt::Key_F2);
    QCOMPARE(f.Record("Savings").Kind, nkFolder);
    FocusTree(f, "Webmail");
    QTest::keyClick(View(*f.Form), Qt::Key_F2);  // renames folders only
    // Two inputs are those for "Shop" and "Savings"; F2 on the record Webmail has added none.
    QCOMPARE(f.Prompts.Inputs.size(), std::size_t(2));
    QVERIFY(f.Prompts.AllAnswered());
    // The last checks read the tree after a save and reopen, so the deletion, the new folder and
    // the new name must have reached the stored base and not just the window.
    f.SaveAndReopen();
    QCOMPARE(f.Children("Savings"), QStringList({"Card", "Shop"}));
    QCOMPARE(f.Children("Mail"), QStringList({"Webmail"}));
}

void TreeCommandKeysTest::TheCatalogueKeys() {
    TEditFixture f;
    Click(*f.Form, "SpeedButton2");  // back to the catalogue
    // Mode 0 is the catalogue and mode 1 an open base. With no record to copy from, the copy items
    // are disabled.
    QCOMPARE(f.Form->ProgramMode(), 0);
    QVERIFY(!Action(*f.Form, "CopyUserName1")->isEnabled() && !Action(*f.Form, "CopyPassword1")->isEnabled());
    FocusRow(*f.Form, 0);
    View(*f.Form)->setFocus();
    // Delete asks for the base's password before deleting it; Cancel keeps it.
    f.Prompts.AnswerDialog(CancelDialog());
    QTest::keyClick(View(*f.Form), Qt::Key_Delete);
    QCOMPARE(f.Prompts.Dialogs.size(), std::size_t(1));
    // The stored catalogue is read here, not the tree, so the entry must still be there in storage
    // after the cancelled deletion. The rename below is checked the same way, with no separate
    // save.
    QCOMPARE(ReadCatalogue(f.Env).size(), std::size_t(1));
    // F2 renames the base.
    f.Prompts.AnswerInput(QString("Family"));
    QTest::keyClick(View(*f.Form), Qt::Key_F2);
    QCOMPARE(f.Prompts.Inputs.size(), std::size_t(1));
    QCOMPARE(ReadCatalogue(f.Env).front().Name, std::string("Family"));
    // Enter opens the focused entry.
    f.Prompts.AnswerDialog(TypePassword("pw"));
    QTest::keyClick(View(*f.Form), Qt::Key_Return);
    QCOMPARE(f.Form->ProgramMode(), 1);
    QVERIFY(f.Prompts.AllAnswered());
}

void TreeCommandKeysTest::MenusShowTheKeys() {
    TEditFixture f;
    // Several actions show the same key, such as Del on Delete1, Delete2 and Deletefolder1. This
    // checks only what the menus display; that the keys act is left to the tests that press them.
    const std::pair<const char*, QKeySequence> shown[] = {
        {"CopyUserName1", QKeySequence("Ctrl+B")},
        {"CopyPassword1", QKeySequence("Ctrl+C")},
        {"Delete1", QKeySequence("Del")},
        {"Delete2", QKeySequence("Del")},
        {"CreatePassword2", QKeySequence("Ins")},
        {"CreateFolder1", QKeySequence("Ctrl+Shift+N")},
        {"Open2", QKeySequence("Return")},
        {"Editfolder1", QKeySequence("F2")},
        {"Edit3", QKeySequence("F2")},
        {"Deletefolder1", QKeySequence("Del")},
        {"CreatePasswordRecord1", QKeySequence("Ins")},
        {"CopyPassword2", QKeySequence("Ctrl+C")},
        {"PasswordOptions1", QKeySequence("Return")},
    };
    for (const auto& [name, key] : shown) QCOMPARE(Action(*f.Form, name)->shortcut(), key);
}

void TreeCommandKeysTest::TheEditorKeepsItsKeys_data() {
    // These are the tree's command keys without Return, which closes the editor and so cannot be
    // tested as a key that leaves it open.
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::newRow("Ctrl+B") << int(Qt::Key_B) << int(Qt::ControlModifier);
    QTest::newRow("Ctrl+C") << int(Qt::Key_C) << int(Qt::ControlModifier);
    QTest::newRow("Insert") << int(Qt::Key_Insert) << int(Qt::NoModifier);
    QTest::newRow("Delete") << int(Qt::Key_Delete) << int(Qt::NoModifier);
    QTest::newRow("Ctrl+Shift+N") << int(Qt::Key_N) << int(Qt::ControlModifier | Qt::ShiftModifier);
    QTest::newRow("F2") << int(Qt::Key_F2) << int(Qt::NoModifier);
    QTest::newRow("Menu") << int(Qt::Key_Menu) << int(Qt::NoModifier);
    QTest::newRow("Shift+F10") << int(Qt::Key_F10) << int(Qt::ShiftModifier);
}

void TreeCommandKeysTest::TheEditorKeepsItsKeys() {
    QFETCH(int, key);
    QFETCH(int, modifiers);
    // View mode 3 shows passwords in clear, and focusing column 2 of a record opens the editor on
    // its password.
    TEditFixture f(EditBaseText(3));
    f.FocusCell("Forum", 2);
    QVERIFY(f.Form->IsEditing());
    QLineEdit* box = EditBox(*f.Form);
    // End puts the cursor behind the text with nothing selected. Ctrl+C then has nothing to copy
    // and Delete nothing to remove in the editor, so a changed clipboard or tree could only come
    // from the tree's commands.
    QTest::keyClick(box, Qt::Key_End);
    QGuiApplication::clipboard()->setText("kept");
    QTest::keyClick(box, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    QVERIFY(f.Form->IsEditing());
    QCOMPARE(f.Form->EditLink()->Node(), f.Node("Forum"));
    QCOMPARE(ClipboardText(), QString("kept"));
    // Delete would take Forum out of this list, while Insert or Ctrl+Shift+N would add a name to
    // it. The check on prompts further down catches commands that stopped at a question.
    QCOMPARE(f.Children("Mail"), QStringList({"Webmail", "Forum"}));
    QCOMPARE(f.Children("Bank"), QStringList({"Card"}));
    QVERIFY(f.Prompts.Dialogs.empty() && f.Prompts.Inputs.empty() && f.Prompts.Messages.empty());
    QVERIFY(!Control<QMenu>(*f.Form, "RxPopupMenu3")->isVisible());
}

void TreeCommandKeysTest::CtrlCInTheEditorStillCopiesItsSelection() {
    TEditFixture f(EditBaseText(3));
    f.FocusCell("Forum", 2);
    QLineEdit* box = EditBox(*f.Form);
    QTest::keyClick(box, Qt::Key_End);
    // Three steps left from the end of "hunter2" with Shift held select "er2". A part of the
    // password is selected so that the editor's copy can be told from the tree's, which takes the
    // whole value.
    for (int i = 0; i < 3; ++i) QTest::keyClick(box, Qt::Key_Left, Qt::ShiftModifier);
    QTest::keyClick(box, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(ClipboardText(), QString("er2"));  // the selection, not the whole password
    QVERIFY(f.Form->IsEditing());
}

// What another copy put on the clipboard is left there, and the window does not claim to have cleared it.
void TreeCommandKeysTest::AnotherProgramsCopyEndsTheCountdownSilently() {
    TEditFixture f;
    QSettings(kSettingsOrganisation, kSettingsApplication).setValue("ClipboardClearSeconds", 2);
    FocusTree(f, "Forum");
    QTest::keyClick(View(*f.Form), Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(ClipboardText(), QString("hunter2"));
    // Setting the text directly bypasses the window's own copy command, so to the countdown it
    // looks like a copy made elsewhere.
    QGuiApplication::clipboard()->setText("theirs");
    QTRY_VERIFY(!SecretClearPending());
    QTest::qWait(1100);  // a tick after the delay
    QCOMPARE(ClipboardText(), QString("theirs"));
    QVERIFY2(!Status(*f.Form).contains("cleared"), qPrintable(Status(*f.Form)));
    // The message about the copy has to go as well, or it would go on announcing a clearing that
    // will not happen.
    QVERIFY2(!Status(*f.Form).contains("copied"), qPrintable(Status(*f.Form)));
}

// Makes a main() that creates the application object and runs the slots. The moc file has to be
// included after it because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TreeCommandKeysTest)
#include "tree_command_keys_test.moc"
