// The flat combo box.

#include "reportout/qlrComboBox.h"

#include <algorithm>
#include <cmath>

#include "platform/gui/Messages.h"
#include "platform/rtl/Destruction.h"
#include "reportout/qlrCtrls.h"

namespace qlr {

TqlrCustomComboBox::TqlrCustomComboBox(rtl::TComponent* owner)
    : gui::TCustomControl(owner), FItems(std::make_unique<rtl::TStringList>())
{
    FEdit = new gui::TEdit(this);
    FEdit->SetParent(this);
    FEdit->SetBorderStyle(gui::TBorderStyle::bsNone);
    FEdit->OnChange = [this](rtl::TObject*) {
        if (const auto handler = OnChange) handler(this);
    };
    FEdit->OnEnter = [this](rtl::TObject*) { Invalidate(); };
    FEdit->OnExit = [this](rtl::TObject*) { Invalidate(); };
    SetColor(gui::clWindow);
    FItemHeight = GetFontHeight(Font());
    // The edit is created before this call because SetBounds places it through PlaceEdit. For
    // example, a font height of 13 gives a 100 × 21 control.
    SetBounds(0, 0, 100, FItemHeight + 8);
}

TqlrCustomComboBox::~TqlrCustomComboBox() = default;

void TqlrCustomComboBox::SetItemIndex(int index)
{
    // Any index outside the items, such as -5 or Count(), becomes -1, which clears the edit text.
    if (index < -1 || index >= FItems->Count()) index = -1;
    FItemIndex = index;
    FEdit->SetText(index >= 0 ? FItems->Strings(index) : std::string());
    Invalidate();
}

void TqlrCustomComboBox::SetText(const std::string& text)
{
    FEdit->SetText(text);
    // The item index follows the typed text and is -1 when no item matches it through IndexOf.
    FItemIndex = FItems->IndexOf(text);
    Invalidate();
}

void TqlrCustomComboBox::SetReadOnly(bool value)
{
    if (value == FReadOnly) return;
    FReadOnly = value;
    FEdit->SetReadOnly(value);
}

gui::TSize TqlrCustomComboBox::ListSize() const
{
    // With ItemHeight 16 and DropDownCount 8, three items give 16*3+2 = 50 and twenty items give
    // 16*8+2 = 130. An empty list or a DropDownCount of 0 or less gives one row, 18.
    const int w = FListWidth != 0 ? FListWidth : Width();
    const int count = FItems->Count();
    const int h = FDropDownCount <= 0 || count == 0 ? FItemHeight + 2
                                                    : FItemHeight * std::min(FDropDownCount, count) + 2;
    return {w, h};
}

void TqlrCustomComboBox::SetBounds(int left, int top, int width, int height)
{
    gui::TCustomControl::SetBounds(left, top, width, height);
    PlaceEdit();
}

void TqlrCustomComboBox::PlaceEdit()
{
    // PlaceEdit is reached through SetBounds, which may run while FEdit is still null.
    if (!FEdit) return;
    // The edit sits 3 px in, to the right of the item area. Its width leaves room for the button
    // and 8 px of frame: a width of 100 with offset 0 gives 100-11-0-8 = 81.
    FEdit->SetBounds(FEditOffset + 3, 3, std::max(0, Width() - ButtonWidth - FEditOffset - 8),
                     std::max(0, Height() - 6));
}

void TqlrCustomComboBox::SetEnabled(bool enabled)
{
    gui::TCustomControl::SetEnabled(enabled);
    FEdit->SetEnabled(enabled);
    Invalidate();
}

bool TqlrCustomComboBox::DroppedDown() const { return FPopup && FPopup->Visible(); }

bool TqlrCustomComboBox::Hot() const
{
    // Hot picks the highlighted frame and button in Paint.
    return DroppedDown() || FEdit->Focused() || FMouseInControl;
}

void TqlrCustomComboBox::SetDroppedDown(bool value)
{
    if (value == DroppedDown()) return;
    // Closing only hides the popup; it is non-null here because DroppedDown() was true.
    if (!value) {
        FPopup->SetVisible(false);
        Invalidate();
        return;
    }
    // OnDropDown runs before the list is filled, so a handler can still change Items and see the
    // change in this drop.
    if (const auto handler = OnDropDown) handler(this);
    // The popup and its list are built on the first drop only and reused afterwards.
    if (!FPopup) {
        FPopup = new gui::TPopupWindow(this);
        FList = new gui::TListBox(FPopup);
        FList->SetParent(FPopup);
        FList->SetAlign(gui::TAlign::alClient);
        FList->OnClick = [this](rtl::TObject*) { ListClicked(); };
        FPopup->OnHide = [this](rtl::TObject*) { Invalidate(); };
    }
    // The list is copied from Items on every drop, so items added while it was closed show up.
    FList->Items()->Assign(FItems.get());
    FList->SetItemIndex(FItemIndex);
    const gui::TSize size = ListSize();
    // The list opens just under the control, in screen coordinates.
    const gui::TPoint at = ClientToScreen({0, Height()});
    FPopup->SetBounds(at.X, at.Y, size.cx, size.cy);
    FPopup->Show();
    Invalidate();
}

void TqlrCustomComboBox::ListClicked()
{
    // The clicked index is read before the popup is hidden.
    const int i = FList->ItemIndex();
    SetDroppedDown(false);
    // A click that selects no row leaves the index at -1 and changes nothing.
    if (i >= 0) {
        SetItemIndex(i);
        if (const auto handler = OnChange) handler(this);
    }
}

void TqlrCustomComboBox::MouseDown(gui::TMouseButton button, gui::TShiftState shift, int x, int y)
{
    const rtl::TFreeWatch self(this);   // OnMouseDown may free the control
    gui::TCustomControl::MouseDown(button, shift, x, y);
    // If a handler freed the control during the base MouseDown, no member is touched after it.
    if (self.Gone()) return;
    // A left click on an enabled combo toggles the list open or shut.
    if (button == gui::TMouseButton::mbLeft && Enabled()) SetDroppedDown(!DroppedDown());
}

void TqlrCustomComboBox::Dispatch(gui::TMessage& message)
{
    switch (message.Msg) {
    case gui::CM_MOUSEENTER:
        FMouseInControl = true;
        if (Enabled()) Invalidate();
        break;
    case gui::CM_MOUSELEAVE:
        FMouseInControl = false;
        if (Enabled()) Invalidate();
        break;
    case gui::CM_FONTCHANGED:
        // A font change replaces any height set through SetItemHeight.
        FItemHeight = GetFontHeight(Font());
        Invalidate();
        break;
    default: break;
    }
    gui::TCustomControl::Dispatch(message);
}

void TqlrCustomComboBox::DrawButton(gui::TCanvas* c, bool hot)
{
    const int w = Width(), h = Height();
    const gui::TRect r(w - ButtonWidth - 3, 1, w - 1, h - 1);
    const bool dropped = DroppedDown();
    gui::TColor arrow = gui::clBtnText;
    c->Pen()->SetWidth(1);
    c->Pen()->SetMode(gui::TPenMode::pmCopy);
    c->Brush()->SetStyle(gui::TBrushStyle::bsSolid);
    if (!hot) {
        c->Brush()->SetColor(gui::clBtnFace);
        c->FillRect(r);
        c->Brush()->SetColor(gui::clWindow);
        c->FrameRect(r);
        c->Pen()->SetColor(gui::clWindow);
    } else {
        // The fill mixes highlight into window: 50 while dropped, 30 while only hot.
        c->Brush()->SetColor(MixColors(gui::clHighlight, gui::clWindow, dropped ? 50 : 30));
        c->FillRect(r);
        c->Pen()->SetColor(gui::clHighlight);
        if (dropped) arrow = gui::clCaptionText;
    }
    // The separator at the left edge of the button.
    const int sx = w - (ButtonWidth + 4);
    c->MoveTo(sx, 1);
    c->LineTo(sx, h - 1);
    c->Pen()->SetColor(arrow);
    const int x = w - 9;
    // The arrow's top row is centred vertically: a height of 22 gives 18/2 = 9, plus 1, so 10.
    const int y = static_cast<int>(std::nearbyint((h - 4) / 2.0)) + 1;
    // Each of the three rows is one pixel shorter at both ends, which forms a downward triangle.
    for (int i = 0; i < 3; ++i) {
        c->MoveTo(x + i, y + i);
        c->LineTo(x - i + 5, y + i);
    }
}

// The item area left of the edit field goes to the caller's hook on every
// paint; without one it is filled with the window colour when it is not
// empty.  The hook runs from a copy: it may free the combo, and the event
// and the canvas with it.  False once the combo is gone.
bool TqlrCustomComboBox::DrawItemArea(gui::TCanvas* c, const gui::TRect& item)
{
    if (!OnDrawItemArea) {
        if (FEditOffset > 0) c->FillRect(item);
        return true;
    }
    const rtl::TFreeWatch self(this);
    const auto handler = OnDrawItemArea;
    handler(c, item);
    return !self.Gone();
}

void TqlrCustomComboBox::Paint()
{
    gui::TCanvas* c = Canvas();
    const int w = Width(), h = Height();
    const gui::TRect all(0, 0, w, h);
    // A disabled combo draws only a face-coloured fill, a shadow frame and a grey arrow, with no
    // item area or edit frames.
    if (!Enabled()) {
        c->Brush()->SetStyle(gui::TBrushStyle::bsSolid);
        c->Brush()->SetColor(gui::clBtnFace);
        c->FillRect(all);
        c->Brush()->SetColor(gui::clBtnShadow);
        c->FrameRect(all);
        c->Pen()->SetColor(gui::clGrayText);
        c->Pen()->SetWidth(1);
        const int x = w - 9;
        const int y = static_cast<int>(std::nearbyint((h - 4) / 2.0)) + 1;
        for (int i = 0; i < 3; ++i) {
            c->MoveTo(x + i, y + i);
            c->LineTo(x - i + 5, y + i);
        }
        return;
    }
    const bool hot = Hot();
    c->Brush()->SetStyle(gui::TBrushStyle::bsSolid);
    c->Brush()->SetColor(gui::clWindow);
    c->FillRect(all);
    // A false return means the hook freed the combo, so painting stops before `this` is used
    // again.
    if (!DrawItemArea(c, gui::TRect(3, 3, FEditOffset + 3, h - 3))) return;
    // The outer frame shows highlight while hot; the two inner window-coloured frames wipe earlier
    // edges, the second stopping short of the button.
    c->Brush()->SetColor(hot ? gui::clHighlight : gui::clBtnFace);
    c->FrameRect(all);
    c->Brush()->SetColor(gui::clWindow);
    c->FrameRect(gui::TRect(1, 1, w - 1, h - 1));
    c->FrameRect(gui::TRect(2, 2, w - 2 - (ButtonWidth + 2), h - 2));
    DrawButton(c, hot);
}

} // namespace qlr
