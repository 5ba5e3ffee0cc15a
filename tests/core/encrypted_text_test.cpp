#include "core/format/classic/encrypted_text.h"

#include <gtest/gtest.h>

#include <limits>
#include <random>
#include <string>
#include <vector>

#include "common/tree_builder.h"
#include "core/crypto/cbc_pipe.h"
#include "core/format/base_text.h"
#include "core/format/password_list.h"

namespace tarnwick {
namespace {

using testing::AddNode;

// Writing the text while it is encrypted: every length from nothing to a few blocks, and lengths on
// and beside the points where the thread is woken, written in uneven steps.
TEST(CbcEncryptPipe, GivesTheStreamLayersBytesForEveryLengthAndStep) {
    std::mt19937 random(5);
    std::vector<std::size_t> lengths;
    for (std::size_t n = 0; n <= 40; ++n) lengths.push_back(n);
    for (const std::size_t edge : {65536u, 131072u, 1u << 20})
        for (const std::size_t near : {edge - 9, edge - 8, edge - 1, edge, edge + 1, edge + 8})
            lengths.push_back(near);
    for (const std::size_t length : lengths) {
        SCOPED_TRACE(::testing::Message() << "length " << length);
        std::string plain(length, '\0');
        for (char& c : plain) c = static_cast<char>(random());
        std::string text(length + 8, '\0');
        TCbcEncryptPipe pipe("pipe key", "Morvalent47Quire", text.data());
        for (std::size_t written = 0; written < length;) {
            const std::size_t step = std::min<std::size_t>(length - written, 1 + random() % 100000);
            text.replace(written, step, plain, written, step);
            written += step;
            pipe.Written(written);
        }
        text.resize(pipe.Finish(length));
        EXPECT_EQ(text, EncryptText(plain, "pipe key"));
    }
}

TEST(CbcEncryptPipe, RefusesABadKeyBeforeStarting) {
    const std::string text = "/optionviewmode 1\r\n";
    std::string room = text + std::string(8, '\0');
    EXPECT_THROW(TCbcEncryptPipe("", "iv", room.data()), EKeyError);
    EXPECT_THROW(TCbcEncryptPipe(std::string(57, 'k'), "iv", room.data()), EKeyError);
}

// The base's bytes straight from the tree are those of its saved lines, whatever the text's length.
TEST(EncryptedText, IsTheEncryptedJoinOfTheSavedLines) {
    for (const std::size_t records : {0u, 1u, 3u, 2000u}) {
        for (std::size_t pad = 0; pad < 8; ++pad) {
            SCOPED_TRACE(::testing::Message() << records << " records, name padded by " << pad);
            TNodeTree tree;
            TNode* root = AddNode(tree, nullptr, nkBase, "\"b\"");
            TNode* folder = AddNode(tree, root, nkFolder, "Mail\r\nbox");
            folder->Record.ID = 1;
            for (std::size_t i = 0; i < records; ++i) {
                TNode* r =
                    AddNode(tree, folder, nkPassword, "Account " + std::to_string(i) + std::string(pad, 'x'));
                r->Record.ID = static_cast<std::int32_t>(i + 2);
                r->Record.Password = std::string("pw\0", 3) + std::to_string(i);
                r->Record.Description->push_back("line " + std::to_string(i));
                r->Record.History.push_back({"old", "user", {"why"}, 0, 0});
            }
            EXPECT_EQ(EncryptBaseText(tree, 2, "base key"),
                      EncryptText(JoinLines(SavePasswords(tree, 2)), "base key"));
        }
    }
    // Numbers and dates at their longest still fit the room reserved for the text.
    TNodeTree extreme;
    TNode* top = AddNode(extreme, nullptr, nkFolder, "f");
    top->Record.ID = std::numeric_limits<std::int32_t>::max();
    TNode* r = AddNode(extreme, top, nkPassword, "r");
    r->Record.ID = std::numeric_limits<std::int32_t>::min();
    r->Record.ChangeDate = EncodeDate(9999, 12, 31);
    r->Record.ChangeTime = EncodeTime(23, 59, 59, 999);
    r->Record.ModifyDate = -693593;  // 1 January of the year 1
    r->Record.History.push_back({"p", "u", {}, -693593, 0.999999});
    EXPECT_EQ(EncryptBaseText(extreme, std::numeric_limits<int>::min(), "base key"),
              EncryptText(JoinLines(SavePasswords(extreme, std::numeric_limits<int>::min())), "base key"));

    TNodeTree tree;
    AddNode(tree, nullptr, nkBase, "\"b\"");
    EXPECT_THROW(EncryptBaseText(tree, 2, ""), EKeyError);
}

}  // namespace
}  // namespace tarnwick
