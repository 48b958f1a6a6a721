// String grid structure speed on 100,000 x 8 cells: removing 10,000
// scattered rows, hiding 50,000 rows and showing them all again (targets:
// each under 1 s), clearing the grid (target under 200 ms), and the undo
// and redo of one 100,000-cell sequence (targets under 1 s each), and
// merging and splitting a block of every row at 10,000 and 100,000 rows
// (about linear), hiding and showing rows inside a block of every row at
// 10,000 and 100,000 rows, and appending rows beside a block at 3,000, 30,000 and
// 300,000 rows (about linear).  Reports the times and always succeeds.
//
//   build/tests/exgrid_rows_bench
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "grid/ExGrid.h"
#include "platform/gui/Forms.h"
#include "tests/common/BenchMode.h"

namespace grid_rows_bench {

double Since(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

void Fill(grid::TExStringGrid& g)
{
    g.SetRowCount(100001);
    for (int r = 1; r <= 100000; ++r)
        for (int c = 0; c < 8; ++c) g.SetCells(c, r, std::to_string(r));
}

} // namespace grid_rows_bench

int main(int, char**)
{
    using namespace grid_rows_bench;
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    gui::TForm form(nullptr);
    form.SetBounds(0, 0, 900, 700);
    auto* g = new grid::TExStringGrid(&form);
    g->SetParent(&form);
    g->SetBounds(0, 0, 860, 660);
    g->SetColCount(8);
    Fill(*g);
    form.Show();

    auto start = std::chrono::steady_clock::now();
    g->BeginUpdate();
    for (int k = 0; k < 10000; ++k) g->RemoveRows(1 + (k * 7919) % (g->RowCount() - 1), 1);
    g->EndUpdate();
    const double remove = Since(start);

    Fill(*g);
    start = std::chrono::steady_clock::now();
    g->HideRows(20001, 70000);
    const double hide = Since(start);
    start = std::chrono::steady_clock::now();
    g->UnHideRowsAll();
    const double unhide = Since(start);
    const bool intact = g->RowCount() == 100001 && g->Cells(3, 50000) == "50000";

    start = std::chrono::steady_clock::now();
    g->Clear();
    const double clear = Since(start);

    // One pasted column of 100,000 cells, taken back and applied again.
    auto* undo = new gridbase::ZAdiZaviDuraRavi(&form);
    g->SetUndoRedo(undo);
    undo->StartSequence();
    for (int r = 1; r <= 100000; ++r) {
        const std::string now = "P" + std::to_string(r);
        undo->RegisterChange(7, r, g->GetCellText(7, r), now);
        g->SetCellText(7, r, now);
    }
    undo->StopSequence();
    start = std::chrono::steady_clock::now();
    undo->Undo();
    const double undoTime = Since(start);
    start = std::chrono::steady_clock::now();
    undo->Redo();
    const double redoTime = Since(start);
    std::printf("string grid: undo of a 100,000-cell sequence %.0f ms, redo %.0f ms (targets < 1000 ms each)\n",
                undoTime, redoTime);

    std::printf("string grid 100,000 x 8: RemoveRows of 10,000 scattered rows %.0f ms, HideRows of 50,000 %.0f ms, "
                "UnHideRowsAll %.0f ms (targets < 1000 ms each, rows back %s), Clear %.0f ms (target < 200 ms)\n",
                remove, hide, unhide, intact ? "intact" : "NOT intact", clear);

    // Merging a column of equal values into one block, merging a block of
    // every row and splitting it, on a shown grid: the time should grow
    // with the rows, about 10x from 10,000 to 100,000.
    for (int n : tectest::BenchSizes({10000, 100000})) {
        gui::TForm mergeForm(nullptr);
        mergeForm.SetBounds(0, 0, 700, 500);
        auto* m = new grid::TExStringGrid(&mergeForm);
        m->SetParent(&mergeForm);
        m->SetBounds(0, 0, 650, 450);
        m->SetColCount(4);
        m->SetRowCount(n + 1);
        for (int r = 1; r <= n; ++r) m->SetCells(2, r, "same");
        mergeForm.Show();
        start = std::chrono::steady_clock::now();
        m->MergeColumnCells(2, true);
        const double column = Since(start);
        start = std::chrono::steady_clock::now();
        m->MergeCells(1, 1, 1, n);
        m->SplitCells(1, n / 2);
        const double block = Since(start);
        std::printf("string grid %d rows: MergeColumnCells of equal values %.1f ms, MergeCells and SplitCells of a "
                    "block of every row %.1f ms\n",
                    n, column, block);
    }

    // 100 calls hiding two rows inside a block of every row, then 100
    // showing them: each call walks the block's cells a fixed number of
    // times (their offsets from the base cell change), so the work grows
    // about 10x from 10,000 to 100,000 rows; the time grows more once the
    // block's cells no longer fit the processor's caches.
    for (int n : tectest::BenchSizes({10000, 100000})) {
        gui::TForm hideForm(nullptr);
        auto* h = new grid::TExStringGrid(&hideForm);
        h->SetColCount(5);
        h->SetRowCount(n);
        for (int r = 1; r < n; ++r) h->SetCells(1, r, "v");
        h->MergeCells(1, 10, 2, n - 20);
        start = std::chrono::steady_clock::now();
        for (int k = 0; k < 100; ++k) h->HideRows(20 + 4 * k, 21 + 4 * k);
        const double hideIn = Since(start);
        start = std::chrono::steady_clock::now();
        for (int k = 0; k < 100; ++k) h->UnHideRows(20 + 4 * k, 21 + 4 * k);
        const double showIn = Since(start);
        std::printf("string grid %d rows, one block of every row: 100 HideRows of 2 rows inside it %.1f ms, "
                    "100 UnHideRows %.1f ms (block back %s)\n",
                    n, hideIn, showIn, h->CellSpan(1, 10).Y == n - 21 ? "whole" : "NOT whole");
    }

    // AddRow on a 10-column grid with one coloured cell and one block, and
    // InsertRows and MoveRow in the middle of it: the blocks are kept
    // through each change at a cost that grows with the change, not with the
    // grid (AddRow about 10x per 10x rows).
    for (int n : tectest::BenchSizes({3000, 30000, 300000})) {
        gui::TForm addForm(nullptr);
        auto* a = new grid::TExStringGrid(&addForm);
        a->SetColCount(10);
        a->SetRowCount(4);
        a->SetCellColor(1, 0, 0x0000FF);
        a->MergeCells(2, 1, 3, 2);
        start = std::chrono::steady_clock::now();
        for (int k = 0; k < n; ++k) a->AddRow();
        const double add = Since(start);
        start = std::chrono::steady_clock::now();
        for (int k = 0; k < 200; ++k) a->InsertRows(n / 2, 1);
        for (int k = 0; k < 200; ++k) a->MoveRow(n / 2, n / 2 + 10);
        const double middle = Since(start);
        std::printf("string grid 10 columns, one block: AddRow x %d %.1f ms; 200 InsertRows and 200 MoveRow at "
                    "the middle %.1f ms\n",
                    n, add, middle);
    }
    return 0;
}
