// Angles, the angle record and position texts.
#include <gtest/gtest.h>

#include <cmath>

#include "HangWatch.h"
#include "compute/AstroMath.h"
#include "platform/rtl/Exceptions.h"

using namespace compute;

namespace {

// Sets the fields directly and does no normalising, so cases can give DMSToText records such as
// 59.5 seconds, whose carry the conversion itself must handle.
TDMS Dms(int sign, int deg, int min, long double sec)
{
    TDMS d;
    d.Sign = sign;
    d.Deg = deg;
    d.Min = min;
    d.Sec = sec;
    return d;
}

std::string Text(const TDMS& d, int precision)
{
    std::string s;
    DMSToText(d, precision, s);
    return s;
}

// The EConvertError message raised by f, or "" when none.
template <typename F>
std::string ConvertErrorOf(F f)
{
    // Only EConvertError is caught; any other exception leaves the lambda and fails the test. An
    // empty result means the call returned normally, which the cases expecting "" rely on.
    try {
        f();
    } catch (const rtl::EConvertError& e) {
        return e.Message();
    }
    return "";
}

} // namespace

TEST(Angles, NormalizationFoldsIntoItsRange)
{
    // The signed range keeps -Pi itself, which the exact check below confirms. As a worked case,
    // 7π + 0.25 loses 4π to become 3π + 0.25, then lands at -π + 0.25.
    EXPECT_NEAR(NormalizePositive(-Pi / 2), 3 * Pi / 2, 1e-15L);
    EXPECT_NEAR(NormalizeSigned(3 * Pi / 2), -Pi / 2, 1e-15L);
    EXPECT_NEAR(NormalizeSigned(7 * Pi + 0.25L), -Pi + 0.25L, 1e-15L);
    EXPECT_NEAR(NormalizeSigned(-5 * TwoPi - 0.5L), -0.5L, 1e-15L);
    EXPECT_EQ(NormalizeSigned(-Pi), -Pi);
    EXPECT_NEAR(NormalizePositive(TwoPi + 1), 1, 1e-15L);
}

TEST(Angles, HornerPolynomials)
{
    // Coefficients run from the highest power down to the constant. For example, Poly2(2, 5, 3, 1)
    // is (5·2 + 3)·2 + 1 = 27, and Poly3(-2, 1, 5, 3, 1) is -8 + 20 - 6 + 1 = 7.
    EXPECT_EQ(Poly1(2, 3, 1), 7);
    EXPECT_EQ(Poly2(2, 5, 3, 1), 27);
    EXPECT_EQ(Poly3(-2, 1, 5, 3, 1), 7);
}

TEST(Angles, RadiansToDMSAndBack)
{
    TDMS d;
    // The sign is held apart in Sign, while Deg, Min and Sec stay non-negative. The round trip
    // back to radians must hold to 1e-17.
    RadiansToDMS(d, DegToRadians(-(48 + 8 / 60.0L + 30.5L / 3600)));
    EXPECT_EQ(d.Sign, -1);
    EXPECT_EQ(d.Deg, 48);
    EXPECT_EQ(d.Min, 8);
    EXPECT_NEAR(d.Sec, 30.5L, 1e-9L);
    EXPECT_NEAR(DMSToRadians(d), DegToRadians(-(48 + 8 / 60.0L + 30.5L / 3600)), 1e-17L);
}

TEST(Angles, DMSTextsRoundAndCarry)
{
    // Precision 0 rounds to whole minutes, where 45 s rounds up and 30 s does not. Precision 1
    // rounds to whole seconds with ties to even, 2 to tenths and 3 to hundredths. Carries run up
    // through minutes into degrees, 360 wraps to 0, and any other precision prints degrees and
    // minutes unrounded.
    struct Case {
        TDMS dms;
        int precision;
        const char* text;
    } cases[] = {
        {Dms(1, 48, 59, 45), 0, "49\u00B0 00' "},
        {Dms(1, 48, 59, 30), 0, "48\u00B0 59' "},     // exactly 30 s does not round up
        {Dms(1, 359, 59, 31), 0, "0\u00B0 00' "},     // 360 wraps to 0
        {Dms(-1, 12, 5, 7.4L), 1, "-12\u00B0 05' 07''"},
        {Dms(1, 12, 5, 59.5L), 1, "12\u00B0 06' 00''"}, // ties to even: 60 carries
        {Dms(1, 12, 5, 58.5L), 1, "12\u00B0 05' 58''"}, // ties to even: stays 58
        {Dms(1, 1, 2, 9.96L), 2, "1\u00B0 02' 10.0''"},
        {Dms(1, 1, 2, 9.94L), 2, "1\u00B0 02' 09.9''"},
        {Dms(1, 1, 59, 59.996L), 3, "2\u00B0 00' 00.00''"},
        {Dms(1, 1, 2, 3.25L), 3, "1\u00B0 02' 03.25''"},
        {Dms(1, 1, 2, 59), 7, "1\u00B0 02' "},         // other precisions: no rounding
    };
    for (const Case& c : cases)
        EXPECT_EQ(Text(c.dms, c.precision), c.text) << c.text;
}

TEST(Angles, PositionTextsShowHemisphere)
{
    TDMS d;
    std::string s;
    // The texts round to whole minutes, with two blanks before the hemisphere letter. For example,
    // 48.1361° is 48° 8.166', which prints as 08'.
    RadiansToDMS(d, DegToRadians(48.1361L));
    LatitudeToText(d, s);
    EXPECT_EQ(s, "48\u00B0 08'  N");
    RadiansToDMS(d, DegToRadians(-33.8688L));
    LatitudeToText(d, s);
    EXPECT_EQ(s, "33\u00B0 52'  S");
    // 11.5761° is 11° 34.566', which rounds up to 35'. Because east is negative here, the negative
    // angle reads E and the positive 104.12775° reads W.
    RadiansToDMS(d, DegToRadians(-11.5761L));   // east is negative
    LongitudeToText(d, s);
    EXPECT_EQ(s, "11\u00B0 35'  E");
    RadiansToDMS(d, DegToRadians(104.12775L));
    LongitudeToText(d, s);
    EXPECT_EQ(s, "104\u00B0 08'  W");
}

TEST(Angles, ParsePositionForms)
{
    // Items may be split by blanks, degree signs or apostrophes. A lower-case letter comes back
    // upper-case, S and E give sign -1, and a decimal degree such as 48.5 is split into 48° 30'.
    struct Case {
        const char* text;
        char letter;
        int sign, deg, min;
        long double sec;
    } cases[] = {
        {"48 8 N", 'N', 1, 48, 8, 0},
        {"11 34 30 E", 'E', -1, 11, 34, 30},
        {"48\u00B08'N", 'N', 1, 48, 8, 0},
        {"  48\u00B0 8' 15 s ", 'S', -1, 48, 8, 15},
        {"48.5 S", 'S', -1, 48, 30, 0},
    };
    for (const Case& c : cases) {
        TDMS d;
        char letter = ' ';
        ParsePosition(c.text, letter, d);
        EXPECT_EQ(letter, c.letter) << c.text;
        EXPECT_EQ(d.Sign, c.sign) << c.text;
        EXPECT_EQ(d.Deg, c.deg) << c.text;
        EXPECT_EQ(d.Min, c.min) << c.text;
        EXPECT_NEAR(d.Sec, c.sec, 1e-9L) << c.text;
    }
    // A decimal value goes through radians, so its parts may come out as
    // 14' 59.99999''; the angle itself is exact to rounding.
    TDMS d;
    char letter;
    ParsePosition("104.25 w", letter, d);
    EXPECT_EQ(letter, 'W');
    EXPECT_NEAR(RadiansToDeg(DMSToRadians(d)), 104.25L, 1e-15L);
}

TEST(Angles, ParseErrorsCarryTheirTexts)
{
    // The item count includes the letter, so "48N" and "" each count as one item. Degrees over 180
    // fail in the general parse before the latitude limit is checked: 350 N reports its degrees,
    // while 91 0 N reports the whole position. Numbers too large for the floating type are still
    // quoted as written.
    struct Case {
        const char* text;
        int kind;   // 0 ParsePosition, 1 ParseLatitude, 2 ParseLongitude
        const char* message;
    } cases[] = {
        {"48N", 0, "invalid number of arguments in position-string (1)"},
        {"1 2 3 4 N", 0, "invalid number of arguments in position-string (5)"},
        {"", 0, "invalid number of arguments in position-string (1)"},
        {"48 8 X", 0, "invalid item in position-string (X)"},
        {"48\u00B0 8'", 0, "invalid item in position-string ()"},
        {"48 8 NN", 0, "invalid item in position-string (NN)"},
        {"181 0 W", 0, "degrees out of range in position-string (181)"},
        {"-5 0 W", 0, "degrees out of range in position-string (-5)"},
        {"1e30 N", 0, "degrees out of range in position-string (1e30)"},
        {"-1e4000 W", 0, "degrees out of range in position-string (-1e4000)"},
        {"48 60 N", 0, "minutes out of range in position-string (60)"},
        {"48 8 60 N", 0, "seconds out of range in position-string (60)"},
        {"91 0 N", 1, "position out of range (91 0 N)"},
        {"350 N", 1, "degrees out of range in position-string (350)"},
        {"89.5 N", 1, ""},
        {"48 8 E", 1, "invalid item in position-string (E)"},
        {"180 30 W", 2, "position out of range (180 30 W)"},
        {"48 8 N", 2, "invalid item in position-string (N)"},
        {"180 0 E", 2, ""},
    };
    for (const Case& c : cases) {
        TDMS d;
        char letter;
        const std::string message = ConvertErrorOf([&] {
            if (c.kind == 0)
                ParsePosition(c.text, letter, d);
            else if (c.kind == 1)
                ParseLatitude(c.text, d);
            else
                ParseLongitude(c.text, d);
        });
        EXPECT_EQ(message, c.message) << c.text;
    }
}

TEST(Angles, FailedParseLeavesRecordAndNonIntegerSecondsFail)
{
    // The record is preset to known values so the checks below can show that a refused text leaves
    // it untouched.
    TDMS d = Dms(1, 10, 20, 30);
    EXPECT_THROW(ParseLatitude("91 0 N", d), rtl::EConvertError);
    EXPECT_EQ(d.Deg, 10);
    EXPECT_EQ(d.Min, 20);
    // Seconds must be whole: the integer parser's own error.
    EXPECT_THROW(ParseLatitude("48 8 30.5 N", d), rtl::EConvertError);
    EXPECT_EQ(d.Deg, 10);
    ParseLatitude("48 8 30 N", d);
    EXPECT_NEAR(RadiansToDeg(DMSToRadians(d)), 48 + 8 / 60.0L + 30 / 3600.0L, 1e-12L);
}

// Runs of blanks between the items are split in one pass: 6 million
// inner blanks read at once (collapsing them pair by pair took minutes).
TEST(Angles, PositionWithMillionsOfBlanksReadsAtOnce)
{
    // 3 << 20 is 3,145,728 blanks per gap, and three items give two gaps, so about 6.3 million
    // blanks in all.
    const std::size_t run = 3u << 20;
    auto spread = [run](std::initializer_list<const char*> items) {
        std::string text;
        text.reserve(items.size() * (run + 8));
        for (const char* item : items) {
            if (!text.empty()) text.append(run, ' ');
            text += item;
        }
        return text;
    };
    struct Case {
        std::string text;
        char letter;
        long double degrees;
    } cases[] = {
        {spread({"48", "30", "N"}), 'N', 48.5L},
        {spread({"12\u00B0", "6'", "E"}), 'E', -12.1L},
    };
    for (const Case& c : cases) {
        tectest::THangWatch watch("ParsePosition of " + std::to_string(c.text.size()) + " bytes", 60);
        TDMS d;
        char letter = ' ';
        ParsePosition(c.text, letter, d);
        EXPECT_EQ(letter, c.letter);
        EXPECT_NEAR(static_cast<double>(RadiansToDeg(DMSToRadians(d))), static_cast<double>(c.degrees), 1e-12);
    }
    TDMS d;
    char letter = ' ';
    // Four numbers plus a letter make five items, one past what the parser accepts, so it must
    // still refuse after skipping the huge runs.
    EXPECT_THROW(ParsePosition(spread({"1", "2", "3", "4", "N"}), letter, d), rtl::EConvertError);
}

// A text of millions of items is refused by its count, named exactly, before
// any item is split off (splitting 16 million items first took seconds and
// hundreds of MB).
TEST(Angles, PositionWithMillionsOfItemsIsRefusedByItsCount)
{
    // 16 << 20 is 16,777,216 "1 " pairs; the final "N" makes 16,777,217 items, the exact count the
    // message must name. The reserve of 2n + 1 bytes matches the text's final length.
    const std::size_t n = 16u << 20;
    std::string text;
    text.reserve(2 * n + 1);
    for (std::size_t i = 0; i < n; ++i) text += "1 ";
    text += "N";
    TDMS d;
    d.Deg = 10;
    char letter = ' ';
    tectest::THangWatch watch("ParsePosition of " + std::to_string(n + 1) + " items", 2);
    try {
        ParseLatitude(text, d);
        ADD_FAILURE() << "accepted";
    } catch (const rtl::EConvertError& e) {
        EXPECT_EQ(e.Message(), "invalid number of arguments in position-string (" + std::to_string(n + 1) + ")");
    }
    EXPECT_THROW(ParsePosition(text, letter, d), rtl::EConvertError);
    // Degree signs and apostrophes separate as blanks do, runs of them once.
    std::string signs;
    // Even indexes append "1''" and odd ones "1° ", so the two apostrophes count as a single
    // separator. That gives 1,048,576 numbers plus "N", which is 1,048,577 items.
    for (std::size_t i = 0; i < (1u << 20); ++i) signs += i % 2 ? "1\u00B0 " : "1''";
    signs += "N";
    try {
        ParsePosition(signs, letter, d);
        ADD_FAILURE() << "accepted";
    } catch (const rtl::EConvertError& e) {
        EXPECT_EQ(e.Message(), "invalid number of arguments in position-string (" + std::to_string((1u << 20) + 1) + ")");
    }
    watch.Done();
    // Both refusals happen before anything is written, so Deg keeps its preset 10 and the letter
    // stays blank.
    EXPECT_EQ(d.Deg, 10);
    EXPECT_EQ(letter, ' ');
}
