// The markup check group: a framed group of check boxes in columns.

#include "htmltext/htmlbuttons.h"

#include <algorithm>
#include <vector>

#include "platform/gui/ImgList.h"
#include "platform/rtl/Destruction.h"
#include "platform/rtl/Exceptions.h"

namespace htmltext {

using gui::TRect;

// Each box adds itself to the group's FButtons here and removes itself in its destructor, so
// SetCheckCount can grow the list with new and shrink it by deleting the last box. A box stays
// hidden until PlaceChecks shows it.
TGroupCheck::TGroupCheck(TCustomHTMLCheckGroup* group) : THTMLCheckBox(group), FGroup(group)
{
    group->FButtons.push_back(this);
    SetVisible(false);
    SetEnabled(group->Enabled());
    SetParentShowHint(false);
    // The box's click and anchor events are forwarded to the group. The group's handlers are read
    // when the event fires, so handlers set on the group after the box was made still receive
    // them.
    OnClick = [group](rtl::TObject* sender) { group->CheckClicked(sender); };
    OnAnchorClick = [group](rtl::TObject* sender, const std::string& a) {
        if (const auto handler = group->OnAnchorClick) handler(sender, a);
    };
    OnAnchorEnter = [group](rtl::TObject* sender, const std::string& a) {
        if (const auto handler = group->OnAnchorEnter) handler(sender, a);
    };
    OnAnchorExit = [group](rtl::TObject* sender, const std::string& a) {
        if (const auto handler = group->OnAnchorExit) handler(sender, a);
    };
    SetParent(group);
}

TGroupCheck::~TGroupCheck()
{
    // Any deletion of a box, from anywhere, keeps FButtons in step with the live boxes.
    auto& list = FGroup->FButtons;
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
}

bool TGroupCheck::ChangeAllowed() const { return FGroup->AllowsChange(); }

TCustomHTMLCheckGroup::TCustomHTMLCheckGroup(rtl::TComponent* owner)
    : gui::TCustomControl(owner), FItems(std::make_unique<rtl::TStringList>())
{
    gui::TControlStyle style;
    style.Include(gui::TControlStyleItem::csSetCaption);
    style.Include(gui::TControlStyleItem::csDoubleClicks);
    SetControlStyle(style);
    // Any change to Items rebuilds the boxes through ItemsChanged.
    FItems->OnChange = [this](rtl::TObject*) { ItemsChanged(); };
    SetBounds(Left(), Top(), 185, 105);
}

TCustomHTMLCheckGroup::~TCustomHTMLCheckGroup()
{
    // With FDestroying set and OnChange cleared, the item changes during teardown are ignored.
    // SetCheckCount(0) then deletes every box.
    FDestroying = true;
    FItems->OnChange = nullptr;
    SetCheckCount(0);
}

void TCustomHTMLCheckGroup::SetItems(const rtl::TStringList* value) { FItems->Assign(value); }

void TCustomHTMLCheckGroup::SetColumns(int value)
{
    // Out-of-range counts are pulled in, so 0 becomes 1 and 20 becomes 16.
    value = std::clamp(value, 1, 16);
    if (value == FColumns) return;
    // A handler raising in the layout leaves the columns as they were.
    const int was = FColumns;
    FColumns = value;
    try {
        LayoutChecks();
    } catch (...) {
        FColumns = was;
        throw;
    }
    Invalidate();
}

void TCustomHTMLCheckGroup::SetImages(gui::TImageList* v)
{
    FImages = v;
    if (v) v->FreeNotification(this);
    LayoutChecks();
}

void TCustomHTMLCheckGroup::SetPictureContainer(TPictureContainer* v)
{
    FContainer = v;
    if (v) v->FreeNotification(this);
    LayoutChecks();
}

bool TCustomHTMLCheckGroup::GetItemChecked(int index) const
{
    // Both counts are checked because the boxes can lag behind the items while FReading holds off
    // the refresh until Loaded.
    if (index < 0 || index >= FItems->Count() || index >= ButtonCount())
        throw rtl::Exception("Invalid checkbox index");
    return FButtons[static_cast<std::size_t>(index)]->Checked();
}

void TCustomHTMLCheckGroup::SetItemChecked(int index, bool value)
{
    if (index < 0 || index >= FItems->Count() || index >= ButtonCount()) return;
    FButtons[static_cast<std::size_t>(index)]->SetChecked(value);
}

void TCustomHTMLCheckGroup::ItemsChanged()
{
    // Changes made while reading wait for Loaded, which clears FReading and refreshes once.
    if (FReading || FDestroying) return;
    RefreshChecks();
}

void TCustomHTMLCheckGroup::Loaded()
{
    gui::TCustomControl::Loaded();
    FReading = false;
    RefreshChecks();
}

void TCustomHTMLCheckGroup::SetCheckCount(int count)
{
    while (ButtonCount() < count) new TGroupCheck(this);
    while (ButtonCount() > count) delete FButtons.back();
}

void TCustomHTMLCheckGroup::RefreshChecks()
{
    // Box i gets the markup of item i as its caption, then the layout and enabled answers follow.
    SetCheckCount(FItems->Count());
    for (int i = 0; i < ButtonCount(); ++i) FButtons[static_cast<std::size_t>(i)]->SetCaption(FItems->Strings(i));
    LayoutChecks();
    Invalidate();
}

void TCustomHTMLCheckGroup::LayoutChecks()
{
    if (FButtons.empty() || FReading) return;
    // Every item's answer first: a handler raising leaves the boxes as they
    // were.  A handler adding or deleting items (or freeing the group) makes
    // the answers stale: they are asked again for the items as they now
    // are, a few times at most, and the boxes placed as they then stand.
    constexpr int kRounds = 4;
    rtl::TFreeWatch self(this);
    std::vector<char> enabled;
    // If the item count is still changing after four rounds, the last answers are used.
    // PlaceChecks gives any box beyond them the group's own Enabled.
    for (int round = 0; round < kRounds; ++round) {
        const int count = ButtonCount();
        enabled = AskEnabled(count);
        // The handler may have freed the group, so nothing of it is touched after that.
        if (self.Gone()) return;
        if (ButtonCount() == count) break;
    }
    if (FButtons.empty()) return;
    PlaceChecks(enabled);
}

std::vector<char> TCustomHTMLCheckGroup::AskEnabled(int count)
{
    // Each answer defaults to the group's Enabled. A handler that changes the box count ends the
    // loop early, and the remaining entries keep that default.
    std::vector<char> enabled(static_cast<std::size_t>(count), Enabled());
    if (!OnIsEnabled) return enabled;
    rtl::TFreeWatch self(this);
    for (int i = 0; i < count; ++i) {
        bool e = Enabled();
        const auto handler = OnIsEnabled;  // the slot goes with a group the handler frees
        handler(this, i, e);
        if (self.Gone() || ButtonCount() != count) return enabled;
        enabled[static_cast<std::size_t>(i)] = e;
    }
    return enabled;
}

void TCustomHTMLCheckGroup::PlaceChecks(const std::vector<char>& enabled)
{
    gui::TBitmap probe(1, 1);
    probe.Canvas()->SetFont(Font());
    const int t = probe.Canvas()->GetTextMetrics().tmHeight;
    const int count = ButtonCount();
    // Boxes fill columns top to bottom. Example: 7 items in 3 columns, 185 x 105, text height 13.
    // Then rows = 3, colWidth = 175/3 = 58, freeHeight = 87, rowHeight = 29, firstTop = 0 + 14 =
    // 14. Item 4 lands in column 1, row 1, at left 66, top 43. The row count is never zero,
    // because LayoutChecks returns on an empty list.
    const int rows = (count + FColumns - 1) / FColumns;
    const int colWidth = (Width() - 10) / FColumns;
    const int freeHeight = Height() - t - 5;
    const int rowHeight = freeHeight / rows;
    const int firstTop = (freeHeight % rows) / 2 + t + 1;
    for (int i = 0; i < count; ++i) {
        TGroupCheck* b = FButtons[static_cast<std::size_t>(i)];
        b->SetAlignment(FAlignment);
        b->SetButtonType(FButtonType);
        b->SetButtonVertAlign(FBtnVAlign);
        b->SetCheckColor(FCheckColor);
        b->SetImages(FImages);
        b->SetPictureContainer(FContainer);
        b->SetEllipsis(FEllipsis);
        b->SetShadowOffset(FShadowOffset);
        b->SetShadowColor(FShadowColor);
        const std::size_t at = static_cast<std::size_t>(i);
        b->SetEnabled(at < enabled.size() ? enabled[at] != 0 : Enabled());
        const int col = i / rows, row = i % rows;
        b->SetBounds(col * colWidth + 8, row * rowHeight + firstTop, colWidth, rowHeight);
        b->SetVisible(true);
    }
}

void TCustomHTMLCheckGroup::CheckClicked(rtl::TObject*)
{
    // While FUpdating is set, clicks on the boxes do not reach the group's OnClick.
    if (FUpdating) return;
    if (const auto handler = OnClick) handler(this);
}

void TCustomHTMLCheckGroup::SetEnabled(bool enabled)
{
    gui::TCustomControl::SetEnabled(enabled);
    // Every box takes the group's state, replacing the OnIsEnabled answers until the next layout.
    for (TGroupCheck* b : FButtons) b->SetEnabled(enabled);
}

void TCustomHTMLCheckGroup::Notification(rtl::TComponent* component, rtl::TOperation operation)
{
    gui::TCustomControl::Notification(component, operation);
    if (operation != rtl::TOperation::opRemove) return;
    // A freed image list or container is no longer held by the group, so the next layout hands the
    // boxes nullptr.
    if (component == FImages) FImages = nullptr;
    if (component == FContainer) FContainer = nullptr;
}

void TCustomHTMLCheckGroup::Dispatch(gui::TMessage& m)
{
    const rtl::TFreeWatch self(this);   // the base may fire a handler that frees the control
    gui::TCustomControl::Dispatch(m);
    // The layout depends on the size and on the font's text height, so it is redone when either
    // changes.
    if (self.Freed()) return;
    if (m.Msg == gui::WM_SIZE || m.Msg == gui::CM_FONTCHANGED) LayoutChecks();
}

void TCustomHTMLCheckGroup::Paint()
{
    // The group frame: an etched rectangle with the caption in its top edge.
    gui::TCanvas& c = *Canvas();
    c.SetFont(Font());
    c.Brush()->SetColor(Color());
    c.FillRect(ClientRect());
    const int t = c.TextHeight("0");
    // The frame starts half a text line down, so its top edge runs through the middle of the
    // caption. The caption's rectangle at x = 8 is filled with the background colour to break the
    // line behind the text.
    TRect frame(0, t / 2, Width(), Height());
    c.DrawEdge(frame, gui::EDGE_ETCHED, gui::BF_RECT);
    const std::string cap = Caption();
    if (!cap.empty()) {
        TRect r(8, 0, 8 + c.TextWidth(cap), t);
        c.Brush()->SetColor(Color());
        c.FillRect(r);
        c.DrawText(cap, r, gui::DT_SINGLELINE | gui::DT_NOPREFIX);
    }
}

} // namespace htmltext
