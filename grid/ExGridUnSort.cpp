// Sorting of TExStringGrid: the restore of the order the rows had before
// the sorts since the cross-reference was taken.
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
    // Rows added or removed since the last sort leave nothing to restore.
    if (static_cast<int>(FSortRowXRef.size()) != RowCount()) return;
    CloseEditorsBeforeMove();
    FUnSortRowXRef = FSortRowXRef;
    const bool keep0 = FSortSettings->NormalCellsOnly() && FixedCols() > 0;
    TGridSortSteps steps(*this);
    const std::vector<int> slots0 = keep0 ? steps.ShownRowSlots() : std::vector<int>();
    const std::vector<int> controls = steps.ControlRowSlots(keep0);
    // A handler told of an exchange may free the grid: nothing of it is
    // touched then.
    const rtl::TFreeWatch self(this);
    // An exchange that reached a handler reshaping the rows stops the
    // restore, as it stops every sort: the positions name other rows then.
    FSortStamp = FStructureStamp;
    const int rows = RowCount();
    const auto stopped = [this, &self, rows] { return self.Gone() || RowCount() != rows || SortReshaped(); };
    BeginUpdate();
    // Both run however the sort ends; their calls out may raise (to the
    // caller, unless a raise is on its way already).
    auto ended = rtl::OnScopeExitCallingOut([this, &self] {
        if (!self.Gone()) EndUpdate();
    });
    bool rowsKept = false;  // seen when the restore ended, also by a raise
    auto restore = rtl::OnScopeExitCallingOut([&steps, &self, &rowsKept, &slots0] {
        if (!self.Gone() && !slots0.empty() && rowsKept) steps.PutColumn0Back(slots0);
    });
    // A quicksort on the remembered positions; the smaller part nests.
    std::vector<int>& x = FUnSortRowXRef;
    std::function<void(int, int)> range = [&](int left, int right) {
        while (left < right && !stopped()) {
            const int pv = x[static_cast<std::size_t>((left + right) / 2)];
            int i = left, j = right;
            do {
                while (x[static_cast<std::size_t>(i)] < pv && i < right) ++i;
                while (x[static_cast<std::size_t>(j)] > pv && left < j) --j;
                if (stopped()) return;
                if (i <= j) {
                    if (i != j && x[static_cast<std::size_t>(i)] != x[static_cast<std::size_t>(j)]) {
                        SortSwapRows(i, j);
                        std::swap(x[static_cast<std::size_t>(i)], x[static_cast<std::size_t>(j)]);
                    }
                    ++i;
                    --j;
                }
            } while (i <= j);
            if (j - left < right - i) {
                if (left < j) range(left, j);
                left = i;
            } else {
                if (i < right) range(i, right);
                right = j;
            }
        }
    };
    {
        TSortJournal journal(*this, true);
        {
            const auto seen = rtl::OnScopeExit([&rowsKept, &stopped] { rowsKept = !stopped(); });
            range(0, RowCount() - 1);
        }
        journal.Finish();
    }
    if (self.Gone()) return;
    steps.ControlsFollowRowSlots(controls);
}

} // namespace grid
