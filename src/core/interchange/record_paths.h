#pragma once
// Folder paths "A/B" as the other managers write them, and what the export shares between formats.
#include <string>
#include <string_view>
#include <vector>

#include "core/model/node_tree.h"

namespace tarnwick {

// "A/B" into its folder names; empty names ("A//B", a leading '/') are left out.
std::vector<std::string> SplitFolderPath(std::string_view path);

// The names of the folders from below root down to node's parent, joined by '/'; empty for a record
// directly below root.
std::string FolderPathOf(const TNode* node, const TNode* root);

// A modification stamp is written only when it lies after 1900, as the base text does.
bool HasModifyStamp(const TPassNode& record);

}  // namespace tarnwick
