/*
 * Owns the nodes through each holder's list of children and keeps parent_, row_ and the total
 * count in step with every insertion, removal and move. Top-level nodes sit in the hidden root_
 * but have a null parent_, so climbing ends there and Holder maps null back to root_. Changes of
 * shape are announced to the observer before and after they happen. Walks in tree order go through
 * GetFirst and GetNext, which rely on row_ being the node's true index.
 */
#include "core/model/node_tree.h"

#include <algorithm>
#include <utility>

namespace tarnwick {

int TNode::Level() const {
    int level = 0;
    for (const TNode* p = parent_; p; p = p->parent_) ++level;
    return level;
}

// Counts this node's level and adds one if its top-level node is not a base. At a resulting level
// of 999 a child lands on 1000 and is allowed; at 1000 it is refused.
bool TNode::ChildTooDeep() const {
    int level = 0;
    const TNode* top = this;
    for (; top->parent_; top = top->parent_) ++level;
    if (top->Record.Kind != nkBase) ++level;
    return level >= kMaxNodeLevel;
}

TNode::~TNode() {
    // Nodes wait in a list on the heap, and each gives up its children before it is destroyed, so
    // its own destructor finds nothing left to descend into.
    std::vector<std::unique_ptr<TNode>> pending = std::move(children_);
    while (!pending.empty()) {
        std::unique_ptr<TNode> node = std::move(pending.back());
        pending.pop_back();
        for (auto& child : node->children_) pending.push_back(std::move(child));
        node->children_.clear();
    }
}

TNodeTree::TNodeTree() = default;

int TNodeTree::CountSubtree(const TNode& node) {
    int count = 0;
    std::vector<const TNode*> pending{&node};
    while (!pending.empty()) {
        const TNode* n = pending.back();
        pending.pop_back();
        ++count;
        for (const auto& child : n->children_) pending.push_back(child.get());
    }
    return count;
}

// Restores row_ == index from the given row on; nodes before it have not shifted.
void TNodeTree::Renumber(TNode& holder, std::size_t from) {
    for (std::size_t i = from; i < holder.children_.size(); ++i)
        holder.children_[i]->row_ = static_cast<int>(i);
}

TNode* TNodeTree::AddChild(TNode* parent) {
    return InsertChild(parent, ChildCountOf(parent));
}

TNode* TNodeTree::InsertChild(TNode* parent, int row) {
    TNode& holder = Holder(parent);
    // Clamped before the observer is told, so that it hears the row really used: with 3 children,
    // -5 becomes 0 and 99 becomes 3.
    row = std::clamp(row, 0, holder.ChildCount());
    if (observer_) observer_->BeforeInsert(parent, row);
    auto node = std::make_unique<TNode>();
    node->parent_ = parent;
    TNode* added = node.get();
    holder.children_.insert(holder.children_.begin() + row, std::move(node));
    Renumber(holder, static_cast<std::size_t>(row));
    ++total_;
    if (observer_) observer_->AfterInsert();
    return added;
}

void TNodeTree::DeleteNode(TNode* node) {
    if (!node) return;
    TNode* parent = node->parent_;
    TNode& holder = Holder(parent);
    const int row = node->row_;
    if (observer_) observer_->BeforeRemove(parent, row);
    // Counted before the erase, which frees the whole subtree and leaves node dangling; parent and
    // row were copied for the same reason.
    total_ -= CountSubtree(*node);
    holder.children_.erase(holder.children_.begin() + row);
    Renumber(holder, static_cast<std::size_t>(row));
    if (observer_) observer_->AfterRemove();
}

void TNodeTree::Clear() {
    if (observer_) observer_->BeforeClear();
    root_.children_.clear();
    total_ = 0;
    if (observer_) observer_->AfterClear();
}

// The observers stay with their trees while the nodes change hands. The node objects themselves do
// not move in memory, so pointers to them stay valid but now belong to the other tree.
void TNodeTree::Swap(TNodeTree& other) {
    if (observer_) observer_->BeforeClear();
    if (other.observer_) other.observer_->BeforeClear();
    root_.children_.swap(other.root_.children_);  // top-level nodes name no parent: nothing to repoint
    std::swap(total_, other.total_);
    if (other.observer_) other.observer_->AfterClear();
    if (observer_) observer_->AfterClear();
}

bool TNodeTree::MoveNode(TNode* node, TNode* newParent, int row) {
    // Hanging a node below itself would cut its subtree off from the root in a closed ring.
    if (!node || node == newParent || (newParent && IsAncestor(node, newParent))) return false;
    TNode* oldParent = node->parent_;
    TNode& oldHolder = Holder(oldParent);
    TNode& newHolder = Holder(newParent);
    const int oldRow = node->row_;
    // Among its own siblings the node does not count: with 4 children the last possible row is 3.
    const int maxRow = newHolder.ChildCount() - (&oldHolder == &newHolder ? 1 : 0);
    row = std::clamp(row, 0, maxRow);
    if (&oldHolder == &newHolder && row == oldRow) return true;
    // Qt-style destination row: counted before the node is taken out.
    const int destinationRow = (&oldHolder == &newHolder && row > oldRow) ? row + 1 : row;
    // Moving B to row 2 in A B C D gives A C B D; the observer is told 3, the place before D in
    // the old order.
    if (observer_) observer_->BeforeMove(oldParent, oldRow, newParent, destinationRow);
    std::unique_ptr<TNode> owned = std::move(oldHolder.children_[static_cast<std::size_t>(oldRow)]);
    oldHolder.children_.erase(oldHolder.children_.begin() + oldRow);
    // Closes the gap in the old list first; the insertion then shifts rows again, so the second
    // Renumber is needed even within one parent.
    Renumber(oldHolder, static_cast<std::size_t>(oldRow));
    owned->parent_ = newParent;
    newHolder.children_.insert(newHolder.children_.begin() + row, std::move(owned));
    Renumber(newHolder, static_cast<std::size_t>(row));
    if (observer_) observer_->AfterMove();
    return true;
}

TNode* TNodeTree::GetFirst() const {
    return root_.children_.empty() ? nullptr : root_.children_.front().get();
}

TNode* TNodeTree::GetNext(const TNode* node) const {
    if (!node) return nullptr;
    if (!node->children_.empty()) return node->children_.front().get();
    // With no children to enter, climbs until some level has a next sibling; row_ finds it without
    // a search. Running out at the top level ends the walk.
    for (const TNode* n = node; n; n = n->parent_) {
        const TNode& holder = n->parent_ ? *n->parent_ : root_;
        const std::size_t next = static_cast<std::size_t>(n->row_) + 1;
        if (next < holder.children_.size()) return holder.children_[next].get();
    }
    return nullptr;
}

bool TNodeTree::IsAncestor(const TNode* ancestor, const TNode* node) const {
    if (!ancestor || !node) return false;
    for (const TNode* p = node->parent_; p; p = p->parent_)
        if (p == ancestor) return true;
    return false;
}

bool TNodeTree::IsBefore(const TNode* a, const TNode* b) const {
    if (a == b) return false;
    // Compare the paths of rows from the top level down.
    auto path = [](const TNode* n) {
        std::vector<int> rows;
        for (; n; n = n->parent_) rows.push_back(n->row_);
        std::reverse(rows.begin(), rows.end());
        return rows;
    };
    // Compared number by number: [0, 2] comes before [0, 2, 1], and that before [0, 10].
    return path(a) < path(b);  // an ancestor's path is a prefix, so it sorts first
}

// Later insertions, removals and moves do not update the IDs, and a new node starts with 0, so
// call this again before relying on them as positions.
void TNodeTree::OrderID() {
    std::int32_t n = 0;
    for (TNode* node = GetFirst(); node; node = GetNext(node)) node->Record.ID = n++;
}

TNode* TNodeTree::FindNode(std::int32_t id) const {
    for (TNode* node = GetFirst(); node; node = GetNext(node))
        if (node->Record.ID == id) return node;
    return nullptr;
}

void TNodeTree::UnChangeAll() {
    for (TNode* node = GetFirst(); node; node = GetNext(node)) node->Record.Changed = 0;
}

// Sets the flags directly, without telling the observer, which hears just of changes in shape.
void TNodeTree::SetExpanding() {
    for (TNode* node = GetFirst(); node; node = GetNext(node)) node->Expanded = node->ExpandMark == 1;
}

}  // namespace tarnwick
