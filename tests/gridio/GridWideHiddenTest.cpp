// Grids wider than 512 columns, with columns hidden on both sides of that
// place: every shown column maps to its own real column,
// column moves carry the hidden flags, typing lands in the column typed
// into, and the CSV writer and reader keep every shown column.  Checked by
// fixed cases and by random sequences against a plain model.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "TestPaths.h"
#include "gridio/GridColumnStates.h"
#include "gridio/GridFiles.h"
#include "gridio/GridIOHooks.h"
#include "platform/gui/Forms.h"
#include "platform/gui/InputSim.h"

namespace grid_wide_hidden_test {

using namespace grid;

namespace gridwidehidden {

// A column's cells by row and whether it is hidden, in real order.
struct TModelCol {
    std::vector<std::string> Cells;
    bool Hidden = false;
    int Own = -1;    // the column's index before any move (-1: inserted)
    int Width = 20;  // its width, kept while it is hidden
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
TEST_F(WideHiddenFixture, ShownColumnsPastPlace512MapTypeAndSaveAsTheirOwn)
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

// Column moves across place 512: the hidden column stays the same column.
TEST_F(WideHiddenFixture, MovesAcrossPlace512CarryTheHiddenColumns)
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
        Check();
    }
}

// Random hide, unhide, insert, remove, move and typing around place 512;
// every tenth step a CSV round trip.
TEST_F(WideHiddenFixture, RandomColumnCallsAcrossPlace512)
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
                if (!M.Cols[static_cast<std::size_t>(c)].Hidden && shown > 1) M.Cols[static_cast<std::size_t>(c)].Hidden = true;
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
                TModelCol moved = M.Cols[static_cast<std::size_t>(ra)];
                M.Cols.erase(M.Cols.begin() + ra);
                M.Cols.insert(M.Cols.begin() + rb, moved);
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


// One step of a layout sequence on a wide grid; a and b are shown indexes
// for a move, real ones otherwise.
struct TLayoutStep {
    enum TKind { Hide, HideRange, Move, Insert, Remove, Positions, States } Kind;
    int A = 0, B = 0;
};

struct TLayoutCase {
    const char* Name;
    int Cols;
    std::vector<TLayoutStep> Steps;
};

struct WideLayoutFixture : WideHiddenFixture {
    std::string IniPath = (tectest::ScratchDir("wide-layout") / "positions.ini").string();
    WideLayoutFixture() { gridio::InstallGridIOHooks(); }

    // Every column with its own width; the grid records its order, so that
    // a states text names the moves made since.
    void StartRecorded(int cols)
    {
        Start(cols);
        for (int c = 0; c < cols; ++c) {
            M.Cols[static_cast<std::size_t>(c)].Own = c;
            M.Cols[static_cast<std::size_t>(c)].Width = 20 + c % 7;
            G->SetColWidths(c, 20 + c % 7);
        }
        G->SetColumnOrder();
        UseIni(*G);
    }
    void UseIni(TExStringGrid& g) const
    {
        g.ColumnSize()->SetLocation(TColumnSizeLocation::clIniFile);
        g.ColumnSize()->SetKey(IniPath);
        g.ColumnSize()->SetSection("S");
    }
    // Positions that move column a to place b, saved by a grid of the same width.
    void SavePositionsMoving(int a, int b)
    {
        std::filesystem::remove(IniPath);
        std::unique_ptr<TExStringGrid> other(NewGrid(static_cast<int>(M.Cols.size())));
        other->SetColumnOrder();
        other->MoveColumn(a, b);
        UseIni(*other);
        gridio::SaveColPositions(*other);
    }
    void Run(const TLayoutStep& s)
    {
        std::vector<TModelCol>& cols = M.Cols;
        switch (s.Kind) {
        case TLayoutStep::Hide:
            G->HideColumn(s.A);
            cols[static_cast<std::size_t>(s.A)].Hidden = true;
            break;
        case TLayoutStep::HideRange: {
            // The shown columns of the range hide in order, but for the last shown one.
            G->HideColumns(s.A, s.B);
            int shown = M.Shown();
            for (int c = s.A; c <= std::min(s.B, static_cast<int>(cols.size()) - 1) && shown > 1; ++c)
                if (!cols[static_cast<std::size_t>(c)].Hidden) {
                    cols[static_cast<std::size_t>(c)].Hidden = true;
                    --shown;
                }
            break;
        }
        case TLayoutStep::Move: {
            const int ra = M.RealOf(s.A), rb = M.RealOf(s.B);
            G->MoveColumn(s.A, s.B);
            const TModelCol moved = cols[static_cast<std::size_t>(ra)];
            cols.erase(cols.begin() + ra);
            cols.insert(cols.begin() + rb, moved);
            break;
        }
        case TLayoutStep::Insert:
            G->InsertCols(s.A, s.B);
            cols.insert(cols.begin() + s.A, static_cast<std::size_t>(s.B), TModelCol{std::vector<std::string>(kRows), false});
            break;
        case TLayoutStep::Remove:
            G->RemoveCols(s.A, s.B);
            cols.erase(cols.begin() + s.A, cols.begin() + s.A + s.B);
            break;
        case TLayoutStep::Positions: {
            // Read positions count from the unmoved order the grid goes back to.
            SavePositionsMoving(s.A, s.B);
            gridio::LoadColPositions(*G);
            std::stable_sort(cols.begin(), cols.end(), [](const TModelCol& x, const TModelCol& y) { return x.Own < y.Own; });
            const TModelCol moved = cols[static_cast<std::size_t>(s.A)];
            cols.erase(cols.begin() + s.A);
            cols.insert(cols.begin() + s.B, moved);
            break;
        }
        case TLayoutStep::States: {
            // The layout's text, read into a fresh grid of the unmoved texts
            // (cases with no insertion or removal: every column has its own index).
            const std::string text = gridio::ColumnStatesToString(*G);
            std::unique_ptr<TExStringGrid> fresh(NewGrid(static_cast<int>(cols.size())));
            for (const TModelCol& c : cols)
                for (int r = 0; r < kRows; ++r) fresh->SetCells(c.Own, r, Text(c.Own, r));
            fresh->SetColumnOrder();
            gridio::StringToColumnStates(*fresh, text);
            delete G;
            G = fresh.release();
            break;
        }
        }
    }
    void CheckWidths()
    {
        for (int c = 0; c < static_cast<int>(M.Cols.size()); ++c) {
            if (M.Cols[static_cast<std::size_t>(c)].Hidden) {
                ASSERT_EQ(G->GetAllColWidths(c), M.Cols[static_cast<std::size_t>(c)].Width) << Where() << " real column " << c;
            }
        }
    }
};

// Grids of 600 columns and of 16,384 (the most a layout names): a hidden
// column stays hidden, with its cells and width, wherever a move, an
// insertion, a removal, read positions or a states text take it.
TEST_F(WideLayoutFixture, HiddenColumnsStayHiddenWhereverTheLayoutTakesThem)
{
    using S = TLayoutStep;
    const std::vector<TLayoutCase> cases = {
        {"positions take a hidden column past 511", 600, {{S::Hide, 3}, {S::Positions, 3, 590}}},
        {"a move pushes the hidden 511 up", 600, {{S::Hide, 511}, {S::Move, 598, 0}}},
        {"hidden past 511 moves and reads back", 600,
         {{S::Hide, 550}, {S::Hide, 599}, {S::Move, 0, 597}, {S::Move, 597, 5}, {S::States}}},
        {"insertions and removals across 511", 600,
         {{S::Hide, 509}, {S::Hide, 511}, {S::Insert, 0, 4}, {S::Hide, 580}, {S::Remove, 1, 2}}},
        {"positions on the widest layout", 16384, {{S::Hide, 3}, {S::Hide, 16000}, {S::Positions, 3, 16380}}},
        {"moves and a states text on the widest layout", 16384,
         {{S::Hide, 511}, {S::Hide, 16383}, {S::Move, 16381, 0}, {S::Move, 2, 16300}, {S::States}}},
        {"most of the widest layout hidden at once", 16384,
         {{S::HideRange, 100, 16000}, {S::Move, 50, 60}, {S::Hide, 16383}, {S::States}, {S::HideRange, 0, INT_MAX}}},
    };
    for (const TLayoutCase& k : cases) {
        SCOPED_TRACE(k.Name);
        StartRecorded(k.Cols);
        for (const TLayoutStep& s : k.Steps) {
            Trail.push_back(std::to_string(static_cast<int>(s.Kind)) + "(" + std::to_string(s.A) + "," + std::to_string(s.B) + ")");
            Run(s);
            Check();
            CheckWidths();
            if (HasFailure()) return;
        }
    }
}

} // namespace gridwidehidden

} // namespace grid_wide_hidden_test
