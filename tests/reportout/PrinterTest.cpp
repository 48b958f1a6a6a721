// The paper table, the virtual printer, and the device printer against the
// fake printer back-end: device-mode records sent for each job setting,
// measured sizes in whole millimetres, the list's selection rules.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <set>
#include <string>
#include <type_traits>

#include "FailingSaves.h"
#include "tests/common/TestEnv.h"
#include "platform/gui/Dialogs.h"
#include "platform/gui/PrinterDevice.h"
#include "report/qlrClass.h"
#include "report/qlrClassDataSets.h"
#include "report/qlrClassPages.h"
#include "report/qlrOutputServices.h"
#include "report/qlrPreviewPages.h"
#include "platform/rtl/Exceptions.h"
#include "reportout/qlrPrinter.h"

using namespace qlr;
using gui::TPrinterOrientation;

namespace {

// Checks the paper-size table, the printer list built over a swappable back-end, and TqlrPrinter's
// device-mode records and job calls by reading the fake back-end's log: Modes gets one record for
// each device-mode change, and Calls gets one entry for each job step. PrinterFixture may install
// several back-ends in one case, keeping only the first replaced system for TearDown, and drops
// the global list each time so GlobalPrinters() rebuilds over the new one. A file-only back-end
// together with a file-size limit makes jobs fail while writing, and the report-level cases
// register the output services so TqlrReport::Print runs through the same list. Other cases check
// that a printer takes one job at a time and that a report printed to a file leaves either the
// earlier file or a whole new one.
constexpr auto kPortrait = TPrinterOrientation::poPortrait;
constexpr auto kLandscape = TPrinterOrientation::poLandscape;

// Installs a printer back-end and a scripted dialog service for one test,
// and drops the global list before and after.
class PrinterFixture : public ::testing::Test {
protected:
    // Returns the back-end's raw pointer, taken before ownership moves to the global slot, so a
    // case can read the fake's log.
    template <typename TSystem>
    TSystem* Install(std::unique_ptr<TSystem> sys)
    {
        TSystem* raw = sys.get();
        // The system in use before the first fake comes back at the end.
        auto previous = gui::SetPrinterSystem(std::move(sys));
        if (!FSystemSet) FOldSystem = std::move(previous);
        FSystemSet = true;
        // The list is dropped so the next GlobalPrinters() builds it from the back-end just
        // installed.
        ResetGlobalPrinters();
        return raw;
    }
    void SetUp() override
    {
        auto dialogs = std::make_unique<gui::TScriptedDialogService>();
        Dialogs = dialogs.get();
        FOldDialogs = gui::SetDialogService(std::move(dialogs));
    }
    void TearDown() override
    {
        ResetGlobalPrinters();
        // Restored only when Install ran; otherwise the system was never swapped and FOldSystem is
        // empty.
        if (FSystemSet) gui::SetPrinterSystem(std::move(FOldSystem));
        gui::SetDialogService(std::move(FOldDialogs));
    }
    // A fake with one printer "Office": A4 portrait, bin 15, simplex.
    static gui::TFakePrinterSystem::TPrinterSpec Office()
    {
        gui::TFakePrinterSystem::TPrinterSpec p;
        p.Name = "Office";
        p.Mode.PaperSize = 9;
        p.Mode.DefaultSource = 15;
        p.Mode.Duplex = 1;
        // The papers include the driver's custom entry 256, and the bins include 7, listed as
        // "Auto"; the init case shows neither is listed twice.
        p.Papers = {{"A4", 9}, {"Custom size", 256}, {"Letter", 1}};
        p.Bins = {{"Auto", 7}, {"Tray 1", 1}, {"Tray 2", 2}};
        return p;
    }
    // Each call installs a new one-printer back-end and returns the selected printer, or null if
    // that entry is not a TqlrPrinter.
    TqlrPrinter* OfficePrinter(gui::TFakePrinterSystem::TPrinterSpec spec = Office())
    {
        auto sys = std::make_unique<gui::TFakePrinterSystem>();
        sys->Printers.push_back(std::move(spec));
        Fake = Install(std::move(sys));
        return dynamic_cast<TqlrPrinter*>(GlobalPrinters().Printer());
    }

    gui::TScriptedDialogService* Dialogs = nullptr;
    gui::TFakePrinterSystem* Fake = nullptr;

private:
    std::unique_ptr<gui::IPrinterSystem> FOldSystem;
    std::unique_ptr<gui::IDialogService> FOldDialogs;
    bool FSystemSet = false;
};

TEST(PaperTable, LookupAndDistinctNames)
{
    // -1 marks outputs left untouched, because a failed lookup must not write them.
    long double w = -1, h = -1;
    // Code 35 gives 176 by 125 and code 9 gives 210 by 297. Code 1 gives a fractional width of
    // 215.9, which is why the sizes are long double.
    ASSERT_TRUE(LookupPaperSize(35, w, h));
    EXPECT_EQ(w, 176);
    EXPECT_EQ(h, 125);
    ASSERT_TRUE(LookupPaperSize(9, w, h));
    EXPECT_EQ(w, 210);
    EXPECT_EQ(h, 297);
    ASSERT_TRUE(LookupPaperSize(1, w, h));
    EXPECT_DOUBLE_EQ(static_cast<double>(w), 215.9);
    // Codes missing from the table, including the custom 256 and 0, return false.
    for (int code : {256, 48, 49, 0, 69}) {
        w = h = -1;
        EXPECT_FALSE(LookupPaperSize(code, w, h)) << code;
        EXPECT_EQ(w, -1);
        EXPECT_EQ(h, -1);
    }
    std::set<std::string> names;
    int last = 0;
    // Codes rise strictly and every name is non-empty; a name set of PAPERCOUNT entries shows that
    // no name repeats.
    for (const TPaperInfo& p : PaperSizeTable) {
        EXPECT_GT(p.Typ, last);
        last = p.Typ;
        EXPECT_NE(std::string(p.Name), "");
        names.insert(p.Name);
    }
    EXPECT_EQ(names.size(), static_cast<size_t>(PAPERCOUNT));
}

TEST_F(PrinterFixture, VirtualPrinterWhenNoneInstalled)
{
    // A back-end with no printers leaves a list of one virtual printer at 600 dpi with A4 portrait
    // defaults.
    Install(std::make_unique<gui::TFakePrinterSystem>());
    TqlrPrinters& list = GlobalPrinters();
    ASSERT_EQ(list.Count(), 1);
    EXPECT_FALSE(list.FHasPhysicalPrinters);
    EXPECT_EQ(list.FPrinterIndex, 0);
    TqlrCustomPrinter* p = list.Printer();
    ASSERT_NE(dynamic_cast<TqlrVirtualPrinter*>(p), nullptr);
    EXPECT_EQ(p->FName, "Virtual");
    EXPECT_TRUE(p->FInitialized);
    EXPECT_EQ(p->FDPI.X, 600);
    EXPECT_EQ(p->FDPI.Y, 600);
    EXPECT_EQ(p->FDefPaper, 9);
    EXPECT_EQ(p->FDefPaperWidth, 210);
    EXPECT_EQ(p->FDefPaperHeight, 297);
    EXPECT_EQ(p->FDefOrientation, kPortrait);
    // The custom size 256 comes first, ahead of the table's papers.
    ASSERT_EQ(p->FPapers.size(), 67u);
    EXPECT_EQ(p->FPapers[0].second, 256);

    // Landscape swaps A4's 210 by 297 to 297 wide and 210 high; each margin is 5.
    p->SetViewParams(9, 0, 0, kLandscape);
    EXPECT_EQ(p->FPaper, 9);
    EXPECT_EQ(p->FPaperWidth, 297);
    EXPECT_EQ(p->FPaperHeight, 210);
    for (long double m : {p->FLeftMargin, p->FTopMargin, p->FRightMargin, p->FBottomMargin}) EXPECT_EQ(m, 5);

    // Code 48 is not in the table, so the paper becomes the custom 256 with the given 123 by 77.
    p->SetViewParams(48, 123, 77, kPortrait);
    EXPECT_EQ(p->FPaper, 256);
    EXPECT_EQ(p->FPaperWidth, 123);
    EXPECT_EQ(p->FPaperHeight, 77);

    // Every listed name maps back to its own code.
    for (const TPaperInfo& row : PaperSizeTable) EXPECT_EQ(p->PaperNameToNumber(row.Name), row.Typ);
    // Unknown names fall back to the custom paper 256 and the automatic bin 7.
    EXPECT_EQ(p->PaperNameToNumber("no such paper"), 256);
    EXPECT_EQ(p->BinNameToNumber("no such bin"), 7);
    // A4's entry directly follows code 8's, so PaperIndex follows the table order after the custom
    // entry.
    EXPECT_EQ(p->PaperIndex(9), p->PaperIndex(8) + 1);
    EXPECT_EQ(p->BinIndex(3), -1);

    // The arguments are paper, width, height, orientation, bin, duplex and copies; code 11
    // measures 148 wide.
    p->SetPrintParams(11, 0, 0, kPortrait, 4, 0, 1);
    EXPECT_EQ(p->FBin, 4);
    EXPECT_EQ(p->FPaperWidth, 148);
}

TEST_F(PrinterFixture, RegisteredServicesUseTheTableAndTheSelectedPrinter)
{
    Install(std::make_unique<gui::TFakePrinterSystem>());
    // The output services are cleared and the old ones are restored at the end;
    // RegisterReportOutput installs the table lookup and the printer defaults checked here.
    auto old = RegisterOutputServices(nullptr);
    RegisterReportOutput();
    long double w = 0, h = 0;
    EXPECT_TRUE(OutputServices().LookupPaperSize(11, w, h));
    EXPECT_EQ(w, 148);
    EXPECT_TRUE(OutputServices().LookupPaperSize(35, w, h));
    EXPECT_EQ(h, 125);
    // The defaults come from the selected printer, which is the virtual one here.
    const TqlrPrinterDefaults d = OutputServices().CurrentPrinterDefaults();
    EXPECT_EQ(d.DefPaper, 9);
    EXPECT_EQ(d.DefPaperWidth, 210);
    EXPECT_FALSE(d.DefLandscape);
    RegisterOutputServices(std::move(old));
}

TEST_F(PrinterFixture, ListSelectsDefaultByNameElseFirst)
{
    struct Case {
        std::string entry;
        int index;
    };
    // The name before the first comma matches without regard to case. An entry with no comma, an
    // empty entry, or one naming no printer selects index 0, so "Second" alone gives 0.
    for (const Case& c : {Case{"Second,driver,port", 1}, Case{"second,,", 1}, Case{"Second", 0},
                          Case{"", 0}, Case{"Missing,,", 0}}) {
        auto sys = std::make_unique<gui::TFakePrinterSystem>();
        auto a = Office();
        auto b = Office();
        b.Name = "Second";
        sys->Printers = {a, b};
        sys->DefaultEntry = c.entry;
        Install(std::move(sys));
        TqlrPrinters& list = GlobalPrinters();
        EXPECT_TRUE(list.FHasPhysicalPrinters);
        EXPECT_EQ(list.FPrinterIndex, c.index) << c.entry;
        EXPECT_TRUE(list.Printer()->FInitialized);
        EXPECT_EQ(list.IndexOf("OFFICE"), 0);
        EXPECT_EQ(list.IndexOf("none"), -1);
        // GetItem(-1) gives null, while an index past the end raises, and so does SetPrinterIndex.
        EXPECT_EQ(list.GetItem(-1), nullptr);
        EXPECT_THROW(list.GetItem(2), rtl::EListError);
        EXPECT_THROW(list.SetPrinterIndex(2), rtl::EListError);
    }
}

TEST_F(PrinterFixture, InitReadsDefaultsPapersAndBins)
{
    TqlrPrinter* p = OfficePrinter();
    ASSERT_NE(p, nullptr);
    ASSERT_TRUE(p->FInitialized);
    EXPECT_EQ(p->FDefPaper, 9);
    EXPECT_EQ(p->FDefBin, 15);
    EXPECT_EQ(p->FDefDuplex, 1);
    EXPECT_EQ(p->FDefPaperWidth, 210);
    EXPECT_EQ(p->FDefPaperHeight, 297);
    // The driver's custom entry (256) and automatic bin (7) are not repeated.
    ASSERT_EQ(p->FPapers.size(), 3u);
    EXPECT_EQ(p->FPapers[1], (std::pair<std::string, int>{"A4", 9}));
    EXPECT_EQ(p->FPapers[2].second, 1);
    ASSERT_EQ(p->FBins.size(), 3u);
    EXPECT_EQ(p->FBins[1].second, 1);
    // -1 means no choice from the properties dialog, so jobs fall back to the arguments and
    // defaults.
    EXPECT_EQ(p->FBin, -1);
    EXPECT_EQ(p->FDuplex, -1);
    // The canvas font takes the device's resolution.
    EXPECT_EQ(p->Canvas()->Font()->PixelsPerInch(), 600);

    auto spec = Office();
    // A printer without a device mode stays uninitialized.
    spec.HasDevMode = false;
    TqlrPrinter* q = OfficePrinter(spec);
    EXPECT_FALSE(q->FInitialized);
}

TEST_F(PrinterFixture, SetViewParamsSendsMaskThreeAndMeasures)
{
    TqlrPrinter* p = OfficePrinter();
    // Cleared so only the record from the next call is counted.
    Fake->Log->Modes.clear();
    p->SetViewParams(8, 0, 0, kLandscape);
    ASSERT_EQ(Fake->Log->Modes.size(), 1u);
    // A view change sends one record with mask 3 and orientation 2 for landscape, and the size is
    // then measured: code 8 in landscape gives 420 by 297.
    EXPECT_EQ(Fake->Log->Modes[0].Fields, 3);
    EXPECT_EQ(Fake->Log->Modes[0].Orientation, 2);
    EXPECT_EQ(p->FPaper, 8);
    EXPECT_EQ(p->FPaperWidth, 420);
    EXPECT_EQ(p->FPaperHeight, 297);

    p->SetViewParams(256, 100, 150, kPortrait);
    // For the custom code the record asks for paper 9, while the printer keeps 256 and the given
    // 100 by 150.
    EXPECT_EQ(Fake->Log->Modes.back().PaperSize, 9);
    EXPECT_EQ(p->FPaper, 256);
    EXPECT_EQ(p->FPaperWidth, 100);
    EXPECT_EQ(p->FPaperHeight, 150);
}

TEST_F(PrinterFixture, SetPrintParamsDeviceModeTable)
{
    struct Case {
        int paper;
        TPrinterOrientation orient;
        int bin, dialogBin;
        int duplex, dialogDuplex;
        int mask, length, width, source, sentDuplex;
    };
    // A bin argument of 7 sends the default source 15. Duplex 1 sends 2, duplex 2 sends 3, and 0
    // or 3 send 1. A dialog bin or duplex overrides the argument unless the dialog bin is 7. The
    // custom code sends another mask, with length and width ten times the 150 and 100 passed,
    // swapped in landscape.
    const Case cases[] = {
        {9, kPortrait, 7, -1, 0, -1, 4867, 0, 0, 15, 1},        // automatic bin: the printer's default
        {9, kPortrait, 2, -1, 1, -1, 4867, 0, 0, 2, 2},         // vertical
        {9, kLandscape, 2, -1, 2, -1, 4867, 0, 0, 2, 3},        // horizontal
        {9, kPortrait, 2, -1, 3, -1, 4867, 0, 0, 2, 1},         // simplex 3 -> 1
        {9, kPortrait, 2, 1, 2, 2, 4867, 0, 0, 1, 2},           // the dialog's bin and duplex win
        {9, kPortrait, 2, 7, 0, -1, 4867, 0, 0, 15, 1},         // dialog chose automatic
        {256, kPortrait, 2, -1, 0, -1, 4879, 1500, 1000, 2, 1}, // custom portrait
        {256, kLandscape, 2, -1, 0, -1, 4879, 1000, 1500, 2, 1} // custom landscape swaps
    };
    for (const Case& c : cases) {
        // A new printer for each row so the last row's FBin, FDuplex and log do not carry over.
        TqlrPrinter* p = OfficePrinter();
        p->FBin = c.dialogBin;
        p->FDuplex = c.dialogDuplex;
        Fake->Log->Modes.clear();
        p->SetPrintParams(c.paper, 100, 150, c.orient, c.bin, c.duplex, 3);
        ASSERT_EQ(Fake->Log->Modes.size(), 1u);
        const gui::TPrinterDevMode& m = Fake->Log->Modes[0];
        SCOPED_TRACE(testing::Message() << "paper " << c.paper << " bin " << c.bin << " duplex " << c.duplex);
        EXPECT_EQ(m.Fields, c.mask);
        EXPECT_EQ(m.PaperLength, c.length);
        EXPECT_EQ(m.PaperWidth, c.width);
        EXPECT_EQ(m.DefaultSource, c.source);
        EXPECT_EQ(m.Duplex, c.sentDuplex);
        EXPECT_EQ(m.Copies, 3);
        EXPECT_EQ(m.Orientation, c.orient == kLandscape ? 2 : 1);
        EXPECT_EQ(p->FPaper, c.paper);
    }
}

TEST_F(PrinterFixture, JobRunsAndEndDocRestoresDefaults)
{
    TqlrPrinter* p = OfficePrinter();
    // These stand in for properties-dialog choices: bin 2 overrides the bin 1 passed below, as the
    // record shows.
    p->FBin = 2;
    p->FDuplex = 3;
    p->FFileName = "/tmp/out.prn";
    p->BeginDoc();
    EXPECT_TRUE(p->FPrinting);
    p->SetPrintParams(9, 0, 0, kPortrait, 1, 0, 1);
    EXPECT_EQ(Fake->Log->Modes.back().DefaultSource, 2);
    p->BeginPage();
    p->EndPage();
    p->BeginPage();
    p->EndPage();
    Fake->Log->Modes.clear();
    // EndDoc clears both choices to -1 and sends one record that puts back the default source 15
    // and duplex 1.
    p->EndDoc();
    EXPECT_FALSE(p->FPrinting);
    EXPECT_EQ(p->FBin, -1);
    EXPECT_EQ(p->FDuplex, -1);
    ASSERT_EQ(Fake->Log->Modes.size(), 1u);
    EXPECT_EQ(Fake->Log->Modes[0].Fields, 4608);
    EXPECT_EQ(Fake->Log->Modes[0].DefaultSource, 15);
    EXPECT_EQ(Fake->Log->Modes[0].Duplex, 1);
    // StartDoc logs the title and output file joined by "|"; with FTitle unset the printer's own
    // default title appears.
    const std::vector<std::string> calls = {"StartDoc Quillory Report Document|/tmp/out.prn", "StartPage",
                                            "EndPage", "StartPage", "EndPage", "EndDoc"};
    EXPECT_EQ(Fake->Log->Calls, calls);

    Fake->Log->Calls.clear();
    p->FTitle = "Eclipses";
    p->FFileName.clear();
    p->BeginDoc();
    // Abort logs Abort and then EndDoc, and it clears FPrinting.
    p->Abort();
    EXPECT_FALSE(p->FPrinting);
    EXPECT_EQ(Fake->Log->Calls, (std::vector<std::string>{"StartDoc Eclipses|", "Abort", "EndDoc"}));

    Fake->Log->Calls.clear();
    // A raw document logs no pages, only its title and the bytes written.
    p->BeginRAWDoc();
    p->WriteRAWDoc("\x1b@ABC");
    p->EndRAWDoc();
    EXPECT_EQ(Fake->Log->Calls, (std::vector<std::string>{"Raw start Eclipses", "Raw \x1b@ABC", "Raw end"}));
}

// A job of two pages, each with its number, into file.
void PrintTwoPages(TqlrPrinter& p, const std::string& file)
{
    p.FFileName = file;
    p.BeginDoc();
    for (int page = 0; page < 2; ++page) {
        p.BeginPage();
        p.Canvas()->TextOut(100, 100, "Page " + std::to_string(page + 1));
        p.EndPage();
    }
    p.EndDoc();
}

// One printer, "File", of the system's back-end with no queue behind it:
// its jobs go to files.
class TFileOnlySystem : public gui::IPrinterSystem {
public:
    // Open gives a device only for "File", and null for any other name.
    std::vector<std::string> PrinterNames() override { return {"File"}; }
    std::string DefaultPrinterEntry() override { return "File,,"; }
    std::unique_ptr<gui::IPrinterDevice> Open(const std::string& name) override
    {
        return name == "File" ? gui::MakeFileOnlyPrinterDevice() : nullptr;
    }
};

// A job to a file that cannot be made, or is cut off part-way, raises the
// file's error, leaves the file printed before and nothing beside it, and
// leaves the printer ready for the next job.
TEST_F(PrinterFixture, AJobToAFileNotWrittenWholeRaisesAndKeepsTheEarlierFile)
{
    Install(std::make_unique<TFileOnlySystem>());
    auto* p = dynamic_cast<TqlrPrinter*>(GlobalPrinters().Printer());
    ASSERT_NE(p, nullptr);
    const auto dir = tectest::ScratchDir("qlr-printer-file");
    const std::string file = (dir / "out.pdf").string();
    auto print = [&](const std::string& to) { PrintTwoPages(*p, to); };
    print(file);
    const std::string earlier = tectest::ReadText(file);
    ASSERT_NE(earlier.find("%%EOF"), std::string::npos);
    const std::vector<std::string> onlyTheFile{"out.pdf"};
    // Limits of 0 bytes, 64 bytes and half the earlier file's size cut the job off at different
    // points.
    for (const rlim_t k : {rlim_t{0}, rlim_t{64}, static_cast<rlim_t>(earlier.size() / 2)}) {
        SCOPED_TRACE("cut at byte " + std::to_string(k));
        {
            // The limit lasts only for this block, so the reads and the later prints run without
            // it.
            tectest::TFileSizeLimit limit(k);
            EXPECT_THROW(print(file), rtl::EFCreateError);
        }
        EXPECT_FALSE(p->FPrinting);
        // The earlier bytes survive each cut-off job, and the folder holds no leftover beside the
        // file.
        EXPECT_TRUE(tectest::ReadText(file) == earlier);
        EXPECT_EQ(tectest::FolderEntries(dir), onlyTheFile);
    }
    // A folder that does not exist raises the same create error.
    EXPECT_THROW(print((dir / "missing" / "out.pdf").string()), rtl::EFCreateError);
    EXPECT_FALSE(p->FPrinting);
    EXPECT_EQ(tectest::FolderEntries(dir), onlyTheFile);

    // After every failure, the next job still writes a whole file.
    print(file);
    EXPECT_NE(tectest::ReadText(file).find("%%EOF"), std::string::npos);
    EXPECT_EQ(tectest::FolderEntries(dir), onlyTheFile);
}

// One job at a time on a printer: a job or a raw document begun inside
// another is refused, and the one running goes on to its end.
TEST_F(PrinterFixture, ASecondJobInsideARunningOneIsRefused)
{
    TqlrPrinter* p = OfficePrinter();
    // Both a second BeginDoc and a BeginRAWDoc are tried inside a running job.
    const std::vector<std::function<void()>> second = {[p] { p->BeginDoc(); }, [p] { p->BeginRAWDoc(); }};
    for (const auto& begin : second) {
        Fake->Log->Calls.clear();
        p->BeginDoc();
        EXPECT_THROW(begin(), rtl::Exception);
        // The refusal leaves the first job running, and the log shows its single StartDoc through
        // to EndDoc.
        EXPECT_TRUE(p->FPrinting);
        p->BeginPage();
        p->EndPage();
        p->EndDoc();
        EXPECT_EQ(Fake->Log->Calls,
                  (std::vector<std::string>{"StartDoc Quillory Report Document|", "StartPage", "EndPage", "EndDoc"}));
    }
    Fake->Log->Calls.clear();
    // An open raw document refuses both kinds of begin; once it ends, a normal job runs. The raw
    // start shows an empty title.
    p->BeginRAWDoc();
    EXPECT_THROW(p->BeginDoc(), rtl::Exception);
    EXPECT_THROW(p->BeginRAWDoc(), rtl::Exception);
    p->EndRAWDoc();
    p->BeginDoc();
    p->EndDoc();
    EXPECT_EQ(Fake->Log->Calls,
              (std::vector<std::string>{"Raw start ", "Raw end", "StartDoc Quillory Report Document|", "EndDoc"}));
}

namespace {

// A report of one page per row of a counting data set, printed without the
// dialog and prepared.
struct CountedReport {
    TqlrReport Report{nullptr};
    TqlrUserDataSet Rows{nullptr};
    explicit CountedReport(int rows)
    {
        // Silent, with no dialog, and with StartNewPage on the band, so each of the rows counted
        // by Rows gets its own page.
        Report.EngineOptions()->NewSilentMode = TqlrSilentMode::simSilent;
        Report.PrintOptions()->ShowDialog = false;
        Rows.SetRangeEnd(TqlrRangeEnd::reCount);
        Rows.SetRangeEndCount(rows);
        auto* page = new TqlrReportPage(&Report);
        page->SetName("Page1");
        auto* band = new TqlrMasterData(page);
        band->SetName("MasterData1");
        band->SetBounds(0, 10, 500, 20);
        band->SetDataSet(&Rows);
        band->StartNewPage = true;
        EXPECT_TRUE(Report.PrepareReport());
    }
};

} // namespace

// Report A's page handler prints report B, on the same printer or another:
// B answers false with an error, and A's job reaches the device whole, its
// printer still selected.
TEST_F(PrinterFixture, APrintInsideAnotherReportsPrintIsRefused)
{
    auto sys = std::make_unique<gui::TFakePrinterSystem>();
    auto label = Office();
    label.Name = "Label";
    sys->Printers = {Office(), label};
    sys->DefaultEntry = "Office,,";
    Fake = Install(std::move(sys));
    auto old = RegisterOutputServices(nullptr);
    RegisterReportOutput();
    // "" prints B on the printer already selected, and "Label" prints it on another printer.
    for (const std::string inner : {"", "Label"}) {
        SCOPED_TRACE("inner printer '" + inner + "'");
        CountedReport a(4), b(2);
        ASSERT_EQ(a.Report.PreviewPages()->GetCount(), 4);
        b.Report.PrintOptions()->Printer = inner;
        // Message boxes go through the dialog service, so the refusal text shows up in
        // Dialogs->Calls.
        b.Report.EngineOptions()->NewSilentMode = TqlrSilentMode::simMessageBoxes;
        Fake->Log->Calls.clear();
        Dialogs->Calls.clear();
        int pages = 0;
        bool innerPrinted = true;
        a.Report.OnPrintPage = [&](TqlrReportPage*, int) {
            // B is started from A's page handler at A's second page.
            if (++pages == 2) innerPrinted = b.Report.Print();
        };
        EXPECT_TRUE(a.Report.Print());
        EXPECT_FALSE(innerPrinted);
        ASSERT_EQ(Dialogs->Calls.size(), 1u);
        EXPECT_NE(Dialogs->Calls[0].Text.find("printing another document"), std::string::npos);
        std::vector<std::string> job;
        // The log is reduced to StartDoc, StartPage and EndDoc, so one job of four pages shows
        // that B added nothing.
        for (const auto& call : Fake->Log->Calls)
            if (call.rfind("StartDoc", 0) == 0) job.push_back("StartDoc");
            else if (call == "StartPage" || call == "EndDoc") job.push_back(call);
        EXPECT_EQ(job, (std::vector<std::string>{"StartDoc", "StartPage", "StartPage", "StartPage", "StartPage", "EndDoc"}));
        EXPECT_EQ(GlobalPrinters().Printer()->FName, "Office");
    }
    RegisterOutputServices(std::move(old));
}

TEST_F(PrinterFixture, UpdateDeviceCapsRoundsHalfToEven)
{
    // At 254 dpi one pixel is 0.1 mm: 2105 px = 210.5 mm -> 210, 2115 -> 212.
    struct Case {
        int physW, physH, offX, offY, horz, vert;
        long double w, h, l, t, r, b;
    };
    // The margin figures are 25 px = 2.5 rounding to 2 and 35 = 3.5 rounding to 4. Right and
    // bottom are the rounded paper size minus the rounded offset minus the rounded printable size:
    // 210 - 2 - 200 = 8, and 212 - 4 - 204 = 4, where 204.5 rounds to 204.
    const Case cases[] = {
        {2105, 2975, 25, 35, 2000, 2900, 210, 298, 2, 4, 8, 4},
        {2115, 2965, 45, 15, 2045, 2905, 212, 296, 4, 2, 4, 4},
    };
    auto caps = std::make_shared<gui::TPrinterCaps>();
    auto spec = Office();
    spec.CapsOverride = caps;
    *caps = {254, 254, 2100, 2970, 0, 0, 2100, 2970};
    TqlrPrinter* p = OfficePrinter(spec);
    for (const Case& c : cases) {
        *caps = {254, 254, c.physW, c.physH, c.offX, c.offY, c.horz, c.vert};
        ASSERT_TRUE(p->UpdateDeviceCaps());
        EXPECT_EQ(p->FPaperWidth, c.w);
        EXPECT_EQ(p->FPaperHeight, c.h);
        EXPECT_EQ(p->FLeftMargin, c.l);
        EXPECT_EQ(p->FTopMargin, c.t);
        EXPECT_EQ(p->FRightMargin, c.r);
        EXPECT_EQ(p->FBottomMargin, c.b);
    }
    // Zero resolution: the error box, and the paper stays.
    const int paper = p->FPaper;
    *caps = {0, 254, 2100, 2970, 0, 0, 2100, 2970};
    p->SetViewParams(8, 0, 0, kPortrait);
    EXPECT_EQ(p->FPaper, paper);
    ASSERT_FALSE(Dialogs->Calls.empty());
    EXPECT_EQ(Dialogs->Calls.back().Text, "Printer selected is not valid");
    EXPECT_EQ(Dialogs->Calls.back().Caption, "Error");
}

TEST_F(PrinterFixture, PropertiesDialogChoicesHoldUntilEndDoc)
{
    auto spec = Office();
    auto chosen = std::make_shared<gui::TPrinterDevMode>(spec.Mode);
    chosen->DefaultSource = 2;
    chosen->Duplex = 3;
    spec.DialogResult = chosen;
    TqlrPrinter* p = OfficePrinter(spec);
    // The dialog's result, bin 2 and duplex 3, is held in FBin and FDuplex; the job case shows
    // EndDoc clears them.
    p->PropertiesDlg();
    EXPECT_EQ(p->FBin, 2);
    EXPECT_EQ(p->FDuplex, 3);

    // A null result leaves both choices at -1.
    spec.DialogResult = nullptr;
    TqlrPrinter* q = OfficePrinter(spec);
    q->PropertiesDlg();
    EXPECT_EQ(q->FBin, -1);
    EXPECT_EQ(q->FDuplex, -1);
}

TEST_F(PrinterFixture, CanvasFontFollowsVerticalResolution)
{
    auto spec = Office();
    spec.DpiX = 300;
    spec.DpiY = 1200;
    TqlrPrinter* p = OfficePrinter(spec);
    gui::TFont* font = p->Canvas()->Font();
    font->SetPixelsPerInch(96);
    font->SetSize(12);
    // The font follows the vertical 1200 dpi: 12 pt is 12 * 1200 / 72 = 200 pixels, held as a
    // height of -200.
    p->Canvas()->SyncFontResolution();
    EXPECT_EQ(font->PixelsPerInch(), 1200);
    EXPECT_EQ(font->Size(), 12);
    EXPECT_EQ(font->Height(), -200);
}

} // namespace

namespace {

// The system's print queues, when the machine has any.
TEST(SystemPrinters, AQueueListsPapersAndPrintsTwoPagesToAFile)
{
    ResetGlobalPrinters();
    // Skipped on machines without queues, since it runs against the real system.
    if (gui::PrinterSystem().PrinterNames().empty()) GTEST_SKIP() << "no print queue on this machine";
    TqlrPrinters& list = GlobalPrinters();
    ASSERT_TRUE(list.FHasPhysicalPrinters);
    auto* p = dynamic_cast<TqlrPrinter*>(list.Printer());
    ASSERT_NE(p, nullptr);
    ASSERT_TRUE(p->FInitialized);
    EXPECT_GT(p->FPapers.size(), 1u);
    const std::string file = ::testing::TempDir() + "two-pages.prn";
    PrintTwoPages(*p, file);
    std::FILE* f = std::fopen(file.c_str(), "rb");
    ASSERT_NE(f, nullptr);
    std::string bytes;
    char buf[4096];
    for (size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) bytes.append(buf, n);
    std::fclose(f);
    std::remove(file.c_str());
    int pages = 0;
    // Page objects are counted as "/Type /Page" not followed by "s", which leaves out the page
    // tree.
    for (size_t at = 0; (at = bytes.find("/Type /Page", at)) != std::string::npos; at += 11)
        if (bytes.compare(at, 12, "/Type /Pages") != 0) ++pages;
    EXPECT_EQ(pages, 2);
    // Dropped so later cases do not keep printers from the real system.
    ResetGlobalPrinters();
}

} // namespace

namespace {

// Puts a step in front of the handler slot (one answering gets its default).
template <class R, class... Args>
void ArmStep(std::function<R(Args...)>& slot, std::function<void()> step)
{
    // The arguments are ignored; after the step runs, a handler with a result returns R{}.
    slot = [step = std::move(step)](Args...) -> R {
        step();
        if constexpr (!std::is_void_v<R>) return R{};
    };
}

} // namespace

// A report printed into a file that holds an earlier print, with a handler
// of every event of the print raising at its 1st, 2nd, ... call: the file
// is the earlier bytes or a whole new print, never a part of one, and
// nothing is left beside it.  A raise inside the job (a page's or the
// progress's handler) aborts it: the earlier file stays.
TEST_F(PrinterFixture, AHandlerRaisingAtAnyCallOfAPrintToAFileKeepsTheEarlierFileOrWritesAWholeOne)
{
    Install(std::make_unique<TFileOnlySystem>());
    auto old = RegisterOutputServices(nullptr);
    RegisterReportOutput();
    const auto dir = tectest::ScratchDir("qlr-print-raise");
    const std::string file = (dir / "out.pdf").string();
    const std::string earlier = "%PDF earlier print\n%%EOF\n";
    const std::vector<std::string> onlyTheFile{"out.pdf"};
    CountedReport r(3);
    r.Report.PrintOptions()->PrnOutFileName = file;
    // simReThrow lets handler exceptions reach the catch below instead of a message box.
    r.Report.EngineOptions()->NewSilentMode = TqlrSilentMode::simReThrow;
    int calls = 0, raiseAt = 0, raised = 0;
    bool raisedInJob = false;
    // One counter spans every handler, so raiseAt picks the raiseAt-th handler call of the whole
    // print. inJob marks handlers that run while the job is open.
    const auto step = [&](bool inJob) {
        return [&, inJob] {
            if (++calls != raiseAt) return;
            raisedInJob = inJob;
            throw rtl::Exception("handler failed at call " + std::to_string(calls));
        };
    };
    ArmStep(r.Report.OnPrintReport, step(false));
    ArmStep(r.Report.OnAfterPrintReport, step(false));
    ArmStep(r.Report.OnPrintPage, step(true));
    ArmStep(r.Report.OnBeginDoc, step(false));
    ArmStep(r.Report.OnEndDoc, step(false));
    ArmStep(r.Report.OnProgressStart, step(false));
    ArmStep(r.Report.OnProgress, step(true));
    ArmStep(r.Report.OnProgressStop, step(false));
    ArmStep(r.Report.OnBeforePrint, step(false));
    ArmStep(r.Report.OnAfterPrint, step(false));
    constexpr int kCallGuard = 1000;  // far above the calls of this print
    // raiseAt steps through each call in turn until a print ends before reaching it.
    for (raiseAt = 1; raiseAt <= kCallGuard; ++raiseAt) {
        SCOPED_TRACE("raised at call " + std::to_string(raiseAt));
        // The earlier content is rewritten each round, so a kept file is told apart from a new
        // print.
        tectest::WriteText(file, earlier);
        calls = 0;
        raisedInJob = false;
        bool printed = false, threw = false;
        try {
            printed = r.Report.Print();
        } catch (const std::exception&) {
            threw = true;
        }
        const std::string now = tectest::ReadText(file);
        // A whole print starts with "%PDF-" and holds "%%EOF".
        const bool whole = now.rfind("%PDF-", 0) == 0 && now.find("%%EOF") != std::string::npos;
        EXPECT_TRUE(now == earlier || whole) << "a partial file of " << now.size() << " bytes";
        EXPECT_EQ(tectest::FolderEntries(dir), onlyTheFile);
        EXPECT_FALSE(GlobalPrinters().Printer()->FPrinting);
        // Fewer calls than raiseAt means nothing raised and the print ran whole, so every position
        // has been tried.
        if (calls < raiseAt) {
            // The print ended before the call: every call was driven.
            EXPECT_TRUE(printed);
            EXPECT_TRUE(whole);
            break;
        }
        // Raises outside the job may still allow a whole new file; only raises inside the job must
        // keep the earlier bytes.
        if (!raisedInJob) continue;
        ++raised;
        EXPECT_TRUE(threw || !printed) << "a raise inside the job was taken for success";
        EXPECT_TRUE(now == earlier) << "a job stopped inside replaced the earlier file";
    }
    // At least one raise fell inside a job, so the abort path was exercised.
    EXPECT_GT(raised, 0);
    RegisterOutputServices(std::move(old));
}
