// A grid's modes (grouping, hidden rows and columns, filter, narrowing,
// contracted nodes, the sort cross-reference, the undo history) end when a
// reader replaces the table: the mode's own way back,
// called afterwards, finds nothing of the old table to bring back.  Reads
// that add to the table and reads taken back keep the modes.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <stdexcept>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "grid/ExGrid.h"
#include "grid/ExGridSettings.h"
#include "gridbase/BaseGrid.h"
#include "gridio/GridBinary.h"
#include "gridio/GridFiles.h"
#include "gridio/GridIOHooks.h"
#include "gridio/GridOffice.h"
#include "platform/gui/Forms.h"
#include "platform/rtl/Streams.h"

namespace GridModeResetTest {

using grid::TExStringGrid;

struct TMode {
    const char* Name;
    std::function<void(TExStringGrid&)> Set, Back;
};

struct TRead {
    const char* Name;
    std::function<void(TExStringGrid&)> Run;
    // The reader writes the data rows only: the fixed row keeps its captions.
    bool KeepsHeader = false;
};

class GridModeResetFixture : public testing::Test {
protected:
    gui::TForm Form{nullptr};
    std::filesystem::path Dir = std::filesystem::temp_directory_path() /
                                ("grid_mode_reset_" + std::to_string(::getpid()));
    gridbase::ZAdiZaviDuraRavi* History = new gridbase::ZAdiZaviDuraRavi(&Form);

    GridModeResetFixture()
    {
        gridio::InstallGridIOHooks();
        std::filesystem::create_directories(Dir);
    }
    ~GridModeResetFixture() override { std::filesystem::remove_all(Dir); }

    std::string File(const char* ext) const { return (Dir / ("t." + std::string(ext))).string(); }

    TExStringGrid* Make(int cols, int rows, char letter)
    {
        auto* g = new TExStringGrid(&Form);
        g->SetParent(&Form);
        g->SetColCount(cols);
        g->SetRowCount(rows);
        Fill(*g, letter);
        return g;
    }
    static void Fill(TExStringGrid& g, char letter)
    {
        for (int r = 0; r < g.RowCount(); ++r)
            for (int c = 0; c < g.ColCount(); ++c) g.SetCells(c, r, letter + std::to_string(r) + std::to_string(c));
    }
    // Every row, every column (hidden ones too), as "a|b|c|".
    static std::vector<std::string> Rows(TExStringGrid& g)
    {
        std::vector<std::string> rows;
        for (int r = 0; r < g.AllRowCount(); ++r) {
            std::string row;
            for (int c = 0; c < g.AllColCount(); ++c) row += g.Cells(c, r) + "|";
            rows.push_back(row);
        }
        return rows;
    }

    // The old table: fixed row and column, key column 2 with repeats (so
    // that grouping makes header rows), six rows.
    TExStringGrid* OldTable()
    {
        TExStringGrid* g = Make(5, 6, 'o');
        g->SetFixedCols(1);
        g->SetFixedRows(1);
        const char* keys[] = {"k", "A", "B", "A", "C", "B"};
        for (int r = 0; r < 6; ++r) g->SetCells(2, r, keys[r]);
        return g;
    }

    std::vector<TMode> Modes()
    {
        auto sortDown = [](TExStringGrid& g) {
            g.SortSettings()->SetColumn(1);
            g.SortSettings()->SetDirection(grid::TSortDirection::sdDescending);
            g.QSort();
        };
        return {
            {"grouped", [](TExStringGrid& g) { g.Group(2); }, [](TExStringGrid& g) { g.UnGroup(); }},
            {"grouped, summed", [](TExStringGrid& g) {
                 g.Grouping()->SetSummary(true);
                 g.Group(2);
                 g.GroupSum(3);
             }, [](TExStringGrid& g) { g.UnGroup(); }},
            {"row hidden", [](TExStringGrid& g) { g.HideRow(2); }, [](TExStringGrid& g) { g.UnHideRowsAll(); }},
            {"filtered", [](TExStringGrid& g) {
                 grid::TFilterData* f = g.Filter()->Add();
                 f->SetColumn(1);
                 f->SetCondition("o1*");
                 g.SetFilterActive(true);
             }, [](TExStringGrid& g) { g.SetFilterActive(false); }},
            {"narrowed", [](TExStringGrid& g) { g.NarrowDown("o2", 1); }, [](TExStringGrid& g) { g.NarrowDown("", 1); }},
            {"node contracted", [](TExStringGrid& g) {
                 g.AddNode(2, 3);
                 g.ContractNode(2);
             }, [](TExStringGrid& g) { g.ExpandAll(); }},
            {"column hidden", [](TExStringGrid& g) { g.HideColumn(2); }, [](TExStringGrid& g) { g.UnHideColumnsAll(); }},
            // The same row count before and after: the old cross-reference fits.
            {"sorted", [=](TExStringGrid& g) {
                 g.SetRowCount(5);
                 sortDown(g);
             }, [](TExStringGrid& g) { g.QUnSort(); }},
            {"column order recorded", [](TExStringGrid& g) {
                 g.SetColumnOrder();
                 g.MoveColumn(1, 3);
             }, [](TExStringGrid& g) { g.ResetColumnOrder(); }},
            // Row marks name rows of the old table: the removal of the
            // selected rows finds none in the new one.
            {"rows marked", [](TExStringGrid& g) {
                 g.MouseActions()->SetDisjunctRowSelect(true);
                 g.SetRowSelect(3, true);
                 g.SetRowModified(2, true);
             }, [](TExStringGrid& g) { g.RemoveSelectedRows(); }},
            {"edited", [this](TExStringGrid& g) {
                 g.SetUndoRedo(History);
                 History->RegisterChange(2, 2, g.Cells(2, 2), "E");
                 g.SetCells(2, 2, "E");
             }, [this](TExStringGrid&) { History->Undo(); }},
        };
    }
};

// Each mode, then a read of a 5 x 5 table, then the mode's way back: only
// the new table is there.  (Clear keeps the counts and what is hidden:
// GridReplacedTableTest.cpp.)
TEST_F(GridModeResetFixture, AReadOrClearEndsEveryModeOfTheOldTable)
{
    std::vector<std::string> want;
    {
        TExStringGrid* s = Make(5, 5, 'f');
        gridio::TGridFiles files(*s);
        files.SaveToCSV(File("csv"), false);
        files.SaveToFile(File("grd"), false);
        {
            rtl::TFileStream stream(File("stm"), rtl::fmCreate);
            files.SaveToStream(stream);
        }
        files.SaveToXML(File("xml"), "L", "R", nullptr, true);
        gridio::SaveToBinFile(*s, File("bin"));
        gridio::TGridOffice(*s).SaveToXLS(File("xlsx"), true);
        want = Rows(*s);
        delete s;
    }
    const std::vector<TRead> reads = {
        {"csv", [&](TExStringGrid& g) { gridio::TGridFiles(g).LoadFromCSV(File("csv"), -1); }},
        {"native file", [&](TExStringGrid& g) { gridio::TGridFiles(g).LoadFromFile(File("grd")); }},
        {"native stream", [&](TExStringGrid& g) {
             rtl::TFileStream stream(File("stm"), rtl::fmOpenRead);
             gridio::TGridFiles(g).LoadFromStream(stream);
         }},
        {"xml", [&](TExStringGrid& g) { gridio::TGridFiles(g).LoadFromXML(File("xml"), false); }, true},
        {"cell stream", [&](TExStringGrid& g) { gridio::LoadFromBinFile(g, File("bin")); }},
        {"workbook", [&](TExStringGrid& g) { gridio::TGridOffice(g).LoadFromXLS(File("xlsx")); }},
        {"AssignCells", [&](TExStringGrid& g) {
             std::unique_ptr<TExStringGrid> s(Make(5, 5, 'f'));
             g.AssignCells(s.get());
         }},
    };
    for (const TRead& read : reads)
        for (const TMode& mode : Modes()) {
            SCOPED_TRACE(std::string(read.Name) + ", " + mode.Name);
            TExStringGrid* g = OldTable();
            mode.Set(*g);
            read.Run(*g);
            EXPECT_EQ(g->GroupColumn(), -1);
            EXPECT_EQ(g->NumHiddenRows(), 0);
            EXPECT_EQ(g->NumHiddenColumns(), 0);
            EXPECT_EQ(g->ModifiedRowCount(), 0);
            mode.Back(*g);
            std::vector<std::string> got = Rows(*g);
            if (read.KeepsHeader && !got.empty()) got[0] = want[0];
            EXPECT_EQ(got, want);
            g->SetUndoRedo(nullptr);
            delete g;
        }
}

// A cell stream of a rectangle places its cells over the table: every mode
// stays, and its way back gives the old table with the placed cell.
TEST_F(GridModeResetFixture, APlacedRectangleStreamKeepsTheModes)
{
    rtl::TMemoryStream stream;
    {
        std::unique_ptr<TExStringGrid> s(Make(3, 3, 's'));
        gridio::SaveRectToBinStream(*s, gui::TRect{1, 1, 1, 1}, stream);
    }
    for (const TMode& mode : Modes()) {
        SCOPED_TRACE(mode.Name);
        std::unique_ptr<TExStringGrid> g(OldTable()), plain(OldTable());
        mode.Set(*plain);
        mode.Back(*plain);
        plain->SetUndoRedo(nullptr);
        mode.Set(*g);
        stream.SetPosition(0);
        gridio::LoadFromBinStream(*g, stream);
        mode.Back(*g);
        g->SetUndoRedo(nullptr);
        // The rectangle lands at the grid's top left cell.
        plain->SetCells(0, 0, "s11");
        EXPECT_EQ(Rows(*g), Rows(*plain));
    }
}

// Inserting a file's lines adds to the table: the grid stays grouped and
// UnGroup gives the grouped column back to the old rows.
TEST_F(GridModeResetFixture, AnInsertKeepsTheGrouping)
{
    {
        TExStringGrid* s = Make(4, 2, 'n');
        gridio::TGridFiles(*s).SaveToCSV(File("csv"), false);
        delete s;
    }
    TExStringGrid* g = OldTable();
    g->Group(2);
    gridio::TGridFiles(*g).InsertFromCSV(File("csv"), -1);
    EXPECT_EQ(g->GroupColumn(), 2);
    g->UnGroup();
    EXPECT_EQ(g->AllColCount(), 5);
    EXPECT_EQ(g->Cells(2, 1), "A");
    delete g;
}

// A replacing read a handler stops half-way gives back the cells and the
// modes: the grouped grid is still grouped and UnGroup restores its column.
TEST_F(GridModeResetFixture, AReadTakenBackKeepsTheModes)
{
    {
        TExStringGrid* s = Make(5, 5, 'f');
        gridio::TGridFiles(*s).SaveToCSV(File("csv"), false);
        delete s;
    }
    for (const TMode& mode : Modes()) {
        if (std::string(mode.Name) == "edited") continue;  // the history stays empty
        SCOPED_TRACE(mode.Name);
        TExStringGrid* g = OldTable();
        TExStringGrid* plain = OldTable();
        mode.Set(*g);
        mode.Set(*plain);
        mode.Back(*plain);
        int cells = 0;
        g->OnLoadCell = [&](rtl::TObject*, int, int, std::string&) {
            if (++cells == 7) throw std::runtime_error("stop");
        };
        EXPECT_THROW(gridio::TGridFiles(*g).LoadFromCSV(File("csv"), -1), std::runtime_error);
        g->OnLoadCell = nullptr;
        mode.Back(*g);
        EXPECT_EQ(Rows(*g), Rows(*plain));
        delete plain;
        delete g;
    }
}

// A replacing read that fails (a sheet that is not there, a damaged or
// missing workbook, a handler that stops it) leaves the undo history: the
// edit made before it is still taken back.
TEST_F(GridModeResetFixture, AFailedReadKeepsTheUndoHistory)
{
    {
        std::unique_ptr<TExStringGrid> s(Make(5, 5, 'f'));
        gridio::TGridOffice(*s).SaveToXLS(File("xlsx"), true);
        gridio::TGridFiles(*s).SaveToCSV(File("csv"), false);
        rtl::TFileStream bad(File("bad.xlsx"), rtl::fmCreate);
        const std::string junk = "PK\x03\x04 not a workbook";
        bad.Write(junk.data(), static_cast<int>(junk.size()));
    }
    const std::vector<TRead> reads = {
        {"no such sheet", [&](TExStringGrid& g) { gridio::TGridOffice(g).LoadFromXLSSheet(File("xlsx"), "nosuchsheet"); }},
        {"damaged workbook", [&](TExStringGrid& g) { gridio::TGridOffice(g).LoadFromXLS(File("bad.xlsx")); }},
        {"missing workbook", [&](TExStringGrid& g) { gridio::TGridOffice(g).LoadFromXLS(File("none.xlsx")); }},
        {"csv stopped", [&](TExStringGrid& g) {
             int cells = 0;
             g.OnLoadCell = [&cells](rtl::TObject*, int, int, std::string&) {
                 if (++cells == 7) throw std::runtime_error("stop");
             };
             gridio::TGridFiles(g).LoadFromCSV(File("csv"), -1);
         }},
    };
    for (const TRead& read : reads) {
        SCOPED_TRACE(read.Name);
        std::unique_ptr<TExStringGrid> g(OldTable());
        g->SetUndoRedo(History);
        History->RegisterChange(3, 2, g->Cells(3, 2), "E");
        g->SetCells(3, 2, "E");
        EXPECT_ANY_THROW(read.Run(*g));
        g->OnLoadCell = nullptr;
        EXPECT_EQ(g->Cells(3, 2), "E");
        History->Undo();
        EXPECT_EQ(g->Cells(3, 2), "o23");
        g->SetUndoRedo(nullptr);
    }
}

// A grid assigned its own cells keeps them (and its modes).
TEST_F(GridModeResetFixture, AssigningAGridToItselfKeepsItsTable)
{
    std::unique_ptr<TExStringGrid> g(OldTable()), plain(OldTable());
    plain->Group(2);
    plain->UnGroup();
    g->Group(2);
    g->AssignCells(g.get());
    EXPECT_EQ(g->GroupColumn(), 2);
    g->UnGroup();
    EXPECT_EQ(Rows(*g), Rows(*plain));
}

} // namespace GridModeResetTest
