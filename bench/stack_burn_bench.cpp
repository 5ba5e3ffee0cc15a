// What wiping the stack after a command costs tarnwick-cli: once per run, at its default depth.
#include <benchmark/benchmark.h>

#include "core/security/stack_burn.h"

namespace {

void BurnStackRow(benchmark::State& state) {
    for (auto _ : state) tarnwick::BurnStack(static_cast<std::size_t>(state.range(0)));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(BurnStackRow)->Name("stack_burn")->Arg(256 * 1024)->UseRealTime();

}  // namespace
