#pragma once
// Whole-buffer Blowfish paths beneath TBlowfish's stream layer. They produce the same bytes as the
// one-block-at-a-time path through TBlowCore::Block; only the work per block is arranged for speed.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/crypto/blowfish.h"

namespace tarnwick {

// One build of the fast paths. CBC works on whole blocks with iv as the chaining register, which is left
// at the last cipher block; in and out may be the same buffer (not partly overlapping ones).
struct TBlowfishKernels {
    const char* Name;
    // Serial: each block waits for the one before.
    void (*CbcEncrypt)(const TBlowCore& core, const std::uint8_t* in, std::uint8_t* out, std::size_t blocks,
                       std::uint8_t iv[8]);
    // Several independent blocks per step: CBC decryption does not wait on the previous block.
    void (*CbcDecrypt)(const TBlowCore& core, const std::uint8_t* in, std::uint8_t* out, std::size_t blocks,
                       std::uint8_t iv[8]);
    // The key schedule from the initial tables; length 1 to 56.
    void (*ExpandKey)(TBlowCore& core, const std::uint8_t* key, std::size_t length);
};

// Every build this processor can run, the fastest first: one that extracts the S-box indexes with the
// BMI1 bit-field instruction where the processor has it, and the portable one.
const std::vector<const TBlowfishKernels*>& AvailableBlowfishKernels();

// The fastest available build.
void CbcEncryptBlocks(const TBlowCore& core, const std::uint8_t* in, std::uint8_t* out, std::size_t blocks,
                      std::uint8_t iv[8]);
void CbcDecryptBlocks(const TBlowCore& core, const std::uint8_t* in, std::uint8_t* out, std::size_t blocks,
                      std::uint8_t iv[8]);
void FastExpandKey(TBlowCore& core, const std::uint8_t* key, std::size_t length);

}  // namespace tarnwick
