#pragma once
// One line of a base text as the reader sees it: the tag its first word names, and the numbers or the
// moment the line holds when it is a block's header or a date. Reading a line needs nothing but the
// line, so the lines of a long text can be read ahead on other threads.
#include <cstdint>
#include <string_view>

#include "core/model/date_time.h"

namespace tarnwick {

// The first word, compared without regard to case. Other: no word the reader acts on.
enum class TLineTag : std::uint8_t {
    Other,
    ViewMode,          // "/optionviewmode"
    Folder,            // "/folder"
    Item,              // "/item"
    HistoryItem,       // "/historyitem"
    End,               // "/end"
    Name,              // "name"
    UserName,          // "username"
    Password,          // "password"
    ChangeDateTime,    // "changedatetime"
    ModifyDateTime,    // "modifydatetime"
    BeginDescription,  // "/begindescription"
    ChangeReason,      // "/changereason"
};

struct TBaseLine {
    std::string_view Text;
    TLineTag Tag = TLineTag::Other;
    // Whether the fields of the tag below hold the line's numbers. When not, reading them again from
    // Text throws the error that names the fault.
    bool Read = false;
    bool Expanded = false;  // Folder, Item: the header's third number is "1"
    std::int32_t ID = 0;    // Folder, Item: the node's; HistoryItem: the owner's
    std::int32_t Parent = 0;
    TDateTime Date = 0;  // ChangeDateTime, ModifyDateTime
    TDateTime Time = 0;
};

TBaseLine ReadBaseLine(std::string_view line);

// The numbers of a line, read as ReadBaseLine reads them; each throws EConvertError for a bad one.
// "/Folder ID PARENT EXPANDED" and "/Item ID PARENT": ID first, then PARENT.
void ReadNodeHeader(std::string_view line, TBaseLine& header);
// "/HistoryItem OWNER".
std::int32_t ReadHistoryOwner(std::string_view line);
// "KEY d m yyyy h n s": date and time are set only when both are valid.
void ReadDateTime(std::string_view line, TDateTime& date, TDateTime& time);

}  // namespace tarnwick
