// Data marks and frames pixel by pixel on small bitmaps, and the setter
// rules of the cross-hair, the date-time label settings and the text label.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "chart/PlotBase.h"
#include "platform/gui/Graphics.h"

namespace plot_base_test {

using namespace chart;
using gui::TBitmap;
using gui::TColor;

namespace {

constexpr TColor kInk = gui::clRed;
constexpr int kC = 10;  // the mark's centre on a 21 x 21 bitmap

std::unique_ptr<TBitmap> WhiteBitmap(int w, int h)
{
    auto bmp = std::make_unique<TBitmap>(w, h);
    bmp->Canvas()->Brush()->SetColor(gui::clWhite);
    bmp->Canvas()->FillRect(gui::Rect(0, 0, w, h));
    return bmp;
}

// Draws one mark on a fresh 21 x 21 white bitmap at (kC, kC) with the red pen, so any mark whose
// ink stays within 10 pixels of its point fits; the printer flag switches the canvas to printer
// mode, which draws mark 1 differently (see the printer test).
std::unique_ptr<TBitmap> Marked(uint8_t mark, bool printer = false)
{
    auto bmp = WhiteBitmap(21, 21);
    bmp->Canvas()->SetPrinterCanvas(printer);
    bmp->Canvas()->Pen()->SetColor(kInk);
    DrawDataMark(*bmp->Canvas(), mark, kC, kC);
    return bmp;
}

// Counts pixels exactly equal to kInk over the whole bitmap, so tests can prove that nothing was
// drawn outside the pixels they check one by one.
int CountInk(TBitmap& bmp)
{
    int n = 0;
    for (int y = 0; y < bmp.Height(); ++y)
        for (int x = 0; x < bmp.Width(); ++x) n += bmp.Canvas()->Pixels(x, y) == kInk;
    return n;
}

// The 7 x 7 screen patterns, written out from the marks' definitions.
struct PatternCase {
    uint8_t mark;
    // Seven rows of seven characters, '#' for ink; row dy + 3 and column dx + 3 hold the pixel at
    // offset (dx, dy), so row 3, column 3 is the mark's point.
    const char* rows[7];
};

// For example, mark 2 is a plus with arms of 2: five pixels across and four more above and below,
// nine in all, while mark 3's arms reach 3.
const PatternCase kPatterns[] = {
    {1, {".......", ".......", "...#...", "..###..", "...#...", ".......", "......."}},
    {2, {".......", "...#...", "...#...", ".#####.", "...#...", "...#...", "......."}},
    {3, {"...#...", "...#...", "...#...", "#######", "...#...", "...#...", "...#..."}},
    {4, {".......", ".......", "..#.#..", "...#...", "..#.#..", ".......", "......."}},
    {5, {".......", ".#...#.", "..#.#..", "...#...", "..#.#..", ".#...#.", "......."}},
    {6, {"#.....#", ".#...#.", "..#.#..", "...#...", "..#.#..", ".#...#.", "#.....#"}},
    {25, {"##...##", "###.###", ".#####.", "..###..", ".#####.", "###.###", "##...##"}},
};

TEST(DataMarks, ScreenPatternsPixelForPixel)
{
    for (const PatternCase& c : kPatterns) {
        auto bmp = Marked(c.mark);
        int expected = 0;
        // Walks the 7 x 7 square around the centre, checking every pixel against the pattern and
        // counting the '#' cells for the total check below.
        for (int dy = -3; dy <= 3; ++dy)
            for (int dx = -3; dx <= 3; ++dx) {
                const bool set = c.rows[dy + 3][dx + 3] == '#';
                expected += set;
                EXPECT_EQ(bmp->Canvas()->Pixels(kC + dx, kC + dy) == kInk, set)
                    << "mark " << int(c.mark) << " at " << dx << "," << dy;
            }
        // Nothing outside the pattern.
        EXPECT_EQ(CountInk(*bmp), expected) << "mark " << int(c.mark);
    }
    // Mark 1 is the five-pixel plus, and mark 0 is a single dot on the point.
    EXPECT_EQ(CountInk(*Marked(1)), 5);
    EXPECT_EQ(CountInk(*Marked(0)), 1);
}

TEST(DataMarks, OnThePrinterCanvasMarkOneIsTwoFourPixelLines)
{
    auto bmp = Marked(1, true);
    gui::TCanvas* c = bmp->Canvas();
    // Each printer line runs from offset -2 to +1: four pixels, because the line's end point at +2
    // is not drawn.
    for (int d = -2; d <= 1; ++d) {
        EXPECT_EQ(c->Pixels(kC + d, kC), kInk) << d;
        EXPECT_EQ(c->Pixels(kC, kC + d), kInk) << d;
    }
    // The end points are left out.
    EXPECT_NE(c->Pixels(kC + 2, kC), kInk);
    EXPECT_NE(c->Pixels(kC, kC + 2), kInk);
    EXPECT_EQ(CountInk(*bmp), 7);  // 4 + 4, sharing the centre
}

TEST(DataMarks, ShapesCoverTheirBoxes)
{
    // Filled square 7: rectangle (-1, -1)-(2, 2) covers 3 x 3 pixels.
    auto sq = Marked(7);
    EXPECT_EQ(CountInk(*sq), 9);
    EXPECT_EQ(sq->Canvas()->Pixels(kC + 1, kC + 1), kInk);
    // (kC + 2, kC + 2) is the rectangle's right-bottom corner, which the rectangle leaves out, so
    // the fill stops at +1.
    EXPECT_NE(sq->Canvas()->Pixels(kC + 2, kC + 2), kInk);
    // Square outline 12 (r = 3): corners set, centre clear.
    auto outline = Marked(12);
    EXPECT_EQ(outline->Canvas()->Pixels(kC - 3, kC - 3), kInk);
    EXPECT_EQ(outline->Canvas()->Pixels(kC + 3, kC + 3), kInk);
    EXPECT_NE(outline->Canvas()->Pixels(kC, kC), kInk);
    // Circle outline 17 leaves its centre white; filled circle 24 does not.
    EXPECT_EQ(Marked(17)->Canvas()->Pixels(kC, kC), gui::clWhite);
    EXPECT_EQ(Marked(24)->Canvas()->Pixels(kC, kC), kInk);
    // Stem of mark 37 reaches up 7 pixels.
    auto stem = Marked(37);
    // The stem's tip is 7 pixels above the point, the farthest any mark here reaches, which still
    // fits the 21-pixel bitmap.
    EXPECT_EQ(stem->Canvas()->Pixels(kC, kC - 7), kInk);
    EXPECT_EQ(stem->Canvas()->Pixels(kC + 3, kC), kInk);
}

// The box of ink of every shape mark, from its definition: rectangles and
// ellipses leave out their right and bottom edge, lines their end point.
TEST(DataMarks, EveryShapeStaysInItsBox)
{
    struct TBox {
        uint8_t Mark;
        int X0, X1, Y0, Y1;   // offsets from the point, inclusive
        int Count;            // the pixels set, or -1 when not fixed here
    };
    // Outline squares count their ring only: mark 10 is 3 x 3 minus the centre, giving 8, and mark
    // 12 is 7 x 7 minus 5 x 5, giving 24; filled squares 8 and 9 count 25 and 49.
    const TBox boxes[] = {
        {0, 0, 0, 0, 0, 1},       {7, -1, 1, -1, 1, 9},     {8, -2, 2, -2, 2, 25},    {9, -3, 3, -3, 3, 49},
        {10, -1, 1, -1, 1, 8},    {11, -2, 2, -2, 2, 16},   {12, -3, 3, -3, 3, 24},   {13, -1, 1, -1, 1, -1},
        {14, -2, 2, -2, 2, -1},   {15, -3, 3, -3, 3, -1},   {16, -2, 2, -2, 2, -1},   {17, -3, 3, -3, 3, -1},
        {18, -3, 3, -3, 3, 25},   {19, -3, 3, -3, 3, -1},   {20, -2, 2, 0, 2, -1},    {21, -3, 3, 0, 3, -1},
        {22, -2, 2, -2, 0, -1},   {23, -3, 3, -3, 0, -1},   {24, -3, 3, -3, 3, -1},   {26, -2, 2, -2, 2, -1},
        {27, -2, 1, -2, 1, -1},   {28, -2, 1, -2, 1, -1},   {29, -2, 2, 0, 2, -1},    {30, -3, 3, 0, 3, -1},
        {31, -2, 2, 0, 2, -1},    {32, -3, 3, 0, 3, -1},    {33, -4, 4, -3, 4, -1},   {34, -4, 4, -3, 4, -1},
        {35, -4, 4, -4, 3, -1},   {36, -4, 4, -4, 3, -1},   {37, -3, 3, -7, 0, -1},   {38, -3, 3, -2, 2, -1},
        {39, -3, 3, -3, 3, -1},   {40, -2, 3, -2, 2, -1},   {41, -2, 3, -2, 2, -1},   {42, -3, 4, -3, 3, -1},
        {43, -3, 4, -3, 3, -1},   {44, -3, 2, -2, 2, -1},   {45, -3, 2, -2, 2, -1},   {46, -4, 3, -3, 3, -1},
        {47, -4, 3, -3, 3, -1},
    };
    for (const TBox& b : boxes) {
        auto bmp = Marked(b.Mark);
        // Bounds start at 99 and -99, beyond any offset on a 21-pixel bitmap (-10 to 10), so the
        // first ink pixel replaces them; a mark with no ink keeps them and fails the comparison.
        int x0 = 99, x1 = -99, y0 = 99, y1 = -99, n = 0;
        for (int y = 0; y < 21; ++y)
            for (int x = 0; x < 21; ++x) {
                if (bmp->Canvas()->Pixels(x, y) != kInk) continue;
                ++n;
                x0 = std::min(x0, x - kC);
                x1 = std::max(x1, x - kC);
                y0 = std::min(y0, y - kC);
                y1 = std::max(y1, y - kC);
            }
        // Comparing as vectors makes a failure print all four bounds at once.
        EXPECT_EQ((std::vector<int>{x0, x1, y0, y1}), (std::vector<int>{b.X0, b.X1, b.Y0, b.Y1})) << "mark " << int(b.Mark);
        if (b.Count >= 0) { EXPECT_EQ(n, b.Count) << "mark " << int(b.Mark); }
    }
}

TEST(DataMarks, BrushColourAndStyleAreRestored)
{
    // Mark 65 is the character mark; each mark must leave the green brush colour and the solid
    // style as it found them, whatever it used to fill.
    for (uint8_t mark : {7, 13, 16, 24, 31, 33, 39, 65}) {
        auto bmp = WhiteBitmap(21, 21);
        gui::TCanvas* c = bmp->Canvas();
        c->Brush()->SetColor(gui::clGreen);
        c->Pen()->SetColor(kInk);
        DrawDataMark(*c, mark, kC, kC);
        EXPECT_EQ(c->Brush()->Color(), gui::clGreen) << int(mark);
        EXPECT_EQ(c->Brush()->Style(), gui::TBrushStyle::bsSolid) << int(mark);
    }
}

TEST(DataMarks, CharacterMarksAreCentredText)
{
    auto bmp = WhiteBitmap(41, 41);
    gui::TCanvas* c = bmp->Canvas();
    c->Font()->SetColor(gui::clBlack);
    c->Font()->SetHeight(-16);
    // Measured with the same font DrawDataMark will use, before drawing, to give the box the text
    // must stay in.
    const gui::TSize sz = c->TextExtent("A");
    DrawDataMark(*c, 65, 20, 20);
    // Ink lies in the text box centred on the point, and its middle is on X.
    int minX = 99, maxX = -1, minY = 99, maxY = -1;
    for (int y = 0; y < 41; ++y)
        for (int x = 0; x < 41; ++x)
            if (gui::GetRValue(c->Pixels(x, y)) < 128) {
                minX = std::min(minX, x);
                maxX = std::max(maxX, x);
                minY = std::min(minY, y);
                maxY = std::max(maxY, y);
            }
    ASSERT_GE(maxX, 0) << "no ink";
    // The text box starts at 20 - cx / 2; with cx = 11 it spans x = 15 to 25, so maxX must stay
    // below 26.
    EXPECT_GE(minX, 20 - sz.cx / 2);
    EXPECT_LT(maxX, 20 - sz.cx / 2 + sz.cx);
    EXPECT_GE(minY, 20 - sz.cy / 2);
    EXPECT_LT(maxY, 20 - sz.cy / 2 + sz.cy);
    // A tolerance of 1.5 leaves room for a glyph whose ink is not centred within its own box.
    EXPECT_NEAR((minX + maxX) / 2.0, 20, 1.5);
}

// ------------------------------------------------------------------ frames

constexpr TColor kHi = 0x0000FF, kLight = 0x00FF00, kShadow = 0xFF0000, kDark = 0x00FFFF,
                 kSimple = 0xFF00FF;

// Expected colours of the outer line on the rectangle's edge (top-left sides, bottom-right sides)
// and of the inner line one pixel inside it.
struct FrameCase {
    int style;
    TColor outerTL, outerBR, innerTL, innerBR;
};

// The frame is two lines deep: each style picks which of the four bevel colours goes on each side
// of each line, and kSimple is never used here.
TEST(StyledFrame, BevelColoursByStyle)
{
    // Rectangle (2, 2)-(17, 12) inclusive; mid-edge pixels of each line.
    const FrameCase cases[] = {
        {int(TFrameStyle::fsLowered), kShadow, kHi, kDark, kLight},
        {int(TFrameStyle::fsRaised), kHi, kShadow, kLight, kDark},
        {int(TFrameStyle::fsEmbossed), kHi, kShadow, kShadow, kHi},
        {int(TFrameStyle::fsEngraved), kShadow, kHi, kHi, kShadow},
        {0x80 | int(TFrameStyle::fsRaised), kHi, kShadow, kLight, kDark},  // high bit ignored
    };
    for (const FrameCase& f : cases) {
        auto bmp = WhiteBitmap(20, 15);
        gui::TCanvas* c = bmp->Canvas();
        DrawStyledFrame(*c, f.style, 2, 2, 17, 12, kHi, kLight, kShadow, kDark, kSimple);
        EXPECT_EQ(c->Pixels(2, 7), f.outerTL) << f.style;
        EXPECT_EQ(c->Pixels(9, 2), f.outerTL) << f.style;
        // The top-right corner takes the top-left colour: the top line is drawn through R, and the
        // right line does not cover that pixel.
        EXPECT_EQ(c->Pixels(17, 2), f.outerTL) << f.style;  // top line reaches R
        EXPECT_EQ(c->Pixels(17, 7), f.outerBR) << f.style;
        EXPECT_EQ(c->Pixels(9, 12), f.outerBR) << f.style;
        EXPECT_EQ(c->Pixels(3, 7), f.innerTL) << f.style;
        EXPECT_EQ(c->Pixels(9, 3), f.innerTL) << f.style;
        EXPECT_EQ(c->Pixels(16, 7), f.innerBR) << f.style;
        EXPECT_EQ(c->Pixels(9, 11), f.innerBR) << f.style;
        // The interior and the pixel just outside the left edge stay white, so the frame is
        // exactly two pixels thick and drawn inside the rectangle.
        EXPECT_EQ(c->Pixels(9, 7), gui::clWhite) << f.style;
        EXPECT_EQ(c->Pixels(1, 7), gui::clWhite) << f.style;
    }
}

TEST(StyledFrame, SimpleAndNone)
{
    auto bmp = WhiteBitmap(20, 15);
    gui::TCanvas* c = bmp->Canvas();
    c->Pen()->SetColor(gui::clBlack);
    // fsNone draws nothing, not even the corner.
    DrawStyledFrame(*c, TFrameStyle::fsNone, 2, 2, 17, 12, kHi, kLight, kShadow, kDark, kSimple);
    EXPECT_EQ(c->Pixels(2, 2), gui::clWhite);
    DrawStyledFrame(*c, TFrameStyle::fsSimple, 2, 2, 17, 12, kHi, kLight, kShadow, kDark, kSimple);
    for (auto [x, y] : {std::pair{2, 2}, {2, 12}, {17, 12}, {17, 2}, {9, 2}, {17, 7}})
        EXPECT_EQ(c->Pixels(x, y), kSimple) << x << "," << y;
    // The simple frame is one pixel wide with all four corners set, and the canvas pen colour is
    // the same after the call as before it.
    EXPECT_EQ(c->Pixels(3, 3), gui::clWhite);
    EXPECT_EQ(c->Pen()->Color(), gui::clBlack);
}

// ------------------------------------------------------------ setter tables

TEST(CrossHair, LayerIsClampedAndEverySetterNotifies)
{
    TCrossHair ch;
    int events = 0;
    ch.OnChange = [&](rtl::TObject*) { ++events; };
    // Layers outside 1..16 are clamped to the nearest limit: 0 and -5 give 1, and 20 gives 16.
    const std::pair<int, int> layers[] = {{0, 1}, {-5, 1}, {20, 16}, {16, 16}, {7, 7}};
    for (auto [in, out] : layers) {
        ch.SetLayer(in);
        EXPECT_EQ(ch.Layer(), out) << in;
    }
    ch.SetPosX(1.5);
    ch.SetMode(TCrossHMode::chBoth);
    ch.SetColor(gui::clRed);
    // 8 events are five SetLayer calls plus three setters: every call notifies, even 16 to 16,
    // where the value does not change.
    EXPECT_EQ(events, 8);
}

TEST(TextLabel, DefaultsLayerAndCaption)
{
    TTextLabel l;
    EXPECT_EQ(l.PosX(), 100);
    EXPECT_EQ(l.PosY(), 10);
    EXPECT_EQ(l.Layer(), 1);
    EXPECT_EQ(l.Mode(), TTxtLblMode::tlsimple);
    EXPECT_EQ(l.VerticalAlignment(), TVerticalAlignment::vaBottom);
    EXPECT_EQ(l.ColorBkg(), 0xC0C0C0u);
    EXPECT_EQ(l.ColorShadow(), 0x808080u);
    EXPECT_TRUE(l.Visible());

    int events = 0;
    l.OnChange = [&](rtl::TObject*) { ++events; };
    // Unlike TCrossHair, out-of-range layers are refused rather than clamped: the layer stays 1
    // and no event fires.
    l.SetLayer(20);
    l.SetLayer(0);
    EXPECT_EQ(l.Layer(), 1);
    EXPECT_EQ(events, 0);
    l.SetLayer(16);
    EXPECT_EQ(l.Layer(), 16);
    EXPECT_EQ(events, 1);

    // Tab, carriage return and the control byte each become a space; only the newline is kept.
    l.SetCaption(std::string("a\tb\nc\rd\x01"));
    EXPECT_EQ(l.Caption(), "a b\nc d ");
    EXPECT_EQ(events, 2);

    gui::TFont f;
    f.SetName("Courier New");
    f.SetHeight(-20);
    l.SetFont(&f);
    EXPECT_EQ(l.Font()->Name(), "Courier New");
    EXPECT_EQ(l.Font()->Height(), -20);
    // SetFont copies the font's settings into the label's own font object and keeps no pointer to
    // the caller's font.
    EXPECT_NE(l.Font(), &f);
}

TEST(DTLabel, WhichSettersNotifyOnlyOnChange)
{
    TDTLabel d;
    EXPECT_EQ(d.TimeFormat(), TTimeFormat::tfHHMMSS);
    EXPECT_EQ(d.DateSeparator(), '-');
    EXPECT_EQ(d.TimeSeparator(), ':');
    EXPECT_EQ(d.YearLength(), TYearLength::ylYYYY);
    EXPECT_TRUE(d.MonthName());
    EXPECT_EQ(d.DateForTime(), TDateForTime::dtOnePerDay);
    EXPECT_EQ(d.DateOrder(), TDateOrder::doDDMMYY);

    int events = 0;
    d.OnChange = [&](rtl::TObject*) { ++events; };
    struct Step {
        std::function<void()> set;
        int expected;
    };
    // Most setters notify only when the value changes, but SetDateOrder and SetTimeFormat notify
    // even when given the value already set.
    const Step steps[] = {
        {[&] { d.SetYearLength(TYearLength::ylYYYY); }, 0},
        {[&] { d.SetDateOrder(TDateOrder::doDDMMYY); }, 1},
        {[&] { d.SetTimeFormat(TTimeFormat::tfHHMMSS); }, 1},
        {[&] { d.SetDateSeparator('-'); }, 0},
        {[&] { d.SetTimeSeparator(':'); }, 0},
        {[&] { d.SetMonthName(true); }, 0},
        {[&] { d.SetDateForTime(TDateForTime::dtOnePerDay); }, 0},
        {[&] { d.SetYearLength(TYearLength::ylYY); }, 1},
        {[&] { d.SetDateSeparator('/'); }, 1},
    };
    for (std::size_t i = 0; i < std::size(steps); ++i) {
        // The counter is reset before each step, so each expected count covers that step's single
        // call.
        events = 0;
        steps[i].set();
        EXPECT_EQ(events, steps[i].expected) << "step " << i;
    }

    TDTLabel copy;
    int copyEvents = 0;
    copy.OnChange = [&](rtl::TObject*) { ++copyEvents; };
    copy.Assign(&d);
    // Assign copies every setting but raises a single change event on the target, not one per
    // property.
    EXPECT_EQ(copyEvents, 1);
    EXPECT_EQ(copy.YearLength(), TYearLength::ylYY);
    EXPECT_EQ(copy.DateSeparator(), '/');
}

} // namespace

} // namespace plot_base_test
