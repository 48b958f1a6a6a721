// The two pastes of one copy -- the clipboard's text and the grid's private
// cell format -- write the same cells: one rule says where a paste may
// write (the footer rows kept, the fixed right columns, hidden rows and
// columns, growth on or off, inserting or replacing).  A seeded run copies
// random rectangles of random grids and pastes each both ways into two like
// random grids; the two grids must end alike.  The text carries no merges,
// so the sources hold none; the targets do.
#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>
#include <vector>

#include "HangWatch.h"
#include "gridbase/BaseGrid.h"
#include "gridio/GridClipboard.h"
#include "gridio/GridIOHooks.h"
#include "platform/gui/Clipbrd.h"
#include "platform/gui/Forms.h"

namespace grid_paste_formats_agree_test {

using grid::TExStringGrid;

namespace {

// A target grid, made twice alike.
struct TTarget {
    int Cols = 5, Rows = 6, FixedCols = 1, FixedRows = 1;
    int Footers = 0;        // fixed footer rows
    bool Floating = false;  // the floating footer's own last row instead
    int RightCols = 0;
    int HiddenRow = -1, HiddenCol = -1;  // real indexes, or -1
    gui::TRect Merge{0, 0, -1, -1};      // a merged block (real columns), or none
    bool ColGrow = true, RowGrow = true, Insert = false;
    gui::TPoint At{1, 1};  // the paste's shown cell

    std::string Describe() const
    {
        return std::to_string(Cols) + "x" + std::to_string(Rows) + " fixed " + std::to_string(FixedCols) + "/" +
               std::to_string(FixedRows) + " footers " + std::to_string(Footers) + (Floating ? " floating" : "") +
               " right " + std::to_string(RightCols) + " hidden row " + std::to_string(HiddenRow) + " col " +
               std::to_string(HiddenCol) + " merge " + std::to_string(Merge.Left) + "," + std::to_string(Merge.Top) +
               "-" + std::to_string(Merge.Right) + "," + std::to_string(Merge.Bottom) + " grow " +
               std::to_string(ColGrow) + std::to_string(RowGrow) + (Insert ? " insert" : " replace") + " at " +
               std::to_string(At.X) + "," + std::to_string(At.Y);
    }
};

struct PasteFormatsAgree : testing::Test {
    gui::TForm Form{nullptr};
    std::mt19937 Rnd{20261216};
    // Merged blocks in the targets: the text paste keeps a block and gives
    // it the first field that reaches it, the cell format splits it.
    bool Merges = false;
    PasteFormatsAgree()
    {
        gridio::InstallGridIOHooks();
        Form.SetBounds(0, 0, 600, 500);
    }
    int Pick(int n) { return static_cast<int>(Rnd() % static_cast<unsigned>(n)); }
    bool Coin(int inN = 2) { return Pick(inN) == 0; }

    TExStringGrid* NewGrid(int cols, int rows)
    {
        auto* g = new TExStringGrid(&Form);
        g->SetParent(&Form);
        g->SetMultilinecells(true);
        g->SetOptions(g->Options() + gui::TGridOptions{gui::TGridOption::goEditing});
        g->SetColCount(cols);
        g->SetRowCount(rows);
        return g;
    }

    // A source of random texts (line breaks, TABs, quotes, non-Latin text,
    // emoji, empty cells), maybe with a hidden column.
    TExStringGrid* RandomSource()
    {
        static const std::vector<std::string> words = {"a", "", "b c", "\xC3\xA4", "\xF0\x9F\x98\x80", "l1\r\nl2",
                                                        "q\"x", "t\tu", "12", "\xE6\xBC\xA2"};
        const int cols = 4 + Pick(4), rows = 4 + Pick(4);
        TExStringGrid* src = NewGrid(cols, rows);
        for (int r = 1; r < rows; ++r)
            for (int c = 1; c < cols; ++c) src->SetCellText(c, r, words[static_cast<size_t>(Pick(10))]);
        if (Coin()) src->HideColumn(1 + Pick(cols - 2));
        return src;
    }

    TTarget RandomTarget()
    {
        TTarget t;
        t.Cols = 4 + Pick(4);
        t.Rows = 5 + Pick(4);
        t.FixedCols = Pick(3) == 0 ? 0 : 1 + Pick(2) / 2;
        t.FixedRows = Pick(3) == 0 ? 0 : 1 + Pick(2) / 2;
        const int footer = Pick(4);  // none, one or two fixed, the floating one
        t.Footers = footer == 1 ? 1 : footer == 2 ? 2 : 0;
        t.Floating = footer == 3;
        t.RightCols = Coin(3) ? 1 : 0;
        const int firstData = t.FixedRows, lastData = t.Rows - 1 - t.Footers - (t.Floating ? 1 : 0);
        const int firstCol = t.FixedCols, lastCol = t.Cols - 1 - t.RightCols;
        if (Coin(3)) t.HiddenRow = firstData + Pick(lastData - firstData + 1);
        if (Coin(3)) t.HiddenCol = firstCol + Pick(lastCol - firstCol + 1);
        if (Merges && Coin(3)) {
            const int l = firstCol + Pick(lastCol - firstCol + 1), top = firstData + Pick(lastData - firstData + 1);
            t.Merge = {l, top, std::min(lastCol, l + Pick(2)), std::min(lastData, top + Pick(2))};
        }
        t.ColGrow = Coin();
        t.RowGrow = Coin();
        t.Insert = Coin(3);
        // Anywhere from the first data cell to the last shown cell: onto the
        // footer rows and the right columns too.
        const int shownCols = t.Cols - (t.HiddenCol >= 0 ? 1 : 0), shownRows = t.Rows - (t.HiddenRow >= 0 ? 1 : 0);
        t.At = {firstCol + Pick(shownCols - firstCol), firstData + Pick(shownRows - firstData)};
        return t;
    }

    TExStringGrid* MakeTarget(const TTarget& t, bool cellFormat)
    {
        TExStringGrid* g = NewGrid(t.Cols, t.Rows);
        g->SetFixedCols(t.FixedCols);
        g->SetFixedRows(t.FixedRows);
        if (t.Floating) {
            g->FloatingFooter()->SetFooterStyle(grid::TFooterStyle::fsFixedLastRow);
            g->FloatingFooter()->SetVisible(true);
        }
        g->SetFixedFooters(t.Footers + (t.Floating ? 1 : 0));
        g->SetFixedRightCols(t.RightCols);
        for (int r = 0; r < t.Rows; ++r)
            for (int c = 0; c < t.Cols; ++c) g->SetCellText(c, r, "o" + std::to_string(c) + "." + std::to_string(r));
        if (t.Merge.Right >= t.Merge.Left)
            g->MergeCells(t.Merge.Left, t.Merge.Top, t.Merge.Right - t.Merge.Left + 1, t.Merge.Bottom - t.Merge.Top + 1);
        if (t.HiddenRow >= 0) g->HideRow(t.HiddenRow);
        if (t.HiddenCol >= 0) g->HideColumn(t.HiddenCol);
        grid::TNavigation* nav = g->Navigation();
        nav->SetAllowFmtClipboard(cellFormat);
        nav->SetAllowClipboardColGrow(t.ColGrow);
        nav->SetAllowClipboardRowGrow(t.RowGrow);
        if (t.Insert) nav->SetClipboardPasteAction(grid::TClipboardPasteAction::paInsert);
        g->SetSelection(gui::TGridRect{t.At.X, t.At.Y, t.At.X, t.At.Y});
        return g;
    }

    // The grid as its user sees it with every row and column shown: its
    // size and each cell's text (a merge's text in each of its cells).
    static std::string Seen(TExStringGrid& g)
    {
        g.UnHideRowsAll();
        g.UnHideColumnsAll();
        std::string d = std::to_string(g.ColCount()) + "x" + std::to_string(g.RowCount()) + "\n";
        for (int r = 0; r < g.RowCount(); ++r) {
            for (int c = 0; c < g.ColCount(); ++c) d += g.GetShownCellText(c, r) + "|";
            d += "\n";
        }
        return d;
    }
};

// A 2x2 block "s11 s21 / s12 s22" copied from (1,1) of a small grid, in
// the text or the cell format; (2,1) has a look of its own.
void CopyBlock(gui::TForm& form, bool cellFormat)
{
    TExStringGrid src(&form);
    src.SetColCount(4);
    src.SetRowCount(4);
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) src.SetCellText(c, r, "s" + std::to_string(c) + std::to_string(r));
    src.GetCellProperties(2, 1)->SetBrushColor(0x00445566);
    src.Navigation()->SetAllowFmtClipboard(cellFormat);
    src.SetSelection(gui::TGridRect{1, 1, 2, 2});
    gridio::TGridClipboard(src).CopySelectionToClipboard();
}

// The cells (0,0)-(3,3) of g, row by row.
std::string Block(TExStringGrid& g)
{
    std::string d;
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) d += g.Cells(c, r) + " ";
        d += "/ ";
    }
    return d;
}

std::string Outcome(TExStringGrid& g)
{
    try {
        g.PasteSelectionFromClipboard();
    } catch (const std::exception& e) {
        return std::string("raised: ") + e.what() + "\n";
    }
    return {};
}

} // namespace

TEST_F(PasteFormatsAgree, TheTextAndTheCellFormatOfOneCopyWriteTheSameCells)
{
    const tectest::THangWatch hang("the pastes of 300 copies", 600);
    for (int n = 0; n < 300; ++n) {
        TExStringGrid* src = RandomSource();
        const int l = 1 + Pick(src->ColCount() - 1), t = 1 + Pick(src->RowCount() - 1);
        const gui::TGridRect rect{l, t, l + Pick(src->ColCount() - l), t + Pick(src->RowCount() - t)};
        const TTarget target = RandomTarget();
        std::string ends[2];
        for (const bool cellFormat : {false, true}) {
            src->Navigation()->SetAllowFmtClipboard(cellFormat);
            src->SetSelection(rect);
            gridio::TGridClipboard(*src).CopySelectionToClipboard();
            TExStringGrid* g = MakeTarget(target, cellFormat);
            ends[cellFormat] = Outcome(*g);
            ends[cellFormat] += Seen(*g);
            delete g;
        }
        delete src;
        EXPECT_EQ(ends[0], ends[1]) << "case " << n << ": copy of (" << rect.Left << "," << rect.Top << ")-("
                                    << rect.Right << "," << rect.Bottom << ") into " << target.Describe()
                                    << "\n(first: the text paste, second: the cell format)";
    }
}

// A cell the grid or the before-paste handler refuses keeps its text and
// its look in both formats; a handler's changed value is written; the fixed
// cells are never written.
TEST_F(PasteFormatsAgree, ACellTheGridOrItsHandlerRefusesIsLeftAloneInBothFormats)
{
    struct Case {
        const char* Name;
        gui::TPoint At;
        std::function<void(TExStringGrid&)> Handlers;
        gui::TPoint Refused;  // a cell whose look must not come
        const char* Expected;
    };
    const Case cases[] = {
        {"read-only cell", {1, 1},
         [](TExStringGrid& g) {
             g.OnCanEditCell = [](rtl::TObject*, int aRow, int aCol, bool& can) { can = !(aCol == 2 && aRow == 1); };
         },
         {2, 1}, "o00 o10 o20 o30 / o01 s11 o21 o31 / o02 s12 s22 o32 / o03 o13 o23 o33 / "},
        {"refused and changed values", {1, 1},
         [](TExStringGrid& g) {
             g.OnClipboardBeforePasteCell = [](rtl::TObject*, int aCol, int aRow, std::string& value, bool& allow) {
                 allow = !(aCol == 2 && aRow == 1);
                 if (aCol == 2 && aRow == 2) value = "x";
             };
         },
         {2, 1}, "o00 o10 o20 o30 / o01 s11 o21 o31 / o02 s12 x o32 / o03 o13 o23 o33 / "},
        {"aimed at the fixed cells", {0, 0}, [](TExStringGrid&) {}, {1, 0},
         "o00 o10 o20 o30 / o01 s22 o21 o31 / o02 o12 o22 o32 / o03 o13 o23 o33 / "},
    };
    for (const Case& k : cases)
        for (const bool cellFormat : {false, true}) {
            SCOPED_TRACE(std::string(k.Name) + (cellFormat ? ", cell format" : ", text"));
            CopyBlock(Form, cellFormat);
            TExStringGrid* g = NewGrid(4, 4);
            g->SetFixedCols(1);
            g->SetFixedRows(1);
            for (int r = 0; r < 4; ++r)
                for (int c = 0; c < 4; ++c) g->SetCellText(c, r, "o" + std::to_string(c) + std::to_string(r));
            g->Navigation()->SetAllowFmtClipboard(cellFormat);
            k.Handlers(*g);
            int lines = 0, fields = 0;
            gridio::TGridClipboard(*g).PasteClipboardAtCell(k.At.X, k.At.Y, lines, fields);
            EXPECT_EQ(Block(*g), k.Expected);
            const gridbase::TCellProperties* p = g->FindCellProperties(k.Refused.X, k.Refused.Y);
            EXPECT_FALSE(p && p->BrushColor() == 0x00445566u);
            delete g;
        }
}

// Either paste is one undo step: one Undo takes the whole block back and
// leaves the edit made before it, which the next Undo takes back.
TEST_F(PasteFormatsAgree, OneUndoTakesBackAPasteOfEitherFormat)
{
    for (const bool cellFormat : {false, true}) {
        SCOPED_TRACE(cellFormat ? "cell format" : "text");
        CopyBlock(Form, cellFormat);
        TExStringGrid* g = NewGrid(4, 4);
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c) g->SetCellText(c, r, "o" + std::to_string(c) + std::to_string(r));
        g->Navigation()->SetAllowFmtClipboard(cellFormat);
        auto* undo = new gridbase::ZAdiZaviDuraRavi(&Form);
        g->SetUndoRedo(undo);
        g->PasteCellText(3, 3, "edited");
        int lines = 0, fields = 0;
        gridio::TGridClipboard(*g).PasteClipboardAtCell(1, 1, lines, fields);
        EXPECT_EQ(Block(*g), "o00 o10 o20 o30 / o01 s11 s21 o31 / o02 s12 s22 o32 / o03 o13 o23 edited / ");
        undo->Undo();
        EXPECT_EQ(Block(*g), "o00 o10 o20 o30 / o01 o11 o21 o31 / o02 o12 o22 o32 / o03 o13 o23 edited / ");
        undo->Undo();
        EXPECT_EQ(g->Cells(3, 3), "o33");
        g->SetUndoRedo(nullptr);
        delete g;
    }
}

// Aimed at or past the column after the last, with column growth on, both
// pastes grow the grid and write the block there.
TEST_F(PasteFormatsAgree, APastePastTheLastColumnGrowsTheGridInBothFormats)
{
    for (const int at : {4, 5})
        for (const bool cellFormat : {false, true}) {
            SCOPED_TRACE("at column " + std::to_string(at) + (cellFormat ? ", cell format" : ", text"));
            CopyBlock(Form, cellFormat);
            TExStringGrid* g = NewGrid(4, 4);
            g->Navigation()->SetAllowFmtClipboard(cellFormat);
            g->Navigation()->SetAllowClipboardColGrow(true);
            int lines = 0, fields = 0;
            EXPECT_GT(gridio::TGridClipboard(*g).PasteClipboardAtCell(at, 1, lines, fields), 0);
            EXPECT_EQ(g->ColCount(), at + 2);
            EXPECT_EQ(g->Cells(at, 1) + g->Cells(at + 1, 1) + g->Cells(at, 2) + g->Cells(at + 1, 2), "s11s21s12s22");
            delete g;
        }
}

} // namespace grid_paste_formats_agree_test
