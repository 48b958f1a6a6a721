// Hidden rows at scale and the structure faults around them: the row
// mappings checked against a walk over the hidden set after mixed hide,
// filter, unhide, sort and unsort steps; out-of-range hide requests that
// must leave the grid intact; clearing a grid with contracted nodes.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>

#include "grid/ExGrid.h"
#include "grid/ExGridFilter.h"
#include "platform/gui/ExtCtrls.h"
#include "platform/gui/Forms.h"

using namespace grid;

namespace {

// Each test gets a fresh form and a grid constructed with that form as its owner argument; the
// fixture never deletes the grid itself.
struct HiddenFixture : testing::Test {
    gui::TForm Form{nullptr};
    TExStringGrid* G = new TExStringGrid(&Form);
    // Every cell is written as "column:row", for example cell (2,5) holds "2:5", so any cell's
    // origin can be read back from its text after rows move. Tests that call this more than once
    // reuse the same grid: counts and cells are reset, but hidden rows are not cleared here.
    void Build(int rows, int cols)
    {
        Form.SetBounds(0, 0, 600, 500);
        G->SetParent(&Form);
        G->SetBounds(0, 0, 500, 400);
        G->SetColCount(cols);
        G->SetRowCount(rows);
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < cols; ++c) G->SetCells(c, r, std::to_string(c) + ":" + std::to_string(r));
    }
    // Snapshot of the shown rows only, up to RowCount, each joined as "cell|cell|"; comparing two
    // snapshots compares the whole visible grid.
    std::vector<std::string> Rows()
    {
        std::vector<std::string> v;
        for (int r = 0; r < G->RowCount(); ++r) {
            std::string line;
            for (int c = 0; c < G->ColCount(); ++c) line += G->Cells(c, r) + "|";
            v.push_back(line);
        }
        return v;
    }
    // The mappings by their definition: a walk over the real rows.
    void ExpectMappingsMatchTheWalk(const std::string& step)
    {
        std::set<int> hidden;
        // The hidden set is the Idx of the first NumHiddenRows entries of GridItems, each taken as
        // a real row index; the set drops any repeated index.
        for (int i = 0; i < G->NumHiddenRows(); ++i) hidden.insert(G->GridItems()->Items(i)->Idx());
        const int total = G->TotalRowCount();
        int shown = 0;
        // The walk runs three rows past the real total, so the mappings are also checked beyond
        // the last row, where nothing is hidden.
        for (int real = 0; real < total + 3; ++real) {
            const bool isHidden = hidden.count(real) > 0;
            ASSERT_EQ(G->IsHiddenRow(real), isHidden) << step << " real " << real;
            // Expected display index is the real index minus the hidden rows below it. With rows
            // 4, 5 and 6 hidden, real 5 gives 5 - 1 = 4, and real 7 gives 7 - 3 = 4. A hidden row
            // therefore maps to the display place of the next shown row.
            ASSERT_EQ(G->RealToDisplayRow(real), real - static_cast<int>(std::distance(hidden.begin(),
                                                                                        hidden.lower_bound(real))))
                << step << " real " << real;
            if (!isHidden) {
                // The reverse mapping is checked only for shown rows, counting display places in
                // order.
                ASSERT_EQ(G->DisplayToRealRow(shown), real) << step << " display " << shown;
                ++shown;
            }
        }
    }
};

} // namespace

TEST_F(HiddenFixture, MappingsFollowEveryChangeOfTheHiddenSet)
{
    Build(60, 3);
    // Every third data row gets "keep" in column 1, so the filter added later leaves a third of
    // them.
    for (int r = 1; r < 60; ++r) G->SetCells(1, r, r % 3 == 0 ? "keep" : "drop");
    // Column 2 gets values out of row order, so sorting on it really moves rows.
    for (int r = 1; r < 60; ++r) G->SetCells(2, r, std::to_string((r * 37) % 61));
    ExpectMappingsMatchTheWalk("start");
    G->HideRows(4, 9);
    ExpectMappingsMatchTheWalk("hide 4..9");
    // Rows 7..9 are hidden already, so this request overlaps the earlier one.
    G->HideRows(7, 12);  // partly hidden already
    ExpectMappingsMatchTheWalk("hide 7..12");
    G->HideRow(30);
    ExpectMappingsMatchTheWalk("hide 30");
    auto* f = G->Filter()->Add();
    f->SetColumn(1);
    f->SetCondition("keep");
    // The filter goes on top of rows already hidden by hand; the walk must still agree with the
    // mappings.
    G->SetFilterActive(true);
    ExpectMappingsMatchTheWalk("filter");
    G->SortSettings()->SetColumn(2);
    // Sorting with both hand-hidden and filtered rows present.
    G->QSort();
    ExpectMappingsMatchTheWalk("sort");
    G->UnHideRows(4, 6);
    ExpectMappingsMatchTheWalk("unhide 4..6");
    // Two rows are removed from real index 3 onward while rows are still hidden and filtered.
    G->RemoveRows(3, 2);
    ExpectMappingsMatchTheWalk("remove 2 rows");
    G->SetFilterActive(false);
    ExpectMappingsMatchTheWalk("filter off");
    // This range includes row 0, the fixed header row.
    G->HideRows(0, 2);
    ExpectMappingsMatchTheWalk("hide 0..2");
    G->UnHideRowsAll();
    ExpectMappingsMatchTheWalk("unhide all");
    EXPECT_EQ(G->NumHiddenRows(), 0);
    // 60 rows minus the 2 removed, all shown again.
    EXPECT_EQ(G->RowCount(), 58);
}

TEST_F(HiddenFixture, MappingsAfterSortAndUnsortWithHiddenRows)
{
    Build(40, 3);
    // Column 2 is filled out of order so the sort has work to do and the unsort has something to
    // undo.
    for (int r = 1; r < 40; ++r) G->SetCells(2, r, std::to_string((r * 17) % 41));
    const std::vector<std::string> before = Rows();
    G->SortSettings()->SetColumn(2);
    G->QSort();
    G->HideRows(5, 8);
    G->HideRow(20);
    ExpectMappingsMatchTheWalk("hidden after sort");
    // Rows are shown again before the unsort; after it the grid must equal the snapshot taken
    // before sorting.
    G->UnHideRowsAll();
    G->QUnSort();
    ExpectMappingsMatchTheWalk("unsorted");
    EXPECT_EQ(Rows(), before);
}

// Hide requests outside the real rows are skipped where they fall outside;
// showing everything again gives back the original grid.
TEST_F(HiddenFixture, OutOfRangeHideRequestsLeaveTheGridIntact)
{
    struct Case {
        // from and to are the requested range; hidden is how many rows the grid of 8 should end up
        // hiding.
        int from, to, hidden;
    };
    // Traced on rows 0..7: -1..2 hides 0, 1, 2 (3 rows); -5..-1 lies wholly outside (0); 6..9
    // keeps only 6 and 7 (2); 3..3 hides one row; 7..3 is reversed and hides nothing.
    for (const Case& c : {Case{-1, 2, 3}, Case{-5, -1, 0}, Case{6, 9, 2}, Case{3, 3, 1}, Case{7, 3, 0}}) {
        // Build reuses the one grid, so each case starts from whatever the previous pass left; the
        // loop below unhides until nothing is hidden.
        Build(8, 3);
        while (G->NumHiddenRows() > 0) G->UnHideRowsAll();
        const std::vector<std::string> before = Rows();
        EXPECT_NO_THROW(G->HideRows(c.from, c.to)) << c.from << ".." << c.to;
        EXPECT_EQ(G->NumHiddenRows(), c.hidden) << c.from << ".." << c.to;
        // RowCount counts shown rows only, so it drops by the number hidden.
        EXPECT_EQ(G->RowCount(), 8 - c.hidden);
        EXPECT_NO_THROW(G->UnHideRowsAll());
        EXPECT_EQ(G->NumHiddenRows(), 0);
        EXPECT_EQ(Rows(), before) << c.from << ".." << c.to;
        // A second UnHideRowsAll with nothing hidden must leave all 8 rows in place.
        EXPECT_NO_THROW(G->UnHideRowsAll());
        EXPECT_EQ(G->RowCount(), 8);
    }
}

// A hidden column an insertion pushes along, past place 511 too, stays
// hidden with its cells; every column stays reachable.
TEST_F(HiddenFixture, ColumnInsertionsKeepTheHiddenColumnHidden)
{
    struct Case {
        int hide, insertAt, count;
    };
    // Traced through the moved place: hiding 510 with 5 inserted at 1 gives 515; 511 with 1
    // inserted at 511 gives 512, since an insertion at the hidden column's own place pushes it;
    // 511 with 3 inserted at 512 stays 511; 598 with 2 inserted at 0 gives 600.
    for (const Case& c : {Case{510, 1, 5}, Case{500, 1, 5}, Case{511, 511, 1}, Case{511, 512, 3}, Case{598, 0, 2}}) {
        SCOPED_TRACE(std::to_string(c.hide) + " +" + std::to_string(c.count) + " at " + std::to_string(c.insertAt));
        Build(2, 600);
        G->HideColumn(c.hide);
        G->InsertCols(c.insertAt, c.count);
        const int moved = c.hide >= c.insertAt ? c.hide + c.count : c.hide;
        EXPECT_EQ(G->NumHiddenColumns(), 1);
        EXPECT_TRUE(G->IsHiddenColumn(moved));
        // ColCount leaves out the hidden column, so it is one less than the real total.
        EXPECT_EQ(G->ColCount(), 600 + c.count - 1);
        G->UnHideColumnsAll();
        EXPECT_EQ(G->ColCount(), 600 + c.count);
        // The pushed column still holds its own cells, read at its new place once shown.
        EXPECT_EQ(G->Cells(moved, 1), std::to_string(c.hide) + ":1");
        // Every insertion lies before the original last column, so column 599's cells end up last.
        EXPECT_EQ(G->Cells(G->ColCount() - 1, 1), "599:1");
    }
    // A removal before hidden columns on both sides of place 511 moves them down, hidden.
    Build(2, 600);
    G->HideColumn(511);
    G->HideColumn(516);
    // Removing columns 100..104 moves both hidden columns down by 5, from 511 and 516 to 506 and
    // 511.
    G->RemoveCols(100, 5);
    EXPECT_EQ(G->NumHiddenColumns(), 2);
    EXPECT_TRUE(G->IsHiddenColumn(506));
    EXPECT_TRUE(G->IsHiddenColumn(511));
    // 600 - 5 = 595 real columns, minus the 2 hidden.
    EXPECT_EQ(G->ColCount(), 593);
    G->UnHideColumnsAll();
    EXPECT_EQ(G->ColCount(), 595);
    EXPECT_EQ(G->Cells(506, 1), "511:1");
    EXPECT_EQ(G->Cells(511, 1), "516:1");
}

TEST_F(HiddenFixture, ClearOpensContractedNodesFirst)
{
    Build(8, 3);
    // A node at row 2 spanning 3 rows; contracting it hides 2 rows, as the next assertion shows,
    // so the node row itself stays shown.
    G->AddNode(2, 3);
    G->ContractNode(2);
    ASSERT_EQ(G->NumHiddenRows(), 2);
    // After Clear no row stays hidden, all 8 rows are shown, no node is left and every cell is
    // empty.
    G->Clear();
    EXPECT_EQ(G->NumHiddenRows(), 0);
    EXPECT_EQ(G->RowCount(), 8);
    EXPECT_EQ(G->NumNodes(), 0);
    for (int r = 0; r < 8; ++r)
        for (int c = 0; c < 3; ++c) EXPECT_EQ(G->Cells(c, r), "") << c << "," << r;
}

// A match inside a contracted node (nested too) opens the nodes and
// becomes current.
TEST_F(HiddenFixture, FindWithHiddenRowsOpensTheNodeOfTheMatch)
{
    Build(12, 3);
    G->AddNode(2, 6);  // rows 2..7, with a node 4..6 inside
    G->AddNode(4, 3);
    G->ContractNode(4);
    // Inner node first, then the outer one, so row 5 is hidden by both.
    G->ContractNode(2);
    ASSERT_TRUE(G->IsHiddenRow(5));
    const TFindParams p{TFindParameters::fnIncludeHiddenRows, TFindParameters::fnAutoGoto,
                        TFindParameters::fnMatchFull};
    // FindFirst gives the match as X = column and Y = real row.
    const gui::TPoint at = G->FindFirst("1:5", p);
    EXPECT_EQ(at.X, 1);
    EXPECT_EQ(at.Y, 5);
    EXPECT_FALSE(G->IsHiddenRow(5));
    // Row() is a display index, so reading the cell there checks that the match became the current
    // row.
    EXPECT_EQ(G->Cells(1, G->Row()), "1:5");
    // Without fnAutoGoto a hidden match stays hidden.
    G->ContractNode(2);
    EXPECT_EQ(G->FindFirst("1:6", TFindParams{TFindParameters::fnIncludeHiddenRows}).Y, 6);
    EXPECT_TRUE(G->IsHiddenRow(6));
}

TEST_F(HiddenFixture, SearchUsesTheFirstSortIndexWithIndexShow)
{
    Build(5, 4);
    G->SetCells(1, 3, "Beta");
    G->SetCells(2, 2, "Beta");
    G->SortSettings()->SetShow(true);
    G->SortSettings()->SetColumn(1);
    // Column 1 is searched: row 3 holds "Beta", which the expected result shows matches "BE"; no
    // other cell in column 1 starts with those letters.
    EXPECT_EQ(G->Search("BE"), 3);
    G->SortSettings()->SetIndexShow(true);
    G->SortIndexes()->AddIndex(2, true);
    // With IndexShow on, the first sort index entry (column 2) decides the column, and "Beta"
    // there sits in row 2.
    EXPECT_EQ(G->Search("BE"), 2);
    G->SortIndexes()->Clear();
    // Column 1 holds "1:0" in the fixed row, yet the result is row 1, so the fixed row is not
    // searched.
    EXPECT_EQ(G->Search("1:"), 1);  // no entries: the first normal column
}

// Every row's text, colour and height travel with it through sort, filter,
// hide, unhide, filter off and unsort on 10,000 rows.
TEST_F(HiddenFixture, RowsTravelWholeThroughSortFilterHideAndBack)
{
    // n data rows plus the fixed row 0.
    const int n = 10000;
    Build(n + 1, 3);
    for (int r = 1; r <= n; ++r) {
        G->SetCells(1, r, r % 4 == 0 ? "keep" : "drop");
        G->SetCells(2, r, std::to_string((r * 7919) % 10007));
        // Every 7th row gets a brush colour on cell 0 and every 11th a row height of its own, so
        // both can be checked against the row's number.
        if (r % 7 == 0) G->SetCellColor(0, r, static_cast<TColor>(r));
        if (r % 11 == 0) G->SetRowHeights(r, 20 + r % 13);
    }
    // Each displayed row's original number comes from cell 0, "0:r" with the prefix cut off, and
    // its column 2 text, colour and height are checked against what was set for that number.
    auto expectRowsWhole = [&](const std::string& step) {
        for (int d = 1; d < G->RowCount(); ++d) {
            const std::string key = G->Cells(0, d);
            const int r = std::stoi(key.substr(2));
            ASSERT_EQ(G->Cells(2, d), std::to_string((r * 7919) % 10007)) << step << " row " << r;
            TCellProperties* p = G->FindCellProperties(0, d);
            // Rows that were never coloured may have no properties at all; a null result counts as
            // clNone.
            ASSERT_EQ(p ? p->BrushColor() : gui::clNone, r % 7 == 0 ? static_cast<TColor>(r) : gui::clNone)
                << step << " row " << r;
            if (r % 11 == 0) { ASSERT_EQ(G->RowHeights(d), 20 + r % 13) << step << " row " << r; }
        }
    };
    G->SortSettings()->SetColumn(2);
    G->QSort();
    expectRowsWhole("sorted");
    auto* f = G->Filter()->Add();
    f->SetColumn(1);
    f->SetCondition("keep");
    G->SetFilterActive(true);
    // One row in four keeps "keep": 10000 / 4 = 2500, plus the fixed row.
    ASSERT_EQ(G->RowCount(), n / 4 + 1);
    expectRowsWhole("filtered");
    // The range to hide is given in real rows, taken from display places 10 and 500 under the
    // filter.
    const int from = G->DisplayToRealRow(10), to = G->DisplayToRealRow(500);
    G->HideRows(from, to);
    expectRowsWhole("hidden");
    G->UnHideRowsAll();
    expectRowsWhole("shown");
    G->SetFilterActive(false);
    ASSERT_EQ(G->RowCount(), n + 1);
    expectRowsWhole("filter off");
    G->QUnSort();
    // After the unsort, row r is back at place r.
    for (int r = 0; r <= n; ++r) ASSERT_EQ(G->Cells(0, r), "0:" + std::to_string(r)) << "original order";
    expectRowsWhole("unsorted");
}

namespace {

// Whether the bitmap holds a pixel of the colour.
bool Holds(gui::TBitmap& bmp, gui::TColor color)
{
    // Exact colour comparison per pixel; it returns on the first match.
    for (int y = 0; y < bmp.Height(); ++y)
        for (int x = 0; x < bmp.Width(); ++x)
            if (bmp.Canvas()->Pixels(x, y) == color) return true;
    return false;
}

} // namespace

// Rows hidden in one pass take what their cells show along: the picture,
// check box and button the grid draws there, a control held in a cell's
// properties and a control placed on a cell.  Shown again, they come back.
TEST_F(HiddenFixture, HiddenRowsHideTheControlsAndPicturesOfTheirCells)
{
    Build(8, 6);
    // The form is shown so the grid can paint and its controls have a visible state.
    Form.Show();
    G->SetDefaultColWidth(60);
    auto* held = new gui::TPanel(&Form);
    held->SetParent(G);
    held->SetColor(gui::clLime);
    // The lime panel becomes the control held in cell (4,3)'s properties and is laid over that
    // cell, one pixel smaller each way.
    G->GetCellProperties(4, 3)->SetControl(held);
    const gui::TRect cell = G->CellRect(4, 3);
    held->SetBounds(cell.Left, cell.Top, cell.Width() - 1, cell.Height() - 1);
    auto* placed = new gui::TPanel(&Form);
    placed->SetParent(G);
    placed->SetColor(gui::clBlue);
    // The blue panel is registered as a control placed on cell (5,5).
    G->ControlItems().push_back({5, 5, placed});
    // Picture, check box and button are all on rows 3 or 5, so hiding rows 3 and 5 should take
    // every one of them away.
    gui::TBitmap* picture = G->CreateBitmap(3, 5, false, TCellHAlign::haLeft, TCellVAlign::vaTop);
    picture->SetSize(12, 8);
    picture->Canvas()->Brush()->SetColor(gui::clRed);
    picture->Canvas()->FillRect(gui::TRect(0, 0, 12, 8));
    G->AddCheckBox(1, 3, true, false);
    G->AddButton(2, 5, 40, 18, "go", TCellHAlign::haLeft, TCellVAlign::vaTop);
    // Puts the cell controls into place before the first painting is checked.
    G->CellControlsUpdate();
    const auto shot = [&] {
        auto bmp = std::make_unique<gui::TBitmap>();
        bmp->SetSize(G->Width(), G->Height());
        // The grid paints into a bitmap of its own size, so the colour checks see what the grid
        // draws.
        G->PaintTo(bmp->Canvas(), 0, 0);
        return bmp;
    };
    const auto shown = [&](const char* step, bool expected) {
        SCOPED_TRACE(step);
        EXPECT_EQ(held->Visible(), expected);
        EXPECT_EQ(placed->Visible(), expected);
        const auto bmp = shot();
        EXPECT_EQ(Holds(*bmp, gui::clLime), expected) << "the held control";
        EXPECT_EQ(Holds(*bmp, gui::clBlue), expected) << "the placed control";
        EXPECT_EQ(Holds(*bmp, gui::clRed), expected) << "the picture";
        // Cells reads by display row: with rows 3 and 5 hidden, display row 3 holds real row 4 and
        // reads "4:4".
        EXPECT_EQ(G->Cells(4, 3) == "4:3", expected);
    };
    shown("before", true);
    // Both rows are hidden in a single call.
    G->HideRowSet({3, 5});
    shown("hidden", false);
    // While the row is hidden, no control is reported at (4,3).
    EXPECT_EQ(G->GetCellControl(4, 3), nullptr);
    G->UnHideRowsAll();
    shown("shown again", true);
    G->HideRowSet({3, 5});
    // One range covering both rows unhides them.
    G->UnHideRows(3, 5);
    shown("shown again by range", true);
    // One row hidden, and a filter's rows, the same.
    G->HideRow(3);
    EXPECT_FALSE(held->Visible());
    G->UnHideRow(3);
    EXPECT_TRUE(held->Visible());
    TFilterData* f = G->Filter()->Add();
    f->SetColumn(1);
    // The condition is expected to drop row 3, whose column 1 holds "1:3", so the held control
    // must hide with it.
    f->SetCondition("!1:3");
    G->SetFilterActive(true);
    EXPECT_FALSE(held->Visible());
    G->SetFilterActive(false);
    EXPECT_TRUE(held->Visible());
}
