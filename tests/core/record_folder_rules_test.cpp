/*
 * Checks creating, renaming and deleting folders and records in a small sample tree. Creating
 * picks a parent from the focused node, appends the new node as the last child and renumbers the
 * tree; deleting asks through a callback and renumbers what remains. Refused operations must leave
 * the tree as it was, which the tests check through node counts, names and IDs. One test also
 * saves and reloads a tree at the nesting limit, so that creating and moving agree with the
 * reader.
 */
#include "core/edit/folder_record_rules.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/tree_builder.h"
#include "core/edit/node_moves.h"
#include "core/format/password_list.h"

namespace tarnwick {
namespace {

// root; folder A holding r1 and r2; empty folder B; record r3 directly under the root. IDs 0..5.
struct SampleBase {
    // The tree has to be declared before the nodes: members are initialised in declaration order,
    // and each Add below already uses it.
    TNodeTree tree;
    TNode* root = Add(nullptr, nkBase, "\"Base\"");
    TNode* a = Add(root, nkFolder, "A");
    TNode* r1 = Add(a, nkPassword, "r1");
    TNode* r2 = Add(a, nkPassword, "r2");
    TNode* b = Add(root, nkFolder, "B");
    TNode* r3 = Add(root, nkPassword, "r3");

    // The body runs after all member initialisers, so the numbering covers the six nodes in tree
    // order: root 0, A 1, r1 2, r2 3, B 4, r3 5.
    SampleBase() { tree.OrderID(); }
    TNode* Add(TNode* parent, TNodeKind kind, const std::string& name) {
        return testing::AddNode(tree, parent, kind, name);
    }
};

std::vector<std::int32_t> IDsInTreeOrder(const TNodeTree& tree) {
    std::vector<std::int32_t> ids;
    for (TNode* n = tree.GetFirst(); n; n = tree.GetNext(n)) ids.push_back(n->Record.ID);
    return ids;
}

// A clock that tells how often it was read: 100.25, then 100.5, ...
struct SteppingClock {
    // Steps of a quarter are exact in binary, so the tests can compare the readings for equality.
    double next = 100.25;
    TDateTime operator()() {
        const double value = next;
        next += 0.25;
        return value;
    }
};

TEST(RecordCreate, ParentByKindOfTheFocusedNodeAndAlwaysTheLastChild) {
    SampleBase base;
    struct Case {
        TNode* focused;
        TNode* parent;
    };
    // r1 is not the last child of A, yet the new node goes after r2.
    for (const Case& c : {Case{base.a, base.a}, Case{base.b, base.b}, Case{base.root, base.root},
                          Case{base.r1, base.a}, Case{base.r3, base.root}}) {
        SCOPED_TRACE(c.focused->Record.Name);
        // The base is shared by all cases and keeps growing, so the count is read afresh each
        // time. A starts with two children, so the first record gets row 2 and the folder row 3;
        // when r1 is focused later, A already holds four.
        const int before = c.parent->ChildCount();
        TNode* record = CreateNewPassword(base.tree, c.focused);
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(record->Parent(), c.parent);
        EXPECT_EQ(record->Row(), before);
        TNode* folder = CreateNewFolder(base.tree, c.focused, "F");
        ASSERT_NE(folder, nullptr);
        EXPECT_EQ(folder->Parent(), c.parent);
        EXPECT_EQ(folder->Row(), before + 1);
    }
}

TEST(RecordCreate, ARecordBesideTheRootGivesItsSiblingsTheTopLevel) {
    SampleBase base;
    TNode* stray = base.Add(nullptr, nkPassword, "stray");  // loaded with a parent ID no node had
    // The outer optional tells whether a node can be created at all; a null pointer inside it
    // means the top level. An empty optional would mean there is no parent to use.
    EXPECT_EQ(NewNodeParent(stray), std::optional<TNode*>(nullptr));
    TNode* created = CreateNewPassword(base.tree, stray);
    ASSERT_NE(created, nullptr);
    EXPECT_EQ(created->Parent(), nullptr);
    // The root, the stray record and the new one.
    EXPECT_EQ(base.tree.TopLevelCount(), 3);
}

TEST(RecordCreate, NothingIsCreatedWithoutAParent) {
    TNodeTree empty;
    EXPECT_EQ(FocusForCreate(empty, nullptr), nullptr);
    EXPECT_EQ(CreateNewPassword(empty, nullptr), nullptr);
    EXPECT_EQ(CreateNewFolder(empty, nullptr, "F"), nullptr);
    EXPECT_EQ(empty.TotalCount(), 0);

    SampleBase base;
    // Without a focus the root stands in, so creating still works in a tree that has nodes; a
    // given focus is kept.
    EXPECT_EQ(FocusForCreate(base.tree, nullptr), base.root);
    EXPECT_EQ(FocusForCreate(base.tree, base.r2), base.r2);
    // A node of kind nkNone offers no parent, so creation fails although the tree is not empty.
    TNode* odd = base.Add(base.root, nkNone, "kind 0");
    EXPECT_EQ(CreateNewPassword(base.tree, odd), nullptr);
}

// What the window makes or moves, the reader takes again: no node ever sits deeper than a base may nest.
TEST(RecordCreate, NothingIsMadeOrMovedDeeperThanABaseOpens) {
    TNodeTree tree;
    TNode* root = testing::AddNode(tree, nullptr, nkBase, "\"Base\"");
    TNode* deepest = root;
    while (deepest->Level() < kMaxNodeLevel) deepest = testing::AddNode(tree, deepest, nkFolder, "f");
    TNode* record = testing::AddNode(tree, root, nkPassword, "r");
    tree.OrderID();

    // The deepest folder sits on the last permitted level, so a child of it would be one level too
    // deep. Creating and dropping both have to refuse this.
    EXPECT_EQ(CreateNewFolder(tree, deepest, "F"), nullptr);
    EXPECT_EQ(CreateNewPassword(tree, deepest), nullptr);
    EXPECT_FALSE(MoveByDrop(tree, *record, *deepest));
    EXPECT_EQ(record->Parent(), root);
    // One level up still takes children; the deepest folder takes a record beside itself.
    TNode* made = CreateNewPassword(tree, deepest->Parent());
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->Level(), kMaxNodeLevel);
    // Dropping on a record places the dragged one after it, on the same level. That is why this
    // drop passes, while the one on the deepest folder, which would go inside it, was refused.
    EXPECT_TRUE(MoveByDrop(tree, *record, *made));
    EXPECT_EQ(record->Level(), kMaxNodeLevel);

    TNodeTree reread;
    // The reader applies the same nesting limit, so a limit that was too generous above would make
    // this load throw.
    EXPECT_NO_THROW(LoadPasswords(SavePasswords(tree, 2), "Base", reread, nullptr));
    EXPECT_EQ(reread.TotalCount(), tree.TotalCount());
}

TEST(RecordCreate, NumberingRenumbersFirstThenTakesTheTotalCount) {
    for (bool folder : {false, true}) {
        SCOPED_TRACE(folder ? "folder" : "record");
        TNodeTree tree;
        TNode* root = tree.AddChild(nullptr);
        root->Record.Kind = nkBase;
        for (int i = 0; i < 4; ++i) tree.AddChild(root)->Record.Kind = nkFolder;
        // The same number everywhere proves that creating renumbers the old nodes too, not just
        // the new one.
        for (TNode* n = tree.GetFirst(); n; n = tree.GetNext(n)) n->Record.ID = 42;  // stale numbers
        TNode* created = folder ? CreateNewFolder(tree, root, "F") : CreateNewPassword(tree, root);
        ASSERT_NE(created, nullptr);
        // The five old nodes become 0 to 4. The new node then takes the total count, which already
        // includes it, so it gets 6 and the number 5 stays unused.
        EXPECT_EQ(IDsInTreeOrder(tree), (std::vector<std::int32_t>{0, 1, 2, 3, 4, 6}));
        EXPECT_EQ(tree.FindNode(5), nullptr);
    }
}

TEST(RecordCreate, NewRecordValues) {
    SampleBase base;
    SteppingClock clock;
    TNode* node = CreateNewPassword(base.tree, base.a, std::ref(clock));
    ASSERT_NE(node, nullptr);
    // Members not set below must hold the defaults of TPassNode, as the whole record is compared.
    TPassNode expected;
    expected.Kind = nkPassword;
    expected.Name = "Caption";
    expected.UserName = "UserName";
    // The new record has an empty description list, which is not the same as having none.
    expected.Description = TStringList{};
    expected.ChangeDate = 100.25;  // the clock is read twice, once for each field
    expected.ChangeTime = 100.5;
    // Six sample nodes and the new one make a total of seven.
    expected.ID = 7;
    expected.Changed = 1;
    EXPECT_EQ(node->Record, expected);
    EXPECT_EQ(node->ExpandMark, 0);
}

TEST(RecordCreate, NewFolderValuesAndNames) {
    SampleBase base;
    SteppingClock clock;
    TNode* node = CreateNewFolder(base.tree, base.root, " Mail Box ", std::ref(clock));
    ASSERT_NE(node, nullptr);
    TPassNode expected;
    expected.Kind = nkFolder;
    expected.Name = " Mail Box ";  // as typed
    expected.ChangeDate = 100.25;
    expected.ChangeTime = 100.5;
    expected.ID = 7;
    expected.Changed = 1;
    EXPECT_EQ(node->Record, expected);

    // A pasted line break or zero byte must not split the folder's line in the saved base.
    TNode* pasted = CreateNewFolder(base.tree, base.root, std::string("a\r\nb\0c", 6));
    ASSERT_NE(pasted, nullptr);
    EXPECT_EQ(pasted->Record.Name, "a  b c");

    const int count = base.tree.TotalCount();
    // Renumbering would turn this 99 back into 2, so the number shows whether it ran.
    base.r1->Record.ID = 99;
    EXPECT_EQ(CreateNewFolder(base.tree, base.root, ""), nullptr);
    EXPECT_EQ(base.tree.TotalCount(), count);
    EXPECT_EQ(base.r1->Record.ID, 99) << "an empty name stops before the renumbering";
}

TEST(RecordRename, OnlyAnExactlyDifferentTextOfAFolderIsStored) {
    struct Case {
        const char* typed;
        bool modified;
        const char* name;
    };
    // The comparison is exact, so a change of letter case or a trailing blank counts. An empty
    // name is accepted here, although CreateNewFolder refuses one.
    for (const Case& c : {Case{"A", false, "A"}, Case{"a", true, "a"}, Case{"", true, ""},
                          Case{"A ", true, "A "}, Case{"new\nname", true, "new name"}}) {
        SCOPED_TRACE(c.typed);
        SampleBase base;
        // Recognisable stamps show that renaming marks the folder as changed but leaves its date
        // and time alone.
        base.a->Record.ChangeDate = 5;
        base.a->Record.ChangeTime = 6;
        EXPECT_EQ(EditFolder(base.a, c.typed), c.modified);
        EXPECT_EQ(base.a->Record.Name, c.name);
        EXPECT_EQ(base.a->Record.Changed, c.modified ? 1 : 0);
        EXPECT_EQ(base.a->Record.ChangeDate, 5);
        EXPECT_EQ(base.a->Record.ChangeTime, 6);
    }
    SampleBase base;
    EXPECT_FALSE(EditFolder(base.r1, "x"));
    EXPECT_FALSE(EditFolder(base.root, "x"));
    EXPECT_FALSE(EditFolder(nullptr, "x"));
    EXPECT_EQ(base.r1->Record.Name, "r1");
    EXPECT_EQ(base.root->Record.Name, "\"Base\"");
}

TEST(RecordDelete, QuestionsAnswersAndWhatIsDeleted) {
    struct Case {
        const char* name;
        // A member pointer, because each case builds its own base and a node pointer from another
        // base would not fit.
        TNode* SampleBase::*node;
        std::vector<bool> answers;
        std::vector<std::string> questions;
        bool deleted;
    };
    const std::string first = "Delete folder \"A\" ?";
    const std::string second = "Folder \"A\" is not empty! Delete folder with all subfolders and passwords ?";
    const std::vector<Case> cases = {
        {"record", &SampleBase::r1, {true}, {"Delete password record \"r1\" ?"}, true},
        {"record, No", &SampleBase::r1, {false}, {"Delete password record \"r1\" ?"}, false},
        {"empty folder asks once", &SampleBase::b, {true}, {"Delete folder \"B\" ?"}, true},
        {"full folder, Yes Yes", &SampleBase::a, {true, true}, {first, second}, true},
        {"full folder, Yes No", &SampleBase::a, {true, false}, {first, second}, false},
        {"full folder, No", &SampleBase::a, {false}, {first}, false},
        {"root", &SampleBase::root, {}, {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SampleBase base;
        TNode* node = base.*c.node;
        const int count = base.tree.TotalCount();
        // Folder A goes together with r1 and r2, which makes three nodes.
        const int removed = node == base.a ? 3 : 1;
        std::vector<std::string> asked;
        std::size_t answer = 0;
        const bool deleted = DeleteFolderPassword(base.tree, node, [&](const std::string& question) {
            asked.push_back(question);
            // Once the listed answers run out the reply is No, and the surplus question still
            // lands in asked, where the comparison finds it. The root case lists neither, so it
            // must be refused without a question.
            return answer < c.answers.size() && c.answers[answer++];
        });
        EXPECT_EQ(deleted, c.deleted);
        EXPECT_EQ(asked, c.questions);
        EXPECT_EQ(base.tree.TotalCount(), c.deleted ? count - removed : count);
    }
    SampleBase base;
    EXPECT_FALSE(DeleteFolderPassword(base.tree, nullptr, [](const std::string&) { return true; }));
}

TEST(RecordDelete, RemainingNodesAreRenumberedInTreeOrder) {
    SampleBase base;
    base.r3->Record.Changed = 0;
    ASSERT_TRUE(DeleteFolderPassword(base.tree, base.a, [](const std::string&) { return true; }));
    // B and r3 had the numbers 4 and 5 and move up to close the gap left by A and its two records.
    EXPECT_EQ(IDsInTreeOrder(base.tree), (std::vector<std::int32_t>{0, 1, 2}));
    EXPECT_EQ(base.b->Record.ID, 1);
    EXPECT_EQ(base.r3->Record.ID, 2);
    EXPECT_EQ(base.r3->Record.Changed, 0) << "deleting marks nothing changed";
}

}  // namespace
}  // namespace tarnwick
