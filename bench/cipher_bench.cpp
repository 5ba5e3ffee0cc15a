// Blowfish-CBC rows: ours through the stream layer and the raw fast paths, next to each library.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <random>

#include "bench_registry.h"
#include "cipher_peers.h"
#include "core/crypto/blowfish.h"
#include "core/crypto/blowfish_fast.h"
#include "core/crypto/memory_stream.h"

namespace tarnwick::bench {
namespace {

const std::uint8_t kKey[16] = {0x01, 0x23, 0x45, 0x67, 0x89, 0xab, 0xcd, 0xef,
                               0xf0, 0xe1, 0xd2, 0xc3, 0xb4, 0xa5, 0x96, 0x87};
const std::uint8_t kIV[8] = {0xfe, 0xdc, 0xba, 0x98, 0x76, 0x54, 0x32, 0x10};
// 64 KiB, 1 MiB and 64 MiB. Each is a multiple of the 8-byte block, which the raw and peer rows
// need as they add no padding of their own.
const std::size_t kSizes[] = {std::size_t{64} << 10, std::size_t{1} << 20, std::size_t{64} << 20};

// The length is passed explicitly because the key is raw bytes, not a NUL-terminated string.
std::string KeyText() {
    return std::string(reinterpret_cast<const char*>(kKey), sizeof kKey);
}

// Seeding by size gives our rows and the peers' rows of one size identical starting bytes. Only
// whole 8-byte words are filled; a size of 20 would leave its last 4 bytes zero.
std::vector<std::uint8_t> RandomData(std::size_t size) {
    std::vector<std::uint8_t> data(size);
    std::mt19937_64 random(size);
    for (std::size_t i = 0; i + 8 <= size; i += 8) {
        const std::uint64_t word = random();
        std::memcpy(&data[i], &word, 8);
    }
    return data;
}

// Set-up shared by the stream and raw rows. The raw row uses only the expanded key from Core() and
// brings its own IV, so the mode and IV set here matter to the stream row alone.
void Ready(TBlowfish& cipher) {
    cipher.SetCipherMode(CBC);
    cipher.SetIV(std::string_view(reinterpret_cast<const char*>(kIV), 8));
    cipher.SetKey(KeyText());
}

// The stream layer as the base file uses it: source and destination streams, 4096-byte chunks.
void StreamRow(benchmark::State& state, bool encrypt) {
    const std::size_t size = static_cast<std::size_t>(state.range(0));
    const std::vector<std::uint8_t> data = RandomData(size);
    TMemoryStream source(std::string_view(reinterpret_cast<const char*>(data.data()), size));
    TMemoryStream dest;
    // Room for one 8-byte block beyond the input, reserved before timing starts.
    dest.Reserve(size + 8);
    TBlowfish cipher;
    Ready(cipher);
    for (auto _ : state) {
        encrypt ? cipher.EncryptStream(source, dest) : cipher.DecryptStream(source, dest);
        benchmark::DoNotOptimize(dest.Data());
    }
    // The byte total is what the library turns into bytes_per_second, the figure CipherSummary
    // compares.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * size));
}

// Calls the block functions directly, with no streams or chunks between. It works in place, so
// each iteration takes the previous one's output as its input and no copying enters the time.
void RawRow(benchmark::State& state, bool encrypt) {
    const std::size_t size = static_cast<std::size_t>(state.range(0));
    std::vector<std::uint8_t> data = RandomData(size);
    TBlowfish cipher;
    Ready(cipher);
    std::uint8_t iv[8];
    // The block functions get a local copy, so kIV stays as it is for the other rows.
    std::memcpy(iv, kIV, 8);
    for (auto _ : state) {
        // The functions count blocks, not bytes: 64 KiB is 8192 blocks.
        encrypt ? CbcEncryptBlocks(cipher.Core(), data.data(), data.data(), size / 8, iv)
                : CbcDecryptBlocks(cipher.Core(), data.data(), data.data(), size / 8, iv);
        benchmark::DoNotOptimize(data.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * size));
}

// The counterpart of RawRow for a library: the same starting data, key and IV, also in place. The
// key and IV are set once before the loop, so key expansion stays out of the throughput.
void PeerRow(benchmark::State& state, TCbcPeer* peer, bool encrypt) {
    const std::size_t size = static_cast<std::size_t>(state.range(0));
    std::vector<std::uint8_t> data = RandomData(size);
    peer->SetKey(kKey, sizeof kKey);
    peer->Start(kIV);
    for (auto _ : state) {
        encrypt ? peer->Encrypt(data.data(), size) : peer->Decrypt(data.data(), size);
        benchmark::DoNotOptimize(data.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * size));
}

// Times the whole SetKey call, with the key string built beforehand. The key rows report no byte
// count, so the summary has to compare them by time.
void SetKeyRow(benchmark::State& state) {
    TBlowfish cipher;
    const std::string key = KeyText();
    for (auto _ : state) {
        cipher.SetKey(key);
        benchmark::DoNotOptimize(cipher.Core().S);
    }
}

// Times the key expansion alone, without what SetKey does around it; the gap between the two rows
// is the cost of that wrapper.
void RawKeyRow(benchmark::State& state) {
    auto core = std::make_unique<TBlowCore>();
    for (auto _ : state) {
        FastExpandKey(*core, kKey, sizeof kKey);
        benchmark::DoNotOptimize(core->S);
    }
}

void PeerKeyRow(benchmark::State& state, TKeySchedulePeer* peer) {
    for (auto _ : state) {
        peer->SetKey(kKey, sizeof kKey);
        // The peer's key state is hidden behind its interface and cannot be named to
        // DoNotOptimize, so all memory is treated as read instead.
        benchmark::ClobberMemory();
    }
}

// A template because each lambda has its own type. Each Arg makes a separate row with the size
// appended to the name, such as "cbc_decrypt/tarnwick_raw/65536", and CipherSummary looks rows up
// by exactly that form.
template <typename Function>
void AddSized(const std::string& name, Function function) {
    auto* row = benchmark::RegisterBenchmark(name.c_str(), function);
    for (std::size_t size : kSizes) row->Arg(static_cast<std::int64_t>(size));
    row->Unit(benchmark::kMicrosecond)->UseRealTime();
}

// Made once and kept until the program ends. The registered rows hold plain pointers into this
// list, and the summary takes the names from it, so it must not be changed after registration.
std::vector<std::unique_ptr<TCbcPeer>>& Peers() {
    static std::vector<std::unique_ptr<TCbcPeer>> peers = MakePeers();
    return peers;
}

std::vector<std::unique_ptr<TKeySchedulePeer>>& KeyPeers() {
    static std::vector<std::unique_ptr<TKeySchedulePeer>> peers = MakeKeySchedulePeers();
    return peers;
}

}  // namespace

void RegisterCipherBenchmarks() {
    for (const bool encrypt : {false, true}) {
        const std::string kind = encrypt ? "cbc_encrypt/" : "cbc_decrypt/";
        AddSized(kind + "tarnwick_stream", [encrypt](benchmark::State& s) { StreamRow(s, encrypt); });
        AddSized(kind + "tarnwick_raw", [encrypt](benchmark::State& s) { RawRow(s, encrypt); });
        for (auto& peer : Peers()) {
            // Captured by value, since the row runs long after this loop variable is gone; the
            // list keeps ownership.
            TCbcPeer* p = peer.get();
            AddSized(kind + p->Name(), [p, encrypt](benchmark::State& s) { PeerRow(s, p, encrypt); });
        }
    }
    benchmark::RegisterBenchmark("key_schedule/tarnwick_setkey", SetKeyRow)->UseRealTime();
    benchmark::RegisterBenchmark("key_schedule/tarnwick_raw", RawKeyRow)->UseRealTime();
    for (auto& peer : KeyPeers()) {
        TKeySchedulePeer* p = peer.get();
        benchmark::RegisterBenchmark(("key_schedule/" + p->Name()).c_str(), [p](benchmark::State& s) {
            PeerKeyRow(s, p);
        })->UseRealTime();
    }
}

// Sets each of our rows against the fastest library at the same size and direction. Rows absent
// from the results, as after a filtered run, are passed over, so the list may come back empty.
std::vector<std::string> CipherSummary(const TResults& results) {
    std::vector<std::string> lines;
    char line[260];
    for (const char* kind : {"cbc_decrypt", "cbc_encrypt"}) {
        // A throughput ratio, ours over the best peer's, so higher is better: 1.3 asks for 30 %
        // more than the fastest library, 0.98 allows falling 2 % behind.
        const double target = std::strcmp(kind, "cbc_decrypt") == 0 ? 1.3 : 0.98;
        for (std::size_t size : kSizes) {
            const std::string suffix = "/" + std::to_string(size);
            std::string bestName;
            double best = 0;
            double bestSpread = 0;
            for (auto& peer : Peers()) {
                auto found = results.find(std::string(kind) + "/" + peer->Name() + suffix);
                // best starts at 0, so it stays 0 when no peer has a usable row, and the check
                // below then skips the comparison rather than divide by it.
                if (found != results.end() && found->second.BytesPerSecond > best) {
                    best = found->second.BytesPerSecond;
                    bestSpread = found->second.Spread();
                    bestName = peer->Name();
                }
            }
            for (const char* ours : {"tarnwick_stream", "tarnwick_raw"}) {
                auto found = results.find(std::string(kind) + "/" + ours + suffix);
                if (found == results.end() || best == 0) continue;
                // For example, 150 MB/s against 100 MB/s gives 1.50x, which meets the decryption
                // target.
                const double ratio = found->second.BytesPerSecond / best;
                std::snprintf(line, sizeof line,
                              "%s %8zu KiB  %-16s %7.1f MB/s (spread %4.1f %%)  vs %-15s %7.1f MB/s (spread "
                              "%4.1f %%)  %.2fx, target %.2fx %s",
                              kind, size >> 10, ours, found->second.BytesPerSecond / 1e6,
                              100 * found->second.Spread(), bestName.c_str(), best / 1e6, 100 * bestSpread,
                              ratio, target, ratio >= target ? "(target met)" : "(below target)");
                // The string copies the text, so the buffer can be reused for the next line.
                lines.emplace_back(line);
            }
        }
    }
    // The key schedule is compared with this one row only; other peers' key rows are measured but
    // not summarised.
    auto openssl = results.find("key_schedule/openssl_bf_set_key");
    for (const char* ours : {"key_schedule/tarnwick_setkey", "key_schedule/tarnwick_raw"}) {
        auto found = results.find(ours);
        if (found == results.end() || openssl == results.end()) continue;
        // A ratio of times, so here lower is better, the reverse of the throughput lines: 10.2 us
        // against 10 us is 1.02x and meets the 1.05x target.
        const double ratio = found->second.NanosecondsPerIteration / openssl->second.NanosecondsPerIteration;
        std::snprintf(
            line, sizeof line,
            "%-28s %8.2f us (spread %4.1f %%)  vs BF_set_key %8.2f us (spread %4.1f %%)  %.3fx time, "
            "target 1.05x %s",
            ours, found->second.NanosecondsPerIteration / 1e3, 100 * found->second.Spread(),
            openssl->second.NanosecondsPerIteration / 1e3, 100 * openssl->second.Spread(), ratio,
            ratio <= 1.05 ? "(target met)" : "(above target)");
        lines.emplace_back(line);
    }
    return lines;
}

}  // namespace tarnwick::bench
