// ExGridMergeKeep: merged blocks kept whole through a change of the grid's
// rows or columns.  The cells' properties, which hold the merge data, move
// with their cells; a block that rows or columns were inserted into,
// removed from, moved through or cut off by a count would be left with
// cells that point at the wrong base cell.  TMergeKeep reads the blocks and
// splits them before the change, and merges them again after it:
// - lines inserted inside a block (after its first line, up to its last)
//   widen it; lines removed from it take their part of it, and a block left
//   one cell is no block;
// - a block whose lines stay side by side in order moves whole; one whose
//   lines were taken apart, or got another line between them, stays split
//   (every cell keeps its own text).
//
//   {
//       TMergeKeep keep(grid, TMergeKeep::TAxis::Rows, TMergeKeep::InsertMap(grid.RowCount(), at, n),
//                       grid.RowCount() + n);
//       ... insert the rows ...
//   }   // the blocks are merged again here
#pragma once

#include <vector>

#include "gridbase/BaseGrid.h"

namespace grid {

class TMergeKeep {
public:
    enum class TAxis { Rows, Cols };
    // map[old line] is the line's index after the change (-1: gone); a new
    // index that no old line reaches is an inserted line.  An empty map
    // leaves the blocks alone.
    TMergeKeep(gridbase::TBaseGrid& grid, TAxis axis, std::vector<int> map, int newSize);
    ~TMergeKeep();
    TMergeKeep(const TMergeKeep&) = delete;
    TMergeKeep& operator=(const TMergeKeep&) = delete;

    // The maps of the usual changes of size lines.
    static std::vector<int> InsertMap(int size, int at, int count);
    static std::vector<int> RemoveMap(int size, int at, int count);
    static std::vector<int> MoveMap(int size, int from, int to);
    static std::vector<int> SwapMap(int size, int a, int b);

private:
    struct TBlock {
        int Col, Row, Width, Height;
    };
    void ReadAndSplit();
    bool Remap(int& start, int& length) const;

    gridbase::TBaseGrid& FGrid;
    TAxis FAxis;
    std::vector<int> FMap;
    std::vector<char> FReached;  // by new index: an old line went there
    std::vector<TBlock> FBlocks;
};

} // namespace grid
