#pragma once
// Blowfish (64-bit blocks, 16 rounds, 1 to 56 key bytes) in ECB, CBC, CFB and OFB over memory streams.
#include <array>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string_view>

#include "core/crypto/memory_stream.h"

namespace tarnwick {

enum TCipherMode : std::uint8_t { ECB = 0, CBC = 1, CFB = 2, OFB = 3 };
enum TStringMode : std::uint8_t { smEncode = 0, smNormal = 1 };

// Misuse of the cipher: a bad key, no key, no IV, a stream that is not whole blocks.
class EKeyError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct TBlowCore {
    std::uint32_t P[18];
    std::uint32_t S[4][256];
    std::uint8_t Block[8];

    // The two halves are taken as native words: callers convert from the big-endian block.
    void Encipher(std::uint32_t& left, std::uint32_t& right) const;
    void Decipher(std::uint32_t& left, std::uint32_t& right) const;
};

class TBlowfish {
public:
    static constexpr std::size_t kChunkSize = 4096;
    static constexpr std::size_t kMaxKeyBytes = 56;

    TBlowfish();
    ~TBlowfish();  // wipes the key schedule and every buffer
    TBlowfish(const TBlowfish&) = delete;
    TBlowfish& operator=(const TBlowfish&) = delete;

    TCipherMode GetCipherMode() const { return FCipherMode; }
    void SetCipherMode(TCipherMode mode) { FCipherMode = mode; }
    TStringMode GetStringMode() const { return FStringMode; }
    void SetStringMode(TStringMode mode) { FStringMode = mode; }

    void SetKey(std::string_view key);
    void SetIV(std::string_view ivText);

    void EncryptStream(TMemoryStream& source, TMemoryStream& dest);
    // dest may own the very bytes source borrows, to decrypt in place: each chunk is read before its
    // place is written over and dest never grows. dest keeps its length; the text ends at its Position.
    void DecryptStream(TMemoryStream& source, TMemoryStream& dest);
    // DecryptStream over length bytes in place: the same bytes, and the text's length as DecryptStream
    // leaves it in Position. A large CBC input is decrypted in parts on several threads.
    std::size_t DecryptInPlace(std::uint8_t* data, std::size_t length);

    // In place on the first count bytes of Buffer: a positive multiple of 8, at most 4096.
    void EncryptBuffer(std::size_t count);
    void DecryptBuffer(std::size_t count);
    void EncryptBlock();
    void DecryptBlock();
    void EncipherBlock();
    void DecipherBlock();
    void CheckKeys() const;

    // The fast paths (interleaved CBC decryption, serial CBC encryption, key schedule) are on by default;
    // off, every block goes through Core().Block one at a time. Both give the same bytes.
    void SetFastPaths(bool enabled) { fastPaths_ = enabled; }
    bool FastPaths() const { return fastPaths_; }

    std::uint8_t* Buffer() { return buffer_; }
    const TBlowCore& Core() const { return *core_; }
    TBlowCore& Core() { return *core_; }
    const std::uint8_t* IV() const { return iv_; }
    bool KeySet() const { return keySet_; }
    bool IVSet() const { return ivSet_; }

private:
    void InitTables();
    void ExpandKey(const std::uint8_t* key, std::size_t length);

    void CheckCount(std::size_t count) const;
    // Reading count bytes into Buffer and then EncryptBuffer/DecryptBuffer, with the copy folded into
    // the cipher's pass where a fast path can read from elsewhere.
    void EncryptFrom(const std::uint8_t* from, std::size_t count);
    void DecryptFrom(const std::uint8_t* from, std::size_t count);

    std::unique_ptr<TBlowCore> core_;  // allocated once per instance
    bool keySet_ = false;
    bool ivSet_ = false;
    std::uint8_t iv_[8] = {};
    std::uint8_t scratch_[8] = {};
    alignas(64) std::uint8_t buffer_[kChunkSize + 9] = {};  // aligned: blocks never straddle cache lines
    TCipherMode FCipherMode = ECB;
    TStringMode FStringMode = smEncode;
    bool fastPaths_ = true;
};

// The published initial P-array and S-boxes (hexadecimal digits of pi).
extern const std::uint32_t kBlowfishInitP[18];
extern const std::uint32_t kBlowfishInitS[4][256];

}  // namespace tarnwick
