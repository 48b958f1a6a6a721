// A load stopped half-way, by a raising OnLoadCell, gives the grid back
// exactly as it held it: size, fixed cells, widths and heights, hidden rows
// and columns, merges, check boxes and texts, contracted nodes, the very
// pictures and cell objects its cells held, for every reader.  A save
// stopped by a raising OnSaveCell keeps the earlier file byte for byte.

#include <gtest/gtest.h>

#include <regex>

#include <filesystem>
#include <fstream>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <tuple>
#include <type_traits>
#include <stdexcept>

#include "StoppedFixture.h"
#include "TestPaths.h"
#include "grid/ExGridFilter.h"
#include "gridio/GridBinary.h"
#include "gridio/GridClipboard.h"
#include "gridio/GridFiles.h"
#include "gridio/GridIOHooks.h"
#include "gridio/GridOffice.h"
#include "platform/db/SQLiteEditTable.h"
#include "platform/gui/Clipbrd.h"
#include "platform/gui/Forms.h"
#include "platform/rtl/Streams.h"
#include "platform/rtl/TextFiles.h"
#include "tests/common/FaultProbes.h"

using grid::TExStringGrid;
using gridio::TGridFiles;
using gridio::TGridOffice;

namespace GridStoppedLoadTest {

// A load stopped at its 1st or 2nd cell, over grids that hold hidden
// columns beyond the file's, merges, check boxes, row heights and a hidden
// row, its handler changing the footer rows first or not: the grid is as it
// was, and the same load then works whole.
TEST_F(StoppedFixture, EveryLoaderStoppedHalfWayLeavesTheGridAsItWas)
{
    rtl::TMemoryStream stream;
    {
        TExStringGrid* src = NewGrid(3, 3);
        TGridFiles files(*src);
        files.SaveToCSV(File("a.csv"), false);
        files.SaveToFile(File("a.txt"), false);
        files.SaveToStream(stream);
        files.SaveToXML(File("a.xml"), "list", "rec", nullptr, true);
        std::vector<int> widths;
        files.SaveToFixed(File("a.fix"), widths);
        TGridOffice(*src).SaveToXLS(File("a.xlsx"), true);
        delete src;
        std::filesystem::remove(File("a.sqlite"));
        db::ExecuteSQLiteScript(File("a.sqlite"), "CREATE TABLE Sites(Name TEXT, Lat REAL);"
                                                  "INSERT INTO Sites VALUES('Greenwich', 51.4779), ('Quito', -0.22), ('Oslo', 59.9);");
    }
    const std::vector<std::pair<const char*, Loader>> loaders = {
        {"CSV", [&](TExStringGrid& g) { TGridFiles(g).LoadFromCSV(File("a.csv"), -1); }},
        {"CSV insert", [&](TExStringGrid& g) { TGridFiles(g).InsertFromCSV(File("a.csv"), -1); }},
        {"native file", [&](TExStringGrid& g) { TGridFiles(g).LoadFromFile(File("a.txt")); }},
        {"native stream",
         [&](TExStringGrid& g) {
             stream.SetPosition(0);
             TGridFiles(g).LoadFromStream(stream);
         }},
        {"fixed width", [&](TExStringGrid& g) { TGridFiles(g).LoadFromFixed(File("a.fix"), {1, 6, 11, 16}, true, -1); }},
        {"XML", [&](TExStringGrid& g) { TGridFiles(g).LoadFromXML(File("a.xml"), false); }},
        {"workbook", [&](TExStringGrid& g) { TGridOffice(g).LoadFromXLS(File("a.xlsx")); }},
        {"database table", [&](TExStringGrid& g) { TGridOffice(g).LoadFromMDBTable(File("a.sqlite"), "Sites"); }},
        {"database query",
         [&](TExStringGrid& g) { TGridOffice(g).LoadFromMDBSQL(File("a.sqlite"), "SELECT Name, Lat FROM Sites"); }},
    };
    const std::vector<std::pair<const char*, Holding>> holdings = {
        {"a hidden column beyond the file's", [](TExStringGrid& g) { g.HideColumn(4); }},
        {"merge, check box, heights, hidden row",
         [](TExStringGrid& g) {
             g.AddCheckBox(1, 8, true, false);
             g.MergeCells(2, 7, 2, 2);
             g.SetRowHeights(9, 40);
             g.SetRowHeights(6, 33);
             g.SetColWidths(3, 90);
             g.HideRow(6);
         }},
        {"owned pictures, the caller's cell objects",
         [](TExStringGrid& g) {
             static rtl::TObject mine;
             g.CreateBitmap(2, 3, false, grid::TCellHAlign::haLeft, grid::TCellVAlign::vaTop)->SetWidth(11);
             g.CreateBitmap(2, 4, false, grid::TCellHAlign::haLeft, grid::TCellVAlign::vaTop)->SetWidth(22);
             g.CreatePicture(3, 5, false, grid::TStretchMode::noStretch, 0, grid::TCellHAlign::haLeft, grid::TCellVAlign::vaTop);
             g.SetCellObject(2, 3, &mine);
             g.SetCellObject(4, 9, &mine);
         }},
        {"a contracted node",
         [](TExStringGrid& g) {
             g.AddNode(2, 3);
             g.ContractNode(2);
         }},
        {"no fixed cells", [](TExStringGrid& g) {
             g.SetFixedCols(0);
             g.SetFixedRows(0);
         }},
        {"a footer row, a check box in the last row above it",
         [](TExStringGrid& g) {
             g.SetFixedFooters(1);
             g.AddCheckBox(2, 10, true, false);
             g.SetRowHeights(11, 27);
         }},
    };
    const std::vector<std::pair<const char*, Holding>> handlerChanges = {
        {"", [](TExStringGrid&) {}},
        {", its handler adding a footer row", [](TExStringGrid& g) { g.SetFixedFooters(g.FixedFooters() + 1); }},
        {", its handler showing the floating footer", [](TExStringGrid& g) { g.FloatingFooter()->SetVisible(true); }},
    };
    for (const auto& [loaderName, load] : loaders)
        for (const auto& [holdingName, hold] : holdings)
            for (const auto& [changeName, change] : handlerChanges)
                for (int stopAt : {1, 2}) {
                    SCOPED_TRACE(std::string(loaderName) + ", " + holdingName + changeName + ", stopped at call " +
                                 std::to_string(stopAt));
                    TExStringGrid* g = NewGrid(6, 12);
                    hold(*g);
                    const std::string before = State(*g);
                    int calls = 0;
                    g->OnLoadCell = [&, change = change](rtl::TObject*, int, int, std::string&) {
                        if (++calls == 1) change(*g);
                        if (calls == stopAt) throw std::runtime_error("stop");
                    };
                    EXPECT_THROW(load(*g), std::runtime_error);
                    EXPECT_EQ(State(*g), before);
                    // A contracted node still opens.
                    TExStringGrid* control = NewGrid(6, 12);
                    hold(*control);
                    control->ExpandAll();
                    g->ExpandAll();
                    EXPECT_EQ(g->RowCount(), control->RowCount());
                    delete control;
                    g->OnLoadCell = nullptr;
                    load(*g);
                    EXPECT_NE(State(*g), before) << "the load works whole afterwards";
                    delete g;
                }
}

// Every writer that takes its texts through OnSaveCell, stopped at its
// first or a middle cell, keeps the file saved before it byte for byte and
// leaves nothing beside it.
TEST_F(StoppedFixture, EveryWriterStoppedHalfWayKeepsTheEarlierFile)
{
    using Writer = std::function<void(TExStringGrid&, const std::string&)>;
    const std::vector<std::tuple<const char*, const char*, Writer>> writers = {
        {"native file", "txt", [](TExStringGrid& g, const std::string& f) { TGridFiles(g).SaveToFile(f, false); }},
        {"ASCII", "asc", [](TExStringGrid& g, const std::string& f) { TGridFiles(g).SaveToASCII(f, false); }},
        {"ASCII unicode", "asc", [](TExStringGrid& g, const std::string& f) { TGridFiles(g).SaveToASCII(f, true); }},
        {"ASCII append", "asc", [](TExStringGrid& g, const std::string& f) { TGridFiles(g).AppendToASCII(f, false); }},
        {"CSV", "csv", [](TExStringGrid& g, const std::string& f) { TGridFiles(g).SaveToCSV(f, false); }},
        {"CSV append", "csv", [](TExStringGrid& g, const std::string& f) { TGridFiles(g).AppendToCSV(f, false); }},
        {"fixed width", "fix",
         [](TExStringGrid& g, const std::string& f) {
             std::vector<int> widths;
             TGridFiles(g).SaveToFixed(f, widths);
         }},
        {"XML", "xml", [](TExStringGrid& g, const std::string& f) { TGridFiles(g).SaveToXML(f, "l", "r", nullptr, true); }},
        {"HTML", "htm", [](TExStringGrid& g, const std::string& f) { TGridFiles(g).SaveToHTML(f, false); }},
        {"HTML append", "htm", [](TExStringGrid& g, const std::string& f) { TGridFiles(g).AppendToHTML(f); }},
        {"workbook", "xlsx", [](TExStringGrid& g, const std::string& f) { TGridOffice(g).SaveToXLS(f, true); }},
        {"workbook sheet", "xlsx", [](TExStringGrid& g, const std::string& f) { TGridOffice(g).SaveToXLSSheet(f, "Data"); }},
        {"document", "docx", [](TExStringGrid& g, const std::string& f) { TGridOffice(g).SaveToDOC(f, true); }},
        {"document append", "docx", [](TExStringGrid& g, const std::string& f) { TGridOffice(g).AppendToDoc(f, ""); }},
    };
    int k = 0;
    for (const auto& [name, ext, save] : writers)
        for (int stopAt : {1, 20}) {
            SCOPED_TRACE(std::string(name) + ", stopped at call " + std::to_string(stopAt));
            const auto dir = Dir / ("w" + std::to_string(++k));
            std::filesystem::create_directories(dir);
            const std::string f = (dir / (std::string("out.") + ext)).string();
            TExStringGrid* g = NewGrid(4, 30);
            // The appending writers add to a file that is there.
            if (std::string(name) == "CSV append") std::ofstream(f, std::ios::binary) << "a,b\r\n";
            if (std::string(name) == "document append") TGridOffice(*g).SaveToDOC(f, true);
            save(*g, f);
            const std::string before = tectest::ReadText(f);
            ASSERT_FALSE(before.empty());
            for (int r = 0; r < 30; ++r)
                for (int c = 0; c < 4; ++c) g->SetCells(c, r, "new" + std::to_string(c));
            int calls = 0;
            g->OnSaveCell = [&](rtl::TObject*, int, int, std::string&) {
                if (++calls == stopAt) throw std::runtime_error("stop");
            };
            EXPECT_THROW(save(*g, f), std::runtime_error);
            EXPECT_EQ(tectest::ReadText(f), before);
            EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), std::filesystem::directory_iterator()), 1);
            delete g;
        }
}

// A change handler that raises at its 1st, 2nd or 3rd notice, during a
// load or while a stopped load is taken back: the grid is as before the
// load or as the load leaves it, never wiped, and it then loads again.
// A paste of the grid's own cell block is a load at a cell.
TEST_F(StoppedFixture, ARaisingChangeHandlerLeavesTheGridBeforeOrAfter)
{
    {
        TExStringGrid* src = NewGrid(4, 4);
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c) src->SetCells(c, r, "s" + std::to_string(c) + std::to_string(r));
        gridio::SaveToBinFile(*src, File("a.bin"));
        TGridFiles(*src).SaveToCSV(File("a.csv"), false);
        TGridFiles(*src).SaveToXML(File("a.xml"), "list", "rec", nullptr, true);
        // The grid's own cell block on the clipboard, for the paste below.
        src->Navigation()->SetAllowFmtClipboard(true);
        src->SetSelection({1, 1, 3, 3});
        src->CopySelectionToClipboard();
        delete src;
    }
    const auto paste = [&](TExStringGrid& g) {
        g.SetOptions(g.Options() + gui::TGridOptions{gui::TGridOption::goEditing});
        g.Navigation()->SetAllowFmtClipboard(true);
        // Inserted rows are announced before the cells are placed: a
        // handler raising there stops the paste half-way.
        g.Navigation()->SetClipboardPasteAction(grid::TClipboardPasteAction::paInsert);
        g.SetSelection({2, 2, 2, 2});
        g.PasteSelectionFromClipboard();
    };
    const auto assign = [&](TExStringGrid& g) {
        std::unique_ptr<TExStringGrid> src(NewGrid(4, 4));
        g.Assign(src.get());
    };
    const auto binary = [&](TExStringGrid& g) { gridio::LoadFromBinFile(g, File("a.bin")); };
    const auto csv = [&](TExStringGrid& g) { TGridFiles(g).LoadFromCSV(File("a.csv"), -1); };
    const auto xml = [&](TExStringGrid& g) { TGridFiles(g).LoadFromXML(File("a.xml"), false); };
    // Whether OnLoadCell stops the load at its 2nd call too.
    const std::vector<std::tuple<const char*, Loader, bool>> loaders = {
        {"cell stream", binary, false},
        {"Assign", assign, false},
        {"CSV", csv, false},
        {"CSV stopped, taken back", csv, true},
        {"XML", xml, false},
        {"private clipboard paste", paste, false},
    };
    for (const auto& [name, load, stopped] : loaders) {
        std::unique_ptr<TExStringGrid> whole(NewGrid(6, 12));
        load(*whole);
        const std::string after = State(*whole);
        // A paste that inserts rows adds them again at every call.
        load(*whole);
        const std::string twice = State(*whole);
        for (int raiseAt : {1, 2, 3}) {
            SCOPED_TRACE(std::string(name) + ", change handler raising at call " + std::to_string(raiseAt));
            std::unique_ptr<TExStringGrid> g(NewGrid(6, 12));
            const std::string before = State(*g);
            int loads = 0, changes = 0;
            if (stopped)
                g->OnLoadCell = [&](rtl::TObject*, int, int, std::string&) {
                    if (++loads == 2) throw std::runtime_error("stop");
                };
            g->OnCellsChanged = [&](rtl::TObject*, const gui::TRect&) {
                if (++changes == raiseAt) throw std::logic_error("handler");
            };
            try {
                load(*g);
            } catch (const std::exception&) {
            }
            const std::string now = State(*g);
            EXPECT_TRUE(now == (stopped ? before : after) || now == before) << now;
            g->OnLoadCell = nullptr;
            changes = 0;
            g->OnCellsChanged = [&](rtl::TObject*, const gui::TRect&) { ++changes; };
            load(*g);
            EXPECT_EQ(State(*g), now == before ? after : twice);
            EXPECT_GT(changes, 0) << "the next load is told";
        }
    }
}

} // namespace GridStoppedLoadTest

namespace GridStoppedLoadTest {

// A load started into the same grid from inside a load's OnLoadCell is
// refused before it changes anything: the outer load is then taken back
// and raises, or, when the handler swallows the refusal, loads its whole
// file (it reported success with 8 of 50 rows kept).
TEST_F(StoppedFixture, ALoadStartedInsideALoadIsRefused)
{
    {
        std::unique_ptr<TExStringGrid> src(NewGrid(4, 50));
        TGridFiles(*src).SaveToCSV(File("outer.csv"), false);
        std::unique_ptr<TExStringGrid> other(NewGrid(3, 3));
        TGridFiles(*other).SaveToCSV(File("inner.csv"), false);
        gridio::SaveToBinFile(*other, File("inner.bin"));
    }
    const auto outer = [&](TExStringGrid& g) { TGridFiles(g).LoadFromCSV(File("outer.csv"), -1); };
    std::unique_ptr<TExStringGrid> whole(NewGrid(6, 12));
    outer(*whole);
    const std::string after = State(*whole);
    const std::vector<std::pair<const char*, Loader>> inners = {
        {"CSV", [&](TExStringGrid& g) { TGridFiles(g).LoadFromCSV(File("inner.csv"), -1); }},
        {"cell stream", [&](TExStringGrid& g) { gridio::LoadFromBinFile(g, File("inner.bin")); }},
    };
    for (const auto& [name, inner] : inners)
        for (bool swallow : {false, true}) {
            SCOPED_TRACE(std::string(name) + (swallow ? ", refusal swallowed" : ""));
            std::unique_ptr<TExStringGrid> g(NewGrid(6, 12));
            const std::string before = State(*g);
            int calls = 0;
            std::string refusal;
            g->OnLoadCell = [&](rtl::TObject*, int, int, std::string&) {
                if (++calls != 9) return;
                try {
                    inner(*g);
                } catch (const grid::ZEziDoroZezuz& e) {
                    refusal = e.Message();
                    if (!swallow) throw;
                }
            };
            if (swallow) {
                outer(*g);
                EXPECT_EQ(State(*g), after);
            } else {
                EXPECT_THROW(outer(*g), grid::ZEziDoroZezuz);
                EXPECT_EQ(State(*g), before);
            }
            EXPECT_EQ(refusal, "A load into this grid is already running: a load or paste cannot start from inside it");
            // Once the outer load is over, the inner one runs.
            g->OnLoadCell = nullptr;
            EXPECT_NO_THROW(inner(*g));
        }
}

} // namespace GridStoppedLoadTest

namespace GridStoppedLoadTest {

// A text paste or a smart fill stopped by a raising before-paste handler
// (at its 1st, 2nd or 3rd call) leaves the grid as it was, inserted rows
// and all; the same paste then works whole.
TEST_F(StoppedFixture, APasteStoppedByItsHandlerLeavesTheGridAsItWas)
{
    const auto select = [](TExStringGrid& g, gui::TGridRect r) {
        g.SetOptions(g.Options() + gui::TGridOptions{gui::TGridOption::goEditing, gui::TGridOption::goRangeSelect});
        g.SetSelection(r);
    };
    const auto text = [&](grid::TClipboardPasteAction action) {
        return [&, action](TExStringGrid& g) {
            gui::Clipboard()->SetAsText("A\tB\r\nC\tD\r\nE\tF");
            g.Navigation()->SetClipboardPasteAction(action);
            select(g, {1, 1, 1, 1});
            g.PasteSelectionFromClipboard();
        };
    };
    // One value over a larger selection, and a pasted row repeated down it.
    const auto fill = [&](const char* clip, gui::TGridRect r) {
        return [&, clip, r](TExStringGrid& g) {
            gui::Clipboard()->SetAsText(clip);
            g.Navigation()->SetAllowSmartClipboard(true);
            select(g, r);
            g.PasteSelectionFromClipboard();
        };
    };
    const std::vector<std::pair<const char*, Loader>> pastes = {
        {"text, overwriting", text(grid::TClipboardPasteAction::paReplace)},
        {"text, inserting rows", text(grid::TClipboardPasteAction::paInsert)},
        {"smart fill of one value", fill("v", {1, 1, 2, 3})},
        {"smart fill of a row", fill("p\tq\r\n", {1, 1, 2, 4})},
        {"dropped text, inserting rows", InsertingDrop("A\tB\r\nC\tD\r\nE\tF", 1, 1)},
    };
    // What the rows a paste changes, and those below, hold.
    const std::vector<std::pair<const char*, Holding>> holdings = {
        {"plain", [](TExStringGrid&) {}},
        {"a block, a check box and a picture in the pasted rows, a footer row",
         [](TExStringGrid& g) {
             g.MergeCells(2, 2, 2, 2);
             g.AddCheckBox(1, 3, true, false);
             g.CreateBitmap(2, 1, false, grid::TCellHAlign::haLeft, grid::TCellVAlign::vaTop)->SetWidth(7);
             g.AddCheckBox(3, 9, true, false);
             g.SetRowHeights(3, 31);
             g.SetFixedFooters(1);
         }},
    };
    for (const auto& [name, paste] : pastes)
        for (const auto& [holdingName, hold] : holdings) {
            std::unique_ptr<TExStringGrid> whole(NewGrid(6, 12));
            hold(*whole);
            paste(*whole);
            const std::string after = State(*whole);
            for (int raiseAt : {1, 2, 3}) {
                SCOPED_TRACE(std::string(name) + ", " + holdingName + ", raising at call " + std::to_string(raiseAt));
                std::unique_ptr<TExStringGrid> g(NewGrid(6, 12));
                hold(*g);
                const std::string before = State(*g);
                int calls = 0;
                g->OnClipboardBeforePasteCell = [&](rtl::TObject*, int, int, std::string&, bool&) {
                    if (++calls == raiseAt) throw std::runtime_error("stop");
                };
                EXPECT_THROW(paste(*g), std::runtime_error);
                EXPECT_EQ(State(*g), before);
                g->OnClipboardBeforePasteCell = nullptr;
                paste(*g);
                // Another grid's picture: the same but for its address.
                const std::regex address("0x[0-9a-f]+");
                EXPECT_EQ(std::regex_replace(State(*g), address, "p"), std::regex_replace(after, address, "p"));
            }
        }
}

// A paste whose value for a covered cell goes to its block's base, in a
// row above the pasted ones, stopped after that write: the base's text
// comes back, whether the take-back copies a band of rows or (a hidden
// column) the whole grid.
TEST_F(StoppedFixture, AStoppedPasteGivesBackTheBaseAboveItsRowsItWroteThrough)
{
    for (const bool hidden : {false, true}) {
        SCOPED_TRACE(hidden ? "a column hidden" : "no column hidden");
        std::unique_ptr<TExStringGrid> g(NewGrid(6, 12));
        if (hidden) g->HideColumn(5);
        g->MergeCells(2, 2, 2, 2);
        const std::string before = State(*g);
        int calls = 0;
        g->OnClipboardBeforePasteCell = [&](rtl::TObject*, int, int, std::string&, bool&) {
            if (++calls == 3) throw std::runtime_error("stop");
        };
        // B goes to (2, 3), covered by the block based at (2, 2).
        EXPECT_THROW(ClipboardPaste("A\tB\r\nC\tD", grid::TClipboardPasteAction::paReplace, false, {1, 3, 1, 3})(*g),
                     std::runtime_error);
        EXPECT_EQ(State(*g), before);
    }
}

// An operation that adds to the table (a text paste, one inserting rows, a
// smart fill, InsertFromCSV) whose handler first inserts, removes or writes
// rows around or inside the rows it changes, then stops it: the grid is as
// it was, no row lost or doubled, whatever the handler did (but for a cell
// it wrote outside the rows the run changes: its own change, which stays).
TEST_F(StoppedFixture, AStoppedRunWhoseHandlerReshapedTheGridLeavesTheGridAsItWas)
{
    const auto select = [](TExStringGrid& g, gui::TGridRect r) {
        g.SetOptions(g.Options() + gui::TGridOptions{gui::TGridOption::goEditing, gui::TGridOption::goRangeSelect});
        g.SetSelection(r);
    };
    // Each operation arms its handler with what to do at each call.
    using Arm = std::function<void(TExStringGrid&, std::function<void()>)>;
    const Arm beforePaste = [](TExStringGrid& g, std::function<void()> call) {
        g.OnClipboardBeforePasteCell = [call](rtl::TObject*, int, int, std::string&, bool&) { call(); };
    };
    const Arm onLoad = [](TExStringGrid& g, std::function<void()> call) {
        g.OnLoadCell = [call](rtl::TObject*, int, int, std::string&) { call(); };
    };
    const auto paste = [&](grid::TClipboardPasteAction action, bool smart, gui::TGridRect r) {
        return [&, action, smart, r](TExStringGrid& g) {
            gui::Clipboard()->SetAsText("A\tB\r\nC\tD");
            g.Navigation()->SetClipboardPasteAction(action);
            g.Navigation()->SetAllowSmartClipboard(smart);
            select(g, r);
            g.PasteSelectionFromClipboard();
        };
    };
    rtl::WriteTextFileLines(File("ins.csv"), {"x,y", "z,w"}, rtl::TTextFileEncoding::tfeAnsi);
    const struct {
        const char* Name;
        Loader Run;
        Arm Handler;
    } runs[] = {
        {"text paste", paste(grid::TClipboardPasteAction::paReplace, false, {1, 5, 1, 5}), beforePaste},
        {"text paste inserting rows", paste(grid::TClipboardPasteAction::paInsert, false, {1, 5, 1, 5}), beforePaste},
        {"smart fill", paste(grid::TClipboardPasteAction::paReplace, true, {1, 5, 4, 8}), beforePaste},
        {"InsertFromCSV", [&](TExStringGrid& g) { TGridFiles(g).InsertFromCSV(File("ins.csv"), -1); }, onLoad},
    };
    const std::vector<std::pair<const char*, Holding>> reshapes = {
        {"inserts a row above", [](TExStringGrid& g) { g.InsertRows(2, 1); g.SetCells(1, 2, "NEW"); }},
        {"removes a row above", [](TExStringGrid& g) { g.RemoveRows(1, 1); }},
        {"inserts a row inside", [](TExStringGrid& g) { g.InsertRows(6, 1); }},
        {"removes a row below", [](TExStringGrid& g) { g.RemoveRows(10, 1); }},
        {"writes a cell outside", [](TExStringGrid& g) { g.SetCells(2, 1, "OUTSIDE"); }},
        {"merges cells reaching above the pasted rows", [](TExStringGrid& g) { g.MergeCells(1, 4, 2, 2); }},
        {"merges cells reaching below the pasted rows", [](TExStringGrid& g) { g.MergeCells(1, 6, 2, 3); }},
        {"changes the fixed footers", [](TExStringGrid& g) { g.SetFixedFooters(2); }},
        {"adds rows at the end", [](TExStringGrid& g) { g.SetRowCount(g.RowCount() + 3); }},
        // A sort and a swap split the merged block above the run's rows
        // before they move a row: the block comes back too.
        {"sorts the rows", [](TExStringGrid& g) { g.SortSettings()->SetColumn(1); g.QSort(); }},
        {"sorts the rows descending by QSort", [](TExStringGrid& g) {
             g.SortSettings()->SetColumn(1);
             g.SortSettings()->SetDirection(grid::TSortDirection::sdDescending);
             g.QSort();
         }},
        // Column 5 runs descending: a descending sort moves only the rows
        // the run inserted, an ascending one every row.
        {"sorts a column ascending", [](TExStringGrid& g) { g.Sort(5, grid::TSortDirection::sdAscending); }},
        {"sorts a column descending", [](TExStringGrid& g) { g.Sort(5, grid::TSortDirection::sdDescending); }},
        {"sorts by a column twice", [](TExStringGrid& g) { g.SortByColumn(5); g.SortByColumn(5); }},
        {"swaps a row of the block", [](TExStringGrid& g) { g.SwapRows(3, 9); }},
        {"groups a column", [](TExStringGrid& g) { g.Group(4); }},
        // The run's own rows (empty) pass it.
        {"filters every other row", [](TExStringGrid& g) {
             grid::TFilterData* f = g.Filter()->Add();
             f->SetColumn(4);
             f->SetCondition("!b");
             g.SetFilterActive(true);
         }},
    };
    // Rows 2 and 3 hold a merged block above the pasted rows; column 4
    // alternates "a" and "b", column 5 runs descending.  A hidden column 6
    // makes the take-back copy the whole grid.
    bool hidden = false;
    const auto newGrid = [this, &hidden] {
        std::unique_ptr<TExStringGrid> g(NewGrid(7, 12));
        if (hidden) g->HideColumn(6);
        for (int r = 1; r < g->RowCount(); ++r) {
            g->SetCells(4, r, r % 2 ? "b" : "a");
            g->SetCells(5, r, "z" + std::to_string(99 - r));
        }
        g->MergeCells(2, 2, 2, 2);
        return g;
    };
    for (const bool withHidden : {false, true})
        for (const auto& run : runs)
            for (const auto& [name, reshape] : reshapes) {
                SCOPED_TRACE(std::string(run.Name) + ", the handler " + name + (withHidden ? ", a column hidden" : ""));
                hidden = withHidden;
                std::unique_ptr<TExStringGrid> g = newGrid();
                std::string before = State(*g);
                // A cell the handler writes outside the rows the run changes is
                // the handler's own change: it stays, whichever way the grid is
                // copied.
                if (std::string(name) == "writes a cell outside") {
                    std::unique_ptr<TExStringGrid> twin = newGrid();
                    reshape(*twin);
                    before = State(*twin);
                }
                int calls = 0;
                TExStringGrid* grid = g.get();
                run.Handler(*g, [&calls, grid, reshape = reshape] {
                    if (++calls == 1) reshape(*grid);
                    else throw std::runtime_error("stop");
                });
                // Stopped by the handler's raise, or refused first by a reader
                // that sees the grid reshaped under it ("The grid changed while
                // it was loaded"): either way the grid is given back.
                EXPECT_ANY_THROW(run.Run(*g));
                EXPECT_EQ(State(*g), before);
            }
}

// Every clipboard operation that asks a handler about each cell it writes
// or empties: a replacing or an inserting paste of three lines, a smart
// fill with one value, with a series or with a tiled block, and a cut.
// Its before-paste or can-edit handler sorts (by the pasted column, by
// another, either way), groups, filters, hides, inserts or removes rows,
// merges cells reaching past the target rows, changes the footer rows, or
// inserts, removes or moves columns after the target ones at its 1st or 3rd
// call and lets it run on: every value lands in (every cut empties) the
// cell it was aimed at as the operation began, wherever the change took
// that row, out of view too once its handlers were asked (else the run
// stops); a target row the handler removed is skipped;
// no other cell of the grid is written (column 0 names the rows, column 4
// alternates, column 5 runs descending).  The same handler raising at its
// next call gives the grid back as it was, and a stopped cut the clipboard
// too.  A column inserted, removed, moved or swapped at or before the last
// target column stops the operation ("The grid changed while ..."), which
// gives the grid and the clipboard back: no value goes to another column.
// Every data row of the grid the handlers table cuts whole, emptied.
std::map<std::string, std::string> WholeGridEmptied()
{
    std::map<std::string, std::string> rows;
    for (int r = 1; r < 12; ++r) rows["t0." + std::to_string(r)] = "";
    return rows;
}

TEST_F(StoppedFixture, EveryCellHandlersOperationFollowsItsCellsThroughItsHandlersChanges)
{
    const auto sortBy = [](int col, grid::TSortDirection d) { return [col, d](TExStringGrid& g) { g.Sort(col, d); }; };
    const auto filterColumn4 = [](const char* condition) {
        return [condition](TExStringGrid& g) {
            grid::TFilterData* f = g.Filter()->Add();
            f->SetColumn(4);
            f->SetCondition(condition);
            g.SetFilterActive(true);
        };
    };
    // Drops: the line an inserting paste loses with the row the change
    // removes.  Block: the change merges cells over target cells, whose
    // values then go to the block's base (outside the target rows for a
    // block reaching above): only its stop is checked.  ColumnsFrom: the
    // first column whose place the change moves.  Hides: 1 where the change
    // takes target rows out of view, 2 where it hides rows above them (target
    // rows of a whole-grid cut): a value or cut cell there whose handler was
    // not asked yet stops the operation, which gives the grid back.
    const struct {
        const char* Name;
        Holding Reshape;
        const char* Drops = "";
        bool Block = false;
        int ColumnsFrom = -1;
        int Hides = 0;
    } reshapes[] = {
        {"sorts by the pasted column ascending", sortBy(1, grid::TSortDirection::sdAscending)},
        {"sorts by the pasted column descending", sortBy(1, grid::TSortDirection::sdDescending)},
        {"sorts by the second pasted column descending", sortBy(2, grid::TSortDirection::sdDescending)},
        {"sorts another column ascending", sortBy(5, grid::TSortDirection::sdAscending)},
        {"sorts another column descending", sortBy(5, grid::TSortDirection::sdDescending)},
        {"groups a column", [](TExStringGrid& g) { g.Group(4); }},
        {"inserts a row above", [](TExStringGrid& g) { g.InsertRows(2, 1); }},
        {"removes a row above", [](TExStringGrid& g) { g.RemoveRows(2, 1); }},
        {"removes the second target row", [](TExStringGrid& g) { g.RemoveRows(6, 1); }, "CD"},
        {"hides rows above", [](TExStringGrid& g) { g.HideRows(1, 3); }, "", false, -1, 2},
        {"swaps a row of the block with one above", [](TExStringGrid& g) { g.SwapRows(6, 1); }},
        {"hides the target rows and one above", [](TExStringGrid& g) { g.HideRows(4, 7); }, "", false, -1, 1},
        {"filters every other row", filterColumn4("!b"), "", false, -1, 1},
        // The rows an inserting paste added (empty) fail it too.
        {"filters out all but the rows of a", filterColumn4("a"), "", false, -1, 1},
        // Blocks over the target cells whose rows reach past the operation's.
        {"merges cells reaching above the target rows", [](TExStringGrid& g) { g.MergeCells(1, 3, 2, 3); }, "", true},
        {"merges cells reaching below the target rows", [](TExStringGrid& g) { g.MergeCells(1, 7, 2, 4); }, "", true},
        {"changes the fixed footers", [](TExStringGrid& g) { g.SetFixedFooters(2); }},
        {"shows the floating footer on the last row", [](TExStringGrid& g) { g.FloatingFooter()->SetVisible(true); }},
        {"inserts a column before the target ones", [](TExStringGrid& g) { g.InsertCols(1, 1); }, "", false, 1},
        {"removes the first target column", [](TExStringGrid& g) { g.RemoveCols(1, 1); }, "", false, 1},
        {"moves a column from the end before the target ones", [](TExStringGrid& g) { g.MoveColumn(4, 1); }, "", false, 1},
        {"moves the first target column to the end", [](TExStringGrid& g) { g.MoveColumn(1, 4); }, "", false, 1},
        {"swaps the target columns", [](TExStringGrid& g) { g.SwapColumns(1, 2); }, "", false, 1},
        {"moves a column before the target ones while one of them is hidden",
         [](TExStringGrid& g) {
             g.HideColumn(2);
             g.MoveColumn(2, 1);
         },
         "", false, 1},
        {"inserts a column after the target ones", [](TExStringGrid& g) { g.InsertCols(3, 1); }, "", false, 3},
        {"removes a column after the target ones", [](TExStringGrid& g) { g.RemoveCols(3, 1); }, "", false, 3},
        {"moves a column after the target ones", [](TExStringGrid& g) { g.MoveColumn(5, 3); }, "", false, 3},
    };
    const auto smart = [](const char* clip, gui::TGridRect r) {
        return ClipboardPaste(clip, grid::TClipboardPasteAction::paReplace, true, r);
    };
    // Targets: the texts of columns 1 and 2 each target row (by its column
    // 0) holds after the operation; Inserts: the lines an inserting paste
    // puts into rows of its own; LastColumn: its last target column.
    const struct {
        const char* Name;
        Loader Run;
        std::map<std::string, std::string> Targets;
        std::vector<std::string> Inserts = {};
        bool AsksBeforePaste = true;
        int LastColumn = 2;
        bool WholeGrid = false;
    } operations[] = {
        {"replacing paste",
         ClipboardPaste("A\tB\r\nC\tD\r\nE\tF", grid::TClipboardPasteAction::paReplace, false, {1, 5, 1, 5}),
         {{"t0.5", "AB"}, {"t0.6", "CD"}, {"t0.7", "EF"}}},
        {"dropped text",
         [](TExStringGrid& g) {
             g.SetOptions(g.Options() + gui::TGridOptions{gui::TGridOption::goEditing});
             int lines = 0, fields = 0;
             gridio::TGridClipboard(g).PasteTextAtCell(1, 5, lines, fields, "A\tB\r\nC\tD\r\nE\tF");
         },
         {{"t0.5", "AB"}, {"t0.6", "CD"}, {"t0.7", "EF"}}},
        {"inserting paste",
         ClipboardPaste("A\tB\r\nC\tD\r\nE\tF", grid::TClipboardPasteAction::paInsert, false, {1, 5, 1, 5}),
         {},
         {"AB", "CD", "EF"}},
        {"fill with one value", smart("X", {1, 5, 2, 7}), {{"t0.5", "XX"}, {"t0.6", "XX"}, {"t0.7", "XX"}}},
        {"series fill", smart("1\r\n2\r\n", {1, 5, 1, 9}),
         {{"t0.5", "1t2.5"}, {"t0.6", "2t2.6"}, {"t0.7", "3t2.7"}, {"t0.8", "4t2.8"}, {"t0.9", "5t2.9"}},
         {},
         true,
         1},
        {"tiled fill", smart("A\tB\r\nC\tD", {1, 5, 2, 8}),
         {{"t0.5", "AB"}, {"t0.6", "CD"}, {"t0.7", "AB"}, {"t0.8", "CD"}}},
        {"cut",
         [](TExStringGrid& g) {
             g.SetOptions(g.Options() + gui::TGridOptions{gui::TGridOption::goEditing, gui::TGridOption::goRangeSelect});
             g.SetSelection({1, 5, 2, 7});
             g.CutSelectionToClipboard();
         },
         {{"t0.5", ""}, {"t0.6", ""}, {"t0.7", ""}},
         {},
         false},
        {"whole cut",
         [](TExStringGrid& g) {
             g.SetOptions(g.Options() + gui::TGridOptions{gui::TGridOption::goEditing});
             gridio::TGridClipboard(g).CutToClipboard();
         },
         WholeGridEmptied(),
         {},
         false,
         5,
         true},
    };
    const auto newGrid = [this] {
        std::unique_ptr<TExStringGrid> g(NewGrid(6, 12));
        for (int r = 1; r < g->RowCount(); ++r) {
            g->SetCells(4, r, r % 2 ? "b" : "a");
            g->SetCells(5, r, "z" + std::to_string(99 - r));
        }
        return g;
    };
    for (const auto& op : operations)
        for (const bool canEdit : {false, true}) {
            if (!canEdit && !op.AsksBeforePaste) continue;
            for (const auto& [name, reshape, drops, block, columnsFrom, hides] : reshapes)
                for (int at : {1, 3})
                    for (const bool stopped : {false, true}) {
                        SCOPED_TRACE(std::string(op.Name) + ", its " + (canEdit ? "can-edit" : "before-paste") +
                                     " handler " + name + " at call " + std::to_string(at) +
                                     (stopped ? ", then stops it" : ""));
                        std::unique_ptr<TExStringGrid> g = newGrid();
                        const std::string before = State(*g);
                        gui::Clipboard()->SetAsText("OLD");
                        int calls = 0;
                        bool threw = false;
                        TExStringGrid* grid = g.get();
                        const auto handler = [&, grid, reshape = reshape] {
                            if (++calls == at) reshape(*grid);
                            else if (stopped && calls == at + 1) {
                                threw = true;
                                throw std::runtime_error("stop");
                            }
                        };
                        if (canEdit) g->OnCanEditCell = [&](rtl::TObject*, int, int, bool&) { handler(); };
                        else g->OnClipboardBeforePasteCell = [&](rtl::TObject*, int, int, std::string&, bool&) { handler(); };
                        const bool refused = columnsFrom >= 0 && columnsFrom <= op.LastColumn;
                        const bool mayStop = hides == 1 || (hides == 2 && op.WholeGrid);
                        bool raised = false;
                        try {
                            op.Run(*g);
                        } catch (const std::runtime_error&) {
                            raised = true;
                        } catch (const grid::ZEziDoroZezuz& e) {
                            EXPECT_TRUE(refused || mayStop) << "raised " << e.what();
                            EXPECT_EQ(std::string(e.what()).rfind("The grid changed while", 0), 0u) << e.what();
                            raised = threw = true;
                        } catch (const std::exception& e) {
                            ADD_FAILURE() << "raised " << e.what();
                            continue;
                        }
                        EXPECT_EQ(raised, threw);
                        EXPECT_TRUE(raised || !refused) << "a handler's column change let the operation run on";
                        if (raised) {
                            EXPECT_EQ(State(*g), before);
                            if (!op.AsksBeforePaste) {
                                EXPECT_EQ(gui::Clipboard()->AsText(), "OLD");
                            }
                            continue;
                        }
                        g->OnCanEditCell = nullptr;
                        if (block) continue;
                        if (g->FilterActive()) g->SetFilterActive(false);
                        if (g->GroupColumn() >= 0) g->UnGroup();
                        g->UnHideRowsAll();
                        std::multiset<std::string> inserted;
                        for (int r = 1; r < g->RowCount(); ++r) {
                            const std::string row = g->Cells(0, r);
                            const std::string cells = g->Cells(1, r) + g->Cells(2, r);
                            if (row.empty()) {
                                // A row the paste inserted holds a line; one the
                                // handler inserted stays empty.
                                if (!cells.empty()) inserted.insert(cells);
                                EXPECT_TRUE(!op.Inserts.empty() || cells.empty()) << "row " << r << " " << cells;
                            } else if (const auto target = op.Targets.find(row); target != op.Targets.end()) {
                                EXPECT_EQ(cells, target->second) << "row " << r;
                            } else {
                                EXPECT_EQ(cells, "t1." + row.substr(3) + "t2." + row.substr(3)) << "row " << r;
                            }
                        }
                        std::multiset<std::string> want(op.Inserts.begin(), op.Inserts.end());
                        want.erase(drops);
                        EXPECT_EQ(inserted, want);
                    }
        }
}

// Every text of the grid, by how often it stands there (rows and columns
// shown first, the grouping undone), but for the group values "a" and "b"
// of column 4, which rows put into a group take at UnGroup.
std::multiset<std::string> AllTexts(TExStringGrid& g)
{
    if (g.GroupColumn() >= 0) g.UnGroup();
    g.UnHideRowsAll();
    g.UnHideColumnsAll();
    std::multiset<std::string> texts;
    for (int r = 0; r < g.RowCount(); ++r)
        for (int c = 0; c < g.ColCount(); ++c)
            if (const std::string t = g.Cells(c, r); !t.empty() && t != "a" && t != "b") texts.insert(t);
    return texts;
}

// An operation that grows the grid by rows of its own (an inserting paste
// of text or of the grid's cell format, a replacing paste past the last
// row on a plain or a grouped grid, an inserting smart fill) whose change
// handler moves, sorts, hides or inserts rows, or inserts or swaps
// columns, at one of its first three notices: every pasted value lands
// and no cell outside the operation's target cells is written over (an
// inserted row left empty meant a value went over an old cell).
TEST_F(StoppedFixture, AGrowingOperationsChangeHandlerCannotMoveItsTargetsUnderIt)
{
    {
        // The cell format of A B / C D / E F, for the cell-format paste.
        std::unique_ptr<TExStringGrid> src(NewGrid(3, 4));
        const char* texts[] = {"A", "B", "C", "D", "E", "F"};
        for (int i = 0; i < 6; ++i) src->SetCells(1 + i % 2, 1 + i / 2, texts[i]);
        src->Navigation()->SetAllowFmtClipboard(true);
        src->SetSelection({1, 1, 2, 3});
        src->CopySelectionToClipboard();
    }
    const std::shared_ptr<const std::string> copied = gui::Clipboard()->GetSharedData(grid::GridCellClipboardFormat());
    ASSERT_TRUE(copied && !copied->empty());
    const std::string cellFormat = *copied;
    const auto text = [](const char* clip, grid::TClipboardPasteAction action, bool smart, int row, int bottom) {
        return [=](TExStringGrid& g) {
            // Row -1: the grid's last row.
            const int top = row < 0 ? g.RowCount() - 1 : row;
            ClipboardPaste(clip, action, smart, {1, top, smart ? 2 : 1, row < 0 ? top : bottom})(g);
        };
    };
    const auto lastRowsCells = [](TExStringGrid& g) {
        const std::string r = g.Cells(0, g.RowCount() - 1).substr(3);
        return std::vector<std::string>{"t1." + r, "t2." + r};
    };
    const auto ABtoF = std::vector<std::string>{"A", "B", "C", "D", "E", "F"};
    const struct {
        const char* Name;
        std::function<void(TExStringGrid&)> Prepare;
        Loader Run;
        std::vector<std::string> Pasted;
        // The cells the operation writes over, as the grid stands prepared.
        std::function<std::vector<std::string>(TExStringGrid&)> Over = [](TExStringGrid&) {
            return std::vector<std::string>{};
        };
    } operations[] = {
        {"inserting paste", [](TExStringGrid&) {},
         text("A\tB\r\nC\tD\r\nE\tF", grid::TClipboardPasteAction::paInsert, false, 5, 5), ABtoF},
        {"replacing paste growing rows", [](TExStringGrid&) {},
         text("A\tB\r\nC\tD\r\nE\tF", grid::TClipboardPasteAction::paReplace, false, 10, 10), ABtoF,
         [](TExStringGrid&) { return std::vector<std::string>{"t1.10", "t2.10", "t1.11", "t2.11"}; }},
        {"replacing paste growing rows of a grouped grid", [](TExStringGrid& g) { g.Group(4); },
         text("A\tB\r\nC\tD\r\nE\tF", grid::TClipboardPasteAction::paReplace, false, -1, -1), ABtoF, lastRowsCells},
        {"inserting cell-format paste",
         [](TExStringGrid& g) {
             g.Navigation()->SetAllowFmtClipboard(true);
             g.Navigation()->SetClipboardPasteAction(grid::TClipboardPasteAction::paInsert);
             g.SetOptions(g.Options() + gui::TGridOptions{gui::TGridOption::goEditing});
         },
         [&cellFormat](TExStringGrid& g) {
             gui::Clipboard()->SetData(grid::GridCellClipboardFormat(), cellFormat);
             g.SetSelection({1, 5, 1, 5});
             g.PasteSelectionFromClipboard();
         },
         ABtoF},
        {"inserting smart fill", [](TExStringGrid&) {},
         text("A\tB\r\nC\tD", grid::TClipboardPasteAction::paInsert, true, 5, 8), {"A", "B", "C", "D", "A", "B", "C", "D"}},
        {"dropped text inserting rows", [](TExStringGrid&) {}, InsertingDrop("A\tB\r\nC\tD\r\nE\tF", 1, 5), ABtoF},
    };
    const std::vector<std::pair<const char*, Holding>> reshapes = {
        {"moves row 1 to 3", [](TExStringGrid& g) { g.MoveRow(1, 3); }},
        {"sorts by column 5", [](TExStringGrid& g) { g.Sort(5, grid::TSortDirection::sdAscending); }},
        {"hides row 2", [](TExStringGrid& g) { g.HideRow(2); }},
        {"inserts row 2", [](TExStringGrid& g) { g.InsertRows(2, 1); }},
        {"inserts column 1", [](TExStringGrid& g) { g.InsertCols(1, 1); }},
        {"swaps columns 1 and 3", [](TExStringGrid& g) { g.SwapColumns(1, 3); }},
    };
    for (const auto& op : operations)
        for (const auto& [name, reshape] : reshapes)
            for (int at : {1, 2, 3}) {
                SCOPED_TRACE(std::string(op.Name) + ", its change handler " + name + " at notice " + std::to_string(at));
                std::unique_ptr<TExStringGrid> g(NewGrid(6, 12));
                for (int r = 1; r < g->RowCount(); ++r) {
                    g->SetCells(4, r, r % 2 ? "b" : "a");
                    g->SetCells(5, r, "z" + std::to_string(99 - r));
                }
                op.Prepare(*g);
                std::multiset<std::string> want;
                {
                    std::unique_ptr<TExStringGrid> twin(NewGrid(6, 12));
                    for (int r = 1; r < twin->RowCount(); ++r) {
                        twin->SetCells(4, r, r % 2 ? "b" : "a");
                        twin->SetCells(5, r, "z" + std::to_string(99 - r));
                    }
                    op.Prepare(*twin);
                    const std::vector<std::string> over = op.Over(*twin);
                    want = AllTexts(*twin);
                    for (const std::string& t : over) want.erase(want.find(t));
                    want.insert(op.Pasted.begin(), op.Pasted.end());
                }
                int calls = 0;
                TExStringGrid* grid = g.get();
                g->OnCellsChanged = [&calls, at, grid, reshape = reshape](rtl::TObject*, const gui::TRect&) {
                    if (++calls == at) reshape(*grid);
                };
                try {
                    op.Run(*g);
                } catch (const std::exception& e) {
                    ADD_FAILURE() << "raised " << e.what();
                    continue;
                }
                g->OnCellsChanged = nullptr;
                EXPECT_EQ(AllTexts(*g), want);
            }
}

// A cut whose can-edit handler hides a column of the selection at its 1st,
// 2nd or 3rd call (another column hidden before or not): each cut cell is
// emptied, in the hidden column too, as a cell whose row a hide took.
TEST_F(StoppedFixture, ACutEmptiesTheCellsOfAColumnItsHandlerHid)
{
    for (const bool hiddenBefore : {false, true})
        for (int at : {1, 2, 3}) {
            SCOPED_TRACE(std::string(hiddenBefore ? "column 4 hidden before, " : "") + "hiding column 2 at call " +
                         std::to_string(at));
            std::unique_ptr<TExStringGrid> g(NewGrid(6, 8));
            if (hiddenBefore) g->HideColumn(4);
            g->SetOptions(g->Options() + gui::TGridOptions{gui::TGridOption::goEditing, gui::TGridOption::goRangeSelect});
            g->SetSelection({1, 2, 2, 3});
            int calls = 0;
            TExStringGrid* grid = g.get();
            g->OnCanEditCell = [&calls, at, grid](rtl::TObject*, int, int, bool&) {
                if (++calls == at) grid->HideColumn(2);
            };
            g->CutSelectionToClipboard();
            g->OnCanEditCell = nullptr;
            EXPECT_EQ(gui::Clipboard()->AsText(), "t1.2\tt2.2\r\nt1.3\tt2.3\r\n");
            g->UnHideColumnsAll();
            for (int r : {2, 3})
                for (int c : {1, 2}) EXPECT_EQ(g->Cells(c, r), "") << c << "," << r;
            EXPECT_EQ(g->Cells(3, 2), "t3.2");
            EXPECT_EQ(g->Cells(2, 4), "t2.4");
        }
    // The cells of the hidden column are asked by their real column: read-
    // only ones stay.  A row hidden before its cells were asked has none to
    // ask: the cut stops, the grid and the clipboard as they were.
    for (const bool hideRow : {false, true}) {
        SCOPED_TRACE(hideRow ? "hiding row 3" : "hiding column 2, read-only");
        std::unique_ptr<TExStringGrid> g(NewGrid(6, 8));
        g->SetOptions(g->Options() + gui::TGridOptions{gui::TGridOption::goEditing, gui::TGridOption::goRangeSelect});
        g->SetSelection({1, 2, 2, 3});
        bool hid = false;
        TExStringGrid* grid = g.get();
        g->OnCanEditCell = [&hid, hideRow, grid](rtl::TObject*, int, int col, bool& canEdit) {
            if (!std::exchange(hid, true)) hideRow ? grid->HideRow(3) : grid->HideColumn(2);
            canEdit = col != 2;
        };
        gui::Clipboard()->SetAsText("OLD");
        std::string error;
        try {
            g->CutSelectionToClipboard();
        } catch (const grid::ZEziDoroZezuz& e) {
            error = e.what();
        }
        g->OnCanEditCell = nullptr;
        g->UnHideColumnsAll();
        g->UnHideRowsAll();
        EXPECT_EQ(error, hideRow ? "The grid changed while its cells were cut" : "");
        EXPECT_EQ(gui::Clipboard()->AsText(), hideRow ? "OLD" : "t1.2\tt2.2\r\nt1.3\tt2.3\r\n");
        EXPECT_EQ(g->Cells(1, 2) + "|" + g->Cells(1, 3), hideRow ? "t1.2|t1.3" : "|");
        EXPECT_EQ(g->Cells(2, 2) + "|" + g->Cells(2, 3), "t2.2|t2.3");
    }
}

// A replacing paste whose handler, at its 1st call, groups by a pasted
// column or hides one: each value goes to the column it was aimed at, none
// to the column right of it; a value whose column was set aside by the
// grouping (it holds each row's group value) is dropped; one whose column
// went out of view has no cell to ask about: the paste stops, the grid as
// it was.
TEST_F(StoppedFixture, AReplacingPasteKeepsItsColumnsThroughItsHandlersChanges)
{
    const struct {
        const char* Name;
        Holding Reshape, Back;
        const char* Rows;  // rows 5 and 6, columns 1 to 3
        bool Stops = false;
    } cases[] = {
        {"groups by the second pasted column", [](TExStringGrid& g) { g.Group(2); },
         [](TExStringGrid& g) { g.UnGroup(); }, "A|t2.5|t3.5|C|t2.6|t3.6|"},
        {"hides the first pasted column", [](TExStringGrid& g) { g.HideColumn(1); },
         [](TExStringGrid& g) { g.UnHideColumnsAll(); }, "t1.5|t2.5|t3.5|t1.6|t2.6|t3.6|", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        std::unique_ptr<TExStringGrid> g(NewGrid(6, 12));
        TExStringGrid* grid = g.get();
        int calls = 0;
        g->OnClipboardBeforePasteCell = [&, grid](rtl::TObject*, int, int, std::string&, bool&) {
            if (++calls == 1) c.Reshape(*grid);
        };
        std::string error;
        try {
            ClipboardPaste("A\tB\r\nC\tD", grid::TClipboardPasteAction::paReplace, false, {1, 5, 1, 5})(*g);
        } catch (const grid::ZEziDoroZezuz& e) {
            error = e.what();
        }
        c.Back(*g);
        EXPECT_EQ(error, c.Stops ? "The grid changed while it was pasted" : "");
        // The rows found by column 0, wherever the grouping sorted them.
        std::string rows;
        for (const char* key : {"t0.5", "t0.6"})
            for (int r = 1; r < g->RowCount(); ++r)
                if (g->Cells(0, r) == key)
                    for (int col = 1; col <= 3; ++col) rows += g->Cells(col, r) + "|";
        EXPECT_EQ(rows, c.Rows);
    }
}

// A run stopped by its handler right after it changed a mode of the grid
// that reshapes its rows (a filter, contracted nodes, a grouping or sub-grouping made or
// ended): the grid is as it was, the mode too, and the calls that end or
// make the mode again then work on the grid as it was (an UnGroup of a
// grouping left behind took data rows for group headers and removed them).
TEST_F(StoppedFixture, AStoppedRunWhoseHandlerChangedAModeGivesTheModeBack)
{
    rtl::WriteTextFileLines(File("modes.csv"), {"x,y", "z,w"}, rtl::TTextFileEncoding::tfeAnsi);
    const std::vector<std::pair<const char*, Loader>> runs = {
        {"text paste", ClipboardPaste("A\tB\r\nC\tD", grid::TClipboardPasteAction::paReplace, false, {1, 9, 1, 9})},
        {"text paste inserting rows", ClipboardPaste("A\tB\r\nC\tD", grid::TClipboardPasteAction::paInsert, false, {1, 9, 1, 9})},
        {"InsertFromCSV", [this](TExStringGrid& g) { TGridFiles(g).InsertFromCSV(File("modes.csv"), -1); }},
    };
    // Column 2 groups rows 1.. in three groups, column 3 in two sub-groups
    // each; column 4 passes the filter on even rows.
    const Holding values = [](TExStringGrid& g) {
        for (int r = 1; r < g.RowCount(); ++r) {
            g.SetCells(2, r, "g" + std::to_string(r % 3));
            g.SetCells(3, r, "s" + std::to_string(r % 2));
            g.SetCells(4, r, r % 2 ? "b" : "a");
        }
        grid::TFilterData* f = g.Filter()->Add();
        f->SetColumn(4);
        f->SetCondition("a");
    };
    const Holding nodes = [values](TExStringGrid& g) {
        values(g);
        g.AddNode(1, 4);
        g.AddNode(5, 3);
    };
    const Holding grouped = [values](TExStringGrid& g) {
        values(g);
        g.Group(2);
    };
    const struct {
        const char* Name;
        Holding Prepare, Reshape, Undo;
    } modes[] = {
        {"turns the filter on", values, [](TExStringGrid& g) { g.SetFilterActive(true); },
         [](TExStringGrid& g) { g.SetFilterActive(false); }},
        {"turns the filter off",
         [values](TExStringGrid& g) {
             values(g);
             g.SetFilterActive(true);
         },
         [](TExStringGrid& g) { g.SetFilterActive(false); }, [](TExStringGrid& g) { g.SetFilterActive(true); }},
        {"contracts every node", nodes, [](TExStringGrid& g) { g.ContractAll(); }, [](TExStringGrid& g) { g.ExpandAll(); }},
        {"groups a column", values, [](TExStringGrid& g) { g.Group(2); }, [](TExStringGrid& g) { g.UnGroup(); }},
        {"ungroups", grouped, [](TExStringGrid& g) { g.UnGroup(); }, [](TExStringGrid& g) { g.Group(2); }},
        {"sub-groups a column", grouped, [](TExStringGrid& g) { g.SubGroup(3); }, [](TExStringGrid& g) { g.SubUnGroup(3); }},
    };
    for (const auto& [runName, run] : runs)
        for (const auto& mode : modes) {
            SCOPED_TRACE(std::string(runName) + ", the handler " + mode.Name);
            // The grid as it was, and after the call that undoes the mode.
            std::unique_ptr<TExStringGrid> twin(NewGrid(6, 12));
            mode.Prepare(*twin);
            const std::string before = State(*twin);
            mode.Undo(*twin);
            const std::string undone = State(*twin);

            std::unique_ptr<TExStringGrid> g(NewGrid(6, 12));
            mode.Prepare(*g);
            ASSERT_EQ(State(*g), before);
            bool inside = false;
            TExStringGrid* grid = g.get();
            const auto step = [&] {
                if (inside) return;   // the reshape's own events
                inside = true;
                mode.Reshape(*grid);
                inside = false;
                throw std::runtime_error("stop");
            };
            g->OnLoadCell = [step](rtl::TObject*, int, int, std::string&) { step(); };
            g->OnClipboardBeforePasteCell = [step](rtl::TObject*, int, int, std::string&, bool&) { step(); };
            EXPECT_THROW(run(*g), std::runtime_error);
            EXPECT_EQ(State(*g), before);
            g->OnLoadCell = nullptr;
            g->OnClipboardBeforePasteCell = nullptr;
            mode.Undo(*g);
            EXPECT_EQ(State(*g), undone);
        }
}

// An operation taken back leaves the undo history as it found it: the
// user's last edit is the next Undo, an undone edit the next Redo, and no
// step of the refused operation comes back by Redo.  Every operation that
// takes back, the history's rows found again after rows were inserted.
TEST_F(StoppedFixture, AStoppedRunLeavesTheUndoHistoryAsItWas)
{
    const auto paste = [](grid::TClipboardPasteAction action, bool smart, gui::TGridRect r) {
        return [action, smart, r](TExStringGrid& g) {
            gui::Clipboard()->SetAsText("P1\tP2\r\nP3\tP4");
            g.Navigation()->SetClipboardPasteAction(action);
            g.Navigation()->SetAllowSmartClipboard(smart);
            g.SetOptions(g.Options() + gui::TGridOptions{gui::TGridOption::goEditing, gui::TGridOption::goRangeSelect});
            g.SetSelection(r);
            g.PasteSelectionFromClipboard();
        };
    };
    {
        std::unique_ptr<TExStringGrid> source(NewGrid(4, 4));
        TGridFiles(*source).SaveToCSV(File("undo.csv"), false);
    }
    const std::vector<std::pair<const char*, Loader>> runs = {
        {"text paste", paste(grid::TClipboardPasteAction::paReplace, false, {1, 2, 1, 2})},
        {"text paste inserting rows", paste(grid::TClipboardPasteAction::paInsert, false, {1, 2, 1, 2})},
        {"smart fill", paste(grid::TClipboardPasteAction::paReplace, true, {1, 2, 2, 6})},
        {"InsertFromCSV", [this](TExStringGrid& g) { TGridFiles(g).InsertFromCSV(File("undo.csv"), -1); }},
        {"LoadFromCSV", [this](TExStringGrid& g) { TGridFiles(g).LoadFromCSV(File("undo.csv"), -1); }},
    };
    // A history without a bound, and one the run's steps trim from the front.
    for (const auto& [name, run] : runs)
        for (const bool undone : {false, true})
            for (const int maxLevel : {0, 3}) {
                SCOPED_TRACE(std::string(name) + (undone ? ", an edit undone before" : "") + ", MaxLevel " + std::to_string(maxLevel));
                std::unique_ptr<TExStringGrid> g(NewGrid(4, 9));
                auto* history = new gridbase::ZAdiZaviDuraRavi(&Form);
                history->SetMaxLevel(maxLevel);
                g->SetUndoRedo(history);
                // The user's edits below the pasted rows, the last one at times undone.
                history->RegisterChange(1, 6, "t1.6", "EDIT");
                g->SetCells(1, 6, "EDIT");
                history->RegisterChange(2, 7, "t2.7", "SECOND");
                g->SetCells(2, 7, "SECOND");
                if (undone) history->Undo();
                const int level = history->Level(), count = history->Items()->Count();
                const std::string before = State(*g);
                int calls = 0;
                const auto stop = [&calls] {
                    if (++calls == 2) throw std::runtime_error("stop");
                };
                g->OnClipboardBeforePasteCell = [&](rtl::TObject*, int, int, std::string&, bool&) { stop(); };
                g->OnLoadCell = [&](rtl::TObject*, int, int, std::string&) { stop(); };
                EXPECT_THROW(run(*g), std::runtime_error);
                g->OnClipboardBeforePasteCell = nullptr;
                g->OnLoadCell = nullptr;
                ASSERT_EQ(State(*g), before);
                EXPECT_EQ(history->Level(), level);
                EXPECT_EQ(history->Items()->Count(), count);
                // The next Undo takes back the user's last edit still applied.
                history->Undo();
                EXPECT_EQ(g->Cells(1, 6), undone ? "t1.6" : "EDIT");
                EXPECT_EQ(g->Cells(2, 7), "t2.7");
                // Redo brings the user's edits back, nothing of the refused run.
                history->Redo();
                history->Redo();
                EXPECT_EQ(g->Cells(1, 6), "EDIT");
                EXPECT_EQ(g->Cells(2, 7), "SECOND");
                for (int r = 0; r < g->RowCount(); ++r)
                    for (int c = 0; c < g->ColCount(); ++c) EXPECT_EQ(g->Cells(c, r).rfind("P", 0), std::string::npos) << c << "," << r;
                g->SetUndoRedo(nullptr);
                delete history;
            }
}

} // namespace GridStoppedLoadTest
