/*
 * Turns the generate options into a passphrase, when Words is set, or else a password, both drawn
 * from a TSystemRandom, and rates the result by its rules rather than by the text produced.
 */
#include "cli/generated_secret.h"

#include <cctype>
#include <stdexcept>
#include <vector>

#include "core/generate/password_generator.h"
#include "core/generate/random_source.h"

namespace tarnwick::cli {
namespace {

// A whole decimal number for an option, or wrong usage.
int OptionNumber(const std::string& name, const std::string& value) {
    std::size_t used = 0;
    int number = 0;
    try {
        number = std::stoi(value, &used);
    } catch (const std::exception&) {
        // Also reached when the number does not fit an int.
        used = 0;
    }
    // stoi stops at the first character that is no digit: for "12x" used is 2 of 3. It also takes
    // leading blanks and a sign, so the first character is tested too, which refuses " 12", "+12"
    // and "-1".
    if (value.empty() || used != value.size() || !std::isdigit(static_cast<unsigned char>(value[0])))
        throw std::invalid_argument(name + " needs a whole number, not " + value);
    return number;
}

}  // namespace

double GenerateSecret(const TGenerateOptions& g, std::string& secret) {
    TSystemRandom random;
    if (g.Words) {
        const int count = OptionNumber("--words", *g.Words);
        if (count < kMinPassphraseWords || count > kMaxPassphraseWords)
            throw std::invalid_argument("--words must be from " + std::to_string(kMinPassphraseWords) +
                                        " to " + std::to_string(kMaxPassphraseWords));
        const std::vector<std::string> words = g.WordList ? ReadWordList(*g.WordList) : ReadDefaultWordList();
        secret = GeneratePassphrase(words, count, g.Separator.value_or("-"), random);
        return PassphraseStrengthBits(words.size(), count);
    }
    TPasswordRules rules;
    if (g.Length) rules.Length = OptionNumber("--length", *g.Length);
    rules.Upper = !g.NoUpper;
    rules.Lower = !g.NoLower;
    rules.Digits = !g.NoDigits;
    rules.Symbols = !g.NoSymbols;
    rules.NoLookAlikes = g.NoLookAlikes;
    // CheckRules gives its objection as text, empty when there is none; until here the length is
    // only known to be a number.
    if (const std::string refused = CheckRules(rules); !refused.empty()) throw std::invalid_argument(refused);
    secret = GeneratePassword(rules, random);
    return PasswordStrengthBits(rules);
}

}  // namespace tarnwick::cli
