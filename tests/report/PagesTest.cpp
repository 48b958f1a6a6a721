// Report pages (paper, orientation, columns, defaults from a fake printer,
// the dialog page's client size), bands (names, numbers, child links,
// columns, dot-matrix snapping) and the dot-matrix objects.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include <memory>

#include "platform/gui/Forms.h"
#include "platform/rtl/Exceptions.h"
#include "report/qlrClass.h"
#include "report/qlrDMPClass.h"
#include "report/qlrOutputServices.h"

using namespace qlr;
using gui::TPrinterOrientation;

namespace {

// A printer whose default paper is Letter, with a small paper table.
class TFakeOutput : public IqlrOutputServices {
public:
    // Refuses every password prompt by answering false.
    bool InputPassword(std::string&) override { return false; }
    // Knows three paper codes and fills width and height in millimetres; code 9, at 210 x 297, is
    // the size a new page starts with.
    bool LookupPaperSize(int code, long double& w, long double& h) override
    {
        switch (code) {
        case 1: w = 215.9L; h = 279.4L; return true;
        case 8: w = 297; h = 420; return true;
        case 9: w = 210; h = 297; return true;
        // Any other code answers false and leaves w and h as they were, which PaperCodesAndSizes
        // relies on with code 44.
        default: return false;
        }
    }
    // Reports code 1 at 215.9 x 279.4 mm, which differs from a new page's code 9, so SetDefaults
    // visibly takes it.
    TqlrPrinterDefaults CurrentPrinterDefaults() override
    {
        TqlrPrinterDefaults d;
        d.DefPaper = 1;
        d.DefPaperWidth = 215.9L;
        d.DefPaperHeight = 279.4L;
        return d;
    }
};

// Installs the fake for its own scope: registering hands back the services it replaced, and the
// destructor puts them back so later tests see the earlier ones.
struct FakePrinter {
    std::unique_ptr<IqlrOutputServices> previous = RegisterOutputServices(std::make_unique<TFakeOutput>());
    ~FakePrinter() { RegisterOutputServices(std::move(previous)); }
};

} // namespace

TEST(ReportPages, NewPageIsA4PortraitAndDefaultsComeFromThePrinter)
{
    FakePrinter fake;
    TqlrReport report(nullptr);
    auto* page = new TqlrReportPage(&report);
    // A new page keeps its own code 9 until SetDefaults. Pixels are millimetres times 3.77953,
    // rounded: 210 gives 793.7, so 794, and 297 gives 1122.5, so 1123.
    EXPECT_EQ(page->PaperSize(), 9);
    EXPECT_EQ(page->PaperWidth(), 210);
    EXPECT_EQ(page->PaperHeight(), 297);
    EXPECT_EQ(page->Width(), 794);
    EXPECT_EQ(page->Height(), 1123);
    EXPECT_EQ(page->LeftMargin(), 0);
    EXPECT_EQ(page->Orientation(), TPrinterOrientation::poPortrait);
    // SetDefaults takes the paper from the fake printer (code 1, 215.9 mm wide) and sets margins
    // of 10 mm.
    page->SetDefaults();
    EXPECT_EQ(page->LeftMargin(), 10);
    EXPECT_EQ(page->BottomMargin(), 10);
    EXPECT_EQ(page->PaperSize(), 1);
    EXPECT_EQ(page->PaperWidth(), 215.9L);
    EXPECT_EQ(page->Width(), 816);  // 215.9 * 3.77953 = 815.99
}

TEST(ReportPages, OrientationTurnsPaperAndMargins)
{
    TqlrReportPage page(nullptr);
    page.SetLeftMargin(10);
    page.SetRightMargin(20);
    page.SetTopMargin(30);
    page.SetBottomMargin(40);
    // Landscape swaps width and height and turns the margins: the old top (30) becomes left,
    // bottom (40) right, right (20) top and left (10) bottom.
    page.SetOrientation(TPrinterOrientation::poLandscape);
    EXPECT_EQ(page.PaperWidth(), 297);
    EXPECT_EQ(page.PaperHeight(), 210);
    EXPECT_EQ(page.LeftMargin(), 30);
    EXPECT_EQ(page.RightMargin(), 40);
    EXPECT_EQ(page.TopMargin(), 20);
    EXPECT_EQ(page.BottomMargin(), 10);
    EXPECT_EQ(page.Width(), 1123);
    // The same value again changes nothing.
    page.SetOrientation(TPrinterOrientation::poLandscape);
    EXPECT_EQ(page.LeftMargin(), 30);
    EXPECT_EQ(page.PaperWidth(), 297);
    // Turning back restores all four margins and the paper as they were set before.
    page.SetOrientation(TPrinterOrientation::poPortrait);
    EXPECT_EQ(page.LeftMargin(), 10);
    EXPECT_EQ(page.RightMargin(), 20);
    EXPECT_EQ(page.TopMargin(), 30);
    EXPECT_EQ(page.BottomMargin(), 40);
    EXPECT_EQ(page.PaperWidth(), 210);
}

TEST(ReportPages, PaperCodesAndSizes)
{
    FakePrinter fake;
    TqlrReportPage page(nullptr);
    // Orientation is set first, so code 9 is applied turned: 297 wide and 210 high.
    page.SetOrientation(TPrinterOrientation::poLandscape);
    page.SetPaperSize(9);
    EXPECT_EQ(page.PaperWidth(), 297);
    EXPECT_EQ(page.PaperHeight(), 210);
    // A width set by hand turns the code to 256 and is kept rounded to eight decimals.
    page.SetPaperWidth(250.123456789L);
    EXPECT_EQ(page.PaperSize(), 256);
    EXPECT_EQ(page.PaperWidth(), RoundTo8Decimals(250.123456789L));
    // An unknown code keeps the dimensions.
    page.SetPaperSize(44);
    EXPECT_EQ(page.PaperSize(), 44);
    EXPECT_EQ(page.PaperWidth(), RoundTo8Decimals(250.123456789L));
    // A page count of 0 is raised to 1.
    page.SetPageCount(0);
    EXPECT_EQ(page.PageCount(), 1);
}

TEST(ReportPages, Columns)
{
    TqlrReportPage page(nullptr);
    page.SetLeftMargin(10);
    page.SetRightMargin(10);
    // The printable width is 210 - 10 - 10 = 190 mm, split into three columns of 63.333 mm.
    // Positions are held as text, starting at 0 and stepping by one column width.
    page.SetColumns(3);
    EXPECT_NEAR(static_cast<double>(page.ColumnWidth()), 190.0 / 3, 1e-12);
    ASSERT_EQ(page.ColumnPositions()->Count(), 3);
    EXPECT_EQ(page.ColumnPositions()->Strings(0), "0");
    // Only the first eight characters are compared, so any further digits in the string do not
    // matter.
    EXPECT_EQ(page.ColumnPositions()->Strings(1).substr(0, 8), "63.33333");
    EXPECT_EQ(page.ColumnPositions()->Strings(2).substr(0, 8), "126.6666");

    // AlignChildren sizes the bands to the printable area or the column.
    TqlrReport report(nullptr);
    auto* p = new TqlrReportPage(&report);
    p->SetLeftMargin(10);
    p->SetRightMargin(10);
    p->SetColumns(2);
    auto* title = new TqlrReportTitle(p);
    auto* data = new TqlrMasterData(p);
    // With 2 columns the title spans the full 190 mm, while the data band gets one 95 mm column.
    // The page's own width stays at the paper's 794.
    p->AlignChildren();
    EXPECT_NEAR(static_cast<double>(title->Width()), 190 * 3.77953, 1e-9);
    EXPECT_NEAR(static_cast<double>(data->Width()), 95 * 3.77953, 1e-9);
    EXPECT_EQ(p->Width(), 794);
}

TEST(ReportPages, DialogPageKeepsItsStoredClientWidth)
{
    // The stored Width of 500 disagrees with ClientWidth 300; the checks show the client size wins
    // on both the page and its form.
    const std::string doc =
        "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<TqlrReport>"
        "<TqlrDialogPage Name=\"Dialog1\" BorderStyle=\"bsDialog\" Width=\"500\" ClientWidth=\"300\" Height=\"400\" "
        "ClientHeight=\"200\" Position=\"poDesigned\" WindowState=\"wsMaximized\"/>"
        "</TqlrReport>";
    TqlrReport report(nullptr);
    rtl::TMemoryStream ms;
    ms.WriteString(doc);
    ms.SetPosition(0);
    report.LoadFromStream(ms);
    auto* dialog = dynamic_cast<TqlrDialogPage*>(report.FindObject("Dialog1"));
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->ClientWidth(), 300);
    EXPECT_EQ(dialog->ClientHeight(), 200);
    EXPECT_EQ(dialog->DialogForm()->ClientWidth(), 300);
    // The form's look is stored with the page and given to the form when shown.
    EXPECT_EQ(dialog->BorderStyle(), gui::TBorderStyle::bsDialog);
    EXPECT_EQ(dialog->Position(), gui::TPosition::poDesigned);
    EXPECT_EQ(dialog->WindowState(), gui::TWindowState::wsMaximized);
    // Saving must write the three form settings back out as attributes.
    rtl::TMemoryStream out;
    report.SaveToStream(out);
    out.SetPosition(0);
    const std::string saved = out.ReadAll();
    for (const char* attr : {"BorderStyle=\"bsDialog\"", "Position=\"poDesigned\"", "WindowState=\"wsMaximized\""})
        EXPECT_NE(saved.find(attr), std::string::npos) << attr << " in " << saved;
    // A page built without a template starts sizeable and centred on the screen.
    TqlrDialogPage plain(nullptr);
    EXPECT_EQ(plain.BorderStyle(), gui::TBorderStyle::bsSizeable);
    EXPECT_EQ(plain.Position(), gui::TPosition::poScreenCenter);
}

TEST(ReportBands, NamesNumbersAndChildLinks)
{
    TqlrReport report(nullptr);
    auto* page = new TqlrReportPage(&report);
    TqlrDetailData detail(nullptr);
    TqlrNullBand null(nullptr);
    TqlrDataBand4 data4(nullptr);
    // Band numbers and names come from each band class; a null band reports 0 and "Null".
    EXPECT_EQ(detail.BandNumber(), 7);
    EXPECT_EQ(null.BandNumber(), 0);
    EXPECT_EQ(TqlrOverlay(nullptr).BandNumber(), 17);
    EXPECT_EQ(detail.BandName(), "DetailData");
    EXPECT_EQ(data4.BandName(), "Data4");
    EXPECT_EQ(null.BandName(), "Null");

    auto* a = new TqlrChild(page);
    auto* b = new TqlrChild(page);
    auto* master = new TqlrMasterData(page);
    master->SetChild(a);
    a->SetChild(b);
    const std::string circular = "Circular child reference is not allowed";
    try {
        // b already hangs below a, so putting a under b would close a loop: the setter throws and
        // b keeps no child.
        b->SetChild(a);
        FAIL();
    } catch (const rtl::Exception& e) {
        EXPECT_EQ(e.Message(), circular);
    }
    EXPECT_EQ(b->Child(), nullptr);
    try {
        // A band cannot be its own child either, and a still has b after the failed call.
        a->SetChild(a);
        FAIL();
    } catch (const rtl::Exception& e) {
        EXPECT_EQ(e.Message(), circular);
    }
    EXPECT_EQ(a->Child(), b);
    // Deleting a child clears the link in the band above it.
    delete b;
    EXPECT_EQ(a->Child(), nullptr);
}

TEST(ReportBands, DataBandColumnsAndRows)
{
    TqlrMasterData band(nullptr);
    band.SetColumns(3);
    band.SetColumnWidth(100);
    band.SetColumnGap(10);
    long double lefts[4];
    // Left is (column - 1) * (width + gap), giving 0, 110 and 220. Column 4 is past the 3 set, so
    // the band goes back to column 1 at left 0.
    for (int c = 1; c <= 4; ++c) {
        band.SetCurColumn(c);
        lefts[c - 1] = band.Left();
    }
    EXPECT_EQ(lefts[0], 0);
    EXPECT_EQ(lefts[1], 110);
    EXPECT_EQ(lefts[2], 220);
    EXPECT_EQ(lefts[3], 0);
    EXPECT_EQ(band.CurColumn(), 1);
    // A row count is kept by the band's own data set as a count range.
    band.SetRowCount(5);
    EXPECT_EQ(band.VirtualDataSet()->RangeEndCount(), 5);
    EXPECT_EQ(band.VirtualDataSet()->RangeEnd(), TqlrRangeEnd::reCount);
}

TEST(ReportBands, SnapToTheCharacterGridOnADotMatrixPage)
{
    TqlrReport report(nullptr);
    auto* page = new TqlrDMPPage(&report);
    auto* band = new TqlrMasterData(page);
    // On a dot-matrix page, bands keep to cells 9.6 wide by 17 high. A top of 40 gives 34 (two
    // rows), a height of 30 gives 34, and a left of 10 gives 9.6 (one cell).
    band->SetTop(40);
    EXPECT_EQ(band->Top(), 34);
    band->SetHeight(30);
    EXPECT_EQ(band->Height(), 34);
    band->SetLeft(10);
    EXPECT_NEAR(static_cast<double>(band->Left()), 9.6, 1e-12);
    // The same band on a plain page keeps its top exactly as set.
    auto* plain = new TqlrMasterData(new TqlrReportPage(&report));
    plain->SetTop(40);
    EXPECT_EQ(plain->Top(), 40);
}

TEST(ReportDotMatrix, ObjectsSnapToCells)
{
    TqlrReport report(nullptr);
    auto* page = new TqlrDMPPage(&report);
    auto* memo = new TqlrDMPMemoView(page);
    struct Case {
        long double in, out;
        TqlrAlign align;
    } lefts[] = {{10, 9.6L, TqlrAlign::baNone}, {14.5L, 19.2L, TqlrAlign::baNone}, {14.5L, 9.6L, TqlrAlign::baRight}};
    for (const Case& c : lefts) {
        memo->SetAlign(c.align);
        memo->SetLeft(c.in);
        EXPECT_NEAR(static_cast<double>(memo->Left()), static_cast<double>(c.out), 1e-12) << static_cast<double>(c.in);
    }
    memo->SetTop(20);
    EXPECT_EQ(memo->Top(), 17);
    auto* line = new TqlrDMPLineView(page);
    // A line sits on half cells: a top of 20 gives 25.5, one and a half rows of 17, and a left of
    // 5 gives 4.8, half of 9.6.
    line->SetTop(20);
    EXPECT_EQ(line->Top(), 25.5L);
    line->SetLeft(5);
    EXPECT_NEAR(static_cast<double>(line->Left()), 4.8, 1e-12);
    auto* cmd = new TqlrDMPCommand(page);
    // A command snaps like an unaligned memo, so 14.5 gives 19.2.
    cmd->SetLeft(14.5L);
    EXPECT_NEAR(static_cast<double>(cmd->Left()), 19.2, 1e-12);
}

TEST(ReportDotMatrix, ToChrTable)
{
    // Codes after # are decimal and bare pairs are hexadecimal, so both spellings give the same
    // two bytes. An odd last digit is dropped.
    EXPECT_EQ(TqlrDMPCommand::ToChr("#27#64"), std::string("\x1B\x40"));
    EXPECT_EQ(TqlrDMPCommand::ToChr("1B40"), std::string("\x1B\x40"));
    EXPECT_EQ(TqlrDMPCommand::ToChr("1B4"), std::string("\x1B"));
    EXPECT_EQ(TqlrDMPCommand::ToChr(""), "");
    // An empty code between two # marks, or a digit that is not hexadecimal, throws a conversion
    // error.
    EXPECT_THROW(TqlrDMPCommand::ToChr("#27##64"), rtl::EConvertError);
    EXPECT_THROW(TqlrDMPCommand::ToChr("1G"), rtl::EConvertError);
}

TEST(ReportDotMatrix, PageFontStyleReachesParentFontObjects)
{
    TqlrReport report(nullptr);
    auto* page = new TqlrDMPPage(&report);
    auto* follows = new TqlrDMPMemoView(page);
    auto* own = new TqlrDMPMemoView(page);
    // Giving an object its own style clears ParentFont, so later page styles pass it by.
    own->SetFontStyle(TqlrDMPFontStyles{TqlrDMPFontStyle::fsxItalic});
    EXPECT_FALSE(own->ParentFont());
    // The page style reaches only objects that still follow the parent font. They get bold on both
    // the dot-matrix style and the screen font, which is Courier New.
    page->SetFontStyle(TqlrDMPFontStyles{TqlrDMPFontStyle::fsxBold});
    EXPECT_TRUE(follows->FontStyle().Contains(TqlrDMPFontStyle::fsxBold));
    EXPECT_TRUE(follows->Font()->Style().Contains(gui::TFontStyle::fsBold));
    EXPECT_EQ(follows->Font()->Name(), "Courier New");
    EXPECT_FALSE(own->FontStyle().Contains(TqlrDMPFontStyle::fsxBold));
    EXPECT_TRUE(own->Font()->Style().Contains(gui::TFontStyle::fsItalic));
}

TEST(ReportDotMatrix, OutBoundTextIsCutToTheCells)
{
    TqlrDMPMemoView memo(nullptr);
    memo.SetText("abcdefgh\r\nsecond\r\nthird");
    // 48 wide by 17 high is 5 cells by one row, so the first line is cut to 5 characters and the
    // rest fall outside. 19.2 by 34 then keeps 2 characters on each of 2 lines. Every kept line
    // ends with CR LF.
    memo.SetBoundsDirect(0, 0, 48, 17);
    EXPECT_EQ(memo.GetoutBoundText(), "abcde\r\n");
    memo.SetBoundsDirect(0, 0, 19.2L, 34);
    EXPECT_EQ(memo.GetoutBoundText(), "ab\r\nse\r\n");
    // Cells hold characters: Cyrillic and characters beyond 16 bits whole.
    memo.SetText("\xD0\xB4\xD0\xBE\xD0\xBC\r\n\xF0\x9D\x90\x80\xF0\x9D\x90\x81\xF0\x9D\x90\x82");
    // One cell wide by two rows: each line keeps its first character whole, however many bytes it
    // takes.
    memo.SetBoundsDirect(0, 0, 9.6L, 34);
    EXPECT_EQ(memo.GetoutBoundText(), "\xD0\xB4\r\n\xF0\x9D\x90\x80\r\n");
    memo.SetBoundsDirect(0, 0, 19.2L, 34);
    EXPECT_EQ(memo.GetoutBoundText(), "\xD0\xB4\xD0\xBE\r\n\xF0\x9D\x90\x80\xF0\x9D\x90\x81\r\n");
    // Extents beyond the integers hold every line whole; a NaN or negative one holds none.
    memo.SetText("abcdefgh\r\nsecond");
    memo.SetBoundsDirect(0, 0, 1e308L, 1e308L);
    EXPECT_EQ(memo.GetoutBoundText(), "abcdefgh\r\nsecond\r\n");
    // With a NaN width and a negative height nothing is written, not even a line break.
    memo.SetBoundsDirect(0, 0, std::numeric_limits<long double>::quiet_NaN(), -1e308L);
    EXPECT_EQ(memo.GetoutBoundText(), "");
}

TEST(ReportPages, SubreportAndItsPagePointAtEachOther)
{
    TqlrReport report(nullptr);
    auto* band = new TqlrMasterData(new TqlrReportPage(&report));
    auto* sub = new TqlrSubreport(band);
    EXPECT_EQ(sub->Color(), 12632256);
    EXPECT_EQ(sub->Font()->Name(), "Tahoma");
    EXPECT_EQ(sub->Font()->Size(), 8);
    auto* printed = new TqlrReportPage(&report);
    // Linking sets both directions: the page learns its subreport and counts as one.
    sub->SetPage(printed);
    EXPECT_EQ(printed->SubReport(), sub);
    EXPECT_TRUE(printed->IsSubReport());
    // Deleting either side clears the other's pointer. The page gone leaves sub without a page,
    // and the subreport gone leaves other without one.
    delete printed;
    EXPECT_EQ(sub->Page(), nullptr);
    auto* other = new TqlrReportPage(&report);
    sub->SetPage(other);
    delete sub;
    EXPECT_EQ(other->SubReport(), nullptr);
}

TEST(ReportPages, AlignChildrenGivesBandsTheColumnOrThePrintableWidth)
{
    TqlrReport report(nullptr);
    auto* page = new TqlrReportPage(&report);
    page->SetLeftMargin(10);
    page->SetRightMargin(10);
    page->SetTopMargin(15);
    page->SetBottomMargin(5);
    page->SetColumns(2);
    auto* header = new TqlrPageHeader(page);
    // The header starts 5 px in, so it gets the printable width less 5.
    header->SetBounds(5, 0, 10, 20);
    auto* data = new TqlrMasterData(page);
    data->SetBounds(0, 40, 10, 20);
    auto* across = new TqlrMasterData(page);
    // A vertical band is sized down the page instead, to 297 - 15 - 5 = 277 mm.
    across->Vertical = true;
    across->SetBounds(100, 0, 50, 10);
    // Bands are sized to the printable area, yet afterwards the page's own size is again the
    // paper's 794 x 1123.
    page->AlignChildren();
    EXPECT_NEAR(static_cast<double>(header->Width()), 190 * 3.77953 - 5, 1e-6);
    EXPECT_NEAR(static_cast<double>(data->Width()), 95 * 3.77953, 1e-6);
    EXPECT_NEAR(static_cast<double>(across->Height()), 277 * 3.77953, 1e-6);   // less its Top of 0
    EXPECT_EQ(page->Width(), 794);   // back to the paper
    EXPECT_EQ(page->Height(), 1123);
}

TEST(ReportBands, GroupHeaderDiffAndDataSetLink)
{
    TqlrReport report(nullptr);
    auto* page = new TqlrReportPage(&report);
    auto* group = new TqlrGroupHeader(page);
    TqlrGroupHeader plain(nullptr);
    // DrillName appears in the diff against a plain header only while DrillDown is set.
    group->DrillName = "MasterData1.1.GH.2";
    EXPECT_EQ(group->Diff(&plain).find("DrillName"), std::string::npos);
    group->DrillDown = true;
    EXPECT_NE(group->Diff(&plain).find(" DrillName=\"MasterData1.1.GH.2\""), std::string::npos);

    // CheckDataPage makes an object named "Data" available, used here as the owner of the data
    // set.
    report.CheckDataPage();
    auto* ds = new TqlrUserDataSet(report.FindObject("Data"));
    ds->SetName("Rows");
    ds->SetUserName("Places");
    auto* band = new TqlrMasterData(page);
    band->SetDataSet(ds);
    EXPECT_EQ(band->DataSetName(), "Places");
    // Deleting the data set clears the band's pointer, but the band keeps the user name it read.
    delete ds;
    EXPECT_EQ(band->DataSet(), nullptr);
    EXPECT_EQ(band->DataSetName(), "Places");   // the stored name stays
}

// A damaged template's place or size (beyond any screen, infinite, NaN,
// none or negative) still opens the dialog in sight with a size to see: a
// size below a pixel or NaN leaves the form as it was, the rest is brought
// onto the screen.
TEST(ReportPages, DialogPageOfADamagedTemplateOpensInSight)
{
    const gui::TRect area = gui::Screen->WorkAreaRect();
    const long double inf = std::numeric_limits<long double>::infinity();
    const long double nan = std::numeric_limits<long double>::quiet_NaN();
    // Each bad value replaces the place, outer size and client size after a sane start of 10, 10
    // and 300 x 200. 2147483648 is one past the largest 32-bit int.
    for (const long double bad : {1e308L, -1e308L, inf, -inf, nan, 2147483648.0L, 0.0L, -5.0L}) {
        SCOPED_TRACE(std::to_string(static_cast<double>(bad)));
        TqlrReport report(nullptr);
        auto* page = new TqlrDialogPage(&report);
        gui::TForm* form = page->DialogForm();
        page->SetLeft(10);
        page->SetTop(10);
        page->SetWidth(300);
        page->SetHeight(200);
        page->SetLeft(bad);
        page->SetTop(bad);
        page->SetWidth(bad);
        page->SetHeight(bad);
        page->SetClientWidth(bad);
        page->SetClientHeight(bad);
        // Initialize hands the page's settings to the form. The checks then need the form's
        // rectangle inside the screen's work area, with both sides above zero.
        page->Initialize();
        const gui::TRect r = form->BoundsRect();
        EXPECT_GE(r.Left, area.Left);
        EXPECT_GE(r.Top, area.Top);
        EXPECT_LE(r.Right, area.Right);
        EXPECT_LE(r.Bottom, area.Bottom);
        EXPECT_GT(r.Width(), 0);
        EXPECT_GT(r.Height(), 0);
    }
}

TEST(ReportPages, DialogPageHandsItsSettingsToTheForm)
{
    TqlrReport report(nullptr);
    auto* page = new TqlrDialogPage(&report);
    gui::TForm* form = page->DialogForm();
    ASSERT_NE(form, nullptr);
    page->SetCaption("Choose");
    page->SetColor(gui::clYellow);
    page->Font()->SetSize(11);
    // Fractional values reach the form rounded: 30.4 gives 30, 40.6 gives 41 and 320.6 gives 321.
    page->SetLeft(30.4L);
    page->SetTop(40.6L);
    page->SetWidth(320.6L);
    page->SetHeight(200);
    EXPECT_EQ(form->Caption(), "Choose");
    EXPECT_EQ(form->Color(), gui::clYellow);
    EXPECT_EQ(form->Font()->Size(), 11);
    EXPECT_EQ(form->Left(), 30);
    EXPECT_EQ(form->Top(), 41);
    EXPECT_EQ(form->Width(), 321);
    EXPECT_EQ(form->Height(), 200);
    // A client size sets the form's and gives the page the outer size.
    page->SetClientWidth(250);
    EXPECT_EQ(form->ClientWidth(), 250);
    EXPECT_EQ(page->Width(), form->Width());

    page->SetPosition(gui::TPosition::poDesigned);
    page->SetWindowState(gui::TWindowState::wsMaximized);
    // Initialize makes the page run always only when forms are kept (DestroyForms false); position
    // and window state reach the form either way.
    for (bool destroyForms : {true, false}) {
        report.EngineOptions()->DestroyForms = destroyForms;
        page->Initialize();
        EXPECT_EQ(page->RunAlways(), !destroyForms);
        EXPECT_EQ(form->Position(), gui::TPosition::poDesigned);
        EXPECT_EQ(form->WindowState(), gui::TWindowState::wsMaximized);
    }
}
