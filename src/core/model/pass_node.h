#pragma once
// The record every tree node carries.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/model/date_time.h"

namespace tarnwick {

using TStringList = std::vector<std::string>;

enum TNodeKind : std::int32_t { nkNone = 0, nkFolder = 1, nkPassword = 2, nkBase = 3 };

// One earlier user-name/password pair of a password record.
struct THistoryPass {
    std::string Password;
    std::string UserName;
    TStringList Reason;
    TDateTime ChangeDate = 0;  // date part of the moment of the change
    TDateTime ChangeTime = 0;  // time part of the moment of the change

    bool operator==(const THistoryPass&) const = default;
};

struct TPassNode {
    std::string Name;
    std::string UserName;
    std::string Password;                    // for a catalogue entry: the base's bare file name
    std::optional<TStringList> Description;  // only password records have a list
    std::int32_t Kind = nkNone;
    TDateTime ModifyDate = 0;
    TDateTime ModifyTime = 0;
    TDateTime ChangeDate = 0;  // creation stamp, date part
    TDateTime ChangeTime = 0;  // creation stamp, time part
    std::int32_t ID = 0;
    std::uint8_t Changed = 0;
    std::vector<THistoryPass> History;  // first change first

    bool operator==(const TPassNode&) const = default;
};

}  // namespace tarnwick
