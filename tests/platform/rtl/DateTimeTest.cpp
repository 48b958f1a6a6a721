/*
 * Checks the date type's day numbering against fixed calendar dates, how a value splits into date
 * and time on both sides of day zero, how a time rounded to midnight carries into the next day,
 * and the picture letters FormatDateTime reads.
 */
#include <gtest/gtest.h>

#include <cstdio>

#include "platform/rtl/DateTime.h"
#include "platform/rtl/Exceptions.h"

using namespace rtl;

TEST(DateTime, EncodeDecodeAgainstKnownDayNumbers)
{
    // Day numbers of the date type: 0 = 1899-12-30, 2 = 1900-01-01,
    // 36526 = 2000-01-01, 25569 = 1970-01-01.
    struct { int y, m, d; double serial; int dow; } cases[] = {
        {1899, 12, 30, 0, 7}, {1900, 1, 1, 2, 2}, {1970, 1, 1, 25569, 5}, {2000, 1, 1, 36526, 7},
        {2000, 2, 29, 36585, 3}, {2024, 4, 8, 45390, 2}, {1, 1, 1, -693593, 2}, {9999, 12, 31, 2958465, 6},
    };
    // Each case runs both ways: it encodes to the exact serial and decodes back to the same y, m,
    // d. DayOfWeek counts Sunday as 1, so Saturday 1899-12-30 is 7 and Monday 2024-04-08 is 2.
    for (const auto& c : cases) {
        EXPECT_EQ(EncodeDate(c.y, c.m, c.d), c.serial) << c.y << "-" << c.m << "-" << c.d;
        int y, m, d;
        DecodeDate(c.serial, y, m, d);
        EXPECT_EQ(y, c.y);
        EXPECT_EQ(m, c.m);
        EXPECT_EQ(d, c.d);
        EXPECT_EQ(DayOfWeek(c.serial), c.dow) << c.y;
    }
    EXPECT_THROW(EncodeDate(2023, 2, 29), EConvertError);
    EXPECT_THROW(EncodeDate(2024, 13, 1), EConvertError);
    EXPECT_THROW(EncodeTime(24, 0, 0, 0), EConvertError);
    try {
        EncodeDate(0, 1, 1);
    } catch (const EConvertError& e) {
        EXPECT_EQ(e.Message(), "Invalid argument to date encode");
    }
}

TEST(DateTime, TimeOfDayAndNegativeDates)
{
    TDateTime t = EncodeTime(18, 17, 59, 999);
    int h, m, s, ms;
    DecodeTime(t, h, m, s, ms);
    EXPECT_EQ(h, 18);
    EXPECT_EQ(m, 17);
    EXPECT_EQ(s, 59);
    EXPECT_EQ(ms, 999);
    // Before 1899-12-30 the fraction still counts forward within the day.
    DecodeTime(-1.25, h, m, s, ms);
    // The quarter day gives 0.25 * 24 = 6 h; flooring to day -2 would leave 0.75 of a day, which
    // is 18 h.
    EXPECT_EQ(h, 6);
    int y, mo, d;
    DecodeDate(-1.25, y, mo, d);
    EXPECT_EQ(d, 29);
    EXPECT_EQ(UnixToDateTime(0), 25569.0);
    // (45390 - 25569) * 86400 = 19821 * 86400 = 1712534400 seconds.
    EXPECT_EQ(DateTimeToUnix(EncodeDate(2024, 4, 8)), 1712534400);
}

// A time that rounds up to midnight opens the next calendar day on both
// sides of zero. Day -1000 is 1897-04-04, day 0 1899-12-30, day 1000
// 1902-09-26 (counted by month lengths).
TEST(DateTime, RoundingToMidnightOpensTheNextDay)
{
    struct { double dt; const char* expected; } cases[] = {
        {-1000.9999999999, "1897-04-05 00:00:00.000"}, {-1000.9999999, "1897-04-04 23:59:59.991"},
        {-1000.5, "1897-04-04 12:00:00.000"},          {-1000.0000000001, "1897-04-04 00:00:00.000"},
        {-1.9999999999, "1899-12-30 00:00:00.000"},    {-1.5, "1899-12-29 12:00:00.000"},
        {-0.9999999999, "1899-12-31 00:00:00.000"},    {-0.0000000001, "1899-12-30 00:00:00.000"},
        {0.9999999999, "1899-12-31 00:00:00.000"},     {1.9999999999, "1900-01-01 00:00:00.000"},
        {1000.9999999, "1902-09-26 23:59:59.991"},     {1000.9999999999, "1902-09-27 00:00:00.000"},
    };
    for (const auto& c : cases) {
        // For -1000.9999999999 the fraction is 86399999.99 ms, which rounds to a full day, so the
        // date moves to 04-05 at midnight. -1000.9999999 is 86399991.36 ms and stays at
        // 23:59:59.991.
        EXPECT_EQ(FormatDateTime("yyyy-mm-dd hh:nn:ss.zzz", c.dt), c.expected) << c.dt;
        int y, mo, d, h, mi, s, ms;
        DecodeDate(c.dt, y, mo, d);
        DecodeTime(c.dt, h, mi, s, ms);
        char both[40];
        // Printing DecodeDate and DecodeTime in the same layout checks that both decoders carry
        // the rounded day the way FormatDateTime does.
        std::snprintf(both, sizeof both, "%04d-%02d-%02d %02d:%02d:%02d.%03d", y, mo, d, h, mi, s, ms);
        EXPECT_STREQ(both, c.expected) << c.dt;
    }
}

TEST(DateTime, FormatDateTimePictures)
{
    TDateTime dt = EncodeDate(2024, 4, 8) + EncodeTime(18, 7, 5, 30);
    // 'mm' right after 'hh' means minutes, '/' prints as '-', 'am/pm' turns 18 into 6 PM, and
    // quoted text is copied as is.
    struct { const char* pic; const char* expected; } cases[] = {
        {"yyyy-mm-dd", "2024-04-08"},
        {"yy/m/d", "24-4-8"},
        {"hh:nn:ss", "18:07:05"},
        {"hh:mm", "18:07"},
        {"h:n:s.zzz", "18:7:5.030"},
        {"dddd, mmmm d", "Monday, April 8"},
        {"ddd mmm", "Mon Apr"},
        {"h am/pm", "6 PM"},
        {"'at' hh", "at 18"},
        {"ddddd", "2024-04-08"},
        {"c", "2024-04-08 18:07:05"},
    };
    for (const auto& c : cases) EXPECT_EQ(FormatDateTime(c.pic, dt), c.expected) << c.pic;
    EXPECT_EQ(FormatDateTime("yyyy", EncodeDate(987, 1, 1)), "0987");
}
