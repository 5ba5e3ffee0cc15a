// Peak resident size of opening a base, in a fresh process so that building the base does not count:
// tarnwick_bench --peak-rss[=RECORDS] builds the base, then runs itself with --open-base-rss=FILE.
#include <malloc.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

#include "base_fixture.h"
#include "bench_registry.h"
#include "core/security/secure_string.h"
#include "core/session/open_base.h"

namespace tarnwick::bench {

std::string StatusField(const char* field, const std::string& statusFile) {
    std::ifstream status(statusFile);
    std::string line;
    const std::size_t length = std::strlen(field);
    while (std::getline(status, line))
        if (line.compare(0, length, field) == 0 && line.size() > length && line[length] == ':')
            return line.substr(length + 1);
    return {};
}

long StatusKiB(const char* field, const std::string& statusFile) {
    const std::string value = StatusField(field, statusFile);
    return value.empty() ? -1 : std::stol(value);
}

// As tarnwick-cli show reads a base: the file read, decrypted and built into a tree, no lock taken.
int OpenAndReportRss(const char* file) {
    const long rest = StatusKiB("VmRSS");
    long held = 0;
    long peak = 0;
    int count = 0;
    {
        TNodeTree tree;
        const TDecodedBase result = TOpenBase::ReadTree(file, kBenchPassword, "Bench", tree);
        if (!result.Decoded) {
            std::fprintf(stderr, "open failed: %s\n", result.Decoded.Reason.c_str());
            return 1;
        }
        held = StatusKiB("VmRSS");
        peak = StatusKiB("VmHWM");
        for (const TNode* node = tree.GetFirst(); node; node = tree.GetNext(node))
            count += node->Record.Kind == nkPassword ? 1 : 0;
        WipeRecords(tree);
    }
    // The peak of the decrypted text alone, for comparison: the tree's memory goes back to the system and
    // the peak is reset first.
    ::malloc_trim(0);
    std::ofstream("/proc/self/clear_refs") << "5";
    std::size_t text = 0;
    long textPeak = 0;
    {
        TLockedText decrypted;
        if (!TOpenBase::ReadText(file, kBenchPassword, decrypted).Decoded) return 1;
        text = decrypted.View().size();
        textPeak = StatusKiB("VmHWM");
    }
    const auto records = static_cast<double>(count);
    auto perRecord = [records](long kib) { return static_cast<double>(kib) * 1024.0 / records; };
    std::printf("records %d, text %.1f MiB (%.0f bytes a record)\n", count,
                static_cast<double>(text) / (1 << 20), static_cast<double>(text) / records);
    std::printf(
        "resident at rest %.1f MiB; above it, in bytes a record: the tree held after the open %.0f, the "
        "decrypted text alone %.0f, peak of the open %.0f\n",
        static_cast<double>(rest) / 1024.0, perRecord(held - rest), perRecord(textPeak - rest),
        perRecord(peak - rest));
    const double kib = perRecord(peak - rest) / 1024.0;
    std::printf("peak above rest: %.2f KiB a record, %.2f x the text (aim: at most 0.5 KiB) %s\n", kib,
                static_cast<double>(peak - rest) * 1024.0 / static_cast<double>(text),
                kib <= 0.5 ? "(target met)" : "(above target)");
    return 0;
}

int RunPeakRss(std::size_t records, const char* self) {
    // The bench base (two history entries a record) and one without history, each in a fresh process.
    const std::string files[] = {BenchBase(records).File.string(),
                                 BenchBaseFileWithoutHistory(records).string()};
    const char* const names[] = {"records with two history entries", "records without history"};
    int result = 0;
    for (std::size_t i = 0; i < 2; ++i) {
        std::printf("%s:\n", names[i]);
        std::fflush(stdout);
        const pid_t child = ::fork();
        if (child < 0) return 1;
        if (child == 0) {
            const std::string argument = "--open-base-rss=" + files[i];
            ::execl(self, self, argument.c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
        int status = 0;
        ::waitpid(child, &status, 0);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) result = 1;
    }
    return result;
}

}  // namespace tarnwick::bench
