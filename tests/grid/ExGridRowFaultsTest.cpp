// Row faults shown on small grids: the selection following its rows
// through a contracted node and a sort, a second SubUnGroup or one on a
// column never sub-grouped, quicksorts asked for rows outside the data, and
// columns inserted or removed while rows are hidden.
#include <gtest/gtest.h>

#include "grid/ExGrid.h"
#include "platform/gui/Forms.h"

using namespace grid;

namespace {

using V = std::vector<std::string>;

// A header row and rows r1..r9 in column 1.
struct RowsFixture : testing::Test {
    gui::TForm Form{nullptr};
    TExStringGrid* G = new TExStringGrid(&Form);
    RowsFixture()
    {
        Form.SetBounds(0, 0, 700, 500);
        G->SetParent(&Form);
        G->SetBounds(0, 0, 600, 400);
        G->SetColCount(4);
        G->SetRowCount(10);
        for (int r = 1; r < 10; ++r) G->SetCells(1, r, "r" + std::to_string(r));
    }
    V Column(int c)
    {
        V v;
        for (int r = 1; r < G->RowCount(); ++r) v.push_back(G->Cells(c, r));
        return v;
    }
    void Fill(const V& values)
    {
        G->SetRowCount(static_cast<int>(values.size()) + 1);
        for (std::size_t r = 0; r < values.size(); ++r) G->SetCells(1, static_cast<int>(r) + 1, values[r]);
    }
};

TEST_F(RowsFixture, TheSelectedRowIsRemovedAfterANodeIsContractedAboveIt)
{
    G->MouseActions()->SetDisjunctRowSelect(true);
    G->SetRowSelect(6, true);
    G->AddNode(2, 3);
    G->ContractNode(2);  // r3 and r4 hidden: r6 is displayed row 4
    EXPECT_EQ(G->NthSelectedRow(0), 4);
    EXPECT_TRUE(G->GetRowSelect(4));
    G->RemoveSelectedRows();
    G->ExpandNode(2);
    EXPECT_EQ(Column(1), (V{"r1", "r2", "r3", "r4", "r5", "r7", "r8", "r9"}));
}

TEST_F(RowsFixture, TheSelectedRowsListNamesTheSameRowsAfterASort)
{
    Fill({"e", "d", "c", "b", "a"});
    G->MouseActions()->SetDisjunctRowSelect(true);
    for (bool moveRow : {false, true}) {
        SCOPED_TRACE(moveRow);
        G->Navigation()->SetMoveRowOnSort(moveRow);
        Fill({"e", "d", "c", "b", "a"});
        G->ClearRowSelect();
        G->SetRowSelect(1, true);  // e
        G->SetRowSelect(2, true);  // d
        G->Sort(1, TSortDirection::sdAscending);
        ASSERT_EQ(G->SelectedRowCount(), 2);
        EXPECT_EQ(G->Cells(1, G->NthSelectedRow(0)), "e");
        EXPECT_EQ(G->Cells(1, G->NthSelectedRow(1)), "d");
        EXPECT_TRUE(G->GetRowSelect(4));
        EXPECT_TRUE(G->GetRowSelect(5));
        EXPECT_FALSE(G->GetRowSelect(1));
        G->RemoveSelectedRows();
        EXPECT_EQ(Column(1), (V{"a", "b", "c"}));
    }
}

TEST_F(RowsFixture, QuickSortsKeepToTheDataRows)
{
    struct Case {
        const char* Name;
        bool Indexed;
        int Left, Right;  // RowCount + Right when Right >= 100
    };
    const Case cases[] = {
        {"left before the grid", false, -1, 5},
        {"right beyond the grid", false, 1, 105},
        {"right at RowCount", false, 1, 100},
        {"indexed, both outside", true, -3, 20},
        {"indexed, right at RowCount", true, 1, 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Fill({"e", "d", "c", "b", "a"});
        G->SetCells(1, 0, "header");
        const int right = c.Right >= 100 ? G->RowCount() + c.Right - 100 : c.Right;
        if (c.Indexed) {
            G->SortIndexes()->Clear();
            G->SortIndexes()->AddIndex(1, true);
            G->QuickSortIndexed(c.Left, right);
        } else {
            G->QuickSort(1, c.Left, right);
        }
        EXPECT_EQ(G->RowCount(), 6);
        EXPECT_EQ(G->Cells(1, 0), "header");
        EXPECT_EQ(Column(1), (V{"a", "b", "c", "d", "e"}));
    }
    Fill({"e", "d", "c"});
    G->QuickSort(1, 3, 1);  // an empty range changes nothing
    EXPECT_EQ(Column(1), (V{"e", "d", "c"}));
}

TEST_F(RowsFixture, ColumnsInsertedOrRemovedWhileRowsAreHiddenMoveTheirCellsToo)
{
    for (int r = 1; r < 10; ++r) G->SetCells(2, r, "s" + std::to_string(r));
    G->HideRows(3, 4);
    G->InsertCols(1, 1);
    G->UnHideRowsAll();
    EXPECT_EQ(G->Cells(1, 3), "");
    EXPECT_EQ(G->Cells(2, 3), "r3");
    EXPECT_EQ(G->Cells(3, 4), "s4");
    G->HideRows(5, 5);
    G->RemoveCols(1, 2);
    G->UnHideRowsAll();
    EXPECT_EQ(G->Cells(1, 5), "s5");
    EXPECT_EQ(G->Cells(1, 3), "s3");
}

TEST_F(RowsFixture, APlaceholderRowBecomesARowOfItsOwnWhenTheCountIsSet)
{
    G->SetFixedRows(0);
    G->MouseActions()->SetDisjunctRowSelect(true);
    G->HideRows(0, 9);
    ASSERT_EQ(G->RowCount(), 1);
    G->SetRowCount(3);  // the caller's rows: the placeholder is one of them now
    G->SetRowSelect(0, true);
    EXPECT_EQ(G->SelectedRowCount(), 1);
    G->UnHideRowsAll();
    EXPECT_EQ(G->RowCount(), 13);
}

// Column 2 holds A, B, A; Group(2) then SubGroup(1) on the names.
struct SubGroupFixture : RowsFixture {
    SubGroupFixture()
    {
        G->SetRowCount(5);
        const char* rows[4][3] = {{"x", "A", "1"}, {"y", "B", "5"}, {"z", "A", "2"}, {"x", "A", "1.5"}};
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 3; ++c) G->SetCells(c + 1, r + 1, rows[r][c]);
        G->Group(2);
    }
    V Names()
    {
        V names;
        for (int r = 1; r < G->RowCount(); ++r)
            if (!G->IsNode(r)) names.push_back(G->Cells(1, r));
        return names;
    }
};

TEST_F(SubGroupFixture, SubUnGroupLeavesColumnsWithoutSubGroupsAlone)
{
    const V before = Names();
    G->SubUnGroup(1);  // never sub-grouped
    EXPECT_EQ(Names(), before);
    const V amounts = Column(2);
    G->SubUnGroup(2);  // the amounts, never sub-grouped
    EXPECT_EQ(Column(2), amounts);

    G->SubGroup(1);
    G->SubUnGroup(1);
    const V back = Names();
    EXPECT_EQ(back, before);
    G->SubUnGroup(1);  // a second time: nothing left to undo
    EXPECT_EQ(Names(), back);
    EXPECT_EQ(G->NumNodes(), 2);
}

}  // namespace
