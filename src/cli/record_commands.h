#pragma once
// tarnwick-cli's commands on the folders and records of a base: ls, get, add, edit, mv, rm, mkdir,
// search and clip.
#include <filesystem>
#include <iosfwd>

#include "cli/cli_commands.h"

namespace tarnwick::cli {

// Runs the command options name in the program's directory dir; the process's exit status.
int RunRecordCommand(const TOptions& options, const std::filesystem::path& dir, std::istream& in,
                     std::ostream& out, std::ostream& err);

}  // namespace tarnwick::cli
