// ExGridCutBlocks: merged blocks that hiding rows cut, given back whole
// when the rows are shown again.  Hiding closes a block up over its shown
// rows (TMergeKeep); a block whose first row was hidden then lies on rows
// that a row shown above it does not widen again.  Each hidden row's record
// therefore keeps the whole block (in real rows) and showing the rows merges
// it again, once all its rows are shown and its cells are still those the
// hide left (single, or the block's shown part).  A record of a row shown
// while others of the block stay hidden goes on to those rows' records.
// A block whose shown part was split or changed since (a paste, a cut, a
// split or merge call) is forgotten by every hidden row of it before a hide
// or show reads the records, so the grid stays as that change left it.
// The cost follows the blocks cut and the rows hidden or shown.
//
//   const auto cut = CutBlocksOfHide(grid, keep, leavingDisplayRows);
//   ... park the rows ...
//   NoteCutBlocks(grid, cut);
#pragma once

#include <vector>

#include "grid/ExGrid.h"
#include "grid/ExGridMergeKeep.h"
#include "platform/rtl/Destruction.h"

namespace grid {

// A block in real rows Top .. Bottom.
struct TRealBlock {
    int Col, Width, Top, Bottom;
    bool Remnant;  // the part the last hide left shown was a block
};

// The blocks keep read before a hide that the display rows leaving
// (ascending) cut, each as the whole block it is a part of (a block cut by
// an earlier hide): called before the rows are parked.  A part of such a
// block hidden whole is left split by keep.
std::vector<TRealBlock> CutBlocksOfHide(TExStringGrid& grid, TMergeKeep& keep, const std::vector<int>& leaving);
// After the rows are parked: each hidden row of a cut block keeps it.
void NoteCutBlocks(TExStringGrid& grid, const std::vector<TRealBlock>& cut);

// Declared before the TMergeKeep of a show (so that it ends after it): reads
// the records of the rows shown, and when the show ends merges their blocks
// again.  Nothing is merged when the show raises or the grid was freed.
class TCutBlocksBack {
public:
    TCutBlocksBack(TExStringGrid& grid, const std::vector<TGridItem*>& shown);
    ~TCutBlocksBack() noexcept(false);
    TCutBlocksBack(const TCutBlocksBack&) = delete;
    TCutBlocksBack& operator=(const TCutBlocksBack&) = delete;

private:
    void Note(const TRealBlock& b);
    void CutParkedBlocksShownInPart(const std::vector<TGridItem*>& shown);
    TRealBlock ParkedBlock(const gridbase::TCellProperties& p, int col, int row) const;
    bool Shown(int row) const;
    bool AllShown(int top, int bottom) const;
    void SplitParked(const TRealBlock& b);
    void MergeShownPart(TRealBlock& b);
    void HandOn(const TRealBlock& b);
    bool Fits(const TRealBlock& b, int top, int height) const;
    bool Stands(const TRealBlock& b, int top, int height) const;

    TExStringGrid& FGrid;
    rtl::TFreeWatch FAlive{&FGrid};
    std::vector<TRealBlock> FBlocks;
    std::vector<int> FShownRows;  // the real rows the show brings back, ascending
    int FUncaught;
};

} // namespace grid
