// The string grid's cell scroll bar in tests: hovering a scroll-bar cell
// to get the bar the grid shows, and the place the bar belongs over a cell.
//
//   gui::TScrollBar* bar = gridtest::HoverCellScrollBar(G, 2, 3);
//   ASSERT_NE(bar, nullptr);
//   EXPECT_EQ(bar->BoundsRect(), gridtest::CellScrollBarPlace(G, 2, 3));
#pragma once

#include <ostream>

#include "grid/ExGrid.h"
#include "platform/gui/InputSim.h"
#include "platform/gui/StdCtrls.h"

namespace gui {
inline void PrintTo(const TRect& r, std::ostream* os)
{
    *os << "(" << r.Left << ", " << r.Top << ") - (" << r.Right << ", " << r.Bottom << ")";
}
} // namespace gui

namespace gridtest {

// Moves the pointer onto the cell's centre; the cell scroll bar the grid
// then shows, or null when none is visible.
inline gui::TScrollBar* HoverCellScrollBar(grid::TExStringGrid* g, int aCol, int aRow)
{
    const gui::TRect rc = g->gui::TCustomGrid::CellRect(aCol, aRow);
    gui::sim::MouseMove(g, (rc.Left + rc.Right) / 2, (rc.Top + rc.Bottom) / 2);
    for (int i = 0; i < g->ControlCount(); ++i)
        if (auto* b = dynamic_cast<gui::TScrollBar*>(g->Controls(i)); b && b->Visible()) return b;
    return nullptr;
}

// The bar's place over a cell: 17 pixels wide against the cell's right
// edge, kept one grid line inside the cell on the top, right and bottom.
inline gui::TRect CellScrollBarPlace(grid::TExStringGrid* g, int aCol, int aRow)
{
    const gui::TRect rc = g->gui::TCustomGrid::CellRect(aCol, aRow);
    const int line = g->GridLineWidth();
    return {rc.Right - line - 17, rc.Top + line, rc.Right - line, rc.Bottom - line};
}

} // namespace gridtest
