// Report object trees built deep: chains of memos nested as deep as a tree
// may go (498 levels), 9,000 and 90,000 objects of them, then saved; and
// chains asked to go 5,000 and 50,000 levels deep, refused at the limit.
// Prints the times and their growth for 10x the objects; never fails.
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "platform/rtl/Exceptions.h"
#include "report/qlrClass.h"
#include "report/qlrXMLSerializer.h"
#include "tests/common/BenchMode.h"

namespace report_tree_bench {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point t0) { return std::chrono::duration<double>(Clock::now() - t0).count(); }

// objects memos in chains of depth levels under one page; the time to build
// them and to save the template.
std::pair<double, double> BuildAndSave(int objects, int depth)
{
    auto report = std::make_unique<qlr::TqlrReport>(nullptr);
    report->EngineOptions()->NewSilentMode = qlr::TqlrSilentMode::simSilent;
    auto* page = new qlr::TqlrReportPage(report.get());
    page->SetName("Page1");
    const auto t0 = Clock::now();
    for (int made = 0; made < objects;) {
        qlr::TqlrComponent* parent = page;
        for (int level = 3; level <= depth && made < objects; ++level, ++made) parent = new qlr::TqlrMemoView(parent);
    }
    const double built = Seconds(t0);
    const auto t1 = Clock::now();
    const auto file = std::filesystem::temp_directory_path() / ("report-tree-bench-" + std::to_string(objects) + ".xml");
    report->SaveToFile(file.string());
    const double saved = Seconds(t1);
    std::filesystem::remove(file);
    return {built, saved};
}

// Nests memos until the tree refuses one; the time and the depth reached.
std::pair<double, int> NestUntilRefused(int asked)
{
    qlr::TqlrReport report(nullptr);
    auto* page = new qlr::TqlrReportPage(&report);
    qlr::TqlrComponent* parent = page;
    int depth = 2;
    const auto t0 = Clock::now();
    try {
        for (; depth < asked; ++depth) parent = new qlr::TqlrMemoView(parent);
    } catch (const rtl::ERangeError&) {
    }
    return {Seconds(t0), depth};
}

} // namespace report_tree_bench

int main(int, char**)
{
    using namespace report_tree_bench;
    const auto small = BuildAndSave(9000, qlr::kMaxObjectDepth);
    std::printf("chains %d deep, 9,000 objects: built %.3f s, saved %.3f s\n", qlr::kMaxObjectDepth, small.first, small.second);
    if (!tectest::QuickBench()) {
        const auto large = BuildAndSave(90000, qlr::kMaxObjectDepth);
        std::printf("chains %d deep, 90,000 objects: built %.3f s (x%.1f), saved %.3f s (x%.1f)\n", qlr::kMaxObjectDepth,
                    large.first, large.first / small.first, large.second, large.second / small.second);
    }
    for (int asked : tectest::BenchSizes({5000, 50000})) {
        const auto [seconds, depth] = NestUntilRefused(asked);
        std::printf("nesting %d levels asked: refused at level %d after %.3f s\n", asked, depth + 1, seconds);
    }
    return 0;
}
