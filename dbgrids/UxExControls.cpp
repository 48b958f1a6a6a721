/*
 * Implements the shared routines behind the extended controls and forms. These routines resolve
 * hint colours, draw the two-pixel highlight frame on WM_NCPAINT and invalidate it on other
 * messages, and build messages. They also convert shift states and dialog codes to and from their
 * platform bit forms. At static initialisation the file gives the version reader a test for this
 * process's windows, and on first use it builds the class description that publishes
 * DotNetHighlighting below the platform's custom control.
 */
#include "dbgrids/UxExControls.h"

#include <functional>
#include <memory>

#include "dbgrids/ucl/UclFileUtils.h"
#include "platform/gui/Graphics.h"
#include "platform/gui/GuiClassInfo.h"

namespace dbgrids {

using namespace gui;

namespace {
// The version reader finds this process's windows through the window list.
[[maybe_unused]] const bool kOwnWindowTestInstalled = [] {
    // A window counts as this process's own when FindControl maps its handle to a control; the
    // outer lambda runs once, while this translation unit's statics are initialised.
    ucl::SetOwnWindowTest([](uintptr_t window) { return FindControl(static_cast<HWND>(window)) != nullptr; });
    return true;
}();
} // namespace

// Below the platform's description of its custom control, whose published
// properties (colour, font, ...) the descendants keep.
const rtl::TClassInfo& TUxExCustomControl::StaticClassInfo()
{
    // Built on the first call and cached. DescribeGuiClasses is called before the parent's
    // description is looked up, and std::cref makes the lambda yield a reference rather than a
    // copy of the built info.
    static const rtl::TClassInfo& info = [] {
        DescribeGuiClasses();
        const rtl::TClassInfo& parent = rtl::typinfo_detail::ExternalClassInfo(typeid(TCustomControl));
        return std::cref(rtl::TClassDecl<TUxExCustomControl>::Build(
            "TUxExCustomControl", &parent, [](rtl::TClassDecl<TUxExCustomControl>& c) {
                c.Property("DotNetHighlighting", &TUxExCustomControl::DotNetHighlighting,
                           &TUxExCustomControl::SetDotNetHighlighting)
                    .Default(false);
            }));
    }();
    return info;
}

// ------------------------------------------------------------ free routines

bool IsDesignerMessage(TControl*, TMessage&)
{
    return false;
}

void ResolveHintColor(THintInfo& hintInfo, TControl* control, TColor color)
{
    // With clDefault the parent answers CM_HINTSHOW on a copy, so only its HintColor is taken back
    // and every other field of hintInfo stays as the caller set it.
    if (color == clNone) {
        if (Application) hintInfo.HintColor = Application->HintColor();
    } else if (color == clDefault) {
        if (control && control->Parent()) {
            THintInfo copy = hintInfo;
            control->Parent()->Perform(CM_HINTSHOW, 0, reinterpret_cast<LPARAM>(&copy));
            hintInfo.HintColor = copy.HintColor;
        }
    } else {
        hintInfo.HintColor = color;
    }
}

void DrawHighlightFrameRect(TCanvas* canvas, TRect r, TColor color, bool highlighted)
{
    canvas->Brush()->SetStyle(TBrushStyle::bsSolid);
    canvas->Brush()->SetColor(highlighted ? kHighlightColor : kHighlightGrey);
    canvas->FrameRect(r);
    // Inset by one pixel on each side: for r = (0, 0, 100, 40) the second ring is framed on (1, 1,
    // 99, 39).
    r = TRect{r.Left + 1, r.Top + 1, r.Right - 1, r.Bottom - 1};
    canvas->Brush()->SetColor(highlighted ? kHighlightColor : color);
    canvas->FrameRect(r);
}

void HighlightOnMessage(TWinControl* control, TMessage& message, bool mouseOver, TColor color)
{
    if (control->ComponentState().Contains(rtl::TComponentStateItem::csDesigning)) return;
    if (message.Msg == WM_NCPAINT) {
        // A zero WParam carries no canvas, so nothing is drawn; the saved state gives the caller
        // back its pen, brush and font after the frame.
        if (auto* canvas = reinterpret_cast<TCanvas*>(message.WParam)) {
            ux_detail::TSavedCanvasState saved(canvas);
            bool highlighted = control->Focused() || mouseOver;
            DrawHighlightFrameRect(canvas, TRect{0, 0, control->Width(), control->Height()}, color, highlighted);
        }
        return;
    }
    // Outside painting the frame is drawn by the repaint this asks for.
    int w = control->Width(), h = control->Height();
    if (message.Msg == CM_MOUSELEAVE) {
        for (const TRect& r : HighlightRingRects(w, h)) control->InvalidateRect(r);
    } else {
        control->Invalidate();
    }
}

// For a 100 by 40 control the strips are (0,0,100,2), (0,38,100,40), (0,2,2,38) and (98,2,100,38);
// the side strips leave out the corners the top and bottom strips already hold.
std::array<TRect, 4> HighlightRingRects(int w, int h)
{
    // The frame fills the outer two pixels of (0, 0, w, h), its right
    // column and bottom row included.
    return {TRect{0, 0, w, 2}, TRect{0, h - 2, w, h}, TRect{0, 2, 2, h - 2}, TRect{w - 2, 2, w, h - 2}};
}

TMessage MakeMessage(uint32_t msg, WPARAM wParam, LPARAM lParam)
{
    // Result starts at 0, so a handler that leaves it untouched reports 0.
    TMessage m;
    m.Msg = msg;
    m.WParam = wParam;
    m.LParam = lParam;
    m.Result = 0;
    return m;
}

int32_t SmallPointAsLong(TPoint p)
{
    // Each coordinate is cut to its low 16 bits, X in the low word and Y in the high word: (-1, 5)
    // gives 0x0005FFFF.
    return static_cast<int32_t>(MAKELPARAM(p.X, p.Y));
}

uint32_t ShiftToKeyFlags(TShiftState shift)
{
    uint32_t r = 0;
    // Only shift, ctrl and alt contribute, each with its own bit: ctrl plus alt gives 0x30000000.
    if (shift.Contains(TShiftStateItem::ssShift)) r |= 0x08000000;
    if (shift.Contains(TShiftStateItem::ssCtrl)) r |= 0x10000000;
    if (shift.Contains(TShiftStateItem::ssAlt)) r |= 0x20000000;
    return r;
}

namespace {
struct TCodeBit {
    TDialogCodeFlag Flag;
    uint32_t Bit;
};
// One table drives both conversions, so they stay inverse for these six flags. dcfNative has no
// bit: the first conversion never sets it and the second ignores it.
const TCodeBit kCodeBits[] = {
    {TDialogCodeFlag::dcfWantAllKeys, DLGC_WANTALLKEYS}, {TDialogCodeFlag::dcfWantArrows, DLGC_WANTARROWS},
    {TDialogCodeFlag::dcfWantChars, DLGC_WANTCHARS},     {TDialogCodeFlag::dcfButton, DLGC_BUTTON},
    {TDialogCodeFlag::dcfHasSetSel, DLGC_HASSETSEL},     {TDialogCodeFlag::dcfWantTab, DLGC_WANTTAB},
};
} // namespace

TDialogCodeFlags DialogCodesFromDlgc(uint32_t code)
{
    // Bits of code that are not in the table are dropped, so a round trip through both conversions
    // can lose them.
    TDialogCodeFlags f;
    for (const auto& cb : kCodeBits)
        if (code & cb.Bit) f.Include(cb.Flag);
    return f;
}

uint32_t DialogCodesToDlgc(TDialogCodeFlags flags)
{
    uint32_t code = 0;
    for (const auto& cb : kCodeBits)
        if (flags.Contains(cb.Flag)) code |= cb.Bit;
    return code;
}

void AddThemeStyleFlags(TControl* control, TControlStyle style)
{
    // Starts from the control's current style, so the call only adds items and never removes one.
    TControlStyle s = control->ControlStyle();
    if (style.Contains(TControlStyleItem::csNeedsBorderPaint)) s.Include(TControlStyleItem::csNeedsBorderPaint);
    if (style.Contains(TControlStyleItem::csParentBackground)) s.Include(TControlStyleItem::csParentBackground);
    control->SetControlStyle(s);
}

} // namespace dbgrids
