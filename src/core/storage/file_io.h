#pragma once
// Reading and writing whole files. Every write goes to a temporary file in the same folder, is flushed
// to disk and renamed over the target, so an interrupted or failed write leaves the old file intact.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "core/storage/file_identity.h"

namespace tarnwick {

// A file could not be read or written; the message carries the file and the system's reason.
class EFileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The most ReadWholeFile reads. Opening a base holds its file and its text at once, and a base of a
// million records is about half a gigabyte: 1 GiB leaves room and stops a wrong file before it takes
// all memory.
inline constexpr std::size_t kMaxFileBytes = std::size_t{1} << 30;

// The bytes of a regular file of at most limit bytes. Anything else (a folder, a FIFO, a device, a
// larger file or one that grows past limit while read) is refused at once with EFileError naming it.
// identity, when given, gets the file's identity from the same descriptor and bytes.
std::string ReadWholeFile(const std::filesystem::path& file, std::size_t limit = kMaxFileBytes,
                          TFileIdentity* identity = nullptr);
// Replaces file with data. A file that exists and may not be written is refused (EFileError with the
// system's reason) and left untouched, as a direct write would be. A file that is a symbolic link stays
// one: its target is replaced, through a temporary in the target's folder. The new file never lets
// group or others write, whatever the old one allowed.
void WriteFileAtomic(const std::filesystem::path& file, std::string_view data);

// The same written piece by piece: the constructor makes the temporary (with the same checks), Write
// appends to it, Commit flushes it to disk and renames it over the file. Destroyed before Commit, it
// removes the temporary and leaves the file as it was. Written parts go to the disk while more are
// written, so Commit waits for little more than the last.
class TAtomicFile {
public:
    // privateFile: the owner's alone (0600), as WritePrivateFileAtomic makes it.
    explicit TAtomicFile(const std::filesystem::path& file, bool privateFile = false);
    ~TAtomicFile();
    TAtomicFile(const TAtomicFile&) = delete;
    TAtomicFile& operator=(const TAtomicFile&) = delete;

    void Write(std::string_view data);
    void Commit();

private:
    std::filesystem::path file_;  // the file replaced (a link's target)
    std::filesystem::path temp_;
    int fd_ = -1;
    bool committed_ = false;
    std::uint64_t written_ = 0;
    std::uint64_t flushing_ = 0;  // written_ when the disk was last told to start writing
};
// The same for a file that holds secrets in the clear: it is the owner's alone (0600), also when it
// replaces a file that others could read.
void WritePrivateFileAtomic(const std::filesystem::path& file, std::string_view data);
// The file a write of file replaces: file itself, or the end of the chain of symbolic links it starts
// (which may not exist yet). Throws EFileError on a loop, and on a link another user put in a shared
// folder with the sticky bit (as /tmp is), which the system would not follow either.
std::filesystem::path WriteTarget(const std::filesystem::path& file);

// True for a name WriteFileAtomic gives its temporaries ("<file>.tmp<digits>-<digits>").
bool IsTemporaryFileName(std::string_view name);

// Removes the temporary files that writes of the program's own files (users.dat, tarnb<n>.dat, last.dat)
// into folder left behind when their process was killed before the rename (the process that made one no
// longer runs). Other files are never touched, whatever their names. Returns how many were removed.
std::size_t RemoveStaleTemporaryFiles(const std::filesystem::path& folder);
// The same for the temporaries of one file (of WriteTarget(file); none on a link loop), whatever its name.
// For the holder of the file's lock, so no other writer of it can be at work.
std::size_t RemoveStaleTemporariesOf(const std::filesystem::path& file);

// Test seam: when set, called before each step of WriteFileAtomic ("open", "write", "sync", "rename");
// returning an errno value other than 0 makes that step fail with it.
using TWriteFaultHook = std::function<int(std::string_view step)>;
void SetWriteFaultHook(TWriteFaultHook hook);

}  // namespace tarnwick
