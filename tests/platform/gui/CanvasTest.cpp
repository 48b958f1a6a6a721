// Canvas drawing on bitmaps, checked pixel by pixel: the classic raster
// rules for lines, rectangles and frames, clipping, origins, pixels,
// transparent drawing, raster modes, edges and frame controls.

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include <cstdint>
#include <vector>

#include "GuiTestUtil.h"
#include "TestPaths.h"
#include "platform/gui/Graphics.h"

using namespace gui;
using guitest::NewBitmap;
using guitest::PaintedExtent;

namespace {

// One straight line of the parameterised test: the pen is moved to `from` and drawn to `to`. The
// six cases cover a horizontal, a vertical, a 45-degree and an oblique line, and the first two
// kinds are run in both directions.
struct LineCase {
    TPoint from, to;
};

class LineEndPoint : public ::testing::TestWithParam<LineCase> {};

// Expects one black pixel per step along the longer axis, the start pixel drawn and the end pixel
// left out. The fresh 20x20 bitmap is expected to be white, so any black pixel that is counted
// comes from this line.
TEST_P(LineEndPoint, LineCoversItsStartButNotItsEnd)
{
    const LineCase& c = GetParam();
    auto bmp = NewBitmap(20, 20);
    TCanvas* cv = bmp->Canvas();
    cv->Pen()->SetColor(clBlack);
    cv->MoveTo(c.from.X, c.from.Y);
    cv->LineTo(c.to.X, c.to.Y);
    EXPECT_EQ(cv->Pixels(c.from.X, c.from.Y), clBlack);
    // The end point stays white. This exclusion is why a following LineTo from the same point does
    // not draw the shared pixel twice.
    EXPECT_EQ(cv->Pixels(c.to.X, c.to.Y), clWhite);
    // Pixel count traced for {15,2}->{3,9}: |dx| = 12 and |dy| = 7, so 12 steps give 12 black
    // pixels, one per column, the last at x = 4.
    int steps = std::max(std::abs(c.to.X - c.from.X), std::abs(c.to.Y - c.from.Y));
    EXPECT_EQ(guitest::CountColor(*bmp, clBlack), steps);
    // LineTo leaves the pen on the end point, so the next LineTo continues from there.
    EXPECT_EQ(cv->PenPos(), c.to);
}

INSTANTIATE_TEST_SUITE_P(Directions, LineEndPoint,
                         ::testing::Values(LineCase{{2, 5}, {10, 5}}, LineCase{{10, 5}, {2, 5}},
                                           LineCase{{4, 1}, {4, 15}}, LineCase{{4, 15}, {4, 1}},
                                           LineCase{{0, 0}, {7, 7}},
                                           LineCase{{15, 2}, {3, 9}}));

// The pixels of a thin line from a to b (b left out), step by step as the
// classic rule makes them, with a dash pattern of on/off lengths.
std::vector<TPoint> ReferenceLine(TPoint a, TPoint b, const std::vector<int>& pattern, int& phase)
{
    std::vector<TPoint> out;
    // Differences are taken in long long so that subtracting far-apart ints cannot overflow. dy is
    // kept negative, and err = dx + dy is the usual step-by-step error term.
    long long dx = std::abs((long long)b.X - a.X), dy = -std::abs((long long)b.Y - a.Y);
    int sx = a.X < b.X ? 1 : -1, sy = a.Y < b.Y ? 1 : -1;
    long long err = dx + dy, x = a.X, y = a.Y;
    int period = 0;
    for (int v : pattern) period += v;
    // Each step moves x and y toward b, so the loop stops exactly on b and never emits it. Traced
    // for a = (0,0), b = (2,1): dx = 2, dy = -1, err = 1. The first step emits (0,0) and moves to
    // (1,1) with err = 2. The second emits (1,1) and reaches (2,1), where the loop stops.
    while (x != b.X || y != b.Y) {
        bool on = true;
        // With an empty pattern the period is 0, every step is on and phase is left alone.
        // Otherwise phase counts every step, on or off, and because the caller passes it by
        // reference the dash carries on from one segment into the next.
        if (period > 0) {
            int pos = phase % period, acc = 0;
            for (std::size_t i = 0; i < pattern.size(); ++i) {
                acc += pattern[i];
                // Entries at even positions are on-lengths and entries at odd positions are
                // off-lengths. With {18, 6}, a phase of 20 gives pos 20; the running sum 18 is not
                // above it and 24 is, at index 1, so that step is off.
                if (pos < acc) {
                    on = i % 2 == 0;
                    break;
                }
            }
            ++phase;
        }
        if (on) out.push_back({int(x), int(y)});
        // e2 is compared against both terms, so on a diagonal step both x and y move in the same
        // iteration.
        long long e2 = 2 * err;
        if (e2 >= dy) {
            err += dy;
            x += sx;
        }
        if (e2 <= dx) {
            err += dx;
            y += sy;
        }
    }
    return out;
}

} // namespace

// Lines starting and ending far outside the bitmap draw exactly the pixels
// the step-by-step rule puts inside it, solid and dashed through several
// segments; the steps outside are skipped, so any length draws at once.
TEST(ThinLines, ClippedToTheBitmapPixelForPixel)
{
    // The test takes a one-pixel psDash pen to be 18 pixels on and 6 off, a period of 24, both
    // here and in the long line at the end.
    const std::vector<int> dash{18, 6};
    uint32_t seed = 12345;
    // A fixed-seed linear congruential generator, so every run draws the same 400 polylines. It
    // uses the bits from 8 upward and returns a value in lo..hi inclusive.
    auto next = [&](int lo, int hi) {
        seed = seed * 1103515245u + 12345u;
        return lo + int((seed >> 8) % uint32_t(hi - lo + 1));
    };
    for (int round = 0; round < 400; ++round) {
        const bool dashed = round % 2 == 1;
        std::vector<TPoint> pts;
        // Coordinates run from -60 to 76 around a 16x16 bitmap, so most segments start and end
        // outside it and only cross it.
        for (int k = 0; k < 3; ++k) pts.push_back({next(-60, 76), next(-60, 76)});
        // Every seventh round makes the first segment nearly vertical, and every eleventh makes
        // the second nearly horizontal.
        if (round % 7 == 0) pts[1] = {pts[0].X + next(-3, 3), next(-60, 76)};   // steep and flat ones too
        if (round % 11 == 0) pts[2] = {next(-60, 76), pts[1].Y + next(-3, 3)};
        auto bmp = NewBitmap(16, 16);
        TCanvas* cv = bmp->Canvas();
        cv->Pen()->SetColor(clBlack);
        cv->Pen()->SetStyle(dashed ? TPenStyle::psDash : TPenStyle::psSolid);
        cv->Polyline(pts);
        bool expected[16][16] = {};
        // The phase starts at 0 and is shared by both segments, as Polyline is expected to
        // continue its dash across a corner. Each segment leaves out its end, which is the next
        // segment's start, so the corner is drawn exactly once.
        int phase = 0;
        for (std::size_t k = 0; k + 1 < pts.size(); ++k)
            for (const TPoint& p : ReferenceLine(pts[k], pts[k + 1], dashed ? dash : std::vector<int>{}, phase))
                if (p.X >= 0 && p.X < 16 && p.Y >= 0 && p.Y < 16) expected[p.Y][p.X] = true;
        // The expected mask is indexed [y][x]. ASSERT stops at the first mismatch and prints the
        // round and the three points, so that the case can be rebuilt.
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x)
                ASSERT_EQ(cv->Pixels(x, y) == clBlack, expected[y][x])
                    << "round " << round << " pixel " << x << "," << y << " line " << pts[0].X << "," << pts[0].Y
                    << " " << pts[1].X << "," << pts[1].Y << " " << pts[2].X << "," << pts[2].Y;
    }
    // Two billion pixels long, slope 1, dashed: through the bitmap's
    // diagonal, with the dash where the steps before it put it.
    auto bmp = NewBitmap(16, 16);
    TCanvas* cv = bmp->Canvas();
    cv->Pen()->SetColor(clBlack);
    cv->Pen()->SetStyle(TPenStyle::psDash);
    // The line is y = x + 3 from (-2e9, -2e9 + 3) to (2e9, 2e9 + 3), and both ends fit in an int.
    // Inside the 16x16 bitmap it covers (x, x + 3) for x = 0..12.
    cv->MoveTo(-2000000000, -2000000000 + 3);
    cv->LineTo(2000000000, 2000000000 + 3);
    for (int x = 0; x < 13; ++x) {
        // Step 2000000000 + x of a period of 24: on for the first 18.
        const bool on = (2000000000LL + x) % 24 < 18;
        EXPECT_EQ(cv->Pixels(x, x + 3) == clBlack, on) << x;
    }
}

namespace {

// The default pen is expected to draw black. The polyline has two segments, (2,2)->(10,2) and
// (10,2)->(10,10). The first leaves out (10,2) and the second starts on it, and the final point
// (10,10) is never drawn.
TEST(Canvas, PolylineLeavesOutOnlyTheLastPoint)
{
    auto bmp = NewBitmap(20, 20);
    TCanvas* cv = bmp->Canvas();
    cv->Polyline({{2, 2}, {10, 2}, {10, 10}});
    EXPECT_EQ(cv->Pixels(2, 2), clBlack);
    EXPECT_EQ(cv->Pixels(10, 2), clBlack);   // the corner is drawn by the second segment
    EXPECT_EQ(cv->Pixels(10, 9), clBlack);
    EXPECT_EQ(cv->Pixels(10, 10), clWhite);
}

// Rectangle(2,3,12,9) puts its outline on x = 2..11 and y = 3..8, so coordinates 12 and 9
// themselves stay unpainted, and the brush fills the inside. The painted extent against white is
// expected to equal the rectangle's coordinates exactly.
TEST(Canvas, RectangleOutlinesEdgePixelsAndFillsInside)
{
    auto bmp = NewBitmap(20, 20);
    TCanvas* cv = bmp->Canvas();
    cv->Brush()->SetColor(clRed);
    cv->Rectangle(2, 3, 12, 9);
    for (TPoint p : {TPoint{2, 3}, TPoint{11, 3}, TPoint{2, 8}, TPoint{11, 8}, TPoint{6, 3}, TPoint{2, 5}})
        EXPECT_EQ(cv->Pixels(p.X, p.Y), clBlack) << p.X << "," << p.Y;
    EXPECT_EQ(cv->Pixels(6, 5), clRed);
    EXPECT_EQ(cv->Pixels(12, 8), clWhite);
    EXPECT_EQ(cv->Pixels(11, 9), clWhite);
    EXPECT_EQ(PaintedExtent(*bmp, clWhite), Rect(2, 3, 12, 9));
}

TEST(Canvas, FrameRectLandsOnTheEdgePixels)
{
    auto bmp = NewBitmap(20, 20);
    TCanvas* cv = bmp->Canvas();
    cv->Brush()->SetColor(clBlue);
    cv->FrameRect(Rect(2, 3, 12, 9));
    EXPECT_EQ(PaintedExtent(*bmp, clWhite), Rect(2, 3, 12, 9));
    // A frame one pixel wide: the top and bottom rows have 10 pixels each (x = 2..11) and the left
    // and right columns have 4 each (y = 4..7, corners already counted), 28 in all.
    EXPECT_EQ(guitest::CountColor(*bmp, clBlue), 2 * 10 + 2 * 4);
    EXPECT_EQ(cv->Pixels(3, 4), clWhite);
}

TEST(Canvas, FillRectExcludesRightAndBottomAndClearBrushFillsNothing)
{
    auto bmp = NewBitmap(20, 20);
    TCanvas* cv = bmp->Canvas();
    cv->Brush()->SetColor(clGreen);
    // FillRect leaves out the right and bottom coordinates, so (1,1,4,3) paints 3 x 2 = 6 pixels.
    // A bsClear brush afterwards paints none.
    cv->FillRect(Rect(1, 1, 4, 3));
    EXPECT_EQ(guitest::CountColor(*bmp, clGreen), 6);
    cv->Brush()->SetStyle(TBrushStyle::bsClear);
    cv->FillRect(Rect(10, 10, 15, 15));
    EXPECT_EQ(guitest::CountColor(*bmp, clGreen), 6);
}

TEST(Canvas, ClipRectanglesAndRegionsHold)
{
    auto bmp = NewBitmap(40, 40);
    TCanvas* cv = bmp->Canvas();
    cv->Brush()->SetColor(clRed);

    // The clip is reported in logical coordinates, which are device coordinates here because the
    // origin is untouched.
    cv->IntersectClipRect(Rect(5, 5, 10, 10));
    EXPECT_EQ(cv->ClipRect(), Rect(5, 5, 10, 10));
    cv->FillRect(Rect(0, 0, 40, 40));
    EXPECT_EQ(PaintedExtent(*bmp, clWhite), Rect(5, 5, 10, 10));

    // Union of two rectangles, with a hole excluded from it.
    TRegion a = TRegion::CreateRect(Rect(20, 0, 25, 5)), b = TRegion::CreateRect(Rect(30, 0, 35, 5)), u;
    u.Combine(a, b, RGN_OR);
    // SelectClipRgn replaces the earlier 5..10 clip rather than intersecting with it. If it
    // intersected, the two regions would not overlap and no blue would appear. The red square at
    // (7,7) stays red because the whole-canvas blue fill cannot reach it.
    cv->SelectClipRgn(&u);
    cv->ExcludeClipRect(Rect(22, 2, 23, 3));
    cv->Brush()->SetColor(clBlue);
    cv->FillRect(Rect(0, 0, 40, 40));
    EXPECT_EQ(cv->Pixels(20, 0), clBlue);
    EXPECT_EQ(cv->Pixels(34, 4), clBlue);
    // (27,2) lies in the gap between the two rectangles of the union, and (22,2) is the single
    // pixel excluded afterwards.
    EXPECT_EQ(cv->Pixels(27, 2), clWhite);
    EXPECT_EQ(cv->Pixels(22, 2), clWhite);
    EXPECT_EQ(cv->Pixels(7, 7), clRed);

    // A triangle: the corner beside the hypotenuse stays untouched.
    TRegion tri = TRegion::CreatePolygon({{0, 20}, {20, 20}, {0, 40}});
    cv->SelectClipRgn(&tri);
    cv->Brush()->SetColor(clGreen);
    cv->FillRect(Rect(0, 0, 40, 40));
    EXPECT_EQ(cv->Pixels(2, 22), clGreen);
    // The hypotenuse runs from (20,20) to (0,40), where x + y = 40. (18,38) has a sum of 56, so it
    // lies outside the triangle and stays white.
    EXPECT_EQ(cv->Pixels(18, 38), clWhite);

    // A rounded rectangle leaves its corners out.
    TRegion round = TRegion::CreateRoundRect(Rect(20, 20, 40, 40), 10, 10);
    cv->SelectClipRgn(&round);
    cv->Brush()->SetColor(clYellow);
    cv->FillRect(Rect(0, 0, 40, 40));
    EXPECT_EQ(cv->Pixels(30, 30), clYellow);
    // (20,20) is the outer corner of a box rounded with 10x10 ellipses, so the region leaves it
    // out. (30,30) is outside the earlier triangle, so it was still white before the yellow fill.
    EXPECT_EQ(cv->Pixels(20, 20), clWhite);

    // A null region removes the clip, and ClipRect goes back to the whole 40x40 bitmap.
    cv->SelectClipRgn(nullptr);
    EXPECT_EQ(cv->ClipRect(), Rect(0, 0, 40, 40));
}

TEST(Canvas, SaveRestoreBringsBackClipAndOrigin)
{
    auto bmp = NewBitmap(30, 30);
    TCanvas* cv = bmp->Canvas();
    // SaveDC returns the index of the state it pushes. Passing that index to RestoreDC goes back
    // past every later save.
    int saved = cv->SaveDC();
    cv->IntersectClipRect(Rect(0, 0, 5, 5));
    cv->SetWindowOrg(-10, -10);   // logical (0, 0) is device (10, 10)
    cv->SaveDC();
    cv->MoveWindowOrg(5, 5);      // and now device (15, 15)
    // -1 pops only the latest save, undoing MoveWindowOrg but keeping SetWindowOrg.
    cv->RestoreDC(-1);
    EXPECT_EQ(cv->WindowOrg(), Point(-10, -10));
    EXPECT_TRUE(cv->RestoreDC(saved));
    EXPECT_EQ(cv->WindowOrg(), Point(0, 0));
    EXPECT_EQ(cv->ClipRect(), Rect(0, 0, 30, 30));
    // The state at `saved` was consumed by the restore above, so restoring it again fails.
    EXPECT_FALSE(cv->RestoreDC(saved));
}

TEST(Canvas, ExtentsScaleLogicalUnitsOutsideTextMode)
{
    auto bmp = NewBitmap(60, 60);
    TCanvas* cv = bmp->Canvas();
    // In MM_TEXT both extents are ignored, so the fill lands on device 0..4 unscaled.
    cv->SetWindowExt(96, 96);
    cv->SetViewportExt(192, 300);   // ignored in MM_TEXT
    cv->Brush()->SetColor(clRed);
    cv->FillRect(Rect(0, 0, 5, 5));
    EXPECT_EQ(PaintedExtent(*bmp, clWhite), Rect(0, 0, 5, 5));

    // Isotropic: the smaller scale (2) on both axes, after the viewport origin.
    cv->SetMapMode(MM_ISOTROPIC);
    cv->SetViewportOrg(10, 4);
    cv->Brush()->SetColor(clBlue);
    cv->FillRect(Rect(5, 5, 10, 10));   // device 20..29, 14..23
    TPoint p{5, 5};
    cv->LPtoDP(&p, 1);
    EXPECT_EQ(p, Point(20, 14));
    cv->DPtoLP(&p, 1);
    EXPECT_EQ(p, Point(5, 5));
    // A logical clip rectangle lands on the scaled device area.
    cv->IntersectClipRect(Rect(0, 0, 12, 12));   // device 10..33, 4..27
    EXPECT_EQ(cv->ClipRect(), Rect(0, 0, 12, 12));
    // The mapping is switched to plain device units inside a saved state, so the pixel reads below
    // are device pixels. The RestoreDC afterwards brings back the isotropic mode and the viewport
    // origin (10,4).
    int saved = cv->SaveDC();
    cv->SetMapMode(MM_TEXT);
    cv->SetViewportOrg(0, 0);
    EXPECT_EQ(cv->Pixels(29, 23), clBlue);
    // The fill of logical 5..10 covers device 20..29 and 14..23, because the right and bottom are
    // left out. (30,24) and (19,13) are the first pixels beyond each side.
    EXPECT_EQ(cv->Pixels(30, 24), clWhite);
    EXPECT_EQ(cv->Pixels(19, 13), clWhite);
    cv->RestoreDC(saved);
    EXPECT_EQ(cv->MapMode(), MM_ISOTROPIC);
    p = {1, 1};
    cv->LPtoDP(&p, 1);
    // After the restore, (1,1) maps to 10 + 2 = 12 and 4 + 2 = 6.
    EXPECT_EQ(p, Point(12, 6));
}

TEST(Canvas, OriginOffsetMovesDrawingAndClipStaysOnTheDevice)
{
    auto bmp = NewBitmap(30, 30);
    TCanvas* cv = bmp->Canvas();
    // The clip is set while logical and device coordinates still coincide, so it stays fixed on
    // device pixels 0..19 when the origin moves.
    cv->IntersectClipRect(Rect(0, 0, 20, 20));   // device pixels 0..19
    cv->SetWindowOrg(-10, -10);
    cv->Brush()->SetColor(clRed);
    cv->FillRect(Rect(0, 0, 15, 15));            // device 10..24, clipped at 20
    // With the window origin at -10, the device clip 0..20 reads back in logical units as -10..10.
    EXPECT_EQ(cv->ClipRect(), Rect(-10, -10, 10, 10));
    cv->SetPixels(0, 0, clBlue);
    EXPECT_EQ(cv->Pixels(0, 0), clBlue);
    cv->SetWindowOrg(0, 0);
    // Logical (0,0) was device (10,10), so once the origin is back at 0 the blue pixel reads at
    // (10,10). It is then repainted red so that the painted area is a single colour.
    EXPECT_EQ(cv->Pixels(10, 10), clBlue);
    cv->SetPixels(10, 10, clRed);
    EXPECT_EQ(PaintedExtent(*bmp, clWhite), Rect(10, 10, 20, 20));
    TPoint p{1, 2};
    cv->SetViewportOrg(3, 4);
    cv->LPtoDP(&p, 1);
    // With the window origin at 0 and the viewport origin at (3,4), (1,2) maps to (4,6).
    EXPECT_EQ(p, Point(4, 6));
}

TEST(Canvas, PixelsOutsideTheSurfaceAreIgnored)
{
    auto bmp = NewBitmap(4, 4);
    TCanvas* cv = bmp->Canvas();
    for (TPoint p : {TPoint{-1, 0}, TPoint{0, -1}, TPoint{4, 0}, TPoint{0, 4}}) {
        cv->SetPixels(p.X, p.Y, clRed);
        // Writes outside the 4x4 surface are dropped, and reads there return clNone rather than a
        // colour.
        EXPECT_EQ(cv->Pixels(p.X, p.Y), clNone);
    }
    EXPECT_EQ(guitest::CountColor(*bmp, clRed), 0);
    cv->SetPixels(3, 3, clBtnFace);   // system colours are stored as their plain colour
    // A system colour is resolved when it is stored, so the pixel reads back as the current
    // button-face RGB.
    EXPECT_EQ(cv->Pixels(3, 3), GetSysColor(COLOR_BTNFACE));
}

TEST(Canvas, ScanLineRowsAreTheBitmapsPixels)
{
    for (TPixelFormat pf : {TPixelFormat::pf24bit, TPixelFormat::pf32bit}) {
        TBitmap bmp(5, 3, pf);
        const int bpp = pf == TPixelFormat::pf24bit ? 3 : 4;
        uint8_t* row = bmp.ScanLine(1);
        // Each pixel is 3 or 4 bytes stored blue, green, red, so byte 2 * bpp is the start of
        // pixel 2.
        row[2 * bpp + 0] = 0x30;   // blue
        row[2 * bpp + 1] = 0x20;   // green
        row[2 * bpp + 2] = 0x10;   // red
        EXPECT_EQ(bmp.Canvas()->Pixels(2, 1), RGB(0x10, 0x20, 0x30));
        // Rows are BytesPerScanLine apart and that stride is a multiple of 4. For example, 5
        // pixels at 3 bytes is 15, which is padded to 16.
        EXPECT_EQ(bmp.ScanLine(1) - bmp.ScanLine(0), bmp.BytesPerScanLine());
        EXPECT_EQ(bmp.BytesPerScanLine() % 4, 0);
        bmp.Canvas()->SetPixels(4, 2, RGB(1, 2, 3));
        // The first byte of pixel 4 on row 2 is blue, which holds 3 from RGB(1, 2, 3).
        EXPECT_EQ(bmp.ScanLine(2)[4 * bpp], 3);
        EXPECT_EQ(bmp.Canvas()->Pixels(0, 0), clWhite);   // new bitmaps are white
        // The bitmap has rows 0..2, so asking for row 3 throws.
        EXPECT_THROW(bmp.ScanLine(3), EInvalidGraphicOperation);
    }
}

TEST(Canvas, ResizingKeepsTheTopLeftAndAddsWhite)
{
    auto bmp = NewBitmap(4, 4, clRed);
    // Resizing to 6x2 keeps the overlapping top-left 4x2 area red, and the new columns 4..5 are
    // white. Changing the pixel format keeps the pixels.
    bmp->SetSize(6, 2);
    EXPECT_EQ(bmp->Canvas()->Pixels(3, 1), clRed);
    EXPECT_EQ(bmp->Canvas()->Pixels(5, 1), clWhite);
    bmp->SetPixelFormat(TPixelFormat::pf32bit);
    EXPECT_EQ(bmp->Canvas()->Pixels(3, 1), clRed);
    TBitmap copy;
    // After Assign, drawing on the copy does not change the source.
    copy.Assign(bmp.get());
    copy.Canvas()->SetPixels(0, 0, clBlue);
    EXPECT_EQ(bmp->Canvas()->Pixels(0, 0), clRed);   // Assign copies the pixels
}

TEST(Canvas, TransparentDrawingSkipsTheKeyColour)
{
    // Sprite: magenta background (its bottom-left pixel), a blue cross.
    auto sprite = NewBitmap(5, 5, clFuchsia);
    sprite->Canvas()->Pen()->SetColor(clBlue);
    sprite->Canvas()->MoveTo(0, 2);
    // The two lines of the cross share (2,2), so together they make 5 + 5 - 1 = 9 blue pixels.
    sprite->Canvas()->LineTo(5, 2);
    sprite->Canvas()->MoveTo(2, 0);
    sprite->Canvas()->LineTo(2, 5);
    sprite->SetTransparent(true);
    // The key colour is taken from the bottom-left pixel, (0,4), which neither line touches, so it
    // is fuchsia.
    EXPECT_EQ(sprite->TransparentColor(), clFuchsia);

    auto target = NewBitmap(10, 10, clGreen);
    target->Canvas()->Draw(3, 3, sprite.get());
    EXPECT_EQ(guitest::CountColor(*target, clFuchsia), 0);
    EXPECT_EQ(guitest::CountColor(*target, clBlue), 9);
    // Sprite pixel (0,0) is fuchsia, so target (3,3) stays green. The sprite centre (2,2) lands on
    // (5,5).
    EXPECT_EQ(target->Canvas()->Pixels(3, 3), clGreen);
    EXPECT_EQ(target->Canvas()->Pixels(5, 5), clBlue);

    // A fixed key colour: now the blue pixels are left out.
    sprite->SetTransparentColor(clBlue);
    auto target2 = NewBitmap(10, 10, clGreen);
    target2->Canvas()->Draw(0, 0, sprite.get());
    EXPECT_EQ(guitest::CountColor(*target2, clBlue), 0);
    // With blue as the key, the 25 - 9 = 16 fuchsia pixels are drawn instead.
    EXPECT_EQ(guitest::CountColor(*target2, clFuchsia), 16);
}

TEST(Canvas, StretchDrawAndCopyRectScaleByWholePixels)
{
    auto src = NewBitmap(2, 2, clWhite);
    src->Canvas()->SetPixels(0, 0, clRed);
    src->Canvas()->SetPixels(1, 1, clBlue);
    auto dst = NewBitmap(8, 8, clBlack);
    // A 2x2 source stretched onto 4x4 becomes 2x2 blocks. (1,1) comes from source (0,0), (3,3)
    // from (1,1) and (3,0) from (1,0). (4,4) is outside the target rectangle and stays black.
    dst->Canvas()->StretchDraw(Rect(0, 0, 4, 4), src.get());
    EXPECT_EQ(dst->Canvas()->Pixels(1, 1), clRed);
    EXPECT_EQ(dst->Canvas()->Pixels(3, 3), clBlue);
    EXPECT_EQ(dst->Canvas()->Pixels(3, 0), clWhite);
    EXPECT_EQ(dst->Canvas()->Pixels(4, 4), clBlack);
    // A strip copied within the same canvas.
    dst->Canvas()->CopyRect(Rect(4, 0, 8, 4), dst->Canvas(), Rect(0, 0, 4, 4));
    EXPECT_EQ(dst->Canvas()->Pixels(5, 1), clRed);
    EXPECT_EQ(dst->Canvas()->Pixels(7, 3), clBlue);
}

TEST(Canvas, XorPenDrawnTwiceRestoresThePicture)
{
    auto bmp = NewBitmap(10, 10, RGB(10, 200, 30));
    TCanvas* cv = bmp->Canvas();
    cv->Pen()->SetMode(TPenMode::pmXor);
    cv->Pen()->SetColor(clWhite);
    cv->MoveTo(0, 5);
    cv->LineTo(10, 5);
    // XOR with white inverts each channel: 255 - 10 = 245, 255 - 200 = 55 and 255 - 30 = 225.
    EXPECT_EQ(cv->Pixels(4, 5), RGB(245, 55, 225));
    cv->MoveTo(0, 5);
    cv->LineTo(10, 5);
    // A second identical XOR line restores all 100 pixels. DrawFocusRect is expected to behave the
    // same way.
    EXPECT_EQ(guitest::CountColor(*bmp, RGB(10, 200, 30)), 100);
    cv->DrawFocusRect(Rect(1, 1, 9, 9));
    EXPECT_LT(guitest::CountColor(*bmp, RGB(10, 200, 30)), 100);
    cv->DrawFocusRect(Rect(1, 1, 9, 9));
    EXPECT_EQ(guitest::CountColor(*bmp, RGB(10, 200, 30)), 100);

    // A focus rectangle far larger than the picture draws the part that
    // shows, in the same pattern, and only that part is walked: one of two
    // thousand million pixels a side ends at once.
    auto small = NewBitmap(10, 10, RGB(10, 200, 30));
    auto huge = NewBitmap(10, 10, RGB(10, 200, 30));
    small->Canvas()->DrawFocusRect(Rect(1, 1, 30, 30));
    // Both rectangles have their right and bottom edges off the 10x10 bitmap, so only the top and
    // left edges show. The check is that they match pixel for pixel.
    huge->Canvas()->DrawFocusRect(Rect(1, 1, 2000000000, 2000000000));
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x) EXPECT_EQ(huge->Canvas()->Pixels(x, y), small->Canvas()->Pixels(x, y)) << x << "," << y;
    EXPECT_NE(huge->Canvas()->Pixels(3, 1), RGB(10, 200, 30));
    // The top edge of this rectangle runs along row 5. (6,5) and (7,5) lie off the first
    // rectangle's edges, and exactly one of them is changed. This shows the dotted pattern
    // alternating there even though the edge starts two billion pixels to the left.
    huge->Canvas()->DrawFocusRect(Rect(-2000000000, 5, 2000000000, 2000000000));
    EXPECT_NE(huge->Canvas()->Pixels(6, 5) == RGB(10, 200, 30), huge->Canvas()->Pixels(7, 5) == RGB(10, 200, 30));
}

TEST(Colors, SystemColoursFollowTheDesktopPalette)
{
    // Colours are stored with red in the low byte. 0x02123456 keeps only its low three bytes, and
    // clNone passes through unchanged.
    EXPECT_EQ(ColorToRGB(clRed), 0x0000FFu);
    EXPECT_EQ(ColorToRGB(0x02123456), 0x123456u);
    EXPECT_EQ(ColorToRGB(clNone), clNone);
    EXPECT_EQ(ColorToRGB(clBtnFace), GetSysColor(COLOR_BTNFACE));
    // Changing the palette changes what clBtnFace paints. ResetSysColors afterwards brings back
    // the default (212, 208, 200), so later tests see the usual palette.
    SetSysColor(COLOR_BTNFACE, RGB(1, 2, 3));
    auto bmp = NewBitmap(2, 2, clBtnFace);
    EXPECT_EQ(bmp->Canvas()->Pixels(1, 1), RGB(1, 2, 3));
    ResetSysColors();
    EXPECT_EQ(ColorToRGB(clBtnFace), RGB(212, 208, 200));
}

TEST(Frames, DrawEdgeRingsAndAdjustedRectangle)
{
    auto bmp = NewBitmap(20, 20, clBlack);
    TRect r = Rect(0, 0, 20, 20);
    // A raised edge is two one-pixel rings. The outer ring is 3D light at the top left and dark
    // shadow at the bottom right, and the inner ring is highlight and shadow. BF_MIDDLE fills the
    // face, and BF_ADJUST shrinks r by 2 on each side.
    bmp->Canvas()->DrawEdge(r, EDGE_RAISED, BF_RECT | BF_MIDDLE | BF_ADJUST);
    EXPECT_EQ(r, Rect(2, 2, 18, 18));
    TCanvas* cv = bmp->Canvas();
    EXPECT_EQ(cv->Pixels(5, 0), ColorToRGB(cl3DLight));
    EXPECT_EQ(cv->Pixels(19, 5), ColorToRGB(cl3DDkShadow));
    EXPECT_EQ(cv->Pixels(5, 1), ColorToRGB(clBtnHighlight));
    EXPECT_EQ(cv->Pixels(18, 5), ColorToRGB(clBtnShadow));
    EXPECT_EQ(cv->Pixels(10, 10), ColorToRGB(clBtnFace));

    TRect s = Rect(0, 0, 10, 10);
    bmp->Canvas()->DrawEdge(s, EDGE_SUNKEN, BF_RECT);
    EXPECT_EQ(s, Rect(0, 0, 10, 10));   // no BF_ADJUST: unchanged
    // A sunken edge is the other way round: the outer left column is shadow and the inner one is
    // dark shadow.
    EXPECT_EQ(cv->Pixels(0, 5), ColorToRGB(clBtnShadow));
    EXPECT_EQ(cv->Pixels(1, 5), ColorToRGB(cl3DDkShadow));
}

TEST(Frames, Frame3DNestsFramesAndShrinksTheRectangle)
{
    auto bmp = NewBitmap(10, 10, clWhite);
    TRect r = Rect(0, 0, 10, 10);
    // With width 2 there are two nested one-pixel frames, red at the top left and blue at the
    // bottom right, and r shrinks by 2 on each side.
    bmp->Canvas()->Frame3D(r, clRed, clBlue, 2);
    EXPECT_EQ(r, Rect(2, 2, 8, 8));
    TCanvas* cv = bmp->Canvas();
    EXPECT_EQ(cv->Pixels(0, 0), clRed);
    EXPECT_EQ(cv->Pixels(8, 0), clRed);
    EXPECT_EQ(cv->Pixels(9, 0), clBlue);   // the top-right corner belongs to the right side
    EXPECT_EQ(cv->Pixels(0, 9), clBlue);   // the bottom-left corner to the bottom side
    EXPECT_EQ(cv->Pixels(1, 1), clRed);
    EXPECT_EQ(cv->Pixels(8, 8), clBlue);
    EXPECT_EQ(cv->Pixels(2, 2), clWhite);
}

TEST(Frames, FrameControlsShowTheirState)
{
    // Counts window-text pixels inside r. The mark of a checked box or radio is expected in the
    // 3..10 square, and an unchecked one puts none there.
    auto dark = [](TBitmap& b, const TRect& r) {
        int n = 0;
        for (int y = r.Top; y < r.Bottom; ++y)
            for (int x = r.Left; x < r.Right; ++x) n += b.Canvas()->Pixels(x, y) == ColorToRGB(clWindowText);
        return n;
    };
    struct Case {
        uint32_t type, state;
        bool marked;
    };
    for (Case c : {Case{DFC_BUTTON, DFCS_BUTTONCHECK, false}, Case{DFC_BUTTON, DFCS_BUTTONCHECK | DFCS_CHECKED, true},
                   Case{DFC_BUTTON, DFCS_BUTTONCHECK | DFCS_CHECKED | DFCS_FLAT, true},
                   Case{DFC_BUTTON, DFCS_BUTTONRADIO, false}, Case{DFC_BUTTON, DFCS_BUTTONRADIO | DFCS_CHECKED, true}}) {
        auto bmp = NewBitmap(13, 13, clFuchsia);
        TRect r = Rect(0, 0, 13, 13);
        EXPECT_TRUE(bmp->Canvas()->DrawFrameControl(r, c.type, c.state));
        EXPECT_EQ(dark(*bmp, Rect(3, 3, 10, 10)) > 0, c.marked) << c.state;
    }
    // Inactive check box: grey mark on the button face.
    auto bmp = NewBitmap(13, 13);
    TRect r = Rect(0, 0, 13, 13);
    bmp->Canvas()->DrawFrameControl(r, DFC_BUTTON, DFCS_BUTTONCHECK | DFCS_CHECKED | DFCS_INACTIVE);
    // An inactive check box is expected to show button face at (3,10) inside the box and to draw
    // its mark in grey text.
    EXPECT_EQ(bmp->Canvas()->Pixels(3, 10), ColorToRGB(clBtnFace));
    EXPECT_GT(guitest::CountColor(*bmp, ColorToRGB(clGrayText)), 0);

    // Push button: raised face, ADJUSTRECT gives the inside.
    auto push = NewBitmap(30, 20);
    TRect pr = Rect(0, 0, 30, 20);
    push->Canvas()->DrawFrameControl(pr, DFC_BUTTON, DFCS_BUTTONPUSH | DFCS_ADJUSTRECT);
    // ADJUSTRECT shrinks a push button's rectangle by its 2-pixel raised edge, leaving 2..28 by
    // 2..18.
    EXPECT_EQ(pr, Rect(2, 2, 28, 18));
    EXPECT_EQ(push->Canvas()->Pixels(15, 10), ColorToRGB(clBtnFace));

    // Scroll arrow: a dark triangle; inactive: none, only shadow and highlight.
    auto arrow = NewBitmap(16, 16);
    TRect ar = Rect(0, 0, 16, 16);
    arrow->Canvas()->DrawFrameControl(ar, DFC_SCROLL, DFCS_SCROLLCOMBOBOX);
    EXPECT_GT(guitest::CountColor(*arrow, ColorToRGB(clBtnText)), 3);
    ar = Rect(0, 0, 16, 16);
    // The second control is drawn over the whole of the first, so a count of 0 means the inactive
    // up arrow puts no button-text pixels anywhere.
    arrow->Canvas()->DrawFrameControl(ar, DFC_SCROLL, DFCS_SCROLLUP | DFCS_INACTIVE);
    EXPECT_EQ(guitest::CountColor(*arrow, ColorToRGB(clBtnText)), 0);
}

TEST(Canvas, ShapesStayInsideTheirBox)
{
    auto bmp = NewBitmap(40, 40);
    TCanvas* cv = bmp->Canvas();
    cv->Brush()->SetColor(clRed);
    cv->Ellipse(5, 5, 25, 15);
    // The ellipse stays inside 5..25 by 5..15, with the right and bottom left out as for
    // rectangles.
    EXPECT_EQ(PaintedExtent(*bmp, clWhite), Rect(5, 5, 25, 15));
    EXPECT_EQ(cv->Pixels(15, 10), clRed);
    auto bmp2 = NewBitmap(40, 40);
    bmp2->Canvas()->Brush()->SetColor(clRed);
    bmp2->Canvas()->Polygon({{5, 5}, {30, 5}, {5, 30}});
    // The polygon paints its vertex pixels, so pixel 30 is painted and the extent ends at 31.
    // (25,25) lies beyond the hypotenuse x + y = 35.
    EXPECT_EQ(PaintedExtent(*bmp2, clWhite), Rect(5, 5, 31, 31));
    EXPECT_EQ(bmp2->Canvas()->Pixels(10, 10), clRed);
    EXPECT_EQ(bmp2->Canvas()->Pixels(25, 25), clWhite);
}

} // namespace

namespace {

// A drawing with every kind of element, saved as PNG (left in the scratch
// folder for a look) and read back unchanged.
TEST(Canvas, CompositeDrawingSurvivesPng)
{
    auto bmp = NewBitmap(320, 200, clWhite);
    TCanvas* cv = bmp->Canvas();
    TRect face = Rect(0, 0, 320, 200);
    // BF_ADJUST shrinks `face` to the inside of the raised edge, and the later drawing does not
    // use it.
    cv->DrawEdge(face, EDGE_RAISED, BF_RECT | BF_MIDDLE | BF_ADJUST);
    cv->Brush()->SetColor(RGB(240, 250, 255));
    cv->Pen()->SetColor(clNavy);
    cv->Rectangle(10, 10, 150, 90);
    cv->Brush()->SetColor(clYellow);
    cv->Ellipse(20, 20, 80, 80);
    cv->Brush()->SetColor(clRed);
    cv->Pie(90, 20, 140, 70, 140, 45, 115, 20);
    cv->Pen()->SetColor(clGreen);
    cv->Pen()->SetWidth(3);
    cv->Polyline({{160, 80}, {200, 20}, {240, 80}, {280, 20}});
    cv->Pen()->SetWidth(1);
    cv->Brush()->SetColor(clBtnFace);
    cv->Font()->SetName("Arial");
    cv->Font()->SetSize(11);
    TRect tr = Rect(10, 100, 200, 125);
    cv->DrawText("&Maximum eclipse \u0394T", tr, DT_SINGLELINE | DT_VCENTER | DT_CENTER);
    cv->Font()->SetName("Symbol");
    cv->TextOut(210, 100, "Dabg");
    cv->Font()->SetName("Tahoma");
    cv->Font()->SetOrientation(900);
    cv->SetBkMode(TRANSPARENT);
    cv->TextOut(290, 190, "Rotated 90");
    cv->Font()->SetOrientation(0);
    TRect box = Rect(10, 135, 23, 148);
    cv->DrawFrameControl(box, DFC_BUTTON, DFCS_BUTTONCHECK | DFCS_CHECKED);
    box = Rect(30, 135, 43, 148);
    cv->DrawFrameControl(box, DFC_BUTTON, DFCS_BUTTONRADIO | DFCS_CHECKED);
    box = Rect(50, 135, 66, 151);
    cv->DrawFrameControl(box, DFC_SCROLL, DFCS_SCROLLCOMBOBOX);
    box = Rect(75, 135, 140, 160);
    cv->DrawFrameControl(box, DFC_BUTTON, DFCS_BUTTONPUSH);
    cv->DrawFocusRect(Rect(78, 138, 137, 157));

    TPicture pic;
    pic.SetGraphic(bmp.get());
    // The file stays in the scratch folder after the test.
    auto path = (tectest::ScratchDir("gui-demo") / "drawing.png").string();
    pic.SaveToFile(path);
    TPicture back;
    back.LoadFromFile(path);
    TBitmap* b = back.Bitmap();
    // ASSERT stops here on a wrong size, before the pixel loop indexes past the smaller picture.
    ASSERT_EQ(b->Width(), 320);
    // Every third pixel on both axes is compared, and all must match exactly, so the PNG round
    // trip must lose nothing.
    for (int y = 0; y < 200; y += 3)
        for (int x = 0; x < 320; x += 3) ASSERT_EQ(b->Canvas()->Pixels(x, y), cv->Pixels(x, y));
}

} // namespace

// Arcs run counter-clockwise from the first ray to the second; rays that
// meet give the whole ellipse.
TEST(Canvas, ArcAndPieRunCounterClockwiseBetweenTheirRays)
{
    auto bmp = NewBitmap(42, 42);
    TCanvas* cv = bmp->Canvas();
    cv->Pen()->SetColor(clBlack);
    // Screen y grows downward, so counter-clockwise from the right ray (41,21) to the left ray
    // (1,21) passes over the top at (21,1). The bottom at (21,40) stays white.
    cv->Arc(1, 1, 41, 41, 41, 21, 1, 21);   // right to left over the top
    EXPECT_EQ(cv->Pixels(21, 1), clBlack);
    EXPECT_EQ(cv->Pixels(21, 40), clWhite);
    cv->Arc(1, 1, 41, 41, 1, 21, 41, 21);   // left to right under the bottom
    EXPECT_EQ(cv->Pixels(21, 40), clBlack);

    auto full = NewBitmap(42, 42);
    full->Canvas()->Pen()->SetColor(clBlack);
    // Equal rays give the whole ellipse, so all four extremes are black.
    full->Canvas()->Arc(1, 1, 41, 41, 41, 21, 41, 21);
    for (TPoint p : {TPoint{21, 1}, TPoint{21, 40}, TPoint{1, 21}, TPoint{40, 21}})
        EXPECT_EQ(full->Canvas()->Pixels(p.X, p.Y), clBlack) << p.X << "," << p.Y;

    auto pie = NewBitmap(42, 42);
    pie->Canvas()->Brush()->SetColor(clRed);
    // From the right ray counter-clockwise to the top ray is the upper right quarter. (14,14) is
    // upper left and (28,28) is lower right, so both stay white.
    pie->Canvas()->Pie(1, 1, 41, 41, 41, 21, 21, 1);   // the upper right quarter
    EXPECT_EQ(pie->Canvas()->Pixels(28, 14), clRed);
    EXPECT_EQ(pie->Canvas()->Pixels(14, 14), clWhite);
    EXPECT_EQ(pie->Canvas()->Pixels(28, 28), clWhite);
}

namespace {

// Whether the pixels of two bitmaps of one size differ in at most `slack`
// places.
int DifferentPixels(TBitmap& a, TBitmap& b)
{
    // Returns how many pixels differ. It walks a's size, so b must be at least as large as a.
    int differ = 0;
    for (int y = 0; y < a.Height(); ++y)
        for (int x = 0; x < a.Width(); ++x) differ += a.Canvas()->Pixels(x, y) != b.Canvas()->Pixels(x, y);
    return differ;
}

} // namespace

// Wide dashed lines are dashed where they show, with the pattern where the
// line's start puts it, however far off the device that start lies; a line
// across thirty thousand pixels draws what the same line cut near the
// device draws.
TEST(WideLines, DashedWhereTheyShowHoweverLong)
{
    struct Case {
        TPenStyle style;
        int width;
        TPenEndCap cap;
    };
    const Case cases[] = {
        {TPenStyle::psDash, 2, TPenEndCap::pecFlat},  {TPenStyle::psDash, 3, TPenEndCap::pecRound},
        {TPenStyle::psDot, 3, TPenEndCap::pecSquare}, {TPenStyle::psDashDot, 4, TPenEndCap::pecFlat},
        {TPenStyle::psDashDotDot, 2, TPenEndCap::pecRound},
    };
    for (const Case& c : cases) {
        auto draw = [&](TPoint from, TPoint to) {
            auto bmp = NewBitmap(200, 60);
            TCanvas* cv = bmp->Canvas();
            cv->Pen()->SetColor(clBlack);
            cv->Pen()->SetStyle(c.style);
            cv->Pen()->SetWidth(c.width);
            cv->Pen()->SetEndCap(c.cap);
            cv->Polyline({from, {100, 30}, to});
            return bmp;
        };
        // The patterns' periods: 6, 6, 3, 9 and 12 pen widths.
        const int period[] = {12, 18, 9, 36, 24};
        // The case's index is found from its address in `cases`.
        const int k = static_cast<int>(&c - cases);
        // Whole periods fewer than the far line, starting off the bitmap too.
        const int cut = (30000 - 150) / period[k] * period[k];
        // Both lines turn at (100,30). The far one starts 30000 pixels to the left, and both go
        // 30000 pixels down.
        auto far = draw({100 - 30000, 30}, {100, 30 + 30000});
        auto near = draw({100 - (30000 - cut), 30}, {100, 30 + 30000});
        EXPECT_LE(DifferentPixels(*far, *near), 4) << k;   // a dash end may round either way
        // Dashed: the row through the line has gaps.
        int changes = 0;
        for (int x = 1; x < 100; ++x)
            changes += (far->Canvas()->Pixels(x, 30) == clBlack) != (far->Canvas()->Pixels(x - 1, 30) == clBlack);
        // Counts on/off changes along row 30 for x = 0..99. For period 12, 99 / 12 = 8 periods, so
        // at least 14 changes are expected.
        EXPECT_GE(changes, 2 * (99 / period[k]) - 2) << k;

        // Within the device the dashes are the graphics library's own.
        auto ours = draw({10, 50}, {150, 55});
        QImage theirs(200, 60, QImage::Format_RGB32);
        theirs.fill(Qt::white);
        {
            QPainter qp(&theirs);
            const Qt::PenStyle qs[] = {Qt::SolidLine, Qt::DashLine, Qt::DotLine, Qt::DashDotLine, Qt::DashDotDotLine};
            const Qt::PenCapStyle qc[] = {Qt::RoundCap, Qt::SquareCap, Qt::FlatCap};
            // Both arrays are indexed by the enums' integer values, so their order must follow the
            // declaration order of TPenStyle and TPenEndCap. Joins are mitered.
            qp.setPen(QPen(Qt::black, c.width, qs[static_cast<int>(c.style)], qc[static_cast<int>(c.cap)], Qt::MiterJoin));
            qp.drawPolyline(QPolygon({QPoint(10, 50), QPoint(100, 30), QPoint(150, 55)}));
        }
        int inked = 0, differ = 0;
        for (int y = 0; y < 60; ++y)
            for (int x = 0; x < 200; ++x) {
                const bool a = ours->Canvas()->Pixels(x, y) == clBlack, b = theirs.pixel(x, y) == qRgb(0, 0, 0);
                inked += b;
                differ += a != b;
            }
        // More than 100 pixels drawn by the graphics library shows that the reference drew
        // something. Up to 2% of that count may differ.
        EXPECT_GT(inked, 100) << k;
        EXPECT_LE(differ, inked / 50) << k;
    }
}
