// Random mouse and key input on grids of random shape and settings (seeded,
// so that a failure replays): no exception escapes to the application, the
// current cell and the selection stay inside the grid, and Esc after typing
// in a freshly opened editor leaves the cell as it was.
// GRID_INPUT_SEEDS=n runs seeds 1..n (a long run); GRID_INPUT_SEED=s only s.
#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "grid/ExGrid.h"
#include "platform/gui/Forms.h"
#include "platform/gui/InputSim.h"

using namespace grid;
using gui::TGridOption;
using gui::TMouseButton;
using gui::TShiftStateItem;

namespace {

// Owns the random generator, the form and the grid for one seed; Error collects exception messages
// passed to the application handler.
struct Driver {
    std::mt19937 Rng;
    gui::TForm Form{nullptr};
    TExStringGrid* G;
    std::string Error;
    // Shape comes first because Objects reads the fixed counts and sizes it sets. Showing,
    // focusing and a message pass make the grid ready for simulated input.
    explicit Driver(unsigned seed) : Rng(seed)
    {
        Form.SetBounds(0, 0, 700, 500);
        G = new TExStringGrid(&Form);
        G->SetParent(&Form);
        G->SetBounds(0, 0, 500, 300);
        Shape();
        Settings();
        Objects();
        Form.Show();
        G->SetFocus();
        gui::Application->ProcessMessages();
    }
    // A value in 0..n-1; n must be positive.
    int R(int n) { return static_cast<int>(Rng() % static_cast<unsigned>(n)); }
    // True about once in oneIn calls.
    bool Coin(int oneIn) { return R(oneIn) == 0; }

    void Shape()
    {
        // 3 to 8 columns and 2 to 31 rows.
        G->SetColCount(3 + R(6));
        G->SetRowCount(2 + R(30));
        if (Coin(3)) G->SetFixedCols(R(3));
        // The cap at RowCount-1 keeps at least one normal row: with 2 rows, R(3) = 2 becomes 1.
        if (Coin(3)) G->SetFixedRows(std::min(R(3), G->RowCount() - 1));
        for (int c = 0; c < G->ColCount(); ++c)
            for (int r = 0; r < G->RowCount(); ++r) G->SetCells(c, r, std::to_string(R(50)) + (R(4) ? "" : "x"));
    }
    void Settings()
    {
        TMouseActions* ma = G->MouseActions();
        TNavigation* nv = G->Navigation();
        using MouseSetter = void (TMouseActions::*)(bool);
        using NavSetter = void (TNavigation::*)(bool);
        // Each mouse action is switched on with a one-in-three chance.
        for (MouseSetter s : {&TMouseActions::SetColSelect, &TMouseActions::SetRowSelect, &TMouseActions::SetAllSelect,
                              &TMouseActions::SetDirectEdit, &TMouseActions::SetDisjunctRowSelect,
                              &TMouseActions::SetDisjunctColSelect, &TMouseActions::SetDisjunctCellSelect,
                              &TMouseActions::SetAllColumnSize, &TMouseActions::SetAllRowSize,
                              &TMouseActions::SetCaretPositioning, &TMouseActions::SetSizeFixedCol,
                              &TMouseActions::SetSizeFixedRow, &TMouseActions::SetHotmailRowSelect,
                              &TMouseActions::SetRangeSelectAndEdit, &TMouseActions::SetCheckAllCheck,
                              &TMouseActions::SetNodeAllExpandContract, &TMouseActions::SetMoveRowOnNodeClick,
                              &TMouseActions::SetRowSelectPersistent, &TMouseActions::SetSelectOnRightClick,
                              &TMouseActions::SetNoScrollOnPartialRow, &TMouseActions::SetEditOnDblClickOnly})
            (ma->*s)(Coin(3));
        for (NavSetter s : {&TNavigation::SetAllowInsertRow, &TNavigation::SetAllowDeleteRow,
                            &TNavigation::SetAdvanceOnEnter, &TNavigation::SetAdvanceInsert,
                            &TNavigation::SetAppendOnArrowDown, &TNavigation::SetAlwaysEdit,
                            &TNavigation::SetKeepHorizScroll, &TNavigation::SetMoveScrollOnly,
                            &TNavigation::SetCursorWalkEditor, &TNavigation::SetAllowClipboardShortCuts})
            (nv->*s)(Coin(3));
        gui::TGridOptions o = G->Options();
        // Each grid option is on or off at even odds.
        for (TGridOption op : {TGridOption::goEditing, TGridOption::goRangeSelect, TGridOption::goRowSelect,
                               TGridOption::goColSizing, TGridOption::goRowSizing, TGridOption::goColMoving,
                               TGridOption::goRowMoving, TGridOption::goTabs})
            o = Coin(2) ? o + gui::TGridOptions{op} : o - gui::TGridOptions{op};
        G->SetOptions(o);
        if (Coin(2)) {
            const TEditorType kinds[] = {
                TEditorType::edNormal,      TEditorType::edSpinEdit,      TEditorType::edComboEdit,
                TEditorType::edComboList,   TEditorType::edEditBtn,       TEditorType::edCheckBox,
                TEditorType::edDateEdit,    TEditorType::edTimeEdit,      TEditorType::edNumeric,
                TEditorType::edFloat,       TEditorType::edPassword,      TEditorType::edUnitEditBtn,
                TEditorType::edFloatSpinEdit, TEditorType::edDateSpinEdit, TEditorType::edRichEdit,
                TEditorType::edUniMemo,     TEditorType::edDateTimeEdit,  TEditorType::edUniComboList};
            // One editor kind per column. The lambda takes a copy, so it outlives this function.
            std::vector<TEditorType> perColumn;
            for (int c = 0; c < G->ColCount(); ++c) perColumn.push_back(kinds[R(std::size(kinds))]);
            G->OnGetEditorType = [perColumn](rtl::TObject*, int c, int, TEditorType& e) {
                // Columns outside the vector keep the editor they were given.
                if (c >= 0 && c < static_cast<int>(perColumn.size())) e = perColumn[static_cast<std::size_t>(c)];
            };
            // Gives the combo editors an item to pick.
            G->AddComboString("one");
        }
        if (Coin(3)) G->SortSettings()->SetShow(true);
        if (Coin(4)) G->FloatingFooter()->SetVisible(true);
        if (Coin(4)) G->SetEnhRowColMove(false);
    }
    void Objects()
    {
        // Read after Shape so that nodes, hidden parts and merges land outside the fixed area.
        const int fr = G->FixedRows(), fc = G->FixedCols();
        // Each guard keeps its target inside the grid. With fr = 1 and 6 rows, a node goes at row
        // 2 and the hidden row at 3.
        if (Coin(3) && G->RowCount() > fr + 3) G->AddNode(fr + 1, 2);
        if (Coin(3) && G->ColCount() > 3) G->HideColumn(G->ColCount() - 2);
        if (Coin(3) && G->RowCount() > fr + 4) G->HideRow(fr + 2);
        // The 2-by-2 merge starts at the first non-fixed cell and needs two non-fixed columns and
        // rows beyond it.
        if (Coin(3) && G->ColCount() > fc + 2 && G->RowCount() > fr + 3) G->MergeCells(fc, fr, 2, 2);
        if (Coin(3)) G->AddCheckBoxColumn(G->ColCount() - 1, false, false);
    }

    // Shift and Ctrl are each held about one time in four.
    gui::TShiftState Shift()
    {
        gui::TShiftState s;
        if (Coin(4)) s += gui::TShiftState{TShiftStateItem::ssShift};
        if (Coin(4)) s += gui::TShiftState{TShiftStateItem::ssCtrl};
        return s;
    }
    // One random action; returns a description of a broken rule, or "".
    std::string Step()
    {
        // Usually inside the grid's 500x300 bounds; one time in ten a coordinate spans -500..1499,
        // to hit points off the grid.
        const int x = Coin(10) ? R(2000) - 500 : R(500), y = Coin(10) ? R(2000) - 500 : R(300);
        const gui::TShiftState sh = Shift();
        // Thirteen outcomes: left click is twice as likely, and 11 and 12 fall to a plain move.
        switch (R(13)) {
        case 0:
        case 1:
            gui::sim::MouseMove(G, x, y, sh);
            gui::sim::MouseDown(G, TMouseButton::mbLeft, x, y, sh);
            gui::sim::MouseUp(G, TMouseButton::mbLeft, x, y, sh);
            break;
        case 2: gui::sim::DblClick(G, x, y); break;
        case 3:
            gui::sim::MouseMove(G, x, y);
            gui::sim::MouseDown(G, TMouseButton::mbRight, x, y, sh);
            gui::sim::MouseUp(G, TMouseButton::mbRight, x, y, sh);
            break;
        case 4: {
            gui::sim::MouseMove(G, x, y, sh);
            gui::sim::MouseDown(G, TMouseButton::mbLeft, x, y, sh);
            // The drag ends anywhere from 50 pixels before to well past the grid's edges.
            const int x2 = R(600) - 50, y2 = R(400) - 50;
            gui::sim::MoveTo(G, x2, y2, 4, sh);
            gui::sim::MouseUp(G, TMouseButton::mbLeft, x2, y2, sh);
            break;
        }
        // One wheel notch up or down.
        case 5: gui::sim::Wheel(G, Coin(2) ? 120 : -120, x, y, sh); break;
        case 6: {
            const uint16_t keys[] = {gui::VK_UP,  gui::VK_DOWN,   gui::VK_LEFT,   gui::VK_RIGHT, gui::VK_HOME,
                                     gui::VK_END, gui::VK_PRIOR,  gui::VK_NEXT,   gui::VK_TAB,   gui::VK_RETURN,
                                     gui::VK_F2,  gui::VK_INSERT, gui::VK_DELETE, gui::VK_SPACE, gui::VK_ESCAPE};
            gui::sim::KeyPress(keys[R(std::size(keys))], sh, G);
            break;
        }
        case 7: gui::sim::TypeText(Coin(2) ? "ab" : "7", G); break;
        case 8: gui::sim::KeyPress('A', gui::TShiftState{TShiftStateItem::ssCtrl}, G); break;
        case 9: gui::Application->ProcessMessages(); break;
        // This step returns its own finding; Check runs only when it reports nothing.
        case 10: return EscAfterTyping();
        default: gui::sim::MouseMove(G, x, y, sh); break;
        }
        return "";
    }
    std::string EscAfterTyping()
    {
        // Skipped when an editor is already open, since the cell value must be taken before a
        // fresh editor opens.
        if (G->EditorMode()) return "";
        const int c = G->Col(), r = G->Row();
        const std::string before = G->Cells(c, r);
        gui::sim::KeyPress(gui::VK_F2, {}, G);
        // F2 may not open an editor (for example without goEditing), so the result only counts
        // when it did.
        const bool opened = G->EditorMode();
        gui::sim::TypeText("9z", nullptr);
        gui::sim::KeyPress(gui::VK_ESCAPE, {}, nullptr);
        gui::Application->ProcessMessages();
        // The cell is compared only if the editor opened and the current cell did not move, so
        // that "9z" and Esc landing elsewhere cannot count as a change.
        if (opened && G->Col() == c && G->Row() == r && G->Cells(c, r) != before)
            return "Esc changed the cell from '" + before + "' to '" + G->Cells(c, r) + "'";
        return "";
    }
    std::string Check()
    {
        // An escaped exception is reported before the bounds checks.
        if (!Error.empty()) return "exception: " + Error;
        const int rc = G->RowCount(), cc = G->ColCount();
        if (G->Row() < 0 || G->Row() >= rc || G->Col() < 0 || G->Col() >= cc) return "current cell outside the grid";
        const gui::TGridRect s = G->Selection();
        // The selection must lie within 0..cc-1 and 0..rc-1.
        if (s.Left < 0 || s.Top < 0 || s.Right >= cc || s.Bottom >= rc) return "selection outside the grid";
        return "";
    }
};

// atoi returns 0 for text that is not a number, which for GRID_INPUT_SEED means no single seed.
int EnvInt(const char* name, int fallback)
{
    const char* v = std::getenv(name);
    return v ? std::atoi(v) : fallback;
}

} // namespace

TEST(InputDriver, RandomMouseAndKeysKeepTheGridWhole)
{
    const int only = EnvInt("GRID_INPUT_SEED", 0);
    // GRID_INPUT_SEED=7 runs only seed 7. Otherwise seeds 1..GRID_INPUT_SEEDS run, or 1..40 when
    // that is unset.
    const int first = only ? only : 1, last = only ? only : EnvInt("GRID_INPUT_SEEDS", 40);
    for (int seed = first; seed <= last; ++seed) {
        Driver d(static_cast<unsigned>(seed));
        // The handler captures d by reference and is cleared below before d goes out of scope.
        gui::Application->OnException = [&d](rtl::TObject*, const std::exception& e) { d.Error = e.what(); };
        // Two hundred steps per seed; the first broken rule fails the test with its seed and step,
        // and stops that seed.
        for (int step = 0; step < 200; ++step) {
            std::string broken = d.Step();
            if (broken.empty()) broken = d.Check();
            if (!broken.empty()) {
                ADD_FAILURE() << "seed " << seed << ", step " << step << ": " << broken;
                break;
            }
        }
        // A final left release and cursor reset keep a held button or drag cursor from this seed
        // out of the next one.
        gui::sim::MouseUp(d.G, TMouseButton::mbLeft, 0, 0);
        gui::Application->OnException = nullptr;
        if (gui::Screen) gui::Screen->SetCursor(gui::crDefault);
    }
}
