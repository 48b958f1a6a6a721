#include "chart/PlotChartRender.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <numbers>
#include <utility>
#include <vector>

#include "chart/PlotChartPolyline.h"
#include "chart/PlotChartProps.h"
#include "platform/rtl/CodePages.h"
#include "platform/rtl/Strings.h"

namespace chart {

namespace {

using gui::TCanvas;
using gui::TPoint;

constexpr TColor kBlackAndWhiteFill = 0xC0C0C0;
constexpr int kLayers = 16;   // the chart's layers 1..16
// The widest line a chart sets (its line width is a byte); an item's width
// from a file or a caller is drawn within 0..this.
constexpr int32_t kMaxLineWidth = 255;

// Rounded and held within twice the pixel limit (NaN as 0): sums of two
// such values stay far from overflow and are clamped to the limit after.
int Round(double v)
{
    if (!(v == v)) return 0;
    return static_cast<int>(std::nearbyint(std::clamp(v, -2.0 * PixelLimit, 2.0 * PixelLimit)));
}

class TItemRenderer {
public:
    TItemRenderer(TCanvas& c, const TItemRenderContext& ctx)
        : C(c), Ctx(ctx), Poly([this](const std::vector<TPoint>& pts) {
              C.Polyline(pts);
              Marked.NewRun();
              C.MoveTo(pts.back().X, pts.back().Y);
              if (const auto handler = Ctx.OnPolyline) handler(static_cast<int>(pts.size()));
          })
    {
    }

    void Run(const TChartItemStore& items)
    {
        C.Pen()->SetWidth(Ctx.LineWidth);
        C.MoveTo(Ctx.X0, Ctx.Y0);
        Poly.SetPenPos({Ctx.X0, Ctx.Y0});
        C.Pen()->SetColor(Ctx.ChartColor);
        C.Pen()->SetStyle(gui::TPenStyle::psSolid);
        C.Brush()->SetColor(Ctx.ChartColor);
        C.SetTextAlign(gui::TA_LEFT | gui::TA_TOP);
        auto asked = std::chrono::steady_clock::now();
        // A polyline handler may add items (drawn too) or clear them.
        for (int i = 0; i < items.NumItems(); ++i) {
            if (Ctx.KeepDrawing && i % 256 == 255 && std::chrono::steady_clock::now() - asked >= kAskEvery) {
                if (!std::function(Ctx.KeepDrawing)()) {
                    // A chart freed meanwhile took the canvas with it.
                    if (Ctx.Abandoned) return;
                    break;
                }
                asked = std::chrono::steady_clock::now();
            }
            // A copy: adding items moves the store the reference would point into.
            const TrcChartItem it = items[i];
            if (Ctx.ClassVisible && !std::function(Ctx.ClassVisible)(it.ItemClass)) continue;
            if (Ctx.LayerVisible && !std::function(Ctx.LayerVisible)(it.Layer)) continue;
            Draw(it);
        }
        Flush();
        C.Pen()->SetWidth(1);
    }

private:
    static constexpr std::chrono::milliseconds kAskEvery{KeepDrawingEveryMs};

    // Whether a mark at p cannot reach the visible rectangle: shape marks
    // stay within 8 pixels of their point, character marks within their
    // font's size (with room for its widest glyph).
    bool OutOfSight(TPoint p, const TrcChartItem& it) const
    {
        const gui::TRect& v = Ctx.Visible;
        if (v.Right <= v.Left || v.Bottom <= v.Top) return false;
        const int reach = it.MarkOrAlign > 47 ? 64 + 4 * std::clamp(it.SizeOrAngle, 0, 4096) : 8;
        return p.X < v.Left - reach || p.X >= v.Right + reach || p.Y < v.Top - reach || p.Y >= v.Bottom + reach;
    }

    // Whether a shape mark's point lies outside the data box of its layer
    // that reaches the visible rectangle, so that it need not be mapped.
    // The boxes are asked once per layer and paint.  Points that are no
    // numbers stay for the pixel test.
    bool OutsideData(const TrcChartItem& it)
    {
        const gui::TRect& v = Ctx.Visible;
        if (!Ctx.DataBox || it.Layer < 1 || it.Layer > kLayers || v.Right <= v.Left || v.Bottom <= v.Top)
            return false;
        const auto layer = static_cast<std::size_t>(it.Layer);
        if (BoxState[layer] == 0) {
            // The control pixels of the canvas's visible rectangle, widened
            // by what a shape mark reaches (as OutOfSight has it).
            constexpr int reach = 8;
            const int dx = Ctx.MarginLeft - Ctx.X0, dy = Ctx.MarginTop - Ctx.Y0;
            const gui::TRect px(v.Left + dx - reach, v.Top + dy - reach, v.Right - 1 + dx + reach,
                                v.Bottom - 1 + dy + reach);
            BoxState[layer] = std::function(Ctx.DataBox)(it.Layer, px, Boxes[layer]) ? 1 : -1;
        }
        if (BoxState[layer] < 0) return false;
        const TDataBox& b = Boxes[layer];
        return it.x < b.XLo || it.x > b.XHi || it.y < b.YLo || it.y > b.YHi;
    }

    // Shape marks of one look drawn one after another paint every pixel
    // they touch in the pen colour, so a mark on a point already marked in
    // that run changes nothing and is left out: a dense plot draws each
    // point once.  A run ends with anything else drawn or a change of look;
    // marks of dashed pens, other pen modes, hatched brushes, characters
    // and printers are always drawn.
    class TMarkedPoints {
    public:
        void NewRun()
        {
            if (++Generation == 0) {   // wrapped: forget every stamp
                std::fill(Stamps.begin(), Stamps.end(), 0u);
                Generation = 1;
            }
        }
        // Whether a mark of this look at p was drawn already in this run;
        // records it otherwise.
        bool Seen(const TCanvas& c, const gui::TRect& visible, uint8_t mark, TPoint p)
        {
            const gui::TPen& pen = *c.Pen();
            const gui::TBrushStyle brush = c.Brush()->Style();
            if (mark > 47 || c.IsPrinterCanvas() || pen.Style() != gui::TPenStyle::psSolid ||
                pen.Mode() != gui::TPenMode::pmCopy ||
                (brush != gui::TBrushStyle::bsSolid && brush != gui::TBrushStyle::bsClear)) {
                NewRun();
                return false;
            }
            const TLook look{mark, pen.Color(), pen.Width(), brush};
            if (!(look == Look)) {
                NewRun();
                Look = look;
            }
            if (!Sized && !Size(visible)) return false;
            const int x = p.X - Left, y = p.Y - Top;
            if (x < 0 || y < 0 || x >= W || y >= H) return false;
            uint32_t& stamp = Stamps[static_cast<std::size_t>(y) * static_cast<std::size_t>(W) + static_cast<std::size_t>(x)];
            if (stamp == Generation) return true;
            stamp = Generation;
            return false;
        }

    private:
        struct TLook {
            uint8_t Mark = 255;
            TColor Color = 0;
            int Width = -1;
            gui::TBrushStyle Brush = gui::TBrushStyle::bsSolid;
            bool operator==(const TLook&) const = default;
        };
        // One stamp per pixel a mark's point can take and still be drawn
        // (the visible rectangle widened by a shape mark's reach); none for
        // an empty or very large rectangle.
        bool Size(const gui::TRect& v)
        {
            Sized = true;
            constexpr int reach = 8;
            constexpr long long maxPixels = 16LL * 1024 * 1024;
            if (v.Right <= v.Left || v.Bottom <= v.Top) return false;
            const long long w = static_cast<long long>(v.Right) - v.Left + 2 * reach;
            const long long h = static_cast<long long>(v.Bottom) - v.Top + 2 * reach;
            if (w * h > maxPixels) return false;
            Left = v.Left - reach;
            Top = v.Top - reach;
            W = static_cast<int>(w);
            H = static_cast<int>(h);
            Stamps.assign(static_cast<std::size_t>(w * h), 0u);
            return true;
        }
        TLook Look;
        uint32_t Generation = 1;
        bool Sized = false;
        int Left = 0, Top = 0, W = 0, H = 0;
        std::vector<uint32_t> Stamps;
    };

    // A mapped point, clamped, on the canvas.
    TPoint Point(int layer, double x, double y) const
    {
        TPoint p = Ctx.Map ? std::function(Ctx.Map)(layer, x, y) : TPoint(Round(x), Round(y));
        ClampPixelPair(p.X, p.Y);
        return {p.X - Ctx.MarginLeft + Ctx.X0, p.Y - Ctx.MarginTop + Ctx.Y0};
    }

    void Flush() { Poly.Flush(); }

    void SetPen(TColor color, gui::TPenStyle style)
    {
        C.Pen()->SetColor(color);
        C.Pen()->SetStyle(style);
    }

    // Brush solid in colour, or clear for a transparent item.
    void SetFill(TColor color, bool clear)
    {
        C.Brush()->SetColor(color);
        C.Brush()->SetStyle(clear ? gui::TBrushStyle::bsClear : gui::TBrushStyle::bsSolid);
    }

    void Pixel(TPoint p, TColor color) { C.SetPixels(p.X, p.Y, color); }

    // The box of two corners with the larger x and y moved out by one.
    static gui::TRect Box(TPoint a, TPoint b)
    {
        return {std::min(a.X, b.X), std::min(a.Y, b.Y), std::max(a.X, b.X) + 1, std::max(a.Y, b.Y) + 1};
    }

    void Draw(const TrcChartItem& it)
    {
        const TColor P = Ctx.BlackAndWhite ? gui::clBlack : it.Color;
        const TColor F = Ctx.BlackAndWhite ? kBlackAndWhiteFill : it.FillColor;
        const auto style = static_cast<gui::TPenStyle>(it.PenStyle);
        const int width = std::clamp(it.LWid, int32_t{0}, kMaxLineWidth);
        if (width != C.Pen()->Width()) {
            Flush();
            C.Pen()->SetWidth(width);
        }
        // Every kind but marks and moves may draw: the run of marks ends.
        if (it.ItemKind != TrcItem::tkMarkAt && it.ItemKind != TrcItem::tkMoveTo &&
            it.ItemKind != TrcItem::tkMoveRelPix && it.ItemKind != TrcItem::tkLineto)
            Marked.NewRun();
        switch (it.ItemKind) {
        case TrcItem::tkMarkAt: {
            Flush();
            SetPen(P, style);
            if (C.IsPrinterCanvas() && it.MarkOrAlign > 47) SetCanvasFontSize(C, it.SizeOrAngle);
            if (it.MarkOrAlign <= 47 && OutsideData(it)) break;
            const TPoint p = Point(it.Layer, it.x, it.y);
            if (OutOfSight(p, it) || Marked.Seen(C, Ctx.Visible, it.MarkOrAlign, p)) break;
            DrawDataMark(C, it.MarkOrAlign, p.X, p.Y);
            break;
        }
        case TrcItem::tkLine: {
            Flush();
            SetPen(P, style);
            C.Brush()->SetColor(it.FillColor);
            const TPoint a = Point(it.Layer, it.x, it.y), b = Point(it.Layer, it.x2, it.y2);
            if (a == b) {
                Pixel(a, P);
            } else {
                C.MoveTo(a.X, a.Y);
                C.LineTo(b.X, b.Y);
            }
            break;
        }
        case TrcItem::tkLineto:
            if (C.Pen()->Color() != P || C.Pen()->Style() != style || C.Brush()->Color() != it.FillColor) {
                Flush();
                SetPen(P, style);
                C.Brush()->SetColor(it.FillColor);
            }
            Poly.Add(Point(it.Layer, it.x, it.y));
            break;
        case TrcItem::tkRect: {
            Flush();
            SetPen(P, style);
            SetFill(F, it.Transp != 0);
            const TPoint a = Point(it.Layer, it.x, it.y), b = Point(it.Layer, it.x2, it.y2);
            if (a == b) Pixel(a, P);
            else C.Rectangle(Box(a, b));
            break;
        }
        case TrcItem::tkRectFrame: DrawRectFrame(it, F); break;
        case TrcItem::tk3DBar: Draw3DBar(it, P, F, style); break;
        case TrcItem::tkText:
        case TrcItem::tkTextOfs: DrawText(it, P); break;
        case TrcItem::tkMoveTo: {
            const TPoint p = Point(it.Layer, it.x, it.y);
            Flush();
            C.MoveTo(p.X, p.Y);
            Poly.SetPenPos(p);
            break;
        }
        case TrcItem::tkEllipse: {
            Flush();
            SetPen(P, style);
            SetFill(F, it.Transp != 0);
            const TPoint a = Point(it.Layer, it.x - it.x2, it.y + it.y2);
            const TPoint b = Point(it.Layer, it.x + it.x2, it.y - it.y2);
            if (a == b) Pixel(a, P);
            else C.Ellipse(Box(a, b));
            break;
        }
        case TrcItem::tkMoveRelPix: {
            Flush();
            const TPoint pen = C.PenPos();
            TPoint p{pen.X + Round(it.x), pen.Y + Round(it.y)};
            ClampPixelPair(p.X, p.Y);
            C.MoveTo(p.X, p.Y);
            Poly.SetPenPos(p);
            break;
        }
        case TrcItem::tkLineRelPix: {
            Flush();
            const TPoint pen = C.PenPos();
            TPoint end{pen.X + Round(it.x), pen.Y + Round(it.y)};
            ClampPixelPair(end.X, end.Y);
            SetPen(P, style);
            C.Brush()->SetColor(it.FillColor);
            C.LineTo(end.X, end.Y);
            Pixel(end, P);
            Poly.SetPenPos(end);
            break;
        }
        case TrcItem::tkArrow: DrawArrow(it, P, F, style); break;
        case TrcItem::tkRectRelPix: {
            Flush();
            SetPen(P, style);
            SetFill(F, it.Transp != 0);
            const TPoint c = Point(it.Layer, it.x, it.y);
            TPoint a{c.X - Round(it.x2), c.Y - Round(it.y2)}, b{c.X + Round(it.x2), c.Y + Round(it.y2)};
            ClampPixelPair(a.X, a.Y);
            ClampPixelPair(b.X, b.Y);
            if (a == b) Pixel(a, P);
            else C.Rectangle(Box(a, b));
            break;
        }
        default: break;
        }
    }

    void DrawRectFrame(const TrcChartItem& it, TColor F)
    {
        Flush();
        SetPen(F, gui::TPenStyle::psSolid);
        SetFill(F, false);
        TPoint a = Point(it.Layer, it.x, it.y), b = Point(it.Layer, it.x2, it.y2);
        // x1 <= x2; y1 the lower edge (the larger pixel row), y2 the upper.
        const int x1 = std::min(a.X, b.X), x2 = std::max(a.X, b.X);
        const int y1 = std::max(a.Y, b.Y), y2 = std::min(a.Y, b.Y);
        if (a == b) {
            Pixel(a, F);
        } else {
            C.Rectangle(x1, y2, x2 + 1, y1 + 1);
        }
        const TColor shadow = it.ShadowColor, light = it.HiLightColor;
        auto path = [&](TColor col, std::initializer_list<TPoint> pts) {
            C.Pen()->SetColor(col);
            bool first = true;
            for (TPoint p : pts) {
                if (first) C.MoveTo(p.X, p.Y);
                else C.LineTo(p.X, p.Y);
                first = false;
            }
        };
        switch (static_cast<TFrameStyle>(it.FrameStyle)) {
        case TFrameStyle::fsLowered:
        case TFrameStyle::fsRaised: {
            const bool lowered = static_cast<TFrameStyle>(it.FrameStyle) == TFrameStyle::fsLowered;
            path(lowered ? shadow : light, {{x1, y1}, {x1, y2}, {x2, y2}});
            path(lowered ? light : shadow, {{x2, y2}, {x2, y1}, {x1, y1}});
            break;
        }
        case TFrameStyle::fsEmbossed:
        case TFrameStyle::fsEngraved: {
            const bool embossed = static_cast<TFrameStyle>(it.FrameStyle) == TFrameStyle::fsEmbossed;
            path(embossed ? shadow : light, {{x1 + 1, y1}, {x1 + 1, y2 + 1}, {x2, y2 + 1}, {x2, y1}, {x1 + 1, y1}});
            path(embossed ? light : shadow, {{x1, y1 - 1}, {x1, y2}, {x2 - 1, y2}, {x2 - 1, y1 - 1}, {x1, y1 - 1}});
            break;
        }
        default: break;
        }
    }

    void Draw3DBar(const TrcChartItem& it, TColor P, TColor F, gui::TPenStyle style)
    {
        Flush();
        SetPen(P, style);
        SetFill(F, false);
        const TPoint a = Point(it.Layer, it.x, it.y), b = Point(it.Layer, it.x2, it.y2);
        int x1 = std::min(a.X, b.X), x2 = std::max(a.X, b.X);
        int y1 = std::min(a.Y, b.Y), y2 = std::max(a.Y, b.Y);
        const double angle = it.SizeOrAngle * std::numbers::pi / 180;
        // The depth is kept within the pixel range of every other point: a
        // damaged file's depth of billions would overflow the corners and
        // have the polygons filled over an area of that size.
        const double depth = std::clamp<double>(it.Depth, -PixelLimit, PixelLimit);
        const int dx = Round(std::cos(angle) * depth), dy = -Round(std::sin(angle) * depth);
        if (it.SizeOrAngle > 90) std::swap(x1, x2);   // the depth goes to the left
        C.Polygon({{x1, y1}, {x1 + dx, y1 + dy}, {x2 + dx, y1 + dy}, {x2, y1}});
        C.Polygon({{x2 + dx, y1 + dy}, {x2, y1}, {x2, y2}, {x2 + dx, y2 + dy}});
        C.Rectangle(Box({x1, y1}, {x2, y2}));
    }

    void DrawText(const TrcChartItem& it, TColor P)
    {
        Flush();
        gui::TFont* font = C.Font();
        font->SetColor(P);
        font->SetStyle(Ctx.TextFontStyle);
        SetCanvasFontSize(C, it.SizeOrAngle);
        SetFill(Ctx.TextBkColor, Ctx.TextBkStyle == TTextBkg::tbClear);
        TPoint p = Point(it.Layer, it.x, it.y);
        if (it.ItemKind == TrcItem::tkTextOfs) {
            p.X += Round(it.x2);
            p.Y += Round(it.y2);
            ClampPixelPair(p.X, p.Y);
        }
        // The item's single-byte text, as the platform's text.
        const std::string text = rtl::CodePageToUTF8(ItemText(it), rtl::AnsiCodePage());
        const gui::TSize sz = C.TextExtent(text);
        p.Y -= sz.cy / 2;
        if (it.MarkOrAlign == 1) p.X -= sz.cx;
        else if (it.MarkOrAlign == 2) p.X -= sz.cx / 2;
        C.TextOut(p.X, p.Y, text);
    }

    void DrawArrow(const TrcChartItem& it, TColor P, TColor F, gui::TPenStyle style)
    {
        Flush();
        SetPen(P, style);
        SetFill(F, it.Transp != 0);
        const TPoint a = Point(it.Layer, it.x, it.y), b = Point(it.Layer, it.x2, it.y2);
        if (a == b) {
            Pixel(a, P);
            return;
        }
        C.MoveTo(a.X, a.Y);
        C.LineTo(b.X, b.Y);
        if (it.SizeOrAngle < 1) return;
        constexpr double pi = std::numbers::pi;
        double u;
        if (a.X == b.X) u = b.Y - a.Y < 1 ? 2 * pi : pi;
        else u = std::atan(double(b.Y - a.Y) / (b.X - a.X)) + (b.X < a.X ? 3 * pi / 2 : pi / 2);
        constexpr double half = 0.3490658503988659;
        // A head larger than the drawing area draws as one that size.
        const double H = std::min(double(it.SizeOrAngle), double(PixelLimit));
        auto barb = [&](double w) { return TPoint{b.X - Round(std::sin(w) * H), b.Y + Round(std::cos(w) * H)}; };
        const TPoint b1 = barb(u + half), b2 = barb(u - half);
        if (it.Transp) {
            C.MoveTo(b1.X, b1.Y);
            C.LineTo(b.X, b.Y);
            C.MoveTo(b2.X, b2.Y);
            C.LineTo(b.X, b.Y);
        } else {
            C.Polygon({b, b1, b2});
        }
    }

    TCanvas& C;
    const TItemRenderContext& Ctx;
    TPolylineBuffer Poly;
    std::array<int8_t, kLayers + 1> BoxState{};   // 0 not asked, 1 known, -1 none
    std::array<TDataBox, kLayers + 1> Boxes{};
    TMarkedPoints Marked;
};

} // namespace

void RenderItems(gui::TCanvas& canvas, const TChartItemStore& items, const TItemRenderContext& ctx)
{
    TItemRenderer(canvas, ctx).Run(items);
}

} // namespace chart
