// tarnwick-cli's command line: --version, help of each command, --dir, "--", and the default folder.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdio>

#include "common/files.h"
#include "common/sample_bases.h"
#include "version.h"

namespace tarnwick {
namespace {

namespace fs = std::filesystem;
using testing::ReadBytes;
using testing::TTempDir;
using testing::WriteBytes;

// Runs the built command-line program through a shell and checks what its user would get: exit
// status, standard output and standard error, gathered by the fixture's Run into one value. The
// expectations share a scheme: 0 for success, 2 for a command line that is refused as such, 1 for
// a well-formed command that could not be carried out. Each Run is a process of its own, so within
// a test one call affects the next through the files in the temporary folder alone, and calls such
// as import and then export must keep their order.
struct TRun {
    int Status;
    std::string Out, Err;
};

class CliOptions : public ::testing::Test {
protected:
    // `env` goes before the program (variables), `args` after it; the environment has no TARNWICK_DIR.
    TRun Run(const std::string& args, const std::string& input = "", const std::string& env = "",
             const std::string& program = TARNWICK_CLI_PATH) {
        // Written even when input is empty, so that a command reading standard input meets the end
        // of a file at once and cannot wait on the terminal the tests were started from.
        WriteBytes(temp_ / "stdin", input);
        // env takes its -u options before the assignments, so `env` may start with one more -u,
        // and a TARNWICK_DIR= given there still reaches the program after the inherited one is
        // dropped. args goes to the shell as it stands; callers quote what needs it.
        const std::string command = "env -u TARNWICK_DIR " + env + " '" + program + "' " + args + " < '" +
                                    (temp_ / "stdin").string() + "' 2>'" + (temp_ / "stderr").string() + "'";
        FILE* pipe = ::popen(command.c_str(), "r");
        std::string out;
        char buffer[4096];
        for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
        const int status = ::pclose(pipe);
        // The file with standard error is read after pclose has waited for the program, or its
        // last lines might be missing. Status -1 stands for an end that was no normal exit and
        // equals none of the expected codes.
        return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, out, ReadBytes(temp_ / "stderr")};
    }
    std::string Quoted(const fs::path& path) const { return "'" + path.string() + "'"; }
    // A catalogue in dir listing `name` as tarnb0.dat.
    static void MakeCatalogue(const fs::path& dir, const std::string& name = "Home") {
        fs::create_directories(dir);
        testing::WriteCatalogue(dir, {{name, "tarnb0.dat"}});
    }

    // Run overwrites the files stdin and stderr in this folder at each call; tests must put their
    // own files under other names.
    TTempDir temp_;
    // Text of a base as import takes it and export must give it back, byte for byte, which
    // includes the CR LF line ends.
    const std::string base_ = "/optionviewmode 3\r\n/Item 1 0\r\nName imported\r\n/End\r\n";
};

TEST_F(CliOptions, VersionAndHelp) {
    const std::string version = std::string("tarnwick-cli ") + kVersion + "\n";
    // --version wins over help and over a command it would refuse; an unknown option still does not.
    for (const std::string args : {"--version", "-V", "frobnicate --version", "--help --version",
                                   "help list --version", "list a b c -V"}) {
        const TRun run = Run(args);
        EXPECT_EQ(run.Status, 0) << args;
        EXPECT_EQ(run.Out, version) << args;
    }
    EXPECT_EQ(Run("--bogus --version").Status, 2);
    const TRun overview = Run("--help");
    EXPECT_EQ(overview.Status, 0);
    const char* const commands[] = {"list", "export", "import", "show", "create", "rename", "delete", "ls",
                                    "get",  "add",    "edit",   "mv",   "rm",     "mkdir",  "search", "clip"};
    for (const char* command : commands)
        EXPECT_NE(overview.Out.find(std::string("  ") + command + " "), std::string::npos) << command;
    EXPECT_EQ(Run("help").Out, overview.Out);
    for (const char* command : commands) {
        SCOPED_TRACE(command);
        const TRun help = Run(std::string("help ") + command);
        EXPECT_EQ(help.Status, 0);
        // rfind with position 0 tries the start of the text alone, so 0 means that the help begins
        // with this line.
        EXPECT_EQ(help.Out.rfind(std::string("Usage: tarnwick-cli [--dir DIR] ") + command, 0), 0u)
            << help.Out;
        EXPECT_NE(help.Out, overview.Out);
        // The same help after the command, with or without its arguments; nothing is run.
        EXPECT_EQ(Run(std::string(command) + " --help").Out, help.Out);
        EXPECT_EQ(Run(std::string(command) + " Home /nowhere -h").Out, help.Out);
    }
    for (const std::string args :
         {"help frobnicate", "frobnicate --help", "help list show", "--bogus --help"}) {
        const TRun run = Run(args);
        EXPECT_EQ(run.Status, 2) << args;
        EXPECT_EQ(run.Out, "") << args;
        // One line saying what is wrong, and where the help is: not the whole help.
        EXPECT_EQ(run.Err.rfind("tarnwick-cli: ", 0), 0u) << run.Err;
        // The closing line has 26 characters. A message of 40 and its line end make 67 in all, and
        // 67 - 26 - 1 = 40 is where the first line end must be; a second line of message would put
        // it earlier.
        EXPECT_EQ(run.Err.find('\n'), run.Err.size() - std::string("Try 'tarnwick-cli --help'\n").size() - 1)
            << run.Err;
        EXPECT_TRUE(run.Err.ends_with("\nTry 'tarnwick-cli --help'\n")) << run.Err;
    }
}

TEST_F(CliOptions, DirOptionNamesTheFolderOnce) {
    MakeCatalogue(temp_ / "bases");
    WriteBytes(temp_ / "pw", "master\n");
    const std::string pw = " --password-file " + Quoted(temp_ / "pw");
    // Import reads the base itself from standard input, so the password has to come from a file.
    // --dir is tried before the command, right after it and after the arguments.
    EXPECT_EQ(Run("--dir " + Quoted(temp_ / "bases") + " import Home" + pw, base_).Status, 0);
    EXPECT_EQ(Run("list --dir=" + Quoted(temp_ / "bases")).Out, "Home\ttarnb0.dat\n");
    EXPECT_EQ(Run("export Home" + pw + " --dir " + Quoted(temp_ / "bases")).Out, base_);
    EXPECT_EQ(Run("list " + Quoted(temp_ / "bases") + " --dir " + Quoted(temp_ / "bases")).Status, 2);
    // A folder that does not exist is refused, not created or listed as empty.
    const TRun missing = Run("list --dir " + Quoted(temp_ / "missing"));
    EXPECT_EQ(missing.Status, 1);
    EXPECT_NE(missing.Err.find((temp_ / "missing").string()), std::string::npos) << missing.Err;
    EXPECT_FALSE(fs::exists(temp_ / "missing"));
    EXPECT_EQ(Run("list --dir").Status, 2);
}

TEST_F(CliOptions, DoubleDashEndsTheOptions) {
    MakeCatalogue(temp_ / "bases", "-odd");
    WriteBytes(temp_ / "pw", "master\n");
    const std::string pw = " --password-file " + Quoted(temp_ / "pw");
    EXPECT_EQ(Run("import" + pw + " -odd " + Quoted(temp_ / "bases"), base_).Status, 2);
    EXPECT_EQ(Run("import" + pw + " -- -odd " + Quoted(temp_ / "bases"), base_).Status, 0);
    EXPECT_EQ(Run("list -- " + Quoted(temp_ / "bases")).Out, "-odd\ttarnb0.dat\n");
    EXPECT_EQ(Run("-- --version").Status, 2);  // a command named --version
}

TEST_F(CliOptions, DefaultFolderFollowsTheRules) {
    // A copy of the program in a folder of its own, without the build's portable marker.
    fs::create_directories(temp_ / "bin");
    fs::copy_file(TARNWICK_CLI_PATH, temp_ / "bin" / "tarnwick-cli");
    const std::string program = (temp_ / "bin" / "tarnwick-cli").string();
    WriteBytes(temp_ / "pw", "master\n");
    const std::string import = "import Home --password-file " + Quoted(temp_ / "pw");
    const std::string xdg = "XDG_DATA_HOME=" + Quoted(temp_ / "xdg");

    EXPECT_EQ(Run("list", "", xdg, program).Status, 0);
    struct stat info {};
    ASSERT_EQ(::stat((temp_ / "xdg" / "tarnwick").c_str(), &info), 0);
    // The mask leaves out the file type bits. Under a umask of 022 a plain mkdir with 0777 would
    // give 0755, so 0700 has to be asked for.
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    MakeCatalogue(temp_ / "xdg" / "tarnwick");
    EXPECT_EQ(Run(import, base_, xdg, program).Status, 0);
    EXPECT_TRUE(fs::exists(temp_ / "xdg" / "tarnwick" / "tarnb0.dat"));
    EXPECT_FALSE(fs::exists(temp_ / "bin" / "tarnb0.dat"));

    // HOME stands in for an unset XDG_DATA_HOME.
    EXPECT_EQ(Run("list", "", "-u XDG_DATA_HOME HOME=" + Quoted(temp_.Path()), program).Out, "");
    EXPECT_TRUE(fs::is_directory(temp_ / ".local" / "share" / "tarnwick"));

    // TARNWICK_DIR wins over the user's folder; the marker makes the program's folder portable.
    MakeCatalogue(temp_ / "other", "Other");
    EXPECT_EQ(Run("list", "", xdg + " TARNWICK_DIR=" + Quoted(temp_ / "other"), program).Out,
              "Other\ttarnb0.dat\n");
    WriteBytes(temp_ / "bin" / "portable", "");
    // An empty list is already the proof: the folder under xdg would have given Home, while the
    // program's own has no catalogue until the next line.
    EXPECT_EQ(Run("list", "", xdg, program).Out, "");
    MakeCatalogue(temp_ / "bin", "Portable");
    EXPECT_EQ(Run("list", "", xdg, program).Out, "Portable\ttarnb0.dat\n");
}

bool HasAny(const std::string& text, const char* chars) {
    return text.find_first_of(chars) != std::string::npos;
}

// Needs no program directory: the one named does not exist, which any other command refuses.
TEST_F(CliOptions, GenerateKeepsTheChosenRulesWithoutAProgramDirectory) {
    const std::string env = "TARNWICK_DIR=" + Quoted(temp_ / "missing");
    EXPECT_EQ(Run("list", "", env).Status, 1);
    const TRun first = Run("generate", "", env);
    ASSERT_EQ(first.Status, 0) << first.Err;
    ASSERT_EQ(first.Out.size(), 21u);
    const std::string password = first.Out.substr(0, 20);
    // The four classes have 26, 26, 10 and 32 characters. Plain random choice would leave out
    // digits in (84/94)^20, about one in ten passwords, so the test would fail now and then if the
    // program did not see to every class.
    EXPECT_TRUE(HasAny(password, "ABCDEFGHIJKLMNOPQRSTUVWXYZ") &&
                HasAny(password, "abcdefghijklmnopqrstuvwxyz") && HasAny(password, "0123456789") &&
                HasAny(password, "!#$%&()*+,-./:;<=>?@[]^_{|}~'`\"\\"))
        << password;
    // 20 * log2(94) is about 131.1; about 89 in 100 such strings have every class, which takes off
    // 0.2. The remaining 130.9 is printed rounded down.
    EXPECT_EQ(first.Err, "strength: 130 bits\n");  // 20 of 94 characters, less those missing a class
    EXPECT_NE(Run("generate", "", env).Out, first.Out);

    // Cat and eel's must be passed over, for their capital and apostrophe are not among the
    // characters allowed below. The four words left give 2 bits each: 5 words make 10 bits, and 5
    // * 3 letters with 4 separators make the length 19.
    WriteBytes(temp_ / "words", "ant\nbee\nCat\ndog\neel's\nfox\n");
    struct TCase {
        std::string Args;
        std::size_t Length;  // without the line end
        const char* Allowed;
        const char* Strength;
    };
    const std::vector<TCase> cases = {
        {"generate --length 4 --no-upper --no-symbols", 4, "abcdefghijklmnopqrstuvwxyz0123456789",
         "strength: 20 bits\n"},
        {"generate --length=128 --no-look-alikes --no-lower --no-digits --no-symbols", 128,
         "ABCDEFGHJKLMNPQRSTUVWXYZ", "strength: 586 bits\n"},
        {"generate --words 5 --separator . --word-list " + Quoted(temp_ / "words"), 19, "abdefgnotx.",
         "strength: 10 bits\n"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Args);
        const TRun run = Run(c.Args, "", env);
        ASSERT_EQ(run.Status, 0) << run.Err;
        ASSERT_EQ(run.Out.size(), c.Length + 1) << run.Out;
        EXPECT_EQ(run.Out.find_first_not_of(c.Allowed), c.Length) << run.Out;
        EXPECT_EQ(run.Err, c.Strength);
    }
}

TEST_F(CliOptions, GenerateRefusesWhatItCannotKeep) {
    // 3 and 129 lie just outside the lengths 4 and 128 accepted above. Others mix options that
    // exclude each other, such as --words with --length.
    for (const std::string args :
         {"generate --length 3", "generate --length 129", "generate --length 12x", "generate --length -5",
          "generate --length", "generate --no-upper --no-lower --no-digits --no-symbols", "generate Home",
          "generate --words 0", "generate --words 33", "generate --words 3 --length 8",
          "generate --words 3 --no-digits", "generate --separator -", "list --length 5",
          "show Home --words 2", "generate --dir /tmp", "generate --password-file -"}) {
        const TRun run = Run(args);
        EXPECT_EQ(run.Status, 2) << args;
        EXPECT_EQ(run.Out, "") << args;
    }
    const TRun missing = Run("generate --words 4 --word-list " + Quoted(temp_ / "none"));
    EXPECT_EQ(missing.Status, 1);
    EXPECT_EQ(missing.Out, "");
    EXPECT_NE(missing.Err.find("none"), std::string::npos) << missing.Err;

    const TRun help = Run("help generate");
    EXPECT_EQ(help.Status, 0);
    EXPECT_EQ(help.Out.rfind("Usage: tarnwick-cli generate", 0), 0u) << help.Out;
    EXPECT_NE(help.Out.find("wamerican"), std::string::npos);
    EXPECT_NE(Run("--help").Out.find("  generate "), std::string::npos);
}

TEST_F(CliOptions, RecordCommandsRefuseWrongUsageBeforeAnythingIsRead) {
    for (const std::string args : {"ls",
                                   "ls Home a b",
                                   "get Home",
                                   "get Home x --field secret",
                                   "add Home",
                                   "mv Home a",
                                   "search Home",
                                   "create",
                                   "create A B C",
                                   "rename Home",
                                   "delete Home extra",
                                   "ls Home --field user",
                                   "add Home x --generate --password-prompt",
                                   "add Home x --length 8",
                                   "add Home x --generate --words 3 --length 8",
                                   "edit Home x --reason why",
                                   "edit Home x",
                                   "get Home x --user bob",
                                   "export Home --json",
                                   "list --recursive",
                                   "clip Home x --json",
                                   "rm Home x --description y",
                                   "show Home --strong",
                                   "add Home x --strong",
                                   "add Home x --new-password-file - --password-file -",
                                   "add Home x --generate --length 3"}) {
        // There is no base Home in this folder, so a status of 2 shows that the arguments were
        // judged before the base was looked for. --dir comes last and adds no argument to the
        // count that cases such as "create" depend on.
        const TRun run = Run(args + " --dir " + Quoted(temp_.Path()));
        EXPECT_EQ(run.Status, 2) << args << "\n" << run.Err;
        EXPECT_EQ(run.Out, "") << args;
        EXPECT_TRUE(run.Err.ends_with("Try 'tarnwick-cli --help'\n")) << args << "\n" << run.Err;
    }
}

}  // namespace
}  // namespace tarnwick
