// String grid speed with many hidden rows: a 100,000-row grid filtered to
// 30,000 shown rows, timed for one SetRow with disjunct, persistent row
// selection, a FindFirst of an absent text that includes hidden rows, and
// a QSort with disjunct row selection and MoveRowOnSort; and a second
// ExpandNode with ExpandOne over 10,000 contracted nodes.  Targets: each
// under 100 ms (SetRow and the find within a few ms).  Reports the times
// and always succeeds.
//
//   build/tests/exgrid_hidden_bench
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "grid/ExGrid.h"
#include "grid/ExGridFilter.h"
#include "platform/gui/Forms.h"
#include "tests/common/BenchMode.h"

namespace grid_hidden_bench {

double Since(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// Column 1 holds "keep" on three rows of every ten; a filter on it leaves
// 30,000 of the 100,000 rows shown.
void FillFiltered(grid::TExStringGrid& g)
{
    g.SetRowCount(100001);
    for (int r = 1; r <= 100000; ++r) {
        g.SetCells(0, r, std::to_string(r));
        g.SetCells(1, r, r % 10 < 3 ? "keep" : "drop");
        g.SetCells(2, r, std::to_string((r * 7919) % 100003));
    }
    g.Filter()->Clear();
    auto* f = g.Filter()->Add();
    f->SetColumn(1);
    f->SetCondition("keep");
    g.SetFilterActive(true);
}

} // namespace grid_hidden_bench

int main(int, char**)
{
    using namespace grid_hidden_bench;
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    gui::TForm form(nullptr);
    form.SetBounds(0, 0, 900, 700);
    auto* g = new grid::TExStringGrid(&form);
    g->SetParent(&form);
    g->SetBounds(0, 0, 860, 660);
    g->SetColCount(4);
    form.Show();

    FillFiltered(*g);
    const int shown = g->RowCount() - 1;
    g->MouseActions()->SetDisjunctRowSelect(true);
    g->MouseActions()->SetRowSelectPersistent(true);
    auto start = std::chrono::steady_clock::now();
    g->SetRow(15000);
    const double setRow = Since(start);

    g->MouseActions()->SetDisjunctRowSelect(false);
    g->MouseActions()->SetRowSelectPersistent(false);
    // The best of several finds: one pass is short enough for a loaded
    // machine to blur it.
    const char* repeat = std::getenv("EXGRID_FIND_REPEAT");
    const int finds = repeat ? std::atoi(repeat) : tectest::BenchSteps(5);
    gui::TPoint at;
    double find = 1e9;
    for (int k = 0; k < finds; ++k) {
        start = std::chrono::steady_clock::now();
        at = g->FindFirst("absent", grid::TFindParams{grid::TFindParameters::fnIncludeHiddenRows});
        find = std::min(find, Since(start));
    }
    // The same find over the shown rows only, for comparison.
    double plainFind = 1e9;
    for (int k = 0; k < finds; ++k) {
        start = std::chrono::steady_clock::now();
        g->FindFirst("absent", grid::TFindParams{});
        plainFind = std::min(plainFind, Since(start));
    }

    g->MouseActions()->SetDisjunctRowSelect(true);
    g->Navigation()->SetMoveRowOnSort(true);
    g->SortSettings()->SetColumn(2);
    start = std::chrono::steady_clock::now();
    g->QSort();
    const double sort = Since(start);
    g->MouseActions()->SetDisjunctRowSelect(false);
    g->Navigation()->SetMoveRowOnSort(false);

    g->SetFilterActive(false);
    g->Filter()->Clear();
    g->SetRowCount(40001);
    for (int k = 0; k < 10000; ++k) g->AddNode(1 + 4 * k, 4);
    g->ContractAll();
    g->CellNode()->SetExpandOne(true);
    g->ExpandNode(1);
    start = std::chrono::steady_clock::now();
    g->ExpandNode(4 * 5000 + 1);
    const double expand = Since(start);

    std::printf("100,000 rows filtered to %d shown: SetRow (disjunct, persistent) %.1f ms, FindFirst of an absent "
                "text with hidden rows %.1f ms (best of %d, found %d,%d), QSort (disjunct, MoveRowOnSort) %.1f ms\n",
                shown, setRow, find, finds, at.X, at.Y, sort);
    std::printf("FindFirst of the absent text over the shown rows only: %.1f ms (best of %d)\n", plainFind, finds);
    std::printf("second ExpandNode with ExpandOne over 10,000 nodes: %.1f ms (%d rows shown)\n", expand, g->RowCount());
    std::printf("targets: each under 100 ms, SetRow and FindFirst within a few ms\n");
    return 0;
}
