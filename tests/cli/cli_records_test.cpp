// tarnwick-cli's commands on bases and records, run as the real binary on a private program directory.
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <thread>

#include "cli/cli_path.h"
#include "common/base_files.h"
#include "common/files.h"
#include "common/tree_builder.h"
#include "core/edit/node_path.h"
#include "core/format/password_list.h"
#include "core/model/date_time.h"
#include "core/security/wiped_string.h"
#include "core/session/open_base.h"
#include "core/storage/catalogue.h"
#include "core/storage/program_lock.h"

namespace tarnwick {
namespace {

using testing::AddCatalogueEntry;
using testing::AddNode;
using testing::ReadBytes;
using testing::TTempDir;
using testing::WriteBytes;

struct TRun {
    int status;
    std::string out;
};

std::string Quote(const std::string& text) {
    std::string quoted = "'";
    // A single quote inside closes the quoting, stands escaped and opens it again: it's becomes
    // 'it'\''s'. An empty text becomes '', which the shell still passes on as an argument.
    for (const char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

class CliRecords : public ::testing::Test {
protected:
    void SetUp() override {
        // MakeSample encrypts its base with "master" and this file opens it, so the line end is
        // not taken as part of the password.
        WriteBytes(dir_ / "pw", "master\n");
        WriteBytes(dir_ / "wrong", "Master\n");
    }

    // The tool with --dir and the master password's file; stdin from input; env goes before it.
    TRun Run(const std::string& args, const std::string& input = "", const std::string& env = "") {
        WriteBytes(dir_ / "stdin", input);
        // The password file is given ahead of args so that a test can name another one there: the
        // later --password-file counts, as the tests with the files empty and wrong depend on.
        // args reaches the shell unquoted, which lets a test use $(printf ...).
        const std::string command = env + " " + Quote(testing::CliPath()) + " --dir " + Quote(Dir()) +
                                    " --password-file " + Quote(Dir() + "/pw") + " " + args + " < " +
                                    Quote(Dir() + "/stdin") + " 2>" + Quote(Dir() + "/stderr");
        FILE* pipe = ::popen(command.c_str(), "r");
        std::string out;
        char buffer[4096];
        for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
        const int status = ::pclose(pipe);
        // Complete only now that pclose has waited for the program. A later Run, also one inside
        // Ok, replaces it, so a test checks err_ before its next command.
        err_ = ReadBytes(dir_ / "stderr");
        return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, out};
    }
    // Runs and expects success.
    std::string Ok(const std::string& args, const std::string& input = "") {
        const TRun run = Run(args, input);
        EXPECT_EQ(run.status, 0) << args << "\n" << err_;
        return run.out;
    }
    std::string Dir() const { return dir_.Path().string(); }
    std::string Secret(const std::string& name, const std::string& value) {
        // The file is written while the argument string is being put together, thus before the
        // program starts. Two secrets of one command would need two names, as the second write
        // replaces the first.
        WriteBytes(dir_ / name, value + "\n");
        return " --new-password-file " + Quote(Dir() + "/" + name);
    }

    // A base, as the window may have made it, with one folder holding a record named "a/b" and two
    // records named "Twin", and an empty folder.
    void MakeSample() {
        TNodeTree tree;
        TNode* root = AddNode(tree, nullptr, nkBase, "");
        TNode* mail = AddNode(tree, root, nkFolder, "Mail");
        // The two Twins have the same path and differ in the user name, by which the message about
        // an ambiguous path tells them apart.
        AddNode(tree, mail, nkPassword, "Twin")->Record.UserName = "second";
        TNode* slash = AddNode(tree, mail, nkPassword, "a/b");
        slash->Record.UserName = "slash";
        slash->Record.Password = "one";
        AddNode(tree, mail, nkPassword, "Twin")->Record.UserName = "first";
        AddNode(tree, root, nkFolder, "Other");
        tree.OrderID();
        testing::WriteBase(dir_ / "tarnb0.dat", SavePasswords(tree, 2), "master");
        TNodeTree catalogue;
        AddCatalogueEntry(catalogue, "Home", "tarnb0.dat");
        SaveBase(dir_.Path(), catalogue);
    }

    TTempDir dir_;
    std::string err_;
};

// What the core reads from a base file: each node's path, kind, user name, password and history.
std::string CoreListing(const std::filesystem::path& file) {
    TNodeTree tree;
    TOpenBase base(tree);
    // A base that does not open gives a text no expected listing equals, so the comparison fails
    // with the reason in view.
    if (!base.Open(file, "Home", TWipedString(std::string("master")))) return "not opened";
    std::string listing;
    for (const TNode* n = tree.GetFirst(); n; n = tree.GetNext(n)) {
        const TPassNode& r = n->Record;
        // One line per node, with an empty field keeping its space: a folder comes out as "Mail 1
        // ". In the listing expected below the base itself has an empty path and kind 3, folders
        // have 1 and records 2.
        listing += NodePath(*n) + " " + std::to_string(r.Kind) + " " + r.UserName + " " + r.Password;
        for (const THistoryPass& h : r.History) {
            listing += " [" + h.UserName + " " + h.Password;
            for (const std::string& line : h.Reason) listing += " " + line;
            listing += "]";
        }
        listing += "\n";
    }
    return listing;
}

TEST_F(CliRecords, ANewUserGoesFromNothingToAFullBaseTheCoreReadsBack) {
    EXPECT_EQ(Ok("list"), "");
    Ok("create Home");
    EXPECT_EQ(Ok("list"), "Home\ttarnb0.dat\n");
    Ok("mkdir Home Mail");
    Ok("mkdir Home Mail/Work");
    Ok("add Home Mail/Work/Webmail --user bob --description 'first line' --description 'second'" +
       Secret("p1", "old secret"));
    // The password is random, so the checks below use its length, 16 and a line end making 17, and
    // then its value as get prints it.
    Ok("add Home Bank --user alice --generate --length 16");
    Ok("add Home Scratch");
    // The pair that was valid until now, bob and "old secret", goes into the history with this
    // reason; the checks on --field history and on the core's listing rest on it.
    Ok("edit Home Mail/Work/Webmail --user robert --reason 'left the team'" + Secret("p2", "new secret"));
    Ok("edit Home Mail/Work --name Job");
    Ok("mv Home Bank Mail");
    Ok("rm Home Scratch");

    EXPECT_EQ(Ok("ls Home -R"), "Mail/\nMail/Bank\nMail/Job/\nMail/Job/Webmail\n");
    EXPECT_EQ(Ok("ls Home Mail"), "Bank\nJob/\n");
    EXPECT_EQ(Ok("search Home ROBERT"), "Mail/Job/Webmail\n");
    EXPECT_EQ(Ok("search Home 'second'"), "Mail/Job/Webmail\n");  // a description line
    EXPECT_EQ(Ok("search Home 'secret'"), "");                    // never a password
    EXPECT_EQ(Ok("get Home Mail/Job/Webmail --field password"), "new secret\n");
    EXPECT_EQ(Ok("get Home Mail/Job/Webmail --field user"), "robert\n");
    EXPECT_EQ(Ok("get Home Mail/Job/Webmail --field description"), "first line\nsecond\n");
    const std::string history = Ok("get Home Mail/Job/Webmail --field history --show-passwords");
    EXPECT_NE(history.find("\tbob\told secret\tleft the team\n"), std::string::npos) << history;
    EXPECT_EQ(Ok("get Home Mail/Job/Webmail").find("new secret"), std::string::npos);  // only when asked
    EXPECT_EQ(Ok("get Home Mail/Bank --field password").size(), 17u);

    const std::string exported = Ok("export Home");
    EXPECT_NE(exported.find("robert"), std::string::npos);

    const std::string listing = CoreListing(dir_ / "tarnb0.dat");
    const std::string bank = Ok("get Home Mail/Bank --field password");
    EXPECT_EQ(listing,
              " 3  \n"
              "Mail 1  \n"
              "Mail/Bank 2 alice " +
                  bank.substr(0, 16) +
                  "\n"
                  "Mail/Job 1  \n"
                  "Mail/Job/Webmail 2 robert new secret [bob old secret left the team]\n");
}

TEST_F(CliRecords, CreateKeepsTheWindowsNameAndFileRules) {
    EXPECT_EQ(Run("create ''").status, 1);
    EXPECT_EQ(err_, "Field \"Name\" is Empty !\n");
    WriteBytes(dir_ / "empty", "\n");
    EXPECT_EQ(Run("create Home --password-file " + Quote(Dir() + "/empty")).status, 1);
    EXPECT_EQ(err_, "You have to Enter Password !\n");
    WriteBytes(dir_ / "tarnb0.dat", "someone's file");  // never emptied by a new base
    Ok("create Home");
    Ok("create Home --strong");
    // Number 0 is taken by a file that no catalogue entry names, so the new bases get 1 and 2.
    // Both may be called Home; from here on the file name picks one of them, as in "add tarnb2.dat
    // Web".
    EXPECT_EQ(Ok("list"), "Home\ttarnb1.dat\nHome\ttarnb2.dat\n");
    EXPECT_EQ(ReadBytes(dir_ / "tarnb0.dat"), "someone's file");
    Ok("add tarnb2.dat Web");
    EXPECT_EQ(Ok("ls tarnb2.dat"), "Web\n");
    EXPECT_EQ(Run("protect tarnb2.dat --strong").status, 0);
    EXPECT_NE(err_.find("already in the strong format"), std::string::npos);

    Ok("rename tarnb1.dat 'Old Home'");
    EXPECT_EQ(Ok("list"), "Old Home\ttarnb1.dat\nHome\ttarnb2.dat\n");
    // delete wants the master password too; the file wrong differs from the right one in the case
    // of one letter.
    EXPECT_EQ(Run("delete 'Old Home' --password-file " + Quote(Dir() + "/wrong")).status, 1);
    EXPECT_EQ(err_, "Wrong Password !\n");
    Ok("delete 'Old Home'");
    EXPECT_EQ(Ok("list"), "Home\ttarnb2.dat\n");
    EXPECT_TRUE(std::filesystem::exists(dir_ / "tarnb1.dat"));  // only the entry goes
}

TEST_F(CliRecords, PathsEscapeSlashesAndRefuseWhatNamesSeveralNodes) {
    MakeSample();
    EXPECT_EQ(Ok("ls Home Mail"), "Twin\na\\/b\nTwin\n");
    // The shell's single quotes hand over Mail/a\/b. A slash after a backslash belongs to the
    // name, while in Mail/a/b further down it would separate a folder a from a record b, which do
    // not exist.
    EXPECT_EQ(Ok("get Home 'Mail/a\\/b' --field user"), "slash\n");
    EXPECT_EQ(Ok("search Home slash"), "Mail/a\\/b\n");  // what search prints, get takes back
    EXPECT_EQ(Run("get Home Mail/a/b").status, 1);
    EXPECT_NE(err_.find("no folder or record \"Mail/a/b\""), std::string::npos);

    const std::string before = ReadBytes(dir_ / "tarnb0.dat");
    for (const std::string command :
         {"get Home Mail/Twin", "rm Home Mail/Twin", "edit Home Mail/Twin --user x"}) {
        EXPECT_EQ(Run(command).status, 1) << command;
        EXPECT_NE(err_.find("\"Mail/Twin\" names 2 nodes"), std::string::npos) << err_;
        EXPECT_NE(err_.find("  Mail/Twin  (password record, user name \"second\")\n"), std::string::npos)
            << err_;
        EXPECT_NE(err_.find("  Mail/Twin  (password record, user name \"first\")\n"), std::string::npos)
            << err_;
    }
    EXPECT_EQ(ReadBytes(dir_ / "tarnb0.dat"), before);
    EXPECT_EQ(Run("add Home 'Mail/a\\/b'").status, 1);  // a path must keep naming one node
    EXPECT_NE(err_.find("exists already"), std::string::npos);
}

TEST_F(CliRecords, ChangesFollowTheWindowsRules) {
    MakeSample();
    const std::string path = Quote("Mail/a\\/b");
    // The same pair again is no change: nothing saved, no history entry.
    const std::string unchanged = ReadBytes(dir_ / "tarnb0.dat");
    EXPECT_EQ(Run("edit Home " + path + " --user slash" + Secret("same", "one")).status, 0);
    EXPECT_EQ(err_, "No changes !\n");
    EXPECT_EQ(ReadBytes(dir_ / "tarnb0.dat"), unchanged);
    // A password used before is set all the same, after a warning naming where, not what.
    EXPECT_EQ(Run("add Home Other/Again" + Secret("again", "one")).status, 0);
    EXPECT_NE(err_.find("warning: This password was used before by \"Mail/a\\/b\""), std::string::npos)
        << err_;
    // The search covers the whole of standard error and matches inside words as well: a message
    // with "none" in it would fail here.
    EXPECT_EQ(err_.find("one"), std::string::npos) << err_;
    EXPECT_EQ(Ok("get Home Other/Again --field password"), "one\n");
    Ok("rm Home Other/Again");
    const std::string before = ReadBytes(dir_ / "tarnb0.dat");
    // A line that would end the description block is refused, as the record dialog refuses it.
    EXPECT_EQ(Run("edit Home " + path + " --description ok --description '/END of it'").status, 1);
    EXPECT_NE(err_.find("Line 2 of the description begins with \"/END\""), std::string::npos) << err_;
    // A reason is bound by the same rule, and the refusal covers the whole command: the new user
    // name is not stored either, as the comparison of the bytes shows.
    EXPECT_EQ(Run("edit Home " + path + " --user x --reason '/optionviewmode 3'").status, 1);
    EXPECT_EQ(ReadBytes(dir_ / "tarnb0.dat"), before);

    // Only records are dragged; a record dropped on a record goes after it, on a folder first in it.
    EXPECT_EQ(Run("mv Home Other Mail").status, 1);
    EXPECT_NE(err_.find("only password records can be moved"), std::string::npos);
    Ok("add Home Other/Spare");
    EXPECT_EQ(Run("mv Home Other/Spare Mail/Twin").status, 1);  // "Mail/Twin" is ambiguous already
    Ok("add Home Spare");
    EXPECT_EQ(Run("mv Home Spare Other").status, 1);  // a second "Other/Spare" would be
    EXPECT_NE(err_.find("\"Spare\" exists already there"), std::string::npos) << err_;
    Ok("rm Home Spare");
    Ok("rm Home Other/Spare");
    Ok("mv Home " + path + " Other");
    Ok("add Home Other/Last");
    // With the Spares gone, the moves can be read off the listing: Last, dropped on the base
    // itself, comes first there, ahead of Mail and Other.
    Ok("mv Home Other/Last /");
    EXPECT_EQ(Ok("ls Home -R"), "Last\nMail/\nMail/Twin\nMail/Twin\nOther/\nOther/a\\/b\n");

    // A folder that is not empty goes only with -r.
    EXPECT_EQ(Run("rm Home Other").status, 1);
    EXPECT_NE(err_.find("is not empty; rm -r"), std::string::npos);
    Ok("rm Home Other -r");
    EXPECT_EQ(Run("rm Home /").status, 1);
    EXPECT_EQ(Ok("ls Home"), "Last\nMail/\n");
}

TEST_F(CliRecords, JsonOutputParsesBackWithEveryByteOfTheValues) {
    Ok("create 'Q\"uote'");
    const std::string nasty = "p|w \"q\" back\\slash\ttab";
    Ok("add 'Q\"uote' 'we\"ird\\/one' --user 'u|v'" + Secret("nasty", nasty) +
       " --description 'line \\ one'");
    // Each document goes through Python's parser; what it reads back is printed for the comparison.
    const auto parsed = [&](const std::string& args, const std::string& expression) {
        // Ok runs the program before the file is opened for Python, and the expression goes
        // through Quote, so it may itself contain single quotes as in d['password'].
        WriteBytes(dir_ / "json", Ok(args));
        const std::string python =
            "python3 -c " +
            Quote("import json,sys; d=json.load(sys.stdin); sys.stdout.write(" + expression + ")") + " < " +
            Quote(Dir() + "/json");
        FILE* pipe = ::popen(python.c_str(), "r");
        std::string out;
        char buffer[4096];
        for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
        EXPECT_EQ(::pclose(pipe), 0) << args;
        return out;
    };
    EXPECT_EQ(parsed("get 'Q\"uote' 'we\"ird\\/one' --field password --json", "d['password']"), nasty);
    EXPECT_EQ(parsed("get 'Q\"uote' 'we\"ird\\/one' --json",
                     "d['user']+'|'+d['description'][0]+'|'+str('password' in d)"),
              "u|v|line \\ one|False");
    EXPECT_EQ(parsed("ls 'Q\"uote' --json", "d[0]['name']+' '+d[0]['path']+' '+d[0]['kind']"),
              "we\"ird/one we\"ird\\/one record");
    // Finds nothing because the name has a quote between we and ird; the result is an empty list
    // and still valid JSON.
    EXPECT_EQ(parsed("search 'Q\"uote' WEIRD --json", "str(len(d))"), "0");
    EXPECT_EQ(parsed("search 'Q\"uote' 'U|V' --json", "d[0]['path']"), "we\"ird\\/one");
    EXPECT_EQ(parsed("list --json", "d[0]['name']+' '+d[0]['file']"), "Q\"uote tarnb0.dat");
    EXPECT_EQ(parsed("show 'Q\"uote' --json --show-passwords", "d[1]['password']+' '+str(d[1]['level'])"),
              nasty + " 1");
    // The plain tree escapes the separator inside values only.
    EXPECT_EQ(Ok("show 'Q\"uote' --show-passwords"),
              "\"Q\"uote\"\n  we\"ird/one | u\\x7cv | p\\x7cw \"q\" back\\\\slash\\x09tab\n");
}

TEST_F(CliRecords, BytesThatAreNoTextBecomeReplacementCharactersInJson) {
    Ok("create Home");
    Ok("add Home Bin --user \"$(printf '\\377\\001\\303\\251')\"");
    const TRun run = Run("get Home Bin --field user --json");
    EXPECT_EQ(run.out, "{\"path\":\"Bin\",\"user\":\"\\ufffd\\u0001\xc3\xa9\"}\n");
}

// Every writing command, as a table: none may change the file while it is refused.
const char* const kWritingCommands[] = {
    "add Home Mail/New", "edit Home Mail/Web --user x", "mv Home Mail/Web /", "rm Home Mail/Web",
    "mkdir Home Box",
};

TEST_F(CliRecords, WritingCommandsAreRefusedWhileTheWindowHasTheBase) {
    Ok("create Home");
    Ok("mkdir Home Mail");
    Ok("add Home Mail/Web");
    const std::string before = ReadBytes(dir_ / "tarnb0.dat");
    {
        // The test's own process holds the lock in the window's place until the end of this block,
        // so the next block starts with the base free.
        const std::optional<TBaseLock> window = TBaseLock::TryAcquire(dir_ / "tarnb0.dat");
        ASSERT_TRUE(window);
        for (const char* command : kWritingCommands) {
            EXPECT_EQ(Run(command).status, 1) << command;
            EXPECT_EQ(err_, "tarnwick-cli: the base \"Home\" is open in Tarnwick; close it there first\n")
                << command;
        }
        EXPECT_EQ(Ok("ls Home Mail"), "Web\n");  // reading goes on beside it
        EXPECT_EQ(ReadBytes(dir_ / "tarnb0.dat"), before);
    }
    {
        // Commands that change the catalogue heed a lock on the whole folder, a different one from
        // the lock of a single base.
        const std::optional<TProgramLock> window = TProgramLock::TryAcquire(dir_.Path());
        ASSERT_TRUE(window);
        for (const char* command : {"create Other", "rename Home New", "delete Home"}) {
            EXPECT_EQ(Run(command).status, 1) << command;
            EXPECT_NE(err_.find("Tarnwick is running for this folder"), std::string::npos) << command;
        }
        EXPECT_EQ(Ok("list"), "Home\ttarnb0.dat\n");
    }
}

TEST_F(CliRecords, WritingCommandsAreRefusedInAReadOnlyFolder) {
    if (testing::RunningAsRoot()) GTEST_SKIP() << "root writes into a read-only folder";
    Ok("create Home");
    Ok("mkdir Home Mail");
    Ok("add Home Mail/Web");
    const std::string before = ReadBytes(dir_ / "tarnb0.dat");
    // With read and search permission left, files in the folder can be opened but none created,
    // renamed or deleted. Run still works because its stdin and stderr files exist from the calls
    // above, and writing to an existing file needs no write permission on the folder.
    std::filesystem::permissions(dir_.Path(),
                                 std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
    for (const char* command : kWritingCommands) {
        EXPECT_EQ(Run(command).status, 1) << command;
        EXPECT_NE(err_.find("its folder cannot be written"), std::string::npos) << command << "\n" << err_;
    }
    for (const char* command : {"create Other", "rename Home New"}) {
        EXPECT_EQ(Run(command).status, 1) << command;
        EXPECT_NE(err_.find("cannot be written"), std::string::npos) << command;
    }
    EXPECT_EQ(Ok("get Home Mail/Web --field user"), "\n");
    // Given back before the fixture ends, since deleting the files needs write permission on the
    // folder.
    std::filesystem::permissions(dir_.Path(), std::filesystem::perms::owner_all);
    EXPECT_EQ(ReadBytes(dir_ / "tarnb0.dat"), before);
}

// Runs the tool on a new pseudo-terminal, types each answer once its prompt has come, and returns the exit
// status with all it wrote there.
std::pair<int, std::string> OnTerminal(const std::vector<std::string>& args,
                                       const std::vector<std::pair<std::string, std::string>>& dialogue) {
    int master = -1;
    // forkpty returns twice, in the child with 0 and the terminal as its standard input, output
    // and error; hence what the program prints and any echo of typed text end up together in seen.
    const pid_t child = ::forkpty(&master, nullptr, nullptr, nullptr);
    if (child == 0) {
        const std::string cli = testing::CliPath();
        std::vector<char*> argv{const_cast<char*>(cli.c_str())};
        for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
        argv.push_back(nullptr);
        ::execv(cli.c_str(), argv.data());
        ::_exit(127);
    }
    std::string seen;
    const auto read = [&] {
        pollfd ready{master, POLLIN, 0};
        if (::poll(&ready, 1, 20000) <= 0) return false;  // a guard against hanging, no expectation
        char buffer[256];
        const ssize_t got = ::read(master, buffer, sizeof buffer);
        // After the child has closed its side, Linux reports an error on the master rather than an
        // end of file, so both count as the end.
        if (got <= 0) return false;
        seen.append(buffer, static_cast<std::size_t>(got));
        return true;
    };
    std::size_t from = 0;
    for (const auto& [prompt, answer] : dialogue) {
        while (seen.find(prompt, from) == std::string::npos)
            if (!read()) break;
        // Later searches start behind everything seen so far, so a prompt that comes twice is not
        // found in its first place and answered too early.
        from = seen.size();
        EXPECT_EQ(::write(master, answer.data(), answer.size()), ssize_t(answer.size()));
    }
    // The rest is read until the program lets go of the terminal; waiting for it first could hang
    // on output that nobody takes.
    while (read()) {
    }
    ::close(master);
    int status = 0;
    ::waitpid(child, &status, 0);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, seen};
}

TEST_F(CliRecords, PasswordsTypedOnTheTerminalAreAskedTwice) {
    const std::vector<std::string> create{"--dir", Dir(), "create", "Home"};
    auto [status, seen] =
        OnTerminal(create, {{"Master password: ", "abc\n"}, {"Re-type password: ", "abd\n"}});
    EXPECT_EQ(status, 1);
    EXPECT_NE(seen.find("Re-type password !"), std::string::npos) << seen;
    EXPECT_EQ(seen.find("abc"), std::string::npos) << seen;  // no echo
    std::tie(status, seen) = OnTerminal(create, {{"Master password: ", "\n"}});
    EXPECT_EQ(status, 1);
    EXPECT_NE(seen.find("You have to Enter Password !"), std::string::npos) << seen;
    EXPECT_EQ(Ok("list"), "");

    std::tie(status, seen) =
        OnTerminal(create, {{"Master password: ", "master\n"}, {"Re-type password: ", "master\n"}});
    EXPECT_EQ(status, 0) << seen;
    const std::vector<std::string> add{"--dir", Dir(), "add", "Home", "Web", "--password-prompt"};
    std::tie(status, seen) = OnTerminal(add, {{"Master password: ", "master\n"},
                                              {"Password of the record: ", "typed\n"},
                                              {"Re-type password: ", "typed\n"}});
    EXPECT_EQ(status, 0) << seen;
    EXPECT_EQ(Ok("get Home Web --field password"), "typed\n");
}

// Stand-ins for wl-copy and wl-paste that keep the clipboard in a file.
class CliClip : public CliRecords {
protected:
    void SetUp() override {
        CliRecords::SetUp();
        std::filesystem::create_directories(dir_ / "bin");
        // Called with --clear the script empties the file named by CLIP, otherwise it stores its
        // standard input there; wl-paste prints the file.
        WriteBytes(dir_ / "bin" / "wl-copy",
                   "#!/bin/sh\nif [ \"$1\" = --clear ]; then : > \"$CLIP\"; else cat > \"$CLIP\"; fi\n");
        WriteBytes(dir_ / "bin" / "wl-paste", "#!/bin/sh\ncat \"$CLIP\"\n");
        for (const char* tool : {"wl-copy", "wl-paste"})
            std::filesystem::permissions(dir_ / "bin" / tool, std::filesystem::perms::owner_all);
        std::filesystem::create_directories(dir_ / "config" / "Quillmere");
        WriteBytes(dir_ / "config" / "Quillmere" / "Tarnvex.conf", "[General]\nClipboardClearSeconds=1\n");
        Ok("create Home");
        Ok("add Home Web --user bob" + Secret("p", "hunter2"));
    }
    std::string Env() const {
        return "env PATH=" + Quote(Dir() + "/bin:/usr/bin:/bin") +
               " WAYLAND_DISPLAY=wayland-test CLIP=" + Quote(Dir() + "/clip") +
               " XDG_CONFIG_HOME=" + Quote(Dir() + "/config");
    }
    // The clipboard once it stops holding what, or what it holds after a generous wait.
    std::string ClipboardAfter(const std::string& what) {
        // At most 100 * 100 ms, thus 10 seconds. When the time runs out the old content is
        // returned and the caller's comparison fails.
        for (int i = 0; i < 100 && ReadBytes(dir_ / "clip") == what; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        return ReadBytes(dir_ / "clip");
    }
};

TEST_F(CliClip, CopiesAndClearsWhatItCopiedOnly) {
    TRun run = Run("clip Home Web", "", Env());
    EXPECT_EQ(run.status, 0) << err_;
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(ReadBytes(dir_ / "clip"), "hunter2");
    EXPECT_NE(err_.find("cleared in 1 second"), std::string::npos) << err_;
    EXPECT_EQ(ClipboardAfter("hunter2"), "");

    // Something copied meanwhile stays.
    run = Run("clip Home Web --user", "", Env());
    EXPECT_EQ(ReadBytes(dir_ / "clip"), "bob");
    // Written before the 1 second is over. As bobby begins with bob, a comparison of the beginning
    // alone would clear it by mistake.
    WriteBytes(dir_ / "clip", "bobby");
    // Waits well past the delay: a shorter time would let the test pass before any clearing could
    // have happened.
    std::this_thread::sleep_for(std::chrono::seconds(3));
    EXPECT_EQ(ReadBytes(dir_ / "clip"), "bobby");
}

TEST_F(CliClip, WithoutAToolSaysSoAndCopiesNothing) {
    // The shell finds env with the old PATH, and env starts the program by its path, so the
    // useless PATH affects the search for clipboard tools and not the start itself.
    const TRun run = Run("clip Home Web", "", "env PATH=/nonexistent WAYLAND_DISPLAY= DISPLAY=");
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(err_.find("wl-clipboard"), std::string::npos) << err_;
    EXPECT_NE(err_.find("xclip"), std::string::npos) << err_;
    EXPECT_FALSE(std::filesystem::exists(dir_ / "clip"));
}

}  // namespace
}  // namespace tarnwick
