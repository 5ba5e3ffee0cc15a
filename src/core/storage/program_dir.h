#pragma once
// Where the program keeps its data files (users.dat, tarnbN.dat) and where it finds help.chm. Resolved
// once at start for the window and the command line tool alike.
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "core/storage/file_io.h"

namespace tarnwick {

// The marker that makes the executable's folder the program's directory though it holds no users.dat yet.
inline constexpr const char* kPortableMarker = "portable";

// What the choice depends on; CurrentProgramDirInputs fills it from this process.
struct TProgramDirInputs {
    std::optional<std::string> DirOption;    // --dir DIR
    std::optional<std::string> DirVariable;  // TARNWICK_DIR
    std::filesystem::path ExecutableDir;
    std::optional<std::string> DataHome;  // XDG_DATA_HOME
    std::optional<std::string> Home;      // HOME, else the password database's home folder
};

enum class TProgramDirSource { Option, Variable, Portable, UserData };

struct TProgramDir {
    std::filesystem::path Dir;  // absolute
    TProgramDirSource Source = TProgramDirSource::Option;
};

// In this order: --dir, else TARNWICK_DIR (each must name an existing folder, which may be read-only: its
// bases are then only read); else the executable's folder when it holds users.dat (read-only too) or
// the portable marker and can be written; else $XDG_DATA_HOME/tarnwick (default
// ~/.local/share/tarnwick), created with mode 0700. Throws EFileError naming the folder and the reason when
// the chosen folder is missing, is the user data folder and cannot be written, or belongs to another user
// than this one or root, or group or others may write in it (the message says how to fix that).
TProgramDir ResolveProgramDir(const TProgramDirInputs& inputs);
// The same check of owner and mode for a folder given otherwise; throws EFileError saying how to fix it.
void RequirePrivateFolder(const std::filesystem::path& dir);

TProgramDirInputs CurrentProgramDirInputs(std::optional<std::string> dirOption);
std::filesystem::path ExecutableDir();

// help.chm: in the program's directory, beside the executable, then in the installed data folder
// (share/tarnwick beside bin/). The first that exists; the program's directory when none does.
std::filesystem::path FindHelpFile(const std::filesystem::path& programDir,
                                   const std::filesystem::path& executableDir);

}  // namespace tarnwick
