/*
 * Converts between the time spellings found in other programs' files and the program's local
 * date-time values. Both parsers give nothing for text they do not recognise, so the caller
 * decides what a missing time means. An absolute time, whatever its spelling, is first reduced to
 * seconds since 1970 and then passes through FromUnix and FromLocalTm, which bring it into the
 * machine's time zone. Text without a zone never takes the FromUnix step, as it counts as local
 * already.
 */
#include "core/interchange/interchange_time.h"

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <ctime>

namespace tarnwick {
namespace {

// Reads exactly count digits at pos.
bool Digits(std::string_view text, std::size_t& pos, std::size_t count, int& value) {
    // pos moves only when all the digits were there: "2024" builds 2, 20, 202, 2024 and moves pos
    // by 4. After a failure value may be half built, so callers must give up then.
    if (pos + count > text.size()) return false;
    value = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const char c = text[pos + i];
        if (!std::isdigit(static_cast<unsigned char>(c))) return false;
        value = value * 10 + (c - '0');
    }
    pos += count;
    return true;
}

bool Expect(std::string_view text, std::size_t& pos, char c) {
    if (pos >= text.size() || text[pos] != c) return false;
    ++pos;
    return true;
}

std::optional<TDateTime> FromLocalTm(const std::tm& tm) {
    const int year = tm.tm_year + 1900, month = tm.tm_mon + 1;
    if (!IsValidDate(year, month, tm.tm_mday) || !IsValidTime(tm.tm_hour, tm.tm_min, tm.tm_sec, 0))
        return std::nullopt;
    const TDateTime date = EncodeDate(year, month, tm.tm_mday);
    const TDateTime time = EncodeTime(tm.tm_hour, tm.tm_min, tm.tm_sec, 0);
    // Before day zero the time fraction counts away from zero: day -2 at 06:00 is -2.25, not
    // -1.75.
    return date < 0 ? date - time : date + time;
}

std::optional<TDateTime> FromUnix(std::int64_t seconds) {
    // Years 1 to 9999 only: beyond that no date-time value exists.
    if (seconds < -62135596800LL || seconds > 253402300799LL) return std::nullopt;
    const std::time_t t = static_cast<std::time_t>(seconds);
    std::tm local{};
    if (!::localtime_r(&t, &local)) return std::nullopt;
    // The zone can move the time to the day before or after, so the local date is checked again
    // there.
    return FromLocalTm(local);
}

int Base64Value(char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}

}  // namespace

std::optional<TDateTime> ParseInterchangeTime(std::string_view text) {
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
    if (text.empty()) return std::nullopt;
    // "2024-03-01" has ten characters too, so the digit test decides. 1709296496 is read as
    // seconds; 1709296496000 as milliseconds, of which the last three digits are dropped.
    if ((text.size() == 10 || text.size() == 13) &&
        text.find_first_not_of("0123456789") == std::string_view::npos) {
        std::int64_t value = 0;
        for (const char c : text) value = value * 10 + (c - '0');
        return FromUnix(text.size() == 13 ? value / 1000 : value);
    }
    std::tm tm{};
    std::size_t pos = 0;
    int year = 0, month = 0, day = 0;
    if (!Digits(text, pos, 4, year) || !Expect(text, pos, '-') || !Digits(text, pos, 2, month) ||
        !Expect(text, pos, '-') || !Digits(text, pos, 2, day))
        return std::nullopt;
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    // A date alone means midnight of that local day; no zone is applied, so the day cannot shift.
    if (pos == text.size()) {
        if (!IsValidDate(year, month, day)) return std::nullopt;
        return EncodeDate(year, month, day);
    }
    if (text[pos] != 'T' && text[pos] != ' ') return std::nullopt;
    ++pos;
    if (!Digits(text, pos, 2, tm.tm_hour) || !Expect(text, pos, ':') || !Digits(text, pos, 2, tm.tm_min))
        return std::nullopt;
    // Seconds are optional and stay 0 without a second colon; once the colon is there, two digits
    // must follow.
    if (pos < text.size() && text[pos] == ':' && !(++pos, Digits(text, pos, 2, tm.tm_sec)))
        return std::nullopt;
    if (pos < text.size() && (text[pos] == '.' || text[pos] == ',')) {
        ++pos;
        while (pos < text.size() && std::isdigit(static_cast<unsigned char>(text[pos]))) ++pos;
    }
    // This check must come before timegm, which would quietly turn 30 February into a day in March
    // instead of failing.
    if (!IsValidDate(year, month, day) || !IsValidTime(tm.tm_hour, tm.tm_min, tm.tm_sec, 0))
        return std::nullopt;
    if (pos == text.size()) return FromLocalTm(tm);
    int offset = 0;
    if (text[pos] == 'Z' || text[pos] == 'z') {
        ++pos;
    } else if (text[pos] == '+' || text[pos] == '-') {
        const int sign = text[pos] == '-' ? -1 : 1;
        ++pos;
        int hours = 0, minutes = 0;
        if (!Digits(text, pos, 2, hours)) return std::nullopt;
        if (pos < text.size() && text[pos] == ':') ++pos;
        // Accepts +02, +0200 and +02:00 alike.
        if (pos < text.size() && !Digits(text, pos, 2, minutes)) return std::nullopt;
        if (hours > 23 || minutes > 59) return std::nullopt;
        offset = sign * (hours * 3600 + minutes * 60);
    } else {
        return std::nullopt;
    }
    if (pos != text.size()) return std::nullopt;
    // The offset is how far local time is ahead of UTC, so it is taken away: 12:34:56+02:00 is
    // 10:34:56 UTC.
    return FromUnix(static_cast<std::int64_t>(::timegm(&tm)) - offset);
}

std::string FormatInterchangeTime(TDateTime date, TDateTime time) {
    const DateParts d = DecodeDate(date);
    const TimeParts t = DecodeTime(time);
    std::tm local{};
    local.tm_year = d.Year - 1900;
    local.tm_mon = d.Month - 1;
    local.tm_mday = d.Day;
    local.tm_hour = t.Hour;
    local.tm_min = t.Minute;
    local.tm_sec = t.Second;
    // -1 makes mktime work out itself whether summer time applied on that date.
    local.tm_isdst = -1;
    const std::time_t utc = ::mktime(&local);
    std::tm out{};
    ::gmtime_r(&utc, &out);
    char buffer[96];
    std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02dT%02d:%02d:%02dZ", out.tm_year + 1900, out.tm_mon + 1,
                  out.tm_mday, out.tm_hour, out.tm_min, out.tm_sec);
    return buffer;
}

std::optional<TDateTime> ParseKeePassTime(std::string_view text) {
    // The length test keeps plain counts of 10 or 13 digits, and a bare ten-character date, from
    // being taken as KeePass times.
    if (auto iso = ParseInterchangeTime(text); iso && text.size() > 13) return iso;
    // 8 bytes are 12 base64 characters, the last one padding.
    if (text.size() != 12 || text[11] != '=') return std::nullopt;
    // Each character adds 6 bits at the low end and a byte is taken off whenever 8 are waiting.
    // Eleven characters give 66 bits: 8 bytes and 2 spare bits that are ignored. Older bits
    // running off the top of bits have been used by then.
    std::uint64_t bits = 0;
    int count = 0;
    std::uint8_t bytes[8]{};
    std::size_t filled = 0;
    for (std::size_t i = 0; i < 11; ++i) {
        const int v = Base64Value(text[i]);
        if (v < 0) return std::nullopt;
        bits = (bits << 6) | static_cast<std::uint64_t>(v);
        count += 6;
        if (count >= 8 && filled < 8) {
            count -= 8;
            bytes[filled++] = static_cast<std::uint8_t>(bits >> count);
        }
    }
    if (filled != 8) return std::nullopt;
    // Little-endian, so the last byte is the highest: bytes 01 02 and six zeros give 513. The
    // shift is done unsigned because a set top bit would not fit the signed type.
    std::int64_t seconds = 0;
    for (int i = 7; i >= 0; --i)
        seconds = static_cast<std::int64_t>(static_cast<std::uint64_t>(seconds) << 8 | bytes[i]);
    if (seconds < 0) return std::nullopt;
    // 62135596800 is the number of seconds from 0001-01-01 to 1970-01-01.
    return FromUnix(seconds - 62135596800LL);
}

}  // namespace tarnwick
