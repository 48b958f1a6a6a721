// The chart control's mouse: panning and zooming the mouse-affected layers,
// zoom and rubber-band windows, dragging cross-hairs and text labels, the
// mouse box a program waits for, the read-out and the screen cursor.

#include "chart/PlotChart.h"

#include <algorithm>
#include <cmath>

#include "platform/gui/Forms.h"
#include "platform/gui/Messages.h"
#include "platform/rtl/Destruction.h"
#include "platform/rtl/ScopeGuard.h"

namespace chart {

using gui::TMouseButton;
using gui::TPoint;
using gui::TShiftState;
using gui::TShiftStateItem;

namespace {
bool IsWindowAction(TMouseActMode a)
{
    return a == TMouseActMode::maRubberBand || a == TMouseActMode::maZoomWind || a == TMouseActMode::maZoomWindPos;
}
bool IsDragAction(TMouseActMode a)
{
    return a == TMouseActMode::maPan || a == TMouseActMode::maPanHoriz || a == TMouseActMode::maPanVert ||
           a == TMouseActMode::maZoomDrag;
}
} // namespace

// Both edges count as inside: with a width of 400, MarginRight 10 and ShadowWidth 3, the last x
// inside is 387, and the shadow strip is outside.
bool TCustomPlotChart::InPlot(int x, int y) const
{
    return x >= FArea.MarginLeft && x <= Width() - FArea.MarginRight - FArea.ShadowWidth && y >= FArea.MarginTop &&
           y <= Height() - FArea.MarginBottom - FArea.ShadowWidth;
}

// The std::max keeps each upper bound at or above its lower bound, which std::clamp needs: a
// control 20 wide with MarginLeft 30 clamps every x to 30.
TPoint TCustomPlotChart::ClampToPlot(int x, int y) const
{
    return {std::clamp(x, FArea.MarginLeft, std::max(FArea.MarginLeft, Width() - FArea.MarginRight - FArea.ShadowWidth)),
            std::clamp(y, FArea.MarginTop, std::max(FArea.MarginTop, Height() - FArea.MarginBottom - FArea.ShadowWidth))};
}

// The window rectangles are drawn in XOR over a copy of the chart's
// picture, so drawing one again takes it away.
void TCustomPlotChart::ToggleWindowRect(TPoint a, TPoint b)
{
    // The corners are sorted so that a drag in any direction gives the same rectangle, which the
    // search needs in order to find and drop the one drawn before.
    const gui::TRect r(std::min(a.X, b.X), std::min(a.Y, b.Y), std::max(a.X, b.X) + 1, std::max(a.Y, b.Y) + 1);
    const auto it = std::find(FWindowRects.begin(), FWindowRects.end(), r);
    if (it != FWindowRects.end()) FWindowRects.erase(it);
    else FWindowRects.push_back(r);
    // Without a parent the list still changes, but nothing is shown.
    if (!Parent()) return;
    // Each call starts again from the clean chart picture and draws every listed rectangle, so the
    // screen shows exactly the rectangles still in the list.
    gui::TBitmap shown;
    shown.Assign(FChartBmp.get());
    gui::TCanvas& c = *shown.Canvas();
    c.Pen()->SetColor(gui::clWhite);
    c.Pen()->SetMode(gui::TPenMode::pmXor);
    c.Brush()->SetStyle(gui::TBrushStyle::bsClear);
    for (const gui::TRect& w : FWindowRects) c.Rectangle(w);
    c.Pen()->SetMode(gui::TPenMode::pmCopy);
    c.Brush()->SetStyle(gui::TBrushStyle::bsSolid);
    CopyToControl(shown, 0, 0);
}

void TCustomPlotChart::DblClick()
{
    const rtl::TFreeWatch self(this);   // OnDblClick may free the control
    gui::TCustomControl::DblClick();
    if (self.Gone()) return;
    // The next press or release, whichever comes first, is dropped and clears this flag.
    FWasDblClk = true;
}

// ------------------------------------------------------------------ down

void TCustomPlotChart::MouseDown(TMouseButton button, TShiftState shift, int x, int y)
{
    if (FWasDblClk) {
        FWasDblClk = false;
        return;
    }
    // A caller's handler of a gesture's events may free the chart.
    const rtl::TFreeWatch alive(this);
    gui::TCustomControl::MouseDown(button, shift, x, y);
    if (alive.Gone()) return;
    // MouseBox set this state and waits. A right press cancels, so its loop returns false; any
    // other button starts the box at the press point.
    if (FMouseBoxState == TMouseBoxState::msFirstCorner) {
        if (button == TMouseButton::mbRight) {
            FMouseBoxState = TMouseBoxState::msNormal;
        } else {
            // The corners are kept as pressed and released; only the
            // rectangle drawn while the mouse moves stays in the plot.
            FMouseBox1 = FMouseBoxCorner = {x, y};
            FMouseBoxState = TMouseBoxState::msRectDraw;
            // Shown from the press on, so that the first move's erase
            // takes it away instead of leaving a dot.
            ToggleWindowRect(FMouseBox1, FMouseBoxCorner);
        }
    }
    // A new window starts only on a left press inside the plot, and only when no window is being
    // drawn.
    if (IsWindowAction(FMouseAction) && FZoomState == TZoomState::zsNormal && button == TMouseButton::mbLeft &&
        InPlot(x, y)) {
        FZoomState = TZoomState::zsDrawWin;
        FWindAnchor = FWindCorner = {x, y};
        ToggleWindowRect(FWindAnchor, FWindCorner);
    }
}

// ------------------------------------------------------------------ move

void TCustomPlotChart::TakeAnchors(int x, int y)
{
    // Every layer's anchor is taken, not only the mouse-affected ones. DragRanges measures from
    // these anchors, so each move is applied to the range at the press rather than added to the
    // last move.
    for (int i = 1; i <= MaxLayers; ++i) {
        TAnchor& a = FAnchors[i];
        a.X = x;
        a.Y = y;
        const TLayerRange r = LayerRange(i);
        a.LoX = r.XLo;
        a.HiX = r.XHi;
        a.LoY = r.YLo;
        a.HiY = r.YHi;
    }
}

void TCustomPlotChart::DragRanges(int x, int y)
{
    // While the layers change, painting is held off so that one repaint follows; the guard puts
    // the old value back if anything raises.
    const bool saved = FSuppressPaint;
    auto restore = rtl::OnScopeExit([this, saved] { FSuppressPaint = saved; });
    FSuppressPaint = true;
    const double PW = FArea.PlotWidth(), PH = FArea.PlotHeight();
    for (int i = 1; i <= MaxLayers; ++i) {
        if (!FMouseAffLayer.test(static_cast<std::size_t>(i))) continue;
        const TAnchor& a = FAnchors[i];
        const double dxp = x - a.X, dyp = y - a.Y;
        const TLayerRange cur = LayerRange(i);
        double xLo = cur.XLo, xHi = cur.XHi, yLo = cur.YLo, yHi = cur.YHi;
        // Zoom drag: a drag right of 100 px on a 400 px control gives g = 0.75, so an anchor range
        // of 0..100 becomes 12.5..87.5 around its centre. Dragging down makes c above 1 and widens
        // y. An isometric chart uses g for both axes.
        if (FMouseAction == TMouseActMode::maZoomDrag) {
            const double g = 1 - dxp / Width();
            const double c = FIsometric ? g : 1 + dyp / Height();
            const double hx = (a.HiX - a.LoX) * g / 2, hy = (a.HiY - a.LoY) * c / 2;
            const double cx = (a.HiX + a.LoX) / 2, cy = (a.HiY + a.LoY) / 2;
            xLo = cx - hx;
            xHi = cx + hx;
            yLo = cy - hy;
            yHi = cy + hy;
        } else {
            if (FMouseAction != TMouseActMode::maPanVert && PW > 0) {
                if (FScalePropsX[i]->Logarithmic()) {
                    // The factor uses the current range's ratio and is applied to the anchor
                    // range. For a range of 1..100, PW 200 and a drag right of 100 px, f =
                    // 100^-0.5 = 0.1, so the range becomes 0.1..10.
                    const double f = std::exp(std::log(cur.XHi / cur.XLo) * -dxp / PW);
                    xLo = f * a.LoX;
                    xHi = f * a.HiX;
                } else {
                    // The shift is the drag's share of the plot width times the span, taken away
                    // so that the data follows the pointer: half the plot to the right moves the
                    // range down half a span.
                    const double shift = (cur.XHi - cur.XLo) * dxp / PW;
                    xLo = a.LoX - shift;
                    xHi = a.HiX - shift;
                }
            }
            if (FMouseAction != TMouseActMode::maPanHoriz && PH > 0) {
                if (FScalePropsY[i]->Logarithmic()) {
                    const double f = std::exp(std::log(cur.YHi / cur.YLo) * dyp / PH);
                    yLo = f * a.LoY;
                    yHi = f * a.HiY;
                } else {
                    // Added rather than taken away, because screen y grows downward while the
                    // range's y grows upward.
                    const double shift = (cur.YHi - cur.YLo) * dyp / PH;
                    yLo = a.LoY + shift;
                    yHi = a.HiY + shift;
                }
            }
        }
        ApplyJointRange(i, false, true, xLo, yLo, xHi, yHi);
    }
    SetSuppressPaint(saved);   // repaints when painting was allowed
    restore.Dismiss();         // OnZoomPan may free the chart
    // The handler is copied into a local before the call, so the call does not depend on the
    // chart's member once the chart is freed.
    if (const auto handler = OnZoomPan) handler(this);
}

// Within the pixel limit: a label placed at 1e308 or NaN, or mapped from
// data far outside the range, leaves sums the drawing and the mouse can make.
TPoint TCustomPlotChart::LabelAnchor(const TTextLabel& l) const
{
    // Positions not attached to data are read as pixels. The attach mode chooses which axis comes
    // from the data mapping instead.
    const TPoint mapped = R2M(l.Layer(), l.PosX(), l.PosY());
    TPoint p(PixelWithinLimit(l.PosX()), PixelWithinLimit(l.PosY()));
    switch (l.AttachToData()) {
    case TTxtLblAttachMode::tlamNone: break;
    case TTxtLblAttachMode::tlamXOnly: p.X = mapped.X; break;
    case TTxtLblAttachMode::tlamYOnly: p.Y = mapped.Y; break;
    case TTxtLblAttachMode::tlamBoth: p = mapped; break;
    }
    ClampPixelPair(p.X, p.Y);
    return p;
}

int TCustomPlotChart::NearestCrossHair(int x, int y) const
{
    // Index 1 is returned when no cross-hair qualifies. Ties keep the lower index.
    int best = 1;
    double bestDist = 1.7e308;
    for (int i = 1; i <= MaxCrossHairs; ++i) {
        const TCrossHair& ch = *FCrossHairs[i];
        const TPoint p = R2M(ch.Layer(), ch.PosX(), ch.PosY());
        // Only the distance across a line counts. With cross-hair 1 vertical at x 100, cross-hair
        // 2 horizontal at y 50 and the mouse at (110, 58), 100 loses to 64, so 2 is chosen.
        if (ch.Mode() == TCrossHMode::chVert || ch.Mode() == TCrossHMode::chBoth) {
            const double d = double(p.X - x) * (p.X - x);
            if (d < bestDist) bestDist = d, best = i;
        }
        if (ch.Mode() == TCrossHMode::chHoriz || ch.Mode() == TCrossHMode::chBoth) {
            const double d = double(p.Y - y) * (p.Y - y);
            if (d < bestDist) bestDist = d, best = i;
        }
    }
    return best;
}

int TCustomPlotChart::NearestTextLabel(int x, int y) const
{
    // Labels that are off or hidden are skipped, and index 1 is the fallback when none is left.
    int best = 1;
    double bestDist = 1.7e308;
    for (int i = 1; i <= MaxTextLabels; ++i) {
        const TTextLabel& l = *FTextLabels[i];
        if (l.Mode() == TTxtLblMode::tlOff || !l.Visible()) continue;
        const TPoint p = LabelAnchor(l);
        const double d = double(p.X - x) * (p.X - x) + double(p.Y - y) * (p.Y - y);
        if (d < bestDist) bestDist = d, best = i;
    }
    return best;
}

void TCustomPlotChart::SetMouseCursor(int x, int y)
{
    if (!gui::Screen) return;
    gui::TCursor cursor = gui::crDefault;
    // Outside the plot, or with the cursor fixed, the default cursor is shown whatever the action.
    if (!InPlot(x, y) || FMouseCursorFixed) {
        cursor = gui::crDefault;
    } else {
        switch (FMouseAction) {
        case TMouseActMode::maNone: cursor = gui::crCross; break;
        case TMouseActMode::maPan:
        case TMouseActMode::maPanHoriz:
        case TMouseActMode::maPanVert: cursor = crPlotHand; break;
        case TMouseActMode::maRubberBand:
        case TMouseActMode::maDragCrossH:
        case TMouseActMode::maDragLabel: cursor = gui::crDefault; break;
        case TMouseActMode::maZoomWind: cursor = crPlotZoomWindow; break;
        case TMouseActMode::maZoomWindPos: cursor = crPlotZoomPan; break;
        case TMouseActMode::maZoomDrag: cursor = crPlotZoomDrag; break;
        default: return;   // the cursor stays as it is
        }
    }
    gui::Screen->SetCursor(cursor);
}

void TCustomPlotChart::MouseMove(TShiftState shift, int x, int y)
{
    // A caller's handler of a gesture's events may free the chart.
    const rtl::TFreeWatch alive(this);
    gui::TCustomControl::MouseMove(shift, x, y);
    if (alive.Gone()) return;
    // XOR drawing: the rectangle at the old corner is drawn again to take it away, then the new
    // one is drawn. Only this moving corner is clamped to the plot.
    if (FMouseBoxState == TMouseBoxState::msRectDraw) {
        const TPoint p = ClampToPlot(x, y);
        ToggleWindowRect(FMouseBox1, FMouseBoxCorner);
        ToggleWindowRect(FMouseBox1, p);
        FMouseBoxCorner = p;
    }
    // The left button is read from the shift state, so a drag starts on the first move with it
    // held. FLButtonWasDown marks that the anchors have been taken.
    const bool left = shift.Contains(TShiftStateItem::ssLeft);
    if (IsDragAction(FMouseAction)) {
        if (!left) {
            FLButtonWasDown = false;
        } else if (!FLButtonWasDown) {
            TakeAnchors(x, y);
            FLButtonWasDown = true;
        } else if (InPlot(x, y)) {
            DragRanges(x, y);
        }
    } else if (IsWindowAction(FMouseAction) && FZoomState == TZoomState::zsDrawWin) {
        // x and y are clamped in place, so the read-out and the cursor below use the clamped
        // point.
        const int L = FArea.MarginLeft, Rx = Width() - FArea.MarginRight - FArea.ShadowWidth;
        x = std::clamp(x, L, std::max(L, Rx));
        if (FIsometric) {
            const int dx = x - FWindAnchor.X;
            // Isometric windows are square on the pointer's side of the anchor. With the anchor at
            // (100,100), (150,130) gives y 150; (150,80) gives y 50; (50,130) gives dx -50 and y
            // 150. The clamp that follows can still cut the square at an edge.
            y = (y - FWindAnchor.Y) * dx >= 1 ? FWindAnchor.Y + dx : FWindAnchor.Y - dx;
        }
        const int T = FArea.MarginTop, B = Height() - FArea.MarginBottom - FArea.ShadowWidth;
        y = std::clamp(y, T, std::max(T, B));
        ToggleWindowRect(FWindAnchor, FWindCorner);
        ToggleWindowRect(FWindAnchor, {x, y});
        FWindCorner = {x, y};
    } else if (FMouseAction == TMouseActMode::maDragCrossH || FMouseAction == TMouseActMode::maDragLabel) {
        if (!left) {
            FLButtonWasDown = false;
        } else if (!FLButtonWasDown) {
            TakeAnchors(x, y);
            FLButtonWasDown = true;
            // The target is chosen once, at the first move with the button held, and stays the
            // same until the button is released.
            if (FMouseAction == TMouseActMode::maDragCrossH) FCHNext = NearestCrossHair(x, y);
            else FTLNext = NearestTextLabel(x, y);
        } else if (FMouseAction == TMouseActMode::maDragCrossH) {
            TCrossHair& ch = *FCrossHairs[FCHNext];
            double rx = 0, ry = 0;
            M2R(ch.Layer(), x, y, rx, ry);
            // OnChange is detached so that setting X and then Y does not notify twice; the single
            // Paint and OnCrossHairMove stand in for it. Both positions are set whatever the
            // cross-hair's mode.
            rtl::TNotifyEvent saved = std::move(ch.OnChange);
            ch.OnChange = nullptr;
            ch.SetPosX(rx);
            ch.SetPosY(ry);
            ch.OnChange = std::move(saved);
            Paint();
            if (const auto handler = OnCrossHairMove) handler(this, &ch);
        } else {
            TTextLabel& l = *FTextLabels[FTLNext];
            double rx = 0, ry = 0;
            M2R(l.Layer(), x, y, rx, ry);
            rtl::TNotifyEvent saved = std::move(l.OnChange);
            l.OnChange = nullptr;
            switch (l.AttachToData()) {
            // Axes not attached take the pixel itself, matching how LabelAnchor reads them.
            case TTxtLblAttachMode::tlamNone: l.SetPosX(x); l.SetPosY(y); break;
            case TTxtLblAttachMode::tlamXOnly: l.SetPosX(rx); l.SetPosY(y); break;
            case TTxtLblAttachMode::tlamYOnly: l.SetPosX(x); l.SetPosY(ry); break;
            case TTxtLblAttachMode::tlamBoth: l.SetPosX(rx); l.SetPosY(ry); break;
            }
            l.OnChange = std::move(saved);
            Paint();
            if (const auto handler = OnTextLabelMove) handler(this, &l);
        }
    }
    if (alive.Gone()) return;
    // The read-out follows the active layer and only changes inside the plot, so outside it keeps
    // the last plot position.
    if (InPlot(x, y)) M2R(FActiveLayer, x, y, FMousePosX, FMousePosY);
    SetMouseCursor(x, y);
}

// -------------------------------------------------------------------- up

void TCustomPlotChart::ZoomWindowDone(TMouseButton button)
{
    FZoomState = TZoomState::zsNormal;
    // On a right release the rectangle is erased. On a left release it stays until the repaint,
    // and the list is cleared below.
    if (button == TMouseButton::mbRight) ToggleWindowRect(FWindAnchor, FWindCorner);
    if (button != TMouseButton::mbLeft) return;
    // A window with no width or no height changes no range.
    if (FWindCorner.X == FWindAnchor.X || FWindCorner.Y == FWindAnchor.Y) return;
    FWindowRects.clear();   // the repaint below replaces the rectangle
    const bool saved = FSuppressPaint;
    // OnRubberBand and OnZoomPan may free the chart.
    const rtl::TFreeWatch alive(this);
    rtl::TRestoreWhileThere restore(alive, FSuppressPaint, true);
    for (int i = 1; i <= MaxLayers; ++i) {
        if (!FMouseAffLayer.test(static_cast<std::size_t>(i))) continue;
        double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
        M2R(i, FWindAnchor.X, FWindAnchor.Y, x1, y1);
        M2R(i, FWindCorner.X, FWindCorner.Y, x2, y2);
        // The new range keeps the layer's orientation; with maZoomWind a
        // reversed drag (right to left, bottom to top) mirrors that axis.
        const TLayerRange r = LayerRange(i);
        // The swap keeps the layer's direction: with x ascending 0..10, an anchor at 8 and a
        // corner at 2 are swapped to 2..8.
        if ((x2 < x1 && r.XLo < r.XHi) || (x2 > x1 && r.XLo > r.XHi)) std::swap(x1, x2);
        if ((y2 < y1 && r.YLo < r.YHi) || (y2 > y1 && r.YLo > r.YHi)) std::swap(y1, y2);
        if (FMouseAction == TMouseActMode::maZoomWind) {
            // For maZoomWind only, a window drawn right to left or bottom to top is swapped back,
            // which mirrors that axis. maZoomWindPos keeps the orientation.
            if (FWindCorner.X < FWindAnchor.X) std::swap(x1, x2);
            if (FWindCorner.Y < FWindAnchor.Y) std::swap(y1, y2);
        }
        if (FIsometric) y2 = y1 + (x2 - x1) * IsometricFactor();
        if (FMouseAction == TMouseActMode::maRubberBand) {
            // A rubber band changes no range; the handler gets each affected layer's data corners.
            // OnZoomPan is still called after the loop.
            if (const auto handler = OnRubberBand) handler(this, i, x1, y1, x2, y2);
            if (alive.Gone()) return;
        } else {
            ApplyJointRange(i, true, false, x1, y1, x2, y2);
        }
    }
    if (const auto handler = OnZoomPan) handler(this);
    if (!alive.Gone()) SetSuppressPaint(saved);
}

// A caller's OnMouseUp that raised cancels the window being drawn (zoom,
// rubber band or mouse box): its rectangle is taken away, a waiting
// MouseBox answers no box, and the next press starts a new window.
void TCustomPlotChart::CancelOpenWindows()
{
    // Each state is read first, so a rectangle is erased only when its window was open.
    const bool box = FMouseBoxState == TMouseBoxState::msRectDraw, zoom = FZoomState == TZoomState::zsDrawWin;
    if (box) FMouseBoxState = TMouseBoxState::msNormal;
    if (zoom) FZoomState = TZoomState::zsNormal;
    if (box) ToggleWindowRect(FMouseBox1, FMouseBoxCorner);
    if (zoom) ToggleWindowRect(FWindAnchor, FWindCorner);
}

void TCustomPlotChart::MouseUp(TMouseButton button, TShiftState shift, int x, int y)
{
    if (FWasDblClk) {
        FWasDblClk = false;
        return;
    }
    // A caller's handler of a gesture's events may free the chart.
    const rtl::TFreeWatch alive(this);
    {
        // A drag's new range is kept and stays the latest in the zoom
        // history, however a handler of the release ended.
        auto raised = rtl::OnScopeExitCallingOut([&] {
            // This runs only when the base MouseUp raised, since Dismiss is not reached then. A
            // drag's history entry is still pushed.
            if (alive.Gone()) return;
            CancelOpenWindows();
            if (IsDragAction(FMouseAction)) PushZoomHistory();
        });
        gui::TCustomControl::MouseUp(button, shift, x, y);
        raised.Dismiss();
    }
    if (alive.Gone()) return;
    // The second corner is the raw release point, not clamped. A right release cancels, and
    // MouseBox then returns false.
    if (FMouseBoxState == TMouseBoxState::msRectDraw) {
        ToggleWindowRect(FMouseBox1, FMouseBoxCorner);
        if (button == TMouseButton::mbRight) {
            FMouseBoxState = TMouseBoxState::msNormal;
        } else {
            FMouseBox2 = {x, y};
            FMouseBoxState = TMouseBoxState::msFinished;
        }
    }
    if (IsWindowAction(FMouseAction) && FZoomState == TZoomState::zsDrawWin) ZoomWindowDone(button);
    if (alive.Gone()) return;
    // Every release in a drag mode pushes the history, whether or not the range moved.
    if (IsDragAction(FMouseAction)) PushZoomHistory();
}

// ------------------------------------------------------------- mouse box

bool TCustomPlotChart::MouseBox(double& xLo, double& yLo, double& xHi, double& yHi)
{
    // Arming the box; MouseDown, MouseMove and MouseUp move it through msRectDraw to msFinished.
    FMouseBoxState = TMouseBoxState::msFirstCorner;
    // The wait ends with the box, a cancel, or the application's end (its
    // loop no longer waits for messages then, so waiting on would spin).
    // A chart freed by a message while it waits answers no box.
    const rtl::TFreeWatch alive(this);
    while ((FMouseBoxState == TMouseBoxState::msFirstCorner || FMouseBoxState == TMouseBoxState::msRectDraw) &&
           !gui::Application->Terminated()) {
        // Each pass handles one message, so the mouse events that change the state run inside this
        // loop.
        gui::Application->HandleMessage();
        if (alive.Gone()) return false;
    }
    const bool finished = FMouseBoxState == TMouseBoxState::msFinished;
    FMouseBoxState = TMouseBoxState::msNormal;
    if (!finished) return false;
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    // Both corners are mapped on the layer active at return and sorted. Pixel corners (50,200) and
    // (150,80) give lows from the smaller and highs from the larger mapped values.
    M2R(FActiveLayer, FMouseBox1.X, FMouseBox1.Y, x1, y1);
    M2R(FActiveLayer, FMouseBox2.X, FMouseBox2.Y, x2, y2);
    xLo = std::min(x1, x2);
    xHi = std::max(x1, x2);
    yLo = std::min(y1, y2);
    yHi = std::max(y1, y2);
    return true;
}

void TCustomPlotChart::MouseBoxAbort()
{
    // Leaving the drawing states lets a waiting MouseBox leave its loop and answer no box.
    FMouseBoxState = TMouseBoxState::msNormal;
    FZoomState = TZoomState::zsNormal;
}

} // namespace chart
