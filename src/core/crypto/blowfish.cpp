/*
 * Implements the cipher modes around the Blowfish block function and the padding of whole streams.
 * A stream call checks key and IV, then passes chunks of up to 4096 bytes through buffer_; in CBC
 * with fast paths on, whole chunks go to the bulk routines, otherwise each block is copied through
 * core_->Block. iv_ is both the starting value and the chaining register, so it moves with every
 * block outside ECB and carries the chain from chunk to chunk. SetKey must come before any stream
 * or buffer call, and SetIV too unless the mode is ECB. To decrypt with the same instance what it
 * has just encrypted, call SetIV again first.
 */
#include "core/crypto/blowfish.h"

#include <algorithm>
#include <cstring>

#include "core/crypto/blowfish_fast.h"
#include "core/crypto/cbc_parts.h"

namespace tarnwick {
namespace {

std::uint32_t LoadBigEndian(const std::uint8_t* bytes) {
    return (std::uint32_t{bytes[0]} << 24) | (std::uint32_t{bytes[1]} << 16) |
           (std::uint32_t{bytes[2]} << 8) | std::uint32_t{bytes[3]};
}

void StoreBigEndian(std::uint32_t word, std::uint8_t* bytes) {
    bytes[0] = static_cast<std::uint8_t>(word >> 24);
    bytes[1] = static_cast<std::uint8_t>(word >> 16);
    bytes[2] = static_cast<std::uint8_t>(word >> 8);
    bytes[3] = static_cast<std::uint8_t>(word);
}

void XorBlock(std::uint8_t* target, const std::uint8_t* other) {
    for (int i = 0; i < 8; ++i) target[i] ^= other[i];
}

}  // namespace

// The top byte needs no mask because x is a 32-bit word. The additions wrap modulo 2^32, which the
// cipher relies on.
#define TARNWICK_BF_F(x) \
    (((S[0][(x) >> 24] + S[1][((x) >> 16) & 0xff]) ^ S[2][((x) >> 8) & 0xff]) + S[3][(x)&0xff])

// The sixteen rounds are written out, alternating the roles of l and r instead of swapping them.
// That is why the halves are exchanged when they are stored at the end.
void TBlowCore::Encipher(std::uint32_t& left, std::uint32_t& right) const {
    std::uint32_t l = left ^ P[0];
    std::uint32_t r = right;
    r ^= TARNWICK_BF_F(l) ^ P[1];
    l ^= TARNWICK_BF_F(r) ^ P[2];
    r ^= TARNWICK_BF_F(l) ^ P[3];
    l ^= TARNWICK_BF_F(r) ^ P[4];
    r ^= TARNWICK_BF_F(l) ^ P[5];
    l ^= TARNWICK_BF_F(r) ^ P[6];
    r ^= TARNWICK_BF_F(l) ^ P[7];
    l ^= TARNWICK_BF_F(r) ^ P[8];
    r ^= TARNWICK_BF_F(l) ^ P[9];
    l ^= TARNWICK_BF_F(r) ^ P[10];
    r ^= TARNWICK_BF_F(l) ^ P[11];
    l ^= TARNWICK_BF_F(r) ^ P[12];
    r ^= TARNWICK_BF_F(l) ^ P[13];
    l ^= TARNWICK_BF_F(r) ^ P[14];
    r ^= TARNWICK_BF_F(l) ^ P[15];
    l ^= TARNWICK_BF_F(r) ^ P[16];
    left = r ^ P[17];
    right = l;
}

// The same network as Encipher with P used from 17 down to 0; the round function itself needs no
// inverse.
void TBlowCore::Decipher(std::uint32_t& left, std::uint32_t& right) const {
    std::uint32_t l = left ^ P[17];
    std::uint32_t r = right;
    r ^= TARNWICK_BF_F(l) ^ P[16];
    l ^= TARNWICK_BF_F(r) ^ P[15];
    r ^= TARNWICK_BF_F(l) ^ P[14];
    l ^= TARNWICK_BF_F(r) ^ P[13];
    r ^= TARNWICK_BF_F(l) ^ P[12];
    l ^= TARNWICK_BF_F(r) ^ P[11];
    r ^= TARNWICK_BF_F(l) ^ P[10];
    l ^= TARNWICK_BF_F(r) ^ P[9];
    r ^= TARNWICK_BF_F(l) ^ P[8];
    l ^= TARNWICK_BF_F(r) ^ P[7];
    r ^= TARNWICK_BF_F(l) ^ P[6];
    l ^= TARNWICK_BF_F(r) ^ P[5];
    r ^= TARNWICK_BF_F(l) ^ P[4];
    l ^= TARNWICK_BF_F(r) ^ P[3];
    r ^= TARNWICK_BF_F(l) ^ P[2];
    l ^= TARNWICK_BF_F(r) ^ P[1];
    left = r ^ P[0];
    right = l;
}

#undef TARNWICK_BF_F

TBlowfish::TBlowfish() : core_(std::make_unique<TBlowCore>()) {
    std::memset(core_.get(), 0, sizeof(TBlowCore));
}

TBlowfish::~TBlowfish() {
    // scratch_ and buffer_ can still hold text from the last call, and iv_ the last chaining
    // block, so they are wiped along with the key schedule.
    SecureWipe(core_.get(), sizeof(TBlowCore));
    SecureWipe(iv_, sizeof iv_);
    SecureWipe(scratch_, sizeof scratch_);
    SecureWipe(buffer_, sizeof buffer_);
}

void TBlowfish::SetKey(std::string_view key) {
    // Checked before anything is changed, so a refused key leaves an earlier key in force.
    if (key.empty() || key.size() > kMaxKeyBytes)
        throw EKeyError("Blowfish: Key must be between 1 and 56 bytes");
    std::uint8_t keyBytes[kMaxKeyBytes] = {};
    std::memcpy(keyBytes, key.data(), key.size());
    std::memset(scratch_, 0, sizeof scratch_);
    std::memset(core_->Block, 0, sizeof core_->Block);
    std::memset(core_->P, 0, sizeof core_->P);
    std::memset(core_->S, 0, sizeof core_->S);
    if (fastPaths_)
        FastExpandKey(*core_, keyBytes, key.size());
    else
        ExpandKey(keyBytes, key.size());
    // The schedule now holds all that is needed, so the local copy of the key is wiped.
    SecureWipe(keyBytes, sizeof keyBytes);
    keySet_ = true;
}

// Folds text of any length into 8 bytes by XOR: with "ABCDEFGHI" the ninth character lands on byte
// 0, giving 0x41 ^ 0x49 = 0x08. Text shorter than 8 characters leaves the remaining bytes zero,
// and empty text still counts as an IV that was set.
void TBlowfish::SetIV(std::string_view ivText) {
    std::memset(iv_, 0, sizeof iv_);
    for (std::size_t p = 0; p < ivText.size(); ++p) iv_[p % 8] ^= static_cast<std::uint8_t>(ivText[p]);
    ivSet_ = true;
}

void TBlowfish::InitTables() {
    std::memcpy(core_->P, kBlowfishInitP, sizeof core_->P);
    std::memcpy(core_->S, kBlowfishInitS, sizeof core_->S);
}

// The one-block-at-a-time counterpart of FastExpandKey, which must give the same tables. length
// must not be zero, as it is used as a divisor.
void TBlowfish::ExpandKey(const std::uint8_t* key, std::size_t length) {
    InitTables();
    std::size_t i = 0;
    for (std::uint32_t& word : core_->P) {
        // The key wraps around: with 3 bytes the first word takes bytes 0, 1, 2, 0 and the next
        // starts at i = 4 % 3 = 1.
        word ^= (std::uint32_t{key[i]} << 24) | (std::uint32_t{key[(i + 1) % length]} << 16) |
                (std::uint32_t{key[(i + 2) % length]} << 8) | std::uint32_t{key[(i + 3) % length]};
        i = (i + 4) % length;
    }
    std::uint32_t left = 0;
    std::uint32_t right = 0;
    for (int j = 0; j < 18; j += 2) {
        // Encipher reads the tables being replaced, and left and right run on from P into the
        // S-boxes, so neither the order nor the running values may be changed.
        core_->Encipher(left, right);
        core_->P[j] = left;
        core_->P[j + 1] = right;
    }
    for (auto& box : core_->S) {
        for (int j = 0; j < 256; j += 2) {
            core_->Encipher(left, right);
            box[j] = left;
            box[j + 1] = right;
        }
    }
}

void TBlowfish::CheckKeys() const {
    if (!keySet_) throw EKeyError("Blowfish: Key not set");
    if (FCipherMode != ECB && !ivSet_) throw EKeyError("Blowfish: IV not set");
}

void TBlowfish::CheckCount(std::size_t count) const {
    // 8 and 4096 pass; 0, 12 and 4104 are refused. The loops and bulk routines that follow can
    // then count on whole blocks that fit in buffer_.
    if (count == 0 || count % 8 != 0 || count > kChunkSize)
        throw EKeyError("Blowfish: Buffer count must be a positive multiple of 8 up to 4096");
}

// The bare block function on core_->Block: no mode, no chaining and no check that a key is set.
void TBlowfish::EncipherBlock() {
    std::uint32_t left = LoadBigEndian(core_->Block);
    std::uint32_t right = LoadBigEndian(core_->Block + 4);
    core_->Encipher(left, right);
    StoreBigEndian(left, core_->Block);
    StoreBigEndian(right, core_->Block + 4);
}

void TBlowfish::DecipherBlock() {
    std::uint32_t left = LoadBigEndian(core_->Block);
    std::uint32_t right = LoadBigEndian(core_->Block + 4);
    core_->Decipher(left, right);
    StoreBigEndian(left, core_->Block);
    StoreBigEndian(right, core_->Block + 4);
}

// Applies the current mode to core_->Block and advances iv_ for the next block. It does not call
// CheckKeys; EncryptBuffer does so before its loop.
void TBlowfish::EncryptBlock() {
    std::uint8_t* block = core_->Block;
    switch (FCipherMode) {
        case ECB:
            EncipherBlock();
            break;
        case CBC:
            XorBlock(block, iv_);
            EncipherBlock();
            std::memcpy(iv_, block, 8);
            break;
        case CFB:
            // The plain text is set aside because the block is needed to encipher iv_. The XOR
            // result is the cipher text, which becomes the next iv_.
            std::memcpy(scratch_, block, 8);
            std::memcpy(block, iv_, 8);
            EncipherBlock();
            XorBlock(block, scratch_);
            std::memcpy(iv_, block, 8);
            break;
        case OFB:
            std::memcpy(scratch_, block, 8);
            std::memcpy(block, iv_, 8);
            EncipherBlock();
            // iv_ must take the keystream before the data is mixed in; after the XOR it would hold
            // cipher text, which is CFB feedback.
            std::memcpy(iv_, block, 8);
            XorBlock(block, scratch_);
            break;
    }
}

void TBlowfish::DecryptBlock() {
    std::uint8_t* block = core_->Block;
    switch (FCipherMode) {
        case ECB:
            DecipherBlock();
            break;
        case CBC:
            // Deciphering overwrites the block, but the next block needs this cipher text as its
            // iv_.
            std::memcpy(scratch_, block, 8);
            DecipherBlock();
            XorBlock(block, iv_);
            std::memcpy(iv_, scratch_, 8);
            break;
        case CFB:
            std::memcpy(scratch_, block, 8);
            std::memcpy(block, iv_, 8);
            // CFB enciphers iv_ in both directions, so DecipherBlock is not used here.
            EncipherBlock();
            XorBlock(block, scratch_);
            std::memcpy(iv_, scratch_, 8);
            break;
        case OFB:
            EncryptBlock();  // the keystream does not depend on the data
            break;
    }
}

void TBlowfish::EncryptBuffer(std::size_t count) {
    CheckKeys();
    CheckCount(count);
    if (fastPaths_ && FCipherMode == CBC) {
        // Input and output are the same buffer, which the bulk routines allow, and iv_ is left
        // ready for the next chunk.
        CbcEncryptBlocks(*core_, buffer_, buffer_, count / 8, iv_);
        return;
    }
    for (std::size_t offset = 0; offset < count; offset += 8) {
        std::memcpy(core_->Block, buffer_ + offset, 8);
        EncryptBlock();
        std::memcpy(buffer_ + offset, core_->Block, 8);
    }
}

void TBlowfish::DecryptBuffer(std::size_t count) {
    CheckKeys();
    CheckCount(count);
    if (fastPaths_ && FCipherMode == CBC) {
        CbcDecryptBlocks(*core_, buffer_, buffer_, count / 8, iv_);
        return;
    }
    for (std::size_t offset = 0; offset < count; offset += 8) {
        std::memcpy(core_->Block, buffer_ + offset, 8);
        DecryptBlock();
        std::memcpy(buffer_ + offset, core_->Block, 8);
    }
}

// The fast path reads directly from the caller's bytes and leaves them unchanged; the result is in
// buffer_ either way.
void TBlowfish::EncryptFrom(const std::uint8_t* from, std::size_t count) {
    CheckKeys();
    CheckCount(count);
    if (fastPaths_ && FCipherMode == CBC) {
        CbcEncryptBlocks(*core_, from, buffer_, count / 8, iv_);
        return;
    }
    std::memcpy(buffer_, from, count);
    EncryptBuffer(count);
}

void TBlowfish::DecryptFrom(const std::uint8_t* from, std::size_t count) {
    CheckKeys();
    CheckCount(count);
    if (fastPaths_ && FCipherMode == CBC) {
        CbcDecryptBlocks(*core_, from, buffer_, count / 8, iv_);
        return;
    }
    std::memcpy(buffer_, from, count);
    DecryptBuffer(count);
}

void TBlowfish::EncryptStream(TMemoryStream& source, TMemoryStream& dest) {
    CheckKeys();  // misuse is refused whatever the length, before anything is written
    const std::size_t length = source.Size();
    source.SetPosition(0);
    dest.SetPosition(0);
    // Empty input gives empty output, without a padding block.
    if (length == 0) return;
    for (std::size_t chunk = 0; chunk < length / kChunkSize; ++chunk) {
        EncryptFrom(source.Data() + source.Position(), kChunkSize);
        source.SetPosition(source.Position() + kChunkSize);
        dest.Write(buffer_, kChunkSize);
    }
    const std::size_t rest = length % kChunkSize;
    source.Read(buffer_, rest);
    // Padding is 1 to 8 bytes, each holding the count: a rest of 13 gets 3 bytes of 3, and a rest
    // of 0 gets a full block of 8. The largest rest, 4095, gets 1, so the final chunk never
    // exceeds 4096.
    const std::size_t padding = 8 - rest % 8;
    std::memset(buffer_ + rest, static_cast<int>(padding), padding);
    EncryptBuffer(rest + padding);
    dest.Write(buffer_, rest + padding);
}

void TBlowfish::DecryptStream(TMemoryStream& source, TMemoryStream& dest) {
    CheckKeys();
    const std::size_t length = source.Size();
    if (length % 8 != 0) throw EKeyError("Blowfish: Encrypted data is not a whole number of blocks");
    source.SetPosition(0);
    dest.SetPosition(0);
    if (length == 0) return;
    // Subtracting 1 keeps the final chunk from being empty: 4096 bytes give no earlier chunk and a
    // last one of 4096, while 4104 give one earlier chunk and a last one of 8.
    const std::size_t before = (length - 1) / kChunkSize;  // the final chunk holds 1 to 4096 bytes
    for (std::size_t chunk = 0; chunk < before; ++chunk) {
        DecryptFrom(source.Data() + source.Position(), kChunkSize);
        source.SetPosition(source.Position() + kChunkSize);
        dest.Write(buffer_, kChunkSize);
    }
    const std::size_t last = length - before * kChunkSize;
    DecryptFrom(source.Data() + source.Position(), last);
    source.SetPosition(length);
    const std::size_t padding = buffer_[last - 1];
    // With last = 16 and a final byte of 3, 13 bytes are written. When the final chunk is one
    // block of padding, 8 is not less than 8 and nothing is added.
    if (padding < last) dest.Write(buffer_, last - padding);
}

std::size_t TBlowfish::DecryptInPlace(std::uint8_t* data, std::size_t length) {
    CheckKeys();
    if (length % 8 != 0) throw EKeyError("Blowfish: Encrypted data is not a whole number of blocks");
    if (length == 0) return 0;
    if (fastPaths_ && FCipherMode == CBC) {
        // This path works on data directly and passes the whole block count at once, so the
        // 4096-byte limit of CheckCount does not apply.
        CbcDecryptInParts(*core_, data, length / 8, iv_, CbcDecryptParts(length));
    } else {
        for (std::size_t offset = 0; offset < length; offset += kChunkSize) {
            // Both length and kChunkSize are multiples of 8, so each piece meets CheckCount, the
            // shorter last one included.
            const std::size_t count = std::min(kChunkSize, length - offset);
            std::memcpy(buffer_, data + offset, count);
            DecryptBuffer(count);
            std::memcpy(data + offset, buffer_, count);
        }
    }
    // The padding is counted in the final chunk only, as the stream layer counts it.
    const std::size_t before = (length - 1) / kChunkSize * kChunkSize;
    const std::size_t last = length - before;
    // For 4104 bytes ending in 8, before is 4096 and last is 8, so 4096 is returned. Bytes past
    // the returned length are not part of the text.
    const std::size_t padding = data[length - 1];
    return before + (padding < last ? last - padding : 0);
}

}  // namespace tarnwick
