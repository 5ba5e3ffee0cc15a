#pragma once
// Zeroing what returned functions left below the stack pointer. Decrypting and parsing leave blocks of
// plain text in their stack frames and in the vector registers; a later call reuses that stack without
// clearing it, and the dynamic linker saves the vector registers on it, so the text outlives the
// strings that were wiped.
#include <cstddef>

namespace tarnwick {

// Wipes the next `depth` bytes of stack below the caller's frame, then the vector registers. Call it
// after a function that handled plain text has returned.
void BurnStack(std::size_t depth = 256 * 1024);

}  // namespace tarnwick
