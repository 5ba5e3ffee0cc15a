/*
 * Checks how a line is split into numbered words, how the words are counted and how ASCII letters
 * are lower-cased.
 */
#include "core/format/word_tokenizer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tarnwick {
namespace {

struct TokenCase {
    std::string line;
    std::vector<std::string> words;  // GetWord 1, 2, ... as asked
    // Can be less than the words GetWord finds: in "a %& b" word 2 equals the end marker, so the
    // count stops at 1 although word 3 is b.
    int count;
};

TEST(WordTokenizer, WordsAndCountsFollowSpacesAndTabs) {
    const std::vector<TokenCase> cases = {
        {"  ab\tcd ", {"ab", "cd", "%&"}, 2},
        {"", {"%&"}, 0},
        {" \t \t", {"%&", "%&"}, 0},
        {"a %& b", {"a", "%&", "b", "%&"}, 1},  // a literal "%&" ends the count
        {std::string(300, 'x'), {std::string(300, 'x'), "%&"}, 1},
        {"x", {"x", "%&"}, 1},
        {"/Folder 3 0 1", {"/Folder", "3", "0", "1", "%&"}, 4},
        {"a\r b", {"a\r", "b"}, 2},  // only space and tab separate
    };
    for (const TokenCase& c : cases) {
        SCOPED_TRACE("line: '" + c.line + "'");
        for (std::size_t i = 0; i < c.words.size(); ++i)
            EXPECT_EQ(GetWord(c.line, static_cast<int>(i) + 1), c.words[i]);
        EXPECT_EQ(WordCount(c.line), c.count);
    }
}

TEST(WordTokenizer, LowerAsciiFoldsOnlyAsciiLetters) {
    EXPECT_EQ(LowerAscii("/OptionViewMode"), "/optionviewmode");
    // The two high bytes are not ASCII, and @ and [ border the range A to Z, so just the Z
    // changes.
    EXPECT_EQ(LowerAscii("\xC4\xD6Z@["), "\xC4\xD6z@[");
}

}  // namespace
}  // namespace tarnwick
