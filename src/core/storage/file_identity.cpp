/*
 * Takes a snapshot of a file's state that can be compared with a later one. CurrentIdentity has
 * ReadWholeFile read the whole file, which fills the identity through IdentityOf, and that hashes
 * the content. Content of more than 7 MiB is hashed in parts by several threads, so its hash is
 * built differently from that of smaller content.
 */
#include "core/storage/file_identity.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <functional>
#include <system_error>
#include <thread>
#include <vector>

#include "core/security/secure_string.h"
#include "core/storage/file_io.h"

namespace tarnwick {
namespace {

constexpr std::size_t kHashPartBytes = std::size_t{1} << 20;
constexpr std::size_t kMostHashThreads = 8;

// A hash of the bytes that a large file's reader does not wait for on one core: the hashes of its
// parts, taken on several threads, hashed in turn. Only ever compared with another made here.
std::size_t HashOfBytes(std::string_view bytes) {
    const std::size_t parts = (bytes.size() + kHashPartBytes - 1) / kHashPartBytes;
    if (parts < 8) return std::hash<std::string_view>{}(bytes);
    std::vector<std::size_t> hashes(parts);
    std::atomic<std::size_t> next{0};
    // The counter gives each part to exactly one thread, so no two write the same element and the
    // result does not depend on which thread took what.
    auto work = [&] {
        for (std::size_t part = next++; part < parts; part = next++)
            hashes[part] = std::hash<std::string_view>{}(bytes.substr(part * kHashPartBytes, kHashPartBytes));
    };
    const std::size_t cores = std::max(1u, std::thread::hardware_concurrency());
    std::vector<std::thread> helpers;
    // Counting from 1 leaves a place for the calling thread: on 16 cores, 8 parts give min(16, 8,
    // 2) = 2, so one helper starts.
    for (std::size_t i = 1; i < std::min({cores, kMostHashThreads, parts / 4}); ++i) {
        try {
            helpers.emplace_back(work);
        } catch (const std::system_error&) {
            // Helpers only save time: the call below finishes whatever parts are left, even with
            // none.
            break;
        }
    }
    work();
    for (std::thread& helper : helpers) helper.join();
    return std::hash<std::string_view>{}(
        std::string_view(reinterpret_cast<const char*>(hashes.data()), hashes.size() * sizeof hashes[0]));
}

}  // namespace

TFileIdentity IdentityOf(std::uint64_t device, std::uint64_t inode, std::int64_t modifiedNanoseconds,
                         std::string_view bytes) {
    TFileIdentity identity;
    identity.Exists = true;
    identity.Device = device;
    identity.Inode = inode;
    identity.Size = bytes.size();
    identity.ModifiedNanoseconds = modifiedNanoseconds;
    identity.Hash = HashOfBytes(bytes);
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
        // A dangling link also ends here as absent: it passes the first check, but this one
        // follows it.
        if (!std::filesystem::exists(path, error)) return {};  // removed while we looked
        throw;
    }
    return identity;
}

}  // namespace tarnwick
