/*
 * Checks the catalogue that ties base names to base files in users.dat: the scrambling of its
 * lines, the text read and written, and which file names are offered or refused. A tree filled by
 * AddCatalogueEntry goes to disk through SaveBase and back through LoadBases, or through
 * CatalogueText and ParseBases with no file involved. In a catalogue node Record.Name is the
 * base's name and Record.Password holds the name of its file, not a password. Tests that read or
 * write files do so in their own TTempDir, so no users.dat carries over between them.
 */
#include "core/storage/catalogue.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "common/files.h"
#include "common/tree_builder.h"
#include "core/storage/file_io.h"

namespace tarnwick {
namespace {

using testing::AddCatalogueEntry;
using testing::ReadBytes;
using testing::TTempDir;
using testing::WriteBytes;

// Each line is scrambled alone and its CR LF added afterwards, so a test can append more lines
// with other endings, as the lone LF case does.
std::string ScrambledFile(std::initializer_list<std::string> plainLines) {
    std::string text;
    for (const std::string& line : plainLines) text += ScrambleLine(line) + "\r\n";
    return text;
}

TEST(Scrambler, RotatesPrintableBytesAndKeepsControlBytes) {
    const int k = kScrambleOffset;
    // The rotation runs over the 224 values 32 to 255 and wraps: 32 moves to 32 + k, and 255 moves
    // to 31 + k. Both results stay within that range just for k from 1 to 223; at 0 the text would
    // stay readable, and at 224 the first would be 256, which fits no byte.
    ASSERT_GE(k, 1);
    ASSERT_LE(k, 223);
    EXPECT_EQ(ScrambleLine("\t"), "\t");
    EXPECT_EQ(ScrambleLine(" "), std::string(1, static_cast<char>(32 + k)));
    EXPECT_EQ(ScrambleLine("\xff"), std::string(1, static_cast<char>(31 + k)));
    std::string all;
    for (int c = 0; c < 256; ++c) all += static_cast<char>(c);
    const std::string scrambled = ScrambleLine(all);
    EXPECT_EQ(UnscrambleLine(scrambled), all);
    EXPECT_EQ(scrambled.find_first_of("\r\n"), all.find_first_of("\r\n"));  // no new line breaks
    std::string sorted = scrambled;
    // Compared as unsigned because char may be signed, which would sort bytes 128 to 255 before 0
    // and never match the order of all.
    std::sort(sorted.begin(), sorted.end(),
              [](char a, char b) { return (unsigned char)a < (unsigned char)b; });
    EXPECT_EQ(sorted, all);  // one-to-one
}

TEST(Catalogue, SaveAndLoadKeepNamesFilesAndOrder) {
    TTempDir dir;
    TNodeTree tree;
    AddCatalogueEntry(tree, "Home", "tarnb0.dat");
    AddCatalogueEntry(tree, "  lead, inner  and trail  ", "tarnb1.dat");
    AddCatalogueEntry(tree, "Home", "tarnb2.dat");  // names need not be unique
    // An entry with neither name nor file must survive too, so four nodes are expected back.
    AddCatalogueEntry(tree, "", "");
    SaveBase(dir.Path(), tree);

    TNodeTree loaded;
    AddCatalogueEntry(loaded, "stale", "x.dat");  // loading clears the tree first
    LoadBases(dir.Path(), loaded);
    ASSERT_EQ(loaded.TopLevelCount(), 4);
    // Comparing by position checks the order as well; the two entries named Home differ just in
    // their file names.
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(loaded.TopLevel(i)->Record.Name, tree.TopLevel(i)->Record.Name);
        EXPECT_EQ(loaded.TopLevel(i)->Record.Password, tree.TopLevel(i)->Record.Password);
        EXPECT_EQ(loaded.TopLevel(i)->Record.Kind, nkBase);
        EXPECT_FALSE(loaded.TopLevel(i)->Record.Description.has_value());
    }
    const std::string bytes = ReadBytes(dir / "users.dat");
    // Pins the form on disk, which a round trip alone would not notice changing: keyword, one
    // space, name, scrambled as one line.
    EXPECT_EQ(bytes.substr(0, bytes.find("\r\n")), ScrambleLine("Base Home"));
}

// A users.dat as earlier versions wrote it: every catalogue on disk must still read and write back the same.
TEST(Catalogue, StoredFileReadsAndWritesBackByteForByte) {
    const std::filesystem::path stored = std::filesystem::path(TARNWICK_CORE_FIXTURES) / "users.dat";
    const std::string bytes = ReadBytes(stored);
    ASSERT_FALSE(bytes.empty()) << stored;
    TTempDir dir;
    // Loading and saving work on a copy, so the stored fixture stays as it is.
    WriteBytes(dir / "users.dat", bytes);
    TNodeTree tree;
    LoadBases(dir.Path(), tree);
    // Names are plain bytes here: a tab, a two-byte UTF-8 letter and the bytes ff a0, which are
    // not valid UTF-8, must come back unchanged.
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"Home", "tarnb0.dat"},
        {"Caf\xc3\xa9 & Bank ~{x}", "tarnb1.dat"},
        {"Work\tlaptop \xff\xa0", "tarnb12.dat"},
        {"", ""},
    };
    ASSERT_EQ(tree.TopLevelCount(), static_cast<int>(expected.size()));
    for (int i = 0; i < tree.TopLevelCount(); ++i) {
        EXPECT_EQ(tree.TopLevel(i)->Record.Name, expected[i].first) << i;
        EXPECT_EQ(tree.TopLevel(i)->Record.Password, expected[i].second) << i;
    }
    // Without this removal a SaveBase that wrote nothing would still pass, since the copied bytes
    // would be compared with themselves.
    std::filesystem::remove(dir / "users.dat");
    SaveBase(dir.Path(), tree);
    EXPECT_EQ(ReadBytes(dir / "users.dat"), bytes);
}

TEST(Catalogue, LineBreaksAndZeroBytesInNamesCannotSplitAnEntry) {
    TTempDir dir;
    TNodeTree tree;
    // The length 14 is given because the text holds a zero byte, at which a plain literal would
    // end. Each CR, LF and zero becomes one space, so "a\r\nBase b" reads back as "a  Base b" with
    // two spaces.
    AddCatalogueEntry(tree, std::string("a\r\nBase b\0c\rd\n", 14), "tarnb0.dat");
    // Written as it stands, this name would start a PasswordFile line of its own and point the
    // entry at ../x.
    AddCatalogueEntry(tree, "Work\nPasswordFile ../x", "tarnb1.dat");
    SaveBase(dir.Path(), tree);
    TNodeTree loaded;
    LoadBases(dir.Path(), loaded);
    ASSERT_EQ(loaded.TopLevelCount(), 2);
    EXPECT_EQ(loaded.TopLevel(0)->Record.Name, "a  Base b c d ");
    EXPECT_EQ(loaded.TopLevel(0)->Record.Password, "tarnb0.dat");
    EXPECT_EQ(loaded.TopLevel(1)->Record.Name, "Work PasswordFile ../x");
    EXPECT_EQ(loaded.TopLevel(1)->Record.Password, "tarnb1.dat");
}

TEST(Catalogue, ReaderMatchesKeywordsByFirstWordAndTakesValuesByPosition) {
    TTempDir dir;
    // A keyword matches in any letter case but must be the whole first word, so "basement" opens
    // no entry. The value starts one character after the keyword, whether that character is a
    // space or a tab, and is empty when the line ends earlier. The last two lines check that a
    // lone LF ends a line and that the final line needs no ending.
    WriteBytes(dir / "users.dat", ScrambledFile({
                                      "PasswordFile orphan.dat",  // before any Base: skipped
                                      "BASE Capital",
                                      "basement skipped",
                                      "passwordfile first.dat",
                                      "PasswordFile second.dat",  // a later line replaces the file name
                                      "Base",                     // shorter than the keyword and separator
                                      "garbage line",
                                      "Base\tTabbed",
                                      "PasswordFile",
                                  }) + ScrambleLine("Base Lone LF") +
                                      "\n" + ScrambleLine("PasswordFile lf.dat"));
    TNodeTree tree;
    LoadBases(dir.Path(), tree);
    ASSERT_EQ(tree.TopLevelCount(), 4);
    EXPECT_EQ(tree.TopLevel(0)->Record.Name, "Capital");
    EXPECT_EQ(tree.TopLevel(0)->Record.Password, "second.dat");
    // The bare "Base" still opens an entry, and the garbage line after it changes nothing.
    EXPECT_EQ(tree.TopLevel(1)->Record.Name, "");
    EXPECT_EQ(tree.TopLevel(1)->Record.Password, "");
    EXPECT_EQ(tree.TopLevel(2)->Record.Name, "Tabbed");
    EXPECT_EQ(tree.TopLevel(2)->Record.Password, "");
    EXPECT_EQ(tree.TopLevel(3)->Record.Name, "Lone LF");
    EXPECT_EQ(tree.TopLevel(3)->Record.Password, "lf.dat");
}

TEST(Catalogue, MissingFileIsAnEmptyCatalogueAndUnreadableOneAnError) {
    TTempDir dir;
    TNodeTree tree;
    AddCatalogueEntry(tree, "stale", "x.dat");
    // A first run has no users.dat, so that is no error; the stale entry must go all the same.
    EXPECT_NO_THROW(LoadBases(dir.Path(), tree));
    EXPECT_EQ(tree.TotalCount(), 0);

    WriteBytes(dir / "users.dat", "");
    EXPECT_NO_THROW(LoadBases(dir.Path(), tree));
    EXPECT_EQ(tree.TotalCount(), 0);

    std::filesystem::remove(dir / "users.dat");
    std::filesystem::create_directory(dir / "users.dat");  // exists, cannot be read as a file
    AddCatalogueEntry(tree, "stale", "x.dat");
    EXPECT_THROW(LoadBases(dir.Path(), tree), EFileError);
    // The tree is emptied even when the load throws, so entries of an earlier load are not
    // mistaken for the current catalogue.
    EXPECT_EQ(tree.TotalCount(), 0);
}

TEST(Catalogue, SaveFailureIsReportedAndKeepsTheOldFile) {
    TTempDir dir;
    TNodeTree tree;
    AddCatalogueEntry(tree, "Home", "tarnb0.dat");
    SaveBase(dir.Path(), tree);
    const std::string before = ReadBytes(dir / "users.dat");
    AddCatalogueEntry(tree, "Work", "tarnb1.dat");
    // The hook is asked at each named step of a write and returns the error number to fail with,
    // or 0 to go on.
    SetWriteFaultHook([](std::string_view step) { return step == "write" ? 28 /* ENOSPC */ : 0; });
    EXPECT_THROW(SaveBase(dir.Path(), tree), EFileError);
    // The hook outlives this test and would make later saves fail. EXPECT_THROW, unlike
    // ASSERT_THROW, goes on after a failure, so this line is still reached.
    SetWriteFaultHook(nullptr);
    EXPECT_EQ(ReadBytes(dir / "users.dat"), before);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), {}), 1);  // no temporary left
}

TEST(Catalogue, GetBaseNameSkipsUsedNamesAndExistingFiles) {
    TTempDir dir;
    TNodeTree tree;
    EXPECT_EQ(GetBaseName(tree, dir.Path()), "tarnb0.dat");
    TNode* first = AddCatalogueEntry(tree, "a", "tarnb0.dat");
    AddCatalogueEntry(tree, "b", "tarnb2.dat");
    AddCatalogueEntry(tree, "c", "TARNB1.DAT");  // other letter case does not block the name
    AddCatalogueEntry(tree, "new", "");          // the entry being created
    // 0 and 2 are taken in the tree, and TARNB1.DAT does not count as tarnb1.dat, so the lowest
    // free number is 1.
    EXPECT_EQ(GetBaseName(tree, dir.Path()), "tarnb1.dat");
    tree.DeleteNode(first);
    EXPECT_EQ(GetBaseName(tree, dir.Path()), "tarnb0.dat");
    WriteBytes(dir / "tarnb0.dat", "a deleted base's file");  // never handed out again
    // An empty file blocks its name as well. With 0 and 1 on disk and 2 still in the tree, the
    // next name is 3.
    WriteBytes(dir / "tarnb1.dat", "");
    EXPECT_EQ(GetBaseName(tree, dir.Path()), "tarnb3.dat");
}

TEST(Catalogue, GetBaseNameOffersUpToTarnb10000ThenLastDatThenRefuses) {
    TTempDir dir;
    TNodeTree tree;
    // Takes tarnb0.dat to tarnb9999.dat in the tree alone; no files are needed, as a listed name
    // already counts as used.
    for (int n = 0; n < 10000; ++n) AddCatalogueEntry(tree, "b", "tarnb" + std::to_string(n) + ".dat");
    EXPECT_EQ(GetBaseName(tree, dir.Path()), "tarnb10000.dat");  // the last numbered name is offered too
    AddCatalogueEntry(tree, "b", "tarnb10000.dat");
    EXPECT_EQ(GetBaseName(tree, dir.Path()), "last.dat");
    AddCatalogueEntry(tree, "l", "last.dat");
    EXPECT_THROW(GetBaseName(tree, dir.Path()), EFileError);
}

TEST(Catalogue, OnlyBareFileNamesNameABase) {
    // Dots are refused just as the whole names "." and ".."; "..x" is an ordinary file name.
    for (const char* good : {"tarnb0.dat", "a b.dat", "..x", ".hidden"})
        EXPECT_TRUE(IsBareFileName(good)) << good;
    // Both slash directions are refused whatever the platform. The list holds std::string so that
    // the zero byte inside the last name is kept.
    for (const std::string& bad : std::vector<std::string>{"", ".", "..", "../x.dat", "/etc/passwd",
                                                           "sub/x.dat", "a\\b", std::string("a\0b", 3)})
        EXPECT_FALSE(IsBareFileName(bad)) << bad;
    EXPECT_THROW(BaseFilePath("/p", "../users.dat"), EFileError);
    EXPECT_EQ(BaseFilePath("/p", "tarnb0.dat"), std::filesystem::path("/p/tarnb0.dat"));
}

// An empty lock file would open as an empty base under any password, and its save would replace the lock.
TEST(Catalogue, TheProgramsOwnFilesNameNoBase) {
    // Besides fixed names such as help.chm, two endings are reserved: .lock after at least one
    // character, and .tmp followed by digits, a dash and digits.
    for (const char* own : {"users.dat", "tarnwick.lock", "tarnb0.dat.lock", "x.lock", "help.chm",
                            "tarnb0.dat.tmp12-345", "home.pbb.tmp1-2"}) {
        EXPECT_TRUE(IsProgramFileName(own)) << own;
        try {
            BaseFilePath("/p", own);
            ADD_FAILURE() << own << " was taken for a base";
        } catch (const EFileError& error) {
            EXPECT_EQ(std::string(error.what()), "\"" + std::string(own) +
                                                     "\" is a file of the program, not a "
                                                     "password base");
        }
    }
    // Near misses that stay usable: ".lock" has nothing before the ending, "a.tmp1-" and "a.tmp-1"
    // lack one of the numbers, "a.tmp1-2x" goes on after them, and "Users.dat" differs in letter
    // case.
    for (const char* base : {"tarnb0.dat", "last.dat", ".lock", "x.locked", "lock", "a.tmp", "a.tmp1-",
                             "a.tmp-1", "a.tmp1-2x", "Users.dat"}) {
        EXPECT_FALSE(IsProgramFileName(base)) << base;
        EXPECT_EQ(BaseFilePath("/p", base), std::filesystem::path("/p") / base);
    }
}

TEST(Catalogue, ALineIsBoundedWhenReadAndANameCutToFitWhenWritten) {
    // "Base " takes 5 bytes, so with the limit of 4096 this name has 4091 and fills the line
    // exactly.
    const std::string fits(kMaxCatalogueLine - 5, 'a');  // "Base " + name
    TNodeTree tree;
    ParseBases(ScrambledFile({"Base " + fits, "PasswordFile a.dat"}), tree);
    ASSERT_EQ(tree.TopLevelCount(), 1);
    EXPECT_EQ(tree.TopLevel(0)->Record.Name, fits);

    AddCatalogueEntry(tree, "stale", "x.dat");
    try {
        ParseBases(
            ScrambledFile({"Base ok", "PasswordFile a.dat", "Base " + fits + "a", "PasswordFile b.dat"}),
            tree);
        ADD_FAILURE() << "an overlong line was read";
    } catch (const EFileError& error) {
        EXPECT_NE(std::string(error.what()).find("users.dat: line 3 holds more than 4096 bytes"),
                  std::string::npos)
            << error.what();
    }
    EXPECT_EQ(tree.TotalCount(), 0);

    // A name typed or pasted too long for its line is cut where a character starts, so the catalogue
    // written always reads back.
    for (const std::string& name :
         {std::string(kMaxCatalogueLine, 'b'), std::string(kMaxCatalogueLine - 6, 'c') + "\u00e9"}) {
        TNodeTree written;
        AddCatalogueEntry(written, name, "tarnb0.dat");
        TNodeTree read;
        ParseBases(CatalogueText(written), read);
        ASSERT_EQ(read.TopLevelCount(), 1);
        const std::string& kept = read.TopLevel(0)->Record.Name;
        EXPECT_LE(kept.size(), kMaxCatalogueLine - 5);
        // The b name of 4096 bytes is cut to 4091. The c name has 4090 letters and a two-byte é; a
        // cut at 4091 would split the é, so it is dropped whole and 4090 bytes remain.
        EXPECT_EQ(kept, name.substr(0, name[0] == 'b' ? kMaxCatalogueLine - 5 : kMaxCatalogueLine - 6));
        EXPECT_EQ(read.TopLevel(0)->Record.Password, "tarnb0.dat");
    }
}

}  // namespace
}  // namespace tarnwick
