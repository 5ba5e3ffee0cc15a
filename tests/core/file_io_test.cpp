#include "core/storage/file_io.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <functional>
#include <iterator>

#include "common/files.h"
#include "core/session/open_base.h"
#include "core/storage/backup.h"
#include "core/storage/base_bytes.h"
#include "core/storage/catalogue.h"

namespace tarnwick {
namespace {

using testing::ReadBytes;
using testing::TTempDir;
using testing::WriteBytes;

std::string ErrorOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const EFileError& error) {
        return error.what();
    }
    return "no error";
}

// Every reader of the program refuses what is not a regular file at once (a FIFO would block open(),
// /dev/zero would never end), naming the file.
TEST(FileIo, OnlyRegularFilesAreRead) {
    TTempDir dir, other;
    const struct {
        const char* what;
        std::function<void(const std::filesystem::path&)> make;
        const char* reason;
    } kinds[] = {
        {"FIFO", [](auto& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); }, "not a regular file"},
        {"link to /dev/zero", [](auto& p) { std::filesystem::create_symlink("/dev/zero", p); },
         "not a regular file"},
        {"folder", [](auto& p) { std::filesystem::create_directory(p); }, "Is a directory"},
    };
    for (const auto& kind : kinds) {
        SCOPED_TRACE(kind.what);
        for (const char* name : {"users.dat", "tarnb0.dat", "home.pbb"}) {
            std::filesystem::remove_all(dir / name);
            kind.make(dir / name);
        }
        const std::string path = (dir / "users.dat").string();
        EXPECT_EQ(ErrorOf([&] { ReadWholeFile(dir / "users.dat"); }), path + ": " + kind.reason);

        TNodeTree catalogue;
        EXPECT_EQ(ErrorOf([&] { LoadBases(dir.Path(), catalogue); }), path + ": " + kind.reason);

        TLockedText text;
        const TDecodedBase read = TOpenBase::ReadText(dir / "tarnb0.dat", "pw", text);
        EXPECT_FALSE(static_cast<bool>(read.Decoded));
        EXPECT_EQ(read.Decoded.Reason, (dir / "tarnb0.dat").string() + ": " + kind.reason);

        EXPECT_NE(ErrorOf([&] { MakeBackUp(dir / "tarnb0.dat", other / "copy.pbb"); }).find(kind.reason),
                  std::string::npos);
        EXPECT_NE(ErrorOf([&] { LoadBackUp(dir / "home.pbb", other.Path(), catalogue); }).find(kind.reason),
                  std::string::npos);
        EXPECT_EQ(catalogue.TotalCount(), 0);
        EXPECT_TRUE(std::filesystem::is_empty(other.Path()));
    }
}

TEST(FileIo, ReadingIsBoundedBySizeAndByWhatIsRead) {
    TTempDir dir;
    WriteBytes(dir / "sixteen", std::string(16, 'x'));
    EXPECT_EQ(ReadWholeFile(dir / "sixteen", 16), std::string(16, 'x'));
    EXPECT_NE(ErrorOf([&] { ReadWholeFile(dir / "sixteen", 15); }).find("larger than 15 bytes"),
              std::string::npos);
    // A size that says nothing of what comes: /proc files report 0 bytes and then give more.
    EXPECT_NE(ErrorOf([&] { ReadWholeFile("/proc/self/status", 16); }).find("larger than 16 bytes"),
              std::string::npos);
    // A sparse file just past the bound is refused from its size, before anything is read: the default
    // bound, and the catalogue's own.
    for (const auto& [name, bound] :
         {std::pair{"tarnb0.dat", kMaxFileBytes}, {"users.dat", kMaxCatalogueBytes}}) {
        const int fd = ::open((dir / name).c_str(), O_WRONLY | O_CREAT, 0600);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::ftruncate(fd, static_cast<off_t>(bound) + 1), 0);
        ::close(fd);
    }
    EXPECT_NE(ErrorOf([&] { ReadWholeFile(dir / "tarnb0.dat"); }).find("tarnb0.dat: larger than"),
              std::string::npos);
    TNodeTree catalogue;
    EXPECT_NE(ErrorOf([&] {
                  LoadBases(dir.Path(), catalogue);
              }).find("users.dat: larger than " + std::to_string(kMaxCatalogueBytes) + " bytes"),
              std::string::npos);
}

TEST(FileIo, ReadOnlyTargetIsRefusedAndKept) {
    if (testing::RunningAsRoot()) GTEST_SKIP() << "root may write a read-only file";
    TTempDir dir;
    WriteBytes(dir / "users.dat", "old");
    std::filesystem::permissions(dir / "users.dat", std::filesystem::perms::owner_read);
    EXPECT_EQ(ErrorOf([&] { WriteFileAtomic(dir / "users.dat", "new"); }),
              (dir / "users.dat").string() + ": Permission denied");
    EXPECT_EQ(ReadBytes(dir / "users.dat"), "old");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), {}), 1);  // no temporary
    // A file that does not exist yet is made as before, in the same writable folder.
    WriteFileAtomic(dir / "tarnb0.dat", "fresh");
    EXPECT_EQ(ReadBytes(dir / "tarnb0.dat"), "fresh");
}

// A process id that no longer runs.
pid_t DeadProcess() {
    const pid_t child = ::fork();
    if (child == 0) ::_exit(0);
    ::waitpid(child, nullptr, 0);
    return child;
}

TEST(FileIo, OnlyTemporariesOfTheProgramsOwnFilesAreRemoved) {
    TTempDir dir;
    const std::string dead = std::to_string(DeadProcess());
    const std::vector<std::string> removed = {"users.dat.tmp" + dead + "-1", "tarnb0.dat.tmp" + dead + "-22",
                                              "tarnb10000.dat.tmp" + dead + "-333",
                                              "last.dat.tmp" + dead + "-4"};
    const std::vector<std::string> kept = {
        "tax.tmp" + dead + "-05",           "notes.txt.tmp" + dead + "-1",  "tarnb.dat.tmp" + dead + "-1",
        "tarnbx.dat.tmp" + dead + "-1",     "Users.dat.tmp" + dead + "-1",  "home.pbb.tmp" + dead + "-1",
        "tarnb1.dat.bak.tmp" + dead + "-1", "xusers.dat.tmp" + dead + "-1", "tarnb0.dat"};
    for (const auto& name : removed) WriteBytes(dir / name, "x");
    for (const auto& name : kept) WriteBytes(dir / name, "x");
    EXPECT_EQ(RemoveStaleTemporaryFiles(dir.Path()), removed.size());
    for (const auto& name : removed) EXPECT_FALSE(std::filesystem::exists(dir / name)) << name;
    for (const auto& name : kept) EXPECT_TRUE(std::filesystem::exists(dir / name)) << name;
}

// A temporary whose writer still runs is kept, also when that writer is another user's and cannot be
// signalled (EPERM). The cleaner runs as an ordinary user: root may signal every process.
TEST(FileIo, TemporariesOfRunningWritersAreKept) {
    TTempDir dir;
    std::filesystem::permissions(dir.Path(), std::filesystem::perms::all);  // the cleaner may remove files
    const pid_t own = ::fork();
    if (own == 0) {
        if (testing::RunningAsRoot() && ::setuid(65534) != 0) ::_exit(1);
        ::pause();
        ::_exit(0);
    }
    ASSERT_GT(own, 0);
    // Root's cleaner runs as nobody and this process is the other user; an ordinary user's meets init's.
    const pid_t other = testing::RunningAsRoot() ? ::getpid() : 1;
    const std::string ownTemp = "tarnb0.dat.tmp" + std::to_string(own) + "-1";
    const std::string otherTemp = "tarnb1.dat.tmp" + std::to_string(other) + "-1";
    const std::string deadTemp = "tarnb2.dat.tmp" + std::to_string(DeadProcess()) + "-1";
    for (const std::string& name : {ownTemp, otherTemp, deadTemp}) WriteBytes(dir / name, "x");
    const pid_t cleaner = ::fork();
    if (cleaner == 0) {
        if (testing::RunningAsRoot() && ::setuid(65534) != 0) ::_exit(100);
        if (::kill(other, 0) == 0 || errno != EPERM) ::_exit(101);  // not a writer it cannot signal
        ::_exit(static_cast<int>(RemoveStaleTemporaryFiles(dir.Path())));
    }
    int status = 0;
    ASSERT_EQ(::waitpid(cleaner, &status, 0), cleaner);
    ::kill(own, SIGKILL);
    ::waitpid(own, nullptr, 0);
    ASSERT_TRUE(WIFEXITED(status));
    // 100: the cleaner could not become nobody; 101: it met no writer it cannot signal.
    EXPECT_EQ(WEXITSTATUS(status), 1) << "only the dead writer's temporary goes";
    EXPECT_TRUE(std::filesystem::exists(dir / ownTemp));
    EXPECT_TRUE(std::filesystem::exists(dir / otherTemp));
    EXPECT_FALSE(std::filesystem::exists(dir / deadTemp));
}

// A base the user keeps elsewhere (a synced folder) behind a link stays a link after a save.
TEST(FileIo, ALinkIsWrittenThroughToItsTargetInTheTargetsFolder) {
    TTempDir dir, synced;
    std::filesystem::create_directory(synced / "sub");
    WriteBytes(synced / "sub" / "home.pbb", "old");
    std::filesystem::create_symlink("sub/home.pbb", synced / "relative");      // resolved from its folder
    std::filesystem::create_symlink(synced / "relative", dir / "tarnb0.dat");  // a chain of two
    EXPECT_EQ(WriteTarget(dir / "tarnb0.dat"), synced / "sub" / "home.pbb");
    WriteFileAtomic(dir / "tarnb0.dat", "new");
    EXPECT_TRUE(std::filesystem::is_symlink(dir / "tarnb0.dat"));
    EXPECT_TRUE(std::filesystem::is_symlink(synced / "relative"));
    EXPECT_EQ(ReadBytes(synced / "sub" / "home.pbb"), "new");
    // The temporary was renamed within the target's folder: nothing is left anywhere.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), {}), 1);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(synced / "sub"), {}), 1);

    std::filesystem::create_symlink("loop", dir / "loop");
    EXPECT_NE(ErrorOf([&] { WriteFileAtomic(dir / "loop", "x"); }).find("Too many levels of symbolic links"),
              std::string::npos);
}

// A link another user planted in /tmp must not pick which of our files an export replaces; links the
// user made there, or the folder's owner made, are followed as the system follows them.
TEST(FileIo, ALinkAnotherUserPutInAStickyFolderIsNotFollowed) {
    if (!testing::RunningAsRoot()) GTEST_SKIP() << "only root can make a link owned by another user";
    TTempDir shared, home;
    std::filesystem::permissions(shared.Path(),
                                 std::filesystem::perms::all | std::filesystem::perms::sticky_bit);
    WriteBytes(home / "precious", "keep");
    std::filesystem::create_symlink(home / "precious", shared / "export.csv");
    ASSERT_EQ(::lchown((shared / "export.csv").c_str(), 65534, 65534), 0);
    EXPECT_NE(
        ErrorOf([&] { WritePrivateFileAtomic(shared / "export.csv", "secrets"); }).find("Permission denied"),
        std::string::npos);
    EXPECT_EQ(ReadBytes(home / "precious"), "keep");
    EXPECT_TRUE(std::filesystem::is_symlink(shared / "export.csv"));

    std::filesystem::create_symlink(home / "precious", shared / "mine.csv");  // ours: written through
    WritePrivateFileAtomic(shared / "mine.csv", "new");
    EXPECT_EQ(ReadBytes(home / "precious"), "new");
}

// Under a base's lock its own temporaries are known whatever the base is called, also behind a link.
TEST(FileIo, StaleTemporariesOfOneFileAreRemovedWherePresent) {
    TTempDir dir, synced;
    WriteBytes(synced / "home.pbb", "base");
    std::filesystem::create_symlink(synced / "home.pbb", dir / "tarnb0.dat");
    const std::string dead = std::to_string(DeadProcess());
    const std::string alive = std::to_string(::getppid());
    const std::string removed = "home.pbb.tmp" + dead + "-7";
    const std::vector<std::string> kept = {"home.pbb.tmp" + alive + "-7", "other.pbb.tmp" + dead + "-7",
                                           "home.pbb"};
    WriteBytes(synced / removed, "x");
    for (const auto& name : kept) WriteBytes(synced / name, "x");
    EXPECT_EQ(RemoveStaleTemporariesOf(dir / "tarnb0.dat"), 1u);
    EXPECT_FALSE(std::filesystem::exists(synced / removed));
    for (const auto& name : kept) EXPECT_TRUE(std::filesystem::exists(synced / name)) << name;
}

// A save written while it is encrypted that fails after some of its parts reached the temporary (a
// full disk) leaves the old file as it was and no temporary behind, and the next save goes through.
TEST(FileIo, ABaseWrittenInPartsThatFailsPartWayKeepsTheOldFile) {
    TTempDir dir;
    const auto file = dir / "tarnb0.dat";
    TNodeTree tree;
    TNode* root = tree.AddChild(nullptr);
    root->Record.Kind = nkBase;
    for (int i = 0; i < 3000; ++i) {
        TPassNode& r = tree.AddChild(root)->Record;
        r.Kind = nkPassword;
        r.ID = i + 1;
        r.Name = "record " + std::to_string(i);
        r.Description = TStringList{std::string(300, 'd')};
    }
    const auto key = ClassicFormat().NewState("pw");
    WriteBytes(file, "the last good file");
    for (const int failAt : {1, 3}) {
        SCOPED_TRACE(::testing::Message() << "write " << failAt << " fails");
        int writes = 0;
        SetWriteFaultHook(
            [&](std::string_view step) { return step == "write" && ++writes == failAt ? ENOSPC : 0; });
        EXPECT_NE(
            ErrorOf([&] { WriteBaseFile(file, ClassicFormat(), tree, 1, *key); }).find(std::strerror(ENOSPC)),
            std::string::npos);
        SetWriteFaultHook(nullptr);
        EXPECT_EQ(writes, failAt);
        EXPECT_EQ(ReadBytes(file), "the last good file");
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), {}), 1);
    }
    WriteBaseFile(file, ClassicFormat(), tree, 1, *key);
    EXPECT_EQ(ReadBytes(file), ClassicFormat().Encode(tree, 1, *key));
}

}  // namespace
}  // namespace tarnwick
