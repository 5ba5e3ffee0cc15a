// Where the bases live: --dir, TARNWICK_DIR, a portable program folder, the user's data folder.
#include "core/storage/program_dir.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>

#include "common/files.h"

namespace tarnwick {
namespace {

namespace fs = std::filesystem;
using testing::TTempDir;
using testing::WriteBytes;

// GoogleTest builds a new fixture for each test, so a change to inputs_ or to a folder in one test
// does not reach the next. SetUp creates all four folders but wires only exe and home into
// inputs_; a test that wants the option or variable folder has to set it itself.
class ProgramDir : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* dir : {"exe", "option", "variable", "home"}) fs::create_directory(temp_ / dir);
        inputs_.ExecutableDir = temp_ / "exe";
        inputs_.Home = (temp_ / "home").string();
    }
    // The folder expected when only Home is set. SetUp stops at home, so nothing below it exists
    // until ResolveProgramDir or the test creates it.
    fs::path UserData() const { return temp_ / "home" / ".local" / "share" / "tarnwick"; }

    TTempDir temp_;
    TProgramDirInputs inputs_;
};

TEST_F(ProgramDir, RulesApplyInOrder) {
    struct TCase {
        const char* Name;
        bool Option, Variable;
        const char* ExeFile;  // a file in the executable's folder, or nullptr
        TProgramDirSource Source;
        const char* Dir;  // below the temporary folder
    };
    // Each of the first three rows leaves lower-ranked rules satisfied too: with users.dat in exe,
    // the option must still beat the variable, and the variable must still beat the portable
    // folder.
    const TCase cases[] = {
        {"option wins over everything", true, true, "users.dat", TProgramDirSource::Option, "option"},
        {"variable wins over portable", false, true, "users.dat", TProgramDirSource::Variable, "variable"},
        {"catalogue makes it portable", false, false, "users.dat", TProgramDirSource::Portable, "exe"},
        {"marker makes it portable", false, false, "portable", TProgramDirSource::Portable, "exe"},
        {"a base file alone does not", false, false, "tarnb0.dat", TProgramDirSource::UserData,
         "home/.local/share/tarnwick"},
        {"an empty folder does not", false, false, nullptr, TProgramDirSource::UserData,
         "home/.local/share/tarnwick"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // Every row gets its own tree rather than the fixture's, because a users.dat left in exe
        // by one row would make the later user data rows portable.
        TTempDir temp;
        // All four folders exist in every row, so the result can depend only on the inputs and the
        // file in exe, not on which folders are there.
        for (const char* dir : {"exe", "option", "variable", "home"}) fs::create_directory(temp / dir);
        TProgramDirInputs inputs;
        inputs.ExecutableDir = temp / "exe";
        inputs.Home = (temp / "home").string();
        if (c.Option) inputs.DirOption = (temp / "option").string();
        if (c.Variable) inputs.DirVariable = (temp / "variable").string();
        // The file is empty, so its name alone has to decide the rule.
        if (c.ExeFile) WriteBytes(temp / "exe" / c.ExeFile, "");
        const TProgramDir dir = ResolveProgramDir(inputs);
        EXPECT_EQ(dir.Source, c.Source);
        EXPECT_EQ(dir.Dir, temp / c.Dir);
        // In the user data rows nothing has made the folder beforehand, so this also shows that
        // resolving created it.
        EXPECT_TRUE(fs::is_directory(dir.Dir));
    }
}

TEST_F(ProgramDir, UserDataFolderIsCreatedPrivate) {
    const TProgramDir dir = ResolveProgramDir(inputs_);
    ASSERT_EQ(dir.Dir, UserData());
    // Walks up from tarnwick through share to .local, the three levels that resolving had to
    // create. It stops before home, which SetUp made with ordinary permissions.
    for (const fs::path& created :
         {UserData(), UserData().parent_path(), UserData().parent_path().parent_path()}) {
        struct stat info {};
        ASSERT_EQ(::stat(created.c_str(), &info), 0) << created;
        // st_mode also holds the file type, so the mask keeps just the nine permission bits before
        // comparing.
        EXPECT_EQ(info.st_mode & 0777, 0700u) << created;
    }
    // XDG_DATA_HOME replaces ~/.local/share; a relative one is invalid and ignored.
    inputs_.DataHome = "relative/data";
    EXPECT_EQ(ResolveProgramDir(inputs_).Dir, UserData());
    inputs_.DataHome = (temp_ / "data").string();
    EXPECT_EQ(ResolveProgramDir(inputs_).Dir, temp_ / "data" / "tarnwick");
    // The data folder did not exist either, so both levels had to be created.
    EXPECT_TRUE(fs::is_directory(temp_ / "data" / "tarnwick"));
}

TEST_F(ProgramDir, NamedFolderMustExistAndIsNeverCreated) {
    for (const std::string& named : {(temp_ / "missing").string(), (temp_ / "file").string()}) {
        // Written in both passes, though only the second names it: a regular file must be turned
        // down just like a missing folder.
        WriteBytes(temp_ / "file", "");
        inputs_.DirOption = named;
        try {
            ResolveProgramDir(inputs_);
            ADD_FAILURE() << named << " accepted";
        } catch (const EFileError& error) {
            // The message must contain the path as given, so that the user can see which name was
            // wrong.
            EXPECT_NE(std::string(error.what()).find(named), std::string::npos) << error.what();
        }
        EXPECT_FALSE(fs::exists(temp_ / "missing"));
    }
    // A relative name is taken from the current folder and shown absolute.
    inputs_.DirOption = ".";
    // Paths compare element by element, so a result ending in "/." or in a slash would differ from
    // the normalised current folder. The tests must also run from a folder that passes the
    // ownership and write checks.
    EXPECT_EQ(ResolveProgramDir(inputs_).Dir, fs::current_path().lexically_normal());
}

TEST_F(ProgramDir, NoHomeAndNoDataHomeIsReported) {
    inputs_.Home.reset();
    EXPECT_THROW(ResolveProgramDir(inputs_), EFileError);
    WriteBytes(temp_ / "exe" / "portable", "");
    EXPECT_EQ(ResolveProgramDir(inputs_).Source, TProgramDirSource::Portable);  // needs no home
}

// A write-protected stick with a catalogue is opened for reading, not passed over for an empty list.
TEST_F(ProgramDir, ReadOnlyProgramFolderWithACatalogueIsUsedForReading) {
    if (testing::RunningAsRoot()) GTEST_SKIP() << "root may write a read-only folder";
    WriteBytes(temp_ / "exe" / "portable", "");
    // Read and execute without write: files inside can be found and opened, but none can be
    // created.
    fs::permissions(temp_ / "exe", fs::perms::owner_read | fs::perms::owner_exec);
    const TProgramDir markerOnly = ResolveProgramDir(inputs_);  // nothing there to read
    // Write permission has to return before users.dat can be created below.
    fs::permissions(temp_ / "exe", fs::perms::owner_all);
    EXPECT_EQ(markerOnly.Source, TProgramDirSource::UserData);
    EXPECT_EQ(markerOnly.Dir, UserData());

    WriteBytes(temp_ / "exe" / "users.dat", "");
    fs::permissions(temp_ / "exe", fs::perms::owner_read | fs::perms::owner_exec);
    const TProgramDir withCatalogue = ResolveProgramDir(inputs_);
    fs::permissions(temp_ / "exe", fs::perms::owner_all);
    EXPECT_EQ(withCatalogue.Source, TProgramDirSource::Portable);
    EXPECT_EQ(withCatalogue.Dir, temp_ / "exe");
}

// Turns the outcome into a string so callers can compare it directly: the text of an EFileError,
// or "accepted". An exception of another type passes through and fails the test.
std::string RefusalOf(const TProgramDirInputs& inputs) {
    try {
        ResolveProgramDir(inputs);
    } catch (const EFileError& error) {
        return error.what();
    }
    return "accepted";
}

// As ssh and gpg: a folder others may write in is never used, whichever rule chose it.
TEST_F(ProgramDir, AFolderOthersMayWriteInIsRefusedWithTheFix) {
    const struct {
        const char* Name;
        // Prepares the inputs or files so that this one rule picks Dir. It receives the temporary
        // folder as an argument because each round has a new one.
        std::function<void(TProgramDirInputs&, const fs::path& temp)> Choose;
        const char* Dir;
    } sources[] = {
        {"--dir", [](TProgramDirInputs& in, const fs::path& t) { in.DirOption = (t / "option").string(); },
         "option"},
        {"TARNWICK_DIR",
         [](TProgramDirInputs& in, const fs::path& t) { in.DirVariable = (t / "variable").string(); },
         "variable"},
        {"portable", [](TProgramDirInputs&, const fs::path& t) { WriteBytes(t / "exe" / "users.dat", ""); },
         "exe"},
        {"user data", [](TProgramDirInputs&, const fs::path&) {}, "home/.local/share/tarnwick"},
    };
    for (const auto& source : sources) {
        // The first three modes give neither group nor others write access and must pass; the
        // other four must be refused. 01777 shows that the sticky bit does not excuse a folder
        // open to all.
        for (const mode_t mode : {0700, 0750, 0755, 0770, 0702, 0777, 01777}) {
            // to_string prints the mode in decimal, so 0770 appears as 504 in a failure trace.
            SCOPED_TRACE(std::string(source.Name) + " " + std::to_string(mode));
            TTempDir temp;
            for (const char* dir : {"exe", "option", "variable", "home"}) fs::create_directory(temp / dir);
            TProgramDirInputs inputs;
            inputs.ExecutableDir = temp / "exe";
            inputs.Home = (temp / "home").string();
            source.Choose(inputs, temp.Path());
            // Does nothing for the three folders that already exist; the user data folder must be
            // made here so that chmod has something to act on.
            fs::create_directories(temp / source.Dir);
            // Set with chmod after creation because the mode of a new folder is filtered by the
            // umask.
            ASSERT_EQ(::chmod((temp / source.Dir).c_str(), mode), 0);
            const std::string refusal = RefusalOf(inputs);
            // 022 covers the write bits of group and others: 0750 & 022 is 0, while 0702 & 022 is
            // 02 and 0770 & 022 is 020.
            if ((mode & 022) == 0) {
                EXPECT_EQ(refusal, "accepted");
            } else {
                // The whole message is compared, so any rewording in the resolver has to be
                // repeated here.
                EXPECT_EQ(refusal, "Cannot keep the password bases in " + (temp / source.Dir).string() +
                                       ": other users may write in the folder, so they could replace the "
                                       "bases in it. Make it yours alone: chmod go-w '" +
                                       (temp / source.Dir).string() + "'");
            }
        }
    }
}

TEST_F(ProgramDir, AFolderOfAnotherUserIsRefusedOneOfRootTaken) {
    inputs_.DirOption = "/";  // root's, and nobody else may write there
    EXPECT_EQ(ResolveProgramDir(inputs_).Dir, fs::path("/"));
    // Placed after the check on "/", so that part still runs for ordinary users even though the
    // test is then reported as skipped.
    if (!testing::RunningAsRoot()) GTEST_SKIP() << "only root can give a folder to another user";
    ASSERT_EQ(::chown((temp_ / "option").c_str(), 65534, 65534), 0);
    inputs_.DirOption = (temp_ / "option").string();
    const std::string refusal = RefusalOf(inputs_);
    EXPECT_NE(refusal.find("the folder belongs to another user"), std::string::npos) << refusal;
    EXPECT_NE(refusal.find("sudo chown root '" + (temp_ / "option").string() + "'"), std::string::npos)
        << refusal;
}

TEST_F(ProgramDir, ReadOnlyUserDataFolderIsReportedClearly) {
    if (testing::RunningAsRoot()) GTEST_SKIP() << "root may write a read-only folder";
    inputs_.DataHome = (temp_ / "data").string();
    // The first pass makes creating tarnwick fail because its parent is locked; the second has the
    // folder in place but without write permission. Both must give an error naming the full
    // tarnwick path.
    for (const bool created : {false, true}) {
        SCOPED_TRACE(created ? "tarnwick/ exists read-only" : "its parent is read-only");
        fs::create_directories(temp_ / "data" / "tarnwick");
        const fs::path locked = created ? temp_ / "data" / "tarnwick" : temp_ / "data";
        // Has to come before the lock, since removing an entry needs write permission on its
        // parent.
        if (!created) fs::remove(temp_ / "data" / "tarnwick");
        fs::permissions(locked, fs::perms::owner_read | fs::perms::owner_exec);
        try {
            ResolveProgramDir(inputs_);
            ADD_FAILURE() << "an unwritable folder was accepted";
        } catch (const EFileError& error) {
            const std::string text = error.what();
            EXPECT_NE(text.find((temp_ / "data" / "tarnwick").string()), std::string::npos) << text;
            // This is the system's English text for EACCES, so the check depends on the message
            // language.
            EXPECT_NE(text.find("Permission denied"), std::string::npos) << text;
        }
        // Unlocked so that the next pass can create tarnwick inside data again.
        fs::permissions(locked, fs::perms::owner_all);
    }
    // A folder the user names is taken read-only: its bases open for reading, writes are refused there.
    inputs_.DirOption = (temp_ / "option").string();
    fs::permissions(temp_ / "option", fs::perms::owner_read | fs::perms::owner_exec);
    // DataHome is still set, but the option outranks it.
    EXPECT_EQ(ResolveProgramDir(inputs_).Dir, temp_ / "option");
    fs::permissions(temp_ / "option", fs::perms::owner_all);
}

// Builds the search order from the lowest rank up: each step adds a file in a better place and
// leaves the earlier ones, so every new result shows that one location wins over those before it.
TEST_F(ProgramDir, HelpFileIsFoundInTheDataFolderBesideTheExecutableThenInstalled) {
    const fs::path data = temp_ / "option", bin = temp_ / "usr" / "bin";
    // The installed place is relative to the executable's folder: from usr/bin up one level, then
    // into share/tarnwick.
    const fs::path installed = temp_ / "usr" / "share" / "tarnwick" / "help.chm";
    fs::create_directories(bin);
    fs::create_directories(installed.parent_path());
    EXPECT_EQ(FindHelpFile(data, bin), data / "help.chm");  // none: where a user would put one
    WriteBytes(installed, "");
    EXPECT_EQ(FindHelpFile(data, bin), installed);
    WriteBytes(bin / "help.chm", "");
    EXPECT_EQ(FindHelpFile(data, bin), bin / "help.chm");
    WriteBytes(data / "help.chm", "");
    EXPECT_EQ(FindHelpFile(data, bin), data / "help.chm");
}

}  // namespace
}  // namespace tarnwick
