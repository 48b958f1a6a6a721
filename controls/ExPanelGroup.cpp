// The panel group: a caption panel that stacks the caption panels placed in
// it in columns or side by side, with a scroll bar when they do not fit.
#include <algorithm>
#include <exception>
#include <memory>

#include "controls/ExPanel.h"
#include "platform/rtl/Destruction.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/ScopeGuard.h"

namespace controls {

using namespace gui;

namespace {

// Runs every step even when one raises (a child's handler); the first fault
// is raised again after the last step, so that an arrangement is never left
// half-done.
template <class List, class Step>
void EveryStep(const List& list, Step step)
{
    std::exception_ptr first;
    for (auto&& item : list) {
        try {
            step(item);
        } catch (...) {
            if (!first) first = std::current_exception();
        }
    }
    if (first) std::rethrow_exception(first);
}

} // namespace

// The group's panels as one arrangement walks them, each watched with the
// group: a handler called while they are placed (a panel's OnResize) may
// free a panel or the group, and nothing freed is touched after.
class TArrangedPanels {
public:
    struct TPanel {
        TCustomExPanel* Panel;
        std::unique_ptr<rtl::TFreeWatch> Watch;
        mutable bool Held = false;  // its drawing held while it moves
        bool There() const { return !Watch->Gone(); }
    };
    TArrangedPanels(const rtl::TFreeWatch& group, const std::vector<TCustomExPanel*>& list) : FGroup(group)
    {
        for (TCustomExPanel* p : list) FPanels.push_back({p, std::make_unique<rtl::TFreeWatch>(p)});
    }
    bool GroupGone() const { return FGroup.Gone(); }
    // The step for every panel still there while the group is, each run
    // even when one raises (EveryStep).
    template <class Step>
    void Each(Step step) const
    {
        EveryStep(FPanels, [&](const TPanel& e) {
            if (!GroupGone() && e.There()) step(e);
        });
    }

private:
    const rtl::TFreeWatch& FGroup;
    std::vector<TPanel> FPanels;
};

TExPanelGroup::TExPanelGroup(rtl::TComponent* owner)
    : TExPanel(owner), FDefaultPanel(std::make_unique<TExPanelSettings>())
{
    ControlStyleRef().Include(TControlStyleItem::csAcceptsControls);
    ControlStyleRef().Exclude(TControlStyleItem::csSetCaption);
    FScrollBar = new TScrollBar(this);
    FScrollBar->SetKind(TScrollBarKind::sbVertical);
    FScrollBar->SetParent(this);
    FScrollBar->SetAlign(TAlign::alRight);
    FScrollBar->SetPosition(0);
    FScrollBar->SetVisible(false);
    FScrollBar->SetLargeChange(20);
    FScrollBar->SetSmallChange(2);
    FScrollBar->SetTabStop(false);
    FScrollBar->OnScroll = [this](rtl::TObject*, TScrollCode code, int& pos) {
        if (code != TScrollCode::scEndScroll) return;
        const int last = FScrollBar->Max() - FScrollBar->PageSize();
        if (pos > last) {
            pos = last;
            FScrollBar->SetPosition(last);
        }
        (void)ArrangePanels();
    };
}

TExPanelGroup::~TExPanelGroup()
{
    // Each panel leaves the list through its removal notice as it goes.
    const std::vector<TCustomExPanel*> panels = FPanels;
    ++FUpdateCount;
    DisableAlign();
    for (TCustomExPanel* p : panels)
        if (std::find(FPanels.begin(), FPanels.end(), p) != FPanels.end()) delete p;
    FPanels.clear();
}

void TExPanelGroup::Notification(rtl::TComponent* component, rtl::TOperation operation)
{
    TExPanel::Notification(component, operation);
    if (operation != rtl::TOperation::opRemove) return;
    auto it = std::find(FPanels.begin(), FPanels.end(), component);
    if (it != FPanels.end()) FPanels.erase(it);
}

void TExPanelGroup::Track(TCustomExPanel* p)
{
    if (p->Owner() != this) p->FreeNotification(this);
}

// -- settings

void TExPanelGroup::SetHorzPadding(int v)
{
    if (v == FHorzPadding) return;
    FHorzPadding = v;
    (void)ArrangePanels();
}

void TExPanelGroup::SetVertPadding(int v)
{
    if (v == FVertPadding) return;
    FVertPadding = v;
    (void)ArrangePanels();
}

void TExPanelGroup::SetGroupStyle(TGroupStyle v)
{
    FNewPanelEdge = -1;
    if (v == FGroupStyle) return;
    FGroupStyle = v;
    FitScrollBar();
    (void)ArrangePanels();
}

void TExPanelGroup::SetColumns(int v)
{
    if (v <= 0) return;
    FColumns = v;
    FitScrollBar();
    if (ArrangePanels()) FitScrollBar();
}

// -- list operations

void TExPanelGroup::ChildPanelChanged(TCustomExPanel*)
{
    FNewPanelEdge = -1;
    FitScrollBar();
    (void)ArrangePanels();
}

void TExPanelGroup::UpdateGroup()
{
    if (ArrangePanels()) FitScrollBar();
    TControl::SetHeight(Height() + 1);
    TControl::SetHeight(Height() - 1);
}

void TExPanelGroup::OpenAllPanels()
{
    SetAllCollaps(false);
}

void TExPanelGroup::CloseAllPanels()
{
    rtl::TFreeWatch self(this);
    SetAllCollaps(true);
    if (!self.Gone()) Invalidate();
}

void TExPanelGroup::SetAllCollaps(bool v)
{
    // A caller's handler may free a panel (remove it from the group) or the
    // group itself: each is watched, and nothing freed is touched.
    rtl::TFreeWatch self(this);
    std::vector<TCustomExPanel*> list;
    std::vector<bool> was;
    std::vector<std::unique_ptr<rtl::TFreeWatch>> watches;
    for (int i = 0; i < ControlCount(); ++i)
        if (auto* p = dynamic_cast<TCustomExPanel*>(Controls(i))) {
            list.push_back(p);
            was.push_back(p->Collaps());
            watches.push_back(std::make_unique<rtl::TFreeWatch>(p));
        }
    auto there = [&](std::size_t i) { return !self.Gone() && !watches[i]->Gone(); };
    BeginUpdate();
    try {
        for (std::size_t i = 0; i < list.size(); ++i)
            if (there(i)) list[i]->SetCollaps(v);
    } catch (...) {
        // A panel's handler raised: every panel goes back to the state it
        // had, so that the group is as before the call.  Faults raised again
        // on the way back are dropped; the first one goes on to the caller.
        auto quietly = [](auto&& step) {
            try {
                step();
            } catch (...) {
            }
        };
        for (std::size_t i = 0; i < list.size(); ++i)
            if (there(i) && list[i]->Collaps() != was[i]) quietly([&] { list[i]->SetCollaps(was[i]); });
        if (!self.Gone()) quietly([this] { EndUpdate(); });
        throw;
    }
    if (!self.Gone()) EndUpdate();
}

void TExPanelGroup::BeginUpdate()
{
    Perform(WM_SETREDRAW, 0, 0);
    FNewPanelEdge = -1;
    // Child alignment waits too: every panel moved or resized in the bracket
    // would otherwise realign all of the group's children.
    DisableAlign();
    ++FUpdateCount;
}

void TExPanelGroup::EndUpdate()
{
    FNewPanelEdge = -1;
    if (FUpdateCount <= 0) return;
    if (--FUpdateCount > 0) {
        EnableAlign();
        return;
    }
    EnableAlign();
    Perform(WM_SETREDRAW, 1, 0);
    Invalidate();
    FitScrollBar();
    if (ArrangePanels()) FitScrollBar();
}

void TExPanelGroup::InitPanels()
{
    FPanels.clear();
    for (int i = 0; i < ControlCount(); ++i)
        if (auto* p = dynamic_cast<TCustomExPanel*>(Controls(i))) {
            Track(p);
            FPanels.push_back(p);
        }
}

TCustomExPanel* TExPanelGroup::NewPanel()
{
    // A new panel starts after the others, where users look for it: past
    // the far edge of the last one (one pass, no sorting).  Inside an update
    // nothing is arranged, so the edge is found once and then grows by the
    // panels added: adding many in one update stays linear.
    const bool vertical = FGroupStyle == TGroupStyle::gsVertical;
    int end = FUpdateCount > 0 ? FNewPanelEdge : -1;
    if (end < 0) {
        end = 0;
        for (int i = 0; i < ControlCount(); ++i) {
            const TControl* q = Controls(i);
            if (q != FScrollBar) end = std::max(end, vertical ? q->Top() + q->Height() : q->Left() + q->Width());
        }
    }
    auto* p = new TExPanel(this);
    if (vertical) p->SetTop(end + FVertPadding);
    else p->SetLeft(end + FHorzPadding);
    p->SetParent(this);
    p->AssignSettings(FDefaultPanel.get());
    const TPanelCaption* dc = FDefaultPanel->Caption();
    p->Caption()->SetVisible(dc->Visible());
    p->Caption()->SetMinMaxButton(dc->MinMaxButton());
    p->Caption()->SetCloseButton(dc->CloseButton());
    FNewPanelEdge = std::max(end, vertical ? p->Top() + p->Height() : p->Left() + p->Width());
    return p;
}

void TExPanelGroup::Renumber()
{
    for (std::size_t i = 0; i < FPanels.size(); ++i) FPanels[i]->SetOrderIndex(static_cast<int>(i));
}

TCustomExPanel* TExPanelGroup::AddPanel()
{
    TCustomExPanel* p = NewPanel();
    p->SetOrderIndex(PanelCount());
    FPanels.push_back(p);
    FitScrollBar();
    if (ArrangePanels()) FitScrollBar();
    return p;
}

TCustomExPanel* TExPanelGroup::AppendPanel()
{
    TCustomExPanel* p = AddPanel();
    if (PanelCount() > 1) MovePanel(PanelCount() - 1, 0);
    return p;
}

TCustomExPanel* TExPanelGroup::InsertPanel(int index)
{
    if (index < 0 || index > PanelCount())
        throw rtl::EListError("List index out of bounds (" + std::to_string(index) + ")");
    TCustomExPanel* p = NewPanel();
    FPanels.insert(FPanels.begin() + index, p);
    Renumber();
    FitScrollBar();
    if (ArrangePanels()) FitScrollBar();
    return p;
}

void TExPanelGroup::RemovePanel(int index)
{
    FNewPanelEdge = -1;
    if (index < 0 || index >= PanelCount()) return;
    TCustomExPanel* p = FPanels[static_cast<std::size_t>(index)];
    delete p;   // its removal notice takes it off the list
    auto it = std::find(FPanels.begin(), FPanels.end(), p);
    if (it != FPanels.end()) FPanels.erase(it);
    Renumber();
    (void)ArrangePanels();
}

void TExPanelGroup::MovePanel(int fromIndex, int toIndex)
{
    FNewPanelEdge = -1;
    const int n = PanelCount();
    if (fromIndex < 0 || fromIndex >= n)
        throw rtl::EListError("List index out of bounds (" + std::to_string(fromIndex) + ")");
    if (toIndex < 0 || toIndex >= n)
        throw rtl::EListError("List index out of bounds (" + std::to_string(toIndex) + ")");
    TCustomExPanel* p = FPanels[static_cast<std::size_t>(fromIndex)];
    FPanels.erase(FPanels.begin() + fromIndex);
    FPanels.insert(FPanels.begin() + toIndex, p);
    for (int i = 0; i < n; ++i) FPanels[static_cast<std::size_t>(i)]->SetOrderIndex(n - i);
    rtl::TFreeWatch self(this);
    auto byIndex = rtl::OnScopeExit([this, &self, was = FIndexOrder] {
        if (!self.Gone()) FIndexOrder = was;
    });
    FIndexOrder = true;
    (void)ArrangePanels();
}

void TExPanelGroup::Clear()
{
    std::vector<TCustomExPanel*> children;
    for (int i = 0; i < ControlCount(); ++i)
        if (auto* p = dynamic_cast<TCustomExPanel*>(Controls(i))) children.push_back(p);
    {
        rtl::TCountOnExit updating(FUpdateCount);
        DisableAlign();
        auto align = rtl::OnScopeExitCallingOut([this] { EnableAlign(); });  // aligning fires resizes
        for (TCustomExPanel* p : children) delete p;
    }
    FPanels.clear();
    FNewPanelEdge = -1;
    FitScrollBar();
}

void TExPanelGroup::SavePanelPositions() { EachPanelAtGroupPlace(&TCustomExPanel::SavePosition); }

void TExPanelGroup::LoadPanelPositions() { EachPanelAtGroupPlace(&TCustomExPanel::LoadPosition); }

void TExPanelGroup::EachPanelAtGroupPlace(void (TCustomExPanel::*step)())
{
    // A panel's handler (its OnResize, OnMinimize) may free a panel or the
    // group, or move a panel out of the group or into it: each step takes
    // the next panel the group holds then, and nothing freed is touched.
    const rtl::TFreeWatch self(this);
    std::vector<std::unique_ptr<rtl::TFreeWatch>> done;
    while (!self.Gone()) {
        TCustomExPanel* p = FirstChildPanelNotIn(done);
        if (!p) return;
        done.push_back(std::make_unique<rtl::TFreeWatch>(p));
        AtGroupPlace(*p, *done.back(), step);
    }
}

TCustomExPanel* TExPanelGroup::FirstChildPanelNotIn(const std::vector<std::unique_ptr<rtl::TFreeWatch>>& done) const
{
    for (int i = 0; i < ControlCount(); ++i) {
        auto* p = dynamic_cast<TCustomExPanel*>(Controls(i));
        if (!p || p->IsDestroying()) continue;
        if (std::none_of(done.begin(), done.end(), [p](const auto& w) { return w->Watched() == p; })) return p;
    }
    return nullptr;
}

namespace {
// What the group set in a panel's position for a step goes back to the
// panel's own; a value a handler changed meanwhile stays the handler's.
void GiveBackPosition(TPanelPosition& now, const TPanelPosition& placed, const TPanelPosition& own)
{
    if (now.Key() == placed.Key()) now.SetKey(own.Key());
    if (now.Section() == placed.Section()) now.SetSection(own.Section());
    if (now.Save() == placed.Save()) now.SetSave(own.Save());
    if (now.Location() == placed.Location()) now.SetLocation(own.Location());
}
} // namespace

void TExPanelGroup::AtGroupPlace(TCustomExPanel& p, const rtl::TFreeWatch& watch, void (TCustomExPanel::*step)())
{
    // The panel's own position goes back however the step ends (a save that
    // raises too), while the panel stands.
    TPanelPosition own(nullptr), placed(nullptr);
    own.Assign(p.Position());
    p.Position()->Assign(Position());
    p.Position()->SetSection(p.Name());
    placed.Assign(p.Position());
    auto giveBack = rtl::OnScopeExit([&] {
        if (!watch.Gone()) GiveBackPosition(*p.Position(), placed, own);
    });
    (p.*step)();
}

// -- arrangement

std::vector<TCustomExPanel*> TExPanelGroup::SortedChildPanels(bool byLeft) const
{
    std::vector<TCustomExPanel*> list;
    for (int i = 0; i < ControlCount(); ++i)
        if (auto* p = dynamic_cast<TCustomExPanel*>(Controls(i))) list.push_back(p);
    auto key = [&](const TCustomExPanel* p) {
        if (FIndexOrder) return p->OrderIndex();
        return byLeft ? p->Left() : p->Top();
    };
    // Equal keys keep the child order.
    std::stable_sort(list.begin(), list.end(), [&](auto* a, auto* b) { return key(a) < key(b); });
    return list;
}

int TExPanelGroup::NeededExtent() const
{
    if (FGroupStyle == TGroupStyle::gsHorizontal) {
        int w = FHorzPadding;
        for (int i = 0; i < ControlCount(); ++i)
            if (auto* p = dynamic_cast<TCustomExPanel*>(Controls(i)))
                if (p->Visible()) w += p->Width() + FHorzPadding;
        return w;
    }
    // The rows as the arrangement lays them out: each row ends with the
    // panel of its last column, whose height moves the next row down.
    // (Counting other child windows, such as the scroll bar, among the
    // positions would pick the wrong panel of each row.)
    int h = FVertPadding;
    const std::vector<TCustomExPanel*> list = SortedChildPanels(false);
    for (std::size_t i = 0; i < list.size(); ++i)
        if (list[i]->Visible() && (static_cast<int>(i) + 1) % FColumns == 0) h += list[i]->Height() + FVertPadding;
    return h;
}

bool TExPanelGroup::ArrangePanels()
{
    if (IsLoading()) return true;
    // Asked while the panels are placed (a panel's handler added or resized
    // one): they are placed again once this pass ends.
    if (FArranging) {
        FArrangeAgain = true;
        return true;
    }
    if (FUpdateCount > 0) return true;
    rtl::TFreeWatch self(this);
    FArranging = true;
    auto arranging = rtl::OnScopeExit([this, &self] {
        if (!self.Gone()) FArranging = false;
    });
    // A few passes at most: handlers that change the panels at every pass
    // keep the last one.
    for (int pass = 0; pass < 4; ++pass) {
        FArrangeAgain = false;
        ArrangeOnce(self);
        if (self.Gone()) return false;
        if (!FArrangeAgain) break;
    }
    return true;
}

void TExPanelGroup::ArrangeOnce(const rtl::TFreeWatch& self)
{
    // Each panel placed would realign every child of the group; align once
    // when all are placed.
    DisableAlign();
    auto align = rtl::OnScopeExitCallingOut([this, &self] {  // aligning fires resizes
        if (!self.Gone()) EnableAlign();
    });
    if (FGroupStyle == TGroupStyle::gsHorizontal) ArrangeHorizontal(self);
    else ArrangeVertical(self);
}

void TExPanelGroup::ArrangeVertical(const rtl::TFreeWatch& group)
{
    if (FUpdateCount > 0) return;
    const TArrangedPanels panels(group, SortedChildPanels(false));
    {
        ++FUpdateCount;
        auto updating = rtl::OnScopeExit([this, &group] {
            if (!group.Gone()) --FUpdateCount;
        });
        {
            // Smooth scrolling holds the panels' drawing while they move;
            // those still there are resumed (resuming repaints and
            // realigns them, which fires their events).
            auto resume = rtl::OnScopeExitCallingOut([&panels] {
                panels.Each([](const TArrangedPanels::TPanel& e) {
                    if (e.Held) e.Panel->EndUpdate();
                });
            });
            if (FScrollSmooth) {
                panels.Each([](const TArrangedPanels::TPanel& e) {
                    if (!e.Panel->Visible()) return;
                    e.Panel->BeginUpdate();
                    e.Held = true;
                });
            }
            PlaceInColumns(panels);
        }
        panels.Each([](const TArrangedPanels::TPanel& e) { RefreshPlacedPanel(e.Panel); });
    }
    if (!group.Gone()) Invalidate();
}

void TExPanelGroup::PlaceInColumns(const TArrangedPanels& panels)
{
    const int Gw = Width();
    const bool bar = FScrollBar->Visible();
    const int SW = bar ? FScrollBar->Width() : 0;
    const int columns = FColumns, hpad = FHorzPadding, vpad = FVertPadding;
    int y = vpad - (bar ? FScrollBar->Position() : 0);
    if (Caption()->Visible()) y += Caption()->Height();
    int i = 0;
    panels.Each([&](const TArrangedPanels::TPanel& e) {
        TCustomExPanel* p = e.Panel;
        const int left = ((Gw - SW - hpad) / columns) * (i % columns) + hpad;
        const int width = (Gw - 2 * hpad - SW) / columns;
        // The next place follows the size the panel took, also when one of
        // its handlers raised; a panel its handler freed takes no place.
        auto next = rtl::OnScopeExit([&] {
            if (e.There() && p->Visible() && (i + 1) % columns == 0) y += p->Height() + vpad;
            ++i;
        });
        p->SetBounds(left, y, width, p->Height());
    });
}

void TExPanelGroup::RefreshPlacedPanel(TCustomExPanel* p)
{
    p->Invalidate();
    for (int c = 0; c < p->ControlCount(); ++c) {
        TControl* child = p->Controls(c);
        auto* w = dynamic_cast<TWinControl*>(child);
        if (w && w->Visible() && w->ControlCount() == 0) {
            w->Perform(WM_SETREDRAW, 0, 0);
            w->Perform(WM_SETREDRAW, 1, 0);
        }
        // Aligned children follow the new size.
        child->SetWidth(child->Width() + 1);
        child->SetWidth(child->Width() - 1);
    }
}

void TExPanelGroup::ArrangeHorizontal(const rtl::TFreeWatch& group)
{
    const TArrangedPanels panels(group, SortedChildPanels(true));
    const bool bar = FScrollBar->Visible();
    const int hpad = FHorzPadding, top = FVertPadding;
    int x = hpad - (bar ? FScrollBar->Position() : 0);
    const int h = Height() - 2 * top - (bar ? FScrollBar->Height() : 0);
    panels.Each([&](const TArrangedPanels::TPanel& e) {
        TCustomExPanel* p = e.Panel;
        auto next = rtl::OnScopeExit([&] {
            if (e.There() && p->Visible()) x += p->Width() + hpad;
        });
        p->SetBounds(x, top, p->Width(), h);
    });
}

void TExPanelGroup::FitScrollBar()
{
    if (FUpdateCount >= 1 || !FScrollBar) return;
    const bool horizontal = FGroupStyle == TGroupStyle::gsHorizontal;
    if (horizontal) {
        if (FScrollBar->Kind() == TScrollBarKind::sbVertical) FScrollBar->SetKind(TScrollBarKind::sbHorizontal);
        if (FScrollBar->Align() == TAlign::alRight) FScrollBar->SetAlign(TAlign::alBottom);
        FScrollBar->SetHeight(16);
    } else {
        if (FScrollBar->Kind() == TScrollBarKind::sbHorizontal) FScrollBar->SetKind(TScrollBarKind::sbVertical);
        if (FScrollBar->Align() != TAlign::alRight) FScrollBar->SetAlign(TAlign::alRight);
        FScrollBar->SetWidth(16);
    }
    const int have = horizontal ? Width() : Height();
    const int need = NeededExtent();
    const bool show = have < need && need > 0;
    if (show) {
        if (FScrollBar->Position() > need) FScrollBar->SetPosition(need);
        FScrollBar->SetParams(FScrollBar->Position(), 0, need);
        FScrollBar->SetPageSize(have);
        FScrollBar->SetLargeChange(have / 3);
    }
    FScrollBar->SetVisible(show);
    FScrollBar->Invalidate();
}

// -- handlers

void TExPanelGroup::SetBounds(int left, int top, int width, int height)
{
    TExPanel::SetBounds(left, top, width, height);
    // The size is taken as seen before the arrangement, which may raise (a
    // child's handler): the next size change arranges again.
    const bool changed = Width() != FLastWidth || Height() != FLastHeight;
    FLastWidth = Width();
    FLastHeight = Height();
    if (changed) (void)ArrangePanels();
}

void TExPanelGroup::AlignControls(TControl* control, TRect& rect)
{
    TExPanel::AlignControls(control, rect);
    FitScrollBar();
}

void TExPanelGroup::CollapsChanged()
{
    if (ArrangePanels()) FitScrollBar();
}

void TExPanelGroup::Loaded()
{
    TExPanel::Loaded();
    TControl::SetWidth(Width() + 1);
    TControl::SetWidth(Width() - 1);
    FitScrollBar();
    if (ArrangePanels()) InitPanels();
}

void TExPanelGroup::Dispatch(TMessage& m)
{
    const rtl::TFreeWatch self(this);   // the base may fire a handler that frees the control
    TExPanel::Dispatch(m);
    if (self.Freed()) return;
    if (m.Msg == WM_SIZE) FitScrollBar();
}

void TExPanelGroup::WheelBy(int delta)
{
    FScrollBar->SetPosition(std::max(0, FScrollBar->Position() + delta));
    (void)ArrangePanels();
}

bool TExPanelGroup::DoMouseWheelDown(TShiftState, TPoint)
{
    WheelBy(2 * FScrollBar->SmallChange());
    return true;
}

bool TExPanelGroup::DoMouseWheelUp(TShiftState, TPoint)
{
    WheelBy(-2 * FScrollBar->SmallChange());
    return true;
}

} // namespace controls
