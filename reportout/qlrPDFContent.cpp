// The PDF export's page content: each report object as operators of the
// current page's content stream: text as clipped glyph strings, lines with
// arrows and shapes as paths, everything else as an inline JPEG picture
// with the frame drawn on top.

#include <algorithm>
#include <cmath>

#include "platform/gui/JpegImage.h"
#include "platform/rtl/Strings.h"
#include "report/qlrClassPages.h"
#include "report/qlrUtils.h"
#include "reportout/qlrExportPDF.h"

namespace qlr {

namespace {

// Every number written to the content stream goes through PDFNumber, so it is finite and in plain
// notation however damaged the report values are.
std::string F(long double v) { return PDFNumber(v); }
// A coordinate pair as the path and text operators take it: x, a blank, y.
std::string P(long double x, long double y) { return F(x) + " " + F(y); }

// One plus and one minus the usual Bezier circle constant 0.5522847498: measured from the left or
// top edge, l + kKappa1 * rx lies 0.5523 radii past the centre and l + kKappa0 * rx the same
// distance before it.
constexpr double kKappa1 = 1.5522847498, kKappa0 = 0.4477152502;

// The largest scale at which a picture of dx by dy units can be made: a
// JPEG side holds at most 65,500 pixels, and a picture is kept within 32
// million pixels (an object of a damaged report can be kilometres wide).
long double PictureScaleLimit(long double dx, long double dy)
{
    // Worked case: dx = 100000 and dy = 10 give w = 100001 and h = 11; the side limit 65500 /
    // 100001 ≈ 0.655 is smaller than 65500 / 11 and sqrt(32e6 / 1100011) ≈ 5.39, so the picture is
    // drawn at 0.655 pixels per unit.
    constexpr long double kSide = 65500, kPixels = 32e6L;
    // Negative extents count as zero, and the added 1 keeps the divisors positive for an empty
    // object.
    const long double w = std::max<long double>(dx, 0) + 1, h = std::max<long double>(dy, 0) + 1;
    return std::min({kSide / w, kSide / h, std::sqrt(kPixels / (w * h))});
}

} // namespace

std::string PDFDash(TqlrFrameStyle style, long double width)
{
    // Dash lengths are six line widths and gaps or dots two line widths; with width 1 the dash-dot
    // pattern is 6 on, 6 off, 2 on, 6 off.
    const std::string d = F(width * 6) + " ", g = F(width * 2) + " ";
    switch (style) {
    case TqlrFrameStyle::fsDash: return "[" + d + "] 0 d";
    case TqlrFrameStyle::fsDot: return "[" + g + d + "] 0 d";
    case TqlrFrameStyle::fsDashDot: return "[" + d + d + g + d + "] 0 d";
    case TqlrFrameStyle::fsDashDotDot: return "[" + d + d + g + d + g + d + "] 0 d";
    // A solid line and any other style: an empty dash array.
    default: return "[] 0 d";
    }
}

// e is the distance from the tip (x1, y1) back along the line to the arrow's base, and f is how
// far each barb stands off the line on either side.
TqlrPDFArrow ArrowGeometry(double x1, double y1, double x2, double y2, double e, double f)
{
    TqlrPDFArrow a;
    if (x1 != x2) {
        // The line through both points as y = r x + k; this branch needs x1 != x2 so that r is
        // finite.
        const double r = (y1 - y2) / (x1 - x2);
        const double k = (x1 * y2 - y1 * x2) / (x1 - x2);
        const double t = 2 * (r * (k - y1) - x1);
        const double u = r * r + 1;
        // The base is where the circle of radius e about the tip meets the line: (x - x1)² + (r x
        // + k - y1)² = e² gives u x² + t x + (x1² + (k - y1)² - e²) = 0, and D is its
        // discriminant.
        const double D = t * t - 4 * u * (k * k + x1 * x1 + y1 * y1 - e * e - 2 * y1 * k);
        // A discriminant that rounding makes slightly negative is taken as zero, giving the single
        // touching point instead of NaN.
        const double sq = std::sqrt(std::max(0.0, D));
        double x = (-t + sq) / (2 * u);
        // Of the two roots, the one between the two end points is kept, so the base lies on the
        // segment and not behind the tip. Example: tip (0,0), end (10,0), e = 3 gives roots 3 and
        // -3; 3 is kept.
        if ((x > x1 && x > x2) || (x < x1 && x < x2)) x = (-t - sq) / (2 * u);
        const double yb = r * x + k;
        a.X = x;
        a.Y = yb;
        if (y1 != y2) {
            // The barbs lie along the perpendicular (sin an, -cos an). Continuing the example, a
            // horizontal line takes the else branch: with f = 2 the barbs are at (3,-2) and (3,2).
            const double an = std::atan(r);
            a.X1 = x + f * std::sin(an);
            a.Y1 = yb - f * std::cos(an);
            a.X2 = x - f * std::sin(an);
            a.Y2 = yb + f * std::cos(an);
        } else {
            a.X1 = a.X2 = x;
            a.Y1 = yb - f;
            a.Y2 = yb + f;
        }
    } else {
        // A vertical line: the base is e below or above the tip, whichever lies towards the other
        // end, and the barbs stand off horizontally.
        double yb = y1 - e;
        if ((yb > y1 && yb > y2) || (yb < y1 && yb < y2)) yb = y1 + e;
        a.X = x1;
        a.Y = yb;
        a.X1 = x1 - f;
        a.Y1 = yb;
        a.X2 = x1 + f;
        a.Y2 = yb;
    }
    return a;
}

std::string TqlrPDFExport::PDFColor(gui::TColor color)
{
    // Black and white answer without touching the cache; any other colour is converted only when
    // it differs from the one asked for last.
    if (color == 0) return "0 0 0";
    if (color == 0xFFFFFF) return "1 1 1";
    if (color == FLastColor) return FLastColorResult;
    const gui::TColor rgb = gui::ColorToRGB(color);
    // TColor keeps red in the low byte, so 0x0000FF gives red 1, green 0, blue 0, each channel
    // scaled to 0..1.
    const std::string s = F((rgb & 0xFF) / 255.0L) + " " + F(((rgb >> 8) & 0xFF) / 255.0L) + " " +
                          F(((rgb >> 16) & 0xFF) / 255.0L);
    FLastColor = color;
    FLastColorResult = s;
    return s;
}

TqlrPDFOutput TqlrPDFExport::OutputKind(TqlrView* view) const
{
    const auto brush = view->BrushStyle();
    // Only a solid or clear brush can be drawn as vector fills; a patterned brush falls through to
    // the picture path.
    const bool solidOrClear = brush == gui::TBrushStyle::bsSolid || brush == gui::TBrushStyle::bsClear;
    if (auto* memo = dynamic_cast<TqlrCustomMemoView*>(view)) {
        // A memo whose text has HTML tags turned on and contains a '<' is not written as glyphs;
        // it falls through and becomes a picture.
        const bool html = memo->AllowHTMLTags() && HTMLTags && memo->Text().find('<') != std::string::npos;
        if (solidOrClear && !html) return TqlrPDFOutput::Text;
    } else if (dynamic_cast<TqlrCustomLineView*>(view)) {
        return TqlrPDFOutput::Line;
    } else if (dynamic_cast<TqlrShapeView*>(view)) {
        return TqlrPDFOutput::Shape;
    }
    // Views with no area write nothing, which also keeps the picture code from a zero-pixel
    // bitmap.
    if (view->Width() <= 0 || view->Height() <= 0) return TqlrPDFOutput::Nothing;
    if (view->Name() == "_pagebackground" && !Background) return TqlrPDFOutput::Nothing;
    return TqlrPDFOutput::Image;
}

void TqlrPDFExport::ExportObject(TqlrComponent* obj)
{
    auto* view = dynamic_cast<TqlrView*>(obj);
    // OutStream holds the current page's content; outside a page nothing can be written.
    if (!view || !OutStream) return;
    if (!view->Printable() && !ExportNotPrintable) return;
    ExportView(view);
}

void TqlrPDFExport::ExportView(TqlrView* view)
{
    switch (OutputKind(view)) {
    case TqlrPDFOutput::Text: WriteText(static_cast<TqlrCustomMemoView*>(view)); break;
    case TqlrPDFOutput::Line: WriteLine(static_cast<TqlrCustomLineView*>(view)); break;
    case TqlrPDFOutput::Shape: WriteShape(static_cast<TqlrShapeView*>(view)); break;
    case TqlrPDFOutput::Image: WriteImage(view); break;
    case TqlrPDFOutput::Nothing: break;
    }
}

// The line runs from the view's top-left corner to its bottom-right corner, so width or height may
// be zero for straight lines; report units become points by the factor 0.75.
void TqlrPDFExport::WriteLine(TqlrCustomLineView* view)
{
    const long double l = view->AbsLeft(), t = view->AbsTop();
    const long double xL = PDFX(l), yT = PDFY(t), xR = PDFX(l + view->Width()), yB = PDFY(t + view->Height());
    TqlrFrame* fr = view->Frame();
    OutLine(PDFDash(fr->Style(), fr->Width()));
    OutLine(PDFColor(fr->Color()) + " RG");
    OutLine(F(fr->Width() * 0.75L) + " w");
    OutLine(P(xL, yT) + " m");
    OutLine(P(xR, yB) + " l");
    OutLine("S");
    // The start arrow points at the start with its base towards the end, and the end arrow the
    // other way round; each is a separate path after the stroked line.
    if (view->ArrowStart) WriteArrow(view, xL, yT, xR, yB);
    if (view->ArrowEnd) WriteArrow(view, xR, yB, xL, yT);
}

void TqlrPDFExport::WriteArrow(TqlrCustomLineView* view, long double x1, long double y1, long double x2,
                               long double y2)
{
    const TqlrPDFArrow a = ArrowGeometry(static_cast<double>(x1), static_cast<double>(y1), static_cast<double>(x2),
                                         static_cast<double>(y2), view->ArrowLength * 0.75, view->ArrowWidth * 0.75);
    TqlrFrame* fr = view->Frame();
    OutLine(PDFDash(fr->Style(), fr->Width()));
    // Barb, tip, barb: an open V. The solid form closes it with "b", filling in the frame colour
    // and stroking with round joins.
    OutLine(P(a.X1, a.Y1) + " m");
    OutLine(P(x1, y1) + " l");
    OutLine(P(a.X2, a.Y2) + " l");
    if (view->ArrowSolid) {
        OutLine("1 j");
        OutLine(PDFColor(fr->Color()) + " rg");
        OutLine("b");
    } else {
        OutLine("S");
    }
}

void TqlrPDFExport::WriteShape(TqlrShapeView* view)
{
    const long double l = view->AbsLeft(), t = view->AbsTop(), w = view->Width(), h = view->Height();
    const long double xL = PDFX(l), yT = PDFY(t), xR = PDFX(l + w), yB = PDFY(t + h);
    TqlrFrame* fr = view->Frame();
    // Shapes without a fill colour are only stroked; otherwise "B" fills and strokes the same
    // path.
    const std::string paint = view->Color() == gui::clNone ? "S" : "B";
    auto head = [&](bool fill) {
        OutLine(PDFDash(fr->Style(), fr->Width()));
        OutLine(PDFColor(fr->Color()) + " RG");
        OutLine(F(fr->Width() * 0.75L) + " w");
        // The fill colour is set even for an unfilled shape; with "S" it is never used.
        if (fill) OutLine(PDFColor(view->Color() == gui::clNone ? gui::clWhite : view->Color()) + " rg");
    };
    auto pt = [&](long double x, long double y) { return P(PDFX(x), PDFY(y)); };
    switch (view->Shape()) {
    case TqlrShapeKind::skRectangle:
    case TqlrShapeKind::skRoundRectangle:
        head(true);
        {
            // "re" takes the lower-left corner, which is the bottom edge yB in PDF coordinates,
            // then width and height in points.
            const std::string s = P(xL, yB) + " \r\n" + F(w * 0.75L) + " " + F(h * 0.75L) + " re";
            OutLine(s);
        }
        OutLine(paint);
        break;
    // Four cubic arcs from the right middle through the bottom, left and top back to the start;
    // each control point lies 0.5523 radii from the arc's end point along the tangent.
    case TqlrShapeKind::skEllipse: {
        head(true);
        const long double rx = w / 2, ry = h / 2;
        OutLine(pt(l + 2 * rx, t + ry) + " m");
        OutLine(pt(l + 2 * rx, t + kKappa1 * ry) + " " + pt(l + kKappa1 * rx, t + 2 * ry) + " " + pt(l + rx, t + 2 * ry) + " c");
        OutLine(pt(l + kKappa0 * rx, t + 2 * ry) + " " + pt(l, t + kKappa1 * ry) + " " + pt(l, t + ry) + " c");
        OutLine(pt(l, t + kKappa0 * ry) + " " + pt(l + kKappa0 * rx, t) + " " + pt(l + rx, t) + " c");
        OutLine(pt(l + kKappa1 * rx, t) + " " + pt(l + 2 * rx, t + kKappa0 * ry) + " " + pt(l + 2 * rx, t + ry) + " c");
        OutLine(paint);
        break;
    }
    case TqlrShapeKind::skTriangle:
        head(true);
        // Apex at the top middle, then bottom right, bottom left and back to the apex.
        OutLine(pt(l + w / 2, t) + " m " + pt(l + w, t + h) + " l " + pt(l, t + h) + " l " + pt(l + w / 2, t) + " l");
        OutLine(paint);
        break;
    case TqlrShapeKind::skDiamond:
        head(true);
        OutLine(pt(l + w / 2, t) + " m " + pt(l + w, t + h / 2) + " l " + pt(l + w / 2, t + h) + " l " +
                pt(l, t + h / 2) + " l " + pt(l + w / 2, t) + " l");
        OutLine(paint);
        break;
    // From bottom left to top right; diagonals are stroke-only, so head does not set a fill
    // colour.
    case TqlrShapeKind::skDiagonal1:
        head(false);
        OutLine(P(xL, yB) + " m");
        OutLine(P(xR, yT) + " l");
        OutLine("S");
        break;
    case TqlrShapeKind::skDiagonal2:
        head(false);
        OutLine(P(xL, yT) + " m");
        OutLine(P(xR, yB) + " l");
        OutLine("S");
        break;
    }
}

void TqlrPDFExport::WriteFrame(TqlrView* view)
{
    TqlrFrame* fr = view->Frame();
    // No edges or no colour: nothing is stroked. The stroke colour is set once and serves all four
    // edges.
    if (fr->Typ().Empty() || fr->Color() == gui::clNone) return;
    const long double l = view->AbsLeft(), t = view->AbsTop();
    const long double xL = PDFX(l), yT = PDFY(t), xR = PDFX(l + view->Width()), yB = PDFY(t + view->Height());
    OutLine(PDFColor(fr->Color()) + " RG");
    struct Edge {
        TqlrFrameType type;
        TqlrFrameLine* line;
        long double x1, y1, x2, y2;
    };
    const Edge edges[] = {{TqlrFrameType::ftTop, fr->TopLine(), xL, yT, xR, yT},
                          {TqlrFrameType::ftRight, fr->RightLine(), xR, yT, xR, yB},
                          {TqlrFrameType::ftBottom, fr->BottomLine(), xL, yB, xR, yB},
                          {TqlrFrameType::ftLeft, fr->LeftLine(), xL, yT, xL, yB}};
    for (const Edge& e : edges) {
        if (!fr->Typ().Contains(e.type)) continue;
        // Each edge keeps its own style and width, so one frame can mix dashed and solid edges.
        OutLine(PDFDash(e.line->Style(), e.line->Width()));
        OutLine(F(e.line->Width() * 0.75L) + " w");
        OutLine(P(e.x1, e.y1) + " m");
        OutLine(P(e.x2, e.y2) + " l");
        OutLine("S");
    }
}

void TqlrPDFExport::WriteImage(TqlrView* view)
{
    TqlrFrame* fr = view->Frame();
    const long double frameWidth = fr->Width();
    const bool hadFrame = frameWidth > 0;
    // The picture is drawn without its frame, which WriteFrame then adds as vector lines on top;
    // Restore puts the width back if drawing throws.
    if (hadFrame) fr->SetWidth(0);
    struct Restore {
        TqlrFrame* fr;
        long double w;
        bool on;
        ~Restore()
        {
            if (on) fr->SetWidth(w);
        }
    } restore{fr, frameWidth, hadFrame};

    const long double left = view->AbsLeft(), top = view->AbsTop();
    const TqlrRect b = view->GetRealBounds();
    const long double dx = b.Right - b.Left, dy = b.Bottom - b.Top;
    long double ox = 0, oy = 0;
    // When the real bounds are wider than the view, the extra lies either on both sides (right
    // edge moved too: half of it is to the left) or wholly to the left. Example: left 100, width
    // 100, bounds 90..200 give dx 110 and ox 10.
    if (dx != view->Width() && left != b.Left) ox = b.Right != left + view->Width() ? (dx - view->Width()) / 2 : dx - view->Width();
    if (dy != view->Height() && top != b.Top) oy = b.Bottom != top + view->Height() ? (dy - view->Height()) / 2 : dy - view->Height();
    const auto brush = view->BrushStyle();
    const bool solidOrClear = brush == gui::TBrushStyle::bsSolid || brush == gui::TBrushStyle::bsClear;
    const bool barCode = view->ClassName() == std::string("TqlrBarCodeView");
    // Memo pictures and print-optimized pictures with plain brushes are drawn at three pixels per
    // unit; a bar code on screen quality gets two pixels per unit and a two-pixel shift instead.
    long double s = (PrintOptimized || dynamic_cast<TqlrCustomMemoView*>(view)) && solidOrClear ? 3 : 1;
    int shift = 0;
    if (barCode && !PrintOptimized) {
        s = 2;
        shift = 2;
    }
    // Infinite bounds from a damaged report give no picture at all, before any pixel count is
    // computed from them.
    if (!std::isfinite(dx) || !std::isfinite(dy)) return;
    s = std::min(s, PictureScaleLimit(dx, dy));
    // One extra unit of pixels on each side: dx = 100 at s = 3 gives 303 pixels.
    const int bw = static_cast<int>(std::lround(s * dx + s));
    const int bh = static_cast<int>(std::lround(s * dy + s));
    if (bw <= 0 || bh <= 0) return;
    // A new bitmap is white.  Its pixels are kept 32 bits wide (without
    // alpha), the layout the JPEG encoder reads: a page-sized picture is not
    // converted once more.  The colours written are 24-bit either way.
    gui::TBitmap bmp(bw, bh, gui::TPixelFormat::pf32bit);
    // The offsets map the report point (left - ox, top - oy) to the bitmap's top-left pixel.
    view->Draw(bmp.Canvas(), s, s, shift - std::lround((left - ox) * s), -std::lround((top - oy) * s));
    if (hadFrame) fr->SetWidth(frameWidth);
    // The width has been put back here, so the guard must not set it again.
    restore.on = false;

    OutLine("q");
    // The image occupies the unit square, so the matrix scales it to the picture's size in points
    // and moves it to its lower-left corner; a zero extent is written as 1 to keep the matrix
    // invertible.
    OutLine((dx == 0 ? std::string("1") : F(dx * 0.75L)) + " 0 0 " + (dy == 0 ? std::string("1") : F(dy * 0.75L)) + " " +
            F(PDFX(left - ox)) + " " + F(PDFY(top - oy + dy)) + " cm");
    OutLine("BI");
    OutLine("/W " + std::to_string(bw));
    OutLine("/H " + std::to_string(bh));
    // A bar code is written as grey levels, so the picture's colour space is
    // grey too: under RGB a one-channel JPEG would be read as a third of
    // the samples it needs.
    OutLine(barCode ? "/CS /G" : "/CS /RGB");
    OutLine("/BPC 8");
    // /I asks the viewer to interpolate the pixels when scaling; /F [/DCT] marks the data as JPEG.
    OutLine("/I true");
    OutLine("/F [/DCT]");
    // One white-space byte after "ID": the image data starts right after it.
    {
        const std::string id = "ID ";
        // Written directly, not through OutLine, so exactly one blank precedes the JPEG bytes.
        OutStream->Write(id.data(), static_cast<int64_t>(id.size()));
    }
    gui::TJPEGImage jpeg;
    jpeg.Assign(&bmp);
    jpeg.SetGrayscale(barCode);
    // Bar codes get higher quality, so their bar edges stay sharp after compression.
    jpeg.SetCompressionQuality(barCode ? 95 : 90);
    jpeg.SaveToStream(*OutStream);
    // A line end after the JPEG data, then EI, so the end marker stands on a line of its own.
    OutLine("");
    OutLine("EI");
    OutLine("Q");
    WriteFrame(view);
}

void TqlrPDFExport::WriteText(TqlrCustomMemoView* memo)
{
    const long double left = memo->AbsLeft(), top = memo->AbsTop();
    long double width = memo->Width(), height = memo->Height();
    TqlrFrame* fr = memo->Frame();
    const long double fw = fr->Typ().Empty() ? 0 : fr->Width();
    // The clip takes in the frame's width on every side, edges or not.
    const long double clip = fr->Width();
    OutLine("q");
    // The clip rectangle has its lower-left corner at the memo's bottom plus the frame width; "W
    // n" sets the clip without painting the path.
    OutLine(P(PDFX(left - clip), PDFY(top + height + clip)) + " " + F((2 * clip + width) * 0.75L) + " " +
            F((2 * clip + height) * 0.75L) + " re");
    OutLine("W");
    OutLine("n");
    const long double shadow = fr->ShadowWidth();
    const long double W1 = width - shadow, H1 = height - shadow;
    long double xL = PDFX(left), xR = PDFX(left + width), yB = PDFY(top + height);
    long double w = width * 0.75L, h = height * 0.75L;
    // With a drop shadow the body shrinks by the shadow width; a right strip starting one shadow
    // width below the top and a bottom strip starting one shadow width from the left are filled
    // and stroked in the shadow colour.
    if (fr->DropShadow()) {
        w = W1 * 0.75L;
        h = H1 * 0.75L;
        xR = PDFX(left + W1);
        yB = PDFY(top + H1);
        const std::string c = PDFColor(fr->ShadowColor());
        OutLine(c + " rg");
        OutLine(c + " RG");
        OutLine(P(PDFX(left + W1), PDFY(top + H1 + shadow)) + " " + F(shadow * 0.75L) + " " + F(H1 * 0.75L) + " re");
        OutLine("B");
        OutLine(P(PDFX(left + shadow), PDFY(top + H1 + shadow)) + " " + F(W1 * 0.75L) + " " + F(shadow * 0.75L) + " re");
        OutLine("B");
    }

    TqlrDrawText& dt = SharedDrawText();
    // The shared layout object is locked for the rest of the method; the guard unlocks it on every
    // exit. The export lock is released first, since it is declared later.
    TqlrDrawText::Lock();
    struct Unlock {
        ~Unlock() { TqlrDrawText::Unlock(); }
    } unlockDrawText;
    std::lock_guard<std::mutex> own(PDFExportLock());

    gui::TFont font;
    font.Assign(memo->Font());
    gui::TColor color = memo->Color();
    // An active highlight with a font replaces both the memo's font and its fill colour.
    if (memo->Highlight()->Active() && memo->Highlight()->Font()) {
        font.Assign(memo->Highlight()->Font());
        color = memo->Highlight()->Color();
    }
    dt.SetFont(&font);
    dt.SetOptions(true, memo->AllowHTMLTags(), memo->RTLReading(), memo->WordBreak(), memo->Clipped(), memo->Wysiwyg(),
                  memo->Rotation());
    dt.SetGaps(memo->ParagraphGap(), memo->CharSpacing(), memo->LineSpacing());
    long double L = std::nearbyint(left), T = std::nearbyint(top), R = std::nearbyint(left + width),
                B = std::nearbyint(top + height);
    // Each framed edge moves the text box inward by about half the frame width; fw = 3 moves the
    // left edge by 1 and the right by nearbyint(1.5) = 2.
    if (fr->Typ().Contains(TqlrFrameType::ftLeft)) L += std::nearbyint((fw - 1) / 2);
    if (fr->Typ().Contains(TqlrFrameType::ftRight)) R -= std::nearbyint(fw / 2);
    if (fr->Typ().Contains(TqlrFrameType::ftTop)) T += std::nearbyint((fw - 1) / 2);
    if (fr->Typ().Contains(TqlrFrameType::ftBottom)) B -= std::nearbyint(fw / 2);
    // Hostile positions and gaps are held to a range where the sums below fit an int.
    auto held = [](long double v) {
        // NaN becomes 0; clamping to ±1e9 keeps sums such as R - gx + 1 within an int, since 2e9
        // is below INT_MAX.
        return std::isnan(v) ? 0 : static_cast<int>(std::clamp<long double>(std::nearbyint(v), -1e9L, 1e9L));
    };
    const int gx = held(memo->GapX()), gy = held(memo->GapY());
    // Right and bottom are one past the last pixel.
    const gui::TRect rect{held(L) + gx, held(T) + gy, held(R) - gx + 1, held(B) - gy + 1};
    dt.SetDimensions(1, 1, 1, rect, rect);
    dt.SetText(memo->Lines());
    const long double lh = dt.LineHeight();

    // The background is filled first, the frame and rules over it, and the text last on top.
    if (color != gui::clNone) {
        OutLine(PDFColor(color) + " rg");
        OutLine(P(xL, yB) + " " + F(w) + " " + F(h) + " re");
        OutLine("f");
    }
    WriteFrame(memo);
    if (memo->Underlines() && lh > 0) {
        // A hostile height would rule lines without end; a page is at most
        // 14,400 units high, so no page holds more than this many.
        constexpr long double kMostUnderlines = 14400;
        const long double fits = height / lh;
        // Example: a height of 100 with a line height of 20 rules 5 lines, at GapY + 1 + 20·k
        // below the top.
        const int n = std::isnan(fits) ? 0 : static_cast<int>(std::clamp<long double>(fits, 0, kMostUnderlines));
        for (int k = 1; k <= n; ++k) {
            const long double y = PDFY(top + memo->GapY() + 1 + k * lh);
            OutLine(PDFColor(fr->Color()) + " RG");
            OutLine(F(fw * 0.75L) + " w");
            OutLine(P(xL, y) + " m");
            OutLine(P(xR, y) + " l");
            OutLine("S");
        }
    }
    const int rotation = memo->Rotation();
    // The rotation turns the coordinate system about the memo's centre; from here on the rotated
    // positions below are measured from that centre.
    if (rotation > 0) {
        const double a = rotation * M_PI / 180;
        OutLine(F(std::cos(a)) + " " + F(std::sin(a)) + " " + F(-std::sin(a)) + " " + F(std::cos(a)) + " " +
                F(PDFX(left + width / 2)) + " " + F(PDFY(top + height / 2)) + " cm");
    }
    const std::vector<std::u16string> lines = dt.Lines();
    if (!lines.empty()) {
        const int index = FindPageFont(font);
        TqlrPDFFont* pf = FPageFonts[static_cast<std::size_t>(index)];
        const long double size = font.Size();
        OutLine(pf->Name + " " + std::to_string(font.Size()) + " Tf");
        // Text without a colour is drawn black.
        const gui::TColor fontColor = font.Color() == gui::clNone ? gui::clBlack : font.Color();
        OutLine(PDFColor(fontColor) + " rg");
        const long double cs = memo->CharSpacing() * 0.75L;
        if (cs != 0) OutLine(F(cs) + " Tc");
        // The paragraph gap is dropped for measuring single lines; it is added to the first line's
        // position by hand.
        dt.SetGaps(0, memo->CharSpacing(), memo->LineSpacing());
        const int n = static_cast<int>(lines.size());
        // Near 90 or 270 degrees the box's height runs along the text, so the half-extents trade
        // places.
        const bool swap = (rotation >= 45 && rotation <= 135) || (rotation >= 225 && rotation <= 315);
        const long double p = (swap ? H1 : W1) / 2, q = (swap ? W1 : H1) / 2;
        const auto ha = memo->HAlign();
        const auto va = memo->VAlign();
        for (int i = 0; i < n; ++i) {
            // An empty line (the layout keeps it as a blank) writes nothing
            // but still takes its place.
            if (lines[static_cast<std::size_t>(i)].find_first_not_of(u' ') == std::u16string::npos) continue;
            const long double pg = i == 0 ? memo->ParagraphGap() : 0;
            dt.SetText({lines[static_cast<std::size_t>(i)]});
            long double lw = dt.CalcWidth();
            // Pieces in a fallback program advance by that program's widths:
            // the line is as wide as the viewer draws it.
            const long double drawnWidth =
                RunsWidth(font, pf, lines[static_cast<std::size_t>(i)], memo->RTLReading(), memo->CharSpacing());
            // A negative RunsWidth means the layout's own measure already holds.
            if (drawnWidth >= 0) lw = drawnWidth;
            long double x, y;
            if (rotation <= 0) {
                // Left edge of the text: one and a half horizontal gaps, a hundredth of the font
                // size and the paragraph gap in from the memo's left.
                const long double b0 = left + 1.5L * memo->GapX() + 0.01L * size + pg;
                const long double a0 = W1 - 2 * memo->GapX() - pg;
                if (ha == TqlrHAlign::haCenter) x = PDFX(b0 + (a0 - lw) / 2);
                else if (ha == TqlrHAlign::haRight) x = PDFX(a0 + b0 - lw) + cs;
                else x = PDFX(b0);
                const long double t0 = top + memo->GapY() - 0.1L * size;
                const long double v = H1 - 2 * memo->GapY();
                long double base;
                if (va == TqlrVAlign::vaBottom) base = t0 + v - (n - i - 1) * lh;
                else if (va == TqlrVAlign::vaCenter) base = t0 + (v - n * lh) / 2 + (i + 1) * lh;
                else base = t0 + (i + 1) * lh;
                y = PDFY(base);
            } else {
                if (ha == TqlrHAlign::haCenter) x = 0.75L * (-lw / 2);
                else if (ha == TqlrHAlign::haRight) x = 0.75L * (p - lw) + cs;
                else x = 0.75L * -p;
                long double k;
                if (va == TqlrVAlign::vaBottom) k = q - (n - i - 1) * lh;
                else if (va == TqlrVAlign::vaCenter) k = (i + 1) * lh - n * lh / 2;
                else k = (i + 1) * lh - q;
                // k is the baseline's distance below the centre in report units, turned into
                // points and raised by 0.4 font sizes.
                y = 0.4L * size - 0.75L * k;
            }
            OutLine("BT");
            // Td moves from the origin, which BT resets on each line, to the line's start.
            OutLine(P(x, y) + " Td");
            WriteGlyphRuns(font, pf, lines[static_cast<std::size_t>(i)], memo->RTLReading());
            OutLine("ET");
            const std::string fc = PDFColor(fontColor);
            if (font.Style().Contains(gui::TFontStyle::fsUnderline)) {
                OutLine(fc + " RG");
                // Underline and strike-out are strokes 0.08 font sizes thick, 0.12 below and 0.28
                // above the baseline, as long as the measured line.
                OutLine(F(0.08L * size) + " w");
                OutLine(P(x, y - 0.12L * size) + " m");
                OutLine(P(x + 0.75L * lw, y - 0.12L * size) + " l");
                OutLine("S");
            }
            if (font.Style().Contains(gui::TFontStyle::fsStrikeOut)) {
                OutLine(fc + " RG");
                OutLine(F(0.08L * size) + " w");
                OutLine(P(x, y + 0.28L * size) + " m");
                OutLine(P(x + 0.75L * lw, y + 0.28L * size) + " l");
                OutLine("S");
            }
        }
    }
    // Restores the state saved after the memo began: the clip, the rotation and the colours.
    OutLine("Q");
}

long double TqlrPDFExport::RunsWidth(const gui::TFont& font, TqlrPDFFont* own, const std::u16string& line,
                                     bool rightToLeft, long double charSpacing)
{
    const std::vector<TqlrPDFFont::TRun> runs = own->SplitRuns(line);
    bool foreign = false;
    for (const TqlrPDFFont::TRun& run : runs) foreign = foreign || run.Program != nullptr;
    // When no piece needs a fallback program the width is left to the layout, signalled by -1.
    if (!foreign) return -1;
    long double units = 0;
    int glyphs = 0;
    for (const TqlrPDFFont::TRun& run : runs) {
        // FindPageFont may add the fallback font to the export here, before any text is written in
        // it.
        TqlrPDFFont* pf = run.Program ? FPageFonts[static_cast<std::size_t>(FindPageFont(font, run.Program))] : own;
        const auto [advance, count] = pf->Advance(run.Text, rightToLeft);
        units += advance;
        glyphs += count;
    }
    // Thousandths of an em at the font size in points, then report units;
    // the character spacing follows every glyph.
    return units * font.Size() / 1000 / 0.75L + glyphs * charSpacing;
}

void TqlrPDFExport::WriteGlyphRuns(const gui::TFont& font, TqlrPDFFont* own, const std::u16string& line,
                                   bool rightToLeft)
{
    std::vector<TqlrPDFFont::TRun> runs = own->SplitRuns(line);
    // Pieces follow one another on the line: from the right in a
    // right-to-left paragraph.
    if (rightToLeft) std::reverse(runs.begin(), runs.end());
    TqlrPDFFont* current = own;
    for (const TqlrPDFFont::TRun& run : runs) {
        TqlrPDFFont* pf = run.Program ? FPageFonts[static_cast<std::size_t>(FindPageFont(font, run.Program))] : own;
        // Tf is written only when the program changes between pieces.
        if (pf != current) OutLine(pf->Name + " " + std::to_string(font.Size()) + " Tf");
        current = pf;
        // RemapString records new glyphs and texts in the font as it converts, which later feeds
        // its widths and ToUnicode map.
        OutLine("<" + GlyphsToHex(pf->RemapString(run.Text, rightToLeft)) + "> Tj");
    }
    // The next line starts in the memo's own font again.
    if (current != own) OutLine(own->Name + " " + std::to_string(font.Size()) + " Tf");
}

} // namespace qlr
