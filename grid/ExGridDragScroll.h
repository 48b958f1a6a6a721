// ExGridDragScroll: two small helpers the string grid (grid/ExGrid.h) owns
// for scrolling aids.  TGridDragScroll scrolls the grid while a drag passes
// near its edges (DragScrollOptions: margins, delays, OnDragScroll);
// TGridScrollHint shows the hint next to the pointer while a scroll thumb is
// dragged (ScrollHints, OnScrollHint).  The grid reaches them through
// DragScroll() and ScrollHint().
//
//   grid->DragScroll().Update(x, y, gui::TDragState::dsDragMove);  // near an edge: the timer runs
//   grid->DragScroll().Direction();                               // {dsdDown} below the bottom margin
#pragma once

#include <string>

#include "grid/ExGridLookSettings.h"
#include "platform/gui/Controls.h"

namespace gui {
class TTimer;
}

namespace grid {

class TExStringGrid;
class THTMLHintWindow;

class TGridDragScroll {
public:
    explicit TGridDragScroll(TExStringGrid& grid) : G(grid) {}
    // The drag-scroll timer, made (stopped) on first use; owned by the grid.
    gui::TTimer* Timer();
    // A drag (the library's or a drop target's) at client (x, y): sets the
    // directions from the margins and starts or stops the timer;
    // dsDragLeave stops it.
    void Update(int x, int y, gui::TDragState state);
    // Stops the timer (a drop ended the drag).
    void Stop();
    TDragScrollDirection Direction() const { return FDirection; }

private:
    // One tick: one row and one column per direction.
    void Step();
    TExStringGrid& G;
    gui::TTimer* FTimer = nullptr;
    TDragScrollDirection FDirection;
};

class TGridScrollHint {
public:
    explicit TGridScrollHint(TExStringGrid& grid) : G(grid) {}
    // Shows text next to the pointer (the window is made on first use).
    void Show(const std::string& text);
    void Hide();
    // The text shown now (empty when none), and the window (nullptr until
    // the first hint).
    const std::string& Text() const { return FText; }
    THTMLHintWindow* Window() const { return FWindow; }

private:
    TExStringGrid& G;
    THTMLHintWindow* FWindow = nullptr;
    std::string FText;
};

} // namespace grid
