#pragma once
// The strong base file: a header (magic, version, Argon2id parameters, salt, nonce), then the base text
// sealed with XChaCha20-Poly1305 under the Argon2id key of the master password, the header
// authenticated with it. Any changed byte, and a wrong password, fail the seal's check.
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "core/format/base_format.h"

namespace tarnwick {

inline constexpr std::string_view kStrongMagic{"\x89TWKSB\r\n", 8};
inline constexpr std::uint8_t kStrongVersion = 1;
inline constexpr std::size_t kStrongSaltBytes = 16, kStrongNonceBytes = 24, kStrongKeyBytes = 32,
                             kStrongTagBytes = 16;
// magic, version, passes (4 bytes LE), memory in KiB (4 bytes LE), salt, nonce
inline constexpr std::size_t kStrongHeaderBytes = 8 + 1 + 4 + 4 + kStrongSaltBytes + kStrongNonceBytes;
inline constexpr std::size_t kStrongMaxPasswordBytes = 1023;

// The cost of one Argon2id guess.
struct TStrongCost {
    std::uint32_t Passes = 0;
    std::uint32_t MemoryKiB = 0;
};
// What new strong bases are written with: at least a quarter of a second of one core and 64 MiB a guess.
inline constexpr TStrongCost kStrongCost{10, 64 * 1024};
// What a header may ask for; anything else is refused before a byte is allocated.
inline constexpr std::uint32_t kStrongMaxPasses = 64;
inline constexpr std::uint32_t kStrongMinMemoryKiB = 8, kStrongMaxMemoryKiB = 1024 * 1024;

struct TStrongHeader {
    std::uint8_t Version = 0;
    TStrongCost Cost;
    std::array<unsigned char, kStrongSaltBytes> Salt{};
    std::array<unsigned char, kStrongNonceBytes> Nonce{};
};

// The header of bytes, checked: WrongPassword for a short or out-of-range header (no key is derived for
// it), UnsupportedVersion for a newer one. reason says why.
std::optional<TStrongHeader> ReadStrongHeader(std::string_view bytes, TBaseError& error, std::string& reason);

// The strong format writing new bases at cost (StrongFormat() uses kStrongCost). Tests and benchmarks
// use a cheap one; every strong format reads every cost in range.
std::unique_ptr<TBaseFormat> MakeStrongFormat(TStrongCost cost);

// Argon2id of password and salt into key, as libsodium computes it. False when libsodium refuses
// (out of memory).
bool DeriveStrongKey(std::string_view password, const unsigned char* salt, std::size_t saltSize,
                     TStrongCost cost, unsigned char* key, std::size_t keySize);

}  // namespace tarnwick
