// Cross-tab filling speed at 10x steps: 30,000 and 300,000 distinct rows,
// 10,000 and 100,000 distinct columns, of two levels (97 groups) in
// arrival, grouping, ascending and descending order, keys arriving in
// shuffled order; AddValue and EndMatrix timed apart, with the growth of
// AddValue from one size to the next; then a key collection filled with a
// Find and an item read between records at 3,000, 30,000 and 300,000 keys;
// then 3,000, 30,000 and 300,000 texts gathered in one cell, duplicates
// kept or dropped, of one line and of two.
// Then EndMatrix alone (totals, header trees, layout, measured by the view's
// own measurer as a report measures) at 10,000 and 100,000 row keys: one
// ascending level by one column, one level by three columns with two cell
// levels, and two levels (97 groups) by three columns with two cell levels.
// Then a whole report printing a cross-tab of 10,000 and 100,000 rows by
// three columns (fill, EndMatrix, cutting into pages, printing the cells).
// Reports its times and always succeeds.
//
//   build/tests/reportout_cross_bench
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstdio>
#include <numeric>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "reportout/qlrCross.h"
#include "tests/common/BenchMode.h"
// The engine rig reads golden files from here; the benchmark uses none.
#define TEST_DATA_DIR ""
#include "tests/report/EngineFixture.h"
#undef TEST_DATA_DIR

namespace cross_bench {

double Since(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

qlr::TqlrCrossSize FakeMeasure(qlr::TqlrCustomMemoView*) { return {40, 20}; }

// Fills a cross-tab with n distinct keys of two levels (97 groups) in
// shuffled order, as rows or as columns; the seconds of AddValue, and of
// EndMatrix in end.

double Fill(qlr::TqlrCrossSortOrder order, int n, bool asColumns, double& end)
{
    using rtl::Variant;
    std::vector<int> keys(static_cast<std::size_t>(n));
    std::iota(keys.begin(), keys.end(), 0);
    std::shuffle(keys.begin(), keys.end(), std::mt19937(5));
    qlr::TqlrCrossView view(nullptr);
    view.OnMeasureMemo = FakeMeasure;
    if (asColumns) {
        view.SetColumnLevels(2);
        view.SetColumnSort(0, order);
        view.SetColumnSort(1, order);
    } else {
        view.SetRowLevels(2);
        view.SetRowSort(0, order);
        view.SetRowSort(1, order);
    }
    view.BeginMatrix();
    auto t0 = std::chrono::steady_clock::now();
    for (int k : keys) {
        const qlr::TqlrVariantArray key{Variant(k % 97), Variant(k)}, other{Variant("Obscuration")};
        view.AddValue(asColumns ? other : key, asColumns ? key : other, {Variant(k * 0.5)});
    }
    const double add = Since(t0);
    t0 = std::chrono::steady_clock::now();
    if (!asColumns) view.EndMatrix();  // the layout of 100,000 columns is not what is measured here
    end = Since(t0);
    return add;
}

// Fills a key collection of n distinct two-level keys in shuffled order with
// a Find and a read of the first item after every record; the seconds.
double FillInterleaved(qlr::TqlrCrossSortOrder order, int n)
{
    using rtl::Variant;
    std::vector<int> keys(static_cast<std::size_t>(n));
    std::iota(keys.begin(), keys.end(), 0);
    std::shuffle(keys.begin(), keys.end(), std::mt19937(5));
    qlr::TqlrSortArray sort;
    sort.fill(order);
    qlr::TqlrCrossRows rows(2, sort, 1);
    const auto t0 = std::chrono::steady_clock::now();
    for (int k : keys) {
        const qlr::TqlrVariantArray key{Variant(k % 97), Variant(k)};
        rows.Row(key);
        int at = 0;
        rows.Find(key, at);
        (void)rows.Items(0);
    }
    return Since(t0);
}

// Gathers n texts, half of them repeated, into one cell (no function:
// texts join by lines); with duplicates off a text the cell holds as whole
// lines is not added again.  Texts of two lines are addresses; the seconds.
double GatherTexts(int n, bool duplicates, bool twoLines)
{
    using rtl::Variant;
    qlr::TqlrCrossView view(nullptr);
    view.OnMeasureMemo = FakeMeasure;
    view.AllowDuplicates = duplicates;
    view.SetCellFunctions(0, qlr::TqlrCrossFunction::cfNone);
    view.BeginMatrix();
    const auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < n; ++i) {
        const std::string k = std::to_string(i % (n / 2 + 1));
        view.AddValue({Variant("Totality")}, {Variant("Contact")},
                      {Variant(twoLines ? "street " + k + "\r\ntown " + k : "eclipse " + k)});
    }
    return Since(t0);
}

// Texts of 2, 3, .., k lines, each line "a" or "b", into one cell with
// duplicates off (every line is known, each text a new line count): the
// seconds and the lines given.
double GatherLineCounts(int k, std::size_t& lines)
{
    using rtl::Variant;
    qlr::TqlrCrossView view(nullptr);
    view.OnMeasureMemo = FakeMeasure;
    view.AllowDuplicates = false;
    view.SetCellFunctions(0, qlr::TqlrCrossFunction::cfNone);
    view.BeginMatrix();
    std::mt19937 random(7);
    lines = 0;
    const auto t0 = std::chrono::steady_clock::now();
    for (int i = 2; i <= k; ++i) {
        std::string text;
        for (int l = 0; l < i; ++l) text += (l ? "\r\n" : "") + std::string(random() & 1 ? "a" : "b");
        view.AddValue({Variant("r")}, {Variant("c")}, {Variant(text)});
        lines += static_cast<std::size_t>(i);
    }
    return Since(t0);
}

// The shapes EndMatrix is timed at: row levels (the first level's groups:
// 97), columns and cell levels (a sum and an average).
struct TShape {
    const char* Name;
    int RowLevels, Columns, CellLevels;
};

// Fills n distinct row keys in shuffled order and times EndMatrix alone,
// measured by the view's own measurer; the seconds.
double EndMatrixAt(int n, const TShape& shape)
{
    using rtl::Variant;
    std::vector<int> keys(static_cast<std::size_t>(n));
    std::iota(keys.begin(), keys.end(), 0);
    std::shuffle(keys.begin(), keys.end(), std::mt19937(3));
    qlr::TqlrCrossView view(nullptr);
    view.SetRowLevels(shape.RowLevels);
    view.SetCellLevels(shape.CellLevels);
    view.SetCellFunctions(0, qlr::TqlrCrossFunction::cfSum);
    if (shape.CellLevels > 1) view.SetCellFunctions(1, qlr::TqlrCrossFunction::cfAvg);
    const char* names[] = {"umbral", "penumbral", "total"};
    view.BeginMatrix();
    for (int k : keys) {
        const qlr::TqlrVariantArray row = shape.RowLevels == 2 ? qlr::TqlrVariantArray{Variant(k % 97), Variant(k)}
                                                               : qlr::TqlrVariantArray{Variant(k)};
        for (int c = 0; c < shape.Columns; ++c) view.AddValue(row, {Variant(names[c % 3])}, {Variant(k % 11), Variant(k * 0.25)});
    }
    const auto t0 = std::chrono::steady_clock::now();
    view.EndMatrix();
    return Since(t0);
}

// A report printing a cross-tab of n rows by three columns through the
// band engine on 100 mm pages, measured by the view's own measurer; the
// seconds of the whole run, and the pages.
double PrintAt(int n, int& pages)
{
    using rtl::Variant;
    enginetest::Rig rig;
    auto* band = rig.Band<qlr::TqlrMasterData>("MasterData1", 0, 20);
    band->SetRowCount(1);
    auto* cross = new qlr::TqlrCrossView(band);
    cross->SetName("Cross1");
    cross->SetBounds(0, 0, 100, 20);
    rig.report.OnBeforePrint = [cross, n](qlr::TqlrReportComponent* c) {
        if (c != cross) return;
        for (int i = 0; i < n; ++i)
            for (int col = 0; col < 3; ++col) cross->AddValue({Variant(i)}, {Variant(col)}, {Variant(i)});
    };
    const auto t0 = std::chrono::steady_clock::now();
    rig.Run();
    pages = rig.pages->GetCount();
    return Since(t0);
}

} // namespace cross_bench

int main(int, char**)
{
    using namespace cross_bench;
    using qlr::TqlrCrossSortOrder;
    const std::pair<const char*, TqlrCrossSortOrder> orders[] = {{"arrival", TqlrCrossSortOrder::soNone},
                                                                 {"grouping", TqlrCrossSortOrder::soGrouping},
                                                                 {"ascending", TqlrCrossSortOrder::soAscending},
                                                                 {"descending", TqlrCrossSortOrder::soDescending}};
    std::printf("%-8s %-10s %8s %12s %12s %8s\n", "keys", "order", "count", "AddValue s", "EndMatrix s", "growth");
    for (bool columns : {false, true}) {
        const int small = columns ? 10000 : 30000;
        for (const auto& [name, order] : orders) {
            double previous = 0;
            const int sizes[] = {small, small * 10};
            for (int n : std::vector<int>(sizes, sizes + tectest::BenchSizes(2))) {
                double end = 0;
                const double add = Fill(order, n, columns, end);
                char growth[16] = "";
                if (previous > 0) std::snprintf(growth, sizeof growth, "%.1fx", add / previous);
                std::printf("%-8s %-10s %8d %12.3f %12.3f %8s\n", columns ? "columns" : "rows", name, n, add, end, growth);
                previous = add;
            }
        }
    }
    std::printf("\n%-8s %-10s %8s %12s %8s\n", "reads", "order", "count", "Row+Find+Items s", "growth");
    for (const auto& [name, order] : orders) {
        double previous = 0;
        const int sizes[] = {3000, 30000, 300000};
        for (int n : std::vector<int>(sizes, sizes + tectest::BenchSizes(3))) {
            const double s = FillInterleaved(order, n);
            char growth[16] = "";
            if (previous > 0) std::snprintf(growth, sizeof growth, "%.1fx", s / previous);
            std::printf("%-8s %-10s %8d %12.3f %8s\n", "between", name, n, s, growth);
            previous = s;
        }
    }
    std::printf("\n%-26s %8s %12s %8s\n", "texts into one cell", "count", "AddValue s", "growth");
    for (const auto& [name, duplicates, twoLines] : {std::tuple{"lines, duplicates kept", true, false},
                                                     std::tuple{"lines, duplicates off", false, false},
                                                     std::tuple{"addresses, duplicates off", false, true}}) {
        double previous = 0;
        const int sizes[] = {3000, 30000, 300000};
        for (int n : std::vector<int>(sizes, sizes + tectest::BenchSizes(3))) {
            const double s = GatherTexts(n, duplicates, twoLines);
            char growth[16] = "";
            if (previous > 0) std::snprintf(growth, sizeof growth, "%.1fx", s / previous);
            std::printf("%-26s %8d %12.3f %8s\n", name, n, s, growth);
            previous = s;
        }
    }
    std::printf("\n%-26s %8s %12s %8s\n", "texts of 2..K lines", "lines", "AddValue s", "growth");
    double previous = 0;
    const int ks[] = {32, 100, 316, 400};
    for (int k : std::vector<int>(ks, ks + tectest::BenchSizes(4))) {
        std::size_t lines = 0;
        const double s = GatherLineCounts(k, lines);
        char growth[16] = "";
        if (previous > 0) std::snprintf(growth, sizeof growth, "%.1fx", s / previous);
        std::printf("%-26s %8zu %12.3f %8s\n", ("K = " + std::to_string(k)).c_str(), lines, s, growth);
        previous = s;
    }
    std::printf("\n%-30s %9s %12s %8s\n", "EndMatrix alone", "row keys", "EndMatrix s", "growth");
    for (const TShape& shape : {TShape{"1 level x 1 column", 1, 1, 1}, TShape{"1 level x 3 columns x 2 cells", 1, 3, 2},
                                TShape{"2 levels x 3 columns x 2 cells", 2, 3, 2}}) {
        double previousEnd = 0;
        const int sizes[] = {10000, 100000};
        for (int n : std::vector<int>(sizes, sizes + tectest::BenchSizes(2))) {
            const double s = EndMatrixAt(n, shape);
            char growth[16] = "";
            if (previousEnd > 0) std::snprintf(growth, sizeof growth, "%.1fx", s / previousEnd);
            std::printf("%-30s %9d %12.3f %8s\n", shape.Name, n, s, growth);
            previousEnd = s;
        }
    }
    std::printf("\n%-30s %9s %12s %8s %8s\n", "printed in a report", "rows", "run s", "pages", "growth");
    double previousRun = 0;
    const int printSizes[] = {10000, 100000};
    for (int n : std::vector<int>(printSizes, printSizes + tectest::BenchSizes(2))) {
        int pages = 0;
        const double s = PrintAt(n, pages);
        char growth[16] = "";
        if (previousRun > 0) std::snprintf(growth, sizeof growth, "%.1fx", s / previousRun);
        std::printf("%-30s %9d %12.3f %8d %8s\n", "1 level x 3 columns", n, s, pages, growth);
        previousRun = s;
    }
    return 0;
}
