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
#include "common/files.h"
#include "common/sample_bases.h"
#include "core/format/base_file.h"
#include "core/security/secure_string.h"

namespace {

// The secrets live in static arrays, so no heap block of the test itself holds them.
constexpr char kShortSecret[] = "Zq7#kX";
constexpr char kLongSecret[] = "a-long-password-that-no-small-buffer-holds-9f3e";
constexpr char kMaster[] = "a master password longer than a small buffer";

bool scanning = false;
int leaks = 0;

// Its first 16 bytes are enough: a string that grows frees blocks holding only the start of a secret.
bool Holds(const void* block, std::size_t size, const char* secret) {
    return ::memmem(block, size, secret, std::min<std::size_t>(std::strlen(secret), 16)) != nullptr;
}

void ScanAndFree(void* block) noexcept {
    if (block && scanning) {
        const std::size_t size = ::malloc_usable_size(block);
        if (Holds(block, size, kShortSecret) || Holds(block, size, kLongSecret) ||
            Holds(block, size, kMaster))
            ++leaks;
    }
    std::free(block);
}

// Blocks start zeroed, so what a freed block holds was written while it was in use, not left in the
// heap by an earlier owner (the test's own set-up among them).
void* Allocate(std::size_t size) {
    if (void* block = std::malloc(size ? size : 1)) {
        // Asked for in full, so the fortified memset knows the whole block is ours (glibc keeps it in
        // place: the size fits the chunk it already has).
        const std::size_t usable = ::malloc_usable_size(block);
        void* whole = std::realloc(block, usable);
        if (!whole) {
            std::free(block);
            throw std::bad_alloc();
        }
        std::memset(whole, 0, usable);
        return whole;
    }
    throw std::bad_alloc();
}

}  // namespace

void* operator new(std::size_t size) {
    return Allocate(size);
}
void* operator new[](std::size_t size) {
    return Allocate(size);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    try {
        return Allocate(size);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    try {
        return Allocate(size);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}
void operator delete(void* block) noexcept {
    ScanAndFree(block);
}
void operator delete[](void* block) noexcept {
    ScanAndFree(block);
}
void operator delete(void* block, std::size_t) noexcept {
    ScanAndFree(block);
}
void operator delete[](void* block, std::size_t) noexcept {
    ScanAndFree(block);
}
void operator delete(void* block, const std::nothrow_t&) noexcept {
    ScanAndFree(block);
}
void operator delete[](void* block, const std::nothrow_t&) noexcept {
    ScanAndFree(block);
}

namespace tarnwick {
namespace {

// A base text with both secrets as passwords, in history entries and in descriptions; long enough
// that every list and text has to grow while it is read.
std::string SecretText() {
    TStringList lines = {"/optionviewmode 1", "/Folder 1 0 1", "Name Mail", "/End", ""};
    for (int i = 0; i < 40; ++i) {
        const std::string id = std::to_string(2 + i);
        lines.insert(lines.end(), {"/Item " + id + " 1", "Name r" + id, "UserName u",
                                   std::string("Password ") + (i % 2 ? kShortSecret : kLongSecret),
                                   "ChangeDateTime 7 3 2004 9 5 0", "/BeginDescription",
                                   std::string("note ") + kLongSecret, "/End", "", "/HistoryItem " + id,
                                   "UserName u", std::string("Password ") + kShortSecret,
                                   "ChangeDateTime 1 2 2004 18 30 0", "/End", ""});
    }
    return JoinLines(lines);
}

class CliSecrets : public ::testing::Test {
protected:
    void SetUp() override {
        testing::WriteBytes(dir_ / "base.txt", SecretText());
        testing::WriteBytes(dir_ / "pw", std::string(kMaster) + "\n");
        testing::WriteBytes(dir_ / "pw-then-nothing", std::string(kMaster) + "\n");
        testing::WriteBytes(dir_ / "tarnb0.dat", "");
        testing::WriteCatalogue(dir_.Path(), {{"Home", "tarnb0.dat"}});
    }

    // Runs the command as main does, stdin from the file, stdout to /dev/null, scanning all the while.
    int Scan(const std::vector<std::string>& args, const std::string& input) {
        const int inFd = ::open((dir_ / input).c_str(), O_RDONLY | O_CLOEXEC);
        const int outFd = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
        EXPECT_GE(inFd, 0);
        EXPECT_GE(outFd, 0);
        int status = -1;
        scanning = true;
        {
            const cli::TOptions options = cli::ParseCommandLine(args).Options;
            cli::TFdInBuf inBuffer(inFd);
            cli::TFdOutBuf outBuffer(outFd);
            std::istream in(&inBuffer);
            std::ostream out(&outBuffer);
            status = cli::RunCommand(options, dir_.Path(), in, out, std::cerr);
            out.flush();
        }
        scanning = false;
        ::close(inFd);
        ::close(outFd);
        return status;
    }

    testing::TTempDir dir_;
};

TEST_F(CliSecrets, ImportExportAndShowLeaveNoSecretInFreedMemory) {
    const std::string pw = "--password-file=" + (dir_ / "pw").string();
    struct TCase {
        std::vector<std::string> Args;
        std::string Input;
    };
    const TCase cases[] = {
        {{"import", "Home", pw}, "base.txt"},
        {{"export", "Home", pw}, "base.txt"},
        {{"show", "Home", "--show-passwords", pw}, "base.txt"},
        {{"show", "Home", "--password-file", "-"}, "pw-then-nothing"},
        {{"import", "Home", pw}, "base.txt"},  // over the base of the first import, under its password
    };
    for (const TCase& c : cases) {
        leaks = 0;
        EXPECT_EQ(Scan(c.Args, c.Input), cli::kExitOk) << c.Args[0];
        EXPECT_EQ(leaks, 0) << c.Args[0] << ": heap blocks freed with a secret in them";
    }
    TStringList lines;
    ASSERT_TRUE(ReadBaseFile(dir_ / "tarnb0.dat", kMaster, lines).Accepted);
    EXPECT_EQ(JoinLines(lines), SecretText());
    WipeStrings(lines);
}

}  // namespace
}  // namespace tarnwick
