#pragma once
// Backups are byte copies of base files.
#include <filesystem>
#include <string>

#include "core/model/node_tree.h"

namespace tarnwick {

// "Home (3-7-2004)": the display name with month-day-year, numbers without leading zeros; "/" and zero
// bytes, which no file name holds, become "_", and a name too long for a file name with ".pbb" is cut.
std::string BackupProposal(const std::string& baseName, int year, int month, int day);
// The backup's file name without its folder and its last extension, line breaks and zero bytes made spaces.
std::string BackupEntryName(const std::filesystem::path& backupFile);

// Copies the base file to target (replaced atomically). Throws EFileError.
void MakeBackUp(const std::filesystem::path& baseFile, const std::filesystem::path& target);

// Copies the backup into a new base file named by GetBaseName, appends its catalogue entry and rewrites
// users.dat. Throws EFileError; then nothing is added (no file, no entry). Returns the new entry.
TNode* LoadBackUp(const std::filesystem::path& backupFile, const std::filesystem::path& programDir,
                  TNodeTree& catalogue);

}  // namespace tarnwick
