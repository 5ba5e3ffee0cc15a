#pragma once
// Changing a record's credentials with the old pair kept in its history.
#include <string>
#include <string_view>

#include "core/model/clock.h"
#include "core/model/pass_node.h"

namespace tarnwick {

inline constexpr std::string_view kNoChangesText = "No changes !";

// What the change dialog holds when OK is pressed.
struct TPasswordChange {
    std::string UserName;
    std::string Password;
    TStringList Reason;
};

enum class TChangeResult {
    NoRecord,   // not a password record: nothing done
    NoChanges,  // both values as they were: nothing stored, "No changes !" is to be shown
    Changed,    // history entry appended, new values stored; the base is modified
};

// Appends the old pair with the moment of the change and the reason to the history (first change first),
// then stores the new pair and marks the record changed. Name, description and stamps stay as they are.
TChangeResult ChangePasswords(TPassNode& record, const TPasswordChange& change, const TClock& clock = Now);

}  // namespace tarnwick
