// Undo and Redo of the operations the history keeps as steps, with a grid
// handler raising or freeing the grid at its 1st, 2nd, ... call: no use of
// a freed grid, and after a raise the grid is as before the Undo/Redo with
// the history unchanged, or as after it with the history moved on; never
// half (texts, merges, check boxes and looks), and the next Undo/Redo
// behaves.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <stdexcept>
#include <string>

#include "ClipFixture.h"
#include "GridDragScript.h"
#include "gridbase/BaseGrid.h"
#include "gridio/GridBinary.h"
#include "platform/rtl/Destruction.h"
#include "platform/rtl/Streams.h"

namespace grid_undo_handlers_test {

using grid::TExStringGrid;
using grid_clipboard_test::ClipFixture;
using grid_clipboard_test::PasteGrid;

namespace {

const std::string kStream = "--- stream\n";

// The readable part of a shot.
std::string Readable(const std::string& shot) { return shot.substr(0, shot.find(kStream)); }

// Texts, merges and check boxes of every cell, then all cells as their
// cell stream (every look, graphic and merge, byte for byte).
std::string Shot(TExStringGrid& g)
{
    std::string d;
    for (int r = 0; r < g.RowCount(); ++r)
        for (int c = 0; c < g.ColCount(); ++c) {
            bool state = false;
            const bool box = g.GetCheckBoxState(c, r, state);
            d += g.GetRawCellText(c, r);
            if (g.IsMergedCell(c, r)) {
                const gui::TPoint b = g.BaseCell(c, r);
                d += "@" + std::to_string(b.X) + "," + std::to_string(b.Y);
            }
            if (box) d += state ? "[x]" : "[ ]";
            d += c + 1 < g.ColCount() ? "|" : "\n";
        }
    rtl::TMemoryStream s;
    gridio::SaveRectToBinStream(g, {0, 0, g.ColCount() - 1, g.RowCount() - 1}, s, true);
    // The cells from the first on: the header names the grid's window.
    const std::string stream(s.View());
    return d + kStream + stream.substr(std::min(stream.find("TGridCellIO"), stream.size()));
}

struct THistoryState {
    int Level;
    bool CanUndo, CanRedo;
    bool operator==(const THistoryState& o) const
    {
        return Level == o.Level && CanUndo == o.CanUndo && CanRedo == o.CanRedo;
    }
};

THistoryState HistoryOf(const gridbase::ZAdiZaviDuraRavi& u) { return {u.Level(), u.CanUndo(), u.CanRedo()}; }

enum class TOp {
    TextCut, FormatCut, TextPaste, FormatPaste, SmartFill, DragMove, CheckToggle, HiddenMergeCut, TwoMergesPaste
};
const char* const kOps[] = {"text cut",  "cell-format cut",  "text paste",
                            "cell-format paste", "smart fill", "drag-move",
                            "check-box toggle", "cell-format cut past a hidden column's merge",
                            "cell-format paste of two merges"};
constexpr int kOpCount = 9;

enum class THandler { CanEditCell, IsFixedCell, CellValidate, CellChanging, CellsChanged, GetCheckTrue, GetCheckFalse };
const char* const kHandlers[] = {"OnCanEditCell", "OnIsFixedCell", "OnCellValidate", "OnCellChanging",
                                 "OnCellsChanged", "OnGetCheckTrue", "OnGetCheckFalse"};

// Acts at the Nth call of the handler it is set on: raises, or frees the grid.
struct TActAtCall {
    int At = 0;
    bool Free = false;
    int Calls = 0;
    bool Acted = false;
    TExStringGrid* Grid = nullptr;
    void Hit()
    {
        if (++Calls != At || Acted) return;
        Acted = true;
        if (!Free) throw std::runtime_error("handler raised");
        TExStringGrid* g = Grid;
        Grid = nullptr;
        delete g;
    }
};

void SetHandler(TExStringGrid& g, THandler h, TActAtCall& act)
{
    switch (h) {
    case THandler::CanEditCell: g.OnCanEditCell = [&act](rtl::TObject*, int, int, bool&) { act.Hit(); }; break;
    case THandler::IsFixedCell: g.OnIsFixedCell = [&act](rtl::TObject*, int, int, bool&) { act.Hit(); }; break;
    case THandler::CellValidate:
        g.OnCellValidate = [&act](rtl::TObject*, int, int, std::string&, bool&) { act.Hit(); };
        break;
    case THandler::CellChanging:
        g.OnCellChanging = [&act](rtl::TObject*, int, int, int, int, bool&) { act.Hit(); };
        break;
    case THandler::CellsChanged: g.OnCellsChanged = [&act](rtl::TObject*, const gui::TRect&) { act.Hit(); }; break;
    case THandler::GetCheckTrue: g.OnGetCheckTrue = [&act](rtl::TObject*, int, int, std::string&) { act.Hit(); }; break;
    case THandler::GetCheckFalse:
        g.OnGetCheckFalse = [&act](rtl::TObject*, int, int, std::string&) { act.Hit(); };
        break;
    }
}

void ClearHandlers(TExStringGrid& g)
{
    g.OnCanEditCell = nullptr;
    g.OnIsFixedCell = nullptr;
    g.OnCellValidate = nullptr;
    g.OnCellChanging = nullptr;
    g.OnCellsChanged = nullptr;
    g.OnGetCheckTrue = nullptr;
    g.OnGetCheckFalse = nullptr;
}

} // namespace

struct UndoHandlersFixture : ClipFixture {
    gridbase::ZAdiZaviDuraRavi* Undo = nullptr;

    // A fresh grid: texts "g<col><row>", a merge, a look and a check box
    // (toggled once, a step of its own) where the operation reaches them.
    void Prepare(TOp op, bool run = true)
    {
        FreshGrid(op == TOp::HiddenMergeCut || op == TOp::TwoMergesPaste ? 7 : 6, 10);
        G->SetBounds(0, 0, 680, 480);
        for (int r = 1; r < 10; ++r)
            for (int c = 1; c < 6; ++c) G->SetCells(c, r, "g" + std::to_string(c) + std::to_string(r));
        G->MergeCells(2, 2, 2, 1);
        G->GetCellProperties(3, 3)->SetBrushColor(0x00445566);
        G->AddCheckBox(4, 4, false, false);
        // Column 5 hidden, merged over rows 1..6: the cut's rectangle holds
        // it and crosses its rows, but leaves it whole.
        if (op == TOp::HiddenMergeCut) G->MergeCells(5, 1, 1, 6), G->HideColumn(5);
        // A second merge in the copied block, and column 5 hidden: the paste
        // makes the merges again one after the other, the first over the
        // hidden column, whose cells it did not write.
        if (op == TOp::TwoMergesPaste) G->MergeCells(1, 3, 2, 1), G->HideColumn(5);
        const bool format = op == TOp::FormatCut || op == TOp::FormatPaste || op == TOp::DragMove ||
                            op == TOp::HiddenMergeCut || op == TOp::TwoMergesPaste;
        G->Navigation()->SetAllowFmtClipboard(format);
        Undo = new gridbase::ZAdiZaviDuraRavi(&Form);
        G->SetUndoRedo(Undo);
        G->ToggleCellCheck(4, 4, false);
        if (run) Run(op);
    }

    void Run(TOp op)
    {
        switch (op) {
        case TOp::TextCut:
        case TOp::FormatCut:
            G->SetSelection({2, 2, 4, 5});
            Clip().CutSelectionToClipboard();
            break;
        case TOp::TextPaste:
        case TOp::FormatPaste:
        case TOp::TwoMergesPaste:
            G->SetSelection({1, 1, 3, 3});
            Clip().CopySelectionToClipboard();
            G->SetSelection({3, 3, 3, 3});
            Clip().PasteSelectionFromClipboard();
            break;
        case TOp::SmartFill:
            G->Navigation()->SetAllowSmartClipboard(true);
            G->SetSelection({4, 7, 4, 8});
            Clip().CopySelectionToClipboard();
            G->SetSelection({3, 1, 4, 6});
            Clip().PasteSelectionFromClipboard();
            break;
        case TOp::DragMove:
            DragSettings();
            G->SetSelection({2, 2, 4, 4});
            GridDragScript::MouseDrag(*G, *G, 2, 2, 2, 6);
            break;
        case TOp::CheckToggle:
            G->ToggleCellCheck(4, 4, false);
            break;
        case TOp::HiddenMergeCut:
            G->SetSelection({2, 2, 5, 5});
            Clip().CutSelectionToClipboard();
            break;
        }
    }

    void DragSettings()
    {
        grid::TDragDropSettings* dd = G->DragDropSettings();
        dd->SetOleDropTarget(true);
        dd->SetOleDropSource(true);
        dd->SetShowCells(false);
        G->Navigation()->SetAllowClipboardAlways(true);
    }

    void Step(bool redo) { redo ? Undo->Redo() : Undo->Undo(); }
};

// Every operation's Undo and Redo against every handler the step's writes
// and restores call, acting at each of its calls in turn.
TEST_F(UndoHandlersFixture, AHandlerRaisingOrFreeingTheGridLeavesAWholeUndoOrRedo)
{
    Form.Show();
    for (int o = 0; o < kOpCount; ++o)
        for (const bool redo : {false, true}) {
            const TOp op = static_cast<TOp>(o);
            // The step's before and after, with no handler.
            Prepare(op);
            if (redo) Undo->Undo();
            const std::string before = Shot(*G);
            const THistoryState historyBefore = HistoryOf(*Undo);
            Step(redo);
            const std::string after = Shot(*G);
            const THistoryState historyAfter = HistoryOf(*Undo);
            ASSERT_NE(before, after) << kOps[o];
            for (int h = 0; h < 7; ++h)
                for (const bool free : {false, true})
                    for (int k = 1;; ++k) {
                        SCOPED_TRACE(std::string(redo ? "Redo of " : "Undo of ") + kOps[o] + ", " + kHandlers[h] +
                                     (free ? " freeing the grid" : " raising") + " at call " + std::to_string(k));
                        Prepare(op);
                        if (redo) Undo->Undo();
                        TActAtCall act{k, free};
                        act.Grid = G;
                        SetHandler(*G, static_cast<THandler>(h), act);
                        bool raised = false;
                        try {
                            Step(redo);
                        } catch (const std::runtime_error&) {
                            raised = true;
                        }
                        if (!act.Acted) {
                            ClearHandlers(*G);
                            break;  // the handler is called fewer than k times
                        }
                        if (free) {
                            G = new PasteGrid(&Form);  // the fixture's grid went
                            // The history of no grid does nothing.
                            Undo->Undo();
                            Undo->Redo();
                            continue;
                        }
                        EXPECT_TRUE(raised);
                        ClearHandlers(*G);
                        const std::string now = Shot(*G);
                        const bool asBefore = now == before && HistoryOf(*Undo) == historyBefore;
                        const bool asAfter = now == after && HistoryOf(*Undo) == historyAfter;
                        EXPECT_TRUE(asBefore || asAfter) << "BEFORE\n"
                                                         << Readable(before) << "NOW\n"
                                                         << Readable(now) << "AFTER\n"
                                                         << Readable(after) << "levels " << historyBefore.Level
                                                         << " / " << Undo->Level() << " / " << historyAfter.Level
                                                         << (Readable(now) == Readable(after) ? ", stream differs" : "");
                        // Nothing left set: the step runs again whole.
                        if (asBefore) {
                            Step(redo);
                            EXPECT_EQ(Shot(*G), after);
                        }
                    }
        }
}

// A cell-format paste makes the merges it placed again one after the other,
// each asking the look handlers: a handler freeing the grid at any of its
// calls ends the paste there, with no use of the freed grid.
TEST_F(UndoHandlersFixture, AHandlerFreeingTheGridDuringACellFormatPasteOfMergesEndsIt)
{
    Form.Show();
    for (int h = 0; h < 7; ++h)
        for (int k = 1;; ++k) {
            SCOPED_TRACE(std::string(kHandlers[h]) + " freeing the grid at call " + std::to_string(k));
            Prepare(TOp::TwoMergesPaste, false);
            TActAtCall act{k, true};
            act.Grid = G;
            SetHandler(*G, static_cast<THandler>(h), act);
            try {
                Run(TOp::TwoMergesPaste);
            } catch (const std::runtime_error&) {
            }
            if (!act.Acted) {
                ClearHandlers(*G);
                // Both merges placed: real columns 4..6 and 3..4.
                EXPECT_EQ(G->BaseCell(6, 4), (gui::TPoint{4, 4}));
                EXPECT_EQ(G->BaseCell(4, 5), (gui::TPoint{3, 5}));
                break;  // the handler is called fewer than k times
            }
            G = new PasteGrid(&Form);  // the fixture's grid went
        }
}

// Undo of a cell-format cut of more rows than a cell stream holds makes
// its kept merges again one by one, each asking the look handlers of the
// cells it gives a record: a handler freeing the grid at the first merge
// ends the Undo there, with no use of the freed grid for the next merge.
TEST_F(UndoHandlersFixture, ALookHandlerFreeingTheGridWhileAKeptMergeIsMadeAgainEndsTheUndo)
{
    const struct {
        const char* Name;
        std::function<void(TExStringGrid&, std::function<void()>)> Set;
    } handlers[] = {
        {"OnGetCellColor", [](TExStringGrid& g, std::function<void()> f) { g.OnGetCellColor = [f](auto&&...) { f(); }; }},
        {"OnGetAlignment", [](TExStringGrid& g, std::function<void()> f) { g.OnGetAlignment = [f](auto&&...) { f(); }; }},
    };
    const int tall = gridio::kMaxCellStreamCoord + 10;
    for (const auto& h : handlers) {
        SCOPED_TRACE(h.Name);
        FreshGrid(4, tall + 2);
        G->Navigation()->SetAllowFmtClipboard(true);
        G->SetCells(1, 1, "first");
        G->MergeCells(1, 1, 2, 2);
        G->SetCells(1, 5, "second");
        G->MergeCells(1, 5, 2, 3);
        Undo = new gridbase::ZAdiZaviDuraRavi(&Form);
        G->SetUndoRedo(Undo);
        G->SetSelection({1, 1, 2, tall});
        Clip().CutSelectionToClipboard();
        ASSERT_FALSE(G->IsMergedCell(1, 1));
        int calls = 0;
        h.Set(*G, [&] {
            if (++calls > 1 || !G) return;
            TExStringGrid* g = G;
            G = nullptr;
            delete g;
        });
        Undo->Undo();
        EXPECT_EQ(nullptr, G);
        G = new PasteGrid(&Form);  // the fixture's grid went
        // The history of no grid does nothing.
        Undo->Redo();
        Undo->Undo();
    }
}

// An OnUndo/OnRedo handler that hides a row above the block or shows a
// hidden row inside it, at its 1st, 2nd or 3rd call: the rest of the step
// is written into the cells it was meant for, never into a neighbour
// outside the block.  With all rows shown the grid is as with no handler.
TEST_F(UndoHandlersFixture, AnUndoHandlerHidingOrShowingARowLeavesTheStepInItsCells)
{
    Form.Show();
    // Texts "c.r" on 5 x 10, column 2..3 rows 3..6 cut, the step undone
    // (and redone) with row 4 hidden when the handler shows it.
    const auto step = [&](bool format, bool redo, bool showRow4, int k, bool handler) {
        FreshGrid(5, 10);
        G->SetBounds(0, 0, 680, 480);
        for (int r = 0; r < 10; ++r)
            for (int c = 0; c < 5; ++c) G->SetCells(c, r, std::to_string(c) + "." + std::to_string(r));
        G->GetCellProperties(2, 5)->SetBrushColor(0x00445566);
        G->Navigation()->SetAllowFmtClipboard(format);
        Undo = new gridbase::ZAdiZaviDuraRavi(&Form);
        G->SetUndoRedo(Undo);
        G->SetSelection({2, 3, 3, 6});
        Clip().CutSelectionToClipboard();
        if (redo) Undo->Undo();
        if (showRow4) G->HideRow(4);
        int calls = 0;
        const auto act = [&, k, showRow4](rtl::TObject*, gridbase::TBaseGrid*, int, int, const std::string&,
                                          const std::string&) {
            if (++calls != k) return;
            if (showRow4) G->UnHideRow(4);
            else G->HideRow(1);
        };
        if (handler) (redo ? Undo->OnRedo : Undo->OnUndo) = act;
        Step(redo);
        Undo->OnUndo = nullptr;
        Undo->OnRedo = nullptr;
        G->UnHideRowsAll();
        return Shot(*G);
    };
    for (const bool format : {false, true})
        for (const bool redo : {false, true})
            for (const bool showRow4 : {false, true}) {
                const std::string expected = step(format, redo, showRow4, 0, false);
                for (int k = 1; k <= 3; ++k) {
                    SCOPED_TRACE(std::string(format ? "cell format, " : "text, ") + (redo ? "Redo, " : "Undo, ") +
                                 (showRow4 ? "showing hidden row 4" : "hiding row 1") + " at call " +
                                 std::to_string(k));
                    const std::string now = step(format, redo, showRow4, k, true);
                    EXPECT_EQ(Readable(now), Readable(expected));
                    EXPECT_EQ(now, expected);
                }
            }
}

} // namespace grid_undo_handlers_test
