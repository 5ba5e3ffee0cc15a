#pragma once
// Benchmarks that need set-up before they can be registered, and the ratio summary printed after a run.
#include <map>
#include <string>
#include <vector>

namespace tarnwick::bench {

void RegisterCipherBenchmarks();

// One measured row: benchmark name -> real time per iteration (ns) and bytes per second.
struct TRowResult {
    double NanosecondsPerIteration = 0;
    double BytesPerSecond = 0;
};
using TResults = std::map<std::string, TRowResult>;

// Lines comparing our rows with the peers' rows of the same run.
std::vector<std::string> CipherSummary(const TResults& results);

}  // namespace tarnwick::bench
