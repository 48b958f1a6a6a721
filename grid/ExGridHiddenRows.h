// Shared by the sources that bring hidden rows back (rows, filter, nodes).
#pragma once

#include "grid/ExGrid.h"

namespace grid {

// Writes a hidden row's kept cells (texts and objects, which become the
// row's again) and height into row of the grid.
void RestoreHiddenRow(TExStringGrid& grid, const TGridItem& item, int row);

} // namespace grid
