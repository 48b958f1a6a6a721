// A can-edit handler that frees the grid, at its 1st, 2nd, 3rd ... call, on
// every key and press that asks it: Enter and F2 in each edit mode, Space and
// a click on a check box, a radio button and a radio list, a cell button,
// a typed key, a double click, a press on a combo or date cell, Tab and
// Shift+Tab into editable cells, the advance after Enter in the editor.
// The run ends without touching the freed grid (the sanitizers see it) and
// raises nothing.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "GridDragScript.h"
#include "StoppedFixture.h"
#include "grid/ExGridSettings.h"
#include "platform/gui/InputSim.h"
#include "platform/rtl/Destruction.h"

namespace GridFreedCanEditSweepTest {

using GridDragScript::Centre;
using GridStoppedLoadTest::StoppedFixture;
using grid::TExStringGrid;
using gui::TGridOption;

struct TCanEditRun {
    const char* Name;
    // Sets the grid up; the current cell is (2, 2) and the grid has the focus
    // before the handler is armed.
    std::function<void(TExStringGrid&)> Prepare;
    std::function<void(TExStringGrid&, const rtl::TFreeWatch&)> Run;
};

void Editing(TExStringGrid& g) { g.SetOptions(g.Options() + gui::TGridOptions{TGridOption::goEditing}); }

void Click(TExStringGrid& g, const rtl::TFreeWatch& alive, int c, int r)
{
    const gui::TPoint p = Centre(g, c, r);
    gui::sim::MouseDown(&g, gui::TMouseButton::mbLeft, p.X, p.Y);
    if (!alive.Gone()) gui::sim::MouseUp(&g, gui::TMouseButton::mbLeft, p.X, p.Y);
}

// A key pressed on a control of the grid (itself, its editor) and let go
// while the grid is there.
void KeyOn(gui::TWinControl* target, const rtl::TFreeWatch& alive, uint16_t vk, gui::TShiftState shift = {})
{
    gui::sim::KeyDown(vk, shift, target);
    if (!alive.Gone()) gui::sim::KeyUp(vk, shift, target);
}

std::function<void(TExStringGrid&, const rtl::TFreeWatch&)> Key(uint16_t vk, gui::TShiftState shift = {})
{
    return [vk, shift](TExStringGrid& g, const rtl::TFreeWatch& alive) { KeyOn(&g, alive, vk, shift); };
}

std::function<void(TExStringGrid&, const rtl::TFreeWatch&)> ClickAt(int c, int r)
{
    return [c, r](TExStringGrid& g, const rtl::TFreeWatch& alive) { Click(g, alive, c, r); };
}

// A click on (2, 2) and the double click it makes.
void DoubleClick(TExStringGrid& g, const rtl::TFreeWatch& alive)
{
    Click(g, alive, 2, 2);
    if (!alive.Gone()) g.DblClick();
}

std::vector<TCanEditRun> CanEditRuns()
{
    using G = TExStringGrid;
    const auto dblClickOnly = [](G& g) {
        Editing(g);
        g.MouseActions()->SetEditOnDblClickOnly(true);
    };
    const auto rangeEdit = [](G& g) { g.MouseActions()->SetRangeSelectAndEdit(true); };
    const auto checkBox = [](G& g) {
        Editing(g);
        g.AddCheckBox(2, 2, false, false);
    };
    const auto radioButtons = [](G& g) {
        Editing(g);
        g.AddRadioButtonColumn(2);
    };
    const auto radioList = [](G& g) {
        Editing(g);
        rtl::TStringList* items = g.CreateRadio(2, 2, 0, 0);
        items->Add("one");
        items->Add("two");
    };
    const auto button = [](G& g) {
        Editing(g);
        g.AddButton(2, 2, 40, 16, "go", grid::TCellHAlign::haCenter, grid::TCellVAlign::vaCenter);
        g.OnButtonClick = [](rtl::TObject*, int, int) {};
    };
    const auto editorOf = [](gridbase::TEditorType type) {
        return [type](G& g) {
            Editing(g);
            g.OnGetEditorType = [type](rtl::TObject*, int, int, gridbase::TEditorType& e) { e = type; };
        };
    };
    const auto tabs = [](G& g) {
        Editing(g);
        g.SetOptions(g.Options() + gui::TGridOptions{TGridOption::goTabs});
    };
    const auto advance = [](G& g) {
        Editing(g);
        g.Navigation()->SetAdvanceOnEnter(true);
        g.Navigation()->SetAdvanceAutoEdit(true);
        gui::sim::KeyPress(gui::VK_F2, {}, &g);  // the editor is open when the handler is armed
    };
    return {
        {"Enter with editing on", Editing, Key(gui::VK_RETURN)},
        {"F2 with editing on", Editing, Key(gui::VK_F2)},
        {"Enter with edit on double click only", dblClickOnly, Key(gui::VK_RETURN)},
        {"F2 with edit on double click only", dblClickOnly, Key(gui::VK_F2)},
        {"Enter with range select and edit", rangeEdit, Key(gui::VK_RETURN)},
        {"F2 with range select and edit", rangeEdit, Key(gui::VK_F2)},
        {"Space on a check box", checkBox, Key(gui::VK_SPACE)},
        {"Space on a radio button", radioButtons, Key(gui::VK_SPACE)},
        {"Space on a radio list", radioList, Key(gui::VK_SPACE)},
        {"Enter on a button cell", button, Key(gui::VK_RETURN)},
        {"a typed key with editing on", Editing, Key('X')},
        {"a typed key with edit on double click only", dblClickOnly, Key('X')},
        {"a click on a check box", checkBox, ClickAt(2, 2)},
        {"a click on a radio button", radioButtons, ClickAt(2, 4)},
        {"a click on a radio list", radioList, ClickAt(2, 2)},
        {"a click on a button cell", button, ClickAt(2, 2)},
        {"a click on a combo cell", editorOf(gridbase::TEditorType::edComboList), ClickAt(3, 3)},
        {"a click on a date cell", editorOf(gridbase::TEditorType::edDateEdit), ClickAt(3, 3)},
        {"a double click with edit on double click only", dblClickOnly,
         DoubleClick},
        {"a double click with range select and edit", rangeEdit,
         DoubleClick},
        {"Tab into an editable cell", tabs, Key(gui::VK_TAB)},
        {"Shift+Tab into an editable cell", tabs, Key(gui::VK_TAB, {gui::TShiftStateItem::ssShift})},
        {"Tab at the row's end", [tabs](G& g) {
             tabs(g);
             g.SetCol(g.ColCount() - 1);
         },
         Key(gui::VK_TAB)},
        {"Enter in the editor, advancing", advance,
         [](G& g, const rtl::TFreeWatch& alive) {
             gui::TWinControl* editor = g.InplaceEditor();
             ASSERT_NE(editor, nullptr);
             KeyOn(editor, alive, gui::VK_RETURN);
         }},
    };
}

TEST_F(StoppedFixture, ACanEditHandlerFreeingTheGridAtAnyCallStopsEveryKeyAndPress)
{
    constexpr int kCallGuard = 500;  // no run here comes near it
    Form.Show();
    for (const TCanEditRun& run : CanEditRuns()) {
        SCOPED_TRACE(run.Name);
        int reached = 0;
        for (int k = 1; k <= kCallGuard; ++k) {
            TExStringGrid* g = NewGrid(6, 8);
            g->SetBounds(0, 0, 560, 300);
            g->SetCol(2);
            g->SetRow(2);
            g->SetFocus();
            run.Prepare(*g);
            const rtl::TFreeWatch alive(g);
            int calls = 0;
            g->OnCanEditCell = [&calls, g, k](rtl::TObject*, int, int, bool&) {
                if (++calls == k) delete g;
            };
            try {
                run.Run(*g, alive);
            } catch (const std::exception& e) {
                ADD_FAILURE() << "freed at call " << k << ": raised " << e.what();
            }
            if (!alive.Gone()) {
                g->OnCanEditCell = nullptr;
                delete g;
                break;  // the run asked fewer than k times: every call was driven
            }
            reached = k;
        }
        EXPECT_GT(reached, 0) << "the run never asks the can-edit handler";
        EXPECT_LT(reached, kCallGuard);
    }
}

} // namespace GridFreedCanEditSweepTest
