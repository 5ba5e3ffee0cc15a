#pragma once
// Which file, in which state, a program read: so a save can tell that another program (a sync tool, a
// second machine) replaced or changed it since.
#include <cstdint>
#include <filesystem>
#include <string_view>

namespace tarnwick {

struct TFileIdentity {
    bool Exists = false;
    std::uint64_t Device = 0;
    std::uint64_t Inode = 0;
    std::uint64_t Size = 0;
    std::int64_t ModifiedNanoseconds = 0;
    std::size_t Hash = 0;  // of the bytes: a rewrite within the clock's resolution changes it too

    bool operator==(const TFileIdentity&) const = default;
};

// The identity of the file at path now, taken from one descriptor and the bytes read through it; one
// that does not exist has Exists false. Throws EFileError when it exists and cannot be read.
TFileIdentity CurrentIdentity(const std::filesystem::path& path);

// What the descriptor's fstat and the bytes read through it say.
TFileIdentity IdentityOf(std::uint64_t device, std::uint64_t inode, std::int64_t modifiedNanoseconds,
                         std::string_view bytes);

}  // namespace tarnwick
