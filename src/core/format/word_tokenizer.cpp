/*
 * Scans a line byte by byte for runs between spaces and tabs. GetWord and WordCount step through
 * it the same way, so a change to what separates words must reach both; LowerAscii stands apart
 * from them.
 */
#include "core/format/word_tokenizer.h"

namespace tarnwick {
namespace {

bool IsSeparator(char c) {
    return c == ' ' || c == '\t';
}

}  // namespace

std::string GetWord(std::string_view line, int n) {
    std::size_t pos = 0;
    for (int word = 1;; ++word) {
        while (pos < line.size() && IsSeparator(line[pos])) ++pos;
        if (pos >= line.size()) return std::string(kNoWord);
        std::size_t end = pos;
        while (end < line.size() && !IsSeparator(line[end])) ++end;
        // An n below 1 also stops here at the first word, so 0 gives the same answer as 1.
        if (word >= n) return std::string(line.substr(pos, end - pos));
        pos = end;
    }
}

int WordCount(std::string_view line) {
    // Walks the line once; a word that is literally "%&" ends the count as GetWord would.
    int count = 0;
    std::size_t pos = 0;
    for (;;) {
        while (pos < line.size() && IsSeparator(line[pos])) ++pos;
        if (pos >= line.size()) return count;
        std::size_t end = pos;
        while (end < line.size() && !IsSeparator(line[end])) ++end;
        if (line.substr(pos, end - pos) == kNoWord) return count;
        ++count;
        pos = end;
    }
}

std::string LowerAscii(std::string_view text) {
    std::string result(text);
    // Comparing with the range A to Z keeps the result independent of the locale.
    for (char& c : result)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return result;
}

}  // namespace tarnwick
