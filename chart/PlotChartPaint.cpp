// The chart control's painting: the whole-control and plot bitmaps, the
// frame with caption and scales, the plot background, the data renderer
// with grid, items, text labels and plot frame, the cross-hair overlay,
// and the calls by which a program shows its drawing.

#include "chart/PlotChart.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/gui/Controls.h"
#include "platform/gui/Forms.h"
#include "platform/gui/Messages.h"
#include "platform/rtl/Destruction.h"
#include "platform/rtl/ScopeGuard.h"
#include "platform/rtl/Strings.h"

namespace chart {

using gui::TCanvas;
using gui::TPoint;

namespace {
// Splits only on '\n' and always returns at least one line: "" gives {""}, "a\nb" gives {"a",
// "b"}, and a trailing newline adds an empty last line ("a\n" gives {"a", ""}).
std::vector<std::string> SplitLines(const std::string& s)
{
    std::vector<std::string> lines(1);
    for (char c : s) {
        if (c == '\n') lines.emplace_back();
        else lines.back() += c;
    }
    return lines;
}
} // namespace

// ------------------------------------------------------------------ frame

bool TCustomPlotChart::RenderFrameAndScales(TCanvas& canvas)
{
    // The frame goes down first and the scales paint over it. The result is false only when a
    // scale's tick handler or OnScalesRendered has freed the chart.
    RenderFrame(canvas);
    return RenderScales(canvas);
}

void TCustomPlotChart::RenderFrame(TCanvas& canvas)
{
    const int W = Width(), H = Height();
    // Only the chart bitmap's own canvas resizes the bitmap to the control. An export's canvas is
    // painted at the control's size without being resized.
    if (&canvas == FChartBmp->Canvas()) FChartBmp->SetSize(W, H);
    canvas.Pen()->SetMode(gui::TPenMode::pmCopy);
    DrawControlArea(canvas, W, H, FArea.ShadowWidth, FWindColor, FShadowStyle, FShadowColor, FShadowBakColor);

    canvas.Pen()->SetColor(FChartFrameColor);
    canvas.Pen()->SetStyle(gui::TPenStyle::psSolid);
    // A clear brush keeps a box from appearing behind the caption. The solid brush is set back
    // after the caption so that later fills on this canvas are solid.
    canvas.Brush()->SetStyle(gui::TBrushStyle::bsClear);
    AssignCanvasFont(canvas, Font());
    if (!FCaption.empty()) {
        // The width is measured in the control font just assigned. ChartCaptionOrigin uses it to
        // apply the alignment, so the text is then written from a plain left-top origin.
        const int w = canvas.TextWidth(FCaption);
        const TPoint p = ChartCaptionOrigin(FCaptionAnchorHoriz, FCaptionAnchorVert, FCaptionPosX, FCaptionPosY,
                                            FCaptionAlignment, w, W, H, FArea.MarginLeft, FArea.MarginRight,
                                            FArea.MarginTop, FArea.MarginBottom, FArea.ShadowWidth);
        canvas.SetTextAlign(gui::TA_LEFT | gui::TA_TOP);
        canvas.TextOut(p.X, p.Y, FCaption);
    }
    canvas.Brush()->SetStyle(gui::TBrushStyle::bsSolid);
}

// Each scale paints onto the canvas it uses: the chart bitmap's, or an
// export's while the export redirects the scales.  A tick's handler, or
// OnScalesRendered, may free the chart: the render stops there.
bool TCustomPlotChart::RenderScales(TCanvas& canvas)
{
    // The coefficients are worked out before any scale paints, so that every tick uses the current
    // margins and ranges.
    CalcScaleCoefficients();
    const rtl::TFreeWatch alive(this);
    // Scales are painted in this order: the X scales of layers 1..MaxLayers, then the Y scales.
    // The loop checks after each scale whether the chart was freed, and after a free it touches no
    // member.
    for (const auto* scales : {&FScalesX, &FScalesY}) {
        for (int i = 1; i <= MaxLayers; ++i) {
            (*scales)[i]->ForcePaint();
            if (alive.Gone()) return false;
        }
    }
    return FireRenderEvent(OnScalesRendered, canvas, 0, 0);
}

// A render event run from a copy (the handler may free the chart, and the
// event with it); false once the chart is gone.
bool TCustomPlotChart::FireRenderEvent(const TRenderEvent& event, TCanvas& canvas, int top, int left)
{
    // With no handler bound there is nothing that could free the chart, so the answer is true
    // without a check.
    if (!event) return true;
    const rtl::TFreeWatch alive(this);
    // The handler is called through this copy because the event member is freed along with the
    // chart if the handler frees it.
    const TRenderEvent handler = event;
    TCanvas* c = &canvas;
    handler(this, c, top, left);
    return !alive.Gone();
}

// ------------------------------------------------------------- background

void TCustomPlotChart::RenderBackground(TCanvas& canvas, int x0, int y0)
{
    // A printer's plot is one pixel smaller each way than the screen's; it
    // is drawn at that size without resizing the plot bitmap, which keeps
    // the screen's size for the paints and the bitmap exports that follow
    // (also when the print fails half way).
    const bool printer = canvas.IsPrinterCanvas();
    // On screen the plot bitmap is first sized to the plot. Its own width and height then bound
    // the fill. On a printer, the plot size from FArea, kept at zero or more, is used instead.
    if (!printer) ResizeGrafBmp();
    const int GW = printer ? std::max(FArea.PlotWidth(), 0) : FGrafBmp->Width();
    const int GH = printer ? std::max(FArea.PlotHeight(), 0) : FGrafBmp->Height();
    canvas.Pen()->SetStyle(gui::TPenStyle::psSolid);
    canvas.Pen()->SetMode(gui::TPenMode::pmCopy);
    canvas.Brush()->SetStyle(gui::TBrushStyle::bsSolid);
    canvas.Brush()->SetColor(FChartColor);
    canvas.Pen()->SetColor(FChartFrameColor);

    // A named background image replaces the colour fill and the area rectangle. If the image does
    // not load, only the plain plot rectangle is drawn.
    if (!FBackGround->Name().empty()) {
        bool loaded = false;
        try {
            FAuxBmp->LoadFromFile(FBackGround->Name());
            // A file that loads with zero width or height counts as failed, in the same way as a
            // load that throws.
            loaded = FAuxBmp->Width() > 0 && FAuxBmp->Height() > 0;
        } catch (const rtl::Exception&) {
            loaded = false;
        }
        if (!loaded) {
            canvas.Rectangle(x0, y0, x0 + GW, y0 + GH);
            // Not tried again: the name goes without a repaint.
            rtl::TNotifyEvent saved = std::move(FBackGround->OnChange);
            FBackGround->OnChange = nullptr;
            FBackGround->SetName("");
            FBackGround->OnChange = std::move(saved);
            return;
        }
        const int AW = FAuxBmp->Width(), AH = FAuxBmp->Height();
        switch (FBackGround->FillMode()) {
        case TBkgFill::bfSimple:
            // The plot is filled with the chart colour first, so that any part an image smaller
            // than the plot does not cover has a background.
            canvas.Rectangle(0, 0, GW, GH);
            canvas.Draw(0, 0, FAuxBmp.get());
            break;
        case TBkgFill::bfStretch: canvas.StretchDraw(gui::TRect(0, 0, GW, GH), FAuxBmp.get()); break;
        case TBkgFill::bfTile:
            // There are (GW-1)/AW+1 columns and (GH-1)/AH+1 rows, so the tiles reach past the plot
            // edge. For example, GW=250 and AW=100 give 3 columns covering 0..300.
            for (int c = 1; c <= (GW - 1) / AW + 1; ++c)
                for (int r = 0; r <= (GH - 1) / AH; ++r)
                    canvas.StretchDraw(gui::TRect(AW * (c - 1), AH * r, AW * c, AH * (r + 1)), FAuxBmp.get());
            break;
        }
        return;
    }

    // Without an image, the whole plot is filled in the chart colour. The background area is then
    // painted in its own colour over it.
    canvas.Rectangle(x0, y0, x0 + GW, y0 + GH);
    canvas.Brush()->SetColor(FBackGround->AreaColor());
    canvas.Pen()->SetColor(FBackGround->AreaColor());
    // The area corners are given in layer 1's data values and mapped to control pixels. They are
    // then clamped to ±PixelLimit so that far-off values stay within drawable coordinates.
    TPoint a1 = R2M(1, FBackGround->AreaLeft(), FBackGround->AreaTop());
    TPoint a2 = R2M(1, FBackGround->AreaRight(), FBackGround->AreaBottom());
    ClampPixelPair(a1.X, a1.Y);
    ClampPixelPair(a2.X, a2.Y);
    gui::TRect r;
    // BackgroundAreaRect picks the rectangle for the area mode. Nothing is drawn when it returns
    // false. The shift arguments move control pixels onto this canvas.
    if (BackgroundAreaRect(FBackGround->AreaMode(), x0, y0, GW, GH, x0 - FArea.MarginLeft, y0 - FArea.MarginTop,
                           a1.X, a1.Y, a2.X, a2.Y, r))
        canvas.Rectangle(r);
}

// -------------------------------------------------------------------- grid

void TCustomPlotChart::DrawGridOf(TCanvas& canvas, int x0, int y0)
{
    // The grid follows only the active layer's ranges and scale ticks.
    const int layer = FActiveLayer;
    const TScalePropsHoriz& sx = *FScalePropsX[layer];
    const TScalePropsVert& sy = *FScalePropsY[layer];
    // Collects the scale's tick positions in order, from tick 1 to NumTicks.
    auto ticks = [](const TScale& s) {
        std::vector<double> t;
        for (int i = 1; i <= s.NumTicks(); ++i) t.push_back(s.TickPosition(i));
        return t;
    };
    TGridContext g;
    g.Style = FGridStyle;
    g.Color = FGridColor;
    g.ChartColor = FChartColor;
    g.Xs = GridPositions(sx.RangeLow(), sx.RangeHigh(), sx.Logarithmic(), FGridDx, ticks(*FScalesX[layer]));
    g.Ys = GridPositions(sy.RangeLow(), sy.RangeHigh(), sy.Logarithmic(), FGridDy, ticks(*FScalesY[layer]));
    g.XRangeLow = sx.RangeLow();
    g.XRangeHigh = sx.RangeHigh();
    g.YRangeLow = sy.RangeLow();
    g.YRangeHigh = sy.RangeHigh();
    // Map gives control pixels. The shifts move these onto this canvas: with MarginLeft 40 and x0
    // 0, ShiftX is -40.
    g.Map = [this, layer](double x, double y) { return R2M(layer, x, y); };
    g.ShiftX = x0 - FArea.MarginLeft;
    g.ShiftY = y0 - FArea.MarginTop;
    DrawGrid(canvas, g);
}

// ------------------------------------------------------------ data render

void TCustomPlotChart::RenderData(TCanvas& canvas, int x0, int y0, bool blackAndWhite, int skipGrid)
{
    // Each handler and the item draw's pump may free the chart, and the
    // canvas with it: the render stops there.
    const TColor brush = canvas.Brush()->Color(), pen = canvas.Pen()->Color();
    // The handler is given the offset from canvas to control pixels. Paint draws at (0, 0), so it
    // passes the top and left margins.
    if (!FireRenderEvent(OnBeforeRenderData, canvas, FArea.MarginTop - y0, FArea.MarginLeft - x0)) return;
    canvas.Brush()->SetColor(brush);
    canvas.Pen()->SetColor(pen);

    // A nonzero skipGrid leaves the grid out. ShowGrafNewOnly passes the index of the last item
    // shown, so it redraws the grid only when that index is 0 or below.
    if (FGridStyle != GridStyleType::gsNone && skipGrid == 0) DrawGridOf(canvas, x0, y0);

    TItemRenderContext ctx;
    ctx.Map = [this](int layer, double x, double y) { return R2M(layer, x, y); };
    // A layer outside 1..MaxLayers is hidden before the bit set is tested.
    ctx.LayerVisible = [this](int layer) { return layer >= 1 && layer <= MaxLayers && FLayerVisib.test(layer); };
    ctx.ClassVisible = [this](uint8_t cls) { return FItClassVisib.test(cls); };
    ctx.X0 = x0;
    ctx.Y0 = y0;
    ctx.MarginLeft = FArea.MarginLeft;
    ctx.MarginTop = FArea.MarginTop;
    ctx.BlackAndWhite = blackAndWhite;
    ctx.LineWidth = FLineWidth;
    ctx.ChartColor = FChartColor;
    ctx.TextFontStyle = FTextFontStyle;
    ctx.TextBkStyle = FTextBkStyle;
    ctx.TextBkColor = FTextBkColor;
    ctx.OnPolyline = OnPolylineDrawn;
    // The rectangle is one pixel wider and taller than the plot, so that pixels on the frame line
    // at x0+PW and y0+PH still count as visible.
    ctx.Visible = gui::TRect(x0, y0, x0 + FArea.PlotWidth() + 1, y0 + FArea.PlotHeight() + 1);
    // Turns a pixel rectangle into the data ranges it covers on the clamped layer, one axis at a
    // time. The result is false if either axis fails.
    ctx.DataBox = [this](int layer, const gui::TRect& px, TDataBox& box) {
        layer = ClampLayer(layer);
        const TScalePropsHoriz& x = *FScalePropsX[layer];
        const TScalePropsVert& y = *FScalePropsY[layer];
        return AxisValuesWithin(FCx[layer], FArea, true, x.Logarithmic(), x.RangeLow(), x.RangeHigh(), px.Left,
                                px.Right, box.XLo, box.XHi) &&
               AxisValuesWithin(FCy[layer], FArea, false, y.Logarithmic(), y.RangeLow(), y.RangeHigh(), px.Top,
                                px.Bottom, box.YLo, box.YHi);
    };
    const rtl::TFreeWatch alive(this);
    DrawItems(canvas, ctx);
    if (alive.Gone()) return;

    DrawTextLabels(canvas, x0, y0);

    if (!FireRenderEvent(OnDataRendered, canvas, FArea.MarginTop - y0, FArea.MarginLeft - x0)) return;

    const int PW = FArea.PlotWidth(), PH = FArea.PlotHeight();
    canvas.Pen()->SetColor(FChartFrameColor);
    canvas.Pen()->SetStyle(gui::TPenStyle::psSolid);
    // The plot frame is drawn last, so that items and labels never cover it. The closed polyline
    // goes back to its start corner.
    canvas.Polyline({{x0, y0}, {x0 + PW, y0}, {x0 + PW, y0 + PH}, {x0, y0 + PH}, {x0, y0}});
}

// The items onto canvas.  The outermost draw may be stopped: it lets the
// message loop run now and then, and a paint asked for meanwhile leaves the
// picture to it.
void TCustomPlotChart::DrawItems(TCanvas& canvas, TItemRenderContext& ctx)
{
    // A draw started while another one runs renders the items directly. It leaves the outer draw's
    // flag, stop state and Escape baseline as they are.
    if (FDrawing) {
        RenderItems(canvas, FItems, ctx);
        return;
    }
    // The message loop let run meanwhile may free the chart (its window
    // closed): the flag is cleared only on a chart that is still there.
    const rtl::TFreeWatch alive(this);
    FDrawing = true;
    // The guard clears FDrawing on every exit, including an exception from RenderItems.
    auto drawn = rtl::OnScopeExit([this, &alive] {
        if (!alive.Gone()) FDrawing = false;
    });
    FStopDrawing = false;
    // The current Escape count is taken as a baseline, so that only presses made during this draw
    // stop it.
    FEscapesBeforeDrawing = gui::KeyPressCount(gui::VK_ESCAPE);
    // RenderItems polls this now and then. A false result ends the drawing of items.
    ctx.KeepDrawing = [this, &ctx] { return KeepDrawing(ctx); };
    RenderItems(canvas, FItems, ctx);
}

bool TCustomPlotChart::KeepDrawing(TItemRenderContext& ctx)
{
    const rtl::TFreeWatch alive(this);
    // Messages are pumped only while an application object exists and is not terminating. A chart
    // freed meanwhile marks the context as abandoned and stops the draw.
    if (gui::Application && !gui::Application->Terminated()) gui::Application->ProcessMessages();
    if (alive.Gone()) {
        ctx.Abandoned = true;
        return false;
    }
    // Any Escape press since the draw began stops it for good, as does FStopDrawing being set from
    // elsewhere, for instance by ClearGraf.
    if (gui::KeyPressCount(gui::VK_ESCAPE) != FEscapesBeforeDrawing) FStopDrawing = true;
    return !FStopDrawing;
}

void TCustomPlotChart::DrawTextLabels(TCanvas& canvas, int x0, int y0)
{
    // Labels are drawn from the highest number down, so label 1 ends up on top.
    for (int i = MaxTextLabels; i >= 1; --i) {
        const TTextLabel& l = *FTextLabels[i];
        if (l.Mode() == TTxtLblMode::tlOff || !l.Visible()) continue;
        if (!FLayerVisib.test(static_cast<std::size_t>(l.Layer()))) continue;
        const TPoint anchor = LabelAnchor(l);
        int x = anchor.X, y = anchor.Y;
        // The anchor is a control pixel; the canvas puts the plot's corner at (x0, y0).
        x += x0 - FArea.MarginLeft;
        y += y0 - FArea.MarginTop;

        AssignCanvasFont(canvas, l.Font());
        canvas.Pen()->SetColor(l.ColorBorder());
        canvas.Pen()->SetStyle(gui::TPenStyle::psSolid);
        canvas.Brush()->SetColor(l.ColorBkg());
        canvas.Brush()->SetStyle(l.Transparent() ? gui::TBrushStyle::bsClear : gui::TBrushStyle::bsSolid);

        const std::vector<std::string> lines = SplitLines(l.Caption());
        const int n = static_cast<int>(lines.size());
        int M = 0;
        for (const std::string& s : lines) M = std::max(M, canvas.TextWidth(s));
        // If every line measures zero, the whole caption is measured instead.
        if (M == 0) M = canvas.TextWidth(l.Caption());
        const int h = canvas.TextHeight(l.Caption());
        // After this step y is the bottom of the text block. For h=16 and 3 lines, vaTop adds 48
        // and vaCenter adds 24.
        switch (l.VerticalAlignment()) {
        case TVerticalAlignment::vaTop: y += h * n; break;
        case TVerticalAlignment::vaCenter: y += h * n / 2; break;
        case TVerticalAlignment::vaBottom: break;
        }
        // After this step x is the block's left edge, for a block M pixels wide.
        if (l.Alignment() == gui::TAlignment::taRightJustify) x -= M;
        else if (l.Alignment() == gui::TAlignment::taCenter) x -= M / 2;

        // The box pads the block by 4 pixels on each side and by 2 pixels above and below.
        const gui::TRect box(x - 4, y - h * n - 2, x + M + 4, y + 2);
        switch (l.Mode()) {
        // An opaque simple label fills its box with the border pen in the background colour, so no
        // border shows.
        case TTxtLblMode::tlsimple:
            if (!l.Transparent()) {
                canvas.Pen()->SetColor(l.ColorBkg());
                canvas.Rectangle(box);
            }
            break;
        case TTxtLblMode::tlBox: canvas.Rectangle(box); break;
        // The underline runs along the block's bottom edge at y, across the widest line.
        case TTxtLblMode::tlUnderline:
            if (!l.Transparent()) {
                canvas.Pen()->SetColor(l.ColorBkg());
                canvas.Rectangle(box);
            }
            canvas.Pen()->SetColor(l.ColorBorder());
            canvas.MoveTo(x, y);
            canvas.LineTo(x + M, y);
            break;
        case TTxtLblMode::tlShadow: {
            // The label's own brush style is kept so that the box over the solid shadow stays
            // clear when the label is transparent.
            const auto style = canvas.Brush()->Style();
            canvas.Pen()->SetColor(l.ColorShadow());
            canvas.Brush()->SetColor(l.ColorShadow());
            canvas.Brush()->SetStyle(gui::TBrushStyle::bsSolid);
            // An offset beyond the pixel limit puts the shadow out of sight all the same.
            const int dx = std::clamp(l.ShadowDx(), -PixelLimit, PixelLimit);
            const int dy = std::clamp(l.ShadowDy(), -PixelLimit, PixelLimit);
            canvas.Rectangle(box.Left + dx, box.Top + dy, box.Right + dx, box.Bottom + dy);
            canvas.Pen()->SetColor(l.ColorBorder());
            canvas.Brush()->SetColor(l.ColorBkg());
            canvas.Brush()->SetStyle(style);
            canvas.Rectangle(box);
            break;
        }
        case TTxtLblMode::tlOff: break;
        }
        // The text is written with a clear brush, so the box painted under it stays visible.
        canvas.Brush()->SetStyle(gui::TBrushStyle::bsClear);
        canvas.SetTextAlign(gui::TA_LEFT | gui::TA_TOP);
        for (int k = 0; k < n; ++k) {
            const int w = canvas.TextWidth(lines[static_cast<std::size_t>(k)]);
            int t = 0;
            if (l.Alignment() == gui::TAlignment::taRightJustify) t = M - w;
            else if (l.Alignment() == gui::TAlignment::taCenter) t = (M - w) / 2;
            // Line k's top lies at y - h*(n-k). With n=3 and h=16, the lines start at y-48, y-32
            // and y-16.
            canvas.TextOut(x + t, y - h * (n - k), lines[static_cast<std::size_t>(k)]);
        }
        canvas.Brush()->SetStyle(gui::TBrushStyle::bsSolid);
    }
}

// ------------------------------------------------------------ cross-hairs

void TCustomPlotChart::DrawCrossHairs(TCanvas& canvas, int a, int b)
{
    bool any = false;
    // With every cross-hair off, the canvas is left untouched.
    for (int i = 1; i <= MaxCrossHairs; ++i) any = any || FCrossHairs[i]->Mode() != TCrossHMode::chOff;
    if (!any) return;
    // Pen colour, width and style are saved here and set back at the end. The brush colour set
    // inside the loop is not set back.
    const TColor penColor = canvas.Pen()->Color();
    const int penWidth = canvas.Pen()->Width();
    const gui::TPenStyle penStyle = canvas.Pen()->Style();
    const int W = Width(), H = Height();
    const int L = FArea.MarginLeft, R = FArea.MarginRight, T = FArea.MarginTop, B = FArea.MarginBottom;
    const int S = FArea.ShadowWidth;
    for (int i = 1; i <= MaxCrossHairs; ++i) {
        const TCrossHair& ch = *FCrossHairs[i];
        if (ch.Mode() == TCrossHMode::chOff) continue;
        // Each cross-hair maps through its own layer to control pixels. a and b are then
        // subtracted to move it onto this canvas.
        const TPoint c = R2M(ch.Layer(), ch.PosX(), ch.PosY());
        canvas.Pen()->SetColor(ch.Color());
        canvas.Pen()->SetWidth(ch.LineWid());
        canvas.Pen()->SetStyle(ch.LineType());
        canvas.Brush()->SetColor(FChartColor);
        // e is half the line width. A line is drawn only when its position lies more than e pixels
        // inside the plot margins: T=30 and width 3 need c.Y > 31.
        const int e = ch.LineWid() / 2;
        if ((ch.Mode() == TCrossHMode::chHoriz || ch.Mode() == TCrossHMode::chBoth) && T + e < c.Y &&
            c.Y < H - B - S - e) {
            canvas.MoveTo(L + e + 1 - a, c.Y - b);
            canvas.LineTo(W - R - S - ch.LineWid() / 2 - a, c.Y - b);
        }
        if ((ch.Mode() == TCrossHMode::chVert || ch.Mode() == TCrossHMode::chBoth) && L + e < c.X &&
            c.X < W - R - S - e) {
            canvas.MoveTo(c.X - a, T + e + 1 - b);
            canvas.LineTo(c.X - a, H - B - S - ch.LineWid() / 2 - b);
        }
    }
    canvas.Pen()->SetColor(penColor);
    canvas.Pen()->SetWidth(penWidth);
    canvas.Pen()->SetStyle(penStyle);
}

void TCustomPlotChart::CrossHairSetPos(int chnum, double x, double y)
{
    // CrossHair gives null for a number it does not accept, and then nothing changes.
    TCrossHair* ch = CrossHair(chnum);
    if (!ch) return;
    // OnChange is held off across both coordinates, so no change event is raised for them. The
    // redraw below is the only one.
    rtl::TNotifyEvent saved = std::move(ch->OnChange);
    ch->OnChange = nullptr;
    ch->SetPosX(x);
    ch->SetPosY(y);
    ch->OnChange = std::move(saved);
    if (ch->Mode() == TCrossHMode::chOff) return;
    // Copying the stored plot picture back first erases the old lines. The whole chart bitmap then
    // goes to the control.
    FChartBmp->Canvas()->Draw(FArea.MarginLeft, FArea.MarginTop, FGrafBmp.get());
    DrawCrossHairs(*FChartBmp->Canvas(), 0, 0);
    CopyToControl(*FChartBmp, 0, 0);
}

void TCustomPlotChart::CrossHairSetup(int chnum, TColor color, TCrossHMode mode, gui::TPenStyle lineType,
                                      int lineWidth)
{
    TCrossHair* ch = CrossHair(chnum);
    if (!ch) return;
    rtl::TNotifyEvent saved = std::move(ch->OnChange);
    ch->OnChange = nullptr;
    ch->SetColor(color);
    ch->SetMode(mode);
    ch->SetLineType(lineType);
    ch->SetLineWid(lineWidth);
    ch->OnChange = std::move(saved);
    // Unlike CrossHairSetPos, this redraws even when the mode is off, so switching a cross-hair
    // off removes its lines.
    FChartBmp->Canvas()->Draw(FArea.MarginLeft, FArea.MarginTop, FGrafBmp.get());
    DrawCrossHairs(*FChartBmp->Canvas(), 0, 0);
    CopyToControl(*FChartBmp, 0, 0);
}

// ------------------------------------------------------------------ paint

void TCustomPlotChart::CopyToControl(gui::TBitmap& bmp, int x, int y)
{
    // Without a parent the control is not drawn to. The bitmaps still hold the picture.
    if (Parent()) Canvas()->Draw(x, y, &bmp);
}

void TCustomPlotChart::Paint()
{
    if (!Visible() && !IsDesigning()) return;
    // While an item draw is pumping messages, a paint returns at once and leaves the picture to
    // that draw.
    if (IsLoading() || FSuppressPaint || !FConstructed || FDrawing) return;
    FWindowRects.clear();   // a fresh picture has no window rectangles
    // The order is: frame and scales into the chart bitmap, background and data into the plot
    // bitmap, the plot bitmap at the margins, cross-hairs over it, then the whole bitmap to the
    // control.
    if (!RenderFrameAndScales(*FChartBmp->Canvas())) return;
    RenderBackground(*FGrafBmp->Canvas(), 0, 0);
    const rtl::TFreeWatch alive(this);
    RenderData(*FGrafBmp->Canvas(), 0, 0, false, 0);
    if (alive.Gone()) return;
    FChartBmp->Canvas()->Draw(FArea.MarginLeft, FArea.MarginTop, FGrafBmp.get());
    DrawCrossHairs(*FChartBmp->Canvas(), 0, 0);
    CopyToControl(*FChartBmp, 0, 0);
}

// The stored plot picture onto the chart bitmap, the cross-hairs over it
// there, and the plot part onto the control.  The cross-hairs never go into
// the stored picture, so moving one later leaves no trace of it behind.
void TCustomPlotChart::ShowPlotWithCrossHairs()
{
    FChartBmp->Canvas()->Draw(FArea.MarginLeft, FArea.MarginTop, FGrafBmp.get());
    DrawCrossHairs(*FChartBmp->Canvas(), 0, 0);
    // Only the plot rectangle is copied to the control. The frame and scales already shown there
    // are left alone.
    if (!Parent()) return;
    const gui::TRect plot(FArea.MarginLeft, FArea.MarginTop, FArea.MarginLeft + FGrafBmp->Width(),
                          FArea.MarginTop + FGrafBmp->Height());
    Canvas()->CopyRect(plot, FChartBmp->Canvas(), plot);
}

void TCustomPlotChart::ShowGraf()
{
    if (Visible()) {
        // Marks every item as shown. With no items the mark becomes -1.
        FItems.SetLastElemOnShow(FItems.NumItems() - 1);
        // With AutoRedraw, only the plot is rendered again and the frame and scales stay. Without
        // it, the whole control is repainted through Paint.
        if (FAutoRedraw) {
            if (!FSuppressPaint && FConstructed && !IsLoading() && !FDrawing) {
                RenderBackground(*FGrafBmp->Canvas(), 0, 0);
                const rtl::TFreeWatch alive(this);
                RenderData(*FGrafBmp->Canvas(), 0, 0, false, 0);
                if (alive.Gone()) return;
                ShowPlotWithCrossHairs();
            }
        } else {
            Paint();
        }
    }
    // The linked charts are repainted: the chart whose data this one uses, that chart's other
    // users, and this chart's own users. Each one is repainted only if AutoRedraw is on or it is
    // being designed.
    auto repaint = [](TCustomPlotChart* c) {
        if (c && (c->FAutoRedraw || c->IsDesigning())) c->Paint();
    };
    if (FUseDataOf) {
        repaint(FUseDataOf);
        for (TCustomPlotChart* u : FUseDataOf->FDataUsers)
            if (u != this) repaint(u);
    }
    for (TCustomPlotChart* u : FDataUsers) repaint(u);
}

void TCustomPlotChart::ShowGrafNewOnly()
{
    if (!Visible()) return;
    const int last = FItems.LastElemOnShow();
    if (!FSuppressPaint && FConstructed && !IsLoading() && !FDrawing) {
        const rtl::TFreeWatch alive(this);
        // The background is not redrawn, so the render goes over the existing plot picture. A mark
        // of -1 becomes 0, which also redraws the grid.
        RenderData(*FGrafBmp->Canvas(), 0, 0, false, last < 0 ? 0 : last);
        if (alive.Gone()) return;
        ShowPlotWithCrossHairs();
    }
    // The mark moves on even when the render was skipped, so items added meanwhile count as shown.
    FItems.SetLastElemOnShow(FItems.NumItems() - 1);
}

void TCustomPlotChart::ClearGraf()
{
    FStopDrawing = true;   // a draw in progress has nothing left to draw
    // The plot bitmap is cleared to the background but not copied to the control. The next show
    // does that.
    RenderBackground(*FGrafBmp->Canvas(), 0, 0);
    FItems.Clear();
    FItems.SetLastElemOnShow(0);
}

} // namespace chart
