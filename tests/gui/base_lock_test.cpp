// Locking the open base: by Ctrl+L, after time without use and when the screen locks; what is hidden,
// what is wiped, what is kept, unlocking with the right and a wrong password, and the settings dialog.
#include <QAction>
#include <QCheckBox>
#include <QClipboard>
#include <QDialog>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QTimer>
#include <functional>

#include "core/storage/file_io.h"
#include "edit_fixture.h"
#include "gui/platform/secret_clipboard.h"
#include "gui/platform/settings.h"

using namespace tarnwick;
using namespace tarnwick::test;

namespace {

const QString kWrong = "Wrong Password !";

struct TLockFixture : TEditFixture {
    explicit TLockFixture(const TStringList& text = EditBaseText()) : TEditFixture(text) {
        Prompts.ClearLog();
    }

    bool Locked() const { return Form->IsLocked(); }
    // Everything that shows the base is out of sight and the lock panel asks for the password.
    bool Hidden() const {
        return !Control<QWidget>(*Form, "VST3")->isVisible() &&
               !Control<QWidget>(*Form, "Panel1")->isVisible() &&
               !Control<QWidget>(*Form, "Panel2")->isVisible() && !Form->menuBar()->isEnabled() &&
               Control<QWidget>(*Form, "LockPanel")->isVisible();
    }
    void Trigger(const QString& trigger) {
        if (trigger == "idle")
            QVERIFY(QMetaObject::invokeMethod(Control<QTimer>(*Form, "IdleLockTimer"), "timeout"));
        else
            QVERIFY(QMetaObject::invokeMethod(Control<QObject>(*Form, "ScreenLockWatch"), "ScreenLocked"));
    }
    // Which of the client area's controls show: the look of the window in its mode.
    QMap<QString, bool> Look() const {
        QMap<QString, bool> shown;
        for (const QWidget* widget : Control<QWidget>(*Form, "ClientArea")->findChildren<QWidget*>())
            if (!widget->objectName().isEmpty()) shown[widget->objectName()] = widget->isVisible();
        return shown;
    }
    void PressLock() { QTest::keyClick(Form.get(), Qt::Key_L, Qt::ControlModifier); }
    void TypeUnlock(const QString& password) {
        auto* field = Control<QLineEdit>(*Form, "UnlockPassword");
        QTest::keyClicks(field, password);
        QTest::mouseClick(Control<QPushButton>(*Form, "UnlockButton"), Qt::LeftButton);
    }
    std::string FileBytes() const { return ReadWholeFile(Env.File("tarnb0.dat")); }
    // No record of the base is left in the tree (the catalogue is shown behind the lock).
    bool NoSecretInTree() const {
        for (TNode* node = Form->Tree().GetFirst(); node; node = Form->Tree().GetNext(node))
            if (node->Record.Password == "secret" || node->Record.UserName == "alice") return false;
        return true;
    }
};

void WriteLockSettings(int minutes, int onScreenLock) {
    TSettings stored;
    stored.Write(settings::LockAfterMinutes, minutes);
    stored.Write(settings::LockOnScreenLock, onScreenLock);
    stored.Sync();
}

// Runs the dialog's own modal loop for real, with `during` inside it; returns what the dialog ended with.
TDialogScript RealExec(std::function<void(QDialog&)> during) {
    return [during](QDialog& dialog) {
        QTimer::singleShot(0, &dialog, [&dialog, during] {
            during(dialog);
            if (dialog.isVisible()) dialog.done(mrCancel);  // a failed check leaves no loop running
        });
        return dialog.exec();
    };
}

}  // namespace

class BaseLockTest : public QObject {
    Q_OBJECT
private slots:
    void UnmodifiedBaseIsClosedAndOpenedAgain();
    void ModifiedBaseKeepsItsChangesWhileLocked();
    void OpenCellEditIsKeptByTheLock();
    void ClosedBaseCanGoBackToTheCatalogue();
    void CloseBaseFocusesTheClosedBasesEntry();
    void MenusAndWindowShortcutsWaitWhileLocked();
    void Triggers_data();
    void Triggers();
    void InputRestartsTheIdleTimer();
    void LocksOverAnOpenRecordDialog_data();
    void LocksOverAnOpenRecordDialog();
    void NestedDialogsComeBackInTheirOrder();
    void ClosingFromTheLockShowsTheCatalogueAsItIs();
    void AltKeysDoNotTypeIntoThePassword_data();
    void AltKeysDoNotTypeIntoThePassword();
    void SettingsDialog_data();
    void SettingsDialog();
};

void BaseLockTest::UnmodifiedBaseIsClosedAndOpenedAgain() {
    TStringList text = EditBaseText();
    text[19] = "/Folder 4 0 0";  // Bank saved collapsed
    TLockFixture f(text);
    QVERIFY(!f.Node("Bank")->Expanded);
    f.FocusCell("Bank", 0);
    QTest::keyClick(View(*f.Form), Qt::Key_Right);  // expanded now, as the file does not say
    QVERIFY(f.Node("Bank")->Expanded);
    const int focusedId = f.Form->FocusedNode()->Record.ID;
    QVERIFY(!f.Form->IsModified());

    f.PressLock();
    QVERIFY(f.Locked());
    QVERIFY(f.Hidden());
    QVERIFY(!f.Form->Session().IsOpen());  // wiped and its lock released
    QCOMPARE(f.Form->ProgramMode(), 0);
    QVERIFY(f.NoSecretInTree());
    QVERIFY(Control<QWidget>(*f.Form, "LockCloseButton")->isVisibleTo(f.Form.get()));

    f.TypeUnlock("nope");
    QCOMPARE(f.Prompts.MessageTexts(), QStringList{kWrong});
    QVERIFY(f.Locked());
    QVERIFY(f.Hidden());
    QVERIFY(Control<QLineEdit>(*f.Form, "UnlockPassword")->text().isEmpty());

    f.Prompts.ClearLog();
    QTest::keyClicks(Control<QLineEdit>(*f.Form, "UnlockPassword"), "pw");
    QTest::keyClick(Control<QLineEdit>(*f.Form, "UnlockPassword"), Qt::Key_Return);
    QVERIFY(f.Prompts.MessageTexts().isEmpty());
    QVERIFY(!f.Locked());
    QCOMPARE(f.Form->ProgramMode(), 1);
    QVERIFY(!View(*f.Form)->isHidden() && f.Form->menuBar()->isEnabled());
    QVERIFY(Control<QWidget>(*f.Form, "LockPanel")->isHidden());
    QCOMPARE(f.Record("Webmail").Password, std::string("secret"));
    QVERIFY(!f.Form->IsModified());
    // Shown as it was left: the focus and the expansion of the moment it locked.
    QCOMPARE(f.Form->FocusedNode()->Record.ID, focusedId);
    QVERIFY(f.Node("Mail")->Expanded);
    QVERIFY(f.Node("Bank")->Expanded);
}

void BaseLockTest::ModifiedBaseKeepsItsChangesWhileLocked() {
    TLockFixture f;
    Action(*f.Form, "ShowAllPasswords1")->trigger();  // a change to save
    QVERIFY(f.Form->IsModified());
    const std::string before = f.FileBytes();

    CopySecretText("secret");  // as the copy commands put a password there
    Action(*f.Form, "Lock1")->trigger();
    QVERIFY(QGuiApplication::clipboard()->text().isEmpty());  // taken off, although the base stays open
    QVERIFY(f.Locked() && f.Hidden());
    QVERIFY(f.Form->Session().IsOpen());
    QVERIFY(f.Form->IsModified());
    QVERIFY(!Control<QWidget>(*f.Form, "LockCloseButton")->isVisibleTo(f.Form.get()));

    // Nothing saves or closes while locked: Ctrl+S is held back, closing the window waits.
    QTest::keyClick(f.Form.get(), Qt::Key_S, Qt::ControlModifier);
    QVERIFY(!f.Form->close());
    QVERIFY(f.Prompts.Messages.empty());  // not even "Save Password Base ?" is asked
    QCOMPARE(f.FileBytes(), before);
    QVERIFY(f.Locked() && f.Form->IsModified());
    QVERIFY(!Control<QLabel>(*f.Form, "LockMessage")->text().isEmpty());

    f.TypeUnlock("PW");
    QCOMPARE(f.Prompts.MessageTexts(), QStringList{kWrong});
    QVERIFY(f.Locked() && f.Hidden());

    f.TypeUnlock("pw");
    QVERIFY(!f.Locked());
    QVERIFY(f.Form->IsModified());
    QCOMPARE(f.Form->Session().ViewMode(), 3);
    QCOMPARE(f.FileBytes(), before);
    Click(*f.Form, "SpeedButton1");
    QVERIFY(!f.Form->IsModified());
    QVERIFY(f.FileBytes() != before);
}

void BaseLockTest::OpenCellEditIsKeptByTheLock() {
    TLockFixture f;
    f.FocusCell("Webmail", 1);
    QVERIFY(f.Form->IsEditing());
    QTest::keyClicks(EditBox(*f.Form), " smith");
    f.PressLock();  // the shortcut reaches the window although the cell's editor has the focus
    QVERIFY(f.Locked());
    QVERIFY(!f.Form->IsEditing());
    QVERIFY(f.Form->Session().IsOpen());  // the typed text is a change, so the base stays in memory
    f.TypeUnlock("pw");
    QVERIFY(!f.Locked());
    QCOMPARE(f.Record("Webmail").UserName, std::string("alice smith"));
}

void BaseLockTest::ClosedBaseCanGoBackToTheCatalogue() {
    TLockFixture f;
    f.PressLock();
    // The file went while locked: unlocking says so and stays locked, Close Base still leads out.
    std::filesystem::rename(f.Env.File("tarnb0.dat"), f.Env.File("moved.dat"));
    f.TypeUnlock("pw");
    QCOMPARE(f.Prompts.MessageTexts(), QStringList{kWrong});
    QVERIFY(f.Locked() && f.Hidden());
    QTest::mouseClick(Control<QPushButton>(*f.Form, "LockCloseButton"), Qt::LeftButton);
    QVERIFY(!f.Locked());
    QCOMPARE(f.Form->ProgramMode(), 0);
    QVERIFY(!View(*f.Form)->isHidden());
    QCOMPARE(f.Form->Tree().TopLevelCount(), 1);  // the catalogue's one entry
    QVERIFY(f.NoSecretInTree());
}

// As after Base > Close: Enter opens the base again at once, with no Down first.
void BaseLockTest::CloseBaseFocusesTheClosedBasesEntry() {
    TLockFixture f;
    f.PressLock();
    QTest::mouseClick(Control<QPushButton>(*f.Form, "LockCloseButton"), Qt::LeftButton);
    QCOMPARE(f.Form->ProgramMode(), 0);
    QVERIFY(f.Form->FocusedNode());
    QCOMPARE(f.Form->FocusedNode()->Record.Password, std::string("tarnb0.dat"));
}

void BaseLockTest::MenusAndWindowShortcutsWaitWhileLocked() {
    TLockFixture f;
    Action(*f.Form, "ShowAllPasswords1")->trigger();
    // A command with its shortcut on the window itself, not in a menu.
    QAction probe(f.Form.get());
    probe.setShortcut(QKeySequence(Qt::CTRL | Qt::Key_J));
    f.Form->addAction(&probe);
    int fired = 0;
    connect(&probe, &QAction::triggered, [&fired] { ++fired; });
    // A menu open when the lock comes closes with it.
    auto* menu = Control<QMenu>(*f.Form, "RxPopupMenu3");
    menu->popup(View(*f.Form)->viewport()->mapToGlobal(QPoint(10, 10)));
    QVERIFY(QTest::qWaitForWindowExposed(menu));
    Action(*f.Form, "Lock1")->trigger();
    QVERIFY(menu->isHidden());
    QTest::keyClick(Control<QLineEdit>(*f.Form, "UnlockPassword"), Qt::Key_J, Qt::ControlModifier);
    QCOMPARE(fired, 0);
    f.TypeUnlock("pw");
    QTest::keyClick(View(*f.Form), Qt::Key_J, Qt::ControlModifier);
    QCOMPARE(fired, 1);
}

void BaseLockTest::Triggers_data() {
    QTest::addColumn<int>("minutes");
    QTest::addColumn<int>("onScreenLock");
    QTest::addColumn<QString>("trigger");
    QTest::addColumn<bool>("locks");
    QTest::newRow("defaults, idle") << -1 << -1 << "idle" << true;
    QTest::newRow("defaults, screen") << -1 << -1 << "screen" << true;
    QTest::newRow("screen lock off") << 5 << 0 << "screen" << false;
    QTest::newRow("one minute, idle") << 1 << 1 << "idle" << true;
    QTest::newRow("never") << 0 << 1 << "idle" << false;
}

void BaseLockTest::Triggers() {
    QFETCH(int, minutes);
    QFETCH(int, onScreenLock);
    QFETCH(QString, trigger);
    QFETCH(bool, locks);
    // The store is the test environment's own, so the settings are written before the window reads them.
    TTestEnvironment env;
    if (minutes >= 0) WriteLockSettings(minutes, onScreenLock);
    WriteCatalogue(env, {{"Home", "tarnb0.dat"}});
    WriteBase(env, "tarnb0.dat", EditBaseText(), "pw");
    TScriptedPrompts prompts;
    auto form = MakeForm(env, prompts);
    FocusRow(*form, 0);
    prompts.AnswerDialog(TypePassword("pw"));
    Click(*form, "SpeedButton11");
    QCOMPARE(form->ProgramMode(), 1);

    auto* timer = Control<QTimer>(*form, "IdleLockTimer");
    const int expected = minutes < 0 ? 5 : minutes;
    QCOMPARE(timer->isActive(), expected > 0);
    if (expected > 0) QCOMPARE(timer->interval(), expected * 60 * 1000);
    if (trigger == "idle" && timer->isActive()) QVERIFY(QMetaObject::invokeMethod(timer, "timeout"));
    if (trigger == "screen")
        QVERIFY(QMetaObject::invokeMethod(Control<QObject>(*form, "ScreenLockWatch"), "ScreenLocked"));
    QCOMPARE(form->IsLocked(), locks);
    if (locks) QVERIFY(!timer->isActive());  // no second lock over the first
}

void BaseLockTest::InputRestartsTheIdleTimer() {
    TLockFixture f;
    auto* timer = Control<QTimer>(*f.Form, "IdleLockTimer");
    timer->stop();
    QTest::keyClick(View(*f.Form), Qt::Key_Down);
    QVERIFY(timer->isActive());
    timer->stop();
    QTest::mouseClick(View(*f.Form)->viewport(), Qt::LeftButton);
    QVERIFY(timer->isActive());
}

void BaseLockTest::LocksOverAnOpenRecordDialog_data() {
    QTest::addColumn<QString>("trigger");
    QTest::newRow("time without use") << "idle";
    QTest::newRow("screen lock") << "screen";
}

void BaseLockTest::LocksOverAnOpenRecordDialog() {
    QFETCH(QString, trigger);
    TLockFixture f;
    QWidget beside(f.Form.get(), Qt::Window);  // a window without modality, as the help is
    f.Prompts.AnswerDialog(RealExec([&f, &beside, trigger](QDialog& dialog) {
        QTest::keyClick(&dialog, Qt::Key_Tab, Qt::ControlModifier);  // the Password page
        auto* password = dialog.findChild<QLineEdit*>("Edit5");
        QTest::mouseClick(password, Qt::LeftButton);
        QTest::keyClick(password, Qt::Key_End);
        QTest::keyClicks(password, "X");
        beside.show();

        f.Trigger(trigger);
        QVERIFY(f.Locked() && f.Hidden());
        QVERIFY(!dialog.isVisible());                          // its passwords are off the screen
        QCOMPARE(QApplication::activeModalWidget(), nullptr);  // and the lock panel can be used
        QVERIFY(f.Form->Session().IsOpen());                   // the dialog's command still needs its record
        QTest::keyClick(Control<QLineEdit>(*f.Form, "UnlockPassword"), Qt::Key_X, Qt::ControlModifier);
        QVERIFY(!f.Form->close());  // the dialog is finished first, and the panel says so
        QVERIFY(Control<QLabel>(*f.Form, "LockMessage")->text().startsWith("A dialog is open"));

        f.TypeUnlock("pw");
        QVERIFY(!f.Locked());
        QVERIFY(dialog.isVisible() && beside.isVisible());
        QCOMPARE(QApplication::activeModalWidget(), &dialog);
        QCOMPARE(password->text(), QString("secretX"));
        QTest::mouseClick(dialog.findChild<QPushButton*>("Button2"), Qt::LeftButton);
    }));
    f.FocusCell("Webmail", 0);
    f.Prompts.AnswerMessage(mbYes);  // "secretX" is weak: taken all the same
    QTest::keyClick(View(*f.Form), Qt::Key_Return);
    QVERIFY(f.Prompts.AllAnswered());
    QCOMPARE(f.Prompts.Messages.size(), std::size_t(1));
    QVERIFY(f.Prompts.Messages[0].Text.startsWith("This password is weak"));
    QCOMPARE(f.Record("Webmail").Password, std::string("secretX"));
    QVERIFY(f.Form->IsModified());
}

void BaseLockTest::NestedDialogsComeBackInTheirOrder() {
    TLockFixture f;
    QString generated;
    f.Prompts.AnswerDialog(RealExec([&f](QDialog& record) {
        QTest::keyClick(&record, Qt::Key_Tab, Qt::ControlModifier);
        QTest::mouseClick(record.findChild<QPushButton*>("GenerateButton"), Qt::LeftButton);
        // The generator has closed with OK by now.
        QCOMPARE(QApplication::activeModalWidget(), &record);
        QTest::mouseClick(record.findChild<QPushButton*>("Button2"), Qt::LeftButton);
    }));
    f.Prompts.AnswerDialog(RealExec([&f, &generated](QDialog& generator) {
        auto* record = generator.parentWidget();
        generated = generator.findChild<QLineEdit*>("Result")->text();
        f.PressLock();  // the window's shortcut is out of reach under the dialogs
        QVERIFY(!f.Locked());
        Action(*f.Form, "Lock1")->trigger();
        QVERIFY(f.Locked() && f.Hidden());
        QVERIFY(!generator.isVisible() && !record->isVisible());
        QCOMPARE(QApplication::activeModalWidget(), nullptr);
        f.TypeUnlock("pw");
        QVERIFY(generator.isVisible() && record->isVisible());
        QCOMPARE(QApplication::activeModalWidget(), &generator);
        QCOMPARE(generator.findChild<QLineEdit*>("Result")->text(), generated);
        QTest::mouseClick(generator.findChild<QPushButton*>("OkButton"), Qt::LeftButton);
    }));
    f.FocusCell("Webmail", 0);
    QTest::keyClick(View(*f.Form), Qt::Key_Return);
    QVERIFY(f.Prompts.AllAnswered());
    QVERIFY(!generated.isEmpty());
    QCOMPARE(QString::fromStdString(f.Record("Webmail").Password), generated);
}

void BaseLockTest::ClosingFromTheLockShowsTheCatalogueAsItIs() {
    TLockFixture f;
    Click(*f.Form, "SpeedButton2");
    QCOMPARE(f.Form->ProgramMode(), 0);
    const QMap<QString, bool> catalogue = f.Look();
    QVERIFY(!catalogue.value("SearchBar", true));
    f.Open();
    QVERIFY(f.Look().value("SearchBar"));
    f.PressLock();
    QTest::mouseClick(Control<QPushButton>(*f.Form, "LockCloseButton"), Qt::LeftButton);
    QVERIFY(!f.Locked());
    QCOMPARE(f.Look(), catalogue);
}

void BaseLockTest::AltKeysDoNotTypeIntoThePassword_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::newRow("Alt+M") << int(Qt::Key_M) << int(Qt::AltModifier);
    QTest::newRow("Alt+B, a menu's letter") << int(Qt::Key_B) << int(Qt::AltModifier);
    QTest::newRow("Alt+Shift+Q") << int(Qt::Key_Q) << int(Qt::AltModifier | Qt::ShiftModifier);
    QTest::newRow("Meta+W") << int(Qt::Key_W) << int(Qt::MetaModifier);
}

void BaseLockTest::AltKeysDoNotTypeIntoThePassword() {
    QFETCH(int, key);
    QFETCH(int, modifiers);
    TLockFixture f;
    f.PressLock();
    auto* field = Control<QLineEdit>(*f.Form, "UnlockPassword");
    QTest::keyClick(field, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    QCOMPARE(field->text(), QString());
    QTest::keyClicks(field, "pw");
    QTest::keyClick(field, Qt::Key_U, Qt::AltModifier);  // the Unlock button's letter still works
    QTRY_VERIFY(!f.Locked());
    QCOMPARE(f.Prompts.MessageTexts(), QStringList());
}

void BaseLockTest::SettingsDialog_data() {
    QTest::addColumn<bool>("ok");
    QTest::newRow("OK") << true;
    QTest::newRow("Cancel") << false;
}

void BaseLockTest::SettingsDialog() {
    QFETCH(bool, ok);
    TLockFixture f;
    f.Prompts.AnswerDialog([ok](QDialog& dialog) {
        auto* minutes = dialog.findChild<QSpinBox*>("LockMinutes");
        auto* screen = dialog.findChild<QCheckBox*>("LockOnScreenLock");
        auto* seconds = dialog.findChild<QSpinBox*>("ClipboardSeconds");
        // What the store holds when nothing was set.
        if (minutes->value() != 5 || !screen->isChecked() || seconds->value() != 10) return 0;
        minutes->setFocus();
        QTest::keyClick(minutes, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(minutes, Qt::Key_0);
        QTest::mouseClick(screen, Qt::LeftButton);
        seconds->setFocus();
        QTest::keyClick(seconds, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(seconds, "30");
        return TScriptedPrompts::ClickButton(dialog, ok ? "OkButton" : "CancelButton");
    });
    Action(*f.Form, "Settings1")->trigger();
    QVERIFY(f.Prompts.AllAnswered());
    const TSettings stored;
    QCOMPARE(stored.Read(settings::LockAfterMinutes), ok ? 0 : 5);
    QCOMPARE(stored.Read(settings::LockOnScreenLock), ok ? 0 : 1);
    QCOMPARE(stored.Read(settings::ClipboardClearSeconds), ok ? 30 : 10);
    // The lock follows at once.
    QCOMPARE(Control<QTimer>(*f.Form, "IdleLockTimer")->isActive(), !ok);
    QVERIFY(QMetaObject::invokeMethod(Control<QObject>(*f.Form, "ScreenLockWatch"), "ScreenLocked"));
    QCOMPARE(f.Locked(), !ok);
}

QTEST_MAIN(BaseLockTest)
#include "base_lock_test.moc"
