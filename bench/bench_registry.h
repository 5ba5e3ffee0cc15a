#pragma once
// Benchmarks that need set-up before they can be registered, and the ratio summary printed after a run.
#include <map>
#include <string>
#include <vector>

namespace tarnwick::bench {

void RegisterCipherBenchmarks();
void RegisterBaseBenchmarks();
void RegisterFormatBenchmarks();

// One measured row: benchmark name -> real time per iteration (ns) and bytes per second.
struct TRowResult {
    double NanosecondsPerIteration = 0;
    double BytesPerSecond = 0;
    double StddevNs = 0;  // with repetitions: the standard deviation of the time per iteration
    std::map<std::string, double> Counters;        // the row's own figures, by name
    std::map<std::string, double> CounterStddevs;  // with repetitions: their standard deviations
    double Spread() const { return NanosecondsPerIteration > 0 ? StddevNs / NanosecondsPerIteration : 0; }
    double CounterSpread(const std::string& name) const {
        const auto value = Counters.find(name);
        const auto stddev = CounterStddevs.find(name);
        if (value == Counters.end() || stddev == CounterStddevs.end() || value->second <= 0) return 0;
        return stddev->second / value->second;
    }
};
using TResults = std::map<std::string, TRowResult>;

// Lines comparing our rows with the peers' rows of the same run.
std::vector<std::string> CipherSummary(const TResults& results);
std::vector<std::string> BaseSummary(const TResults& results);
std::vector<std::string> FormatSummary(const TResults& results);

// The text of a field of a process's status file ("Name", "VmHWM"), empty when it is missing; and a
// size field in KiB ("VmRSS", "VmHWM"), -1 when it is missing.
std::string StatusField(const char* field, const std::string& statusFile = "/proc/self/status");
long StatusKiB(const char* field, const std::string& statusFile = "/proc/self/status");
// Builds a base of that many records, opens it in a fresh run of this program (self) and prints the
// peak resident size against the size of its text; returns the exit status.
int RunPeakRss(std::size_t records, const char* self);
// The fresh run's side: opens file and prints its figures.
int OpenAndReportRss(const char* file);
// The peak resident size of importing the exports of a base of 100,000 records, CSV then XML, each in
// a fresh run of this program (self); and that run's side (FORMAT:FILE).
int RunImportRss(const char* self);
// tarnwick-cli's own peak for show and import (--cli-peak-rss).
int RunCliPeakRss();
int ImportAndReportRss(const char* argument);

}  // namespace tarnwick::bench
