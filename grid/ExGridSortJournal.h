// ExGridSortJournal: the journal of the rows a sort exchanges (see
// TExStringGrid::FSortJournal), shared by sorting and grouping.
#pragma once

#include <optional>
#include <utility>
#include <vector>

#include "grid/ExGrid.h"
#include "grid/ExGridMergeKeep.h"
#include "platform/rtl/Destruction.h"

namespace grid {

// Keeps the journal of the sort that runs in the scope: a sort that does
// not finish (a compare or display-text handler raised) exchanges its rows
// back in reverse order, so that the rows stand as before it, never half
// sorted.  Finish() keeps the order reached and hands the exchanges on to
// the journal around it (a grouping that sorts first).
//
// A sort's journal (keepBlocks) also keeps the merged blocks: they are split
// before the first exchange, and at Finish() a block whose rows stayed
// side by side in order comes back where its rows went; one whose rows
// were taken apart stays split.  A single-column sort moves one column's
// cells: a block holding that column comes back only where its rows all
// stayed.  A sort taken back gives every block back where it was.
class TExStringGrid::TSortJournal {
public:
    explicit TSortJournal(TExStringGrid& g, bool keepBlocks = false)
        : G(g), Outer(g.FSortJournal), StartRows(g.RowCount())
    {
        if (keepBlocks) {
            SingleColumn = G.FSortSettings->SingleColumn();
            Rows = G.RowCount();
            // The structure's watchers (a stopped load's take-back) copy the
            // blocks before they are split, not at the first exchange.
            Blocks.emplace(G, TMergeKeep::TEveryBlock{SingleColumn ? G.RealColIndex(G.FSortSettings->Column()) : -1,
                                                      [&g](int firstRow) { g.TellStructureWatchers(firstRow); }});
            // No merged block: the rows' order need not be worked out.
            if (!Blocks->HoldsBlocks()) Blocks.reset();
        }
        G.FSortJournal = &Swaps;
    }
    TSortJournal(const TSortJournal&) = delete;
    TSortJournal& operator=(const TSortJournal&) = delete;
    ~TSortJournal()
    {
        // A handler that freed the grid took the rows and their blocks along.
        if (Alive.Gone()) return;
        G.FSortJournal = nullptr;
        // A handler that changed the rows took the sort's rows with it: the
        // exchanges would mix its rows up, and they stay as it left them.
        if (!Finished) {
            rtl::TRestoreOnExit swapCount(G.FSwaps);
            // The exchange is its own inverse; an override that raises while
            // taking back cannot stop the exception already on its way.
            if (G.RowCount() == StartRows)
                for (auto it = Swaps.rbegin(); it != Swaps.rend(); ++it) try {
                        G.SortSwapRows(it->first, it->second);
                    } catch (...) {
                    }
            try {
                Blocks.reset();
            } catch (...) {
            }
        }
        G.FSortJournal = Outer;
    }
    void Finish()
    {
        Finished = true;
        if (Alive.Gone()) return;
        if (Outer) Outer->insert(Outer->end(), Swaps.begin(), Swaps.end());
        if (!Blocks) return;
        Blocks->SetMap(TMergeKeep::OrderMap(Rows, Order()), SingleColumn);
        Blocks.reset();
    }

private:
    // order[row] is the row that stood there before the sort.
    std::vector<int> Order() const
    {
        std::vector<int> order(static_cast<std::size_t>(Rows));
        for (int r = 0; r < Rows; ++r) order[static_cast<std::size_t>(r)] = r;
        for (const auto& [a, b] : Swaps)
            if (a >= 0 && b >= 0 && a < Rows && b < Rows) std::swap(order[static_cast<std::size_t>(a)], order[static_cast<std::size_t>(b)]);
        return order;
    }

    TExStringGrid& G;
    rtl::TFreeWatch Alive{&G};
    std::vector<std::pair<int, int>>* Outer;
    std::vector<std::pair<int, int>> Swaps;
    const int StartRows;
    bool Finished = false;
    bool SingleColumn = false;
    int Rows = 0;
    std::optional<TMergeKeep> Blocks;
};

} // namespace grid
