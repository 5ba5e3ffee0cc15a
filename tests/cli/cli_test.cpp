// Runs the real tarnwick-cli binary against a temporary program directory.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <csignal>

#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <future>
#include <sstream>

#include "cli/password_input.h"
#include "cli/visible_text.h"
#include "common/base_files.h"
#include "common/files.h"
#include "common/sample_bases.h"
#include "common/tree_builder.h"
#include "core/format/base_text.h"
#include "core/format/password_list.h"
#include "core/format/strong_format.h"
#include "core/storage/catalogue.h"
#include "core/storage/program_lock.h"

namespace tarnwick {
namespace {

using testing::NestedBaseText;
using testing::ReadBytes;
using testing::TTempDir;
using testing::WriteBytes;

// The outcome of one run of the tool: its exit status, or -1 when the run did not end by a normal
// exit, and what it wrote to standard output. Standard error is kept in the fixture's err_
// instead, so a failed expectation can stream it into its message.
struct TRun {
    int status;
    std::string out;
};

// The fixture gives a test its own program directory, holding one base under the password
// "master", a catalogue, and two password files. Run() starts the tool there through the shell and
// refreshes err_, so a check on err_ must come before the next Run().
class Cli : public ::testing::Test {
protected:
    // Builds the base as a tree of root, folder and record, turns it into text lines, and encodes
    // those under "master". The lines stay in text_ so that an export can be compared with exactly
    // what was stored.
    void SetUp() override {
        TNodeTree tree;
        TNode* root = tree.AddChild(nullptr);
        root->Record.Kind = nkBase;
        TNode* folder = tree.AddChild(root);
        folder->Record.Name = "Mail";
        folder->Record.Kind = nkFolder;
        folder->Record.ID = 1;
        TNode* record = tree.AddChild(folder);
        record->Record.Kind = nkPassword;
        record->Record.ID = 2;
        record->Record.Name = "Webmail";
        record->Record.UserName = "alice";
        record->Record.Password = "hunter2";
        record->Record.Description = TStringList{};
        text_ = SavePasswords(tree, 1);
        testing::WriteBase(dir_ / "tarnb0.dat", text_, "master");

        TNodeTree catalogue;
        // Two entries share the name "Twin" so that a lookup by name is ambiguous, and neither of
        // their files is created here, which gives other tests a listed base with a missing file.
        // The first pair spells out its type because the element type is deduced from it; the
        // braced ones are converted.
        for (auto [name, file] :
             {std::pair{"Home", "tarnb0.dat"}, {"Twin", "tarnb1.dat"}, {"Twin", "tarnb2.dat"}}) {
            TNode* n = catalogue.AddChild(nullptr);
            n->Record.Kind = nkBase;
            n->Record.Name = name;
            // In a catalogue entry the Password field carries the base's file name, which is what
            // the list command prints after the tab.
            n->Record.Password = file;
        }
        SaveBase(dir_.Path(), catalogue);
        WriteBytes(dir_ / "pw", "master\n");
        // Differs from the right password in the case of one letter, so a comparison that ignored
        // case would let it through.
        WriteBytes(dir_ / "wrong", "Master\n");
    }

    // Runs the tool with a shell command line tail; stdin from `input` when given.
    TRun Run(const std::string& args, const std::string& input = "") {
        // The file is written even for empty input. The tool then reads an immediate end of file
        // and cannot wait on the standard input of the test runner.
        WriteBytes(dir_ / "stdin", input);
        // The arguments go to the shell as they stand, so a caller does its own quoting and may
        // add a redirection: with " > /dev/full" in args the tool's output goes there and not into
        // the pipe.
        const std::string command = std::string("'") + TARNWICK_CLI_PATH + "' " + args + " < '" +
                                    (dir_ / "stdin").string() + "' 2>'" + (dir_ / "stderr").string() + "'";
        FILE* pipe = ::popen(command.c_str(), "r");
        std::string out;
        char buffer[4096];
        // Drains the pipe to its end before pclose waits for the process. With a long output left
        // unread, the tool would block on a full pipe or be ended by closing it.
        for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
        const int status = ::pclose(pipe);
        // Read after pclose, when the process has ended and its error text is complete.
        err_ = ReadBytes(dir_ / "stderr");
        // -1 equals none of the statuses the tests expect (0, 1 and 2), so a crash cannot pass for
        // an orderly refusal.
        return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, out};
    }
    // The path in single quotes, ready for the shell. Appending to it works because the shell
    // joins adjacent pieces: Dir() + "/pw" gives '/tmp/x'/pw, which is one argument.
    std::string Dir() const { return "'" + dir_.Path().string() + "'"; }

    TTempDir dir_;
    TStringList text_;
    // Standard error of the latest Run(), replaced by the next one.
    std::string err_;
};

// The same commands over a base in each format.
class CliIn : public Cli, public ::testing::WithParamInterface<const TBaseFormat*> {
protected:
    // The plain fixture comes first because it makes text_ and the catalogue. Then the same text
    // is written over tarnb0.dat in the format under test, so the expected output is the same for
    // each format.
    void SetUp() override {
        Cli::SetUp();
        testing::WriteBase(dir_ / "tarnb0.dat", text_, "master", *GetParam());
    }
};

// Becomes the suffix of the test's name. googletest takes only letters, digits and underscores
// there and wants the names unique, which binds what a format may return from Name().
std::string FormatName(const ::testing::TestParamInfo<const TBaseFormat*>& format) {
    return std::string(format.param->Name());
}

// The parameters are pointers, so the formats behind them must live until the last of these tests
// has run.
INSTANTIATE_TEST_SUITE_P(EveryFormat, CliIn, ::testing::ValuesIn(testing::EveryFormat()), FormatName);

// Entries come in catalogue order, a repeated name is printed twice, and an entry is listed though
// its file does not exist. A folder without a catalogue gives an empty listing.
TEST_F(Cli, ListsTheCatalogue) {
    const TRun run = Run("list " + Dir());
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, "Home\ttarnb0.dat\nTwin\ttarnb1.dat\nTwin\ttarnb2.dat\n");
    TTempDir empty;
    EXPECT_EQ(Run("list '" + empty.Path().string() + "'").out, "");
}

// A base can be named by its display name or its file name, with the same result. The output is
// compared as a whole, so a lost line ending or an added message on standard output would fail the
// test.
TEST_P(CliIn, ExportsTheStoredTextByNameOrFile) {
    for (const std::string base : {"Home", "tarnb0.dat"}) {
        const TRun run = Run("export " + base + " " + Dir() + " --password-file " + Dir() + "/pw");
        EXPECT_EQ(run.status, 0) << err_;
        EXPECT_EQ(run.out, JoinLines(text_));
    }
    // With "-" the password is taken from standard input, which an export leaves free since it
    // reads no text of its own.
    const TRun fromStdin = Run("export Home " + Dir() + " --password-file -", "master\n");
    EXPECT_EQ(fromStdin.out, JoinLines(text_));
}

TEST_F(Cli, RefusesWrongPasswordsAndBadFiles) {
    TRun run = Run("export Home " + Dir() + " --password-file " + Dir() + "/wrong");
    EXPECT_EQ(run.status, 1);
    // Output stays empty on a refusal, so a script that redirects an export does not collect half
    // a base.
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(err_, "Wrong Password !\n");
    // The file is not in the catalogue and is reached by its file name, so what is tested is
    // content that decodes as no base.
    WriteBytes(dir_ / "junk.dat", "not a base at all");
    EXPECT_EQ(Run("show junk.dat " + Dir() + " --password-file " + Dir() + "/pw").status, 1);
    EXPECT_EQ(Run("export Twin " + Dir() + " --password-file " + Dir() + "/pw").status, 1);  // ambiguous
    EXPECT_NE(err_.find("several bases"), std::string::npos);
    // The base argument is a name within the program directory; one with a folder part in front is
    // refused.
    EXPECT_EQ(Run("export ../tarnb0.dat " + Dir() + " --password-file " + Dir() + "/pw").status, 1);
}

// The mask is five stars while "hunter2" has seven characters, so the output does not give away
// the password's length. Indentation is two spaces a level: folder at 2, record at 4.
TEST_P(CliIn, ShowMasksPasswordsUnlessAsked) {
    TRun run = Run("show Home " + Dir() + " --password-file " + Dir() + "/pw");
    EXPECT_EQ(run.status, 0) << err_;
    EXPECT_EQ(run.out, "\"Home\"\n  Mail/\n    Webmail | alice | *****\n");
    run = Run("show Home " + Dir() + " --show-passwords --password-file " + Dir() + "/pw");
    EXPECT_NE(run.out.find("Webmail | alice | hunter2"), std::string::npos);
}

TEST_P(CliIn, ImportWritesOnlyAcceptedTextsUnderTheBasePassword) {
    // Taken once and compared after three refused imports, so a write by one of them would show,
    // even one that left a readable base behind.
    const std::string before = ReadBytes(dir_ / "tarnb0.dat");
    const std::string pw = " --password-file " + Dir() + "/pw";
    EXPECT_EQ(Run("import Home " + Dir() + pw, "just some text\r\n").status, 1);
    // The first line is one a real base text has, and the date further down is 31 February. A good
    // beginning must not be enough for the text to be accepted.
    EXPECT_EQ(Run("import Home " + Dir() + pw,
                  "/optionviewmode 1\r\n/Item 1 0\r\nChangeDateTime 31 2 2004 0 0 0\r\n")
                  .status,
              1);
    // The text itself is acceptable here, so the wrong password is what stops the import.
    EXPECT_EQ(
        Run("import Home " + Dir() + " --password-file " + Dir() + "/wrong", "/optionviewmode 3\r\n").status,
        1);
    EXPECT_EQ(ReadBytes(dir_ / "tarnb0.dat"), before);

    // Line feeds alone are used on purpose. The lines read back below carry no line endings, so
    // input without carriage returns is split as well.
    const std::string text = "/optionviewmode 3\n/Item 1 0\nName imported\n/End\n";
    EXPECT_EQ(Run("import Home " + Dir() + pw, text).status, 0) << err_;
    TStringList lines;
    const TDecodedBase read = testing::ReadBase(dir_ / "tarnb0.dat", "master", lines);
    // Asserted and not just expected because the next lines use the format and the lines, which
    // mean something only after a successful decode.
    ASSERT_TRUE(read.Decoded) << read.Decoded.Reason;
    EXPECT_EQ(read.Format->Name(), GetParam()->Name());  // the base keeps its format
    EXPECT_EQ(lines, (TStringList{"/optionviewmode 3", "/Item 1 0", "Name imported", "/End"}));
}

TEST_F(Cli, ShowReadsABaseTheWindowHasOpenAndSaysWhyItCannot) {
    const std::string pw = " --password-file " + Dir() + "/pw";
    std::optional<TBaseLock> open = TBaseLock::TryAcquire(dir_ / "tarnb0.dat");  // as the window holds it
    // Without the lock really held, the run below would prove nothing about reading beside an open
    // window.
    ASSERT_TRUE(open);
    // Saves replace the file atomically: reading needs no lock.
    EXPECT_EQ(Run("show Home " + Dir() + pw).status, 0) << err_;
    // The lock is given back first, so that the failure provoked next can come only from the
    // file's permissions.
    open->Release();
    // A base file that exists but cannot be read is no wrong password.
    std::filesystem::permissions(dir_ / "tarnb0.dat", std::filesystem::perms::none);
    if (::access((dir_ / "tarnb0.dat").c_str(), R_OK) != 0) {  // root reads it anyway
        EXPECT_EQ(Run("show Home " + Dir() + pw).status, 1);
        EXPECT_NE(err_.find("Permission denied"), std::string::npos) << err_;
    }
    const auto readWrite = std::filesystem::perms::owner_read | std::filesystem::perms::owner_write;
    // Permissions are restored and the same command must work again, which shows that the refusal
    // came from them and changed nothing in the base.
    std::filesystem::permissions(dir_ / "tarnb0.dat", readWrite);
    EXPECT_EQ(Run("show Home " + Dir() + pw).status, 0) << err_;
    // Neither the lock taken by the test nor the show commands may leave a lock file behind.
    EXPECT_FALSE(std::filesystem::exists(TBaseLock::LockFileFor(dir_ / "tarnb0.dat")));
}

// A deep base shows with the indentation held at a few levels and the level written out; one deeper
// than the window can show is refused by show and import alike, with the reason.
TEST_F(Cli, DeepBasesShowLinearlyOrAreRefused) {
    const std::string pw = " --password-file " + Dir() + "/pw";
    // The deepest base that is still accepted, 1000 levels by the message checked further down.
    // Both sides of the limit are tested: this one must show, one level more must not.
    testing::WriteBase(dir_ / "tarnb0.dat", NestedBaseText(kMaxNodeLevel), "master");
    TRun run = Run("show Home " + Dir() + pw);
    ASSERT_EQ(run.status, 0) << err_;
    // At two spaces a level, 32 columns is the indentation of level 16. Deeper lines stay there
    // and name their level in brackets instead, here [1000].
    const std::string deepest = std::string(32, ' ') + "[1000] Deep | diver | *****\n";
    EXPECT_EQ(run.out.substr(run.out.size() - deepest.size()), deepest);
    EXPECT_NE(run.out.find("\n    Folder 2/\n"), std::string::npos);  // shallow levels as before
    // Allows 64 bytes a level, 64000 in all. Two further spaces on each level would need 2 * (1 +
    // 2 + ... + 1000) = 1001000 bytes for the indentation alone, so growth with the square of the
    // depth cannot pass.
    EXPECT_LT(run.out.size(), std::size_t(kMaxNodeLevel) * 64);

    const std::string before = ReadBytes(dir_ / "tarnb0.dat");
    TStringList tooDeep = NestedBaseText(kMaxNodeLevel + 1);
    std::string text;
    for (const std::string& line : tooDeep) text += line + "\n";
    EXPECT_EQ(Run("import Home " + Dir() + pw, text).status, 1);
    EXPECT_NE(err_.find("nest more than 1000 levels deep"), std::string::npos) << err_;
    EXPECT_EQ(ReadBytes(dir_ / "tarnb0.dat"), before);
    // Written by the test helper because import refuses this text. Show thus meets the limit in a
    // stored base, not just in incoming text.
    testing::WriteBase(dir_ / "tarnb0.dat", tooDeep, "master");
    run = Run("show Home " + Dir() + pw);
    EXPECT_EQ(run.status, 1);
    // The depth must be found out before the first line is printed, otherwise a partial tree would
    // stand here.
    EXPECT_EQ(run.out, "");
    EXPECT_NE(err_.find("nest more than 1000 levels deep"), std::string::npos) << err_;
}

TEST_F(Cli, ImportRefusesABaseTheProgramHasOpen) {
    const std::string before = ReadBytes(dir_ / "tarnb0.dat");
    const std::string pw = " --password-file " + Dir() + "/pw";
    std::optional<TBaseLock> open = TBaseLock::TryAcquire(dir_ / "tarnb0.dat");  // as the window holds it
    ASSERT_TRUE(open);
    for (const std::string base : {"Home", "tarnb0.dat"}) {
        // The message names the base "Home" even when the command gave the file name, so both ways
        // of naming it must lead to the same lock.
        EXPECT_EQ(Run("import " + base + " " + Dir() + pw, "/optionviewmode 3\r\n").status, 1);
        EXPECT_NE(err_.find("\"Home\" is open in Tarnwick"), std::string::npos) << err_;
    }
    EXPECT_EQ(ReadBytes(dir_ / "tarnb0.dat"), before);
    open->Release();
    // The same command succeeds once the lock is gone, which proves that the lock was the one
    // reason for the refusals above.
    EXPECT_EQ(Run("import Home " + Dir() + pw, "/optionviewmode 3\r\n").status, 0) << err_;
    EXPECT_FALSE(std::filesystem::exists(TBaseLock::LockFileFor(dir_ / "tarnb0.dat")));
}

TEST_F(Cli, ImportsOtherManagersFilesAsNewRecordsAndSavesThem) {
    const std::string pw = " --password-file " + Dir() + "/pw";
    // Opens a single quote that the caller closes after the file name, as in chrome.csv' below. A
    // use that forgets the closing quote breaks the whole command line.
    const std::string fixtures = std::string("'") + TARNWICK_CORE_FIXTURES + "/interchange/";
    TRun run = Run("import-csv Home " + fixtures + "chrome.csv' " + Dir() + pw);
    EXPECT_EQ(run.status, 0) << err_;
    EXPECT_EQ(run.out, "Imported 2 records, 0 new folders and 0 history entries.\n");
    // Here "-" stands where the file name goes, so the XML is read from standard input while the
    // password comes from its file.
    run = Run("import-xml Home - " + Dir() + pw,
              ReadBytes(std::string(TARNWICK_CORE_FIXTURES) + "/interchange/keepass.xml"));
    EXPECT_EQ(run.status, 0) << err_;
    // Checks the merged base: the stored record is untouched and comes first, then the CSV
    // records, then what the XML brought, including an empty folder. The & and < appear plain,
    // although XML text has to escape them, so they were decoded on the way in.
    EXPECT_EQ(Run("show Home " + Dir() + pw + " --show-passwords").out,
              "\"Home\"\n  Mail/\n    Webmail | alice | hunter2\n"
              "  example.com | carol | hunter2\n  https://nameless.example | dave | x\n"
              "  Top & first | erin | <pw>\n  Work/\n    VPN/\n      Gateway | frank | gw\n    Empty/\n");
}

TEST_F(Cli, ImportOfABrokenFileNamesTheLineAndAddsNothing) {
    const std::string before = ReadBytes(dir_ / "tarnb0.dat");
    const std::string pw = " --password-file " + Dir() + "/pw";
    EXPECT_EQ(Run("import-csv Home - " + Dir() + pw, "title,password\na,b\n\"open\n").status, 1);
    EXPECT_NE(err_.find("line 3: a quoted field is not closed; nothing was imported"), std::string::npos)
        << err_;
    EXPECT_EQ(Run("import-xml Home - " + Dir() + pw, "<KeePassFile><Root>").status, 1);
    EXPECT_NE(err_.find("nothing was imported"), std::string::npos) << err_;
    EXPECT_EQ(ReadBytes(dir_ / "tarnb0.dat"), before);
    std::optional<TBaseLock> open = TBaseLock::TryAcquire(dir_ / "tarnb0.dat");  // as the window holds it
    // A well-formed CSV this time, so the held lock is the cause of the refusal.
    EXPECT_EQ(Run("import-csv Home - " + Dir() + pw, "title\nx\n").status, 1);
    EXPECT_NE(err_.find("is open in Tarnwick"), std::string::npos) << err_;
    EXPECT_EQ(ReadBytes(dir_ / "tarnb0.dat"), before);
}

// An export only reads the base, so the lock held through the whole loop must not stop it. The
// tool also has to warn on standard error that the file is unencrypted.
TEST_F(Cli, ExportsWriteFilesOnlyTheOwnerCanReadAlsoWhileTheWindowHasTheBase) {
    const std::string pw = " --password-file " + Dir() + "/pw";
    std::optional<TBaseLock> open = TBaseLock::TryAcquire(dir_ / "tarnb0.dat");  // as the window holds it
    for (const std::string format : {"csv", "xml"}) {
        const auto file = dir_ / ("out." + format);
        // The target exists beforehand and is readable by others (mode 0604). A plain overwrite
        // would keep that mode; the export must end with 0600.
        WriteBytes(file, "old");
        std::filesystem::permissions(file, std::filesystem::perms::owner_read |
                                               std::filesystem::perms::owner_write |
                                               std::filesystem::perms::others_read);
        EXPECT_EQ(Run("export-" + format + " Home '" + file.string() + "' " + Dir() + pw).status, 0) << err_;
        EXPECT_NE(err_.find("holds every password of the base in the clear"), std::string::npos) << err_;
        struct stat info {};
        ASSERT_EQ(::stat(file.c_str(), &info), 0);
        // The mask keeps the nine permission bits and drops the file type, which st_mode holds
        // too.
        EXPECT_EQ(info.st_mode & 0777, 0600u) << format;
        EXPECT_NE(ReadBytes(file).find("hunter2"), std::string::npos);
    }
    // rfind with position 0 can match only at the very start, so a result of 0 means "begins
    // with". The three commas after hunter2 stand for empty notes, modification and creation
    // fields.
    EXPECT_EQ(
        ReadBytes(dir_ / "out.csv")
            .rfind("Group,Title,Username,Password,Notes,Modified,Created\r\nMail,Webmail,alice,hunter2,,,",
                   0),
        0u);
}

// The records commands on a strong base: its own password limit, its format kept by an import, its
// records read by an export, and a wrong password refused without a write.
TEST_F(Cli, ImportAndExportOfRecordsKeepAStrongBaseStrong) {
    const std::string password(60, 'k');  // past what a classic base takes
    const std::unique_ptr<TBaseFormat> strong = MakeStrongFormat({1, 8});
    // Encoded by the test itself, because the fixture's base is a classic one and 60 bytes is more
    // than the 56 its cipher takes.
    WriteBytes(dir_ / "tarnb0.dat", strong->EncodeText(JoinLines(text_), *strong->NewState(password)));
    WriteBytes(dir_ / "pw-long", password + "\n");
    const std::string pw = " --password-file " + Dir() + "/pw-long";
    const std::string chrome = std::string(" '") + TARNWICK_CORE_FIXTURES + "/interchange/chrome.csv' ";

    const std::string before = ReadBytes(dir_ / "tarnb0.dat");
    // pw holds "master", which is wrong for this base. The strong format reports a wrong password
    // and a damaged file with the same words, unlike the "Wrong Password !" of the classic one.
    EXPECT_EQ(Run("import-csv Home" + chrome + Dir() + " --password-file " + Dir() + "/pw").status, 1);
    EXPECT_EQ(err_, "tarnwick-cli: wrong password or damaged file\n");
    EXPECT_EQ(ReadBytes(dir_ / "tarnb0.dat"), before);

    TRun run = Run("import-csv Home" + chrome + Dir() + pw);
    ASSERT_EQ(run.status, 0) << err_;
    const std::string after = ReadBytes(dir_ / "tarnb0.dat");
    // The magic at the start identifies the format, so an import that rewrote the base as classic
    // would fail here. The next check looks for an imported name lying unencrypted in the file.
    EXPECT_EQ(after.substr(0, kStrongMagic.size()), kStrongMagic);
    EXPECT_EQ(after.find("carol"), std::string::npos);
    run = Run("export-csv Home - " + Dir() + pw);
    ASSERT_EQ(run.status, 0) << err_;
    EXPECT_NE(run.out.find("Mail,Webmail,alice,hunter2"), std::string::npos) << run.out;
    // The comma in front is an empty group: the imported record lies at the top of the base, while
    // the older one is in "Mail".
    EXPECT_NE(run.out.find(",example.com,carol,hunter2"), std::string::npos) << run.out;
}

// An export named over the base itself (FILE mistaken for the base file), the catalogue or a link to
// either would leave the passwords in the clear where the base was: refused before the password is read.
TEST_F(Cli, ExportsNeverReplaceTheProgramsOwnFiles) {
    TTempDir outside;
    // The link lies outside the program directory, so comparing folder or file names would not
    // catch it; the target has to be resolved to the file it leads to.
    std::filesystem::create_symlink(dir_ / "tarnb0.dat", outside / "linked.csv");
    const std::string base = ReadBytes(dir_ / "tarnb0.dat"), catalogue = ReadBytes(dir_ / "users.dat");
    const std::string pw = " --password-file " + Dir() + "/pw";
    for (const std::string command : {"export-csv", "export-xml"}) {
        for (const std::filesystem::path& target :
             {dir_ / "tarnb0.dat", dir_ / "users.dat", outside / "linked.csv"}) {
            EXPECT_EQ(Run(command + " Home '" + target.string() + "' " + Dir() + pw).status, 1) << target;
            EXPECT_NE(err_.find("a file Tarnwick keeps its bases in"), std::string::npos) << err_;
        }
    }
    EXPECT_EQ(ReadBytes(dir_ / "tarnb0.dat"), base);
    EXPECT_EQ(ReadBytes(dir_ / "users.dat"), catalogue);
    // An existing file that is not one of the program's may be replaced. The refusal rests on
    // which file it is, not on something being there already.
    WriteBytes(outside / "old.csv", "an earlier export");
    ASSERT_EQ(Run("export-csv Home '" + (outside / "old.csv").string() + "' " + Dir() + pw).status, 0)
        << err_;
    EXPECT_NE(ReadBytes(outside / "old.csv").find("hunter2"), std::string::npos);
}

// A killed import leaves its temporary; the next import of that base, holding its lock, removes it.
TEST_F(Cli, ImportRemovesTheTemporariesDeadImportsLeftOfItsBase) {
    // A child that exits at once and is then reaped yields a process id that belonged to a real
    // process and is now gone, which a made-up number could not promise.
    pid_t dead = ::fork();
    if (dead == 0) ::_exit(0);
    ::waitpid(dead, nullptr, 0);
    const std::string stale = "tarnb0.dat.tmp" + std::to_string(dead) + "-1";
    // Both must survive: the first carries the id of this test, which is running, and the second
    // belongs to another base, whose lock the import does not hold.
    const std::vector<std::string> kept = {"tarnb0.dat.tmp" + std::to_string(::getpid()) + "-1",  // at work
                                           "tarnb1.dat.tmp" + std::to_string(dead) + "-1"};  // not locked
    const std::string import = "import Home " + Dir() + " --password-file " + Dir() + "/pw";
    {
        // Lives until the end of this block. Leaving it releases the lock, and the import after
        // the block depends on that.
        std::optional<TBaseLock> open = TBaseLock::TryAcquire(dir_ / "tarnb0.dat");  // as the window does
        WriteBytes(dir_ / stale, "half a base");
        for (const std::string& name : kept) WriteBytes(dir_ / name, "x");
        // The import is refused for the lock, and a refused import must not tidy up either:
        // without the lock it cannot know that the temporary is unused.
        EXPECT_EQ(Run(import, "/optionviewmode 3\r\n").status, 1);
        EXPECT_TRUE(std::filesystem::exists(dir_ / stale)) << "removed without the base's lock";
    }
    EXPECT_EQ(Run(import, "/optionviewmode 3\r\n").status, 0) << err_;
    EXPECT_FALSE(std::filesystem::exists(dir_ / stale));
    for (const std::string& name : kept) EXPECT_TRUE(std::filesystem::exists(dir_ / name)) << name;
}

TEST_F(Cli, WrongUsageExitsWithTwo) {
    // Covers a missing command, an unknown one, missing or surplus arguments, an unknown option,
    // an option of another command, an option without its value and a number out of range. Import
    // with --password-file - is among them because the text already comes from standard input.
    for (const std::string args :
         {"", "frobnicate", "export", "list a b", "show Home --bogus", "export Home --show-passwords",
          "import Home --password-file -", "export Home --password-file", "generate --words 99"}) {
        // Status 2 is kept for a command line that cannot be understood; a command that was
        // understood and failed gives 1.
        EXPECT_EQ(Run(args).status, 2) << args;
        // The reason on one line, then where the help is.
        const std::size_t lineEnd = err_.find('\n');
        ASSERT_NE(lineEnd, std::string::npos) << args;
        EXPECT_EQ(err_.rfind("tarnwick-cli: ", 0), 0u) << args << ": " << err_;
        // Everything after the first line end must be exactly the hint, so a reason that ran over
        // two lines fails here.
        EXPECT_EQ(err_.substr(lineEnd + 1), "Try 'tarnwick-cli --help'\n") << args << ": " << err_;
    }
    EXPECT_EQ(Run("--help").status, 0);
}

// Each write to /dev/full fails with "No space left on device". Short output such as --version can
// sit in a stream buffer until it is flushed, so a tool that did not look at the result of the
// last flush would exit with 0.
TEST_F(Cli, OutputThatCannotBeWrittenFailsAndSaysWhy) {
    const std::string pw = " --password-file " + Dir() + "/pw";
    for (const std::string& args :
         std::vector<std::string>{"export Home " + Dir() + pw, "show Home --show-passwords " + Dir() + pw,
                                  "list " + Dir(), "generate", "--help", "--version"}) {
        EXPECT_EQ(Run(args + " > /dev/full").status, 1) << args;
        EXPECT_EQ(err_, "tarnwick-cli: cannot write to standard output: No space left on device\n") << args;
    }
}

// A password line is read up to 4096 bytes and no further, from a file and from standard input alike.
TEST_F(Cli, PasswordLinesAreBoundedAt4096Bytes) {
    const std::string export_ = "export Home " + Dir() + " --password-file ";
    const std::string tooLongForABase = "the master password is 4096 bytes long";
    const std::string noLine = "has no line of at most 4096 bytes";
    // The two lengths meet at the bound, with the line end not counted. 4096 bytes are read whole
    // and then refused as too long for a base; with 4097 there is no acceptable line at all. Said
    // refers to the strings above, which outlive the table.
    const struct {
        std::size_t Length;
        const std::string& Said;
    } cases[] = {{4096, tooLongForABase}, {4097, noLine}};
    for (const auto& c : cases) {
        const std::string line = std::string(c.Length, 'p') + "\n";
        WriteBytes(dir_ / "long", line);
        EXPECT_EQ(Run(export_ + Dir() + "/long").status, 1) << c.Length;
        EXPECT_NE(err_.find(c.Said), std::string::npos) << c.Length << ": " << err_;
        EXPECT_EQ(Run(export_ + "-", line).status, 1) << c.Length;
        EXPECT_NE(err_.find(c.Said), std::string::npos) << c.Length << " on standard input: " << err_;
    }
}

TEST_F(Cli, MasterPasswordsPastTheCipherLimitAreNamedAsSuch) {
    TTempDir fresh;
    const std::string into = " '" + fresh.Path().string() + "' --password-file " + Dir() + "/long";
    const std::string text = "/optionviewmode 3\r\n";
    // 56 bytes is the cipher's whole key; a letter outside ASCII counts its bytes.
    WriteBytes(dir_ / "long", std::string(56, 'k') + "\n");
    // An empty file counts as a base that opens under any password, so the import can set the
    // 56-byte one.
    WriteBytes(fresh / "new.dat", "");
    EXPECT_EQ(Run("import new.dat" + into, text).status, 0) << err_;
    EXPECT_EQ(Run("export new.dat" + into).out, text) << err_;
    // Both are 57 bytes long. The second has only 56 characters, 55 letters and an é that takes
    // two bytes in UTF-8, so counting characters would let it pass.
    for (const std::string& longer : {std::string(57, 'k'), std::string(55, 'k') + "\xc3\xa9"}) {
        WriteBytes(dir_ / "long", longer + "\n");
        for (const std::string command : {"export new.dat", "show new.dat", "import new.dat"}) {
            EXPECT_EQ(Run(command + into, text).status, 1) << command;
            EXPECT_EQ(err_,
                      "tarnwick-cli: the master password is 57 bytes long; a base takes at most 56 bytes\n")
                << command;
        }
        // Home has another password, yet the length is what must be reported: telling the user the
        // password is wrong would send them looking for a typing error.
        EXPECT_EQ(Run("export Home " + Dir() + " --password-file " + Dir() + "/long").status, 1);
        EXPECT_EQ(err_.find("Wrong Password"), std::string::npos) << err_;
    }
}

TEST_F(Cli, ImportWritesOnlyBasesNeverTheProgramsOwnFiles) {
    // Empty files: an empty base file opens under any password, so only the name can refuse them.
    TTempDir fresh;
    // The catalogue, the program's lock, a base's lock, an import's temporary and the help file.
    // Two of them begin with a base's file name, so testing the beginning of the name would not
    // sort them out.
    const std::string names[] = {"users.dat", "tarnwick.lock", "tarnb0.dat.lock", "tarnb0.dat.tmp12-345",
                                 "help.chm"};
    for (const std::string& name : names) WriteBytes(fresh / name, "");
    const std::string into = " '" + fresh.Path().string() + "' --password-file " + Dir() + "/pw";
    const std::string text = "/optionviewmode 3\r\n";
    for (const std::string& name : names) {
        EXPECT_EQ(Run("import " + name + into, text).status, 1) << name;
        EXPECT_NE(err_.find("is a file of the program"), std::string::npos) << name << ": " << err_;
        EXPECT_EQ(ReadBytes(fresh / name), "") << name;
    }
    // Also through a catalogue entry that names one, to read or to write.
    TTempDir listed;
    TNodeTree catalogue;
    // The entry makes a protected name reachable through a harmless display name, so the check
    // must be made on the resolved file and not on what the user typed.
    testing::AddCatalogueEntry(catalogue, "Lock", "tarnwick.lock");
    SaveBase(listed.Path(), catalogue);
    WriteBytes(listed / "tarnwick.lock", "");
    for (const std::string command : {"export", "import"}) {
        EXPECT_EQ(
            Run(command + " Lock '" + listed.Path().string() + "' --password-file " + Dir() + "/pw", text)
                .status,
            1);
        EXPECT_NE(err_.find("\"tarnwick.lock\" is a file of the program"), std::string::npos) << err_;
    }
    EXPECT_EQ(ReadBytes(listed / "tarnwick.lock"), "");
    // A mistyped display name is no new file.
    EXPECT_EQ(Run("import Hmoe " + Dir() + " --password-file " + Dir() + "/pw", text).status, 1);
    EXPECT_NE(err_.find("no base \"Hmoe\""), std::string::npos) << err_;
    EXPECT_FALSE(std::filesystem::exists(dir_ / "Hmoe"));
    std::size_t files = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(fresh.Path())) ++files;
    // The five files made above and nothing else: the refused imports left no lock files or
    // temporaries.
    EXPECT_EQ(files, std::size(names));

    // What may be written: a catalogue entry whose file is still missing, and an existing base file.
    const std::string pw = " --password-file " + Dir() + "/pw";
    // Named by its file because "Twin" stands for two entries. The catalogue lists it, so the
    // import may create it.
    EXPECT_EQ(Run("import tarnb1.dat " + Dir() + pw, text).status, 0) << err_;
    // A base the catalogue does not list. It can be imported into because it exists already and
    // opens under the password.
    std::filesystem::copy_file(dir_ / "tarnb0.dat", dir_ / "spare.dat");
    EXPECT_EQ(Run("import spare.dat " + Dir() + pw, text).status, 0) << err_;
    for (const char* file : {"tarnb1.dat", "spare.dat"}) {
        TStringList lines;
        ASSERT_TRUE(testing::ReadBase(dir_ / file, "master", lines).Decoded) << file;
        EXPECT_EQ(lines, TStringList{"/optionviewmode 3"}) << file;
    }
}

TEST_F(Cli, ImportRefusesATextWithAZeroByte) {
    const std::string before = ReadBytes(dir_ / "tarnb0.dat");
    // The zero is added as a character of its own, since a literal would be cut off there. Its
    // offset is 19 bytes for the first line, 11 for the second and 6 for "Name a", together 36.
    const std::string text = std::string("/optionviewmode 3\r\n/Item 1 0\r\nName a") + '\0' + "b\r\n/End\r\n";
    EXPECT_EQ(Run("import Home " + Dir() + " --password-file " + Dir() + "/pw", text).status, 1);
    EXPECT_NE(err_.find("zero byte at offset 36"), std::string::npos) << err_;
    EXPECT_EQ(ReadBytes(dir_ / "tarnb0.dat"), before);
}

TEST_F(Cli, MissingFoldersBasesAndPasswordFilesAreNamed) {
    // 5000 bytes without a line end, more than the 4096 that are searched for one.
    WriteBytes(dir_ / "long", std::string(5000, 'a'));
    std::filesystem::create_directory(dir_ / "shared");
    // Set in a separate step because the mode given when a folder is created is reduced by the
    // umask, which normally takes away the write permission this case needs.
    std::filesystem::permissions(dir_ / "shared", std::filesystem::perms::all);
    const std::string pw = " --password-file " + Dir() + "/pw";
    // Pairs a command line with a part of the message it must give. /dev/zero would supply bytes
    // without end and has no line, so it must be turned down as a device.
    const std::pair<std::string, std::string> cases[] = {
        {"list /nonexistent", "the folder /nonexistent does not exist"},
        {"list " + Dir() + "/pw", "/pw is not a folder"},
        {"list " + Dir() + "/shared", "other users may write in the folder"},
        {"show Home /nonexistent" + pw, "the folder /nonexistent does not exist"},
        {"show tarnb1.dat " + Dir() + pw, "/tarnb1.dat of the base \"Twin\" does not exist"},
        {"export nothing.dat " + Dir() + pw, "no base \"nothing.dat\""},
        {"show Home " + Dir() + " --password-file /etc", "the password file /etc is a folder"},
        {"show Home " + Dir() + " --password-file " + Dir() + "/nothing", "/nothing does not exist"},
        {"show Home " + Dir() + " --password-file /dev/zero", "the password file /dev/zero is a device"},
        {"show Home " + Dir() + " --password-file " + Dir() + "/long", "/long has no line of at most 4096"},
    };
    for (const auto& [args, message] : cases) {
        EXPECT_EQ(Run(args).status, 1) << args;
        EXPECT_NE(err_.find(message), std::string::npos) << args << ": " << err_;
        // None of these failures has to do with the password being wrong, and the message must not
        // suggest it.
        EXPECT_EQ(err_.find("Wrong Password"), std::string::npos) << args;
    }
}

// A pipe whose writer wrote its line and closed before the tool came to read it (a quick process
// substitution) is read, not waited on for a writer that has come and gone.
TEST(PasswordFile, APipeWhoseWriterHasGoneIsRead) {
    TTempDir dir;
    const std::filesystem::path fifo = dir / "password";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // Held open for reading, as the shell holds a substitution's pipe, so the line stays in it.
    const int holder = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(holder, 0);
    // The order of the two opens matters: opening a pipe for writing without blocking fails while
    // nobody has it open for reading.
    const int writer = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
    ASSERT_GE(writer, 0);
    // The seven bytes fit into the pipe's buffer, so the write returns although nothing has been
    // read yet. The writer is then closed, before the reading starts.
    ASSERT_EQ(::write(writer, "secret\n", 7), 7);
    ::close(writer);
    std::string password;
    // Runs on a thread of its own because a blocking open of a pipe with no writer would hang the
    // test. The main thread can then give up waiting and report it.
    auto reading = std::async(std::launch::async, [&] {
        std::istringstream in;
        cli::ReadPasswordFile(fifo.string(), in, password);
    });
    if (reading.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
        ::close(::open(fifo.c_str(), O_WRONLY));  // lets the waiting open go, so the test can end
        reading.wait();
        ADD_FAILURE() << "it waited for a second writer";
    }
    // Also rethrows what ReadPasswordFile may have thrown, which would otherwise stay hidden in
    // the future.
    reading.get();
    EXPECT_EQ(password, "secret");
    ::close(holder);
}

TEST(Visible, ControlsAndInvalidBytesAreWrittenAsEscapes) {
    // Valid UTF-8 passes unchanged, while control characters and bytes that form no valid
    // character become \xNN, byte by byte. Some literals are split in two because a hex escape
    // takes as many digits as follow: "\x9b31m" in one piece would read 9b31 as a single number.
    const std::pair<std::string, std::string> cases[] = {
        {"plain name", "plain name"},
        {"\x1b]0;owned\x07", "\\x1b]0;owned\\x07"},
        {"tab\there\r\n", "tab\\x09here\\x0d\\x0a"},
        {std::string("a\0b", 3), "a\\x00b"},
        {"del\x7f", "del\\x7f"},
        {"\x9b"
         "31m",
         "\\x9b31m"},  // a raw C1 byte
        {"\xc2\x9b"
         "31m",
         "\\xc2\\x9b31m"},  // C1 as UTF-8
        {"caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x94\x91", "caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x94\x91"},
        {"\xc0\xaf\xe0\x80\xaf", "\\xc0\\xaf\\xe0\\x80\\xaf"},  // overlong
        {"\xed\xa0\x80", "\\xed\\xa0\\x80"},                    // a surrogate
        {"cut \xe2\x82", "cut \\xe2\\x82"},
        {"\xff\xfe", "\\xff\\xfe"},
        {"C:\\x1b", "C:\\\\x1b"},  // a backslash cannot pass for an escape
    };
    for (const auto& [text, visible] : cases) EXPECT_EQ(cli::Visible(text), visible) << visible;
}

TEST_F(Cli, ListAndShowPrintNamesWithoutControlCharacters) {
    TNodeTree catalogue;
    TNode* entry = catalogue.AddChild(nullptr);
    entry->Record.Kind = nkBase;
    // Holds a terminal sequence and a tab. Printed raw, the first could clear the screen and the
    // second would look like the separator between name and file.
    entry->Record.Name = "Evil\x1b[2J\tX";
    entry->Record.Password = "tarnb0.dat";
    TNode* gone = catalogue.AddChild(nullptr);
    gone->Record.Kind = nkBase;
    gone->Record.Name = "Gone\x1b]0;x\x07";
    gone->Record.Password = "tarnb9\x9b.dat";
    SaveBase(dir_.Path(), catalogue);
    // The tab inside the name comes out as \x09, so the one real tab on a line still separates the
    // name from the file.
    EXPECT_EQ(Run("list " + Dir()).out,
              "Evil\\x1b[2J\\x09X\ttarnb0.dat\nGone\\x1b]0;x\\x07\ttarnb9\\x9b.dat\n");
    // Messages too: the base's missing file is named by the catalogue.
    EXPECT_EQ(Run("show 'Gone\x1b]0;x\x07' " + Dir() + " --password-file " + Dir() + "/pw").status, 1);
    EXPECT_NE(err_.find("/tarnb9\\x9b.dat of the base \"Gone\\x1b]0;x\\x07\" does not exist"),
              std::string::npos)
        << err_;

    // The same for what is inside a base: folder name, record name, user name and password each
    // carry a different control character.
    TNodeTree tree;
    TNode* root = tree.AddChild(nullptr);
    root->Record.Kind = nkBase;
    TNode* folder = tree.AddChild(root);
    folder->Record.Kind = nkFolder;
    folder->Record.ID = 1;
    folder->Record.Name = "F\x9b";
    TNode* record = tree.AddChild(folder);
    record->Record.Kind = nkPassword;
    record->Record.ID = 2;
    record->Record.Name = "R\x1b";
    record->Record.UserName = "u\x7f";
    record->Record.Password = "p\xc2\x9b";
    record->Record.Description = TStringList{};
    testing::WriteBase(dir_ / "tarnb0.dat", SavePasswords(tree, 1), "master");
    const TRun run = Run("show tarnb0.dat " + Dir() + " --show-passwords --password-file " + Dir() + "/pw");
    EXPECT_EQ(run.status, 0) << err_;
    // The heading is the catalogue's display name although the command gave the file name, so it
    // needs escaping as well.
    EXPECT_EQ(run.out, "\"Evil\\x1b[2J\\x09X\"\n  F\\x9b/\n    R\\x1b | u\\x7f | p\\xc2\\x9b\n");
}

// A pseudo-terminal the tool is started on, as from a shell.
class TTerminal {
public:
    TTerminal() {
        // Both ends stay open in the test. Because it holds the slave side too, the terminal's
        // settings can still be read after the tool has ended.
        if (::openpty(&master_, &slave_, nullptr, nullptr, nullptr) != 0) ADD_FAILURE() << "no pty";
    }
    ~TTerminal() {
        ::close(master_);
        ::close(slave_);
    }
    int Slave() const { return slave_; }
    // In a child: only the test holds the master side, so the terminal hangs up when the test ends.
    void LeaveToTest() const { ::close(master_); }
    // Echo is a setting of the terminal and not of a process, so the test sees through its own
    // descriptor what the tool has set.
    bool Echo() const {
        termios flags{};
        EXPECT_EQ(::tcgetattr(slave_, &flags), 0);
        return flags.c_lflag & ECHO;
    }
    // Bytes written to the master arrive as if typed. The terminal itself turns control characters
    // into signals, so "\x03" interrupts the foreground process group and is not delivered as
    // input.
    void Type(const std::string& keys) {
        ASSERT_EQ(::write(master_, keys.data(), keys.size()), ssize_t(keys.size()));
    }
    // Reads what the tool writes until text has come (false when it ends first).
    bool WaitFor(const std::string& text) {
        // Output can arrive in pieces, so it is gathered until the text is complete. The 20
        // seconds below apply to one wait for more output, not to the whole loop.
        while (seen_.find(text) == std::string::npos) {
            pollfd ready{master_, POLLIN, 0};
            if (::poll(&ready, 1, 20000) <= 0) return false;  // a guard against hanging, no expectation
            char buffer[256];
            const ssize_t got = ::read(master_, buffer, sizeof buffer);
            if (got <= 0) return false;
            seen_.append(buffer, static_cast<std::size_t>(got));
        }
        // Drops the output up to the end of the match, so waiting a second time for the same
        // prompt needs a newly printed one.
        seen_.erase(0, seen_.find(text) + text.size());
        return true;
    }
    const std::string& Seen() const { return seen_; }

private:
    int master_ = -1;
    int slave_ = -1;
    std::string seen_;
};

// The child side: makes the terminal the controlling one of a new session and runs the tool on it.
[[noreturn]] void ExecOnTerminal(const TTerminal& terminal, const std::string& dir) {
    // The session and its controlling terminal must be set up before this is called. The three
    // standard descriptors then become the terminal, and if the program cannot be started the
    // child leaves through _exit, so it does not go on running the parent's tests.
    terminal.LeaveToTest();
    const int slave = terminal.Slave();
    ::dup2(slave, 0);
    ::dup2(slave, 1);
    ::dup2(slave, 2);
    ::execl(TARNWICK_CLI_PATH, TARNWICK_CLI_PATH, "show", "Home", dir.c_str(), nullptr);
    ::_exit(127);
}

TEST_F(Cli, PasswordPromptGivesTheEchoBackOnEveryWayOut) {
    struct TWayOut {
        const char* What;
        std::string Keys;  // typed at the prompt, or
        int Signal;        // sent by another process
        int EndedBy;       // the signal that ends the tool, 0 for a normal end
    };
    const TWayOut ways[] = {
        {"Ctrl-C", "\x03", 0, SIGINT},  {"Ctrl-\\", "\x1c", 0, SIGQUIT}, {"SIGTERM", "", SIGTERM, SIGTERM},
        {"SIGHUP", "", SIGHUP, SIGHUP}, {"Ctrl-D", "\x04", 0, 0},
    };
    for (const TWayOut& way : ways) {
        // A new terminal for each case, so echo left off by one way out cannot affect the next.
        TTerminal terminal;
        const pid_t child = ::fork();
        if (child == 0) {
            ::setsid();
            ::ioctl(terminal.Slave(), TIOCSCTTY, 0);
            ExecOnTerminal(terminal, dir_.Path().string());
        }
        ASSERT_TRUE(terminal.WaitFor("Master password: ")) << way.What;
        // Checked as soon as the prompt is seen, so echo has to be off before the prompt is
        // printed; otherwise a fast typist's first letters would appear.
        EXPECT_FALSE(terminal.Echo()) << way.What;
        if (way.Signal)
            ::kill(child, way.Signal);
        else
            terminal.Type(way.Keys);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        // A tool ended by a signal must really die of it, not catch it and exit with a number, so
        // that the calling shell can tell an interrupt from a failure. Ctrl-D is a plain end of
        // input and gives status 1.
        if (way.EndedBy) {
            EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == way.EndedBy) << way.What << " " << status;
        } else {
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << way.What << " " << status;
        }
        EXPECT_TRUE(terminal.Echo()) << way.What;
    }
}

TEST_F(Cli, PasswordPromptStoppedByCtrlZLeavesTheShellItsEcho) {
    TTerminal terminal;
    // One pipe carries the shell's reports to the test, the other the test's permission to
    // continue. The test can thus look at the terminal while the tool is known to be stopped.
    int report[2], resume[2];
    ASSERT_EQ(::pipe(report), 0);
    ASSERT_EQ(::pipe(resume), 0);
    // A minimal job-control shell: the tool runs in a foreground group of its own, so it can stop.
    const pid_t shell = ::fork();
    if (shell == 0) {
        terminal.LeaveToTest();
        ::close(report[0]);
        ::close(resume[1]);
        ::setsid();
        ::ioctl(terminal.Slave(), TIOCSCTTY, 0);
        ::signal(SIGTTOU, SIG_IGN);
        // The shell ignores SIGTTOU by now, since it will hand the terminal back and forth from
        // the background and would be stopped for it. The tool resets that, because an ignored
        // signal stays ignored across exec. The process group is set on both sides of the fork, so
        // it does not matter which runs first.
        const pid_t tool = ::fork();
        if (tool == 0) {
            ::setpgid(0, 0);
            ::signal(SIGTTOU, SIG_DFL);
            ExecOnTerminal(terminal, dir_.Path().string());
        }
        ::setpgid(tool, tool);
        ::tcsetpgrp(terminal.Slave(), tool);
        // WUNTRACED, in the call that follows, makes waitpid return when the tool stops and not
        // only when it ends.
        int status = 0;
        ::waitpid(tool, &status, WUNTRACED);
        char stopped = WIFSTOPPED(status) ? 'S' : 'X';
        ::tcsetpgrp(terminal.Slave(), ::getpgrp());
        // Reports first, then blocks until the test has made its checks. If either pipe fails, the
        // shell leaves and the test's read ends instead of hanging.
        if (::write(report[1], &stopped, 1) != 1 || ::read(resume[0], &stopped, 1) != 1) ::_exit(1);
        ::tcsetpgrp(terminal.Slave(), tool);
        ::kill(-tool, SIGCONT);
        ::waitpid(tool, &status, 0);
        // Sends the exit status as one character, '0' for success and '1' for failure, or 'X' when
        // a signal ended the tool.
        const char code = WIFEXITED(status) ? static_cast<char>('0' + WEXITSTATUS(status)) : 'X';
        ::_exit(::write(report[1], &code, 1) == 1 ? 0 : 1);
    }
    ::close(report[1]);  // a read then ends when the shell does
    ::close(resume[0]);
    ASSERT_TRUE(terminal.WaitFor("Master password: "));
    EXPECT_FALSE(terminal.Echo());
    // Ctrl-Z, which the terminal turns into a stop signal for the tool's process group.
    terminal.Type("\x1a");
    char event = 0;
    ASSERT_EQ(::read(report[0], &event, 1), 1);
    EXPECT_EQ(event, 'S');
    // The shell has the terminal back at this point, so echo left off would hide whatever the user
    // types next.
    EXPECT_TRUE(terminal.Echo()) << "stopped at the prompt with echo off";

    // The value of the byte does not matter; its arrival lets the shell bring the tool to the
    // foreground and continue it.
    ASSERT_EQ(::write(resume[1], "c", 1), 1);
    ASSERT_TRUE(terminal.WaitFor("Master password: "));  // asked again once continued
    EXPECT_FALSE(terminal.Echo());
    terminal.Type("master\n");
    ASSERT_EQ(::read(report[0], &event, 1), 1);
    EXPECT_EQ(event, '0');
    // The shell has already reported the tool's end. Its output is still waiting in the terminal,
    // which the test's own descriptors keep open.
    EXPECT_TRUE(terminal.WaitFor("Webmail | alice | *****"));
    EXPECT_EQ(terminal.Seen().find("master"), std::string::npos);  // the password was not echoed
    EXPECT_TRUE(terminal.Echo());
    int status = 0;
    EXPECT_EQ(::waitpid(shell, &status, 0), shell);
    ::close(report[0]);
    ::close(resume[1]);
}

// What the tool leaves in its memory when it ends, searched by a library preloaded into it.
TEST_F(Cli, LeavesNoSecretInItsMemoryAtExit) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the sanitizer runtime must be the first library loaded";
#endif
    // Passwords of every length up to past a few cipher blocks, each its own secret: the last ones read
    // are those a stack buffer of the cipher or the reader still holds whole.
    std::vector<std::string> secrets = {"Zq7#kX9w", "a-long-password-that-no-small-buffer-holds-9f3e",
                                        "the-master-password-of-the-exit-scan-7Qx-long"};
    const std::string letters = "qwertyuiopasdfghjkzxcvbnm";
    for (std::size_t i = 0; i < 40; ++i) {
        // Gives lengths from 9 (4 + 5) to 48 (4 + 44). The number in front makes each one unique,
        // and the letters are picked in steps of three: i = 0 takes positions 0, 3, 6, 9 and 12
        // and yields "S10#qrupd".
        std::string password = "S" + std::to_string(10 + i) + "#";
        for (std::size_t k = 0; k < 5 + i; ++k) password += letters[(i * 7 + k * 3) % letters.size()];
        secrets.push_back(password);
    }
    TNodeTree tree;
    TNode* root = tree.AddChild(nullptr);
    root->Record.Kind = nkBase;
    for (std::size_t i = 0; i < 40; ++i) {
        TNode* record = tree.AddChild(root);
        record->Record.Kind = nkPassword;
        record->Record.ID = static_cast<int>(i + 1);
        record->Record.Name = "r" + std::to_string(i);
        // The first three secrets have places of their own: the history password, the note and the
        // master password. The forty generated ones start at index 3.
        record->Record.Password = secrets[3 + i];
        record->Record.Description = TStringList{std::string("note ") + secrets[1]};
        record->Record.History.emplace_back();
        record->Record.History.back().Password = secrets[0];
    }
    const std::string text = JoinLines(SavePasswords(tree, 1));
    testing::WriteBase(dir_ / "tarnb0.dat", SplitLines(text), secrets[2]);
    WriteBytes(dir_ / "master", secrets[2] + "\n");

    std::string joined;
    // One secret to a line. The list is put between single quotes for the shell, so no secret may
    // contain one.
    for (const std::string& secret : secrets) joined += (joined.empty() ? "" : "\n") + secret;
    // Assignments in front of a command apply to that command alone, so the library is loaded into
    // the tool and not into the shell that starts it. Run() cannot be used because it puts the
    // program's path first.
    const std::string scan = "TARNWICK_SCAN_SECRETS='" + joined + "' TARNWICK_SCAN_REPORT='" +
                             (dir_ / "report").string() + "' LD_PRELOAD='" + TARNWICK_EXIT_SCAN_PATH + "' ";
    const std::string pw = " " + Dir() + " --password-file " + Dir() + "/master";
    // Covers the ways a secret passes through: text read and written by import, text decoded for
    // export and show, and a password from a file or from standard input.
    const std::pair<std::string, std::string> commands[] = {
        {"import Home" + pw, text},
        {"export Home" + pw, ""},
        {"show Home --show-passwords" + pw, ""},
        {"show Home --password-file -  " + Dir(), secrets[2] + "\n"},
    };
    for (const auto& [args, input] : commands) {
        // An old report is removed first, so that finding one afterwards proves the scan ran in
        // this round. An empty report means no secret was found.
        std::filesystem::remove(dir_ / "report");
        WriteBytes(dir_ / "stdin", input);
        const std::string command = scan + "'" + TARNWICK_CLI_PATH + "' " + args + " < '" +
                                    (dir_ / "stdin").string() + "' > /dev/null 2>'" +
                                    (dir_ / "stderr").string() + "'";
        const int status = std::system(command.c_str());
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
            << args << ": " << ReadBytes(dir_ / "stderr");
        ASSERT_TRUE(std::filesystem::exists(dir_ / "report")) << args << ": the scan did not run";
        EXPECT_EQ(ReadBytes(dir_ / "report"), "") << args;
    }

    // The master password typed at the prompt.
    std::filesystem::remove(dir_ / "report");
    TTerminal terminal;
    const pid_t child = ::fork();
    if (child == 0) {
        ::setsid();
        ::ioctl(terminal.Slave(), TIOCSCTTY, 0);
        ::setenv("TARNWICK_SCAN_SECRETS", joined.c_str(), 1);
        ::setenv("TARNWICK_SCAN_REPORT", (dir_ / "report").c_str(), 1);
        ::setenv("LD_PRELOAD", TARNWICK_EXIT_SCAN_PATH, 1);
        // The variables were set in the child just before, and exec hands them on to the tool. The
        // test's own environment stays as it was.
        ExecOnTerminal(terminal, dir_.Path().string());
    }
    ASSERT_TRUE(terminal.WaitFor("Master password: "));
    terminal.Type(secrets[2] + "\n");
    int status = 0;
    // The report is written as the tool ends, so the process must be waited for before the file is
    // looked at.
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    ASSERT_TRUE(std::filesystem::exists(dir_ / "report")) << "the scan did not run";
    EXPECT_EQ(ReadBytes(dir_ / "report"), "") << "typed at the prompt";
}

}  // namespace
}  // namespace tarnwick

namespace tarnwick {
namespace {

TEST_F(Cli, ProtectConvertsBothWaysAndEveryCommandReadsEither) {
    const std::string pw = " --password-file " + Dir() + "/pw";
    TRun run = Run("protect Home " + Dir() + " --strong" + pw);
    ASSERT_EQ(run.status, 0) << err_;
    EXPECT_NE(err_.find("now in the strong format"), std::string::npos) << err_;
    const std::string strong = ReadBytes(dir_ / "tarnb0.dat");
    EXPECT_EQ(strong.substr(0, kStrongMagic.size()), kStrongMagic);
    EXPECT_EQ(strong.find("hunter2"), std::string::npos);

    // The conversion must leave the text itself unchanged, so the export equals the lines stored
    // at the start.
    EXPECT_EQ(Run("export Home " + Dir() + pw).out, JoinLines(text_));
    EXPECT_NE(Run("show Home " + Dir() + pw + " --show-passwords").out.find("Webmail | alice | hunter2"),
              std::string::npos);
    run = Run("show Home " + Dir() + " --password-file " + Dir() + "/wrong");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(err_, "tarnwick-cli: wrong password or damaged file\n");
    EXPECT_EQ(Run("protect Home " + Dir() + " --strong" + pw).status, 0);  // already: nothing written
    // Compared byte for byte with the first conversion, so even a rewrite of the same text in the
    // same format would probably show up here.
    EXPECT_EQ(ReadBytes(dir_ / "tarnb0.dat"), strong);

    // Import replaces the text and keeps the format.
    const std::string text = "/optionviewmode 2\r\n/Item 1 0\r\nName Bank\r\nPassword pin\r\n/End\r\n";
    WriteBytes(dir_ / "pw-import", "master\n");
    run = Run("import Home " + Dir() + " --password-file " + Dir() + "/pw-import", text);
    ASSERT_EQ(run.status, 0) << err_;
    EXPECT_EQ(ReadBytes(dir_ / "tarnb0.dat").substr(0, kStrongMagic.size()), kStrongMagic);
    EXPECT_EQ(Run("export Home " + Dir() + pw).out, text);

    // A changed byte is refused by every reader.
    std::string changed = ReadBytes(dir_ / "tarnb0.dat");
    // Flips a single bit in the middle of the file, leaving its length and the magic at the start
    // as they were. The copy goes into tarnb1.dat, so Home stays intact for the step after this.
    changed[changed.size() / 2] ^= 0x01;
    WriteBytes(dir_ / "tarnb1.dat", changed);
    for (const std::string command : {"export", "show", "protect"}) {
        // Protect needs to be told a target format. Without --classic it would fail as wrong usage
        // with status 2 and the damaged byte would not be reached.
        run = Run(command + " tarnb1.dat " + Dir() + pw + (command == "protect" ? " --classic" : ""));
        EXPECT_EQ(run.status, 1) << command;
        EXPECT_EQ(err_, "tarnwick-cli: wrong password or damaged file\n") << command;
    }

    // And back: the classic file of the same text, byte for byte as the classic writer makes it.
    run = Run("protect Home " + Dir() + " --classic" + pw);
    ASSERT_EQ(run.status, 0) << err_;
    EXPECT_EQ(ReadBytes(dir_ / "tarnb0.dat"),
              ClassicFormat().EncodeText(text, *ClassicFormat().NewState("master")));
}

TEST_F(Cli, ProtectRefusesWhatTheTargetCannotTake) {
    // Three errors of usage: no target format, both at once, and a format option given to a
    // command that takes none.
    EXPECT_EQ(Run("protect Home " + Dir() + " --password-file " + Dir() + "/pw").status, 2);
    EXPECT_EQ(Run("protect Home " + Dir() + " --strong --classic --password-file " + Dir() + "/pw").status,
              2);
    EXPECT_EQ(Run("show Home " + Dir() + " --strong --password-file " + Dir() + "/pw").status, 2);
    // A strong base under a 60-byte password cannot become classic: the cipher takes 56 bytes.
    const std::string longPassword(60, 'p');
    WriteBytes(dir_ / "long", longPassword + "\n");
    const auto cheap = MakeStrongFormat({1, 8});
    const std::string before = cheap->EncodeText(JoinLines(text_), *cheap->NewState(longPassword));
    WriteBytes(dir_ / "tarnb0.dat", before);
    const TRun run = Run("protect Home " + Dir() + " --classic --password-file " + Dir() + "/long");
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(err_.find("at most 56 bytes"), std::string::npos) << err_;
    // The password's length must be checked before the conversion writes, as a failure halfway
    // would cost the user the base.
    EXPECT_EQ(ReadBytes(dir_ / "tarnb0.dat"), before);
}

}  // namespace
}  // namespace tarnwick
