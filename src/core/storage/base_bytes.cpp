#include "core/storage/base_bytes.h"

#include <fcntl.h>

#include <cerrno>
#include <cstring>

#include "core/storage/descriptor.h"
#include "core/storage/file_io.h"
#include "core/storage/program_lock.h"

namespace tarnwick {

std::string ReadBaseBytes(const std::filesystem::path& file, TFileIdentity* identity) {
    std::string bytes = ReadWholeFile(file, kMaxFileBytes, identity);
    if (FolderWriteRefusal(file.parent_path().empty() ? "." : file.parent_path()).empty()) {
        const TDescriptor fd(::open(file.c_str(), O_RDWR | O_CLOEXEC));
        if (fd.Get() < 0) throw EFileError(file.string() + ": " + std::strerror(errno));
    }
    return bytes;
}

}  // namespace tarnwick
