// The X11 primary selection: text selected in an in-place editor, by mouse or keys, reaches it only
// marked secret, and is cleared with the copies. Runs under xcb (Xvfb); the offscreen platform has no
// primary selection, and there the test is skipped.
#include <QClipboard>
#include <QLineEdit>
#include <QMimeData>
#include <QTest>

#include "edit_fixture.h"
#include "gui/dialogs/form2.h"
#include "gui/platform/secret_clipboard.h"

using namespace tarnwick;
using namespace tarnwick::test;

namespace {

// Selects text in the main form's cell editor and in the change dialog, then reads the clipboard's
// Selection mode to check that the text arrived with the kPasswordManagerHint format set to
// "secret". initTestCase runs before the tests and can skip them all. SelectionIsMarked takes the
// column, the way of selecting and the expected text from its data function, with a new fixture
// for each row. The primary selection is shared by all the tests and outlives their fixtures.
QClipboard& Clipboard() {
    return *QGuiApplication::clipboard();
}

}  // namespace

class PrimarySelectionTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void SelectionIsMarked_data();
    void SelectionIsMarked();
    void MarkedSelectionIsClearedWithTheBase();
    void DialogPasswordFieldsAreMarked();
};

void PrimarySelectionTest::initTestCase() {
    // QSKIP in initTestCase skips every test of the class, so none of them has to ask again.
    if (!Clipboard().supportsSelection()) QSKIP("this platform has no primary selection");
}

void PrimarySelectionTest::SelectionIsMarked_data() {
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("how");
    QTest::addColumn<QString>("selected");
    QTest::newRow("password, Ctrl+A") << 2 << "ctrl+a"
                                      << "secret";
    QTest::newRow("password, Shift+End") << 2 << "shift+end"
                                         << "secret";
    QTest::newRow("password, mouse") << 2 << "mouse"
                                     << "secret";
    // A user name must carry the same mark as a password: the hint is compared with "secret" for
    // this row too.
    QTest::newRow("user name, mouse") << 1 << "mouse"
                                      << "alice";
}

void PrimarySelectionTest::SelectionIsMarked() {
    QFETCH(int, column);
    QFETCH(QString, how);
    QFETCH(QString, selected);
    TEditFixture f;
    // Replaces the "secret" a previous row left behind; otherwise a selection that never reached
    // the clipboard would still compare equal.
    Clipboard().setText("before", QClipboard::Selection);
    f.FocusCell("Webmail", column);
    QLineEdit* edit = EditBox(*f.Form);
    QVERIFY(edit);
    if (how == "ctrl+a") {
        QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
    } else if (how == "shift+end") {
        // Home puts the cursor at 0 and drops any selection, so Shift+End covers the whole text
        // wherever the cursor was.
        QTest::keyClick(edit, Qt::Key_Home);
        QTest::keyClick(edit, Qt::Key_End, Qt::ShiftModifier);
    } else {
        const int y = edit->height() / 2;
        QTest::mousePress(edit, Qt::LeftButton, Qt::NoModifier, QPoint(2, y));
        QTest::mouseMove(edit, QPoint(edit->width() - 2, y));
        QTest::mouseRelease(edit, Qt::LeftButton, Qt::NoModifier, QPoint(edit->width() - 2, y));
    }
    QCOMPARE(edit->selectedText(), selected);
    const QMimeData* data = Clipboard().mimeData(QClipboard::Selection);
    QVERIFY(data);
    QCOMPARE(data->text(), selected);
    QCOMPARE(data->data(kPasswordManagerHint), QByteArray("secret"));
    // Marking must not disturb the edit: the editor stays open with its text unchanged.
    QVERIFY(f.Form->IsEditing());
    QCOMPARE(edit->text(), selected);
}

void PrimarySelectionTest::MarkedSelectionIsClearedWithTheBase() {
    TEditFixture f;
    f.FocusCell("Webmail", 2);
    QTest::keyClick(EditBox(*f.Form), Qt::Key_A, Qt::ControlModifier);
    // Proves the selection was filled, so the empty text after the close comes from clearing.
    QCOMPARE(Clipboard().text(QClipboard::Selection), QString("secret"));
    Click(*f.Form, "SpeedButton2");
    QCOMPARE(Clipboard().text(QClipboard::Selection), QString());
}

// The change dialog shows the new password in plain text: selecting it must not publish it unmarked.
void PrimarySelectionTest::DialogPasswordFieldsAreMarked() {
    Clipboard().setText("before", QClipboard::Selection);
    TForm2 dialog;
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    dialog.activateWindow();
    dialog.Edit5->setFocus();
    // A widget has focus only in the active window, hence the exposure and activation first.
    QTRY_VERIFY(dialog.Edit5->hasFocus());
    QTest::keyClicks(dialog.Edit5, "n3wSecret");
    QTest::keyClick(dialog.Edit5, Qt::Key_A, Qt::ControlModifier);
    const QMimeData* data = Clipboard().mimeData(QClipboard::Selection);
    QVERIFY(data);
    QCOMPARE(data->text(), QString("n3wSecret"));
    QCOMPARE(data->data(kPasswordManagerHint), QByteArray("secret"));
}

QTEST_MAIN(PrimarySelectionTest)
#include "primary_selection_test.moc"
