// String grid painting speed: a 100,000 x 8 grid with coloured rows, one
// full repaint of a 1200 x 800 view and 500 vertical scroll steps, each
// followed by painting what the step left pending on the shown form (what
// the screen gets).  Then 200 single-cell changes each followed by the
// grid's Update, and 200 scroll steps over a gradient background.  Reports
// the times (targets: repaint under 30 ms, the scroll steps under 3 s) and
// always succeeds.
//
//   build/tests/exgrid_paint_bench
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "grid/ExGrid.h"
#include "platform/gui/Forms.h"
#include "platform/gui/WindowPixels.h"
#include "tests/common/BenchMode.h"

namespace grid_paint_bench {

double Since(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

} // namespace grid_paint_bench

int main(int, char**)
{
    using namespace grid_paint_bench;
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    gui::TForm form(nullptr);
    form.SetBounds(0, 0, 1300, 900);
    auto* grid = new grid::TExStringGrid(&form);
    grid->SetParent(&form);
    grid->SetBounds(0, 0, 1200, 800);
    grid->SetColCount(8);
    grid->SetRowCount(100000);
    grid->SetDefaultColWidth(140);
    grid->SetDefaultRowHeight(20);
    for (int r = 1; r < 100000; ++r) {
        for (int c = 0; c < 8; ++c) grid->SetCells(c, r, "cell " + std::to_string(c) + "," + std::to_string(r));
        if (r % 3 == 0) grid->SetRowColor(r, 0xF0FAFF);
    }
    form.Show();
    if (gui::Application) gui::Application->ProcessMessages();
    // The quick mode paints one look and takes a single step of each kind.
    const int scrolls = tectest::BenchSteps(500), changes = tectest::BenchSteps(200);
    for (grid::TGridLook look : tectest::BenchSizes({grid::TGridLook::glXP, grid::TGridLook::glStandard})) {
        grid->SetLook(look);
        grid->SetTopRow(1);
        auto warm = grid->GetImage();
        auto start = std::chrono::steady_clock::now();
        auto shot = grid->GetImage();
        const double repaint = Since(start);
        gui::PaintPending(&form);
        start = std::chrono::steady_clock::now();
        for (int i = 0; i < scrolls; ++i) {
            grid->SetTopRow(2 + i * 7);
            gui::PaintPending(&form);
        }
        const double scroll = Since(start);
        std::printf("string grid 100,000 x 8, coloured rows, %s: full repaint of 1200 x 800 %.1f ms "
                    "(target < 30 ms), %d scroll steps with repaint %.0f ms (target < 3000 ms for 500)\n",
                    look == grid::TGridLook::glXP ? "look glXP" : "look glStandard", repaint, scrolls, scroll);
    }

    // One cell changed and the control's Update called, 200 times: only the
    // changed cell needs painting.
    grid->SetTopRow(1);
    gui::PaintPending(&form);
    auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < changes; ++i) {
        grid->SetCells(1 + i % 7, 1 + i % 30, "changed " + std::to_string(i));
        grid->Update();
    }
    const double update = Since(start);
    std::printf("string grid 100,000 x 8: %d single-cell changes, each followed by Update %.0f ms\n", changes, update);

    // A vertical gradient behind the cells and below the last row: every
    // scroll step repaints the whole grid.
    grid->BackGround()->SetColor(0xFFF0E0);
    grid->BackGround()->SetColorTo(0xE0F0FF);
    grid->BackGround()->SetDisplay(grid::TBackGroundDisplay::bdGradientVert);
    grid->SetTopRow(1);
    gui::PaintPending(&form);
    start = std::chrono::steady_clock::now();
    for (int i = 0; i < changes; ++i) {
        grid->SetTopRow(2 + i * 401);
        gui::PaintPending(&form);
    }
    const double background = Since(start);
    std::printf("string grid 100,000 x 8 with a gradient background: %d scroll steps with repaint %.0f ms\n",
                changes, background);
    return 0;
}
