#pragma once
// Passwords compared through keyed hashes: the key is random for each hasher, so a digest says nothing
// about the password outside this run, and comparing never needs a second copy of a password.
#include <array>
#include <cstddef>
#include <string_view>

namespace tarnwick {

using TPasswordDigest = std::array<unsigned char, 16>;

struct TPasswordDigestHash {
    std::size_t operator()(const TPasswordDigest& digest) const noexcept;
};

class TPasswordHasher {
public:
    TPasswordHasher();  // a fresh random key
    ~TPasswordHasher();
    TPasswordHasher(const TPasswordHasher&) = delete;
    TPasswordHasher& operator=(const TPasswordHasher&) = delete;

    TPasswordDigest Digest(std::string_view password) const;

private:
    unsigned char* key_;  // in libsodium's guarded memory, wiped when freed
};

}  // namespace tarnwick
