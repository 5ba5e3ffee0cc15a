// Folding text for the search and finding records in a tree by it.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <unordered_set>

#include "common/seeded_random.h"
#include "common/tree_builder.h"
#include "core/search/node_set.h"
#include "core/search/text_fold.h"
#include "core/search/tree_search.h"

using namespace tarnwick;
using tarnwick::testing::AddNode;

namespace {

std::unordered_set<const TNode*> Nodes(const TNodeSet& set) {
    std::unordered_set<const TNode*> nodes;
    set.ForEach([&](const TNode* node) { EXPECT_TRUE(nodes.insert(node).second) << "listed twice"; });
    return nodes;
}

struct TFoldCase {
    const char* Text;
    const char* Folded;
};

TEST(FoldForSearch, IgnoresCaseAndAccentsAndKeepsOtherBytes) {
    const TFoldCase cases[] = {
        {"Bank OF Scotland", "bank of scotland"},
        {"\xC3\x84rger \xC3\x89T\xC3\xA9", "arger ete"},  // Ärger ÉTé
        {"Stra\xC3\x9F"
         "e",
         "strasse"},  // Straße
        {"e\xCC\x81"
         "cole",
         "ecole"},  // e + combining acute
        // The whole combining block U+0300..U+036F goes, its neighbours stay.
        {"a\xCC\x80"
         "b\xCD\xAF"
         "c",
         "abc"},  // U+0300, U+036F
        {"a\xCB\xBF"
         "b",
         "a\xCB\xBF"
         "b"},                     // U+02FF
        {"\xCD\xB0", "\xCD\xB1"},  // U+0370 folds to its small letter, not away
        {"\xC5\x81\xC3\xB3"
         "d\xC5\xBA",
         "\xC5\x82odz"},  // Łódź: ł is a letter of its own
        {"\xCE\xA3\xCE\x9F\xCE\xA6\xCE\x99\xCE\x91", "\xCF\x83\xCE\xBF\xCF\x86\xCE\xB9\xCE\xB1"},  // ΣΟΦΙΑ
        {"\xD0\x9C\xD0\x98\xD0\xA0", "\xD0\xBC\xD0\xB8\xD1\x80"},                                  // МИР
        {"\xE6\x9D\xB1\xE4\xBA\xAC", "\xE6\x9D\xB1\xE4\xBA\xAC"},  // 東京 unchanged
        {"a\xFF\xC3(b", "a\xFF\xC3(b"},                            // broken UTF-8 kept byte for byte
        {"\xC0\x81x\xED\xA0\x80", "\xC0\x81x\xED\xA0\x80"},  // overlong form and a surrogate are not letters
        {"\xC3", "\xC3"},                                    // cut short at the end
        {"", ""},
    };
    for (const TFoldCase& c : cases) EXPECT_EQ(FoldForSearch(c.Text), c.Folded) << c.Text;
}

// The search looks into a text of plain ASCII without folding it: every text against every needle
// gives the answer of folding the text and looking into the copy.
TEST(FoldForSearch, SearchingInPlaceAnswersAsSearchingTheFoldedCopy) {
    const char* const texts[] = {
        "",
        "a",
        "Bank OF Scotland",
        "AbAbAbC",
        "x@[`{Z]",
        "ends with ban",
        "tab\there",
        "\xC3\x84rger \xC3\x89T\xC3\xA9",  // accented
        "Gr\xC3\xBC\xC3\x9F Gott BANK",    // mixed
        "a\xFF\xC3(b bank",                // broken UTF-8
        "\xC3",
    };
    const char* const needles[] = {"",      "a",          "A",     "bank",      "BANK",
                                   "ban",   "b",          "c",     "x@[`{z]",   "@",
                                   "[",     "`",          "{",     "ab ",       "abc",
                                   "arger", "\xC3\xA9",   "gruss", "\xFF\xC3(", "ends with bank",
                                   "\xC3",  "s with ban", "\t",    "A\xCC\x81"};
    std::string scratch;
    for (const char* text : texts) {
        for (const char* typed : needles) {
            const std::string needle = FoldForSearch(typed);
            EXPECT_EQ(ContainsFoldedText(text, needle, scratch), ContainsFolded(FoldForSearch(text), needle))
                << "\"" << text << "\" searched for \"" << typed << "\"";
        }
    }
}

class TreeSearchTest : public ::testing::Test {
protected:
    void SetUp() override {
        root = AddNode(tree, nullptr, nkBase, "Home");
        mail = AddNode(tree, root, nkFolder, "Mail");
        webmail = AddNode(tree, mail, nkPassword, "Webmail");
        webmail->Record.UserName = "alice";
        webmail->Record.Password = "zebra";
        forum = AddNode(tree, mail, nkPassword, "Forum");
        forum->Record.UserName = "bob";
        forum->Record.Description = TStringList{"first line", "Ask M\xC3\xBCller at the desk"};
        bank = AddNode(tree, root, nkFolder, "Bank");
        inner = AddNode(tree, bank, nkFolder, "Cards");
        card = AddNode(tree, inner, nkPassword, "Visa card");
    }

    TNodeTree tree;
    TNode *root, *mail, *webmail, *forum, *bank, *inner, *card;
};

TEST_F(TreeSearchTest, FindsRecordsByCaptionUserNameOrDescriptionWithTheirFolders) {
    struct TCase {
        const char* Text;
        std::unordered_set<const TNode*> Shown;
        const TNode* First;
    };
    const TCase cases[] = {
        {"WEB", {root, mail, webmail}, webmail},    // caption
        {"Alic", {root, mail, webmail}, webmail},   // user name
        {"muller", {root, mail, forum}, forum},     // a later description line, accent ignored
        {"VISA", {root, bank, inner, card}, card},  // every folder above
        {"a", {root, mail, webmail, forum, bank, inner, card}, webmail},
    };
    for (const TCase& c : cases) {
        const TSearchResult result = SearchTree(tree, c.Text);
        EXPECT_EQ(Nodes(result.Shown), c.Shown) << c.Text;
        EXPECT_EQ(result.First, c.First) << c.Text;
        int records = 0;
        for (const TNode* node : c.Shown) records += node->Record.Kind == nkPassword;
        EXPECT_EQ(result.Matches, records) << c.Text;
    }
}

TEST_F(TreeSearchTest, NeverMatchesPasswordsFoldersOrTheBase) {
    for (const char* text : {"zebra", "Bank", "Cards", "Home", "xyz"}) {
        const TSearchResult result = SearchTree(tree, text);
        EXPECT_EQ(result.Matches, 0) << text;
        EXPECT_EQ(result.Shown.Size(), 0u) << text;
        EXPECT_EQ(result.First, nullptr) << text;
    }
}

}  // namespace

// Inserts and erases at random over a few hundred nodes, so that runs of probed slots form, wrap round
// the table's end and close again; the set always holds what a standard set holds.
TEST(NodeSet, FollowsAStandardSetThroughInsertsAndErases) {
    constexpr int kNodes = 600;
    const auto nodes = std::make_unique<TNode[]>(kNodes);
    tarnwick::testing::TSeededRandom random(21);
    TNodeSet set;
    std::unordered_set<const TNode*> expected;
    for (int step = 0; step < 20000; ++step) {
        const TNode* node = &nodes[random.Next32() % kNodes];
        if (random.Next32() % 3 == 0) {
            set.Erase(node);
            expected.erase(node);
        } else {
            EXPECT_EQ(set.Insert(node), expected.insert(node).second);
        }
        if (step % 500 == 0) {
            ASSERT_EQ(set.Size(), expected.size());
            for (int i = 0; i < kNodes; ++i)
                ASSERT_EQ(set.Contains(&nodes[i]), expected.count(&nodes[i]) == 1);
        }
    }
    EXPECT_EQ(Nodes(set), expected);
    TNodeSet moved = std::move(set);
    EXPECT_EQ(moved.Size(), expected.size());
    EXPECT_EQ(set.Size(), 0u);  // NOLINT: a moved-from set is empty and usable
    EXPECT_FALSE(set.Contains(&nodes[0]));
    EXPECT_TRUE(set.Insert(&nodes[0]));
}
