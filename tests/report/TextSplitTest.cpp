// A memo's text split over pages: the number of lines a box holds at
// extreme heights, gaps and line spacings, and every character of the text
// given exactly once by the parts, checked over random texts in narrow boxes.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "platform/gui/Graphics.h"
#include "platform/rtl/Strings.h"
#include "report/qlrClass.h"
#include "TextSplitCheck.h"

using namespace qlr;

namespace textsplittest {

const std::string kThreeLines = "eclipse of the Sun\r\nsecond line\r\nthird line";

// The parts a memo gives its text split over pages of its own height; the
// last element holds what was left when a part came out empty.
std::vector<std::string> PartsOf(TqlrMemoView& memo, int maxParts = 5000)
{
    memo.InitPart();
    std::vector<std::string> parts;
    while (static_cast<int>(parts.size()) < maxParts) {
        memo.DrawPart();
        if (memo.Text().empty()) break;
        parts.push_back(memo.Text());
    }
    return parts;
}

} // namespace textsplittest

using namespace textsplittest;

// Boxes with no room, line pitches tiny, zero, negative, huge or not a
// number, painted and then split: the part is all lines or none, and what
// does not fit is kept whole for the next part.
TEST(ReportTextSplit, ExtremeBoxesAndLineSpacingsGiveAllLinesOrNone)
{
    const long double textHeight = 83 / 6.25L;  // 10 points at 600 dpi
    const long double nan = std::numeric_limits<long double>::quiet_NaN();
    const long double inf = std::numeric_limits<long double>::infinity();
    struct Case {
        const char* name;
        long double height, gapY, lineSpacing;
        int fontSize;
        bool allFit;
    } cases[] = {
        {"gaps taller than the box", 2, 10, 2, 10, false},
        {"gaps of 30 in a box of 20", 20, 30, 2, 10, false},
        {"box of no height", 0, 0, 2, 10, false},
        {"pitch of 1e-10 from a stored spacing", 200, 1, -13.2799999999L, 10, true},
        {"pitch of 1e-12", 200, 1, -textHeight + 1e-12L, 10, true},
        {"pitch of zero", 200, 1, -textHeight, 10, true},
        {"negative pitch", 200, 1, -40, 10, true},
        {"spacing not a number", 200, 1, nan, 10, true},
        {"infinite spacing", 200, 1, inf, 10, true},
        {"spacing of -1e300", 200, 1, -1e300L, 10, true},
        {"spacing of 1e300", 200, 1, 1e300L, 10, false},
        {"font of 2000 points", 200, 1, 2, 2000, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TqlrMemoView memo(nullptr);
        memo.SetBounds(0, 0, 300, c.height);
        memo.Font()->SetName("Courier New");
        memo.Font()->SetSize(c.fontSize);
        memo.SetGapY(c.gapY);
        memo.SetLineSpacing(c.lineSpacing);
        memo.SetText(kThreeLines);
        gui::TBitmap bitmap(60, 60);
        memo.Draw(bitmap.Canvas(), 1, 1, 0, 0);
        memo.InitPart();
        const long double unused = memo.DrawPart();
        EXPECT_TRUE(std::isfinite(static_cast<double>(unused)));
        if (c.allFit) {
            EXPECT_EQ(memo.Text(), kThreeLines);
            continue;
        }
        EXPECT_EQ(memo.Text(), "");
        // Given room, the next part is the whole text.
        memo.SetBounds(0, 0, 300, 5000);
        memo.Font()->SetSize(10);
        memo.SetGapY(1);
        memo.SetLineSpacing(2);
        memo.DrawPart();
        EXPECT_EQ(memo.Text(), kThreeLines);
    }
}

// The layout itself with a pitch just above zero: every line fits, and
// nothing lies out of bounds.
TEST(ReportTextSplit, ALayoutWithATinyPitchKeepsEveryLine)
{
    TqlrDrawText dt;
    gui::TFont font;
    font.SetName("Courier New");
    font.SetSize(10);
    TqlrDrawText::Lock();
    dt.SetFont(&font);
    dt.SetOptions(true, false, false, false, true, true, 0);
    dt.SetGaps(0, 0, -dt.TextHeight() + 1e-12L);
    gui::TRect r(0, 0, 300, 200);
    dt.SetDimensions(1, 1, 1, r, r);
    dt.SetText({u"eclipse of the Sun", u"second line", u"third line"});
    bool paraBreak = true;
    const std::u16string rest = dt.GetOutBoundsText(paraBreak);
    TqlrDrawText::Unlock();
    EXPECT_EQ(rest, u"");
    EXPECT_FALSE(paraBreak);
    EXPECT_EQ(dt.Lines().size(), 3u);
}

// Where each line of a word cut without a hyphen starts: the part before a
// page end keeps exactly the letters its lines show.
TEST(ReportTextSplit, AWordCutWithoutAHyphenSplitsWhereItsLinesDo)
{
    struct Case {
        int width, height;
        const char* kept;
        const char* rest;
    } cases[] = {
        // 20 units hold two letters, 46 three lines.
        {20, 46, "abcdef", "ghijklmnop"},
        // 4 units hold none: a letter a line.
        {4, 46, "abc", "defghijklmnop"},
        {30, 16, "abc", "defghijklmnop"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        TqlrDrawText dt;
        gui::TFont font;
        font.SetName("Courier New");
        font.SetSize(10);
        TqlrDrawText::Lock();
        dt.SetFont(&font);
        dt.SetOptions(true, false, false, false, true, true, 0);
        dt.SetGaps(0, 0, 2);
        gui::TRect r(0, 0, c.width, c.height);
        dt.SetDimensions(1, 1, 1, r, r);
        dt.SetText({u"abcdefghijklmnop"});
        bool paraBreak = false;
        const std::u16string rest = dt.GetOutBoundsText(paraBreak);
        TqlrDrawText::Unlock();
        EXPECT_TRUE(paraBreak);
        EXPECT_EQ(rtl::UTF16ToUTF8(dt.GetInBoundsText()), c.kept);
        EXPECT_EQ(rtl::UTF16ToUTF8(rest), std::string(c.rest) + "\r\n");
    }
}

// A hyphen the text holds is kept once; only a hyphen the layout put in is
// added to the part.
TEST(ReportTextSplit, AHyphenOfTheTextIsNotDoubledAtAPageEnd)
{
    TqlrMemoView memo(nullptr);
    memo.SetBounds(0, 0, 36, 18);  // four letters, one line
    memo.Font()->SetName("Courier New");
    memo.SetWordBreak(true);
    memo.SetText("abc-defg");
    const std::vector<std::string> parts = PartsOf(memo);
    ASSERT_GE(parts.size(), 2u);
    EXPECT_EQ(parts[0], "abc-");
    EXPECT_EQ(parts[1], "defg");
}

// A memo of many short lines in a box of three lines, with a width of its
// own or from its text: each part is the next three lines, to the last,
// whether the text is short or longer than one page's layout takes.
TEST(ReportTextSplit, ManyShortLinesGoThreeToAPart)
{
    for (bool autoWidth : {false, true})
        for (int count : {7, 5000}) {
            SCOPED_TRACE(std::to_string(count) + " lines, auto width " + std::to_string(autoWidth));
            std::vector<std::string> lines;
            std::string text;
            for (int i = 0; i < count; ++i) {
                lines.push_back("line " + std::to_string(i) + std::string(i % 7, '*'));
                text += (i ? "\r\n" : "") + lines.back();
            }
            TqlrMemoView memo(nullptr);
            memo.SetBounds(0, 0, 300, 100);
            memo.Font()->SetName("Courier New");
            memo.SetAutoWidth(autoWidth);
            memo.SetText("1\r\n2\r\n3");
            memo.SetHeight(memo.CalcHeight());
            memo.SetText(text);
            const std::vector<std::string> parts = PartsOf(memo, count);
            ASSERT_EQ(parts.size(), static_cast<std::size_t>((count + 2) / 3));
            for (std::size_t p = 0; p < parts.size(); ++p) {
                std::string expected;
                for (std::size_t l = 3 * p; l < std::min(lines.size(), 3 * p + 3); ++l)
                    expected += (l > 3 * p ? "\r\n" : "") + lines[l];
                ASSERT_EQ(parts[p], expected) << "part " << p;
            }
            EXPECT_FALSE(memo.PartLeft());
        }
}

// Random texts (long words, tags, line ends of each kind, Cyrillic words
// that break, characters beyond 16 bits) in random narrow boxes, split
// over pages: the parts together give every character of the text once.
TEST(ReportTextSplit, EveryCharacterOnceOverRandomTextsAndBoxes)
{
    int failures = 0;
    for (unsigned seed = 1; seed <= 300 && failures < 3; ++seed) {
        std::mt19937 rng(seed);
        const textsplit::Setup setup = textsplit::RandomSetup(rng);
        const std::string text = textsplit::RandomText(rng, setup.tags, 40 + rng() % 400);
        TqlrMemoView memo(nullptr);
        setup.Apply(memo);
        memo.SetText(text);
        const std::vector<std::string> parts = PartsOf(memo);
        const std::string mismatch = textsplit::Mismatch(text, parts, setup.tags);
        if (!mismatch.empty()) {
            ++failures;
            ADD_FAILURE() << "seed " << seed << " " << setup.Describe() << "\n" << mismatch;
        }
    }
}

// A font of a desktop scheme colour: the parts after the first reopen with
// the colour the first part shows, not the scheme's index read as a colour.
TEST(ReportTextSplit, LaterPartsKeepTheSchemeColourShown)
{
    for (gui::TColor color : {gui::clHighlight, gui::clWindowText, gui::clBtnFace}) {
        TqlrMemoView memo(nullptr);
        memo.SetBounds(0, 0, 60, 30);
        memo.Font()->SetName("Courier New");
        memo.Font()->SetSize(10);
        memo.Font()->SetColor(color);
        memo.SetAllowHTMLTags(true);
        memo.SetWordWrap(true);
        memo.SetText("eclipse of the sun over the sea eclipse of the moon over the hills");
        const std::vector<std::string> parts = PartsOf(memo);
        ASSERT_GE(parts.size(), 2u);
        TqlrHTMLTagsList list;
        list.AllowTags = true;
        list.SetDefaults(color, 10, gui::TFontStyles());
        list.BeginLine();
        std::u16string second = rtl::UTF8ToUTF16(parts[1]);
        list.ExpandHTMLTags(second);
        ASSERT_FALSE(list.Items.back().empty());
        EXPECT_EQ(gui::ColorToRGB(list.Items.back().front().Color), gui::ColorToRGB(color)) << parts[1];
    }
}
