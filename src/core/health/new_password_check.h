#pragma once
// The check before a password is set: is it weak, and which records have used it (as their password
// or as an old one). Never names the other record's password, only the record.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "core/health/password_strength.h"
#include "core/model/node_tree.h"

namespace tarnwick {

struct TPasswordUse {
    std::string Path;          // the record, as RecordPath writes it
    bool OldPassword = false;  // in its history rather than its current password
};

struct TNewPasswordCheck {
    TPasswordStrength Strength;
    bool Weak = false;
    std::size_t UseCount = 0;
    std::vector<TPasswordUse> Uses;  // the first few, in tree order
};

// `self` is the record that gets the password: its current password does not count as a use (its
// history does: an old password coming back). An empty password is never checked.
TNewPasswordCheck CheckNewPassword(const TNodeTree& tree, std::string_view password, const TPassNode* self);
// What to tell the user, or "" when there is nothing to say.
std::string NewPasswordWarning(const TNewPasswordCheck& check);

}  // namespace tarnwick
