// The string grid's columns and merged blocks under sequences of public
// calls, checked against a plain model after every step: the cells by real
// row and column, which real columns are hidden, and the merged blocks (by
// real column, as the grid keeps them).  After every step the arrow keys,
// Tab, Shift+Tab, Home and End are pressed from a cell of the grid and the
// grid is painted.
//
// What a block does when the structure changes under it:
// - rows or columns inserted inside it (after its first line, up to its
//   last) widen it; inserted at its edge, they stay outside;
// - rows or columns removed take their part of it (a block left one cell
//   is no block); the first line left keeps its own text;
// - a move or swap that keeps its lines side by side in order moves it
//   whole; one that takes them apart or puts another line between them
//   splits it (every cell keeps its own text);
// - hidden columns stay inside it (a span counts real columns); a swap of
//   two columns exchanges their cells, the hidden flags stay in place;
// - a block made over an earlier one splits the earlier one first.
//
// GRID_MERGE_MODEL_STEPS=n runs n steps per seed (default 300);
// GRID_MERGE_MODEL_SEED=s runs seed s alone.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <iostream>
#include <cstdlib>
#include <functional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "GrowthFactor.h"
#include "HangGuard.h"
#include "grid/ExGrid.h"
#include "grid/ExGridMergeKeep.h"
#include "platform/gui/Forms.h"
#include "platform/gui/InputSim.h"

using namespace grid;

namespace mergemodel {

int EnvInt(const char* name, int fallback)
{
    const char* v = std::getenv(name);
    return v && *v ? std::atoi(v) : fallback;
}

// A merged block by its base cell (real column, row) and size.
struct Block {
    int C = 0, R = 0, W = 1, H = 1;
    bool operator==(const Block& o) const { return C == o.C && R == o.R && W == o.W && H == o.H; }
    bool operator!=(const Block& o) const { return !(*this == o); }
    bool operator<(const Block& o) const { return R != o.R ? R < o.R : C < o.C; }
    bool Holds(int c, int r) const { return c >= C && c < C + W && r >= R && r < R + H; }
};

std::ostream& operator<<(std::ostream& o, const Block& b)
{
    return o << "[" << b.C << "," << b.R << " " << b.W << "x" << b.H << "]";
}

struct Model {
    std::vector<std::vector<std::string>> Cells;  // [row][real column]
    std::vector<bool> Hidden;                     // by real column
    std::vector<Block> Blocks;
    int Serial = 0;

    int Rows() const { return static_cast<int>(Cells.size()); }
    int Cols() const { return static_cast<int>(Hidden.size()); }
    int ShownCount() const { return static_cast<int>(std::count(Hidden.begin(), Hidden.end(), false)); }
    int RealOf(int shown) const
    {
        for (int c = 0, d = 0; c < Cols(); ++c)
            if (!Hidden[static_cast<std::size_t>(c)] && d++ == shown) return c;
        return -1;
    }
    int ShownOf(int real) const
    {
        int d = 0;
        for (int c = 0; c < real; ++c) d += Hidden[static_cast<std::size_t>(c)] ? 0 : 1;
        return d;
    }
    const Block* BlockAt(int c, int r) const
    {
        for (const Block& b : Blocks)
            if (b.Holds(c, r)) return &b;
        return nullptr;
    }
    std::string Word() { return "w" + std::to_string(Serial++); }

    // Lines of one axis after a change: map[old] is the new index (-1: gone);
    // a new index no old line reaches is an inserted line.  A block keeps
    // its lines when they stay in order with only inserted lines between.
    static bool Remap(int& start, int& len, const std::vector<int>& map, int newSize)
    {
        std::vector<char> hit(static_cast<std::size_t>(newSize), 0);
        for (int m : map)
            if (m >= 0) hit[static_cast<std::size_t>(m)] = 1;
        std::vector<int> kept;
        for (int l = start; l < start + len; ++l)
            if (map[static_cast<std::size_t>(l)] >= 0) kept.push_back(map[static_cast<std::size_t>(l)]);
        if (kept.empty()) return false;
        for (std::size_t k = 1; k < kept.size(); ++k) {
            if (kept[k] <= kept[k - 1]) return false;
            for (int p = kept[k - 1] + 1; p < kept[k]; ++p)
                if (hit[static_cast<std::size_t>(p)]) return false;
        }
        start = kept.front();
        len = kept.back() - kept.front() + 1;
        return true;
    }
    void RemapBlocks(bool cols, const std::vector<int>& map, int newSize)
    {
        std::vector<Block> out;
        for (Block b : Blocks) {
            const bool ok = cols ? Remap(b.C, b.W, map, newSize) : Remap(b.R, b.H, map, newSize);
            if (ok && (b.W > 1 || b.H > 1)) out.push_back(b);
        }
        Blocks = out;
    }
    // Applies a column map: cells and hidden flags follow it (a swap leaves
    // the flags in place), inserted columns are empty and shown.
    void MapCols(const std::vector<int>& map, int newSize, bool flagsStay = false)
    {
        for (auto& row : Cells) {
            std::vector<std::string> n(static_cast<std::size_t>(newSize));
            for (std::size_t c = 0; c < map.size(); ++c)
                if (map[c] >= 0) n[static_cast<std::size_t>(map[c])] = row[c];
            row = n;
        }
        std::vector<bool> h(static_cast<std::size_t>(newSize), false);
        for (std::size_t c = 0; c < map.size(); ++c)
            if (map[c] >= 0) h[static_cast<std::size_t>(map[c])] = Hidden[c];
        RemapBlocks(true, map, newSize);
        if (!flagsStay) Hidden = h;
    }
    void MapRows(const std::vector<int>& map, int newSize)
    {
        std::vector<std::vector<std::string>> n(static_cast<std::size_t>(newSize),
                                                std::vector<std::string>(static_cast<std::size_t>(Cols())));
        for (std::size_t r = 0; r < map.size(); ++r)
            if (map[r] >= 0) n[static_cast<std::size_t>(map[r])] = Cells[r];
        RemapBlocks(false, map, newSize);
        Cells = n;
    }
    static std::vector<int> InsertMap(int size, int at, int n)
    {
        std::vector<int> m(static_cast<std::size_t>(size));
        for (int x = 0; x < size; ++x) m[static_cast<std::size_t>(x)] = x < at ? x : x + n;
        return m;
    }
    static std::vector<int> RemoveMap(int size, int at, int n)
    {
        std::vector<int> m(static_cast<std::size_t>(size));
        for (int x = 0; x < size; ++x) m[static_cast<std::size_t>(x)] = x < at ? x : x < at + n ? -1 : x - n;
        return m;
    }
    static std::vector<int> MoveMap(int size, int from, int to)
    {
        std::vector<int> order;
        for (int x = 0; x < size; ++x)
            if (x != from) order.push_back(x);
        order.insert(order.begin() + to, from);
        std::vector<int> m(static_cast<std::size_t>(size));
        for (int k = 0; k < size; ++k) m[static_cast<std::size_t>(order[static_cast<std::size_t>(k)])] = k;
        return m;
    }
    // A new block splits every block it overlaps.
    void Merge(int c, int r, int w, int h)
    {
        if (w < 1 || h < 1) return;
        const Block nb{c, r, w, h};
        Blocks.erase(std::remove_if(Blocks.begin(), Blocks.end(),
                                    [&](const Block& b) {
                                        return b.C < c + w && c < b.C + b.W && b.R < r + h && r < b.R + b.H;
                                    }),
                     Blocks.end());
        if (w > 1 || h > 1) Blocks.push_back(nb);
    }
    void Split(int c, int r)
    {
        Blocks.erase(std::remove_if(Blocks.begin(), Blocks.end(), [&](const Block& b) { return b.Holds(c, r); }),
                     Blocks.end());
    }
};

enum class Op { InsertCols, RemoveCols, HideCols, ShowCols, SetColCount, SwapCols, MoveCol, Merge, Split, InsertRows,
                RemoveRows, MoveRow, SetRowCount, Edit, Count };
const char* const kOpNames[] = {"InsertCols", "RemoveCols", "HideColumns", "UnHideColumns", "SetColCount",
                                "SwapColumns", "MoveColumn", "MergeCells", "SplitCells", "InsertRows",
                                "RemoveRows", "MoveRow", "SetRowCount", "SetCells"};

struct Step {
    Op Kind;
    int A = 0, B = 0, C = 0, D = 0;
};

std::string Describe(const Step& s)
{
    std::ostringstream o;
    o << kOpNames[static_cast<int>(s.Kind)] << "(" << s.A << "," << s.B << "," << s.C << "," << s.D << ")";
    return o.str();
}

// Steps written as Describe writes them, one after another.
std::vector<Step> ParseSteps(const std::string& text)
{
    std::vector<Step> steps;
    std::istringstream in(text);
    for (std::string t; in >> t;) {
        const std::size_t open = t.find('(');
        Step st{Op::Count};
        for (int k = 0; k < static_cast<int>(Op::Count); ++k)
            if (t.compare(0, open, kOpNames[k]) == 0 && std::string(kOpNames[k]).size() == open) st.Kind = static_cast<Op>(k);
        std::sscanf(t.c_str() + open, "(%d,%d,%d,%d)", &st.A, &st.B, &st.C, &st.D);
        steps.push_back(st);
    }
    return steps;
}

struct MergeModelFixture : testing::Test {
    gui::TForm Form{nullptr};
    TExStringGrid* G = nullptr;
    Model M;
    std::mt19937 Rng{1};
    std::vector<std::string> Trail;

    void Start(unsigned seed, int rows = 6, int cols = 6)
    {
        delete G;
        G = new TExStringGrid(&Form);
        Form.SetBounds(0, 0, 700, 500);
        G->SetParent(&Form);
        G->SetBounds(0, 0, 600, 400);
        G->SetOptions(G->Options() + gui::TGridOptions{gui::TGridOption::goTabs});
        G->SetColCount(cols);
        G->SetRowCount(rows);
        G->SetFixedRows(1);
        G->SetFixedCols(0);
        G->SetDefaultColWidth(40);
        Rng.seed(seed);
        M = Model{};
        M.Cells.assign(static_cast<std::size_t>(rows), std::vector<std::string>(static_cast<std::size_t>(cols)));
        M.Hidden.assign(static_cast<std::size_t>(cols), false);
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < cols; ++c) {
                M.Cells[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)] = M.Word();
                G->SetCells(c, r, M.Cells[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)]);
            }
        Trail.clear();
        if (!Form.Visible()) Form.Show();
        G->SetFocus();
    }
    void TearDown() override { delete G; }

    int Pick(int lo, int hi) { return hi < lo ? lo : lo + static_cast<int>(Rng() % static_cast<unsigned>(hi - lo + 1)); }

    void OnGrid(const Step& s)
    {
        TExStringGrid& g = *G;
        switch (s.Kind) {
        case Op::InsertCols: g.InsertCols(s.A, s.B); break;
        case Op::RemoveCols: g.RemoveCols(s.A, s.B); break;
        case Op::HideCols: g.HideColumns(s.A, s.B); break;
        case Op::ShowCols: g.UnHideColumns(s.A, s.B); break;
        case Op::SetColCount: g.SetColCount(s.A); break;
        case Op::SwapCols: g.SwapColumns(s.A, s.B); break;
        case Op::MoveCol: g.MoveColumn(s.A, s.B); break;
        case Op::Merge: g.MergeCells(s.A, s.B, s.C, s.D); break;
        case Op::Split: g.SplitCells(s.A, s.B); break;
        case Op::InsertRows: g.InsertRows(s.A, s.B); break;
        case Op::RemoveRows: g.RemoveRows(s.A, s.B); break;
        case Op::MoveRow: g.MoveRow(s.A, s.B); break;
        case Op::SetRowCount: g.SetRowCount(s.A); break;
        case Op::Edit: g.SetCellText(s.A, s.B, "e" + std::to_string(s.C)); break;
        case Op::Count: break;
        }
    }

    void OnModel(const Step& s)
    {
        Model& m = M;
        switch (s.Kind) {
        case Op::InsertCols: m.MapCols(Model::InsertMap(m.Cols(), s.A, s.B), m.Cols() + s.B); break;
        case Op::RemoveCols: {
            const int n = std::min(s.B, m.Cols() - s.A);
            m.MapCols(Model::RemoveMap(m.Cols(), s.A, n), m.Cols() - n);
            break;
        }
        case Op::HideCols:
            for (int c = s.A; c <= s.B; ++c)
                if (!m.Hidden[static_cast<std::size_t>(c)] && m.ShownCount() > 1) m.Hidden[static_cast<std::size_t>(c)] = true;
            break;
        case Op::ShowCols:
            for (int c = s.A; c <= s.B && c < m.Cols(); ++c) m.Hidden[static_cast<std::size_t>(c)] = false;
            break;
        case Op::SetColCount:
            if (s.A < m.Cols()) m.MapCols(Model::RemoveMap(m.Cols(), s.A, m.Cols() - s.A), s.A);
            else m.MapCols(Model::InsertMap(m.Cols(), m.Cols(), s.A - m.Cols()), s.A);
            break;
        case Op::SwapCols: {
            std::vector<int> map(static_cast<std::size_t>(m.Cols()));
            for (int c = 0; c < m.Cols(); ++c) map[static_cast<std::size_t>(c)] = c == s.A ? s.B : c == s.B ? s.A : c;
            m.MapCols(map, m.Cols(), true);
            break;
        }
        case Op::MoveCol: m.MapCols(Model::MoveMap(m.Cols(), s.A, s.B), m.Cols()); break;
        case Op::Merge: m.Merge(s.A, s.B, s.C, s.D); break;
        case Op::Split: m.Split(s.A, s.B); break;
        case Op::InsertRows: m.MapRows(Model::InsertMap(m.Rows(), s.A, s.B), m.Rows() + s.B); break;
        case Op::RemoveRows: {
            const int n = std::min(s.B, m.Rows() - s.A);
            m.MapRows(Model::RemoveMap(m.Rows(), s.A, n), m.Rows() - n);
            break;
        }
        case Op::MoveRow: m.MapRows(Model::MoveMap(m.Rows(), s.A, s.B), m.Rows()); break;
        case Op::SetRowCount:
            if (s.A < m.Rows()) m.MapRows(Model::RemoveMap(m.Rows(), s.A, m.Rows() - s.A), s.A);
            else m.MapRows(Model::InsertMap(m.Rows(), m.Rows(), s.A - m.Rows()), s.A);
            break;
        case Op::Edit: {
            // The text goes into the base cell of the block the cell lies in.
            int c = s.A, r = s.B;
            if (const Block* b = m.BlockAt(c, r)) c = b->C, r = b->R;
            m.Cells[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)] = "e" + std::to_string(s.C);
            break;
        }
        case Op::Count: break;
        }
    }

    Step Random()
    {
        Model& m = M;
        for (;;) {
            Step s;
            s.Kind = static_cast<Op>(Rng() % static_cast<unsigned>(Op::Count));
            const int cols = m.Cols(), rows = m.Rows(), hidden = cols - m.ShownCount();
            switch (s.Kind) {
            case Op::InsertCols:
                if (cols > 12) continue;
                s.A = Pick(0, cols);
                s.B = Pick(1, 2);
                break;
            case Op::RemoveCols:
                // At least two shown columns stay.
                s.A = Pick(0, cols - 1);
                s.B = Pick(1, 2);
                {
                    int shownGone = 0;
                    for (int c = s.A; c < std::min(cols, s.A + s.B); ++c) shownGone += m.Hidden[static_cast<std::size_t>(c)] ? 0 : 1;
                    if (m.ShownCount() - shownGone < 2) continue;
                }
                break;
            case Op::HideCols:
                s.A = Pick(0, cols - 1);
                s.B = std::min(cols - 1, s.A + Pick(0, 1));
                break;
            case Op::ShowCols:
                if (!hidden) continue;
                s.A = Pick(0, cols - 1);
                s.B = std::min(cols - 1, s.A + Pick(0, 2));
                break;
            case Op::SetColCount:
                // Counts shown columns: with none hidden they are the real ones.
                if (hidden) continue;
                s.A = Pick(std::max(2, cols - 2), std::min(12, cols + 2));
                break;
            case Op::SwapCols:
                s.A = Pick(0, cols - 1);
                s.B = Pick(0, cols - 1);
                if (s.A == s.B) continue;
                break;
            case Op::MoveCol:
                if (hidden) continue;
                s.A = Pick(0, cols - 1);
                s.B = Pick(0, cols - 1);
                if (s.A == s.B) continue;
                break;
            case Op::Merge:
                s.A = Pick(0, cols - 1);
                s.B = Pick(1, rows - 1);
                s.C = Pick(1, std::min(3, cols - s.A));
                s.D = Pick(1, std::min(3, rows - s.B));
                break;
            case Op::Split:
                if (m.Blocks.empty()) continue;
                {
                    const Block& b = m.Blocks[Rng() % m.Blocks.size()];
                    s.A = b.C + Pick(0, b.W - 1);
                    s.B = b.R + Pick(0, b.H - 1);
                }
                break;
            case Op::InsertRows:
                if (rows > 14) continue;
                s.A = Pick(1, rows);
                s.B = Pick(1, 2);
                break;
            case Op::RemoveRows:
                if (rows < 4) continue;
                s.A = Pick(1, rows - 2);
                s.B = Pick(1, std::min(2, rows - 2 - s.A + 1));
                break;
            case Op::MoveRow:
                s.A = Pick(1, rows - 1);
                s.B = Pick(1, rows - 1);
                if (s.A == s.B) continue;
                break;
            case Op::SetRowCount:
                s.A = Pick(std::max(3, rows - 2), std::min(14, rows + 2));
                break;
            case Op::Edit:
                s.A = Pick(0, cols - 1);
                s.B = Pick(0, rows - 1);
                s.C = m.Serial++;
                break;
            case Op::Count: continue;
            }
            return s;
        }
    }

    std::string Where() const
    {
        std::string t;
        for (std::size_t k = Trail.size() > 14 ? Trail.size() - 14 : 0; k < Trail.size(); ++k) t += Trail[k] + " ";
        return t;
    }

    // The blocks the grid's merge data describe, checked whole: every cell
    // of a base cell's span is a covered cell pointing back at it, and no
    // covered cell lies outside a block.
    std::vector<Block> GridBlocks(const std::string& at) const
    {
        std::vector<Block> out;
        const int cols = G->StoreColCount(), rows = G->RowCount();
        std::vector<char> covered(static_cast<std::size_t>(cols * rows), 0);
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < cols; ++c) {
                const gridbase::TCellProperties* p = G->FindCellProperties(c, r);
                if (!p || !p->IsBaseCell() || (p->CellSpanX() <= 0 && p->CellSpanY() <= 0)) continue;
                const Block b{c, r, p->CellSpanX() + 1, p->CellSpanY() + 1};
                out.push_back(b);
                for (int y = r; y < r + b.H; ++y)
                    for (int x = c; x < c + b.W; ++x) {
                        if (x == c && y == r) continue;
                        const gridbase::TCellProperties* q = x < cols && y < rows ? G->FindCellProperties(x, y) : nullptr;
                        EXPECT_TRUE(q && !q->IsBaseCell() && q->CellSpanX() == x - c && q->CellSpanY() == y - r)
                            << at << " block " << b << " cell " << x << "," << y << " is not covered by it";
                        if (x < cols && y < rows) covered[static_cast<std::size_t>(y * cols + x)] = 1;
                    }
            }
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < cols; ++c) {
                const gridbase::TCellProperties* p = G->FindCellProperties(c, r);
                if (p && !p->IsBaseCell()) {
                    EXPECT_TRUE(covered[static_cast<std::size_t>(r * cols + c)])
                        << at << " cell " << c << "," << r << " covered by no block";
                }
            }
        std::sort(out.begin(), out.end());
        return out;
    }

    void Compare()
    {
        const std::string at = Where();
        ASSERT_EQ(G->RowCount(), M.Rows()) << at;
        ASSERT_EQ(G->ColCount(), M.ShownCount()) << at;
        ASSERT_EQ(G->NumHiddenColumns(), M.Cols() - M.ShownCount()) << at;
        for (int c = 0; c < M.Cols(); ++c) ASSERT_EQ(G->IsHiddenColumn(c), M.Hidden[static_cast<std::size_t>(c)]) << at << " col " << c;
        for (int r = 0; r < M.Rows(); ++r)
            for (int c = 0; c < M.Cols(); ++c)
                ASSERT_EQ(G->GetRawCellText(c, r), M.Cells[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)])
                    << at << " cell " << c << "," << r;
        std::vector<Block> want = M.Blocks;
        std::sort(want.begin(), want.end());
        const std::vector<Block> got = GridBlocks(at);
        ASSERT_FALSE(testing::Test::HasFailure()) << at;
        ASSERT_EQ(got.size(), want.size()) << at;
        for (std::size_t k = 0; k < want.size(); ++k) ASSERT_EQ(got[k], want[k]) << at;
    }

    // The shown cell the current cell is at, as a real cell.
    std::pair<int, int> Current() const { return {M.RealOf(G->Col()), G->Row()}; }

    // From the base cell of a random shown cell: a key, then the current
    // cell is a shown cell of the grid and no covered cell; Right and Down
    // leave a block for the first line after it.
    void Keys()
    {
        const std::string at = Where();
        static const uint16_t keys[] = {gui::VK_RIGHT, gui::VK_LEFT, gui::VK_UP, gui::VK_DOWN,
                                        gui::VK_TAB,   gui::VK_TAB,  gui::VK_HOME, gui::VK_END};
        for (int k = 0; k < 3; ++k) {
            int c = M.RealOf(Pick(0, M.ShownCount() - 1)), r = Pick(1, M.Rows() - 1);
            if (const Block* b = M.BlockAt(c, r)) c = b->C, r = b->R;
            if (M.Hidden[static_cast<std::size_t>(c)]) continue;  // a block whose base column is hidden
            const int ki = static_cast<int>(Rng() % 8);
            const gui::TShiftState shift = ki == 5 ? gui::TShiftState{gui::TShiftStateItem::ssShift} : gui::TShiftState{};
            G->MoveColRow(M.ShownOf(c), r, true, false);
            const std::string what = at + " key " + std::to_string(ki) + " from " + std::to_string(c) + "," + std::to_string(r);
            try {
                gui::sim::KeyPress(keys[ki], shift, G);
            } catch (const std::exception& e) {
                ADD_FAILURE() << what << " raised " << e.what();
                return;
            }
            ASSERT_GE(G->Col(), 0) << what;
            ASSERT_LT(G->Col(), G->ColCount()) << what;
            ASSERT_GE(G->Row(), 0) << what;
            ASSERT_LT(G->Row(), G->RowCount()) << what;
            const auto [nc, nr] = Current();
            const Block* nb = M.BlockAt(nc, nr);
            ASSERT_TRUE(!nb || (nb->C == nc && nb->R == nr) || M.Hidden[static_cast<std::size_t>(nb->C)])
                << what << " stopped on the covered cell " << nc << "," << nr;
            const Block* b = M.BlockAt(c, r);
            if (ki == 0) {
                int next = b ? b->C + b->W : c + 1;
                while (next < M.Cols() && M.Hidden[static_cast<std::size_t>(next)]) ++next;
                if (next < M.Cols()) { ASSERT_EQ(nc, next) << what; }
            } else if (ki == 3) {
                const int next = b ? b->R + b->H : r + 1;
                if (next < M.Rows()) { ASSERT_EQ(nr, next) << what; }
            }
        }
    }

    void Paint()
    {
        try {
            G->GetImage();
        } catch (const std::exception& e) {
            ADD_FAILURE() << Where() << " the paint raised " << e.what();
        }
    }

    void Run(const Step& s)
    {
        Trail.push_back(Describe(s));
        try {
            OnGrid(s);
        } catch (const std::exception& e) {
            FAIL() << Where() << " raised " << e.what();
        }
        OnModel(s);
        if (std::getenv("GRID_MERGE_MODEL_TRACE")) Print();
        Compare();
        if (testing::Test::HasFatalFailure() || testing::Test::HasFailure()) return;
        Keys();
        Paint();
    }

    void Print() const
    {
        std::cout << Trail.back() << "\n";
        for (int r = 0; r < G->RowCount(); ++r) {
            std::cout << "  g" << r;
            for (int c = 0; c < G->StoreColCount(); ++c) std::cout << " " << (G->IsHiddenColumn(c) ? "(" : "") << G->GetRawCellText(c, r);
            std::cout << "\n  m" << r;
            for (int c = 0; c < M.Cols(); ++c) std::cout << " " << (M.Hidden[c] ? "(" : "") << M.Cells[r][c];
            std::cout << "\n";
        }
    }

    long RunRandom(int n)
    {
        for (int i = 0; i < n; ++i) {
            Run(Random());
            if (testing::Test::HasFailure()) return i;
        }
        return n;
    }
};

} // namespace mergemodel

using mergemodel::MergeModelFixture;

TEST_F(MergeModelFixture, RandomSequencesKeepColumnsCellsAndBlocks)
{
    const int steps = mergemodel::EnvInt("GRID_MERGE_MODEL_STEPS", 300);
    if (const char* replay = std::getenv("GRID_MERGE_MODEL_REPLAY")) {
        Start(static_cast<unsigned>(mergemodel::EnvInt("GRID_MERGE_MODEL_SEED", 1)));
        for (const mergemodel::Step& st : mergemodel::ParseSteps(replay)) {
            Run(st);
            if (HasFailure()) return;
        }
        return;
    }
    std::vector<unsigned> seeds{1, 2, 3, 4, 5, 6};
    if (const int only = mergemodel::EnvInt("GRID_MERGE_MODEL_SEED", 0)) seeds = {static_cast<unsigned>(only)};
    long clean = 0;
    for (unsigned seed : seeds) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        Start(seed);
        clean += RunRandom(steps);
        if (HasFailure()) return;
    }
    std::cout << "[ merge model ] " << clean << " random steps ran clean over " << seeds.size() << " seeds\n";
}

namespace mergemodel {

// A small grid: 6 columns, 7 rows (one fixed), texts "c,r".
struct MergeGrid {
    gui::TForm Form{nullptr};
    TExStringGrid* G = new TExStringGrid(&Form);
    MergeGrid()
    {
        Form.SetBounds(0, 0, 600, 400);
        G->SetParent(&Form);
        G->SetBounds(0, 0, 500, 300);
        G->SetOptions(G->Options() + gui::TGridOptions{gui::TGridOption::goTabs});
        G->SetColCount(6);
        G->SetRowCount(7);
        G->SetFixedCols(0);
        for (int r = 0; r < 7; ++r)
            for (int c = 0; c < 6; ++c) G->SetCells(c, r, std::to_string(c) + "," + std::to_string(r));
    }
    // The block at a cell: base column, row, width, height (1 by 1: none).
    Block At(int c, int r) const
    {
        const gui::TPoint b = G->BaseCell(c, r), span = G->CellSpan(c, r);
        return {b.X, b.Y, std::max(span.X, 0) + 1, std::max(span.Y, 0) + 1};
    }
    // The cells whose block does not hold them or whose place lies in
    // another cell's block, by store column and shown row ("" when every
    // block is whole).
    std::string Broken() const
    {
        std::ostringstream out;
        const int cols = G->StoreColCount(), rows = G->RowCount();
        std::vector<std::vector<int>> covers(static_cast<std::size_t>(rows), std::vector<int>(static_cast<std::size_t>(cols), 0));
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < cols; ++c) {
                const Block b = At(c, r);
                if (b.C != c || b.R != r) continue;
                for (int y = r; y < std::min(rows, r + b.H); ++y)
                    for (int x = c; x < std::min(cols, c + b.W); ++x) ++covers[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)];
            }
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < cols; ++c) {
                const Block b = At(c, r);
                if (!b.Holds(c, r) || At(b.C, b.R) != b || covers[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)] != 1)
                    out << c << "," << r << " names " << b << "; ";
            }
        return out.str();
    }
};

struct MergeCaseFixture : testing::Test, MergeGrid {};

TEST_F(MergeCaseFixture, ABlockIsMadeByRealColumnsAndSplitsTheBlocksItOverlaps)
{
    // Beside a hidden column the span still counts real columns: it was
    // cut to the count of shown columns.
    G->HideColumn(0);
    G->MergeCells(4, 1, 2, 2);
    EXPECT_EQ(At(5, 2), (Block{4, 1, 2, 2}));
    G->UnHideColumn(0);
    // A block made over part of an earlier one: the earlier one is split
    // (its cells pointed at a base cell that no longer covered them).
    G->MergeCells(1, 1, 3, 3);
    G->MergeCells(2, 2, 2, 2);
    EXPECT_EQ(At(1, 1), (Block{1, 1, 1, 1}));
    EXPECT_EQ(At(1, 3), (Block{1, 3, 1, 1}));
    EXPECT_EQ(At(3, 3), (Block{2, 2, 2, 2}));
    EXPECT_EQ(G->GetCellText(3, 3), "2,2");
    // Split by a cell of a block whose last columns are hidden.
    G->MergeCells(3, 5, 3, 1);
    G->HideColumns(4, 5);
    G->SplitCells(3, 5);
    EXPECT_EQ(At(5, 5), (Block{5, 5, 1, 1}));
}

// What a block becomes when rows or columns are inserted into it, removed
// from it, moved through it or cut off by a count.
TEST_F(MergeCaseFixture, BlocksFollowTheRowsAndColumnsAroundThem)
{
    struct Case {
        const char* Name;
        std::function<void(TExStringGrid&)> Change;
        Block Want;  // the block at the base cell's new place (1 by 1: split)
        gui::TPoint WantAt;
    };
    const Case cases[] = {
        {"a row inserted inside widens it", [](TExStringGrid& g) { g.InsertRows(3, 1); }, {1, 2, 2, 4}, {1, 2}},
        {"a row inserted above moves it", [](TExStringGrid& g) { g.InsertRows(2, 2); }, {1, 4, 2, 3}, {1, 4}},
        {"a row removed inside narrows it", [](TExStringGrid& g) { g.RemoveRows(3, 1); }, {1, 2, 2, 2}, {1, 2}},
        {"its first row removed: the next row is its base", [](TExStringGrid& g) { g.RemoveRows(2, 1); }, {1, 2, 2, 2}, {1, 2}},
        {"a column inserted inside widens it", [](TExStringGrid& g) { g.InsertCols(2, 2); }, {1, 2, 4, 3}, {1, 2}},
        {"a column removed inside narrows it", [](TExStringGrid& g) { g.RemoveCols(2, 1); }, {1, 2, 1, 3}, {1, 2}},
        {"a row moved out of it splits it", [](TExStringGrid& g) { g.MoveRow(3, 6); }, {1, 2, 1, 1}, {1, 2}},
        {"a row moved past it moves it", [](TExStringGrid& g) { g.MoveRow(6, 1); }, {1, 3, 2, 3}, {1, 3}},
        {"two rows swapped through it split it", [](TExStringGrid& g) { g.SwapRows(2, 5); }, {1, 5, 1, 1}, {1, 5}},
        {"its columns swapped split it", [](TExStringGrid& g) { g.SwapColumns(1, 2); }, {2, 2, 1, 1}, {2, 2}},
        {"a column moved over it moves it", [](TExStringGrid& g) { g.MoveColumn(0, 5); }, {0, 2, 2, 3}, {0, 2}},
        {"a count cutting it narrows it", [](TExStringGrid& g) { g.SetRowCount(3); }, {1, 2, 2, 1}, {1, 2}},
        {"a column count cutting it narrows it", [](TExStringGrid& g) { g.SetColCount(2); }, {1, 2, 1, 3}, {1, 2}},
        // The removals and insertions of a set of rows keep it as RemoveRows
        // and InsertRows do.
        {"a duplicate row removed inside narrows it",
         [](TExStringGrid& g) {
             g.SetCells(5, 3, "5,2");
             g.RemoveDuplicates(5, true);
         },
         {1, 2, 2, 2}, {1, 2}},
        {"a checked row removed inside narrows it",
         [](TExStringGrid& g) {
             g.AddCheckBoxColumn(0);
             g.SetCheckBoxState(0, 3, true);
             g.SetCheckBoxState(0, 6, true);
             g.RemoveCheckedRows(0, true);
         },
         {1, 2, 2, 2}, {1, 2}},
        {"a child row inserted inside widens it", [](TExStringGrid& g) { g.InsertChildRow(3, 0); }, {1, 2, 2, 4}, {1, 2}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.Name);
        MergeGrid f;
        f.G->MergeCells(1, 2, 2, 3);  // columns 1..2, rows 2..4
        k.Change(*f.G);
        EXPECT_EQ(f.At(k.WantAt.X, k.WantAt.Y), k.Want);
        // Every cell of the block points at its base cell; the paint and a
        // key from the base cell go through.
        const Block b = f.At(k.WantAt.X, k.WantAt.Y);
        for (int r = b.R; r < b.R + b.H; ++r)
            for (int c = b.C; c < b.C + b.W; ++c) EXPECT_EQ(f.At(c, r), b) << c << "," << r;
        EXPECT_NO_THROW(f.G->GetImage());
    }
}

// Columns and rows a smaller count cut come back empty, also through an
// insertion that appends them and after removals lowered the row count.
TEST_F(MergeCaseFixture, CutColumnsComeBackEmptyThroughAnInsertion)
{
    G->SetColCount(4);
    G->InsertCols(4, 1);
    for (int r = 0; r < 7; ++r) EXPECT_EQ(G->GetRawCellText(4, r), "") << r;
    G->SetColCount(3);
    G->RemoveRows(2, 3);
    G->SetColCount(6);
    G->SetRowCount(7);
    for (int r = 0; r < 7; ++r)
        for (int c = 3; c < 6; ++c) EXPECT_EQ(G->GetRawCellText(c, r), "") << c << "," << r;
}

// Tab and Shift+Tab never stop on a covered cell of a block whose base
// cell is in the row above.
TEST_F(MergeCaseFixture, TabStepsOverTheCoveredCellsOfATallBlock)
{
    Form.Show();
    G->SetFocus();
    G->MergeCells(2, 1, 1, 3);  // column 2, rows 1..3
    G->MoveColRow(1, 2, true, false);
    gui::sim::KeyPress(gui::VK_TAB, {}, G);
    EXPECT_EQ(G->Col(), 3);
    EXPECT_EQ(G->Row(), 2);
    gui::sim::KeyPress(gui::VK_TAB, gui::TShiftState{gui::TShiftStateItem::ssShift}, G);
    EXPECT_EQ(G->Col(), 1);
    EXPECT_EQ(G->Row(), 2);
}

} // namespace mergemodel

namespace mergemodel {

// The CPU seconds of n AddRow calls on a 10-column grid with one coloured
// cell and one block: the blocks are kept through each insertion.
double AddRowSeconds(int n)
{
    gui::TForm form{nullptr};
    auto* g = new TExStringGrid(&form);
    g->SetColCount(10);
    g->SetRowCount(4);
    g->SetCellColor(1, 0, 0x0000FF);
    g->MergeCells(2, 1, 3, 2);
    const double s = tectest::CpuSeconds([&] {
        for (int k = 0; k < n; ++k) g->AddRow();
    });
    EXPECT_EQ(g->CellSpan(2, 1), gui::TPoint(2, 1));
    EXPECT_EQ(g->BaseCell(4, 2), gui::TPoint(2, 1));
    delete g;
    return s;
}

// An insertion reads only the blocks it reaches, not every cell of the grid:
// ten times the rows take about ten times the time (every cell read on
// each insertion made it a hundred times).
TEST_F(MergeCaseFixture, AddingRowsBesideABlockGrowsLinearly)
{
    AddRowSeconds(500);  // warm-up
    EXPECT_TRUE(tectest::GrowthUnder(AddRowSeconds, 2000, 30)) << "AddRow x2,000 against x20,000";
}

} // namespace mergemodel

namespace mergemodel {

// With the floating footer on the last row, a count change moves the
// footer row to the new end: a block on it goes along, and a data block the
// cut reaches ends above the footer row (it spanned over it, and the
// footer's block was left behind).
TEST_F(MergeCaseFixture, TheFooterRowsBlockMovesWithItsRowOnACountChange)
{
    G->FloatingFooter()->SetVisible(true);
    G->MergeCells(0, 6, 3, 1);  // the footer row, columns 0..2
    G->MergeCells(4, 3, 1, 3);  // column 4, rows 3..5
    G->SetRowCount(5);
    EXPECT_EQ(At(2, 4), (Block{0, 4, 3, 1}));
    EXPECT_EQ(G->GetCellText(1, 4), "0,6");
    EXPECT_EQ(At(4, 3), (Block{4, 3, 1, 1}));
    EXPECT_EQ(At(4, 4), (Block{4, 4, 1, 1}));
    EXPECT_EQ(G->GetCellText(4, 4), "4,6");
    G->SetRowCount(9);
    EXPECT_EQ(At(2, 8), (Block{0, 8, 3, 1}));
    EXPECT_EQ(G->GetCellText(2, 8), "0,6");
    for (int r = 0; r < 8; ++r)
        for (int c = 0; c < 6; ++c) EXPECT_EQ(At(c, r), (Block{c, r, 1, 1})) << c << "," << r;
    EXPECT_NO_THROW(G->GetImage());
}

} // namespace mergemodel

namespace mergemodel {

// A row hidden inside a block leaves the block its shown rows (its covered
// cells named the row above the block's base); shown again, the row is
// inside the block again.
TEST_F(MergeCaseFixture, ARowHiddenInsideABlockNarrowsItAndComesBackInside)
{
    for (bool all : {false, true}) {
        SCOPED_TRACE(all ? "UnHideRowsAll" : "UnHideRow");
        MergeGrid f;
        f.G->MergeCells(1, 2, 2, 4);  // columns 1..2, rows 2..5
        f.G->HideRow(3);
        EXPECT_EQ(f.At(1, 2), (Block{1, 2, 2, 3}));
        for (int r = 2; r <= 4; ++r) EXPECT_EQ(f.At(2, r), (Block{1, 2, 2, 3})) << r;
        EXPECT_EQ(f.At(1, 5), (Block{1, 5, 1, 1}));
        EXPECT_NO_THROW(f.G->GetImage());
        if (all) f.G->UnHideRowsAll();
        else f.G->UnHideRow(3);
        EXPECT_EQ(f.At(2, 5), (Block{1, 2, 2, 4}));
        EXPECT_EQ(f.G->GetCellText(2, 5), "1,2");
        EXPECT_EQ(f.G->GetRawCellText(1, 3), "1,3");
        EXPECT_EQ(f.At(1, 6), (Block{1, 6, 1, 1}));
    }
}

} // namespace mergemodel

namespace mergemodel {

// A node contracted inside a block: the block keeps its shown rows, and
// widens over the node's rows again when it is expanded.
TEST_F(MergeCaseFixture, ANodeContractedInsideABlockNarrowsItAndComesBackInside)
{
    G->AddNode(2, 3);           // rows 2..4
    G->MergeCells(3, 1, 1, 6);  // column 3, rows 1..6
    G->ContractNode(2);
    ASSERT_EQ(G->RowCount(), 5);
    for (int r = 1; r <= 4; ++r) EXPECT_EQ(At(3, r), (Block{3, 1, 1, 4})) << r;
    EXPECT_NO_THROW(G->GetImage());
    G->ExpandNode(2);
    ASSERT_EQ(G->RowCount(), 7);
    for (int r = 1; r <= 6; ++r) EXPECT_EQ(At(3, r), (Block{3, 1, 1, 6})) << r;
    EXPECT_EQ(G->GetRawCellText(3, 4), "3,4");
}

} // namespace mergemodel

namespace mergemodel {

// Rows a filter hides inside a block: the block keeps its shown rows, and
// widens over them again when the filter is taken off.
TEST_F(MergeCaseFixture, RowsFilteredOutInsideABlockComeBackInside)
{
    for (int r = 1; r < 7; ++r) G->SetCells(5, r, r == 3 || r == 4 ? "gone" : "keep");
    G->MergeCells(3, 1, 1, 6);  // column 3, rows 1..6
    TFilterData* f = G->Filter()->Add();
    f->SetColumn(5);
    f->SetCondition("keep");
    G->SetFilterActive(true);
    ASSERT_EQ(G->RowCount(), 5);
    for (int r = 1; r <= 4; ++r) EXPECT_EQ(At(3, r), (Block{3, 1, 1, 4})) << r;
    EXPECT_NO_THROW(G->GetImage());
    G->SetFilterActive(false);
    ASSERT_EQ(G->RowCount(), 7);
    for (int r = 1; r <= 6; ++r) EXPECT_EQ(At(3, r), (Block{3, 1, 1, 6})) << r;
    EXPECT_EQ(G->GetRawCellText(3, 4), "3,4");
}

} // namespace mergemodel

namespace mergemodel {

// A count of 0 leaves the one row or column a grid keeps as it was: its
// cells and its block (it was emptied and its block split).
TEST_F(MergeCaseFixture, ACountOfZeroKeepsTheFirstLinesBlock)
{
    G->MergeCells(1, 0, 3, 1);  // row 0, columns 1..3
    G->SetRowCount(0);
    ASSERT_EQ(G->RowCount(), 1);
    EXPECT_EQ(At(3, 0), (Block{1, 0, 3, 1}));
    EXPECT_EQ(G->GetCellText(3, 0), "1,0");
    MergeGrid f;
    f.G->MergeCells(0, 1, 1, 3);  // column 0, rows 1..3
    f.G->SetColCount(0);
    ASSERT_EQ(f.G->ColCount(), 1);
    EXPECT_EQ(f.At(0, 3), (Block{0, 1, 1, 3}));
    EXPECT_EQ(f.G->GetRawCellText(0, 2), "0,2");
    EXPECT_NO_THROW(f.G->GetImage());
}

} // namespace mergemodel

namespace mergemodel {

// SplitRowCells splits a row's blocks up to its last real column, also
// beside a hidden column (the last block stayed merged).
TEST_F(MergeCaseFixture, SplitRowCellsBesideAHiddenColumn)
{
    G->HideColumn(0);
    G->MergeCells(4, 2, 2, 1);  // real columns 4..5
    G->MergeCells(1, 2, 2, 1);  // real columns 1..2
    G->SplitRowCells(2);
    for (int c = 0; c < 6; ++c) EXPECT_EQ(At(c, 2), (Block{c, 2, 1, 1})) << c;
}

} // namespace mergemodel

namespace mergemodel {

// MergeRowCells compares shown neighbours and merges up to the last real
// column; a block between two shown columns covers the hidden ones there.
TEST_F(MergeCaseFixture, MergeRowCellsBesideAndOverHiddenColumns)
{
    struct Case {
        const char* Name;
        int Hidden;
        const char* Texts;  // row 2, by real column
        std::vector<Block> Want;
    };
    const Case cases[] = {
        {"the first column hidden", 0, "yxxxxx", {{1, 2, 5, 1}}},
        {"a column hidden inside", 3, "yxxzxx", {{1, 2, 5, 1}}},
        {"the last column hidden", 5, "xxxxxy", {{0, 2, 5, 1}}},
        {"hidden between two runs", 2, "xxxzzz", {{0, 2, 2, 1}, {3, 2, 3, 1}}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.Name);
        G->UnHideColumnsAll();
        G->SplitRowCells(2);
        for (int c = 0; c < 6; ++c) G->SetCells(c, 2, std::string(1, k.Texts[c]));
        G->HideColumn(k.Hidden);
        G->MergeRowCells(2, true);
        for (const Block& b : k.Want)
            for (int c = b.C; c < b.C + b.W; ++c) EXPECT_EQ(At(c, 2), b) << c;
    }
}

} // namespace mergemodel

namespace mergemodel {

// Clearing a block's base column, but not all of it: its other cells stay
// cells of their own, none naming the base whose properties went.
TEST_F(MergeCaseFixture, ClearingABlocksBaseLeavesNoCellNamingIt)
{
    const std::pair<const char*, std::function<void(TExStringGrid&)>> clears[] = {
        {"ClearCols", [](TExStringGrid& g) { g.ClearCols(1, 1); }},
        {"ClearNormalCols", [](TExStringGrid& g) { g.ClearNormalCols(1, 1); }},
        {"ClearRect", [](TExStringGrid& g) { g.ClearRect(1, 2, 1, 3); }},
    };
    for (const auto& [name, clear] : clears) {
        SCOPED_TRACE(name);
        G->SplitAllCells();
        G->MergeCells(1, 2, 3, 2);  // columns 1..3, rows 2..3
        clear(*G);
        for (int r = 2; r <= 3; ++r)
            for (int c = 1; c <= 3; ++c) EXPECT_EQ(At(c, r), (Block{c, r, 1, 1})) << c << "," << r;
    }
}

} // namespace mergemodel

namespace mergemodel {

// A count cut takes the hidden rows past the last shown row it keeps, with
// their cells, as it takes the shown rows there; hidden rows before that
// stay hidden and come back in their place.  Showing them never raises and
// the calls after it go through.
TEST_F(MergeCaseFixture, ACountCutTakesTheHiddenRowsPastItAsTheShownOnes)
{
    struct Case {
        const char* Name;
        int Hidden;            // the real row hidden
        std::vector<int> Cuts; // SetRowCount by so many rows, in turn
        std::vector<std::string> Want;  // column 0 after UnHideRowsAll
    };
    const Case cases[] = {
        {"a hidden row past the cut goes", 4, {3}, {"0,0", "0,1", "0,2"}},
        {"cut row by row past it", 4, {1, 1, 1}, {"0,0", "0,1", "0,2"}},
        {"the hidden row right after the last kept row goes", 3, {3}, {"0,0", "0,1", "0,2"}},
        {"a hidden row before the cut stays", 2, {3}, {"0,0", "0,1", "0,2", "0,3"}},
        {"a hidden last row goes with the row above it", 6, {1}, {"0,0", "0,1", "0,2", "0,3", "0,4"}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.Name);
        MergeGrid f;
        f.G->MergeCells(1, 1, 1, 6);  // column 1, rows 1..6
        f.G->HideRow(k.Hidden);
        for (int cut : k.Cuts) f.G->SetRowCount(f.G->RowCount() - cut);
        ASSERT_NO_THROW(f.G->UnHideRowsAll());
        EXPECT_EQ(f.G->NumHiddenRows(), 0);
        std::vector<std::string> col0;
        for (int r = 0; r < f.G->RowCount(); ++r) col0.push_back(f.G->GetRawCellText(0, r));
        EXPECT_EQ(col0, k.Want);
        // Rows that come back through a larger count are empty.
        f.G->SetRowCount(7);
        for (int r = static_cast<int>(k.Want.size()); r < 7; ++r) EXPECT_EQ(f.G->GetRawCellText(0, r), "") << r;
        EXPECT_NO_THROW({
            f.G->InsertRows(1, 1);
            f.G->RemoveRows(1, 1);
            f.G->HideRow(2);
            f.G->UnHideRowsAll();
            f.G->GetImage();
        });
        EXPECT_EQ(f.G->RowCount(), 7);
    }
    // A contracted node's rows past the cut go with it.
    G->AddNode(3, 3);  // rows 3..5
    G->ContractNode(3);
    G->SetRowCount(3);
    EXPECT_NO_THROW(G->ExpandAll());
    EXPECT_EQ(G->NumHiddenRows(), 0);
    EXPECT_EQ(G->RowCount(), 3);
}

} // namespace mergemodel

namespace mergemodel {

// Beside a hidden column the moves name shown columns and the store moves
// the real ones: every block stays whole or is split, and a block whose
// columns stay side by side moves with them.
TEST_F(MergeCaseFixture, ColumnMovesBesideAHiddenColumnKeepTheBlocks)
{
    for (int from = 0; from < 5; ++from)
        for (int to = 0; to < 5; ++to) {
            SCOPED_TRACE(testing::Message() << "MoveColumn(" << from << "," << to << ")");
            MergeGrid f;
            f.G->HideColumn(1);
            f.G->MergeCells(3, 2, 2, 1);  // columns 3..4
            f.G->MergeCells(5, 1, 1, 3);  // column 5, rows 1..3
            f.G->MoveColumn(from, to);
            EXPECT_EQ(f.Broken(), "");
            EXPECT_NO_THROW(f.G->GetImage());
        }
    // Moved past the block and put back through the recorded order.
    MergeGrid f;
    f.G->SetColumnOrder();
    f.G->HideColumn(1);
    f.G->MergeCells(3, 2, 2, 1);
    f.G->MoveColumn(0, 4);
    EXPECT_EQ(f.At(3, 2), (Block{2, 2, 2, 1}));
    f.G->ResetColumnOrder();
    EXPECT_EQ(f.Broken(), "");
    EXPECT_EQ(f.At(4, 2), (Block{3, 2, 2, 1}));
    EXPECT_EQ(f.G->GetCellText(4, 2), "3,2");
}

} // namespace mergemodel

namespace mergemodel {

// Rows hidden by the selection leave a block its shown rows, as HideRow
// does, and shown again they are inside it again; text typed into the
// narrowed block is the block's text afterwards.
TEST_F(MergeCaseFixture, RowsHiddenByTheSelectionNarrowABlockAndComeBackInside)
{
    struct Case {
        const char* Name;
        bool Selected;  // HideSelectedRows, else HideUnSelectedRows
        int Top, Bottom;
        Block Narrowed;  // the block at the shown row 2's cell (column 1)
        gui::TPoint Typed;  // a shown cell of the narrowed block
        Block Back;         // the block at cell (2,5) once every row is shown
        gui::TPoint Kept;   // the cell whose own text holds what was typed
    };
    // Shown again, the block is whole in both cases; what was typed stays in
    // the first cell of the part that was shown.
    const Case cases[] = {
        {"a selected row inside", true, 3, 3, {1, 2, 2, 3}, {2, 3}, {1, 2, 2, 4}, {1, 2}},
        {"the rows outside a selection in the block", false, 4, 6, {1, 1, 2, 2}, {2, 2}, {1, 2, 2, 4}, {1, 4}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.Name);
        MergeGrid f;
        f.G->MergeCells(1, 2, 2, 4);  // columns 1..2, rows 2..5
        gui::TGridRect sel;
        sel.Left = 0;
        sel.Right = 5;
        sel.Top = k.Top;
        sel.Bottom = k.Bottom;
        f.G->SetSelection(sel);
        if (k.Selected) f.G->HideSelectedRows();
        else f.G->HideUnSelectedRows();
        EXPECT_EQ(f.Broken(), "");
        EXPECT_EQ(f.At(k.Typed.X, k.Typed.Y), k.Narrowed);
        f.G->SetCellText(k.Typed.X, k.Typed.Y, "W");
        f.G->UnHideRowsAll();
        EXPECT_EQ(f.Broken(), "");
        EXPECT_EQ(f.At(2, 5), k.Back);
        EXPECT_EQ(f.G->GetRawCellText(k.Kept.X, k.Kept.Y), "W");
    }
}

} // namespace mergemodel

namespace mergemodel {

// A block on a hidden row follows the column calls as a shown row's block
// does; shown again it is whole, its base cell's text its text.
TEST_F(MergeCaseFixture, ABlockOnAHiddenRowFollowsTheColumnCalls)
{
    struct Case {
        const char* Name;
        std::function<void(TExStringGrid&)> Change;
        Block Want;  // the block at cell (WantAt, 3)
        int WantAt;
        const char* Text;
    };
    const Case cases[] = {
        {"a column inserted inside widens it", [](TExStringGrid& g) { g.InsertCols(2, 1); }, {1, 3, 4, 1}, 4, "1,3"},
        {"a column removed inside narrows it", [](TExStringGrid& g) { g.RemoveCols(2, 1); }, {1, 3, 2, 1}, 2, "1,3"},
        {"a column moved past it moves it", [](TExStringGrid& g) { g.MoveColumn(4, 0); }, {2, 3, 3, 1}, 4, "1,3"},
        {"a column moved out of it splits it", [](TExStringGrid& g) { g.MoveColumn(2, 0); }, {3, 3, 1, 1}, 3, "3,3"},
        {"its columns swapped split it", [](TExStringGrid& g) { g.SwapColumns(1, 5); }, {3, 3, 1, 1}, 3, "3,3"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.Name);
        MergeGrid f;
        f.G->MergeCells(1, 3, 3, 1);  // columns 1..3 of row 3
        f.G->MergeCells(4, 4, 2, 2);  // a shown block beside it
        f.G->HideRow(3);
        k.Change(*f.G);
        EXPECT_EQ(f.Broken(), "");
        f.G->UnHideRowsAll();
        EXPECT_EQ(f.Broken(), "");
        EXPECT_EQ(f.At(k.WantAt, 3), k.Want);
        EXPECT_EQ(f.G->GetCellText(k.WantAt, 3), k.Text);
        EXPECT_NO_THROW(f.G->GetImage());
    }
}

} // namespace mergemodel

namespace mergemodel {

// Sorting moves whole rows: a block whose rows stay side by side in order
// moves with them; one whose rows are taken apart is split, every cell
// keeping its own text.  A single-column sort moves one column's cells: a
// block holding that column is split unless its rows all stayed.
TEST_F(MergeCaseFixture, SortsKeepABlockWhoseRowsStayTogetherAndSplitTheOthers)
{
    // Column 0's keys: ascending, rows 5, 6, 2, 3, 4, 1.
    const char* const keys[] = {"", "c", "b1", "b2", "b3", "a1", "a2"};
    auto byColumn0 = [](TExStringGrid& g) {
        g.SortSettings()->SetColumn(0);
        g.QSort();
    };
    struct Case {
        const char* Name;
        Block Merged;
        std::function<void(TExStringGrid&)> Sort;
        gui::TPoint WantAt;
        Block Want;
        const char* Text;  // the text shown there
    };
    const Case cases[] = {
        {"QSort, rows kept together", {2, 2, 2, 3}, byColumn0, {3, 5}, {2, 3, 2, 3}, "2,2"},
        {"QSort, rows taken apart", {2, 1, 1, 2}, byColumn0, {2, 6}, {2, 6, 1, 1}, "2,1"},
        {"QSortIndexed",
         {2, 2, 1, 3},
         [](TExStringGrid& g) {
             g.SortIndexes()->Add(0);
             g.QSortIndexed();
         },
         {2, 4},
         {2, 3, 1, 3},
         "2,2"},
        {"SortByColumn", {1, 4, 1, 2}, [](TExStringGrid& g) { g.SortByColumn(0); }, {1, 5}, {1, 5, 1, 1}, "1,4"},
        {"QSort then QUnSort",
         {2, 2, 1, 3},
         [&](TExStringGrid& g) {
             byColumn0(g);
             g.QUnSort();
         },
         {2, 4},
         {2, 2, 1, 3},
         "2,2"},
        {"single column, a block holding it", {0, 2, 2, 1},
         [&](TExStringGrid& g) {
             g.SortSettings()->SetSingleColumn(true);
             byColumn0(g);
         },
         {1, 2}, {1, 2, 1, 1}, "1,2"},
        {"single column, a block beside it", {1, 2, 2, 3},
         [&](TExStringGrid& g) {
             g.SortSettings()->SetSingleColumn(true);
             byColumn0(g);
         },
         {2, 4}, {1, 2, 2, 3}, "1,2"},
        {"SortLine, a block's row exchanged", {2, 2, 1, 2}, [](TExStringGrid& g) { EXPECT_TRUE(g.SortLine(0, 1, 2)); },
         {2, 1}, {2, 1, 1, 1}, "2,2"},
        {"SortLine beside a block", {2, 3, 1, 2}, [](TExStringGrid& g) { EXPECT_TRUE(g.SortLine(0, 1, 2)); },
         {2, 4}, {2, 3, 1, 2}, "2,3"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.Name);
        MergeGrid f;
        for (int r = 1; r < 7; ++r) f.G->SetCells(0, r, keys[r]);
        f.G->MergeCells(k.Merged.C, k.Merged.R, k.Merged.W, k.Merged.H);
        k.Sort(*f.G);
        EXPECT_EQ(f.Broken(), "");
        EXPECT_EQ(f.At(k.WantAt.X, k.WantAt.Y), k.Want);
        EXPECT_EQ(f.G->GetCellText(k.WantAt.X, k.WantAt.Y), k.Text);
        EXPECT_NO_THROW(f.G->GetImage());
    }
    // A larger grid: many blocks, random keys.
    MergeGrid f;
    f.G->SetRowCount(400);
    std::mt19937 rng(7);
    for (int r = 1; r < 400; ++r) f.G->SetCells(0, r, std::to_string(rng() % 50));
    for (int r = 3; r + 2 < 400; r += 9) f.G->MergeCells(3, r, 1 + r % 2, 2 + r % 3);
    f.G->SortSettings()->SetColumn(0);
    f.G->QSort();
    EXPECT_EQ(f.Broken(), "");
}

// Grouping sorts and puts header rows between the groups: a block whose
// rows are one group's stays whole (its header goes above it); one whose
// rows fall in several groups is split, every cell with its own text, and
// no header row lands inside a block.  UnGroup leaves the same.
TEST_F(MergeCaseFixture, GroupingKeepsABlockOfOneGroupAndSplitsTheOthers)
{
    for (bool oneGroup : {false, true}) {
        SCOPED_TRACE(oneGroup ? "the block's rows one group" : "every row a group");
        MergeGrid f;
        // Rows 1..3 one group, unsorted (an unstable sort may exchange
        // equal rows).
        if (oneGroup) {
            f.G->SortSettings()->SetAutoSortForGrouping(false);
            for (int r = 1; r < 7; ++r) f.G->SetCells(1, r, r <= 3 ? "A" : "B");
        }
        f.G->MergeCells(2, 1, 3, 3);  // columns 2..4, rows 1..3
        f.G->Group(1);
        EXPECT_EQ(f.Broken(), "");
        f.G->UnGroup();
        EXPECT_EQ(f.Broken(), "");
        EXPECT_EQ(f.At(3, 2), oneGroup ? (Block{2, 1, 3, 3}) : (Block{3, 2, 1, 1}));
        EXPECT_EQ(f.G->GetCellText(2, 1), "2,1");
        EXPECT_EQ(f.G->GetCellText(3, 2), oneGroup ? "2,1" : "3,2");
    }
}

} // namespace mergemodel

namespace mergemodel {

// The map of a sort's new order, one run per row with their new places in
// random order, built and read (a run put in place by an insertion each
// made it quadratic: 0.7 s at 100,000 rows).
void MapAShuffledOrder(std::size_t n)
{
    std::vector<int> order(n);
    for (std::size_t i = 0; i < n; ++i) order[i] = static_cast<int>(i);
    std::shuffle(order.begin(), order.end(), std::mt19937(7));
    const TLineMap map = TMergeKeep::OrderMap(static_cast<int>(n), order);
    int start = order[0], length = 1;  // the row now first
    ASSERT_TRUE(map.Remap(start, length));
    EXPECT_EQ(start, 0);
}

TEST(LineMapGrowth, TheMapOfAShuffledOrderGrowsNearlyLinearly)
{
    MapAShuffledOrder(2000);  // warm-up
    EXPECT_TRUE(tectest::GrowthPerCallUnder(10000, MapAShuffledOrder, 40)) << "10,000 rows against 100,000";
}

} // namespace mergemodel
