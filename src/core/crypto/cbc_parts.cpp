/*
 * Decrypts one CBC buffer in place as several block ranges, the first on the calling thread and
 * the others on worker threads where those can be started. The chaining block of each range is
 * copied out before any range runs, so the ranges share only the read-only core and write to
 * separate bytes. Every started worker is joined before the return, because the workers hold
 * references to locals of the call.
 */
#include "core/crypto/cbc_parts.h"

#include <algorithm>
#include <cstring>
#include <thread>
#include <vector>

#include "core/crypto/blowfish_fast.h"

namespace tarnwick {
namespace {

constexpr std::size_t kMinPartBytes = 256 * 1024;  // well above what starting a thread costs

struct TPart {
    std::size_t first;  // block index
    std::size_t count;
    std::uint8_t iv[8];
};

}  // namespace

[[gnu::noinline]] void BurnStack() {
    char scratch[4096];
    ::explicit_bzero(scratch, sizeof scratch);
    asm volatile("" : : "r"(scratch) : "memory");
}

std::size_t CbcDecryptParts(std::size_t length) {
    const std::size_t cores = std::max(1u, std::thread::hardware_concurrency());
    return std::clamp<std::size_t>(length / kMinPartBytes, 1, cores);
}

void CbcDecryptInParts(const TBlowCore& core, std::uint8_t* data, std::size_t blocks, std::uint8_t iv[8],
                       std::size_t parts) {
    // With zero blocks this makes parts zero, so the serial path is taken and blocks - 1 below
    // cannot wrap around.
    parts = std::min(parts, blocks);
    if (parts <= 1) {
        CbcDecryptBlocks(core, data, data, blocks, iv);
        return;
    }
    // Each part's chaining block is taken before any part writes over it.
    std::vector<TPart> split(parts);
    for (std::size_t i = 0; i < parts; ++i) {
        TPart& part = split[i];
        // Multiplying before dividing spreads the remainder: 10 blocks in 4 parts start at 0, 2, 5
        // and 7, with counts 2, 3, 2 and 3.
        part.first = blocks * i / parts;
        part.count = blocks * (i + 1) / parts - part.first;
        std::memcpy(part.iv, i == 0 ? iv : data + (part.first - 1) * 8, 8);
    }
    std::memcpy(iv, data + (blocks - 1) * 8, 8);
    auto run = [&core, data](TPart& part) {
        std::uint8_t* at = data + part.first * 8;
        CbcDecryptBlocks(core, at, at, part.count, part.iv);
    };
    std::vector<std::thread> workers;
    workers.reserve(parts - 1);
    std::size_t here = 1;  // parts from here on that got no thread run on this one
    for (; here < parts; ++here) {
        try {
            workers.emplace_back([&run, &part = split[here]] {
                run(part);
                BurnStack();
            });
        } catch (const std::system_error&) {
            break;
        }
    }
    run(split[0]);
    for (std::size_t i = here; i < parts; ++i) run(split[i]);
    for (std::thread& worker : workers) worker.join();
}

}  // namespace tarnwick
