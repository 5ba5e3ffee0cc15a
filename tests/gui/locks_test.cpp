// One running program per program directory, and no open base written behind the window's back: the
// program's claim on its folder, the open base's lock, and a folder that cannot be written.
#include <unistd.h>
#include <QDir>
#include <QFile>
#include <QTest>

#include "core/storage/program_lock.h"
#include "gui/main/single_instance.h"
#include "gui/tree/tree_view.h"
#include "test_support.h"

using namespace tarnwick;
using namespace tarnwick::test;

namespace {

// A program directory listing the base "Home" (tarnb0.dat, password "pw").
struct THomeFolder {
    TTestEnvironment Env;
    TScriptedPrompts Prompts;

    THomeFolder() {
        WriteCatalogue(Env, {{"Home", "tarnb0.dat"}});
        WriteBase(Env, "tarnb0.dat", SampleBaseText(), "pw");
    }
    QStringList Files() const { return QDir(Env.ProgramDir()).entryList(QDir::Files); }
    QByteArray BaseBytes() const {
        QFile file(Env.ProgramDir() + "/tarnb0.dat");
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("unreadable");
    }
    // A window on the folder, shown, so clicks reach its controls.
    std::unique_ptr<TMainForm> Window() {
        auto form = MakeForm(Env, Prompts);
        form->show();
        if (!QTest::qWaitForWindowExposed(form.get())) qWarning("the main window was not shown");
        return form;
    }
    // Home opened as a user does: its row clicked, Open clicked, the password typed.
    void OpenHome(TMainForm& form) {
        TVirtualTree* tree = View(form);
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {},
                          tree->visualRect(tree->model()->index(0, 0)).center());
        Prompts.AnswerDialog(TypePassword("pw"));
        Click(form, "SpeedButton11");
    }
    // The one message shown since the log was cleared, or an empty text when there were none or more.
    QString OnlyMessage() const {
        const QStringList texts = Prompts.MessageTexts();
        return texts.size() == 1 ? texts[0] : QString();
    }
};

// The folder and its two files readable only, as on read-only media, until the test ends.
struct TReadOnlyFolder : THomeFolder {
    TReadOnlyFolder() {
        for (const char* name : {"tarnb0.dat", "users.dat"})
            QFile::setPermissions(Env.ProgramDir() + "/" + name, QFile::ReadOwner);
        QFile::setPermissions(Env.ProgramDir(), QFile::ReadOwner | QFile::ExeOwner);
    }
    ~TReadOnlyFolder() {
        QFile::setPermissions(Env.ProgramDir(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    // Home opened under a read-only claim, with the message log cleared after.
    std::unique_ptr<TMainForm> HomeOpen(std::optional<TProgramLock>& claim) {
        if (!ClaimProgramDir(Env.ProgramDir(), Prompts, claim)) qWarning("the folder could not be claimed");
        auto form = Window();
        OpenHome(*form);
        Prompts.ClearLog();
        return form;
    }
    // A new master password typed into the change dialog: the base is modified.
    void ChangeMasterPassword(TMainForm& form) {
        Prompts.AnswerDialog([](QDialog& dialog) {
            TScriptedPrompts::SetText(dialog, "Edit2", "new");
            TScriptedPrompts::SetText(dialog, "Edit3", "new");
            return TScriptedPrompts::ClickButton(dialog, "Button1");
        });
        Click(form, "SpeedButton3");
    }
};

// Root writes into a read-only folder: those cases run as an ordinary user instead.
bool AsRoot() {
    return ::geteuid() == 0;
}

}  // namespace

class LocksTest : public QObject {
    Q_OBJECT
private slots:
    void SecondProgramIsRefusedWithoutTouchingFiles();
    void FolderIsFreeAgainOnceTheFirstProgramEnds();
    void BaseHeldByAnotherProgramDoesNotOpen();
    void OpenBaseHoldsItsLockUntilClosed();
    void UnmakeableLockFileIsNoWrongPassword();
    void ReadOnlyFolderIsClaimedWithAWarning();
    void ReadOnlyFolderOpensItsBasesForReading();
    void ReadOnlyFolderRefusesSavingAndKeepsTheChange();
    void ReadOnlyFolderClosingAfterAChange_data();
    void ReadOnlyFolderClosingAfterAChange();
};

void LocksTest::SecondProgramIsRefusedWithoutTouchingFiles() {
    THomeFolder home;
    const QStringList before = home.Files();
    std::optional<TProgramLock> first, second;
    QVERIFY(ClaimProgramDir(home.Env.ProgramDir(), home.Prompts, first));
    QVERIFY(first.has_value());
    QVERIFY(home.Prompts.Messages.empty());

    QVERIFY(!ClaimProgramDir(home.Env.ProgramDir(), home.Prompts, second));
    QVERIFY(!second.has_value());
    QCOMPARE(home.OnlyMessage(), QString::fromUtf8(kAlreadyRunningMessage.data()));
    QCOMPARE(home.Prompts.Messages[0].Kind, TMessageKind::Error);
    first->Release();
    QCOMPARE(home.Files(), before);
}

void LocksTest::FolderIsFreeAgainOnceTheFirstProgramEnds() {
    THomeFolder home;
    const QStringList before = home.Files();
    std::optional<TProgramLock> first, second;
    QVERIFY(ClaimProgramDir(home.Env.ProgramDir(), home.Prompts, first));
    first->Release();
    QVERIFY(ClaimProgramDir(home.Env.ProgramDir(), home.Prompts, second));
    QVERIFY(home.Prompts.Messages.empty());
    second->Release();
    QCOMPARE(home.Files(), before);
}

void LocksTest::BaseHeldByAnotherProgramDoesNotOpen() {
    THomeFolder home;
    auto form = home.Window();
    std::optional<TBaseLock> other = TBaseLock::TryAcquire(home.Env.File("tarnb0.dat"));
    QVERIFY(other.has_value());  // say, tarnwick-cli importing into it right now
    home.OpenHome(*form);
    QCOMPARE(form->ProgramMode(), 0);
    QVERIFY(home.OnlyMessage().contains("another program"));

    other->Release();
    home.Prompts.ClearLog();
    home.OpenHome(*form);
    QCOMPARE(form->ProgramMode(), 1);
    QVERIFY(home.Prompts.Messages.empty());
}

void LocksTest::OpenBaseHoldsItsLockUntilClosed() {
    THomeFolder home;
    auto form = home.Window();
    home.OpenHome(*form);
    QCOMPARE(form->ProgramMode(), 1);
    QVERIFY(!TBaseLock::TryAcquire(home.Env.File("tarnb0.dat")).has_value());

    Click(*form, "SpeedButton2");
    QCOMPARE(form->ProgramMode(), 0);
    QVERIFY(std::string(form->Session().Password()).empty());  // wiped with the closed base
    QVERIFY(TBaseLock::TryAcquire(home.Env.File("tarnb0.dat")).has_value());
}

// Opening takes the base's lock first; a lock file that cannot be made is no wrong password.
void LocksTest::UnmakeableLockFileIsNoWrongPassword() {
    THomeFolder home;
    QVERIFY(QDir(home.Env.ProgramDir()).mkdir("tarnb0.dat.lock"));
    auto form = home.Window();
    home.OpenHome(*form);
    QCOMPARE(form->ProgramMode(), 0);
    const QString message = home.OnlyMessage();
    QVERIFY2(message.contains("lock file") && message.contains("Is a directory"), qPrintable(message));
    QVERIFY(!message.contains("Wrong Password"));
}

void LocksTest::ReadOnlyFolderIsClaimedWithAWarning() {
    if (AsRoot()) QSKIP("root writes into a read-only folder");
    TReadOnlyFolder folder;
    std::optional<TProgramLock> claim;
    QVERIFY(ClaimProgramDir(folder.Env.ProgramDir(), folder.Prompts, claim));
    QVERIFY(claim.has_value() && !claim->Writable());
    QVERIFY(folder.OnlyMessage().contains("cannot write in its folder"));
    QCOMPARE(folder.Prompts.Messages[0].Kind, TMessageKind::Warning);
}

void LocksTest::ReadOnlyFolderOpensItsBasesForReading() {
    if (AsRoot()) QSKIP("root writes into a read-only folder");
    TReadOnlyFolder folder;
    std::optional<TProgramLock> claim;
    QVERIFY(ClaimProgramDir(folder.Env.ProgramDir(), folder.Prompts, claim));
    folder.Prompts.ClearLog();
    auto form = folder.Window();
    folder.OpenHome(*form);
    QCOMPARE(form->ProgramMode(), 1);
    QVERIFY(FindByName(*form, "Webmail"));
    const QString message = folder.OnlyMessage();
    QVERIFY2(message.contains("open for reading only") && message.contains("Permission denied"),
             qPrintable(message));
    QCOMPARE(folder.Prompts.Messages[0].Kind, TMessageKind::Warning);
}

void LocksTest::ReadOnlyFolderRefusesSavingAndKeepsTheChange() {
    if (AsRoot()) QSKIP("root writes into a read-only folder");
    TReadOnlyFolder folder;
    const QByteArray saved = folder.BaseBytes();
    std::optional<TProgramLock> claim;
    auto form = folder.HomeOpen(claim);
    folder.ChangeMasterPassword(*form);
    QVERIFY(form->IsModified());

    Click(*form, "SpeedButton1");
    const QString message = folder.OnlyMessage();
    QVERIFY2(message.contains("open for reading only") && message.contains("Permission denied"),
             qPrintable(message));
    QCOMPARE(folder.Prompts.Messages[0].Kind, TMessageKind::Error);
    QVERIFY(form->IsModified());
    QCOMPARE(folder.BaseBytes(), saved);
}

void LocksTest::ReadOnlyFolderClosingAfterAChange_data() {
    QTest::addColumn<int>("answer");  // to "Save Password Base ?"
    QTest::addColumn<int>("modeAfter");
    QTest::addColumn<int>("messages");  // the question, and the refused save after Yes
    QTest::newRow("Yes cannot save: the base stays open") << int(mbYes) << 1 << 2;
    QTest::newRow("No closes it unsaved") << int(mbNo) << 0 << 1;
}

void LocksTest::ReadOnlyFolderClosingAfterAChange() {
    QFETCH(int, answer);
    QFETCH(int, modeAfter);
    QFETCH(int, messages);
    if (AsRoot()) QSKIP("root writes into a read-only folder");
    TReadOnlyFolder folder;
    const QByteArray saved = folder.BaseBytes();
    std::optional<TProgramLock> claim;
    auto form = folder.HomeOpen(claim);
    folder.ChangeMasterPassword(*form);

    folder.Prompts.AnswerMessage(answer);
    Click(*form, "SpeedButton2");
    QVERIFY(folder.Prompts.AllAnswered());
    QCOMPARE(form->ProgramMode(), modeAfter);
    const QStringList texts = folder.Prompts.MessageTexts();
    QCOMPARE(texts.size(), messages);
    if (messages > 1) QVERIFY(texts.last().contains("open for reading only"));
    QCOMPARE(folder.BaseBytes(), saved);
    QCOMPARE(folder.Files().size(), 2);  // no temporary left behind
}

QTEST_MAIN(LocksTest)
#include "locks_test.moc"
