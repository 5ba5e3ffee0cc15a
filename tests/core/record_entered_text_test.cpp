#include "entered_text.h"

#include <gtest/gtest.h>

namespace tarnwick {
namespace {

TEST(EnteredText, ReservedBlockLinesAreFoundByTheirFirstWordInAnyCase) {
    struct Case {
        const char* line;
        bool reserved;
    };
    for (const Case& c :
         {Case{"/end", true}, Case{"/END of it", true}, Case{"\t  /End", true},
          Case{"/OptionViewMode 2", true}, Case{"/optionviewmode", true}, Case{"/ending", false},
          Case{"the /end", false}, Case{"", false}, Case{"/BeginDescription", false}, Case{"end", false}}) {
        EXPECT_EQ(FindReservedBlockLine({"fine", c.line}),
                  c.reserved ? std::optional<std::size_t>(1) : std::nullopt)
            << c.line;
    }
    EXPECT_EQ(FindReservedBlockLine({}), std::nullopt);
    EXPECT_EQ(FindReservedBlockLine({"/end", "/END"}), std::optional<std::size_t>(0));
}

TEST(EnteredText, TheRefusalNamesTheLineAndItsWord) {
    const std::string message = ReservedLineMessage("reason", {"ok", "  /END here"}, 1);
    EXPECT_NE(message.find("Line 2 of the reason"), std::string::npos) << message;
    EXPECT_NE(message.find("\"/END\""), std::string::npos) << message;
}

TEST(EnteredText, OnlyChangedValuesAreMadeSingleLine) {
    const std::string stored("a\0b", 3);
    EXPECT_EQ(EnteredValue(stored, stored), stored);
    EXPECT_EQ(EnteredValue(std::string("a\0bc", 4), stored), "a bc");
    EXPECT_EQ(EnteredValue("x\r\ny\n", "x"), "x  y ");
    EXPECT_EQ(EnteredLines({"ok", std::string("\0", 1), "cr\r"}), (TStringList{"ok", " ", "cr "}));
}

}  // namespace
}  // namespace tarnwick
