// Shared by the sources that bring hidden rows back (rows, filter, nodes).
#pragma once

#include "grid/ExGrid.h"

namespace grid {

// The hiding level of a row a node's contraction hid (filters number their
// levels from 1, rows hidden directly have 0): expanding a node brings back
// only these, not the rows a filter or a caller hid inside it.
constexpr int kNodeHiddenLevel = -1;

// from + count held within int: a node's span may be any int a caller gave
// (nodes and grouping walk with it).
int SpanEnd(int from, int count);

// Writes a hidden row's kept cells (texts and objects, which become the
// row's again) and height into row of the grid.
void RestoreHiddenRow(TExStringGrid& grid, const TGridItem& item, int row);

} // namespace grid
