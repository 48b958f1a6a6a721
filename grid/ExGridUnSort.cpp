// Sorting of TExStringGrid: the restore of the order the rows had before
// the sorts since the cross-reference was taken (TGridSortSteps::UnSort;
// what it gives back is its rule [UnSort] in grid/ExGridSortSteps.h).
#include <functional>
#include <string>
#include <vector>

#include "grid/ExGrid.h"
#include "platform/rtl/Destruction.h"
#include "platform/rtl/ScopeGuard.h"
#include "grid/ExGridSortJournal.h"
#include "grid/ExGridSortSteps.h"

namespace grid {

void TExStringGrid::QUnSort()
{
    TGridSortSteps(*this).UnSort();
}

void TGridSortSteps::UnSort()
{
    // Rows added or removed since the last sort leave nothing to restore.
    if (static_cast<int>(G.FSortRowXRef.size()) != G.RowCount()) return;
    G.CloseEditorsBeforeMove();
    G.FUnSortRowXRef = G.FSortRowXRef;
    const bool keep0 = KeepsColumn0();
    const std::vector<int> slots0 = keep0 ? ShownRowSlots() : std::vector<int>();
    const std::vector<int> controls = ControlRowSlots(keep0);
    // [Handlers]: a freed grid is not touched, a reshape stops the restore.
    const rtl::TFreeWatch self(&G);
    G.FSortStamp = G.FStructureStamp;
    const int rows = G.RowCount();
    const std::function<bool()> stopped = [this, &self, rows] {
        return self.Gone() || G.RowCount() != rows || G.SortReshaped();
    };
    G.BeginUpdate();
    // Both run however the restore ends; their calls out may raise (to the
    // caller, unless a raise is on its way already).
    auto ended = rtl::OnScopeExitCallingOut([this, &self] {
        if (!self.Gone()) G.EndUpdate();
    });
    bool rowsKept = false;  // seen when the restore ended, also by a raise
    auto restore = rtl::OnScopeExitCallingOut([this, &self, &rowsKept, &slots0] {
        if (!self.Gone() && !slots0.empty() && rowsKept) PutColumn0Back(slots0);
    });
    UnSortRows(stopped, rowsKept);
    if (self.Gone()) return;
    ControlsFollowRowSlots(controls);
}

void TGridSortSteps::UnSortRows(const std::function<bool()>& stopped, bool& rowsKept)
{
    TExStringGrid::TSortJournal journal(G, true);
    {
        const auto seen = rtl::OnScopeExit([&rowsKept, &stopped] { rowsKept = !stopped(); });
        UnSortRange(G.FUnSortRowXRef, 0, G.RowCount() - 1, stopped);
    }
    journal.Finish();
}

// The smaller part nests, the larger one loops.
void TGridSortSteps::UnSortRange(std::vector<int>& positions, int left, int right,
                                 const std::function<bool()>& stopped)
{
    while (left < right && !stopped()) {
        int i = left, j = right;
        if (!UnSortPartition(positions, left, right, i, j, stopped)) return;
        if (j - left < right - i) {
            if (left < j) UnSortRange(positions, left, j, stopped);
            left = i;
        } else {
            if (i < right) UnSortRange(positions, i, right, stopped);
            right = j;
        }
    }
}

// Rows left..j end up with positions no later than the middle row's, rows
// i..right no earlier; false when the restore stopped.
bool TGridSortSteps::UnSortPartition(std::vector<int>& positions, int left, int right, int& i, int& j,
                                     const std::function<bool()>& stopped)
{
    auto at = [&positions](int row) -> int& { return positions[static_cast<std::size_t>(row)]; };
    const int pivot = at((left + right) / 2);
    do {
        while (at(i) < pivot && i < right) ++i;
        while (at(j) > pivot && left < j) --j;
        if (stopped()) return false;
        if (i <= j) {
            if (i != j && at(i) != at(j)) {
                G.SortSwapRows(i, j);
                std::swap(at(i), at(j));
            }
            ++i;
            --j;
        }
    } while (i <= j);
    return true;
}

} // namespace grid
