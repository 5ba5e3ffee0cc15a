#pragma once
// Text as the search compares it: UTF-8 folded so that letter case and accents make no difference.
#include <string>
#include <string_view>

namespace tarnwick {

// utf8 with combining marks dropped, accented Latin, Greek and Cyrillic letters reduced to their base
// letter and every letter in its case-folded form ("Ärger" and "ARGER" both fold to "arger"). Bytes that
// are not valid UTF-8 are kept as they are, so any text still finds itself.
std::string FoldForSearch(std::string_view utf8);
// The same into folded, whose storage is reused.
void FoldForSearch(std::string_view utf8, std::string& folded);

// Whether folded text contains the folded needle; an empty needle is in every text.
inline bool ContainsFolded(std::string_view foldedText, std::string_view foldedNeedle) {
    return foldedText.find(foldedNeedle) != std::string_view::npos;
}

// ContainsFolded(FoldForSearch(text), foldedNeedle), always the same answer. A text of plain ASCII,
// which folds byte by byte, is searched where it lies; any other is folded into scratch first.
bool ContainsFoldedText(std::string_view text, std::string_view foldedNeedle, std::string& scratch);

}  // namespace tarnwick
