// The in-place editor of the User Name and Password cells: when it opens, what ending it stores, the keys
// that end it and move it row by row, clicks, view modes, the clipboard commands and adding a node while
// it is open.
#include <QAccessible>
#include <QClipboard>
#include <QImage>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QTabWidget>
#include <QTest>

#include "edit_fixture.h"
#include "gui/platform/secret_clipboard.h"
#include "gui/tree/edit_link.h"

using namespace tarnwick;
using namespace tarnwick::test;

namespace {

// Whether some of the cell's text is drawn in the blue of a changed node.
bool DrawnBlue(TMainForm& form, const QModelIndex& index) {
    // The cell is judged by the pixels it paints, since a grab renders the viewport, and the
    // cell's rectangle keeps neighbouring cells out of the picture. Whatever lies over the cell is
    // grabbed too, so a caller should first move the focus to another row.
    const QImage image = View(form)->viewport()->grab(View(form)->visualRect(index)).toImage();
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            // The ranges are loose because text edges blend with the background. White (255, 255,
            // 255) fails on red and green and black (0, 0, 0) fails on blue, while a pure blue (0,
            // 0, 255) passes, and one such pixel is enough.
            const QColor c = image.pixelColor(x, y);
            if (c.blue() > 180 && c.red() < 90 && c.green() < 90) return true;
        }
    return false;
}

// Objects given to deleteLater go only when control returns to the event loop, which does not
// happen in the middle of a test function. Sending just the DeferredDelete events, with no
// receiver named, deletes them now and leaves other queued events alone.
void ReleaseDeferred() {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Where a text's buffer begins, free room before its characters included.
const QChar* Allocation(const QString& text) {
    // constData() points at the first character, which moves when text is inserted at the front
    // into free room. Subtracting that free room gives an address that stays the same as long as
    // the buffer does, so two results can be compared to detect a reallocation.
    return text.constData() - text.data_ptr().freeSpaceAtBegin();
}

// The clipboard owns the returned object and may replace it when its contents change, so read from
// it at once and do not keep the pointer.
const QMimeData* ClipboardData() {
    return QGuiApplication::clipboard()->mimeData();
}

}  // namespace

// Each test builds its own TEditFixture, so no base or form carries over from one to the next. The
// system clipboard is shared by them all, which is why a test that reads it first puts a known
// text there. The slots ending in _data supply the rows of the test with the same name.
class InPlaceEditTest : public QObject {
    Q_OBJECT
private slots:
    void FocusOpensAnEditorOnCredentialCellsOnly();
    void EnterStoresAChangedUserName();
    void EndedText_data();
    void EndedText();
    void UpAndDownMoveRowByRowAndStopOnFolders();
    void DownOnTheLastRowLeavesNoNodeFocused();
    void TabEndsTheEditAndGoesOnCellByCell();
    void TabOnTheLastCellKeepsIt_data();
    void TabOnTheLastCellKeepsIt();
    void KeysThatEndNothing_data();
    void KeysThatEndNothing();
    void ClickingAnotherCellOfTheRowKeepsTheText();
    void Clipboard_data();
    void Clipboard();
    void ClipboardCommandsNeedAnOpenEdit();
    void ContextMenuActsOnTheOpenEdit();
    void ViewModeMasksAnOpenPasswordEditor();
    void ViewModeFromTheMenuKeysOpensNoEditor();
    void TheOpenEditorIsAChildOfTheTree();
    void AddingARecordCancelsAnOpenEditAFolderKeepsIt();
    void DoubleClickOnTheEditorOpensTheRecordDialog();
    void AnEndedEditWipesItsText_data();
    void AnEndedEditWipesItsText();
    void TypingLeavesNoCopiesBehind();
};

void InPlaceEditTest::FocusOpensAnEditorOnCredentialCellsOnly() {
    TEditFixture f;
    for (const auto& [name, column] :
         std::vector<std::pair<std::string, int>>{{"Webmail", 0}, {"Mail", 1}, {"Mail", 2}, {"Bank", 1}}) {
        // The cases are a record's caption, both credential columns of one folder and the User
        // Name column of another. Being in column 1 or 2 is therefore not enough: the node must be
        // a record as well.
        f.FocusCell(name, column);
        QVERIFY2(!f.Form->IsEditing(), name.c_str());
    }
    f.Form->FocusNode(f.Root(), 2);
    QVERIFY(!f.Form->IsEditing());

    f.FocusCell("Webmail", 1);
    QVERIFY(f.Form->IsEditing());
    QCOMPARE(EditBox(*f.Form)->text(), QString("alice"));
    QVERIFY(!EditBox(*f.Form)->hasSelectedText());  // the text starts unselected
    QCOMPARE(f.Focus(), EditBox(*f.Form));
    QVERIFY(EditBox(*f.Form)->isVisible());
    // Laid over the cell, one pixel in from its left edge.
    const QRect cell = View(*f.Form)->visualRect(f.Index("Webmail", 1));
    // Only the left edge moves, so the editor is one pixel narrower than the cell and ends at the
    // same right edge.
    QCOMPARE(EditBox(*f.Form)->geometry(), cell.adjusted(1, 0, 0, 0));

    f.FocusCell("Webmail", 2);  // the same row, another column
    QVERIFY(f.Form->IsEditing());
    QCOMPARE(EditBox(*f.Form)->text(), QString("secret"));
    QCOMPARE(EditBox(*f.Form)->echoMode(), QLineEdit::Normal);  // view mode 2 shows the one being edited
    // Opening an editor and moving from one to another stores nothing, so merely walking through
    // the cells must not mark the base as modified.
    QVERIFY(!f.Form->IsModified());
}

void InPlaceEditTest::EnterStoresAChangedUserName() {
    TEditFixture f;
    // Taken before the edit as a baseline; without it the blue found later could have been there
    // from the start.
    QVERIFY(!DrawnBlue(*f.Form, f.Index("Webmail", 1)));
    f.FocusCell("Webmail", 1);
    QTest::keyClicks(EditBox(*f.Form), " smith");
    QTest::keyClick(EditBox(*f.Form), Qt::Key_Return);

    QCOMPARE(f.Record("Webmail").UserName, std::string("alice smith"));
    QCOMPARE(f.Record("Webmail").Changed, 1);
    QVERIFY(f.Form->IsModified());
    QVERIFY(!f.Form->IsEditing());
    QCOMPARE(f.Form->FocusedNode(), f.Node("Webmail"));  // Enter keeps the focus on the cell
    QCOMPARE(f.Form->FocusedColumn(), 1);
    QCOMPARE(f.Focus(), static_cast<QWidget*>(View(*f.Form)));  // the tree has the focus back

    // The focus goes to another row's caption, where no editor opens, so the grab shows the cell's
    // own painting. Card, which was not edited, must stay free of blue, or the colour would say
    // nothing about the change.
    f.FocusCell("Forum", 0);
    QVERIFY(DrawnBlue(*f.Form, f.Index("Webmail", 1)));
    QVERIFY(!DrawnBlue(*f.Form, f.Index("Card", 1)));

    f.SaveAndReopen();
    QCOMPARE(f.Record("Webmail").UserName, std::string("alice smith"));
    // Saving and reopening keeps the new text but clears the mark: Changed tells of edits since
    // the base was last stored, not of edits ever made.
    QCOMPARE(f.Record("Webmail").Changed, 0);
    QVERIFY(!f.Form->IsModified());
}

// Each row gives the value in the record before the edit, what is done in the editor, and the
// bytes and change mark expected after it ends. The rows fall into two groups: a text that differs
// is cleaned and cut before it is stored, and one that does not differ leaves the stored bytes as
// they were.
void InPlaceEditTest::EndedText_data() {
    QTest::addColumn<int>("column");
    QTest::addColumn<QByteArray>("stored");  // empty: as in the base
    QTest::addColumn<QString>("action");     // none, typeback, set
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("expected");
    QTest::addColumn<bool>("changed");
    const QString none;
    QTest::newRow("Enter without a change")
        << 1 << QByteArray() << "none" << none << QByteArray("alice") << false;
    QTest::newRow("typed and erased again")
        << 2 << QByteArray() << "typeback" << none << QByteArray("secret") << false;
    // Replacement goes character by character, so the single \n gives one blank, \r\n gives two
    // and the zero gives one: a, blank, b, two blanks, c, blank, d.
    QTest::newRow("line breaks and a zero become blanks")
        << 2 << QByteArray() << "set" << QString("a\nb\r\nc") + QChar(0) + "d" << QByteArray("a b  c d")
        << true;
    QTest::newRow("a longer text is cut after 1023 characters")
        << 2 << QByteArray() << "set" << QString(2000, 'z') << QByteArray(1023, 'z') << true;
    // The character after the 1022 letters takes two UTF-16 units, numbers 1023 and 1024, so a cut
    // at 1023 would leave half of it. The whole character is dropped instead, and the b behind it
    // goes too, which leaves 1022 letters.
    QTest::newRow("the cut never splits a character")
        << 1 << QByteArray() << "set" << QString(1022, 'a') + QString::fromUtf8("\xF0\x9F\x98\x80") + "b"
        << QByteArray(1022, 'a') << true;
    // 1500 characters are over the limit of 1023, yet the value survives because the limit applies
    // only to a text the user changed. Cutting on every ending would damage long values just by
    // moving across them.
    QTest::newRow("a long stored value only passed through is kept")
        << 2 << QByteArray(1500, 'q') << "none" << none << QByteArray(1500, 'q') << false;
    // A lone E9 byte is not valid UTF-8 and would not survive a trip through QString and back. The
    // stored bytes must therefore be left alone when the text is unchanged, not written again from
    // the editor.
    QTest::newRow("bytes that are not UTF-8 are kept")
        << 1 << QByteArray("caf\xE9") << "none" << none << QByteArray("caf\xE9") << false;
}

void InPlaceEditTest::EndedText() {
    QFETCH(int, column);
    QFETCH(QByteArray, stored);
    QFETCH(QString, action);
    QFETCH(QString, text);
    QFETCH(QByteArray, expected);
    QFETCH(bool, changed);
    TEditFixture f;
    std::string& field = column == 1 ? f.Record("Webmail").UserName : f.Record("Webmail").Password;
    // The value has to be in the record before the cell gets the focus, because that is when the
    // editor opens and takes its text.
    if (!stored.isEmpty()) field = stored.toStdString();
    f.FocusCell("Webmail", column);
    QVERIFY(f.Form->IsEditing());
    // After x and Backspace the line edit has seen changes but holds the old text again. The row
    // expects no change, so the decision has to rest on comparing texts and not on whether
    // something was typed.
    if (action == "typeback") {
        QTest::keyClicks(EditBox(*f.Form), "x");
        QTest::keyClick(EditBox(*f.Form), Qt::Key_Backspace);
    } else if (action == "set") {
        EditBox(*f.Form)->setText(text);  // as a paste or a drop of text into the edit would
    }
    // The keypad's Enter is a different key code from Return and arrives with KeypadModifier set.
    // That modifier must not block the ending, although Shift does, as KeysThatEndNothing shows.
    QTest::keyClick(EditBox(*f.Form), Qt::Key_Enter, Qt::KeypadModifier);
    QVERIFY(!f.Form->IsEditing());
    QCOMPARE(QByteArray::fromStdString(field), expected);
    QCOMPARE(f.Record("Webmail").Changed == 1, changed);
    QCOMPARE(f.Form->IsModified(), changed);
}

void InPlaceEditTest::UpAndDownMoveRowByRowAndStopOnFolders() {
    TEditFixture f;
    f.FocusCell("Webmail", 2);
    // QPointer becomes null when its object is deleted, which lets the test tell a link that has
    // ended but still exists from one that is gone.
    QPointer<TPropertyEditLink> first = f.Form->EditLink();
    QTest::keyClicks(EditBox(*f.Form), "!");
    QTest::keyClick(EditBox(*f.Form), Qt::Key_Down);
    // Stored, and the editor open in the same column of the row below.
    QCOMPARE(f.Record("Webmail").Password, std::string("secret!"));
    QVERIFY(f.Form->IsEditing());
    QCOMPARE(f.Form->EditLink()->Node(), f.Node("Forum"));
    QCOMPARE(f.Form->EditLink()->Column(), 2);
    QCOMPARE(EditBox(*f.Form)->text(), QString("hunter2"));
    QCOMPARE(f.Focus(), EditBox(*f.Form));
    // The first link outlives the key handler that ended it and goes from the event loop.
    QVERIFY(first);
    QVERIFY(first->Ended());
    ReleaseDeferred();
    QVERIFY(!first);

    // The focus still moves to the folder and keeps column 2, though no editor opens there.
    // Keeping the column is what lets Up from the folder return to the Password cell of Forum.
    QTest::keyClick(EditBox(*f.Form), Qt::Key_Down);  // onto the folder Bank: no editor there
    QVERIFY(!f.Form->IsEditing());
    QCOMPARE(f.Form->FocusedNode(), f.Node("Bank"));
    QCOMPARE(f.Form->FocusedColumn(), 2);
    QCOMPARE(f.Record("Forum").Changed, 0);  // passed through unchanged

    // With no editor open the tree has the keyboard focus, so this key goes to the view and not to
    // an edit box. Both ways of moving must lead to an open editor on a record's credential cell.
    QTest::keyClick(View(*f.Form), Qt::Key_Up);  // the tree's own cursor key opens the editor again
    QVERIFY(f.Form->IsEditing());
    QCOMPARE(f.Form->EditLink()->Node(), f.Node("Forum"));
    QTest::keyClick(EditBox(*f.Form), Qt::Key_Up);
    QCOMPARE(f.Form->EditLink()->Node(), f.Node("Webmail"));
    QCOMPARE(EditBox(*f.Form)->text(), QString("secret!"));
    QTest::keyClick(EditBox(*f.Form), Qt::Key_Up);  // onto the folder Mail
    QVERIFY(!f.Form->IsEditing());
    QCOMPARE(f.Form->FocusedNode(), f.Node("Mail"));
}

void InPlaceEditTest::DownOnTheLastRowLeavesNoNodeFocused() {
    TEditFixture f;
    f.FocusCell("Card", 1);
    QTest::keyClicks(EditBox(*f.Form), "2");
    QTest::keyClick(EditBox(*f.Form), Qt::Key_Down);
    QCOMPARE(f.Record("Card").UserName, std::string("carol2"));
    QVERIFY(!f.Form->IsEditing());
    // Down past the last row still stores the text, but then clears both focus and selection. Tab
    // on the last cell behaves differently and stays where it is; see TabOnTheLastCellKeepsIt.
    QCOMPARE(f.Form->FocusedNode(), nullptr);
    QVERIFY(!View(*f.Form)->selectionModel()->hasSelection());
}

void InPlaceEditTest::TabEndsTheEditAndGoesOnCellByCell() {
    TEditFixture f;
    f.FocusCell("Webmail", 1);
    QTest::keyClicks(EditBox(*f.Form), "1");
    QTest::keyClick(EditBox(*f.Form), Qt::Key_Tab);
    QCOMPARE(f.Record("Webmail").UserName, std::string("alice1"));
    QCOMPARE(f.Form->EditLink()->Column(), 2);
    QCOMPARE(f.Form->EditLink()->Node(), f.Node("Webmail"));
    QTest::keyClick(EditBox(*f.Form), Qt::Key_Tab);  // on to the next row's caption: no editor
    QVERIFY(!f.Form->IsEditing());
    QCOMPARE(f.Form->FocusedNode(), f.Node("Forum"));
    QCOMPARE(f.Form->FocusedColumn(), 0);
    f.FocusCell("Forum", 1);
    // Qt reports Shift+Tab as Key_Backtab with the Shift modifier still set, so the test sends
    // that pair. From column 1 it leads to the caption of the same row, where no editor opens.
    QTest::keyClick(EditBox(*f.Form), Qt::Key_Backtab, Qt::ShiftModifier);
    QCOMPARE(f.Form->FocusedNode(), f.Node("Forum"));
    QCOMPARE(f.Form->FocusedColumn(), 0);
    QCOMPARE(f.Record("Webmail").Password, std::string("secret"));
}

void InPlaceEditTest::TabOnTheLastCellKeepsIt_data() {
    QTest::addColumn<bool>("withCard");
    QTest::addColumn<QString>("last");
    QTest::newRow("in its editor") << true << "Card";
    QTest::newRow("in the tree") << false << "Bank";  // a folder's password cell opens no editor
}

void InPlaceEditTest::TabOnTheLastCellKeepsIt() {
    QFETCH(bool, withCard);
    QFETCH(QString, last);
    TEditFixture f(EditBaseText(2, withCard));
    // In the row without Card no editor opens to take the focus, so the tree must have it
    // beforehand for the Tab below to reach it through Focus().
    View(*f.Form)->setFocus();
    f.FocusCell(last.toStdString(), 2);
    QCOMPARE(f.Form->IsEditing(), withCard);
    QTest::keyClick(f.Focus(), Qt::Key_Tab);
    QCOMPARE(f.Form->FocusedNode(), f.Node(last.toStdString()));
    QCOMPARE(f.Form->FocusedColumn(), 2);
    // Tab must not go on to the next control of the form. Whether it was pressed in the editor or
    // in the tree, the keyboard focus ends on the tree with the same cell current.
    QCOMPARE(f.Focus(), static_cast<QWidget*>(View(*f.Form)));
}

void InPlaceEditTest::KeysThatEndNothing_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::newRow("Escape") << int(Qt::Key_Escape) << int(Qt::NoModifier);
    QTest::newRow("Shift+Enter") << int(Qt::Key_Return) << int(Qt::ShiftModifier);
    QTest::newRow("Ctrl+Down") << int(Qt::Key_Down) << int(Qt::ControlModifier);
    QTest::newRow("Alt+Up") << int(Qt::Key_Up) << int(Qt::AltModifier);
    QTest::newRow("Page Down") << int(Qt::Key_PageDown) << int(Qt::NoModifier);
}

void InPlaceEditTest::KeysThatEndNothing() {
    QFETCH(int, key);
    QFETCH(int, modifiers);
    TEditFixture f;
    f.FocusCell("Forum", 1);
    TPropertyEditLink* link = f.Form->EditLink();
    QTest::keyClicks(EditBox(*f.Form), "by");
    QTest::keyClick(EditBox(*f.Form), Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    QVERIFY(f.Form->IsEditing());
    // Comparing the link itself, and not just asking whether an edit is open, rules out that the
    // key ended the edit and a new one opened on the same cell. The record below still says bob,
    // since typed text stays in the editor until the edit ends.
    QCOMPARE(f.Form->EditLink(), link);
    QCOMPARE(f.Form->FocusedNode(), f.Node("Forum"));
    QCOMPARE(EditBox(*f.Form)->text(), QString("bobby"));
    QCOMPARE(f.Record("Forum").UserName, std::string("bob"));
}

void InPlaceEditTest::ClickingAnotherCellOfTheRowKeepsTheText() {
    TEditFixture f;
    f.FocusCell("Webmail", 1);
    QTest::keyClicks(EditBox(*f.Form), "2");
    const QPoint password = View(*f.Form)->visualRect(f.Index("Webmail", 2)).center();
    // Item views take mouse events on their viewport, and visualRect gives viewport coordinates,
    // so the click goes there and needs no conversion. The click ends the User Name edit, stores
    // its text and opens the Password editor in one step.
    QTest::mouseClick(View(*f.Form)->viewport(), Qt::LeftButton, Qt::NoModifier, password);
    QCOMPARE(f.Record("Webmail").UserName, std::string("alice2"));
    QVERIFY(f.Form->IsEditing());
    QCOMPARE(f.Form->EditLink()->Column(), 2);
    QCOMPARE(EditBox(*f.Form)->text(), QString("secret"));

    // A click on another row ends the edit the same way.
    QTest::keyClicks(EditBox(*f.Form), "3");
    QTest::mouseClick(View(*f.Form)->viewport(), Qt::LeftButton, Qt::NoModifier,
                      View(*f.Form)->visualRect(f.Index("Bank", 0)).center());
    QVERIFY(!f.Form->IsEditing());
    QCOMPARE(f.Record("Webmail").Password, std::string("secret3"));
}

// Mode 1 is the special case for copying: with three characters selected, Copy still takes the
// whole text, in either column. Cut takes only the selection in the modes tried, so secret leaves
// ret behind and puts sec on the clipboard. Pasting bob over the ali of alice gives bobce.
void InPlaceEditTest::Clipboard_data() {
    QTest::addColumn<int>("viewMode");
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("command");  // copy, cut, paste, ctrl+c, ctrl+v
    QTest::addColumn<QString>("clipboard");
    QTest::addColumn<QString>("copied");  // what the clipboard holds afterwards
    QTest::addColumn<QString>("left");    // what the edit holds afterwards
    // The edit holds "secret" (Password) or "alice" (User Name), its first three characters selected.
    QTest::newRow("mode 1 copies the whole masked text") << 1 << 2 << "copy"
                                                         << "old"
                                                         << "secret"
                                                         << "secret";
    QTest::newRow("mode 1 Ctrl+C as Copy") << 1 << 2 << "ctrl+c"
                                           << "old"
                                           << "secret"
                                           << "secret";
    QTest::newRow("mode 2 copies the selection") << 2 << 2 << "copy"
                                                 << "old"
                                                 << "sec"
                                                 << "secret";
    QTest::newRow("mode 3 copies the selection") << 3 << 1 << "copy"
                                                 << "old"
                                                 << "ali"
                                                 << "alice";
    QTest::newRow("mode 1 user name: whole text too") << 1 << 1 << "copy"
                                                      << "old"
                                                      << "alice"
                                                      << "alice";
    QTest::newRow("mode 1 cut of a masked selection") << 1 << 2 << "cut"
                                                      << "old"
                                                      << "sec"
                                                      << "ret";
    QTest::newRow("mode 3 cut") << 3 << 2 << "cut"
                                << "old"
                                << "sec"
                                << "ret";
    QTest::newRow("paste replaces the selection") << 2 << 1 << "paste"
                                                  << "bob"
                                                  << "bob"
                                                  << "bobce";
    // The line break turns into a blank as the text enters the edit, not only when the edit ends,
    // while the clipboard keeps its own text unaltered. Here a, blank, b replaces sec in front of
    // ret.
    QTest::newRow("pasted lines become one") << 1 << 2 << "ctrl+v"
                                             << "a\nb"
                                             << "a\nb"
                                             << "a bret";
}

void InPlaceEditTest::Clipboard() {
    QFETCH(int, viewMode);
    QFETCH(int, column);
    QFETCH(QString, command);
    QFETCH(QString, clipboard);
    QFETCH(QString, copied);
    QFETCH(QString, left);
    TEditFixture f(EditBaseText(viewMode));
    QGuiApplication::clipboard()->setText(clipboard);
    f.FocusCell("Webmail", column);
    // Only a Password editor in mode 1 is masked; a User Name editor shows its text in that mode
    // as well.
    QCOMPARE(EditBox(*f.Form)->echoMode(),
             viewMode == 1 && column == 2 ? QLineEdit::Password : QLineEdit::Normal);
    EditBox(*f.Form)->setSelection(0, 3);
    if (command == "copy") f.Form->Copy1Click();
    if (command == "cut") f.Form->Cut1Click();
    if (command == "paste") f.Form->Paste1Click();
    if (command == "ctrl+c") QTest::keyClick(EditBox(*f.Form), Qt::Key_C, Qt::ControlModifier);
    if (command == "ctrl+v") QTest::keyClick(EditBox(*f.Form), Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(QGuiApplication::clipboard()->text(), copied);
    // The bytes expected here are the value of the hint format, not the copied password: they are
    // the same in the rows that copy a user name. The paste rows leave the clipboard as it was,
    // with no hint to look for, so they skip the check.
    if (copied != clipboard) QCOMPARE(ClipboardData()->data(kPasswordManagerHint), QByteArray("secret"));
    QCOMPARE(EditBox(*f.Form)->text(), left);
    QVERIFY(Control<QLineEdit>(*f.Form, "Edit2")->text().isEmpty());  // the copy box keeps no password
    QVERIFY(f.Form->IsEditing());
}

void InPlaceEditTest::ClipboardCommandsNeedAnOpenEdit() {
    TEditFixture f;
    QGuiApplication::clipboard()->setText("kept");
    f.FocusCell("Webmail", 2);
    // The selection is made just before the edit ends, so the commands that follow would have
    // something to act on if they still reached the old edit.
    EditBox(*f.Form)->selectAll();
    QTest::keyClick(EditBox(*f.Form), Qt::Key_Return);
    QVERIFY(!f.Form->IsEditing());
    f.Form->Copy1Click();
    f.Form->Cut1Click();
    f.Form->Paste1Click();
    QCOMPARE(QGuiApplication::clipboard()->text(), QString("kept"));
    QCOMPARE(f.Record("Webmail").Password, std::string("secret"));
    QVERIFY(!f.Form->IsModified());
}

void InPlaceEditTest::ContextMenuActsOnTheOpenEdit() {
    TEditFixture f;
    QGuiApplication::clipboard()->setText("pasted");
    f.FocusCell("Forum", 1);
    EditBox(*f.Form)->selectAll();
    // The menu takes the focus while it is open; the edit stays open for its commands.
    Control<QMenu>(*f.Form, "RxPopupMenu3")->popup(View(*f.Form)->mapToGlobal(QPoint(40, 40)));
    QVERIFY(QTest::qWaitForWindowExposed(Control<QMenu>(*f.Form, "RxPopupMenu3")));
    QVERIFY(f.Form->IsEditing());
    QVERIFY(Action(*f.Form, "Paste1")->isVisible());
    // Copying the record's values is for the tree; in the editor Copy copies its selection.
    for (const char* item : {"CopyUserName2", "CopyPassword2", "CopySeparator2"})
        QVERIFY2(!Action(*f.Form, item)->isVisible(), item);
    Action(*f.Form, "Paste1")->trigger();
    // Triggering the action from code does not close the popup as a click would, so the test
    // closes it. The focus may come back only through the event loop, hence the polling comparison
    // that follows.
    Control<QMenu>(*f.Form, "RxPopupMenu3")->close();
    QVERIFY(f.Form->IsEditing());
    QCOMPARE(EditBox(*f.Form)->text(), QString("pasted"));
    QTRY_COMPARE(f.Focus(), EditBox(*f.Form));
    QTest::keyClick(EditBox(*f.Form), Qt::Key_Return);
    QCOMPARE(f.Record("Forum").UserName, std::string("pasted"));
}

void InPlaceEditTest::ViewModeMasksAnOpenPasswordEditor() {
    TEditFixture f;
    f.FocusCell("Webmail", 2);
    QCOMPARE(EditBox(*f.Form)->echoMode(), QLineEdit::Normal);
    // A new view mode applies to the open editor at once by changing its echo mode. The edit must
    // not end for it, or the user would lose their place while typing.
    Action(*f.Form, "SecretMode1")->trigger();
    QVERIFY(f.Form->IsEditing());
    QCOMPARE(EditBox(*f.Form)->echoMode(), QLineEdit::Password);
    Action(*f.Form, "ShowAllPasswords1")->trigger();
    QCOMPARE(EditBox(*f.Form)->echoMode(), QLineEdit::Normal);
    Action(*f.Form, "HideAllPasswords1")->trigger();
    QCOMPARE(EditBox(*f.Form)->echoMode(), QLineEdit::Password);
    // Moving on in mode 1 opens the next Password editor masked, a User Name editor never.
    QTest::keyClick(EditBox(*f.Form), Qt::Key_Down);
    QCOMPARE(EditBox(*f.Form)->text(), QString("hunter2"));
    QCOMPARE(EditBox(*f.Form)->echoMode(), QLineEdit::Password);
    f.FocusCell("Forum", 1);
    QCOMPARE(EditBox(*f.Form)->echoMode(), QLineEdit::Normal);
    Action(*f.Form, "Semisecretmode1")->trigger();
    QCOMPARE(EditBox(*f.Form)->echoMode(), QLineEdit::Normal);
}

void InPlaceEditTest::ViewModeFromTheMenuKeysOpensNoEditor() {
    TEditFixture f;
    f.FocusCell("Webmail", 2);
    QTest::keyClick(EditBox(*f.Form), Qt::Key_Return);
    QVERIFY(!f.Form->IsEditing());
    QCOMPARE(f.Focus(), static_cast<QWidget*>(View(*f.Form)));

    // Alt+O, Right into View Mode, H for Hide All Passwords: the focus comes back to the tree's
    // Password cell when the menu closes, and that must not open its editor.
    QTest::keyClick(View(*f.Form), Qt::Key_O, Qt::AltModifier);
    // Menus open and close through the event loop, so each step polls until the expected popup is
    // there before the next key is sent. A key sent too early would go to the wrong menu.
    QTRY_VERIFY(QApplication::activePopupWidget());
    QTest::keyClick(QApplication::activePopupWidget(), Qt::Key_Right);
    QTRY_COMPARE(QApplication::activePopupWidget()->objectName(), QString("ViewMode1"));
    QTest::keyClick(QApplication::activePopupWidget(), Qt::Key_H);
    QTRY_VERIFY(!QApplication::activePopupWidget());
    // This shows that the keys really ran the command; otherwise a menu that closed without doing
    // anything would pass the checks for no open editor.
    QVERIFY(Action(*f.Form, "HideAllPasswords1")->isChecked());
    QTRY_COMPARE(f.Focus(), static_cast<QWidget*>(View(*f.Form)));
    QTest::qWait(50);  // a queued focus announcement or editor would come after the menu closes
    QVERIFY(!f.Form->IsEditing());
    QCOMPARE(f.Form->FocusedNode(), f.Node("Webmail"));
    QCOMPARE(f.Form->FocusedColumn(), 2);
}

void InPlaceEditTest::TheOpenEditorIsAChildOfTheTree() {
    TEditFixture f;
    QAccessibleInterface* tree = QAccessible::queryAccessibleInterface(View(*f.Form));
    QVERIFY(tree && tree->tableInterface());
    // Counted while no editor is open. An open editor must add exactly one child behind the
    // existing ones, so the indexes of the others stay valid, and the count must return to this
    // value afterwards.
    const int cells = tree->childCount();
    for (int column : {1, 2}) {  // the plain and the password editor
        f.FocusCell("Webmail", column);
        QAccessibleInterface* editor = QAccessible::queryAccessibleInterface(EditBox(*f.Form));
        QVERIFY(editor);
        QCOMPARE(editor->parent(), tree);
        QCOMPARE(tree->childCount(), cells + 1);
        const int index = tree->indexOfChild(editor);
        QCOMPARE(index, cells);
        QCOMPARE(tree->child(index), editor);
        QCOMPARE(tree->childAt(editor->rect().center().x(), editor->rect().center().y()), editor);
        // The cell it edits is still there under it, with the editor named after it.
        int row = 0;
        // Steps down the visible rows from the top until it meets the record, counting as it goes,
        // because the table interface wants a row number and the tree has only indexes.
        for (QModelIndex i = View(*f.Form)->model()->index(0, 0); i != f.Index("Webmail"); ++row)
            i = View(*f.Form)->indexBelow(i);
        QAccessibleInterface* under = tree->tableInterface()->cellAt(row, column);
        QVERIFY(under);
        // The fixture's default mode shows the password in the editor being used, but the cell
        // beneath it must still announce itself as hidden, so that assistive tools do not read the
        // password from there.
        QCOMPARE(under->text(QAccessible::Name), column == 1 ? QString("alice") : QString("hidden"));
        QCOMPARE(under->parent(), tree);
        QVERIFY(editor->text(QAccessible::Name).endsWith("of Webmail"));
        QTest::keyClick(EditBox(*f.Form), Qt::Key_Return);
        QVERIFY(!f.Form->IsEditing());
        QCOMPARE(tree->childCount(), cells);
        QCOMPARE(tree->indexOfChild(editor), -1);
    }
}

void InPlaceEditTest::AddingARecordCancelsAnOpenEditAFolderKeepsIt() {
    TEditFixture f;
    f.FocusCell("Webmail", 1);
    QTest::keyClicks(EditBox(*f.Form), "-lost");
    Click(*f.Form, "SpeedButton6");  // New Password Record: the button takes no focus
    QCOMPARE(f.Record("Webmail").UserName, std::string("alice"));
    QCOMPARE(f.Children("Mail"), QStringList({"Webmail", "Forum", "Caption"}));
    // The new record has the focus in the same column, with its editor open.
    TNode* created = f.Node("Mail")->Child(2);
    QCOMPARE(f.Form->FocusedNode(), created);
    QVERIFY(f.Form->IsEditing());
    QCOMPARE(f.Form->EditLink()->Node(), created);
    QCOMPARE(EditBox(*f.Form)->text(), QString("UserName"));

    // The folder's name box takes the focus first, which ends the edit with its text kept.
    QTest::keyClicks(EditBox(*f.Form), "-kept");
    // The answer has to be queued before the click, because the input box is answered while the
    // click is still being handled. The text typed above must then be in the new record, unlike
    // the one ending in -lost.
    f.Prompts.AnswerInput(QString("Archive"));
    Click(*f.Form, "SpeedButton5");
    QCOMPARE(created->Record.UserName, std::string("UserName-kept"));
    QCOMPARE(f.Children("Mail"), QStringList({"Webmail", "Forum", "Caption", "Archive"}));
    QVERIFY(f.Prompts.AllAnswered());
}

void InPlaceEditTest::DoubleClickOnTheEditorOpensTheRecordDialog() {
    TEditFixture f;
    const QPoint cell = View(*f.Form)->visualRect(f.Index("Webmail", 2)).center();
    // Starts at a value no tab page has, so a dialog that never opened fails the comparison below.
    int page = -1;
    f.Prompts.AnswerDialog([&page](QDialog& dialog) {
        page = dialog.findChild<QTabWidget*>("PageControl1")->currentIndex();
        return TScriptedPrompts::ClickButton(dialog, "Button1");  // Cancel
    });
    QTest::mouseClick(View(*f.Form)->viewport(), Qt::LeftButton, Qt::NoModifier, cell);
    QVERIFY(f.Form->IsEditing());  // the first click opened the editor under the mouse
    // The second click of a double click lands on the editor, which by now covers the cell, so the
    // event is sent to the edit box and not to the viewport. The editor has to open the dialog
    // itself and end its edit.
    QTest::mouseDClick(EditBox(*f.Form), Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    QVERIFY(f.Prompts.AllAnswered());
    QCOMPARE(page, 1);  // " Password "
    QVERIFY(!f.Form->IsEditing());
}

void InPlaceEditTest::AnEndedEditWipesItsText_data() {
    QTest::addColumn<QString>("ending");
    QTest::addColumn<bool>("atFront");  // typed in front of the text, which moves it within its buffer
    QTest::addColumn<QByteArray>("stored");
    QTest::newRow("Enter") << "enter" << false << QByteArray("secretXY");
    QTest::newRow("typed at the front, Enter") << "enter" << true << QByteArray("XYsecret");
    QTest::newRow("Down to the next row") << "down" << false << QByteArray("secretXY");
    // A null value means there is no record left to look at once the base is closed. The test asks
    // isNull and not isEmpty, so that an empty password could still be given as an expected value.
    QTest::newRow("the base closed") << "close" << false << QByteArray();
    QTest::newRow("cancelled by a new record") << "cancel" << true << QByteArray("secret");
}

void InPlaceEditTest::AnEndedEditWipesItsText() {
    QFETCH(QString, ending);
    QFETCH(bool, atFront);
    QFETCH(QByteArray, stored);
    TEditFixture f;
    f.FocusCell("Webmail", 2);
    if (atFront) QTest::keyClick(EditBox(*f.Form), Qt::Key_Home);
    QTest::keyClicks(EditBox(*f.Form), "XY");
    // Holding a second reference keeps the buffer alive after the editor is gone, so it can be
    // inspected. It is taken after the typing, since a keystroke on a shared buffer would make the
    // line edit copy it and go on in another one. The wipe has to write in place: clearing the
    // string normally would leave this copy readable.
    const QString held = EditBox(*f.Form)->text();  // shares the line edit's buffer
    QCOMPARE(held, QString(atFront ? "XYsecret" : "secretXY"));
    if (ending == "enter") QTest::keyClick(EditBox(*f.Form), Qt::Key_Return);
    if (ending == "down") QTest::keyClick(EditBox(*f.Form), Qt::Key_Down);
    if (ending == "close") {
        // The typed text is stored as the edit ends and makes the base modified, so closing asks
        // whether to save. Answering No lets the base close without writing it.
        f.Prompts.AnswerMessage(mbNo);  // "Save Password Base ?"
        Click(*f.Form, "SpeedButton2");
        QCOMPARE(f.Form->ProgramMode(), 0);
    }
    if (ending == "cancel") Click(*f.Form, "SpeedButton6");
    if (!stored.isNull()) QCOMPARE(QByteArray::fromStdString(f.Record("Webmail").Password), stored);
    // Every character of the buffer is zero, the free room on either side included.
    const qsizetype length =
        held.data_ptr().freeSpaceAtBegin() + held.size() + held.data_ptr().freeSpaceAtEnd();
    // Takes the whole allocation as text, not just the characters in use. Typing at the front
    // moves the text within the buffer, so pieces of its earlier position can lie outside the
    // current length.
    const QString buffer(Allocation(held), length);
    QCOMPARE(buffer, QString(length, QChar(0)));
}

void InPlaceEditTest::TypingLeavesNoCopiesBehind() {
    // The text grows in the one buffer the link wipes; a reallocation would free the old one unwiped.
    TEditFixture f;
    f.FocusCell("Webmail", 2);
    // Only the address is kept. A QString held here would share the buffer, and the first key
    // typed would then force a copy, causing the very reallocation the test is meant to rule out.
    const QChar* buffer = Allocation(EditBox(*f.Form)->text());
    QTest::keyClicks(EditBox(*f.Form), QString(40, 'x'));
    QTest::keyClick(EditBox(*f.Form), Qt::Key_Home);
    // Inserting at the front is tried as well as appending, because it uses the room at the other
    // end or shifts the text. The result has 1 + 6 + 40 = 47 characters, still in the first
    // buffer.
    QTest::keyClicks(EditBox(*f.Form), "y");
    QCOMPARE(EditBox(*f.Form)->text(), "y" + QString("secret") + QString(40, 'x'));
    QCOMPARE(Allocation(EditBox(*f.Form)->text()), buffer);
}

QTEST_MAIN(InPlaceEditTest)
#include "in_place_edit_test.moc"
