// What keys and the keyboard focus do to the tree with no editor open: only the cursor keys, Tab and
// Shift+Tab move the focused cell (and so open an editor); every other key changes nothing, and the tree
// getting the keyboard focus does not make up a focused node.
#include <QClipboard>
#include <QContextMenuEvent>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QMenu>
#include <QTest>

#include "edit_fixture.h"
#include "gui/tree/edit_link.h"

using namespace tarnwick;
using namespace tarnwick::test;

namespace {

// A right click as the window system delivers it: the press and release, then the context-menu event.
void RightClick(QWidget* viewport, const QPoint& pos) {
    QTest::mouseClick(viewport, Qt::RightButton, Qt::NoModifier, pos);
    QContextMenuEvent menu(QContextMenuEvent::Mouse, pos, viewport->mapToGlobal(pos));
    QApplication::sendEvent(viewport, &menu);
}

}  // namespace

class TreeKeysTest : public QObject {
    Q_OBJECT
private slots:
    void KeysThatMoveNothing_data();
    void KeysThatMoveNothing();
    void TypingIntoTheTreeEditsNoRecord();
    void CursorKeysStillMoveAndOpenTheEditor();
    void TheCatalogueTakesNoEntryWithTheFocus();
    void NoFocusedNodeAfterAMenuCloses();
};

void TreeKeysTest::KeysThatMoveNothing_data() {
    QTest::addColumn<QString>("cell");  // the Password cell focused, with no editor open
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    // "secret" is Webmail's password: a keyboard search would go there and open its editor.
    QTest::newRow("a letter: no search by typing") << "Bank" << int(Qt::Key_S) << int(Qt::NoModifier);
    QTest::newRow("Ctrl+C copies no cell") << "Forum" << int(Qt::Key_C) << int(Qt::ControlModifier);
    QTest::newRow("+ expands nothing") << "Bank" << int(Qt::Key_Plus) << int(Qt::NoModifier);
}

void TreeKeysTest::KeysThatMoveNothing() {
    QFETCH(QString, cell);
    QFETCH(int, key);
    QFETCH(int, modifiers);
    TEditFixture f(EditBaseText(3));  // passwords in clear, as a cell copy would take them
    View(*f.Form)->collapse(f.Index("Bank"));
    const std::string name = cell.toStdString();
    f.FocusCell(name, 2);
    if (f.Form->IsEditing()) QTest::keyClick(EditBox(*f.Form), Qt::Key_Return);  // closed again
    QVERIFY(!f.Form->IsEditing());
    QCOMPARE(f.Focus(), static_cast<QWidget*>(View(*f.Form)));
    QGuiApplication::clipboard()->setText("kept");

    QTest::keyClick(View(*f.Form), Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    QCOMPARE(f.Form->FocusedNode(), f.Node(name));
    QCOMPARE(f.Form->FocusedColumn(), 2);
    QVERIFY(!f.Form->IsEditing());
    QCOMPARE(QGuiApplication::clipboard()->text(), QString("kept"));
    QVERIFY(!View(*f.Form)->isExpanded(f.Index("Bank")));
    QVERIFY(View(*f.Form)->isExpanded(f.Index("Mail")));
    QVERIFY(!f.Form->IsModified());
}

void TreeKeysTest::TypingIntoTheTreeEditsNoRecord() {
    TEditFixture f;
    f.FocusCell("Mail", 1);  // a folder's User Name cell: no editor
    QVERIFY(!f.Form->IsEditing());
    QTest::keyClicks(View(*f.Form), "bx");
    // Text from an input method goes the same way as typed keys.
    QInputMethodEvent composed;
    composed.setCommitString("b");
    QApplication::sendEvent(View(*f.Form), &composed);
    QCOMPARE(f.Form->FocusedNode(), f.Node("Mail"));
    QVERIFY(!f.Form->IsEditing());
    QTest::keyClick(View(*f.Form), Qt::Key_S, Qt::ControlModifier);  // Save
    QCOMPARE(f.Record("Forum").UserName, std::string("bob"));
    QVERIFY(!f.Form->IsModified());
    f.SaveAndReopen();
    QCOMPARE(f.Record("Forum").UserName, std::string("bob"));
}

void TreeKeysTest::CursorKeysStillMoveAndOpenTheEditor() {
    TEditFixture f;
    f.FocusCell("Mail", 1);
    QTest::keyClick(View(*f.Form), Qt::Key_Down);
    QVERIFY(f.Form->IsEditing());
    QCOMPARE(f.Form->EditLink()->Node(), f.Node("Webmail"));
    QTest::keyClick(EditBox(*f.Form), Qt::Key_Return);
    QTest::keyClick(View(*f.Form), Qt::Key_End);
    QCOMPARE(f.Form->FocusedNode(), f.Node("Card"));
    QTest::keyClick(EditBox(*f.Form), Qt::Key_Return);
    QTest::keyClick(View(*f.Form), Qt::Key_Tab);
    QCOMPARE(f.Form->FocusedColumn(), 2);
    QCOMPARE(f.Form->EditLink()->Node(), f.Node("Card"));
}

void TreeKeysTest::TheCatalogueTakesNoEntryWithTheFocus() {
    TTestEnvironment env;
    TScriptedPrompts prompts;
    WriteCatalogue(env, {{"Home", "tarnb0.dat"}, {"Work", "tarnb1.dat"}});
    auto form = MakeForm(env, prompts);
    form->show();
    form->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(form.get()));
    View(*form)->clearFocus();
    View(*form)->setFocus(Qt::TabFocusReason);
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(View(*form)));
    QCOMPARE(form->FocusedNode(), nullptr);
    QTest::keyClick(View(*form), Qt::Key_W);  // no search by typing in the catalogue either
    QCOMPARE(form->FocusedNode(), nullptr);
    // Open has no focused base to open.
    Click(*form, "SpeedButton11");
    QVERIFY(prompts.Dialogs.empty());
    QCOMPARE(form->ProgramMode(), 0);
}

void TreeKeysTest::NoFocusedNodeAfterAMenuCloses() {
    TEditFixture f;
    TMainForm& form = *f.Form;
    QMenu& menu = *Control<QMenu>(form, "RxPopupMenu3");
    Click(*f.Form, "SpeedButton2");  // close the base
    // A right click on Home leaves its items in the menu, BackUp among them.
    const QRect home = View(form)->visualRect(form.Model()->IndexOf(form.Tree().TopLevel(0)));
    RightClick(View(form)->viewport(), home.center());
    QVERIFY(QTest::qWaitForWindowExposed(&menu));
    QVERIFY(Action(form, "BackUp1")->isVisible());
    menu.close();
    f.Open();
    Click(form, "SpeedButton2");
    QCOMPARE(form.FocusedNode(), form.Tree().TopLevel(0));  // the entry of the base just closed
    View(form)->selectionModel()->clearCurrentIndex();      // none focused, as at start

    // A right click below the rows opens the menu as it was; when it closes the tree gets the focus back.
    const QPoint empty(10, View(form)->viewport()->height() - 5);
    RightClick(View(form)->viewport(), empty);
    QVERIFY(QTest::qWaitForWindowExposed(&menu));
    QVERIFY(Action(form, "BackUp1")->isVisible());
    QTest::mouseClick(&menu, Qt::LeftButton, Qt::NoModifier,
                      menu.actionGeometry(Action(form, "BackUp1")).center());
    QTRY_VERIFY(!menu.isVisible());
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(View(form)));
    QCOMPARE(form.FocusedNode(), nullptr);
    QVERIFY(f.Prompts.FileRequests.empty());  // no backup offered for a base nobody focused
}

QTEST_MAIN(TreeKeysTest)
#include "tree_keys_test.moc"
