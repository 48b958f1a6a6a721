// Output of prepared pages: DrawPage on a bitmap and on a printer canvas,
// Print through a recording printer (page lists, odd/even, reverse, copies,
// collation, duplex, split, join, scale, termination, failures), Export
// through a recording filter, and ObjectOver with a stub preview.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "PreparedPagesFixture.h"
#include "RecordingPrinter.h"
#include "platform/gui/Controls.h"
#include "platform/gui/Dialogs.h"
#include "platform/gui/Metafile.h"
#include "platform/rtl/Streams.h"
#include "report/qlrDsgnIntf.h"

namespace prepared_output_test {

using namespace qlr;
using qlrtest::PagesFixture;
using qlrtest::ServicesScope;
using qlrtest::RecordingPrinter;

namespace {

// n pages, the first memo reading "Page k" on page k.
void BuildPages(PagesFixture& f, int n)
{
    // The source page is registered once, before any prepared page; with n = 0 only the source
    // page is registered and no prepared page is added. Each prepared page gets the memo text
    // before the band is added, so the band placed on page k carries "Page k", which the print and
    // export tests read back and compare.
    f.Pages->AddSourcePage(f.Page);
    for (int i = 0; i < n; ++i) {
        f.Pages->AddPage(f.Page);
        f.Memo->SetText("Page " + std::to_string(i + 1));
        f.Pages->AddObject(f.Band);
    }
}

// Takes the first object of the page (the band) and then that band's first object. at() throws
// std::out_of_range if either list is empty. If the object is not a TqlrMemoView, the dynamic_cast
// yields null and the result is an empty string.
std::string FirstMemoText(TqlrReportPage* page)
{
    auto* m = dynamic_cast<TqlrMemoView*>(page->Objects().at(0)->Objects().at(0));
    return m ? m->Text() : "";
}

// Printing set-up: no dialog, the pages printed recorded by their text.
struct PrintFixture : PagesFixture {
    // Supplies the printer services and the RecordingPrinter that Printer() returns, for as long
    // as the fixture lives.
    ServicesScope Scope;
    // One entry per OnPrintPage call, in call order: the first memo's text of the page being
    // printed. Blank duplex sides added by the report do not appear here.
    std::vector<std::string> Printed;
    // Runs parallel to Printed: the copyNo passed with each page, so index i of both vectors
    // describes the same call.
    std::vector<int> CopyNos;
    explicit PrintFixture(int pages)
    {
        BuildPages(*this, pages);
        // Without this, Print would open the print dialog before printing anything.
        Report.PrintOptions()->ShowDialog = false;
        // The handler captures this, so it must not outlive the fixture.
        // TerminationAbortsAfterTheCurrentPage replaces it with its own.
        Report.OnPrintPage = [this](TqlrReportPage* page, int copyNo) {
            Printed.push_back(FirstMemoText(page));
            CopyNos.push_back(copyNo);
        };
    }
    RecordingPrinter& Printer() { return Scope.Printer(); }
};

// Only the low 24 bits are compared, so a colour that differs from clRed only in its top byte
// still counts as red.
bool IsRed(gui::TColor c)
{
    return (c & 0xFFFFFF) == (gui::clRed & 0xFFFFFF);
}

} // namespace

// ---------------------------------------------------------------- DrawPage

TEST(PreparedDraw, NonPrintableObjectsShowOnScreenOnly)
{
    // Memo2 is red and not printable, and Memo1 gets all four frame lines. The same page is then
    // drawn on a screen bitmap and on a printer canvas.
    PagesFixture f;
    f.Memo2->SetColor(gui::clRed);
    f.Memo2->SetPrintable(false);
    f.Memo->Frame()->SetTyp({TqlrFrameType::ftLeft, TqlrFrameType::ftTop, TqlrFrameType::ftRight,
                             TqlrFrameType::ftBottom});
    BuildPages(f, 1);
    // Memo2: 10 mm margin + 200 units, 5 units down.
    const int x = static_cast<int>(10 * fr01cm) + 280, y = static_cast<int>(10 * fr01cm) + 23;
    gui::TBitmap screen(800, 1130);
    // The arguments after the canvas are the two scale factors (1, 1) and the x and y offsets (0,
    // 0). The point (x, y) lies inside Memo2, so it comes out red on the screen canvas.
    f.Pages->DrawPage(0, screen.Canvas(), 1, 1, 0, 0);
    EXPECT_TRUE(IsRed(screen.Canvas()->Pixels(x, y)));
    // For looking at: the page as the preview would show it.
    gui::TPicture shot;
    // The snapshot is only for a person to look at; no assertion reads the saved file.
    shot.SetGraphic(&screen);
    shot.SaveToFile(testing::TempDir() + "prepared_page.png");

    // The paper is filled white first, so the check below does not depend on what a new bitmap
    // holds.
    gui::TBitmap paper(800, 1130);
    paper.Canvas()->Brush()->SetColor(gui::clWhite);
    paper.Canvas()->FillRect(gui::Rect(0, 0, 800, 1130));
    // Marking the canvas as a printer canvas makes DrawPage leave out Memo2, which is not
    // printable, so the same pixel is not red here.
    paper.Canvas()->SetPrinterCanvas(true);
    f.Pages->DrawPage(0, paper.Canvas(), 1, 1, 0, 0);
    EXPECT_FALSE(IsRed(paper.Canvas()->Pixels(x, y)));
}

// A 30 mm left margin with mirror margins on: odd pages keep the margin on the left, and page 2
// swaps it with the 10 mm right margin.
TEST(PreparedDraw, MirrorMarginsExchangeMarginsOnEvenPagesOnly)
{
    PagesFixture f;
    f.Page->SetLeftMargin(30);
    f.Page->SetMirrorMargins(true);
    f.Memo->SetColor(gui::clRed);
    BuildPages(f, 3);
    // Memo1 starts 10 units into the printable area: at 30 mm on pages 1
    // and 3, at 10 mm on page 2 (x = 110 lies only in the latter; y is
    // below the text).
    const int x = 110, y = static_cast<int>(10 * fr01cm) + 23;
    // i is the zero-based page index, so i == 1 is page 2, the only even page.
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        gui::TBitmap bmp(800, 1130);
        f.Pages->DrawPage(i, bmp.Canvas(), 1, 1, 0, 0);
        // x = 110 is red only when Memo1 starts at the 10 mm margin, which happens on page 2
        // alone.
        EXPECT_EQ(IsRed(bmp.Canvas()->Pixels(x, y)), i == 1);
        // The point 40 pixels into the 30 mm margin must be red on pages 1 and 3. The "|| i == 1"
        // part waives this check on page 2, where the margin is elsewhere.
        EXPECT_TRUE(IsRed(bmp.Canvas()->Pixels(static_cast<int>(30 * fr01cm) + 40, y)) || i == 1);
        // The stored left margin stays 30 on every page, so mirroring is applied only while
        // drawing and is not written back to the page.
        EXPECT_DOUBLE_EQ(static_cast<double>(f.Pages->GetPage(i)->LeftMargin()), 30.0);
    }
}

TEST(PreparedDraw, PageClipLeavesPixelsOutsideThePageAlone)
{
    PagesFixture f;
    f.Memo2->SetColor(gui::clRed);
    // Memo2 starts at 680 and is 300 wide, so it runs past the right edge of the A4 paper.
    f.Memo2->SetBounds(680, 5, 300, 20);        // runs past the paper's right edge
    BuildPages(f, 1);
    gui::TBitmap bmp(1200, 1200);
    bmp.Canvas()->Brush()->SetColor(gui::clWhite);
    bmp.Canvas()->FillRect(gui::Rect(0, 0, 1200, 1200));
    // The x offset is 100, so the whole page is drawn 100 pixels to the right.
    f.Pages->DrawPage(0, bmp.Canvas(), 1, 1, 100, 0);
    // The right edge is 210 mm at 3.77953 pixels per mm: 793.70, rounded to 794, plus the offset
    // of 100, which gives 894.
    const int right = 100 + static_cast<int>(std::lround(210 * 3.77953));   // page edge
    const int y = static_cast<int>(10 * fr01cm) + 15;
    // 10 pixels inside the edge Memo2 is drawn; 5 pixels outside it the page clip has stopped it.
    EXPECT_TRUE(IsRed(bmp.Canvas()->Pixels(right - 10, y)));
    EXPECT_FALSE(IsRed(bmp.Canvas()->Pixels(right + 5, y)));
    // The caller's clip is back: drawing outside the page works again.
    bmp.Canvas()->Brush()->SetColor(gui::clRed);
    bmp.Canvas()->FillRect(gui::Rect(1100, 1100, 1110, 1110));
    EXPECT_TRUE(IsRed(bmp.Canvas()->Pixels(1105, 1105)));
}

TEST(PreparedDraw, MetafileCanvasRecordsEveryObject)
{
    PagesFixture f;
    BuildPages(f, 1);
    gui::TMetafile mf;
    {
        // Far smaller than the page: a metafile still gets every object.
        gui::TMetafileCanvas canvas(&mf, 40, 40);
        // The metafile canvas is only 40 x 40, yet objects well outside that area must still be
        // recorded.
        f.Pages->DrawPage(0, &canvas, 1, 1, 0, 0);
    }
    // Text goes out glyph by glyph.
    std::string texts;
    // Text records are joined into one string, because the text is written glyph by glyph and no
    // single record holds a whole word.
    for (const gui::TMetaRecord& r : mf.Records())
        if (r.Kind == gui::TMetaRecord::TKind::Text) texts += r.Text;
    EXPECT_NE(texts.find("Page 1"), std::string::npos);
    // The second object's text must be present too, not only Memo1's.
    EXPECT_NE(texts.find("second"), std::string::npos);
}

TEST(PreparedFileErrors, MalformedFileRaisesInvalidFileFormat)
{
    TqlrReport report(nullptr);
    rtl::TMemoryStream ms;
    // The XML stops inside the first page element, so LoadFromStream has to fail partway through
    // reading the pages.
    const std::string text = "<?xml version=\"1.0\"?><preparedreport><previewpages><page0";
    ms.Write(text.data(), static_cast<int64_t>(text.size()));
    // The stream is rewound after writing; otherwise the load would start at the end and read
    // nothing.
    ms.SetPosition(0);
    try {
        report.PreviewPages()->LoadFromStream(ms);
        FAIL() << "no exception";
    } catch (const rtl::Exception& e) {
        EXPECT_EQ(e.Message(), "Invalid file format");
    }
}

// ---------------------------------------------------------------- Print

TEST(PreparedPrint, PageSelectionTable)
{
    // Each case sets the page count, the page list, odd/even/all and reverse, and gives the texts
    // expected in print order.
    struct Case {
        const char* name;
        int pages;
        std::string numbers;
        TqlrPrintPages which;
        bool reverse;
        std::vector<std::string> printed;
    };
    // In "list 3,2 of 2", page 3 does not exist in a two-page report and is skipped, leaving page
    // 2. "even reversed" of three pages leaves page 2 alone. "2-" is an open range that runs to
    // the last page.
    const std::vector<Case> cases = {
        {"all", 3, "", TqlrPrintPages::ppAll, false, {"Page 1", "Page 2", "Page 3"}},
        {"list 2 of 2", 2, "2", TqlrPrintPages::ppAll, false, {"Page 2"}},
        {"list 3,2 of 2", 2, "3,2", TqlrPrintPages::ppAll, false, {"Page 2"}},
        {"even reversed", 3, "", TqlrPrintPages::ppEven, true, {"Page 2"}},
        {"odd", 3, "", TqlrPrintPages::ppOdd, false, {"Page 1", "Page 3"}},
        {"reverse", 3, "", TqlrPrintPages::ppAll, true, {"Page 3", "Page 2", "Page 1"}},
        {"range", 3, "2-", TqlrPrintPages::ppAll, false, {"Page 2", "Page 3"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new fixture per case, so the recording printer and the Printed vector start empty.
        PrintFixture f(c.pages);
        f.Report.PrintOptions()->PageNumbers = c.numbers;
        f.Report.PrintOptions()->PrintPages = c.which;
        f.Report.PrintOptions()->Reverse = c.reverse;
        EXPECT_TRUE(f.Report.Print());
        EXPECT_EQ(f.Printed, c.printed);
        // One BeginPage for each printed page, and one BeginDoc/EndDoc pair when anything is
        // printed.
        EXPECT_EQ(f.Printer().Count("BeginPage"), static_cast<int>(c.printed.size()));
        EXPECT_EQ(f.Printer().Count("BeginDoc"), c.printed.empty() ? 0 : 1);
        EXPECT_EQ(f.Printer().Count("EndDoc"), c.printed.empty() ? 0 : 1);
        // The print options are as before and CopyNo is back to 0.
        EXPECT_EQ(f.Report.PrintOptions()->PageNumbers, c.numbers);
        EXPECT_EQ(f.Pages->CopyNo, 0);
    }
}

TEST(PreparedPrint, CopiesCollationAndDuplexBlankPages)
{
    {
        PrintFixture f(3);
        // Duplex is set on the design page, the page cache is cleared, and duplex is set on the
        // stored source page. This way the prepared pages see vertical duplex.
        f.Page->SetDuplex(TqlrDuplexMode::dmVertical);
        f.Pages->ClearPageCache();
        f.Pages->SourcePages()[0]->SetDuplex(TqlrDuplexMode::dmVertical);
        // Collated copies are printed by the report itself, one copy after another.
        f.Report.PrintOptions()->Copies = 3;
        f.Report.PrintOptions()->Collate = true;
        EXPECT_TRUE(f.Report.Print());
        // Three sides per copy: an empty page keeps each copy on its own sheet.
        EXPECT_EQ(f.Printer().Count("BeginPage"), 12);
        EXPECT_EQ(f.CopyNos, (std::vector<int>{1, 1, 1, 2, 2, 2, 3, 3, 3}));
        EXPECT_EQ(f.Printer().Log.back(), "EndDoc");
        // With collation the device is asked for a single copy and duplex on, because the report
        // produces the copies.
        EXPECT_EQ(f.Printer().Count("SetPrintParams 9 210x297 P bin 7 duplex 1 copies 1"), 1);
    }
    {
        PrintFixture f(2);
        f.Pages->SourcePages()[0]->SetDuplex(TqlrDuplexMode::dmVertical);
        f.Report.PrintOptions()->Copies = 2;
        f.Report.PrintOptions()->Collate = true;
        EXPECT_TRUE(f.Report.Print());
        // Two pages already fill both sides of one sheet, so 2 copies give 2 x 2 = 4 BeginPage
        // calls and no padding.
        EXPECT_EQ(f.Printer().Count("BeginPage"), 4);    // even sides: no blank pages
    }
    {
        PrintFixture f(2);
        f.Report.PrintOptions()->Copies = 3;
        f.Report.PrintOptions()->Collate = false;
        EXPECT_TRUE(f.Report.Print());
        // Without collation each page is sent once and the copy count goes to the device, so every
        // CopyNo is 1.
        EXPECT_EQ(f.Printer().Count("BeginPage"), 2);    // the device makes the copies
        EXPECT_EQ(f.Printer().Count("SetPrintParams 9 210x297 P bin 7 duplex 0 copies 3"), 1);
        EXPECT_EQ(f.CopyNos, (std::vector<int>{1, 1}));
    }
}

TEST(PreparedPrint, FailuresShowAMessageAndStartNothing)
{
    // A scripted dialog service replaces the current one and records every message box in Calls.
    // The previous service is put back at the end of the test.
    auto dialogs = std::make_unique<gui::TScriptedDialogService>();
    gui::TScriptedDialogService* d = dialogs.get();
    auto previous = gui::SetDialogService(std::move(dialogs));
    {
        PrintFixture f(2);
        // In message-box mode a refusal is shown as a box, so it appears in d->Calls.
        f.Report.EngineOptions()->NewSilentMode = TqlrSilentMode::simMessageBoxes;
        // The services report no installed printer, and Print must stop before it touches the
        // printer at all.
        f.Scope.Services->Printers = false;
        EXPECT_FALSE(f.Report.Print());
        ASSERT_EQ(d->Calls.size(), 1u);
        EXPECT_EQ(d->Calls[0].Text, "No printers installed on your system");
        EXPECT_TRUE(f.Printer().Log.empty());
    }
    d->Calls.clear();
    {
        PrintFixture f(2);
        f.Report.EngineOptions()->NewSilentMode = TqlrSilentMode::simMessageBoxes;
        // The printer exists but is marked invalid: one box, and no document is begun.
        f.Printer().Valid = false;
        EXPECT_FALSE(f.Report.Print());  // nothing printed is no success
        ASSERT_EQ(d->Calls.size(), 1u);
        EXPECT_EQ(d->Calls[0].Text, "Printer selected is not valid");
        EXPECT_EQ(f.Printer().Count("BeginDoc"), 0);
    }
    d->Calls.clear();
    {
        // The dialog cancelled: nothing printed, the options untouched.
        PrintFixture f(2);
        // The dialog is shown with "Office" preselected, and a DialogResult of 2 makes it come
        // back without printing.
        f.Report.PrintOptions()->ShowDialog = true;
        f.Report.PrintOptions()->Printer = "Office";
        f.Scope.Services->DialogResult = 2;
        EXPECT_FALSE(f.Report.Print());
        EXPECT_EQ(f.Scope.Services->Dialogs, 1);
        // The dialog was offered the report's chosen printer, and only that one.
        EXPECT_EQ(f.Scope.Services->Selected, std::vector<std::string>{"Office"});
        EXPECT_EQ(f.Printer().Count("BeginDoc"), 0);
        EXPECT_TRUE(f.Printed.empty());
        // A cancel is not an error, so no message box is shown.
        EXPECT_TRUE(d->Calls.empty());
    }
    gui::SetDialogService(std::move(previous));
}

TEST(PreparedPrint, TitleAndOutputFile)
{
    PrintFixture f(1);
    // With an output file name set, the printer receives it as FileName. The title "Fixture" comes
    // from the report's name.
    f.Report.PrintOptions()->PrnOutFileName = "/tmp/out.prn";
    EXPECT_TRUE(f.Report.Print());
    EXPECT_EQ(f.Printer().Count("FileName /tmp/out.prn"), 1);
    EXPECT_EQ(f.Printer().Count("Title Fixture"), 1);
    PrintFixture g(1);
    // With an empty report name, both FileName and Title are logged empty: output goes to the
    // device and the document has no title.
    g.Report.ReportOptions()->Name = "";
    EXPECT_TRUE(g.Report.Print());
    EXPECT_EQ(g.Printer().Count("FileName "), 1);      // the device
    EXPECT_EQ(g.Printer().Count("Title "), 1);          // no name, no file name
}

TEST(PreparedPrint, TerminationAbortsAfterTheCurrentPage)
{
    PrintFixture f(3);
    // The handler replaces the fixture's and terminates the report once the second page has been
    // reported.
    f.Report.OnPrintPage = [&f](TqlrReportPage* page, int) {
        f.Printed.push_back(FirstMemoText(page));
        if (f.Printed.size() == 2) f.Report.SetTerminated(true);
    };
    // Print still returns true when terminated by the report itself.
    EXPECT_TRUE(f.Report.Print());
    EXPECT_EQ(f.Printed, (std::vector<std::string>{"Page 1", "Page 2"}));
    // Page 2 is finished (two EndPage calls), then the job is aborted instead of ended, so EndDoc
    // never appears.
    EXPECT_EQ(f.Printer().Count("EndPage"), 2);
    EXPECT_EQ(f.Printer().Count("Abort"), 1);
    EXPECT_EQ(f.Printer().Count("EndDoc"), 0);
}

TEST(PreparedPrint, SplitJoinAndScaleModes)
{
    // Each case gives the mode, the page's paper size in mm, the number of pages and the expected
    // number of A4 sheets.
    struct Case {
        const char* name;
        TqlrPrintMode mode;
        long double paperWidth, paperHeight;
        int pages;
        int sheets;
    };
    // The sheet is A4 (210 x 297 mm).
    const std::vector<Case> cases = {
        {"split twice the sheet", TqlrPrintMode::pmSplit, 420, 594, 1, 4},
        {"split two pages", TqlrPrintMode::pmSplit, 420, 594, 2, 8},
        {"join half the sheet", TqlrPrintMode::pmJoin, 105, 148.5L, 4, 1},
        {"join five pages", TqlrPrintMode::pmJoin, 105, 148.5L, 5, 2},
        {"scale", TqlrPrintMode::pmScale, 297, 420, 2, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The fixture starts with no prepared page. The page is then resized and the pages
        // cleared, so the source page is registered again with the new size.
        PrintFixture f(0);
        // Split of a 420 x 594 page gives 2 x 2 A4 sheets, so 4 sheets per page. Join of 105 x
        // 148.5 puts 4 pages on a sheet, so 5 pages need 2 sheets.
        f.Page->SetSizeAndDimensions(256, c.paperWidth, c.paperHeight);
        f.Pages->Clear();
        BuildPages(f, c.pages);
        f.Report.PrintOptions()->PrintMode = c.mode;
        // The sheet size is passed to the printer once through SetViewParams.
        f.Report.PrintOptions()->PrintOnSheet = 9;
        EXPECT_TRUE(f.Report.Print());
        EXPECT_EQ(f.Printer().Count("BeginPage"), c.sheets);
        EXPECT_EQ(f.Printer().Count("SetViewParams 9"), 1);
        if (c.mode == TqlrPrintMode::pmScale) {
            // Scaling 297 x 420 onto 210 x 297 uses the width ratio 210/297. The height becomes
            // 420 x 210 / 297, about 296.97 mm, which still fits.
            EXPECT_NEAR(static_cast<double>(f.Pages->PrintScale), 210.0 / 297.0, 1e-9);
            EXPECT_EQ(f.Printer().Count("SetPrintParams 9 210x297 P bin 7 duplex 0 copies 1"), 1);
        }
        if (c.mode == TqlrPrintMode::pmJoin) {
            // In join mode several pages share a sheet, but each page is still reported once to
            // OnPrintPage.
            EXPECT_EQ(f.Printed.size(), static_cast<std::size_t>(c.pages));
        }
    }
}

// ---------------------------------------------------------------- Export

namespace {

// An export filter that records what the report sends it. Its flags make Start, a chosen page or
// the dialog fail or decline.
class RecordingFilter : public TqlrCustomExportFilter {
public:
    // NoRegister keeps this filter out of the global filter collection; the last test shows the
    // difference. The dialog is turned off so Export runs at once.
    RecordingFilter() : TqlrCustomExportFilter(NoRegister{}) { ShowDialog = false; }
    // One entry per StartPage, holding the names of the objects exported on that page, in order.
    std::vector<std::vector<std::string>> Pages;
    int Started = 0, Finished = 0, FinishedPages = 0;
    // The zero-based page on which ExportObject throws; the default of -1 matches no page.
    int FailOnPage = -1;
    bool FailOnStart = false;
    bool StartResult = true;
    // Returned by ShowModal: 1 lets the export go ahead, and 2 makes the tests expect a cancel.
    int ModalResult = 1;
    int ShowModal() override { return ModalResult; }
    bool Start() override
    {
        // Start is counted before it may throw, so Started also counts a failed start.
        ++Started;
        if (FailOnStart) throw rtl::EFCreateError("Cannot create file \"/nowhere/x.pdf\"");
        return StartResult;
    }
    void StartPage(TqlrReportPage*, int) override { Pages.emplace_back(); }
    void ExportObject(TqlrComponent* obj) override
    {
        // Pages.size() - 1 is the index of the page opened by the latest StartPage. The throw
        // therefore hits the first object of that page.
        if (static_cast<int>(Pages.size()) - 1 == FailOnPage) throw rtl::Exception("disk full");
        Pages.back().push_back(obj->Name());
    }
    void FinishPage(TqlrReportPage*, int) override { ++FinishedPages; }
    void Finish() override { ++Finished; }
};

} // namespace

TEST(PreparedExport, HeadersAndFootersOnlyOnFirstAndLastPage)
{
    PagesFixture f;
    // Header and footer are created on the design page and added to each of the three prepared
    // pages, around the band.
    auto* header = new TqlrPageHeader(f.Page);
    header->SetName("PageHeader1");
    header->SetBounds(0, 0, 700, 20);
    auto* footer = new TqlrPageFooter(f.Page);
    footer->SetName("PageFooter1");
    footer->SetBounds(0, 900, 700, 20);
    f.Memo2->SetPrintable(false);
    f.Pages->AddSourcePage(f.Page);
    for (int i = 0; i < 3; ++i) {
        f.Pages->AddPage(f.Page);
        f.Pages->AddObject(header);
        f.Pages->AddObject(f.Band);
        f.Pages->AddObject(footer);
    }
    RecordingFilter filter;
    // With suppression on, the header is kept only on the first page and the footer only on the
    // last.
    filter.SuppressPageHeadersFooters = true;
    EXPECT_TRUE(f.Report.Export(&filter));
    ASSERT_EQ(filter.Pages.size(), 3u);
    using V = std::vector<std::string>;
    // Every page begins with "_pagebackground", and non-printable Memo2 is still exported.
    EXPECT_EQ(filter.Pages[0], (V{"_pagebackground", "PageHeader1", "MasterData1", "Memo1", "Memo2"}));
    EXPECT_EQ(filter.Pages[1], (V{"_pagebackground", "MasterData1", "Memo1", "Memo2"}));
    EXPECT_EQ(filter.Pages[2], (V{"_pagebackground", "MasterData1", "Memo1", "Memo2", "PageFooter1"}));
    EXPECT_EQ(filter.Started, 1);
    EXPECT_EQ(filter.Finished, 1);
    // Export sets the filter's Report to the report being exported.
    EXPECT_EQ(filter.Report, &f.Report);

    RecordingFilter all;
    EXPECT_TRUE(f.Report.Export(&all));
    // Without suppression the middle page has six objects: background, header, band, two memos and
    // footer.
    EXPECT_EQ(all.Pages[1].size(), 6u);
}

// Text in other scripts, with the characters the file format escapes and a
// character beyond 16 bits, reaches the filter unchanged after saving and
// loading, and the page draws it.
TEST(PreparedExport, NonLatinTextSurvivesSavingLoadingAndExport)
{
    const std::string texts[] = {
        "\xCE\x88\xCE\xBA\xCE\xBB\xCE\xB5\xCE\xB9\xCF\x88\xCE\xB7 \"&<>\"",                 // Greek
        "\xD0\x97\xD0\xB0\xD1\x82\xD0\xBC\xD0\xB5\xD0\xBD\xD0\xB8\xD0\xB5\r\n\xD0\x9B\xD1\x83\xD0\xBD\xD0\xB0",  // Cyrillic, two lines
        "\xE6\x97\xA5\xE9\xA3\x9F \xF0\xA0\x80\x80",                                           // CJK and beyond 16 bits
    };
    PagesFixture f;
    f.Pages->AddSourcePage(f.Page);
    // Each text goes on a page of its own through Memo1, before the band is added.
    for (const std::string& t : texts) {
        f.Pages->AddPage(f.Page);
        f.Memo->SetText(t);
        f.Pages->AddObject(f.Band);
    }
    rtl::TMemoryStream file;
    // The pages are saved, the stream is rewound, and the pages are loaded into a second, separate
    // fixture, so only what the file format kept survives.
    f.Pages->SaveToStream(file);
    file.SetPosition(0);
    PagesFixture g;
    g.Pages->LoadFromStream(file, true);
    ASSERT_EQ(g.Pages->GetCount(), 3);

    // Keeps only Memo1's text, in export order, so it can be compared with the source texts one
    // for one.
    struct TextFilter : TqlrCustomExportFilter {
        TextFilter() : TqlrCustomExportFilter(NoRegister{}) { ShowDialog = false; }
        std::vector<std::string> Texts;
        void ExportObject(TqlrComponent* obj) override
        {
            if (obj->Name() == "Memo1") Texts.push_back(dynamic_cast<TqlrCustomMemoView*>(obj)->Text());
        }
    } filter;
    ASSERT_TRUE(g.Report.Export(&filter));
    EXPECT_EQ(filter.Texts, std::vector<std::string>(std::begin(texts), std::end(texts)));

    // Memo1 stands at (10, 5) in the band, below the 10 mm margins.
    for (int i = 0; i < 3; ++i) {
        // A 24-bit white bitmap for each page. Memo1's text is drawn around (48, 43): 10 mm (about
        // 38 pixels) of margin plus (10, 5).
        gui::TBitmap bmp(200, 120, gui::TPixelFormat::pf24bit);
        bmp.Canvas()->Brush()->SetColor(gui::clWhite);
        bmp.Canvas()->FillRect(gui::TRect(0, 0, 200, 120));
        g.Pages->DrawPage(i, bmp.Canvas(), 1, 1, 0, 0);
        // Counts the non-white pixels in the box x 45..149, y 40..79. More than 20 means glyphs
        // were drawn for that page's text.
        int ink = 0;
        for (int y = 40; y < 80; ++y)
            for (int x = 45; x < 150; ++x) ink += (bmp.Canvas()->Pixels(x, y) & 0xFFFFFF) != 0xFFFFFF;
        EXPECT_GT(ink, 20) << "page " << i + 1;
    }
}

// A page list that names no page of the report (a backward range too: it
// adds no page, and must not be taken as every page), or a text that is no
// list, is refused alike by print and export, with the same message, and
// nothing is output.
TEST(PreparedExport, PageListsNamingNoPageAreRefusedByPrintAndExportAlike)
{
    // Both messages follow the quoted list. The report has 3 pages, so "pages 1-3".
    const std::string noPage = " names no page of the report (pages 1-3).";
    const std::string noList = " is not a list of pages (such as 1-3, 5).";
    // A list ending in a character of several bytes is quoted whole up to
    // 60 bytes; a longer one is cut before the character the cut splits.
    const std::string wideOne = "\xEF\xBC\x91";   // a full-width digit one
    // Twenty 3-byte characters make exactly 60 bytes, which are quoted whole.
    const std::string sixtyBytes = [&] {
        std::string t;
        for (int i = 0; i < 20; ++i) t += wideOne;
        return t;
    }();
    // 59 ones plus a 3-byte character make 62 bytes. A cut at 60 bytes would fall inside that
    // character, so the quote keeps the 59 ones and adds "...".
    const std::string sixtyTwoBytes = std::string(59, '1') + wideOne;
    // A backward range, 0, pages past 3 and 2147483647 name no page. A bare "-", a leading "-", an
    // empty item, a number too large for an int and non-ASCII digits are not lists at all.
    const struct {
        std::string numbers;
        std::string told;
        std::string shown;   // the list as quoted; empty: the list itself
    } cases[] = {
        {"3-1", noPage, ""},
        {"1-0", noPage, ""},
        {"0-0", noPage, ""},
        {"0", noPage, ""},
        {"4", noPage, ""},
        {"4-9", noPage, ""},
        {"2147483647", noPage, ""},
        {"-", noList, ""},
        {"-2", noList, ""},
        {"1,,3", noList, ""},
        {"99999999999", noList, ""},
        {wideOne, noList, ""},
        {"\xD9\xA3", noList, ""},   // an Arabic-Indic digit three
        {sixtyBytes, noList, ""},
        {sixtyTwoBytes, noList, std::string(59, '1') + "..."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.numbers);
        // The expected message is the list (or its shortened form) in double quotes, followed by
        // the reason.
        const std::string told = "\"" + (c.shown.empty() ? c.numbers : c.shown) + "\"" + c.told;
        auto dialogs = std::make_unique<gui::TScriptedDialogService>();
        gui::TScriptedDialogService* d = dialogs.get();
        auto previous = gui::SetDialogService(std::move(dialogs));
        {
            // The fixture keeps the report's default silent mode, so the refusal lands in Errors()
            // and no box is shown.
            PrintFixture f(3);
            f.Report.PrintOptions()->PageNumbers = c.numbers;
            EXPECT_FALSE(f.Report.Print());
            EXPECT_TRUE(f.Printed.empty());
            EXPECT_EQ(f.Printer().Count("BeginDoc"), 0);
            EXPECT_EQ(f.Report.PrintOptions()->PageNumbers, c.numbers);
            // Errors() holds exactly one line, with a trailing newline. It is cleared before the
            // export so that the next check sees only the export's message.
            EXPECT_EQ(f.Report.Errors()->Text(), told + "\n");
            f.Report.Errors()->Clear();

            RecordingFilter filter;
            filter.PageNumbers = c.numbers;
            // The export is refused before Start, and no page is opened.
            EXPECT_FALSE(f.Report.Export(&filter));
            EXPECT_EQ(filter.Started, 0);
            EXPECT_TRUE(filter.Pages.empty());
            EXPECT_EQ(f.Report.Errors()->Text(), told + "\n");

            // The report is silent: told in its errors, no box.
            EXPECT_TRUE(d->Calls.empty());
        }
        gui::SetDialogService(std::move(previous));
    }
}

// A report of no pages has nothing to print or export, whatever the list
// (none included): both refuse with one message, and an export writes no
// document over a file exported before.
TEST(PreparedExport, AReportOfNoPagesIsRefusedByPrintAndExportAlike)
{
    // Empty and blank lists are tried as well as real ones: with no pages, every list is refused
    // the same way.
    for (const std::string numbers : {"", "  ", "1", "1-3"}) {
        SCOPED_TRACE("[" + numbers + "]");
        auto dialogs = std::make_unique<gui::TScriptedDialogService>();
        gui::TScriptedDialogService* d = dialogs.get();
        auto previous = gui::SetDialogService(std::move(dialogs));
        {
            PrintFixture f(0);
            // Boxes are on, so each refusal shows up as one recorded call.
            f.Report.EngineOptions()->NewSilentMode = TqlrSilentMode::simMessageBoxes;
            f.Report.PrintOptions()->PageNumbers = numbers;
            EXPECT_FALSE(f.Report.Print());
            EXPECT_EQ(f.Printer().Count("BeginDoc"), 0);

            RecordingFilter filter;
            filter.PageNumbers = numbers;
            EXPECT_FALSE(f.Report.Export(&filter));
            EXPECT_EQ(filter.Started, 0);

            // Two boxes: one for the print and one for the export, with the same text.
            ASSERT_EQ(d->Calls.size(), 2u);
            EXPECT_EQ(d->Calls[0].Text, "The report has no page to print.");
            EXPECT_EQ(d->Calls[1].Text, "The report has no page to print.");
        }
        gui::SetDialogService(std::move(previous));
    }
}

// A print or an export refused before any output honours the report's
// silent mode: silent, no box and the message in Errors(); rethrow, the
// caller gets the message raised.  Nothing is output either way.
TEST(PreparedExport, RefusalsBeforeAnyOutputHonourTheSilentMode)
{
    const struct {
        int pages;
        std::string numbers;
        TqlrPrintPages which;
        // When false, only Print is tried, because the odd/even choice has no effect on an export.
        bool exportToo;   // the export is refused too (odd or even concerns only a print)
        std::string told;
    } cases[] = {
        {0, "", TqlrPrintPages::ppAll, true, "The report has no page to print."},
        {0, "1-3", TqlrPrintPages::ppAll, true, "The report has no page to print."},
        {3, "4-9", TqlrPrintPages::ppAll, true, "\"4-9\" names no page of the report (pages 1-3)."},
        {3, "1,,3", TqlrPrintPages::ppAll, true, "\"1,,3\" is not a list of pages (such as 1-3, 5)."},
        {3, "2,2", TqlrPrintPages::ppOdd, false, "\"2,2\" names no odd page of the report (pages 1-3)."},
    };
    auto dialogs = std::make_unique<gui::TScriptedDialogService>();
    gui::TScriptedDialogService* d = dialogs.get();
    auto previous = gui::SetDialogService(std::move(dialogs));
    for (const auto& c : cases) {
        // Each case runs in silent mode and in rethrow mode, each with a new fixture.
        for (TqlrSilentMode mode : {TqlrSilentMode::simSilent, TqlrSilentMode::simReThrow}) {
            SCOPED_TRACE(c.told + (mode == TqlrSilentMode::simSilent ? " silent" : " rethrow"));
            PrintFixture f(c.pages);
            f.Report.EngineOptions()->NewSilentMode = mode;
            f.Report.PrintOptions()->PageNumbers = c.numbers;
            f.Report.PrintOptions()->PrintPages = c.which;
            RecordingFilter filter;
            filter.PageNumbers = c.numbers;
            // The lambdas capture f and filter by reference and are run within the same iteration.
            // Export is added only when it is expected to refuse too.
            std::vector<std::function<bool()>> outputs = {[&] { return f.Report.Print(); }};
            if (c.exportToo) outputs.push_back([&] { return f.Report.Export(&filter); });
            for (const auto& output : outputs) {
                // Errors is cleared before each output, so Count() == 1 refers to that call alone.
                f.Report.Errors()->Clear();
                if (mode == TqlrSilentMode::simSilent) {
                    EXPECT_FALSE(output());
                    EXPECT_EQ(f.Report.Errors()->Count(), 1);
                    // The message must be the first and only line.
                    EXPECT_EQ(f.Report.Errors()->IndexOf(c.told), 0) << f.Report.Errors()->Text();
                } else {
                    try {
                        // In rethrow mode the refusal comes out as an rtl::Exception carrying the
                        // same message as the silent case.
                        output();
                        ADD_FAILURE() << "nothing raised";
                    } catch (const rtl::Exception& e) {
                        EXPECT_EQ(e.Message(), c.told);
                    }
                }
            }
            // Whichever mode is used, no document is begun, no page reported and no export
            // started.
            EXPECT_EQ(f.Printer().Count("BeginDoc"), 0);
            EXPECT_TRUE(f.Printed.empty());
            EXPECT_EQ(filter.Started, 0);
        }
    }
    EXPECT_TRUE(d->Calls.empty()) << d->Calls.front().Text;
    gui::SetDialogService(std::move(previous));
}

// Print prints every listed page of the report, in list order with its
// repeats, wherever in the list it stands (a list longer than the report
// included), in every print mode, reversed and collated alike; export
// writes the same pages, each once.  A print left with no page (odd or
// even chosen) is refused with a box and starts nothing.
TEST(PreparedExport, PrintAndExportOutputTheSameListedPages)
{
    // printed lists page numbers in print order. An empty printed means the print is refused with
    // told.
    struct Case {
        const char* name;
        int pages;
        const char* numbers;
        TqlrPrintPages which;
        bool reverse;
        std::vector<int> printed;   // page numbers (pmJoin: never reversed); empty: refused with told
        std::string told;
    };
    const TqlrPrintPages all = TqlrPrintPages::ppAll;
    // "page 1 after five past two": the 9s name no page of two and are skipped, leaving 1.
    // "repeats reversed": 2,2,1 reversed is 1,2,2. "odd ones of a list": 2,3,1,3 keeps 3,1,3.
    const std::vector<Case> cases = {
        {"a late page of one", 1, "2,1", all, false, {1}, ""},
        {"repeats of one", 1, "1,1,1", all, false, {1, 1, 1}, ""},
        {"repeated ranges of two", 2, "1-2,1-2", all, false, {1, 2, 1, 2}, ""},
        {"page 1 after five past two", 2, "9,9,9,9,9,1", all, false, {1}, ""},
        {"page 1 after five past five", 5, "6,6,6,6,6,1", all, false, {1}, ""},
        {"repeats reversed", 2, "2,2,1", all, true, {1, 2, 2}, ""},
        {"odd ones of a list", 3, "2,3,1,3", TqlrPrintPages::ppOdd, false, {3, 1, 3}, ""},
        {"no odd page listed", 3, "2,2", TqlrPrintPages::ppOdd, false, {},
         "\"2,2\" names no odd page of the report (pages 1-3)."},
        {"no even page listed", 3, "3,1", TqlrPrintPages::ppEven, false, {},
         "\"3,1\" names no even page of the report (pages 1-3)."},
        {"no even page at all", 1, "", TqlrPrintPages::ppEven, false, {},
         "The report has no even page to print (page 1)."},
    };
    // Each case runs in all four print modes, each without and with collation.
    const TqlrPrintMode modes[] = {TqlrPrintMode::pmDefault, TqlrPrintMode::pmScale, TqlrPrintMode::pmSplit,
                                   TqlrPrintMode::pmJoin};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const TqlrPrintMode mode : modes)
            for (const bool collate : {false, true}) {
                // Encodes mode and collate in one traced number, such as 31 for the fourth mode
                // collated.
                SCOPED_TRACE(static_cast<int>(mode) * 10 + collate);
                std::vector<std::string> expected;
                for (int n : c.printed) expected.push_back("Page " + std::to_string(n));
                // Sheets of joined pages are filled in list order.
                if (c.reverse && mode == TqlrPrintMode::pmJoin) std::reverse(expected.begin(), expected.end());
                auto dialogs = std::make_unique<gui::TScriptedDialogService>();
                gui::TScriptedDialogService* d = dialogs.get();
                auto previous = gui::SetDialogService(std::move(dialogs));
                {
                    PrintFixture f(c.pages);
                    TqlrPrintOptions* o = f.Report.PrintOptions();
                    o->PageNumbers = c.numbers;
                    o->PrintPages = c.which;
                    o->Reverse = c.reverse;
                    o->PrintMode = mode;
                    o->PrintOnSheet = 9;
                    o->Collate = collate;
                    // With collation, two copies are printed, so the expected list is repeated
                    // once.
                    o->Copies = collate ? 2 : 1;
                    // Print returns true exactly when some page is printed.
                    EXPECT_EQ(f.Report.Print(), !c.printed.empty());
                    std::vector<std::string> wanted = expected;
                    if (collate) wanted.insert(wanted.end(), expected.begin(), expected.end());
                    EXPECT_EQ(f.Printed, wanted);
                    if (c.printed.empty()) {
                        EXPECT_EQ(f.Printer().Count("BeginDoc"), 0);
                        EXPECT_EQ(f.Report.Errors()->Text(), c.told + "\n");
                    }
                    EXPECT_TRUE(d->Calls.empty()) << "the report is silent";
                }
                gui::SetDialogService(std::move(previous));
            }
        // The export half runs only for cases that print all pages, since odd/even concerns only a
        // print.
        if (c.which != all) continue;
        // Records the one-based index of each page the export starts.
        struct IndexFilter : RecordingFilter {
            std::vector<int> Numbers;
            void StartPage(TqlrReportPage* page, int index) override
            {
                RecordingFilter::StartPage(page, index);
                Numbers.push_back(index + 1);
            }
        };
        PagesFixture f;
        BuildPages(f, c.pages);
        IndexFilter filter;
        filter.PageNumbers = c.numbers;
        EXPECT_TRUE(f.Report.Export(&filter));
        // The export writes each listed page once, in page order. For example, "2,2,1" exports
        // pages 1 and 2.
        std::vector<int> once = c.printed;
        std::sort(once.begin(), once.end());
        once.erase(std::unique(once.begin(), once.end()), once.end());
        EXPECT_EQ(filter.Numbers, once);
    }
}

TEST(PreparedExport, PageListCancelAndErrors)
{
    PagesFixture f;
    BuildPages(f, 3);
    // A null filter makes Export return false.
    EXPECT_FALSE(f.Report.Export(nullptr));
    {
        RecordingFilter filter;
        filter.PageNumbers = "2";
        EXPECT_TRUE(f.Report.Export(&filter));
        EXPECT_EQ(filter.Pages.size(), 1u);
        filter.Pages.clear();
        // With CurPage set and no preview attached, the current page is page 1, so one page is
        // exported.
        filter.CurPage = true;       // no preview: page 1
        EXPECT_TRUE(f.Report.Export(&filter));
        EXPECT_EQ(filter.Pages.size(), 1u);
    }
    {
        RecordingFilter filter;
        // The filter's dialog is shown and returns 2, so the export is cancelled before Start.
        filter.ShowDialog = true;
        filter.ModalResult = 2;
        EXPECT_FALSE(f.Report.Export(&filter));
        EXPECT_EQ(filter.Started, 0);
    }
    auto dialogs = std::make_unique<gui::TScriptedDialogService>();
    gui::TScriptedDialogService* d = dialogs.get();
    auto previous = gui::SetDialogService(std::move(dialogs));
    // From here on the report shows errors as boxes; the service is restored at the end of the
    // test.
    f.Report.EngineOptions()->NewSilentMode = TqlrSilentMode::simMessageBoxes;
    {
        RecordingFilter filter;
        // ExportObject throws on the second page. Pages 1 and 2 are still finished, page 3 is
        // never started, Finish runs once and the box carries the exception's text.
        filter.FailOnPage = 1;
        EXPECT_FALSE(f.Report.Export(&filter));
        EXPECT_EQ(filter.FinishedPages, 2);
        EXPECT_EQ(filter.Finished, 1);
        ASSERT_EQ(d->Calls.size(), 1u);
        EXPECT_NE(d->Calls[0].Text.find("disk full"), std::string::npos);
    }
    {
        // A file that cannot be created fails in Start: reported like the
        // other export errors, the filter still finished, no page written.
        RecordingFilter filter;
        // Start throws. Export catches it and returns false, and Finish still runs.
        filter.FailOnStart = true;
        bool result = true;
        EXPECT_NO_THROW(result = f.Report.Export(&filter));
        EXPECT_FALSE(result);
        EXPECT_TRUE(filter.Pages.empty());
        EXPECT_EQ(filter.Finished, 1);
        // Still a single new box, and it does not carry over "disk full" from the earlier export.
        ASSERT_EQ(d->Calls.size(), 2u);
        EXPECT_NE(d->Calls[1].Text.find("Cannot create file"), std::string::npos) << d->Calls[1].Text;
        // Each export reports its own errors, not those of an earlier one.
        EXPECT_EQ(d->Calls[1].Text.find("disk full"), std::string::npos) << d->Calls[1].Text;
    }
    {
        // A filter that declines to start (no file name given) exported
        // nothing: not a success, and nothing to report.
        RecordingFilter filter;
        // Start returns false without throwing: Export returns false, nothing is exported and the
        // box count stays at two.
        filter.StartResult = false;
        EXPECT_FALSE(f.Report.Export(&filter));
        EXPECT_TRUE(filter.Pages.empty());
        EXPECT_EQ(d->Calls.size(), 2u);
    }
    gui::SetDialogService(std::move(previous));
}

// ---------------------------------------------------------------- ObjectOver

namespace {

// A preview that does nothing but log the calls the tests check and keep the hint it was given.
class StubPreview : public TqlrCustomPreview {
public:
    std::vector<std::string> Log;
    std::string HintText;
    bool HintShown = false;
    void Init() override { Log.push_back("Init"); }
    void Lock() override { Log.push_back("Lock"); }
    void Unlock() override {}
    void RefreshReport() override { Log.push_back("RefreshReport"); }
    void InternalOnProgressStart(TqlrReport*, TqlrProgressType, int) override {}
    void InternalOnProgress(TqlrReport*, TqlrProgressType, int) override {}
    void InternalOnProgressStop(TqlrReport*, TqlrProgressType, int) override {}
    // Logged as "SetPageNo n", so the tests can check which page a URL jumped to.
    void SetPageNo(int n) override { Log.push_back("SetPageNo " + std::to_string(n)); }
    void SetPosition(int page, int top) override
    {
        Log.push_back("SetPosition " + std::to_string(page) + " " + std::to_string(top));
    }
    // Only the last hint text and the last show flag are kept.
    void SetHint(const std::string& h) override { HintText = h; }
    void SetShowHint(bool show) override { HintShown = show; }
};

} // namespace

TEST(PreparedObjectOver, UrlsHintsClicksAndDrillDown)
{
    PagesFixture f;
    // The group header is a drill-down band named "g1"; clicking it toggles that name in the
    // report's drill state.
    auto* group = new TqlrGroupHeader(f.Page);
    group->SetName("GroupHeader1");
    group->SetBounds(0, 100, 700, 30);
    group->DrillDown = true;
    group->DrillName = "g1";
    // "@3" asks for page 3 and "#there" for the anchor "there". Memo2's hint is split at "|" into
    // a short part and a long part.
    f.Memo->SetURL("@3");
    f.Memo2->SetURL("#there");
    f.Memo2->SetHint("Short|Long text");
    f.Memo2->SetShowHint(true);
    f.Pages->AddSourcePage(f.Page);
    // Three prepared pages, each with the band and the group header.
    for (int i = 0; i < 3; ++i) {
        f.Pages->AddPage(f.Page);
        f.Pages->AddObject(f.Band);
        f.Pages->AddObject(group);
    }
    // The anchor records the current Y of 250 on the page added last, page 3. A click on "#there"
    // therefore leads to SetPosition 3 250.
    f.Engine->CurY = 250;
    f.Pages->AddAnchor("there");

    StubPreview preview;
    f.Report.SetPreview(&preview);
    std::vector<std::pair<std::string, bool>> status;
    f.Report.OnProgressMessage = [&](const std::string& s, bool hint) { status.emplace_back(s, hint); };
    std::vector<std::string> over;
    f.Report.OnMouseOverObject = [&](TqlrView* v) { over.push_back(v->Name()); };
    std::vector<std::string> shell;
    // The shell handler records each URL it is given instead of opening it, and reports success.
    gui::SetShellOpenHandler([&](const std::string& s) {
        shell.push_back(s);
        return true;
    });

    // 10 mm margins at 3.77953 pixels per mm: 37.80, rounded to 38 pixels.
    const int m = static_cast<int>(std::lround(10 * 3.77953));   // the margins at scale 1
    int cursor = gui::crDefault;
    // Moving over Memo1: its URL in the status bar, the hand cursor.
    f.Pages->ObjectOver(0, m + 20, m + 10, gui::TMouseButton::mbLeft, {}, 1, 0, 0, false, cursor);
    EXPECT_EQ(cursor, gui::crHandPoint);
    EXPECT_EQ(over, std::vector<std::string>{"Memo1"});
    // Moving over Memo1 emits at least three status messages. The last is the URL, with the hint
    // flag false.
    ASSERT_GE(status.size(), 3u);
    EXPECT_EQ(status.back(), (std::pair<std::string, bool>{"@3", false}));

    // Clicks: "@3" shows page 3, "#there" the anchor's page and top.
    f.Pages->ObjectOver(0, m + 20, m + 10, gui::TMouseButton::mbLeft, {}, 1, 0, 0, true, cursor);
    EXPECT_EQ(preview.Log.back(), "SetPageNo 3");
    // m + 220 lies on Memo2. The short part of its hint goes to the preview, and the long part to
    // the status bar with the hint flag true.
    f.Pages->ObjectOver(0, m + 220, m + 10, gui::TMouseButton::mbLeft, {}, 1, 0, 0, true, cursor);
    EXPECT_EQ(preview.Log.back(), "SetPosition 3 250");
    EXPECT_EQ(preview.HintText, "Short");
    EXPECT_TRUE(preview.HintShown);
    EXPECT_EQ(status.back(), (std::pair<std::string, bool>{"Long text", true}));

    // A plain URL goes to the shell; at scale 2 with an offset.
    f.Memo->SetURL("https://example.org/eclipse");
    // The pages are rebuilt, so the prepared page carries Memo1's new URL.
    f.Pages->Clear();
    f.Pages->AddSourcePage(f.Page);
    f.Pages->AddPage(f.Page);
    f.Pages->AddObject(f.Band);
    f.Pages->AddObject(group);
    // At scale 2 with offsets 7 and 3, the point is 2 * (m + 20) + 7, 2 * (m + 10) + 3: the same
    // spot on Memo1 as before.
    f.Pages->ObjectOver(0, 2 * m + 40 + 7, 2 * m + 20 + 3, gui::TMouseButton::mbLeft, {}, 2, 7, 3, true, cursor);
    EXPECT_EQ(shell, std::vector<std::string>{"https://example.org/eclipse"});

    // The drill-down group header toggles its name and asks for a new run.
    cursor = gui::crDefault;
    // (m + 20, m + 110) lies on the group header, which starts 100 units down. Hovering gives the
    // hand cursor but does not change the drill state.
    f.Pages->ObjectOver(0, m + 20, m + 110, gui::TMouseButton::mbLeft, {}, 1, 0, 0, false, cursor);
    EXPECT_EQ(cursor, gui::crHandPoint);
    EXPECT_EQ(f.Report.DrillState()->Count(), 0);
    // The first click adds the drill name and asks the preview for a new run. The second click
    // removes the name again.
    f.Pages->ObjectOver(0, m + 20, m + 110, gui::TMouseButton::mbLeft, {}, 1, 0, 0, true, cursor);
    EXPECT_EQ(f.Report.DrillState()->Count(), 1);
    EXPECT_EQ(preview.Log.back(), "RefreshReport");
    f.Pages->ObjectOver(0, m + 20, m + 110, gui::TMouseButton::mbLeft, {}, 1, 0, 0, true, cursor);
    EXPECT_EQ(f.Report.DrillState()->Count(), 0);

    // Nothing happens while the engine runs.
    f.Engine->Running = true;
    preview.Log.clear();
    f.Pages->ObjectOver(0, m + 20, m + 110, gui::TMouseButton::mbLeft, {}, 1, 0, 0, true, cursor);
    EXPECT_TRUE(preview.Log.empty());
    f.Engine->Running = false;
    // Removes the shell handler and the preview, so neither outlives this test's captures.
    gui::SetShellOpenHandler(nullptr);
    f.Report.SetPreview(nullptr);
}

TEST(PreparedObjectOver, ClickHandlerThatModifiesThePageStoresIt)
{
    PagesFixture f;
    BuildPages(f, 1);
    // The click handler changes the clicked memo and reports the page as modified.
    f.Report.OnClickObject = [](TqlrView* v, gui::TMouseButton, const rtl::Set<gui::TShiftStateItem, 8>&,
                                bool& modified) {
        if (auto* m = dynamic_cast<TqlrMemoView*>(v)) m->SetText("clicked");
        modified = true;
    };
    const int m = static_cast<int>(std::lround(10 * 3.77953));
    int cursor = gui::crDefault;
    f.Pages->ObjectOver(0, m + 20, m + 10, gui::TMouseButton::mbLeft, {}, 1, 0, 0, true, cursor);
    // After the click the page is stored again in the pages' item list, under the node name
    // "TqlrReportPage".
    EXPECT_EQ(f.Pages->PagesItem()->Items(0)->Name(), "TqlrReportPage");
    // Reading page 0 back gives the text set by the handler.
    EXPECT_EQ(FirstMemoText(f.Pages->GetPage(0)), "clicked");
}

TEST(PreparedExport, FiltersAreListedUnlessMadeWithoutRegistering)
{
    class Filter : public TqlrCustomExportFilter {
    public:
        using TqlrCustomExportFilter::TqlrCustomExportFilter;
        void ExportObject(TqlrComponent*) override {}
    };
    // The global collection is compared before and after, so filters registered elsewhere do not
    // matter.
    TqlrExportFilterCollection& filters = GetExportFilterCollection();
    const int before = filters.Count();
    {
        // A filter built the ordinary way adds itself at the end of the collection and starts with
        // the default flags checked below.
        Filter listed(nullptr);
        EXPECT_EQ(filters.Count(), before + 1);
        EXPECT_EQ(filters.GetItem(filters.Count() - 1), &listed);
        EXPECT_TRUE(listed.ShowDialog);
        EXPECT_TRUE(listed.UseFileCache);
        EXPECT_TRUE(listed.ShowProgress);
        EXPECT_FALSE(listed.OverwritePrompt);
        // NoRegister leaves the collection unchanged, and Registered() is false.
        Filter hidden(TqlrCustomExportFilter::NoRegister{});
        EXPECT_EQ(filters.Count(), before + 1);
        EXPECT_FALSE(hidden.Registered());
    }
    // When both filters are destroyed, the count is back to where it started, so the listed filter
    // has removed itself.
    EXPECT_EQ(filters.Count(), before);
}

} // namespace prepared_output_test
