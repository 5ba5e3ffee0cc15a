#pragma once
// Which base a command names, and its master password, for every command that opens one.
#include <filesystem>
#include <istream>
#include <string>

#include "cli/cli_commands.h"
#include "core/format/base_format.h"

namespace tarnwick::cli {

struct TBaseChoice {
    std::string DisplayName;
    std::filesystem::path File;
};

// BASE as a display name from the catalogue or a base file name in dir; throws std::runtime_error.
TBaseChoice ResolveBase(const std::string& base, const std::filesystem::path& dir);
// Throws unless the base's file is there and a plain file.
void RequireBaseFile(const TBaseChoice& base);
// Throws unless dir is an existing private folder.
void RequireProgramDir(const std::filesystem::path& dir);
// The format the file is in, as its first bytes tell.
const TBaseFormat& FormatOfFile(const std::filesystem::path& file);
// The master password from --password-file or the terminal; throws when format cannot take it.
void AskPassword(const TOptions& options, std::istream& in, std::string& password, const TBaseFormat& format);

}  // namespace tarnwick::cli
