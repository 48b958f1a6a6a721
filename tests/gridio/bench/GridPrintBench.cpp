// Printing a long grid: the page count, a preview of the first and of a
// late page, and a full print to PDF, at 100,000 rows (10,000 in the quick
// mode).  Reports figures, never fails.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "gridio/GridIOHooks.h"
#include "gridio/GridPrint.h"
#include "platform/gui/Forms.h"
#include "tests/common/BenchMode.h"

namespace grid_print_bench {

// Returns the milliseconds elapsed since start on the steady clock, as a double.
double Since(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

} // namespace grid_print_bench

int main(int argc, char** argv)
{
    using namespace grid_print_bench;
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // A first argument sets the row count. Without one, the quick mode uses 10,000 rows and a full
    // run uses 100,000.
    const int rows = argc > 1 ? std::atoi(argv[1]) : tectest::QuickBench() ? 10000 : 100000;
    gridio::InstallGridIOHooks();
    gui::TForm form(nullptr);
    auto* g = new grid::TExStringGrid(&form);
    g->SetParent(&form);
    g->SetColCount(6);
    g->SetRowCount(rows + 1);
    // Row 0 holds the headings, which RepeatFixedRows repeats on each page.
    for (int r = 0; r <= rows; ++r)
        for (int c = 0; c < 6; ++c)
            g->SetCells(c, r, r == 0 ? "Column " + std::to_string(c) : "r" + std::to_string(r) + "c" + std::to_string(c));
    gridio::TPrintSettings& ps = *gridio::PrintSettingsOf(*g);
    ps.PageNr = gridio::TPrintPosition::ppBottomCenter;
    ps.Title = gridio::TPrintPosition::ppTopCenter;
    ps.TitleText = "Long grid";
    ps.RepeatFixedRows = true;

    gui::TBitmap page;
    // 794 x 1123 pixels is an A4 page at 96 dots per inch; the preview and draw calls below all
    // use this rectangle.
    page.SetSize(794, 1123);
    const gui::TRect a4{0, 0, 794, 1123};
    gridio::TGridPrinter pr(*g);

    auto start = std::chrono::steady_clock::now();
    pr.SetPreviewPage(1);
    pr.PrintPreview(page.Canvas(), a4);
    // This first preview is timed before PrintNrOfPages is read, and the final report labels it as
    // the one that counts all pages.
    const double first = Since(start);
    const int pages = pr.PrintNrOfPages();

    start = std::chrono::steady_clock::now();
    pr.SetPreviewPage(pages);
    pr.PrintPreview(page.Canvas(), a4);
    const double last = Since(start);

    start = std::chrono::steady_clock::now();
    pr.FastPrint = true;
    pr.SetPreviewPage(1);
    pr.PrintPreview(page.Canvas(), a4);
    const double fast = Since(start);
    // FastPrint is switched off again, so PrintDraw and the full print below run without it.
    pr.FastPrint = false;

    start = std::chrono::steady_clock::now();
    pr.PrintDraw(page.Canvas(), a4);
    std::printf("PrintDraw (page 1, every row laid out): %6.1f ms (target < 1000)\n", Since(start));

    // Every tenth row selected, previewed alone.
    g->MouseActions()->SetDisjunctRowSelect(true);
    // Starting at row 1 and stepping by 10, this selects every tenth data row; disjunct row
    // selection is enabled first.
    for (int r = 1; r <= rows; r += 10) g->SetRowSelect(r, true);
    ps.FixedCellsAlways = true;
    start = std::chrono::steady_clock::now();
    pr.SetPreviewPage(1);
    pr.PrintPreviewSelectedRows(page.Canvas(), a4);
    const double selected = Since(start);
    // The page count is read after the selected-rows preview, so it counts the pages of the
    // selection only.
    const int selectedPages = pr.PrintNrOfPages();
    std::printf("preview of every tenth row (%d pages): %7.1f ms (target < 1000)\n", selectedPages, selected);

    // A second argument: previews only.
    if (argc > 2) {
        // Any second argument prints the preview figures here and returns before the PDF print.
        std::printf("rows %d x 6, %d pages; preview first %.1f ms, last %.1f ms, fast %.1f ms\n", rows, pages, first,
                    last, fast);
        return 0;
    }
    const std::string pdf = (std::filesystem::temp_directory_path() / "gridprint-bench.pdf").string();
    gui::TPrinter printer;
    printer.SetOutputFileName(pdf);
    int printed = 0;
    // Counts the printed pages for the average per page; the ternary below avoids dividing by zero
    // when no page was printed.
    pr.OnPrintPage = [&](rtl::TObject*, gui::TCanvas*, int, int, int) { ++printed; };
    start = std::chrono::steady_clock::now();
    pr.Print(printer);
    const double print = Since(start);
    std::filesystem::remove(pdf);

    std::printf("rows %d x 6, %d pages\n", rows, pages);
    std::printf("preview page 1 (counts all pages):   %9.1f ms (target < 1000)\n", first);
    std::printf("preview last page:                   %9.1f ms (target < 1000)\n", last);
    std::printf("preview page 1 with FastPrint:       %9.1f ms (target < 1000)\n", fast);
    std::printf("print every page to PDF (%d pages): %9.1f ms (%.2f ms a page)\n", printed, print,
                printed ? print / printed : 0.0);
    return 0;
}
