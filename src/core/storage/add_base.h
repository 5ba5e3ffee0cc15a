#pragma once
// Adding a base to the catalogue: its file and its entry together, or neither.
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "core/model/node_tree.h"

namespace tarnwick {

// Writes bytes to a new file named by GetBaseName, appends an entry named displayName for it and
// rewrites users.dat. Throws EFileError; then neither the file nor the entry is left behind. claim, when
// given, is called with the new file's path before anything is written (to take its lock); what it
// throws stops the add.
TNode* AddBase(TNodeTree& catalogue, const std::filesystem::path& programDir, const std::string& displayName,
               std::string_view bytes, const std::function<void(const std::filesystem::path&)>& claim = {});

}  // namespace tarnwick
