// ExGridSortSteps: TGridSortSteps, the steps of sorting a string grid's
// rows (ExGridSort.cpp): by a column, by the sort index list, a range,
// inside the groups, one exchange of rows, and the restore of the unsorted
// order (ExGridUnSort.cpp).  It holds a reference to the grid, whose
// friend it is, and nothing else: everything a sort keeps between calls
// (the cross-reference, the journal, the scratch row count, the stamps)
// stays in the grid.  The grid's public sorting calls (QSort,
// QSortIndexed, QSortGroup, QuickSort, QuickSortIndexed, SortSwapRows,
// QUnSort ...) make one for the call and forward to it; it lives as long
// as that call.
//
//   TGridSortSteps(grid).Frame(TSortKind::skColumn, false);  // grid.QSort()
//
// The rules every sort keeps (the restore of the unsorted order too), named
// so that a step relying on one points at it:
//
// [Sorted rows] The data rows of the range only, between the fixed rows
// and the footers (ClampToDataRows, Frame); on a grouped grid each run of
// data rows between header and summary rows, shown or hidden by a filter
// (ForEachGroupRun), so that no row leaves its group.  Fixed rows,
// footers, rows outside the range and the scratch rows after the last row
// (TScratchRows, the pivot row among them) never change places.
//
// [Riders] What rides with a row: rows move by SwapRows (the grid's
// SortSwapRows) only, each exchange written in the journal (TSortJournal),
// with their texts, objects (check boxes and the cells' property records,
// which learn their new row), state (selection, so the row check boxes,
// and the modified mark) and height.  Contracted nodes are expanded first,
// so that their hidden rows ride with them, and contracted again when a
// raise stops the sort before its rows moved.  Controls placed in cells
// follow their rows by storage slot (ControlRowSlots,
// ControlsFollowRowSlots).  Column 0 stays where it is with
// NormalCellsOnly and fixed columns (ShownRowSlots, PutColumn0Back).
// Merged blocks are split before the first exchange and merged again where
// their rows stayed side by side in order; a block the sort parted stays
// split (every cell keeps its text).  With SingleColumn only the sorted
// column's texts and objects change places: the rest of the row, its
// controls included, stays.
//
// [Order] What a compare must be: a strict weak order of the rows
// (CompareCells, CompareRows, CompareRowsIndexed, and the handlers they
// ask).  The sort is a quicksort and not stable: rows that compare equal
// may change places (Group's sort orders equal values by their text, so
// that each makes one run).
//
// [Handlers] What a handler may do: one the sort calls out to (display
// text, format, compares, cells changed, the rows' watchers) may raise,
// free the grid or reshape the rows.  A raise: the exchanges are undone,
// the rows and merged blocks as before the sort (Group, which sorts first,
// the same once it takes itself back).  A freed grid: nothing more is
// touched.  A reshape (the structure stamp moves on, SortReshaped): every
// row number worked out before names another row, so the sort stops at
// once, the rows as the handler left them, each record once; it never
// sorts again over the new range, and the unsort order is forgotten.  So
// a row moves only right after that check (TQuickSortRun::Exchange), and
// the sort's own exchange is told apart from a handler's change (SwapRows).
//
// [Keys] The keyed sort reads what CompareCells reads of each cell once
// and compares the keys instead, only on a column whose order depends on
// the stored texts alone (SortKeysUsable); a key stands by row position
// (every exchange swaps the keys, the pivot row's key is a copy of its
// row's: TKeyedMoves); CompareKeyed gives exactly CompareCells's result by
// the same rules (ExGridSortText.h) or declines, and the cells are
// compared then.
//
// [UnSort] What the restore of the unsorted order gives back: the order
// the rows had when the cross-reference was taken (InitSortXRef, at the
// first sort since rows were added or removed, or moved other than by a
// sort's exchanges), by the same exchanges, so that every rider goes back
// with its row, column 0 and the controls kept as a sort keeps them; it
// stops at a reshape as a sort does.  Rows added or removed since leave
// nothing to restore.
#pragma once

#include <functional>
#include <vector>

#include "grid/ExGrid.h"
#include "grid/ExGridSteps.h"

namespace grid {

class TGridSortSteps {
public:
    explicit TGridSortSteps(TExStringGrid& grid) : G(grid) {}

    // The sort of all data rows (QSort, QSortIndexed, QSortGroup ...):
    // by SortSettings.Column, by the index list, or inside the groups.
    void Frame(TSortKind kind, bool indexedGroups);
    // QuickSort and QuickSortIndexed over left..right, within the groups
    // it reaches on a grouped grid.
    void QuickSort(int aCol, int left, int right);
    void QuickSortIndexed(int left, int right);
    // The grid's SortSwapRows: rows aRow1 and aRow2 change places with all
    // that rides on them [Riders].
    void SwapRows(int aRow1, int aRow2);
    // The grid's QUnSort (ExGridUnSort.cpp) [UnSort].
    void UnSort();
    // Raises when a sort of the grid is under way (a sort started from one
    // of its handlers would take its scratch rows for data rows).
    void RefuseSortInsideSort() const;
    // A grouped grid sorts inside its groups.
    bool SortsWithinGroups() const;
    // The storage slots of the shown rows, in order: a row's name through
    // the exchanges of a sort.
    std::vector<int> ShownRowSlots() const;
    // Column 0 stays where it is: NormalCellsOnly with fixed columns.
    bool KeepsColumn0() const;
    void PutColumn0Back(const std::vector<int>& slots);
    // Controls placed in cells ride on their rows through a sort: the
    // storage slot of each control's shown row before, and the rows the
    // slots stand on after (keepColumn0: column 0 stays where it is).
    std::vector<int> ControlRowSlots(bool keepColumn0) const;
    void ControlsFollowRowSlots(const std::vector<int>& slots);

private:
    TExStringGrid& G;

    // SwapRows's steps: the cross-reference, then the sorted column's cells
    // alone (SingleColumn) or the whole rows (false: a handler told of the
    // exchange freed the grid), then the current row.
    void SwapXRefEntries(int aRow1, int aRow2);
    void SwapSortedColumnCells(int aRow1, int aRow2);
    bool SwapWholeRows(int aRow1, int aRow2);
    bool ExchangeStoreSlotsTelling(int aRow1, int aRow2);
    void PropertiesLearnRows(int aRow1, int aRow2);
    void SwapRowHeights(int aRow1, int aRow2);
    void SortRowFollows(int aRow1, int aRow2);
    // UnSort's steps (ExGridUnSort.cpp): the rows back in the order of the
    // remembered positions, by a quicksort on them, while stopped() is false
    // (rowsKept: whether it was not when the restore ended, also by a raise).
    void UnSortRows(const std::function<bool()>& stopped, bool& rowsKept);
    void UnSortRange(std::vector<int>& positions, int left, int right, const std::function<bool()>& stopped);
    bool UnSortPartition(std::vector<int>& positions, int left, int right, int& i, int& j,
                         const std::function<bool()>& stopped);

    class TScratchRows;
    // Frame's steps: the data rows first..last sorted between the scratch
    // rows (rowsKept: whether they were those the sort started on when it
    // ended, also by a raise), and the current row set again.
    void SortDataRows(TSortKind kind, bool indexedGroups, int first, int last, const rtl::TFreeWatch& self,
                      bool& rowsKept);
    void RowBackAfterSort(TSortKind kind, int oldRow, const rtl::TFreeWatch& self);
    // QuickSort's and QuickSortIndexed's frame: sortRange(from, to) over
    // left..right between the scratch rows.
    void SortRange(int left, int right, const std::function<void(int, int)>& sortRange);
    void SortGroupRuns(int first, int last, bool indexed, const TScratchRows& scratch);
    // Calls sortRun(from, to) for each run of two or more data rows within
    // left..right that no header or summary row (shown, or hidden by a
    // filter) parts; stops when the rows change under it (rowsKept false).
    void ForEachGroupRun(int left, int right, const std::function<bool()>& rowsKept,
                         const std::function<void(int, int)>& sortRun);
    std::vector<int> HiddenHeaderRows();
    bool HiddenHeaderBetween(const std::vector<int>& hidden, int above, int below);
    // The quicksorts of one range.
    void QuickSortRange(int aCol, int left, int right);
    void QuickSortIndexedRange(int left, int right);
    void CountEqualRowCompares(int aCol);
    void CopyToPivotRow(int aRow);
};

} // namespace grid
