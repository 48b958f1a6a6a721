/*
 * Holds the settings objects for scales, the background image and joint layers, together with the
 * chart's pixel rounding and clamping helpers. Each setter stores its value and calls Changed,
 * which runs OnChange when one is bound. Assign copies every field and then reports a single
 * change. The scale range setters keep the limits finite, at least FMinRange apart, and above
 * 1e-100 on a logarithmic scale. TJointLayers keeps two tables, one for X and one for Y, mapping
 * each of layers 1..16 to the layer whose range it follows, and applies the controlling layer's
 * range through the chart.
 */
#include "chart/PlotChartProps.h"

#include <algorithm>
#include <cmath>

#include "platform/rtl/Files.h"

namespace chart {

// ------------------------------------------------------------ TScaleProps

TScaleProps::TScaleProps()
    : FDateFormat(std::make_unique<TDTLabel>()), FFont(std::make_unique<gui::TFont>())
{
    // A change to the scale's font is reported as a change to the scale.
    FFont->OnChange = [this](rtl::TObject*) { Changed(); };
}

TScaleProps::~TScaleProps() = default;

void TScaleProps::Changed()
{
    // The handler is called from a copy, so it may replace or clear OnChange while it runs.
    if (const auto handler = OnChange) handler(this);
}

void TScaleProps::Assign(const rtl::TPersistent* source)
{
    // A source that is not a TScaleProps goes to the base Assign. Assigning an object to itself
    // changes nothing and raises no event.
    const auto* from = dynamic_cast<const TScaleProps*>(source);
    if (!from) {
        rtl::TPersistent::Assign(source);
        return;
    }
    if (from == this) return;
    FCaption = from->FCaption;
    FCaptionPosX = from->FCaptionPosX;
    FCaptionPosY = from->FCaptionPosY;
    FCaptionAlignment = from->FCaptionAlignment;
    FCaptionAnchor = from->FCaptionAnchor;
    FColorScale = from->FColorScale;
    FDateFormat->Assign(from->FDateFormat.get());
    FDecPlaces = from->FDecPlaces;
    FLogarithmic = from->FLogarithmic;
    FLabelType = from->FLabelType;
    // The font's own change event stays quiet: the copy reports once below.
    rtl::TNotifyEvent fontChange = std::move(FFont->OnChange);
    FFont->OnChange = nullptr;
    FFont->Assign(from->FFont.get());
    FFont->OnChange = std::move(fontChange);
    FMinTicks = from->FMinTicks;
    FRangeLow = from->FRangeLow;
    FRangeHigh = from->FRangeHigh;
    FShortTicks = from->FShortTicks;
    FScaleInscript = from->FScaleInscript;
    FScaleType = from->FScaleType;
    FScalePosX = from->FScalePosX;
    FScalePosY = from->FScalePosY;
    FMinRange = from->FMinRange;
    FUserTickText = from->FUserTickText;
    FVisible = from->FVisible;
    Changed();
}

void TScaleProps::SetCaption(const std::string& v) { FCaption = v; Changed(); }
void TScaleProps::SetCaptionPosX(int v) { FCaptionPosX = v; Changed(); }
void TScaleProps::SetCaptionPosY(int v) { FCaptionPosY = v; Changed(); }
void TScaleProps::SetCaptionAlignment(gui::TAlignment v) { FCaptionAlignment = v; Changed(); }
void TScaleProps::SetCaptionAnchor(TScaleUnitAnchor v) { FCaptionAnchor = v; Changed(); }
void TScaleProps::SetColorScale(TColor v) { FColorScale = v; Changed(); }
void TScaleProps::SetMinTicks(int v) { FMinTicks = v; Changed(); }
void TScaleProps::SetShortTicks(bool v) { FShortTicks = v; Changed(); }
void TScaleProps::SetScaleInscript(const std::string& v) { FScaleInscript = v; Changed(); }
void TScaleProps::SetUserTickText(const std::string& v) { FUserTickText = v; Changed(); }
void TScaleProps::SetVisible(bool v) { FVisible = v; Changed(); }
void TScaleProps::SetScaleType(TScaleType v) { FScaleType = v; Changed(); }

void TScaleProps::SetDateFormat(const TDTLabel* v)
{
    FDateFormat->Assign(v);
    Changed();
}

void TScaleProps::SetFont(const gui::TFont* v)
{
    // The font's own change event reports the copy.
    FFont->Assign(v);
}

void TScaleProps::SetDecPlaces(int v)
{
    // For example, 15 becomes 12 and -5 becomes -3.
    FDecPlaces = std::clamp(v, -3, 12);
    Changed();
}

void TScaleProps::SetLogarithmic(bool v)
{
    // Logarithmic is accepted only while loading, or when both limits are at least 1e-100 and the
    // labels are not date/time. Otherwise the request is ignored, but Changed still fires.
    if (!v) FLogarithmic = false;
    else if (Loading() ||
             (FRangeLow >= 1e-100 && FRangeHigh >= 1e-100 && FLabelType != TFigType::ftDateTime))
        FLogarithmic = true;
    Changed();
}

void TScaleProps::SetLabelType(TFigType v)
{
    FLabelType = v;
    // Date/time labels switch the logarithmic mode off, and time labels force 4 decimal places.
    if (v == TFigType::ftDateTime) FLogarithmic = false;
    if (v == TFigType::ftTime) FDecPlaces = 4;
    Changed();
}

void TScaleProps::SetRangeLow(double v)
{
    if (!std::isfinite(v)) return;   // NaN and infinity are no limits: the range stays
    // A low limit within FMinRange of the high one pushes the high limit up. With MinRange 1 and
    // high 10, setting low 9.5 gives 9.5..10.5.
    if (std::fabs(FRangeHigh - v) < FMinRange) {
        FRangeLow = v;
        FRangeHigh = v + FMinRange;
    } else if (!(FLogarithmic && v < 1e-100)) {
        FRangeLow = v;
    }
    Changed();
}

void TScaleProps::SetRangeHigh(double v)
{
    if (!std::isfinite(v)) return;   // NaN and infinity are no limits: the range stays
    // This mirrors SetRangeLow: with MinRange 1 and low 0, setting high 0.5 gives -0.5..0.5.
    if (std::fabs(v - FRangeLow) < FMinRange) {
        FRangeHigh = v;
        FRangeLow = v - FMinRange;
    } else if (!(FLogarithmic && v < 1e-100)) {
        FRangeHigh = v;
    }
    Changed();
}

void TScaleProps::SetMinRange(double v)
{
    // Minima at or below 1e-100 are ignored. A narrower span is widened around its centre, and
    // Changed fires only then: 4..5 with v=2 becomes 3.5..5.5.
    if (v <= 1e-100) return;
    FMinRange = v;
    if (std::fabs(FRangeHigh - FRangeLow) < v) {
        const double c = (FRangeLow + FRangeHigh) / 2;
        FRangeLow = c - v / 2;
        FRangeHigh = c + v / 2;
        Changed();
    }
}

int TScaleProps::ScalePos() const
{
    // A vertical scale keeps its position in FScalePosX, a horizontal one in FScalePosY.
    return IsVerticalScale(FScaleType) ? FScalePosX : FScalePosY;
}

void TScaleProps::SetScalePos(int v)
{
    if (IsVerticalScale(FScaleType)) FScalePosX = v;
    else FScalePosY = v;
    Changed();
}

void TScalePropsHoriz::Assign(const rtl::TPersistent* source)
{
    // The location is copied first, so the one change reported by the base Assign covers it too.
    if (const auto* from = dynamic_cast<const TScalePropsHoriz*>(source)) FScaleLocation = from->FScaleLocation;
    TScaleProps::Assign(source);
}

void TScalePropsVert::Assign(const rtl::TPersistent* source)
{
    if (const auto* from = dynamic_cast<const TScalePropsVert*>(source)) FScaleLocation = from->FScaleLocation;
    TScaleProps::Assign(source);
}

void TScalePropsHoriz::SetScaleLocation(TScaleLocationHoriz v)
{
    FScaleLocation = v;
    // slTop maps to sctXB and any other location to sctXT. SetScaleType reports the change.
    SetScaleType(v == TScaleLocationHoriz::slTop ? TScaleType::sctXB : TScaleType::sctXT);
}

void TScalePropsVert::SetScaleLocation(TScaleLocationVert v)
{
    FScaleLocation = v;
    SetScaleType(v == TScaleLocationVert::slLeft ? TScaleType::sctYR : TScaleType::sctYL);
}

// ----------------------------------------------------------- TJointLayers

TJointLayers::TJointLayers(TJointLayersChart* chart) : FChart(chart) { Reset(); }

void TJointLayers::Reset()
{
    // Table 0 is for X and table 1 for Y. Every layer starts out following itself. Index 0 is not
    // used.
    for (int t = 0; t < 2; ++t)
        for (int i = 1; i <= 16; ++i) FControl[t][i] = i;
}

int TJointLayers::XControlledBy(int layer) const
{
    // A layer outside 1..16 gives 0.
    return layer >= 1 && layer <= 16 ? FControl[0][layer] : 0;
}

int TJointLayers::YControlledBy(int layer) const
{
    return layer >= 1 && layer <= 16 ? FControl[1][layer] : 0;
}

void TJointLayers::SetXControlledBy(int layer, int controller) { SetControlledBy(0, layer, controller); }
void TJointLayers::SetYControlledBy(int layer, int controller) { SetControlledBy(1, layer, controller); }

void TJointLayers::SetControlledBy(int table, int layer, int controller)
{
    // A layer outside 1..16 is ignored silently, while a controlling layer out of range throws.
    if (layer < 1 || layer > 16) return;
    int* entry = FControl[table];
    const int n = layer, m = controller;
    if (m < 1 || m > 16)
        throw EPlotChartError("Destination layer " + std::to_string(m) + " is out of range");
    // Joining a layer to itself cuts it loose again.
    if (m == n) {
        entry[n] = n;
        return;
    }
    // Joins are one level deep: the controlling layer must follow itself, and a layer that others
    // follow cannot join. For example, with 3 and 5 following 2, joining 2 lists "(3, 5)".
    if (entry[m] != m)
        throw EPlotChartError("Destination layer " + std::to_string(m) + " is already joined");
    std::string joined;
    for (int i = 1; i <= 16; ++i)
        if (i != n && entry[i] == n) joined += (joined.empty() ? "" : ", ") + std::to_string(i);
    if (!joined.empty())
        throw EPlotChartError("Layer " + std::to_string(n) + " is joined by other layers (" + joined + ")");
    entry[n] = m;
    if (FChart) {
        double nxl, nyl, nxh, nyh, mxl, myl, mxh, myh;
        FChart->GetLayerRange(n, nxl, nyl, nxh, nyh);
        FChart->GetLayerRange(m, mxl, myl, mxh, myh);
        // The joined layer takes the controlling layer's range on the joined axis and keeps its
        // own range on the other axis.
        if (table == 0) FChart->ApplyLayerRange(n, false, false, mxl, nyl, mxh, nyh);
        else FChart->ApplyLayerRange(n, false, false, nxl, myl, nxh, myh);
    }
    if (const auto handler = OnChange) handler(this);
}

void TJointLayers::AssignTo(rtl::TPersistent* dest) const
{
    if (auto* d = dynamic_cast<TJointLayers*>(dest)) {
        // Both whole tables are copied, index 0 included (2 × 17 entries), before the target's
        // OnChange runs.
        std::copy(&FControl[0][0], &FControl[0][0] + 2 * 17, &d->FControl[0][0]);
        if (const auto handler = d->OnChange) handler(d);
        return;
    }
    rtl::TPersistent::AssignTo(dest);
}

// ------------------------------------------------------------ TBakGndImg

void TBakGndImg::Changed()
{
    if (const auto handler = OnChange) handler(this);
}

void TBakGndImg::Assign(const rtl::TPersistent* source)
{
    const auto* from = dynamic_cast<const TBakGndImg*>(source);
    if (!from) {
        rtl::TPersistent::Assign(source);
        return;
    }
    if (from == this) return;
    FName = from->FName;
    FIncludePath = from->FIncludePath;
    FFillMode = from->FFillMode;
    FAreaMode = from->FAreaMode;
    FAreaColor = from->FAreaColor;
    FAreaLeft = from->FAreaLeft;
    FAreaRight = from->FAreaRight;
    FAreaTop = from->FAreaTop;
    FAreaBottom = from->FAreaBottom;
    Changed();
}

void TBakGndImg::SetName(const std::string& v)
{
    // Without IncludePath only the file name is kept and the directory is dropped.
    FName = FIncludePath ? v : rtl::ExtractFileName(v);
    Changed();
}

void TBakGndImg::SetIncludePath(bool v)
{
    FIncludePath = v;
    // Switching IncludePath off strips the directory. Switching it back on does not bring the
    // directory back.
    if (!v) FName = rtl::ExtractFileName(FName);
    Changed();
}

void TBakGndImg::SetFillMode(TBkgFill v) { FFillMode = v; Changed(); }
void TBakGndImg::SetAreaMode(TBGAreaMode v) { FAreaMode = v; Changed(); }
void TBakGndImg::SetAreaColor(TColor v) { FAreaColor = v; Changed(); }
void TBakGndImg::SetAreaLeft(double v) { FAreaLeft = v; Changed(); }
void TBakGndImg::SetAreaRight(double v) { FAreaRight = v; Changed(); }
void TBakGndImg::SetAreaTop(double v) { FAreaTop = v; Changed(); }
void TBakGndImg::SetAreaBottom(double v) { FAreaBottom = v; Changed(); }

// ---------------------------------------------------------- pixel helpers

int32_t CeilToInteger(double x)
{
    // The value is rounded to the nearest integer, then stepped up if x lies above it: 2.3 gives
    // 3, 2.7 gives 3 and -2.3 gives -2.
    const int32_t n = static_cast<int32_t>(std::nearbyint(x));
    return x > n ? n + 1 : n;
}

int PixelWithinLimit(double v)
{
    // NaN gives 0. Infinities and values beyond the limit clamp to ±PixelLimit before rounding.
    if (std::isnan(v)) return 0;
    return static_cast<int>(std::nearbyint(std::clamp(v, double(-PixelLimit), double(PixelLimit))));
}

bool ClampPixelPair(int& x, int& y)
{
    // The result tells whether either coordinate had to be clamped.
    const int cx = std::clamp(x, -PixelLimit, PixelLimit), cy = std::clamp(y, -PixelLimit, PixelLimit);
    const bool changed = cx != x || cy != y;
    x = cx;
    y = cy;
    return changed;
}

} // namespace chart
