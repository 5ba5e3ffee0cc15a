/*
 * Reads a base file whole or just its start, and replaces it by passing the format's encoded parts
 * one by one to an atomic file committed at the end.
 */
#include "core/storage/base_bytes.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "core/storage/descriptor.h"
#include "core/storage/file_io.h"
#include "core/storage/program_lock.h"

namespace tarnwick {

std::string ReadBaseBytes(const std::filesystem::path& file, TFileIdentity* identity) {
    std::string bytes = ReadWholeFile(file, kMaxFileBytes, identity);
    if (FolderWriteRefusal(file.parent_path().empty() ? "." : file.parent_path()).empty()) {
        // Opened only to prove that writing is allowed: nothing is written, and without O_TRUNC
        // the contents stay.
        const TDescriptor fd(::open(file.c_str(), O_RDWR | O_CLOEXEC));
        if (fd.Get() < 0) throw EFileError(file.string() + ": " + std::strerror(errno));
    }
    return bytes;
}

std::string ReadBaseStart(const std::filesystem::path& file, std::size_t size) {
    // O_NONBLOCK keeps the open itself from waiting on a FIFO that has no writer.
    const TDescriptor fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (fd.Get() < 0) return {};
    std::string start(size, '\0');
    const ssize_t got = ::read(fd.Get(), start.data(), size);  // one read: a FIFO's writer is not waited for
    start.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
    return start;
}

void WriteBaseFile(const std::filesystem::path& file, const TBaseFormat& format, const TNodeTree& tree,
                   int viewMode, const TFormatState& state) {
    TAtomicFile out(file);
    format.EncodeTo(tree, viewMode, state, [&out](std::string_view bytes) { out.Write(bytes); });
    // Reached only when EncodeTo has not thrown, so a half-encoded base never replaces the file.
    out.Commit();
}

}  // namespace tarnwick
