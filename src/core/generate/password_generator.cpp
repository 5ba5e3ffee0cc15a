/*
 * Draws passwords and passphrases from a TRandomSource and works out their strength in bits. For a
 * password, CheckRules vets the rules and CharacterClasses turns them into sets of characters;
 * GeneratePassword and PasswordStrengthBits both build on those sets, so the strength matches what
 * is drawn. For a passphrase, ReadWordList filters a list and GeneratePassphrase picks from the
 * result. Nothing is kept between calls.
 */
#include "core/generate/password_generator.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <stdexcept>
#include <string_view>

#include "core/security/secure_string.h"
#include "core/storage/file_io.h"

namespace tarnwick {

namespace {

// The four classes must not share a character: a shared one would stand twice in the alphabet, be
// drawn twice as often and be counted twice in the strength.
constexpr const char* kUpper = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
constexpr const char* kLower = "abcdefghijklmnopqrstuvwxyz";
constexpr const char* kDigits = "0123456789";
constexpr const char* kSymbols = "!\"#$%&'()*+,-./:;<=>?@[\\]^_`{|}~";
// Pairs a reader confuses in common fonts: I l 1 |, O 0 o, and the quotes and backtick.
constexpr const char* kLookAlikes = "Il1|O0o'`\"";

// With look-alikes dropped, the classes shrink from 26, 26, 10 and 32 characters to 24, 24, 8 and
// 28. None becomes empty, which matters because GeneratePassword would loop forever waiting for a
// class without characters.
std::string Without(const char* chars, bool dropLookAlikes) {
    std::string out;
    for (const char* c = chars; *c; ++c)
        if (!dropLookAlikes || std::string_view(kLookAlikes).find(*c) == std::string_view::npos) out += *c;
    return out;
}

}  // namespace

std::vector<std::string> CharacterClasses(const TPasswordRules& rules) {
    std::vector<std::string> classes;
    if (rules.Upper) classes.push_back(Without(kUpper, rules.NoLookAlikes));
    if (rules.Lower) classes.push_back(Without(kLower, rules.NoLookAlikes));
    if (rules.Digits) classes.push_back(Without(kDigits, rules.NoLookAlikes));
    if (rules.Symbols) classes.push_back(Without(kSymbols, rules.NoLookAlikes));
    return classes;
}

// The smallest length, 4, equals the number of classes, so a password has room for one character
// of each. A shorter one with all four chosen could never be complete.
std::string CheckRules(const TPasswordRules& rules) {
    if (rules.Length < kMinGeneratedLength || rules.Length > kMaxGeneratedLength)
        return "The length must be from " + std::to_string(kMinGeneratedLength) + " to " +
               std::to_string(kMaxGeneratedLength) + ".";
    if (!rules.Upper && !rules.Lower && !rules.Digits && !rules.Symbols)
        return "Choose at least one kind of character.";
    return {};
}

std::string GeneratePassword(const TPasswordRules& rules, TRandomSource& source) {
    if (const std::string refused = CheckRules(rules); !refused.empty()) throw std::invalid_argument(refused);
    const std::vector<std::string> classes = CharacterClasses(rules);
    std::string alphabet;
    for (const std::string& chars : classes) alphabet += chars;
    const auto length = static_cast<std::size_t>(rules.Length);
    std::string password(length, '\0');
    // Whole passwords are drawn until one holds every class: placing one character of each class first
    // would make some passwords likelier than others.
    for (;;) {
        // Each round overwrites every position. The worst case is length 4 with all four full
        // classes, where about one draw in 15 is complete; longer passwords need fewer rounds.
        for (char& c : password)
            c = alphabet[UniformBelow(source, static_cast<std::uint32_t>(alphabet.size()))];
        const bool complete = std::all_of(classes.begin(), classes.end(), [&](const std::string& chars) {
            return password.find_first_of(chars) != std::string::npos;
        });
        if (complete) return password;
    }
}

double PasswordStrengthBits(const TPasswordRules& rules) {
    if (!CheckRules(rules).empty()) return 0;
    const std::vector<std::string> classes = CharacterClasses(rules);
    double total = 0;
    for (const std::string& chars : classes) total += static_cast<double>(chars.size());
    // Inclusion and exclusion over the classes left out: the share of all strings over the alphabet
    // that hold every class, summed as ratios so that 128 characters do not overflow.
    const std::size_t n = classes.size();
    double share = 0;
    // Each bit of mask marks a class left out, and an odd number of them is subtracted. For upper
    // case and digits at length 4 the share is 1 - (10/36)^4 - (26/36)^4 + 0, about 0.722.
    for (std::size_t mask = 0; mask < (std::size_t{1} << n); ++mask) {
        double missing = 0;
        int count = 0;
        for (std::size_t i = 0; i < n; ++i)
            if (mask & (std::size_t{1} << i)) {
                missing += static_cast<double>(classes[i].size());
                ++count;
            }
        const double term = std::pow((total - missing) / total, rules.Length);
        share += (count % 2 ? -term : term);
    }
    // The log of total^Length * share, taken apart so the power is never computed. In the example
    // above, 20.68 - 0.47 gives about 20.21 bits.
    return rules.Length * std::log2(total) + std::log2(share);
}

std::vector<std::filesystem::path> DefaultWordListPaths() {
    return {"/usr/share/dict/american-english", "/usr/share/dict/words"};
}

std::vector<std::string> ReadWordList(const std::filesystem::path& path) {
    std::string text;
    try {
        text = ReadWholeFile(path, kMaxWordListBytes);
    } catch (const EFileError& error) {
        throw std::runtime_error(std::string("Cannot read the word list ") + error.what() + ".");
    }
    std::vector<std::string> words;
    std::set<std::string, std::less<>> seen;
    for (std::size_t start = 0; start < text.size();) {
        std::size_t end = text.find('\n', start);
        // The last line may lack its line break; it then runs to the end of the text.
        if (end == std::string::npos) end = text.size();
        std::string_view line(text.data() + start, end - start);
        start = end + 1;
        // Lists with CR LF line ends keep their words this way; the letter check below would
        // refuse the CR.
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (line.empty()) continue;
        if (!std::all_of(line.begin(), line.end(), [](char c) { return c >= 'a' && c <= 'z'; })) continue;
        // The set finds repeats while the vector keeps the list's order. A repeated word would be
        // drawn more often than the others, and PassphraseStrengthBits would count it as two.
        if (seen.emplace(line).second) words.emplace_back(line);
    }
    if (words.size() < 2)
        throw std::runtime_error("The word list " + path.string() + " holds too few words.");
    return words;
}

std::vector<std::string> ReadDefaultWordList() {
    std::string tried;
    for (const auto& path : DefaultWordListPaths()) {
        std::error_code error;
        // The error_code overload answers false for a missing path instead of throwing, so the
        // loop can go on to the next one.
        if (std::filesystem::is_regular_file(path, error)) return ReadWordList(path);
        tried += (tried.empty() ? "" : " or ") + path.string();
    }
    throw std::runtime_error("No word list at " + tried + " (Debian package wamerican).");
}

std::string GeneratePassphrase(const std::vector<std::string>& words, int count, const std::string& separator,
                               TRandomSource& source) {
    if (words.empty()) throw std::invalid_argument("The word list is empty.");
    if (count < kMinPassphraseWords || count > kMaxPassphraseWords)
        throw std::invalid_argument("The number of words must be from " +
                                    std::to_string(kMinPassphraseWords) + " to " +
                                    std::to_string(kMaxPassphraseWords) + ".");
    std::string phrase;
    for (int i = 0; i < count; ++i) {
        // The phrase grows through wiped buffers: its earlier copies are the secret too.
        if (i) AppendWiped(phrase, separator);
        // Each word is drawn from the full list, so a word may occur twice in a phrase.
        AppendWiped(phrase, words[UniformBelow(source, static_cast<std::uint32_t>(words.size()))]);
    }
    return phrase;
}

// Counts the word choices alone, as the separator adds nothing secret, and takes the listed words
// to be distinct. Six words from a list of 2048 give 6 * 11 = 66 bits.
double PassphraseStrengthBits(std::size_t listSize, int count) {
    if (listSize == 0 || count <= 0) return 0;
    return count * std::log2(static_cast<double>(listSize));
}

}  // namespace tarnwick
