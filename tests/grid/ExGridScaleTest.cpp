// Whole-grid calls at 100,000 rows give the right rows, each under a
// generous hang guard (the speed itself is the sweep benchmark's): sorting
// inside 10,000 groups, sub-grouping and its undoing, ExpandOne over 10,000
// nodes, expanding over filtered rows, 10,000 single hides, deselecting
// from the bottom, emptying a long undo history and measuring a cell of
// 40,000 lines.  Beside them the small cases that pin down what the faster
// paths must keep: ExpandOne over nested nodes, the order of the selected
// rows, grouping a grid with hidden rows.  Last, the growth of every
// whole-grid sort and of the unsort from 20,000 to 200,000 rows.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "GrowthFactor.h"
#include "HangGuard.h"
#include "grid/ExGrid.h"
#include "grid/ExGridFilter.h"
#include "gridbase/BaseGrid.h"
#include "platform/gui/Forms.h"
#include "platform/gui/InputSim.h"

using namespace grid;

namespace {

using V = std::vector<std::string>;

// A hang guard: far above what the call needs on a loaded two-core machine.
constexpr double kGuardMs = 20000 * tectest::kHangGuardFactor;

struct Stopwatch {
    std::chrono::steady_clock::time_point Start = std::chrono::steady_clock::now();
    double Ms() const
    {
        return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - Start).count();
    }
};

struct ScaleFixture : testing::Test {
    gui::TForm Form{nullptr};
    TExStringGrid* G = new TExStringGrid(&Form);
    ScaleFixture()
    {
        Form.SetBounds(0, 0, 700, 500);
        G->SetParent(&Form);
        G->SetBounds(0, 0, 600, 400);
    }
    // rows data rows under a header row: column 0 the row number, 1 a
    // number in pseudo-random order, 2 the group key (runs of per rows),
    // 3 a sub-group key (runs of sub rows).
    void Fill(int rows, int per, int sub)
    {
        G->SetColCount(4);
        G->SetRowCount(rows + 1);
        for (int r = 1; r <= rows; ++r) {
            G->SetCells(0, r, std::to_string(r));
            G->SetCells(1, r, std::to_string((r * 7919) % 100003));
            G->SetCells(2, r, "g" + std::to_string(100000 + (r - 1) / per));
            G->SetCells(3, r, "s" + std::to_string(100000 + (r - 1) / sub));
        }
    }
    V Column(int c)
    {
        V v;
        for (int r = G->FixedRows(); r < G->RowCount(); ++r) v.push_back(G->Cells(c, r));
        return v;
    }
};

} // namespace

// Header clicks on a grouped grid sort inside each group; with 10,000
// groups each group's keys are read, not the whole grid's per group.
TEST_F(ScaleFixture, SortingInsideTenThousandGroupsOrdersEachGroup)
{
    Fill(100000, 10, 10);
    G->Group(2);
    ASSERT_EQ(G->NumNodes(), 10000);
    G->SortSettings()->SetColumn(1);
    Stopwatch w;
    G->QSortGroup();
    EXPECT_LT(w.Ms(), kGuardMs);
    ASSERT_EQ(G->RowCount(), 110001);
    int checked = 0;
    for (int r = 1; r < G->RowCount(); ++r) {
        if (G->IsNode(r)) continue;
        if (!G->IsNode(r - 1)) {
            ASSERT_LE(std::atoi(G->Cells(1, r - 1).c_str()), std::atoi(G->Cells(1, r).c_str())) << "row " << r;
            ++checked;
        }
    }
    EXPECT_EQ(checked, 90000);
}

// Sub-groups of two rows inside 10,000 groups, then taken away again: every
// data row has its sub-group value back.
TEST_F(ScaleFixture, SubGroupAndSubUnGroupOverTenThousandGroups)
{
    Fill(100000, 10, 2);
    G->SetColCount(5);  // a column after the sub-group key for the headers' values
    G->Group(2);
    Stopwatch w;
    G->SubGroup(2);  // the sub-group key, in column 2 once the group column went
    EXPECT_LT(w.Ms(), kGuardMs);
    EXPECT_EQ(G->RowCount(), 1 + 100000 + 10000 + 50000);
    Stopwatch u;
    G->SubUnGroup(2);
    EXPECT_LT(u.Ms(), kGuardMs);
    ASSERT_EQ(G->RowCount(), 1 + 100000 + 10000);
    for (int r = 1; r < G->RowCount(); ++r) {
        if (G->IsNode(r)) continue;
        const int row = std::atoi(G->Cells(0, r).c_str());
        ASSERT_EQ(G->Cells(2, r), "s" + std::to_string(100000 + (row - 1) / 2)) << "row " << r;
    }
}

// Ten groups of 10,000 rows with 50,000 sub-groups: each sub-group's
// parent is found without walking back through its group.
TEST_F(ScaleFixture, SubGroupAndSubUnGroupInTenLargeGroups)
{
    Fill(100000, 10000, 2);
    G->SetColCount(5);
    G->Group(2);
    Stopwatch w;
    G->SubGroup(2);
    EXPECT_LT(w.Ms(), kGuardMs);
    EXPECT_EQ(G->RowCount(), 1 + 100000 + 10 + 50000);
    EXPECT_EQ(G->GetNodeSpan(1), 1 + 10000 + 5000);  // the first group covers its sub-group headers
    Stopwatch u;
    G->SubUnGroup(2);
    EXPECT_LT(u.Ms(), kGuardMs);
    ASSERT_EQ(G->RowCount(), 1 + 100000 + 10);
    EXPECT_EQ(G->GetNodeSpan(1), 1 + 10000);
}

// ExpandOne: expanding one of 10,000 nodes contracts all the others in one pass.
TEST_F(ScaleFixture, ExpandOneOverTenThousandNodes)
{
    Fill(100000, 10, 10);
    for (int r = 1; r <= 100000; r += 10) G->AddNode(r, 10);
    G->CellNode()->SetExpandOne(true);
    Stopwatch w;
    G->ExpandNode(50001);
    EXPECT_LT(w.Ms(), kGuardMs);
    ASSERT_EQ(G->RowCount(), 1 + 10000 + 9);
    EXPECT_EQ(G->Cells(0, 5001), "50001");
    EXPECT_EQ(G->Cells(0, 5010), "50010");
    EXPECT_EQ(G->Cells(0, 5011), "50011");
    EXPECT_TRUE(G->GetNodeState(5011));
    EXPECT_FALSE(G->GetNodeState(5001));
    G->ExpandAll();
    EXPECT_EQ(G->RowCount(), 100001);
    EXPECT_EQ(G->Cells(0, 100000), "100000");
}

// Nested nodes and one contracted before: ExpandOne leaves the rows and
// node states that contracting the others one by one left.
TEST_F(ScaleFixture, ExpandOneOverNestedNodesKeepsWhatOneByOneLeft)
{
    G->SetColCount(2);
    G->SetRowCount(13);
    const V names{"A", "a1", "B", "b1", "a2", "a3", "C", "c1", "c2", "D", "d1", "d2"};
    for (int r = 1; r <= 12; ++r) G->SetCells(1, r, names[static_cast<std::size_t>(r - 1)]);
    G->AddNode(1, 6);   // A over rows 1..6
    G->AddNode(3, 2);   // B over rows 3..4, inside A
    G->AddNode(7, 3);   // C over rows 7..9
    G->AddNode(10, 3);  // D over rows 10..12
    G->ContractNode(3);
    G->CellNode()->SetExpandOne(true);
    G->ExpandNode(7);
    EXPECT_EQ(Column(1), (V{"A", "C", "c1", "c2", "D"}));
    EXPECT_TRUE(G->GetNodeState(1));
    EXPECT_FALSE(G->GetNodeState(2));
    EXPECT_TRUE(G->GetNodeState(5));
    G->ExpandNode(1);  // D contracted already, C contracts; B counts as expanded
    EXPECT_EQ(Column(1), (V{"A", "a1", "B", "b1", "a2", "a3", "C", "D"}));
    G->ExpandAll();
    EXPECT_EQ(Column(1), names);
}

// Expanding every node over rows a filter hid shows the nodes' rows again.
TEST_F(ScaleFixture, ExpandAllAfterContractAllOverFilteredRows)
{
    Fill(100000, 10, 10);
    for (int r = 1; r <= 100000; r += 10) G->AddNode(r, 10);
    auto* f = G->Filter()->Add();
    f->SetColumn(0);
    f->SetCondition("!*3");  // rows ending in 3 go
    G->SetFilterActive(true);
    const V shown = Column(0);
    G->ContractAll();
    Stopwatch w;
    G->ExpandAll();
    EXPECT_LT(w.Ms(), kGuardMs);
    // Every row shown before is shown again, in order.  (Rows the filter hid
    // inside a node come back too: expanding cannot tell them from the
    // node's own hidden rows.)
    const V after = Column(0);
    std::size_t k = 0;
    for (const std::string& t : after)
        if (k < shown.size() && t == shown[k]) ++k;
    EXPECT_EQ(k, shown.size());
}

// Ten thousand single hides, then all shown again in order.
TEST_F(ScaleFixture, TenThousandSingleHides)
{
    Fill(100000, 10, 10);
    Stopwatch w;
    for (int k = 0; k < 10000; ++k) G->HideRow(1 + 10 * k);  // real rows 1, 11, 21 ...
    EXPECT_LT(w.Ms(), kGuardMs);
    ASSERT_EQ(G->RowCount(), 90001);
    EXPECT_EQ(G->Cells(0, 1), "2");
    EXPECT_EQ(G->Cells(0, 10), "12");
    EXPECT_EQ(G->DisplayToRealRow(10), 12);
    G->UnHideRowsAll();
    ASSERT_EQ(G->RowCount(), 100001);
    for (int r = 1; r <= 100000; r += 997) ASSERT_EQ(G->Cells(0, r), std::to_string(r));
}

// Grouping, sub-grouping and taking both back on 100,000 rows of which
// 70,000 are hidden: every row inserted or removed moves the hidden rows
// after it, which must not cost a pass over them each.  The rows come back
// whole and in order.
TEST_F(ScaleFixture, GroupingAroundSeventyThousandHiddenRows)
{
    Fill(100000, 10, 5);
    G->SetColCount(5);  // a column after the sub-group key for the headers' values
    std::vector<int> hide;
    for (int r = 1; r <= 100000; ++r)
        if (r % 10 < 7) hide.push_back(r);
    G->HideRowList(hide);
    ASSERT_EQ(G->RowCount(), 1 + 30000);
    G->Grouping()->SetSummary(true);
    const auto guarded = [](const char* what, auto&& call) {
        Stopwatch w;
        call();
        EXPECT_LT(w.Ms(), kGuardMs) << what;
    };
    guarded("Group", [&] { G->Group(2); });
    EXPECT_EQ(G->NumNodes(), 10000);
    EXPECT_EQ(G->RowCount(), 1 + 30000 + 2 * 10000);
    guarded("SubGroup", [&] { G->SubGroup(2); });
    guarded("SubUnGroup", [&] { G->SubUnGroup(2); });
    guarded("UnGroup", [&] { G->UnGroup(); });
    G->UnHideRowsAll();
    ASSERT_EQ(G->RowCount(), 100001);
    for (int r = 1; r <= 100000; ++r) {
        ASSERT_EQ(G->Cells(0, r), std::to_string(r)) << "row " << r;
        ASSERT_EQ(G->Cells(2, r), "g" + std::to_string(100000 + (r - 1) / 10)) << "row " << r;
        ASSERT_EQ(G->Cells(3, r), "s" + std::to_string(100000 + (r - 1) / 5)) << "row " << r;
    }
}

// 3,000 single hides beside 70,000 hidden rows: each record goes into the
// hidden-row index in place, not by re-sorting and rebuilding it.
TEST_F(ScaleFixture, ThreeThousandSingleHidesBesideSeventyThousandHiddenRows)
{
    Fill(100000, 10, 10);
    std::vector<int> hide;
    for (int r = 1; r <= 100000; ++r)
        if (r % 10 < 7) hide.push_back(r);
    G->HideRowList(hide);
    Stopwatch w;
    for (int k = 0; k < 3000; ++k) G->HideRow(7 + 10 * k);  // real rows 7, 17, 27 ...
    EXPECT_LT(w.Ms(), kGuardMs);
    ASSERT_EQ(G->RowCount(), 1 + 30000 - 3000);
    EXPECT_EQ(G->Cells(0, 1), "8");
    EXPECT_EQ(G->DisplayToRealRow(1), 8);
    G->UnHideRowsAll();
    ASSERT_EQ(G->RowCount(), 100001);
    for (int r = 1; r <= 100000; r += 97) ASSERT_EQ(G->Cells(0, r), std::to_string(r));
}

// Taking rows off the selection keeps the others in selection order,
// whichever end they are taken from; 100,000 from the bottom stay fast.
TEST_F(ScaleFixture, DeselectingKeepsTheSelectionOrder)
{
    G->SetRowCount(12);
    G->MouseActions()->SetDisjunctRowSelect(true);
    for (int r : {5, 2, 9, 7}) G->SetRowSelect(r, true);
    G->SetRowSelect(2, false);
    G->SetRowSelect(7, false);
    G->SetRowSelect(2, true);  // selected again: last in the order
    G->SetRowSelect(11, true);
    G->SetRowSelect(11, false);
    ASSERT_EQ(G->SelectedRowCount(), 3);
    EXPECT_EQ((std::vector<int>{G->NthSelectedRow(0), G->NthSelectedRow(1), G->NthSelectedRow(2), G->NthSelectedRow(3)}),
              (std::vector<int>{5, 9, 2, -1}));

    G->SetRowCount(100001);
    G->ClearRowSelect();
    for (int r = 1; r <= 100000; ++r) G->SetRowSelect(r, true);
    Stopwatch w;
    for (int r = 100000; r >= 2; --r) G->SetRowSelect(r, false);
    for (int r = 3; r <= 50000; ++r) G->SetRowSelect(r, r % 2 == 0);  // from the top, every other one back
    EXPECT_LT(w.Ms(), kGuardMs);
    ASSERT_EQ(G->SelectedRowCount(), 1 + 24999);
    EXPECT_EQ(G->NthSelectedRow(0), 1);
    EXPECT_EQ(G->NthSelectedRow(1), 4);
    EXPECT_EQ(G->NthSelectedRow(24999), 50000);
}

// Emptying the undo history: one pass, and nothing is taken back after it.
TEST_F(ScaleFixture, ResetEmptiesALongUndoHistory)
{
    G->SetRowCount(3);
    auto* u = new gridbase::ZAdiZaviDuraRavi(&Form);
    u->SetGrid(G);
    G->SetUndoRedo(u);
    for (int k = 0; k < 100000; ++k) u->RegisterChange(1, 1, "a", "b");
    Stopwatch w;
    u->Reset();
    EXPECT_LT(w.Ms(), kGuardMs);
    EXPECT_EQ(u->Items()->Count(), 0);
    EXPECT_FALSE(u->CanRedo());
    G->SetCells(1, 1, "kept");
    u->Undo();  // nothing to take back
    EXPECT_EQ(G->Cells(1, 1), "kept");
}

// A cell of 40,000 lines is as high as its lines.
TEST_F(ScaleFixture, MeasuringACellOfFortyThousandLines)
{
    G->SetRowCount(3);
    G->SetMultilinecells(true);
    std::string text;
    for (int k = 0; k < 40000; ++k) text += "line " + std::to_string(k) + (k % 2 ? "\r\n" : "\n");
    text += "last";
    G->SetCells(1, 1, text);
    G->SetCells(1, 2, "one");
    G->SetCells(2, 2, "one\r\ntwo");
    gui::TPoint many{}, one{}, two{};
    Stopwatch w;
    G->GetCellTextSize(1, 1, many, false, false);
    EXPECT_LT(w.Ms(), kGuardMs);
    G->GetCellTextSize(1, 2, one, false, false);
    G->GetCellTextSize(2, 2, two, false, false);
    const int line = two.Y - one.Y;
    ASSERT_GT(line, 0);
    EXPECT_EQ(many.Y - one.Y, 40000 * line);
    EXPECT_GE(many.X, one.X);
}

// Grouping a grid with hidden rows puts each header node and summary row on
// the row inserted for it (the node calls take real rows).
TEST_F(ScaleFixture, GroupingAGridWithHiddenRows)
{
    Fill(12, 4, 4);
    G->HideRows(2, 3);  // rows 2 and 3 of the first group
    G->HideRow(6);
    G->Grouping()->SetSummary(true);
    G->Group(2);
    ASSERT_EQ(G->NumNodes(), 3);
    V kinds;
    for (int r = 1; r < G->RowCount(); ++r) kinds.push_back(G->IsNode(r) ? "N" : G->IsSummary(r) ? "S" : G->Cells(0, r));
    EXPECT_EQ(kinds, (V{"N", "1", "4", "S", "N", "5", "7", "8", "S", "N", "9", "10", "11", "12", "S"}));
    G->SortSettings()->SetColumn(0);
    G->SortSettings()->SetDirection(TSortDirection::sdDescending);
    G->QSortGroup();
    kinds.clear();
    for (int r = 1; r < G->RowCount(); ++r) kinds.push_back(G->IsNode(r) ? "N" : G->IsSummary(r) ? "S" : G->Cells(0, r));
    EXPECT_EQ(kinds, (V{"N", "4", "1", "S", "N", "8", "7", "5", "S", "N", "12", "11", "10", "9", "S"}));
}

// Merging a column of 200,000 equal values into one block, and merging and
// splitting a block of every row, on a shown grid: each repaints the block
// once (a repaint of each of its cells summed the heights of every row
// above it, a minute and more at this size).
TEST_F(ScaleFixture, MergingAndSplittingABlockOfEveryRow)
{
    const int rows = 200000;
    G->SetColCount(4);
    G->SetRowCount(rows + 1);
    for (int r = 1; r <= rows; ++r) G->SetCells(2, r, "same");
    Form.Show();
    Stopwatch w;
    G->MergeColumnCells(2, true);
    G->MergeCells(1, 1, 1, rows);
    G->SplitCells(1, rows / 2);
    EXPECT_LT(w.Ms(), kGuardMs);
    EXPECT_EQ(G->CellSpan(2, 1).Y, rows - 1);
    EXPECT_EQ(G->BaseCell(2, rows).Y, 1);
    EXPECT_EQ(G->CellSpan(1, 1).Y, 0);
    EXPECT_FALSE(G->IsMergedNonBaseCell(1, rows));
    EXPECT_NO_THROW(G->GetImage());
}

// Repainting the cells of a tall merged block one by one (a paste or a
// fill of its cells does) costs each cell the part of the block in view,
// not a sum over its rows: it once took seconds for a block of 70,000
// rows.  The view at the block's top and in its middle.
TEST(RepaintGrowth, RepaintingEachCellOfATallBlockGrowsLinearly)
{
    for (const bool middle : {false, true}) {
        auto run = [middle](int n) {
            gui::TForm form{nullptr};
            form.SetBounds(0, 0, 700, 500);
            auto* g = new TExStringGrid(&form);
            g->SetParent(&form);
            g->SetBounds(0, 0, 600, 400);
            g->SetColCount(3);
            g->SetRowCount(n + 2);
            g->MergeCells(1, 1, 1, n);
            form.Show();
            if (middle) g->SetTopRow(n / 2);
            return tectest::CpuSeconds([&] {
                for (int r = 1; r <= n; ++r) g->RepaintCell(1, r);
            });
        };
        run(700);  // warm-up
        EXPECT_TRUE(tectest::GrowthUnder(run, 7000, 30, 2)) << (middle ? "view in the middle" : "view at the top");
    }
}

// --- growth of the whole-grid sorts ---------------------------------------------------

namespace {

// A shown grid of rows data rows under a header row: column 0 the row
// number, 1 a number and 2 a word with a number, both in pseudo-random
// order (a sort puts nearly every row elsewhere); with blocks, a 2 x 2
// merged block on every hundredth row.
TExStringGrid* SortGrid(gui::TForm& form, int rows, bool blocks)
{
    auto* g = new TExStringGrid(&form);
    g->SetParent(&form);
    g->SetBounds(0, 0, 600, 400);
    g->SetColCount(4);
    g->SetRowCount(rows + 1);
    for (int r = 1; r <= rows; ++r) {
        const unsigned v = static_cast<unsigned>(r) * 2654435761u;
        g->SetCells(0, r, std::to_string(r));
        g->SetCells(1, r, std::to_string((r * 7919) % 100003));
        g->SetCells(2, r, "w" + std::to_string((v >> 4) % 1000003));
    }
    if (blocks)
        for (int r = 1; r + 1 <= rows; r += 100) g->MergeCells(2, r, 2, 2);
    return g;
}

struct SortCase {
    const char* Name;
    bool Blocks;
    std::function<void(TExStringGrid&)> Before;  // not timed
    std::function<void(TExStringGrid&)> Run;
};

// The CPU seconds of the case's call on a grid of n rows.
double SortCaseSeconds(const SortCase& c, int n)
{
    gui::TForm form{nullptr};
    form.SetBounds(0, 0, 700, 500);
    TExStringGrid* g = SortGrid(form, n, c.Blocks);
    form.Show();
    if (c.Before) c.Before(*g);
    return tectest::CpuSeconds([&] { c.Run(*g); });
}

void ClickHeader(TExStringGrid& g, int col)
{
    const gui::TRect r = g.gui::TCustomGrid::CellRect(col, 0);
    gui::sim::Click(&g, (r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2);
}

} // namespace

// Every whole-grid sort and the unsort take about n log n: ten times the
// rows take far less than a hundred times the time, with merged blocks
// and without (their rows' new places once worked out in quadratic time,
// at 200,000 rows seconds per sort).
TEST(SortGrowth, WholeGridSortsGrowNearlyLinearly)
{
    const auto byText = [](TExStringGrid& g) {
        g.SortSettings()->SetColumn(2);
        g.QSort();
    };
    const SortCase cases[] = {
        {"QSort (text column)", false, nullptr, byText},
        {"QSort with a merged block every 100 rows", true, nullptr, byText},
        {"QSortIndexed (two keys)", false,
         [](TExStringGrid& g) {
             g.SortIndexes()->Clear();
             g.SortIndexes()->AddIndex(2, true);
             g.SortIndexes()->AddIndex(1, false);
         },
         [](TExStringGrid& g) { g.QSortIndexed(); }},
        {"SortByColumn (number column)", false, nullptr, [](TExStringGrid& g) { g.SortByColumn(1); }},
        {"header click", false, [](TExStringGrid& g) { g.SortSettings()->SetShow(true); },
         [](TExStringGrid& g) { ClickHeader(g, 2); }},
        {"QUnSort after a sort", false, byText, [](TExStringGrid& g) { g.QUnSort(); }},
    };
    const tectest::TKeepLargeBlocks keep;
    for (const SortCase& c : cases) {
        auto run = [&c](int n) { return SortCaseSeconds(c, n); };
        run(2000);  // warm-up
        EXPECT_TRUE(tectest::GrowthUnder(run, 20000, 40, 2)) << c.Name << ": 20,000 rows against 200,000";
    }
}
