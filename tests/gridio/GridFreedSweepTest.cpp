// A handler that frees the grid, at any call of any event or of the notice
// slots a derived grid overrides, during every clipboard run (copies,
// cuts, pastes, fills, dropped text, the HTML copy) and Assign: the run
// stops without touching the freed grid (the sanitizers see it) and
// raises nothing.  No handler is named: each run is driven at its 1st,
// 2nd, ... handler call, whichever event or slot that is, until the run
// no longer reaches the call.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "GridEventArms.h"
#include "GridFreeAtCall.h"
#include "StoppedFixture.h"
#include "gridbase/BaseGrid.h"
#include "gridio/GridClipboard.h"

namespace GridStoppedLoadTest {

using gridio::TGridClipboard;

struct TFreedRun {
    const char* Name;
    std::function<void(TExStringGrid&)> Prepare;
    std::function<void(TExStringGrid&)> Run;
};

using A = grid::TClipboardPasteAction;

// The clipboard holds text, the paste's settings and the selection are set.
std::function<void(TExStringGrid&)> Clip(std::string text, gui::TGridRect selection, A action = A::paReplace,
                                         bool smart = false)
{
    return [=](TExStringGrid& g) {
        gui::Clipboard()->SetAsText(text);
        g.Navigation()->SetClipboardPasteAction(action);
        g.Navigation()->SetAllowSmartClipboard(smart);
        g.SetSelection(selection);
    };
}

std::vector<TFreedRun> FreedRuns(StoppedFixture& fx)
{
    using G = TExStringGrid;
    const auto none = [](G&) {};
    const auto select = [](gui::TGridRect s) { return [s](G& g) { g.SetSelection(s); }; };
    const auto withFormat = [](std::function<void(G&)> prepare) {
        return [prepare](G& g) {
            prepare(g);
            g.Navigation()->SetAllowFmtClipboard(true);
        };
    };
    // A block of the cell format from another grid on the clipboard.
    const auto copiedCells = [&fx](gui::TGridRect from, gui::TGridRect selection) {
        return [&fx, from, selection](G& g) {
            std::unique_ptr<G> src(fx.NewGrid(4, 4));
            src->AddCheckBox(1, 1, true, false);
            src->Navigation()->SetAllowFmtClipboard(true);
            src->SetSelection(from);
            src->CopySelectionToClipboard();
            g.Navigation()->SetAllowFmtClipboard(true);
            g.SetSelection(selection);
        };
    };
    const auto paste = [](G& g) { g.PasteSelectionFromClipboard(); };
    const auto assign = [&fx](bool cellsOnly) {
        return [&fx, cellsOnly](G& g) {
            std::unique_ptr<G> src(fx.NewGrid(5, 6));
            src->AddCheckBox(2, 2, false, false);
            if (cellsOnly) g.AssignCells(src.get());
            else g.Assign(src.get());
        };
    };
    const gui::TGridRect block{1, 1, 3, 3};
    return {
        {"copy", none, [](G& g) { TGridClipboard(g).CopyToClipBoard(); }},
        {"copy of the selection", select(block), [](G& g) { TGridClipboard(g).CopySelectionToClipboard(); }},
        {"copy of the selection with the cell format", withFormat(select(block)),
         [](G& g) { TGridClipboard(g).CopySelectionToClipboard(); }},
        {"copy of cells", none, [](G& g) { TGridClipboard(g).CopyCellsToClipboard({1, 1, 3, 3}); }},
        {"copy as HTML", select(block), [](G& g) { TGridClipboard(g).CopyToClipBoardAsHTML(); }},
        {"cut", none, [](G& g) { TGridClipboard(g).CutToClipboard(); }},
        {"cut of the selection with the cell format", withFormat(select(block)),
         [](G& g) { TGridClipboard(g).CutSelectionToClipboard(); }},
        {"text paste", Clip("A\tB\r\nC\tD", {2, 2, 2, 2}), paste},
        {"inserting paste", Clip("A\tB\r\nC\tD", {2, 2, 2, 2}, A::paInsert), paste},
        {"paste growing rows and columns", Clip("A\tB\tC\r\nD\tE\tF\r\nG\tH\tI", {6, 6, 6, 6}), paste},
        {"full paste", Clip("A\tB\r\nC\tD", {2, 2, 2, 2}), [](G& g) { TGridClipboard(g).PasteFromClipboard(); }},
        {"cell-format paste", copiedCells({1, 1, 2, 2}, {2, 3, 2, 3}), paste},
        {"cell-format one-cell fill", copiedCells({1, 1, 1, 1}, {2, 2, 3, 4}),
         [](G& g) {
             g.Navigation()->SetAllowSmartClipboard(true);
             g.PasteSelectionFromClipboard();
         }},
        {"one-value fill", Clip("X", {2, 2, 3, 4}, A::paReplace, true), paste},
        {"series fill", Clip("1\r\n2", {2, 2, 2, 6}, A::paReplace, true), paste},
        {"row series fill", Clip("1\t2", {2, 2, 6, 2}, A::paReplace, true), paste},
        {"pattern fill", Clip("a1\r\na2", {2, 2, 2, 6}, A::paReplace, true), paste},
        {"tile fill", Clip("a\tb\r\nc\td", {2, 2, 5, 5}, A::paReplace, true), paste},
        {"inserting fill", Clip("X", {2, 2, 3, 4}, A::paInsert, true), paste},
        {"paste of text at a cell", none,
         [](G& g) {
             int lines = 0, fields = 0;
             TGridClipboard(g).PasteTextAtCell(5, 6, lines, fields, "A\tB\tC\r\nD\tE\tF");
         }},
        {"dropped text", none,
         [](G& g) {
             int lines = 0, fields = 0;
             TGridClipboard(g).DropTextAtCell(2, 3, 2, lines, fields, "A\tB\r\nC\tD");
         }},
        {"Assign", none, assign(false)},
        {"AssignCells", none, assign(true)},
    };
}

// The grids the runs work on: check boxes (the check texts are asked as
// cells are copied and filled) and an undo history; a hidden row and
// column and a footer row.
struct TFreedGridKind {
    const char* Name;
    std::function<void(TExStringGrid&, gui::TForm&)> Make;
};

std::vector<TFreedGridKind> FreedGridKinds()
{
    const auto editable = [](TExStringGrid& g) {
        g.SetOptions(g.Options() + gui::TGridOptions{gui::TGridOption::goEditing, gui::TGridOption::goRangeSelect});
        g.Navigation()->SetAllowClipboardRowGrow(true);
        g.Navigation()->SetAllowClipboardColGrow(true);
    };
    return {
        {"check boxes and an undo history",
         [editable](TExStringGrid& g, gui::TForm& form) {
             editable(g);
             for (int r = 2; r <= 4; ++r) g.AddCheckBox(2, r, r % 2 == 0, false);
             g.AddCheckBox(3, 3, true, false);
             g.SetUndoRedo(new gridbase::ZAdiZaviDuraRavi(&form));
         }},
        {"a hidden row and column and a footer row",
         [editable](TExStringGrid& g, gui::TForm&) {
             editable(g);
             g.AddCheckBox(2, 2, true, false);
             g.SetFixedFooters(1);
             g.HideRow(4);
             g.HideColumn(4);
         }},
    };
}

TEST_F(StoppedFixture, AHandlerFreeingTheGridAtAnyCallStopsEveryClipboardRunAndAssign)
{
    constexpr int kCallGuard = 5000;  // no run here comes near it
    for (const TFreedGridKind& kind : FreedGridKinds())
        for (const TFreedRun& run : FreedRuns(*this)) {
            SCOPED_TRACE(std::string(run.Name) + " on a grid with " + kind.Name);
            int reached = 0;
            for (int k = 1; k <= kCallGuard; ++k) {
                TFreeAtCall counter;
                auto* g = NewGrid<TSlotGrid>(8, 8);
                kind.Make(*g, Form);
                run.Prepare(*g);
                counter.Grid = g;
                counter.FreeAt = k;
                g->Counter = &counter;
                for (const TArmRow& row : EveryGridEvent()) row.Arm(*g, [c = &counter] { c->Hit(); });
                try {
                    run.Run(*g);
                } catch (const std::exception& e) {
                    // Assign names the freed grid (its cell handlers' rule); every other run ends quietly.
                    if (std::string(e.what()) != "A grid was freed while its cells were assigned")
                        ADD_FAILURE() << "freed at call " << k << ": raised " << e.what();
                } catch (...) {
                    ADD_FAILURE() << "freed at call " << k << ": raised an exception of no named kind";
                }
                if (counter.Grid) {
                    // The run ended before its k-th call: every call was driven.
                    counter.Grid = nullptr;
                    delete g;
                    break;
                }
                reached = k;
            }
            EXPECT_GT(reached, 0) << "the run calls no handler";
            EXPECT_LT(reached, kCallGuard);
        }
}

} // namespace GridStoppedLoadTest
