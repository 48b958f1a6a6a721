// Grid exchange speed: copy and paste of 10,000 x 10 cells through the
// clipboard (target: each under 0.5 s), SaveToXLS of 50,000 x 10 cells
// (target under 3 s), copy as HTML of 100,000 x 10 cells and SaveToXLS /
// LoadFromXLS of 10,000, 50,000 and 100,000 rows x 11 columns (target: each
// under 1 s), a document table of 100,000 rows and the same appended, a
// second sheet of 100,000 rows saved into a workbook, and the counting pass
// of printing 10,000 rows x 8 columns (target under 2 s).  The workbook times are those of a first run, as
// elapsed time and as the processor time of the process, which a busy
// machine changes less, and the best elapsed time of three runs.
// Reports the times and always succeeds.
//
//   build/tests/gridio_exchange_bench
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "gridio/GridClipboard.h"
#include "gridio/GridIOHooks.h"
#include "gridio/GridOffice.h"
#include "gridio/GridPrint.h"
#include "platform/db/SQLiteEditTable.h"
#include "platform/gui/Forms.h"
#include "tests/common/BenchMode.h"

namespace grid_exchange_bench {

double Since(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

grid::TExStringGrid* MakeGrid(gui::TForm& form, int rows)
{
    auto* g = new grid::TExStringGrid(&form);
    g->SetParent(&form);
    g->SetColCount(11);
    g->SetRowCount(rows + 1);
    g->SetOptions(g->Options() + gui::TGridOptions{gui::TGridOption::goEditing});
    return g;
}

double CpuSince(std::clock_t start) { return 1000.0 * static_cast<double>(std::clock() - start) / CLOCKS_PER_SEC; }

} // namespace grid_exchange_bench

int main(int, char**)
{
    using namespace grid_exchange_bench;
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    gridio::InstallGridIOHooks();
    gui::TForm form(nullptr);
    auto* g = MakeGrid(form, 10000);
    for (int r = 1; r <= 10000; ++r)
        for (int c = 1; c <= 10; ++c) g->SetCells(c, r, "r" + std::to_string(r) + "c" + std::to_string(c));
    g->SetSelection({1, 1, 10, 10000});
    auto start = std::chrono::steady_clock::now();
    gridio::TGridClipboard(*g).CopySelectionToClipboard();
    const double copy = Since(start);

    auto* h = MakeGrid(form, 10000);
    h->SetSelection({1, 1, 1, 1});
    start = std::chrono::steady_clock::now();
    gridio::TGridClipboard(*h).PasteSelectionFromClipboard();
    const double paste = Since(start);

    auto* x = MakeGrid(form, 50000);
    for (int r = 1; r <= 50000; ++r)
        for (int c = 1; c <= 10; ++c) x->SetCells(c, r, c % 2 ? std::to_string(r * c) : "t" + std::to_string(r));
    const std::string file = (std::filesystem::temp_directory_path() /
                              ("gridio-bench-" + std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()) + ".xlsx"))
                                 .string();
    start = std::chrono::steady_clock::now();
    gridio::TGridOffice(*x).SaveToXLS(file, true);
    const double xls = Since(start);
    std::filesystem::remove(file);

    // 100,000 rows: copy as HTML, then a workbook of 100,000 x 11 saved and
    // loaded back (10,000 rows and one run of the smallest workbook in the
    // quick mode).
    const bool quick = tectest::QuickBench();
    const int bigRows = quick ? 10000 : 100000;
    if (quick) std::printf("quick mode: %d rows where the names say 100,000\n", bigRows);
    auto* big = MakeGrid(form, bigRows);
    for (int r = 0; r <= bigRows; ++r)
        for (int c = 0; c <= 10; ++c) big->SetCells(c, r, c % 2 ? std::to_string(r * c) : "t" + std::to_string(r));
    big->SetSelection({1, 1, 10, bigRows});
    start = std::chrono::steady_clock::now();
    gridio::TGridClipboard(*big).CopyToClipBoardAsHTML();
    const double html = Since(start);

    // Workbooks of 10,000, 50,000 and 100,000 rows x 11 columns saved and loaded back.
    std::string books;
    char line[300];
    const int workbookRows[] = {10000, 50000, 100000};
    for (const int rows : std::vector<int>(workbookRows, workbookRows + tectest::BenchSizes(3))) {
        grid::TExStringGrid* src = big;
        if (rows != bigRows) {
            src = MakeGrid(form, rows);
            for (int r = 0; r <= rows; ++r)
                for (int c = 0; c <= 10; ++c) src->SetCells(c, r, c % 2 ? std::to_string(r * c) : "t" + std::to_string(r));
        }
        src->SetSaveFixedCells(true);
        // The first run, as a user's single export and import meet it, and
        // the best of three: a busy machine slows single runs at random.
        double save = 0, saveCpu = 0, load = 0, loadCpu = 0, saveBest = 1e9, loadBest = 1e9;
        auto* back = MakeGrid(form, 1);
        back->SetSaveFixedCells(true);
        for (int run = 0; run < (quick ? 1 : 3); ++run) {
            start = std::chrono::steady_clock::now();
            std::clock_t cpu = std::clock();
            gridio::TGridOffice(*src).SaveToXLS(file, true);
            if (run == 0) {
                save = Since(start);
                saveCpu = CpuSince(cpu);
            }
            saveBest = std::min(saveBest, Since(start));
            back->SetRowCount(2);  // an empty grid again
            start = std::chrono::steady_clock::now();
            cpu = std::clock();
            gridio::TGridOffice(*back).LoadFromXLS(file);
            if (run == 0) {
                load = Since(start);
                loadCpu = CpuSince(cpu);
            }
            loadBest = std::min(loadBest, Since(start));
        }
        const auto bytes = std::filesystem::file_size(file);
        const bool same = back->RowCount() == rows + 1 && back->Cells(10, rows) == src->Cells(10, rows) &&
                          back->Cells(9, rows / 2) == src->Cells(9, rows / 2);
        std::filesystem::remove(file);
        std::snprintf(line, sizeof line,
                      "SaveToXLS %7d x 11:    %8.1f ms (processor %7.1f ms; best of 3 %7.1f ms; %llu bytes)\n"
                      "LoadFromXLS %7d x 11:  %8.1f ms (processor %7.1f ms; best of 3 %7.1f ms) %s\n",
                      rows, save, saveCpu, saveBest, static_cast<unsigned long long>(bytes), rows, load, loadCpu,
                      loadBest, same ? "" : "(cells differ!)");
        books += line;
    }

    // The 100,000-row grid as a document table, and saved as a second sheet
    // of a workbook that holds it already (read, then both sheets written).
    start = std::chrono::steady_clock::now();
    gridio::TGridOffice(*big).SaveToDOC(file + ".docx", true);
    const double doc = Since(start);
    start = std::chrono::steady_clock::now();
    gridio::TGridOffice(*big).AppendToDoc(file + ".docx", "");
    const double append = Since(start);
    std::filesystem::remove(file + ".docx");
    gridio::TGridOffice(*big).SaveToXLS(file, true);
    start = std::chrono::steady_clock::now();
    gridio::TGridOffice(*big).SaveToXLSSheet(file, "Second");
    const double second = Since(start);
    std::filesystem::remove(file);

    // A database table of 100,000 records x 11 fields loaded through the data-access objects.
    const std::string dbFile = file + ".sqlite";
    db::ExecuteSQLiteScript(dbFile,
                            "CREATE TABLE T(A TEXT, B REAL, C TEXT, D REAL, E TEXT, F REAL, G TEXT, H REAL, I TEXT, J REAL, K TEXT);"
                            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 100000) "
                            "INSERT INTO T SELECT 't' || i, i, 't' || i, i * 3, 't' || i, i * 5, 't' || i, i * 7, 't' || i, "
                            "i * 9, 't' || i FROM n;");
    auto* table = MakeGrid(form, 1);
    start = std::chrono::steady_clock::now();
    std::clock_t dbCpu = std::clock();
    gridio::TGridOffice(*table).LoadFromMDBTable(dbFile, "T");
    const double mdb = Since(start), mdbCpu = CpuSince(dbCpu);
    const bool mdbSame = table->RowCount() == 100001 && table->Cells(11, 100000) == "t100000";
    std::filesystem::remove(dbFile);

    // The counting pass of a print layout: 10,000 rows x 8 columns.
    auto* p = MakeGrid(form, 10000);
    p->SetColCount(8);
    for (int r = 0; r <= 10000; ++r)
        for (int c = 0; c < 8; ++c) p->SetCells(c, r, "r" + std::to_string(r) + "c" + std::to_string(c));
    gui::TBitmap page;
    page.SetSize(794, 1123);
    gridio::TGridPrinter printer(*p);
    start = std::chrono::steady_clock::now();
    printer.PrintPreview(page.Canvas(), gui::TRect{0, 0, 794, 1123});  // counts all pages, draws page 1
    const double count = Since(start);

    std::printf("print count 10,000 x 8:    %8.1f ms (target < 2000; with page 1 drawn), %d pages\n", count,
                printer.PrintNrOfPages());
    std::printf("copy 10,000 x 10 cells:    %8.1f ms (target < 500)\n", copy);
    std::printf("paste 10,000 x 10 cells:   %8.1f ms (target < 500) %s\n", paste,
                h->Cells(10, 10000) == "r10000c10" ? "" : "(cells differ!)");
    std::printf("SaveToXLS 50,000 x 10:     %8.1f ms (target < 3000)\n", xls);
    std::printf("copy as HTML 100,000 x 10:   %8.1f ms (target < 1000)\n", html);
    std::printf("workbooks (target < 1000 each):\n%s", books.c_str());
    std::printf("SaveToDOC 100,000 x 11:    %8.1f ms (target < 1000)\n", doc);
    std::printf("AppendToDoc 100,000 x 11 to that document: %8.1f ms (twice the cells)\n", append);
    std::printf("SaveToXLSSheet 100,000 x 11 beside a sheet of that size: %8.1f ms (twice the cells)\n", second);
    std::printf("LoadFromMDBTable 100,000 x 11: %8.1f ms (processor %7.1f ms; target < 1000) %s\n", mdb, mdbCpu,
                mdbSame ? "" : "(cells differ!)");
    return 0;
}
