/*
 * Reads texts through ForEachBaseLine, which hands out spans of lines and can use helpers, and
 * checks the result against a plain pass of ForEachLine and ReadBaseLine over the same text.
 * MixedText builds the large inputs. Both readers collect TBaseLine records that point into the
 * text, so it has to outlive the vectors being compared. Two more tests cover a visitor that
 * throws partway and the way LineStartFrom moves an offset forward to the start of a line.
 */
#include "core/format/base_lines.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "common/seeded_random.h"
#include "core/format/text_lines.h"

namespace tarnwick {
namespace {

// What one thread reading line by line gives.
std::vector<TBaseLine> ReadOneByOne(std::string_view text) {
    std::vector<TBaseLine> lines;
    ForEachLine(text, [&lines](std::string_view line) { lines.push_back(ReadBaseLine(line)); });
    return lines;
}

// The visitor appends to lines without a lock, so the comparison can hold only if the spans arrive
// one at a time and in text order.
std::vector<TBaseLine> ReadInPieces(std::string_view text, int helpers) {
    std::vector<TBaseLine> lines;
    ForEachBaseLine(
        text, [&lines](std::span<const TBaseLine> some) { lines.insert(lines.end(), some.begin(), some.end()); },
        helpers);
    return lines;
}

// The same lines: the same bytes of the text (not copies), tags and numbers.
void ExpectSameLines(const std::vector<TBaseLine>& expected, const std::vector<TBaseLine>& actual) {
    ASSERT_EQ(expected.size(), actual.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const TBaseLine& e = expected[i];
        const TBaseLine& a = actual[i];
        SCOPED_TRACE("line " + std::to_string(i + 1));
        // data() gives char pointers, which gtest compares as addresses, so a copy with equal
        // characters fails here.
        ASSERT_EQ(e.Text.data(), a.Text.data());
        ASSERT_EQ(e.Text.size(), a.Text.size());
        EXPECT_EQ(e.Tag, a.Tag);
        EXPECT_EQ(e.Read, a.Read);
        EXPECT_EQ(e.Expanded, a.Expanded);
        EXPECT_EQ(e.ID, a.ID);
        EXPECT_EQ(e.Parent, a.Parent);
        EXPECT_EQ(e.Date, a.Date);
        EXPECT_EQ(e.Time, a.Time);
    }
}

// Lines of every kind a base holds, good and bad numbers among them, ended at random by CR LF, CR or
// LF, until the text has size bytes: the pieces the text is cut into fall at every kind of place.
std::string MixedText(std::size_t size, std::uint64_t seed) {
    static const char* const kLines[] = {
        "/optionviewmode 1", "/Folder 4 0 1",   "/folder 5 4 0",   "/Item 12 4",   "/ITEM x 4",
        "Name Mail",         "UserName alice",  "Password s3cret", "  ",           "",
        "/BeginDescription", "a line of text",  "/End",            "/HistoryItem 12",
        "/HistoryItem",      "/ChangeReason",   "ChangeDateTime 7 3 2004 9 5 1",
        "ChangeDateTime 31 2 2004 0 0 0",       "ModifyDateTime 1 1 2010 23 59 59",
        "\t/end trailing words"};
    static const char* const kEnds[] = {"\r\n", "\r", "\n"};
    testing::TSeededRandom random(seed);
    std::string text;
    // size is a lower bound, as the last line may run past it. An empty line ended by LF right
    // after a lone CR merges with it into one CR LF, so the text can hold fewer lines than the
    // loop appended.
    while (text.size() < size) {
        text += kLines[random.Next32() % std::size(kLines)];
        text += kEnds[random.Next32() % std::size(kEnds)];
    }
    return text;
}

TEST(BaseLines, PiecesReadOnHelpersGiveTheLinesOneThreadReads) {
    std::vector<std::pair<const char*, std::string>> texts = {
        {"empty", ""},
        {"one line, no break", "/Item 1 0"},
        {"a final lone CR", "/Item 1 0\r\nName a\r"},
        {"mixed, 1.5 MiB", MixedText(1536 * 1024, 1)},
        {"mixed, other seed", MixedText(700 * 1024, 7)},
    };
    std::string longLine = MixedText(300 * 1024, 2);  // a line of several pieces in the middle
    longLine += std::string(300 * 1024, 'x') + "\r\n" + MixedText(300 * 1024, 3);
    texts.emplace_back("a line longer than a piece", longLine);
    std::string zero = MixedText(1024 * 1024, 4);  // the text ends at its first zero byte
    // 700 * 1024 is 716800, inside the 1048576 bytes or more that MixedText returns, so the index
    // is valid.
    zero[700 * 1024] = '\0';
    texts.emplace_back("a zero byte", zero);
    for (const auto& [name, text] : texts) {
        SCOPED_TRACE(name);
        const std::vector<TBaseLine> expected = ReadOneByOne(text);
        for (const int helpers : {0, 1, 3}) {
            SCOPED_TRACE(helpers);
            ExpectSameLines(expected, ReadInPieces(text, helpers));
        }
    }
}

TEST(BaseLines, AVisitorThatThrowsStopsTheHelpers) {
    const std::string text = MixedText(2048 * 1024, 5);
    int calls = 0;
    EXPECT_THROW(ForEachBaseLine(
                     text,
                     [&calls](std::span<const TBaseLine>) {
                         // The count goes up before the throw, so the final check for 3 shows that
                         // no further span came after the exception. The text must be long enough
                         // to give three spans.
                         if (++calls == 3) throw std::runtime_error("stop");
                     },
                     3),
                 std::runtime_error);
    EXPECT_EQ(calls, 3);
}

TEST(BaseLines, LineStartsNeverCutACrLfPair) {
    // An offset already at a line start stays, others move to the next one. In "ab\r\ncd" offset 3
    // lies between CR and LF and gives 4. "abcd" has no break, so offset 1 gives its length 4, and
    // offset 9, past the end of the 3 bytes of "ab\r", gives 3.
    const struct {
        const char* text;
        std::size_t offset, start;
    } cases[] = {
        {"ab\r\ncd", 0, 0}, {"ab\r\ncd", 1, 4}, {"ab\r\ncd", 2, 4}, {"ab\r\ncd", 3, 4},
        {"ab\r\ncd", 4, 4}, {"ab\rcd", 3, 3},   {"ab\rcd", 2, 3},   {"ab\ncd", 3, 3},
        {"ab\n\ncd", 4, 4}, {"ab\r\rcd", 4, 4}, {"abcd", 1, 4},     {"ab\r", 3, 3},
        {"ab\r", 9, 3},     {"\n\r\n", 2, 3},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LineStartFrom(c.text, c.offset), c.start) << ::testing::PrintToString(c.text) << " " << c.offset;
}

}  // namespace
}  // namespace tarnwick
