#pragma once
// Finding password records in a base by a piece of their text.
#include <string_view>

#include "core/model/node_tree.h"
#include "core/search/node_set.h"

namespace tarnwick {

struct TSearchResult {
    TNodeSet Shown;  // the matching records and every folder above them
    int Matches = 0;
    const TNode* First = nullptr;  // the first match in tree order
};

// The password records whose caption, user name or a description line contains text, letter case and
// accents ignored (FoldForSearch). Folders and the base itself never match on their own. Nothing in the
// tree is changed.
TSearchResult SearchTree(const TNodeTree& tree, std::string_view text);

}  // namespace tarnwick
