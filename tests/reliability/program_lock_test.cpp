// One running program per program directory and one holder per base, also across processes; a holder
// that crashed holds nothing.
#include "core/storage/program_lock.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>

#include "common/files.h"
#include "core/storage/file_io.h"

namespace tarnwick {
namespace {

using testing::TTempDir;
using testing::WriteBytes;

// A child process that runs `body`, tells the parent it is done with it, then waits to be killed.
class TChild {
public:
    explicit TChild(const std::function<void()>& body) {
        int ready[2];
        if (::pipe(ready) != 0) throw std::runtime_error("pipe");
        pid_ = ::fork();
        if (pid_ == 0) {
            ::close(ready[0]);
            body();
            if (::write(ready[1], "r", 1) != 1) ::_exit(1);
            for (;;) ::pause();
        }
        ::close(ready[1]);
        char byte = 0;
        started_ = ::read(ready[0], &byte, 1) == 1;
        ::close(ready[0]);
    }
    ~TChild() { Kill(); }
    bool Started() const { return started_; }
    pid_t Pid() const { return pid_; }
    // SIGKILL, as a crash would end it: nothing of its own runs on the way out.
    void Kill() {
        if (pid_ <= 0) return;
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }

private:
    pid_t pid_ = -1;
    bool started_ = false;
};

TEST(ProgramLock, OneHolderAtATimeAndTheFileGoesWithTheLock) {
    TTempDir dir;
    std::optional<TProgramLock> first = TProgramLock::TryAcquire(dir.Path());
    ASSERT_TRUE(first);
    EXPECT_TRUE(std::filesystem::exists(dir / "tarnwick.lock"));
    EXPECT_FALSE(TProgramLock::TryAcquire(dir.Path()));  // a second start in this very process too
    first->Release();
    EXPECT_FALSE(std::filesystem::exists(dir / "tarnwick.lock"));
    std::optional<TProgramLock> second = TProgramLock::TryAcquire(dir.Path());
    EXPECT_TRUE(second);
    std::optional<TProgramLock> moved = std::move(second);
    EXPECT_FALSE(TProgramLock::TryAcquire(dir.Path())) << "the lock moves with the object";
    moved.reset();
    EXPECT_TRUE(TProgramLock::TryAcquire(dir.Path()));

    TTempDir other;  // another program directory is another program
    std::optional<TProgramLock> here = TProgramLock::TryAcquire(dir.Path());
    EXPECT_TRUE(TProgramLock::TryAcquire(other.Path()));
    EXPECT_THROW(TProgramLock::TryAcquire(dir / "missing"), EFileError);
}

TEST(ProgramLock, AnotherProcessHoldsItUntilItIsKilled) {
    TTempDir dir;
    TChild holder([&] {
        static std::optional<TProgramLock> lock = TProgramLock::TryAcquire(dir.Path());
        if (!lock) ::_exit(3);
    });
    ASSERT_TRUE(holder.Started());
    EXPECT_FALSE(TProgramLock::TryAcquire(dir.Path()));
    holder.Kill();
    ASSERT_TRUE(std::filesystem::exists(dir / "tarnwick.lock")) << "a crash leaves the file behind";
    EXPECT_TRUE(TProgramLock::TryAcquire(dir.Path())) << "but not the lock";

    WriteBytes(dir / "tarnwick.lock", "left over");  // any file of that name is no lock by itself
    EXPECT_TRUE(TProgramLock::TryAcquire(dir.Path()));
}

TEST(ProgramLock, TakingTheDirectoryRemovesOnlyTemporariesOfDeadWriters) {
    TTempDir dir;
    pid_t dead = 0;
    {
        TChild gone([] {});
        dead = gone.Pid();
    }
    TChild alive([] {});
    const std::string deadTemp = "tarnb0.dat.tmp" + std::to_string(dead) + "-12345";
    const std::vector<std::string> kept = {"tarnb0.dat",
                                           "users.dat.tmp" + std::to_string(alive.Pid()) + "-7",
                                           "tarnb1.dat.tmp" + std::to_string(::getpid()) + "-8",
                                           "notes.tmp",
                                           "tarnb2.dat.tmpabc-1",
                                           "tarnb3.dat.tmp" + std::to_string(dead) + "-"};
    for (const std::string& name : kept) WriteBytes(dir / name, "x");
    WriteBytes(dir / deadTemp, "x");
    std::filesystem::create_directory(dir / ("folder.tmp" + std::to_string(dead) + "-1"));

    ASSERT_TRUE(TProgramLock::TryAcquire(dir.Path()));
    EXPECT_FALSE(std::filesystem::exists(dir / deadTemp));
    for (const std::string& name : kept) EXPECT_TRUE(std::filesystem::exists(dir / name)) << name;
    EXPECT_TRUE(std::filesystem::exists(dir / ("folder.tmp" + std::to_string(dead) + "-1")));
}

// A lock file planted as a link would make the program create or lock the file it points at.
TEST(BaseLock, ALinkInPlaceOfALockFileIsRefusedAndItsTargetUntouched) {
    TTempDir dir, elsewhere;
    for (const std::filesystem::path& lockFile : {dir / "tarnb0.dat.lock", dir / "tarnwick.lock"})
        std::filesystem::create_symlink(elsewhere / lockFile.filename(), lockFile);
    for (const auto& take :
         std::vector<std::function<void()>>{[&] { TBaseLock::TryAcquire(dir / "tarnb0.dat"); },
                                            [&] { TProgramLock::TryAcquire(dir.Path()); }}) {
        try {
            take();
            ADD_FAILURE() << "a lock was taken through a link";
        } catch (const EFileError& error) {
            EXPECT_NE(std::string(error.what()).find("a symbolic link, where the program keeps a lock file"),
                      std::string::npos)
                << error.what();
        }
    }
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(elsewhere.Path()), {}), 0);
}

// The window and tarnwick-cli alike: whoever takes a base clears what its killed writers left.
TEST(BaseLock, TakingABaseRemovesOnlyItsTemporariesOfDeadWriters) {
    TTempDir dir;
    pid_t dead = 0;
    {
        TChild gone([] {});
        dead = gone.Pid();
    }
    TChild alive([] {});
    const std::string stale = "tarnb0.dat.tmp" + std::to_string(dead) + "-1";
    const std::vector<std::string> kept = {"tarnb0.dat.tmp" + std::to_string(alive.Pid()) + "-1",
                                           "tarnb1.dat.tmp" + std::to_string(dead) + "-1"};
    WriteBytes(dir / stale, "x");
    for (const std::string& name : kept) WriteBytes(dir / name, "x");
    std::optional<TBaseLock> held = TBaseLock::TryAcquire(dir / "tarnb0.dat");
    ASSERT_TRUE(held);
    EXPECT_FALSE(std::filesystem::exists(dir / stale));
    for (const std::string& name : kept) EXPECT_TRUE(std::filesystem::exists(dir / name)) << name;
}

TEST(BaseLock, PerBaseAndAcrossProcesses) {
    TTempDir dir;
    const std::filesystem::path base = dir / "tarnb0.dat";
    EXPECT_EQ(TBaseLock::LockFileFor(base), dir / "tarnb0.dat.lock");
    std::optional<TProgramLock> program = TProgramLock::TryAcquire(dir.Path());
    std::optional<TBaseLock> open = TBaseLock::TryAcquire(base);
    ASSERT_TRUE(open);
    EXPECT_FALSE(TBaseLock::TryAcquire(base));
    EXPECT_TRUE(TBaseLock::TryAcquire(dir / "tarnb1.dat"));
    open->Release();
    open->Release();  // twice is harmless

    TChild holder([&] {
        static std::optional<TBaseLock> lock = TBaseLock::TryAcquire(base);
        if (!lock) ::_exit(3);
    });
    ASSERT_TRUE(holder.Started());
    EXPECT_FALSE(TBaseLock::TryAcquire(base));
    holder.Kill();
    EXPECT_TRUE(TBaseLock::TryAcquire(base));
}

// A folder nobody may write into (as on read-only media) holds no writer, so a lock there is for reading.
TEST(BaseLock, ReadOnlyFolderLocksForReadingOnly) {
    if (testing::RunningAsRoot()) GTEST_SKIP() << "root writes into a read-only folder";
    namespace fs = std::filesystem;
    TTempDir dir;
    const fs::path base = dir / "tarnb0.dat";
    const auto readOnly = [&] { fs::permissions(dir.Path(), fs::perms::owner_read | fs::perms::owner_exec); };
    const auto writable = [&] { fs::permissions(dir.Path(), fs::perms::owner_all); };
    {
        std::optional<TProgramLock> writer = TProgramLock::TryAcquire(dir.Path());
        ASSERT_TRUE(writer);
        EXPECT_TRUE(writer->Writable());
        EXPECT_EQ(writer->WriteRefusal(), "");
    }

    readOnly();
    // No lock file to share: the base may still be read, by several at once.
    std::optional<TBaseLock> reader = TBaseLock::TryAcquire(base);
    ASSERT_TRUE(reader);
    EXPECT_FALSE(reader->Writable());
    EXPECT_NE(reader->WriteRefusal().find("Permission denied"), std::string::npos) << reader->WriteRefusal();
    EXPECT_NE(reader->WriteRefusal().find(dir.Path().string()), std::string::npos) << reader->WriteRefusal();
    EXPECT_TRUE(TBaseLock::TryAcquire(base));
    std::optional<TProgramLock> program = TProgramLock::TryAcquire(dir.Path());
    ASSERT_TRUE(program);
    EXPECT_FALSE(program->Writable());
    reader->Release();
    program->Release();

    // A lock file left there: readers share it, and it stays when they go.
    writable();
    WriteBytes(TBaseLock::LockFileFor(base), "");
    readOnly();
    {
        std::optional<TBaseLock> one = TBaseLock::TryAcquire(base);
        std::optional<TBaseLock> two = TBaseLock::TryAcquire(base);
        ASSERT_TRUE(one && two);
        EXPECT_FALSE(one->Writable() || two->Writable());
        writable();  // even where it could now, a reader does not remove a file that is not its own
    }
    EXPECT_TRUE(fs::exists(TBaseLock::LockFileFor(base)));

    // A writer that took the base before the folder became read-only keeps readers out.
    writable();
    TChild holder([&] {
        static std::optional<TBaseLock> lock = TBaseLock::TryAcquire(base);
        if (!lock || !lock->Writable()) ::_exit(3);
    });
    ASSERT_TRUE(holder.Started());
    readOnly();
    EXPECT_FALSE(TBaseLock::TryAcquire(base));
    holder.Kill();
    EXPECT_TRUE(TBaseLock::TryAcquire(base));
    writable();
}

// Two processes take and give up the same lock as fast as they can; a marker file made exclusively while
// holding it shows whether they ever held it at once (a lock won on a lock file already removed).
TEST(BaseLock, NeverTwoHoldersWhileFilesComeAndGo) {
    TTempDir dir;
    const std::filesystem::path base = dir / "tarnb0.dat";
    const std::filesystem::path marker = dir / "holder";
    auto hammer = [&](int rounds) {
        int overlaps = 0;
        for (int i = 0; i < rounds; ++i) {
            std::optional<TBaseLock> lock = TBaseLock::TryAcquire(base);
            if (!lock) continue;
            const int fd = ::open(marker.c_str(), O_CREAT | O_EXCL | O_WRONLY, 0600);
            if (fd < 0) {
                ++overlaps;
                continue;
            }
            ::close(fd);
            ::unlink(marker.c_str());
        }
        return overlaps;
    };
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) ::_exit(hammer(20000) == 0 ? 0 : 1);
    const int overlaps = hammer(20000);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_EQ(overlaps, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the other process saw two holders";
}

}  // namespace
}  // namespace tarnwick
