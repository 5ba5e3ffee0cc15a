/*
 * Rates a password about to be set and looks for the same one among the tree's password records,
 * both current and old. CheckNewPassword walks the tree once, comparing keyed digests, and fills a
 * TNewPasswordCheck; NewPasswordWarning builds its text from that result alone. Counting goes on
 * after the list of named records is full, so the text can still say how many more there are.
 */
#include "core/health/new_password_check.h"

#include "core/health/health_report.h"
#include "core/health/password_digest.h"

namespace tarnwick {

TNewPasswordCheck CheckNewPassword(const TNodeTree& tree, std::string_view password, const TPassNode* self) {
    TNewPasswordCheck check;
    if (password.empty()) return check;
    check.Strength = EstimateStrength(password);
    check.Weak = IsWeak(check.Strength);

    // One hasher must serve the whole walk: its key is random, so digests from two hashers would
    // differ even for equal passwords.
    const TPasswordHasher hasher;
    const TPasswordDigest wanted = hasher.Digest(password);
    auto note = [&](const TNode& node, bool old) {
        ++check.UseCount;
        if (check.Uses.size() < kNamedRecords) check.Uses.push_back({RecordPath(node), old});
    };
    for (const TNode* node = tree.GetFirst(); node; node = tree.GetNext(node)) {
        const TPassNode& record = node->Record;
        if (record.Kind != nkPassword) continue;
        // self is recognised by address, so it has to point at the record inside this tree, not at
        // a copy.
        if (&record != self && !record.Password.empty() && hasher.Digest(record.Password) == wanted) {
            note(*node, false);
            continue;  // one mention for each record
        }
        for (const THistoryPass& old : record.History) {
            if (!old.Password.empty() && hasher.Digest(old.Password) == wanted) {
                note(*node, true);
                break;
            }
        }
    }
    return check;
}

std::string NewPasswordWarning(const TNewPasswordCheck& check) {
    std::string text;
    if (check.Weak) {
        // Weak means a score below 3, hence at most about 1e8 guesses, which fits the integer.
        const auto guesses = static_cast<long long>(check.Strength.Guesses);
        text += "This password is weak: it could be guessed in about " + std::to_string(guesses) +
                (guesses == 1 ? " try" : " tries") + " (strength " + std::to_string(check.Strength.Score) +
                " of 4).";
    }
    if (check.UseCount) {
        if (!text.empty()) text += "\n";
        text += "This password was used before by ";
        for (std::size_t i = 0; i < check.Uses.size(); ++i) {
            if (i) text += ", ";
            text +=
                "\"" + check.Uses[i].Path + "\"" + (check.Uses[i].OldPassword ? " (an old password)" : "");
        }
        if (check.UseCount > check.Uses.size())
            text += " and " + std::to_string(check.UseCount - check.Uses.size()) + " other records";
        text += ".";
    }
    return text;
}

}  // namespace tarnwick
