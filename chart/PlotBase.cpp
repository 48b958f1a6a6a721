/*
 * Draws chart data marks and bevelled frames on a gui canvas, and sets canvas fonts so point sizes
 * come out right on printers as well as screens. Each data mark is centred on a pixel. On screens
 * many marks are stamped from 7 x 7 pixel patterns, on printers the same marks are drawn as lines,
 * and codes beyond the shapes are drawn as a character. The crosshair and label classes hold plain
 * property fields whose setters store the value and then call OnChange through Changed. The
 * drawing routines put back the pen or brush colour they alter.
 */
#include "chart/PlotBase.h"

#include <utility>
#include <vector>

#include "platform/rtl/Strings.h"

namespace chart {

namespace {
constexpr int kScreenPixelsPerInch = 96;
} // namespace

void AssignCanvasFont(gui::TCanvas& canvas, const gui::TFont* font)
{
    gui::TFont& f = *canvas.Font();
    // Screens, and printers in MM_TEXT, take the font as is; only a printer under another mapping
    // mode has its resolution swapped.
    if (!canvas.IsPrinterCanvas() || canvas.MapMode() == gui::MM_TEXT) {
        f.Assign(font);   // the point size at the canvas font's resolution
        return;
    }
    // The source font's resolution is in force while Assign copies it, and the device's resolution
    // is set back afterwards.
    const int device = f.PixelsPerInch();
    f.SetPixelsPerInch(font->PixelsPerInch());
    f.Assign(font);
    f.SetPixelsPerInch(device);   // the height stays
}

void SetCanvasFontSize(gui::TCanvas& canvas, int points)
{
    gui::TFont& f = *canvas.Font();
    if (!canvas.IsPrinterCanvas()) {
        f.SetSize(points);
        return;
    }
    // In MM_TEXT the printer's vertical resolution from GetDeviceCaps is used, so the point size
    // converts at the printer's dots per inch.
    if (canvas.MapMode() == gui::MM_TEXT) {
        f.SetPixelsPerInch(canvas.GetDeviceCaps(gui::LOGPIXELSY));
        f.SetSize(points);
        return;
    }
    // Under other mapping modes the size is set at the 96 pixels per inch of kScreenPixelsPerInch,
    // then the device resolution is restored.
    const int device = f.PixelsPerInch();
    f.SetPixelsPerInch(kScreenPixelsPerInch);
    f.SetSize(points);
    f.SetPixelsPerInch(device);
}


namespace {

using gui::TBrushStyle;
using gui::TCanvas;
using gui::TPoint;

// 7 x 7 screen patterns, rows from dy = -3 to 3, columns from dx = -3 to 3.
const char* const kPlus1[7] = {".......", ".......", "...#...", "..###..", "...#...", ".......", "......."};
const char* const kPlus2[7] = {".......", "...#...", "...#...", ".#####.", "...#...", "...#...", "......."};
const char* const kPlus3[7] = {"...#...", "...#...", "...#...", "#######", "...#...", "...#...", "...#..."};
const char* const kDiag1[7] = {".......", ".......", "..#.#..", "...#...", "..#.#..", ".......", "......."};
const char* const kDiag2[7] = {".......", ".#...#.", "..#.#..", "...#...", "..#.#..", ".#...#.", "......."};
const char* const kDiag3[7] = {"#.....#", ".#...#.", "..#.#..", "...#...", "..#.#..", ".#...#.", "#.....#"};
const char* const kChecker[7] = {"#.#.#.#", ".#.#.#.", "#.#.#.#", ".#.#.#.", "#.#.#.#", ".#.#.#.", "#.#.#.#"};
const char* const kBoldDiag[7] = {"##...##", "###.###", ".#####.", "..###..", ".#####.", "###.###", "##...##"};

// Cell [dy + 3][dx + 3] stands for the pixel at (x + dx, y + dy). Each '#' is set in the given
// colour and each '.' is left alone, so kPlus1 sets the centre and its four neighbours.
void SetPattern(TCanvas& c, const char* const rows[7], int x, int y, TColor color)
{
    for (int dy = -3; dy <= 3; ++dy)
        for (int dx = -3; dx <= 3; ++dx)
            if (rows[dy + 3][dx + 3] == '#') c.SetPixels(x + dx, y + dy, color);
}

void Line(TCanvas& c, int x, int y, int dx1, int dy1, int dx2, int dy2)
{
    c.MoveTo(x + dx1, y + dy1);
    c.LineTo(x + dx2, y + dy2);
}

// A plus of half-length r drawn as two lines, and the diagonal cross likewise.
void PlusLines(TCanvas& c, int x, int y, int r)
{
    Line(c, x, y, -r, 0, r, 0);
    Line(c, x, y, 0, -r, 0, r);
}

void DiagLines(TCanvas& c, int x, int y, int r)
{
    Line(c, x, y, -r, -r, r, r);
    Line(c, x, y, -r, r, r, -r);
}

// The first point moves the pen and every later point draws to it, so the outline closes only when
// the list repeats its first point, as the squares of marks 10 to 12 do.
void PolyLines(TCanvas& c, int x, int y, std::initializer_list<std::pair<int, int>> pts)
{
    bool first = true;
    for (auto [dx, dy] : pts) {
        if (first) c.MoveTo(x + dx, y + dy);
        else c.LineTo(x + dx, y + dy);
        first = false;
    }
}

// Polygon closes the shape and fills it with the current brush, so callers choose Filled or
// Outline first.
void Poly(TCanvas& c, int x, int y, std::initializer_list<std::pair<int, int>> pts)
{
    std::vector<TPoint> v;
    for (auto [dx, dy] : pts) v.push_back(TPoint{x + dx, y + dy});
    c.Polygon(v);
}

// Fill with the pen colour (filled shapes) or leave the inside alone
// (outline shapes; the style goes back to solid afterwards).
void Filled(TCanvas& c) { c.Brush()->SetColor(c.Pen()->Color()); }
void Outline(TCanvas& c) { c.Brush()->SetStyle(TBrushStyle::bsClear); }
void EndOutline(TCanvas& c) { c.Brush()->SetStyle(TBrushStyle::bsSolid); }

// The code page the mark characters 128..159 come from (the rest of the
// upper half is Latin-1).
const char32_t kCp1252High[32] = {
    0x20AC, 0x81,   0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x8D,   0x017D, 0x8F,   0x90,   0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x9D,   0x017E, 0x0178};

std::string MarkCharacter(uint8_t code)
{
    std::string s;
    // Codes 128..159 take their code point from kCp1252High, and every other code is used as the
    // code point itself before UTF-8 encoding.
    char32_t cp = code >= 128 && code < 160 ? kCp1252High[code - 128] : code;
    rtl::AppendUTF8(s, cp);
    return s;
}

} // namespace

void DrawDataMark(gui::TCanvas& canvas, uint8_t mark, int x, int y)
{
    TCanvas& c = canvas;
    const TColor pen = c.Pen()->Color();
    // Filled overwrites the brush colour, so it is saved here and put back after the switch; the
    // outline shapes restore the brush style themselves.
    const TColor savedBrush = c.Brush()->Color();
    const bool printer = c.IsPrinterCanvas();

    switch (mark) {
    case 0: c.SetPixels(x, y, pen); break;
    // Marks 1 to 6 are pluses and diagonal crosses in three sizes. On printers the arms are 2, 3
    // or 4 long; on screens the patterns' arms reach 1, 2 or 3 pixels.
    case 1: printer ? PlusLines(c, x, y, 2) : SetPattern(c, kPlus1, x, y, pen); break;
    case 2: printer ? PlusLines(c, x, y, 3) : SetPattern(c, kPlus2, x, y, pen); break;
    case 3: printer ? PlusLines(c, x, y, 4) : SetPattern(c, kPlus3, x, y, pen); break;
    case 4: printer ? DiagLines(c, x, y, 2) : SetPattern(c, kDiag1, x, y, pen); break;
    case 5: printer ? DiagLines(c, x, y, 3) : SetPattern(c, kDiag2, x, y, pen); break;
    case 6: printer ? DiagLines(c, x, y, 4) : SetPattern(c, kDiag3, x, y, pen); break;
    case 7: case 8: case 9: {
        // r is 1, 2 or 3 for marks 7, 8 and 9, giving three sizes of filled square.
        const int r = mark - 6;
        Filled(c);
        c.Rectangle(x - r, y - r, x + r + 1, y + r + 1);
        break;
    }
    case 10: case 11: case 12: {
        const int r = mark - 9;
        // r is 1..3 for marks 10..12; unlike marks 7..9, the corners are only joined by lines and
        // nothing is filled.
        PolyLines(c, x, y, {{-r, -r}, {-r, r}, {r, r}, {r, -r}, {-r, -r}});
        break;
    }
    case 13: case 14: case 15: {
        const int r = mark - 12;
        Filled(c);
        // Filled diamonds whose points lie r = 1..3 pixels from the centre on each axis.
        Poly(c, x, y, {{-r, 0}, {0, r}, {r, 0}, {0, -r}});
        break;
    }
    case 16: Outline(c); c.Ellipse(x - 2, y - 2, x + 3, y + 3); EndOutline(c); break;
    case 17: Outline(c); c.Ellipse(x - 3, y - 3, x + 4, y + 4); EndOutline(c); break;
    case 18:
        if (printer) {
            // On printers the checker is drawn as a line from each offset to itself wherever dx +
            // dy is even, which are the same cells kChecker marks.
            for (int dy = -3; dy <= 3; ++dy)
                for (int dx = -3; dx <= 3; ++dx)
                    if (((dx + dy) & 1) == 0) Line(c, x, y, dx, dy, dx, dy);
        } else {
            SetPattern(c, kChecker, x, y, pen);
        }
        break;
    case 19: PolyLines(c, x, y, {{-3, 0}, {0, 3}, {3, 0}, {0, -3}, {-3, 0}}); break;
    case 20: case 21: {
        // Marks 20 and 21 draw two arms from the centre to (-r, r) and (r, r), with r being 3 or
        // 4; marks 22 and 23 mirror them to -r.
        const int r = mark == 20 ? 3 : 4;
        Line(c, x, y, 0, 0, -r, r);
        Line(c, x, y, 0, 0, r, r);
        break;
    }
    case 22: case 23: {
        const int r = mark == 22 ? 3 : 4;
        Line(c, x, y, 0, 0, -r, -r);
        Line(c, x, y, 0, 0, r, -r);
        break;
    }
    case 24: Filled(c); c.Ellipse(x - 3, y - 3, x + 4, y + 4); break;
    case 25:
        // Printers get three parallel lines per diagonal to match the thick kBoldDiag pattern.
        if (printer) {
            Line(c, x, y, -3, -3, 3, 3);
            Line(c, x, y, -3, -2, 2, 3);
            Line(c, x, y, -2, -3, 3, 2);
            Line(c, x, y, -3, 3, 3, -3);
            Line(c, x, y, -3, 2, 2, -3);
            Line(c, x, y, -2, 3, 3, -2);
        } else {
            SetPattern(c, kBoldDiag, x, y, pen);
        }
        break;
    case 26: Filled(c); c.Ellipse(x - 2, y - 2, x + 3, y + 3); break;
    case 27: Outline(c); c.Ellipse(x - 2, y - 2, x + 2, y + 2); EndOutline(c); break;
    case 28: Filled(c); c.Ellipse(x - 2, y - 2, x + 2, y + 2); break;
    case 29: case 30: {
        // r is 2 or 3 for marks 29 and 30, and through mark - 29 also for 31 and 32, so the filled
        // and outlined triangles come in the same two sizes.
        const int r = mark - 27;
        Filled(c);
        Poly(c, x, y, {{-r, 0}, {0, r}, {r, 0}});
        break;
    }
    case 31: case 32: {
        const int r = mark - 29;
        Outline(c);
        Poly(c, x, y, {{-r, 0}, {0, r}, {r, 0}});
        EndOutline(c);
        break;
    }
    // Marks 33 to 36 are larger triangles, outlined then filled; 33 and 34 have their tip at y +
    // 4, and 35 and 36 at y - 4.
    case 33: Outline(c); Poly(c, x, y, {{-4, -3}, {0, 4}, {4, -3}}); EndOutline(c); break;
    case 34: Filled(c); Poly(c, x, y, {{-4, -3}, {0, 4}, {4, -3}}); break;
    case 35: Outline(c); Poly(c, x, y, {{-4, 3}, {0, -4}, {4, 3}}); EndOutline(c); break;
    case 36: Filled(c); Poly(c, x, y, {{-4, 3}, {0, -4}, {4, 3}}); break;
    case 37:
        Line(c, x, y, -3, 0, 4, 0);
        Line(c, x, y, 0, 0, 0, -8);
        break;
    case 38:
        Line(c, x, y, -3, -2, 4, -2);
        Line(c, x, y, -3, 2, 4, 2);
        Line(c, x, y, 0, -2, 0, 2);
        break;
    case 39:
        Outline(c);
        c.Ellipse(x - 3, y - 3, x + 4, y + 4);
        EndOutline(c);
        Line(c, x, y, -3, 0, 4, 0);
        Line(c, x, y, 0, -3, 0, 4);
        break;
    // Marks 40 to 47 are sideways triangles in two sizes, outlined then filled. The tips sit at x
    // - 2 or x - 3 for marks 40 to 43, and at x + 2 or x + 3 for 44 to 47.
    case 40: Outline(c); Poly(c, x, y, {{3, -2}, {-2, 0}, {3, 2}}); EndOutline(c); break;
    case 41: Filled(c); Poly(c, x, y, {{3, -2}, {-2, 0}, {3, 2}}); break;
    case 42: Outline(c); Poly(c, x, y, {{4, -3}, {-3, 0}, {4, 3}}); EndOutline(c); break;
    case 43: Filled(c); Poly(c, x, y, {{4, -3}, {-3, 0}, {4, 3}}); break;
    case 44: Outline(c); Poly(c, x, y, {{-3, -2}, {2, 0}, {-3, 2}}); EndOutline(c); break;
    case 45: Filled(c); Poly(c, x, y, {{-3, -2}, {2, 0}, {-3, 2}}); break;
    case 46: Outline(c); Poly(c, x, y, {{-4, -3}, {3, 0}, {-4, 3}}); EndOutline(c); break;
    case 47: Filled(c); Poly(c, x, y, {{-4, -3}, {3, 0}, {-4, 3}}); break;
    default: {
        // Every code from 48 up is drawn as text, centred on (x, y) by half its measured extent;
        // mark 65, for example, draws "A".
        const std::string ch = MarkCharacter(mark);
        const gui::TSize sz = c.TextExtent(ch);
        c.TextOut(x - sz.cx / 2, y - sz.cy / 2, ch);
        break;
    }
    }
    c.Brush()->SetColor(savedBrush);
}

void DrawStyledFrame(gui::TCanvas& canvas, int style, int left, int top, int right, int bottom,
                     TColor highlight, TColor light, TColor shadow, TColor darkShadow,
                     TColor simpleColor)
{
    // Only the low seven bits choose the style, so 0x81 means 1, and values past fsEngraved draw
    // nothing.
    const int s = style & 0x7F;
    if (s > static_cast<int>(TFrameStyle::fsEngraved)) return;
    DrawStyledFrame(canvas, static_cast<TFrameStyle>(s), left, top, right, bottom, highlight, light,
                    shadow, darkShadow, simpleColor);
}

void DrawStyledFrame(gui::TCanvas& canvas, TFrameStyle style, int left, int top, int right,
                     int bottom, TColor highlight, TColor light, TColor shadow, TColor darkShadow,
                     TColor simpleColor)
{
    TCanvas& c = canvas;
    const int L = left, T = top, R = right, B = bottom;
    if (style == TFrameStyle::fsNone) return;
    const TColor savedPen = c.Pen()->Color();
    // A simple frame is one closed rectangle in simpleColor drawn through the four corners.
    if (style == TFrameStyle::fsSimple) {
        c.Pen()->SetColor(simpleColor);
        c.MoveTo(L, T);
        c.LineTo(L, B);
        c.LineTo(R, B);
        c.LineTo(R, T);
        c.LineTo(L, T);
        c.Pen()->SetColor(savedPen);
        return;
    }
    // Outer top-left, outer bottom-right, inner top-left, inner bottom-right.
    TColor col[4];
    // Any style the first three cases do not name, fsEngraved included, gets shadow, highlight,
    // highlight, shadow.
    switch (style) {
    case TFrameStyle::fsLowered: col[0] = shadow; col[1] = highlight; col[2] = darkShadow; col[3] = light; break;
    case TFrameStyle::fsRaised: col[0] = highlight; col[1] = shadow; col[2] = light; col[3] = darkShadow; break;
    case TFrameStyle::fsEmbossed: col[0] = highlight; col[1] = shadow; col[2] = shadow; col[3] = highlight; break;
    default: col[0] = shadow; col[1] = highlight; col[2] = highlight; col[3] = shadow; break;
    }
    // The outer ring's top-left lines run to R + 1 and its bottom-right lines to L - 1, one past
    // the corner. The inner ring sits one pixel inside, so the two rings form a two-pixel bevel.
    c.Pen()->SetColor(col[0]);
    c.MoveTo(L, B);
    c.LineTo(L, T);
    c.LineTo(R + 1, T);
    c.Pen()->SetColor(col[1]);
    c.MoveTo(R, T + 1);
    c.LineTo(R, B);
    c.LineTo(L - 1, B);
    c.Pen()->SetColor(col[2]);
    c.MoveTo(L + 1, B - 1);
    c.LineTo(L + 1, T + 1);
    c.LineTo(R, T + 1);
    c.Pen()->SetColor(col[3]);
    c.MoveTo(R - 1, T + 2);
    c.LineTo(R - 1, B - 1);
    c.LineTo(L, B - 1);
    c.Pen()->SetColor(savedPen);
}

// ------------------------------------------------------------ TCrossHair

void TCrossHair::Changed()
{
    // OnChange is copied to a local and called only when set, and every setter below notifies even
    // when the value is unchanged.
    if (const auto handler = OnChange) handler(this);
}

void TCrossHair::SetPosX(double v) { FPosX = v; Changed(); }
void TCrossHair::SetPosY(double v) { FPosY = v; Changed(); }
void TCrossHair::SetColor(TColor c) { FColor = c; Changed(); }
void TCrossHair::SetMode(TCrossHMode m) { FMode = m; Changed(); }
void TCrossHair::SetLineType(gui::TPenStyle s) { FLineType = s; Changed(); }
void TCrossHair::SetLineWid(int w) { FLineWid = w; Changed(); }

void TCrossHair::SetLayer(int layer)
{
    // Out-of-range layers are clamped rather than refused, so 0 becomes 1 and 20 becomes 16.
    FLayer = layer < 1 ? 1 : layer > 16 ? 16 : layer;
    Changed();
}

// -------------------------------------------------------------- TDTLabel

void TDTLabel::Changed()
{
    if (const auto handler = OnChange) handler(this);
}

void TDTLabel::SetTimeFormat(TTimeFormat v) { FTimeFormat = v; Changed(); }
void TDTLabel::SetDateOrder(TDateOrder v) { FDateOrder = v; Changed(); }

void TDTLabel::SetDateSeparator(char v)
{
    // Unlike SetTimeFormat and SetDateOrder, the remaining setters return early when the value is
    // equal, so no OnChange fires.
    if (v == FDateSeparator) return;
    FDateSeparator = v;
    Changed();
}

void TDTLabel::SetTimeSeparator(char v)
{
    if (v == FTimeSeparator) return;
    FTimeSeparator = v;
    Changed();
}

void TDTLabel::SetYearLength(TYearLength v)
{
    if (v == FYearLength) return;
    FYearLength = v;
    Changed();
}

void TDTLabel::SetMonthName(bool v)
{
    if (v == FMonthName) return;
    FMonthName = v;
    Changed();
}

void TDTLabel::SetDateForTime(TDateForTime v)
{
    if (v == FDateForTime) return;
    FDateForTime = v;
    Changed();
}

void TDTLabel::Assign(const rtl::TPersistent* source)
{
    // Another TDTLabel's seven format fields are copied, with a single Changed at the end; any
    // other source goes to TPersistent::Assign.
    if (auto* s = dynamic_cast<const TDTLabel*>(source)) {
        FTimeFormat = s->FTimeFormat;
        FDateSeparator = s->FDateSeparator;
        FTimeSeparator = s->FTimeSeparator;
        FYearLength = s->FYearLength;
        FMonthName = s->FMonthName;
        FDateOrder = s->FDateOrder;
        FDateForTime = s->FDateForTime;
        Changed();
        return;
    }
    rtl::TPersistent::Assign(source);
}

// ------------------------------------------------------ TCustomTextLabel

TCustomTextLabel::TCustomTextLabel() : FFont(std::make_unique<gui::TFont>()) {}

TCustomTextLabel::~TCustomTextLabel() = default;

void TCustomTextLabel::Changed()
{
    if (const auto handler = OnChange) handler(this);
}

void TCustomTextLabel::SetPosX(double v) { FPosX = v; Changed(); }
void TCustomTextLabel::SetPosY(double v) { FPosY = v; Changed(); }
void TCustomTextLabel::SetShadowDx(int v) { FShadowDx = v; Changed(); }
void TCustomTextLabel::SetShadowDy(int v) { FShadowDy = v; Changed(); }
void TCustomTextLabel::SetColorShadow(TColor v) { FColorShadow = v; Changed(); }
void TCustomTextLabel::SetAlignment(gui::TAlignment v) { FAlignment = v; Changed(); }
void TCustomTextLabel::SetVerticalAlignment(TVerticalAlignment v) { FVerticalAlignment = v; Changed(); }
void TCustomTextLabel::SetAttachToData(TTxtLblAttachMode v) { FAttachToData = v; Changed(); }
void TCustomTextLabel::SetColorBkg(TColor v) { FColorBkg = v; Changed(); }
void TCustomTextLabel::SetColorBorder(TColor v) { FColorBorder = v; Changed(); }
void TCustomTextLabel::SetTransparent(bool v) { FTransparent = v; Changed(); }
void TCustomTextLabel::SetMode(TTxtLblMode v) { FMode = v; Changed(); }
void TCustomTextLabel::SetVisible(bool v) { FVisible = v; Changed(); }

void TCustomTextLabel::SetLayer(int v)
{
    // A layer outside 1..16 is ignored and fires nothing, whereas TCrossHair clamps it.
    if (v < 1 || v > 16) return;
    FLayer = v;
    Changed();
}

void TCustomTextLabel::SetFont(const gui::TFont* font)
{
    // The passed font goes through Assign into the FFont the constructor created; the pointer
    // itself is not stored.
    FFont->Assign(font);
    Changed();
}

void TCustomTextLabel::SetCaption(const std::string& v)
{
    std::string s = v;
    // Control bytes below 32 other than '\n' become spaces, so "A\tB" is stored as "A B" while
    // line breaks survive; bytes 128 and up stay as they are.
    for (char& ch : s)
        if (static_cast<unsigned char>(ch) < 32 && ch != '\n') ch = ' ';
    FCaption = std::move(s);
    Changed();
}

} // namespace chart
