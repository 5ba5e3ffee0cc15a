// The two base formats side by side: what one password guess costs an attacker with the file, and what
// opening and saving a large base costs the user (a save pays no key derivation).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>

#include "base_fixture.h"
#include "bench_registry.h"
#include "core/format/base_text.h"
#include "core/format/classic/classic_file.h"
#include "core/format/strong_format.h"
#include "core/session/open_base.h"
#include "core/storage/file_io.h"

namespace tarnwick::bench {
namespace {

constexpr std::size_t kRecords = 100'000;

// A classic guess: the key schedule, then the first blocks decrypted and looked at.
void ClassicGuessRow(benchmark::State& state) {
    // Built once, outside the timed loop, so the row does not pay for the encryption.
    const std::string file = EncryptText("/optionviewmode 2\r\n/Folder 1 0 Mail\r\n", kBenchPassword);
    for (auto _ : state) {
        const TKeyResult key = ClassicFormat().ReadState(file, "a guess");
        TWipedString text;
        // Only the first 16 bytes are decoded, so the cost of a guess does not grow with the file.
        // DoNotOptimize keeps the compiler from dropping a result nobody reads.
        benchmark::DoNotOptimize(ClassicFormat().DecodeText(file.substr(0, 16), *key.State, text).Error);
    }
}

// A strong guess: the Argon2id derivation the header asks for, then the tag checked.
void StrongGuessRow(benchmark::State& state) {
    // An empty base leaves little to decode, so the row shows the cost of the key derivation.
    const std::string file = StrongFormat().EmptyBase(*StrongFormat().NewState(kBenchPassword));
    for (auto _ : state) {
        const TKeyResult key = StrongFormat().ReadState(file, "a guess");
        TWipedString text;
        benchmark::DoNotOptimize(StrongFormat().DecodeText(file, *key.State, text).Error);
    }
}

// Writes the strong file on the first call and gives the same path afterwards. It holds the text
// of the shared bench base, so the strong rows work on the same records as the classic ones.
const std::filesystem::path& StrongBaseFile() {
    static const std::filesystem::path file = [] {
        TBenchBase& base = BenchBase(kRecords);
        const std::filesystem::path path = BenchFolder() / "strong.dat";
        WriteFileAtomic(path, StrongFormat().EncodeText(base.Text, *StrongFormat().NewState(kBenchPassword)));
        return path;
    }();
    return file;
}

void OpenRow(benchmark::State& state, bool strong) {
    const std::filesystem::path file = strong ? StrongBaseFile() : BenchBaseFile(kRecords, TLineEnds::CrLf);
    for (auto _ : state) {
        TNodeTree tree;
        auto open = std::make_unique<TOpenBase>(tree);
        const TDecoded result = open->Open(file, "Bench", TWipedString(std::string(kBenchPassword)));
        if (!result) state.SkipWithError(result.Reason.c_str());
        state.PauseTiming();
        // The open base was made on the tree, so it goes before the tree is cleared. Both happen
        // with the clock stopped: the row counts opening, not tearing down.
        open.reset();
        tree.Clear();
        state.ResumeTiming();
    }
}

// The open base's save: its state holds the key, so only the text is sealed and written.
void SaveRow(benchmark::State& state, bool strong) {
    const std::filesystem::path file = strong ? StrongBaseFile() : BenchBaseFile(kRecords, TLineEnds::CrLf);
    TNodeTree tree;
    TOpenBase open(tree);
    // Opening, with its key derivation, is paid here once, before the timed loop.
    if (!open.Open(file, "Bench", TWipedString(std::string(kBenchPassword)))) state.SkipWithError("no open");
    for (auto _ : state)
        if (!open.Save()) state.SkipWithError("no save");
}

}  // namespace

// FormatSummary finds these rows by their exact names, so a name changed here must change there
// too, or its summary line silently disappears.
void RegisterFormatBenchmarks() {
    benchmark::RegisterBenchmark("format_guess/classic", ClassicGuessRow)
        ->UseRealTime()
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("format_guess/strong", StrongGuessRow)
        ->UseRealTime()
        ->Unit(benchmark::kMillisecond);
    for (bool strong : {false, true}) {
        const std::string name = strong ? "strong" : "classic";
        // The lambda captures strong by value because it runs later, when this loop is over.
        benchmark::RegisterBenchmark(("format_open_100000/" + name).c_str(),
                                     [strong](benchmark::State& s) { OpenRow(s, strong); })
            ->UseRealTime()
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("format_save_100000/" + name).c_str(),
                                     [strong](benchmark::State& s) { SaveRow(s, strong); })
            ->UseRealTime()
            ->Unit(benchmark::kMillisecond);
    }
}

std::vector<std::string> FormatSummary(const TResults& results) {
    std::vector<std::string> lines;
    char line[220];
    // Zero stands for a row that did not run, for example when a filter left it out; the lines
    // that need it are then omitted.
    auto time = [&](const std::string& name) {
        auto found = results.find(name);
        return found == results.end() ? 0.0 : found->second.NanosecondsPerIteration;
    };
    // An attacker guesses with the fastest key schedule there is: the classic row or a library's, of this
    // run.
    double classic = time("format_guess/classic");
    std::string fastest = "format_guess/classic";
    // Keeps the smallest positive time. With a classic row of 60 us and a key_schedule row of 40
    // us, classic becomes 40,000 ns and the line names that row. Without a classic row, the first
    // key_schedule row with a time starts the comparison.
    for (const auto& [name, row] : results)
        if (name.rfind("key_schedule/", 0) == 0 && row.NanosecondsPerIteration > 0 &&
            (classic <= 0 || row.NanosecondsPerIteration < classic)) {
            classic = row.NanosecondsPerIteration;
            fastest = name;
        }
    const double strong = time("format_guess/strong");
    if (classic > 0 && strong > 0) {
        // Times are in nanoseconds. A strong guess of 500 ms against 40 us gives 5e8 / 4e4 =
        // 12500x, which meets the 10000x target, and 0.5e9 also passes the 0.25 s mark.
        std::snprintf(line, sizeof line,
                      "format_guess  strong %.1f ms  vs classic %.1f us (%s)  %.0fx time %s; %s",
                      strong / 1e6, classic / 1e3, fastest.c_str(), strong / classic,
                      strong / classic >= 10000 ? "(target met)" : "(below target)",
                      strong >= 0.25e9 ? "at least 0.25 s of one core (met)" : "under 0.25 s of one core");
        lines.emplace_back(line);
    }
    // Each kind needs both of its rows and is skipped on its own otherwise. The ratio is strong
    // over classic, so 900 ms against 600 ms prints 1.50x, and a value below 1 means strong is
    // faster.
    for (const char* kind : {"open", "save"}) {
        const double c = time(std::string("format_") + kind + "_100000/classic");
        const double s = time(std::string("format_") + kind + "_100000/strong");
        if (c <= 0 || s <= 0) continue;
        std::snprintf(line, sizeof line,
                      "format_%s 100000 records  strong %.1f ms  vs classic %.1f ms  %.2fx time", kind,
                      s / 1e6, c / 1e6, s / c);
        lines.emplace_back(line);
    }
    return lines;
}

}  // namespace tarnwick::bench
