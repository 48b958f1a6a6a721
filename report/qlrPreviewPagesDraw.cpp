// Drawing prepared pages on any canvas, and the preview's mouse over them
// (cursors, hints, hyperlink jumps, clicks, drill-down).
#include <cmath>

#include "platform/gui/Controls.h"
#include "platform/gui/Dialogs.h"
#include "platform/gui/Forms.h"
#include "platform/gui/Metafile.h"
#include "platform/rtl/Destruction.h"
#include "platform/rtl/ScopeGuard.h"
#include "platform/rtl/Strings.h"
#include "report/qlrPreviewPages.h"

namespace qlr {

namespace {

int Round(long double x)
{
    return static_cast<int>(std::lround(static_cast<double>(x)));
}

// Exchanges a page's side margins for its even-numbered pages and puts
// them back when it goes.
class MirrorGuard {
public:
    MirrorGuard(TqlrReportPage* page, int index)
        : FPage(page), FActive(page->MirrorMargins() && index % 2 == 1)
    {
        if (FActive) Swap();
    }
    ~MirrorGuard()
    {
        if (FActive) Swap();
    }

private:
    void Swap()
    {
        long double l = FPage->LeftMargin();
        FPage->SetLeftMargin(FPage->RightMargin());
        FPage->SetRightMargin(l);
    }
    TqlrReportPage* FPage;
    bool FActive;
};

} // namespace

void TqlrPreviewPages::DrawPage(int index, gui::TCanvas* canvas, long double scaleX, long double scaleY,
                                long double offsetX, long double offsetY)
{
    TqlrReportPage* page = GetPage(index);
    if (!page || !canvas) return;
    MirrorGuard mirror(page, index);
    const bool printer = canvas->IsPrinterCanvas();
    const bool metafile = dynamic_cast<gui::TMetafileCanvas*>(canvas) != nullptr;

    gui::TRegion saved;
    bool hadClip = false;
    if (!printer) {
        hadClip = canvas->GetClipRgn(saved);
        canvas->IntersectClipRect(gui::Rect(Round(offsetX), Round(offsetY),
                                            Round(page->PaperWidth() * fr01cm * scaleX + offsetX) - 1,
                                            Round(page->PaperHeight() * fr01cm * scaleY + offsetY) - 1));
    }

    page->SetIsPrinting(printer);
    page->Draw(canvas, scaleX, scaleY, offsetX, offsetY);
    page->SetIsPrinting(false);
    offsetX += page->LeftMargin() * fr01cm * scaleX;
    offsetY += page->TopMargin() * fr01cm * scaleY;

    const gui::TRect clip = canvas->ClipRect();
    for (TqlrComponent* c : std::vector<TqlrComponent*>(page->AllObjects())) {
        auto* view = dynamic_cast<TqlrView*>(c);
        if (!view) continue;
        gui::TRect r(Round(view->AbsLeft() * scaleX) - 20, Round(view->AbsTop() * scaleY) - 20,
                     Round((view->AbsLeft() + view->Width()) * scaleX + 20),
                     Round((view->AbsTop() + view->Height()) * scaleY + 20));
        gui::OffsetRect(r, Round(offsetX), Round(offsetY));
        gui::TRect common;
        if (!metafile && !gui::IntersectRect(common, r, clip)) continue;
        if (printer && !view->Printable()) continue;
        view->SetIsPrinting(printer);
        if (auto* memo = dynamic_cast<TqlrCustomMemoView*>(view)) {
            memo->SetTotalPages(GetCount());
            memo->SetCopyNo(CopyNo);
            memo->SetPrintScale(PrintScale);
        }
        view->Draw(canvas, scaleX, scaleY, offsetX, offsetY);
        view->SetIsPrinting(false);
    }

    if (!printer) canvas->SelectClipRgn(hadClip ? &saved : nullptr);
}

bool TqlrPreviewPages::ClickObject(int index, const THeldPage& page, TqlrView* view, gui::TMouseButton button,
                                   const rtl::Set<gui::TShiftStateItem, 8>& shift, bool dbClick)
{
    TqlrReport* report = Report();
    bool modified = false;
    // The handler may delete the report, and these pages with it.
    const rtl::TFreeWatch reportThere(report);
    auto stays = [&] { return !reportThere.Gone() && report->PreviewPages() == this; };
    // A change the handler reports is stored also when it raises after
    // making it: the page shown from the cache and the page printed or
    // saved stay the same page.
    auto store = rtl::OnScopeExitCallingOut([&] {
        if (!modified || !stays()) return;
        // Not a page the handler deleted, nor one whose stored page it
        // changed (edited, deleted, made anew) after the click.
        if (!page.Page() || page.Retired()) return;
        // The pages a run or a print walks are not changed under it: the
        // change is refused and told.
        if (RefusedWhileRunning("changed")) return;
        ModifyPage(index, page.Page());
        if (TqlrCustomPreview* preview = report->Preview()) preview->Invalidate();
    });
    report->DoPreviewClick(view, button, shift, modified, dbClick);
    store.Run();
    return stays();
}

void TqlrPreviewPages::FollowLink(TqlrView* view, TqlrCustomPreview* preview)
{
    const std::string url = view->URL();
    if (!url.empty() && url[0] == '@') {
        if (preview) preview->SetPageNo(rtl::StrToIntDef(url.substr(1), 1));
    } else if (!url.empty() && url[0] == '#') {
        if (TqlrXMLItem* anchor = FindAnchor(url.substr(1)); anchor && preview)
            preview->SetPosition(rtl::StrToIntDef(anchor->Prop("page"), 0) + 1,
                                 rtl::StrToIntDef(anchor->Prop("top"), 0));
    } else if (!url.empty()) {
        gui::ShellOpenOrTell(url);
    }
}

void TqlrPreviewPages::ShowOverView(TqlrView* view, int& cursor)
{
    TqlrReport* report = Report();
    // The messages' handler may free the view, the report or the preview:
    // each asked again after it.
    const rtl::TFreeWatch viewThere(view), reportThere(report);
    if (view->Cursor() != gui::crDefault) cursor = view->Cursor();
    if (!view->URL().empty()) {
        if (view->Cursor() == gui::crDefault) cursor = gui::crHandPoint;
        report->SetProgressMessage(view->URL(), false);
    }
    if (viewThere.Gone() || reportThere.Gone() || view->Hint().empty() || !view->ShowHint()) return;
    TqlrCustomPreview* preview = report->Preview();
    if (!preview || !preview->UseReportHints) return;
    const std::string hint = view->Hint();
    report->SetProgressMessage(gui::GetLongHint(hint), true);
    if (reportThere.Gone()) return;
    if (TqlrCustomPreview* shown = report->Preview()) {
        shown->SetHint(gui::GetShortHint(hint));
        shown->SetShowHint(true);
    }
}

namespace {

// The object's rectangle on the screen: scaled, then moved by the page's
// top-left margin (ox, oy) on the screen.
gui::TRect ScreenRect(TqlrComponent* c, long double scale, long double ox, long double oy)
{
    gui::TRect r(Round(c->AbsLeft() * scale), Round(c->AbsTop() * scale), Round((c->AbsLeft() + c->Width()) * scale),
                 Round((c->AbsTop() + c->Height()) * scale));
    gui::OffsetRect(r, Round(ox), Round(oy));
    return r;
}

// A view the mouse is not over takes back the report's hint it showed.
void HideReportHint(TqlrView* view, TqlrReport* report)
{
    TqlrCustomPreview* preview = report->Preview();
    if (view->ShowHint() && preview && preview->UseReportHints) preview->SetShowHint(false);
}

} // namespace

void TqlrPreviewPages::ObjectOver(int index, int x, int y, gui::TMouseButton button,
                                  const rtl::Set<gui::TShiftStateItem, 8>& shift, long double scale, int offsetX,
                                  int offsetY, bool click, int& cursor, bool dbClick)
{
    if (index < 0 || index >= GetCount() || (Engine() && Engine()->Running)) return;
    TqlrReport* report = Report();
    if (!report) return;
    // The handlers (the messages', the mouse's, the click's) and the link
    // followed may free the report (these pages go with it), the preview,
    // the page or its views.
    const rtl::TFreeWatch reportThere(report);
    const std::function<bool()> stays = [&] { return !reportThere.Gone() && report->PreviewPages() == this; };
    report->SetProgressMessage("", false);
    report->SetProgressMessage("", true);
    if (!stays()) return;
    // Held through the handlers and the link followed: the cache frees it
    // not when they read other pages.
    const THeldPage held(this, index);
    TqlrReportPage* page = held.Page();
    if (!page) return;
    const long double margin =
        page->MirrorMargins() && index % 2 == 1 ? page->RightMargin() : page->LeftMargin();
    const long double ox = offsetX + scale * margin * fr01cm;
    const long double oy = offsetY + scale * page->TopMargin() * fr01cm;

    TqlrGroupHeader* drill = nullptr;
    std::string drillName;
    const std::vector<TqlrComponent*> objects = page->AllObjects();
    for (auto it = objects.rbegin(); it != objects.rend(); ++it) {
        TqlrComponent* c = *it;
        const bool hit = ScreenRect(c, scale, ox, oy).Contains(gui::Point(x, y));
        if (auto* header = dynamic_cast<TqlrGroupHeader*>(c); header && header->DrillDown && hit) {
            drill = header;
            drillName = header->DrillName;
        }
        auto* view = dynamic_cast<TqlrView*>(c);
        if (!view) continue;
        if (!hit) {
            HideReportHint(view, report);
            continue;
        }
        if (auto* header = dynamic_cast<TqlrGroupHeader*>(view->Parent()); header && header->DrillDown)
            drill = header;
        // The group's name is taken before a handler may change the pages.
        if (drill) drillName = drill->DrillName;
        if (!PointAtView(index, held, view, click && !drill, {button, shift, dbClick}, cursor, stays)) return;
        break;
    }
    if (!stays()) return;

    if (drill) {
        cursor = gui::crHandPoint;
        if (click && button == gui::TMouseButton::mbLeft) ToggleDrillDown(drillName);
    }
}

bool TqlrPreviewPages::PointAtView(int index, const THeldPage& held, TqlrView* view, bool clicked,
                                   const TViewClick& how, int& cursor, const std::function<bool()>& stays)
{
    TqlrReport* report = Report();
    const rtl::TFreeWatch viewThere(view);
    ShowOverView(view, cursor);
    if (!stays()) return false;
    if (viewThere.Gone() || !held.Page()) return true;
    if (!clicked) {
        if (const auto handler = report->OnMouseOverObject) handler(view);
        return true;
    }
    FollowLink(view, report->Preview());
    if (!stays()) return false;
    // The page changed by the link's handler (OnPageChanged): the view
    // clicked is no longer on the page shown.
    if (viewThere.Gone() || !held.Page() || held.Retired()) return true;
    return ClickObject(index, held, view, how.Button, how.Shift, how.DbClick);
}

void TqlrPreviewPages::ToggleDrillDown(const std::string& drillName)
{
    TqlrReport* report = Report();
    // Not while the pages are made or printed: the refresh would be refused
    // then, and the group's state stays as the pages show it.
    if (const char* operation = report->RunningOperation()) {
        report->TellRefusal(std::string("The report is being ") + operation +
                            ": the preview cannot expand or collapse a group until that ends.");
        return;
    }
    rtl::TStringList* state = report->DrillState();
    if (const int i = state->IndexOf(drillName); i < 0)
        state->Add(drillName);
    else
        state->Delete(i);
    // Asked again: a handler above may have freed the preview.
    if (TqlrCustomPreview* shown = report->Preview()) shown->RefreshReport();
}

} // namespace qlr
