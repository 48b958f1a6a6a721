// The band engine: small templates laid out into prepared pages (a
// recording store, compared with hand-written golden XML), the band tree
// and its errors, data runs, band output, aggregates and Cancel.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <random>
#include <tuple>

#include "EngineFixture.h"
#include "platform/gui/PngImage.h"
#include "report/qlrVariables.h"
#include "GrowthFactor.h"
#include "HangGuard.h"

namespace engine_test {

using namespace qlr;
using namespace enginetest;

namespace {

// Compares the recording store's whole XML with the golden file's text. The file name is added to
// the failure message.
void ExpectGolden(const RecordingPages& pages, const std::string& file)
{
    EXPECT_EQ(pages.Xml(), ReadGolden(file)) << "golden file " << file;
}

} // namespace

// --- pages and columns ----------------------------------------------------------------------

TEST(EnginePages, TitleAndHeaderOrderWithFooterReserved)
{
    // Page header above the title; a footer not on the first page still
    // keeps its space: 7 rows of 40 fit above it (an 8th would fit without).
    Rig r;
    r.page->TitleBeforeHeader = false;
    r.Band<TqlrReportTitle>("ReportTitle1", 0, 30);
    r.Band<TqlrPageHeader>("PageHeader1", 40, 20);
    auto* data = r.Band<TqlrMasterData>("MasterData1", 80, 40);
    data->SetRowCount(9);
    r.Memo(data, "Memo1", "[Line]");
    auto* footer = r.Band<TqlrPageFooter>("PageFooter1", 200, 20);
    footer->PrintOnFirstPage = false;
    ASSERT_TRUE(r.Run()) << r.Errors();
    ExpectGolden(*r.pages, "title_header_footer.xml");
}

// Without TitleBeforeHeader set, the title comes first and the page header follows it.
TEST(EnginePages, TitleBeforeHeaderByDefault)
{
    Rig r;
    r.Band<TqlrReportTitle>("ReportTitle1", 0, 30);
    r.Band<TqlrPageHeader>("PageHeader1", 40, 20);
    r.Band<TqlrMasterData>("MasterData1", 80, 40)->SetRowCount(1);
    ASSERT_TRUE(r.Run()) << r.Errors();
    EXPECT_EQ(r.pages->Order(), "ReportTitle1 PageHeader1 MasterData1");
}

// The second page template does not open a new prepared page: its title and row continue below the
// first template's two rows (see the golden file).
TEST(EnginePages, PrintOnPreviousPageContinuesBelowContent)
{
    Rig r;
    r.Band<TqlrMasterData>("MasterData1", 0, 40)->SetRowCount(2);
    TqlrReportPage* second = r.AddPage("Page2");
    second->PrintOnPreviousPage = true;
    r.Band<TqlrReportTitle>("ReportTitle2", 0, 30, second);
    r.Band<TqlrMasterData>("MasterData2", 40, 40, second)->SetRowCount(1);
    ASSERT_TRUE(r.Run()) << r.Errors();
    ExpectGolden(*r.pages, "previous_page.xml");
}

TEST(EnginePages, EndlessHeightIsAsHighAsItsContent)
{
    Rig r;
    r.page->EndlessHeight = true;
    r.page->SetTopMargin(10);
    r.page->SetBottomMargin(5);
    r.Band<TqlrMasterData>("MasterData1", 0, 40)->SetRowCount(20);
    r.Band<TqlrPageFooter>("PageFooter1", 100, 25);
    ASSERT_TRUE(r.Run()) << r.Errors();
    ASSERT_EQ(r.pages->Pages.size(), 1u);
    // 20 rows of 40, the footer right below them, plus 15 mm of margins.
    EXPECT_EQ(Num(r.pages->Pages[0].Height), Num(800 + 25 + 15 * fr01cm));
    // The footer is the last object, placed at 800, straight under the 20th row, and not at its
    // design top of 100.
    EXPECT_EQ(Num(r.pages->Pages[0].Objects.back().T), "800");
}

TEST(EnginePages, ThreeColumnsRepeatTheColumnHeader)
{
    Rig r;
    r.page->SetColumns(3);
    r.Band<TqlrColumnHeader>("ColumnHeader1", 0, 20);
    r.Band<TqlrMasterData>("MasterData1", 40, 100)->SetRowCount(7);
    ASSERT_TRUE(r.Run()) << r.Errors();
    ExpectGolden(*r.pages, "three_columns.xml");
}

TEST(EnginePages, ReprintedHeaderNotOnThePageItsOwnBreakMade)
{
    Rig r;
    // Nine rows of 40 take 360, which leaves no room for Header2's 30 on the first page. Page 2
    // then holds the header and three rows of 100 (330), and a fourth row would need 430.
    r.Band<TqlrMasterData>("MasterData1", 0, 40)->SetRowCount(9);
    auto* header = r.Band<TqlrHeader>("Header2", 50, 30);
    header->ReprintOnNewPage = true;
    r.Band<TqlrMasterData>("MasterData2", 100, 100)->SetRowCount(5);
    ASSERT_TRUE(r.Run()) << r.Errors();
    // Page 2 starts with the header once (its own break), then 3 rows;
    // page 3 repeats it above the last two rows.
    EXPECT_EQ(r.pages->Order(),
              "MasterData1 MasterData1 MasterData1 MasterData1 MasterData1 MasterData1 MasterData1 MasterData1 "
              "MasterData1|Header2 MasterData2 MasterData2 MasterData2|Header2 MasterData2 MasterData2");
}

TEST(EnginePages, DoublePassGivesTotalPagesOfTheFirstPass)
{
    // The memo keeps the macro for drawing; expressions read the count.
    for (bool doublePass : {false, true}) {
        Rig r;
        r.report.EngineOptions()->DoublePass = doublePass;
        r.Band<TqlrMasterData>("MasterData1", 0, 100)->SetRowCount(5);
        auto* footer = r.Band<TqlrPageFooter>("PageFooter1", 200, 20);
        r.Memo(footer, "PageNo", "[Page#] / [TotalPages#]");
        std::string seen;
        r.report.OnBeforePrint = [&](TqlrReportComponent* c) {
            // seen records TotalPages# each time the footer prints. In one pass it reads 0 on both
            // pages. With DoublePass the first pass reads 0 0 and the second pass 2 2.
            if (c == footer) seen += rtl::VarToStr(r.report.Calc("TotalPages#")) + " ";
        };
        ASSERT_TRUE(r.Run()) << r.Errors();
        EXPECT_EQ(r.pages->AllTexts("PageNo"), "1 / [TotalPages#] 2 / [TotalPages#]");
        EXPECT_EQ(seen, doublePass ? "0 0 2 2 " : "0 0 ");
        // In both modes the store sees one pass and two pages, so the extra pass leaves no
        // prepared pages behind.
        EXPECT_EQ(r.pages->Passes, 1);
        EXPECT_EQ(r.pages->Pages.size(), 2u);
    }
}

// --- band structure ---------------------------------------------------------------------------

TEST(EngineStructure, ErrorsStopTheRunAndAreListedOnce)
{
    struct Case {
        const char* what;
        std::function<void(Rig&)> build;
        const char* error;
    };
    const Case cases[] = {
        {"footer without header",
         [](Rig& r) {
             r.Band<TqlrMasterData>("MasterData1", 0, 20)->SetRowCount(1);
             r.Band<TqlrGroupFooter>("GroupFooter1", 40, 20);
         },
         "No group header for GroupFooter1"},
        {"header after its data band",
         [](Rig& r) {
             r.Band<TqlrMasterData>("MasterData1", 0, 20)->SetRowCount(1);
             r.Band<TqlrFooter>("Footer1", 40, 20);
             // The header comes after its data band and a footer, so it has no data band below it
             // to join.
             r.Band<TqlrHeader>("Header1", 80, 20);
         },
         "Unconnected header/footer Header1"},
        {"sub-detail right under a master",
         [](Rig& r) {
             r.Band<TqlrMasterData>("MasterData1", 0, 20)->SetRowCount(1);
             // A sub-detail placed right under a master, with no detail band in between.
             r.Band<TqlrSubdetailData>("SubdetailData1", 40, 20)->SetRowCount(1);
         },
         "Incorrect band position: SubdetailData1"},
        {"group without data band",
         [](Rig& r) { r.Band<TqlrGroupHeader>("GroupHeader1", 0, 20); },
         "No data band for the group GroupHeader1"},
    };
    // Each case builds a fresh rig. PrepareReport fails with exactly one error, whose text ends in
    // a newline, and no page is made.
    for (const Case& c : cases) {
        Rig r;
        c.build(r);
        EXPECT_FALSE(r.report.PrepareReport()) << c.what;
        EXPECT_EQ(r.report.Errors()->Count(), 1) << c.what << ": " << r.Errors();
        EXPECT_EQ(r.Errors(), std::string(c.error) + "\n") << c.what;
        EXPECT_EQ(r.pages->GetCount(), 0) << c.what;
    }
}

TEST(EngineStructure, MasterDetailTreeAndDataSetConflicts)
{
    Rig r;
    auto* master = r.Band<TqlrMasterData>("MasterData1", 0, 20);
    master->SetRowCount(2);
    auto* header = r.Band<TqlrHeader>("Header2", 30, 20);
    auto* detail = r.Band<TqlrDetailData>("DetailData1", 60, 20);
    detail->SetRowCount(1);
    auto* footer = r.Band<TqlrFooter>("Footer2", 90, 20);
    auto* sub = r.Band<TqlrSubdetailData>("SubdetailData1", 120, 20);
    sub->SetRowCount(1);
    // Initialize builds the band tree without running it. The page lists only the master. The
    // detail hangs under the master and the sub-detail under the detail, and Header2 and Footer2
    // attach to the detail band they surround.
    ASSERT_TRUE(r.engine->Initialize()) << r.Errors();
    EXPECT_EQ(r.engine->PageSubBands(r.page), std::vector<TqlrBand*>{master});
    EXPECT_EQ(master->SubBands, std::vector<TqlrBand*>{detail});
    EXPECT_EQ(detail->SubBands, std::vector<TqlrBand*>{sub});
    EXPECT_EQ(detail->Header, header);
    EXPECT_EQ(detail->Footer, footer);
    // Finalize ends the first Initialize before the tree is built again with the data sets set
    // below.
    r.engine->Finalize();

    TqlrUserDataSet* ds = r.Data("Data", 3);
    // Setting the same data set on the report and on a band is refused at Initialize, with one
    // error line.
    r.report.SetDataSet(ds);
    master->SetDataSet(ds);
    EXPECT_FALSE(r.engine->Initialize());
    EXPECT_EQ(r.Errors(), "Cannot use the same dataset for Report.DataSet and Band.DataSet\n");
    r.engine->Finalize();
}

// --- data runs --------------------------------------------------------------------------------

TEST(EngineData, RowCountLimitsTheRows)
{
    Rig r;
    auto* band = r.Band<TqlrMasterData>("MasterData1", 0, 20);
    // The data set has 100 rows, but RowCount 5 stops the band after five. [Line] counts them 1 to
    // 5.
    band->SetDataSet(r.Data("Data", 100));
    band->SetRowCount(5);
    r.Memo(band, "Memo1", "[Line]");
    ASSERT_TRUE(r.Run()) << r.Errors();
    EXPECT_EQ(r.pages->AllTexts(), "1 2 3 4 5");
}

TEST(EngineData, MasterWithEmptyDetail)
{
    for (bool printIfEmpty : {false, true}) {
        Rig r;
        TqlrUserDataSet* masterData = r.Data("M", 3, [](int row, const std::string&) { return rtl::Variant(row + 1); });
        const int details[] = {2, 0, 1};
        TqlrUserDataSet* detailData = r.Data("D", 0, [](int row, const std::string&) { return rtl::Variant(row + 1); });
        // The detail set ends only through OnCheckEOF, which reads the master's current row to
        // give 2, 0 and 1 detail rows.
        detailData->SetRangeEnd(TqlrRangeEnd::reLast);
        detailData->OnCheckEOF = [&, masterData](TqlrDataSet* ds, bool& eof) {
            eof = ds->RecNo() >= details[masterData->RecNo()];
        };
        auto* master = r.Band<TqlrMasterData>("MasterData1", 0, 20);
        master->SetDataSet(masterData);
        master->PrintIfDetailEmpty = printIfEmpty;
        // Both memos read field "n". The data callbacks ignore the field name, so each memo shows
        // its zero-based row plus one.
        auto* m = r.Memo(master, "M", "");
        m->SetDataSet(masterData);
        m->SetDataField("n");
        auto* detail = r.Band<TqlrDetailData>("DetailData1", 40, 20);
        detail->SetDataSet(detailData);
        auto* d = r.Memo(detail, "D", "");
        d->SetDataSet(detailData);
        d->SetDataField("n");
        ASSERT_TRUE(r.Run()) << r.Errors();
        // The sequence is master 1, details 1 and 2, master 2, master 3, detail 1. Without
        // PrintIfDetailEmpty, master 2 with no details is left out entirely.
        EXPECT_EQ(r.pages->AllTexts(), printIfEmpty ? "1 1 2 2 3 1" : "1 1 2 3 1");
    }
}

namespace {

// Rows of (outer, inner, value) for group tests.
struct GroupRig : Rig {
    std::vector<std::tuple<std::string, std::string, rtl::Variant>> rows;
    TqlrUserDataSet* ds = nullptr;
    TqlrMasterData* data = nullptr;
    TqlrGroupHeader* outer = nullptr;
    TqlrGroupHeader* inner = nullptr;
    TqlrGroupFooter* innerFooter = nullptr;
    TqlrGroupFooter* outerFooter = nullptr;

    // Builds GH1 on A, GH2 on B, the data band, then GF2 and GF1. With twoLevels false, only the
    // outer header and footer are made.
    explicit GroupRig(std::vector<std::tuple<std::string, std::string, rtl::Variant>> data_, bool twoLevels = true)
        : rows(std::move(data_))
    {
        // Field A and field B give the tuple's strings, and any other field gives its value.
        ds = Data("Data", static_cast<int>(rows.size()), [this](int row, const std::string& f) {
            auto& [a, b, v] = rows[static_cast<std::size_t>(row)];
            return f == "A" ? rtl::Variant(a) : f == "B" ? rtl::Variant(b) : v;
        });
        report.OnGetValue = [this](const std::string& name, rtl::Variant& v) {
            if (name == "A" || name == "B" || name == "V") v = ds->Value(name);
        };
        outer = Band<TqlrGroupHeader>("GH1", 0, 20);
        outer->Condition = "A";
        // Headers print "<[A]>" and footers "</[A]>", so the output reads like nested tags and a
        // wrong break shows as a mismatched pair.
        Memo(outer, "GH1Text", "<[A]>");
        if (twoLevels) {
            inner = Band<TqlrGroupHeader>("GH2", 30, 20);
            inner->Condition = "B";
            Memo(inner, "GH2Text", "<[B]>");
        }
        data = Band<TqlrMasterData>("MasterData1", 60, 20);
        data->SetDataSet(ds);
        Memo(data, "Row", "[Line]");
        if (twoLevels) {
            innerFooter = Band<TqlrGroupFooter>("GF2", 90, 20);
            Memo(innerFooter, "GF2Text", "</[B]>");
        }
        outerFooter = Band<TqlrGroupFooter>("GF1", 120, 20);
        Memo(outerFooter, "GF1Text", "</[A]>");
    }
};

} // namespace

TEST(EngineData, TwoLevelGroupsBreakAndRestartLine)
{
    GroupRig r({{"a", "x", 1}, {"a", "x", 2}, {"a", "y", 3}, {"b", "y", 4}});
    ASSERT_TRUE(r.Run()) << r.Errors();
    // The inner level alone breaks between rows 2 and 3; both break before
    // row 4 although B stays "y".  Footers see their group's last row.
    EXPECT_EQ(r.pages->AllTexts(), "<a> <x> 1 2 </x> <y> 1 </y> </a> <b> <y> 1 </y> </b>");
}

TEST(EngineData, HideIfSingleDataRecordAndFooterAfterEach)
{
    GroupRig r({{"a", "", 1}, {"b", "", 2}, {"b", "", 3}}, false);
    // Group a has one row and gets no footer, while group b has two and gets "</b>". [Line] starts
    // again at 1 in each group.
    r.outerFooter->HideIfSingleDataRecord = true;
    ASSERT_TRUE(r.Run()) << r.Errors();
    EXPECT_EQ(r.pages->AllTexts(), "<a> 1 <b> 1 2 </b>");

    for (bool afterEach : {false, true}) {
        Rig f;
        auto* band = f.Band<TqlrMasterData>("MasterData1", 0, 20);
        band->SetRowCount(3);
        // With FooterAfterEach the footer follows every row, not just the last.
        band->FooterAfterEach = afterEach;
        f.Memo(band, "Row", "[Line]");
        f.Memo(f.Band<TqlrFooter>("Footer1", 40, 20), "Foot", "F");
        ASSERT_TRUE(f.Run()) << f.Errors();
        EXPECT_EQ(f.pages->AllTexts(), afterEach ? "1 F 2 F 3 F" : "1 2 3 F");
    }
}

TEST(EngineData, CollapsedDrillDownHidesRowsAndFooter)
{
    for (bool showFooter : {false, true}) {
        GroupRig r({{"a", "", 1}, {"a", "", 2}, {"b", "", 3}}, false);
        // A collapsed drill-down group prints only its header. ShowFooterIfDrillDown adds its
        // footer, but the rows still stay hidden.
        r.outer->DrillDown = true;
        r.outer->ShowFooterIfDrillDown = showFooter;
        ASSERT_TRUE(r.Run()) << r.Errors();
        EXPECT_EQ(r.pages->AllTexts(), showFooter ? "<a> </a> <b> </b>" : "<a> <b>");
    }
    // A group the user opened shows its rows.
    GroupRig r({{"a", "", 1}, {"a", "", 2}, {"b", "", 3}}, false);
    r.outer->DrillDown = true;
    // The key GH1.2 opens group b, the second group of GH1. Its row and footer print, while group
    // a stays closed without a footer.
    r.report.DrillState()->Add("GH1.2");
    ASSERT_TRUE(r.Run()) << r.Errors();
    EXPECT_EQ(r.pages->AllTexts(), "<a> <b> 1 </b>");
}

// --- band output ------------------------------------------------------------------------------

namespace {

// Measures, with a throwaway memo 200 wide, the height a text needs. Expected positions then
// follow the font's metrics rather than fixed numbers.
long double TextHeight(const std::string& text)
{
    TqlrMemoView probe(nullptr);
    probe.SetBounds(0, 0, 200, 10);
    probe.SetText(text);
    return probe.CalcHeight();
}

// The heights of one memo's appearances, in output order.
std::string MemoHeights(const RecordingPages& pages, const std::string& memo)
{
    // For each recorded band, finds the memo's first tag in the band's Children XML and reads its
    // t and h attributes. The result is one "top/height" pair per band, separated by spaces.
    std::string s;
    for (const Page& p : pages.Pages)
        for (const Rec& r : p.Objects) {
            std::size_t at = r.Children.find("<" + memo + " ");
            if (at == std::string::npos) continue;
            // The search for t and h starts at the memo's own tag, so attributes of earlier memos
            // in the same band are not picked up.
            std::size_t t = r.Children.find("t=\"", at) + 3;
            std::size_t h = r.Children.find("h=\"", at) + 3;
            s += (s.empty() ? "" : " ") + r.Children.substr(t, r.Children.find('"', t) - t) + "/" +
                 r.Children.substr(h, r.Children.find('"', h) - h);
        }
    return s;
}

} // namespace

TEST(EngineOutput, StretchShiftsObjectsBelowByTheirMode)
{
    const long double one = TextHeight("a"), three = TextHeight("a\r\nb\r\nc");
    ASSERT_GT(three, 2 * one);
    Rig r;
    auto* band = r.Band<TqlrMasterData>("MasterData1", 0, 100);
    band->SetRowCount(1);
    band->Stretched = true;
    // Grow starts one line high at 0 and grows to three lines. Moves starts at one and shifts down
    // to three. Stays has smDontShift and keeps its top at one.
    r.Memo(band, "Grow", "a\r\nb\r\nc", 0, one)->SetStretchMode(TqlrStretchMode::smActualHeight);
    r.Memo(band, "Moves", "m", one, 20);
    r.Memo(band, "Stays", "s", one, 20, 0, 100)->SetShiftMode(TqlrShiftMode::smDontShift);
    ASSERT_TRUE(r.Run()) << r.Errors();
    EXPECT_EQ(MemoHeights(*r.pages, "Grow"), "0/" + Num(three));
    EXPECT_EQ(MemoHeights(*r.pages, "Moves"), Num(three) + "/20");
    EXPECT_EQ(MemoHeights(*r.pages, "Stays"), Num(one) + "/20");
    // The stretched band ends at its lowest object.
    EXPECT_EQ(Num(r.pages->Pages[0].Objects[0].H), Num(three + 20));
}

// Memo1 ends at 5 + 30 = 35, so each row is 35 high rather than its design 100, and the second row
// starts at 35.
TEST(EngineOutput, StretchedBandShrinksToItsObjects)
{
    Rig r;
    auto* band = r.Band<TqlrMasterData>("MasterData1", 0, 100);
    band->SetRowCount(2);
    band->Stretched = true;
    r.Memo(band, "Memo1", "x", 5, 30);
    ASSERT_TRUE(r.Run()) << r.Errors();
    EXPECT_EQ(r.pages->Xml(),
              "<pages>\n  <page n=\"0\">\n"
              "    <MasterData1 l=\"0\" t=\"0\" h=\"35\"><Memo1 t=\"5\" h=\"30\">x</Memo1></MasterData1>\n"
              "    <MasterData1 l=\"0\" t=\"35\" h=\"35\"><Memo1 t=\"5\" h=\"30\">x</Memo1></MasterData1>\n"
              "  </page>\n</pages>\n");
}

TEST(EngineOutput, BandHigherThanThePageIsSplitWithoutAllowSplit)
{
    Rig r;
    r.Band<TqlrMasterData>("MasterData1", 0, 300)->SetRowCount(1);
    auto* big = r.Band<TqlrMasterData>("MasterData2", 400, 500);
    big->SetRowCount(1);
    r.Memo(big, "Top", "top", 0, 20);
    // Bottom is designed at 420. On the second page it moves up by what the first page held
    // (377.953 - 300), so it lands near 342.05.
    r.Memo(big, "Bottom", "bottom", 420, 20);
    ASSERT_TRUE(r.Run()) << r.Errors();
    // Page 1 has 77.95 left: the top part goes there, the rest moves up by it.
    EXPECT_EQ(r.pages->Order(), "MasterData1 MasterData2|MasterData2");
    EXPECT_EQ(MemoHeights(*r.pages, "Top"), "0/20");
    EXPECT_EQ(MemoHeights(*r.pages, "Bottom"), Num(420 - (377.953L - 300)) + "/20");
}

TEST(EngineOutput, SplitMemoContinuesAndPictureMovesWhole)
{
    std::string text;
    for (int i = 1; i <= 40; ++i) text += (i > 1 ? "\r\n" : "") + std::string("line ") + std::to_string(i);
    Rig r;
    auto* band = r.Band<TqlrMasterData>("MasterData1", 0, 100);
    band->SetRowCount(1);
    band->AllowSplit = true;
    band->Stretched = true;
    // 40 lines in a memo one line high, so the band must split. The picture sits lower in the
    // band, at 300 to 400.
    r.Memo(band, "Long", text, 0, 20)->SetStretchMode(TqlrStretchMode::smActualHeight);
    auto* picture = new TqlrPictureView(band);
    picture->SetName("Picture1");
    picture->SetBounds(250, 300, 40, 100);
    ASSERT_TRUE(r.Run()) << r.Errors();
    ASSERT_GE(r.pages->Pages.size(), 2u);
    // Every line once, in order, across the pages.
    std::string joined = r.pages->AllTexts("Long");
    std::string expected = text;
    for (char& c : expected)
        if (c == '\r') c = ' ';
    expected.erase(std::remove(expected.begin(), expected.end(), '\n'), expected.end());
    std::string got = joined;
    got.erase(std::remove(got.begin(), got.end(), '\r'), got.end());
    for (char& c : got)
        if (c == '\n') c = ' ';
    EXPECT_EQ(got, expected);
    // The picture did not fit at 300..400 and starts the second page.
    EXPECT_EQ(r.pages->Pages[0].Objects[0].Children.find("Picture1"), std::string::npos);
    EXPECT_NE(r.pages->Pages[1].Objects[0].Children.find("<Picture1 t=\"0\" h=\"100\"/>"), std::string::npos);
}

TEST(EngineOutput, LongMarkedUpMemoSplitsOverManyPagesKeepingItsMarkup)
{
    // 200 lines, bold from the first: every part after the first reopens
    // the bold run, and the lines come out once each, in order, with each
    // page filled (the memo's parts are as high as the page allows).
    std::string text = "<b>";
    for (int i = 1; i <= 200; ++i) text += (i > 1 ? "\r\n" : "") + std::string("line ") + std::to_string(i);
    Rig r;
    auto* band = r.Band<TqlrMasterData>("MasterData1", 0, 20);
    band->SetRowCount(1);
    band->AllowSplit = true;
    band->Stretched = true;
    auto* memo = r.Memo(band, "Long", text, 0, 20);
    memo->SetStretchMode(TqlrStretchMode::smActualHeight);
    memo->SetAllowHTMLTags(true);
    ASSERT_TRUE(r.Run()) << r.Errors();
    ASSERT_GE(r.pages->Pages.size(), 5u);
    std::vector<std::string> parts;
    for (auto& [name, t] : r.pages->Texts)
        if (name == "Long") parts.push_back(t);
    ASSERT_EQ(parts.size(), r.pages->Pages.size());
    std::string lines;
    std::size_t linesOnFirst = 0;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        std::string part = parts[i];
        // Parts after the first begin with a font colour tag and then <b>. That prefix is removed
        // before the lines are counted.
        const std::string open = i == 0 ? "<b>" : "<font color=\"#000000\"><b>";
        ASSERT_EQ(part.compare(0, open.size(), open), 0) << "part " << i << ": " << part.substr(0, 40);
        part.erase(0, open.size());
        // The line count is the newlines plus one. Every middle part must hold as many lines as
        // the first, that is a full page, while the last part may hold fewer.
        const std::size_t n = static_cast<std::size_t>(std::count(part.begin(), part.end(), '\n')) + 1;
        if (i == 0) linesOnFirst = n;
        else if (i + 1 < parts.size()) { EXPECT_EQ(n, linesOnFirst) << "part " << i; }
        // Joining the parts with line breaks and putting back the first <b> must give the source
        // text unchanged.
        lines += (i ? "\r\n" : "") + part;
    }
    EXPECT_EQ("<b>" + lines, text);
}

TEST(EngineOutput, TwoSubreportsContinueBelowTheLonger)
{
    Rig r;
    auto* band = r.Band<TqlrMasterData>("MasterData1", 0, 20);
    band->SetRowCount(1);
    TqlrReportPage* left = r.AddPage("Page2");
    TqlrReportPage* right = r.AddPage("Page3");
    r.Band<TqlrMasterData>("Left", 0, 100, left)->SetRowCount(2);
    r.Band<TqlrMasterData>("Right", 0, 100, right)->SetRowCount(1);
    auto* s1 = new TqlrSubreport(band);
    s1->SetName("Subreport1");
    s1->SetBounds(0, 0, 100, 20);
    s1->SetPage(left);
    auto* s2 = new TqlrSubreport(band);
    s2->SetName("Subreport2");
    s2->SetBounds(150, 0, 100, 20);
    s2->SetPage(right);
    r.Band<TqlrMasterData>("After", 100, 20)->SetRowCount(1);
    ASSERT_TRUE(r.Run()) << r.Errors();
    // Both sub-reports print in the same band, and After must start below the taller one, Left
    // with its two rows of 100 (see the golden file).
    EXPECT_EQ(r.pages->Xml(), ReadGolden("two_subreports.xml"));
}

TEST(EngineOutput, KeptBlockMovesWholeUnlessTallerThanThePage)
{
    {
        Rig r;
        auto* master = r.Band<TqlrMasterData>("M", 0, 100);
        master->SetRowCount(3);
        master->KeepTogether = true;
        // One block is M of 100 plus two D of 50, 200 in all, and a page holds about 377.95.
        r.Band<TqlrDetailData>("D", 150, 50)->SetRowCount(2);
        ASSERT_TRUE(r.Run()) << r.Errors();
        // Row 2 would be cut after its first detail: it moves whole.
        EXPECT_EQ(r.pages->Order(), "M D D|M D D|M D D");
        // On page 2 the moved block's first detail sits at 100, right under its master at 0.
        EXPECT_EQ(Num(r.pages->Pages[1].Objects[1].T), "100");
    }
    {
        Rig r;
        auto* master = r.Band<TqlrMasterData>("M", 0, 200);
        master->SetRowCount(2);
        master->KeepTogether = true;
        r.Band<TqlrDetailData>("D", 250, 100)->SetRowCount(2);
        ASSERT_TRUE(r.Run()) << r.Errors();
        // Row 2 starts at 100 on page 2; at its break the block already
        // needs 400 pixels, more than a page: it is not moved.
        EXPECT_EQ(r.pages->Order(), "M D|D M|D D");
    }
}

TEST(EngineOutput, CancelFromProgressStopsAfterTheCurrentRow)
{
    Rig r;
    r.Band<TqlrMasterData>("MasterData1", 0, 100)->SetRowCount(20);
    // Rows are 100 high, three to a page. Terminating when page 2 is reported lets the row already
    // under way finish and prints no more. The run then reports failure and the engine is no
    // longer running.
    r.report.OnProgress = [](TqlrReport* report, TqlrProgressType, int page) {
        if (page == 2) report->SetTerminated(true);
    };
    EXPECT_FALSE(r.Run());
    EXPECT_EQ(r.pages->Order(), "MasterData1 MasterData1 MasterData1|MasterData1");
    EXPECT_FALSE(r.engine->Running);
}

// --- aggregates -------------------------------------------------------------------------------

TEST(EngineAggregates, GroupSumRestartsAndRunningTotalGrows)
{
    // Group a sums 1 + 2 + 3 = 6 and b sums 10. The call with flag 2 keeps the running total over
    // both groups: 6, then 16.
    GroupRig r({{"a", "", 1}, {"a", "", 2}, {"a", "", 3}, {"b", "", 10}}, false);
    r.Memo(r.outerFooter, "Sum", "[SUM(Get('V'))]", 0, 18, 200, 50);
    r.Memo(r.outerFooter, "Running", "[SUM(Get('V'), MasterData1, 2)]", 0, 18, 250, 50);
    ASSERT_TRUE(r.Run()) << r.Errors();
    EXPECT_EQ(r.pages->AllTexts("Sum"), "6 10");
    EXPECT_EQ(r.pages->AllTexts("Running"), "6 16");
}

TEST(EngineAggregates, NullsInAvgMinAndCount)
{
    struct Case {
        const char* call;
        std::vector<rtl::Variant> values;
        const char* expected;
    };
    const rtl::Variant null = rtl::Variant::Null();
    // AVG skips the null: (2 + 4) / 2 = 3. COUNT counts rows, nulls included, for 3. MIN and MAX
    // skip the null. A SUM of nulls alone gives 0, not an empty text.
    const Case cases[] = {
        {"[AVG(Get('V'))]", {2, null, 4}, "3"},
        {"[COUNT(MasterData1)]", {2, null, 4}, "3"},
        {"[MIN(Get('V'))]", {5, 3, null, 7}, "3"},
        {"[MAX(Get('V'))]", {5, 3, null, 7}, "7"},
        {"[SUM(Get('V'))]", {null, null}, "0"},
    };
    for (const Case& c : cases) {
        Rig r;
        TqlrUserDataSet* ds = r.Data("Data", static_cast<int>(c.values.size()),
                                     [&](int row, const std::string&) { return c.values[static_cast<std::size_t>(row)]; });
        r.report.OnGetValue = [ds](const std::string& name, rtl::Variant& v) {
            if (name == "V") v = ds->Value(name);
        };
        auto* band = r.Band<TqlrMasterData>("MasterData1", 0, 20);
        band->SetDataSet(ds);
        r.Memo(r.Band<TqlrFooter>("Footer1", 40, 20), "Result", c.call);
        ASSERT_TRUE(r.Run()) << c.call << r.Errors();
        EXPECT_EQ(r.pages->AllTexts("Result"), c.expected) << c.call;
    }
}

TEST(EngineAggregates, OwnBandCallFindsNothingAndInvisibleRowsCountWithFlag1)
{
    GroupRig r({{"a", "", 1}, {"a", "", 2}, {"b", "", 3}}, false);
    r.Memo(r.data, "Own", "<[SUM(Get('V'))]>", 0, 18, 200, 50);
    // With the group collapsed, no row is visible, so the plain SUM gives 0. Flag 1 counts the
    // hidden rows too: a gives 1 + 2 = 3 and b gives 3.
    r.outer->DrillDown = true;
    r.outer->ShowFooterIfDrillDown = true;
    r.Memo(r.outerFooter, "Visible", "[SUM(Get('V'))]", 0, 18, 200, 50);
    r.Memo(r.outerFooter, "All", "[SUM(Get('V'), MasterData1, 1)]", 0, 18, 250, 50);
    ASSERT_TRUE(r.Run()) << r.Errors();
    EXPECT_EQ(r.pages->AllTexts("Visible"), "0 0");
    EXPECT_EQ(r.pages->AllTexts("All"), "3 3");
    // Only the two footer calls are registered as aggregates; the call inside the band it would
    // sum is not.
    EXPECT_EQ(r.engine->Aggregates()->Count(), 2);

    Rig own;
    own.report.OnGetValue = [](const std::string& name, rtl::Variant& v) {
        if (name == "V") v = rtl::Variant(5);
    };
    auto* band = own.Band<TqlrMasterData>("MasterData1", 0, 20);
    band->SetRowCount(2);
    own.Memo(band, "Own", "<[SUM(Get('V'))]>");
    ASSERT_TRUE(own.Run()) << own.Errors();
    // A SUM placed in its own band gives an empty text, not 5 or 10.
    EXPECT_EQ(own.pages->AllTexts("Own"), "<> <>");
}

TEST(EngineAggregates, KeptRowCountsOnThePageItMovesTo)
{
    Rig r;
    TqlrUserDataSet* ds = r.Data("Data", 3, [](int row, const std::string&) { return rtl::Variant(row + 1); });
    r.report.OnGetValue = [ds](const std::string& name, rtl::Variant& v) {
        if (name == "V") v = ds->Value(name);
    };
    auto* master = r.Band<TqlrMasterData>("M", 0, 100);
    master->SetDataSet(ds);
    master->KeepTogether = true;
    r.Band<TqlrDetailData>("D", 150, 50)->SetRowCount(2);
    r.Memo(r.Band<TqlrPageFooter>("PageFooter1", 300, 20), "Total", "[SUM(Get('V'))]");
    ASSERT_TRUE(r.Run()) << r.Errors();
    // Each block of M and two Ds takes 200, and the page footer's 20 also needs room, so every
    // block after the first starts a new page.
    EXPECT_EQ(r.pages->Order(), "M D D PageFooter1|M D D PageFooter1|M D D PageFooter1");
    // Each page footer sums only its own row: 1, 2, 3. A row started on one page and moved whole
    // to the next counts only on the page it moved to.
    EXPECT_EQ(r.pages->AllTexts("Total"), "1 2 3");
}

// --- through the prepared pages -----------------------------------------------------------------

namespace {

// A rig whose report keeps its own prepared pages (the store of the program).
struct StoreRig : Rig {
    TqlrPreviewPages* store = nullptr;
    StoreRig()
    {
        report.SetPreviewPages(std::make_unique<TqlrPreviewPages>(&report));
        store = dynamic_cast<TqlrPreviewPages*>(report.PreviewPages());
        pages = nullptr;
    }
    // The previewpages element of the prepared report, one element a line.
    std::string PagesXml()
    {
        // Saves the store, keeps only the previewpages element, and starts a new line wherever two
        // tags meet, so differences from the golden file show one element per line.
        rtl::TMemoryStream stream;
        store->SaveToStream(stream);
        std::string s(reinterpret_cast<const char*>(stream.Memory()), static_cast<std::size_t>(stream.Size()));
        std::size_t a = s.find("<previewpages>"), b = s.find("</previewpages>");
        // If either tag is missing, the whole saved text is returned, and it will not match the
        // golden file.
        if (a == std::string::npos || b == std::string::npos) return s;
        // Adding 15, the length of "</previewpages>", keeps the closing tag in the result.
        s = s.substr(a, b - a + 15);
        std::string out;
        for (char c : s) {
            if (c == '<' && !out.empty() && out.back() == '>') out += '\n';
            out += c;
        }
        return out + "\n";
    }
};

} // namespace

TEST(EngineStore, TitleHeaderAndFooterAsPreparedPages)
{
    StoreRig r;
    r.page->TitleBeforeHeader = false;
    r.Memo(r.Band<TqlrReportTitle>("ReportTitle1", 0, 30), "Title", "Title");
    r.Band<TqlrPageHeader>("PageHeader1", 40, 20);
    auto* data = r.Band<TqlrMasterData>("MasterData1", 80, 40);
    data->SetRowCount(9);
    r.Memo(data, "Row", "Row [Line]");
    auto* footer = r.Band<TqlrPageFooter>("PageFooter1", 200, 20);
    footer->PrintOnFirstPage = false;
    r.Memo(footer, "PageNo", "[Page#]");
    ASSERT_TRUE(r.Run()) << r.Errors();
    EXPECT_EQ(r.PagesXml(), ReadGolden("store_title_header_footer.xml"));
}

namespace {

// A prepared page drawn by the store at scale 1 on a white bitmap.
void DrawPrepared(TqlrPreviewPages* store, int index, gui::TBitmap& bmp)
{
    // The bitmap is filled white first, so HasInk sees only what the page drew.
    bmp.Canvas()->Brush()->SetColor(gui::clWhite);
    bmp.Canvas()->FillRect(gui::TRect(0, 0, bmp.Width(), bmp.Height()));
    store->DrawPage(index, bmp.Canvas(), 1, 1, 0, 0);
}

// Reports whether any pixel in the rows from top up to, but not including, bottom, across the
// whole width, is other than white.
bool HasInk(gui::TBitmap& bmp, int top, int bottom)
{
    for (int y = top; y < bottom; ++y)
        for (int x = 0; x < bmp.Width(); ++x)
            if (bmp.Canvas()->Pixels(x, y) != gui::clWhite) return true;
    return false;
}

} // namespace

TEST(EngineStore, LocationTableShapedReportOverThreePages)
{
    // Title, a one-row master band, a page footer with page numbers, a
    // summary, memos in Arial and Symbol, lines, and a null band that a
    // stand-in for the cross-tab fills from OnAfterPrint of the master row.
    StoreRig r;
    r.page->SetPaperSize(9);
    for (auto set : {&TqlrReportPage::SetLeftMargin, &TqlrReportPage::SetRightMargin, &TqlrReportPage::SetTopMargin,
                     &TqlrReportPage::SetBottomMargin})
        (r.page->*set)(10);
    auto* title = r.Band<TqlrReportTitle>("ReportTitle1", 0, 50);
    auto* heading = r.Memo(title, "Heading", "Eclipses seen from [Place]", 0, 30, 0, 500);
    heading->Font()->SetName("Arial");
    heading->Font()->SetSize(16);
    auto* symbol = r.Memo(title, "Greek", "a b d D", 30, 20, 0, 200);
    symbol->Font()->SetName("Symbol");
    auto* master = r.Band<TqlrMasterData>("MasterData1", 80, 30);
    master->SetRowCount(1);
    r.Memo(master, "Where", "Latitude 51.5, longitude -0.1", 0, 20, 0, 400)->Font()->SetName("Arial");
    auto* line = new TqlrLineView(master);
    line->SetName("Line1");
    line->SetBounds(0, 25, 700, 0);
    // The engine does not show this null band on its own. It is output only through ShowBand in
    // the handler below, once per row.
    auto* rows = r.Band<TqlrNullBand>("CrossRows", 200, 20);
    std::vector<TqlrMemoView*> cells;
    for (int c = 0; c < 4; ++c) {
        auto* m = r.Memo(rows, "Cell" + std::to_string(c), "", 0, 20, c * 170, 170);
        m->Font()->SetName("Arial");
        m->Frame()->SetTyp(TqlrFrameTypes{TqlrFrameType::ftBottom});
        cells.push_back(m);
    }
    r.Memo(r.Band<TqlrPageFooter>("PageFooter1", 300, 20), "PageNo", "[Page#] / [TotalPages#]", 0, 20, 300, 100);
    r.Memo(r.Band<TqlrReportSummary>("ReportSummary1", 400, 30), "End", "120 eclipses", 0, 20, 0, 300);
    r.report.OnGetValue = [](const std::string& name, rtl::Variant& v) {
        if (name == "Place") v = rtl::Variant(std::string("London"));
    };
    // filling stops the handler from starting again while it is already showing rows.
    bool filling = false;
    r.report.OnAfterPrint = [&](TqlrReportComponent* c) {
        if (c != master || filling) return;
        filling = true;
        for (int row = 1; row <= 120; ++row) {
            // Before each row, a new page is started if less than a row's height is left. The band
            // is then moved to CurY and shown with the cell texts just set. 120 rows of 20 make
            // the three pages checked below.
            if (r.engine->FreeSpace() < rows->Height()) r.engine->NewPage();
            rows->SetTopDirect(r.engine->CurY);
            cells[0]->SetText(std::to_string(2000 + row));
            cells[1]->SetText(row % 2 ? "total" : "partial");
            cells[2]->SetText(std::to_string(row % 12 + 1) + ":00");
            cells[3]->SetText(std::to_string(row * 7 % 100) + "%");
            r.engine->ShowBand(rows);
        }
        filling = false;
    };
    ASSERT_TRUE(r.Run()) << r.Errors();
    ASSERT_EQ(r.store->GetCount(), 3);

    // When REPORT_TEST_PICTURES is set, each page is also written there as a PNG. When it is not
    // set, only the ink checks run.
    const std::string dir = std::getenv("REPORT_TEST_PICTURES") ? std::getenv("REPORT_TEST_PICTURES") : "";
    for (int i = 0; i < 3; ++i) {
        gui::TBitmap bmp(794, 1123);
        DrawPrepared(r.store, i, bmp);
        // Footer text near the bottom margin on every page.
        EXPECT_TRUE(HasInk(bmp, 1123 - 38 - 24, 1123 - 38)) << "page " << i;
        EXPECT_EQ(HasInk(bmp, 38, 80), true) << "page " << i;
        if (!dir.empty()) {
            gui::TPngImage png;
            png.Assign(&bmp);
            rtl::TFileStream f(dir + "/engine_location_table_" + std::to_string(i + 1) + ".png", rtl::fmCreate);
            png.SaveToStream(f);
        }
    }
    // The summary's text must be on the last of the three pages.
    TqlrReportPage* last = r.store->GetPage(2);
    bool summary = false;
    for (TqlrComponent* c : last->AllObjects())
        if (auto* m = dynamic_cast<TqlrMemoView*>(c); m && m->Text() == "120 eclipses") summary = true;
    EXPECT_TRUE(summary);
}

TEST(EngineData, MultiColumnRowsSideBySide)
{
    Rig r;
    auto* band = r.Band<TqlrMasterData>("MasterData1", 0, 40);
    band->SetRowCount(7);
    band->SetColumns(3);
    band->SetColumnWidth(100);
    r.Band<TqlrFooter>("Footer1", 60, 20);
    ASSERT_TRUE(r.Run()) << r.Errors();
    std::string places;
    for (const Rec& rec : r.pages->Pages[0].Objects) places += Num(rec.L) + "," + Num(rec.T) + " ";
    // Seven rows of 40 go into three columns 100 wide, filling each line of columns left to right:
    // row 7 lands at 0,80 and the footer at 0,120 below it.
    EXPECT_EQ(places, "0,0 100,0 200,0 0,40 100,40 200,40 0,80 0,120 ");
}

TEST(EngineData, StartNewPageSparesTheFirstRow)
{
    Rig r;
    r.Band<TqlrReportTitle>("ReportTitle1", 0, 20);
    auto* band = r.Band<TqlrMasterData>("MasterData1", 40, 40);
    band->SetRowCount(3);
    band->StartNewPage = true;
    ASSERT_TRUE(r.Run()) << r.Errors();
    // The first row stays below the title. Each later row starts its own page.
    EXPECT_EQ(r.pages->Order(), "ReportTitle1 MasterData1|MasterData1|MasterData1");
}

TEST(EngineStore, OutlineOfPagesRowsAndAMovedKeep)
{
    StoreRig r;
    r.page->OutlineText = "'Report'";
    auto* master = r.Band<TqlrMasterData>("M", 0, 100);
    master->SetRowCount(2);
    // The page's outline text is the quoted expression 'Report', and the row's is Line, which
    // gives 1 and 2.
    master->OutlineText = "Line";
    master->KeepTogether = true;
    r.Band<TqlrDetailData>("D", 150, 50)->SetRowCount(2);
    ASSERT_TRUE(r.Run()) << r.Errors();
    rtl::TMemoryStream stream;
    r.store->SaveToStream(stream);
    std::string s(reinterpret_cast<const char*>(stream.Memory()), static_cast<std::size_t>(stream.Size()));
    std::size_t a = s.find("<outline>"), b = s.find("</outline>");
    ASSERT_NE(a, std::string::npos);
    // Row 2 starts at 200 on page 1, is cut after its first detail and
    // pasted at the top of page 2: its node moves with it.
    EXPECT_EQ(s.substr(a, b - a + 10),
              "<outline><item text=\"Report\" page=\"0\" top=\"0\"><item text=\"1\" page=\"0\" top=\"0\"/>"
              "<item text=\"2\" page=\"1\" top=\"0\"/></item><item text=\"Report\" page=\"1\" top=\"0\"/></outline>");
}

TEST(EngineOutput, SubreportOnItsParentBecomesPartOfTheBand)
{
    Rig r;
    auto* band = r.Band<TqlrMasterData>("MasterData1", 0, 20);
    band->SetRowCount(2);
    band->Stretched = true;
    r.Memo(band, "Own", "row [Line]");
    TqlrReportPage* inner = r.AddPage("Page2");
    auto* items = r.Band<TqlrMasterData>("Items", 0, 20, inner);
    items->SetRowCount(3);
    r.Memo(items, "Item", "item", 0, 18, 10, 100);
    auto* sub = new TqlrSubreport(band);
    sub->SetName("Subreport1");
    sub->SetBounds(50, 20, 100, 20);
    sub->SetPage(inner);
    sub->PrintOnParent = true;
    // Printed on its parent, the sub-report's three items join the band's own children, at 20, 40
    // and 60, each 18 high.
    ASSERT_TRUE(r.Run()) << r.Errors();
    // Each row holds its three items below its own text and grows to them.
    EXPECT_EQ(r.pages->Order(), "MasterData1 MasterData1");
    EXPECT_EQ(r.pages->Pages[0].Objects[0].Children,
              "<Own t=\"0\" h=\"18\">row 1</Own><Subreport1 t=\"20\" h=\"20\"/>"
              "< t=\"20\" h=\"18\">item</>< t=\"40\" h=\"18\">item</>< t=\"60\" h=\"18\">item</>");
    // The first row grows to the last item's bottom, 60 + 18 = 78, so the second row starts at 78.
    EXPECT_EQ(Num(r.pages->Pages[0].Objects[1].T), "78");
}

TEST(EngineOutput, VerticalBandCellsRunOnToTheNextPage)
{
    Rig r;
    auto* across = r.Band<TqlrMasterData>("Across", 0, 50);
    across->Vertical = true;
    across->SetBounds(100, 0, 50, 100);
    across->SetRowCount(8);
    auto* rows = r.Band<TqlrMasterData>("Rows", 0, 20);
    rows->SetRowCount(2);
    r.Memo(rows, "Cell", "[Line]", 0, 18, 100, 50);
    ASSERT_TRUE(r.Run()) << r.Errors();
    // Seven cells of 50 fit across 377.95 pixels; the eighth of each row
    // goes to the second page at the same height.
    ASSERT_EQ(r.pages->Pages.size(), 2u);
    // Counts the opening tags in a band's Children and skips closing ones, giving the number of
    // cells.
    auto count = [](const Rec& rec) {
        int n = 0;
        for (std::size_t at = rec.Children.find("<"); at != std::string::npos; at = rec.Children.find("<", at + 1))
            if (rec.Children.compare(at, 2, "</") != 0) ++n;
        return n;
    };
    ASSERT_EQ(r.pages->Pages[0].Objects.size(), 2u);
    ASSERT_EQ(r.pages->Pages[1].Objects.size(), 2u);
    EXPECT_EQ(count(r.pages->Pages[0].Objects[0]), 7);
    EXPECT_EQ(count(r.pages->Pages[1].Objects[0]), 1);
    // The second row sits at 20 on both pages, so a cell that runs on keeps its row's height.
    EXPECT_EQ(Num(r.pages->Pages[0].Objects[1].T), "20");
    EXPECT_EQ(Num(r.pages->Pages[1].Objects[1].T), "20");
    // A cell is evaluated while its vertical band prints: Line is the
    // column's number.
    EXPECT_EQ(r.pages->Pages[1].Objects[1].Children, "< t=\"0\" h=\"18\">8</>");
}

TEST(EnginePages, OverlayUnderOrOverThePage)
{
    for (bool onTop : {false, true}) {
        Rig r;
        r.Band<TqlrOverlay>("Overlay1", 0, 100)->PrintOnTop = onTop;
        r.Band<TqlrMasterData>("MasterData1", 120, 40)->SetRowCount(2);
        r.Band<TqlrPageFooter>("PageFooter1", 200, 20);
        ASSERT_TRUE(r.Run()) << r.Errors();
        EXPECT_EQ(r.pages->Order(), onTop ? "MasterData1 MasterData1 PageFooter1 Overlay1"
                                          : "Overlay1 MasterData1 MasterData1 PageFooter1");
        // The overlay takes no space: the first row starts at the top.
        for (const Rec& rec : r.pages->Pages[0].Objects) {
            // The loop stops at the first row. The overlay, when it comes first, must also be at
            // 0.
            if (rec.Name == "Overlay1") { EXPECT_EQ(Num(rec.T), "0"); }
            if (rec.Name == "MasterData1") {
                EXPECT_EQ(Num(rec.T), "0");
                break;
            }
        }
    }
}

TEST(EngineData, KeptHeaderMovesWithItsFirstRow)
{
    for (bool keep : {false, true}) {
        Rig r;
        r.Band<TqlrMasterData>("MasterData1", 0, 40)->SetRowCount(8);
        r.Band<TqlrHeader>("Header2", 50, 20);
        auto* band = r.Band<TqlrMasterData>("MasterData2", 80, 40);
        band->SetRowCount(2);
        // Eight rows of 40 take 320. The header's 20 would still fit, but the first row's 40 after
        // it would not. With KeepHeader, the header moves to the next page together with that row.
        band->KeepHeader = keep;
        ASSERT_TRUE(r.Run()) << r.Errors();
        const std::string first = "MasterData1 MasterData1 MasterData1 MasterData1 MasterData1 MasterData1 "
                                  "MasterData1 MasterData1";
        EXPECT_EQ(r.pages->Order(), keep ? first + "|Header2 MasterData2 MasterData2"
                                         : first + " Header2|MasterData2 MasterData2");
    }
}

TEST(EngineData, SuppressedValueShowsAgainOnTheNextPage)
{
    Rig r;
    auto* band = r.Band<TqlrMasterData>("MasterData1", 0, 100);
    band->SetRowCount(5);
    r.Memo(band, "Same", "x")->SetSuppressRepeated(true);
    ASSERT_TRUE(r.Run()) << r.Errors();
    EXPECT_EQ(r.pages->Order(), "MasterData1 MasterData1 MasterData1|MasterData1 MasterData1");
    // Five texts joined by spaces: "x", two empty texts, "x" at the top of page 2, then one more
    // empty text.
    EXPECT_EQ(r.pages->AllTexts(), "x   x ");
}

TEST(EngineStore, GroupRestartsLogicalPageNumbers)
{
    StoreRig r;
    // Ten rows of "a" and two of "b".
    TqlrUserDataSet* ds = r.Data("Data", 12, [](int row, const std::string&) {
        return rtl::Variant(std::string(row < 10 ? "a" : "b"));
    });
    r.report.OnGetValue = [ds](const std::string& name, rtl::Variant& v) {
        if (name == "A") v = ds->Value(name);
    };
    auto* group = r.Band<TqlrGroupHeader>("GroupHeader1", 0, 20);
    group->Condition = "A";
    group->StartNewPage = true;
    group->ResetPageNumbers = true;
    r.Band<TqlrMasterData>("MasterData1", 40, 40)->SetDataSet(ds);
    auto* pageNo = r.Memo(r.Band<TqlrPageFooter>("PageFooter1", 200, 20), "PageNo", "[Page]");
    std::string seen;
    r.report.OnAfterPrint = [&](TqlrReportComponent* c) {
        if (c == pageNo) seen += pageNo->Text() + " ";
    };
    ASSERT_TRUE(r.Run()) << r.Errors();
    EXPECT_EQ(r.store->GetCount(), 3);
    // Page 1 holds the header and eight rows of 40 (340), and the remaining two a rows fill page
    // 2. Group b starts a new page and resets the count, so the footer reads 1, 2, 1.
    EXPECT_EQ(seen, "1 2 1 ");
}

TEST(EngineAggregates, RowKeptWithItsFooterCountsOnceInTheNextColumn)
{
    // The last row moves to column 2 with the footer that did not fit; the
    // summary's count must not take it twice.
    Rig r;
    r.page->SetColumns(2);
    auto* band = r.Band<TqlrMasterData>("MasterData1", 0, 40);
    // Nine rows of 40 take 360, so the 40 of the footer does not fit below them. With KeepFooter,
    // the ninth row moves to column 2 with the footer.
    band->SetRowCount(9);
    band->KeepFooter = true;
    r.Band<TqlrFooter>("Footer1", 50, 40);
    r.Memo(r.Band<TqlrReportSummary>("ReportSummary1", 100, 20), "Count", "[COUNT(MasterData1)]");
    ASSERT_TRUE(r.Run()) << r.Errors();
    std::string places;
    for (const Rec& rec : r.pages->Pages[0].Objects)
        if (rec.Name != "MasterData1" || Num(rec.L) != "0") places += rec.Name + "@" + Num(rec.L) + "," + Num(rec.T) + " ";
    EXPECT_EQ(places, "MasterData1@188.98,0 Footer1@188.98,40 ReportSummary1@188.98,80 ");
    // The row moved with the footer is counted once, giving 9, not 10.
    EXPECT_EQ(r.pages->AllTexts("Count"), "9");
}

TEST(EngineOutput, ObjectBelowTwoGrownObjectsMovesByTheLargerGrowth)
{
    const long double one = TextHeight("a"), two = TextHeight("a\r\nb"), three = TextHeight("a\r\nb\r\nc");
    Rig r;
    auto* band = r.Band<TqlrMasterData>("MasterData1", 0, 100);
    band->SetRowCount(1);
    r.Memo(band, "Left", "a\r\nb", 0, one, 0, 100)->SetStretchMode(TqlrStretchMode::smActualHeight);
    // Left grows to two lines and Right to three. Below shifts by the larger growth, three minus
    // one.
    r.Memo(band, "Right", "a\r\nb\r\nc", 0, one, 100, 100)->SetStretchMode(TqlrStretchMode::smActualHeight);
    r.Memo(band, "Below", "b", one, 20, 0, 200);
    ASSERT_TRUE(r.Run()) << r.Errors();
    ASSERT_GT(three, two);
    EXPECT_EQ(MemoHeights(*r.pages, "Below"), Num(three) + "/20");
}

TEST(EngineOutput, GrownObjectMovesOnlyTheObjectsBelowItInEachLayout)
{
    // Each layout has one memo growing from one line to three; every other
    // memo is a line high and should end at its top plus `moves` times the
    // growth.  Tops and heights are in lines, lefts and widths in points.
    const long double one = TextHeight("a"), three = TextHeight("a\r\nb\r\nc");
    struct Box {
        const char* name;
        long double top, height, left, width;
        int moves;
        TqlrShiftMode mode = TqlrShiftMode::smAlways;
    };
    struct Layout {
        const char* name;
        std::vector<Box> boxes;  // the first one grows
    } layouts[] = {
        {"overlapping",
         {{"Grow", 0, 1, 0, 100, 0},
          {"Across", 0.5, 1, 50, 100, 0},
          {"UnderBoth", 2, 1, 0, 200, 1},
          {"UnderAcross", 1.5, 1, 120, 60, 0},
          {"Crossing", 1, 1, 80, 40, 1}}},
        {"touching",
         {{"Grow", 0, 1, 0, 100, 0},
          {"Beside", 0, 1, 100, 100, 0},
          {"Corner", 1, 1, 100, 100, 0},
          {"Under", 1, 1, 0, 100, 1},
          {"UnderUnder", 2, 1, 0, 100, 1},
          {"Fixed", 3, 1, 0, 100, 0, TqlrShiftMode::smDontShift},
          {"UnderFixed", 4, 1, 0, 100, 1}}},
        {"nested",
         {{"Grow", 1, 1, 10, 100, 0},
          {"Frame", 0, 4, 0, 300, 0},
          {"Inside", 2, 1, 10, 100, 1},
          {"InsideBeside", 2, 1, 150, 100, 0},
          {"BelowFrame", 4, 1, 0, 300, 1}}},
        {"row",
         {{"Grow", 0, 1, 100, 50, 0},
          {"R0", 0, 1, 0, 50, 0},
          {"R1", 0, 1, 50, 50, 0},
          {"R3", 0, 1, 150, 50, 0},
          {"U0", 1, 1, 0, 50, 0},
          {"U1", 1, 1, 50, 50, 0},
          {"U2", 1, 1, 100, 50, 1},
          {"U3", 1, 1, 150, 50, 0},
          {"Wide", 2, 1, 0, 200, 1}}},
    };
    for (const Layout& layout : layouts) {
        Rig r;
        auto* band = r.Band<TqlrMasterData>("MasterData1", 0, 200);
        band->SetRowCount(1);
        band->Stretched = true;
        for (const Box& b : layout.boxes) {
            // The first box of each layout is the one that grows, found by its address in the
            // layout's list.
            const bool grows = &b == &layout.boxes.front();
            TqlrMemoView* m = r.Memo(band, b.name, grows ? "a\r\nb\r\nc" : "x", b.top * one, b.height * one, b.left, b.width);
            if (grows) m->SetStretchMode(TqlrStretchMode::smActualHeight);
            m->SetShiftMode(b.mode);
        }
        ASSERT_TRUE(r.Run()) << layout.name << ": " << r.Errors();
        for (const Box& b : layout.boxes) {
            const bool grows = &b == &layout.boxes.front();
            const long double height = grows ? three : b.height * one;
            // Expected top is top * one + moves * (three - one). For example, UnderBoth in
            // "overlapping" starts two lines down and moves once, to 2 * one + (three - one).
            EXPECT_EQ(MemoHeights(*r.pages, b.name), Num(b.top * one + b.moves * (three - one)) + "/" + Num(height))
                << layout.name << ": " << b.name;
        }
    }
}

TEST(EnginePages, ObjectsOutsideBandsOverlayTheFirstPage)
{
    Rig r;
    auto* stamp = new TqlrMemoView(r.page);
    stamp->SetName("Stamp");
    stamp->SetBounds(200, 30, 100, 18);
    stamp->SetText("page [Page#]");
    r.Band<TqlrMasterData>("MasterData1", 0, 100)->SetRowCount(4);
    ASSERT_TRUE(r.Run()) << r.Errors();
    // An unnamed holder first, at the top, then the rows from the top too.
    ASSERT_EQ(r.pages->Pages[0].Objects.size(), 4u);
    // The page's own objects come first, in a holder at 0, and the stamp's [Page#] is already
    // replaced.
    EXPECT_EQ(r.pages->Pages[0].Objects[0].Children, "<Stamp t=\"30\" h=\"18\">page 1</Stamp>");
    // Page 2 holds only the fourth row, so objects outside bands print on the first page only.
    EXPECT_EQ(r.pages->Pages[1].Objects.size(), 1u);
    EXPECT_EQ(Num(r.pages->Pages[0].Objects[1].T), "0");
}

TEST(EngineStore, ObjectsOutsideBandsRebuildFromThePreparedPage)
{
    StoreRig r;
    auto* stamp = new TqlrMemoView(r.page);
    stamp->SetName("Stamp");
    stamp->SetBounds(200, 30, 100, 18);
    stamp->SetText("page [Page#]");
    r.Band<TqlrMasterData>("MasterData1", 0, 100)->SetRowCount(1);
    ASSERT_TRUE(r.Run()) << r.Errors();
    TqlrReportPage* page = r.store->GetPage(0);
    ASSERT_NE(page, nullptr);
    std::string texts;
    for (TqlrComponent* c : page->AllObjects())
        if (auto* m = dynamic_cast<TqlrMemoView*>(c)) texts += m->Text() + "@" + Num(m->AbsTop()) + " ";
    EXPECT_EQ(texts, "page 1@30 ");
}

TEST(EngineStore, EndlessPageSizeReachesThePreparedPage)
{
    StoreRig r;
    r.page->EndlessHeight = true;
    r.page->SetTopMargin(10);
    r.page->SetBottomMargin(5);
    r.Band<TqlrMasterData>("MasterData1", 0, 40)->SetRowCount(20);
    r.Band<TqlrPageFooter>("PageFooter1", 100, 25);
    ASSERT_TRUE(r.Run()) << r.Errors();
    ASSERT_EQ(r.store->GetCount(), 1);
    // The prepared page height is checked to within 1 against 20 rows of 40, the footer's 25 and
    // the margins.
    EXPECT_NEAR(r.store->GetPageSize(0).Y, 800 + 25 + 15 * fr01cm, 1);
}

TEST(EnginePages, ColumnFooterEndsEveryColumn)
{
    Rig r;
    r.page->SetColumns(2);
    r.Band<TqlrColumnFooter>("ColumnFooter1", 0, 20);
    r.Band<TqlrMasterData>("MasterData1", 40, 100)->SetRowCount(5);
    ASSERT_TRUE(r.Run()) << r.Errors();
    // Three rows fit above the footer in column 1, two in column 2.
    std::string places;
    for (const Rec& rec : r.pages->Pages[0].Objects) places += rec.Name + "@" + Num(rec.L) + "," + Num(rec.T) + " ";
    // Column 1 takes three rows of 100 and its footer at 300. Column 2 takes two rows, with the
    // footer at 200, straight under its last row.
    EXPECT_EQ(places,
              "MasterData1@0,0 MasterData1@0,100 MasterData1@0,200 ColumnFooter1@0,300 "
              "MasterData1@188.98,0 MasterData1@188.98,100 ColumnFooter1@188.98,200 ");
}

TEST(EngineStore, ThreeColumnsAsPreparedPages)
{
    StoreRig r;
    r.page->SetColumns(3);
    r.Memo(r.Band<TqlrColumnHeader>("ColumnHeader1", 0, 20), "Caption", "Year");
    auto* data = r.Band<TqlrMasterData>("MasterData1", 40, 100);
    data->SetRowCount(7);
    // The year memo evaluates 2000 + Line, so the rows show 2001 to 2007 (see the golden file).
    r.Memo(data, "Year", "[2000 + Get('Line')]");
    ASSERT_TRUE(r.Run()) << r.Errors();
    EXPECT_EQ(r.PagesXml(), ReadGolden("store_three_columns.xml"));
}

TEST(EnginePages, PageCallsOutsideARunDoNothing)
{
    Rig r;
    r.Band<TqlrMasterData>("MasterData1", 0, 40)->SetRowCount(1);
    ASSERT_TRUE(r.Run()) << r.Errors();
    // The template was reloaded: the engine keeps nothing of the old one.
    r.engine->NewPage();
    r.engine->NewColumn();
    r.engine->EndPage();
    r.engine->ShowBandByName("MasterData1");
    EXPECT_EQ(r.pages->GetCount(), 1);
    EXPECT_EQ(r.pages->Pages[0].Objects.size(), 1u);
}

TEST(EngineData, KeptGroupAndKeptFooterMoveWhole)
{
    {
        // Groups of five rows of 40 under a header of 20: the second group
        // does not fit below the first and starts the next page whole.
        Rig r;
        // G is row / 5, so rows 0 to 4 form group 0 and rows 5 to 9 form group 1. Each group takes
        // 20 + 5 * 40 = 220, and two of them (440) exceed the page.
        auto* ds = r.Data("D", 10, [](int row, const std::string&) { return rtl::Variant(row / 5); });
        r.report.OnGetValue = [ds](const std::string& n, rtl::Variant& v) {
            if (n == "G") v = ds->Value("G");
        };
        auto* gh = r.Band<TqlrGroupHeader>("GH", 0, 20);
        gh->Condition = "G";
        gh->KeepTogether = true;
        r.Band<TqlrMasterData>("MasterData1", 30, 40)->SetDataSet(ds);
        ASSERT_TRUE(r.Run()) << r.Errors();
        const std::string group = "GH MasterData1 MasterData1 MasterData1 MasterData1 MasterData1";
        EXPECT_EQ(r.pages->Order(), group + "|" + group);
    }
    {
        // Nine rows of 40 fill the page; the footer does not fit after them
        // and takes the last row along.
        Rig r;
        auto* data = r.Band<TqlrMasterData>("MasterData1", 0, 40);
        data->SetRowCount(9);
        data->KeepFooter = true;
        // Nine rows of 40 take 360, and the footer's 30 would make 390.
        r.Band<TqlrFooter>("Footer1", 50, 30);
        ASSERT_TRUE(r.Run()) << r.Errors();
        const std::string order = r.pages->Order();
        EXPECT_EQ(order.substr(order.find('|')), "|MasterData1 Footer1");
    }
}

TEST(EnginePages, PageHeaderOffTheFirstPageStillPrintsItsChild)
{
    Rig r;
    auto* header = r.Band<TqlrPageHeader>("PH", 0, 20);
    header->PrintOnFirstPage = false;
    header->PrintChildIfInvisible = true;
    header->SetChild(r.Band<TqlrChild>("PHChild", 30, 20));
    r.Band<TqlrMasterData>("MasterData1", 60, 100)->SetRowCount(5);
    ASSERT_TRUE(r.Run()) << r.Errors();
    // Page 1 shows only the child and three rows (20 + 300). Page 2 has the header and its child
    // above the last two rows.
    EXPECT_EQ(r.pages->Order(), "PHChild MasterData1 MasterData1 MasterData1|PH PHChild MasterData1 MasterData1");
}

TEST(EnginePages, DataHeaderRepeatsAtTheTopOfEachColumn)
{
    Rig r;
    r.page->SetColumns(2);
    r.Band<TqlrHeader>("H", 0, 20)->ReprintOnNewPage = true;
    r.Band<TqlrMasterData>("MasterData1", 30, 100)->SetRowCount(5);
    // Preparing reloads the report from its stored template: the page object
    // is read before.
    const auto secondColumnLeft = r.page->PaperWidth() / 2 * fr01cm;
    ASSERT_TRUE(r.Run()) << r.Errors();
    EXPECT_EQ(r.pages->Order(), "H MasterData1 MasterData1 MasterData1 H MasterData1 MasterData1");
    ASSERT_EQ(r.pages->Pages[0].Objects.size(), 7u);
    // The fifth object is the repeated H at the top of column 2.
    const Rec& second = r.pages->Pages[0].Objects[4];
    EXPECT_EQ(Num(second.L), Num(secondColumnLeft));
    EXPECT_EQ(Num(second.T), "0");
}

TEST(EnginePages, PageRepeatsPerRecordAndAnEmptyPageIsSkipped)
{
    {
        Rig r;
        // The page runs once for each of the data set's three records, and the title prints on
        // each with its page number.
        r.page->SetDataSet(r.Data("D", 3));
        r.Memo(r.Band<TqlrReportTitle>("T", 0, 20), "TT", "t[Page#]");
        ASSERT_TRUE(r.Run()) << r.Errors();
        EXPECT_EQ(r.pages->AllTexts(), "t1 t2 t3");
    }
    for (bool printIfEmpty : {true, false}) {
        Rig r;
        r.report.EngineOptions()->PrintIfEmpty = printIfEmpty;
        r.Band<TqlrMasterData>("MasterData1", 0, 20)->SetDataSet(r.Data("D", 0));
        r.Band<TqlrReportTitle>("T", 40, 20);
        ASSERT_TRUE(r.Run()) << r.Errors();
        // With an empty data set and PrintIfEmpty on, the title alone prints. With it off, nothing
        // prints at all.
        EXPECT_EQ(r.pages->Order(), printIfEmpty ? "T" : "");
    }
}

TEST(EngineAggregates, CallStandingInAVariable)
{
    Rig r;
    r.report.Variables()->SetVariable("Total", rtl::Variant("SUM(<Line>)"));
    r.Band<TqlrMasterData>("MasterData1", 0, 20)->SetRowCount(3);
    r.Memo(r.Band<TqlrFooter>("Footer1", 40, 20), "A", "[Total]");
    ASSERT_TRUE(r.Run()) << r.Errors();
    EXPECT_EQ(r.pages->AllTexts("A"), "6");
}

TEST(EngineOutput, MaxHeightReachesTheBottomAndOverlappedObjectsMove)
{
    const long double one = TextHeight("a"), three = TextHeight("a\r\nb\r\nc");
    Rig r;
    auto* band = r.Band<TqlrMasterData>("MasterData1", 0, 200);
    band->SetRowCount(1);
    r.Memo(band, "Grow", "a\r\nb\r\nc", 0, one)->SetStretchMode(TqlrStretchMode::smActualHeight);
    r.Memo(band, "Max", "x", 0, one, 210, 50)->SetStretchMode(TqlrStretchMode::smMaxHeight);
    r.Memo(band, "Near", "n", one, 10, 0, 100)->SetShiftMode(TqlrShiftMode::smWhenOverlapped);
    r.Memo(band, "Far", "f", one + 100, 10, 100, 100)->SetShiftMode(TqlrShiftMode::smWhenOverlapped);
    ASSERT_TRUE(r.Run()) << r.Errors();
    // Near is overlapped by the grown memo and moves to its bottom; Far
    // stays; Max reaches the lowest bottom of the band's objects.
    EXPECT_EQ(MemoHeights(*r.pages, "Near"), Num(three) + "/10");
    EXPECT_EQ(MemoHeights(*r.pages, "Far"), Num(one + 100) + "/10");
    // Max stretches to Far's bottom, one + 100 + 10, the lowest in the band.
    EXPECT_EQ(MemoHeights(*r.pages, "Max"), "0/" + Num(one + 110));
}

// --- runs one after another -----------------------------------------------------------------

TEST(EngineData, SecondRunKeepsDataSetsWithoutAResolvableOwner)
{
    // The run ends by reloading the template it saved; references to data
    // sets that no owner names must survive that, on bands, views and pages.
    for (bool plainOwner : {false, true}) {
        SCOPED_TRACE(plainOwner ? "owned by a plain component" : "without owner");
        Rig r;
        rtl::TComponent holder(nullptr);
        // The sets belong to a plain component or to nothing, so no report owns them. The
        // unique_ptr keeps them alive for both runs.
        auto rows = std::make_unique<TqlrUserDataSet>(plainOwner ? &holder : nullptr);
        rows->SetName("Rows");
        rows->SetRangeEnd(TqlrRangeEnd::reCount);
        rows->SetRangeEndCount(3);
        auto pagesData = std::make_unique<TqlrUserDataSet>(plainOwner ? &holder : nullptr);
        pagesData->SetName("Sheets");
        pagesData->SetRangeEnd(TqlrRangeEnd::reCount);
        pagesData->SetRangeEndCount(2);
        r.page->SetDataSet(pagesData.get());
        auto* band = r.Band<TqlrMasterData>("MasterData1", 0, 20);
        band->SetDataSet(rows.get());
        r.Memo(band, "Memo1", "[Line]")->SetDataSet(rows.get());
        for (int run = 1; run <= 2; ++run) {
            SCOPED_TRACE("run " + std::to_string(run));
            ASSERT_TRUE(r.Run()) << r.Errors();
            // Sheets has two records, so the page runs twice, each time printing the three rows of
            // Rows.
            EXPECT_EQ(r.pages->AllTexts(), "1 2 3 1 2 3");
            EXPECT_EQ(r.pages->Pages.size(), 2u);
            auto* b = dynamic_cast<TqlrDataBand*>(r.report.FindObject("MasterData1"));
            auto* m = dynamic_cast<TqlrView*>(r.report.FindObject("Memo1"));
            auto* p = dynamic_cast<TqlrReportPage*>(r.report.FindObject("Page1"));
            ASSERT_TRUE(b && m && p);
            EXPECT_EQ(b->DataSet(), rows.get());
            EXPECT_EQ(m->DataSet(), rows.get());
            EXPECT_EQ(p->DataSet(), pagesData.get());
        }
    }
}

// --- shift relations --------------------------------------------------------------------------

namespace {

// The relation as stated: for each pair, every box between them is tried.
std::vector<std::vector<int>> ShiftRelationsByEveryPair(const std::vector<TqlrShiftBox>& b)
{
    // Two boxes overlap only by more than 0.0001, so boxes whose edges just touch or nearly touch
    // do not overlap.
    auto overlapV = [](const TqlrShiftBox& x, const TqlrShiftBox& y) { return std::min(x.B, y.B) - std::max(x.T, y.T) > 0.0001L; };
    auto overlapH = [](long double l1, long double r1, long double l2, long double r2) {
        return std::min(r1, r2) - std::max(l1, l2) > 0.0001L;
    };
    std::vector<std::vector<int>> out(b.size());
    for (std::size_t i = 0; i < b.size(); ++i)
        for (std::size_t j = i + 1; j < b.size(); ++j) {
            // A pair is skipped when the two overlap vertically, when i does not start strictly
            // above j, or when their spans do not overlap horizontally.
            if (overlapV(b[i], b[j]) || !(b[i].T < b[j].T) || !overlapH(b[i].L, b[i].R, b[j].L, b[j].R)) continue;
            const long double sl = std::max(b[i].L, b[j].L), sr = std::min(b[i].R, b[j].R);
            bool between = false;
            for (std::size_t k = i + 1; k < j && !between; ++k)
                between = !overlapV(b[k], b[i]) && !overlapV(b[k], b[j]) && overlapH(b[k].L, b[k].R, sl, sr);
            if (!between) out[i].push_back(static_cast<int>(j));
        }
    return out;
}

} // namespace

TEST(EngineOutput, ShiftRelationsMatchTheRelationTriedOnEveryPair)
{
    // Random layouts on a coarse grid (touching edges, equal tops, zero
    // heights, full-width bars), some with negative tops; sorted by the
    // formatted top as the engine sorts them, the guard first.
    for (unsigned seed = 1; seed <= 1000; ++seed) {
        std::mt19937 gen(seed);
        const int n = 2 + static_cast<int>(gen() % 40);
        const bool negative = seed % 5 == 0;
        std::vector<std::pair<std::string, TqlrShiftBox>> boxes;
        for (int k = 0; k < n; ++k) {
            TqlrShiftBox b;
            const bool bar = gen() % 6 == 0;
            b.L = bar ? 0 : static_cast<long double>(gen() % 10) * 10;
            b.R = bar ? 100 : b.L + static_cast<long double>(1 + gen() % 4) * 10;
            // Some tops get 0.004 added, which vanishes in the key's two decimals. Boxes differing
            // by that much therefore tie and keep their generated order.
            b.T = static_cast<long double>(gen() % 20) * 5 - (negative ? 30 : 0) + (gen() % 4 == 0 ? 0.004L : 0);
            b.B = b.T + static_cast<long double>(gen() % 3) * 5;
            char key[32];
            std::snprintf(key, sizeof key, "%9.2f", static_cast<double>(b.T));
            boxes.emplace_back(key, b);
        }
        // Boxes are ordered by the string of their formatted top. The stable sort keeps generated
        // order for equal keys.
        std::stable_sort(boxes.begin(), boxes.end(), [](auto& x, auto& y) { return x.first < y.first; });
        // The guard box lies above every other: the lowest top is -30, and the guard spans -40 to
        // -39 across the full width of 0 to 100.
        std::vector<TqlrShiftBox> sorted{{0, -40, 100, -39}};
        for (auto& [key, b] : boxes) sorted.push_back(b);
        // The fast relation must equal the every-pair one, list by list, for each seed.
        ASSERT_EQ(ShiftRelations(sorted), ShiftRelationsByEveryPair(sorted)) << "seed " << seed;
    }
}

TEST(EngineOutput, ShiftRelationsOfTenThousandsOfObjectsComeQuickly)
{
    // Hang guard only: a column of 20,000 stacked objects, a grid of
    // 100 x 100, and two rows of 1,000 overlapping objects each (the
    // relations tried on every pair take seconds to minutes here).
    std::vector<TqlrShiftBox> column{{0, -2, 200, -1}}, grid{{0, -2, 300, -1}}, rows{{0, -2, 300, -1}};
    // Stacked boxes whose edges touch: each relates only to the one right below it, and the guard
    // to the first.
    for (int k = 0; k < 20000; ++k) column.push_back({0, k * 2.0L, 200, k * 2.0L + 2});
    for (int k = 0; k < 10000; ++k)
        grid.push_back({(k % 100) * 3.0L, (k / 100) * 3.0L, (k % 100) * 3.0L + 3, (k / 100) * 3.0L + 3});
    for (int k = 0; k < 2000; ++k)
        rows.push_back({(k % 1000) * 0.1L, k < 1000 ? 0.0L : 20.0L, (k % 1000) * 0.1L + 100, k < 1000 ? 10.0L : 30.0L});
    const auto t0 = tectest::CpuClock::now();
    const auto byColumn = ShiftRelations(column);
    const auto byGrid = ShiftRelations(grid);
    const auto byRows = ShiftRelations(rows);
    // The three computations together must take under two seconds on the test's clock.
    EXPECT_LT(std::chrono::duration<double>(tectest::CpuClock::now() - t0).count(), 2.0);
    EXPECT_EQ(byRows[1].size(), 1000u);
    EXPECT_EQ(byColumn[0], std::vector<int>{1});
    EXPECT_EQ(byColumn[500], std::vector<int>{501});
    EXPECT_EQ(byGrid[0].size(), 100u);
    EXPECT_EQ(byGrid[1], std::vector<int>{101});
}

// Variants stacked on one rectangle (conditional memos of which one shows):
// in rows one above another, with zero-height ones and rows beside.
TEST(EngineOutput, ShiftRelationsOfStackedBoxesMatchTheRelationTriedOnEveryPair)
{
    std::vector<TqlrShiftBox> boxes{{0, -2, 300, -1}};
    // Inserts count identical copies of a box, several variants on the same rectangle.
    auto stack = [&](int count, TqlrShiftBox b) { boxes.insert(boxes.end(), static_cast<std::size_t>(count), b); };
    stack(3, {0, 0, 100, 10});
    // Zero-height variants beside the first stack.
    stack(2, {150, 0, 250, 0});
    stack(1, {0, 0, 100, 10});
    stack(4, {0, 20, 300, 30});
    stack(2, {50, 40, 150, 40});
    stack(3, {50, 40, 150, 50});
    stack(2, {0, 60, 100, 70});
    EXPECT_EQ(ShiftRelations(boxes), ShiftRelationsByEveryPair(boxes));
}

// Three rows of variants stacked on one rectangle, in every shift mode,
// growing by different amounts, with a memo across part of the last row
// and a column beside them: where each lands, as the relations of every
// pair and the shift along them place it.
TEST(EngineOutput, StackedVariantsShiftAsEveryPairPlacesThem)
{
    const long double one = TextHeight("a"), two = TextHeight("a\r\nb"), three = TextHeight("a\r\nb\r\nc");
    Rig r;
    auto* band = r.Band<TqlrReportTitle>("ReportTitle1", 0, 200);
    struct Variant {
        const char* name;
        const char* text;
        long double top, left;
        TqlrShiftMode mode;
        bool grows;
    };
    const auto always = TqlrShiftMode::smAlways, overlapped = TqlrShiftMode::smWhenOverlapped;
    const auto dont = TqlrShiftMode::smDontShift;
    for (const Variant& v : {Variant{"A1", "a", 0, 0, always, true}, Variant{"A2", "a\r\nb\r\nc", 0, 0, always, true},
                             Variant{"A3", "a\r\nb", 0, 0, always, true}, Variant{"S", "s", 0, 150, always, false},
                             Variant{"B1", "a\r\nb", 20, 0, always, true}, Variant{"B2", "b", 20, 0, overlapped, false},
                             Variant{"B3", "a\r\nb\r\nc", 20, 0, dont, true}, Variant{"E", "e", 20, 150, always, false},
                             Variant{"C1", "c", 40, 0, always, false}, Variant{"C2", "c", 40, 0, overlapped, false},
                             Variant{"D", "d", 60, 50, always, false}, Variant{"F", "f", 60, 50, overlapped, false}}) {
        // Every variant starts one line high and 100 wide. Only those marked grows are stretched
        // to their text.
        TqlrMemoView* m = r.Memo(band, v.name, v.text, v.top, one, v.left, 100);
        m->SetShiftMode(v.mode);
        if (v.grows) m->SetStretchMode(TqlrStretchMode::smActualHeight);
    }
    ASSERT_TRUE(r.Run()) << r.Errors();
    std::string placed;
    for (const char* name : {"A1", "A2", "A3", "S", "B1", "B2", "B3", "E", "C1", "C2", "D", "F"})
        placed += std::string(name) + "=" + MemoHeights(*r.pages, name) + " ";
    // B1 moves by the largest growth above (A2's), B2 to A2's bottom, B3
    // stays and passes on A2's growth with its own; C1 takes that sum, C2
    // moves to B1's bottom, the lowest of its row; D and F follow C1.
    const long double grown = three - one, passedOn = 2 * grown;
    auto at = [](long double top, long double height) { return Num(top) + "/" + Num(height); };
    EXPECT_EQ(placed, "A1=" + at(0, one) + " A2=" + at(0, three) + " A3=" + at(0, two) + " S=" + at(0, one) +
                          " B1=" + at(20 + grown, two) + " B2=" + at(three, one) + " B3=" + at(20, three) +
                          " E=" + at(20, one) + " C1=" + at(40 + passedOn, one) + " C2=" + at(20 + grown + two, one) +
                          " D=" + at(60 + passedOn, one) + " F=" + at(40 + passedOn + one, one) + " ");
}

TEST(EngineOutput, ShiftRelationsOfObjectsSideBySideGrowLinearly)
{
    // Growth is measured only in the ordinary build; sanitized builds skip the test.
    if (tectest::kSanitizedBuild) GTEST_SKIP() << "growth is measured on the ordinary build";
    // One row of n objects side by side, edges touching: the band has them
    // all, none has another.
    auto row = [](std::size_t n) {
        // The guard spans the whole row, and the boxes only touch, so the guard relates to all 12
        // and no box relates to another.
        std::vector<TqlrShiftBox> boxes{{0, -2, 2.0L * n, -1}};
        for (std::size_t k = 0; k < n; ++k) boxes.push_back({2.0L * k, 0, 2.0L * k + 2, 10});
        return boxes;
    };
    const auto relations = ShiftRelations(row(12));
    EXPECT_EQ(relations[0].size(), 12u);
    for (std::size_t k = 1; k < relations.size(); ++k) EXPECT_TRUE(relations[k].empty()) << k;
    std::vector<TqlrShiftBox> boxes;
    EXPECT_TRUE(tectest::GrowthPerCallUnder(3000, [&](std::size_t n) {
        // The row is rebuilt only when n changes, so repeated calls for the same n repeat only
        // ShiftRelations.
        if (boxes.size() != n + 1) boxes = row(n);
        ShiftRelations(boxes);
    }, 50)) << "relations of a row side by side";
}

} // namespace engine_test
