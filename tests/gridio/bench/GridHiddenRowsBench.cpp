// Whole-table calls over a grid whose rows are nearly all hidden, at 20,000
// and 200,000 hidden rows: a one-line LoadFromCSV (the take-back copies the
// hidden rows, the read shows them), InsertFromCSV, a read stopped by its
// handler (the take-back hides them again), Assign from such a grid, and
// Clear.  Each should grow about tenfold from the smaller size to the
// larger.  Reports the times and always succeeds.
//
//   build/tests/gridio_hidden_rows_bench
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>

#include "grid/ExGrid.h"
#include "gridio/GridFiles.h"
#include "gridio/GridIOHooks.h"
#include "platform/gui/Forms.h"
#include "tests/common/BenchMode.h"

namespace {

double Millis(const std::function<void()>& run)
{
    const auto start = std::chrono::steady_clock::now();
    try {
        run();
    } catch (const std::exception&) {
        // a read stopped on purpose
    }
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

grid::TExStringGrid* Hidden(gui::TForm& form, int rows)
{
    auto* g = new grid::TExStringGrid(&form);
    g->SetColCount(3);
    g->SetRowCount(rows + 2);
    for (int r = 1; r < rows + 2; ++r) {
        g->SetCells(1, r, "x" + std::to_string(r));
        g->SetCells(2, r, std::to_string(r));
    }
    g->HideRows(1, rows);
    return g;
}

} // namespace

int main(int, char**)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    gridio::InstallGridIOHooks();
    gui::TForm form(nullptr);
    const std::string csv = (std::filesystem::temp_directory_path() /
                             ("gridio-hidden-bench-" + std::to_string(::getpid()) + ".csv")).string();
    {
        grid::TExStringGrid one(&form);
        one.SetColCount(3);
        one.SetRowCount(3);
        one.SetCells(1, 1, "a");
        gridio::TGridFiles(one).SaveToCSV(csv, false);
    }
    std::printf("%-34s %12s %12s\n", "call", "20,000", "200,000");
    struct TCall {
        const char* Name;
        std::function<void(grid::TExStringGrid&)> Run;
    };
    const TCall calls[] = {
        {"LoadFromCSV, one line", [&](grid::TExStringGrid& g) { gridio::TGridFiles(g).LoadFromCSV(csv, -1); }},
        {"InsertFromCSV, one line", [&](grid::TExStringGrid& g) { gridio::TGridFiles(g).InsertFromCSV(csv, -1); }},
        {"LoadFromCSV stopped, taken back", [&](grid::TExStringGrid& g) {
             g.OnLoadCell = [](rtl::TObject*, int, int, std::string&) { throw std::runtime_error("stop"); };
             gridio::TGridFiles(g).LoadFromCSV(csv, -1);
         }},
        {"Assign into a fresh grid", [&](grid::TExStringGrid& g) {
             grid::TExStringGrid copy(&form);
             copy.Assign(&g);
         }},
        {"Clear", [](grid::TExStringGrid& g) { g.Clear(); }},
    };
    for (const TCall& call : calls) {
        std::printf("%-34s", call.Name);
        double previous = 0;
        for (int rows : tectest::BenchSizes({20000, 200000})) {
            grid::TExStringGrid* g = Hidden(form, rows);
            const double ms = Millis([&] { call.Run(*g); });
            g->OnLoadCell = nullptr;
            delete g;
            std::printf(" %9.1f ms", ms);
            if (previous > 0) std::printf("  (x%.1f)", ms / std::max(previous, 0.001));
            previous = ms;
        }
        std::printf("\n");
    }
    std::filesystem::remove(csv);
    return 0;
}
