#pragma once
// Where generated passwords get their randomness: the kernel's generator in the program, a fixed sequence
// in tests that check the distribution.
#include <cstdint>
#include <string>

namespace tarnwick {

class TRandomSource {
public:
    virtual ~TRandomSource() = default;
    // 32 uniformly random bits; throws std::runtime_error when no randomness can be had.
    virtual std::uint32_t Next32() = 0;
};

// getrandom(2), blocking until the kernel's pool is initialised; never a fallback to a weaker source.
class TSystemRandom final : public TRandomSource {
public:
    std::uint32_t Next32() override;
};

// A uniformly distributed number in [0, bound) without modulo bias: draws that fall into the incomplete
// last block of 2^32 are thrown away. bound must be at least 1.
std::uint32_t UniformBelow(TRandomSource& source, std::uint32_t bound);

}  // namespace tarnwick
