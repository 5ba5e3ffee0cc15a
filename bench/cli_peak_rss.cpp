// Peak resident size of tarnwick-cli itself: `show` and `import` of a 100,000-record base, run as a user
// runs them (tarnwick_bench --cli-peak-rss), against the tool at rest, for the bench base and
// for one whose records have no history. The tool is the build's program/tarnwick-cli, or $TARNWICK_CLI.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "base_fixture.h"
#include "bench_registry.h"
#include "core/format/base_text.h"
#include "core/format/password_list.h"
#include "core/storage/file_io.h"

namespace tarnwick::bench {
namespace {

constexpr std::size_t kCliRecords = 100'000;

std::filesystem::path CliPath() {
    if (const char* path = std::getenv("TARNWICK_CLI")) return path;
    return std::filesystem::canonical("/proc/self/exe").parent_path().parent_path() / "program" /
           "tarnwick-cli";
}

// The peak resident size of process pid in KiB once it runs the tool, or -1 while it does not yet (a
// forked child reports the bench's own size until it has run exec).
long ToolPeakKiB(pid_t pid) {
    const std::string status = "/proc/" + std::to_string(pid) + "/status";
    if (StatusField("Name", status).find("tarnwick-cli") == std::string::npos) return -1;
    return StatusKiB("VmHWM", status);
}

// Runs the tool with its standard input from input, or, when input is empty, from a pipe that gives an
// empty base's text after a while (the tool at rest, waiting to read); its output is dropped. Gives the
// tool's peak resident size in KiB (0 when it ended before it could be read), or nothing when it failed. The
// peak only rises, so reading it every millisecond until the tool ends catches it: the tool wipes what it
// read before exit.
std::optional<long> PeakOfRun(const std::vector<std::string>& arguments, const std::filesystem::path& input) {
    std::vector<char*> argv;
    for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    int pipe[2] = {-1, -1};
    if (input.empty() && ::pipe(pipe) != 0) return std::nullopt;
    std::fflush(stdout);
    const pid_t child = ::fork();
    if (child < 0) return std::nullopt;
    if (child == 0) {
        const int in = input.empty() ? pipe[0] : ::open(input.c_str(), O_RDONLY);
        const int out = ::open("/dev/null", O_WRONLY);
        if (in < 0 || out < 0 || ::dup2(in, 0) < 0 || ::dup2(out, 1) < 0) ::_exit(127);
        if (input.empty()) ::close(pipe[1]);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    long peak = 0;
    if (input.empty()) {
        ::close(pipe[0]);
        ::usleep(300'000);
        peak = std::max(peak, ToolPeakKiB(child));
        static constexpr char kEmptyBase[] = "/optionviewmode 1\r\n";
        const bool written = ::write(pipe[1], kEmptyBase, sizeof kEmptyBase - 1) > 0;
        ::close(pipe[1]);
        if (!written) return std::nullopt;
    }
    int status = 0;
    while (::waitpid(child, &status, WNOHANG) == 0) {
        peak = std::max(peak, ToolPeakKiB(child));
        ::usleep(1000);
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
    return peak;
}

}  // namespace

int RunCliPeakRss() {
    const std::string cli = CliPath().string();
    const std::filesystem::path folder = BenchFolder() / "cli";
    std::filesystem::create_directories(folder);
    std::filesystem::permissions(folder, std::filesystem::perms::owner_all);
    const std::filesystem::path passwordFile = folder.parent_path() / "password";
    WriteFileAtomic(passwordFile, kBenchPassword);
    const std::string dir = folder.string();
    const std::string password = passwordFile.string();
    // At rest: the tool waiting for the text of an import into an empty base.
    if (!PeakOfRun({cli, "create", "Empty", dir, "--password-file", password}, "/dev/null")) return 1;
    const std::optional<long> atRest =
        PeakOfRun({cli, "import", "Empty", dir, "--password-file", password}, {});
    if (!atRest || *atRest <= 0) {
        std::fprintf(stderr, "cannot run %s\n", cli.c_str());
        return 1;
    }
    const long rest = *atRest;
    std::printf("tarnwick-cli at rest: %.1f MiB\n", static_cast<double>(rest) / 1024.0);
    for (const int history : {2, 0}) {
        TNodeTree tree;
        BuildBenchTree(tree, kCliRecords, history);
        const std::filesystem::path text = folder.parent_path() / "import.txt";
        WriteFileAtomic(text, JoinLines(SavePasswords(tree, 2)));
        const auto textBytes = std::filesystem::file_size(text);
        const std::string name = "Cli" + std::to_string(history);
        if (!PeakOfRun({cli, "create", name, dir, "--password-file", password}, "/dev/null")) return 1;
        const std::optional<long> import =
            PeakOfRun({cli, "import", name, dir, "--password-file", password}, text);
        const std::optional<long> show =
            PeakOfRun({cli, "show", name, dir, "--password-file", password}, "/dev/null");
        std::filesystem::remove(text);
        if (!import || !show) return 1;
        const auto perRecord = [rest](long peak) {
            return static_cast<double>(peak - rest) / static_cast<double>(kCliRecords);
        };
        std::printf(
            "%zu records with %d history entries, %.0f bytes of text a record: show %.2f KiB a record "
            "above rest (aim 0.5), import %.2f KiB a record (aim 0.8)\n",
            kCliRecords, history, static_cast<double>(textBytes) / static_cast<double>(kCliRecords),
            perRecord(*show), perRecord(*import));
    }
    return 0;
}

}  // namespace tarnwick::bench
