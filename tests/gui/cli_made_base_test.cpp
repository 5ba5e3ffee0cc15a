// A base made and changed with tarnwick-cli alone opens in the window with the same tree and histories.
#include <sys/wait.h>
#include <QAbstractItemModel>
#include <QTemporaryDir>
#include <QTest>
#include <cstdio>

#include "common/files.h"
#include "gui/tree/tree_view.h"
#include "test_support.h"

using namespace tarnwick;
using namespace tarnwick::test;

namespace {

// Runs the real tarnwick-cli on the test's program directory; its exit status.
int RunCli(const TTestEnvironment& env, const QString& secrets, const std::string& args) {
    // The CLI path is a string literal joined on at compile time. Single quotes keep paths with
    // spaces whole, while args goes to the shell as it is, so its own quoting works. With
    // /dev/null as input, a question from the program meets end of file and does not wait for a
    // terminal.
    const std::string command = "'" TARNWICK_CLI_PATH "' --dir '" + env.Dir().string() +
                                "' --password-file '" + secrets.toStdString() + "/master' " + args +
                                " </dev/null";
    // system gives an encoded wait status, in which exit code 1 appears as 256 on Linux. Zero
    // still means success, so callers compare with 0 only.
    return ::system(command.c_str());
}

}  // namespace

// Checks that the command line and the window agree on the file format: the CLI alone writes the
// base, then the window opens it and is compared with what the commands asked for.
class CliMadeBaseTest : public QObject {
    Q_OBJECT
private slots:
    void WindowShowsWhatTheCommandLineMade();
};

void CliMadeBaseTest::WindowShowsWhatTheCommandLineMade() {
    TTestEnvironment env;
    QTemporaryDir secrets;
    // The line end is not part of the password: the window opens the base with plain "master"
    // further down.
    testing::WriteBytes(secrets.filePath("master").toStdString(), "master\n");
    testing::WriteBytes(secrets.filePath("old").toStdString(), "old secret\n");
    testing::WriteBytes(secrets.filePath("new").toStdString(), "new secret\n");
    const std::string dir = secrets.path().toStdString();
    // The order matters, since the later commands use what the earlier ones made. In the shell the
    // path reads Mail/Web\/mail, where the escaped slash belongs to the name: folder "Mail",
    // record "Web/mail". The loop ends at the first command that fails.
    for (const std::string& args : std::vector<std::string>{
             "create Home", "mkdir Home Mail",
             "add Home 'Mail/Web\\/mail' --user bob --description 'one line' "
             "--new-password-file '" +
                 dir + "/old'",
             "edit Home 'Mail/Web\\/mail' --user robert --reason 'left' --new-password-file '" + dir +
                 "/new'",
             "add Home Bank --user alice", "mv Home Bank Mail"})
        QCOMPARE(RunCli(env, secrets.path(), args), 0);

    TScriptedPrompts prompts;
    const std::unique_ptr<TMainForm> form = MakeForm(env, prompts);
    FocusRow(*form, 0);
    prompts.AnswerDialog(TypePassword("master"));
    Click(*form, "SpeedButton11");
    QCOMPARE(form->ProgramMode(), 1);

    const QAbstractItemModel* model = View(*form)->model();
    const QModelIndex root = model->index(0, 0);
    // Only "Mail" is left under the root, because "Bank" was added there and then moved.
    QCOMPARE(model->rowCount(root), 1);
    const QModelIndex mail = model->index(0, 0, root);
    QCOMPARE(model->data(mail).toString(), QString("Mail"));
    QCOMPARE(model->rowCount(mail), 2);
    QCOMPARE(model->data(model->index(0, 0, mail)).toString(), QString("Bank"));  // first in the folder
    QCOMPARE(model->data(model->index(1, 0, mail)).toString(), QString("Web/mail"));
    QCOMPARE(model->data(model->index(1, 1, mail), Qt::EditRole).toString(), QString("robert"));

    const TNode* record = FindByName(*form, "Web/mail");
    QVERIFY(record);
    QCOMPARE(record->Record.Password, std::string("new secret"));
    QCOMPARE(record->Record.Description, std::optional<TStringList>(TStringList{"one line"}));
    // One edit changed both user and password and makes a single history entry. The entry holds
    // the old values and the reason, the record the new ones.
    QCOMPARE(record->Record.History.size(), std::size_t{1});
    const THistoryPass& change = record->Record.History.front();
    QCOMPARE(change.UserName, std::string("bob"));
    QCOMPARE(change.Password, std::string("old secret"));
    QCOMPARE(change.Reason, TStringList{"left"});
    QVERIFY(change.ChangeDate > 0);
}

QTEST_MAIN(CliMadeBaseTest)
#include "cli_made_base_test.moc"
