// Peak resident size of opening a base, in a fresh process so that building the base does not count:
// tarnwick_bench --peak-rss[=RECORDS] builds the base, then runs itself with --open-base-rss=FILE.
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

#include "base_fixture.h"
#include "bench_registry.h"
#include "core/format/password_list.h"
#include "core/session/open_base.h"

namespace tarnwick::bench {
namespace {

// A field of /proc/self/status in KiB ("VmRSS", "VmHWM").
long StatusKiB(const char* field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    const std::size_t length = std::strlen(field);
    while (std::getline(status, line))
        if (line.compare(0, length, field) == 0 && line.size() > length && line[length] == ':')
            return std::stol(line.substr(length + 1));
    return -1;
}

}  // namespace

int OpenAndReportRss(const char* file) {
    const long rest = StatusKiB("VmRSS");
    TLockedText decrypted;
    TNodeTree tree;
    const TDecodedBase result = TOpenBase::ReadText(file, kBenchPassword, decrypted);
    if (!result.Decoded) {
        std::fprintf(stderr, "open failed: %s\n", result.Decoded.Reason.c_str());
        return 1;
    }
    const std::size_t text = decrypted.View().size();
    const long read = StatusKiB("VmRSS");
    LoadPasswords(decrypted.View(), "Bench", tree, [](int) {});
    const long loaded = StatusKiB("VmRSS");
    const long peak = StatusKiB("VmHWM");
    const double textMiB = static_cast<double>(text) / (1 << 20);
    std::printf("records %d, text %.1f MiB\n", tree.TotalCount(), textMiB);
    std::printf(
        "resident at rest %.1f MiB, with the decrypted text %.1f MiB, with the tree too %.1f MiB, peak %.1f "
        "MiB\n",
        static_cast<double>(rest) / 1024.0, static_cast<double>(read) / 1024.0,
        static_cast<double>(loaded) / 1024.0, static_cast<double>(peak) / 1024.0);
    const double ratio = static_cast<double>(peak - rest) / 1024.0 / textMiB;
    std::printf("peak above rest: %.2f x the text (aim: at most 4) %s\n", ratio,
                ratio <= 4 ? "(target met)" : "(above target)");
    return 0;
}

int RunPeakRss(std::size_t records, const char* self) {
    TBenchBase& base = BenchBase(records);
    const std::string file = base.File.string();
    std::fflush(stdout);
    const pid_t child = ::fork();
    if (child < 0) return 1;
    if (child == 0) {
        const std::string argument = "--open-base-rss=" + file;
        ::execl(self, self, argument.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
}

}  // namespace tarnwick::bench
