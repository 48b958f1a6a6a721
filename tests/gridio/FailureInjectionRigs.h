// The string grid on a form with files of another grid beside it, which
// the failure-injection tests of the grid's files, prints and data grid
// share, and the lists of cases that raise in its file and print events.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "TestPaths.h"
#include "gridio/GridFiles.h"
#include "gridio/GridIOHooks.h"
#include "gridio/GridOffice.h"
#include "gridio/GridPrint.h"
#include "platform/db/SQLiteEditTable.h"
#include "platform/gui/Forms.h"
#include "platform/rtl/Streams.h"
#include "tests/common/FailureInjection.h"

namespace failure_injection {

using namespace gridio;

// A string grid of 4 columns and 12 rows on a form, a file of another
// content beside it, and a page to preview on.
struct FilesRig {
    gui::TForm form{nullptr};
    grid::TExStringGrid* grid;
    std::filesystem::path dir = tectest::ScratchDir("gridio-failure");
    std::string file = (dir / "grid.txt").string();
    std::string csv = (dir / "grid.csv").string();
    std::string fixed = (dir / "grid.fix").string();
    std::string xml = (dir / "grid.xml").string();
    std::string workbook = (dir / "grid.xlsx").string();
    std::string database = (dir / "grid.sqlite").string();
    std::string streamed;  // the native stream of the file's grid
    // Where the writer of another format went (set by the case).
    std::string out = (dir / "out").string();
    rtl::TMemoryStream outStream;
    gui::TBitmap page;
    std::unique_ptr<TGridPrinter> printer;
    FilesRig()
    {
        InstallGridIOHooks();
        form.SetBounds(0, 0, 500, 400);
        grid = new grid::TExStringGrid(&form);
        grid->SetParent(&form);
        grid->SetBounds(0, 0, 460, 360);
        // The files hold another grid: 3 columns by 6 rows.
        Fill(3, 6, "old");
        TGridFiles files(*grid);
        files.SaveToFile(file, false);
        files.SaveToCSV(csv, false);
        std::vector<int> widths;
        files.SaveToFixed(fixed, widths);
        files.SaveToXML(xml, "list", "rec", nullptr, true);
        TGridOffice(*grid).SaveToXLS(workbook, true);
        rtl::TMemoryStream s;
        files.SaveToStream(s);
        streamed = std::string(s.View());
        db::ExecuteSQLiteScript(database, "CREATE TABLE Sites(Name TEXT, Lat REAL);"
                                          "INSERT INTO Sites VALUES('Greenwich', 51.4779), ('Quito', -0.22), ('Oslo', 59.9);");
        Fill(4, 12, "r");
        page.SetSize(400, 560);
        printer = std::make_unique<TGridPrinter>(*grid);
    }
    void Fill(int cols, int rows, const std::string& tag)
    {
        grid->SetColCount(cols);
        grid->SetRowCount(rows);
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < cols; ++c) grid->SetCells(c, r, tag + std::to_string(r) + "c" + std::to_string(c));
    }
    std::string Grid()
    {
        std::string s = std::to_string(grid->ColCount()) + "x" + std::to_string(grid->RowCount()) + "\n";
        for (int r = 0; r < grid->RowCount(); ++r) {
            for (int c = 0; c < grid->ColCount(); ++c) s += grid->Cells(c, r) + "|";
            s += "\n";
        }
        return s;
    }
    std::string Files() { return tectest::ReadText(file) + "\n--\n" + tectest::ReadText(csv); }
    std::string State() { return Grid(); }
    void Preview()
    {
        printer->SetPreviewPage(1);
        printer->PrintPreview(page.Canvas(), gui::TRect{0, 0, 400, 560});
    }
};

// A rectangle of the rig's grid, whatever a handler made of it: every
// column, the rows but the last (not the whole grid).
inline gui::TRect AllButTheLastRow(const grid::TExStringGrid& g)
{
    return gui::TRect{0, 0, g.ColCount() - 1, g.RowCount() - 2};
}

// The string grid's file events (declared with the grid, fired here).
std::vector<tectest::TInjectionCase<FilesRig>> FileCases();
// The readers and writers of the other formats (they fire the same events).
std::vector<tectest::TInjectionCase<FilesRig>> OtherFormatCases();
// The printer's events over a preview and a print into a PDF file.
std::vector<tectest::TInjectionCase<FilesRig>> PrintCases();

inline void Fail(const std::string& problem) { ADD_FAILURE() << problem; }

} // namespace failure_injection
