/*
 * Converts between calendar dates, clock times and a double that counts days, and parses integers
 * strictly. Dates pass through a day count relative to 1970, shifted by kEpochOffset to the 1899
 * epoch; times become a fraction of 86400000 milliseconds. Encoding checks its arguments and
 * throws, while decoding a value that is not finite gives the default parts.
 */
#include "core/model/date_time.h"

#include <cerrno>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <ctime>

namespace tarnwick {
namespace {

constexpr double kMsPerDay = 86400000.0;

bool IsLeapYear(int year) {
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int DaysInMonth(int year, int month) {
    static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

// Days from 1970-01-01 to the civil date (proleptic Gregorian), after H. Hinnant's algorithm.
constexpr long long DaysFromCivil(long long y, unsigned m, unsigned d) {
    // The year is taken to begin in March, which puts the leap day last; January and February
    // count to the year before.
    y -= m <= 2;
    const long long era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    // Day of that March year: 1 March gives 0, 1 January 306 and 29 February 337 + 28 = 365.
    const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<long long>(doe) - 719468;
}

DateParts CivilFromDays(long long z) {
    z += 719468;
    // Rounds down for negative counts too, so that doe stays within 0 to 146096, the days of 400
    // years.
    const long long era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    // Leap days are taken out before dividing by 365: day 1460 is the 29 February closing year 3,
    // and (1460 - 1) / 365 gives 3 where 1460 / 365 would give 4.
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const long long y = static_cast<long long>(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    const unsigned d = doy - (153 * mp + 2) / 5 + 1;
    const unsigned m = mp < 10 ? mp + 3 : mp - 9;
    return DateParts{static_cast<int>(y + (m <= 2)), static_cast<int>(m), static_cast<int>(d)};
}

// constexpr, so it is set before any static initialiser elsewhere can encode a date.
constexpr long long kEpochOffset = DaysFromCivil(1899, 12, 30);  // 1899-12-30 relative to 1970-01-01

}  // namespace

bool IsValidDate(int year, int month, int day) {
    // The month is checked before DaysInMonth uses it as an index into its table.
    return year >= 1 && year <= 9999 && month >= 1 && month <= 12 && day >= 1 &&
           day <= DaysInMonth(year, month);
}

bool IsValidTime(int hour, int minute, int second, int millisecond) {
    return hour >= 0 && hour < 24 && minute >= 0 && minute < 60 && second >= 0 && second < 60 &&
           millisecond >= 0 && millisecond < 1000;
}

TDateTime EncodeDate(int year, int month, int day) {
    if (!IsValidDate(year, month, day)) throw EConvertError("Invalid argument to date encode");
    return static_cast<double>(DaysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day)) -
                               kEpochOffset);
}

TDateTime EncodeTime(int hour, int minute, int second, int millisecond) {
    if (!IsValidTime(hour, minute, second, millisecond))
        throw EConvertError("Invalid argument to time encode");
    // For example, 18:00 is 64800000 ms, which gives 0.75.
    return (((hour * 60.0 + minute) * 60.0 + second) * 1000.0 + millisecond) / kMsPerDay;
}

DateParts DecodeDate(TDateTime value) {
    if (!std::isfinite(value)) return DateParts{};
    // The whole days count; before the epoch the fraction is the time of that (earlier) day.
    return CivilFromDays(static_cast<long long>(std::trunc(value)) + kEpochOffset);
}

TimeParts DecodeTime(TDateTime value) {
    if (!std::isfinite(value)) return TimeParts{};
    // The fraction counts forward even in negative values: -1.25 is 06:00 on 29 December 1899.
    double fraction = std::fabs(value - std::trunc(value));
    long long ms = std::llround(fraction * kMsPerDay);
    // The last half millisecond of a day rounds up to 24:00; it is held at 23:59:59.999, because
    // DecodeDate would not move on to the next day.
    if (ms >= static_cast<long long>(kMsPerDay)) ms = static_cast<long long>(kMsPerDay) - 1;
    TimeParts t;
    t.Millisecond = static_cast<int>(ms % 1000);
    ms /= 1000;
    t.Second = static_cast<int>(ms % 60);
    ms /= 60;
    t.Minute = static_cast<int>(ms % 60);
    t.Hour = static_cast<int>(ms / 60);
    return t;
}

TDateTime Now() {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    // A leap second may be reported as 60, which EncodeTime would refuse with an exception.
    return EncodeDate(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday) +
           EncodeTime(local.tm_hour, local.tm_min, local.tm_sec > 59 ? 59 : local.tm_sec, 0);
}

int StrToInt(const std::string& word) {
    const char* text = word.c_str();
    std::size_t start = (text[0] == '+' || text[0] == '-') ? 1 : 0;
    // An empty word or a lone sign has no digits and is refused. The check covers the whole word,
    // since strtoll alone would skip leading blanks and stop quietly at a letter.
    bool digits = word.size() > start;
    for (std::size_t i = start; i < word.size(); ++i)
        if (word[i] < '0' || word[i] > '9') digits = false;
    if (!digits) throw EConvertError("'" + word + "' is not a valid integer value");
    // strtoll sets errno on overflow but does not reset it on success, so an older ERANGE would be
    // mistaken for its own.
    errno = 0;
    char* end = nullptr;
    long long value = std::strtoll(text, &end, 10);
    if (errno == ERANGE || value < INT_MIN || value > INT_MAX)
        throw EConvertError("'" + word + "' is not a valid integer value");
    return static_cast<int>(value);
}

}  // namespace tarnwick
