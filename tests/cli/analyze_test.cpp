// tarnwick-cli analyze on the real binary: a base with every kind of finding, as text and as JSON.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstdio>

#include "common/base_files.h"
#include "common/files.h"
#include "common/tree_builder.h"
#include "core/format/password_list.h"
#include "core/storage/catalogue.h"

namespace tarnwick {
namespace {

using testing::AddNode;

// These values tie the fixture together: a constant given to two records makes them duplicates,
// and ExpectNoPassword searches the output for the same constants. Changing who uses which one
// changes the expected counts and order in both report tests.
constexpr char kStrong[] = "Kettle-Orbit-Plume-73-Quarry";
constexpr char kBankNow[] = "Velvet!Harbor^Minty-4418-Gust";
constexpr char kBankOld[] = "Lantern#Sorrel=Drift-9021";
constexpr char kRouter[] = "Copper*Fjord+Nimbus-5530";

struct TRun {
    int status;
    std::string out, err;
};

// SetUp runs before each test, so each one works on its own newly written base and catalogue.
class CliAnalyze : public ::testing::Test {
protected:
    void SetUp() override {
        TNodeTree tree;
        TNode* root = tree.AddChild(nullptr);
        root->Record.Kind = nkBase;
        TNode* mail = AddNode(tree, root, nkFolder, "Mail");
        // The cast to an integer and back cuts the fraction off Now(), leaving a whole day value
        // like the one EncodeDate gives Router.
        const TDateTime today = static_cast<TDateTime>(static_cast<long long>(Now()));
        auto add = [&](TNode* parent, const std::string& name, const std::string& password, TDateTime made) {
            TNode* node = AddNode(tree, parent, nkPassword, name);
            node->Record.Password = password;
            node->Record.ChangeDate = made;
            return node;
        };
        // The quote and the slash in these names exercise escaping in both output formats. The
        // shared password makes each record the other's duplicate.
        add(mail, "Web\"mail", kStrong, today);
        add(mail, "Wo/rk", kStrong, today);
        TNode* bank = add(root, "Bank", kBankNow, today);
        // Bank's former password is Shop's present one, so the finding falls on Shop and names
        // Bank, while Bank itself gets none.
        THistoryPass old;
        old.Password = kBankOld;
        old.ChangeDate = today;
        bank->Record.History.push_back(old);
        add(root, "Shop", kBankOld, today);
        add(root, "Forum", "123456", today);
        add(root, "Notes", "", today);
        add(root, "Router", kRouter, EncodeDate(2001, 2, 3));
        add(root, "Fine", "Walnut~Ember|Saga-7264-Ochre", today);
        tree.OrderID();
        testing::WriteBase(dir_ / "tarnb0.dat", SavePasswords(tree, 1), "master");
        TNodeTree catalogue;
        testing::AddCatalogueEntry(catalogue, "Home", "tarnb0.dat");
        SaveBase(dir_.Path(), catalogue);
        testing::WriteBytes(dir_ / "pw", "master\n");
        // Differs from the right password only in the case of its first letter.
        testing::WriteBytes(dir_ / "wrong", "Master\n");
    }

    TRun Run(const std::string& args) {
        // The shell parses this line, so args must arrive already quoted where needed. Standard
        // input is /dev/null, so a read from it ends at once instead of hanging the test. Standard
        // error goes to a file because popen captures only standard output.
        const std::string command = std::string("'") + TARNWICK_CLI_PATH + "' " + args + " --dir '" +
                                    dir_.Path().string() + "' </dev/null 2>'" + (dir_ / "stderr").string() +
                                    "'";
        FILE* pipe = ::popen(command.c_str(), "r");
        std::string out;
        char buffer[4096];
        for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
        const int status = ::pclose(pipe);
        // pclose waits for the command to end, so the stderr file is complete when it is read
        // here. A status of -1 means there was no normal exit.
        return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, out, testing::ReadBytes(dir_ / "stderr")};
    }
    // The leading space lets callers append the result straight to their arguments.
    std::string PasswordFile(const char* name = "pw") const {
        return " --password-file '" + (dir_ / name).string() + "'";
    }

    testing::TTempDir dir_;
};

// The last entry is only the beginning of Fine's password, so a partly printed one is caught too.
void ExpectNoPassword(const std::string& output) {
    for (const char* password : {kStrong, kBankNow, kBankOld, kRouter, "123456", "Walnut~Ember"})
        EXPECT_EQ(output.find(password), std::string::npos) << password;
}

TEST_F(CliAnalyze, TextReportWorstFirstWithCountsAndTheOtherRecords) {
    const TRun run = Run("analyze Home" + PasswordFile());
    ASSERT_EQ(run.status, 0) << run.err;
    // Mail is a folder and is not counted; of the 8 records, Bank and Fine have no finding. The
    // slash inside a name becomes \/ in the path, and the text format doubles that backslash,
    // giving Wo\\/rk, while the quote stays bare.
    EXPECT_EQ(run.out,
              "8 records: 1 empty, 2 reused, 1 reused from history, 1 weak, 1 old\n"
              "empty\t-\tNotes\n"
              "reused\t4\tMail/Web\"mail\n"
              "\tsame password as: Mail/Wo\\\\/rk\n"
              "reused\t4\tMail/Wo\\\\/rk\n"
              "\tsame password as: Mail/Web\"mail\n"
              "reused-from-history\t4\tShop\n"
              "\tan old password of: Bank\n"
              "weak\t0\tForum\n"
              "old\t4\tRouter\n"
              "\tlast changed: 2001-02-03\n");
    ExpectNoPassword(run.out);
    // A stricter age: every record made today is still young, Router is not.
    EXPECT_NE(Run("analyze Home --years 0" + PasswordFile()).out.find("old\t4\tRouter"), std::string::npos);
    // With no finding left, Router vanishes from the report altogether, so its bare name is
    // searched for.
    EXPECT_EQ(Run("analyze Home --years 30" + PasswordFile()).out.find("Router"), std::string::npos);
}

TEST_F(CliAnalyze, JsonParsesBackWithEveryField) {
    const TRun run = Run("analyze Home --json" + PasswordFile());
    ASSERT_EQ(run.status, 0) << run.err;
    ExpectNoPassword(run.out);
    QJsonParseError error;
    // fromJson also rejects trailing text, so standard output must hold one JSON document and
    // nothing else.
    const QJsonDocument document = QJsonDocument::fromJson(QByteArray::fromStdString(run.out), &error);
    ASSERT_EQ(error.error, QJsonParseError::NoError) << error.errorString().toStdString() << run.out;
    const QJsonObject top = document.object();
    EXPECT_EQ(top["records"].toInt(), 8);
    // No --years is passed, so this is the default limit.
    EXPECT_EQ(top["maxAgeYears"].toInt(), 2);
    const QJsonObject counts = top["counts"].toObject();
    EXPECT_EQ(counts["empty"].toInt(), 1);
    EXPECT_EQ(counts["reused"].toInt(), 2);
    EXPECT_EQ(counts["reusedFromHistory"].toInt(), 1);
    EXPECT_EQ(counts["weak"].toInt(), 1);
    EXPECT_EQ(counts["old"].toInt(), 1);

    const QJsonArray findings = top["findings"].toArray();
    // Six of the eight records have findings. The checks below pick them by position, so a wrong
    // size stops the test here.
    ASSERT_EQ(findings.size(), 6);
    QStringList paths;
    for (const QJsonValue& finding : findings) paths << finding.toObject()["path"].toString();
    // Same order as the text report. Parsing has removed JSON's own escaping, so the one backslash
    // left belongs to the path.
    EXPECT_EQ(paths, (QStringList{"Notes", "Mail/Web\"mail", "Mail/Wo\\/rk", "Shop", "Forum", "Router"}));
    const QJsonObject webmail = findings[1].toObject();
    EXPECT_EQ(webmail["findings"].toArray(), QJsonArray{"reused"});
    EXPECT_EQ(webmail["score"].toInt(), 4);
    EXPECT_EQ(webmail["sameAs"].toObject()["named"].toArray(), QJsonArray{"Mail/Wo\\/rk"});
    EXPECT_EQ(findings[3].toObject()["oldPasswordOf"].toObject()["named"].toArray(), QJsonArray{"Bank"});
    const QJsonObject forum = findings[4].toObject();
    EXPECT_EQ(forum["score"].toInt(), 0);
    EXPECT_LT(forum["guesses"].toDouble(), 1e3);
    EXPECT_EQ(findings[5].toObject()["lastChange"].toString(), "2001-02-03");
    EXPECT_FALSE(findings[0].toObject().contains("score"));  // an empty password has no strength
}

TEST_F(CliAnalyze, RefusesWrongUsageAndWrongPasswords) {
    // Status 2 stands for a command line that is refused, such as a missing base name or an option
    // of another command; status 1 for a well-formed command that fails on its password or base.
    const struct {
        std::string args;
        int status;
    } cases[] = {
        {"analyze" + PasswordFile(), 2},
        {"analyze Home --years two" + PasswordFile(), 2},
        {"analyze Home --years -1" + PasswordFile(), 2},
        {"export Home --json" + PasswordFile(), 2},  // show takes --json too
        {"show Home --years 3" + PasswordFile(), 2},
        {"analyze Home" + PasswordFile("wrong"), 1},
        {"analyze Nowhere" + PasswordFile(), 1},
    };
    for (const auto& c : cases) {
        const TRun run = Run(c.args);
        EXPECT_EQ(run.status, c.status) << c.args << "\n" << run.err;
        // A refused run must leave standard output empty, so a caller reading it never gets part
        // of a report.
        EXPECT_EQ(run.out, "") << c.args;
    }
}

}  // namespace
}  // namespace tarnwick
