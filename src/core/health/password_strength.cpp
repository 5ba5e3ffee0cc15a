#include "core/health/password_strength.h"

#include <zxcvbn.h>

#include <array>
#include <cmath>
#include <cstring>

#include "core/security/secure_string.h"

namespace tarnwick {

int ScoreOfGuesses(double guesses) {
    // zxcvbn's own thresholds, with its margin of 5 guesses.
    constexpr double kDelta = 5;
    if (guesses < 1e3 + kDelta) return 0;
    if (guesses < 1e6 + kDelta) return 1;
    if (guesses < 1e8 + kDelta) return 2;
    if (guesses < 1e10 + kDelta) return 3;
    return 4;
}

TPasswordStrength EstimateStrength(std::string_view password) {
    // zxcvbn reads a C string: the copy lives on the stack and is wiped, never on the heap.
    std::array<char, kStrengthLimit + 1> text{};
    std::size_t length = password.size() < kStrengthLimit ? password.size() : kStrengthLimit;
    if (length == 0) return {};  // an empty view may have no data at all
    if (const void* zero = std::memchr(password.data(), 0, length))
        length = static_cast<std::size_t>(static_cast<const char*>(zero) - password.data());
    std::memcpy(text.data(), password.data(), length);
    const double bits = length ? ZxcvbnMatch(text.data(), nullptr, nullptr) : 0.0;
    SecureWipe(text.data(), text.size());
    TPasswordStrength strength;
    strength.Guesses = std::exp2(bits);
    strength.Score = ScoreOfGuesses(strength.Guesses);
    return strength;
}

}  // namespace tarnwick
