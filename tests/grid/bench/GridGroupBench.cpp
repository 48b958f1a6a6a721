// Grouping at scale in its heaviest shape: groups of two rows with summary
// rows, sub-grouped (100,000 data rows become 400,000 rows), at a tenth of
// the size too.  Group, SubGroup, ContractAll, ExpandAll, SubUnGroup and
// UnGroup of a contracted grid, each timed in CPU seconds (target: each
// under 1 s at 100,000 rows, growth near 10x).  Reports and always succeeds.
// TEC_BENCH_QUICK=1 runs the smaller size only.
//
//   build/tests/exgrid_group_bench
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <string>

#include "grid/ExGrid.h"
#include "platform/gui/Forms.h"
#include "tests/common/BenchMode.h"

namespace grid_group_bench {

double CpuSeconds(const std::function<void()>& call)
{
    const std::clock_t start = std::clock();
    call();
    return double(std::clock() - start) / CLOCKS_PER_SEC;
}

// A grid of cols columns and rows data rows under one fixed row and column.
void Place(gui::TForm& form, grid::TExStringGrid& g, int cols, int rows)
{
    form.SetBounds(0, 0, 600, 400);
    g.SetParent(&form);
    g.SetBounds(0, 0, 580, 380);
    g.SetColCount(cols);
    g.SetRowCount(rows + 1);
    g.SetFixedCols(1);
    g.SetFixedRows(1);
}

void Run(int rows)
{
    gui::TForm form(nullptr);
    grid::TExStringGrid g(&form);
    Place(form, g, 6, rows);
    for (int r = 1; r <= rows; ++r) {
        g.SetCells(1, r, "n" + std::to_string(r));
        g.SetCells(2, r, "k" + std::to_string(100000 + (r - 1) / 2));
        g.SetCells(3, r, std::string(1, "pq"[(r - 1) % 2]));
        g.SetCells(4, r, std::to_string(r % 97));
    }
    g.Grouping()->SetSummary(true);
    form.Show();
    std::printf("%6d data rows in groups of 2, with summary rows:", rows);
    const auto timed = [](const char* name, const std::function<void()>& call) {
        std::printf(" %s %.2f", name, CpuSeconds(call));
        std::fflush(stdout);
    };
    timed("Group", [&] { g.Group(2); });
    timed("SubGroup", [&] { g.SubGroup(2); });
    timed("ContractAll", [&] { g.ContractAll(); });
    timed("ExpandAll", [&] { g.ExpandAll(); });
    timed("SubUnGroup", [&] { g.SubUnGroup(2); });
    timed("SubGroup", [&] { g.SubGroup(2); });
    timed("ContractAll", [&] { g.ContractAll(); });
    timed("UnGroup (contracted)", [&] { g.UnGroup(); });
    std::printf(" (%d rows after)\n", g.RowCount());
}

// Sorts inside 300 large groups with summary rows: each exchange checks
// that both rows are as deep in the groups, which must not walk the group
// (growth near 10x, not 100x).
void RunLargeGroups(int rows)
{
    gui::TForm form(nullptr);
    grid::TExStringGrid g(&form);
    Place(form, g, 5, rows);
    for (int r = 1; r <= rows; ++r) {
        g.SetCells(1, r, "g" + std::to_string(r % 300));
        g.SetCells(2, r, std::to_string((r * 7919LL) % 1000));
        g.SetCells(3, r, "k" + std::to_string((r * 104729LL) % rows));
    }
    g.Grouping()->SetSummary(true);
    form.Show();
    g.Group(1);
    std::printf("%6d data rows in 300 groups, with summary rows:", rows);
    const auto timed = [](const char* name, const std::function<void()>& call) {
        std::printf(" %s %.2f", name, CpuSeconds(call));
        std::fflush(stdout);
    };
    timed("Sort(2, asc)", [&] { g.Sort(2, grid::TSortDirection::sdAscending); });
    timed("QUnSort", [&] { g.QUnSort(); });
    timed("SortByColumn(3)", [&] { g.SortByColumn(3); });
    std::printf(" (%d rows)\n", g.RowCount());
}

} // namespace grid_group_bench

int main(int, char**)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    for (int rows : tectest::BenchSizes({10000, 100000})) grid_group_bench::Run(rows);
    for (int rows : tectest::BenchSizes({10000, 100000})) grid_group_bench::RunLargeGroups(rows);
    return 0;
}
