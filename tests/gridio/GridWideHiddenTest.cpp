// Grids wider than the 512 columns that carry a hidden flag, with columns
// hidden below that edge: every shown column maps to its own real column,
// column moves carry the hidden flags, typing lands in the column typed
// into, and the CSV writer and reader keep every shown column.  Checked by
// fixed cases and by random sequences against a plain model.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "gridio/GridFiles.h"
#include "platform/gui/Forms.h"
#include "platform/gui/InputSim.h"

namespace grid_wide_hidden_test {

using namespace grid;

namespace gridwidehidden {

// A column's cells by row and whether it is hidden, in real order.
struct TModelCol {
    std::vector<std::string> Cells;
    bool Hidden = false;
};

struct TModel {
    std::vector<TModelCol> Cols;
    int Shown() const
    {
        return static_cast<int>(std::count_if(Cols.begin(), Cols.end(), [](const TModelCol& c) { return !c.Hidden; }));
    }
    int RealOf(int shown) const
    {
        for (int c = 0; c < static_cast<int>(Cols.size()); ++c)
            if (!Cols[static_cast<std::size_t>(c)].Hidden && shown-- == 0) return c;
        return -1;
    }
    // Columns from 512 on carry no flag: they show.
    void ShowPastTheFlags()
    {
        for (std::size_t c = 512; c < Cols.size(); ++c) Cols[c].Hidden = false;
    }
};

struct WideHiddenFixture : testing::Test {
    gui::TForm Form{nullptr};
    TExStringGrid* G = nullptr;
    TModel M;
    static constexpr int kRows = 3;
    std::vector<std::string> Trail;

    ~WideHiddenFixture() override { delete G; }
    static std::string Text(int col, int row) { return "c" + std::to_string(col) + "r" + std::to_string(row); }
    TExStringGrid* NewGrid(int cols)
    {
        auto* g = new TExStringGrid(&Form);
        g->SetParent(&Form);
        g->SetBounds(0, 0, 600, 400);
        g->SetColCount(cols);
        g->SetRowCount(kRows);
        g->SetFixedRows(0);
        g->SetFixedCols(0);
        g->SetDefaultColWidth(20);
        return g;
    }
    void Start(int cols)
    {
        delete G;
        Form.SetBounds(0, 0, 700, 500);
        G = NewGrid(cols);
        G->SetOptions(G->Options() + gui::TGridOptions{gui::TGridOption::goEditing});
        M.Cols.assign(static_cast<std::size_t>(cols), {});
        for (int c = 0; c < cols; ++c)
            for (int r = 0; r < kRows; ++r) {
                G->SetCells(c, r, Text(c, r));
                M.Cols[static_cast<std::size_t>(c)].Cells.push_back(Text(c, r));
            }
        Form.Show();
        Trail.clear();
    }
    std::string Where() const
    {
        std::string t;
        for (std::size_t k = Trail.size() > 12 ? Trail.size() - 12 : 0; k < Trail.size(); ++k) t += Trail[k] + " ";
        return t;
    }
    // One key starts the editor with its letter; Enter stores it.
    void Type(int shownCol, int row, const std::string& text)
    {
        G->SetFocus();
        G->MoveColRow(shownCol, row, true, false);
        gui::sim::TypeText(text, G);
        gui::sim::KeyPress(gui::VK_RETURN, {}, G);
    }
    // The grid against the model: counts, flags, every cell, both maps.
    void Check()
    {
        const std::string at = Where();
        ASSERT_EQ(G->TotalColCount(), static_cast<int>(M.Cols.size())) << at;
        ASSERT_EQ(G->ColCount(), M.Shown()) << at;
        for (int c = 0; c < static_cast<int>(M.Cols.size()); ++c) {
            const TModelCol& col = M.Cols[static_cast<std::size_t>(c)];
            ASSERT_EQ(G->IsHiddenColumn(c), col.Hidden) << at << " hidden flag of real column " << c;
            for (int r = 0; r < kRows; ++r)
                ASSERT_EQ(G->GetRawCellText(c, r), col.Cells[static_cast<std::size_t>(r)]) << at << " real column " << c;
        }
        for (int s = 0; s < G->ColCount(); ++s) {
            ASSERT_EQ(G->RealColIndex(s), M.RealOf(s)) << at << " shown " << s;
            ASSERT_EQ(G->DisplColIndex(M.RealOf(s)), s) << at << " real " << M.RealOf(s);
        }
    }
    // Saved as CSV and read into a fresh grid: the shown columns in order.
    void CheckCSVRoundTrip()
    {
        const std::string path = testing::TempDir() + "wide_hidden.csv";
        gridio::TGridFiles(*G).SaveToCSV(path, false);
        std::unique_ptr<TExStringGrid> fresh(NewGrid(1));
        gridio::TGridFiles(*fresh).LoadFromCSV(path, -1);
        ASSERT_EQ(fresh->ColCount(), M.Shown()) << Where();
        for (int s = 0; s < M.Shown(); ++s)
            for (int r = 0; r < kRows; ++r)
                ASSERT_EQ(fresh->Cells(s, r), M.Cols[static_cast<std::size_t>(M.RealOf(s))].Cells[static_cast<std::size_t>(r)])
                    << Where() << " CSV shown column " << s << " row " << r;
    }
};

// 520 columns, one hidden low: the shown columns around and past 512 map to
// the real column after them, typing lands there, CSV keeps every one.
TEST_F(WideHiddenFixture, ShownColumnsPastTheFlagsMapTypeAndSaveAsTheirOwn)
{
    Start(520);
    G->HideColumn(1);
    M.Cols[1].Hidden = true;
    ASSERT_EQ(G->ColCount(), 519);
    for (int s : {0, 1, 510, 511, 512, 518}) {
        const std::string text(1, static_cast<char>('A' + s % 26));
        Type(s, 1, text);
        M.Cols[static_cast<std::size_t>(M.RealOf(s))].Cells[1] = text;
        Trail.push_back("type " + std::to_string(s));
        Check();
    }
    EXPECT_EQ(G->RealColIndex(518), 519);
    EXPECT_EQ(G->DisplColIndex(512), 511);
    CheckCSVRoundTrip();
}

// Column moves across the 512 edge: the hidden column stays the same column.
TEST_F(WideHiddenFixture, MovesAcrossTheFlagEdgeCarryTheHiddenFlags)
{
    struct Case {
        int hide, from, to;  // from, to: shown indexes
    };
    for (const Case& k : {Case{100, 0, 590}, Case{100, 580, 3}, Case{511, 580, 3}, Case{511, 3, 580}, Case{100, 595, 597},
                          Case{510, 511, 0}}) {
        SCOPED_TRACE(std::to_string(k.hide) + ": " + std::to_string(k.from) + " -> " + std::to_string(k.to));
        Start(600);
        G->HideColumn(k.hide);
        M.Cols[static_cast<std::size_t>(k.hide)].Hidden = true;
        const int ra = M.RealOf(k.from), rb = M.RealOf(k.to);
        G->MoveColumn(k.from, k.to);
        TModelCol moved = M.Cols[static_cast<std::size_t>(ra)];
        M.Cols.erase(M.Cols.begin() + ra);
        M.Cols.insert(M.Cols.begin() + rb, moved);
        M.ShowPastTheFlags();
        Check();
    }
}

// Random hide, unhide, insert, remove, move and typing near the 512 edge;
// every tenth step a CSV round trip.
TEST_F(WideHiddenFixture, RandomColumnCallsAcrossTheFlagEdge)
{
    for (unsigned seed = 1; seed <= 24 && !HasFailure(); ++seed) {
        Start(505 + static_cast<int>(seed % 16));
        std::mt19937 rng(seed);
        auto pick = [&](int lo, int hi) { return hi < lo ? lo : lo + static_cast<int>(rng() % static_cast<unsigned>(hi - lo + 1)); };
        for (int step = 0; step < 120 && !HasFailure(); ++step) {
            const int total = static_cast<int>(M.Cols.size());
            const int shown = M.Shown();
            std::string d;
            switch (rng() % 8) {
            case 0:
            case 1: {
                const int c = rng() % 3 == 0 ? pick(0, 3) : pick(495, std::min(total - 1, 520));
                d = "HideColumn(" + std::to_string(c) + ")";
                G->HideColumn(c);
                if (c < 512 && !M.Cols[static_cast<std::size_t>(c)].Hidden && shown > 1) M.Cols[static_cast<std::size_t>(c)].Hidden = true;
                break;
            }
            case 2: {
                const int c = pick(0, std::min(total - 1, 520));
                d = "UnHideColumn(" + std::to_string(c) + ")";
                G->UnHideColumn(c);
                M.Cols[static_cast<std::size_t>(c)].Hidden = false;
                break;
            }
            case 3: {
                if (total > 530) continue;
                const int at = pick(490, std::min(total, 515)), n = pick(1, 4);
                d = "InsertCols(" + std::to_string(at) + "," + std::to_string(n) + ")";
                G->InsertCols(at, n);
                M.Cols.insert(M.Cols.begin() + at, static_cast<std::size_t>(n), TModelCol{std::vector<std::string>(kRows), false});
                M.ShowPastTheFlags();
                break;
            }
            case 4: {
                if (total < 500) continue;
                const int at = pick(490, std::min(total - 1, 515)), n = std::min(pick(1, 4), total - at);
                d = "RemoveCols(" + std::to_string(at) + "," + std::to_string(n) + ")";
                G->RemoveCols(at, n);
                M.Cols.erase(M.Cols.begin() + at, M.Cols.begin() + at + n);
                break;
            }
            case 5:
            case 6: {
                // Both ends anywhere: low, near the edge or far past it.
                auto end = [&] { return rng() % 3 == 0 ? pick(0, 5) : pick(std::max(0, shown - 25), shown - 1); };
                const int a = end(), b = end();
                if (a == b) continue;
                d = "MoveColumn(" + std::to_string(a) + "," + std::to_string(b) + ")";
                const int ra = M.RealOf(a), rb = M.RealOf(b);
                G->MoveColumn(a, b);
                // A hidden column the move pushes past the flags shows.
                if (ra >= 512 && rb < 512) M.Cols[511].Hidden = false;
                TModelCol moved = M.Cols[static_cast<std::size_t>(ra)];
                M.Cols.erase(M.Cols.begin() + ra);
                M.Cols.insert(M.Cols.begin() + rb, moved);
                M.ShowPastTheFlags();
                break;
            }
            default: {
                const int s = pick(std::max(0, shown - 15), shown - 1);
                const std::string text(1, static_cast<char>('A' + step % 26));
                d = "type " + std::to_string(s);
                Type(s, 1, text);
                M.Cols[static_cast<std::size_t>(M.RealOf(s))].Cells[1] = text;
                break;
            }
            }
            Trail.push_back(d);
            Check();
            if (step % 10 == 9) CheckCSVRoundTrip();
        }
        if (HasFailure()) ADD_FAILURE() << "seed " << seed;
    }
}

} // namespace gridwidehidden

} // namespace grid_wide_hidden_test
