// TCustomGrid: scroll bars and their messages, the mouse (selecting,
// sizing and moving columns and rows, clicks on fixed cells).
#include "platform/gui/Grids.h"
#include "platform/rtl/Destruction.h"

#include <algorithm>

namespace gui {

namespace {

// Rounds the quotient half away from zero instead of truncating, e.g. (5, 3, 2) gives 15 + 1 = 16,
// / 2 = 8, and (-5, 3, 2) gives -16 / 2 = -8. The product is taken in 64 bits so two large ints
// cannot overflow.
int MulDivRound(int a, int b, int c)
{
    // A zero divisor yields 0 instead of faulting, which covers empty ranges such as a range whose
    // Max equals its Min.
    if (c == 0) return 0;
    long long p = static_cast<long long>(a) * b;
    return static_cast<int>((p + (p >= 0 ? c / 2 : -c / 2)) / c);
}

// A range set by the grid's owner without a page: the thumb stands at the
// owner's position in that range instead of following the top row, and a
// dragged thumb reports positions in it.
bool OwnerRange(const TScrollInfo& info) { return info.Page == 0 && info.Max > info.Min; }

// Maps the owner's Pos, clamped into Min..Max, onto 0..GridScrollBarMax; e.g. Min 0, Max 200, Pos
// 50 puts the thumb a quarter of the way along.
int OwnerThumb(const TScrollInfo& info)
{
    return MulDivRound(std::clamp(info.Pos, info.Min, info.Max) - info.Min, GridScrollBarMax, info.Max - info.Min);
}

} // namespace

// Sizes below one pixel are raised to 1. An unchanged size returns early, so nothing is moved or
// repainted.
void TCustomGrid::SetScrollBarSize(int pixels)
{
    pixels = std::max(1, pixels);
    if (pixels == FScrollBarSize) return;
    FScrollBarSize = pixels;
    MoveTopLeft(FTopLeft.X, FTopLeft.Y);  // within the new range
    UpdateScrollRange();
    Invalidate();
}

// Each shown bar takes its thickness from the right or bottom edge. The result is clamped at zero
// so a control narrower than a bar gives an empty rectangle, never a negative one.
TRect TCustomGrid::ClientRect() const
{
    int w = Width() - (FVertBar ? ScrollBarSize() : 0);
    int h = Height() - (FHorzBar ? ScrollBarSize() : 0);
    return {0, 0, std::max(0, w), std::max(0, h)};
}

// Decides which bars show. A bar shows when the style asks for it and either it is forced by
// ShowScrollBar or the axis can scroll past its fixed lines.
void TCustomGrid::ComputeScrollBars()
{
    const bool wantV = FScrollBars == TScrollStyle::ssVertical || FScrollBars == TScrollStyle::ssBoth;
    const bool wantH = FScrollBars == TScrollStyle::ssHorizontal || FScrollBars == TScrollStyle::ssBoth;
    // Both start off, so the first round measures the axes with no bars taking room.
    FVertBar = FHorzBar = false;
    // A bar takes room from the other direction: settle in a few rounds.
    for (int round = 0; round < 3; ++round) {
        bool v = wantV && (FForceVert || Vert().MaxFirst() > FFixedRows);
        bool h = wantH && (FForceHorz || Horz().MaxFirst() > FFixedCols);
        // A round that changes nothing ends the loop. If the bars still flip after three rounds,
        // the last round's choice stands.
        if (v == FVertBar && h == FHorzBar) break;
        FVertBar = v;
        FHorzBar = h;
    }
}

// Recomputes the bars, then turns the top-left cell into thumb positions in 0..GridScrollBarMax.
// For example, with 1 fixed row, a last possible top row of 11 and top row 6, the thumb sits at
// 5/10 of the maximum.
void TCustomGrid::UpdateScrollRange()
{
    bool oldV = FVertBar, oldH = FHorzBar;
    ComputeScrollBars();
    TGridCoord maxTL = MaxTopLeft();
    FVertPos = maxTL.Y > FFixedRows
                   ? MulDivRound(FTopLeft.Y - FFixedRows, GridScrollBarMax, maxTL.Y - FFixedRows)
                   : 0;
    FHorzPos = maxTL.X > FFixedCols
                   ? MulDivRound(FTopLeft.X - FFixedCols, GridScrollBarMax, maxTL.X - FFixedCols)
                   : 0;
    FVertPos = std::clamp(FVertPos, 0, GridScrollBarMax);
    FHorzPos = std::clamp(FHorzPos, 0, GridScrollBarMax);
    // An owner range set through SetScrollInfo overrides the position derived from the top row.
    if (OwnerRange(FVertInfo)) FVertPos = OwnerThumb(FVertInfo);
    if (OwnerRange(FHorzInfo)) FHorzPos = OwnerThumb(FHorzInfo);
    // A bar that appeared or vanished changes the client area, so the whole control repaints.
    // Otherwise only the strips right of and below the client area, where the bars are drawn,
    // repaint.
    if (oldV != FVertBar || oldH != FHorzBar) Invalidate();
    else if (FVertBar || FHorzBar) {
        TRect c = ClientRect();
        InvalidateRect({c.Right, 0, Width(), Height()});
        InvalidateRect({0, c.Bottom, Width(), Height()});
    }
}

// Turns a scroll code into a new first scrollable line. Line and page steps are not clamped here;
// the value goes to MoveTopLeft as it is.
void TCustomGrid::ModifyScrollBar(int bar, int code, int pos)
{
    const bool vert = bar == SB_VERT;
    TGridCoord maxTL = MaxTopLeft();
    const int fixed = vert ? FFixedRows : FFixedCols;
    const int maxFirst = vert ? maxTL.Y : maxTL.X;
    const int page = vert ? PageHeight() : PageWidth();
    int first = vert ? FTopLeft.Y : FTopLeft.X;
    switch (code) {
    case SB_LINEUP: --first; break;
    case SB_LINEDOWN: ++first; break;
    case SB_PAGEUP: first -= page; break;
    case SB_PAGEDOWN: first += page; break;
    // Dragging the thumb only scrolls live with goThumbTracking; otherwise only the final
    // SB_THUMBPOSITION moves the grid.
    case SB_THUMBTRACK:
        if (!FOptions.Contains(TGridOption::goThumbTracking)) return;
        [[fallthrough]];
    case SB_THUMBPOSITION:
        // The thumb position is scaled onto fixed..maxFirst; e.g. fixed 1, maxFirst 21 and a
        // position of half the maximum give first row 1 + 10 = 11.
        first = fixed + MulDivRound(std::clamp(pos, 0, GridScrollBarMax), maxFirst - fixed,
                                    GridScrollBarMax);
        break;
    case SB_TOP: first = fixed; break;
    case SB_BOTTOM: first = maxFirst; break;
    default: return;
    }
    if (vert) MoveTopLeft(FTopLeft.X, first);
    else MoveTopLeft(first, FTopLeft.Y);
}

void TCustomGrid::Dispatch(TMessage& message)
{
    switch (message.Msg) {
    case WM_VSCROLL:
    case WM_HSCROLL:
        // The low word of wParam carries the scroll code and the high word the position. The
        // position is read as a signed 16-bit value.
        ModifyScrollBar(message.Msg == WM_VSCROLL ? SB_VERT : SB_HORZ, message.WParamLo(),
                        static_cast<int16_t>(message.WParamHi()));
        message.Result = 0;
        return;
    case WM_GETDLGCODE:
        message.Result = DLGC_WANTARROWS;
        // With row selection the grid wants only arrows: no Tab and no characters, since no editor
        // opens then.
        if (FOptions.Contains(TGridOption::goRowSelect)) return;
        if (FOptions.Contains(TGridOption::goTabs)) message.Result |= DLGC_WANTTAB;
        if (FOptions.Contains(TGridOption::goEditing)) message.Result |= DLGC_WANTCHARS;
        return;
    default:
        TCustomControl::Dispatch(message);
    }
}

// An owner-set page wins: visible is the page and total is the range length, at least one page.
// Otherwise the counts are visible versus scrollable (non-fixed) rows or columns.
void TCustomGrid::ScrollBarExtent(int bar, int& visible, int& total) const
{
    const TScrollInfo& info = bar == SB_VERT ? FVertInfo : FHorzInfo;
    if (info.Page > 0) {
        visible = info.Page;
        total = std::max(info.Page, info.Max - info.Min + 1);
        return;
    }
    if (bar == SB_VERT) {
        visible = VisibleRowCount();
        total = FRowCount - FFixedRows;
    } else {
        visible = VisibleColCount();
        total = FColCount - FFixedCols;
    }
}

// Lays out one bar. The two buttons are each a bar thickness long but at most half the client
// length, so they never overlap. The track lies between them.
TCustomGrid::BarGeometry TCustomGrid::ScrollBarGeometry(int bar) const
{
    int visible, total;
    ScrollBarExtent(bar, visible, total);
    visible = std::max(1, visible);
    total = std::max(1, total);
    BarGeometry g;
    const int s = ScrollBarSize();
    TRect c = ClientRect();
    if (bar == SB_VERT) {
        g.Whole = {c.Right, 0, c.Right + s, c.Bottom};
        g.Up = {g.Whole.Left, 0, g.Whole.Right, std::min(s, c.Bottom / 2)};
        g.Down = {g.Whole.Left, std::max(g.Up.Bottom, c.Bottom - s), g.Whole.Right, c.Bottom};
        g.Track = {g.Whole.Left, g.Up.Bottom, g.Whole.Right, g.Down.Top};
        // The thumb length is proportional to visible/total but at least s/2 + 4 pixels and at
        // most the track. E.g. track 100, visible 10, total 40 gives 25.
        int len = std::max(s / 2 + 4, g.Track.Height() * visible / total);
        len = std::min(len, g.Track.Height());
        // The thumb travels over the track length minus its own, in proportion to FVertPos.
        int top = g.Track.Top + MulDivRound(g.Track.Height() - len, FVertPos, GridScrollBarMax);
        g.Thumb = {g.Whole.Left + 2, top, g.Whole.Right - 2, top + len};
    } else {
        g.Whole = {0, c.Bottom, c.Right, c.Bottom + s};
        g.Up = {0, g.Whole.Top, std::min(s, c.Right / 2), g.Whole.Bottom};
        g.Down = {std::max(g.Up.Right, c.Right - s), g.Whole.Top, c.Right, g.Whole.Bottom};
        g.Track = {g.Up.Right, g.Whole.Top, g.Down.Left, g.Whole.Bottom};
        int len = std::max(s / 2 + 4, g.Track.Width() * visible / total);
        len = std::min(len, g.Track.Width());
        int left = g.Track.Left + MulDivRound(g.Track.Width() - len, FHorzPos, GridScrollBarMax);
        g.Thumb = {left, g.Whole.Top + 2, left + len, g.Whole.Bottom - 2};
    }
    return g;
}

void TCustomGrid::ScrollBarRects(int bar, TRect& whole, TRect& up, TRect& down, TRect& thumb) const
{
    const BarGeometry g = ScrollBarGeometry(bar);
    whole = g.Whole;
    up = g.Up;
    down = g.Down;
    thumb = g.Thumb;
}

// The vertical bar is tested first. Any press inside a shown bar returns true, even on a disabled
// bar, where it does nothing.
bool TCustomGrid::ScrollBarMouseDown(int x, int y)
{
    for (int bar : {SB_VERT, SB_HORZ}) {
        if (!(bar == SB_VERT ? FVertBar : FHorzBar)) continue;
        BarGeometry g = ScrollBarGeometry(bar);
        TPoint p{x, y};
        if (!g.Whole.Contains(p)) continue;
        if (!ScrollBarEnabled(bar)) return true;
        const uint32_t msg = bar == SB_VERT ? WM_VSCROLL : WM_HSCROLL;
        if (g.Up.Contains(p)) Perform(msg, SB_LINEUP);
        else if (g.Down.Contains(p)) Perform(msg, SB_LINEDOWN);
        else if (g.Thumb.Contains(p)) {
            // A press on the thumb only starts a drag. The offset inside the thumb is kept so
            // MouseMove can place the thumb's edge without a jump.
            FBarDrag = bar;
            FBarDragOfs = bar == SB_VERT ? y - g.Thumb.Top : x - g.Thumb.Left;
        } else if (bar == SB_VERT ? y < g.Thumb.Top : x < g.Thumb.Left) {
            Perform(msg, SB_PAGEUP);
        } else {
            Perform(msg, SB_PAGEDOWN);
        }
        return true;
    }
    return false;
}

// Converts the dragged thumb edge into a position. room is the thumb's free travel and at is its
// offset along the track; e.g. room 80 and at 40 give half of GridScrollBarMax.
void TCustomGrid::ScrollBarMouseMove(int x, int y, bool release)
{
    BarGeometry g = ScrollBarGeometry(FBarDrag);
    int room, at;
    if (FBarDrag == SB_VERT) {
        room = g.Track.Height() - g.Thumb.Height();
        at = y - FBarDragOfs - g.Track.Top;
    } else {
        room = g.Track.Width() - g.Thumb.Width();
        at = x - FBarDragOfs - g.Track.Left;
    }
    int pos = room > 0 ? std::clamp(MulDivRound(at, GridScrollBarMax, room), 0, GridScrollBarMax) : 0;
    const TScrollInfo& info = FBarDrag == SB_VERT ? FVertInfo : FHorzInfo;
    // With an owner range, the position is reported in Min..Max instead of the grid's own scale.
    if (OwnerRange(info))
        pos = info.Min + (room > 0 ? std::clamp(MulDivRound(at, info.Max - info.Min, room), 0, info.Max - info.Min) : 0);
    // A release sends SB_THUMBPOSITION and a move sends SB_THUMBTRACK. The position rides in the
    // high word of wParam.
    Perform(FBarDrag == SB_VERT ? WM_VSCROLL : WM_HSCROLL,
            MAKEWPARAM(release ? SB_THUMBPOSITION : SB_THUMBTRACK, pos));
}

// ------------------------------------------------------------------ mouse

void TCustomGrid::CalcSizingState(int x, int y, TGridState& state, int& index, int& sizingPos,
                                  int& sizingOfs)
{
    // Column sizing is looked for only within the fixed-row band at the top, and row sizing only
    // within the fixed-column band at the left. The grab zone is 3 pixels either side of a line's
    // far edge.
    state = TGridState::gsNormal;
    index = -1;
    const int zone = 3;
    AxisInfo h = Horz(), v = Vert();
    if (FOptions.Contains(TGridOption::goColSizing) && y >= 0 && y < v.FixedBoundary) {
        for (int i = 0; i < FColCount; ++i) {
            int start = h.Start(i);
            // Entries whose Start is negative are skipped.
            if (start < 0) continue;
            int end = AxisInfo::Add(start, h.Extent(i));
            // The loop does not stop at a match, so when narrow lines put two edges in the zone,
            // the later one wins.
            if (std::abs(x - end) <= zone) {
                state = TGridState::gsColSizing;
                index = i;
                sizingPos = start;
                // The grab offset keeps the edge under the cursor. E.g. start 100, end 150, press
                // at 148 gives an offset of 2; moving to 170 later sets a width of 170 + 2 - 100 =
                // 72.
                sizingOfs = end - x;
            }
        }
    }
    // Row edges are tried only when no column edge matched.
    if (state == TGridState::gsNormal && FOptions.Contains(TGridOption::goRowSizing) && x >= 0 &&
        x < h.FixedBoundary) {
        for (int i = 0; i < FRowCount; ++i) {
            int start = v.Start(i);
            if (start < 0) continue;
            int end = AxisInfo::Add(start, v.Extent(i));
            if (std::abs(y - end) <= zone) {
                state = TGridState::gsRowSizing;
                index = i;
                sizingPos = start;
                sizingOfs = end - y;
            }
        }
    }
}

void TCustomGrid::CalcSizingState(int x, int y, TGridState& state, int& index, int& sizingPos,
                                  int& sizingOfs, TGridDrawInfo&)
{
    // The draw info is not used; the call forwards to the five-argument form.
    CalcSizingState(x, y, state, index, sizingPos, sizingOfs);
}

void TCustomGrid::CalcDrawInfo(TGridDrawInfo& info) const
{
    auto fill = [](const AxisInfo& a, TGridAxisDrawInfo& d) {
        d.FixedBoundary = a.FixedBoundary;
        d.GridBoundary = a.GridBoundary;
        d.FixedCellCount = a.FixedCount;
        d.FirstGridCell = a.First;
        d.LastFullVisibleCell = a.LastFullVisible;
        d.LastVisibleCell = a.LastVisible;
        d.GridCellCount = a.Count;
    };
    fill(Horz(), info.Horz);
    fill(Vert(), info.Vert);
}

// Stores the owner's scroll data. For a range without a page, the thumb moves at once to the
// owner's position. A repaint happens only when that bar is shown.
void TCustomGrid::SetScrollInfo(int bar, const TScrollInfo& info)
{
    (bar == SB_VERT ? FVertInfo : FHorzInfo) = info;
    if (OwnerRange(info)) (bar == SB_VERT ? FVertPos : FHorzPos) = OwnerThumb(info);
    if (bar == SB_VERT ? FVertBar : FHorzBar) Invalidate();
}

TScrollInfo TCustomGrid::GetScrollInfo(int bar) const
{
    TScrollInfo info = bar == SB_VERT ? FVertInfo : FHorzInfo;
    // The stored data is returned with Pos replaced by the thumb position the grid actually uses.
    info.Pos = bar == SB_VERT ? FVertPos : FHorzPos;
    return info;
}

void TCustomGrid::ShowScrollBar(int bar, bool show)
{
    // Forcing only adds a bar that the scroll style already allows, because ComputeScrollBars
    // still requires the style.
    if (bar == SB_VERT || bar == SB_BOTH) FForceVert = show;
    if (bar == SB_HORZ || bar == SB_BOTH) FForceHorz = show;
    UpdateScrollRange();
}

void TCustomGrid::EnableScrollBar(int bar, uint32_t flags)
{
    // Only ESB_DISABLE_BOTH disables; any other flags value enables the chosen bars.
    const bool disable = flags == ESB_DISABLE_BOTH;
    bool changed = false;
    if ((bar == SB_VERT || bar == SB_BOTH) && FVertDisabled != disable) FVertDisabled = disable, changed = true;
    if ((bar == SB_HORZ || bar == SB_BOTH) && FHorzDisabled != disable) FHorzDisabled = disable, changed = true;
    if (changed && (FVertBar || FHorzBar)) Invalidate();
}

// By default every column drag is accepted and its indexes are left as they are.
bool TCustomGrid::BeginColumnDrag(int&, int&, const TPoint&) { return true; }
bool TCustomGrid::EndColumnDrag(int&, int&, const TPoint&) { return true; }

void TCustomGrid::MouseDown(TMouseButton button, TShiftState shift, int x, int y)
{
    TRect client = ClientRect();
    // Left presses in the bar area bypass focus, sizing and selection and go to the bar logic
    // alone.
    if (button == TMouseButton::mbLeft && (x >= client.Right || y >= client.Bottom)) {
        ScrollBarMouseDown(x, y);
        TCustomControl::MouseDown(button, shift, x, y);
        return;
    }
    // The handlers of the focus taken, and a caller's handler asked whether
    // the line may be sized, may free the grid: the press ends there.
    rtl::TFreeWatch self(this);
    if (AcquireFocus() && CanFocus() && !Focused()) SetFocus();
    if (self.Gone()) return;
    // A double click neither starts sizing nor moves the selection.
    if (button == TMouseButton::mbLeft && !shift.Contains(TShiftStateItem::ssDouble)) {
        TGridState state;
        int index, pos, ofs;
        TGridDrawInfo info;
        CalcDrawInfo(info);
        CalcSizingState(x, y, state, index, pos, ofs, info);
        if (self.Gone()) return;
        if (state != TGridState::gsNormal) {
            FGridState = state;
            FSizingIndex = index;
            FSizingPos = pos;
            // The size at press time is kept alongside the grab data.
            FSizingStartSize = state == TGridState::gsColSizing ? ColWidths(index) : RowHeights(index);
            FSizingOfs = ofs;
        } else {
            TGridCoord cell = MouseCoord(x, y);
            // A negative X from MouseCoord leaves the grid in its current state.
            if (cell.X >= 0) {
                const bool fixedRow = cell.Y < FFixedRows, fixedCol = cell.X < FFixedCols;
                int origin = cell.X, dest = cell.X;
                // A header cell of a scrollable column starts a column move, but only if
                // BeginColumnDrag accepts it.
                if (fixedRow && !fixedCol && FOptions.Contains(TGridOption::goColMoving) &&
                    BeginColumnDrag(origin, dest, {x, y})) {
                    FGridState = TGridState::gsColMoving;
                    FMoveIndex = FMovePos = origin;
                } else if (fixedCol && !fixedRow && FOptions.Contains(TGridOption::goRowMoving)) {
                    FGridState = TGridState::gsRowMoving;
                    FMoveIndex = FMovePos = cell.Y;
                } else if (fixedRow || fixedCol) {
                    // A press on any other fixed cell, including the corner where both are fixed,
                    // is only remembered; MouseUp decides whether it was a click.
                    FPressedCell = cell;
                } else if (FOptions.Contains(TGridOption::goEditing) && cell == FCurrent &&
                           !FOptions.Contains(TGridOption::goRowSelect)) {
                    // Pressing the current cell of an editable grid opens the editor instead of
                    // moving.
                    ShowEditor();
                } else {
                    // The third argument is false while Shift is held.
                    MoveColRow(cell.X, cell.Y, !shift.Contains(TShiftStateItem::ssShift), true);
                    if (self.Gone()) return;   // a caller's handler freed the grid
                    UpdateEdit();
                    if (self.Gone()) return;
                    // From here MouseMove drags the selection.
                    FGridState = TGridState::gsSelecting;
                }
            }
        }
    }
    if (self.Gone()) return;  // the editor shown, or a column drag begun, called out
    TCustomControl::MouseDown(button, shift, x, y);
}

void TCustomGrid::MouseMove(TShiftState shift, int x, int y)
{
    // A caller's handler told of the move or asked about a sizing may free
    // the grid: nothing of it is touched after.
    rtl::TFreeWatch self(this);
    // A thumb drag takes every move until the button is released.
    if (FBarDrag >= 0) {
        ScrollBarMouseMove(x, y, false);
    } else {
        switch (FGridState) {
        case TGridState::gsSelecting: {
            TGridCoord cell = MouseCoord(x, y);
            // The selection follows only onto scrollable cells, and only when the cell differs
            // from the current one.
            if (cell.X >= FFixedCols && cell.Y >= FFixedRows && !(cell == FCurrent))
                MoveColRow(cell.X, cell.Y, false, true);
            break;
        }
        case TGridState::gsColSizing:
            // Width comes from the grab offset described in CalcSizingState, with a minimum of one
            // pixel.
            SetColWidths(FSizingIndex, std::max(1, x + FSizingOfs - FSizingPos));
            break;
        case TGridState::gsRowSizing:
            SetRowHeights(FSizingIndex, std::max(1, y + FSizingOfs - FSizingPos));
            break;
        case TGridState::gsColMoving: {
            // While moving, only the target index is tracked; the column or row is moved on
            // release.
            int c = Horz().CellAt(x);
            if (c >= FFixedCols) FMovePos = c;
            break;
        }
        case TGridState::gsRowMoving: {
            int r = Vert().CellAt(y);
            if (r >= FFixedRows) FMovePos = r;
            break;
        }
        // With no gesture under way, the hover only picks the cursor, showing a splitter over a
        // sizable edge.
        default: {
            TGridState state;
            int index, pos, ofs;
            TGridDrawInfo info;
            CalcDrawInfo(info);
            CalcSizingState(x, y, state, index, pos, ofs, info);
            if (self.Gone()) return;
            // Shown, not stored: the grid's own Cursor stays what it was set to.
            ShowWindowCursor(this, state == TGridState::gsColSizing   ? crHSplit
                                   : state == TGridState::gsRowSizing ? crVSplit
                                                                      : Cursor());
        }
        }
    }
    if (self.Gone()) return;
    TCustomControl::MouseMove(shift, x, y);
}

void TCustomGrid::MouseUp(TMouseButton button, TShiftState shift, int x, int y)
{
    // The final thumb position is sent before the drag ends.
    if (FBarDrag >= 0) {
        ScrollBarMouseMove(x, y, true);
        FBarDrag = -1;
    }
    switch (FGridState) {
    case TGridState::gsColMoving: {
        int origin = FMoveIndex, dest = FMovePos;
        // The state is cleared before EndColumnDrag or MoveColumn is called, so the grid is
        // already out of the moving state while they run.
        FGridState = TGridState::gsNormal;
        if (origin != dest && EndColumnDrag(origin, dest, {x, y})) MoveColumn(origin, dest);
        break;
    }
    case TGridState::gsRowMoving: {
        int origin = FMoveIndex, dest = FMovePos;
        FGridState = TGridState::gsNormal;
        if (origin != dest) MoveRow(origin, dest);
        break;
    }
    default: {
        TGridCoord pressed = FPressedCell;
        FPressedCell = {-1, -1};
        FGridState = TGridState::gsNormal;
        // A fixed-cell click fires only for a left release over the same cell that was pressed,
        // and only when the option matching that cell's fixed band is set.
        if (pressed.X >= 0 && button == TMouseButton::mbLeft && MouseCoord(x, y) == pressed &&
            ((FOptions.Contains(TGridOption::goFixedColClick) && pressed.Y < FFixedRows) ||
             (FOptions.Contains(TGridOption::goFixedRowClick) && pressed.X < FFixedCols)))
            FixedCellClick(pressed.X, pressed.Y);
    }
    }
    // Sizing and moving indexes return to -1 after any release.
    FSizingIndex = FMoveIndex = FMovePos = -1;
    TCustomControl::MouseUp(button, shift, x, y);
}

} // namespace gui
