// ExGridMergeKeep: merged blocks kept whole through a change of the grid's
// rows or columns.  The cells' properties, which hold the merge data, move
// with their cells; a block that rows or columns were inserted into,
// removed from, moved through or cut off by a count would be left with
// cells that point at the wrong base cell.  TMergeKeep reads the blocks the
// change reaches and splits them before the change, and merges them again
// after it:
// - lines inserted inside a block (after its first line, up to its last)
//   widen it; lines removed from it take their part of it, and a block left
//   one cell is no block;
// - a block whose lines stay side by side in order moves whole; one whose
//   lines were taken apart, or got another line between them, stays split
//   (every cell keeps its own text).
// A block that lies within one run of lines moving together is not read at
// all: its covered cells hold their distance from the base cell, which the
// move keeps.  Only the lines at the ends of the runs are looked at, so the
// cost follows the change, not the grid's size.  A change of the columns
// keeps the blocks of hidden rows too.
//
//   {
//       TMergeKeep keep(grid, TMergeKeep::TAxis::Rows, TMergeKeep::InsertMap(grid.RowCount(), at, n));
//       ... insert the rows ...
//   }   // the blocks are merged again here
#pragma once

#include <exception>
#include <functional>
#include <vector>

#include "gridbase/BaseGrid.h"
#include "platform/rtl/Destruction.h"
#include "platform/rtl/ScopeGuard.h"

namespace grid {

// Where each old line goes, as runs of old lines that move together: old
// lines oldStart .. oldStart + count - 1 go to newStart ..; an old line in
// no run is gone.  A new index that no run reaches is an inserted line.
class TLineMap {
public:
    // No map: nothing changes on the axis.
    TLineMap() = default;
    explicit TLineMap(int oldSize) : FOldSize(oldSize), FSet(true) {}
    // Runs are added in the order of their old lines, without overlap; runs
    // whose new lines overlap are not supported.
    void Keep(int oldStart, int count, int newStart);

    // Inserted lines between a block's lines split it instead of widening it.
    void SplitAtInserted() { FSplitAtInserted = true; }
    bool Empty() const { return !FSet; }
    int OldSize() const { return FOldSize; }
    // The old lines where a run starts or ends: a block crosses a change
    // only over one of these.
    std::vector<int> Seams() const;
    // The block's lines after the change, when they stayed in order with
    // only inserted lines between them.
    bool Remap(int& start, int& length) const;

private:
    struct TRun {
        int OldStart, Count, NewStart;
    };
    bool Reached(int from, int to) const;
    const std::vector<TRun>& ByNewLine() const;

    int FOldSize = 0;
    bool FSet = false;
    bool FSplitAtInserted = false;
    std::vector<TRun> FRuns;       // by old line
    // By new line once sorted (runs do not overlap in new lines, so the
    // order is the one an insertion in place would give).
    mutable std::vector<TRun> FByNewLine;
    mutable bool FByNewLineSorted = true;
};

class TMergeKeep {
public:
    enum class TAxis { Rows, Cols };
    // A block: its base cell (a store column, a shown row) and its size.
    struct TBlock {
        int Col, Row, Width, Height;
    };
    // An empty map leaves the blocks alone.
    TMergeKeep(gridbase::TBaseGrid& grid, TAxis axis, TLineMap map);
    // Every block of the rows (with OnlyCol >= 0: those holding that store
    // column) split now, for a change whose map is known only at its end
    // (a sort): SetMap tells it; without one they come back where they were.
    // BeforeSplit, when set, is told the first row of a block before any
    // is split (the change's watchers then copy the blocks whole).
    struct TEveryBlock {
        int OnlyCol = -1;
        std::function<void(int firstRow)> BeforeSplit;
    };
    TMergeKeep(gridbase::TBaseGrid& grid, TEveryBlock every);
    // inPlaceOnly: a block comes back only where its rows all stayed (one
    // column's cells moved, the block's other cells did not).
    void SetMap(TLineMap map, bool inPlaceOnly);
    // The block read over cell col, row (lines before the change) is left
    // split at the end; whether there was one.
    bool Forget(int col, int row);
    // The blocks read (lines before the change), split now.
    const std::vector<TBlock>& Blocks() const { return FBlocks; }
    // Whether a block was read (split now, merged again at the end).
    bool HoldsBlocks() const { return !FBlocks.empty() || !FParked.empty(); }
    ~TMergeKeep() noexcept(false);  // merging again may call out
    TMergeKeep(const TMergeKeep&) = delete;
    TMergeKeep& operator=(const TMergeKeep&) = delete;

    // The maps of the usual changes of size lines.
    static TLineMap InsertMap(int size, int at, int count);
    static TLineMap RemoveMap(int size, int at, int count);
    static TLineMap MoveMap(int size, int from, int to);
    static TLineMap SwapMap(int size, int a, int b);
    // Lines removed at the given sorted, distinct indexes.
    static TLineMap RemoveSetMap(int size, const std::vector<int>& removed);
    // The distinct lines of a list that lie inside 0..size-1 and that keep
    // accepts (all when it is empty), ascending: the set RemoveSetMap takes.
    static std::vector<int> DistinctLines(const std::vector<int>& lines, int size,
                                          const std::function<bool(int)>& keep = {});
    // order[new line] is the old line there (an index of size or more: an
    // inserted line); each old line appears once.
    static TLineMap OrderMap(int size, const std::vector<int>& order);

    // Every block of the shown rows as they stand now, row by row.
    static std::vector<TBlock> BlocksNow(const gridbase::TBaseGrid& grid);
    // Blocks read before a change that was taken back whole, merged again
    // where the change left them split: each whose cells are all single or
    // in blocks lying inside it (a block reaching out of it is left alone).
    // A look handler raising ends the merging; its raise goes on to the caller.
    static void MergeAgain(gridbase::TBaseGrid& grid, const std::vector<TBlock>& blocks);

private:
    static bool Restorable(const gridbase::TBaseGrid& grid, const TBlock& b);
    // A block on a hidden row: one row high (hiding splits taller ones).
    struct TParkedBlock {
        rtl::TStringList* Cells;
        int Col, Width;
    };
    std::vector<TBlock> RemappedBlocks() const;
    std::exception_ptr CreateBlockProperties(const std::vector<TBlock>& blocks);
    void MergeBlocks(const std::vector<TBlock>& blocks);
    void ReadBlocks();
    void ReadEveryBlock(int onlyCol);
    void ReadBlocksAcross(int line);
    void ReadParkedBlocks();
    void Split();
    void MergeParked(const TParkedBlock& b);

    gridbase::TBaseGrid& FGrid;
    // A handler called out during the change may free the grid: nothing is merged then.
    rtl::TFreeWatch FAlive{&FGrid};
    TAxis FAxis;
    TLineMap FMap;
    std::vector<TBlock> FBlocks;
    std::vector<TParkedBlock> FParked;
    bool FEvery = false, FInPlaceOnly = false;
    rtl::TCallOutGate FGate;
};

} // namespace grid
