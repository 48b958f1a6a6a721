// GridShownBlock: a cell's merged block as its shown columns give it.
#pragma once

#include "grid/ExGrid.h"

namespace gridio {

// Blocks span real columns, hidden ones too; writers and printing take only
// the shown columns.  As they give it, a block counts its shown columns
// only, and a block whose first columns are hidden starts at its first shown
// one (that cell shows the block's text, as the base does).
struct TShownBlock {
    bool Base = true;          // a plain cell, or the block's first shown cell
    gui::TPoint Span{0, 0};    // the block's shown columns and rows beyond its first
    gui::TPoint Offset{0, 0};  // a covered cell's shown columns and rows from the first
    bool Merged() const { return Span.X > 0 || Span.Y > 0; }
    // From the cell to the block's last shown column and last row.
    gui::TPoint Ext() const { return {Span.X - Offset.X, Span.Y - Offset.Y}; }
};

// For a shown cell (its real column).
TShownBlock ShownBlock(const grid::TExStringGrid& g, int realCol, int row);

} // namespace gridio
