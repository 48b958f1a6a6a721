// Row faults shown on small grids: the selection following its rows
// through a contracted node and a sort, a second SubUnGroup or one on a
// column never sub-grouped, quicksorts asked for rows outside the data, and
// columns inserted or removed while rows are hidden.
#include <gtest/gtest.h>

#include <functional>

#include "grid/ExGrid.h"
#include "platform/gui/Forms.h"
#include "platform/gui/ExtCtrls.h"

namespace ex_grid_row_faults_test {

using namespace grid;

namespace {

using V = std::vector<std::string>;

// A header row and rows r1..r9 in column 1.
struct RowFaultsFixture : testing::Test {
    gui::TForm Form{nullptr};
    TExStringGrid* G = new TExStringGrid(&Form);
    RowFaultsFixture()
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

TEST_F(RowFaultsFixture, TheSelectedRowIsRemovedAfterANodeIsContractedAboveIt)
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

TEST_F(RowFaultsFixture, TheSelectedRowsListNamesTheSameRowsAfterASort)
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

TEST_F(RowFaultsFixture, QuickSortsKeepToTheDataRows)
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

TEST_F(RowFaultsFixture, ColumnsInsertedOrRemovedWhileRowsAreHiddenMoveTheirCellsToo)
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

TEST_F(RowFaultsFixture, APlaceholderRowBecomesARowOfItsOwnWhenTheCountIsSet)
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

// Expanding a node brings back the rows its contraction hid, not the ones
// a filter or a caller hid inside it before (one by one, ExpandAll, and
// ExpandOne contracting the other nodes).
TEST_F(RowFaultsFixture, ExpandingANodeLeavesRowsHiddenOtherwiseHidden)
{
    for (int r = 1; r < 10; ++r) G->SetCells(2, r, r == 4 ? "drop" : "keep");
    G->AddNode(2, 4);  // r2 over r3..r5
    G->AddNode(6, 3);  // r6 over r7, r8
    G->HideRow(7);             // by the caller
    G->NarrowDown("keep", 2);  // by a filter: r4
    const V shown{"r1", "r2", "r3", "r5", "r6", "r8", "r9"};
    ASSERT_EQ(Column(1), shown);
    G->ContractNode(2);
    G->ExpandNode(2);
    EXPECT_EQ(Column(1), shown);
    G->ContractAll();
    G->ExpandAll();
    EXPECT_EQ(Column(1), shown);
    G->CellNode()->SetExpandOne(true);
    G->ExpandNode(6);  // contracts r2's node in one pass
    G->ExpandNode(2);  // contracts r6's: r8 (r7 stays the caller's)
    EXPECT_EQ(Column(1), (V{"r1", "r2", "r3", "r5", "r6", "r9"}));
    G->NarrowDown("", 2);
    EXPECT_EQ(Column(1), (V{"r1", "r2", "r3", "r4", "r5", "r6", "r9"}));
}

// A node's span covers its own rows whatever is hidden around it: a row a
// filter or a caller hides inside the group after (or before) the node was
// added stays in the group, and the span never reaches the rows after it.
TEST_F(RowFaultsFixture, NodeSpansFollowTheirRowsThroughHidingAndFiltering)
{
    for (int r = 1; r < 10; ++r) G->SetCells(2, r, r == 3 ? "drop" : "keep");
    G->AddNode(2, 3);  // r2 over r3, r4
    G->NarrowDown("keep", 2);  // r3 goes
    EXPECT_EQ(G->GetNodeSpan(2), 2);
    G->ContractNode(2);
    EXPECT_EQ(Column(1), (V{"r1", "r2", "r5", "r6", "r7", "r8", "r9"}));
    G->ExpandNode(2);
    G->NarrowDown("", 2);
    EXPECT_EQ(G->GetNodeSpan(2), 3);

    G->HideRow(7);
    G->AddNode(6, 2);  // over r6 and r8: r7 hidden between them is the group's too
    G->UnHideRowsAll();
    EXPECT_EQ(G->GetNodeSpan(6), 3);
    G->ContractNode(6);
    EXPECT_EQ(Column(1), (V{"r1", "r2", "r3", "r4", "r5", "r6", "r9"}));
    EXPECT_EQ(G->GetParentRow(5), -1);
    G->ExpandNode(6);
    EXPECT_EQ(G->GetParentRow(8), 6);
    EXPECT_EQ(G->GetParentRow(9), -1);
}

// A child row inserted after a group's last row goes into the group even
// when a hidden row follows that row outside the group: contracting the
// node takes the new row along.
TEST_F(RowFaultsFixture, AChildRowBesideAHiddenRowAfterTheGroupJoinsTheGroup)
{
    G->AddNode(2, 3);  // r2 over r3, r4
    G->HideRow(5);
    G->InsertChildRow(4, 1);
    G->SetCells(1, 5, "new");
    EXPECT_EQ(G->GetNodeSpan(2), 4);
    G->ContractNode(2);
    EXPECT_EQ(Column(1), (V{"r1", "r2", "r6", "r7", "r8", "r9"}));
    G->ExpandNode(2);
    G->UnHideRowsAll();
    EXPECT_EQ(Column(1), (V{"r1", "r2", "r3", "r4", "new", "r5", "r6", "r7", "r8", "r9"}));
}

// Spans no group can have (0 means "to the next node"): the node calls and
// the group calculations keep every row, and expanding brings all back.
TEST_F(RowFaultsFixture, NodesWithHostileSpansKeepEveryRow)
{
    const V all = Column(1);
    for (int span : {-1, 0, 1, 1000, 2147483647, -2147483647 - 1}) {
        SCOPED_TRACE(span);
        G->HideRow(3);
        G->AddNode(2, span);
        G->SetNodeSpan(G->RealToDisplayRow(2), span);
        G->UpdateNodeSpan(G->RealToDisplayRow(2), 1);
        G->GroupCount(2);
        G->ContractNode(2);
        (void)G->GetParentRow(G->RowCount() - 1);
        G->ExpandNode(2);
        G->ContractAll();
        G->ExpandAll();
        G->RemoveAllNodes();
        G->UnHideRowsAll();
        EXPECT_EQ(Column(1), all);
        EXPECT_EQ(G->NumNodes(), 0);
    }
}

// Controls placed in cells keep the real row they stand on: moving a shown
// row beside hidden ones takes its control along and leaves the others on
// their rows.
TEST_F(RowFaultsFixture, MovingARowBesideHiddenRowsTakesItsControlAlong)
{
    std::vector<gui::TControl*> controls;
    for (int real : {2, 6, 8}) {
        auto* p = new gui::TPanel(&Form);
        p->SetParent(G);
        G->ControlItems().push_back({2, real, p});
        controls.push_back(p);
    }
    G->HideRows(3, 4);
    G->MoveRow(G->RealToDisplayRow(6), 1);  // r6 to the top
    G->UnHideRowsAll();  // r3 and r4 come back at their own real rows
    ASSERT_EQ(Column(1), (V{"r6", "r1", "r3", "r4", "r2", "r5", "r7", "r8", "r9"}));
    V rowOfControl;
    for (const auto& ci : G->ControlItems()) rowOfControl.push_back(G->Cells(1, ci.Y));
    EXPECT_EQ(rowOfControl, (V{"r2", "r6", "r8"}));
}

// The same for columns: moving a shown column beside a hidden one takes its
// control along and leaves the others on their columns.
TEST_F(RowFaultsFixture, MovingAColumnBesideAHiddenColumnTakesItsControlAlong)
{
    G->SetColCount(6);
    for (int c = 0; c < 6; ++c) G->SetCells(c, 0, "c" + std::to_string(c));
    for (int real : {1, 3, 5}) {
        auto* p = new gui::TPanel(&Form);
        p->SetParent(G);
        G->ControlItems().push_back({real, 2, p});
    }
    G->HideColumn(2);
    G->MoveColumn(G->RealToDisplayCol(3), 1);  // c3 to the left of c1
    G->UnHideColumnsAll();
    V header;
    for (int c = 0; c < G->ColCount(); ++c) header.push_back(G->Cells(c, 0));
    ASSERT_EQ(header, (V{"c0", "c3", "c1", "c2", "c4", "c5"}));
    V columnOfControl;
    for (const auto& ci : G->ControlItems()) columnOfControl.push_back(G->Cells(ci.X, 0));
    EXPECT_EQ(columnOfControl, (V{"c1", "c3", "c5"}));
}

// Column 2 holds A, B, A; Group(2) then SubGroup(1) on the names.
struct SubGroupFixture : RowFaultsFixture {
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

// Rows 1..8 in column 1, group keys g0 (rows 1-4) and g1 in column 2,
// sub-group keys s0..s3 (two rows each) in column 3.
struct GroupLayoutFixture : RowFaultsFixture {
    GroupLayoutFixture()
    {
        G->SetRowCount(9);
        for (int r = 1; r <= 8; ++r) {
            G->SetCells(1, r, std::to_string(r));
            G->SetCells(2, r, "g" + std::to_string((r - 1) / 4));
            G->SetCells(3, r, "s" + std::to_string((r - 1) / 2));
        }
    }
    // N a node, S a summary row, else the row's number.
    V Layout()
    {
        V v;
        for (int r = 1; r < G->RowCount(); ++r) v.push_back(G->IsNode(r) ? "N" : G->IsSummary(r) ? "S" : G->Cells(1, r));
        return v;
    }
};

// A sub-group's summary row is the last row of its span: SubUnGroup takes
// those away and leaves each group's own summary row.
TEST_F(GroupLayoutFixture, SubUnGroupTakesTheSubGroupsSummaryRowsAway)
{
    G->Grouping()->SetSummary(true);
    G->Group(2);
    const V grouped = Layout();
    EXPECT_EQ(grouped, (V{"N", "1", "2", "3", "4", "S", "N", "5", "6", "7", "8", "S"}));
    G->SubGroup(2);  // the sub-group keys, in column 2 once the group column went
    G->SubUnGroup(2);
    EXPECT_EQ(Layout(), grouped);
    EXPECT_EQ(Column(2), (V{"", "s0", "s0", "s1", "s1", "", "", "s2", "s2", "s3", "s3", ""}));
}

// Sequences of grouping calls the random row test found losing the
// sub-grouped column (or adding a row): each ends with UnGroup, and the rows
// come back whole.
TEST_F(GroupLayoutFixture, GroupingSequencesGiveTheRowsBackWhole)
{
    using Call = std::function<void(TExStringGrid&)>;
    const struct {
        const char* name;
        std::vector<Call> calls;
    } cases[] = {
        {"sub-grouping contracted groups", {[](TExStringGrid& g) { g.ContractAll(); }, [](TExStringGrid& g) { g.SubGroup(2); }}},
        {"sub-grouping with ExpandOne",
         {[](TExStringGrid& g) { g.CellNode()->SetExpandOne(true); }, [](TExStringGrid& g) { g.SubGroup(2); },
          [](TExStringGrid& g) { g.SubUnGroup(2); }}},
        {"UnGroup over sub-groups", {[](TExStringGrid& g) { g.SubGroup(2); }}},
        {"sub-grouping a column twice",
         {[](TExStringGrid& g) { g.SubGroup(2); }, [](TExStringGrid& g) { g.SubGroup(2); },
          [](TExStringGrid& g) { g.SubUnGroup(2); }}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        G->CellNode()->SetExpandOne(false);
        G->Group(2);
        for (const Call& call : c.calls) call(*G);
        G->UnGroup();
        EXPECT_EQ(Column(1), (V{"1", "2", "3", "4", "5", "6", "7", "8"}));
        EXPECT_EQ(Column(2), (V{"g0", "g0", "g0", "g0", "g1", "g1", "g1", "g1"}));
        EXPECT_EQ(Column(3), (V{"s0", "s0", "s1", "s1", "s2", "s2", "s3", "s3"}));
    }
}

// A sub-group header holds its value in the column after the sub-grouped
// one: the last column has none, and column 0 holds the node buttons (a
// group header's node keeps 0 where a sub-group's keeps its column).  Such
// sub-groupings leave the grid as it was.
TEST_F(GroupLayoutFixture, SubGroupingTheLastColumnOrColumnZeroChangesNothing)
{
    G->Group(2);  // columns 0, 1 (the numbers), 2 (the sub-group keys): 2 is the last
    const V layout = Layout(), keys = Column(2);
    for (int col : {2, 0}) {
        SCOPED_TRACE(col);
        G->SubGroup(col);
        EXPECT_EQ(Layout(), layout);
        EXPECT_EQ(Column(2), keys);
        G->SubUnGroup(col);
        EXPECT_EQ(Layout(), layout);
    }
}

// Grouping takes the grouped column away from hidden rows too: UnGroup
// gives them their own value back (or, for a row hidden while grouped, its
// group's), instead of an empty cell.
TEST_F(GroupLayoutFixture, UnGroupGivesHiddenRowsTheirGroupedCellBack)
{
    G->SetCells(2, 6, "g0");  // hidden among g1's rows, it keeps its own value
    G->HideRow(2);
    G->HideRow(6);
    G->Group(2);
    G->HideRow(G->DisplayToRealRow(G->RowCount() - 1));  // row 8, hidden while grouped
    G->UnGroup();
    G->UnHideRowsAll();
    EXPECT_EQ(Column(1), (V{"1", "2", "3", "4", "5", "6", "7", "8"}));
    EXPECT_EQ(Column(2), (V{"g0", "g0", "g0", "g0", "g1", "g0", "g1", "g1"}));
}

}  // namespace

// A child row inserted right after a contracted node it does not join goes
// after the node's hidden rows: expanded, every row shows.
TEST_F(RowFaultsFixture, AChildRowAfterAContractedNodeLeavesItsRowsWithIt)
{
    G->AddNode(4, 4);
    G->ContractNode(4);
    G->InsertChildRow(G->RealRowIndex(5), 0);
    G->ExpandAll();
    EXPECT_EQ(G->NumHiddenRows(), 0);
    EXPECT_EQ(Column(1), (V{"r1", "r2", "r3", "r4", "r5", "r6", "r7", "", "r8", "r9"}));
}

// A group calculation into the headers, over the label column or any
// column under a merged header, then UnGroup: every row gets its group's
// value back, the numbers stay where they were.
TEST(GroupCalcThenUnGroup, TheGroupValueSurvivesTheCalculation)
{
    for (bool merge : {false, true})
        for (int calcCol : {1, 2}) {
            SCOPED_TRACE(std::string(merge ? "merged headers" : "plain headers") + ", column " + std::to_string(calcCol));
            gui::TForm form{nullptr};
            auto* g = new TExStringGrid(&form);
            g->SetParent(&form);
            g->SetColCount(4);
            g->SetRowCount(4);
            const char* rows[][3] = {{"10", "A", "1"}, {"12", "A", "2"}, {"5", "B", "3"}};
            for (int r = 0; r < 3; ++r)
                for (int c = 0; c < 3; ++c) g->SetCells(c + 1, r + 1, rows[r][c]);
            g->Grouping()->SetSummary(false);
            g->Grouping()->SetMergeHeader(merge);
            g->Group(2);
            if (!merge && calcCol == 2) g->GroupSum(2);  // the column of numbers, not the label
            else g->GroupSum(calcCol);
            g->UnGroup();
            ASSERT_EQ(g->RowCount(), 4);
            for (int r = 0; r < 3; ++r) {
                EXPECT_EQ(g->Cells(2, r + 1), rows[r][1]) << "row " << r + 1;
                EXPECT_EQ(g->Cells(1, r + 1), rows[r][0]) << "row " << r + 1;
                EXPECT_EQ(g->Cells(3, r + 1), rows[r][2]) << "row " << r + 1;
            }
        }
}

} // namespace ex_grid_row_faults_test
