// The in-place editor's drop-down pick list: a painted list in a drop-down
// window below the cell, driven by the editor's keys and by the mouse.
#include "platform/gui/GridsPickList.h"

#include <algorithm>

#include "platform/gui/DropDown.h"
#include "platform/gui/ExtCtrls.h"
#include "platform/gui/Monitors.h"
#include "platform/rtl/Destruction.h"

namespace gui {

// The drop-down window: closes the list when the program or a press outside
// takes the activation away.
class TInplaceEditList::TPickWindow : public TDropDownForm {
public:
    // Keeps the editor so the window can report a lost activation to it; the editor, not the
    // window, deletes the window in its destructor.
    TPickWindow(rtl::TComponent* owner, TInplaceEditList* editor) : TDropDownForm(owner), FEditor(editor)
    {
        SetCtl3D(false);
    }
    void Dispatch(TMessage& m) override
    {
        // Only a deactivation while the list is open counts. The list closes without taking the
        // highlighted item.
        if (m.Msg == WM_ACTIVATE && m.WParamLo() == WA_INACTIVE && FEditor->ListVisible()) {
            FEditor->CloseUp(false);
            // A press on the editor's own button comes after this: it must
            // not open the list again.  The flag lives until the next tick.
            FEditor->FClosedByPress = true;
            // The timer is made on the first such deactivation. It is owned by the window, so it
            // is freed with it. It disables itself in its handler, so it fires once per
            // deactivation.
            if (!FClearTimer) {
                FClearTimer = new TTimer(this);
                FClearTimer->SetInterval(1);
                FClearTimer->OnTimer = [this](rtl::TObject*) {
                    FEditor->FClosedByPress = false;
                    FClearTimer->SetEnabled(false);
                };
            }
            // Disabling before enabling restarts the countdown, so a second deactivation before
            // the tick gets a full interval again.
            FClearTimer->SetEnabled(false);
            FClearTimer->SetEnabled(true);
        }
        // Every message, the deactivation included, still reaches the base form.
        TDropDownForm::Dispatch(m);
    }

private:
    TInplaceEditList* FEditor;
    TTimer* FClearTimer = nullptr;
};

// ------------------------------------------------------------ the list

TInplaceEditList::TPickListBox::TPickListBox(TInplaceEditList* editor)
    : TCustomControl(nullptr), FEditor(editor), FItems(std::make_unique<rtl::TStringList>())
{
    // With no tab stop the list never takes focus; its keys arrive through the editor's KeyDown
    // instead.
    SetColor(clWindow);
    SetTabStop(false);
}

// Row height is the text height of the current font plus 2 pixels, room for the 1-pixel offset
// used in Paint. For example, text height 13 gives 15. It is at least 1, so VisibleRows and
// ItemAtPos never divide by zero.
int TInplaceEditList::TPickListBox::ItemHeight()
{
    Canvas()->SetFont(Font());
    return std::max(1, Canvas()->TextHeight("Xg") + 2);
}

// Counts whole rows only: client height 100 with 15-pixel rows gives 6. It never drops below 1,
// even when the window is shorter than one row.
int TInplaceEditList::TPickListBox::VisibleRows() { return std::max(1, ClientHeight() / ItemHeight()); }

void TInplaceEditList::TPickListBox::SetItemIndex(int index)
{
    // -1 means nothing selected. With an empty list both bounds are -1, so any index becomes -1.
    FItemIndex = std::clamp(index, -1, FItems->Count() - 1);
    if (FItemIndex >= 0) {
        // Scrolls only as far as needed to show the item. With top 0, 6 rows and index 8, top
        // becomes 3 and rows 3 to 8 show.
        if (FItemIndex < FTopIndex) FTopIndex = FItemIndex;
        else if (FItemIndex >= FTopIndex + VisibleRows()) FTopIndex = FItemIndex - VisibleRows() + 1;
    }
    // Keeps the last page full. With 10 items and 6 rows, top stays within 0 to 4; this also
    // applies when the index is -1.
    FTopIndex = std::clamp(FTopIndex, 0, std::max(0, FItems->Count() - VisibleRows()));
    Invalidate();
}

int TInplaceEditList::TPickListBox::ItemAtPos(TPoint p)
{
    // Returns -1 outside the client area or below the last item. Otherwise the row comes from y:
    // with top 3, 15-pixel rows and y 40, the result is 3 + 2 = 5.
    if (p.X < 0 || p.X >= ClientWidth() || p.Y < 0 || p.Y >= ClientHeight()) return -1;
    int i = FTopIndex + p.Y / ItemHeight();
    return i < FItems->Count() ? i : -1;
}

void TInplaceEditList::TPickListBox::MouseDown(TMouseButton button, TShiftState shift, int x, int y)
{
    const rtl::TFreeWatch self(this);   // OnMouseDown may free the control
    TCustomControl::MouseDown(button, shift, x, y);
    // A left press only highlights the item under the mouse; the list closes on the release.
    if (self.Gone()) return;
    if (button == TMouseButton::mbLeft) {
        int i = ItemAtPos({x, y});
        if (i >= 0) SetItemIndex(i);
    }
}

void TInplaceEditList::TPickListBox::MouseMove(TShiftState shift, int x, int y)
{
    const rtl::TFreeWatch self(this);   // OnMouseMove may free the control
    TCustomControl::MouseMove(shift, x, y);
    if (self.Gone()) return;
    int i = ItemAtPos({x, y});
    // The highlight follows the mouse. It is set only on a change, so moving within one row
    // repaints nothing.
    if (i >= 0 && i != FItemIndex) SetItemIndex(i);
}

void TInplaceEditList::TPickListBox::MouseUp(TMouseButton button, TShiftState shift, int x, int y)
{
    const rtl::TFreeWatch self(this);   // OnMouseUp may free the control
    TCustomControl::MouseUp(button, shift, x, y);
    // The base call runs the OnMouseUp handler, which may free the control; after that no member
    // may be touched.
    if (self.Gone()) return;
    // A release over an item takes it; anywhere else the list stays.
    if (button == TMouseButton::mbLeft && ItemAtPos({x, y}) >= 0) FEditor->CloseUp(true);
}

bool TInplaceEditList::TPickListBox::DoMouseWheelDown(TShiftState, TPoint)
{
    // The wheel moves the view one row and leaves the selection alone, with the same upper bound
    // as SetItemIndex. Returning true marks the wheel as handled.
    FTopIndex = std::clamp(FTopIndex + 1, 0, std::max(0, FItems->Count() - VisibleRows()));
    Invalidate();
    return true;
}

bool TInplaceEditList::TPickListBox::DoMouseWheelUp(TShiftState, TPoint)
{
    // Scrolling up needs only the lower bound.
    FTopIndex = std::max(0, FTopIndex - 1);
    Invalidate();
    return true;
}

void TInplaceEditList::TPickListBox::Paint()
{
    TCanvas* c = Canvas();
    c->Brush()->SetStyle(TBrushStyle::bsSolid);
    c->Brush()->SetColor(Color());
    c->FillRect(ClientRect());
    c->SetFont(Font());
    const int h = ItemHeight();
    // Draws from the top row until the items or the height run out; the last row may be cut off at
    // the bottom.
    for (int i = FTopIndex, y = 0; i < FItems->Count() && y < ClientHeight(); ++i, y += h) {
        TRect r{0, y, ClientWidth(), y + h};
        const bool selected = i == FItemIndex;
        c->Brush()->SetColor(selected ? clHighlight : Color());
        c->FillRect(r);
        // The font colour is set again for every row, so the highlight text colour of a selected
        // row does not carry over to the next one.
        c->Font()->SetColor(selected ? clHighlightText : Font()->Color());
        // A transparent background keeps the text from painting its own background over the row
        // fill.
        c->SetBkMode(TRANSPARENT);
        c->TextRect(r, r.Left + 2, r.Top + 1, FItems->Strings(i));
    }
}

// ------------------------------------------------------------ the editor

TInplaceEditList::TInplaceEditList(rtl::TComponent* owner)
    : TInplaceEdit(owner), FPickList(std::make_unique<rtl::TStringList>())
{
}

TInplaceEditList::~TInplaceEditList()
{
    // The window has no owner, so only this delete frees it. The list box goes with it because the
    // box was inserted into the window's components.
    delete FWindow;  // owns the list
}

// The window and list box are built on the first drop-down and reused afterwards. CloseUp and
// KeyDown use FList only while the list is visible, and that is never true before this has run.
TInplaceEditList::TPickListBox* TInplaceEditList::ActiveList()
{
    if (!FWindow) {
        FWindow = new TPickWindow(nullptr, this);
        FList = new TPickListBox(this);
        FWindow->InsertComponent(FList);
        FList->SetParent(FWindow);
        FList->SetAlign(TAlign::alClient);
    }
    return FList;
}

// Null until the list has dropped down once.
TCustomForm* TInplaceEditList::DropDownWindow() const { return FWindow; }

// The button, 16 pixels at the editor's right edge, exists only while the pick list has items.
// Paint, MouseDown and KeyDown all test this width or count.
int TInplaceEditList::ButtonWidth() const { return FPickList->Count() > 0 ? 16 : 0; }

void TInplaceEditList::DropDown()
{
    if (FListVisible || FPickList->Count() == 0) return;
    TPickListBox* list = ActiveList();
    list->Items()->Assign(FPickList.get());
    // Shows at most FDropDownRows rows. With 8 allowed, 3 items and 15-pixel rows, the client
    // height is 3 * 15 + 2 = 47, and the width is at least 40.
    const int rows = std::min(FDropDownRows, FPickList->Count());
    const int border = 2;
    FWindow->SetClientWidth(std::max(Width(), 40));
    FWindow->SetClientHeight(rows * list->ItemHeight() + border);
    // Below the cell; above it when the screen has no room below.
    TPoint p = ClientToScreen({0, Height()});
    TRect work = WorkAreaNearest(this);
    // When the bottom edge would pass the work area, the window's bottom meets the editor's top
    // instead. An editor top at screen y 700 and a window 122 high give y 578.
    if (p.Y + FWindow->Height() > work.Bottom) p.Y = ClientToScreen({0, 0}).Y - FWindow->Height();
    FWindow->SetBounds(p.X, p.Y, FWindow->Width(), FWindow->Height());
    // Highlights the item equal to the current text. When none matches, SetItemIndex clamps the
    // result to -1 and nothing is highlighted.
    list->SetItemIndex(FPickList->IndexOf(EditText()));
    FListVisible = true;
    FWindow->Show();
    // Repaints the editor so its button draws pushed.
    Invalidate();
}

void TInplaceEditList::CloseUp(bool accept)
{
    if (!FListVisible) return;
    if (GetCaptureControl()) SetCaptureControl(nullptr);
    // The item is read before hiding, while the list still holds it.
    const int index = FList->ItemIndex();
    const std::string item = index >= 0 ? FList->Items()->Strings(index) : std::string();
    // With the flag cleared first, a deactivation that Hide may bring finds ListVisible false and
    // does nothing.
    FListVisible = false;
    FWindow->Hide();
    Invalidate();
    // The text changes only on acceptance with an item highlighted; Escape and outside presses
    // leave it as it was.
    if (accept && index >= 0) PickItem(item);
}

void TInplaceEditList::PickItem(const std::string& item)
{
    // An unchanged text triggers no Change call.
    if (EditText() == item) return;
    SetEditText(item);
    SelectAll();
    Change();
}

void TInplaceEditList::KeyDown(uint16_t& key, TShiftState shift)
{
    const bool alt = shift.Contains(TShiftStateItem::ssAlt);
    // F4 without Alt, or Alt with Up or Down, toggles the list; closing this way accepts the item.
    // With no pick list the key is not consumed and goes to the base editor.
    if ((key == VK_F4 && !alt) || ((key == VK_DOWN || key == VK_UP) && alt)) {
        if (FListVisible) CloseUp(true);
        else DropDown();
        if (FPickList->Count() > 0) {
            key = 0;
            return;
        }
    }
    if (FListVisible) {
        switch (key) {
        case VK_RETURN: CloseUp(true); key = 0; return;
        case VK_ESCAPE: CloseUp(false); key = 0; return;
        // From -1 or 0 this gives 0.
        case VK_UP: FList->SetItemIndex(std::max(0, FList->ItemIndex() - 1)); key = 0; return;
        // Past the last item SetItemIndex clamps; from -1 this gives 0.
        case VK_DOWN: FList->SetItemIndex(FList->ItemIndex() + 1); key = 0; return;
        // A page moves by visible rows minus one, so the edge item stays in view: with 6 rows,
        // index 10 becomes 5.
        case VK_PRIOR: FList->SetItemIndex(std::max(0, FList->ItemIndex() - FList->VisibleRows() + 1)); key = 0; return;
        // With 6 rows, index 2 becomes 7, clamped to the last item.
        case VK_NEXT: FList->SetItemIndex(FList->ItemIndex() + FList->VisibleRows() - 1); key = 0; return;
        default: break;
        }
    }
    TInplaceEdit::KeyDown(key, shift);
}

void TInplaceEditList::MouseDown(TMouseButton button, TShiftState shift, int x, int y)
{
    // A press on the button strip takes focus and toggles the list. If the same press just closed
    // the list through deactivation, FClosedByPress stops it reopening; the flag is then reset for
    // the next press.
    if (button == TMouseButton::mbLeft && ButtonWidth() > 0 && x >= ClientWidth() - ButtonWidth()) {
        if (CanFocus() && !Focused()) SetFocus();
        if (FListVisible) CloseUp(false);
        else if (!FClosedByPress) DropDown();
        FClosedByPress = false;
        return;
    }
    TInplaceEdit::MouseDown(button, shift, x, y);
}

void TInplaceEditList::SetVisible(bool visible)
{
    // Hiding the editor closes the list first, without taking its item.
    if (!visible) CloseUp(false);
    TInplaceEdit::SetVisible(visible);
}

void TInplaceEditList::Paint()
{
    TInplaceEdit::Paint();
    const int bw = ButtonWidth();
    if (bw == 0) return;
    TRect r{ClientWidth() - bw, 0, ClientWidth(), ClientHeight()};
    // The button is drawn over the right strip after the base paint, pushed while the list is
    // open.
    Canvas()->DrawFrameControl(r, DFC_SCROLL, static_cast<uint32_t>(DFCS_SCROLLDOWN) | (FListVisible ? static_cast<uint32_t>(DFCS_PUSHED) : 0u));
}

} // namespace gui
