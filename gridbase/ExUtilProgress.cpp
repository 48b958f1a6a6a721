// ExUtil: cell progress bars, pies, signed bars and bitmaps on a colour.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "gridbase/ExUtil.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/Strings.h"

namespace gridbase {

namespace {

// The pie's outline colour, also the border at which every flood fill stops and a colour a fill
// seed must not have.
constexpr TColor cPieLine = 0x808080;

// Rounds with rtl::Round and narrows the result to int for pixel positions.
int RoundInt(long double v) { return static_cast<int>(rtl::Round(v)); }

// A colour pair over a segment: two halves across the bar's thickness with
// ShowGradient (ColorTo -> Color, then Color -> ColorTo), else solid.
void FillSegment(gui::TCanvas* canvas, const gui::TRect& r, TColor color, TColor colorTo,
                 const TProgressAppearance& look)
{
    // An empty or inverted rectangle draws nothing. With a gradient, a horizontal bar is split
    // into a top and a bottom half and a vertical one into left and right, so the colour runs
    // ColorTo, Color, ColorTo across the bar's thickness.
    if (r.Right <= r.Left || r.Bottom <= r.Top) return;
    if (!look.ShowGradient) {
        canvas->Brush()->SetColor(color);
        canvas->FillRect(r);
        return;
    }
    gui::TRect first = r, second = r;
    if (look.Vertical) first.Right = second.Left = r.Left + (r.Right - r.Left) / 2;
    else first.Bottom = second.Top = r.Top + (r.Bottom - r.Top) / 2;
    DrawGradient(canvas, colorTo, color, look.Steps, first, look.Vertical);
    DrawGradient(canvas, color, colorTo, look.Steps, second, look.Vertical);
}

// The caller's format with the value; a format that does not format (a
// stray "%", as in "100%") is drawn as plain text, since a paint never raises.
std::string ProgressText(const std::string& format, double value)
{
    // Any "d" or "u" in the format, including one in its literal text, sends the rounded value as
    // an integer; otherwise the value goes in as a double.
    const bool integral = format.find('d') != std::string::npos || format.find('u') != std::string::npos;
    try {
        return integral ? rtl::Format(format, static_cast<long long>(rtl::Round(value))) : rtl::Format(format, value);
    } catch (const rtl::EConvertError&) {
        return format;
    }
}

} // namespace

void DrawProgressBar(gui::TCanvas* canvas, gui::TRect rect, TColor fillColor, TColor fillTextColor,
                     TColor emptyColor, TColor emptyTextColor, double value, int marginX, int marginY,
                     double minimum, double maximum, const std::string& format, TColor borderColor, bool upwardY)
{
    std::string text;
    long double percent = 0;
    if (!format.empty()) {
        // With a format the bar places value within minimum..maximum: minimum 10, maximum 30 and
        // value 15 give (15 - 10) * 100 / 20 = 25 percent. An empty range draws nothing at all.
        if (minimum == maximum) return;  // no range to place the value in
        text = ProgressText(format, value);
        percent = rtl::Round((value - minimum) * 100.0L / (maximum - minimum));
    } else {
        text = rtl::IntToStr(rtl::Round(value)) + "%";
        percent = rtl::Round(value);
    }
    // The clamp makes an out-of-range value fill none or all of the bar, while the text still
    // shows the value unclamped.
    percent = std::clamp<long double>(percent, 0, 100);
    // The brush colour on entry paints the outermost frame ring at the end.
    const TColor remembered = canvas->Brush()->Color();

    rect = gui::TRect(rect.Left + marginX, rect.Top + marginY, rect.Right - marginX, rect.Bottom - marginY);
    const int width = rect.Right - rect.Left, height = rect.Bottom - rect.Top;
    // Example: an inner rectangle 200 pixels wide at 25 percent splits 50 pixels from its left
    // edge.
    const int split = rect.Left + RoundInt(width * percent / 100);
    const gui::TRect filled(rect.Left, rect.Top, split, rect.Bottom), empty(split, rect.Top, rect.Right, rect.Bottom);
    const gui::TSize extent = canvas->TextExtent(text);
    // Both halves use the same text position and TextRect clips to each one, so text that crosses
    // the split switches from the fill text colour to the empty text colour exactly there.
    const int x = rect.Left + (width - extent.cx) / 2;
    // With upwardY the text height counts as negative, so half of it is added to the centred
    // position instead of subtracted.
    const int y = rect.Top + (height - (upwardY ? -extent.cy : extent.cy)) / 2;

    canvas->Brush()->SetStyle(gui::TBrushStyle::bsSolid);
    canvas->Brush()->SetColor(fillColor);
    canvas->Pen()->SetColor(fillColor);
    canvas->Font()->SetColor(fillTextColor);
    canvas->TextRect(filled, x, y, text);
    canvas->Brush()->SetColor(emptyColor);
    canvas->Pen()->SetColor(emptyColor);
    canvas->Font()->SetColor(emptyTextColor);
    canvas->TextRect(empty, x, y, text);

    // The border ring lies one pixel outside the margin rectangle and is skipped for clNone. The
    // next ring, one more pixel out, is always framed in the entry brush colour.
    rect = gui::TRect(rect.Left - 1, rect.Top - 1, rect.Right + 1, rect.Bottom + 1);
    if (borderColor != gui::clNone) {
        canvas->Brush()->SetColor(borderColor);
        canvas->FrameRect(rect);
    }
    rect = gui::TRect(rect.Left - 1, rect.Top - 1, rect.Right + 1, rect.Bottom + 1);
    canvas->Brush()->SetColor(remembered);
    canvas->FrameRect(rect);
}

void DrawLevelProgressBar(gui::TCanvas* canvas, const gui::TRect& rect, int percent, const TProgressAppearance& look)
{
    // j is the inner length between the one-pixel border ends. Stacked and smooth fills start at
    // offset 1, blocks at offset 2.
    const int length = look.Vertical ? rect.Bottom - rect.Top : rect.Right - rect.Left;
    const int j = length - 2;
    // Without ShowBorder the pen takes the uncomplete colour, so the outline blends into the empty
    // part.
    const TColor pen = look.ShowBorder ? look.BorderColor : look.UnCompleteColor;
    canvas->Brush()->SetStyle(gui::TBrushStyle::bsSolid);
    canvas->Brush()->SetColor(look.UnCompleteColor);
    canvas->Pen()->SetColor(pen);
    canvas->Pen()->SetWidth(1);
    canvas->Rectangle(rect);

    // A stretch from offset to offset + len along the bar, from the start
    // edge (left, or bottom when vertical), inset by inset across it.
    auto along = [&](int offset, int len, int inset) {
        if (look.Vertical)
            return gui::TRect(rect.Left + inset, rect.Bottom - offset - len, rect.Right - inset, rect.Bottom - offset);
        return gui::TRect(rect.Left + offset, rect.Top + inset, rect.Left + offset + len, rect.Bottom - inset);
    };
    if (percent > 0) {
        const int p = std::min(percent, 100);
        if (look.Stacked) {
            // Stacked example: j = 98, Level1Perc 50, Level2Perc 80 and percent 100 give lengths
            // 49, round(29.4) = 29, and then the remainder 98 - 78 = 20, so at 100 percent
            // rounding leaves no gap. The third band takes the Level3 colours.
            const int len0 = RoundInt(std::min(p, look.Level1Perc) * j / 100.0L);
            FillSegment(canvas, along(1, len0, 1), look.Level0Color, look.Level0ColorTo, look);
            int used = len0;
            if (p >= look.Level1Perc) {
                const int len1 = RoundInt((std::min(p, look.Level2Perc) - look.Level1Perc) * j / 100.0L);
                FillSegment(canvas, along(1 + used, len1, 1), look.Level1Color, look.Level1ColorTo, look);
                used += len1;
                if (p >= look.Level2Perc) {
                    const int len2 = p == 100 ? j - used : RoundInt((p - look.Level2Perc) * j / 100.0L);
                    FillSegment(canvas, along(1 + used, len2, 1), look.Level3Color, look.Level3ColorTo, look);
                }
            }
        } else {
            // Not stacked, one colour pair is chosen by level: Level0 below Level1Perc, Level1
            // below Level2Perc, Level3 at 100, and Level2 otherwise.
            TColor color = look.Level2Color, colorTo = look.Level2ColorTo;
            if (p < look.Level1Perc) color = look.Level0Color, colorTo = look.Level0ColorTo;
            else if (p < look.Level2Perc) color = look.Level1Color, colorTo = look.Level1ColorTo;
            else if (p > 99) color = look.Level3Color, colorTo = look.Level3ColorTo;
            if (look.CompletionSmooth) {
                FillSegment(canvas, along(1, RoundInt(p / 100.0L * j), 1), color, colorTo, look);
            } else {
                canvas->Brush()->SetColor(look.UnCompleteColor);
                // Blocks are 7 pixels long, one every 9 pixels from offset 2, inset 2 across the
                // bar. For a = 40 there are four blocks at 2, 11, 20 and 29, and since 40 % 9 = 4
                // exceeds 2, a last block of 3 pixels at 38. An a below 2 draws nothing.
                const int a = RoundInt(p * j / 100.0L);
                if (a > 9) {
                    int start = 2;
                    for (int k = 0; k < a / 9; ++k, start += 9) FillSegment(canvas, along(start, 7, 2), color, colorTo, look);
                    if (a % 9 > 2) FillSegment(canvas, along(start, a % 9 - 1, 2), color, colorTo, look);
                } else if (a >= 2) {
                    FillSegment(canvas, along(2, a - 1, 2), color, colorTo, look);
                }
            }
        }
    }
    if (look.ShowPercentage) {
        if (look.Font) canvas->SetFont(look.Font);
        // The text shows percent as given, without the clamp to 100 used for the fill.
        const std::string text = rtl::IntToStr(percent) + "%";
        const int oldMode = canvas->SetBkMode(gui::TRANSPARENT);
        const gui::TSize extent = canvas->TextExtent(text);
        const int cx = rect.Left + (rect.Right - rect.Left) / 2, cy = rect.Top + (rect.Bottom - rect.Top) / 2;
        canvas->Brush()->SetStyle(gui::TBrushStyle::bsClear);
        if (look.Vertical) {
            // Orientation is given in tenths of a degree, so 900 turns the text a quarter turn;
            // its width and height therefore swap roles when it is centred.
            canvas->Font()->SetOrientation(900);
            canvas->TextOut(cx - extent.cy / 2, cy + extent.cx / 2, text);
            canvas->Font()->SetOrientation(0);
        } else {
            canvas->TextOut(cx - extent.cx / 2, cy - extent.cy / 2, text);
        }
        canvas->SetBkMode(oldMode);
    }
    // The outline is drawn again with a clear brush so that no fill covers it, and the solid brush
    // is then restored.
    canvas->Brush()->SetStyle(gui::TBrushStyle::bsClear);
    canvas->Pen()->SetColor(pen);
    canvas->Rectangle(rect);
    canvas->Brush()->SetStyle(gui::TBrushStyle::bsSolid);
}

void DrawProgressPie(gui::TCanvas* canvas, const gui::TRect& rect, TColor color, int percent, bool upwardY)
{
    const int w = rect.Right - rect.Left, h = rect.Bottom - rect.Top;
    const int cx = rect.Left + w / 2, cy = rect.Top + h / 2;
    // The angle is in radians, clockwise from twelve o'clock: sine gives x and minus cosine gives
    // y, because screen y grows downward. At 25 percent it is pi/2, pointing right.
    const long double a = percent / 100.0L * 2 * std::numbers::pi_v<long double>;
    canvas->Pen()->SetColor(cPieLine);
    canvas->Pen()->SetWidth(1);
    canvas->Brush()->SetStyle(gui::TBrushStyle::bsClear);
    canvas->Ellipse(rect);
    canvas->Brush()->SetStyle(gui::TBrushStyle::bsSolid);
    canvas->MoveTo(cx, rect.Top);
    canvas->LineTo(cx, cy);
    // The radius line reaches (w+1)/2 out so that it meets the ellipse outline and closes the
    // sector for the flood fill.
    canvas->LineTo(cx + RoundInt((w + 1) * 0.5L * std::sin(a)), cy - RoundInt((h + 1) * 0.5L * std::cos(a)));
    // At zero percent or below, only the outline and the lines to the top and to the angle point
    // are drawn.
    if (percent <= 0) return;
    canvas->Brush()->SetColor(color);
    if (percent >= 100) {
        // A full pie is filled from a seed two pixels right of the vertical radius line, two
        // pixels below the top, or two pixels above it with upwardY.
        canvas->FloodFill(cx + 2, upwardY ? rect.Top - 2 : rect.Top + 2, cPieLine, gui::TFillStyle::fsBorder);
        return;
    }
    // The seed lies inside the sector: on its middle ray, at the first
    // pixel from the centre that no outline covers.  A sector too thin to
    // hold such a pixel is all outline.
    const long double mid = a / 2, rx = w / 2.0L, ry = h / 2.0L;
    // The angle is taken again from the rounded pixel, so a seed that rounding moves onto or past
    // an edge of the sector is skipped.
    for (long double t = 0.2L; t < 0.95L; t += 0.05L) {
        const int sx = cx + RoundInt(t * rx * std::sin(mid)), sy = cy - RoundInt(t * ry * std::cos(mid));
        const long double angle = std::atan2(static_cast<long double>(sx - cx), static_cast<long double>(cy - sy));
        const long double turned = angle < 0 ? angle + 2 * std::numbers::pi_v<long double> : angle;
        if (turned <= 0 || turned >= a) continue;
        if (canvas->Pixels(sx, sy) == cPieLine) continue;
        canvas->FloodFill(sx, sy, cPieLine, gui::TFillStyle::fsBorder);
        return;
    }
}

void DrawSignedBar(gui::TCanvas* canvas, const gui::TRect& rect, int value, int maximum, bool showValue,
                   TColor negativeColor, TColor positiveColor)
{
    // A zero maximum gives no scale, so nothing is drawn.
    if (maximum == 0) return;
    const int lim = std::abs(maximum);
    const gui::TRect r(rect.Left + 2, rect.Top + 2, rect.Right - 2, rect.Bottom - 2);
    // c is half the inner width and marks the zero line; the value is clamped to plus or minus
    // |maximum| and scaled to c. Inner width 100, maximum 200 and value -60 give x = round(50 *
    // -60 / 200) = -15, a 15-pixel bar left of centre.
    const int c = (r.Right - r.Left) / 2;
    const int v = std::clamp(value, -lim, lim);
    const int x = RoundInt(static_cast<long double>(c) * v / lim);
    canvas->Brush()->SetStyle(gui::TBrushStyle::bsSolid);
    if (v < 0) {
        canvas->Pen()->SetColor(negativeColor);
        canvas->Brush()->SetColor(negativeColor);
        canvas->Rectangle(r.Left + c + x, r.Top, r.Left + c, r.Bottom);
    } else {
        canvas->Pen()->SetColor(positiveColor);
        canvas->Brush()->SetColor(positiveColor);
        canvas->Rectangle(r.Left + c, r.Top, r.Left + c + x, r.Bottom);
    }
    if (showValue) {
        const int oldMode = canvas->SetBkMode(gui::TRANSPARENT);
        gui::TRect t = r;
        canvas->Brush()->SetStyle(gui::TBrushStyle::bsClear);
        // The number shown is the clamped value, centred at the top of the inner rectangle.
        canvas->DrawText(rtl::IntToStr(v), t, gui::DT_SINGLELINE | gui::DT_CENTER | gui::DT_TOP);
        canvas->Brush()->SetStyle(gui::TBrushStyle::bsSolid);
        canvas->SetBkMode(oldMode);
    }
}

void DrawBitmapOnColor(gui::TCanvas* canvas, const gui::TBitmap* bitmap, TColor color, const gui::TRect& rect)
{
    // A null or empty bitmap draws nothing.
    if (!bitmap || bitmap->Width() <= 0 || bitmap->Height() <= 0) return;
    const gui::TRect source(0, 0, bitmap->Width(), bitmap->Height());
    gui::TBitmap work;
    work.SetSize(bitmap->Width(), bitmap->Height());
    work.Canvas()->Brush()->SetColor(color);
    // The colour of the bitmap's top-left pixel is treated as transparent: BrushCopy copies the
    // bitmap but replaces that colour with the brush colour. The const_cast only lets the pixel be
    // read through Canvas.
    work.Canvas()->BrushCopy(source, bitmap, source, const_cast<gui::TBitmap*>(bitmap)->Canvas()->Pixels(0, 0));
    // The result is drawn at rect's top-left corner at the bitmap's own size, not stretched to fit
    // rect.
    canvas->CopyRect(gui::TRect(rect.Left, rect.Top, rect.Left + source.Right, rect.Top + source.Bottom),
                     work.Canvas(), source);
}

} // namespace gridbase

namespace gridbase {

void DrawResourceBitmapOnColor(gui::TCanvas* canvas, TColor color, const gui::TRect& rect, const std::string& name)
{
    // The loaded bitmap lives only for the length of this call.
    gui::TBitmap bitmap;
    bitmap.LoadFromResourceName(name);
    DrawBitmapOnColor(canvas, &bitmap, color, rect);
}

bool CallUpdateLayeredWindow(std::uintptr_t, std::uintptr_t, const gui::TPoint*, const gui::TSize*, std::uintptr_t,
                             const gui::TPoint*, TColor, const void*, uint32_t)
{
    // All arguments are ignored; the call draws nothing and returns true.
    return true;
}

// Ignores all its arguments and returns true.
bool CallSetLayeredWindowAttributes(std::uintptr_t, TColor, uint8_t, uint32_t) { return true; }

} // namespace gridbase
