// One program for every row, so that all ratios come from one run; prints the ratios at the end.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "bench_registry.h"
#ifdef TARNWICK_BENCH_GUI
#include "gui/platform/malloc_arena.h"
#endif

namespace {

// Keeps what the console shows and remembers each row's time and throughput for the summary.
class TCollectingReporter : public benchmark::ConsoleReporter {
public:
    // Colours only on a terminal, so that a saved run reads as plain text.
    TCollectingReporter() : ConsoleReporter(::isatty(STDOUT_FILENO) ? OO_ColorTabular : OO_Tabular) {}
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.error_occurred) continue;
            // With repetitions the median stands for the row; otherwise each run does.
            const bool aggregate = run.run_type == Run::RT_Aggregate;
            std::string name = run.run_name.str();
            const std::size_t suffix = name.find("/real_time");
            if (suffix != std::string::npos) name.erase(suffix);
            const double toNs = 1e9 / benchmark::GetTimeUnitMultiplier(run.time_unit);
            if (aggregate && run.aggregate_name == "stddev") {
                results[name].StddevNs = run.GetAdjustedRealTime() * toNs;
                for (const auto& [counter, value] : run.counters)
                    results[name].CounterStddevs[counter] = double(value);
            }
            if (aggregate && run.aggregate_name != "median") continue;
            tarnwick::bench::TRowResult& row = results[name];
            row.NanosecondsPerIteration = run.GetAdjustedRealTime() * toNs;
            auto bytes = run.counters.find("bytes_per_second");
            row.BytesPerSecond = bytes != run.counters.end() ? double(bytes->second) : 0;
            for (const auto& [counter, value] : run.counters) row.Counters[counter] = double(value);
        }
    }
    tarnwick::bench::TResults results;
};

}  // namespace

int main(int argc, char** argv) {
#ifdef TARNWICK_BENCH_GUI
    tarnwick::UseOneMallocArena();  // as the window program does, before any thread starts
#endif
    // Our own options come first and replace the benchmark run.
    if (argc == 2 && std::strncmp(argv[1], "--open-base-rss=", 16) == 0)
        return tarnwick::bench::OpenAndReportRss(argv[1] + 16);
    if (argc == 2 && std::strncmp(argv[1], "--import-rss=", 13) == 0)
        return tarnwick::bench::ImportAndReportRss(argv[1] + 13);
    if (argc == 2 && std::strcmp(argv[1], "--cli-peak-rss") == 0) return tarnwick::bench::RunCliPeakRss();
    if (argc == 2 && std::strcmp(argv[1], "--import-peak-rss") == 0)
        return tarnwick::bench::RunImportRss("/proc/self/exe");
    if (argc == 2 && std::strncmp(argv[1], "--peak-rss", 10) == 0) {
        const char* records = argv[1][10] == '=' ? argv[1] + 11 : "100000";
        return tarnwick::bench::RunPeakRss(std::stoul(records), "/proc/self/exe");
    }
    tarnwick::bench::RegisterCipherBenchmarks();
    tarnwick::bench::RegisterBaseBenchmarks();
    tarnwick::bench::RegisterFormatBenchmarks();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    TCollectingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    std::printf("\nRatios from this run (%ld cores online):\n", ::sysconf(_SC_NPROCESSORS_ONLN));
    for (const std::string& line : tarnwick::bench::CipherSummary(reporter.results))
        std::printf("  %s\n", line.c_str());
    for (const std::string& line : tarnwick::bench::BaseSummary(reporter.results))
        std::printf("  %s\n", line.c_str());
    for (const std::string& line : tarnwick::bench::FormatSummary(reporter.results))
        std::printf("  %s\n", line.c_str());
    return 0;
}
