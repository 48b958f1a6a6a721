// Smaller behaviours of the string grid as a caller meets them: integer
// cells in every hexadecimal spelling, the cell-border hook, the fixed-cell
// highlight reset, the key-column search on texts whose upper case changes
// length, the single-column sort's property records, grouping by a column
// that does not exist, row heights by line count, and the restore of a
// cell's cached text.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "grid/ExGrid.h"
#include "grid/ExGridEditors.h"
#include "platform/gui/Forms.h"
#include "platform/gui/ImgList.h"
#include "platform/gui/InputSim.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Strings.h"

using namespace grid;

namespace {

// Counts the changed-cell hook.
struct CountingGrid : TExStringGrid {
    using TExStringGrid::TExStringGrid;
    int Changed = 0;
    void CellTextChanged(int aCol, int aRow) override
    {
        ++Changed;
        TExStringGrid::CellTextChanged(aCol, aRow);
    }
};

struct MendFixture : testing::Test {
    gui::TForm Form{nullptr};
    CountingGrid* G = new CountingGrid(&Form);
    MendFixture()
    {
        Form.SetBounds(0, 0, 700, 500);
        G->SetParent(&Form);
        G->SetBounds(0, 0, 600, 400);
        G->SetColCount(5);
        G->SetRowCount(6);
        Form.Show();
    }
};

} // namespace

TEST_F(MendFixture, IntegerCellsReadEveryHexadecimalSpelling)
{
    const struct {
        const char* text;
        int value;
    } ok[] = {{"x1F", 31}, {"X10", 16}, {"-x1F", -31}, {"  x10", 16}, {"$10", 16}, {"0x10", 16}, {" 12", 12}, {"", 0},
              {"-", 0}};
    for (const auto& c : ok) {
        G->SetCells(1, 1, c.text);
        EXPECT_EQ(G->GetCellInteger(1, 1), c.value) << c.text;
    }
    for (const char* bad : {"12a", "x", "xg", "1x2", "abc"}) {
        G->SetCells(1, 1, bad);
        EXPECT_THROW(G->GetCellInteger(1, 1), ZEziDoroZezuz) << bad;
        EXPECT_EQ(G->Cells(1, 1), bad);
    }
}

TEST_F(MendFixture, CellBordersAreAskedForOnlyWithTheirEvent)
{
    EXPECT_FALSE(G->HasCellBorders());
    G->OnGetCellBorder = [](rtl::TObject*, int, int, gui::TPen*, TCellBorders&) {};
    EXPECT_TRUE(G->HasCellBorders());
    G->OnGetCellBorder = nullptr;
    EXPECT_FALSE(G->HasCellBorders());
}

TEST_F(MendFixture, ResetFixedCellHighlightForgetsTheHoveredCell)
{
    G->SetHoverFixedCells(THoverFixedCells::hfAll);
    const gui::TRect r = G->CellRect(2, 0);
    gui::sim::MouseMove(G, r.Left + 3, r.Top + 3);
    ASSERT_EQ(G->HoverFixedCell(), (gui::TPoint{2, 0}));
    G->ResetFixedCellHighlight();
    EXPECT_EQ(G->HoverFixedCell(), (gui::TPoint{-1, -1}));
}

// The key-column search compares the upper-cased cell text, whole: a
// character whose upper case is shorter is not cut in two.
TEST_F(MendFixture, SearchComparesTheWholeUpperCasedText)
{
    const std::string longS = "\xC5\xBF";  // the long s, two bytes; upper case "S"
    ASSERT_EQ(rtl::AnsiUpperCase(longS), "S");
    G->SetCells(1, 1, "alpha");
    G->SetCells(1, 2, longS + "ame");
    G->SetCells(1, 3, "\xC3\xA9t\xC3\xA9");  // "été"
    EXPECT_EQ(G->Search("SA"), 2);
    EXPECT_EQ(G->Search("SAME"), 2);
    EXPECT_EQ(G->Search(rtl::AnsiUpperCase("\xC3\xA9t")), 3);
    EXPECT_EQ(G->Search("ALPHA"), 1);
    EXPECT_EQ(G->Search("ZZ"), -1);
}

// A sort that moves the sorted column only keeps each cell's property
// record told of its row.
TEST_F(MendFixture, SingleColumnSortTellsPropertyRecordsTheirRow)
{
    const std::vector<std::string> texts{"d", "b", "e", "a", "c"};
    for (int r = 1; r <= 5; ++r) {
        G->SetCells(2, r, texts[static_cast<std::size_t>(r - 1)]);
        G->SetCellColor(2, r, 0x101010 * r);
    }
    G->SortSettings()->SetSingleColumn(true);
    G->Sort(2, TSortDirection::sdAscending);
    for (int r = 1; r <= 5; ++r) {
        EXPECT_EQ(G->Cells(2, r), std::string(1, static_cast<char>('a' + r - 1)));
        const gridbase::TCellProperties* p = G->FindCellProperties(2, r);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->OwnerRow(), r);
    }
}

TEST_F(MendFixture, GroupingByAColumnThatDoesNotExistDoesNothing)
{
    for (int r = 1; r < 6; ++r) G->SetCells(2, r, r < 3 ? "a" : "b");
    for (int c : {5, 9}) {
        G->Group(c);
        EXPECT_EQ(G->NumNodes(), 0);
        EXPECT_EQ(G->RowCount(), 6);
        EXPECT_EQ(G->ColCount(), 5);
        EXPECT_NO_THROW(G->UnGroup());
        EXPECT_EQ(G->Cells(2, 1), "a");
    }
    G->Group(2);
    EXPECT_EQ(G->NumNodes(), 2);
}

// Without word wrap, a row is as high as its most lines only where cells
// show several lines.
TEST_F(MendFixture, AutoSizeRowsCountsLinesOnlyWithMultiLineCells)
{
    G->SetWordWrap(false);
    G->SetCells(1, 1, "one\r\ntwo\r\nthree");
    G->SetCells(1, 2, "one");
    G->AutoSizeRows(false, 0);
    EXPECT_EQ(G->RowHeights(1), G->RowHeights(2));
    G->SetMultilinecells(true);
    G->AutoSizeRows(false, 0);
    EXPECT_GT(G->RowHeights(1), 2 * G->RowHeights(2));
}

// Putting the cached text back reads the cell and writes it again, which
// runs the cell's changed hook on what it holds.
TEST_F(MendFixture, RestoreCellFromCacheWritesTheCellAgain)
{
    G->SetOptions(G->Options() + gui::TGridOptions{gui::TGridOption::goEditing});
    G->SetCells(1, 1, "before");
    G->SetCellColor(1, 1, 0x00FF00);  // a cell with properties runs the hook
    G->MoveColRow(1, 1, true, false);
    G->SetFocus();
    G->ShowInplaceEdit();
    G->SetCells(1, 1, "typed");
    G->Changed = 0;
    G->RestoreCellFromCache();
    EXPECT_EQ(G->Cells(1, 1), "before");
    EXPECT_EQ(G->Changed, 2);
}

// The date spin writes its date as a date: a null date leaves the cell
// empty unless ShowNullDates.
TEST_F(MendFixture, DateSpinWritesThroughTheDateAccessor)
{
    G->SetOptions(G->Options() + gui::TGridOptions{gui::TGridOption::goEditing});
    G->OnGetEditorType = [](rtl::TObject*, int, int, TEditorType& e) { e = TEditorType::edDateSpinEdit; };
    for (bool showNull : {false, true}) {
        G->SetShowNullDates(showNull);
        G->SetCells(1, 1, "x");
        G->MoveColRow(1, 1, true, false);
        G->SetFocus();
        G->ShowInplaceEdit();
        ASSERT_TRUE(G->SpecialEditorOpen());
        G->EditSpin()->SetMinDateValue(0);
        G->EditSpin()->SetDateValue(0);
        G->HideInplaceEdit();
        EXPECT_EQ(G->Cells(1, 1), showNull ? rtl::DateToStr(0) : std::string()) << showNull;
    }
}

// The wheel moving the current row clears a disjunct row selection and,
// in row-select mode with KeepHorizScroll, keeps the view's left column.
TEST_F(MendFixture, WheelClearsRowFlagsAndKeepsTheLeftColumn)
{
    G->SetColCount(30);
    G->SetRowCount(20);
    G->MouseActions()->SetWheelIncrement(1);
    G->MouseActions()->SetWheelAction(TWheelAction::waMoveSelection);
    G->MouseActions()->SetDisjunctRowSelect(true);
    G->SetRowSelect(2, true);
    G->SetRowSelect(4, true);
    G->SetRow(5);
    const gui::TRect c = G->CellRect(2, 5);
    gui::sim::Wheel(G, -120, c.Left + 3, c.Top + 3);
    EXPECT_EQ(G->Row(), 6);
    EXPECT_FALSE(G->GetRowSelect(2));
    EXPECT_FALSE(G->GetRowSelect(4));
    EXPECT_LE(G->SelectedRowCount(), 1);  // at most the row the wheel moved to

    G->MouseActions()->SetDisjunctRowSelect(false);
    G->SetOptions(G->Options() + gui::TGridOptions{gui::TGridOption::goRowSelect});
    G->Navigation()->SetKeepHorizScroll(true);
    G->SetLeftCol(7);
    gui::sim::Wheel(G, -120, c.Left + 3, c.Top + 3);
    EXPECT_EQ(G->Row(), 7);
    EXPECT_EQ(G->LeftCol(), 7);
    gui::sim::Wheel(G, 120, c.Left + 3, c.Top + 3);
    EXPECT_EQ(G->Row(), 6);
    EXPECT_EQ(G->LeftCol(), 7);
}

// The custom preview footer draws the template's pictures from the grid's
// image list.
TEST_F(MendFixture, CustomPreviewFooterDrawsPictures)
{
    gui::TImageList images(&Form);
    images.SetWidth(8);
    images.SetHeight(8);
    gui::TBitmap red;
    red.SetWidth(8);
    red.SetHeight(8);
    red.Canvas()->Brush()->SetColor(gui::clRed);
    red.Canvas()->FillRect({0, 0, 8, 8});
    images.Add(&red);
    G->SetGridImages(&images);
    G->FloatingFooter()->SetVisible(true);
    G->FloatingFooter()->SetFooterStyle(TFooterStyle::fsCustomPreview);
    G->FloatingFooter()->SetCustomTemplate("<IMG src=\"idx:0\"> total");
    auto img = G->FooterPanel()->GetImage();
    ASSERT_TRUE(img);
    int redPixels = 0;
    for (int x = 0; x < 60; ++x)
        for (int y = 0; y < G->FooterPanel()->Height(); ++y)
            if (img->Canvas()->Pixels(x, y) == gui::ColorToRGB(gui::clRed)) ++redPixels;
    EXPECT_EQ(redPixels, 64);
    G->SetGridImages(nullptr);
}

// Ctrl+A ends as a click on the last cell would: the press, release and
// cell click are reported there, and every row stays selected.
TEST_F(MendFixture, CtrlAClicksTheLastCell)
{
    for (int r = 1; r < 6; ++r) G->SetCells(1, r, std::to_string(r));
    G->MouseActions()->SetDisjunctRowSelect(true);
    G->SetOptions(G->Options() + gui::TGridOptions{gui::TGridOption::goRangeSelect});
    std::vector<std::string> seen;
    G->OnMouseDown = [&](rtl::TObject*, gui::TMouseButton, gui::TShiftState, int, int) { seen.push_back("down"); };
    G->OnMouseUp = [&](rtl::TObject*, gui::TMouseButton, gui::TShiftState, int, int) { seen.push_back("up"); };
    G->OnClickCell = [&](rtl::TObject*, int aRow, int aCol) {
        seen.push_back("click " + std::to_string(aCol) + "," + std::to_string(aRow));
    };
    G->SetFocus();
    gui::sim::KeyPress('A', {gui::TShiftStateItem::ssCtrl}, G);
    EXPECT_EQ(seen, (std::vector<std::string>{"down", "click 4,5", "up"}));
    EXPECT_EQ(G->Col(), 4);
    EXPECT_EQ(G->Row(), 5);
    EXPECT_EQ(G->SelectedRowCount(), 5);
    const gui::TGridRect s = G->Selection();
    EXPECT_EQ((std::vector<int>{s.Left, s.Top, s.Right, s.Bottom}), (std::vector<int>{1, 1, 4, 5}));
}

// Shift+Home and Shift+End by rows select whole rows from column 0 (the
// fixed column too) between the row at entry and the first or last row.
TEST_F(MendFixture, ShiftHomeAndEndSelectWholeRowsFromColumnZero)
{
    G->Navigation()->SetHomeEndKey(THomeEndAction::heFirstLastRow);
    G->SetOptions(G->Options() + gui::TGridOptions{gui::TGridOption::goRangeSelect});
    G->MouseActions()->SetDisjunctRowSelect(true);
    const struct {
        int key;
        std::vector<int> selection;  // left, top, right, bottom
        int row;
    } cases[] = {{gui::VK_END, {0, 3, 4, 5}, 5}, {gui::VK_HOME, {0, 1, 4, 3}, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        G->ClearRowSelect();
        G->FocusCell(2, 3);
        G->SetFocus();
        gui::sim::KeyPress(c.key, {gui::TShiftStateItem::ssShift}, G);
        const gui::TGridRect s = G->Selection();
        EXPECT_EQ((std::vector<int>{s.Left, s.Top, s.Right, s.Bottom}), c.selection);
        EXPECT_EQ(G->Row(), c.row);
        EXPECT_EQ(G->SelectedRowCount(), 3);
    }
}

// Clearing the covered part of a merged block clears the block's text; the
// block stays merged whole (without ClearTextOnly the text stayed and the
// cleared cell left the block).  Cleared whole, the block goes.
TEST_F(MendFixture, ClearingTheCoveredPartOfAMergedBlockClearsItsText)
{
    for (bool textOnly : {true, false}) {
        SCOPED_TRACE(textOnly ? "text only" : "texts and properties");
        G->SetClearTextOnly(textOnly);
        G->SplitAllCells();
        G->SetCells(1, 1, "block");
        G->SetCells(2, 2, "raw");
        G->MergeCells(1, 1, 2, 2);
        G->ClearRect(2, 2, 2, 2);
        EXPECT_EQ(G->Cells(1, 1), "");
        EXPECT_TRUE(G->IsMergedCell(2, 2));
        EXPECT_EQ(G->BaseCell(2, 2), (gui::TPoint{1, 1}));
        G->SetCellText(2, 2, "again");
        EXPECT_EQ(G->GetCellText(1, 1), "again");
        G->ClearRect(1, 1, 2, 2);
        EXPECT_EQ(G->GetCellText(2, 2), "");
        if (!textOnly) {
            EXPECT_FALSE(G->IsMergedCell(2, 2));
        }
    }
}

// ScrollInView of the last row with the search footer shown leaves the row
// clear above the footer, which covers the grid's bottom: the rows' scroll
// range ends above the footer's bar (the grid's bottom reserve), which
// gives the footer step of ScrollInView.
TEST_F(MendFixture, ScrollInViewKeepsTheLastRowAboveTheSearchFooter)
{
    G->SetRowCount(100);
    G->SearchFooter()->SetVisible(true);
    gui::Application->ProcessMessages();
    ASSERT_TRUE(G->SearchFooterShown());
    G->ScrollInView(1, 99);
    EXPECT_EQ(G->Row(), 99);
    const gui::TRect last = G->CellRect(1, 99);
    EXPECT_GT(last.Bottom, 0);
    EXPECT_LE(last.Bottom, G->ClientRect().Bottom - G->SearchPanel()->Height() + 2)
        << "top row " << G->TopRow() << " of " << G->RowCount() << ", " << G->VisibleRowCount() << " shown";
}
