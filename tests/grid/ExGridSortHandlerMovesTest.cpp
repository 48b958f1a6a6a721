// Handlers that move or swap a row, then maybe raise, or split a merged
// block while a sort runs, at their k-th call (k = 1 up to the last call
// the sort makes).  Afterwards every record is there once and whole, a
// raise leaves the rows as the handler left them, a block the handler split
// stays split, and a QUnSort gives back the order before the sort or leaves
// the rows as they are -- never a third order.  A later sort and QUnSort
// work as on a fresh grid.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "grid/ExGrid.h"
#include "platform/gui/Forms.h"

using namespace grid;

namespace ExGridSortHandlerMovesTest {

constexpr int cData = 12;      // data rows 1..12; row 0 fixed, row 13 the footer
constexpr int cBlockCol = 5;   // a block over columns 5..6 of the record of row 5

// Column 1 the key, column 2 "v" + key (travels with it), column 3 a
// group value, column 4 a number; the block's text names its record.
struct TGrid {
    gui::TForm Form{nullptr};
    TExStringGrid* G = new TExStringGrid(&Form);
    std::string BlockOwner;
    TGrid()
    {
        Form.SetBounds(0, 0, 600, 400);
        G->SetParent(&Form);
        G->SetBounds(0, 0, 500, 300);
        G->SetColCount(cBlockCol + 2);
        G->SetRowCount(cData + 2);
        G->SetCells(1, 0, "H");
        for (int r = 1; r <= cData; ++r) {
            const std::string key = "k" + std::to_string((r * 7) % cData + 100);
            G->SetCells(1, r, key);
            G->SetCells(2, r, "v" + key);
            G->SetCells(3, r, r % 4 ? "a" : "b");
            G->SetCells(4, r, std::to_string((r * 5) % 7));
        }
        G->SetFixedFooters(1);
        G->SetCells(1, cData + 1, "F");
        BlockOwner = G->Cells(1, 5);
        G->SetCells(cBlockCol, 5, "block of " + BlockOwner);
        G->MergeCells(cBlockCol, 5, 2, 1);
        G->SortIndexes()->Clear();
        G->SortIndexes()->AddIndex(3, true);
        G->SortIndexes()->AddIndex(4, false);
    }
    // The keys of the grid's rows 0..cData+1 (the scratch rows of a sort
    // under way lie after them).
    std::vector<std::string> Order() const
    {
        std::vector<std::string> keys;
        for (int r = 0; r < cData + 2 && r < G->RowCount(); ++r) keys.push_back(G->Cells(1, r));
        return keys;
    }
    int RowOf(const std::string& key) const
    {
        for (int r = 0; r < G->RowCount(); ++r)
            if (G->Cells(1, r) == key) return r;
        return -1;
    }
    void ExpectRecordsWhole(const std::vector<std::string>& before) const
    {
        ASSERT_EQ(G->RowCount(), cData + 2);
        std::vector<std::string> now = Order();
        for (int r = 1; r <= cData; ++r) EXPECT_EQ(G->Cells(2, r), "v" + G->Cells(1, r)) << "row " << r << " torn";
        EXPECT_EQ(now.front(), "H");
        EXPECT_EQ(now.back(), "F");
        std::vector<std::string> want = before;
        std::sort(now.begin(), now.end());
        std::sort(want.begin(), want.end());
        EXPECT_EQ(now, want) << "a record lost or doubled";
    }
};

// What the handler does at its k-th call.
enum class TAction { Move, Swap, MoveRaise, SwapRaise, SplitBlock };

struct TEntry {
    const char* Name;
    std::function<void(TExStringGrid&)> Sort;
};

const std::vector<TEntry>& Entries()
{
    static const std::vector<TEntry> entries = {
        {"by column", [](TExStringGrid& g) { g.SortByColumn(3); }},
        {"descending", [](TExStringGrid& g) { g.Sort(4, TSortDirection::sdDescending); }},
        {"multi-column", [](TExStringGrid& g) { g.QSortIndexed(); }},
        {"range", [](TExStringGrid& g) { g.QuickSort(3, 0, g.RowCount() - 1); }},
        {"indexed range", [](TExStringGrid& g) { g.QuickSortIndexed(0, g.RowCount() - 1); }},
    };
    return entries;
}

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
    };
    return handlers;
}

void Unhook(TExStringGrid& g)
{
    g.OnGetDisplText = nullptr;
    g.OnGetFormat = nullptr;
    g.OnCustomCompare = nullptr;
}

// One run: the handler acts at its k-th call (0: never); the number of
// calls the sort made.
int RunOnce(const TEntry& entry, const THandler& handler, TAction action, int k)
{
    TGrid grid;
    TExStringGrid& g = *grid.G;
    const std::vector<std::string> before = grid.Order();
    int calls = 0;
    bool inside = false;
    std::vector<std::string> handlerLeft;  // the rows as the handler left them
    handler.Set(g, [&] {
        if (++calls != k || inside) return;
        inside = true;
        switch (action) {
        case TAction::Move:
        case TAction::MoveRaise: g.MoveRow(2, 6); break;
        case TAction::Swap:
        case TAction::SwapRaise: g.SwapRows(2, 6); break;
        case TAction::SplitBlock: g.SplitCells(cBlockCol, grid.RowOf(grid.BlockOwner)); break;
        }
        handlerLeft = grid.Order();
        inside = false;
        if (action == TAction::MoveRaise || action == TAction::SwapRaise) throw std::runtime_error("stop");
    });
    bool raised = false;
    try {
        entry.Sort(g);
    } catch (const std::runtime_error&) {
        raised = true;
    } catch (const ZEziDoroZezuz&) {
        // A reshaped grid may refuse the sort's next step; the rows still hold.
    }
    Unhook(g);
    EXPECT_EQ(raised, k > 0 && (action == TAction::MoveRaise || action == TAction::SwapRaise));
    grid.ExpectRecordsWhole(before);
    if (raised) {
        EXPECT_EQ(grid.Order(), handlerLeft) << "a raise after a reshape took the sort back over the handler's rows";
    }
    if (k > 0 && action == TAction::SplitBlock) {
        for (int r = 0; r < g.RowCount(); ++r)
            EXPECT_FALSE(g.IsMergedCell(cBlockCol, r) || g.IsMergedCell(cBlockCol + 1, r))
                << "the block the handler split was merged again on row " << r;
    }
    // QUnSort: the order before the sort, or the rows as they stand.
    const std::vector<std::string> stopped = grid.Order();
    g.QUnSort();
    const std::vector<std::string> unsorted = grid.Order();
    EXPECT_TRUE(unsorted == before || unsorted == stopped) << "QUnSort put the rows in a third order";
    grid.ExpectRecordsWhole(before);
    // A later sort's cross reference is its own.
    const std::vector<std::string> beforeNext = grid.Order();
    g.Sort(1, TSortDirection::sdAscending);
    for (int r = 2; r <= cData; ++r) EXPECT_LE(g.Cells(1, r - 1), g.Cells(1, r)) << "row " << r;
    g.QUnSort();
    EXPECT_EQ(grid.Order(), beforeNext) << "QUnSort after a later sort";
    return calls;
}

TEST(ExGridSortHandlerMoves, RowsStandAsTheHandlerLeftThemAndQUnSortGivesNoThirdOrder)
{
    const struct {
        TAction Action;
        const char* Name;
    } actions[] = {{TAction::Move, "move a row"},
                   {TAction::Swap, "swap two rows"},
                   {TAction::MoveRaise, "move then raise"},
                   {TAction::SwapRaise, "swap then raise"},
                   {TAction::SplitBlock, "split the kept block"}};
    for (const TEntry& entry : Entries())
        for (const THandler& handler : Handlers())
            for (const auto& action : actions) {
                const int total = RunOnce(entry, handler, action.Action, 0);
                ASSERT_GT(total, 0) << entry.Name << ", " << handler.Name;
                for (int k = 1; k <= total && !::testing::Test::HasFailure(); ++k) {
                    SCOPED_TRACE(std::string(entry.Name) + ", " + handler.Name + ", " + action.Name + " at call " +
                                 std::to_string(k));
                    RunOnce(entry, handler, action.Action, k);
                }
            }
}

// A handler's split of a block the sort keeps stops the sort: the rows stay
// where the split found them, the block split on its record.
TEST(ExGridSortHandlerMoves, SplittingTheKeptBlockStopsTheSort)
{
    TGrid grid;
    TExStringGrid& g = *grid.G;
    const std::vector<std::string> before = grid.Order();
    int calls = 0;
    std::vector<std::string> atSplit;
    g.OnGetDisplText = [&](rtl::TObject*, int, int, std::string&) {
        if (++calls != 1) return;
        g.SplitCells(cBlockCol, grid.RowOf(grid.BlockOwner));
        atSplit = grid.Order();
    };
    g.SortByColumn(1);
    g.OnGetDisplText = nullptr;
    EXPECT_EQ(grid.Order(), atSplit);
    EXPECT_EQ(grid.Order(), before);
    EXPECT_EQ(g.Cells(cBlockCol, grid.RowOf(grid.BlockOwner)), "block of " + grid.BlockOwner);
    EXPECT_FALSE(g.IsMergedCell(cBlockCol, grid.RowOf(grid.BlockOwner)));
}

} // namespace ExGridSortHandlerMovesTest
