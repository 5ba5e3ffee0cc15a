#pragma once
// Whole-buffer Blowfish paths beneath TBlowfish's stream layer. They produce the same bytes as the
// one-block-at-a-time path through TBlowCore::Block; only the work per block is arranged for speed.
#include <cstddef>
#include <cstdint>

#include "blowfish.h"

namespace tarnwick {

// CBC over whole blocks with iv as the chaining register, which is left at the last cipher block.
// in and out may be the same buffer (not partly overlapping ones).
void CbcEncryptBlocks(const TBlowCore& core, const std::uint8_t* in, std::uint8_t* out, std::size_t blocks,
                      std::uint8_t iv[8]);
// Decrypts four independent blocks per step: CBC decryption does not wait on the previous block.
void CbcDecryptBlocks(const TBlowCore& core, const std::uint8_t* in, std::uint8_t* out, std::size_t blocks,
                      std::uint8_t iv[8]);

// The Blowfish key schedule from the initial tables with the halves kept in registers; length 1 to 56.
void FastExpandKey(TBlowCore& core, const std::uint8_t* key, std::size_t length);

}  // namespace tarnwick
