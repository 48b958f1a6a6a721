// The program-drawn tab strip: item list, layout in rows or a scrolled
// line, hit testing, notifications, default and owner drawing; and the dock
// site protocol between windows of this program.

#include "platform/gui/TabCtrls.h"

#include <algorithm>
#include <map>

#include "platform/gui/ActnList.h"
#include "platform/gui/ImgList.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/Destruction.h"

namespace gui {

namespace {
// When the single-line strip overflows, this width is kept free at the right end of the strip:
// IndexOfTabAt returns -1 for any x from Width() - 2 - kArrowsWidth on, and EnsureVisible scrolls
// until the item ends left of that x.
constexpr int kArrowsWidth = 34;   // two 16-pixel buttons and their gap
// ItemLength adds this twice per item; PaintDefaultTab starts the image or text this far in from
// the tab's left edge.
constexpr int kTextPad = 6;        // on each side of an item's text
constexpr int kImageGap = 6;       // between an item's image and its text (the padding)
} // namespace

// ------------------------------------------------------------ TTabStrings

void TTabStrings::Check(int index, bool allowEnd) const
{
    // allowEnd admits index == Count() so an insert can append: with 3 items, Strings(3) throws
    // while InsertObject(3, ...) adds a fourth item; a negative index always throws.
    if (index < 0 || index > Count() || (!allowEnd && index == Count()))
        throw rtl::EListError(rtl::Format("List index out of bounds (%d)", index));
}

// The reference points into the item vector, so any insert, delete, move or clear can leave it
// dangling.
const std::string& TTabStrings::Strings(int index) const
{
    Check(index, false);
    return FItems[static_cast<std::size_t>(index)].Text;
}

void TTabStrings::SetStrings(int index, const std::string& s)
{
    Check(index, false);
    FItems[static_cast<std::size_t>(index)].Text = s;
    // The text sets the item's measured length, so the layout is marked stale; SetObjects below
    // leaves it alone because objects take no space.
    FOwner->TabsChanged();
}

rtl::TObject* TTabStrings::Objects(int index) const
{
    Check(index, false);
    return FItems[static_cast<std::size_t>(index)].Object;
}

void TTabStrings::SetObjects(int index, rtl::TObject* object)
{
    Check(index, false);
    FItems[static_cast<std::size_t>(index)].Object = object;
}

// Returns the index of the new item, which is always the last one.
int TTabStrings::AddObject(const std::string& s, rtl::TObject* object)
{
    InsertObject(Count(), s, object);
    return Count() - 1;
}

void TTabStrings::InsertObject(int index, const std::string& s, rtl::TObject* object)
{
    Check(index, true);
    FItems.insert(FItems.begin() + index, Item{s, object, false});
    // The first item of an empty strip is selected; otherwise the
    // selection stays on the same item.
    if (FItems.size() == 1) FOwner->FTabIndex = 0;
    else if (FOwner->FTabIndex >= index) ++FOwner->FTabIndex;
    // For example, with item 2 selected, inserting at 1 or 2 moves the selection to 3, while
    // inserting at 3 leaves it at 2; a selection of -1 stays -1 unless the strip was empty.
    FOwner->TabsChanged();
}

void TTabStrings::Delete(int index)
{
    Check(index, false);
    FItems.erase(FItems.begin() + index);
    int& sel = FOwner->FTabIndex;
    // Deleting the selected item leaves no selection, and no change event is fired.
    if (sel == index) sel = -1;
    else if (sel > index) --sel;
    // Keeps the first scrolled item in range: the last item, or 0 once the strip is empty.
    FOwner->FFirstTab = std::clamp(FOwner->FFirstTab, 0, std::max(0, Count() - 1));
    FOwner->TabsChanged();
}

// Both indexes must name existing items, so a move can never append. The item is copied before the
// erase, which would otherwise destroy it.
void TTabStrings::Move(int from, int to)
{
    Check(from, false);
    Check(to, false);
    if (from == to) return;
    Item item = FItems[static_cast<std::size_t>(from)];
    const bool selected = FOwner->FTabIndex == from;
    FItems.erase(FItems.begin() + from);
    FItems.insert(FItems.begin() + to, item);
    int& sel = FOwner->FTabIndex;
    if (selected) sel = to;
    else if (sel >= 0) {
        // The selection follows its item. With 5 items and item 2 selected, Move(0, 3) leaves that
        // item at 1, and Move(4, 1) pushes it to 3.
        if (from < sel && to >= sel) --sel;
        else if (from > sel && to <= sel) ++sel;
    }
    FOwner->TabsChanged();
}

void TTabStrings::Clear()
{
    // Clears the items without any OnChanging or OnChange events.
    FItems.clear();
    FOwner->FTabIndex = -1;
    FOwner->FFirstTab = 0;
    FOwner->TabsChanged();
}

int TTabStrings::IndexOf(const std::string& s) const
{
    // Exact, case-sensitive comparison; the first match wins.
    for (int i = 0; i < Count(); ++i)
        if (FItems[static_cast<std::size_t>(i)].Text == s) return i;
    return -1;
}

int TTabStrings::IndexOfObject(const rtl::TObject* object) const
{
    // The items are compared by address only, so nullptr finds the first item that has no object.
    for (int i = 0; i < Count(); ++i)
        if (FItems[static_cast<std::size_t>(i)].Object == object) return i;
    return -1;
}

// ------------------------------------------------------ TCustomTabControl

TCustomTabControl::TCustomTabControl(rtl::TComponent* owner) : TCustomControl(owner)
{
    FControlStyle = {TControlStyleItem::csAcceptsControls, TControlStyleItem::csDoubleClicks,
                     TControlStyleItem::csOpaque, TControlStyleItem::csClickEvents};
    FTabStop = true;
    // Keeps the current position and gives the default size.
    SetBounds(FLeft, FTop, 289, 193);
}

TCustomTabControl::~TCustomTabControl() = default;

void TCustomTabControl::TabsChanged()
{
    // The layout is rebuilt lazily: the next Layout call from painting, hit testing or any query
    // recomputes every rectangle.
    FLayoutValid = false;
    Invalidate();
    // Rows beyond the pages change the page area with the items.
    if (FScrollOpposite) Realign();
}

void TCustomTabControl::SetTabIndex(int index)
{
    // An out-of-range index clears the selection instead of throwing. Unlike UserSelect, this
    // fires no OnChanging or OnChange.
    if (index < -1 || index >= FTabs.Count()) index = -1;
    if (index == FTabIndex) return;
    FTabIndex = index;
    SelectionMoved();
}

void TCustomTabControl::SelectionMoved()
{
    EnsureVisible(FTabIndex);
    // The far-row count is saved first. The new layout may move rows across the pages, and the
    // page area, and with it the aligned children, only needs realigning when that count changes
    // or ScrollOpposite is on.
    const int farRows = FFarRows;
    FLayoutValid = false;   // multi-line rows move the selected row to the page
    Layout();
    Invalidate();
    if (FScrollOpposite || FFarRows != farRows) Realign();
}

void TCustomTabControl::SetHotTrack(bool value)
{
    if (value == FHotTrack) return;
    FHotTrack = value;
    // Only a hot item draws differently, so nothing needs a repaint when no item is hot.
    if (FHotIndex >= 0) Invalidate();
}

void TCustomTabControl::SetHotIndex(int index)
{
    if (index == FHotIndex) return;
    FHotIndex = index;
    // Owner-drawn tabs are never given the hot state, so they need no repaint.
    if (FHotTrack && !FOwnerDraw) Invalidate();
}

void TCustomTabControl::SetScrollOpposite(bool value)
{
    if (value == FScrollOpposite) return;
    FScrollOpposite = value;
    TabsChanged();
    Realign();
}

void TCustomTabControl::SetImages(TImageList* images)
{
    FImages = images;
    TabsChanged();
}

void TCustomTabControl::SetOwnerDraw(bool value)
{
    FOwnerDraw = value;
    Invalidate();
}

void TCustomTabControl::SetTabPosition(TTabPosition value)
{
    if (value == FTabPosition) return;
    FTabPosition = value;
    // The scroll offset only applies to a single top or bottom line, so it restarts at the first
    // item.
    FFirstTab = 0;
    TabsChanged();
    Realign();
}

void TCustomTabControl::SetMultiLine(bool value)
{
    if (value == FMultiLine) return;
    FMultiLine = value;
    FFirstTab = 0;
    TabsChanged();
    Realign();
}

void TCustomTabControl::SetTabHeight(int value)
{
    // A negative height is taken as 0, and 0 makes Depth measure the font. The depth sets the page
    // area, hence the Realign.
    FTabHeight = std::max(0, value);
    TabsChanged();
    Realign();
}

void TCustomTabControl::SetTabWidth(int value)
{
    // As with the height, 0 makes each item as long as its text and image.
    FTabWidth = std::max(0, value);
    TabsChanged();
}

void TCustomTabControl::SetStyle(TTabStyle value)
{
    // The style changes only the drawing, not the layout.
    FStyle = value;
    Invalidate();
}

void TCustomTabControl::SetRaggedRight(bool value)
{
    FRaggedRight = value;
    TabsChanged();
}

void TCustomTabControl::Invalidate()
{
    // While WM_SETREDRAW has turned drawing off, the request is only recorded.
    if (FRedrawOff) {
        FInvalidPending = true;
        return;
    }
    TCustomControl::Invalidate();
}

int TCustomTabControl::Depth() const
{
    // With no fixed height, the depth is the height of "Ag" in the control's font plus 6, measured
    // on a scratch 1x1 bitmap. For example, a text height of 13 gives tabs 19 pixels deep. Each
    // call measures again.
    if (FTabHeight > 0) return FTabHeight;
    TBitmap probe(1, 1);
    probe.Canvas()->Font()->Assign(Font());
    return probe.Canvas()->TextHeight("Ag") + 6;
}

int TCustomTabControl::ItemLength(int index) const
{
    // With no fixed width, the length is the text width plus padding, plus the image and its gap
    // when the item has one. For example, text 40 wide with a 16-pixel image gives 40 + 12 + 16 +
    // 6 = 74. Side tabs use the image height instead, since they run vertically. GetImageIndex is
    // not const because it fires a handler.
    if (FTabWidth > 0) return FTabWidth;
    TBitmap probe(1, 1);
    probe.Canvas()->Font()->Assign(Font());
    int len = probe.Canvas()->TextWidth(FTabs.Strings(index)) + 2 * kTextPad;
    const bool side = FTabPosition == TTabPosition::tpLeft || FTabPosition == TTabPosition::tpRight;
    const int extent = ImageExtent(side);
    if (extent > 0 && const_cast<TCustomTabControl*>(this)->GetImageIndex(index) >= 0) len += extent + kImageGap;
    return len;
}

int TCustomTabControl::ImageExtent(bool sideTabs) const
{
    if (!FImages) return 0;
    return sideTabs ? FImages->Height() : FImages->Width();
}

int TCustomTabControl::GetImageIndex(int tabIndex)
{
    // By default item i shows image i; OnGetImageIndex may change this, and a negative index means
    // no image.
    int image = tabIndex;
    if (const auto handler = OnGetImageIndex) handler(this, tabIndex, image);
    return image;
}

// Recomputes FRects, FRows, FFarRows and FOverflow from nothing whenever they are stale. These are
// caches that const queries fill in. An empty strip ends with no rows and no rectangles.
void TCustomTabControl::Layout() const
{
    if (FLayoutValid) return;
    FLayoutValid = true;
    const int n = FTabs.Count();
    FRects.assign(static_cast<std::size_t>(n), TRect{});
    FOverflow = false;
    FRows = 0;
    FFarRows = 0;
    if (n == 0) return;
    const bool side = FTabPosition == TTabPosition::tpLeft || FTabPosition == TTabPosition::tpRight;
    const int h = Depth();
    // The room along the tab edge after a 2-pixel margin at each end, and never less than 1.
    const int avail = std::max(1, (side ? Height() : Width()) - 4);
    std::vector<int> len(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) len[static_cast<std::size_t>(i)] = ItemLength(i);

    // Rows: the items in order, a new row when the next one does not fit.
    std::vector<std::pair<int, int>> rows;   // first, last
    // Side tabs always wrap; top and bottom tabs wrap only when MultiLine is set.
    const bool wrap = FMultiLine || side;
    if (wrap) {
        int first = 0, used = 0;
        for (int i = 0; i < n; ++i) {
            const int l = len[static_cast<std::size_t>(i)];
            // The i > first test puts at least one item on each row, even one longer than the
            // room. For example, with room 200 and lengths 80, 80, 80, the rows are {0,1} and
            // {2,2}.
            if (i > first && used + l > avail) {
                rows.push_back({first, i - 1});
                first = i;
                used = 0;
            }
            used += l;
        }
        rows.push_back({first, n - 1});
    } else {
        // A single line never wraps. When it is longer than the room it overflows, and scroll
        // arrows appear. Overflow can therefore only occur with top or bottom tabs.
        rows.push_back({0, n - 1});
        int total = 0;
        for (int l : len) total += l;
        FOverflow = total > avail;
    }
    FRows = static_cast<int>(rows.size());

    // The row of the selected item lies next to the pages; the rows after
    // it come first (farthest), in order, then the rows before it.
    int selRow = FRows - 1;
    for (int r = 0; r < FRows; ++r)
        if (FTabIndex >= rows[static_cast<std::size_t>(r)].first && FTabIndex <= rows[static_cast<std::size_t>(r)].second)
            selRow = r;
    // With ScrollOpposite the rows keep their order: the rows from the
    // selected one on stand at the tab edge (the last outermost), the rows
    // before it beyond the pages (the first outermost).
    const bool opposite = FScrollOpposite && FRows > 1 && FTabIndex >= 0;
    if (opposite) FFarRows = selRow;
    for (int r = 0; r < FRows; ++r) {
        // k counts from the outer edge of the row's side (0 = outermost).
        const bool far = opposite && r < selRow;
        // Examples: with 3 rows, the selection in row 0 and no ScrollOpposite, row 1 gets k 0, row
        // 2 gets k 1 and row 0 gets k 2, next to the pages. With ScrollOpposite and the selection
        // in row 1, row 0 gets k 0 on the far side, row 2 gets k 0 and row 1 gets k 1 at the tab
        // edge.
        const int k = !opposite ? (r - selRow - 1 + 2 * FRows) % FRows : far ? r : FRows - 1 - r;
        TTabPosition side = FTabPosition;
        if (far) {
            switch (FTabPosition) {
            case TTabPosition::tpTop: side = TTabPosition::tpBottom; break;
            case TTabPosition::tpBottom: side = TTabPosition::tpTop; break;
            case TTabPosition::tpLeft: side = TTabPosition::tpRight; break;
            case TTabPosition::tpRight: side = TTabPosition::tpLeft; break;
            }
        }
        int offset = 0;
        // Only an overflowing single line scrolls. The items before FFirstTab are shifted to
        // negative positions, so FFirstTab starts at the margin.
        if (FRows == 1 && FOverflow)
            for (int i = 0; i < FFirstTab && i < n; ++i) offset -= len[static_cast<std::size_t>(i)];
        const auto [first, last] = rows[static_cast<std::size_t>(r)];
        int used = 0;
        for (int i = first; i <= last; ++i) used += len[static_cast<std::size_t>(i)];
        const int count = last - first + 1;
        // Rows of a multi-row strip are stretched to fill the room unless RaggedRight is set. For
        // example, with room 200, a row using 160 and 3 items, the 40 extra pixels go out as 14,
        // 13 and 13.
        const int extra = (FRows > 1 && !FRaggedRight) ? std::max(0, avail - used) : 0;
        int pos = 2 + offset;
        for (int i = first; i <= last; ++i) {
            int l = len[static_cast<std::size_t>(i)];
            if (extra > 0) l += extra / count + ((i - first) < extra % count ? 1 : 0);
            TRect rc;
            switch (side) {
            // Row k lies k depths in from the outer edge of its side: 2 pixels in from the top or
            // left, or measured back from Height() or Width() for bottom and right.
            case TTabPosition::tpTop: rc = Rect(pos, 2 + k * h, pos + l, 2 + (k + 1) * h); break;
            case TTabPosition::tpBottom: rc = Rect(pos, Height() - 2 - (k + 1) * h, pos + l, Height() - 2 - k * h); break;
            case TTabPosition::tpLeft: rc = Rect(2 + k * h, pos, 2 + (k + 1) * h, pos + l); break;
            case TTabPosition::tpRight: rc = Rect(Width() - 2 - (k + 1) * h, pos, Width() - 2 - k * h, pos + l); break;
            }
            FRects[static_cast<std::size_t>(i)] = rc;
            pos += l;
        }
    }
}

int TCustomTabControl::RowCount() const
{
    Layout();
    return FRows;
}

bool TCustomTabControl::ScrollArrowsVisible() const
{
    Layout();
    return FOverflow;
}

TRect TCustomTabControl::ScrollArrowsRect() const
{
    if (!ScrollArrowsVisible()) return {};
    // The arrows are at most 18 pixels high, at the right end of the strip's edge. Because only
    // top and bottom tabs overflow, every other position is treated as the top.
    const int h = std::min(Depth(), 18);
    if (FTabPosition == TTabPosition::tpBottom) return Rect(Width() - 2 - kArrowsWidth, Height() - 2 - h, Width() - 2, Height() - 2);
    return Rect(Width() - 2 - kArrowsWidth, 2, Width() - 2, 2 + h);
}

TRect TCustomTabControl::TabRect(int index) const
{
    Layout();
    if (index < 0 || index >= FTabs.Count()) return {};
    return FRects[static_cast<std::size_t>(index)];
}

int TCustomTabControl::IndexOfTabAt(int x, int y) const
{
    Layout();
    const TPoint p{x, y};
    // With overflow, every point from the arrows' left edge rightwards, at any height, is not a
    // tab, even where a scrolled item lies beneath.
    if (FOverflow && (ScrollArrowsRect().Contains(p) || x >= Width() - 2 - kArrowsWidth)) return -1;
    // The first rectangle that contains the point wins.
    for (int i = 0; i < FTabs.Count(); ++i)
        if (FRects[static_cast<std::size_t>(i)].Contains(p)) return i;
    return -1;
}

TRect TCustomTabControl::DisplayRect() const
{
    Layout();
    // d covers the rows at the tab edge plus 2, and always at least one row, even with no items.
    // For example, tabs on top with 3 rows, 1 far row, depth 20 and size 300x200 give d = 42, f =
    // 22 and Rect(4, 46, 296, 174). The max calls keep the rectangle from turning inside out in a
    // small control.
    const int d = std::max(FRows - FFarRows, 1) * Depth() + 2;
    const int f = FFarRows > 0 ? FFarRows * Depth() + 2 : 0;   // rows beyond the pages
    const int w = Width(), h = Height();
    switch (FTabPosition) {
    case TTabPosition::tpTop: return Rect(4, d + 4, std::max(4, w - 4), std::max(d + 4, h - f - 4));
    case TTabPosition::tpBottom: return Rect(4, f + 4, std::max(4, w - 4), std::max(f + 4, h - d - 4));
    case TTabPosition::tpLeft: return Rect(d + 4, 4, std::max(d + 4, w - f - 4), std::max(4, h - 4));
    case TTabPosition::tpRight: return Rect(f + 4, 4, std::max(f + 4, w - d - 4), std::max(4, h - 4));
    }
    return ClientRect();
}

// The client area without the band of far rows; it is the whole client area when no rows lie
// beyond the pages.
TRect TCustomTabControl::PageSideRect() const
{
    Layout();
    const int f = FFarRows > 0 ? FFarRows * Depth() + 2 : 0;
    const int w = Width(), h = Height();
    switch (FTabPosition) {
    case TTabPosition::tpTop: return Rect(0, 0, w, std::max(0, h - f));
    case TTabPosition::tpBottom: return Rect(0, std::min(f, h), w, h);
    case TTabPosition::tpLeft: return Rect(0, 0, std::max(0, w - f), h);
    case TTabPosition::tpRight: return Rect(std::min(f, w), 0, w, h);
    }
    return ClientRect();
}

// Children are aligned within DisplayRect, so each change in depth or row count is followed by
// Realign.
void TCustomTabControl::AdjustClientRect(TRect& rect) { rect = DisplayRect(); }

// A negative index is ignored. An item before FFirstTab simply becomes the first item. Otherwise
// the strip scrolls one item at a time, laying out again each step, until the item's right edge
// clears the arrows or the item is first.
void TCustomTabControl::EnsureVisible(int index)
{
    if (index < 0) return;
    if (index < FFirstTab) {
        FFirstTab = index;
        FLayoutValid = false;
        return;
    }
    FLayoutValid = false;
    Layout();
    if (!FOverflow) return;
    const int limit = Width() - 2 - kArrowsWidth;
    while (FFirstTab < index && FRects[static_cast<std::size_t>(index)].Right > limit) {
        ++FFirstTab;
        FLayoutValid = false;
        Layout();
    }
}

bool TCustomTabControl::CanChange()
{
    // The change is allowed unless OnChanging clears the flag.
    bool allow = true;
    if (const auto handler = OnChanging) handler(this, allow);
    return allow;
}

void TCustomTabControl::Change()
{
    if (const auto handler = OnChange) handler(this);
}

LRESULT TCustomTabControl::Notify(int code)
{
    TNMHdr hdr{Handle(), 0, code};
    // The notice goes to this control's own Dispatch, which turns TCN_SELCHANGING into CanChange,
    // where a nonzero result vetoes, and TCN_SELCHANGE into Change.
    return Perform(CN_NOTIFY, 0, reinterpret_cast<LPARAM>(&hdr));
}

// The user's path to a new selection: ask with TCN_SELCHANGING, check that the handler left the
// target item as it was, select the item, then report TCN_SELCHANGE. It returns true only when the
// selection moved, and touches nothing after the last notice.
bool TCustomTabControl::UserSelect(int index)
{
    if (index < 0 || index >= FTabs.Count() || index == FTabIndex) return false;
    // A caller's change handler may free the control.
    rtl::TFreeWatch self(this);
    const int count = FTabs.Count();
    const std::string caption = FTabs.Strings(index);
    rtl::TObject* const page = FTabs.Objects(index);
    // The control must still exist before its members are read again.
    if (Notify(TCN_SELCHANGING) != 0 || self.Gone()) return false;
    // A handler that changed the tabs (freed a page) leaves the choice stale.
    if (FTabs.Count() != count || FTabs.Strings(index) != caption || FTabs.Objects(index) != page) return false;
    FTabIndex = index;
    SelectionMoved();
    Notify(TCN_SELCHANGE);
    return true;
}

void TCustomTabControl::MouseDown(TMouseButton button, TShiftState shift, int x, int y)
{
    if (button == TMouseButton::mbLeft) {
        const TRect arrows = ScrollArrowsRect();
        if (!arrows.IsEmpty() && arrows.Contains(TPoint{x, y})) {
            // A click on the left half scrolls back and one on the right half scrolls forward,
            // clamped between the first and the last item.
            const bool back = x < arrows.Left + arrows.Width() / 2;
            const int first = std::clamp(FFirstTab + (back ? -1 : 1), 0, std::max(0, FTabs.Count() - 1));
            if (first != FFirstTab) {
                FFirstTab = first;
                TabsChanged();
            }
        } else {
            const int i = IndexOfTabAt(x, y);
            if (i >= 0) {
                // Focus is taken before the selection, so focus handlers run before OnChanging.
                if (TabStop() && CanFocus() && !Focused()) SetFocus();
                rtl::TFreeWatch self(this);
                UserSelect(i);
                if (self.Gone()) return;   // a caller's change handler freed the control
            }
        }
    }
    // The base handler still runs after the click, for OnMouseDown and the rest.
    TCustomControl::MouseDown(button, shift, x, y);
}

void TCustomTabControl::MouseMove(TShiftState shift, int x, int y)
{
    const rtl::TFreeWatch self(this);   // OnMouseMove may free the control
    TCustomControl::MouseMove(shift, x, y);
    if (self.Gone()) return;
    // A point off every tab sets the hot index to -1.
    SetHotIndex(IndexOfTabAt(x, y));
}

void TCustomTabControl::KeyDown(uint16_t& key, TShiftState shift)
{
    const rtl::TFreeWatch self(this);   // OnKeyDown may free the control
    // The base runs first, so an OnKeyDown handler can clear the key and stop the selection
    // moving.
    TCustomControl::KeyDown(key, shift);
    if (self.Gone()) return;
    if (key == VK_LEFT || key == VK_UP) {
        if (FTabIndex > 0) UserSelect(FTabIndex - 1);
        // The arrow keys are consumed even at either end of the strip. Left and Up, and Right and
        // Down, act the same whatever the tab position.
        key = 0;
    } else if (key == VK_RIGHT || key == VK_DOWN) {
        if (FTabIndex + 1 < FTabs.Count()) UserSelect(FTabIndex + 1);
        key = 0;
    }
}

// Reached through CN_DRAWITEM when OwnerDraw is on.
void TCustomTabControl::DrawTab(int tabIndex, const TRect& rect, bool active)
{
    // Run from a copy: a handler freeing the tabs frees its own closure.
    if (auto handler = OnDrawTab) handler(this, tabIndex, rect, active);
}

void TCustomTabControl::PaintDefaultTab(TCanvas* c, int index, const TRect& r0, bool active)
{
    TRect r = r0;
    // The active tab is drawn 2 pixels larger on each side, so it overlaps its neighbours and the
    // page frame. The image and text are placed from r0, so they do not shift when the tab is
    // active.
    if (active) InflateRect(r, 2, 2);
    c->Brush()->SetStyle(TBrushStyle::bsSolid);
    // Items marked by TCM_HIGHLIGHTITEM are filled with the highlight colour.
    c->Brush()->SetColor(FTabs.FItems[static_cast<std::size_t>(index)].Highlighted ? clHighlight : Color());
    c->FillRect(r);
    if (FStyle == TTabStyle::tsTabs) {
        TRect e = r;
        c->Frame3D(e, clBtnHighlight, clBtnShadow, 1);
    } else {
        TRect e = r;
        if (active) c->Frame3D(e, clBtnShadow, clBtnHighlight, 1);
        else if (FStyle == TTabStyle::tsButtons) c->Frame3D(e, clBtnHighlight, clBtnShadow, 1);
    }
    int x = r0.Left + kTextPad;
    if (FImages && FImages->Width() > 0) {
        const int img = GetImageIndex(index);
        if (img >= 0) {
            // The image is centred vertically and drawn in its disabled form when the control is
            // disabled.
            FImages->Draw(c, x, r0.Top + (r0.Height() - FImages->Height()) / 2, img, Enabled());
            x += FImages->Width() + kImageGap;
        }
    }
    c->Brush()->SetStyle(TBrushStyle::bsClear);
    c->Font()->Assign(Font());
    // A disabled control greys every item; the hot colour applies only with HotTrack on an enabled
    // control.
    if (!Enabled()) c->Font()->SetColor(clGrayText);
    else if (FHotTrack && index == FHotIndex) c->Font()->SetColor(clHotLight);
    TRect tr{x, r0.Top, r0.Right, r0.Bottom};
    c->DrawText(FTabs.Strings(index), tr, DT_SINGLELINE | DT_VCENTER | DT_NOCLIP);
}

void TCustomTabControl::Paint()
{
    TCanvas* c = Canvas();
    c->Brush()->SetStyle(TBrushStyle::bsSolid);
    c->Brush()->SetColor(Color());
    c->FillRect(ClientRect());
    // The frame goes 2 pixels outside the page area and is drawn only for tsTabs without owner
    // drawing.
    TRect frame = DisplayRect();
    InflateRect(frame, 2, 2);
    if (FStyle == TTabStyle::tsTabs && !FOwnerDraw) c->Frame3D(frame, clBtnHighlight, clBtnShadow, 1);
    Layout();
    // The inactive tabs from the last, then the active one over them; an
    // owner's handler may free the control (the paint stops) or change its
    // tabs (a tab gone is skipped).
    const rtl::TFreeWatch self(this);
    // Painting from the last item means each earlier tab covers the later one beside it, and the
    // active tab, painted last, covers them all.
    for (int i = FTabs.Count() - 1; i >= 0; --i) {
        if (i != FTabIndex) PaintTab(c, i, false);
        if (self.Gone()) return;
    }
    if (FTabIndex >= 0) PaintTab(c, FTabIndex, true);
}

void TCustomTabControl::PaintTab(TCanvas* c, int index, bool active)
{
    // The bounds are checked because a handler may have removed items without the rectangles being
    // laid out again.
    if (index >= FTabs.Count() || static_cast<std::size_t>(index) >= FRects.size()) return;
    const TRect r = FRects[static_cast<std::size_t>(index)];
    if (FOwnerDraw) {
        // Owner drawing goes through CN_DRAWITEM to Dispatch, which calls DrawTab and so
        // OnDrawTab.
        TDrawItemStruct dis{index, active ? static_cast<uint32_t>(ODS_SELECTED) : 0u, c, r};
        Perform(CN_DRAWITEM, 0, reinterpret_cast<LPARAM>(&dis));
    } else {
        PaintDefaultTab(c, index, r, active);
    }
}

void TCustomTabControl::PaintArrows(TCanvas* c)
{
    const TRect a = ScrollArrowsRect();
    if (a.IsEmpty()) return;
    // Each button gets half of the 34-pixel width, 17 pixels.
    const int half = a.Width() / 2;
    for (int k = 0; k < 2; ++k) {
        TRect b{a.Left + k * half, a.Top, a.Left + (k + 1) * half, a.Bottom};
        c->Brush()->SetStyle(TBrushStyle::bsSolid);
        c->Brush()->SetColor(clBtnFace);
        c->FillRect(b);
        TRect e = b;
        c->Frame3D(e, clBtnHighlight, clBtnShadow, 1);
        const int cx = b.Left + b.Width() / 2, cy = b.Top + b.Height() / 2;
        // Back is enabled while FFirstTab > 0, and forward until the last item is first.
        const bool enabled = k == 0 ? FFirstTab > 0 : FFirstTab < FTabs.Count() - 1;
        c->Pen()->SetColor(enabled ? clBtnText : clGrayText);
        c->Brush()->SetColor(enabled ? clBtnText : clGrayText);
        if (k == 0) c->Polygon({{cx - 2, cy}, {cx + 1, cy - 3}, {cx + 1, cy + 3}});
        else c->Polygon({{cx + 2, cy}, {cx - 1, cy - 3}, {cx - 1, cy + 3}});
    }
}

void TCustomTabControl::PaintWindow(TCanvas* canvas)
{
    const rtl::TFreeWatch self(this);  // an owner-drawn tab's handler may free the control
    TCustomControl::PaintWindow(canvas);
    // The arrows are painted after the tabs, so they cover any item scrolled beneath them.
    if (!self.Gone()) PaintArrows(canvas);
}

void TCustomTabControl::Dispatch(TMessage& m)
{
    const rtl::TFreeWatch self(this);   // the base may fire a handler that frees the control
    switch (m.Msg) {
    case CN_NOTIFY: {
        const auto* hdr = reinterpret_cast<const TNMHdr*>(m.LParam);
        if (!hdr) break;
        // Result 1 vetoes the change; UserSelect reads this through Notify.
        if (hdr->code == TCN_SELCHANGING) m.Result = CanChange() ? 0 : 1;
        else if (hdr->code == TCN_SELCHANGE) Change();
        return;
    }
    case CN_DRAWITEM: {
        const auto* dis = reinterpret_cast<const TDrawItemStruct*>(m.LParam);
        if (dis) DrawTab(dis->itemID, dis->rcItem, (dis->itemState & ODS_SELECTED) != 0);
        m.Result = 1;
        return;
    }
    case WM_SETREDRAW:
        // A wParam of 0 turns drawing off and any other value turns it back on; the base never
        // sees this message.
        FRedrawOff = m.WParam == 0;
        if (!FRedrawOff) FInvalidPending = false;
        m.Result = 0;
        return;
    case TCM_HITTEST: {
        auto* info = reinterpret_cast<TTCHitTestInfo*>(m.LParam);
        if (!info) {
            // A missing info block gives -1, as a hit on no tab does.
            m.Result = -1;
            return;
        }
        m.Result = IndexOfTabAt(info->pt.X, info->pt.Y);
        info->flags = m.Result < 0 ? TCHT_NOWHERE : TCHT_ONITEM;
        return;
    }
    case TCM_HIGHLIGHTITEM: {
        const int i = static_cast<int>(m.WParam);
        m.Result = 0;
        if (i >= 0 && i < FTabs.Count()) {
            // A nonzero lParam marks the item and zero clears it; the result is 1 only for a valid
            // index.
            FTabs.FItems[static_cast<std::size_t>(i)].Highlighted = m.LParam != 0;
            m.Result = 1;
            Invalidate();
        }
        return;
    }
    case WM_GETDLGCODE: m.Result = DLGC_WANTARROWS; return;   // arrows move the selection
    case TCM_GETCURSEL: m.Result = FTabIndex; return;
    case TCM_SETCURSEL: {
        const int old = FTabIndex;
        // Goes through SetTabIndex, so the caller gets the old index back and no OnChanging or
        // OnChange is fired.
        SetTabIndex(static_cast<int>(m.WParam));
        m.Result = old;
        return;
    }
    case TCM_GETITEMCOUNT: m.Result = FTabs.Count(); return;
    case TCM_GETITEMRECT: {
        auto* r = reinterpret_cast<TRect*>(m.LParam);
        const int i = static_cast<int>(m.WParam);
        // The rectangle is written only for a valid index and a non-null pointer.
        m.Result = (r && i >= 0 && i < FTabs.Count()) ? 1 : 0;
        if (m.Result) *r = TabRect(i);
        return;
    }
    case CM_DIALOGCHAR:
        for (int i = 0; i < FTabs.Count(); ++i) {
            // The first enabled item whose caption holds the accelerator takes the key. The key
            // counts as used even if the item is already selected or the change is vetoed.
            if (IsAccel(static_cast<char16_t>(m.WParam), FTabs.Strings(i)) && IsTabEnabledAt(i) && CanFocus()) {
                m.Result = 1;
                if (i != FTabIndex) UserSelect(i);
                return;
            }
        }
        break;
    case CM_MOUSELEAVE:
        SetHotIndex(-1);
        break;
    case WM_SIZE:
    case CM_FONTCHANGED:
        TCustomControl::Dispatch(m);
        // The base may have freed the control; otherwise the layout is redone for the new size or
        // font.
        if (self.Freed()) return;
        FLayoutValid = false;
        Invalidate();
        Realign();
        return;
    default: break;
    }
    TCustomControl::Dispatch(m);
}

// ---------------------------------------------------------------- docking

namespace {
// Keyed by the component's address: a removal notice may come from a
// component that is not a control, or one already being destroyed, so the
// key is never cast down to look it up.
std::map<const rtl::TComponent*, TDockSite*>& DockHosts()
{
    // One registry shared by every dock site: it maps each docked client to the site that hosts
    // it, so a client has at most one host.
    static std::map<const rtl::TComponent*, TDockSite*> hosts;
    return hosts;
}
} // namespace

TDockSite* TDockSite::HostDockSite(const TControl* client)
{
    auto it = DockHosts().find(client);
    // nullptr means the client is not docked.
    return it == DockHosts().end() ? nullptr : it->second;
}

// Drops every client this site hosts and cancels their free notices, so no client later notifies a
// destroyed site.
TDockSite::~TDockSite()
{
    auto& hosts = DockHosts();
    for (auto it = hosts.begin(); it != hosts.end();) {
        if (it->second == this) {
            const_cast<rtl::TComponent*>(it->first)->RemoveFreeNotification(this);
            it = hosts.erase(it);
        } else {
            ++it;
        }
    }
}

void TDockSite::Notification(rtl::TComponent* component, rtl::TOperation operation)
{
    // When a component goes away, its entry is dropped, but only if this site is its host.
    TCustomTabControl::Notification(component, operation);
    if (operation == rtl::TOperation::opRemove) {
        auto it = DockHosts().find(component);
        if (it != DockHosts().end() && it->second == this) DockHosts().erase(it);
    }
}

void TDockSite::GetSiteInfo(TControl* client, TRect& influenceRect, TPoint mousePos, bool& canDock)
{
    if (const auto handler = OnGetSiteInfo) handler(this, client, influenceRect, mousePos, canDock);
}

void TDockSite::DockOver(TControl* client, int x, int y, TRect&, bool& accept)
{
    if (const auto handler = OnDockOver) handler(this, client, x, y, accept);
}

// Refuses a null client, a site with FDockSite off, or a client already here, and lets
// OnGetSiteInfo veto. The dock itself runs through CM_DOCKCLIENT, and success is read back from
// the registry, so a dispatch that did not dock reports false.
bool TDockSite::DockClient(TControl* client, const TRect& dockRect)
{
    if (!client || !FDockSite || HostDockSite(client) == this) return false;
    bool canDock = true;
    TRect influence = BoundsRect();
    GetSiteInfo(client, influence, {}, canDock);
    if (!canDock) return false;
    TDockMessage dm;
    dm.Client = client;
    dm.NewTarget = this;
    dm.DockRect = dockRect;
    Perform(CM_DOCKCLIENT, 0, reinterpret_cast<LPARAM>(&dm));
    return HostDockSite(client) == this;
}

void TDockSite::ManualDockInto(TControl* client, const TRect& rect)
{
    // The client is first undocked from any other site.
    if (TDockSite* old = HostDockSite(client); old && old != this) old->UndockClient(client);
    DockHosts()[client] = this;
    // The client is registered, and asks to be told when it is freed, before it is reparented. If
    // that throws, the entry is removed again and the exception passes on.
    client->FreeNotification(this);
    try {
        DoAddDockClient(client, rect);
    } catch (...) {
        DockHosts().erase(client);
        throw;
    }
}

// Does nothing for a client this site does not host. CM_UNDOCKCLIENT is sent while the client is
// still registered and parented; the entry, the free notice and the parent go afterwards, then
// DoRemoveDockClient runs.
void TDockSite::UndockClient(TControl* client)
{
    if (HostDockSite(client) != this) return;
    TDockMessage dm;
    dm.Client = client;
    Perform(CM_UNDOCKCLIENT, 0, reinterpret_cast<LPARAM>(&dm));
    DockHosts().erase(client);
    client->RemoveFreeNotification(this);
    client->SetParent(nullptr);
    DoRemoveDockClient(client);
}

// Passes a message on to a docked client as CM_DOCKNOTIFICATION, and ignores clients this site
// does not host.
void TDockSite::NotifyDocked(TControl* client, uint32_t msg, WPARAM w, LPARAM l)
{
    if (HostDockSite(client) != this) return;
    TDockMessage dm;
    dm.Client = client;
    dm.NotifyMsg = msg;
    dm.NotifyWParam = w;
    dm.NotifyLParam = l;
    Perform(CM_DOCKNOTIFICATION, 0, reinterpret_cast<LPARAM>(&dm));
}

void TDockSite::DoAddDockClient(TControl* client, const TRect&)
{
    // The rectangle is not used here; the client only gets this site as its parent when the site
    // is a window control.
    if (auto* w = dynamic_cast<TWinControl*>(this)) client->SetParent(w);
}

void TDockSite::DoRemoveDockClient(TControl*) {}

void TDockSite::Dispatch(TMessage& m)
{
    // A control dragged to dock (DragKind dkDock) is taken on the drop.
    if (m.Msg == CM_DRAG) {
        auto* rec = reinterpret_cast<TDragRec*>(m.LParam);
        auto* client = rec ? dynamic_cast<TControl*>(rec->Source) : nullptr;
        if (client && client->DragKind() == TDragKind::dkDock) {
            // Enter, move and drop ask OnGetSiteInfo, which is given screen coordinates, then
            // OnDockOver, which is given client coordinates. Any other drag message leaves the
            // drag refused.
            const auto kind = static_cast<TDragMessage>(m.WParam);
            TRect dockRect = BoundsRect();
            bool accept = false;
            if (FDockSite && HostDockSite(client) != this &&
                (kind == dmDragEnter || kind == dmDragMove || kind == dmDragDrop)) {
                TRect influence = BoundsRect();
                accept = true;
                GetSiteInfo(client, influence, ClientToScreen(rec->Pos), accept);
                if (accept) DockOver(client, rec->Pos.X, rec->Pos.Y, dockRect, accept);
            }
            // A find-target request claims this site; an accepted drop docks the client; every
            // other case reports whether the drag is accepted.
            if (kind == dmFindTarget) rec->Target = this;
            else if (kind == dmDragDrop && accept) DockClient(client, dockRect);
            else rec->Accept = accept;
            m.Result = accept ? 1 : 0;
            return;
        }
    }
    if (m.Msg == CM_DOCKCLIENT) {
        const auto* dm = reinterpret_cast<const TDockMessage*>(m.LParam);
        // ManualDockInto does not check FDockSite or OnGetSiteInfo itself, and the result is 0
        // whether or not the client docked.
        if (dm && dm->Client) ManualDockInto(dm->Client, dm->DockRect);
        m.Result = 0;
        return;
    }
    TCustomTabControl::Dispatch(m);
}

} // namespace gui
