// The largest grid the string grid holds: twice the rows, columns and
// cells its files save and read (a grid a little beyond those is saved by
// no writer, each refusing it with its own message).  A count past them is
// refused before the grid changes (a caller's 2^31 - 1 rows allocated for
// minutes and then failed).
#pragma once

#include <cstdint>
#include <string>

#include "platform/gui/Grids.h"

namespace grid {

constexpr int64_t kMaxGridRows = int64_t{1} << 25;
constexpr int64_t kMaxGridCols = int64_t{1} << 25;
constexpr int64_t kMaxGridCells = int64_t{1} << 28;

// Raises EInvalidGridOperation when cols x rows passes a limit.
inline void CheckGridSize(int64_t cols, int64_t rows)
{
    if (rows <= kMaxGridRows && cols <= kMaxGridCols && cols * rows <= kMaxGridCells) return;
    throw gui::EInvalidGridOperation("Grid too large: " + std::to_string(cols) + " columns x " +
                                     std::to_string(rows) + " rows (at most " + std::to_string(kMaxGridRows) +
                                     " rows, " + std::to_string(kMaxGridCols) + " columns and " +
                                     std::to_string(kMaxGridCells) + " cells)");
}

// Takes the rectangle c1..c2 x r1..r2 (inclusive, any ints) to the cells of
// a grid of cols x rows; an empty result has c2 < c1 or r2 < r1.
inline void ClampToCells(int& c1, int& r1, int& c2, int& r2, int cols, int rows)
{
    c1 = c1 < 0 ? 0 : c1;
    r1 = r1 < 0 ? 0 : r1;
    c2 = c2 < cols - 1 ? c2 : cols - 1;
    r2 = r2 < rows - 1 ? r2 : rows - 1;
}

// The last index of count items from first, taken to at most limit (no
// overflow for any count).
inline int LastOfRun(int first, int count, int limit)
{
    const int64_t last = int64_t{first} + count - 1;
    return static_cast<int>(last < limit ? last : limit);
}

} // namespace grid
