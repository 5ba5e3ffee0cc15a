#pragma once
// tarnwick-cli's commands on the catalogue: create, rename and delete a base, as the window does.
#include <filesystem>
#include <iosfwd>

#include "cli/cli_commands.h"

namespace tarnwick::cli {

bool IsCatalogueCommand(const std::string& command);
int RunCatalogueCommand(const TOptions& options, const std::filesystem::path& dir, std::istream& in,
                        std::ostream& err);

}  // namespace tarnwick::cli
