// Source pages of a prepared report at a tenth of the largest size and at
// it: a template page copied whole (AddSourcePage) and objects added one by
// one to a source page (AddToSourcePage, as a cross-tab adds its cells).
// Prints the times and their growth for 10x the objects; never fails.
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstdio>
#include <memory>

#include "report/qlrClass.h"
#include "report/qlrPreviewPages.h"
#include "tests/common/BenchMode.h"

namespace source_page_bench {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

// A report with one page of n memos on a band.
struct TTemplate {
    qlr::TqlrReport Report{nullptr};
    qlr::TqlrReportPage* Page;
    qlr::TqlrMasterData* Band;
    explicit TTemplate(int n)
    {
        Page = new qlr::TqlrReportPage(&Report);
        Page->SetName("Page1");
        Band = new qlr::TqlrMasterData(Page);
        Band->SetName("MasterData1");
        for (int i = 1; i <= n; ++i) {
            auto* memo = new qlr::TqlrMemoView(Band);
            memo->SetName("Memo" + std::to_string(i));
            memo->SetBounds(10 * (i % 60), 10 * (i / 60), 10, 10);
        }
    }
};

double AddSourcePage(int n)
{
    TTemplate t(n);
    auto* pages = dynamic_cast<qlr::TqlrPreviewPages*>(t.Report.PreviewPages());
    pages->Initialize();
    const auto start = Clock::now();
    pages->AddSourcePage(t.Page);
    return Seconds(Clock::now() - start);
}

double AddToSourcePage(int n)
{
    TTemplate t(1);
    auto* pages = dynamic_cast<qlr::TqlrPreviewPages*>(t.Report.PreviewPages());
    pages->Initialize();
    pages->AddSourcePage(t.Page);
    auto* memo = dynamic_cast<qlr::TqlrMemoView*>(t.Report.FindObject("Memo1"));
    const auto start = Clock::now();
    for (int i = 0; i < n; ++i) pages->AddToSourcePage(memo);
    return Seconds(Clock::now() - start);
}

// Each time is printed as soon as it is measured.
void Row(const char* what, int small, int large, double (*run)(int))
{
    const double a = run(small);
    std::printf("%-16s %7d objects %8.3f s", what, small, a);
    std::fflush(stdout);
    if (tectest::QuickBench()) {
        std::printf("\n");
        return;
    }
    const double b = run(large);
    std::printf("   %7d objects %8.3f s   growth %5.1fx\n", large, b, a > 0 ? b / a : 0.0);
    std::fflush(stdout);
}

} // namespace source_page_bench

// An argument divides the sizes (to measure a slow build).
int main(int argc, char** argv)
{
    using namespace source_page_bench;
    const int divisor = argc > 1 ? std::max(1, std::atoi(argv[1])) : 1;
    Row("AddSourcePage", 10000 / divisor, 100000 / divisor, AddSourcePage);
    Row("AddToSourcePage", 2000 / divisor, 20000 / divisor, AddToSourcePage);
    return 0;
}
