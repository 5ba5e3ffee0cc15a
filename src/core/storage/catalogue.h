#pragma once
// users.dat: two scrambled lines per base ("Base <name>", "PasswordFile <file>"), CR LF line ends.
// In the catalogue mode the node tree is the catalogue: one top-level nkBase node per base.
#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

#include "core/model/node_tree.h"

namespace tarnwick {

inline constexpr std::string_view kCatalogueFileName = "users.dat";
// The most one catalogue line may hold: a name or file name has no use past this, and a longer line is
// refused before it costs memory and time. Longer names are cut when written.
inline constexpr std::size_t kMaxCatalogueLine = 4096;
// The most users.dat may hold: every base name GetBaseName can give, each with the longest name, fits.
inline constexpr std::size_t kMaxCatalogueBytes = std::size_t{64} << 20;
inline constexpr int kScrambleOffset =
    71;  // fixed: catalogues are readable only with the offset that wrote them

std::string ScrambleLine(std::string_view plain);
std::string UnscrambleLine(std::string_view stored);

// Clears the tree and fills it with the catalogue. No users.dat is an empty catalogue;
// one that exists but cannot be read, is larger than kMaxCatalogueBytes or has a line over
// kMaxCatalogueLine, throws EFileError (the tree is then left empty).
void LoadBases(const std::filesystem::path& programDir, TNodeTree& tree);
// LoadBases on bytes already read: clears the tree and fills it with the entries of the text; throws
// EFileError (naming the line) for a line over kMaxCatalogueLine, leaving the tree empty.
void ParseBases(std::string_view text, TNodeTree& tree);
// The bytes SaveBase writes for the tree; CR, LF and zero bytes of a name are written as spaces, and a
// name is cut (at a character's start) so that its line fits kMaxCatalogueLine.
std::string CatalogueText(const TNodeTree& tree);
// Rewrites users.dat from the tree; throws EFileError.
void SaveBase(const std::filesystem::path& programDir, const TNodeTree& tree);
// The first of tarnb0.dat ... tarnb10000.dat that no node uses and no file in programDir has, else
// "last.dat" on the same terms; throws EFileError when even that is taken.
std::string GetBaseName(const TNodeTree& tree, const std::filesystem::path& programDir);

// A file name from the catalogue names a file directly in the program's directory: no path
// separator, not "." or "..", not empty, no zero byte.
bool IsBareFileName(std::string_view name);
// The program's own files in its directory (users.dat, tarnwick.lock and every other "*.lock", a
// temporary of a write, help.chm). None of them is a base: saving one would replace the catalogue or a
// lock file under its holder, and an empty lock file would open as an empty base under any password.
bool IsProgramFileName(std::string_view name);
// programDir / name; throws EFileError when name is not a bare file name or is one of the program's own
// (the message says which).
std::filesystem::path BaseFilePath(const std::filesystem::path& programDir, std::string_view name);
// Throws EFileError when writing target (an export or a backup the user names; links followed) would
// replace a file the program keeps: one of its own files in programDir (users.dat, a lock) or the file
// of a base users.dat lists, also one it reaches through a link.
void RequireNotProgramData(const std::filesystem::path& target, const std::filesystem::path& programDir);

}  // namespace tarnwick
