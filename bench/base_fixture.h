#pragma once
// A password base of a given number of records, built with the core and saved to a temporary folder:
// folders of 100 records each, every record with a description line and two history entries.
#include <cstddef>
#include <filesystem>
#include <string>

#include "core/model/node_tree.h"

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

// How the lines of a bench base's text end.
enum class TLineEnds { CrLf, Cr, Lf, Mixed };

// The file of BenchBase(records) with its text's lines ended as given (Mixed: LF, CR LF and CR in turn,
// an empty line always by CR LF, so no CR and LF of two lines pair up); written once per size and kind.
const std::filesystem::path& BenchBaseFile(std::size_t records, TLineEnds ends);

// Fills tree with the base of that many records (the open base's root first), each record with
// historyEntries earlier pairs.
void BuildBenchTree(TNodeTree& tree, std::size_t records, int historyEntries = 2);

// The file of a base like BenchBase(records) whose records have no history: about 0.24 KiB of text a
// record, the size of a typical base; written once per size.
const std::filesystem::path& BenchBaseFileWithoutHistory(std::size_t records);

// A folder removed with everything in it when the program ends.
const std::filesystem::path& BenchFolder();

}  // namespace tarnwick::bench
