#pragma once
// A repeatable random source for tests: SplitMix64 from a fixed seed, so a statistical check gives the
// same verdict on every run.
#include <cstdint>

#include "core/generate/random_source.h"

namespace tarnwick::testing {

class TSeededRandom final : public TRandomSource {
public:
    explicit TSeededRandom(std::uint64_t seed) : state_(seed) {}
    std::uint32_t Next32() override {
        std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return static_cast<std::uint32_t>((z ^ (z >> 31)) >> 32);
    }

private:
    std::uint64_t state_;
};

}  // namespace tarnwick::testing
