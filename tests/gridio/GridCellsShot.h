// GridCellsShot: every real column's cells by row, hidden ones included,
// without showing them, as one string to compare: raw text, check box and
// state, merge span and base flag, brush and font colour.
//
//   const std::string before = RealColumnsShot(*grid);
//   ... Undo ...
//   EXPECT_EQ(before, RealColumnsShot(*grid));
#pragma once

#include <string>

#include "grid/ExGrid.h"
#include "gridbase/BaseGrid.h"

inline std::string RealColumnsShot(grid::TExStringGrid& g)
{
    std::string s;
    for (int r = 0; r < g.RowCount(); ++r) {
        for (int c = 0; c < g.AllColCount(); ++c) {
            s += "|" + g.GetRawCellText(c, r);
            bool state = false;
            if (g.GetCheckBoxState(c, r, state)) s += state ? "[x]" : "[ ]";
            if (const gridbase::TCellProperties* p = g.FindCellProperties(c, r)) {
                if (p->CellSpanX() || p->CellSpanY() || !p->IsBaseCell())
                    s += "{" + std::to_string(p->CellSpanX()) + "," + std::to_string(p->CellSpanY()) + "," +
                         std::to_string(p->IsBaseCell()) + "}";
                if (p->BrushColor() != gui::clNone) s += "b" + std::to_string(p->BrushColor());
                s += "f" + std::to_string(p->FontColor());
            }
        }
        s += "\n";
    }
    return s;
}
