#pragma once
// users.dat: two scrambled lines per base ("Base <name>", "PasswordFile <file>"), CR LF line ends.
// In the catalogue mode the node tree is the catalogue: one top-level nkBase node per base.
#include <filesystem>
#include <string>
#include <string_view>

#include "core/model/node_tree.h"

namespace tarnwick {

inline constexpr std::string_view kCatalogueFileName = "users.dat";
inline constexpr int kScrambleOffset =
    71;  // fixed: catalogues are readable only with the offset that wrote them

std::string ScrambleLine(std::string_view plain);
std::string UnscrambleLine(std::string_view stored);

// Clears the tree and fills it with the catalogue. No users.dat is an empty catalogue;
// one that exists but cannot be read throws EFileError (the tree is then left empty).
void LoadBases(const std::filesystem::path& programDir, TNodeTree& tree);
// LoadBases on bytes already read: clears the tree and fills it with the entries of the text.
void ParseBases(std::string_view text, TNodeTree& tree);
// The bytes SaveBase writes for the tree; CR, LF and zero bytes of a name are written as spaces.
std::string CatalogueText(const TNodeTree& tree);
// Rewrites users.dat from the tree; throws EFileError.
void SaveBase(const std::filesystem::path& programDir, const TNodeTree& tree);
// The first of tarnb0.dat ... tarnb10000.dat that no node uses and no file in programDir has, else
// "last.dat" on the same terms; throws EFileError when even that is taken.
std::string GetBaseName(const TNodeTree& tree, const std::filesystem::path& programDir);

// A file name from the catalogue names a file directly in the program's directory: no path
// separator, not "." or "..", not empty, no zero byte.
bool IsBareFileName(std::string_view name);
// programDir / name; throws EFileError when name is not a bare file name.
std::filesystem::path BaseFilePath(const std::filesystem::path& programDir, std::string_view name);

}  // namespace tarnwick
