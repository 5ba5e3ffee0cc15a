#pragma once
// How a decrypted base text falls into lines: at CR LF, a lone CR or a lone LF; the text ends at its
// first zero byte; a final line break adds no empty line. A visitor that returns bool stops the walk
// by returning false.
#include <cstring>
#include <string_view>
#include <type_traits>

namespace tarnwick {

template <class LineVisitor>
void ForEachLine(std::string_view text, LineVisitor&& visit) {
    const std::size_t zero = text.find('\0');
    if (zero != text.npos) text = text.substr(0, zero);
    std::size_t start = 0;
    while (start < text.size()) {
        const char* from = text.data() + start;
        const std::size_t rest = text.size() - start;
        const void* lf = std::memchr(from, '\n', rest);
        std::size_t length = lf ? static_cast<std::size_t>(static_cast<const char*>(lf) - from) : rest;
        if (const void* cr = std::memchr(from, '\r', length))
            length = static_cast<std::size_t>(static_cast<const char*>(cr) - from);
        const std::string_view line = text.substr(start, length);
        if constexpr (std::is_same_v<decltype(visit(line)), bool>) {
            if (!visit(line)) return;
        } else {
            visit(line);
        }
        const std::size_t end = start + length;
        const bool crlf = end + 1 < text.size() && text[end] == '\r' && text[end + 1] == '\n';
        start = end + (crlf ? 2 : 1);
    }
}

}  // namespace tarnwick
