/*
 * Checks that FindConflictCopies picks out, among the files of a folder, the conflict copies of
 * the listed bases and pairs each with its base file.
 */
#include "core/storage/conflict_copies.h"

#include <gtest/gtest.h>

#include "common/files.h"

namespace tarnwick {
namespace {

// The name tarnb10 also begins with tarnb1, so a plain prefix test would credit its copy to
// tarnb1.dat.
TEST(ConflictCopies, FindsTheCopiesSyncToolsLeaveAndNothingElse) {
    testing::TTempDir dir;
    for (const char* name : {"tarnb0.dat", "tarnb1.dat", "tarnb10.dat", "users.dat",
                             "tarnb0.sync-conflict-20240101-101010-ABCDEFG.dat",  // Syncthing
                             "tarnb1 (conflicted copy 2024-01-01).dat",           // Dropbox, Nextcloud
                             "tarnb0 (Case Conflict).dat",
                             "tarnb10 (conflicted copy).dat",  // of a base the catalogue does not list
                             "tarnb0.sync-conflict-1.pbb",     // not a base file
                             "tarnb0 copy.dat"})               // no conflict named
        testing::WriteBytes(dir / name, "x");
    std::filesystem::create_directory(dir / "tarnb0 conflict.dat");  // a folder
    const std::vector<TConflictCopy> copies = FindConflictCopies(dir.Path(), {"tarnb0.dat", "tarnb1.dat"});
    std::vector<std::string> found;
    for (const TConflictCopy& c : copies) found.push_back(c.File + " <- " + c.BaseFile);
    // The expected list is in name order, not the order of creation, because a directory may be
    // walked in any order; a space sorts before a dot.
    EXPECT_EQ(found,
              (std::vector<std::string>{"tarnb0 (Case Conflict).dat <- tarnb0.dat",
                                        "tarnb0.sync-conflict-20240101-101010-ABCDEFG.dat <- tarnb0.dat",
                                        "tarnb1 (conflicted copy 2024-01-01).dat <- tarnb1.dat"}));
}

}  // namespace
}  // namespace tarnwick
