// A save never silently replaces a base file another program changed since it was opened.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>

#include "common/base_files.h"
#include "common/files.h"
#include "common/seeded_random.h"
#include "core/format/base_text.h"
#include "core/format/strong_format.h"
#include "core/session/open_base.h"
#include "core/storage/catalogue.h"
#include "core/storage/file_identity.h"
#include "core/storage/file_io.h"
#include "core/storage/program_lock.h"

namespace tarnwick {
namespace {

using testing::ReadBytes;
using testing::TTempDir;
using testing::WriteBytes;

const TStringList kBase = {"/optionviewmode 3", "/Item 1 0", "Name Mail", "Password secret-1", "/End"};
const TStringList kOther = {"/optionviewmode 3", "/Item 1 0", "Name Bank", "Password secret-2", "/End"};

// A rewrite of the same size within the clock's resolution shows only in the bytes: a large file's
// hash, taken in parts, still changes with any byte of it.
TEST(FileIdentity, AByteChangedAnywhereInALargeFileChangesItsHash) {
    testing::TSeededRandom random(11);
    std::string bytes(9 << 20, '\0');
    for (char& byte : bytes) byte = static_cast<char>(random.Next32());
    const std::size_t hash = IdentityOf(1, 2, 3, bytes).Hash;
    EXPECT_EQ(IdentityOf(1, 2, 3, std::string(bytes)).Hash, hash);
    for (const std::size_t at : {std::size_t{0}, std::size_t{1} << 20, bytes.size() / 2, bytes.size() - 1}) {
        std::string changed = bytes;
        changed[at] = static_cast<char>(changed[at] ^ 1);
        EXPECT_NE(IdentityOf(1, 2, 3, changed).Hash, hash) << at;
    }
}

// What a second process does to the file while the base is open.
using TChange = void (*)(const std::filesystem::path&);

void RenameCopyOver(const std::filesystem::path& file) {
    testing::WriteBase(file, kOther, "pw");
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

const TBaseFormat& CheapStrong() {
    static const std::unique_ptr<TBaseFormat> format = MakeStrongFormat({1, 8});
    return *format;
}

// A base of kBase in format under "pw".
void WriteBase(const std::filesystem::path& file, const TBaseFormat& format) {
    WriteBytes(file, format.EncodeText(JoinLines(kBase), *format.NewState("pw")));
}

// The text of file under "pw" in whichever format it has, and that format's name ("" when refused).
std::pair<std::string, std::string_view> Stored(const std::filesystem::path& file) {
    TLockedText text;
    const TDecodedBase read = TOpenBase::ReadText(file, "pw", text);
    if (!read.Decoded) return {};
    return {std::string(text.View()), read.Format->Name()};
}

// users.dat listing tarnb0.dat as "Home", and catalogue as read from it.
void ListHome(const std::filesystem::path& dir, TNodeTree& catalogue) {
    TNode* home = catalogue.AddChild(nullptr);
    home->Record.Name = "Home";
    home->Record.Password = "tarnb0.dat";
    home->Record.Kind = nkBase;
    SaveBase(dir, catalogue);
}

class FileChanged : public ::testing::TestWithParam<const TBaseFormat*> {};

TEST_P(FileChanged, SaveRefusesAFileChangedByAnotherProgramUnlessTold) {
    const std::pair<const char*, TChange> changes[] = {
        {"a copy renamed over it", RenameCopyOver},
        {"rewritten in place, same size", RewriteInPlaceSameSize},
        {"removed", Remove},
    };
    for (const auto& [what, change] : changes) {
        SCOPED_TRACE(what);
        TTempDir dir;
        const auto file = dir / "tarnb0.dat";
        WriteBase(file, *GetParam());
        TNodeTree tree;
        TOpenBase base(tree);
        ASSERT_TRUE(base.Open(file, "Home", TWipedString(std::string("pw"))));
        EXPECT_FALSE(base.ChangedOnDisk());
        InAnotherProcess(change, file);
        const std::string theirs = std::filesystem::exists(file) ? ReadBytes(file) : std::string();

        base.MarkModified();
        EXPECT_TRUE(base.ChangedOnDisk());
        EXPECT_EQ(base.Save().Error, TSaveError::ChangedOnDisk);
        EXPECT_EQ(std::filesystem::exists(file) ? ReadBytes(file) : std::string(), theirs);
        EXPECT_TRUE(base.Modified());

        ASSERT_TRUE(base.Save(true));  // the user chose to overwrite
        EXPECT_FALSE(base.Modified());
        EXPECT_FALSE(base.ChangedOnDisk());
        const auto [text, format] = Stored(file);
        EXPECT_NE(text.find("Name Mail"), std::string::npos);
        EXPECT_EQ(format, GetParam()->Name());  // in the base's own format, under its password
        ASSERT_TRUE(base.Save());               // our own save is no change by another program
    }
}

// Save as a new base writes the open base's format under its master password, lists the file and
// makes it the open base; the changed file is left as the other program made it.
TEST_P(FileChanged, SaveAsANewBaseKeepsTheFormatAndThePassword) {
    TTempDir dir;
    WriteBase(dir / "tarnb0.dat", *GetParam());
    TNodeTree catalogue;
    ListHome(dir.Path(), catalogue);
    TNodeTree tree;
    TOpenBase base(tree);
    ASSERT_TRUE(base.Open(dir / "tarnb0.dat", "Home", TWipedString(std::string("pw"))));
    InAnotherProcess(RenameCopyOver, dir / "tarnb0.dat");
    const std::string theirs = ReadBytes(dir / "tarnb0.dat");
    base.MarkModified();

    const TNode* entry = base.SaveAs(catalogue, dir.Path(), "Home (conflict)");
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->Record.Password, "tarnb1.dat");
    TNodeTree listed;
    LoadBases(dir.Path(), listed);
    ASSERT_EQ(listed.TopLevelCount(), 2);
    EXPECT_EQ(listed.TopLevel(1)->Record.Name, "Home (conflict)");
    EXPECT_EQ(base.File(), dir / "tarnb1.dat");
    EXPECT_FALSE(base.Modified());
    EXPECT_FALSE(base.ChangedOnDisk());
    EXPECT_EQ(ReadBytes(dir / "tarnb0.dat"), theirs);
    const auto [text, format] = Stored(dir / "tarnb1.dat");
    EXPECT_NE(text.find("Name Mail"), std::string::npos);
    EXPECT_EQ(format, GetParam()->Name());
    // The new base is held and the old one let go.
    EXPECT_FALSE(TBaseLock::TryAcquire(dir / "tarnb1.dat"));
    EXPECT_TRUE(TBaseLock::TryAcquire(dir / "tarnb0.dat"));
}

INSTANTIATE_TEST_SUITE_P(Formats, FileChanged, ::testing::Values(&ClassicFormat(), &CheapStrong()),
                         [](const auto& row) { return std::string(row.param->Name()); });

// A failed users.dat write takes the new file back with it: no file is left that no entry names, and the
// base stays open on its old file with its changes.
TEST(FileChangedSaveAs, AnUnwrittenCatalogueLeavesNoNewFile) {
    TTempDir dir;
    WriteBase(dir / "tarnb0.dat", ClassicFormat());
    TNodeTree catalogue;
    ListHome(dir.Path(), catalogue);
    const std::string listed = ReadBytes(dir / "users.dat");
    TNodeTree tree;
    TOpenBase base(tree);
    ASSERT_TRUE(base.Open(dir / "tarnb0.dat", "Home", TWipedString(std::string("pw"))));
    base.MarkModified();

    int renames = 0;  // the new base file is renamed into place first, then users.dat
    SetWriteFaultHook([&](std::string_view step) { return step == "rename" && ++renames == 2 ? ENOSPC : 0; });
    EXPECT_THROW(base.SaveAs(catalogue, dir.Path(), "Home (conflict)"), EFileError);
    SetWriteFaultHook(nullptr);
    EXPECT_EQ(renames, 2);
    EXPECT_FALSE(std::filesystem::exists(dir / "tarnb1.dat"));
    EXPECT_FALSE(std::filesystem::exists(TBaseLock::LockFileFor(dir / "tarnb1.dat")));
    EXPECT_EQ(ReadBytes(dir / "users.dat"), listed);
    EXPECT_EQ(catalogue.TopLevelCount(), 1);
    EXPECT_EQ(base.File(), dir / "tarnb0.dat");
    EXPECT_TRUE(base.Modified());
    EXPECT_FALSE(TBaseLock::TryAcquire(dir / "tarnb0.dat"));  // still ours
}

// A base file that is a link the user made: saves go to its target and the link stays; what is compared
// is the target, so a change of it, or a link turned to another file, is noticed.
TEST(FileChangedLink, TheTargetOfALinkedBaseIsWhatIsCompared) {
    TTempDir dir, synced;
    WriteBase(synced / "home.dat", ClassicFormat());
    WriteBase(synced / "other.dat", ClassicFormat());
    const auto link = dir / "tarnb0.dat";
    std::filesystem::create_symlink(synced / "home.dat", link);
    TNodeTree tree;
    TOpenBase base(tree);
    ASSERT_TRUE(base.Open(link, "Home", TWipedString(std::string("pw"))));
    base.MarkModified();
    ASSERT_TRUE(base.Save());
    ASSERT_TRUE(base.Save());  // its own write through the link is no change by another program
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_FALSE(base.ChangedOnDisk());

    InAnotherProcess(RenameCopyOver, synced / "home.dat");
    EXPECT_TRUE(base.ChangedOnDisk());
    EXPECT_EQ(base.Save().Error, TSaveError::ChangedOnDisk);
    ASSERT_TRUE(base.Save(true));
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_NE(Stored(synced / "home.dat").first.find("Name Mail"), std::string::npos);

    std::filesystem::remove(link);
    std::filesystem::create_symlink(synced / "other.dat", link);
    EXPECT_TRUE(base.ChangedOnDisk());
}

}  // namespace
}  // namespace tarnwick
