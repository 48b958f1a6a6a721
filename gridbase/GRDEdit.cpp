// GRDEdit: the edit-with-button cell editors.
#include "gridbase/GRDEdit.h"

#include "gridbase/ExUtil.h"
#include "platform/gui/Forms.h"
#include "platform/gui/Themes.h"
#include "platform/rtl/Destruction.h"

namespace gridbase {

using namespace gui;

// --- TExSpeedButton ----------------------------------------------------------------------

void TExSpeedButton::Dispatch(TMessage& m)
{
    const rtl::TFreeWatch self(this);   // the base may fire a handler that frees the control
    TSpeedButton::Dispatch(m);
    if (self.Freed()) return;
    // Tracks hover so that Paint can choose the hot look, repainting on each entry and exit.
    if (m.Msg == CM_MOUSEENTER || m.Msg == CM_MOUSELEAVE) {
        FHot = m.Msg == CM_MOUSEENTER;
        Invalidate();
    }
}

void TExSpeedButton::Paint()
{
    // Draws the themed button face when FIsWinXP is set, theming is active and there is a parent;
    // otherwise, or if that drawing fails, it falls back to a flat edge or a classic push frame.
    TCanvas* c = Canvas();
    c->Font()->Assign(Font());
    TRect r(0, 0, Width(), Height());
    const bool down = State() == TButtonState::bsDown || State() == TButtonState::bsExclusive;
    bool drawn = false;
    if (FIsWinXP && IsThemeActive() && Parent()) {
        if (const HTHEME theme = OpenThemeData(Parent(), "button")) {
            // The state id depends on down first and on FHot second.
            drawn = DrawThemeBackground(theme, *c, 1, down ? 3 : (FHot ? 2 : 1), r, nullptr);
            CloseThemeData(theme);
        }
    }
    if (!drawn) {
        if (FFlat) {
            c->DrawEdge(r, down ? BDR_SUNKENOUTER : BDR_RAISEDINNER, BF_RECT | BF_MIDDLE);
            InflateRect(r, -1, -1);
        } else {
            TRect fr = r;
            c->DrawFrameControl(fr, DFC_BUTTON, DFCS_BUTTONPUSH | DFCS_ADJUSTRECT | (down ? uint32_t(DFCS_PUSHED) : 0u));
        }
    }
    if (!Glyph()->Empty()) {
        TBitmap glyph;
        glyph.Assign(Glyph());
        glyph.SetTransparent(true);
        // The glyph is centred, or placed at 0 on an axis where it is not smaller than the button.
        // It moves one pixel right and down while pressed: a 16-pixel glyph on a 22-pixel button
        // sits at 3, or at 4 when down.
        int x = glyph.Width() < Width() ? (Width() - glyph.Width()) / 2 : 0;
        int y = glyph.Height() < Height() ? (Height() - glyph.Height()) / 2 : 0;
        if (down) {
            ++x;
            ++y;
        }
        c->Draw(x, y, &glyph);
    }
    // The caption is drawn with a clear brush and a transparent background over the face and
    // glyph, and is shifted with them when pressed.
    c->Brush()->SetStyle(TBrushStyle::bsClear);
    c->SetBkMode(TRANSPARENT);
    if (down) OffsetRect(r, 1, 1);
    c->DrawText(Caption(), r, DT_SINGLELINE | DT_VCENTER | DT_CENTER);
}

// --- TGrdEditButton ----------------------------------------------------------------------

TGrdEditButton::TGrdEditButton(rtl::TComponent* owner) : TWinControl(owner)
{
    FControlStyle.Exclude(TControlStyleItem::csAcceptsControls);
    FControlStyle.Exclude(TControlStyleItem::csSetCaption);
    FControlStyle.Include(TControlStyleItem::csFramed);
    FControlStyle.Include(TControlStyleItem::csOpaque);
    // The inner speed button is a child of this control, and LayoutButton stretches it over the
    // whole control.
    FButton = new TExSpeedButton(this);
    FButton->SetVisible(true);
    FButton->SetEnabled(true);
    FButton->SetCaption("");
    // The speed button's own OnClick does nothing; a click reaches this control through OnMouseUp,
    // so only a left-button release fires OnClick.
    FButton->OnClick = [](rtl::TObject*) {};
    FButton->OnMouseUp = [this](rtl::TObject* s, TMouseButton b, TShiftState, int, int) { BtnMouseUp(s, b); };
    FButton->SetParent(this);
    // Runs after FButton exists, so the SetBounds override also lays the button out.
    SetBounds(0, 0, 20, 25);
}

void TGrdEditButton::LayoutButton()
{
    // While loading, the layout is put off; Loaded runs it once loading ends.
    if (!FButton || ComponentState().Contains(rtl::TComponentStateItem::csLoading)) return;
    FButton->SetBounds(0, 0, Width(), Height());
}

void TGrdEditButton::SetBounds(int left, int top, int width, int height)
{
    TWinControl::SetBounds(left, top, width, height);
    LayoutButton();
}

void TGrdEditButton::Loaded()
{
    TWinControl::Loaded();
    LayoutButton();
}

void TGrdEditButton::Dispatch(TMessage& m)
{
    const rtl::TFreeWatch self(this);   // the base may fire a handler that frees the control
    TWinControl::Dispatch(m);
    if (self.Freed()) return;
    // Each size change stretches the button to the new size and marks the message as handled.
    if (m.Msg == WM_SIZE) {
        LayoutButton();
        m.Result = 0;
    }
}

void TGrdEditButton::SetFocusControl(TWinControl* v)
{
    // Removes the old control's free notification and registers the new one, so Notification can
    // clear FFocusControl when that control is removed.
    if (FFocusControl) FFocusControl->RemoveFreeNotification(this);
    FFocusControl = v;
    if (v) v->FreeNotification(this);
}

void TGrdEditButton::Notification(rtl::TComponent* component, rtl::TOperation operation)
{
    TWinControl::Notification(component, operation);
    if (operation == rtl::TOperation::opRemove && component == FFocusControl) FFocusControl = nullptr;
}

void TGrdEditButton::SetFlat(bool v)
{
    FFlat = v;
    FButton->SetFlat(v);
}

void TGrdEditButton::BtnMouseUp(rtl::TObject* sender, TMouseButton button)
{
    if (button != TMouseButton::mbLeft) return;
    if (sender == FButton) {
        const rtl::TFreeWatch self(this);  // the click's handler may free the editor
        if (const auto handler = OnClick) handler(this);
        if (self.Gone()) return;
    }
    // After the click, focus moves to FFocusControl when it can take it, or else to this control;
    // a control that already has focus is left alone.
    if (FFocusControl && FFocusControl->TabStop() && FFocusControl->CanFocus() && !FFocusControl->Focused())
        FFocusControl->SetFocus();
    else if (TabStop() && !Focused() && CanFocus())
        SetFocus();
}

// --- TGrdEditBtn -------------------------------------------------------------------------

TGrdEditBtn::TGrdEditBtn(rtl::TComponent* owner) : TCustomEdit(owner)
{
    // The button sits inside the edit and takes the edit as its focus control, so a click on it
    // returns focus to the text.
    FButton = new TGrdEditButton(this);
    FButton->SetBounds(0, 0, 18, 18);
    FButton->SetVisible(true);
    FButton->SetParent(this);
    FButton->SetFocusControl(this);
    // Through the virtual slot, so that the unit editor and descendants get it.
    FButton->OnClick = [this](rtl::TObject* s) { ButtonClick(s); };
    // Starts with the text "0"; Resized then places the button and the edit rectangle.
    SetText("0");
    FControlStyle.Exclude(TControlStyleItem::csSetCaption);
    Resized();
}

// Resized and SetButtonWidth skip their work once FButton is null.
TGrdEditBtn::~TGrdEditBtn() { FButton = nullptr; }

void TGrdEditBtn::ButtonClick(rtl::TObject* sender)
{
    if (const auto handler = OnClickBtn) handler(sender);
}

void TGrdEditBtn::SetButtonWidth(int v)
{
    FButtonWidth = v;
    // Only the width changes here; the position is set when Resized next runs.
    if (FButton) FButton->SetBounds(FButton->Left(), FButton->Top(), v, FButton->Height());
}

void TGrdEditBtn::SetRightAlign(bool v)
{
    if (v == FRightAlign) return;
    FRightAlign = v;
    // The window is recreated so that the new alignment takes effect.
    SetAlignment(v ? TAlignment::taRightJustify : TAlignment::taLeftJustify);
    RecreateWnd();
}

void TGrdEditBtn::SetIsWinXP(bool v)
{
    FIsWinXP = v;
    if (FButton) FButton->Button()->SetIsWinXP(v);
}

void TGrdEditBtn::KeyDown(uint16_t& key, TShiftState shift)
{
    // With the editor off no key deletes text (Ctrl+Backspace included).
    if ((key == VK_DELETE || key == VK_BACK) && !FEditorEnabled) key = 0;
    const rtl::TFreeWatch self(this);   // OnKeyDown may free the control
    TCustomEdit::KeyDown(key, shift);
    if (self.Gone()) return;
    // GetKeyState is negative while a key is down, so F4 fires the button action only while Ctrl
    // and both Alt keys are up.
    if (key == VK_F4 && GetKeyState(VK_CONTROL) >= 0 && GetKeyState(VK_LMENU) >= 0 && GetKeyState(VK_RMENU) >= 0)
        ButtonClick(this);
}

void TGrdEditBtn::KeyPress(char16_t& key) { TCustomEdit::KeyPress(key); }

void TGrdEditBtn::Dispatch(TMessage& m)
{
    const rtl::TFreeWatch self(this);   // the base may fire a handler that frees the control
    switch (m.Msg) {
    case WM_CHAR:
        if (!FEditorEnabled) return;  // dropped without a sound
        break;
    // Every message that changes the text is refused with the editor off
    // or read-only, as typing is.
    case WM_CUT:
    case WM_PASTE:
    case WM_CLEAR:
    case WM_UNDO:
    case EM_UNDO:
        if (!FEditorEnabled || ReadOnly()) return;
        break;
    case CM_ENTER:
        // Entering by keyboard selects all the text; entering while the left button is held leaves
        // the selection as it is.
        if (AutoSelect() && GetKeyState(VK_LBUTTON) >= 0) SelectAll();
        break;
    // The base handles the size change first; Resized then lays out the button again, unless the
    // control was freed.
    case WM_SIZE:
        TCustomEdit::Dispatch(m);
        if (self.Freed()) return;
        Resized();
        return;
    default: break;
    }
    TCustomEdit::Dispatch(m);
}

int TGrdEditBtn::GetMinHeight()
{
    // EditTextHeights fills two heights. The minimum is own plus a quarter of the smaller of the
    // two: 16 and 14 give 14 + 3 = 17.
    int sys = 0, own = 0;
    EditTextHeights(Font(), sys, own);
    return own + std::min(sys, own) / 4;
}

void TGrdEditBtn::Resized()
{
    if (!FButton) return;
    // A control shorter than the minimum is grown, and the method returns without placing the
    // button.
    if (Height() < GetMinHeight()) {
        SetBounds(Left(), Top(), Width(), GetMinHeight());
        return;
    }
    // With Ctl3D the button sits against the right edge inside a margin of 1 without a border, or
    // 5 with one: width 100 and a bordered 18-pixel button give a left edge of 77. Without Ctl3D
    // it sits flush right, one pixel down, its height reduced by 3.
    if (Ctl3D()) {
        const int e = BorderStyle() == TBorderStyle::bsNone ? 1 : 5;
        FButton->SetBounds(Width() - FButton->Width() - e, 0, FButton->Width(), Height() - e);
    } else {
        FButton->SetBounds(Width() - FButton->Width(), 1, FButton->Width(), Height() - 3);
    }
    SetEditRect();
}

void TGrdEditBtn::SetEditRect()
{
    TRect r;
    Perform(EM_GETRECT, 0, reinterpret_cast<LPARAM>(&r));
    // The text area ends before the button, the unit space and 5 more pixels, plus 3 when a unit
    // space is set: client width 100, button 18 and unit 20 give a right edge of 54.
    r.Bottom = ClientHeight() + 1;
    r.Right = ClientWidth() - ((FButton ? FButton->Width() : 0) + FUnitSize + 5);
    if (FUnitSize > 0) r.Right -= 3;
    r.Top = r.Left = BorderStyle() == TBorderStyle::bsNone ? 3 : 1;
    // EM_SETRECTNP sets the formatting rectangle without redrawing.
    Perform(EM_SETRECTNP, 0, reinterpret_cast<LPARAM>(&r));
    Perform(EM_GETRECT, 0, reinterpret_cast<LPARAM>(&r));
}

// --- TGrdUnitEditBtn -------------------------------------------------------------------------

TGrdUnitEditBtn::TGrdUnitEditBtn(rtl::TComponent* owner)
    : TGrdEditBtn(owner), FUnits(std::make_unique<rtl::TStringList>())
{
    // Reserves 20 pixels for the unit text, right-aligns the number next to it and turns on
    // painting over the native edit, whose pass Dispatch uses to draw the unit.
    FUnitSize = 20;
    SetRightAlign(true);
    SetPaintOverNative(true);
    SetEditRect();
}

TGrdUnitEditBtn::~TGrdUnitEditBtn()
{
    delete FMenu;
    FMenu = nullptr;
    FUnits.reset();
}

void TGrdUnitEditBtn::SetUnits(const rtl::TStringList* v)
{
    // A null list leaves the units unchanged; otherwise they are copied.
    if (v) FUnits->Assign(v);
}

void TGrdUnitEditBtn::SetUnitID(const std::string& v)
{
    FUnitID = v;
    Invalidate();
}

void TGrdUnitEditBtn::SetUnitSpace(int v)
{
    FUnitSize = v;
    SetEditRect();
    Invalidate();
}

void TGrdUnitEditBtn::ButtonClick(rtl::TObject*)
{
    // A menu of the units, the command of each its 1-based index; the
    // choice comes back as WM_COMMAND.
    delete FMenu;
    // The previous menu is freed and a new one is built on each click, so it always lists the
    // current units.
    FMenu = new TPopupMenu(nullptr);
    for (int i = 0; i < FUnits->Count(); ++i) {
        auto* item = new TMenuItem(FMenu);
        item->SetCaption(FUnits->Strings(i));
        const int id = i + 1;
        item->OnClick = [this, id](rtl::TObject*) { Perform(WM_COMMAND, static_cast<WPARAM>(id), 0); };
        FMenu->Items()->Add(item);
    }
    // The menu opens below the edit, 15 pixels left of its right edge.
    const TPoint p = ClientToScreen(TPoint{ClientWidth() - 15, ClientHeight()});
    FMenu->Popup(p.X, p.Y);
}

void TGrdUnitEditBtn::Dispatch(TMessage& m)
{
    const rtl::TFreeWatch self(this);   // the base may fire a handler that frees the control
    switch (m.Msg) {
    case WM_COMMAND: {
        // Edit change notifications also arrive as WM_COMMAND and are swallowed here.
        if (HIWORD(m.WParam) == EN_CHANGE) return;
        const int id = static_cast<int>(LOWORD(m.WParam));
        // Command id 2 picks Strings(1); ids outside 1 to Count are ignored.
        if (id >= 1 && id <= FUnits->Count()) SetUnitID(FUnits->Strings(id - 1));
        return;
    }
    case WM_PAINT:
        TGrdEditBtn::Dispatch(m);
        if (self.Freed()) return;
        if (m.WParam) {
            // The pass after the native edit: the unit right of the text.
            auto* c = reinterpret_cast<TCanvas*>(m.WParam);
            c->Font()->Assign(Font());
            c->Brush()->SetStyle(TBrushStyle::bsClear);
            // The unit box starts 5 pixels right of the text edge that SetEditRect sets: client
            // width 100, button 18 and unit 20 give 59 to 79, against a text edge at 54.
            const int left = ClientWidth() - ((Button() ? Button()->Width() : 0) + FUnitSize + 3);
            TRect r(left, 2, left + FUnitSize, ClientHeight());
            c->DrawText(FUnitID, r, DT_EDITCONTROL);
        }
        return;
    default: TGrdEditBtn::Dispatch(m);
    }
}

} // namespace gridbase
