// Editing on a 6 x 6 grid with goEditing, driven by synthetic keys: which
// editor a cell gets, the default editor's character filter per editor
// type, the length limit, paste, lookup completion, Esc, validation before
// leaving, and password cells painted masked.
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

#include "grid/ExGrid.h"
#include "grid/ExInplaceEdit.h"
#include "platform/gui/Clipbrd.h"
#include "platform/gui/Dialogs.h"
#include "platform/gui/Forms.h"
#include "platform/gui/InputSim.h"
#include "platform/rtl/DateTime.h"

namespace ex_grid_edit_test {

using namespace grid;
using gui::TGridOption;
using gui::TShiftStateItem;

namespace {

// Cell (4, 4) reports itself as a check box and every other cell reports ctEmpty instead of the
// base grid's answer, so editor choice depends only on the fixture's OnGetEditorType handler,
// except at that one cell.
struct EditGrid : TExStringGrid {
    using TExStringGrid::TExStringGrid;
    TCellType GetCellType(int c, int r) override
    {
        return c == 4 && r == 4 ? TCellType::ctCheckBox : TCellType::ctEmpty;
    }
};

// Builds a shown form holding a 6 x 6 EditGrid with goEditing on and the grid focused; each test
// drives it through the grid's own calls and simulated keys, and reads back cells, the current
// cell and the editor's state.
struct EditFixture : testing::Test {
    gui::TForm Form{nullptr};
    EditGrid* G;
    // The OnGetEditorType handler reads this on every query, so a new value applies to the next
    // editor opened, not to one already open.
    TEditorType Type = TEditorType::edNormal;
    // Counts every message beep routed to the handler installed below; tests that check beeps
    // reset it to 0 first.
    int Beeps = 0;
    EditFixture()
    {
        Form.SetBounds(0, 0, 600, 400);
        G = new EditGrid(&Form);
        G->SetParent(&Form);
        G->SetBounds(0, 0, 500, 300);
        G->SetColCount(6);
        G->SetRowCount(6);
        G->SetOptions(G->Options() + gui::TGridOptions{TGridOption::goEditing});
        G->OnGetEditorType = [this](rtl::TObject*, int, int, TEditorType& e) { e = Type; };
        // The beep handler is set through a free function and its lambda captures this, so the
        // destructor removes it; a beep after the fixture is gone would otherwise run a lambda
        // holding a pointer to a destroyed object.
        gui::SetMessageBeepHandler([this](uint32_t) { ++Beeps; });
        Form.Show();
        G->SetFocus();
    }
    ~EditFixture() override { gui::SetMessageBeepHandler(nullptr); }
    // Opens the editor on (2, 2) holding text.
    TExInplaceEdit* Open(const std::string& text, TEditorType type = TEditorType::edNormal)
    {
        // Type is assigned before the editor opens so that the handler reports the requested kind
        // when ShowEditor asks.
        Type = type;
        G->SetCells(2, 2, text);
        G->MoveColRow(2, 2, true, false);
        G->ShowEditor();
        auto* ed = dynamic_cast<TExInplaceEdit*>(G->InplaceEditor());
        // Puts the caret at the end with nothing selected, so typed text appends: "old" plus typed
        // "new" becomes "oldnew", the value the validation test expects.
        if (ed && ed->Visible()) ed->SetSel(static_cast<int>(ed->EditText().size()), 0);
        // Yields nullptr both when the grid's editor is not a TExInplaceEdit and when no editor is
        // showing, as with edNone.
        return ed && ed->Visible() ? ed : nullptr;
    }
    // Sends to whatever editor the grid holds when called, not to a pointer kept from an earlier
    // opening.
    void Type_(const std::string& s) { gui::sim::TypeText(s, G->InplaceEditor()); }
    void Key(uint16_t vk, gui::TShiftState shift = {}) { gui::sim::KeyPress(vk, shift, G->InplaceEditor()); }
};

} // namespace

TEST_F(EditFixture, EditorChoice)
{
    // edNone opens nothing and leaves EditMode off.
    EXPECT_EQ(Open("x", TEditorType::edNone), nullptr);
    EXPECT_FALSE(G->EditMode());

    // A check-box cell opens no text editor.
    Type = TEditorType::edNormal;
    // (4, 4) is the one cell EditGrid reports as a check box.
    G->MoveColRow(4, 4, true, false);
    G->ShowEditor();
    EXPECT_FALSE(G->InplaceEditor() && G->InplaceEditor()->Visible());

    // Types without a text editor set the editing flags and show no control.
    for (TEditorType t : {TEditorType::edDataCheckBox, TEditorType::edUniEdit, TEditorType::edValidChars,
                          TEditorType::edMemoDropDown}) {
        // Moving away first means Open then reaches (2, 2) from another cell instead of
        // reselecting the current cell.
        G->MoveColRow(1, 1, true, false);
        EXPECT_EQ(Open("x", t), nullptr);
        EXPECT_TRUE(G->EditMode());
        EXPECT_TRUE(G->Editing());
        // EditControl still reports the kind the handler gave, although no editor control is
        // visible for it.
        EXPECT_EQ(G->EditControl(), t);
        G->EndEditing();
    }

    // Text kinds open the default editor.
    TExInplaceEdit* ed = Open("12", TEditorType::edNumeric);
    ASSERT_NE(ed, nullptr);
    EXPECT_TRUE(G->EditMode());
    EXPECT_EQ(G->EditControl(), TEditorType::edNumeric);
    // ClassName must match exactly, so a subclass of TExInplaceEdit would fail here.
    EXPECT_EQ(ed->ClassName(), "TExInplaceEdit");
}

TEST_F(EditFixture, MarkupIsEditedAsBareTextAndEscKeepsIt)
{
    TExInplaceEdit* ed = Open("<b>bold</b>");
    ASSERT_NE(ed, nullptr);
    // The editor shows the cell's text with its tags stripped.
    EXPECT_EQ(ed->EditText(), "bold");
    Type_("er");
    // Typing writes the bare edited text into the cell at once, so the tags are gone from the cell
    // while the edit is still open.
    EXPECT_EQ(G->Cells(2, 2), "bolder");
    // Esc puts the cell back as it was, markup and all.
    Key(gui::VK_ESCAPE);
    EXPECT_FALSE(ed->Visible());
    EXPECT_EQ(G->Cells(2, 2), "<b>bold</b>");
    EXPECT_FALSE(G->Editing());

    // With EditWithTags on, the raw markup itself is what the editor holds.
    G->SetEditWithTags(true);
    ed = Open("<b>bold</b>");
    ASSERT_NE(ed, nullptr);
    EXPECT_EQ(ed->EditText(), "<b>bold</b>");
}

TEST_F(EditFixture, CharacterFilterTable)
{
    // Traced from the rows: edNumeric turns "-12-3a" into "-123" with two beeps, one for the
    // second minus and one for the letter; a minus typed after "5" is refused because the caret is
    // not at the start; edFloat drops a second separator, a comma after a point, and a letter
    // without any beep; edMixedCase capitalises each word, so "new york" becomes "New York".
    struct Case {
        TEditorType type;
        const char* start;
        const char* typed;
        const char* result;
        // Beeps expected for the whole typed string; refused keys beep for the numeric kinds,
        // while the edFloat rows that drop characters expect none.
        int beeps;
    } cases[] = {
        {TEditorType::edNumeric, "", "-12-3a", "-123", 2},
        {TEditorType::edNumeric, "5", "-", "5", 1},
        {TEditorType::edPositiveNumeric, "", "-12", "12", 1},
        {TEditorType::edFloat, "", "-1.5.2,3", "-1.523", 0},
        {TEditorType::edFloat, "1", "-", "1", 1},
        {TEditorType::edFloat, "", "1x", "1", 0},
        {TEditorType::edUpperCase, "", "abc", "ABC", 0},
        {TEditorType::edCapital, "", "abc", "ABC", 0},
        {TEditorType::edLowerCase, "", "ABC", "abc", 0},
        {TEditorType::edMixedCase, "", "new york", "New York", 0},
        {TEditorType::edNormal, "", "a-.,1", "a-.,1", 0},
        {TEditorType::edPassword, "", "pw", "pw", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.start) + " + " + c.typed);
        Beeps = 0;
        TExInplaceEdit* ed = Open(c.start, c.type);
        ASSERT_NE(ed, nullptr);
        Type_(c.typed);
        EXPECT_EQ(ed->EditText(), c.result);
        // The filtered text reaches the cell while typing, before the editor is left.
        EXPECT_EQ(G->Cells(2, 2), c.result);
        EXPECT_EQ(Beeps, c.beeps);
        // Hiding and then ending editing resets the grid, so the next case opens a fresh editor on
        // (2, 2).
        G->HideEditor();
        G->EndEditing();
    }

    // A second separator replaces the first when that is selected.
    TExInplaceEdit* ed = Open("1.5", TEditorType::edFloat);
    ASSERT_NE(ed, nullptr);
    // Start 1 and length 1 select the "." in "1.5", so the typed point replaces it: the text stays
    // "1.5" and the caret ends at 2, just after the new separator.
    ed->SetSel(1, 1);
    Type_(".");
    EXPECT_EQ(ed->EditText(), "1.5");
    EXPECT_EQ(ed->SelStart(), 2);
}

TEST_F(EditFixture, LengthLimitCountsCharacters)
{
    // The limit counts characters: "äbcdef" keeps five characters, "äbcde", although ä may take
    // more than one byte in the string.
    G->SetMaxEditLength(5);
    TExInplaceEdit* ed = Open("");
    ASSERT_NE(ed, nullptr);
    Type_("äbcdef");
    EXPECT_EQ(ed->EditText(), "äbcde");
    // Backspace removes one whole character, leaving four, so one more character fits.
    Key(gui::VK_BACK);
    EXPECT_EQ(ed->EditText(), "äbcd");
    // "x" brings the text back to five characters, exactly at the limit.
    Type_("x");
    Key(gui::VK_RETURN);  // Enter still works
    EXPECT_EQ(G->Cells(2, 2), "äbcdx");
}

TEST_F(EditFixture, PasteTable)
{
    // Traced from the rows: a trailing line break is stripped from "12\r\n"; a paste that the
    // filter would refuse is dropped whole, so "ab" leaves "1" and "-5" or "+5" leave a
    // positive-numeric cell empty; ".5" after "1.2" would add a second separator and is dropped;
    // upper case applies to pasted text as to typed text.
    struct Case {
        TEditorType type;
        const char* start;
        const char* clip;
        bool refuse;
        const char* result;
    } cases[] = {
        {TEditorType::edNumeric, "", "12\r\n", false, "12"},
        {TEditorType::edNumeric, "1", "ab", false, "1"},
        {TEditorType::edNumeric, "", "-5", false, "-5"},
        // A positive number takes digits only, as from the keys.
        {TEditorType::edPositiveNumeric, "", "-5", false, ""},
        {TEditorType::edPositiveNumeric, "", "+5", false, ""},
        {TEditorType::edPositiveNumeric, "1", "25", false, "125"},
        {TEditorType::edFloat, "1", ".25", false, "1.25"},
        {TEditorType::edFloat, "1.2", ".5", false, "1.2"},
        {TEditorType::edUpperCase, "A", "bc", false, "ABC"},
        {TEditorType::edNormal, "a", "bc", true, "a"},
    };
    // By Ctrl+V, and by WM_PASTE (the way a middle click's paste comes).
    for (bool byMessage : {false, true})
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.start) + " + " + c.clip + (byMessage ? " by WM_PASTE" : " by Ctrl+V"));
            int events = 0;
            // Counts every paste event and checks that its sender is the inplace editor, not the
            // grid; a refusing row sets allow to false.
            G->OnClipboardPaste = [&](rtl::TObject* sender, bool& allow) {
                ++events;
                EXPECT_NE(dynamic_cast<TExInplaceEdit*>(sender), nullptr);
                if (c.refuse) allow = false;
            };
            TExInplaceEdit* ed = Open(c.start, c.type);
            ASSERT_NE(ed, nullptr);
            // The clipboard is set after the editor opens, so opening cannot consume or change it.
            gui::Clipboard()->SetAsText(c.clip);
            // Performing WM_PASTE on the editor skips the key handling, yet must yield the same
            // text and the same single event as Ctrl+V.
            if (byMessage) ed->Perform(gui::WM_PASTE, 0, 0);
            else Key('V', gui::TShiftState{TShiftStateItem::ssCtrl});
            EXPECT_EQ(ed->EditText(), c.result);
            // Exactly one event per paste, whichever route it took.
            EXPECT_EQ(events, 1);
            G->HideEditor();
            G->EndEditing();
        }

    // Copy and cut of the editor's selection, with their events.
    G->OnClipboardPaste = nullptr;
    bool allowCut = false;
    // Each cut asks this handler, and allowCut decides the answer; copy has no handler set here
    // and goes ahead.
    G->OnClipboardCut = [&](rtl::TObject*, bool& allow) { allow = allowCut; };
    TExInplaceEdit* ed = Open("hello");
    ASSERT_NE(ed, nullptr);
    // Start 0 and length 2 select "he".
    ed->SetSel(0, 2);
    Key('C', gui::TShiftState{TShiftStateItem::ssCtrl});
    EXPECT_EQ(gui::Clipboard()->AsText(), "he");
    // Start 2 and length 3 select "llo", the rest of "hello".
    ed->SetSel(2, 3);
    Key('X', gui::TShiftState{TShiftStateItem::ssCtrl});
    // The refused cut leaves the text as it was.
    EXPECT_EQ(ed->EditText(), "hello");
    allowCut = true;
    Key('X', gui::TShiftState{TShiftStateItem::ssCtrl});
    EXPECT_EQ(ed->EditText(), "he");
    EXPECT_EQ(gui::Clipboard()->AsText(), "llo");
}

TEST_F(EditFixture, LookupCompletesFromTheFirstMatchingItem)
{
    // Lookup completes against the item list given below; "Berlin" comes before "Bern" in it.
    G->SetLookup(true);
    rtl::TStringList items;
    items.Add("Berlin");
    items.Add("Bern");
    G->SetLookupItems(&items);
    TExInplaceEdit* ed = Open("");
    ASSERT_NE(ed, nullptr);
    Type_("ber");
    // "ber" matches both items; the first in the list supplies the completion "lin", while the
    // typed part keeps the case it was typed in.
    EXPECT_EQ(ed->EditText(), "berlin");
    // Start 3 and length 3 select exactly the completed "lin", so the next typed key replaces it.
    EXPECT_EQ(ed->SelStart(), 3);
    EXPECT_EQ(ed->SelLength(), 3);
    // Only the completed part shows selected: the typed part stays on the
    // editor's own background.
    {
        // Columns 2 to 7 sample the typed "ber"; the second loop counts highlight pixels across
        // the whole inner width of the editor.
        std::unique_ptr<gui::TBitmap> img = ed->GetImage();
        const TColor hl = gui::ColorToRGB(gui::clHighlight);
        int typedHl = 0, restHl = 0;
        for (int y = 2; y < img->Height() - 2; ++y) {
            for (int x = 2; x < 8; ++x) typedHl += img->Canvas()->Pixels(x, y) == hl;
            for (int x = 2; x < img->Width() - 2; ++x) restHl += img->Canvas()->Pixels(x, y) == hl;
        }
        EXPECT_EQ(typedHl, 0);
        EXPECT_GT(restHl, 20);
    }
    // Backspace removes the completed part and completes nothing itself.
    Key(gui::VK_BACK);
    EXPECT_EQ(ed->EditText(), "ber");
    // After Backspace Workmode reads false, and the text stays "ber".
    EXPECT_FALSE(ed->Workmode());
    // "n" makes "bern", the whole of the second item, and Workmode reads true again.
    Type_("n");
    EXPECT_EQ(ed->EditText(), "bern");
    EXPECT_TRUE(ed->Workmode());
}

TEST_F(EditFixture, ValidationBeforeLeavingThroughRealTyping)
{
    // Rows: a refusal keeps the editor open with the cell at "old"; a refusal whose handler
    // rewrites the value stores that value, "fixed", and still keeps the editor open; an
    // acceptance stores "oldnew" and closes the editor.
    struct Case {
        const char* name;
        bool refuse;
        const char* proposed;
        const char* cellAfter;
        bool stillEditing;
    } cases[] = {
        {"refused", true, nullptr, "old", true},
        {"refused with a change", true, "fixed", "fixed", true},
        {"accepted", false, nullptr, "oldnew", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> order;
        // Logs the value the handler is given, then may rewrite it and refuse it, according to the
        // case.
        G->OnCellValidate = [&](rtl::TObject*, int, int, std::string& value, bool& valid) {
            order.push_back("validate " + value);
            if (c.proposed) value = c.proposed;
            if (c.refuse) valid = false;
        };
        G->OnEditCellDone = [&](rtl::TObject*, int, int) { order.push_back("done"); };
        // "done" is logged by OnEditCellDone, so it can appear only after the validate entry; only
        // the first entry is checked below.
        TExInplaceEdit* ed = Open("old");
        ASSERT_NE(ed, nullptr);
        Type_("new");
        Key(gui::VK_RETURN);
        EXPECT_EQ(G->Cells(2, 2), c.cellAfter);
        EXPECT_EQ(G->InplaceEditor()->Visible(), c.stillEditing);
        ASSERT_FALSE(order.empty());
        // The handler is given the whole editor text, the old value plus the typed one, since Open
        // puts the caret at the end.
        EXPECT_EQ(order[0], "validate oldnew");
        G->HideEditor();
        G->EndEditing();
    }
}

TEST_F(EditFixture, PasswordCellsShowThePasswordChar)
{
    // Opens an editor of the given kind on (2, 2), types, captures every pixel of the editor's
    // image, then closes the editor.
    auto pixels = [&](TEditorType type, const std::string& typed) {
        TExInplaceEdit* ed = Open("", type);
        Type_(typed);
        std::unique_ptr<gui::TBitmap> img = ed->GetImage();
        std::vector<TColor> px;
        for (int y = 0; y < img->Height(); ++y)
            for (int x = 0; x < img->Width(); ++x) px.push_back(img->Canvas()->Pixels(x, y));
        G->HideEditor();
        G->EndEditing();
        return px;
    };
    // Four real asterisks in a plain editor serve as the reference, so the comparison holds only
    // when the password character paints like "*".
    const auto typedStars = pixels(TEditorType::edNormal, "****");
    const auto plain = pixels(TEditorType::edNormal, "WWWW");
    const auto masked = pixels(TEditorType::edPassword, "WWWW");
    EXPECT_EQ(G->Cells(2, 2), "WWWW");  // the cell keeps the real text
    EXPECT_NE(masked, plain);
    EXPECT_EQ(masked, typedStars);
    // OnIsPasswordCell masks a cell of any text kind.
    G->OnIsPasswordCell = [](rtl::TObject*, int, int, bool& p) { p = true; };
    // With the handler marking every cell as a password cell, a plain text editor must paint the
    // same way as edPassword.
    EXPECT_EQ(pixels(TEditorType::edNormal, "WWWW"), typedStars);
}

TEST_F(EditFixture, AdvanceOnEnterTable)
{
    // Traced from the rows: left to right, Enter at the last column goes to column 1 of the next
    // row, column 0 being fixed; from (5, 5) it wraps to (1, 1) unless AdvanceInsert appends row
    // 6; with the append refused it stays on row 5 at column 1; top to bottom mirrors this with
    // columns.
    struct Case {
        const char* name;
        TAdvanceDirection dir;
        bool insert;
        bool refuseAdd;
        gui::TPoint from, to;
        int rows, cols;
        int added;  // index OnAutoAddRow / OnAutoInsertCol reported, -1 none
    } cases[] = {
        {"along the row", TAdvanceDirection::adLeftRight, false, false, {2, 2}, {3, 2}, 6, 6, -1},
        {"row end to next row", TAdvanceDirection::adLeftRight, false, false, {5, 2}, {1, 3}, 6, 6, -1},
        {"last cell wraps", TAdvanceDirection::adLeftRight, false, false, {5, 5}, {1, 1}, 6, 6, -1},
        {"insert refused", TAdvanceDirection::adLeftRight, true, true, {5, 5}, {1, 5}, 6, 6, -1},
        {"insert a row", TAdvanceDirection::adLeftRight, true, false, {5, 5}, {1, 6}, 7, 6, 6},
        {"down the column", TAdvanceDirection::adTopBottom, false, false, {2, 2}, {2, 3}, 6, 6, -1},
        {"column end to next column", TAdvanceDirection::adTopBottom, false, false, {2, 5}, {3, 1}, 6, 6, -1},
        {"insert a column", TAdvanceDirection::adTopBottom, true, false, {5, 5}, {6, 1}, 6, 7, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Resetting both counts to 6 removes any row or column the previous case appended.
        G->SetRowCount(6);
        G->SetColCount(6);
        G->Navigation()->SetAdvanceOnEnter(true);
        G->Navigation()->SetAdvanceDirection(c.dir);
        G->Navigation()->SetAdvanceInsert(c.insert);
        // Only the "insert refused" row refuses, through OnCanAddRow.
        G->OnCanAddRow = [&](rtl::TObject*, bool& can) { can = !c.refuseAdd; };
        int added = -1;
        // Both notices write to the same variable; the direction in each row decides which of them
        // can fire.
        G->OnAutoAddRow = [&](rtl::TObject*, int r) { added = r; };
        G->OnAutoInsertCol = [&](rtl::TObject*, int col) { added = col; };
        G->MoveColRow(c.from.X, c.from.Y, true, false);
        G->ShowEditor();
        ASSERT_TRUE(G->InplaceEditor()->Visible());
        Type_("x");
        Key(gui::VK_RETURN);
        // The typed value is stored in the cell that was left, before the grid moves.
        EXPECT_EQ(G->Cells(c.from.X, c.from.Y), "x");
        EXPECT_EQ((gui::TPoint{G->Col(), G->Row()}), c.to);
        EXPECT_EQ(G->RowCount(), c.rows);
        EXPECT_EQ(G->ColCount(), c.cols);
        EXPECT_EQ(added, c.added);
        // The editor opens again where the advance arrived.
        EXPECT_TRUE(G->InplaceEditor()->Visible());
        G->HideEditor();
        G->EndEditing();
        // Clears the cell the value was typed into, so every case starts from the same contents.
        G->SetCells(c.from.X, c.from.Y, "");
    }
}

TEST_F(EditFixture, AdvanceSkipsCellsThatCannotBeEdited)
{
    G->Navigation()->SetAdvanceOnEnter(true);
    // Parameters come row first: the cell at column 3 on row 2 becomes read-only, and that is why
    // the advance from (2, 2) lands on column 4.
    G->OnCanEditCell = [](rtl::TObject*, int r, int c, bool& can) { can = !(r == 2 && c == 3); };
    std::vector<int> seen;
    // Also row first; seen stores them column first, so {2, 2, 4, 2} shows that the proposed new
    // cell already skips the read-only one.
    G->OnAutoAdvance = [&](rtl::TObject*, int oldRow, int oldCol, int& newRow, int& newCol, bool&) {
        seen = {oldCol, oldRow, newCol, newRow};
    };
    G->MoveColRow(2, 2, true, false);
    G->ShowEditor();
    // Enter advances even with nothing typed.
    Key(gui::VK_RETURN);
    EXPECT_EQ((gui::TPoint{G->Col(), G->Row()}), (gui::TPoint{4, 2}));
    EXPECT_EQ(seen, (std::vector<int>{2, 2, 4, 2}));

    // A refused value keeps the editor on its cell.
    G->OnCellValidate = [](rtl::TObject*, int, int, std::string&, bool& valid) { valid = false; };
    // The refused "y" keeps both the current cell and the open editor.
    Type_("y");
    Key(gui::VK_RETURN);
    EXPECT_EQ((gui::TPoint{G->Col(), G->Row()}), (gui::TPoint{4, 2}));
    EXPECT_TRUE(G->InplaceEditor()->Visible());

    // With no editable cell at all the advance keeps the current cell.
    G->OnCellValidate = nullptr;
    G->HideEditor();
    G->EndEditing();
    G->OnCanEditCell = [](rtl::TObject*, int, int, bool& can) { can = false; };
    // With every cell refusing edits, a direct advance from (4, 2) finds no target and the current
    // cell stays put.
    G->AdvanceToNextCell(4, 2, false, false, true, false, false);
    EXPECT_EQ((gui::TPoint{G->Col(), G->Row()}), (gui::TPoint{4, 2}));
}

TEST_F(EditFixture, WhichCellMayBecomeCurrent)
{
    // The change events run in order and may refuse.
    std::vector<std::string> fired;
    bool refuse = false;
    // Logs each row change and refuses it while refuse is true.
    G->OnRowChanging = [&](rtl::TObject*, int o, int n, bool& allow) {
        fired.push_back("row " + std::to_string(o) + ">" + std::to_string(n));
        if (refuse) allow = false;
    };
    G->OnColChanging = [&](rtl::TObject*, int o, int n, bool&) {
        fired.push_back("col " + std::to_string(o) + ">" + std::to_string(n));
    };
    // allow arrives already holding the row handler's answer, which is why the log reads "cell
    // refused" after a refused row change.
    G->OnCellChanging = [&](rtl::TObject*, int, int, int, int, bool& allow) {
        fired.push_back(allow ? "cell ok" : "cell refused");
    };
    G->MoveColRow(2, 2, true, false);
    fired.clear();
    gui::sim::KeyPress(gui::VK_DOWN, {}, G);
    EXPECT_EQ(G->Row(), 3);
    // Down changes only the row, so the column handler does not fire; the cell check comes after
    // the row check.
    EXPECT_EQ(fired, (std::vector<std::string>{"row 2>3", "cell ok"}));
    refuse = true;
    fired.clear();
    gui::sim::KeyPress(gui::VK_DOWN, {}, G);
    EXPECT_EQ(G->Row(), 3);
    // The refused row change keeps row 3, and the cell check is then given allow as false.
    EXPECT_EQ(fired, (std::vector<std::string>{"row 3>4", "cell refused"}));
    refuse = false;
    G->OnRowChanging = nullptr;
    G->OnColChanging = nullptr;
    G->OnCellChanging = nullptr;

    // A covered merged cell hands over to its base cell (with range
    // selection it may become current itself).
    G->MergeCells(3, 1, 2, 2);
    G->SetOptions(G->Options() + gui::TGridOptions{TGridOption::goRangeSelect});
    G->MoveColRow(4, 2, true, false);
    EXPECT_EQ((gui::TPoint{G->Col(), G->Row()}), (gui::TPoint{4, 2}));
    G->SetOptions(G->Options() - gui::TGridOptions{TGridOption::goRangeSelect});
    // Moving away first makes the next move a real change of cell.
    G->MoveColRow(1, 1, true, false);
    G->MoveColRow(4, 2, true, false);
    EXPECT_EQ((gui::TPoint{G->Col(), G->Row()}), (gui::TPoint{3, 1}));

    // The floating footer's row never becomes current.
    G->FloatingFooter()->SetVisible(true);
    G->MoveColRow(1, 4, true, false);
    gui::sim::KeyPress(gui::VK_DOWN, {}, G);
    EXPECT_EQ(G->Row(), 4);

    // A read-only cell opens no editor.
    G->OnCanEditCell = [](rtl::TObject*, int, int, bool& can) { can = false; };
    // Every cell now refuses editing, so showing the editor must leave it closed.
    G->ShowEditor();
    EXPECT_FALSE(G->InplaceEditor() && G->InplaceEditor()->Visible());
}

TEST_F(EditFixture, CursorWalkToTheNeighbouringEditableCell)
{
    // Row first again: only the cell at column 2 on row 2 is read-only.
    G->OnCanEditCell = [](rtl::TObject*, int r, int c, bool& can) { can = !(r == 2 && c == 2); };
    G->Navigation()->SetCursorWalkEditor(true);
    G->Navigation()->SetCursorWalkAlwaysEdit(false);
    G->SetCells(3, 2, "ab");
    G->MoveColRow(3, 2, true, false);
    G->ShowEditor();
    auto* ed = dynamic_cast<TExInplaceEdit*>(G->InplaceEditor());
    ASSERT_NE(ed, nullptr);
    // The caret is placed after "a", so the first Left stays inside the text.
    ed->SetSel(1, 0);
    Key(gui::VK_LEFT);  // inside the text: the caret moves
    EXPECT_EQ(G->Col(), 3);
    EXPECT_EQ(ed->SelStart(), 0);
    Key(gui::VK_LEFT);  // at 0: over the read-only cell 2 to cell 1
    EXPECT_EQ(G->Col(), 1);
    EXPECT_FALSE(ed->Visible());

    // With CursorWalkAlwaysEdit on, the walk keeps the editor open on the cell it reaches; the
    // same editor object is reused for column 1.
    G->Navigation()->SetCursorWalkAlwaysEdit(true);
    G->ShowEditor();
    // Caret at the end, so Right leaves the text and walks over read-only column 2 to column 3.
    ed->SetSel(static_cast<int>(ed->EditText().size()), 0);
    Key(gui::VK_RIGHT);
    EXPECT_EQ(G->Col(), 3);
    EXPECT_TRUE(ed->Visible());
}

TEST_F(EditFixture, EditingStartsByMouseAndKeys)
{
    auto open = [&] { return G->InplaceEditor() && G->InplaceEditor()->Visible(); };
    // The qualified call uses gui::TCustomGrid's CellRect and bypasses any override in the grid
    // class.
    auto centre = [&](int c, int r) {
        const gui::TRect rc = G->gui::TCustomGrid::CellRect(c, r);
        return gui::TPoint{(rc.Left + rc.Right) / 2, (rc.Top + rc.Bottom) / 2};
    };
    // DirectEdit: one click opens the editor.
    G->MouseActions()->SetDirectEdit(true);
    gui::TPoint p = centre(2, 3);
    gui::sim::Click(G, p.X, p.Y);
    EXPECT_EQ((gui::TPoint{G->Col(), G->Row()}), (gui::TPoint{2, 3}));
    EXPECT_TRUE(open());
    G->HideEditor();
    G->EndEditing();
    G->MouseActions()->SetDirectEdit(false);

    // Double-click-only editing: Enter and a double click open the editor.
    G->MouseActions()->SetEditOnDblClickOnly(true);
    // Switching EditOnDblClickOnly on takes goEditing out of the options.
    EXPECT_FALSE(G->Options().Contains(TGridOption::goEditing));
    p = centre(3, 3);
    gui::sim::Click(G, p.X, p.Y);
    EXPECT_FALSE(open());
    gui::sim::DblClick(G, p.X, p.Y);
    EXPECT_TRUE(open());
    G->HideEditor();
    G->EndEditing();
    // goEditing is already off here; F2 still opens the editor.
    G->SetOptions(G->Options() - gui::TGridOptions{TGridOption::goEditing});
    gui::sim::KeyPress(gui::VK_F2, {}, G);
    EXPECT_TRUE(open());
    G->HideEditor();
    G->EndEditing();
    G->MouseActions()->SetEditOnDblClickOnly(false);

    // Range-select editing: Enter on a read-only cell does nothing.
    G->SetOptions(G->Options() - gui::TGridOptions{TGridOption::goEditing});
    G->MouseActions()->SetRangeSelectAndEdit(true);
    // Row first: every cell of row 4 is read-only.
    G->OnCanEditCell = [](rtl::TObject*, int r, int, bool& can) { can = r != 4; };
    G->MoveColRow(2, 4, true, false);
    gui::sim::KeyPress(gui::VK_RETURN, {}, G);
    EXPECT_FALSE(open());
    G->MoveColRow(2, 2, true, false);
    gui::sim::KeyPress(gui::VK_RETURN, {}, G);
    EXPECT_TRUE(open());
}

TEST_F(EditFixture, DoubleClickOnAHeaderBorderSizesTheColumn)
{
    // Records each AutoSizeCol call instead of resizing, so the border double clicks show which
    // column each one targets.
    struct SizingGrid : EditGrid {
        using EditGrid::EditGrid;
        std::vector<int> Sized;
        void AutoSizeCol(int c) override { Sized.push_back(c); }
    };
    auto* g = new SizingGrid(&Form);
    g->SetParent(&Form);
    g->SetBounds(0, 0, 500, 300);
    g->SetColCount(6);
    g->SetRowCount(6);
    g->SetOptions(g->Options() + gui::TGridOptions{TGridOption::goColSizing});
    std::vector<int> asked, ended;
    bool allow = true;
    g->OnColumnSize = [&](rtl::TObject*, int c, bool& a) {
        asked.push_back(c);
        a = allow;
    };
    g->OnEndColumnSize = [&](rtl::TObject*, int c) { ended.push_back(c); };
    int cellDbl = 0;
    g->OnDblClickCell = [&](rtl::TObject*, int, int) { ++cellDbl; };
    const gui::TRect h2 = g->gui::TCustomGrid::CellRect(2, 0);
    gui::sim::DblClick(g, h2.Left + 2, 5);  // left border of column 2: column 1
    gui::sim::DblClick(g, h2.Right - 2, 5);  // its right border: column 2
    gui::sim::DblClick(g, (h2.Left + h2.Right) / 2, 5);  // the middle sizes nothing
    // (OnColumnSize is also asked by the sizing drag the presses start.)
    EXPECT_FALSE(asked.empty());
    EXPECT_EQ(g->Sized, (std::vector<int>{1, 2}));
    EXPECT_EQ(ended, (std::vector<int>{1, 2}));
    // Of the three double clicks, only one reaches OnDblClickCell.
    EXPECT_EQ(cellDbl, 1);
    allow = false;
    // A refusing OnColumnSize stops the auto-size, so no column is added to Sized.
    gui::sim::DblClick(g, h2.Right - 2, 5);
    EXPECT_EQ(g->Sized.size(), 2u);
}

TEST_F(EditFixture, TabLeavesTheEditorAfterValidation)
{
    G->SetOptions(G->Options() + gui::TGridOptions{TGridOption::goTabs});
    bool refuse = true;
    // Refuses until refuse is set to false.
    G->OnCellValidate = [&](rtl::TObject*, int, int, std::string&, bool& valid) { valid = !refuse; };
    TExInplaceEdit* ed = Open("a");
    ASSERT_NE(ed, nullptr);
    Type_("b");
    Key(gui::VK_TAB);
    // The refused Tab keeps the current cell and the open editor.
    EXPECT_EQ((gui::TPoint{G->Col(), G->Row()}), (gui::TPoint{2, 2}));  // refused: stays
    EXPECT_TRUE(G->InplaceEditor()->Visible());
    EXPECT_EQ(ed->SelLength(), static_cast<int>(ed->EditText().size()));  // all selected
    refuse = false;
    // The whole text was selected by the refused Tab, so "c" replaces it and the cell stores "c",
    // not "abc".
    Type_("c");
    Key(gui::VK_TAB);
    EXPECT_EQ(G->Cells(2, 2), "c");
    EXPECT_EQ((gui::TPoint{G->Col(), G->Row()}), (gui::TPoint{3, 2}));
    EXPECT_TRUE(G->InplaceEditor()->Visible());  // AdvanceAutoEdit opens it there
    Key(gui::VK_TAB, gui::TShiftState{TShiftStateItem::ssShift});
    EXPECT_EQ((gui::TPoint{G->Col(), G->Row()}), (gui::TPoint{2, 2}));
}

TEST_F(EditFixture, TypingOnTheGridStartsEditingThroughTheFilter)
{
    std::vector<std::string> changes;
    G->OnEditChange = [&](rtl::TObject*, int, int, const std::string& v) { changes.push_back(v); };
    Type = TEditorType::edNumeric;
    G->SetCells(2, 2, "7");
    G->MoveColRow(2, 2, true, false);
    // A key typed on the grid opens the numeric editor on (2, 2), filled with the cell's "7", and
    // goes through the filter.
    gui::sim::TypeText("a", G);
    EXPECT_TRUE(G->InplaceEditor() && G->InplaceEditor()->Visible());
    EXPECT_EQ(G->InplaceEditor()->EditText(), "7");  // the letter is refused
    EXPECT_EQ(Beeps, 1);
    EXPECT_TRUE(changes.empty());  // filling the editor is no change
    // The text was selected when the editor opened, so "5" replaces "7", and this is the only
    // change reported.
    gui::sim::TypeText("5", G->InplaceEditor());
    EXPECT_EQ(G->InplaceEditor()->EditText(), "5");
    EXPECT_EQ(changes, (std::vector<std::string>{"5"}));
}

TEST_F(EditFixture, KeypadDecimalKeyTypesTheLocaleSeparator)
{
    // FormatSettings is global, so the whole settings object is copied and put back once both
    // texts are read.
    const rtl::TFormatSettings saved = rtl::FormatSettings();
    rtl::FormatSettings().DecimalSeparator = ',';
    rtl::FormatSettings().ThousandSeparator = '.';
    // With ExcelStyleDecimalSeparator on, the keypad decimal key types the locale's separator, ","
    // here, so "1" becomes "1,5".
    G->SetExcelStyleDecimalSeparator(true);
    TExInplaceEdit* ed = Open("1", TEditorType::edFloat);
    ASSERT_NE(ed, nullptr);
    Key(gui::VK_DECIMAL);  // the keypad key
    Key(gui::VK_OEM_PERIOD);  // the main keyboard's "." is the thousand separator here: dropped
    Type_("5");
    const std::string text = ed->EditText();
    G->SetExcelStyleDecimalSeparator(false);
    G->HideEditor();
    G->EndEditing();
    ed = Open("1", TEditorType::edFloat);
    Key(gui::VK_DECIMAL);
    // Without the option, the keypad key adds nothing to "1".
    const std::string without = ed->EditText();
    // The global settings are restored before the checks below.
    rtl::FormatSettings() = saved;
    EXPECT_EQ(text, "1,5");
    EXPECT_EQ(without, "1");
}

TEST_F(EditFixture, SelectionResizeHandle)
{
    G->SetOptions(G->Options() - gui::TGridOptions{TGridOption::goEditing});
    G->SetSelectionRectangle(true);
    G->SetSelectionResizer(true);
    G->SetSelection({2, 2, 2, 2});
    std::vector<gui::TGridRect> seen;
    G->OnSelectionResize = [&](rtl::TObject*, const gui::TGridRect& o, const gui::TGridRect& n) {
        seen.push_back(o);
        seen.push_back(n);
    };
    int done = 0;
    G->OnSelectionResized = [&](rtl::TObject*, const gui::TGridRect&, const gui::TGridRect&) { ++done; };
    const gui::TRect c22 = G->gui::TCustomGrid::CellRect(2, 2);
    const gui::TRect c34 = G->gui::TCustomGrid::CellRect(3, 4);
    // Eight pixels in from the right edge is off the handle; two pixels in from both edges is on
    // it.
    EXPECT_FALSE(G->OnSelectionHandle(c22.Right - 8, c22.Bottom - 2));
    ASSERT_TRUE(G->OnSelectionHandle(c22.Right - 2, c22.Bottom - 2));
    gui::sim::MouseDown(G, gui::TMouseButton::mbLeft, c22.Right - 2, c22.Bottom - 2);
    // Pressing the handle leaves the selection unchanged.
    EXPECT_EQ(G->Selection(), (gui::TGridRect{2, 2, 2, 2}));
    // The drag to the middle of (3, 4) is made with the left button held.
    gui::sim::MouseMove(G, (c34.Left + c34.Right) / 2, (c34.Top + c34.Bottom) / 2,
                        gui::TShiftState{TShiftStateItem::ssLeft});
    gui::sim::MouseUp(G, gui::TMouseButton::mbLeft, (c34.Left + c34.Right) / 2, (c34.Top + c34.Bottom) / 2);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0], (gui::TGridRect{2, 2, 2, 2}));
    // One resize event carries the old and the new rectangle; the new one spans columns 2 to 3 and
    // rows 2 to 4.
    EXPECT_EQ(seen[1], (gui::TGridRect{2, 2, 3, 4}));
    EXPECT_EQ(done, 1);
}

TEST_F(EditFixture, TheGridSizesFixedColumnsAndRowsItself)
{
    // With the ordinary sizing options off, only SizeFixedCol and SizeFixedRow allow sizing.
    G->SetOptions(G->Options() - gui::TGridOptions{TGridOption::goColSizing, TGridOption::goRowSizing});
    G->MouseActions()->SetSizeFixedCol(true);
    G->MouseActions()->SetSizeFixedRow(true);
    G->SetHintShowSizing(true);
    std::vector<int> sizing;
    // Packs index and size into one number: column 0 at width 100 gives 100, and column 1 at 100
    // would give 1100.
    G->OnColumnSizing = [&](rtl::TObject*, int i, int size) { sizing.push_back(i * 1000 + size); };
    int endedCol = -1, endedRow = -1;
    G->OnEndColumnSize = [&](rtl::TObject*, int c) { endedCol = c; };
    G->OnEndRowSize = [&](rtl::TObject*, int r) { endedRow = r; };
    // The presses land one pixel right of fixed column 0's width, on its right border.
    const int border = G->ColWidths(0);
    const int y = G->RowHeights(0) + 10;  // in row 1, on fixed column 0's right border
    gui::sim::MouseMove(G, border + 1, y);
    gui::sim::MouseDown(G, gui::TMouseButton::mbLeft, border + 1, y);
    gui::sim::MouseMove(G, 100, y, gui::TShiftState{TShiftStateItem::ssLeft});
    // The sizing hint shows the new width as markup while the drag is still going on.
    EXPECT_EQ(G->LastSizingHint(), "cw=<b>100</b>");
    gui::sim::MouseUp(G, gui::TMouseButton::mbLeft, 100, y);
    EXPECT_EQ(G->ColWidths(0), 100);
    EXPECT_EQ(endedCol, 0);
    EXPECT_EQ(sizing, (std::vector<int>{100}));

    // The fixed row's bottom border, likewise.
    const int rb = G->RowHeights(0);
    gui::sim::MouseMove(G, 150, rb + 1);
    gui::sim::MouseDown(G, gui::TMouseButton::mbLeft, 150, rb + 1);
    gui::sim::MouseMove(G, 150, 40, gui::TShiftState{TShiftStateItem::ssLeft});
    gui::sim::MouseUp(G, gui::TMouseButton::mbLeft, 150, 40);
    EXPECT_EQ(G->RowHeights(0), 40);
    EXPECT_EQ(endedRow, 0);

    // Without SizeFixedCol the border is an ordinary press.
    G->MouseActions()->SetSizeFixedCol(false);
    const int w = G->ColWidths(0);
    gui::sim::MouseMove(G, w + 1, y);
    gui::sim::MouseDown(G, gui::TMouseButton::mbLeft, w + 1, y);
    gui::sim::MouseMove(G, 150, y, gui::TShiftState{TShiftStateItem::ssLeft});
    gui::sim::MouseUp(G, gui::TMouseButton::mbLeft, 150, y);
    // Without SizeFixedCol the drag sizes nothing, and the width stays as it was.
    EXPECT_EQ(G->ColWidths(0), w);
}

// An advance from the last cell that is refused (OnCellChanging,
// OnAutoAdvance), or that appends a row or column where nothing may be
// edited, leaves no appended row or column behind, however often Enter is
// pressed.
TEST_F(EditFixture, AdvanceFromTheLastCellAppendsOnlyWhatItKeeps)
{
    // Every row expects the counts to stay at 6 x 6 after three Enters at (5, 5).
    struct Case {
        const char* name;
        TAdvanceDirection dir;
        bool refuseChanging, refuseAdvance, newCellsLocked;
        int rows, cols;
    } cases[] = {
        {"cell change refused", TAdvanceDirection::adLeftRight, true, false, false, 6, 6},
        {"advance refused", TAdvanceDirection::adLeftRight, false, true, false, 6, 6},
        {"column advance refused", TAdvanceDirection::adTopBottom, false, true, false, 6, 6},
        {"new column not editable", TAdvanceDirection::adTopBottom, false, false, true, 6, 6},
        {"new row not editable", TAdvanceDirection::adLeftRight, false, false, true, 6, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        G->SetRowCount(6);
        G->SetColCount(6);
        G->OnCellChanging = nullptr;
        G->OnAutoAdvance = nullptr;
        G->OnCanEditCell = nullptr;
        G->Navigation()->SetAdvanceOnEnter(true);
        G->Navigation()->SetAdvanceInsert(true);
        G->Navigation()->SetAdvanceDirection(c.dir);
        G->MoveColRow(5, 5, true, false);
        // Every cell change is refused, so the advance cannot leave (5, 5).
        if (c.refuseChanging) G->OnCellChanging = [](rtl::TObject*, int, int, int, int, bool& allow) { allow = false; };
        if (c.refuseAdvance)
            G->OnAutoAdvance = [](rtl::TObject*, int, int, int&, int&, bool& allow) { allow = false; };
        if (c.newCellsLocked)
            G->OnCanEditCell = [](rtl::TObject*, int row, int col, bool& can) { can = col < 6 && row < 6; };
        // Three presses, so an append that is left behind each time would show up as growth.
        for (int i = 0; i < 3; ++i) {
            G->ShowEditor();
            ASSERT_TRUE(G->InplaceEditor()->Visible());
            Key(gui::VK_RETURN);
        }
        EXPECT_EQ(G->RowCount(), c.rows);
        EXPECT_EQ(G->ColCount(), c.cols);
        // The current cell stays on (5, 5), whatever the case refused.
        EXPECT_EQ((gui::TPoint{G->Col(), G->Row()}), (gui::TPoint{5, 5}));
        G->HideEditor();
        G->EndEditing();
    }
}

// The same advance stopped by a raising handler, or by a move its own
// events refuse, is a refused advance: the row or column appended for it
// goes again, and the next Enter appends as usual.
TEST_F(EditFixture, AdvanceFromTheLastCellStoppedByARaiseKeepsNoAppendedRowOrColumn)
{
    using Arm = std::function<void(TExStringGrid*)>;
    // Every raising handler below throws a std::runtime_error named after itself.
    auto raise = [](const char* what) { throw std::runtime_error(what); };
    // Each Arm installs one handler on the grid; all the handlers are cleared again after each
    // case.
    const Arm raisingAdvance = [=](TExStringGrid* g) {
        g->OnAutoAdvance = [=](rtl::TObject*, int, int, int&, int&, bool&) { raise("OnAutoAdvance"); };
    };
    const Arm raisingChanging = [=](TExStringGrid* g) {
        g->OnCellChanging = [=](rtl::TObject*, int, int, int, int, bool&) { raise("OnCellChanging"); };
    };
    const Arm raisingCanEditOfNewCells = [=](TExStringGrid* g) {
        g->OnCanEditCell = [=](rtl::TObject*, int row, int col, bool&) {
            if (row > 5 || col > 5) raise("OnCanEditCell");
        };
    };
    const Arm raisingAppendNotice = [=](TExStringGrid* g) {
        g->OnAutoAddRow = [=](rtl::TObject*, int) { raise("OnAutoAddRow"); };
        g->OnAutoInsertCol = [=](rtl::TObject*, int) { raise("OnAutoInsertCol"); };
    };
    // This handler refuses the move instead of raising.
    const Arm refusingSelect = [](TExStringGrid* g) {
        g->OnSelectCell = [](rtl::TObject*, int, int, bool& can) { can = false; };
    };
    const Arm raisingRowChanging = [=](TExStringGrid* g) {
        g->OnRowChanging = [=](rtl::TObject*, int, int, bool&) { raise("OnRowChanging"); };
    };
    const struct Case {
        const char* name;
        TAdvanceDirection dir;
        Arm arm;
    } cases[] = {
        {"OnAutoAdvance raises", TAdvanceDirection::adLeftRight, raisingAdvance},
        {"OnAutoAdvance raises, column", TAdvanceDirection::adTopBottom, raisingAdvance},
        {"OnCellChanging raises", TAdvanceDirection::adLeftRight, raisingChanging},
        {"OnCellChanging raises, column", TAdvanceDirection::adTopBottom, raisingChanging},
        {"OnCanEditCell raises for the new row", TAdvanceDirection::adLeftRight, raisingCanEditOfNewCells},
        {"OnCanEditCell raises for the new column", TAdvanceDirection::adTopBottom, raisingCanEditOfNewCells},
        {"OnAutoAddRow raises", TAdvanceDirection::adLeftRight, raisingAppendNotice},
        {"OnAutoInsertCol raises", TAdvanceDirection::adTopBottom, raisingAppendNotice},
        {"OnSelectCell refuses the move", TAdvanceDirection::adLeftRight, refusingSelect},
        {"OnRowChanging raises", TAdvanceDirection::adLeftRight, raisingRowChanging},
    };
    // The application's exception handler is swapped for one that does nothing, and the old one is
    // restored after the loop.
    auto saved = gui::Application->OnException;
    gui::Application->OnException = [](rtl::TObject*, const std::exception&) {};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        G->SetRowCount(6);
        G->SetColCount(6);
        G->Navigation()->SetAdvanceOnEnter(true);
        G->Navigation()->SetAdvanceInsert(true);
        G->Navigation()->SetAdvanceDirection(c.dir);
        G->MoveColRow(5, 5, true, false);
        c.arm(G);
        G->ShowEditor();
        ASSERT_TRUE(G->InplaceEditor()->Visible());
        Type_("x");
        // The raise may escape the key press or be handled inside it; either way the counts are
        // checked next.
        try {
            Key(gui::VK_RETURN);
        } catch (const std::runtime_error&) {
        }
        EXPECT_EQ(G->RowCount(), 6);
        EXPECT_EQ(G->ColCount(), 6);
        EXPECT_EQ((gui::TPoint{G->Col(), G->Row()}), (gui::TPoint{5, 5}));
        G->OnAutoAdvance = nullptr;
        G->OnCellChanging = nullptr;
        G->OnCanEditCell = nullptr;
        G->OnAutoAddRow = nullptr;
        G->OnAutoInsertCol = nullptr;
        G->OnSelectCell = nullptr;
        G->OnRowChanging = nullptr;
        G->HideEditor();
        G->EndEditing();
        G->ShowEditor();
        Key(gui::VK_RETURN);
        // 13 is 6 + 6 + 1: exactly one row or one column was appended by this advance.
        EXPECT_EQ(G->RowCount() + G->ColCount(), 13) << "the next advance appends one row or column";
        G->HideEditor();
        G->EndEditing();
    }
    gui::Application->OnException = saved;
}

} // namespace ex_grid_edit_test
