// Cross-tab filling speed: 10,000 and 100,000 distinct rows of two levels
// (97 groups) in arrival, grouping and ascending order, keys arriving in
// shuffled order; AddValue and EndMatrix timed apart. Reports its times
// and always succeeds.
//
//   build/tests/reportout_cross_bench
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <numeric>
#include <random>
#include <vector>

#include "reportout/qlrCross.h"

namespace {

double Since(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

qlr::TqlrCrossSize FakeMeasure(qlr::TqlrCustomMemoView*) { return {40, 20}; }

} // namespace

int main()
{
    using qlr::TqlrCrossSortOrder;
    using rtl::Variant;
    std::printf("%-10s %8s %12s %12s\n", "order", "rows", "AddValue s", "EndMatrix s");
    const std::pair<const char*, TqlrCrossSortOrder> orders[] = {{"arrival", TqlrCrossSortOrder::soNone},
                                                                 {"grouping", TqlrCrossSortOrder::soGrouping},
                                                                 {"ascending", TqlrCrossSortOrder::soAscending}};
    for (const auto& [name, order] : orders) {
        for (int n : {10000, 100000}) {
            std::vector<int> keys(static_cast<std::size_t>(n));
            std::iota(keys.begin(), keys.end(), 0);
            std::shuffle(keys.begin(), keys.end(), std::mt19937(5));
            qlr::TqlrCrossView view(nullptr);
            view.OnMeasureMemo = FakeMeasure;
            view.SetRowLevels(2);
            view.SetRowSort(0, order);
            view.SetRowSort(1, order);
            view.BeginMatrix();
            auto t0 = std::chrono::steady_clock::now();
            for (int k : keys) view.AddValue({Variant(k % 97), Variant(k)}, {Variant("Obscuration")}, {Variant(k * 0.5)});
            const double add = Since(t0);
            t0 = std::chrono::steady_clock::now();
            view.EndMatrix();
            const double end = Since(t0);
            std::printf("%-10s %8d %12.3f %12.3f\n", name, n, add, end);
        }
    }
    return 0;
}
