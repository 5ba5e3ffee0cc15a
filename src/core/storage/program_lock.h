#pragma once
// Keeps two programs from undoing each other's work: one running Tarnwick per program directory, and
// one writer per open base. The locks are flock() locks on small lock files, so the system releases
// them when their holder ends, also after a crash: a lock file left behind is not a lock.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace tarnwick {

// Why nothing can be written into folder (its path and the system's reason), or empty when it can be.
// Only a folder that refuses writing itself counts (read-only file system, no write permission).
std::string FolderWriteRefusal(const std::filesystem::path& folder);

// A lock on one lock file, held until Release() or destruction. Normally exclusive. In a folder that
// cannot be written the lock file cannot be made, and nobody can write there either: the lock is then
// for reading only, a shared lock on the lock file where one exists, else no lock at all.
class TFileLock {
public:
    // nullopt when another open file holds the lock (another process, or another TFileLock here).
    // Throws EFileError when the lock file cannot be created or opened in a folder that can be written.
    static std::optional<TFileLock> TryAcquire(const std::filesystem::path& lockFile);

    TFileLock(TFileLock&& other) noexcept;
    TFileLock& operator=(TFileLock&& other) noexcept;
    TFileLock(const TFileLock&) = delete;
    TFileLock& operator=(const TFileLock&) = delete;
    ~TFileLock() { Release(); }

    // Removes the lock file (an exclusive holder only) and gives the lock up; does nothing when it is
    // already released.
    void Release() noexcept;
    bool Held() const { return fd_ >= 0; }
    // False for a lock taken for reading only: its holder must not write what it guards.
    bool Writable() const { return writeRefusal_.empty(); }
    // Why it is for reading only (FolderWriteRefusal of the folder); empty when Writable().
    const std::string& WriteRefusal() const { return writeRefusal_; }
    const std::filesystem::path& Path() const { return path_; }

private:
    TFileLock(std::filesystem::path path, int fd, std::string writeRefusal = {})
        : path_(std::move(path)), fd_(fd), writeRefusal_(std::move(writeRefusal)) {}
    static std::optional<TFileLock> TryAcquireForReading(const std::filesystem::path& lockFile,
                                                         std::string writeRefusal);
    std::filesystem::path path_;
    int fd_ = -1;
    std::string writeRefusal_;
};

// What a second start of the window program tells the user before it ends.
inline constexpr std::string_view kAlreadyRunningMessage =
    "Tarnwick is already running for this folder. Use the window that is open.";

// The running program's claim on its directory ("tarnwick.lock" there).
class TProgramLock {
public:
    static constexpr std::string_view kFileName = "tarnwick.lock";

    // nullopt when another Tarnwick serves programDir; throws EFileError when the lock file cannot be
    // made in a folder that can be written. Once the directory is ours, temporary files left there by
    // killed writes are removed. In a folder that cannot be written the claim is for reading only.
    static std::optional<TProgramLock> TryAcquire(const std::filesystem::path& programDir);
    void Release() noexcept { lock_.Release(); }
    bool Writable() const { return lock_.Writable(); }
    const std::string& WriteRefusal() const { return lock_.WriteRefusal(); }

private:
    explicit TProgramLock(TFileLock lock) : lock_(std::move(lock)) {}
    TFileLock lock_;
};

// A claim on one base file while it is open or being written ("<base file>.lock" beside it). It lives
// beside the base, not on it, because every save replaces the base file with a new one.
class TBaseLock {
public:
    static std::filesystem::path LockFileFor(const std::filesystem::path& baseFile);

    // nullopt when another holder has the base; throws EFileError when the lock file cannot be made in
    // a folder that can be written. Once the base is ours, temporary files left by killed writes of it
    // are removed (also beside a linked base's target, whatever its name). In a folder that cannot be
    // written the base may be read, not written.
    static std::optional<TBaseLock> TryAcquire(const std::filesystem::path& baseFile);
    void Release() noexcept { lock_.Release(); }
    bool Writable() const { return lock_.Writable(); }
    const std::string& WriteRefusal() const { return lock_.WriteRefusal(); }

private:
    explicit TBaseLock(TFileLock lock) : lock_(std::move(lock)) {}
    TFileLock lock_;
};

}  // namespace tarnwick
