// Calls that write cells, and Undo and Redo, while a changed editor is
// open on a cell: each ends the edit first (its value stored and recorded),
// so that the result matches "Enter, then the call", and closing the editor
// afterwards writes nothing over the call's result.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "grid/EditorGrid.h"
#include "grid/ExGrid.h"
#include "gridbase/BaseGrid.h"
#include "gridbase/grddd.h"
#include "gridio/GridClipboard.h"
#include "gridio/GridIOHooks.h"
#include "platform/gui/Clipbrd.h"
#include "platform/gui/Forms.h"
#include "platform/gui/InputSim.h"

namespace {

using grid::TEditorType;
using grid::TExStringGrid;

// Cells (c, r) = c*10+r, an editor of one kind opened on (2, 2) and
// changed to another value.
struct TEditedGrid : gridtest::TEditorGrid {
    gridbase::ZAdiZaviDuraRavi* History;
    explicit TEditedGrid(TEditorType t) : TEditorGrid(6)
    {
        gridio::InstallGridIOHooks();
        Type = t;
        for (int r = 0; r < 6; ++r)
            for (int c = 0; c < 6; ++c) G->SetCells(c, r, std::to_string(c * 10 + r));
        G->SetOptions(G->Options() + gui::TGridOptions{gui::TGridOption::goRangeSelect});
        History = new gridbase::ZAdiZaviDuraRavi(&Form);
        G->SetUndoRedo(History);
        Show();
    }
    ~TEditedGrid() { G->SetUndoRedo(nullptr); }
    void OpenAndChange()
    {
        // The editor opens on (2, 2), the cell that every write call and drop aims at.
        G->MoveColRow(2, 2, true, false);
        G->SetFocus();
        G->ShowInplaceEdit();
        // A combo or spin editor counts through SpecialEditorOpen and a text editor through
        // EditorMode; a failure here returns only from this helper, so the test itself carries on.
        ASSERT_TRUE(G->SpecialEditorOpen() || G->EditorMode());
        // Each kind is changed by its own input: the down key picks another list entry, the spin
        // is set to 55, and a text editor gets "55" typed.
        if (Type == TEditorType::edComboList) gui::sim::KeyDown(gui::VK_DOWN, {}, G->EditCtrl());
        else if (Type == TEditorType::edSpinEdit) G->EditSpin()->SetValue(55);
        else gui::sim::TypeText("55", G->EditCtrl());
        // Queued messages are handled so that the change has reached the editor before any write
        // call runs.
        gui::Application->ProcessMessages();
    }
    // Return stores the editor's value, as a user's Enter would, and records it in the history.
    void Store() { gui::sim::KeyDown(gui::VK_RETURN, {}, G->EditCtrl()); }
    void MoveAwayAndClose()
    {
        gui::Application->ProcessMessages();
        // Moving to (4, 4) and then hiding the editor is the step that would write a stale editor
        // value over the call's result.
        G->MoveColRow(4, 4, true, false);
        G->HideInplaceEdit();
    }
    std::string Cells() const
    {
        std::string s;
        for (int r = 0; r < G->RowCount(); ++r) {
            // Each cell is followed by "|" and each row by a line break, so a mismatch shows both
            // the cell and the row.
            for (int c = 0; c < G->ColCount(); ++c) s += G->Cells(c, r) + "|";
            s += "\n";
        }
        return s;
    }
};

// Each kind takes a different change in OpenAndChange.
const TEditorType kKinds[] = {TEditorType::edNormal, TEditorType::edComboList, TEditorType::edSpinEdit};

struct TWriteCall {
    const char* Name;
    std::function<void(TExStringGrid&)> Run;
};

// A drop of one kind on the edited cell (2, 2), through the grid's drop target.
std::function<void(TExStringGrid&)> DropOnTheEditedCell(void (*drop)(gridbase::TGRDDropTarget&, gui::TPoint))
{
    return [drop](TExStringGrid& g) {
        g.DragDropSettings()->SetOleDropTarget(true);
        // The point lies 3 pixels inside the cell's top left corner of the base grid's rectangle,
        // so the drop lands on (2, 2).
        const gui::TRect rc = g.gui::TCustomGrid::CellRect(2, 2);
        drop(*g.GridDropTarget(), {rc.Left + 3, rc.Top + 3});
    };
}

const TWriteCall kWriteCalls[] = {
    {"a text drop on the cell",
     DropOnTheEditedCell([](gridbase::TGRDDropTarget& t, gui::TPoint p) { t.DropText(p, "T\tU"); })},
    {"a rich text drop on the cell",
     DropOnTheEditedCell([](gridbase::TGRDDropTarget& t, gui::TPoint p) { t.DropRTF(p, "{\\rtf1 R}"); })},
    {"a URL drop on the cell",
     DropOnTheEditedCell([](gridbase::TGRDDropTarget& t, gui::TPoint p) { t.DropURL(p, "http://example.org/u"); })},
    {"PasteTextAtCell over the cell",
     [](TExStringGrid& g) {
         // l and f are passed by reference, and their values are never checked.
         int l = 0, f = 0;
         // The block pasted at (1, 1) is 3 by 3, so it covers (2, 2).
         gridio::TGridClipboard(g).PasteTextAtCell(1, 1, l, f, "a\tb\tc\r\nd\te\tf\r\ng\th\ti");
     }},
    {"the grid's PasteTextAtCell",
     [](TExStringGrid& g) {
         int l = 0, f = 0;
         g.PasteTextAtCell(2, 2, l, f, "x\ty");
     }},
    {"PasteSelectionFromClipboard",
     [](TExStringGrid& g) {
         gui::Clipboard()->SetAsText("P");
         // The one-cell selection is the edited cell itself.
         g.SetSelection(gui::TGridRect{2, 2, 2, 2});
         gridio::TGridClipboard(g).PasteSelectionFromClipboard();
     }},
    {"PasteClipboardAtCell",
     [](TExStringGrid& g) {
         gui::Clipboard()->SetAsText("Q");
         int l = 0, f = 0;
         gridio::TGridClipboard(g).PasteClipboardAtCell(2, 2, l, f);
     }},
    {"CutSelectionToClipboard",
     [](TExStringGrid& g) {
         g.SetSelection(gui::TGridRect{1, 1, 3, 3});
         gridio::TGridClipboard(g).CutSelectionToClipboard();
         // The cut text is written into (5, 5), so the compared cells also show what the cut put
         // on the clipboard.
         g.SetCells(5, 5, gui::Clipboard()->AsText());
     }},
    {"HilightInGrid", [](TExStringGrid& g) { g.HilightInGrid(false, false, "2"); }},
    {"MarkInCol", [](TExStringGrid& g) { g.MarkInCol(false, false, 2, "2"); }},
    {"InsertTagInRange", [](TExStringGrid& g) { g.InsertTagInRange("2", "b", false, 1, 1, 4, 5); }},
    {"ClearAllCells", [](TExStringGrid& g) { g.ClearAllCells(); }},
    {"ClearNormalCells", [](TExStringGrid& g) { g.ClearNormalCells(); }},
    {"ClearNormalRows", [](TExStringGrid& g) { g.ClearNormalRows(1, 3); }},
    {"ClearCols", [](TExStringGrid& g) { g.ClearCols(2, 1); }},
    {"ClearNormalCols", [](TExStringGrid& g) { g.ClearNormalCols(1, 2); }},
};

TEST(EditorUnderWrites, EveryCellWriterEndsTheEditFirst)
{
    for (TEditorType kind : kKinds)
        for (const TWriteCall& call : kWriteCalls) {
            SCOPED_TRACE(std::string(call.Name) + ", editor kind " + std::to_string(static_cast<int>(kind)));
            std::string want;
            {
                // In the reference run the edit is stored with Enter and closed before the call;
                // its block scope destroys it before the checked grid is built.
                TEditedGrid ref(kind);
                ref.OpenAndChange();
                ref.Store();
                ref.MoveAwayAndClose();
                call.Run(*ref.G);
                want = ref.Cells();
            }
            TEditedGrid g(kind);
            g.OpenAndChange();
            // Here the call runs while the changed editor is still open, and the resulting cells
            // must match the reference.
            call.Run(*g.G);
            g.MoveAwayAndClose();
            EXPECT_EQ(g.Cells(), want);
        }
}

// Undo with the editor open takes back the editor's change (recorded as it
// was stored); Redo brings it back, and a second Undo the change before.
TEST(EditorUnderWrites, UndoAndRedoTakeTheOpenEditsChangeAsTheLatest)
{
    for (TEditorType kind : kKinds) {
        SCOPED_TRACE(static_cast<int>(kind));
        TEditedGrid g(kind);
        // Recording 22 to "first" and then writing it gives the history one step before the
        // editor's change.
        g.History->RegisterChange(2, 2, g.G->Cells(2, 2), "first");
        g.G->SetCells(2, 2, "first");
        g.OpenAndChange();
        // The open editor's change is stored and recorded first, so this Undo takes that change
        // back and leaves "first".
        g.History->Undo();
        EXPECT_EQ(g.G->Cells(2, 2), "first");
        g.MoveAwayAndClose();
        // Closing the editor afterwards must not write the edited value back over the undone cell.
        EXPECT_EQ(g.G->Cells(2, 2), "first");
        g.History->Redo();
        const std::string edited = g.G->Cells(2, 2);
        EXPECT_NE(edited, "first");
        g.History->Undo();
        // The first Undo removes the redone edit and the second removes "first", leaving the
        // cell's original "22".
        g.History->Undo();
        EXPECT_EQ(g.G->Cells(2, 2), "22");
    }
}

} // namespace
