// The band engine's run: passes, report pages and their repeats, starting
// and ending pages, new pages and columns, the header list, keeping blocks
// together and the outline.
#include <cmath>

#include "platform/gui/Forms.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Strings.h"
#include "report/qlrClass.h"
#include "report/qlrDeletionWatch.h"
#include "report/qlrEngine.h"
#include "report/qlrUtils.h"
#include "platform/rtl/ScopeGuard.h"

namespace qlr {

namespace {

// Is returns false for a null object; otherwise it asks T's class info whether the object is an
// instance.
template <typename T> bool Is(const rtl::TObject* c) { return c && T::StaticClassInfo().IsInstance(c); }

// ReportPages keeps only the report pages among the report's top-level objects, in their stored
// order, and skips every other kind of object.
std::vector<TqlrReportPage*> ReportPages(TqlrReport* report)
{
    std::vector<TqlrReportPage*> pages;
    for (TqlrComponent* c : report->Objects())
        if (auto* p = dynamic_cast<TqlrReportPage*>(c)) pages.push_back(p);
    return pages;
}

} // namespace

// --- header list ---------------------------------------------------------------------------

void TqlrHeaderList::AddItem(TqlrBand* band, long double left, bool inKeepList)
{
    // Entries are appended without a duplicate check, so the same band can be listed twice.
    FList.push_back({band, left, inKeepList});
}

void TqlrHeaderList::RemoveItem(TqlrBand* band)
{
    // Only the first entry for the band is removed; returning right after erase keeps the loop
    // from advancing an invalidated iterator.
    for (auto it = FList.begin(); it != FList.end(); ++it)
        if (it->Band == band) {
            FList.erase(it);
            return;
        }
}

// --- the custom engine's plain operations ----------------------------------------------------

void TqlrCustomEngine::ShowBandByName(const std::string& bandName)
{
    // A name that is not found, or that names something other than a band, reaches ShowBand as
    // null.
    if (Report()) ShowBand(dynamic_cast<TqlrBand*>(Report()->FindObject(bandName)));
}

RTL_PUBLISHED(TqlrEngine) {}

// --- the objects a run walks ---------------------------------------------------------------

void TqlrEngine::WatchRunObjects()
{
    TqlrReport* report = Report();
    // A new watch replaces any earlier one. It covers the report's data set, each entry of
    // DataSets, each page's data set, every band on every page and each data band's data set.
    FRunWatch = std::make_unique<TqlrDeletionWatch>();
    FRunWatch->WatchKind(report->DataSet(), "data set");
    for (int i = 0; i < report->DataSets()->Count(); ++i)
        FRunWatch->WatchKind(report->DataSets()->Item(i)->DataSet(), "data set");
    for (TqlrReportPage* page : ReportPages(report)) {
        FRunWatch->WatchKind(page->DataSet(), "data set");
        for (TqlrComponent* c : page->AllObjects())
            if (auto* b = dynamic_cast<TqlrBand*>(c)) {
                FRunWatch->WatchKind(b, "band");
                if (auto* d = dynamic_cast<TqlrDataBand*>(b)) FRunWatch->WatchKind(d->DataSet(), "data set");
            }
    }
}

void TqlrEngine::StopIfDeleted() const
{
    // Without a watch (before a run is begun or after EndRun resets it) nothing is checked.
    if (!FRunWatch || !FRunWatch->AnyDeleted()) return;
    // The error message and what reads the current object later must not
    // reach a deleted band.
    if (FRunWatch->Deleted(Report()->CurObject)) Report()->CurObject = nullptr;
    throw rtl::Exception(FRunWatch->FirstDeleted() + " was deleted while the report ran");
}

// With no watch running, nothing counts as deleted.
bool TqlrEngine::RunObjectDeleted(const void* object) const { return FRunWatch && FRunWatch->Deleted(object); }

// A handler since the last step may have deleted the data set: checked
// before it is touched, and after (its own events may delete it).
void TqlrEngine::First(TqlrDataSet* ds)
{
    StopIfDeleted();
    ds->First();
    StopIfDeleted();
}

void TqlrEngine::Next(TqlrDataSet* ds)
{
    StopIfDeleted();
    ds->Next();
    StopIfDeleted();
}

bool TqlrEngine::AtEnd(TqlrDataSet* ds)
{
    StopIfDeleted();
    // Eof is read between the two checks, so a deletion during the read still stops the run.
    const bool end = ds->Eof();
    StopIfDeleted();
    return end;
}

// --- construction --------------------------------------------------------------------------

TqlrEngine::TqlrEngine(TqlrReport* report)
    : TqlrCustomEngine(report), FAggregates(std::make_unique<TqlrAggregateList>(report))
{
}

TqlrEngine::~TqlrEngine() = default;

// Without preview pages there is no outline, and every outline step in this file is then skipped.
TqlrCustomOutline* TqlrEngine::Outline() const { return Pages() ? Pages()->Outline() : nullptr; }

bool TqlrEngine::Terminated() const { return Report()->Terminated(); }

void TqlrEngine::ServeMessages()
{
    Report()->ServeMessages();
    // A handler there may have deleted a band or a data set the run walks.
    StopIfDeleted();
}

const std::vector<TqlrBand*>& TqlrEngine::PageSubBands(TqlrReportPage* page, bool vertical)
{
    // Vertical and horizontal sub-band lists are kept apart, one entry per page, found by a linear
    // search.
    auto& lists = vertical ? FVSubBands : FSubBands;
    for (auto& entry : lists)
        if (entry.first == page) return entry.second;
    // A page asked for the first time gets an empty list, so callers never receive a missing
    // entry.
    lists.emplace_back(page, std::vector<TqlrBand*>());
    return lists.back().second;
}

// --- sizes ---------------------------------------------------------------------------------

long double TqlrEngine::CalcPageHeight()
{
    // An endless-height page is as tall as its content: with footers of 20 and CurY at 300 it
    // reports 320.
    if (FPage && FPage->EndlessHeight) return FooterHeight() + CurY;
    return FPageHeight;
}

long double TqlrEngine::HeaderHeight()
{
    if (!FPage) return 0;
    long double h = 0;
    // Both the column header and the page header are counted together with their chains of child
    // bands.
    for (const rtl::TClassInfo* cls : {&TqlrColumnHeader::StaticClassInfo(), &TqlrPageHeader::StaticClassInfo()})
        for (TqlrBand* b = FPage->FindBand(*cls); b; b = b->Child()) h += b->Height();
    return h;
}

long double TqlrEngine::FooterHeight()
{
    if (!FPage) return 0;
    long double h = 0;
    // Footers count only their own height, without child bands.
    if (TqlrBand* b = FPage->FindBand(TqlrColumnFooter::StaticClassInfo())) h += b->Height();
    if (TqlrBand* b = FPage->FindBand(TqlrPageFooter::StaticClassInfo())) h += b->Height();
    return h;
}

long double TqlrEngine::FreeSpace()
{
    // An endless-height page never runs out of space, so no band breaks it.
    if (FPage && FPage->EndlessHeight) return 1000000;
    // A footer height kept from the last page is used in place of the footers' height. For
    // example, PageHeight 1000, kept footer 50 and CurY 900 leave 50.
    if (FPrevFooterHeight != 0) return PageHeight() - FPrevFooterHeight - CurY;
    return PageHeight() - FooterHeight() - CurY;
}

rtl::Variant TqlrEngine::GetAggregateValue(const std::string& name, const std::string& expression,
                                           rtl::TObject* band, int flags)
{
    // Values are kept per current band and vertical column; a band argument that is not a band is
    // passed on as null.
    return FAggregates->GetValue(FCurBand, CurVColumn, name, expression, dynamic_cast<TqlrBand*>(band), flags);
}

// --- the run -------------------------------------------------------------------------------

bool TqlrEngine::Initialize()
{
    // When the report refuses the change, BeginRun is not called at all.
    return !Report()->ChangeRefused("initialized", "its engine") && BeginRun();
}

void TqlrEngine::Finalize()
{
    if (!Report()->ChangeRefused("finalized", "its engine")) EndRun();
}

bool TqlrEngine::BeginRun()
{
    TqlrReport* report = Report();
    // Every piece of per-run state is reset here, so a second run does not inherit the first run's
    // keeping, headers or current bands.
    FPrevFooterHeight = 0;
    if (Pages()) {
        Pages()->Initialize();
        Pages()->AddPageAction = TqlrAddPageAction::apAdd;
    }
    StartDate = rtl::Date();
    StartTime = rtl::Now();
    Running = true;
    FKeeping = false;
    FKeepBand = nullptr;
    CurVColumn = 0;
    FOutputTo = nullptr;
    FAggregates->Clear();
    FSubBands.clear();
    FVSubBands.clear();
    FHBandNamesTree.clear();
    FShiftTrees.clear();
    FVMasterBand = nullptr;
    FCurBand = FLastBandOnPage = FStartNewPageBand = nullptr;
    FCallFromAddPage = FCallFromEndPage = FCallFromPHeader = false;
    FKeepFooter = FKeepHeader = FDontShowHeaders = false;

    // Band structures are prepared for both directions before the watch is set up, so the watch
    // sees the bands that will run.
    const std::vector<TqlrReportPage*> pages = ReportPages(report);
    for (TqlrReportPage* page : pages) {
        PrepareBandStructure(page, false);
        PrepareBandStructure(page, true);
    }
    WatchRunObjects();
    // One data set cannot drive two levels of repetition at once.
    for (TqlrReportPage* page : pages) {
        if (report->DataSet() && report->DataSet() == page->DataSet()) {
            report->Errors()->Add("Cannot use the same dataset for Report.DataSet and Page.DataSet");
            break;
        }
        for (TqlrBand* b : PageSubBands(page)) {
            TqlrDataSet* ds = BandDataSet(b);
            if (report->DataSet() && ds == report->DataSet()) {
                report->Errors()->Add("Cannot use the same dataset for Report.DataSet and Band.DataSet");
                break;
            }
            if (page->DataSet() && ds == page->DataSet()) {
                report->Errors()->Add("Cannot use the same dataset for Page.DataSet and Band.DataSet");
                break;
            }
        }
    }
    // Any error beyond refusals fails the run, and Run then produces nothing.
    return !report->ErrorsBeyondRefusals();
}

void TqlrEngine::EndRun()
{
    // The run ends and the pages finish (the preview stops running) however
    // the data sets' closing ends: their handlers may raise.
    auto ended = rtl::OnScopeExit([this] {
        Running = false;
        // Dropping the watch makes StopIfDeleted and RunObjectDeleted inactive once the run has
        // ended.
        FRunWatch.reset();
        // The template is reloaded after a run: nothing of it may be kept.
        FPage = nullptr;
        FCurBand = nullptr;
        FVMasterBand = nullptr;
    });
    auto finish = rtl::OnScopeExitCallingOut([this] {
        if (Pages()) Pages()->Finish();
    });
    Report()->DataSets()->Finalize();
}

bool TqlrEngine::Run()
{
    bool result = false;
    // Finalized however the run ends; a raise of its own there gives way to
    // the run's.
    auto finalize = rtl::OnScopeExitCallingOut([this] { EndRun(); });
    if (BeginRun()) {
        TqlrReport* report = Report();
        report->DataSets()->Initialize();
        for (TqlrReportPage* page : ReportPages(report)) {
            if (Pages()) Pages()->AddSourcePage(page);
            FAggregates->AddItems(page, PageSubBands(page), PageSubBands(page, true));
        }
        // With a double pass, the first pass is not final. It only counts the pages, and
        // TotalPages stays 0 during that pass.
        FinalPass = !DoublePass();
        TotalPages = 0;
        if (Pages()) Pages()->BeginPass();
        RunReportPages();
        if (DoublePass()) {
            // After the first pass, TotalPages holds its page count, for example 12, so the final
            // pass can show "page x of 12".
            TotalPages = Pages() ? Pages()->GetCount() : 0;
            if (Pages()) {
                Pages()->CurPage = Pages()->GetCount() - 1;
                Pages()->ClearFirstPassPages();
            }
            // Aggregate values are cleared so the final pass does not add its totals onto the
            // first pass's totals.
            FAggregates->ClearValues();
            FinalPass = true;
            RunReportPages();
        }
        result = true;
    }
    return result;
}

void TqlrEngine::RunReportPages()
{
    // Only the first page of a pass sees this as true; RunAllPages clears it after the first page
    // it runs.
    FFirstReportPage = true;
    if (TqlrDataSet* ds = Report()->DataSet()) {
        First(ds);
        // Each record of the report's data set runs every page once, and termination is checked on
        // each record.
        while (!AtEnd(ds) && !Terminated()) {
            RunAllPages();
            Next(ds);
        }
    } else {
        RunAllPages();
    }
}

void TqlrEngine::RunAllPages()
{
    for (TqlrReportPage* page : ReportPages(Report())) {
        // Invisible pages and sub-report pages are not run from here.
        if (!page->Visible() || page->IsSubReport()) continue;
        RunPage(page);
        if (Terminated()) break;
        FFirstReportPage = false;
    }
}

void TqlrEngine::RunPage(TqlrReportPage* page)
{
    FPage = page;
    // FIsFirstBand stays true until AddPage prints the title, and StartKeep is ignored while it is
    // true.
    FIsFirstBand = true;
    if (TqlrDataSet* ds = page->DataSet()) {
        First(ds);
        while (!AtEnd(ds) && !Terminated()) {
            DoPageRun(page);
            Next(ds);
        }
    } else {
        // Without a data set the page runs PageCount times; a count of zero or less runs it never.
        for (int i = 0; i < page->PageCount() && !Terminated(); ++i) DoPageRun(page);
    }
}

void TqlrEngine::DoPageRun(TqlrReportPage* page)
{
    TqlrReport* report = Report();
    FPage = page;
    // With PrintIfEmpty off, a page whose sub-bands have no data produces nothing at all, not even
    // its start.
    if (!report->EngineOptions()->PrintIfEmpty && !HasData(PageSubBands(page), false, true)) return;
    PageStart();

    // Objects standing on the page outside any band overlay its first output
    // page without taking space.
    std::vector<TqlrComponent*> loose;
    // Loose objects are views that are not bands.
    for (TqlrComponent* c : page->Objects())
        if (!Is<TqlrBand>(c) && Is<TqlrView>(c)) loose.push_back(c);
    if (!loose.empty()) {
        // The holder stands on the page while it prints, so its objects
        // reach the report.
        TqlrNullBand holder(nullptr);
        // The holder spans the whole printable area, so the loose objects keep their page
        // positions.
        holder.SetParent(page);
        holder.SetBounds(0, 0, PageWidth, FPageHeight);
        for (TqlrComponent* c : loose) c->SetParent(&holder);
        // putBack runs on both the normal and the raising path. It returns the objects to the page
        // and erases the shift tree keyed by the holder's address, which dies when this block
        // ends.
        auto putBack = [&] {
            for (TqlrComponent* c : loose) c->SetParent(page);
            holder.SetParent(nullptr);
            FShiftTrees.erase(&holder);
        };
        const long double y = CurY;
        try {
            ShowBand(&holder);
        } catch (...) {
            putBack();
            throw;
        }
        putBack();
        // CurY is restored, so the loose objects take no vertical space.
        CurY = y;
    }

    // The report's handler takes precedence. When only the page has a handler, nothing here runs
    // the data bands.
    if (const auto handler = report->OnManualBuild) handler(page);
    else if (page->OnManualBuild.empty()) RunDataBands(PageSubBands(page));

    // FIsLastPage is true only while this page is finished, then it returns to its former value.
    rtl::TRestoreOnExit lastPage(FIsLastPage, true);
    if (page->EndlessHeight || page->EndlessWidth) {
        // An endless width is the content width plus both margins; otherwise the paper width is
        // kept. Either figure is scaled by fr01cm.
        const long double width = page->EndlessWidth
                                      ? (page->LeftMargin() + page->RightMargin()) * fr01cm + PageWidth
                                      : page->PaperWidth() * fr01cm;
        // FPageHeight grows to the content so the footer goes right below it.
        FPageHeight = FooterHeight() + CurY;
        const long double height = page->EndlessHeight
                                       ? FPageHeight + (page->TopMargin() + page->BottomMargin()) * fr01cm
                                       : page->PaperHeight() * fr01cm;
        if (Pages()) Pages()->UpdatePageDimensions(page, width, height);
    }
    EndPage();
}

// --- pages ---------------------------------------------------------------------------------

void TqlrEngine::PageStart()
{
    TqlrBand* title = FPage->FindBand(TqlrReportTitle::StaticClassInfo());
    TqlrBand* header = FPage->FindBand(TqlrPageHeader::StaticClassInfo());
    // The header list is rebuilt for each page start, and AddPage repeats its entries at the top
    // of every new output page.
    FHeaderList.Clear();
    if (FPage->TitleBeforeHeader) {
        FHeaderList.AddItem(title, 0, false);
        FHeaderList.AddItem(header, 0, false);
    } else {
        FHeaderList.AddItem(header, 0, false);
        FHeaderList.AddItem(title, 0, false);
    }
    // Printable sizes are the paper size minus both margins, scaled by fr01cm.
    FPageHeight = (FPage->PaperHeight() - FPage->TopMargin() - FPage->BottomMargin()) * fr01cm;
    PageWidth = (FPage->PaperWidth() - FPage->LeftMargin() - FPage->RightMargin()) * fr01cm;
    CurX = 0;
    CurY = 0;
    FPageCurX = 0;
    CurColumn = 1;
    FIsFirstPage = true;
    FIsLastPage = false;
    if (TqlrCustomOutline* o = Outline()) o->LevelRoot();
    if (FPage->ResetPageNumbers && Pages()) Pages()->ResetLogicalPageNumber();

    // PrintOnPreviousPage continues on the last output page at its last Y. AddPage is not called,
    // so only the title is shown, directly and without a page header.
    if (Pages() && Pages()->GetCount() > 0 && FPage->PrintOnPreviousPage) {
        Pages()->CurPage = Pages()->GetCount() - 1;
        CurY = Pages()->GetLastY();
        FHeaderList.RemoveItem(title);
        ShowBand(title);
    } else {
        AddPage();
    }
    // FirstPage is recorded only for the first page of the pass.
    if (FFirstReportPage && Pages()) Pages()->FirstPage = Pages()->CurPage;

    // FFirstColumnY is taken before the column header, so NextColumn reprints that header at the
    // top of each column.
    FFirstColumnY = CurY;
    if (TqlrBand* colHeader = FPage->FindBand(TqlrColumnHeader::StaticClassInfo())) {
        ShowBand(colHeader);
        // The column header is listed with the page's x offset so AddPage and NextColumn can
        // repeat it.
        FHeaderList.AddItem(colHeader, FPageCurX, false);
    }
    // The title is dropped from the list after its first showing, so it never repeats on later
    // pages.
    FHeaderList.RemoveItem(title);
    AddPageOutline();
}

void TqlrEngine::AddPage()
{
    // A new page uses the footers' own height again in FreeSpace.
    FPrevFooterHeight = 0;
    if (Pages()) Pages()->AddPage(FPage);
    // The new page is told to the progress handler and the message pump:
    // a band or a data set deleted there stops the run.
    StopIfDeleted();
    CurY = 0;
    auto* overlay = dynamic_cast<TqlrOverlay*>(FPage->FindBand(TqlrOverlay::StaticClassInfo()));
    // An overlay that is not on top is printed first as background, and CurY goes back to 0 so it
    // takes no space.
    if (overlay && !overlay->PrintOnTop) {
        ShowBand(overlay);
        CurY = 0;
    }
    FFirstColumnY = 0;
    const long double savedX = CurX;
    // Count() is read again on every step, and a title entry is nulled through Items(i), so the
    // list is changed in place.
    for (int i = 0; i < FHeaderList.Count(); ++i) {
        TqlrHeaderListItem item = FHeaderList.Items(i);
        TqlrBand* b = item.Band;
        // Null entries (a title already shown) and the band that started the new page are skipped.
        if (!b || b == FStartNewPageBand) continue;
        const bool isHeader = Is<TqlrHeader>(b);
        // While a header is kept, headers are not repeated. Entries added while keeping repeat
        // only when a footer is kept.
        if ((isHeader && FKeepHeader) || (item.IsInKeepList && !FKeepFooter)) continue;
        // The band current when the page broke is not reprinted as a header here.
        if (isHeader && (FDontShowHeaders || b == FLastBandOnPage)) continue;
        if (Is<TqlrGroupHeader>(b) && FDontShowHeaders) continue;
        auto* pageHeader = dynamic_cast<TqlrPageHeader*>(b);
        CurX = item.Left;
        b->Overflow = true;
        CurLine = b->LineN;
        CurLineThrough = b->LineThrough;
        // Both flags are restored at the end of each iteration, even when ShowBand raises.
        rtl::TRestoreOnExit fromAddPage(FCallFromAddPage, true);
        rtl::TRestoreOnExit fromPageHeader(FCallFromPHeader, pageHeader != nullptr);
        auto overflowEnds = rtl::OnScopeExit([this, b] {
            if (!RunObjectDeleted(b)) b->Overflow = false;
        });
        // The title prints once: a sub-report of it that runs over the page
        // starts the next page without printing the title again.
        const bool title = Is<TqlrReportTitle>(b);
        if (title) FHeaderList.Items(i).Band = nullptr;
        // A page header barred from the first page is left out there; only its child is shown when
        // PrintChildIfInvisible asks for it.
        if (pageHeader && FIsFirstPage && !pageHeader->PrintOnFirstPage) {
            if (pageHeader->PrintChildIfInvisible) ShowBand(pageHeader->Child());
        } else {
            ShowBand(b);
        }
        if (title) FIsFirstBand = false;
        // Columns start below the page header, so NextColumn goes back to this Y.
        if (pageHeader) FFirstColumnY = CurY;
    }
    CurX = savedX;
}

void TqlrEngine::EndPage()
{
    if (!FPage) return;  // called from report code outside a run
    // A summary shown with FCallFromEndPage set does not print the column footer again when it
    // reaches EndPage.
    if (!FCallFromEndPage) PrintColumnFooter();
    if (!FIsLastPage) {
        CurX = FPageCurX;
        CurColumn = 1;
    }
    // The summary prints once, on the last page. The flag is set while it shows, so any EndPage
    // reached meanwhile neither prints it again nor prints the column footer.
    if (FIsLastPage && !FCallFromEndPage) {
        if (TqlrBand* summary = FPage->FindBand(TqlrReportSummary::StaticClassInfo())) {
            const long double y = CurY;
            {
                rtl::TRestoreOnExit fromEndPage(FCallFromEndPage, true);
                ShowBand(summary);
            }
            // An endless page grows by the summary's height: CurY moving from 300 to 380 adds 80.
            if (FPage->EndlessHeight) {
                FPageHeight += CurY - y;
                if (Pages())
                    Pages()->UpdatePageDimensions(
                        FPage,
                        FPage->EndlessWidth ? (FPage->LeftMargin() + FPage->RightMargin()) * fr01cm + PageWidth
                                            : FPage->PaperWidth() * fr01cm,
                        FooterHeight() + CurY + (FPage->TopMargin() + FPage->BottomMargin()) * fr01cm);
            }
        }
    }
    if (auto* footer = dynamic_cast<TqlrPageFooter*>(FPage->FindBand(TqlrPageFooter::StaticClassInfo()))) {
        // The footer is placed at the bottom: PageHeight minus its height.
        CurY = PageHeight() - footer->Height();
        // The height is kept only when the footer prints on the last page outside a summary. A
        // following page with PrintOnPreviousPage then keeps clear of it, since AddPage is skipped
        // and does not reset it.
        FPrevFooterHeight =
            FIsLastPage && footer->PrintOnLastPage && !FCallFromEndPage ? footer->Height() : 0;
        PrepareBand(footer);
        try {
            if (footer->Visible()) {
                const bool skip = (FIsFirstPage && !footer->PrintOnFirstPage) ||
                                  (FIsLastPage && !footer->PrintOnLastPage && !FCallFromEndPage);
                footer->SetLeft(0);
                footer->SetTop(CurY);
                // BandExists keeps the footer from being added twice to one output page.
                if (!skip && Pages() && !Pages()->BandExists(footer)) {
                    Pages()->AddObject(footer);
                    CurY += footer->Height();
                }
            }
        } catch (...) {
            // A band that was deleted is not touched before the raise passes on.
            if (!RunObjectDeleted(footer)) FinishBand(footer);
            throw;
        }
        FinishBand(footer);
        // Footer aggregates restart on every page.
        FAggregates->Reset(footer);
    }
    auto* overlay = dynamic_cast<TqlrOverlay*>(FPage->FindBand(TqlrOverlay::StaticClassInfo()));
    if (overlay && overlay->PrintOnTop) {
        // Over everything else, without taking space.
        const long double y = CurY;
        CurY = 0;
        ShowBand(overlay);
        CurY = y;
    }
    // Only the first EndPage of a page run sees FIsFirstPage as true.
    FIsFirstPage = false;
}

void TqlrEngine::PrintColumnFooter()
{
    TqlrBand* footer = FPage ? FPage->FindBand(TqlrColumnFooter::StaticClassInfo()) : nullptr;
    if (!footer) return;
    PrepareBand(footer);
    try {
        if (footer->Visible()) {
            // The column footer's left edge is taken relative to the page's x offset.
            footer->SetLeft(CurX - FPageCurX);
            footer->SetTop(CurY);
            if (Pages()) Pages()->AddObject(footer);
            CurY += footer->Height();
        }
    } catch (...) {
        if (!RunObjectDeleted(footer)) FinishBand(footer);
        throw;
    }
    FinishBand(footer);
    FAggregates->Reset(footer);
}

void TqlrEngine::RebuildEndlessPage()
{
    // Only endless pages are resized, to their current content, before the next page is added.
    if (!Pages() || !(FPage->EndlessHeight || FPage->EndlessWidth)) return;
    Pages()->UpdatePageDimensions(FPage, PageWidth + (FPage->LeftMargin() + FPage->RightMargin()) * fr01cm,
                                  FooterHeight() + CurY + (FPage->TopMargin() + FPage->BottomMargin()) * fr01cm);
}

void TqlrEngine::NewPage()
{
    if (!FPage) return;  // called from report code outside a run
    TqlrCustomPreviewPages* pages = Pages();
    // A block higher than an empty page is given up rather than moved on
    // every page.
    if (FKeeping && FKeepBand && CurY - FKeepCurY + FKeepBand->Height() > PageHeight() - FooterHeight()) {
        FKeeping = false;
        FKeepBand = nullptr;
        FAggregates->EndKeep();
    }
    if (FKeeping && pages) {
        // The kept band's value is taken out here and added back after pasting.
        if (FKeepFooter) FAggregates->DeleteValue(FKeepBand);
        // The kept objects are cut from the current output, and CurY drops to the last Y of what
        // is left.
        pages->CutObjects(FKeepPosition);
        CurY = pages->GetLastY();
    }
    // FLastBandOnPage lets AddPage skip reprinting the breaking band as a header; it is cleared
    // again right after.
    FLastBandOnPage = FCurBand;
    EndPage();
    RebuildEndlessPage();
    AddPage();
    FLastBandOnPage = nullptr;
    if (FKeeping && pages) {
        FAggregates->EndKeep();
        // Kept objects are pasted under the new page's headers. Outline items and anchors are
        // shifted by the rounded CurY: 120.4 becomes 120.
        pages->PasteObjects(0, CurY);
        if (TqlrCustomOutline* o = Outline()) o->ShiftItems(FKeepOutline, static_cast<int>(std::lround(CurY)));
        pages->ShiftAnchors(FKeepAnchor, static_cast<int>(std::lround(CurY)));
        CurY = pages->GetLastY();
        if (FKeepFooter) FAggregates->AddValue(FKeepBand);
    }
    // Keep state is cleared whether or not a block was moved.
    FKeeping = false;
    FKeepHeader = false;
    FKeepCurY = 0;
    FKeepBand = nullptr;
    AddPageOutline();
}

void TqlrEngine::NewColumn()
{
    // Past the last column, or outside a run, a new page is started instead.
    if (!FPage || CurColumn >= FPage->Columns()) {
        NewPage();
        return;
    }
    TqlrCustomPreviewPages* pages = Pages();
    if (FKeeping && pages) {
        // The kept rows count in the new column, not twice.
        if (FKeepFooter) FAggregates->DeleteValue(FKeepBand);
        pages->CutObjects(FKeepPosition);
        // GetLastY(CurX) gives the last Y within this column.
        CurY = pages->GetLastY(CurX);
    }
    FLastBandOnPage = FCurBand;
    PrintColumnFooter();
    NextColumn();
    FLastBandOnPage = nullptr;
    if (FKeeping && pages) {
        pages->PasteObjects(CurX, CurY);
        if (TqlrCustomOutline* o = Outline()) o->ShiftItems(FKeepOutline, static_cast<int>(std::lround(CurY)));
        pages->ShiftAnchors(FKeepAnchor, static_cast<int>(std::lround(CurY)));
        CurY = pages->GetLastY(CurX);
        if (FKeepFooter) FAggregates->AddValue(FKeepBand);
    }
    FKeeping = false;
    FKeepHeader = false;
    FKeepBand = nullptr;
}

void TqlrEngine::NextColumn()
{
    // CurY returns to where columns start, below the page header.
    ++CurColumn;
    const long double x = ColumnX(CurColumn);
    CurY = FFirstColumnY;
    for (int i = 0; i < FHeaderList.Count(); ++i) {
        TqlrHeaderListItem item = FHeaderList.Items(i);
        TqlrBand* b = item.Band;
        // Page headers, the breaking band and entries added while keeping are not repeated, and
        // nothing repeats while a header is kept.
        if (!b || Is<TqlrPageHeader>(b) || b == FLastBandOnPage || item.IsInKeepList || FKeepHeader) continue;
        // Entries keep their recorded x offset within the column.
        CurX = item.Left + x;
        b->Overflow = true;
        try {
            ShowBand(b);
        } catch (...) {
            if (!RunObjectDeleted(b)) b->Overflow = false;
            throw;
        }
        b->Overflow = false;
    }
    CurX = FPageCurX + x;
}

long double TqlrEngine::ColumnX(int column) const
{
    // Column 1, and any column outside a run, starts at 0.
    if (column <= 1 || !FPage) return 0;
    rtl::TStringList* positions = FPage->ColumnPositions();
    // An explicit position string is used when one exists and parses. Otherwise the position is
    // evenly spaced: column 3 with width 60 gives 120, scaled by fr01cm.
    if (column - 1 < positions->Count()) {
        try {
            return StrToFloatLenient(positions->Strings(column - 1)) * fr01cm;
        } catch (const rtl::Exception&) {
        }
    }
    return (column - 1) * FPage->ColumnWidth() * fr01cm;
}

// --- header list, keeping, outline ---------------------------------------------------------

void TqlrEngine::AddToHeaderList(TqlrBand* band)
{
    if (!band) return;
    const auto* header = dynamic_cast<TqlrHeader*>(band);
    const auto* group = dynamic_cast<TqlrGroupHeader*>(band);
    // Only headers and group headers set to reprint are listed. Vertical bands go to the vertical
    // list.
    if ((header && header->ReprintOnNewPage) || (group && group->ReprintOnNewPage)) {
        if (band->Vertical) FVHeaderList.AddItem(band, FPageCurX, false);
        else FHeaderList.AddItem(band, FPageCurX, FKeeping && !header);
    }
}

void TqlrEngine::RemoveFromHeaderList(TqlrBand* band)
{
    // Only the horizontal list is touched; vertical bands have their own remover.
    if (band) FHeaderList.RemoveItem(band);
}

void TqlrEngine::RemoveFromVHeaderList(TqlrBand* band)
{
    if (band) FVHeaderList.RemoveItem(band);
}

void TqlrEngine::StartKeep(TqlrBand* band, int position)
{
    // A keep inside a keep, or one started before the first band has printed, is ignored.
    if (FKeeping || FIsFirstBand) return;
    FKeepCurY = CurY;
    FKeepBand = band;
    // A negative position means the current output position, or 0 without pages.
    FKeepPosition = position >= 0 ? position : (Pages() ? Pages()->GetCurPosition() : 0);
    // The outline and anchor positions are saved so NewPage and NewColumn can shift what was added
    // after them.
    FKeepOutline = Outline() ? Outline()->GetCurPosition() : nullptr;
    FKeepAnchor = Pages() ? Pages()->GetAnchorCurPosition() : -1;
    FKeeping = true;
    FAggregates->StartKeep();
}

void TqlrEngine::EndKeep(TqlrBand* band)
{
    // Only the band that started the keep can end it.
    if (!FKeepBand || band != FKeepBand) return;
    FKeepBand = nullptr;
    FKeepCurY = 0;
    FKeeping = false;
    FKeepHeader = false;
    FAggregates->EndKeep();
}

void TqlrEngine::AddPageOutline()
{
    TqlrCustomOutline* o = Outline();
    // The page's outline item is placed at the root level at y 0.
    if (!o || !FPage || FPage->OutlineText.empty()) return;
    o->LevelRoot();
    o->AddItem(rtl::VarToStr(Report()->Calc(FPage->OutlineText)), 0);
}

void TqlrEngine::AddBandOutline(TqlrBand* band)
{
    TqlrCustomOutline* o = Outline();
    // The item points at the band's top: CurY 250 after a band of 30 gives 220.
    if (!o || !band || band->OutlineText.empty() || !band->Visible()) return;
    o->AddItem(rtl::VarToStr(Report()->Calc(band->OutlineText)),
               static_cast<int>(std::lround(CurY - band->Height())));
}

void TqlrEngine::OutlineUp(TqlrBand* band)
{
    TqlrCustomOutline* o = Outline();
    // The same checks as AddBandOutline apply, so a level-up follows only a band that added an
    // item.
    if (o && band && !band->OutlineText.empty() && band->Visible()) o->LevelUp();
}

} // namespace qlr
