// String grid sorting and node speed: 100,000 x 8 cells sorted by a
// numeric column (target under 1.5 s) and by a text column (under 2 s),
// the unsorted order restored (under 1 s), a two-key indexed sort (under
// 3 s), 10,000 nodes contracted and expanded (under 1 s), and the unsorted
// index of a row at 10x steps of rows.  Reports the times and always succeeds.
//
//   build/tests/exgrid_sort_bench
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "grid/ExGrid.h"
#include "platform/gui/Forms.h"
#include "tests/common/BenchMode.h"

namespace grid_sort_bench {

double Since(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// Column 1: numbers, column 2: words, column 3: a few repeated keys; the
// rest: row texts.  A fixed pseudo-random order, the same every run.
void Fill(grid::TExStringGrid& g, int rows)
{
    g.SetRowCount(rows + 1);
    uint32_t seed = 12345;
    auto next = [&seed] {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 8) & 0xFFFFFF;
    };
    static const char* words[] = {"alpha", "Bravo", "charlie", "Delta", "echo", "Foxtrot", "golf", "Hotel"};
    for (int r = 1; r <= rows; ++r) {
        const uint32_t v = next();
        g.SetCells(0, r, std::to_string(r));
        g.SetCells(1, r, std::to_string(v % 1000000) + "." + std::to_string(v % 100));
        g.SetCells(2, r, std::string(words[v % 8]) + " " + std::to_string(next() % 100000));
        g.SetCells(3, r, words[next() % 8]);
        for (int c = 4; c < 8; ++c) g.SetCells(c, r, "c" + std::to_string(c) + ":" + std::to_string(r));
    }
}

} // namespace grid_sort_bench

int main(int, char**)
{
    using namespace grid_sort_bench;
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    gui::TForm form(nullptr);
    form.SetBounds(0, 0, 900, 700);
    auto* g = new grid::TExStringGrid(&form);
    g->SetParent(&form);
    g->SetBounds(0, 0, 860, 660);
    g->SetColCount(8);
    // The quick mode sorts a tenth of the rows.
    const int rows = tectest::BenchSize(100000, 10000);
    Fill(*g, rows);
    form.Show();

    auto start = std::chrono::steady_clock::now();
    g->Sort(1, grid::TSortDirection::sdAscending);
    const double numeric = Since(start);
    const int numericCompares = g->Compares();

    start = std::chrono::steady_clock::now();
    g->Sort(2, grid::TSortDirection::sdAscending);
    const double text = Since(start);

    start = std::chrono::steady_clock::now();
    g->QUnSort();
    const double unsort = Since(start);
    const bool restored = g->Cells(0, 1) == "1" && g->Cells(0, rows) == std::to_string(rows);

    g->SortIndexes()->Clear();
    g->SortIndexes()->AddIndex(3, true);
    g->SortIndexes()->AddIndex(1, false);
    start = std::chrono::steady_clock::now();
    g->QSortIndexed();
    const double indexed = Since(start);

    // 10,000 nodes of 4 rows each.
    g->SetRowCount(40001);
    for (int k = 0; k < 10000; ++k) g->AddNode(1 + 4 * k, 4);
    start = std::chrono::steady_clock::now();
    g->ContractAll();
    const double contract = Since(start);
    const int shown = g->RowCount();
    start = std::chrono::steady_clock::now();
    g->ExpandAll();
    const double expand = Since(start);

    std::printf("sort %d x 8 by a numeric column: %.0f ms (target 1500 ms, %d comparisons)\n", rows, numeric,
                numericCompares);
    std::printf("sort %d x 8 by a text column: %.0f ms (target 2000 ms)\n", rows, text);
    std::printf("restore the unsorted order: %.0f ms (target 1000 ms)%s\n", unsort, restored ? "" : " NOT RESTORED");
    std::printf("two-key indexed sort: %.0f ms (target 3000 ms)\n", indexed);
    std::printf("10,000 nodes contracted: %.0f ms, expanded: %.0f ms, together %.0f ms (target 1000 ms; %d rows shown "
                "contracted, %d expanded)\n",
                contract, expand, contract + expand, shown, g->RowCount());

    // The unsorted index of 10,000 rows spread over a cross reference of
    // 10,000, 100,000 and 1,000,000 rows (the reverse order): the time of
    // the calls should not grow with the list.
    for (int n : tectest::BenchSizes({10000, 100000, 1000000})) {
        std::vector<int>& list = g->SortRowXRef();
        list.resize(static_cast<std::size_t>(n));
        for (int i = 0; i < n; ++i) list[static_cast<std::size_t>(i)] = n - 1 - i;
        long sum = 0;
        start = std::chrono::steady_clock::now();
        for (int k = 0; k < 10000; ++k) sum += g->UnSortedRowIndex(static_cast<int>(static_cast<long>(k) * n / 10000));
        std::printf("UnSortedRowIndex, 10,000 calls over %d rows: %.1f ms (%ld)\n", n, Since(start), sum);
    }
    return 0;
}
