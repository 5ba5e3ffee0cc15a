/*
 * Runs Blowfish in CBC over whole buffers, and builds the key schedule, with both halves of a
 * block held in local words instead of passing through TBlowCore::Block. Encryption is serial,
 * since each block is mixed with the cipher block before it; decryption takes four blocks at a
 * time and finishes the remainder singly. Both read the chaining value from iv at the start and
 * store the last cipher block there at the end, so a message can be continued over several calls.
 * The key schedule has to fill the core before either is called.
 */
#include "blowfish_fast.h"

#include <cstring>

namespace tarnwick {
namespace {

// On a little-endian processor the swap turns the bytes 01 02 03 04 into 0x01020304. memcpy allows
// bytes to have any alignment.
inline std::uint32_t LoadWord(const std::uint8_t* bytes) {
    std::uint32_t word;
    std::memcpy(&word, bytes, 4);
    return __builtin_bswap32(word);
}

inline void StoreWord(std::uint32_t word, std::uint8_t* bytes) {
    word = __builtin_bswap32(word);
    std::memcpy(bytes, &word, 4);
}

// The round function over the four S-boxes laid out one after the other.
inline std::uint32_t F(const std::uint32_t* s, std::uint32_t x) {
    return ((s[x >> 24] + s[256 + ((x >> 16) & 0xff)]) ^ s[512 + ((x >> 8) & 0xff)]) + s[768 + (x & 0xff)];
}

// Sixteen rounds on one block; P is read front to back for encryption.
inline void EncipherWords(const std::uint32_t* p, const std::uint32_t* s, std::uint32_t& left,
                          std::uint32_t& right) {
    std::uint32_t l = left ^ p[0];
    std::uint32_t r = right;
    for (int i = 1; i <= 15; i += 2) {
        r ^= F(s, l) ^ p[i];
        l ^= F(s, r) ^ p[i + 1];
    }
    // The loop ends with the halves exchanged relative to the output order, so the left word is
    // taken from r and the right from l.
    left = r ^ p[17];
    right = l;
}

}  // namespace

void CbcEncryptBlocks(const TBlowCore& core, const std::uint8_t* in, std::uint8_t* out, std::size_t blocks,
                      std::uint8_t iv[8]) {
    const std::uint32_t* p = core.P;
    const std::uint32_t* s = &core.S[0][0];
    std::uint32_t left = LoadWord(iv);
    std::uint32_t right = LoadWord(iv + 4);
    for (std::size_t b = 0; b < blocks; ++b, in += 8, out += 8) {
        // left and right still hold the previous cipher block, or iv for the first one, so this
        // XOR is the CBC chaining step.
        left ^= LoadWord(in);
        right ^= LoadWord(in + 4);
        EncipherWords(p, s, left, right);
        StoreWord(left, out);
        StoreWord(right, out + 4);
    }
    StoreWord(left, iv);
    StoreWord(right, iv + 4);
}

void CbcDecryptBlocks(const TBlowCore& core, const std::uint8_t* in, std::uint8_t* out, std::size_t blocks,
                      std::uint8_t iv[8]) {
    const std::uint32_t* p = core.P;
    const std::uint32_t* s = &core.S[0][0];
    std::uint32_t prevLeft = LoadWord(iv);
    std::uint32_t prevRight = LoadWord(iv + 4);
    std::size_t b = 0;
    // With 10 blocks this loop runs twice and leaves 2 for the single-block loop below.
    for (; b + 4 <= blocks; b += 4, in += 32, out += 32) {
        std::uint32_t l0 = LoadWord(in) ^ p[17], r0 = LoadWord(in + 4);
        std::uint32_t l1 = LoadWord(in + 8) ^ p[17], r1 = LoadWord(in + 12);
        std::uint32_t l2 = LoadWord(in + 16) ^ p[17], r2 = LoadWord(in + 20);
        std::uint32_t l3 = LoadWord(in + 24) ^ p[17], r3 = LoadWord(in + 28);
        for (int i = 16; i >= 2; i -= 2) {
            r0 ^= F(s, l0) ^ p[i];
            r1 ^= F(s, l1) ^ p[i];
            r2 ^= F(s, l2) ^ p[i];
            r3 ^= F(s, l3) ^ p[i];
            l0 ^= F(s, r0) ^ p[i - 1];
            l1 ^= F(s, r1) ^ p[i - 1];
            l2 ^= F(s, r2) ^ p[i - 1];
            l3 ^= F(s, r3) ^ p[i - 1];
        }
        // Written last block first, so that in place each block's predecessor is still cipher text.
        const std::uint32_t nextLeft = LoadWord(in + 24), nextRight = LoadWord(in + 28);
        // The left word comes from r3 and the right from l3, as the rounds leave them exchanged.
        // Block 3 chains with block 2 at in + 16, and block 0 with the values carried over from
        // the previous step. The last cipher block was loaded beforehand because in place this
        // store begins to overwrite it.
        StoreWord(r3 ^ p[0] ^ LoadWord(in + 16), out + 24);
        StoreWord(l3 ^ LoadWord(in + 20), out + 28);
        StoreWord(r2 ^ p[0] ^ LoadWord(in + 8), out + 16);
        StoreWord(l2 ^ LoadWord(in + 12), out + 20);
        StoreWord(r1 ^ p[0] ^ LoadWord(in), out + 8);
        StoreWord(l1 ^ LoadWord(in + 4), out + 12);
        StoreWord(r0 ^ p[0] ^ prevLeft, out);
        StoreWord(l0 ^ prevRight, out + 4);
        prevLeft = nextLeft;
        prevRight = nextRight;
    }
    for (; b < blocks; ++b, in += 8, out += 8) {
        // Kept in locals because the stores below overwrite them when in and out are the same
        // buffer.
        const std::uint32_t cipherLeft = LoadWord(in), cipherRight = LoadWord(in + 4);
        std::uint32_t l = cipherLeft ^ p[17], r = cipherRight;
        for (int i = 16; i >= 2; i -= 2) {
            r ^= F(s, l) ^ p[i];
            l ^= F(s, r) ^ p[i - 1];
        }
        StoreWord(r ^ p[0] ^ prevLeft, out);
        StoreWord(l ^ prevRight, out + 4);
        prevLeft = cipherLeft;
        prevRight = cipherRight;
    }
    StoreWord(prevLeft, iv);
    StoreWord(prevRight, iv + 4);
}

void FastExpandKey(TBlowCore& core, const std::uint8_t* key, std::size_t length) {
    std::memcpy(core.P, kBlowfishInitP, sizeof core.P);
    std::memcpy(core.S, kBlowfishInitS, sizeof core.S);
    std::size_t i = 0;
    for (std::uint32_t& word : core.P) {
        // Key bytes are repeated cyclically: a 3-byte key a b c gives the words abca, bcab, cabc.
        // length must be at least 1, or i would never wrap.
        std::uint32_t k = 0;
        for (int byte = 0; byte < 4; ++byte) {
            k = (k << 8) | key[i];
            i = i + 1 == length ? 0 : i + 1;
        }
        word ^= k;
    }
    std::uint32_t* p = core.P;
    std::uint32_t* s = &core.S[0][0];
    std::uint32_t left = 0;
    std::uint32_t right = 0;
    for (int j = 0; j < 18; j += 2) {
        // Each result replaces two entries of the table the next call reads, so the pairs must be
        // made strictly in this order.
        EncipherWords(p, s, left, right);
        p[j] = left;
        p[j + 1] = right;
    }
    for (int j = 0; j < 4 * 256; j += 2) {
        EncipherWords(p, s, left, right);
        s[j] = left;
        s[j + 1] = right;
    }
}

}  // namespace tarnwick
