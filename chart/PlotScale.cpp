// TScale: state, setters, the value-to-pixel transformation and the
// painting frame around the tick plans.

#include "chart/PlotScale.h"
#include "platform/rtl/Destruction.h"
#include "platform/rtl/ScopeGuard.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace chart {

using gui::TCanvas;

// Construction sets the first size, links the date format to the scale and computes the first
// transformation. Until the last statement, FSuppressPaint keeps whatever the declaration gives
// it.
TScale::TScale(rtl::TComponent* owner)
    : gui::TCustomControl(owner), FDateFormat(std::make_unique<TDTLabel>())
{
    // The qualified call reaches the base class directly, so the overriding SetBounds (recalculate
    // and Redraw) does not run here. The transformation is computed two lines below instead.
    gui::TCustomControl::SetBounds(0, 0, 400, 400);
    // The date format is owned by FDateFormat, so this handler and its captured this go away with
    // the scale.
    FDateFormat->OnChange = [this](rtl::TObject* sender) { Changed(sender); };
    CalcTransformation();
    // The window exists once the platform's constructor has run: the
    // scale may paint from here on.
    FSuppressPaint = false;
}

TScale::~TScale() = default;

// Paints at once when opaque or a helper; a transparent scale on a form
// waits for its next paint message, so that what lies below is drawn first.
void TScale::Redraw()
{
    if (!FTransparent || FIsHelper) Paint();
    else Invalidate();
}

// ---------------------------------------------------------------- setters

void TScale::SetCaption(const std::string& v) { FCaption = v; Redraw(); }
// These text and position setters repaint on every call, even when the value is unchanged, and
// leave FK and FD untouched.
void TScale::SetCaptionPosX(int v) { FCaptionPosX = v; Redraw(); }
void TScale::SetCaptionPosY(int v) { FCaptionPosY = v; Redraw(); }
void TScale::SetCaptionAlignment(gui::TAlignment v) { FCaptionAlignment = v; Redraw(); }
void TScale::SetCaptionAnchor(TScaleUnitAnchor v) { FCaptionAnchor = v; Redraw(); }
void TScale::SetShowBaseLine(bool v) { FShowBaseLine = v; Redraw(); }
void TScale::SetScaleInscript(const std::string& v) { FScaleInscript = v; Redraw(); }
void TScale::SetUserTickText(const std::string& v) { FUserTickText = v; Redraw(); }
void TScale::SetTransparent(bool v) { FTransparent = v; Redraw(); }

void TScale::SetColorBackGnd(TColor v)
{
    // An equal colour returns early, so no repaint is made.
    if (v == FColorBackGnd) return;
    FColorBackGnd = v;
    Redraw();
}

void TScale::SetColorScale(TColor v)
{
    if (v == FColorScale) return;
    FColorScale = v;
    Redraw();
}

void TScale::SetColorScheme(TColorScheme v)
{
    if (v == FColorScheme) return;
    FColorScheme = v;
    // csBWG uses fixed grey and white; every other scheme follows the system button colours.
    // FBlackLine is never changed here.
    if (v == TColorScheme::csBWG) {
        FGreyLine = 0x808080;
        FWhiteLine = 0xFFFFFF;
    } else {
        FGreyLine = gui::clBtnShadow;
        FWhiteLine = gui::clBtnHighlight;
    }
    Redraw();
}

void TScale::SetDateFormat(const TDTLabel* v)
{
    // The copy notifies through Changed, which repaints.
    FDateFormat->Assign(v);
}

void TScale::SetDecPlaces(int v)
{
    // Out-of-range counts are pulled to the nearest end: 20 becomes 12 and -5 becomes -3.
    FDecPlaces = std::clamp(v, -3, 12);
    CalcTransformation();
    Redraw();
}

void TScale::SetFrameStyle(TFrameStyle v)
{
    if (v == FFrameStyle) return;
    FFrameStyle = v;
    Redraw();
}

void TScale::SetLabelType(TFigType v)
{
    FLabelType = v;
    // Date-time labels force a linear scale. Time labels get exactly 4 decimal places without
    // going through SetDecPlaces.
    if (v == TFigType::ftDateTime) FLogarithmic = false;
    if (v == TFigType::ftTime) FDecPlaces = 4;
    CalcTransformation();
    Redraw();
}

void TScale::SetLogarithmic(bool v)
{
    // Outside loading, a request for a log scale is accepted only when both limits are at least
    // 1e-100 and labels are not date-time. For a range of 0..100 the request is ignored and the
    // flag keeps its old value. While FLoading is set, the flag is taken without any check.
    if (v) {
        if (FLoading ||
            (FRangeLow >= 1e-100 && FRangeHigh >= 1e-100 && FLabelType != TFigType::ftDateTime))
            FLogarithmic = true;
    } else {
        FLogarithmic = false;
    }
    CalcTransformation();
    Redraw();
}

// Negative margins become 0.
void TScale::SetMarginTop(int v) { FMarginTop = std::max(v, 0); CalcTransformation(); Redraw(); }
void TScale::SetMarginBottom(int v) { FMarginBottom = std::max(v, 0); CalcTransformation(); Redraw(); }
void TScale::SetMarginLeft(int v) { FMarginLeft = std::max(v, 0); CalcTransformation(); Redraw(); }
void TScale::SetMarginRight(int v) { FMarginRight = std::max(v, 0); CalcTransformation(); Redraw(); }

void TScale::SetMinTicks(int v)
{
    // 0 stays 0; any other value is clamped to 2..10, so 1 gives 2 and 15 gives 10.
    FMinTicks = v == 0 ? 0 : std::clamp(v, 2, 10);
    Redraw();
}

void TScale::SetRangeLow(double v)
{
    if (!std::isfinite(v)) return;   // NaN and infinity are no limits: the range stays
    FRangeLow = v;
    // Equal limits are never kept, which is why CalcTransformation's equality guard is rarely hit.
    // Low 5 with high 5 makes high 6. In SetRangeHigh below, high 5 with low 5 makes low 6, giving
    // a reversed range.
    if (FRangeHigh == v) FRangeHigh = v + 1;
    CalcTransformation();
    Redraw();
}

void TScale::SetRangeHigh(double v)
{
    if (!std::isfinite(v)) return;   // NaN and infinity are no limits: the range stays
    FRangeHigh = v;
    if (FRangeLow == v) FRangeLow = v + 1;
    CalcTransformation();
    Redraw();
}

void TScale::SetRange(double lowVal, double highVal)
{
    if (!std::isfinite(lowVal) || !std::isfinite(highVal)) return;
    FRangeLow = lowVal;
    // Equal limits give a one-unit range: SetRange(3, 3) stores 3..4. A low above the high is kept
    // as given.
    FRangeHigh = lowVal == highVal ? lowVal + 1 : highVal;
    CalcTransformation();
    Redraw();
}

void TScale::SetShortTicks(bool v)
{
    if (v == FShortTicks) return;
    FShortTicks = v;
    Redraw();
}

void TScale::SetScaleType(TScaleType v)
{
    if (v == FScaleType) return;
    FScaleType = v;
    CalcTransformation();
    Redraw();
}

void TScale::SetIsHelperComponent(bool v)
{
    if (v == FIsHelper) return;
    FIsHelper = v;
    Redraw();
}

void TScale::SetForeignCanvasPosX(int v) { FForeignX = v; Redraw(); }
void TScale::SetForeignCanvasPosY(int v) { FForeignY = v; Redraw(); }

// Only lifting the suppression repaints; setting it draws nothing.
void TScale::SetSuppressPaint(bool v)
{
    FSuppressPaint = v;
    if (!v) Redraw();
}

// Indices are 1-based over the ticks recorded by the last paint. Index 0 or anything past
// FNumTicks gives 0.
double TScale::TickPosition(int index) const
{
    if (index < 1 || index > FNumTicks) return 0;
    return FTickPositions[static_cast<std::size_t>(index - 1)];
}

// This only stores the target and offset; nothing repaints until the next Paint. Paint falls back
// to the scale's own canvas whenever FForeignCanvas is null.
void TScale::UseForeignCanvas(gui::TCanvas* canvas, int x, int y)
{
    FForeignCanvas = canvas;
    FForeignX = x;
    FForeignY = y;
}

void TScale::ForcePaint()
{
    // A handler of the paint may free the scale (with its chart): nothing is
    // given back to a scale freed.
    const rtl::TFreeWatch self(this);
    // Paint runs with suppression lifted, whatever FSuppressPaint was before, and the old value is
    // put back afterwards.
    const rtl::TRestoreWhileThere unsuppressed(self, FSuppressPaint, false);
    Paint();
}

// This is the handler wired to FDateFormat->OnChange in the constructor.
void TScale::Changed(rtl::TObject*) { Redraw(); }

void TScale::SetBounds(int left, int top, int width, int height)
{
    // The new width and height feed CalcTransformation, so pixel mapping follows every resize.
    gui::TCustomControl::SetBounds(left, top, width, height);
    CalcTransformation();
    Redraw();
}

void TScale::Loaded()
{
    // The transformation is computed before FLoading is cleared. Until it is cleared,
    // SetLogarithmic accepts the flag unchecked.
    gui::TCustomControl::Loaded();
    CalcTransformation();
    FLoading = false;
    Redraw();
}

void TScale::Assign(const rtl::TPersistent* source)
{
    // A source that is not a TScale goes to the base class. Otherwise all fields are copied as
    // they stand, including FK, FD and the recorded ticks, with no recalculation and one Redraw at
    // the end. Of the events, only OnScaleTickDrawn is copied.
    auto* s = dynamic_cast<const TScale*>(source);
    if (!s) {
        gui::TCustomControl::Assign(source);
        return;
    }
    FFrameStyle = s->FFrameStyle;
    FColorScale = s->FColorScale;
    FColorBackGnd = s->FColorBackGnd;
    FBlackLine = s->FBlackLine;
    FGreyLine = s->FGreyLine;
    FWhiteLine = s->FWhiteLine;
    FColorScheme = s->FColorScheme;
    OnScaleTickDrawn = s->OnScaleTickDrawn;
    FLogarithmic = s->FLogarithmic;
    FK = s->FK;
    FD = s->FD;
    FRangeHigh = s->FRangeHigh;
    FRangeLow = s->FRangeLow;
    FShortTicks = s->FShortTicks;
    FNumTicks = s->FNumTicks;
    FMinTicks = s->FMinTicks;
    FDecPlaces = s->FDecPlaces;
    FShowBaseLine = s->FShowBaseLine;
    FTransparent = s->FTransparent;
    FLabelType = s->FLabelType;
    {
        // Copy the date format without a repaint per setting.
        auto handler = std::move(FDateFormat->OnChange);
        // A moved-from std::function is in a valid but unspecified state, so it is cleared
        // explicitly to be sure no notification fires.
        FDateFormat->OnChange = nullptr;
        FDateFormat->Assign(s->FDateFormat.get());
        FDateFormat->OnChange = std::move(handler);
    }
    FMarginTop = s->FMarginTop;
    FMarginBottom = s->FMarginBottom;
    FMarginRight = s->FMarginRight;
    FMarginLeft = s->FMarginLeft;
    FCaptionPosX = s->FCaptionPosX;
    FCaptionPosY = s->FCaptionPosY;
    FUserTickText = s->FUserTickText;
    FScaleInscript = s->FScaleInscript;
    FTickPositions = s->FTickPositions;
    FCaption = s->FCaption;
    FCaptionAnchor = s->FCaptionAnchor;
    FCaptionAlignment = s->FCaptionAlignment;
    FForeignCanvas = s->FForeignCanvas;
    FForeignX = s->FForeignX;
    FForeignY = s->FForeignY;
    FScaleType = s->FScaleType;
    FSuppressPaint = s->FSuppressPaint;
    Redraw();
}

void TScale::AssignTo(rtl::TPersistent* dest) const
{
    // A TScale destination pulls the state through its own Assign.
    if (auto* d = dynamic_cast<TScale*>(dest)) {
        d->Assign(this);
        return;
    }
    gui::TCustomControl::AssignTo(dest);
}

// ------------------------------------------------------ transformation

void TScale::CalcTransformation()
{
    // While loading, or with equal limits, FK and FD keep their previous values. The same happens
    // for a log scale when a limit is not positive, because logOk fails and no branch assigns
    // them.
    if (IsLoading() || FRangeLow == FRangeHigh) return;
    const bool logOk = FRangeLow > 0 && FRangeHigh > 0;
    if (!IsVerticalScale(FScaleType)) {
        // w is the pixel distance from the first to the last usable pixel. With Width 400, margins
        // 10 and 10, and range 0..100: w = 379, FK = 3.79 and FD = 10. Value 0 then lands on 10
        // and value 100 on 389, the last pixel before the right margin.
        const int w = Width() - FMarginLeft - FMarginRight - 1;
        if (w <= 0) {
            // With no room left, FK is 0, so every value maps to the middle of the width.
            FK = 0;
            FD = Width() / 2.0;
        } else if (!FLogarithmic) {
            FK = w / (FRangeHigh - FRangeLow);
            FD = FMarginLeft - FRangeLow * FK;
        } else if (logOk) {
            // On a log scale, a range of 1..100 puts the value 10 halfway along w, because ln 10
            // is half of ln 100.
            FK = w / (std::log(FRangeHigh) - std::log(FRangeLow));
            FD = FMarginLeft - std::log(FRangeLow) * FK;
        }
    } else {
        const int h = Height() - FMarginTop - FMarginBottom - 1;
        if (h <= 0) {
            // The width, as for horizontal scales.
            FK = 0;
            FD = Width() / 2.0;
        } else if (!FLogarithmic) {
            // FK is negative, so the high limit is at the top. With Height 200, no margins and
            // range 0..10: h = 199, FK = -19.9 and FD = 199, so value 10 maps to 0 and value 0
            // maps to 199.
            FK = h / (FRangeLow - FRangeHigh);
            FD = FMarginTop - FRangeHigh * FK;
        } else if (logOk) {
            FK = h / (std::log(FRangeLow) - std::log(FRangeHigh));
            FD = FMarginTop - std::log(FRangeHigh) * FK;
        }
    }
}

int TScale::ConvertToPixelCoords(double value) const
{
    double p;
    if (!FLogarithmic) {
        p = FK * value + FD;
    } else if (value > 1e-100) {
        p = FK * std::log(value) + FD;
    } else {
        // Non-positive values on a log scale have no logarithm. They go to pixel 0 for an
        // ascending range and to the width for a descending one.
        p = FRangeHigh >= FRangeLow ? 0 : Width();
    }
    constexpr double lim = 2147483647.0;
    // The negated test also catches NaN, which becomes 0. Anything at or below -lim is pinned, so
    // the cast to int never overflows; for example, 3e9 gives 2147483647.
    if (!(p > -lim)) p = std::isnan(p) ? 0 : -lim;
    if (p > lim) p = lim;
    return static_cast<int>(std::nearbyint(p));
}

double TScale::ConvertPixelToScale(int pixelCoord) const
{
    // No usable length: every pixel stands for the middle of the range.
    if (FK == 0) return Center();
    // This inverts the mapping without rounding. With FK 3.79 and FD 10, pixel 389 gives 100.
    const double t = (pixelCoord - FD) / FK;
    return FLogarithmic ? std::exp(t) : t;
}

// ------------------------------------------------------------ painting

void TScale::Paint()
{
    // An invisible scale paints only at design time, and only when it is not a helper.
    if (!Visible() && !(IsDesigning() && !FIsHelper)) return;
    if (IsLoading() || FSuppressPaint) return;

    TCanvas* target = FForeignCanvas ? FForeignCanvas : Canvas();
    const int x0 = FForeignCanvas ? FForeignX : 0;
    const int y0 = FForeignCanvas ? FForeignY : 0;
    AssignCanvasFont(*target, Font());
    // Each handler may free the scale (or the chart that owns it), and the
    // canvas drawn on with it: the paint stops there.
    if (!AnnounceRendered(OnBeforeScaleRendered, target)) return;

    // This gives the row (X scales) or column (Y scales) of the axis at the scale's edge. For
    // example, sctXB with Height 50 and MarginBottom 5 gives 44. The default branch serves sctYR.
    auto baseLine = [this](int ox, int oy) {
        switch (FScaleType) {
        case TScaleType::sctXB: return oy + Height() - FMarginBottom - 1;
        case TScaleType::sctXT: return oy + FMarginTop;
        case TScaleType::sctYL: return ox + FMarginLeft;
        default: return ox + Width() - FMarginRight - 1;
        }
    };

    // A transparent scale draws straight onto the target with no background or frame. The
    // after-handler runs only if no tick handler freed the scale.
    if (FTransparent) {
        target->Pen()->SetColor(FColorScale);
        if (PaintScale(*target, baseLine(x0, y0), x0, y0)) AnnounceRendered(OnAfterScaleRendered, target);
        return;
    }

    // The opaque path draws into a bitmap of at least 1x1 pixels, filled with the background. The
    // frame goes on after OnAfterScaleRendered, so the frame lies over anything that handler
    // draws. The bitmap then reaches the target in one Draw at (x0, y0).
    gui::TBitmap bmp(std::max(Width(), 1), std::max(Height(), 1));
    TCanvas* c = bmp.Canvas();
    c->Pen()->SetColor(FColorBackGnd);
    c->Brush()->SetColor(FColorBackGnd);
    c->Brush()->SetStyle(gui::TBrushStyle::bsSolid);
    c->FillRect(gui::Rect(0, 0, bmp.Width(), bmp.Height()));
    c->Font()->Assign(Font());
    c->Pen()->SetColor(FColorScale);
    if (!PaintScale(*c, baseLine(0, 0), 0, 0)) return;
    if (!AnnounceRendered(OnAfterScaleRendered, c)) return;
    DrawStyledFrame(*c, FFrameStyle, 0, 0, bmp.Width() - 1, bmp.Height() - 1, FWhiteLine,
                    gui::clSilver, FGreyLine, FBlackLine, FBlackLine);
    target->Draw(x0, y0, &bmp);
}

bool TScale::AnnounceRendered(const TScaleRenderedEvent& event, TCanvas* canvas)
{
    if (!event) return true;
    const rtl::TFreeWatch self(this);
    // The copy keeps the handler alive even if running it destroys the scale. No handler at all
    // counts as success.
    const TScaleRenderedEvent handler = event;  // it may go with the scale while it runs
    handler(this, canvas);
    return !self.Gone();
}

// Ticks, labels and caption at the base line, then the base line itself;
// false once a tick's handler freed the scale.
bool TScale::PaintScale(TCanvas& c, int baseLine, int, int)
{
    // Labels keep their point size on paper.
    if (c.IsPrinterCanvas()) SetCanvasFontSize(c, Font()->Size());
    c.Font()->SetColor(FColorScale);
    // The solid background brush makes label backgrounds match the bitmap fill.
    c.Brush()->SetStyle(FTransparent ? gui::TBrushStyle::bsClear : gui::TBrushStyle::bsSolid);
    if (!FTransparent) c.Brush()->SetColor(FColorBackGnd);

    // Recorded ticks restart on every paint, so TickPosition always reflects the latest one.
    FNumTicks = 0;
    FTickPositions.assign(MaxRecordedTicks, 0.0);
    if (!DrawPlan(c, PlanTicks(), baseLine)) return false;
    DrawCaption(c, baseLine);

    // The base line is drawn after the ticks and caption, so it lies over the tick roots.
    if (FShowBaseLine) {
        c.Pen()->SetColor(FColorScale);
        if (IsVerticalScale(FScaleType)) {
            c.MoveTo(baseLine, FMarginTop);
            c.LineTo(baseLine, Height() - FMarginBottom - 1);
        } else {
            c.MoveTo(FMarginLeft, baseLine);
            c.LineTo(Width() - FMarginRight - 1, baseLine);
        }
    }
    return true;
}

TTickPlan TScale::PlanTicks() const
{
    TTickPlan plan;
    switch (FLabelType) {
    case TFigType::ftDateTime: PlanDateTime(plan); break;
    case TFigType::ftTime:
        // When time planning fails, a fresh plan is used for the log or linear fallback, so partly
        // planned time ticks are dropped.
        if (!PlanTime(plan)) {
            plan = TTickPlan();
            if (FLogarithmic) PlanLog(plan);
            else PlanLinear(plan);
        }
        break;
    default:
        if (FLogarithmic) PlanLog(plan);
        else PlanLinear(plan);
        break;
    }
    return plan;
}

void TScale::DrawTick(TCanvas& c, int b, int p, int length)
{
    // Each tick runs from the base line into the scale's body, on the same side where DrawLabel
    // puts the labels.
    switch (FScaleType) {
    case TScaleType::sctYL: c.MoveTo(b, p); c.LineTo(b + length, p); break;
    case TScaleType::sctYR: c.MoveTo(b, p); c.LineTo(b - length, p); break;
    case TScaleType::sctXT: c.MoveTo(p, b); c.LineTo(p, b + length); break;
    case TScaleType::sctXB: c.MoveTo(p, b); c.LineTo(p, b - length); break;
    }
}

int TScale::HorizontalLabelLeft(int p, int width) const
{
    // The label is centred on p but kept 2 px inside both edges. With a label 40 wide on Width
    // 400: p = 10 gives 2, p = 200 gives 180, and p = 390 gives 358.
    const int half = width / 2;
    if (p + half >= Width() - 2) return Width() - 2 * half - 2;
    return p - std::min(p - 2, half);
}

// A label at tick pixel p.  lineH is the height that centres vertical
// labels; rowsOut moves the text that many of its own heights further
// from the base line (the date line of a time label).
void TScale::DrawLabel(TCanvas& c, int b, int p, const std::string& text, int lineH, int rowsOut)
{
    const gui::TSize sz = c.TextExtent(text);
    int x, y;
    // Vertical labels sit 8 px beside the base line. Horizontal ones sit 7 px from it, plus
    // rowsOut text heights. For sctXB with b = 44 and text height 13, a label lands at y = 24 and
    // its date line at y = 11.
    if (IsVerticalScale(FScaleType)) {
        x = FScaleType == TScaleType::sctYL ? b + 8 : b - sz.cx - 8;
        y = rowsOut == 0 ? p - lineH / 2 : p - 3 * (sz.cy / 2);
    } else {
        x = HorizontalLabelLeft(p, sz.cx);
        y = FScaleType == TScaleType::sctXT ? b + 7 + rowsOut * sz.cy
                                            : b - sz.cy - 7 - rowsOut * sz.cy;
    }
    c.TextOut(x, y, text);
}

// The tick's handler, run from a copy: it may free the scale (or its
// chart), and the event with it.  False once the scale is gone.
bool TScale::Announce(TCanvas& c, int b, double value, int p)
{
    if (!OnScaleTickDrawn) return true;
    const rtl::TFreeWatch self(this);
    const TScaleTickDrawnEvent handler = OnScaleTickDrawn;
    TCanvas* cv = &c;
    // The handler always receives the tick's x before its y, whatever the scale's orientation.
    if (IsVerticalScale(FScaleType)) handler(this, cv, FScaleType, value, b, p);
    else handler(this, cv, FScaleType, value, p, b);
    return !self.Gone();
}

bool TScale::DrawPlan(TCanvas& c, const TTickPlan& plan, int b)
{
    // A message replaces all ticks, and no tick handler is called.
    if (!plan.Message.empty()) {
        DrawMessage(c, plan.Message, b);
        return true;
    }
    // Plain labels are centred by the height of "0", measured once. Calendar labels use their own
    // height.
    const int zeroH = c.TextHeight("0");
    for (const TPlannedTick& t : plan.Ticks) {
        const int p = ConvertToPixelCoords(t.Value);
        // tkAnnounce ticks are neither drawn nor recorded, but their handler still runs.
        if (t.Kind != TTickKind::tkAnnounce) {
            // Beyond MaxRecordedTicks, ticks are still drawn but no longer recorded.
            if (t.Record && FNumTicks < MaxRecordedTicks)
                FTickPositions[static_cast<std::size_t>(FNumTicks++)] = t.Value;
            DrawTick(c, b, p, t.Length);
            if (!t.Label.empty()) {
                const int h = plan.CalendarLabels ? c.TextHeight(t.Label) : zeroH;
                DrawLabel(c, b, p, t.Label, h, 0);
            }
            if (!t.DateLine.empty()) DrawLabel(c, b, p, t.DateLine, 0, 1);
        }
        if (!Announce(c, b, t.Value, p)) return false;
    }
    return true;
}

void TScale::DrawMessage(TCanvas& c, const std::vector<std::string>& lines, int b)
{
    // The message is centred on the middle of the range. Vertical scales stack the lines from one
    // line above that point; horizontal ones join the lines with spaces, 7 px below the base line.
    const int pm = ConvertToPixelCoords(Center());
    if (IsVerticalScale(FScaleType)) {
        const int h = c.TextHeight("T");
        int top = pm - h;
        for (const std::string& line : lines) {
            const int x = FScaleType == TScaleType::sctYL ? b + 2 : b - 2 - c.TextWidth(line);
            c.TextOut(x, top, line);
            top += h;
        }
    } else {
        std::string text;
        for (const std::string& line : lines) text += (text.empty() ? "" : " ") + line;
        c.TextOut(pm - c.TextWidth(text) / 2, b + 7, text);
    }
}

void TScale::DrawCaption(TCanvas& c, int b)
{
    if (FCaption.empty()) return;
    const int w = c.TextWidth(FCaption);
    int x, y;
    // The anchor picks the height; for vertical scales the caption column follows the base line.
    switch (FCaptionAnchor) {
    case TScaleUnitAnchor::uaSclTopLft: y = FCaptionPosY + FMarginTop; break;
    case TScaleUnitAnchor::uaSclCenter:
        y = FCaptionPosY + FMarginTop + (Height() - FMarginTop - FMarginBottom) / 2;
        break;
    // Every anchor besides top-left and centre measures from the bottom margin.
    default: y = FCaptionPosY + Height() - FMarginBottom; break;
    }
    if (IsVerticalScale(FScaleType)) {
        x = FCaptionPosX + b;
    } else {
        // On horizontal scales, the anchor picks x and the base line gives y. For example, a
        // centre anchor with Width 400 and margins 10 and 10 gives x = 200; a centred caption 60
        // wide then starts at 170.
        switch (FCaptionAnchor) {
        case TScaleUnitAnchor::uaSclTopLft: x = FCaptionPosX + FMarginLeft; break;
        case TScaleUnitAnchor::uaSclCenter:
            x = FCaptionPosX + FMarginLeft + (Width() - FMarginLeft - FMarginRight) / 2;
            break;
        default: x = FCaptionPosX + Width() - FMarginRight; break;
        }
        y = FCaptionPosY + b;
    }
    if (FCaptionAlignment == gui::TAlignment::taRightJustify) x -= w;
    else if (FCaptionAlignment == gui::TAlignment::taCenter) x -= w / 2;
    c.TextOut(x, y, FCaption);
}

} // namespace chart
