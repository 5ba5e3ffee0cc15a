// The command line tool's commands, run in-process, must leave no copy of a password, of the master
// password or of a base's text in memory given back to the heap. Like the window's test of the same
// kind, this program replaces operator new and delete and searches every block freed during a scan.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <istream>
#include <new>
#include <ostream>

#include "cli/cli_commands.h"
#include "cli/cli_options.h"
#include "cli/fd_streams.h"
#include "common/base_files.h"
#include "common/files.h"
#include "common/freed_memory_scan.h"
#include "common/sample_bases.h"
#include "core/format/base_text.h"
#include "core/security/secure_string.h"

namespace tarnwick {
namespace {

// Runs the tool's commands inside the test process, each between the start and the stop of a
// freed-memory scan, and then expects a clean exit status and no freed block with a secret in it.
// SetUp lays out a fresh folder for each test: password files, a base's text to import, and an
// empty base listed in the catalogue. A test has to import first, because the commands after it
// work on the base that import filled. Within a test the commands share that folder, so each one
// sees what the earlier ones wrote.
class CliSecrets : public ::testing::Test {
protected:
    void SetUp() override {
        testing::WriteBytes(dir_ / "base.txt", JoinLines(testing::SecretBaseLines()));
        testing::WriteBytes(dir_ / "pw", std::string(testing::kScanMaster) + "\n");
        // Same bytes as pw, but handed over as stdin, for the case that reads its password from
        // "-".
        testing::WriteBytes(dir_ / "pw-then-nothing", std::string(testing::kScanMaster) + "\n");
        // Empty until a test's first import fills it and puts it under the master password.
        testing::WriteBytes(dir_ / "tarnb0.dat", "");
        testing::WriteCatalogue(dir_.Path(), {{"Home", "tarnb0.dat"}});
    }

    // Runs the command as main does, stdin from the file, stdout to /dev/null, scanning all the while.
    int Scan(const std::vector<std::string>& args, const std::string& input) {
        const int inFd = ::open((dir_ / input).c_str(), O_RDONLY | O_CLOEXEC);
        const int outFd = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
        // EXPECT and not ASSERT: gtest's ASSERT macros return without a value, which a function
        // returning int cannot do.
        EXPECT_GE(inFd, 0);
        EXPECT_GE(outFd, 0);
        int status = -1;
        testing::StartFreedMemoryScan();
        {
            // The options, buffers and streams live in this inner block so that they are destroyed
            // before the scan stops: what their destructors free is searched too.
            const cli::TOptions options = cli::ParseCommandLine(args).Options;
            cli::TFdInBuf inBuffer(inFd);
            cli::TFdOutBuf outBuffer(outFd);
            std::istream in(&inBuffer);
            std::ostream out(&outBuffer);
            status = cli::RunCommand(options, dir_.Path(), in, out, std::cerr);
            // Flushed while the scan still runs and outFd is still open.
            out.flush();
        }
        testing::StopFreedMemoryScan();
        ::close(inFd);
        ::close(outFd);
        return status;
    }

    testing::TTempDir dir_;
};

TEST_F(CliSecrets, ImportExportShowAndAnalyzeLeaveNoSecretInFreedMemory) {
    const std::string pw = "--password-file=" + (dir_ / "pw").string();
    struct TCase {
        std::vector<std::string> Args;
        std::string Input;
    };
    // Order matters: the first import fills the empty base that the export, show and analyze cases
    // then open.
    const TCase cases[] = {
        {{"import", "Home", pw}, "base.txt"},
        {{"export", "Home", pw}, "base.txt"},
        {{"show", "Home", "--show-passwords", pw}, "base.txt"},
        {{"show", "Home", "--password-file", "-"}, "pw-then-nothing"},
        {{"analyze", "Home", pw}, "base.txt"},
        {{"analyze", "Home", "--json", pw}, "base.txt"},
        {{"import", "Home", pw}, "base.txt"},  // over the base of the first import, under its password
    };
    for (const TCase& c : cases) {
        EXPECT_EQ(Scan(c.Args, c.Input), cli::kExitOk) << c.Args[0];
        EXPECT_EQ(testing::FreedSecretBlocks(), 0)
            << c.Args[0] << ": heap blocks freed with a secret in them";
    }
    // Reads the base back after the second import, outside any scan: the lines must equal those of
    // base.txt, so the clean results above come from commands that really stored the secrets.
    TStringList lines;
    ASSERT_TRUE(testing::ReadBase(dir_ / "tarnb0.dat", testing::kScanMaster, lines).Decoded);
    EXPECT_EQ(JoinLines(lines), JoinLines(testing::SecretBaseLines()));
    WipeStrings(lines);
}

TEST_F(CliSecrets, RecordCommandsLeaveNoSecretInFreedMemory) {
    const std::string pw = "--password-file=" + (dir_ / "pw").string();
    // The new password begins with kLongSecret, so a whole copy of it left by add or edit contains
    // that text as well.
    testing::WriteBytes(dir_ / "new", std::string(testing::kLongSecret) + "-new\n");
    const std::string newPassword = "--new-password-file=" + (dir_ / "new").string();
    // ASSERT, since every case below needs a filled base.
    ASSERT_EQ(Scan({"import", "Home", pw}, "base.txt"), cli::kExitOk);
    // The reads come before the changes: get opens Mail/r3 at its old path, and only later does mv
    // take it to the top.
    const std::vector<std::string> cases[] = {
        {"ls", "Home", "Mail", "--json", pw},
        {"get", "Home", "Mail/r2", "--field", "password", pw},
        {"get", "Home", "Mail/r2", "--json", "--show-passwords", pw},
        {"get", "Home", "Mail/r3", "--field", "history", "--show-passwords", pw},
        {"search", "Home", "note", "--json", pw},
        {"show", "Home", "--json", "--show-passwords", pw},
        {"add", "Home", "Mail/new", newPassword, pw},
        {"edit", "Home", "Mail/r2", newPassword, "--reason", "scan", pw},
        {"mv", "Home", "Mail/r3", "/", pw},
        {"rm", "Home", "Mail/r4", pw},
    };
    for (const std::vector<std::string>& args : cases) {
        EXPECT_EQ(Scan(args, "base.txt"), cli::kExitOk) << args[0];
        EXPECT_EQ(testing::FreedSecretBlocks(), 0) << args[0] << ": heap blocks freed with a secret in them";
    }
}

TEST_F(CliSecrets, OtherFormatsLeaveNoSecretInFreedMemory) {
    const std::string pw = "--password-file=" + (dir_ / "pw").string();
    ASSERT_EQ(Scan({"import", "Home", pw}, "base.txt"), cli::kExitOk);
    // The exports come first because they write the out.csv and out.xml that the two imports read.
    const std::vector<std::vector<std::string>> cases = {
        {"export-csv", "Home", (dir_ / "out.csv").string(), pw},
        {"export-xml", "Home", (dir_ / "out.xml").string(), pw},
        {"export-csv", "Home", "-", pw},
        {"import-csv", "Home", (dir_ / "out.csv").string(), pw},
        {"import-xml", "Home", (dir_ / "out.xml").string(), pw},
    };
    for (const auto& args : cases) {
        EXPECT_EQ(Scan(args, "base.txt"), cli::kExitOk) << args[0];
        EXPECT_EQ(testing::FreedSecretBlocks(), 0) << args[0] << ": heap blocks freed with a secret in them";
    }
}

}  // namespace
}  // namespace tarnwick
