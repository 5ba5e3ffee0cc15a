// One running program per program directory, and no open base written behind the window's back.
#include <unistd.h>
#include <QDir>
#include <QFile>
#include <QTest>
#include <QToolButton>
#include <QTreeView>

#include "core/storage/program_lock.h"
#include "gui/main/single_instance.h"
#include "test_support.h"

using namespace tarnwick;
using namespace tarnwick::test;

class LocksTest : public QObject {
    Q_OBJECT
private slots:
    void SecondProgramEndsWithoutTouchingFiles() {
        TTestEnvironment env;
        WriteCatalogue(env, {{"Home", "tarnb0.dat"}});
        const QStringList before = QDir(env.ProgramDir()).entryList(QDir::Files);
        TScriptedPrompts prompts;
        std::optional<TProgramLock> first;
        QVERIFY(ClaimProgramDir(env.ProgramDir(), prompts, first));
        QVERIFY(first.has_value());
        QCOMPARE(prompts.Messages.size(), 0u);

        std::optional<TProgramLock> second;
        QVERIFY(!ClaimProgramDir(env.ProgramDir(), prompts, second));
        QVERIFY(!second.has_value());
        QCOMPARE(prompts.MessageTexts(), QStringList{QString::fromUtf8(kAlreadyRunningMessage.data())});
        QCOMPARE(prompts.Messages[0].Kind, TMessageKind::Error);

        first->Release();  // the first one ends: the folder is free again
        QVERIFY(ClaimProgramDir(env.ProgramDir(), prompts, second));
        second->Release();
        QCOMPARE(QDir(env.ProgramDir()).entryList(QDir::Files), before);
    }

    void OpenBaseIsLockedUntilClosed() {
        TTestEnvironment env;
        WriteCatalogue(env, {{"Home", "tarnb0.dat"}});
        WriteBase(env, "tarnb0.dat", SampleBaseText(), "pw");
        TScriptedPrompts prompts;
        auto form = MakeForm(env, prompts);

        std::optional<TBaseLock> other = TBaseLock::TryAcquire(env.File("tarnb0.dat"));
        QVERIFY(other.has_value());  // say, tarnwick-cli importing into it right now
        FocusRow(*form, 0);
        prompts.AnswerDialog(TypePassword("pw"));
        Click(*form, "SpeedButton11");
        QCOMPARE(form->ProgramMode(), 0);
        QCOMPARE(prompts.MessageTexts().size(), 1);
        QVERIFY(prompts.MessageTexts()[0].contains("another program"));
        other->Release();

        FocusRow(*form, 0);
        prompts.AnswerDialog(TypePassword("pw"));
        Click(*form, "SpeedButton11");
        QCOMPARE(form->ProgramMode(), 1);
        QVERIFY(!TBaseLock::TryAcquire(env.File("tarnb0.dat")).has_value());
        Click(*form, "SpeedButton2");
        QCOMPARE(form->ProgramMode(), 0);
        QVERIFY(std::string(form->Session().Password()).empty());  // wiped with the closed base
        QVERIFY(TBaseLock::TryAcquire(env.File("tarnb0.dat")).has_value());
    }

    // Opening takes the base's lock first; a lock file that cannot be made is no wrong password.
    void UnmakeableLockFileIsNoWrongPassword() {
        TTestEnvironment env;
        WriteCatalogue(env, {{"Home", "tarnb0.dat"}});
        WriteBase(env, "tarnb0.dat", SampleBaseText(), "pw");
        QVERIFY(QDir(env.ProgramDir()).mkdir("tarnb0.dat.lock"));
        TScriptedPrompts prompts;
        auto form = MakeForm(env, prompts);
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        auto* tree = form->findChild<QTreeView*>("VST3");
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {},
                          tree->visualRect(tree->model()->index(0, 0)).center());
        prompts.AnswerDialog(TypePassword("pw"));
        QTest::mouseClick(form->findChild<QToolButton*>("SpeedButton11"), Qt::LeftButton);
        QCOMPARE(form->ProgramMode(), 0);
        QCOMPARE(prompts.MessageTexts().size(), 1);
        QVERIFY(!prompts.MessageTexts()[0].contains("Wrong Password"));
        QVERIFY(prompts.MessageTexts()[0].contains("lock file"));
        QVERIFY(prompts.MessageTexts()[0].contains("Is a directory"));
    }

    // As on read-only media: the program's folder and its files cannot be written. The bases still open,
    // the user is told why nothing can be saved, and every save is refused with that reason.
    void ReadOnlyFolderOpensForReading() {
        if (::geteuid() == 0) QSKIP("root writes into a read-only folder");
        TTestEnvironment env;
        WriteCatalogue(env, {{"Home", "tarnb0.dat"}});
        WriteBase(env, "tarnb0.dat", SampleBaseText(), "pw");
        const QByteArray saved = ReadAll(env, "tarnb0.dat");
        for (const char* name : {"tarnb0.dat", "users.dat"})
            QFile::setPermissions(env.ProgramDir() + "/" + name, QFile::ReadOwner);
        QFile::setPermissions(env.ProgramDir(), QFile::ReadOwner | QFile::ExeOwner);
        struct TWritableAgain {
            QString dir;
            ~TWritableAgain() {
                QFile::setPermissions(dir, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
            }
        } writableAgain{env.ProgramDir()};

        TScriptedPrompts prompts;
        std::optional<TProgramLock> program;
        QVERIFY(ClaimProgramDir(env.ProgramDir(), prompts, program));
        QVERIFY(program.has_value() && !program->Writable());
        QCOMPARE(prompts.Messages.size(), std::size_t(1));
        QCOMPARE(prompts.Messages[0].Kind, TMessageKind::Warning);
        QVERIFY(prompts.Messages[0].Text.contains("cannot write in its folder"));
        prompts.ClearLog();

        auto form = MakeForm(env, prompts);
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        auto* tree = form->findChild<QTreeView*>("VST3");
        auto* open = form->findChild<QToolButton*>("SpeedButton11");
        QVERIFY(tree && open);
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {},
                          tree->visualRect(tree->model()->index(0, 0)).center());
        prompts.AnswerDialog(TypePassword("pw"));
        QTest::mouseClick(open, Qt::LeftButton);
        QCOMPARE(form->ProgramMode(), 1);
        QVERIFY(FindByName(*form, "Webmail"));
        QCOMPARE(prompts.Messages.size(), std::size_t(1));
        QCOMPARE(prompts.Messages[0].Kind, TMessageKind::Warning);
        QVERIFY(prompts.Messages[0].Text.contains("open for reading only"));
        QVERIFY(prompts.Messages[0].Text.contains("Permission denied"));
        prompts.ClearLog();

        // A new master password, then Save: refused with the reason, and the change is kept.
        prompts.AnswerDialog([](QDialog& dialog) {
            TScriptedPrompts::SetText(dialog, "Edit2", "new");
            TScriptedPrompts::SetText(dialog, "Edit3", "new");
            return TScriptedPrompts::ClickButton(dialog, "Button1");
        });
        QTest::mouseClick(form->findChild<QToolButton*>("SpeedButton3"), Qt::LeftButton);
        QVERIFY(form->IsModified());
        QTest::mouseClick(form->findChild<QToolButton*>("SpeedButton1"), Qt::LeftButton);
        QCOMPARE(prompts.Messages.size(), std::size_t(1));
        QCOMPARE(prompts.Messages[0].Kind, TMessageKind::Error);
        QVERIFY(prompts.Messages[0].Text.contains("open for reading only"));
        QVERIFY(prompts.Messages[0].Text.contains("Permission denied"));
        QVERIFY(form->IsModified());
        prompts.ClearLog();

        // Closing: Yes cannot save, so the base stays open; No closes it unsaved.
        prompts.AnswerMessage(mbYes);
        QTest::mouseClick(form->findChild<QToolButton*>("SpeedButton2"), Qt::LeftButton);
        QCOMPARE(form->ProgramMode(), 1);
        QCOMPARE(prompts.MessageTexts().size(), 2);
        QVERIFY(prompts.MessageTexts()[1].contains("open for reading only"));
        prompts.AnswerMessage(mbNo);
        QTest::mouseClick(form->findChild<QToolButton*>("SpeedButton2"), Qt::LeftButton);
        QCOMPARE(form->ProgramMode(), 0);
        QVERIFY(prompts.AllAnswered());
        QCOMPARE(ReadAll(env, "tarnb0.dat"), saved);
        QCOMPARE(QDir(env.ProgramDir()).entryList(QDir::Files).size(), 2);
    }

private:
    static QByteArray ReadAll(const TTestEnvironment& env, const char* name) {
        QFile file(env.ProgramDir() + "/" + name);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("unreadable");
    }
};

QTEST_MAIN(LocksTest)
#include "locks_test.moc"
