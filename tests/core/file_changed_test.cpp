// A save never silently replaces a base file another program changed since it was opened.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>

#include "common/files.h"
#include "core/format/base_file.h"
#include "core/session/open_base.h"
#include "core/storage/file_io.h"

namespace tarnwick {
namespace {

using testing::ReadBytes;
using testing::TTempDir;

const TStringList kBase = {"/optionviewmode 3", "/Item 1 0", "Name Mail", "Password secret-1", "/End"};
const TStringList kOther = {"/optionviewmode 3", "/Item 1 0", "Name Bank", "Password secret-2", "/End"};

// What a second process does to the file while the base is open.
using TChange = void (*)(const std::filesystem::path&);

void RenameCopyOver(const std::filesystem::path& file) {
    FinalSavePasswords(file, kOther, "pw");
}
void RewriteInPlaceSameSize(const std::filesystem::path& file) {
    std::string bytes = ReadBytes(file);
    bytes[0] = static_cast<char>(bytes[0] ^ 1);
    std::fstream out(file, std::ios::in | std::ios::out | std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}
void Remove(const std::filesystem::path& file) {
    std::filesystem::remove(file);
}

void InAnotherProcess(TChange change, const std::filesystem::path& file) {
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        change(file);
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

TEST(FileChanged, SaveRefusesAFileChangedByAnotherProgramUnlessTold) {
    const std::pair<const char*, TChange> changes[] = {
        {"a copy renamed over it", RenameCopyOver},
        {"rewritten in place, same size", RewriteInPlaceSameSize},
        {"removed", Remove},
    };
    for (const auto& [what, change] : changes) {
        SCOPED_TRACE(what);
        TTempDir dir;
        const auto file = dir / "tarnb0.dat";
        FinalSavePasswords(file, kBase, "pw");
        TNodeTree tree;
        TOpenBase base(tree);
        ASSERT_TRUE(base.Open(file, "Home", TWipedString(std::string("pw"))));
        EXPECT_FALSE(base.ChangedOnDisk());
        InAnotherProcess(change, file);
        const std::string theirs = std::filesystem::exists(file) ? ReadBytes(file) : std::string();

        base.MarkModified();
        EXPECT_TRUE(base.ChangedOnDisk());
        EXPECT_THROW(base.Save(3), EBaseChanged);
        EXPECT_EQ(std::filesystem::exists(file) ? ReadBytes(file) : std::string(), theirs);
        EXPECT_TRUE(base.Modified());

        base.Save(3, true);  // the user chose to overwrite
        EXPECT_FALSE(base.Modified());
        EXPECT_FALSE(base.ChangedOnDisk());
        TStringList read;
        ASSERT_TRUE(ReadBaseFile(file, "pw", read).Accepted);
        EXPECT_EQ(read[2], "Name Mail");
        base.Save(3);  // our own save is no change by another program
    }
}

}  // namespace
}  // namespace tarnwick
