#include "core/storage/backup.h"

#include "core/edit/single_line_value.h"
#include "core/storage/add_base.h"
#include "core/storage/catalogue.h"
#include "core/storage/file_io.h"

namespace tarnwick {

std::string BackupProposal(const std::string& baseName, int year, int month, int day) {
    // Proposed as a file name, so it holds no character a file name cannot: "Bank/Card" is no folder.
    std::string name = baseName;
    for (char& c : name)
        if (c == '/' || c == '\0') c = '_';
    const std::string date =
        " (" + std::to_string(month) + "-" + std::to_string(day) + "-" + std::to_string(year) + ")";
    // A file name takes at most 255 bytes, the extension the save dialog adds included; a long name is
    // cut at a character boundary.
    constexpr std::size_t kMaxFileName = 255, kExtension = 4;  // ".pbb"
    const std::size_t room = kMaxFileName - kExtension - date.size();
    if (name.size() > room) {
        std::size_t cut = room;
        while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80) --cut;
        name.resize(cut);
    }
    return name + date;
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
    return AddBase(catalogue, programDir, BackupEntryName(backupFile), ReadWholeFile(backupFile));
}

}  // namespace tarnwick
