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
                     " bytes, more than the program reads from one file");
}

int InjectedFault(std::string_view step) {
    return FaultHook() ? FaultHook()(step) : 0;
}

std::filesystem::path TemporaryNameFor(const std::filesystem::path& file) {
    static std::mt19937_64 random{std::random_device{}()};
    std::filesystem::path temp = file;
    temp += ".tmp" + std::to_string(::getpid()) + "-" + std::to_string(random() % 1000000000ULL);
    return temp;
}

bool AllDigits(std::string_view text) {
    return !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos;
}

// The process id in a temporary's name ("<file>.tmp<pid>-<number>"), or 0; target gets "<file>".
pid_t WriterOfTemporary(std::string_view name, std::string_view& target) {
    if (!IsTemporaryFileName(name)) return 0;
    const std::size_t tmp = name.rfind(".tmp");
    const std::string_view pid = name.substr(tmp + 4, name.find('-', tmp) - (tmp + 4));
    if (pid.size() > 9) return 0;
    target = name.substr(0, tmp);
    return static_cast<pid_t>(std::stol(std::string(pid)));
}

bool IsOwnDataFile(std::string_view name) {
    return name == "users.dat" || name == "last.dat" ||
           (name.size() > 9 && name.substr(0, 5) == "tarnb" && name.substr(name.size() - 4) == ".dat" &&
            AllDigits(name.substr(5, name.size() - 9)));
}

// Removes the temporaries in folder whose target passes ours and whose writer no longer runs.
std::size_t RemoveStale(const std::filesystem::path& folder,
                        const std::function<bool(std::string_view)>& ours) {
    std::size_t removed = 0;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        const std::string name = entry.path().filename().string();
        std::string_view target;
        const pid_t writer = WriterOfTemporary(name, target);
        if (writer <= 0 || writer == ::getpid() || !ours(target)) continue;
        std::error_code ignored;
        if (!entry.is_regular_file(ignored) || entry.is_symlink(ignored)) continue;
        if (::kill(writer, 0) == 0 || errno != ESRCH) continue;  // its writer may still be at work
        if (std::filesystem::remove(entry.path(), ignored)) ++removed;
    }
    return removed;
}

std::filesystem::path FolderOf(const std::filesystem::path& file) {
    const std::filesystem::path folder = file.parent_path();
    return folder.empty() ? std::filesystem::path(".") : folder;
}

// A link in a shared folder with the sticky bit (/tmp) that another user put there: the kernel follows
// it for neither of us (protected_symlinks), and following it by hand would let that user choose which
// of our files an export or a backup replaces.
bool PlantedLink(const std::filesystem::path& link) {
    struct stat own {};
    struct stat folder {};
    if (::lstat(link.c_str(), &own) != 0 || ::stat(FolderOf(link).c_str(), &folder) != 0) return false;
    const bool shared = (folder.st_mode & S_ISVTX) && (folder.st_mode & S_IWOTH);
    return shared && own.st_uid != ::geteuid() && own.st_uid != folder.st_uid;
}

}  // namespace

bool IsTemporaryFileName(std::string_view name) {
    const std::size_t tmp = name.rfind(".tmp");
    if (tmp == std::string_view::npos || tmp == 0) return false;
    const std::string_view tail = name.substr(tmp + 4);
    const std::size_t dash = tail.find('-');
    return dash != std::string_view::npos && AllDigits(tail.substr(0, dash)) &&
           AllDigits(tail.substr(dash + 1));
}

std::size_t RemoveStaleTemporaryFiles(const std::filesystem::path& folder) {
    return RemoveStale(folder, IsOwnDataFile);
}

std::size_t RemoveStaleTemporariesOf(const std::filesystem::path& file) {
    std::filesystem::path target;
    try {
        target = WriteTarget(file);
    } catch (const EFileError&) {
        return 0;  // a link loop: reading or writing the file reports it
    }
    const std::string name = target.filename().string();
    return RemoveStale(FolderOf(target), [&](std::string_view of) { return of == name; });
}

std::filesystem::path WriteTarget(const std::filesystem::path& file) {
    std::filesystem::path target = file;
    // As many links as the system itself follows before it gives up with ELOOP.
    for (int hops = 0; hops < 40; ++hops) {
        std::error_code error;
        if (!std::filesystem::is_symlink(std::filesystem::symlink_status(target, error))) return target;
        if (PlantedLink(target)) Fail(target, EACCES);
        const std::filesystem::path next = std::filesystem::read_symlink(target, error);
        if (error) throw EFileError(target.string() + ": " + error.message());
        target = next.is_absolute() ? next : target.parent_path() / next;
    }
    Fail(file, ELOOP);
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

// Past this much unflushed data the disk is told to start writing it, so the final flush is short.
constexpr std::uint64_t kFlushStep = 4 << 20;

TAtomicFile::TAtomicFile(const std::filesystem::path& link, bool privateFile) {
    // A link the user made (into a synced folder, say) stays a link; what it points at gets the data.
    file_ = WriteTarget(link);
    temp_ = TemporaryNameFor(file_);
    if (int error = InjectedFault("open")) Fail(file_, error);
    // Keep the mode of a file being replaced; a new file gets the owner's read and write only.
    mode_t mode = 0600;
    struct stat info {};
    const bool replacing = ::stat(file_.c_str(), &info) == 0;
    const bool keepMode = !privateFile;
    if (replacing) {
        // The rename would replace a file we may not write: refuse it as writing it directly would.
        if (::faccessat(AT_FDCWD, file_.c_str(), W_OK, AT_EACCESS) != 0) Fail(file_, errno);
        // Write bits someone else gave group or others are not carried onto the new file.
        if (keepMode) mode = info.st_mode & 07777 & ~mode_t{S_IWGRP | S_IWOTH};
    }
    fd_ = ::open(temp_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
    if (fd_ < 0) Fail(file_, errno);
    // The umask would drop bits of the old mode. Best effort: a folder that cannot take the mode
    // (a FAT stick) still gets the data.
    if (replacing && keepMode) (void)::fchmod(fd_, mode);
}

TAtomicFile::~TAtomicFile() {
    if (fd_ >= 0) ::close(fd_);
    if (!committed_) ::unlink(temp_.c_str());
}

void TAtomicFile::Write(std::string_view data) {
    std::size_t done = 0;
    while (done < data.size()) {
        if (int error = InjectedFault("write")) Fail(file_, error);
        const ssize_t put = ::write(fd_, data.data() + done, data.size() - done);
        if (put < 0) {
            if (errno == EINTR) continue;
            Fail(file_, errno);
        }
        done += static_cast<std::size_t>(put);
    }
    written_ += data.size();
    if (written_ - flushing_ >= kFlushStep) {
        // Only a start: Commit's fsync is what makes the data durable. Ignored where not supported.
        (void)::sync_file_range(fd_, static_cast<off_t>(flushing_), static_cast<off_t>(written_ - flushing_),
                                SYNC_FILE_RANGE_WRITE);
        flushing_ = written_;
    }
}

void TAtomicFile::Commit() {
    if (int error = InjectedFault("sync")) Fail(file_, error);
    if (::fsync(fd_) != 0) Fail(file_, errno);
    if (::close(std::exchange(fd_, -1)) != 0) Fail(file_, errno);
    if (int error = InjectedFault("rename")) Fail(file_, error);
    if (::rename(temp_.c_str(), file_.c_str()) != 0) Fail(file_, errno);
    committed_ = true;
    // Make the rename itself durable.
    int dir = ::open(FolderOf(file_).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
}

void WriteFileAtomic(const std::filesystem::path& file, std::string_view data) {
    TAtomicFile out(file);
    out.Write(data);
    out.Commit();
}

void WritePrivateFileAtomic(const std::filesystem::path& file, std::string_view data) {
    TAtomicFile out(file, true);
    out.Write(data);
    out.Commit();
}

}  // namespace tarnwick
