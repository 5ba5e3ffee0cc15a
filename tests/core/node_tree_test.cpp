/*
 * Checks the node tree by itself: numbering, lookup, expand and change marks, moving, deleting and
 * clearing. Most tests start from a SampleTree of five nodes and read the order back with InOrder,
 * where a parent comes before its children. A node pointer stays good when its node is moved, but
 * not after the node or a folder above it is deleted, so a test that deletes takes a new sample
 * before it goes on.
 */
#include "core/model/node_tree.h"

#include <gtest/gtest.h>

#include <vector>

namespace tarnwick {
namespace {

// root, folder A holding r1 and r2, folder B.
struct SampleTree {
    TNodeTree tree;
    // Members are initialised in the order they are declared: the tree has to come first, a before
    // r1 and r2, and b last to be the root's second child.
    TNode* root = tree.AddChild(nullptr);
    TNode* a = tree.AddChild(root);
    TNode* r1 = tree.AddChild(a);
    TNode* r2 = tree.AddChild(a);
    TNode* b = tree.AddChild(root);
};

std::vector<TNode*> InOrder(const TNodeTree& tree) {
    std::vector<TNode*> nodes;
    for (TNode* n = tree.GetFirst(); n; n = tree.GetNext(n)) nodes.push_back(n);
    return nodes;
}

TEST(NodeTree, OrderIDNumbersInTreeOrderWhateverIsExpanded) {
    SampleTree t;
    t.a->Expanded = false;  // collapsed branches are numbered too
    // A number that no node should end up with; without it the root's expected 0 could be left
    // over from its zero-filled start.
    for (TNode* n : InOrder(t.tree)) n->Record.ID = 77;
    t.tree.OrderID();
    EXPECT_EQ(t.root->Record.ID, 0);
    EXPECT_EQ(t.a->Record.ID, 1);
    EXPECT_EQ(t.r1->Record.ID, 2);
    EXPECT_EQ(t.r2->Record.ID, 3);
    EXPECT_EQ(t.b->Record.ID, 4);
    EXPECT_EQ(t.tree.TotalCount(), 5);
}

TEST(NodeTree, FindNodeGivesTheFirstInTreeOrderOrNone) {
    TNodeTree empty;
    EXPECT_EQ(empty.FindNode(0), nullptr);
    SampleTree t;
    t.tree.OrderID();
    EXPECT_EQ(t.tree.FindNode(3), t.r2);
    EXPECT_EQ(t.tree.FindNode(99), nullptr);
    // b had 4 from OrderID; now two nodes carry 2, and the lookup has to stop at the first.
    t.b->Record.ID = 2;  // shares r1's number; r1 comes first
    EXPECT_EQ(t.tree.FindNode(2), t.r1);
}

// A node's own mark decides, whatever its parent's state: 1 expands and another value collapses.
// r2 keeps its initial mark 0.
TEST(NodeTree, SetExpandingFollowsMarksInsideCollapsedBranches) {
    SampleTree t;
    t.root->ExpandMark = 1;
    t.a->ExpandMark = 0;
    t.a->Expanded = true;  // expanded before, mark 0: collapsed afterwards
    t.r1->ExpandMark = 1;  // inside a collapsed branch, still expanded
    t.b->ExpandMark = 2;   // only 1 expands
    t.tree.SetExpanding();
    EXPECT_TRUE(t.root->Expanded);
    EXPECT_FALSE(t.a->Expanded);
    EXPECT_TRUE(t.r1->Expanded);
    EXPECT_FALSE(t.r2->Expanded);
    EXPECT_FALSE(t.b->Expanded);
}

TEST(NodeTree, UnChangeAllClearsEveryMark) {
    TNodeTree empty;
    // An empty tree has no first node, and the call has to cope with that.
    empty.UnChangeAll();
    SampleTree t;
    t.r2->Record.Changed = 1;
    t.b->Record.Changed = 1;
    t.tree.UnChangeAll();
    for (TNode* n : InOrder(t.tree)) EXPECT_EQ(n->Record.Changed, 0);
}

TEST(NodeTree, DeleteAndMoveKeepRowsAndCountsRight) {
    SampleTree t;
    // Takes three of the five nodes away, and b moves up from row 1 to row 0.
    t.tree.DeleteNode(t.a);  // with r1 and r2
    EXPECT_EQ(t.tree.TotalCount(), 2);
    EXPECT_EQ(t.b->Row(), 0);
    EXPECT_EQ(InOrder(t.tree), (std::vector<TNode*>{t.root, t.b}));

    SampleTree m;
    EXPECT_TRUE(m.tree.MoveNode(m.r1, m.b, 0));
    EXPECT_EQ(m.r1->Parent(), m.b);
    // r2 was in row 1 and closes the gap that r1 left.
    EXPECT_EQ(m.r2->Row(), 0);
    EXPECT_EQ(InOrder(m.tree), (std::vector<TNode*>{m.root, m.a, m.r2, m.b, m.r1}));
    // A refused move returns false and leaves the tree as it was, which the order checked below
    // confirms.
    EXPECT_FALSE(m.tree.MoveNode(m.a, m.a, 0));     // onto itself
    EXPECT_FALSE(m.tree.MoveNode(m.root, m.b, 0));  // below itself
    // b goes from row 1 to row 0 and takes r1 along.
    EXPECT_TRUE(m.tree.MoveNode(m.b, m.root, 0));   // within the same parent
    EXPECT_EQ(InOrder(m.tree), (std::vector<TNode*>{m.root, m.b, m.r1, m.a, m.r2}));
    EXPECT_EQ(m.tree.TotalCount(), 5);
}

TEST(NodeTree, NewRecordsStartZeroFilled) {
    TNodeTree tree;
    const TNode* n = tree.AddChild(nullptr);
    EXPECT_EQ(n->Record, TPassNode{});
    EXPECT_FALSE(n->Record.Description.has_value());
    EXPECT_EQ(n->ExpandMark, 0);
}

TEST(NodeTree, AVeryDeepTreeIsFreedWithoutRecursion) {
    TNodeTree tree;
    TNode* parent = nullptr;
    // The first node goes to the top, and each later one below the node before it, which gives a
    // single chain of 200000 levels. Freeing that by recursion could overflow the stack.
    for (int i = 0; i < 200000; ++i) parent = tree.AddChild(parent);
    EXPECT_EQ(tree.TotalCount(), 200000);
    tree.Clear();
    EXPECT_EQ(tree.TotalCount(), 0);
    EXPECT_EQ(tree.GetFirst(), nullptr);
}

}  // namespace
}  // namespace tarnwick
