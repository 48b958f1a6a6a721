// Undo and Redo of a cut in the grid's cell format where columns are hidden
// inside or beside the cut block, or the hidden columns change, or columns
// move, between the cut and its Undo: Undo gives back exactly the grid
// before the cut (its texts at least, once a column moved), Redo exactly the
// grid after it, and no cell the cut did not take ever changes.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "ClipFixture.h"
#include "gridbase/BaseGrid.h"
#include "gridio/GridClipboard.h"

namespace grid_clipboard_test {

namespace {

// Each real column's cells (hidden ones too), by row: raw text, check box
// and state, merge span and base flag, brush and font colour.
using TColumns = std::vector<std::vector<std::string>>;

std::string ColumnCellShot(TExStringGrid& g, int c, int r, bool looks)
{
    std::string d = g.GetRawCellText(c, r);
    if (!looks) return d;
    if (g.HasCheckBox(c, r)) {
        bool state = false;
        g.GetCheckBoxState(c, r, state);
        d += state ? "[x]" : "[ ]";
    }
    if (const gridbase::TCellProperties* p = g.FindCellProperties(c, r)) {
        if (p->CellSpanX() || p->CellSpanY() || !p->IsBaseCell())
            d += "{" + std::to_string(p->CellSpanX()) + "," + std::to_string(p->CellSpanY()) + "," +
                 std::to_string(p->IsBaseCell()) + "}";
        if (p->BrushColor() != gui::clNone) d += "b" + std::to_string(p->BrushColor());
        d += "f" + std::to_string(p->FontColor());
    }
    return d;
}

TColumns ColumnsShot(TExStringGrid& g, bool looks = true)
{
    TColumns cols(static_cast<size_t>(g.AllColCount()));
    for (int c = 0; c < g.AllColCount(); ++c)
        for (int r = 0; r < g.RowCount(); ++r) cols[static_cast<size_t>(c)].push_back(ColumnCellShot(g, c, r, looks));
    return cols;
}

// A cell's shot with its merge split: a cell-format cut that reaches only
// part of a merge splits it, the cells it does not take keeping their looks.
std::string SplitShot(const std::string& shot)
{
    const size_t open = shot.find('{'), close = shot.find('}');
    return open == std::string::npos ? shot : shot.substr(0, open) + "{-1,-1,1}" + shot.substr(close + 1);
}

std::vector<std::string> SplitShots(std::vector<std::string> shots)
{
    for (std::string& s : shots) s = SplitShot(s);
    return shots;
}

void DecorateRandomly(TExStringGrid& g, std::mt19937& rng)
{
    static const char* kTexts[] = {"a", "b\r\nc", "x", "q", "", "", "12", "z"};
    for (int r = 0; r < g.RowCount(); ++r)
        for (int c = 0; c < g.ColCount(); ++c) g.SetCells(c, r, kTexts[rng() % 8] + std::to_string(c));
    for (int i = 0; i < 6; ++i) g.SetCellColor(1 + rng() % 7, 1 + rng() % 9, 0x00112233 + i);
    for (int i = 0; i < 4; ++i) g.AddCheckBox(1 + rng() % 7, 1 + rng() % 9, rng() % 2, false);
    for (int i = 0; i < 3; ++i) {
        const int c = 1 + rng() % 6, r = 1 + rng() % 8;
        bool clash = false;
        for (int dc = 0; dc < 2; ++dc)
            for (int dr = 0; dr < 2; ++dr) clash = clash || g.IsMergedCell(c + dc, r + dr) || g.HasCheckBox(c + dc, r + dr);
        if (!clash) g.MergeCells(c, r, 2, 2);
    }
}

} // namespace

// Random grids with looks, check boxes and merges, one or two hidden
// columns, a cut of a shown rectangle in the cell format and in text, then
// nothing, another set of hidden columns (as many shown), a column move or
// a swap, then Undo and Redo.
TEST_F(ClipFixture, ACellFormatCutIsUndoneAndRedoneExactlyWhateverColumnsAreHiddenOrMoved)
{
    enum { kNothing, kOtherHidden, kMove, kSwap };
    static const char* kBetween[] = {"nothing", "other hidden columns", "a column move", "a swap"};
    for (int run = 0; run < 600; ++run) {
        const int seed = run % 300;
        const bool format = run < 300;
        std::mt19937 rng(static_cast<unsigned>(seed));
        FreshGrid(8, 10);
        DecorateRandomly(*G, rng);
        auto* undo = new gridbase::ZAdiZaviDuraRavi(&Form);
        G->SetUndoRedo(undo);
        G->Navigation()->SetAllowFmtClipboard(format);
        const int hidden = 1 + static_cast<int>(rng() % 2);
        std::vector<int> hid;
        while (static_cast<int>(hid.size()) < hidden)
            if (const int c = 1 + static_cast<int>(rng() % 6); std::find(hid.begin(), hid.end(), c) == hid.end()) {
                hid.push_back(c);
                G->HideColumn(c);
            }
        const int shown = G->ColCount();
        const int left = 1 + static_cast<int>(rng() % (shown - 1));
        const int right = left + static_cast<int>(rng() % (shown - left));
        const int top = 1 + static_cast<int>(rng() % 8), bottom = top + static_cast<int>(rng() % (10 - top));
        G->SetSelection({left, top, right, bottom});
        const int between = static_cast<int>(rng() % 4);
        const std::string what =
            "seed " + std::to_string(seed) + (format ? ", cell format, " : ", text, ") + kBetween[between];
        SCOPED_TRACE(what + " cut " + std::to_string(left) + "," + std::to_string(top) + "-" + std::to_string(right) + "," + std::to_string(bottom) + " hidden " + std::to_string(hid.front()) + " " + std::to_string(hid.back()));

        // The cells the cut takes, by real column and row (a merge's base
        // with the cells it covers: the cut empties the merge's text).
        G->WidenSelectionToMerges();
        const gui::TGridRect s = G->Selection();
        bool mergeHidden = false;
        std::vector<int> cutCols;
        for (int c = s.Left; c <= s.Right; ++c) cutCols.push_back(G->DisplayToRealCol(c));
        std::vector<std::vector<int>> taken(static_cast<size_t>(G->AllColCount()), std::vector<int>(10, 0));
        for (int c = s.Left; c <= s.Right; ++c)
            for (int r = s.Top; r <= s.Bottom; ++r) {
                const int rc = G->DisplayToRealCol(c);
                taken[static_cast<size_t>(rc)][static_cast<size_t>(r)] = 1;
                if (!G->IsMergedCell(rc, r)) continue;
                const gui::TPoint base = G->BaseCell(rc, r);
                taken[static_cast<size_t>(rc)][static_cast<size_t>(r)] = 2;
                taken[static_cast<size_t>(base.X)][static_cast<size_t>(base.Y)] = 2;
                const gridbase::TCellProperties* bp = G->FindCellProperties(base.X, base.Y);
                for (int x = base.X; x <= base.X + bp->CellSpanX(); ++x) {
                    mergeHidden = mergeHidden || G->IsHiddenColumn(x);
                    for (int y = base.Y; y <= base.Y + bp->CellSpanY(); ++y)
                        if (!taken[static_cast<size_t>(x)][static_cast<size_t>(y)])
                            taken[static_cast<size_t>(x)][static_cast<size_t>(y)] = 3;  // in a merge the cut reaches
                }
            }
        const TColumns before = ColumnsShot(*G), beforeTexts = ColumnsShot(*G, false);
        Clip().CutSelectionToClipboard();
        const TColumns after = ColumnsShot(*G), afterTexts = ColumnsShot(*G, false);
        for (size_t c = 0; c < before.size(); ++c)
            for (size_t r = 0; r < before[c].size(); ++r)
                if (taken[c][r] == 0 || taken[c][r] == 3) {
                    const bool split = taken[c][r] == 3 && format;
                    ASSERT_EQ(split ? SplitShot(before[c][r]) : before[c][r], after[c][r])
                        << "the cut changed a cell it did not take: " << c << "," << r;
                }

        // Where each real column's cells stand after the step between.
        std::vector<int> order(before.size());
        for (size_t c = 0; c < order.size(); ++c) order[c] = static_cast<int>(c);
        if (between == kOtherHidden) {
            G->UnHideColumnsAll();
            for (int n = 0; n < hidden;)
                if (const int c = static_cast<int>(rng() % 7); !G->IsHiddenColumn(c)) {
                    G->HideColumn(c);
                    ++n;
                }
        } else if (between == kMove || between == kSwap) {
            G->UnHideColumnsAll();
            const int a = static_cast<int>(rng() % 8), b = static_cast<int>(rng() % 8);
            if (between == kMove) {
                G->MoveColumn(a, b);
                const int moved = order[static_cast<size_t>(a)];
                order.erase(order.begin() + a);
                order.insert(order.begin() + b, moved);
            } else {
                G->SwapColumns(a, b);
                std::swap(order[static_cast<size_t>(a)], order[static_cast<size_t>(b)]);
            }
        }
        // Every cell is as it should be, its texts only once a column moved
        // (a move splits the merges it crosses).  The cell format's cut
        // cells in full where their looks can come back: not once the kept
        // columns (where they stand now) are no longer shown side by side, or
        // a column moved across a cut merge reaching into a hidden column
        // (the move split it); their texts then.
        const bool moved = between == kMove || between == kSwap;
        std::vector<int> keptCols;
        for (int c = s.Left; c <= s.Right; ++c) {
            const int real = cutCols[static_cast<size_t>(c - s.Left)];
            keptCols.push_back(static_cast<int>(std::find(order.begin(), order.end(), real) - order.begin()));
        }
        const bool looks = !format ? !moved : !(mergeHidden && moved) && [&] {
            for (size_t i = 0; i < keptCols.size(); ++i)
                if (G->IsHiddenColumn(keptCols[i]) ||
                    G->RealToDisplayCol(keptCols[i]) != G->RealToDisplayCol(keptCols[0]) + static_cast<int>(i))
                    return false;
            return true;
        }();
        const auto expect = [&](const TColumns& want, const TColumns& wantTexts, const char* step) {
            const TColumns got = ColumnsShot(*G), gotTexts = ColumnsShot(*G, false);
            for (size_t at = 0; at < order.size(); ++at) {
                const size_t c = static_cast<size_t>(order[at]);
                for (size_t r = 0; r < got[at].size(); ++r) {
                    const bool full = taken[c][r] ? looks : !moved;
                    EXPECT_EQ(full ? want[c][r] : wantTexts[c][r], full ? got[at][r] : gotTexts[at][r])
                        << step << ": real column " << c << " now at " << at << ", row " << r;
                }
            }
        };
        undo->Undo();
        expect(before, beforeTexts, "Undo");
        undo->Redo();
        expect(after, afterTexts, "Redo");
        G->SetUndoRedo(nullptr);
        delete undo;
    }
}

namespace {

// An 8x10 grid naming its cells ("t<col><row>"), with a merge over (2,3)-(3,4)
// holding a text of two lines, a check box at (4,4) and colours at (4,5) and
// (1,1).
void DecorateForRows(TExStringGrid& g)
{
    g.SetColCount(8);
    g.SetRowCount(10);
    for (int r = 0; r < 10; ++r)
        for (int c = 0; c < 8; ++c) g.SetCells(c, r, "t" + std::to_string(c) + std::to_string(r));
    g.SetCells(2, 3, "multi\r\nline");
    g.MergeCells(2, 3, 2, 2);
    g.SetCellColor(2, 3, 0x00112233);
    g.AddCheckBox(4, 4, true, false);
    g.SetCellColor(4, 5, 0x00445566);
    g.SetCellColor(1, 1, 0x00778899);
    g.Navigation()->SetAllowFmtClipboard(true);
}

} // namespace

// Rows inserted, removed, moved or hidden above a cell-format cut or paste
// (rows 3..5 and 3..4, a merge and a check box in them), or inside it,
// between the operation and its Undo: Undo gives back the grid as it would
// be had the rows changed alone, Redo the grid as after the operation and
// the same row change; the texts at least where the block's rows no
// longer stand together (or a column inside it was hidden).  A twin grid takes the same steps without undo.
TEST_F(ClipFixture, ACellFormatCutOrPasteIsUndoneAndRedoneExactlyWhateverRowsAreInsertedRemovedMovedOrHidden)
{
    const struct {
        const char* Name;
        bool Together;  // every kept row and column is still there, in its order (shown or hidden)
        std::function<void(TExStringGrid&)> Do;
    } steps[] = {
        {"nothing", true, [](TExStringGrid&) {}},
        {"a row inserted above", true, [](TExStringGrid& g) { g.InsertRows(1, 1); }},
        {"a row removed above", true, [](TExStringGrid& g) { g.RemoveRows(1, 1); }},
        {"a row moved from below to above", true, [](TExStringGrid& g) { g.MoveRow(8, 1); }},
        {"a row hidden above", true, [](TExStringGrid& g) { g.HideRow(1); }},
        {"two rows inserted inside", false, [](TExStringGrid& g) { g.InsertRows(4, 2); }},
        {"a row removed inside", false, [](TExStringGrid& g) { g.RemoveRows(4, 1); }},
        {"a row moved out from inside", false, [](TExStringGrid& g) { g.MoveRow(4, 8); }},
        {"a row hidden inside", true, [](TExStringGrid& g) { g.HideRow(4); }},
        {"a column hidden inside", true, [](TExStringGrid& g) { g.HideColumn(3); }},
    };
    // The source of the paste: its own texts, a merge of two columns in the
    // copied block (rows 5..6, columns 4..6).
    auto* source = new TExStringGrid(&Form);
    source->SetParent(&Form);
    DecorateForRows(*source);
    for (int r = 0; r < 10; ++r)
        for (int c = 0; c < 8; ++c) source->SetCells(c, r, "s" + std::to_string(c) + std::to_string(r));
    source->MergeCells(5, 6, 2, 1);
    const auto operate = [&](TExStringGrid& g, bool paste) {
        if (paste) {
            source->SetSelection({4, 5, 6, 6});
            gridio::TGridClipboard(*source).CopySelectionToClipboard();
            g.SetSelection({2, 3, 2, 3});
            gridio::TGridClipboard(g).PasteSelectionFromClipboard();
        } else {
            g.SetSelection({2, 3, 4, 5});
            gridio::TGridClipboard(g).CutSelectionToClipboard();
        }
    };
    for (const bool paste : {false, true})
        for (const auto& step : steps) {
            SCOPED_TRACE(std::string(paste ? "paste, " : "cut, ") + step.Name);
            TExStringGrid* twins[2];
            for (TExStringGrid*& t : twins) {
                t = new TExStringGrid(&Form);
                t->SetParent(&Form);
                t->SetOptions(G->Options());
                DecorateForRows(*t);
            }
            operate(*twins[1], paste);
            for (TExStringGrid* t : twins) step.Do(*t);
            FreshGrid(8, 10);
            DecorateForRows(*G);
            auto* undo = new gridbase::ZAdiZaviDuraRavi(&Form);
            G->SetUndoRedo(undo);
            operate(*G, paste);
            step.Do(*G);
            const auto expect = [&](TExStringGrid& want, const char* what) {
                EXPECT_EQ(ColumnsShot(want, false), ColumnsShot(*G, false)) << what << " texts";
                if (step.Together) {
                    EXPECT_EQ(ColumnsShot(want), ColumnsShot(*G)) << what;
                }
            };
            undo->Undo();
            expect(*twins[0], "Undo");
            undo->Redo();
            expect(*twins[1], "Redo");
            undo->Undo();
            expect(*twins[0], "Undo again");
            G->SetUndoRedo(nullptr);
            delete undo;
            for (TExStringGrid* t : twins) delete t;
        }
    delete source;
}

// A cut in the cell format over shown columns 4..5, rows 2..4 of an 8x10
// grid: with a column hidden inside the block, the hidden cells stay as they
// are through the cut, Undo and Redo (a merge reaching into them is split); Undo gives back the grid before the
// cut, Redo the grid after it.
TEST_F(ClipFixture, ACellFormatCutLeavesAHiddenColumnInsideItsBlockAlone)
{
    struct Case {
        const char* Name;
        int Hidden;
        std::function<void(TExStringGrid&)> Decorate;
        bool Split;  // a merge the cut takes in part: split, its hidden cells' looks kept
    };
    const Case cases[] = {
        {"check box in the hidden column", 5, [](TExStringGrid& g) { g.AddCheckBox(5, 3, true, false); }, false},
        {"colour in the hidden column", 5, [](TExStringGrid& g) { g.SetCellColor(5, 3, 0x00112233); }, false},
        {"merge reaching into the hidden column", 5, [](TExStringGrid& g) { g.MergeCells(4, 3, 2, 2); }, true},
        {"merge reaching right into a hidden column beside the block", 6,
         [](TExStringGrid& g) { g.MergeCells(5, 2, 2, 2); }, true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.Name);
        FreshGrid(8, 10);
        for (int r = 0; r < 10; ++r)
            for (int c = 0; c < 8; ++c) G->SetCells(c, r, std::to_string(c) + "/" + std::to_string(r));
        k.Decorate(*G);
        G->Navigation()->SetAllowFmtClipboard(true);
        auto* undo = new gridbase::ZAdiZaviDuraRavi(&Form);
        G->SetUndoRedo(undo);
        G->HideColumn(k.Hidden);
        const size_t hidden = static_cast<size_t>(k.Hidden);
        const TColumns before = ColumnsShot(*G);
        G->SetSelection({4, 2, 5, 4});
        Clip().CutSelectionToClipboard();
        const TColumns cut = ColumnsShot(*G);
        EXPECT_EQ(k.Split ? SplitShots(before[hidden]) : before[hidden], cut[hidden])
            << "the cut changed the hidden column";
        EXPECT_EQ("", G->GetRawCellText(4, 2));
        undo->Undo();
        EXPECT_EQ(before, ColumnsShot(*G)) << "Undo";
        undo->Redo();
        EXPECT_EQ(cut, ColumnsShot(*G)) << "Redo";
        G->SetUndoRedo(nullptr);
        delete undo;
    }
}

// The grid whose texts name their cells ("c<col>r<row>"), 7x9, the cell
// format on and an undo history; a colour at (3,8) and a check box at (4,8).
struct CutUndoFixture : ClipFixture {
    gridbase::ZAdiZaviDuraRavi* Undo = nullptr;
    CutUndoFixture() { Build(); }
    ~CutUndoFixture() override { G->SetUndoRedo(nullptr); }
    void Build()
    {
        if (Undo) G->SetUndoRedo(nullptr);
        FreshGrid(7, 9);
        for (int r = 0; r < 9; ++r)
            for (int c = 0; c < 7; ++c) G->SetCells(c, r, "c" + std::to_string(c) + "r" + std::to_string(r));
        G->SetCellColor(3, 8, 0x00123456);
        G->AddCheckBox(4, 8, true, false);
        G->Navigation()->SetAllowFmtClipboard(true);
        Undo = new gridbase::ZAdiZaviDuraRavi(&Form);
        G->SetUndoRedo(Undo);
    }
    // Where the colour and the check box of row 8 are.
    std::string Looks()
    {
        std::string s;
        for (int c = 0; c < G->AllColCount(); ++c) {
            const gridbase::TCellProperties* p = G->FindCellProperties(c, 8);
            if (p && p->BrushColor() == 0x00123456) s += " colour@" + std::to_string(c);
            if (G->HasCheckBox(c, 8)) s += " box@" + std::to_string(c);
        }
        return s;
    }
};

// The hidden columns change between the cut and its Undo, as many shown:
// Undo puts the cut cells back into their own real columns, never into the
// cell now standing at their old shown place.
TEST_F(CutUndoFixture, UndoAfterTheHiddenColumnsChangedGivesTheCutCellsBackWhereTheyWere)
{
    struct Case {
        int HiddenAtCut, HiddenAtUndo;
    };
    for (const Case k : {Case{-1, 1}, Case{5, 2}, Case{1, 5}}) {
        SCOPED_TRACE("hidden at the cut " + std::to_string(k.HiddenAtCut) + ", at Undo " +
                     std::to_string(k.HiddenAtUndo));
        Build();
        if (k.HiddenAtCut >= 0) G->HideColumn(k.HiddenAtCut);
        const TColumns before = ColumnsShot(*G);
        const int at = G->RealToDisplayCol(3);
        G->SetSelection({at, 8, at + 1, 8});  // real columns 3 and 4
        Clip().CutSelectionToClipboard();
        ASSERT_EQ("", G->GetRawCellText(3, 8));
        ASSERT_EQ("", G->GetRawCellText(4, 8));
        const TColumns cut = ColumnsShot(*G);
        G->UnHideColumnsAll();
        G->HideColumn(k.HiddenAtUndo);
        Undo->Undo();
        EXPECT_EQ(before, ColumnsShot(*G)) << "Undo";
        Undo->Redo();
        EXPECT_EQ(cut, ColumnsShot(*G)) << "Redo";
    }
}

// Columns inserted, removed, moved or swapped between the cut and its Undo:
// the cut cells' texts come back with their columns, and their colour and
// check box with them while the cut columns stand side by side in their
// order; otherwise the looks are refused whole, never put elsewhere.
TEST_F(CutUndoFixture, UndoAfterColumnsChangedPlaceGivesTheLooksBackWithTheirColumns)
{
    struct Case {
        const char* Name;
        std::function<void(TExStringGrid&)> Change;
        const char* Undone;
        const char* Looks;
        const char* Redone;
    };
    const Case cases[] = {
        {"move 1 to 5", [](TExStringGrid& g) { g.MoveColumn(1, 5); }, "c0r8|c2r8|c3r8|c4r8|c5r8|c1r8|c6r8|",
         " colour@2 box@3", "c0r8|c2r8|||c5r8|c1r8|c6r8|"},
        {"swap 1 and 5, around the cut", [](TExStringGrid& g) { g.SwapColumns(1, 5); },
         "c0r8|c5r8|c2r8|c3r8|c4r8|c1r8|c6r8|", " colour@3 box@4", "c0r8|c5r8|c2r8|||c1r8|c6r8|"},
        {"insert at 1", [](TExStringGrid& g) { g.InsertCols(1, 1); }, "c0r8||c1r8|c2r8|c3r8|c4r8|c5r8|c6r8|",
         " colour@4 box@5", "c0r8||c1r8|c2r8|||c5r8|c6r8|"},
        {"remove 1", [](TExStringGrid& g) { g.RemoveCols(1, 1); }, "c0r8|c2r8|c3r8|c4r8|c5r8|c6r8|",
         " colour@2 box@3", "c0r8|c2r8|||c5r8|c6r8|"},
        {"swap 2 and 3, the cut apart", [](TExStringGrid& g) { g.SwapColumns(2, 3); },
         "c0r8|c1r8|c3r8|c2r8|c4r8|c5r8|c6r8|", "", "c0r8|c1r8||c2r8||c5r8|c6r8|"},
        {"insert inside the cut", [](TExStringGrid& g) { g.InsertCols(4, 1); },
         "c0r8|c1r8|c2r8|c3r8||c4r8|c5r8|c6r8|", "", "c0r8|c1r8|c2r8||||c5r8|c6r8|"},
        {"remove a cut column", [](TExStringGrid& g) { g.RemoveCols(3, 1); }, "c0r8|c1r8|c2r8|c4r8|c5r8|c6r8|", "",
         "c0r8|c1r8|c2r8||c5r8|c6r8|"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.Name);
        Build();
        G->SetSelection({3, 8, 4, 8});
        Clip().CutSelectionToClipboard();
        ASSERT_EQ("", Looks());
        k.Change(*G);
        Undo->Undo();
        EXPECT_EQ(k.Undone, Row(8, 0, G->ColCount() - 1));
        EXPECT_EQ(k.Looks, Looks());
        Undo->Redo();
        EXPECT_EQ(k.Redone, Row(8, 0, G->ColCount() - 1));
        EXPECT_EQ("", Looks());
    }
}

// Redo gives exactly the grid after the cut: a merge's covered cells keep
// the texts the cut emptied empty, whatever column left of it is hidden.
TEST_F(ClipFixture, RedoOfACellFormatCutBesideAHiddenColumnGivesTheCutStateBack)
{
    G->SetColCount(8);
    for (int r = 0; r < 10; ++r)
        for (int c = 0; c < 8; ++c) G->SetCells(c, r, std::to_string(c) + "/" + std::to_string(r));
    G->MergeCells(5, 2, 2, 2);
    G->SetCellColor(5, 4, 0x00112233);
    G->AddCheckBox(6, 4, true, false);
    G->Navigation()->SetAllowFmtClipboard(true);
    auto* undo = new gridbase::ZAdiZaviDuraRavi(&Form);
    G->SetUndoRedo(undo);
    G->HideColumn(2);
    const TColumns before = ColumnsShot(*G);
    G->SetSelection({4, 2, 5, 4});  // real columns 5 and 6
    Clip().CutSelectionToClipboard();
    const TColumns cut = ColumnsShot(*G);
    EXPECT_EQ("", G->GetRawCellText(6, 2));
    undo->Undo();
    EXPECT_EQ(before, ColumnsShot(*G)) << "Undo";
    undo->Redo();
    EXPECT_EQ(cut, ColumnsShot(*G)) << "Redo";
    G->SetUndoRedo(nullptr);
    delete undo;
}

// A paste whose every cell is refused grows the grid by nothing, in the
// cell format as in text.
TEST_F(ClipFixture, APasteWhoseEveryCellIsRefusedLeavesTheGridItsSizeInBothFormats)
{
    auto* source = new PasteGrid(&Form);
    source->SetColCount(4);
    source->SetRowCount(4);
    source->SetCells(1, 1, "A");
    source->SetCells(2, 1, "B");
    source->SetCells(1, 2, "C");
    source->SetCells(2, 2, "D");
    source->Navigation()->SetAllowFmtClipboard(true);
    source->SetSelection({1, 1, 2, 2});
    gridio::TGridClipboard(*source).CopySelectionToClipboard();
    delete source;
    struct Gate {
        const char* Name;
        std::function<void(PasteGrid&)> Set;
    };
    const Gate gates[] = {
        {"before-paste refuses every cell",
         [](PasteGrid& g) { g.OnClipboardBeforePasteCell = [](rtl::TObject*, int, int, std::string&, bool& a) { a = false; }; }},
        {"no cell editable", [](PasteGrid& g) { g.OnCanEditCell = [](rtl::TObject*, int, int, bool& e) { e = false; }; }},
    };
    for (const Gate& gate : gates)
        for (const bool cells : {false, true}) {
            SCOPED_TRACE(std::string(gate.Name) + (cells ? ", cell format" : ", text"));
            G->SetColCount(8);
            G->SetRowCount(10);
            G->OnClipboardBeforePasteCell = nullptr;
            G->OnCanEditCell = nullptr;
            G->Navigation()->SetAllowFmtClipboard(cells);
            G->Navigation()->SetAllowClipboardColGrow(true);
            G->Navigation()->SetAllowClipboardRowGrow(true);
            gate.Set(*G);
            int lines = 0, fields = 0;
            Clip().PasteClipboardAtCell(7, 9, lines, fields);
            EXPECT_EQ(8, G->ColCount());
            EXPECT_EQ(10, G->RowCount());
        }
}

} // namespace grid_clipboard_test
