// The cross-tab's output through the band engine: pieces on recorded and
// real prepared pages, the program's location table, and cuts across pages.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <cstdlib>
#include <cstring>
#include <random>

#include "platform/gui/Dialogs.h"
#include "platform/gui/Graphics.h"
#include "platform/gui/InputSim.h"
#include "platform/gui/PngImage.h"
#include "platform/rtl/Streams.h"
#include "platform/rtl/Files.h"
#include "tests/common/TestEnv.h"
#include "tests/common/TestPaths.h"
#include "report/qlrDMPClass.h"
#include "report/qlrRes.h"
#include "report/qlrUtils.h"
#include "report/qlrVariables.h"
#include "reportout/qlrCross.h"
#include "reportout/qlrCrossEditor.h"
// The engine fixture reads golden files from here; these tests use none.
#define TEST_DATA_DIR ""
#include "tests/report/EngineFixture.h"
#undef TEST_DATA_DIR
#include "CrossRigs.h"

namespace cross_output_test {

using namespace qlr;
using namespace crosstest;
using rtl::Variant;

// ----------------------------------------------------------- program's road

namespace {

// Fills a view as the program does with its location table: one record a
// table cell, row key the row number, column key the header text.
void FillLikeTheProgram(TqlrCustomCrossView& v, int rows, int columns)
{
    for (int i = 0; i < columns; ++i)
        for (int c = 1; c <= rows; ++c)
            v.AddValue({Variant(c)}, {Variant("Col " + std::to_string(9 - i))},
                       {Variant(" " + std::to_string(c * 10 + i) + " ")});
}

void ProgramSettings(TqlrCustomCrossView& v)
{
    v.SetColumnSort(0, TqlrCrossSortOrder::soNone);
    v.SetCellFunctions(0, TqlrCrossFunction::cfNone);
    v.ShowRowHeader = v.ShowTitle = v.ShowRowTotal = v.ShowColumnTotal = false;
    v.JoinEqualCells = true;
}

} // namespace

TEST(CrossRoad, LocationTableRecordsKeepOrderAndValues)
{
    ViewRig r;
    ProgramSettings(r.view);
    r.view.BeginMatrix();
    FillLikeTheProgram(r.view, 500, 9);
    r.view.EndMatrix();
    ASSERT_EQ(r.view.RowCount(), 500);
    ASSERT_EQ(r.view.ColCount(), 9);
    for (int row = 0; row < 500; ++row) ASSERT_EQ(r.view.GetRowIndexes(row)[0].AsInteger(), row + 1);
    for (int col = 0; col < 9; ++col)
        EXPECT_EQ(rtl::VarToStr(r.view.GetColumnIndexes(col)[0]), "Col " + std::to_string(9 - col));
    EXPECT_EQ(rtl::VarToStr(r.view.GetValue(122, 4, 0)), " 1234 ");
    EXPECT_EQ(r.view.RowHeaderWidth(), 0);
}

// ------------------------------------------------------------------ output

namespace {

int Count(const std::string& s, const std::string& what)
{
    int n = 0;
    for (std::size_t at = s.find(what); at != std::string::npos; at = s.find(what, at + 1)) ++n;
    return n;
}

} // namespace

TEST(CrossOutput, NarrowCrossTabOnePiecePerPageHeight)
{
    OutputRig r;
    r.cross->ShowTitle = r.cross->ShowColumnTotal = r.cross->ShowRowTotal = false;
    r.fill = [](TqlrCrossView& v) {
        for (int i = 1; i <= 40; ++i) v.AddValue({Variant(i)}, {Variant("c")}, {Variant(i)});
    };
    ASSERT_TRUE(r.Run()) << r.Errors();
    // 377.95 units a page, 20 a row and 20 the repeated header: 17 + 17 + 6 rows.
    ASSERT_EQ(r.pages->GetCount(), 3);
    EXPECT_EQ(r.RowsOn(0).size(), 17u);
    EXPECT_EQ(r.RowsOn(1).size(), 17u);
    EXPECT_EQ(r.RowsOn(2).size(), 6u);
    EXPECT_NE(r.RowsOn(1)[0].find(">18<"), std::string::npos);
    // The column header repeats on every page.
    for (int p = 0; p < 3; ++p) EXPECT_NE(r.pages->Pages[static_cast<std::size_t>(p)].Objects.front().Children.find(">c<"), std::string::npos);
}

// The height and header events get each leaf's position and key, each
// header node's positions, captions and caption, and what they change shows
// in the output.
TEST(CrossOutput, HeightAndHeaderEventsSeeTheirKeysAndChangeTheOutput)
{
    OutputRig r;
    r.cross->SetRowLevels(2);
    r.cross->ShowTitle = r.cross->ShowColumnTotal = r.cross->ShowRowTotal = false;
    r.fill = [](TqlrCrossView& v) {
        for (const char* group : {"g1", "g2"})
            for (const char* column : {"a", "b"}) v.AddValue({Variant(group), Variant("x")}, {Variant(column)}, {Variant(1)});
    };
    std::vector<std::string> heights, columns, rows;
    auto texts = [](const Variant& v) {
        std::string s;
        for (int i = rtl::VarArrayLowBound(v, 1); i <= rtl::VarArrayHighBound(v, 1); ++i)
            s += (i ? "," : "") + (v[i].IsNull() ? std::string("null") : rtl::VarToStr(v[i]));
        return s;
    };
    r.cross->OnBeforeCalcHeight = [&](int row, const Variant& key, long double& height) {
        heights.push_back(std::to_string(row) + ":" + texts(key) + ":" + enginetest::Num(height));
        if (row == 1) height = 50;
    };
    r.cross->OnBeforePrintColumnHeader = [&](TqlrCustomMemoView* memo, const Variant& indexes, const Variant& values,
                                             const Variant& caption) {
        columns.push_back(texts(indexes) + "|" + texts(values) + "|" + rtl::VarToStr(caption));
        if (rtl::VarToStr(caption) == "b") memo->SetText("B!");
    };
    r.cross->OnBeforePrintRowHeader = [&](TqlrCustomMemoView*, const Variant& indexes, const Variant& values,
                                          const Variant& caption) {
        rows.push_back(texts(indexes) + "|" + texts(values) + "|" + rtl::VarToStr(caption));
    };
    ASSERT_TRUE(r.Run()) << r.Errors();
    // Row leaves: g1/x, the g1 subtotal, g2/x, the g2 subtotal (the grand total is hidden).
    EXPECT_EQ(heights, (std::vector<std::string>{"0:g1,x:20", "1:g1,@@@:20", "2:g2,x:20", "3:g2,@@@:20"}));
    EXPECT_EQ(columns, (std::vector<std::string>{"0|a|a", "1|b|b"}));
    EXPECT_EQ(rows, (std::vector<std::string>{"0,null|g1,null|g1", "0,0|g1,x|x", "0,1|g1,Total|Total", "1,null|g2,null|g2",
                                              "1,0|g2,x|x", "1,1|g2,Total|Total"}));
    const std::string header = r.pages->Pages[0].Objects.front().Children;
    EXPECT_NE(header.find(">B!<"), std::string::npos) << header;
    EXPECT_EQ(header.find(">b<"), std::string::npos) << header;
    const std::vector<std::string> cells = r.RowsOn(0);
    ASSERT_EQ(cells.size(), 4u);
    EXPECT_NE(cells[1].find("h=\"50\""), std::string::npos) << cells[1];
    EXPECT_NE(cells[0].find("h=\"20\""), std::string::npos) << cells[0];
}

TEST(CrossOutput, WideCrossTabSplitsIntoColumnPiecesAcrossThenDown)
{
    for (bool down : {false, true}) {
        OutputRig r;
        r.cross->ShowTitle = r.cross->ShowColumnTotal = r.cross->ShowRowTotal = false;
        r.cross->DownThenAcross = down;
        r.cross->SetColumnSort(0, TqlrCrossSortOrder::soNone);
        r.fill = [](TqlrCrossView& v) {
            // Columns of 100 units after a 20-unit row header: three fit a page.
            for (int row = 1; row <= 20; ++row)
                for (int col = 0; col < 5; ++col)
                    v.AddValue({Variant(row)}, {Variant(std::string(10, static_cast<char>('a' + col)))}, {Variant(row * 10 + col)});
        };
        ASSERT_TRUE(r.Run()) << r.Errors();
        // Two column pieces by two row pieces: four pages.
        ASSERT_EQ(r.pages->GetCount(), 4) << down;
        // The first piece of the first rows sits on page 0; the second
        // column piece of those rows on page 1 (across) or 2 (down).
        const int second = down ? 2 : 1;
        const std::string p0 = r.RowsOn(0)[0], p1 = r.RowsOn(second)[0];
        EXPECT_EQ(Count(p0, "<Cross1Cell"), 3);
        EXPECT_NE(p0.find(">10<"), std::string::npos);
        EXPECT_EQ(Count(p1, "<Cross1Cell"), 2);
        EXPECT_NE(p1.find(">13<"), std::string::npos) << down;
    }
}

TEST(CrossOutput, JoinedCellsHiddenZerosAndOuterLines)
{
    OutputRig r;
    ProgramSettings(*r.cross);
    r.cross->ShowColumnHeader = false;
    r.cross->CellMemos(0)->SetHideZeros(true);
    r.cross->CellMemos(0)->Frame()->SetTyp(TqlrFrameTypes());
    r.fill = [](TqlrCrossView& v) {
        const Variant row1[] = {Variant("x"), Variant("x"), Variant("x"), Variant("y")};
        const Variant row2[] = {Variant(0), Variant::Null(), Variant("0"), Variant("z")};
        for (int c = 0; c < 4; ++c) {
            v.AddValue({Variant(1)}, {Variant("c" + std::to_string(c))}, {row1[c]});
            v.AddValue({Variant(2)}, {Variant("c" + std::to_string(c))}, {row2[c]});
        }
    };
    ASSERT_TRUE(r.Run()) << r.Errors();
    const std::vector<std::string> rows = r.RowsOn(0);
    ASSERT_EQ(rows.size(), 2u);
    // "x" three times becomes one object; "y" stays alone.
    EXPECT_EQ(Count(rows[0], "<Cross1Cell"), 2);
    EXPECT_EQ(Count(rows[0], ">x<"), 1);
    // Numeric 0 and Null print empty under hidden zeros (and, both read as
    // 0, join); the text "0" prints and does not join them.
    EXPECT_EQ(Count(rows[1], "<Cross1Cell"), 3);
    EXPECT_EQ(Count(rows[1], "></Cross1Cell"), 1);
    EXPECT_EQ(Count(rows[1], ">0<"), 1);
}

TEST(CrossOutput, CellObjectsJoinedWideAndCentredWithOuterFrame)
{
    // The objects themselves, read back from the real prepared pages.
    enginetest::Rig base;
    auto store = std::make_unique<TqlrPreviewPages>(&base.report);
    TqlrPreviewPages* pages = store.get();
    base.report.SetPreviewPages(std::move(store));
    auto* band = base.Band<TqlrMasterData>("MasterData1", 0, 20);
    band->SetRowCount(1);
    auto* cross = new TqlrCrossView(band);
    cross->SetName("Cross1");
    cross->SetBounds(0, 0, 100, 20);
    cross->OnMeasureMemo = FakeMeasure;
    ProgramSettings(*cross);
    cross->CellMemos(0)->Frame()->SetTyp(TqlrFrameTypes());
    base.report.OnBeforePrint = [&](TqlrReportComponent* c) {
        if (c != cross) return;
        for (int col = 0; col < 4; ++col)
            cross->AddValue({Variant(1)}, {Variant("c" + std::to_string(col))}, {Variant(col < 3 ? "x" : "y")});
    };
    int printed = 0;
    cross->OnBeforePrintCell = [&](TqlrCustomMemoView*, int, int, int, const Variant&, const Variant&, const Variant&) { ++printed; };
    ASSERT_TRUE(base.Run()) << base.Errors();
    EXPECT_EQ(printed, 4);
    TqlrReportPage* page = pages->GetPage(0);
    ASSERT_NE(page, nullptr);
    std::vector<TqlrCustomMemoView*> cells;
    for (TqlrComponent* c : page->AllObjects())
        if (auto* m = dynamic_cast<TqlrCustomMemoView*>(c); m && (m->Text() == "x" || m->Text() == "y")) cells.push_back(m);
    ASSERT_EQ(cells.size(), 2u);
    EXPECT_EQ(cells[0]->Width(), 60);  // three columns as wide as their captions "c0".."c2"
    EXPECT_EQ(cells[0]->HAlign(), TqlrHAlign::haCenter);
    EXPECT_TRUE(cells[0]->Frame()->Typ().Contains(TqlrFrameType::ftLeft));
    EXPECT_TRUE(cells[0]->Frame()->Typ().Contains(TqlrFrameType::ftTop));
    EXPECT_FALSE(cells[0]->Frame()->Typ().Contains(TqlrFrameType::ftRight));
    EXPECT_TRUE(cells[1]->Frame()->Typ().Contains(TqlrFrameType::ftRight));
}

namespace {

void DrawPage(TqlrPreviewPages* store, int index, gui::TBitmap& bmp)
{
    bmp.Canvas()->Brush()->SetColor(gui::clWhite);
    bmp.Canvas()->FillRect(gui::TRect(0, 0, bmp.Width(), bmp.Height()));
    store->DrawPage(index, bmp.Canvas(), 1, 1, 0, 0);
}

} // namespace

TEST(CrossRoad, LocationTableThroughTheRealEngineOnA4)
{
    enginetest::Rig r;
    auto store = std::make_unique<TqlrPreviewPages>(&r.report);
    TqlrPreviewPages* pages = store.get();
    r.report.SetPreviewPages(std::move(store));
    r.page->SetPaperSize(9);
    r.page->SetLeftMargin(15);
    for (auto set : {&TqlrReportPage::SetRightMargin, &TqlrReportPage::SetTopMargin, &TqlrReportPage::SetBottomMargin})
        (r.page->*set)(10);
    r.Memo(r.Band<TqlrReportTitle>("ReportTitle1", 0, 40), "Title", "Eclipses seen from London", 0, 20, 0, 400);
    auto* band = r.Band<TqlrMasterData>("MasterData1", 60, 30);
    band->SetRowCount(1);
    auto* cross = new TqlrCrossView(band);
    cross->SetName("Cross2");
    cross->SetBounds(0, 0, 200, 30);
    ProgramSettings(*cross);
    for (int i = 0; i < cross->CellMemoCount(); ++i) {
        TqlrCustomMemoView* m = cross->CellMemos(i);
        m->Font()->SetSize(7);
        m->Frame()->SetColor(static_cast<gui::TColor>(8421504));
    }
    cross->ColumnMemos(0)->SetColor(static_cast<gui::TColor>(12632256));
    cross->ColumnMemos(0)->Font()->SetSize(7);
    cross->ColumnMemos(0)->Font()->SetStyle(gui::TFontStyles{gui::TFontStyle::fsBold});
    cross->ColumnMemos(0)->SetHAlign(TqlrHAlign::haRight);
    r.Memo(r.Band<TqlrPageFooter>("PageFooter1", 300, 20), "PageNo", "[Page#]", 0, 20, 300, 100);
    const char* headers[] = {"Date", "Type", "Start", "Max", "End", "Magnitude", "Obscuration", "Altitude", "Azimuth"};
    r.report.OnBeforePrint = [&](TqlrReportComponent* c) {
        if (!dynamic_cast<TqlrCrossView*>(c)) return;
        for (int i = 0; i < 9; ++i)
            for (int row = 1; row <= 120; ++row) {
                std::string text = i == 0 ? std::to_string(1999 + row) + "-08-11" : std::to_string(row * 7 % 90 + i);
                if (i == 1) text = row % 5 == 0 ? "no eclipse visible" : (row % 2 ? "partial" : "total");
                if (text.find("no eclipse visible") != std::string::npos) text = "---";
                cross->AddValue({Variant(row)}, {Variant(headers[i])}, {Variant(" " + text + " ")});
            }
    };
    ASSERT_TRUE(r.Run()) << r.Errors();
    ASSERT_EQ(pages->GetCount(), 3);
    // Rows in numeric order with the header on every page.
    int headerPages = 0;
    std::vector<std::string> dates;
    for (int p = 0; p < pages->GetCount(); ++p) {
        TqlrReportPage* page = pages->GetPage(p);
        bool header = false;
        for (TqlrComponent* c : page->AllObjects())
            if (auto* m = dynamic_cast<TqlrCustomMemoView*>(c)) {
                if (m->Text() == "Obscuration") header = true;
                if (m->Text().find("-08-11") != std::string::npos) dates.push_back(m->Text());
            }
        headerPages += header;
    }
    EXPECT_EQ(headerPages, pages->GetCount());
    ASSERT_EQ(dates.size(), 120u);
    for (int i = 0; i < 120; ++i) EXPECT_EQ(dates[static_cast<std::size_t>(i)], " " + std::to_string(2000 + i) + "-08-11 ");

    const char* dir = std::getenv("CROSS_TEST_PICTURES");
    for (int p = 0; p < pages->GetCount(); ++p) {
        gui::TBitmap bmp(794, 1123);
        DrawPage(pages, p, bmp);
        bool ink = false;
        for (int y = 40; y < 140 && !ink; ++y)
            for (int x = 60; x < 700 && !ink; x += 2) ink = bmp.Canvas()->Pixels(x, y) != gui::clWhite;
        EXPECT_TRUE(ink) << "page " << p;
        if (dir) {
            gui::TPngImage png;
            png.Assign(&bmp);
            rtl::TFileStream f(std::string(dir) + "/cross_location_" + std::to_string(p + 1) + ".png", rtl::fmCreate);
            png.SaveToStream(f);
        }
    }
}

TEST(CrossBench, TwoThousandRowsByTwelveColumns)
{
    // Reports its times; never fails on speed.
    ViewRig r;
    ProgramSettings(r.view);
    r.view.OnMeasureMemo = nullptr;
    const auto t0 = std::chrono::steady_clock::now();
    r.view.BeginMatrix();
    for (int c = 0; c < 12; ++c)
        for (int row = 1; row <= 2000; ++row)
            r.view.AddValue({Variant(row)}, {Variant("Column " + std::to_string(c))}, {Variant(std::to_string(row * c))});
    r.view.EndMatrix();
    const double fill = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    EXPECT_EQ(r.view.RowCount(), 2000);

    OutputRig o(20);
    ProgramSettings(*o.cross);
    o.cross->OnMeasureMemo = nullptr;
    o.fill = [](TqlrCrossView& v) {
        for (int c = 0; c < 12; ++c)
            for (int row = 1; row <= 2000; ++row)
                v.AddValue({Variant(row)}, {Variant("C" + std::to_string(c))}, {Variant(std::to_string(row + c))});
    };
    const auto t1 = std::chrono::steady_clock::now();
    ASSERT_TRUE(o.Run()) << o.Errors();
    const double render = std::chrono::duration<double>(std::chrono::steady_clock::now() - t1).count();
    std::printf("cross-tab 2000 x 12: filled and laid out in %.3f s (target 0.5 s); printed in %.3f s over %d pages "
                "(target 2 s)\n",
                fill, render, o.pages->GetCount());
}

// ------------------------------------------------------ pieces on real pages

namespace {

// The output rig on the real store of prepared pages, so that the objects
// can be read back with their bounds and frames.
struct StoreOutputRig : OutputRig {
    TqlrPreviewPages* store;
    StoreOutputRig()
    {
        auto s = std::make_unique<TqlrPreviewPages>(&report);
        store = s.get();
        report.SetPreviewPages(std::move(s));
        pages = nullptr;
    }
    std::vector<TqlrCustomMemoView*> MemosWithText(int page, const std::string& text)
    {
        std::vector<TqlrCustomMemoView*> out;
        for (TqlrComponent* c : store->GetPage(page)->AllObjects())
            if (auto* m = dynamic_cast<TqlrCustomMemoView*>(c); m && m->Text() == text) out.push_back(m);
        return out;
    }
};

// Five columns of 100 units ("aaaaaaaaaa" ...), rows keyed 1..rows.
void FiveWideColumns(TqlrCrossView& v, int rows)
{
    for (int row = 1; row <= rows; ++row)
        for (int col = 0; col < 5; ++col)
            v.AddValue({Variant(row)}, {Variant(std::string(10, static_cast<char>('a' + col)))}, {Variant(row)});
}

} // namespace

TEST(CrossOutput, TitleAcrossACutIsSplitWithoutInnerLines)
{
    StoreOutputRig r;
    r.cross->ShowColumnTotal = r.cross->ShowRowTotal = false;
    r.cross->CornerMemos(1)->SetText("T");
    r.fill = [](TqlrCrossView& v) { FiveWideColumns(v, 2); };
    ASSERT_TRUE(r.Run()) << r.Errors();
    ASSERT_EQ(r.store->GetCount(), 2);
    // Row header 10 wide: three columns fit the first page, the cut lies at 300.
    auto first = r.MemosWithText(0, "T"), second = r.MemosWithText(1, "T");
    ASSERT_EQ(first.size(), 1u);
    ASSERT_EQ(second.size(), 1u);
    EXPECT_EQ(first[0]->Width(), 300);
    EXPECT_FALSE(first[0]->Frame()->Typ().Contains(TqlrFrameType::ftRight));
    EXPECT_TRUE(first[0]->Frame()->Typ().Contains(TqlrFrameType::ftLeft));
    EXPECT_EQ(second[0]->Width(), 200);
    EXPECT_FALSE(second[0]->Frame()->Typ().Contains(TqlrFrameType::ftLeft));
    EXPECT_TRUE(second[0]->Frame()->Typ().Contains(TqlrFrameType::ftRight));
    // The repeated row header sits left of the second piece too.
    EXPECT_EQ(r.MemosWithText(1, "2").size(), 3u);  // the caption of row 2 and its two cells
}

TEST(CrossOutput, HeadersOnlyWithTheFirstPiecesWithoutRepeat)
{
    StoreOutputRig r;
    r.cross->ShowColumnTotal = r.cross->ShowRowTotal = r.cross->ShowTitle = false;
    r.cross->RepeatHeaders = false;
    r.fill = [](TqlrCrossView& v) { FiveWideColumns(v, 20); };
    ASSERT_TRUE(r.Run()) << r.Errors();
    ASSERT_EQ(r.store->GetCount(), 4);
    // Across then down: (rows 1, columns 1) (rows 1, columns 2) (rows 2, columns 1) (rows 2, columns 2).
    const std::string firstColumn(10, 'a'), lastColumn(10, 'e');
    EXPECT_EQ(r.MemosWithText(0, firstColumn).size(), 1u);
    EXPECT_EQ(r.MemosWithText(1, lastColumn).size(), 1u);
    EXPECT_EQ(r.MemosWithText(2, firstColumn).size(), 0u);
    EXPECT_EQ(r.MemosWithText(3, lastColumn).size(), 0u);
    // Row 20 sits on the second row piece: its caption only beside the first column piece.
    EXPECT_EQ(r.MemosWithText(2, "20").size(), 4u);  // caption + three cells
    EXPECT_EQ(r.MemosWithText(3, "20").size(), 2u);  // two cells, no caption
}

TEST(CrossOutput, EndlessWidthGivesOnePieceAndAWiderPage)
{
    StoreOutputRig r;
    r.page->EndlessWidth = true;
    r.cross->ShowColumnTotal = r.cross->ShowRowTotal = false;
    r.fill = [](TqlrCrossView& v) { FiveWideColumns(v, 2); };
    ASSERT_TRUE(r.Run()) << r.Errors();
    ASSERT_EQ(r.store->GetCount(), 1);
    EXPECT_EQ(r.MemosWithText(0, std::string(10, 'e')).size(), 1u);
    EXPECT_GE(r.store->GetPageSize(0).X, 510);
}

TEST(CrossOutput, NextCrossStartsBesideAtTheSameHeight)
{
    StoreOutputRig r;
    r.cross->ShowColumnTotal = r.cross->ShowRowTotal = r.cross->ShowTitle = false;
    r.cross->ShowRowHeader = false;
    auto* next = new TqlrCrossView(r.cross->Parent());
    next->SetName("Cross2");
    next->SetBounds(0, 0, 100, 20);
    next->OnMeasureMemo = FakeMeasure;
    next->ShowColumnTotal = next->ShowRowTotal = next->ShowTitle = next->ShowRowHeader = false;
    r.cross->SetNextCross(next);
    r.cross->NextCrossGap = 10;
    r.fill = [](TqlrCrossView& v) {
        v.AddValue({Variant(1)}, {Variant("aaa")}, {Variant("x1")});
        v.AddValue({Variant(1)}, {Variant("bbb")}, {Variant("x2")});
    };
    r.report.OnBeforePrint = [&](TqlrReportComponent* c) {
        if (c == r.cross) r.fill(*r.cross);
        if (c == next) next->AddValue({Variant(1)}, {Variant("ccc")}, {Variant("y1")});
    };
    ASSERT_TRUE(r.Run()) << r.Errors();
    ASSERT_EQ(r.store->GetCount(), 1);
    auto x2 = r.MemosWithText(0, "x2"), y1 = r.MemosWithText(0, "y1");
    ASSERT_EQ(x2.size(), 1u);
    ASSERT_EQ(y1.size(), 1u);
    EXPECT_EQ(y1[0]->AbsLeft(), x2[0]->AbsLeft() + x2[0]->Width() + 10);
    EXPECT_EQ(y1[0]->AbsTop(), x2[0]->AbsTop());
}

TEST(CrossOutput, KeepTogetherStartsANewPageAndTerminationStops)
{
    StoreOutputRig r;
    r.cross->ShowColumnTotal = r.cross->ShowRowTotal = r.cross->ShowTitle = false;
    r.cross->KeepTogether = true;
    r.Memo(r.Band<TqlrReportTitle>("ReportTitle1", 0, 300), "Big", "title", 0, 20);
    r.fill = [](TqlrCrossView& v) {
        for (int row = 1; row <= 5; ++row) v.AddValue({Variant(row)}, {Variant("c")}, {Variant(row * 11)});
    };
    ASSERT_TRUE(r.Run()) << r.Errors();
    ASSERT_EQ(r.store->GetCount(), 2);
    EXPECT_EQ(r.MemosWithText(0, "11").size(), 0u);
    EXPECT_EQ(r.MemosWithText(1, "55").size(), 1u);

    StoreOutputRig t;
    t.cross->ShowColumnTotal = t.cross->ShowRowTotal = t.cross->ShowTitle = false;
    t.fill = [](TqlrCrossView& v) { FiveWideColumns(v, 60); };
    int cells = 0;
    t.cross->OnBeforePrintCell = [&](TqlrCustomMemoView*, int, int, int, const Variant&, const Variant&, const Variant&) {
        if (++cells == 10) t.report.SetTerminated(true);
    };
    EXPECT_FALSE(t.Run());
    // The first piece (17 rows of three cells) is finished, then the output stops.
    EXPECT_EQ(cells, 17 * 3 + 17 * 2);
}

TEST(CrossOutput, OverhangUpToFiveUnitsMovesWholeAndWideFirstLeafGivesEmptyPiece)
{
    for (int tail : {4, 8}) {
        StoreOutputRig r;
        r.cross->ShowColumnTotal = r.cross->ShowRowTotal = r.cross->ShowTitle = false;
        r.cross->SetColumnLevels(2);
        r.cross->MaxWidth = 400;
        r.cross->ColumnTotalMemos(1)->SetVisible(false);
        r.cross->OnBeforeCalcWidth = [tail](int column, const Variant&, long double& width) {
            if (column == 0) width = 366;
            if (column == 1) width = tail;
        };
        r.fill = [](TqlrCrossView& v) {
            v.AddValue({Variant(1)}, {Variant("A"), Variant("x")}, {Variant(1)});
            v.AddValue({Variant(1)}, {Variant("A"), Variant("y")}, {Variant(2)});
            v.AddValue({Variant(1)}, {Variant("B"), Variant("z")}, {Variant(3)});
        };
        ASSERT_TRUE(r.Run()) << r.Errors();
        ASSERT_EQ(r.store->GetCount(), 2) << tail;
        auto a0 = r.MemosWithText(0, "A"), a1 = r.MemosWithText(1, "A");
        ASSERT_EQ(a0.size(), 1u);
        if (tail == 4) {
            // 4 units beyond the cut: the whole caption stays with the first piece.
            EXPECT_EQ(a0[0]->Width(), 370);
            EXPECT_TRUE(a1.empty());
        } else {
            EXPECT_EQ(a0[0]->Width(), 366);
            ASSERT_EQ(a1.size(), 1u);
            EXPECT_EQ(a1[0]->Width(), 8);
            EXPECT_FALSE(a0[0]->Frame()->Typ().Contains(TqlrFrameType::ftRight));
            EXPECT_FALSE(a1[0]->Frame()->Typ().Contains(TqlrFrameType::ftLeft));
        }
    }

    // A first column wider than the page: an empty first piece (the row
    // header alone), then the piece holding it.
    StoreOutputRig w;
    w.cross->ShowColumnTotal = w.cross->ShowRowTotal = w.cross->ShowTitle = false;
    w.cross->MaxWidth = 500;
    w.fill = [](TqlrCrossView& v) { v.AddValue({Variant(7)}, {Variant(std::string(45, 'w'))}, {Variant(42)}); };
    ASSERT_TRUE(w.Run()) << w.Errors();
    ASSERT_EQ(w.store->GetCount(), 2);
    EXPECT_EQ(w.MemosWithText(0, "7").size(), 1u);
    EXPECT_EQ(w.MemosWithText(0, "42").size(), 0u);
    EXPECT_EQ(w.MemosWithText(1, "42").size(), 1u);
}

TEST(CrossOutput, CellVariablesValueAndTemplateChildrenBeforePrint)
{
    StoreOutputRig r;
    r.cross->ShowColumnTotal = r.cross->ShowRowTotal = r.cross->ShowTitle = false;
    auto* child = new TqlrMemoView(r.cross->CellMemos(0));
    child->SetBounds(1, 1, 5, 5);
    child->SetText("*");
    child->SetTag(1);
    r.fill = [](TqlrCrossView& v) {
        v.AddValue({Variant(1)}, {Variant("a")}, {Variant(10)});
        v.AddValue({Variant(1)}, {Variant("b")}, {Variant(20)});
        v.AddValue({Variant(2)}, {Variant("a")}, {Variant(30)});
    };
    std::vector<std::string> seen;
    r.report.OnBeforePrint = [&](TqlrReportComponent* c) {
        if (c == r.cross) {
            r.fill(*r.cross);
            return;
        }
        if (c->Name() == "Cross1Cell0")
            seen.push_back(rtl::VarToStr(GlobalVariables().GetVariable("RowIndex")) + "," +
                           rtl::VarToStr(GlobalVariables().GetVariable("ColumnIndex")) + "=" +
                           rtl::VarToStr(r.report.CurValue));
        if (c->Name() == "Cross1Object1") seen.push_back("child");
    };
    ASSERT_TRUE(r.Run()) << r.Errors();
    // Row 2 has no value in column "b": printed as 0.  The engine does not
    // run the event again when it prints the cells.
    const std::vector<std::string> expected{"0,0=10", "child", "0,1=20", "child", "1,0=30", "child", "1,1=0", "child"};
    EXPECT_EQ(seen, expected);
}

TEST(CrossOutput, ReprintedDataHeaderLeavesItsRoomOnFollowingPages)
{
    for (bool reprint : {true, false}) {
        enginetest::Rig r;
        auto* header = r.Band<TqlrHeader>("Header1", 0, 50);
        header->ReprintOnNewPage = reprint;
        r.Memo(header, "Head", "head", 0, 20);
        auto* band = r.Band<TqlrMasterData>("MasterData1", 60, 20);
        band->SetRowCount(1);
        auto* cross = new TqlrCrossView(band);
        cross->SetName("Cross1");
        cross->SetBounds(0, 0, 100, 20);
        cross->OnMeasureMemo = FakeMeasure;
        cross->ShowTitle = cross->ShowColumnTotal = cross->ShowRowTotal = false;
        r.report.OnBeforePrint = [&](TqlrReportComponent* c) {
            if (c == cross)
                for (int i = 1; i <= 40; ++i) cross->AddValue({Variant(i)}, {Variant("c")}, {Variant(i)});
        };
        ASSERT_TRUE(r.Run()) << r.Errors();
        std::vector<int> perPage;
        for (const auto& page : r.pages->Pages) {
            int rows = 0;
            for (const auto& rec : page.Objects)
                if (rec.Name.empty() && rec.Children.find("Cross1Cell") != std::string::npos) ++rows;
            perPage.push_back(rows);
        }
        // 50 for the header, 20 for the column header, 20 a row: 15 rows a
        // page while the header comes back, 17 on the pages without it.
        EXPECT_EQ(perPage, reprint ? (std::vector<int>{15, 15, 10}) : (std::vector<int>{15, 17, 8})) << reprint;
    }
}

// Cutting a long matrix into page pieces: the headers looked at per row
// printed stay as many when the matrix grows tenfold (a cut used to walk
// every header left unprinted, and each page the whole row tree).
TEST(CrossOutput, CuttingIntoPagesLooksAtEachHeaderOnce)
{
    std::vector<double> perRow;
    for (int rows : {200, 2000}) {
        OutputRig r;
        r.cross->SetRowLevels(2);
        r.fill = [rows](TqlrCrossView& v) {
            for (int i = 0; i < rows; ++i)
                for (int c = 0; c < 3; ++c) v.AddValue({Variant(i / 10), Variant(i)}, {Variant(c)}, {Variant(i)});
        };
        // Read as the run ends: the run puts the template back afterwards,
        // the cross-tab a new object.
        std::uint64_t work = 0;
        r.report.OnEndDoc = [&](qlr::TqlrReport*) { work = r.cross->OutputWork(); };
        ASSERT_TRUE(r.Run()) << r.Errors();
        ASSERT_GT(r.pages->GetCount(), rows / 20);
        ASSERT_GT(work, 0u);
        perRow.push_back(static_cast<double>(work) / rows);
    }
    EXPECT_LT(perRow[1], 1.5 * perRow[0]) << perRow[0] << " then " << perRow[1];
}

namespace {

// Ends a cross-tab as freeing it would (its destructor runs, its watchers
// hear of it) and fills its memory with a pattern, so that a later read of
// it finds garbage and a later write shows; the memory goes with this.
class EndedCross {
public:
    EndedCross() = default;
    EndedCross(const EndedCross&) = delete;
    EndedCross& operator=(const EndedCross&) = delete;
    ~EndedCross() { ::operator delete(FMemory); }
    void End(TqlrCrossView* cross)
    {
        if (FMemory) return;
        FMemory = cross;
        cross->~TqlrCrossView();
        std::memset(FMemory, kPattern, sizeof(TqlrCrossView));
    }
    bool Ended() const { return FMemory != nullptr; }
    bool Untouched() const
    {
        const auto* bytes = static_cast<const unsigned char*>(FMemory);
        return std::all_of(bytes, bytes + sizeof(TqlrCrossView), [](unsigned char b) { return b == kPattern; });
    }

private:
    static constexpr unsigned char kPattern = 0xA5;
    void* FMemory = nullptr;
};

// Sets a handler of kind `kind` that calls hit() on the cross-tab (the
// last kind on the report of the rig).
void ArmHandler(TqlrCrossView* cross, OutputRig* r, int kind, const std::function<void()>& hit)
{
    switch (kind) {
    case 0:
        cross->OnBeforePrintCell = [hit](TqlrCustomMemoView*, int, int, int, const Variant&, const Variant&,
                                         const Variant&) { hit(); };
        break;
    case 1: cross->OnBeforePrintRowHeader = [hit](TqlrCustomMemoView*, const Variant&, const Variant&, const Variant&) { hit(); }; break;
    case 2:
        cross->OnBeforePrintColumnHeader = [hit](TqlrCustomMemoView*, const Variant&, const Variant&, const Variant&) { hit(); };
        break;
    case 3: cross->OnBeforeCalcWidth = [hit](int, const Variant&, long double&) { hit(); }; break;
    case 4: cross->OnBeforeCalcHeight = [hit](int, const Variant&, long double&) { hit(); }; break;
    case 5:
        cross->OnMeasureMemo = [hit](TqlrCustomMemoView* m) {
            const TqlrCrossSize size = FakeMeasure(m);  // before the template may go
            hit();
            return size;
        };
        break;
    default:
        // The report's event on every object the cross-tab prints.
        r->report.OnBeforePrint = [cross, hit, inner = r->report.OnBeforePrint](TqlrReportComponent* c) {
            inner(c);
            if (c != cross) hit();
        };
    }
}

} // namespace

// A handler that frees the cross-tab while it is built or printed, at its
// first, second, middle or last call, for every handler the cross-tab fires:
// the cross-tab stops, touching nothing of itself, and the report finishes.
TEST(CrossOutput, AHandlerFreeingTheCrossTabStopsItCleanly)
{
    const char* names[] = {"cell", "row header", "column header", "width", "height", "measure", "report's object"};
    auto rig = [] {
        auto r = std::make_unique<OutputRig>();
        r->cross->SetRowLevels(2);
        r->fill = [](TqlrCrossView& v) {
            for (int i = 0; i < 40; ++i)
                for (int c = 0; c < 3; ++c) v.AddValue({Variant(i / 7), Variant(i)}, {Variant(c)}, {Variant(i)});
        };
        return r;
    };
    for (int kind = 0; kind < 7; ++kind) {
        int calls = 0;
        {
            auto r = rig();
            ArmHandler(r->cross, r.get(), kind, [&calls] { ++calls; });
            ASSERT_TRUE(r->Run()) << r->Errors();
        }
        ASSERT_GT(calls, 2) << names[kind];
        for (int at : {1, 2, calls / 2, calls}) {
            SCOPED_TRACE(std::string(names[kind]) + " at call " + std::to_string(at));
            auto r = rig();
            EndedCross ended;
            int call = 0;
            TqlrCrossView* cross = r->cross;
            ArmHandler(cross, r.get(), kind, [&] {
                if (++call == at) ended.End(cross);
            });
            bool ran = false;
            EXPECT_NO_THROW(ran = r->Run());
            EXPECT_TRUE(ran) << r->Errors();
            ASSERT_TRUE(ended.Ended());
            EXPECT_TRUE(ended.Untouched());
        }
    }
    // EndMatrix called by the caller, on a view of no report.
    for (int kind : {3, 4, 5}) {
        auto* view = new TqlrCrossView(nullptr);
        view->SetRowLevels(2);
        view->OnMeasureMemo = FakeMeasure;
        EndedCross ended;
        ArmHandler(view, nullptr, kind, [&] { ended.End(view); });
        view->BeginMatrix();
        for (int i = 0; i < 10; ++i) view->AddValue({Variant(i / 3), Variant(i)}, {Variant("c")}, {Variant(i)});
        EXPECT_NO_THROW(view->EndMatrix()) << names[kind];
        ASSERT_TRUE(ended.Ended());
        EXPECT_TRUE(ended.Untouched());
    }
}

} // namespace cross_output_test
