/*
 * Pins the output of Format's specifiers, the error raised for wrong or missing arguments and for
 * oversized widths and precisions, locale separators applied only to numbers, and text widths
 * counted in characters rather than bytes.
 */
#include <gtest/gtest.h>

#include "platform/rtl/DateTime.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Format.h"

using namespace rtl;

// The specifiers as the system's messages, file texts and labels use them.
TEST(Format, SpecifierTable)
{
    // %u and %x read -1 as a 32-bit unsigned value. %f and %n default to two decimals. %.0f of
    // 2.5, which is exact in binary, gives 3, so a tie rounds up. A zero result drops its minus
    // sign. %e defaults to 15 significant digits and a three-digit exponent. %1:s picks its
    // argument by index.
    struct Case {
        std::string result;
        const char* expected;
    } cases[] = {
        {Format("%d", 42), "42"},
        {Format("%5d|%-5d|", 42, 42), "   42|42   |"},
        {Format("%.3d", 7), "007"},
        {Format("%.3d", -7), "-007"},
        {Format("%u", -1), "4294967295"},
        {Format("%x", 255), "FF"},
        {Format("%.4x", 255), "00FF"},
        {Format("%x", -1), "FFFFFFFF"},
        {Format("%s and %s", "this", std::string("that")), "this and that"},
        {Format("%.2s", "abcdef"), "ab"},
        {Format("%8s|", "ab"), "      ab|"},
        {Format("%f", 3.14159), "3.14"},
        {Format("%.1f", 0.05), "0.1"},
        {Format("%.0f", 2.5), "3"},
        {Format("%.4f", -0.00001), "0.0000"},
        {Format("%8.3f", 3.14159), "   3.142"},
        {Format("%g", 0.1), "0.1"},
        {Format("%g", 1e20), "1E20"},
        {Format("%g", 123.456), "123.456"},
        {Format("%.3g", 123.456), "123"},
        {Format("%e", 1234.5), "1.23450000000000E+003"},
        {Format("%.3e", -0.00012345), "-1.23E-004"},
        {Format("%n", 1234567.891), "1,234,567.89"},
        {Format("%.0n", 999.5), "1,000"},
        {Format("%*d", 4, 7), "   7"},
        {Format("%.*f", 3, 1.0), "1.000"},
        {Format("%1:s %0:s", "a", "b"), "b a"},
        {Format("100%%"), "100%"},
        {Format("%d%%", 5), "5%"},
        {Format("%s", 'c'), "c"},
        {Format("%2d:%.2d:%.2d", 5, 7, 9), " 5:07:09"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.result, c.expected);
}

TEST(Format, MismatchedOrMissingArgumentsRaise)
{
    try {
        Format("%d", "text");
        ADD_FAILURE();
    } catch (const EConvertError& e) {
        EXPECT_EQ(e.Message(), "Format '%d' invalid or incompatible with argument");
    }
    // An int given for %f raises too: integers are not widened to floating point.
    EXPECT_THROW(Format("%f", 3), EConvertError);
    // Too few arguments, a lone % and an unknown letter all raise rather than print anything.
    EXPECT_THROW(Format("%s %s", "one"), EConvertError);
    EXPECT_THROW(Format("%"), EConvertError);
    EXPECT_THROW(Format("%q", 1), EConvertError);
}

// Formats come from settings and stored files: a width or precision of
// millions would build a text that large for every painted value.
TEST(Format, HostileWidthsAndPrecisionsRaise)
{
    struct Case {
        const char* fmt;
        TFormatArg arg;
    };
    // Each case crosses the 4096 limit on width, precision or argument index, or overflows int or
    // even 64-bit parsing.
    const Case hostile[] = {
        {"%999999999f", 1.5},
        {"%2147483647d", 7},
        {"%99999999999999999999d", 7},
        {"%.999999999d", 7},
        {"%.2147483647x", 255},
        {"%-4097s", "a"},
        {"%.4097f", 1.5},
        {"%4097:d", 7},
        {"%4097.2n", 1.5},
        {"%8.999999999e", 1.5},
    };
    for (const Case& c : hostile) {
        EXPECT_THROW(Format(c.fmt, {c.arg}), EConvertError) << c.fmt;
    }
    EXPECT_THROW(Format("%*d", 2147483647, 7), EConvertError);
    // -2147483647 - 1 is the lowest int and avoids a literal too large for int.
    EXPECT_THROW(Format("%*d", -2147483647 - 1, 7), EConvertError);
    EXPECT_THROW(Format("%.*d", 4294967295u, 7), EConvertError);
    EXPECT_THROW(Format("%*d", 1LL << 40, 7), EConvertError);
    // The bound itself is a format like any other.
    EXPECT_EQ(Format("%4096d", 7).size(), 4096u);
    EXPECT_EQ(Format("%.4096d", 7).size(), 4096u);
    // A star width of -4096 is within bounds and, as the result shows, adds no padding.
    EXPECT_EQ(Format("%*s|", -4096, "a"), "a|");
}

TEST(Format, LocaleSeparatorsOnlyInNumbers)
{
    // A default TFormatSettings prints '.' decimals and ',' thousands, as the english column
    // shows.
    TFormatSettings comma;
    comma.DecimalSeparator = ',';
    comma.ThousandSeparator = '.';
    const TFormatSettings english;
    struct Case {
        const char* fmt;
        double v;
        const char* english;
        const char* comma;
    };
    const Case cases[] = {
        {"%.2n", 1234567.8, "1,234,567.80", "1.234.567,80"},
        {"%.0n", 1234.6, "1,235", "1.235"},
        {"%.2f", 3.5, "3.50", "3,50"},
        {"%g", 3.5, "3.5", "3,5"},
        {"%.3e", 1234.0, "1.23E+003", "1,23E+003"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Format(english, c.fmt, c.v), c.english) << c.fmt;
        EXPECT_EQ(Format(comma, c.fmt, c.v), c.comma) << c.fmt;
    }
    // Texts and the plain Format keep their characters.
    EXPECT_EQ(Format(comma, "%s:%d", "a.b,c", 1234), "a.b,c:1234");
    // Without settings, Format uses the same separators as the default object.
    EXPECT_EQ(Format("%.2n", 1234.5), "1,234.50");
}

// Widths and precisions of texts count characters: a character of two,
// three or four bytes pads as one and is never cut apart.
TEST(Format, TextWidthsCountCharacters)
{
    // %6s of two 3-byte characters pads 6 - 2 = 4 spaces; counted in bytes it would pad none. %.2s
    // keeps é and the 4-byte emoji whole.
    struct Case {
        std::string result;
        const char* expected;
    } cases[] = {
        {Format("%.1s", "\xC3\xA9"), "\xC3\xA9"},                                  // é
        {Format("%.1s", "\xE6\x97\xA5\xE6\x9C\xAC"), "\xE6\x97\xA5"},              // 日本 -> 日
        {Format("%.2s", "\xC3\xA9\xF0\x9F\x98\x80x"), "\xC3\xA9\xF0\x9F\x98\x80"},  // é😀x -> é😀
        {Format("%.0s", "\xC3\xA9"), ""},
        {Format("%6s|", "\xE6\x97\xA5\xE6\x9C\xAC"), "    \xE6\x97\xA5\xE6\x9C\xAC|"},
        {Format("%-5s|", "\xC3\xB1"), "\xC3\xB1    |"},
        {Format("%5.1s|", "\xC3\xA9\xC3\xA9"), "    \xC3\xA9|"},
        {Format("%2s|", "\xF0\x9F\x98\x80"), " \xF0\x9F\x98\x80|"},
        {Format("%-6s|", "abc"), "abc   |"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.result, c.expected);
}
