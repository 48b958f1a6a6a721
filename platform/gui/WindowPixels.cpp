// Window pixels through the toolkit: the widget scroll (which moves the
// backing store's pixels where it can and otherwise repaints the area), a
// synchronous update request, the backing store's image, and the screen as
// a display server's screen-memory file holds it.
#include "platform/gui/WindowPixels.h"

#include <cstdint>
#include <fstream>
#include <iterator>

#include <QBackingStore>
#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QWidget>
#include <QWindow>

#include "platform/gui/ControlsQt.h"
#include "platform/gui/QtBridge.h"

namespace gui {

bool ScrollWindowArea(TWinControl* control, int dx, int dy, const TRect& area)
{
    if (!control || !control->Showing() || area.IsEmpty()) return false;
    QWidget* w = ControlAccess::ClientWidget(control);
    // False means no pixels were moved: a hidden or missing widget, an empty area, updates
    // switched off or a control with an overlay.
    if (!w || !w->isVisible() || !w->updatesEnabled() || control->Data().overlay) return false;
    w->scroll(dx, dy, QRect(area.Left, area.Top, area.Width(), area.Height()));
    return true;
}

void PaintPending(TWinControl* control)
{
    if (!control || !control->Showing()) return;
    QWidget* w = ControlAccess::Widget(control);
    if (!w) return;
    // sendEvent delivers the update request at once to the top-level window, so pending paints are
    // done before this returns.
    QEvent request(QEvent::UpdateRequest);
    QCoreApplication::sendEvent(w->window(), &request);
}

std::unique_ptr<TBitmap> GrabShownImage(TWinControl* control)
{
    if (!control || !control->Showing()) return nullptr;
    QWidget* w = ControlAccess::Widget(control);
    if (!w) return nullptr;
    QWidget* top = w->window();
    QBackingStore* store = top->backingStore();
    if (!store) return nullptr;
    QPaintDevice* device = store->paintDevice();
    // Only a backing store that paints into a QImage can be read back; any other paint device
    // gives null.
    if (!device || device->devType() != QInternal::Image) return nullptr;
    const QImage& shown = *static_cast<QImage*>(device);
    const qreal ratio = shown.devicePixelRatio();
    const QPoint at = w->mapTo(top, QPoint(0, 0));
    // The widget's place in the top-level window in device pixels: at (10, 20), 100 by 50, with
    // ratio 2 it becomes (20, 40, 200, 100).
    const QRect part(qRound(at.x() * ratio), qRound(at.y() * ratio), qRound(w->width() * ratio),
                     qRound(w->height() * ratio));
    auto bmp = std::make_unique<TBitmap>(std::max(1, w->width()), std::max(1, w->height()), TPixelFormat::pf32bit);
    QImage& img = qt::Image(*bmp);
    QImage copy = shown.copy(part);
    copy.setDevicePixelRatio(1);
    img = copy.convertToFormat(img.format());
    return bmp;
}

std::unique_ptr<TBitmap> GrabScreenImage(TWinControl* control)
{
    if (!control || !control->Showing()) return nullptr;
    QWidget* w = ControlAccess::Widget(control);
    if (!w) return nullptr;
    QWidget* top = w->window();
    QWindow* window = top->windowHandle();
    QScreen* screen = window ? window->screen() : nullptr;
    if (!screen) return nullptr;
    // What is pending is painted and handed to the screen first.
    QEvent request(QEvent::UpdateRequest);
    QCoreApplication::sendEvent(top, &request);
    const QPoint at = w->mapTo(top, QPoint(0, 0));
    // The widget's offset inside the top-level window limits the grab to the widget's own area.
    const QPixmap shot = screen->grabWindow(top->winId(), at.x(), at.y(), w->width(), w->height());
    if (shot.isNull()) return nullptr;
    auto bmp = std::make_unique<TBitmap>(std::max(1, w->width()), std::max(1, w->height()), TPixelFormat::pf32bit);
    QImage& img = qt::Image(*bmp);
    // Scaling brings the grab to the widget's logical size, which differs from the pixmap's when
    // the screen has more than one device pixel per logical pixel.
    QImage copy = shot.toImage().scaled(w->width(), w->height());
    img = copy.convertToFormat(img.format());
    return bmp;
}

// Grabs a whole window of the display server by its id, through the primary screen.
std::unique_ptr<TBitmap> GrabDisplayWindow(unsigned long windowId)
{
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen) return nullptr;
    const QImage shot = screen->grabWindow(static_cast<WId>(windowId)).toImage();
    if (shot.isNull()) return nullptr;
    auto bmp = std::make_unique<TBitmap>(std::max(1, shot.width()), std::max(1, shot.height()), TPixelFormat::pf32bit);
    QImage& img = qt::Image(*bmp);
    img = shot.convertToFormat(img.format());
    return bmp;
}

namespace {

// A screen-memory file in the xwd format: a header of big-endian 32-bit
// fields, a colour table of 12-byte entries, then the rows of pixels in
// the byte order and with the channel masks the header names.
class TScreenFile {
public:
    // At least 100 bytes keeps every header field read below inside Data. Pixels start after the
    // header (field 0) and field 19 colour entries. Only 3- or 4-byte pixels pass, each row must
    // fit its line and all rows the file; Pixels <= Data.size() is tested first so the subtraction
    // cannot wrap.
    bool Read(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        Data.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        if (Data.size() < 100) return false;
        Width = Field(4), Height = Field(5), LittleEndian = Field(7) == 0, BytesPerPixel = Field(11) / 8,
        BytesPerLine = Field(12), RedMask = Field(14), GreenMask = Field(15), BlueMask = Field(16);
        Pixels = Field(0) + size_t(Field(19)) * 12;
        return BytesPerPixel >= 3 && BytesPerPixel <= 4 && size_t(Width) * BytesPerPixel <= BytesPerLine &&
               Pixels <= Data.size() && size_t(Height) * BytesPerLine <= Data.size() - Pixels;
    }

    // Negative coordinates are rejected before the unsigned comparison would turn them into huge
    // values.
    bool Inside(int x, int y) const { return x >= 0 && y >= 0 && uint32_t(x) < Width && uint32_t(y) < Height; }

    // Assembles the bytes in file order into v, then pulls each channel by its mask: little-endian
    // bytes 10 20 30 00 (hex) give v 0x00302010, and red mask 0xFF0000 yields 0x30.
    QRgb Pixel(int x, int y) const
    {
        const size_t at = Pixels + size_t(y) * BytesPerLine + size_t(x) * BytesPerPixel;
        uint32_t v = 0;
        for (uint32_t k = 0; k < BytesPerPixel; ++k) {
            const uint32_t byte = static_cast<unsigned char>(Data[at + k]);
            v |= LittleEndian ? byte << (8 * k) : byte << (8 * (BytesPerPixel - 1 - k));
        }
        return qRgb(Channel(v, RedMask), Channel(v, GreenMask), Channel(v, BlueMask));
    }

private:
    std::string Data;
    uint32_t Width = 0, Height = 0, BytesPerPixel = 0, BytesPerLine = 0, RedMask = 0, GreenMask = 0, BlueMask = 0;
    bool LittleEndian = true;
    size_t Pixels = 0;

    // Header fields are big-endian whatever the pixel byte order.
    uint32_t Field(int i) const
    {
        const auto* b = reinterpret_cast<const unsigned char*>(Data.data()) + 4 * i;
        return (uint32_t(b[0]) << 24) | (uint32_t(b[1]) << 16) | (uint32_t(b[2]) << 8) | b[3];
    }

    // Shifts mask and value right together until the mask's lowest bit is set, then keeps at most
    // eight bits; a zero mask returns 0 at once, since the loop would never end.
    static uint32_t Channel(uint32_t v, uint32_t mask)
    {
        if (!mask) return 0;
        while (!(mask & 1)) mask >>= 1, v >>= 1;
        return v & mask & 0xff;
    }
};

} // namespace

std::unique_ptr<TBitmap> ReadScreenFileArea(const std::string& path, const TRect& area)
{
    TScreenFile screen;
    if (area.Width() <= 0 || area.Height() <= 0 || !screen.Read(path)) return nullptr;
    auto bmp = std::make_unique<TBitmap>(area.Width(), area.Height(), TPixelFormat::pf32bit);
    QImage& img = qt::Image(*bmp);
    // Area pixels outside the screen file stay black; area is in screen coordinates.
    img.fill(Qt::black);
    for (int y = 0; y < area.Height(); ++y)
        for (int x = 0; x < area.Width(); ++x)
            if (screen.Inside(area.Left + x, area.Top + y))
                img.setPixel(x, y, screen.Pixel(area.Left + x, area.Top + y));
    return bmp;
}

} // namespace gui
