// Opening and saving whole bases through the core, next to the libraries' bare CBC over the same bytes,
// and the stages of both so that a slow one shows where the time goes.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <utility>

#include "base_fixture.h"
#include "bench_registry.h"
#include "cipher_peers.h"
#include "core/format/base_format.h"
#include "core/format/base_text.h"
#include "core/format/classic/classic_file.h"
#include "core/format/classic/encrypted_text.h"
#include "core/format/password_list.h"
#include "core/session/open_base.h"
#include "core/storage/base_bytes.h"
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

// From the tree to the file on disk, as the open base's save writes it: text, encryption and the
// atomic replacement (temporary, written, fsync, rename, the folder's fsync) all inside the row.
void SaveRow(benchmark::State& state) {
    TBenchBase& base = BenchBase(static_cast<std::size_t>(state.range(0)));
    const auto key = ClassicFormat().NewState(kBenchPassword);
    for (auto _ : state) WriteBaseFile(base.File, ClassicFormat(), base.Tree, 2, *key);
    Bytes(state, base.Text.size());
}

// A library's bare single-core CBC over the bytes of the base's file: the cipher alone, in place in
// memory the row already holds, with no text made, no padding step and nothing written.
void PeerRow(benchmark::State& state, TCbcPeer* peer, bool encrypt) {
    TBenchBase& base = BenchBase(static_cast<std::size_t>(state.range(0)));
    std::string data = encrypt ? base.Text : base.Cipher;
    data.resize(base.Cipher.size());  // as many blocks as the file, the padding's included
    auto* bytes = reinterpret_cast<std::uint8_t*>(data.data());
    peer->SetKey(kKey, sizeof kKey);
    for (auto _ : state) {
        peer->Start(kIV);
        encrypt ? peer->Encrypt(bytes, data.size()) : peer->Decrypt(bytes, data.size());
        benchmark::DoNotOptimize(bytes);
    }
    Bytes(state, data.size());
}

// The stages of opening and saving, one at a time, as opening and saving a base run them.
void StageRow(benchmark::State& state, int stage) {
    TBenchBase& base = BenchBase(static_cast<std::size_t>(state.range(0)));
    const std::string plain = base.Text;
    for (auto _ : state) {
        switch (stage) {
            case 0:
                benchmark::DoNotOptimize(ReadWholeFile(base.File).size());
                break;
            case 1: {
                state.PauseTiming();  // the bytes as the file's read gives them
                std::string bytes = base.Cipher;
                state.ResumeTiming();
                benchmark::DoNotOptimize(DecryptBaseBytes(std::move(bytes), kBenchPassword).size());
                break;
            }
            case 2: {
                TNodeTree tree;
                LoadPasswords(std::string_view(plain), "Bench", tree, [](int) {});
                benchmark::DoNotOptimize(tree.TotalCount());
                state.PauseTiming();
                tree.Clear();
                state.ResumeTiming();
                break;
            }
            case 3: {
                std::string text;
                text.reserve(PasswordTextBound(base.Tree, 2));
                WritePasswordText(base.Tree, 2, text);
                benchmark::DoNotOptimize(text.data());
                break;
            }
            case 4:
                benchmark::DoNotOptimize(EncryptText(plain, kBenchPassword).size());
                break;
            case 5: {
                // The save without the file: what it costs on top of the serial cipher.
                std::size_t bytes = 0;
                EncryptBaseText(base.Tree, 2, kBenchPassword,
                                [&bytes](std::string_view part) { bytes += part.size(); });
                benchmark::DoNotOptimize(bytes);
                break;
            }
            case 6:
                WriteFileAtomic(base.File, base.Cipher);
                break;
        }
    }
    Bytes(state, base.Text.size());
}

// A chain of folders, each inside the last, with records under the deepest that all reuse the top
// folder's ID; or, with deep false, folders of 100 records with their own IDs, grown to the same size.
std::string ReaderText(bool deep) {
    static const std::size_t kDepth = kMaxNodeLevel - 1;  // the deepest folder whose records a base may hold
    static const std::size_t kRepeats = 29'000;
    static std::size_t deepSize = 0;
    std::string text = "/optionviewmode 1\r\n";
    auto folder = [&text](std::size_t id, std::size_t parent) {
        text +=
            "/Folder " + std::to_string(id) + " " + std::to_string(parent) + " 1\r\nName f\r\n/End\r\n\r\n";
    };
    auto record = [&text](std::size_t id, std::size_t parent) {
        text += "/Item " + std::to_string(id) + " " + std::to_string(parent) + "\r\nName r\r\n/End\r\n\r\n";
    };
    if (deep) {
        for (std::size_t f = 1; f <= kDepth; ++f) folder(f, f - 1);
        for (std::size_t r = 0; r < kRepeats; ++r) record(1, kDepth);
        deepSize = text.size();
        return text;
    }
    if (deepSize == 0) deepSize = ReaderText(true).size();
    for (std::size_t id = 1; text.size() < deepSize; ++id) {
        if (id % 101 == 1)
            folder(id, 0);
        else
            record(id, id - (id - 1) % 101);
    }
    return text;
}

// Reading a text into a tree: the crafted shape must cost what a plain text of its size costs.
void ReaderRow(benchmark::State& state, bool deep) {
    const std::string text = ReaderText(deep);
    for (auto _ : state) {
        TNodeTree tree;
        LoadPasswords(std::string_view(text), "Bench", tree, [](int) {});
        benchmark::DoNotOptimize(tree.TotalCount());
        state.PauseTiming();
        tree.Clear();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

const std::pair<const char*, TLineEnds> kOtherLineEnds[] = {
    {"cr", TLineEnds::Cr}, {"lf", TLineEnds::Lf}, {"mixed", TLineEnds::Mixed}};

const char* const kStages[] = {"read_file",           "decrypt_base_bytes",  "load_passwords",
                               "write_password_text", "encrypt_text_serial", "encrypt_base_text",
                               "write_file_atomic"};

std::vector<std::unique_ptr<TCbcPeer>>& Peers() {
    static std::vector<std::unique_ptr<TCbcPeer>> peers = MakePeers();
    return peers;
}

// "OURS t ms (spread)  vs THEIRS t ms (spread)  ratio, target" for two rows of the same run.
std::string RatioLine(const std::string& ours, const TRowResult& ourRow, const std::string& theirs,
                      const TRowResult& theirRow, double target) {
    const double ratio = ourRow.NanosecondsPerIteration / theirRow.NanosecondsPerIteration;
    char line[260];
    std::snprintf(
        line, sizeof line,
        "%s %9.1f ms (spread %4.1f %%)  vs %s %9.1f ms (spread %4.1f %%)  %.2fx time, target %.1fx %s",
        ours.c_str(), ourRow.NanosecondsPerIteration / 1e6, 100 * ourRow.Spread(), theirs.c_str(),
        theirRow.NanosecondsPerIteration / 1e6, 100 * theirRow.Spread(), ratio, target,
        ratio <= target ? "(target met)" : "(above target)");
    return line;
}

// A label with a record count, as the summary lines align them.
std::string RecordsLabel(const char* kind, std::size_t records, const std::string& rest) {
    char label[80];
    std::snprintf(label, sizeof label, "%s %8zu records  %s", kind, records, rest.c_str());
    return label;
}

}  // namespace

void RegisterBaseBenchmarks() {
    for (const bool deep : {false, true})
        benchmark::RegisterBenchmark(deep ? "text_load/deep_repeated_ids" : "text_load/plain",
                                     [deep](benchmark::State& s) { ReaderRow(s, deep); })
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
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
        for (int stage = 0; stage < 7; ++stage)
            add(std::string("base_stage/") + kStages[stage],
                [stage](benchmark::State& s) { StageRow(s, stage); });
    }
}

std::vector<std::string> BaseSummary(const TResults& results) {
    std::vector<std::string> lines;
    char line[260];
    // Open against a bare single-core OpenSSL decrypt of the same file, save against its encrypt.
    for (const auto& [kind, target] : {std::pair{"base_open", 0.6}, std::pair{"base_save", 1.3}}) {
        for (std::size_t records : kRecordCounts) {
            const std::string suffix = "/" + std::to_string(records);
            auto ours = results.find(std::string(kind) + "/tarnwick" + suffix);
            auto bare = results.find(std::string(kind) + "/openssl_bf_cbc" + suffix);
            if (ours == results.end() || bare == results.end()) continue;
            const bool open = std::strcmp(kind, "base_open") == 0;
            lines.push_back(RatioLine(RecordsLabel(kind, records, "tarnwick"), ours->second,
                                      open ? "bare openssl decrypt" : "bare openssl encrypt (in memory)",
                                      bare->second, target));
        }
    }
    // The save beside the floor it cannot go below: our own serial cipher over the same text in memory.
    for (std::size_t records : kRecordCounts) {
        const std::string suffix = "/" + std::to_string(records);
        auto save = results.find("base_save/tarnwick" + suffix);
        auto serial = results.find("base_stage/encrypt_text_serial" + suffix);
        if (save == results.end() || serial == results.end()) continue;
        std::snprintf(
            line, sizeof line,
            "base_save %8zu records  tarnwick %9.1f ms  vs its own serial encrypt (in memory) %9.1f ms "
            "(spread %4.1f %%)  %.2fx time",
            records, save->second.NanosecondsPerIteration / 1e6, serial->second.NanosecondsPerIteration / 1e6,
            100 * serial->second.Spread(),
            save->second.NanosecondsPerIteration / serial->second.NanosecondsPerIteration);
        lines.emplace_back(line);
    }
    auto broad = results.find("SearchRow/broad");
    auto scan = results.find("SearchRow/bare_scan");
    if (broad != results.end() && scan != results.end())
        lines.push_back(
            RatioLine("search broad", broad->second, "bare scan of the same fields", scan->second, 1.5));
    // The window's open up to its first screen, against the core's open of the same moments.
    for (std::size_t records : kRecordCounts) {
        // Named with its repetitions: "window_open/first_screen/N/repeats:R".
        const std::string rowName = "window_open/first_screen/" + std::to_string(records) + "/repeats:";
        auto window = results.lower_bound(rowName);
        if (window == results.end() || window->first.compare(0, rowName.size(), rowName) != 0) continue;
        const TRowResult& row = window->second;
        const auto core = row.Counters.find("core_open_ms");
        const auto paired = row.Counters.find("ratio");
        if (core == row.Counters.end() || core->second <= 0 || paired == row.Counters.end()) continue;
        const auto faults = [&row](const char* name) {
            const auto found = row.Counters.find(name);
            return found == row.Counters.end() ? 0.0 : found->second;
        };
        const double ratio = paired->second;
        std::snprintf(line, sizeof line,
                      "window first screen %8zu records %9.1f ms (spread %4.1f %%)  vs the core's open %9.1f "
                      "ms (spread %4.1f %%)  %.2fx time (ratio spread %4.1f %%; page faults %.0f / %.0f), "
                      "target 1.1x %s",
                      records, row.NanosecondsPerIteration / 1e6, 100 * row.Spread(), core->second,
                      100 * row.CounterSpread("core_open_ms"), ratio, 100 * row.CounterSpread("ratio"),
                      faults("window_faults"), faults("core_faults"),
                      ratio <= 1.1 ? "(target met)" : "(above target)");
        lines.emplace_back(line);
    }
    auto plain = results.find("text_load/plain");
    auto deep = results.find("text_load/deep_repeated_ids");
    if (plain != results.end() && deep != results.end())
        lines.push_back(RatioLine("text_load deep folders, repeated IDs", deep->second, "plain text",
                                  plain->second, 4.0));
    for (std::size_t records : kRecordCounts) {
        const std::string suffix = "/tarnwick/" + std::to_string(records);
        auto crlf = results.find("base_open" + suffix);
        if (crlf == results.end()) continue;
        for (const auto& [name, ends] : kOtherLineEnds) {
            auto other = results.find(std::string("base_open_") + name + suffix);
            if (other == results.end()) continue;
            char label[16];
            std::snprintf(label, sizeof label, "%-5s ends", name);
            lines.push_back(RatioLine(RecordsLabel("base_open", records, label), other->second, "CR LF",
                                      crlf->second, 1.2));
        }
    }
    return lines;
}

}  // namespace tarnwick::bench
