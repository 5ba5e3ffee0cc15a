#pragma once
// The base text as every format holds it: lines ended by CR LF, and the test of whether a text is one.
#include <string>
#include <string_view>

#include "core/model/pass_node.h"

namespace tarnwick {

// True when at least one line is "/folder" with 3+ words, "/item" with exactly 3 or
// "/optionviewmode" with exactly 2 (first word in any case).
bool PassListCorrect(const TStringList& passList);
// PassListCorrect of the text's lines (split as SplitLines splits).
bool TextLooksLikePassList(std::string_view text);

// The file's text: every line followed by CR LF.
std::string JoinLines(const TStringList& lines);
// JoinLines(SplitLines(text)), without the list of lines in between.
std::string CrLfLines(std::string_view text);
// Whether CrLfLines(text) is text itself.
bool EndsEveryLineWithCrLf(std::string_view text);
// Split at CR LF, lone CR and lone LF; stop at the first zero byte; a final break adds no line.
TStringList SplitLines(std::string_view text);

}  // namespace tarnwick
