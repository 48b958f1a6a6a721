// Clicks on a 6 x 6 grid driven through synthetic mouse input: corner, row
// header, column header and cell against the mouse select settings and
// modifiers; header drags; right clicks; sizing of normal columns and rows
// with its events and the all-columns/all-rows scaling; header editing;
// the release events of check boxes.
#include <gtest/gtest.h>

#include "tests/grid/CellScrollBarHover.h"
#include "grid/ExControlEdit.h"
#include "grid/ExGrid.h"
#include "platform/gui/Forms.h"
#include "platform/gui/InputSim.h"
#include "platform/gui/StdCtrls.h"

namespace ex_grid_click_table_test {

using namespace grid;
using gui::TGridOption;
using gui::TMouseButton;
using gui::TShiftStateItem;

namespace {

struct ClickFixture : testing::Test {
    gui::TForm Form{nullptr};
    TExStringGrid* G;
    ClickFixture()
    {
        Form.SetBounds(0, 0, 600, 400);
        G = new TExStringGrid(&Form);
        G->SetParent(&Form);
        G->SetBounds(0, 0, 500, 300);
        G->SetColCount(6);
        G->SetRowCount(6);
        G->SetDefaultColWidth(64);
        G->SetDefaultRowHeight(22);
        Form.Show();
        G->SetFocus();
    }
    gui::TPoint Centre(int c, int r)
    {
        const gui::TRect rc = G->gui::TCustomGrid::CellRect(c, r);
        return {(rc.Left + rc.Right) / 2, (rc.Top + rc.Bottom) / 2};
    }
    void ClickCell(int c, int r, gui::TShiftState shift = {}, TMouseButton button = TMouseButton::mbLeft)
    {
        const gui::TPoint p = Centre(c, r);
        gui::sim::MouseMove(G, p.X, p.Y, shift);
        gui::sim::MouseDown(G, button, p.X, p.Y, shift);
        gui::sim::MouseUp(G, button, p.X, p.Y, shift);
    }
    void Options(bool range)
    {
        G->SetOptions(range ? G->Options() + gui::TGridOptions{TGridOption::goRangeSelect}
                            : G->Options() - gui::TGridOptions{TGridOption::goRangeSelect});
    }
};

const gui::TShiftState kShift{TShiftStateItem::ssShift};

} // namespace

TEST_F(ClickFixture, HeaderAndCornerSelectionTable)
{
    enum Flags { None = 0, All = 1, Rows = 2, Cols = 4, Range = 8 };
    struct Case {
        int flags;
        int col, row;
        gui::TShiftState shift;
        gui::TGridRect want;
    } cases[] = {
        {All | Range, 0, 0, {}, {1, 1, 5, 5}},
        {All, 0, 0, {}, {3, 2, 3, 2}},              // needs goRangeSelect
        {Range, 0, 0, {}, {3, 2, 3, 2}},            // needs AllSelect
        {Rows | Range, 0, 4, {}, {1, 4, 5, 4}},
        {Rows | Range, 0, 4, kShift, {1, 2, 5, 4}}, // from the selection's top
        {Cols | Range, 4, 0, {}, {4, 1, 4, 5}},
        {Cols | Range, 5, 0, kShift, {3, 1, 5, 5}}, // from the selection's left
        {Rows | Range, 4, 0, {}, {3, 2, 3, 2}},     // a column header is not a row header
        {Cols | Rows | All | Range, 2, 3, {}, {2, 3, 2, 3}},  // a cell is a cell
    };
    for (const Case& c : cases) {
        G->MouseActions()->SetAllSelect(c.flags & All);
        G->MouseActions()->SetRowSelect(c.flags & Rows);
        G->MouseActions()->SetColSelect(c.flags & Cols);
        Options(c.flags & Range);
        G->MoveColRow(3, 2, true, true);
        ClickCell(c.col, c.row, c.shift);
        EXPECT_EQ(G->Selection(), c.want) << (&c - cases);
    }
}

TEST_F(ClickFixture, DraggingOverHeadersExtendsRowsAndColumns)
{
    Options(true);
    G->MouseActions()->SetRowSelect(true);
    G->MouseActions()->SetColSelect(true);
    int changes = 0;
    G->OnSelectionChanged = [&](rtl::TObject*, int, int, int, int) { ++changes; };
    gui::TPoint a = Centre(0, 2), b = Centre(0, 4);
    gui::sim::MouseMove(G, a.X, a.Y);
    gui::sim::MouseDown(G, TMouseButton::mbLeft, a.X, a.Y);
    gui::sim::MouseMove(G, b.X, b.Y, {TShiftStateItem::ssLeft});
    gui::sim::MouseUp(G, TMouseButton::mbLeft, b.X, b.Y);
    EXPECT_EQ(G->Selection(), (gui::TGridRect{1, 2, 5, 4}));
    EXPECT_GE(changes, 1);

    a = Centre(4, 0);
    b = Centre(2, 0);
    gui::sim::MouseMove(G, a.X, a.Y);
    gui::sim::MouseDown(G, TMouseButton::mbLeft, a.X, a.Y);
    gui::sim::MouseMove(G, b.X, b.Y, {TShiftStateItem::ssLeft});
    gui::sim::MouseUp(G, TMouseButton::mbLeft, b.X, b.Y);
    EXPECT_EQ(G->Selection(), (gui::TGridRect{2, 1, 4, 5}));
    // After the release a plain move over the cells extends nothing.
    const gui::TPoint c = Centre(5, 3);
    gui::sim::MouseMove(G, c.X, c.Y);
    EXPECT_EQ(G->Selection(), (gui::TGridRect{2, 1, 4, 5}));
}

// A press that selects rows or columns by their header goes on like any
// press: the class library takes it (OnMouseDown, with the rows or columns
// already selected; the fixed-cell click of the release), OnClickCell
// reports it, the release reports the new selection, and a header editor
// set to open on a left click opens over the selected column.
TEST_F(ClickFixture, HeaderSelectionPressGoesOnToTheLibraryPress)
{
    Options(true);
    G->SetOptions(G->Options() + gui::TGridOptions{TGridOption::goFixedColClick, TGridOption::goFixedRowClick});
    G->MouseActions()->SetRowSelect(true);
    G->MouseActions()->SetColSelect(true);
    std::vector<std::string> log;
    G->OnSelectionChanged = [&](rtl::TObject*, int, int, int, int) { log.push_back("sel"); };
    auto rect = [](const gui::TGridRect& r) {
        return std::to_string(r.Left) + "," + std::to_string(r.Top) + "," + std::to_string(r.Right) + "," +
               std::to_string(r.Bottom);
    };
    G->OnMouseDown = [&](rtl::TObject*, TMouseButton, gui::TShiftState, int, int) {
        log.push_back("down " + rect(G->Selection()));
    };
    G->OnClickCell = [&](rtl::TObject*, int r, int c) {
        log.push_back("click " + std::to_string(c) + "," + std::to_string(r));
    };
    G->OnFixedCellClick = [&](rtl::TObject*, int c, int r) {
        log.push_back("fixed " + std::to_string(c) + "," + std::to_string(r));
    };
    struct Case {
        int col, row;
        gui::TShiftState shift;
        gui::TGridRect want;
    } cases[] = {
        {4, 0, {}, {4, 1, 4, 5}},      // a column header
        {0, 4, {}, {1, 4, 5, 4}},      // a row header
        {0, 2, kShift, {1, 2, 5, 4}},  // Shift: from the selection's top
    };
    for (const Case& c : cases) {
        log.clear();
        G->MoveColRow(3, 4, true, true);
        ClickCell(c.col, c.row, c.shift);
        EXPECT_EQ(G->Selection(), c.want) << c.col << "," << c.row;
        const std::string at = std::to_string(c.col) + "," + std::to_string(c.row);
        EXPECT_EQ(log, (std::vector<std::string>{"down " + rect(c.want), "click " + at, "fixed " + at, "sel"}));
    }

    G->SetCells(2, 0, "Name");
    G->MouseActions()->SetFixedRowsEdit(TGridFixedCellEdit::fceLeftClick);
    ClickCell(2, 0);
    EXPECT_EQ(G->Selection(), (gui::TGridRect{2, 1, 2, 5}));
    ASSERT_TRUE(G->EditTrans()->Visible());
    EXPECT_EQ(G->EditTrans()->Text(), "Name");
}

// A press on a header (with or without selecting its column) or beside the
// cells closes an open editor and keeps what was typed; a press on a cell
// does not.
TEST_F(ClickFixture, PressOnAHeaderOrBesideTheCellsEndsTheEdit)
{
    G->SetOptions(G->Options() + gui::TGridOptions{TGridOption::goEditing});
    G->SetColCount(4);
    struct Case {
        bool colSelect;
        gui::TPoint at;
        bool ends;
    } cases[] = {
        {false, Centre(3, 0), true},  // a column header
        {true, Centre(3, 0), true},   // ... that selects its column
        {false, Centre(0, 4), true},  // a row header
        {false, {G->gui::TCustomGrid::CellRect(3, 3).Right + 20, Centre(3, 3).Y}, true},  // beside the last column
        {false, Centre(2, 2), false},  // the edited cell itself
    };
    for (const Case& c : cases) {
        G->MouseActions()->SetColSelect(c.colSelect);
        Options(c.colSelect);
        G->SetCells(2, 2, "");
        G->MoveColRow(2, 2, true, true);
        G->ShowInplaceEdit();
        ASSERT_TRUE(G->EditorMode());
        gui::sim::TypeText("x", G->InplaceEditor());
        gui::sim::MouseMove(G, c.at.X, c.at.Y);
        gui::sim::MouseDown(G, TMouseButton::mbLeft, c.at.X, c.at.Y);
        EXPECT_EQ(G->EditorMode(), !c.ends) << (&c - cases);
        gui::sim::MouseUp(G, TMouseButton::mbLeft, c.at.X, c.at.Y);
        EXPECT_EQ(G->Cells(2, 2), "x") << (&c - cases);
        G->HideInplaceEdit();
    }
}

// A header click is a click (OnClick); a header press that sizes a column
// is not.
TEST_F(ClickFixture, SizingAColumnOnItsHeaderIsNoClick)
{
    G->SetOptions(G->Options() + gui::TGridOptions{TGridOption::goColSizing});
    int clicks = 0;
    G->OnClick = [&](rtl::TObject*) { ++clicks; };
    ClickCell(3, 0);
    EXPECT_EQ(clicks, 1);
    const gui::TRect r = G->gui::TCustomGrid::CellRect(2, 0);
    gui::sim::MouseMove(G, r.Right, r.Top + 5);
    gui::sim::MouseDown(G, TMouseButton::mbLeft, r.Right, r.Top + 5);
    gui::sim::MouseMove(G, r.Right + 20, r.Top + 5, {TShiftStateItem::ssLeft});
    gui::sim::MouseUp(G, TMouseButton::mbLeft, r.Right + 20, r.Top + 5);
    EXPECT_EQ(G->ColWidths(2), 84);
    EXPECT_EQ(clicks, 1);
    ClickCell(3, 0);
    EXPECT_EQ(clicks, 2);
}

TEST_F(ClickFixture, RightClicks)
{
    G->MoveColRow(1, 1, true, true);
    std::vector<std::string> log;
    G->OnRightClickCell = [&](rtl::TObject*, int r, int c) {
        log.push_back(std::to_string(r) + "," + std::to_string(c));
    };
    ClickCell(3, 4, {}, TMouseButton::mbRight);
    EXPECT_EQ(G->Row(), 1);  // only with SelectOnRightClick
    G->MouseActions()->SetSelectOnRightClick(true);
    int changes = 0;
    G->OnSelectionChanged = [&](rtl::TObject*, int, int, int, int) { ++changes; };
    ClickCell(3, 4, {}, TMouseButton::mbRight);
    EXPECT_EQ(G->Col(), 3);
    EXPECT_EQ(G->Row(), 4);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(log, (std::vector<std::string>{"4,3", "4,3"}));

    // Disjunct rows: the row is flagged alone; Ctrl inverts a row's flag.
    G->MouseActions()->SetDisjunctRowSelect(true);
    G->SetRowSelect(2, true);
    ClickCell(3, 5, {}, TMouseButton::mbRight);
    EXPECT_TRUE(G->GetRowSelect(5));
    EXPECT_FALSE(G->GetRowSelect(2));
    ClickCell(3, 3, {TShiftStateItem::ssCtrl}, TMouseButton::mbRight);
    EXPECT_TRUE(G->GetRowSelect(3));
}

TEST_F(ClickFixture, SizingANormalColumnAndRow)
{
    G->SetOptions(G->Options() + gui::TGridOptions{TGridOption::goColSizing, TGridOption::goRowSizing});
    std::vector<std::pair<int, int>> sizing;
    std::vector<int> ended;
    G->OnColumnSizing = [&](rtl::TObject*, int c, int w) { sizing.emplace_back(c, w); };
    G->OnEndColumnSize = [&](rtl::TObject*, int c) { ended.push_back(c); };
    auto dragColumnBorder = [&](int col, int to) {
        const gui::TRect r = G->gui::TCustomGrid::CellRect(col, 0);
        gui::sim::MouseMove(G, r.Right, r.Top + 5);
        gui::sim::MouseDown(G, TMouseButton::mbLeft, r.Right, r.Top + 5);
        ASSERT_EQ(G->GridState(), gui::TGridState::gsColSizing);
        gui::sim::MouseMove(G, r.Left + to, r.Top + 5, {TShiftStateItem::ssLeft});
        gui::sim::MouseUp(G, TMouseButton::mbLeft, r.Left + to, r.Top + 5);
    };
    dragColumnBorder(1, 96);
    EXPECT_EQ(G->ColWidths(1), 96);
    ASSERT_FALSE(sizing.empty());
    EXPECT_EQ(sizing.back(), std::make_pair(1, 96));
    EXPECT_EQ(ended, (std::vector<int>{1}));
    EXPECT_EQ(G->ColWidths(2), 64);  // the others stay

    // AllColumnSize scales every other normal column alike; fixed ones stay.
    G->MouseActions()->SetAllColumnSize(true);
    G->SetColWidths(3, 32);
    dragColumnBorder(1, 192);  // 96 -> 192
    EXPECT_EQ(G->ColWidths(1), 192);
    EXPECT_EQ(G->ColWidths(2), 128);
    EXPECT_EQ(G->ColWidths(3), 64);
    EXPECT_EQ(G->ColWidths(5), 128);
    EXPECT_EQ(G->ColWidths(0), 64);

    // AllRowSize: dragging row 2's bottom border in the fixed column.
    G->MouseActions()->SetAllRowSize(true);
    const gui::TRect r = G->gui::TCustomGrid::CellRect(0, 2);
    gui::sim::MouseMove(G, r.Left + 10, r.Bottom);
    gui::sim::MouseDown(G, TMouseButton::mbLeft, r.Left + 10, r.Bottom);
    ASSERT_EQ(G->GridState(), gui::TGridState::gsRowSizing);
    gui::sim::MouseMove(G, r.Left + 10, r.Top + 44, {TShiftStateItem::ssLeft});
    gui::sim::MouseUp(G, TMouseButton::mbLeft, r.Left + 10, r.Top + 44);
    EXPECT_EQ(G->RowHeights(2), 44);
    EXPECT_EQ(G->RowHeights(4), 44);
    EXPECT_EQ(G->RowHeights(0), 22);
}

TEST_F(ClickFixture, HeaderEditingByClickAndDoubleClick)
{
    G->SetCells(2, 0, "Name");
    ClickCell(2, 0);
    EXPECT_FALSE(G->EditTrans()->Visible());
    G->MouseActions()->SetFixedRowsEdit(TGridFixedCellEdit::fceRightClick);
    ClickCell(2, 0);  // a left click does not open it
    EXPECT_FALSE(G->EditTrans()->Visible());
    ClickCell(2, 0, {}, TMouseButton::mbRight);
    ASSERT_TRUE(G->EditTrans()->Visible());
    EXPECT_EQ(G->EditTrans()->Text(), "Name");
    G->EditTrans()->SetVisible(false);

    G->MouseActions()->SetFixedRowsEdit(TGridFixedCellEdit::fceLeftClick);
    ClickCell(3, 0);
    EXPECT_TRUE(G->EditTrans()->Visible());
    G->EditTrans()->SetVisible(false);

    G->MouseActions()->SetFixedColsEdit(TGridFixedCellEdit::fceDblClick);
    const gui::TPoint p = Centre(0, 3);
    gui::sim::DblClick(G, p.X, p.Y);
    EXPECT_TRUE(G->EditTrans()->Visible());
}

TEST_F(ClickFixture, CheckBoxReleaseReportsTheNewState)
{
    G->SetOptions(G->Options() + gui::TGridOptions{TGridOption::goEditing});
    G->AddCheckBox(2, 3, false, false);
    std::vector<bool> states;
    G->OnCheckBoxMouseUp = [&](rtl::TObject*, int c, int r, bool state) {
        EXPECT_EQ(c, 2);
        EXPECT_EQ(r, 3);
        states.push_back(state);
    };
    ClickCell(3, 3);  // not a check box cell
    gui::TRect box;
    G->GetCellControlRect(2, 3, box);
    const int x = (box.Left + box.Right) / 2, y = (box.Top + box.Bottom) / 2;
    gui::sim::MouseMove(G, x, y);
    gui::sim::MouseDown(G, TMouseButton::mbLeft, x, y);
    gui::sim::MouseUp(G, TMouseButton::mbLeft, x, y);
    EXPECT_EQ(states, (std::vector<bool>{true}));
}

TEST_F(ClickFixture, CellScrollBarIsOperated)
{
    G->AddScrollBar(2, 3, false);
    G->SetScrollProp(2, 3, {10, 100});
    G->SetScrollPosition(2, 3, 0);
    std::vector<int> positions;
    G->OnScrollCell = [&](rtl::TObject*, int c, int r, int pos, int min, int max) {
        EXPECT_EQ(c, 2);
        EXPECT_EQ(r, 3);
        EXPECT_EQ(min, 0);
        EXPECT_EQ(max, 100);
        positions.push_back(pos);
    };
    gui::TScrollBar* bar = gridtest::HoverCellScrollBar(G, 2, 3);
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->BoundsRect(), gridtest::CellScrollBarPlace(G, 2, 3));
    // The bar's lower arrow steps the cell's position.
    gui::sim::Click(bar, bar->Width() / 2, bar->Height() - 3);
    EXPECT_EQ(G->GetScrollPosition(2, 3), 1);
    EXPECT_EQ(positions, (std::vector<int>{1}));
    // Another cell hides it.
    const gui::TPoint q = Centre(4, 4);
    gui::sim::MouseMove(G, q.X, q.Y);
    EXPECT_FALSE(bar->Visible());
}

} // namespace ex_grid_click_table_test
