#include "core/storage/file_identity.h"

#include <cerrno>
#include <functional>
#include <system_error>

#include "core/security/secure_string.h"
#include "core/storage/file_io.h"

namespace tarnwick {

TFileIdentity IdentityOf(std::uint64_t device, std::uint64_t inode, std::int64_t modifiedNanoseconds,
                         std::string_view bytes) {
    TFileIdentity identity;
    identity.Exists = true;
    identity.Device = device;
    identity.Inode = inode;
    identity.Size = bytes.size();
    identity.ModifiedNanoseconds = modifiedNanoseconds;
    identity.Hash = std::hash<std::string_view>{}(bytes);
    return identity;
}

TFileIdentity CurrentIdentity(const std::filesystem::path& path) {
    std::error_code error;
    if (!std::filesystem::exists(std::filesystem::symlink_status(path, error)) &&
        !std::filesystem::exists(path, error))
        return {};
    TFileIdentity identity;
    try {
        std::string bytes = ReadWholeFile(path, kMaxFileBytes, &identity);
        WipeString(bytes);
    } catch (const EFileError&) {
        if (!std::filesystem::exists(path, error)) return {};  // removed while we looked
        throw;
    }
    return identity;
}

}  // namespace tarnwick
