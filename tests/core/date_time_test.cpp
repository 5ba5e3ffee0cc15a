/*
 * Pins down dates as day counts from 30 December 1899 and times as fractions of a day, first by
 * fixed values, then by encoding and decoding back. The remaining cases require EConvertError for
 * impossible fields and for text that is not a whole 32-bit decimal number.
 */
#include "core/model/date_time.h"

#include <gtest/gtest.h>

namespace tarnwick {
namespace {

TEST(DateTime, EncodesDaysSinceTheEpoch) {
    EXPECT_EQ(EncodeDate(1899, 12, 30), 0.0);
    EXPECT_EQ(EncodeDate(1900, 1, 1), 2.0);
    EXPECT_EQ(EncodeDate(2004, 3, 7), 38053.0);
    EXPECT_EQ(EncodeDate(1899, 12, 29), -1.0);
    EXPECT_DOUBLE_EQ(EncodeTime(12, 0, 0, 0), 0.5);
}

TEST(DateTime, RoundTripsDatesAndTimesToTheSecond) {
    const struct {
        int y, m, d, h, n, s;
    } cases[] = {{2004, 3, 7, 9, 5, 0},
                 {1, 1, 1, 0, 0, 0},
                 {9999, 12, 31, 23, 59, 59},
                 {2000, 2, 29, 12, 30, 1},
                 {1850, 6, 15, 6, 0, 59}};
    for (const auto& c : cases) {
        const TDateTime date = EncodeDate(c.y, c.m, c.d);
        const TDateTime time = EncodeTime(c.h, c.n, c.s, 0);
        // Only the date part of the date field and the time part of the time field count; a full value
        // made of both decodes the same after the epoch.
        const DateParts dp = DecodeDate(date + (date >= 0 ? time : 0));
        // Before the epoch a sum would mislead: -10 + 0.25 is -9.75, whose whole part cut toward
        // zero is -9, the next day.
        const TimeParts tp = DecodeTime(date >= 0 ? date + time : time);
        EXPECT_EQ(dp.Year, c.y);
        EXPECT_EQ(dp.Month, c.m);
        EXPECT_EQ(dp.Day, c.d);
        EXPECT_EQ(tp.Hour, c.h);
        EXPECT_EQ(tp.Minute, c.n);
        // Near the year 9999 a double resolves about 40 microseconds, so decoding by truncation
        // could turn 59 into 58.
        EXPECT_EQ(tp.Second, c.s);
    }
}

TEST(DateTime, RefusesInvalidDatesAndTimes) {
    EXPECT_THROW(EncodeDate(2004, 13, 1), EConvertError);
    EXPECT_THROW(EncodeDate(2004, 2, 30), EConvertError);
    // 1900 divides by 100 but not 400, so it has no leap day, unlike 2000 above.
    EXPECT_THROW(EncodeDate(1900, 2, 29), EConvertError);
    EXPECT_THROW(EncodeDate(0, 1, 1), EConvertError);
    EXPECT_THROW(EncodeTime(24, 0, 0, 0), EConvertError);
    EXPECT_THROW(EncodeTime(0, 60, 0, 0), EConvertError);
    EXPECT_THROW(EncodeTime(0, 0, -1, 0), EConvertError);
}

TEST(DateTime, StrToIntAcceptsOnlyDecimal32BitNumbers) {
    EXPECT_EQ(StrToInt("0"), 0);
    EXPECT_EQ(StrToInt("-2147483648"), -2147483648);
    EXPECT_EQ(StrToInt("+17"), 17);
    for (const char* bad : {"", "%&", "1a", "2147483648", "-", "0x10", " 1", "1.0"})
        EXPECT_THROW(StrToInt(bad), EConvertError) << bad;
}

}  // namespace
}  // namespace tarnwick
