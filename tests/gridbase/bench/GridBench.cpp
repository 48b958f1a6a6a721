// Grid base speed: a 100,000-row x 8-column grid with 10,000 merged blocks
// filled through SetCellText, one full repaint of the visible area (at the
// top and at the end), a merged block's rectangle at the end, and
// the undo and redo of one 100,000-cell sequence.  Reports the times
// (targets: fill under 1 s, repaint under 50 ms, undo and redo under 1 s
// each) and always succeeds.
//
//   build/tests/gridbase_grid_bench
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "gridbase/BaseGrid.h"
#include "platform/gui/Forms.h"
#include "tests/common/BenchMode.h"

namespace {

double Since(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

} // namespace

int main(int, char**)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    gui::TForm form(nullptr);
    form.SetBounds(0, 0, 900, 700);
    auto* grid = new gridbase::TBaseGrid(&form);
    grid->SetParent(&form);
    grid->SetBounds(0, 0, 860, 660);
    grid->SetColCount(8);
    grid->SetRowCount(100000);
    grid->SetDefaultRowHeight(18);
    form.Show();

    auto start = std::chrono::steady_clock::now();
    for (int b = 0; b < 10000; ++b) grid->MergeCells(1 + (b % 3) * 2, 1 + b * 10, 2, 2);  // 2 x 2 blocks
    const double merge = Since(start);

    start = std::chrono::steady_clock::now();
    for (int r = 0; r < 100000; ++r)
        for (int c = 0; c < 8; ++c) grid->SetCellText(c, r, "R" + std::to_string(r) + "C" + std::to_string(c));
    const double fill = Since(start);

    start = std::chrono::steady_clock::now();
    auto image = grid->GetImage();
    const double paint = Since(start);
    std::printf("TBaseGrid 100000 x 8, 10000 merged blocks: merging %.1f ms, fill through SetCellText %.1f ms "
                "(target < 1000 ms), full repaint %.1f ms (target < 50 ms)\n",
                merge, fill, paint);
    // The quick mode stops after the first steps.
    if (tectest::QuickBench()) return 0;

    // Scrolled to the end: the rectangle of a merged block there, as every
    // repaint and edit of it asks, and a full repaint.
    grid->SetTopRow(99950);
    start = std::chrono::steady_clock::now();
    for (int i = 0; i < 1000; ++i) grid->CellRect(1, 99991);
    const double rects = Since(start);
    start = std::chrono::steady_clock::now();
    image = grid->GetImage();
    const double paintEnd = Since(start);
    std::printf("At the last rows: 1000 merged-block rectangles %.1f ms (target < 10 ms), full repaint %.1f ms "
                "(target < 50 ms)\n",
                rects, paintEnd);
    grid->SetTopRow(1);

    // One pasted column of 100,000 cells, taken back and applied again.
    auto* undo = new gridbase::ZAdiZaviDuraRavi(&form);
    grid->SetUndoRedo(undo);
    undo->StartSequence();
    for (int r = 0; r < 100000; ++r) {
        const std::string now = "P" + std::to_string(r);
        undo->RegisterChange(7, r, grid->GetCellText(7, r), now);
        grid->SetCellText(7, r, now);
    }
    undo->StopSequence();
    start = std::chrono::steady_clock::now();
    undo->Undo();
    const double undoTime = Since(start);
    start = std::chrono::steady_clock::now();
    undo->Redo();
    const double redoTime = Since(start);
    std::printf("Undo of a 100000-cell sequence %.1f ms, redo %.1f ms (target < 1000 ms each)\n", undoTime,
                redoTime);
    return 0;
}
