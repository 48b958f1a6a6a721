// The page control's page list and activation: sheets attaching and
// detaching, native tab items, the active page, change checks, keyboard,
// images and margins, colour defaults, redraw suspension and docking.

#include "controls/ExPageControl.h"

#include <algorithm>
#include <utility>

#include "platform/gui/ActnList.h"
#include "platform/gui/Forms.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/Destruction.h"
#include "platform/rtl/ScopeGuard.h"

namespace controls {

using namespace gui;

// ------------------------------------------------------------- TTabMargin

void TTabMargin::SetMargin(int index, TMarginSize value)
{
    TMarginSize& field = index == 0 ? FLeftMargin : index == 1 ? FTopMargin : FRightMargin;
    if (field == value) return;
    if (const auto handler = OnMarginChange) handler(value, field, index);
    field = value;
}

void TTabMargin::Assign(const rtl::TPersistent* source)
{
    if (const auto* m = dynamic_cast<const TTabMargin*>(source)) {
        FLeftMargin = m->FLeftMargin;
        FTopMargin = m->FTopMargin;
        FRightMargin = m->FRightMargin;
        return;
    }
    rtl::TPersistent::Assign(source);
}

// ------------------------------------------------------------ TExTabSheet

TExTabSheet::TExTabSheet(rtl::TComponent* owner) : TCustomControl(owner)
{
    // Sheets fill the control's client area, accept child controls and start hidden; only the
    // active page is made visible by SwitchActivePage.
    SetAlign(TAlign::alClient);
    ControlStyleRef().Include(TControlStyleItem::csAcceptsControls);
    ControlStyleRef().Include(TControlStyleItem::csNoDesignVisible);
    FVisible = false;
    // Builds FTabCaption once so that a sheet attached before its caption is set still has
    // owner-drawn tab text.
    RebuildTabCaption();
}

TExTabSheet::~TExTabSheet()
{
    // A sheet that was never attached, or whose control was destroyed first, has FExPageControl
    // null and skips the whole detach.
    TExPageControl* pc = FExPageControl;
    if (!pc) return;
    // Clears the pending undock so that DoRemoveDockClient does not delete this sheet a second
    // time.
    if (pc->FUndockingPage == this) pc->FUndockingPage = nullptr;
    // A sheet being destroyed cannot pass a raise on to its caller: a change
    // handler raising as the next page comes goes to the application's
    // handler, and the sheet leaves the control all the same.
    try {
        pc->DetachSheet(this);
    } catch (...) {
        // The fallback does by hand what DetachSheet would have finished: drop the back pointer,
        // remove the sheet from FPages and clear the active page if it was this sheet.
        FExPageControl = nullptr;
        pc->FPages.erase(std::remove(pc->FPages.begin(), pc->FPages.end(), this), pc->FPages.end());
        if (pc->FActivePage == this) pc->FActivePage = nullptr;
        if (Application) Application->HandleException(this);
    }
}

void TExTabSheet::RebuildTabCaption()
{
    // FTabCaption is the text given to the native item when the tab is owner-drawn (not
    // FTabBorder3D); with ShowClose it carries one trailing space.
    const std::string caption = Caption();
    if (FShowClose) {
        FTabCaption = caption + " ";
        return;
    }
    // The caption without its last two characters (whole UTF-8 sequences).
    std::string s = caption;
    // Each pass steps back over UTF-8 continuation bytes (10xxxxxx) to the lead byte, then cuts
    // there. For example, "Café" loses "é" (two bytes) and then "f", which leaves "Ca". A caption
    // of one character or none gives an empty string.
    for (int k = 0; k < 2 && !s.empty(); ++k) {
        std::size_t n = s.size() - 1;
        while (n > 0 && (static_cast<unsigned char>(s[n]) & 0xC0) == 0x80) --n;
        s.erase(n);
    }
    FTabCaption = s;
}

void TExTabSheet::SetExPageControl(TExPageControl* pc)
{
    if (pc == FExPageControl) return;
    // Detaches from the old control first, so the sheet is never listed in two controls at once.
    if (FExPageControl) FExPageControl->DetachSheet(this);
    SetParent(pc);
    if (!pc) return;
    pc->AppendSheet(this);
    // A sheet whose colours are still unset (0 or clNone) takes the control's defaults. Colours it
    // already has are kept.
    if (FTextColor == 0) FTextColor = pc->FDefaultTextColor;
    if (FTabColor == clNone) FTabColor = pc->FDefaultTabColor;
    if (FTabColorTo == clNone) FTabColorTo = pc->FDefaultTabColorTo;
}

int TExTabSheet::PageIndex() const
{
    if (!FExPageControl) return -1;
    const auto& v = FExPageControl->FPages;
    // The sheet's position in FPages. A detached sheet gives -1.
    return static_cast<int>(std::find(v.begin(), v.end(), this) - v.begin());
}

void TExTabSheet::SetPageIndex(int value)
{
    if (!FExPageControl) return;
    auto& pages = FExPageControl->FPages;
    const int count = FExPageControl->PageCount();
    // Indices run from 0 to PageCount()-1; larger values throw with the upper bound in the message
    // and negative ones throw separately, so FPages is never touched on bad input.
    if (value > count - 1)
        throw rtl::EListError(rtl::Format(
            "%d ist ein ungültiger Wert für PageIndex. PageIndex muss zwischen 0 und %d liegen", value, count - 1));
    if (value < 0) throw rtl::EListError(rtl::Format("Listenindex überschreitet das Maximum (%d)", value));
    // The old tab index must be read before the sheet moves in FPages, and the new one after,
    // because TabIndex counts showing sheets in page order.
    const int oldTab = TabIndex();
    const int from = PageIndex();
    pages.erase(pages.begin() + from);
    pages.insert(pages.begin() + value, this);
    // Moves the native item to match. For example, with pages A,B,C all showing and C set to index
    // 0, tab 2 moves to tab 0.
    if (FTabShowing && oldTab >= 0) FExPageControl->Tabs()->Move(oldTab, TabIndex());
}

int TExTabSheet::TabIndex() const
{
    // Counts only the sheets before this one whose tab is showing, so hidden tabs leave no gap.
    // For pages A (hidden), B, C, sheet C gets tab index 1.
    if (!FTabShowing || !FExPageControl) return -1;
    int n = 0;
    for (TExTabSheet* p : FExPageControl->FPages) {
        if (p == this) return n;
        if (p->FTabShowing) ++n;
    }
    return -1;
}

void TExTabSheet::SetColorTo(TColor c)
{
    FColorTo = c;
    Invalidate();
    if (FExPageControl) FExPageControl->Invalidate();
}

void TExTabSheet::SetHighlighted(bool v)
{
    // While streaming, the message is skipped and only the flag is stored; Loaded replays it for
    // every page once the native items exist.
    if (FExPageControl && !ComponentState().Contains(rtl::TComponentStateItem::csReading))
        FExPageControl->Perform(TCM_HIGHLIGHTITEM, static_cast<WPARAM>(TabIndex()), v ? 1 : 0);
    FHighlighted = v;
}

void TExTabSheet::SetImageIndex(int v)
{
    // Any negative index becomes -1. FImageIndexDummy, the value GetImageIndex hands to the native
    // control, then becomes 0.
    if (v < 0) {
        FImageIndex = -1;
        FImageIndexDummy = 0;
    } else {
        FImageIndex = FImageIndexDummy = v;
    }
    RebuildTabCaption();
    if (FExPageControl) FExPageControl->RefreshTabText(this);
}

void TExTabSheet::SetTabGradientDirection(TGradientDirection v)
{
    if (v == FTabGradientDirection) return;
    FTabGradientDirection = v;
    if (FExPageControl) FExPageControl->Invalidate();
}

void TExTabSheet::SetShowClose(bool v)
{
    FShowClose = v;
    RebuildTabCaption();
    if (FExPageControl) {
        FExPageControl->RefreshTabText(this);
        FExPageControl->Invalidate();
    }
}

void TExTabSheet::SetTabEnable(bool v)
{
    // Throws on any change of TabEnable while the sheet is active, in either direction, before
    // anything is stored.
    if (FExPageControl && FExPageControl->FActivePage == this && v != FTabEnable)
        throw rtl::Exception("Can not disable active tab.");
    FTabEnable = v;
    if (FExPageControl) FExPageControl->Invalidate();
}

void TExTabSheet::SetTabVisible(bool v)
{
    // Setting the same value does nothing. A change adds or removes the native item, which also
    // resyncs the active page.
    if (v == FTabVisible) return;
    FTabVisible = v;
    if (FExPageControl) {
        FExPageControl->RefreshNativeTab(this);
        FExPageControl->RefreshTabText(this);
    }
}

void TExTabSheet::SetTabColor(TColor c)
{
    FTabColor = c;
    Invalidate();
}

void TExTabSheet::SetTabColorTo(TColor c)
{
    FTabColorTo = c;
    Invalidate();
}

void TExTabSheet::SetTextColor(TColor c)
{
    FTextColor = c;
    if (FExPageControl) FExPageControl->Invalidate();
}

void TExTabSheet::SelectFirstControl()
{
    SelectFirst();
}

bool TExTabSheet::AskCanClose()
{
    bool canClose = true;
    if (const auto handler = OnCanClose) handler(this, canClose);
    return canClose;
}

void TExTabSheet::FireClose()
{
    if (const auto handler = OnClose) handler(this);
}

void TExTabSheet::FireHide()
{
    if (const auto handler = OnHide) handler(this);
}

void TExTabSheet::FireShow()
{
    if (const auto handler = OnShow) handler(this);
}

void TExTabSheet::SetVisible(bool visible)
{
    const bool was = Visible();
    TCustomControl::SetVisible(visible);
    // OnShow and OnHide fire only when visibility really changed, so repeated SetVisible(true)
    // fires nothing.
    if (was == Visible()) return;
    // The showing change completes even when a handler raises.
    try {
        if (visible) FireShow();
        else FireHide();
    } catch (...) {
        if (Application) Application->HandleException(this);
    }
}

void TExTabSheet::Paint()
{
    TCanvas* c = Canvas();
    c->Brush()->SetStyle(TBrushStyle::bsSolid);
    c->Brush()->SetColor(Color());
    c->FillRect(ClientRect());
    // The gradient is drawn over the solid fill from Color() to FColorTo in 64 steps; clNone means
    // solid colour only.
    if (FColorTo != clNone) DrawPageGradient(c, Color(), FColorTo, 64, ClientRect(), false);
}

void TExTabSheet::Dispatch(TMessage& m)
{
    const rtl::TFreeWatch self(this);   // the base may fire a handler that frees the control
    switch (m.Msg) {
    case CM_TEXTCHANGED:
        // Calls the base first so that the caption or state is already updated, then rebuilds the
        // tab text, unless the base's handler freed the sheet.
        TCustomControl::Dispatch(m);
        if (self.Freed()) return;
        RebuildTabCaption();
        if (FExPageControl && FTabShowing) FExPageControl->RefreshTabText(this);
        return;
    case CM_COLORCHANGED:
        TCustomControl::Dispatch(m);
        if (self.Freed()) return;
        if (FExPageControl) FExPageControl->Invalidate();
        return;
    case CM_ENABLEDCHANGED:
        TCustomControl::Dispatch(m);
        if (self.Freed()) return;
        if (FExPageControl) FExPageControl->Invalidate();
        return;
    default: break;
    }
    TCustomControl::Dispatch(m);
}

// --------------------------------------------------------- TExPageControl

TExPageControl::TExPageControl(rtl::TComponent* owner) : TDockSite(owner)
{
    ControlStyleRef().Include(TControlStyleItem::csOpaque);
    ControlStyleRef().Include(TControlStyleItem::csDoubleClicks);
    FClosedTabList = std::make_unique<rtl::TStringList>();
    FTabBackGround = std::make_unique<TBitmap>();
    FTabBackGroundActive = std::make_unique<TBitmap>();
    FCloseGlyph = std::make_unique<TBitmap>();
    FActiveFont = std::make_unique<TFont>();
    FActiveFont->SetName("Tahoma");
    // A change to the active font re-pads the active tab's text, which is sized for that font.
    FActiveFont->OnChange = [this](rtl::TObject*) { UpdateActiveTab(FActivePage); };
    // Owner drawing is on exactly when FTabBorder3D is off; SetTabBorder3D keeps the two in step.
    SetOwnerDraw(!FTabBorder3D);
    FTabMargin = std::make_unique<TTabMargin>();
    FTabMargin->OnMarginChange = [this](TMarginSize n, TMarginSize o, int i) { MarginChanged(n, o, i); };
    // Native selection changes arrive here and are passed on to the control's own OnChange,
    // followed by a repaint.
    TCustomTabControl::OnChange = [this](rtl::TObject*) { NotifyTabsChanged(); };
    SetDoubleBuffered(true);
}

TExPageControl::~TExPageControl()
{
    // Sheets are not destroyed here. They are cut loose, with a null back pointer and no tab
    // showing, so that their later destructors skip DetachSheet.
    for (TExTabSheet* p : FPages) {
        p->FExPageControl = nullptr;
        p->FTabShowing = false;
    }
    FPages.clear();
    FActivePage = nullptr;
}

std::string TExPageControl::Version() const
{
    return rtl::Format("%d.%d.%d.%d", (VersionNr >> 24) & 0xFF, (VersionNr >> 16) & 0xFF, (VersionNr >> 8) & 0xFF,
                       VersionNr & 0xFF);
}

bool TExPageControl::SideTabs() const
{
    return TabPosition() == TTabPosition::tpLeft || TabPosition() == TTabPosition::tpRight;
}

// --- attaching and native items

void TExPageControl::AppendSheet(TExTabSheet* sheet)
{
    // The sheet goes last in FPages, so its native item is inserted after every other showing tab.
    FPages.push_back(sheet);
    sheet->FExPageControl = this;
    RefreshNativeTab(sheet);
}

void TExPageControl::DetachSheet(TExTabSheet* sheet)
{
    // The next page is looked up while the sheet is still in FPages, since FindNextPage starts
    // from its position. At run time only pages with a visible tab are chosen; at design time any
    // page is.
    TExTabSheet* next = FindNextPage(sheet, true, !IsDesigning());
    ShowNativeTab(sheet, false);
    sheet->FExPageControl = nullptr;
    FPages.erase(std::remove(FPages.begin(), FPages.end(), sheet), FPages.end());
    // A hover index past the new page count would point at no tab, so it is reset.
    if (FHoverTab >= PageCount()) FHoverTab = -1;
    // If the sheet was the only candidate, FindNextPage returns the sheet itself, and this is
    // turned into nullptr.
    if (FActivePage == sheet) SetActivePage(next == sheet ? nullptr : next);
    // The next page may refuse (TabEnable False): the removed sheet must not
    // stay active.
    if (FActivePage == sheet) {
        FActivePage = nullptr;
        SyncActivePage();
        // SyncActivePage could reselect the sheet only if it were still in the native list; the
        // second check guarantees that a removed sheet is never left active.
        if (FActivePage == sheet) FActivePage = nullptr;
    }
}

void TExPageControl::RefreshNativeTab(TExTabSheet* sheet)
{
    ShowNativeTab(sheet, sheet->FExPageControl == this && sheet->FTabVisible);
}

void TExPageControl::ShowNativeTab(TExTabSheet* sheet, bool value)
{
    // Returns at once when the tab is already in the requested state, so inserts and deletes never
    // double up.
    if (sheet->FTabShowing == value) return;
    if (value) {
        // FTabShowing is set before TabIndex is read, so that TabIndex returns the slot the new
        // item belongs in rather than -1.
        sheet->FTabShowing = true;
        // Native 3D tabs show the plain caption; owner-drawn tabs use FTabCaption. Each item
        // carries its sheet as its object so that SyncActivePage can map the selection back to it.
        Tabs()->InsertObject(sheet->TabIndex(), FTabBorder3D ? sheet->Caption() : sheet->FTabCaption, sheet);
        SyncActivePage();
        return;
    }
    // The index is read before FTabShowing is cleared, because TabIndex gives -1 for a sheet whose
    // tab is not showing.
    const int index = sheet->TabIndex();
    sheet->FTabShowing = false;
    const bool wasSelected = TabIndex() == index;
    Tabs()->Delete(index);
    if (sheet == FActivePage || wasSelected) {
        const int count = Tabs()->Count();
        // The selection moves to the tab now at the same slot, or to the last tab. For example,
        // deleting tab 3 of 4 leaves 3 tabs and selects min(3, 2) = 2. With no tabs left it
        // becomes -1.
        SetTabIndex(count == 0 ? -1 : std::min(index, count - 1));
    }
    SyncActivePage();
}

void TExPageControl::SyncActivePage()
{
    const int i = TabIndex();
    // The native selection decides the active page, through the sheet stored as the item's object.
    // No selection deactivates.
    if (i >= 0) SetActivePage(static_cast<TExTabSheet*>(Tabs()->Objects(i)));
    else SetActivePage(nullptr);
}

void TExPageControl::RefreshTabText(TExTabSheet* sheet)
{
    if (!sheet || !sheet->FTabShowing) return;
    if (FTabBorder3D) {
        Tabs()->SetStrings(sheet->TabIndex(), sheet->Caption());
        return;
    }
    const bool styled = FActiveFont->Style().Contains(TFontStyle::fsBold) ||
                        FActiveFont->Style().Contains(TFontStyle::fsItalic);
    // A bold or italic active font needs padded text, so the active sheet goes through
    // UpdateActiveTab instead.
    if (sheet == FActivePage && styled) UpdateActiveTab(sheet);
    else Tabs()->SetStrings(sheet->TabIndex(), sheet->FTabCaption);
}

void TExPageControl::UpdateActiveTab(TExTabSheet* sheet)
{
    // Native 3D tabs are never padded, and a sheet without a showing tab has no item to update.
    if (FTabBorder3D || !sheet || !sheet->FTabShowing) return;
    const bool styled = FActiveFont->Style().Contains(TFontStyle::fsBold) ||
                        FActiveFont->Style().Contains(TFontStyle::fsItalic);
    if (sheet == FActivePage && styled) {
        // Widen the item by spaces so that the bold or italic caption fits.
        TBitmap probe(1, 1);
        TCanvas* c = probe.Canvas();
        c->Font()->Assign(FActiveFont.get());
        const int w1 = c->TextWidth(sheet->FTabCaption);
        c->Font()->Assign(Font());
        const int w2 = c->TextWidth(sheet->FTabCaption);
        std::string filler;
        while (c->TextWidth(filler) < w1 - w2) filler += ' ';
        Tabs()->SetStrings(sheet->TabIndex(), sheet->FTabCaption + filler);
        return;
    }
    // Any sheet that is not active, or an active font that is neither bold nor italic, gets the
    // unpadded caption. This removes the padding from a page that has just stopped being active.
    Tabs()->SetStrings(sheet->TabIndex(), sheet->FTabCaption);
}

// --- activation

void TExPageControl::SetActivePage(TExTabSheet* value)
{
    // Sheets of another control, or detached ones, are ignored.
    if (value && value->FExPageControl != this) return;
    if (FSwitchingPage) {
        // Asked by a sheet's OnShow or OnHide while the pages switch: the
        // switch ends first, then the page asked for last becomes active, so
        // that exactly one page shows, the active one.
        FAskedPage = value;
        return;
    }
    // Handlers asking each other for pages end after a few rounds.
    constexpr int kRounds = 8;
    rtl::TFreeWatch self(this);
    // Each round runs one switch with FSwitchingPage raised, then takes up the page asked for
    // during it. Requests that keep asking for each other stop after eight rounds.
    for (int round = 0; round < kRounds; ++round) {
        {
            // Raises FSwitchingPage for the switch only and puts it back afterwards, unless the
            // control has been freed.
            rtl::TRestoreWhileThere switching(self, FSwitchingPage, true);
            FAskedPage.reset();
            SwitchActivePage(value);
        }
        if (self.Gone()) return;
        if (!value) {
            SetTabIndex(-1);
            // Deactivation clears the selection and FActivePage without hiding the old page; the
            // next real switch hides it.
            FActivePage = nullptr;
        } else if (value == FActivePage) {
            // The selection follows only when the switch succeeded. A refused switch leaves
            // FActivePage and the selection as SwitchActivePage left them.
            SetTabIndex(value->TabIndex());
        }
        if (self.Gone() || !FAskedPage) return;
        value = *std::exchange(FAskedPage, std::nullopt);
        // A sheet freed since it was asked for is no page to turn to.
        if (value && std::find(FPages.begin(), FPages.end(), value) == FPages.end()) return;
    }
}

void TExPageControl::SwitchActivePage(TExTabSheet* page)
{
    // Refuses a nullptr page, the page that is already active, and at run time a page whose tab is
    // disabled.
    if (page == FActivePage || !page || (!IsDesigning() && !page->FTabEnable)) return;
    TCustomForm* form = GetParentForm();
    // When focus is inside the old page, it is first moved to the page itself so that the focused
    // control can refuse to lose focus (the form may then raise).
    if (form && FActivePage && form->ActiveControl() && FActivePage->ContainsControl(form->ActiveControl())) {
        try {
            form->SetActiveControl(FActivePage);
        } catch (const rtl::Exception&) {
        }
        // If focus could not leave, the switch is abandoned and the native selection is put back
        // on the old page's tab.
        if (form->ActiveControl() != FActivePage) {
            SetTabIndex(FActivePage->TabIndex());
            return;
        }
    }
    // The sheets' OnShow and OnHide may free a sheet or the whole control:
    // each step goes on only with what is still there.
    rtl::TFreeWatch self(this), shown(page);
    auto gone = [&] { return self.Gone() || shown.Gone(); };
    // The new page is shown before the old one is hidden, so the control never shows an empty area
    // in between.
    page->BringToFront();
    page->SetVisible(true);
    // A handler that freed the active sheet made this page active already.
    if (gone() || page == FActivePage) return;
    // If the old page held focus, focus moves to the new page when it can take it, and otherwise
    // to the control itself.
    if (form && FActivePage && form->ActiveControl() == FActivePage) {
        try {
            if (page->CanFocus()) form->SetActiveControl(page);
            else form->SetActiveControl(this);
        } catch (const rtl::Exception&) {
        }
        if (gone()) return;
    }
    TExTabSheet* old = FActivePage;
    rtl::TFreeWatch left(old);
    if (old) old->SetVisible(false);
    if (gone()) return;
    // A page left showing by SetActivePage(nil) goes as well: only the
    // active page is visible.
    const std::vector<TExTabSheet*> pages = FPages;
    for (TExTabSheet* p : pages) {
        if (std::find(FPages.begin(), FPages.end(), p) == FPages.end()) continue;
        if (p != page && p->Visible()) p->SetVisible(false);
        if (gone()) return;
    }
    FActivePage = page;
    // The old page's tab loses its padding and the new one gains it; the old sheet is skipped if a
    // handler freed it.
    if (!left.Gone()) UpdateActiveTab(old);
    UpdateActiveTab(page);
    // With focus on the page itself, focus goes on to the first control inside it.
    if (form && form->ActiveControl() == page) page->SelectFirstControl();
}

int TExPageControl::GetSelectedPageIndex() const
{
    return FActivePage ? FActivePage->PageIndex() : -1;
}

void TExPageControl::SetSelectedPageIndex(int value)
{
    // Out-of-range indices, including -1, deactivate instead of throwing.
    if (value >= 0 && value < PageCount()) SetActivePage(FPages[static_cast<std::size_t>(value)]);
    else SetActivePage(nullptr);
}

void TExPageControl::Change()
{
    // A sheet's OnShow or OnHide may free the control while it switches.
    rtl::TFreeWatch self(this);
    // The native selection has already moved; the active page follows it before the base's change
    // notification fires.
    SyncActivePage();
    if (!self.Gone()) TDockSite::Change();
}

void TExPageControl::NotifyTabsChanged()
{
    rtl::TFreeWatch self(this);
    if (const auto handler = OnChange) handler(this);
    if (!self.Gone()) Invalidate();
}

bool TExPageControl::CanChange()
{
    // The target is the tab under the press (or the cursor). With no tab there, as for keyboard
    // changes, it is the next page, or the previous one when Shift is held.
    const TPoint p = FInMouseDown ? FMouseDownPos : ScreenToClient(GetCursorPos());
    int target = PageIndexAt(p.X, p.Y);
    if (target < 0) {
        target = ActivePageIndex() + (GetShiftState().Contains(TShiftStateItem::ssShift) ? -1 : 1);
        // Wraps around. For example, active index 0 with Shift gives -1, which becomes
        // PageCount()-1.
        if (target >= PageCount()) target = 0;
        if (target < 0) target = PageCount() - 1;
    }
    bool allow = true;
    // A caller's handler may free the control: the change is then off.
    rtl::TFreeWatch self(this);
    {
        // The drawing held back when the change began resumes however the
        // handler ends.
        auto resume = rtl::OnScopeExit([this, &self] {
            // Lowers the count raised before the handler ran, such as the TCN_SELCHANGING path's
            // BeginUpdate, so a refusing or raising handler leaves no hold.
            if (!self.Gone() && MultiLine()) EndUpdate();
        });
        if (const auto handler = OnCanChange) handler(this, ActivePageIndex(), target, allow);
    }
    if (!allow || self.Gone()) return false;
    const bool result = TDockSite::CanChange();
    // An allowed change on a multi-line strip holds drawing again until TCN_SELCHANGE's EndUpdate,
    // so the rows can rearrange without flicker.
    if (result && MultiLine()) BeginUpdate();
    return result;
}

void TExPageControl::BeginUpdate()
{
    // A hidden or loading control counts nothing and sends nothing, so EndUpdate has nothing to
    // balance.
    if (!Visible() || IsLoading()) return;
    ++FUpdateCount;
    Perform(WM_SETREDRAW, 0, 0);
}

// Counts down whenever the count is up, also when the control was hidden
// meanwhile (a handler hid it): a count left up would hold the tab strip's
// drawing back for good.
void TExPageControl::EndUpdate()
{
    if (FUpdateCount > 0) ResumeDrawingAt(FUpdateCount - 1);
}

void TExPageControl::ResumeDrawingAt(int count)
{
    // Only ever lowers the count. When it reaches zero, redraw is turned back on and the control
    // repaints. For example, a count of 2 resumed at 0 becomes 0 and redraws.
    if (FUpdateCount <= count) return;
    FUpdateCount = count;
    if (count == 0) {
        Perform(WM_SETREDRAW, 1, 0);
        Invalidate();
    }
}

TExTabSheet* TExPageControl::FindNextPage(TExTabSheet* curPage, bool goForward, bool checkTabVisible) const
{
    const int n = PageCount();
    if (n == 0) return nullptr;
    auto it = std::find(FPages.begin(), FPages.end(), curPage);
    // An unknown or nullptr page starts the search so that the first candidate is page 0 going
    // forward or the last page going back.
    int start = it == FPages.end() ? (goForward ? n - 1 : 0) : static_cast<int>(it - FPages.begin());
    int i = start;
    do {
        i = goForward ? (i + 1) % n : (i + n - 1) % n;
        TExTabSheet* p = FPages[static_cast<std::size_t>(i)];
        // Returns the first page after curPage, wrapping around. curPage itself is returned when
        // it is the only match, and nullptr when no tab is visible and the check is on.
        if (!checkTabVisible || p->FTabVisible) return p;
    } while (i != start);
    return nullptr;
}

void TExPageControl::SelectNextPage(bool goForward)
{
    // Pages whose tab is disabled are passed over: stopping on one would
    // leave the active page unchanged and the next Ctrl+Tab stuck there.
    TExTabSheet* p = FindNextPage(FActivePage, goForward, true);
    TExTabSheet* first = p;
    while (p && !IsDesigning() && !p->FTabEnable) {
        p = FindNextPage(p, goForward, true);
        // Once the search comes back to the first candidate, every visible tab is disabled and
        // nothing is selected.
        if (p == first) p = nullptr;
    }
    if (!p || p == FActivePage) return;
    // CanChange holds the drawing of a multi-line strip back for the change;
    // a click's change lowers it on TCN_SELCHANGE, which this path never
    // gets, so the hold ends here, also when a handler raises.
    rtl::TFreeWatch self(this);
    // The count is saved before CanChange, which may raise it. The guard brings it back to this
    // level however the change ends.
    const int held = FUpdateCount;
    auto resume = rtl::OnScopeExit([this, held, &self] {
        if (!self.Gone()) ResumeDrawingAt(held);
    });
    const rtl::TFreeWatch picked(p);
    // CanChange asks OnCanChange, whose handler may free the control or the page; TurnToPicked
    // checks both before acting.
    if (!CanChange()) return;
    TurnToPicked(p, picked);
}

// A page picked by Ctrl+Tab or its accelerator, the change allowed: the
// handler that allowed it may have freed the control (with its form) or the
// page, moved the page away, or hidden or disabled its tab; the active page
// then stays.
void TExPageControl::TurnToPicked(TExTabSheet* page, const rtl::TFreeWatch& picked)
{
    if (picked.Gone() || page->FExPageControl != this || !page->FTabVisible) return;
    if (!IsDesigning() && !page->FTabEnable) return;
    // Selects the native tab, then Change makes the sheet active through SyncActivePage and fires
    // the change notification.
    SetTabIndex(page->TabIndex());
    Change();
}

bool TExPageControl::IsTabEnabledAt(int index)
{
    // Takes a page index, not a tab index, and tests the sheet control's Enabled rather than its
    // TabEnable.
    return index >= 0 && index < PageCount() && FPages[static_cast<std::size_t>(index)]->Enabled();
}

int TExPageControl::GetImageIndex(int tabIndex)
{
    // A user OnGetImageIndex handler takes precedence over the sheets' own indices.
    if (TCustomTabControl::OnGetImageIndex) return TDockSite::GetImageIndex(tabIndex);
    int seen = 0;
    for (TExTabSheet* p : FPages) {
        if (!p->FTabVisible) continue;
        // tabIndex counts only pages with a visible tab, which is the native item order.
        if (seen++ == tabIndex) return p->FImageIndexDummy;
    }
    return 0;
}

int TExPageControl::ImageExtent(bool sideTabs) const
{
    if (FTabBorder3D) return TDockSite::ImageExtent(sideTabs);
    // Owner-drawn tabs report FDummyWidth or FDummyHeight, which hold the image size plus margins,
    // so the native control leaves room that PaintTab-style drawing fills.
    return sideTabs ? FDummyHeight : FDummyWidth;
}

int TExPageControl::PageIndexAt(int x, int y) const
{
    int i = IndexOfTabAt(x, y);
    if (i < 0) return -1;
    for (int j = 0; j < PageCount(); ++j)
        if (j <= i && !FPages[static_cast<std::size_t>(j)]->FTabVisible) ++i;
    return i;
}

TRect TExPageControl::PageTabRect(int pageIndex) const
{
    int index = pageIndex;
    // The reverse mapping: each hidden page before pageIndex lowers the tab index by one.
    for (int j = 0; j < pageIndex && j < PageCount(); ++j)
        if (!FPages[static_cast<std::size_t>(j)]->FTabVisible) --index;
    return TabRect(index);
}

// --- images, margins, defaults

int TExPageControl::ItemLength(int index) const
{
    auto* self = const_cast<TExPageControl*>(this);
    auto* page = index >= 0 && index < self->Tabs()->Count() ? static_cast<TExTabSheet*>(self->Tabs()->Objects(index)) : nullptr;
    // Native 3D tabs, fixed tab widths and indices without a sheet keep the base width.
    if (FTabBorder3D || TabWidth() > 0 || !page) return TDockSite::ItemLength(index);
    // Where PlaceTabText starts the text: 4 pixels in, past a close glyph on
    // the leading side, the leading margin and the image.
    const bool side = SideTabs();
    // Both flags require ShowClose; FClosePosition decides which end of the tab reserves the
    // glyph's room.
    const bool closeLeft = page->ShowClose() && FClosePosition == TClosePosition::cpLeft;
    const bool closeRight = page->ShowClose() && FClosePosition == TClosePosition::cpRight;
    int lead = 4 + (closeLeft ? (side ? 13 : 14) : 0);
    lead += side ? FTabMargin->TopMargin() : FTabMargin->LeftMargin();
    if (FImages && page->ImageIndex() >= 0) lead += ImagesExtent(side);
    // The caption in the active font on the active tab, else in the font.
    TBitmap probe(1, 1);
    // Measures the caption in the font it is drawn in, since the active tab may use a wider bold
    // or italic font.
    probe.Canvas()->Font()->Assign(page == FActivePage ? FActiveFont.get() : Font());
    const int text = probe.Canvas()->TextWidth(page->Caption());
    // After the text: a gap, the trailing margin and a close glyph there.
    constexpr int gap = 6, glyph = 14;
    return lead + text + gap + FTabMargin->RightMargin() + (closeRight ? glyph : 0);
}

int TExPageControl::ImagesExtent(bool sideTabs) const
{
    if (!FImages) return 0;
    return sideTabs ? FImages->Height() : FImages->Width();
}

void TExPageControl::SetImages(TImageList* images)
{
    const bool side = SideTabs();
    // The old list's extent is subtracted before the swap and the new one added after, so the
    // margins stored in FDummyWidth or FDummyHeight survive.
    if (FImages) (side ? FDummyHeight : FDummyWidth) -= ImagesExtent(side);
    FImages = images;
    if (FImages) (side ? FDummyHeight : FDummyWidth) += ImagesExtent(side);
    // The native control gets the image list only in 3D mode; owner-drawn tabs draw the images
    // themselves.
    TDockSite::SetImages(FTabBorder3D ? FImages : nullptr);
    Invalidate();
}

void TExPageControl::SetTabPosition(TTabPosition value)
{
    TImageList* saved = FImages;
    // Removing the images under the old position and re-adding them under the new one moves their
    // extent between FDummyWidth and FDummyHeight.
    if (saved) SetImages(nullptr);
    TDockSite::SetTabPosition(value);
    if (saved) SetImages(saved);
    UpdateImageExtent();
}

void TExPageControl::UpdateImageExtent()
{
    // Recomputes the dimension along the tab from scratch: image extent plus the trailing margin
    // plus the leading one (top for side tabs, left otherwise).
    if (SideTabs()) FDummyHeight = ImagesExtent(true) + FTabMargin->RightMargin() + FTabMargin->TopMargin();
    else FDummyWidth = ImagesExtent(false) + FTabMargin->RightMargin() + FTabMargin->LeftMargin();
    TabsChanged();
}

void TExPageControl::MarginChanged(TMarginSize newValue, TMarginSize oldValue, int index)
{
    // While loading, margin changes only re-lay the tabs; Loaded computes the extents once all
    // properties are in.
    if (FPropertiesLoaded || IsDesigning()) {
        const bool side = SideTabs();
        // The handler runs before the margin field is stored. Leading margins are therefore
        // rebuilt with newValue, and the right margin is applied as the difference from oldValue.
        if (index == 0 && !side) FDummyWidth = FTabMargin->RightMargin() + ImagesExtent(false) + newValue;
        else if (index == 1 && side) FDummyHeight = FTabMargin->RightMargin() + ImagesExtent(true) + newValue;
        else if (index == 2) (side ? FDummyHeight : FDummyWidth) += newValue - oldValue;
    }
    TabsChanged();   // the margins size the tabs
}

void TExPageControl::SetTabMargin(const TTabMargin* m)
{
    // A nullptr argument leaves the margins unchanged.
    if (m) FTabMargin->Assign(m);
}

void TExPageControl::SetActiveFont(const TFont* f)
{
    FActiveFont->Assign(f);
    Invalidate();
}

void TExPageControl::SetClosePosition(TClosePosition v)
{
    if (v == FClosePosition) return;
    FClosePosition = v;
    TabsChanged();   // the glyph's room moves to the other end
}

void TExPageControl::SetDefaultTextColor(TColor c)
{
    // Sheets still using the old default follow the new one; sheets with their own colour keep it.
    // For example, with default clBlack and a sheet at clBlack, setting clNavy turns that sheet
    // navy too.
    for (TExTabSheet* p : FPages)
        if (p->FTextColor == FDefaultTextColor) p->SetTextColor(c);
    FDefaultTextColor = c;
    Invalidate();
}

void TExPageControl::SetDefaultTabColor(TColor c)
{
    for (TExTabSheet* p : FPages)
        if (p->FTabColor == FDefaultTabColor) p->SetTabColor(c);
    FDefaultTabColor = c;
    Invalidate();
}

void TExPageControl::SetDefaultTabColorTo(TColor c)
{
    for (TExTabSheet* p : FPages)
        if (p->FTabColorTo == FDefaultTabColorTo) p->SetTabColorTo(c);
    FDefaultTabColorTo = c;
    Invalidate();
}

void TExPageControl::SetTabBorder3D(bool v)
{
    if (v == FTabBorder3D) return;
    FTabBorder3D = v;
    TDockSite::SetImages(v ? FImages : nullptr);
    SetOwnerDraw(!v);
    // Rewrites every item's text for the new mode: the plain caption for 3D tabs, FTabCaption for
    // owner-drawn ones.
    for (int i = PageCount() - 1; i >= 0; --i) RefreshTabText(FPages[static_cast<std::size_t>(i)]);
    if (!v) UpdateActiveTab(FActivePage);
    TabsChanged();
}

void TExPageControl::SetTabBackGround(const TBitmap* b)
{
    FTabBackGround->Assign(b);
    // At design time, a non-empty background bitmap sets the tab height to three less than its
    // size across the strip.
    if (IsDesigning() && !FTabBackGround->Empty())
        SetTabHeight((SideTabs() ? FTabBackGround->Width() : FTabBackGround->Height()) - 3);
    Invalidate();
}

void TExPageControl::SetTabBackGroundActive(const TBitmap* b)
{
    FTabBackGroundActive->Assign(b);
    Invalidate();
}

void TExPageControl::SetTabSplitLine(bool v)
{
    // Split lines are rejected for tsDotNet and tsLined styles before anything is stored.
    if (v && (FTabStyle == TTabStyle::tsDotNet || FTabStyle == TTabStyle::tsLined))
        throw rtl::Exception("TabSplitLine must be false when TabStyle is tsDotNet/tsLined");
    FTabSplitLine = v;
    Invalidate();
}

// --- streaming

void TExPageControl::GetChildren(const std::function<void(rtl::TComponent*)>& proc, rtl::TComponent*)
{
    // Sheets are streamed in page order, so reading them back rebuilds the same FPages order.
    for (TExTabSheet* p : FPages) proc(p);
}

void TExPageControl::SetChildOrder(rtl::TComponent* child, int order)
{
    if (auto* sheet = dynamic_cast<TExTabSheet*>(child)) sheet->SetPageIndex(order);
}

void TExPageControl::Loaded()
{
    TDockSite::Loaded();
    // Replays the highlight flags that SetHighlighted only stored while reading.
    for (TExTabSheet* p : FPages) p->SetHighlighted(p->FHighlighted);
    UpdateImageExtent();
    // Set before the text refresh, so margin changes from now on update the extents at once.
    FPropertiesLoaded = true;
    for (int i = PageCount() - 1; i >= 0; --i) RefreshTabText(FPages[static_cast<std::size_t>(i)]);
    UpdateActiveTab(FActivePage);
}

// --- messages

void TExPageControl::Dispatch(TMessage& m)
{
    const rtl::TFreeWatch self(this);   // the base may fire a handler that frees the control
    switch (m.Msg) {
    case CM_DIALOGKEY:
        // Ctrl+Tab turns the page only when the control or something inside it has focus. Shift
        // reverses the direction.
        if ((Focused() || (Screen && Screen->ActiveControl() && ContainsControl(Screen->ActiveControl()))) &&
            m.WParam == VK_TAB && GetShiftState().Contains(TShiftStateItem::ssCtrl)) {
            SelectNextPage(!GetShiftState().Contains(TShiftStateItem::ssShift));
            m.Result = 1;
            return;
        }
        break;
    case CM_DIALOGCHAR:
        for (int i = 0; i < PageCount(); ++i) {
            TExTabSheet* p = FPages[static_cast<std::size_t>(i)];
            // Looks for the page whose caption has this accelerator, enabled and with a focusable
            // control.
            if (IsAccel(static_cast<char16_t>(m.WParam), p->Caption()) && IsTabEnabledAt(i) && CanFocus()) {
                // The key counts as handled even when OnCanChange refuses. The handler is asked
                // directly, without CanChange's redraw hold.
                m.Result = 1;
                bool allow = true;
                const rtl::TFreeWatch self(this), picked(p);
                if (const auto handler = OnCanChange) handler(this, ActivePageIndex(), i, allow);
                if (allow && !self.Gone()) TurnToPicked(p, picked);
                return;
            }
        }
        break;
    case CN_NOTIFY: {
        const auto* hdr = reinterpret_cast<const TNMHdr*>(m.LParam);
        // A caller's change handler may free the control: nothing freed is
        // touched on the way out.
        rtl::TFreeWatch self(this);
        if (hdr && hdr->code == TCN_SELCHANGING && MultiLine()) {
            // The drawing stays held back until the change ends (TCN_SELCHANGE);
            // a raising handler ends the change here, so nothing stays held.
            const int held = FUpdateCount;
            BeginUpdate();
            auto unwind = rtl::OnScopeExit([this, held, &self] {
                if (!self.Gone()) ResumeDrawingAt(held);
            });
            // The base runs CanChange. If it returns normally, the hold stays for TCN_SELCHANGE to
            // release; only a raise unwinds it to the saved level.
            TDockSite::Dispatch(m);
            unwind.Dismiss();
            return;
        }
        if (hdr && hdr->code == TCN_SELCHANGE) {
            // Releases the hold taken when the change began, after the base has processed the new
            // selection.
            auto resume = rtl::OnScopeExit([this, &self] {
                if (!self.Gone() && MultiLine()) EndUpdate();
            });
            TDockSite::Dispatch(m);
            return;
        }
        break;
    }
    case CN_DRAWITEM:
        // While drawing is held back, owner-draw requests are answered as handled without
        // painting.
        if (FUpdateCount > 0) {
            m.Result = 1;
            return;
        }
        break;
    case CM_DESIGNHITTEST: {
        // The designer lets a click through when it lands on another tab,
        // so that a click selects another page.
        TTCHitTestInfo info{{static_cast<int16_t>(LOWORD(static_cast<WPARAM>(m.LParam))),
                             static_cast<int16_t>(HIWORD(static_cast<WPARAM>(m.LParam)))},
                            0};
        const LRESULT hit = Perform(TCM_HITTEST, 0, reinterpret_cast<LPARAM>(&info));
        // The designer passes the click only when it hits a tab other than the selected one.
        m.Result = hit >= 0 && hit != TabIndex() ? 1 : 0;
        return;
    }
    case CM_MOUSELEAVE:
        // Only the tab that was highlighted by hovering is repainted, and only when no background
        // bitmap is set.
        if (FTabBackGround->Empty() && FHoverTab != -1) InvalidateTab(FHoverTab);
        FHoverTab = -1;
        break;
    case CM_DOCKCLIENT: {
        const auto* dm = reinterpret_cast<const TDockMessage*>(m.LParam);
        m.Result = 0;
        if (!dm || !dm->Client) return;
        // The new sheet is stored in FNewDockSheet so that DoAddDockClient, called while docking,
        // parents the client to it.
        FNewDockSheet = new TExTabSheet(this);
        if (auto* form = dynamic_cast<TCustomForm*>(dm->Client)) FNewDockSheet->SetCaption(form->Caption());
        FNewDockSheet->SetExPageControl(this);
        try {
            ManualDockInto(dm->Client, dm->DockRect);
        } catch (...) {
            // A failed dock removes the half-made sheet and re-raises, so no empty page is left.
            delete FNewDockSheet;
            FNewDockSheet = nullptr;
            throw;
        }
        // The tab follows the client's visibility, and only a visible client becomes the active
        // page.
        FNewDockSheet->SetTabVisible(dm->Client->Visible());
        if (dm->Client->Visible()) SetActivePage(FNewDockSheet);
        dm->Client->SetAlign(TAlign::alClient);
        FNewDockSheet = nullptr;
        return;
    }
    case CM_UNDOCKCLIENT: {
        const auto* dm = reinterpret_cast<const TDockMessage*>(m.LParam);
        m.Result = 0;
        if (dm && dm->Client) {
            if (TExTabSheet* s = SheetOfDockedControl(dm->Client)) {
                // Records the sheet; DoRemoveDockClient deletes it once the client has left.
                FUndockingPage = s;
                dm->Client->SetAlign(TAlign::alNone);
            }
        }
        return;
    }
    case CM_DOCKNOTIFICATION: {
        const auto* dm = reinterpret_cast<const TDockMessage*>(m.LParam);
        if (dm && dm->Client) {
            if (TExTabSheet* s = SheetOfDockedControl(dm->Client)) {
                if (dm->NotifyMsg == WM_SETTEXT) {
                    std::string text = dm->NotifyLParam ? reinterpret_cast<const char*>(dm->NotifyLParam) : "";
                    // A docked client's new text becomes the tab caption, cut at its first line
                    // break.
                    s->SetCaption(text.substr(0, text.find_first_of("\r\n")));
                } else if (dm->NotifyMsg == CM_VISIBLECHANGED) {
                    s->SetTabVisible(dm->NotifyWParam != 0);
                }
            }
        }
        break;
    }
    case WM_LBUTTONDOWN: {
        rtl::TFreeWatch self(this);
        TDockSite::Dispatch(m);
        if (self.Gone()) return;   // a caller's change handler freed the control
        // A press on a docked form's tab begins dragging it; released
        // outside the control it floats (MouseUp).
        FDragClient = nullptr;
        // Dragging starts only for the tsTabs style and only on a tab holding a docked control.
        if (TControl* c = DockClientAt({GET_X_LPARAM(m.LParam), GET_Y_LPARAM(m.LParam)});
            c && Style() == gui::TTabStyle::tsTabs)
            FDragClient = c;
        return;
    }
    case WM_LBUTTONDBLCLK: {
        TDockSite::Dispatch(m);
        if (self.Freed()) return;
        // Double-clicking a docked control's tab undocks it.
        if (TControl* c = DockClientAt({GET_X_LPARAM(m.LParam), GET_Y_LPARAM(m.LParam)})) UndockClient(c);
        return;
    }
    default: break;
    }
    TDockSite::Dispatch(m);
}

// --- docking

TExTabSheet* TExPageControl::SheetOfDockedControl(const TControl* client) const
{
    // Accepts only controls docked in this control whose parent is one of its own sheets.
    if (!client || HostDockSite(client) != this) return nullptr;
    auto* sheet = dynamic_cast<TExTabSheet*>(client->Parent());
    return sheet && sheet->FExPageControl == this ? sheet : nullptr;
}

TControl* TExPageControl::DockClientAt(TPoint p) const
{
    if (!DockSite()) return nullptr;
    TTCHitTestInfo info{p, 0};
    const int i = static_cast<int>(const_cast<TExPageControl*>(this)->Perform(TCM_HITTEST, 0, reinterpret_cast<LPARAM>(&info)));
    if (i < 0) return nullptr;
    TExTabSheet* page = nullptr;
    // Each call starts from the previous result. From nullptr the first call gives page 0, so i+1
    // calls reach the i-th page with a visible tab, which matches native item i.
    for (int k = 0; k <= i; ++k) page = FindNextPage(page, true, true);
    if (!page || page->ControlCount() == 0) return nullptr;
    TControl* c = page->Controls(0);
    // The sheet's first child counts only if it is docked here; ordinary child controls give
    // nullptr.
    return HostDockSite(c) == this ? c : nullptr;
}

void TExPageControl::DoAddDockClient(TControl* client, const TRect&)
{
    if (FNewDockSheet) client->SetParent(FNewDockSheet);
}

void TExPageControl::DoRemoveDockClient(TControl*)
{
    if (FUndockingPage && !IsDestroying()) {
        // Turns to the next page before deleting, so the active page is not the sheet being
        // destroyed.
        SelectNextPage(true);
        TExTabSheet* s = FUndockingPage;
        // Cleared before the delete, so the sheet's destructor finds no pending undock.
        FUndockingPage = nullptr;
        delete s;
    }
}

void TExPageControl::DockOver(TControl* client, int x, int y, TRect& dockRect, bool& accept)
{
    // The dock rectangle is the whole control, in screen coordinates from ClientOrigin.
    dockRect = Rect(ClientOrigin().X, ClientOrigin().Y, ClientOrigin().X + Width(), ClientOrigin().Y + Height());
    TDockSite::DockOver(client, x, y, dockRect, accept);
}

void TExPageControl::GetSiteInfo(TControl* client, TRect& influenceRect, TPoint mousePos, bool& canDock)
{
    // A control already docked on one of the sheets cannot dock here again.
    canDock = SheetOfDockedControl(client) == nullptr;
    TDockSite::GetSiteInfo(client, influenceRect, mousePos, canDock);
}

} // namespace controls
