// Widths of plain text lines from per-character advances kept per font.
//
// Shaping a text costs far more than adding up numbers, and tables of
// thousands of cells measure mostly short Latin texts in a handful of
// fonts.  A text's shaped width is the rounded sum of its glyph advances
// (in 1/64 pixel); where no glyph affects its neighbour (no ligature, no
// pair adjustment, no fallback that differs in a pair) that sum is the sum
// of each character's advance shaped alone.  Every adjacent pair a text
// holds is shaped once per font and compared with the sum of its two
// characters; a text with a pair that does not add up, or with any other
// character (tabs, controls, combining marks, other scripts, soft hyphens),
// is shaped as before.

#include "platform/gui/GraphicsQt.h"
#include "platform/gui/TextWidthCache.h"

#include <QFontMetricsF>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <map>
#include <utility>

namespace gui {

namespace {

// Characters measured from the tables: printable ASCII and the Latin-1 and
// Latin Extended-A letters and signs, without the soft hyphen.
constexpr int kAscii = 0x7F - 0x20;
constexpr int kTableChars = kAscii + (0x180 - 0xA0);

int TableIndex(char16_t c)
{
    if (c >= 0x20 && c < 0x7F) return c - 0x20;
    if (c >= 0xA0 && c < 0x180 && c != 0xAD) return kAscii + (c - 0xA0);
    return -1;
}

char16_t TableChar(int index) { return static_cast<char16_t>(index < kAscii ? index + 0x20 : index - kAscii + 0xA0); }

std::atomic<bool> gCacheOn{true};

// A QFixed width as its exact count of 1/64 pixels.
int32_t To64(qreal width) { return static_cast<int32_t>(std::lround(width * 64)); }

} // namespace

void SetTextWidthCacheEnabled(bool on) { gCacheOn = on; }
bool TextWidthCacheEnabled() { return gCacheOn; }

FontDescription FontDescription::Of(const TFont& font)
{
    const TFontStyles& style = font.Style();
    return {font.Name(),
            style.Contains(TFontStyle::fsBold),
            style.Contains(TFontStyle::fsItalic),
            style.Contains(TFontStyle::fsUnderline),
            style.Contains(TFontStyle::fsStrikeOut),
            static_cast<int>(font.Pitch()),
            font.Height()};
}

TextWidths::TextWidths(const QFont& font, const QPaintDevice* device)
    : FFont(font), FMetrics(font, device), FMetricsF(font, device), FLineHeight(FMetrics.ascent() + FMetrics.descent())
{
    FAdvance.fill(-1);
}

const TTextMetric& TextWidths::TextMetric()
{
    if (!FTextMetric) {
        TTextMetric tm;
        tm.tmAscent = FMetrics.ascent();
        tm.tmDescent = FMetrics.descent();
        tm.tmHeight = FLineHeight;
        tm.tmInternalLeading = std::max(0, tm.tmHeight - FFont.pixelSize());
        tm.tmExternalLeading = std::max(0, FMetrics.leading());
        tm.tmAveCharWidth = FMetrics.averageCharWidth();
        tm.tmMaxCharWidth = FMetrics.maxWidth();
        FTextMetric = tm;
    }
    return *FTextMetric;
}

TextWidths::~TextWidths() = default;

int32_t TextWidths::Advance64(int index)
{
    int32_t& a = FAdvance[static_cast<std::size_t>(index)];
    if (a < 0) a = To64(FMetricsF.horizontalAdvance(QString(QChar(TableChar(index)))));
    return a;
}

bool TextWidths::Additive(int a, int b)
{
    if (FPairs.empty()) FPairs.assign(static_cast<std::size_t>(kTableChars) * kTableChars, 0);
    uint8_t& known = FPairs[static_cast<std::size_t>(a) * kTableChars + static_cast<std::size_t>(b)];
    if (known == 0) {
        const QChar pair[2] = {QChar(TableChar(a)), QChar(TableChar(b))};
        const int32_t shaped = To64(FMetricsF.horizontalAdvance(QString(pair, 2)));
        known = shaped == Advance64(a) + Advance64(b) ? 1 : 2;
    }
    return known == 1;
}

bool TextWidths::Sum64(const QChar* text, qsizetype n, int64_t& sum)
{
    sum = 0;
    int prev = -1;
    for (qsizetype i = 0; i < n; ++i) {
        const int index = TableIndex(text[i].unicode());
        if (index < 0) return false;
        if (prev >= 0 && !Additive(prev, index)) return false;
        sum += Advance64(index);
        prev = index;
    }
    return true;
}

int TextWidths::Width(const QString& s, qsizetype from, qsizetype len)
{
    if (len < 0) len = s.size() - from;
    if (len <= 0) return 0;
    int64_t sum = 0;
    if (gCacheOn && Sum64(s.constData() + from, len, sum))
        return static_cast<int>(std::min<int64_t>((sum + 32) >> 6, INT32_MAX));  // rounded as the shaped width is
    if (len > kMaxShapedChars) {
        // The graphics library shapes a string whole and fails on hundreds
        // of millions of characters: a longer one is measured in chunks.
        int64_t total = 0;
        for (qsizetype at = from; at < from + len; at += kMaxShapedChars)
            total += FMetrics.horizontalAdvance(s.mid(at, std::min(kMaxShapedChars, from + len - at)));
        return static_cast<int>(std::min<int64_t>(total, INT32_MAX));
    }
    return from == 0 && len == s.size() ? FMetrics.horizontalAdvance(s) : FMetrics.horizontalAdvance(s.mid(from, len));
}

std::shared_ptr<TextWidths> TextWidths::For(const FontDescription& description, const TFont& font,
                                            const QPaintDevice* device)
{
    // One per description and resolution and thread (the tables fill as
    // they are read); a bounded number, all dropped at once when full.
    using Key = std::pair<FontDescription, int>;
    thread_local std::map<Key, std::shared_ptr<TextWidths>> made;
    Key key{description, device ? device->logicalDpiY() : 0};
    if (auto it = made.find(key); it != made.end()) return it->second;
    if (made.size() >= 64) made.clear();
    auto widths = std::make_shared<TextWidths>(qt::MakeFont(font), device);
    made.emplace(std::move(key), widths);
    return widths;
}

} // namespace gui
