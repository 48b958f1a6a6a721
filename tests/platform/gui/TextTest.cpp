// Canvas text: DrawText layout against what is painted, prefixes,
// alignment, ellipsis, rotation, fonts and their sizes.

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "GuiTestUtil.h"
#include "HangGuard.h"
#include "platform/gui/GlyphLine.h"
#include "platform/gui/Graphics.h"

using namespace gui;
using guitest::NewBitmap;
using guitest::PaintedExtent;

namespace {

constexpr TColor kBack = RGB(200, 220, 240);

// A bitmap whose canvas paints text on an opaque background of kBack, so
// that the painted extent is exactly the text cells.
std::unique_ptr<TBitmap> TextBitmap(int w = 300, int h = 200)
{
    auto bmp = NewBitmap(w, h);
    TCanvas* cv = bmp->Canvas();
    cv->Font()->SetName("Arial");
    cv->Font()->SetSize(10);
    cv->Font()->SetColor(clBlack);
    cv->Brush()->SetColor(kBack);
    return bmp;
}

struct CalcCase {
    const char* text;
    uint32_t flags;
    int width;
};

class DrawTextCalcRect : public ::testing::TestWithParam<CalcCase> {};

TEST_P(DrawTextCalcRect, CalcRectEqualsThePaintedExtent)
{
    const CalcCase& c = GetParam();
    auto bmp = TextBitmap();
    TCanvas* cv = bmp->Canvas();
    TRect calc = Rect(10, 20, 10 + c.width, 190);
    int h = cv->DrawText(c.text, calc, c.flags | DT_CALCRECT);
    EXPECT_EQ(PaintedExtent(*bmp, clWhite), TRect{}) << "CALCRECT must not paint";
    EXPECT_EQ(h, calc.Height());
    TRect r = Rect(10, 20, 10 + c.width, 190);
    EXPECT_EQ(cv->DrawText(c.text, r, c.flags), h);
    EXPECT_EQ(PaintedExtent(*bmp, clWhite), calc);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, DrawTextCalcRect,
    ::testing::Values(CalcCase{"Maximum eclipse", DT_SINGLELINE | DT_NOPREFIX, 280},
                      CalcCase{"&Print...", DT_SINGLELINE, 280},
                      CalcCase{"Line one\r\nand the second, longer line\nthird", 0, 280},
                      CalcCase{"several words that wrap onto more than one line here", DT_WORDBREAK, 120},
                      CalcCase{"tab\tstops\there", DT_EXPANDTABS | DT_SINGLELINE, 280},
                      CalcCase{"Leading", DT_SINGLELINE | DT_EXTERNALLEADING, 280}));

TEST(DrawText, LinesAndHeightsFollowTheFont)
{
    auto bmp = TextBitmap();
    TCanvas* cv = bmp->Canvas();
    int line = cv->TextHeight("Xg");
    TRect r = Rect(0, 0, 280, 100);
    EXPECT_EQ(cv->DrawText("a\nb\nc", r, DT_CALCRECT), 3 * line);
    r = Rect(0, 0, 280, 100);
    EXPECT_EQ(cv->DrawText("a\nb\nc", r, DT_CALCRECT | DT_SINGLELINE), line);
    r = Rect(0, 0, 280, 100);
    cv->DrawText("Width", r, DT_CALCRECT | DT_SINGLELINE);
    EXPECT_EQ(r.Width(), cv->TextWidth("Width"));
}

TEST(DrawText, PrefixesAreRemovedAndUnderlined)
{
    auto bmp = TextBitmap();
    TCanvas* cv = bmp->Canvas();
    TRect r = Rect(0, 0, 280, 100);
    cv->DrawText("&File", r, DT_CALCRECT | DT_SINGLELINE);
    EXPECT_EQ(r.Width(), cv->TextWidth("File"));
    r = Rect(0, 0, 280, 100);
    cv->DrawText("a&&b", r, DT_CALCRECT | DT_SINGLELINE);
    EXPECT_EQ(r.Width(), cv->TextWidth("a&b"));
    r = Rect(0, 0, 280, 100);
    cv->DrawText("a&&b", r, DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX);
    EXPECT_EQ(r.Width(), cv->TextWidth("a&&b"));

    // The underline of "&F" sits under the F, below the baseline.
    cv->SetBkMode(TRANSPARENT);
    TTextMetric tm = cv->GetTextMetrics();
    int fw = cv->TextWidth("F");
    TRect d = Rect(0, 0, 280, 100);
    cv->DrawText("&F", d, DT_SINGLELINE);
    int underlined = 0;
    for (int y = tm.tmAscent + 1; y < tm.tmHeight; ++y)
        for (int x = 0; x < fw; ++x) underlined += cv->Pixels(x, y) == clBlack;
    EXPECT_GE(underlined, fw - 1);
    auto plain = TextBitmap();
    plain->Canvas()->SetBkMode(TRANSPARENT);
    d = Rect(0, 0, 280, 100);
    plain->Canvas()->DrawText("&F", d, DT_SINGLELINE | DT_HIDEPREFIX);
    int none = 0;
    for (int y = tm.tmAscent + 1; y < tm.tmHeight; ++y)
        for (int x = 0; x < fw; ++x) none += plain->Canvas()->Pixels(x, y) == clBlack;
    EXPECT_EQ(none, 0);
}

struct AlignCase {
    uint32_t flags;
    // Expected top-left of the text cell in the box (20, 10, 220, 110),
    // given text width w and line height h.
    int (*x)(int w);
    int (*y)(int h);
};

TEST(DrawText, AlignmentPlacesTheLineInTheRectangle)
{
    const AlignCase cases[] = {
        {DT_SINGLELINE, [](int) { return 20; }, [](int) { return 10; }},
        {DT_SINGLELINE | DT_CENTER, [](int w) { return 20 + (200 - w) / 2; }, [](int) { return 10; }},
        {DT_SINGLELINE | DT_RIGHT, [](int w) { return 220 - w; }, [](int) { return 10; }},
        {DT_SINGLELINE | DT_VCENTER, [](int) { return 20; }, [](int h) { return 10 + (100 - h) / 2; }},
        {DT_SINGLELINE | DT_BOTTOM | DT_RIGHT, [](int w) { return 220 - w; }, [](int h) { return 110 - h; }},
    };
    for (const AlignCase& c : cases) {
        auto bmp = TextBitmap();
        TCanvas* cv = bmp->Canvas();
        int w = cv->TextWidth("Eclipse"), h = cv->TextHeight("Eclipse");
        TRect r = Rect(20, 10, 220, 110);
        int result = cv->DrawText("Eclipse", r, c.flags);
        EXPECT_EQ(PaintedExtent(*bmp, clWhite), Bounds(c.x(w), c.y(h), w, h)) << c.flags;
        EXPECT_EQ(result, c.y(h) - 10 + h) << c.flags;
    }
}

TEST(DrawText, ClipsToTheRectangleUnlessNoClip)
{
    const char* text = "A rather long caption for a narrow box";
    auto bmp = TextBitmap();
    TRect r = Rect(10, 10, 60, 40);
    bmp->Canvas()->DrawText(text, r, DT_SINGLELINE);
    TRect ext = PaintedExtent(*bmp, clWhite);
    EXPECT_LE(ext.Right, 60);
    auto wide = TextBitmap();
    r = Rect(10, 10, 60, 40);
    wide->Canvas()->DrawText(text, r, DT_SINGLELINE | DT_NOCLIP);
    EXPECT_GT(PaintedExtent(*wide, clWhite).Right, 60);

    // With an ellipsis the text is shortened to fit and ends in "...".
    auto dots = TextBitmap();
    TRect calc = Rect(10, 10, 60, 40);
    dots->Canvas()->DrawText(text, calc, DT_SINGLELINE | DT_END_ELLIPSIS | DT_CALCRECT);
    EXPECT_LE(calc.Width(), 50);
    EXPECT_GT(calc.Width(), dots->Canvas()->TextWidth("..."));
}

// Texts of millions of characters (one word, words, lines) cut with an
// ellipsis or wrapped paint what a short text with the same start paints,
// laying out only what can show, inside the rectangle or inside the clip
// the caller set (as a grid cell paints with DT_NOCLIP); measuring still
// counts every line.
TEST(DrawText, LongTextsLayOutWhatShows)
{
    auto repeat = [](const std::string& s, std::size_t bytes) {
        std::string out;
        out.reserve(bytes + s.size());
        while (out.size() < bytes) out += s;
        return out;
    };
    const std::size_t big = 16u << 20;
    struct Case {
        std::string piece;
        uint32_t flags;
    };
    const Case cases[] = {
        {"w", DT_SINGLELINE | DT_END_ELLIPSIS | DT_NOPREFIX},
        {"w", DT_WORDBREAK | DT_EDITCONTROL | DT_NOPREFIX},
        {"w", DT_WORDBREAK | DT_EDITCONTROL | DT_NOPREFIX | DT_NOCLIP},
        {"word ", DT_WORDBREAK | DT_NOPREFIX},
        {"word ", DT_WORDBREAK | DT_NOPREFIX | DT_NOCLIP},
        {"line\n", DT_NOPREFIX},
        {"line\n", DT_WORDBREAK | DT_END_ELLIPSIS | DT_NOCLIP},
    };
    for (const Case& c : cases) {
        auto paint = [&](const std::string& text) {
            auto bmp = TextBitmap(200, 100);
            TCanvas* cv = bmp->Canvas();
            cv->Brush()->SetStyle(TBrushStyle::bsClear);
            cv->IntersectClipRect(Rect(10, 10, 110, 60));
            TRect r = Rect(10, 10, 110, 60);
            const auto start = tectest::CpuClock::now();
            cv->DrawText(text, r, c.flags);
            const double s = std::chrono::duration<double>(tectest::CpuClock::now() - start).count();
            EXPECT_LT(s, tectest::HangGuardSeconds(5.0)) << c.piece << " " << c.flags;   // about 0.1 s
            return bmp;
        };
        auto longOne = paint(repeat(c.piece, big));
        auto shortOne = paint(repeat(c.piece, 4096));
        int differ = 0, inked = 0;
        for (int y = 0; y < 100; ++y)
            for (int x = 0; x < 200; ++x) {
                differ += longOne->Canvas()->Pixels(x, y) != shortOne->Canvas()->Pixels(x, y);
                inked += longOne->Canvas()->Pixels(x, y) != clWhite;
            }
        EXPECT_EQ(differ, 0) << c.piece << " " << c.flags;
        EXPECT_GT(inked, 50) << c.piece << " " << c.flags;
    }
    // Measuring lays out every line.
    auto bmp = TextBitmap();
    TRect r = Rect(0, 0, 100, 50);
    const int h = bmp->Canvas()->DrawText(repeat("line\n", 5000), r, DT_CALCRECT | DT_NOPREFIX);
    EXPECT_EQ(h, 1001 * bmp->Canvas()->TextHeight("line"));
    EXPECT_EQ(r.Height(), h);
}

struct RotationCase {
    int orientation;
    bool upward;
};

class RotatedText : public ::testing::TestWithParam<RotationCase> {};

TEST_P(RotatedText, RunsInTheFontsDirection)
{
    auto bmp = TextBitmap(200, 200);
    TCanvas* cv = bmp->Canvas();
    cv->SetBkMode(TRANSPARENT);
    int w = cv->TextWidth("WWWWWW"), h = cv->TextHeight("WWWWWW");
    cv->Font()->SetOrientation(GetParam().orientation);
    cv->TextOut(100, 100, "WWWWWW");
    TRect ext = PaintedExtent(*bmp, clWhite);
    EXPECT_GT(ext.Height(), 2 * ext.Width());
    EXPECT_NEAR(ext.Height(), w, 3);
    if (GetParam().upward) {
        // Rotated counter-clockwise about (100, 100): the cell lies above and to the right.
        EXPECT_LE(ext.Bottom, 101);
        EXPECT_GE(ext.Top, 100 - w - 2);
        EXPECT_GE(ext.Left, 99);
        EXPECT_LE(ext.Right, 100 + h + 1);
    } else {
        EXPECT_GE(ext.Top, 99);
        EXPECT_LE(ext.Bottom, 100 + w + 2);
        EXPECT_LE(ext.Right, 101);
        EXPECT_GE(ext.Left, 100 - h - 1);
    }
}

INSTANTIATE_TEST_SUITE_P(Angles, RotatedText,
                         ::testing::Values(RotationCase{900, true}, RotationCase{-900, false},
                                           RotationCase{2700, false}));

TEST(TextOut, OpaqueCellIsTheTextExtentAndPenMoves)
{
    auto bmp = TextBitmap();
    TCanvas* cv = bmp->Canvas();
    TSize size = cv->TextExtent("Tolmira");
    cv->TextOut(7, 9, "Tolmira");
    // The cell is filled; glyphs may overhang it by a pixel at the end.
    TRect ext = PaintedExtent(*bmp, clWhite);
    EXPECT_EQ(ext.TopLeft(), Point(7, 9));
    EXPECT_EQ(ext.Bottom, 9 + size.cy);
    EXPECT_NEAR(ext.Right, 7 + size.cx, 1);
    EXPECT_EQ(cv->Pixels(7, 9), kBack);
    EXPECT_EQ(cv->Pixels(7 + size.cx - 1, 9 + size.cy - 1), kBack);
    EXPECT_EQ(cv->PenPos(), Point(7 + size.cx, 9));

    auto clear = TextBitmap();
    clear->Canvas()->Brush()->SetStyle(TBrushStyle::bsClear);
    clear->Canvas()->TextOut(7, 9, "Tolmira");
    EXPECT_EQ(guitest::CountColor(*clear, kBack), 0);
    EXPECT_GT(guitest::CountColor(*clear, clBlack), 10);

    // TextRect fills its whole rectangle and clips the text to it.
    auto rect = TextBitmap();
    rect->Canvas()->TextRect(Rect(5, 5, 30, 40), 5, 5, "Tolmira eclipse calculator");
    EXPECT_EQ(PaintedExtent(*rect, clWhite), Rect(5, 5, 30, 40));
}

namespace {

// Letters of three scripts, each carrying two combining marks of every
// pair of a set (above, below, through, enclosing), one line per letter.
std::vector<std::string> LettersWithTwoMarks()
{
    static const char* const letters[] = {"a", "D", "W", "\u03B1", "\u03AC", "\u0430", "\u0416"};
    static const char* const marks[] = {"\u0301", "\u0302", "\u0308", "\u0323", "\u0328", "\u0331", "\u0345",
                                        "\u0483", "\u20DD"};
    std::vector<std::string> lines;
    for (const char* letter : letters) {
        std::string line;
        for (const char* first : marks)
            for (const char* second : marks) line += std::string(letter) + first + second + " ";
        lines.push_back(line);
    }
    return lines;
}

// The lines drawn on a fresh bitmap, 20 pixels apart, by TextOut or as
// glyph lines, on a thread of its own that first drew them shifted by the
// given fractions of a pixel's worth of text ("i", "l" before them).
std::unique_ptr<TBitmap> MarksDrawn(bool glyphLines, const std::vector<std::string>& shiftedBy)
{
    std::unique_ptr<TBitmap> bmp;
    std::thread([&] {
        const std::vector<std::string> lines = LettersWithTwoMarks();
        auto scratch = NewBitmap(3000, 40);
        for (const std::string& prefix : shiftedBy)
            for (const std::string& line : lines) scratch->Canvas()->TextOut(0, 5, prefix + line);
        bmp = NewBitmap(3000, 20 * static_cast<int>(lines.size()) + 20);
        TCanvas& c = *bmp->Canvas();
        c.Brush()->SetStyle(TBrushStyle::bsClear);
        for (std::size_t i = 0; i < lines.size(); ++i) {
            const int y = 5 + 20 * static_cast<int>(i);
            if (glyphLines) TGlyphLine(c, lines[i]).Draw(c, 3, y);
            else c.TextOut(3, y, lines[i]);
        }
    }).join();
    return bmp;
}

} // namespace

// A letter's two combining marks are placed from the glyphs' outlines:
// TextOut and glyph lines place them alike, whatever the thread drawing
// them drew before (the map's names are laid out on a thread of their own
// and must show what the painting thread shows).
TEST(TextOut, StackedMarksShowAlikeWhateverTheThreadDrewBefore)
{
    const auto fresh = MarksDrawn(false, {});
    const struct {
        const char* What;
        bool GlyphLines;
        std::vector<std::string> ShiftedBy;
    } cases[] = {
        {"text out after shifted drawings", false, {"i", "l", "il"}},
        {"glyph lines", true, {}},
        {"glyph lines after shifted drawings", true, {"i", "l", "il"}},
    };
    for (const auto& k : cases) {
        const auto drawn = MarksDrawn(k.GlyphLines, k.ShiftedBy);
        long long differ = 0;
        for (int y = 0; y < fresh->Height(); ++y)
            for (int x = 0; x < 3 * fresh->Width(); x += 3)
                differ += std::memcmp(fresh->ScanLine(y) + x, drawn->ScanLine(y) + x, 3) != 0;
        EXPECT_EQ(differ, 0) << k.What;
    }
}

TEST(Fonts, SizeAndHeightFollowTheResolution)
{
    TFont f;
    f.SetSize(10);
    EXPECT_EQ(f.Height(), -13);
    EXPECT_EQ(f.Size(), 10);
    TFont printerFont;
    printerFont.SetPixelsPerInch(600);
    printerFont.Assign(&f);   // keeps 10 points
    EXPECT_EQ(printerFont.Size(), 10);
    EXPECT_EQ(printerFont.Height(), -83);

    int changes = 0;
    f.OnChange = [&](rtl::TObject*) { ++changes; };
    f.SetStyle({TFontStyle::fsBold});
    f.SetColor(clRed);
    f.SetName("Tahoma");   // unchanged: no event
    EXPECT_EQ(changes, 2);

    TLogFont lf = f.GetLogFont();
    EXPECT_EQ(lf.lfWeight, FW_BOLD);
    lf.lfEscapement = 900;
    TFont g;
    g.SetLogFont(lf);
    EXPECT_EQ(g.Orientation(), 900);
    EXPECT_TRUE(g.Style().Contains(TFontStyle::fsBold));
    EXPECT_EQ(g.Height(), -13);
}

TEST(Fonts, SymbolShowsGreekForLatinLetters)
{
    auto bmp = TextBitmap();
    TCanvas* cv = bmp->Canvas();
    cv->Font()->SetName("DejaVu Sans");
    int delta = cv->TextWidth("\u0394");   // Greek capital delta
    int latin = cv->TextWidth("D");
    cv->Font()->SetName("Symbol");
    EXPECT_EQ(cv->TextWidth("D"), delta);
    EXPECT_NE(delta, latin);
}

TEST(Fonts, NamedFontsResolveToDifferentFamilies)
{
    auto bmp = TextBitmap();
    TCanvas* cv = bmp->Canvas();
    cv->Font()->SetName("Courier New");
    int mono1 = cv->TextWidth("iiiii"), mono2 = cv->TextWidth("WWWWW");
    EXPECT_EQ(mono1, mono2);
    cv->Font()->SetName("Arial");
    EXPECT_LT(cv->TextWidth("iiiii"), cv->TextWidth("WWWWW"));
    // A larger size gives a taller line.
    int small = cv->TextHeight("X");
    cv->Font()->SetSize(20);
    EXPECT_GT(cv->TextHeight("X"), small * 3 / 2);
}

} // namespace
