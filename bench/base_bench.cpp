// Opening and saving whole bases through the core, next to the libraries' bare CBC over the same bytes,
// and the stages of both so that a slow one shows where the time goes.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <utility>

#include "base_fixture.h"
#include "bench_registry.h"
#include "cipher_peers.h"
#include "core/format/base_file.h"
#include "core/format/base_format.h"
#include "core/format/password_list.h"
#include "core/session/open_base.h"
#include "core/storage/file_io.h"

namespace tarnwick::bench {
namespace {

const std::size_t kRecordCounts[] = {10'000, 100'000, 1'000'000};
const std::uint8_t kKey[16] = {'0', '1', '2', '3', '4', '5', '6', '7',
                               '8', '9', 'a', 'b', 'c', 'd', 'e', 'f'};
const std::uint8_t kIV[8] = {'M', 'o', 'r', 'v', 'a', 'l', 'e', 'n'};

void Bytes(benchmark::State& state, std::size_t bytes) {
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
    state.counters["records"] = static_cast<double>(state.range(0));
}

// From the file to a loaded tree, as the window and tarnwick-cli open a base: locked, read, decrypted
// and built.
void OpenRow(benchmark::State& state, TLineEnds ends) {
    TBenchBase& base = BenchBase(static_cast<std::size_t>(state.range(0)));
    const std::filesystem::path& file = BenchBaseFile(base.Records, ends);
    for (auto _ : state) {
        TNodeTree tree;
        auto open = std::make_unique<TOpenBase>(tree);
        const TDecoded result = open->Open(file, "Bench", TWipedString(std::string(kBenchPassword)));
        if (!result) state.SkipWithError(result.Reason.c_str());
        benchmark::DoNotOptimize(tree.TotalCount());
        state.PauseTiming();  // releasing the tree is not part of opening
        open.reset();
        tree.Clear();
        state.ResumeTiming();
    }
    Bytes(state, base.Cipher.size());
}

// From the tree to the file on disk (written, flushed and renamed into place).
void SaveRow(benchmark::State& state) {
    TBenchBase& base = BenchBase(static_cast<std::size_t>(state.range(0)));
    const auto key = ClassicFormat().NewState(kBenchPassword);
    for (auto _ : state) {
        // What the open base's save does: the format's bytes, then the file replaced.
        WriteFileAtomic(base.File, ClassicFormat().Encode(base.Tree, 2, *key));
    }
    Bytes(state, base.Text.size());
}

void PeerRow(benchmark::State& state, TCbcPeer* peer, bool encrypt) {
    TBenchBase& base = BenchBase(static_cast<std::size_t>(state.range(0)));
    std::string data = encrypt ? base.Text : base.Cipher;
    data.resize(data.size() / 8 * 8);  // the bare cipher over whole blocks: no padding
    auto* bytes = reinterpret_cast<std::uint8_t*>(data.data());
    peer->SetKey(kKey, sizeof kKey);
    for (auto _ : state) {
        peer->Start(kIV);
        encrypt ? peer->Encrypt(bytes, data.size()) : peer->Decrypt(bytes, data.size());
        benchmark::DoNotOptimize(bytes);
    }
    Bytes(state, data.size());
}

// The stages of opening and saving, one at a time.
void StageRow(benchmark::State& state, int stage) {
    TBenchBase& base = BenchBase(static_cast<std::size_t>(state.range(0)));
    const std::string plain = base.Text;
    const TStringList lines = SplitLines(plain);
    for (auto _ : state) {
        switch (stage) {
            case 0:
                benchmark::DoNotOptimize(ReadWholeFile(base.File).size());
                break;
            case 1:
                benchmark::DoNotOptimize(DecryptText(base.Cipher, kBenchPassword).size());
                break;
            case 2:
                benchmark::DoNotOptimize(SplitLines(plain).size());
                break;
            case 3: {
                TNodeTree tree;
                LoadPasswords(lines, "Bench", tree, [](int) {});
                benchmark::DoNotOptimize(tree.TotalCount());
                state.PauseTiming();
                tree.Clear();
                state.ResumeTiming();
                break;
            }
            case 4:
                benchmark::DoNotOptimize(SavePasswords(base.Tree, 2).size());
                break;
            case 5:
                benchmark::DoNotOptimize(JoinLines(lines).size());
                break;
            case 6:
                benchmark::DoNotOptimize(EncryptText(plain, kBenchPassword).size());
                break;
            case 7:
                WriteFileAtomic(base.File, base.Cipher);
                break;
        }
    }
    Bytes(state, base.Text.size());
}

const std::pair<const char*, TLineEnds> kOtherLineEnds[] = {
    {"cr", TLineEnds::Cr}, {"lf", TLineEnds::Lf}, {"mixed", TLineEnds::Mixed}};

const char* const kStages[] = {"read_file",      "decrypt_text", "split_lines",  "load_passwords",
                               "save_passwords", "join_lines",   "encrypt_text", "write_file_atomic"};

std::vector<std::unique_ptr<TCbcPeer>>& Peers() {
    static std::vector<std::unique_ptr<TCbcPeer>> peers = MakePeers();
    return peers;
}

}  // namespace

void RegisterBaseBenchmarks() {
    // Grouped by size, so each base is built once.
    for (std::size_t records : kRecordCounts) {
        const auto arg = static_cast<std::int64_t>(records);
        auto add = [&](const std::string& name, auto function) {
            benchmark::RegisterBenchmark(name.c_str(), function)
                ->Arg(arg)
                ->Unit(benchmark::kMillisecond)
                ->UseRealTime();
        };
        add("base_open/tarnwick", [](benchmark::State& s) { OpenRow(s, TLineEnds::CrLf); });
        // The same base with other line ends: reading must take as long whatever ends the lines.
        for (const auto& [name, ends] : kOtherLineEnds)
            add(std::string("base_open_") + name + "/tarnwick",
                [ends = ends](benchmark::State& s) { OpenRow(s, ends); });
        add("base_save/tarnwick", SaveRow);
        for (auto& peer : Peers()) {
            TCbcPeer* p = peer.get();
            add("base_open/" + p->Name(), [p](benchmark::State& s) { PeerRow(s, p, false); });
            add("base_save/" + p->Name(), [p](benchmark::State& s) { PeerRow(s, p, true); });
        }
        for (int stage = 0; stage < 8; ++stage)
            add(std::string("base_stage/") + kStages[stage],
                [stage](benchmark::State& s) { StageRow(s, stage); });
    }
}

std::vector<std::string> BaseSummary(const TResults& results) {
    std::vector<std::string> lines;
    char line[220];
    for (const char* kind : {"base_open", "base_save"}) {
        for (std::size_t records : kRecordCounts) {
            const std::string suffix = "/" + std::to_string(records);
            auto ours = results.find(std::string(kind) + "/tarnwick" + suffix);
            if (ours == results.end()) continue;
            std::string bestName;
            double best = 0;
            for (auto& peer : Peers()) {
                auto found = results.find(std::string(kind) + "/" + peer->Name() + suffix);
                if (found != results.end() && (best == 0 || found->second.NanosecondsPerIteration < best)) {
                    best = found->second.NanosecondsPerIteration;
                    bestName = peer->Name();
                }
            }
            if (best == 0) continue;
            const double ratio = ours->second.NanosecondsPerIteration / best;
            std::snprintf(line, sizeof line,
                          "%s %8zu records  tarnwick %9.1f ms  vs %-15s bare %s %9.1f ms  %.2fx time %s",
                          kind, records, ours->second.NanosecondsPerIteration / 1e6, bestName.c_str(),
                          std::strcmp(kind, "base_open") == 0 ? "decrypt" : "encrypt", best / 1e6, ratio,
                          ratio <= 2.5 ? "(target met)" : "(above target)");
            lines.emplace_back(line);
        }
    }
    for (std::size_t records : kRecordCounts) {
        const std::string suffix = "/tarnwick/" + std::to_string(records);
        auto crlf = results.find("base_open" + suffix);
        if (crlf == results.end()) continue;
        for (const auto& [name, ends] : kOtherLineEnds) {
            auto other = results.find(std::string("base_open_") + name + suffix);
            if (other == results.end()) continue;
            const double ratio = other->second.NanosecondsPerIteration / crlf->second.NanosecondsPerIteration;
            std::snprintf(line, sizeof line,
                          "base_open %8zu records  %-5s ends %9.1f ms  vs CR LF %9.1f ms  %.2fx time %s",
                          records, name, other->second.NanosecondsPerIteration / 1e6,
                          crlf->second.NanosecondsPerIteration / 1e6, ratio,
                          ratio <= 1.2 ? "(target met)" : "(above target)");
            lines.emplace_back(line);
        }
    }
    return lines;
}

}  // namespace tarnwick::bench
