// Status bar, page control, progress bar and tool bars.
#include "platform/gui/ComCtrls.h"

#include <QProgressBar>
#include <QTabBar>

#include <algorithm>

#include "platform/gui/ControlsQt.h"
#include "platform/gui/ImgList.h"
#include "platform/gui/Menus.h"
#include "platform/rtl/Destruction.h"
#include "platform/rtl/ScopeGuard.h"

namespace gui {

// ------------------------------------------------------------ status bar

void TStatusPanel::SetText(const std::string& t) { FText = t; FBar->Invalidate(); }
void TStatusPanel::SetWidth(int w) { FWidth = w; FBar->Invalidate(); }
void TStatusPanel::SetAlignment(TAlignment a) { FAlignment = a; FBar->Invalidate(); }
void TStatusPanel::SetStyle(TStatusPanelStyle s) { FStyle = s; FBar->Invalidate(); }
void TStatusPanel::SetBevel(TStatusPanelBevel b) { FBevel = b; FBar->Invalidate(); }

// Linear search of the owning bar's list; -1 when no panel of the bar is this object.
int TStatusPanel::Index() const
{
    for (int i = 0; i < FBar->PanelCount(); ++i)
        if (FBar->Panels(i) == this) return i;
    return -1;
}

// Defaults to a 200x19 bar docked along the bottom of its parent.
TStatusBar::TStatusBar(rtl::TComponent* owner) : TCustomControl(owner)
{
    FControlStyle = {TControlStyleItem::csCaptureMouse, TControlStyleItem::csClickEvents,
                     TControlStyleItem::csDoubleClicks, TControlStyleItem::csOpaque};
    FColor = clBtnFace;
    SetBounds(0, 0, 200, 19);
    SetAlign(TAlign::alBottom);
}

TStatusBar::~TStatusBar() = default;

// The bar owns each panel: ClearPanels destroys them all, so a pointer returned here is only good
// until then.
TStatusPanel* TStatusBar::AddPanel()
{
    FPanels.push_back(std::make_unique<TStatusPanel>(this));
    Invalidate();
    return FPanels.back().get();
}

void TStatusBar::ClearPanels()
{
    FPanels.clear();
    Invalidate();
}

void TStatusBar::SetSimplePanel(bool v) { FSimplePanel = v; Invalidate(); }
void TStatusBar::SetSimpleText(const std::string& t) { FSimpleText = t; Invalidate(); }

// Panels lie left to right, each starting where the widths before it end, and the last one
// stretches to the client's right edge. With widths 50, 80, 30 on a 300-wide bar, panel 1 spans
// 50..130 and panel 2 spans 130..300. The right edge is never left of x, so a panel pushed past
// the edge gets zero width. index must name an existing panel.
TRect TStatusBar::PanelRect(int index) const
{
    int x = 0;
    for (int i = 0; i < index; ++i) x += FPanels[static_cast<std::size_t>(i)]->Width();
    const bool last = index == PanelCount() - 1;
    const int right = last ? ClientWidth() : x + FPanels.at(static_cast<std::size_t>(index))->Width();
    return Rect(x, 2, std::max(x, right), ClientHeight());
}

void TStatusBar::Paint()
{
    TCanvas* c = Canvas();
    c->Brush()->SetColor(Color());
    c->Brush()->SetStyle(TBrushStyle::bsSolid);
    c->FillRect(ClientRect());
    c->SetFont(Font());
    // Draws one line, inset 3 pixels on each side and centred vertically, with an ellipsis when it
    // does not fit and "&" shown as it is, over the background already filled.
    auto text = [&](TRect r, const std::string& s, TAlignment a) {
        InflateRect(r, -3, 0);
        uint32_t flags = DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS;
        if (a == TAlignment::taCenter) flags |= DT_CENTER;
        else if (a == TAlignment::taRightJustify) flags |= DT_RIGHT;
        c->Brush()->SetStyle(TBrushStyle::bsClear);
        c->DrawText(s, r, flags);
    };
    // With SimplePanel set, the whole bar shows SimpleText; with no panels it shows the caption
    // instead.
    if (FSimplePanel || FPanels.empty()) {
        text(Rect(0, 2, ClientWidth(), ClientHeight()), FSimplePanel ? FSimpleText : Caption(), TAlignment::taLeftJustify);
        return;
    }
    // An owner-drawn panel's handler may free the bar: the paint stops.
    const rtl::TFreeWatch self(this);
    // Gone is tested on every turn so that no panel is touched after an owner-draw handler has
    // freed the bar.
    for (int i = 0; !self.Gone() && i < PanelCount(); ++i) {
        TStatusPanel* p = Panels(i);
        TRect r = PanelRect(i);
        if (p->Bevel() != TStatusPanelBevel::pbNone) {
            TRect f = r;
            // The frame is 2 pixels narrower than the panel, leaving a gap before the next panel's
            // frame.
            f.Right -= 2;
            const bool low = p->Bevel() == TStatusPanelBevel::pbLowered;
            c->Frame3D(f, low ? clBtnShadow : clBtnHighlight, low ? clBtnHighlight : clBtnShadow, 1);
        }
        if (p->Style() == TStatusPanelStyle::psOwnerDraw) {
            // Run from a copy: a handler freeing the bar frees its own closure.
            if (auto handler = OnDrawPanel) handler(this, p, r);
        } else {
            text(r, p->Text(), p->Alignment());
        }
    }
}

void TStatusBar::Dispatch(TMessage& m)
{
    // The caption is what the bar shows when it has no panels, so a caption or font change needs a
    // repaint.
    if (m.Msg == CM_FONTCHANGED || m.Msg == CM_TEXTCHANGED) Invalidate();
    TCustomControl::Dispatch(m);
}

// ----------------------------------------------------------- page control

TTabSheet::TTabSheet(rtl::TComponent* owner) : TWinControl(owner)
{
    // A sheet starts hidden; the page control shows it only when it becomes the active page.
    FControlStyle = {TControlStyleItem::csAcceptsControls, TControlStyleItem::csCaptureMouse,
                     TControlStyleItem::csClickEvents, TControlStyleItem::csSetCaption,
                     TControlStyleItem::csDoubleClicks};
    FVisible = false;
    FParentColor = true;
}

TTabSheet::~TTabSheet()
{
    // Taking itself off the control's page list keeps the control from holding a freed sheet; if
    // it was active, the control moves to a neighbour.
    if (TPageControl* control = FPageControl)
        rtl::CallOutWhileDestroying(this, [this, control] { control->RemovePage(this); });
}

void TTabSheet::SetParent(TWinControl* parent)
{
    // The order matters: a refused parent raises before the sheet leaves its old control, the old
    // control lets go before the base reparents, and the new one takes it in only afterwards.
    // Reparenting to the same control adds no second entry.
    if (parent != Parent()) CheckNewParent(parent);  // refused before it leaves its pages
    auto* pc = dynamic_cast<TPageControl*>(parent);
    if (FPageControl && FPageControl != pc) FPageControl->RemovePage(this);
    TWinControl::SetParent(parent);
    if (pc && FPageControl != pc) pc->InsertPage(this);
}

void TTabSheet::SetPageControl(TPageControl* pc) { SetParent(pc); }

int TTabSheet::PageIndex() const
{
    if (!FPageControl) return -1;
    auto& v = FPageControl->FPages;
    return static_cast<int>(std::find(v.begin(), v.end(), this) - v.begin());
}

void TTabSheet::SetPageIndex(int i)
{
    if (!FPageControl) return;
    auto& v = FPageControl->FPages;
    // After the erase the list is one shorter, so clamping to its size lets a too-large index mean
    // "last". With 5 pages, index 9 becomes 4. The active page stays the same.
    v.erase(std::find(v.begin(), v.end(), this));
    v.insert(v.begin() + std::clamp(i, 0, static_cast<int>(v.size())), this);
    FPageControl->UpdateTabs();
}

void TTabSheet::SetTabVisible(bool v)
{
    FTabVisible = v;
    if (FPageControl) FPageControl->UpdateTabs();
}

void TTabSheet::Dispatch(TMessage& m)
{
    // The tab's text is the sheet's caption, so the tabs are rebuilt.
    if (m.Msg == CM_TEXTCHANGED && FPageControl) FPageControl->UpdateTabs();
    TWinControl::Dispatch(m);
}

struct PageAccess {
    static QTabBar* Bar(const TPageControl* pc)
    {
        // The tab bar is the control widget's direct QTabBar child, created in TPageControl's
        // constructor.
        return ControlAccess::Widget(pc)->findChild<QTabBar*>(QString(), Qt::FindDirectChildrenOnly);
    }
    // Tab numbers count only sheets whose tab is visible. With pages A (tab hidden), B and C, tab
    // 1 is C. A number beyond the last tab gives null.
    static TTabSheet* SheetOfTab(const TPageControl* pc, int tab)
    {
        int n = -1;
        for (TTabSheet* p : pc->FPages)
            if (p->TabVisible() && ++n == tab) return p;
        return nullptr;
    }
    // A tab picked on the bar.
    static void TabPicked(TPageControl* pc, int tab)
    {
        // FSyncing is set while UpdateTabs and ShowActiveTab set the bar's current tab themselves,
        // so only a tab picked by the user starts a change.
        if (pc->FSyncing) return;
        TTabSheet* target = SheetOfTab(pc, tab);
        // Tab -1 (no current tab) or the tab of the page already active is not a change.
        if (!target || target == pc->FActivePage) return;
        ChangeTo(pc, target, true);
    }
    // One page change a user asks for (a tab picked, Ctrl+Tab, SelectNextPage):
    // OnChanging may refuse, and may free the control (with its form) or the
    // target sheet, move the sheet away or hide its tab. The target shows only
    // while it stands, is still this control's and, when picked by its tab,
    // still has one; otherwise the bar shows the active page's tab again.
    // OnChange follows a change made.
    // OnChanging's answer. A raise refuses too: the bar shows the active
    // page's tab again before the raise goes on.
    static bool AskChanging(TPageControl* pc, const rtl::TFreeWatch& self)
    {
        try {
            return pc->CanChange();
        } catch (...) {
            if (!self.Gone()) pc->UpdateTabs();
            throw;
        }
    }
    static void ChangeTo(TPageControl* pc, TTabSheet* target, bool byTab)
    {
        const rtl::TFreeWatch self(pc), sheet(target);
        const bool allowed = AskChanging(pc, self);
        // If OnChanging freed the control, nothing of it is touched again, not even its tabs.
        if (self.Gone()) return;
        if (!allowed || sheet.Gone() || target->PageControl() != pc || (byTab && !target->TabVisible())) {
            pc->UpdateTabs();
            return;
        }
        pc->ShowPage(target);
        // OnChange fires only if the sheets' show and hide handlers left the control standing.
        if (!self.Gone()) pc->Change();
    }
};

TPageControl::TPageControl(rtl::TComponent* owner) : TWinControl(owner)
{
    FControlStyle = {TControlStyleItem::csDoubleClicks, TControlStyleItem::csOpaque};
    FTabStop = true;
    // The bar never takes focus, so the control itself keeps the focus that Ctrl+Tab needs.
    auto* bar = new QTabBar(ControlAccess::Widget(this));
    bar->setDrawBase(false);
    bar->setExpanding(false);
    bar->setFocusPolicy(Qt::NoFocus);
    bar->show();
    // The bar is the connection's context object, so the connection ends when the bar is
    // destroyed.
    QObject::connect(bar, &QTabBar::currentChanged, bar,
                     qtw::Guarded<int>([this](int tab) { PageAccess::TabPicked(this, tab); }));
    SetBounds(0, 0, 289, 193);
}

TPageControl::~TPageControl()
{
    // Unlinking each sheet keeps a sheet destroyed later from calling RemovePage on this freed
    // control.
    for (TTabSheet* p : FPages) p->FPageControl = nullptr;
    FPages.clear();
}

void TPageControl::InsertPage(TTabSheet* page)
{
    FPages.push_back(page);
    page->FPageControl = this;
    const TRect r = DisplayRect();
    page->SetBounds(r.Left, r.Top, r.Width(), r.Height());
    // The first page inserted becomes active; every later one is hidden until chosen.
    if (!FActivePage) ShowPage(page);
    else ControlAccess::SetVisibleFlag(page, true), page->SetVisible(false);
    UpdateTabs();
}

// A page not in the list is ignored. If the active page is removed, the page that moved into its
// slot is shown, or the new last one. With pages A, B, C: removing active B shows C; removing
// active C shows B. While the control is being destroyed, nothing is shown and the tabs are left
// alone.
void TPageControl::RemovePage(TTabSheet* page)
{
    auto it = std::find(FPages.begin(), FPages.end(), page);
    if (it == FPages.end()) return;
    const int i = static_cast<int>(it - FPages.begin());
    FPages.erase(it);
    page->FPageControl = nullptr;
    if (FActivePage == page) {
        FActivePage = nullptr;
        if (!FPages.empty() && !IsDestroying()) ShowPage(FPages[static_cast<std::size_t>(std::min(i, PageCount() - 1))]);
    }
    if (!IsDestroying()) UpdateTabs();
}

void TPageControl::UpdateTabs()
{
    QTabBar* bar = PageAccess::Bar(this);
    {
        // The tabs are rebuilt from scratch, so the bar's current tab changes several times;
        // FSyncing keeps those changes from being taken as picks. It is cleared again before the
        // sheets are resized.
        rtl::TRestoreOnExit syncing(FSyncing, true);
        while (bar->count() > 0) bar->removeTab(0);
        int current = -1, n = 0;
        for (TTabSheet* p : FPages) {
            if (!p->TabVisible()) continue;
            bar->addTab(QString::fromStdString(p->Caption()));
            if (p == FActivePage) current = n;
            ++n;
        }
        // -1 leaves no tab current when the active page's tab is hidden.
        bar->setCurrentIndex(current);
        bar->setGeometry(2, 0, std::max(0, Width() - 4), bar->sizeHint().height());
    }
    const TRect r = DisplayRect();
    // Every sheet, not only the active one, gets the page area, since the bar's height may have
    // changed.
    for (TTabSheet* p : FPages) p->SetBounds(r.Left, r.Top, r.Width(), r.Height());
    Realign();
}

void TPageControl::ShowPage(TTabSheet* page)
{
    TTabSheet* old = FActivePage;
    // FActivePage is set before any show or hide handler runs, so a handler sees the new page as
    // active.
    FActivePage = page;
    // The sheets' show and hide handlers may free the control or a sheet;
    // a sheet freed while it shows hands the active page on itself.
    const rtl::TFreeWatch self(this), shown(page), left(old);
    if (page) {
        const TRect r = DisplayRect();
        page->SetBounds(r.Left, r.Top, r.Width(), r.Height());
        page->SetVisible(true);
        if (self.Gone()) return;
        if (!shown.Gone()) page->BringToFront();
    }
    // The old page is hidden only if a handler has not made it active again and it still stands.
    if (old && old != FActivePage && !left.Gone()) old->SetVisible(false);
    if (self.Gone()) return;
    ShowActiveTab();
}

// The bar's current tab is the active page's (none when its tab is hidden).
void TPageControl::ShowActiveTab()
{
    QTabBar* bar = PageAccess::Bar(this);
    rtl::TRestoreOnExit syncing(FSyncing, true);
    int n = 0, current = -1;
    for (TTabSheet* p : FPages) {
        if (!p->TabVisible()) continue;
        if (p == FActivePage) current = n;
        ++n;
    }
    bar->setCurrentIndex(current);
}

void TPageControl::SetActivePage(TTabSheet* page)
{
    // A page of another control is ignored. Null hides the active page and leaves no page active.
    // No OnChanging or OnChange fires here.
    if (page && page->FPageControl != this) return;
    ShowPage(page);
}

int TPageControl::ActivePageIndex() const { return FActivePage ? FActivePage->PageIndex() : -1; }

void TPageControl::SetActivePageIndex(int i)
{
    // An index out of range leaves no page active.
    SetActivePage(i >= 0 && i < PageCount() ? FPages[static_cast<std::size_t>(i)] : nullptr);
}

void TPageControl::SelectNextPage(bool goForward, bool checkTabVisible)
{
    if (FPages.empty()) return;
    const int n = PageCount();
    // With no active page, the walk starts from page 0, so page 0 is reached last.
    int i = std::max(0, ActivePageIndex());
    for (int k = 0; k < n; ++k) {
        // Adding n-1 modulo n steps back by one: with 4 pages, backward from 0 gives 3. At most n
        // steps are taken, and landing back on the active page changes nothing.
        i = (i + (goForward ? 1 : n - 1)) % n;
        TTabSheet* p = FPages[static_cast<std::size_t>(i)];
        if (checkTabVisible && !p->TabVisible()) continue;
        // Hidden-tab sheets are skipped only when checkTabVisible is set, and the same flag tells
        // ChangeTo to require a visible tab.
        if (p != FActivePage) PageAccess::ChangeTo(this, p, checkTabVisible);
        return;
    }
}

TRect TPageControl::DisplayRect() const
{
    QTabBar* bar = PageAccess::Bar(this);
    const int th = bar ? bar->sizeHint().height() : 20;
    // The page area lies under the tab bar with a 4-pixel margin; the max calls keep it from
    // turning inside out on a tiny control. A 300x200 control with a 24-pixel bar gives Rect(4,
    // 26, 296, 196). The height 20 stands in only when no bar is found.
    return Rect(4, th + 2, std::max(4, Width() - 4), std::max(th + 2, Height() - 4));
}

int TPageControl::IndexOfTabAt(int x, int y) const
{
    QTabBar* bar = PageAccess::Bar(this);
    // x and y are in the control's client coordinates. The result is a bar tab number, counting
    // only visible tabs, or -1 over no tab.
    return bar->tabAt(bar->mapFrom(ControlAccess::Widget(this), QPoint(x, y)));
}

// Controls aligned inside the page control fill the page area, not the strip of tabs.
void TPageControl::AdjustClientRect(TRect& rect) { rect = DisplayRect(); }

bool TPageControl::CanChange()
{
    bool allow = true;
    // allow starts true, so with no handler every change is allowed. The handler is copied before
    // the call, as in the status bar.
    if (const auto handler = OnChanging) handler(this, allow);
    return allow;
}

void TPageControl::Change()
{
    if (const auto handler = OnChange) handler(this);
}

void TPageControl::Dispatch(TMessage& m)
{
    const rtl::TFreeWatch self(this);   // the base may fire a handler that frees the control
    switch (m.Msg) {
    case WM_SIZE:
        // The base runs first, then the bar and the active page follow the new size; other pages
        // are resized when they are shown.
        TWinControl::Dispatch(m);
        if (self.Freed()) return;
        if (QTabBar* bar = PageAccess::Bar(this)) bar->setGeometry(2, 0, std::max(0, Width() - 4), bar->sizeHint().height());
        if (FActivePage) {
            const TRect r = DisplayRect();
            FActivePage->SetBounds(r.Left, r.Top, r.Width(), r.Height());
        }
        return;
    case WM_PAINT:
        // WParam carries the canvas to paint on; with none, only the base runs.
        if (auto* c = reinterpret_cast<TCanvas*>(m.WParam)) {
            // The control is opaque: it paints all of itself, the strip
            // beside the tabs and the ring around the page included.
            c->Brush()->SetStyle(TBrushStyle::bsSolid);
            c->Brush()->SetColor(Color());
            c->FillRect(ClientRect());
            TRect r = DisplayRect();
            // The raised ring sits 2 pixels outside the page area.
            InflateRect(r, 2, 2);
            c->Frame3D(r, clBtnHighlight, clBtnShadow, 1);
        }
        TWinControl::Dispatch(m);
        return;
    case CM_DIALOGKEY:
        // Ctrl+Tab moves forward and Ctrl+Shift+Tab back, only while the control has focus; Result
        // 1 marks the key as used.
        if (m.WParam == VK_TAB && GetShiftState().Contains(TShiftStateItem::ssCtrl) && Focused()) {
            SelectNextPage(!GetShiftState().Contains(TShiftStateItem::ssShift));
            m.Result = 1;
            return;
        }
        break;
    default:
        break;
    }
    TWinControl::Dispatch(m);
}

// ------------------------------------------------------------ progress bar

TProgressBar::TProgressBar(rtl::TComponent* owner) : TWinControl(owner, TWindowKind::wkProgressBar)
{
    // The control was created as a progress-bar window, which is what makes this cast hold; the
    // bar shows no percentage text.
    auto* pb = static_cast<QProgressBar*>(ControlAccess::Widget(this));
    pb->setTextVisible(false);
    Sync();
    SetBounds(0, 0, 150, 17);
}

void TProgressBar::Sync()
{
    auto* pb = static_cast<QProgressBar*>(ControlAccess::Widget(this));
    pb->setRange(FMin, FMax);
    pb->setValue(FPosition);
}

// Raising Min lifts the position to it, and lowering Max pulls the position down.
void TProgressBar::SetMin(int v) { FMin = v; FPosition = std::max(FPosition, v); Sync(); }
void TProgressBar::SetMax(int v) { FMax = v; FPosition = std::min(FPosition, v); Sync(); }
// Using max(FMin, FMax) as the upper bound keeps std::clamp's bounds ordered when Max is below
// Min; the position is then FMin.
void TProgressBar::SetPosition(int v) { FPosition = std::clamp(v, FMin, std::max(FMin, FMax)); Sync(); }

void TProgressBar::StepIt()
{
    int p = FPosition + FStep;
    // With range 0..100, step 10 and position 95: p is 105, which wraps to 0 + (105 - 100 - 1) =
    // 4. There is no wrap at the bottom for a negative step; SetPosition clamps it.
    if (p > FMax) p = FMin + (p - FMax - 1);   // wraps round as the native bar does
    SetPosition(p);
}

void TProgressBar::SetVertical(bool v)
{
    FVertical = v;
    static_cast<QProgressBar*>(ControlAccess::Widget(this))->setOrientation(v ? Qt::Vertical : Qt::Horizontal);
}

// ----------------------------------------------------------------- tool bar

TToolButton::TToolButton(rtl::TComponent* owner) : TGraphicControl(owner)
{
    FControlStyle = {TControlStyleItem::csCaptureMouse, TControlStyleItem::csClickEvents,
                     TControlStyleItem::csSetCaption, TControlStyleItem::csActionClient};
    // Default size of one button: 23x22.
    SetBounds(0, 0, 23, 22);
}

// Null when the parent is not a tool bar; the button then paints flat and with no images.
TToolBar* TToolButton::Bar() const { return dynamic_cast<TToolBar*>(FParent); }

void TToolButton::SetParent(TWinControl* parent)
{
    TGraphicControl::SetParent(parent);
    // Only the new parent is re-laid out.
    if (TToolBar* b = Bar()) b->Realign();
}

void TToolButton::SetStyle(TToolButtonStyle s)
{
    FStyle = s;
    if (TToolBar* b = Bar()) b->Realign();
    Invalidate();
}

void TToolButton::SetDown(bool v)
{
    if (FDown == v) return;
    FDown = v;
    // Pressing a grouped button releases the other grouped check buttons among its siblings. Each
    // released button changes nothing further, and an unchanged value returns at once, so this
    // does not recurse on and on.
    if (v && FGrouped && FParent) {
        for (int i = 0; i < FParent->ControlCount(); ++i)
            if (auto* t = dynamic_cast<TToolButton*>(FParent->Controls(i)))
                if (t != this && t->FGrouped && t->FStyle == TToolButtonStyle::tbsCheck) t->SetDown(false);
    }
    Invalidate();
}

void TToolButton::Click()
{
    // Separators and dividers take no clicks at all.
    if (FStyle == TToolButtonStyle::tbsSeparator || FStyle == TToolButtonStyle::tbsDivider) return;
    if (FStyle == TToolButtonStyle::tbsCheck && !Action()) {
        // A check button without an action toggles itself, but a grouped one stays down unless
        // AllowAllUp is set.
        if (!FDown) SetDown(true);
        else if (!FGrouped || FAllowAllUp) SetDown(false);
    }
    // The click's handler may free the button (and the bar and window with it).
    const rtl::TFreeWatch self(this);
    TGraphicControl::Click();
    if (self.Gone()) return;
    // The drop-down menu opens under the button's left edge only when neither OnClick nor an
    // action handles the click.
    if (FDropdownMenu && !OnClick && !Action()) {
        const TPoint p = ClientToScreen({0, Height()});
        FDropdownMenu->SetPopupComponent(this);
        FDropdownMenu->Popup(p.X, p.Y);
    }
}

void TToolButton::ActionChange(TBasicAction* sender, bool checkDefaults)
{
    TGraphicControl::ActionChange(sender, checkDefaults);
    if (auto* a = dynamic_cast<TCustomAction*>(sender)) {
        FImageIndex = a->ImageIndex();
        // FDown is set directly, so the other grouped buttons are not released here. A checked or
        // auto-check action makes the button a check button, and it is never turned back.
        FDown = a->Checked();
        if (a->Checked() || a->AutoCheck()) FStyle = TToolButtonStyle::tbsCheck;
        if (!a->Hint().empty()) SetShowHint(true);
        Invalidate();
        if (TToolBar* b = Bar()) b->Realign();
    }
}

void TToolButton::MouseDown(TMouseButton button, TShiftState shift, int x, int y)
{
    // Only a left press on an enabled button draws the button pushed in.
    if (button == TMouseButton::mbLeft && Enabled()) {
        FPressed = true;
        Invalidate();
    }
    TGraphicControl::MouseDown(button, shift, x, y);
}

void TToolButton::MouseUp(TMouseButton button, TShiftState shift, int x, int y)
{
    if (FPressed) {
        FPressed = false;
        Invalidate();
    }
    TGraphicControl::MouseUp(button, shift, x, y);
}

void TToolButton::Dispatch(TMessage& m)
{
    if (m.Msg == CM_MOUSEENTER || m.Msg == CM_MOUSELEAVE) {
        // The button is hot only while the mouse is over it and it is enabled.
        FHot = m.Msg == CM_MOUSEENTER && Enabled();
        Invalidate();
    }
    TGraphicControl::Dispatch(m);
}

void TToolButton::Paint()
{
    TCanvas* c = Canvas();
    TRect r = ClientRect();
    if (FStyle == TToolButtonStyle::tbsSeparator) return;
    if (FStyle == TToolButtonStyle::tbsDivider) {
        // A divider is a 2-pixel groove down the middle of the button.
        TRect d = Rect(r.Width() / 2 - 1, 2, r.Width() / 2 + 1, r.Height() - 2);
        c->Frame3D(d, clBtnShadow, clBtnHighlight, 1);
        return;
    }
    TToolBar* bar = Bar();
    const bool flat = !bar || bar->Flat();
    // A button that is down or pressed looks sunken; otherwise a raised frame shows when it is hot
    // or the bar is not flat.
    if (FDown || FPressed) c->Frame3D(r, clBtnShadow, clBtnHighlight, 1);
    else if (FHot || !flat) c->Frame3D(r, clBtnHighlight, clBtnShadow, 1);
    if (FDown && !FPressed) {
        c->Brush()->SetColor(clBtnHighlight);
        c->FillRect(r);
    }
    // A pushed-in button draws its image and text one pixel down and to the right.
    const int off = FPressed || FDown ? 1 : 0;
    TImageList* il = bar ? bar->Images() : nullptr;
    int textTop = 2;
    if (il && FImageIndex >= 0) {
        const int x = (Width() - il->Width()) / 2 + off;
        // With captions, the image sits near the top so the text fits under it; otherwise it is
        // centred.
        const int y = (bar && bar->ShowCaptions() ? 3 : (Height() - il->Height()) / 2) + off;
        il->Draw(c, x, y, FImageIndex, Enabled());
        textTop = y + il->Height() + 1;
    }
    if (bar && bar->ShowCaptions()) {
        c->SetFont(Font());
        c->Brush()->SetStyle(TBrushStyle::bsClear);
        if (!Enabled()) c->Font()->SetColor(clGrayText);
        TRect t = Rect(0, textTop + off, Width(), Height());
        // The bar takes no Alt letters (the menus carry them): an "&" of the
        // caption shows no underline.
        c->DrawText(Caption(), t, DT_CENTER | DT_SINGLELINE | DT_HIDEPREFIX);
    }
}

TToolBar::TToolBar(rtl::TComponent* owner) : TCustomControl(owner)
{
    FControlStyle = {TControlStyleItem::csAcceptsControls, TControlStyleItem::csCaptureMouse,
                     TControlStyleItem::csClickEvents, TControlStyleItem::csDoubleClicks,
                     TControlStyleItem::csMenuEvents, TControlStyleItem::csSetCaption};
    // Defaults to a 150x29 bar docked along the top of its parent.
    SetBounds(0, 0, 150, 29);
    SetAlign(TAlign::alTop);
}

int TToolBar::ButtonCount() const
{
    int n = 0;
    for (int i = 0; i < ControlCount(); ++i) n += dynamic_cast<TToolButton*>(Controls(i)) != nullptr;
    return n;
}

TToolButton* TToolBar::Buttons(int index) const
{
    // Only tool buttons are counted, so a button's index can differ from its index among all
    // controls; an index past the last button gives null.
    int n = 0;
    for (int i = 0; i < ControlCount(); ++i)
        if (auto* b = dynamic_cast<TToolButton*>(Controls(i)))
            if (n++ == index) return b;
    return nullptr;
}

TToolButton* TToolBar::AddActionButton(TBasicAction* action)
{
    // A null action adds a separator instead.
    if (!action) return AddSeparator();
    // The button's owner is the bar's owner, not the bar.
    auto* b = new TToolButton(Owner());
    b->SetParent(this);
    b->SetAction(action);
    Realign();
    return b;
}

TToolButton* TToolBar::AddSeparator()
{
    auto* b = new TToolButton(Owner());
    // The style is set before the parent so the layout triggered by SetParent already gives it
    // separator width.
    b->SetStyle(TToolButtonStyle::tbsSeparator);
    b->SetParent(this);
    Realign();
    return b;
}

void TToolBar::AlignControls(TControl* control, TRect& rect)
{
    int x = rect.Left + 2;
    int y = rect.Top + 2;
    int rows = 1;
    // A 1x1 bitmap serves only to measure text in the bar's font.
    TBitmap probe(1, 1);
    probe.Canvas()->SetFont(Font());
    int h = FButtonHeight;
    // With captions, each row is tall enough for the image plus 4 pixels and a line of text plus 4
    // pixels.
    if (FShowCaptions) h = std::max(h, (FImages ? FImages->Height() + 4 : 0) + probe.Canvas()->TextHeight("Ag") + 4);
    for (int i = 0; i < ControlCount(); ++i) {
        TControl* c = Controls(i);
        if (!c->Visible()) continue;
        auto* b = dynamic_cast<TToolButton*>(c);
        int w = c->Width();
        if (b) {
            if (b->Style() == TToolButtonStyle::tbsSeparator || b->Style() == TToolButtonStyle::tbsDivider) w = 8;
            else {
                w = FButtonWidth;
                if (FShowCaptions) w = std::max(w, probe.Canvas()->TextWidth(StripHotkey(b->Caption())) + 8);
            }
        }
        // Wrap before a control that would cross the right edge (a
        // separator at the end of a row is simply left there).
        const bool separator = b && (b->Style() == TToolButtonStyle::tbsSeparator ||
                                     b->Style() == TToolButtonStyle::tbsDivider);
        // A control wraps when it is not the first in its row, would cross the right edge less 2,
        // and the area has some width. With Left 0, Right 100 and 23-wide buttons, buttons go at x
        // 2, 25, 48 and 71; the next at 94 would end at 117, past 98, so it starts row 2.
        if (!separator && x > rect.Left + 2 && x + w > rect.Right - 2 && rect.Right > rect.Left) {
            x = rect.Left + 2;
            y += h;
            ++rows;
        }
        if (b) b->SetBounds(x, y, w, h);
        else c->SetBounds(x, y, c->Width(), c->Height());
        x += w;
    }
    (void)control;
    FRowCount = rows;
    const int extra = (rows - 1) * h;
    if (extra != FWrapExtra) {
        // FWrapExtra is the height added for rows past the first, so Height minus it is the bar's
        // one-row height. With base 29 and h 22, two rows make 51 and a return to one row gives 29
        // again. Only a change in the extra resizes the bar.
        const int base = Height() - FWrapExtra;
        FWrapExtra = extra;
        SetHeight(base + extra);
    }
}

void TToolBar::Paint()
{
    // Only the background is painted; each button paints itself.
    TCanvas* c = Canvas();
    c->Brush()->SetColor(Color());
    c->FillRect(ClientRect());
}

} // namespace gui
