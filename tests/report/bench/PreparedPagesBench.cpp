// A prepared report of 1,000 pages of 50 memos each, in Latin, Greek,
// Cyrillic and CJK text: filled as the engine would, saved to a file,
// loaded whole and partially, every page drawn as the preview does, and
// every page exported (to a filter that only counts, and to PDF).  200
// random pages are rebuilt with pages swapped to the temporary file.
// Prints the times, never fails.
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <random>

#include "platform/gui/Graphics.h"
#include "platform/rtl/Streams.h"
#include "report/qlrClass.h"
#include "report/qlrPreviewPages.h"
#include "reportout/qlrExportPDF.h"
#include "tests/common/BenchMode.h"

namespace prepared_pages_bench {

using Clock = std::chrono::steady_clock;
// Turns a steady_clock duration into fractional milliseconds, so a 1.5 ms draw is kept as 1.5 and
// is not rounded down to 1.
double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// ExportObject raises Objects once per object and StartPage raises Pages once per page. The export
// timing then covers walking the pages without writing any output.
class CountingFilter : public qlr::TqlrCustomExportFilter {
public:
    CountingFilter() : TqlrCustomExportFilter(NoRegister{}) { ShowDialog = false; }
    int Objects = 0, Pages = 0;
    void StartPage(qlr::TqlrReportPage*, int) override { ++Pages; }
    void ExportObject(qlr::TqlrComponent*) override { ++Objects; }
};

// Memo i on every page takes word i % 4, so each page holds all four words.
const char* const kWords[] = {"Eclipse", "\xCE\x88\xCE\xBA\xCE\xBB\xCE\xB5\xCE\xB9\xCF\x88\xCE\xB7",
                              "\xD0\x97\xD0\xB0\xD1\x82\xD0\xBC\xD0\xB5\xD0\xBD\xD0\xB8\xD0\xB5",
                              "\xE6\x97\xA5\xE9\xA3\x9F"};

} // namespace prepared_pages_bench

int main(int, char**)
{
    using namespace prepared_pages_bench;
    // The process id in the directory name keeps two runs at once from sharing files. remove_all
    // at the end deletes the saved pages, the PDF and the directory.
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("tec_prepared_bench_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const std::string file = (dir / "thousand.qlp").string();

    qlr::TqlrReport report(nullptr);
    report.EngineOptions()->UseFileCache = true;
    // With UseFileCache on and this low limit, pages are moved to the temporary file while they
    // are filled. The random GetPage loop at the end reads pages back from there.
    report.EngineOptions()->MaxMemSize = 1;    // swap every megabyte
    report.PreviewOptions()->PagesInCache = 5;
    auto* pages = dynamic_cast<qlr::TqlrPreviewPages*>(report.PreviewPages());
    auto* page = new qlr::TqlrReportPage(&report);
    page->SetName("Page1");
    page->SetPaperSize(9);
    std::vector<qlr::TqlrMemoView*> memos;
    for (int i = 0; i < 50; ++i) {
        auto* m = new qlr::TqlrMemoView(page);
        m->SetName("Memo" + std::to_string(i + 1));
        // The 50 memos sit 20 apart, covering y from 0 to 998.
        m->SetBounds(10, 20.0L * i, 300, 18);
        memos.push_back(m);
    }

    // The quick mode fills a few pages only: enough to run every step.
    const int pageCount = tectest::BenchSize(1000, 20);
    auto t0 = Clock::now();
    // The calls run Initialize, then AddSourcePage, then AddPage and AddObject for each page, then
    // Finish. The same 50 memo objects serve every page: each text is set just before its
    // AddObject. For example, page 2, memo 3 gets kWords[3] and the number 2 * 50 + 3 = 103.
    pages->Initialize();
    pages->AddSourcePage(page);
    for (int p = 0; p < pageCount; ++p) {
        pages->AddPage(page);
        for (int i = 0; i < 50; ++i) {
            memos[static_cast<std::size_t>(i)]->SetText(std::string(kWords[i % 4]) + " " + std::to_string(p * 50 + i));
            pages->AddObject(memos[static_cast<std::size_t>(i)]);
        }
    }
    pages->Finish();
    auto t1 = Clock::now();
    // The file is written after Finish, so the saved set is complete.
    pages->SaveToFile(file);
    auto t2 = Clock::now();

    qlr::TqlrReport other(nullptr);
    other.PreviewOptions()->PagesInCache = 5;
    auto* loaded = dynamic_cast<qlr::TqlrPreviewPages*>(other.PreviewPages());
    // This wholly loaded report is the one both exports run on, not the partially loaded one.
    loaded->LoadFromFile(file);
    auto t3 = Clock::now();
    qlr::TqlrReport partial(nullptr);
    auto* deferred = dynamic_cast<qlr::TqlrPreviewPages*>(partial.PreviewPages());
    {
        rtl::TFileStream in(file, rtl::fmOpenRead);
        // The true argument is the partial load timed against the whole load. The stream lives
        // only in this block.
        deferred->LoadFromStream(in, true);
    }
    auto t4 = Clock::now();
    std::printf("[ FIGURE   ] %d pages x 50 memos: fill %.0f ms; save to file %.0f ms (%lld bytes); "
                "load whole %.0f ms, partially %.0f ms; %d and %d pages\n",
                pageCount, Ms(t1 - t0), Ms(t2 - t1), static_cast<long long>(std::filesystem::file_size(file)),
                Ms(t3 - t2), Ms(t4 - t3), loaded->GetCount(), deferred->GetCount());

    // The preview at 100 %: each page rebuilt and drawn on a page-sized bitmap.
    gui::TBitmap bmp(800, 1130, gui::TPixelFormat::pf24bit);
    // Holds the slowest single DrawPage in ms, shown beside the average per page.
    double worst = 0;
    auto t5 = Clock::now();
    for (int p = 0; p < deferred->GetCount(); ++p) {
        auto s = Clock::now();
        deferred->DrawPage(p, bmp.Canvas(), 1, 1, 0, 0);
        worst = std::max(worst, Ms(Clock::now() - s));
    }
    auto t6 = Clock::now();
    std::printf("[ FIGURE   ] every page drawn from the partially loaded file: %.0f ms, %.2f ms per page, "
                "slowest %.2f ms\n", Ms(t6 - t5), Ms(t6 - t5) / deferred->GetCount(), worst);

    CountingFilter counting;
    counting.ShowProgress = false;
    auto t7 = Clock::now();
    other.Export(&counting);
    auto t8 = Clock::now();
    qlr::TqlrPDFExport pdf(qlr::TqlrCustomExportFilter::NoRegister{});
    pdf.ShowDialog = false;
    pdf.ShowProgress = false;
    pdf.FileName = (dir / "thousand.pdf").string();
    // The counting filter runs before the PDF export, so its time does not include writing the
    // PDF.
    other.Export(&pdf);
    auto t9 = Clock::now();
    std::printf("[ FIGURE   ] export of every page: %.0f ms to a counting filter (%d pages, %d objects); "
                "%.0f ms to PDF (%lld bytes)\n", Ms(t8 - t7), counting.Pages, counting.Objects, Ms(t9 - t8),
                static_cast<long long>(std::filesystem::file_size(pdf.FileName)));

    // The fixed seed 7 picks the same 200 pages on every run. rng() % pageCount keeps each index
    // from 0 to pageCount - 1, for example 0 to 19 in quick mode.
    std::mt19937 rng(7);
    int objects = 0;
    auto t10 = Clock::now();
    for (int i = 0; i < 200; ++i) {
        // These reads go to the report filled at the start, whose pages were swapped out, not to
        // either loaded copy.
        qlr::TqlrReportPage* rebuilt = pages->GetPage(static_cast<int>(rng() % static_cast<unsigned>(pageCount)));
        objects += static_cast<int>(rebuilt->Objects().size());
    }
    auto t11 = Clock::now();
    std::printf("[ FIGURE   ] 200 random GetPage with the swap file: %.2f ms per page; %d objects\n",
                Ms(t11 - t10) / 200, objects);
    std::filesystem::remove_all(dir);
    return 0;
}
