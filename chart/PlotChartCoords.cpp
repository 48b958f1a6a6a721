/*
 * Maps chart values to control pixels and back through a per-axis linear map pixel = K*t(value)+D.
 * CalcAxisCoefficients builds K and D from the plot area and range, and AxisValueToPixel,
 * AxisPixelToValue and AxisValuesWithin all read that pair, so it must be rebuilt whenever the
 * area, the range or the logarithmic flag changes. AutoRangeOfLayer scans a layer's items for
 * extents, and FinishAxis pads them. ConfineAxisRange pulls a range back inside zoom limits, and
 * GridPositions walks grid lines by a step, a tick list or a logarithmic series. TZoomHistory
 * keeps a 16-slot ring of every layer's ranges, written by Push and read back by Entry relative to
 * the next slot.
 */
#include "chart/PlotChartCoords.h"

#include "chart/PlotChartProps.h"
#include "chart/PlotUtils.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace chart {

TAxisCoefficients CalcAxisCoefficients(const TPlotArea& a, bool horizontal, double lo, double hi,
                                       bool logarithmic)
{
    long double L = lo, H = hi;
    if (logarithmic) {
        L = std::log(static_cast<long double>(lo));
        H = std::log(static_cast<long double>(hi));
    }
    TAxisCoefficients c;
    // K and D solve K*L+D = left margin and K*H+D = right edge (bottom and top when vertical), so
    // L lands on one edge and H on the other whatever their order.
    if (horizontal) {
        const int pw = a.PlotWidth();
        const long double right = a.Width - a.MarginRight - a.ShadowWidth;
        if (pw > 0 && H != L) {
            c.K = pw / (H - L);
            c.D = (a.MarginLeft * H - right * L) / (H - L);
        } else {
            // An empty plot or a zero-width range collapses every value to the control's middle; K
            // = 0 is what the other functions test for.
            c.K = 0;
            c.D = a.Width / 2.0L;
        }
    } else {
        const int ph = a.PlotHeight();
        const long double bottom = a.Height - a.MarginBottom - a.ShadowWidth;
        if (ph > 0 && H != L) {
            // K is negative because pixel rows grow downward. Example: Height 260, top 20, bottom
            // 40, no shadow, range 0..10 gives ph 200, K = -20 and D = 220, so 0 maps to 220 and
            // 10 to 20.
            c.K = -ph / (H - L);
            c.D = (bottom * H - a.MarginTop * L) / (H - L);
        } else {
            c.K = 0;
            c.D = a.Height / 2.0L;
        }
    }
    return c;
}

int AxisValueToPixel(const TAxisCoefficients& c, const TPlotArea& a, bool horizontal, bool logarithmic,
                     double value, double rangeLow, double rangeHigh)
{
    long double p;
    if (!logarithmic) {
        p = c.K * value + c.D;
    } else if (value <= 1e-100) {
        const bool ascending = rangeHigh >= rangeLow;
        if (horizontal) p = ascending ? 0 : a.Width;
        else p = ascending ? a.Height : 0;
    } else {
        p = c.K * std::log(static_cast<long double>(value)) + c.D;
    }
    constexpr long double lim = 2147483647.0L;
    // NaN would pass through std::clamp unchanged, and converting it to int is undefined, so it
    // becomes 0 first; the clamp keeps the cast in range.
    if (std::isnan(p)) p = 0;
    p = std::clamp(p, -lim, lim);
    // rint rounds as nearbyint does (the current mode, halves to even) and
    // is a single instruction, where nearbyint saves and restores the
    // floating-point state: this runs for every point of every paint.
    return static_cast<int>(std::rint(p));
}

double AxisPixelToValue(const TAxisCoefficients& c, bool logarithmic, int pixel, double rangeLow,
                        double rangeHigh)
{
    // A collapsed axis cannot be inverted, so the range's centre is returned for every pixel.
    if (c.K == 0) return (rangeLow + rangeHigh) / 2;
    // Inverts the map from CalcAxisCoefficients; on a logarithmic axis exp undoes the natural
    // logarithm.
    const long double t = (pixel - c.D) / c.K;
    return static_cast<double>(logarithmic ? std::exp(t) : t);
}

bool AxisValuesWithin(const TAxisCoefficients& c, const TPlotArea& area, bool horizontal, bool logarithmic,
                      double rangeLow, double rangeHigh, int p0, int p1, double& v0, double& v1)
{
    if (c.K == 0 || !std::isfinite(c.K) || !std::isfinite(c.D)) return false;
    constexpr int clampLimit = 30000;   // drawn points are clamped to this
    constexpr double inf = std::numeric_limits<double>::infinity();
    // One pixel beyond each end covers values that round onto p0 or p1.
    const double a = AxisPixelToValue(c, logarithmic, p0 - 1, rangeLow, rangeHigh);
    const double b = AxisPixelToValue(c, logarithmic, p1 + 1, rangeLow, rangeHigh);
    if (std::isnan(a) || std::isnan(b)) return false;
    // Positive K means pixels grow with value, so the value at p0 - 1 is the lower bound; with
    // negative K, as on a vertical axis over a low-to-high range, the ends swap.
    const bool rising = c.K > 0;
    v0 = rising ? a : b;
    v1 = rising ? b : a;
    // The side that maps below p0 (above p1) is open when the clamp can
    // bring its far points back to the edge of the pixels asked for.
    if (p0 - 1 <= -clampLimit) (rising ? v0 : v1) = rising ? -inf : inf;
    if (p1 + 1 >= clampLimit) (rising ? v1 : v0) = rising ? inf : -inf;
    // On a logarithmic axis the values at or below 1e-100 share one pixel.
    if (logarithmic) {
        // Value 0 takes the tiny-value branch and yields the pixel where every value at or below
        // 1e-100 lands; if that pixel is in the span, arbitrarily small values are drawn there, so
        // the low bound opens.
        const int lowest = AxisValueToPixel(c, area, horizontal, true, 0.0, rangeLow, rangeHigh);
        if (lowest >= p0 - 1 && lowest <= p1 + 1) v0 = -inf;
    }
    return true;
}

// The low end is checked before the high end. With keepWidth, lo = -5 and hi = 5 in 0..100 become
// 0..10; without it they become 0..5.
void ConfineAxisRange(double& lo, double& hi, double limLo, double limHi, bool keepWidth)
{
    const double w = hi - lo;
    if (lo < limLo) {
        if (keepWidth) hi = limLo + w;
        lo = limLo;
    }
    if (lo > limHi) {
        if (keepWidth) hi = limHi + w;
        lo = limHi;
    }
    if (hi < limLo) {
        if (keepWidth) {
            hi = limLo;
            lo = limLo - w;
        } else {
            hi = limLo;
        }
    }
    if (hi > limHi) {
        if (keepWidth) {
            hi = limHi;
            lo = limHi - w;
        } else {
            hi = limHi;
        }
    }
}

namespace {

// Margin and minimum width of one axis (steps 3 and 4 of the automatic range).
void FinishAxis(double& mn, double& mx, bool logarithmic, double margin, double minRange)
{
    // Uses linear padding when the axis is not logarithmic or either extent is not positive, since
    // the log of the ratio needs both above zero. Example: 0..10 with margin 5 gives -0.5..10.5.
    if (!logarithmic || !(mn > 0 && mx > 0)) {
        const double m = margin / 100 * (mx - mn);
        mn -= m;
        mx += m;
    } else {
        // Pads in log space: 1..100 with margin 10 gives r = ln 100 and about 0.631..158.5.
        const double r = std::log(mx / mn);
        const double lo = mn;
        mx = lo * std::exp((margin / 100 + 1) * r);
        mn = lo * std::exp(-r * margin / 100);
    }
    const double c = (mx + mn) / 2;
    // Too narrow a range grows by need on each side. Example: a single value 5 with minRange 10
    // gives c = 5 and need = 0.5, so the range becomes 4.5..5.5.
    const double need = minRange * c / 100;
    if (std::fabs(mx - mn) < need) {
        mn -= need;
        mx += need;
    }
    // Catches a width that is still zero, for instance with minRange 0 or an empty layer at 0, and
    // gives value - 1..value + 1.
    if (mn == mx) {
        mn -= 1;
        mx += 1;
    }
}

} // namespace

TLayerRange AutoRangeOfLayer(const TChartItemStore& items, int layer, bool logX, bool logY,
                             double margin, double minRange)
{
    // The sentinels sit near the double limits so the first point replaces them.
    double xMin = 1.7e308, yMin = 1.7e308, xMax = -1.7e308, yMax = -1.7e308;
    bool any = false;
    auto widen = [&](double x, double y) {
        xMin = std::min(xMin, x);
        xMax = std::max(xMax, x);
        yMin = std::min(yMin, y);
        yMax = std::max(yMax, y);
        any = true;
    };
    for (int i = 0; i < items.NumItems(); ++i) {
        const TrcChartItem& it = items[i];
        if (it.Layer != layer) continue;
        switch (it.ItemKind) {
        case TrcItem::tkMoveRelPix:
        case TrcItem::tkLineRelPix:
        // Pixel-relative items hold offsets, not chart values, so they are skipped.
        case TrcItem::tkRectRelPix: break;
        case TrcItem::tkLine:
        case TrcItem::tkRect:
        case TrcItem::tkRectFrame:
        case TrcItem::tk3DBar:
        case TrcItem::tkArrow:
            widen(it.x, it.y);
            widen(it.x2, it.y2);
            break;
        case TrcItem::tkEllipse:
            widen(it.x, it.y);
            // x2 and y2 act as the ellipse's half-extents around the centre x, y.
            widen(it.x - it.x2, it.y - it.y2);
            widen(it.x + it.x2, it.y + it.y2);
            break;
        default: widen(it.x, it.y); break;
        }
    }
    TLayerRange r;
    // With no points the extents become 0 and logarithmic padding is turned off, so FinishAxis
    // yields -1..1.
    if (!any) {
        xMin = xMax = yMin = yMax = 0;
    }
    FinishAxis(xMin, xMax, logX && any, margin, minRange);
    FinishAxis(yMin, yMax, logY && any, margin, minRange);
    r.XLo = xMin;
    r.XHi = xMax;
    r.YLo = yMin;
    r.YHi = yMax;
    return r;
}

// ------------------------------------------------------------------ grid

std::vector<double> GridPositions(double rangeLow, double rangeHigh, bool logarithmic, double v,
                                  const std::vector<double>& ticks)
{
    constexpr int kMaxLines = 1000;
    const double a = std::min(rangeLow, rangeHigh), b = std::max(rangeLow, rangeHigh);
    std::vector<double> out;
    if (logarithmic && v < 0 && !(a > 0)) return out;   // no decades at or below zero

    // Decade and mantissa of a positive value, the logarithm snapped to an
    // integer within 1e-14.
    auto split = [](double p, int& g, int& m) {
        // Without the snap, a logarithm of 1000 computed just under 3 would floor to decade 2 with
        // mantissa 10.
        double l = std::log10(p);
        if (std::fabs(l - std::round(l)) < 1e-14) l = std::round(l);
        g = FloorToInteger(l);
        m = static_cast<int>(std::nearbyint(std::pow(10.0, l - g)));
    };

    double p;
    if (v == 0) {
        p = ticks.empty() ? a : ticks[0];
    } else if (!logarithmic || v > 0) {
        p = CeilToInteger(a / v) * v;
    } else if (v == -1) {
        p = std::pow(10.0, CeilToInteger(std::log10(a)));
    } else if (v == -2 || v == -3) {
        const double l = std::log10(a);
        const int E = FloorToInteger(l);
        const double g = std::nearbyint(std::pow(10.0, l - E));
        double mantissa = g;
        // Example for -2: a = 30 gives E = 1, g = 3 and a start of 50, and the loop then steps to
        // 100, 200, 500. For -3 the start stays 30, then 40 up to 90, then 100.
        if (v == -2) mantissa = g <= 2 ? 2 : g <= 5 ? 5 : 10;
        p = mantissa * std::pow(10.0, E);
    } else {
        p = a;
    }

    // k indexes the tick after the current one. kMaxLines caps the output when the step is tiny
    // against the span.
    for (int k = 2; out.size() < static_cast<std::size_t>(kMaxLines); ++k) {
        if (!(p < b)) break;
        out.push_back(p);
        double next;
        if (v == 0) {
            // Once the ticks run out the step goes to b, which fails the p < b test on the next
            // pass.
            next = k - 1 < static_cast<int>(ticks.size()) ? ticks[static_cast<std::size_t>(k - 1)] : b;
        } else if (!logarithmic || v > 0) {
            next = p + std::fabs(v);
        } else if (v == -1) {
            next = p * 10;
        } else {
            int g, m;
            split(p, g, m);
            int mantissa;
            if (v == -2) mantissa = m <= 1 ? 2 : m <= 2 ? 5 : 10;
            else mantissa = m + 1;
            next = mantissa * std::pow(10.0, g);
        }
        // A step that does not move ends the grid.
        if (!(next != p)) break;
        p = next;
    }
    return out;
}

// ---------------------------------------------------------- zoom history

TZoomHistory::TZoomHistory() { Clear(); }

void TZoomHistory::Clear()
{
    // Every slot, including the unused index 0, is zeroed so Entry reads unwritten slots as
    // absent.
    for (auto& slot : FStack) slot.fill(TLayerRange{});
    FPoi = 1;
}

void TZoomHistory::Push(const std::array<TLayerRange, 17>& ranges)
{
    for (int layer = 1; layer <= 16; ++layer) FStack[static_cast<std::size_t>(FPoi)][static_cast<std::size_t>(layer)] = ranges[static_cast<std::size_t>(layer)];
    // Slots run 1..16 and wrap, so the 17th push overwrites the first.
    FPoi = FPoi == 16 ? 1 : FPoi + 1;
}

bool TZoomHistory::Entry(int index, int layer, TLayerRange& range) const
{
    if (index < -15 || index > 0 || layer < 1 || layer > 16) return false;
    // FPoi - 1 is the latest push's slot, and the double modulo keeps negative sums in 0..15.
    // Example: FPoi = 5 gives slot 4 for index 0 and slot 5, the oldest, for -15; FPoi = 1 gives
    // slot 16 for index 0.
    const int c = (((FPoi - 2 + index) % 16) + 16) % 16 + 1;
    const TLayerRange& e = FStack[static_cast<std::size_t>(c)][static_cast<std::size_t>(layer)];
    // All zeros mark an unwritten slot, so a pushed all-zero range also reads as absent.
    if (e.XLo == 0 && e.XHi == 0 && e.YLo == 0 && e.YHi == 0) return false;
    range = e;
    return true;
}

} // namespace chart
