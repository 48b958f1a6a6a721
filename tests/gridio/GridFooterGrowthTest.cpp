// Loads and pastes that grow the string grid below its data rows: the footer
// rows (fixed footers, with or without the floating footer's row) stay last
// with their texts and heights, and the new rows hold the data.
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "TestPaths.h"
#include "gridio/GridFiles.h"
#include "gridio/GridIOHooks.h"
#include "platform/gui/Clipbrd.h"
#include "platform/gui/Forms.h"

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
        TExStringGrid* src = NewGrid(6);
        src->SetSaveFixedCells(false);
        for (int r = 1; r < 6; ++r) src->SetCells(1, r, "D" + std::to_string(r));
        gridio::TGridFiles files(*src);
        save(files, (Dir / "d").string());
        g.SetSaveFixedCells(false);
        gridio::TGridFiles into(g);
        load(into, (Dir / "d").string());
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

} // namespace grid_footer_growth_test
