/*
 * Keeps stored text to single lines by finding or blanking line breaks and zero bytes, and spots
 * lines that start with a block keyword.
 */
#include "single_line_value.h"

#include "word_tokenizer.h"

namespace tarnwick {

bool HasLineBreakOrZero(std::string_view value) {
    // The length is given because a plain literal would end before its zero byte.
    return value.find_first_of(std::string_view("\r\n\0", 3)) != value.npos;
}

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
