// TCanvas text: TextOut, TextRect, measuring and DrawText with its format
// flags ("&" prefixes, tabs, word breaks, ellipsis, alignment, CALCRECT).
// Lines of text kept as glyphs are in GraphicsGlyphLine.cpp.

#include "platform/gui/GraphicsQt.h"

#include <QFontMetrics>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <optional>

#include "platform/gui/GraphicsTextShared.h"

namespace gui {

namespace {

const QFontMetrics& Metrics(const TCanvas& c) { return CanvasAccess::Widths(c).Metrics(); }

// Width of s.mid(from, len) (len < 0: to the end), tabs expanded to stops
// every tabWidth pixels when tabWidth > 0.
int LineWidth(TextWidths& w, const QString& s, int tabWidth, qsizetype from = 0, qsizetype len = -1)
{
    if (len < 0) len = s.size() - from;
    if (tabWidth <= 0 || !QStringView(s).mid(from, len).contains(QLatin1Char('\t'))) return w.Width(s, from, len);
    int x = 0;
    const auto parts = s.mid(from, len).split(QLatin1Char('\t'));
    for (qsizetype i = 0; i < parts.size(); ++i) {
        x += w.Width(parts[i]);
        if (i + 1 < parts.size()) x = (x / tabWidth + 1) * tabWidth;
    }
    return x;
}

// Draws s at (x, baseline).  A line longer than the graphics library takes
// is drawn by kMaxShapedChars characters from the chunk that reaches the
// clip's left edge (the line's start without a clip).
void DrawShaped(QPainter* p, TextWidths& m, int x, int baseline, const QString& s)
{
    if (s.size() <= kMaxShapedChars) {
        ResetMarkPlacement(s, p->font(), p->device());
        p->drawText(QPoint(x, baseline), s);
        return;
    }
    const int64_t clipLeft = p->hasClipping() ? p->clipBoundingRect().left() : INT64_MIN;
    int64_t left = x;
    qsizetype from = 0;
    while (from + kMaxShapedChars < s.size()) {
        const int w = m.Width(s, from, kMaxShapedChars);
        if (left + w >= clipLeft) break;
        left += w;
        from += kMaxShapedChars;
    }
    if (left > INT32_MAX) return;
    const QString chunk = s.mid(from, kMaxShapedChars);
    ResetMarkPlacement(chunk, p->font(), p->device());
    p->drawText(QPoint(static_cast<int>(left), baseline), chunk);
}

// Draws a line at (x, baseline), tabs expanded as LineWidth does.
void DrawLine(QPainter* p, TextWidths& m, int x, int baseline, const QString& s, int tabWidth)
{
    if (tabWidth <= 0 || !s.contains(QLatin1Char('\t'))) {
        DrawShaped(p, m, x, baseline, s);
        return;
    }
    int cx = 0;
    const auto parts = s.split(QLatin1Char('\t'));
    for (qsizetype i = 0; i < parts.size(); ++i) {
        DrawShaped(p, m, x + cx, baseline, parts[i]);
        cx += m.Width(parts[i]);
        if (i + 1 < parts.size()) cx = (cx / tabWidth + 1) * tabWidth;
    }
}

struct TextLine {
    QString text;
    int underline = -1;   // index of the "&"-marked character, or -1
};

// Removes "&" prefixes: "&&" is one "&", "&x" marks x.
TextLine StripPrefix(const QString& s)
{
    TextLine line;
    for (qsizetype i = 0; i < s.size(); ++i) {
        if (s[i] == QLatin1Char('&')) {
            if (i + 1 < s.size() && s[i + 1] == QLatin1Char('&')) {
                line.text += QLatin1Char('&');
                ++i;
            } else if (i + 1 < s.size()) {
                line.underline = static_cast<int>(line.text.size());
            }
            continue;
        }
        line.text += s[i];
    }
    return line;
}

// The largest n in 0..len for which fits(n) holds, fits(0) taken as true
// and fits as falling once with n (a longer text is no narrower).  Found by
// doubling and then halving n, so a long text costs what its fitting part
// costs, whatever its length: a line of millions of characters is never
// measured once per character.
template <typename Fits>
qsizetype LongestFitting(qsizetype len, const Fits& fits)
{
    qsizetype lo = 0, hi = 1;
    while (hi <= len && fits(hi)) {
        lo = hi;
        hi = hi > len / 2 ? len + 1 : hi * 2;
    }
    if (hi > len) {
        if (lo == len || fits(len)) return len;
        hi = len;
    }
    while (hi - lo > 1) {
        const qsizetype mid = lo + (hi - lo) / 2;
        if (fits(mid)) lo = mid;
        else hi = mid;
    }
    return lo;
}

constexpr qsizetype kWholeRestChars = 1024;

// Breaks one paragraph into lines no wider than width, at spaces, and at
// most maxLines of them; a word wider than the line is split only for edit
// controls.
std::vector<TextLine> WrapLine(TextWidths& m, const TextLine& para, int width,
                               int tabWidth, bool breakWords, std::size_t maxLines = SIZE_MAX)
{
    std::vector<TextLine> out;
    const QString& s = para.text;
    qsizetype start = 0;
    while (start < s.size() && out.size() < maxLines) {
        // end: the first character that no longer fits on the line.  A
        // short rest is measured whole first (the common case: it fits).
        const qsizetype rest = s.size() - start;
        qsizetype end = rest <= kWholeRestChars && LineWidth(m, s, tabWidth, start, rest) <= width
                            ? s.size()
                            : start + LongestFitting(rest, [&](qsizetype n) {
                                  return LineWidth(m, s, tabWidth, start, n) <= width;
                              });
        // The last space up to and with the first character that does not fit.
        const qsizetype lastBreak =
            end < s.size() ? QStringView(s).mid(start, end - start + 1).lastIndexOf(QLatin1Char(' ')) : -1;
        qsizetype next;
        if (end >= s.size()) {
            next = end;
        } else if (lastBreak >= 0) {
            end = start + lastBreak;
            next = end + 1;
        } else if (breakWords) {
            if (end == start) end = start + 1;
            next = end;
        } else {
            // The word stays whole: it runs to the next space.
            qsizetype sp = s.indexOf(QLatin1Char(' '), start);
            end = sp < 0 ? s.size() : sp;
            next = sp < 0 ? s.size() : sp + 1;
        }
        TextLine line;
        line.text = s.mid(start, end - start);
        while (line.text.endsWith(QLatin1Char(' '))) line.text.chop(1);
        if (para.underline >= start && para.underline < end)
            line.underline = static_cast<int>(para.underline - start);
        out.push_back(line);
        start = next;
        while (start < s.size() && s[start] == QLatin1Char(' ')) ++start;
    }
    if (out.empty()) out.push_back(TextLine{});
    return out;
}

// Cuts a line wider than width to its longest start that fits with "..."
// after it.
void ApplyEllipsis(TextWidths& m, TextLine& line, int width, int tabWidth)
{
    if (LineWidth(m, line.text, tabWidth) <= width) return;
    const QString dots = QStringLiteral("...");
    const qsizetype keep = LongestFitting(line.text.size() - 1, [&](qsizetype n) {
        return LineWidth(m, line.text.left(n) + dots, tabWidth) <= width;
    });
    line.text = line.text.left(keep) + dots;
    if (line.underline >= keep) line.underline = -1;
}

// The logical y below which text drawn in r can show: the rectangle's
// bottom with clipping, the canvas's clip or device otherwise; INT64_MAX
// when the canvas cannot paint.
int64_t ShownBottom(TCanvas& c, const TRect& r, uint32_t flags)
{
    int64_t bottom = (flags & DT_NOCLIP) ? INT64_MAX : r.Bottom;
    if (!CanvasAccess::Begin(c)) return bottom;
    QPainter* p = c.Data().painter;
    QRect shown;
    if (p->hasClipping()) {
        shown = p->clipBoundingRect().toAlignedRect();
    } else if (const QPaintDevice* dev = p->device()) {
        bool invertible = false;
        const QTransform inverse = p->combinedTransform().inverted(&invertible);
        if (invertible) shown = inverse.mapRect(QRect(0, 0, dev->width(), dev->height()));
    }
    if (!shown.isNull()) bottom = std::min<int64_t>(bottom, int64_t{shown.bottom()} + 1);
    return bottom;
}

} // namespace

TTextMetric TCanvas::GetTextMetrics() const { return CanvasAccess::Widths(*this).TextMetric(); }

TSize TCanvas::TextExtent(const std::string& text) const
{
    TextWidths& w = CanvasAccess::Widths(*this);
    return {w.Width(CanvasText(*FFont, text)), w.LineHeight()};
}

namespace {

// Draws text with its top-left (per the text alignment) at (x, y), rotated by
// the font's orientation; fills the cell first when fillCell.  With span
// given the characters move apart (or closer) evenly so that the text
// spans that many pixels.
void PaintText(TCanvas& c, int x, int y, const QString& s, bool fillCell, std::optional<int> span = std::nullopt)
{
    CountTextShaped();
    TCanvas::Impl& d = c.Data();
    QPainter* p = d.painter;
    const TFont& font = CanvasAccess::FontObj(c);
    QFontMetrics m = Metrics(c);
    QFont qfont = CanvasAccess::Font(c);
    int w = CanvasAccess::Widths(c).Width(s);
    if (span && s.size() > 1 && s.size() <= kMaxShapedChars) {
        const double natural = p && p->device() ? QFontMetricsF(qfont, p->device()).horizontalAdvance(s)
                                                : QFontMetricsF(qfont).horizontalAdvance(s);
        // The spacing follows every character; after the last it adds nothing seen.
        qfont.setLetterSpacing(QFont::AbsoluteSpacing, (*span - natural) / static_cast<double>(s.size() - 1));
        w = *span;
    }
    int h = m.ascent() + m.descent();
    int dx = 0, dy = 0;
    switch (d.textAlign & TA_CENTER) {
    case TA_RIGHT: dx = -w; break;
    case TA_CENTER: dx = -w / 2; break;
    default: break;
    }
    switch (d.textAlign & TA_BASELINE) {
    case TA_BASELINE: dy = -m.ascent(); break;
    case TA_BOTTOM: dy = -h; break;
    default: break;
    }
    p->save();
    p->translate(x, y);
    if (font.Orientation() != 0) p->rotate(-font.Orientation() / 10.0);
    if (fillCell) p->fillRect(QRect(dx, dy, w, h), ToQColor(d.bkColor));
    p->setFont(qfont);
    p->setPen(ToQColor(font.Color()));
    // A line longer than the graphics library takes shows its start.
    const QString shown = s.size() <= kMaxShapedChars ? s : s.left(kMaxShapedChars);
    ResetMarkPlacement(shown, qfont, p->device());
    p->drawText(QPoint(dx, dy + m.ascent()), shown);
    p->restore();
}

} // namespace

void TCanvas::TextOut(int x, int y, const std::string& text)
{
    bool updateCp = (FImpl->textAlign & TA_UPDATECP) != 0;
    if (updateCp) { x = FImpl->penPos.x(); y = FImpl->penPos.y(); }
    QString s = CanvasText(*FFont, text);
    int w = CanvasAccess::Widths(*this).Width(s);
    if (CanvasAccess::Begin(*this)) {
        Changing();
        PaintText(*this, x, y, s, FImpl->bkMode == OPAQUE);
        Changed();
    }
    FImpl->penPos = QPoint(x + w, y);
}

void TextOutSpanning(TCanvas& c, int x, int y, const std::string& text, int width)
{
    if (!CanvasAccess::Begin(c)) return;
    CanvasAccess::Changing(c);
    PaintText(c, x, y, CanvasText(CanvasAccess::FontObj(c), text), c.Data().bkMode == OPAQUE, width);
    CanvasAccess::Changed(c);
}

void TCanvas::TextRect(const TRect& r, int x, int y, const std::string& text)
{
    if (!CanvasAccess::Begin(*this)) return;
    Changing();
    QPainter* p = FImpl->painter;
    p->save();
    QRect qr(r.Left, r.Top, r.Width(), r.Height());
    p->setClipRect(qr, Qt::IntersectClip);
    if (FBrush->Style() != TBrushStyle::bsClear)
        p->fillRect(qr, ToQColor(FImpl->bkColor));
    PaintText(*this, x, y, CanvasText(*FFont, text), false);
    p->restore();
    Changed();
}

int TCanvas::DrawText(const std::string& text, TRect& r, uint32_t flags)
{
    TextWidths& tw = CanvasAccess::Widths(*this);
    const QFontMetrics& m = tw.Metrics();
    const bool single = flags & DT_SINGLELINE;
    const TTextMetric& tm = tw.TextMetric();
    const int tabWidth = (flags & DT_EXPANDTABS) ? 8 * std::max(1, tm.tmAveCharWidth) : 0;
    int lineHeight = tm.tmHeight;
    if (flags & DT_EXTERNALLEADING) lineHeight += tm.tmExternalLeading;

    // Paragraphs, prefixes, wrapping and ellipsis give the lines to show.
    QString all = CanvasText(*FFont, text);
    QStringList paras;
    if (single) {
        QString s = all;
        s.remove(QLatin1Char('\r'));
        s.remove(QLatin1Char('\n'));
        paras << s;
    } else {
        all.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        all.replace(QLatin1Char('\r'), QLatin1Char('\n'));
        paras = all.split(QLatin1Char('\n'));
    }
    // Painted lines of several start at the top: those below the rectangle
    // (with clipping) or below the canvas's clip or device are not laid out
    // (the result then counts the lines that can show), so a long text costs
    // what can show of it.
    const int64_t shownBottom = (flags & DT_CALCRECT) ? INT64_MAX : ShownBottom(*this, r, flags);
    const std::size_t maxLines =
        !single && shownBottom != INT64_MAX
            ? static_cast<std::size_t>(std::max<int64_t>(0, shownBottom - r.Top) / std::max(1, lineHeight)) + 2
            : SIZE_MAX;
    std::vector<TextLine> lines;
    for (const QString& para : paras) {
        if (lines.size() >= maxLines) break;
        TextLine line = (flags & DT_NOPREFIX) ? TextLine{para, -1} : StripPrefix(para);
        if ((flags & DT_WORDBREAK) && !single) {
            for (TextLine& l :
                 WrapLine(tw, line, std::max(1, r.Width()), tabWidth, flags & DT_EDITCONTROL, maxLines - lines.size()))
                lines.push_back(l);
        } else {
            lines.push_back(line);
        }
    }
    if (flags & DT_END_ELLIPSIS)
        for (TextLine& l : lines) ApplyEllipsis(tw, l, r.Width(), tabWidth);

    int maxWidth = 0;
    std::vector<int> widths;
    for (const TextLine& l : lines) {
        widths.push_back(LineWidth(tw, l.text, tabWidth));
        maxWidth = std::max(maxWidth, widths.back());
    }
    const int total = static_cast<int>(std::min<int64_t>(int64_t{lineHeight} * static_cast<int64_t>(lines.size()), INT_MAX));

    if (flags & DT_CALCRECT) {
        // A text as wide or high as the int range ends at its edge.
        const auto held = [](int64_t v) { return static_cast<int>(std::clamp<int64_t>(v, INT_MIN, INT_MAX)); };
        r.Right = held(int64_t{r.Left} + maxWidth);
        r.Bottom = held(int64_t{r.Top} + total);
        return total;
    }

    int y0 = r.Top;
    if (single) {
        if (flags & DT_VCENTER) y0 = r.Top + (r.Height() - lineHeight) / 2;
        else if (flags & DT_BOTTOM) y0 = r.Bottom - lineHeight;
    }
    int result = (single && (flags & (DT_VCENTER | DT_BOTTOM))) ? y0 - r.Top + total : total;

    if (!CanvasAccess::Begin(*this)) return result;
    Changing();
    QPainter* p = FImpl->painter;
    p->save();
    if (!(flags & DT_NOCLIP))
        p->setClipRect(QRect(r.Left, r.Top, r.Width(), r.Height()), Qt::IntersectClip);
    p->setFont(CanvasAccess::Font(*this));
    QColor textColor = ToQColor(FFont->Color());
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const TextLine& l = lines[i];
        int w = widths[i];
        int x = r.Left;
        if (flags & DT_CENTER) x = r.Left + (r.Width() - w) / 2;
        else if (flags & DT_RIGHT) x = r.Right - w;
        // Lines wholly outside the rectangle show nothing: a long wrapped
        // text paints only the lines in sight.
        const int64_t y64 = y0 + static_cast<int64_t>(i) * lineHeight;
        if (y64 >= std::min<int64_t>(shownBottom, int64_t{INT_MAX} - lineHeight)) break;
        if (!(flags & DT_NOCLIP) && y64 + lineHeight <= r.Top) continue;
        const int y = static_cast<int>(y64);
        if (!(flags & DT_PREFIXONLY)) {
            if (FImpl->bkMode == OPAQUE)
                p->fillRect(QRect(x, y, w, lineHeight), ToQColor(FImpl->bkColor));
            p->setPen(textColor);
            DrawLine(p, tw, x, y + m.ascent(), l.text, tabWidth);
        }
        if (l.underline >= 0 && l.underline < l.text.size() && !(flags & DT_HIDEPREFIX)) {
            int ux = x + LineWidth(tw, l.text, tabWidth, 0, l.underline);
            int uw = m.horizontalAdvance(l.text[l.underline]);
            int uy = y + m.ascent() + std::max(1, m.underlinePos());
            p->fillRect(QRect(ux, uy, std::max(1, uw), std::max(1, m.lineWidth())), textColor);
        }
    }
    p->restore();
    Changed();
    return result;
}

} // namespace gui
