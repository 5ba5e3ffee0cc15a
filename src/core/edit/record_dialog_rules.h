#pragma once
// The record dialog's rules: which command opens it on which page, what its date and time edits show, and
// how its fields are written back.
#include <string>

#include "core/model/date_time.h"
#include "core/model/node_tree.h"

namespace tarnwick {

// Pages the record dialog starts on.
inline constexpr int kStartPageCaption = 1;
inline constexpr int kStartPageCredentials = 2;
inline constexpr int kStartPageHistory = 3;

// The edit commands' dispatch on the focused node and the focused column.
enum class TEditAction { None, EditPassword, EditFolder };
struct TEditCommand {
    TEditAction Action = TEditAction::None;
    int StartPage = 0;  // for EditPassword
};
TEditCommand EditCommandFor(const TNode* focused, int focusedColumn);

// True when the history view can open on `focused`, and the record dialog at all.
bool IsPasswordRecord(const TNode* node);

// The oldest year the date edit can show.
inline constexpr int kDateEditMinYear = 100;

// The whole day the date edit shows for a stored date: its date part, or today's date when the value is
// zero or no date the edit can show.
TDateTime DateEditDay(TDateTime stored, TDateTime now);
// The time of day the time edit shows for a stored time: its time part in whole seconds.
TDateTime TimeEditTime(TDateTime stored);

// The values the dialog holds: texts as typed, the date as a whole day, the time of day in whole seconds.
struct TRecordFields {
    std::string Name;
    std::string UserName;
    std::string Password;
    TStringList Description;
    TDateTime ChangeDate = 0;
    TDateTime ChangeTime = 0;

    bool operator==(const TRecordFields&) const = default;
};

// What the dialog shows for a record when it opens.
TRecordFields RecordDialogFields(const TPassNode& record, TDateTime now);

// Writes back, field by field, every value that differs exactly from the record's, marking the record
// changed. History, ID and the modification stamp are never touched. True when the base is to be marked
// modified: the record is marked changed afterwards, also from an earlier edit.
bool WriteBackRecord(TPassNode& record, const TRecordFields& dialog);

}  // namespace tarnwick
