#include "core/storage/program_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include "core/storage/file_io.h"

namespace tarnwick {
namespace {

[[noreturn]] void Fail(const std::filesystem::path& file, int error) {
    // O_NOFOLLOW says ELOOP for a link: a lock file planted as one would make us create its target.
    if (error == ELOOP)
        throw EFileError(file.string() + ": a symbolic link, where the program keeps a lock file; remove it");
    throw EFileError(file.string() + ": " + std::strerror(error));
}

// True when fd is still the file named lockFile.
bool StillNamed(int fd, const std::filesystem::path& lockFile) {
    struct stat held {};
    struct stat named {};
    return ::fstat(fd, &held) == 0 && ::stat(lockFile.c_str(), &named) == 0 && held.st_dev == named.st_dev &&
           held.st_ino == named.st_ino;
}

std::filesystem::path FolderOf(const std::filesystem::path& file) {
    const std::filesystem::path folder = file.parent_path();
    return folder.empty() ? std::filesystem::path(".") : folder;
}

}  // namespace

std::string FolderWriteRefusal(const std::filesystem::path& folder) {
    if (::faccessat(AT_FDCWD, folder.c_str(), W_OK, AT_EACCESS) == 0) return {};
    const int error = errno;
    // A missing folder or the like is no read-only folder: writing there fails with its own reason.
    if (error != EROFS && error != EACCES && error != EPERM) return {};
    return folder.string() + ": " + std::strerror(error);
}

std::optional<TFileLock> TFileLock::TryAcquire(const std::filesystem::path& lockFile) {
    std::string refusal = FolderWriteRefusal(FolderOf(lockFile));
    if (!refusal.empty()) return TryAcquireForReading(lockFile, std::move(refusal));
    // A holder removes the file before it lets go, so a lock won on a file that is no longer the one
    // at the path was won on a dead file: try again with the new one.
    for (;;) {
        const int fd = ::open(lockFile.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0) Fail(lockFile, errno);
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            const int error = errno;
            ::close(fd);
            if (error == EWOULDBLOCK) return std::nullopt;
            if (error == EINTR) continue;
            Fail(lockFile, error);
        }
        if (StillNamed(fd, lockFile)) return TFileLock(lockFile, fd);
        ::close(fd);
    }
}

std::optional<TFileLock> TFileLock::TryAcquireForReading(const std::filesystem::path& lockFile,
                                                         std::string writeRefusal) {
    // Readers share; a writer that took its lock before the folder became read-only still keeps them
    // out. Without a lock file there is no writer to keep out.
    for (;;) {
        const int fd = ::open(lockFile.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0) return TFileLock(lockFile, -1, std::move(writeRefusal));
        if (::flock(fd, LOCK_SH | LOCK_NB) != 0) {
            const int error = errno;
            ::close(fd);
            if (error == EWOULDBLOCK) return std::nullopt;
            if (error == EINTR) continue;
            return TFileLock(lockFile, -1, std::move(writeRefusal));
        }
        if (StillNamed(fd, lockFile)) return TFileLock(lockFile, fd, std::move(writeRefusal));
        ::close(fd);
    }
}

TFileLock::TFileLock(TFileLock&& other) noexcept
    : path_(std::move(other.path_)),
      fd_(std::exchange(other.fd_, -1)),
      writeRefusal_(std::move(other.writeRefusal_)) {}

TFileLock& TFileLock::operator=(TFileLock&& other) noexcept {
    if (this != &other) {
        Release();
        path_ = std::move(other.path_);
        fd_ = std::exchange(other.fd_, -1);
        writeRefusal_ = std::move(other.writeRefusal_);
    }
    return *this;
}

void TFileLock::Release() noexcept {
    if (fd_ < 0) return;
    // While still locked, so nobody can win the lock on it in between. A reader's file is not its own.
    if (Writable()) ::unlink(path_.c_str());
    ::close(std::exchange(fd_, -1));
}

std::optional<TProgramLock> TProgramLock::TryAcquire(const std::filesystem::path& programDir) {
    std::optional<TFileLock> lock = TFileLock::TryAcquire(programDir / kFileName);
    if (!lock) return std::nullopt;
    if (lock->Writable()) RemoveStaleTemporaryFiles(programDir);
    return TProgramLock(std::move(*lock));
}

std::filesystem::path TBaseLock::LockFileFor(const std::filesystem::path& baseFile) {
    std::filesystem::path lockFile = baseFile;
    lockFile += ".lock";
    return lockFile;
}

std::optional<TBaseLock> TBaseLock::TryAcquire(const std::filesystem::path& baseFile) {
    std::optional<TFileLock> lock = TFileLock::TryAcquire(LockFileFor(baseFile));
    if (!lock) return std::nullopt;
    if (lock->Writable()) RemoveStaleTemporariesOf(baseFile);
    return TBaseLock(std::move(*lock));
}

}  // namespace tarnwick
