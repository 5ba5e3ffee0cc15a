/*
 * Builds base texts as lists of lines, and moves catalogue entries to and from a directory by way
 * of a temporary node tree. An entry's File travels in the node's Password field, in both
 * directions.
 */
#include "common/sample_bases.h"

#include "common/base_text.h"
#include "common/tree_builder.h"
#include "core/model/node_tree.h"
#include "core/storage/catalogue.h"

namespace tarnwick::testing {

TStringList NestedBaseText(int levels) {
    TStringList text{"/optionviewmode 2"};
    // Each folder names the one before as its parent, 0 being the top. With levels = 3 this gives
    // folder 1 in 0 and folder 2 in 1, then item 3 in 2; with levels = 1 only item 1 in 0.
    for (int level = 1; level < levels; ++level) {
        text.push_back("/Folder " + std::to_string(level) + " " + std::to_string(level - 1) + " 1");
        text.push_back("Name Folder " + std::to_string(level));
        text.push_back("/End");
    }
    text.push_back("/Item " + std::to_string(levels) + " " + std::to_string(levels - 1));
    text.push_back("Name Deep");
    text.push_back("UserName diver");
    text.push_back("/End");
    return text;
}

TStringList SampleBaseText(int viewMode) {
    return TBaseText(viewMode)
        .Folder(1, 0, "Mail")
        .Item(2, 1, {"Webmail", "alice", "secret", "7 3 2004 9 5 0", {"work account"}})
        .Folder(3, 0, "Bank", false);
}

void WriteCatalogue(const std::filesystem::path& dir, const std::vector<TCatalogueEntry>& entries) {
    TNodeTree tree;
    for (const TCatalogueEntry& entry : entries) AddCatalogueEntry(tree, entry.Name, entry.File);
    SaveBase(dir, tree);
}

std::vector<TCatalogueEntry> ReadCatalogue(const std::filesystem::path& dir) {
    TNodeTree tree;
    LoadBases(dir, tree);
    std::vector<TCatalogueEntry> entries;
    for (int row = 0; row < tree.TopLevelCount(); ++row)
        entries.push_back({tree.TopLevel(row)->Record.Name, tree.TopLevel(row)->Record.Password});
    return entries;
}

}  // namespace tarnwick::testing
