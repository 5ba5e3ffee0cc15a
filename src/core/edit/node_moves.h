#pragma once
// Moving password records by drag and drop within the open base.
#include <optional>

#include "core/model/node_tree.h"

namespace tarnwick {

// How a drop attaches the dragged node to the node under the mouse.
enum TVTNodeAttachMode {
    amInsertAfter,    // next sibling of the target, under the target's parent
    amAddChildFirst,  // first child of the target
};

// Only password records may be dragged.
bool DragAllowed(const TNode* node);
// Any node accepts a drop: a record, a folder or the root; empty space does not.
bool DropAccepted(const TNode* target);
// A record takes the dragged node after itself; a folder or the root as its first child.
TVTNodeAttachMode DropAttachMode(const TNode& target);

// Where a dropped node lands: Row counts among Parent's children once the node has been taken out.
// Parent nullptr is the top level.
struct TDropPlace {
    TNode* Parent = nullptr;
    int Row = 0;

    bool operator==(const TDropPlace&) const = default;
};
// No value when the node stays where it is: dropped on itself or on a node below it, or on a folder
// whose children would sit deeper than kMaxNodeLevel.
std::optional<TDropPlace> DropPlace(const TNode& dragged, TNode& target);

// Moves the dragged record (never copies it) with everything it carries to its drop place. ID, Changed,
// stamps and history stay as they are. True when it moved; the base counts as modified either way once a
// drop of the tree's own nodes has been carried out.
bool MoveByDrop(TNodeTree& tree, TNode& dragged, TNode& target);

}  // namespace tarnwick
