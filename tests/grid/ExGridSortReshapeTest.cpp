// Handlers that reshape the rows while a sort runs: at their k-th call
// (k = 1 up to the last call the sort makes) they remove, insert or hide a
// data row.  Whatever the sort entry point and the handler, the fixed row
// and the footer row stay where they are, every record is there once and
// whole, a grouping that stands has each value in one group, and the grid
// sorts normally afterwards.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "grid/ExGrid.h"
#include "platform/gui/Forms.h"

using namespace grid;

namespace ExGridSortReshapeTest {

constexpr int cData = 12;  // data rows 1..12; row 0 fixed, row 13 the footer

// A grid of keyed records: column 1 the key, column 2 "v" + key (travels
// with it), column 3 a group value, column 4 a number.
struct TSortGrid {
    gui::TForm Form{nullptr};
    TExStringGrid* G = new TExStringGrid(&Form);
    std::vector<std::string> Keys;
    TSortGrid()
    {
        Form.SetBounds(0, 0, 600, 400);
        G->SetParent(&Form);
        G->SetBounds(0, 0, 500, 300);
        G->SetColCount(5);
        G->SetRowCount(cData + 2);
        G->SetCells(0, 0, "h0");
        G->SetCells(1, 0, "H");
        for (int r = 1; r <= cData; ++r) {
            const std::string key = "k" + std::to_string((r * 7) % cData + 100);
            G->SetCells(1, r, key);
            G->SetCells(2, r, "v" + key);
            G->SetCells(3, r, r % 4 ? "a" : "b");
            G->SetCells(4, r, std::to_string((r * 5) % 7));
            Keys.push_back(key);
        }
        G->SetFixedFooters(1);
        G->SetCells(0, cData + 1, "f0");
        G->SetCells(1, cData + 1, "F");
        G->SetCells(3, cData + 1, "foot3");
    }
    // The fixed row first, the footer last, each record once and whole
    // (but the one removed); a row a handler inserted is blank.
    void ExpectInPlace(const std::string& removed) const
    {
        G->UnGroup();
        G->UnHideRowsAll();
        ASSERT_GE(G->RowCount(), 2);
        EXPECT_EQ(G->Cells(1, 0), "H") << "the fixed row moved";
        EXPECT_EQ(G->Cells(1, G->RowCount() - 1), "F") << "the footer row moved";
        EXPECT_EQ(G->Cells(0, 0), "h0");
        EXPECT_EQ(G->Cells(0, G->RowCount() - 1), "f0");
        std::vector<std::string> seen;
        for (int r = 1; r < G->RowCount() - 1; ++r) {
            const std::string key = G->Cells(1, r);
            if (key.empty()) continue;
            EXPECT_EQ(G->Cells(2, r), "v" + key) << "row " << r << " torn";
            seen.push_back(key);
        }
        std::vector<std::string> want;
        for (const std::string& k : Keys)
            if (k != removed) want.push_back(k);
        std::sort(seen.begin(), seen.end());
        std::sort(want.begin(), want.end());
        EXPECT_EQ(seen, want);
    }
};

// Column 0 a fixed column that stays where it is, its cells with properties
// (a removed row's go with it).
void KeepColumn0(TExStringGrid& g)
{
    g.SetFixedCols(1);
    g.SortSettings()->SetNormalCellsOnly(true);
    for (int r = 0; r < g.RowCount(); ++r) g.SetCellColor(0, r, static_cast<TColor>(0x102030 + r));
}

// The sort entry points, each on a fresh grid.
struct TEntry {
    const char* Name;
    std::function<void(TExStringGrid&)> Prepare;  // before the handler is set
    std::function<void(TExStringGrid&)> Sort;
};

const std::vector<TEntry>& Entries()
{
    static const std::vector<TEntry> entries = {
        {"by column", {}, [](TExStringGrid& g) { g.SortByColumn(3); }},
        {"descending", {}, [](TExStringGrid& g) { g.Sort(4, TSortDirection::sdDescending); }},
        {"by column, full", [](TExStringGrid& g) { g.SortSettings()->SetFull(true); },
         [](TExStringGrid& g) { g.SortByColumn(3); }},
        {"multi-column",
         [](TExStringGrid& g) {
             g.SortIndexes()->Clear();
             g.SortIndexes()->AddIndex(3, true);
             g.SortIndexes()->AddIndex(4, false);
         },
         [](TExStringGrid& g) { g.QSortIndexed(); }},
        {"range past the grid", {}, [](TExStringGrid& g) { g.QuickSort(3, 0, g.RowCount() + 5); }},
        {"indexed range past the grid",
         [](TExStringGrid& g) {
             g.SortIndexes()->Clear();
             g.SortIndexes()->AddIndex(4, true);
         },
         [](TExStringGrid& g) { g.QuickSortIndexed(0, g.RowCount() + 5); }},
        {"group", {}, [](TExStringGrid& g) { g.Group(3); }},
        {"within groups", [](TExStringGrid& g) { g.Group(3); }, [](TExStringGrid& g) { g.SortByColumn(3); }},
        {"line", {}, [](TExStringGrid& g) { g.SortLine(4, 2, cData); }},
        {"by column, column 0 kept", KeepColumn0, [](TExStringGrid& g) { g.SortByColumn(3); }},
    };
    return entries;
}

// What the handler does at its k-th call; returns the key removed.
enum class TReshape { Remove, Insert, Hide };

std::string Reshape(TExStringGrid& g, TReshape how)
{
    switch (how) {
    case TReshape::Remove: {
        const std::string key = g.Cells(1, 2);
        g.RemoveRows(2, 1);
        return key;
    }
    case TReshape::Insert: g.InsertRows(2, 1); break;
    case TReshape::Hide: g.HideRow(2); break;
    }
    return {};
}

// Which handler reshapes; each is set to answer as the sort needs.
using THook = std::function<void()>;
struct THandler {
    const char* Name;
    std::function<void(TExStringGrid&, const THook&)> Set;
};

const std::vector<THandler>& Handlers()
{
    static const std::vector<THandler> handlers = {
        {"display text",
         [](TExStringGrid& g, const THook& hook) {
             g.OnGetDisplText = [hook](rtl::TObject*, int, int, std::string&) { hook(); };
         }},
        {"custom compare",
         [](TExStringGrid& g, const THook& hook) {
             g.OnGetFormat = [](rtl::TObject*, int, TSortStyle& style, std::string&, std::string&) {
                 style = TSortStyle::ssCustom;
             };
             g.OnCustomCompare = [hook](rtl::TObject*, const std::string& a, const std::string& b, int& r) {
                 hook();
                 r = a < b ? -1 : (a == b ? 0 : 1);
             };
         }},
        {"format",
         [](TExStringGrid& g, const THook& hook) {
             g.OnGetFormat = [hook](rtl::TObject*, int, TSortStyle&, std::string&, std::string&) { hook(); };
         }},
        {"cells changed",
         [](TExStringGrid& g, const THook& hook) {
             g.OnCellsChanged = [hook](rtl::TObject*, const gui::TRect&) { hook(); };
         }},
    };
    return handlers;
}

void Unhook(TExStringGrid& g)
{
    g.OnGetDisplText = nullptr;
    g.OnGetFormat = nullptr;
    g.OnCustomCompare = nullptr;
    g.OnCellsChanged = nullptr;
}

// One run: the handler reshapes at its k-th call (0: never); the number of
// calls the sort made.
int RunOnce(const TEntry& entry, const THandler& handler, TReshape how, int k)
{
    TSortGrid grid;
    TExStringGrid& g = *grid.G;
    if (entry.Prepare) entry.Prepare(g);
    int calls = 0;
    bool inside = false;
    std::string removed;
    handler.Set(g, [&] {
        if (++calls != k || inside) return;
        inside = true;
        removed = Reshape(g, how);
        inside = false;
    });
    try {
        entry.Sort(g);
    } catch (const ZEziDoroZezuz&) {
        // A reshaped grid may refuse the sort's next step; the rows still hold.
    }
    Unhook(g);
    // A grouping that stands has each value in one group: none made over
    // rows a stopped sort left half sorted.
    std::vector<std::string> headers;
    for (int r = 0; r < g.RowCount(); ++r)
        if (g.IsNode(r)) headers.push_back(g.Cells(1, r));
    std::sort(headers.begin(), headers.end());
    EXPECT_EQ(std::adjacent_find(headers.begin(), headers.end()), headers.end()) << "a value in two groups";
    grid.ExpectInPlace(removed);
    // And the grid sorts as before.
    g.Sort(1, TSortDirection::sdAscending);
    for (int r = 2; r < g.RowCount() - 1; ++r)
        if (!g.Cells(1, r - 1).empty()) {
            EXPECT_LE(g.Cells(1, r - 1), g.Cells(1, r)) << "row " << r;
        }
    EXPECT_EQ(g.Cells(1, g.RowCount() - 1), "F");
    return calls;
}

TEST(ExGridSortReshape, NoSortMovesTheFixedOrFooterRowWhenAHandlerReshapesTheRows)
{
    const struct {
        TReshape How;
        const char* Name;
    } reshapes[] = {{TReshape::Remove, "remove"}, {TReshape::Insert, "insert"}, {TReshape::Hide, "hide"}};
    for (const TEntry& entry : Entries())
        for (const THandler& handler : Handlers())
            for (const auto& reshape : reshapes) {
                // The calls the sort makes when the handler does nothing.
                const int total = RunOnce(entry, handler, reshape.How, 0);
                for (int k = 1; k <= total && !::testing::Test::HasFailure(); ++k) {
                    SCOPED_TRACE(std::string(entry.Name) + ", " + handler.Name + ", " + reshape.Name + " at call " +
                                 std::to_string(k));
                    RunOnce(entry, handler, reshape.How, k);
                }
            }
}

} // namespace ExGridSortReshapeTest
