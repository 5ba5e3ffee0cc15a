#include "core/storage/file_io.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <random>
#include <utility>

#include "core/storage/descriptor.h"

namespace tarnwick {
namespace {

TWriteFaultHook& FaultHook() {
    static TWriteFaultHook hook;
    return hook;
}

[[noreturn]] void Fail(const std::filesystem::path& file, int error) {
    throw EFileError(file.string() + ": " + std::strerror(error));
}

[[noreturn]] void TooLarge(const std::filesystem::path& file, std::size_t limit) {
    throw EFileError(file.string() + ": larger than " + std::to_string(limit) +
                     " bytes, more than a base or catalogue can hold");
}

int InjectedFault(std::string_view step) {
    return FaultHook() ? FaultHook()(step) : 0;
}

// Closes the descriptor and removes the temporary file unless the write went through.
class TTemporaryFile {
public:
    explicit TTemporaryFile(std::filesystem::path path) : path_(std::move(path)) {}
    ~TTemporaryFile() {
        if (fd_ >= 0) ::close(fd_);
        if (!committed_) ::unlink(path_.c_str());
    }
    int fd_ = -1;
    bool committed_ = false;
    const std::filesystem::path path_;
};

std::filesystem::path TemporaryNameFor(const std::filesystem::path& file) {
    static std::mt19937_64 random{std::random_device{}()};
    std::filesystem::path temp = file;
    temp += ".tmp" + std::to_string(::getpid()) + "-" + std::to_string(random() % 1000000000ULL);
    return temp;
}

// The process id in a name made by TemporaryNameFor ("<file>.tmp<pid>-<number>") for one of the
// program's own files, or 0.
pid_t WriterOfTemporary(const std::string& name) {
    const std::size_t tmp = name.rfind(".tmp");
    if (tmp == std::string::npos || tmp == 0) return 0;
    const std::size_t dash = name.find('-', tmp);
    auto digits = [&](std::size_t from, std::size_t to) {
        if (from >= to) return false;
        for (std::size_t i = from; i < to; ++i)
            if (name[i] < '0' || name[i] > '9') return false;
        return true;
    };
    if (dash == std::string::npos || !digits(tmp + 4, dash) || !digits(dash + 1, name.size()) ||
        dash - (tmp + 4) > 9)
        return 0;
    const std::string_view target(name.data(), tmp);
    const bool ours = target == "users.dat" || target == "last.dat" ||
                      (target.size() > 9 && target.substr(0, 5) == "tarnb" &&
                       target.substr(target.size() - 4) == ".dat" && digits(5, target.size() - 4));
    if (!ours) return 0;
    return static_cast<pid_t>(std::stol(name.substr(tmp + 4, dash - (tmp + 4))));
}

}  // namespace

std::size_t RemoveStaleTemporaryFiles(const std::filesystem::path& folder) {
    std::size_t removed = 0;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        const pid_t writer = WriterOfTemporary(entry.path().filename().string());
        if (writer <= 0 || writer == ::getpid()) continue;
        std::error_code ignored;
        if (!entry.is_regular_file(ignored) || entry.is_symlink(ignored)) continue;
        if (::kill(writer, 0) == 0 || errno != ESRCH) continue;  // its writer may still be at work
        if (std::filesystem::remove(entry.path(), ignored)) ++removed;
    }
    return removed;
}

void SetWriteFaultHook(TWriteFaultHook hook) {
    FaultHook() = std::move(hook);
}

std::string ReadWholeFile(const std::filesystem::path& file, std::size_t limit, TFileIdentity* identity) {
    // Without O_NONBLOCK a FIFO would hold open() until some writer came.
    TDescriptor fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    if (fd.Get() < 0) Fail(file, errno);
    struct stat info {};
    if (::fstat(fd.Get(), &info) != 0) Fail(file, errno);
    if (S_ISDIR(info.st_mode)) Fail(file, EISDIR);
    if (!S_ISREG(info.st_mode)) throw EFileError(file.string() + ": not a regular file");
    if (static_cast<std::uintmax_t>(info.st_size) > limit) TooLarge(file, limit);
    const int flags = ::fcntl(fd.Get(), F_GETFL);
    if (flags < 0 || ::fcntl(fd.Get(), F_SETFL, flags & ~O_NONBLOCK) != 0) Fail(file, errno);
    std::string data;
    if (info.st_size > 0) data.reserve(static_cast<std::size_t>(info.st_size));
    char chunk[65536];
    for (;;) {
        const ssize_t got = ::read(fd.Get(), chunk, sizeof chunk);
        if (got < 0) {
            if (errno == EINTR) continue;
            Fail(file, errno);
        }
        if (got == 0) break;
        // The size fstat gave may be out of date: a file that grows while read is bounded as well.
        if (static_cast<std::size_t>(got) > limit - data.size()) TooLarge(file, limit);
        data.append(chunk, static_cast<std::size_t>(got));
    }
    if (identity)
        *identity = IdentityOf(
            static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino),
            static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec, data);
    return data;
}

namespace {

void WriteAtomic(const std::filesystem::path& file, std::string_view data, bool keepMode) {
    TTemporaryFile temp(TemporaryNameFor(file));
    if (int error = InjectedFault("open")) Fail(file, error);
    // Keep the mode of a file being replaced; a new file gets the owner's read and write only.
    mode_t mode = 0600;
    struct stat info {};
    const bool replacing = ::stat(file.c_str(), &info) == 0;
    if (replacing) {
        // The rename would replace a file we may not write: refuse it as writing it directly would.
        if (::faccessat(AT_FDCWD, file.c_str(), W_OK, AT_EACCESS) != 0) Fail(file, errno);
        if (keepMode) mode = info.st_mode & 07777;
    }
    temp.fd_ = ::open(temp.path_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (temp.fd_ < 0) Fail(file, errno);
    // The umask would drop bits of the old mode. Best effort: a folder that cannot take the mode
    // (a FAT stick) still gets the data.
    if (replacing && keepMode) (void)::fchmod(temp.fd_, mode);
    std::size_t written = 0;
    while (written < data.size()) {
        if (int error = InjectedFault("write")) Fail(file, error);
        ssize_t put = ::write(temp.fd_, data.data() + written, data.size() - written);
        if (put < 0) {
            if (errno == EINTR) continue;
            Fail(file, errno);
        }
        written += static_cast<std::size_t>(put);
    }
    if (int error = InjectedFault("sync")) Fail(file, error);
    if (::fsync(temp.fd_) != 0) Fail(file, errno);
    if (::close(std::exchange(temp.fd_, -1)) != 0) Fail(file, errno);
    if (int error = InjectedFault("rename")) Fail(file, error);
    if (::rename(temp.path_.c_str(), file.c_str()) != 0) Fail(file, errno);
    temp.committed_ = true;
    // Make the rename itself durable.
    std::filesystem::path folder = file.parent_path();
    if (folder.empty()) folder = ".";
    int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
}

}  // namespace

void WriteFileAtomic(const std::filesystem::path& file, std::string_view data) {
    WriteAtomic(file, data, true);
}

void WritePrivateFileAtomic(const std::filesystem::path& file, std::string_view data) {
    WriteAtomic(file, data, false);
}

}  // namespace tarnwick
