// The chart control's coordinates: coefficients of the 16 layers, the
// conversions, ranges with joint layers and confinement, automatic and
// equal ranges, the zoom history, isometric mode, margins and the
// placement of the scale controls.

#include "chart/PlotChart.h"
#include "platform/rtl/ScopeGuard.h"

#include <algorithm>
#include <cmath>

namespace chart {

// ------------------------------------------------------------ coefficients

void TCustomPlotChart::CalcScaleCoefficients()
{
    // Skipped while loading. The area size is refreshed from the control before each layer's X and
    // Y coefficients are computed, so R2M and M2R convert with the ranges and size current at the
    // last call; every range or margin change ends here.
    if (IsLoading()) return;
    FArea.Width = Width();
    FArea.Height = Height();
    for (int i = 1; i <= MaxLayers; ++i) {
        const TScalePropsHoriz& x = *FScalePropsX[i];
        const TScalePropsVert& y = *FScalePropsY[i];
        FCx[i] = CalcAxisCoefficients(FArea, true, x.RangeLow(), x.RangeHigh(), x.Logarithmic());
        FCy[i] = CalcAxisCoefficients(FArea, false, y.RangeLow(), y.RangeHigh(), y.Logarithmic());
    }
}

void TCustomPlotChart::R2M(int layer, double xin, double yin, int& xout, int& yout) const
{
    // Each conversion reads the coefficients stored by CalcScaleCoefficients together with the
    // layer's current limits and logarithmic flag, so a range changed since that call is not yet
    // reflected.
    layer = ClampLayer(layer);
    const TScalePropsHoriz& x = *FScalePropsX[layer];
    const TScalePropsVert& y = *FScalePropsY[layer];
    xout = AxisValueToPixel(FCx[layer], FArea, true, x.Logarithmic(), xin, x.RangeLow(), x.RangeHigh());
    yout = AxisValueToPixel(FCy[layer], FArea, false, y.Logarithmic(), yin, y.RangeLow(), y.RangeHigh());
}

gui::TPoint TCustomPlotChart::R2M(int layer, double x, double y) const
{
    gui::TPoint p;
    R2M(layer, x, y, p.X, p.Y);
    return p;
}

void TCustomPlotChart::M2R(int layer, int xin, int yin, double& xout, double& yout) const
{
    layer = ClampLayer(layer);
    const TScalePropsHoriz& x = *FScalePropsX[layer];
    const TScalePropsVert& y = *FScalePropsY[layer];
    xout = AxisPixelToValue(FCx[layer], x.Logarithmic(), xin, x.RangeLow(), x.RangeHigh());
    yout = AxisPixelToValue(FCy[layer], y.Logarithmic(), yin, y.RangeLow(), y.RangeHigh());
}

int TCustomPlotChart::FindNearestItemScreen(double mx, double my, TrcItem itemID, uint8_t classNumber,
                                            double& dist) const
{
    // Distances are measured in pixels of the active layer: the given chart position and every
    // item point pass through R2M, so the nearest item is the nearest on screen, not in chart
    // units.
    const int layer = FActiveLayer;
    const gui::TPoint m = R2M(layer, mx, my);
    return FItems.FindNearestItemMapped(
        m.X, m.Y, itemID, classNumber,
        [this, layer](double x, double y, double& px, double& py) {
            const gui::TPoint p = R2M(layer, x, y);
            px = p.X;
            py = p.Y;
        },
        dist);
}

// ------------------------------------------------------------------ ranges

TLayerRange TCustomPlotChart::LayerRange(int layer) const
{
    layer = ClampLayer(layer);
    return {FScalePropsX[layer]->RangeLow(), FScalePropsX[layer]->RangeHigh(), FScalePropsY[layer]->RangeLow(),
            FScalePropsY[layer]->RangeHigh()};
}

void TCustomPlotChart::GetLayerRange(int layer, double& xLo, double& yLo, double& xHi, double& yHi) const
{
    const TLayerRange r = LayerRange(layer);
    xLo = r.XLo;
    xHi = r.XHi;
    yLo = r.YLo;
    yHi = r.YHi;
}

namespace {

// Stores a limit pair into scale properties without their change notice,
// as the range setters do; false when the range is refused.
bool StoreRange(TScaleProps& p, double lo, double hi)
{
    // Written as "not at least MinRange" so that a limit that is not a
    // number, which gives no width, is refused like a narrow range.
    if (!(std::fabs(lo - hi) >= p.MinRange())) return false;
    // On a logarithmic axis a limit below 1e-100 is skipped and the old one kept; for example lo
    // -5, hi 100 stores only the high limit 100. With both skipped the axis is refused.
    const bool logarithmic = p.Logarithmic();
    const bool storeLo = !logarithmic || lo >= 1e-100;
    const bool storeHi = !logarithmic || hi >= 1e-100;
    if (!storeLo && !storeHi) return false;
    // The change notice, which the chart handles by redrawing, is taken off while both limits are
    // set and put back after, so storing a range raises no notice.
    rtl::TNotifyEvent saved = std::move(p.OnChange);
    p.OnChange = nullptr;
    // Once the low limit is in place the high one is at least MinRange
    // away from it, so the setters keep both as given.
    if (storeLo) p.SetRangeLow(lo);
    if (storeHi) p.SetRangeHigh(hi);
    p.OnChange = std::move(saved);
    return true;
}

} // namespace

void TCustomPlotChart::ApplyLayerRange(int layer, bool pushHistory, bool confine, double xLo, double yLo,
                                       double xHi, double yHi)
{
    layer = ClampLayer(layer);
    // Confinement applies only when asked and when some limit of FZoomRange is non-zero; all four
    // at zero means no confinement.
    if (confine && (FZoomRange[0] != 0 || FZoomRange[1] != 0 || FZoomRange[2] != 0 || FZoomRange[3] != 0)) {
        // While panning both ways, or along one axis, the keep flag for that axis is passed to
        // ConfineAxisRange so the range is moved into the confinement as a whole instead of being
        // cut.
        const bool keepW = FMouseAction == TMouseActMode::maPan || FMouseAction == TMouseActMode::maPanHoriz;
        const bool keepH = FMouseAction == TMouseActMode::maPan || FMouseAction == TMouseActMode::maPanVert;
        ConfineAxisRange(xLo, xHi, static_cast<double>(FZoomRange[0]), static_cast<double>(FZoomRange[2]), keepW);
        ConfineAxisRange(yLo, yHi, static_cast<double>(FZoomRange[1]), static_cast<double>(FZoomRange[3]), keepH);
    }
    // Each axis is stored on its own; a refused axis keeps its previous limits while the other may
    // still change.
    const bool storedX = StoreRange(*FScalePropsX[layer], xLo, xHi);
    const bool storedY = StoreRange(*FScalePropsY[layer], yLo, yHi);
    // The scale controls receive the stored limits before the coefficients are recomputed, so
    // scales and drawing agree.
    SyncScale(layer, true);
    SyncScale(layer, false);
    // A history entry is added only when at least one axis was accepted.
    if (pushHistory && (storedX || storedY)) PushZoomHistory();
    CalcScaleCoefficients();
}

void TCustomPlotChart::ApplyJointRange(int layer, bool pushHistory, bool confine, double xLo, double yLo,
                                       double xHi, double yHi)
{
    layer = ClampLayer(layer);
    // Painting is held off for the whole propagation; the scope guard restores the previous state
    // if a call raises.
    const bool saved = FSuppressPaint;
    auto restore = rtl::OnScopeExit([this, saved] { FSuppressPaint = saved; });
    FSuppressPaint = true;
    const int xCtl = FJointLayers->XControlledBy(layer), yCtl = FJointLayers->YControlledBy(layer);
    // A layer whose X range is controlled by another layer takes that layer's limits instead of
    // the requested ones, so a joined axis cannot move on its own; the check against 1 skips the 0
    // returned for a bad index.
    if (xCtl != layer && xCtl >= 1) {
        xLo = FScalePropsX[xCtl]->RangeLow();
        xHi = FScalePropsX[xCtl]->RangeHigh();
    }
    if (yCtl != layer && yCtl >= 1) {
        yLo = FScalePropsY[yCtl]->RangeLow();
        yHi = FScalePropsY[yCtl]->RangeHigh();
    }
    ApplyLayerRange(layer, pushHistory, confine, xLo, yLo, xHi, yHi);
    // Every other layer joined to this one on either axis gets its ranges from its controllers.
    // Example: layer 3 with X controlled by 1 and Y by itself takes X from layer 1 and keeps its
    // own Y. Confinement is off, as the controller's range was already confined.
    for (int i = 1; i <= MaxLayers; ++i) {
        if (i == layer) continue;
        const int xi = FJointLayers->XControlledBy(i), yi = FJointLayers->YControlledBy(i);
        if (xi != layer && yi != layer) continue;
        const TLayerRange rx = LayerRange(xi), ry = LayerRange(yi);
        ApplyLayerRange(i, pushHistory, false, rx.XLo, ry.YLo, rx.XHi, ry.YHi);
    }
    // Unlike the guard, this call repaints when painting was allowed before.
    SetSuppressPaint(saved);   // repaints when painting was allowed
}

void TCustomPlotChart::SetRange(int layer, long double xLo, long double yLo, long double xHi, long double yHi)
{
    // NaN and infinite limits are refused: the ranges stay as they were.
    for (long double v : {xLo, yLo, xHi, yHi})
        if (!std::isfinite(v)) return;
    // Layer 0 sets every layer 1..MaxLayers; any other index sets one layer.
    const int first = layer == 0 ? 1 : ClampLayer(layer), last = layer == 0 ? MaxLayers : first;
    for (int i = first; i <= last; ++i) {
        long double xl = xLo, xh = xHi, yl = yLo, yh = yHi;
        const TScalePropsHoriz& sx = *FScalePropsX[i];
        const TScalePropsVert& sy = *FScalePropsY[i];
        // Equal limits are widened. Logarithmic: 5 becomes 4.545..5.5. Linear with MinRange 1e-10:
        // 2 becomes 2 - 5e-11 .. 2 + 5e-11.
        if (xl == xh) {
            if (sx.Logarithmic()) {
                xh *= 1.1L;
                xl /= 1.1L;
            } else {
                xh += sx.MinRange() / 2;
                xl -= sx.MinRange() / 2;
            }
        }
        if (yl == yh) {
            if (sy.Logarithmic()) {
                yh *= 1.1L;
                yl /= 1.1L;
            } else {
                yh += sy.MinRange() / 2;
                yl -= sy.MinRange() / 2;
            }
        }
        // In isometric mode the Y high limit is derived from the X width and the isometric factor,
        // keeping the Y low limit.
        if (FIsometric) yh = yl + (xh - xl) * IsometricFactor();
        // Each layer goes through the joint setter, so joined layers follow and a history entry is
        // recorded.
        ApplyJointRange(i, true, false, static_cast<double>(xl), static_cast<double>(yl),
                        static_cast<double>(xh), static_cast<double>(yh));
    }
    RepaintIfAutoRedraw();
}

TLayerRange TCustomPlotChart::AutoRangeOf(int layer, double margin, double minRange) const
{
    // The range is found from the stored items of the layer, taking each axis' logarithmic setting
    // into account.
    return AutoRangeOfLayer(FItems, layer, FScalePropsX[layer]->Logarithmic(), FScalePropsY[layer]->Logarithmic(),
                            margin, minRange);
}

void TCustomPlotChart::AutoRange(int layer, double margin, double minRange)
{
    const int first = layer == 0 ? 1 : ClampLayer(layer), last = layer == 0 ? MaxLayers : first;
    for (int i = first; i <= last; ++i) {
        TLayerRange r = AutoRangeOf(i, margin, minRange);
        if (FIsometric) {
            // The isometric height comes from the automatic X width, as in SetRange.
            const double h = (r.XHi - r.XLo) * IsometricFactor();
            const double y0 = r.YLo;
            r.YLo = y0 - h / 2;
            r.YHi = y0 + h / 2;
        }
        ApplyJointRange(i, true, false, r.XLo, r.YLo, r.XHi, r.YHi);
    }
    RepaintIfAutoRedraw();
}

void TCustomPlotChart::AutoRangeXOnly(int layer, double margin, double minRange)
{
    AutoRangeAxes(layer, margin, minRange, true, false);
}

void TCustomPlotChart::AutoRangeYOnly(int layer, double margin, double minRange)
{
    AutoRangeAxes(layer, margin, minRange, false, true);
}

// One axis automatic, the other kept as it is.
void TCustomPlotChart::AutoRangeAxes(int layer, double margin, double minRange, bool x, bool y)
{
    // Isometric mode is switched off directly, without SetIsometric's recompute, since only one
    // axis follows the items and Y would no longer be tied to X.
    FIsometric = false;
    const int first = layer == 0 ? 1 : ClampLayer(layer), last = layer == 0 ? MaxLayers : first;
    for (int i = first; i <= last; ++i) {
        // The other axis is passed back as it currently stands.
        const TLayerRange a = AutoRangeOf(i, margin, minRange), cur = LayerRange(i);
        ApplyJointRange(i, true, false, x ? a.XLo : cur.XLo, y ? a.YLo : cur.YLo, x ? a.XHi : cur.XHi,
                        y ? a.YHi : cur.YHi);
    }
    RepaintIfAutoRedraw();
}

// Bits are indexed by layer number 1..16; bit 0 is never read.
void TCustomPlotChart::SetEqualRange(std::bitset<17> layers) { EqualRanges(layers, true, true); }
void TCustomPlotChart::SetEqualRangeXOnly(std::bitset<17> layers) { EqualRanges(layers, true, false); }
void TCustomPlotChart::SetEqualRangeYOnly(std::bitset<17> layers) { EqualRanges(layers, false, true); }

// The layers of the set get the union of their ranges on the unified axes
// and keep their own on the others.  No repaint of its own: the joint
// range setters repaint.
void TCustomPlotChart::EqualRanges(std::bitset<17> layers, bool x, bool y)
{
    // The start values are replaced by the first layer in the set; with an empty set no range is
    // set at all.
    double xLo = 1.7e308, xHi = -1.7e308, yLo = 1.7e308, yHi = -1.7e308;
    for (int i = 1; i <= MaxLayers; ++i) {
        if (!layers.test(static_cast<std::size_t>(i))) continue;
        const TLayerRange r = LayerRange(i);
        xLo = std::min(xLo, r.XLo);
        xHi = std::max(xHi, r.XHi);
        yLo = std::min(yLo, r.YLo);
        yHi = std::max(yHi, r.YHi);
    }
    // Auto-redraw is off during the loop and restored on exit, so SetRange does not repaint once
    // per layer.
    rtl::TRestoreOnExit quiet(FAutoRedraw, false);
    for (int i = 1; i <= MaxLayers; ++i) {
        if (!layers.test(static_cast<std::size_t>(i))) continue;
        const TLayerRange r = LayerRange(i);
        // Going through SetRange widens equal limits, keeps isometric mode and moves joined
        // layers.
        SetRange(i, x ? xLo : r.XLo, y ? yLo : r.YLo, x ? xHi : r.XHi, y ? yHi : r.YHi);
    }
}

void TCustomPlotChart::ConfineZoomRange(double xLo, double yLo, double xHi, double yHi)
{
    // Stored as X low, Y low, X high, Y high, matching the indexes ApplyLayerRange reads: 0 and 2
    // for X, 1 and 3 for Y.
    FZoomRange[0] = xLo;
    FZoomRange[1] = yLo;
    FZoomRange[2] = xHi;
    FZoomRange[3] = yHi;
}

// ------------------------------------------------------------ zoom history

void TCustomPlotChart::PushZoomHistory()
{
    // Nothing is recorded while loading. The snapshot is indexed by layer number, with entry 0
    // unused.
    if (IsLoading()) return;
    std::array<TLayerRange, 17> ranges{};
    for (int i = 1; i <= MaxLayers; ++i) ranges[i] = LayerRange(i);
    FZoom.Push(ranges);
}

void TCustomPlotChart::ClearZoomHistory()
{
    FZoom.Clear();
    // After clearing, the current ranges become the only entry.
    PushZoomHistory();
}

void TCustomPlotChart::ZoomHistory(int index)
{
    // Indexes -15..0 are accepted; any other index does nothing.
    if (index < -15 || index > 0) return;
    std::array<TLayerRange, 17> entries{};
    std::bitset<17> written;
    // Layers for which FZoom has no entry are marked unwritten and keep their current range.
    for (int i = 1; i <= MaxLayers; ++i) written.set(i, FZoom.Entry(index, i, entries[i]));
    for (int i = 1; i <= MaxLayers; ++i) {
        if (!written.test(i)) continue;
        const TLayerRange& r = entries[i];
        // No history push here, so stepping back does not add an entry; joined layers follow
        // through the joint setter.
        ApplyJointRange(i, false, false, r.XLo, r.YLo, r.XHi, r.YHi);
    }
    Paint();
}

// ------------------------------------------------------------- isometric

double TCustomPlotChart::IsometricFactor() const
{
    // Adding 1 turns pixel extents into counts and keeps the ratio finite when the plot area is
    // empty. Example: extents 399 and 199 give 400 and 200, a factor of 0.5 * FYAsp / FXAsp.
    const double pw = std::max(FArea.PlotWidth(), 0) + 1, ph = std::max(FArea.PlotHeight(), 0) + 1;
    return ph / pw * FYAsp / FXAsp;
}

void TCustomPlotChart::RecomputeIsometricRanges(bool throughSetters)
{
    const double f = IsometricFactor();
    for (int i = 1; i <= MaxLayers; ++i) {
        TScalePropsVert& y = *FScalePropsY[i];
        // The Y low limit stays and the Y high limit becomes low + X width * factor.
        const double hi = (FScalePropsX[i]->RangeHigh() - FScalePropsX[i]->RangeLow()) * f + y.RangeLow();
        if (throughSetters) {
            y.SetRangeHigh(hi);
        } else {
            // Without the setters' notice no redraw is triggered; MarginsChanged repaints once
            // itself.
            rtl::TNotifyEvent saved = std::move(y.OnChange);
            y.OnChange = nullptr;
            y.SetRangeHigh(hi);
            y.OnChange = std::move(saved);
        }
    }
}

void TCustomPlotChart::SetIsometric(bool v)
{
    FIsometric = v;
    // Switching off leaves the ranges as they are.
    if (!v) return;
    RecomputeIsometricRanges(true);
    PushZoomHistory();
    RepaintByRule();
}

// ---------------------------------------------------------------- margins

void TCustomPlotChart::ResizeGrafBmp()
{
    // The bitmap covers the plot area in pixels and is never given a negative size.
    FGrafBmp->SetSize(std::max(FArea.PlotWidth() + 1, 0), std::max(FArea.PlotHeight() + 1, 0));
}

void TCustomPlotChart::MarginsChanged(bool isometric)
{
    FArea.Width = Width();
    FArea.Height = Height();
    ResizeGrafBmp();
    // Before construction is complete only the size and the bitmap are updated.
    if (!FConstructed) return;
    // SetShadowWidth passes false, so a shadow change does not recompute the isometric Y ranges.
    if (isometric && FIsometric) RecomputeIsometricRanges(false);
    PlaceScales();
    CalcScaleCoefficients();
    RepaintByRule();
}

void TCustomPlotChart::SetMarginLeft(int v)
{
    FArea.MarginLeft = v;
    MarginsChanged(true);
}

void TCustomPlotChart::SetMarginRight(int v)
{
    FArea.MarginRight = v;
    MarginsChanged(true);
}

void TCustomPlotChart::SetMarginTop(int v)
{
    FArea.MarginTop = v;
    MarginsChanged(true);
}

void TCustomPlotChart::SetMarginBottom(int v)
{
    FArea.MarginBottom = v;
    MarginsChanged(true);
}

void TCustomPlotChart::SetShadowWidth(int v)
{
    // The shadow is kept within 0..32 pixels.
    FArea.ShadowWidth = std::clamp(v, 0, 32);
    MarginsChanged(false);
}

// ------------------------------------------------------------ scale sync

void TCustomPlotChart::SyncScale(int layer, bool horizontal)
{
    layer = ClampLayer(layer);
    TScale& s = horizontal ? *FScalesX[layer] : *FScalesY[layer];
    const TScaleProps& p = horizontal ? static_cast<const TScaleProps&>(*FScalePropsX[layer])
                                      : static_cast<const TScaleProps&>(*FScalePropsY[layer]);
    const int W = Width(), H = Height();
    const int L = FArea.MarginLeft, R = FArea.MarginRight, T = FArea.MarginTop, B = FArea.MarginBottom;
    const int S = FArea.ShadowWidth;
    const bool saved = s.SuppressPaint();
    // Every setter below runs with painting held off, and the previous state is restored at the
    // end.
    s.SetSuppressPaint(true);
    s.SetScaleType(p.ScaleType());
    switch (p.ScaleType()) {
    // The margin on the scale's own side places its line from ScalePos and the control's size and
    // margins; the two margins set below follow the plot edges.
    case TScaleType::sctXB: s.SetMarginBottom(p.ScalePos() + H - T - 1); break;
    case TScaleType::sctXT: s.SetMarginTop(p.ScalePos() + H - B - S); break;
    case TScaleType::sctYL: s.SetMarginLeft(p.ScalePos() + W - R - S); break;
    case TScaleType::sctYR: s.SetMarginRight(p.ScalePos() + W - L - 1); break;
    }
    if (horizontal) {
        s.SetMarginLeft(L);
        // The shadow width is added on the right or bottom edge so the scale spans the same width
        // as the plot.
        s.SetMarginRight(R + S - 1);
    } else {
        s.SetMarginTop(T);
        s.SetMarginBottom(B + S - 1);
    }
    s.SetRange(p.RangeLow(), p.RangeHigh());
    s.SetVisible(p.Visible());
    s.SetCaption(p.Caption());
    s.SetCaptionPosX(p.CaptionPosX());
    s.SetCaptionPosY(p.CaptionPosY());
    s.SetCaptionAlignment(p.CaptionAlignment());
    s.SetCaptionAnchor(p.CaptionAnchor());
    s.SetColorScale(p.ColorScale());
    s.SetDecPlaces(p.DecPlaces());
    s.SetLabelType(p.LabelType());
    s.SetShortTicks(p.ShortTicks());
    s.SetMinTicks(p.MinTicks());
    s.SetScaleInscript(p.ScaleInscript());
    s.SetUserTickText(p.UserTickText());
    // The font is assigned from the properties' font.
    s.Font()->Assign(p.Font());
    s.SetDateFormat(p.DateFormat());
    s.SetLogarithmic(p.Logarithmic());
    s.SetSuppressPaint(saved);
}

void TCustomPlotChart::SyncAllScales()
{
    for (int i = 1; i <= MaxLayers; ++i) {
        SyncScale(i, true);
        SyncScale(i, false);
    }
}

// Every scale control takes the control's size and the plot edges.
void TCustomPlotChart::PlaceScales()
{
    for (int i = 1; i <= MaxLayers; ++i) {
        for (TScale* s : {FScalesX[i], FScalesY[i]}) {
            // Bounds are set with painting held off; the margins that place each scale are then
            // set by SyncAllScales.
            const bool saved = s->SuppressPaint();
            s->SetSuppressPaint(true);
            s->SetBounds(0, 0, Width(), Height());
            s->SetSuppressPaint(saved);
        }
    }
    SyncAllScales();
}

void TCustomPlotChart::ScalePropsChanged()
{
    // Property changes made before construction is complete are not applied.
    if (!FConstructed) return;
    const bool saved = FSuppressPaint;
    auto restore = rtl::OnScopeExit([this, saved] { FSuppressPaint = saved; });
    FSuppressPaint = true;
    SyncAllScales();
    // Every layer's current range is reapplied through the joint setter without history, so layers
    // joined to a layer whose properties changed follow it.
    for (int i = 1; i <= MaxLayers; ++i) {
        const TLayerRange r = LayerRange(i);
        ApplyJointRange(i, false, false, r.XLo, r.YLo, r.XHi, r.YHi);
    }
    // Restored here as well as by the guard, so that Paint runs only if painting was allowed
    // before.
    FSuppressPaint = saved;
    if (!saved) Paint();
}

} // namespace chart
