// Fixed cases of the string grid's writer and reader pairs, its clipboard
// formats and Assign: each is a fault the random round trips
// (GridRoundTripTest.cpp) or an attack found, kept as the smallest grid
// that shows it.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "GridRoundTripFixture.h"
#include "GridRoundTripModel.h"
#include "grid/ExGridFilter.h"
#include "gridio/GridBinary.h"
#include "gridio/GridClipboard.h"
#include "gridio/GridOffice.h"
#include "platform/rtl/Streams.h"

using namespace grid;
using gridroundtripfixture::RoundTripFixture;
using roundtrip::TFormat;
using roundtrip::TState;

namespace {

// Columns A..G (1..7) under a fixed column, B hidden; every cell names itself.
struct HiddenColumnFixture : RoundTripFixture {
    TExStringGrid* G = nullptr;
    HiddenColumnFixture()
    {
        TState s;
        G = NewGrid(s);
        G->SetColCount(8);
        G->SetRowCount(4);
        for (int r = 1; r < 4; ++r)
            for (int c = 1; c < 8; ++c) G->SetCellText(c, r, std::string(1, char('A' + c - 1)) + std::to_string(r));
        G->HideColumn(2);
    }
    std::string Row(TExStringGrid& g, int r)
    {
        std::string s;
        for (int c = 1; c < g.AllColCount(); ++c) s += g.GetCellText(c, r) + "|";
        return s;
    }
};

} // namespace

// A read replaces the table: the file's columns fill the grid in order, in
// every text format, with hidden cells saved (B comes back from the file,
// shown as the file's column, where the format writes it) or not (nothing of
// the old B is left).
TEST_F(HiddenColumnFixture, ReadersReplaceTheHiddenColumn)
{
    const std::string file = File("hidden");
    using TIO = std::function<void(gridio::TGridFiles&)>;
    rtl::TMemoryStream stream;
    std::vector<int> widths;
    const struct {
        const char* name;
        TIO save, load;
    } cases[] = {
        {"native file", [&](auto& f) { f.SaveToFile(file, true); }, [&](auto& f) { f.LoadFromFile(file); }},
        {"native stream", [&](auto& f) { stream.Clear(); f.SaveToStream(stream); },
         [&](auto& f) { stream.SetPosition(0); f.LoadFromStream(stream); }},
        {"CSV", [&](auto& f) { f.SaveToCSV(file, true); }, [&](auto& f) { f.LoadFromCSV(file, -1); }},
        {"fixed width", [&](auto& f) { widths.clear(); f.SaveToFixed(file, widths); },
         [&](auto& f) {
             std::vector<int> p{1};
             for (int w : widths) p.push_back(p.back() + w);
             f.LoadFromFixed(file, p, true, -1);
         }},
        {"XML", [&](auto& f) { f.SaveToXML(file, "L", "R", nullptr, true); }, [&](auto& f) { f.LoadFromXML(file, false); }},
        {"workbook", [&](auto&) { gridio::TGridOffice(*G).SaveToXLS(file, true); },
         [&](auto&) { gridio::TGridOffice(*G).LoadFromXLS(file); }},
    };
    for (bool saveHidden : {false, true})
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (saveHidden ? " with hidden cells" : ""));
            G->SetColCount(8);
            for (int r = 1; r < 4; ++r)
                for (int col = 1; col < 8; ++col) G->SetCellText(col, r, std::string(1, char('A' + col - 1)) + std::to_string(r));
            G->HideColumn(2);
            G->SetSaveHiddenCells(saveHidden);
            std::filesystem::remove(file);
            gridio::TGridFiles files(*G);
            c.save(files);
            G->SetCellText(2, 1, "old");  // the hidden column after the save
            c.load(files);
            const bool withB = saveHidden && std::string(c.name) != "XML" && std::string(c.name) != "native stream" &&
                               std::string(c.name) != "workbook";
            // No column is hidden after a read: a file that holds the hidden
            // column reads it back as one of its own (it does not say it was
            // hidden); from any other the column goes with the old table.
            EXPECT_EQ(G->NumHiddenColumns(), 0);
            // The file's columns from the first; a reader that does not size
            // the grid to the file leaves the columns after them as they were.
            EXPECT_EQ(Row(*G, 1).rfind(withB ? "A1|B1|C1|D1|E1|F1|G1|" : "A1|C1|D1|E1|F1|G1|", 0), 0u) << Row(*G, 1);
            EXPECT_EQ(Row(*G, 3).rfind(withB ? "A3|B3|C3|D3|E3|F3|G3|" : "A3|C3|D3|E3|F3|G3|", 0), 0u) << Row(*G, 3);
        }
}

// The cell stream and the private clipboard format take shown columns: the
// hidden B is not written, the last shown column is, and a paste places
// cells into the real columns shown where it lands.
TEST_F(HiddenColumnFixture, CellStreamAndPrivateClipboardSkipHiddenColumns)
{
    rtl::TMemoryStream m;
    gridio::SaveToBinStream(*G, m);
    TExStringGrid* fresh = NewGrid(TState{});
    m.SetPosition(0);
    gridio::LoadFromBinStream(*fresh, m);
    EXPECT_EQ(Row(*fresh, 1), "A1|C1|D1|E1|F1|G1|");

    // Shown C (shown column 2) copied and pasted on shown G (shown column 6).
    G->SetOptions(G->Options() + gui::TGridOptions{gui::TGridOption::goEditing});
    G->Navigation()->SetAllowFmtClipboard(true);
    G->SetSelection({2, 1, 2, 1});
    G->CopySelectionToClipboard();
    G->SetSelection({6, 1, 6, 1});
    G->PasteSelectionFromClipboard();
    EXPECT_EQ(Row(*G, 1), "A1|B1|C1|D1|E1|F1|C1|");
    delete fresh;
}

// Any line break of a cell (LF, CR LF, CR), Multilinecells or not, stays in
// its cell: the rows after it do not move.
TEST_F(RoundTripFixture, CSVKeepsEveryLineBreakInsideItsCell)
{
    const std::string texts[] = {"line1\nline2", "two\r\nlines", "lone\rCR", "\"q\"\nx", "a,b\r\nc", "\n"};
    for (bool multi : {false, true})
        for (bool java : {false, true}) {
            SCOPED_TRACE(std::string(multi ? "multi" : "single") + (java ? " java" : ""));
            TState s;
            s.Multi = multi;
            TExStringGrid* g = NewGrid(s);
            TExStringGrid* h = NewGrid(s);
            for (TExStringGrid* x : {g, h}) x->SetJavaCSV(java);
            g->SetColCount(3);
            g->SetRowCount(2 + static_cast<int>(std::size(texts)));
            int r = 1;
            for (const std::string& t : texts) {
                g->SetCellText(1, r, t);
                g->SetCellText(2, r++, "after");
            }
            g->SetCellText(1, r, "last");
            gridio::TGridFiles(*g).SaveToCSV(File("breaks.csv"), true);
            gridio::TGridFiles(*h).LoadFromCSV(File("breaks.csv"), -1);
            EXPECT_EQ(h->RowCount(), g->RowCount());
            r = 1;
            for (const std::string& t : texts) {
                // Every break reads back as CR LF, the grid's own line break.
                EXPECT_EQ(h->GetCellText(1, r), roundtrip::Expected(TFormat::CSV, t, multi));
                EXPECT_EQ(h->GetCellText(2, r++), "after");
            }
            EXPECT_EQ(h->GetCellText(1, r), "last");
            delete g;
            delete h;
        }
}

// Assign copies multi-line cells whole, whatever the grids' Multilinecells.
TEST_F(RoundTripFixture, AssignCopiesMultiLineCellsWhole)
{
    for (bool multi : {false, true}) {
        TState s;
        s.Multi = multi;
        TExStringGrid* g = NewGrid(s);
        TExStringGrid* h = NewGrid(TState{});
        g->SetColCount(3);
        g->SetRowCount(3);
        g->SetCellText(1, 1, "two\r\nlines");
        g->SetCellText(2, 2, "lone\rCR\nand LF");
        h->Assign(g);
        EXPECT_EQ(h->GetCellText(1, 1), "two\r\nlines");
        EXPECT_EQ(h->GetCellText(2, 2), "lone\rCR\nand LF");
        delete g;
        delete h;
    }
}

// The native file keeps a cell with a bare LF on its own line (an LF ended
// the line and the rest landed in cell 0, 0).
TEST_F(RoundTripFixture, NativeFileKeepsABareLFInItsCell)
{
    TState s;
    s.Multi = true;
    TExStringGrid* g = NewGrid(s);
    TExStringGrid* h = NewGrid(s);
    g->SetColCount(3);
    g->SetRowCount(3);
    g->SetCellText(1, 1, "up\ndown");
    g->SetCellText(2, 2, "next");
    gridio::TGridFiles(*g).SaveToFile(File("lf.txt"), false);
    gridio::TGridFiles(*h).LoadFromFile(File("lf.txt"));
    EXPECT_EQ(h->GetCellText(1, 1), "up\ndown");
    EXPECT_EQ(h->GetCellText(0, 0), "");
    EXPECT_EQ(h->GetCellText(2, 2), "next");
    delete g;
    delete h;
}

// What the random states found, each as a fixed case.

// A whole grid saved without its fixed cells comes back whole into a fresh
// grid (the header counts only the other cells, the cells keep their
// absolute places: the last row and column were lost), and read into a
// grid with a hidden column it replaces the table: the column is shown first.
TEST_F(HiddenColumnFixture, CellStreamOfTheWholeGridComesBackWhole)
{
    rtl::TMemoryStream m;
    gridio::SaveToBinStream(*G, m);
    TExStringGrid* fresh = NewGrid(TState{});
    m.SetPosition(0);
    gridio::LoadFromBinStream(*fresh, m);
    EXPECT_EQ(Row(*fresh, 3), "A3|C3|D3|E3|F3|G3|");
    m.SetPosition(0);
    gridio::LoadFromBinStream(*G, m);
    EXPECT_EQ(G->NumHiddenColumns(), 0);
    EXPECT_EQ(Row(*G, 3), "A3|C3|D3|E3|F3|G3|");
    delete fresh;
}

// The private clipboard format of a selection that covers every shown cell
// is pasted at the target cell like any block (it cleared the receiving
// grid and put the cells at their own places); a selection starting on a
// merged cell beyond a hidden column takes the whole merge.
TEST_F(HiddenColumnFixture, CellClipboardBlocksArePlacedAtTheTarget)
{
    G->SetOptions(G->Options() + gui::TGridOptions{gui::TGridOption::goEditing, gui::TGridOption::goRangeSelect});
    G->Navigation()->SetAllowFmtClipboard(true);
    G->SetSelection({1, 1, 6, 3});
    G->CopySelectionToClipboard();
    TExStringGrid* h = NewGrid(TState{});
    h->SetOptions(h->Options() + gui::TGridOptions{gui::TGridOption::goEditing});
    h->Navigation()->SetAllowFmtClipboard(true);
    h->SetColCount(9);
    h->SetRowCount(6);
    h->SetCellText(1, 1, "stays");
    h->SetSelection({2, 2, 2, 2});
    h->PasteSelectionFromClipboard();
    EXPECT_EQ(h->GetCellText(1, 1), "stays");
    EXPECT_EQ(Row(*h, 2), "|A1|C1|D1|E1|F1|G1||");
    EXPECT_EQ(Row(*h, 4), "|A3|C3|D3|E3|F3|G3||");

    // D (shown 3) merged over rows 1 and 2: a copy of shown (3, 2) alone,
    // or of a row that crosses the merge in its middle, takes it from row 1.
    G->MergeCells(4, 1, 1, 2);
    for (const gui::TGridRect sel : {gui::TGridRect{3, 2, 3, 2}, gui::TGridRect{2, 2, 4, 2}}) {
        G->SetSelection(sel);
        G->CopySelectionToClipboard();
        EXPECT_EQ(G->Selection().Top, 1);
    }
    delete h;
}

// Line breaks of every kind stay in their cell: the clipboard's text (a
// lone CR was dropped, quotes inside a multi-line cell came back doubled),
// the workbook (a lone CR was dropped) and the fixed-width file (a break
// started a line of its own and moved every later row).
TEST_F(RoundTripFixture, LineBreaksStayInTheirCellsInEveryTextExchange)
{
    TState s;
    s.Multi = true;
    TExStringGrid* g = NewGrid(s);
    g->SetColCount(3);
    g->SetRowCount(4);
    g->SetCellText(1, 1, "lone\rCR");
    g->SetCellText(2, 1, "say \"hi\"\r\nthen");
    g->SetCellText(1, 2, "after");
    g->SetCellText(2, 3, "last");

    g->SetSelection({1, 1, 2, 2});
    gridio::TGridClipboard(*g).CopySelectionToClipboard();
    TExStringGrid* h = NewGrid(s);
    h->SetColCount(4);
    h->SetRowCount(4);
    h->SetSelection({1, 1, 1, 1});
    h->PasteSelectionFromClipboard();
    EXPECT_EQ(h->GetCellText(1, 1), "lone\r\nCR");
    EXPECT_EQ(h->GetCellText(2, 1), "say \"hi\"\r\nthen");
    EXPECT_EQ(h->GetCellText(1, 2), "after");

    gridio::TGridOffice(*g).SaveToXLS(File("breaks.xlsx"), true);
    TExStringGrid* w = NewGrid(s);
    gridio::TGridOffice(*w).LoadFromXLS(File("breaks.xlsx"));
    EXPECT_EQ(w->GetCellText(1, 1), "lone\r\nCR");
    EXPECT_EQ(w->GetCellText(1, 2), "after");

    std::vector<int> widths;
    gridio::TGridFiles(*g).SaveToFixed(File("breaks.txt"), widths);
    TExStringGrid* f = NewGrid(s);
    std::vector<int> positions{1};
    for (int x : widths) positions.push_back(positions.back() + x);
    gridio::TGridFiles(*f).LoadFromFixed(File("breaks.txt"), positions, true, -1);
    EXPECT_EQ(f->GetCellText(1, 2), "after");
    EXPECT_EQ(f->GetCellText(2, 3), "last");
    for (TExStringGrid* x : {g, h, w, f}) delete x;
}

// A cell that opens with a double quote goes quoted on the clipboard's
// text: left bare, its quote hid the line break of a later cell of the row
// from the paste, which split that cell in two.
TEST_F(RoundTripFixture, TextClipboardKeepsACellThatOpensWithAQuote)
{
    TExStringGrid* g = NewGrid(TState{});
    g->SetColCount(4);
    g->SetRowCount(3);
    const std::string row[] = {"\"open", " '\"\"\r\n;", "\"both\""};
    for (int c = 0; c < 3; ++c) g->SetCellText(1 + c, 1, row[c]);
    g->SetSelection({1, 1, 3, 1});
    gridio::TGridClipboard(*g).CopySelectionToClipboard();
    TExStringGrid* h = NewGrid(TState{});
    h->SetColCount(4);
    h->SetRowCount(3);
    h->SetSelection({1, 1, 1, 1});
    h->PasteSelectionFromClipboard();
    for (int c = 0; c < 3; ++c) EXPECT_EQ(h->GetCellText(1 + c, 1), row[c]);
    EXPECT_EQ(h->GetCellText(1, 2), "");
    delete g;
    delete h;
}

// With empty cells exported, a cell a merge covers holds its place in the
// XML export: the fields after it were read one column to the left.
TEST_F(RoundTripFixture, XMLKeepsTheColumnsBehindAMerge)
{
    TExStringGrid* g = NewGrid(TState{});
    g->SetColCount(4);
    g->SetRowCount(3);
    g->SetCellText(1, 1, "wide");
    g->SetCellText(3, 1, "right");
    g->MergeCells(1, 1, 2, 1);
    gridio::TGridFiles(*g).SaveToXML(File("merge.xml"), "L", "R", nullptr, true);
    TExStringGrid* h = NewGrid(TState{});
    gridio::TGridFiles(*h).LoadFromXML(File("merge.xml"), false);
    EXPECT_EQ(h->GetCellText(3, 1), "right");
    delete g;
    delete h;
}

// Read back into the grid that wrote them, the native file and stream, XML,
// CSV and fixed width keep the fixed right columns, the fixed footer rows
// and the floating footer's row (the readers sized the grid to the file's
// rows and columns alone: the footer was cut off, or the floating footer's
// row moved up over the last data row).
TEST_F(RoundTripFixture, ReadingBackKeepsFixedRightColumnsAndFooters)
{
    const std::string file = File("ends");
    rtl::TMemoryStream stream;
    std::vector<int> widths;
    using TIO = std::function<void(gridio::TGridFiles&)>;
    const struct {
        const char* name;
        TIO save, load;
    } formats[] = {
        {"native file", [&](auto& f) { f.SaveToFile(file, true); }, [&](auto& f) { f.LoadFromFile(file); }},
        {"native stream", [&](auto& f) { stream.Clear(); f.SaveToStream(stream); },
         [&](auto& f) { stream.SetPosition(0); f.LoadFromStream(stream); }},
        {"XML", [&](auto& f) { f.SaveToXML(file, "L", "R", nullptr, true); }, [&](auto& f) { f.LoadFromXML(file, false); }},
        {"CSV", [&](auto& f) { f.SaveToCSV(file, true); }, [&](auto& f) { f.LoadFromCSV(file, -1); }},
        {"fixed width", [&](auto& f) { widths.clear(); f.SaveToFixed(file, widths); },
         [&](auto& f) {
             std::vector<int> p{1};
             for (int w : widths) p.push_back(p.back() + w);
             f.LoadFromFixed(file, p, true, -1);
         }},
    };
    for (const bool floating : {false, true})
        for (const auto& format : formats) {
            SCOPED_TRACE(std::string(format.name) + (floating ? " floating footer" : " fixed footer"));
            TExStringGrid* g = NewGrid(TState{});
            g->SetColCount(5);
            g->SetRowCount(5);
            g->SetFixedRightCols(1);
            if (floating) g->FloatingFooter()->SetVisible(true);
            else g->SetFixedFooters(1);
            for (int r = 1; r < 5; ++r)
                for (int c = 1; c < 5; ++c) g->SetCellText(c, r, std::string(1, char('A' + c - 1)) + std::to_string(r));
            gridio::TGridFiles files(*g);
            format.save(files);
            format.load(files);
            EXPECT_EQ(g->ColCount(), 5);
            EXPECT_EQ(g->RowCount(), 5);
            for (int r = 1; r < 5; ++r)
                for (int c = 1; c < 5; ++c)
                    EXPECT_EQ(g->GetCellText(c, r), std::string(1, char('A' + c - 1)) + std::to_string(r)) << c << "," << r;
            delete g;
        }
}

// Written without the fixed cells (SaveFixedCells off) and read back into
// the grid that wrote them, every format leaves the headings of the fixed
// row and column as they are and brings the data cells back (the cell
// stream's reader emptied the whole grid, headings included).
TEST_F(RoundTripFixture, AFileWithoutFixedCellsLeavesTheHeadingsAsTheyAre)
{
    const std::string file = File("headings");
    rtl::TMemoryStream stream;
    std::vector<int> widths;
    using TIO = std::function<void(TExStringGrid&)>;
    const auto files = [](const std::function<void(gridio::TGridFiles&)>& io) {
        return [io](TExStringGrid& g) {
            gridio::TGridFiles f(g);
            io(f);
        };
    };
    const struct {
        const char* name;
        TIO save, load;
    } formats[] = {
        {"native file", files([&](auto& f) { f.SaveToFile(file, true); }), files([&](auto& f) { f.LoadFromFile(file); })},
        {"native stream", files([&](auto& f) { stream.Clear(); f.SaveToStream(stream); }),
         files([&](auto& f) { stream.SetPosition(0); f.LoadFromStream(stream); })},
        {"XML", files([&](auto& f) { f.SaveToXML(file, "L", "R", nullptr, true); }), files([&](auto& f) { f.LoadFromXML(file, false); })},
        {"CSV", files([&](auto& f) { f.SaveToCSV(file, true); }), files([&](auto& f) { f.LoadFromCSV(file, -1); })},
        {"fixed width", files([&](auto& f) { widths.clear(); f.SaveToFixed(file, widths); }),
         files([&](auto& f) {
             std::vector<int> p{1};
             for (int w : widths) p.push_back(p.back() + w);
             f.LoadFromFixed(file, p, true, -1);
         })},
        {"cell stream", [&](TExStringGrid& g) { stream.Clear(); gridio::SaveToBinStream(g, stream); },
         [&](TExStringGrid& g) { stream.SetPosition(0); gridio::LoadFromBinStream(g, stream); }},
        {"cell file", [&](TExStringGrid& g) { gridio::SaveToBinFile(g, file); }, [&](TExStringGrid& g) { gridio::LoadFromBinFile(g, file); }},
        {"workbook", [&](TExStringGrid& g) { gridio::TGridOffice(g).SaveToXLS(file + ".xlsx", true); },
         [&](TExStringGrid& g) { gridio::TGridOffice(g).LoadFromXLS(file + ".xlsx"); }},
    };
    const auto cell = [](int c, int r) {
        return r == 0 ? "Head" + std::to_string(c) : c == 0 ? "Row" + std::to_string(r) : std::string(1, char('A' + c - 1)) + std::to_string(r);
    };
    for (const auto& format : formats) {
        SCOPED_TRACE(format.name);
        std::unique_ptr<TExStringGrid> g(NewGrid(TState{}));
        g->SetColCount(4);
        g->SetRowCount(5);
        for (int r = 0; r < 5; ++r)
            for (int c = 0; c < 4; ++c) g->SetCellText(c, r, cell(c, r));
        format.save(*g);
        // Data cells changed after the save: the read gives them back.
        for (int r = 1; r < 5; ++r)
            for (int c = 1; c < 4; ++c) g->SetCellText(c, r, "changed");
        format.load(*g);
        ASSERT_EQ(g->ColCount(), 4);
        ASSERT_EQ(g->RowCount(), 5);
        for (int r = 0; r < 5; ++r)
            for (int c = 0; c < 4; ++c) EXPECT_EQ(g->GetCellText(c, r), cell(c, r)) << c << "," << r;
    }
}

// With SaveFixedCells the XML export writes the data rows as records and
// the import reads them back into those rows; the names of the fields go to
// the heading row where it is empty (the heading row was written as the
// first record and every row came back one lower).
TEST_F(RoundTripFixture, XMLWithFixedCellsReadsEveryRowBackInPlace)
{
    TState s;
    s.SaveFixed = true;
    TExStringGrid* g = NewGrid(s);
    g->SetColCount(3);
    g->SetRowCount(4);
    const char* cells[4][3] = {{"#", "Name", "Qty"}, {"1", "pear", "2"}, {"2", "plum", "7"}, {"3", "fig", "1"}};
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 3; ++c) g->SetCellText(c, r, cells[r][c]);
    gridio::TGridFiles(*g).SaveToXML(File("fixed.xml"), "L", "R", nullptr, false);
    gridio::TGridFiles(*g).LoadFromXML(File("fixed.xml"), false);
    EXPECT_EQ(g->RowCount(), 4);
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 3; ++c) EXPECT_EQ(g->GetCellText(c, r), cells[r][c]) << c << "," << r;
    TExStringGrid* h = NewGrid(s);
    gridio::TGridFiles(*h).LoadFromXML(File("fixed.xml"), false);
    EXPECT_EQ(h->RowCount(), 4);
    for (int c = 0; c < 3; ++c) EXPECT_EQ(h->GetCellText(c, 0), "FIELD" + std::to_string(c));
    for (int r = 1; r < 4; ++r)
        for (int c = 0; c < 3; ++c) EXPECT_EQ(h->GetCellText(c, r), cells[r][c]) << c << "," << r;
    delete g;
    delete h;
}

// Assign carries what the grid holds, not what its files would: rich text
// and HTML as stored, check boxes with their state, merges, pictures (the
// cells went through their save text: markup came as plain text, a check
// box as its check text, merges and pictures not at all).
TEST_F(RoundTripFixture, AssignCarriesWhatTheGridHolds)
{
    TExStringGrid* g = NewGrid(TState{});
    g->SetColCount(5);
    g->SetRowCount(5);
    const std::string rtf = "{\\rtf1\\ansi plain \\b bold\\b0}", html = "<b>bold</b> text";
    g->SetCellText(1, 1, rtf);
    g->SetCellText(2, 1, html);
    g->AddCheckBox(3, 1, true, false);
    g->SetCellText(1, 2, "wide");
    g->MergeCells(1, 2, 3, 1);
    g->CreateBitmap(4, 4, false, TCellHAlign::haLeft, TCellVAlign::vaTop)->SetSize(3, 2);
    g->AddCheckBox(2, 3, false, false);
    g->HideRow(3);  // a hidden row keeps its check box too
    TExStringGrid* h = NewGrid(TState{});
    h->Assign(g);
    h->UnHideRowsAll();
    EXPECT_EQ(h->GetCellText(1, 1), rtf);
    EXPECT_EQ(h->GetCellText(2, 1), html);
    for (const gui::TPoint p : {gui::TPoint{3, 1}, gui::TPoint{2, 3}}) {
        bool state = p.Y == 3;
        EXPECT_TRUE(h->GetCheckBoxState(p.X, p.Y, state)) << p.X << "," << p.Y;
        EXPECT_EQ(state, p.Y == 1) << p.X << "," << p.Y;
        EXPECT_EQ(h->GetCellText(p.X, p.Y), "");
    }
    EXPECT_EQ(h->CellSpan(1, 2), (gui::TPoint{2, 0}));
    EXPECT_EQ(h->GetCellText(3, 2), "wide");
    EXPECT_EQ(h->GetCellType(4, 4), TCellType::ctBitmap);
    // A copy of its own: the source's picture goes with the source.
    delete g;
    h->Repaint();
    EXPECT_EQ(h->GetCellType(4, 4), TCellType::ctBitmap);
    delete h;
}

// A grid grouped with a fixed footer row keeps the footer's cell of the
// grouped column aside.  UnGroup gave it back only to a grid that had a
// footer row then: a copy Assign made of it (which takes no footer
// settings) lost it ("F1" -> "").  A row added to the copy below the old
// footer row must not take the text.
TEST_F(RoundTripFixture, UnGroupGivesTheFooterCellBackWhereTheFooterRowWent)
{
    const auto grouped = [this] {
        TExStringGrid* g = NewGrid(TState{});
        g->SetColCount(4);
        g->SetRowCount(7);
        for (int r = 1; r < 6; ++r)
            for (int c = 1; c < 4; ++c)
                g->SetCellText(c, r, c == 1 ? "G" + std::to_string(r % 2) : "v" + std::to_string(c) + std::to_string(r));
        for (int c = 1; c < 4; ++c) g->SetCellText(c, 6, "F" + std::to_string(c));
        g->SetFixedFooters(1);
        g->Group(1);
        return g;
    };
    const struct {
        const char* name;
        std::function<TExStringGrid*(TExStringGrid&)> change;  // the grid to ungroup
    } cases[] = {
        {"copy in a fresh grid", [&](TExStringGrid& src) {
             TExStringGrid* copy = NewGrid(TState{});
             copy->Assign(&src);
             return copy;
         }},
        {"copy, a row added below", [&](TExStringGrid& src) {
             TExStringGrid* copy = NewGrid(TState{});
             copy->Assign(&src);
             copy->SetRowCount(copy->RowCount() + 1);
             return copy;
         }},
    };
    TExStringGrid* reference = grouped();
    reference->UnGroup();
    const auto expected = AllTexts(*reference);
    ASSERT_EQ(expected[6][1], "F1");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TExStringGrid* g = c.change(*grouped());
        g->UnGroup();
        auto texts = AllTexts(*g);
        ASSERT_GE(texts.size(), expected.size());
        for (size_t r = expected.size(); r < texts.size(); ++r) EXPECT_EQ(texts[r], std::vector<std::string>(4)) << r;
        texts.resize(expected.size());
        EXPECT_EQ(texts, expected);
    }
}

// A copy Assign made of a grouped grid ungroups to the source's cells: the
// rows hidden before the grouping (by hand or by a filter) and those shown
// again since keep the grouped column's value they had, not the group they
// lie in; a copy whose own footer count differs from the source's keeps its
// last data row's value (no footer text goes over it).  Both grids are
// ungrouped the same way, then shown whole.
TEST_F(RoundTripFixture, AnAssignedGroupedGridUngroupsToTheSourcesCells)
{
    const auto filterOn = [](TExStringGrid& g) {
        grid::TFilterData* f = g.Filter()->Add();
        f->SetColumn(3);
        f->SetCondition("a");
        g.SetFilterActive(true);
    };
    const auto ungroupThenFilterOff = [](TExStringGrid& g) {
        g.UnGroup();
        g.SetFilterActive(false);
    };
    const auto filterOffThenUngroup = [](TExStringGrid& g) {
        g.SetFilterActive(false);
        g.UnGroup();
    };
    const auto ungroup = [](TExStringGrid& g) { g.UnGroup(); };
    const struct {
        const char* name;
        std::function<void(TExStringGrid&)> before;  // before grouping
        std::function<void(TExStringGrid&)> after;   // grouped, before the copy
        int copyFooters;
        std::function<void(TExStringGrid&)> finish;
    } cases[] = {
        {"a row hidden", [](TExStringGrid& g) { g.HideRow(3); }, nullptr, 0, ungroup},
        {"a row hidden, a footer row in the source", [](TExStringGrid& g) {
             g.HideRow(3);
             g.SetFixedFooters(1);
         }, nullptr, 0, ungroup},
        {"a row hidden, shown again while grouped", [](TExStringGrid& g) { g.HideRow(3); },
         [](TExStringGrid& g) { g.UnHideRowsAll(); }, 0, ungroup},
        {"filtered, ungrouped first", filterOn, nullptr, 0, ungroupThenFilterOff},
        {"filtered, filter off first", filterOn, nullptr, 0, filterOffThenUngroup},
        {"no footer, into a grid with one", nullptr, nullptr, 1, ungroup},
        {"a row hidden, into a grid with a footer", [](TExStringGrid& g) { g.HideRow(3); }, nullptr, 1, ungroup},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        std::unique_ptr<TExStringGrid> src(NewGrid(TState{}));
        src->SetColCount(5);
        src->SetRowCount(10);
        for (int r = 0; r < 10; ++r)
            for (int c = 0; c < 5; ++c) src->SetCells(c, r, "B" + std::to_string(c) + "." + std::to_string(r));
        for (int r = 1; r < 10; ++r) {
            src->SetCells(1, r, "G" + std::to_string(r % 3));
            src->SetCells(3, r, r % 2 ? "b" : "a");
        }
        if (k.before) k.before(*src);
        src->Group(1);
        if (k.after) k.after(*src);
        std::unique_ptr<TExStringGrid> copy(NewGrid(TState{}));
        copy->SetFixedFooters(k.copyFooters);
        copy->Assign(src.get());
        k.finish(*src);
        k.finish(*copy);
        EXPECT_EQ(AllTexts(*copy), AllTexts(*src));
    }
}

// With no delimiter set, what SaveToCSV writes reads back with the reader's
// guess: a field holding a character the reader may take for the delimiter
// goes quoted, and the guess looks only outside quoted fields (cells
// "a;b;c" were cut at the semicolons).
TEST_F(RoundTripFixture, CSVWithoutADelimiterReadsBackWhatItWrote)
{
    const std::vector<std::vector<std::string>> cases = {
        {"a;b;c", "d;e;f", "x"}, {"1,5", "2;5", "3"}, {"-1", "+2", "a|b"}, {"\"q\";", "#", "x y"}, {"", "", ""}, {"a;b"}};
    for (const auto& texts : cases) {
        SCOPED_TRACE(testing::PrintToString(texts));
        TState s;
        s.GuessDelimiter = true;
        TExStringGrid* g = NewGrid(s);
        const int n = static_cast<int>(texts.size());
        g->SetColCount(n + 1);
        g->SetRowCount(4);
        for (int r = 1; r < 4; ++r)
            for (int c = 1; c <= n; ++c) g->SetCellText(c, r, texts[static_cast<size_t>((c + r) % n)]);
        gridio::TGridFiles(*g).SaveToCSV(File("guess.csv"), false);
        TExStringGrid* h = NewGrid(s);
        gridio::TGridFiles(*h).LoadFromCSV(File("guess.csv"), -1);
        for (int r = 1; r < 4; ++r)
            for (int c = 1; c <= n + 1; ++c) EXPECT_EQ(h->GetCellText(c, r), g->GetCellText(c, r)) << c << "," << r;
        delete g;
        delete h;
    }
}

// Assign copies every cell at its place whatever the two grids' save
// settings (a source without its fixed cells moved every cell up and left
// in a target with them), and keeps a hidden column's cells, hidden.
TEST_F(HiddenColumnFixture, AssignCopiesFixedAndHiddenCells)
{
    G->SetCellText(0, 0, "corner");
    G->SetCellText(3, 0, "head C");
    G->SetCellText(0, 2, "row 2");
    TExStringGrid* h = NewGrid(TState{});
    h->SetSaveFixedCells(true);
    h->Assign(G);
    EXPECT_TRUE(h->IsHiddenColumn(2));
    EXPECT_EQ(h->ColCount(), G->ColCount());
    EXPECT_EQ(h->GetCellText(0, 0), "corner");
    EXPECT_EQ(h->GetCellText(3, 0), "head C");
    EXPECT_EQ(h->GetCellText(0, 2), "row 2");
    EXPECT_EQ(Row(*h, 1), "A1|B1|C1|D1|E1|F1|G1|");
    EXPECT_EQ(Row(*h, 3), "A3|B3|C3|D3|E3|F3|G3|");
    delete h;
}

// Reading the grid's own cell stream back replaces the table: a contracted
// node's rows (not in the stream) open first and go with the old table,
// the shown rows come back in order with nothing hidden.
TEST_F(RoundTripFixture, CellStreamReadBackOfAContractedNodeGivesTheShownRows)
{
    TExStringGrid* g = NewGrid(TState{});
    g->SetColCount(3);
    g->SetRowCount(8);
    for (int r = 1; r < 8; ++r) g->SetCellText(1, r, "r" + std::to_string(r));
    g->AddNode(2, 3);
    g->ContractNode(2);
    rtl::TMemoryStream m;
    gridio::SaveToBinStream(*g, m);
    m.SetPosition(0);
    gridio::LoadFromBinStream(*g, m);
    const auto all = AllTexts(*g);
    EXPECT_EQ(g->NumHiddenRows(), 0);
    ASSERT_EQ(all.size(), 6u);
    const char* want[] = {"", "r1", "r2", "r5", "r6", "r7"};
    for (int r = 1; r < 6; ++r) EXPECT_EQ(all[r][1], want[r]);
    delete g;
}

// The workbook gives a number back with every digit that tells its double
// apart (the reader gave 15 significant digits); a text whose digits no
// double holds stays that text (it became another number).
TEST_F(RoundTripFixture, WorkbookNumbersKeepEveryDigit)
{
    const std::string texts[] = {"3.141592653589793", "0.1234567890123456", "12345678901234567", "2.5", "-0", "1e300",
                                 "12345678901234567890", "0012.50", "4111111111111111", "9007199254740993", "1e-5"};
    TExStringGrid* g = NewGrid(TState{});
    g->SetColCount(2);
    g->SetRowCount(1 + static_cast<int>(std::size(texts)));
    for (size_t i = 0; i < std::size(texts); ++i) g->SetCellText(1, 1 + static_cast<int>(i), texts[i]);
    gridio::TGridOffice(*g).SaveToXLS(File("digits.xlsx"), true);
    TExStringGrid* h = NewGrid(TState{});
    gridio::TGridOffice(*h).LoadFromXLS(File("digits.xlsx"));
    const std::string want[] = {"3.141592653589793", "0.1234567890123456", "12345678901234567", "2.5", "-0", "1e+300",
                                "12345678901234567890", "12.5", "4111111111111111", "9007199254740993", "1e-05"};
    for (size_t i = 0; i < std::size(texts); ++i) EXPECT_EQ(h->GetCellText(1, 1 + static_cast<int>(i)), want[i]);
    delete g;
    delete h;
}

// A display handler changes what the writers write only where SaveVirtCells
// says the shown text is saved, and never its form: with a wide handler
// every format reads back the handler's text as plain text (no "|\"
// encoding, no NUL bytes), the HTML document and the cell's number too;
// with SaveVirtCells off every format reads back the stored text.
TEST_F(RoundTripFixture, WideDisplayHandlerChangesTheSavedTextNotItsForm)
{
    const std::string file = File("wide");
    std::vector<int> widths;
    using TIO = std::function<void(TExStringGrid&)>;
    const struct {
        const char* Name;
        TIO Save, Load;
    } formats[] = {
        {"native file", [&](auto& g) { gridio::TGridFiles(g).SaveToFile(file, true); },
         [&](auto& g) { gridio::TGridFiles(g).LoadFromFile(file); }},
        {"CSV", [&](auto& g) { gridio::TGridFiles(g).SaveToCSV(file, true); },
         [&](auto& g) { gridio::TGridFiles(g).LoadFromCSV(file, -1); }},
        {"fixed width", [&](auto& g) { widths.clear(); gridio::TGridFiles(g).SaveToFixed(file, widths); },
         [&](auto& g) {
             std::vector<int> p{1};
             for (int w : widths) p.push_back(p.back() + w);
             gridio::TGridFiles(g).LoadFromFixed(file, p, true, -1);
         }},
        {"XML", [&](auto& g) { gridio::TGridFiles(g).SaveToXML(file, "L", "R", nullptr, true); },
         [&](auto& g) { gridio::TGridFiles(g).LoadFromXML(file, false); }},
        {"binary cells", [&](auto& g) { gridio::SaveToBinFile(g, file); },
         [&](auto& g) { gridio::LoadFromBinFile(g, file); }},
        {"workbook", [&](auto& g) { gridio::TGridOffice(g).SaveToXLS(file, true); },
         [&](auto& g) { gridio::TGridOffice(g).LoadFromXLS(file); }},
    };
    const std::string stored[2][2] = {{"ab", "12.5"}, {"\xE4\xB8\xAD\xE6\x96\x87", ""}};
    for (bool saveVirt : {true, false}) {
        TExStringGrid* g = NewGrid(TState{});
        g->SetColCount(3);
        g->SetRowCount(3);
        g->SetSaveVirtCells(saveVirt);
        for (int r = 1; r < 3; ++r)
            for (int c = 1; c < 3; ++c) g->SetCellText(c, r, stored[r - 1][c - 1]);
        g->OnGetDisplWideText = [](rtl::TObject*, int, int, std::u16string& w) { w += u"+"; };
        auto want = [&](int c, int r) { return stored[r - 1][c - 1] + (saveVirt ? "+" : ""); };
        for (const auto& f : formats) {
            SCOPED_TRACE(std::string(f.Name) + (saveVirt ? "" : ", SaveVirtCells off"));
            std::filesystem::remove(file);
            ASSERT_NO_THROW(f.Save(*g));
            TExStringGrid* fresh = NewGrid(TState{});
            ASSERT_NO_THROW(f.Load(*fresh));
            for (int r = 1; r < 3; ++r)
                for (int c = 1; c < 3; ++c) EXPECT_EQ(fresh->GetCellText(c, r), want(c, r)) << c << "," << r;
            delete fresh;
        }
        if (saveVirt) {
            const std::string html = gridio::TGridFiles(*g).SaveToHTMLString("");
            EXPECT_EQ(html.find("|\\"), std::string::npos);
            EXPECT_EQ(html.find('\0'), std::string::npos);
            EXPECT_NE(html.find("ab+"), std::string::npos);
        }
        g->OnGetDisplWideText = [](rtl::TObject*, int, int, std::u16string&) {};
        EXPECT_DOUBLE_EQ(gridio::TGridFiles(*g).CellToReal(2, 1), 12.5);
        delete g;
    }
}
