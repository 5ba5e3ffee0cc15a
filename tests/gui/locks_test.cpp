// One running program per program directory, and no open base written behind the window's back.
#include <QDir>
#include <QTest>
#include <QToolButton>

#include "program_lock.h"
#include "single_instance.h"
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
        form->SpeedButton11->click();
        QCOMPARE(form->ProgMode, 0);
        QCOMPARE(prompts.MessageTexts().size(), 1);
        QVERIFY(prompts.MessageTexts()[0].contains("another program"));
        other->Release();

        FocusRow(*form, 0);
        prompts.AnswerDialog(TypePassword("pw"));
        form->SpeedButton11->click();
        QCOMPARE(form->ProgMode, 1);
        QVERIFY(!TBaseLock::TryAcquire(env.File("tarnb0.dat")).has_value());
        form->SpeedButton2->click();
        QCOMPARE(form->ProgMode, 0);
        QVERIFY(form->BasePassword.empty());  // wiped with the closed base
        QVERIFY(TBaseLock::TryAcquire(env.File("tarnb0.dat")).has_value());
    }
};

QTEST_MAIN(LocksTest)
#include "locks_test.moc"
