/*
 * Checks what happens to typed text before it is stored: zero bytes and line breaks in changed
 * values become spaces, and description or reason lines that begin with a reserved word are found
 * and named in a message. The check judges lines in their stored form, so it has to agree with
 * EnteredLines. The round trip through SavePasswords and LoadPasswords ties both to the file
 * format.
 */
#include "core/edit/entered_text.h"

#include <gtest/gtest.h>

#include "common/tree_builder.h"
#include "core/format/password_list.h"

namespace tarnwick {
namespace {

using namespace std::string_literals;

TEST(EnteredText, ReservedBlockLinesAreFoundByTheirFirstWordInAnyCase) {
    struct Case {
        std::string line;
        bool reserved;
    };
    for (const Case& c :
         {Case{"/end", true}, Case{"/END of it", true}, Case{"\t  /End", true},
          Case{"/OptionViewMode 2", true}, Case{"/optionviewmode", true}, Case{"/ending", false},
          Case{"the /end", false}, Case{"", false}, Case{"/BeginDescription", false}, Case{"end", false},
          // judged as stored: zero bytes and stray CRs become spaces
          Case{"\0/optionviewmode 2"s, true}, Case{"\0/end"s, true}, Case{"\r/End", true},
          Case{"/end\0tail"s, true}, Case{"x\0/end"s, false}}) {
        // The tested line stands second, so a hit must report index 1 and not merely that
        // something was found.
        EXPECT_EQ(FindReservedBlockLine({"fine", c.line}),
                  c.reserved ? std::optional<std::size_t>(1) : std::nullopt)
            << ::testing::PrintToString(c.line);
    }
    EXPECT_EQ(FindReservedBlockLine({}), std::nullopt);
    EXPECT_EQ(FindReservedBlockLine({"/end", "/END"}), std::optional<std::size_t>(0));
}

TEST(EnteredText, TheRefusalNamesTheLineAndItsWord) {
    const std::string message = ReservedLineMessage("reason", {"ok", "  /END here"}, 1);
    EXPECT_NE(message.find("Line 2 of the reason"), std::string::npos) << message;
    EXPECT_NE(message.find("\"/END\""), std::string::npos) << message;
    // The word as it would be stored: no zero byte in the message.
    EXPECT_NE(ReservedLineMessage("description", {"\0/end"s}, 0).find("with \"/end\"."), std::string::npos);
}

// Whatever the check lets through comes back from a saved base exactly as it was stored.
TEST(EnteredText, LinesTheCheckAcceptsLoadBackAsStored) {
    const TStringList typed[] = {{"\0/optionviewmode"s},       {"\0/end"s, "/Item 9 0"},
                                 {"note", "\r/END", "Name x"}, {"a\0/end"s, "\t\0/optionviewmode 3"s},
                                 {"plain", "", "  indented"},  {"/end\0"s}};
    for (const TStringList& lines : typed) {
        // A reserved line that slipped past this check would reach the loader, and the tests below
        // would see it as a second view mode, altered lines or a wrong node count.
        if (FindReservedBlockLine(lines)) continue;  // refused where it was typed
        TNodeTree tree;
        TNode* root = testing::AddNode(tree, nullptr, nkBase, "b");
        TNode* record = testing::AddNode(tree, root, nkPassword, "r");
        record->Record.ID = 1;
        record->Record.Description = EnteredLines(lines);
        TNodeTree loaded;
        std::vector<int> modes;
        ASSERT_NO_THROW(LoadPasswords(SavePasswords(tree, 2), "b", loaded, [&](int m) {
            modes.push_back(m);
        })) << ::testing::PrintToString(lines);
        // The 2 passed to SavePasswords must be the only mode reported on loading.
        EXPECT_EQ(modes, std::vector<int>{2}) << ::testing::PrintToString(lines);
        ASSERT_NE(loaded.FindNode(1), nullptr);
        EXPECT_EQ(loaded.FindNode(1)->Record.Description, record->Record.Description)
            << ::testing::PrintToString(lines);
        EXPECT_EQ(loaded.TotalCount(), 2) << ::testing::PrintToString(lines);
    }
}

TEST(EnteredText, OnlyChangedValuesAreMadeSingleLine) {
    const std::string stored("a\0b", 3);
    // An unchanged value keeps even its zero byte; one more character, as in the next case, has
    // the whole value cleaned.
    EXPECT_EQ(EnteredValue(stored, stored), stored);
    EXPECT_EQ(EnteredValue(std::string("a\0bc", 4), stored), "a bc");
    // CR and LF each become a space, so a pasted CR LF leaves two.
    EXPECT_EQ(EnteredValue("x\r\ny\n", "x"), "x  y ");
    EXPECT_EQ(EnteredLines({"ok", std::string("\0", 1), "cr\r"}), (TStringList{"ok", " ", "cr "}));
}

}  // namespace
}  // namespace tarnwick
