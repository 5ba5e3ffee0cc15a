#include "core/format/password_list.h"

#include "core/format/base_lines.h"
#include "core/format/base_text.h"
#include "core/security/locked_text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <vector>

#include "common/base_text.h"
#include "common/sample_bases.h"
#include "common/seeded_random.h"
#include "common/tree_builder.h"

namespace tarnwick {
namespace {

using testing::AddNode;
using testing::NestedBaseText;

TNode* AddFolder(TNodeTree& tree, TNode* parent, std::int32_t id, const std::string& name, bool expanded) {
    TNode* n = AddNode(tree, parent, nkFolder, name);
    n->Record.ID = id;
    n->Expanded = expanded;
    return n;
}

TNode* AddRecord(TNodeTree& tree, TNode* parent, std::int32_t id, const std::string& name) {
    TNode* n = AddNode(tree, parent, nkPassword, name);
    n->Record.ID = id;
    return n;
}

TNode* AddRoot(TNodeTree& tree, const std::string& name) {
    TNode* root = AddNode(tree, nullptr, nkBase, "\"" + name + "\"");
    root->Expanded = true;
    return root;
}

// The example base: view mode 1, expanded folder Mail (1) with record Webmail (2) and one history entry.
void BuildExample(TNodeTree& tree) {
    TNode* root = AddRoot(tree, "Home");
    TNode* mail = AddFolder(tree, root, 1, "Mail", true);
    TNode* web = AddRecord(tree, mail, 2, "Webmail");
    web->Record.UserName = "alice";
    web->Record.Password = "s3cret";
    web->Record.ChangeDate = EncodeDate(2004, 3, 7);
    web->Record.ChangeTime = EncodeTime(9, 5, 0, 0);
    web->Record.Description->push_back("work account");
    THistoryPass old;
    old.UserName = "alice";
    old.Password = "0ld";
    old.ChangeDate = EncodeDate(2004, 2, 1) + EncodeTime(18, 30, 0, 0);
    old.ChangeTime = old.ChangeDate;
    old.Reason.push_back("yearly change");
    web->Record.History.push_back(old);
}

TEST(PasswordList, WritesTheExampleBaseLineByLine) {
    TNodeTree tree;
    BuildExample(tree);
    const TStringList expected =
        tarnwick::testing::TBaseText(1)
            .Folder(1, 0, "Mail")
            .Item(2, 1, {"Webmail", "alice", "s3cret", "7 3 2004 9 5 0", {"work account"}})
            .History(2, {"", "alice", "0ld", "1 2 2004 18 30 0", {"yearly change"}});
    EXPECT_EQ(SavePasswords(tree, 1), expected);
}

// Everything the text carries, compared node by node in tree order.
void ExpectSameTree(const TNodeTree& a, const TNodeTree& b) {
    ASSERT_EQ(a.TotalCount(), b.TotalCount());
    for (const TNode *x = a.GetFirst(), *y = b.GetFirst(); x; x = a.GetNext(x), y = b.GetNext(y)) {
        SCOPED_TRACE("node " + x->Record.Name);
        EXPECT_EQ(x->Record, y->Record);
        EXPECT_EQ(x->Level(), y->Level());
        EXPECT_EQ(x->Row(), y->Row());
        if (x->Record.Kind == nkFolder) {
            EXPECT_EQ(x->Expanded, y->Expanded);
        }
    }
}

TEST(PasswordList, SaveAndLoadGiveBackTheWholeTree) {
    TNodeTree tree;
    TNode* root = AddRoot(tree, "My base");
    TNode* a = AddFolder(tree, root, 1, "A folder", true);
    TNode* sub = AddFolder(tree, a, -7, "  spaced  ", false);  // odd IDs survive
    TNode* r = AddRecord(tree, sub, 2147483647, "Bank");
    r->Record.UserName = " user with spaces ";
    r->Record.Password = "p@ss word\twith tab";
    r->Record.ChangeDate = EncodeDate(1999, 12, 31);
    r->Record.ChangeTime = EncodeTime(23, 59, 59, 0);
    r->Record.ModifyDate = EncodeDate(2001, 1, 2);
    r->Record.ModifyTime = EncodeTime(3, 4, 5, 0);
    *r->Record.Description = {"", "  leading spaces", "last line", ""};
    for (int i = 0; i < 3; ++i) {
        THistoryPass h;
        h.UserName = "u" + std::to_string(i);
        h.Password = i == 1 ? "" : "p" + std::to_string(i);
        h.ChangeDate = EncodeDate(2000 + i, 1 + i, 10 + i);
        h.ChangeTime = EncodeTime(i, 2 * i, 3 * i, 0);
        if (i != 2) h.Reason = {"because " + std::to_string(i), ""};
        r->Record.History.push_back(h);
    }
    AddRecord(tree, a, 5, "");  // empty values
    AddFolder(tree, root, 6, "B", false);
    AddRecord(tree, root, 8, "Top level record");

    const TStringList text = SavePasswords(tree, 3);
    TNodeTree loaded;
    std::vector<int> modes;
    LoadPasswords(text, "My base", loaded, [&](int mode) { modes.push_back(mode); });
    EXPECT_EQ(modes, std::vector<int>{3});
    ExpectSameTree(tree, loaded);
    EXPECT_EQ(SavePasswords(loaded, 3), text);
}

TEST(PasswordList, ModifyStampIsWrittenOnlyAfter1900) {
    TNodeTree tree;
    TNode* r = AddRecord(tree, AddRoot(tree, "b"), 1, "r");
    r->Record.ModifyDate = EncodeDate(1900, 12, 31);
    const TStringList text = SavePasswords(tree, 2);
    for (const std::string& line : text) EXPECT_NE(line.rfind("ModifyDateTime", 0), 0u) << line;
    TNodeTree loaded;
    LoadPasswords(text, "b", loaded, nullptr);
    EXPECT_EQ(loaded.GetNext(loaded.GetFirst())->Record.ModifyDate, 0.0);
}

TEST(PasswordList, LineBreaksInValuesCannotBreakTheText) {
    TNodeTree tree;
    TNode* r = AddRecord(tree, AddRoot(tree, "b"), 1, "two\r\nlines");
    r->Record.Password = std::string("zero\0byte\n/Item 9 0", 19);
    r->Record.Description->push_back("desc\rline");
    const TStringList text = SavePasswords(tree, 2);
    for (const std::string& line : text)
        EXPECT_EQ(line.find_first_of(std::string("\r\n\0", 3)), std::string::npos);
    TNodeTree loaded;
    LoadPasswords(text, "b", loaded, nullptr);
    ASSERT_EQ(loaded.TotalCount(), 2);
    const TPassNode& back = loaded.GetNext(loaded.GetFirst())->Record;
    EXPECT_EQ(back.Name, "two  lines");
    EXPECT_EQ(back.Password, "zero byte /Item 9 0");
    EXPECT_EQ(*back.Description, TStringList{"desc line"});
}

TEST(PasswordList, ReaderRulesForTagsValuesAndParents) {
    const TStringList text = {
        "/OPTIONVIEWMODE 7",  // any case; other values only stored
        "/folder 1 0 01",     // only "1" expands
        "NAME   spaced",      // values by position: the 6th character on
        "/end",
        "/Folder 2 0 true",
        "/End",
        "/item 3 99",  // no node 99: top level, beside the root
        "Password",    // shorter than its key: empty
        "/End",
        "/Item 4 1",
        "/BeginDescription",
        "  /END of description",  // ends the block
        "/Item 5 1",              // read outside: a header creates a node
        "Name five",
        "/End",
        "/HistoryItem 42",  // no owner: skipped, its lines read outside
        "UserName ghost",
        "/End",
        "/HistoryItem 5",
        "UserName before",
        "/ChangeReason",
        "/optionviewmode 1",  // stored as a reason line and sets the view mode
        "/End",
        "/Folder 6 1 1",
        "/BeginDescription",  // a folder keeps no description
        "ignored",
        "/End",
    };
    TNodeTree tree;
    std::vector<int> modes;
    LoadPasswords(text, "Base", tree, [&](int m) { modes.push_back(m); });
    EXPECT_EQ(modes, (std::vector<int>{7, 1}));
    ASSERT_EQ(tree.TopLevelCount(), 2);
    TNode* root = tree.TopLevel(0);
    EXPECT_EQ(root->Record.Name, "\"Base\"");
    EXPECT_TRUE(root->Expanded);
    TNode* f1 = root->Child(0);
    EXPECT_EQ(f1->Record.Name, "  spaced");
    EXPECT_FALSE(f1->Expanded);
    EXPECT_FALSE(root->Child(1)->Expanded);
    TNode* top = tree.TopLevel(1);
    EXPECT_EQ(top->Record.ID, 3);
    EXPECT_EQ(top->Record.Password, "");
    ASSERT_EQ(f1->ChildCount(), 3);
    EXPECT_EQ(f1->Child(0)->Record.Description->size(), 0u);
    TNode* five = f1->Child(1);
    EXPECT_EQ(five->Record.Name, "five");
    ASSERT_EQ(five->Record.History.size(), 1u);
    EXPECT_EQ(five->Record.History[0].UserName, "before");
    EXPECT_EQ(five->Record.History[0].Reason, TStringList{"/optionviewmode 1"});
    TNode* f6 = f1->Child(2);
    EXPECT_TRUE(f6->Expanded);
    EXPECT_FALSE(f6->Record.Description.has_value());
    // The next save writes the orphan with parent 0.
    const TStringList again = SavePasswords(tree, 1);
    EXPECT_NE(std::find(again.begin(), again.end(), "/Item 3 0"), again.end());
}

// Numbers StrToInt takes that are no plain run of digits (a sign, more than nine digits) are read in
// headers, history owners and dates as in any other.
TEST(PasswordList, SignedAndLongNumbersReadAsNumbers) {
    const TStringList text = {
        "/Item +7 -0",
        "ChangeDateTime +7 3 2004 9 5 1",
        "ModifyDateTime 0000000001 1 2010 23 59 +59",
        "/End",
        "/HistoryItem +7",
        "ChangeDateTime 1 2 +2004 18 30 0",
        "/End",
    };
    for (const bool direct : {false, true}) {
        SCOPED_TRACE(direct);
        TNodeTree tree;
        if (direct)
            LoadPasswords(std::string_view(JoinLines(text)), "b", tree, nullptr);
        else
            LoadPasswords(text, "b", tree, nullptr);
        ASSERT_EQ(tree.TopLevel(0)->ChildCount(), 1);
        const TPassNode& r = tree.TopLevel(0)->Child(0)->Record;
        EXPECT_EQ(r.ID, 7);
        EXPECT_EQ(r.ChangeDate, EncodeDate(2004, 3, 7));
        EXPECT_EQ(r.ChangeTime, EncodeTime(9, 5, 1, 0));
        EXPECT_EQ(r.ModifyDate, EncodeDate(2010, 1, 1));
        EXPECT_EQ(r.ModifyTime, EncodeTime(23, 59, 59, 0));
        ASSERT_EQ(r.History.size(), 1u);
        EXPECT_EQ(r.History[0].ChangeDate, EncodeDate(2004, 2, 1));
        EXPECT_EQ(r.History[0].ChangeTime, EncodeTime(18, 30, 0, 0));
    }
}

const TNode* NodeNamed(const TNodeTree& tree, const std::string& name) {
    for (const TNode* node = tree.GetFirst(); node; node = tree.GetNext(node))
        if (node->Record.Name == name) return node;
    return nullptr;
}

TEST(PasswordList, HistoryAndChildrenAttachToTheFirstNodeInTreeOrderWithTheirID) {
    // Two nodes numbered 3, "first" before "later" in tree order, whichever of them was read first.
    const struct {
        const char* name;
        TStringList nodes;
    } cases[] = {
        {"read later, placed earlier",
         {"/Folder 1 0 1", "/End", "/Item 3 0", "Name later", "/End", "/Item 3 1", "Name first", "/End"}},
        {"read first, placed earlier",
         {"/Item 3 0", "Name first", "/End", "/Item 3 0", "Name later", "/End"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TStringList text = c.nodes;
        text.insert(text.end(), {"/HistoryItem 3", "UserName h", "/End", "/Item 9 3", "Name child", "/End"});
        TNodeTree tree;
        LoadPasswords(text, "b", tree, nullptr);
        const TNode* first = NodeNamed(tree, "first");
        const TNode* later = NodeNamed(tree, "later");
        ASSERT_NE(first, nullptr);
        ASSERT_NE(later, nullptr);
        EXPECT_TRUE(tree.IsBefore(first, later));
        ASSERT_EQ(first->Record.History.size(), 1u);
        EXPECT_EQ(first->Record.History[0].UserName, "h");
        EXPECT_TRUE(later->Record.History.empty());
        ASSERT_EQ(first->ChildCount(), 1);
        EXPECT_EQ(first->Child(0)->Record.Name, "child");
        EXPECT_EQ(later->ChildCount(), 0);
    }
}

TEST(PasswordList, BadNumbersAndDatesFailAtTheirLine) {
    const struct {
        TStringList text;
        std::size_t badLine;
    } cases[] = {
        {{"/optionviewmode"}, 1},
        {{"/optionviewmode x"}, 1},
        {{"/Folder 1"}, 1},
        {{"/Item a 0"}, 1},
        {{"/HistoryItem"}, 1},
        {{"/Item 1 0", "ChangeDateTime 30 2 2004 0 0 0"}, 2},
        {{"/Item 1 0", "ChangeDateTime 1 13 2004 0 0 0"}, 2},
        {{"/Item 1 0", "ModifyDateTime 1 1 2004 24 0 0"}, 2},
        {{"/Item 1 0", "/End", "/HistoryItem 1", "ChangeDateTime 1 1 2004 0 0"}, 4},
        {{"/Item 1 0", "/BeginDescription", "/optionviewmode"}, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.back());
        TNodeTree tree;
        try {
            LoadPasswords(c.text, "b", tree, nullptr);
            ADD_FAILURE() << "loaded";
        } catch (const EConvertError& error) {
            EXPECT_EQ(std::string(error.what()).rfind("Line " + std::to_string(c.badLine) + ":", 0), 0u)
                << error.what();
        }
        EXPECT_GE(tree.TotalCount(), 1);  // the nodes made so far stay: the caller discards them
    }
}

// The text names parents by ID, so a base read with an ID twice is numbered afresh: saved and read again,
// every node keeps its place. Left as read, "x" moved from "a" to "c" and such a chain nested past the
// bound, into a file that no longer opened.
TEST(PasswordList, ABaseReadWithAnIDTwiceSavesIntoTheSameTree) {
    const TStringList text = {"/Folder 2 0 1", "Name b",    "/End",           "/Folder 1 0 1", "Name a",
                              "/End",          "/Item 3 1", "Name x",         "/End",          "/Item 1 2",
                              "Name c",        "/End",      "/HistoryItem 1", "UserName h",    "/End"};
    TNodeTree tree;
    LoadPasswords(text, "b", tree, nullptr);
    std::int32_t expected = 0;
    for (const TNode* node = tree.GetFirst(); node; node = tree.GetNext(node))
        EXPECT_EQ(node->Record.ID, expected++) << node->Record.Name;
    TNodeTree again;
    LoadPasswords(SavePasswords(tree, 1), "b", again, nullptr);
    for (const TNodeTree* t : {&tree, &again}) {
        ASSERT_NE(NodeNamed(*t, "x"), nullptr);
        EXPECT_EQ(NodeNamed(*t, "x")->Parent(), NodeNamed(*t, "a"));
        EXPECT_EQ(NodeNamed(*t, "c")->Parent(), NodeNamed(*t, "b"));
        EXPECT_EQ(NodeNamed(*t, "c")->Record.History.size(), 1u);  // "c" came first in tree order
        EXPECT_TRUE(NodeNamed(*t, "a")->Record.History.empty());
    }
    EXPECT_EQ(SavePasswords(again, 1), SavePasswords(tree, 1));
}

// A folder whose parent is missing sits beside the root and is saved below it, a level deeper: its
// nodes count at the depth they are saved at, when read and when made.
TEST(PasswordList, NodesBesideTheRootCountAtTheDepthTheyAreSavedAt) {
    const auto besideTheRoot = [](int levels) {
        TStringList text = {"/Folder 1 99 1", "Name stray", "/End"};
        for (int id = 2; id <= levels; ++id)
            text.insert(text.end(), {"/Folder " + std::to_string(id) + " " + std::to_string(id - 1) + " 1",
                                     "Name f", "/End"});
        return text;
    };
    TNodeTree tree;
    LoadPasswords(besideTheRoot(kMaxNodeLevel), "b", tree, nullptr);
    const TNode* deepest = nullptr;
    for (const TNode* node = tree.GetFirst(); node; node = tree.GetNext(node)) deepest = node;
    ASSERT_NE(deepest, nullptr);
    EXPECT_EQ(deepest->Level(), kMaxNodeLevel - 1);
    EXPECT_TRUE(deepest->ChildTooDeep());
    EXPECT_FALSE(deepest->Parent()->ChildTooDeep());
    TNodeTree again;
    EXPECT_NO_THROW(LoadPasswords(SavePasswords(tree, 1), "b", again, nullptr));
    EXPECT_THROW(LoadPasswords(besideTheRoot(kMaxNodeLevel + 1), "b", tree, nullptr), ENestedTooDeep);
}

// The deepest base the window can show loads; one level more is refused at the line that goes too deep,
// however deep the text goes on.
TEST(PasswordList, NestingIsBoundedAtTheLineThatGoesTooDeep) {
    TNodeTree tree;
    LoadPasswords(NestedBaseText(kMaxNodeLevel), "b", tree, nullptr);
    const TNode* deepest = nullptr;
    for (const TNode* node = tree.GetFirst(); node; node = tree.GetNext(node)) deepest = node;
    ASSERT_TRUE(deepest);
    EXPECT_EQ(deepest->Record.Name, "Deep");
    EXPECT_EQ(deepest->Level(), kMaxNodeLevel);

    // A parent named out of tree order (after a folder elsewhere) is measured as well.
    const auto withLateChild = [](std::int32_t parent) {
        TStringList text = NestedBaseText(kMaxNodeLevel);
        const TStringList late = {"/Folder 5000 0 0", "/End", "/Item 5001 " + std::to_string(parent),
                                  "Name Late", "/End"};
        text.insert(text.end(), late.begin(), late.end());
        return text;
    };
    LoadPasswords(withLateChild(kMaxNodeLevel - 1), "b", tree, nullptr);
    const TNode* late = nullptr;
    for (const TNode* node = tree.GetFirst(); node; node = tree.GetNext(node))
        if (node->Record.Name == "Late") late = node;
    ASSERT_TRUE(late);
    EXPECT_EQ(late->Level(), kMaxNodeLevel);
    EXPECT_THROW(LoadPasswords(withLateChild(kMaxNodeLevel), "b", tree, nullptr), ENestedTooDeep);

    for (const int levels : {kMaxNodeLevel + 1, 30000}) {
        SCOPED_TRACE(levels);
        const TStringList text = NestedBaseText(levels);
        const std::string line = "line " + std::to_string(3 * kMaxNodeLevel + 2) + ":";  // /Folder or /Item
        try {
            LoadPasswords(text, "b", tree, nullptr);
            ADD_FAILURE() << "loaded";
        } catch (const ENestedTooDeep& error) {
            EXPECT_EQ(std::string(error.what()).rfind(line, 0), 0u) << error.what();
        }
        std::string joined;
        for (const std::string& l : text) joined += l + "\n";
        EXPECT_THROW(LoadPasswords(joined, "b", tree, nullptr), ENestedTooDeep);
    }
}

}  // namespace
}  // namespace tarnwick

namespace tarnwick {
namespace {

// Reads text through the list of its lines and straight from the text: both build the same tree, hear
// the same view modes and fail with the same message, which is returned ("" when it loads).
std::string ExpectReadAsItsLines(const std::string& text, TNodeTree& fromText) {
    TNodeTree fromLines;
    std::vector<int> linesModes, textModes;
    std::string linesError, textError;
    try {
        LoadPasswords(SplitLines(text), "b", fromLines, [&](int m) { linesModes.push_back(m); });
    } catch (const EConvertError& e) {
        linesError = e.what();
    }
    try {
        LoadPasswords(std::string_view(text), "b", fromText, [&](int m) { textModes.push_back(m); });
    } catch (const EConvertError& e) {
        textError = e.what();
    }
    EXPECT_EQ(textError, linesError);
    EXPECT_EQ(textModes, linesModes);
    ExpectSameTree(fromLines, fromText);
    return linesError;
}

TEST(PasswordList, ReadingTheTextDirectlyBuildsTheTreeItsLinesBuild) {
    const std::string texts[] = {
        "/optionviewmode 3\r\n/Folder 1 0 1\r\nName Mail\r\n/End\r\n\r\n/Item 2 1\r\nName Web\r\n"
        "/BeginDescription\r\n\r\n  indented\r\n/End\r\n/HistoryItem 2\nUserName old\r/ChangeReason\n"
        "why\n/End\n",
        std::string("/optionviewmode 1\r\n/Item 4 0\r\nName cut\0/Item 5 0\r\n",
                    38),                                    // stops at the zero byte
        "/Item 1 0\r\nChangeDateTime 31 4 2004 0 0 0\r\n",  // fails at line 2
    };
    for (const std::string& text : texts) {
        TNodeTree fromText;
        ExpectReadAsItsLines(text, fromText);
    }
}

// Folders of records with every kind of line end, blocks of several lines and history records that
// name a record read long before, until the text has size bytes.
std::string LongBaseText(std::size_t size) {
    const char* const ends[] = {"\r\n", "\n", "\r"};
    std::string text = "/optionviewmode 3\r\n";
    for (int id = 1; text.size() < size; ++id) {
        const std::string n = std::to_string(id);
        const std::string end = ends[id % 3];
        if (id % 50 == 1) {
            text += "/Folder " + n + " 0 1" + end + "Name folder " + n + end + "/End" + end + end;
            continue;
        }
        text += "/Item " + n + " " + std::to_string(id - (id - 1) % 50) + end + "Name record " + n + end +
                "UserName user" + n + end + "Password secret" + n + end + "ChangeDateTime 7 3 2004 9 5 " +
                std::to_string(id % 60) + end + "/BeginDescription" + end + "line one of " + n + end + end +
                "  line three" + end + "/End" + end + end;
        if (id % 7 == 0)
            text += "/HistoryItem " + std::to_string(id / 2) + end + "UserName old" + n + end +
                    "/ChangeReason" + end + "why " + n + end + "/End" + end + end;
    }
    return text;
}

TEST(PasswordList, ATextGivenBackBehindTheReaderBuildsTheSameTree) {
    // Large enough to be given back in several steps.
    const std::string text = LongBaseText(std::size_t{3} << 20);
    TNodeTree whole;
    LoadPasswords(std::string_view(text), "b", whole, nullptr);
    TLockedText given;
    given.Take(text);
    std::vector<std::size_t> steps;
    TNodeTree released;
    LoadPasswords(given.View(), "b", released, nullptr, nullptr, [&](std::size_t read) {
        steps.push_back(read);
        given.Release(read);  // wiped at once: a byte read again would change what is built
    });
    ASSERT_GE(steps.size(), 4U);
    EXPECT_TRUE(std::is_sorted(steps.begin(), steps.end()));
    EXPECT_LE(steps.back(), text.size());
    ExpectSameTree(whole, released);
}

// A text long enough that its lines are read ahead on helper threads builds what its lines build one by
// one, and fails at the same line with the same nodes made: also where a history record names no node,
// so the lines of its block are read as lines between blocks, one of them a record's header.
TEST(PasswordList, ALongTextReadAheadBuildsWhatItsLinesBuild) {
    const std::string body = LongBaseText(kReadAheadBytes + (std::size_t{1} << 20));
    std::size_t cut = body.find("/Item ", body.size() / 2);  // a record's header: every block before it ended
    while (body[cut - 1] != '\n' && body[cut - 1] != '\r') cut = body.find("/Item ", cut + 1);
    const std::string middle = body.substr(0, cut);
    const std::string orphan =
        "/HistoryItem 99999999\r\nUserName u\r\n/ChangeReason\r\n/Item 88888888 0\r\nName read\r\n/End\r\n";
    const struct {
        std::string text;
        bool fails;
        bool readsOrphanRecord = false;  // the header inside the history block made a record
    } cases[] = {
        {body, false},
        {middle + orphan + body.substr(middle.size()), false, true},
        {body + "/Item 77777777 0\r\nName last\r\nChangeDateTime 31 2 2004 0 0 0\r\n/End\r\n", true},
        {middle + "/optionviewmode 2\r\n/Item 77777777 0\r\nChangeDateTime x\r\n" + body.substr(middle.size()), true},
    };
    for (const auto& [text, fails, readsOrphanRecord] : cases) {
        TNodeTree fromText;
        const std::string error = ExpectReadAsItsLines(text, fromText);
        SCOPED_TRACE(error);
        EXPECT_EQ(!error.empty(), fails);
        bool orphanRecord = false;
        for (const TNode* node = fromText.GetFirst(); node; node = fromText.GetNext(node))
            orphanRecord = orphanRecord || node->Record.Name == "read";
        EXPECT_EQ(orphanRecord, readsOrphanRecord);
    }
}

}  // namespace
}  // namespace tarnwick

namespace tarnwick {
namespace {

// One record line of a generated text: "/Folder", "/Item" or "/HistoryItem" with its numbers.
struct TTextRecord {
    const char* tag;
    std::int32_t id;
    std::int32_t parent;  // unused for a history record
};

std::string TextOf(const std::vector<TTextRecord>& records) {
    std::string text = "/optionviewmode 1\r\n";
    std::size_t serial = 0;
    for (const TTextRecord& r : records) {
        const std::string tag = r.tag;
        const std::string label = std::to_string(serial++);
        if (tag == "/HistoryItem")
            text += tag + " " + std::to_string(r.id) + "\r\nUserName h" + label + "\r\n/End\r\n";
        else
            text += tag + " " + std::to_string(r.id) + " " + std::to_string(r.parent) +
                    (tag == "/Folder" ? " 0" : "") + "\r\nName n" + label + "\r\n/End\r\n";
    }
    return text;
}

// The reading rule stated the slow way: every parent and history owner is the first node in tree
// order with its ID, found by walking the tree.
void ReadSlowly(const std::vector<TTextRecord>& records, TNodeTree& tree) {
    TNode* root = tree.AddChild(nullptr);
    root->Record.Kind = nkBase;
    root->Record.Name = "\"b\"";
    root->Expanded = true;
    std::size_t serial = 0;
    for (const TTextRecord& r : records) {
        const std::string label = std::to_string(serial++);
        if (std::string(r.tag) == "/HistoryItem") {
            if (TNode* owner = tree.FindNode(r.id))
                owner->Record.History.push_back({"", "h" + label, {}, 0, 0});
            continue;
        }
        TNode* node = tree.AddChild(tree.FindNode(r.parent));
        node->Record.ID = r.id;
        node->Record.Name = "n" + label;
        node->Record.Kind = std::string(r.tag) == "/Folder" ? nkFolder : nkPassword;
        if (node->Record.Kind == nkPassword) node->Record.Description.emplace();
    }
}

// Few IDs, so most repeat; parents mostly among the last few records, so chains grow deep and new
// nodes land before, inside and after earlier ones with the same ID.
TEST(PasswordList, RepeatedIDsAttachAsTheSlowReadingSays) {
    testing::TSeededRandom random(23);
    // IDs from first up: as the program writes them, negative ones, and ones far beyond the count.
    const struct {
        std::uint32_t ids;
        std::int32_t first;
    } ranges[] = {{3, 0}, {20, 0}, {200, 0}, {4000, 0}, {200, -100}, {50, 100'000'000}};
    for (const auto [ids, first] : ranges) {
        SCOPED_TRACE(::testing::Message() << ids << " IDs from " << first);
        std::vector<TTextRecord> records;
        std::vector<std::int32_t> recent{0};
        for (int i = 0; i < 3000; ++i) {
            const std::uint32_t roll = random.Next32() % 10;
            const auto id = first + static_cast<std::int32_t>(random.Next32() % ids);
            const std::int32_t parent =
                roll < 6
                    ? recent[recent.size() - 1 - random.Next32() % std::min<std::size_t>(3, recent.size())]
                    : first + static_cast<std::int32_t>(random.Next32() % (ids + 2));
            const char* tag = roll < 5 ? "/Folder" : roll < 9 ? "/Item" : "/HistoryItem";
            records.push_back({tag, id, parent});
            if (roll < 9) recent.push_back(id);
        }
        TNodeTree fast, slow;
        LoadPasswords(std::string_view(TextOf(records)), "b", fast, nullptr);
        ReadSlowly(records, slow);
        slow.OrderID();  // every range repeats IDs, and such a base is numbered afresh once read
        ExpectSameTree(fast, slow);
    }
}

// Keeping "the first node with an ID wins" must not cost the depth of the nodes compared: the work
// per node stays flat when the text grows eightfold.
TEST(PasswordList, ReadingStaysLinearForRepeatedIDsUnderDeepFolders) {
    const struct {
        const char* name;
        bool earlierBranch;  // the first node with the repeated ID sits in a branch before the chain
        bool uniqueIDs;
    } shapes[] = {
        {"ID of the chain's top repeated under its deepest folder", false, false},
        {"ID of an earlier branch repeated under the deepest folder", true, false},
        {"the same chain with unique IDs", false, true},
    };
    for (const auto& shape : shapes) {
        SCOPED_TRACE(shape.name);
        double perNode[2] = {};
        for (const int scale : {1, 8}) {
            const std::int32_t depth =
                100 * scale;  // 800 at most: within the deepest nesting a base may have
            const std::int32_t repeats = 1000 * scale;
            const std::int32_t chainTop = shape.earlierBranch ? 2 : 1;
            std::vector<TTextRecord> records;
            if (shape.earlierBranch) records.push_back({"/Item", 1, 0});
            for (std::int32_t f = 0; f < depth; ++f)
                records.push_back({"/Folder", chainTop + f, f == 0 ? 0 : chainTop + f - 1});
            for (std::int32_t r = 0; r < repeats; ++r)
                records.push_back(
                    {"/Item", shape.uniqueIDs ? chainTop + depth + r : 1, chainTop + depth - 1});
            TNodeTree tree;
            std::size_t work = 0;
            LoadPasswords(std::string_view(TextOf(records)), "b", tree, nullptr, &work);
            ASSERT_EQ(tree.TotalCount(), static_cast<int>(records.size()) + 1);
            EXPECT_EQ(tree.FindNode(1)->Record.Name, "n0");  // the first one read stays first
            perNode[scale == 1 ? 0 : 1] = static_cast<double>(work) / static_cast<double>(records.size());
        }
        EXPECT_LE(perNode[1], 2 * perNode[0]) << perNode[0] << " then " << perNode[1];
    }
}

}  // namespace
}  // namespace tarnwick

namespace tarnwick {
namespace {

// Entries reach their owner in the order read, however many follow one record and however the owners
// alternate; a text that fails part way leaves the entries read so far in the tree, where the caller's
// wipe finds them.
TEST(PasswordList, HistoryEntriesKeepTheirOwnerAndOrder) {
    const struct {
        const char* name;
        std::vector<std::int32_t> owners;  // of each /HistoryItem, in text order
    } cases[] = {
        {"one", {1}},
        {"two", {1, 1}},
        {"a run longer than a batch", std::vector<std::int32_t>(40, 2)},
        {"owners alternating", {1, 2, 1, 1, 2, 3, 1}},
        {"an unknown owner between", {1, 9, 1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TStringList text = {"/Item 1 0", "/End", "/Item 2 0", "/End", "/Item 3 0", "/End"};
        std::map<std::int32_t, std::vector<std::string>> expected;
        for (std::size_t i = 0; i < c.owners.size(); ++i) {
            const std::string user = "old" + std::to_string(i);
            text.insert(text.end(),
                        {"/HistoryItem " + std::to_string(c.owners[i]), "UserName " + user,
                         "Password p" + std::to_string(i), "/ChangeReason", "why " + user, "/End"});
            if (c.owners[i] <= 3) expected[c.owners[i]].push_back(user);
        }
        for (const bool failing : {false, true}) {
            SCOPED_TRACE(failing ? "failing after the entries" : "whole");
            TStringList lines = text;
            if (failing) lines.emplace_back("/Item x 0");
            TNodeTree tree;
            try {
                LoadPasswords(lines, "b", tree, nullptr);
                EXPECT_FALSE(failing);
            } catch (const EConvertError&) {
                EXPECT_TRUE(failing);
            }
            for (std::int32_t id = 1; id <= 3; ++id) {
                const TNode* owner = tree.TopLevel(0)->Child(id - 1);
                ASSERT_EQ(owner->Record.ID, id);
                std::vector<std::string> users;
                for (const THistoryPass& h : owner->Record.History) {
                    users.push_back(h.UserName);
                    EXPECT_EQ(h.Password, "p" + h.UserName.substr(3));
                    EXPECT_EQ(h.Reason, TStringList{"why " + h.UserName});
                }
                EXPECT_EQ(users, expected[id]) << "owner " << id;
            }
        }
    }
}

}  // namespace
}  // namespace tarnwick
