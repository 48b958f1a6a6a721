// A title band with two rows of memos, the memos of a row stacked on one
// rectangle (variants of which conditions show one), 4,000 and 16,000 of
// them, and two rows of full-width memos: each prepared into the report's
// pages.  The shift relations must not grow with the square of the memos.
// Prints the times and their growth for 4x the memos; never fails.
#include <chrono>
#include <cstdio>
#include <string>

#include "report/qlrClass.h"
#include "tests/common/BenchMode.h"

namespace stacked_memos_bench {

// memos memos in two rows on a title band; stacked: each row's memos on
// one rectangle, else each row's memos side by side on the page's width,
// every one as wide as the page.  The seconds PrepareReport takes.
double Prepare(int memos, bool stacked)
{
    qlr::TqlrReport report(nullptr);
    report.EngineOptions()->NewSilentMode = qlr::TqlrSilentMode::simSilent;
    auto* page = new qlr::TqlrReportPage(&report);
    page->SetName("Page1");
    auto* band = new qlr::TqlrReportTitle(page);
    band->SetName("ReportTitle1");
    band->SetBounds(0, 0, 700, 60);
    for (int k = 0; k < memos; ++k) {
        auto* memo = new qlr::TqlrMemoView(band);
        memo->SetName("Memo" + std::to_string(k + 1));
        const int row = k < memos / 2 ? 0 : 1;
        if (stacked)
            memo->SetBounds(100, row * 30, 200, 20);
        else
            memo->SetBounds(0, row * 30, 700, 20);
        memo->SetText(k % 2 ? "x" : "");
    }
    const auto t0 = std::chrono::steady_clock::now();
    const bool ok = report.PrepareReport();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    if (!ok) std::printf("errors: %s\n", report.Errors()->Text().c_str());
    return seconds;
}

void Run(bool stacked)
{
    double previous = 0;
    for (int memos : tectest::BenchSizes({4000, 16000})) {
        const double seconds = Prepare(memos, stacked);
        std::printf("%6d memos in two rows, %s: %.2f s", memos, stacked ? "stacked on one rectangle" : "full width",
                    seconds);
        if (previous > 0) std::printf(" (x%.1f for 4x the memos)", seconds / previous);
        std::printf("\n");
        std::fflush(stdout);
        previous = seconds;
    }
}

} // namespace stacked_memos_bench

int main(int, char**)
{
    stacked_memos_bench::Run(true);
    stacked_memos_bench::Run(false);
    return 0;
}
