#pragma once
// Sample bases and catalogues for the core, CLI and window tests.
#include <filesystem>
#include <string>
#include <vector>

#include "core/model/pass_node.h"

namespace tarnwick::testing {

// A small base: root, folder "Mail" (expanded) holding record "Webmail" (alice / secret, one description
// line), and an empty folder "Bank".
TStringList SampleBaseText(int viewMode = 2);
// A chain of expanded folders "Folder 1", "Folder 2", ... each inside the one before, and at the bottom
// the record "Deep" (user name "diver"), which sits levels levels below the root.
TStringList NestedBaseText(int levels);

struct TCatalogueEntry {
    std::string Name;
    std::string File;
};
// users.dat in dir listing the entries in order.
void WriteCatalogue(const std::filesystem::path& dir, const std::vector<TCatalogueEntry>& entries);
// The entries users.dat in dir lists now.
std::vector<TCatalogueEntry> ReadCatalogue(const std::filesystem::path& dir);

}  // namespace tarnwick::testing
