// Views: the device rectangle, background and frame of every visible report
// object; frames, highlights and display formats; dialog components and
// controls.

#include <algorithm>
#include <cmath>

#include "platform/gui/Controls.h"
#include "platform/gui/Forms.h"
#include "platform/gui/Types.h"
#include "platform/rtl/ComponentStream.h"
#include "platform/rtl/Strings.h"
#include "report/qlrClass.h"
#include "report/qlrUtils.h"
#include "report/qlrXML.h"

namespace qlr {

namespace {

// Device pixels stay within this bound, so that a damaged position or size
// read from a file cannot overflow the sums drawing makes of them.
constexpr long double kPixelLimit = 1 << 28;

int Round(long double x)
{
    // NaN is checked first because every comparison with it is false, so clamp would hand it
    // through unchanged, and converting NaN to int is undefined. It maps to 0 instead. Finite
    // values are clamped to ±2^28 before rounding: 2.5 gives 2, 3.5 gives 4 and 1e40 gives
    // 268435456.
    if (std::isnan(x)) return 0;
    return static_cast<int>(std::nearbyint(std::clamp(x, -kPixelLimit, kPixelLimit)));  // ties to even
}

std::string Attr(const std::string& name, const std::string& value)
{
    // The result starts with a space, so several results can be appended directly to an attribute
    // list. The value is inserted unescaped, which is why the callers pass free text such as
    // TagStr and URL through StrToXML first.
    return " " + name + "=\"" + value + "\"";
}

// A line of w pixels drawn as w one-pixel lines with the canvas's pen, the
// offsets running across the line.
void WideLine(gui::TCanvas* canvas, int x1, int y1, int x2, int y2, int w)
{
    if (w <= 0) w = 1;
    // A line whose horizontal extent is strictly larger than its vertical one is offset in y; all
    // others, including exact diagonals, are offset in x.
    bool horizontal = std::abs(y2 - y1) < std::abs(x2 - x1);
    // The offsets run from -(w/2) to w-1-w/2, which is always w lines. For w = 3 that is -1..1;
    // for w = 4 it is -2..1, so even widths lean one pixel towards negative offsets.
    for (int i = -(w / 2); i <= w - 1 - w / 2; ++i) {
        if (horizontal) {
            canvas->MoveTo(x1, y1 + i);
            canvas->LineTo(x2, y2 + i);
        } else {
            canvas->MoveTo(x1 + i, y1);
            canvas->LineTo(x2 + i, y2);
        }
    }
}

// A solid line of width w with square caps, as a filled rectangle.
void SquareCapLine(gui::TCanvas* canvas, int x1, int y1, int x2, int y2, int w, gui::TColor color)
{
    // Nothing is drawn with the pen. The brush is set to solid in the given colour and changed for
    // the caller.
    if (w <= 0) w = 1;
    canvas->Brush()->SetStyle(gui::TBrushStyle::bsSolid);
    canvas->Brush()->SetColor(color);
    int h = w / 2;
    // The rectangle starts h = w/2 before the line and ends w-h after it, which gives square caps.
    // Example: x1 = x2 = 10, y from 0 to 20, w = 3 gives h = 1 and the rectangle (9, -1, 12, 22).
    // Only x1 == x2 counts as vertical; any other pair is drawn horizontally at y1.
    if (x1 == x2) canvas->FillRect(gui::TRect(x1 - h, std::min(y1, y2) - h, x1 - h + w, std::max(y1, y2) - h + w));
    else canvas->FillRect(gui::TRect(std::min(x1, x2) - h, y1 - h, std::max(x1, x2) - h + w, y1 - h + w));
}

gui::TPenStyle DashStyle(TqlrFrameStyle s)
{
    // Only the four dash styles have their own pen styles. Every other frame style, including
    // solid, yields psSolid.
    switch (s) {
    case TqlrFrameStyle::fsDash: return gui::TPenStyle::psDash;
    case TqlrFrameStyle::fsDot: return gui::TPenStyle::psDot;
    case TqlrFrameStyle::fsDashDot: return gui::TPenStyle::psDashDot;
    case TqlrFrameStyle::fsDashDotDot: return gui::TPenStyle::psDashDotDot;
    default: return gui::TPenStyle::psSolid;
    }
}

} // namespace

// --- frames ------------------------------------------------------------------------

bool TqlrFrameLine::IsColorStored() const
{
    // A line value is written only when the line has no owning frame or differs from the
    // frame-wide value. A line that merely follows its frame is therefore left out. The same rule
    // is used for style and width, and width is compared with a 1e-12 tolerance.
    return !FFrame || FColor != FFrame->Color();
}

bool TqlrFrameLine::IsStyleStored() const
{
    return !FFrame || FStyle != FFrame->Style();
}

bool TqlrFrameLine::IsWidthStored() const
{
    return !FFrame || std::fabs(FWidth - FFrame->Width()) > 1e-12L;
}

void TqlrFrameLine::Assign(const rtl::TPersistent* source)
{
    // Only colour, style and width are copied, never FFrame, so a line always stays tied to the
    // frame that created it. A source of any other class is ignored.
    if (auto* s = dynamic_cast<const TqlrFrameLine*>(source)) {
        FColor = s->FColor;
        FStyle = s->FStyle;
        FWidth = s->FWidth;
    }
}

std::string TqlrFrameLine::Diff(const TqlrFrameLine* aLine, const std::string& lineName, bool colorChanged,
                                bool styleChanged, bool widthChanged) const
{
    std::string s;
    // When the frame-wide value differs between the two frames, the Frame.* attribute already
    // carries it. The line is then compared with its own frame and written only where it departs
    // from it. Example: this frame is red and the other black, and the left line is red;
    // colorChanged is true, FColor equals FFrame->Color(), so nothing is written. This branch
    // needs FFrame to be set.
    if (colorChanged ? FColor != FFrame->Color() : FColor != aLine->FColor)
        s += Attr(lineName + ".Color", std::to_string(FColor));
    if (styleChanged ? FStyle != FFrame->Style() : FStyle != aLine->FStyle)
        s += Attr(lineName + ".Style", std::to_string(static_cast<int>(FStyle)));
    if (widthChanged ? FloatsDiffer(FWidth, FFrame->Width()) : FloatsDiffer(FWidth, aLine->FWidth))
        s += Attr(lineName + ".Width", qlrFloatToStr(FWidth));
    return s;
}

// Each line is given this frame as its owner, so IsXStored and Diff can compare it with the
// frame-wide values.
TqlrFrame::TqlrFrame()
    : FLeftLine(std::make_unique<TqlrFrameLine>(this)), FTopLine(std::make_unique<TqlrFrameLine>(this)),
      FRightLine(std::make_unique<TqlrFrameLine>(this)), FBottomLine(std::make_unique<TqlrFrameLine>(this))
{
}

void TqlrFrame::SetColor(gui::TColor v)
{
    FColor = v;
    // Setting a frame-wide value overwrites all four lines. Per-line values must be set after it,
    // or they are lost. Style and width behave the same way.
    for (TqlrFrameLine* l : {LeftLine(), TopLine(), RightLine(), BottomLine()}) l->SetColor(v);
}

void TqlrFrame::SetStyle(TqlrFrameStyle v)
{
    FStyle = v;
    for (TqlrFrameLine* l : {LeftLine(), TopLine(), RightLine(), BottomLine()}) l->SetStyle(v);
}

void TqlrFrame::SetWidth(long double v)
{
    FWidth = v;
    for (TqlrFrameLine* l : {LeftLine(), TopLine(), RightLine(), BottomLine()}) l->SetWidth(v);
}

void TqlrFrame::Assign(const rtl::TPersistent* source)
{
    auto* s = dynamic_cast<const TqlrFrame*>(source);
    if (!s) return;
    FColor = s->FColor;
    FDropShadow = s->FDropShadow;
    FShadowWidth = s->FShadowWidth;
    FShadowColor = s->FShadowColor;
    FStyle = s->FStyle;
    FTyp = s->FTyp;
    FWidth = s->FWidth;
    // The line values are assigned after the frame-wide fields, through the lines' own Assign, so
    // the line objects and their owner pointer stay in place.
    FLeftLine->Assign(s->LeftLine());
    FTopLine->Assign(s->TopLine());
    FRightLine->Assign(s->RightLine());
    FBottomLine->Assign(s->BottomLine());
}

std::string TqlrFrame::Diff(const TqlrFrame* f) const
{
    std::string s;
    // These flags are computed before anything is written, so each line's Diff knows whether to
    // compare against its frame or against the other frame's line. Frame-wide attributes come
    // before the line attributes in the result.
    bool colorChanged = FColor != f->FColor;
    bool styleChanged = FStyle != f->FStyle;
    bool widthChanged = FloatsDiffer(FWidth, f->FWidth);
    if (colorChanged) s += Attr("Frame.Color", std::to_string(FColor));
    if (FDropShadow != f->FDropShadow) s += Attr("Frame.DropShadow", FDropShadow ? "1" : "0");
    if (FShadowColor != f->FShadowColor) s += Attr("Frame.ShadowColor", std::to_string(FShadowColor));
    if (FloatsDiffer(FShadowWidth, f->FShadowWidth)) s += Attr("Frame.ShadowWidth", qlrFloatToStr(FShadowWidth));
    if (styleChanged) s += Attr("Frame.Style", std::to_string(static_cast<int>(FStyle)));
    // The set of sides is written as its mask number.
    if (FTyp != f->FTyp) s += Attr("Frame.Typ", std::to_string(FTyp.ToMask()));
    if (widthChanged) s += Attr("Frame.Width", qlrFloatToStr(FWidth));
    s += LeftLine()->Diff(f->LeftLine(), "Frame.LeftLine", colorChanged, styleChanged, widthChanged);
    s += TopLine()->Diff(f->TopLine(), "Frame.TopLine", colorChanged, styleChanged, widthChanged);
    s += RightLine()->Diff(f->RightLine(), "Frame.RightLine", colorChanged, styleChanged, widthChanged);
    s += BottomLine()->Diff(f->BottomLine(), "Frame.BottomLine", colorChanged, styleChanged, widthChanged);
    return s;
}

// --- highlight and format -------------------------------------------------------------

TqlrHighlight::TqlrHighlight() : FFont(std::make_unique<gui::TFont>())
{
    FFont->SetName("Arial");
    FFont->SetSize(10);
    FFont->SetColor(gui::clRed);
    FFont->SetCharset(gui::DEFAULT_CHARSET);
}

void TqlrHighlight::Assign(const rtl::TPersistent* source)
{
    if (auto* s = dynamic_cast<const TqlrHighlight*>(source)) {
        FFont->Assign(s->Font());
        FColor = s->FColor;
        FCondition = s->FCondition;
    }
}

void TqlrFormat::Assign(const rtl::TPersistent* source)
{
    if (auto* s = dynamic_cast<const TqlrFormat*>(source)) {
        FDecimalSeparator = s->FDecimalSeparator;
        FThousandSeparator = s->FThousandSeparator;
        FFormatStr = s->FFormatStr;
        FKind = s->FKind;
    }
}

// --- views -----------------------------------------------------------------------

TqlrView::TqlrView(rtl::TComponent* owner) : TqlrReportComponent(owner), FFrame(std::make_unique<TqlrFrame>())
{
    FComponentStyle.Include(TqlrComponentStyleItem::csDefaultDiff);
}

TqlrView::~TqlrView()
{
    // The view stops the dataset from notifying it after the view is gone.
    if (FDataSet) FDataSet->RemoveFreeNotification(this);
}

void TqlrView::SetDataSet(TqlrDataSet* v)
{
    if (FDataSet == v) return;
    LinkDataSet(FDataSet, v);
    // The name is cached so DataSetName can still answer after Notification clears FDataSet.
    FDataSetName = v ? v->UserName() : std::string();
}

std::string TqlrView::DataSetName() const
{
    // The linked dataset's current UserName takes precedence, so a renamed dataset is reported
    // under its new name.
    return FDataSet ? FDataSet->UserName() : FDataSetName;
}

void TqlrView::SetDataSetName(const std::string& v)
{
    // The name is stored before the lookup, so DataSetName returns it whenever no dataset ends up
    // linked.
    FDataSetName = v;
    LinkDataSet(FDataSet, FindDataSet(FDataSet, v));
}

void TqlrView::Notification(rtl::TComponent* component, rtl::TOperation operation)
{
    TqlrReportComponent::Notification(component, operation);
    // Only the pointer is cleared. FDataSetName keeps the removed dataset's name.
    if (operation == rtl::TOperation::opRemove && component == FDataSet) FDataSet = nullptr;
}

bool TqlrView::IsDataField() const
{
    return FDataSet && !FDataField.empty();
}

void TqlrView::Draw(gui::TCanvas* canvas, long double scaleX, long double scaleY, long double offsetX,
                    long double offsetY)
{
    // The order matters. The paint methods read FCanvas, the scales and FX..FY1 set here, and the
    // frame is painted over the background.
    PrepareDeviceRect(canvas, scaleX, scaleY, offsetX, offsetY);
    PaintBackground();
    PaintFrame();
}

void TqlrView::PrepareDeviceRect(gui::TCanvas* canvas, long double scaleX, long double scaleY,
                                 long double offsetX, long double offsetY)
{
    FCanvas = canvas;
    FScaleX = scaleX;
    FScaleY = scaleY;
    FOffsetX = offsetX;
    FOffsetY = offsetY;
    // Each edge is rounded separately rather than left edge plus rounded width. Example: offsetX
    // 10, scaleX 2, AbsLeft 5 and Width 20 give FX = 20 and FX1 = 60.
    FX = Round(offsetX + scaleX * AbsLeft());
    FY = Round(offsetY + scaleY * AbsTop());
    FX1 = Round(offsetX + scaleX * (AbsLeft() + Width()));
    FY1 = Round(offsetY + scaleY * (AbsTop() + Height()));
    // A drop shadow pulls the right and bottom edges in by its scaled width, so the shadow drawn
    // beyond FX1/FY1 stays inside the object's bounds. In the example, a shadow width of 4 gives
    // FX1 = 52 and FDX = 32.
    if (FFrame->DropShadow()) {
        FX1 -= Round(scaleX * FFrame->ShadowWidth());
        FY1 -= Round(scaleY * FFrame->ShadowWidth());
    }
    FDX = FX1 - FX;
    FDY = FY1 - FY;
    // The frame width is scaled horizontally only, even for top and bottom lines.
    FFrameWidth = Round(scaleX * FFrame->Width());
}

void TqlrView::PaintBackground()
{
    gui::TCanvas* c = FCanvas;
    c->Brush()->SetStyle(FBrushStyle);
    // With clNone there is no fill, and whatever lies beneath shows through.
    if (FColor != gui::clNone) {
        c->Brush()->SetStyle(gui::TBrushStyle::bsSolid);
        c->Brush()->SetColor(FColor);
        c->FillRect(gui::TRect(FX, FY, FX1, FY1));
    }
    int style = static_cast<int>(FBrushStyle);
    // Brush styles from bsHorizontal onward are treated as hatch patterns. They are drawn in the
    // frame colour over the fill, with Rectangle one pixel wider and taller than the fill
    // rectangle, and the brush is reset to solid afterwards.
    if (style >= static_cast<int>(gui::TBrushStyle::bsHorizontal)) {
        c->Brush()->SetStyle(FBrushStyle);
        c->Brush()->SetColor(gui::ColorToRGB(FFrame->Color()));
        c->Rectangle(FX, FY, FX1 + 1, FY1 + 1);
        c->Brush()->SetStyle(gui::TBrushStyle::bsSolid);
    }
}

void TqlrView::PaintFrame()
{
    gui::TCanvas* c = FCanvas;
    TqlrFrame* f = FFrame.get();
    if (f->DropShadow()) {
        // Both shadow strips are a or b pixels wide. Example: a = 4 centres the right strip on FX1
        // + 2, and WideLine then covers columns FX1..FX1+3 from FY + 4 down to FY1.
        int a = Round(f->ShadowWidth() * FScaleX);
        int b = Round(f->ShadowWidth() * FScaleY);
        c->Pen()->SetStyle(gui::TPenStyle::psSolid);
        c->Pen()->SetColor(f->ShadowColor());
        WideLine(c, FX1 + a / 2, FY + a, FX1 + a / 2, FY1, a);
        WideLine(c, FX + b, FY1 + b / 2, FX1 + b, FY1 + b / 2, b);
    }
    // The shadow is still drawn when the frame itself is not. Sides are skipped when there are
    // none, no colour is set, or the width is exactly zero.
    if (f->Typ().Empty() || f->Color() == gui::clNone || f->Width() == 0) return;

    const auto& typ = f->Typ();
    bool hasL = typ.Contains(TqlrFrameType::ftLeft), hasR = typ.Contains(TqlrFrameType::ftRight);
    bool hasT = typ.Contains(TqlrFrameType::ftTop), hasB = typ.Contains(TqlrFrameType::ftBottom);
    c->Brush()->SetStyle(gui::TBrushStyle::bsSolid);
    // For non-solid frame styles, the brush carries the object's own colour, or is cleared when
    // the object has none.
    if (f->Style() != TqlrFrameStyle::fsSolid) {
        if (FColor == gui::clNone) c->Brush()->SetStyle(gui::TBrushStyle::bsClear);
        else c->Brush()->SetColor(FColor);
    }

    // One line: vertical lines run from y1 to y2 at x1, horizontal ones from
    // x1 to x2 at y1; startFree / endFree: no adjoining line at that end;
    // outside: the sign of the direction away from the frame's inside.
    auto drawLine = [&](TqlrFrameLine* line, bool vertical, int x1, int y1, int x2, int y2, bool startFree,
                        bool endFree, int outside) {
        int w = Round(line->Width() * FScaleX);
        TqlrFrameStyle st = line->Style();
        c->Pen()->SetColor(line->Color());
        switch (st) {
        case TqlrFrameStyle::fsSolid:
        case TqlrFrameStyle::fsDouble: {
            // At a free end the line is pulled in by w/2, so its square cap stops at the object's
            // edge. A joined end keeps its cap, which fills the corner. Example: w = 4, a top line
            // from 0 to 100 with no left side starts at x1 = 2, and SquareCapLine's rectangle then
            // starts at 0.
            int s1 = startFree ? w / 2 : 0, s2 = endFree ? w / 2 : 0;
            if (vertical) { y1 += s1; y2 -= s2; } else { x1 += s1; x2 -= s2; }
            if (st == TqlrFrameStyle::fsSolid) {
                SquareCapLine(c, x1, y1, x2, y2, w, line->Color());
                return;
            }
            // A double line is drawn as two w-wide lines set w to either side of the centre line.
            // Across the line they are offset by ox or oy; at joined ends lo and hi lengthen the
            // outer one and shorten the inner one.
            int ox = vertical ? w : 0, oy = vertical ? 0 : w;
            int lo = startFree ? 0 : w, hi = endFree ? 0 : w;
            // outer line lengthened, inner line shortened at joined ends
            auto along = [&](int a, int b, int grow1, int grow2, int dx, int dy) {
                if (vertical) SquareCapLine(c, x1 + dx, a - grow1, x2 + dx, b + grow2, w, line->Color());
                else SquareCapLine(c, a - grow1, y1 + dy, b + grow2, y2 + dy, w, line->Color());
            };
            int a = vertical ? y1 : x1, b = vertical ? y2 : x2;
            // The gap between the two lines is filled with the object's colour when it has one.
            if (FColor != gui::clNone) SquareCapLine(c, x1, y1, x2, y2, w, FColor);
            // The outer line lies in the `outside` direction. Example: a left side with w = 2 and
            // a top side present puts the outer line at x1 - 2 from y1 - 2, and the inner one at
            // x1 + 2 from y1 + 2.
            along(a, b, lo, hi, outside * ox, outside * oy);
            along(a, b, -lo, -hi, -outside * ox, -outside * oy);
            return;
        }
        case TqlrFrameStyle::fsAltDot:
        case TqlrFrameStyle::fsSquare: {
            // The object's colour is painted under the pattern so its gaps show that colour rather
            // than what lies beneath.
            if (FColor != gui::clNone) SquareCapLine(c, x1, y1, x2, y2, w, FColor);
            // A geometric pen with a user dash pattern: one on, one off for
            // w <= 1; squares of w every 2w; round dots of diameter w every 2w.
            gui::TPen* pen = c->Pen();
            pen->SetStyle(gui::TPenStyle::psSolid);
            pen->SetWidth(std::max(1, w));
            if (w <= 1) {
                pen->SetEndCap(gui::TPenEndCap::pecFlat);
                pen->SetUserDash({1, 1});
            } else if (st == TqlrFrameStyle::fsSquare) {
                pen->SetEndCap(gui::TPenEndCap::pecFlat);
                pen->SetUserDash({w, w});
            } else {
                pen->SetEndCap(gui::TPenEndCap::pecRound);
                pen->SetUserDash({0, 2 * w});
            }
            c->MoveTo(x1, y1);
            // The far end is extended by one pixel along the line.
            c->LineTo(vertical ? x2 : x2 + 1, vertical ? y2 + 1 : y2);
            // The pen is returned to no dash, round caps and width 1, so later sides and objects
            // do not inherit the pattern.
            pen->SetUserDash({});
            pen->SetEndCap(gui::TPenEndCap::pecRound);
            pen->SetWidth(1);
            return;
        }
        default:
            // The dash is drawn as w parallel one-pixel lines, because the pen width stays 1. The
            // far end is again extended by one pixel.
            c->Pen()->SetStyle(DashStyle(st));
            c->Pen()->SetWidth(1);
            if (vertical) WideLine(c, x1, y1, x2, y2 + 1, w);
            else WideLine(c, x1, y1, x2 + 1, y2, w);
            c->Pen()->SetStyle(gui::TPenStyle::psSolid);
            return;
        }
    };

    int penWidth = Round(f->LeftLine()->Width() * FScaleX);
    bool corrections = f->Style() != TqlrFrameStyle::fsSolid;
    // Left and top lines lie outward in the negative direction and right and bottom ones in the
    // positive. An end is free when the adjoining side is absent.
    if (hasL) drawLine(f->LeftLine(), true, FX, FY - (corrections && penWidth == 2 ? 1 : 0), FX, FY1, !hasT, !hasB, -1);
    if (hasR) drawLine(f->RightLine(), true, FX1, FY, FX1, FY1, !hasT, !hasB, 1);
    if (hasT) drawLine(f->TopLine(), false, FX, FY, FX1, FY, !hasL, !hasR, -1);
    if (hasB) {
        int bw = Round(f->BottomLine()->Width() * FScaleX);
        drawLine(f->BottomLine(), false, FX, FY1, FX1 + (corrections && bw <= 1 ? 1 : 0), FY1, !hasL, !hasR, 1);
    }
}

std::string TqlrView::ExpandBrackets(const std::string& text)
{
    TqlrReport* report = Report();
    return *ReplaceBracketedExpressions(text, "[", "]", [&](const std::string& expr) -> std::optional<std::string> {
        // Each bracketed expression is replaced by the report's Calc value, converted to text.
        // Without a report, every expression is replaced by an empty string.
        return report ? rtl::VarToStr(report->Calc(expr)) : std::string();
    });
}

void TqlrView::BeforePrint()
{
    TqlrReportComponent::BeforePrint();
    // The templates are saved here, GetData overwrites them with expanded text, and AfterPrint
    // restores them. That way every print starts again from the bracketed text, and these calls
    // must come in that order.
    FTempTag = FTagStr;
    FTempURL = FURL;
    if (TqlrReport* report = Report()) report->CurObject = this;
}

void TqlrView::GetData()
{
    // Only text containing '[' is expanded.
    if (FTagStr.find('[') != std::string::npos) FTagStr = ExpandBrackets(FTagStr);
    if (FURL.find('[') != std::string::npos) FURL = ExpandBrackets(FURL);
}

void TqlrView::AfterPrint()
{
    TqlrReportComponent::AfterPrint();
    FTagStr = FTempTag;
    FURL = FTempURL;
}

std::string TqlrView::Diff(TqlrComponent* aComponent)
{
    std::string s = BaseDiff(aComponent);
    auto* v = dynamic_cast<TqlrView*>(aComponent);
    // For a component that is not a view, only the base attributes are returned.
    if (!v) return s;
    if (FBrushStyle != v->FBrushStyle) s += Attr("BrushStyle", std::to_string(static_cast<int>(FBrushStyle)));
    if (FAlign != v->FAlign) s += Attr("Align", std::to_string(static_cast<int>(FAlign)));
    if (FColor != v->FColor) s += Attr("Color", std::to_string(FColor));
    s += FFrame->Diff(v->Frame());
    if (FCursor != v->FCursor) s += Attr("Cursor", std::to_string(FCursor));
    if (FPrintable != v->FPrintable) s += Attr("Printable", FPrintable ? "1" : "0");
    if (FTagStr != v->FTagStr) s += Attr("TagStr", StrToXML(FTagStr));
    if (FURL != v->FURL) s += Attr("URL", StrToXML(FURL));
    return s;
}

// --- dialog components and controls ---------------------------------------------------

TqlrDialogComponent::TqlrDialogComponent(rtl::TComponent* owner) : TqlrReportComponent(owner)
{
    // The component is excluded from the preview and starts at the fixed 28 x 28 icon size.
    FComponentStyle.Exclude(TqlrComponentStyleItem::csPreviewVisible);
    SetWidth(28);
    SetHeight(28);
}

TqlrDialogComponent::~TqlrDialogComponent()
{
    // FComponent is owned and deleted with this object.
    delete FComponent;
}

void TqlrDialogComponent::DefineProperties(rtl::TFiler& filer)
{
    TqlrReportComponent::DefineProperties(filer);
    // pLeft and pTop are defined only when the object belongs to a report. The position is stored
    // as an integer rounded by Round, so 12.5 is written as 12.
    if (!Report()) return;
    filer.DefineProperty(
        "pLeft", [this](rtl::TReader& r) { SetLeft(static_cast<long double>(r.ReadInteger())); },
        [this](rtl::TWriter& w) { w.WriteInteger(Round(Left())); }, true);
    filer.DefineProperty(
        "pTop", [this](rtl::TReader& r) { SetTop(static_cast<long double>(r.ReadInteger())); },
        [this](rtl::TWriter& w) { w.WriteInteger(Round(Top())); }, true);
}

void TqlrDialogComponent::Draw(gui::TCanvas* canvas, long double, long double, long double, long double)
{
    // The size is forced back to 28 x 28 on every draw. The icon is placed at Left/Top and ignores
    // scale and offsets.
    SetWidth(28);
    SetHeight(28);
    int x = Round(Left()), y = Round(Top());
    gui::TRect r(x, y, x + 28, y + 28);
    canvas->Brush()->SetStyle(gui::TBrushStyle::bsSolid);
    canvas->Brush()->SetColor(gui::clBtnFace);
    canvas->FillRect(r);
    canvas->DrawEdge(r, gui::EDGE_RAISED, gui::BF_RECT);
    // The object image list holds no object buttons in this system, so no
    // icon is drawn; the name below the square still identifies the object.
    canvas->Font()->SetName("Tahoma");
    canvas->Font()->SetSize(8);
    canvas->Font()->SetColor(gui::clBlack);
    canvas->Brush()->SetColor(gui::clWindow);
    int w = canvas->TextWidth(Name());
    // The name is centred under the square, whose centre is x + 14, and starts 4 pixels below its
    // bottom edge.
    canvas->TextOut(x + 14 - w / 2, y + 28 + 4, Name());
}

TqlrDialogControl::TqlrDialogControl(rtl::TComponent* owner) : TqlrReportComponent(owner) {}

// The control is detached before the FControl member destroys it.
TqlrDialogControl::~TqlrDialogControl() { DetachControl(); }

void TqlrDialogControl::DetachControl()
{
    if (FControl) FControl->SetParent(nullptr);
}

gui::TForm* DialogParentForm()
{
    // The lambda runs only on the first call; every later call returns the same form. The form has
    // no owner.
    static gui::TForm* form = [] {
        auto* f = new gui::TForm(nullptr);
        return f;
    }();
    return form;
}

void TqlrDialogControl::SetControl(std::unique_ptr<gui::TControl> control)
{
    // Any previous control is destroyed by this assignment.
    FControl = std::move(control);
    if (!FControl) return;
    FControl->SetCaption(FCaption);
    // A colour is handed over only if one was set. Otherwise the control keeps its own colour,
    // which Color() then reports.
    if (FColor) FControl->SetColor(*FColor);
    FControl->SetParentFont(ParentFont());
    // The object's font is copied only when the control does not follow its parent's font.
    if (!ParentFont()) FControl->Font()->Assign(Font());
    FControl->SetEnabled(FEnabled);
    FControl->SetHint(FHint);
    FControl->SetShowHint(FShowHint);
    FControl->SetVisible(Visible());
    // Placement comes last, after the control has received all the object's values.
    PlaceControl();
}

// The control's window: the form of a dialog page, the control of a
// dialog control, none otherwise; its bounds the object's, rounded.
void TqlrDialogControl::PlaceControl()
{
    if (!FControl) return;
    gui::TWinControl* window = nullptr;
    // A dialog page parent supplies its form, and a dialog control parent supplies its control if
    // that is windowed. Anything else falls back to the hidden form.
    if (auto* page = dynamic_cast<TqlrDialogPage*>(Parent())) window = page->DialogForm();
    else if (auto* owner = dynamic_cast<TqlrDialogControl*>(Parent()))
        window = dynamic_cast<gui::TWinControl*>(owner->Control());
    if (!window) window = DialogParentForm();
    FControl->SetParent(window);
    // Bounds are rounded with nearbyint and not clamped, unlike Round. Left 10.5 becomes 10.
    FControl->SetBounds(static_cast<int>(std::nearbyint(Left())), static_cast<int>(std::nearbyint(Top())),
                        static_cast<int>(std::nearbyint(Width())), static_cast<int>(std::nearbyint(Height())));
}

void TqlrDialogControl::Draw(gui::TCanvas* canvas, long double, long double, long double, long double)
{
    auto* window = dynamic_cast<gui::TWinControl*>(FControl.get());
    const int w = static_cast<int>(std::nearbyint(Width())), h = static_cast<int>(std::nearbyint(Height()));
    // Only windowed controls with a positive rounded size are drawn.
    if (!window || w <= 0 || h <= 0) return;
    gui::TBitmap picture(w, h, gui::TPixelFormat::pf24bit);
    picture.Canvas()->Brush()->SetColor(gui::clBtnFace);
    // The bitmap is filled with the button face colour first, so any area the control leaves
    // unpainted shows that colour.
    picture.Canvas()->FillRect(gui::TRect{0, 0, w, h});
    window->PaintTo(picture.Canvas(), 0, 0);
    // The picture is placed at the absolute position, unscaled.
    canvas->Draw(static_cast<int>(std::nearbyint(AbsLeft())), static_cast<int>(std::nearbyint(AbsTop())), &picture);
}

void TqlrDialogControl::SetFocus()
{
    if (auto* w = dynamic_cast<gui::TWinControl*>(FControl.get())) w->SetFocus();
}

void TqlrDialogControl::SetParent(TqlrComponent* value)
{
    TqlrReportComponent::SetParent(value);
    // Every change of parent or geometry re-places the control, so its window and bounds follow
    // the object.
    PlaceControl();
}

void TqlrDialogControl::SetLeft(long double value)
{
    TqlrReportComponent::SetLeft(value);
    PlaceControl();
}

void TqlrDialogControl::SetTop(long double value)
{
    TqlrReportComponent::SetTop(value);
    PlaceControl();
}

void TqlrDialogControl::SetWidth(long double value)
{
    TqlrReportComponent::SetWidth(value);
    PlaceControl();
}

void TqlrDialogControl::SetHeight(long double value)
{
    TqlrReportComponent::SetHeight(value);
    PlaceControl();
}

void TqlrDialogControl::SetVisible(bool value)
{
    TqlrReportComponent::SetVisible(value);
    if (FControl) FControl->SetVisible(value);
}

void TqlrDialogControl::SetCaption(const std::string& v)
{
    FCaption = v;
    if (FControl) FControl->SetCaption(v);
}

void TqlrDialogControl::SetEnabled(bool v)
{
    FEnabled = v;
    if (FControl) FControl->SetEnabled(v);
}

void TqlrDialogControl::SetHint(const std::string& v)
{
    FHint = v;
    if (FControl) FControl->SetHint(v);
}

void TqlrDialogControl::SetShowHint(bool v)
{
    FShowHint = v;
    if (FControl) FControl->SetShowHint(v);
}

// Only a control that shows its name as its caption by default (an edit
// box does not) has its caption follow a rename.
void TqlrDialogControl::SetName(const std::string& newName)
{
    // The old name is read before the rename so the caption can be compared with it.
    std::string old = Name();
    TqlrReportComponent::SetName(newName);
    const bool namedCaption = FControl && FControl->ControlStyle().Contains(gui::TControlStyleItem::csSetCaption);
    // Example: with the caption "Button1", renaming to "OK" makes the caption "OK". A caption of
    // "Go" is kept, and nothing changes while loading.
    if (namedCaption && FCaption == old && !IsLoading()) SetCaption(Name());
}

gui::TColor TqlrDialogControl::Color() const
{
    // The live control's colour takes precedence, then a colour set earlier, then clBtnFace.
    return FControl ? FControl->Color() : FColor.value_or(gui::clBtnFace);
}

void TqlrDialogControl::SetColor(gui::TColor v)
{
    FColor = v;
    if (FControl) FControl->SetColor(v);
}

bool TqlrDialogControl::TabStop() const
{
    auto* window = dynamic_cast<gui::TWinControl*>(FControl.get());
    return window ? window->TabStop() : true;
}

void TqlrDialogControl::SetTabStop(bool v)
{
    // On a control without a window the value is dropped, and TabStop keeps answering true.
    if (auto* window = dynamic_cast<gui::TWinControl*>(FControl.get())) window->SetTabStop(v);
}

void TqlrDialogControl::SetParentFont(bool value)
{
    TqlrReportComponent::SetParentFont(value);
    if (FControl) FControl->SetParentFont(value);
}

void TqlrDialogControl::FontChanged()
{
    TqlrReportComponent::FontChanged();
    // The whole font is copied into the control on every change.
    if (FControl) FControl->Font()->Assign(Font());
}

} // namespace qlr
