#pragma once
// How a decrypted base text falls into lines: at CR LF, a lone CR or a lone LF; the text ends at its
// first zero byte; a final line break adds no empty line. A visitor that returns bool stops the walk
// by returning false. examined, when given, is increased by the bytes searched for line breaks.
#include <cstring>
#include <string_view>
#include <type_traits>

namespace tarnwick {

template <class LineVisitor>
void ForEachLine(std::string_view text, LineVisitor&& visit, std::size_t* examined = nullptr) {
    const std::size_t zero = text.find('\0');
    if (zero != text.npos) text = text.substr(0, zero);
    if (text.empty()) return;
    const char* at = text.data();
    const char* const end = at + text.size();
    auto next = [end, examined](const char* from, char c) {
        const void* found = std::memchr(from, c, static_cast<std::size_t>(end - from));
        const char* const hit = found ? static_cast<const char*>(found) : end;
        if (examined) *examined += static_cast<std::size_t>(hit - from);
        return hit;
    };
    // The next CR and the next LF are each searched for again only once the walk has passed them, so
    // every byte is looked at a fixed number of times whatever the mix of line ends.
    const char* cr = next(at, '\r');
    const char* lf = next(at, '\n');
    while (at < end) {
        if (cr < at) cr = next(at, '\r');
        if (lf < at) lf = next(at, '\n');
        const char* const stop = cr < lf ? cr : lf;
        const std::string_view line(at, static_cast<std::size_t>(stop - at));
        if constexpr (std::is_same_v<decltype(visit(line)), bool>) {
            if (!visit(line)) return;
        } else {
            visit(line);
        }
        if (stop == end) return;
        at = stop + (stop == cr && stop + 1 < end && stop[1] == '\n' ? 2 : 1);
    }
}

// The first line start at or after offset in text, as ForEachLine splits it: where a text may be cut
// without cutting a line or a CR LF pair. 0 and text.size() are line starts.
inline std::size_t LineStartFrom(std::string_view text, std::size_t offset) {
    if (offset == 0) return 0;
    if (offset >= text.size()) return text.size();
    const char before = text[offset - 1];
    if (before == '\n' || (before == '\r' && text[offset] != '\n')) return offset;
    for (std::size_t at = offset; at < text.size(); ++at) {
        if (text[at] == '\n') return at + 1;
        if (text[at] == '\r') return (at + 1 < text.size() && text[at + 1] == '\n') ? at + 2 : at + 1;
    }
    return text.size();
}

}  // namespace tarnwick
