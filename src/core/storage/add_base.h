#pragma once
// Adding a base to the catalogue: its file and its entry together, or neither.
#include <filesystem>
#include <string>
#include <string_view>

#include "core/model/node_tree.h"

namespace tarnwick {

// Writes bytes to a new file named by GetBaseName, appends an entry named displayName for it and
// rewrites users.dat. Throws EFileError; then neither the file nor the entry is left behind.
TNode* AddBase(TNodeTree& catalogue, const std::filesystem::path& programDir, const std::string& displayName,
               std::string_view bytes);

}  // namespace tarnwick
