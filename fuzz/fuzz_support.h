#pragma once
// Shared by the fuzz targets: property checks that abort loudly, and a reader that takes an input apart.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace tarnwick::fuzz {

// A failed property is a finding: report it and abort, so libFuzzer keeps the input.
inline void Check(bool holds, const char* property) {
    if (holds) return;
    std::fprintf(stderr, "property failed: %s\n", property);
    std::abort();
}

// Takes leading bytes off the input as small numbers and strings; what is left is the payload.
class TByteReader {
public:
    TByteReader(const std::uint8_t* data, std::size_t size)
        : rest_(reinterpret_cast<const char*>(data), size) {}

    std::uint8_t Byte() {
        if (rest_.empty()) return 0;
        const auto byte = static_cast<std::uint8_t>(rest_.front());
        rest_.remove_prefix(1);
        return byte;
    }
    std::string Bytes(std::size_t count) {
        count = count < rest_.size() ? count : rest_.size();
        std::string taken(rest_.substr(0, count));
        rest_.remove_prefix(count);
        return taken;
    }
    std::string_view Rest() const { return rest_; }

private:
    std::string_view rest_;
};

}  // namespace tarnwick::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);
