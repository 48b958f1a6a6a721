// Merged blocks of a string grid checked whole, and written as the shown
// columns give them, for the file and clipboard tests.
#pragma once

#include <string>

#include "grid/ExGrid.h"

namespace blockcheck {

// Every cell of a block names a base that covers it, and every cell a base
// spans names that base; "" when so, else the first cell that does not.
inline std::string Faults(const grid::TExStringGrid& g)
{
    for (int r = 0; r < g.RowCount(); ++r)
        for (int c = 0; c < g.StoreColCount(); ++c) {
            const gui::TPoint b = g.BaseCell(c, r);
            const gui::TPoint span = g.CellSpan(b.X, b.Y);
            const bool covers = g.IsBaseCell(b.X, b.Y) && c >= b.X && r >= b.Y && c <= b.X + std::max(0, span.X) &&
                                r <= b.Y + std::max(0, span.Y);
            if (!covers)
                return "cell " + std::to_string(c) + "," + std::to_string(r) + " names base " + std::to_string(b.X) +
                       "," + std::to_string(b.Y) + " that does not cover it";
            if (b.X != c || b.Y != r || !g.IsMergedCell(c, r)) continue;
            for (int j = r; j <= r + span.Y && j < g.RowCount(); ++j)
                for (int i = c; i <= c + span.X && i < g.StoreColCount(); ++i)
                    if (g.BaseCell(i, j) != b)
                        return "cell " + std::to_string(i) + "," + std::to_string(j) + " in the block of " +
                               std::to_string(c) + "," + std::to_string(r) + " names another base";
        }
    return {};
}

// Each shown cell of rows fromRow..toRow by its block, a row a line: "." a plain cell, "B<w>x<h>"
// a base with its shown columns and rows, "-" a covered cell.
inline std::string Shown(grid::TExStringGrid& g, int fromRow, int toRow)
{
    std::string s;
    for (int r = fromRow; r <= toRow && r < g.RowCount(); ++r) {
        for (int d = 0; d < g.ColCount(); ++d) {
            const int c = g.DisplayToRealCol(d);
            if (!g.IsMergedCell(c, r)) s += '.';
            else if (!g.IsBaseCell(c, r)) s += '-';
            else {
                int w = 0;
                for (int k = c; k <= c + g.CellSpan(c, r).X; ++k) w += g.IsHiddenColumn(k) ? 0 : 1;
                s += "B" + std::to_string(w) + "x" + std::to_string(g.CellSpan(c, r).Y + 1);
            }
            s += ' ';
        }
        s += '\n';
    }
    return s;
}

} // namespace blockcheck
