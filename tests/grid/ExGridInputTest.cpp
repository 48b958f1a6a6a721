// Keyboard, mouse and wheel on a 20 x 6 grid driven by synthetic input:
// Home and End by rows, scroll-only paging, appending on Down, clipboard and
// row keys, select-all, clicks and double clicks with their cell events,
// the wheel by rows, and the small hooks (automatic deletion, saved cell
// texts, the XOR sizing line).
#include <gtest/gtest.h>

#include "grid/ExGrid.h"
#include "platform/gui/Clipbrd.h"
#include "platform/gui/Forms.h"
#include "platform/gui/InputSim.h"

namespace ex_grid_input_test {

using namespace grid;
using gui::TShiftStateItem;

namespace {

// A grid whose GetCellType reports a check box at column 2, row 2 only while CheckBoxAt22 is set.
// Every other cell, and that one while the flag is false, is ctEmpty. SmallHooks sets the flag so
// SaveCellText treats that cell as a check box.
struct InputGrid : TExStringGrid {
    using TExStringGrid::TExStringGrid;
    bool CheckBoxAt22 = false;
    TCellType GetCellType(int c, int r) override
    {
        return CheckBoxAt22 && c == 2 && r == 2 ? TCellType::ctCheckBox : TCellType::ctEmpty;
    }
};

// Each test gets a 600 x 500 form holding a 500 x 300 grid of 6 columns and 20 rows of 22 pixels.
// The grid is shown and focused, so synthetic keys and clicks reach it.
struct InputFixture : testing::Test {
    gui::TForm Form{nullptr};
    InputGrid* G;
    InputFixture()
    {
        Form.SetBounds(0, 0, 600, 500);
        // The grid is created with the form passed as its owner, and the fixture keeps only the
        // raw pointer.
        G = new InputGrid(&Form);
        G->SetParent(&Form);
        G->SetBounds(0, 0, 500, 300);
        G->SetColCount(6);
        G->SetRowCount(20);
        G->SetDefaultRowHeight(22);
        // Every cell, fixed ones included, holds "column,row"; cell (3, 8), for example, holds
        // "3,8". The clipboard and row-key checks compare against these texts.
        for (int r = 0; r < 20; ++r)
            for (int c = 0; c < 6; ++c) G->SetCells(c, r, std::to_string(c) + "," + std::to_string(r));
        Form.Show();
        G->SetFocus();
    }
    // Sends one synthetic key press with the given modifiers straight to the grid; there are no
    // modifiers unless given.
    void Key(uint16_t vk, gui::TShiftState shift = {}) { gui::sim::KeyPress(vk, shift, G); }
    // Uses the base grid's CellRect, qualified explicitly, and halves its edges with integer
    // division. The point lands inside cell (c, r) for clicks and wheel steps.
    gui::TPoint Centre(int c, int r)
    {
        const gui::TRect rc = G->gui::TCustomGrid::CellRect(c, r);
        return {(rc.Left + rc.Right) / 2, (rc.Top + rc.Bottom) / 2};
    }
};

// These are shared modifier sets, so each test can write a single-key chord briefly.
const gui::TShiftState kShift{TShiftStateItem::ssShift};
const gui::TShiftState kCtrl{TShiftStateItem::ssCtrl};
const gui::TShiftState kAlt{TShiftStateItem::ssAlt};

} // namespace

// Each case sets the Home/End action and row select, puts the cursor on column 3, row 8, presses
// the key and checks where it lands. heFirstLastRow reaches row 1 or 19 and keeps column 3;
// heFirstLastColumn reaches column 1 or 5 and keeps row 8.
TEST_F(InputFixture, HomeAndEndTable)
{
    struct Case {
        THomeEndAction action;
        bool rowSelect;
        uint16_t vk;
        gui::TShiftState shift;
        int row, col;
    } cases[] = {
        {THomeEndAction::heFirstLastRow, false, gui::VK_HOME, {}, 1, 3},
        {THomeEndAction::heFirstLastRow, false, gui::VK_END, {}, 19, 3},
        {THomeEndAction::heFirstLastColumn, true, gui::VK_HOME, {}, 8, 1},
        {THomeEndAction::heFirstLastColumn, true, gui::VK_END, {}, 8, 5},
        {THomeEndAction::heFirstLastColumn, false, gui::VK_HOME, {}, 8, 1},
    };
    for (const Case& c : cases) {
        // The settings carry over between cases on the one grid, so each case sets both of them
        // again.
        G->Navigation()->SetHomeEndKey(c.action);
        G->SetOptions(c.rowSelect ? G->Options() + gui::TGridOptions{gui::TGridOption::goRowSelect}
                                  : G->Options() - gui::TGridOptions{gui::TGridOption::goRowSelect});
        G->SetCol(3);
        G->SetRow(8);
        Key(c.vk, c.shift);
        // Streaming the action and the key identifies which case failed.
        EXPECT_EQ(G->Row(), c.row) << int(c.action) << " " << c.vk;
        EXPECT_EQ(G->Col(), c.col) << int(c.action) << " " << c.vk;
    }
    // Shift+Home selects the full-width rows from the entry row up to FixedRows.
    G->Navigation()->SetHomeEndKey(THomeEndAction::heFirstLastRow);
    G->SetOptions(G->Options() - gui::TGridOptions{gui::TGridOption::goRowSelect});
    // With no fixed column the row selection starts at column 0. The expected rectangle {0, 1, 5,
    // 8} spans columns 0 to 5 and rows 1 to 8.
    G->SetFixedCols(0);
    G->SetRow(8);
    Key(gui::VK_HOME, kShift);
    EXPECT_EQ(G->Selection(), (gui::TGridRect{0, 1, 5, 8}));
}

// With MoveScrollOnly, PageDown and PageUp move only TopRow, and the cursor stays on row 2. One
// PageDown from TopRow 1 gives 1 + visible; the second PageUp would go above row 1 and stops
// there.
TEST_F(InputFixture, ScrollOnlyPaging)
{
    // Sixty rows give a page down room to scroll a full page.
    G->SetRowCount(60);
    G->Navigation()->SetMoveScrollOnly(true);
    G->SetRow(2);
    // The visible row count is read before paging, as the expected TopRow is based on it.
    const int visible = G->VisibleRowCount();
    Key(gui::VK_NEXT);
    EXPECT_EQ(G->TopRow(), 1 + visible);
    EXPECT_EQ(G->Row(), 2);
    Key(gui::VK_PRIOR);
    Key(gui::VK_PRIOR);  // clamped to the fixed rows
    EXPECT_EQ(G->TopRow(), 1);
    EXPECT_EQ(G->Row(), 2);
}

TEST_F(InputFixture, DownOnTheLastRowAppends)
{
    G->Navigation()->SetAppendOnArrowDown(true);
    G->SetRow(19);
    // Down on row 19, the last one, appends an empty row 20 and moves the cursor onto it.
    Key(gui::VK_DOWN);
    EXPECT_EQ(G->RowCount(), 21);
    EXPECT_EQ(G->Row(), 20);
    EXPECT_EQ(G->Cells(1, 20), "");

    // A handler that sets can to false refuses the append, so Down on the last row adds nothing.
    G->OnCanAddRow = [](rtl::TObject*, bool& can) { can = false; };
    Key(gui::VK_DOWN);
    EXPECT_EQ(G->RowCount(), 21);

    // With a visible footer the footer row stays last.
    G->OnCanAddRow = nullptr;
    // With the footer visible, the last row holds the footer. Appending from row 19 inserts the
    // new empty row before it, so "sum" moves from row 20 to row 21.
    G->FloatingFooter()->SetVisible(true);
    G->SetCells(1, 20, "sum");
    G->SetRow(19);
    Key(gui::VK_DOWN);
    EXPECT_EQ(G->RowCount(), 22);
    EXPECT_EQ(G->Cells(1, 21), "sum");
    EXPECT_EQ(G->Cells(1, 20), "");
}

// With row select on row 4, Ctrl+C copies the normal cells, columns 1 to 5, tab-separated and
// ended by CRLF; fixed column 0 is left out. Ctrl+Insert, Shift+Insert and Shift+Delete then fire
// copy, paste and cut in that order.
TEST_F(InputFixture, ClipboardAndRowKeys)
{
    G->Navigation()->SetAllowClipboardShortCuts(true);
    G->SetOptions(G->Options() + gui::TGridOptions{gui::TGridOption::goRowSelect});
    G->SetRow(4);
    std::vector<std::string> events;
    G->OnClipboardCopy = [&](rtl::TObject*, bool&) { events.push_back("copy"); };
    G->OnClipboardPaste = [&](rtl::TObject*, bool&) { events.push_back("paste"); };
    G->OnClipboardCut = [&](rtl::TObject*, bool&) { events.push_back("cut"); };
    Key('C', kCtrl);
    EXPECT_EQ(gui::Clipboard()->AsText(), "1,4\t2,4\t3,4\t4,4\t5,4\r\n");  // the selected row
    Key(gui::VK_INSERT, kCtrl);
    Key(gui::VK_INSERT, kShift);
    Key(gui::VK_DELETE, kShift);
    EXPECT_EQ(events, (std::vector<std::string>{"copy", "copy", "paste", "cut"}));
    // With a modifier, Insert and Delete act as clipboard keys, not row keys.
    EXPECT_EQ(G->RowCount(), 20);  // none of them inserted or deleted a row

    G->Navigation()->SetAllowInsertRow(true);
    G->Navigation()->SetAllowDeleteRow(true);
    // Alt+Insert and Alt+Delete change nothing, even with row insertion and deletion allowed.
    Key(gui::VK_INSERT, kAlt);
    Key(gui::VK_DELETE, kAlt);
    EXPECT_EQ(G->RowCount(), 20);
    // A plain Insert puts an empty row at row 4 and pushes "1,4" down. A plain Delete removes that
    // row and brings "1,4" back.
    Key(gui::VK_INSERT);
    EXPECT_EQ(G->RowCount(), 21);
    EXPECT_EQ(G->Cells(1, 4), "");
    Key(gui::VK_DELETE);
    EXPECT_EQ(G->RowCount(), 20);
    EXPECT_EQ(G->Cells(1, 4), "1,4");
}

// SetFixedRowAlways comes before SetRowCount(1), so the single row stays fixed. With no normal
// row, Delete neither asks OnCanDeleteRow nor removes anything.
TEST_F(InputFixture, DeleteWithoutNormalRowsFiresNothing)
{
    G->Navigation()->SetAllowDeleteRow(true);
    G->SetFixedRowAlways(true);
    G->SetRowCount(1);
    int asked = 0;
    G->OnCanDeleteRow = [&](rtl::TObject*, int, bool&) { ++asked; };
    Key(gui::VK_DELETE);
    EXPECT_EQ(asked, 0);
    EXPECT_EQ(G->RowCount(), 1);
}

// Ctrl+A without range or row select leaves the selection as it was. With range select it covers
// every normal cell, columns 1 to 5 and rows 1 to 19.
TEST_F(InputFixture, SelectAllNeedsRowOrRangeSelectAndKeyCopiesChangeNothing)
{
    G->SetOptions(G->Options() - gui::TGridOptions{gui::TGridOption::goRangeSelect, gui::TGridOption::goRowSelect});
    G->SetCol(2);
    G->SetRow(3);
    const gui::TGridRect before = G->Selection();
    Key('A', kCtrl);
    EXPECT_EQ(G->Selection(), before);
    G->SetOptions(G->Options() + gui::TGridOptions{gui::TGridOption::goRangeSelect});
    Key('A', kCtrl);
    EXPECT_EQ(G->Selection(), (gui::TGridRect{1, 1, 5, 19}));

    // A handler that changes its copy of the key changes nothing.
    G->Navigation()->SetHomeEndKey(THomeEndAction::heFirstLastRow);
    // The handler rewrites its key argument to End. The cursor still lands on row 1, so the grid
    // acts on the Home it read, not the rewritten key.
    G->OnKeyDown = [](rtl::TObject*, uint16_t& key, gui::TShiftState) { key = gui::VK_END; };
    G->SetRow(8);
    Key(gui::VK_HOME);
    EXPECT_EQ(G->Row(), 1);
}

// The cell handlers get the row before the column, so a click on column 3, row 5 logs "cell 5,3".
// Row select stretches the selection across columns 1 to 5.
TEST_F(InputFixture, ClicksAndDoubleClicks)
{
    G->SetOptions(G->Options() + gui::TGridOptions{gui::TGridOption::goRowSelect});
    std::vector<std::string> log;
    G->OnClickCell = [&](rtl::TObject*, int r, int c) { log.push_back("cell " + std::to_string(r) + "," + std::to_string(c)); };
    G->OnDblClick = [&](rtl::TObject*) { log.push_back("dbl"); };
    G->OnDblClickCell = [&](rtl::TObject*, int r, int c) { log.push_back("dblcell " + std::to_string(r) + "," + std::to_string(c)); };
    const gui::TPoint p = Centre(3, 5);
    gui::sim::Click(G, p.X, p.Y);
    EXPECT_EQ(G->Row(), 5);
    EXPECT_EQ(G->Selection(), (gui::TGridRect{1, 5, 5, 5}));
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log[0], "cell 5,3");
    log.clear();
    gui::sim::DblClick(G, p.X, p.Y);
    // A double click may log click events first, so the test finds "dbl" and requires the cell
    // event right after it.
    const auto dbl = std::find(log.begin(), log.end(), "dbl");
    ASSERT_NE(dbl, log.end());
    ASSERT_NE(dbl + 1, log.end());
    EXPECT_EQ(*(dbl + 1), "dblcell 5,3");

    // A refused click changes nothing.
    G->OnCanClickCell = [](rtl::TObject*, int r, int, bool& allow) { allow = r != 7; };
    log.clear();
    const gui::TPoint q = Centre(2, 7);
    gui::sim::Click(G, q.X, q.Y);
    EXPECT_EQ(G->Row(), 5);
    EXPECT_TRUE(log.empty());
}

// A left-button drag from row 3 to row 6 with row and range select flags rows 3 to 6. That is four
// rows, the first being row 3.
TEST_F(InputFixture, RangeDragThenSelectedRows)
{
    G->SetOptions(G->Options() + gui::TGridOptions{gui::TGridOption::goRowSelect, gui::TGridOption::goRangeSelect});
    int changes = 0;
    G->OnSelectionChanged = [&](rtl::TObject*, int, int, int, int) { ++changes; };
    const gui::TPoint a = Centre(2, 3), b = Centre(2, 6);
    gui::sim::MouseDown(G, gui::TMouseButton::mbLeft, a.X, a.Y);
    // The move carries ssLeft, so the grid sees it as a drag with the button held.
    gui::sim::MouseMove(G, b.X, b.Y, {TShiftStateItem::ssLeft});
    gui::sim::MouseUp(G, gui::TMouseButton::mbLeft, b.X, b.Y);
    EXPECT_EQ(G->CountSelectedRows(), 4);
    EXPECT_EQ(G->NthSelectedRow(0), 3);
    EXPECT_GE(changes, 1);  // the release compares with the selection at the press
}

// With a wheel increment of 1, a delta of -120 moves one row down and +120 one row up: from row 5
// to 6, then twice up to 4. On the last row and on the first normal row a further step leaves the
// cursor where it is.
TEST_F(InputFixture, WheelByRows)
{
    G->MouseActions()->SetWheelIncrement(1);
    G->SetRow(5);
    const gui::TPoint p = Centre(2, 5);
    gui::sim::Wheel(G, -120, p.X, p.Y);
    EXPECT_EQ(G->Row(), 6);
    gui::sim::Wheel(G, 120, p.X, p.Y);
    gui::sim::Wheel(G, 120, p.X, p.Y);
    EXPECT_EQ(G->Row(), 4);
    G->SetRow(19);
    gui::sim::Wheel(G, -120, p.X, p.Y);
    EXPECT_EQ(G->Row(), 19);  // clamped
    G->SetRow(1);
    gui::sim::Wheel(G, 120, p.X, p.Y);
    EXPECT_EQ(G->Row(), 1);

    // Only a fixed row remains; the wheel step must change nothing and raise nothing.
    G->SetFixedRowAlways(true);
    G->SetRowCount(1);
    gui::sim::Wheel(G, -120, p.X, p.Y);  // only the fixed row: swallowed
    EXPECT_EQ(G->RowCount(), 1);
}

// AutoDeleteRow on the only normal row of a two-row grid empties its cells but keeps two rows. It
// reports row 1 to OnAutoDeleteRow.
TEST_F(InputFixture, SmallHooks)
{
    G->SetRowCount(2);
    G->SetCells(1, 1, "only");
    int deleted = -1;
    G->OnAutoDeleteRow = [&](rtl::TObject*, int r) { deleted = r; };
    G->AutoDeleteRow(1);
    EXPECT_EQ(G->RowCount(), 2);
    EXPECT_EQ(G->Cells(1, 1), "");
    EXPECT_EQ(deleted, 1);

    // With GetCellType reporting a check box at (2, 2), an empty cell there saves as "N".
    G->CheckBoxAt22 = true;
    G->SetRowCount(4);
    G->SetCells(2, 2, "");
    std::string t;
    G->SaveCellText(2, 2, t);
    EXPECT_EQ(t, "N");
    G->SetCells(3, 2, "<b>word</b>");
    // With SaveWithHTML off, tags are stripped on save, so "<b>word</b>" saves as "word".
    G->SetSaveWithHTML(false);
    G->SaveCellText(3, 2, t);
    EXPECT_EQ(t, "word");
    // OnLoadCell gets the loaded text by reference before it is stored, so appending "!" stores
    // "x!".
    G->OnLoadCell = [](rtl::TObject*, int, int, std::string& v) { v += "!"; };
    G->LoadCellText(3, 3, "x");
    EXPECT_EQ(G->Cells(3, 3), "x!");
}

// After each paint, OnPainted draws the column sizing line at x = 100 as many times as lines says.
// One line changes more than 20 pixels of that column; a second line restores every one of them.
TEST_F(InputFixture, XorSizingLineDrawnTwiceLeavesThePicture)
{
    int lines = 0;
    G->OnPainted = [&](rtl::TObject*) {
        for (int i = 0; i < lines; ++i) G->DrawColSizeLine(100);
    };
    auto plain = G->GetImage();
    lines = 1;
    auto once = G->GetImage();
    lines = 2;
    auto twice = G->GetImage();
    // Only the pixel column x = 100 is compared, over the full image height.
    int changedOnce = 0, changedTwice = 0;
    for (int y = 0; y < plain->Height(); ++y) {
        if (once->Canvas()->Pixels(100, y) != plain->Canvas()->Pixels(100, y)) ++changedOnce;
        if (twice->Canvas()->Pixels(100, y) != plain->Canvas()->Pixels(100, y)) ++changedTwice;
    }
    EXPECT_GT(changedOnce, 20);
    EXPECT_EQ(changedTwice, 0);
}

// The default thumb-track hint reads "Row : n" or "Col : n". An OnScrollHint handler replaces the
// text entirely. Position 0 maps to row 1, and with two fixed columns to column 2, the first
// normal ones.
TEST_F(InputFixture, ThumbHintsAndZoom)
{
    G->SetScrollBars(gui::TScrollStyle::ssVertical);
    G->SetRowCount(256);
    G->SetDefaultRowHeight(20);
    G->SetHeight(21 * 20);  // the fixed row and 20 rows (the grid draws its lines inside the cells)
    ASSERT_EQ(G->VisibleRowCount(), 20);
    G->SetScrollHints(TScrollHintType::shBoth);
    // MAKEWPARAM packs SB_THUMBTRACK into the low word and the thumb position into the high word,
    // as WM_VSCROLL expects.
    G->Perform(gui::WM_VSCROLL, gui::MAKEWPARAM(gui::SB_THUMBTRACK, 64), 0);
    EXPECT_EQ(G->ScrollHint().Text(), "Row : 119");
    G->OnScrollHint = [](rtl::TObject*, int row, std::string& hint) { hint = "to " + std::to_string(row); };
    G->Perform(gui::WM_VSCROLL, gui::MAKEWPARAM(gui::SB_THUMBTRACK, 0), 0);
    EXPECT_EQ(G->ScrollHint().Text(), "to 1");
    G->OnScrollHint = nullptr;
    G->SetColCount(30);
    G->SetFixedCols(2);
    G->Perform(gui::WM_HSCROLL, gui::MAKEWPARAM(gui::SB_THUMBTRACK, 0), 0);
    EXPECT_EQ(G->ScrollHint().Text(), "Col : 2");

    // Four zoom steps of 3 would reach 12, yet the factor ends at 9. Column 3 widens by exactly
    // that factor, while a zero-width column stays at zero.
    G->SetColWidths(5, 0);
    const int w = G->ColWidths(3);
    for (int i = 0; i < 4; ++i) G->Zoom(3);
    EXPECT_EQ(G->ZoomFactor(), 9);
    EXPECT_EQ(G->ColWidths(3), w + 9);
    EXPECT_EQ(G->ColWidths(5), 0);
}

// The grid has 6 columns and 10 rows, with one fixed column and row, 2 footers and one right fixed
// column. Without fixed cells the save covers columns 1 to 4 and rows 1 to 7, giving counts 4 and
// 7. With fixed cells it covers columns 0 to 5 and rows 0 to 9, giving counts 6 and 10.
TEST_F(InputFixture, SaveRangeTable)
{
    G->SetColCount(6);
    G->SetRowCount(10);
    G->SetFixedFooters(2);
    G->SetFixedRightCols(1);
    struct Case {
        bool saveFixed;
        int values[6];
    } cases[] = {{false, {1, 1, 4, 7, 4, 7}}, {true, {0, 0, 5, 9, 6, 10}}};
    for (const Case& c : cases) {
        G->SetSaveFixedCells(c.saveFixed);
        const int got[6] = {G->SaveStartCol(), G->SaveStartRow(), G->SaveEndCol(),
                            G->SaveEndRow(),   G->SaveColCount(), G->SaveRowCount()};
        // The values in each case follow the order of got: start column, start row, end column,
        // end row, column count, row count.
        for (int i = 0; i < 6; ++i) EXPECT_EQ(got[i], c.values[i]) << c.saveFixed << " " << i;
    }
}

// With real columns 1 and 3 hidden, display column 1 maps to real 2 and display 2 to real 4. Real
// 4 maps to display 2 and real 5 to display 3.
TEST_F(InputFixture, ColumnMappingStretchingAndOrder)
{
    G->HideColumn(1);
    G->HideColumn(3);
    EXPECT_EQ(G->DisplayToRealCol(1), 2);
    EXPECT_EQ(G->DisplayToRealCol(2), 4);
    EXPECT_EQ(G->RealToDisplayCol(4), 2);
    EXPECT_EQ(G->RealToDisplayCol(5), 3);
    // Past the grid's columns too, the hidden columns below count.
    EXPECT_EQ(G->DisplayToRealCol(600), 602);
    EXPECT_EQ(G->RealToDisplayCol(600), 598);
    G->UnHideColumnsAll();

    // Other columns wider than the client: not scrolled, the column takes
    // the default width; scrolled, it stays.
    G->ColumnSize()->SetStretch(true);
    G->SetScrollBars(gui::TScrollStyle::ssBoth);
    for (int c = 0; c < 6; ++c) G->SetColWidths(c, 150);
    // StretchColumn(-1) is checked through column 5, the last one. At 6 x 150 pixels the columns
    // exceed the client width.
    G->StretchColumn(-1);
    EXPECT_EQ(G->ColWidths(5), G->DefaultColWidth());
    G->SetColWidths(5, 150);
    G->SetLeftCol(3);
    G->StretchColumn(-1);
    EXPECT_EQ(G->ColWidths(5), 150);
    // Index 6 is one past the last column, and StretchColumn is expected to throw ZEziDoroZezuz.
    EXPECT_THROW(G->StretchColumn(6), ZEziDoroZezuz);
    // Narrow columns: the last one fills the client width.
    G->SetLeftCol(1);
    for (int c = 0; c < 5; ++c) G->SetColWidths(c, 40);
    G->StretchColumn(-1);
    // The last column takes the rest of the client width, less five 40-pixel columns and 1. A
    // 480-pixel client would give 480 - 200 - 1 = 279.
    EXPECT_EQ(G->ColWidths(5), G->ClientWidth() - 5 * 40 - 1);

    G->SetColCount(4);
    for (int c = 0; c < 4; ++c) G->SetCells(c, 1, std::to_string(c));
    // Column 0's cells move to place 3. ResetColumnOrder then restores "0" to "3" in their own
    // columns.
    G->MoveColumn(0, 3);
    EXPECT_EQ(G->Cells(3, 1), "0");
    G->ResetColumnOrder();
    for (int c = 0; c < 4; ++c) EXPECT_EQ(G->Cells(c, 1), std::to_string(c)) << c;
    EXPECT_EQ(G->ColumnPosition(2), 2);
}

// Pressing on the right edge of header cell 2 enters column sizing. Dragging 16 pixels takes the
// 64-pixel default to 80, which the sizing hint shows in bold and the release applies.
TEST_F(InputFixture, SizingHintAndRightClicksInsideFlaggedRows)
{
    G->SetOptions(G->Options() + gui::TGridOptions{gui::TGridOption::goColSizing});
    G->SetHintShowSizing(true);
    G->SetDefaultColWidth(64);
    const gui::TRect c2 = G->gui::TCustomGrid::CellRect(2, 0);
    // The press is on the cell's right border, 5 pixels below the top of fixed row 0.
    gui::sim::MouseDown(G, gui::TMouseButton::mbLeft, c2.Right, c2.Top + 5);
    ASSERT_EQ(G->GridState(), gui::TGridState::gsColSizing);
    gui::sim::MouseMove(G, c2.Right + 16, c2.Top + 5, {TShiftStateItem::ssLeft});
    EXPECT_EQ(G->LastSizingHint(), "cw=<b>80</b>");
    gui::sim::MouseUp(G, gui::TMouseButton::mbLeft, c2.Right + 16, c2.Top + 5);
    EXPECT_EQ(G->ColWidths(2), 80);

    // A right click inside three flagged rows keeps them.
    G->MouseActions()->SetDisjunctRowSelect(true);
    for (int r : {3, 4, 5}) G->SetRowSelect(r, true);
    const gui::TPoint p = Centre(2, 4);
    gui::sim::Click(G, p.X, p.Y, gui::TMouseButton::mbRight);
    EXPECT_EQ(G->CountSelectedRows(), 3);
}

TEST_F(InputFixture, ProportionalThumb)
{
    G->SetScrollBars(gui::TScrollStyle::ssVertical);
    G->SetRowCount(100);
    G->SetDefaultRowHeight(20);
    G->SetHeight(220);
    G->SetScrollProportional(true);
    // One fixed row and 99 scrolling rows of 20 pixels, each with its line:
    // e = (220 - (1 + 21)) / (1 + 99 * 21); Max = Trunc((e + 127) / (1 - e)).
    const int l = G->GridLineWidth();
    // With l = 1, e = 198 / 2080, about 0.0952. Max = Trunc(127.0952 / 0.9048), about 140.47,
    // which gives 140.
    const float e = static_cast<float>(220 - (l + l + 20)) / static_cast<float>(l + 99 * (l + 20));
    const int max = static_cast<int>((e + 127) / (1 - e));
    ASSERT_EQ(l, 1);
    EXPECT_EQ(max, 140);  // e = 198 / 2080
    gui::TScrollInfo info = G->GetScrollInfo(gui::SB_VERT);
    EXPECT_EQ(info.Max, max);
    // The page is Max minus 126, here 14. It drops to 0 once the thumb is no longer proportional.
    EXPECT_EQ(info.Page, max - 126);
    G->SetScrollProportional(false);
    EXPECT_EQ(G->GetScrollInfo(gui::SB_VERT).Page, 0);
}

// OnRowChanged hears the row left, also when it is set after the grid
// moved to that row (the row is remembered whether a handler listens or not).
TEST_F(InputFixture, RowChangedSetLaterHearsTheRowLeft)
{
    // Both orders run: handler set before the grid moves to row 5, and handler set only
    // afterwards.
    for (bool setFirst : {true, false}) {
        SCOPED_TRACE(setFirst);
        G->OnRowChanged = nullptr;
        G->SetRow(1);
        std::vector<std::pair<int, int>> heard;
        auto handler = [&](rtl::TObject*, int oldRow, int newRow) { heard.push_back({oldRow, newRow}); };
        if (setFirst) G->OnRowChanged = handler;
        G->SetRow(5);
        // This drops the (1, 5) report that SetRow made while the handler was set first.
        heard.clear();
        if (!setFirst) G->OnRowChanged = handler;
        // Down from row 5 must report (5, 6) in both orders. That shows row 5 was kept even while
        // no handler listened.
        Key(gui::VK_DOWN);
        ASSERT_EQ(heard.size(), 1u);
        EXPECT_EQ(heard[0], std::make_pair(5, 6));
    }
}

} // namespace ex_grid_input_test
