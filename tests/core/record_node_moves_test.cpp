/*
 * Checks dragging records in the tree: which nodes may be dragged, which accept a drop, and where
 * the dragged node ends up. DropAttachMode turns the target into a place, after a record or as the
 * first child of a folder or the root, and MoveByDrop carries out the move and returns whether
 * anything moved. Each move is judged by the order of the children, the untouched record and the
 * constant node count.
 */
#include "core/edit/node_moves.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/tree_builder.h"

namespace tarnwick {
namespace {

// root; folder A holding r1, r2, r3; folder B holding b1; record r4 under the root.
struct SampleBase {
    TNodeTree tree;
    TNode* root = Add(nullptr, nkBase, "root");
    TNode* a = Add(root, nkFolder, "A");
    TNode* r1 = Add(a, nkPassword, "r1");
    TNode* r2 = Add(a, nkPassword, "r2");
    TNode* r3 = Add(a, nkPassword, "r3");
    TNode* b = Add(root, nkFolder, "B");
    TNode* b1 = Add(b, nkPassword, "b1");
    TNode* r4 = Add(root, nkPassword, "r4");

    SampleBase() { tree.OrderID(); }
    TNode* Add(TNode* parent, TNodeKind kind, const std::string& name) {
        return testing::AddNode(tree, parent, kind, name);
    }
    // Names of parent's children, in order.
    static std::string Children(const TNode* parent) {
        // Joining the names with blanks lets one string comparison check both membership and
        // order.
        std::string names;
        for (int i = 0; i < parent->ChildCount(); ++i)
            names += (i ? " " : "") + parent->Child(i)->Record.Name;
        return names;
    }
};

TEST(NodeMoves, OnlyRecordsAreDraggedAndAnyNodeTakesTheDrop) {
    SampleBase base;
    EXPECT_TRUE(DragAllowed(base.r1));
    EXPECT_FALSE(DragAllowed(base.a));
    EXPECT_FALSE(DragAllowed(base.root));
    EXPECT_FALSE(DragAllowed(nullptr));
    for (TNode* target : {base.r1, base.a, base.root}) EXPECT_TRUE(DropAccepted(target));
    EXPECT_FALSE(DropAccepted(nullptr));
    EXPECT_EQ(DropAttachMode(*base.r1), amInsertAfter);
    EXPECT_EQ(DropAttachMode(*base.a), amAddChildFirst);
    EXPECT_EQ(DropAttachMode(*base.root), amAddChildFirst);
}

TEST(NodeMoves, DropsLandWhereTheAttachModeSays) {
    struct Case {
        const char* name;
        TNode* SampleBase::*dragged;
        TNode* SampleBase::*target;
        TNode* SampleBase::*parent;  // whose children are checked
        const char* children;
    };
    // The dragged node leaves its old place before the new order counts. With r1 r2 r3, dropping
    // r3 on r1 gives r1 r3 r2, and dropping r1 on r2 gives r2 r1 r3. A drop on the node's own
    // folder moves it to the front.
    const std::vector<Case> cases = {
        {"on a folder with children", &SampleBase::r4, &SampleBase::a, &SampleBase::a, "r4 r1 r2 r3"},
        {"on its own folder", &SampleBase::r3, &SampleBase::a, &SampleBase::a, "r3 r1 r2"},
        {"on the root", &SampleBase::r2, &SampleBase::root, &SampleBase::root, "r2 A B r4"},
        {"on a later sibling", &SampleBase::r1, &SampleBase::r2, &SampleBase::a, "r2 r1 r3"},
        {"on an earlier sibling", &SampleBase::r3, &SampleBase::r1, &SampleBase::a, "r1 r3 r2"},
        {"on the last sibling", &SampleBase::r1, &SampleBase::r3, &SampleBase::a, "r2 r3 r1"},
        {"on a record in another folder", &SampleBase::r1, &SampleBase::b1, &SampleBase::b, "b1 r1"},
        {"on a record under the root", &SampleBase::b1, &SampleBase::r4, &SampleBase::root, "A B r4 b1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SampleBase base;
        TNode* dragged = base.*c.dragged;
        // Cleared so that a move which marked the record as changed would show in the comparison
        // below.
        dragged->Record.Changed = 0;
        const TPassNode before = dragged->Record;
        EXPECT_TRUE(MoveByDrop(base.tree, *dragged, *(base.*c.target)));
        EXPECT_EQ(SampleBase::Children(base.*c.parent), c.children);
        EXPECT_EQ(dragged->Record, before) << "ID and Changed travel unchanged";
        EXPECT_EQ(base.tree.TotalCount(), 8) << "a move, never a copy";
    }
}

TEST(NodeMoves, WhatStaysWhereItIs) {
    SampleBase base;
    EXPECT_FALSE(MoveByDrop(base.tree, *base.r2, *base.r2));
    EXPECT_FALSE(MoveByDrop(base.tree, *base.r1, *base.a)) << "already the first child";
    // This path leads to r1 itself, found through the tree, so it is a drop on itself and also
    // depends on the refused move before having left r1 first.
    EXPECT_FALSE(MoveByDrop(base.tree, *base.r1, *base.root->Child(0)->Child(0)));
    EXPECT_FALSE(MoveByDrop(base.tree, *base.b, *base.r1)) << "folders are not dragged";
    // A record holding a node (a loaded header may name a record as parent) cannot go below itself.
    TNode* below = base.Add(base.r2, nkPassword, "below");
    // The place after below is inside r2, so accepting it would make r2 its own child and cut the
    // branch off from the tree.
    EXPECT_FALSE(DropPlace(*base.r2, *below).has_value());
    EXPECT_FALSE(MoveByDrop(base.tree, *base.r2, *below));
    // One look at the order covers all the refused moves above.
    EXPECT_EQ(SampleBase::Children(base.a), "r1 r2 r3");
    EXPECT_EQ(below->Parent(), base.r2);
}

}  // namespace
}  // namespace tarnwick
