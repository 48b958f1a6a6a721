// Esc in every editor kind leaves the cell's text exactly as it was, also
// for texts the editor cannot read (a spin given "abc", a date picker given
// "12 kg"), and also after the value was changed in the editor.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "grid/ExEditLink.h"
#include "grid/ExGrid.h"
#include "grid/ExGridEditors.h"
#include "grid/ExRichEdit.h"
#include "platform/gui/Dialogs.h"
#include "platform/gui/Forms.h"
#include "platform/gui/InputSim.h"

#include "EditorGrid.h"

using namespace grid;
using gui::TGridOption;

namespace {

struct CancelFixture : testing::Test, gridtest::TEditorGrid {
    CancelFixture() : TEditorGrid(6) { Show(); }
    // Opens the editor of type on (2, 2) holding text: the control that has the keys.
    gui::TWinControl* Open(const std::string& text, TEditorType type)
    {
        if (G->SpecialEditorOpen() || G->EditorMode()) G->HideInplaceEdit();
        Type = type;
        G->SetCells(2, 2, text);
        G->MoveColRow(2, 2, true, false);
        G->SetFocus();
        G->ShowInplaceEdit();
        return Control(type);
    }
    // The open editor of that type (nullptr when none shows).
    gui::TWinControl* Control(TEditorType type)
    {
        gui::TWinControl* c = nullptr;
        if (type == TEditorType::edCheckBox) c = G->EditCheck();
        else if (TExStringGrid::IsTextEditorKind(type)) c = G->InplaceEditor();
        else if (type == TEditorType::edRichEdit) c = G->InplaceRichEditIfAny();
        else if (type == TEditorType::edCustom) c = Link.Ed;
        else c = G->EditCtrl();
        return c && c->Visible() ? c : nullptr;
    }
};

struct Kind {
    TEditorType type;
    const char* name;
    uint16_t change;  // a key that changes the editor's value (0: none)
};

const Kind Kinds[] = {
    {TEditorType::edNormal, "text", 0},
    {TEditorType::edSpinEdit, "spin", gui::VK_PRIOR},
    {TEditorType::edFloatSpinEdit, "float spin", gui::VK_PRIOR},
    {TEditorType::edTimeSpinEdit, "time spin", 0},
    {TEditorType::edDateSpinEdit, "date spin", 0},
    {TEditorType::edDateEdit, "date", gui::VK_UP},
    {TEditorType::edTimeEdit, "time", gui::VK_UP},
    {TEditorType::edDateTimeEdit, "date and time", gui::VK_UP},
    {TEditorType::edComboList, "list combo", gui::VK_DOWN},
    {TEditorType::edComboEdit, "edit combo", 0},
    {TEditorType::edEditBtn, "edit button", 0},
    {TEditorType::edUnitEditBtn, "unit edit", 0},
    {TEditorType::edButton, "button", 0},
    {TEditorType::edCheckBox, "check box", gui::VK_SPACE},
    {TEditorType::edRichEdit, "rich", 0},
    {TEditorType::edCustom, "custom link", 0},
};

// Texts a spin (or a date picker) cannot read as they are; the text
// editor on a multi-line text stands for the memo.
const char* const Texts[] = {"abc", "", "12 kg", "1,234.5", "(1.5)", "2.125", "-", " 7 ", "1e999", "31/02/2024",
                             "alpha", "\xE2\x82\xAC 5", "two\r\nlines", "<b>markup</b>"};

} // namespace

TEST_F(CancelFixture, EscInEveryEditorKindLeavesTheCellAsItWas)
{
    for (const Kind& k : Kinds)
        for (const char* text : Texts) {
            gui::TWinControl* c = Open(text, k.type);
            if (!c) {
                ADD_FAILURE() << k.name << " did not open on \"" << text << "\"";
                continue;
            }
            if (k.change) gui::sim::KeyDown(k.change, {}, c);
            gui::sim::KeyDown(gui::VK_ESCAPE, {}, c);
            EXPECT_EQ(G->Cells(2, 2), text) << k.name << " on \"" << text << "\"";
            EXPECT_FALSE(G->SpecialEditorOpen()) << k.name;
        }
}

// Esc through the grid's own key handling (the editor hands it on) and a
// value written while the editor was open (a check box toggles the cell).
TEST_F(CancelFixture, EscAfterTheEditorWroteTheCell)
{
    gui::TWinControl* c = Open("12 kg", TEditorType::edSpinEdit);
    ASSERT_NE(c, nullptr);
    gui::sim::KeyDown(gui::VK_PRIOR, {}, c);
    G->SetCells(2, 2, "written while open");
    gui::sim::KeyDown(gui::VK_ESCAPE, {}, c);
    EXPECT_EQ(G->Cells(2, 2), "12 kg");
}

// ------------------------------------------- opened and left without a change

namespace {

enum class Leave { Enter, Tab, ClickElsewhere, FocusLoss, Esc };

const std::pair<Leave, const char*> Leaves[] = {{Leave::Enter, "Enter"},
                                                {Leave::Tab, "Tab"},
                                                {Leave::ClickElsewhere, "click elsewhere"},
                                                {Leave::FocusLoss, "focus loss"},
                                                {Leave::Esc, "Esc"}};

// Every editor kind the grid opens on a cell, the text kinds included.
const Kind LookKinds[] = {
    {TEditorType::edNumeric, "numeric", 0},         {TEditorType::edPositiveNumeric, "positive", 0},
    {TEditorType::edFloat, "float", 0},             {TEditorType::edCapital, "capital", 0},
    {TEditorType::edMixedCase, "mixed case", 0},    {TEditorType::edPassword, "password", 0},
    {TEditorType::edLowerCase, "lower case", 0},    {TEditorType::edUpperCase, "upper case", 0},
    {TEditorType::edNumericEditBtn, "numeric button", 0}, {TEditorType::edFloatEditBtn, "float button", 0},
    {TEditorType::edDateEditUpDown, "date up-down", 0},
};

// In range, out of a spin's 0..100, negative, empty, unreadable, many
// digits, non-Latin, a unit in brackets, a date and a time, markup.
const char* const LookTexts[] = {"42",       "150",         "-5",          "",           "abc",
                                 "1.23456",  "42",          "12345678901234567890",     "\xD0\xB4\xD0\xB0\xD1\x82\xD0\xB0 5",
                                 "(1.5)",    "12 kg",       "2024-02-29",  "25:61",      "<b>markup</b>",
                                 "two\nlines", "beta",      "0.5"};

} // namespace

struct LeaveEditorFixture : CancelFixture {
    gui::TEdit* Other = nullptr;
    LeaveEditorFixture()
    {
        Other = new gui::TEdit(&Form);
        Other->SetParent(&Form);
        Other->SetBounds(630, 10, 60, 24);
    }
    void LeaveBy(Leave how, gui::TWinControl* c)
    {
        switch (how) {
        case Leave::Enter: gui::sim::KeyDown(gui::VK_RETURN, {}, c); break;
        case Leave::Tab: gui::sim::KeyDown(gui::VK_TAB, {}, c); break;
        case Leave::Esc: gui::sim::KeyDown(gui::VK_ESCAPE, {}, c); break;
        case Leave::ClickElsewhere: {
            const gui::TRect rc = G->gui::TCustomGrid::CellRect(4, 4);
            gui::sim::Click(G, rc.Left + 5, rc.Top + 5);
            break;
        }
        case Leave::FocusLoss: Other->SetFocus(); break;
        }
        gui::Application->ProcessMessages();
        if (G->SpecialEditorOpen() || G->EditorMode()) {
            G->MoveColRow(4, 4, true, false);
            G->HideInplaceEdit();
        }
    }
};

// Every editor kind x cell texts x every way of leaving, with and without a
// display hook that shows another text: the stored cell is exactly as it was.
TEST_F(LeaveEditorFixture, AnEditorOpenedAndLeftWithoutAChangeLeavesTheCell)
{
    std::vector<Kind> kinds(std::begin(Kinds), std::end(Kinds));
    kinds.insert(kinds.end(), std::begin(LookKinds), std::end(LookKinds));
    int changed = 0, cases = 0;
    for (bool hook : {false, true}) {
        if (hook)
            G->OnGetDisplText = [](rtl::TObject*, int c, int r, std::string& v) {
                if (c == 2 && r == 2) v = "[" + v + " %]";
            };
        for (const Kind& k : kinds)
            for (const char* text : LookTexts)
                for (const auto& [how, leaveName] : Leaves) {
                    // Enter types a line break in the rich editor: a change.
                    if (k.type == TEditorType::edRichEdit && how == Leave::Enter) continue;
                    gui::TWinControl* c = Open(text, k.type);
                    if (!c) {
                        ADD_FAILURE() << k.name << " did not open on \"" << text << "\"";
                        continue;
                    }
                    ++cases;
                    LeaveBy(how, c);
                    const std::string now = G->Cells(2, 2);
                    if (now != text) ++changed;
                    EXPECT_EQ(now, text) << k.name << " on \"" << text << "\" left by " << leaveName
                                         << (hook ? " with a display hook" : "");
                }
    }
    EXPECT_EQ(changed, 0) << "of " << cases << " cases";
}

// Entered by Tab from the cell on its left (the editor opens with the move,
// the Tab's character reaching it), then left: the cell is as it was (the
// mixed-case editor wrote "abc" back as "Abc").
TEST_F(LeaveEditorFixture, AnEditorEnteredByTabAndLeftLeavesTheCell)
{
    G->SetOptions(G->Options() + gui::TGridOptions{TGridOption::goTabs});
    TEditorType kind = TEditorType::edNormal;
    G->OnGetEditorType = [&kind](rtl::TObject*, int c, int, TEditorType& e) {
        e = c == 2 ? kind : TEditorType::edNormal;
    };
    std::vector<Kind> kinds(std::begin(Kinds), std::end(Kinds));
    kinds.insert(kinds.end(), std::begin(LookKinds), std::end(LookKinds));
    for (const Kind& k : kinds)
        for (const char* text : {"abc", "col4", "beta", "150", "", "(1.5)", "1.23456"})
            for (const auto& [how, leaveName] : Leaves) {
                if (k.type == TEditorType::edRichEdit && how == Leave::Enter) continue;
                kind = k.type;
                if (G->SpecialEditorOpen() || G->EditorMode()) G->HideInplaceEdit();
                G->SetCells(1, 2, "x");
                G->SetCells(2, 2, text);
                G->MoveColRow(1, 2, true, false);
                G->SetFocus();
                G->ShowInplaceEdit();
                gui::TWinControl* left = Control(TEditorType::edNormal);
                ASSERT_NE(left, nullptr);
                gui::sim::KeyDown(gui::VK_TAB, {}, left);
                gui::Application->ProcessMessages();
                if (G->Col() != 2) continue;
                gui::TWinControl* c = Control(k.type);
                LeaveBy(how, c ? c : G);
                EXPECT_EQ(G->Cells(2, 2), text) << k.name << " entered by Tab, left by " << leaveName;
                EXPECT_EQ(G->Cells(1, 2), "x") << k.name;
            }
}

// The same editors still store a value that was changed in them.
TEST_F(LeaveEditorFixture, AChangedValueIsStoredOnEnter)
{
    for (const Kind& k : Kinds) {
        if (!k.change || k.type == TEditorType::edCheckBox) continue;
        gui::TWinControl* c = Open("42", k.type);
        ASSERT_NE(c, nullptr) << k.name;
        gui::sim::KeyDown(k.change, {}, c);
        LeaveBy(Leave::Enter, c);
        EXPECT_NE(G->Cells(2, 2), "42") << k.name;
    }
}
