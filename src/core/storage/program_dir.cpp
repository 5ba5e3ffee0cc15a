#include "core/storage/program_dir.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "core/storage/catalogue.h"
#include "version.h"

namespace tarnwick {
namespace {

namespace fs = std::filesystem;

std::optional<std::string> Variable(const char* name) {
    const char* value = std::getenv(name);
    if (!value || !*value) return std::nullopt;  // an empty variable counts as unset
    return std::string(value);
}

std::string UserName() {
    const passwd* user = ::getpwuid(::geteuid());
    return user && user->pw_name ? user->pw_name : std::to_string(::geteuid());
}

bool IsWritableFolder(const fs::path& dir) {
    return ::access(dir.c_str(), W_OK | X_OK) == 0;
}

[[noreturn]] void Fail(const fs::path& dir, const std::string& reason) {
    throw EFileError("Cannot keep the password bases in " + dir.string() + ": " + reason);
}

// A folder the user named: it must exist; it is never created on a typo. One that cannot be written is
// still taken: its bases open for reading, and every write is refused with the reason.
fs::path NamedFolder(const std::string& named) {
    std::error_code error;
    fs::path dir = fs::absolute(named, error).lexically_normal();
    if (error) Fail(named, error.message());
    if (!dir.has_filename() && dir.has_relative_path()) dir = dir.parent_path();  // "x/." and "x/"
    const fs::file_status status = fs::status(dir, error);
    if (!fs::exists(status)) Fail(dir, std::strerror(ENOENT));
    if (!fs::is_directory(status)) Fail(dir, std::strerror(ENOTDIR));
    return dir;
}

// A folder holding a catalogue is the program's, writable or not (a write-protected stick): its bases
// then open for reading. A marker alone in a folder that cannot be written has nothing to open.
bool IsPortable(const fs::path& dir) {
    std::error_code error;
    if (fs::exists(fs::symlink_status(dir / kCatalogueFileName, error))) return true;
    return fs::exists(dir / kPortableMarker, error) && IsWritableFolder(dir);
}

// Whoever else may change the folder could replace a base or plant a link where the program writes,
// so, as ssh and gpg do, only a folder of this user (or root) that nobody else may write is used.
fs::path RequirePrivate(const fs::path& dir) {
    struct stat info {};
    if (::stat(dir.c_str(), &info) != 0) Fail(dir, std::strerror(errno));
    if (info.st_uid != ::geteuid() && info.st_uid != 0)
        Fail(dir,
             "the folder belongs to another user, who could change the bases in it. Use a folder of "
             "your own (give it with --dir), or make this one yours: sudo chown " +
                 UserName() + " '" + dir.string() + "'");
    if ((info.st_mode & (S_IWGRP | S_IWOTH)) != 0)
        Fail(dir,
             "other users may write in the folder, so they could replace the bases in it. Make it "
             "yours alone: chmod go-w '" +
                 dir.string() + "'");
    return dir;
}

// Creates dir and any missing parent with mode 0700, as the XDG base directory rules ask.
void CreateFolders(const fs::path& dir) {
    fs::path partial;
    for (const fs::path& part : dir) {
        partial /= part;
        if (::mkdir(partial.c_str(), 0700) != 0 && errno != EEXIST) Fail(dir, std::strerror(errno));
    }
    std::error_code error;
    if (!fs::is_directory(dir, error)) Fail(dir, std::strerror(ENOTDIR));
}

fs::path UserDataFolder(const TProgramDirInputs& inputs) {
    // Relative values are invalid by the XDG rules and are ignored.
    if (inputs.DataHome && fs::path(*inputs.DataHome).is_absolute())
        return fs::path(*inputs.DataHome) / "tarnwick";
    if (!inputs.Home || !fs::path(*inputs.Home).is_absolute())
        throw EFileError(
            "Cannot find a folder for the password bases: no home folder is known; give one with "
            "--dir or TARNWICK_DIR");
    return fs::path(*inputs.Home) / ".local" / "share" / "tarnwick";
}

}  // namespace

void RequirePrivateFolder(const fs::path& dir) {
    RequirePrivate(dir);
}

TProgramDir ResolveProgramDir(const TProgramDirInputs& inputs) {
    if (inputs.DirOption) return {RequirePrivate(NamedFolder(*inputs.DirOption)), TProgramDirSource::Option};
    if (inputs.DirVariable)
        return {RequirePrivate(NamedFolder(*inputs.DirVariable)), TProgramDirSource::Variable};
    if (!inputs.ExecutableDir.empty() && IsPortable(inputs.ExecutableDir))
        return {RequirePrivate(inputs.ExecutableDir), TProgramDirSource::Portable};
    const fs::path dir = UserDataFolder(inputs).lexically_normal();
    CreateFolders(dir);
    if (!IsWritableFolder(dir)) Fail(dir, std::strerror(errno));
    return {RequirePrivate(dir), TProgramDirSource::UserData};
}

fs::path ExecutableDir() {
    std::error_code error;
    const fs::path self = fs::read_symlink("/proc/self/exe", error);
    return error ? fs::path() : self.parent_path();
}

TProgramDirInputs CurrentProgramDirInputs(std::optional<std::string> dirOption) {
    TProgramDirInputs inputs;
    inputs.DirOption = std::move(dirOption);
    inputs.DirVariable = Variable("TARNWICK_DIR");
    inputs.ExecutableDir = ExecutableDir();
    inputs.DataHome = Variable("XDG_DATA_HOME");
    inputs.Home = Variable("HOME");
    if (!inputs.Home) {
        if (const passwd* user = ::getpwuid(::getuid()); user && user->pw_dir && *user->pw_dir)
            inputs.Home = std::string(user->pw_dir);
    }
    return inputs;
}

fs::path FindHelpFile(const fs::path& programDir, const fs::path& executableDir) {
    const char* const name = "help.chm";
    std::vector<fs::path> candidates{programDir / name};
    if (!executableDir.empty()) {
        candidates.push_back(executableDir / name);
        candidates.push_back(
            (executableDir / ".." / kInstalledDataDir / "tarnwick" / name).lexically_normal());
    }
    for (const fs::path& file : candidates) {
        std::error_code error;
        if (fs::is_regular_file(file, error)) return file;
    }
    return candidates.front();
}

}  // namespace tarnwick
