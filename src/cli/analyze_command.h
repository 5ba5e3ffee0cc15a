#pragma once
// tarnwick-cli analyze: the password health report of an open base, as text or as one JSON document.
#include <iosfwd>

#include "core/model/node_tree.h"

namespace tarnwick::cli {

struct TOptions;

inline constexpr int kDefaultMaxAgeYears = 2;

// --years, checked: a usage error when it is no whole number.
int MaxAgeYears(const TOptions& options);
// Prints the report of the tree; the status as RunCommand returns it.
int PrintHealth(const TNodeTree& tree, const TOptions& options, std::ostream& out);

}  // namespace tarnwick::cli
