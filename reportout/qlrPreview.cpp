// The preview control: layout and zoom, navigation, the progress calls of
// a report run, the report commands and the keys.

#include "reportout/qlrPreview.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <vector>

#include "platform/gui/Dialogs.h"
#include "platform/gui/Forms.h"
#include "platform/gui/Messages.h"
#include "platform/rtl/Files.h"
#include "report/qlrClassPages.h"
#include "report/qlrPreviewPages.h"
#include "report/qlrRes.h"
#include "report/qlrUtils.h"
#include "reportout/qlrFileDialogs.h"
#include "reportout/qlrPageSettings.h"
#include "reportout/qlrPreviewForm.h"
#include "reportout/qlrReportDialogs.h"
#include "platform/rtl/ScopeGuard.h"
#include "platform/rtl/Destruction.h"

namespace qlr {

namespace {

constexpr int LayoutGap = 26;

// A zoom from a caller or the report's settings as the preview takes it:
// none at all (NaN) leaves the current one, the smallest is a quarter.
long double TakenZoom(long double value, long double current)
{
    return std::isnan(value) ? current : std::max(value, 0.25L);
}

uint32_t SteadyTicks()
{
    using namespace std::chrono;
    return static_cast<uint32_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

// The report's prepared pages as the workspaces draw them.
class TPreparedPages : public IqlrWorkspacePages {
public:
    explicit TPreparedPages(TqlrPreview* preview) : FPreview(preview) {}
    int Count() override { return Pages() ? Pages()->GetCount() : 0; }
    void DrawPage(int index, gui::TCanvas* canvas, long double scaleX, long double scaleY, int offsetX,
                  int offsetY) override
    {
        if (Pages()) Pages()->DrawPage(index, canvas, scaleX, scaleY, offsetX, offsetY);
    }
    void ObjectOver(int index, int x, int y, gui::TMouseButton button, gui::TShiftState shift, long double scale,
                    int offsetX, int offsetY, bool click, gui::TCursor& cursor, bool dbClick) override
    {
        if (!Pages()) return;
        int c = cursor;
        Pages()->ObjectOver(index, x, y, button, shift, scale, offsetX, offsetY, click, c, dbClick);
        cursor = static_cast<gui::TCursor>(c);
    }
    bool PageTopMargin(int index, long double& topMargin) override
    {
        if (!Pages() || index < 0 || index >= Pages()->GetCount()) return false;
        TqlrReportPage* page = Pages()->GetPage(index);
        if (!page) return false;
        topMargin = page->TopMargin();
        return true;
    }

private:
    TqlrCustomPreviewPages* Pages() const { return FPreview->PreviewPages; }
    TqlrPreview* FPreview;
};

} // namespace

std::function<uint32_t()> TqlrPreview::TickCount = SteadyTicks;

TqlrPreview::TqlrPreview(rtl::TComponent* owner) : gui::TCustomControl(owner)
{
    SetBounds(0, 0, 100, 100);
    FPages = std::make_unique<TPreparedPages>(this);

    FOutlinePopup = new gui::TPopupMenu(this);
    FOutlinePopup->SetImages(&GetResources().GetPreviewButtonImages());
    auto* collapse = new gui::TMenuItem(this);
    collapse->SetCaption(GetResources().Get("601"));
    collapse->SetImageIndex(13);
    collapse->OnClick = [this](rtl::TObject*) {
        FOutlineTree->FullCollapse();
        if (FWorkspace->CanFocus()) FWorkspace->SetFocus();
    };
    auto* expand = new gui::TMenuItem(this);
    expand->SetCaption(GetResources().Get("600"));
    expand->SetImageIndex(14);
    expand->OnClick = [this](rtl::TObject*) {
        FOutlineTree->FullExpand();
        if (FOutlineTree->Count() > 0) FOutlineTree->SetTopItem(FOutlineTree->Item(0));
        if (FWorkspace->CanFocus()) FWorkspace->SetFocus();
    };
    FOutlinePopup->Items()->Add(collapse);
    FOutlinePopup->Items()->Add(expand);

    FOutlineTree = new gui::TTreeView(this);
    FOutlineTree->SetParent(this);
    FOutlineTree->SetAlign(gui::TAlign::alLeft);
    FOutlineTree->SetWidth(FOutlineWidth);
    FOutlineTree->SetVisible(false);
    FOutlineTree->SetPopupMenu(FOutlinePopup);
    FOutlineTree->OnClick = [this](rtl::TObject*) {
        if (gui::TTreeNode* n = FOutlineTree->Selected()) {
            // The scroll's page change may free this control.
            const rtl::TFreeWatch self(this);
            SetPosition(n->ImageIndex, n->StateIndex);
            if (!self.Gone() && CanFocus()) SetFocus();
        }
    };

    FThumbnail = new TqlrPreviewWorkspace(this);
    FThumbnail->SetParent(this);
    FThumbnail->SetAlign(gui::TAlign::alLeft);
    FThumbnail->SetVisible(false);
    FThumbnail->SetIsThumbnail(true);
    FThumbnail->SetZoom(0.1L);
    FThumbnail->SetWidth(FOutlineWidth);
    FThumbnail->SetPreviewPages(FPages.get());
    FThumbnail->OnPageNoChange = [this](int n) { SetPageNo(n); };

    FSplitter = new gui::TSplitter(this);
    FSplitter->SetParent(this);
    FSplitter->SetAlign(gui::TAlign::alLeft);
    FSplitter->SetLeft(FOutlineWidth + 1);
    FSplitter->SetVisible(false);
    FSplitter->OnMoved = [this](rtl::TObject*) { RelayoutPages(); };

    FWorkspace = new TqlrPreviewWorkspace(this);
    FWorkspace->SetParent(this);
    FWorkspace->SetAlign(gui::TAlign::alClient);
    FWorkspace->SetPreviewPages(FPages.get());
    FWorkspace->OnPageNoChange = [this](int n) {
        if (!FKeepingPage) SetPageNo(n);
    };
    FWorkspace->OnPreviewDblClick = [this](rtl::TObject*) {
        if (FPreviewForm && FPreviewForm->FullScreen()) FPreviewForm->SwitchToFullScreen();
        if (const auto handler = OnDblClick) handler(this);
    };
    FWorkspace->OnPreviewClick = [this](rtl::TObject*) {
        if (const auto handler = OnClick) handler(this);
    };

    FMessagePanel = new gui::TPanel(this);
    FMessagePanel->SetParent(this);
    FMessagePanel->SetVisible(false);
    FMessagePanel->SetBounds(0, 0, 260, 75);
    FMessageLabel = new gui::TLabel(this);
    FMessageLabel->SetParent(FMessagePanel);
    FMessageLabel->SetAutoSize(false);
    FMessageLabel->SetAlignment(gui::TAlignment::taCenter);
    FMessageLabel->SetBounds(4, 20, 255, 20);
    FCancelB = new gui::TButton(this);
    FCancelB->SetParent(FMessagePanel);
    FCancelB->SetBounds(92, 44, 75, 25);
    FCancelB->SetVisible(false);
    FCancelB->SetCaption(GetResources().Get("clCancel"));
    FCancelB->OnClick = [this](rtl::TObject*) {
        if (Report) Report->SetTerminated(true);
    };
    SetTabStop(true);
}

TqlrPreview::~TqlrPreview()
{
    if (Report) Report->PreviewGone(this);
    FWorkspace->SetPreviewPages(nullptr);
    FThumbnail->SetPreviewPages(nullptr);
}

bool TqlrPreview::HasButton(TqlrPreviewButton b) const
{
    return Report && Report->PreviewOptions()->Buttons.Contains(b);
}

int TqlrPreview::PageCount() { return PreviewPages ? PreviewPages->GetCount() : 0; }

int TqlrPreview::LayoutWidth() const
{
    return FWorkspace->Width() - FWorkspace->VertScrollBar()->Width() - LayoutGap;
}

bool TqlrPreview::LayOutInView(TqlrPreviewWorkspace* ws)
{
    // Laid out beside the vertical bar first; when the pages fit the height
    // and the bar hides, again in the whole width, so that they are centred
    // in what the view shows.
    const rtl::TFreeWatch self(this);
    ws->LayOutPages(ws->Width() - ws->VertScrollBar()->Width() - LayoutGap);
    ws->UpdateScrollRanges();
    if (self.Gone()) return false;
    if (ws->VertScrollBar()->Visible()) return true;
    ws->LayOutPages(ws->Width() - LayoutGap);
    ws->UpdateScrollRanges();
    return !self.Gone();
}

// ------------------------------------------------------------------ Init

void TqlrPreview::Init()
{
    TqlrTextSearch& s = TextSearch();
    s.Found = false;
    s.LastFoundRecord = -1;
    FWorkspace->SearchPage = 0;
    FAllowF3 = false;
    FWorkspace->SetDoubleBuffered(true);
    // The panels' new sizes scroll the workspace, which may reach a caller's
    // OnPageChanged.
    const rtl::TFreeWatch self(this);
    if (Report) {
        TqlrPreviewOptions* o = Report->PreviewOptions();
        SetOutlineWidth(o->OutlineWidth);
        if (!self.Gone()) SetOutlineVisible(o->OutlineVisible);
        if (!self.Gone()) SetThumbnailVisible(o->ThumbnailVisible);
        if (self.Gone()) return;
        FZoomMode = o->ZoomMode;
        FZoom = TakenZoom(o->Zoom, FZoom);
    }
    if (!Relayout()) return;
    RebuildOutlineTree();
    First();
}

// ------------------------------------------------------------------ view

void TqlrPreview::SetPageNo(int value) { GoToPage(value); }

bool TqlrPreview::GoToPage(int value)
{
    const int old = FPageNo;
    value = std::max(value, 1);
    value = std::min(value, PageCount());
    FPageNo = value;
    FWorkspace->SetPageNo(value);
    FThumbnail->SetPageNo(value);
    if (old != value) {
        FWorkspace->PaintPageArea(true);
        FThumbnail->PaintPageArea(true);
        FWorkspace->Invalidate();
        FThumbnail->Invalidate();
    }
    // The page named stays current after its own scroll: a view scrolled as
    // far as it goes may show the page above it at its top (Last on a short
    // last row), and that is not followed.  The scroll's handlers may free
    // this control.
    const rtl::TFreeWatch self(this);
    {
        const rtl::TRestoreWhileThere scrolling(self, FKeepingPage, true);
        FWorkspace->ScrollToPage(value);
    }
    if (self.Gone()) return false;
    if (FThumbnail->Visible()) FThumbnail->ScrollToPage(value);
    return !self.Gone() && PageChanged();
}

bool TqlrPreview::PageChanged()
{
    // The form shows the page before the caller hears of it: a handler that
    // raises leaves the page number, its box and the status line agreeing.
    if (FPreviewForm) FPreviewForm->PageChanged(FPageNo);
    if (!OnPageChanged) return true;
    const rtl::TFreeWatch self(this);
    if (const auto handler = OnPageChanged) handler(this, FPageNo);
    return !self.Gone();
}

void TqlrPreview::SetPosition(int pageN, int top)
{
    pageN = std::min(pageN, PageCount());
    pageN = std::max(pageN, 1);
    FWorkspace->ScrollToPosition(pageN, top);
}

void TqlrPreview::SetZoom(long double value)
{
    if (std::isnan(value)) return;
    FZoom = TakenZoom(value, FZoom);
    FZoomMode = TqlrZoomMode::zmDefault;
    RelayoutPages();
}

void TqlrPreview::SetZoomMode(TqlrZoomMode value)
{
    FZoomMode = value;
    RelayoutPages();
}

void TqlrPreview::ShowPanel(gui::TControl* panel, bool value)
{
    const bool changed = panel->Visible() != value;
    gui::TControl* other = panel == FOutlineTree ? static_cast<gui::TControl*>(FThumbnail) : FOutlineTree;
    // A panel shown or hidden resizes the workspace, whose scroll may reach
    // a caller's OnPageChanged.
    const rtl::TFreeWatch self(this);
    if (value) other->SetVisible(false);
    if (self.Gone()) return;
    FSplitter->SetVisible(value || other->Visible());
    if (value && Report && Report->PreviewOptions()->RTLPreview) panel->SetLeft(Width());
    panel->SetVisible(value);
    if (self.Gone()) return;
    // The bar stays right of the panel it resizes.
    if (value) FSplitter->SetLeft(panel->Left() + panel->Width() + 1);
    if (FPreviewForm) FPreviewForm->PanelsChanged();
    if (changed) Relayout();
}

void TqlrPreview::SetOutlineVisible(bool value) { ShowPanel(FOutlineTree, value); }

void TqlrPreview::SetThumbnailVisible(bool value)
{
    const rtl::TFreeWatch self(this);
    ShowPanel(FThumbnail, value);
    if (value && !self.Gone()) {
        FThumbnail->SetHorzPosition(FThumbnail->HorzPosition());
        FThumbnail->SetVertPosition(FThumbnail->VertPosition());
    }
}

void TqlrPreview::SetOutlineWidth(int value)
{
    FOutlineWidth = value;
    // A panel's new width resizes the workspace, whose scroll may reach a
    // caller's OnPageChanged.
    const rtl::TFreeWatch self(this);
    FOutlineTree->SetWidth(value);
    if (!self.Gone()) FThumbnail->SetWidth(value);
}

void TqlrPreview::ShowMessage(const std::string& text)
{
    FMessagePanel->SetBounds((Width() - 260) / 2, (Height() - 75) / 3, 260, 75);
    FMessageLabel->SetCaption(text);
    FMessagePanel->SetVisible(true);
    FMessagePanel->BringToFront();
    FMessagePanel->Update();
}

void TqlrPreview::HideMessage()
{
    FMessagePanel->SetVisible(false);
    FCancelB->SetVisible(false);
}

void TqlrPreview::MouseWheelScroll(int delta, bool horz, bool zoom)
{
    if (delta == 0) return;
    const int sign = delta > 0 ? 1 : -1;
    if (zoom) {
        long double z = FZoom + sign * 0.1L;
        if (z < 0.3L) z = 0.3L;
        SetZoom(z);
        return;
    }
    if (horz)
        FWorkspace->SetHorzPosition(FWorkspace->HorzPosition() - sign * 20);
    else
        FWorkspace->SetVertPosition(FWorkspace->VertPosition() - sign * 20);
}

// The largest zoom whose layout the workspace's pixel positions and scroll
// ranges still hold: all pages in one row or one column stay below 2^30
// pixels (a larger zoom would wrap the positions round, and "Last" would
// land on the first page).
long double TqlrPreview::LargestZoom()
{
    long double width = 0, height = 0;
    for (int i = 0, count = PageCount(); i < count; ++i) {
        const gui::TPoint s = PreviewPages->GetPageSize(i);
        width += std::max(s.X, 1) + LayoutGap;
        height += std::max(s.Y, 1) + LayoutGap;
    }
    return static_cast<long double>(1 << 30) / std::max({width, height, 1.0L});
}

void TqlrPreview::RelayoutPages() { Relayout(); }

// The pages laid out anew (a zoom, a resize, a panel shown or hidden) keep
// the current page: the view's scroll ranges and positions change, which
// is no scroll of the user's.  A view that moved is told as a scroll is:
// OnPageChanged, with the page kept.
bool TqlrPreview::Relayout()
{
    if (FLocked || PageCount() == 0) return true;
    const int top = FWorkspace->VertPosition();
    {
        const rtl::TFreeWatch self(this);
        const rtl::TRestoreWhileThere keeping(self, FKeepingPage, true);
        if (!LayOutPages() || !ShowCurrentPage()) return false;
    }
    return FWorkspace->VertPosition() == top || PageChanged();
}

bool TqlrPreview::LayOutPages()
{
    FAllowF3 = false;
    FWorkspace->ResetCachedPage();
    const gui::TPoint size = PreviewPages->GetPageSize(FPageNo - 1);
    if (size.Y == 0) return true;
    const int sbw = FWorkspace->VertScrollBar()->Width();
    if (FZoomMode == TqlrZoomMode::zmWholePage) {
        if (static_cast<long double>(size.Y) / std::max(1, ClientHeight()) >=
            static_cast<long double>(size.X) / std::max(1, ClientWidth()))
            FZoom = static_cast<long double>(FWorkspace->Height() - LayoutGap) / size.Y;
        else
            FZoom = static_cast<long double>(FWorkspace->Width() - sbw - LayoutGap) / size.X;
    } else if (FZoomMode == TqlrZoomMode::zmPageWidth) {
        FZoom = static_cast<long double>(FWorkspace->Width() - sbw - LayoutGap) / size.X;
    }
    FZoom = std::min(FZoom, LargestZoom());
    FThumbnail->SetDoubleBuffered(true);
    FWorkspace->SetZoom(FZoom);
    FThumbnail->SetZoom(0.1L);
    FWorkspace->ResetPageList();
    FThumbnail->ResetPageList();
    const int count = PageCount();
    for (int i = 0; i < count; ++i) {
        const gui::TPoint s = PreviewPages->GetPageSize(i);
        FWorkspace->AddPageItem(s.X, s.Y);
        if (!FRunning) FThumbnail->AddPageItem(s.X, s.Y);
    }
    if (!LayOutInView(FWorkspace)) return false;
    if (!FRunning) {
        if (!LayOutInView(FThumbnail)) return false;
    } else {
        FThumbnail->UpdateScrollRanges();
    }
    // The positions taken again scroll the workspace, whose handlers may
    // free this control.
    const rtl::TFreeWatch self(this);
    FWorkspace->SetHorzPosition(FWorkspace->HorzPosition());
    FWorkspace->SetVertPosition(FWorkspace->VertPosition());
    if (self.Gone()) return false;
    if (!FRefreshing) {
        FWorkspace->Invalidate();
        FThumbnail->Invalidate();
    }
    if (FPreviewForm) FPreviewForm->ZoomChanged();
    FThumbnail->SetDoubleBuffered(false);
    return true;
}

// The current page in view after a layout: whole in the whole-page zoom,
// else scrolled to when none of it is in view (a view scrolled as far as
// it goes shows as much of it as it can).
bool TqlrPreview::ShowCurrentPage()
{
    const rtl::TFreeWatch self(this);
    if (FZoomMode == TqlrZoomMode::zmWholePage)
        SetPosition(FPageNo, 0);
    else if (!FWorkspace->ShowsPage(FPageNo))
        FWorkspace->ScrollToPage(FPageNo);
    return !self.Gone();
}

void TqlrPreview::RebuildOutlineTree()
{
    FOutlineTree->BeginUpdate();
    auto updated = rtl::OnScopeExitCallingOut([this] { FOutlineTree->EndUpdate(); });
    FOutlineTree->Clear();
    if (PreviewPages && PreviewPages->Outline()) {
        AddOutlineNodes(PreviewPages->Outline());
        if (Report && Report->PreviewOptions()->OutlineExpand) FOutlineTree->FullExpand();
    }
    updated.Run();
    if (FOutlineTree->Count() > 0) FOutlineTree->SetTopItem(FOutlineTree->Item(0));
}

// The outline's nodes as tree nodes, walked through the outline's current
// node, to the depth an outline may be built (an outline's document can be
// built deeper by hand).  The walk keeps one frame a level on the heap.
void TqlrPreview::AddOutlineNodes(TqlrCustomOutline* outline)
{
    struct Level {
        gui::TTreeNode* node;
        int next;
        int count;
    };
    outline->LevelRoot();
    std::vector<Level> levels{{nullptr, 0, outline->GetCount()}};
    while (!levels.empty()) {
        if (levels.back().next == levels.back().count) {
            levels.pop_back();
            if (!levels.empty()) outline->LevelUp();
            continue;
        }
        const int i = levels.back().next++;
        std::string text;
        int page = 0, top = 0;
        outline->GetItem(i, text, page, top);
        gui::TTreeNode* node = FOutlineTree->AddChild(levels.back().node, text);
        node->ImageIndex = page + 1;
        node->StateIndex = top;
        if (static_cast<int>(levels.size()) >= kOutlineMaxDepth) continue;
        outline->LevelDown(i);
        levels.push_back({node, 0, outline->GetCount()});
    }
}

// ------------------------------------------------------------------ lock

void TqlrPreview::Lock()
{
    FLocked = true;
    FWorkspace->SetLocked(true);
    FThumbnail->SetLocked(true);
}

void TqlrPreview::Unlock() { UnlockView(); }

bool TqlrPreview::UnlockView()
{
    HideMessage();
    FLocked = false;
    FWorkspace->SetLocked(false);
    FThumbnail->SetLocked(false);
    if (!Relayout()) return false;
    FWorkspace->Invalidate();
    FThumbnail->Invalidate();
    return true;
}

void TqlrPreview::Invalidate()
{
    gui::TCustomControl::Invalidate();
    if (FWorkspace) FWorkspace->Invalidate();
    if (FThumbnail) FThumbnail->Invalidate();
}

// A failed preparation unlocks too, so that the preview does not stay
// blank and deaf to the mouse; the failure propagates.
bool TqlrPreview::Running() const { return FRunning || (Report && Report->RunningOperation()); }

bool TqlrPreview::RefusedWhileRunning(const char* what)
{
    if (!Running()) return false;
    const char* operation = Report && Report->RunningOperation() ? Report->RunningOperation() : "prepared";
    const std::string message =
        std::string("The report is being ") + operation + ": the preview cannot " + what + " until that ends.";
    // pump: the caller returns right after the box
    if (Report) Report->TellRefusal(message);
    else ReportErrorHandler(nullptr, message);
    return true;
}

void TqlrPreview::RefreshReport()
{
    // A refresh asked for while the pages come in (a drill-down click let
    // through by the run) would rebuild them under the run.
    if (!Report || RefusedWhileRunning("refresh the report")) return;
    const int hPos = FWorkspace->HorzPosition(), vPos = FWorkspace->VertPosition();
    const int pageNo = FPageNo;
    Lock();
    FRefreshing = true;
    bool ok = false;
    // The run's handlers may free this control or the window holding it
    // (deleted, or released and freed at the run's pump).
    const rtl::TFreeWatch self(this);
    try {
        ok = Report->PrepareReport(true);
    } catch (...) {
        if (!self.Gone()) {
            FRefreshing = false;
            Unlock();
        }
        throw;
    }
    if (!self.Gone()) RefreshDone(ok, pageNo, hPos, vPos);
}

void TqlrPreview::RefreshDone(bool ok, int pageNo, int hPos, int vPos)
{
    const rtl::TFreeWatch self(this);
    FLocked = false;
    FThumbnail->SetLocked(false);
    FPageNo = pageNo > PageCount() ? 1 : pageNo;
    if (!Relayout()) return;
    RebuildOutlineTree();
    FRefreshing = false;
    if (!ok) {
        Unlock();
        return;
    }
    FWorkspace->SetHorzPosition(hPos);
    FWorkspace->SetVertPosition(vPos);
    if (self.Gone()) return;
    FWorkspace->SetLocked(false);
    FWorkspace->Invalidate();
    FThumbnail->Invalidate();
    if (PageCount() < pageNo) SetPageNo(1);
}

// ------------------------------------------------------------------ progress

void TqlrPreview::InternalOnProgressStart(TqlrReport* report, TqlrProgressType, int)
{
    if (FRefreshing) return;
    // The report is held by its run; this control may go with its window.
    // The pages emptied as a prepare starts are its own clearing; the same
    // progress asked for in another operation is refused there.
    const bool stays = ClearPages(report && report->Preparing());
    if (report) report->DrillState()->Clear();
    if (!stays) return;
    FRunning = true;
    if (FPreviewForm) FPreviewForm->RefreshCommandStates();
}

void TqlrPreview::InternalOnProgress(TqlrReport* report, TqlrProgressType, int progress)
{
    if (FRefreshing) {
        PageChanged();
        return;
    }
    TqlrCustomEngine* engine = report ? report->Engine() : nullptr;
    const bool finalPass = !engine || engine->FinalPass;
    if (finalPass && progress < 50 && PreviewPages) {
        const gui::TPoint s = PreviewPages->GetPageSize(progress);
        FWorkspace->AddPageItem(s.X, s.Y);
        FWorkspace->LayOutPages(LayoutWidth());
    }
    ShowProgress(progress, finalPass);
    // pump: the last step; a release of the window holding the control frees it, which unlinks it from the
    // report, and nothing of it is touched after (nor when a handler freed it above).
    if (gui::Application) gui::Application->ProcessMessages();
}

bool TqlrPreview::ShowProgress(int progress, bool finalPass)
{
    // Each page change may reach OnPageChanged, whose handler may free this
    // control.
    if (progress == 0) {
        if (!GoToPage(1) || (finalPass && !Relayout())) return false;
        if (FPreviewForm) FPreviewForm->SetCancelCaption(GetResources().Get("clCancel"));
        FTickStart = TickCount();
    } else if (progress == 1) {
        const uint32_t ms = TickCount() - FTickStart;
        FTick = ms < 5 ? 50 : ms < 10 ? 20 : 5;
        if (!GoToPage(1) || (finalPass && !Relayout())) return false;
    } else if (FTick > 0 && progress % FTick == 0) {
        if (!PageChanged()) return false;
        if (finalPass) FWorkspace->UpdateScrollRanges();
    }
    return true;
}

void TqlrPreview::InternalOnProgressStop(TqlrReport*, TqlrProgressType, int)
{
    if (FRefreshing) return;
    FRunning = false;
    if (!PageChanged()) return;
    const rtl::TFreeWatch self(this);
    FWorkspace->UpdateScrollRanges();
    if (self.Gone()) return;
    FThumbnail->UpdateScrollRanges();
    if (self.Gone() || !Relayout()) return;
    RebuildOutlineTree();
    if (!FPreviewForm) return;
    FPreviewForm->SetCancelCaption(GetResources().Get("clClose"));
    // The status text's pump may free the window, and this control with it.
    FPreviewForm->SetMessageText("", false);
    if (!self.Gone()) FPreviewForm->RefreshCommandStates();
}

// ------------------------------------------------------------------ commands

void TqlrPreview::Print()
{
    if (RefusedWhileRunning("print the pages") || !PreviewPages) return;
    PreviewPages->CurPreviewPage = FPageNo;
    // The print's handlers may free this control or the window holding it
    // (deleted, or released and freed at the print's pump).
    const rtl::TFreeWatch self(this);
    try {
        PreviewPages->Print();
    } catch (...) {
        if (!self.Gone()) Unlock();
        throw;
    }
    if (!self.Gone()) Unlock();
}

void TqlrPreview::Export(TqlrCustomExportFilter* filter)
{
    if (RefusedWhileRunning("export the pages") || !PreviewPages || !filter) return;
    PreviewPages->CurPreviewPage = FPageNo;
    // As Print: the export's handlers may free this control.
    const rtl::TFreeWatch self(this);
    try {
        PreviewPages->Export(filter);
    } catch (...) {
        if (!self.Gone()) Unlock();
        throw;
    }
    if (!self.Gone()) Unlock();
}

namespace {

std::string PreparedReportFilter() { return GetResources().Get("clQP3files") + " (*.qp3)|*.qp3"; }

} // namespace

void TqlrPreview::SaveToFile()
{
    if (RefusedWhileRunning("save the pages") || !PreviewPages) return;
    gui::TSaveDialog dialog(gui::Application);
    dialog.Options += gui::TOpenOption::ofNoChangeDir;
    dialog.Filter = PreparedReportFilter();
    PrepareFileDialog(dialog, {Report, true, ".qp3"});
    const rtl::TFreeWatch self(this);
    if (!dialog.Execute() || self.Gone()) return;
    FWorkspace->Repaint();
    SaveToFile(rtl::ChangeFileExt(dialog.FileName, ".qp3"));
}

void TqlrPreview::SaveToFile(const std::string& fileName)
{
    if (RefusedWhileRunning("save the pages") || !PreviewPages) return;
    Lock();
    const rtl::TFreeWatch self(this);
    try {
        ShowMessage(GetResources().Get("clSaving"));
        PreviewPages->SaveToFile(fileName);
    } catch (...) {
        if (!self.Gone()) Unlock();
        throw;
    }
    if (!self.Gone()) Unlock();
}

void TqlrPreview::LoadFromFile()
{
    if (RefusedWhileRunning("load pages") || !PreviewPages) return;
    gui::TOpenDialog dialog(gui::Application);
    dialog.Options = {gui::TOpenOption::ofHideReadOnly, gui::TOpenOption::ofNoChangeDir};
    dialog.Filter = PreparedReportFilter();
    PrepareFileDialog(dialog, {Report, false, ".qp3"});
    const rtl::TFreeWatch self(this);
    if (!dialog.Execute() || self.Gone()) return;
    FWorkspace->Repaint();
    LoadFromFile(dialog.FileName);
}

void TqlrPreview::LoadFromFile(const std::string& fileName)
{
    if (RefusedWhileRunning("load pages") || !PreviewPages) return;
    Lock();
    const rtl::TFreeWatch self(this);
    auto after = [this, &self] {
        if (self.Gone()) return;
        FPageNo = 1;
        RebuildOutlineTree();
        if (UnlockView()) SetPageNo(1);
    };
    try {
        ShowMessage(GetResources().Get("clLoading"));
        PreviewPages->LoadFromFile(fileName, false);
    } catch (...) {
        after();
        throw;
    }
    after();
}

void TqlrPreview::Clear()
{
    if (RefusedWhileRunning("clear the pages") || !PreviewPages) return;
    ClearPages();
}

bool TqlrPreview::ClearPages(bool forRun)
{
    if (!PreviewPages) return true;
    Lock();
    const rtl::TFreeWatch self(this);
    try {
        const TqlrCustomPreviewPages::TRunOwnCall own(forRun ? PreviewPages : nullptr);
        PreviewPages->ClearForRun();
    } catch (...) {
        if (!self.Gone()) Unlock();
        throw;
    }
    if (self.Gone() || !UnlockView()) return false;
    FWorkspace->ResetPageList();
    FThumbnail->ResetPageList();
    RebuildOutlineTree();
    if (!GoToPage(1)) return false;
    FWorkspace->SetHorzRange(0);
    FWorkspace->SetVertRange(0);
    if (FThumbnail->Visible()) {
        FThumbnail->SetHorzRange(0);
        FThumbnail->SetVertRange(0);
    }
    return true;
}

void TqlrPreview::AddPage()
{
    if (RefusedWhileRunning("add a page") || !PreviewPages) return;
    PreviewPages->AddEmptyPage(FPageNo - 1);
    if (Relayout()) SetPageNo(FPageNo);
}

void TqlrPreview::DeletePage()
{
    if (RefusedWhileRunning("delete a page") || !PreviewPages || PageCount() == 0) return;
    PreviewPages->DeletePage(FPageNo - 1);
    if (FPageNo >= PageCount()) FPageNo = std::max(PageCount() == 0 ? 0 : 1, FPageNo - 1);
    FWorkspace->SetPageNo(FPageNo);
    FThumbnail->SetPageNo(FPageNo);
    if (Relayout()) PageChanged();
}

void TqlrPreview::PageSetupDlg()
{
    if (RefusedWhileRunning("set up the page") || !PreviewPages || !Report) return;
    const int index = FPageNo - 1;
    const int count = PreviewPages->GetCount();
    // The page stays in the cache while the dialog edits it: the preview's
    // own paint behind the dialog, or a call in its loop that reads other
    // pages or clears the cache, frees it not.  Deleting the report or the
    // page frees it still: the watch sees that.
    auto* pages = dynamic_cast<TqlrPreviewPages*>(PreviewPages);
    auto held = pages ? std::make_unique<TqlrPreviewPages::THeldPage>(pages, index) : nullptr;
    TqlrReportPage* page = held ? held->Page() : PreviewPages->GetPage(index);
    if (!page) return;
    TqlrPageSettingsForm dialog(gui::Application);
    dialog.SetReport(Report);
    dialog.SetPage(page);
    // A handler inside the dialog may free the preview, its report or the
    // page, or change the prepared pages.
    const rtl::TFreeWatch self(this), report(Report), pageThere(page);
    TqlrCustomPreviewPages* const before = PreviewPages;
    if (dialog.ShowModal() != gui::mrOk || self.Gone() || report.Gone() || pageThere.Gone()) return;
    // A run, a load or an edit of the pages in its loop retired the edited
    // page: it is no longer the page of its index, and storing it would put
    // the earlier pages' content over the new ones.
    if (PreviewPages != before || PreviewPages->GetCount() != count || (held && held->Retired())) return;
    if (dialog.NeedRebuild()) {
        ApplyToAllPages(page);
        // The run rebuilds the pages: the old one is held no more.
        held.reset();
        Report->PrepareReport(true);
        return;
    }
    StorePage(index, page);
}

void TqlrPreview::ApplyToAllPages(const TqlrReportPage* page)
{
    for (int i = 0; i < Report->GetPagesCount(); ++i) {
        auto* p = dynamic_cast<TqlrReportPage*>(Report->GetPages(i));
        if (!p) continue;
        p->SetOrientation(page->Orientation());
        p->SetPaperWidth(page->PaperWidth());
        p->SetPaperHeight(page->PaperHeight());
        p->SetPaperSize(page->PaperSize());
        p->SetLeftMargin(page->LeftMargin());
        p->SetTopMargin(page->TopMargin());
        p->SetRightMargin(page->RightMargin());
        p->SetBottomMargin(page->BottomMargin());
    }
}

void TqlrPreview::StorePage(int index, TqlrReportPage* page)
{
    const rtl::TFreeWatch self(this);
    Lock();
    try {
        PreviewPages->ModifyPage(index, page);
    } catch (...) {
        if (!self.Gone()) Unlock();
        throw;
    }
    if (!self.Gone()) Unlock();
}

void TqlrPreview::Cancel()
{
    if (Running() && Report) Report->SetTerminated(true);
}

// ------------------------------------------------------------------ search

void TqlrPreview::Find()
{
    TqlrSearchDialog dialog(gui::Application);
    const rtl::TFreeWatch self(this);
    const int answer = dialog.ShowModal();
    if (self.Gone()) return;
    if (answer == gui::mrOk) {
        TqlrTextSearch& s = TextSearch();
        s.Text = dialog.TextE->Text();
        s.CaseSensitive = dialog.CaseCB->Checked();
        FWorkspace->SearchPage = dialog.TopCB->Checked() ? 0 : FPageNo - 1;
        s.LastFoundRecord = -1;
        // The search scrolls to what it finds: the page change may free
        // this control.
        FWorkspace->ContinueTextSearch();
        if (self.Gone()) return;
    }
    FAllowF3 = true;
}

void TqlrPreview::FindNext()
{
    if (FAllowF3) FWorkspace->ContinueTextSearch();
}

bool TqlrPreview::FindText(const std::string& text, bool fromTop, bool caseSensitive)
{
    TqlrTextSearch& s = TextSearch();
    s.Text = text;
    s.CaseSensitive = caseSensitive;
    FWorkspace->SearchPage = fromTop ? 0 : FPageNo - 1;
    s.LastFoundRecord = -1;
    const rtl::TFreeWatch self(this);
    FWorkspace->ContinueTextSearch();
    if (!self.Gone()) FAllowF3 = true;
    return s.Found;
}

void TqlrPreview::FindTextClear()
{
    TqlrTextSearch& s = TextSearch();
    s.LastFoundRecord = -1;
    FWorkspace->SearchPage = 0;
    s.Found = false;
    Invalidate();
}

// ------------------------------------------------------------------ window

void TqlrPreview::KeyDown(uint16_t& key, gui::TShiftState shift)
{
    const bool ctrl = shift.Contains(gui::TShiftStateItem::ssCtrl);
    // Each command may reach a handler that frees this control.
    const rtl::TFreeWatch self(this);
    switch (key) {
    case gui::VK_UP: FWorkspace->SetVertPosition(FWorkspace->VertPosition() - 8); break;
    case gui::VK_DOWN: FWorkspace->SetVertPosition(FWorkspace->VertPosition() + 8); break;
    case gui::VK_LEFT: FWorkspace->SetHorzPosition(FWorkspace->HorzPosition() - 8); break;
    case gui::VK_RIGHT: FWorkspace->SetHorzPosition(FWorkspace->HorzPosition() + 8); break;
    case gui::VK_PRIOR:
        if (ctrl)
            Prior();
        else
            FWorkspace->SetVertPosition(FWorkspace->VertPosition() - 300);
        break;
    case gui::VK_NEXT:
        if (ctrl)
            Next();
        else
            FWorkspace->SetVertPosition(FWorkspace->VertPosition() + 300);
        break;
    case gui::VK_HOME: First(); break;
    case gui::VK_END: Last(); break;
    case gui::VK_F3:
        if (HasButton(TqlrPreviewButton::pbFind)) FindNext();
        break;
    default:
        if (ctrl && key == 'P' && HasButton(TqlrPreviewButton::pbPrint)) Print();
        if (ctrl && key == 'S' && HasButton(TqlrPreviewButton::pbSave)) SaveToFile();
        if (ctrl && key == 'F' && HasButton(TqlrPreviewButton::pbFind)) Find();
        if (ctrl && key == 'O' && HasButton(TqlrPreviewButton::pbLoad)) LoadFromFile();
        break;
    }
    if (!self.Gone()) gui::TCustomControl::KeyDown(key, shift);
}

void TqlrPreview::Dispatch(gui::TMessage& message)
{
    if (message.Msg == gui::WM_GETDLGCODE) {
        message.Result = gui::DLGC_WANTARROWS;
        return;
    }
    if (message.Msg == gui::WM_ERASEBKGND) {
        message.Result = 1;
        return;
    }
    gui::TCustomControl::Dispatch(message);
}

void TqlrPreview::Paint() {}

void TqlrPreview::Resize()
{
    const rtl::TFreeWatch self(this);
    gui::TCustomControl::Resize();
    if (FWorkspace && !self.Gone()) Relayout();
}

} // namespace qlr
