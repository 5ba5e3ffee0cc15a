// Helper for the crash tests: saves numbered versions of a base (or of the catalogue) one after the other
// until it is killed. Usage: save_loop base|large|catalogue DIR FIRST
// (large: the large versions, through the save that writes the file while it encrypts)
// It writes one byte to standard output once it has started, so the test knows when to aim its kill.
#include <unistd.h>

#include <filesystem>
#include <string>

#include "common/base_files.h"
#include "core/format/base_format.h"
#include "core/storage/base_bytes.h"
#include "core/storage/catalogue.h"
#include "versions.h"

int main(int argc, char** argv) {
    using namespace tarnwick;
    if (argc != 4) return 2;
    const std::string what = argv[1];
    const std::filesystem::path dir = argv[2];
    int k = std::stoi(argv[3]);
    if (::write(STDOUT_FILENO, "r", 1) != 1) return 1;
    TNodeTree catalogue;
    const auto key = ClassicFormat().NewState(testing::kVersionPassword);
    for (;; ++k) {
        if (what == "base") {
            testing::WriteBase(dir / "tarnb0.dat", testing::BaseVersion(k), testing::kVersionPassword);
        } else if (what == "large") {
            TNodeTree tree;
            testing::LargeBaseVersion(k, tree);
            WriteBaseFile(dir / "tarnb0.dat", ClassicFormat(), tree, 1 + k % 3, *key);
        } else {
            testing::CatalogueVersion(k, catalogue);
            SaveBase(dir, catalogue);
        }
    }
}
