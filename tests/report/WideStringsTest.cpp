// Wide-string list, charset code pages and the single-byte helpers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/rtl/ComponentStream.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Streams.h"
#include "platform/rtl/Strings.h"
#include "report/qlrUnicodeUtils.h"
#include "report/qlrWideStrings.h"
#include "tests/common/TestPaths.h"

namespace wide_strings_test {

using namespace qlr;

namespace {

// Copies the lines by index from 0 to Count()-1 through Strings(i), so a whole list can be
// compared with a vector literal in one EXPECT_EQ.
std::vector<std::u16string> Items(const TqlrWideStrings& l)
{
    std::vector<std::u16string> v;
    for (int i = 0; i < l.Count(); ++i) v.push_back(l.Strings(i));
    return v;
}

using Lines = std::vector<std::u16string>;

} // namespace

TEST(ReportWideStrings, SplittingTable)
{
    // Traced cases: in "a\n\rb" the LF ends "a" and the CR then ends an empty line, giving three
    // lines. The seven-unit string stops at its NUL, so "c" and "d" are never read, yet the
    // partial "b" still becomes a line. A lone "\r\n" gives one empty line and "" gives none, so a
    // final break never adds an empty last line.
    const std::pair<std::u16string, Lines> cases[] = {
        {u"a\r\nb\r\n", {u"a", u"b"}},
        {u"a\rb", {u"a", u"b"}},
        {u"a\nb\n", {u"a", u"b"}},
        {u"a\n\rb", {u"a", u"", u"b"}},                    // LF CR ends two lines
        {std::u16string(u"a\nb\0c\nd", 7), {u"a", u"b"}},  // text ends at NUL
        {u"a\u2028b", {u"a", u"b"}},
        {u"a\r\n\u2028b", {u"a", u"b"}},                    // CR, LF, U+2028 skipped in order
        {u"\r\n", {u""}},
        {u"", {}},
    };
    // One list serves every case, so each SetText must replace the previous lines rather than
    // append to them.
    TqlrWideStrings l;
    for (const auto& [text, lines] : cases) {
        l.SetText(text);
        EXPECT_EQ(Items(l), lines);
    }
    l.SetText(u"one\r\ntwo\r\n");
    // Text() puts CR LF after every line, the last included, so this text comes back unchanged.
    EXPECT_EQ(l.Text(), u"one\r\ntwo\r\n");
}

TEST(ReportWideStrings, InsertReplacesAndOutOfRangeReads)
{
    TqlrWideStrings l;
    l.AddObject(u"a", 7);
    l.Add(u"b");
    l.Insert(0, u"A");                 // replaces; the object stays
    EXPECT_EQ(Items(l), (Lines{u"A", u"b"}));
    EXPECT_EQ(l.Objects(0), 7);
    l.Insert(2, u"c");                 // Count: appends
    EXPECT_EQ(l.Count(), 3);
    // Index 4 is past Count (3), so Insert raises an rtl::Exception with this message and adds
    // nothing.
    try {
        l.Insert(4, u"x");
        ADD_FAILURE();
    } catch (const rtl::Exception& e) {
        EXPECT_EQ(e.Message(), "Wide String Out of Bounds");
    }
    EXPECT_THROW(l.Insert(-1, u"x"), rtl::Exception);
    // The list still holds three lines, so neither failed Insert changed it.
    EXPECT_EQ(l.Count(), 3);

    // Reads outside 0..Count-1 give an empty string or 0 instead of raising, unlike Insert and
    // Delete.
    EXPECT_EQ(l.Strings(-1), u"");
    EXPECT_EQ(l.Strings(3), u"");
    EXPECT_EQ(l.Objects(-1), 0);
    EXPECT_EQ(l.Objects(3), 0);
    l.SetObjects(3, 9);                // ignored
    EXPECT_EQ(l.Count(), 3);

    // Delete reports a bad index with rtl::EListError, a different type from the one Insert
    // raises.
    EXPECT_THROW(l.Delete(3), rtl::EListError);
    l.Delete(1);
    EXPECT_EQ(Items(l), (Lines{u"A", u"c"}));
    EXPECT_EQ(l.IndexOf(u"c"), 1);
    EXPECT_EQ(l.IndexOf(u"C"), -1);    // case-sensitive
}

TEST(ReportWideStrings, AssignWithSingleByteLists)
{
    rtl::TStringList src;
    // The object is the integer 5 stored as a pointer; it must survive both Assign and AssignTo
    // unchanged.
    src.AddObject("\xD0\xB4\xD0\xB0", reinterpret_cast<rtl::TObject*>(intptr_t(5)));
    src.Add("x");
    TqlrWideStrings w;
    // The "stale" lines here and in back check that Assign and AssignTo replace the target's lines
    // instead of appending.
    w.Add(u"stale");
    w.Assign(src);
    // Four bytes become two wide characters, so Assign decodes the single-byte strings as UTF-8,
    // and AssignTo encodes them back to the same bytes.
    EXPECT_EQ(Items(w), (Lines{u"\u0434\u0430", u"x"}));
    EXPECT_EQ(w.Objects(0), 5);
    rtl::TStringList back;
    back.Add("stale");
    w.AssignTo(back);
    ASSERT_EQ(back.Count(), 2);
    EXPECT_EQ(back[0], "\xD0\xB4\xD0\xB0");
    EXPECT_EQ(back.Objects(0), reinterpret_cast<rtl::TObject*>(intptr_t(5)));
}

TEST(ReportWideStrings, LoadFromStreamByteOrderMarks)
{
    struct Case {
        const char* what;
        std::string bytes;
        Lines lines;
    };
    // Traced: after FE FF, read as single-byte text, the 00 byte ends the text, so 'a' is lost and
    // the line holds only two characters. A lone FF FE gives an empty list. After a mark, a byte
    // left over at the end, or a first surrogate half with no second half, or with only one byte
    // of it, becomes a single U+FFFD. Without the mark, "ab" is read as two one-byte characters.
    const Case cases[] = {
        {"UTF-16 LE mark", std::string("\xFF\xFE" "a\0\r\0\n\0\x34\x04", 10), {u"a", u"\u0434"}},
        // Only the little-endian mark is known: the rest is read as
        // single-byte text of the system page (Windows-1252).
        {"UTF-16 BE mark", std::string("\xFE\xFF\0a", 4), {u"\u00FE\u00FF"}},
        {"UTF-8 mark", "\xEF\xBB\xBFok", {u"\u00EF\u00BB\u00BFok"}},
        {"one byte", "\xE9", {u"\u00E9"}},
        {"a mark alone (an empty list saved)", "\xFF\xFE", {}},
        {"UTF-16 cut off in a character", std::string("\xFF\xFE" "a\0b", 5), {u"a\uFFFD"}},
        {"UTF-16 cut between the halves of a pair", std::string("\xFF\xFE" "a\0\x3D\xD8", 6), {u"a\uFFFD"}},
        {"UTF-16 cut inside the low half of a pair", std::string("\xFF\xFE" "a\0\x3D\xD8\x00", 7), {u"a\uFFFD"}},
        {"two bytes without mark", "ab", {u"ab"}},
        {"1252 bytes", "a\x80\r\nb", {u"a\u20AC", u"b"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh stream and list for each case keep one result from leaking into the next.
        rtl::TStringStream in(c.bytes);
        TqlrWideStrings l;
        l.LoadFromStream(in);
        EXPECT_EQ(Items(l), c.lines);
    }
}

TEST(ReportWideStrings, SaveWritesUTF16WithItsMarkAndLoadsBack)
{
    TqlrWideStrings l;
    l.SetText(u"\u0434\r\nz");
    rtl::TStringStream out;
    l.SaveToStream(out);
    // The byte count works out as FF FE (2), the character (2), CR LF (4), z (2) and CR LF (4),
    // which is 14: UTF-16 little-endian with a break after every line.
    EXPECT_EQ(out.DataString(), std::string("\xFF\xFE\x34\x04\r\0\n\0z\0\r\0\n\0", 14));
    // Saved and loaded, through streams and files, every list comes back
    // line for line: non-Latin text, pairs beyond 16 bits, one line, none;
    // a NUL anywhere in a line (the text setter ends at one, the file does
    // not), lone surrogates of either half.
    const std::u16string nul(1, u'\0');
    const std::vector<Lines> lists = {{u"\u0434", u"z"},
                                      {u"Z\u00FCrich", u"\u05E9\u05DC\u05D5\u05DD \U0001F600", u"\u6771\u4EAC"},
                                      {u"x"},
                                      {},
                                      {u"first", u"nul" + nul + u"inside", u"\xD800 lone high", u"lone low \xDC00",
                                       u"\U0001F600 emoji", u"last"},
                                      {nul + u"lead", u"trail" + nul, nul, nul + nul, u""},
                                      {nul}};
    const std::string file = (tectest::ScratchDir("wide-strings") / "lines.txt").string();
    for (const Lines& lines : lists) {
        TqlrWideStrings src;
        for (const std::u16string& line : lines) src.Add(line);
        rtl::TStringStream stream;
        src.SaveToStream(stream);
        // SaveToStream leaves the position at the end, so the stream must be rewound before it is
        // read.
        stream.SetPosition(0);
        TqlrWideStrings back;
        // A successful load has to drop this line; if it survives, the load appended rather than
        // replaced.
        back.Add(u"kept only when the read fails");
        back.LoadFromStream(stream);
        EXPECT_EQ(Items(back), lines);
        // The same file is overwritten on every pass, so the file path is checked separately from
        // the stream path.
        src.SaveToFile(file);
        TqlrWideStrings fromFile;
        fromFile.LoadFromFile(file);
        EXPECT_EQ(Items(fromFile), lines);
    }
}

// A line the reader would split (CR, LF or U+2028 anywhere in it, a CR at
// its end too) is refused with its number before anything is written: the
// stream stays empty and a file saved before keeps its lines.
TEST(ReportWideStrings, SaveRefusesALineThatWouldReadBackAsTwo)
{
    const std::string file = (tectest::ScratchDir("wide-strings-breaks") / "lines.txt").string();
    for (const std::u16string& line : {std::u16string(u"a\rb"), std::u16string(u"a\u2028b"), std::u16string(u"last\r"),
                                       std::u16string(u"a\nb"), std::u16string(u"\r\n")}) {
        SCOPED_TRACE(rtl::UTF16ToUTF8(line));
        TqlrWideStrings kept;
        kept.Add(u"kept");
        // The good file is written first, so the later failed SaveToFile has to leave these bytes
        // in place.
        kept.SaveToFile(file);
        TqlrWideStrings src;
        src.Add(u"first");
        src.Add(line);
        rtl::TStringStream stream;
        try {
            src.SaveToStream(stream);
            ADD_FAILURE() << "saved";
        } catch (const rtl::Exception& e) {
            EXPECT_NE(e.Message().find("Line 1 cannot be saved"), std::string::npos) << e.Message();
        }
        // Nothing reaches the stream, not even the byte-order mark, because every line is checked
        // before writing starts.
        EXPECT_TRUE(stream.DataString().empty());
        EXPECT_THROW(src.SaveToFile(file), rtl::Exception);
        TqlrWideStrings back;
        back.LoadFromFile(file);
        EXPECT_EQ(Items(back), (Lines{u"kept"}));
    }
}

TEST(ReportCodePages, CharsetTableAndConversions)
{
    EXPECT_EQ(CodePageOfCharset(0), 1252u);
    EXPECT_EQ(CodePageOfCharset(1), 1252u);
    // Charsets 77 and 255 map to small values rather than to a 12xx page; only the mapping is
    // checked here.
    EXPECT_EQ(CodePageOfCharset(77), 2u);
    EXPECT_EQ(CodePageOfCharset(255), 1u);
    EXPECT_EQ(CodePageOfCharset(204), 1251u);
    EXPECT_EQ(CodePageOfCharset(238), 1250u);
    EXPECT_EQ(CodePageOfCharset(128), 932u);
    EXPECT_EQ(CodePageOfCharset(222), 874u);
    EXPECT_EQ(CodePageOfCharset(2), 42u);    // symbol
    EXPECT_EQ(CodePageOfCharset(130), 1361u);  // Johab
    // A charset that is not in the table raises rtl::EOSError instead of falling back to a default
    // page.
    EXPECT_THROW(CodePageOfCharset(99), rtl::EOSError);
    // Symbol bytes are the private-use characters U+F020 to U+F0FF; Johab
    // 88 61 is the first Hangul syllable (U+AC00) and back.
    EXPECT_EQ(AnsiTextToWide("\x41\xB0\x0D", 2, 0), u"\uF041\uF0B0\r");
    EXPECT_EQ(WideTextToAnsi(u"\uF041\uF0B0\r", 2, 0), "\x41\xB0\x0D");
    EXPECT_EQ(AnsiTextToWide("\x88\x61z", 130, 0), u"\uAC00z");
    EXPECT_EQ(WideTextToAnsi(u"\uAC00z", 130, 0), "\x88\x61z");

    // "Привет" in Windows-1251 (published code chart) and back.
    const std::u16string privet = u"\u041F\u0440\u0438\u0432\u0435\u0442";
    const std::string cp1251 = "\xCF\xF0\xE8\xE2\xE5\xF2";
    EXPECT_EQ(WideTextToAnsi(privet, 204, 0), cp1251);
    EXPECT_EQ(AnsiTextToWide(cp1251, 204, 0), privet);
    // A nonzero third argument picks the page, and the charset (0 here) is ignored.
    EXPECT_EQ(AnsiTextToWide(cp1251, 0, 1251), privet);    // explicit page wins
    EXPECT_EQ(WideTextToAnsi(u"\u00C4", 255, 0), "\x8E");   // OEM 437
    // Empty input converts to empty output without raising.
    EXPECT_EQ(AnsiTextToWide("", 204, 0), u"");
    EXPECT_EQ(LocaleOfCharset(204), 1049u);
    EXPECT_EQ(LocaleOfCharset(178), 13313u);
    EXPECT_EQ(LocaleOfCharset(0), 1024u);
}

TEST(ReportCodePages, SingleByteHelpers)
{
    struct Case {
        std::string s, oldP, newP;
        int flags;
        std::string result;
    };
    // Without rfReplaceAll only the first match is replaced. An empty pattern changes nothing. In
    // "aaa" with "aa", scanning resumes after the replaced match, which gives "ba" rather than
    // "bb". An empty replacement deletes every match. With rfIgnoreCase both "Y" and "y" are
    // replaced, while the multi-byte sequences are left as they are.
    const Case cases[] = {
        {"a-b-c", "-", "+", 0, "a+b-c"},
        {"a-b-c", "-", "+", rfReplaceAll, "a+b+c"},
        {"Tab tab TAB", "TAB", "x", rfIgnoreCase, "x tab TAB"},
        {"Tab tab TAB", "TAB", "x", rfIgnoreCase | rfReplaceAll, "x x x"},
        {"Tab tab TAB", "TAB", "x", rfReplaceAll, "Tab tab x"},
        {"abc", "", "x", rfReplaceAll, "abc"},
        {"aaa", "aa", "b", rfReplaceAll, "ba"},
        {"", "a", "b", rfReplaceAll, ""},
        {"ab,ab,", ",", ";;", rfReplaceAll, "ab;;ab;;"},
        {",a,,b", ",", "", rfReplaceAll, "ab"},
        {"x\xC3\xA4Y\xC3\xA4y", "Y", "-", rfIgnoreCase | rfReplaceAll, "x\xC3\xA4-\xC3\xA4-"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(AnsiStringReplace(c.s, c.oldP, c.newP, c.flags), c.result) << c.s << " " << c.flags;
    // Only A to Z are lowered; the two-byte sequence C3 84 is copied unchanged.
    EXPECT_EQ(AnsiLowerCaseASCII("ABC xyz \xC3\x84Z"), "abc xyz \xC3\x84z");
    // Positions start at 1: "lo" starts at the fourth character of "hello". 0 means not found, and
    // an empty pattern also gives 0.
    EXPECT_EQ(AnsiTextPos("lo", "hello"), 4);
    EXPECT_EQ(AnsiTextPos("", "hello"), 0);
    EXPECT_EQ(AnsiTextPos("x", "hello"), 0);
}

// The list in the component stream: written as "UTF8W" (only when it holds
// lines), read back from it and from the older "Strings" and "UTF8".
TEST(ReportWideStrings, ComponentStreamProperties)
{
    TWideStringList list;
    rtl::TMemoryStream empty;
    {
        rtl::TWriter w(empty);
        w.WriteDefinedProperties(&list);
    }
    // An empty list writes no property at all, not even an empty "UTF8W".
    EXPECT_EQ(empty.Size(), 0);

    list.Add("one");
    list.Add("été");
    list.Add("");
    rtl::TMemoryStream ms;
    {
        rtl::TWriter w(ms);
        w.WriteDefinedProperties(&list);
        // Older streams: single-byte strings, and UTF-8 bytes in them.
        w.WritePropName("Strings");
        w.WriteListBegin();
        w.WriteValue(rtl::TValueType::vaString);
        w.WriteStr("caf\xE9");   // Latin-1
        // In the expected result the "Strings" reader turns the Latin-1 byte E9 into "é" yet keeps
        // the three-byte euro sign as it is.
        w.WriteString("wide \xE2\x82\xAC");
        w.WriteListEnd();
        w.WritePropName("UTF8");
        w.WriteListBegin();
        w.WriteValue(rtl::TValueType::vaString);
        w.WriteStr("caf\xC3\xA9");   // UTF-8 bytes
        w.WriteListEnd();
    }
    ms.SetPosition(0);
    rtl::TReader r(ms);
    std::vector<std::vector<std::string>> seen;
    // Each pass reads one property into a fresh list until the stream ends. The order is UTF8W
    // from WriteDefinedProperties, then "Strings", then "UTF8".
    while (ms.Position() < ms.Size()) {
        TWideStringList back;
        r.ReadProperty(&back);
        std::vector<std::string> lines;
        for (int i = 0; i < back.Count(); ++i) lines.push_back(back.Strings(i));
        seen.push_back(lines);
    }
    // Three properties were written, so exactly three lists must come back.
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0], (std::vector<std::string>{"one", "été", ""}));
    EXPECT_EQ(seen[1], (std::vector<std::string>{"café", "wide €"}));
    EXPECT_EQ(seen[2], (std::vector<std::string>{"café"}));
}

} // namespace wide_strings_test
