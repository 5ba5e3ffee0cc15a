#pragma once
// Copies that sync tools leave beside a file when two machines changed it at once: Syncthing's
// "tarnb0.sync-conflict-20240101-101010-ABCDEFG.dat", Dropbox's and Nextcloud's
// "tarnb0 (conflicted copy 2024-01-01).dat", and the like. Nothing is done with them; the user is told.
#include <filesystem>
#include <string>
#include <vector>

namespace tarnwick {

struct TConflictCopy {
    std::string File;      // the copy's bare name
    std::string BaseFile;  // the base file it is a copy of
};

// The conflict copies of the given base files (bare names) in folder, in name order. A copy is named
// like its base file without ".dat", then anything but a digit, "conflict" in any letter case somewhere
// after it, and ".dat" at the end.
std::vector<TConflictCopy> FindConflictCopies(const std::filesystem::path& folder,
                                              const std::vector<std::string>& baseFiles);

}  // namespace tarnwick
