#pragma once
// Times as other password managers write them, to and from the program's local date-time values.
#include <optional>
#include <string>
#include <string_view>

#include "core/model/date_time.h"

namespace tarnwick {

// "2024-03-01T12:34:56Z", "2024-03-01 12:34:56", "2024-03-01T12:34:56.123+02:00", "2024-03-01", or
// seconds or milliseconds since 1970 (10 or 13 digits). A time with a zone is turned into local time,
// one without is taken as local. Nothing when the text is none of these.
std::optional<TDateTime> ParseInterchangeTime(std::string_view text);

// The date part of date with the time part of time, as "yyyy-mm-ddThh:mm:ssZ" in UTC.
std::string FormatInterchangeTime(TDateTime date, TDateTime time);

// A KeePass time: the ISO form above, or the base64 of the seconds since 0001-01-01 UTC (8 bytes,
// little-endian) that newer KeePass files hold.
std::optional<TDateTime> ParseKeePassTime(std::string_view text);

}  // namespace tarnwick
