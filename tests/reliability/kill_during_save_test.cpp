// A process that saves again and again is killed with SIGKILL at random moments. After every kill the
// file must open and hold exactly one version that was saved: never a mix, never a truncated file.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <random>
#include <thread>

#include "common/base_files.h"
#include "common/files.h"
#include "core/format/base_format.h"
#include "core/storage/base_bytes.h"
#include "core/storage/catalogue.h"
#include "core/storage/file_io.h"
#include "versions.h"

namespace tarnwick {
namespace {

using testing::TTempDir;

constexpr int kRounds = 200;
constexpr int kVersionsPerRound = 100000;  // each round saves fresh version numbers

// Starts save_loop, waits until it runs, lets it save for a random while and kills it. Its standard
// error goes to errorLog (a file, so a long sanitizer report cannot block it in a full pipe).
void RunAndKill(const std::string& what, const std::filesystem::path& dir, int first, std::mt19937& random,
                const std::filesystem::path& errorLog, int maxMicroseconds = 30000) {
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const std::string firstText = std::to_string(first);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::dup2(ready[1], STDOUT_FILENO);
        ::close(ready[0]);
        ::close(ready[1]);
        const int log = ::open(errorLog.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (log < 0 || ::dup2(log, STDERR_FILENO) < 0) ::_exit(126);
        ::execl(TARNWICK_SAVE_LOOP_PATH, "save_loop", what.c_str(), dir.c_str(), firstText.c_str(), nullptr);
        ::_exit(127);
    }
    ::close(ready[1]);
    char byte = 0;
    const ssize_t got = ::read(ready[0], &byte, 1);
    ::close(ready[0]);
    ASSERT_EQ(got, 1) << "save_loop did not start";
    std::this_thread::sleep_for(
        std::chrono::microseconds(std::uniform_int_distribution<int>(0, maxMicroseconds)(random)));
    ::kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
        << "save_loop ended by itself: " << status << "; its standard error:\n"
        << testing::ReadBytes(errorLog);
    // A report that the kill cut short is a failure too.
    const std::string errors = testing::ReadBytes(errorLog);
    ASSERT_TRUE(errors.empty()) << "save_loop wrote to standard error:\n" << errors;
}

// The version number in a first record or entry named "version <k>", or -1.
int VersionIn(const std::string& name) {
    if (name.rfind("version ", 0) != 0) return -1;
    return std::stoi(name.substr(8));
}

std::size_t CountTemporaries(const std::filesystem::path& dir) {
    std::size_t count = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir))
        if (entry.path().filename().string().find(".tmp") != std::string::npos) ++count;
    return count;
}

class KillDuringSave : public ::testing::Test {
protected:
    void SetUp() override {
        const unsigned seed = std::random_device{}();
        random_.seed(seed);
        RecordProperty("seed", static_cast<int>(seed));
    }
    void Report(const char* what, int changed, int rounds = kRounds) {
        const std::size_t leftovers = CountTemporaries(dir_.Path());
        std::cout << what << ": " << rounds << " kills, the saved version moved on in " << changed
                  << " rounds, " << leftovers << " temporary files left by kills inside a write\n";
        EXPECT_EQ(RemoveStaleTemporaryFiles(dir_.Path()), leftovers);
        EXPECT_EQ(CountTemporaries(dir_.Path()), 0u);
    }

    // Kills the loop saving the base file in tarnb0.dat once per round; after each kill the file holds the
    // last version seen or one of the round's, exactly as expected(k) writes it. Gives the rounds in
    // which the version moved on.
    int KillRounds(const std::string& loop, int rounds, int maxMicroseconds,
                   const std::function<TStringList(int)>& expected) {
        const std::filesystem::path file = dir_ / "tarnb0.dat";
        int last = 0;
        int changed = 0;
        for (int round = 1; round <= rounds; ++round) {
            const int first = round * kVersionsPerRound;
            RunAndKill(loop, dir_.Path(), first, random_, logDir_ / "save_loop.stderr", maxMicroseconds);
            if (HasFatalFailure()) return changed;

            TStringList lines;
            const TDecodedBase read = testing::ReadBase(file, testing::kVersionPassword, lines);
            EXPECT_TRUE(static_cast<bool>(read.Decoded)) << "round " << round << ": " << read.Decoded.Reason;
            if (!read.Decoded) return changed;
            TNodeTree tree;
            LoadPasswords(lines, "Kill", tree, nullptr);
            int k = -1;
            for (const TNode* n = tree.GetFirst(); n && k < 0; n = tree.GetNext(n))
                k = VersionIn(n->Record.Name);
            EXPECT_TRUE(k == last || (k >= first && k < first + kVersionsPerRound))
                << "round " << round << " found version " << k << ", last was " << last;
            EXPECT_EQ(lines, expected(k)) << "round " << round << ": not exactly version " << k;
            if (HasFailure()) return changed;
            changed += k != last;
            last = k;
        }
        return changed;
    }

    TTempDir dir_;
    TTempDir logDir_;  // apart from dir_, whose every file is checked
    std::mt19937 random_;
};

TEST_F(KillDuringSave, BaseFileAlwaysHoldsOneSavedVersion) {
    testing::WriteBase(dir_ / "tarnb0.dat", testing::BaseVersion(0), testing::kVersionPassword);
    const int changed = KillRounds("base", kRounds, 30000, testing::BaseVersion);
    if (HasFailure()) return;
    // What the kills left behind confuses neither the catalogue nor the choice of a new file name.
    TNodeTree catalogue;
    LoadBases(dir_.Path(), catalogue);
    EXPECT_EQ(catalogue.TotalCount(), 0);
    EXPECT_EQ(GetBaseName(catalogue, dir_.Path()), "tarnb1.dat");
    Report("base file", changed);
}

// The save that writes the file while it is still encrypting the rest.
TEST_F(KillDuringSave, LargeBaseFileWrittenAsItIsEncryptedAlwaysHoldsOneSavedVersion) {
    const std::filesystem::path file = dir_ / "tarnb0.dat";
    const auto key = ClassicFormat().NewState(testing::kVersionPassword);
    auto expected = [](int k) {
        TNodeTree tree;
        testing::LargeBaseVersion(k, tree);
        return SavePasswords(tree, 1 + k % 3);
    };
    {
        TNodeTree tree;
        testing::LargeBaseVersion(0, tree);
        WriteBaseFile(file, ClassicFormat(), tree, 1, *key);
    }
    // Fewer, longer rounds: one save of this base takes tens of milliseconds.
    const int changed = KillRounds("large", kRounds / 2, 150000, expected);
    if (HasFailure()) return;
    Report("large base file", changed, kRounds / 2);
}

TEST_F(KillDuringSave, CatalogueAlwaysHoldsOneSavedVersion) {
    TNodeTree expected;
    testing::CatalogueVersion(0, expected);
    SaveBase(dir_.Path(), expected);
    int last = 0;
    int changed = 0;
    for (int round = 1; round <= kRounds; ++round) {
        const int first = round * kVersionsPerRound;
        RunAndKill("catalogue", dir_.Path(), first, random_, logDir_ / "save_loop.stderr");
        if (HasFatalFailure()) return;

        TNodeTree catalogue;
        LoadBases(dir_.Path(), catalogue);
        ASSERT_GE(catalogue.TotalCount(), 1) << "round " << round;
        const int k = VersionIn(catalogue.GetFirst()->Record.Name);
        ASSERT_TRUE(k == last || (k >= first && k < first + kVersionsPerRound))
            << "round " << round << " found version " << k << ", last was " << last;
        testing::CatalogueVersion(k, expected);
        ASSERT_EQ(CatalogueText(catalogue), CatalogueText(expected)) << "round " << round;
        changed += k != last;
        last = k;
    }
    Report("users.dat", changed);
}

}  // namespace
}  // namespace tarnwick
