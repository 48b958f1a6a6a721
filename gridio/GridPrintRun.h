// GridPrintRun: the state of one print layout run, shared by the page
// layout (GridPrint.cpp) and the cell measuring and drawing
// (GridPrintCells.cpp).  Private to the printer.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

#include "gridio/GridPrint.h"

namespace gridio {

// Rounds halves to the even neighbour, within int (NaN gives 0): a
// position or size of any scale converts without wrapping.
inline int RoundEven(double x)
{
    const double v = std::nearbyint(x);
    return v != v ? 0 : static_cast<int>(std::clamp(v, -2147483648.0, 2147483647.0));
}

// A length summed over rows or columns, bounded to +-2^30 (0.1 mm): far
// beyond any page, and still int when a page position is added to it.
inline int BoundedExtent(int64_t v) { return static_cast<int>(std::clamp<int64_t>(v, -(int64_t{1} << 30), int64_t{1} << 30)); }

// One layout run: the canvas, the mapping of 0.1 mm onto it and the page state.
struct TGridPrinter::TRun {
    gui::TCanvas* C = nullptr;
    TPrintRunMode Mode = TPrintRunMode::prmCountPreview;
    bool SelectedOnly = false;
    int PageTotal = -1;
    double S = 1;       // device pixels per 0.1 mm
    int Ox = 0, Oy = 0;  // device position of the page's top-left corner
    int W = 0, H = 0;    // page width and (negative) height
    double P = 254.0 / 96;
    int U = 0, Th = 0, Tf = 0, D = 0;
    int K = 0, L = 0, J = 0, Strips = 0, InStrip = 0, Hh = 0, Hf = 0;
    bool SeveralStrips = false, RepeatCols = false, Cancel = false;
    int CachedRow = -1, CachedHeight = 0;
    // The print settings' sizes (0.1 mm) the run lays out with, each bounded
    // to kMaxPrintSize (and below as each says): any int a caller or a
    // settings file gives keeps the layout's sums and products within int.
    int FooterSize = 0, HeaderSize = 0, LeftSize = 0, RightSize = 0;
    int ColumnSpacing = 0, RowSpacing = 0, TitleSpacing = 0, FixedHeight = 0, FixedWidth = 0;

    void TakeSizes(const TPrintSettings& ps)
    {
        auto bounded = [](int v, int lo) { return std::clamp(v, lo, kMaxPrintSize); };
        FooterSize = bounded(ps.FooterSize, -kMaxPrintSize);
        HeaderSize = bounded(ps.HeaderSize, -kMaxPrintSize);
        LeftSize = bounded(ps.LeftSize, -kMaxPrintSize);
        RightSize = bounded(ps.RightSize, -kMaxPrintSize);
        TitleSpacing = bounded(ps.TitleSpacing, -kMaxPrintSize);
        RowSpacing = bounded(ps.RowSpacing, -kMaxPrintSize);  // a row's height is at least 0
        // A column takes no less than its content: the 20 always added
        // is the least a spacing takes away.  Widths and heights are >= 0.
        ColumnSpacing = bounded(ps.ColumnSpacing, -20);
        FixedHeight = bounded(ps.FixedHeight, 0);
        FixedWidth = bounded(ps.FixedWidth, 0);
    }

    bool Drawing() const { return Mode == TPrintRunMode::prmPreviewDraw || Mode == TPrintRunMode::prmPrint; }
    int X(int lx) const { return Ox + RoundEven(lx * S); }
    int Y(int ly) const { return Oy - RoundEven(ly * S); }
    int Logical(int px) const { return RoundEven(px / S); }
    // The device rectangle of a logical one (left, top, right, bottom).
    gui::TRect R(int l, int t, int r, int b) const { return {X(l), Y(t), X(r), Y(b)}; }
    int TextW(const std::string& t) const { return Logical(C->TextWidth(t)); }
    int TextH(const std::string& t) const { return Logical(C->TextHeight(t)); }
    void UseFont(const gui::TFont* f, double scale)
    {
        C->Font()->Assign(f);
        C->Font()->SetHeight(-std::max(1, RoundEven(f->Size() * scale * S * 254 / 72)));
    }
    void Text(int x, int y, const std::string& t) const { C->TextOut(X(x), Y(y), t); }
    void Line(int x1, int y1, int x2, int y2) const
    {
        C->MoveTo(X(x1), Y(y1));
        C->LineTo(X(x2), Y(y2));
    }
};

} // namespace gridio
