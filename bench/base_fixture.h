#pragma once
// A password base of a given number of records, built with the core and saved to a temporary folder:
// folders of 100 records each, every record with a description line and two history entries.
#include <cstddef>
#include <filesystem>
#include <string>

#include "node_tree.h"

namespace tarnwick::bench {

inline constexpr const char* kBenchPassword = "correct horse battery";

struct TBenchBase {
    std::size_t Records = 0;
    std::filesystem::path File;
    TNodeTree Tree;      // the base as it was built
    std::string Text;    // its password-list text, lines ended by CR LF
    std::string Cipher;  // the file's bytes
};

// Builds the base on first use and keeps only the most recent size in memory.
TBenchBase& BenchBase(std::size_t records);

// Fills tree with the base of that many records (the open base's root first).
void BuildBenchTree(TNodeTree& tree, std::size_t records);

// A folder removed with everything in it when the program ends.
const std::filesystem::path& BenchFolder();

}  // namespace tarnwick::bench
