// Private to the graphics sources of platform/gui: the Qt-side state behind
// TCanvas, TBitmap and TRegion.  Nothing outside platform/gui includes this.
#pragma once

#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QRegion>
#include <QTransform>

#include <array>
#include <compare>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/gui/Graphics.h"
#include "platform/gui/JpegImage.h"
#include "platform/gui/PngImage.h"
#include "platform/gui/QtBridge.h"

namespace gui {

struct TRegion::Impl {
    QRegion region;
};

struct TBitmap::Impl {
    QImage image;   // Format_RGB32 (pf32bit, pfDevice) or Format_BGR888 (pf24bit)
    // The size of an empty bitmap with one side 0, kept so that setting
    // Width and then Height gives a bitmap of both.
    int emptyWidth = 0, emptyHeight = 0;
};

struct TPngImage::Impl {
    QImage image;   // Format_ARGB32 with alpha, else Format_RGB32
    int colorType = PNG_COLOR_RGB;
    int bitDepth = 8;
    std::vector<QRgb> palette;   // entries of a palette image (with alpha)
};

struct TJPEGImage::Impl {
    QImage image;   // Format_RGB32
};

// Any graphic's pixels (a bitmap, PNG or JPEG directly; others drawn).
QImage GraphicToImage(const TGraphic& graphic);
// The image without transparency: partly transparent pixels laid on white,
// as on a fresh bitmap.
QImage OpaqueOnWhite(const QImage& image);

// What MakeFont reads of a TFont: equal descriptions make equal fonts.
struct FontDescription {
    std::string name;
    bool bold = false, italic = false, underline = false, strikeOut = false;
    int pitch = 0;
    int height = 0;
    static FontDescription Of(const TFont& font);
    auto operator<=>(const FontDescription&) const = default;
};

// The most characters of one line handed to the graphics library at once:
// it shapes a string whole, and a string of hundreds of millions of
// characters makes it fail.  No device shows more than some thousands of
// characters on one line, so longer lines are measured in chunks and drawn
// by their part that can be seen (GraphicsText.cpp).
constexpr qsizetype kMaxShapedChars = qsizetype{1} << 16;

// A font made for the canvas and the widths of plain text lines in it on one
// resolution, equal to what QFontMetrics::horizontalAdvance gives
// (GraphicsTextWidths.cpp).
class TextWidths {
public:
    TextWidths(const QFont& font, const QPaintDevice* device);
    ~TextWidths();
    // The font of the description on the device (nullptr: the screen), made
    // once per thread.
    static std::shared_ptr<TextWidths> For(const FontDescription& description, const TFont& font,
                                           const QPaintDevice* device);
    const QFont& Font() const { return FFont; }
    const QFontMetrics& Metrics() const { return FMetrics; }
    // Ascent + descent, and the metrics GetTextMetrics gives.
    int LineHeight() const { return FLineHeight; }
    const TTextMetric& TextMetric();
    // The width of s.mid(from, len) (len < 0: to the end).
    int Width(const QString& s, qsizetype from = 0, qsizetype len = -1);

private:
    int32_t Advance64(int index);
    bool Additive(int a, int b);
    bool Sum64(const QChar* text, qsizetype n, int64_t& sum);

    QFont FFont;
    QFontMetrics FMetrics;
    QFontMetricsF FMetricsF;
    int FLineHeight = 0;
    std::optional<TTextMetric> FTextMetric;
    std::array<int32_t, 0x7F - 0x20 + 0x180 - 0xA0> FAdvance;  // 1/64 pixels, -1 not yet known
    std::vector<uint8_t> FPairs;  // per ordered pair: 0 not yet known, 1 adds up, 2 does not
};

// What SaveDC keeps.
struct CanvasSavedState {
    int id = 0;
    QPoint windowOrg, viewportOrg;
    int mapMode = 1;
    QSize windowExt{1, 1}, viewportExt{1, 1};
    std::optional<QRegion> clip;
    int bkMode = OPAQUE;
    TColor bkColor = clWhite;
    uint32_t textAlign = 0;
};

struct TCanvas::Impl {
    QPainter* painter = nullptr;          // the painter drawn through (owned or attached)
    std::unique_ptr<QPainter> ownPainter; // when the canvas began it itself
    QImage* image = nullptr;              // raster surface with direct pixel access
    int width = 0, height = 0;            // surface size in device pixels
    int dpiX = 96, dpiY = 96;
    bool rasterDevice = true;             // pixel-exact paths (bitmaps, windows)
    // Printer geometry for the PHYSICAL* capabilities (device pixels).
    int physWidth = 0, physHeight = 0, physOffsetX = 0, physOffsetY = 0;
    int sizeMmX = 0, sizeMmY = 0;

    QPoint windowOrg, viewportOrg;
    std::optional<QRegion> clip;          // device coordinates
    int bkMode = OPAQUE;
    TColor bkColor = clWhite;
    uint32_t textAlign = 0;
    uint32_t copyMode = cmSrcCopy;
    QPoint penPos;                        // logical
    std::vector<CanvasSavedState> saved;
    int nextSaveId = 1;

    bool fontValid = false;
    QFont qfont;
    FontDescription fontDescription;          // what qfont was made from
    std::shared_ptr<TextWidths> widths;       // of qfont on widthsDpi (nullptr: none made yet)
    int widthsDpi = -1;

    int mapMode = 1;                      // MM_TEXT
    QSize windowExt{1, 1}, viewportExt{1, 1};

    QPoint Offset() const { return viewportOrg - windowOrg; }
    // Logical to device: (l - windowOrg) x scale + viewportOrg, the scale
    // from the extents outside MM_TEXT.
    QTransform Transform() const;
};

// Canvas internals shared by the canvas sources.
struct CanvasAccess {
    // Ensures a surface and applies offset and clip; false when there is none.
    static bool Begin(const TCanvas& c);
    static const QFont& Font(const TCanvas& c);
    // The text widths of the canvas font on the device painted (or the screen).
    static TextWidths& Widths(const TCanvas& c);
    static TFont& FontObj(const TCanvas& c) { return *c.FFont; }
    static TPen& PenObj(const TCanvas& c) { return *c.FPen; }
    static TBrush& BrushObj(const TCanvas& c) { return *c.FBrush; }
    static void Changing(TCanvas& c) { c.Changing(); }
    static void Changed(TCanvas& c) { c.Changed(); }
    static void Free(TCanvas& c) { c.FreeHandle(); }
};

QColor ToQColor(TColor c);
QPainter::CompositionMode CompositionForPenMode(TPenMode mode, bool& skip);
// "Symbol" shows Greek letters for Latin ones; other fonts keep the text.
QString CanvasText(const TFont& font, const std::string& utf8);
// TCanvas::TextOut in one call with the characters spread (or drawn closer)
// evenly so that the text spans width pixels.
void TextOutSpanning(TCanvas& c, int x, int y, const std::string& text, int width);
// The image with pixels of key (RGB) made fully transparent.
QImage KeyedImage(const QImage& image, TColor key);

// BMP codec (GraphicsBmp.cpp).
QImage DecodeBmp(const uint8_t* data, std::size_t size);
QImage DecodeDib(const uint8_t* info, std::size_t infoSize, const uint8_t* bits,
                 std::size_t bitsSize);
void EncodeBmp(const QImage& image, int bitsPerPixel, rtl::TStream& out);

// PNG and JPEG codecs (PngImage.cpp, JpegImage.cpp).
bool LooksLikePng(const uint8_t* data, std::size_t size);
bool LooksLikeJpeg(const uint8_t* data, std::size_t size);

// A graphic decoded from bytes in memory by their content, or nullptr.
std::unique_ptr<TGraphic> LoadGraphicFromBytes(const uint8_t* data, std::size_t size);

// A read-only stream over bytes that outlive it.
class TBytesStream : public rtl::TStream {
public:
    TBytesStream(const uint8_t* data, std::size_t size) : FData(data), FSize(static_cast<int64_t>(size)) {}
    int64_t Read(void* buffer, int64_t count) override;
    int64_t Write(const void*, int64_t) override;
    int64_t Seek(int64_t offset, rtl::TSeekOrigin origin) override;
    int64_t Size() override { return FSize; }

private:
    const uint8_t* FData;
    int64_t FSize;
    int64_t FPos = 0;
};

// Reads the rest of a stream from its position.
std::vector<uint8_t> ReadRest(rtl::TStream& stream);

} // namespace gui
