/*
 * Reads a stream to its end and wipes the stack buffer the bytes passed through.
 */
#include "cli/wiped_text.h"

#include <algorithm>

#include "core/crypto/memory_stream.h"

namespace tarnwick::cli {

void ReadAllWiped(std::istream& in, std::string& text) {
    char chunk[4096];
    // A short last chunk fails the read, but gcount still reports its bytes.
    while (in.read(chunk, sizeof chunk) || in.gcount() > 0)
        AppendWiped(text, std::string_view(chunk, static_cast<std::size_t>(in.gcount())));
    SecureWipe(chunk, sizeof chunk);
}

}  // namespace tarnwick::cli
