// Printing prepared pages (page lists, odd/even, reverse, copies,
// collation, duplex; one page per sheet, scaled to the sheet, split over
// several sheets or several pages joined on one) and exporting them
// through an export filter.
#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/gui/Forms.h"
#include "platform/rtl/Destruction.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/OwnerHold.h"
#include "platform/rtl/Strings.h"
#include "platform/rtl/ScopeGuard.h"
#include "report/qlrHeirPlaces.h"
#include "report/qlrDeletionWatch.h"
#include "report/qlrOutputServices.h"
#include "report/qlrPreviewPages.h"
#include "report/qlrRes.h"
#include "report/qlrUtils.h"

namespace qlr {

namespace {

int Round(long double x)
{
    return static_cast<int>(std::lround(static_cast<double>(x)));
}

// How many sheets of extent s (mm) a page extent p needs; a remainder under
// 11 mm is taken as no remainder.
int SheetCount(long double p, long double s)
{
    if (s <= 0) return 1;
    const int n = static_cast<int>(std::floor(p / s));
    if (std::fabs(n * s - p) < 11) return std::max(1, Round(p / s));
    return n + 1;
}

// A page list as a message quotes it: whole up to 60 bytes; a longer one
// cut to its first 60 bytes, back to the start of a character the cut
// would split, and "..." added.
std::string ShownPageList(const std::string& text)
{
    const std::size_t limit = 60;
    if (text.size() <= limit) return "\"" + text + "\"";
    std::size_t cut = limit;
    // A UTF-8 continuation byte at the cut: the character began before it.
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
    return "\"" + text.substr(0, cut) + "...\"";
}

// The pages a page list text selects from a report of Count pages: every
// page when no list is given, else the listed pages.
struct TPageSelection {
    bool All = true;
    int Count = 0;
    // The listed page numbers in list order, duplicates and numbers past
    // the report kept (a print prints a repeated page again and passes
    // over a number past the report).
    std::vector<int> Numbers;
    // Per page index: named by the list, so that an export asks in O(1).
    std::vector<bool> Listed;

    bool Has(int index) const { return All || (index >= 0 && index < Count && Listed[static_cast<std::size_t>(index)]); }

    // A report of no pages has none to name, with or without a list.
    bool NamesAPage() const
    {
        return All ? Count > 0 : std::find(Listed.begin(), Listed.end(), true) != Listed.end();
    }
};

// The page list text parsed; a text that is no list raises EConvertError.
TPageSelection ParsedSelection(const std::string& text, int count)
{
    TPageSelection selection;
    selection.Count = count;
    rtl::TStringList list;
    selection.All = !ParsePageRanges(text, list, count);
    if (selection.All) return selection;
    selection.Listed.assign(static_cast<std::size_t>(std::max(count, 0)), false);
    selection.Numbers.reserve(static_cast<std::size_t>(list.Count()));
    for (int i = 0; i < list.Count(); ++i) {
        const int number = rtl::StrToIntDef(list.Strings(i), 0);
        selection.Numbers.push_back(number);
        if (number >= 1 && number <= count) selection.Listed[static_cast<std::size_t>(number - 1)] = true;
    }
    return selection;
}

// The message for a page list that selects no page of a report of count
// pages; kind narrows the pages ("odd ", "even " or "").
std::string NoPageMessage(const std::string& text, int count, const std::string& kind)
{
    if (count <= 0) return "The report has no " + kind + "page to print.";
    const std::string pages = count == 1 ? "page 1" : "pages 1-" + std::to_string(count);
    if (rtl::Trim(text).empty()) return "The report has no " + kind + "page to print (" + pages + ").";
    return ShownPageList(text) + " names no " + kind + "page of the report (" + pages + ").";
}

// A print or an export refused before any output: the message joins the
// report's errors, where a silent caller finds it, and goes to the report's
// error display (a box, nothing or an exception, by its silent mode).
void Refuse(TqlrReport* report, const std::string& message)
{
    // pump: the caller returns right after the box
    if (report) report->TellRefusal(message);
    else ReportErrorHandler(report, message);
}

// The pages a print or an export outputs.  A text that is no list, or a
// list naming no page of the report (a backward range such as "3-1"
// included: it must not mean every page), is refused, and nothing is
// output (std::nullopt): a file exported before is left as it was.
std::optional<TPageSelection> SelectPages(TqlrReport* report, const std::string& text, int count)
{
    TPageSelection selection;
    try {
        selection = ParsedSelection(text, count);
    } catch (const rtl::EConvertError&) {
        Refuse(report, ShownPageList(text) + " is not a list of pages (such as 1-3, 5).");
        return std::nullopt;
    }
    if (selection.NamesAPage()) return selection;
    Refuse(report, NoPageMessage(text, count, ""));
    return std::nullopt;
}

// The page indexes a print outputs, one per entry it prints, in list order
// (repeats kept): every page without a list, else each listed page of the
// report; then only the odd or even page numbers when so chosen.
std::vector<int> PrintedIndexes(const TPageSelection& selection, TqlrPrintPages which)
{
    std::vector<int> indexes;
    auto take = [&](int index) {
        if (index < 0 || index >= selection.Count) return;
        if (which == TqlrPrintPages::ppOdd && (index + 1) % 2 == 0) return;
        if (which == TqlrPrintPages::ppEven && (index + 1) % 2 == 1) return;
        indexes.push_back(index);
    };
    if (selection.All) {
        for (int index = 0; index < selection.Count; ++index) take(index);
    } else {
        indexes.reserve(selection.Numbers.size());
        for (int number : selection.Numbers) take(number - 1);
    }
    return indexes;
}

// A print selecting none of the report's pages (its list names only even
// pages and odd ones are chosen, or the reverse) would output nothing: it
// is told as a list naming no page is.
void TellNoPrintedPage(TqlrReport* report, const std::string& text, int count, TqlrPrintPages which)
{
    const std::string kind = which == TqlrPrintPages::ppOdd ? "odd " : which == TqlrPrintPages::ppEven ? "even " : "";
    Refuse(report, NoPageMessage(text, count, kind));
}

// The state of one Print call.
struct PrintJob {
    PrintJob(TqlrPreviewPages* pages, TqlrReport* report, TqlrPrintOptions* options, IqlrPrinter* printer)
        : Pages(pages), Report(report), Options(options), Printer(printer)
    {
    }
    TqlrPreviewPages* Pages;
    TqlrReport* Report;
    TqlrPrintOptions* Options;
    IqlrPrinter* Printer;
    // The page index of each entry printed, in list order.
    std::vector<int> Indexes;
    int Entries = 0;
    int Copies = 1;
    long double SheetWidth = 0, SheetHeight = 0;
    int Splicing = 0;
    bool Started = false, Flip = false;
    int LastPaperSize = -1, LastWidth = -1, LastHeight = -1, LastBin = -1;
    gui::TPrinterOrientation LastOrientation = gui::TPrinterOrientation::poPortrait;
    TqlrDuplexMode LastDuplex = TqlrDuplexMode::dmNone;
    bool HaveLast = false;
    bool Aborted = false;
    bool DocBegun = false;   // BeginDoc called (Started follows with the first page done)

    void BeginDoc()
    {
        if (DocBegun) return;
        Printer->BeginDoc();
        DocBegun = true;
    }

    void Abort()
    {
        if (DocBegun && !Aborted) Printer->Abort();
        Aborted = true;
    }

    // The page index of an entry.
    int EntryPage(int entry) const { return Indexes[static_cast<std::size_t>(entry)]; }

    // Steps shared by every mode: copy number, page event, bin, duplex.
    void PreparePage(TqlrReportPage* page, int index, int copy, int& copies, int& bin, TqlrDuplexMode& duplex)
    {
        if (Options->Collate) {
            Pages->CopyNo = copy;
            copies = 1;
        } else {
            Pages->CopyNo = 1;
            copies = Copies;
        }
        TellPrintPage(page, Pages->CopyNo);
        bin = index == 0 ? page->Bin() : page->BinOtherPages();
        duplex = Options->Duplex != TqlrDuplexMode::dmNone ? Options->Duplex : page->Duplex();
        if (HaveLast && duplex != LastDuplex) Flip = false;
        if (duplex == TqlrDuplexMode::dmVertical || duplex == TqlrDuplexMode::dmHorizontal) Flip = !Flip;
    }

    // OnPrintPage with the page about to print: a handler deleting it stops
    // the job, as a run stops at a band its handler deleted.
    void TellPrintPage(TqlrReportPage* page, int copyNo)
    {
        if (!Report->OnPrintPage) return;
        const rtl::TFreeWatch watch(page);
        if (const auto handler = Report->OnPrintPage) handler(page, copyNo);
        if (watch.Gone()) throw rtl::Exception("The page was deleted while the report was printed");
    }

    // The sheet's settings taken from the page before the call-outs of its
    // end: the progress handler or the message pump may free the page.
    void PageDone(int index, TqlrReportPage* page, int bin, TqlrDuplexMode duplex,
                  gui::TPrinterOrientation orientation)
    {
        RememberSheet(page, bin, duplex, orientation);
        Report->InternalOnProgress(TqlrProgressType::ptPrinting, index + 1);
        Printer->EndPage();
        Report->ServeMessages();
        Started = true;
    }

    void RememberSheet(TqlrReportPage* page, int bin, TqlrDuplexMode duplex, gui::TPrinterOrientation orientation)
    {
        HaveLast = true;
        LastPaperSize = page->PaperSize();
        LastWidth = Round(page->PaperWidth());
        LastHeight = Round(page->PaperHeight());
        LastBin = bin;
        LastOrientation = orientation;
        LastDuplex = duplex;
    }

    // One entry in every mode but pmJoin; false when the report was terminated.
    bool PrintEntry(int entry, int copy, bool split)
    {
        const int index = EntryPage(entry);
        if (Report->Terminated()) {
            Abort();
            return false;
        }
        {
            // Held through the call-outs on the way (OnPrintPage, the
            // progress, the message pump): a handler's change of the cache
            // frees it not.
            const TqlrPreviewPages::THeldPage held(Pages, index);
            if (TqlrReportPage* page = held.Page()) {
                if (split) PrintSplitPage(page, index, copy);
                else PrintPage(page, index, copy);
            }
        }
        Pages->DropPageCache();
        return true;
    }

    // pmDefault and pmScale.
    void PrintPage(TqlrReportPage* page, int index, int copy)
    {
        int copies = 1, bin = 0;
        TqlrDuplexMode duplex;
        PreparePage(page, index, copy, copies, bin, duplex);
        const gui::TPrinterOrientation orientation = page->Orientation();
        const bool scale = Options->PrintMode == TqlrPrintMode::pmScale;
        if (!scale) {
            if (!Started || page->PaperSize() != LastPaperSize || Round(page->PaperWidth()) != LastWidth ||
                Round(page->PaperHeight()) != LastHeight || bin != LastBin || orientation != LastOrientation ||
                duplex != LastDuplex)
                Printer->SetPrintParams(page->PaperSize(), page->PaperWidth(), page->PaperHeight(), orientation, bin,
                                        static_cast<int>(duplex), copies);
        } else if (!Started || bin != LastBin || orientation != LastOrientation || duplex != LastDuplex) {
            Printer->SetPrintParams(Options->PrintOnSheet, SheetWidth, SheetHeight, orientation, bin,
                                    static_cast<int>(duplex), copies);
            SheetWidth = Printer->PaperWidth();
            SheetHeight = Printer->PaperHeight();
        }
        BeginDoc();
        Printer->BeginPage();
        long double fx = 1, fy = 1;
        if (scale) {
            fx = SheetWidth / page->PaperWidth();
            fy = SheetHeight / page->PaperHeight();
            Pages->PrintScale = std::min(fx, fy);
        }
        const gui::TPoint dpi = Printer->DPI();
        Pages->DrawPage(index, Printer->Canvas(), fx * dpi.X / 96.0L, fy * dpi.Y / 96.0L,
                        -Printer->LeftMargin() * dpi.X / 25.4L, -Printer->TopMargin() * dpi.Y / 25.4L);
        PageDone(index, page, bin, duplex, orientation);
    }

    // One page over several sheets.
    void PrintSplitPage(TqlrReportPage* page, int index, int copy)
    {
        int copies = 1, bin = 0;
        TqlrDuplexMode duplex;
        PreparePage(page, index, copy, copies, bin, duplex);
        const long double pw = page->PaperWidth(), ph = page->PaperHeight();
        auto counts = [&](long double sw, long double sh, int& across, int& down, bool& turned) {
            across = SheetCount(pw, sw);
            down = SheetCount(ph, sh);
            const int ta = SheetCount(pw, sh), td = SheetCount(ph, sw);
            turned = ta * td < across * down;
            if (turned) {
                across = ta;
                down = td;
            }
        };
        int across, down;
        bool turned;
        counts(SheetWidth, SheetHeight, across, down, turned);
        long double dx = across > 1 ? Splicing + Printer->TopMargin() + Printer->BottomMargin() : 0;
        long double dy = down > 1 ? Splicing + Printer->LeftMargin() + Printer->RightMargin() : 0;
        if (turned) std::swap(dx, dy);
        counts(SheetWidth - dx, SheetHeight - dy, across, down, turned);

        const gui::TPrinterOrientation orientation =
            turned ? gui::TPrinterOrientation::poLandscape : gui::TPrinterOrientation::poPortrait;
        if (!Started || orientation != LastOrientation)
            Printer->SetPrintParams(Options->PrintOnSheet, SheetWidth, SheetHeight, orientation, bin,
                                    static_cast<int>(duplex), copies);
        BeginDoc();

        const gui::TPoint dpi = Printer->DPI();
        const long double w = (turned ? SheetHeight : SheetWidth) * dpi.X / 25.4L;
        const long double h = (turned ? SheetWidth : SheetHeight) * dpi.Y / 25.4L;
        const long double l = Printer->LeftMargin() * dpi.X / 25.4L, t = Printer->TopMargin() * dpi.Y / 25.4L;
        const long double r = Printer->RightMargin() * dpi.X / 25.4L, b = Printer->BottomMargin() * dpi.Y / 25.4L;
        const long double sp = Splicing * dpi.X / 25.4L;
        gui::TCanvas* canvas = Printer->Canvas();
        for (int row = 0; row < down; ++row)
            for (int col = 0; col < across; ++col) {
                Printer->BeginPage();
                canvas = Printer->Canvas();
                const int saved = canvas ? canvas->SaveDC() : 0;
                if (canvas)
                    canvas->IntersectClipRect(gui::Rect(Round(l + (col ? sp : 0)), Round(t + (row ? sp : 0)),
                                                        Round(pw * fr01cm * dpi.X / 96.0L - r) - 1,
                                                        Round(ph * fr01cm * dpi.Y / 96.0L - b) - 1));
                const long double ox = col == 0 ? -l : -col * (w - l - r - sp);
                const long double oy = row == 0 ? -t : -row * (h - t - b - sp);
                Pages->DrawPage(index, canvas, dpi.X / 96.0L, dpi.Y / 96.0L, ox, oy);
                if (canvas) canvas->RestoreDC(saved);
                Printer->EndPage();
            }
        // EndPage was called for each sheet; PageDone's own EndPage is not wanted.
        Report->InternalOnProgress(TqlrProgressType::ptPrinting, index + 1);
        Report->ServeMessages();
        Started = true;
        HaveLast = true;
        LastOrientation = orientation;
        LastBin = bin;
        LastDuplex = duplex;
    }

    // Several pages on each sheet.
    void PrintJoin(int copy)
    {
        std::vector<std::pair<int, int>> cells;    // page index, copy number
        for (int e = 0; e < Entries; ++e) {
            const int index = EntryPage(e);
            if (Options->Collate)
                cells.emplace_back(index, copy);
            else
                for (int c = 1; c <= Copies; ++c) cells.emplace_back(index, c);
        }
        if (cells.empty()) return;
        TqlrReportPage* first = Pages->GetPage(cells[0].first);
        if (!first) return;
        const long double pw = first->PaperWidth(), ph = first->PaperHeight();
        const int firstBin = first->Bin();
        const TqlrDuplexMode duplex =
            Options->Duplex != TqlrDuplexMode::dmNone ? Options->Duplex : first->Duplex();
        int across = SheetCount(SheetWidth, pw), down = SheetCount(SheetHeight, ph);
        const int ta = SheetCount(SheetHeight, pw), td = SheetCount(SheetWidth, ph);
        const bool turned = ta * td < across * down;
        if (turned) {
            across = ta;
            down = td;
        }
        // A cell count from the rule may run past the sheet: only whole pages.
        if (!Started) {
            Printer->SetPrintParams(Options->PrintOnSheet, SheetWidth, SheetHeight,
                                    turned ? gui::TPrinterOrientation::poLandscape
                                           : gui::TPrinterOrientation::poPortrait,
                                    firstBin, static_cast<int>(duplex), 1);
            BeginDoc();
            Started = true;
        }
        const gui::TPoint dpi = Printer->DPI();
        const long double l = Printer->LeftMargin() * dpi.X / 25.4L, t = Printer->TopMargin() * dpi.Y / 25.4L;
        std::size_t next = 0;
        while (next < cells.size()) {
            if (Report->Terminated()) {
                Abort();
                return;
            }
            Printer->BeginPage();
            int lastIndex = cells[next].first;
            for (int j = 0; j < down && next < cells.size(); ++j)
                for (int k = 0; k < across && next < cells.size(); ++k) {
                    const auto [index, copyNo] = cells[next++];
                    Pages->CopyNo = copyNo;
                    // Drawn as the handler left it, whatever it did to the cache.
                    const TqlrPreviewPages::THeldPage held(Pages, index);
                    if (held.Page()) TellPrintPage(held.Page(), copyNo);
                    Pages->DrawPage(index, Printer->Canvas(), dpi.X / 96.0L, dpi.Y / 96.0L,
                                    -l + k * pw * dpi.X / 25.4L, -t + j * ph * dpi.Y / 25.4L);
                    lastIndex = index;
                }
            Printer->EndPage();
            Report->InternalOnProgress(TqlrProgressType::ptPrinting, lastIndex + 1);
            Report->ServeMessages();
            Pages->DropPageCache();
        }
    }

    void Pass(int copy)
    {
        if (Options->PrintMode == TqlrPrintMode::pmJoin) {
            PrintJoin(copy);
            return;
        }
        const bool split = Options->PrintMode == TqlrPrintMode::pmSplit;
        for (int i = 0; i < Entries; ++i) {
            const int entry = Options->Reverse ? Entries - 1 - i : i;
            if (!PrintEntry(entry, copy, split)) break;
        }
    }

    void Run()
    {
        std::string title = Report->ReportOptions()->Name;
        if (title.empty()) title = Report->FileName();
        Printer->SetTitle(title);
        Copies = std::max(1, Options->Copies);
        Entries = static_cast<int>(Indexes.size());
        Report->SetTerminated(false);
        Report->InternalOnProgressStart(TqlrProgressType::ptPrinting);
        // However the job ends, the progress stops; a page or progress
        // handler raising aborts the document begun.
        auto stop = rtl::OnScopeExitCallingOut([this] { Report->InternalOnProgressStop(TqlrProgressType::ptPrinting); });
        auto abort = rtl::OnScopeExitCallingOut([this] { Abort(); });
        if (Options->Collate) {
            for (int copy = 1; copy <= Copies; ++copy) {
                Pass(copy);
                // Every copy starts on a sheet of its own.
                if (Flip && Started) {
                    Printer->BeginPage();
                    Printer->EndPage();
                    Flip = false;
                }
                if (Report->Terminated() || Aborted) break;
            }
        } else {
            Pass(1);
        }
        abort.Dismiss();
        if (DocBegun && !Aborted) Printer->EndDoc();
    }
};

// The job run over the pages its page list selects; false, nothing
// printed, when the list is refused, selects no page to print (odd or
// even chosen) or the printer is not valid (each refused, see Refuse).
bool PrintSelectedPages(PrintJob& job, const std::string& pageNumbers)
{
    const std::optional<TPageSelection> selection = SelectPages(job.Report, pageNumbers, job.Pages->GetCount());
    if (!selection) return false;
    job.Indexes = PrintedIndexes(*selection, job.Options->PrintPages);
    if (job.Indexes.empty() && selection->Count > 0) {
        TellNoPrintedPage(job.Report, pageNumbers, selection->Count, job.Options->PrintPages);
        return false;
    }
    if (!job.Printer || !job.Printer->Initialized()) {
        // Nothing was printed: the caller is told so, as with no printers.
        Refuse(job.Report, "Printer selected is not valid");
        return false;
    }
    job.Pages->DropPageCache();
    job.Run();
    return true;
}

} // namespace

namespace {

// Another report's job runs (this report prints from its handler): the
// printer is neither selected nor set up anew under it.
bool PrinterBusy(IqlrOutputServices& services, TqlrReport* report)
{
    IqlrPrinter* printer = services.Printer();
    if (!printer || !printer->Printing()) return false;
    Refuse(report, "The printer is printing another document: the report cannot be printed until it ends.");
    return true;
}

} // namespace

bool TqlrPreviewPages::Print()
{
    TqlrReport* report = Report();
    if (!report) return false;
    // Never pages still being prepared, nor a second job inside this one.
    // The print dialog and the job let window messages through: released
    // there, the owner lets the report go and the job stops.
    const TqlrReport::THeldOperation running(report, "printed");
    if (report->Refused(running.Run(), "printed")) return false;
    IqlrOutputServices& services = OutputServices();
    if (!services.HasPhysicalPrinters()) {
        Refuse(report, GetResources().Get("clNoPrinters"));
        return false;
    }
    if (PrinterBusy(services, report)) return false;
    PrintScale = 1;
    TqlrPrintOptions* options = report->PrintOptions();
    TqlrPrintOptions saved;
    saved.Assign(options);
    // However the print ends, cancelled, raised by a handler or done, the
    // options are as before it and no copy number is left behind.
    auto restored = rtl::OnScopeExit([&] {
        CopyNo = 0;
        options->Assign(&saved);
    });
    TqlrDuplexMode duplex = options->Duplex;
    report->SelectPrinter();
    // The job goes to PrnOutFileName (the device when empty), unless the
    // dialog picks a file of its own.
    if (IqlrPrinter* printer = services.Printer()) printer->SetFileName(options->PrnOutFileName);
    if (options->ShowDialog) {
        if (services.ShowPrintDialog(report, duplex) != 1 || report->LetGoByOwner()) return false;
        options->Duplex = duplex;
    }

    IqlrPrinter* printer = services.Printer();
    PrintJob job(this, report, options, printer);
    if (printer && options->PrintMode != TqlrPrintMode::pmDefault) {
        const bool custom = options->PrintOnSheet == 256;
        printer->SetViewParams(options->PrintOnSheet, custom ? printer->PaperWidth() : 0,
                               custom ? printer->PaperHeight() : 0, gui::TPrinterOrientation::poPortrait);
        job.SheetWidth = printer->PaperWidth();
        job.SheetHeight = printer->PaperHeight();
        job.Splicing = options->SplicingLine;
    }
    if (const auto handler = report->OnPrintReport) handler(report);
    if (TqlrCustomPreview* preview = report->Preview()) {
        preview->Lock();
        preview->Refresh();
    }

    auto finish = [&] {
        if (TqlrCustomPreview* preview = report->Preview()) preview->Unlock();
        if (const auto handler = report->OnAfterPrintReport) handler(report);
    };
    bool printed = false;
    try {
        printed = PrintSelectedPages(job, options->PageNumbers);
    } catch (...) {
        finish();
        throw;
    }
    finish();
    // A job stopped because the report's window went did not print.
    return printed && !report->LetGoByOwner();
}

// ---------------------------------------------------------------- export

// One page to the filter: the page's background, then its objects (the
// bands' children after each band), between the filter's StartPage and
// FinishPage.  count is the number of pages (the memos' total pages).
namespace {

// A handler (progress, a value asked for, the filter's own events) may free
// the filter: the export stops and calls it no more.
void StopIfFilterGone(const rtl::TFreeWatch& filter)
{
    if (filter.Gone()) throw rtl::Exception("The export filter was deleted while the report was exported");
}

// The filter of one export, marked exporting until the export ends, and
// watched: it is not touched once freed.
class TExportingFilter {
public:
    explicit TExportingFilter(TqlrCustomExportFilter* filter) : FFilter(filter), FWatch(filter)
    {
        filter->SetExporting(true);
    }
    TExportingFilter(const TExportingFilter&) = delete;
    TExportingFilter& operator=(const TExportingFilter&) = delete;
    ~TExportingFilter()
    {
        if (!FWatch.Freed()) FFilter->SetExporting(false);
    }
    const rtl::TFreeWatch& Watch() const { return FWatch; }

private:
    TqlrCustomExportFilter* FFilter;
    rtl::TFreeWatch FWatch;
};

// A memo's page totals and macros, set before the filter gets it.
void PrepareExportedMemo(TqlrComponent* c, int count)
{
    auto* memo = dynamic_cast<TqlrCustomMemoView*>(c);
    if (!memo) return;
    if (memo->Highlight()->Active()) memo->Font()->Assign(memo->Highlight()->Font());
    memo->SetTotalPages(count);
    memo->SetCopyNo(1);
    memo->ExtractMacros();
    if (memo->AutoWidth()) {
        gui::TBitmap scratch(1, 1);
        memo->Draw(scratch.Canvas(), 1, 1, 0, 0);
    }
}

// The page's own background, as a picture view over its printable area.
std::unique_ptr<TqlrPictureView> PageBackground(TqlrReportPage* page)
{
    auto background = std::make_unique<TqlrPictureView>(nullptr);
    background->SetName("_pagebackground");
    background->SetColor(page->Color());
    background->Frame()->Assign(page->Frame());
    background->SetPicture(page->BackPicture()->Picture());
    background->SetStretched(true);
    background->SetKeepAspectRatio(false);
    background->SetBounds(page->Left(), page->Top(),
                          (page->PaperWidth() - page->LeftMargin() - page->RightMargin()) * fr01cm,
                          (page->PaperHeight() - page->TopMargin() - page->BottomMargin()) * fr01cm);
    return background;
}

// The objects of a page in the order the filter gets them, each band's
// children after it, and the page and its bands watched.
std::vector<TqlrComponent*> ExportedObjects(TqlrCustomExportFilter* filter, TqlrReportPage* page, int index,
                                            int count, TqlrDeletionWatch& watch)
{
    std::vector<TqlrComponent*> objects;
    for (TqlrComponent* c : page->Objects()) {
        if (filter->SuppressPageHeadersFooters &&
            ((dynamic_cast<TqlrPageHeader*>(c) && index != 0) ||
             (dynamic_cast<TqlrPageFooter*>(c) && index != count - 1)))
            continue;
        objects.push_back(c);
        if (!dynamic_cast<TqlrBand*>(c)) {
            watch.Watch(c, "");
            continue;
        }
        watch.Watch(c, "The band " + ObjectLabel(c));
        for (TqlrComponent* child : c->Objects()) {
            objects.push_back(child);
            watch.Watch(child, "");
        }
    }
    return objects;
}

} // namespace

void TqlrPreviewPages::ExportPage(TqlrCustomExportFilter* filter, const rtl::TFreeWatch& alive, TqlrReportPage* page,
                                  int index, int count, bool& damaged)
{
    const std::string pageGone = "The page " + std::to_string(index + 1);
    // What the page's export hands the filter, watched: the filter's own
    // calls may delete an object it was handed (or another of the page), a
    // band with its objects, or the page.  As a run treats its handlers: a
    // view that went is passed over; the page or a band that went stops
    // the export.
    TqlrDeletionWatch watch;
    auto toldDamaged = rtl::OnScopeExit([&] { damaged = watch.AnyDeleted(); });
    watch.Watch(page, pageGone);
    // After each call of the filter: it, the page and the bands are there.
    // A page freed took its bands with it: the page is named.
    const auto stopIfGone = [&] {
        StopIfFilterGone(alive);
        if (watch.Deleted(page)) throw rtl::Exception(pageGone + " was deleted while the report was exported");
        if (!watch.FirstDeleted().empty())
            throw rtl::Exception(watch.FirstDeleted() + " was deleted while the report was exported");
    };
    StopIfFilterGone(alive);
    filter->StartPage(page, index);
    stopIfGone();
    // The page sits at its margins while the filter has it, and goes
    // back to where it was however its export ends: a page cached for
    // the preview is drawn from there.
    auto placedBack = rtl::OnScopeExitCallingOut([page, &watch, left = page->Left(), top = page->Top()] {
        if (watch.Deleted(page)) return;
        page->SetLeft(left);
        page->SetTop(top);
    });
    try {
        const long double margin =
            page->MirrorMargins() && index % 2 == 1 ? page->RightMargin() : page->LeftMargin();
        page->SetLeft(margin * fr01cm);
        page->SetTop(page->TopMargin() * fr01cm);

        std::unique_ptr<TqlrPictureView> background = PageBackground(page);
        watch.Watch(background.get(), "");
        filter->ExportObject(background.get());
        // Deleted by the filter: not freed again.
        if (watch.Deleted(background.get())) (void)background.release();
        stopIfGone();

        for (TqlrComponent* c : ExportedObjects(filter, page, index, count, watch)) {
            if (watch.Deleted(c)) continue;
            PrepareExportedMemo(c, count);
            stopIfGone();
            if (watch.Deleted(c)) continue;
            filter->ExportObject(c);
            stopIfGone();
        }
    } catch (...) {
        // A page that went is not handed over again.
        if (!alive.Gone() && !watch.Deleted(page)) filter->FinishPage(page, index);
        throw;
    }
    filter->FinishPage(page, index);
    stopIfGone();
}

bool TqlrPreviewPages::TellBeginExport(TqlrCustomExportFilter* filter, const rtl::TFreeWatch& alive)
{
    TqlrReport* report = Report();
    if (!filter->OnBeginExport) return true;
    // Raised before the filter started: nothing to finish; told as every
    // other export error is.
    try {
        if (const auto handler = filter->OnBeginExport) handler(filter);
        StopIfFilterGone(alive);
        return true;
    } catch (const std::exception& e) {
        report->Errors()->Add(e.what());
    } catch (...) {
        report->Errors()->Add("Export failed");
    }
    ReportErrorHandler(report, GetResources().Get("clErrors") + "\r\n" + report->Errors()->Text());
    return false;
}

bool TqlrPreviewPages::Export(TqlrCustomExportFilter* filter)
{
    TqlrReport* report = Report();
    if (!filter || !report) return false;
    const TqlrReport::THeldOperation running(report, "exported");
    if (report->Refused(running.Run(), "exported")) return false;
    if (filter->Exporting()) {
        Refuse(report, "The export filter is exporting: it cannot start another export until that ends.");
        return false;
    }
    const TExportingFilter exporting(filter);
    const rtl::TFreeWatch& alive = exporting.Watch();
    CopyNo = 0;
    filter->Report = report;
    if (filter->ShowDialog && (filter->ShowModal() != 1 || report->LetGoByOwner() || alive.Gone())) return false;
    // The preview control is asked of the report each time: a call-out may
    // free it (it unlinks itself).
    if (filter->CurPage) filter->PageNumbers = report->Preview() ? std::to_string(CurPreviewPage) : "1";

    bool result = true;
    report->SetTerminated(false);
    // The message after a failure lists this export's errors only.
    report->Errors()->Clear();
    // Typed into the export's dialog: a text that is no list, or a list
    // naming no page, would write an empty document over the file: told,
    // nothing exported.
    const int count = GetCount();
    const std::optional<TPageSelection> selection = SelectPages(report, filter->PageNumbers, count);
    if (!selection) return false;
    auto listed = [&](int index) { return selection->Has(index); };
    int firstListed = 0;
    while (firstListed < count && !listed(firstListed)) ++firstListed;

    filter->Failed = false;
    if (!TellBeginExport(filter, alive)) return false;
    bool progress = false, locked = false;
    // Stopped (Cancel in the progress window, the report's window let go):
    // no success, and the filter drops what it wrote as after a fault.
    bool stopped = false;
    try {
        // Start may fail (a file that cannot be created): reported and
        // finished like any other export error.  A filter that declines
        // to start (no file name) has exported nothing.
        StopIfFilterGone(alive);
        if (!filter->Start()) return false;
        StopIfFilterGone(alive);
        if (TqlrCustomPreview* preview = report->Preview()) {
            preview->Lock();
            preview->Refresh();
            locked = true;
        }
        if (filter->ShowProgress) {
            report->InternalOnProgressStart(TqlrProgressType::ptExporting);
            progress = true;
        }
        for (int index = firstListed; index < count; ++index) {
            if (!listed(index)) continue;
            {
                // A page whose objects the filter freed is rebuilt from the
                // store when next asked for, once no longer held.
                bool damaged = false;
                auto dropDamaged = rtl::OnScopeExit([&] {
                    if (damaged) DropCachedPage(index);
                });
                // Held through the progress and the filter's call-outs: a
                // handler's change of the cache frees it not.
                const THeldPage held(this, index);
                if (!held.Page()) continue;
                if (filter->ShowProgress) report->InternalOnProgress(TqlrProgressType::ptExporting, index + 1);
                // The handler may have deleted the page itself: the export
                // stops, as when the filter deletes it.
                if (!held.Page())
                    throw rtl::Exception("The page " + std::to_string(index + 1) +
                                         " was deleted while the report was exported");
                ExportPage(filter, alive, held.Page(), index, count, damaged);
            }
            // A preview shows its pages from the cache.
            if (!report->Preview()) DropPageCache();
            report->ServeMessages();
            stopped = report->Terminated();
            if (stopped) break;
        }
    } catch (const std::exception& e) {
        result = false;
        report->Errors()->Add(e.what());
    } catch (...) {
        result = false;
        report->Errors()->Add("Export failed");
    }
    // Each closing step runs whatever the one before raised (a progress
    // handler): the filter always finishes, told whether the export failed.
    auto closing = [&](const std::function<void()>& step) {
        try {
            step();
        } catch (const std::exception& e) {
            result = false;
            report->Errors()->Add(e.what());
        }
    };
    // Unlocked before the filter finishes: what it shows then (the file
    // opened, or a message) has the pages in view behind it.
    closing([&] {
        TqlrCustomPreview* preview = report->Preview();
        if (locked && preview) preview->Unlock();
    });
    closing([&] {
        if (progress) report->InternalOnProgressStop(TqlrProgressType::ptExporting);
    });
    closing([&] {
        StopIfFilterGone(alive);
        filter->Failed = !result || stopped;
        filter->Finish();
    });
    if (!result) ReportErrorHandler(report, GetResources().Get("clErrors") + "\r\n" + report->Errors()->Text());
    return result && !stopped;
}

} // namespace qlr
