// The default editor's lines: Ctrl+Enter and LineFeedOnEnter type CR LF,
// Up and Down move between the lines before leaving the cell, the row grows
// while typing with SizeWhileTyping.Height; and a picture of an open
// multi-line editor, a password cell and lookup completion.
#include <gtest/gtest.h>

#include "TestPaths.h"
#include "grid/ExGrid.h"
#include "grid/ExInplaceEdit.h"
#include "platform/gui/Forms.h"
#include "platform/gui/InputSim.h"
#include "platform/gui/PngImage.h"
#include "platform/rtl/DateTime.h"
#include "TestFormatSettings.h"

using namespace grid;
using gui::TGridOption;
using gui::TShiftStateItem;

namespace {

// Each test gets a shown form holding a 4 by 5 grid with editing on. The grid asks for an editor
// type through OnGetEditorType and is answered with Type, so cells get the normal editor unless a
// test changes Type before calling Open.
struct LinesFixture : testing::Test {
    // EditMaskTable changes the global date separator. This member is declared before Form, so it
    // is destroyed after the form and grid.
    ScopedFormatSettings Saved;
    gui::TForm Form{nullptr};
    TExStringGrid* G;
    TEditorType Type = TEditorType::edNormal;
    LinesFixture()
    {
        Form.SetBounds(0, 0, 520, 260);
        G = new TExStringGrid(&Form);
        G->SetParent(&Form);
        G->SetBounds(0, 0, 500, 240);
        G->SetColCount(4);
        G->SetRowCount(5);
        G->SetDefaultColWidth(120);
        G->SetOptions(G->Options() + gui::TGridOptions{TGridOption::goEditing});
        G->OnGetEditorType = [this](rtl::TObject*, int, int, TEditorType& e) { e = Type; };
        Form.Show();
        G->SetFocus();
    }
    // Writes the text into the cell, moves to it and opens the editor, returning null if no editor
    // is visible. The caret is then put after the last character, so typed keys append: for "ab"
    // that is SetSel(2, 0).
    gui::TInplaceEdit* Open(int c, int r, const std::string& text)
    {
        G->SetCells(c, r, text);
        G->MoveColRow(c, r, true, false);
        G->ShowEditor();
        gui::TInplaceEdit* ed = G->InplaceEditor();
        if (!ed || !ed->Visible()) return nullptr;
        ed->SetSel(static_cast<int>(ed->EditText().size()), 0);
        return ed;
    }
};

} // namespace

TEST_F(LinesFixture, LineBreaksAndMovingBetweenLines)
{
    gui::TInplaceEdit* ed = Open(1, 1, "ab");
    ASSERT_NE(ed, nullptr);
    // Ctrl+Enter puts CR LF at the caret, after "ab", and keeps the editor open, so "cd" lands on
    // a second line.
    gui::sim::KeyPress(gui::VK_RETURN, {TShiftStateItem::ssCtrl}, ed);
    gui::sim::TypeText("cd", ed);
    EXPECT_EQ(ed->EditText(), "ab\r\ncd");
    EXPECT_TRUE(ed->Visible());
    // Up to the first line at the same column, Down back; Down from the
    // last line leaves the cell with its lines.
    ed->SetSel(5, 0);
    // Caret 5 is after the "c" of the second line, at column 1 of that line. Up keeps that column
    // on the first line, which is offset 1, between "a" and "b".
    gui::sim::KeyPress(gui::VK_UP, {}, ed);
    EXPECT_EQ(ed->SelStart(), 1);
    EXPECT_EQ(G->Row(), 1);
    gui::sim::KeyPress(gui::VK_UP, {}, ed);  // the first line: leaves
    EXPECT_EQ(G->Row(), 1);  // the first data row: nowhere to go up
    // Row 2 is opened fresh because the previous Up left the editor at row 1.
    ed = Open(1, 2, "ab\r\ncd");
    ed->SetSel(0, 0);
    // From offset 0 on the first line, Down goes to column 0 of the second line: 2 characters plus
    // CR LF gives offset 4.
    gui::sim::KeyPress(gui::VK_DOWN, {}, ed);
    EXPECT_EQ(ed->SelStart(), 4);
    EXPECT_EQ(G->Row(), 2);
    // The caret is already on the last line, so Down leaves the cell for row 3. The cell stores
    // both lines.
    gui::sim::KeyPress(gui::VK_DOWN, {}, ed);
    EXPECT_EQ(G->Row(), 3);
    EXPECT_EQ(G->Cells(1, 2), "ab\r\ncd");

    // Without AllowCtrlEnter Ctrl+Enter types nothing.
    G->Navigation()->SetAllowCtrlEnter(false);
    ed = Open(1, 1, "x");
    gui::sim::KeyPress(gui::VK_RETURN, {TShiftStateItem::ssCtrl}, ed);
    EXPECT_EQ(ed->EditText(), "x");
    // LineFeedOnEnter: a plain Enter types the line break.
    G->Navigation()->SetLineFeedOnEnter(true);
    // The editor still holds "x" with the caret after it, so plain Enter now types CR LF there
    // instead of ending the edit or moving row.
    gui::sim::KeyPress(gui::VK_RETURN, {}, ed);
    EXPECT_EQ(ed->EditText(), "x\r\n");
    EXPECT_TRUE(ed->Visible());
    EXPECT_EQ(G->Row(), 1);
}

TEST_F(LinesFixture, RowGrowsWhileTypingLines)
{
    G->SetMultilinecells(true);
    G->SizeWhileTyping()->SetHeight(true);
    int ended = -1;
    // Records which row the grid reports as sized; it stays -1 if no row-size end is signalled.
    G->OnEndRowSize = [&](rtl::TObject*, int r) { ended = r; };
    const int before = G->RowHeights(2);
    gui::TInplaceEdit* ed = Open(1, 2, "one");
    ASSERT_NE(ed, nullptr);
    // After "one", CR LF, "two" and a second CR LF the editor holds three lines, the last one
    // empty, so the row has to grow.
    gui::sim::KeyPress(gui::VK_RETURN, {TShiftStateItem::ssCtrl}, ed);
    gui::sim::TypeText("two", ed);
    gui::sim::KeyPress(gui::VK_RETURN, {TShiftStateItem::ssCtrl}, ed);
    EXPECT_GT(G->RowHeights(2), before);
    EXPECT_EQ(ended, 2);
    // The open editor is resized to the grown row's height.
    EXPECT_EQ(ed->Height(), G->RowHeights(2));
}

// Sizing the edited row while SizeWhileTyping.Height is on: once the grid
// has to scroll, the editor goes back over its grown cell with the caret
// after the last character; while every row still shows, the caret stays.
TEST_F(LinesFixture, RowSizedWhileEditingUntilTheGridScrollsPutsTheEditorBack)
{
    // With no fixed rows and five rows that all fit, VisibleRowCount starts equal to RowCount.
    G->SetFixedRows(0);
    G->SetMultilinecells(true);
    G->SetWordWrap(false);
    G->SizeWhileTyping()->SetHeight(true);
    gui::TInplaceEdit* ed = Open(1, 2, "one");
    ASSERT_NE(ed, nullptr);
    ASSERT_EQ(G->VisibleRowCount(), G->RowCount());
    ed->SetSel(0, 0);
    // The row is sized through another cell's text, not by typing. Two lines still let every row
    // show, so the caret stays at 0.
    G->SetCells(2, 2, "a\nb");
    G->AutoSizeRow(2, 0);
    EXPECT_EQ(G->VisibleRowCount(), G->RowCount());
    EXPECT_EQ(ed->SelStart(), 0);
    // Twelve lines make row 2 tall enough that the grid must scroll. The editor is then put back
    // with its caret after "one", at offset 3.
    G->SetCells(2, 2, "1\n2\n3\n4\n5\n6\n7\n8\n9\n10\n11\n12");
    G->AutoSizeRow(2, 0);
    ASSERT_LT(G->VisibleRowCount(), G->RowCount());
    EXPECT_EQ(ed->SelStart(), 3);
    EXPECT_EQ(ed->EditText(), "one");
    EXPECT_EQ(ed->Height(), G->RowHeights(2));
}

TEST_F(LinesFixture, ColumnGrowsWhileTyping)
{
    G->SizeWhileTyping()->SetWidth(true);
    gui::TInplaceEdit* ed = Open(1, 1, "");
    ASSERT_NE(ed, nullptr);
    gui::sim::TypeText("short", ed);
    EXPECT_EQ(G->ColWidths(1), 120);  // fits: no change
    gui::sim::TypeText(" and a much longer text than the column holds", ed);
    EXPECT_GT(G->ColWidths(1), 120);
    EXPECT_EQ(ed->Width(), G->ColWidths(1));
    // With width sizing turned off, typing past the edge leaves the column at the width it had
    // reached.
    G->SizeWhileTyping()->SetWidth(false);
    const int w = G->ColWidths(1);
    gui::sim::TypeText(" and more", ed);
    EXPECT_EQ(G->ColWidths(1), w);
}

TEST_F(LinesFixture, EditMaskTable)
{
    // Fixed to / so the date cases below read the same whatever the machine's format settings are.
    rtl::FormatSettings().DateSeparator = '/';
    std::string mask;
    // The mask is read each time an editor opens, so setting mask before Open picks the editor's
    // mask.
    G->OnGetEditMask = [&](rtl::TObject*, int, int, std::string& m) { m = mask; };
    // One case holds the mask, the cell text before editing, the keys typed, the editor text after
    // typing, and the cell text after Enter.
    struct Case {
        const char* mask;
        const char* cell;
        const char* typed;
        const char* shown;
        const char* stored;
    };
    // In the table, a ;1 mask stores its literals and a ;0 mask drops them. In "1x2" the x is
    // refused, so only the day is filled and the empty positions are stored as spaces: "12/  /".
    // The ">" uppercases the letters, so "ab12" becomes "AB-12".
    const Case cases[] = {
        {"00/00/0000;1;_", "", "12032024", "12/03/2024", "12/03/2024"},
        {"00/00/0000;1;_", "", "1x2", "12/__/____", "12/  /"},
        {"00/00/0000;1;_", "", "", "__/__/____", ""},
        {"(999) 000-0000;0;_", "", "5551234567", "(555) 123-4567", "5551234567"},
        {">LL-00;1;*", "", "ab12", "AB-12", "AB-12"},
        // Shown through the mask; left without a key typed, the cell keeps its text.
        {"00:00;1;_", "0930", "", "09:30", "0930"},
        {"00:00;1;_", "0930", "1", "19:30", "19:30"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mask);
        mask = c.mask;
        gui::TInplaceEdit* ed = Open(1, 1, c.cell);
        ASSERT_NE(ed, nullptr);
        // The caret goes to the start, so typed characters overwrite from the first position. For
        // example, "1" over "09:30" gives "19:30".
        ed->SetSel(0, 0);
        gui::sim::TypeText(c.typed, ed);
        EXPECT_EQ(ed->EditText(), c.shown);
        gui::sim::KeyPress(gui::VK_RETURN, {}, ed);
        EXPECT_EQ(G->Cells(1, 1), c.stored);
    }
    // Backspace blanks the position before the caret, over literals.
    mask = "00-00;1;_";
    // The stored "1234" has no literals but is shown through the mask as "12-34".
    gui::TInplaceEdit* ed = Open(1, 1, "1234");
    EXPECT_EQ(ed->EditText(), "12-34");
    // Caret 3 is after "12-". Backspace skips the literal "-" and blanks the "2" at offset 1.
    ed->SetSel(3, 0);
    gui::sim::KeyPress(gui::VK_BACK, {}, ed);
    EXPECT_EQ(ed->EditText(), "1_-34");
    // Escape drops the edit, so the cell keeps its text.
    gui::sim::KeyPress(gui::VK_ESCAPE, {}, ed);
    EXPECT_EQ(G->Cells(1, 1), "1234");

    // A full mask with AdvanceAuto moves on.
    G->Navigation()->SetAdvanceAuto(true);
    G->Navigation()->SetAdvanceOnEnter(true);
    mask = "00;1;_";
    ed = Open(1, 1, "");
    ed->SetSel(0, 0);
    gui::sim::TypeText("42", ed);
    EXPECT_EQ(G->Cells(1, 1), "42");
    EXPECT_EQ(G->Col(), 2);
}

// Opens three editors in turn and copies a picture of each into one sheet, which is saved as a PNG
// and recorded as a test property.
TEST(GridTextEditorShot, MultiLinePasswordAndLookup)
{
    gui::TForm form(nullptr);
    form.SetBounds(0, 0, 520, 200);
    auto* g = new TExStringGrid(&form);
    g->SetParent(&form);
    g->SetBounds(0, 0, 500, 180);
    g->SetColCount(4);
    g->SetRowCount(5);
    g->SetDefaultColWidth(150);
    g->SetOptions(g->Options() + gui::TGridOptions{TGridOption::goEditing});
    g->SetMultilinecells(true);
    g->SizeWhileTyping()->SetHeight(true);
    // Only column 2 gets the password editor; other columns keep the type they are passed.
    g->OnGetEditorType = [](rtl::TObject*, int c, int, TEditorType& e) {
        if (c == 2) e = TEditorType::edPassword;
    };
    // "Svalbard" is the only lookup item, so typing "Sv" completes to it.
    g->SetLookup(true);
    g->LookupItems()->Add("Svalbard");
    form.Show();
    g->SetFocus();
    gui::TBitmap sheet;
    // Three tiles of 330 pixels side by side, each 110 pixels high.
    sheet.SetSize(3 * 330, 110);
    sheet.Canvas()->Brush()->SetColor(gui::clWhite);
    sheet.Canvas()->FillRect({0, 0, sheet.Width(), sheet.Height()});
    // Pending messages are handled first so the editor is painted. A 320 by 90 area is then cut
    // from the grid image, starting 160 pixels left of the cell and 26 above it, and placed at y
    // 18 under the tile's name. The editor is hidden before the next tile.
    auto tile = [&](int i, const char* name, int col, int row) {
        gui::Application->ProcessMessages();
        auto img = g->GetImage();
        const gui::TRect cell = g->CellRect(col, row);
        const gui::TRect src{cell.Left - 160, cell.Top - 26, cell.Left + 160, cell.Top + 64};
        sheet.Canvas()->CopyRect({i * 330 + 5, 18, i * 330 + 325, 108}, img->Canvas(), src);
        sheet.Canvas()->TextOut(i * 330 + 6, 2, name);
        g->SetFocus();
        g->HideEditor();
    };
    g->MoveColRow(1, 1, true, false);
    g->ShowEditor();
    gui::TInplaceEdit* ed = g->InplaceEditor();
    // Selects from the start for up to 99 characters, so the typed text replaces the cell's text.
    ed->SetSel(0, 99);
    gui::sim::TypeText("First line", ed);
    gui::sim::KeyPress(gui::VK_RETURN, {TShiftStateItem::ssCtrl}, ed);
    gui::sim::TypeText("second", ed);
    tile(0, "multi-line editor", 1, 1);
    // The password cell is given a value, so its tile shows the editor over non-empty text.
    g->SetCells(2, 1, "secret");
    g->MoveColRow(2, 1, true, false);
    g->ShowEditor();
    tile(1, "password cell", 2, 1);
    g->MoveColRow(3, 1, true, false);
    g->ShowEditor();
    ed = g->InplaceEditor();
    ed->SetSel(0, 99);
    gui::sim::TypeText("Sv", ed);
    EXPECT_EQ(ed->EditText(), "Svalbard");
    tile(2, "lookup completion", 3, 1);
    gui::TPngImage png;
    png.Assign(&sheet);
    // The sheet is written to the snapshot folder, and its path is attached to the test's results.
    const std::string file = (tectest::SnapshotDir() / "grid-text-editor.png").string();
    png.SaveToFile(file);
    RecordProperty("screenshot", file);
}
