// Merged blocks beside and under hidden columns, through every writer that
// writes blocks: the cell stream (and the reader placing it), HTML and the
// private clipboard.  Writers write the shown columns, so a block's span
// counts those only; a block whose base column is hidden starts at its first
// shown cell.  Rows or columns of a block hidden and shown again give the
// block back as it was, to the grid and to what is saved after.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <fstream>
#include <map>
#include <memory>
#include <regex>
#include <sstream>

#include "GridBlockCheck.h"
#include "GridCellsShot.h"
#include "TestPaths.h"
#include "gridio/GridBinary.h"
#include "gridio/GridClipboard.h"
#include "gridio/GridFiles.h"
#include "platform/gui/Forms.h"
#include "platform/rtl/Streams.h"

using namespace grid;

namespace gridhiddenblocks {

struct HiddenBlockFixture : testing::Test {
    gui::TForm Form{nullptr};
    HiddenBlockFixture() { Form.SetBounds(0, 0, 600, 500); }
    TExStringGrid* NewGrid(int cols, int rows)
    {
        auto* g = new TExStringGrid(&Form);
        g->SetParent(&Form);
        g->SetColCount(cols);
        g->SetRowCount(rows);
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < cols; ++c) g->SetCells(c, r, std::to_string(c) + "," + std::to_string(r));
        return g;
    }
    // A fresh grid loaded from the grid's cell stream.
    TExStringGrid* SavedAndLoaded(TExStringGrid& g)
    {
        rtl::TMemoryStream s;
        gridio::SaveToBinStream(g, s);
        TExStringGrid* loaded = NewGrid(2, 2);
        s.SetPosition(0);
        gridio::LoadFromBinStream(*loaded, s);
        return loaded;
    }
    // The texts of a row by shown column.
    static std::string ShownTexts(TExStringGrid& g, int r)
    {
        std::string s;
        for (int d = 0; d < g.ColCount(); ++d) s += g.GetCellText(g.DisplayToRealCol(d), r) + "|";
        return s;
    }
};

// A block over real columns, the columns hidden after it was made; in every
// case the shown row reads: fixed, a block of two shown columns, two plain.
struct TBlockCase {
    const char* Name;
    int Col, Width;
    std::vector<int> Hidden;
};
const TBlockCase kBlockCases[] = {
    {"hidden under the block", 1, 3, {2}},
    {"the base column hidden", 1, 3, {1}},
    {"the last column hidden", 1, 3, {3}},
    {"hidden left beside the block", 2, 2, {1}},
    {"hidden right beside the block", 1, 2, {3}},
    {"two hidden, one under and one beside", 1, 3, {2, 5}},
};
const char* const kShownRows = ". B2x2 - . . \n. - - . . \n";

TEST_F(HiddenBlockFixture, CellStreamWritesBlocksInTheColumnsItWrites)
{
    for (const TBlockCase& k : kBlockCases) {
        SCOPED_TRACE(k.Name);
        const int cols = 6 + static_cast<int>(k.Hidden.size()) - 1;
        TExStringGrid* src = NewGrid(cols, 4);
        src->MergeCells(k.Col, 1, k.Width, 2);
        for (auto it = k.Hidden.rbegin(); it != k.Hidden.rend(); ++it) src->HideColumn(*it);
        rtl::TMemoryStream s;
        gridio::SaveToBinStream(*src, s);
        // Into a fresh grid, and over a grid whose own block the stream's cells cut.
        for (bool busy : {false, true}) {
            TExStringGrid* fresh = NewGrid(3, 3);
            if (busy) fresh->MergeCells(2, 2, 2, 2);
            s.SetPosition(0);
            gridio::LoadFromBinStream(*fresh, s);
            EXPECT_EQ(blockcheck::Faults(*fresh), "") << busy;
            EXPECT_EQ(blockcheck::Shown(*fresh, 1, 2), kShownRows) << busy;
            for (int r = 1; r < 3; ++r) EXPECT_EQ(ShownTexts(*fresh, r), ShownTexts(*src, r)) << busy;
            delete fresh;
        }
        delete src;
    }
}

// The reader agrees: a span in shown columns placed into a grid with a
// hidden column under it covers that column too, as a block made over the
// shown cells there would.
TEST_F(HiddenBlockFixture, CellStreamReadIntoHiddenColumnsCoversThem)
{
    TExStringGrid* src = NewGrid(5, 3);
    src->MergeCells(1, 1, 3, 1);  // shown and real 1..3
    rtl::TMemoryStream s;
    gridio::SaveToBinStream(*src, s);
    TExStringGrid* dst = NewGrid(7, 3);
    dst->HideColumn(2);
    s.SetPosition(0);
    // Placed at a cell (as a paste places it) the stream keeps the grid's
    // hidden columns and its size; read whole it would show them first.
    gridio::LoadAtPointFromBinStream(*dst, gui::TPoint{0, 0}, s, nullptr);
    EXPECT_EQ(blockcheck::Faults(*dst), "");
    EXPECT_EQ(blockcheck::Shown(*dst, 1, 2), ". B3x1 - - . . \n. . . . . . \n");
    EXPECT_EQ(dst->CellSpan(1, 1), (gui::TPoint{3, 0}));  // real 1..4, the hidden 2 among them
    EXPECT_EQ(dst->GetCellText(2, 2), "2,2");             // the hidden column's other cells keep their texts
    delete src;
    delete dst;
}

// Each HTML row takes as many table columns as the grid shows.
TEST_F(HiddenBlockFixture, HTMLSpansCountTheShownColumns)
{
    for (const TBlockCase& k : kBlockCases) {
        SCOPED_TRACE(k.Name);
        TExStringGrid* g = NewGrid(6 + static_cast<int>(k.Hidden.size()) - 1, 4);
        g->SetSaveFixedCells(true);
        g->MergeCells(k.Col, 1, k.Width, 2);
        g->SetCells(k.Col, 1, "block");
        for (auto it = k.Hidden.rbegin(); it != k.Hidden.rend(); ++it) g->HideColumn(*it);
        const std::string html = gridio::TGridFiles(*g).SaveToHTMLString("");
        const std::regex tr("<tr>(.*?)</tr>"), td("<td([^>]*)>"), colspan("colspan=\"([0-9]+)\"");
        int row = 0;
        for (auto it = std::sregex_iterator(html.begin(), html.end(), tr); it != std::sregex_iterator(); ++it, ++row) {
            const std::string cells = (*it)[1];
            int taken = 0;
            for (auto t = std::sregex_iterator(cells.begin(), cells.end(), td); t != std::sregex_iterator(); ++t) {
                std::smatch m;
                const std::string attrs = (*t)[1];
                taken += std::regex_search(attrs, m, colspan) ? std::stoi(m[1]) : 1;
            }
            // The block's second row takes its columns through the rowspan above.
            EXPECT_EQ(taken, row == 2 ? g->ColCount() - 2 : g->ColCount()) << "row " << row << ": " << cells;
        }
        EXPECT_EQ(row, 4);
        EXPECT_NE(html.find("colspan=\"2\" rowspan=\"2\""), std::string::npos);
        EXPECT_NE(html.find(">block</td>"), std::string::npos) << html;
        delete g;
    }
}

// Copying a cell of such a block takes the block whole, as shown: the
// selection widens to its shown columns, no further.
TEST_F(HiddenBlockFixture, CopyTakesTheShownBlockWhole)
{
    for (const TBlockCase& k : kBlockCases) {
        SCOPED_TRACE(k.Name);
        TExStringGrid* g = NewGrid(6 + static_cast<int>(k.Hidden.size()) - 1, 4);
        g->SetOptions(g->Options() + gui::TGridOptions{gui::TGridOption::goRangeSelect});
        g->MergeCells(k.Col, 1, k.Width, 2);
        for (auto it = k.Hidden.rbegin(); it != k.Hidden.rend(); ++it) g->HideColumn(*it);
        g->SetSelection({2, 2, 2, 2});
        gridio::TGridClipboard(*g).CopySelectionToClipboard();
        const gui::TGridRect s = g->Selection();
        EXPECT_EQ(s.Left, 1);
        EXPECT_EQ(s.Right, 2);
        EXPECT_EQ(s.Top, 1);
        EXPECT_EQ(s.Bottom, 2);
        delete g;
    }
}

// The cell format pasted back where it was copied from changes nothing:
// the block keeps its hidden columns, and each cell its own text.
TEST_F(HiddenBlockFixture, CellFormatPastedBackInPlaceKeepsTheBlock)
{
    for (const TBlockCase& k : kBlockCases) {
        SCOPED_TRACE(k.Name);
        const int cols = 6 + static_cast<int>(k.Hidden.size()) - 1;
        std::unique_ptr<TExStringGrid> g(NewGrid(cols, 4));
        g->SetOptions(g->Options() + gui::TGridOptions{gui::TGridOption::goEditing});
        g->Navigation()->SetAllowFmtClipboard(true);
        g->MergeCells(k.Col, 1, k.Width, 2);
        for (auto it = k.Hidden.rbegin(); it != k.Hidden.rend(); ++it) g->HideColumn(*it);
        g->SetSelection({1, 1, 3, 2});
        gridio::TGridClipboard(*g).CopySelectionToClipboard();
        gridio::TGridClipboard(*g).PasteSelectionFromClipboard();
        g->UnHideColumnsAll();
        EXPECT_EQ(blockcheck::Faults(*g), "");
        EXPECT_EQ(g->BaseCell(k.Col + k.Width - 1, 2), (gui::TPoint{k.Col, 1}));
        EXPECT_EQ(g->CellSpan(k.Col, 1), (gui::TPoint{k.Width - 1, 1}));
        for (int r = 1; r < 3; ++r)
            for (int c = 0; c < cols; ++c) EXPECT_EQ(g->GetRawCellText(c, r), std::to_string(c) + "," + std::to_string(r));
    }
}

// A text file read back into the grid it came from: what is read into the
// first shown cell of a block whose base column is hidden is that cell's
// text (it went into that cell alone, and the block kept its old text).
// The hidden base column is not in the file and goes with the old table,
// and so does the block over the file's cells: each reads its own text.
TEST_F(HiddenBlockFixture, TextReadIntoABlockWithAHiddenBaseIsTheBlocksText)
{
    const std::string file = (tectest::ScratchDir("gridio-hidden-blocks") / "block.csv").string();
    TExStringGrid* g = NewGrid(5, 3);
    g->MergeCells(1, 1, 3, 1);
    g->SetCells(1, 1, "old");
    g->HideColumn(1);
    gridio::TGridFiles(*g).SaveToCSV(file, false);
    std::stringstream text;
    text << std::ifstream(file).rdbuf();
    const std::string changed = std::regex_replace(text.str(), std::regex("old"), "new");
    ASSERT_NE(changed, text.str());
    std::ofstream(file, std::ios::binary | std::ios::trunc) << changed;
    gridio::TGridFiles(*g).LoadFromCSV(file, -1);
    EXPECT_EQ(g->GetCellText(g->DisplayToRealCol(1), 1), "new");
    EXPECT_EQ(g->NumHiddenColumns(), 0);
    EXPECT_EQ(g->GetCellText(1, 1), "new");
    EXPECT_EQ(g->CellSpan(1, 1), (gui::TPoint{0, 0}));
    EXPECT_TRUE(g->IsBaseCell(2, 1));
    delete g;
}

// Every cell by store column and shown row: its own text and its block.
std::string CellsAndBlocks(const TExStringGrid& g)
{
    std::string s;
    for (int r = 0; r < g.RowCount(); ++r)
        for (int c = 0; c < g.StoreColCount(); ++c) {
            const gui::TPoint b = g.BaseCell(c, r), span = g.CellSpan(b.X, b.Y);
            s += std::to_string(c) + "," + std::to_string(r) + " '" + g.GetRawCellText(c, r) + "'";
            if (g.IsMergedCell(c, r))
                s += " in " + std::to_string(b.X) + "," + std::to_string(b.Y) + " " + std::to_string(span.X + 1) + "x" +
                     std::to_string(span.Y + 1);
            s += "\n";
        }
    return s;
}

// Hides ranges of real lines in order, then shows them again: each range of
// Show one call, an empty Show one call showing every line.
struct TShowAgainCase {
    const char* Name;
    bool Cols;
    std::vector<std::pair<int, int>> Hide, Show;
};
const TShowAgainCase kShowAgainCases[] = {
    {"first row, all shown", false, {{2, 2}}, {}},
    {"first row, shown alone", false, {{2, 2}}, {{2, 2}}},
    {"last row, shown alone", false, {{4, 4}}, {{4, 4}}},
    {"middle row, all shown", false, {{3, 3}}, {}},
    {"first two rows at once, shown one by one", false, {{2, 3}}, {{3, 3}, {2, 2}}},
    {"first then second, shown in that order", false, {{2, 2}, {3, 3}}, {{2, 2}, {3, 3}}},
    {"second then first, shown in that order", false, {{3, 3}, {2, 2}}, {{3, 3}, {2, 2}}},
    {"first and last, last shown first", false, {{2, 2}, {4, 4}}, {{4, 4}, {2, 2}}},
    {"every row one by one, shown middle first", false, {{2, 2}, {3, 3}, {4, 4}}, {{3, 3}, {2, 2}, {4, 4}}},
    {"every row one by one, all shown", false, {{4, 4}, {2, 2}, {3, 3}}, {}},
    {"the whole block at once", false, {{2, 4}}, {{2, 4}}},
    {"a range from above into the block", false, {{1, 2}}, {{1, 2}}},
    {"first column", true, {{1, 1}}, {{1, 1}}},
    {"first column, all shown", true, {{1, 1}}, {}},
    {"both columns one by one", true, {{1, 1}, {2, 2}}, {{2, 2}, {1, 1}}},
};

TEST_F(HiddenBlockFixture, LinesOfABlockShownAgainGiveItBackWhole)
{
    for (const TShowAgainCase& k : kShowAgainCases) {
        SCOPED_TRACE(k.Name);
        TExStringGrid* g = NewGrid(5, 7);
        g->MergeCells(1, 2, 2, 3);  // columns 1..2, rows 2..4
        g->MergeCells(3, 5, 2, 1);  // a block below that nothing touches
        const std::string before = CellsAndBlocks(*g), savedBefore = CellsAndBlocks(*SavedAndLoaded(*g));
        for (const auto& [from, to] : k.Hide) {
            if (k.Cols) g->HideColumns(from, to);
            else g->HideRows(from, to);
            ASSERT_EQ(blockcheck::Faults(*g), "");
        }
        if (k.Show.empty()) {
            if (k.Cols) g->UnHideColumnsAll();
            else g->UnHideRowsAll();
        }
        for (const auto& [from, to] : k.Show) {
            if (k.Cols) g->UnHideColumns(from, to);
            else g->UnHideRows(from, to);
            ASSERT_EQ(blockcheck::Faults(*g), "");
        }
        EXPECT_EQ(CellsAndBlocks(*g), before);
        // Saved afterwards, the grid carries the block as it was.
        EXPECT_EQ(CellsAndBlocks(*SavedAndLoaded(*g)), savedBefore);
    }
}

// The calls of one axis: hiding, showing and reading the lines.
struct TLineCalls {
    bool Cols;
    void Hide(TExStringGrid& g, int from, int to) const { Cols ? g.HideColumns(from, to) : g.HideRows(from, to); }
    void Show(TExStringGrid& g, int from, int to) const { Cols ? g.UnHideColumns(from, to) : g.UnHideRows(from, to); }
    void ShowAll(TExStringGrid& g) const { Cols ? g.UnHideColumnsAll() : g.UnHideRowsAll(); }
    bool Hidden(const TExStringGrid& g, int x) const { return Cols ? g.IsHiddenColumn(x) : g.IsHiddenRow(x); }
};

// A block over lines First .. First + Length - 1 of one axis, hidden in up
// to Steps calls over the window from the line before it to the line after.
struct THideWalk {
    bool Cols;
    int First, Length, Steps;
};

// Ways of showing the hidden lines (ascending) again: all at once, as one
// range, and one by one in every order (up to three lines), or else from
// the first, from the last and from the middle out.
std::vector<std::vector<std::pair<int, int>>> ShowOrders(const std::vector<int>& hidden)
{
    std::vector<std::vector<std::pair<int, int>>> orders{{}, {{hidden.front(), hidden.back()}}};
    const auto oneByOne = [&orders](const std::vector<int>& order) {
        orders.emplace_back();
        for (int x : order) orders.back().emplace_back(x, x);
    };
    std::vector<int> order = hidden;
    if (hidden.size() <= 3) {
        do oneByOne(order);
        while (std::next_permutation(order.begin(), order.end()));
        return orders;
    }
    oneByOne(order);
    std::reverse(order.begin(), order.end());
    oneByOne(order);
    order.clear();
    for (std::size_t k = 0, mid = (hidden.size() - 1) / 2; k < hidden.size(); ++k)
        order.push_back(hidden[k % 2 ? mid + (k + 1) / 2 : mid - k / 2]);
    oneByOne(order);
    return orders;
}

std::string Calls(const std::vector<std::pair<int, int>>& hides, const std::vector<std::pair<int, int>>& shows)
{
    std::string s = "hide";
    for (const auto& [a, b] : hides) s += " " + std::to_string(a) + ".." + std::to_string(b);
    s += shows.empty() ? ", show all" : ", show";
    for (const auto& [a, b] : shows) s += " " + std::to_string(a) + ".." + std::to_string(b);
    return s;
}

TEST_F(HiddenBlockFixture, EveryWayOfHidingAndShowingABlocksLinesGivesItBackWhole)
{
    const THideWalk walks[] = {{false, 2, 3, 3}, {false, 2, 4, 2}, {true, 2, 3, 2}};
    for (const THideWalk& w : walks) {
        SCOPED_TRACE(std::string(w.Cols ? "columns " : "rows ") + std::to_string(w.First) + "+" + std::to_string(w.Length));
        const TLineCalls calls{w.Cols};
        const auto fresh = [&] {
            std::unique_ptr<TExStringGrid> g(NewGrid(w.Cols ? w.First + w.Length + 3 : 5, w.Cols ? 4 : w.First + w.Length + 3));
            if (w.Cols) g->MergeCells(w.First, 1, w.Length, 2);
            else g->MergeCells(1, w.First, 2, w.Length);
            return g;
        };
        std::string before, savedBefore;
        {
            const auto g = fresh();
            before = CellsAndBlocks(*g);
            savedBefore = CellsAndBlocks(*std::unique_ptr<TExStringGrid>(SavedAndLoaded(*g)));
        }
        std::vector<std::pair<int, int>> ranges;
        for (int a = w.First - 1; a <= w.First + w.Length; ++a)
            for (int b = a; b <= w.First + w.Length; ++b) ranges.emplace_back(a, b);
        int failures = 0;
        const auto run = [&](const std::vector<std::pair<int, int>>& hides) {
            std::vector<int> hidden;
            {
                const auto g = fresh();
                for (const auto& [a, b] : hides) calls.Hide(*g, a, b);
                for (int x = w.First - 1; x <= w.First + w.Length; ++x)
                    if (calls.Hidden(*g, x)) hidden.push_back(x);
            }
            for (const auto& shows : ShowOrders(hidden)) {
                const auto g = fresh();
                for (const auto& [a, b] : hides) calls.Hide(*g, a, b);
                if (shows.empty()) calls.ShowAll(*g);
                for (const auto& [a, b] : shows) calls.Show(*g, a, b);
                std::string fault = blockcheck::Faults(*g);
                if (fault.empty() && CellsAndBlocks(*g) != before) fault = "not as before:\n" + CellsAndBlocks(*g);
                if (fault.empty() && shows.empty() && CellsAndBlocks(*std::unique_ptr<TExStringGrid>(SavedAndLoaded(*g))) != savedBefore)
                    fault = "saved and loaded, not as before";
                if (!fault.empty() && ++failures <= 3) ADD_FAILURE() << Calls(hides, shows) << ": " << fault;
            }
        };
        std::vector<std::pair<int, int>> hides;
        const std::function<void()> walk = [&] {
            if (!hides.empty()) run(hides);
            if (static_cast<int>(hides.size()) == w.Steps) return;
            for (const auto& r : ranges) {
                hides.push_back(r);
                walk();
                hides.pop_back();
            }
        };
        walk();
        EXPECT_EQ(failures, 0);
    }
}

// A block made while rows inside it were hidden covers them in real rows
// (showing them widens it).  Up to two hides over it and the rows around,
// taking in the rows hidden before, then any order of shows give it back
// whole, as showing every row right after the merge does.  Rows hidden
// beside the block stay outside it.
TEST_F(HiddenBlockFixture, ABlockMadeOverHiddenRowsComesBackWholeThroughLaterHidesAndShows)
{
    const struct {
        const char* Name;
        std::vector<int> HiddenFirst;  // real rows hidden before the merge
        int Top, Width, Height;        // the merge call's shown rows
        int First, Last;               // the real rows hides and shows reach
    } cases[] = {
        {"a row inside, one column", {4}, 3, 1, 2, 2, 6},
        {"a row inside, two columns", {4}, 3, 2, 2, 2, 6},
        {"two rows inside", {4, 6}, 3, 2, 3, 2, 8},
        {"a row inside and one beside below", {4, 6}, 3, 1, 2, 2, 7},
        {"a row beside above", {3}, 3, 2, 2, 2, 6},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.Name);
        const auto fresh = [&] {
            std::unique_ptr<TExStringGrid> g(NewGrid(5, 10));
            for (int r : k.HiddenFirst) g->HideRow(r);
            g->MergeCells(1, k.Top, k.Width, k.Height);
            return g;
        };
        std::string before, savedBefore;
        {
            const auto g = fresh();
            g->UnHideRowsAll();
            before = CellsAndBlocks(*g);
            savedBefore = CellsAndBlocks(*std::unique_ptr<TExStringGrid>(SavedAndLoaded(*g)));
        }
        std::vector<std::pair<int, int>> ranges;
        for (int a = k.First; a <= k.Last; ++a)
            for (int b = a; b <= k.Last; ++b) ranges.emplace_back(a, b);
        int failures = 0;
        const auto run = [&](const std::vector<std::pair<int, int>>& hides) {
            std::vector<int> hidden;
            {
                const auto g = fresh();
                for (const auto& [a, b] : hides) g->HideRows(a, b);
                for (int r = k.First; r <= k.Last; ++r)
                    if (g->IsHiddenRow(r)) hidden.push_back(r);
            }
            for (const auto& shows : ShowOrders(hidden)) {
                const auto g = fresh();
                for (const auto& [a, b] : hides) g->HideRows(a, b);
                if (shows.empty()) g->UnHideRowsAll();
                for (const auto& [a, b] : shows) g->UnHideRows(a, b);
                std::string fault = blockcheck::Faults(*g);
                if (fault.empty() && CellsAndBlocks(*g) != before) fault = "not as before:\n" + CellsAndBlocks(*g);
                if (fault.empty() && shows.empty() && CellsAndBlocks(*std::unique_ptr<TExStringGrid>(SavedAndLoaded(*g))) != savedBefore)
                    fault = "saved and loaded, not as before";
                if (!fault.empty() && ++failures <= 3) ADD_FAILURE() << Calls(hides, shows) << ": " << fault;
            }
        };
        for (const auto& r1 : ranges) {
            run({r1});
            for (const auto& r2 : ranges) run({r1, r2});
        }
        EXPECT_EQ(failures, 0);
    }
}

// What the grid shows and saves: each shown cell's text, the cells and
// blocks, the cell stream and the CSV file.  The CSV file is written once
// for each distinct grid (its writes are synced to the disk: slow).
struct TShownAndSaved {
    std::string CsvFile;
    std::map<std::string, std::string> CsvOf;
    std::string operator()(TExStringGrid& g)
    {
        std::string s = "shown:\n";
        for (int r = 0; r < g.RowCount(); ++r) {
            for (int d = 0; d < g.ColCount(); ++d) s += g.GetShownCellText(g.DisplayToRealCol(d), r) + "|";
            s += "\n";
        }
        s += "cells:\n" + CellsAndBlocks(g) + "stream:\n" + Stream(g);
        auto at = CsvOf.find(s);
        if (at == CsvOf.end()) {
            gridio::TGridFiles(g).SaveToCSV(CsvFile, false);
            at = CsvOf.emplace(s, tectest::ReadText(CsvFile)).first;
        }
        return s + "CSV:\n" + at->second;
    }
    // The stream with the grid's window handle (its ID, which differs
    // between grids) taken out.
    static std::string Stream(TExStringGrid& g)
    {
        rtl::TMemoryStream stream;
        gridio::SaveToBinStream(g, stream);
        std::string bytes(reinterpret_cast<const char*>(stream.Memory()), static_cast<std::size_t>(stream.Size()));
        const std::size_t id = bytes.find("\x02ID");
        if (id != std::string::npos && id + 3 < bytes.size()) {
            const int tag = bytes[id + 3], size = tag == 2 ? 1 : tag == 3 ? 2 : tag == 4 ? 4 : 0;
            bytes.replace(id + 4, static_cast<std::size_t>(size), static_cast<std::size_t>(size), '\0');
        }
        return bytes;
    }
};

// Where two outputs part: the line of each there.
std::string FirstDifference(const std::string& got, const std::string& want)
{
    const std::size_t at = std::mismatch(got.begin(), got.end(), want.begin(), want.end()).first - got.begin();
    const auto lineAt = [at](const std::string& s) {
        const std::size_t from = s.rfind('\n', at == 0 ? 0 : at - 1), to = s.find('\n', at);
        return s.substr(from == std::string::npos ? 0 : from + 1, to == std::string::npos ? std::string::npos : to - from - 1);
    };
    return "at byte " + std::to_string(at) + ", got '" + lineAt(got) + "', want '" + lineAt(want) + "'";
}

// While rows of a block are hidden, the grid is a function of the block and
// the hidden rows alone, whatever hides and shows reached them: every
// sequence of up to three HideRows / UnHideRows calls (single rows are
// HideRow / UnHideRow) over the rows around a block just under the fixed
// row is compared with the same rows hidden one by one from the whole block.
TEST_F(HiddenBlockFixture, ABlockWithRowsHiddenDependsOnTheHiddenRowsOnly)
{
    TShownAndSaved shownAndSaved{(tectest::ScratchDir("gridio-hidden-blocks") / "hidden-set.csv").string(), {}};
    constexpr int kFirst = 1, kLast = 4;  // the block is rows 1..3, columns 1..3
    const auto fresh = [this] {
        std::unique_ptr<TExStringGrid> g(NewGrid(5, 6));
        g->MergeCells(1, 1, 3, 3);
        return g;
    };
    std::map<int, std::string> reference;
    const auto referenceOf = [&](int mask) -> const std::string& {
        auto at = reference.find(mask);
        if (at != reference.end()) return at->second;
        const auto g = fresh();
        for (int r = kFirst; r <= kLast; ++r)
            if (mask & 1 << r) g->HideRow(r);
        return reference[mask] = shownAndSaved(*g);
    };
    struct TStep {
        bool Show;
        int From, To;
    };
    std::vector<TStep> steps;
    for (int a = kFirst; a <= kLast; ++a)
        for (int b = a; b <= kLast; ++b) steps.insert(steps.end(), {{false, a, b}, {true, a, b}});
    const auto apply = [](TExStringGrid& g, const TStep& k) {
        k.Show ? g.UnHideRows(k.From, k.To) : g.HideRows(k.From, k.To);
    };
    const auto calls = [](const std::vector<TStep>& seq) {
        std::string s;
        for (const TStep& k : seq)
            s += (k.Show ? " show " : " hide ") + std::to_string(k.From) + ".." + std::to_string(k.To);
        return s;
    };
    int failures = 0;
    std::vector<TStep> seq;
    // Steps that change no hidden row return at once: they are left out.
    const std::function<void(int)> walk = [&](int mask) {
        if (!seq.empty()) {
            const auto g = fresh();
            for (const TStep& k : seq) apply(*g, k);
            std::string fault = blockcheck::Faults(*g);
            const std::string got = shownAndSaved(*g), want = referenceOf(mask);
            if (fault.empty() && got != want) fault = FirstDifference(got, want);
            if (!fault.empty() && ++failures <= 3) ADD_FAILURE() << calls(seq) << ": " << fault;
        }
        if (seq.size() == 3) return;
        for (const TStep& k : steps) {
            int next = mask;
            for (int r = k.From; r <= k.To; ++r) next = k.Show ? next & ~(1 << r) : next | 1 << r;
            if (k.Show && !(mask & 1 << k.From)) next = mask;  // showing starts at a hidden row
            if (next == mask) continue;
            seq.push_back(k);
            walk(next);
            seq.pop_back();
        }
    };
    walk(0);
    EXPECT_EQ(failures, 0);
}

// A block the grid was given meanwhile over the cut block's rows is the
// caller's: showing the rows does not merge the old block over it.
TEST_F(HiddenBlockFixture, ABlockChangedWhileItsRowIsHiddenIsNotMergedBack)
{
    TExStringGrid* g = NewGrid(5, 7);
    g->MergeCells(1, 2, 2, 2);  // columns 1..2, rows 2..3
    g->HideRow(2);
    g->SplitCells(1, 2);  // the part left shown, now shown row 2
    g->MergeCells(2, 2, 2, 1);
    g->UnHideRow(2);
    EXPECT_EQ(blockcheck::Shown(*g, 2, 3), ". . . . . \n. . B2x1 - . \n");
    EXPECT_EQ(g->GetRawCellText(1, 2), "1,2");
}

// A block whose shown part was split or changed while one of its rows was
// hidden stays as the change left it: hiding its shown rows and showing them
// again changes nothing, and showing every row gives no merge back.
TEST_F(HiddenBlockFixture, ABlockSplitWhileARowIsHiddenStaysSplitThroughLaterHidesAndShows)
{
    // The block covers columns 2..4 from real row 4; at is the display row
    // of the first shown row of the block.
    const struct {
        const char* Name;
        std::function<void(TExStringGrid&, int at)> Split;
    } splits[] = {
        {"cell-format paste", [](TExStringGrid& g, int at) {
             g.SetSelection({6, 1, 6, 1});
             gridio::TGridClipboard(g).CopySelectionToClipboard();
             g.SetSelection({3, at, 3, at});
             gridio::TGridClipboard(g).PasteSelectionFromClipboard();
         }},
        {"cell-format cut", [](TExStringGrid& g, int at) {
             g.SetSelection({3, at, 3, at});
             gridio::TGridClipboard(g).CutSelectionToClipboard();
         }},
        {"split call", [](TExStringGrid& g, int at) { g.SplitCells(3, at); }},
        {"split and merged narrower", [](TExStringGrid& g, int at) {
             g.SplitCells(3, at);
             g.MergeCells(2, at, 2, 1);
         }},
    };
    const struct {
        const char* Name;
        int Height, Hidden;
    } hiddens[] = {{"row below hidden", 2, 5}, {"base row above hidden", 2, 4}, {"row inside hidden", 3, 5}};
    for (const auto& split : splits)
        for (const auto& hidden : hiddens)
            for (bool showAll : {false, true}) {
                SCOPED_TRACE(std::string(split.Name) + ", " + hidden.Name + (showAll ? ", all shown" : ""));
                std::unique_ptr<TExStringGrid> g(NewGrid(8, 10));
                g->SetOptions(g->Options() + gui::TGridOptions{gui::TGridOption::goEditing});
                g->Navigation()->SetAllowFmtClipboard(true);
                for (int c = 2; c <= 6; ++c) g->SetCellColor(c, 1, 0x00112233);
                for (int c = 2; c <= 4; ++c) g->SetCellColor(c, 4, 0x00445566);
                const int last = 4 + hidden.Height - 1;
                g->MergeCells(2, 4, 3, hidden.Height);
                g->HideRow(hidden.Hidden);
                const int firstShown = hidden.Hidden == 4 ? 5 : 4;
                split.Split(*g, g->RealToDisplayRow(firstShown));
                const std::string split0 = RealColumnsShot(*g);
                if (!showAll) {
                    // The block's shown rows hidden together, then shown one by one.
                    g->HideRows(4, last);
                    for (int r = 4; r <= last; ++r)
                        if (r != hidden.Hidden) g->UnHideRow(r);
                    EXPECT_EQ(RealColumnsShot(*g), split0);
                }
                g->UnHideRowsAll();
                EXPECT_EQ(blockcheck::Faults(*g), "");
                const bool narrower = std::string(split.Name) == "split and merged narrower";
                for (int r = 4; r <= last; ++r)
                    for (int c = 2; c <= 4; ++c)
                        EXPECT_EQ(g->IsMergedCell(c, r), narrower && r == firstShown && c <= 3) << c << "," << r;
            }
}

} // namespace gridhiddenblocks
