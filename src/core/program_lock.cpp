#include "program_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include "file_io.h"

namespace tarnwick {
namespace {

[[noreturn]] void Fail(const std::filesystem::path& file, int error) {
    throw EFileError(file.string() + ": " + std::strerror(error));
}

}  // namespace

std::optional<TFileLock> TFileLock::TryAcquire(const std::filesystem::path& lockFile) {
    // A holder removes the file before it lets go, so a lock won on a file that is no longer the one
    // at the path was won on a dead file: try again with the new one.
    for (;;) {
        const int fd = ::open(lockFile.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (fd < 0) Fail(lockFile, errno);
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            const int error = errno;
            ::close(fd);
            if (error == EWOULDBLOCK) return std::nullopt;
            if (error == EINTR) continue;
            Fail(lockFile, error);
        }
        struct stat held {};
        struct stat named {};
        if (::fstat(fd, &held) == 0 && ::stat(lockFile.c_str(), &named) == 0 && held.st_dev == named.st_dev &&
            held.st_ino == named.st_ino)
            return TFileLock(lockFile, fd);
        ::close(fd);
    }
}

TFileLock::TFileLock(TFileLock&& other) noexcept
    : path_(std::move(other.path_)), fd_(std::exchange(other.fd_, -1)) {}

TFileLock& TFileLock::operator=(TFileLock&& other) noexcept {
    if (this != &other) {
        Release();
        path_ = std::move(other.path_);
        fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
}

void TFileLock::Release() noexcept {
    if (fd_ < 0) return;
    ::unlink(path_.c_str());  // while still locked, so nobody can win the lock on it in between
    ::close(std::exchange(fd_, -1));
}

std::optional<TProgramLock> TProgramLock::TryAcquire(const std::filesystem::path& programDir) {
    std::optional<TFileLock> lock = TFileLock::TryAcquire(programDir / kFileName);
    if (!lock) return std::nullopt;
    RemoveStaleTemporaryFiles(programDir);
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
    return TBaseLock(std::move(*lock));
}

}  // namespace tarnwick
