// String grid structure speed on 100,000 x 8 cells: removing 10,000
// scattered rows, hiding 50,000 rows and showing them all again (targets:
// each under 1 s), clearing the grid (target under 200 ms), and the undo
// and redo of one 100,000-cell sequence (targets under 1 s each).  Reports
// the times and always succeeds.
//
//   build/tests/exgrid_rows_bench
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "grid/ExGrid.h"
#include "platform/gui/Forms.h"

namespace {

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

} // namespace

int main()
{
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
    return 0;
}
