// TGridDragScroll and TGridScrollHint: the grid's scrolling while a drag
// passes its edges, and the hint shown while a scroll thumb is dragged.
#include "grid/ExGridDragScroll.h"

#include <algorithm>

#include "grid/ExGrid.h"
#include "grid/ExGridHints.h"
#include "platform/gui/ExtCtrls.h"

namespace grid {

// ------------------------------------------------------------ drag scroll

gui::TTimer* TGridDragScroll::Timer()
{
    // Made once and reused; it starts disabled so that Update sets the first interval before the
    // timer ever runs.
    if (!FTimer) {
        FTimer = new gui::TTimer(&G);
        FTimer->SetEnabled(false);
        FTimer->OnTimer = [this](rtl::TObject*) { Step(); };
    }
    return FTimer;
}

void TGridDragScroll::Stop()
{
    if (FTimer) FTimer->SetEnabled(false);
}

void TGridDragScroll::Update(int x, int y, gui::TDragState state)
{
    using D = TDragScrollDirections;
    // Kept so Update can tell a drag that was already scrolling from one that just reached a
    // margin.
    const TDragScrollDirection previous = FDirection;
    FDirection = {};
    const TDragScrollOptions* o = G.DragScrollOptions();
    // Inactive options or dsDragLeave leave FDirection empty, which stops the timer below.
    if (o->Active() && state != gui::TDragState::dsDragLeave) {
        const TDragScrollMargins* m = o->Margins();
        // Vertical and horizontal edges are tested separately, so a corner gives two directions:
        // y=2 with TopMargin 10 and x past Width-RightMargin gives {dsdUp, dsdRight}.
        if (y < m->TopMargin()) FDirection.Include(D::dsdUp);
        else if (y > G.Height() - m->BottomMargin()) FDirection.Include(D::dsdDown);
        if (x < m->LeftMargin()) FDirection.Include(D::dsdLeft);
        else if (x > G.Width() - m->RightMargin()) FDirection.Include(D::dsdRight);
    }
    if (FDirection.Empty()) {
        Stop();
        return;
    }
    gui::TTimer* t = Timer();
    // The clamp keeps the interval at least 1 even when the delay is zero or negative.
    const auto initial = static_cast<unsigned>(std::max(1, o->Delays()->InitialDelay()));
    if (!t->Enabled()) {
        t->SetInterval(initial);
        t->SetEnabled(true);
    } else if (!previous.Empty() && t->Interval() != initial) {
        // Scrolling already repeats: the pointer moved, so wait the first delay again.
        t->SetInterval(initial);
    }
}

void TGridDragScroll::Step()
{
    using D = TDragScrollDirections;
    const TDragScrollOptions* o = G.DragScrollOptions();
    // Options switched off during a drag stop the timer at the next tick.
    if (!o->Active()) {
        FTimer->SetEnabled(false);
        return;
    }
    // Later ticks use the repeat delay; a pointer move in Update puts the initial delay back.
    FTimer->SetInterval(static_cast<unsigned>(std::max(1, o->Delays()->RepeatDelay())));
    bool canScroll = true;
    // A handler can veto this tick only; the timer keeps running.
    if (const auto handler = G.OnDragScroll) handler(&G, G.TopRow(), G.LeftCol(), FDirection, canScroll);
    if (!canScroll) return;
    const TDragScrollDirection d = FDirection;
    const int fixedRows = G.gridbase::TBaseGrid::FixedRows(), fixedCols = G.gridbase::TBaseGrid::FixedCols();
    if (d.Contains(D::dsdUp) && G.TopRow() > fixedRows) G.SetTopRow(G.TopRow() - 1);
    // Scrolls down only while rows remain below the visible ones: TopRow 5, VisibleRowCount 10 and
    // RowCount 15 give 15 < 15, so no scroll.
    if (d.Contains(D::dsdDown) && G.TopRow() + G.VisibleRowCount() < G.RowCount()) G.SetTopRow(G.TopRow() + 1);
    if (d.Contains(D::dsdLeft) && G.LeftCol() > fixedCols) G.SetLeftCol(G.LeftCol() - 1);
    if (d.Contains(D::dsdRight) && G.VisibleColCount() + G.LeftCol() < G.ColCount()) G.SetLeftCol(G.LeftCol() + 1);
}

// ------------------------------------------------------------ scroll hint

void TGridScrollHint::Show(const std::string& text)
{
    FText = text;
    // The window is created hidden and reused for every later hint.
    if (!FWindow) {
        FWindow = new THTMLHintWindow(&G);
        FWindow->SetVisible(false);
        // A pop-up window of the grid, floating over the form.
        FWindow->SetParent(&G);
    }
    FWindow->SetColor(G.HintColor());
    SetHTMLHintFontName(G.Font()->Name());
    const gui::TRect size = FWindow->CalcHintRect(100, text, nullptr);
    const gui::TPoint at = gui::GetCursorPos();
    // The hint sits 10 pixels right of the cursor, sized to the measured text.
    FWindow->ActivateHint({at.X + 10, at.Y, at.X + 10 + size.Width(), at.Y + size.Height()}, text);
}

void TGridScrollHint::Hide()
{
    // Cleared so that Text() reports no hint even if the window was already hidden.
    FText.clear();
    if (FWindow && FWindow->Visible()) FWindow->Hide();
}

} // namespace grid
