#include "core/format/classic/encrypted_text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "common/tree_builder.h"
#include "core/crypto/cbc_pipe.h"
#include "core/format/base_text.h"
#include "core/format/password_list.h"

namespace tarnwick {
namespace {

using testing::AddNode;

// Writes plain into the pipe in uneven steps, a chunk at a time, and returns what the sink was given.
std::string ThroughPipe(const std::string& plain, std::mt19937& random) {
    std::string cipher;
    TCbcEncryptPipe pipe("pipe key", "Morvalent47Quire", [&cipher](std::string_view part) {
        EXPECT_FALSE(part.empty());
        cipher.append(part);
    });
    std::size_t inRoom = 0;
    for (std::size_t written = 0; written < plain.size();) {
        if (inRoom == TCbcEncryptPipe::kChunk) {
            pipe.Next();
            inRoom = 0;
        }
        const std::size_t step = std::min(
            {plain.size() - written, TCbcEncryptPipe::kChunk - inRoom, std::size_t{1} + random() % 100000});
        plain.copy(pipe.Room() + inRoom, step, written);
        inRoom += step;
        written += step;
    }
    pipe.Finish(inRoom);
    return cipher;
}

// Every length from nothing to a few blocks, and lengths on and beside the chunk edges and the point
// where the ring of chunks wraps round.
TEST(CbcEncryptPipe, GivesTheStreamLayersBytesForEveryLength) {
    std::mt19937 random(5);
    std::vector<std::size_t> lengths;
    for (std::size_t n = 0; n <= 40; ++n) lengths.push_back(n);
    constexpr std::size_t kChunk = TCbcEncryptPipe::kChunk;
    for (const std::size_t edge :
         {kChunk, 2 * kChunk, TCbcEncryptPipe::kChunks * kChunk, (TCbcEncryptPipe::kChunks + 1) * kChunk})
        for (const std::size_t near : {edge - 9, edge - 8, edge - 1, edge, edge + 1, edge + 8})
            lengths.push_back(near);
    for (const std::size_t length : lengths) {
        SCOPED_TRACE(::testing::Message() << "length " << length);
        std::string plain(length, '\0');
        for (char& c : plain) c = static_cast<char>(random());
        EXPECT_EQ(ThroughPipe(plain, random), EncryptText(plain, "pipe key"));
    }
}

TEST(CbcEncryptPipe, RefusesABadKeyBeforeStarting) {
    int parts = 0;
    const auto sink = [&parts](std::string_view) { ++parts; };
    EXPECT_THROW(TCbcEncryptPipe("", "iv", sink), EKeyError);
    EXPECT_THROW(TCbcEncryptPipe(std::string(57, 'k'), "iv", sink), EKeyError);
    EXPECT_EQ(parts, 0);
}

// A sink that fails (a full disk) stops the pipe: the failure reaches the writer, nothing waits forever
// and nothing more is sunk.
TEST(CbcEncryptPipe, PassesOnWhatTheSinkThrows) {
    for (const int failAt : {1, 3, 20}) {
        SCOPED_TRACE(::testing::Message() << "fails at part " << failAt);
        int parts = 0;
        auto write = [&] {
            TCbcEncryptPipe pipe("pipe key", "iv", [&](std::string_view) {
                if (++parts == failAt) throw std::runtime_error("disk full");
            });
            for (int chunk = 0; chunk < 30; ++chunk) {
                std::fill_n(pipe.Room(), TCbcEncryptPipe::kChunk, 'x');
                pipe.Next();
            }
            pipe.Finish(0);
        };
        EXPECT_THROW(write(), std::runtime_error);
        EXPECT_EQ(parts, failAt);
    }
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

// A value longer than the pipe's chunks, its line breaks and zero bytes on both sides of each edge,
// still becomes one line of the saved text.
TEST(EncryptedText, MakesAValueOneLineAcrossChunkEdges) {
    std::string name;
    while (name.size() < 3 * TCbcEncryptPipe::kChunk) name += std::string("ab\r\ncd\0e", 9);
    TNodeTree tree;
    TNode* root = AddNode(tree, nullptr, nkBase, "\"b\"");
    AddNode(tree, root, nkPassword, name)->Record.Password = name;
    std::string bytes;
    EncryptBaseText(tree, 1, "base key", [&bytes](std::string_view part) { bytes.append(part); });
    EXPECT_EQ(bytes, EncryptText(JoinLines(SavePasswords(tree, 1)), "base key"));
    std::string oneLine = name;
    std::replace_if(
        oneLine.begin(), oneLine.end(), [](char c) { return c == '\r' || c == '\n' || c == '\0'; }, ' ');
    const TStringList lines = SavePasswords(tree, 1);
    EXPECT_NE(std::find(lines.begin(), lines.end(), "Password " + oneLine), lines.end());
}

}  // namespace
}  // namespace tarnwick
