/*
 * Swaps a record's user name and password for the entered ones, filing the old pair first. The
 * comparison uses what EnteredValue returns, so the raw typed text alone does not decide whether
 * anything changed.
 */
#include "core/edit/password_change.h"

#include "core/edit/entered_text.h"
#include "core/security/secure_string.h"

namespace tarnwick {

TChangeResult ChangePasswords(TPassNode& record, const TPasswordChange& change, const TClock& clock) {
    if (record.Kind != nkPassword) return TChangeResult::NoRecord;
    std::string userName = EnteredValue(change.UserName, record.UserName);
    std::string password = EnteredValue(change.Password, record.Password);
    if (userName == record.UserName && password == record.Password) {
        WipeString(password);
        return TChangeResult::NoChanges;
    }

    // Must be filled before the fields below are overwritten, as it copies the old pair out of the
    // record.
    THistoryPass entry;
    entry.Password = record.Password;
    entry.UserName = record.UserName;
    entry.ChangeDate = clock();
    entry.ChangeTime = clock();
    entry.Reason = EnteredLines(change.Reason);
    record.History.push_back(std::move(entry));

    record.UserName = std::move(userName);
    WipeString(record.Password);  // its copy is in the entry; the old buffer is not freed unwiped
    record.Password = std::move(password);
    record.Changed = 1;
    return TChangeResult::Changed;
}

}  // namespace tarnwick
