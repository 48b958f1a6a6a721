// The string grid's editing rules as a user of the library meets them: the
// text editor right-aligned for right-aligned cells and wrapping with the
// grid's WordWrap, leaving it by Up and Down with a disjunct row selection,
// the cursor walk on key release and with Shift, an editor closed when
// another cell becomes current, a merged area edited at once with
// DirectEdit, the inplace rich editor handing the arrows back to the grid,
// and the slots a descendant overrides (ellipsis button, version).
#include <gtest/gtest.h>

#include <functional>
#include <tuple>

#include "grid/ExGrid.h"
#include "grid/ExGridEditors.h"
#include "grid/ExInplaceEdit.h"
#include "grid/ExRichEdit.h"
#include "gridbase/ExUtil.h"
#include "platform/gui/Forms.h"
#include "platform/gui/InputSim.h"
#include "platform/gui/StdCtrls.h"

namespace ex_grid_editing_rules_test {

using namespace grid;
using gui::TGridOption;

namespace {

// A string grid whose overridden slots fall back to the base grid while their test fields are
// empty or zero. Setting a field switches the slot's answer for one test without changing the
// others.
struct RulesGrid : TExStringGrid {
    using TExStringGrid::TExStringGrid;
    std::string EllipsAnswer;
    uint32_t Number = 0;
    // With EllipsAnswer set, the text passed in gets it appended, so "value" with " picked" yields
    // "value picked"; otherwise the base grid answers.
    std::string DoEllipsClick(const std::string& text) override
    {
        return EllipsAnswer.empty() ? TExStringGrid::DoEllipsClick(text) : text + EllipsAnswer;
    }
    // A Number of 0 keeps the base version; any other value replaces it.
    uint32_t GetVersionNr() const override { return Number ? Number : TExStringGrid::GetVersionNr(); }
    // A wide value the descendant refuses, and the values it was asked about.
    std::u16string RefusedWide;
    std::vector<std::u16string> WideAsked;
    // Every value asked about is recorded, refused or not. Only an exact match with RefusedWide is
    // rejected here; any other value is left to the base grid's check.
    bool ValidateCellWide(const std::u16string& v) override
    {
        WideAsked.push_back(v);
        return v != RefusedWide && TExStringGrid::ValidateCellWide(v);
    }
};

// The fixture builds a 700 by 500 form with a 600 by 400 grid of 5 columns by 8 rows, 110 pixels
// wide and 24 high. All cells are visible without scrolling, and the pixel checks rely on that
// fixed geometry. Editing is switched on and the grid is focused, so key presses reach it and the
// editor can take the focus.
struct RulesFixture : testing::Test {
    gui::TForm Form{nullptr};
    RulesGrid* G;
    RulesFixture()
    {
        Form.SetBounds(0, 0, 700, 500);
        // The form owns the grid, so the fixture never deletes it.
        G = new RulesGrid(&Form);
        G->SetParent(&Form);
        G->SetBounds(0, 0, 600, 400);
        G->SetScrollBars(gui::TScrollStyle::ssNone);
        G->SetColCount(5);
        G->SetRowCount(8);
        G->SetDefaultColWidth(110);
        G->SetDefaultRowHeight(24);
        // A fixed font and size keep text widths stable for the ink scans.
        G->Font()->SetName("Liberation Sans");
        G->Font()->SetSize(10);
        G->SetLook(TGridLook::glStandard);
        G->SetOptions(G->Options() + gui::TGridOptions{TGridOption::goEditing});
        Form.Show();
        G->SetFocus();
    }
    // This is null when the grid's inplace editor is not the text editor class, and EditorOpen is
    // then false.
    TExInplaceEdit* Ed() { return dynamic_cast<TExInplaceEdit*>(G->InplaceEditor()); }
    bool EditorOpen() { return Ed() && Ed()->Visible(); }
    void Open(int c, int r)
    {
        // The current cell is moved first because ShowEditor opens the editor on the current cell.
        G->MoveColRow(c, r, true, false);
        G->ShowEditor();
    }
    void Key(uint16_t vk, gui::TShiftState shift = {}) { gui::sim::KeyPress(vk, shift, Ed()); }
    // Columns of the editor's picture holding dark (text) pixels.
    static std::pair<int, int> InkColumns(gui::TWinControl* c)
    {
        // The control is painted into an offscreen bitmap of its own size, so the scan sees what
        // the user would see.
        gui::TBitmap bmp;
        bmp.SetSize(c->Width(), c->Height());
        c->PaintTo(bmp.Canvas(), 0, 0);
        int first = -1, last = -1;
        // Columns are scanned left to right, inside a 2 pixel margin. Each column stops at its
        // first dark pixel, so first is the leftmost column with ink and last the rightmost. Both
        // stay -1 when nothing dark is painted.
        for (int x = 2; x < c->Width() - 2; ++x)
            for (int y = 2; y < c->Height() - 2; ++y) {
                const gui::TColor p = bmp.Canvas()->Pixels(x, y);
                // A pixel counts as ink only when all three 8-bit channels are below 90, so the
                // background and light anti-aliased edges are ignored.
                if ((p & 0xFF) < 90 && ((p >> 8) & 0xFF) < 90 && ((p >> 16) & 0xFF) < 90) {
                    if (first < 0) first = x;
                    last = x;
                    break;
                }
            }
        return {first, last};
    }
};

} // namespace

// --- the text editor's alignment and word wrap -------------------------------

TEST_F(RulesFixture, RightAlignedCellsAreEditedRightAligned)
{
    // The cells are plain text, text with its own right alignment, and a number that only
    // AutoNumAlign right-aligns.
    G->SetCells(1, 1, "left");
    G->SetCells(2, 1, "right");
    G->SetCellAlignment(2, 1, TAlignment::taRightJustify);
    G->SetCells(3, 1, "1234");
    struct Case {
        int Col;
        bool AutoNumAlign, Right;
    } cases[] = {
        {1, false, false},
        {2, false, true},  // the cell's own alignment
        {3, false, false},
        {3, true, true},   // a number with AutoNumAlign
    };
    for (const Case& c : cases) {
        // AutoNumAlign is set before opening, because the editor takes its alignment when it
        // opens.
        G->SetAutoNumAlign(c.AutoNumAlign);
        Open(c.Col, 1);
        ASSERT_TRUE(EditorOpen()) << c.Col;
        EXPECT_EQ(Ed()->VAlign(), c.Right) << c.Col;
        // Collapsing the selection to a caret at 0 makes the text paint in its normal colours
        // before the picture is taken.
        Ed()->SetSel(0, 0);
        const auto [first, last] = InkColumns(Ed());
        ASSERT_GE(first, 0) << c.Col;
        const int w = Ed()->Width();
        if (c.Right) {
            // In a right-aligned editor the short text must end within 12 pixels of the right edge
            // and start past the middle.
            EXPECT_GT(last, w - 12) << "text ends at the right edge, col " << c.Col;
            EXPECT_GT(first, w / 2) << c.Col;
        } else {
            EXPECT_LT(first, 8) << "text starts at the left edge, col " << c.Col;
        }
        // A click right of the text's end puts the caret at the end.
        gui::sim::Click(Ed(), w - 3, Ed()->Height() / 2);
        EXPECT_EQ(Ed()->SelStart(), static_cast<int>(Ed()->EditText().size())) << c.Col;
        // Hiding the editor and then ending the edit leaves no editor state behind for the next
        // case.
        G->HideEditor();
        G->EndEditing();
    }
}

TEST_F(RulesFixture, WordWrapReachesTheEditor)
{
    // Row 2 is made 80 high so several wrapped lines fit in the editor.
    G->SetRowHeights(2, 80);
    G->SetCells(2, 2, "several words that do not fit in one line");
    Open(2, 2);
    ASSERT_TRUE(EditorOpen());
    EXPECT_TRUE(Ed()->WordWrap()) << "the grid wraps by default";
    Ed()->SetSel(0, 0);
    // The first and last rows of the editor's picture holding text.
    auto inkRows = [&] {
        gui::TBitmap bmp;
        bmp.SetSize(Ed()->Width(), Ed()->Height());
        Ed()->PaintTo(bmp.Canvas(), 0, 0);
        int first = -1, last = -1;
        for (int y = 2; y < Ed()->Height() - 2; ++y)
            for (int x = 3; x < Ed()->Width() - 3; ++x) {
                const gui::TColor p = bmp.Canvas()->Pixels(x, y);
                if ((p & 0xFF) < 90 && ((p >> 8) & 0xFF) < 90 && ((p >> 16) & 0xFF) < 90) {
                    if (first < 0) first = y;
                    last = y;
                    break;
                }
            }
        return std::pair<int, int>{first, last};
    };
    auto [top, bottom] = inkRows();
    EXPECT_LT(top, 10) << "wrapped lines start at the top";
    // A bottom more than one row height (24) below the top means the text ran onto at least a
    // second line.
    EXPECT_GT(bottom, top + 24) << "and run onto further lines";
    // The grid's WordWrap is changed while the editor stays open, and the editor follows at once.
    G->SetWordWrap(false);
    EXPECT_FALSE(Ed()->WordWrap());
    std::tie(top, bottom) = inkRows();
    // Unwrapped, a single line sits vertically centred in the 80-high editor, so its ink starts
    // below 20 and spans under 24 pixels.
    EXPECT_GT(top, 20) << "one line, in the middle";
    EXPECT_LT(bottom - top, 24);
    G->SetWordWrap(true);
    EXPECT_TRUE(Ed()->WordWrap());
}

TEST_F(RulesFixture, TheEditorTakesTheCellsLookAndAsksForItsProperties)
{
    std::vector<std::pair<int, int>> asked;
    bool noLink = true;
    // Each call records its cell. noLink stays true only if every call passes a null link.
    G->OnGetEditorProp = [&](rtl::TObject*, int c, int r, TEditLink* link) {
        asked.push_back({c, r});
        noLink = noLink && link == nullptr;
    };
    G->SetCellColor(2, 2, gui::clYellow);
    G->SetCellFontColor(2, 2, gui::clRed);
    Open(2, 2);
    ASSERT_TRUE(EditorOpen());
    EXPECT_EQ(Ed()->Color(), gui::clYellow);
    EXPECT_EQ(Ed()->Font()->Color(), gui::clRed);
    // The property event fires exactly once, for the opened cell.
    EXPECT_EQ(asked, (std::vector<std::pair<int, int>>{{2, 2}}));
    EXPECT_TRUE(noLink);
    G->HideEditor();
    G->EndEditing();
    Open(3, 2);
    // The cell at (3,2) has no colour of its own, so reopening there drops the yellow of the
    // earlier cell.
    EXPECT_EQ(Ed()->Color(), G->Color()) << "a plain cell has the grid's colour";
}

TEST_F(RulesFixture, EditSelectAllDecidesWhatTheOpenedEditorSelects)
{
    G->SetCells(2, 2, "value");
    // The cell text "value" has 5 characters. With EditSelectAll all of it is selected (0, length
    // 5); without it the caret sits at 5 with nothing selected.
    for (bool all : {true, false}) {
        G->Navigation()->SetEditSelectAll(all);
        G->MoveColRow(2, 2, true, false);
        // F2 on the grid opens the editor the way a user does, not through ShowEditor.
        gui::sim::KeyPress(gui::VK_F2, {}, G);
        ASSERT_TRUE(EditorOpen()) << all;
        EXPECT_EQ(Ed()->SelStart(), all ? 0 : 5) << all;
        EXPECT_EQ(Ed()->SelLength(), all ? 5 : 0) << all;
        G->HideEditor();
        G->EndEditing();
    }
}

// --- leaving the text editor -------------------------------------------------

TEST_F(RulesFixture, LeavingByUpOrDownRestartsTheDisjunctRowSelection)
{
    // Each round starts with rows 2 and 5 selected and the editor open on row 3.
    G->MouseActions()->SetDisjunctRowSelect(true);
    for (uint16_t key : {gui::VK_DOWN, gui::VK_UP}) {
        G->ClearRowSelect();
        G->SetRowSelect(2, true);
        G->SetRowSelect(5, true);
        Open(2, 3);
        ASSERT_TRUE(EditorOpen());
        Key(key);
        // Down lands on row 4 and Up on row 2. Either way the new row replaces the earlier
        // selection, so only one row is selected, even for Up where row 2 was already selected.
        const int row = key == gui::VK_DOWN ? 4 : 2;
        EXPECT_EQ(G->Row(), row);
        EXPECT_EQ(G->RowSelectCount(), 1) << key;
        EXPECT_TRUE(G->GetRowSelect(row)) << key;
        G->EndEditing();
    }
}

TEST_F(RulesFixture, CursorWalkOnReleaseAndWithShift)
{
    // At a text edge the editor walks to the neighbouring cell, but the cell reached is not opened
    // for editing.
    G->Navigation()->SetCursorWalkEditor(true);
    G->Navigation()->SetCursorWalkAlwaysEdit(false);
    G->SetCells(3, 2, "ab");
    // A check box in column 4 makes the Right walk land on a cell without text.
    G->AddCheckBox(4, 2, false, false);
    // Caret is a position in "ab", where 0 is the start and 2 the end. DownOnly sends the press
    // without the release.
    struct Case {
        const char* Name;
        uint16_t Key;
        int Caret;
        bool Shift, DownOnly;
        int Col;
        bool Open;
    } cases[] = {
        {"Left pressed at the start, not released", gui::VK_LEFT, 0, false, true, 3, true},
        {"Left released at the start", gui::VK_LEFT, 0, false, false, 2, false},
        {"Left from inside only moves the caret", gui::VK_LEFT, 1, false, false, 3, true},
        {"Shift+Left at the start: the grid takes over", gui::VK_LEFT, 0, true, false, 3, false},
        {"Right released at the end onto a check box", gui::VK_RIGHT, 2, false, false, 4, false},
        {"Shift+Right inside extends the selection", gui::VK_RIGHT, 1, true, false, 3, true},
    };
    for (const Case& c : cases) {
        Open(3, 2);
        ASSERT_TRUE(EditorOpen()) << c.Name;
        Ed()->SetSel(c.Caret, 0);
        gui::TShiftState shift;
        if (c.Shift) shift.Include(gui::TShiftStateItem::ssShift);
        // The walk happens on the key release, so a press alone leaves column 3 with the editor
        // still open.
        gui::sim::KeyDown(c.Key, shift, Ed());
        if (!c.DownOnly) gui::sim::KeyUp(c.Key, shift, Ed());
        EXPECT_EQ(G->Col(), c.Col) << c.Name;
        EXPECT_EQ(EditorOpen(), c.Open) << c.Name;
        // With Shift at the edge the grid handles the key itself and holds the focus.
        if (c.Shift && !c.Open) { EXPECT_TRUE(G->Focused()) << c.Name; }
        G->HideEditor();
        G->EndEditing();
    }
}

TEST_F(RulesFixture, AnotherCurrentCellClosesTheOpenEditor)
{
    Open(2, 2);
    ASSERT_TRUE(EditorOpen());
    // Making another cell current writes the typed text back and ends edit mode.
    gui::sim::TypeText("typed", Ed());
    G->MoveColRow(3, 4, true, false);
    EXPECT_FALSE(EditorOpen());
    EXPECT_EQ(G->Cells(2, 2), "typed");
    EXPECT_FALSE(G->EditMode());

    // A special editor too, its value written back.
    G->OnGetEditorType = [](rtl::TObject*, int c, int, TEditorType& e) {
        if (c == 1) e = TEditorType::edComboEdit;
    };
    Open(1, 2);
    ASSERT_TRUE(G->EditCombo()->Visible());
    G->EditCombo()->SetText("picked");
    // Moving on closes the combo, stores its text in the cell, and still moves the current column.
    G->MoveColRow(3, 2, true, false);
    EXPECT_FALSE(G->EditCombo()->Visible());
    EXPECT_EQ(G->Cells(1, 2), "picked");
    EXPECT_EQ(G->Col(), 3);
}

TEST_F(RulesFixture, MergedAreaWithDirectEditOpensTheEditorOnItsBaseCell)
{
    G->SetOptions(G->Options() - gui::TGridOptions{TGridOption::goRangeSelect});
    G->SetCells(1, 2, "merged");
    // The merge is a 2 by 2 area with its base at (1,2), so (2,3) is one of the cells it covers.
    G->MergeCells(1, 2, 2, 2);
    for (bool direct : {false, true}) {
        G->MouseActions()->SetDirectEdit(direct);
        // Each round first moves outside the area and ends any edit, so the move into the area
        // starts fresh.
        G->MoveColRow(3, 5, true, false);
        G->EndEditing();
        G->MoveColRow(2, 3, true, false);  // a covered cell
        // Moving onto a covered cell makes the base cell current instead.
        EXPECT_EQ((gui::TPoint{G->Col(), G->Row()}), (gui::TPoint{1, 2})) << direct;
        // The editor opens by itself only with DirectEdit, and it then shows the base cell's text.
        EXPECT_EQ(EditorOpen(), direct);
        if (direct) { EXPECT_EQ(Ed()->EditText(), "merged"); }
        G->HideEditor();
    }
}

TEST_F(RulesFixture, FocusGoingToAnotherControlValidatesAndEndsTheEdit)
{
    // A second control on the form for the focus to move to; the form owns it.
    auto* other = new gui::TEdit(&Form);
    other->SetParent(&Form);
    other->SetBounds(0, 420, 100, 24);
    G->SetCells(2, 2, "old");
    std::vector<std::string> validated;
    int done = 0;
    std::vector<std::pair<int, int>> cellDone;
    bool accept = true;
    // Each validation records the value and accepts or refuses it according to accept.
    G->OnCellValidate = [&](rtl::TObject*, int, int, std::string& v, bool& valid) {
        validated.push_back(v);
        valid = accept;
    };
    G->OnEditingDone = [&](rtl::TObject*) { ++done; };
    G->OnEditCellDone = [&](rtl::TObject*, int c, int r) { cellDone.push_back({c, r}); };
    // With lookup history on, typed values are collected in LookupItems.
    G->SetLookupHistory(true);
    struct Case {
        bool Accept;
        const char* Cell;
    } cases[] = {{true, "typed"}, {false, "old"}};
    for (const Case& c : cases) {
        accept = c.Accept;
        validated.clear();
        done = 0;
        cellDone.clear();
        // The cell is reset each round, because the first case writes "typed".
        G->SetCells(2, 2, "old");
        G->SetFocus();
        Open(2, 2);
        ASSERT_TRUE(EditorOpen());
        ASSERT_TRUE(Ed()->Focused());
        Ed()->SelectAll();
        gui::sim::TypeText("typed", Ed());
        // The click moves the focus through the normal message path, as a user's click would.
        gui::sim::Click(other, 5, 5);  // a real focus change
        EXPECT_TRUE(other->Focused()) << c.Accept;
        EXPECT_EQ(validated, std::vector<std::string>{"typed"}) << c.Accept;
        EXPECT_EQ(G->Cells(2, 2), c.Cell) << c.Accept;
        EXPECT_FALSE(EditorOpen()) << c.Accept;
        EXPECT_FALSE(G->Editing()) << c.Accept;
        EXPECT_FALSE(G->EditMode()) << c.Accept;
        EXPECT_EQ(done, 1) << c.Accept;
        // OnEditCellDone arrives only once pending messages are processed, so it is checked after
        // ProcessMessages.
        gui::Application->ProcessMessages();
        EXPECT_EQ(cellDone, (std::vector<std::pair<int, int>>{{2, 2}})) << "after the editor is gone, " << c.Accept;
        // The history keeps the typed value even in the round where validation refuses it.
        EXPECT_GE(G->LookupItems()->IndexOf("typed"), 0) << "the lookup history keeps what was typed";
    }
    // Back to the grid (Enter) validates once, by the key, not again by the focus.
    accept = true;
    validated.clear();
    G->SetFocus();
    Open(2, 2);
    Ed()->SelectAll();
    gui::sim::TypeText("again", Ed());
    // Enter validates once by the key. The grid keeps the focus, so closing the editor does not
    // validate a second time.
    Key(gui::VK_RETURN);
    EXPECT_EQ(validated, std::vector<std::string>{"again"});
    EXPECT_EQ(G->Cells(2, 2), "again");
    EXPECT_TRUE(G->Focused());
}

// --- the inplace rich editor -------------------------------------------------

TEST_F(RulesFixture, RichEditorHandsTheArrowsBackAndClosesWhenTheGridTakesTheFocus)
{
    auto* other = new gui::TEdit(&Form);
    other->SetParent(&Form);
    other->SetBounds(0, 420, 100, 24);
    // Only column 2 gets the rich editor.
    G->OnGetEditorType = [](rtl::TObject*, int c, int, TEditorType& e) {
        if (c == 2) e = TEditorType::edRichEdit;
    };
    // The cell holds RTF, and after each Down it must still start with the RTF header.
    G->SetCells(2, 3, "{\\rtf1 rich {\\b text}}");
    TExRichEdit* re = G->InplaceRichEdit();
    // Down passes to the grid only with neither word wrap nor multiline cells; otherwise the
    // editor keeps the key and the row stays 3.
    struct Case {
        bool WordWrap, Multiline;
        int Row;  // after Down
    } cases[] = {
        {false, false, 4},  // the grid moves on
        {true, false, 3},   // Down stays in the editor
        {false, true, 3},
    };
    for (const Case& c : cases) {
        G->SetWordWrap(c.WordWrap);
        G->SetMultilinecells(c.Multiline);
        Open(2, 3);
        ASSERT_TRUE(re->Visible());
        // Perform delivers the key-down message straight to the rich editor's handler.
        re->Perform(gui::WM_KEYDOWN, gui::VK_DOWN, 0);
        EXPECT_EQ(G->Row(), c.Row) << c.WordWrap << c.Multiline;
        EXPECT_EQ(re->Visible(), c.Row == 3);
        // A still-visible editor is hidden so the next case opens it fresh.
        if (re->Visible()) G->HideInplaceEdit();
        EXPECT_EQ(G->GetCellText(2, 3).compare(0, 5, "{\\rtf"), 0);
        G->EndEditing();
    }
    // The focus going elsewhere keeps the editor; back to the grid closes it.
    Open(2, 3);
    ASSERT_TRUE(re->Visible());
    // The focus leaving for another control does not close the rich editor.
    other->SetFocus();
    EXPECT_TRUE(re->Visible());
    // The rich editor is refocused first, so the grid takes the focus from it.
    re->SetFocus();
    G->SetFocus();
    EXPECT_FALSE(re->Visible());
    EXPECT_FALSE(G->SpecialEditorOpen());
}

TEST_F(RulesFixture, RichEditorTakesTypingCaretMovesAndSelection)
{
    G->OnGetEditorType = [](rtl::TObject*, int c, int, TEditorType& e) {
        if (c == 2) e = TEditorType::edRichEdit;
    };
    G->SetWordWrap(true);
    // A 60 high row with word wrap leaves room for the second line that Enter starts.
    G->SetRowHeights(3, 60);
    G->SetCells(2, 3, "{\\rtf1 ab}");
    TExRichEdit* re = G->InplaceRichEdit();
    Open(2, 3);
    ASSERT_TRUE(re->Visible());
    // The simulated keys below name no target, so they go to whichever control has the focus.
    ASSERT_TRUE(re->Focused()) << "the keys go to the focused rich editor";
    using gui::TShiftStateItem;
    const gui::TShiftState shift{TShiftStateItem::ssShift}, ctrl{TShiftStateItem::ssCtrl};
    // Steps run in order, each building on the text and selection the previous one left. The
    // newline counts as one character: after Enter and "n" the caret is at 4, Shift+Home then
    // selects from 3 with length 1, and Ctrl+A selects all 5 characters.
    struct Step {
        const char* Name;
        std::function<void()> Do;
        const char* Plain;
        int SelStart, SelLength;
    } steps[] = {
        {"End, then typed", [] { gui::sim::KeyPress(gui::VK_END); gui::sim::TypeText("c"); }, "abc", 3, 0},
        {"Home, then typed", [] { gui::sim::KeyPress(gui::VK_HOME); gui::sim::TypeText("X"); }, "Xabc", 1, 0},
        {"Shift+Right selects", [&] { gui::sim::KeyPress(gui::VK_RIGHT, shift); gui::sim::KeyPress(gui::VK_RIGHT, shift); },
         "Xabc", 1, 2},
        {"typing replaces the selection", [] { gui::sim::TypeText("yz"); }, "Xyzc", 3, 0},
        {"Left, Backspace", [] { gui::sim::KeyPress(gui::VK_LEFT); gui::sim::KeyPress(gui::VK_BACK); }, "Xzc", 1, 0},
        {"Delete", [] { gui::sim::KeyPress(gui::VK_DELETE); }, "Xc", 1, 0},
        {"Enter starts a line", [] { gui::sim::KeyPress(gui::VK_END); gui::sim::KeyPress(gui::VK_RETURN); gui::sim::TypeText("n"); },
         "Xc\nn", 4, 0},
        {"Shift+Home on the second line", [&] { gui::sim::KeyPress(gui::VK_HOME, shift); }, "Xc\nn", 3, 1},
        {"Ctrl+B, then typed bold", [&] { gui::sim::KeyPress(gui::VK_END); gui::sim::KeyPress('B', ctrl); gui::sim::TypeText("B"); },
         "Xc\nnB", 5, 0},
        {"Ctrl+A", [&] { gui::sim::KeyPress('A', ctrl); }, "Xc\nnB", 0, 5},
        {"Ctrl+Home, Ctrl+Right", [&] {
             // Ctrl+Home goes to position 0, then Right moves one character to 1.
             gui::sim::KeyPress(gui::VK_HOME, ctrl);
             gui::sim::KeyPress(gui::VK_RIGHT);
         }, "Xc\nnB", 1, 0},
    };
    for (const Step& st : steps) {
        st.Do();
        EXPECT_EQ(re->PlainText(), st.Plain) << st.Name;
        EXPECT_EQ(re->SelStart(), st.SelStart) << st.Name;
        EXPECT_EQ(re->SelLength(), st.SelLength) << st.Name;
    }
    // A press places the caret at the character under the mouse.
    gui::sim::Click(re, 1, 3);
    EXPECT_EQ(re->SelStart(), 0);
    EXPECT_EQ(re->SelLength(), 0);

    // Back in the grid the cell holds what was typed, the last letter bold.
    G->SetFocus();
    EXPECT_FALSE(re->Visible());
    // A separate rich edit loads the stored RTF so the formatting can be checked. Position 4 is
    // the "B" typed after Ctrl+B and is bold; position 3, the "n", is not.
    gui::TRichEdit check(&Form);
    check.LoadRichText(G->Cells(2, 3));
    EXPECT_EQ(check.PlainText(), "Xc\nnB");
    check.SetSelection(4, 1);
    EXPECT_TRUE(check.SelFormat().Bold);
    check.SetSelection(3, 1);
    EXPECT_FALSE(check.SelFormat().Bold);
}

// --- slots a descendant overrides ----------------------------------------------

TEST_F(RulesFixture, DescendantAnswersTheEllipsisButtonAndTheVersion)
{
    // Every cell gets the edit-with-button editor.
    G->OnGetEditorType = [](rtl::TObject*, int, int, TEditorType& e) { e = TEditorType::edEditBtn; };
    G->SetCells(2, 2, "value");
    G->EllipsAnswer = " picked";
    Open(2, 2);
    ASSERT_TRUE(G->EditBtn()->Visible());
    // Clicking the button goes through DoEllipsClick, which appends EllipsAnswer to the editor's
    // text.
    G->EditBtn()->ButtonClick(G->EditBtn());
    EXPECT_EQ(G->EditBtn()->Text(), "value picked");

    // With Number still 0, the base version is reported.
    EXPECT_EQ(G->GetVersionString(), "4.6.1.0 Aug, 2009");
    G->Number = 0x01020304;
    EXPECT_EQ(G->Version(), "1.2.3.4");
    EXPECT_EQ(G->GetVersionString(), "1.2.3.4 Aug, 2009");
}

TEST_F(RulesFixture, DescendantValidatesWideCellsWhenTheGridLeavesThem)
{
    G->OnGetEditorType = [](rtl::TObject*, int, int, TEditorType& e) { e = TEditorType::edUniEdit; };
    // The cell holds prefixed wide text, which the wide editor opens with.
    G->SetCells(2, 3, gridbase::EncodePrefixedWideText("\xCE\xB3"));
    // The first round refuses exactly the value the editor opens with; the second round clears the
    // refusal.
    G->RefusedWide = u"\u03b3";
    for (bool refused : {true, false}) {
        if (!refused) G->RefusedWide.clear();
        G->WideAsked.clear();
        // The editor is opened on (2,3) and the grid then tries to leave for (3,3), which asks the
        // override once.
        G->MoveColRow(2, 3, true, false);
        G->ShowInplaceEdit();
        G->MoveColRow(3, 3, true, false);
        EXPECT_EQ(G->WideAsked, std::vector<std::u16string>{u"\u03b3"}) << refused;
        // A refusal keeps the current column at 2; acceptance lets it move to 3.
        EXPECT_EQ(G->Col(), refused ? 2 : 3) << "the override's answer holds, " << refused;
        G->HideInplaceEdit();
        G->EndEditing();
    }
}

} // namespace ex_grid_editing_rules_test
