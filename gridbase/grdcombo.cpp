// grdcombo: the flat combo-box cell editor, painted after the platform's
// combo (its client pass draws the button, its window pass the borders).
#include "gridbase/grdcombo.h"

#include "platform/gui/Forms.h"
#include "platform/rtl/Destruction.h"
#include "platform/gui/Themes.h"
#include "platform/sys/SystemInfo.h"

namespace gridbase {

using namespace gui;

namespace {

// True when the common-controls library reports a major version above 5; DrawControlBorder then
// leaves out its second flat frame ring.
bool IsCommonControls6() { return sys::SystemInfo().ComCtlMajorVersion > 5; }

// GetAsyncKeyState sets the high bit while a key is held, so a negative result means that button
// is down now; either button counts, and DrawButton picks its theme state from this.
bool AnyMouseButtonDown() { return GetAsyncKeyState(VK_LBUTTON) < 0 || GetAsyncKeyState(VK_RBUTTON) < 0; }

} // namespace

// Saves the starting Color and ParentColor so that CM_ENABLEDCHANGED can restore them later. The
// default button width is the scroll-bar width plus 4 (17 gives 21), inside the 14..32 range
// SetButtonWidth accepts.
TGRDCustomCombo::TGRDCustomCombo(rtl::TComponent* owner)
    : TCustomComboBox(owner), FOldColor(Color()), FOldParentColor(ParentColor()),
      FButtonWidth(GetSystemMetrics(SM_CXVSCROLL) + 4)
{
    // Dispatch draws only when WParam carries a canvas, in its WM_PAINT pass for the button and
    // its WM_NCPAINT pass for the borders.
    SetPaintOverNative(true);
    SetNonClientPaint(true);
}

std::string TGRDCustomCombo::Version() const
{
    const uint32_t v = GetVersionNr();
    return std::to_string(v >> 24) + "." + std::to_string((v >> 16) & 0xFF) + "." + std::to_string((v >> 8) & 0xFF) +
           "." + std::to_string(v & 0xFF);
}

void TGRDCustomCombo::SetFlat(bool v)
{
    if (v == FFlat) return;
    FFlat = v;
    // Flat and Ctl3D are kept opposite. An unchanged value returns early, so no repaint is queued.
    SetCtl3D(!v);
    Invalidate();
}

void TGRDCustomCombo::SetEtched(bool v)
{
    if (v == FEtched) return;
    FEtched = v;
    Invalidate();
}

void TGRDCustomCombo::SetButtonWidth(int v)
{
    // Values outside 14..32 are dropped without notice, and the old width stays.
    if (v < 14 || v > 32) return;
    FButtonWidth = v;
    Invalidate();
}

void TGRDCustomCombo::SetDropWidth(int v)
{
    FDropWidth = v;
    // The width is always stored, but only a positive value reaches the native list; zero or less
    // leaves the list's drop width as it was.
    if (v > 0) Perform(CB_SETDROPPEDWIDTH, static_cast<WPARAM>(v), 0);
}

void TGRDCustomCombo::SetIsWinXP(bool v)
{
    FIsWinXP = v;
    Invalidate();
}

bool TGRDCustomCombo::NeedDraw3DBorder() const
{
    // In the designer the 3D border never shows. Otherwise it needs FocusBorder and either the
    // pointer over the control or this control being the screen's active one.
    if (ComponentState().Contains(rtl::TComponentStateItem::csDesigning)) return false;
    return FFocusBorder && (FMouseInControl || (Screen && Screen->ActiveControl() == this));
}

void TGRDCustomCombo::DrawButton(TCanvas* c)
{
    TRect r(0, 0, Width(), Height());
    // The button strip runs the full height at the right, starting FButtonWidth before the client
    // width.
    r.Left += ClientWidth() - FButtonWidth;
    if (FIsWinXP) {
        // The themed path shrinks the strip by one pixel and returns without clipping anything.
        InflateRect(r, -1, -1);
        if (const HTHEME theme = OpenThemeData(this, "combobox")) {
            DrawThemeBackground(theme, *c, 1, AnyMouseButtonDown() ? 3 : 1, r, nullptr);
            CloseThemeData(theme);
        }
        return;
    }
    r.Top += 1;
    r.Bottom -= 1;
    // The classic path shifts the frame control left 2 and down 1. It then excludes a strip from 4
    // pixels left of the button to 2 past the client edge, so later drawing on this canvas leaves
    // the button alone.
    OffsetRect(r, -2, 1);
    c->DrawFrameControl(r, DFC_SCROLL, DFCS_SCROLLCOMBOBOX | DFCS_FLAT);
    c->ExcludeClipRect(TRect(ClientWidth() - FButtonWidth - 4, 0, ClientWidth() + 2, ClientHeight()));
}

void TGRDCustomCombo::DrawBorders(TCanvas* c)
{
    DrawControlBorder(c);
    // Only styles with a drop-down button get a button border; csSimple has none.
    if (Style() != TComboBoxStyle::csSimple) DrawButtonBorder(c);
}

void TGRDCustomCombo::DrawControlBorder(TCanvas* c)
{
    // With the 3D border the outer frame is button face. Otherwise it takes the parent's brush
    // colour, or button face when there is no parent.
    const TColor frame = NeedDraw3DBorder() ? clBtnFace : (Parent() ? Parent()->Brush()->Color() : clBtnFace);
    const TColor inner = Color();
    TRect r(0, 0, Width(), Height());
    auto frameRect = [&](TColor color) {
        c->Brush()->SetStyle(TBrushStyle::bsSolid);
        c->Brush()->SetColor(color);
        c->FrameRect(r);
    };
    // 3D case: first a sunken edge, whose BF_ADJUST shrinks r. Then the frame colour goes just
    // inside it, and the control's own colour one ring further in. Flat case: the frame colour is
    // drawn twice, but the inner ring is left out under themed common controls 6.
    if (NeedDraw3DBorder()) {
        c->DrawEdge(r, BDR_SUNKENOUTER, BF_RECT | BF_ADJUST);
        frameRect(frame);
        InflateRect(r, -1, -1);
        frameRect(inner);
    } else {
        frameRect(frame);
        if (!(FIsWinXP && IsCommonControls6())) {
            InflateRect(r, -1, -1);
            frameRect(frame);
        }
    }
}

void TGRDCustomCombo::DrawButtonBorder(TCanvas* c)
{
    // In themed mode the button's look comes wholly from DrawButton's theme drawing.
    if (FIsWinXP) return;
    // The button's interior is clipped out first, so the edge below paints only its rim.
    c->ExcludeClipRect(TRect(ClientWidth() - FButtonWidth + 4, 4, ClientWidth() - 4, ClientHeight() - 4));
    TRect r(0, 0, Width(), Height());
    // Example: client width 100 and button width 21 give Left 75. The -2 inflate makes it 77, then
    // Bottom is pushed back to the full height and Right to Width-1.
    r.Left = ClientWidth() - FButtonWidth - 4;
    InflateRect(r, -2, -2);
    r.Bottom += 2;
    r.Right += 1;
    TRect edge = r;
    c->DrawEdge(edge, FEtched ? EDGE_ETCHED : EDGE_RAISED, BF_RECT);
    // The edge is drawn on a copy. The whole rectangle is then excluded, so nothing drawn
    // afterwards on this canvas covers the button.
    c->ExcludeClipRect(r);
}

void TGRDCustomCombo::Dispatch(TMessage& m)
{
    // Each case chooses whether its own drawing runs before or after the base dispatch. After the
    // base returns, it checks the free watch before touching members.
    const rtl::TFreeWatch self(this);   // the base may fire a handler that frees the control
    switch (m.Msg) {
    case WM_PAINT:
        // The pass after the native combo has painted.
        if (m.WParam && FFlat && Style() != TComboBoxStyle::csSimple) DrawButton(reinterpret_cast<TCanvas*>(m.WParam));
        TCustomComboBox::Dispatch(m);
        return;
    case WM_NCPAINT:
        TCustomComboBox::Dispatch(m);
        if (self.Freed()) return;
        // The borders are drawn after the base has painted the non-client area, so they lie on top
        // of it.
        if (m.WParam && FFlat) DrawBorders(reinterpret_cast<TCanvas*>(m.WParam));
        return;
    case CM_ENTER:
    case CM_EXIT: {
        // The focus handlers may free this combo (with the control owning it).
        rtl::TFreeWatch self(this);
        TCustomComboBox::Dispatch(m);
        // Repaints so that the focus-dependent 3D border (see NeedDraw3DBorder) follows the focus
        // change; this is skipped in the designer.
        if (!self.Gone() && !ComponentState().Contains(rtl::TComponentStateItem::csDesigning)) Invalidate();
        return;
    }
    case CM_MOUSEENTER:
        TCustomComboBox::Dispatch(m);
        if (self.Freed()) return;
        // Only an enabled control tracks hovering. A repeated enter does not repaint again.
        if (!FMouseInControl && Enabled()) {
            FMouseInControl = true;
            Invalidate();
        }
        // With AutoFocus the control takes the focus as soon as the pointer enters, if it can be
        // focused.
        if (FAutoFocus && CanFocus()) SetFocus();
        return;
    case CM_MOUSELEAVE:
        TCustomComboBox::Dispatch(m);
        if (self.Freed()) return;
        if (FMouseInControl && Enabled()) {
            FMouseInControl = false;
            Invalidate();
        }
        return;
    case CM_ENABLEDCHANGED:
        // Disabling saves the current colours and switches to the parent's colour; enabling
        // restores the saved ones. The base runs last, after the colours are set.
        if (FFlat) {
            if (Enabled()) {
                SetParentColor(FOldParentColor);
                SetColor(FOldColor);
            } else {
                FOldParentColor = ParentColor();
                FOldColor = Color();
                SetParentColor(true);
            }
        }
        TCustomComboBox::Dispatch(m);
        return;
    case CN_COMMAND: {
        // The drop-down's handlers may free this combo (with the control owning it).
        TCustomComboBox::Dispatch(m);
        if (self.Freed()) return;
        // The button's look depends on whether the list is open, so both opening and closing it
        // repaint.
        if (HIWORD(m.WParam) == CBN_DROPDOWN || HIWORD(m.WParam) == CBN_CLOSEUP) Invalidate();
        return;
    }
    default: TCustomComboBox::Dispatch(m);
    }
}

} // namespace gridbase
