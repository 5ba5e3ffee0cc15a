/*
 * Reads 32-bit numbers from the kernel and maps them evenly onto a smaller range.
 */
#include "core/generate/random_source.h"

#include <sys/random.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace tarnwick {

std::uint32_t TSystemRandom::Next32() {
    std::uint32_t value = 0;
    auto* out = reinterpret_cast<unsigned char*>(&value);
    std::size_t filled = 0;
    while (filled < sizeof value) {
        const ssize_t got = getrandom(out + filled, sizeof value - filled, 0);
        if (got < 0) {
            // A signal may interrupt the wait before any byte arrives; that is no failure, so the
            // call is repeated.
            if (errno == EINTR) continue;
            throw std::runtime_error(std::string("no random numbers from the system: ") +
                                     std::strerror(errno));
        }
        filled += static_cast<std::size_t>(got);
    }
    return value;
}

std::uint32_t UniformBelow(TRandomSource& source, std::uint32_t bound) {
    if (bound == 0) throw std::invalid_argument("UniformBelow: empty range");
    // 2^32 mod bound values at the bottom would be drawn once more often than the rest.
    const std::uint32_t rejected = static_cast<std::uint32_t>(-bound) % bound;
    for (;;) {
        const std::uint32_t value = source.Next32();
        // For bound 10, 2^32 mod 10 is 6, so 0 to 5 are redrawn and the 4294967290 values left
        // divide evenly by 10.
        if (value >= rejected) return value % bound;
    }
}

}  // namespace tarnwick
