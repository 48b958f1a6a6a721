// The string grid's data model, painting and small hooks as a user of the
// library meets them: copying every settings object, the texts a cell is
// saved as, rows inserted and deleted by key inside node groups, error
// markers painted as a red wavy underline, AutoSize sizing the columns, and
// the overridable slots a descendant relies on.
#include <gtest/gtest.h>

#include "grid/ExGrid.h"
#include "platform/gui/Forms.h"
#include "grid/ExGridEditors.h"
#include "grid/ExInplaceEdit.h"
#include "platform/gui/InputSim.h"

namespace ex_grid_model_test {

using namespace grid;

namespace {

// Counts the slot calls a descendant would see.
struct SlotGrid : TExStringGrid {
    using TExStringGrid::TExStringGrid;
    // Gets one entry per WheelMoved call, in call order. With a wheel increment of 2, a wheel-down
    // and then a wheel-up leave {2, -2}.
    std::vector<int> WheelDeltas;
    // When set, WheelMoved clears handled. The refused wheel-up then makes DoMouseWheelUp return
    // false.
    bool RefuseWheel = false;
    int Appends = 0;
    // Each entry is the editor text, "@", the selection start, then "+" if the caret's X is above
    // 2, "-" if it is negative, or "0" otherwise. For example, "=1@2+".
    std::vector<std::string> Positions;
    // Holds FormulaEditMode's flag for each call. The last entry is the current state.
    std::vector<bool> Formula;
    void EditorTextPositionChanged(const std::string& text, gui::TPoint p, int selStart) override
    {
        // Keeps only the sign of X around a small threshold, so the expected strings don't depend
        // on font pixel widths. Typing "=1" gives "=1@2+", and losing focus gives "=1@-1-".
        Positions.push_back(text + "@" + std::to_string(selStart) + (p.X > 2 ? "+" : p.X < 0 ? "-" : "0"));
    }
    void FormulaEditMode(bool active) override { Formula.push_back(active); }
    // Exposes the protected FOrigColSizes so the test can check what Loaded recorded.
    const std::vector<int>& OrigSizes() const { return FOrigColSizes; }
    std::vector<int> AskedInsert;
    bool RefuseInsert = false;
    // Only records the delta. handled is left as the grid passed it unless RefuseWheel is set.
    void WheelMoved(int rowDelta, bool& handled) override
    {
        WheelDeltas.push_back(rowDelta);
        if (RefuseWheel) handled = false;
    }
    void IncRowCount() override
    {
        ++Appends;
        // Calls the base so the row is really appended. The Tab test expects RowCount to go from
        // 10 to 11 and Appends to be 1.
        TExStringGrid::IncRowCount();
    }
    // aRow is the row the grid asks about. The test expects it to be the current row, for example
    // 4.
    void CanInsertRow(int aRow, bool& canInsert) override
    {
        AskedInsert.push_back(aRow);
        // Can only veto. When RefuseInsert is false, canInsert keeps whatever value the grid
        // passed in.
        if (RefuseInsert) canInsert = false;
    }
};

// Each test gets a 5x10 grid with 100-pixel columns and 24-pixel rows. AutoSize and the scroll-bar
// page size are compared against these numbers.
struct ModelFixture : testing::Test {
    gui::TForm Form{nullptr};
    SlotGrid* G;
    ModelFixture()
    {
        Form.SetBounds(0, 0, 700, 500);
        // Created with the form as owner and parent. The fixture never deletes it.
        G = new SlotGrid(&Form);
        G->SetParent(&Form);
        G->SetBounds(0, 0, 600, 400);
        G->SetScrollBars(gui::TScrollStyle::ssNone);
        G->SetColCount(5);
        G->SetRowCount(10);
        G->SetDefaultColWidth(100);
        G->SetDefaultRowHeight(24);
        // Font colour 0 has a red channel of 0, so text pixels never pass Reddish. Only the marker
        // can count as red.
        G->Font()->SetName("Liberation Sans");
        G->Font()->SetSize(10);
        G->Font()->SetColor(0);
        // White has green and blue channels of 0xFF, so the background fails the below-90 checks
        // in Reddish.
        G->SetColor(gui::clWhite);
        G->SetLook(TGridLook::glStandard);
        Form.Show();
        // Focus is needed so that gui::sim::KeyPress reaches the grid.
        G->SetFocus();
    }
    void Key(uint16_t vk, gui::TShiftState shift = {}) { gui::sim::KeyPress(vk, shift, G); }
    // Pixels of rect that are clearly red (TColor is 0x00BBGGRR).
    static int Reddish(gui::TBitmap& bmp, const gui::TRect& r)
    {
        int n = 0;
        for (int y = r.Top; y < r.Bottom; ++y)
            for (int x = r.Left; x < r.Right; ++x) {
                const gui::TColor p = bmp.Canvas()->Pixels(x, y);
                // Pure red 0x000000FF passes: red is 255, green and blue are 0. White 0x00FFFFFF
                // fails on green. Black 0x00000000 fails on red.
                if ((p & 0xFF) > 180 && ((p >> 8) & 0xFF) < 90 && ((p >> 16) & 0xFF) < 90) ++n;
            }
        return n;
    }
};

} // namespace

// --- saved cell texts --------------------------------------------------------

TEST_F(ModelFixture, SavedTextOfCheckBoxMarkupAndRichCells)
{
    G->AddCheckBox(1, 1, true, false);
    G->AddCheckBox(1, 2, false, false);
    G->SetCells(2, 1, "<B>bold</B>");
    G->SetCells(2, 2, "{\\rtf1\\ansi plain words}");
    G->SetEnableHTML(false);  // markup is looked for when saving all the same

    struct Case {
        int Col, Row;
        bool WithHTML, WithRTF;
        std::string Expected;
    } cases[] = {
        {1, 1, false, false, "Y"},  // checked empty check box
        {1, 2, false, false, "N"},  // unchecked
        {2, 1, false, false, "bold"},
        {2, 1, true, false, "<B>bold</B>"},
        {2, 2, false, false, "plain words"},
        {2, 2, false, true, "{\\rtf1\\ansi plain words}"},
    };
    // Both save flags are set on every case because they persist from one iteration to the next.
    for (const Case& c : cases) {
        G->SetSaveWithHTML(c.WithHTML);
        G->SetSaveWithRTF(c.WithRTF);
        std::string text;
        G->SaveCellText(c.Col, c.Row, text);
        // Compared after Trim, so any surrounding whitespace in the saved text is ignored.
        EXPECT_EQ(rtl::Trim(text), c.Expected) << c.Col << "," << c.Row;
    }
}

// --- rows by key inside node groups ------------------------------------------

TEST_F(ModelFixture, InsertAndDeleteByKeyKeepTheNodeGroupRight)
{
    G->Navigation()->SetAllowInsertRow(true);
    G->Navigation()->SetAllowDeleteRow(true);
    G->AddNode(2, 3);  // rows 2 (the node), 3 and 4
    ASSERT_EQ(G->GetNodeSpan(2), 3);
    const int rows = G->RowCount();
    G->SetCol(2);
    // Row 3 lies inside the group made of rows 2 to 4. Inserting there grows the node's span from
    // 3 to 4.
    G->SetRow(3);
    Key(gui::VK_INSERT);
    EXPECT_EQ(G->RowCount(), rows + 1);
    EXPECT_EQ(G->GetNodeSpan(2), 4) << "the new row joins the node's group";

    G->SetCol(2);
    G->SetRow(3);
    // Ctrl+Delete removes row 3 again. AskedInsert still holds only the 3 from the earlier Insert,
    // so deleting never asks CanInsertRow.
    Key(gui::VK_DELETE, {gui::TShiftStateItem::ssCtrl});
    EXPECT_EQ(G->AskedInsert, std::vector<int>{3});
    EXPECT_EQ(G->RowCount(), rows);
    EXPECT_EQ(G->GetNodeSpan(2), 3);
}

// CanInsertRow is asked with the current row, 4. Its refusal leaves the row count at the fixture's
// 10.
TEST_F(ModelFixture, RefusedInsertAddsNoRow)
{
    G->Navigation()->SetAllowInsertRow(true);
    G->RefuseInsert = true;
    G->SetRow(4);
    Key(gui::VK_INSERT);
    EXPECT_EQ(G->RowCount(), 10);
    EXPECT_EQ(G->AskedInsert, std::vector<int>{4});
}

// --- painting ----------------------------------------------------------------

TEST_F(ModelFixture, ErrorMarkerIsAWavyRedUnderlineUnderTheMarkedCharacters)
{
    G->SetCells(2, 2, "a misspeled word");
    // Same text without a marker. Its cell serves as the control that must show no red.
    G->SetCells(2, 3, "a misspeled word");
    G->AddMarker(2, 2, 2, 9);
    auto shot = G->GetImage();
    // Uses the base class's CellRect to get the cell's pixel rectangle in the grabbed image.
    const gui::TRect marked = G->gui::TCustomGrid::CellRect(2, 2);
    const gui::TRect plain = G->gui::TCustomGrid::CellRect(2, 3);
    // Checks a lower bound instead of an exact count, because the exact number of red pixels
    // depends on the wave drawing.
    EXPECT_GT(Reddish(*shot, marked), 10);
    EXPECT_EQ(Reddish(*shot, plain), 0);
    // Under the marked characters only: nothing red left of "misspeled".
    const gui::TRect before{marked.Left, marked.Top, marked.Left + 8, marked.Bottom};
    EXPECT_EQ(Reddish(*shot, before), 0);

    G->RemoveMarker(2, 2);
    shot = G->GetImage();
    EXPECT_EQ(Reddish(*shot, marked), 0);
}

// --- dimensions --------------------------------------------------------------

TEST_F(ModelFixture, AutoSizeSizesTheColumnsToTheirContent)
{
    G->SetCells(2, 1, "a rather long text that does not fit in a hundred pixels");
    // Before AutoSize, the column keeps the default width of 100 even though the text is wider.
    EXPECT_EQ(G->ColWidths(2), 100);
    G->SetAutoSize(true);
    EXPECT_TRUE(G->AutoSize());
    EXPECT_GT(G->ColWidths(2), 200);
    EXPECT_EQ(G->ColWidths(0), 100) << "fixed columns are left alone";
}

// --- slots -------------------------------------------------------------------

TEST_F(ModelFixture, WheelReportsItsRowStepToTheSlot)
{
    // waMoveSelection with an increment of 2 moves the current row. From row 3, a wheel-down lands
    // on row 5 and reports +2 to the slot.
    G->MouseActions()->SetWheelAction(TWheelAction::waMoveSelection);
    G->MouseActions()->SetWheelIncrement(2);
    G->SetRow(3);
    const gui::TPoint p{50, 50};
    EXPECT_TRUE(G->DoMouseWheelDown({}, p));
    EXPECT_EQ(G->Row(), 5);
    G->RefuseWheel = true;
    EXPECT_FALSE(G->DoMouseWheelUp({}, p));
    EXPECT_EQ(G->WheelDeltas, (std::vector<int>{2, -2}));
}

TEST_F(ModelFixture, TabAtTheLastCellAppendsThroughTheSlot)
{
    // goTabs lets Tab navigate. With AdvanceInsert, a Tab at the last cell (4,9) appends a row
    // through IncRowCount.
    G->SetOptions(G->Options() + gui::TGridOptions{gui::TGridOption::goTabs});
    G->Navigation()->SetAdvanceInsert(true);
    G->SetCol(4);
    G->SetRow(9);
    Key(gui::VK_TAB);
    EXPECT_EQ(G->Appends, 1);
    EXPECT_EQ(G->RowCount(), 11);
}

// --- data model --------------------------------------------------------------

TEST_F(ModelFixture, MergedColumnsMergeEqualNeighboursOnEveryChange)
{
    // Rows 1 and 2 get "same" and rows 3 and 4 get "other". Merging column 1 gives base cells
    // (1,1) and (1,3).
    for (int r = 1; r < 5; ++r) G->SetCells(1, r, r < 3 ? "same" : "other");
    G->MergedColumns()->Add(1);
    EXPECT_EQ(G->BaseCell(1, 2), (gui::TPoint{1, 1}));
    EXPECT_EQ(G->BaseCell(1, 4), (gui::TPoint{1, 3}));
    // Deletes the list entry at index 0, which is column 1. Cell (1,2) becomes its own base again.
    G->MergedColumns()->Delete(0);
    EXPECT_EQ(G->BaseCell(1, 2), (gui::TPoint{1, 2})) << "a removed column is split again";
}

TEST_F(ModelFixture, AutoRangeCellScrollBarTakesTheTextHeight)
{
    G->SetMultilinecells(true);
    // The true argument pairs with the text-height range checked below. The false one on column 3
    // keeps a fixed range.
    G->AddScrollBar(2, 2, true);
    G->SetCellText(2, 2, "one\r\ntwo\r\nthree\r\nfour\r\nfive");
    const TScrollProp p = G->GetScrollProp(2, 2);
    // The page size equals the fixture's 24-pixel row height.
    EXPECT_EQ(p.PageSize, 24);
    EXPECT_GT(p.Range, 4 * 12) << "five lines of text";
    G->AddScrollBar(3, 2, false);
    G->SetCellText(3, 2, "one\r\ntwo\r\nthree");
    EXPECT_EQ(G->GetScrollProp(3, 2).Range, 100) << "a fixed range stays";
}

TEST_F(ModelFixture, LoadedKeepsTheOriginalColumnSizes)
{
    G->SetColWidths(2, 140);
    // Loaded records one original width per column, five in all, including the 140 set just
    // before.
    G->Loaded();
    ASSERT_EQ(G->OrigSizes().size(), 5u);
    EXPECT_EQ(G->OrigSizes()[2], 140);
}

TEST_F(ModelFixture, DatePickerCloseUpFiresAndMayEndTheEdit)
{
    std::vector<std::pair<int, int>> seen;
    // The handler receives the row before the column. seen stores them as (col, row), so the
    // expected value is {2, 3}.
    G->OnDatePickerCloseUp = [&](rtl::TObject* s, int aRow, int aCol) {
        EXPECT_EQ(s, G);
        seen.push_back({aCol, aRow});
    };
    G->SetOptions(G->Options() + gui::TGridOptions{gui::TGridOption::goEditing});
    G->OnGetEditorType = [](rtl::TObject*, int, int, TEditorType& e) { e = TEditorType::edDateEdit; };
    G->SetCells(2, 3, "2026-12-11");
    // Makes (2,3) the current cell so that ShowEditor opens the date editor there.
    G->MoveColRow(2, 3, true, false);
    G->ShowEditor();
    ASSERT_TRUE(G->EditDate()->Visible());
    G->EditDate()->DropDown();
    G->EditDate()->CloseUp();
    EXPECT_EQ(seen, (std::vector<std::pair<int, int>>{{2, 3}}));
    EXPECT_TRUE(G->EditDate()->Visible()) << "without DirectDateClose the editor stays";
    G->MouseActions()->SetDirectDateClose(true);
    G->EditDate()->DropDown();
    G->EditDate()->CloseUp();
    EXPECT_FALSE(G->EditDate()->Visible());
}

// --- the text editor's hooks -------------------------------------------------

TEST_F(ModelFixture, TextEditorReportsCaretFormulaHistoryAndDoubleClick)
{
    G->SetOptions(G->Options() + gui::TGridOptions{gui::TGridOption::goEditing});
    G->SetLookupHistory(true);
    std::vector<std::pair<int, int>> dbl;
    G->OnDblClickCell = [&](rtl::TObject*, int aRow, int aCol) { dbl.push_back({aCol, aRow}); };
    G->MoveColRow(2, 2, true, false);
    G->ShowEditor();
    auto* ed = dynamic_cast<TExInplaceEdit*>(G->InplaceEditor());
    ASSERT_TRUE(ed && ed->Visible());
    // After typing "=1", the caret sits at selection start 2. The leading "=" puts the editor into
    // formula mode.
    gui::sim::TypeText("=1", ed);
    ASSERT_FALSE(G->Positions.empty());
    EXPECT_EQ(G->Positions.back(), "=1@2+");
    ASSERT_FALSE(G->Formula.empty());
    EXPECT_TRUE(G->Formula.back());

    gui::sim::DblClick(ed, 5, 5);
    EXPECT_EQ(dbl, (std::vector<std::pair<int, int>>{{2, 2}}));

    // Losing focus ends formula mode. It also reports a selection start of -1 with a negative
    // caret X.
    ed->Perform(gui::WM_KILLFOCUS, 0, 0);
    EXPECT_FALSE(G->Formula.back());
    EXPECT_EQ(G->Positions.back(), "=1@-1-");
    EXPECT_GE(G->LookupItems()->IndexOf("=1"), 0) << "LookupHistory keeps the typed text";
}

} // namespace ex_grid_model_test
