/*
 * Replaces line breaks and zero bytes one for one, so a value keeps its length, and detects lines
 * that start with a reserved word.
 */
#include "core/edit/single_line_value.h"

#include "core/format/word_tokenizer.h"

namespace tarnwick {

std::string SingleLineValue(std::string_view value) {
    std::string result(value);
    for (char& c : result)
        if (c == '\r' || c == '\n' || c == '\0') c = ' ';
    return result;
}

bool IsReservedBlockLine(std::string_view line) {
    const std::string word = LowerAscii(GetWord(line, 1));
    return word == "/end" || word == "/optionviewmode";
}

}  // namespace tarnwick
