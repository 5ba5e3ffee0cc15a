// Both programs as processes: not dumpable and with no core file once they run; tarnwick-cli in a folder
// that cannot be written reads bases but refuses to write one, saying why.
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "cli/cli_path.h"
#include "common/base_files.h"
#include "common/files.h"
#include "core/format/base_text.h"
#include "core/storage/catalogue.h"

namespace tarnwick {
namespace {

using testing::ReadBytes;
using testing::TTempDir;
using testing::WriteBytes;
namespace fs = std::filesystem;

constexpr uid_t kNobody = 65534;

struct TRun {
    int status;
    std::string out;
    std::string err;
};

using tarnwick::testing::CliPath;

TRun RunCli(const std::string& args, const fs::path& scratch, const std::string& input = "") {
    WriteBytes(scratch / "stdin", input);
    const std::string command = "'" + CliPath() + "' " + args + " < '" + (scratch / "stdin").string() +
                                "' 2>'" + (scratch / "stderr").string() + "'";
    FILE* pipe = ::popen(command.c_str(), "r");
    std::string out;
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
    const int status = ::pclose(pipe);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, out, ReadBytes(scratch / "stderr")};
}

std::string Quoted(const fs::path& path) {
    return "'" + path.string() + "'";
}

// The soft and hard values of one limit in /proc/<pid>/limits ("0 0" for no core file at all).
std::string Limit(pid_t pid, const std::string& name) {
    std::ifstream limits("/proc/" + std::to_string(pid) + "/limits");
    for (std::string line; std::getline(limits, line);) {
        if (line.rfind(name, 0) != 0) continue;
        std::istringstream values(line.substr(name.size()));
        std::string soft, hard;
        values >> soft >> hard;
        return soft + " " + hard;
    }
    return "missing";
}

// Starts program as an ordinary user (the kernel hands the /proc files, not the folder, of an undumpable
// process to root, which shows only when the program does not run as root itself).
// prepare runs in the child as that user, before the program starts.
pid_t StartAsUser(
    const char* program, const std::vector<std::string>& args, const std::function<void()>& prepare = [] {}) {
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program));
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    const pid_t child = ::fork();
    if (child == 0) {
        if (::geteuid() == 0 &&
            (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0))
            ::_exit(120);
        prepare();
        ::execv(program, argv.data());
        ::_exit(121);
    }
    return child;
}

// Makes folder the own of the user StartAsUser runs programs as.
void GiveToTheUser(const fs::path& folder) {
    if (::geteuid() == 0) {
        ASSERT_EQ(::chown(folder.c_str(), kNobody, kNobody), 0) << folder;
    }
}

// Waits until ready() or the child ends; true when ready.
bool WaitUntil(pid_t child, const std::function<bool()>& ready) {
    for (;;) {
        if (ready()) return true;
        int status = 0;
        if (::waitpid(child, &status, WNOHANG) != 0) return false;
        ::usleep(1000);
    }
}

void ExpectHardened(pid_t pid) {
    struct stat proc {};
    ASSERT_EQ(::stat(("/proc/" + std::to_string(pid) + "/stat").c_str(), &proc), 0);
    EXPECT_EQ(proc.st_uid, 0u) << "its /proc files stay its own user's: it is dumpable";
    EXPECT_EQ(Limit(pid, "Max core file size"), "0 0");
}

// Each program is caught once it has begun its work: by then it has hardened itself.
TEST(ProgramProcess, NotDumpableAndNoCoreFileWhileItWaitsForThePassword) {
    TTempDir dir;
    GiveToTheUser(dir.Path());  // it reaches the pipe and keeps its bases in a folder of its own
    const fs::path fifo = dir / "password";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0666), 0);
    ::chmod(fifo.c_str(), 0666);
    WriteBytes(dir / "tarnb0.dat", "");  // a base that exists, so it goes on to ask for the password
    // A copy the ordinary user can reach wherever the build tree lies.
    fs::copy_file(CliPath(), dir / "tarnwick-cli");
    const pid_t child = StartAsUser((dir / "tarnwick-cli").c_str(),
                                    {"export", "tarnb0.dat", dir.Path().string(), "--password-file", fifo});
    ASSERT_GT(child, 0);
    int writer = -1;
    // Opening the pipe's writing end succeeds once the program has opened its reading end.
    ASSERT_TRUE(WaitUntil(child, [&] {
        writer = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        return writer >= 0;
    })) << "it ended before it read the password";
    ExpectHardened(child);
    ASSERT_EQ(::write(writer, "pw\n", 3), 3);
    ::close(writer);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << "no such base: refused, status " << status;
}

#ifdef TARNWICK_WINDOW_PATH
TEST(ProgramProcess, WindowProgramNotDumpableOnceItRuns) {
    // A copy of the window program in a folder of its own, marked portable: its program's directory.
    TTempDir dir;
    fs::copy_file(TARNWICK_WINDOW_PATH, dir / "tarnwick");
    GiveToTheUser(dir.Path());
    WriteBytes(dir / "portable", "");
    const fs::path runtime = dir / "runtime";
    const pid_t child = StartAsUser((dir / "tarnwick").c_str(), {}, [&] {
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        ::mkdir(runtime.c_str(), 0700);  // its own, not one left in /tmp
        ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    });
    ASSERT_GT(child, 0);
    // Its claim on the folder comes after the hardening.
    const bool running = WaitUntil(child, [&] { return fs::exists(dir / "tarnwick.lock"); });
    if (running) ExpectHardened(child);
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    EXPECT_TRUE(running) << "it ended before it claimed its folder";
}
#endif

TEST(ProgramProcess, ReadOnlyFolderShowsAndExportsButRefusesImport) {
    if (testing::RunningAsRoot()) GTEST_SKIP() << "root writes into a read-only folder";
    TTempDir dir, scratch;
    const TStringList text = {
        "/optionviewmode 1", "/Item 1 0", "Name Webmail", "UserName alice", "Password hunter2", "/End", ""};
    testing::WriteBase(dir / "tarnb0.dat", text, "master");
    TNodeTree catalogue;
    TNode* entry = catalogue.AddChild(nullptr);
    entry->Record.Kind = nkBase;
    entry->Record.Name = "Home\x1b[2J";  // named by its file below; the refusal shows it escaped
    entry->Record.Password = "tarnb0.dat";
    SaveBase(dir.Path(), catalogue);
    WriteBytes(scratch / "pw", "master\n");
    const std::string before = ReadBytes(dir / "tarnb0.dat");
    // As on read-only media: the files too.
    for (const char* name : {"tarnb0.dat", "users.dat"}) fs::permissions(dir / name, fs::perms::owner_read);
    fs::permissions(dir.Path(), fs::perms::owner_read | fs::perms::owner_exec);

    const std::string tail =
        " tarnb0.dat " + Quoted(dir.Path()) + " --password-file " + Quoted(scratch / "pw");
    const TRun exported = RunCli("export" + tail, scratch.Path());
    EXPECT_EQ(exported.status, 0) << exported.err;
    EXPECT_EQ(exported.out, JoinLines(text));
    const TRun shown = RunCli("show --show-passwords" + tail, scratch.Path());
    EXPECT_EQ(shown.status, 0) << shown.err;
    EXPECT_NE(shown.out.find("Webmail | alice | hunter2"), std::string::npos) << shown.out;

    const TRun imported = RunCli("import" + tail, scratch.Path(), JoinLines({"/optionviewmode 2"}));
    EXPECT_EQ(imported.status, 1);
    EXPECT_EQ(imported.out, "");
    EXPECT_NE(imported.err.find("its folder cannot be written"), std::string::npos) << imported.err;
    EXPECT_NE(imported.err.find("Permission denied"), std::string::npos) << imported.err;
    EXPECT_NE(imported.err.find("\"Home\\x1b[2J\""), std::string::npos) << imported.err;
    EXPECT_EQ(imported.err.find('\x1b'), std::string::npos) << imported.err;
    EXPECT_EQ(imported.err.find("Wrong Password"), std::string::npos) << imported.err;
    EXPECT_EQ(ReadBytes(dir / "tarnb0.dat"), before);
    fs::permissions(dir.Path(), fs::perms::owner_all);
}

}  // namespace
}  // namespace tarnwick
