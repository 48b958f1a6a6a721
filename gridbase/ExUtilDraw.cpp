// ExUtil: gradients, the selection frame, small glyphs and the wavy underline.
#include <cstdint>
#include <algorithm>
#include <limits>
#include <initializer_list>

#include "gridbase/ExUtil.h"
#include "platform/gui/Messages.h"
#include "platform/gui/StdCtrls.h"
#include "platform/gui/Themes.h"
#include "platform/rtl/Strings.h"

namespace gridbase {

// Measures both heights on a 1×1 bitmap's canvas: a freshly made TFont is assigned first to read
// the system height, then the given font overwrites it on the same canvas, so the order of the two
// reads matters.
void EditTextHeights(const gui::TFont* font, int& systemHeight, int& fontHeight)
{
    gui::TBitmap probe(1, 1);
    gui::TFont standard;
    probe.Canvas()->Font()->Assign(&standard);
    systemHeight = probe.Canvas()->GetTextMetrics().tmHeight;
    probe.Canvas()->Font()->Assign(font);
    fontHeight = probe.Canvas()->GetTextMetrics().tmHeight;
}

namespace {

// Holds the three components of a 0x00BBGGRR colour as plain ints, so that blending arithmetic may
// step outside 0..255 before Color() clamps each one back (a red of 300 packs as 255, −5 as 0).
struct TRgb {
    int R, G, B;
    explicit TRgb(TColor c) : R(c & 0xFF), G((c >> 8) & 0xFF), B((c >> 16) & 0xFF) {}
    TColor Color() const
    {
        auto clamp = [](int v) { return static_cast<TColor>(v < 0 ? 0 : (v > 255 ? 255 : v)); };
        return clamp(R) | clamp(G) << 8 | clamp(B) << 16;
    }
};

// a + round(num * (b - a) / den) per component.
TColor Blend(TColor a, TColor b, long double num, long double den)
{
    const TRgb x(a), y(b);
    TRgb r(0);
    // Example: from black to red 255 with num 1 and den 4 gives 0 + Round(63.75) = 64 for red;
    // green and blue stay 0.
    r.R = x.R + static_cast<int>(rtl::Round(num * (y.R - x.R) / den));
    r.G = x.G + static_cast<int>(rtl::Round(num * (y.G - x.G) / den));
    r.B = x.B + static_cast<int>(rtl::Round(num * (y.B - x.B) / den));
    return r.Color();
}

// Pen and brush get the same colour so that Rectangle's outline matches its fill and the band has
// no visible border.
void SetPenAndBrush(gui::TCanvas* canvas, TColor color)
{
    canvas->Pen()->SetColor(color);
    canvas->Brush()->SetColor(color);
}

void Line(gui::TCanvas* canvas, TColor color, int x1, int y1, int x2, int y2)
{
    canvas->Pen()->SetColor(color);
    canvas->MoveTo(x1, y1);
    canvas->LineTo(x2, y2);
}

} // namespace

void DrawGradient(gui::TCanvas* canvas, TColor color, TColor colorTo, int steps, const gui::TRect& rect,
                  bool horizontal)
{
    // Without a second colour the resolved colour fills the whole rect in one Rectangle call and
    // the steps are ignored.
    if (colorTo == gui::clNone) {
        SetPenAndBrush(canvas, gui::ColorToRGB(color));
        canvas->Rectangle(rect);
        return;
    }
    if (steps < 1) steps = 1;
    const TColor from = gui::ColorToRGB(color), to = gui::ColorToRGB(colorTo);
    // Each band's share of the length as a fraction: 100 pixels in 8 steps gives 12.5, and band i
    // starts at Round(i × 12.5), so starts run 0, 12, 25, 38… with half-to-even rounding.
    const long double size =
        static_cast<long double>(horizontal ? rect.Right - rect.Left : rect.Bottom - rect.Top) / steps;
    canvas->Brush()->SetStyle(gui::TBrushStyle::bsSolid);
    // Every band is drawn Round(size) + 1 pixels long (13 in the 100/8 example), one more than its
    // share, so rounding never leaves an unpainted gap between neighbours.
    const int length = static_cast<int>(rtl::Round(size)) + 1;
    int start = 0;
    // A band's edge beyond the int range (a cell as wide as the largest
    // int) is held at its end.
    auto at = [](int base, long long offset) {
        return static_cast<int>(std::clamp<long long>(base + offset, std::numeric_limits<int>::min(),
                                                      std::numeric_limits<int>::max()));
    };
    for (int i = 0; i < steps; ++i) {
        // A band with the same start as the next one is painted over whole
        // by it (all bands are equally long): skip it.  On a cell a few
        // pixels high this leaves a handful of the steps to draw.
        const int next = i + 1 < steps ? static_cast<int>(rtl::Round((i + 1) * size)) : -1;
        if (next == start) continue;
        // Band i takes the blend i/steps of the way, so the last band (7/8 in the example) stops
        // one step short of colorTo.
        SetPenAndBrush(canvas, Blend(from, to, i, steps));
        if (horizontal)
            canvas->Rectangle(at(rect.Left, start), rect.Top, at(rect.Left, int64_t{start} + length), rect.Bottom);
        else
            canvas->Rectangle(rect.Left, at(rect.Top, start), rect.Right, at(rect.Top, int64_t{start} + length));
        // After the last band next is −1; the loop ends there, so that value is never used as a
        // start.
        start = next;
    }
}

void DrawMirrorGradient(gui::TCanvas* canvas, gui::TRect rect, TColor color, TColor colorTo, TColor mirrorColor,
                        TColor mirrorColorTo, bool vertical, TColor borderColor, bool sideLinesOnly, bool fill)
{
    if (fill && color != gui::clNone) {
        // Neither a second colour nor a mirror colour: one solid fill with a one-pixel solid pen.
        if (mirrorColor == gui::clNone && colorTo == gui::clNone) {
            SetPenAndBrush(canvas, color);
            canvas->Brush()->SetStyle(gui::TBrushStyle::bsSolid);
            canvas->Pen()->SetWidth(1);
            canvas->Pen()->SetStyle(gui::TPenStyle::psSolid);
            // rect is a copy, so the extra bottom row reaches the fill and also the border drawn
            // below, while the caller's rect stays unchanged.
            rect.Bottom += 1;
            canvas->FillRect(rect);
        } else if (mirrorColor == gui::clNone) {
            // DrawGradient's horizontal flag is the opposite of vertical here: a vertical mirror
            // gradient stacks its bands from top to bottom.
            DrawGradient(canvas, color, colorTo, 128, rect, !vertical);
        } else {
            gui::TRect first = rect, second = rect;
            // Integer halving: Top 0 and Bottom 21 split at 10, the second half getting the extra
            // pixel.
            if (vertical) first.Bottom = second.Top = rect.Top + (rect.Bottom - rect.Top) / 2;
            else first.Right = second.Left = rect.Left + (rect.Right - rect.Left) / 2;
            DrawGradient(canvas, color, colorTo, 128, first, !vertical);
            DrawGradient(canvas, mirrorColor, mirrorColorTo, 128, second, !vertical);
        }
    }
    if (borderColor == gui::clNone) return;
    if (sideLinesOnly) {
        Line(canvas, borderColor, rect.Left, rect.Top, rect.Left, rect.Bottom);
        // Right is exclusive, so the right side line sits on the last column, Right − 1.
        Line(canvas, borderColor, rect.Right - 1, rect.Top, rect.Right - 1, rect.Bottom);
    } else {
        // FrameRect draws the border with the brush colour, which is why the brush and not the pen
        // is set.
        canvas->Brush()->SetColor(borderColor);
        canvas->FrameRect(rect);
    }
}

TColor BlendColorAt(TColor color, TColor colorTo, int from, int to, int position)
{
    // An equal from and to would make Blend divide by zero, so the start colour is returned
    // instead.
    if (colorTo == gui::clNone || from == to) return color;
    // position is the numerator and to − from the denominator: from 0, to 10, position 5, black to
    // white gives Round(127.5) = 128 per component.
    return Blend(gui::ColorToRGB(color), gui::ColorToRGB(colorTo), position, to - from);
}

void DrawSelectionFrame(gui::TCanvas* canvas, TColor upperColor, TColor upperColorTo, TColor lowerColor,
                        TColor lowerColorTo, TColor innerTopColor, TColor innerBottomColor, TColor borderColor,
                        TColor cornerColor, TColor backgroundColor, const gui::TRect& rect, int ends)
{
    // R is the last pixel column, B is two rows above Bottom (the frame's lower border row), and M
    // is the middle row where the inner side lines change from the top colour to the bottom
    // colour.
    const int L = rect.Left, T = rect.Top, R = rect.Right - 1, B = rect.Bottom - 2, M = T + (B - T) / 2;
    const bool closedLeft = ends == 0 || ends == 1, closedRight = ends == 0 || ends == 2;
    canvas->Pen()->SetWidth(1);
    Line(canvas, innerTopColor, L, T + 1, R, T + 1);
    if (closedLeft) Line(canvas, innerTopColor, L + 1, T + 1, L + 1, M);
    if (closedRight) Line(canvas, innerTopColor, R - 2, T + 1, R - 2, M);
    Line(canvas, innerBottomColor, L, B - 1, R, B - 1);
    if (closedLeft) Line(canvas, innerBottomColor, L + 1, M, L + 1, B - 1);
    if (closedRight) Line(canvas, innerBottomColor, R - 2, M, R - 2, B - 1);

    // On a closed side the top and bottom borders start two pixels in, leaving room for the
    // rounded corner pixels; an open side runs to the edge so that adjacent cells join into one
    // frame.
    const int li = closedLeft ? 2 : 0, ri = closedRight ? 2 : 0;
    Line(canvas, borderColor, L + li, T, R - ri, T);
    Line(canvas, borderColor, L + li, B, R - ri, B);
    if (closedRight) Line(canvas, borderColor, R - 1, T + 2, R - 1, B - 1);
    if (closedLeft) Line(canvas, borderColor, L, T + 2, L, B - 1);

    // The three pixels next to each left corner take cornerColor and the corner pixel itself takes
    // the background, which gives the rounded look.
    if (closedLeft) {
        for (auto [x, y] : {std::pair{L + 1, T}, {L + 1, T + 1}, {L, T + 1}, {L + 1, B}, {L + 1, B - 1}, {L, B - 1}})
            canvas->SetPixels(x, y, cornerColor);
        canvas->SetPixels(L, T, backgroundColor);
        canvas->SetPixels(L, B, backgroundColor);
    }
    if (closedRight) {
        for (auto [x, y] : {std::pair{R - 2, T}, {R - 2, T + 1}, {R - 1, T + 1}, {R - 2, B}, {R - 2, B - 1},
                            {R - 1, B - 1}})
            canvas->SetPixels(x, y, cornerColor);
        canvas->SetPixels(R - 1, T, backgroundColor);
        canvas->SetPixels(R - 1, B, backgroundColor);
    }

    // The fill sits between the inner lines, from T + 2 to B − 2, and is inset like the borders
    // only on closed sides.
    const gui::TRect inner(L + li, T + 2, R - ri, B - 2);
    if (upperColorTo == gui::clNone) {
        canvas->Brush()->SetStyle(gui::TBrushStyle::bsSolid);
        canvas->Brush()->SetColor(upperColor);
        canvas->FillRect(inner);
    } else if (lowerColor == gui::clNone) {
        // Without a lower colour the whole inner area is one 16-step vertical gradient; with one,
        // each half gets its own gradient.
        DrawGradient(canvas, upperColor, upperColorTo, 16, inner, false);
    } else {
        const int mid = inner.Top + (inner.Bottom - inner.Top) / 2;
        DrawGradient(canvas, upperColor, upperColorTo, 16, gui::TRect(inner.Left, inner.Top, inner.Right, mid), false);
        DrawGradient(canvas, lowerColor, lowerColorTo, 16, gui::TRect(inner.Left, mid, inner.Right, inner.Bottom),
                     false);
    }
}

void DrawDownTriangle(gui::TCanvas* canvas, int x, int y, TColor color)
{
    SetPenAndBrush(canvas, color);
    canvas->Brush()->SetStyle(gui::TBrushStyle::bsSolid);
    canvas->Polygon({gui::TPoint(x - 3, y), gui::TPoint(x + 3, y), gui::TPoint(x, y + 3)});
}

} // namespace gridbase

// --- wavy underline ------------------------------------------------------------

namespace gridbase {

void DrawWavyUnderline(gui::TWinControl* grid, gui::TCanvas* canvas, const std::string& text, const gui::TRect& rect,
                       int yOffset, int start, int length)
{
    // count is in characters, not bytes, since EM_POSFROMCHAR takes character indices.
    const int count = rtl::UTF8Length(text);
    if (!grid || count == 0) return;
    gui::TPoint p1, p2;
    {
        // The measuring edit takes the grid's font but is not placed on the
        // grid: a control added to the grid while it paints asks for another
        // paint, which would measure again, without end.
        gui::TEdit edit(grid);
        edit.SetVisible(false);
        edit.Font()->Assign(grid->Font());
        edit.SetBounds(rect.Left, rect.Top, rect.Right - rect.Left, rect.Bottom - rect.Top);
        edit.SetText(text);
        auto pos = [&](int index) {
            // The reply packs the character's x and y, relative to the edit's client area, into
            // one value; the signed macros keep negative coordinates.
            const gui::LRESULT r = edit.Perform(gui::EM_POSFROMCHAR, static_cast<gui::WPARAM>(index), 0);
            return gui::TPoint(gui::GET_X_LPARAM(r), gui::GET_Y_LPARAM(r));
        };
        // Past the end a character position is the last one's, 4 pixels on.
        auto after = [&] {
            gui::TPoint p = pos(count - 1);
            p.X += 4;
            return p;
        };
        // A start at or past the end places the underline just after the last character.
        p1 = start < count ? pos(start) : after();
        if (start + length < count) {
            // Ends at the left edge of the last underlined character, not after it; the zigzag's
            // final overshoot covers its width.
            p2 = pos(start + length - 1);
        } else {
            p2 = after();
            // When the run reaches the end of the text, both ends are kept on the start's line.
            p2.Y = p1.Y;
        }
    }
    // Red in the 0x00BBGGRR layout.
    canvas->Pen()->SetColor(0x0000FF);
    canvas->Pen()->SetWidth(2);
    canvas->MoveTo(rect.Left + p1.X, rect.Top + p1.Y + yOffset + 3);
    int x = p1.X, d = 3;
    // The line steps 3 pixels right at a time, alternating 0 and 3 pixels below the base row. With
    // p1.X 10 and p2.X 16 it goes to 13 (0), 16 (3) and 19 (0), then the segment after the loop
    // goes to 22 (3).
    while (x <= p2.X) {
        d = d == 0 ? 3 : 0;
        canvas->LineTo(rect.Left + x + 3, rect.Top + p2.Y + yOffset + d);
        x += 3;
    }
    d = d == 0 ? 3 : 0;
    canvas->LineTo(rect.Left + x + 3, rect.Top + p2.Y + yOffset + d);
    // The pen width is put back to 1, while the red colour stays on the pen.
    canvas->Pen()->SetWidth(1);
}

} // namespace gridbase

// --- editor buttons ---------------------------------------------------------------

namespace gridbase {

namespace {

// Parts drawn in the desktop theme's class for the editor's window; false
// when the theme cannot be opened (no active style, or a style without the
// class), so that the caller draws the classic look instead of nothing.
struct TThemePart {
    int PartId;
    gui::TRect Rect;
};
// Every part is drawn with the same state argument, and the theme handle is closed before
// returning true.
bool DrawThemedParts(gui::TCanvas* canvas, std::uintptr_t window, const char* themeClass,
                     std::initializer_list<TThemePart> parts)
{
    const gui::HTHEME theme = gui::OpenThemeData(gui::FindControl(window), themeClass);
    if (theme == 0) return false;
    for (const TThemePart& part : parts) gui::DrawThemeBackground(theme, *canvas, part.PartId, 1, part.Rect, nullptr);
    gui::CloseThemeData(theme);
    return true;
}

} // namespace

void DrawComboButton(gui::TCanvas* canvas, std::uintptr_t window, const gui::TRect& rect, bool themed)
{
    // With Right 100 the button spans 81..98, so it is 17 pixels wide and ends 2 pixels in from
    // the right edge.
    gui::TRect r(rect.Right - 17 - 2, rect.Top + 1, rect.Right - 2, rect.Bottom - 1);
    if (themed && DrawThemedParts(canvas, window, "combobox", {{1, r}})) return;
    canvas->DrawFrameControl(r, gui::DFC_SCROLL, gui::DFCS_FLAT | gui::DFCS_SCROLLCOMBOBOX);
}

void DrawSpinButtons(gui::TCanvas* canvas, std::uintptr_t window, const gui::TRect& rect, bool themed)
{
    // With Right 100 the buttons span 84..99; they start one pixel above the rect, and half splits
    // the height between up and down.
    const gui::TRect r(rect.Right - 15 - 1, rect.Top - 1, rect.Right - 1, rect.Bottom - 1);
    const int half = (r.Bottom - r.Top) / 2;
    if (themed && DrawThemedParts(canvas, window, "spin",
                                  {{1, gui::TRect(r.Left, r.Top, r.Right, r.Top + half)},
                                   {2, gui::TRect(r.Left, r.Top + half, r.Right, r.Bottom)}}))
        return;
    gui::TRect up(r.Left, r.Top, r.Right, r.Top + half);
    // In the classic look the down button starts one pixel below the split, leaving a one-row gap,
    // while the themed parts meet at the split.
    gui::TRect down(r.Left, r.Top + half + 1, r.Right, r.Bottom);
    canvas->DrawFrameControl(up, gui::DFC_SCROLL, gui::DFCS_FLAT | gui::DFCS_SCROLLUP);
    canvas->DrawFrameControl(down, gui::DFC_SCROLL, gui::DFCS_FLAT | gui::DFCS_SCROLLDOWN);
}

} // namespace gridbase
