/*
 * Chooses how the record dialog opens, fills it from a record and stores it back.
 * RecordDialogFields cuts the date and time down to what the edits can show; WriteBackRecord
 * compares the dialog with the record and stores what differs. The record's Changed flag carries
 * the outcome over to later edits.
 */
#include "core/edit/record_dialog_rules.h"

#include <cmath>

#include "core/edit/entered_text.h"
#include "core/security/secure_string.h"

namespace tarnwick {
namespace {

// The field may be a password: neither the copy nor the replaced value goes back to the heap unwiped.
bool StoreIfDifferent(std::string& field, const std::string& typed) {
    std::string value = EnteredValue(typed, field);
    if (value == field) {
        WipeString(value);
        return false;
    }
    WipeString(field);
    field = std::move(value);
    return true;
}

}  // namespace

TEditCommand EditCommandFor(const TNode* focused, int focusedColumn) {
    if (!focused) return {};
    switch (focused->Record.Kind) {
        case nkPassword:
            if (focusedColumn == 0) return {TEditAction::EditPassword, kStartPageCaption};
            if (focusedColumn == 1 || focusedColumn == 2)
                return {TEditAction::EditPassword, kStartPageCredentials};
            return {};
        case nkFolder:
            return {TEditAction::EditFolder, 0};
        default:
            return {};
    }
}

bool IsPasswordRecord(const TNode* node) {
    return node && node->Record.Kind == nkPassword;
}

TDateTime DateEditDay(TDateTime stored, TDateTime now) {
    const DateParts today = DecodeDate(now);
    const TDateTime fallback = EncodeDate(today.Year, today.Month, today.Day);
    // A value between -1 and 1 has no date part, so 0.75 shows today. A non-finite value is caught
    // before it reaches DecodeDate.
    if (!std::isfinite(stored) || std::trunc(stored) == 0) return fallback;
    const DateParts d = DecodeDate(stored);
    if (d.Year < kDateEditMinYear || !IsValidDate(d.Year, d.Month, d.Day)) return fallback;
    return EncodeDate(d.Year, d.Month, d.Day);
}

TDateTime TimeEditTime(TDateTime stored) {
    const TimeParts t = DecodeTime(stored);
    // Drops the milliseconds: 14:30:15.250 becomes 14:30:15.000.
    return EncodeTime(t.Hour, t.Minute, t.Second, 0);
}

TRecordFields RecordDialogFields(const TPassNode& record, TDateTime now) {
    TRecordFields fields;
    fields.Name = record.Name;
    fields.UserName = record.UserName;
    fields.Password = record.Password;
    if (record.Description) fields.Description = *record.Description;
    fields.ChangeDate = DateEditDay(record.ChangeDate, now);
    fields.ChangeTime = TimeEditTime(record.ChangeTime);
    return fields;
}

bool WriteBackRecord(TPassNode& record, const TRecordFields& dialog) {
    // |= always runs its right side, so each field gets stored; || would stop at the first change.
    bool changed = false;
    changed |= StoreIfDifferent(record.Name, dialog.Name);
    changed |= StoreIfDifferent(record.UserName, dialog.UserName);
    changed |= StoreIfDifferent(record.Password, dialog.Password);
    if (dialog.ChangeDate != record.ChangeDate) {
        record.ChangeDate = dialog.ChangeDate;
        changed = true;
    }
    // Compared exactly: a stored time with milliseconds differs from the whole seconds the dialog
    // was given, and is then replaced by them.
    if (dialog.ChangeTime != record.ChangeTime) {
        record.ChangeTime = dialog.ChangeTime;
        changed = true;
    }
    // A record without a description compares as an empty list, so an empty dialog field does not
    // create one.
    static const TStringList kNoLines;
    const TStringList& current = record.Description ? *record.Description : kNoLines;
    if (dialog.Description != current) {
        TStringList lines = EnteredLines(dialog.Description);
        // Compared again in the form EnteredLines returns; if that equals the stored lines, the
        // record stays unmarked.
        if (lines != current) {
            record.Description = std::move(lines);
            changed = true;
        }
    }
    if (changed) record.Changed = 1;
    return record.Changed == 1;
}

}  // namespace tarnwick
