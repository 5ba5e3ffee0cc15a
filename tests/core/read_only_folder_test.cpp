// A base in a folder that cannot be written (read-only media: folder and files read-only) opens for
// reading; in a folder that can be written, a base file that cannot be is still refused.
#include <gtest/gtest.h>

#include "common/base_files.h"
#include "common/files.h"

namespace tarnwick {
namespace {

using testing::TTempDir;
namespace fs = std::filesystem;

TEST(BaseFile, ReadOnlyFolderOpensForReading) {
    if (testing::RunningAsRoot()) GTEST_SKIP() << "root may write a read-only file and folder";
    const TStringList text = {"/optionviewmode 3", "/Folder 1 0 1", "Name Mail", "/End", ""};
    const struct {
        const char* name;
        fs::perms file;
        fs::perms folder;
        bool accepted;
    } cases[] = {
        {"read-only file in a read-only folder", fs::perms::owner_read,
         fs::perms::owner_read | fs::perms::owner_exec, true},
        {"writable file in a read-only folder", fs::perms::owner_read | fs::perms::owner_write,
         fs::perms::owner_read | fs::perms::owner_exec, true},
        {"read-only file in a writable folder", fs::perms::owner_read, fs::perms::owner_all, false},
    };
    for (const auto& c : cases) {
        TTempDir dir;
        testing::WriteBase(dir / "tarnb0.dat", text, "pw");
        fs::permissions(dir / "tarnb0.dat", c.file);
        fs::permissions(dir.Path(), c.folder);
        TStringList lines;
        const TDecodedBase read = testing::ReadBase(dir / "tarnb0.dat", "pw", lines);
        EXPECT_EQ(static_cast<bool>(read.Decoded), c.accepted) << c.name << ": " << read.Decoded.Reason;
        if (c.accepted) {
            EXPECT_EQ(lines, text) << c.name;
        }
        // Still no open door for a wrong password or a missing file.
        EXPECT_FALSE(testing::ReadBase(dir / "tarnb0.dat", "Pw", lines).Decoded) << c.name;
        EXPECT_FALSE(testing::ReadBase(dir / "tarnb9.dat", "pw", lines).Decoded) << c.name;
        fs::permissions(dir.Path(), fs::perms::owner_all);
    }
}

}  // namespace
}  // namespace tarnwick
