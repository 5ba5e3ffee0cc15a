#pragma once
// How hard a password is to guess, as zxcvbn estimates it: its guesses and the 0..4 score zxcvbn gives
// them (0 too guessable, 4 very unguessable).
#include <string_view>

namespace tarnwick {

struct TPasswordStrength {
    int Score = 0;
    double Guesses = 1;  // estimated guesses an attacker needs
};

// Only the first kStrengthLimit bytes are weighed: zxcvbn's cost grows with the length, and a longer
// password can only be stronger than its beginning.
inline constexpr std::size_t kStrengthLimit = 256;

TPasswordStrength EstimateStrength(std::string_view password);
// zxcvbn's score for a number of guesses.
int ScoreOfGuesses(double guesses);
// Below score 3 a password falls to an offline attack on a stolen base within days.
inline bool IsWeak(const TPasswordStrength& strength) {
    return strength.Score < 3;
}

}  // namespace tarnwick
