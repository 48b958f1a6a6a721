// The control area with its drop shadow on a bitmap, the caption anchors,
// and the rectangles of the background's coloured area.
#include <gtest/gtest.h>

#include <memory>

#include "chart/PlotChartCoords.h"
#include "chart/PlotChartFrame.h"
#include "platform/gui/Graphics.h"

namespace plot_chart_frame_test {

using namespace chart;

namespace {

constexpr gui::TColor kWind = 0xE0E0E0, kShadow = 0x404080, kBak = 0x00C000;

std::unique_ptr<gui::TBitmap> Area(TShadowStyle style, int s)
{
    auto bmp = std::make_unique<gui::TBitmap>(200, 100);
    // Draws a 200 x 100 control area with shadow width s. The three colours differ, so each pixel
    // shows whether the window fill, the shadow or the background painted it.
    DrawControlArea(*bmp->Canvas(), 200, 100, s, kWind, style, kShadow, kBak);
    return bmp;
}

// With shadow 5 the window and its outline take (0, 0)-(195, 95). The shadow bands lie offset
// below and to the right of it, and background shows through the corners they leave uncovered.
TEST(ChartFrame, FlyingShadowBandsCornersAndOutline)
{
    auto bmp = Area(TShadowStyle::ssFlying, 5);
    gui::TCanvas* c = bmp->Canvas();
    EXPECT_EQ(c->Pixels(100, 50), kWind);
    // Bands: bottom (4, 95)-(199, 99), right (195, 4)-(199, 99).
    EXPECT_EQ(c->Pixels(100, 97), kShadow);
    EXPECT_EQ(c->Pixels(197, 50), kShadow);
    EXPECT_EQ(c->Pixels(198, 98), kShadow);
    EXPECT_EQ(c->Pixels(5, 98), kShadow);
    // The corner squares left free by the offset.
    EXPECT_EQ(c->Pixels(1, 98), kBak);
    EXPECT_EQ(c->Pixels(198, 1), kBak);
    // The black outline of (0, 0)-(195, 95).
    for (auto [x, y] : {std::pair{100, 0}, {195, 50}, {100, 95}, {0, 50}, {0, 0}})
        EXPECT_EQ(c->Pixels(x, y), gui::clBlack) << x << "," << y;
    // The outline is one pixel wide: one column to its right, black is already gone.
    EXPECT_NE(c->Pixels(196, 50), gui::clBlack);
}

TEST(ChartFrame, BoxShadowHasABlackBorderAndNoShadowNothing)
{
    auto box = Area(TShadowStyle::ssBox, 5);
    // A box shadow has a black border on its outer edge, so the bottom row 99 is black while row
    // 97 inside the band stays shadow colour.
    EXPECT_EQ(box->Canvas()->Pixels(100, 99), gui::clBlack);   // band border
    EXPECT_EQ(box->Canvas()->Pixels(100, 97), kShadow);

    // With width 0 no shadow and no outline are drawn, so even the corner pixels keep the window
    // colour.
    auto none = Area(TShadowStyle::ssFlying, 0);
    EXPECT_EQ(none->Canvas()->Pixels(199, 99), kWind);
    EXPECT_EQ(none->Canvas()->Pixels(0, 0), kWind);
}

TEST(ChartFrame, CaptionAnchors)
{
    // 400 x 300, margins L 50, R 20, T 30, B 40, shadow 5; caption 60 wide.
    auto at = [](TCaptionAnchorHoriz ah, TCaptionAnchorVert av, gui::TAlignment al) {
        // Arguments in order: horizontal and vertical anchor, offset (0, -16), alignment, caption
        // width 60, control 400 x 300, margins L 50, R 20, T 30, B 40, and shadow 5.
        return ChartCaptionOrigin(ah, av, 0, -16, al, 60, 400, 300, 50, 20, 30, 40, 5);
    };
    using H = TCaptionAnchorHoriz;
    using V = TCaptionAnchorVert;
    using A = gui::TAlignment;
    // The chart's right edge is 400 - 20 - 5 = 375, with the shadow taken off. Right-justified,
    // the caption starts 60 left of that edge. The top is 30 + (-16) = 14.
    EXPECT_EQ(at(H::cahChartRight, V::cavChartTop, A::taRightJustify), gui::TPoint(375 - 60, 14));
    EXPECT_EQ(at(H::cahControlLeft, V::cavControlTop, A::taLeftJustify), gui::TPoint(0, -16));
    // Plot height 300 - 30 - 40 - 5 = 225; its integer half 112 gives centre 142, and the -16
    // offset gives 126.
    EXPECT_EQ(at(H::cahChartLeft, V::cavChartCenter, A::taLeftJustify), gui::TPoint(50, 30 + 112 - 16));
    // Plot width 400 - 50 - 20 - 5 = 325, half 162. Centring the 60-wide caption subtracts 30. The
    // control bottom is 300 + (-16) = 284.
    EXPECT_EQ(at(H::cahChartCenter, V::cavControlBottom, A::taCenter), gui::TPoint(50 + 162 - 30, 284));
    // The chart's bottom ignores the shadow: 5 pixels below the plot's bottom edge (255).
    EXPECT_EQ(at(H::cahControlRight, V::cavChartBottom, A::taLeftJustify), gui::TPoint(400, 260 - 16));
}

TEST(ChartFrame, BackgroundAreaRectangles)
{
    // Plot bitmap 201 x 101 at (0, 0) with L 50, T 30: px = -50, py = -30;
    // area corners at control pixels (90, 60) and (130, 110).
    const struct {
        TBGAreaMode mode;
        gui::TRect r;
    } cases[] = {
        {TBGAreaMode::bamLeft, {0, 0, 40, 101}},    {TBGAreaMode::bamRight, {80, 0, 201, 101}},
        {TBGAreaMode::bamTop, {0, 0, 201, 30}},     {TBGAreaMode::bamBottom, {0, 80, 201, 101}},
        {TBGAreaMode::bamVStripe, {40, 0, 80, 101}}, {TBGAreaMode::bamHStripe, {0, 30, 201, 80}},
        {TBGAreaMode::bamRect, {40, 30, 80, 80}},
    };
    for (const auto& c : cases) {
        gui::TRect r;
        // The area corners (90, 60) and (130, 110), moved by px = -50 and py = -30, land at (40,
        // 30) and (80, 80) in the bitmap. Each mode clips its band or rectangle to the 201 x 101
        // bitmap.
        ASSERT_TRUE(BackgroundAreaRect(c.mode, 0, 0, 201, 101, -50, -30, 90, 60, 130, 110, r));
        EXPECT_EQ(r.Left, c.r.Left) << int(c.mode);
        EXPECT_EQ(r.Top, c.r.Top) << int(c.mode);
        EXPECT_EQ(r.Right, c.r.Right) << int(c.mode);
        EXPECT_EQ(r.Bottom, c.r.Bottom) << int(c.mode);
    }
    gui::TRect r;
    // The mode with no area reports false and gives no rectangle.
    EXPECT_FALSE(BackgroundAreaRect(TBGAreaMode::bamNone, 0, 0, 201, 101, -50, -30, 90, 60, 130, 110, r));
}

// X 0..10 and Y 0..10 on a 120 x 120 bitmap: pixel (10 + 10 x, 110 - 10 y).
TGridContext Grid(GridStyleType style)
{
    // Grid helper: lines at x = 0, 3, 6, 9 and y = 0, 5, in the shadow colour, over ranges 0..10.
    TGridContext g;
    g.Style = style;
    g.Color = kShadow;
    g.Xs = GridPositions(0, 10, false, 3, {});   // 0, 3, 6, 9
    g.Ys = GridPositions(0, 10, false, 5, {});   // 0, 5
    g.XRangeLow = g.YRangeLow = 0;
    g.XRangeHigh = g.YRangeHigh = 10;
    g.Map = [](double x, double y) { return gui::TPoint(int(10 + 10 * x), int(110 - 10 * y)); };
    return g;
}

TEST(ChartFrame, GridLinesAndPoints)
{
    // Paints the bitmap white first, so every kShadow pixel comes from DrawGrid.
    auto draw = [](GridStyleType style) {
        auto bmp = std::make_unique<gui::TBitmap>(120, 120);
        bmp->Canvas()->Brush()->SetColor(gui::clWhite);
        bmp->Canvas()->FillRect(gui::Rect(0, 0, 120, 120));
        DrawGrid(*bmp->Canvas(), Grid(style));
        return bmp;
    };
    auto lines = draw(GridStyleType::gsLines);
    // Pixels 10, 40, 70 and 100 are x = 0, 3, 6, 9. They are sampled on row 55, which lies between
    // horizontal lines.
    for (int x : {10, 40, 70, 100}) EXPECT_EQ(lines->Canvas()->Pixels(x, 55), kShadow) << x;
    EXPECT_EQ(lines->Canvas()->Pixels(55, 60), kShadow);   // y = 5
    EXPECT_EQ(lines->Canvas()->Pixels(55, 55), gui::clWhite);
    EXPECT_EQ(lines->Canvas()->Pixels(110, 55), gui::clWhite);  // 10 is the upper end: no line

    auto vert = draw(GridStyleType::gsVertLines);
    EXPECT_EQ(vert->Canvas()->Pixels(40, 55), kShadow);
    EXPECT_EQ(vert->Canvas()->Pixels(55, 60), gui::clWhite);

    auto dots = draw(GridStyleType::gsDotLines);
    int ink = 0;
    // Counts ink in the x = 3 column between the plot's ends. A solid line would fill nearly all
    // 96 rows.
    for (int y = 12; y < 108; ++y) ink += dots->Canvas()->Pixels(40, y) == kShadow;
    EXPECT_GT(ink, 20);
    EXPECT_LT(ink, 90);   // dotted, not solid
    // After the dotted grid is drawn, the canvas pen is back to solid.
    EXPECT_EQ(dots->Canvas()->Pen()->Style(), gui::TPenStyle::psSolid);

    auto points = draw(GridStyleType::gsPoints);
    int n = 0;
    for (int y = 0; y < 120; ++y)
        for (int x = 0; x < 120; ++x) n += points->Canvas()->Pixels(x, y) == kShadow;
    // Point style puts a single pixel at each crossing: 4 x positions times 2 y positions gives 8.
    EXPECT_EQ(n, 8);
    EXPECT_EQ(points->Canvas()->Pixels(40, 60), kShadow);
}

} // namespace

} // namespace plot_chart_frame_test
