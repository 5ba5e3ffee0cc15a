#include "core/storage/add_base.h"

#include "core/storage/catalogue.h"
#include "core/storage/file_io.h"

namespace tarnwick {

TNode* AddBase(TNodeTree& catalogue, const std::filesystem::path& programDir, const std::string& displayName,
               std::string_view bytes, const std::function<void(const std::filesystem::path&)>& claim) {
    const std::string fileName = GetBaseName(catalogue, programDir);
    const std::filesystem::path file = BaseFilePath(programDir, fileName);
    if (claim) claim(file);
    WriteFileAtomic(file, bytes);
    TNode* entry = catalogue.AddChild(nullptr);
    entry->Record.Kind = nkBase;
    entry->Record.Name = displayName;
    entry->Record.Password = fileName;
    try {
        SaveBase(programDir, catalogue);
    } catch (...) {
        // No entry names the new file: it goes too, or it would hold its name against every later base.
        catalogue.DeleteNode(entry);
        std::error_code ignored;
        std::filesystem::remove(file, ignored);
        throw;
    }
    return entry;
}

}  // namespace tarnwick
