// grdspin: the spin arrows and their strip.
#include "gridbase/grdspin.h"

#include "platform/gui/Themes.h"
#include "platform/rtl/Destruction.h"

namespace gridbase {

using namespace gui;

std::unique_ptr<TBitmap> MakeSpinGlyph(bool up)
{
    auto b = std::make_unique<TBitmap>(9, 6);
    TCanvas* c = b->Canvas();
    c->Brush()->SetColor(RGB(128, 128, 0));
    c->FillRect(TRect(0, 0, 9, 6));
    // Rows of 1, 3, 5 and 7 pixels from the tip, one pixel off the edges.
    for (int i = 0; i < 4; ++i) {
        // Row i spans columns 4 - i to 4 + i, centred on column 4 of 0..8. For up, the one-pixel
        // tip is row 1 and the seven-pixel base is row 4; for down the rows run the other way,
        // with the tip on row 4.
        const int y = up ? 1 + i : 4 - i;
        for (int x = 4 - i; x <= 4 + i; ++x) c->SetPixels(x, y, clBlack);
    }
    return b;
}

// --- TExTimerSpeedButton ----------------------------------------------------------

TExTimerSpeedButton::TExTimerSpeedButton(rtl::TComponent* owner) : TSpeedButton(owner) {}

// MouseDown creates the timer with no owner, so this destructor frees it. Deleting it here also
// ends any TimerExpired call on a gone button.
TExTimerSpeedButton::~TExTimerSpeedButton()
{
    delete FRepeatTimer;
    FRepeatTimer = nullptr;
}

void TExTimerSpeedButton::SetButtonDirection(TButtonDirection v)
{
    FButtonDirection = v;
    Invalidate();
}

void TExTimerSpeedButton::SetIsWinXP(bool v)
{
    FIsWinXP = v;
    Invalidate();
}

void TExTimerSpeedButton::MouseDown(TMouseButton button, TShiftState shift, int x, int y)
{
    const rtl::TFreeWatch self(this);   // OnMouseDown may free the control
    TSpeedButton::MouseDown(button, shift, x, y);
    if (self.Gone()) return;
    // Only arrows flagged tbAllowTimer repeat; CreateButton sets that flag on both arrows of the
    // strip.
    if (FTimeBtnState.Contains(TTimeBtnStateItem::tbAllowTimer)) {
        // The first press creates the timer and later presses reuse it, so RepeatTimer stays
        // nullptr until then.
        if (!FRepeatTimer) {
            FRepeatTimer = new TTimer(nullptr);
            FRepeatTimer->OnTimer = [this](rtl::TObject*) { TimerExpired(); };
        }
        // Disabling before the interval is set restarts the countdown, so the first repeat comes a
        // full 400 ms after this press even if the timer was already running.
        FRepeatTimer->SetEnabled(false);
        FRepeatTimer->SetInterval(400);
        FRepeatTimer->SetEnabled(true);
    }
    if (Parent()) Parent()->Invalidate();
}

void TExTimerSpeedButton::MouseUp(TMouseButton button, TShiftState shift, int x, int y)
{
    const rtl::TFreeWatch self(this);   // OnMouseUp may free the control
    TSpeedButton::MouseUp(button, shift, x, y);
    if (self.Gone()) return;
    // Releasing the button stops the repeat; the next press starts it again at 400 ms.
    if (FRepeatTimer) FRepeatTimer->SetEnabled(false);
    if (Parent()) Parent()->Invalidate();
}

void TExTimerSpeedButton::TimerExpired()
{
    // After the first firing the interval drops to 100 ms, which gives the 400-then-100 rhythm.
    FRepeatTimer->SetInterval(100);
    // A tick clicks only while the arrow is drawn down and still holds the mouse capture.
    // Otherwise the tick passes without a click, and the timer keeps running until MouseUp.
    if (State() == TButtonState::bsDown && MouseCapture()) {
        try {
            Click();
        } catch (...) {
            FRepeatTimer->SetEnabled(false);
            throw;
        }
    }
}

void TExTimerSpeedButton::Dispatch(TMessage& m)
{
    const rtl::TFreeWatch self(this);   // the base may fire a handler that frees the control
    TSpeedButton::Dispatch(m);
    if (self.Freed()) return;
    // FHasMouse feeds the hot state of the themed painting in Paint, and the repaint shows the
    // change.
    if (m.Msg == CM_MOUSEENTER || m.Msg == CM_MOUSELEAVE) {
        FHasMouse = m.Msg == CM_MOUSEENTER;
        Invalidate();
    }
}

void TExTimerSpeedButton::Paint()
{
    TCanvas* c = Canvas();
    const TRect r = ClientRect();
    const bool down = State() == TButtonState::bsDown;
    // Themed painting opens its theme data on the parent. Without a theme handle it falls through
    // to the classic drawing below.
    if (FIsWinXP && Parent()) {
        if (const HTHEME theme = OpenThemeData(Parent(), "spin")) {
            // Each direction picks its own theme part. The state passed is 3 while pressed, 2
            // while the mouse is over the arrow, and 1 otherwise.
            int part = 1;
            switch (FButtonDirection) {
            case TButtonDirection::bdUp: part = 1; break;
            case TButtonDirection::bdDown: part = 2; break;
            case TButtonDirection::bdRight: part = 3; break;
            case TButtonDirection::bdLeft: part = 4; break;
            }
            DrawThemeBackground(theme, *c, part, down ? 3 : (FHasMouse ? 2 : 1), r, nullptr);
            CloseThemeData(theme);
            return;
        }
    }
    // Left and right arrows draw the system scroll-arrow frame control. Up and down arrows fall
    // through to the speed button's own painting of the glyph the strip set.
    if (FButtonDirection == TButtonDirection::bdLeft || FButtonDirection == TButtonDirection::bdRight) {
        uint32_t state = FButtonDirection == TButtonDirection::bdLeft ? DFCS_SCROLLLEFT : DFCS_SCROLLRIGHT;
        if (down) state |= DFCS_PUSHED;
        if (Flat()) state |= DFCS_FLAT;
        TRect fr = r;
        c->DrawFrameControl(fr, DFC_SCROLL, state);
        return;
    }
    TSpeedButton::Paint();
}

// --- TGrdSpinButton -----------------------------------------------------------------

TGrdSpinButton::TGrdSpinButton(rtl::TComponent* owner) : TWinControl(owner)
{
    // The strip holds only its two arrows and shows no caption.
    FControlStyle.Exclude(TControlStyleItem::csAcceptsControls);
    FControlStyle.Exclude(TControlStyleItem::csSetCaption);
    FControlStyle.Include(TControlStyleItem::csFramed);
    FControlStyle.Include(TControlStyleItem::csOpaque);
    // Both arrows exist before the glyph setters run, because those setters write to them.
    FUpButton = CreateButton();
    FDownButton = CreateButton();
    SetUpGlyph(nullptr);
    SetDownGlyph(nullptr);
    FUpButton->SetButtonDirection(TButtonDirection::bdUp);
    FDownButton->SetButtonDirection(TButtonDirection::bdDown);
    // This goes through this class's SetBounds, which lays out the two arrows.
    SetBounds(0, 0, 15, 25);
    // The up arrow starts as the one that carries the focus rectangle and answers Space.
    FFocusedButton = FUpButton;
}

TGrdSpinButton::~TGrdSpinButton() = default;

TExTimerSpeedButton* TGrdSpinButton::CreateButton()
{
    // The strip owns and parents each arrow. Clicks and presses route back to BtnClick and
    // BtnMouseDown with the arrow as sender, which is how those methods tell the two arrows apart.
    auto* b = new TExTimerSpeedButton(this);
    b->OnClick = [this](rtl::TObject* s) { BtnClick(s); };
    b->OnMouseDown = [this](rtl::TObject* s, TMouseButton button, TShiftState, int, int) { BtnMouseDown(s, button); };
    b->SetVisible(true);
    b->SetEnabled(true);
    b->SetTimeBtnState({TTimeBtnStateItem::tbAllowTimer});
    b->SetParent(this);
    return b;
}

void TGrdSpinButton::LayoutButtons(int& w, int& h)
{
    // There is nothing to place before both arrows exist or while a form is loading; Loaded
    // repeats the layout afterwards.
    if (!FUpButton || !FDownButton || ComponentState().Contains(rtl::TComponentStateItem::csLoading)) return;
    if (FDirection == TSpinDirection::spVertical) {
        // Width and height come in by reference, so a width below the minimum is widened here and
        // the caller applies the widened value.
        if (w < 15) w = 15;
        // Worked: h = 25 gives up = 12. The up arrow covers rows 0..11 and the down arrow starts
        // at row 11 with height 14, so the two share one row and the down arrow ends at row 24.
        const int up = h / 2;
        FUpButton->SetBounds(0, 0, w, up);
        FDownButton->SetBounds(0, up - 1, w, h - up + 1);
    } else {
        if (w < 20) w = 20;
        // Side by side, the down arrow takes the left half and the up arrow the right.
        FDownButton->SetBounds(0, 0, w / 2, h);
        FUpButton->SetBounds(w / 2 + 1, 0, w / 2, h);
    }
}

void TGrdSpinButton::SetBounds(int left, int top, int width, int height)
{
    int w = width, h = height;
    LayoutButtons(w, h);
    TWinControl::SetBounds(left, top, w, h);
}

void TGrdSpinButton::Loaded()
{
    TWinControl::Loaded();
    int w = Width(), h = Height();
    LayoutButtons(w, h);
    // SetBounds runs again only when the layout widened the strip, so an unchanged size triggers
    // no second resize.
    if (w != Width() || h != Height()) SetBounds(Left(), Top(), w, h);
}

void TGrdSpinButton::SetDirection(TSpinDirection v)
{
    if (v == FDirection) return;
    FDirection = v;
    // A horizontal strip shows right and left arrows with its width reset to 20; a vertical one
    // shows up and down arrows at width 15. The height stays as it was.
    if (v == TSpinDirection::spHorizontal) {
        FUpButton->SetButtonDirection(TButtonDirection::bdRight);
        FDownButton->SetButtonDirection(TButtonDirection::bdLeft);
        SetBounds(Left(), Top(), 20, Height());
    } else {
        FUpButton->SetButtonDirection(TButtonDirection::bdUp);
        FDownButton->SetButtonDirection(TButtonDirection::bdDown);
        SetBounds(Left(), Top(), 15, Height());
    }
}

void TGrdSpinButton::SetFocusControl(TWinControl* v)
{
    // The free notification lets Notification clear FFocusControl when that control is destroyed.
    if (FFocusControl) FFocusControl->RemoveFreeNotification(this);
    FFocusControl = v;
    if (v) v->FreeNotification(this);
}

void TGrdSpinButton::Notification(rtl::TComponent* component, rtl::TOperation operation)
{
    TWinControl::Notification(component, operation);
    if (operation == rtl::TOperation::opRemove && component == FFocusControl) FFocusControl = nullptr;
}

void TGrdSpinButton::SetUpGlyph(const TBitmap* v)
{
    // A non-empty bitmap replaces the glyph and leaves NumGlyphs as it was. Otherwise the default
    // triangle comes back with a single glyph image.
    if (v && !v->Empty()) {
        FUpButton->SetGlyph(v);
        return;
    }
    FUpButton->SetGlyph(MakeSpinGlyph(true).get());
    FUpButton->SetNumGlyphs(1);
    FUpButton->Invalidate();
}

void TGrdSpinButton::SetDownGlyph(const TBitmap* v)
{
    if (v && !v->Empty()) {
        FDownButton->SetGlyph(v);
        return;
    }
    FDownButton->SetGlyph(MakeSpinGlyph(false).get());
    FDownButton->SetNumGlyphs(1);
    FDownButton->Invalidate();
}

void TGrdSpinButton::SetIsWinXP(bool v)
{
    FIsWinXP = v;
    FUpButton->SetIsWinXP(v);
    FDownButton->SetIsWinXP(v);
}

void TGrdSpinButton::BtnClick(rtl::TObject* sender)
{
    // The sender decides which event fires; a sender that is neither arrow fires nothing.
    if (sender == FUpButton) {
        if (const auto handler = OnUpClick) handler(this);
    } else if (sender == FDownButton) {
        if (const auto handler = OnDownClick) handler(this);
    }
}

void TGrdSpinButton::BtnMouseDown(rtl::TObject* sender, TMouseButton button)
{
    if (button != TMouseButton::mbLeft) return;
    SetFocusBtn(static_cast<TExTimerSpeedButton*>(sender));
    // The focus goes first to FocusControl, which the spin editor sets to itself. Only when that
    // control can't take the focus does the strip take it, and then only as a tab stop.
    if (FFocusControl && FFocusControl->TabStop() && FFocusControl->CanFocus() && !FFocusControl->Focused())
        FFocusControl->SetFocus();
    else if (TabStop() && !Focused() && CanFocus())
        SetFocus();
}

void TGrdSpinButton::SetFocusBtn(TExTimerSpeedButton* btn)
{
    // Nothing moves unless the strip itself can hold the focus, and pressing the arrow that
    // already has it changes nothing.
    if (!TabStop() || !CanFocus() || btn == FFocusedButton) return;
    TTimeBtnState old = FFocusedButton->TimeBtnState();
    old.Exclude(TTimeBtnStateItem::tbFocusRect);
    FFocusedButton->SetTimeBtnState(old);
    FFocusedButton = btn;
    // The new arrow draws the focus rectangle only while the strip has the focus; otherwise
    // WM_SETFOCUS adds it later.
    if (Focused()) {
        TTimeBtnState s = btn->TimeBtnState();
        s.Include(TTimeBtnStateItem::tbFocusRect);
        btn->SetTimeBtnState(s);
        Invalidate();
    }
}

void TGrdSpinButton::KeyDown(uint16_t& key, TShiftState shift)
{
    switch (key) {
    // Space clicks whichever arrow holds the focus. Up and Down first move the focus to their own
    // arrow, then click it.
    case VK_SPACE: FFocusedButton->Click(); break;
    case VK_UP:
        SetFocusBtn(FUpButton);
        FUpButton->Click();
        break;
    case VK_DOWN:
        SetFocusBtn(FDownButton);
        FDownButton->Click();
        break;
    default: break;
    }
    TWinControl::KeyDown(key, shift);
}

void TGrdSpinButton::Dispatch(TMessage& m)
{
    const rtl::TFreeWatch self(this);   // the base may fire a handler that frees the control
    switch (m.Msg) {
    // Asking for the arrow keys keeps the dialog from using them to move the focus, so KeyDown
    // receives them.
    case WM_GETDLGCODE: m.Result = DLGC_WANTARROWS; return;
    case WM_SIZE: {
        TWinControl::Dispatch(m);
        // After the base has handled the resize, the arrows are laid out again and the size is
        // corrected if the minimum widened it.
        if (self.Freed()) return;
        int w = Width(), h = Height();
        LayoutButtons(w, h);
        if (w != Width() || h != Height()) SetBounds(Left(), Top(), w, h);
        return;
    }
    case WM_SETFOCUS:
    case WM_KILLFOCUS: {
        TWinControl::Dispatch(m);
        if (self.Freed()) return;
        // Only the focused arrow's focus flag follows the strip's own focus.
        TTimeBtnState s = FFocusedButton->TimeBtnState();
        if (m.Msg == WM_SETFOCUS) s.Include(TTimeBtnStateItem::tbFocusRect);
        else s.Exclude(TTimeBtnStateItem::tbFocusRect);
        FFocusedButton->SetTimeBtnState(s);
        FFocusedButton->Invalidate();
        return;
    }
    default: TWinControl::Dispatch(m);
    }
}

} // namespace gridbase
