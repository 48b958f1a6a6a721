/*
 * Finds the monitor nearest to a point or a control through Qt's screens and fits rectangles into
 * a work area. ScreenNearest takes the screen under the point, else the one at the least squared
 * distance; WorkAreaNearest and MonitorFromPoint fall back to gui::Screen's area, or a fixed
 * 1024x768 rectangle when Screen is null, if there is no Qt application or no screen. OntoWorkArea
 * clamps size first, then position; OntoNearestWorkArea feeds it the work area found at the
 * bounds' centre.
 */
#include "platform/gui/Monitors.h"

#include <algorithm>
#include <cstdint>

#include <QGuiApplication>
#include <QScreen>

#include "platform/gui/Forms.h"

namespace gui {

namespace {

// The screen under p, else the one whose area is closest to it (nullptr
// without screens).
QScreen* ScreenNearest(const QPoint& p)
{
    QScreen* best = QGuiApplication::screenAt(p);
    if (!best) {
        long long bestDistance = -1;
        for (QScreen* s : QGuiApplication::screens()) {
            const QRect g = s->geometry();
            // Horizontal gap to the screen, 0 inside it; Qt's right() is left+width-1, so x=2000
            // against a 1920-wide screen at 0 gives 2000-1919 = 81.
            const long long dx = p.x() < g.left() ? g.left() - p.x() : p.x() > g.right() ? p.x() - g.right() : 0;
            const long long dy = p.y() < g.top() ? g.top() - p.y() : p.y() > g.bottom() ? p.y() - g.bottom() : 0;
            // Squared distance compares as well as the true one; 64-bit keeps it from overflowing.
            const long long d = dx * dx + dy * dy;
            // A negative bestDistance means no candidate yet; on a tie the earlier screen in
            // screens() order stays.
            if (bestDistance < 0 || d < bestDistance) {
                bestDistance = d;
                best = s;
            }
        }
    }
    return best;
}

} // namespace

TRect WorkAreaNearest(const TControl* control)
{
    TRect fallback = Screen ? Screen->WorkAreaRect() : Rect(0, 0, 1024, 768);
    if (!control || !QGuiApplication::instance()) return fallback;
    // The centre of the control's client area, in screen coordinates, picks the monitor.
    TPoint centre = control->ClientToScreen({control->Width() / 2, control->Height() / 2});
    const QPoint p(centre.X, centre.Y);
    QScreen* best = ScreenNearest(p);
    if (!best) return fallback;
    const QRect r = best->availableGeometry();
    return Bounds(r.x(), r.y(), r.width(), r.height());
}

TMonitorArea MonitorFromPoint(TPoint pt)
{
    TMonitorArea fallback;
    fallback.WorkareaRect = Screen ? Screen->WorkAreaRect() : Rect(0, 0, 1024, 768);
    // Without Screen, the whole rectangle is the fallback work area too.
    fallback.BoundsRect = Screen ? Bounds(0, 0, Screen->Width(), Screen->Height()) : fallback.WorkareaRect;
    if (!QGuiApplication::instance()) return fallback;
    const QPoint p(pt.X, pt.Y);
    QScreen* best = ScreenNearest(p);
    if (!best) return fallback;
    const QRect g = best->geometry(), w = best->availableGeometry();
    return {Bounds(g.x(), g.y(), g.width(), g.height()), Bounds(w.x(), w.y(), w.width(), w.height())};
}

TRect OntoWorkArea(const TRect& r, const TRect& area)
{
    if (area.Right <= area.Left || area.Bottom <= area.Top) return r;
    // Size is clamped first, so the position range below is never inverted. Example:
    // r=(-50,10,2950,410), area=(0,0,1920,1040): width 3000→1920, height 400, left
    // clamp(-50,0,0)=0, top clamp(10,0,640)=10, giving (0,10,1920,410).
    const int64_t width = std::clamp<int64_t>(int64_t(r.Right) - r.Left, 0, int64_t(area.Right) - area.Left);
    const int64_t height = std::clamp<int64_t>(int64_t(r.Bottom) - r.Top, 0, int64_t(area.Bottom) - area.Top);
    const int64_t left = std::clamp<int64_t>(r.Left, area.Left, area.Right - width);
    const int64_t top = std::clamp<int64_t>(r.Top, area.Top, area.Bottom - height);
    return Rect(static_cast<int>(left), static_cast<int>(top), static_cast<int>(left + width),
                static_cast<int>(top + height));
}

TRect WorkAreaNearestBounds(const TRect& r)
{
    // The centre is summed in 64 bits so that bounds near the integer limits do not overflow.
    const int64_t cx = (int64_t(r.Left) + r.Right) / 2, cy = (int64_t(r.Top) + r.Bottom) / 2;
    return MonitorFromPoint({static_cast<int>(cx), static_cast<int>(cy)}).WorkareaRect;
}

TRect OntoNearestWorkArea(const TRect& r) { return OntoWorkArea(r, WorkAreaNearestBounds(r)); }

} // namespace gui
