/*
 * Turns typed text into the form it is stored in, through SingleLineValue, and finds and reports
 * lines that may not be stored. The check and its message convert a line just as EnteredLines
 * does, so all three judge the same text.
 */
#include "core/edit/entered_text.h"

#include "core/edit/single_line_value.h"
#include "core/format/word_tokenizer.h"

namespace tarnwick {

std::string EnteredValue(std::string_view typed, const std::string& stored) {
    // An untouched field keeps its stored bytes, even where SingleLineValue would change them.
    if (typed == stored) return stored;
    return SingleLineValue(typed);
}

TStringList EnteredLines(const TStringList& typed) {
    TStringList lines;
    lines.reserve(typed.size());
    for (const std::string& line : typed) lines.push_back(SingleLineValue(line));
    return lines;
}

// Judged as stored, not as typed: a zero byte before "/end" becomes a space and the line a tag.
std::optional<std::size_t> FindReservedBlockLine(const TStringList& lines) {
    for (std::size_t i = 0; i < lines.size(); ++i)
        if (IsReservedBlockLine(SingleLineValue(lines[i]))) return i;
    return std::nullopt;
}

std::string ReservedLineMessage(std::string_view what, const TStringList& lines, std::size_t index) {
    // An index past the end gives an empty word instead of reading outside the list.
    const std::string word = index < lines.size() ? GetWord(SingleLineValue(lines[index]), 1) : std::string();
    return "Line " + std::to_string(index + 1) + " of the " + std::string(what) + " begins with \"" + word +
           "\".\nA line beginning with \"/end\" or \"/optionviewmode\" cannot be stored in a base. "
           "Please change that line.";
}

}  // namespace tarnwick
