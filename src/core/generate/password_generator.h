#pragma once
// Generated passwords and passphrases, and how strong they are.
#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

#include "core/generate/random_source.h"

namespace tarnwick {

inline constexpr int kMinGeneratedLength = 4;
inline constexpr int kMaxGeneratedLength = 128;
inline constexpr int kDefaultGeneratedLength = 20;
inline constexpr int kMinPassphraseWords = 1;
inline constexpr int kMaxPassphraseWords = 32;
inline constexpr int kDefaultPassphraseWords = 6;

struct TPasswordRules {
    int Length = kDefaultGeneratedLength;
    bool Upper = true;
    bool Lower = true;
    bool Digits = true;
    bool Symbols = true;
    bool NoLookAlikes = false;  // none of the characters that are easily mistaken for one another
};

// Why the rules cannot make a password; empty when they can.
std::string CheckRules(const TPasswordRules& rules);
// The characters of each chosen class, in the order upper, lower, digits, symbols; empty classes left out.
std::vector<std::string> CharacterClasses(const TPasswordRules& rules);
// A password drawn uniformly from all passwords of the length over the chosen classes that hold each
// chosen class at least once. Throws std::invalid_argument when CheckRules refuses the rules.
std::string GeneratePassword(const TPasswordRules& rules, TRandomSource& source);
// log2 of the number of passwords GeneratePassword can give for the rules.
double PasswordStrengthBits(const TPasswordRules& rules);

// The word list of Debian's wamerican package, where it is installed.
std::vector<std::filesystem::path> DefaultWordListPaths();
// The most a word list may hold: Debian's largest lists are under 7 MiB.
inline constexpr std::size_t kMaxWordListBytes = std::size_t{16} << 20;
// The words of a list, one a line, that are lower-case ASCII letters only (no names, possessives or
// accented words, which are hard to type), each once, in the list's order. Throws std::runtime_error when
// the file cannot be read, is no regular file or is larger than kMaxWordListBytes, or holds fewer than
// two such words.
std::vector<std::string> ReadWordList(const std::filesystem::path& path);
// The first of DefaultWordListPaths that can be read; throws std::runtime_error naming them otherwise.
std::vector<std::string> ReadDefaultWordList();

// Words chosen uniformly and independently from the list, joined by the separator.
std::string GeneratePassphrase(const std::vector<std::string>& words, int count, const std::string& separator,
                               TRandomSource& source);
double PassphraseStrengthBits(std::size_t listSize, int count);

}  // namespace tarnwick
