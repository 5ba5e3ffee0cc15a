/*
 * Pairs the regular files directly in a folder with the given base files by name alone, opening
 * none of them; a folder that cannot be opened gives an empty list, not an exception.
 */
#include "core/storage/conflict_copies.h"

#include <algorithm>
#include <cctype>

namespace tarnwick {
namespace {

std::string Lower(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

bool IsCopyOf(const std::string& name, const std::string& baseFile) {
    constexpr std::string_view kExtension = ".dat";
    if (baseFile.size() <= kExtension.size() || !baseFile.ends_with(kExtension)) return false;
    const std::string stem = baseFile.substr(0, baseFile.size() - kExtension.size());
    if (name == baseFile || !name.starts_with(stem) || !name.ends_with(kExtension)) return false;
    // Start and end may overlap: base a.dat.dat has the stem a.dat, and the name a.dat passes both
    // tests above with 5 characters against 9. Past this line the middle has at least one
    // character, so the index and length below stay in range.
    if (name.size() <= stem.size() + kExtension.size()) return false;
    // tarnb10.dat is a base of its own, no copy of tarnb1.dat.
    if (std::isdigit(static_cast<unsigned char>(name[stem.size()]))) return false;
    const std::string middle = name.substr(stem.size(), name.size() - stem.size() - kExtension.size());
    return Lower(middle).find("conflict") != std::string::npos;
}

}  // namespace

std::vector<TConflictCopy> FindConflictCopies(const std::filesystem::path& folder,
                                              const std::vector<std::string>& baseFiles) {
    std::vector<TConflictCopy> copies;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        std::error_code ignored;
        if (!entry.is_regular_file(ignored)) continue;
        const std::string name = entry.path().filename().string();
        for (const std::string& base : baseFiles)
            if (IsCopyOf(name, base)) {
                copies.push_back({name, base});
                // One entry per file, for the first base in the list that fits.
                break;
            }
    }
    std::sort(copies.begin(), copies.end(), [](const auto& a, const auto& b) { return a.File < b.File; });
    return copies;
}

}  // namespace tarnwick
