/*
 * Copies text to the stream in runs, each broken off only at a byte that needs an escape or is not
 * valid UTF-8.
 */
#include "cli/json_text.h"

#include <ostream>

#include "cli/visible_text.h"

namespace tarnwick::cli {
void WriteJsonString(std::ostream& out, std::string_view text) {
    static constexpr char kHex[] = "0123456789abcdef";
    out.put('"');
    std::size_t run = 0;  // start of the part not yet written
    std::size_t i = 0;
    const auto flush = [&] { out.write(text.data() + run, static_cast<std::streamsize>(i - run)); };
    while (i < text.size()) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c >= 0x20 && c < 0x7F && c != '"' && c != '\\') {
            ++i;
            continue;
        }
        if (c >= 0x80) {
            // A length of 0 means no valid sequence starts here: this one byte becomes U+FFFD and
            // the next is tried afresh.
            if (const std::size_t length = Utf8SequenceLength(text, i)) {
                i += length;
                continue;
            }
        }
        flush();
        if (c == '"' || c == '\\') {
            const char escaped[2] = {'\\', static_cast<char>(c)};
            out.write(escaped, 2);
        } else if (c >= 0x80) {
            out.write("\\ufffd", 6);
        } else {
            const char escaped[6] = {'\\', 'u', '0', '0', kHex[c >> 4], kHex[c & 0xF]};
            out.write(escaped, 6);
        }
        // The next run starts after the escaped byte.
        run = ++i;
    }
    flush();
    out.put('"');
}

}  // namespace tarnwick::cli
