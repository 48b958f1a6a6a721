// TExEditBtn: the edit with an embedded button (face, container, layout,
// F4 and the editor gate).

#include "controls/ExEdBtn.h"

#include <algorithm>

#include "controls/ThemeBinding.h"
#include "platform/gui/Forms.h"
#include "platform/rtl/Destruction.h"
#include "platform/sys/SystemInfo.h"

namespace controls {

using namespace gui;

// ------------------------------------------------------------------- face

TExSpeedButton::TExSpeedButton(rtl::TComponent* owner) : TSpeedButton(owner)
{
    // Themed painting needs a common controls major version above 5 as well as an active theme,
    // which Paint checks.
    FIsWinXP = sys::SystemInfo().ComCtlMajorVersion > 5;
}

void TExSpeedButton::SetEtched(bool v)
{
    if (FEtched == v) return;
    FEtched = v;
    Invalidate();
}

// Set by FocusLook; it repaints only on a change.
void TExSpeedButton::SetFocused(bool v)
{
    if (FFocused == v) return;
    FFocused = v;
    Invalidate();
}

void TExSpeedButton::Dispatch(TMessage& m)
{
    const rtl::TFreeWatch self(this);   // the base may fire a handler that frees the control
    TSpeedButton::Dispatch(m);
    if (self.Freed()) return;
    if (m.Msg == CM_MOUSEENTER || m.Msg == CM_MOUSELEAVE) {
        // FHot follows mouse enter and leave; both paint paths read it.
        FHot = m.Msg == CM_MOUSEENTER;
        Invalidate();
    }
}

TExEditBtn* TExSpeedButton::Edit() const
{
    // The button's parent is the TEditButton, whose parent is the edit; any other arrangement
    // gives null.
    return Parent() ? dynamic_cast<TExEditBtn*>(Parent()->Parent()) : nullptr;
}

void TExSpeedButton::Paint()
{
    TExEditBtn* e = Edit();
    const bool unusable = e && e->Unusable();
    const bool themed = FIsWinXP && AEBXPVS().ThemeActive();
    if (e && e->ButtonStyle() == TButtonStyle::bsDropDown) PaintDropDown(unusable, themed);
    else PaintPush(unusable, themed);
}

void TExSpeedButton::PaintPush(bool unusable, bool themed)
{
    TCanvas* c = Canvas();
    if (TExEditBtn* e = Edit()) c->SetFont(e->Font());
    // Down or exclusive counts as pressed unless FUp is set.
    const bool pressed = (State() == TButtonState::bsDown || State() == TButtonState::bsExclusive) && !FUp;
    const TBitmap* glyph = Glyph();
    const bool hasGlyph = glyph && !glyph->Empty();
    if (themed) {
        c->Brush()->SetColor(clBtnFace);
        c->FillRect(Rect(0, 0, Width(), Height()));
        TThemeBinding& b = AEBXPVS();
        const HTHEME t = b.OpenThemeData(Parent(), "button");
        const int state = unusable ? 4 : pressed ? 3 : FHot ? 2 : 1;
        // The themed background is drawn one pixel wider and taller than the button.
        b.DrawThemeBackground(t, *c, 1, state, Rect(0, 0, Width() + 1, Height() + 1), nullptr);
        b.CloseThemeData(t);
        TRect r = Rect(0, 0, Width(), Height());
        if (hasGlyph) {
            InflateRect(r, -2, -2);
            // With a caption, the glyph sits 2 pixels in from the left; otherwise it is centred.
            // With an 18 pixel wide button (14 after the inset) and a 12 pixel glyph, it moves
            // right by 1.
            if (!Caption().empty()) r.Left += 2;
            else if (glyph->Width() < r.Width()) r.Left += (r.Width() - glyph->Width()) / 2;
            if (glyph->Height() < r.Height()) r.Top += (r.Height() - glyph->Height()) / 2;
            if (State() == TButtonState::bsDown) OffsetRect(r, 1, 1);
            TBitmap g;
            g.Assign(glyph);
            g.SetTransparent(true);
            c->Draw(r.Left, r.Top, &g);
        }
        if (!Caption().empty()) {
            c->Brush()->SetStyle(TBrushStyle::bsClear);
            TRect tr = Rect(0, 0, Width(), Height());
            if (!hasGlyph) {
                InflateRect(tr, -3, -1);
                if (pressed) OffsetRect(tr, 1, 1);
                c->DrawText(Caption(), tr, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
            } else {
                // The caption starts 2 pixels right of the glyph.
                tr.Left = r.Left + glyph->Width() + 2;
                tr.Top -= 1;
                c->DrawText(Caption(), tr, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
            }
        }
        return;
    }
    // Without a theme, the enabled state is taken from unusable so that the base paint reflects
    // it.
    SetEnabled(!unusable);
    if (!Flat()) {
        TSpeedButton::Paint();
        return;
    }
    c->Brush()->SetColor(clBtnFace);
    c->FillRect(Rect(0, 0, Width(), Height()));
    TRect r = Rect(0, 0, Width() + 1, Height() + 1);
    c->DrawEdge(r, FEtched ? EDGE_ETCHED : EDGE_RAISED, BF_RECT | (State() == TButtonState::bsDown ? static_cast<uint32_t>(BF_FLAT) : 0u));
    r = Rect(0, 0, Width(), Height());
    if (hasGlyph) {
        InflateRect(r, -3, -3);
        if (pressed) OffsetRect(r, 1, 1);
        TBitmap g;
        g.Assign(glyph);
        // The glyph's top-left pixel decides its transparent colour.
        g.SetTransparentColor(g.Canvas()->Pixels(0, 0));
        g.SetTransparent(true);
        c->Draw(r.Left, r.Top, &g);
    }
    if (unusable) c->Font()->SetColor(0x808080);
    if (!Caption().empty()) {
        c->Brush()->SetStyle(TBrushStyle::bsClear);
        TRect tr = Rect(0, 0, Width(), Height());
        InflateRect(tr, -3, -1);
        if (pressed) OffsetRect(tr, 1, 1);
        c->DrawText(Caption(), tr, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    }
}

void TExSpeedButton::PaintDropDown(bool unusable, bool themed)
{
    TCanvas* c = Canvas();
    const bool pressed = (State() == TButtonState::bsDown || State() == TButtonState::bsExclusive) && !FUp;
    if (themed) {
        TRect r = Rect(-1, -1, Width() + 1, Height() + 1);
        // The themed drop-down rectangle runs from -1 to Width+1, with its left edge moved in to
        // 1.
        r.Left += 2;
        TThemeBinding& b = AEBXPVS();
        const HTHEME t = b.OpenThemeData(Parent(), "combobox");
        b.DrawThemeBackground(t, *c, 1, unusable ? 4 : pressed ? 3 : FHot ? 2 : 1, r, nullptr);
        b.CloseThemeData(t);
        return;
    }
    SetEnabled(!unusable);
    TSpeedButton::Paint();
    // Paints the base button, then redraws its outer top and left lines in clBtnFace and the inner
    // ones in white.
    c->Pen()->SetWidth(1);
    c->Pen()->SetColor(clBtnFace);
    c->MoveTo(Width() - 2, 0);
    c->LineTo(0, 0);
    c->LineTo(0, Height() - 1);
    c->Pen()->SetColor(0xFFFFFF);
    c->MoveTo(Width() - 3, 1);
    c->LineTo(1, 1);
    c->LineTo(1, Height() - 2);
}

// -------------------------------------------------------------- container

TEditButton::TEditButton(rtl::TComponent* owner) : TWinControl(owner)
{
    FControlStyle.Exclude(TControlStyleItem::csAcceptsControls);
    FControlStyle.Exclude(TControlStyleItem::csSetCaption);
    FControlStyle.Include(TControlStyleItem::csFramed);
    FControlStyle.Include(TControlStyleItem::csOpaque);
    // The container owns the button and handles its mouse-up.
    FButton = new TExSpeedButton(this);
    FButton->OnMouseUp = [this](rtl::TObject* s, TMouseButton b, TShiftState sh, int x, int y) { ButtonMouseUp(s, b, sh, x, y); };
    FButton->SetVisible(true);
    FButton->SetEnabled(Enabled());
    FButton->SetParent(this);
    FButton->SetCaption("");
    // AdjustButtonSize replaces this width with FBWidth.
    SetBounds(0, 0, 16, 25);
}

void TEditButton::Notification(rtl::TComponent* component, rtl::TOperation operation)
{
    TWinControl::Notification(component, operation);
    if (operation == rtl::TOperation::opRemove && component == FFocusControl) FFocusControl = nullptr;
    if (operation == rtl::TOperation::opRemove && component == FButton) FButton = nullptr;
}

void TEditButton::AdjustButtonSize(int& width, int height)
{
    // The width is always forced to FBWidth, and the button fills the full height.
    width = FBWidth;
    if (FButton) FButton->SetBounds(0, 0, FBWidth, height);
}

void TEditButton::SetBounds(int left, int top, int width, int height)
{
    // While loading, bounds are taken as given; Loaded applies them again afterwards.
    if (!ComponentState().Contains(rtl::TComponentStateItem::csLoading)) AdjustButtonSize(width, height);
    TWinControl::SetBounds(left, top, width, height);
}

void TEditButton::Loaded()
{
    TWinControl::Loaded();
    SetBounds(Left(), Top(), Width(), Height());
}

void TEditButton::Dispatch(TMessage& m)
{
    const rtl::TFreeWatch self(this);   // the base may fire a handler that frees the control
    if (m.Msg == WM_SIZE) {
        TWinControl::Dispatch(m);
        if (self.Freed()) return;
        // Sizes are applied again only when the button no longer matches FBWidth and the height.
        if (FButton && (FButton->Width() != FBWidth || FButton->Height() != Height())) SetBounds(Left(), Top(), Width(), Height());
        m.Result = 0;
        return;
    }
    // The enabled state reaches the button before the base handles the change.
    if (m.Msg == CM_ENABLEDCHANGED && FButton) FButton->SetEnabled(Enabled());
    TWinControl::Dispatch(m);
}

void TEditButton::ButtonMouseUp(rtl::TObject* sender, TMouseButton button, TShiftState, int, int)
{
    if (button != TMouseButton::mbLeft) return;
    // Only left clicks on FButton call OnClick. Focus then moves to the focus control if it can
    // take it, otherwise to the container.
    if (const auto handler = sender == FButton ? OnClick : nullptr) {
        // The click's handler may free this button (with the edit owning it).
        const rtl::TFreeWatch self(this);
        handler(this);
        if (self.Gone()) return;
    }
    if (FFocusControl && FFocusControl->TabStop() && FFocusControl->CanFocus() && !FFocusControl->Focused())
        FFocusControl->SetFocus();
    else if (TabStop() && !Focused() && CanFocus())
        SetFocus();
}

// ------------------------------------------------------------------ edit

TExEditBtn::TExEditBtn(rtl::TComponent* owner) : TExEdit(owner)
{
    FButton = new TEditButton(this);
    FButton->SetBounds(0, 0, 17, 17);
    FButton->SetVisible(true);
    FButton->SetParent(this);
    FButton->SetFocusControl(this);
    // Clicks go through the virtual FireButtonClick so that subclasses can replace the action.
    FButton->OnClick = [this](rtl::TObject*) { FireButtonClick(this); };
    SetText("");
    FControlStyle.Exclude(TControlStyleItem::csSetCaption);
    // FIndentR reserves room on the right for the button.
    FIndentR = 18;
    FIndentL = 0;
    SetFlatRect(Flat());
    PlaceButton();
}

TExEditBtn::~TExEditBtn() { FButton = nullptr; }

void TExEditBtn::FireButtonClick(rtl::TObject*)
{
    if (const auto handler = OnClickBtn) handler(this);
}

void TExEditBtn::SetButtonStyle(TButtonStyle s)
{
    FButtonStyle = s;
    if (FButton) FButton->Button()->Invalidate();
}

void TExEditBtn::SetButtonWidth(int w)
{
    if (!FButton) return;
    FButton->SetBWidth(w);
    // The right indent becomes width + 3; for example, 18 gives 21.
    FIndentR = w + 3;
    SetFlatRect(Flat());
    PlaceButton();
}

void TExEditBtn::SetButtonCaption(const std::string& s)
{
    if (FButton) FButton->SetButtonCaption(s);
}

void TExEditBtn::SetButtonHint(const std::string& s)
{
    if (FButtonHint == s) return;
    FButtonHint = s;
    if (FButton) {
        FButton->SetHint(s);
        FButton->SetShowHint(!s.empty());
    }
}

void TExEditBtn::SetGlyph(const TBitmap* b)
{
    if (FButton) FButton->SetGlyph(b);
}

void TExEditBtn::SetFlat(bool v)
{
    if (Flat() == v) return;
    if (FButton) FButton->Button()->SetFlat(v);
    TExEdit::SetFlat(v);
    // Resizing by one pixel and back sends size changes, whose WM_SIZE handling runs PlaceButton
    // for the new border.
    SetWidth(Width() + 1);
    SetWidth(Width() - 1);
}

void TExEditBtn::SetEtched(bool v)
{
    if (FEtched == v) return;
    FEtched = v;
    if (FButton) FButton->Button()->SetEtched(v);
    Invalidate();
}

void TExEditBtn::SetReadOnly(bool v)
{
    TExEdit::SetReadOnly(v);
    if (FButton) FButton->SetEnabled(Enabled() && !v);
    if (FButton) FButton->Button()->Invalidate();
}

int TExEditBtn::MinimumHeight()
{
    TBitmap b;
    TFont system;
    b.Canvas()->SetFont(&system);
    const int ts = b.Canvas()->TextHeight("Wg");
    b.Canvas()->SetFont(Font());
    const int tf = b.Canvas()->TextHeight("Wg");
    // A quarter of the smaller text height plus the font's height: with a system height of 16 and
    // a font height of 13, this is 3 + 13 = 16.
    return std::min(ts, tf) / 4 + tf;
}

void TExEditBtn::PlaceButton()
{
    const int m = MinimumHeight();
    // An edit that is too short is only grown here; the button is not placed in that call.
    if (Height() < m) {
        SetHeight(m);
        return;
    }
    if (FButton) {
        if (Ctl3D()) {
            // The inset is 3 when flat, 4 with a single border, otherwise 2. With Width 121, a
            // button width of 18 and an inset of 4, the button sits at left 99 with height
            // Height-4.
            const int a = Flat() ? 3 : BorderStyle() == TBorderStyle::bsSingle ? 4 : 2;
            FButton->SetBounds(Width() - FButton->BWidth() - a, Flat() ? 2 : 0, FButton->BWidth(), Height() - a);
        } else {
            FButton->SetBounds(Width() - FButton->BWidth() - 2, 1, FButton->BWidth(), Height() - 2);
        }
    }
    Invalidate();
}

void TExEditBtn::CreateWnd()
{
    TExEdit::CreateWnd();
    PlaceButton();
}

void TExEditBtn::Loaded()
{
    TExEdit::Loaded();
    PlaceButton();
    // A read-only edit keeps its button disabled.
    if (FButton) FButton->SetEnabled(Enabled() && !ReadOnly());
}

void TExEditBtn::FocusLook()
{
    // Only flat edits change the button's look. It shows focused when the mouse is over the edit,
    // the edit is the form's active control, or it has focus.
    if (!Flat() || !FButton) return;
    bool active = false;
    if (TCustomForm* f = GetParentForm()) active = f->ActiveControl() == this;
    FButton->Button()->SetFocused(FHot || active || Focused());
}

void TExEditBtn::KeyDown(uint16_t& key, TShiftState shift)
{
    const rtl::TFreeWatch self(this);   // OnKeyDown may free the control
    TExEdit::KeyDown(key, shift);
    if (self.Gone()) return;
    // Shift+F4 still fires the button; Ctrl or Alt blocks it.
    if (key == VK_F4 && !shift.Contains(TShiftStateItem::ssCtrl) && !shift.Contains(TShiftStateItem::ssAlt))
        FireButtonClick(this);
}

void TExEditBtn::Dispatch(TMessage& m)
{
    const rtl::TFreeWatch self(this);   // the base may fire a handler that frees the control
    switch (m.Msg) {
    case WM_SIZE:
        TExEdit::Dispatch(m);
        if (self.Freed()) return;
        PlaceButton();
        return;
    case WM_KEYDOWN: {
        // Without the editor the keys that change text do nothing.
        if (!FEditorEnabled && (m.WParam == VK_DELETE || m.WParam == VK_BACK)) {
            // The key only reaches KeyDown, so F4-style handling runs but the native edit never
            // deletes text.
            uint16_t key = static_cast<uint16_t>(m.WParam);
            KeyDown(key, GetShiftState());
            return;
        }
        // Checked before dispatch; afterwards, Ctrl+Enter posts an Up key to the edit.
        const bool ctrlEnter = m.WParam == VK_RETURN && GetShiftState().Contains(TShiftStateItem::ssCtrl);
        TExEdit::Dispatch(m);
        if (self.Freed()) return;
        if (ctrlEnter) PostMessage(Handle(), WM_KEYDOWN, VK_UP, 0);
        return;
    }
    case WM_CHAR:
        // Typed characters are dropped while the editor is disabled.
        if (FEditorEnabled) TExEdit::Dispatch(m);
        return;
    case WM_CUT:
    case WM_PASTE:
        if (FEditorEnabled && !ReadOnly()) TExEdit::Dispatch(m);
        return;
    case CM_ENABLEDCHANGED:
        TExEdit::Dispatch(m);
        if (self.Freed()) return;
        if (FButton) FButton->SetEnabled(Enabled() && !ReadOnly());
        return;
    case CM_ENTER:
        // Selects all on entry unless the left mouse button is down, so a click can place the
        // caret.
        if (AutoSelect() && !GetShiftState().Contains(TShiftStateItem::ssLeft)) SelectAll();
        TExEdit::Dispatch(m);
        if (self.Freed()) return;
        FocusLook();
        return;
    case CM_EXIT:
        TExEdit::Dispatch(m);
        if (self.Freed()) return;
        FocusLook();
        return;
    case CM_MOUSEENTER:
    case CM_MOUSELEAVE: {
        TExEdit::Dispatch(m);
        if (self.Freed()) return;
        const bool hot = m.Msg == CM_MOUSEENTER;
        // FHot changes only while enabled.
        if (Enabled() && hot != FHot) {
            FHot = hot;
            FocusLook();
        }
        return;
    }
    default:
        TExEdit::Dispatch(m);
        return;
    }
}

} // namespace controls
