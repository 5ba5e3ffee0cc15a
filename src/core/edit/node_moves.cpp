#include "core/edit/node_moves.h"

namespace tarnwick {
namespace {

bool IsSameOrBelow(const TNode& node, const TNode& ancestor) {
    for (const TNode* n = &node; n; n = n->Parent())
        if (n == &ancestor) return true;
    return false;
}

}  // namespace

bool DragAllowed(const TNode* node) {
    return node && node->Record.Kind == nkPassword;
}

bool DropAccepted(const TNode* target) {
    return target != nullptr;
}

TVTNodeAttachMode DropAttachMode(const TNode& target) {
    return target.Record.Kind == nkPassword ? amInsertAfter : amAddChildFirst;
}

std::optional<TDropPlace> DropPlace(const TNode& dragged, TNode& target) {
    if (IsSameOrBelow(target, dragged)) return std::nullopt;
    if (DropAttachMode(target) == amAddChildFirst) {
        // Nothing moves where no base could hold it on reading.
        if (target.ChildTooDeep()) return std::nullopt;
        return TDropPlace{&target, 0};
    }
    TNode* parent = target.Parent();
    int row = target.Row() + 1;
    // Taking the dragged node out first shifts the target up when it came before it.
    if (dragged.Parent() == parent && dragged.Row() < target.Row()) --row;
    return TDropPlace{parent, row};
}

bool MoveByDrop(TNodeTree& tree, TNode& dragged, TNode& target) {
    if (!DragAllowed(&dragged)) return false;
    const std::optional<TDropPlace> place = DropPlace(dragged, target);
    if (!place) return false;
    if (place->Parent == dragged.Parent() && place->Row == dragged.Row()) return false;
    return tree.MoveNode(&dragged, place->Parent, place->Row);
}

}  // namespace tarnwick
