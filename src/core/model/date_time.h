#pragma once
// Date-time values: days since 30 December 1899 00:00 as a double, the fraction being the time of day.
#include <stdexcept>
#include <string>

namespace tarnwick {

using TDateTime = double;

// A word that should be a number is not one, or numbers make no valid date or time.
class EConvertError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct DateParts {
    int Year = 1899, Month = 12, Day = 30;
};
struct TimeParts {
    int Hour = 0, Minute = 0, Second = 0, Millisecond = 0;
};

bool IsValidDate(int year, int month, int day);
bool IsValidTime(int hour, int minute, int second, int millisecond);

// Throw EConvertError on an invalid date or time.
TDateTime EncodeDate(int year, int month, int day);
TDateTime EncodeTime(int hour, int minute, int second, int millisecond);

// Only the date part (whole days) or only the time part (the fraction) of the value counts.
DateParts DecodeDate(TDateTime value);
TimeParts DecodeTime(TDateTime value);

// The local date and time now.
TDateTime Now();

// A decimal 32-bit signed integer with an optional sign; anything else throws EConvertError.
int StrToInt(const std::string& word);

}  // namespace tarnwick
