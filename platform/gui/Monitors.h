// The work area (the screen without panels and docks) of the monitor
// nearest to a control or a point, and the one rule by which every window
// the program places is brought into sight.
//
// The one rule: without a control, or when no monitor is known, the
// primary screen's work area (gui::Screen->WorkAreaRect()).
//
//   gui::TRect area = gui::WorkAreaNearest(grid);
//   form->SetBoundsRect(gui::OntoNearestWorkArea(form->BoundsRect()));
#pragma once

#include "platform/gui/Controls.h"

namespace gui {

TRect WorkAreaNearest(const TControl* control);

// The monitor nearest to a screen point: its whole rectangle and its work
// area (the primary screen's when no monitor is known).
struct TMonitorArea {
    TRect BoundsRect;
    TRect WorkareaRect;
};
TMonitorArea MonitorFromPoint(TPoint p);

// The work area of the monitor nearest to the bounds' centre.
TRect WorkAreaNearestBounds(const TRect& bounds);

// Window bounds as they can be seen in the work area given: no larger than
// it, and moved (not more than needed) wholly into it.  Sums are 64-bit, so
// a stored position near the integer limits moves too.  An empty area
// leaves the bounds alone.
TRect OntoWorkArea(const TRect& bounds, const TRect& area);
// The same onto the work area of the monitor nearest to the bounds' centre:
// a window stored on another (or a larger) screen never stays out of sight.
TRect OntoNearestWorkArea(const TRect& bounds);

} // namespace gui
