/*
 * Gives a cell's merged block in shown columns: it resolves the block's base and span, moves past
 * hidden leading columns to the first shown one, and counts shown columns from there by the grid's
 * hidden-flag counts.
 */
#include "gridio/GridShownBlock.h"

#include <algorithm>

namespace gridio {

namespace {

// The shown columns among the real columns from..to.
int ShownColumnsIn(const grid::TExStringGrid& g, int from, int to)
{
    if (to < from) return 0;
    // The shown count is the column range minus its hidden ones; for example, columns 2..4 with
    // one hidden give 3 - 1 = 2.
    const int hidden = to < 0 ? 0 : g.HiddenFlagsBelow(to + 1) - g.HiddenFlagsBelow(std::max(from, 0));
    return to - from + 1 - hidden;
}

} // namespace

TShownBlock ShownBlock(const grid::TExStringGrid& g, int realCol, int row)
{
    TShownBlock s;
    if (!g.IsMergedCell(realCol, row)) return s;
    const gui::TPoint b = g.BaseCell(realCol, row);
    const gui::TPoint span = g.CellSpan(b.X, b.Y);
    const int last = b.X + std::max(0, span.X);
    int first = b.X;
    while (first < last && g.IsHiddenColumn(first)) ++first;
    s.Span = {ShownColumnsIn(g, first + 1, last), std::max(0, span.Y)};
    // The offset counts the shown columns after the first shown one, up to and including realCol.
    s.Offset = {ShownColumnsIn(g, first + 1, realCol), row - b.Y};
    s.Base = s.Offset.X == 0 && s.Offset.Y == 0;
    return s;
}

} // namespace gridio
