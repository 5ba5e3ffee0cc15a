/*
 * Makes arbitrary bytes fit to print. WriteVisible asks PrintableLength about each position,
 * writes printable stretches whole and escapes the bytes between them one at a time.
 * PrintableLength decides on ASCII and the C1 controls and leaves longer sequences to
 * Utf8SequenceLength.
 */
#include "cli/visible_text.h"

#include <ostream>
#include <sstream>

namespace tarnwick::cli {
namespace {

// Length of the printable UTF-8 sequence at text[i], or 0 when the byte there must be escaped.
std::size_t PrintableLength(std::string_view text, std::size_t i) {
    const auto c = static_cast<unsigned char>(text[i]);
    // A backslash counts as not printable so that WriteVisible stops at it and can double it.
    if (c >= 0x20 && c < 0x7F) return c == '\\' ? 0 : 1;
    // U+0080 to U+009F are the C1 controls.
    if (c == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) < 0xA0) return 0;
    return Utf8SequenceLength(text, i);
}

}  // namespace

std::size_t Utf8SequenceLength(std::string_view text, std::size_t i) {
    const auto at = [&](std::size_t k) { return static_cast<unsigned char>(text[i + k]); };
    const unsigned char c = at(0);
    std::size_t length = 0;
    unsigned char low = 0x80, high = 0xBF;  // the range of the second byte
    if (c >= 0xC2 && c <= 0xDF) {
        length = 2;
    } else if (c >= 0xE0 && c <= 0xEF) {
        length = 3;
        if (c == 0xE0) low = 0xA0;   // overlong
        if (c == 0xED) high = 0x9F;  // surrogates
    } else if (c >= 0xF0 && c <= 0xF4) {
        length = 4;
        if (c == 0xF0) low = 0x90;   // overlong
        if (c == 0xF4) high = 0x8F;  // beyond U+10FFFF
    } else {
        return 0;
    }
    // The length is tested first, so a sequence cut off by the end of text is never read past it:
    // E2 82 at the end needs three bytes, has two and gives 0.
    if (text.size() - i < length || at(1) < low || at(1) > high) return 0;
    for (std::size_t k = 2; k < length; ++k)
        if ((at(k) & 0xC0) != 0x80) return 0;
    return length;
}

void WriteVisible(std::ostream& out, std::string_view text, char separator, bool escapeBackslash) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::size_t run = 0;  // start of the printable run not yet written
    std::size_t i = 0;
    while (i < text.size()) {
        if (const std::size_t length = PrintableLength(text, i);
            length && (!separator || text[i] != separator)) {
            i += length;
            continue;
        }
        out.write(text.data() + run, static_cast<std::streamsize>(i - run));
        const auto c = static_cast<unsigned char>(text[i]);
        if (c == '\\' && !escapeBackslash) {
            out.put('\\');
        } else if (c == '\\') {
            out.write("\\\\", 2);
        } else {
            // One hex digit for each half of the byte: 0x1B gives 1 and 11, written as "\x1b".
            const char escaped[4] = {'\\', 'x', kHex[c >> 4], kHex[c & 0xF]};
            out.write(escaped, sizeof escaped);
        }
        // Moves on by one byte only, so a valid character right after a broken byte is still
        // recognised.
        run = ++i;
    }
    out.write(text.data() + run, static_cast<std::streamsize>(i - run));
}

std::string Visible(std::string_view text) {
    std::ostringstream out;
    WriteVisible(out, text);
    return out.str();
}

}  // namespace tarnwick::cli
