// Undo and Redo of the operations whose step keeps the cells' looks (a cut
// and a paste in the cell format, a drag-move) while rows or columns inside
// or beside the kept block are hidden: once everything is shown again, the
// grid is exactly as before the operation (Undo) or after it (Redo), its
// looks, merges and check boxes included.  A handler that moves the shown
// columns while the looks are put back never sends them over other cells.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "GridCellsShot.h"
#include "GridDragScript.h"
#include "StoppedFixture.h"
#include "gridbase/BaseGrid.h"
#include "gridio/GridClipboard.h"
#include "platform/gui/Clipbrd.h"

namespace GridKeptCellsHiddenTest {

using GridStoppedLoadTest::StoppedFixture;
using grid::TExStringGrid;

// The same, hidden rows and columns shown first.
std::string ShownAllShot(TExStringGrid& g)
{
    g.UnHideRowsAll();
    g.UnHideColumnsAll();
    return RealColumnsShot(g);
}

// Looks in and around the blocks the operations take (columns 1..4, rows
// 2..8): a merge with a covered text of its own, check boxes, colours.
void Decorate(TExStringGrid& g)
{
    g.SetRawCellText(3, 4, "covered own");
    g.MergeCells(2, 3, 2, 2);
    g.SetCellColor(2, 3, 0x00112233);
    g.AddCheckBox(4, 5, true, false);
    g.SetCellColor(1, 2, 0x00778899);
    g.SetRawCellText(2, 8, "covered src");
    g.MergeCells(1, 7, 2, 2);
    g.AddCheckBox(3, 6, false, false);
    g.SetCellColor(3, 8, 0x00445566);
    g.Navigation()->SetAllowFmtClipboard(true);
}

// A shown grid of cols x rows whose clipboard keeps cell formats, refuses
// no cell and never grows the grid.
TExStringGrid* FormatClipboardGrid(StoppedFixture& f, int cols, int rows)
{
    f.Form.Show();
    TExStringGrid* g = f.NewGrid(cols, rows);
    g->SetOptions(g->Options() + gui::TGridOptions{gui::TGridOption::goEditing, gui::TGridOption::goRangeSelect});
    auto* nav = g->Navigation();
    nav->SetAllowFmtClipboard(true);
    nav->SetAllowClipboardAlways(true);
    nav->SetAllowClipboardColGrow(false);
    nav->SetAllowClipboardRowGrow(false);
    return g;
}

struct KeptFixture : StoppedFixture {
    // A grid of 7 x 10 cells, decorated, with an undo history; dragging
    // moves its blocks inside it.
    TExStringGrid* DecoratedGrid()
    {
        Form.Show();
        TExStringGrid* g = NewGrid(7, 10);
        g->SetBounds(0, 0, 560, 400);
        grid::TDragDropSettings* dd = g->DragDropSettings();
        dd->SetOleDropTarget(true);
        dd->SetOleDropSource(true);
        dd->SetShowCells(false);
        g->Navigation()->SetAllowClipboardAlways(true);
        Decorate(*g);
        g->SetUndoRedo(new gridbase::ZAdiZaviDuraRavi(&Form));
        return g;
    }
};

// Each operation's kept block covers columns 2..4, rows 3..5.
enum class TOp { Cut, FormatPaste, DragMove };

void Operate(TExStringGrid& g, TOp op)
{
    switch (op) {
    case TOp::Cut:
        g.SetOptions(g.Options() + gui::TGridOptions{gui::TGridOption::goEditing, gui::TGridOption::goRangeSelect});
        g.SetSelection({2, 3, 4, 5});
        gridio::TGridClipboard(g).CutSelectionToClipboard();
        break;
    case TOp::FormatPaste:
        g.SetOptions(g.Options() + gui::TGridOptions{gui::TGridOption::goEditing, gui::TGridOption::goRangeSelect});
        g.SetSelection({1, 6, 3, 8});
        gridio::TGridClipboard(g).CopySelectionToClipboard();
        g.SetSelection({2, 3, 2, 3});
        gridio::TGridClipboard(g).PasteSelectionFromClipboard();
        break;
    case TOp::DragMove:
        g.SetSelection({1, 6, 3, 8});
        GridDragScript::MouseDrag(g, g, 1, 6, 2, 3);
        break;
    }
}

TEST_F(KeptFixture, UndoAndRedoWithRowsOrColumnsHiddenGiveTheGridBackExactlyOnceAllIsShown)
{
    const struct {
        const char* Name;
        TOp Op;
    } ops[] = {{"cut", TOp::Cut}, {"cell-format paste", TOp::FormatPaste}, {"drag-move", TOp::DragMove}};
    const struct {
        const char* Name;
        std::function<void(TExStringGrid&)> Hide;
    } hides[] = {
        {"nothing hidden", [](TExStringGrid&) {}},
        {"a row inside hidden", [](TExStringGrid& g) { g.HideRow(4); }},
        {"the check box's row inside hidden", [](TExStringGrid& g) { g.HideRow(5); }},
        {"a column inside hidden", [](TExStringGrid& g) { g.HideColumn(3); }},
        {"a row outside hidden", [](TExStringGrid& g) { g.HideRow(1); }},
        {"a row and a column inside hidden", [](TExStringGrid& g) { g.HideRow(4), g.HideColumn(3); }},
    };
    for (const auto& op : ops)
        for (const auto& hide : hides)
            for (const bool redo : {false, true}) {
                SCOPED_TRACE(std::string(op.Name) + ", " + hide.Name + (redo ? ", Undo + Redo" : ", Undo"));
                TExStringGrid* g = DecoratedGrid();
                const std::string before = ShownAllShot(*g);
                Operate(*g, op.Op);
                const std::string after = ShownAllShot(*g);
                ASSERT_NE(before, after);
                hide.Hide(*g);
                g->UndoRedo()->Undo();
                if (redo) g->UndoRedo()->Redo();
                EXPECT_EQ(redo ? after : before, ShownAllShot(*g));
                delete g;
            }
}

using TTick = std::function<void()>;

// An event handler that only calls tick (none for a null tick).
template <class TEvent>
TEvent Calling(const TTick& tick)
{
    return tick ? TEvent([tick](auto&&...) { tick(); }) : nullptr;
}

// A handler the write asks (whether a cell is fixed or editable, a cell
// changing, a new look's colour or alignment) hides column 1 (left of the
// block) or moves column 0 to the end at its k-th call, for every call
// Undo or Redo makes while it puts the block back: the block lands where it
// stands then, or the step stops with "The grid changed while ..." and the
// grid as before it; no cell beside the block ever changes.
TEST_F(KeptFixture, AHandlerMovingTheShownColumnsWhileTheLooksGoBackNeverWritesBesideTheBlock)
{
    const struct {
        const char* Name;
        std::function<void(TExStringGrid&)> Move;
    } moves[] = {
        {"column 1 hidden", [](TExStringGrid& g) { g.HideColumn(1); }},
        {"column 0 moved to the end", [](TExStringGrid& g) { g.MoveColumn(0, g.ColCount() - 1); }},
    };
    // The handlers the write of a cell's text and look asks; each sets or
    // clears one (a null tick clears it).
    const struct {
        const char* Name;
        std::function<void(TExStringGrid&, TTick)> Set;
    } handlers[] = {
        {"IsFixedCell", [](TExStringGrid& g, TTick t) { g.OnIsFixedCell = Calling<grid::TIsFixedCellEvent>(t); }},
        {"CanEditCell", [](TExStringGrid& g, TTick t) { g.OnCanEditCell = Calling<grid::TCanEditCellEvent>(t); }},
        {"CellChanging", [](TExStringGrid& g, TTick t) { g.OnCellChanging = Calling<grid::TCellChangingEvent>(t); }},
        {"GetCellColor", [](TExStringGrid& g, TTick t) { g.OnGetCellColor = Calling<grid::TGridColorEvent>(t); }},
        {"GetAlignment", [](TExStringGrid& g, TTick t) { g.OnGetAlignment = Calling<grid::TGridAlignEvent>(t); }},
    };
    for (const auto& move : moves)
        for (const TOp op : {TOp::Cut, TOp::FormatPaste})
            for (const bool redo : {false, true}) {
                // The same grid with the columns moved just before the step,
                // and after it: what the step must give with the handler.
                const auto stood = [&](bool stepped) {
                    TExStringGrid* ref = DecoratedGrid();
                    Operate(*ref, op);
                    if (redo) ref->UndoRedo()->Undo();
                    move.Move(*ref);
                    if (stepped) redo ? ref->UndoRedo()->Redo() : ref->UndoRedo()->Undo();
                    const std::string shot = ShownAllShot(*ref);
                    delete ref;
                    return shot;
                };
                const std::string stepped = stood(true), standing = stood(false);
                for (const auto& handler : handlers)
                    // Every call the step makes, until it makes fewer than k.
                    for (int k = 1; k <= 5000; ++k) {
                        SCOPED_TRACE(std::string(move.Name) + ", " + (op == TOp::Cut ? "cut" : "paste") +
                                     (redo ? ", Redo" : ", Undo") + ", " + handler.Name + " call " + std::to_string(k));
                        TExStringGrid* g = DecoratedGrid();
                        Operate(*g, op);
                        if (redo) g->UndoRedo()->Undo();
                        int calls = 0;
                        handler.Set(*g, [&] {
                            if (++calls == k) move.Move(*g);
                        });
                        std::string error;
                        try {
                            if (redo) g->UndoRedo()->Redo();
                            else g->UndoRedo()->Undo();
                        } catch (const std::exception& e) {
                            error = e.what();
                        }
                        handler.Set(*g, nullptr);
                        const std::string now = ShownAllShot(*g);
                        delete g;
                        if (calls < k) break;  // the step asks fewer cells
                        if (error.empty()) EXPECT_EQ(stepped, now);
                        else {
                            EXPECT_EQ(0u, error.rfind("The grid changed while", 0)) << error;
                            EXPECT_EQ(standing, now) << error;
                        }
                    }
            }
}

// A cut or a cell-format paste whose rectangle holds a column hidden at the
// operation, or one hidden or shown between the operation and its Undo:
// Undo gives exactly the grid before, Redo exactly the grid after, again and
// again, the hidden columns' cells included.  The grid: 8 x 10 cells, a
// merge (5,2)-(6,3) with a covered text of its own, colours (one in column
// 3, which the pasted merge covers) and a check box; the clipboard holds
// real columns 2..4 of rows 7..9 (a merge, a check box, a colour), copied
// with every column shown.
TEST_F(KeptFixture, UndoAndRedoOfBlocksOverColumnsHiddenOrShownMeanwhileGiveTheGridsExactly)
{
    const struct {
        const char* Name;
        int HiddenAtOp;
        int ShownBeforeUndo;  // -1: none
        int HiddenBeforeUndo;
        gui::TRect Cut, Paste;  // real columns, rows
    } cases[] = {
        {"the merge's base column hidden", 5, -1, -1, {4, 3, 6, 4}, {4, 3, 6, 4}},
        {"the merge's base column hidden, left of the block", 5, -1, -1, {6, 3, 7, 4}, {6, 3, 6, 3}},
        {"a column inside hidden", 3, -1, -1, {2, 4, 4, 6}, {2, 4, 2, 4}},
        {"a column inside hidden, shown before Undo", 3, 3, -1, {2, 4, 4, 6}, {2, 4, 2, 4}},
        {"the merge's base column hidden, shown before Undo", 5, 5, -1, {4, 3, 6, 4}, {4, 3, 6, 4}},
        {"a column inside hidden before Undo", -1, -1, 3, {2, 4, 4, 6}, {2, 4, 2, 4}},
    };
    for (const auto& k : cases)
        for (const bool cut : {true, false}) {
            SCOPED_TRACE(std::string(k.Name) + (cut ? ", cut" : ", paste"));
            TExStringGrid* g = FormatClipboardGrid(*this, 8, 10);
            g->SetBounds(0, 0, 600, 400);
            g->SetRawCellText(6, 3, "covered own");
            g->MergeCells(5, 2, 2, 2);
            g->SetCellColor(4, 3, 0x00112233);
            g->SetCellColor(6, 4, 0x00445566);
            g->AddCheckBox(5, 5, false, false);
            g->SetCellColor(3, 5, 0x00998877);
            g->MergeCells(2, 7, 2, 2);
            g->AddCheckBox(4, 8, true, false);
            g->SetCellColor(2, 9, 0x00778899);
            g->SetUndoRedo(new gridbase::ZAdiZaviDuraRavi(&Form));
            gridio::TGridClipboard clip(*g);
            g->SetSelection({2, 7, 4, 9});
            clip.CopySelectionToClipboard();
            if (k.HiddenAtOp >= 0) g->HideColumn(k.HiddenAtOp);
            const gui::TRect real = cut ? k.Cut : k.Paste;
            g->SetSelection(
                {g->RealToDisplayCol(real.Left), real.Top, g->RealToDisplayCol(real.Right), real.Bottom});
            const std::string before = RealColumnsShot(*g);
            if (cut) clip.CutSelectionToClipboard();
            else clip.PasteSelectionFromClipboard();
            const std::string after = RealColumnsShot(*g);
            ASSERT_NE(before, after);
            if (k.ShownBeforeUndo >= 0) g->UnHideColumn(k.ShownBeforeUndo);
            if (k.HiddenBeforeUndo >= 0) g->HideColumn(k.HiddenBeforeUndo);
            // Undo, Redo, Undo again.
            for (int step = 1; step <= 3; ++step) {
                if (step % 2) g->UndoRedo()->Undo();
                else g->UndoRedo()->Redo();
                EXPECT_EQ(step % 2 ? before : after, RealColumnsShot(*g)) << "step " << step;
            }
            delete g;
        }
}

// A cell-format cut of the shown part of a merge (rows 5..8, real columns
// 2..4) while one of the merge's columns is hidden takes the whole merge:
// no cell of it stays merged, not even in the hidden column, so hiding a
// row of it and showing everything again changes nothing; Undo and Redo
// give the grids before and after exactly.
TEST_F(KeptFixture, ACutOfAMergeWithAHiddenColumnSplitsItWhole)
{
    const struct {
        const char* Name;
        int Hidden;
        gui::TRect Cut;  // real columns, rows
    } cases[] = {
        {"the base's column hidden", 2, {1, 4, 3, 5}},
        {"the last column hidden", 4, {2, 6, 3, 6}},
        {"a middle column hidden", 3, {4, 8, 5, 8}},
    };
    for (const auto& k : cases)
        for (const bool redo : {false, true}) {
            SCOPED_TRACE(std::string(k.Name) + (redo ? ", Redo" : ""));
            TExStringGrid* g = NewGrid(7, 10);
            g->SetOptions(g->Options() +
                          gui::TGridOptions{gui::TGridOption::goEditing, gui::TGridOption::goRangeSelect});
            g->Navigation()->SetAllowFmtClipboard(true);
            g->Navigation()->SetAllowClipboardAlways(true);
            g->SetRawCellText(2, 5, "base");
            g->SetRawCellText(3, 7, "covered own");
            g->MergeCells(2, 5, 3, 4);
            g->SetCellColor(2, 5, 0x00112233);
            g->SetUndoRedo(new gridbase::ZAdiZaviDuraRavi(&Form));
            const std::string before = RealColumnsShot(*g);
            g->HideColumn(k.Hidden);
            g->SetSelection({g->RealToDisplayCol(k.Cut.Left), k.Cut.Top, g->RealToDisplayCol(k.Cut.Right), k.Cut.Bottom});
            gridio::TGridClipboard(*g).CutSelectionToClipboard();
            if (redo) {
                g->UndoRedo()->Undo();
                g->UndoRedo()->Redo();
            }
            g->UnHideColumnsAll();
            for (int c = 2; c <= 4; ++c)
                for (int r = 5; r <= 8; ++r) EXPECT_FALSE(g->IsMergedCell(c, r)) << c << "," << r;
            const std::string after = RealColumnsShot(*g);
            g->HideRow(7);
            EXPECT_EQ(after, ShownAllShot(*g));
            g->UndoRedo()->Undo();
            EXPECT_EQ(before, RealColumnsShot(*g));
            g->UndoRedo()->Redo();
            EXPECT_EQ(after, RealColumnsShot(*g));
            delete g;
        }
}

// What is wrong with the merges over the grid's cells, hidden columns
// included (empty when sound): every covered cell names a base whose span
// covers it, and every base's span covers only cells naming it.
std::string MergeFaults(TExStringGrid& g)
{
    std::string faults;
    const auto at = [](int c, int r) { return "(" + std::to_string(c) + "," + std::to_string(r) + ")"; };
    for (int r = 0; r < g.RowCount(); ++r)
        for (int c = 0; c < g.AllColCount(); ++c) {
            const gridbase::TCellProperties* p = g.FindCellProperties(c, r);
            if (!p || (p->IsBaseCell() && p->CellSpanX() <= 0 && p->CellSpanY() <= 0)) continue;
            if (!p->IsBaseCell()) {
                const int bc = c - p->CellSpanX(), br = r - p->CellSpanY();
                const gridbase::TCellProperties* b = g.FindCellProperties(bc, br);
                if (!b || !b->IsBaseCell() || b->CellSpanX() < c - bc || b->CellSpanY() < r - br)
                    faults += "covered " + at(c, r) + " outside its base " + at(bc, br) + "'s span; ";
                continue;
            }
            for (int j = r; j <= r + p->CellSpanY(); ++j)
                for (int i = c; i <= c + p->CellSpanX(); ++i) {
                    const gridbase::TCellProperties* q = g.FindCellProperties(i, j);
                    if ((i != c || j != r) &&
                        (!q || q->IsBaseCell() || q->CellSpanX() != i - c || q->CellSpanY() != j - r))
                        faults += "base " + at(c, r) + " spans " + at(i, j) + ", which does not name it; ";
                }
        }
    return faults;
}

// A cut or cell-format paste whose shown block reaches only part of a
// merge, the rest in a hidden column (or a merge cut by a hidden row),
// never leaves it half freed: after the operation, its Undo and Redo, and
// again once everything is shown (and undone there), every merge is whole.
TEST_F(KeptFixture, ACutOrFormatPasteReachingPartOfAMergeNeverLeavesItHalfFreed)
{
    const struct {
        const char* Name;
        std::function<void(TExStringGrid&)> Make;
    } merges[] = {
        // real columns 2..4, rows 2..3; the block takes shown columns 2..3 (real 3..4)
        {"base hidden", [](TExStringGrid& g) { g.MergeCells(2, 2, 3, 2), g.HideColumn(2); }},
        // real columns 3..4, rows 2..3; the block takes shown columns 2..3 (real 2..3)
        {"covered part hidden", [](TExStringGrid& g) { g.MergeCells(3, 2, 2, 2), g.HideColumn(4); }},
        // real columns 2..3, rows 2..4, row 4 hidden; the block takes columns 3..4
        {"a row hidden", [](TExStringGrid& g) { g.MergeCells(2, 2, 2, 3), g.HideRow(4); }},
    };
    enum class TStep { TextCut, FormatCut, FormatPaste };
    const struct {
        const char* Name;
        TStep Step;
    } steps[] = {{"text cut", TStep::TextCut}, {"cell-format cut", TStep::FormatCut},
                 {"cell-format paste", TStep::FormatPaste}};
    for (const auto& merge : merges)
        for (const auto& step : steps) {
            SCOPED_TRACE(std::string(merge.Name) + ", " + step.Name);
            Form.Show();
            TExStringGrid* g = NewGrid(7, 9);
            g->SetBounds(0, 0, 560, 400);
            g->SetOptions(g->Options() +
                          gui::TGridOptions{gui::TGridOption::goEditing, gui::TGridOption::goRangeSelect});
            g->Navigation()->SetAllowClipboardAlways(true);
            g->Navigation()->SetAllowFmtClipboard(step.Step != TStep::TextCut);
            g->SetUndoRedo(new gridbase::ZAdiZaviDuraRavi(&Form));
            g->SetCellColor(1, 6, 0x00112233);
            merge.Make(*g);
            const bool rowHidden = g->NumHiddenColumns() == 0;
            const gui::TGridRect block = rowHidden ? gui::TGridRect{3, 2, 4, 3} : gui::TGridRect{2, 2, 3, 3};
            gridio::TGridClipboard clip(*g);
            if (step.Step == TStep::FormatPaste) {
                g->SetSelection({1, 6, 2, 7});
                clip.CopySelectionToClipboard();
                g->SetSelection({block.Left, block.Top, block.Left, block.Top});
                clip.PasteSelectionFromClipboard();
            } else {
                g->SetSelection(block);
                clip.CutSelectionToClipboard();
            }
            EXPECT_EQ("", MergeFaults(*g)) << "after the operation";
            g->UndoRedo()->Undo();
            EXPECT_EQ("", MergeFaults(*g)) << "after Undo";
            g->UndoRedo()->Redo();
            EXPECT_EQ("", MergeFaults(*g)) << "after Redo";
            g->UnHideRowsAll();
            g->UnHideColumnsAll();
            EXPECT_EQ("", MergeFaults(*g)) << "once all is shown";
            g->UndoRedo()->Undo();
            EXPECT_EQ("", MergeFaults(*g)) << "after Undo, all shown";
            delete g;
        }
}

// A text pasted into a merge (real columns 1..3, rows 4..7) while its top
// row is hidden goes into the cell the shown part of the merge starts at,
// (1,5); once the row shows again, that cell is covered.  Undo puts (1,5)'s
// own text back, not the merge's text over the base (1,4); Redo puts the
// pasted text back into (1,5).
TEST_F(KeptFixture, UndoOfATextPastedIntoAMergeWhoseTopRowWasHiddenGivesTheCellItsOwnTextBack)
{
    const struct {
        const char* Name;
        int Col;  // shown column pasted at, in row 4 (real row 5)
    } cases[] = {{"at the shown part's first cell", 1}, {"at a cell it covers", 3}};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.Name);
        TExStringGrid* g = NewGrid(6, 10);
        g->SetOptions(g->Options() + gui::TGridOptions{gui::TGridOption::goEditing, gui::TGridOption::goRangeSelect});
        g->Navigation()->SetAllowClipboardAlways(true);
        g->SetRawCellText(1, 4, "base");
        g->MergeCells(1, 4, 3, 4);
        g->SetUndoRedo(new gridbase::ZAdiZaviDuraRavi(&Form));
        const std::string before = RealColumnsShot(*g);
        g->HideRow(4);
        gui::Clipboard()->SetAsText("pasted");
        g->SetSelection({k.Col, 4, k.Col, 4});
        gridio::TGridClipboard(*g).PasteSelectionFromClipboard();
        const std::string after = ShownAllShot(*g);
        ASSERT_NE(before, after);
        g->UndoRedo()->Undo();
        EXPECT_EQ(before, RealColumnsShot(*g));
        g->UndoRedo()->Redo();
        EXPECT_EQ(after, RealColumnsShot(*g));
        delete g;
    }
}

// Every row of a kept block hidden before its Undo or its Redo (the block
// rows 3..5 of a cut or a cell-format paste; a smart-fill tile of one row,
// the last of a merged 2 x 2 block tiled over rows 6..8): the rows are
// shown for the write and hidden again, so once all is shown the grid is
// exactly as before (Undo) or after (Redo), through Undo, Redo and Undo.
TEST_F(KeptFixture, UndoAndRedoWithEveryRowOfTheBlockHiddenGiveTheGridBackExactly)
{
    const auto smartFill = [](TExStringGrid& g) {
        g.SetOptions(g.Options() + gui::TGridOptions{gui::TGridOption::goEditing, gui::TGridOption::goRangeSelect});
        g.Navigation()->SetAllowSmartClipboard(true);
        g.SetSelection({2, 3, 3, 4});
        gridio::TGridClipboard(g).CopySelectionToClipboard();
        g.SetSelection({1, 6, 3, 8});
        gridio::TGridClipboard(g).PasteSelectionFromClipboard();
    };
    const struct {
        const char* Name;
        std::function<void(TExStringGrid&)> Operate;
        int HideFrom, HideTo;
    } ops[] = {
        {"cut", [](TExStringGrid& g) { Operate(g, TOp::Cut); }, 3, 5},
        {"cell-format paste", [](TExStringGrid& g) { Operate(g, TOp::FormatPaste); }, 3, 5},
        {"smart-fill tile one row high", smartFill, 8, 8},
    };
    for (const auto& op : ops)
        for (const bool atRedo : {false, true}) {
            SCOPED_TRACE(std::string(op.Name) + (atRedo ? ", hidden at Redo" : ", hidden at Undo"));
            TExStringGrid* g = DecoratedGrid();
            const std::string before = ShownAllShot(*g);
            op.Operate(*g);
            const std::string after = ShownAllShot(*g);
            ASSERT_NE(before, after);
            if (atRedo) g->UndoRedo()->Undo();
            for (int step = atRedo ? 2 : 1; step <= 4; ++step) {
                g->HideRows(op.HideFrom, op.HideTo);
                if (step % 2) g->UndoRedo()->Undo();
                else g->UndoRedo()->Redo();
                EXPECT_EQ(op.HideTo - op.HideFrom + 1, g->NumHiddenRows()) << "step " << step;
                EXPECT_EQ(step % 2 ? before : after, ShownAllShot(*g)) << "step " << step;
            }
            delete g;
        }
}

// A handler asked whether a cell is fixed shows every row and column at its
// first call, while Undo or Redo writes a block whose row 4 and column 3
// are hidden: they stay shown, and the grid is exactly as before or after.
TEST_F(KeptFixture, AHandlerShowingRowsAndColumnsWhileTheBlockIsWrittenHasThemShown)
{
    for (const TOp op : {TOp::Cut, TOp::FormatPaste})
        for (const bool redo : {false, true}) {
            SCOPED_TRACE(std::string(op == TOp::Cut ? "cut" : "paste") + (redo ? ", Redo" : ", Undo"));
            TExStringGrid* g = DecoratedGrid();
            const std::string before = ShownAllShot(*g);
            Operate(*g, op);
            const std::string after = ShownAllShot(*g);
            if (redo) g->UndoRedo()->Undo();
            g->HideRow(4);
            g->HideColumn(3);
            bool shown = false;
            g->OnIsFixedCell = [&](rtl::TObject*, int, int, bool&) {
                if (shown) return;
                shown = true;
                g->UnHideRowsAll();
                g->UnHideColumnsAll();
            };
            if (redo) g->UndoRedo()->Redo();
            else g->UndoRedo()->Undo();
            g->OnIsFixedCell = nullptr;
            ASSERT_TRUE(shown);
            EXPECT_EQ(0, g->NumHiddenRows());
            EXPECT_EQ(0, g->NumHiddenColumns());
            EXPECT_EQ(redo ? after : before, RealColumnsShot(*g));
            delete g;
        }
}

// A cut or a cell-format paste over shown columns 1..3 while real column 2
// is hidden, and in it a merge (2,1)-(2,3) that starts above the block's
// rows and crosses them: the operation leaves that merge alone, and Undo,
// Redo and Undo give it back exactly, as every other cell.
TEST_F(KeptFixture, AMergeOfAHiddenColumnCrossingTheBlocksRowsComesBackExactly)
{
    const struct {
        const char* Name;
        bool Cut;
        int Top, Bottom;  // the block's rows
    } cases[] = {
        {"cut of rows 2..3", true, 2, 3},
        {"cut of rows 3..5", true, 3, 5},
        {"paste at row 2", false, 2, 4},
        {"paste at row 3", false, 3, 5},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.Name);
        TExStringGrid* g = FormatClipboardGrid(*this, 7, 10);
        for (int c = 1; c < 7; ++c)
            for (int r = 1; r < 10; ++r) g->SetRawCellText(c, r, "t" + std::to_string(c) + "." + std::to_string(r));
        g->MergeCells(2, 1, 1, 3);
        g->SetCellColor(2, 1, 0x00112233);
        g->AddCheckBox(4, 3, true, false);
        g->SetCellColor(3, 4, 0x00445566);
        g->MergeCells(1, 7, 2, 2);
        g->AddCheckBox(3, 8, false, false);
        g->SetUndoRedo(new gridbase::ZAdiZaviDuraRavi(&Form));
        gridio::TGridClipboard clip(*g);
        g->SetSelection({1, 7, 3, 9});
        clip.CopySelectionToClipboard();
        g->HideColumn(2);
        g->SetSelection({1, k.Top, k.Cut ? 3 : 1, k.Cut ? k.Bottom : k.Top});
        const std::string before = RealColumnsShot(*g);
        if (k.Cut) clip.CutSelectionToClipboard();
        else clip.PasteSelectionFromClipboard();
        const std::string after = RealColumnsShot(*g);
        ASSERT_NE(before, after);
        EXPECT_TRUE(g->IsMergedCell(2, 3));
        for (int step = 1; step <= 3; ++step) {
            if (step % 2) g->UndoRedo()->Undo();
            else g->UndoRedo()->Redo();
            EXPECT_EQ(step % 2 ? before : after, RealColumnsShot(*g)) << "step " << step;
        }
        g->UnHideColumnsAll();
        g->UndoRedo()->Redo();
        EXPECT_EQ(after, RealColumnsShot(*g)) << "all shown";
        delete g;
    }
}

// The subsets of at most two of the given items (the empty one first).
std::vector<std::vector<int>> SmallSubsets(int count)
{
    std::vector<std::vector<int>> sets{{}};
    for (int i = 0; i < count; ++i) {
        sets.push_back({i});
        for (int j = i + 1; j < count; ++j) sets.push_back({i, j});
    }
    return sets;
}

// Rows 0..13 of columns 0..7, every cell with a text; the block an
// operation takes (shown columns 1..3, display rows 3..7 when nothing is
// hidden) is crossed by three merges, one over its top edge, one inside,
// one over its bottom edge; a merge stands beside it, a check box and a
// colour inside it.  Rows 9..13 hold the block a paste copies.
TExStringGrid* CrossedGrid(StoppedFixture& f)
{
    TExStringGrid* g = FormatClipboardGrid(f, 8, 14);
    for (int c = 1; c < 8; ++c)
        for (int r = 1; r < 14; ++r) g->SetRawCellText(c, r, "t" + std::to_string(c) + "." + std::to_string(r));
    g->MergeCells(3, 1, 1, 3);
    g->MergeCells(1, 4, 2, 2);
    g->MergeCells(2, 7, 2, 2);
    g->MergeCells(4, 5, 2, 2);
    g->AddCheckBox(3, 6, true, false);
    g->SetCellColor(1, 3, 0x00112233);
    g->MergeCells(1, 10, 2, 3);
    g->AddCheckBox(3, 9, false, false);
    g->SetCellColor(3, 13, 0x00445566);
    g->SetUndoRedo(new gridbase::ZAdiZaviDuraRavi(&f.Form));
    return g;
}

// Hides the given real rows and real columns.
void Hide(TExStringGrid& g, const std::vector<int>& rows, const std::vector<int>& cols)
{
    g.HideRowSet(rows);
    for (int c : cols) g.HideColumn(c);
}

// The grid's texts alone, by row, hidden rows and columns shown first.
std::string ShownAllTexts(TExStringGrid& g)
{
    g.UnHideRowsAll();
    g.UnHideColumnsAll();
    std::string s;
    for (int r = 0; r < g.RowCount(); ++r) {
        for (int c = 0; c < g.AllColCount(); ++c) s += "|" + g.GetRawCellText(c, r);
        s += "\n";
    }
    return s;
}

// A cell-format cut or paste of the block while up to two of its rows, or
// of the rows just above and below it inside the merges over its edges,
// are hidden, then up to two of those rows and its columns (others, the
// same, or none) hidden too before Undo: once all is shown, Undo gives the
// grid exactly as before the operation (texts, merges, check boxes,
// colours).  The same hidden again before Redo (the rows hidden at the
// operation now shown): Redo gives it exactly as after the operation, or,
// where such a row falls back to the texts, at least the operation's
// texts, never the texts it removed.  Undo again, all shown, gives the
// texts exactly as before, and the whole grid where the operation hid no
// row inside the block and the Redo was exact.
TEST_F(KeptFixture, EveryHideOfTheBlocksRowsAtTheOperationAndOfItsRowsAndColumnsBeforeUndoAndRedo)
{
    // The block's real rows 3..7, then row 2 of the merge over its top edge
    // and row 8 of the one over its bottom edge.
    const std::vector<int> blockRows{3, 4, 5, 6, 7, 2, 8}, blockCols{1, 2, 3};
    const int rowCount = static_cast<int>(blockRows.size());
    const auto atOperation = SmallSubsets(rowCount), beforeStep = SmallSubsets(rowCount + 3);
    for (const bool cut : {true, false})
        for (const auto& opHide : atOperation)
            for (const auto& stepHide : beforeStep) {
                std::vector<int> opRows, stepRows, stepCols;
                for (int i : opHide) opRows.push_back(blockRows[i]);
                for (int i : stepHide)
                    (i < rowCount ? stepRows : stepCols).push_back(i < rowCount ? blockRows[i] : blockCols[i - rowCount]);
                // The block starts at real row 3 unless that row is hidden.
                const int top = 3 - static_cast<int>(std::count(opRows.begin(), opRows.end(), 2));
                std::string trace = cut ? "cut" : "paste";
                for (int r : opRows) trace += ", row " + std::to_string(r) + " hidden at it";
                for (int r : stepRows) trace += ", row " + std::to_string(r) + " hidden before Undo and Redo";
                for (int c : stepCols) trace += ", column " + std::to_string(c) + " hidden before Undo and Redo";
                SCOPED_TRACE(trace);
                // The operation on a grid, opRows hidden; all shown after.
                const auto operate = [&](TExStringGrid& g) {
                    gridio::TGridClipboard clip(g);
                    if (!cut) {
                        g.SetSelection({1, 9, 3, 13});
                        clip.CopySelectionToClipboard();
                    }
                    Hide(g, opRows, {});
                    g.SetSelection({1, top, cut ? 3 : 1, cut ? top + 4 : top});
                    if (cut) clip.CutSelectionToClipboard();
                    else clip.PasteSelectionFromClipboard();
                };
                TExStringGrid* twin = CrossedGrid(*this);
                operate(*twin);
                const std::string after = ShownAllShot(*twin), afterTexts = ShownAllTexts(*twin);
                delete twin;
                TExStringGrid* g = CrossedGrid(*this);
                const std::string before = RealColumnsShot(*g), beforeTexts = ShownAllTexts(*g);
                ASSERT_NE(before, after);
                operate(*g);
                Hide(*g, stepRows, stepCols);
                g->UndoRedo()->Undo();
                EXPECT_EQ(before, ShownAllShot(*g)) << "Undo";
                Hide(*g, stepRows, stepCols);
                g->UndoRedo()->Redo();
                const std::string redone = ShownAllShot(*g);
                if (opRows.empty()) {
                    EXPECT_EQ(after, redone) << "Redo";
                } else if (redone != after) {
                    EXPECT_EQ(afterTexts, ShownAllTexts(*g)) << "Redo, texts only";
                }
                // Undo again, every row shown: the texts always exactly (a
                // covered cell's own text the cut emptied goes back into
                // that cell, not into the base of the merge whole again).
                // The looks too, unless a row inside the block was hidden at
                // the operation and the Redo fell back to the texts there.
                g->UndoRedo()->Undo();
                const bool besideOnly = std::all_of(opRows.begin(), opRows.end(), [](int r) { return r == 2 || r == 8; });
                if (besideOnly && redone == after) EXPECT_EQ(before, ShownAllShot(*g)) << "Undo again, all shown";
                else EXPECT_EQ(beforeTexts, ShownAllTexts(*g)) << "Undo again, all shown, texts";
                delete g;
            }
}

// A cell-format paste over the shown part of a merge one of whose rows was
// hidden (inside the pasted rows, or just above or below the rows the
// paste keeps; the part may be a single cell): Redo with every row shown
// puts the pasted texts into the cells they went to, never into the whole
// merge's base on the hidden row, and gives the grid after the paste
// exactly, the merge whole as showing the row made it; Undo there gives
// the grid before, the merge whole.
TEST_F(KeptFixture, RedoOfAFormatPasteOverAMergeCutByAHiddenRowWritesNoTextIntoItsBase)
{
    const struct {
        const char* Name;
        std::vector<gui::TRect> Merges;  // real columns and rows
        std::vector<int> Hidden;
        gui::TGridRect Copied;  // shown columns and rows, at the paste
        gui::TPoint At;
    } cases[] = {
        // pasted on shown rows 7..8 (real 7, 9): the merge's top row lies between them
        {"the merge's top row hidden inside the pasted rows", {{1, 8, 2, 10}}, {8}, {4, 1, 6, 2}, {2, 7}},
        // pasted on shown rows 8..9 (real 10, 11) of a merge left on real rows 9..10
        {"the merge's top row hidden above the pasted rows", {{1, 8, 3, 10}}, {5, 8}, {5, 7, 6, 8}, {2, 8}},
        // the rows kept reach down to real row 7 (the taller merge at 5,3
        // widens them), the lower merge left on real rows 6..7
        {"the merge's bottom row hidden below the kept rows", {{5, 3, 6, 6}, {1, 6, 3, 8}}, {8}, {1, 7, 3, 9}, {3, 2}},
        // pasted on shown row 10 (real 11): all a one-column merge left shown
        // there is that single cell, which showing row 10 merges again
        {"a one-column merge cut to the pasted cell by its top row hidden", {{2, 10, 2, 11}}, {10}, {6, 10, 7, 10}, {2, 10}},
        // pasted on shown row 9 (real 11), splitting the two-cell part a
        // one-column merge kept over real rows 9 and 11: it stays split
        {"a one-column merge whose part the paste split", {{2, 8, 2, 11}}, {8, 10}, {6, 9, 7, 9}, {2, 9}},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.Name);
        const auto made = [&](bool paste) {
            TExStringGrid* g = FormatClipboardGrid(*this, 8, 12);
            g->SetBounds(0, 0, 600, 400);
            for (const gui::TRect& m : k.Merges) g->MergeCells(m.Left, m.Top, m.Right - m.Left + 1, m.Bottom - m.Top + 1);
            g->SetUndoRedo(new gridbase::ZAdiZaviDuraRavi(&Form));
            g->HideRowSet(k.Hidden);
            if (!paste) return g;
            gridio::TGridClipboard clip(*g);
            g->SetSelection(k.Copied);
            clip.CopySelectionToClipboard();
            int lines = 0, fields = 0;
            clip.PasteClipboardAtCell(k.At.X, k.At.Y, lines, fields);
            return g;
        };
        const auto shot = [&](bool paste) {
            TExStringGrid* ref = made(paste);
            const std::string all = ShownAllShot(*ref);
            delete ref;
            return all;
        };
        const std::string before = shot(false), after = shot(true);
        ASSERT_NE(before, after);
        TExStringGrid* g = made(true);
        g->UndoRedo()->Undo();
        EXPECT_EQ(before, ShownAllShot(*g));
        g->UndoRedo()->Redo();
        EXPECT_EQ(after, ShownAllShot(*g));
        g->UndoRedo()->Undo();
        EXPECT_EQ(before, ShownAllShot(*g)) << "Undo again";
        delete g;
    }
}

} // namespace GridKeptCellsHiddenTest
