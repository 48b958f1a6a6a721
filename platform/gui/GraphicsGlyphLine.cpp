// Lines of text laid out once and drawn again from their kept glyphs
// (TGlyphLine): Latin and other scripts whose letters stand alone placed by
// adding up advances learnt per font, the rest shaped, and the mask of
// pixels already final (TFinalPixels) that lets a drawing leave out glyphs
// that would change none.

#include "platform/gui/GraphicsQt.h"

#include <QFontMetrics>
#include <QGlyphRun>
#include <QRawFont>
#include <QTextLayout>

#include <algorithm>
#include <array>
#include <atomic>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <unordered_map>
#include <unordered_set>

#include "platform/gui/GlyphLine.h"
#include "platform/gui/GraphicsTextShared.h"

namespace gui {

namespace {

thread_local long long gTextsShaped = 0;
thread_local long long gGlyphsShaped = 0;
thread_local long long gGlyphsDrawn = 0;
// Changes whenever the measured pixels of glyphs are dropped.
thread_local std::uint64_t gGlyphPixelsGeneration = 1;

std::uint64_t NextFontSerial()
{
    static std::atomic<std::uint64_t> next{1};
    return next++;
}

const QFontMetrics& LineFontMetrics(const TCanvas& c) { return CanvasAccess::Widths(c).Metrics(); }

} // namespace

void CountTextShaped() { ++gTextsShaped; }

long long TextsShapedForDrawing() { return gTextsShaped; }

long long GlyphsShapedForDrawing() { return gGlyphsShaped; }

long long GlyphsDrawnFromLines() { return gGlyphsDrawn; }

bool HoldsRightToLeft(const std::string& text)
{
    for (std::size_t i = 0; i < text.size(); ++i)
        if (static_cast<unsigned char>(text[i]) >= 0x80) {
            // The bidirectional class decides: a letter written right to
            // left or a control of the direction; marks, spaces and signs
            // of those blocks (a byte-order mark) follow their neighbours.
            for (const char32_t c : QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())).toUcs4())
                switch (QChar::direction(c)) {
                case QChar::DirR: case QChar::DirAL: case QChar::DirRLE: case QChar::DirRLO: case QChar::DirLRE:
                case QChar::DirLRO: case QChar::DirPDF: case QChar::DirRLI: case QChar::DirLRI: case QChar::DirFSI:
                case QChar::DirPDI: return true;
                default: break;
                }
            return false;
        }
    return false;   // plain ASCII
}

struct TGlyphLine::Impl {
    // A font the glyphs are drawn in.
    struct Font {
        QRawFont font;
        QGlyphRun::GlyphRunFlags flags;
        float reach = 0;   // the farthest a glyph's pixels lie from its position
        // Tells this font from every other made, for caches keyed by it.
        std::uint64_t serial = NextFontSerial();
    };
    // Glyphs [previous run's End, End) in one font, in the order laid out:
    // a line that changes direction word by word holds many runs, each a
    // few bytes.
    struct Run {
        std::uint32_t Font = 0;
        std::uint32_t End = 0;
    };
    std::vector<Font> fonts;
    std::vector<Run> runs;
    std::vector<quint32> glyphs;
    // Pen positions from the line's start on its baseline; y is empty when
    // every glyph sits on the baseline (most lines), which saves a third.
    std::vector<float> x, y;
    float Y(std::size_t i) const { return y.empty() ? 0.f : y[i]; }
    int width = 0;
    int ascent = 0;
    // Every glyph that reaches x >= from (pixels from the line's start) is
    // kept; those before may not be.
    int from = INT_MIN;
    // The positions only grow (a line laid out left to right): a drawing
    // finds the glyphs in sight by halving instead of testing each.
    bool ascending = false;
    // A line of plain characters keeps, instead of glyphs, its characters
    // up to the kept width and the table they are placed from: two bytes a
    // character, placed as a drawing reaches them (see PlainGlyphs).
    QString plain;
    std::shared_ptr<const PlainGlyphs> table;
    float plainReach = 0;   // the farthest any of its glyphs reaches
    float plainTop = 0, plainBottom = 0;   // the highest and lowest any of its outlines reaches

    std::size_t Bytes() const
    {
        return sizeof(Impl) + fonts.capacity() * sizeof(Font) + runs.capacity() * sizeof(Run) +
               glyphs.capacity() * sizeof(quint32) + (x.capacity() + y.capacity()) * sizeof(float) +
               static_cast<std::size_t>(plain.capacity()) * sizeof(QChar);
    }
};

namespace {

// Whether s holds a combining mark.
bool HoldsMark(const QString& s)
{
    for (qsizetype i = 0; i < s.size(); ++i) {
        char32_t c = s[i].unicode();
        if (QChar::isHighSurrogate(c) && i + 1 < s.size() && s[i + 1].isLowSurrogate()) {
            c = QChar::surrogateToUcs4(s[i].unicode(), s[i + 1].unicode());
            ++i; // the pair's low half is read
        }
        if (QChar::isMark(c)) return true;
    }
    return false;
}

} // namespace

void ResetMarkPlacement(const QString& s, const QFont& font, QPaintDevice* device)
{
    if (!HoldsMark(s)) return;
    QTextLayout layout(s, font, device);
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    if (line.isValid()) line.setLineWidth(double(1 << 24));
    layout.endLayout();
    if (!line.isValid()) return;
    // A glyph of each font rasterised apart from the glyph cache, at a whole
    // pixel, as a font never drawn reads its outlines.
    std::vector<QRawFont> reset;
    for (const QGlyphRun& run : line.glyphRuns()) {
        const QRawFont raw = run.rawFont();
        if (run.glyphIndexes().isEmpty() || std::find(reset.begin(), reset.end(), raw) != reset.end()) continue;
        reset.push_back(raw);
        raw.alphaMapForGlyph(run.glyphIndexes().front());
    }
}

namespace {

// What the layout shows of text: one line from its left edge, in the
// direction TextOut lays it out on painter, its marks placed as on every
// thread.
QList<QGlyphRun> LaidOutLine(QTextLayout& layout, const QPainter* painter, double& width, double& ascent)
{
    ResetMarkPlacement(layout.text(), layout.font(), painter ? painter->device() : nullptr);
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    option.setAlignment(Qt::AlignLeft | Qt::AlignAbsolute);
    // TextOut's painters leave the direction to the text's first letter.
    option.setTextDirection(painter ? painter->layoutDirection() : Qt::LayoutDirectionAuto);
    layout.setTextOption(option);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    if (line.isValid()) line.setLineWidth(double(1 << 24));
    layout.endLayout();
    if (!line.isValid()) return {};
    width = line.horizontalAdvance();
    ascent = line.y() + line.ascent();
    return line.glyphRuns();
}

// The graphics library measures a glyph anew once it has drawn it, and a
// mark placed over a letter measured before that lands a pixel off from
// where it lands after: a line laid out before its glyphs were ever drawn
// would differ from the same line laid out later.  Each glyph is drawn
// once, off screen, at its place within the pixel, and a line with a glyph
// drawn so for the first time is laid out again.  True when a glyph was.
bool SettleGlyphs(const QRawFont& font, const quint32* glyphs, const float* x, const float* y, std::size_t n,
                  QImage::Format format)
{
    thread_local std::vector<QRawFont> fonts;
    thread_local std::unordered_set<std::uint64_t> drawn;
    if (fonts.size() >= 64 || drawn.size() >= (1u << 20)) fonts.clear(), drawn.clear();
    auto f = std::find(fonts.begin(), fonts.end(), font);
    if (f == fonts.end()) f = fonts.insert(fonts.end(), font);
    const std::uint64_t fontKey = static_cast<std::uint64_t>(f - fonts.begin()) << 58 | std::uint64_t{format} << 52;
    QList<quint32> fresh;
    QList<QPointF> places;
    for (std::size_t i = 0; i < n; ++i) {
        // The place within the pixel, in 64ths across and down.
        const auto place = static_cast<std::uint64_t>((x[i] - std::floor(x[i])) * 64) << 6 |
                           static_cast<std::uint64_t>((y[i] - std::floor(y[i])) * 64);
        if (!drawn.insert(fontKey | std::uint64_t{glyphs[i]} << 12 | place).second) continue;
        fresh.push_back(glyphs[i]);
        places.push_back({32 + x[i] - std::floor(x[i]), 64 + y[i] - std::floor(y[i])});
    }
    if (fresh.isEmpty()) return false;
    QImage scratch(96, 128, format);
    QPainter p(&scratch);
    QGlyphRun run;
    run.setRawFont(font);
    run.setGlyphIndexes(fresh);
    run.setPositions(places);
    p.drawGlyphRun(QPointF(0, 0), run);
    return true;
}

} // namespace

namespace {

// Whether c may be placed without shaping once the font is known to set it
// alone as one glyph and beside its neighbours without interaction: a
// character of a script whose letters stand alone (Latin, Greek, Cyrillic,
// Armenian, Georgian, the Chinese characters, kana, Hangul syllables), or
// one taking its neighbours' script (digits, blanks, punctuation,
// combining marks), that no layout treats as a control, a break or a
// change of direction.  Scripts whose letters combine or reorder beyond a
// pair (Indic, Thai, Khmer...), surrogates, controls, format characters
// (joiners, direction marks), the soft hyphen and the object replacement
// character stay with the shaper.
bool MayAddUp(char16_t c)
{
    if (c < 0x20 || (c >= 0x7F && c < 0xA0) || c == 0xAD || c == 0xFFFC || QChar::isSurrogate(c)) return false;
    switch (QChar::category(char32_t{c})) {
    case QChar::Other_Control: case QChar::Other_Format: case QChar::Other_Surrogate: case QChar::Other_PrivateUse:
    case QChar::Other_NotAssigned: case QChar::Separator_Line: case QChar::Separator_Paragraph: return false;
    default: break;
    }
    switch (QChar::direction(char32_t{c})) {
    case QChar::DirR: case QChar::DirAL: return false;
    default: break;
    }
    switch (QChar::script(char32_t{c})) {
    case QChar::Script_Latin: case QChar::Script_Common: case QChar::Script_Inherited: case QChar::Script_Greek:
    case QChar::Script_Cyrillic: case QChar::Script_Armenian: case QChar::Script_Georgian: case QChar::Script_Han:
    case QChar::Script_Hiragana: case QChar::Script_Katakana: return true;
    case QChar::Script_Hangul: return c >= 0xAC00 && c <= 0xD7A3;   // syllables, not the jamo they are made of
    default: return false;
    }
}

// The painter's device as the layouts see it: its resolution and, for an
// image, the format its glyphs are drawn in.
QImage::Format DrawnFormat(const QPainter* painter)
{
    const auto* image = painter ? dynamic_cast<const QImage*>(painter->device()) : nullptr;
    return image ? image->format() : QImage::Format_RGB32;
}

} // namespace

// How the text engine lays out the characters that may add up (MayAddUp)
// in one font on one device, learnt as lines bring them: a character laid
// out alone as one glyph, and each pair of the characters learnt laid out
// as the two glyphs side by side (no pair adjustment, no ligature, no
// fallback that differs in a pair).  A line whose characters and adjacent
// pairs all are so is laid out by the engine as the same glyphs at the sums
// of their advances, in 1/64 pixels: such a line, or the start of one, is
// placed by adding up, exactly, without shaping it.
//
// A character new to the table has its pairs with every character learnt
// before learnt at once: one line holding each such pair both ways is laid
// out, and the pairs within it that are set as their sum, with no change of
// place around them, are known from it; only the others are laid out alone.
//
// Lines keep the table they were placed from; its entries, once learnt, and
// its fonts, once added, never change (the glyphs and fonts stand in slots
// that never move), so a line reads them while the thread that made it
// learns more.
struct TGlyphLine::PlainGlyphs {
    struct Glyph {
        std::int16_t font = -1;   // -1: not yet known; -2: not one glyph alone, or not to add up
        std::uint16_t slot = 0;   // the order it was learnt in: its row of pairs
        quint32 index = 0;
        std::int32_t advance64 = 0;
        // The glyph's outline from its place on the baseline, in pixels.
        float left = 0, right = 0, top = 0, bottom = 0;
    };
    static constexpr int kMaxFonts = 16;
    // Characters learnt per table: the pairs take their square in bytes.
    static constexpr std::size_t kMaxChars = 1024;
    std::array<Impl::Font, kMaxFonts> fonts;
    int fontCount = 0;
    // The glyphs by character, in pages of 256 made as characters come.
    using Page = std::array<Glyph, 256>;
    std::array<std::unique_ptr<Page>, 256> pages;
    // The characters learnt as one glyph, by slot, and whether each pair of
    // them is set side by side (pairs[a][b]: 1 so, 2 not).
    std::vector<char16_t> learnt;
    std::vector<std::vector<std::uint8_t>> pairs;

    // The table for canvas's font on its device, one per thread and font (a
    // bounded number, all dropped at once when full).
    static std::shared_ptr<PlainGlyphs> For(const TCanvas& canvas)
    {
        const QPainter* painter = canvas.Data().painter;
        const QPaintDevice* device = painter ? painter->device() : nullptr;
        // The last one asked for again (thousands of lines in a row): the font
        // compared, not its key made.
        struct TLast {
            QFont Font;
            int DpiX = -1, DpiY = -1, Direction = -2;
            QImage::Format Format = QImage::Format_Invalid;
            std::shared_ptr<PlainGlyphs> Table;
        };
        thread_local TLast last;
        const TLast now{CanvasAccess::Font(canvas), device ? device->logicalDpiX() : 0, device ? device->logicalDpiY() : 0,
                        painter ? int(painter->layoutDirection()) : -1, DrawnFormat(painter), nullptr};
        if (last.Table && now.Font == last.Font && now.DpiX == last.DpiX && now.DpiY == last.DpiY &&
            now.Direction == last.Direction && now.Format == last.Format)
            return last.Table;
        const QString key = CanvasAccess::Font(canvas).key() + QLatin1Char('|') +
                            QString::number(device ? device->logicalDpiX() : 0) + QLatin1Char('|') +
                            QString::number(device ? device->logicalDpiY() : 0) + QLatin1Char('|') +
                            QString::number(painter ? int(painter->layoutDirection()) : -1) + QLatin1Char('|') +
                            QString::number(int(DrawnFormat(painter)));
        thread_local std::map<QString, std::shared_ptr<PlainGlyphs>> tables;
        auto it = tables.find(key);
        if (it == tables.end()) {
            if (tables.size() >= 16) tables.clear();
            it = tables.emplace(key, std::make_shared<PlainGlyphs>()).first;
        }
        last = now;
        last.Table = it->second;
        return last.Table;
    }

    // The glyph of character c, known.
    const Glyph& Known(QChar c) const { return (*pages[c.unicode() >> 8])[c.unicode() & 0xFF]; }

    // The glyph of character c, learnt on canvas when not known, with its
    // pairs with every character learnt before it.
    const Glyph& Of(const TCanvas& canvas, char16_t c)
    {
        static const Glyph none{-2};
        std::unique_ptr<Page>& page = pages[c >> 8];
        if (page && (*page)[c & 0xFF].font != -1) return (*page)[c & 0xFF];   // known: the common case
        if (!MayAddUp(c)) return none;
        if (!page) page = std::make_unique<Page>();
        Glyph& g = (*page)[c & 0xFF];
        Glyph learning = learnt.size() < kMaxChars ? Learn(canvas, c) : none;
        if (learning.font >= 0) {
            learning.slot = static_cast<std::uint16_t>(learnt.size());
            learnt.push_back(c);
            g = learning;
            LearnPairsOf(canvas, learning.slot);
        } else {
            g = none;
        }
        return g;
    }

    // Whether the pair a, b of known glyphs is laid out as its two glyphs side by side.
    bool Separate(const Glyph& a, const Glyph& b) const { return pairs[a.slot][b.slot] == 1; }

private:
    // The glyphs of text laid out on canvas, with their fonts, positions and
    // the line's advance in 1/64 pixels.
    struct Shaped {
        std::vector<std::int16_t> fonts;
        std::vector<quint32> glyphs;
        std::vector<QPointF> positions;
        std::int64_t advance64 = 0;
    };
    Shaped Shape(const TCanvas& canvas, const QString& text)
    {
        CanvasAccess::Begin(canvas);
        const QPainter* painter = canvas.Data().painter;
        QTextLayout layout(text, CanvasAccess::Font(canvas), painter ? painter->device() : nullptr);
        double width = 0, ascent = 0;
        Shaped shaped;
        for (const QGlyphRun& run : LaidOutLine(layout, painter, width, ascent)) {
            const std::int16_t font = FontIndex(run);
            const QList<quint32> glyphs = run.glyphIndexes();
            const QList<QPointF> positions = run.positions();
            for (qsizetype i = 0; i < glyphs.size() && i < positions.size(); ++i) {
                shaped.fonts.push_back(font);
                shaped.glyphs.push_back(glyphs[i]);
                shaped.positions.push_back({positions[i].x(), positions[i].y() - ascent});
            }
        }
        shaped.advance64 = std::llround(width * 64);
        ++gTextsShaped;
        gGlyphsShaped += static_cast<long long>(shaped.glyphs.size());
        return shaped;
    }

    // The slot of the run's font, -1 when no slot is left.
    std::int16_t FontIndex(const QGlyphRun& run)
    {
        const QRawFont font = run.rawFont();
        for (int i = 0; i < fontCount; ++i)
            if (fonts[i].flags == run.flags() && fonts[i].font == font) return static_cast<std::int16_t>(i);
        if (fontCount == kMaxFonts) return -1;
        const float reach = static_cast<float>(font.maxCharWidth() + font.ascent() + font.descent() + 2);
        fonts[fontCount] = {font, run.flags(), reach};
        return static_cast<std::int16_t>(fontCount++);
    }

    // Drawn once first, as a line's glyphs are (see SettleGlyphs), so that
    // it is measured as the lines it stands in are.
    Glyph Learn(const TCanvas& canvas, char16_t c)
    {
        const QString text(QChar{c});
        Shaped shaped = Shape(canvas, text);
        if (shaped.glyphs.size() == 1 && shaped.fonts[0] >= 0) {
            const float x = 0, y = 0;
            if (SettleGlyphs(fonts[static_cast<std::size_t>(shaped.fonts[0])].font, &shaped.glyphs[0], &x, &y, 1,
                             DrawnFormat(canvas.Data().painter)))
                shaped = Shape(canvas, text);
        }
        if (shaped.glyphs.size() != 1 || shaped.fonts[0] < 0 || shaped.positions[0] != QPointF(0, 0))
            return {-2};
        const QRectF box = fonts[static_cast<std::size_t>(shaped.fonts[0])].font.boundingRect(shaped.glyphs[0]);
        return {shaped.fonts[0], 0, shaped.glyphs[0], static_cast<std::int32_t>(shaped.advance64),
                static_cast<float>(box.left()), static_cast<float>(box.right()), static_cast<float>(box.top()),
                static_cast<float>(box.bottom())};
    }

    const Glyph& Learnt(std::uint16_t slot) const { return Known(QChar{learnt[slot]}); }

    // The pairs of the character in slot n with itself and with every
    // character learnt before it, both ways.
    void LearnPairsOf(const TCanvas& canvas, std::uint16_t n)
    {
        for (std::vector<std::uint8_t>& row : pairs) row.push_back(0);
        pairs.emplace_back(std::size_t{n} + 1, 0);
        std::vector<std::uint16_t> line{n, n};
        for (std::uint16_t k = 0; k < n; ++k) line.insert(line.end(), {k, n});
        JudgePairs(canvas, line, 0, line.size());
    }

    // The pairs of line[from, to) judged from one layout of them; where
    // their glyphs do not match one for one (a ligature), each half is
    // judged alone, down to single pairs.
    void JudgePairs(const TCanvas& canvas, const std::vector<std::uint16_t>& line, std::size_t from, std::size_t to)
    {
        if (to - from < 2) return;
        QString text;
        for (std::size_t i = from; i < to; ++i) text += QChar{learnt[line[i]]};
        const Shaped shaped = Shape(canvas, text);
        if (shaped.glyphs.size() != to - from) {
            if (to - from == 2) {
                Set(line[from], line[from + 1], false);
                return;
            }
            const std::size_t middle = from + (to - from) / 2;
            JudgePairs(canvas, line, from, middle + 1);   // the halves share the middle character
            JudgePairs(canvas, line, middle, to);
            return;
        }
        // Each glyph's distance from where adding up puts it, in 1/64
        // pixels, the line's end as one more; a pair is set side by side
        // when both are their glyphs alone on the baseline and nothing moves
        // from the glyph before the pair to the place after it.
        const std::size_t n = to - from;
        std::vector<double> off(n + 1);
        std::vector<bool> alone(n);
        std::int64_t at64 = 0;
        for (std::size_t i = 0; i < n; ++i) {
            const Glyph& g = Learnt(line[from + i]);
            alone[i] = shaped.fonts[i] == g.font && shaped.glyphs[i] == g.index && shaped.positions[i].y() == 0;
            off[i] = shaped.positions[i].x() * 64 - double(at64);
            at64 += g.advance64;
        }
        off[n] = double(shaped.advance64 - at64);
        for (std::size_t i = 0; i + 1 < n; ++i) {
            const double before = i == 0 ? 0.0 : off[i - 1];
            const bool clean = alone[i] && alone[i + 1] && before == off[i] && off[i] == off[i + 1] &&
                               off[i + 1] == off[i + 2];
            if (clean) Set(line[from + i], line[from + i + 1], true);
            else if (n == 2) Set(line[from], line[from + 1], false);
            else JudgePairs(canvas, line, from + i, from + i + 2);   // in doubt: laid out alone
        }
    }

    void Set(std::uint16_t a, std::uint16_t b, bool separate)
    {
        std::uint8_t& known = pairs[a][b];
        if (known == 0) known = separate ? 1 : 2;
    }
};

struct TGlyphLine::Shaping {
    // The index of font in impl's fonts, added when new.
    static std::uint32_t FontIndex(Impl& impl, const QRawFont& font, QGlyphRun::GlyphRunFlags flags)
    {
        for (std::size_t i = 0; i < impl.fonts.size(); ++i)
            if (impl.fonts[i].flags == flags && impl.fonts[i].font == font) return static_cast<std::uint32_t>(i);
        const float reach = static_cast<float>(font.maxCharWidth() + font.ascent() + font.descent() + 2);
        impl.fonts.push_back({font, flags, reach});
        return static_cast<std::uint32_t>(impl.fonts.size() - 1);
    }

    // A glyph appended to impl in font at x, y, its run extended or begun.
    static void Append(Impl& impl, std::uint32_t font, quint32 glyph, float x, float y)
    {
        impl.glyphs.push_back(glyph);
        impl.x.push_back(x);
        impl.y.push_back(y);
        const auto end = static_cast<std::uint32_t>(impl.glyphs.size());
        if (!impl.runs.empty() && impl.runs.back().Font == font) impl.runs.back().End = end;
        else impl.runs.push_back({font, end});
    }

    static void Finish(Impl& impl)
    {
        if (std::all_of(impl.y.begin(), impl.y.end(), [](float v) { return v == 0.f; })) impl.y.clear();
        impl.ascending = std::is_sorted(impl.x.begin(), impl.x.end());
        impl.fonts.shrink_to_fit();
        impl.runs.shrink_to_fit();
        impl.glyphs.shrink_to_fit();
        impl.x.shrink_to_fit();
        impl.y.shrink_to_fit();
    }

    // How much of a line adds up from plain glyphs: its first `chars`
    // characters, which take advance64 and reach at most `reach` pixels
    // beyond their positions; cut is the last place within them where the
    // line may be laid out from (a pair boundary that adds up) and cutAt
    // its position.
    struct PlainStart {
        qsizetype chars = 0;
        std::int64_t advance64 = 0;
        float reach = 0;
        qsizetype cut = 0;
        std::int64_t cutAt64 = 0;
    };

    // The plain start of s on canvas, looked at up to the first character
    // that can reach keepFrom: glyphs before a cut there cannot show in it.
    //
    // Pairs vouch for a letter with one combining mark only.  The shaper
    // sees a letter's marks together (it sorts them by class, composes the
    // letter with a later one, attaches a later one to the letter across an
    // earlier one) and sees the letters either side of a mark as neighbours
    // (kerning, ligatures): a second mark ends the plain start, and so does
    // a letter after a mark unless it is set side by side with the letter
    // before the mark.
    static PlainStart PlainStartOf(const TCanvas& canvas, PlainGlyphs& plain, const QString& s, int keepFrom)
    {
        PlainStart start;
        const PlainGlyphs::Glyph* previous = nullptr;
        const PlainGlyphs::Glyph* base = nullptr;   // the last character that is not a mark
        bool afterMark = false;
        for (qsizetype i = 0; i < s.size(); ++i) {
            const PlainGlyphs::Glyph& g = plain.Of(canvas, s[i].unicode());
            if (g.font < 0 || (previous && !plain.Separate(*previous, g))) break;
            const bool mark = s[i].isMark();
            if (afterMark && (mark || (base && !plain.Separate(*base, g)))) break;
            const float reach = plain.fonts[static_cast<std::size_t>(g.font)].reach;
            if (previous && !mark && double(start.advance64) / 64 + std::max(start.reach, reach) <= keepFrom) {
                start.cut = i;
                start.cutAt64 = start.advance64;
            }
            start.reach = std::max(start.reach, reach);
            start.advance64 += g.advance64;
            start.chars = i + 1;
            previous = &g;
            if (!mark) base = &g;
            afterMark = mark;
        }
        return start;
    }

    // s, of plain glyphs, kept as its characters up to the last that can
    // reach keepWidth, to be placed from the table when drawn.
    static std::shared_ptr<const Impl> Plain(const TCanvas& canvas, const std::shared_ptr<PlainGlyphs>& table,
                                             const QString& s, int keepWidth)
    {
        auto impl = std::make_shared<Impl>();
        std::int64_t x64 = 0;
        qsizetype kept = 0;
        for (qsizetype i = 0; i < s.size(); ++i) {
            const PlainGlyphs::Glyph& g = table->Known(s[i]);
            const float reach = table->fonts[static_cast<std::size_t>(g.font)].reach;
            if (double(x64) / 64 - reach <= keepWidth) {
                kept = i + 1;
                impl->plainReach = std::max(impl->plainReach, reach);
                impl->plainTop = std::min(impl->plainTop, g.top);
                impl->plainBottom = std::max(impl->plainBottom, g.bottom);
            }
            x64 += g.advance64;
        }
        impl->width = static_cast<int>(std::min<std::int64_t>((x64 + 32) >> 6, INT_MAX));
        impl->ascent = LineFontMetrics(canvas).ascent();
        impl->plain = kept == s.size() ? s : s.left(kept);
        impl->plain.squeeze();
        impl->table = table;
        return impl;
    }

    // text laid out in canvas's font, placed origin64 (1/64 pixels) from
    // the line's start, the glyphs that can reach keepFrom .. keepWidth
    // kept; fresh tells whether a glyph was drawn for the first time.
    static std::shared_ptr<const Impl> Make(const TCanvas& canvas, const QString& s, std::int64_t origin64,
                                            int keepFrom, int keepWidth, bool& fresh)
    {
        ++gTextsShaped;
        // Laid out on the device it is drawn on, whose resolution places the tabs.
        CanvasAccess::Begin(canvas);
        const QPainter* painter = canvas.Data().painter;
        QTextLayout layout(s, CanvasAccess::Font(canvas), painter ? painter->device() : nullptr);
        double width = 0, lineAscent = 0;
        const QList<QGlyphRun> laidOut = LaidOutLine(layout, painter, width, lineAscent);
        const QImage::Format format = DrawnFormat(painter);
        const double origin = double(origin64) / 64;
        auto impl = std::make_shared<Impl>();
        impl->width = static_cast<int>(std::lround(std::min(origin + width, double(INT_MAX))));
        impl->ascent = LineFontMetrics(canvas).ascent();
        impl->from = keepFrom;
        fresh = false;
        // Sized once for the whole line instead of growing glyph by glyph.
        qsizetype total = 0;
        for (const QGlyphRun& g : laidOut) total += g.glyphIndexes().size();
        gGlyphsShaped += total;
        impl->glyphs.reserve(static_cast<std::size_t>(total));
        impl->x.reserve(static_cast<std::size_t>(total));
        impl->y.reserve(static_cast<std::size_t>(total));
        for (const QGlyphRun& g : laidOut) {
            const std::uint32_t font = FontIndex(*impl, g.rawFont(), g.flags());
            const float reach = impl->fonts[font].reach;
            const QList<quint32> glyphs = g.glyphIndexes();
            const QList<QPointF> positions = g.positions();
            const std::size_t begin = impl->glyphs.size();
            for (qsizetype i = 0; i < glyphs.size() && i < positions.size(); ++i) {
                const double x = origin + positions[i].x();
                if (x - reach > keepWidth || x + reach < keepFrom) continue;
                Append(*impl, font, glyphs[i], static_cast<float>(x), static_cast<float>(positions[i].y() - lineAscent));
            }
            const std::size_t end = impl->glyphs.size();
            if (end == begin) continue;
            fresh = SettleGlyphs(impl->fonts[font].font, &impl->glyphs[begin], &impl->x[begin], &impl->y[begin],
                                 end - begin, format) || fresh;
        }
        Finish(*impl);
        return impl;
    }
};

namespace {

// text as the line shows it: a line separator, which would end the laid-out
// line there, shows nothing as it does in TextOut.
QString OneLine(QString s)
{
    s.replace(QChar(QChar::LineSeparator), QChar(0x2060));   // a word joiner: no width, no break
    return s;
}

// Whether the glyphs of s after a place are laid out as s alone from there
// lays them out: no right-to-left run (whose order the whole line decides)
// and no tab or other control (a tab stop counts from the line's start).
bool LaysOutInParts(const QString& s, const std::string& text)
{
    return !HoldsRightToLeft(text) &&
           std::none_of(s.begin(), s.end(), [](QChar c) { return c.unicode() < 0x20 || c.category() == QChar::Separator_Paragraph; });
}

// Whether the part of s from `at` starts with a letter of a script of its
// own: digits, blanks and signs take the script of the letter before them,
// so a part that began with them would give them the script of the letters
// after them instead.
bool BeginsWithLetter(const QString& s, qsizetype at)
{
    return at < s.size() && s[at].isLetter() && s[at].script() != QChar::Script_Common &&
           s[at].script() != QChar::Script_Inherited;
}

} // namespace

TGlyphLine::TGlyphLine(const TCanvas& canvas, const std::string& text, int keepWidth, int keepFrom)
{
    const QString s = OneLine(CanvasText(CanvasAccess::FontObj(canvas), text).left(kMaxShapedChars));
    if (s.isEmpty()) return;
    CanvasAccess::Begin(canvas);
    const QPainter* painter = canvas.Data().painter;
    const std::shared_ptr<PlainGlyphs>& plain = PlainGlyphs::For(canvas);
    // A line written right to left puts the signs at its ends elsewhere;
    // one whose direction its letters decide is, with Latin letters, written
    // left to right.
    const Shaping::PlainStart start = !painter || painter->layoutDirection() != Qt::RightToLeft
                                          ? Shaping::PlainStartOf(canvas, *plain, s, keepFrom)
                                          : Shaping::PlainStart{};
    if (start.chars == s.size()) {
        FImpl = Shaping::Plain(canvas, plain, s, keepWidth);
        return;
    }
    // Laid out from the last place before keepFrom where the line adds up,
    // or whole.
    const bool cut = start.cut > 0 && BeginsWithLetter(s, start.cut) && LaysOutInParts(s, text);
    const QString rest = cut ? s.mid(start.cut) : s;
    const std::int64_t origin64 = cut ? start.cutAt64 : 0;
    const int from = cut ? keepFrom : INT_MIN;
    bool fresh = false;
    FImpl = Shaping::Make(canvas, rest, origin64, from, keepWidth, fresh);
    if (fresh) FImpl = Shaping::Make(canvas, rest, origin64, from, keepWidth, fresh);
}

int TGlyphLine::Width() const { return FImpl ? FImpl->width : 0; }

int TGlyphLine::Glyphs() const
{
    return FImpl ? static_cast<int>(FImpl->table ? FImpl->plain.size() : qsizetype(FImpl->glyphs.size())) : 0;
}

int TGlyphLine::KeptFrom() const { return FImpl ? FImpl->from : INT_MIN; }

std::size_t TGlyphLine::Bytes() const { return FImpl ? FImpl->Bytes() : 0; }

namespace {

// The glyphs [begin, end) of a run whose positions x can reach left .. right
// (reach pixels either side): found by halving when they grow.
std::pair<std::size_t, std::size_t> InSight(const std::vector<float>& x, std::size_t begin, std::size_t end,
                                            bool ascending, double left, double right, float reach)
{
    if (!ascending) return {begin, end};
    const auto first = std::upper_bound(x.begin() + static_cast<std::ptrdiff_t>(begin),
                                        x.begin() + static_cast<std::ptrdiff_t>(end), left - reach,
                                        [](double v, float e) { return v < e; });
    const auto last = std::lower_bound(first, x.begin() + static_cast<std::ptrdiff_t>(end), right + reach,
                                       [](float e, double v) { return e < v; });
    return {static_cast<std::size_t>(first - x.begin()), static_cast<std::size_t>(last - x.begin())};
}

} // namespace

namespace {

// The opposite of a colour whose channels are full or empty.
QColor Opposite(const QColor& c) { return QColor(255 - c.red(), 255 - c.green(), 255 - c.blue()); }

// The bytes an image of format stores for colour (RGB32 leaves its top byte unused).
struct TPixelBytes {
    uchar Bytes[4] = {};
    int Size = 0;
    bool Fourth = false;
    TPixelBytes(QImage::Format format, const QColor& colour)
    {
        QImage one(1, 1, format);
        one.fill(colour);
        Size = one.depth() / 8;
        std::memcpy(Bytes, one.constBits(), static_cast<std::size_t>(Size));
        Fourth = format != QImage::Format_RGB32 && Size == 4;
    }
    bool Same(const uchar* p) const
    {
        return p[0] == Bytes[0] && p[1] == Bytes[1] && p[2] == Bytes[2] && (!Fourth || p[3] == Bytes[3]);
    }
};

// How glyphs are drawn: the target's format, the pen's colour, the smoothing.
struct TGlyphDrawing {
    QImage::Format Format = QImage::Format_RGB32;
    QColor Colour;
    QPainter::RenderHints Hints;
};

// An image of size whose every pixel holds the bytes of ground, with glyph
// drawn on it at `at` as drawing draws.
QImage DrawnOnce(const QRawFont& font, quint32 glyph, QPointF at, QSize size, const TGlyphDrawing& drawing,
                 const uchar* ground)
{
    QImage scratch(size, drawing.Format);
    const int bytes = scratch.depth() / 8;
    for (int y = 0; y < size.height(); ++y) {
        uchar* row = scratch.scanLine(y);
        for (int x = 0; x < size.width(); ++x) std::memcpy(row + std::ptrdiff_t{x} * bytes, ground, std::size_t(bytes));
    }
    QPainter p(&scratch);
    p.setRenderHints(drawing.Hints);
    p.setPen(drawing.Colour);
    QGlyphRun run;
    run.setRawFont(font);
    run.setGlyphIndexes({glyph});
    run.setPositions({at});
    p.drawGlyphRun(QPointF(0, 0), run);
    return scratch;
}

} // namespace

// What a glyph drawn on an image can change, relative to the pixel its
// position falls in: its pixels of some coverage, found by drawing it once
// at its place within the pixel (in 64ths, as the graphics library places
// glyphs) onto a scratch image filled with the opposite of the pen's
// colour, where every pixel of some coverage changes.  Rows of at most 64
// pixels; a glyph larger than that, or than the scratch, is not known and
// always drawn.
struct TGlyphPixels {
    int Left = 0, Top = 0;   // the first row's first pixel from the position's pixel
    int Width = 0;           // pixels a row spans
    bool Known = true;
    std::vector<std::uint64_t> Rows;   // bit i of a row: pixel Left + i

    TGlyphPixels(const QRawFont& font, quint32 glyph, QPointF phase, const TGlyphDrawing& drawing)
    {
        constexpr int size = 160, at = 64;
        const TPixelBytes ground(drawing.Format, Opposite(drawing.Colour));
        const QImage scratch = DrawnOnce(font, glyph, QPointF(at, at) + phase, {size, size}, drawing, ground.Bytes);
        int left = size, right = -1, top = size, bottom = -1;
        for (int y = 0; y < size; ++y) {
            const uchar* row = scratch.constScanLine(y);
            for (int x = 0; x < size; ++x)
                if (!ground.Same(row + std::ptrdiff_t{x} * ground.Size)) {
                    left = std::min(left, x), right = std::max(right, x);
                    top = std::min(top, y), bottom = std::max(bottom, y);
                }
        }
        if (right < 0) return;   // a blank: changes nothing
        if (left == 0 || top == 0 || right == size - 1 || bottom == size - 1 || right - left >= 64) {
            Known = false;
            return;
        }
        Left = left - at;
        Top = top - at;
        Width = right - left + 1;
        Rows = ChangedRows(scratch, {left, top}, bottom - top + 1, ground);
    }

private:
    // Rows of scratch from first, Width pixels each, marking the pixels other than ground.
    std::vector<std::uint64_t> ChangedRows(const QImage& scratch, QPoint first, int rows, const TPixelBytes& ground) const
    {
        std::vector<std::uint64_t> changed(static_cast<std::size_t>(rows), 0);
        for (int r = 0; r < rows; ++r) {
            const uchar* row = scratch.constScanLine(first.y() + r) + std::ptrdiff_t{first.x()} * ground.Size;
            for (int k = 0; k < Width; ++k)
                if (!ground.Same(row + std::ptrdiff_t{k} * ground.Size)) changed[std::size_t(r)] |= std::uint64_t{1} << k;
        }
        return changed;
    }
};

namespace {

// The pixels of glyphs by font, glyph, place within the pixel, format,
// colour and smoothing, measured once per thread (a bounded number, all
// dropped at once when full).
const TGlyphPixels& GlyphPixels(const QRawFont& font, quint32 glyph, int phaseX, int phaseY, const TGlyphDrawing& drawing)
{
    const QImage::Format format = drawing.Format;
    const QColor& colour = drawing.Colour;
    const QPainter::RenderHints hints = drawing.Hints;
    thread_local std::vector<QRawFont> fonts;
    thread_local std::unordered_map<std::uint64_t, TGlyphPixels> known;
    if (fonts.size() >= 255 || known.size() >= (1u << 16)) fonts.clear(), known.clear(), ++gGlyphPixelsGeneration;
    auto f = std::find(fonts.begin(), fonts.end(), font);
    if (f == fonts.end()) f = fonts.insert(fonts.end(), font);
    const std::uint64_t colourBits = (colour.red() ? 4u : 0u) | (colour.green() ? 2u : 0u) | (colour.blue() ? 1u : 0u);
    const std::uint64_t key = std::uint64_t(f - fonts.begin()) << 56 | std::uint64_t(format & 0x3F) << 50 |
                              colourBits << 47 | std::uint64_t(hints.testFlag(QPainter::TextAntialiasing)) << 46 |
                              std::uint64_t(hints.testFlag(QPainter::Antialiasing)) << 45 |
                              std::uint64_t(phaseX) << 38 | std::uint64_t(phaseY) << 32 | glyph;
    if (auto it = known.find(key); it != known.end()) return it->second;
    return known.try_emplace(key, font, glyph, QPointF(phaseX / 64.0, phaseY / 64.0), drawing).first->second;
}

std::int64_t FloorDiv64(std::int64_t v) { return v >= 0 ? v / 64 : -((-v + 63) / 64); }

} // namespace

struct TFinalPixels::Impl {
    QImage* Image = nullptr;
    QPoint Offset;   // device = logical + Offset
    QRect Area;      // device pixels held: the image within the clip
    int Words = 0;   // 64-bit words a row of Area takes
    std::vector<std::uint64_t> Bits;   // set: final; set beyond Area's right edge
    TGlyphDrawing Drawing;
    TPixelBytes Own{QImage::Format_RGB32, Qt::black};

    // Whether this serves glyphs drawn by painter: the same image, colour and blending.
    bool Serves(const QPainter& painter) const
    {
        return painter.device() == Image && painter.pen().color() == Drawing.Colour && painter.opacity() == 1.0 &&
               painter.compositionMode() == QPainter::CompositionMode_SourceOver &&
               painter.deviceTransform().type() <= QTransform::TxTranslate &&
               painter.deviceTransform().map(QPoint(0, 0)) == Offset && painter.renderHints() == Drawing.Hints;
    }

    // Bits of row y for pixels x0 .. x0 + 63, those outside Area set.
    std::uint64_t Window(int y, std::int64_t x0) const
    {
        if (y < Area.top() || y > Area.bottom()) return ~std::uint64_t{0};
        const std::uint64_t* row = &Bits[static_cast<std::size_t>(y - Area.top()) * static_cast<std::size_t>(Words)];
        const auto word = [&](std::int64_t i) { return i < 0 || i >= Words ? ~std::uint64_t{0} : row[i]; };
        const std::int64_t rel = x0 - Area.left();
        const std::int64_t index = FloorDiv64(rel);
        const int shift = static_cast<int>(rel - index * 64);
        return shift == 0 ? word(index) : word(index) >> shift | word(index + 1) << (64 - shift);
    }

    // Whether every pixel a glyph of pixels drawn in pixel (x, y) can change is final.
    bool Keeps(const TGlyphPixels& pixels, std::int64_t x, std::int64_t y) const
    {
        if (!pixels.Known) return false;
        for (std::size_t k = 0; k < pixels.Rows.size(); ++k) {
            const std::int64_t row = y + pixels.Top + static_cast<std::int64_t>(k);
            if (row < Area.top() || row > Area.bottom()) continue;   // outside: cannot change
            const std::uint64_t need = pixels.Rows[k];
            if ((Window(static_cast<int>(row), x + pixels.Left) & need) != need) return false;
        }
        return true;
    }

    bool AllFinal(QRect r) const
    {
        r &= Area;
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (std::int64_t x = r.left(); x <= r.right(); x += 64) {
                const std::int64_t n = std::min<std::int64_t>(64, r.right() - x + 1);
                const std::uint64_t need = n == 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << n) - 1;
                if ((Window(y, x) & need) != need) return false;
            }
        return true;
    }

    // The device pixels of r read from the image.
    void Read(QRect r)
    {
        r &= Area;
        for (int y = r.top(); y <= r.bottom(); ++y) {
            const uchar* pixel = Image->constScanLine(y) + std::ptrdiff_t{r.left()} * Own.Size;
            std::uint64_t* row = &Bits[static_cast<std::size_t>(y - Area.top()) * static_cast<std::size_t>(Words)];
            for (int x = r.left(); x <= r.right(); ++x, pixel += Own.Size) {
                const int at = x - Area.left();
                const std::uint64_t bit = std::uint64_t{1} << (at & 63);
                if (Own.Same(pixel)) row[at >> 6] |= bit;
                else row[at >> 6] &= ~bit;
            }
        }
    }
};

TFinalPixels::TFinalPixels(std::unique_ptr<Impl> impl) : FImpl(std::move(impl)) {}

TFinalPixels::~TFinalPixels() = default;

std::unique_ptr<TFinalPixels> TFinalPixels::Of(TCanvas& canvas)
{
    if (!CanvasAccess::Begin(canvas)) return nullptr;
    const QPainter& painter = *canvas.Data().painter;
    auto* image = dynamic_cast<QImage*>(painter.device());
    const QColor colour = ToQColor(CanvasAccess::FontObj(canvas).Color());
    const auto fullOrEmpty = [](int v) { return v == 0 || v == 255; };
    if (!image || colour.alpha() != 255 || !fullOrEmpty(colour.red()) || !fullOrEmpty(colour.green()) ||
        !fullOrEmpty(colour.blue()) || painter.opacity() != 1.0 ||
        painter.compositionMode() != QPainter::CompositionMode_SourceOver ||
        painter.deviceTransform().type() > QTransform::TxTranslate || image->devicePixelRatio() != 1.0)
        return nullptr;
    const QImage::Format format = image->format();
    if (format != QImage::Format_RGB32 && format != QImage::Format_ARGB32 &&
        format != QImage::Format_ARGB32_Premultiplied && format != QImage::Format_RGB888 &&
        format != QImage::Format_BGR888)
        return nullptr;
    const QPointF shift = painter.deviceTransform().map(QPointF(0, 0));
    if (shift != QPointF(std::round(shift.x()), std::round(shift.y()))) return nullptr;
    auto impl = std::make_unique<Impl>();
    impl->Image = image;
    impl->Offset = shift.toPoint();
    impl->Area = image->rect();
    if (painter.hasClipping())
        impl->Area &= painter.deviceTransform().mapRect(painter.clipBoundingRect()).toAlignedRect();
    impl->Drawing = {format, colour, painter.renderHints()};
    impl->Own = TPixelBytes(format, colour);
    impl->Words = std::max(1, (impl->Area.width() + 63) / 64);
    // Bits beyond the right edge stay set: those pixels cannot change.
    impl->Bits.assign(static_cast<std::size_t>(std::max(0, impl->Area.height())) * static_cast<std::size_t>(impl->Words),
                      ~std::uint64_t{0});
    impl->Read(impl->Area);
    return std::unique_ptr<TFinalPixels>(new TFinalPixels(std::move(impl)));
}

bool TFinalPixels::Final(const TRect& r) const
{
    return FImpl->AllFinal(QRect(r.Left, r.Top, r.Width(), r.Height()).translated(FImpl->Offset));
}

void TFinalPixels::Reread(const TRect& r)
{
    FImpl->Read(QRect(r.Left, r.Top, r.Width(), r.Height()).translated(FImpl->Offset));
}

// Glyphs drawn in one font at a time, in the order given; the lists are
// kept from one drawing to the next.  With final pixels, a glyph that would
// change none is left out, and the pixels of those drawn are read again.
struct TGlyphLine::Pen {
    QPainter& painter;
    QPointF origin;
    TFinalPixels::Impl* final = nullptr;
    const Impl::Font* font = nullptr;
    QList<quint32>& glyphs = Glyphs();
    QList<QPointF>& positions = Positions();
    // The device pixels of the glyphs drawn, to read again.
    std::vector<QRect> drawn{};
    // Columns from columnsLeft of a band the glyphs of a plain line keep
    // within, set where every pixel of the band is final.
    std::int64_t columnsLeft = 0, columnsRight = -1;
    std::vector<std::uint64_t>& columns = Columns();

    static QList<quint32>& Glyphs() { thread_local QList<quint32> kept; return kept; }
    static QList<QPointF>& Positions() { thread_local QList<QPointF> kept; return kept; }
    static std::vector<std::uint64_t>& Columns() { thread_local std::vector<std::uint64_t> kept; return kept; }

    // The final columns of the device band top .. bottom, left .. right; true when all are.
    bool ReadColumns(int top, int bottom, std::int64_t left, std::int64_t right)
    {
        columnsLeft = left;
        columnsRight = right;
        columns.assign(static_cast<std::size_t>((right - left) / 64 + 1), ~std::uint64_t{0});
        for (int y = top; y <= bottom; ++y)
            for (std::size_t w = 0; w < columns.size(); ++w) columns[w] &= final->Window(y, left + 64 * std::int64_t(w));
        const std::int64_t tail = (right - left + 1) % 64;
        if (tail) columns.back() |= ~((std::uint64_t{1} << tail) - 1);
        return std::all_of(columns.begin(), columns.end(), [](std::uint64_t w) { return w == ~std::uint64_t{0}; });
    }
    // Whether the device columns from .. to all are final.
    bool FinalColumns(std::int64_t from, std::int64_t to) const
    {
        if (from < columnsLeft || to > columnsRight) return false;
        for (std::int64_t x = from - columnsLeft, last = to - columnsLeft; x <= last;) {
            const std::int64_t n = std::min<std::int64_t>(64 - (x & 63), last - x + 1);
            const std::uint64_t need = (n == 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << n) - 1) << (x & 63);
            if ((columns[static_cast<std::size_t>(x >> 6)] & need) != need) return false;
            x += n;
        }
        return true;
    }

    void Add(const Impl::Font& f, quint32 glyph, QPointF at)
    {
        if (final && Unchanging(f, glyph, at)) return;
        if (&f != font) Flush();
        font = &f;
        glyphs.push_back(glyph);
        positions.push_back(at);
    }
    // The pixels of glyph in font f at a place within the pixel, looked up
    // first in a table by the font's serial (most lookups), then measured.
    const TGlyphPixels& Measured(const Impl::Font& f, quint32 glyph, int phaseX, int phaseY) const
    {
        struct TEntry {
            std::uint64_t Serial = 0, Key = 0, Generation = 0;
            const TGlyphPixels* Pixels = nullptr;
        };
        thread_local std::array<TEntry, 4096> recent;
        const TGlyphDrawing& d = final->Drawing;
        const std::uint64_t colour = (d.Colour.red() ? 4u : 0u) | (d.Colour.green() ? 2u : 0u) | (d.Colour.blue() ? 1u : 0u);
        const std::uint64_t key = std::uint64_t{glyph} | std::uint64_t(phaseX) << 32 | std::uint64_t(phaseY) << 38 |
                                  std::uint64_t(d.Format & 0x3F) << 44 | colour << 50 |
                                  std::uint64_t(d.Hints.testFlag(QPainter::TextAntialiasing)) << 53 |
                                  std::uint64_t(d.Hints.testFlag(QPainter::Antialiasing)) << 54;
        TEntry& e = recent[((f.serial * 0x9E3779B97F4A7C15ull) ^ (key * 0xC2B2AE3D27D4EB4Full)) >> 52];
        if (e.Serial == f.serial && e.Key == key && e.Generation == gGlyphPixelsGeneration) return *e.Pixels;
        const TGlyphPixels& pixels = GlyphPixels(f.font, glyph, phaseX, phaseY, d);
        e = {f.serial, key, gGlyphPixelsGeneration, &pixels};
        return pixels;
    }
    // Whether the glyph drawn at `at` changes no pixel; if it may, where.
    bool Unchanging(const Impl::Font& f, quint32 glyph, QPointF at)
    {
        const QPointF device = origin + at + QPointF(final->Offset);
        const std::int64_t x64 = std::llround(device.x() * 64), y64 = std::llround(device.y() * 64);
        const TGlyphPixels& pixels = Measured(f, glyph, static_cast<int>(x64 & 63), static_cast<int>(y64 & 63));
        const std::int64_t x = FloorDiv64(x64), y = FloorDiv64(y64);
        if (final->Keeps(pixels, x, y)) return true;
        const auto clamp = [](std::int64_t v) { return static_cast<int>(std::clamp<std::int64_t>(v, -(1 << 30), 1 << 30)); };
        const int reach = static_cast<int>(std::ceil(f.reach));
        drawn.push_back(pixels.Known ? QRect(clamp(x + pixels.Left), clamp(y + pixels.Top), pixels.Width,
                                             static_cast<int>(pixels.Rows.size()))
                                     : QRect(clamp(x - reach), clamp(y - reach), 2 * reach + 1, 2 * reach + 1));
        return false;
    }
    void Flush()
    {
        if (!glyphs.isEmpty()) {
            gGlyphsDrawn += glyphs.size();
            QGlyphRun run;
            run.setRawFont(font->font);
            run.setFlags(font->flags);
            run.setGlyphIndexes(glyphs);
            run.setPositions(positions);
            painter.drawGlyphRun(origin, run);
        }
        glyphs.clear();
        positions.clear();
        if (final)
            for (const QRect& r : drawn) final->Read(r);
        drawn.clear();
    }
};

void TGlyphLine::Draw(TCanvas& canvas, int x, int y, TFinalPixels* final) const
{
    if (!FImpl || !CanvasAccess::Begin(canvas)) return;
    // Only the glyphs that can reach the clip, each at its place in the line.
    const TRect clip = canvas.ClipRect();
    const double left = double(clip.Left) - x, right = double(clip.Right) - x;
    QPainter* p = canvas.Data().painter;
    CanvasAccess::Changing(canvas);
    p->save();
    p->setPen(ToQColor(CanvasAccess::FontObj(canvas).Color()));
    // Underlines and strike-outs are drawn along a run: its glyphs all drawn.
    const auto decorates = [](const Impl::Font& f) {
        return (f.flags & (QGlyphRun::Underline | QGlyphRun::StrikeOut | QGlyphRun::Overline)) != 0;
    };
    const bool decorated = FImpl->table ? std::any_of(FImpl->table->fonts.begin(),
                                                      FImpl->table->fonts.begin() + FImpl->table->fontCount, decorates)
                                        : std::any_of(FImpl->fonts.begin(), FImpl->fonts.end(), decorates);
    TFinalPixels::Impl* exact = final && !decorated && final->FImpl->Serves(*p) ? final->FImpl.get() : nullptr;
    Pen pen{*p, QPointF(x, double(y) + FImpl->ascent), exact};
    if (FImpl->table) {
        if (!exact || !ReadFinalColumns(pen, clip)) DrawPlain(pen, left, right);
    } else {
        DrawShaped(pen, left, right);
    }
    pen.Flush();
    p->restore();
    CanvasAccess::Changed(canvas);
}

bool TGlyphLine::ReadFinalColumns(Pen& pen, const TRect& clip) const
{
    // A line of plain glyphs reaches no further than its outlines, with a
    // margin for smoothing and rounding, from its start to its end.
    const QTransform& device = pen.painter.deviceTransform();
    const QPointF at = device.map(pen.origin);
    const int reach = static_cast<int>(std::ceil(FImpl->plainReach));
    const std::int64_t top = std::int64_t(std::floor(at.y() + FImpl->plainTop)) - 2;
    const std::int64_t bottom = std::int64_t(std::ceil(at.y() + FImpl->plainBottom)) + 2;
    const std::int64_t lineLeft = std::int64_t(at.x()) - reach, lineRight = std::int64_t(at.x()) + FImpl->width + reach;
    const QRect shown = device.mapRect(QRect(clip.Left, clip.Top, clip.Width(), clip.Height())) & pen.final->Area;
    const std::int64_t from = std::max<std::int64_t>(lineLeft, shown.left()), to = std::min<std::int64_t>(lineRight, shown.right());
    const std::int64_t up = std::max<std::int64_t>(top, shown.top()), down = std::min<std::int64_t>(bottom, shown.bottom());
    if (from > to || up > down) return true;   // nothing of it can show
    return pen.ReadColumns(static_cast<int>(up), static_cast<int>(down), from, to);
}

void TGlyphLine::DrawPlain(Pen& pen, double left, double right) const
{
    const PlainGlyphs& table = *FImpl->table;
    std::int64_t x64 = 0;
    for (const QChar c : FImpl->plain) {
        const PlainGlyphs::Glyph& g = table.Known(c);
        const Impl::Font& f = table.fonts[static_cast<std::size_t>(g.font)];
        const double at = double(x64) / 64;
        x64 += g.advance64;
        if (at - FImpl->plainReach >= right) break;   // the line only grows to the right
        if (at + f.reach <= left) continue;
        // Within final columns of the line's band: changes nothing.
        if (pen.final) {
            const auto start = static_cast<std::int64_t>(std::floor(pen.origin.x() + pen.final->Offset.x() + at));
            if (pen.FinalColumns(start + static_cast<std::int64_t>(std::floor(g.left)) - 2,
                                 start + static_cast<std::int64_t>(std::ceil(g.right)) + 2))
                continue;
        }
        pen.Add(f, g.index, {at, 0});
    }
}

void TGlyphLine::DrawShaped(Pen& pen, double left, double right) const
{
    std::size_t begin = 0;
    for (const Impl::Run& r : FImpl->runs) {
        const Impl::Font& f = FImpl->fonts[r.Font];
        const auto [first, last] = InSight(FImpl->x, begin, r.End, FImpl->ascending, left, right, f.reach);
        begin = r.End;
        for (std::size_t i = first; i < last; ++i)
            if (FImpl->x[i] + f.reach > left && FImpl->x[i] - f.reach < right)
                pen.Add(f, FImpl->glyphs[i], {FImpl->x[i], FImpl->Y(i)});
    }
}

} // namespace gui
