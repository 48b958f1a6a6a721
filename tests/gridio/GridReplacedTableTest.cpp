// What Clear, a replacing read and Assign keep of the table a grid held:
// Clear empties the cells and ends the modes of the old contents but keeps
// the counts and what is hidden; a file read back into the grid that wrote
// it gives its shown table back; Assign ends the target's modes and copies
// the source's consistently; the hidden rows a copy or a take-back brings
// are hidden in one pass.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "grid/ExGrid.h"
#include "grid/ExGridSettings.h"
#include "grid/ExInplaceEdit.h"
#include "gridbase/BaseGrid.h"
#include "gridio/GridBinary.h"
#include "gridio/GridFiles.h"
#include "gridio/GridIOHooks.h"
#include "platform/gui/Forms.h"
#include "platform/gui/InputSim.h"
#include "platform/rtl/Streams.h"

namespace GridReplacedTableTest {

using grid::TExStringGrid;

struct TMode {
    const char* Name;
    std::function<void(TExStringGrid&)> Set, Back;
};

struct TFormat {
    const char* Name;
    std::function<void(TExStringGrid&)> Save, Load;
};

class ReplacedTableFixture : public testing::Test {
protected:
    gui::TForm Form{nullptr};
    std::filesystem::path Dir = std::filesystem::temp_directory_path() /
                                ("grid_replaced_table_" + std::to_string(::getpid()));
    gridbase::ZAdiZaviDuraRavi* History = new gridbase::ZAdiZaviDuraRavi(&Form);

    ReplacedTableFixture()
    {
        gridio::InstallGridIOHooks();
        std::filesystem::create_directories(Dir);
    }
    ~ReplacedTableFixture() override { std::filesystem::remove_all(Dir); }

    std::string File(const char* name) const { return (Dir / name).string(); }

    // Row 0 and column 0 fixed; cell (c, r) holds letter, c and r; column 2
    // keys with repeats, so that grouping makes header rows.
    TExStringGrid* Make(int cols, int rows, char letter = 'o')
    {
        auto* g = new TExStringGrid(&Form);
        g->SetParent(&Form);
        g->SetColCount(cols);
        g->SetRowCount(rows);
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < cols; ++c) g->SetCells(c, r, letter + std::to_string(c) + std::to_string(r));
        const char* keys[] = {"k", "A", "B", "A", "C", "B", "C", "A"};
        if (cols > 2)
            for (int r = 0; r < rows && r < 8; ++r) g->SetCells(2, r, keys[r]);
        return g;
    }
    // The shown data cells of row r, shown columns in display order.
    static std::string Shown(TExStringGrid& g, int r)
    {
        std::string s;
        for (int c = 1; c < g.ColCount(); ++c) s += g.GetCellText(g.DisplayToRealCol(c), r) + "|";
        return s;
    }
    static std::vector<std::string> ShownTable(TExStringGrid& g)
    {
        std::vector<std::string> t;
        for (int r = 1; r < g.RowCount(); ++r) t.push_back(Shown(g, r));
        return t;
    }
    // Every cell, hidden rows and columns shown first, as "a|b|" per row.
    static std::vector<std::string> AllRows(TExStringGrid& g)
    {
        g.UnHideRowsAll();
        g.UnHideColumnsAll();
        std::vector<std::string> rows;
        for (int r = 0; r < g.RowCount(); ++r) {
            std::string row;
            for (int c = 0; c < g.ColCount(); ++c) row += g.Cells(c, r) + "|";
            rows.push_back(row);
        }
        return rows;
    }

    // Every reader that replaces the table, with its writer; widths carries
    // the fixed-width file's field widths from the save to the read.
    std::vector<TFormat> Formats(std::vector<int>& widths)
    {
        return {
            {"csv", [this](TExStringGrid& g) { gridio::TGridFiles(g).SaveToCSV(File("t.csv"), false); },
             [this](TExStringGrid& g) { gridio::TGridFiles(g).LoadFromCSV(File("t.csv"), -1); }},
            {"native file", [this](TExStringGrid& g) { gridio::TGridFiles(g).SaveToFile(File("t.grd"), false); },
             [this](TExStringGrid& g) { gridio::TGridFiles(g).LoadFromFile(File("t.grd")); }},
            {"native stream", [this](TExStringGrid& g) {
                 rtl::TFileStream st(File("t.stm"), rtl::fmCreate);
                 gridio::TGridFiles(g).SaveToStream(st);
             }, [this](TExStringGrid& g) {
                 rtl::TFileStream st(File("t.stm"), rtl::fmOpenRead);
                 gridio::TGridFiles(g).LoadFromStream(st);
             }},
            {"fixed width", [this, &widths](TExStringGrid& g) {
                 widths.clear();
                 gridio::TGridFiles(g).SaveToFixed(File("t.fix"), widths);
             }, [this, &widths](TExStringGrid& g) {
                 std::vector<int> pos{1};
                 for (int w : widths) pos.push_back(pos.back() + w);
                 gridio::TGridFiles(g).LoadFromFixed(File("t.fix"), pos, true, -1);
             }},
            {"xml", [this](TExStringGrid& g) { gridio::TGridFiles(g).SaveToXML(File("t.xml"), "L", "R", nullptr, true); },
             [this](TExStringGrid& g) { gridio::TGridFiles(g).LoadFromXML(File("t.xml"), false); }},
            {"cell stream", [this](TExStringGrid& g) { gridio::SaveToBinFile(g, File("t.bin")); },
             [this](TExStringGrid& g) { gridio::LoadFromBinFile(g, File("t.bin")); }},
        };
    }

    std::vector<TMode> Modes()
    {
        return {
            {"row and column hidden", [](TExStringGrid& g) {
                 g.HideColumn(3);
                 g.HideRow(3);
             }, [](TExStringGrid& g) {
                 g.UnHideRowsAll();
                 g.UnHideColumnsAll();
             }},
            {"filtered", [](TExStringGrid& g) {
                 grid::TFilterData* f = g.Filter()->Add();
                 f->SetColumn(2);
                 f->SetCondition("A");
                 g.SetFilterActive(true);
             }, [](TExStringGrid& g) { g.SetFilterActive(false); }},
            {"narrowed", [](TExStringGrid& g) { g.NarrowDown("o1", 1); }, [](TExStringGrid& g) { g.NarrowDown("", 1); }},
            {"grouped", [](TExStringGrid& g) { g.Group(2); }, [](TExStringGrid& g) { g.UnGroup(); }},
            {"sorted", [](TExStringGrid& g) {
                 g.SortSettings()->SetColumn(1);
                 g.SortSettings()->SetDirection(grid::TSortDirection::sdDescending);
                 g.QSort();
             }, [](TExStringGrid& g) { g.QUnSort(); }},
            {"edited", [this](TExStringGrid& g) {
                 g.SetUndoRedo(History);
                 History->RegisterChange(1, 2, g.Cells(1, 2), "E");
                 g.SetCells(1, 2, "E");
             }, [this](TExStringGrid&) { History->Undo(); }},
        };
    }
};

// ------------------------------------------------------------------ Clear

// Clear empties every cell, hidden ones too, and keeps the row and column
// counts and the hidden rows and columns as they are.
TEST_F(ReplacedTableFixture, ClearKeepsTheCountsAndTheHiddenRowsAndColumns)
{
    TExStringGrid* g = Make(6, 8);
    g->HideColumn(2);
    g->HideRow(3);
    const int rows = g->RowCount(), cols = g->ColCount();
    g->Clear();
    EXPECT_EQ(g->RowCount(), rows);
    EXPECT_EQ(g->ColCount(), cols);
    EXPECT_EQ(g->NumHiddenRows(), 1);
    EXPECT_EQ(g->NumHiddenColumns(), 1);
    EXPECT_TRUE(g->IsHiddenRow(3));
    EXPECT_TRUE(g->IsHiddenColumn(2));
    for (const std::string& row : AllRows(*g)) EXPECT_EQ(row, "||||||");
    delete g;
}

// Each mode, then Clear: the counts stay, the modes of the old contents end
// (grouping, filter, narrowing, sort order, undo history), and the mode's
// way back finds nothing of the old table to bring back.
TEST_F(ReplacedTableFixture, ClearEndsTheModesOfTheOldContents)
{
    for (const TMode& mode : Modes()) {
        SCOPED_TRACE(mode.Name);
        TExStringGrid* g = Make(5, 8);
        mode.Set(*g);
        const int rows = g->RowCount(), cols = g->ColCount(), hidden = g->NumHiddenRows();
        g->Clear();
        EXPECT_EQ(g->RowCount(), rows);
        EXPECT_EQ(g->ColCount(), cols);
        EXPECT_EQ(g->NumHiddenRows(), hidden);
        EXPECT_EQ(g->GroupColumn(), -1);
        EXPECT_FALSE(g->FilterActive());
        mode.Back(*g);
        for (const std::string& row : AllRows(*g)) EXPECT_EQ(row.find_first_not_of('|'), std::string::npos) << row;
        // A filter set anew filters the new contents.
        g->SetCells(1, 1, "keep");
        g->Filter()->Clear();
        grid::TFilterData* f = g->Filter()->Add();
        f->SetColumn(1);
        f->SetCondition("keep");
        g->SetFilterActive(true);
        EXPECT_EQ(g->RowCount(), 2);
        g->SetUndoRedo(nullptr);
        delete g;
    }
}

// An editor open with a typed change when the grid is cleared: the text
// typed does not come back into the cleared cell.
TEST_F(ReplacedTableFixture, ClearWithAnEditorOpenLeavesTheCellEmpty)
{
    TExStringGrid* g = Make(5, 6);
    Form.Show();
    g->SetOptions(g->Options() + gui::TGridOptions{gui::TGridOption::goEditing});
    g->SetFocus();
    g->MoveColRow(3, 3, true, false);
    g->ShowEditor();
    auto* ed = dynamic_cast<grid::TExInplaceEdit*>(g->InplaceEditor());
    ASSERT_TRUE(ed && ed->Visible());
    gui::sim::TypeText("Z", g->InplaceEditor());
    g->Clear();
    if (g->InplaceEditor() && g->InplaceEditor()->Visible()) gui::sim::KeyPress(gui::VK_RETURN, {}, g->InplaceEditor());
    EXPECT_EQ(g->Cells(3, 3), "");
    delete g;
}

// ------------------------------------------- read back into the same grid

// A grid with a hidden column saved and read back into itself, with and
// without SaveHiddenCells: the shown table reads back as saved; with
// SaveHiddenCells the file holds the hidden column, which comes back as one
// of the file's shown columns with its text (the file does not say it was
// hidden); without, the hidden column is not in the file and goes with the
// old table.
TEST_F(ReplacedTableFixture, EveryFormatReadBackIntoTheGridThatWroteIt)
{
    std::vector<int> widths;
    const std::vector<TFormat> formats = Formats(widths);
    for (const TFormat& f : formats)
        for (bool saveHidden : {false, true}) {
            SCOPED_TRACE(std::string(f.Name) + (saveHidden ? ", hidden cells saved" : ""));
            TExStringGrid* g = Make(8, 4);
            g->HideColumn(2);
            g->SetSaveHiddenCells(saveHidden);
            const bool written = saveHidden && std::string(f.Name) != "native stream" && std::string(f.Name) != "xml" &&
                                 std::string(f.Name) != "cell stream";
            TExStringGrid* whole = Make(8, 4);
            const std::vector<std::string> before = written ? ShownTable(*whole) : ShownTable(*g);
            f.Save(*g);
            f.Load(*g);
            EXPECT_EQ(ShownTable(*g), before);
            EXPECT_EQ(g->NumHiddenColumns(), 0);
            if (written) { EXPECT_EQ(g->GetCellText(2, 1), "A"); }
            delete whole;
            delete g;
        }
}

// A file read into a grid that holds another, larger table with hidden
// rows: the grid shows and holds the file's table.  A cell the file leaves
// empty is empty (the native and XML writers leave such cells out), the
// old table's hidden rows are gone (shown again, they would stand among
// the file's rows), rows and columns the grid keeps beyond the file are
// empty; a cell colour of the old table stays.
TEST_F(ReplacedTableFixture, AReadGivesTheFilesTableOverAnotherWithHiddenRows)
{
    std::vector<int> widths;
    for (const TFormat& f : Formats(widths)) {
        SCOPED_TRACE(f.Name);
        TExStringGrid* src = Make(5, 4, 'n');
        src->SetCells(2, 2, "");
        src->SetCells(4, 1, "");
        f.Save(*src);
        TExStringGrid* g = Make(7, 9);
        g->SetCellColor(1, 1, gui::clRed);
        g->SetCellColor(3, 2, gui::clBlue);
        g->HideRow(2);
        g->HideRow(5);
        f.Load(*g);
        EXPECT_EQ(g->NumHiddenRows(), 0);
        for (int r = 1; r < g->RowCount(); ++r)
            for (int c = 1; c < g->ColCount(); ++c) {
                const std::string want = r < src->RowCount() && c < src->ColCount() ? src->Cells(c, r) : "";
                EXPECT_EQ(g->Cells(c, r), want) << "cell " << c << "," << r;
                EXPECT_NE(g->GetCellBrushColor(c, r), gui::clBlue) << "hidden row's cell shown at " << c << "," << r;
            }
        // The cell stream of a whole grid clears it, properties too.
        if (std::string(f.Name) != "cell stream") { EXPECT_EQ(g->GetCellBrushColor(1, 1), gui::clRed); }
        delete g;
        delete src;
    }
}

// A file read into a grid that showed another table with a block, a check
// box and a picture over the cells the file covers: the file's cells show
// their own texts with none of them, and saving the grid again writes the
// file's table (not the block's text in its covered cells, nor a check
// box's state for an empty cell).  The cell colour of the old table stays.
TEST_F(ReplacedTableFixture, AReadLeavesNoBlockCheckBoxOrPictureOfTheOldTableOverTheFile)
{
    std::vector<int> widths;
    for (const TFormat& f : Formats(widths)) {
        SCOPED_TRACE(f.Name);
        TExStringGrid* src = Make(5, 5, 'n');
        src->SetCells(3, 2, "");
        f.Save(*src);
        TExStringGrid* g = Make(7, 9);
        g->SetCellColor(4, 4, gui::clRed);
        g->MergeCells(1, 1, 2, 2);
        g->AddCheckBox(3, 2, true, false);
        g->CreateBitmap(4, 3, false, grid::TCellHAlign::haLeft, grid::TCellVAlign::vaTop)->SetSize(3, 3);
        f.Load(*g);
        for (int r = 1; r < src->RowCount(); ++r)
            for (int c = 1; c < src->ColCount(); ++c) {
                EXPECT_EQ(g->GetCellText(c, r), src->Cells(c, r)) << "cell " << c << "," << r;
                EXPECT_TRUE(g->IsBaseCell(c, r) && !g->IsMergedCell(c, r)) << "a block at " << c << "," << r;
                EXPECT_EQ(g->GetCellType(c, r), grid::TCellType::ctEmpty) << "cell " << c << "," << r;
            }
        if (std::string(f.Name) != "cell stream") { EXPECT_EQ(g->GetCellBrushColor(4, 4), gui::clRed); }
        // Saved again and read into a fresh grid: the file's table.
        f.Save(*g);
        TExStringGrid* back = Make(5, 5, 'x');
        f.Load(*back);
        for (int r = 1; r < src->RowCount(); ++r)
            for (int c = 1; c < src->ColCount(); ++c)
                EXPECT_EQ(back->GetCellText(c, r), src->Cells(c, r)) << "saved again, cell " << c << "," << r;
        delete back;
        delete g;
        delete src;
    }
}

// With SaveHiddenCells and a hidden column in the grid, another table's
// file (wider or narrower than that column's index) is read whole and
// shown whole: no file column is hidden or dropped for the old grid's sake.
TEST_F(ReplacedTableFixture, HiddenColumnsAfterAReadFollowTheFileNotTheOldGrid)
{
    std::vector<int> widths;
    for (const TFormat& f : Formats(widths))
        for (int fileCols : {6, 3}) {
            SCOPED_TRACE(std::string(f.Name) + ", " + std::to_string(fileCols) + " columns");
            TExStringGrid* src = Make(fileCols, 4, 'n');
            f.Save(*src);
            TExStringGrid* g = Make(7, 6);
            g->HideColumn(4);
            g->SetSaveHiddenCells(true);
            f.Load(*g);
            EXPECT_EQ(g->NumHiddenColumns(), 0);
            ASSERT_GE(g->ColCount(), fileCols);
            for (int r = 1; r < src->RowCount(); ++r)
                for (int c = 1; c < fileCols; ++c)
                    EXPECT_EQ(g->GetCellText(g->DisplayToRealCol(c), r), src->Cells(c, r)) << "shown cell " << c << "," << r;
            delete g;
            delete src;
        }
}

// --------------------------------------------------------------- Assign

// Assign replaces the table as a read does: a grouped target ends its
// grouping, and UnGroup afterwards leaves the copy as it is.
TEST_F(ReplacedTableFixture, AssignOntoAGridInAModeEndsTheMode)
{
    for (const TMode& mode : Modes()) {
        SCOPED_TRACE(mode.Name);
        TExStringGrid* g = Make(5, 8);
        mode.Set(*g);
        TExStringGrid* src = Make(4, 3, 'n');
        g->Assign(src);
        EXPECT_EQ(g->GroupColumn(), -1);
        EXPECT_FALSE(g->FilterActive());
        EXPECT_EQ(g->NumHiddenRows(), 0);
        mode.Back(*g);
        EXPECT_EQ(AllRows(*g), AllRows(*src));
        // A filter set anew after Assign filters the copy.
        g->Filter()->Clear();
        grid::TFilterData* f = g->Filter()->Add();
        f->SetColumn(1);
        f->SetCondition("n11");
        g->SetFilterActive(true);
        EXPECT_EQ(g->RowCount(), 2);
        g->SetUndoRedo(nullptr);
        delete src;
        delete g;
    }
}

// A copy of a grid in a mode is in the same mode: the mode's way back
// gives the copy what it gives the source.
TEST_F(ReplacedTableFixture, AssignFromAGridInAModeCopiesTheMode)
{
    for (const TMode& mode : Modes()) {
        if (std::string(mode.Name) == "edited") continue;  // the history is the source's
        SCOPED_TRACE(mode.Name);
        TExStringGrid* src = Make(5, 8);
        mode.Set(*src);
        TExStringGrid* g = Make(2, 2, 'x');
        g->Assign(src);
        EXPECT_EQ(g->GroupColumn(), src->GroupColumn());
        EXPECT_EQ(g->FilterActive(), src->FilterActive());
        mode.Back(*src);
        mode.Back(*g);
        EXPECT_EQ(AllRows(*g), AllRows(*src));
        delete g;
        delete src;
    }
}

// ---------------------------------------------------------- hidden rows

// Assign and a read taken back hide the hidden rows they bring in one
// pass: the hidden-row index moves no entry per row hidden (one by one,
// from the last up, each took its place at the front of the index).
TEST_F(ReplacedTableFixture, HiddenRowsComeBackInOnePass)
{
    const int rows = 3000;
    TExStringGrid* src = Make(3, rows);
    src->HideRows(1, rows - 2);
    TExStringGrid* g = Make(3, 2, 'x');
    auto moved = [&] { return g->GridItems()->IndexEntriesMoved(); };
    std::uint64_t before = moved();
    g->Assign(src);
    EXPECT_EQ(g->NumHiddenRows(), rows - 2);
    EXPECT_LE(moved() - before, static_cast<std::uint64_t>(rows));
    {
        TExStringGrid* s = Make(3, 3, 'f');
        gridio::TGridFiles(*s).SaveToCSV(File("one.csv"), false);
        delete s;
    }
    g->OnLoadCell = [](rtl::TObject*, int, int, std::string&) { throw std::runtime_error("stop"); };
    before = moved();
    EXPECT_THROW(gridio::TGridFiles(*g).LoadFromCSV(File("one.csv"), -1), std::runtime_error);
    g->OnLoadCell = nullptr;
    EXPECT_EQ(g->NumHiddenRows(), rows - 2);
    EXPECT_EQ(g->Cells(1, 1), "o1" + std::to_string(rows - 1));
    EXPECT_LE(moved() - before, static_cast<std::uint64_t>(rows));
    delete g;
    delete src;
}

} // namespace GridReplacedTableTest
