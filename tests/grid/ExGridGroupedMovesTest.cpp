// Row moves on a grouped grid, by MoveRow and by the user's row drag, with
// rows hidden inside the groups and rows that stand in a group but in none
// of its sub-groups: no data row, moved or passed by, leaves its group or
// sub-group, and UnGroup gives every row back with its values.
#include <gtest/gtest.h>

#include <string>

#include "grid/ExGrid.h"
#include "platform/gui/Forms.h"
#include "platform/gui/InputSim.h"

namespace groupedmoves {

using namespace grid;

// Columns: 0 fixed, 1 group A,A,B,B, 2 sub x,y,x,y, 3 key k1..k4, 4 value
// v1..v4.  Once grouped on column 1 the key is column 2.
struct TFourRows {
    gui::TForm Form{nullptr};
    TExStringGrid* G = nullptr;

    TFourRows()
    {
        Form.SetBounds(0, 0, 700, 500);
        G = new TExStringGrid(&Form);
        G->SetParent(&Form);
        G->SetBounds(0, 0, 600, 400);
        G->SetColCount(5);
        G->SetRowCount(5);
        const char* cells[4][2] = {{"A", "x"}, {"A", "y"}, {"B", "x"}, {"B", "y"}};
        for (int r = 1; r <= 4; ++r) {
            G->SetCells(1, r, cells[r - 1][0]);
            G->SetCells(2, r, cells[r - 1][1]);
            G->SetCells(3, r, "k" + std::to_string(r));
            G->SetCells(4, r, "v" + std::to_string(r));
        }
        Form.Show();
    }
    ~TFourRows() { delete G; }
    TFourRows(const TFourRows&) = delete;
    TFourRows& operator=(const TFourRows&) = delete;

    // The row of key k once every row is shown and ungrouped: "group|sub|key|value".
    std::string RowOf(const std::string& k)
    {
        G->UnHideRowsAll();
        G->UnGroup();
        for (int r = 1; r < G->RowCount(); ++r)
            if (G->Cells(3, r) == k) return G->Cells(1, r) + "|" + G->Cells(2, r) + "|" + k + "|" + G->Cells(4, r);
        return "<gone>";
    }
    void DragRow(int from, int to)
    {
        auto centre = [this](int r) {
            const gui::TRect rc = G->gui::TCustomGrid::CellRect(0, r);
            return gui::TPoint{(rc.Left + rc.Right) / 2, (rc.Top + rc.Bottom) / 2};
        };
        const gui::TPoint a = centre(from), b = centre(to);
        gui::sim::MouseDown(G, gui::TMouseButton::mbLeft, a.X, a.Y);
        gui::sim::MouseMove(G, a.X, a.Y - 4, {gui::TShiftStateItem::ssLeft});
        gui::sim::MouseMove(G, b.X, b.Y, {gui::TShiftStateItem::ssLeft});
        gui::sim::MouseMove(G, b.X, b.Y + 1, {gui::TShiftStateItem::ssLeft});
        gui::sim::MouseUp(G, gui::TMouseButton::mbLeft, b.X, b.Y + 1);
        gui::Application->ProcessMessages();
    }
};

// k3 hidden in group B; k4, shown in its place, is moved into group A
// above k1 (by MoveRow or by the drag): k3 stays in B, k4 joins A.
TEST(GroupedMoves, AHiddenRowStaysInItsGroupWhenAShownRowMovesPastIt)
{
    struct Case {
        bool summary, drag;
    };
    for (const Case c : {Case{true, false}, Case{false, false}, Case{true, true}, Case{false, true}}) {
        SCOPED_TRACE(testing::Message() << "summary " << c.summary << " drag " << c.drag);
        TFourRows f;
        TExStringGrid* G = f.G;
        G->SetOptions(G->Options() + gui::TGridOptions{gui::TGridOption::goRowMoving});
        G->Grouping()->SetSummary(c.summary);
        G->Group(1);
        // summary: 1H A, 2 k1, 3 k2, 4S, 5H B, 6 k3, 7 k4, 8S; without: 1H A, 2 k1, 3 k2, 4H B, 5 k3, 6 k4
        const int k3 = c.summary ? 6 : 5;
        G->HideRow(k3);
        if (c.drag) f.DragRow(k3, 2);
        else G->MoveRow(k3, 2);
        ASSERT_EQ(G->Cells(2, 2), "k4");
        EXPECT_EQ(f.RowOf("k3"), "B|x|k3|v3");
        EXPECT_EQ(f.RowOf("k4"), "A|y|k4|v4");
    }
}

// Sub-grouped, an empty row inserted right under group B's header stands in
// B but in none of its sub-groups.  A row of a sub-group moved or swapped
// next to it would lose its sub-group value: refused; the inserted row itself
// may go into a sub-group (it takes that value), and every row comes back.
TEST(GroupedMoves, ARowNextToOneInNoSubGroupKeepsItsSubGroup)
{
    struct Case {
        const char* name;
        int from, to;
        bool swap;
        const char* k4;  // k4's row after UnGroup
    };
    // 1H A, 2H x, 3 k1, 4H y, 5 k2, 6H B, 7 (inserted), 8H x, 9 k3, 10H y, 11 k4
    const Case cases[] = {
        {"k4 moved up after the inserted row", 11, 8, false, "B|y|k4|v4"},
        {"k4 moved up before the inserted row", 11, 7, false, "B|y|k4|v4"},
        {"k1 moved down after the inserted row", 3, 7, false, "B|y|k4|v4"},
        {"k4 swapped with the inserted row", 11, 7, true, "B|y|k4|v4"},
        {"the inserted row moved into sub-group y", 7, 11, false, "B|y|k4|v4"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TFourRows f;
        TExStringGrid* G = f.G;
        G->Group(1);
        G->SubGroup(1);
        G->InsertRows(7, 1);
        G->SetCells(2, 7, "k5");
        if (c.swap) G->SwapRows(c.from, c.to);
        else G->MoveRow(c.from, c.to);
        EXPECT_EQ(f.RowOf("k1"), "A|x|k1|v1");
        EXPECT_EQ(f.RowOf("k3"), "B|x|k3|v3");
        EXPECT_EQ(f.RowOf("k4"), c.k4);
        const std::string k5 = f.RowOf("k5");
        EXPECT_TRUE(k5 == "B||k5|" || k5 == "B|y|k5|") << k5;
    }
}

// A row hidden before the grouping, shown again while grouped: UnGroup
// gives it back the value it kept, also where it shows outside every group;
// moved into a group by the user, it takes that group's.
TEST(GroupedMoves, ARowHiddenBeforeGroupingAndShownKeepsItsValue)
{
    for (bool moved : {false, true}) {
        SCOPED_TRACE(moved ? "moved into group A" : "left where it shows");
        TFourRows f;
        TExStringGrid* G = f.G;
        G->HideRow(4);  // k4, of group B
        G->Grouping()->SetSummary(true);
        G->Group(1);
        // 1H A, 2 k1, 3 k2, 4S, 5H B, 6 k3, 7S, and k4 hidden
        const int real = G->GridItems()->Items(0)->Idx();
        G->UnHideRow(real);
        const int k4 = G->RealToDisplayRow(real);
        ASSERT_EQ(G->Cells(2, k4), "k4");
        if (moved) G->MoveRow(k4, 2);
        EXPECT_EQ(f.RowOf("k4"), moved ? "A|y|k4|v4" : "B|y|k4|v4");
    }
}

// Without summary rows, a row inserted under the last group's header is its
// row: the group's other rows cut, it keeps the group's value.
TEST(GroupedMoves, ARowInsertedIntoTheLastGroupStaysInItWhenTheRowsAfterItGo)
{
    TFourRows f;
    TExStringGrid* G = f.G;
    G->Group(1);
    // 1H A, 2 k1, 3 k2, 4H B, 5 k3, 6 k4
    G->InsertRows(5, 1);
    G->SetCells(2, 5, "k5");
    G->RemoveRows(6, 2);
    EXPECT_EQ(f.RowOf("k5"), "B||k5|");
}

}  // namespace groupedmoves
