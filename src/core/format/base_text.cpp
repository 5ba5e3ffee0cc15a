#include "core/format/base_text.h"

#include "core/format/text_lines.h"
#include "core/format/word_tokenizer.h"

namespace tarnwick {

std::string JoinLines(const TStringList& lines) {
    std::size_t size = 0;
    for (const std::string& line : lines) size += line.size() + 2;
    std::string text;
    text.reserve(size);
    for (const std::string& line : lines) {
        text += line;
        text += "\r\n";
    }
    return text;
}

namespace {

// The length of CrLfLines(text).
std::size_t CrLfLength(std::string_view text) {
    std::size_t size = 0;
    ForEachLine(text, [&size](std::string_view line) { size += line.size() + 2; });
    return size;
}

}  // namespace

std::string CrLfLines(std::string_view text) {
    std::string joined;
    joined.reserve(CrLfLength(text));  // never grows: no copy of the text is left in freed memory
    ForEachLine(text, [&joined](std::string_view line) {
        joined += line;
        joined += "\r\n";
    });
    return joined;
}

bool EndsEveryLineWithCrLf(std::string_view text) {
    // A break of two bytes is CR LF: only when every line has one, final line too, are the sizes equal.
    return CrLfLength(text) == text.size();
}

TStringList SplitLines(std::string_view text) {
    // Room for every line up front: a growing list would free the moved lines' bytes unwiped.
    std::size_t count = 0;
    ForEachLine(text, [&count](std::string_view) { ++count; });
    TStringList lines;
    lines.reserve(count);
    ForEachLine(text, [&lines](std::string_view line) { lines.emplace_back(line); });
    return lines;
}

namespace {

bool LineLooksLikeBase(std::string_view line) {
    const std::string word = LowerAscii(GetWord(line, 1));
    if (word != "/folder" && word != "/item" && word != "/optionviewmode") return false;
    const int words = WordCount(line);
    return (word == "/folder" && words >= 3) || (word == "/item" && words == 3) ||
           (word == "/optionviewmode" && words == 2);
}

}  // namespace

bool PassListCorrect(const TStringList& passList) {
    for (const std::string& line : passList)
        if (LineLooksLikeBase(line)) return true;
    return false;
}

bool TextLooksLikePassList(std::string_view text) {
    // A list shows itself in its first lines: a growing start of the text is looked at, so a long text
    // is not searched to its end for a zero byte first. Each start ends at a line start, so its lines
    // are the text's first lines.
    for (std::size_t size = 4096;; size *= 2) {
        const std::string_view start = text.substr(0, LineStartFrom(text, size));
        bool found = false;
        ForEachLine(start, [&found](std::string_view line) { return !(found = LineLooksLikeBase(line)); });
        if (found) return true;
        if (start.size() == text.size() || start.find('\0') != start.npos) return false;
    }
}

}  // namespace tarnwick
