#pragma once
// Finding password records in a base by a piece of their text.
#include <string_view>
#include <unordered_set>

#include "core/model/node_tree.h"

namespace tarnwick {

struct TSearchResult {
    std::unordered_set<const TNode*> Shown;  // the matching records and every folder above them
    int Matches = 0;
    const TNode* First = nullptr;  // the first match in tree order
};

// The password records whose caption, user name or a description line contains text, letter case and
// accents ignored (FoldForSearch). Folders and the base itself never match on their own. Nothing in the
// tree is changed.
TSearchResult SearchTree(const TNodeTree& tree, std::string_view text);

}  // namespace tarnwick
