#pragma once
// The JSON documents of list and show: one array each, every field escaped.
#include <iosfwd>

#include "core/model/node_tree.h"

namespace tarnwick::cli {

// [{"name": display name, "file": file name}, ...]
void WriteCatalogueJson(std::ostream& out, const TNodeTree& catalogue);
// Every node in tree order, flat, its place given by its level (0 the top), so neither a deep recursion
// nor output growing with the square of the depth: {"name", "kind", "level"} and for records "user" and,
// with showPasswords, "password".
void WriteTreeJson(std::ostream& out, const TNodeTree& tree, bool showPasswords);

}  // namespace tarnwick::cli
