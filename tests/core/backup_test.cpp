/*
 * Checks how backups are named, made and restored, using one temporary directory as the program's
 * and another for the backups. A restore copies the backup to a free tarnbN.dat, adds an entry to
 * the catalogue in memory and saves users.dat, so the tests look at all three. The failure cases
 * expect them to stay as they were.
 */
#include "core/storage/backup.h"

#include <gtest/gtest.h>

#include "common/base_files.h"
#include "common/files.h"
#include "core/storage/catalogue.h"
#include "core/storage/file_io.h"

namespace tarnwick {
namespace {

using testing::ReadBytes;
using testing::TTempDir;
using testing::WriteBytes;

TEST(Backup, ProposalAndEntryNames) {
    EXPECT_EQ(BackupProposal("Home", 2004, 3, 7), "Home (3-7-2004)");
    EXPECT_EQ(BackupProposal("", 2026, 12, 22), " (12-22-2026)");
    // The length 11 keeps the zero byte in the string. The two slashes and the zero byte each turn
    // into an underscore, so the name ends in two.
    EXPECT_EQ(BackupProposal(std::string("Bank/Card\0/", 11), 2004, 3, 7), "Bank_Card__ (3-7-2004)");
    // Too long for a file name with its extension: cut, never inside a character ("\xc3\xa9" is one).
    std::string longName(240, 'x');
    EXPECT_EQ(BackupProposal(longName + "y", 2004, 3, 7), longName + " (3-7-2004)");
    // The name is 241 bytes long and a cut at 240 would split the two-byte character, so the whole
    // character goes and 239 bytes stay.
    EXPECT_EQ(BackupProposal(std::string(239, 'x') + "\xc3\xa9", 2004, 3, 7),
              std::string(239, 'x') + " (3-7-2004)");
    // 240 bytes of name and 11 of date make 251; the 4 of ".pbb" bring it to 255, the usual limit
    // for a file name on Linux.
    EXPECT_EQ(BackupProposal(longName, 2004, 3, 7).size() + 4, 255u);
    EXPECT_EQ(BackupEntryName("/some/where/archive.2004.pbb"), "archive.2004");
    EXPECT_EQ(BackupEntryName("/some/where/noext"), "noext");
    EXPECT_EQ(BackupEntryName("Home (3-7-2004).pbb"), "Home (3-7-2004)");
    EXPECT_EQ(BackupEntryName("/some/where/two\nlines\r.pbb"), "two lines ");
    // CR and LF are replaced one by one, so a CR LF pair leaves two spaces.
    EXPECT_EQ(BackupEntryName("/some/where/two\r\nlines.pbb"), "two  lines");
}

TEST(Backup, BackupRestoredTwiceGivesTwoEntriesThatOpenWithTheOldPassword) {
    TTempDir program, elsewhere;
    testing::WriteBase(program / "tarnb0.dat", {"/optionviewmode 1"}, "old password");
    TNodeTree catalogue;
    TNode* home = catalogue.AddChild(nullptr);
    home->Record.Kind = nkBase;
    home->Record.Name = "Home";
    home->Record.Password = "tarnb0.dat";
    SaveBase(program.Path(), catalogue);

    MakeBackUp(program / "tarnb0.dat", elsewhere / "home.pbb");
    EXPECT_EQ(ReadBytes(elsewhere / "home.pbb"), ReadBytes(program / "tarnb0.dat"));
    // With other text and another password in the live file, a restored copy that opens with the
    // old password can only hold the backup's bytes.
    testing::WriteBase(program / "tarnb0.dat", {"/optionviewmode 3"}, "new password");  // later change

    TNode* first = LoadBackUp(elsewhere / "home.pbb", program.Path(), catalogue);
    TNode* second = LoadBackUp(elsewhere / "home.pbb", program.Path(), catalogue);
    EXPECT_EQ(first->Record.Name, "home");
    // tarnb0.dat is taken, so the first restore gets number 1 and the second number 2.
    EXPECT_EQ(first->Record.Password, "tarnb1.dat");
    EXPECT_EQ(second->Record.Password, "tarnb2.dat");
    TStringList lines;
    EXPECT_TRUE(testing::ReadBase(program / "tarnb2.dat", "old password", lines).Decoded);
    EXPECT_EQ(lines, TStringList{"/optionviewmode 1"});

    TNodeTree reloaded;
    LoadBases(program.Path(), reloaded);
    EXPECT_EQ(reloaded.TopLevelCount(), 3);
}

TEST(Backup, RestoredFileNameWithLineBreaksGivesOneEntry) {
    TTempDir program, elsewhere;
    // A line feed kept in the name could break the entry's line in users.dat in two. The backup
    // can be empty because a restore takes no password and does not decode it.
    WriteBytes(elsewhere / "Home\nBase Ghost\r.pbb", "");
    TNodeTree catalogue;
    TNode* entry = LoadBackUp(elsewhere / "Home\nBase Ghost\r.pbb", program.Path(), catalogue);
    EXPECT_EQ(entry->Record.Name, "Home Base Ghost ");
    TNodeTree reloaded;
    LoadBases(program.Path(), reloaded);
    ASSERT_EQ(reloaded.TopLevelCount(), 1);
    EXPECT_EQ(reloaded.TopLevel(0)->Record.Name, "Home Base Ghost ");
    EXPECT_EQ(reloaded.TopLevel(0)->Record.Password, "tarnb0.dat");
}

TEST(Backup, FailedCopiesAreReportedAndChangeNothing) {
    TTempDir program, elsewhere;
    WriteBytes(elsewhere / "old.pbb", "old backup");
    EXPECT_THROW(MakeBackUp(program / "missing.dat", elsewhere / "old.pbb"), EFileError);
    EXPECT_EQ(ReadBytes(elsewhere / "old.pbb"), "old backup");

    TNodeTree catalogue;
    EXPECT_THROW(LoadBackUp(elsewhere / "missing.pbb", program.Path(), catalogue), EFileError);
    EXPECT_EQ(catalogue.TotalCount(), 0);
    EXPECT_FALSE(std::filesystem::exists(program / "users.dat"));

    // users.dat cannot be replaced (a folder stands there): neither the entry nor the copied file stays.
    WriteBytes(elsewhere / "home.pbb", "backup bytes");
    std::filesystem::create_directory(program / "users.dat");
    EXPECT_THROW(LoadBackUp(elsewhere / "home.pbb", program.Path(), catalogue), EFileError);
    EXPECT_EQ(catalogue.TotalCount(), 0);
    EXPECT_FALSE(std::filesystem::exists(program / "tarnb0.dat"));
}

}  // namespace
}  // namespace tarnwick
