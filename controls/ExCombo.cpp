// TExCustomCombo: label, colours, focus and the flat look painted after the
// native combo (its client pass draws the button, its window pass the
// frames).

#include "controls/ExCombo.h"
#include "controls/VersionText.h"

#include "controls/ThemeBinding.h"
#include "platform/gui/Forms.h"
#include "platform/sys/SystemInfo.h"
#include "platform/rtl/Destruction.h"

namespace controls {

using namespace gui;

// The button width starts at the vertical scroll bar width plus 2, so the 14..32 range that
// SetButtonWidth enforces does not apply here. The operating system check and the common controls
// version check are read once; ThemesActive still asks for a live theme on each call.
TExCustomCombo::TExCustomCombo(rtl::TComponent* owner)
    : TCustomComboBox(owner), FLabelFont(std::make_unique<TFont>())
{
    FButtonWidth = GetSystemMetrics(SM_CXVSCROLL) + 2;
    FIsWinXP = sys::SystemInfo().IsXPOrLater();
    FIsThemed = sys::SystemInfo().ComCtlMajorVersion > 5;
    // A label font change moves the label, because its text width may change. At design time it
    // also turns the combo's ParentFont off, because PlaceLabel only applies FLabelFont when
    // ParentFont is false.
    FLabelFont->OnChange = [this](rtl::TObject*) {
        if (FLabel) PlaceLabel();
        if (Designing()) SetParentFont(false);
    };
    SetPaintOverNative(true);
    SetNonClientPaint(true);
}

TExCustomCombo::~TExCustomCombo()
{
    // FLabel is cleared before the delete, so nothing reached while the label is being destroyed
    // finds a pointer to it.
    TLabel* l = FLabel;
    FLabel = nullptr;
    delete l;
}

void TExCustomCombo::Notification(rtl::TComponent* component, rtl::TOperation operation)
{
    // The base runs first, then a removed label is forgotten; every label use checks FLabel for
    // null.
    TCustomComboBox::Notification(component, operation);
    // The label may go first, with the window both sit on.
    if (operation == rtl::TOperation::opRemove && component == FLabel) FLabel = nullptr;
}

bool TExCustomCombo::Loading() const { return ComponentState().Contains(rtl::TComponentStateItem::csLoading); }
bool TExCustomCombo::Designing() const { return ComponentState().Contains(rtl::TComponentStateItem::csDesigning); }

// Both must hold: the version check made at construction and a theme that is active right now.
bool TExCustomCombo::ThemesActive() const { return FIsThemed && ACXPVS().ThemeActive(); }

// FHasFocus is set by CM_ENTER and cleared by CM_EXIT, outside design time only, so this also
// counts focus the window itself does not report.
bool TExCustomCombo::HasFocus() const { return Focused() || FHasFocus; }

std::string TExCustomCombo::Version() const { return VersionText(GetVersionNr()); }

// ------------------------------------------------------------- properties

void TExCustomCombo::SetFlat(bool v)
{
    // Setting the same value does nothing. Flat turns Ctl3D off. With FFlatParentColor the colour
    // follows the parent's brush, and stays unchanged if there is no parent; otherwise it goes
    // back to FLoadedColor, the colour SetColor recorded while loading.
    if (FFlat == v) return;
    FFlat = v;
    SetCtl3D(!v);
    if (FFlatParentColor && v) {
        if (Parent()) TControl::SetColor(Parent()->Brush()->Color());
    } else {
        TControl::SetColor(FLoadedColor);
    }
    Invalidate();
}

void TExCustomCombo::SetEtched(bool v)
{
    if (FEtched == v) return;
    FEtched = v;
    Invalidate();
}

void TExCustomCombo::SetButtonWidth(int v)
{
    // Values outside 14..32 are ignored silently; for example, 40 keeps the old width.
    if (v < 14 || v > 32) return;
    FButtonWidth = v;
    Invalidate();
}

void TExCustomCombo::SetFlatLineColor(TColor c)
{
    FFlatLineColor = c;
    Invalidate();
}

void TExCustomCombo::SetFlatParentColor(bool v)
{
    FFlatParentColor = v;
    Invalidate();
}

void TExCustomCombo::SetDropWidth(int v)
{
    FDropWidth = v;
    // A zero or negative width is stored but never sent; Loaded sends a positive one again.
    if (v > 0) Perform(CB_SETDROPPEDWIDTH, static_cast<WPARAM>(v), 0);
}

void TExCustomCombo::SetColor(TColor c)
{
    // The colour is recorded as FLoadedColor only while loading; SetFlat and Loaded return to it.
    if (Loading()) FLoadedColor = c;
    TControl::SetColor(c);
}

void TExCustomCombo::SetVisible(bool v)
{
    TCustomComboBox::SetVisible(v);
    if (FLabel) FLabel->SetVisible(v);
}

void TExCustomCombo::SetEnabled(bool v)
{
    // The old state is read before the base call so that a real change can be detected. While
    // loading or designing the label is left alone, and Loaded syncs its enabled state once
    // instead.
    const bool old = Enabled();
    TCustomComboBox::SetEnabled(v);
    if (Loading() || Designing() || old == v) return;
    if (FLabel && !FLabelAlwaysEnabled) {
        FLabel->SetEnabled(v);
        PlaceLabel();
    }
}

void TExCustomCombo::SetBounds(int left, int top, int width, int height)
{
    TCustomComboBox::SetBounds(left, top, width, height);
    // During destruction the label is not moved.
    if (FLabel && !ComponentState().Contains(rtl::TComponentStateItem::csDestroying)) PlaceLabel();
}

void TExCustomCombo::SetParent(TWinControl* parent)
{
    TCustomComboBox::SetParent(parent);
    if (FLabel) {
        FLabel->SetParent(parent);
        // The label always follows the combo to its new parent, but it is only positioned when
        // that parent is not null.
        if (parent) PlaceLabel();
    }
}

void TExCustomCombo::SelectItem(const std::string& s)
{
    const int i = Items()->IndexOf(s);
    // A string that is not in the list (-1) leaves the selection unchanged.
    if (i != -1) SetItemIndex(i);
}

// Records the colour after loading; WM_KILLFOCUS and CM_EXIT restore it after FFocusColor was
// shown.
void TExCustomCombo::Init() { FNormalColor = Color(); }

// ------------------------------------------------------------------ label

std::string TExCustomCombo::LabelCaption() const { return FLabel ? FLabel->Caption() : std::string(); }

void TExCustomCombo::SetLabelCaption(const std::string& s)
{
    // The label is created on the first caption, even an empty one. It is owned by the combo,
    // focuses the combo, and takes FLabelFont and the combo's ParentFont setting.
    if (!FLabel) {
        FLabel = new TLabel(this);
        FLabel->SetParent(Parent());
        FLabel->SetFocusControl(this);
        FLabel->SetFont(FLabelFont.get());
        FLabel->SetParentFont(ParentFont());
    }
    FLabel->SetCaption(s);
    PlaceLabel();
}

void TExCustomCombo::SetLabelPosition(TLabelPosition p)
{
    FLabelPosition = p;
    if (FLabel) PlaceLabel();
}

void TExCustomCombo::SetLabelMargin(int v)
{
    FLabelMargin = v;
    if (FLabel) PlaceLabel();
}

void TExCustomCombo::SetLabelTransparent(bool v)
{
    FLabelTransparent = v;
    if (FLabel) PlaceLabel();
}

void TExCustomCombo::SetLabelAlwaysEnabled(bool v)
{
    FLabelAlwaysEnabled = v;
    if (FLabel) PlaceLabel();
}

void TExCustomCombo::PlaceLabel()
{
    // Callers must ensure FLabel is not null. w is the caption's measured text width when the
    // label has a canvas, otherwise the label's width. Only the position changes; the label's size
    // is kept.
    TLabel* l = FLabel;
    l->SetTransparent(FLabelTransparent);
    if (!ParentFont()) l->SetFont(FLabelFont.get());
    int w = l->Width();
    if (TCanvas* c = l->Canvas()) {
        c->SetFont(l->Font());
        w = c->TextWidth(l->Caption());
    }
    // Centres vertically: with Top 100, Height 21 and a label height of 13, centre = 100 + 4 =
    // 104.
    const int centre = Top() + (Height() - l->Height()) / 2;
    // Horizontal centring uses the label's Width, not the measured w.
    const int hcentre = Left() + (Width() - l->Width()) / 2;
    int top = Top(), left = Left();
    switch (FLabelPosition) {
    // The plain Left positions put the label's right edge FLabelMargin left of the combo: with
    // Left 120, w 40 and margin 3, left = 77.
    case TLabelPosition::lpLeftTop: top = Top(); left = Left() - w - FLabelMargin; break;
    case TLabelPosition::lpLeftCenter: top = centre; left = Left() - w - FLabelMargin; break;
    case TLabelPosition::lpLeftBottom: top = Top() + Height() - l->Height(); left = Left() - w - FLabelMargin; break;
    case TLabelPosition::lpTopLeft: top = Top() - l->Height() - FLabelMargin; left = Left(); break;
    case TLabelPosition::lpBottomLeft: top = Top() + Height() + FLabelMargin; left = Left(); break;
    // The ...Left variants put the label's left edge FLabelMargin left of the combo and do not use
    // w.
    case TLabelPosition::lpLeftTopLeft: top = Top(); left = Left() - FLabelMargin; break;
    case TLabelPosition::lpLeftCenterLeft: top = centre; left = Left() - FLabelMargin; break;
    case TLabelPosition::lpLeftBottomLeft: top = Top() + Height() - l->Height(); left = Left() - FLabelMargin; break;
    case TLabelPosition::lpTopCenter: top = Top() - l->Height() - FLabelMargin; left = hcentre; break;
    case TLabelPosition::lpBottomCenter: top = Top() + Height() + FLabelMargin; left = hcentre; break;
    }
    l->SetBounds(left, top, l->Width(), l->Height());
    // The label's visibility follows the combo's on every placement.
    l->SetVisible(Visible());
}

// ---------------------------------------------------------------- painting

bool TExCustomCombo::OwnPaint() const
{
    // True when the control is flat, or has a focus border colour while it has focus, or is
    // disabled under an active theme without FDisabledBorder. WM_PAINT uses this test; WM_NCPAINT
    // repeats the same conditions inline.
    return FFlat || (FFocusBorderColor != clNone && HasFocus()) || (!Enabled() && ThemesActive() && !FDisabledBorder);
}

// Frames and button edges are painted in the window pass after every paint;
// outside painting the window is repainted instead.
void TExCustomCombo::RefreshFrame() { Invalidate(); }

void TExCustomCombo::PaintFrame(TCanvas* c)
{
    // An enabled control that is not flat and has no focus border colour gets no frame; a disabled
    // one always gets the outer frame here.
    if (Enabled() && !FFlat && FFocusBorderColor == clNone) return;
    DrawOuterFrame(c);
    // The button edge is skipped for csSimple, which has no button, and under an active theme on
    // XP or later, where PaintDropDownButton draws the themed button.
    if (Style() != TComboBoxStyle::csSimple && !(FIsWinXP && ThemesActive())) DrawButtonEdge(c);
}

void TExCustomCombo::PaintDropDownButton(TCanvas* c)
{
    // The rectangle is the rightmost FButtonWidth pixels shrunk by 1. With Width and ClientWidth
    // 121 and FButtonWidth 18, it is {104, 1, 120, Height-1}.
    TRect r{0, 0, Width(), Height()};
    r.Left += ClientWidth() - FButtonWidth;
    InflateRect(r, -1, -1);
    if (ThemesActive()) {
        // The state is checked in order: disabled first, then a mouse button held while dropped
        // down, then held, not hovering or dropped down, and otherwise hovering.
        const bool held = (GetAsyncKeyState(VK_LBUTTON) & 0x8000) || (GetAsyncKeyState(VK_RBUTTON) & 0x8000);
        int state;
        if (!Enabled()) state = 4;
        else if (held && DroppedDown()) state = 3;
        else if (held || !FButtonHover || DroppedDown()) state = 1;
        else state = 2;
        TThemeBinding& b = ACXPVS();
        // Theme data is opened and closed on every paint.
        const HTHEME t = b.OpenThemeData(this, "combobox");
        b.DrawThemeBackground(t, *c, 1, state, r, nullptr);
        b.CloseThemeData(t);
    } else {
        c->DrawFrameControl(r, DFC_SCROLL, DFCS_SCROLLCOMBOBOX | (Enabled() ? DFCS_FLAT : DFCS_INACTIVE));
    }
    // Clips out the button strip, widened by 4 on the left and 2 on the right, so the base paint
    // that follows leaves it alone.
    c->ExcludeClipRect(TRect{ClientWidth() - FButtonWidth - 4, 0, ClientWidth() + 2, ClientHeight()});
}

void TExCustomCombo::DrawOuterFrame(TCanvas* c)
{
    // Three exclusive cases: a disabled themed control gets a fixed colour frame; a set focus
    // border colour frames only while focused; otherwise the flat frame is drawn.
    TRect r{0, 0, Width(), Height()};
    auto frame = [&](TColor color) {
        c->Brush()->SetStyle(TBrushStyle::bsSolid);
        c->Brush()->SetColor(color);
        c->FrameRect(r);
    };
    if (!Enabled() && FIsThemed && !FDisabledBorder) {
        frame(0xB99D7F);
        return;
    }
    if (FFocusBorderColor != clNone) {
        if (HasFocus()) frame(FFocusBorderColor);
        return;
    }
    // Active needs FFocusBorder, outside design time, with the mouse inside or the control active
    // on the screen.
    const bool active = !Designing() && (FMouseInControl || (Screen && Screen->ActiveControl() == this)) && FFocusBorder;
    // When inactive, the outer rings take the parent's brush colour so they blend into the parent.
    const TColor outer = active ? clBtnFace : (Parent() ? Parent()->Brush()->Color() : clBtnFace);
    const TColor inner = Color();
    if (active) {
        c->DrawEdge(r, BDR_SUNKENOUTER, BF_RECT | BF_ADJUST);
        frame(outer);
        InflateRect(r, -1, -1);
        frame(inner);
    } else {
        // Three rings, the middle one stopping sb pixels short on the right. With Width 121 and sb
        // 17: the first ring spans 0..121, the second 1..103, the inner ring 2..102; r.Right then
        // becomes 119.
        const int sb = GetSystemMetrics(SM_CXVSCROLL);
        frame(outer);
        InflateRect(r, -1, -1);
        r.Right -= sb;
        frame(outer);
        InflateRect(r, -1, -1);
        frame(inner);
        r.Right += sb;
    }
    // The flat line is drawn one pixel outside r on the left and at r.Right, from y 1 to Height-2.
    if (FFlat && FFlatLineColor != clNone) {
        c->Pen()->SetStyle(TPenStyle::psSolid);
        c->Pen()->SetWidth(1);
        c->Pen()->SetColor(FFlatLineColor);
        const int h = Height();
        c->MoveTo(r.Left - 1, h - 2);
        c->LineTo(r.Right, h - 2);
        c->MoveTo(r.Left - 1, 1);
        c->LineTo(r.Right, 1);
        c->MoveTo(r.Left - 1, 1);
        c->LineTo(r.Left - 1, h - 2);
        c->MoveTo(r.Right, 1);
        c->LineTo(r.Right, h - 2);
    }
}

void TExCustomCombo::DrawButtonEdge(TCanvas* c)
{
    // Clips out the button's inner area, inset by 4, so the edge or fill below leaves the native
    // arrow intact.
    c->ExcludeClipRect(TRect{ClientWidth() - FButtonWidth + 4, 4, ClientWidth() - 4, ClientHeight() - 4});
    TRect r{0, 0, Width(), Height()};
    r.Left += ClientWidth() - FButtonWidth - 2;
    InflateRect(r, -2, -2);
    // At design time, active follows Enabled instead of the mouse.
    const bool active = Designing() ? Enabled() : (FMouseInControl || (Screen && Screen->ActiveControl() == this));
    if (active) {
        // The edge is flattened while the list is dropped down.
        c->DrawEdge(r, FEtched ? EDGE_ETCHED : EDGE_RAISED, BF_RECT | (DroppedDown() ? BF_FLAT : 0u));
    } else {
        InflateRect(r, 0, -1);
        r.Right -= 1;
        c->Brush()->SetStyle(TBrushStyle::bsSolid);
        c->Brush()->SetColor(clBtnFace);
        c->FillRect(r);
    }
    // The finished edge is clipped out as well, so later drawing in this pass skips the button.
    c->ExcludeClipRect(r);
}

// ---------------------------------------------------------------- messages

void TExCustomCombo::MouseMove(TShiftState shift, int x, int y)
{
    const rtl::TFreeWatch self(this);   // OnMouseMove may free the control
    TCustomComboBox::MouseMove(shift, x, y);
    if (self.Gone()) return;
    // Hover means x lies strictly inside the rightmost FButtonWidth pixels: with Width 121 and
    // width 18, x is 104..120. It repaints only when hover changes.
    const bool over = Width() - FButtonWidth < x && x < Width();
    if (over != FButtonHover) {
        FButtonHover = over;
        Invalidate();
    }
}

void TExCustomCombo::Loaded()
{
    TCustomComboBox::Loaded();
    // Runs once the bounds are final: places the label, sends the drop width again and seeds
    // FOldColor. Init comes last so that FNormalColor records the colour that results.
    if (FLabel) PlaceLabel();
    if (FDropWidth > 0) SetDropWidth(FDropWidth);
    FOldColor = FLoadedColor;
    // The loaded colour is applied unless FlatParentColor is set on a control that is not flat.
    if (!FFlatParentColor || FFlat) TControl::SetColor(FLoadedColor);
    if (FLabel && !FLabelAlwaysEnabled) FLabel->SetEnabled(Enabled());
    Init();
}

void TExCustomCombo::Dispatch(TMessage& m)
{
    // Most branches run the base first and return at once if the control was freed during it.
    const rtl::TFreeWatch self(this);   // the base may fire a handler that frees the control
    switch (m.Msg) {
    case WM_PAINT:
        // The pass after the native combo has painted.
        if (m.WParam && OwnPaint() && Style() != TComboBoxStyle::csSimple)
            PaintDropDownButton(reinterpret_cast<TCanvas*>(m.WParam));
        // The button is drawn before the base handles the paint.
        TCustomComboBox::Dispatch(m);
        return;
    case WM_NCPAINT:
        TCustomComboBox::Dispatch(m);
        if (self.Freed()) return;
        // The same conditions as OwnPaint, minus the csSimple check.
        if (m.WParam && (FFlat || (!Enabled() && ThemesActive() && !FDisabledBorder) ||
                         (FFocusBorderColor != clNone && HasFocus())))
            PaintFrame(reinterpret_cast<TCanvas*>(m.WParam));
        return;
    case WM_SETFOCUS:
        TCustomComboBox::Dispatch(m);
        if (self.Freed()) return;
        if (FFocusBorderColor != clNone) Invalidate();
        if (FFocusColor != clNone) TControl::SetColor(FFocusColor);
        if (FIsWinXP) Invalidate();
        return;
    case WM_KILLFOCUS:
        TCustomComboBox::Dispatch(m);
        if (self.Freed()) return;
        // Restores only when both a focus colour and a recorded normal colour exist.
        if (FFocusColor != clNone && FNormalColor != clNone) TControl::SetColor(FNormalColor);
        Invalidate();
        return;
    case CM_ENTER:
        TCustomComboBox::Dispatch(m);
        if (self.Freed()) return;
        if (Designing()) return;
        FHasFocus = true;
        RefreshFrame();
        if (FFocusColor != clNone) TControl::SetColor(FFocusColor);
        return;
    case CM_EXIT:
        TCustomComboBox::Dispatch(m);
        if (self.Freed()) return;
        if (Designing()) return;
        FHasFocus = false;
        RefreshFrame();
        if (FFocusColor != clNone && FNormalColor != clNone) TControl::SetColor(FNormalColor);
        return;
    case CM_MOUSEENTER:
        TCustomComboBox::Dispatch(m);
        if (self.Freed()) return;
        // The mouse flag changes only while enabled.
        if (Enabled() && !FMouseInControl) {
            FMouseInControl = true;
            RefreshFrame();
        }
        // With AutoFocus, moving the mouse over the control takes focus.
        if (FAutoFocus && CanFocus()) SetFocus();
        if (FIsWinXP) Invalidate();
        return;
    case CM_MOUSELEAVE:
        TCustomComboBox::Dispatch(m);
        if (self.Freed()) return;
        if (Enabled() && FMouseInControl) {
            FMouseInControl = false;
            RefreshFrame();
        }
        if (FIsWinXP) {
            FButtonHover = false;
            Invalidate();
        }
        return;
    case CM_ENABLEDCHANGED:
        // A flat control being disabled saves its colours and takes the parent's colour; enabling
        // it restores both. This is skipped while loading and runs before the base.
        if (FFlat && !Loading()) {
            if (!Enabled()) {
                FOldParentColor = ParentColor();
                FOldColor = Color();
                SetParentColor(true);
            } else {
                SetParentColor(FOldParentColor);
                TControl::SetColor(FOldColor);
            }
        }
        TCustomComboBox::Dispatch(m);
        return;
    case CM_PARENTFONTCHANGED:
        TCustomComboBox::Dispatch(m);
        if (self.Freed()) return;
        if (FLabel && ParentFont()) FLabel->SetFont(Font());
        return;
    case CN_COMMAND: {
        const uint16_t code = HIWORD(m.WParam);
        TCustomComboBox::Dispatch(m);
        if (self.Freed()) return;
        // Opening or closing the list repaints only the button strip.
        if (code == CBN_DROPDOWN || code == CBN_CLOSEUP) {
            TRect r = ClientRect();
            r.Left = r.Right - FButtonWidth;
            InvalidateRect(r);
        }
        if (code == CBN_CLOSEUP) {
            if (const auto handler = OnDropUp) handler(this);
        }
        return;
    }
    default:
        TCustomComboBox::Dispatch(m);
    }
}

} // namespace controls
