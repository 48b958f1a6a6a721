// Tab navigation on an editing grid (6 x 6, one fixed row and column):
// along rows, with the change events, appending at the end, handing Tab to
// the parent, backwards, over merged and read-only cells, and the end of a
// pass over a grid without an editable cell; and the typed cell values.
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

#include "grid/ExGrid.h"
#include "platform/gui/ExtCtrls.h"
#include "platform/gui/Forms.h"
#include "platform/gui/InputSim.h"
#include "platform/rtl/DateTime.h"

using namespace grid;
using gui::TGridOption;
using gui::TShiftStateItem;

namespace {

// A parent that records the keys posted to it.
struct KeyPanel : gui::TPanel {
    using gui::TPanel::TPanel;
    std::vector<gui::WPARAM> Keys;
    void Dispatch(gui::TMessage& m) override
    {
        if (m.Msg == gui::WM_KEYDOWN) Keys.push_back(m.WParam);
        gui::TPanel::Dispatch(m);
    }
};

struct TabFixture : testing::Test {
    gui::TForm Form{nullptr};
    KeyPanel* Panel;
    TExStringGrid* G;
    std::vector<gui::TPoint> ReadOnly;
    TabFixture()
    {
        Form.SetBounds(0, 0, 600, 400);
        Panel = new KeyPanel(&Form);
        Panel->SetParent(&Form);
        Panel->SetBounds(0, 0, 560, 360);
        G = new TExStringGrid(&Form);
        G->SetParent(Panel);
        G->SetBounds(0, 0, 500, 300);
        G->SetColCount(6);
        G->SetRowCount(6);
        G->SetFixedCols(1);
        G->SetFixedRows(1);
        G->SetOptions(G->Options() + gui::TGridOptions{TGridOption::goEditing, TGridOption::goTabs});
        G->Navigation()->SetAdvanceAutoEdit(false);
        G->OnCanEditCell = [this](rtl::TObject*, int r, int c, bool& can) {
            for (auto p : ReadOnly)
                if (p.X == c && p.Y == r) can = false;
        };
        Form.Show();
        G->SetFocus();
    }
    gui::TPoint At() const { return {G->Col(), G->Row()}; }
};

} // namespace

TEST_F(TabFixture, TabAlongTheRowAndToTheNextRowWhenTheChangeEventsAgree)
{
    // Column 5 of row 2 cannot take the focus: cell 4 is the row's last.
    ReadOnly = {{5, 2}};
    G->MoveColRow(3, 2, true, false);
    gui::sim::KeyPress(gui::VK_TAB, {}, G);
    EXPECT_EQ(At(), (gui::TPoint{4, 2}));

    std::vector<std::string> fired;
    bool refuse = true;
    G->OnRowChanging = [&](rtl::TObject*, int o, int n, bool& allow) {
        fired.push_back("row " + std::to_string(o) + ">" + std::to_string(n));
        allow = !refuse;
    };
    G->OnCellChanging = [&](rtl::TObject*, int, int, int nr, int nc, bool& allow) {
        fired.push_back("cell " + std::to_string(nc) + "," + std::to_string(nr) + (allow ? " ok" : " no"));
    };
    G->OnColChanging = [&](rtl::TObject*, int o, int n, bool&) {
        fired.push_back("col " + std::to_string(o) + ">" + std::to_string(n));
    };
    G->TabNavigate(false);
    EXPECT_EQ(At(), (gui::TPoint{4, 2}));  // refused
    refuse = false;
    G->TabNavigate(false);
    EXPECT_EQ(At(), (gui::TPoint{1, 3}));
    ASSERT_GE(fired.size(), 6u);
    EXPECT_EQ(fired[0], "row 2>3");
    EXPECT_EQ(fired[1], "cell 1,3 no");
    EXPECT_EQ(fired[2], "col 4>1");
    EXPECT_EQ(fired[4], "cell 1,3 ok");
}

// Tab appending a row, with a handler raising on the way (the notice of the
// new row, or of the row change): the cell is on the new row's first cell,
// as after a clean Tab, never on the new row's last column.
TEST_F(TabFixture, ARaiseWhileTabAppendsARowLeavesTheCellOnItsFirstCell)
{
    const struct Case {
        const char* name;
        std::function<void(TExStringGrid*)> arm;
    } cases[] = {
        {"OnAutoAddRow", [](TExStringGrid* g) { g->OnAutoAddRow = [](rtl::TObject*, int) { throw std::runtime_error("add"); }; }},
        {"OnRowChanged",
         [](TExStringGrid* g) { g->OnRowChanged = [](rtl::TObject*, int, int) { throw std::runtime_error("row"); }; }},
    };
    G->Navigation()->SetAdvanceInsert(true);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        G->SetRowCount(6);
        G->MoveColRow(5, 5, true, false);
        c.arm(G);
        EXPECT_THROW(G->TabNavigate(false), std::runtime_error);
        G->OnAutoAddRow = nullptr;
        G->OnRowChanged = nullptr;
        EXPECT_EQ(G->RowCount(), 7);
        EXPECT_EQ(At(), (gui::TPoint{1, 6}));
    }
}

TEST_F(TabFixture, EndOfTheLastRowAppendsOrWrapsAndHandsTabToTheParent)
{
    // AdvanceInsert above a visible footer row: the new row goes above it.
    G->Navigation()->SetAdvanceInsert(true);
    G->FloatingFooter()->SetVisible(true);
    G->SetCells(1, 5, "sum");
    int added = -1;
    G->OnAutoAddRow = [&](rtl::TObject*, int r) { added = r; };
    G->MoveColRow(5, 4, true, false);
    G->TabNavigate(false);
    EXPECT_EQ(G->RowCount(), 7);
    EXPECT_EQ(G->Cells(1, 6), "sum");
    EXPECT_EQ(G->Cells(1, 5), "");
    EXPECT_EQ(added, 5);
    EXPECT_EQ(At(), (gui::TPoint{1, 5}));

    // Refused by OnCanAddRow: back to the first row.
    G->OnCanAddRow = [](rtl::TObject*, bool& can) { can = false; };
    G->MoveColRow(5, 5, true, false);
    G->TabNavigate(false);
    EXPECT_EQ(G->RowCount(), 7);
    EXPECT_EQ(At(), (gui::TPoint{1, 1}));
    EXPECT_TRUE(Panel->Keys.empty());

    // TabToNextAtEnd: back to the first row and Tab goes to the parent.
    G->Navigation()->SetTabToNextAtEnd(true);
    G->MoveColRow(5, 5, true, false);
    G->TabNavigate(false);
    EXPECT_EQ(At(), (gui::TPoint{1, 1}));
    gui::Application->ProcessMessages();
    ASSERT_EQ(Panel->Keys.size(), 1u);
    EXPECT_EQ(Panel->Keys[0], gui::VK_TAB);
}

TEST_F(TabFixture, ShiftTabFromTheFirstCellGoesToTheLastCellOfTheLastRow)
{
    G->MoveColRow(1, 1, true, false);
    gui::sim::KeyPress(gui::VK_TAB, gui::TShiftState{TShiftStateItem::ssShift}, G);
    EXPECT_EQ(At(), (gui::TPoint{5, 5}));
    gui::sim::KeyPress(gui::VK_TAB, gui::TShiftState{TShiftStateItem::ssShift}, G);
    EXPECT_EQ(At(), (gui::TPoint{4, 5}));
}

TEST_F(TabFixture, TopBottomStepsBelowAMergedArea)
{
    G->Navigation()->SetTabAdvanceDirection(TAdvanceDirection::adTopBottom);
    G->MergeCells(2, 1, 1, 3);
    G->MoveColRow(2, 1, true, false);
    G->TabNavigate(false);
    EXPECT_EQ(At(), (gui::TPoint{2, 4}));
    G->MoveColRow(2, 5, true, false);
    G->TabNavigate(false);  // past the last row: next column, first row
    EXPECT_EQ(At(), (gui::TPoint{3, 1}));
}

// Beside a hidden column the arrow keys and Shift+Tab look a merged block
// up at the current cell's real column: they leave the block whole and
// never stop on its covered cell (they read the merge of the column left
// of it).
TEST_F(TabFixture, KeysAndShiftTabLeaveABlockRightOfAHiddenColumnWhole)
{
    G->SetColCount(7);
    G->MergeCells(3, 2, 2, 1);  // real columns 3..4 of row 2
    G->MergeCells(5, 3, 2, 1);  // real columns 5..6 of row 3
    G->HideColumn(1);           // shown columns 2..3 and 4..5
    const gui::TShiftState shift{TShiftStateItem::ssShift};
    G->MoveColRow(2, 2, true, false);
    gui::sim::KeyPress(gui::VK_RIGHT, {}, G);
    EXPECT_EQ(At(), (gui::TPoint{4, 2}));
    gui::sim::KeyPress(gui::VK_LEFT, {}, G);
    EXPECT_EQ(At(), (gui::TPoint{2, 2}));
    G->MoveColRow(4, 2, true, false);
    gui::sim::KeyPress(gui::VK_TAB, shift, G);
    EXPECT_EQ(At(), (gui::TPoint{2, 2}));
    G->MoveColRow(1, 4, true, false);
    gui::sim::KeyPress(gui::VK_TAB, shift, G);  // to the last cell of row 3: the block
    EXPECT_EQ(At(), (gui::TPoint{4, 3}));
    gui::sim::KeyPress(gui::VK_TAB, {}, G);
    EXPECT_EQ(At(), (gui::TPoint{1, 4}));
}

// Enter with AdvanceOnEnter steps onto a merged block once and then past
// it, in both directions and beside a hidden column: it never rests on a
// covered cell (top to bottom it stuck on the block's second row).
TEST_F(TabFixture, EnterAdvancesOverAMergedBlock)
{
    struct Case {
        TAdvanceDirection dir;
        bool hideCol1;
        gui::TPoint start;
        const char* path;  // shown cells after each Enter
    };
    const Case cases[] = {
        {TAdvanceDirection::adTopBottom, false, {3, 2}, "3,3 3,5 4,1 4,2 4,5 "},
        {TAdvanceDirection::adTopBottom, true, {2, 2}, "2,3 2,5 3,1 3,2 3,5 "},
        {TAdvanceDirection::adLeftRight, false, {2, 3}, "3,3 5,3 1,4 2,4 5,4 "},
        {TAdvanceDirection::adLeftRight, true, {1, 3}, "2,3 4,3 1,4 4,4 1,5 "},
    };
    G->Navigation()->SetAdvanceOnEnter(true);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.hideCol1 ? "hidden column, " : "") +
                     (c.dir == TAdvanceDirection::adTopBottom ? "top to bottom" : "left to right"));
        G->UnHideColumnsAll();
        G->SplitAllCells();
        G->Navigation()->SetAdvanceDirection(c.dir);
        G->MergeCells(3, 3, 2, 2);  // real columns 3..4, rows 3..4
        if (c.hideCol1) G->HideColumn(1);
        G->MoveColRow(c.start.X, c.start.Y, true, false);
        std::string path;
        for (int i = 0; i < 5; ++i) {
            G->ShowInplaceEdit();
            gui::TWinControl* ed = G->InplaceEditor();
            ASSERT_TRUE(ed && ed->Visible());
            gui::sim::KeyDown(gui::VK_RETURN, {}, ed);
            gui::Application->ProcessMessages();
            path += std::to_string(G->Col()) + "," + std::to_string(G->Row()) + " ";
        }
        EXPECT_EQ(path, c.path);
    }
}

TEST_F(TabFixture, KeyDownHandlerAndReadOnlyCells)
{
    int calls = 0;
    bool stop = true;
    G->OnKeyDown = [&](rtl::TObject*, uint16_t& key, gui::TShiftState) {
        ++calls;
        if (stop) key = 0;
    };
    G->MoveColRow(1, 1, true, false);
    G->TabNavigate(false);
    EXPECT_EQ(At(), (gui::TPoint{1, 1}));
    EXPECT_EQ(calls, 1);

    // Down the column a read-only cell is stepped over, with the handler
    // told once per step.
    stop = false;
    calls = 0;
    G->Navigation()->SetTabAdvanceDirection(TAdvanceDirection::adTopBottom);
    ReadOnly = {{1, 2}};
    G->TabNavigate(false);
    EXPECT_EQ(At(), (gui::TPoint{1, 3}));
    EXPECT_EQ(calls, 2);
}

TEST_F(TabFixture, AGridWithoutAnEditableCellEndsAfterOnePass)
{
    G->OnCanEditCell = [](rtl::TObject*, int, int, bool& can) { can = false; };
    G->MoveColRow(3, 2, true, false);
    int calls = 0;
    G->OnKeyDown = [&](rtl::TObject*, uint16_t&, gui::TShiftState) { ++calls; };
    for (auto dir : {TAdvanceDirection::adLeftRight, TAdvanceDirection::adTopBottom}) {
        G->Navigation()->SetTabAdvanceDirection(dir);
        for (bool backward : {false, true}) {
            SCOPED_TRACE(std::to_string(int(dir)) + (backward ? " backward" : " forward"));
            calls = 0;
            G->TabNavigate(backward);
            EXPECT_EQ(At(), (gui::TPoint{3, 2}));
            EXPECT_GT(calls, 1);
        }
    }
}

TEST_F(TabFixture, TypedCellValues)
{
    struct Case {
        const char* text;
        bool isInt;
        int i;
        bool isFloat;
        double f;
    } cases[] = {
        {"", true, 0, true, 0},         {"-", true, 0, true, 0},        {"42", true, 42, true, 42},
        {"12a", false, 0, true, 12},    {"(5)", false, 0, true, -5},    {"$1F", true, 31, true, 1},
        {"1,234.5", false, 0, true, 1234.5}, {"abc", false, 0, true, 0},  {"1-2", false, 0, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        G->SetCells(2, 2, c.text);
        if (c.isInt) { EXPECT_EQ(G->GetCellInteger(2, 2), c.i); }
        else {
            try {
                G->GetCellInteger(2, 2);
                ADD_FAILURE() << "no exception";
            } catch (const ZEziDoroZezuz& e) {
                EXPECT_STREQ(e.what(), "Cell does not contain integer value");
            }
        }
        if (c.isFloat) { EXPECT_DOUBLE_EQ(G->GetCellFloat(2, 2), c.f); }
        else EXPECT_THROW(G->GetCellFloat(2, 2), ZEziDoroZezuz);
    }
    G->SetCellFloat(2, 2, 2.5);
    EXPECT_EQ(G->Cells(2, 2), "2.50");
    G->SetCellInteger(2, 2, -7);
    EXPECT_EQ(G->GetCellInteger(2, 2), -7);

    // The unit editor's split of number and unit.
    struct Split {
        const char *text, *number, *unit;
    } splits[] = {{"12 kg", "12", " kg"}, {"1a2", "12", "a"}, {"-3.5m", "-3.5", "m"}, {"", "", ""}};
    for (const Split& sp : splits) {
        std::string n, u;
        TExStringGrid::SplitUnitText(sp.text, n, u);
        EXPECT_EQ(n, sp.number) << sp.text;
        EXPECT_EQ(u, sp.unit) << sp.text;
    }

    // Under a "," locale the decimal comma is read and written.
    rtl::TFormatSettings saved = rtl::FormatSettings();
    rtl::FormatSettings().DecimalSeparator = ',';
    rtl::FormatSettings().ThousandSeparator = '.';
    G->SetCells(2, 2, "1.234,5");
    const double v = G->GetCellFloat(2, 2);
    G->SetCellFloat(3, 2, 0.25);
    const std::string written = G->Cells(3, 2);
    rtl::FormatSettings() = saved;
    EXPECT_DOUBLE_EQ(v, 1234.5);
    EXPECT_EQ(written, "0,25");
}

// A block whose base column is hidden is a stop at its first shown cell,
// forward and back, beside other blocks that keep their base shown.
TEST_F(TabFixture, TabStopsOnABlockWhoseBaseColumnIsHidden)
{
    struct Case {
        const char* Name;
        bool Backward;
        int From;
        const char* Path;  // shown cells after each Tab
    };
    const Case cases[] = {
        {"forward", false, 1, "2,2 4,2 1,3 "},
        {"backward", true, 4, "2,2 1,2 4,1 "},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.Name);
        G->UnHideColumnsAll();
        G->SplitAllCells();
        G->MergeCells(2, 2, 3, 1);  // real columns 2..4 of row 2
        G->MergeCells(1, 1, 2, 1);  // real columns 1..2 of row 1: its base stays shown
        G->HideColumn(2);           // shown 2 is real 3, the block's first shown cell
        G->MoveColRow(k.From, 2, true, false);
        std::string path;
        for (int i = 0; i < 3; ++i) {
            gui::sim::KeyPress(gui::VK_TAB, k.Backward ? gui::TShiftState{TShiftStateItem::ssShift} : gui::TShiftState{}, G);
            gui::Application->ProcessMessages();
            path += std::to_string(G->Col()) + "," + std::to_string(G->Row()) + " ";
        }
        EXPECT_EQ(path, k.Path);
    }
}
