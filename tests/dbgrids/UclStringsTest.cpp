// Text routines, character tables and Base64 of the utility layer.
#include <gtest/gtest.h>

#include <chrono>

#include "dbgrids/ucl/UclAnsiStrings.h"
#include "dbgrids/ucl/UclMime.h"
#include "dbgrids/ucl/UclStrings.h"
#include "platform/rtl/Strings.h"
#include "platform/sys/CharTypes.h"
#include "HangGuard.h"

using namespace ucl;
using F = TTextReplaceFlag;

// By default TextReplace changes only the first match and compares case-sensitively; trfIgnoreCase
// and trfReplaceAll widen that. In the first row, trfIgnoreCase alone replaces "%Form_Name%" and
// leaves the later "%FORM_NAME%" as it is. An empty search on an empty text yields the
// replacement, and a search longer than the text changes nothing.
TEST(UclStrings, TextReplaceTable)
{
    // One row: s is the input, search and repl are passed as given, flags selects the options, and
    // want is the text expected after the call.
    struct Case {
        std::u16string s, search, repl;
        TTextReplaceFlags flags;
        std::u16string want;
    } cases[] = {
        {u"C:\\%Form_Name%\\%FORM_NAME%.ini", u"%FORM_NAME%", u"Main", {F::trfIgnoreCase}, u"C:\\Main\\%FORM_NAME%.ini"},
        {u"C:\\%form_name%", u"%FORM_NAME%", u"Main", {}, u"C:\\%form_name%"},
        {u"abxab", u"ab", u"", {F::trfReplaceAll}, u"x"},
        {u"abxab", u"ab", u"", {}, u"xab"},
        {u"aXa", u"x", u"long", {F::trfReplaceAll, F::trfIgnoreCase}, u"alonga"},
        {u"", u"", u"new", {}, u"new"},
        {u"", u"x", u"new", {}, u""},
        {u"a", u"abc", u"z", {F::trfReplaceAll}, u"a"},
    };
    for (auto& c : cases) {
        // TextReplace edits its argument in place, so each case works on a copy and the row's
        // input stays intact for the failure message.
        std::u16string s = c.s;
        TextReplace(s, c.search, c.repl, c.flags);
        EXPECT_EQ(s, c.want) << rtl::UTF16ToUTF8(c.s);
    }
    std::u16string s = u"text";
    // On a non-empty text a blank search raises EUclStringError, unlike the empty-text row above,
    // which returns the replacement.
    EXPECT_THROW(TextReplace(s, u"", u"x", {}), EUclStringError);
    // The call is repeated inside a try so the message text of the error can be checked as well.
    try {
        TextReplace(s, u"", u"x", {});
    } catch (const EUclStringError& e) {
        EXPECT_EQ(e.Message(), "Search string cannot be blank");
    }
}

// SplitText replaces the list's earlier contents, so "old" is gone. With true, empty pieces
// between separators are kept, but the separator at the end adds no empty last piece. With false,
// every empty piece is dropped. An empty text gives an empty list.
TEST(UclStrings, SplitTextKeepsInnerEmptiesButNotTheLastRest)
{
    std::vector<std::u16string> list{u"old"};
    SplitText(u"a,,b,", u",", list, true);
    EXPECT_EQ(list, (std::vector<std::u16string>{u"a", u"", u"b"}));
    SplitText(u"a,,b,", u",", list, false);
    EXPECT_EQ(list, (std::vector<std::u16string>{u"a", u"b"}));
    SplitText(u"", u",", list, true);
    EXPECT_TRUE(list.empty());
}

// 200,000 pieces split in one pass; the time limit is only a hang guard
// (the pass takes a few milliseconds, cutting the front off the text each
// time took seconds).
TEST(UclStrings, SplitTextOfManyPiecesIsOnePass)
{
    std::u16string text;
    for (int i = 0; i < 200000; ++i) text += u"piece" + rtl::UTF8ToUTF16(std::to_string(i)) + u";";
    std::vector<std::u16string> list;
    auto start = tectest::CpuClock::now();
    SplitText(text, u";", list, false);
    double seconds = std::chrono::duration<double>(tectest::CpuClock::now() - start).count();
    // The trailing ';' adds no empty last piece, so exactly 200,000 items come back.
    ASSERT_EQ(list.size(), 200000u);
    EXPECT_EQ(list.back(), u"piece199999");
    EXPECT_LT(seconds, 2.0);
}

// Positions are 1-based and 0 means not found. "B" in "aab" without case is at 3. Searching "a" in
// "abca" from position 2 finds the last "a" at 4. An empty pattern, or a start past the end, gives
// 0.
TEST(UclStrings, SearchAndCutRoutines)
{
    // The suffix comes first, and it is appended only when the text does not already end with it.
    EXPECT_EQ(TextEnsureSuffix(u"\\", u"C:\\dir\\"), u"C:\\dir\\");
    EXPECT_EQ(TextEnsureSuffix(u"\\", u"C:\\dir"), u"C:\\dir\\");
    EXPECT_EQ(TextPosNoCase(u"B", u"aab"), 3);
    EXPECT_EQ(TextSearchNoCase(u"a", u"abca", 2), 4);
    EXPECT_EQ(TextSearchNoCase(u"", u"abca", 1), 0);
    EXPECT_EQ(TextFindFrom(u"a", u"abca", 2), 4);
    EXPECT_EQ(TextFindFrom(u"a", u"ab", 3), 0);
    EXPECT_EQ(TextBeforeNoCase(u"X", u"abxcd"), u"ab");
    // When the marker is absent, TextBeforeNoCase returns the whole text.
    EXPECT_EQ(TextBeforeNoCase(u"z", u"abxcd"), u"abxcd");
    // FirstCharPos scans forward from the given position and LastCharPos scans backward; a
    // position of 0, or past the 5 characters, yields 0.
    EXPECT_EQ(FirstCharPos(u"a.b.c", u'.', 1), 2);
    EXPECT_EQ(LastCharPos(u"a.b.c", u'.', 1), 4);
    EXPECT_EQ(FirstCharPos(u"a.b.c", u'.', 0), 0);
    EXPECT_EQ(LastCharPos(u"a.b.c", u'.', 6), 0);
    // The embedded null is added by concatenation, because building from one literal would stop at
    // the null.
    std::u16string n = std::u16string(u"ab") + u'\0' + u"cd";
    TextCutAtNull(n);
    EXPECT_EQ(n, u"ab");
    // TextMid takes a 1-based start and a count: start 2 with count 3 gives "bcd". TextRestFrom
    // returns everything from the given position on.
    EXPECT_EQ(TextMid(u"abcdef", 2, 3), u"bcd");
    EXPECT_EQ(TextRestFrom(u"abcdef", 5), u"ef");
}

TEST(UclStrings, CharacterTablesFollowUnicode)
{
    EXPECT_TRUE(IsHexDigitChar(u'f'));
    EXPECT_TRUE(IsHexDigitChar(u'F'));
    EXPECT_TRUE(IsHexDigitChar(u'7'));
    EXPECT_FALSE(IsHexDigitChar(u'g'));
    EXPECT_TRUE(IsUpperChar(u'\u00C4'));   // Ä
    EXPECT_TRUE(IsLowerChar(u'\u00E4'));
    EXPECT_EQ(UpperChar(u'\u00E4'), u'\u00C4');
    EXPECT_EQ(UpperChar(u'\u03B1'), u'\u0391');  // Greek alpha
    std::u16string s = u"aB1";
    // kCaseMapSwap flips the case of each letter and leaves the digit as it is.
    TextMapCase(s, kCaseMapSwap);
    EXPECT_EQ(s, u"Ab1");
    // The Ansi routines work on single bytes of the ANSI code page, where 0xC4 and 0xE4 are the
    // upper and lower forms of one letter.
    EXPECT_TRUE(AnsiCharType(0xC4) & sys::C1_UPPER);  // Ä in Windows-1252
    EXPECT_EQ(AnsiLowerChar(0xC4), 0xE4);
    EXPECT_EQ(AnsiUpperChar('a'), 'A');
}

// Every 3 bytes become 4 characters, and 1 or 2 leftover bytes are padded with '='. A line holds
// 76 characters: 57 bytes make 19 groups, 76 characters and no break. 58 bytes make 20 groups, 80
// characters, plus a CR LF after the 76th, 82 in all.
TEST(UclMime, EncodesWithFillAndLineBreaks)
{
    EXPECT_EQ(MimeEncodeText("abc"), "YWJj");
    EXPECT_EQ(MimeEncodeText("a"), "YQ==");
    EXPECT_EQ(MimeEncodeText("ab"), "YWI=");
    EXPECT_EQ(MimeEncodeText(""), "");
    std::string e57 = MimeEncodeText(std::string(57, 'x'));
    EXPECT_EQ(e57.size(), 76u);
    EXPECT_EQ(e57.find('\r'), std::string::npos);
    std::string e58 = MimeEncodeText(std::string(58, 'x'));
    ASSERT_EQ(e58.size(), 82u);
    EXPECT_EQ(e58.substr(76, 2), "\r\n");
    // MimeEncodedLength gives the same size, line break included, without encoding.
    EXPECT_EQ(MimeEncodedLength(58), 82);
    EXPECT_EQ(MimeEncodedLength(0), 0);
}

TEST(UclMime, DecodesSkippingBlanksAndMissingFill)
{
    EXPECT_EQ(MimeDecodeText("YQ"), "a");
    // The decoder ignores CR, LF and blanks, and it accepts a missing '=' fill.
    EXPECT_EQ(MimeDecodeText("YW\r\nJ j"), "abc");
    EXPECT_EQ(MimeDecodeText("YWI="), "ab");
    std::string bytes;
    // All 256 byte values round-trip through encode and decode.
    for (int i = 0; i < 256; ++i) bytes += static_cast<char>(i);
    EXPECT_EQ(MimeDecodeText(MimeEncodeText(bytes)), bytes);
}
