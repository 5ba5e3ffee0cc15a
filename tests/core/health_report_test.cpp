/*
 * Builds a small password tree and checks what the health report, the strength estimate and the
 * new-password check say about it. Analyze collects records from the tree and weighs them against
 * a fixed "now", so those age results do not depend on the day of the run. A finding holds an
 * index into report.Records, and the tests follow that index to get a path, so a report has to
 * outlive the use of its findings. The tree in SetUp serves the report tests and the new-password
 * tests alike; changing one record there shifts expected orders, counts and warnings in several of
 * them.
 */
#include "core/health/health_report.h"

#include <gtest/gtest.h>

#include <map>

#include "common/tree_builder.h"
#include "core/health/new_password_check.h"

namespace tarnwick {
namespace {

using testing::AddNode;

// Apart from Forum's "password", the current passwords in the fixture must rate above weak: the
// expected flags are compared as a whole, so an extra hfWeak on one of these would fail the test.
constexpr char kShared[] = "Kettle-Orbit-Plume-73-Quarry";
constexpr char kBankNow[] = "Velvet!Harbor^Minty-4418-Gust";
constexpr char kBankOld[] = "Lantern#Sorrel=Drift-9021";
constexpr char kRouter[] = "Copper*Fjord+Nimbus-5530";
constexpr char kFresh[] = "Walnut~Ember|Saga-7264-Ochre";
constexpr char kFreshOld[] = "Marble)Tundra(Quill-3387";
constexpr char kCameBack[] = "Pepper&Glacier%Rune-1195";

// One record for every kind of finding, and one with none.
class HealthFixture : public ::testing::Test {
protected:
    void SetUp() override {
        TNode* mail = AddNode(tree_, nullptr, nkFolder, "Mail");
        // Filled in so that a collector going by the password field instead of the node's kind
        // would count ten records, not nine.
        mail->Record.Password = "a folder's password field is no password";
        Add(mail, "Webmail", kShared, EncodeDate(2026, 1, 1));
        // Shares its password with Webmail, and the slash in its name has to come out escaped in
        // the path, as Mail/Wo\/rk.
        Add(mail, "Wo/rk", kShared, EncodeDate(2026, 1, 1));
        TNode* bank = Add(nullptr, "Bank", kBankNow, EncodeDate(2010, 1, 1));
        // Does two jobs: the 2026 stamp keeps Bank from counting as old despite its 2010 creation,
        // and the old password is the one Shop uses now.
        AddOld(bank, kBankOld, EncodeDate(2026, 3, 1));
        Add(nullptr, "Shop", kBankOld, EncodeDate(2026, 1, 1));
        Add(nullptr, "Forum", "password", EncodeDate(2026, 1, 1));
        Add(nullptr, "Notes", "", EncodeDate(2026, 1, 1));
        // One day beyond the two-year limit, which falls on 2024-12-25 for the fixed now of
        // 2026-12-25.
        Add(nullptr, "Router", kRouter, EncodeDate(2024, 12, 24));
        // Created long ago, but its password changed this year: the change counts, not the creation.
        TNode* fresh = Add(nullptr, "Fresh", kFresh, EncodeDate(2015, 5, 5));
        AddOld(fresh, kFreshOld, EncodeDate(2026, 6, 1));
        TNode* cameBack = Add(nullptr, "Came back", kCameBack, EncodeDate(2026, 1, 1));
        // The current password also stands in the record's own history, which is enough for a
        // reuse finding without a second record.
        AddOld(cameBack, kCameBack, EncodeDate(2026, 2, 1));
        AddOld(cameBack, "Other-Thing-Entirely-8812", EncodeDate(2026, 2, 2));
    }

    // The record's ChangeDate takes the creation moment here; a later change of password is told
    // by the history entries that AddOld appends.
    TNode* Add(TNode* parent, const std::string& name, const std::string& password, TDateTime created) {
        TNode* node = AddNode(tree_, parent, nkPassword, name);
        node->Record.Password = password;
        node->Record.ChangeDate = created;
        return node;
    }
    static void AddOld(TNode* node, const std::string& password, TDateTime changed) {
        THistoryPass old;
        old.Password = password;
        old.ChangeDate = changed;
        node->Record.History.push_back(old);
    }

    // With now at 2026-12-25, a limit of 2 years flags what last changed before 2024-12-25, 10
    // years what changed before 2016-12-25, and 1 year what changed before 2025-12-25.
    THealthReport Analyze(int years = 2) {
        THealthOptions options;
        options.MaxAgeYears = years;
        options.Now = EncodeDate(2026, 12, 25);
        return AnalyzeHealth(CollectHealthRecords(tree_), options);
    }

    // Built anew for each test, so the test that deletes a node does not disturb the others.
    TNodeTree tree_;
};

// Keeps the order of the findings, which lets a caller check the sorting and the flags in one
// comparison.
std::vector<std::pair<std::string, unsigned>> PathsAndFlags(const THealthReport& report) {
    std::vector<std::pair<std::string, unsigned>> result;
    for (const THealthFinding& finding : report.Findings)
        result.emplace_back(report.Records[finding.Record].Path, finding.Flags);
    return result;
}

// Bank and Fresh are missing from the expected list because nothing is wrong with them: nine
// records, seven findings.
TEST_F(HealthFixture, EveryKindOfFindingWorstFirstAndTheCounts) {
    const THealthReport report = Analyze();
    const std::vector<std::pair<std::string, unsigned>> expected = {
        {"Notes", hfEmpty},
        {"Mail/Webmail", hfReused},
        {"Mail/Wo\\/rk", hfReused},
        {"Came back", hfReusedFromHistory},  // the weaker of the two by zxcvbn
        {"Shop", hfReusedFromHistory},
        {"Forum", hfWeak},
        {"Router", hfOld},
    };
    EXPECT_EQ(PathsAndFlags(report), expected);
    // Findings with equal flags are ordered by guesses, fewest first, so the most easily guessed
    // password of a group leads it.
    for (std::size_t i = 1; i < report.Findings.size(); ++i) {
        if (report.Findings[i - 1].Flags == report.Findings[i].Flags) {
            EXPECT_LE(report.Findings[i - 1].Strength.Guesses, report.Findings[i].Strength.Guesses) << i;
        }
    }
    EXPECT_EQ(report.Counts.Records, 9u);  // the folder is no record
    EXPECT_EQ(report.Counts.Empty, 1u);
    EXPECT_EQ(report.Counts.Reused, 2u);
    EXPECT_EQ(report.Counts.ReusedFromHistory, 2u);
    EXPECT_EQ(report.Counts.Weak, 1u);
    EXPECT_EQ(report.Counts.Old, 1u);
}

TEST_F(HealthFixture, FindingsNameTheOtherRecords) {
    const THealthReport report = Analyze();
    // The pointers lead into report.Findings, so they hold as long as the report stays alive and
    // unchanged.
    std::map<std::string, const THealthFinding*> byPath;
    for (const THealthFinding& finding : report.Findings)
        byPath[report.Records[finding.Record].Path] = &finding;
    auto path = [&](std::size_t record) { return report.Records[record].Path; };

    const THealthFinding& webmail = *byPath.at("Mail/Webmail");
    // ASSERT rather than EXPECT, because Named[0] below may be read only when there is at least
    // one name.
    ASSERT_EQ(webmail.SharedWith.Count, 1u);
    EXPECT_EQ(path(webmail.SharedWith.Named[0]), "Mail/Wo\\/rk");
    EXPECT_EQ(webmail.HistoryOf.Count, 0u);

    const THealthFinding& shop = *byPath.at("Shop");
    // The history link runs one way: Shop names Bank, while Bank gets no finding for having
    // dropped a password that another record uses.
    ASSERT_EQ(shop.HistoryOf.Count, 1u);
    EXPECT_EQ(path(shop.HistoryOf.Named[0]), "Bank");
    EXPECT_EQ(shop.SharedWith.Count, 0u);

    // Its own old password, named once although the history holds it next to another.
    const THealthFinding& cameBack = *byPath.at("Came back");
    ASSERT_EQ(cameBack.HistoryOf.Count, 1u);
    EXPECT_EQ(path(cameBack.HistoryOf.Named[0]), "Came back");
}

TEST_F(HealthFixture, TheAgeLimitIsASetting) {
    // Bank (2010) and Fresh (2015) were created before the ten-year limit of 2016-12-25, so a
    // count of 0 shows that their changes in 2026 are what is measured.
    EXPECT_EQ(Analyze(10).Counts.Old, 0u);
    // Kept in a variable because the loop reads both the findings and the records they index.
    const THealthReport strict = Analyze(1);
    std::vector<std::string> old;
    for (const THealthFinding& finding : strict.Findings)
        if (finding.Flags & hfOld) old.push_back(strict.Records[finding.Record].Path);
    // Bank's password last changed in March 2026, so only creation stamps this old count.
    EXPECT_EQ(old, (std::vector<std::string>{"Router"}));
}

// The callback gets the work done so far and the total, and its return value decides whether the
// analysis goes on.
TEST_F(HealthFixture, StoppingGivesNoReportAndProgressReachesTheTotal) {
    std::size_t last = 0, total = 0;
    const THealthReport full =
        AnalyzeHealth(CollectHealthRecords(tree_), {}, [&](std::size_t done, std::size_t all) {
            // Progress may repeat a value but must not go backwards.
            EXPECT_GE(done, last);
            last = done;
            total = all;
            return true;
        });
    // Nine records less the empty Notes and the second use of kShared leave seven.
    EXPECT_EQ(total, 7u);  // the distinct non-empty current passwords
    EXPECT_EQ(last, total);
    EXPECT_FALSE(full.Findings.empty());

    const THealthReport stopped =
        AnalyzeHealth(CollectHealthRecords(tree_), {}, [](std::size_t, std::size_t) { return false; });
    // Stopping yields an empty report instead of a partial one, so a caller cannot take half the
    // findings for the whole.
    EXPECT_TRUE(stopped.Findings.empty());
    EXPECT_EQ(stopped.Counts.Records, 0u);
}

TEST_F(HealthFixture, ARecordGoneFromTheTreeIsNotFoundAgain) {
    const THealthReport report = Analyze();
    // Router is the last finding because hfOld sorts behind the other kinds; a record added with a
    // later place in that order would break this line.
    const TNode* router = report.Records[report.Findings.back().Record].Node;
    EXPECT_EQ(FindHealthNode(tree_, router), router);
    // From here on the pointer may be handed over for lookup but not read through. The cast is
    // needed because the report gives out const nodes.
    tree_.DeleteNode(const_cast<TNode*>(router));
    EXPECT_EQ(FindHealthNode(tree_, router), nullptr);
}

// A moment is old once the full number of calendar years has been passed, not on the day itself:
// 2024-12-25 is not old on 2026-12-25, while 2024-12-24 is.
TEST(HealthAge, CalendarYearsFromTheChange) {
    struct Case {
        const char* name;
        TDateTime moment;
        int years;
        TDateTime now;
        bool old;
    };
    const Case cases[] = {
        {"a day short of two years", EncodeDate(2024, 12, 26), 2, EncodeDate(2026, 12, 25), false},
        {"two years to the day", EncodeDate(2024, 12, 25), 2, EncodeDate(2026, 12, 25), false},
        {"a day past two years", EncodeDate(2024, 12, 24), 2, EncodeDate(2026, 12, 25), true},
        {"29 February counts to 28 February", EncodeDate(2024, 2, 29), 1, EncodeDate(2025, 3, 1), true},
        {"29 February not yet a year", EncodeDate(2024, 2, 29), 1, EncodeDate(2025, 2, 28), false},
        {"zero years: any earlier moment", EncodeDate(2026, 12, 24), 0, EncodeDate(2026, 12, 25), true},
    };
    for (const Case& c : cases) EXPECT_EQ(OlderThanYears(c.moment, c.years, c.now), c.old) << c.name;
}

// Scores are checked as ranges, so a small shift in an estimate does not fail the test; the score
// must still agree with the one ScoreOfGuesses derives from the same guesses.
TEST(PasswordStrength, ZxcvbnOnKnownPasswords) {
    struct Case {
        const char* password;
        int minScore, maxScore;
    };
    const Case cases[] = {
        {"password", 0, 0},
        {"123456", 0, 0},
        {"qwertyuiop", 0, 1},  // a keyboard row
        {"abcdefgh", 0, 0},    // a sequence
        {"P@ssw0rd", 0, 1},    // leet spelling of a common word
        {"Julia1985", 0, 1},   // a name and a year
        {"correcthorsebatterystaple", 3, 4},
        {"x8#Kp2$vQz9!mW4&", 4, 4},
    };
    for (const Case& c : cases) {
        const TPasswordStrength strength = EstimateStrength(c.password);
        EXPECT_GE(strength.Score, c.minScore) << c.password;
        EXPECT_LE(strength.Score, c.maxScore) << c.password;
        EXPECT_EQ(strength.Score, ScoreOfGuesses(strength.Guesses)) << c.password;
    }
    EXPECT_LT(EstimateStrength("password").Guesses, EstimateStrength("correcthorsebatterystaple").Guesses);
}

// The pairs sit at the edges: 1004 is below 1000 + 5 and scores 0, 1005 reaches it and scores 1.
TEST(PasswordStrength, ScoreThresholds) {
    // zxcvbn's margin: a score's bound plus 5 guesses already reaches the next score.
    const std::pair<double, int> cases[] = {{1, 0},       {1004, 0},    {1005, 1},     {1e6 + 4, 1},
                                            {1e6 + 5, 2}, {1e8 + 5, 3}, {1e10 + 4, 3}, {1e10 + 5, 4}};
    for (const auto& [guesses, score] : cases) EXPECT_EQ(ScoreOfGuesses(guesses), score) << guesses;
}

// Equal guesses for the whole text and for its first kStrengthLimit characters show that the rest
// adds nothing.
TEST(PasswordStrength, OnlyTheBeginningOfAVeryLongPasswordIsWeighed) {
    const std::string longPassword(100000, 'a');
    EXPECT_EQ(EstimateStrength(longPassword).Guesses,
              EstimateStrength(longPassword.substr(0, kStrengthLimit)).Guesses);
}

TEST_F(HealthFixture, NewPasswordChecksNameTheRecordsThatUsedIt) {
    // Goes by the bare name, not the path, and gives the first match in tree order, so names used
    // here must be unique in the fixture.
    auto find = [&](const std::string& name) {
        for (TNode* node = tree_.GetFirst(); node; node = tree_.GetNext(node))
            if (node->Record.Name == name) return &node->Record;
        // The cast gives both returns of the lambda the same type; a plain nullptr would not
        // compile with the deduced return type.
        return static_cast<TPassNode*>(nullptr);
    };
    struct Case {
        const char* name;
        std::string password;
        const char* self;
        std::vector<std::pair<std::string, bool>> uses;
    };
    // The record being edited is left out for its current password but not for its history. Shop
    // typing kBankOld gets Bank alone, and Fresh typing kFreshOld gets itself, marked as old.
    const Case cases[] = {
        {"its own current password is no use", kShared, "Webmail", {{"Mail/Wo\\/rk", false}}},
        {"another record's old password", kBankOld, "Shop", {{"Bank", true}}},
        {"its own old password coming back", kFreshOld, "Fresh", {{"Fresh", true}}},
        {"a new record", kShared, nullptr, {{"Mail/Webmail", false}, {"Mail/Wo\\/rk", false}}},
        {"never used", "Brand-New-Fox-Tangle-6620", "Bank", {}},
        {"empty is not checked", "", "Notes", {}},
    };
    for (const Case& c : cases) {
        // A null self stands for a record that does not exist yet, so no record is left out.
        const TNewPasswordCheck check = CheckNewPassword(tree_, c.password, c.self ? find(c.self) : nullptr);
        std::vector<std::pair<std::string, bool>> uses;
        for (const TPasswordUse& use : check.Uses) uses.emplace_back(use.Path, use.OldPassword);
        EXPECT_EQ(uses, c.uses) << c.name;
        // The count equals the list's size here because these cases have at most two uses; beyond
        // kNamedRecords the two part.
        EXPECT_EQ(check.UseCount, c.uses.size()) << c.name;
        EXPECT_FALSE(check.Weak) << c.name;
    }
}

TEST_F(HealthFixture, TheWarningNamesRecordsAndNeverAPassword) {
    EXPECT_EQ(NewPasswordWarning(CheckNewPassword(tree_, "Brand-New-Fox-Tangle-6620", nullptr)), "");

    // "password" is weak and also Forum's current password, so one text has to carry both
    // warnings.
    const TNewPasswordCheck weak = CheckNewPassword(tree_, "password", nullptr);
    EXPECT_TRUE(weak.Weak);
    const std::string weakText = NewPasswordWarning(weak);
    EXPECT_NE(weakText.find("weak"), std::string::npos);
    EXPECT_NE(weakText.find("\"Forum\""), std::string::npos) << weakText;

    // Without a self, both users are named: Bank through its history, Shop through its current
    // password.
    const std::string reused = NewPasswordWarning(CheckNewPassword(tree_, kBankOld, nullptr));
    EXPECT_NE(reused.find("\"Bank\" (an old password)"), std::string::npos) << reused;
    EXPECT_NE(reused.find("\"Shop\""), std::string::npos) << reused;
    EXPECT_EQ(reused.find(kBankOld), std::string::npos);
    EXPECT_EQ(reused.find(kBankNow), std::string::npos);
}

// Ten users less the three named leave the "7 other records" of the text, so a different
// kNamedRecords needs a different text here.
TEST(NewPasswordCheck, ManyUsersAreCountedAndAFewNamed) {
    TNodeTree tree;
    for (int i = 0; i < 10; ++i)
        AddNode(tree, nullptr, nkPassword, "R" + std::to_string(i))->Record.Password = kShared;
    const TNewPasswordCheck check = CheckNewPassword(tree, kShared, nullptr);
    EXPECT_EQ(check.UseCount, 10u);
    EXPECT_EQ(check.Uses.size(), kNamedRecords);
    EXPECT_NE(NewPasswordWarning(check).find("and 7 other records"), std::string::npos);
}

}  // namespace
}  // namespace tarnwick
