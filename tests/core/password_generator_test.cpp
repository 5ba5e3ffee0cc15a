#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <deque>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "common/files.h"
#include "common/seeded_random.h"
#include "core/generate/password_generator.h"

namespace tarnwick {
namespace {

using testing::TSeededRandom;

// Gives the values it was handed, in order, and counts the draws.
class TScriptedRandom final : public TRandomSource {
public:
    explicit TScriptedRandom(std::deque<std::uint32_t> values) : values_(std::move(values)) {}
    std::uint32_t Next32() override {
        if (values_.empty()) throw std::runtime_error("scripted random values used up");
        ++Draws;
        const std::uint32_t value = values_.front();
        values_.pop_front();
        return value;
    }
    int Draws = 0;

private:
    std::deque<std::uint32_t> values_;
};

// Pearson's chi-square of the observed counts against equal expected counts.
double ChiSquare(const std::vector<long>& counts) {
    long total = 0;
    for (long c : counts) total += c;
    const double expected = static_cast<double>(total) / static_cast<double>(counts.size());
    double sum = 0;
    for (long c : counts)
        sum += (static_cast<double>(c) - expected) * (static_cast<double>(c) - expected) / expected;
    return sum;
}

// Upper 0.1% points of the chi-square distribution, by degrees of freedom.
double ChiSquareLimit(std::size_t freedom) {
    // Wilson-Hilferty approximation: within a few percent even at two degrees of freedom.
    const double k = static_cast<double>(freedom);
    const double z = 3.090232;  // the standard normal's upper 0.1% point
    return k * std::pow(1 - 2 / (9 * k) + z * std::sqrt(2 / (9 * k)), 3);
}

TEST(UniformBelow, ThrowsAwayDrawsFromTheIncompleteLastBlock) {
    // 2^32 mod (2^31 + 1) = 2^31 - 1: the draws below it would land on 0 .. 2^31 - 2 a second time.
    const std::uint32_t bound = 0x80000001u;
    TScriptedRandom source({5u, 0x7FFFFFFEu, 0x80000005u});
    EXPECT_EQ(UniformBelow(source, bound), 4u);
    EXPECT_EQ(source.Draws, 3);

    TScriptedRandom edges({0xFFFFFFFFu, 0u});
    EXPECT_EQ(UniformBelow(edges, 1), 0u);
    EXPECT_EQ(UniformBelow(edges, 0x80000000u), 0u);  // a power of two loses nothing
    EXPECT_THROW(UniformBelow(edges, 0), std::invalid_argument);
}

TEST(UniformBelow, IsEvenOverSmallAndLargeBoundsWithAFixedSeed) {
    TSeededRandom source(20261224);
    // Modulo reduction with bound 3 * 2^30 would put half the draws into the first third.
    for (const std::uint32_t bound : {10u, 94u, 0xC0000000u}) {
        const std::size_t buckets = bound > 1000 ? 3 : bound;
        const std::uint32_t width = bound > 1000 ? 0x40000000u : 1u;
        std::vector<long> counts(buckets);
        for (int i = 0; i < 200000; ++i) ++counts[UniformBelow(source, bound) / width];
        EXPECT_LT(ChiSquare(counts), ChiSquareLimit(buckets - 1)) << "bound " << bound;
    }
}

TEST(SystemRandom, GivesVaryingValues) {
    TSystemRandom source;
    const std::uint32_t first = source.Next32();
    bool varied = false;
    for (int i = 0; i < 16 && !varied; ++i) varied = source.Next32() != first;
    EXPECT_TRUE(varied);
}

bool Has(const std::string& text, const std::string& chars) {
    return text.find_first_of(chars) != std::string::npos;
}

TEST(GeneratePassword, KeepsLengthClassesAndLookAlikeRules) {
    const std::string upper = "ABCDEFGHIJKLMNOPQRSTUVWXYZ", lower = "abcdefghijklmnopqrstuvwxyz",
                      digits = "0123456789", symbols = "!\"#$%&'()*+,-./:;<=>?@[\\]^_`{|}~",
                      lookAlikes = "Il1|O0o'`\"";
    const std::vector<TPasswordRules> cases = {
        {},                                       // the defaults: 20 of all four classes
        {4, true, true, true, true, false},       // the shortest with every class: each still there
        {128, false, false, true, false, false},  // digits only, the longest
        {6, true, false, false, true, true},      // upper and symbols, no look-alikes
        {40, true, true, true, true, true},
    };
    TSeededRandom source(7);
    for (const TPasswordRules& rules : cases) {
        for (int round = 0; round < 300; ++round) {
            const std::string password = GeneratePassword(rules, source);
            SCOPED_TRACE(password);
            ASSERT_EQ(password.size(), static_cast<std::size_t>(rules.Length));
            EXPECT_EQ(Has(password, upper), rules.Upper);
            EXPECT_EQ(Has(password, lower), rules.Lower);
            EXPECT_EQ(Has(password, digits), rules.Digits);
            EXPECT_EQ(Has(password, symbols), rules.Symbols);
            if (rules.NoLookAlikes) {
                EXPECT_FALSE(Has(password, lookAlikes));
            }
        }
    }
}

TEST(GeneratePassword, RefusesRulesItCannotKeep) {
    TSeededRandom source(1);
    const std::vector<TPasswordRules> refused = {
        {3, true, true, true, true, false},
        {129, true, true, true, true, false},
        {20, false, false, false, false, true},
    };
    for (const TPasswordRules& rules : refused) {
        EXPECT_FALSE(CheckRules(rules).empty());
        EXPECT_THROW(GeneratePassword(rules, source), std::invalid_argument);
        EXPECT_EQ(PasswordStrengthBits(rules), 0);
    }
    EXPECT_EQ(CheckRules({}), "");
}

TEST(GeneratePassword, DrawsEveryValidPasswordEquallyOften) {
    // Length 4 over upper and digits: of all 36^4 strings, those with both classes are equally likely, so
    // a digit's expected share is the mean of k/4 over them. Placing one character of each class first
    // and filling up would give (1 + 2 * 10/36) / 4 = 0.389 instead of 0.377.
    double weighted = 0, valid = 0;
    for (int k = 1; k <= 3; ++k) {
        const double ways = std::tgamma(5) / (std::tgamma(k + 1) * std::tgamma(5 - k)) * std::pow(10, k) *
                            std::pow(26, 4 - k);
        weighted += k * ways;
        valid += ways;
    }
    const double expectedShare = weighted / valid / 4;

    TSeededRandom source(99);
    const TPasswordRules rules{4, true, false, true, false, false};
    long digitsSeen = 0;
    std::map<char, long> perChar;
    const int rounds = 50000;
    for (int i = 0; i < rounds; ++i)
        for (char c : GeneratePassword(rules, source)) {
            digitsSeen += (c >= '0' && c <= '9');
            ++perChar[c];
        }
    EXPECT_NEAR(static_cast<double>(digitsSeen) / (4.0 * rounds), expectedShare, 0.005);

    // And within a class every character as often as the others.
    std::vector<long> letters;
    for (char c = 'A'; c <= 'Z'; ++c) letters.push_back(perChar[c]);
    EXPECT_LT(ChiSquare(letters), ChiSquareLimit(letters.size() - 1));
}

TEST(PasswordStrength, CountsThePasswordsTheRulesAllow) {
    struct TCase {
        TPasswordRules Rules;
        double Count;  // log2 of the valid passwords
    };
    const std::vector<TCase> cases = {
        {{20, false, true, false, false, false}, 20 * std::log2(26.0)},
        {{4, true, false, true, false, false},
         std::log2(std::pow(36, 4) - std::pow(26, 4) - std::pow(10, 4))},
        // 26+26+10+32 minus I O l o 0 1 | ' ` ": 84 characters; at 128 a missing class is all but impossible
        {{128, true, true, true, true, true}, 128 * std::log2(84.0)},
    };
    for (const TCase& c : cases) EXPECT_NEAR(PasswordStrengthBits(c.Rules), c.Count, 1e-4);
    EXPECT_NEAR(PassphraseStrengthBits(1024, 6), 60, 1e-9);
}

TEST(WordList, KeepsLowerCaseAsciiWordsOnce) {
    testing::TTempDir dir;
    testing::WriteBytes(dir / "words", "apple\nApple\nbob's\ncaf\xc3\xa9\napple\nzoo\r\n\n x\nkiwi");
    EXPECT_EQ(ReadWordList(dir / "words"), (std::vector<std::string>{"apple", "zoo", "kiwi"}));

    testing::WriteBytes(dir / "short", "one\nTwo\n");
    EXPECT_THROW(ReadWordList(dir / "short"), std::runtime_error);
    EXPECT_THROW(ReadWordList(dir / "missing"), std::runtime_error);
}

// A FIFO would wait for ever, /dev/zero would fill memory: refused at once, as every other file read.
TEST(WordList, OnlyABoundedRegularFileIsRead) {
    testing::TTempDir dir;
    ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
    {
        const int fd = ::open((dir / "huge").c_str(), O_WRONLY | O_CREAT, 0600);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::ftruncate(fd, static_cast<off_t>(kMaxWordListBytes) + 1), 0);  // sparse: costs no disk
        ::close(fd);
    }
    const std::pair<std::filesystem::path, std::string> cases[] = {
        {dir / "fifo", "not a regular file"},
        {"/dev/zero", "not a regular file"},
        {dir / "huge", "larger than " + std::to_string(kMaxWordListBytes) + " bytes"},
    };
    for (const auto& [file, reason] : cases) {
        try {
            ReadWordList(file);
            ADD_FAILURE() << file << " was read";
        } catch (const std::runtime_error& error) {
            const std::string text = error.what();
            EXPECT_EQ(text.rfind("Cannot read the word list " + file.string() + ": ", 0), 0u) << text;
            EXPECT_NE(text.find(reason), std::string::npos) << text;
        }
    }
}

TEST(WordList, TheSystemListGivesManyWords) {
    std::vector<std::string> words;
    try {
        words = ReadDefaultWordList();
    } catch (const std::runtime_error& error) {
        FAIL() << error.what() << " (the Debian package wamerican: scripts/install-deps.sh program)";
    }
    EXPECT_GT(words.size(), 20000u);
}

TEST(GeneratePassphrase, JoinsEvenlyChosenWords) {
    const std::vector<std::string> words = {"ant", "bee", "cat", "dog", "eel"};
    TSeededRandom source(3);
    std::map<std::string, long> seen;
    for (int i = 0; i < 20000; ++i) {
        const std::string phrase = GeneratePassphrase(words, 4, " + ", source);
        ASSERT_EQ(phrase.size(), 4 * 3 + 3 * 3u) << phrase;
        for (int w = 0; w < 4; ++w) {
            if (w) {
                ASSERT_EQ(phrase.substr(static_cast<std::size_t>(w) * 6 - 3, 3), " + ");
            }
            ++seen[phrase.substr(static_cast<std::size_t>(w) * 6, 3)];
        }
    }
    ASSERT_EQ(seen.size(), words.size());
    std::vector<long> counts;
    for (const auto& [word, count] : seen) counts.push_back(count);
    EXPECT_LT(ChiSquare(counts), ChiSquareLimit(counts.size() - 1));

    EXPECT_THROW(GeneratePassphrase(words, 0, "-", source), std::invalid_argument);
    EXPECT_THROW(GeneratePassphrase(words, kMaxPassphraseWords + 1, "-", source), std::invalid_argument);
    EXPECT_THROW(GeneratePassphrase({}, 3, "-", source), std::invalid_argument);
}

}  // namespace
}  // namespace tarnwick
