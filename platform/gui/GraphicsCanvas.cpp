// TCanvas: surface handling, coordinates, clipping, lines, shapes, pixels and
// pictures.  On raster surfaces lines of width 1 are rasterised here so that
// the end point is left out and the pixels are exactly the classic ones.

#include "platform/gui/GraphicsQt.h"

#include <QPaintEngine>
#include <QPainterPath>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace gui {

// ----------------------------------------------------------- surface state

namespace {

// Converts the edge form to Qt's origin-and-size form.
QRect ToQRect(const TRect& r) { return QRect(r.Left, r.Top, r.Width(), r.Height()); }

// Raster operations such as XOR exist only on some paint engines. When this is false, callers fall
// back to plain SourceOver drawing.
bool HasRasterOps(QPainter* p)
{
    return p->paintEngine() && p->paintEngine()->hasFeature(QPaintEngine::RasterOpModes);
}

// Applies the logical-to-device mapping and the clip region to the painter.
void ApplyState(TCanvas::Impl& d)
{
    QPainter* p = d.painter;
    const QTransform t = d.Transform();
    p->setWorldTransform(t);
    // The clip is kept in device pixels. Under a scaling transform it is mapped into logical units
    // through the inverse. Otherwise it is only translated by minus Offset().
    if (d.clip) {
        p->setClipRegion(t.isScaling() ? t.inverted().map(*d.clip) : d.clip->translated(-d.Offset()));
    } else {
        p->setClipping(false);
    }
}

} // namespace

// Readies the canvas for drawing: creates the painter on demand, pushes the mapping and clip to
// it, and resets composition to SourceOver. Each drawing method here calls it first and draws
// nothing when it returns false.
bool CanvasAccess::Begin(const TCanvas& c)
{
    TCanvas::Impl& d = *c.FImpl;
    if (!d.painter)
        const_cast<TCanvas&>(c).CreateHandle();
    if (!d.painter || !d.painter->isActive())
        return false;
    ApplyState(d);
    d.painter->setCompositionMode(QPainter::CompositionMode_SourceOver);
    return true;
}

namespace {
// The resolution the canvas measures on: its painter's device, or the screen (0).
const QPaintDevice* MeasureDevice(const TCanvas::Impl& d) { return d.painter ? d.painter->device() : nullptr; }
// Returns 0 when there is no device, i.e. when measuring on the screen.
int MeasureDpi(const QPaintDevice* device) { return device ? device->logicalDpiY() : 0; }
} // namespace

// Returns the Qt font for the canvas font, built lazily. The TFont change handler clears
// fontValid; if the new description equals the cached one, the existing width table and Qt font
// are kept.
const QFont& CanvasAccess::Font(const TCanvas& c)
{
    TCanvas::Impl& d = *c.FImpl;
    if (!d.fontValid) {
        // A font set again to one it was before (a grid sets each cell's font
        // before measuring it) takes the Qt font made then.
        FontDescription desc = FontDescription::Of(*c.FFont);
        if (!d.widths || desc != d.fontDescription) {
            const QPaintDevice* device = MeasureDevice(d);
            // Widths are measured for the painter's device, so its dpi is recorded to notice a
            // later device change.
            d.widths = TextWidths::For(desc, *c.FFont, device);
            d.widthsDpi = MeasureDpi(device);
            d.qfont = d.widths->Font();
            d.fontDescription = std::move(desc);
        }
        d.fontValid = true;
    }
    return d.qfont;
}

// Calls Font first so the description is current. It then rebuilds the width table when the device
// dpi differs from the one measured at, e.g. a printer painter at 600 dpi attached to a canvas
// measured on a 96 dpi screen.
TextWidths& CanvasAccess::Widths(const TCanvas& c)
{
    Font(c);
    TCanvas::Impl& d = *c.FImpl;
    const QPaintDevice* device = MeasureDevice(d);
    if (const int dpi = MeasureDpi(device); dpi != d.widthsDpi) {
        d.widths = TextWidths::For(d.fontDescription, *c.FFont, device);
        d.widthsDpi = dpi;
    }
    return *d.widths;
}

TCanvas::TCanvas()
    : FImpl(std::make_unique<Impl>()), FFont(std::make_unique<TFont>()),
      FPen(std::make_unique<TPen>()), FBrush(std::make_unique<TBrush>())
{
    // A font change only invalidates. The Qt font is rebuilt on next use in CanvasAccess::Font.
    FFont->OnChange = [this](rtl::TObject*) { FImpl->fontValid = false; };
    // A new brush sets the background the classic way: clear brush means
    // transparent text background, any other the brush colour behind text.
    FBrush->OnChange = [this](rtl::TObject*) {
        FImpl->bkMode = FBrush->Style() == TBrushStyle::bsClear ? TRANSPARENT : OPAQUE;
        FImpl->bkColor = FBrush->Color();
    };
}

TCanvas::~TCanvas() = default;

// Ends and destroys only a painter the canvas owns. An attached painter is just forgotten, along
// with the image pointer.
void TCanvas::FreeHandle()
{
    if (FImpl->ownPainter) {
        if (FImpl->ownPainter->isActive()) FImpl->ownPainter->end();
        FImpl->ownPainter.reset();
    }
    FImpl->painter = nullptr;
    FImpl->image = nullptr;
}

bool TCanvas::HandleAllocated() const { return FImpl->painter != nullptr; }

void TCanvas::Changing()
{
    // The handler is copied before it is called.
    if (const auto handler = OnChanging) handler(this);
}

void TCanvas::Changed()
{
    if (const auto handler = OnChange) handler(this);
}

TPoint TCanvas::PenPos() const { return {FImpl->penPos.x(), FImpl->penPos.y()}; }
uint32_t TCanvas::CopyMode() const { return FImpl->copyMode; }
void TCanvas::SetCopyMode(uint32_t mode) { FImpl->copyMode = mode; }

int TCanvas::SetBkMode(int mode)
{
    int old = FImpl->bkMode;
    // Only TRANSPARENT and OPAQUE are taken. Any other value leaves the mode unchanged but still
    // returns the old one.
    if (mode == TRANSPARENT || mode == OPAQUE) FImpl->bkMode = mode;
    return old;
}
int TCanvas::BkMode() const { return FImpl->bkMode; }
TColor TCanvas::SetBkColor(TColor color)
{
    TColor old = FImpl->bkColor;
    FImpl->bkColor = color;
    return old;
}
uint32_t TCanvas::SetTextAlign(uint32_t align)
{
    uint32_t old = FImpl->textAlign;
    FImpl->textAlign = align;
    return old;
}
uint32_t TCanvas::TextAlign() const { return FImpl->textAlign; }

// ------------------------------------------------------------ coordinates

TPoint TCanvas::SetWindowOrg(int x, int y)
{
    TPoint old{FImpl->windowOrg.x(), FImpl->windowOrg.y()};
    FImpl->windowOrg = QPoint(x, y);
    return old;
}
TPoint TCanvas::WindowOrg() const { return {FImpl->windowOrg.x(), FImpl->windowOrg.y()}; }
TPoint TCanvas::SetViewportOrg(int x, int y)
{
    TPoint old{FImpl->viewportOrg.x(), FImpl->viewportOrg.y()};
    FImpl->viewportOrg = QPoint(x, y);
    return old;
}
TPoint TCanvas::ViewportOrg() const { return {FImpl->viewportOrg.x(), FImpl->viewportOrg.y()}; }
// Subtracting from the window origin shifts drawing by +dx, +dy, because the transform's offset is
// viewportOrg minus windowOrg times the scale.
void TCanvas::MoveWindowOrg(int dx, int dy) { FImpl->windowOrg -= QPoint(dx, dy); }

int TCanvas::SetMapMode(int mode)
{
    const int old = FImpl->mapMode;
    // Unknown modes are ignored and the old mode is returned.
    if (mode == MM_TEXT || mode == MM_ISOTROPIC || mode == MM_ANISOTROPIC) FImpl->mapMode = mode;
    return old;
}
int TCanvas::MapMode() const { return FImpl->mapMode; }

TSize TCanvas::SetWindowExt(int cx, int cy)
{
    const TSize old{FImpl->windowExt.width(), FImpl->windowExt.height()};
    // Zero extents are refused, since Transform divides by the window extent.
    if (cx != 0 && cy != 0) FImpl->windowExt = QSize(cx, cy);
    return old;
}
TSize TCanvas::SetViewportExt(int cx, int cy)
{
    const TSize old{FImpl->viewportExt.width(), FImpl->viewportExt.height()};
    if (cx != 0 && cy != 0) FImpl->viewportExt = QSize(cx, cy);
    return old;
}

// Maps logical to device coordinates: device = viewportOrg + (logical − windowOrg) × scale. The
// scale is 1 in MM_TEXT and viewportExt / windowExt otherwise. For example, window extent 100,
// viewport extent 200 and window origin 10 put logical x 15 at viewportOrg.x + 10.
QTransform TCanvas::Impl::Transform() const
{
    double sx = 1, sy = 1;
    if (mapMode != MM_TEXT) {
        sx = double(viewportExt.width()) / windowExt.width();
        sy = double(viewportExt.height()) / windowExt.height();
        if (mapMode == MM_ISOTROPIC) {
            // Units as large on both axes: the smaller scale wins, signs kept.
            const double m = std::min(std::abs(sx), std::abs(sy));
            sx = sx < 0 ? -m : m;
            sy = sy < 0 ? -m : m;
        }
    }
    return QTransform(sx, 0, 0, sy, viewportOrg.x() - windowOrg.x() * sx, viewportOrg.y() - windowOrg.y() * sy);
}

void TCanvas::LPtoDP(TPoint* points, int count) const
{
    const QTransform t = FImpl->Transform();
    for (int i = 0; i < count; ++i) {
        const QPointF p = t.map(QPointF(points[i].X, points[i].Y));
        // Results are rounded to the nearest integer, with halves rounded away from zero.
        points[i] = {static_cast<int>(std::lround(p.x())), static_cast<int>(std::lround(p.y()))};
    }
}

void TCanvas::DPtoLP(TPoint* points, int count) const
{
    const QTransform t = FImpl->Transform().inverted();
    for (int i = 0; i < count; ++i) {
        const QPointF p = t.map(QPointF(points[i].X, points[i].Y));
        points[i] = {static_cast<int>(std::lround(p.x())), static_cast<int>(std::lround(p.y()))};
    }
}

// Answers from the sizes, resolution and physical fields stored when a device was attached. The
// handle is created first so those fields are set.
int TCanvas::GetDeviceCaps(int index) const
{
    const Impl& d = *FImpl;
    if (!d.painter) const_cast<TCanvas*>(this)->CreateHandle();
    switch (index) {
    case HORZRES: return d.width;
    case VERTRES: return d.height;
    case LOGPIXELSX: return d.dpiX;
    case LOGPIXELSY: return d.dpiY;
    // 32 on raster surfaces, 24 otherwise.
    case BITSPIXEL: return d.rasterDevice ? 32 : 24;
    case PLANES: return 1;
    case NUMCOLORS: return -1;
    // Relative pixel width and height: pixels are square here.
    case ASPECTX:
    case ASPECTY: return 36;
    case RASTERCAPS:
        return RC_BITBLT | RC_BITMAP64 | RC_DI_BITMAP | RC_DIBTODEV | RC_STRETCHBLT |
               RC_STRETCHDIB | RC_SCALING;
    case HORZSIZE:
        // Uses the stored millimetre size if there is one, else derives it from pixels and dpi:
        // 960 pixels at 96 dpi give 254 mm.
        return d.sizeMmX ? d.sizeMmX : static_cast<int>(std::lround(d.width * 25.4 / d.dpiX));
    case VERTSIZE:
        return d.sizeMmY ? d.sizeMmY : static_cast<int>(std::lround(d.height * 25.4 / d.dpiY));
    case PHYSICALWIDTH: return d.physWidth;
    case PHYSICALHEIGHT: return d.physHeight;
    case PHYSICALOFFSETX: return d.physOffsetX;
    case PHYSICALOFFSETY: return d.physOffsetY;
    default: return 0;
    }
}

// --------------------------------------------------------------- clipping

namespace {

// Returns the explicit clip, or the whole device rectangle when there is none. Negative sizes
// clamp to an empty region.
QRegion CurrentClip(const TCanvas::Impl& d)
{
    if (d.clip) return *d.clip;
    return QRegion(0, 0, std::max(d.width, 0), std::max(d.height, 0));
}

} // namespace

TRect TCanvas::ClipRect() const
{
    if (!FImpl->painter) const_cast<TCanvas*>(this)->CreateHandle();
    // The clip is kept in device pixels, so its bounding box is mapped back to logical units.
    QRect r = FImpl->Transform().inverted().mapRect(CurrentClip(*FImpl).boundingRect());
    if (r.isEmpty()) return {};
    // Returned with right and bottom one past the last pixel.
    return {r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
}

void TCanvas::SelectClipRgn(const TRegion* region)
{
    // A null region removes the clip altogether.
    if (region) FImpl->clip = region->Data().region;
    else FImpl->clip.reset();
}

void TCanvas::ExtSelectClipRgn(const TRegion* region, int mode)
{
    // RGN_COPY and a null region both go through SelectClipRgn, so a null region removes the clip
    // whatever the mode.
    if (mode == RGN_COPY || !region) { SelectClipRgn(region); return; }
    if (!FImpl->painter) CreateHandle();
    // With no clip set, combining starts from the whole device. So RGN_AND with a region gives
    // that region limited to the device.
    QRegion cur = CurrentClip(*FImpl);
    const QRegion& r = region->Data().region;
    switch (mode) {
    case RGN_AND: FImpl->clip = cur.intersected(r); break;
    case RGN_OR: FImpl->clip = cur.united(r); break;
    case RGN_XOR: FImpl->clip = cur.xored(r); break;
    case RGN_DIFF: FImpl->clip = cur.subtracted(r); break;
    // Unknown modes leave the clip as it was.
    default: break;
    }
}

void TCanvas::IntersectClipRect(const TRect& r)
{
    if (!FImpl->painter) CreateHandle();
    // The rectangle is in logical units and is mapped to device pixels, where the clip is kept.
    FImpl->clip = CurrentClip(*FImpl).intersected(FImpl->Transform().mapRect(ToQRect(r)));
}

void TCanvas::ExcludeClipRect(const TRect& r)
{
    if (!FImpl->painter) CreateHandle();
    FImpl->clip = CurrentClip(*FImpl).subtracted(FImpl->Transform().mapRect(ToQRect(r)));
}

bool TCanvas::GetClipRgn(TRegion& out) const
{
    if (!FImpl->clip) return false;
    out.Data().region = *FImpl->clip;
    return true;
}

// Pushes the mapping, clip, background mode and colour, and text alignment under a new id from a
// running counter. Pen, brush, font and pen position are not part of the saved state.
int TCanvas::SaveDC()
{
    CanvasSavedState s;
    s.id = FImpl->nextSaveId++;
    s.windowOrg = FImpl->windowOrg;
    s.viewportOrg = FImpl->viewportOrg;
    s.mapMode = FImpl->mapMode;
    s.windowExt = FImpl->windowExt;
    s.viewportExt = FImpl->viewportExt;
    s.clip = FImpl->clip;
    s.bkMode = FImpl->bkMode;
    s.bkColor = FImpl->bkColor;
    s.textAlign = FImpl->textAlign;
    FImpl->saved.push_back(s);
    return s.id;
}

// A negative value counts back from the top (−1 is the last save); a positive one names a save id.
// The chosen state and every save above it are dropped, so restoring id 2 out of saves 1, 2, 3
// leaves only save 1.
bool TCanvas::RestoreDC(int saved)
{
    auto& stack = FImpl->saved;
    if (stack.empty()) return false;
    std::size_t index;
    if (saved < 0) {
        // Negated in 64 bits, so INT_MIN does not overflow.
        std::size_t back = static_cast<std::size_t>(-static_cast<long long>(saved));
        if (back > stack.size()) return false;
        index = stack.size() - back;
    } else {
        auto it = std::find_if(stack.begin(), stack.end(),
                               [saved](const CanvasSavedState& s) { return s.id == saved; });
        if (it == stack.end()) return false;
        index = static_cast<std::size_t>(it - stack.begin());
    }
    const CanvasSavedState s = stack[index];
    stack.resize(index);
    FImpl->windowOrg = s.windowOrg;
    FImpl->viewportOrg = s.viewportOrg;
    FImpl->mapMode = s.mapMode;
    FImpl->windowExt = s.windowExt;
    FImpl->viewportExt = s.viewportExt;
    FImpl->clip = s.clip;
    FImpl->bkMode = s.bkMode;
    FImpl->bkColor = s.bkColor;
    FImpl->textAlign = s.textAlign;
    return true;
}

// ------------------------------------------------------------ pen and brush

QPainter::CompositionMode CompositionForPenMode(TPenMode mode, bool& skip)
{
    // Each mode maps to the raster operation with the pen as source. pmNop sets skip. Modes
    // without their own case, pmCopy among them, draw normally.
    skip = false;
    switch (mode) {
    case TPenMode::pmNop: skip = true; return QPainter::CompositionMode_SourceOver;
    case TPenMode::pmNot: return QPainter::RasterOp_NotDestination;
    case TPenMode::pmNotCopy: return QPainter::RasterOp_NotSource;
    case TPenMode::pmMergePenNot: return QPainter::RasterOp_SourceOrNotDestination;
    case TPenMode::pmMaskPenNot: return QPainter::RasterOp_SourceAndNotDestination;
    case TPenMode::pmMergeNotPen: return QPainter::RasterOp_NotSourceOrDestination;
    case TPenMode::pmMaskNotPen: return QPainter::RasterOp_NotSourceAndDestination;
    case TPenMode::pmMerge: return QPainter::RasterOp_SourceOrDestination;
    case TPenMode::pmNotMerge: return QPainter::RasterOp_NotSourceAndNotDestination;
    case TPenMode::pmMask: return QPainter::RasterOp_SourceAndDestination;
    case TPenMode::pmNotMask: return QPainter::RasterOp_NotSourceOrNotDestination;
    case TPenMode::pmXor: return QPainter::RasterOp_SourceXorDestination;
    case TPenMode::pmNotXor: return QPainter::RasterOp_NotSourceXorDestination;
    default: return QPainter::CompositionMode_SourceOver;
    }
}

namespace {

// The colour the pen draws with (pmBlack and pmWhite override it).
QColor PenColor(const TPen& pen)
{
    if (pen.Mode() == TPenMode::pmBlack) return Qt::black;
    if (pen.Mode() == TPenMode::pmWhite) return Qt::white;
    return ToQColor(pen.Color());
}

// Sets the painter up for the pen's mode; false when the pen draws nothing.
bool UsePenMode(QPainter* p, const TPen& pen)
{
    if (pen.Style() == TPenStyle::psClear) return false;
    bool skip;
    QPainter::CompositionMode mode = CompositionForPenMode(pen.Mode(), skip);
    if (skip) return false;
    // Raster operations are the enum values from RasterOp_SourceOrDestination on. Engines without
    // them draw the pen plainly rather than not at all.
    if (mode >= QPainter::RasterOp_SourceOrDestination && !HasRasterOps(p))
        mode = QPainter::CompositionMode_SourceOver;
    p->setCompositionMode(mode);
    return true;
}

QPen MakeQPen(const TPen& pen)
{
    QPen q(PenColor(pen));
    // Widths of 0 or less are drawn as 1.
    q.setWidth(std::max(1, pen.Width()));
    switch (pen.Style()) {
    case TPenStyle::psDash: q.setStyle(Qt::DashLine); break;
    case TPenStyle::psDot: q.setStyle(Qt::DotLine); break;
    case TPenStyle::psDashDot: q.setStyle(Qt::DashDotLine); break;
    case TPenStyle::psDashDotDot: q.setStyle(Qt::DashDotDotLine); break;
    case TPenStyle::psClear: q.setStyle(Qt::NoPen); break;
    default: q.setStyle(Qt::SolidLine); break;
    }
    switch (pen.EndCap()) {
    case TPenEndCap::pecSquare: q.setCapStyle(Qt::SquareCap); break;
    case TPenEndCap::pecFlat: q.setCapStyle(Qt::FlatCap); break;
    default: q.setCapStyle(Qt::RoundCap); break;
    }
    if (!pen.UserDash().empty() && pen.Style() != TPenStyle::psClear) {
        // Qt measures dashes in pen widths.
        const double w = std::max(1, pen.Width());
        QVector<qreal> pattern;
        // A zero "on" length is a dot: a tiny dash that the caps round off.
        for (int v : pen.UserDash()) pattern << (v == 0 && pattern.size() % 2 == 0 ? 0.01 : v / w);
        // An odd-length pattern repeats its last entry, so on and off lengths come in pairs.
        if (pattern.size() % 2) pattern << pattern.back();
        q.setDashPattern(pattern);
    }
    q.setJoinStyle(Qt::MiterJoin);
    return q;
}

// On/off pattern of a thin styled pen, in pixels.
const std::vector<int>& PenPattern(TPenStyle style)
{
    // Patterns in pixels, alternating on and off lengths. Solid is empty, which LinePixels reads
    // as always on.
    static const std::vector<int> solid, dash{18, 6}, dot{3, 3}, dashDot{9, 6, 3, 6},
        dashDotDot{9, 3, 3, 3, 3, 3};
    switch (style) {
    case TPenStyle::psDash: return dash;
    case TPenStyle::psDot: return dot;
    case TPenStyle::psDashDot: return dashDot;
    case TPenStyle::psDashDotDot: return dashDotDot;
    default: return solid;
    }
}

// Whether the pen is drawn pixel by pixel here (thin pen on a raster surface).
bool ThinRaster(const TCanvas::Impl& d, const TPen& pen)
{
    // Wider pens and non-raster devices are stroked by Qt instead.
    return d.rasterDevice && pen.Width() <= 1;
}

// Pixels of the line from a to b without b (Bresenham), in logical
// coordinates; only those inside clip are kept, and the steps wholly before
// or after clip are jumped over, so a line of any length costs no more than
// its visible part.  The dash phase advances by every step all the same.
void LinePixels(QPoint a, QPoint b, QPolygon& out, const std::vector<int>& pattern, int& phase, const QRect& clip)
{
    // Bresenham with dy kept negative, so the error term starts at dx + dy.
    const int64_t dx = std::abs(int64_t(b.x()) - a.x()), dy = -std::abs(int64_t(b.y()) - a.y());
    const int sx = a.x() < b.x() ? 1 : -1, sy = a.y() < b.y() ? 1 : -1;
    // Every step moves along the longer axis; the error term after X steps
    // in x and Y steps in y is dx (1 + Y) + dy (1 + X).
    const bool xMajor = dx >= -dy;
    // One pixel per step along the major axis. So the line (0,0)–(5,2) takes 5 steps with x
    // running 0..4, and (5,2) itself is never drawn.
    const int64_t steps = xMajor ? dx : -dy;
    int period = 0;
    for (int v : pattern) period += v;
    // The steps whose pixel can lie in clip, from the longer axis (the
    // shorter one moves at most one pixel per step).
    auto stepsTo = [&](int64_t from, int64_t lo, int64_t hi, int s, int64_t& first, int64_t& last) {
        // Going in the positive direction, step k reaches coordinate from + k, so the visible
        // steps run from lo − from to hi − from. For example, a.x = −100 with clip x 0..99 gives
        // steps 100..199.
        int64_t f = s > 0 ? lo - from : from - hi, l = s > 0 ? hi - from : from - lo;
        first = std::max<int64_t>(first, f);
        last = std::min<int64_t>(last, l);
    };
    // The visible step range is narrowed from all steps 0..steps−1.
    int64_t first = 0, last = steps - 1;
    if (xMajor) stepsTo(a.x(), clip.left(), clip.right(), sx, first, last);
    else stepsTo(a.y(), clip.top(), clip.bottom(), sy, first, last);
    if (first > last) {
        // Even when nothing is visible, the phase advances by the full length, so later segments
        // keep the pattern in step.
        if (period > 0) phase = int((phase + steps) % period);
        return;
    }
    // The state at step `first`: the shorter axis has moved
    // floor((2 n first - m) / (2 m)) + 1 times, m and n the longer and
    // shorter extents (what the error rule gives step by step).
    const int64_t m = steps, n = xMajor ? -dy : dx;
    int64_t minor = 0;
    if (first > 0 && m > 0) {
        // Example: the line (0,0)–(5,2) with first = 3 has m 5 and n 2. That gives num 7, den 10
        // and floor 0, so minor is 1, the same y that step-by-step Bresenham reaches at step 3.
        const __int128 num = __int128(2) * n * first - m, den = __int128(2) * m;
        // C++ division truncates toward zero, so a negative quotient with a remainder is lowered
        // by one to get the floor.
        const __int128 q = num / den - ((num % den != 0) && (num < 0) ? 1 : 0);
        minor = int64_t(q) + 1;
    }
    int64_t X = xMajor ? first : minor, Y = xMajor ? minor : first;
    int64_t x = a.x() + sx * X, y = a.y() + sy * Y;
    // Small by the rule, though the products are not.
    int64_t err = int64_t(__int128(dx) * (1 + Y) + __int128(dy) * (1 + X));
    int64_t ph = period > 0 ? (phase + first) % period : 0;
    for (int64_t k = first; k <= last; ++k) {
        bool on = true;
        if (period > 0) {
            // Finds the pattern entry that holds position pos; even entries are on. With dash {18,
            // 6}, pos 20 falls in entry 1 and is off.
            int pos = int(ph % period), acc = 0;
            for (std::size_t i = 0; i < pattern.size(); ++i) {
                acc += pattern[i];
                if (pos < acc) { on = (i % 2) == 0; break; }
            }
            ++ph;
        }
        // x and y stay between the ends, so within int.
        if (on && clip.contains(int(x), int(y))) out << QPoint(int(x), int(y));
        // x advances when twice the error is at least dy, and y when it is at most dx. Both happen
        // on a diagonal step.
        int64_t e2 = 2 * err;
        if (e2 >= dy) { err += dy; x += sx; }
        if (e2 <= dx) { err += dx; y += sy; }
    }
    if (period > 0) phase = int((phase + steps) % period);
}

// The device in logical coordinates, a pixel wider on every side; every
// coordinate when the painter's transform cannot be inverted.
QRect LogicalDeviceRect(QPainter* p)
{
    const QPaintDevice* dev = p->device();
    bool invertible = false;
    const QTransform inverse = p->combinedTransform().inverted(&invertible);
    // A transform that cannot be inverted gives the whole int range, so nothing is clipped away.
    if (!dev || !invertible) return QRect(QPoint(INT_MIN, INT_MIN), QPoint(INT_MAX, INT_MAX));
    // The extra pixel covers rounding at the device edges.
    return inverse.mapRect(QRect(0, 0, dev->width(), dev->height())).adjusted(-1, -1, 1, 1);
}

// The part [t0, t1] of the segment a-b (t from 0 at a to 1 at b) inside r;
// false when none is.
bool SegmentWithin(QPointF a, QPointF b, const QRectF& r, double& t0, double& t1)
{
    // For each axis the parameter range inside the slab is found, and the ranges are intersected.
    // For example, a = (−10,0), b = (10,0) and r spanning x 0..5 give t from 0.5 to 0.75.
    t0 = 0;
    t1 = 1;
    const double d[2] = {b.x() - a.x(), b.y() - a.y()};
    const double from[2] = {a.x(), a.y()}, lo[2] = {r.left(), r.top()}, hi[2] = {r.right(), r.bottom()};
    for (int k = 0; k < 2; ++k) {
        // A segment with no extent on an axis is inside on that axis everywhere or nowhere.
        if (d[k] == 0) {
            if (from[k] < lo[k] || from[k] > hi[k]) return false;
            continue;
        }
        double e0 = (lo[k] - from[k]) / d[k], e1 = (hi[k] - from[k]) / d[k];
        if (e0 > e1) std::swap(e0, e1);
        t0 = std::max(t0, e0);
        t1 = std::min(t1, e1);
    }
    return t0 <= t1;
}

// Where a wide dashed pen is in its pattern: the entry (even: a dash, odd: a
// gap) and the length left of it, in pixels.
struct DashState {
    const std::vector<double>* pattern = nullptr;
    double period = 0;
    std::size_t entry = 0;
    // Pixels still to run in the current entry.
    double left = 0;

    bool On() const { return entry % 2 == 0; }
    void Next()
    {
        entry = (entry + 1) % pattern->size();
        left = (*pattern)[entry];
    }
    // Moves on by d pixels at once, however long.
    void Skip(double d)
    {
        // A distance within the current entry just shortens it. Otherwise the current entry is
        // finished and the rest is reduced modulo one period before walking entries.
        if (d < left) {
            left -= d;
            return;
        }
        d -= left;
        Next();
        // Example with {18, 6}: at entry 0 with 5 left, skipping 30 leaves 25 after entry 0. Then
        // 25 mod 24 = 1, which falls in the 6-pixel gap and leaves 5 there.
        d = std::fmod(d, period);
        while (d >= left) {
            d -= left;
            Next();
        }
        left -= d;
    }
};

// Strokes pts with a wide dashed pen.  The dashes are worked out here, and
// only those that can reach rect go to the graphics library, stroked solid
// as one path: the library would walk and stroke every dash of a line tens of
// thousands of pixels long, most of them off the device.  The dashes follow
// the pattern as the library lays it out: from the first point, a dash
// running on round a corner.
void StrokeDashes(QPainter* p, QPen q, const std::vector<QPoint>& pts, bool closed, const QRect& rect)
{
    // Qt's pattern is in pen widths, so each entry is multiplied back to pixels, with negative
    // entries taken as 0.
    const double w = q.widthF();
    std::vector<double> pattern;
    double period = 0;
    for (qreal v : q.dashPattern()) {
        pattern.push_back(std::max<double>(v, 0) * w);
        period += pattern.back();
    }
    if (pattern.size() % 2) pattern.push_back(pattern.back());
    // The dashes are built as sub-paths and drawn with a solid pen, so Qt does no dashing of its
    // own.
    q.setStyle(Qt::SolidLine);
    p->setPen(q);
    p->setBrush(Qt::NoBrush);
    // With no positive period there is nothing to step through, so the points are stroked whole.
    if (!(period > 0) || pattern.size() < 2) {
        QPolygon poly(static_cast<int>(pts.size()));
        for (std::size_t i = 0; i < pts.size(); ++i) poly[static_cast<int>(i)] = pts[i];
        if (closed) p->drawPolygon(poly);
        else p->drawPolyline(poly);
        return;
    }
    // Caps and mitred corners reach a few widths beyond the line.
    const double margin = 4 * w + 2;
    const QRectF reach = QRectF(rect).adjusted(-margin, -margin, margin, margin);
    DashState dash{&pattern, period, 0, pattern[0]};
    QPainterPath path;
    // While true, the path's current sub-path is still open, so a dash running past a corner
    // continues with lineTo and joins there.
    bool inDash = false;   // a dash of path goes on at the next segment
    // A closed shape also strokes the segment from the last point back to the first.
    const std::size_t n = closed ? pts.size() : pts.size() - 1;
    for (std::size_t i = 0; i < n; ++i) {
        const QPointF a = pts[i], b = pts[(i + 1) % pts.size()];
        const double len = std::hypot(b.x() - a.x(), b.y() - a.y());
        if (len == 0) continue;
        double t0 = 0, t1 = 0;
        if (!SegmentWithin(a, b, reach, t0, t1)) {
            // A segment wholly out of reach still uses up its length in the pattern.
            dash.Skip(len);
            inDash = false;
            continue;
        }
        // The point at distance s along the segment.
        const auto at = [&](double s) { return a + (b - a) * (s / len); };
        double s = t0 * len;
        const double end = t1 * len;
        // The part before the reachable range is skipped in the pattern and ends any open dash.
        if (s > 0) {
            dash.Skip(s);
            inDash = false;
        }
        while (s < end) {
            // Advances to whichever comes first, the end of the current entry or the end of the
            // reachable part.
            const double step = std::min(dash.left, end - s);
            if (dash.On()) {
                if (!inDash) path.moveTo(at(s));
                path.lineTo(at(s + step));
                inDash = true;
            }
            s += step;
            dash.left -= step;
            if (dash.left <= 0) {
                dash.Next();
                inDash = false;
            }
        }
        if (end < len) {
            dash.Skip(len - end);
            inDash = false;
        }
    }
    p->drawPath(path);
}

// Draws the segments of pts (open or closed) with the canvas pen.
void StrokePath(const TCanvas& c, const std::vector<QPoint>& pts, bool closed)
{
    // Takes one of three routes. Thin pens on raster devices are rasterised to single points here,
    // leaving each segment's end point out and dashing in pixels. Other dashed or user-dash pens
    // go through StrokeDashes. Solid wide pens go straight to Qt. Composition is reset to
    // SourceOver afterwards.
    TCanvas::Impl& d = c.Data();
    const TPen& pen = CanvasAccess::PenObj(c);
    if (pts.size() < 2) return;
    QPainter* p = d.painter;
    if (!UsePenMode(p, pen)) return;
    if (ThinRaster(d, pen)) {
        QPolygon pixels;
        // One phase runs through all segments, so the dash pattern continues round corners.
        int phase = 0;
        const auto& pattern = pen.UserDash().empty() ? PenPattern(pen.Style()) : pen.UserDash();
        const QRect clip = LogicalDeviceRect(p);
        for (std::size_t i = 0; i + 1 < pts.size(); ++i)
            LinePixels(pts[i], pts[i + 1], pixels, pattern, phase, clip);
        // A closed shape adds the segment back to the first point.
        if (closed) LinePixels(pts.back(), pts.front(), pixels, pattern, phase, clip);
        QPen q(PenColor(pen));
        q.setWidth(1);
        // A cosmetic pen of width 1 makes each point a single device pixel whatever the transform.
        q.setCosmetic(true);
        p->setPen(q);
        p->setBrush(Qt::NoBrush);
        p->drawPoints(pixels);
    } else if (pen.Style() != TPenStyle::psSolid || !pen.UserDash().empty()) {
        StrokeDashes(p, MakeQPen(pen), pts, closed, LogicalDeviceRect(p));
    } else {
        p->setPen(MakeQPen(pen));
        p->setBrush(Qt::NoBrush);
        QPolygon poly;
        for (const QPoint& q : pts) poly << q;
        if (closed) p->drawPolygon(poly);
        else p->drawPolyline(poly);
    }
    p->setCompositionMode(QPainter::CompositionMode_SourceOver);
}

// Fills with the canvas brush: hatch gaps take the background colour when
// the background is opaque.
void FillWith(const TCanvas& c, const std::function<void(const QBrush&)>& fill)
{
    // bsClear fills nothing. A hatched brush over an opaque background is drawn twice: first solid
    // in the background colour, then the hatch on top.
    const TBrush& brush = CanvasAccess::BrushObj(c);
    const TCanvas::Impl& d = c.Data();
    if (brush.Style() == TBrushStyle::bsClear) return;
    QColor color = ToQColor(brush.Color());
    Qt::BrushStyle style = Qt::SolidPattern;
    switch (brush.Style()) {
    case TBrushStyle::bsHorizontal: style = Qt::HorPattern; break;
    case TBrushStyle::bsVertical: style = Qt::VerPattern; break;
    case TBrushStyle::bsFDiagonal: style = Qt::BDiagPattern; break;
    case TBrushStyle::bsBDiagonal: style = Qt::FDiagPattern; break;
    case TBrushStyle::bsCross: style = Qt::CrossPattern; break;
    case TBrushStyle::bsDiagCross: style = Qt::DiagCrossPattern; break;
    default: break;
    }
    // Transparent backgrounds leave the hatch gaps untouched.
    if (style != Qt::SolidPattern && d.bkMode == OPAQUE)
        fill(QBrush(ToQColor(d.bkColor)));
    fill(QBrush(color, style));
}

} // namespace

// ---------------------------------------------------------- lines, shapes

void TCanvas::MoveTo(int x, int y) { FImpl->penPos = QPoint(x, y); }

void TCanvas::LineTo(int x, int y)
{
    // The pen position moves even when nothing can be drawn.
    QPoint from = FImpl->penPos;
    FImpl->penPos = QPoint(x, y);
    if (!CanvasAccess::Begin(*this)) return;
    Changing();
    QPainter* p = FImpl->painter;
    const TPen& pen = *FPen;
    // The strip path is taken only for a horizontal or vertical line of nonzero length, with a
    // thin solid pmCopy pen on a raster device and a transform that at most translates.
    if ((from.x() == x || from.y() == y) && !(from.x() == x && from.y() == y) && ThinRaster(*FImpl, pen) &&
        pen.Style() == TPenStyle::psSolid && pen.UserDash().empty() && pen.Mode() == TPenMode::pmCopy &&
        p->transform().type() <= QTransform::TxTranslate) {
        // The same pixels as the stroke below (the end point left out), as
        // one strip: grids draw their lines cell by cell.
        QRect strip = from.y() == y ? QRect(QPoint(std::min(from.x(), x + (x < from.x() ? 1 : 0)), y),
                                            QPoint(std::max(from.x(), x + (x < from.x() ? 0 : -1)), y))
                                    : QRect(QPoint(x, std::min(from.y(), y + (y < from.y() ? 1 : 0))),
                                            QPoint(x, std::max(from.y(), y + (y < from.y() ? 0 : -1))));
        // Example: (10,5) to (3,5) fills x 4..10, while (3,5) to (10,5) fills x 3..9. The start
        // pixel is kept and the end pixel left out either way.
        p->setCompositionMode(QPainter::CompositionMode_SourceOver);
        p->fillRect(strip, PenColor(pen));
    } else {
        StrokePath(*this, {from, QPoint(x, y)}, false);
    }
    Changed();
}

void TCanvas::Polyline(const std::vector<TPoint>& points)
{
    // Fewer than two points draw nothing and raise no change events.
    if (points.size() < 2 || !CanvasAccess::Begin(*this)) return;
    Changing();
    std::vector<QPoint> pts;
    for (const TPoint& p : points) pts.emplace_back(p.X, p.Y);
    StrokePath(*this, pts, false);
    Changed();
}

void TCanvas::Polygon(const std::vector<TPoint>& points)
{
    if (points.size() < 2 || !CanvasAccess::Begin(*this)) return;
    Changing();
    QPolygon poly;
    std::vector<QPoint> pts;
    for (const TPoint& p : points) { poly << QPoint(p.X, p.Y); pts.emplace_back(p.X, p.Y); }
    QPainter* p = FImpl->painter;
    // The fill is drawn first with no pen, then the outline on top of its edge.
    p->setPen(Qt::NoPen);
    FillWith(*this, [&](const QBrush& b) {
        p->setBrush(b);
        // Odd-even fill, so doubly covered areas of a self-crossing polygon stay empty.
        p->drawPolygon(poly, Qt::OddEvenFill);
    });
    StrokePath(*this, pts, true);
    Changed();
}

void TCanvas::Rectangle(int x1, int y1, int x2, int y2)
{
    // Corners may come in any order.
    if (x2 < x1) std::swap(x1, x2);
    if (y2 < y1) std::swap(y1, y2);
    // A zero width or height draws nothing and raises no change events.
    if (x2 == x1 || y2 == y1 || !CanvasAccess::Begin(*this)) return;
    Changing();
    QPainter* p = FImpl->painter;
    const TPen& pen = *FPen;
    bool outline = pen.Style() != TPenStyle::psClear && pen.Mode() != TPenMode::pmNop;
    // With an outline, the fill covers only the inside one pixel in from every edge. For x1 = 0
    // and x2 = 10 it fills x 1..8, and the outline takes 0 and 9.
    QRect inner = outline ? QRect(x1 + 1, y1 + 1, x2 - x1 - 2, y2 - y1 - 2) : QRect(x1, y1, x2 - x1, y2 - y1);
    if (inner.width() > 0 && inner.height() > 0)
        FillWith(*this, [&](const QBrush& b) { p->fillRect(inner, b); });
    if (outline) {
        if (ThinRaster(*FImpl, pen) && pen.Style() == TPenStyle::psSolid && pen.UserDash().empty() &&
            pen.Mode() == TPenMode::pmCopy &&
            p->transform().type() <= QTransform::TxTranslate) {
            // The same pixels as the outline below, as four strips: cells
            // and gradient bands are drawn as many small rectangles.
            const QColor color = PenColor(pen);
            p->setCompositionMode(QPainter::CompositionMode_SourceOver);
            // The four strips cover x1..x2−1 and y1..y2−1, leaving the right and bottom edges out
            // as the other paths do.
            p->fillRect(QRect(x1, y1, x2 - x1, 1), color);
            p->fillRect(QRect(x1, y2 - 1, x2 - x1, 1), color);
            p->fillRect(QRect(x1, y1, 1, y2 - y1), color);
            p->fillRect(QRect(x2 - 1, y1, 1, y2 - y1), color);
        } else if (ThinRaster(*FImpl, pen)) {
            // Other thin pens are rasterised through the four corner pixels as a closed path.
            StrokePath(*this, {QPoint(x1, y1), QPoint(x2 - 1, y1), QPoint(x2 - 1, y2 - 1),
                               QPoint(x1, y2 - 1)}, true);
        } else if (UsePenMode(p, pen)) {
            p->setPen(MakeQPen(pen));
            p->setBrush(Qt::NoBrush);
            // Shifted by half a pixel and shrunk by one, so the stroke is centred on the outermost
            // pixel rows and columns.
            p->drawRect(QRectF(x1 + 0.5, y1 + 0.5, x2 - x1 - 1, y2 - y1 - 1));
            p->setCompositionMode(QPainter::CompositionMode_SourceOver);
        }
    }
    Changed();
}

void TCanvas::FillRect(const TRect& r)
{
    if (r.IsEmpty() || !CanvasAccess::Begin(*this)) return;
    Changing();
    QPainter* p = FImpl->painter;
    FillWith(*this, [&](const QBrush& b) { p->fillRect(ToQRect(r), b); });
    Changed();
}

// Draws a one-pixel border in the brush colour, not the pen. A clear brush draws nothing.
void TCanvas::FrameRect(const TRect& r)
{
    if (r.IsEmpty() || !CanvasAccess::Begin(*this)) return;
    if (FBrush->Style() == TBrushStyle::bsClear) return;
    Changing();
    QPainter* p = FImpl->painter;
    QColor c = ToQColor(FBrush->Color());
    p->fillRect(QRect(r.Left, r.Top, r.Width(), 1), c);
    p->fillRect(QRect(r.Left, r.Bottom - 1, r.Width(), 1), c);
    p->fillRect(QRect(r.Left, r.Top, 1, r.Height()), c);
    p->fillRect(QRect(r.Right - 1, r.Top, 1, r.Height()), c);
    Changed();
}

namespace {

// Draws a closed shape: interior with the brush, outline with the pen.
void DrawShape(TCanvas& c, const QPainterPath& fillPath, const QPainterPath& outline)
{
    // The fill is drawn with no pen through FillWith, then the outline with the pen mode applied.
    TCanvas::Impl& d = c.Data();
    QPainter* p = d.painter;
    p->setPen(Qt::NoPen);
    FillWith(c, [&](const QBrush& b) {
        p->setBrush(b);
        p->drawPath(fillPath);
    });
    const TPen& pen = CanvasAccess::PenObj(c);
    if (UsePenMode(p, pen)) {
        QPen q = MakeQPen(pen);
        // A pen of width 1 or less stays one device pixel wide under any scaling.
        if (pen.Width() <= 1) q.setCosmetic(true);
        p->setPen(q);
        p->setBrush(Qt::NoBrush);
        p->drawPath(outline);
        p->setCompositionMode(QPainter::CompositionMode_SourceOver);
    }
}

// Example: corners (10,0) and (0,4) give a box at (0,0) sized 9.5 × 3.5.
QRectF ShapeBox(int x1, int y1, int x2, int y2)
{
    if (x2 < x1) std::swap(x1, x2);
    if (y2 < y1) std::swap(y1, y2);
    // Aliased outlines of this box cover exactly the pixels x1..x2-1, y1..y2-1.
    return QRectF(x1, y1, x2 - x1 - 0.5, y2 - y1 - 0.5);
}

// Angle (degrees, counter-clockwise from the x axis) of the ray from the
// box's centre towards (x, y), in the ellipse's own parameter.
double RayAngle(const QRectF& box, int x, int y)
{
    double cx = box.center().x(), cy = box.center().y();
    double rx = std::max(0.5, box.width() / 2), ry = std::max(0.5, box.height() / 2);
    // y is negated because device y grows downward while angles run counter-clockwise. Dividing by
    // the radii gives the ellipse's parameter rather than the geometric angle. Radii of at least
    // 0.5 keep the division defined.
    return std::atan2(-(y - cy) / ry, (x - cx) / rx) * 180.0 / M_PI;
}

// The start angle of an arc from the ray towards (x3, y3) and its span,
// counter-clockwise, to the ray towards (x4, y4); a full turn when the two
// rays meet.
void ArcAngles(const QRectF& box, int x3, int y3, int x4, int y4, double& start, double& span)
{
    start = RayAngle(box, x3, y3);
    span = RayAngle(box, x4, y4) - start;
    // Equal angles give 360, a full ellipse. For example, start 350 and end 10 give −340, which
    // becomes a span of 20.
    if (span <= 0) span += 360;
}

} // namespace

void TCanvas::RoundRect(int x1, int y1, int x2, int y2, int w, int h)
{
    if (!CanvasAccess::Begin(*this)) return;
    Changing();
    QRectF box = ShapeBox(x1, y1, x2, y2);
    QPainterPath path;
    path.addRoundedRect(box, w / 2.0, h / 2.0);
    DrawShape(*this, path, path);
    Changed();
}

void TCanvas::Ellipse(int x1, int y1, int x2, int y2)
{
    if (!CanvasAccess::Begin(*this)) return;
    Changing();
    QRectF box = ShapeBox(x1, y1, x2, y2);
    QPainterPath path;
    path.addEllipse(box);
    DrawShape(*this, path, path);
    Changed();
}

void TCanvas::Arc(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4)
{
    if (!CanvasAccess::Begin(*this)) return;
    Changing();
    QRectF box = ShapeBox(x1, y1, x2, y2);
    double a0 = 0, span = 0;
    ArcAngles(box, x3, y3, x4, y4, a0, span);
    QPainter* p = FImpl->painter;
    if (UsePenMode(p, *FPen)) {
        QPen q = MakeQPen(*FPen);
        if (FPen->Width() <= 1) q.setCosmetic(true);
        p->setPen(q);
        p->setBrush(Qt::NoBrush);
        // drawArc takes angles in sixteenths of a degree.
        p->drawArc(box, static_cast<int>(std::lround(a0 * 16)), static_cast<int>(std::lround(span * 16)));
        p->setCompositionMode(QPainter::CompositionMode_SourceOver);
    }
    Changed();
}

void TCanvas::Pie(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4)
{
    if (!CanvasAccess::Begin(*this)) return;
    Changing();
    QRectF box = ShapeBox(x1, y1, x2, y2);
    double a0 = 0, span = 0;
    ArcAngles(box, x3, y3, x4, y4, a0, span);
    QPainterPath path;
    // The outline runs from the centre along the arc and closes back to the centre.
    path.moveTo(box.center());
    path.arcTo(box, a0, span);
    path.closeSubpath();
    DrawShape(*this, path, path);
    Changed();
}

// ------------------------------------------------------------------ pixels

TColor TCanvas::Pixels(int x, int y) const
{
    // Reads from the image behind the canvas: the recorded one, or the painter's device when that
    // is an image. Returns clNone when there is none or the point is outside it.
    const Impl& d = *FImpl;
    if (!d.painter) const_cast<TCanvas*>(this)->CreateHandle();
    const QImage* img = d.image;
    if (!img && d.painter && d.painter->device() && d.painter->device()->devType() == QInternal::Image)
        img = static_cast<const QImage*>(d.painter->device());
    if (!img) return clNone;
    // Only Offset() is added; the map mode and its scaling play no part here.
    QPoint o = d.Offset();
    x += o.x();
    y += o.y();
    if (x < 0 || y < 0 || x >= img->width() || y >= img->height()) return clNone;
    const uchar* row = img->constScanLine(y);
    switch (img->format()) {
    case QImage::Format_BGR888: {
        const uchar* px = row + 3 * x;
        return RGB(px[2], px[1], px[0]);
    }
    case QImage::Format_RGB32:
    case QImage::Format_ARGB32:
    case QImage::Format_ARGB32_Premultiplied: {
        QRgb v = reinterpret_cast<const QRgb*>(row)[x];
        return RGB(qRed(v), qGreen(v), qBlue(v));
    }
    default: {
        QRgb v = img->pixel(x, y);
        return RGB(qRed(v), qGreen(v), qBlue(v));
    }
    }
}

// Writes straight into the image bytes when there is an image. Otherwise it draws a one-pixel
// point through the painter at the logical position.
void TCanvas::SetPixels(int x, int y, TColor color)
{
    Impl& d = *FImpl;
    if (!d.painter) CreateHandle();
    QPoint o = d.Offset();
    int dx = x + o.x(), dy = y + o.y();
    // The clip is tested in device pixels.
    if (d.clip && !d.clip->contains(QPoint(dx, dy))) return;
    QImage* img = d.image;
    // Without an image, Begin applies the transform so the logical point lands where the mapping
    // puts it.
    if (!img) {
        if (!CanvasAccess::Begin(*this)) return;
        QPen q(ToQColor(color));
        q.setCosmetic(true);
        d.painter->setPen(q);
        d.painter->drawPoint(x, y);
        return;
    }
    if (dx < 0 || dy < 0 || dx >= img->width() || dy >= img->height()) return;
    TColor c = ColorToRGB(color);
    uchar* row = img->scanLine(dy);
    if (img->format() == QImage::Format_BGR888) {
        uchar* px = row + 3 * dx;
        px[0] = GetBValue(c);
        px[1] = GetGValue(c);
        px[2] = GetRValue(c);
    } else if (img->format() == QImage::Format_RGB32 || img->format() == QImage::Format_ARGB32) {
        reinterpret_cast<QRgb*>(row)[dx] = qRgb(GetRValue(c), GetGValue(c), GetBValue(c));
    } else {
        img->setPixel(dx, dy, qRgb(GetRValue(c), GetGValue(c), GetBValue(c)));
    }
}

void TCanvas::DrawFocusRect(const TRect& r)
{
    if (r.IsEmpty() || !CanvasAccess::Begin(*this)) return;
    Changing();
    // Every other pixel of the border inverted: drawing it twice removes it.
    // Only the part of the border on the device is walked (with a pixel to
    // spare), so that a rectangle of millions of pixels costs what shows.
    QPainter* p = FImpl->painter;
    QRect shown = p->device() ? QRect(0, 0, p->device()->width(), p->device()->height()) : QRect();
    shown = p->transform().inverted().mapRect(shown).adjusted(-1, -1, 1, 1);
    if (p->hasClipping()) shown &= p->clipBoundingRect().toAlignedRect().adjusted(-1, -1, 1, 1);
    // The walked ranges are clamped to the shown area in 64 bits, so the edges plus one cannot
    // overflow. fromY and toY leave out the top and bottom rows, which the horizontal pass covers.
    const int64_t fromX = std::max<int64_t>(r.Left, shown.left()), toX = std::min<int64_t>(r.Right, int64_t{shown.right()} + 1);
    const int64_t fromY = std::max<int64_t>(int64_t{r.Top} + 1, shown.top()),
                  toY = std::min<int64_t>(int64_t{r.Bottom} - 1, int64_t{shown.bottom()} + 1);
    QPolygon pts;
    auto add = [&](int64_t x, int64_t y) {
        // Only pixels with even x + y are drawn, a checkerboard shared by all four edges.
        if (((x + y) & 1) == 0) pts << QPoint(static_cast<int>(x), static_cast<int>(y));
    };
    // An edge is walked only if it lies within the shown area. The bottom and right edges are left
    // out when they would fall on the top or left edge, so no pixel is inverted twice in one call.
    const bool top = r.Top >= shown.top() && r.Top <= shown.bottom();
    const bool bottom = r.Bottom - 1 > r.Top && r.Bottom - 1 >= shown.top() && r.Bottom - 1 <= shown.bottom();
    const bool left = r.Left >= shown.left() && r.Left <= shown.right();
    const bool right = r.Right - 1 > r.Left && r.Right - 1 >= shown.left() && r.Right - 1 <= shown.right();
    for (int64_t x = fromX; x < toX; ++x) {
        if (top) add(x, r.Top);
        if (bottom) add(x, int64_t{r.Bottom} - 1);
    }
    for (int64_t y = fromY; y < toY; ++y) {
        if (left) add(r.Left, y);
        if (right) add(int64_t{r.Right} - 1, y);
    }
    QPen q(Qt::white);
    q.setCosmetic(true);
    // XOR with white inverts each pixel, and a second call restores it. Without raster operations
    // gray points are drawn instead.
    if (HasRasterOps(p)) {
        p->setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    } else {
        q.setColor(Qt::gray);
    }
    p->setPen(q);
    p->drawPoints(pts);
    p->setCompositionMode(QPainter::CompositionMode_SourceOver);
    Changed();
}

// ---------------------------------------------------------------- pictures

namespace {

// Composition for a copy mode; *fill set for the modes that ignore the source.
QPainter::CompositionMode CopyComposition(uint32_t mode, QPainter* p, int& fill)
{
    // fill is 1 for black, 2 for white and 3 for inverting the destination. All other modes copy
    // the source with the composition returned.
    fill = 0;
    QPainter::CompositionMode m = QPainter::CompositionMode_SourceOver;
    switch (mode) {
    case cmSrcPaint: m = QPainter::RasterOp_SourceOrDestination; break;
    case cmSrcAnd: m = QPainter::RasterOp_SourceAndDestination; break;
    case cmSrcInvert: m = QPainter::RasterOp_SourceXorDestination; break;
    case cmNotSrcCopy: m = QPainter::RasterOp_NotSource; break;
    case cmMergePaint: m = QPainter::RasterOp_NotSourceOrDestination; break;
    case cmDstInvert: fill = 3; break;
    case cmBlackness: fill = 1; break;
    case cmWhiteness: fill = 2; break;
    default: break;
    }
    if (m >= QPainter::RasterOp_SourceOrDestination && !HasRasterOps(p))
        m = QPainter::CompositionMode_SourceOver;
    return m;
}

void BlitImage(TCanvas& c, const QRect& dest, const QImage& image, const QRect& source)
{
    QPainter* p = c.Data().painter;
    int fill;
    QPainter::CompositionMode m = CopyComposition(c.Data().copyMode, p, fill);
    if (fill == 1) { p->fillRect(dest, Qt::black); return; }
    if (fill == 2) { p->fillRect(dest, Qt::white); return; }
    if (fill == 3) {
        // Without raster operations the destination cannot be inverted, so nothing is drawn.
        if (HasRasterOps(p)) {
            p->setCompositionMode(QPainter::RasterOp_NotDestination);
            p->fillRect(dest, Qt::black);
            p->setCompositionMode(QPainter::CompositionMode_SourceOver);
        }
        return;
    }
    p->setCompositionMode(m);
    // drawImage scales the source rectangle to fill dest.
    p->drawImage(dest, image, source);
    p->setCompositionMode(QPainter::CompositionMode_SourceOver);
}

} // namespace

void qt::DrawImage(TCanvas& canvas, const TRect& r, const QImage& image)
{
    if (r.IsEmpty() || image.isNull() || !CanvasAccess::Begin(canvas)) return;
    CanvasAccess::Changing(canvas);
    // When the image is the canvas's own pixels, it is copied first so the blit does not read
    // pixels it has already overwritten.
    if (canvas.Data().image && canvas.Data().image->constBits() == image.constBits()) {
        QImage copy = image.copy();
        BlitImage(canvas, ToQRect(r), copy, copy.rect());
    } else {
        BlitImage(canvas, ToQRect(r), image, image.rect());
    }
    CanvasAccess::Changed(canvas);
}

void TCanvas::Draw(int x, int y, const TGraphic* graphic)
{
    // Null or empty graphics draw nothing.
    if (!graphic || graphic->Empty()) return;
    graphic->Draw(*this, Bounds(x, y, graphic->Width(), graphic->Height()));
}

void TCanvas::StretchDraw(const TRect& r, const TGraphic* graphic)
{
    if (!graphic || graphic->Empty()) return;
    graphic->Draw(*this, r);
}

void TCanvas::CopyRect(const TRect& dest, const TCanvas* source, const TRect& sourceRect)
{
    if (!source || dest.IsEmpty() || sourceRect.IsEmpty()) return;
    const Impl& s = *source->FImpl;
    if (!s.painter) const_cast<TCanvas*>(source)->CreateHandle();
    if (!s.image || !CanvasAccess::Begin(*this)) return;
    Changing();
    // The source rectangle is moved into the source image's pixels by its Offset(). Only canvases
    // that have an image can be a source.
    QRect src = ToQRect(sourceRect).translated(s.Offset());
    // Copying within one canvas goes through a copy of the source part, for the same reason as in
    // qt::DrawImage.
    if (source == this) {
        QImage part = s.image->copy(src);
        BlitImage(*this, ToQRect(dest), part, part.rect());
    } else {
        BlitImage(*this, ToQRect(dest), *s.image, src);
    }
    Changed();
}

void TCanvas::BrushCopy(const TRect& dest, const TBitmap* bitmap, const TRect& source, TColor keyColor)
{
    if (!bitmap || bitmap->Empty() || !CanvasAccess::Begin(*this)) return;
    Changing();
    // Pixels whose RGB equals the key colour become the brush colour; alpha is not compared.
    QImage part = qt::Image(*bitmap).copy(ToQRect(source)).convertToFormat(QImage::Format_RGB32);
    QRgb key = ToQColor(keyColor).rgb();
    QRgb fill = ToQColor(FBrush->Color()).rgb();
    for (int y = 0; y < part.height(); ++y) {
        QRgb* row = reinterpret_cast<QRgb*>(part.scanLine(y));
        for (int x = 0; x < part.width(); ++x)
            if ((row[x] & 0xFFFFFF) == (key & 0xFFFFFF)) row[x] = fill;
    }
    BlitImage(*this, ToQRect(dest), part, part.rect());
    Changed();
}

bool TCanvas::StretchDIBits(const TRect& dest, const TRect& source, const void* info,
                            std::size_t infoSize, const void* bits, std::size_t bitsSize)
{
    QImage image = DecodeDib(static_cast<const uint8_t*>(info), infoSize,
                             static_cast<const uint8_t*>(bits), bitsSize);
    if (image.isNull()) return false;
    // A DIB that fails to decode gives false. A good DIB with an empty rectangle or no painter
    // still counts as success.
    if (dest.IsEmpty() || source.IsEmpty() || !CanvasAccess::Begin(*this)) return true;
    Changing();
    BlitImage(*this, ToQRect(dest), image, ToQRect(source));
    Changed();
    return true;
}

QImage KeyedImage(const QImage& image, TColor key)
{
    // Pixels matching the key's RGB become fully transparent black (0). All others keep their
    // colour.
    QImage out = image.convertToFormat(QImage::Format_ARGB32);
    TColor k = ColorToRGB(key);
    QRgb kq = qRgb(GetRValue(k), GetGValue(k), GetBValue(k)) & 0xFFFFFF;
    for (int y = 0; y < out.height(); ++y) {
        QRgb* row = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < out.width(); ++x)
            if ((row[x] & 0xFFFFFF) == kq) row[x] = 0;
    }
    return out;
}

// -------------------------------------------------------------- attachment

void qt::AttachPainter(TCanvas& canvas, QPainter* painter, int width, int height, int dpi)
{
    // Frees any previous handle first. The painter stays the caller's; the canvas does not own it.
    CanvasAccess::Free(canvas);
    TCanvas::Impl& d = canvas.Data();
    d.painter = painter;
    d.width = width;
    d.height = height;
    d.dpiX = d.dpiY = dpi;
    // Attached painters always count as raster devices, which turns on the hand-rasterised thin
    // lines.
    d.rasterDevice = true;
    d.image = nullptr;
    if (painter && painter->device() && painter->device()->devType() == QInternal::Image)
        d.image = static_cast<QImage*>(painter->device());
    if (painter) {
        // Antialiasing is off so shapes fill whole pixels like the lines rasterised here. Text
        // stays smooth.
        painter->setRenderHint(QPainter::Antialiasing, false);
        painter->setRenderHint(QPainter::TextAntialiasing, true);
    }
}

void qt::DetachPainter(TCanvas& canvas)
{
    TCanvas::Impl& d = canvas.Data();
    // Only a borrowed painter is forgotten here. An owned one stays until FreeHandle.
    if (!d.ownPainter) {
        d.painter = nullptr;
        d.image = nullptr;
    }
}

QPainter* qt::Painter(const TCanvas& canvas) { return canvas.Data().painter; }

} // namespace gui
