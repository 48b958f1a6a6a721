// ExGridSortJournal: the journal of the rows a sort exchanges (see
// TExStringGrid::FSortJournal), shared by sorting and grouping.
#pragma once

#include <utility>
#include <vector>

#include "grid/ExGrid.h"

namespace grid {

// Keeps the journal of the sort that runs in the scope: a sort that does
// not finish (a compare or display-text handler raised) exchanges its rows
// back in reverse order, so that the rows stand as before it, never half
// sorted.  Finish() keeps the order reached and hands the exchanges on to
// the journal around it (a grouping that sorts first).
class TExStringGrid::TSortJournal {
public:
    explicit TSortJournal(TExStringGrid& g) : G(g), Outer(g.FSortJournal) { G.FSortJournal = &Swaps; }
    TSortJournal(const TSortJournal&) = delete;
    TSortJournal& operator=(const TSortJournal&) = delete;
    ~TSortJournal()
    {
        G.FSortJournal = nullptr;
        if (!Finished) {
            rtl::TRestoreOnExit swapCount(G.FSwaps);
            // The exchange is its own inverse; an override that raises while
            // taking back cannot stop the exception already on its way.
            for (auto it = Swaps.rbegin(); it != Swaps.rend(); ++it) try {
                    G.SortSwapRows(it->first, it->second);
                } catch (...) {
                }
        }
        G.FSortJournal = Outer;
    }
    void Finish()
    {
        Finished = true;
        if (Outer) Outer->insert(Outer->end(), Swaps.begin(), Swaps.end());
    }

private:
    TExStringGrid& G;
    std::vector<std::pair<int, int>>* Outer;
    std::vector<std::pair<int, int>> Swaps;
    bool Finished = false;
};

} // namespace grid
