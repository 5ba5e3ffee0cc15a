#pragma once
// CBC decryption of a large buffer in parts on several threads: each block needs only its own cipher
// text and the block before it, so the parts are independent once the block before each is kept.
#include <cstddef>
#include <cstdint>

#include "core/crypto/blowfish.h"

namespace tarnwick {

// How many parts a buffer of length bytes is decrypted in: one (this thread only) below about half a
// MiB, else one per core, each part at least a quarter MiB.
std::size_t CbcDecryptParts(std::size_t length);

// CbcDecryptBlocks in place over blocks whole blocks, split into parts of nearly equal size, all but
// the first on threads of their own; iv is the chaining register, left at the last cipher block.
// Gives exactly the bytes the serial pass gives.
void CbcDecryptInParts(const TBlowCore& core, std::uint8_t* data, std::size_t blocks, std::uint8_t iv[8],
                       std::size_t parts);

// Zeroes the stack below the caller: a worker thread's frames held plain text, and its stack may be
// kept for the next thread.
void BurnStack();

}  // namespace tarnwick
