// Integer parameters of the grid's public calls that size, index or count
// (button sizes, radio indexes, spans, levels, widths, the column calls and
// the calls on merged blocks) at -1, 0, 2^31 - 1
// and -2^31, each followed by a paint: no call or paint hangs (10 s is ten
// times the longest that one may take), none raises, and a cell's button
// stays inside its cell.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <iterator>
#include <climits>
#include <cstdlib>
#include <functional>
#include <string>
#include <tuple>

#include "HangGuard.h"
#include "grid/ExGrid.h"
#include "platform/gui/Forms.h"
#include "platform/rtl/Classes.h"

using namespace grid;

namespace {

struct ExtremesFixture : testing::Test {
    std::unique_ptr<gui::TForm> Form;
    TExStringGrid* G = nullptr;
    void Fresh()
    {
        Form = std::make_unique<gui::TForm>(nullptr);
        Form->SetBounds(0, 0, 500, 300);
        G = new TExStringGrid(Form.get());
        G->SetParent(Form.get());
        G->SetBounds(0, 0, 400, 200);
        G->SetColCount(5);
        G->SetRowCount(8);
        G->SetDefaultColWidth(64);
        G->SetDefaultRowHeight(22);
        for (int r = 1; r < 8; ++r) G->SetCells(1, r, "r" + std::to_string(r));
    }
};

struct Call {
    const char* name;
    std::function<void(TExStringGrid&, int)> run;
};

rtl::TStringList* Choices()
{
    auto* sl = new rtl::TStringList;
    for (const char* s : {"a", "b", "c"}) sl->Add(s);
    return sl;
}

const Call Calls[] = {
    {"AddButton width and height", [](TExStringGrid& g, int v) { g.AddButton(1, 1, v, v, "b", TCellHAlign::haLeft, TCellVAlign::vaTop); }},
    {"AddButton width", [](TExStringGrid& g, int v) { g.AddButton(1, 1, v, 16, "b", TCellHAlign::haRight, TCellVAlign::vaCenter); }},
    {"AddButton height", [](TExStringGrid& g, int v) { g.AddButton(1, 1, 30, v, "b", TCellHAlign::haFull, TCellVAlign::vaTop); }},
    {"AddBitButton sizes", [](TExStringGrid& g, int v) { g.AddBitButton(1, 1, v, v, "b", nullptr, TCellHAlign::haLeft, TCellVAlign::vaTop); }},
    {"AddRadio direction and index", [](TExStringGrid& g, int v) { g.AddRadio(1, 1, v, v, Choices()); }},
    {"SetRadioIdx then ToggleRadio", [](TExStringGrid& g, int v) {
         g.AddRadio(1, 1, 0, 0, Choices());
         g.SetRadioIdx(1, 1, v);
         g.ToggleRadio(1, 1, false);
         int idx = -7;
         g.GetRadioIdx(1, 1, idx);
         EXPECT_GE(idx, -1);
         EXPECT_LT(idx, 3);
     }},
    {"MergeCells spans", [](TExStringGrid& g, int v) { g.MergeCells(1, 1, v, v); }},
    {"MergeCells at", [](TExStringGrid& g, int v) { g.MergeCells(v, v, 2, 2); }},
    {"AddNode span", [](TExStringGrid& g, int v) { g.AddNode(2, v); }},
    {"AddNode row", [](TExStringGrid& g, int v) { g.AddNode(v, 2); }},
    {"AddImageIdx index", [](TExStringGrid& g, int v) { g.AddImageIdx(1, 1, v, TCellHAlign::haLeft, TCellVAlign::vaTop); }},
    {"AddProgressPie value", [](TExStringGrid& g, int v) { g.AddProgressPie(1, 1, gui::clRed, v); }},
    {"SplitCells at", [](TExStringGrid& g, int v) {
         g.MergeCells(1, 1, 2, 2);
         g.SplitCells(v, v);
     }},
    {"MergeColumnCells and SplitColumnCells", [](TExStringGrid& g, int v) {
         g.MergeColumnCells(v, true);
         g.SplitColumnCells(v);
     }},
    {"MergeRowCells and SplitRowCells", [](TExStringGrid& g, int v) {
         g.MergeRowCells(v, false);
         g.SplitRowCells(v);
     }},
    {"MergeCols", [](TExStringGrid& g, int v) { g.MergeCols(v, v == 0 ? 1 : v, " "); }},
    {"InsertCols at", [](TExStringGrid& g, int v) { g.MergeCells(1, 1, 2, 2); g.InsertCols(v, 1); }},
    // A count past the grid's limits is refused with the grid's own error.
    {"InsertCols count", [](TExStringGrid& g, int v) {
         EXPECT_NO_FATAL_FAILURE(try { g.InsertCols(2, v); } catch (const gui::EInvalidGridOperation&) {});
     }},
    {"RemoveCols at and count", [](TExStringGrid& g, int v) {
         g.MergeCells(1, 1, 2, 2);
         g.RemoveCols(v, 1);
         g.RemoveCols(1, v);
     }},
    {"HideColumns and UnHideColumns", [](TExStringGrid& g, int v) {
         g.MergeCells(1, 1, 3, 1);
         g.HideColumns(v, 2);
         g.HideColumns(2, v);
         g.UnHideColumns(v, v);
     }},
    {"SwapColumns", [](TExStringGrid& g, int v) { g.SwapColumns(v, 1); }},
    // A move from or to an index outside the grid is refused with the
    // platform grid's index error; the grid is left as it was.
    {"MoveColumn", [](TExStringGrid& g, int v) {
         g.MergeCells(1, 1, 2, 2);
         EXPECT_NO_FATAL_FAILURE(try { g.MoveColumn(v, 1); } catch (const gui::EInvalidGridOperation&) {});
     }},
    {"MoveRow", [](TExStringGrid& g, int v) {
         g.MergeCells(1, 1, 2, 2);
         EXPECT_NO_FATAL_FAILURE(try { g.MoveRow(1, v); } catch (const gui::EInvalidGridOperation&) {});
     }},
    {"InsertRows and RemoveRows through a block", [](TExStringGrid& g, int v) {
         g.MergeCells(1, 1, 2, 3);
         g.InsertRows(v, 1);
         g.RemoveRows(v, 1);
         g.RemoveRows(2, v);
     }},
    {"SetColWidths", [](TExStringGrid& g, int v) { g.SetColWidths(1, v); }},
    {"SetRowHeights", [](TExStringGrid& g, int v) { g.SetRowHeights(1, v); }},
};

const int Values[] = {-1, 0, INT_MAX, INT_MIN};

} // namespace

TEST_F(ExtremesFixture, EveryCallAndThePaintAfterItAtEveryExtreme)
{
    using clock = tectest::CpuClock;
    const double guard = tectest::HangGuardSeconds(10);
    for (const Call& c : Calls)
        for (int v : Values) {
            SCOPED_TRACE(std::string(c.name) + " at " + std::to_string(v));
            Fresh();
            const auto t0 = clock::now();
            try {
                c.run(*G, v);
            } catch (const std::exception& e) {
                ADD_FAILURE() << "raised: " << e.what();
            }
            const auto t1 = clock::now();
            try {
                G->GetImage();
            } catch (const std::exception& e) {
                ADD_FAILURE() << "the paint raised: " << e.what();
            }
            const auto t2 = clock::now();
            EXPECT_LT(std::chrono::duration<double>(t1 - t0).count(), guard) << "the call";
            EXPECT_LT(std::chrono::duration<double>(t2 - t1).count(), guard) << "the paint";
        }
}

// A button of any stored size is drawn inside its own cell: the cells
// beside it paint as they do without it.
TEST_F(ExtremesFixture, AButtonStaysInsideItsCell)
{
    Fresh();
    auto plain = G->GetImage();
    for (int size : {8000, INT_MAX, -1}) {
        SCOPED_TRACE(size);
        Fresh();
        G->AddButton(1, 1, size, size, "b", TCellHAlign::haLeft, TCellVAlign::vaTop);
        auto shot = G->GetImage();
        for (auto [c, r] : {std::pair{2, 1}, std::pair{1, 2}, std::pair{2, 2}}) {
            const gui::TRect rc = G->gui::TCustomGrid::CellRect(c, r);
            const int x = (rc.Left + rc.Right) / 2, y = (rc.Top + rc.Bottom) / 2;
            EXPECT_EQ(shot->Canvas()->Pixels(x, y), plain->Canvas()->Pixels(x, y)) << "cell " << c << "," << r;
        }
    }
}

// Down in a merged block that a row removal cut past the last row stays
// on the grid's rows (it raised "Grid index out of range").
TEST_F(ExtremesFixture, DownInAMergedBlockCutByARemoval)
{
    Fresh();
    G->SetRowCount(6);
    G->MergeCells(1, 1, 1, 4);  // rows 1..4
    G->RemoveRows(4, 2);
    ASSERT_EQ(G->RowCount(), 4);
    G->SetFocus();
    G->MoveColRow(1, 1, true, false);
    uint16_t key = gui::VK_DOWN;
    EXPECT_NO_THROW(G->Perform(gui::WM_KEYDOWN, key, 0));
    EXPECT_LT(G->Row(), G->RowCount());
    EXPECT_NO_THROW(G->GetImage());
}

// The calls that size, count, hide, clear and index rows and columns, at
// the same extremes: a count past the grid's limits is refused at once
// with the grid's own error (it crashed, or froze for minutes allocating),
// a range is taken to the cells that exist (clearing 2^31 - 1 columns of
// an 8 x 5 grid took over 10 s), and a paint follows.
namespace {

const Call RowAndColumnCalls[] = {
    {"InsertRows at", [](TExStringGrid& g, int v) { g.InsertRows(v, 1); }},
    {"InsertRows count", [](TExStringGrid& g, int v) { g.InsertRows(2, v); }},
    {"InsertRows count at the end", [](TExStringGrid& g, int v) { g.InsertRows(g.RowCount(), v); }},
    {"RemoveRows at and count", [](TExStringGrid& g, int v) { g.RemoveRows(v, v); }},
    {"RemoveRows count", [](TExStringGrid& g, int v) { g.RemoveRows(2, v); }},
    {"InsertCols at", [](TExStringGrid& g, int v) { g.InsertCols(v, 1); }},
    {"InsertCols count", [](TExStringGrid& g, int v) { g.InsertCols(2, v); }},
    {"RemoveCols at and count", [](TExStringGrid& g, int v) { g.RemoveCols(v, v); }},
    {"RemoveCols count", [](TExStringGrid& g, int v) { g.RemoveCols(2, v); }},
    {"HideRows to", [](TExStringGrid& g, int v) { g.HideRows(1, v); }},
    {"HideRows from", [](TExStringGrid& g, int v) { g.HideRows(v, 3); }},
    {"UnHideRows to", [](TExStringGrid& g, int v) { g.HideRow(2); g.UnHideRows(0, v); }},
    {"HideColumns to", [](TExStringGrid& g, int v) { g.HideColumns(1, v); }},
    {"HideColumns from", [](TExStringGrid& g, int v) { g.HideColumns(v, 2); }},
    {"UnHideColumns to", [](TExStringGrid& g, int v) { g.HideColumn(2); g.UnHideColumns(0, v); }},
    {"ClearRect from", [](TExStringGrid& g, int v) { g.ClearRect(v, v, 3, 3); }},
    {"ClearRect to", [](TExStringGrid& g, int v) { g.ClearRect(1, 1, v, v); }},
    {"ClearRect 100000", [](TExStringGrid& g, int) { g.ClearRect(1, 1, 100000, 100000); }},
    {"ClearRows", [](TExStringGrid& g, int v) { g.ClearRows(v, v); }},
    {"ClearCols count", [](TExStringGrid& g, int v) { g.ClearCols(1, v); }},
    {"ClearCols at", [](TExStringGrid& g, int v) { g.ClearCols(v, 2); }},
    {"ClearNormalRows count", [](TExStringGrid& g, int v) { g.ClearNormalRows(1, v); }},
    {"ClearNormalRows at", [](TExStringGrid& g, int v) { g.ClearNormalRows(v, 2); }},
    {"ClearNormalCols count", [](TExStringGrid& g, int v) { g.ClearNormalCols(1, v); }},
    {"ClearNormalCols at", [](TExStringGrid& g, int v) { g.ClearNormalCols(v, 2); }},
    {"InsertTagInRange", [](TExStringGrid& g, int v) { g.InsertTagInRange("r", "b", false, 1, 1, v, v); }},
    {"RemoveTagInRange", [](TExStringGrid& g, int v) { g.RemoveTagInRange("b", v, v, 3, 3); }},
    {"RemoveDuplicates", [](TExStringGrid& g, int v) { g.RemoveDuplicates(v, true); }},
    {"MergeCols", [](TExStringGrid& g, int v) { g.MergeCols(1, v, " "); }},
    {"SetRowCount", [](TExStringGrid& g, int v) { g.SetRowCount(v); }},
    {"SetColCount", [](TExStringGrid& g, int v) { g.SetColCount(v); }},
    {"SetFixedFooters", [](TExStringGrid& g, int v) { g.SetFixedFooters(v); }},
    {"SetFixedRightCols", [](TExStringGrid& g, int v) { g.SetFixedRightCols(v); }},
    {"SetDefaultRowHeight", [](TExStringGrid& g, int v) { g.SetDefaultRowHeight(v); }},
    {"SetFixedColWidth", [](TExStringGrid& g, int v) { g.SetFixedColWidth(v); }},
    {"SetFixedRowHeight", [](TExStringGrid& g, int v) { g.SetFixedRowHeight(v); }},
    {"SetMaxEditLength", [](TExStringGrid& g, int v) { g.SetMaxEditLength(v); }},
    {"SetAllColWidths", [](TExStringGrid& g, int v) { g.HideColumn(2); g.SetAllColWidths(v, 30); g.GetAllColWidths(v); }},
    {"SetRowColor", [](TExStringGrid& g, int v) { g.SetRowColor(v, gui::clRed); g.SetRowFontColor(v, gui::clRed); }},
    {"SetCellColor", [](TExStringGrid& g, int v) { g.SetCellColor(v, v, gui::clRed); g.GetCellBrushColor(v, v); }},
    {"Hidden row reads", [](TExStringGrid& g, int v) {
         g.HideRow(2);
         g.GetHiddenRowItems(v);
         std::string s;
         g.GetAllCells(v, v, s);
         g.GetAllObjects(v, v);
     }},
    {"SelectRows", [](TExStringGrid& g, int v) { g.SelectRows(v, v); g.SelectRows(1, v); }},
    {"SelectCols", [](TExStringGrid& g, int v) { g.SelectCols(v, v); g.SelectCols(1, v); }},
    {"SelectRange", [](TExStringGrid& g, int v) { g.SelectRange(v, v, v, v); g.SelectRange(1, v, 1, v); }},
    {"SelectCells", [](TExStringGrid& g, int v) { g.SelectCells(v, v, 2, 2); }},
    {"ScrollInView", [](TExStringGrid& g, int v) { g.ScrollInView(v, v); }},
    {"Zoom", [](TExStringGrid& g, int v) { g.Zoom(v); }},
    {"AutoSizeCol", [](TExStringGrid& g, int v) { g.AutoSizeCol(v); }},
    {"AutoSize paddings", [](TExStringGrid& g, int v) {
         g.AutoSizeColumns(true, v);
         g.AutoSizeRows(true, v);
         g.AutoSizeCells(true, v, v);
     }},
    {"AutoSizeRow", [](TExStringGrid& g, int v) { g.AutoSizeRow(v, v); }},
    {"AutoNumberCol", [](TExStringGrid& g, int v) { g.AutoNumberCol(v); }},
    {"SwapRows and SwapColumns", [](TExStringGrid& g, int v) {
         g.SwapRows(1, v);
         g.SwapColumns(1, v);
     }},
    {"MoveRow and MoveColumn", [](TExStringGrid& g, int v) {
         g.MoveRow(1, v);
         g.MoveColumn(1, v);
     }},
    {"Group", [](TExStringGrid& g, int v) { g.Group(v); }},
    {"SetGroupColumn", [](TExStringGrid& g, int v) { g.SetGroupColumn(v); }},
    {"Sort", [](TExStringGrid& g, int v) { g.Sort(v, TSortDirection::sdAscending); }},
    {"SetFilterDropDownRow", [](TExStringGrid& g, int v) { g.SetFilterDropDownRow(v); }},
    {"AddCheckBoxColumn and AddRadioButtonColumn", [](TExStringGrid& g, int v) {
         g.AddCheckBoxColumn(v);
         g.AddRadioButtonColumn(v);
     }},
    {"Sorted row indexes", [](TExStringGrid& g, int v) {
         g.Sort(1, TSortDirection::sdDescending);
         g.SortedRowIndex(v);
         g.UnSortedRowIndex(v);
     }},
    // A sort column outside the grid is refused: the walk over the columns
    // after it (SortSettings.Full) froze for minutes from -2^31.
    {"QuickSort column", [](TExStringGrid& g, int v) { g.QuickSort(v, 1, 7); }},
    {"CompareRows column", [](TExStringGrid& g, int v) { g.CompareRows(v, 1, 2); }},
    {"SortLine column", [](TExStringGrid& g, int v) { g.SortLine(v, 1, 2); }},
    // Rows past the store are refused (it grew toward 2^31 rows for 10 s).
    {"ExchangeStoreRows", [](TExStringGrid& g, int v) {
         g.ExchangeStoreRows(v, 3);
         g.ExchangeStoreRows(3, v);
         EXPECT_EQ(g.Cells(1, 3), "r3");
     }},
    {"ExchangeRowData", [](TExStringGrid& g, int v) { g.ExchangeRowData(v, 3); }},
    {"NthSelectedRow", [](TExStringGrid& g, int v) {
         g.SelectRows(2, 3);
         EXPECT_EQ(g.NthSelectedRow(v), v == 0 ? 2 : -1);
     }},
    {"Column calculations over a row range", [](TExStringGrid& g, int v) {
         g.ColumnSum(1, 0, v);
         g.ColumnAvg(1, v, 3);
         g.ColumnMin(v, 1, 3);
         g.ColumnMax(1, v, v);
         g.ColumnCustomCalc(1, 0, v);
     }},
    {"Row calculations over a column range", [](TExStringGrid& g, int v) {
         g.RowSum(1, 0, v);
         g.RowAvg(1, v, 3);
         g.RowMin(v, 1, 3);
         g.RowMax(1, v, v);
     }},
    {"CheckCells", [](TExStringGrid& g, int v) {
         g.CheckCells(1, 1, v, v);
         g.CheckCells(v, v, 2, 2);
     }},
    {"InsertRowsInGroupAfter", [](TExStringGrid& g, int v) {
         g.InsertRowsInGroupAfter(v, 1);
         g.InsertRowsInGroupAfter(2, v);
     }},
    {"RemoveRowBlock", [](TExStringGrid& g, int v) {
         g.RemoveRowBlock(v, 1);
         g.RemoveRowBlock(2, v);
     }},
    {"SelectionToForm", [](TExStringGrid& g, int v) {
         delete g.SelectionToForm(gui::TGridRect{1, 1, v, v});
         delete g.SelectionToForm(gui::TGridRect{v, v, 2, 2});
     }},
    {"SetZoomFactor", [](TExStringGrid& g, int v) {
         g.SetZoomFactor(v);
         EXPECT_LE(std::abs(g.ZoomFactor()), 10);
     }},
    {"PasteTextAtCell", [](TExStringGrid& g, int v) {
         int lines = 0, fields = 0;
         g.PasteTextAtCell(v, v, lines, fields, "a\tb\r\nc\td");
     }},
};

} // namespace

TEST_F(ExtremesFixture, RowAndColumnCallsAtEveryExtreme)
{
    using clock = tectest::CpuClock;
    const double guard = tectest::HangGuardSeconds(10);
    for (const Call& c : RowAndColumnCalls)
        for (int v : Values) {
            SCOPED_TRACE(std::string(c.name) + " at " + std::to_string(v));
            Fresh();
            const auto t0 = clock::now();
            try {
                c.run(*G, v);
            } catch (const gui::EInvalidGridOperation&) {
                // a refusal: the grid is as it was
            } catch (const std::exception& e) {
                // A check box or radio button outside the grid is refused
                // with its own message.
                if (std::string(e.what()) != "Invalid cell") ADD_FAILURE() << "raised: " << e.what();
            }
            EXPECT_LE(G->RowCount(), 8 + 1) << "a count past the limits grew the grid";
            EXPECT_NO_THROW(G->GetImage());
            EXPECT_NO_THROW(G->SetCells(0, 0, "still"));
            EXPECT_LT(std::chrono::duration<double>(clock::now() - t0).count(), guard);
        }
}

// A count the grid cannot hold is refused before anything changes; the
// largest counts it holds (twice what its files save, so that a writer
// refuses such a grid with its own message) stay possible.
TEST_F(ExtremesFixture, CountsPastTheGridsLimitsAreRefused)
{
    Fresh();
    EXPECT_THROW(G->SetRowCount(INT_MAX), gui::EInvalidGridOperation);
    EXPECT_THROW(G->SetColCount(INT_MAX), gui::EInvalidGridOperation);
    EXPECT_THROW(G->InsertRows(2, INT_MAX), gui::EInvalidGridOperation);
    EXPECT_THROW(G->InsertCols(2, INT_MAX - 3), gui::EInvalidGridOperation);
    EXPECT_EQ(G->RowCount(), 8);
    EXPECT_EQ(G->ColCount(), 5);
    EXPECT_EQ(G->Cells(1, 2), "r2");
    G->SetRowCount(1 << 20);
    EXPECT_EQ(G->RowCount(), 1 << 20);
    G->SetColCount(2);
    G->SetRowCount(1 << 25);
    EXPECT_EQ(G->RowCount(), 1 << 25);
    G->SetRowCount(8);
    G->SetColCount((1 << 25) - 1);
    EXPECT_EQ(G->ColCount(), (1 << 25) - 1);
}

// The node calls at a row outside the grid answer at once and change
// nothing: they walked back from the row given, one row at a time (seconds
// at 2^31 - 1), and InsertChildRow appended a row.  The time of one call
// far outside is compared with a hundred calls at the last row.
TEST_F(ExtremesFixture, NodeCallsAtARowOutsideTheGrid)
{
    using clock = tectest::CpuClock;
    auto seconds = [](clock::time_point t0) { return std::chrono::duration<double>(clock::now() - t0).count(); };
    const std::function<void(TExStringGrid&, int)> calls[] = {
        [](TExStringGrid& g, int row) { EXPECT_EQ(g.GetParentRow(row), -1); },
        [](TExStringGrid& g, int row) { g.InsertChildRow(row, 0); },
        [](TExStringGrid& g, int row) { g.RemoveChildRow(row); },
    };
    for (std::size_t k = 0; k < std::size(calls); ++k) {
        SCOPED_TRACE(k);
        Fresh();
        G->AddNode(2, 4);
        auto t0 = clock::now();
        for (int n = 0; n < 100; ++n) G->GetParentRow(7);
        const double near = seconds(t0);
        for (int row : {INT_MAX, INT_MAX - 1, INT_MIN, 8 + 1}) {
            t0 = clock::now();
            calls[k](*G, row);
            EXPECT_LT(seconds(t0), 20 * std::max(near, 0.005)) << row;
            EXPECT_EQ(G->RowCount(), 8) << row;
            EXPECT_EQ(G->GetNodeSpan(2), 4) << row;
            EXPECT_EQ(G->Cells(1, 7), "r7") << row;
        }
    }
}

// A child row's place outside its node (before the node, in the fixed rows,
// past the group, or overflowing at the extremes) is taken as the group's
// nearest place: the row goes into the group, which grows by it, and no
// fixed row or row after the group moves into it.
TEST_F(ExtremesFixture, AChildRowPlaceOutsideItsNodeStaysInTheGroup)
{
    struct Case {
        int insertAt;
        int row;  // where the new row goes
    };
    const Case cases[] = {{-1, 3}, {-3, 3}, {INT_MIN, 3}, {4, 6}, {5, 6}, {INT_MAX - 1, 6}, {INT_MAX, 6}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.insertAt);
        Fresh();
        G->SetFixedRows(1);
        G->AddNode(2, 4);  // r2 over r3..r5
        G->InsertChildRow(2, c.insertAt);
        ASSERT_EQ(G->RowCount(), 9);
        EXPECT_EQ(G->FixedRows(), 1);
        EXPECT_EQ(G->Cells(1, 1), "r1");
        EXPECT_EQ(G->Cells(1, c.row), "");
        EXPECT_EQ(G->GetNodeSpan(2), 5);
        G->ContractNode(2);
        // Contracted, the group hides its own rows only: r6 and r7 stay.
        EXPECT_EQ(G->RowCount(), 5);
        EXPECT_EQ(G->Cells(1, 3), "r6");
        EXPECT_EQ(G->Cells(1, 4), "r7");
    }
}

// Per-row marks and row or column selections at indexes and counts far
// outside the grid: nothing outside is marked or grown (a mark at row
// 30,000,000 took 3.7 s and 734 MB, one at 2^31 - 1 ran out of memory), a
// count up to the largest int selects to the last row without overflowing.
TEST_F(ExtremesFixture, RowMarksAndSelectionsOutsideTheGrid)
{
    Fresh();
    G->ShowModified()->SetEnabled(true);
    for (int row : {8, 1000000, INT_MAX, -1, INT_MIN}) {
        EXPECT_NO_THROW(G->SetRowModified(row, true)) << row;
        EXPECT_FALSE(G->GetRowModified(row)) << row;
    }
    EXPECT_EQ(G->ModifiedRowCount(), 0);
    G->SetRowModified(7, true);
    EXPECT_EQ(G->ModifiedRowCount(), 1);
    EXPECT_NO_THROW(G->GetImage());

    G->SelectRows(3, INT_MAX);
    EXPECT_EQ(G->Selection().Top, 3);
    EXPECT_EQ(G->Selection().Bottom, 7);
    G->SelectCols(2, INT_MAX);
    EXPECT_EQ(G->Selection().Left, 2);
    EXPECT_EQ(G->Selection().Right, 4);

    G->MouseActions()->SetDisjunctRowSelect(true);
    G->MouseActions()->SetDisjunctColSelect(true);
    for (auto [index, count, selected] : {std::tuple{3, INT_MAX, 5}, std::tuple{INT_MIN, INT_MAX, 0}, std::tuple{INT_MAX, INT_MAX, 0}}) {
        SCOPED_TRACE(std::to_string(index) + ", " + std::to_string(count));
        G->ClearRowSelect();
        EXPECT_NO_THROW(G->SelectRows(index, count));
        EXPECT_EQ(G->SelectedRowCount(), selected);
        EXPECT_NO_THROW(G->UnSelectRows(index, count));
        EXPECT_EQ(G->SelectedRowCount(), 0);
    }
    EXPECT_NO_THROW(G->SelectCols(3, INT_MAX));
    EXPECT_TRUE(G->GetColSelect(4));
    EXPECT_NO_THROW(G->UnSelectCols(3, INT_MAX));
    EXPECT_FALSE(G->GetColSelect(4));
}

// The largest padding a caller may pass widens (or heightens) every sized
// column and row: it never wraps round to a narrow one.
TEST_F(ExtremesFixture, TheLargestPaddingNeverNarrows)
{
    Fresh();
    G->AutoSizeColumns(false, 0);
    const int width = G->ColWidths(1);
    G->AutoSizeColumns(false, INT_MAX);
    EXPECT_GE(G->ColWidths(1), width);
    G->AutoSizeRows(false, 0);
    const int height = G->RowHeights(1);
    G->AutoSizeRows(false, INT_MAX);
    EXPECT_GE(G->RowHeights(1), height);
    G->GetImage();
}

// A grouped grid at the largest int: a sort column or an undo item there
// stays at a column past the grid when UnGroup inserts the grouped column
// (the sum wrapped to -2^31), and a row that tall paints.
TEST_F(ExtremesFixture, GroupedCallsAtTheLargestInt)
{
    const Call calls[] = {
        {"Sort", [](TExStringGrid& g, int v) { g.Sort(v, TSortDirection::sdAscending); }},
        {"SetRowHeights", [](TExStringGrid& g, int v) { g.SetRowHeights(2, v); }},
        {"SizeRowToLines", [](TExStringGrid& g, int v) { g.SizeRowToLines(2, v, v); }},
    };
    for (const Call& c : calls) {
        SCOPED_TRACE(c.name);
        Fresh();
        for (int r = 1; r < 8; ++r) G->SetCells(2, r, r % 2 ? "A" : "B");
        G->Group(2);
        c.run(*G, INT_MAX);
        EXPECT_NO_THROW(G->GetImage());
        G->UnGroup();
        EXPECT_GE(G->SortSettings()->Column(), -1);
        EXPECT_NO_THROW(G->GetImage());
    }
}
