// Selection model, hidden rows and columns, and the row and column
// structure: selected counts in every mode, hide and show round trips that
// keep texts, records and heights, the index mappings, the current row's
// event, clearing (with hidden columns), inserting and removing rows,
// duplicates and merges by content.
#include <functional>

#include <gtest/gtest.h>

#include "grid/ExGrid.h"
#include "platform/gui/Forms.h"

using namespace grid;

namespace {

// Fixture builds a grid of 5 columns and 12 rows in which every cell holds its own "column:row"
// text, so cell (2,3) reads "2:3" and any test can tell which real cell a displayed position shows
// after rows or columns move or hide.
struct RowsFixture : testing::Test {
    gui::TForm Form{nullptr};
    TExStringGrid* G = new TExStringGrid(&Form);
    RowsFixture()
    {
        Form.SetBounds(0, 0, 600, 500);
        G->SetParent(&Form);
        G->SetBounds(0, 0, 500, 400);
        G->SetColCount(5);
        G->SetRowCount(12);
        for (int r = 0; r < 12; ++r)
            for (int c = 0; c < 5; ++c) G->SetCells(c, r, std::to_string(c) + ":" + std::to_string(r));
    }
    // Loops only up to RowCount, so it collects the texts of the displayed rows of column c, top
    // to bottom.
    std::vector<std::string> Column(int c)
    {
        std::vector<std::string> v;
        for (int r = 0; r < G->RowCount(); ++r) v.push_back(G->Cells(c, r));
        return v;
    }
};

} // namespace

TEST_F(RowsFixture, SelectedRowsInEveryMode)
{
    G->MouseActions()->SetDisjunctRowSelect(true);
    G->SetRowSelect(5, true);
    G->SetRowSelect(2, true);
    // Selecting row 5 again must not add a second entry; the count stays 2 and the order is the
    // order of selection, 5 then 2, not sorted.
    G->SetRowSelect(5, true);  // once
    EXPECT_EQ(G->CountSelectedRows(), 2);
    EXPECT_EQ(G->NthSelectedRow(0), 5);
    EXPECT_EQ(G->NthSelectedRow(1), 2);
    // An index past the selected rows answers -1 instead of throwing.
    EXPECT_EQ(G->NthSelectedRow(2), -1);
    // Row 12 and column 5 are each one past the last index of the 12 rows and 5 columns, so both
    // calls throw.
    EXPECT_THROW(G->GetRowSelect(12), ZEziDoroZezuz);
    EXPECT_THROW(G->SetColSelect(5, true), ZEziDoroZezuz);
    // The handler clears allow only for row 7, so the next call leaves that row unselected.
    G->OnRowDisjunctSelect = [](rtl::TObject*, int r, bool, bool& allow) { allow = r != 7; };
    G->SetRowSelect(7, true);
    EXPECT_FALSE(G->GetRowSelect(7));
    G->ClearRowSelect();
    EXPECT_EQ(G->CountSelectedRows(), 0);

    G->MouseActions()->SetDisjunctRowSelect(false);
    // With disjunct selection off and goRangeSelect added, the selected rows come from the
    // selection rectangle.
    G->SetOptions(G->Options() + gui::TGridOptions{gui::TGridOption::goRangeSelect});
    // This rectangle covers rows 4 to 7, four rows, so index 0 gives 4, index 3 gives 7 and index
    // 4 gives -1.
    G->SetSelection({1, 4, 2, 7});
    EXPECT_EQ(G->CountSelectedRows(), 4);
    EXPECT_EQ(G->NthSelectedRow(0), 4);
    EXPECT_EQ(G->NthSelectedRow(3), 7);
    EXPECT_EQ(G->NthSelectedRow(4), -1);

    // A merged top-left cell over 3 rows counts its rows.
    G->MergeCells(1, 8, 1, 3);
    // The merge started at (1,8) covers three rows, so selecting just that cell counts rows 8, 9
    // and 10.
    G->SetSelection({1, 8, 1, 8});
    EXPECT_EQ(G->CountSelectedRows(), 3);

    G->SetCells(1, 1, "a");
    G->SetCells(2, 1, "b");
    G->SetCells(1, 2, "c");
    G->SetCells(2, 2, "d");
    G->SetSelection({1, 1, 2, 2});
    // Cells are joined with a tab and rows with CR LF, with nothing after the last cell.
    EXPECT_EQ(G->SelectedText(), "a\tb\r\nc\td");
}

TEST_F(RowsFixture, ModifiedRows)
{
    // Only row 10 is marked, so its neighbour 9 stays unmodified and the count is 1.
    G->SetRowModified(10, true);
    EXPECT_EQ(G->ModifiedRowCount(), 1);
    EXPECT_FALSE(G->GetRowModified(9));
    EXPECT_TRUE(G->GetRowModified(10));
    G->ClearModifiedRows();
    EXPECT_EQ(G->ModifiedRowCount(), 0);
}

TEST_F(RowsFixture, HideAndShowRowsKeepTheirContents)
{
    G->SetRowHeights(3, 40);
    G->SetCellColor(2, 3, 0x00FF00);
    // The address is kept so the test can check later that the very same record comes back after
    // hiding and showing.
    TCellProperties* record = G->FindCellProperties(2, 3);
    G->HideColumn(4);  // a hidden column's cells travel with the row
    // After hiding real rows 2 and 3, display row 2 shows real row 4, hence "0:4", while row 1
    // above them keeps its index.
    G->HideRows(2, 3);
    EXPECT_EQ(G->RowCount(), 10);
    EXPECT_EQ(G->NumHiddenRows(), 2);
    EXPECT_EQ(G->AllRowCount(), 12);
    EXPECT_EQ(G->Cells(0, 2), "0:4");
    EXPECT_EQ(G->DisplayToRealRow(2), 4);
    EXPECT_EQ(G->RealToDisplayRow(4), 2);
    EXPECT_EQ(G->DisplayToRealRow(1), 1);
    std::string t;
    // Reads by real row, so hidden row 3 is still reachable and gives "1:3".
    G->GetAllCells(1, 3, t);
    EXPECT_EQ(t, "1:3");

    // Partly hidden range: only the rest is hidden, each with its contents.
    G->HideRows(3, 5);
    EXPECT_EQ(G->NumHiddenRows(), 4);
    G->UnHideRowsAll();
    EXPECT_EQ(G->NumHiddenRows(), 0);
    EXPECT_EQ(G->RowCount(), 12);
    // Column 4 stayed hidden the whole time, so its cells must have moved with their rows.
    for (int r = 0; r < 12; ++r) EXPECT_EQ(G->Cells(4, r), "4:" + std::to_string(r)) << r;
    for (int r = 0; r < 12; ++r) EXPECT_EQ(G->Cells(1, r), "1:" + std::to_string(r)) << r;
    EXPECT_EQ(G->FindCellProperties(2, 3), record);
    EXPECT_EQ(G->RowHeights(3), 40);
    G->UnHideColumn(4);
    EXPECT_EQ(G->ColCount(), 5);
}

// The loop form of IsHiddenRow fills the caller's list once and answers
// like the plain form.
TEST_F(RowsFixture, IsHiddenRowWithAListForLoops)
{
    // Rows 3, 4 and 9 are hidden; the list pointer below starts empty.
    G->HideRows(3, 4);
    G->HideRow(9);
    std::unique_ptr<gridbase::TIntList> list;
    std::vector<int> hidden;
    // TotalRowCount includes hidden rows, so the loop walks every real index 0 to 11.
    for (int r = 0; r < G->TotalRowCount(); ++r)
        if (G->IsHiddenRow(r, list)) hidden.push_back(r);
    EXPECT_EQ(hidden, (std::vector<int>{3, 4, 9}));
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->Count(), 3);
    EXPECT_TRUE(list->HasValue(9));
}

TEST_F(RowsFixture, HiddenColumnsAndTheirMapping)
{
    G->SetColWidths(1, 33);
    G->HideColumn(1);
    G->HideColumn(3);
    EXPECT_EQ(G->ColCount(), 3);
    EXPECT_EQ(G->AllColCount(), 5);
    // With columns 1 and 3 hidden the shown ones are real 0, 2 and 4, so display 1 maps to 2,
    // display 2 to 4, and real 4 back to display 2.
    EXPECT_EQ(G->RealColIndex(1), 2);
    EXPECT_EQ(G->RealColIndex(2), 4);
    EXPECT_EQ(G->DisplColIndex(4), 2);
    // An index far beyond the columns is reported as not hidden rather than throwing.
    EXPECT_FALSE(G->IsHiddenColumn(600));
    // The width set before hiding is still readable by real index and returns when the column is
    // shown.
    EXPECT_EQ(G->GetAllColWidths(1), 33);
    G->UnHideColumn(1);
    EXPECT_EQ(G->ColWidths(1), 33);
    // The last shown column is never hidden.
    G->HideColumns(0, 4);
    EXPECT_EQ(G->ColCount(), 1);
    G->UnHideColumnsAll();
    EXPECT_EQ(G->ColCount(), 5);
}

TEST_F(RowsFixture, RowSetterReportsRealChangesOnce)
{
    std::vector<std::pair<int, int>> changes;
    // Moving to row 3 before the handler is assigned keeps that move out of the record.
    G->SetRow(3);
    G->OnRowChanged = [&](rtl::TObject*, int oldRow, int newRow) { changes.push_back({oldRow, newRow}); };
    G->SetRow(5);
    // Setting the row it already has fires no event, so exactly one change is recorded.
    G->SetRow(5);
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(changes[0].second, 5);
}

TEST_F(RowsFixture, ParkedSelectionComesBackOrFallsToTheFirstCell)
{
    G->SetOptions(G->Options() + gui::TGridOptions{gui::TGridOption::goRangeSelect});
    G->SetSelection({2, 3, 3, 4});
    G->HideSelection();
    // With nothing changed in between, the parked rectangle is restored exactly.
    G->UnHideSelection();
    EXPECT_EQ(G->Selection(), (gui::TGridRect{2, 3, 3, 4}));
    G->SetSelection({2, 9, 2, 9});
    G->HideSelection();
    // Once rows are removed after parking, the parked rectangle is not restored and the selection
    // becomes the single cell (1,1).
    G->RemoveRows(5, 6);
    G->UnHideSelection();
    EXPECT_EQ(G->Selection(), (gui::TGridRect{1, 1, 1, 1}));
}

// Clear empties every real column exactly once, hidden ones included,
// with SaveHiddenCells on and off.
TEST_F(RowsFixture, ClearTable)
{
    // Each pass refills every cell with "x" and hides columns 1 and 3 again; the previous pass
    // left no column hidden.
    for (bool saveHidden : {false, true}) {
        for (int r = 0; r < 12; ++r)
            for (int c = 0; c < 5; ++c) G->SetCells(c, r, "x");
        G->SetCellColor(2, 2, 0x00FF00);
        G->SetSaveHiddenCells(saveHidden);
        G->HideColumn(1);
        G->HideColumn(3);
        // Clear empties contents but keeps the 12 rows.
        G->Clear();
        EXPECT_EQ(G->RowCount(), 12);
        G->UnHideColumnsAll();
        for (int r = 0; r < 12; ++r)
            for (int c = 0; c < 5; ++c) ASSERT_EQ(G->Cells(c, r), "") << saveHidden << ": " << c << "," << r;
        // The colour set on (2,2) must be gone too, so Clear also drops the properties record.
        EXPECT_FALSE(G->HasCellProperties(2, 2));
    }
    // ClearTextOnly keeps the colours.
    G->SetCells(2, 2, "y");
    G->SetCellColor(2, 2, 0x00FF00);
    // With ClearTextOnly set, Clear removes the text but keeps the brush colour.
    G->SetClearTextOnly(true);
    G->Clear();
    EXPECT_EQ(G->Cells(2, 2), "");
    EXPECT_EQ(G->GetCellBrushColor(2, 2), 0x00FF00u);
}

TEST_F(RowsFixture, InsertAndRemoveRows)
{
    G->SetRowCount(5);
    const char* texts[] = {"h", "p", "q", "r"};
    for (int r = 0; r < 4; ++r) G->SetCells(1, r, texts[r]);
    G->SetCells(1, 4, "");
    G->SetRowCount(4);
    G->SetRowHeights(2, 30);
    // One empty row goes in at 2, pushing "q" and "r" down; the new row gets the default height
    // and the height 30 moves with its row to 3.
    G->InsertRows(2, 1);
    EXPECT_EQ(Column(1), (std::vector<std::string>{"h", "p", "", "q", "r"}));
    EXPECT_EQ(G->RowHeights(2), G->DefaultRowHeight());
    EXPECT_EQ(G->RowHeights(3), 30);

    // RemoveRows moves the hidden record and the disjunct flags up.
    G->SetRowCount(12);
    G->HideRow(5);
    G->MouseActions()->SetDisjunctRowSelect(true);
    G->SetRowSelect(6, true);
    // Two rows above them are removed, so the hidden record's index drops from 5 to 3 and the
    // selected row 6 becomes 4.
    G->RemoveRows(1, 2);
    EXPECT_EQ(G->GridItems()->Items(0)->Idx(), 3);
    EXPECT_TRUE(G->GetRowSelect(4));
    EXPECT_EQ(G->NthSelectedRow(0), 4);
}

TEST_F(RowsFixture, DuplicatesAndMergesByContent)
{
    G->SetRowCount(4);
    G->SetCells(1, 1, "x");
    G->SetCells(1, 2, "X");
    G->SetCells(1, 3, "y");
    // With the flag true, "X" is taken as a duplicate of "x", so its later row goes and three rows
    // remain, row 0 untouched.
    G->RemoveDuplicates(1, true);
    EXPECT_EQ(Column(1), (std::vector<std::string>{"1:0", "x", "y"}));

    G->SetRowCount(6);
    const char* v[] = {"a", "a", "b", "b", "b"};
    for (int r = 1; r <= 5; ++r) G->SetCells(2, r, v[r - 1]);
    // Runs of equal texts from row 1 merge: the two "a" cells give a span of one extra row, the
    // three "b" cells two extra rows; "2:0" in row 0 matches neither.
    G->MergeColumnCells(2, true);
    EXPECT_EQ(G->CellSpan(2, 1), gui::TPoint(0, 1));
    EXPECT_EQ(G->CellSpan(2, 3), gui::TPoint(0, 2));

    G->SetCells(3, 1, "John");
    G->SetCells(4, 1, "Smith");
    // Column 4's text is appended to column 3 with the separator and column 4 is removed, leaving
    // 4 columns.
    G->MergeCols(3, 4, " ");
    EXPECT_EQ(G->Cells(3, 1), "John Smith");
    EXPECT_EQ(G->ColCount(), 4);
}

// Column calls beside a hidden column: every real column keeps its cells,
// its hidden state and its width, and showing all brings back exactly the
// columns that are left.
TEST_F(RowsFixture, ColumnCallsBesideHiddenColumns)
{
    // Each case hides one column, runs one column call, and gives the expected shown count and
    // real row 1 texts once everything is shown again.
    struct Case {
        const char* name;
        int hidden;
        std::function<void(TExStringGrid&)> call;
        std::vector<std::string> row1;  // real columns after UnHideColumnsAll
        int shownBefore;                // ColCount before showing all
    };
    const Case cases[] = {
        {"remove the hidden column", 1, [](TExStringGrid& g) { g.RemoveCols(1, 1); }, {"0:1", "2:1", "3:1", "4:1"}, 4},
        {"remove a range over it", 2, [](TExStringGrid& g) { g.RemoveCols(1, 2); }, {"0:1", "3:1", "4:1"}, 3},
        {"remove a shown column before it", 3, [](TExStringGrid& g) { g.RemoveCols(0, 1); },
         {"1:1", "2:1", "3:1", "4:1"}, 3},
        {"merge it into a shown one", 1, [](TExStringGrid& g) { g.MergeCols(0, 1, "+"); },
         {"0:1+1:1", "2:1", "3:1", "4:1"}, 4},
        {"insert before it", 1, [](TExStringGrid& g) { g.InsertCols(1, 1); },
         {"0:1", "", "1:1", "2:1", "3:1", "4:1"}, 5},
        {"remove every shown column",
         4,
         [](TExStringGrid& g) {
             g.HideColumn(3);
             g.RemoveCols(0, 3);
         },
         {"3:1", "4:1"}, 2},  // the hidden ones left show again
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case starts again from 5 columns with width 40 plus the column's index, so a width
        // tells which original column it belongs to.
        G->SetColCount(5);
        for (int col = 0; col < 5; ++col) {
            G->SetCells(col, 1, std::to_string(col) + ":1");
            G->SetColWidths(col, 40 + col);
        }
        G->HideColumn(c.hidden);
        c.call(*G);
        EXPECT_EQ(G->ColCount(), c.shownBefore);
        EXPECT_EQ(G->AllColCount(), static_cast<int>(c.row1.size()));
        G->UnHideColumnsAll();
        EXPECT_EQ(G->NumHiddenColumns(), 0);
        std::vector<std::string> row;
        for (int col = 0; col < G->ColCount(); ++col) row.push_back(G->Cells(col, 1));
        EXPECT_EQ(row, c.row1);
        // Each original column has its own width back (a new one the default).
        for (int col = 0; col < G->ColCount(); ++col) {
            const std::string& t = row[static_cast<std::size_t>(col)];
            // The first digit of the text names the original column, so "3:1" expects width 43; an
            // empty cell marks an inserted column with the default width.
            const int expected = t.empty() ? G->DefaultColWidth() : 40 + (t[0] - '0');
            EXPECT_EQ(G->ColWidths(col), expected) << "column " << col;
        }
    }
}
