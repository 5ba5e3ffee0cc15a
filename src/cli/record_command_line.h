#pragma once
// The command line of the commands that make, rename and delete bases and work on their records: their
// options, what each accepts, and their help.
#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "cli/cli_commands.h"

namespace tarnwick::cli {

struct TCommandText {
    const char* Name;
    const char* Synopsis;
    const char* Summary;  // one line for the overview
    const char* Text;
};

std::span<const TCommandText> RecordCommandTexts();
bool IsRecordCommand(std::string_view command);

// Takes the option at args[i] (its value too) into options; false when it is none of theirs. command is
// the command named so far, for --user: a flag with clip, a value everywhere else.
bool TakeRecordOption(const std::vector<std::string>& args, std::size_t& i, std::string_view command,
                      TRecordOptions& options);
// Throws std::invalid_argument for wrong usage of a command IsRecordCommand names.
void CheckRecordCommand(const TOptions& options);
// What the help of command says after its own text: how paths are written, how bases are saved.
std::string RecordCommandNotes(std::string_view command);
// Where the trailing DIR stands among the arguments; npos when the command takes none.
std::size_t DirArgumentIndex(const TOptions& options);

}  // namespace tarnwick::cli
