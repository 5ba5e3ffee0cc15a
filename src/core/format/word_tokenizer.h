#pragma once
// Words of a line: maximal runs of bytes other than space and tab.
#include <string>
#include <string_view>

namespace tarnwick {

// What GetWord returns when the line has fewer words than asked for.
inline constexpr std::string_view kNoWord = "%&";

// The n-th word (n counted from 1) of the line, or "%&".
std::string GetWord(std::string_view line, int n);

// Number of words before GetWord first answers "%&" (a literal "%&" word ends the count).
int WordCount(std::string_view line);

// ASCII letters A-Z folded to a-z; other bytes unchanged. Tags and keys are matched this way.
std::string LowerAscii(std::string_view text);

}  // namespace tarnwick
