#include "backup.h"

#include "catalogue.h"
#include "file_io.h"
#include "single_line_value.h"

namespace tarnwick {

std::string BackupProposal(const std::string& baseName, int year, int month, int day) {
    return baseName + " (" + std::to_string(month) + "-" + std::to_string(day) + "-" + std::to_string(year) +
           ")";
}

std::string BackupEntryName(const std::filesystem::path& backupFile) {
    const std::string name = backupFile.filename().string();
    const std::size_t dot = name.rfind('.');
    // A file name may hold line breaks; a display name is one line.
    return SingleLineValue(dot == std::string::npos ? name : name.substr(0, dot));
}

void MakeBackUp(const std::filesystem::path& baseFile, const std::filesystem::path& target) {
    WriteFileAtomic(target, ReadWholeFile(baseFile));
}

TNode* LoadBackUp(const std::filesystem::path& backupFile, const std::filesystem::path& programDir,
                  TNodeTree& catalogue) {
    const std::string fileName = GetBaseName(catalogue, programDir);
    WriteFileAtomic(programDir / fileName, ReadWholeFile(backupFile));
    TNode* entry = catalogue.AddChild(nullptr);
    entry->Record.Kind = nkBase;
    entry->Record.Name = BackupEntryName(backupFile);
    entry->Record.Password = fileName;
    SaveBase(programDir, catalogue);  // on failure the entry stays in the tree, as after any failed SaveBase
    return entry;
}

}  // namespace tarnwick
