// Loads and pastes that grow the string grid below its data rows: the footer
// rows (fixed footers, with or without the floating footer's row) stay last
// with their texts and heights, and the new rows hold the data.  The same
// for the columns: loads and pastes that change the column count keep the
// fixed right columns last with their texts and widths.
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "HangWatch.h"
#include "TestPaths.h"
#include "gridio/GridBinary.h"
#include "gridio/GridClipboard.h"
#include "gridio/GridFiles.h"
#include "gridio/GridIOHooks.h"
#include "gridio/GridOffice.h"
#include "platform/gui/Clipbrd.h"
#include "platform/gui/Forms.h"
#include "platform/rtl/Streams.h"

namespace grid_footer_growth_test {

using grid::TExStringGrid;

namespace {

struct FooterGrowth : testing::Test {
    gui::TForm Form{nullptr};
    std::filesystem::path Dir = tectest::ScratchDir("footer_growth");
    FooterGrowth()
    {
        gridio::InstallGridIOHooks();
        Form.SetBounds(0, 0, 600, 500);
    }
    TExStringGrid* NewGrid(int rows)
    {
        auto* g = new TExStringGrid(&Form);
        g->SetParent(&Form);
        g->SetColCount(3);
        g->SetRowCount(rows);
        g->SetDelimiter(',');
        g->SetOptions(g->Options() + gui::TGridOptions{gui::TGridOption::goEditing});
        return g;
    }
    // Data rows R1..R3 under the heading row, then the footer rows, each
    // with two texts and a height of its own.
    TExStringGrid* GridWithFooters(int footers, bool floating)
    {
        TExStringGrid* g = NewGrid(4 + footers);
        for (int r = 1; r <= 3; ++r) g->SetCells(0, r, "R" + std::to_string(r));
        if (floating) g->FloatingFooter()->SetVisible(true);
        g->SetFixedFooters(footers);
        for (int k = 0; k < footers; ++k) {
            g->SetCells(0, 4 + k, "TOTAL" + std::to_string(k));
            g->SetCells(1, 4 + k, "sum" + std::to_string(k));
            g->SetRowHeights(4 + k, 40 + k);
        }
        return g;
    }
    // Column 1 of rows 1..3 of a second grid on the clipboard, in the
    // private format.
    void CopyCellsOfOtherGrid()
    {
        TExStringGrid* src = NewGrid(4);
        for (int r = 1; r < 4; ++r) src->SetCells(1, r, "P" + std::to_string(r));
        src->Navigation()->SetAllowFmtClipboard(true);
        src->SetSelection({1, 1, 1, 3});
        src->CopySelectionToClipboard();
    }
    // Column 1 of rows 1..5 of a second grid saved without its fixed
    // cells by save, loaded by load into g (which then reads its files
    // without fixed cells too).
    void LoadOtherGrid(TExStringGrid& g, const std::function<void(gridio::TGridFiles&, const std::string&)>& save,
                       const std::function<void(gridio::TGridFiles&, const std::string&)>& load)
    {
        LoadOtherGridBy(
            g, [&](TExStringGrid& src, const std::string& n) { gridio::TGridFiles f(src); save(f, n); },
            [&](TExStringGrid& into, const std::string& n) { gridio::TGridFiles f(into); load(f, n); });
    }
    using TGridFileStep = std::function<void(TExStringGrid&, const std::string&)>;
    void LoadOtherGridBy(TExStringGrid& g, const TGridFileStep& save, const TGridFileStep& load)
    {
        TExStringGrid* src = NewGrid(6);
        src->SetSaveFixedCells(false);
        for (int r = 1; r < 6; ++r) src->SetCells(1, r, "D" + std::to_string(r));
        save(*src, (Dir / "d").string());
        g.SetSaveFixedCells(false);
        load(g, (Dir / "d").string());
    }
    // Rows 1..5 of a second grid's column 1 in a cell stream, placed at
    // (1, 3) as a caller places a block.
    void PlaceCellStream(TExStringGrid& g)
    {
        TExStringGrid* src = NewGrid(6);
        for (int r = 1; r < 6; ++r) src->SetCells(1, r, "D" + std::to_string(r));
        rtl::TMemoryStream s;
        gridio::SaveRectToBinStream(*src, gui::TRect{1, 3, 1, 5}, s);
        s.SetPosition(0);
        gridio::LoadAtPointFromBinStream(g, gui::TPoint{1, 3}, s);
    }
    // text pasted at (1, 3).
    void PasteText(TExStringGrid& g, const std::string& text, bool insert, bool smart)
    {
        gui::Clipboard()->SetAsText(text);
        PasteAt(g, 1, 3, insert, false, smart);
    }
    void PasteAt(TExStringGrid& g, int col, int row, bool insert, bool fmt, bool smart)
    {
        g.Navigation()->SetAllowClipboardRowGrow(true);
        g.Navigation()->SetAllowFmtClipboard(fmt);
        g.Navigation()->SetAllowSmartClipboard(smart);
        if (insert) g.Navigation()->SetClipboardPasteAction(grid::TClipboardPasteAction::paInsert);
        g.SetSelection({col, row, col, row});
        g.PasteSelectionFromClipboard();
    }
};

// (The workbook is not in these tables: its writer writes the fixed right
// columns and footer rows always, and its load takes the sheet's size.)

// "col0|col1" of each row in [from, to).
std::vector<std::string> Rows(TExStringGrid& g, int from, int to)
{
    std::vector<std::string> rows;
    for (int r = from; r < to; ++r) rows.push_back(g.Cells(0, r) + "|" + g.Cells(1, r));
    return rows;
}

} // namespace

TEST_F(FooterGrowth, GrowingLoadsAndPastesKeepFooterRowsLastAndWhole)
{
    { std::ofstream(Dir / "n.csv", std::ios::binary) << "N1,x\r\nN2,y\r\n"; }
    const std::vector<std::string> pastedInCol1 = {"R1|", "R2|", "R3|P1", "|P2", "|P3"};
    struct Case {
        const char* name;
        std::function<void(FooterGrowth&, TExStringGrid&)> grow;
        std::vector<std::string> data;  // rows 1.. up to the footer rows
    };
    // A replacing load leaves the fixed column as it was.
    const std::vector<std::string> loaded = {"R1|D1", "R2|D2", "R3|D3", "|D4", "|D5"};
    std::vector<int> widths;
    const std::vector<Case> cases = {
        {"LoadFromCSV",
         [](FooterGrowth& t, TExStringGrid& g) {
             t.LoadOtherGrid(g, [](auto& f, auto& n) { f.SaveToCSV(n, false); },
                             [](auto& f, auto& n) { f.LoadFromCSV(n, -1); });
         },
         loaded},
        {"LoadFromFile",
         [](FooterGrowth& t, TExStringGrid& g) {
             t.LoadOtherGrid(g, [](auto& f, auto& n) { f.SaveToFile(n, false); },
                             [](auto& f, auto& n) { f.LoadFromFile(n); });
         },
         loaded},
        {"LoadFromFixed",
         [&widths](FooterGrowth& t, TExStringGrid& g) {
             t.LoadOtherGrid(g, [&widths](auto& f, auto& n) { widths.clear(); f.SaveToFixed(n, widths); },
                             [&widths](auto& f, auto& n) {
                                 std::vector<int> pos = {1};
                                 for (int w : widths) pos.push_back(pos.back() + w);
                                 f.LoadFromFixed(n, pos, true, -1);
                             });
         },
         loaded},
        {"LoadFromXML",
         [](FooterGrowth& t, TExStringGrid& g) {
             t.LoadOtherGrid(g, [](auto& f, auto& n) { f.SaveToXML(n, "l", "r", nullptr, true); },
                             [](auto& f, auto& n) { f.LoadFromXML(n, false); });
         },
         loaded},
        {"LoadAtPointFromBinStream", [](FooterGrowth& t, TExStringGrid& g) { t.PlaceCellStream(g); },
         {"R1|", "R2|", "R3|D3", "|D4", "|D5"}},
        {"InsertFromCSV",
         [](FooterGrowth& t, TExStringGrid& g) { gridio::TGridFiles(g).InsertFromCSV((t.Dir / "n.csv").string(), -1); },
         {"R1|", "R2|", "R3|", "N1|x", "N2|y"}},
        {"replacing text paste",
         [](FooterGrowth& t, TExStringGrid& g) { t.PasteText(g, "P1\r\nP2\r\nP3\r\n", false, false); },
         pastedInCol1},
        {"replacing private-format paste",
         [](FooterGrowth& t, TExStringGrid& g) {
             t.CopyCellsOfOtherGrid();
             t.PasteAt(g, 1, 3, false, true, false);
         },
         pastedInCol1},
        {"smart fill",
         [](FooterGrowth& t, TExStringGrid& g) { t.PasteText(g, "P1\r\nP2\r\nP3\r\n", false, true); },
         pastedInCol1},
        {"inserting text paste",
         [](FooterGrowth& t, TExStringGrid& g) { t.PasteText(g, "N1\r\nN2\r\n", true, false); },
         {"R1|", "R2|", "|N1", "|N2", "R3|"}},
    };
    for (const Case& c : cases)
        for (int footers : {1, 2})
            for (bool floating : {false, true}) {
                SCOPED_TRACE(std::string(c.name) + ", " + std::to_string(footers) + " footer rows" +
                             (floating ? ", floating footer" : ""));
                TExStringGrid* g = GridWithFooters(footers, floating);
                c.grow(*this, *g);
                const int first = g->RowCount() - footers;
                EXPECT_EQ(Rows(*g, 1, first), c.data);
                for (int k = 0; k < footers; ++k) {
                    EXPECT_EQ(g->Cells(0, first + k), "TOTAL" + std::to_string(k));
                    EXPECT_EQ(g->Cells(1, first + k), "sum" + std::to_string(k));
                    EXPECT_EQ(g->RowHeights(first + k), 40 + k);
                }
                delete g;
            }
}

// An inserting paste or a drop aimed at a footer row or past the last row
// puts its rows in above the footers; a paste whose every value a handler
// refuses gives them back, the grid as it was.
TEST_F(FooterGrowth, AnInsertingPasteOrDropAtOrBelowTheFootersKeepsThemLast)
{
    const std::vector<std::string> before = {"R1|", "R2|", "R3|"}, pasted = {"R1|", "R2|", "R3|", "|N1", "|N2"};
    enum class TWay { Pasted, Refused, Dropped };
    for (int footers : {1, 2})
        for (bool pastLast : {false, true})
            for (TWay way : {TWay::Pasted, TWay::Refused, TWay::Dropped}) {
                TExStringGrid* g = GridWithFooters(footers, false);
                const int at = pastLast ? g->RowCount() : g->RowCount() - footers;
                const char* how = way == TWay::Refused   ? ", every value refused"
                                  : way == TWay::Dropped ? ", dropped"
                                                         : "";
                SCOPED_TRACE(std::to_string(footers) + " footer rows, at row " + std::to_string(at) + how);
                g->Navigation()->SetAllowClipboardRowGrow(true);
                if (way != TWay::Dropped)
                    g->Navigation()->SetClipboardPasteAction(grid::TClipboardPasteAction::paInsert);
                if (way == TWay::Refused)
                    g->OnClipboardBeforePasteCell = [](rtl::TObject*, int, int, std::string&, bool& ok) { ok = false; };
                int lines = 0, fields = 0;
                {
                    tectest::THangWatch watch("an inserting paste at row " + std::to_string(at), 30);
                    gridio::TGridClipboard clip(*g);
                    if (way == TWay::Dropped) clip.DropTextAtCell(1, at, 2, lines, fields, "N1\r\nN2");
                    else clip.PasteTextAtCell(1, at, lines, fields, "N1\r\nN2");
                }
                const int first = g->RowCount() - footers;
                EXPECT_EQ(Rows(*g, 1, first), way == TWay::Refused ? before : pasted);
                for (int k = 0; k < footers; ++k) {
                    EXPECT_EQ(g->Cells(0, first + k), "TOTAL" + std::to_string(k));
                    EXPECT_EQ(g->Cells(1, first + k), "sum" + std::to_string(k));
                }
                delete g;
            }
}

namespace {

// A grid of a fixed column, two data columns and k fixed right columns
// (SUM0.., widths 90..), four rows each holding the right columns' texts;
// and the grids and files its loads and pastes take data columns from.
struct RightColumnGrowth : FooterGrowth {
    TExStringGrid* GridWithRightCols(int k, bool saveFixed)
    {
        TExStringGrid* g = NewGrid(4);
        g->SetColCount(3 + k);
        g->SetSaveFixedCells(saveFixed);
        g->SetFixedRightCols(k);
        for (int r = 0; r < 4; ++r) {
            g->SetCells(0, r, "R" + std::to_string(r));
            for (int c = 1; c < 3; ++c) g->SetCells(c, r, "g");
            for (int j = 0; j < k; ++j) g->SetCells(3 + j, r, "SUM" + std::to_string(j));
        }
        for (int j = 0; j < k; ++j) g->SetColWidths(3 + j, 90 + j);
        return g;
    }
    // n data columns D1..Dn in every row, laid out as the receiving grid
    // is (its k right columns, saved or left out with it).
    TExStringGrid* Source(int n, int k, bool saveFixed)
    {
        TExStringGrid* s = NewGrid(4);
        s->SetColCount(1 + n + k);
        s->SetSaveFixedCells(saveFixed);
        s->SetFixedRightCols(k);
        for (int r = 0; r < 4; ++r) {
            s->SetCells(0, r, "h");
            for (int c = 1; c <= n; ++c) s->SetCells(c, r, "D" + std::to_string(c));
            for (int j = 0; j < k; ++j) s->SetCells(1 + n + j, r, "SUM" + std::to_string(j));
        }
        return s;
    }
    std::string File(const char* name) const { return (Dir / name).string(); }
};

// The right columns' texts and widths, last; "SUM" nowhere else.
void ExpectRightColsLast(TExStringGrid& g, int k, int rowsHoldingThem)
{
    EXPECT_EQ(g.FixedRightCols(), k);
    const int first = g.ColCount() - k;
    for (int j = 0; j < k; ++j) EXPECT_EQ(g.ColWidths(first + j), 90 + j) << "right column " << j;
    int whole = 0;
    for (int r = 0; r < g.RowCount(); ++r) {
        bool all = true;
        for (int c = 0; c < g.ColCount(); ++c) {
            const bool right = c >= first, sum = g.Cells(c, r).rfind("SUM", 0) == 0;
            if (right) {
                all = all && g.Cells(c, r) == "SUM" + std::to_string(c - first);
            } else {
                EXPECT_FALSE(sum) << "(" << c << ", " << r << ") holds " << g.Cells(c, r);
            }
        }
        whole += all ? 1 : 0;
    }
    EXPECT_GE(whole, rowsHoldingThem);
}

} // namespace

// Every load and paste that sizes the columns, from a file or block wider
// and narrower than the grid's data columns: the data lands in the data
// columns, the right columns stay last with their texts and widths.
TEST_F(RightColumnGrowth, LoadsAndPastesKeepFixedRightColumnsLastAndWhole)
{
    using TOp = std::function<void(RightColumnGrowth&, TExStringGrid&, int n)>;
    struct Case {
        const char* name;
        TOp op;
        bool shrinks;          // a narrower file leaves one data column
        int dataRow;           // the row that shows D1..Dn
        // Run with SaveFixedCells on too, for the wider file (the grid
        // grows; a narrower file's fields, its own right columns among
        // them, fill the columns from the left).
        bool saveFixedMatters;
    };
    // The source saved and loaded by the receiving grid's SaveFixedCells.
    auto load = [](const TGridFileStep& save, const TGridFileStep& read) -> TOp {
        return [save, read](RightColumnGrowth& t, TExStringGrid& g, int n) {
            TExStringGrid* s = t.Source(n, g.FixedRightCols(), g.SaveFixedCells());
            save(*s, t.File("src"));
            read(g, t.File("src"));
        };
    };
    auto text = [](int n) {
        std::string line;
        for (int c = 1; c <= n; ++c) line += (c > 1 ? "\t" : "") + std::string("D") + std::to_string(c);
        return line + "\r\n";
    };
    auto paste = [text](bool insert) -> TOp {
        return [=](RightColumnGrowth& t, TExStringGrid& g, int n) {
            gui::Clipboard()->SetAsText(text(n));
            t.PasteAt(g, 1, 1, insert, false, false);
        };
    };
    const std::vector<Case> cases = {
        {"LoadFromFile", load([](auto& s, auto& n) { gridio::TGridFiles(s).SaveToFile(n, false); },
                              [](auto& g, auto& n) { gridio::TGridFiles(g).LoadFromFile(n); }),
         true, 1, false},
        // (The stream lists the widths of every column of its grid: one of
        // data columns only, so that they fall on the data columns.)
        {"LoadFromStream",
         [](RightColumnGrowth& t, TExStringGrid& g, int n) {
             rtl::TMemoryStream m;
             gridio::TGridFiles(*t.Source(n, 0, false)).SaveToStream(m);
             m.SetPosition(0);
             gridio::TGridFiles(g).LoadFromStream(m);
         },
         true, 1, false},
        {"LoadFromCSV", load([](auto& s, auto& n) { gridio::TGridFiles(s).SaveToCSV(n, false); },
                             [](auto& g, auto& n) { gridio::TGridFiles(g).LoadFromCSV(n, -1); }),
         false, 1, false},
        {"InsertFromCSV", load([](auto& s, auto& n) { gridio::TGridFiles(s).SaveToCSV(n, false); },
                               [](auto& g, auto& n) { gridio::TGridFiles(g).InsertFromCSV(n, -1); }),
         false, 4, true},
        {"LoadFromFixed",
         [](RightColumnGrowth& t, TExStringGrid& g, int n) {
             std::vector<int> widths;
             gridio::TGridFiles(*t.Source(n, g.FixedRightCols(), false)).SaveToFixed(t.File("fix"), widths);
             std::vector<int> pos = {1};
             for (int w : widths) pos.push_back(pos.back() + w);
             gridio::TGridFiles(g).LoadFromFixed(t.File("fix"), pos, true, -1);
         },
         true, 1, false},
        {"LoadFromXML", load([](auto& s, auto& n) { gridio::TGridFiles(s).SaveToXML(n, "l", "r", nullptr, true); },
                             [](auto& g, auto& n) { gridio::TGridFiles(g).LoadFromXML(n, false); }),
         true, 1, false},
        {"LoadAtPointFromBinStream",
         [](RightColumnGrowth& t, TExStringGrid& g, int n) {
             rtl::TMemoryStream s;
             gridio::SaveRectToBinStream(*t.Source(n, 0, false), gui::TRect{1, 1, n, 1}, s);
             s.SetPosition(0);
             gridio::LoadAtPointFromBinStream(g, gui::TPoint{1, 1}, s);
         },
         false, 1, false},
        {"replacing text paste", paste(false), false, 1, false},
        {"inserting text paste", paste(true), false, 1, false},
        {"private-format paste",
         [](RightColumnGrowth& t, TExStringGrid& g, int n) {
             TExStringGrid* s = t.Source(n, 0, false);
             s->Navigation()->SetAllowFmtClipboard(true);
             s->SetSelection({1, 1, n, 1});
             s->CopySelectionToClipboard();
             t.PasteAt(g, 1, 1, false, true, false);
         },
         false, 1, false},
        {"drop (PasteTextAtCell)",
         [text](RightColumnGrowth&, TExStringGrid& g, int n) {
             int lines = 0, fields = 0;
             gridio::TGridClipboard(g).PasteTextAtCell(1, 1, lines, fields, text(n));
         },
         false, 1, false},
    };
    for (const Case& c : cases)
        for (int k : {1, 2})
            for (int n : {5, 1})
                for (bool saveFixed : {false, true}) {
                    if (saveFixed && (!c.saveFixedMatters || n < 2)) continue;
                    SCOPED_TRACE(std::string(c.name) + ", " + std::to_string(k) + " right columns, " +
                                 std::to_string(n) + " data columns" + (saveFixed ? ", SaveFixedCells" : ""));
                    TExStringGrid* g = GridWithRightCols(k, saveFixed);
                    c.op(*this, *g, n);
                    const int dataCols = n > 2 || c.shrinks ? n : 2;
                    EXPECT_EQ(g->ColCount(), 1 + dataCols + k);
                    for (int col = 1; col <= n; ++col) EXPECT_EQ(g->Cells(col, c.dataRow), "D" + std::to_string(col));
                    ExpectRightColsLast(*g, k, 4);
                    delete g;
                }
}

// A paste with an editability handler (the paste then follows its columns
// through the handler's changes) grows the columns before the right ones;
// one whose every value is refused gives them back, the right ones staying.
TEST_F(RightColumnGrowth, PasteWithAnEditHandlerGrowsOrGivesBackBeforeTheRightColumns)
{
    for (bool editable : {true, false})
        for (int k : {1, 2}) {
            SCOPED_TRACE(std::to_string(k) + " right columns" + (editable ? "" : ", every value refused"));
            TExStringGrid* g = GridWithRightCols(k, false);
            g->OnCanEditCell = [editable](rtl::TObject*, int, int, bool& canEdit) { canEdit = editable; };
            gui::Clipboard()->SetAsText("D1\tD2\tD3\tD4\r\n");
            PasteAt(*g, 1, 1, false, false, false);
            EXPECT_EQ(g->ColCount(), (editable ? 5 : 3) + k);
            EXPECT_EQ(g->Cells(1, 1), editable ? "D1" : "g");
            EXPECT_EQ(g->Cells(4, 1), editable ? "D4" : g->Cells(4, 1));
            ExpectRightColsLast(*g, k, 4);
            delete g;
        }
}

} // namespace grid_footer_growth_test
