// A scripted drag loop for the drag tests: the pointer's screen places and
// button states the loop polls, step by step, and the centre of a cell.
#pragma once

#include <deque>
#include <utility>

#include "grid/ExGrid.h"
#include "gridbase/grddd.h"
#include "platform/gui/InputSim.h"

namespace GridDragScript {

// The drag loop's input; with no step left the button is released.
struct TScript : gridbase::TDragInput {
    std::deque<std::pair<gui::TPoint, bool>> Steps;
    gridbase::TDragInputState Poll() override
    {
        gridbase::TDragInputState s;
        if (Steps.empty()) return s;
        s.ScreenPos = Steps.front().first;
        s.LeftDown = Steps.front().second;
        Steps.pop_front();
        return s;
    }
};

inline gui::TPoint Centre(grid::TExStringGrid& g, int c, int r)
{
    const gui::TRect rc = g.gui::TCustomGrid::CellRect(c, r);
    return {(rc.Left + rc.Right) / 2, (rc.Top + rc.Bottom) / 2};
}

// Press on (c, row) of g, move past the drag's threshold, drop on (toC, toRow) of to.
inline void MouseDrag(grid::TExStringGrid& g, grid::TExStringGrid& to, int c, int row, int toC, int toRow)
{
    TScript script;
    const gui::TPoint at = to.ClientToScreen(Centre(to, toC, toRow));
    script.Steps = {{at, true}, {at, true}, {at, false}};
    g.SetOleDragInput(&script);
    const gui::TPoint p = Centre(g, c, row);
    gui::sim::MouseDown(&g, gui::TMouseButton::mbLeft, p.X, p.Y);
    gui::sim::MouseMove(&g, p.X + 6, p.Y, {gui::TShiftStateItem::ssLeft});
    gui::sim::MouseUp(&g, gui::TMouseButton::mbLeft, p.X + 6, p.Y);
    g.SetOleDragInput(nullptr);
}

} // namespace GridDragScript
