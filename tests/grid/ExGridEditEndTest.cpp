// The end of an edit and the steps around it, driven by keys and presses as
// a user would: every way out of the text editor reports the edit done once
// (after validation, OnEditCellDone after the editor is gone), a click
// reports the pressed cell at the press, the keys that open the editor or
// delete rows, the preview footer, the list-view header on leaving, focus
// with Navigation.AlwaysEdit, the combo's close-up, the live copy of typed
// text, the rich and masked editors' opening selection and the inline edit
// field's Enter.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "grid/ExControlEdit.h"
#include "grid/ExGrid.h"
#include "grid/ExGridEditors.h"
#include "grid/ExInplaceEdit.h"
#include "grid/ExRichEdit.h"
#include "platform/gui/Forms.h"
#include "platform/gui/InputSim.h"
#include "platform/gui/StdCtrls.h"

namespace ex_grid_edit_end_test {

using namespace grid;
using gui::TGridOption;
using gui::TShiftStateItem;

namespace {

struct EndGrid : TExStringGrid {
    using TExStringGrid::TExStringGrid;
    gui::TPoint ButtonCell{-1, -1};
    TCellType GetCellType(int c, int r) override
    {
        return gui::TPoint{c, r} == ButtonCell ? TCellType::ctButton : TExStringGrid::GetCellType(c, r);
    }
};

struct EndFixture : testing::Test {
    gui::TForm Form{nullptr};
    EndGrid* G;
    TEditorType Type = TEditorType::edNormal;
    std::vector<std::string> Log;
    EndFixture()
    {
        Form.SetBounds(0, 0, 700, 500);
        G = new EndGrid(&Form);
        G->SetParent(&Form);
        G->SetBounds(0, 0, 600, 300);
        G->SetScrollBars(gui::TScrollStyle::ssNone);
        G->SetColCount(5);
        G->SetRowCount(8);
        G->SetDefaultColWidth(110);
        G->SetDefaultRowHeight(24);
        G->SetLook(TGridLook::glStandard);
        G->SetOptions(G->Options() + gui::TGridOptions{TGridOption::goEditing});
        G->OnGetEditorType = [this](rtl::TObject*, int, int, TEditorType& e) { e = Type; };
        Form.Show();
        G->SetFocus();
    }
    TExInplaceEdit* Ed() { return dynamic_cast<TExInplaceEdit*>(G->InplaceEditor()); }
    bool EditorOpen() { return Ed() && Ed()->Visible(); }
    // The editor opened by F2 on a cell, its text selected.
    void OpenByF2(int c, int r)
    {
        G->MoveColRow(c, r, true, false);
        gui::sim::KeyPress(gui::VK_F2, {}, G);
    }
    gui::TPoint Mid(int c, int r)
    {
        const gui::TRect rc = G->gui::TCustomGrid::CellRect(c, r);
        return {(rc.Left + rc.Right) / 2, (rc.Top + rc.Bottom) / 2};
    }
    // The editor opened on (3, 3) with "Z" typed after its text.
    bool TypeZAfterCell33()
    {
        OpenByF2(3, 3);
        if (!EditorOpen()) return false;
        Ed()->SetSel(static_cast<int>(Ed()->EditText().size()), 0);
        gui::sim::TypeText("Z", Ed());
        return true;
    }
    void LogEditEvents()
    {
        G->OnCellValidate = [this](rtl::TObject*, int, int, std::string& v, bool&) { Log.push_back("validate " + v); };
        G->OnEditingDone = [this](rtl::TObject*) { Log.push_back("done"); };
        G->OnEditCellDone = [this](rtl::TObject*, int c, int r) {
            Log.push_back("cell done " + std::to_string(c) + "," + std::to_string(r));
        };
    }
};

// Every cell (hidden ones too) of a 5 x 8 grid named by its place: "cr".
void FillNumbered(TExStringGrid& g)
{
    g.UnHideColumnsAll();
    g.UnHideRowsAll();
    g.SetColCount(5);
    g.SetRowCount(8);
    for (int r = 0; r < 8; ++r)
        for (int c = 0; c < 5; ++c) g.SetCells(c, r, std::to_string(c) + std::to_string(r));
}

std::vector<std::string> AllCells(TExStringGrid& g)
{
    std::vector<std::string> all;
    for (int r = 0; r < g.AllRowCount(); ++r)
        for (int c = 0; c < g.AllColCount(); ++c) all.push_back(g.Cells(c, r));
    return all;
}

} // namespace

// Enter, Esc, Down, Tab and a click on another cell all end the edit with
// one OnEditingDone and then one OnEditCellDone for the edited cell; the
// keys that leave with the value validate it first, Esc and the click do not.
TEST_F(EndFixture, EveryWayOutOfTheTextEditorReportsTheEditDoneOnce)
{
    LogEditEvents();
    struct Case {
        const char* Name;
        uint16_t Key;  // 0: a click on cell (3, 5)
        bool Validates;
    } cases[] = {{"Enter", gui::VK_RETURN, true},
                 {"Esc", gui::VK_ESCAPE, false},
                 {"Down", gui::VK_DOWN, true},
                 {"Tab", gui::VK_TAB, true},
                 {"click", 0, false}};
    for (const Case& c : cases) {
        G->SetCells(2, 2, "old");
        G->SetFocus();
        OpenByF2(2, 2);
        ASSERT_TRUE(EditorOpen()) << c.Name;
        Ed()->SelectAll();
        gui::sim::TypeText("new", Ed());
        Log.clear();
        if (c.Key) {
            gui::sim::KeyPress(c.Key, {}, Ed());
        } else {
            const gui::TPoint p = Mid(3, 5);
            gui::sim::Click(G, p.X, p.Y);
        }
        gui::Application->ProcessMessages();
        std::vector<std::string> want;
        if (c.Validates) want.push_back("validate new");
        want.push_back("done");
        want.push_back("cell done 2,2");
        EXPECT_EQ(Log, want) << c.Name;
        EXPECT_FALSE(EditorOpen() && G->Col() == 2 && G->Row() == 2) << c.Name;
        if (EditorOpen()) G->HideEditor();
        G->EndEditing();
        gui::Application->ProcessMessages();
    }
}

// A refused value keeps the editor open: no edit is reported done.
TEST_F(EndFixture, RefusedValueReportsNothingDone)
{
    LogEditEvents();
    G->OnCellValidate = [this](rtl::TObject*, int, int, std::string& v, bool& valid) {
        Log.push_back("validate " + v);
        valid = false;
    };
    G->SetCells(2, 2, "old");
    OpenByF2(2, 2);
    Ed()->SelectAll();
    gui::sim::TypeText("bad", Ed());
    Log.clear();
    gui::sim::KeyPress(gui::VK_RETURN, {}, Ed());
    gui::Application->ProcessMessages();
    EXPECT_EQ(Log, std::vector<std::string>{"validate bad"});
    EXPECT_TRUE(EditorOpen());
}

// OnClickCell belongs to the press, with the cell pressed, before the
// release's OnMouseUp; a drag to another cell does not change it.
TEST_F(EndFixture, ClickCellComesAtThePressWithThePressedCell)
{
    G->SetOptions(G->Options() - gui::TGridOptions{TGridOption::goEditing} +
                  gui::TGridOptions{TGridOption::goRangeSelect});
    G->OnClickCell = [this](rtl::TObject*, int r, int c) {
        Log.push_back("click " + std::to_string(c) + "," + std::to_string(r));
    };
    G->OnMouseUp = [this](rtl::TObject*, gui::TMouseButton, gui::TShiftState, int, int) { Log.push_back("up"); };
    const gui::TPoint from = Mid(1, 1), to = Mid(2, 3);
    gui::sim::MouseMove(G, from.X, from.Y);
    gui::sim::MouseDown(G, gui::TMouseButton::mbLeft, from.X, from.Y);
    EXPECT_EQ(Log, std::vector<std::string>{"click 1,1"});
    gui::sim::MoveTo(G, to.X, to.Y);
    gui::sim::MouseUp(G, gui::TMouseButton::mbLeft, to.X, to.Y);
    EXPECT_EQ(Log, (std::vector<std::string>{"click 1,1", "up"}));
    EXPECT_EQ(G->Selection().Bottom, 3);
}

// Only the footer that shows the last row as a fixed row keeps it from
// becoming current; under a preview footer Down reaches it.
TEST_F(EndFixture, LastRowBecomesCurrentUnderAPreviewFooter)
{
    G->SetOptions(G->Options() - gui::TGridOptions{TGridOption::goEditing});
    for (TFooterStyle style : {TFooterStyle::fsFixedLastRow, TFooterStyle::fsColumnPreview}) {
        G->FloatingFooter()->SetFooterStyle(style);
        G->FloatingFooter()->SetVisible(true);
        G->MoveColRow(1, G->RowCount() - 2, true, false);
        gui::sim::KeyPress(gui::VK_DOWN, {}, G);
        const int want = style == TFooterStyle::fsFixedLastRow ? G->RowCount() - 2 : G->RowCount() - 1;
        EXPECT_EQ(G->Row(), want) << static_cast<int>(style);
        G->FloatingFooter()->SetVisible(false);
    }
}

// End with fixed footers scrolls the view to its end; Shift+Delete deletes
// a row when the clipboard keys are off.
TEST_F(EndFixture, EndWithFixedFootersAndShiftDelete)
{
    G->SetOptions(G->Options() - gui::TGridOptions{TGridOption::goEditing});
    G->SetRowCount(40);
    G->SetFixedFooters(1);
    G->Navigation()->SetHomeEndKey(THomeEndAction::heFirstLastRow);
    G->MoveColRow(1, 1, true, false);
    gui::sim::KeyPress(gui::VK_END, {}, G);
    EXPECT_EQ(G->Row(), 38);
    EXPECT_EQ(G->TopRow(), 40 - G->VisibleRowCount());

    G->Navigation()->SetAllowDeleteRow(true);
    G->Navigation()->SetAllowClipboardShortCuts(false);
    G->SetCells(1, 5, "gone");
    G->MoveColRow(1, 5, true, false);
    gui::sim::KeyPress(gui::VK_DELETE, gui::TShiftState{TShiftStateItem::ssShift}, G);
    EXPECT_EQ(G->RowCount(), 39);
    EXPECT_NE(G->Cells(1, 5), "gone");
}

// RangeSelectAndEdit with editing off: Enter and F2 on a read-only cell are
// reported to OnKeyDown and swallowed; on an editable cell they open the
// editor and go on, so a button cell still answers Enter.
TEST_F(EndFixture, RangeEditEnterAndF2)
{
    G->SetOptions(G->Options() - gui::TGridOptions{TGridOption::goEditing});
    G->MouseActions()->SetRangeSelectAndEdit(true);
    int keys = 0, buttons = 0;
    G->OnKeyDown = [&](rtl::TObject*, uint16_t&, gui::TShiftState) { ++keys; };
    G->OnButtonClick = [&](rtl::TObject*, int, int) { ++buttons; };
    G->OnCanEditCell = [](rtl::TObject*, int r, int c, bool& can) { can = !(c == 1 && r == 1); };
    for (uint16_t vk : {gui::VK_RETURN, gui::VK_F2}) {
        keys = 0;
        G->MoveColRow(1, 1, true, false);
        gui::sim::KeyPress(vk, {}, G);
        EXPECT_EQ(keys, 1) << vk;
        EXPECT_FALSE(EditorOpen()) << vk;
    }
    keys = 0;
    G->MoveColRow(2, 2, true, false);
    gui::sim::KeyPress(gui::VK_F2, {}, G);
    EXPECT_TRUE(EditorOpen());
    EXPECT_EQ(keys, 1);
    G->HideEditor();
    G->EndEditing();
    G->SetOptions(G->Options() - gui::TGridOptions{TGridOption::goEditing});
    G->ButtonCell = {3, 3};
    G->MoveColRow(3, 3, true, false);
    gui::sim::KeyPress(gui::VK_RETURN, {}, G);
    EXPECT_EQ(buttons, 1);
}

// The list-view look: leaving the grid repaints the hot header cell and
// keeps it recorded.
TEST_F(EndFixture, LeavingKeepsTheListViewHotCell)
{
    G->SetLook(TGridLook::glListView);
    const gui::TPoint p = Mid(2, 0);
    gui::sim::MouseMove(G, p.X, p.Y);
    ASSERT_EQ(G->HotFixedCell(), (gui::TPoint{2, 0}));
    G->Perform(gui::CM_MOUSELEAVE, 0, 0);
    EXPECT_EQ(G->HotFixedCell(), (gui::TPoint{2, 0}));
}

// Navigation.AlwaysEdit: the focus coming from another control opens the
// editor on the current cell.
TEST_F(EndFixture, AlwaysEditOpensTheEditorWhenTheGridTakesTheFocus)
{
    auto* other = new gui::TEdit(&Form);
    other->SetParent(&Form);
    other->SetBounds(0, 420, 100, 24);
    OpenByF2(2, 2);
    ASSERT_TRUE(EditorOpen());
    gui::sim::KeyPress(gui::VK_ESCAPE, {}, Ed());
    G->Navigation()->SetAlwaysEdit(true);
    gui::sim::Click(other, 5, 5);
    ASSERT_TRUE(other->Focused());
    EXPECT_FALSE(EditorOpen());
    G->SetFocus();
    EXPECT_TRUE(EditorOpen());
    EXPECT_EQ((gui::TPoint{G->Col(), G->Row()}), (gui::TPoint{2, 2}));
}

// Closing the combo's list fires OnComboCloseUp; with DirectComboClose the
// item chosen goes into the cell and the edit ends.
TEST_F(EndFixture, ComboCloseUpAndDirectComboClose)
{
    Type = TEditorType::edComboList;
    std::vector<std::pair<int, int>> closed;
    G->OnComboCloseUp = [&](rtl::TObject*, int r, int c) { closed.push_back({c, r}); };
    for (bool direct : {false, true}) {
        closed.clear();
        G->MouseActions()->SetDirectComboClose(direct);
        G->SetCells(2, 2, "alpha");
        G->EditCombo()->Items()->Clear();
        for (const char* s : {"alpha", "beta", "gamma"}) G->EditCombo()->Items()->Add(s);
        OpenByF2(2, 2);
        TGridCombo* combo = G->EditCombo();
        ASSERT_TRUE(combo->Visible());
        combo->SetDroppedDown(true);
        combo->SetItemIndex(2);
        combo->SetDroppedDown(false);
        EXPECT_EQ(closed, (std::vector<std::pair<int, int>>{{2, 2}})) << direct;
        EXPECT_EQ(combo->Visible(), !direct);
        if (direct) { EXPECT_EQ(G->Cells(2, 2), "gamma"); }
        if (combo->Visible()) gui::sim::KeyPress(gui::VK_ESCAPE, {}, combo);
        G->EndEditing();
    }
}

// What is typed goes into the cell as it is typed, in the text editor and
// (once a text editor has opened) in the spin editor; Esc puts the old text back.
TEST_F(EndFixture, EditorTextReachesTheCellWhileTyping)
{
    G->SetCells(2, 2, "old");
    OpenByF2(2, 2);
    Ed()->SelectAll();
    gui::sim::TypeText("ne", Ed());
    EXPECT_EQ(G->Cells(2, 2), "ne");
    gui::sim::TypeText("w", Ed());
    EXPECT_EQ(G->Cells(2, 2), "new");
    gui::sim::KeyPress(gui::VK_ESCAPE, {}, Ed());
    EXPECT_EQ(G->Cells(2, 2), "old");

    Type = TEditorType::edSpinEdit;
    G->SetCells(3, 3, "7");
    OpenByF2(3, 3);
    TGridSpin* spin = G->EditSpin();
    ASSERT_TRUE(spin->Visible());
    gui::sim::KeyPress(gui::VK_PRIOR, {}, spin);
    EXPECT_EQ(spin->Value(), 8);
    EXPECT_EQ(G->Cells(3, 3), "8");
    EXPECT_TRUE(spin->Visible());
}

// The rich editor opens with its text selected under EditSelectAll and its
// text laid out 2 pixels inside the cell.
TEST_F(EndFixture, RichEditorOpensSelectedInsideItsFormatRectangle)
{
    Type = TEditorType::edRichEdit;
    G->Navigation()->SetEditSelectAll(true);
    G->SetCells(2, 2, "rich text");
    OpenByF2(2, 2);
    TExRichEdit* re = G->InplaceRichEditIfAny();
    ASSERT_TRUE(re && re->Visible());
    EXPECT_EQ(re->SelStart(), 0);
    EXPECT_EQ(re->SelLength(), 9);
    gui::TRect f;
    re->Perform(gui::EM_GETRECT, 0, reinterpret_cast<gui::LPARAM>(&f));
    EXPECT_EQ(f, (gui::TRect{2, 2, re->Width() - 2, re->Height() - 2}));
    EXPECT_FALSE(re->Locked());
}

// Esc hides the editor and selects the current cell again: a cell that may
// no longer be edited switches editing off.
TEST_F(EndFixture, HidingTheEditorSelectsTheCurrentCellAgain)
{
    bool readOnly = false;
    G->OnCanEditCell = [&](rtl::TObject*, int, int, bool& can) { can = !readOnly; };
    OpenByF2(2, 2);
    ASSERT_TRUE(EditorOpen());
    readOnly = true;
    gui::sim::KeyPress(gui::VK_ESCAPE, {}, Ed());
    EXPECT_FALSE(EditorOpen());
    EXPECT_FALSE(G->Options().Contains(TGridOption::goEditing));
}

// With ImproveMaskSel a masked editor opens with its first character selected.
TEST_F(EndFixture, MaskedEditorOpensWithTheFirstCharacterSelected)
{
    G->OnGetEditMask = [](rtl::TObject*, int, int, std::string& m) { m = "(999) 999;1;_"; };
    G->Navigation()->SetImproveMaskSel(true);
    OpenByF2(2, 2);
    ASSERT_TRUE(EditorOpen());
    EXPECT_EQ(Ed()->SelStart(), 0);
    EXPECT_EQ(Ed()->SelLength(), 1);
}

// Enter in an inline edit field is first the form's: its default button
// answers it.
TEST_F(EndFixture, InlineEditFieldLeavesEnterToTheDefaultButton)
{
    auto* ok = new gui::TButton(&Form);
    ok->SetParent(&Form);
    ok->SetBounds(200, 420, 80, 24);
    ok->SetDefault(true);
    int clicks = 0;
    ok->OnClick = [&](rtl::TObject*) { ++clicks; };
    G->SetOptions(G->Options() - gui::TGridOptions{TGridOption::goEditing});
    G->SetColWidths(3, 200);
    G->SetCells(3, 3, "Site <control type=\"edit\" id=\"s\" value=\"Oslo\" width=\"80\">");
    G->MoveColRow(3, 3, true, true);
    gui::sim::KeyPress(gui::VK_F2, {}, G);
    ASSERT_TRUE(G->InlineEdit()->Visible());
    gui::sim::KeyPress(gui::VK_RETURN, {}, G->InlineEdit());
    EXPECT_EQ(clicks, 1);
}

// Typing in the editable combo reports the text to OnComboChange twice:
// with the item it matches (none here) on the real column, then with no
// item on the displayed column.
TEST_F(EndFixture, TypingInTheComboReportsTheText)
{
    Type = TEditorType::edComboEdit;
    G->EditCombo()->Items()->Clear();
    for (const char* s : {"alpha", "beta"}) G->EditCombo()->Items()->Add(s);
    std::vector<std::string> changes;
    G->OnComboChange = [&](rtl::TObject*, int c, int r, int i, const std::string& sel) {
        changes.push_back(std::to_string(c) + "," + std::to_string(r) + " " + std::to_string(i) + " " + sel);
    };
    G->SetCells(2, 2, "");
    OpenByF2(2, 2);
    ASSERT_TRUE(G->EditCombo()->Visible());
    gui::sim::TypeText("x", G->EditCombo());
    EXPECT_EQ(changes, (std::vector<std::string>{"2,2 -1 x", "2,2 -1 x"}));
}

// A grid that does not edit keeps typed letters from the form's
// accelerators (they search or do nothing, but press no button).
TEST_F(EndFixture, TypedLettersStayWithTheGrid)
{
    auto* go = new gui::TButton(&Form);
    go->SetParent(&Form);
    go->SetBounds(200, 420, 80, 24);
    go->SetCaption("&Go");
    int clicks = 0;
    go->OnClick = [&](rtl::TObject*) { ++clicks; };
    G->SetOptions(G->Options() - gui::TGridOptions{TGridOption::goEditing});
    G->SetFocus();
    gui::sim::TypeText("g", G);
    EXPECT_EQ(clicks, 0);
    gui::sim::TypeText("g", go);
    EXPECT_EQ(clicks, 1) << "the button's own accelerator still works";
}

// An editor open with a typed change when a call moves, inserts, removes or
// hides rows or columns: Enter afterwards writes the typed text into the
// cell it was typed into, or nowhere; no other cell changes.  A twin grid
// without an editor takes the same call.
TEST_F(EndFixture, AnOpenEditorNeverWritesIntoACellACallMovedUnderIt)
{
    struct Call {
        const char* Name;
        void (*Run)(TExStringGrid&);
    } calls[] = {
        {"InsertCols", [](TExStringGrid& g) { g.InsertCols(1, 1); }},
        {"RemoveCols", [](TExStringGrid& g) { g.RemoveCols(1, 1); }},
        {"MoveColumn", [](TExStringGrid& g) { g.MoveColumn(1, 4); }},
        {"SwapColumns", [](TExStringGrid& g) { g.SwapColumns(1, 3); }},
        {"HideColumn", [](TExStringGrid& g) { g.HideColumn(1); }},
        {"MergeCols", [](TExStringGrid& g) { g.MergeCols(1, 2, "+"); }},
        {"SetColCount", [](TExStringGrid& g) { g.SetColCount(2); }},
        {"InsertRows", [](TExStringGrid& g) { g.InsertRows(1, 1); }},
        {"RemoveRows", [](TExStringGrid& g) { g.RemoveRows(1, 1); }},
        {"MoveRow", [](TExStringGrid& g) { g.MoveRow(5, 1); }},
        {"SwapRows", [](TExStringGrid& g) { g.SwapRows(3, 1); }},
        {"HideRow", [](TExStringGrid& g) { g.HideRow(1); }},
    };
    TExStringGrid twin(nullptr);
    for (const Call& call : calls) {
        SCOPED_TRACE(call.Name);
        FillNumbered(*G);
        FillNumbered(twin);
        G->SetFocus();
        ASSERT_TRUE(TypeZAfterCell33());
        call.Run(*G);
        call.Run(twin);
        if (EditorOpen()) gui::sim::KeyPress(gui::VK_RETURN, {}, Ed());
        else G->HideEditor();
        gui::Application->ProcessMessages();
        std::vector<std::string> typed = AllCells(twin);
        std::replace(typed.begin(), typed.end(), std::string("33"), std::string("33Z"));
        const std::vector<std::string> got = AllCells(*G);
        EXPECT_TRUE(got == AllCells(twin) || got == typed);
        if (EditorOpen()) G->HideEditor();
        G->EndEditing();
    }
}

// An editor open with a typed change when a call rewrites cells without
// moving rows: the change is stored first and the call then works on it, as
// on a twin grid whose cell already holds the typed text.
TEST_F(EndFixture, ContentCallsStoreAnOpenEditorsChangeFirst)
{
    struct Call {
        const char* Name;
        void (*Run)(TExStringGrid&);
    } calls[] = {
        {"SwapCells", [](TExStringGrid& g) { g.SwapCells({3, 3}, {3, 5}); }},
        {"ClearRows", [](TExStringGrid& g) { g.ClearRows(3, 1); }},
        {"ClearRect", [](TExStringGrid& g) { g.ClearRect(2, 2, 3, 3); }},
        {"Replace", [](TExStringGrid& g) { g.Replace("3", "x", {}); }},
        {"AutoNumberCol", [](TExStringGrid& g) { g.AutoNumberCol(3); }},
    };
    TExStringGrid twin(nullptr);
    for (const Call& call : calls) {
        SCOPED_TRACE(call.Name);
        FillNumbered(*G);
        FillNumbered(twin);
        twin.SetCells(3, 3, "33Z");
        ASSERT_TRUE(TypeZAfterCell33());
        call.Run(*G);
        call.Run(twin);
        if (EditorOpen()) G->HideEditor();
        gui::Application->ProcessMessages();
        EXPECT_EQ(AllCells(*G), AllCells(twin));
        G->EndEditing();
    }
}

} // namespace ex_grid_edit_end_test
