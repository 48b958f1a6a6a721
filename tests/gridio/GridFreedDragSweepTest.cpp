// A handler that frees a grid, at any call of any event or notice slot,
// during drag and drop, a load of column states and Assign: drops of text,
// rich text, a URL, a file and a column through the drop target's entry
// points as the platform calls them, a drag started from the grid by the
// mouse inside it or to another grid, the column states text and the
// stored positions applied, and an Assign whose handlers (the target's or
// the source's) free either grid.
// The run stops without touching the freed grid (the sanitizers see it) and
// raises nothing but Assign's named error.
#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "GridDragScript.h"
#include "GridEventArms.h"
#include "GridFreeAtCall.h"
#include "StoppedFixture.h"
#include "gridbase/grddd.h"
#include "gridio/GridColumnStates.h"
#include "platform/gui/InputSim.h"
#include "platform/rtl/ScopeGuard.h"

namespace GridFreedDragSweepTest {

using GridStoppedLoadTest::EveryGridEvent;
using GridStoppedLoadTest::StoppedFixture;
using GridStoppedLoadTest::TArmRow;
using GridStoppedLoadTest::TFreeAtCall;
using GridStoppedLoadTest::TSlotGrid;
using grid::TExStringGrid;

using GridDragScript::Centre;
using GridDragScript::TScript;

gui::TDataObject TextData(const std::string& text, const std::string& rtf = "")
{
    return gridbase::TSourceDataObject(text, rtf, -1).ToDataObject();
}

gui::TDataObject UrlData(const std::string& url)
{
    gui::TDataObject d;
    d.SetText(url);
    d.SetData(gridbase::CF_URL(), {0});
    return d;
}

gui::TDataObject FileData(const std::string& file)
{
    gui::TDataObject d;
    d.SetFiles({file});
    return d;
}

gui::TDataObject ColumnData(int col) { return gridbase::TSourceDataObject("", "", col).ToDataObject(); }

// The two grids of a run: the one it works on and another (Assign's
// source); the counter frees one of them.  Both grids' handlers count.
struct TRunGrids {
    TSlotGrid* Grid;
    TSlotGrid* Other;
    const TFreeAtCall* Counter;
    const TExStringGrid* Victim;
    bool Alive(const TExStringGrid* g) const { return g != Victim || Counter->Grid; }
    bool GridAlive() const { return Alive(Grid); }
};

// A drag over the grid's cell and its drop, through the drop target's
// entry points as the platform calls them.
void PlatformDrop(const TRunGrids& r, const gui::TDataObject& data, int c, int row)
{
    const int ok = gui::DROPEFFECT_COPY | gui::DROPEFFECT_MOVE;
    const gui::TPoint pt = Centre(*r.Grid, c, row);
    gridbase::TGRDDropTarget* target = r.Grid->GridDropTarget();
    ASSERT_NE(target, nullptr);
    target->DragEnter(data, {}, pt, ok);
    if (!r.GridAlive()) return;
    target->DragOver({}, pt, ok);
    if (!r.GridAlive()) return;
    target->Drop(data, {}, pt, ok);
}

// A block dragged by the mouse from cell (c, row) to cell (toC, toRow) of the
// same grid (or of the other grid): press, a move past the drag's threshold,
// the drag loop, release.
void MouseDrag(const TRunGrids& r, int c, int row, int toC, int toRow, bool toOther = false)
{
    TSlotGrid& g = *r.Grid;
    TExStringGrid& target = toOther ? *r.Other : g;
    TScript script;
    const gui::TPoint to = target.ClientToScreen(Centre(target, toC, toRow));
    script.Steps = {{to, true}, {to, true}, {to, false}};
    g.SetOleDragInput(&script);
    const gui::TPoint p = Centre(g, c, row);
    gui::sim::MouseDown(&g, gui::TMouseButton::mbLeft, p.X, p.Y);
    if (r.GridAlive()) gui::sim::MouseMove(&g, p.X + 6, p.Y, {gui::TShiftStateItem::ssLeft});
    if (r.GridAlive()) gui::sim::MouseUp(&g, gui::TMouseButton::mbLeft, p.X + 6, p.Y);
    if (r.GridAlive()) g.SetOleDragInput(nullptr);
}

struct TDragStatesAssignRun {
    const char* Name;
    // The counter frees the other grid rather than the run's own.
    bool FreesOther;
    std::function<void(TExStringGrid&)> Prepare;
    std::function<void(const TRunGrids&)> Run;
    // The other grid, for drags between the two.
    std::function<void(TExStringGrid&)> PrepareOther = {};
};

// Moved and hidden columns, as a states text or stored positions hold them.
const char* const kStates = "8#40,41,42,43,44,45,46,47#1,0,3,2,7,4,5,6#1,1,1,0,1,1,0,1";

std::vector<TDragStatesAssignRun> DragStatesAssignRuns(StoppedFixture& fx)
{
    using G = TExStringGrid;
    const auto none = [](G&) {};
    const auto dropTarget = [](G& g) {
        grid::TDragDropSettings* dd = g.DragDropSettings();
        dd->SetOleDropTarget(true);
        dd->SetOleAcceptFiles(true);
        dd->SetOleAcceptURLs(true);
        dd->SetOleInsertRows(true);
    };
    const auto dragSource = [dropTarget](G& g) {
        dropTarget(g);
        // Not editable (a drag starts only so), yet taking dropped text.
        g.Navigation()->SetAllowClipboardAlways(true);
        g.SetOptions(g.Options() - gui::TGridOptions{gui::TGridOption::goEditing});
        g.DragDropSettings()->SetOleDropSource(true);
        g.DragDropSettings()->SetOleColumnDragDrop(true);
        // No picture of the cells follows the pointer: painting it calls the
        // paint handlers, and a paint handler freeing the grid is a paint's.
        g.DragDropSettings()->SetShowCells(false);
        g.SetSelection({1, 1, 2, 2});
    };
    const auto rowMoveSource = [dragSource](G& g) {
        dragSource(g);
        g.SetOptions(g.Options() + gui::TGridOptions{gui::TGridOption::goRowSelect});
        g.DragDropSettings()->SetOleRemoveRows(true);
        g.SetSelection({1, 2, 7, 3});
    };
    // Beside the run's grid, taking drops of text and columns.
    const auto otherGrid = [dropTarget](G& g) {
        g.SetBounds(0, 310, 560, 180);
        dropTarget(g);
        g.DragDropSettings()->SetOleColumnDragDrop(true);
    };
    const std::string ini = fx.File("positions.ini");
    const auto storedPositions = [ini](G& g) {
        g.ColumnSize()->SetLocation(grid::TColumnSizeLocation::clIniFile);
        g.ColumnSize()->SetKey(ini);
        g.ColumnSize()->SetSection("Grid");
        gridio::StringToColumnStates(g, kStates);
        gridio::SaveColPositions(g);
        gridio::StringToColumnStates(g, "8#64,64,64,64,64,64,64,64#0,1,2,3,4,5,6,7#1,1,1,1,1,1,1,1");
    };
    const auto assign = [](bool cellsOnly) {
        return [cellsOnly](const TRunGrids& r) {
            if (cellsOnly) r.Grid->AssignCells(r.Other);
            else r.Grid->Assign(r.Other);
        };
    };
    return {
        {"dropped text", false, dropTarget, [](const TRunGrids& r) { PlatformDrop(r, TextData("A\tB\r\nC\tD"), 2, 3); }},
        {"dropped text on a row selection", false,
         [dropTarget](G& g) {
             dropTarget(g);
             g.SetOptions(g.Options() + gui::TGridOptions{gui::TGridOption::goRowSelect});
         },
         [](const TRunGrids& r) { PlatformDrop(r, TextData("A\tB\r\nC\tD"), 2, 3); }},
        {"dropped rich text", false,
         [dropTarget](G& g) {
             dropTarget(g);
             gridbase::SetRTFDragDrop(true);
         },
         [](const TRunGrids& r) {
             PlatformDrop(r, TextData("A", "{\\rtf1 A}"), 2, 3);
             gridbase::SetRTFDragDrop(false);
         }},
        {"dropped URL", false, dropTarget, [](const TRunGrids& r) { PlatformDrop(r, UrlData("http://example.org/a"), 2, 3); }},
        // Without the data-exchange hooks the file is asked about as a CSV
        // and as a sheet, and not loaded (a load's handlers freeing the grid
        // are the file sweep's).
        {"dropped file", false, dropTarget,
         [&fx](const TRunGrids& r) {
             grid::SetGridIOHooks(nullptr);
             const auto hooksBack = rtl::OnScopeExit([] { gridio::InstallGridIOHooks(); });
             PlatformDrop(r, FileData(fx.File("dropped.csv.xls")), 2, 3);
         }},
        {"dropped column", false,
         [dropTarget](G& g) {
             dropTarget(g);
             g.DragDropSettings()->SetOleColumnDragDrop(true);
         },
         [](const TRunGrids& r) { PlatformDrop(r, ColumnData(1), 3, 0); }},
        {"block dragged by the mouse", false, dragSource, [](const TRunGrids& r) { MouseDrag(r, 1, 1, 3, 5); }},
        {"block moved by the mouse out of its rows", false, rowMoveSource, [](const TRunGrids& r) { MouseDrag(r, 2, 2, 2, 6); }},
        // The press takes the focus of an editable grid: its enter selects
        // the current cell, asking the can-edit handler.
        {"press on an editable grid taking the focus", false,
         [dragSource](G& g) {
             dragSource(g);
             g.SetOptions(g.Options() + gui::TGridOptions{gui::TGridOption::goEditing});
             g.Navigation()->SetAllowClipboardAlways(false);
         },
         [](const TRunGrids& r) { MouseDrag(r, 1, 1, 1, 5); }},
        {"column dragged by its header", false, dragSource, [](const TRunGrids& r) { MouseDrag(r, 1, 0, 4, 0); }},
        {"block moved to the other grid, freeing the source", false, dragSource,
         [](const TRunGrids& r) { MouseDrag(r, 1, 1, 2, 3, true); }, otherGrid},
        {"block moved to the other grid, freeing the target", true, dragSource,
         [](const TRunGrids& r) { MouseDrag(r, 1, 1, 2, 3, true); }, otherGrid},
        {"rows moved to the other grid, freeing the source", false, rowMoveSource,
         [](const TRunGrids& r) { MouseDrag(r, 2, 2, 2, 4, true); }, otherGrid},
        {"rows moved to the other grid, freeing the target", true, rowMoveSource,
         [](const TRunGrids& r) { MouseDrag(r, 2, 2, 2, 4, true); }, otherGrid},
        {"column dragged to the other grid, freeing the source", false, dragSource,
         [](const TRunGrids& r) { MouseDrag(r, 1, 0, 3, 0, true); }, otherGrid},
        {"column dragged to the other grid, freeing the target", true, dragSource,
         [](const TRunGrids& r) { MouseDrag(r, 1, 0, 3, 0, true); }, otherGrid},
        {"column states", false, none, [](const TRunGrids& r) { gridio::StringToColumnStates(*r.Grid, kStates); }},
        {"column states over moved and hidden columns", false,
         [](G& g) { gridio::StringToColumnStates(g, "8#40,41,42,43,44,45,46,47#7,6,5,4,3,2,1,0#0,1,1,1,1,1,1,1"); },
         [](const TRunGrids& r) { gridio::StringToColumnStates(*r.Grid, kStates); }},
        {"stored column positions", false, storedPositions, [](const TRunGrids& r) { gridio::LoadColPositions(*r.Grid); }},
        {"Assign freeing the target", false, none, assign(false)},
        {"Assign freeing the source", true, none, assign(false)},
        {"AssignCells freeing the target", false, none, assign(true)},
        {"AssignCells freeing the source", true, none, assign(true)},
    };
}

// Both grids: editable, check boxes (their texts are asked as cells are
// copied), an undo history, a hidden row and a footer row.
TSlotGrid* NewRunGrid(StoppedFixture& fx)
{
    auto* g = fx.NewGrid<TSlotGrid>(8, 8);
    g->SetBounds(0, 0, 560, 300);
    g->SetOptions(g->Options() + gui::TGridOptions{gui::TGridOption::goEditing, gui::TGridOption::goRangeSelect});
    for (int r = 2; r <= 4; ++r) g->AddCheckBox(3, r, r % 2 == 0, false);
    g->SetUndoRedo(new gridbase::ZAdiZaviDuraRavi(&fx.Form));
    g->SetFixedFooters(1);
    g->HideRow(6);
    return g;
}

TEST_F(StoppedFixture, AHandlerFreeingAGridAtAnyCallStopsEveryDragDropColumnStatesAndAssignRun)
{
    constexpr int kCallGuard = 5000;  // no run here comes near it
    Form.Show();
    for (const TDragStatesAssignRun& run : DragStatesAssignRuns(*this)) {
        SCOPED_TRACE(run.Name);
        int reached = 0;
        for (int k = 1; k <= kCallGuard; ++k) {
            TFreeAtCall counter;
            TSlotGrid* g = NewRunGrid(*this);
            TSlotGrid* other = NewRunGrid(*this);
            run.Prepare(*g);
            if (run.PrepareOther) run.PrepareOther(*other);
            const std::string before = State(*g);
            const TRunGrids grids{g, other, &counter, run.FreesOther ? other : g};
            counter.Grid = run.FreesOther ? other : g;
            counter.FreeAt = k;
            for (TSlotGrid* armed : {g, other}) {
                armed->Counter = &counter;
                for (const TArmRow& row : EveryGridEvent()) row.Arm(*armed, [c = &counter] { c->Hit(); });
            }
            try {
                run.Run(grids);
            } catch (const std::exception& e) {
                // Assign names the freed grid (its cell handlers' rule); every other run ends quietly.
                if (std::string(e.what()) != "A grid was freed while its cells were assigned")
                    ADD_FAILURE() << "freed at call " << k << ": raised " << e.what();
                // The grid assigned to, its source freed, is given back as it was.
                if (grids.Alive(g)) {
                    counter.FreeAt = 0;
                    EXPECT_EQ(State(*g), before) << "freed at call " << k;
                }
            } catch (...) {
                ADD_FAILURE() << "freed at call " << k << ": raised an exception of no named kind";
            }
            const bool endedFirst = counter.Grid != nullptr;
            counter.Grid = nullptr;
            for (TSlotGrid* left : {g, other})
                if (endedFirst || left != grids.Victim) delete left;
            if (endedFirst) break;  // the run ended before its k-th call: every call was driven
            reached = k;
        }
        EXPECT_GT(reached, 0) << "the run calls no handler";
        EXPECT_LT(reached, kCallGuard);
    }
}

} // namespace GridFreedDragSweepTest
