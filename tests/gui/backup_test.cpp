// Backups: the proposal and filter of the save dialog, the overwrite question, restoring a backup as a new
// base, a backup of an open base being its file as last saved, and failures reported.
#include <QDate>
#include <QDir>
#include <QTest>
#include <QToolButton>

#include "core/storage/file_io.h"
#include "gui/tree/tree_model.h"
#include "test_support.h"

using namespace tarnwick;
using namespace tarnwick::test;

namespace {

// Month, day and year are written without leading zeros, so on 5 March 2024 Today("Home") gives
// "Home (3-5-2024)". The extension is not part of it; tests that need the full file name add
// ".pbb" themselves.
QString Today(const QString& name) {
    const QDate d = QDate::currentDate();
    return QString("%1 (%2-%3-%4)").arg(name).arg(d.month()).arg(d.day()).arg(d.year());
}

// The starting point is a catalogue with the single entry "Home" and its base file under the
// password "pw". Form is declared last so that it is destroyed first, while the environment and
// prompts it was made with still exist.
struct TFixture {
    TTestEnvironment Env;
    TScriptedPrompts Prompts;
    std::unique_ptr<TMainForm> Form;
    TFixture() {
        WriteCatalogue(Env, {{"Home", "tarnb0.dat"}});
        WriteBase(Env, "tarnb0.dat", SampleBaseText(), "pw");
        Form = MakeForm(Env, Prompts);
    }
    // Only builds a path in the scratch folder; nothing is created there, so a test that needs an
    // existing file writes it first.
    QString Target(const QString& name) const { return QDir(Env.Scratch()).filePath(name); }
};

}  // namespace

// Qt Test runs each private slot as a test of its own, and a slot ending in _data supplies the
// rows for the one it is named after. Every test builds its own TFixture, so no catalogue, file or
// queued answer carries over to the next.
class BackupTest : public QObject {
    Q_OBJECT
private slots:
    void BackupOfAnEntryProposesNameAndDate();
    void ProposalForANameWithASlashIsAFileName();
    void RestoredNameStaysOneLine();
    void ExistingTargetIsConfirmed_data();
    void ExistingTargetIsConfirmed();
    void BackupOfAnOpenBaseIsItsFileAsLastSaved();
    void RestoreMakesANewBaseThatOpensWithTheOldPassword();
    void RestoringTwiceMakesTwoBases();
    void FailuresAreReported();
    void NothingFocusedNothingAsked();
    void ABackupNeverReplacesTheProgramsOwnFiles();
};

void BackupTest::BackupOfAnEntryProposesNameAndDate() {
    TFixture f;
    FocusRow(*f.Form, 0);
    // Answers are queued before the click, because the command asks for the file and finishes its
    // work before Click returns.
    f.Prompts.AnswerSaveFile(f.Target("copy.pbb"));
    Click(*f.Form, "SpeedButton4");
    QCOMPARE(f.Prompts.FileRequests.size(), std::size_t(1));
    const TFileDialogRequest& request = f.Prompts.FileRequests[0].Request;
    QVERIFY(f.Prompts.FileRequests[0].Save);
    QCOMPARE(request.Title, QString("BackUp Password Base"));
    QCOMPARE(request.ProposedPath, Today("Home"));
    QCOMPARE(request.DefaultExtension, QString("pbb"));
    QCOMPARE(request.Filter, QString("BackUp files (*.pbb)|*.pbb|All files (*.*)|*.*"));
    // Compared byte for byte: the backup is a plain copy of the base's file, made here without the
    // password being asked for.
    QCOMPARE(ReadWholeFile(std::filesystem::path(f.Target("copy.pbb").toStdString())),
             ReadWholeFile(f.Env.File("tarnb0.dat")));
    QVERIFY(f.Prompts.Messages.empty());
}

// A slash in the proposal would be read as a folder separator, so "Bank/Card" is proposed as
// "Bank_Card" followed by the date.
void BackupTest::ProposalForANameWithASlashIsAFileName() {
    TFixture f;
    WriteCatalogue(f.Env, {{"Bank/Card", "tarnb0.dat"}});
    // The form was made while the catalogue still said "Home", so the rewritten one has to be
    // shown before its row can be focused.
    f.Form->ShowBases();
    FocusRow(*f.Form, 0);
    // The file dialog gives back the proposal in the folder the user is in, with the default extension.
    const QString chosen = f.Target(Today("Bank_Card") + ".pbb");
    f.Prompts.AnswerSaveFile(chosen);
    Click(*f.Form, "SpeedButton4");
    QCOMPARE(f.Prompts.FileRequests[0].Request.ProposedPath, Today("Bank_Card"));
    QVERIFY(f.Prompts.Messages.empty());
    QCOMPARE(ReadWholeFile(std::filesystem::path(chosen.toStdString())),
             ReadWholeFile(f.Env.File("tarnb0.dat")));
}

// Carriage return and line feed each become one space, which is why "two\r\nlines" ends up with
// two spaces between the words.
void BackupTest::RestoredNameStaysOneLine() {
    TFixture f;
    const QString backup = f.Target("two\r\nlines.pbb");
    WriteFileAtomic(std::filesystem::path(backup.toStdString()), ReadWholeFile(f.Env.File("tarnb0.dat")));
    f.Prompts.AnswerOpenFile(backup);
    Action(*f.Form, "LoadBackUp1")->trigger();
    const auto catalogue = ReadCatalogue(f.Env);
    QCOMPARE(catalogue.size(), std::size_t(2));
    QCOMPARE(catalogue[1].Name, std::string("two  lines"));
    QCOMPARE(catalogue[1].File, std::string("tarnb1.dat"));
    QCOMPARE(f.Form->Tree().TopLevel(1)->Record.Name, std::string("two  lines"));
}

void BackupTest::ExistingTargetIsConfirmed_data() {
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("replaced");
    QTest::newRow("OK replaces") << int(mbOK) << true;
    QTest::newRow("Cancel keeps") << int(mbCancel) << false;
}

// The old content is a text that no base file equals. Checking against both the base and the old
// text also catches a target left half written, which would match neither.
void BackupTest::ExistingTargetIsConfirmed() {
    QFETCH(int, answer);
    QFETCH(bool, replaced);
    TFixture f;
    const QString target = f.Target(Today("Home") + ".pbb");
    WriteFileAtomic(std::filesystem::path(target.toStdString()), "older backup");
    FocusRow(*f.Form, 0);
    f.Prompts.AnswerSaveFile(target);
    f.Prompts.AnswerMessage(answer);
    Action(*f.Form, "MakeBackUp1")->trigger();
    QCOMPARE(f.Prompts.MessageTexts(), QStringList{"File \"" + target + "\" exists. Save ?"});
    QCOMPARE(f.Prompts.Messages[0].Buttons, mbOK | mbCancel);
    const std::string now = ReadWholeFile(std::filesystem::path(target.toStdString()));
    QCOMPARE(now == ReadWholeFile(f.Env.File("tarnb0.dat")), replaced);
    QCOMPARE(now == "older backup", !replaced);
}

void BackupTest::BackupOfAnOpenBaseIsItsFileAsLastSaved() {
    TFixture f;
    // Read before the base is opened, so the later comparison is with the bytes on disk before any
    // change.
    const std::string saved = ReadWholeFile(f.Env.File("tarnb0.dat"));
    FocusRow(*f.Form, 0);
    f.Prompts.AnswerDialog(TypePassword("pw"));
    Click(*f.Form, "SpeedButton11");
    Action(*f.Form, "SecretMode1")->trigger();  // an unsaved change
    f.Prompts.AnswerSaveFile(f.Target("open.pbb"));
    Action(*f.Form, "BackUp2")->trigger();
    QCOMPARE(f.Prompts.FileRequests[0].Request.ProposedPath, Today("Home"));
    QCOMPARE(ReadWholeFile(std::filesystem::path(f.Target("open.pbb").toStdString())), saved);
    // The backup neither saved the pending change nor dropped it.
    QVERIFY(f.Form->IsModified());
}

void BackupTest::RestoreMakesANewBaseThatOpensWithTheOldPassword() {
    TFixture f;
    // The name has two dots to show that only the last extension is cut: "archive.2004.pbb"
    // becomes "archive.2004". The new file is tarnb1.dat, as tarnb0.dat is taken.
    const QString backup = f.Target("archive.2004.pbb");
    WriteFileAtomic(std::filesystem::path(backup.toStdString()), ReadWholeFile(f.Env.File("tarnb0.dat")));
    f.Prompts.AnswerOpenFile(backup);
    Action(*f.Form, "LoadBackUp1")->trigger();
    QCOMPARE(f.Prompts.FileRequests[0].Request.Title, QString("Load BackUp"));
    QVERIFY(!f.Prompts.FileRequests[0].Save);
    const auto catalogue = ReadCatalogue(f.Env);
    QCOMPARE(catalogue.size(), std::size_t(2));
    QCOMPARE(catalogue[1].Name, std::string("archive.2004"));
    QCOMPARE(catalogue[1].File, std::string("tarnb1.dat"));
    // The restored entry gets the focus, so the click below opens it and not "Home".
    QCOMPARE(f.Form->FocusedNode(), f.Form->Tree().TopLevel(1));
    f.Prompts.AnswerDialog(TypePassword("pw"));
    Click(*f.Form, "SpeedButton11");
    QCOMPARE(f.Form->ProgramMode(), 1);
    QCOMPARE(f.Form->Session().Name(), std::string("archive.2004"));
    // Finding a record of the sample text shows that the content was decrypted, not just that a
    // base was opened.
    QVERIFY(FindByName(*f.Form, "Webmail"));
}

// Entries may share a name, but each must have a file of its own, or saving one would overwrite
// the other.
void BackupTest::RestoringTwiceMakesTwoBases() {
    TFixture f;
    const QString backup = f.Target("plain");  // no extension: the whole name
    WriteFileAtomic(std::filesystem::path(backup.toStdString()), "");
    for (int i = 0; i < 2; ++i) {
        f.Prompts.AnswerOpenFile(backup);
        Action(*f.Form, "LoadBackUp1")->trigger();
    }
    const auto catalogue = ReadCatalogue(f.Env);
    QCOMPARE(catalogue.size(), std::size_t(3));
    QCOMPARE(catalogue[1].Name, std::string("plain"));
    QCOMPARE(catalogue[2].Name, std::string("plain"));
    QVERIFY(catalogue[1].File != catalogue[2].File);
    // A backup of a base never written is empty and opens with any password.
    f.Prompts.AnswerDialog(TypePassword("whatever"));
    Click(*f.Form, "SpeedButton11");
    QCOMPARE(f.Form->ProgramMode(), 1);
}

void BackupTest::FailuresAreReported() {
    TFixture f;
    WriteCatalogue(f.Env, {{"Home", "tarnb0.dat"}, {"Lost", "tarnb9.dat"}});
    f.Form->ShowBases();
    FocusRow(*f.Form, 1);  // its file is missing
    f.Prompts.AnswerSaveFile(f.Target("lost.pbb"));
    Click(*f.Form, "SpeedButton4");
    QCOMPARE(f.Prompts.Messages.size(), std::size_t(1));
    QCOMPARE(f.Prompts.Messages[0].Kind, TMessageKind::Error);
    QVERIFY(f.Prompts.Messages[0].Text.contains("backup could not be made"));
    // A failed backup must not leave an empty file behind that could pass for a good one.
    QVERIFY(!QFile::exists(f.Target("lost.pbb")));

    // Without this the first failure would still be in the log, and the count of one below would
    // not hold.
    f.Prompts.ClearLog();
    f.Prompts.AnswerOpenFile(f.Target("no such backup.pbb"));
    Action(*f.Form, "LoadBackUp1")->trigger();
    QCOMPARE(f.Prompts.Messages.size(), std::size_t(1));
    QVERIFY(f.Prompts.Messages[0].Text.contains("could not be restored"));
    // The failed restore added no entry, neither in the stored catalogue nor in the tree.
    QCOMPARE(ReadCatalogue(f.Env).size(), std::size_t(2));
    QCOMPARE(f.Form->Tree().TopLevelCount(), 2);
}

void BackupTest::NothingFocusedNothingAsked() {
    TFixture f;
    Click(*f.Form, "SpeedButton4");
    QVERIFY(f.Prompts.FileRequests.empty());
    f.Prompts.AnswerSaveFile(QString());  // cancelled dialog
    FocusRow(*f.Form, 0);
    Click(*f.Form, "SpeedButton4");
    // Shows that the second click did ask for a file, so the silence checked next comes from
    // cancelling and not from a command that did nothing.
    QVERIFY(f.Prompts.AllAnswered());
    QVERIFY(f.Prompts.Messages.empty());
}

// A backup chosen over another base or the catalogue would put one base's bytes in place of theirs.
void BackupTest::ABackupNeverReplacesTheProgramsOwnFiles() {
    TFixture f;
    WriteCatalogue(f.Env, {{"Home", "tarnb0.dat"}, {"Work", "tarnb1.dat"}});
    WriteBase(f.Env, "tarnb1.dat", SampleBaseText(), "other");
    // A new form is made so that it starts with both bases in the catalogue.
    f.Form = MakeForm(f.Env, f.Prompts);
    for (const char* name : {"tarnb1.dat", "users.dat"}) {
        const std::string before = ReadWholeFile(f.Env.File(name));
        FocusRow(*f.Form, 0);
        f.Prompts.AnswerSaveFile(QString::fromStdString(f.Env.File(name).string()));
        // The question is answered with OK on purpose: the refusal has to hold even after the user
        // agreed to overwrite.
        f.Prompts.AnswerMessage(mbOK);  // "exists. Save ?"
        Action(*f.Form, "MakeBackUp1")->trigger();
        QCOMPARE(ReadWholeFile(f.Env.File(name)), before);
        // The log is not cleared between the two passes, so only the last message belongs to the
        // current one.
        QVERIFY(f.Prompts.Messages.back().Text.startsWith("The backup could not be made."));
    }
}

// Supplies main with the application object that widgets need. The moc output is included below
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(BackupTest)
#include "backup_test.moc"
