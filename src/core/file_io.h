#pragma once
// Reading and writing whole files. Every write goes to a temporary file in the same folder, is flushed
// to disk and renamed over the target, so an interrupted or failed write leaves the old file intact.
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace tarnwick {

// A file could not be read or written; the message carries the file and the system's reason.
class EFileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

std::string ReadWholeFile(const std::filesystem::path& file);
void WriteFileAtomic(const std::filesystem::path& file, std::string_view data);

// Removes the temporary files that writes into folder left behind when their process was killed before
// the rename (the process that made one no longer runs). Returns how many were removed.
std::size_t RemoveStaleTemporaryFiles(const std::filesystem::path& folder);

// Test seam: when set, called before each step of WriteFileAtomic ("open", "write", "sync", "rename");
// returning an errno value other than 0 makes that step fail with it.
using TWriteFaultHook = std::function<int(std::string_view step)>;
void SetWriteFaultHook(TWriteFaultHook hook);

}  // namespace tarnwick
