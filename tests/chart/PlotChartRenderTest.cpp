// Drawing items on a small bitmap with an identity mapping: polyline
// batches, the pen position across relative and hidden items, degenerate
// shapes and the black-and-white colours.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <vector>

#include "ChartTestItems.h"
#include "TestPaths.h"
#include "chart/PlotChartCoords.h"
#include "chart/PlotChartRender.h"
#include "platform/gui/PngImage.h"

namespace plot_chart_render_test {

using namespace chart;

namespace {

constexpr gui::TColor kInk = gui::clRed, kFill = gui::clLime;

// An item in the ink and fill colours of these tests.
TrcChartItem Item(TrcItem kind, double x, double y, double x2 = 0, double y2 = 0, int layer = 1)
{
    TrcChartItem it = charttest::MakeItem(kind, x, y, x2, y2, layer);
    it.Color = kInk;
    it.FillColor = kFill;
    return it;
}

struct TFixture {
    std::unique_ptr<gui::TBitmap> Bmp = std::make_unique<gui::TBitmap>(60, 60);
    TChartItemStore Items;
    TItemRenderContext Ctx;
    std::vector<int> Polylines;
    TFixture()
    {
        Bmp->Canvas()->Brush()->SetColor(gui::clWhite);
        Bmp->Canvas()->FillRect(gui::Rect(0, 0, 60, 60));
        Ctx.Map = [](int, double x, double y) { return gui::TPoint(int(x), int(y)); };
        Ctx.OnPolyline = [this](int n) { Polylines.push_back(n); };
    }
    void Render() { RenderItems(*Bmp->Canvas(), Items, Ctx); }
    gui::TColor At(int x, int y) { return Bmp->Canvas()->Pixels(x, y); }
    int Count(gui::TColor c)
    {
        int n = 0;
        for (int y = 0; y < 60; ++y)
            for (int x = 0; x < 60; ++x) n += At(x, y) == c;
        return n;
    }
};

TEST(RenderItems, LineToRunsBecomePolylinesOf200Points)
{
    TFixture f;
    f.Items.Append(Item(TrcItem::tkMoveTo, 0, 0));
    for (int i = 1; i <= 450; ++i) f.Items.Append(Item(TrcItem::tkLineto, i % 50, (i / 50) * 5));
    f.Render();
    EXPECT_EQ(f.Polylines, (std::vector<int>{200, 200, 53}));
}

TEST(RenderItems, PenPositionAcrossRelativeAndHiddenItems)
{
    TFixture f;
    f.Ctx.LayerVisible = [](int layer) { return layer != 2; };
    f.Items.Append(Item(TrcItem::tkMoveTo, 10, 10));
    f.Items.Append(Item(TrcItem::tkMoveTo, 50, 50, 0, 0, 2));   // hidden: the pen stays
    f.Items.Append(Item(TrcItem::tkLineto, 20, 10));
    f.Items.Append(Item(TrcItem::tkLineRelPix, 0, 10));          // from (20, 10) down to (20, 20)
    f.Items.Append(Item(TrcItem::tkLineto, 30, 20));             // continues from (20, 20)
    f.Render();
    EXPECT_EQ(f.At(15, 10), kInk);
    EXPECT_EQ(f.At(20, 15), kInk);
    EXPECT_EQ(f.At(20, 20), kInk);    // the relative line's end pixel
    EXPECT_EQ(f.At(25, 20), kInk);
    EXPECT_EQ(f.At(40, 45), gui::clWhite);
    EXPECT_EQ(f.Polylines, (std::vector<int>{2, 2}));
}

TEST(RenderItems, DegenerateShapesAreOnePixel)
{
    TFixture f;
    f.Items.Append(Item(TrcItem::tkRect, 30, 30, 30, 30));
    f.Items.Append(Item(TrcItem::tkEllipse, 10, 10, 0, 0));
    f.Items.Append(Item(TrcItem::tkLine, 50, 5, 50, 5));
    f.Render();
    EXPECT_EQ(f.Count(kInk), 3);
    EXPECT_EQ(f.At(30, 30), kInk);
    EXPECT_EQ(f.At(50, 5), kInk);
}

TEST(RenderItems, RectanglesIncludeBothCornersAndOffsetsShiftThePlot)
{
    TFixture f;
    f.Ctx.MarginLeft = 5;
    f.Ctx.MarginTop = 5;
    f.Items.Append(Item(TrcItem::tkRect, 15, 15, 25, 35));   // drawn at (10, 10)-(20, 30)
    f.Render();
    EXPECT_EQ(f.At(10, 10), kInk);
    EXPECT_EQ(f.At(20, 30), kInk);
    EXPECT_EQ(f.At(15, 20), kFill);
    EXPECT_EQ(f.At(21, 20), gui::clWhite);
}

TEST(RenderItems, BlackAndWhite)
{
    TFixture f;
    f.Ctx.BlackAndWhite = true;
    f.Items.Append(Item(TrcItem::tkRect, 10, 10, 30, 30));
    TrcChartItem mark = Item(TrcItem::tkMarkAt, 45, 45);
    mark.MarkOrAlign = 3;
    f.Items.Append(mark);
    f.Render();
    EXPECT_EQ(f.At(10, 20), gui::clBlack);
    EXPECT_EQ(f.At(20, 20), 0xC0C0C0u);
    EXPECT_EQ(f.At(45, 42), gui::clBlack);
    EXPECT_EQ(f.Count(kInk), 0);
}

// An item's line width as a file or a caller gives it is drawn within the
// chart's widths: a huge one as the widest line, a negative one as the
// thinnest, whatever the item before it set.
TEST(RenderItems, LineWidthsOutOfRangeAreClamped)
{
    struct Case {
        int32_t before, width;
        bool wide;
    };
    for (const Case& c : {Case{1, 40000, true}, Case{1, std::numeric_limits<int32_t>::max(), true},
                          Case{20, -5, false}, Case{20, std::numeric_limits<int32_t>::min(), false}}) {
        SCOPED_TRACE(c.width);
        TFixture f;
        TrcChartItem move = Item(TrcItem::tkMoveTo, 0, 0);
        move.LWid = c.before;
        f.Items.Append(move);
        TrcChartItem line = Item(TrcItem::tkLine, 0, 30, 59, 30);
        line.LWid = c.width;
        f.Items.Append(line);
        f.Render();
        EXPECT_EQ(f.At(30, 30), kInk);
        EXPECT_EQ(f.At(30, 2) == kInk, c.wide);
        EXPECT_EQ(f.At(30, 27) == kInk, c.wide);
    }
}

TEST(RenderItems, ArrowHeadsAndTexts)
{
    TFixture f;
    TrcChartItem arrow = Item(TrcItem::tkArrow, 5, 30, 45, 30);
    arrow.SizeOrAngle = 8;
    f.Items.Append(arrow);
    TrcChartItem text = Item(TrcItem::tkText, 30, 50);
    text.Color = gui::clBlue;
    text.SizeOrAngle = 8;
    text.MarkOrAlign = 2;   // centred
    SetItemText(text, "W");
    f.Items.Append(text);
    f.Render();
    // A closed head: filled barbs behind the tip, above and below the shaft.
    EXPECT_EQ(f.At(45, 30), kInk);
    EXPECT_EQ(f.At(40, 29), kFill);
    EXPECT_EQ(f.At(40, 31), kFill);
    EXPECT_EQ(f.At(30, 33), gui::clWhite);
    int blue = 0, minX = 99, maxX = 0;
    for (int y = 40; y < 60; ++y)
        for (int x = 0; x < 60; ++x)
            if (gui::GetBValue(f.At(x, y)) > 150 && gui::GetRValue(f.At(x, y)) < 100) {
                ++blue;
                minX = std::min(minX, x);
                maxX = std::max(maxX, x);
            }
    EXPECT_GT(blue, 0);
    EXPECT_NEAR((minX + maxX) / 2.0, 30, 2);
}

TEST(RenderItems, EveryKindLeavesInkInItsCell)
{
    // One 40 x 40 cell per kind on a 200 x 120 bitmap; the picture is kept
    // for looking at.
    auto bmp = std::make_unique<gui::TBitmap>(200, 120);
    bmp->Canvas()->Brush()->SetColor(gui::clWhite);
    bmp->Canvas()->FillRect(gui::Rect(0, 0, 200, 120));
    TChartItemStore items;
    std::vector<gui::TRect> cells;
    auto cell = [&](int n) { return gui::TPoint(40 * (n % 5), 40 * (n / 5)); };
    int n = 0;
    auto add = [&](TrcChartItem it) {
        const gui::TPoint o = cell(n++);
        it.x += o.X;
        it.y += o.Y;
        if (it.ItemKind != TrcItem::tkTextOfs && it.ItemKind != TrcItem::tkEllipse &&
            it.ItemKind != TrcItem::tkRectRelPix) {
            it.x2 += o.X;
            it.y2 += o.Y;
        }
        cells.push_back(gui::Rect(o.X, o.Y, o.X + 40, o.Y + 40));
        items.Append(it);
    };
    TrcChartItem mark = Item(TrcItem::tkMarkAt, 20, 20);
    mark.MarkOrAlign = 24;
    add(mark);
    add(Item(TrcItem::tkLine, 5, 5, 35, 35));
    TrcChartItem frame = Item(TrcItem::tkRectFrame, 5, 35, 35, 5);
    frame.FrameStyle = uint8_t(TFrameStyle::fsRaised);
    frame.ShadowColor = gui::clGray;
    frame.HiLightColor = gui::clWhite;
    add(frame);
    TrcChartItem bar = Item(TrcItem::tk3DBar, 5, 15, 25, 35);
    bar.Depth = 8;
    bar.SizeOrAngle = 45;
    add(bar);
    TrcChartItem text = Item(TrcItem::tkTextOfs, 20, 20, 0, 5);
    text.SizeOrAngle = 9;
    text.MarkOrAlign = 2;
    SetItemText(text, "Tx");
    add(text);
    TrcChartItem ellipse = Item(TrcItem::tkEllipse, 20, 20, 15, 10);
    add(ellipse);
    TrcChartItem arrow = Item(TrcItem::tkArrow, 5, 35, 35, 5);
    arrow.SizeOrAngle = 10;
    arrow.Transp = 1;
    add(arrow);
    add(Item(TrcItem::tkRectRelPix, 20, 20, 10, 6));
    TItemRenderContext ctx;
    ctx.Map = [](int, double x, double y) { return gui::TPoint(int(x), int(y)); };
    RenderItems(*bmp->Canvas(), items, ctx);
    for (std::size_t i = 0; i < cells.size(); ++i) {
        int ink = 0;
        for (int y = cells[i].Top; y < cells[i].Bottom; ++y)
            for (int x = cells[i].Left; x < cells[i].Right; ++x) ink += bmp->Canvas()->Pixels(x, y) != gui::clWhite;
        EXPECT_GT(ink, 10) << "item " << i;
    }
    gui::TPngImage png;
    png.Assign(bmp.get());
    png.SaveToFile((tectest::ScratchDir("chart-render") / "items.png").string());
}

} // namespace

// Marks far enough outside the visible rectangle to miss it are skipped;
// a mark whose point lies just outside still draws its part inside.
TEST(RenderItems, MarksOutsideTheVisibleRectangleAreSkipped)
{
    TFixture f;
    f.Ctx.Visible = gui::TRect(0, 0, 30, 30);
    auto mark = [&](double x, double y) {
        TrcChartItem it = Item(TrcItem::tkMarkAt, x, y);
        it.MarkOrAlign = 24;   // filled circle of radius 3
        f.Items.Append(it);
    };
    mark(10, 10);
    mark(32, 10);   // reaches back into the rectangle
    mark(50, 50);   // cannot reach it
    f.Render();
    EXPECT_NE(f.At(10, 10), gui::clWhite);
    EXPECT_NE(f.At(29, 10), gui::clWhite);
    EXPECT_NE(f.At(32, 10), gui::clWhite);
    EXPECT_EQ(f.At(50, 50), gui::clWhite);
}

// Marks whose data lie outside the box of their layer that can reach the
// visible rectangle are skipped before being mapped; the picture is the
// one drawn by mapping every mark.  Axes: linear, mirrored, logarithmic
// (values at or below 0 share the low edge's pixel), and a plot near the
// clamp of drawn points, where far-off points come back to its edge.
TEST(RenderItems, MarksCulledByTheirDataDrawTheSamePicture)
{
    struct TCase {
        const char* Name;
        TPlotArea Area;
        double XLo, XHi, YLo, YHi;
        bool LogX, LogY;
    };
    const TCase cases[] = {
        {"linear", {150, 110, 25, 15, 12, 18, 0}, 0, 10, -1, 1, false, false},
        {"mirrored", {150, 110, 25, 15, 12, 18, 3}, 10, 0, 1, -1, false, false},
        {"logarithmic x", {150, 110, 25, 15, 12, 18, 0}, 0.1, 100, -1, 1, true, false},
        {"logarithmic y, low margins", {150, 110, 4, 15, 2, 3, 0}, 0, 10, 0.01, 10, false, true},
        {"at the clamp", {30100, 110, 29950, 60, 12, 18, 0}, 0, 10, -1, 1, false, false},
    };
    const double odd[] = {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                          -std::numeric_limits<double>::infinity(), 1e300, -1e300, 0, -3, 1e-120};
    for (const TCase& tc : cases) {
        const TPlotArea& a = tc.Area;
        const TAxisCoefficients cx = CalcAxisCoefficients(a, true, tc.XLo, tc.XHi, tc.LogX);
        const TAxisCoefficients cy = CalcAxisCoefficients(a, false, tc.YLo, tc.YHi, tc.LogY);
        TChartItemStore items;
        auto mark = [&](double x, double y, uint8_t kind) {
            TrcChartItem it = Item(TrcItem::tkMarkAt, x, y);
            it.MarkOrAlign = kind;
            it.SizeOrAngle = 9;
            items.Append(it);
        };
        // A grid three ranges wide in each direction, odd values on every side.
        const uint8_t kinds[] = {0, 3, 9, 17, 24, 25, 36, 47, 65};
        int k = 0;
        auto along = [](double lo, double hi, bool log, int i, int n) {
            const double t = -1.0 + 3.0 * i / n;
            return log ? lo * std::pow(hi / lo, t) : lo + (hi - lo) * t;
        };
        for (int i = 0; i <= 60; ++i)
            for (int j = 0; j <= 45; ++j)
                mark(along(tc.XLo, tc.XHi, tc.LogX, i, 60), along(tc.YLo, tc.YHi, tc.LogY, j, 45), kinds[k++ % 9]);
        for (double v : odd) {
            mark(v, (tc.YLo + tc.YHi) / 2, 24);
            mark((tc.XLo + tc.XHi) / 2, v, 24);
            mark(v, v, 3);
        }
        const int x0 = 7, y0 = 5, w = a.PlotWidth() > 1000 ? 160 : a.PlotWidth() + 20;
        auto render = [&](bool cull, int& mapped) {
            auto bmp = std::make_unique<gui::TBitmap>(w, a.PlotHeight() + 16);
            bmp->Canvas()->Brush()->SetColor(gui::clWhite);
            bmp->Canvas()->FillRect(gui::Rect(0, 0, bmp->Width(), bmp->Height()));
            TItemRenderContext ctx;
            ctx.Map = [&](int, double x, double y) {
                ++mapped;
                return gui::TPoint(AxisValueToPixel(cx, a, true, tc.LogX, x, tc.XLo, tc.XHi),
                                   AxisValueToPixel(cy, a, false, tc.LogY, y, tc.YLo, tc.YHi));
            };
            if (cull)
                ctx.DataBox = [&](int, const gui::TRect& px, TDataBox& b) {
                    return AxisValuesWithin(cx, a, true, tc.LogX, tc.XLo, tc.XHi, px.Left, px.Right, b.XLo, b.XHi) &&
                           AxisValuesWithin(cy, a, false, tc.LogY, tc.YLo, tc.YHi, px.Top, px.Bottom, b.YLo, b.YHi);
                };
            ctx.X0 = x0;
            ctx.Y0 = y0;
            ctx.MarginLeft = a.MarginLeft;
            ctx.MarginTop = a.MarginTop;
            ctx.Visible = gui::TRect(x0, y0, x0 + a.PlotWidth() + 1, y0 + a.PlotHeight() + 1);
            RenderItems(*bmp->Canvas(), items, ctx);
            return bmp;
        };
        int mappedAll = 0, mappedCulled = 0;
        const auto all = render(false, mappedAll), culled = render(true, mappedCulled);
        int differ = 0, ink = 0;
        for (int y = 0; y < all->Height(); ++y)
            for (int x = 0; x < all->Width(); ++x) {
                differ += all->Canvas()->Pixels(x, y) != culled->Canvas()->Pixels(x, y);
                ink += all->Canvas()->Pixels(x, y) != gui::clWhite;
            }
        EXPECT_EQ(differ, 0) << tc.Name;
        EXPECT_GT(ink, 500) << tc.Name;
        EXPECT_LT(mappedCulled, mappedAll * 2 / 3) << tc.Name;
    }
}

// A mark on a point already marked in the same run of marks of one look is
// left out; the picture is the one of drawing every item on its own.  Each
// sequence repeats a mark at (20, 20) across something that must end the
// run (marks of another look stand 2 pixels aside, overlapping it).
TEST(RenderItems, RepeatedMarksDrawTheSamePicture)
{
    auto mark = [](uint8_t kind, gui::TColor colour, gui::TPenStyle style = gui::TPenStyle::psSolid, double x = 20) {
        TrcChartItem it = Item(TrcItem::tkMarkAt, x, 20);
        it.MarkOrAlign = kind;
        it.SizeOrAngle = 12;
        it.Color = colour;
        it.PenStyle = static_cast<uint8_t>(style);
        return it;
    };
    auto line = [] {
        TrcChartItem it = Item(TrcItem::tkLine, 10, 20, 30, 21);
        it.Color = gui::clGreen;
        return it;
    };
    auto moveAndLineTo = [](TChartItemStore& s) {
        s.Append(Item(TrcItem::tkMoveTo, 10, 19));
        TrcChartItem it = Item(TrcItem::tkLineto, 30, 20);
        it.Color = gui::clGreen;
        s.Append(it);
    };
    struct TCase {
        const char* Name;
        std::function<void(TChartItemStore&)> Build;
    };
    const TCase cases[] = {
        {"a line between", [&](TChartItemStore& s) { s.Append(mark(24, gui::clRed)); s.Append(line()); s.Append(mark(24, gui::clRed)); }},
        {"a line-to run between", [&](TChartItemStore& s) { s.Append(mark(24, gui::clRed)); moveAndLineTo(s); s.Append(mark(24, gui::clRed)); }},
        {"another colour between", [&](TChartItemStore& s) { s.Append(mark(24, gui::clRed)); s.Append(mark(24, gui::clBlue, gui::TPenStyle::psSolid, 22)); s.Append(mark(24, gui::clRed)); }},
        {"another colour of another mark between", [&](TChartItemStore& s) { s.Append(mark(24, gui::clRed)); s.Append(mark(3, gui::clBlue, gui::TPenStyle::psSolid, 22)); s.Append(mark(24, gui::clRed)); }},
        {"a transparent rectangle between", [&](TChartItemStore& s) {
             s.Append(mark(9, gui::clRed));
             TrcChartItem r = Item(TrcItem::tkRect, 15, 15, 25, 25);
             r.Transp = 1;
             s.Append(r);
             s.Append(mark(9, gui::clRed)); }},
        {"characters", [&](TChartItemStore& s) { s.Append(mark(65, gui::clRed)); s.Append(mark(65, gui::clRed)); }},
        {"dotted pens", [&](TChartItemStore& s) { s.Append(mark(17, gui::clRed, gui::TPenStyle::psDot)); s.Append(mark(16, gui::clBlue, gui::TPenStyle::psDot)); s.Append(mark(17, gui::clRed, gui::TPenStyle::psDot)); }},
    };
    auto fresh = [] {
        auto bmp = std::make_unique<gui::TBitmap>(40, 40);
        bmp->Canvas()->Brush()->SetColor(gui::clWhite);
        bmp->Canvas()->FillRect(gui::Rect(0, 0, 40, 40));
        return bmp;
    };
    TItemRenderContext ctx;
    ctx.Map = [](int, double x, double y) { return gui::TPoint(int(x), int(y)); };
    ctx.Visible = gui::TRect(0, 0, 40, 40);
    for (const TCase& tc : cases) {
        TChartItemStore items;
        tc.Build(items);
        auto together = fresh();
        RenderItems(*together->Canvas(), items, ctx);
        // Each item drawn by a call of its own (a move with the line-to
        // after it), so that every mark starts a run.
        auto alone = fresh();
        for (int i = 0; i < items.NumItems(); ++i) {
            TChartItemStore one;
            one.Append(items[i]);
            if (items[i].ItemKind == TrcItem::tkMoveTo) one.Append(items[++i]);
            RenderItems(*alone->Canvas(), one, ctx);
        }
        int differ = 0, ink = 0;
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 40; ++x) {
                differ += together->Canvas()->Pixels(x, y) != alone->Canvas()->Pixels(x, y);
                ink += together->Canvas()->Pixels(x, y) != gui::clWhite;
            }
        EXPECT_EQ(differ, 0) << tc.Name;
        EXPECT_GT(ink, 5) << tc.Name;
    }
}

} // namespace plot_chart_render_test
