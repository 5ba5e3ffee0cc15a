// Bases in the strong format through the window: creating, opening, converting, the format shown.
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "common/base_files.h"
#include "common/files.h"
#include "core/format/base_text.h"
#include "core/format/strong_format.h"
#include "core/storage/file_io.h"
#include "gui/dialogs/form5.h"
#include "test_support.h"

using namespace tarnwick;
using namespace tarnwick::test;
using tarnwick::testing::WriteBytes;

namespace {

// The leading bytes decide, with no password needed. A file shorter than the magic gives a shorter
// piece and compares unequal, so it counts as not strong.
bool IsStrong(const TTestEnvironment& env, const char* file) {
    return ReadWholeFile(env.File(file)).substr(0, kStrongMagic.size()) == kStrongMagic;
}

QString FormatShown(const TMainForm& form) {
    return form.findChild<QLabel*>("FormatLabel")->text();
}

// The new-base or master-password dialog filled in, the strong box clicked as a user would when it is not
// as wanted; seen says how the box was found.
TDialogScript FillWithBox(const QString& name, const QString& password, bool strong, bool* seen = nullptr) {
    // The script runs later, when the dialog opens, so the strings are captured by value. The
    // target of seen is not copied and must still exist then.
    return [=](QDialog& dialog) {
        auto* box = dialog.findChild<QCheckBox*>("CheckBox1");
        if (seen) *seen = box->isChecked();
        // A null name leaves Edit1 alone, which is how the master-password dialog is filled. An
        // empty but non-null string would still be written.
        if (!name.isNull()) TScriptedPrompts::SetText(dialog, "Edit1", name);
        TScriptedPrompts::SetText(dialog, "Edit2", password);
        TScriptedPrompts::SetText(dialog, "Edit3", password);
        // A click toggles the box, so it is sent only when the state differs from the wanted one.
        // It lands 6 pixels from the left edge at half height, on the check mark and not somewhere
        // along the label.
        if (box->isChecked() != strong)
            QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(6, box->height() / 2));
        return TScriptedPrompts::ClickButton(dialog, "Button1");
    };
}

}  // namespace

// Strong files reach these tests in two ways: the window creates or converts them through its
// dialogs, or MakeStrongFormat encodes them directly and the window only has to open them.
class StrongBaseTest : public QObject {
    Q_OBJECT
private slots:
    void CreatedStrongOpensOnlyWithItsPasswordAndTheChoiceIsRemembered();
    void MasterPasswordDialogConvertsBothWays();
    void RefusedStrongFilesLeaveTheCatalogueAsItWas();
    void LockedStrongBaseUnlocksOnlyWithItsPassword();
    void AScreenLockWhileTheBaseOpensLocksItOnceOpen();
};

void StrongBaseTest::CreatedStrongOpensOnlyWithItsPasswordAndTheChoiceIsRemembered() {
    TTestEnvironment env;
    TScriptedPrompts prompts;
    auto form = MakeForm(env, prompts);
    // Starts as the opposite of what is expected, so the check below cannot pass if the script
    // never ran.
    bool boxWas = true;
    prompts.AnswerDialog(FillWithBox("Home", "pw", true, &boxWas));
    // The window keeps running its events while the key is derived.
    bool eventsRan = false;
    // A zero timer fires only when events are processed. Seeing mode 0 at that moment proves they
    // were processed before the base was open; if the trigger blocked throughout, eventsRan would
    // stay false.
    QTimer::singleShot(0, form.get(), [&] { eventsRan = form->ProgramMode() == 0; });
    Action(*form, "Create1")->trigger();
    QVERIFY(prompts.AllAnswered());
    QVERIFY(!boxWas);  // classic is the first default
    QVERIFY(eventsRan);
    QCOMPARE(form->ProgramMode(), 1);
    QVERIFY(!form->IsModified());
    QVERIFY(IsStrong(env, "tarnb0.dat"));
    QCOMPARE(FormatShown(*form), QString("Strong protection"));

    // SpeedButton2 closes the base and returns to the list, where the format shown belongs to the
    // focused row.
    Click(*form, "SpeedButton2");
    QCOMPARE(form->ProgramMode(), 0);
    FocusRow(*form, 0);
    QCOMPARE(FormatShown(*form), QString("Strong protection"));  // from the header, no password asked

    // The wrong password differs only in case, so this also shows that passwords are compared
    // exactly.
    prompts.AnswerDialog(TypePassword("pW"));
    Click(*form, "SpeedButton11");
    QCOMPARE(form->ProgramMode(), 0);
    QCOMPARE(prompts.Messages.back().Text, QString("Wrong Password !"));
    prompts.AnswerDialog(TypePassword("pw"));
    Click(*form, "SpeedButton11");
    QCOMPARE(form->ProgramMode(), 1);
    Click(*form, "SpeedButton2");

    // The next new base offers the strong box checked; unchecked, it is classic as before.
    prompts.AnswerDialog(FillWithBox("Work", "pw2", false, &boxWas));
    Action(*form, "Create1")->trigger();
    QVERIFY(boxWas);
    QCOMPARE(form->ProgramMode(), 1);
    QVERIFY(!IsStrong(env, "tarnb1.dat"));
    QCOMPARE(FormatShown(*form), QString("Classic protection"));
    // The base is decoded by the test helper and not by the window, which shows that the file on
    // disk really is classic under the new password.
    TStringList lines;
    QVERIFY(testing::ReadBase(env.File("tarnb1.dat"), "pw2", lines).Decoded);
}

void StrongBaseTest::MasterPasswordDialogConvertsBothWays() {
    TTestEnvironment env;
    WriteCatalogue(env, {{"Home", "tarnb0.dat"}});
    WriteBase(env, "tarnb0.dat", SampleBaseText(), "old");
    // These bytes are kept to show that confirming the dialog does not touch the file; only the
    // save does.
    const std::string classic = ReadWholeFile(env.File("tarnb0.dat"));
    TScriptedPrompts prompts;
    auto form = MakeForm(env, prompts);
    FocusRow(*form, 0);
    QCOMPARE(FormatShown(*form), QString("Classic protection"));
    prompts.AnswerDialog(TypePassword("old"));
    Click(*form, "SpeedButton11");
    QCOMPARE(form->ProgramMode(), 1);
    const int records = form->Tree().TotalCount();

    // The same password with the box changed: converted on the next save, not before.
    bool boxWas = true;
    prompts.AnswerDialog(FillWithBox(QString(), "old", true, &boxWas));
    Click(*form, "SpeedButton3");
    QVERIFY(!boxWas);
    // The password is the same as before, so the changed format alone has to mark the base as
    // modified. Otherwise the conversion would never be saved.
    QVERIFY(form->IsModified());
    QCOMPARE(ReadWholeFile(env.File("tarnb0.dat")), classic);
    Click(*form, "SpeedButton1");
    QVERIFY(IsStrong(env, "tarnb0.dat"));
    QCOMPARE(FormatShown(*form), QString("Strong protection"));
    Click(*form, "SpeedButton2");
    FocusRow(*form, 0);
    prompts.AnswerDialog(TypePassword("old"));
    Click(*form, "SpeedButton11");
    QCOMPARE(form->ProgramMode(), 1);
    // Closing and opening again forces the records through the strong file, so the count covers
    // what was written and not what was still in memory.
    QCOMPARE(form->Tree().TotalCount(), records);

    // OK with nothing changed marks nothing; back to classic under a new password.
    prompts.AnswerDialog(FillWithBox(QString(), "old", true, &boxWas));
    Click(*form, "SpeedButton3");
    QVERIFY(boxWas);
    QVERIFY(!form->IsModified());
    prompts.AnswerDialog(FillWithBox(QString(), "new", false));
    Click(*form, "SpeedButton3");
    QVERIFY(form->IsModified());
    Click(*form, "SpeedButton1");
    QVERIFY(!IsStrong(env, "tarnb0.dat"));
    TStringList lines;
    QVERIFY(testing::ReadBase(env.File("tarnb0.dat"), "new", lines).Decoded);
    // After classic to strong and back, the lines must equal the original text exactly.
    QCOMPARE(lines, SampleBaseText());
}

void StrongBaseTest::RefusedStrongFilesLeaveTheCatalogueAsItWas() {
    const auto cheap = MakeStrongFormat({1, 8});
    // One valid file is encoded once, and each case below damages a copy of it in a single byte.
    const std::string file = cheap->EncodeText(JoinLines(SampleBaseText()), *cheap->NewState("pw"));
    struct TCase {
        const char* Name;
        std::size_t At;
        char Value;
        const char* Message;
    };
    // Each row gives the offset to change, the new byte and a part of the expected message. The
    // sealed byte is counted from the end because the file length depends on the text. Damage and
    // a wrong password give the same message; only the newer version is named as such.
    const TCase cases[] = {
        {"a sealed byte changed", file.size() - 20, 'x', "Wrong Password !"},
        {"the salt changed", 20, 'x', "Wrong Password !"},
        {"memory over 1 GiB", 16, '\x7f', "Wrong Password !"},
        {"a newer version", 8, '\x02', "newer version of Tarnwick"},
    };
    for (const TCase& c : cases) {
        TTestEnvironment env;
        WriteCatalogue(env, {{"Home", "tarnb0.dat"}});
        std::string changed = file;
        // If the byte already holds the wanted value, 'y' is written instead, so the copy always
        // differs from the valid file. A salt byte 'k' becomes 'x', while one that is already 'x'
        // becomes 'y'.
        changed[c.At] = changed[c.At] == c.Value ? 'y' : c.Value;
        WriteBytes(env.File("tarnb0.dat"), changed);
        TScriptedPrompts prompts;
        auto form = MakeForm(env, prompts);
        FocusRow(*form, 0);
        // The password is the right one, so the changed byte is the only reason left for a
        // refusal.
        prompts.AnswerDialog(TypePassword("pw"));
        Click(*form, "SpeedButton11");
        QVERIFY2(form->ProgramMode() == 0, c.Name);
        QVERIFY2(!prompts.Messages.empty() && prompts.Messages.back().Text.contains(c.Message), c.Name);
        QCOMPARE(form->Tree().TotalCount(), 1);
        QCOMPARE(form->Tree().TopLevel(0)->Record.Name, std::string("Home"));
        // In the list of bases the Password field of a record holds the name of the base's file,
        // so this checks that the row still points to it.
        QCOMPARE(form->Tree().TopLevel(0)->Record.Password, std::string("tarnb0.dat"));
        // A refused file must stay byte for byte as it was, since it might still be restored or
        // opened by a newer version.
        QCOMPARE(ReadWholeFile(env.File("tarnb0.dat")), changed);
    }
}

void StrongBaseTest::LockedStrongBaseUnlocksOnlyWithItsPassword() {
    TTestEnvironment env;
    WriteCatalogue(env, {{"Home", "tarnb0.dat"}});
    const auto cheap = MakeStrongFormat({1, 8});
    WriteBytes(env.File("tarnb0.dat"),
               cheap->EncodeText(JoinLines(SampleBaseText()), *cheap->NewState("pw")));
    TScriptedPrompts prompts;
    auto form = MakeForm(env, prompts);
    FocusRow(*form, 0);
    prompts.AnswerDialog(TypePassword("pw"));
    Click(*form, "SpeedButton11");
    QCOMPARE(form->ProgramMode(), 1);
    Action(*form, "ShowAllPasswords1")->trigger();  // a change, so the lock keeps the base open
    QVERIFY(form->IsModified());
    Action(*form, "Lock1")->trigger();
    QVERIFY(form->IsLocked());
    // keyClicks types into whatever the field holds. The second call therefore works only if the
    // refused text is gone by then; left in place, it would give "pWpw".
    auto unlock = [&](const QString& password) {
        QTest::keyClicks(Control<QLineEdit>(*form, "UnlockPassword"), password);
        QTest::mouseClick(Control<QPushButton>(*form, "UnlockButton"), Qt::LeftButton);
    };
    unlock("pW");
    QVERIFY(form->IsLocked());
    QCOMPARE(prompts.Messages.back().Text, QString("Wrong Password !"));
    unlock("pw");
    QVERIFY(!form->IsLocked());
    // The unsaved change has to survive locking and unlocking.
    QVERIFY(form->IsModified());
}


// The screen locking while the key is derived is not lost: the base is locked as soon as it is open.
void StrongBaseTest::AScreenLockWhileTheBaseOpensLocksItOnceOpen() {
    TTestEnvironment env;
    TScriptedPrompts prompts;
    auto form = MakeForm(env, prompts);
    prompts.AnswerDialog(FillWithBox("Home", "pw", true));
    Action(*form, "Create1")->trigger();
    // The base is created and closed first, so that the lock arrives during an opening and not
    // during the creation.
    Click(*form, "SpeedButton2");
    FocusRow(*form, 0);
    prompts.AnswerDialog(TypePassword("pw"));
    bool screenLockedWhileOpening = false;
    // The slot is called by name, and invokeMethod returns false if there is none, so a renamed
    // slot fails here. The flag records that mode 0 was still in force when the lock came in.
    QTimer::singleShot(0, form.get(), [&] {
        screenLockedWhileOpening = form->ProgramMode() == 0;
        QVERIFY(QMetaObject::invokeMethod(Control<QObject>(*form, "ScreenLockWatch"), "ScreenLocked"));
    });
    Click(*form, "SpeedButton11");
    QVERIFY(screenLockedWhileOpening);
    // The lock must not abort the opening: the base is open first and locked afterwards.
    QCOMPARE(form->ProgramMode(), 1);
    // The lock may follow in a later turn of the event loop, so the test keeps processing events
    // for up to 2 seconds instead of checking once.
    QTRY_VERIFY_WITH_TIMEOUT(form->IsLocked(), 2000);
}

QTEST_MAIN(StrongBaseTest)
#include "strong_base_test.moc"
