#pragma once
// The tree of nodes: shape (parent, children, order, expanded state) plus one TPassNode per node.
#include <cstdint>
#include <memory>
#include <vector>

#include "core/model/pass_node.h"

namespace tarnwick {

class TNodeTree;

// How far below the root a folder or record may sit. No real base comes near it; the window's tree view
// and its filter work per level, so a base nested without bound would exhaust their stack.
inline constexpr int kMaxNodeLevel = 1000;

class TNode {
public:
    TPassNode Record;
    std::uint8_t ExpandMark = 0;  // written by the base loader, read by SetExpanding
    bool Expanded = false;

    TNode() = default;
    TNode(const TNode&) = delete;
    TNode& operator=(const TNode&) = delete;
    ~TNode();  // frees the subtree without recursion, so a very deep tree cannot exhaust the stack

    TNode* Parent() const { return parent_; }  // nullptr at the top level
    int Row() const { return row_; }           // index among the parent's (or the top level's) children
    int ChildCount() const { return static_cast<int>(children_.size()); }
    TNode* Child(int row) const { return children_[static_cast<std::size_t>(row)].get(); }
    bool HasChildren() const { return !children_.empty(); }
    int Level() const;  // 0 at the top level
    // Whether a child of this node would sit deeper than kMaxNodeLevel once saved, so that the base would
    // not open. A node beside the root is saved below it, one level deeper than it is shown.
    bool ChildTooDeep() const;

private:
    friend class TNodeTree;
    TNode* parent_ = nullptr;
    int row_ = 0;
    std::vector<std::unique_ptr<TNode>> children_;
};

// Told about every change of the tree's shape, so a view can follow it row by row.
class TTreeObserver {
public:
    virtual ~TTreeObserver() = default;
    virtual void BeforeInsert(TNode* parent, int row) = 0;
    virtual void AfterInsert() = 0;
    virtual void BeforeRemove(TNode* parent, int row) = 0;
    virtual void AfterRemove() = 0;
    virtual void BeforeMove(TNode* oldParent, int oldRow, TNode* newParent, int newRow) = 0;
    virtual void AfterMove() = 0;
    virtual void BeforeClear() = 0;
    virtual void AfterClear() = 0;
};

class TNodeTree {
public:
    TNodeTree();
    TNodeTree(const TNodeTree&) = delete;
    TNodeTree& operator=(const TNodeTree&) = delete;

    void SetObserver(TTreeObserver* observer) { observer_ = observer; }

    // parent nullptr means the top level. The new node's record is zero-filled.
    TNode* AddChild(TNode* parent);
    TNode* InsertChild(TNode* parent, int row);
    // Removes the node with everything below it; its records are released.
    void DeleteNode(TNode* node);
    void Clear();
    // Exchanges every node with other's, each tree's observer told as for Clear.
    void Swap(TNodeTree& other);
    // Moves node (with its subtree) to position row among newParent's children, row counted
    // after the node has been taken out. Moving a node below itself is refused (returns false).
    bool MoveNode(TNode* node, TNode* newParent, int row);

    int TopLevelCount() const { return root_.ChildCount(); }
    TNode* TopLevel(int row) const { return root_.Child(row); }
    TNode* ChildOf(TNode* parent, int row) const { return parent ? parent->Child(row) : TopLevel(row); }
    int ChildCountOf(const TNode* parent) const { return parent ? parent->ChildCount() : TopLevelCount(); }

    // Tree order: first top-level node, then depth first, parents before children.
    TNode* GetFirst() const;
    TNode* GetNext(const TNode* node) const;
    int TotalCount() const { return total_; }  // every node, the hidden root excluded
    bool IsAncestor(const TNode* ancestor, const TNode* node) const;
    bool IsBefore(const TNode* a, const TNode* b) const;  // a comes before b in tree order

    // Every node's ID := its position in tree order (0, 1, 2, ...).
    void OrderID();
    // First node in tree order whose ID is id, or nullptr. A linear walk.
    TNode* FindNode(std::int32_t id) const;
    void UnChangeAll();
    // Every node expanded when its ExpandMark is 1, collapsed otherwise.
    void SetExpanding();

private:
    TNode root_;  // hidden root: holds the top-level nodes, never a record of its own
    int total_ = 0;
    TTreeObserver* observer_ = nullptr;

    TNode& Holder(TNode* parent) { return parent ? *parent : root_; }
    static int CountSubtree(const TNode& node);
    static void Renumber(TNode& holder, std::size_t from);
};

}  // namespace tarnwick
