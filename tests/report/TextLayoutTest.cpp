// The 600-dpi text layout with a fixed-pitch font: Liberation Mono (the
// font the program's "Courier New" is drawn with) advances every character
// by 1229 of 2048 units of the em, so at 10 points (83 layout pixels to the
// em) k characters take round(k * 1229 * 83 / 2048) layout pixels:
// 50, 100, 149, 199, 249, 299, 349, 398, ...  A rectangle W report units
// wide gives 6.25 * W layout pixels: 32 units hold four characters.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>

#include "platform/gui/FontService.h"
#include "platform/gui/Graphics.h"
#include "platform/gui/TextExtents.h"
#include "platform/rtl/Strings.h"
#include "report/qlrClass.h"
#include "GrowthFactor.h"
#include "HangGuard.h"

using namespace qlr;

namespace {

struct Layout {
    TqlrDrawText dt;
    gui::TFont font;
    bool wordBreak = false, tags = true, wysiwyg = true;
    int rotation = 0;
    long double gap = 0, lineSpacing = 0;

    Layout()
    {
        font.SetName("Courier New");
        font.SetSize(10);
        font.SetColor(gui::clBlack);
    }
    std::vector<std::string> Wrap(const std::vector<std::string>& text, int w, int h = 1000)
    {
        TqlrDrawText::Lock();
        dt.SetFont(&font);
        dt.SetOptions(true, tags, false, wordBreak, true, wysiwyg, rotation);
        dt.SetGaps(gap, 0, lineSpacing);
        gui::TRect r(0, 0, w, h);
        dt.SetDimensions(1, 1, 1, r, r);
        std::vector<std::u16string> lines;
        for (const auto& s : text) lines.push_back(rtl::UTF8ToUTF16(s));
        dt.SetText(lines);
        TqlrDrawText::Unlock();
        std::vector<std::string> out;
        for (const auto& l : dt.Lines()) out.push_back(rtl::UTF16ToUTF8(l));
        return out;
    }
};

using Lines = std::vector<std::string>;

} // namespace

TEST(ReportTextLayout, TheFixedPitchFontHasItsPublishedAdvance)
{
    auto program = gui::TFontProgram::Find("Courier New", false, false);
    ASSERT_NE(program, nullptr);
    EXPECT_EQ(program->UnitsPerEm(), 2048);
    EXPECT_EQ(program->GlyphAdvance(program->GlyphIndex(U'a')), 1229);
    EXPECT_EQ(program->GlyphAdvance(program->GlyphIndex(U'м')), 1229);
}

TEST(ReportTextLayout, WrappingTable)
{
    struct Case {
        const char* name;
        std::vector<std::string> text;
        int width;
        long double gap;
        Lines expected;
    } cases[] = {
        {"two words at four characters", {"aaaa bbbb"}, 32, 0, {"aaaa", "bbbb"}},
        {"limit 199 holds 199 exactly", {"aaaa bbbb"}, 32, 0.16L, {"aaaa", "bbbb"}},
        {"limit 198 does not", {"aaaa bbbb"}, 32, 0.32L, {"aaa", "a", "bbbb"}},
        {"one character is never broken", {"W"}, 1, 0, {"W"}},
        {"a character wider than the box", {"ab"}, 4, 0, {"a", "b"}},
        {"empty line and tags only", {"", "<b></b>"}, 32, 0, {" ", " "}},
        {"paragraph gap on first lines", {"aaa aaa", "aaa aaa"}, 32, 16, {"aa", "a", "aaa", "aa", "a", "aaa"}},
        {"no gap", {"aaa aaa"}, 32, 0, {"aaa", "aaa"}},
        {"blanks inside nowrap do not break", {"aa <nowrap>aa aa</nowrap>"}, 32, 0, {"aa", "aa a", "a"}},
        {"the same without nowrap", {"aa aa aa"}, 32, 0, {"aa", "aa", "aa"}},
        {"<p> stays as text", {"<p>x"}, 32, 0, {"<p>x"}},
        {"the widest box takes the line whole", {"aaaa bbbb cc"}, 2147483647, 0, {"aaaa bbbb cc"}},
        {"a gap in the widest box", {"aaaa bbbb cc"}, 2147483647, 16, {"aaaa bbbb cc"}},
    };
    for (const Case& c : cases) {
        Layout l;
        l.gap = c.gap;
        EXPECT_EQ(l.Wrap(c.text, c.width), c.expected) << c.name;
    }
}

TEST(ReportTextLayout, Hyphenation)
{
    EXPECT_EQ(HyphenPositions(u"МОЛОКО"), (std::vector<int>{2, 4}));
    EXPECT_EQ(HyphenPositions(u"КАССА"), (std::vector<int>{3}));
    EXPECT_TRUE(HyphenPositions(u"ДОМ").empty());
    EXPECT_TRUE(HyphenPositions(u"HELLO").empty());
    // The largest position below the characters that fit, leaving room for "-".
    EXPECT_EQ(FindHyphenPoint(u"молоко", 1, 6, 6), u"моло");
    EXPECT_EQ(FindHyphenPoint(u"молоко", 1, 5, 6), u"мо");
    EXPECT_EQ(FindHyphenPoint(u"молоко", 1, 2, 6), u"");

    Layout l;
    l.wordBreak = true;
    EXPECT_EQ(l.Wrap({"aa молоко"}, 32), (Lines{"aa", "мо-", "локо"}));
    // A Latin word is cut at the last character that fits.
    EXPECT_EQ(l.Wrap({"abcdefgh"}, 32), (Lines{"abcd", "efgh"}));
}

// Greek and Cyrillic wrap like Latin (Liberation Mono has them at the same
// advance); a character outside the 16-bit range is one character: it is
// never cut between its two halves, even when it does not fit alone.
TEST(ReportTextLayout, NonLatinTextWrapsWholeCharacters)
{
    struct Case {
        const char* name;
        std::string text;
        int width;
        bool wordBreak;
        Lines expected;
    } cases[] = {
        {"Greek words", "\u0395\u03BB\u03BB\u03AC\u03B4\u03B1 \u03C1\u03C9", 32, false,
         {"\u0395\u03BB\u03BB\u03AC", "\u03B4\u03B1", "\u03C1\u03C9"}},
        {"Cyrillic at the blank", "\u0434\u043E\u043C \u043B\u0435\u0441", 32, false,
         {"\u0434\u043E\u043C", "\u043B\u0435\u0441"}},
        {"two characters beyond 16 bits, box too narrow", "\U0001D400\U0001D401", 1, false,
         {"\U0001D400", "\U0001D401"}},
        {"the same with word break", "\U0001D400\U0001D401", 1, true, {"\U0001D400", "\U0001D401"}},
        {"CJK beyond 16 bits after Latin", "ab\U00020000\U00020001", 1, false,
         {"a", "b", "\U00020000", "\U00020001"}},
    };
    for (const Case& c : cases) {
        Layout l;
        l.wordBreak = c.wordBreak;
        EXPECT_EQ(l.Wrap({c.text}, c.width), c.expected) << c.name;
    }
}

// The measuring and output the layout draws with: a character beyond 16
// bits is measured once (its second unit adds nothing) and drawn whole,
// exactly as the canvas draws it, not as two halves.
TEST(ReportTextLayout, ExtentsAndOutputTakeCharactersBeyond16BitsWhole)
{
    const std::u16string text = u"a\U0001D400b";
    auto draw = [&](bool advances) {
        gui::TBitmap bmp(80, 30, gui::TPixelFormat::pf24bit);
        bmp.Canvas()->Brush()->SetColor(gui::clWhite);
        bmp.Canvas()->FillRect(gui::TRect(0, 0, 80, 30));
        bmp.Canvas()->Font()->SetName("Courier New");
        bmp.Canvas()->Font()->SetSize(12);
        std::vector<int> ext;
        gui::GetTextExtentExPoint(*bmp.Canvas(), text, ext);
        EXPECT_EQ(ext.size(), 4u);
        if (ext.size() == 4u) { EXPECT_EQ(ext[2], ext[1]); }
        if (advances) {
            std::vector<int> dx(ext.size());
            for (std::size_t i = 0; i < ext.size(); ++i) dx[i] = ext[i] - (i ? ext[i - 1] : 0);
            gui::ExtTextOut(*bmp.Canvas(), 2, 2, 0, nullptr, text, dx.data());
        } else {
            bmp.Canvas()->TextOut(2 + ext[0], 2, rtl::UTF16ToUTF8(text.substr(1, 2)));
        }
        std::vector<gui::TColor> px;
        for (int y = 0; y < 30; ++y)
            for (int x = 2 + ext[0]; x < 2 + ext[2]; ++x) px.push_back(bmp.Canvas()->Pixels(x, y));
        return px;
    };
    EXPECT_EQ(draw(true), draw(false));
}

TEST(ReportTextLayout, TagTable)
{
    struct Case {
        const char* source;
        const char* text;
        std::function<bool(const TqlrHTMLTags&)> check;
    } cases[] = {
        {"<b>a</b>b", "ab", [](const TqlrHTMLTags& t) {
             return t[0].Style.Contains(gui::TFontStyle::fsBold) && !t[1].Style.Contains(gui::TFontStyle::fsBold);
         }},
        {"<I>a", "a", [](const TqlrHTMLTags& t) { return t[0].Style.Contains(gui::TFontStyle::fsItalic); }},
        {"<u>a", "a", [](const TqlrHTMLTags& t) { return t[0].Style.Contains(gui::TFontStyle::fsUnderline); }},
        {"<strike>a</strike>b", "ab", [](const TqlrHTMLTags& t) {
             return t[0].Style.Contains(gui::TFontStyle::fsStrikeOut) && !t[1].Style.Contains(gui::TFontStyle::fsStrikeOut);
         }},
        {"x<sub>2</sub>", "x2", [](const TqlrHTMLTags& t) {
             return t[1].Size == 7 && t[1].AddY == 1 && t[1].Small && !t[0].Small;
         }},
        {"x<sup>2", "x2", [](const TqlrHTMLTags& t) { return t[1].Size == 7 && t[1].AddY == 0; }},
        {"<font color=\"#FF8000\">r</font>x", "rx", [](const TqlrHTMLTags& t) {
             return t[0].Color == 0x0080FF && t[1].Color == gui::clBlack && !t[0].Default;
         }},
        {"<font color=red>r", "r", [](const TqlrHTMLTags& t) { return t[0].Color == gui::clRed; }},
        {"<font color=#FF0000>r", "<font color=#FF0000>r", [](const TqlrHTMLTags& t) {
             return t[0].Color == gui::clBlack;
         }},
        // A quoted colour that is no hexadecimal number of 32 bits is no
        // colour name either: no tag (it raised, and the whole report's
        // export failed).
        {"<font color=\"#XYZ123\">a", "<font color=\"#XYZ123\">a",
         [](const TqlrHTMLTags& t) { return t.back().Color == gui::clBlack; }},
        {"<font color=\"#GG\">a", "<font color=\"#GG\">a",
         [](const TqlrHTMLTags& t) { return t.back().Color == gui::clBlack; }},
        {"<font color=\"#123456789\">a", "<font color=\"#123456789\">a",
         [](const TqlrHTMLTags& t) { return t.back().Color == gui::clBlack; }},
        {"<font color=\"#-12\">a", "<font color=\"#-12\">a",
         [](const TqlrHTMLTags& t) { return t.back().Color == gui::clBlack; }},
        {"<p>", "<p>", [](const TqlrHTMLTags& t) { return t.size() == 3 && t[0].Default; }},
        {"a<b>", "a", [](const TqlrHTMLTags& t) { return t[0].Position == 1; }},
        {"<b>ab", "ab", [](const TqlrHTMLTags& t) { return t[0].Position == 4 && t[1].Position == 5; }},
        // A keyword makes a tag only where its text first occurs.
        {"sub> <sub>x", "sub> <sub>x", [](const TqlrHTMLTags& t) { return !t[10].Small; }},
        {"a<sub>2</sub> <SUB>3", "a2 3", [](const TqlrHTMLTags& t) { return t[1].Small && !t[2].Small && t[3].Small; }},
        {"font color=x <font color=red>r", "font color=x <font color=red>r",
         [](const TqlrHTMLTags& t) { return t.back().Color == gui::clBlack; }},
    };
    for (const Case& c : cases) {
        TqlrHTMLTagsList list;
        list.SetDefaults(gui::clBlack, 10, {});
        list.BeginLine();
        std::u16string s = rtl::UTF8ToUTF16(c.source);
        list.ExpandHTMLTags(s);
        EXPECT_EQ(rtl::UTF16ToUTF8(s), c.text) << c.source;
        ASSERT_EQ(list.Count(), 1) << c.source;
        EXPECT_TRUE(c.check(list.Items[0])) << c.source;
    }
}

TEST(ReportTextLayout, OpenBoldCarriesOverAndOutOfBoundsTextReopensTags)
{
    Layout l;
    l.Wrap({"<b>x", "y"}, 32);
    EXPECT_TRUE(l.dt.Tags().Items[1][0].Style.Contains(gui::TFontStyle::fsBold));

    // One line of 13.28 units fits a rectangle 13 units high.
    l.Wrap({"<b>aaaa bbbb cccc"}, 32, 13);
    ASSERT_EQ(l.dt.Lines().size(), 3u);
    bool paraBreak = false;
    std::u16string rest = l.dt.GetOutBoundsText(paraBreak);
    EXPECT_TRUE(paraBreak);
    EXPECT_EQ(rtl::UTF16ToUTF8(rest), "<font color=\"#000000\"><b>bbbb cccc\r\n");
    // The cut falls at the blank, which the following part drops.
    EXPECT_EQ(rtl::UTF16ToUTF8(l.dt.GetInBoundsText()), "<b>aaaa");
    EXPECT_EQ(l.dt.Lines().size(), 1u);

    // Everything fits: nothing out of bounds, the text stays whole.
    l.Wrap({"aaaa"}, 32, 100);
    EXPECT_EQ(l.dt.GetOutBoundsText(paraBreak), u"");
    EXPECT_FALSE(paraBreak);
    EXPECT_EQ(l.dt.GetInBoundsText(), u"aaaa\r\n");
}

TEST(ReportTextLayout, RotationWrapsToTheHeight)
{
    Layout l;
    EXPECT_EQ(l.Wrap({"aaaa bbbb"}, 200, 32).size(), 1u);
    l.rotation = 90;
    EXPECT_EQ(l.Wrap({"aaaa bbbb"}, 200, 32).size(), 2u);
    l.rotation = 45;
    EXPECT_EQ(l.Wrap({"aaaa bbbb"}, 200, 32).size(), 1u);
}

TEST(ReportTextLayout, MeasuresAndFitting)
{
    Layout l;
    l.Wrap({"aa", "bb", "cc"}, 32);
    EXPECT_NEAR(static_cast<double>(l.dt.TextHeight()), 83 / 6.25, 1e-12);
    EXPECT_NEAR(static_cast<double>(l.dt.CalcHeight()), 3 * 13.28, 1e-9);
    l.lineSpacing = -2;
    l.Wrap({"aa", "bb", "cc"}, 32);
    EXPECT_NEAR(static_cast<double>(l.dt.CalcHeight()), 3 * 11.28 + 2, 1e-9);
    l.lineSpacing = 0;
    l.Wrap({"aaaa", "a"}, 200);
    EXPECT_NEAR(static_cast<double>(l.dt.CalcWidth()), 199 / 6.25, 1e-9);
    // Two lines of 13.28 fit 27 units (27 + 1 = 28 >= 26.56), leaving 1.44.
    l.Wrap({"a", "b", "c"}, 32, 27);
    EXPECT_NEAR(static_cast<double>(l.dt.UnusedSpace()), 28 - 2 * 13.28, 1e-9);
}

TEST(ReportTextLayout, LongLinesHaveNoFixedCapacity)
{
    Layout l;
    std::string line(100000, 'a');
    line[50000] = ' ';
    auto t0 = tectest::CpuClock::now();
    Lines lines = l.Wrap({line}, 32);
    double ms = std::chrono::duration<double, std::milli>(tectest::CpuClock::now() - t0).count();
    // 50,000 characters, a blank, 49,999 characters; four to a line.
    ASSERT_EQ(lines.size(), 12500u + 12500u);
    EXPECT_EQ(lines[12499], "aaaa");
    EXPECT_EQ(lines.back(), "aaa");
    EXPECT_NEAR(static_cast<double>(l.dt.CalcHeight()), 25000 * 13.28, 1e-6);
    RecordProperty("layout_100000_ms", std::to_string(ms));
}

TEST(ReportTextLayout, ManyStyleRunsAndLessThanSignsLayOutQuickly)
{
    // Hang guards only (figures: report_text_bench). One paragraph of
    // 100,000 characters with 10,000 bold runs, and one with 20,000 "<"
    // that open no tag.
    Layout l;
    l.font.SetName("Arial");
    std::string runs;
    for (int i = 0; i < 10000; ++i) runs += (i % 2 ? "<b>eclipse</b>" : "eclipse") + std::string(i % 3 ? " " : "-");
    std::string signs;
    for (int i = 0; i < 20000; ++i) signs += "a < b ";
    for (const auto& [text, guard] : {std::pair{runs, 10.0}, std::pair{signs, 1.0}}) {
        const auto t0 = tectest::CpuClock::now();
        const Lines lines = l.Wrap({text}, 300);
        EXPECT_LT(std::chrono::duration<double>(tectest::CpuClock::now() - t0).count(), guard);
        EXPECT_GT(lines.size(), 100u);
    }
    // Widths per run: a bold run is measured bold, the plain text after it plain.
    EXPECT_EQ(l.Wrap({"<b>WWWW</b>iiii WWWW"}, 10000).size(), 1u);
    const TqlrHTMLTags& tags = l.dt.Tags().Items[0];
    EXPECT_TRUE(tags[0].Style.Contains(gui::TFontStyle::fsBold));
    EXPECT_FALSE(tags[4].Style.Contains(gui::TFontStyle::fsBold));
}

// The hyphen point of a long word read only as far as the line can use is
// the one the whole word gives; and a word longer than hundreds of lines
// lays out in time proportional to its length (hang guard only; figures:
// report_text_bench).
TEST(ReportTextLayout, LongWordsBreakAsTheWholeWordWouldAndQuickly)
{
    // Upper-case words: the positions of the whole word are the reference.
    auto wholeWordPoint = [](const std::u16string& word, int fits) {
        int best = 0;
        for (int p : HyphenPositions(word))
            if (p < fits) best = p;
        return word.substr(0, static_cast<std::size_t>(best));
    };
    const std::u16string syllables = u"МОЛОКОСАССАЭКЗЙЛИПСЙЯ";
    for (int length : {5, 40, 300, 600, 2000}) {
        std::u16string word;
        for (int k = 0; word.size() < static_cast<std::size_t>(length); ++k) word += syllables[k * 7 % syllables.size()];
        // Rest-of-word vowels only far away: the 255-character look ahead decides.
        std::u16string sparse = u"МО" + std::u16string(static_cast<std::size_t>(length), u'С') + u"А";
        for (const std::u16string& w : {word, sparse}) {
            const int n = static_cast<int>(w.size());
            for (int fits : {2, 3, 10, 60, n - 1}) {
                if (fits < 1 || fits > n) continue;
                EXPECT_EQ(FindHyphenPoint(w, 1, 1 + fits, n), wholeWordPoint(w, fits))
                    << "length " << n << ", fits " << fits;
            }
        }
    }
    Layout l;
    l.wordBreak = true;
    std::string cyrillic;
    for (int i = 0; i < 160000; ++i) cyrillic += i % 3 ? "\u043C" : "\u043E";
    const auto t0 = tectest::CpuClock::now();
    const Lines lines = l.Wrap({cyrillic}, 300);
    EXPECT_LT(std::chrono::duration<double>(tectest::CpuClock::now() - t0).count(), 3.0);
    EXPECT_GT(lines.size(), 1000u);
}

namespace {

// Linear work gives about 10 (up to about 30 where the longer text leaves
// the processor caches, as on a loaded machine), quadratic work about 100.
constexpr double kLinearGrowthBound = 50;

std::string RepeatedTo(const std::string& piece, std::size_t length)
{
    std::string text;
    while (text.size() < length) text += piece;
    text.resize(length);
    return text;
}

} // namespace

// Every step of the layout (tags, measuring, wrapping, hyphenation) and the
// removal of tags cost time in proportion to the text's length: the time
// for ten times the text grows about tenfold, never a hundredfold.
TEST(ReportTextLayout, EveryStepGrowsLinearlyWithTheText)
{
    if (tectest::kSanitizedBuild) GTEST_SKIP() << "growth is measured on the ordinary build";
    struct Case {
        const char* name;
        std::string piece;  // repeated to the length; whole pieces are ASCII or two-byte Cyrillic
        bool tags, wordBreak;
    } cases[] = {
        {"bold runs", "sun <b>eclip</b> ", true, false},
        {"tags inside words, word break", "ec<b>li</b>pse ", true, true},
        {"small, colour and strike tags", "x<sub>2</sub><font color=red>r</font><strike>s</strike> ", true, false},
        {"\"<\" opening no tag", "a < b ", true, false},
        {"one Cyrillic word, word break", "\u0437\u0430\u0442\u043C\u0435\u043D\u0438\u0435", false, true},
        {"words, word break", "The eclipse of the Sun ", false, true},
    };
    for (const Case& c : cases) {
        Layout l;
        l.tags = c.tags;
        l.wordBreak = c.wordBreak;
        EXPECT_TRUE(tectest::GrowthPerCallUnder(30000, [&](std::size_t length) { l.Wrap({RepeatedTo(c.piece, length)}, 300); }, kLinearGrowthBound)) << c.name << ": layout";
        if (!c.tags) continue;
        EXPECT_TRUE(tectest::GrowthPerCallUnder(30000, [&](std::size_t length) {
            l.dt.DeleteTags(rtl::UTF8ToUTF16(RepeatedTo(c.piece, length)));
        }, kLinearGrowthBound)) << c.name << ": tags removed";
    }
    // Break positions of a word with no vowel for long stretches, as a line
    // in a wide box gives it.
    EXPECT_TRUE(tectest::GrowthPerCallUnder(2000, [](std::size_t length) {
        HyphenPositions(std::u16string(length, u'\u0421') + u"\u0410");
    }, kLinearGrowthBound)) << "break positions";
}

namespace {

// The parts a memo gives a text split over pages of its height, as the
// engine draws them.
std::vector<std::string> PagesOfMemo(const std::string& text, bool wordBreak)
{
    TqlrMemoView memo(nullptr);
    memo.SetBounds(0, 0, 300, 200);
    memo.Font()->SetName("Courier New");
    memo.SetWordBreak(wordBreak);
    memo.SetText(text);
    memo.InitPart();
    std::vector<std::string> pages;
    do {
        memo.DrawPart();
        pages.push_back(memo.Text());
    } while (!pages.back().empty() && pages.size() < 100000);
    pages.pop_back();
    return pages;
}

} // namespace

// A paragraph split over many pages: each part is the lines the whole
// paragraph's layout gives that page (a page's lines are words joined by
// the blanks between them; the blank a page ends at goes to neither), and
// each part costs what its page holds, not the rest of the paragraph.
TEST(ReportTextLayout, AParagraphSplitOverPagesIsLaidOutAPageAtATime)
{
    std::string paragraph;
    const char* words[] = {"eclipse", "of", "the", "Sun", "totality", "a", "contact", "umbra"};
    for (int i = 0; paragraph.size() < 60000; ++i) paragraph += std::string(words[(i * 5) % 8]) + " ";
    paragraph += "end";
    for (bool wordBreak : {false, true}) {
        SCOPED_TRACE(wordBreak);
        Layout whole;
        whole.wordBreak = wordBreak;
        const Lines lines = whole.Wrap({paragraph}, 300 - 4, 200 - 2);
        const std::vector<std::string> pages = PagesOfMemo(paragraph, wordBreak);
        ASSERT_GT(pages.size(), 10u);
        const std::size_t perPage = (lines.size() + pages.size() - 1) / pages.size();
        for (std::size_t p = 0; p < pages.size(); ++p) {
            std::string expected;
            for (std::size_t l = p * perPage; l < std::min(lines.size(), (p + 1) * perPage); ++l)
                expected += (expected.empty() ? "" : " ") + lines[l];
            ASSERT_EQ(pages[p], expected) << "page " << p;
        }
    }
    EXPECT_TRUE(tectest::GrowthPerCallUnder(20000, [&](std::size_t length) { PagesOfMemo(RepeatedTo("eclipse of the Sun ", length), false); }, kLinearGrowthBound)) << "parts of a long paragraph";
}

TEST(ReportTextLayout, SpreadIncrementsHalvesRecursively)
{
    std::vector<int> a(8, 0);
    SpreadIncrements(a, 0, 7, 1, 3);
    EXPECT_EQ(a, (std::vector<int>{0, 1, 0, 0, 1, 0, 1, 0}));
    std::vector<int> b(4, 0);
    SpreadIncrements(b, 0, 3, -1, 1);
    EXPECT_EQ(b, (std::vector<int>{0, -1, 0, 0}));
}
