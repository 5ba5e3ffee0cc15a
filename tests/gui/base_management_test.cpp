// Creating, renaming and deleting bases, and changing the master password.
#include <unistd.h>
#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>

#include <functional>

#include "common/base_files.h"
#include "core/storage/catalogue.h"
#include "core/storage/file_io.h"
#include "core/storage/program_lock.h"
#include "gui/dialogs/form4.h"
#include "gui/dialogs/form5.h"
#include "gui/tree/tree_model.h"
#include "test_support.h"

using namespace tarnwick;
using namespace tarnwick::test;

// Drives the main window through its real buttons and menu actions, and checks three things after
// a command: what the user was shown, what the tree holds, and what lies on disk. Qt Test runs the
// private slots in the order they are declared. A test first writes users.dat and base files into
// its own TTestEnvironment, then calls MakeForm, because the window reads the catalogue at start.
// Answers go into TScriptedPrompts before the click that uses them, since the click returns only
// after the dialogs have been answered.
class BaseManagementTest : public QObject {
    Q_OBJECT
private slots:
    // Qt Test pairs a slot with the one of the same name plus _data and runs it once per row, so
    // renaming one of a pair means renaming both.
    void NewBaseDialogChecks_data();
    void NewBaseDialogChecks();
    void FirstBaseGetsTarnb0AndOpensSaved();
    void SameNameTwiceMakesTwoBases();
    void DeletedBaseFileIsNotReused();
    void FailedCreationAddsNothing_data();
    void FailedCreationAddsNothing();
    void UnreadCatalogueIsNeverWritten();
    void ReadOnlyFolderRefusesCatalogueChangesBeforeAsking();
    void PastedNewBaseNameStaysOneLine();
    void Rename_data();
    void Rename();
    void UntouchedNameKeepsItsBytes();
    void DeleteAsksPasswordThenConfirmation();
    void DeleteWithWrongPasswordDeletesNothing();
    void DeleteKeepsAnEntryAnotherProgramAddedWhileAsking();
    void DeleteThatCannotFinishKeepsTheEntry_data();
    void DeleteThatCannotFinishKeepsTheEntry();
    void MasterPasswordChange();
    void MasterPasswordDialogIsRestored();
};

void BaseManagementTest::NewBaseDialogChecks_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("retype");
    QTest::addColumn<QString>("message");  // empty: accepted
    QTest::newRow("empty name") << ""
                                << "pw"
                                << "pw"
                                << "Field \"Name\" is Empty !";
    // Both password fields are empty and therefore equal, so only the check for emptiness can
    // refuse this row.
    QTest::newRow("empty password") << "Home"
                                    << ""
                                    << ""
                                    << "You have to Enter Password !";
    // The two differ in letter case alone, which shows that the comparison is case sensitive.
    QTest::newRow("passwords differ") << "Home"
                                      << "pw"
                                      << "pW"
                                      << "Re-type password !";
    // Fixes the order of the checks: name, password and retype are all wrong here, yet only the
    // message about the name may appear.
    QTest::newRow("all three faults: the first") << ""
                                                 << ""
                                                 << "x"
                                                 << "Field \"Name\" is Empty !";
    // One byte over the longest password accepted, which the "56 bytes" row below holds.
    QTest::newRow("57 bytes") << "Home" << QString(57, 'a') << QString(57, 'a') << "too long";
    // U+00E9 takes two bytes in UTF-8, so 29 letters make 58 bytes. A limit that counted
    // characters would let this pass, as 29 is well below 56.
    QTest::newRow("29 letters of two bytes each")
        << "Home" << QString(29, QChar(0xE9)) << QString(29, QChar(0xE9)) << "too long";
    QTest::newRow("56 bytes") << "Home" << QString(56, 'a') << QString(56, 'a') << "";
    // Spaces count as a name: the check does not trim before testing for emptiness.
    QTest::newRow("a name of spaces") << "   "
                                      << "pw"
                                      << "pw"
                                      << "";
}

void BaseManagementTest::NewBaseDialogChecks() {
    QFETCH(QString, name);
    QFETCH(QString, password);
    QFETCH(QString, retype);
    QFETCH(QString, message);
    TTestEnvironment env;
    TScriptedPrompts prompts;
    auto form = MakeForm(env, prompts);
    // Starts at -1, a value neither outcome expects, so a script that did not run cannot be taken
    // for a refused click, which gives 0.
    int firstClick = -1;
    prompts.AnswerDialog([&](QDialog& dialog) {
        TScriptedPrompts::SetText(dialog, "Edit1", name);
        TScriptedPrompts::SetText(dialog, "Edit2", password);
        TScriptedPrompts::SetText(dialog, "Edit3", retype);
        firstClick = TScriptedPrompts::ClickButton(dialog, "Button1");
        // A refused OK leaves the dialog open, so Button2 is clicked to close it and let the
        // command return. The result of the first click is kept for the checks below.
        return firstClick != 0 ? firstClick : TScriptedPrompts::ClickButton(dialog, "Button2");
    });
    Click(*form, "SpeedButton12");
    QCOMPARE(prompts.Dialogs.at(0).Title, QString("New Password Base"));
    if (message.isEmpty()) {
        QCOMPARE(firstClick, int(mrOk));
        QVERIFY(prompts.Messages.empty());
        QCOMPARE(form->ProgramMode(), 1);
        // The session holds the password exactly as typed; for the longest accepted row that is
        // all 56 bytes, not a shortened form.
        QCOMPARE(std::string(form->Session().Password()), password.toStdString());
    } else {
        QCOMPARE(firstClick, 0);  // the dialog stays open with its message
        QCOMPARE(prompts.Messages.size(), std::size_t(1));
        QCOMPARE(prompts.Messages[0].Kind, TMessageKind::Error);
        QVERIFY2(prompts.Messages[0].Text.contains(message), qPrintable(prompts.Messages[0].Text));
        QCOMPARE(form->ProgramMode(), 0);
        QCOMPARE(form->Tree().TotalCount(), 0);
        // A refused dialog must not even create the catalogue file.
        QVERIFY(!std::filesystem::exists(env.File("users.dat")));
    }
}

// Follows one creation from the menu action to the files: the new base is open and already saved,
// the catalogue has one entry, and the base file decodes with the password that was typed.
void BaseManagementTest::FirstBaseGetsTarnb0AndOpensSaved() {
    TTestEnvironment env;
    TScriptedPrompts prompts;
    auto form = MakeForm(env, prompts);
    prompts.AnswerDialog(FillNewBase("Home", "pw", "pw"));
    Action(*form, "Create1")->trigger();
    QVERIFY(prompts.AllAnswered());
    QCOMPARE(prompts.Dialogs.size(), std::size_t(1));  // the password prompt is not shown
    QCOMPARE(form->ProgramMode(), 1);
    QVERIFY(!form->IsModified());
    QCOMPARE(form->Tree().TotalCount(), 1);  // only its root
    // The root of an open base shows the name in quotes, while the catalogue entry checked below
    // stores it without them.
    QCOMPARE(form->Tree().TopLevel(0)->Record.Name, std::string("\"Home\""));
    const auto catalogue = ReadCatalogue(env);
    QCOMPARE(catalogue.size(), std::size_t(1));
    QCOMPARE(catalogue[0].Name, std::string("Home"));
    QCOMPARE(catalogue[0].File, std::string("tarnb0.dat"));
    QVERIFY(std::filesystem::file_size(env.File("tarnb0.dat")) > 0);
    TStringList lines;
    // Reading the file back independently of the window proves it was encrypted with this
    // password. The second read, with one letter in another case, proves that the password
    // matters.
    QVERIFY(testing::ReadBase(env.File("tarnb0.dat"), "pw", lines).Decoded);
    QVERIFY(!testing::ReadBase(env.File("tarnb0.dat"), "pW", lines).Decoded);
    QVERIFY(Dialog<TForm5>(*form)->Edit2->text().isEmpty());  // the password does not stay in the dialog
}

// Base names are not keys. Two bases may share a name because the catalogue tells them apart by
// their file.
void BaseManagementTest::SameNameTwiceMakesTwoBases() {
    TTestEnvironment env;
    TScriptedPrompts prompts;
    auto form = MakeForm(env, prompts);
    for (int i = 0; i < 2; ++i) {
        prompts.AnswerDialog(FillNewBase("Home", "pw", "pw"));
        Click(*form, "SpeedButton12");
        QCOMPARE(form->ProgramMode(), 1);
        // Leaves the open base, so that the tree lists the catalogue again. The count of 2 at the
        // end depends on this, as an open base shows only its own root at the top level.
        Click(*form, "SpeedButton2");
    }
    const auto catalogue = ReadCatalogue(env);
    QCOMPARE(catalogue.size(), std::size_t(2));
    QCOMPARE(catalogue[1].Name, std::string("Home"));
    // The first round took tarnb0.dat, so the second gets the next number even though the name is
    // the same.
    QCOMPARE(catalogue[1].File, std::string("tarnb1.dat"));
    QCOMPARE(form->Tree().TopLevelCount(), 2);
}

void BaseManagementTest::DeletedBaseFileIsNotReused() {
    // The file of a deleted base stays on disk; a new base must not empty it.
    TTestEnvironment env;
    // The two taken numbers are blocked in different ways: tarnb1.dat is listed but has no file,
    // and tarnb0.dat below has a file but no entry. A new base must pass over both, which leaves
    // tarnb2.dat.
    WriteCatalogue(env, {{"Other", "tarnb1.dat"}});
    WriteBase(env, "tarnb0.dat", SampleBaseText(), "old");
    // Taken before the window starts, so the comparison at the end covers both the start of the
    // program and the creation.
    const std::string kept = ReadWholeFile(env.File("tarnb0.dat"));
    TScriptedPrompts prompts;
    auto form = MakeForm(env, prompts);
    prompts.AnswerDialog(FillNewBase("New", "pw", "pw"));
    Click(*form, "SpeedButton12");
    QCOMPARE(ReadCatalogue(env).back().File, std::string("tarnb2.dat"));
    QCOMPARE(ReadWholeFile(env.File("tarnb0.dat")), kept);
}

void BaseManagementTest::FailedCreationAddsNothing_data() {
    QTest::addColumn<int>("failingWrite");  // the base file is written first, then users.dat
    QTest::newRow("base file") << 1;
    QTest::newRow("catalogue") << 2;
}

// Creation is all or nothing. With failingWrite 1 the base file never gets its name. With 2 the
// base file is already in place when users.dat fails, so it has to be removed again. The same end
// state is demanded in both cases.
void BaseManagementTest::FailedCreationAddsNothing() {
    QFETCH(int, failingWrite);
    TTestEnvironment env;
    TScriptedPrompts prompts;
    auto form = MakeForm(env, prompts);
    int renames = 0;
    // The hook is asked at the steps of a write and returns an errno value to fail the step, or 0
    // to let it go on. The && stops at other step names, so renames counts renames only: for
    // failingWrite 2 the first gives 1 and passes, the second gives 2 and fails with EACCES.
    SetWriteFaultHook(
        [&](std::string_view step) { return step == "rename" && ++renames == failingWrite ? EACCES : 0; });
    prompts.AnswerDialog(FillNewBase("Home", "pw", "pw"));
    Click(*form, "SpeedButton12");
    // Cleared before the checks, because a failing QCOMPARE returns from the function at once and
    // would leave a hook that refers to local variables that are gone.
    SetWriteFaultHook(nullptr);
    QCOMPARE(prompts.Messages.size(), std::size_t(1));
    QCOMPARE(prompts.Messages[0].Kind, TMessageKind::Error);
    QCOMPARE(form->ProgramMode(), 0);
    QCOMPARE(form->Tree().TotalCount(), 0);  // no entry that points at a file that is not there
    QVERIFY(!std::filesystem::exists(env.File("users.dat")));
    // No file that no entry names, holding its name against every later base.
    QVERIFY(!std::filesystem::exists(env.File("tarnb0.dat")));
    QVERIFY(std::string(form->Session().Password()).empty());  // no base, so no master password
}

void BaseManagementTest::UnreadCatalogueIsNeverWritten() {
    // users.dat is a link to a catalogue on a drive that is not there now: it cannot be read, but a
    // rewrite would replace it and every base it lists would be gone from it.
    TTestEnvironment env;
    // The target is deliberately not created yet, so the link made below points at nothing. It
    // comes into being further down, when the drive "returns".
    const std::filesystem::path elsewhere = std::filesystem::path(env.Scratch().toStdString()) / "users.dat";
    std::filesystem::create_symlink(elsewhere, env.File("users.dat"));
    const QString backup = env.Scratch() + "/archive.pbb";
    WriteFileAtomic(std::filesystem::path(backup.toStdString()), "");
    TScriptedPrompts prompts;
    auto form = MakeForm(env, prompts);
    QCOMPARE(prompts.Messages.size(), std::size_t(1));  // reported at start

    // A command together with the words for it. The name labels a failing check and must also
    // occur in the error text shown to the user, so it has to match the program's wording.
    struct Command {
        const char* name;
        std::function<void()> run;
    };
    const Command commands[] = {
        {"creating a base",
         [&] {
             // An answer is queued although no dialog may appear. The check that Dialogs is empty
             // shows that the refusal came before the question.
             prompts.AnswerDialog(FillNewBase("Work", "pw", "pw"));
             Click(*form, "SpeedButton12");
         }},
        {"restoring a backup",
         [&] {
             prompts.AnswerOpenFile(backup);
             Action(*form, "LoadBackUp1")->trigger();
         }},
    };
    for (const Command& c : commands) {
        prompts.ClearLog();
        c.run();
        // is_symlink looks at the link itself and does not follow it. Renaming a new file over
        // users.dat would leave a regular file here, which is the loss this test guards against.
        QVERIFY2(std::filesystem::is_symlink(env.File("users.dat")), c.name);
        QVERIFY2(!std::filesystem::exists(env.File("tarnb0.dat")), c.name);
        QVERIFY2(prompts.Dialogs.empty() && prompts.FileRequests.empty(),
                 c.name);  // nothing asked for nothing
        QCOMPARE(prompts.Messages.size(), std::size_t(1));
        QCOMPARE(prompts.Messages[0].Kind, TMessageKind::Error);
        const QString& text = prompts.Messages[0].Text;
        QVERIFY2(text.contains("users.dat could not be read") && text.contains(c.name), qPrintable(text));
        QCOMPARE(form->ProgramMode(), 0);
        QCOMPARE(form->Tree().TotalCount(), 0);
    }

    // Once the catalogue is back, the program started again reads it and keeps its bases.
    TNodeTree kept;
    // A catalogue is itself a node tree: a top-level node of kind nkBase stands for a base, and
    // its Password field holds the base's file name rather than a password.
    TNode* entry = kept.AddChild(nullptr);
    entry->Record.Kind = nkBase;
    entry->Record.Name = "Kept";
    entry->Record.Password = "tarnb7.dat";
    // Written to the folder the link points into, so that the link in the program folder now leads
    // to a readable catalogue.
    SaveBase(elsewhere.parent_path(), kept);
    // Ends the first window before the second is built. Assigning the new form directly would
    // construct it while the old one still existed.
    form.reset();
    // A fresh set of prompts keeps the errors collected above out of the check that the second
    // start reports nothing.
    TScriptedPrompts again;
    form = MakeForm(env, again);
    again.AnswerOpenFile(backup);
    Action(*form, "LoadBackUp1")->trigger();
    QVERIFY(again.Messages.empty());
    const auto catalogue = ReadCatalogue(env);
    // The restored backup is added after the entry that was already there, and takes its name from
    // the file: archive.pbb becomes "archive".
    QCOMPARE(catalogue.size(), std::size_t(2));
    QCOMPARE(catalogue[0].Name, std::string("Kept"));
    QCOMPARE(catalogue[1].Name, std::string("archive"));
}

// A write-protected stick: every change of the catalogue is refused with the reason before the user
// types or chooses anything, and the catalogue is left as it was, in the window as on disk.
void BaseManagementTest::ReadOnlyFolderRefusesCatalogueChangesBeforeAsking() {
    // Permission bits do not stop root, so the refusals expected below would not happen.
    if (::geteuid() == 0) QSKIP("root writes into a read-only folder");
    TTestEnvironment env;
    WriteCatalogue(env, {{"Home", "tarnb0.dat"}});
    WriteBase(env, "tarnb0.dat", SampleBaseText(), "pw");
    const std::string catalogue = ReadWholeFile(env.File("users.dat"));
    const QString backup = env.Scratch() + "/archive.pbb";
    WriteFileAtomic(std::filesystem::path(backup.toStdString()), "");
    // Has to follow the files written above and come before the form. Without write permission on
    // the folder, no file can be created in it or renamed into place.
    QFile::setPermissions(env.ProgramDir(), QFile::ReadOwner | QFile::ExeOwner);
    // Gives the write permission back when the test function is left, also when a failing check
    // returns early. It is declared after env and therefore destroyed before it, so the folder is
    // writable again by the time env goes.
    struct TWritableAgain {
        QString dir;
        ~TWritableAgain() {
            QFile::setPermissions(dir, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        }
    } writableAgain{env.ProgramDir()};
    TScriptedPrompts prompts;
    auto form = MakeForm(env, prompts);
    // The four commands that change the catalogue. No answers are queued for them, since none may
    // get as far as asking.
    const struct {
        const char* Name;
        std::function<void()> Run;
    } commands[] = {
        {"creating a base", [&] { Click(*form, "SpeedButton12"); }},
        {"renaming a base", [&] { Click(*form, "SpeedButton13"); }},
        {"deleting a base", [&] { Action(*form, "Delete2")->trigger(); }},
        {"restoring a backup", [&] { Action(*form, "LoadBackUp1")->trigger(); }},
    };
    for (const auto& c : commands) {
        prompts.ClearLog();
        // Renaming and deleting act on the focused row, so the focus is set anew before each
        // command.
        FocusRow(*form, 0);
        c.Run();
        QVERIFY2(prompts.Dialogs.empty() && prompts.Inputs.empty() && prompts.FileRequests.empty(), c.Name);
        QCOMPARE(prompts.Messages.size(), std::size_t(1));
        QCOMPARE(prompts.Messages[0].Kind, TMessageKind::Error);
        const QString& text = prompts.Messages[0].Text;
        // The name finishes the sentence the user reads, and "Permission denied" is the system's
        // own text for the reason. Rewording either in the program breaks this check.
        QVERIFY2(text.startsWith("Tarnwick cannot write in its folder, so " + QString(c.Name)) &&
                     text.contains("Permission denied"),
                 qPrintable(text));
        QCOMPARE(form->Tree().TopLevelCount(), 1);
        // The window must not run ahead of the disk: after a refused rename or deletion, the row
        // still shows the old name.
        QCOMPARE(form->Model()->index(0, 0).data().toString(), QString("Home"));
        QCOMPARE(ReadWholeFile(env.File("users.dat")), catalogue);
    }
}

void BaseManagementTest::PastedNewBaseNameStaysOneLine() {
    TTestEnvironment env;
    WriteCatalogue(env, {{"Home", "tarnb0.dat"}});
    TScriptedPrompts prompts;
    auto form = MakeForm(env, prompts);
    // The length is given because the text contains a zero byte, at which a plain C string would
    // end: 4 letters, 2 for the line break, 4 letters, the zero and the X make 12.
    QGuiApplication::clipboard()->setText(QString::fromUtf8("Bank\r\nCard\0X", 12));
    prompts.AnswerDialog([](QDialog& dialog) {
        auto* name = dialog.findChild<QLineEdit*>("Edit1");
        // A real Ctrl+V sends the text through the line edit's own paste handling, which setting
        // the text from code would bypass.
        QTest::keyClick(name, Qt::Key_V, Qt::ControlModifier);
        QTest::keyClicks(dialog.findChild<QLineEdit*>("Edit2"), "pw");
        QTest::keyClicks(dialog.findChild<QLineEdit*>("Edit3"), "pw");
        return TScriptedPrompts::ClickButton(dialog, "Button1");
    });
    Click(*form, "SpeedButton12");
    // Carriage return, line feed and zero byte are replaced one for one, hence two spaces after
    // "Bank" and one before "X". The name keeps its 12 characters.
    QCOMPARE(form->Session().Name(), std::string("Bank  Card X"));
    const auto catalogue = ReadCatalogue(env);
    QCOMPARE(catalogue.size(), std::size_t(2));
    QCOMPARE(catalogue[1].Name, std::string("Bank  Card X"));
    // There is no tarnb0.dat on disk in this test. The catalogue entry alone is enough to keep its
    // number taken.
    QCOMPARE(catalogue[1].File, std::string("tarnb1.dat"));
}

// The column "stored" is the name expected afterwards in both the window and users.dat;
// "rewritten" tells whether the file may have been touched at all.
void BaseManagementTest::Rename_data() {
    QTest::addColumn<bool>("cancel");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<bool>("rewritten");
    QTest::newRow("new name") << false << "Work"
                              << "Work" << true;
    QTest::newRow("letter case is a change") << false << "home"
                                             << "home" << true;
    QTest::newRow("empty name accepted") << false << ""
                                         << "" << true;
    // OK with the same text counts as no change, so users.dat is left alone just as it is on
    // Cancel.
    QTest::newRow("unchanged") << false << "Home"
                               << "Home" << false;
    QTest::newRow("cancel") << true << "ignored"
                            << "Home" << false;
    // Fifteen bytes, counted so that the zero byte and the "!" after it are included. The line
    // break gives two spaces and the zero byte one.
    QTest::newRow("line breaks and zero bytes become spaces")
        << false << QString::fromUtf8("Holiday\r\nTrip\0!", 15) << "Holiday  Trip !" << true;
}

void BaseManagementTest::Rename() {
    QFETCH(bool, cancel);
    QFETCH(QString, typed);
    QFETCH(QString, stored);
    QFETCH(bool, rewritten);
    TTestEnvironment env;
    WriteCatalogue(env, {{"Home", "tarnb0.dat"}});
    const auto written = std::filesystem::last_write_time(env.File("users.dat"));
    // Sets the file's time back an hour, so that a rewrite shows even if it happens within the
    // same tick of the file system's clock as the write above.
    std::filesystem::last_write_time(env.File("users.dat"), written - std::chrono::hours(1));
    // Read back instead of computed, because the file system may round the time it stores.
    const auto old = std::filesystem::last_write_time(env.File("users.dat"));
    TScriptedPrompts prompts;
    auto form = MakeForm(env, prompts);
    FocusRow(*form, 0);
    // An empty optional stands for Cancel, in which case the typed text of the row is not used.
    prompts.AnswerInput(cancel ? std::nullopt : std::optional<QString>(typed));
    Click(*form, "SpeedButton13");
    QCOMPARE(prompts.Inputs.size(), std::size_t(1));
    QCOMPARE(prompts.Inputs[0].Title, QString("Rename Base "));
    QCOMPARE(prompts.Inputs[0].Prompt, QString("Name of The Base"));
    QCOMPARE(prompts.Inputs[0].Default, QString("Home"));
    QCOMPARE(form->Model()->index(0, 0).data().toString(), stored);
    // Compares two truths: the time differs exactly when the row expects a rewrite, so a needless
    // write fails the test as surely as a missing one.
    QCOMPARE(std::filesystem::last_write_time(env.File("users.dat")) != old, rewritten);
    QCOMPARE(QString::fromStdString(ReadCatalogue(env)[0].Name), stored);
    QCOMPARE(ReadCatalogue(env)[0].File, std::string("tarnb0.dat"));
}

void BaseManagementTest::UntouchedNameKeepsItsBytes() {
    // A name that is not UTF-8 (from another code page) is shown as well as it can be; handed back
    // unchanged it is no change, and its bytes stay as they are.
    TTestEnvironment env;
    // Neither byte is valid UTF-8 here: 0xE9 would need two continuation bytes but is followed by
    // a space, and 0xA7 is a continuation byte with nothing before it.
    WriteCatalogue(env, {{"Caf\xe9 \xa7", "tarnb0.dat"}});
    const std::string before = ReadWholeFile(env.File("users.dat"));
    TScriptedPrompts prompts;
    auto form = MakeForm(env, prompts);
    FocusRow(*form, 0);
    // The text shown cannot be turned back into the original bytes. The command therefore has to
    // recognise this text as unchanged, not compare its UTF-8 form with the stored name.
    const QString shown = form->Model()->index(0, 0).data().toString();
    prompts.AnswerInput(shown);
    Click(*form, "SpeedButton13");
    QCOMPARE(prompts.Inputs.at(0).Default, shown);
    QCOMPARE(form->Tree().TopLevel(0)->Record.Name, std::string("Caf\xe9 \xa7"));
    QCOMPARE(ReadWholeFile(env.File("users.dat")), before);
}

// Deletion asks twice, first for the base's password and then for confirmation. The test runs it
// once up to Cancel and once to the end, through two different menu actions that must behave
// alike.
void BaseManagementTest::DeleteAsksPasswordThenConfirmation() {
    TTestEnvironment env;
    WriteCatalogue(env, {{"Home", "tarnb0.dat"}, {"Work", "tarnb1.dat"}});
    WriteBase(env, "tarnb0.dat", SampleBaseText(), "pw");
    TScriptedPrompts prompts;
    auto form = MakeForm(env, prompts);
    FocusRow(*form, 0);
    prompts.AnswerDialog(TypePassword("pw"));
    // Answers are used in the order the program asks, and this one belongs to the confirmation
    // that follows a correct password.
    prompts.AnswerMessage(mbCancel);
    Action(*form, "Delete2")->trigger();
    QCOMPARE(prompts.Dialogs[0].Title, QString("Delete Password Base"));
    QCOMPARE(Dialog<TForm4>(*form)->Label1->text(), QString("Enter Password to Delete the Base"));
    QCOMPARE(prompts.MessageTexts(), QStringList{"Delete Password Base \"Home\"?"});
    QCOMPARE(prompts.Messages[0].Buttons, mbOK | mbCancel);
    QCOMPARE(ReadCatalogue(env).size(), std::size_t(2));  // Cancel deletes nothing

    prompts.ClearLog();
    FocusRow(*form, 0);
    prompts.AnswerDialog(TypePassword("pw"));
    prompts.AnswerMessage(mbOK);
    Action(*form, "Delete3")->trigger();
    QVERIFY(prompts.AllAnswered());
    QCOMPARE(form->Tree().TopLevelCount(), 1);
    const auto catalogue = ReadCatalogue(env);
    QCOMPARE(catalogue.size(), std::size_t(1));
    QCOMPARE(catalogue[0].Name, std::string("Work"));
    QVERIFY(std::filesystem::exists(env.File("tarnb0.dat")));  // only the entry goes
}

// users.dat is checked before the password is asked; a sync tool or a second machine may add a base
// while the user types it or looks at the confirmation.
void BaseManagementTest::DeleteKeepsAnEntryAnotherProgramAddedWhileAsking() {
    TTestEnvironment env;
    WriteCatalogue(env, {{"Home", "tarnb0.dat"}, {"Work", "tarnb1.dat"}});
    WriteBase(env, "tarnb0.dat", SampleBaseText(), "pw");
    TScriptedPrompts prompts;
    auto form = MakeForm(env, prompts);
    FocusRow(*form, 0);
    // The script runs while the password dialog is open, so the third entry appears after the
    // program has looked at users.dat and before it writes. TypePassword only builds a script,
    // which is then run on the same dialog.
    prompts.AnswerDialog([&env](QDialog& dialog) {
        WriteCatalogue(env, {{"Home", "tarnb0.dat"}, {"Work", "tarnb1.dat"}, {"Added", "tarnb2.dat"}});
        return TypePassword("pw")(dialog);
    });
    prompts.AnswerMessage(mbOK);
    // This second answer may stay unused, which is why the test does not ask for AllAnswered.
    prompts.AnswerMessage(mbOK);  // told the list was read again, if it says so
    Action(*form, "Delete3")->trigger();
    // Only the survival of the added entry is demanded. Whether "Home" was deleted or the deletion
    // was given up is left open.
    bool added = false;
    for (const auto& entry : ReadCatalogue(env)) added = added || entry.Name == "Added";
    QVERIFY2(added, "the entry another program added is gone from users.dat");
}

// The user gets the same message whether the password is wrong or the base file is missing, and in
// neither case is a confirmation shown.
void BaseManagementTest::DeleteWithWrongPasswordDeletesNothing() {
    TTestEnvironment env;
    WriteCatalogue(env, {{"Home", "tarnb0.dat"}, {"Lost", "tarnb9.dat"}});
    WriteBase(env, "tarnb0.dat", SampleBaseText(), "pw");
    TScriptedPrompts prompts;
    auto form = MakeForm(env, prompts);
    for (int row : {0, 1}) {  // a wrong password, and an entry whose file is missing
        FocusRow(*form, row);
        prompts.AnswerDialog(TypePassword("pw2"));
        Action(*form, "Delete2")->trigger();
    }
    // "pw" is right for the first base, but this row names tarnb9.dat, which does not exist, so
    // there is nothing the password could open.
    FocusRow(*form, 1);
    prompts.AnswerDialog(TypePassword("pw"));
    Action(*form, "Delete2")->trigger();
    // The exact list also proves that no confirmation appeared, since its text would be a fourth
    // entry.
    QCOMPARE(prompts.MessageTexts(),
             QStringList({"Wrong Password !", "Wrong Password !", "Wrong Password !"}));
    QCOMPARE(ReadCatalogue(env).size(), std::size_t(2));
    QVERIFY(prompts.AllAnswered());
}

void BaseManagementTest::DeleteThatCannotFinishKeepsTheEntry_data() {
    QTest::addColumn<bool>("openElsewhere");  // else users.dat cannot be written
    QTest::newRow("base open in another program") << true;
    QTest::newRow("catalogue cannot be written") << false;
}

// A deletion that fails must leave the entry in users.dat and in the window alike. One row holds
// the base's lock, the other makes the catalogue write fail after the user has confirmed.
void BaseManagementTest::DeleteThatCannotFinishKeepsTheEntry() {
    QFETCH(bool, openElsewhere);
    TTestEnvironment env;
    WriteCatalogue(env, {{"Home", "tarnb0.dat"}, {"Work", "tarnb1.dat"}});
    WriteBase(env, "tarnb0.dat", SampleBaseText(), "pw");
    TScriptedPrompts prompts;
    auto form = MakeForm(env, prompts);
    // Declared outside the branch so that the lock is held until the test ends, and so during the
    // whole deletion.
    std::optional<TBaseLock> other;
    if (openElsewhere) {
        other = TBaseLock::TryAcquire(env.File("tarnb0.dat"));
        QVERIFY(other);
    } else {
        // Fails each rename, so the new users.dat cannot take the place of the old one, which
        // stays whole.
        SetWriteFaultHook([](std::string_view step) { return step == "rename" ? EACCES : 0; });
        prompts.AnswerMessage(mbOK);  // the deletion is confirmed
    }
    FocusRow(*form, 0);
    prompts.AnswerDialog(TypePassword("pw"));
    Action(*form, "Delete2")->trigger();
    // The hook outlives this function unless it is cleared, and the checks below may return early.
    SetWriteFaultHook(nullptr);
    QVERIFY(prompts.AllAnswered());
    QCOMPARE(prompts.Messages.back().Kind, TMessageKind::Error);
    QCOMPARE(ReadCatalogue(env).size(), std::size_t(2));
    // The window lists what users.dat lists.
    QCOMPARE(form->Tree().TopLevelCount(), 2);
    // The entry must be back in its old place and still name its file, not merely be counted.
    QCOMPARE(form->Tree().TopLevel(0)->Record.Name, std::string("Home"));
    QCOMPARE(form->Tree().TopLevel(0)->Record.Password, std::string("tarnb0.dat"));
}

// Changing the master password affects the session first and the file only on saving. The dialog
// is reached through a button and two menu actions in turn, and they must all lead to the same
// change.
void BaseManagementTest::MasterPasswordChange() {
    TTestEnvironment env;
    WriteCatalogue(env, {{"Home", "tarnb0.dat"}});
    WriteBase(env, "tarnb0.dat", SampleBaseText(), "old");
    TScriptedPrompts prompts;
    auto form = MakeForm(env, prompts);
    FocusRow(*form, 0);
    prompts.AnswerDialog(TypePassword("old"));
    Click(*form, "SpeedButton11");
    QCOMPARE(form->ProgramMode(), 1);

    // OK without editing: the dialog showed the current password twice and no name row.
    bool nameRowHidden = false;
    QString shown, shownAgain;
    prompts.AnswerDialog([&](QDialog& dialog) {
        // Taken inside the script, because the dialog is put back to its usual form once it
        // closes. isHidden reports the row's own state and does not depend on whether its window
        // is shown.
        nameRowHidden = dialog.findChild<QLineEdit*>("Edit1")->isHidden();
        shown = TScriptedPrompts::Text(dialog, "Edit2");
        shownAgain = TScriptedPrompts::Text(dialog, "Edit3");
        return TScriptedPrompts::ClickButton(dialog, "Button1");
    });
    Click(*form, "SpeedButton3");
    QCOMPARE(prompts.Dialogs.back().Title, QString("New Password"));
    QVERIFY(nameRowHidden);
    QCOMPARE(shown, QString("old"));
    QCOMPARE(shownAgain, QString("old"));
    QVERIFY(!form->IsModified());

    // A new password that is refused keeps the old one; a good one marks the base modified.
    prompts.AnswerDialog(FillNewBase("", QString(60, 'x'), QString(60, 'x')));
    Action(*form, "ChangePassword2")->trigger();
    QCOMPARE(std::string(form->Session().Password()), std::string("old"));
    QVERIFY(!form->IsModified());
    prompts.AnswerDialog(FillNewBase("", "new", "new"));
    Action(*form, "SetMainPassword1")->trigger();
    QCOMPARE(std::string(form->Session().Password()), std::string("new"));
    QVERIFY(form->IsModified());
    TStringList lines;
    QVERIFY(testing::ReadBase(env.File("tarnb0.dat"), "old", lines).Decoded);  // not written until saved
    // Saves the base. From here on the file decodes with the new password and no longer with the
    // old one.
    Click(*form, "SpeedButton1");
    QVERIFY(!testing::ReadBase(env.File("tarnb0.dat"), "old", lines).Decoded);
    QVERIFY(testing::ReadBase(env.File("tarnb0.dat"), "new", lines).Decoded);
}

// One TForm5 object serves both for creating a base and for changing its password. The change
// rearranges it, so title, positions and hidden rows must be put back, or the next creation would
// show the wrong dialog.
void BaseManagementTest::MasterPasswordDialogIsRestored() {
    TTestEnvironment env;
    TScriptedPrompts prompts;
    auto form = MakeForm(env, prompts);
    TForm5& dialog = *Dialog<TForm5>(*form);
    // Noted before the dialog is first used, so these are the positions it was built with.
    const QPoint label2 = dialog.Label2->pos(), edit3 = dialog.Edit3->pos();
    // A base has to be open before its password can be changed.
    prompts.AnswerDialog(FillNewBase("Home", "pw", "pw"));
    Click(*form, "SpeedButton12");
    QPoint movedEdit3;
    prompts.AnswerDialog([&](QDialog& d) {
        movedEdit3 = d.findChild<QLineEdit*>("Edit3")->pos();
        return TScriptedPrompts::ClickButton(d, "Button2");
    });
    Click(*form, "SpeedButton3");
    // During the change the field sits 16 pixels higher, so one at y 100 would be at 84. This also
    // shows that the dialog really was rearranged, without which the checks of its restoration
    // would prove nothing.
    QCOMPARE(movedEdit3, edit3 - QPoint(0, 16));
    QCOMPARE(dialog.windowTitle(), QString("New Password Base"));
    QCOMPARE(dialog.Label2->pos(), label2);
    QCOMPARE(dialog.Edit3->pos(), edit3);
    QVERIFY(!dialog.Edit1->isHidden() && !dialog.Label1->isHidden());
    QVERIFY(!form->IsModified());  // Cancel changes nothing
}

QTEST_MAIN(BaseManagementTest)
#include "base_management_test.moc"
