// The selector's items and the item panel: sizes, rows of buttons and
// full-width buttons, the drawing of each item in its state, and the mouse
// (press, drag to another item, release selects).

#include <algorithm>

#include "controls/ExSelectors.h"
#include "platform/gui/Forms.h"
#include "platform/rtl/Destruction.h"
#include "platform/rtl/ScopeGuard.h"

namespace controls {

using namespace gui;

// Registers five item properties by name with their getters and setters; ItemType,
// CaptionAlignment and BackGroundColor are not among them and are set only through their setters.
RTL_PUBLISHED(TExSelectorItem)
{
    c.Property("Caption", &TExSelectorItem::Caption, &TExSelectorItem::SetCaption);
    c.Property("Hint", &TExSelectorItem::Hint, &TExSelectorItem::SetHint);
    c.Property("Value", &TExSelectorItem::Value, &TExSelectorItem::SetValue);
    c.Property("ImageIndex", &TExSelectorItem::ImageIndex, &TExSelectorItem::SetImageIndex);
    c.Property("Tag", &TExSelectorItem::Tag, &TExSelectorItem::SetTag);
}

TExSelectorItem::TExSelectorItem(rtl::TCollection* collection) : rtl::TCollectionItem(collection) {}

// Copies every stored field except ItemRect, the layout rectangle that ArrangeItems sets for each
// item.
void TExSelectorItem::Assign(const rtl::TPersistent* source)
{
    const auto* s = dynamic_cast<const TExSelectorItem*>(source);
    if (!s) return;
    FBackGroundColor = s->FBackGroundColor;
    FCaption = s->FCaption;
    FCaptionAlignment = s->FCaptionAlignment;
    FImageIndex = s->FImageIndex;
    FHint = s->FHint;
    FValue = s->FValue;
    FItemType = s->FItemType;
    FTag = s->FTag;
}

RTL_PUBLISHED(TExSelectorItems) {}

// The collection is created with TExSelectorItem's class info, which is what makes the
// static_casts in Add, Insert and Items hold.
TExSelectorItems::TExSelectorItems(rtl::TPersistent* owner)
    : rtl::TOwnedCollection(owner, TExSelectorItem::StaticClassInfo())
{
}

// ------------------------------------------------------------ item panel

TExSelectorPanel::TExSelectorPanel(rtl::TComponent* owner)
    : TExCustomSelectorPanel(owner), FItems(new TExSelectorItems(this))
{
    // Hints are on so the per-item hint that MouseMove sets is shown while the mouse rests on an
    // item.
    SetShowHint(true);
}

// The panel owns the item collection it created in its constructor.
TExSelectorPanel::~TExSelectorPanel() { delete FItems; }

void TExSelectorPanel::SetItemIndex(int v)
{
    // Any negative value means no selection (-1); an index at or past Count is ignored and the old
    // selection kept, e.g. with 4 items SetItemIndex(7) changes nothing.
    if (v < 0) FItemIndex = -1;
    else if (v < FItems->Count() && v != FItemIndex) FItemIndex = v;
}

// Starts from the minimum size and widens to fit each auto-size item's caption plus margins, and
// its image when an image list is set and the item has one; full-width items do not count.
// Example: minimum 16 x 16, margin 3, caption 20 px, image 16 px gives width max(16, 20 + 16 + 6)
// = 42.
void TExSelectorPanel::ItemButtonSize(int& bw, int& bh)
{
    bw = FMinButtonWidth;
    bh = FMinButtonHeight;
    TCanvas* c = Canvas();
    c->Font()->Assign(Font());
    // One text height serves every caption, measured on the panel's font.
    const int th = c->TextHeight("gh");
    for (int i = 0; i < FItems->Count(); ++i) {
        TExSelectorItem* it = FItems->Items(i);
        if (it->ItemType() != TSelectorItemType::itAutoSizeButton) continue;
        const int tw = it->Caption().empty() ? 0 : c->TextWidth(it->Caption());
        if (FImages && it->ImageIndex() >= 0) {
            bw = std::max(bw, tw + FImages->Width() + 2 * FButtonMargin);
            // Height takes the taller of text and image plus a single margin, while width adds the
            // margin on both sides.
            bh = std::max(bh, std::max(th, FImages->Height()) + FButtonMargin);
        } else {
            bw = std::max(bw, tw + 2 * FButtonMargin);
            bh = std::max(bh, th + FButtonMargin);
        }
        // Keeps the widest caption so PaintItem can put images after left-justified captions in
        // one column.
        FMaxCaptionLength = std::max(FMaxCaptionLength, tw);
    }
}

// Width is the larger of one row of up to ButtonsPerRow buttons and the widest full-width caption
// (with its image), each plus the side offsets. Example: 5 buttons 30 px wide, 3 per row, offset 4
// gives 3 * 30 + 8 = 98.
int TExSelectorPanel::GetPanelWidth()
{
    TCanvas* c = Canvas();
    c->Font()->Assign(Font());
    // Floor: one minimum-width button between the two side offsets.
    int w1 = 2 * FLeftOffSet + FMinButtonWidth;
    int n = 0;
    for (int i = 0; i < FItems->Count(); ++i) {
        TExSelectorItem* it = FItems->Items(i);
        if (it->ItemType() == TSelectorItemType::itFullWidthButton) {
            int w = c->TextWidth(it->Caption());
            if (FImages && it->ImageIndex() >= 0) w += FImages->Width();
            w1 = std::max(w1, w + 2 * FButtonMargin + 2 * FLeftOffSet);
        } else {
            ++n;
        }
    }
    // Fewer buttons than ButtonsPerRow make a narrower row.
    n = std::min(n, FButtonsPerRow);
    int bw = 0, bh = 0;
    ItemButtonSize(bw, bh);
    return std::max(n * bw + 2 * FLeftOffSet, w1);
}

// Fills rows left to right, wrapping after ButtonsPerRow buttons; a full-width item takes a line
// of FButtonHeight and restarts the row. Example with 3 per row, 30 x 20 buttons, offsets 4: A, B,
// C at y 4, D at (4, 24), then a full-width item from y 24 + 20 + 2 = 46 to 66, panel height 70.
void TExSelectorPanel::ArrangeItems()
{
    const int W = GetPanelWidth();
    int bw = 0, bh = 0;
    ItemButtonSize(bw, bh);
    SetWidth(W);
    int y = FTopOffSet, x = FLeftOffSet, col = 0;
    bool placed = false;
    for (int i = 0; i < FItems->Count(); ++i) {
        TExSelectorItem* it = FItems->Items(i);
        if (it->ItemType() == TSelectorItemType::itAutoSizeButton) {
            // col counts buttons in the current row; the button that would exceed the limit opens
            // a new row below.
            if (++col > FButtonsPerRow) {
                col = 1;
                y += bh;
                x = FLeftOffSet;
            }
            it->SetItemRect(Rect(x, y, x + bw, y + bh));
            placed = true;
            x += bw;
        } else {
            // placed marks an open button row whose height is not yet added to y; a gap of 2
            // separates it from the full-width item.
            if (placed) y += bh + 2;
            it->SetItemRect(Rect(FLeftOffSet, y, W - FLeftOffSet, y + FButtonHeight));
            placed = false;
            col = 0;
            y += FButtonHeight;
            x = FLeftOffSet;
        }
    }
    // Height follows the last item's bottom, so an empty collection leaves the height unchanged.
    if (FItems->Count() > 0) SetHeight(FItems->Items(FItems->Count() - 1)->ItemRect().Bottom + FTopOffSet);
}

int TExSelectorPanel::ItemAtPos(int x, int y) const
{
    // First item whose rectangle holds the point, or -1; rectangles come from ArrangeItems, so
    // hits are only right after it has run.
    for (int i = 0; i < FItems->Count(); ++i)
        if (FItems->Items(i)->ItemRect().Contains(TPoint{x, y})) return i;
    return -1;
}

// Draws the item in the first state that applies: pressed, hot, or, with erase, only invalidating
// its rectangle so the next Paint draws it plain; otherwise background, selection and caption.
// Answers DrawItemByHandler's result, and true when nothing is drawn.
bool TExSelectorPanel::PaintItem(int index, bool erase)
{
    if (IsDesigning() || index < 0 || index >= FItems->Count()) return true;
    TExSelectorItem* it = FItems->Items(index);
    TCanvas* c = Canvas();
    const TRect R = it->ItemRect();
    TRect TR = R;
    TR.Left += FButtonMargin;
    const uint32_t format = DT_SINGLELINE | DT_VCENTER;
    // Solid fill when the second colour is clNone, otherwise a gradient of 16 bands;
    // lessLastColumn trims the gradient's rightmost pixel column.
    auto fill = [&](TColor f, TColor ft, bool lessLastColumn) {
        c->Brush()->SetStyle(TBrushStyle::bsSolid);
        if (ft == clNone) {
            c->Pen()->SetColor(f);
            c->Brush()->SetColor(f);
            c->Rectangle(R);
        } else {
            TRect g = R;
            if (lessLastColumn) g.Right -= 1;
            DrawSelectorGradient(c, f, ft, true, g, 16);
        }
    };
    auto frame = [&](TColor k) {
        // bsClear is set even when no border colour is given, so the caption later draws without a
        // background.
        c->Brush()->SetStyle(TBrushStyle::bsClear);
        if (k == clNone) return;
        c->Pen()->SetColor(k);
        c->Rectangle(R);
    };
    c->Font()->Assign(Font());
    if (index == FDownItemIndex) {
        fill(FColorDown, FColorDownTo, false);
        frame(FBorderDownColor);
        c->Brush()->SetStyle(TBrushStyle::bsClear);
        c->Font()->SetColor(0xFFFFFF);
    } else if (index == FHotItemIndex) {
        fill(FColorHot, FColorHotTo, true);
        frame(FBorderHotColor);
        c->Brush()->SetStyle(TBrushStyle::bsClear);
        c->Font()->SetColor(0);
    } else if (erase) {
        InvalidateRect(R);
        return true;
    } else {
        // The item's background colour is inset 3 pixels and drawn only when no OnDrawItem handler
        // takes over.
        if (!OnDrawItem && it->BackGroundColor() != clNone) {
            c->Brush()->SetStyle(TBrushStyle::bsSolid);
            c->Pen()->SetColor(it->BackGroundColor());
            c->Brush()->SetColor(it->BackGroundColor());
            c->Rectangle(R.Left + 3, R.Top + 3, R.Right - 3, R.Bottom - 3);
        }
        if (index == FItemIndex) {
            fill(FColorSelected, FColorSelectedTo, true);
            frame(FBorderSelectedColor);
        }
        c->Brush()->SetStyle(TBrushStyle::bsClear);
        c->Font()->SetColor(0);
    }
    if (!OnDrawItem) {
        const std::string& cap = it->Caption();
        // A left-justified caption is drawn first and the image then sits FMaxCaptionLength + 2 to
        // its right; for the other alignments the text area is shifted past the image before
        // drawing.
        if (it->CaptionAlignment() == TAlignment::taLeftJustify && !cap.empty()) {
            TRect t = TR;
            c->DrawText(cap, t, format);
        }
        if (FImages && it->ImageIndex() >= 0) {
            const int x = it->CaptionAlignment() == TAlignment::taLeftJustify ? TR.Left + FMaxCaptionLength + 2 : TR.Left;
            FImages->Draw(c, x, TR.Top + 2, it->ImageIndex(), true);
            TR.Left += FImages->Width() + 2;
        }
        if (!cap.empty() && it->CaptionAlignment() == TAlignment::taCenter) {
            TRect t = TR;
            c->DrawText(cap, t, format | DT_CENTER);
        } else if (!cap.empty() && it->CaptionAlignment() == TAlignment::taRightJustify) {
            TRect t = TR;
            c->DrawText(cap, t, format);
        }
    }
    return DrawItemByHandler(index, R);
}

// The caller's OnDrawItem, run from a copy: it may free the panel (or its
// form), and the event with it.  False once the panel is gone.
bool TExSelectorPanel::DrawItemByHandler(int index, const TRect& r)
{
    if (!OnDrawItem) return true;
    // The watch is taken before the call so Gone() can tell afterwards whether the panel was
    // destroyed inside it.
    const rtl::TFreeWatch self(this);
    const TItemDrawEvent handler = OnDrawItem;
    handler(this, index, r);
    return !self.Gone();
}

void TExSelectorPanel::Paint()
{
    TExCustomSelectorPanel::Paint();
    // Only the items in the area being painted (a hot item repaints its
    // own rectangle, not every item of a long panel).
    // An item's handler may free the panel: the paint stops there.
    const TRect clip = Canvas()->ClipRect();
    for (int i = 0; i < FItems->Count(); ++i) {
        const TRect r = FItems->Items(i)->ItemRect();
        // An empty clip rectangle repaints every item; otherwise only items overlapping it, with
        // strict comparisons, so an item whose edge merely touches the clip is skipped.
        if (clip.IsEmpty() || (r.Left < clip.Right && clip.Left < r.Right && r.Top < clip.Bottom && clip.Top < r.Bottom))
            if (!PaintItem(i, false)) return;
    }
}

void TExSelectorPanel::MouseMove(TShiftState shift, int x, int y)
{
    const rtl::TFreeWatch self(this);   // OnMouseMove may free the control
    TExCustomSelectorPanel::MouseMove(shift, x, y);
    if (self.Gone()) return;
    const int i = ItemAtPos(x, y);
    // Leaving every item drops the hot item and any press, then erases the old hot item.
    if (i < 0) {
        if (FHotItemIndex >= 0) {
            const int old = FHotItemIndex;
            FHotItemIndex = -1;
            if (FDownItemIndex >= 0) FDownItemIndex = -1;
            PaintItem(old, true);
        }
        return;
    }
    // Staying on the same item does nothing, so the hint and OnHotTool fire once per item entered.
    if (i == FHotItemIndex) return;
    if (FHotItemIndex >= 0) {
        const int old = FHotItemIndex;
        FHotItemIndex = -1;
        // A press being dragged moves to the new item before the old one is erased, so the old one
        // is not drawn pressed.
        if (FDownItemIndex >= 0) FDownItemIndex = i;
        if (!PaintItem(old, true)) return;
    }
    FHotItemIndex = i;
    // Only while the button is held does the hovered item also become the pressed one.
    if (FMouseDown) FDownItemIndex = i;
    InvalidateRect(FItems->Items(i)->ItemRect());   // hot or pressed at the next paint
    SetHint(FItems->Items(i)->Hint());
    // Cancelling the current hint lets the new item's hint show without leaving the panel.
    if (Application) Application->CancelHint();
    if (const auto handler = OnHotTool) handler(this, i);
}

void TExSelectorPanel::MouseDown(TMouseButton button, TShiftState shift, int x, int y)
{
    const rtl::TFreeWatch self(this);   // OnMouseDown may free the control
    TExCustomSelectorPanel::MouseDown(button, shift, x, y);
    if (self.Gone()) return;
    FMouseDown = true;
    const int i = ItemAtPos(x, y);
    // A press outside every item still sets FMouseDown, so dragging onto an item then presses it.
    if (i >= 0) {
        FDownItemIndex = i;
        InvalidateRect(FItems->Items(i)->ItemRect());
    }
}

void TExSelectorPanel::MouseUp(TMouseButton button, TShiftState shift, int x, int y)
{
    // The press ends here however the handlers end, OnMouseUp of the base
    // included: no item stays hot or pressed for the next move or release.
    // Every handler here (OnMouseUp, OnShouldHide, OnSelect) may free the control.
    FMouseDown = false;
    const rtl::TFreeWatch self(this);
    auto release = rtl::OnScopeExit([this, &self] {
        if (self.Gone()) return;
        FHotItemIndex = -1;
        FDownItemIndex = -1;
    });
    TExCustomSelectorPanel::MouseUp(button, shift, x, y);
    if (self.Gone()) return;
    if (const auto handler = OnShouldHide) handler(this);
    if (self.Gone()) return;
    // Selects only if a pressed item remains and the mouse is still over an item; during a drag
    // both follow the item under the mouse. OnSelect fires even when the index did not change.
    if (FDownItemIndex >= 0 && FHotItemIndex >= 0) {
        SetItemIndex(FDownItemIndex);
        if (const auto handler = OnSelect) handler(this);
    }
}

void TExSelectorPanel::Dispatch(TMessage& m)
{
    const rtl::TFreeWatch self(this);   // the base may fire a handler that frees the control
    // The mouse leaving the panel clears the hot and pressed items and erases the one that was
    // hot, after the base has handled the message.
    if (m.Msg == CM_MOUSELEAVE) {
        TExCustomSelectorPanel::Dispatch(m);
        if (self.Freed()) return;
        const int old = FHotItemIndex;
        FHotItemIndex = -1;
        FDownItemIndex = -1;
        if (old >= 0) PaintItem(old, true);
        return;
    }
    TExCustomSelectorPanel::Dispatch(m);
}

} // namespace controls
