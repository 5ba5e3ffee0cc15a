#pragma once
// The command line of tarnwick-cli: options anywhere before "--", the command, its arguments.
#include <optional>
#include <string>
#include <vector>

#include "cli/cli_commands.h"

namespace tarnwick::cli {

enum class TAction { Run, Help, Version };

struct TCommandLine {
    TAction Action = TAction::Run;
    TOptions Options;                // the command to run; for Help the command asked about, empty for all
    std::optional<std::string> Dir;  // --dir DIR
};

// Parses argv without the program name; throws std::invalid_argument on wrong usage.
TCommandLine ParseCommandLine(const std::vector<std::string>& args);

std::string UsageText();
// The help of one command; throws std::invalid_argument for an unknown one.
std::string CommandHelp(const std::string& command);
std::string VersionText();
// What follows a usage error's one line, instead of the whole help.
inline constexpr const char* kTryHelp = "Try 'tarnwick-cli --help'\n";

// Takes the value of --NAME VALUE or --NAME=VALUE at args[i] (i moves past it); false when args[i] is not
// that option; throws std::invalid_argument when the value is missing.
bool TakeValue(const std::vector<std::string>& args, std::size_t& i, const std::string& name,
               std::optional<std::string>& value);

// False for a command that works without the program's directory.
bool UsesDir(const TOptions& options);
// True when the arguments name the program's directory themselves (the trailing DIR).
bool NamesDir(const TOptions& options);

}  // namespace tarnwick::cli
