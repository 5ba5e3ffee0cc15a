#pragma once
// Helpers for the cipher tests: hex text, and one stream pass of a configured cipher.
#include <string>
#include <string_view>

#include "core/crypto/blowfish.h"
#include "core/crypto/memory_stream.h"

namespace tarnwick::testing {

inline std::string FromHex(std::string_view hex) {
    std::string bytes;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
        bytes += static_cast<char>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16));
    return bytes;
}

inline std::string EncryptWith(TBlowfish& cipher, std::string_view plain) {
    TMemoryStream source(plain);
    TMemoryStream dest;
    cipher.EncryptStream(source, dest);
    return std::string(dest.View());
}

inline std::string DecryptWith(TBlowfish& cipher, std::string_view encrypted) {
    TMemoryStream source(encrypted);
    TMemoryStream dest;
    cipher.DecryptStream(source, dest);
    return std::string(dest.View());
}

// Runs count bytes (whole blocks) through the one-block-at-a-time path of the current mode.
inline std::string BlockByBlock(TBlowfish& cipher, std::string_view data, bool encrypt) {
    std::string out(data);
    for (std::size_t offset = 0; offset < out.size(); offset += 8) {
        out.copy(reinterpret_cast<char*>(cipher.Core().Block), 8, offset);
        encrypt ? cipher.EncryptBlock() : cipher.DecryptBlock();
        out.replace(offset, 8, reinterpret_cast<const char*>(cipher.Core().Block), 8);
    }
    return out;
}

}  // namespace tarnwick::testing
