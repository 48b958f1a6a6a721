// GridPrint: the printed cells.  Measuring a cell's content, the column
// widths and row heights of a run, and drawing one row: background, the
// text in its forms (markup, rich text, word-wrapped, one line, several
// lines), the cell graphics, custom drawing and the cell border lines.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "grid/ExRichEdit.h"
#include "gridbase/ExObj.h"
#include "gridbase/ExUtil.h"
#include "gridio/GridPrint.h"
#include "gridio/GridPrintRun.h"
#include "gridio/GridShownBlock.h"
#include "htmltext/GrdHTMLE.h"
#include "platform/gui/ImgList.h"

namespace gridio {

using grid::TCellType;

namespace {

// Turns a cell's rotation angle from degrees into radians for the sine and cosine used to measure
// and place rotated text.
constexpr double kPi = 3.14159265358979323846;

// The four check-box kinds. IsPrintedGraphic accepts them through its default branch,
// DrawCellContent aligns their box by the cell's alignment, and DrawCellGraphic draws their frame
// and tick itself.
bool IsCheckKind(TCellType t)
{
    return t == TCellType::ctCheckBox || t == TCellType::ctDataCheckBox || t == TCellType::ctVirtCheckBox ||
           t == TCellType::ctRowCheckBox;
}

// The graphics a printout shows.
bool IsPrintedGraphic(TCellType t)
{
    // Kinds not listed here or in IsCheckKind are not printed: DrawCellContent drops such a
    // graphic, and the text keeps the whole cell.
    switch (t) {
    case TCellType::ctBitmap:
    case TCellType::ctIcon:
    case TCellType::ctImageList:
    case TCellType::ctDataImage:
    case TCellType::ctImages:
    case TCellType::ctRadio:
    case TCellType::ctRadioButton:
    case TCellType::ctPicture:
    case TCellType::ctInterface:
    case TCellType::ctFilePicture:
    case TCellType::ctProgress:
    case TCellType::ctProgressPie:
        return true;
    default:
        return IsCheckKind(t);
    }
}

// The lines of a cell's text; with cutScheme each loses its URL scheme.
std::vector<std::string> TextLines(std::string text, bool multiLine, bool cutScheme)
{
    // The do-while always adds at least one line, so an empty text still gives one (empty) line.
    // The loop ends only when CutFirstLine has used up the text.
    std::vector<std::string> lines;
    do {
        std::string line = gridbase::CutFirstLine(text, multiLine);
        if (cutScheme) gridbase::StripUrlScheme(line);
        lines.push_back(std::move(line));
    } while (!text.empty());
    return lines;
}

// One image of a list stretched into rect, on the canvas's brush colour.
void StretchListImage(gui::TCanvas* cv, const gui::TImageList& images, int index, const gui::TRect& rect)
{
    // An index outside the list, or a list with no width or height, draws nothing. Otherwise the
    // image is drawn on a scratch bitmap of the list's own size. That bitmap is first filled with
    // the target's brush colour, so parts the image leaves open keep the cell's background, and is
    // then stretched into rect.
    if (index < 0 || index >= images.Count() || images.Width() <= 0 || images.Height() <= 0) return;
    gui::TBitmap scratch;
    scratch.SetSize(images.Width(), images.Height());
    scratch.Canvas()->Brush()->SetColor(cv->Brush()->Color());
    scratch.Canvas()->FillRect({0, 0, images.Width(), images.Height()});
    images.Draw(scratch.Canvas(), 0, 0, index, true);
    cv->StretchDraw(rect, &scratch);
}

} // namespace

// A printed cell: display and real column, row, the extent of its merged
// area and its rectangle in 0.1 mm (y upward: Bottom < Top).
struct TGridPrinter::TCellBox {
    // C indexes FMaxWidths and FIndents, so it is the display column. ACol is the real column
    // passed to the grid's cell calls. Ext counts the extra columns (X) and rows (Y) of the shown
    // merged block, and is never negative.
    int C = 0, ACol = 0, Row = 0;
    gui::TPoint Ext{};
    bool Base = true;  // a plain cell or its block's first shown cell
    // N is the width summed over the block's columns, plus run.D per column. Pc is the height over
    // the block's rows. RowH and Y are the height and top of the row being printed; the border
    // drawing uses them to cut a block at the page's end.
    int Left = 0, Right = 0, Top = 0, Bottom = 0, N = 0, Pc = 0, RowH = 0, Y = 0;
};

// Each grid call may run a handler that frees the grid, so StopIfGridGone follows each one and
// ends the run before FGrid is touched again. A cell whose text is replaced by a graphic gets an
// empty text, which is classified like any other.
std::string TGridPrinter::CellPrintText(int aCol, int aRow, int& kind)
{
    std::string text;
    const bool replaced = FGrid.IsTextReplacedByGraphic(aCol, aRow);
    StopIfGridGone();
    if (!replaced) FGrid.GetFormattedCellText(aCol, aRow, text);
    StopIfGridGone();
    kind = gridbase::ClassifyCellText(text, FGrid.EnableHTML());
    // For formula text, the text the grid shows for the cell replaces the formula that was read.
    if (kind == gridbase::ctFormulaText) text = FGrid.GetShownCellText(aCol, aRow);
    StopIfGridGone();
    return text;
}

// The cell's print font (and colours and alignment) on the run's canvas.
void TGridPrinter::UseCellFont(TRun& run, int aCol, int aRow, gui::TBrush& brush, gridbase::TVAlignment& va,
                               gui::TAlignment& ha)
{
    // Starts from the print settings' font and lets the grid's visual properties for the cell
    // override font, brush and both alignments. The gradient and mirror colours it also returns
    // are not used. The result is applied to the run's canvas scaled by the fit factor FE.
    gui::TFont font;
    font.Assign(FPS.Font());
    gui::TColor colorTo = gui::clNone, mirror = gui::clNone, mirrorTo = gui::clNone;
    bool ww = false;
    gridbase::TCellGradientDirection gd{};
    gui::TGridDrawState state;
    // Cells in fixed rows or columns are asked for with the fixed state, so the grid can give them
    // the look of fixed cells.
    if (aRow < FGrid.FixedRows() || aCol < FGrid.FixedCols()) state.Include(gui::TGridDrawStateItem::gdFixed);
    FGrid.GetVisualProperties(aCol, aRow, state, true, false, false, brush, colorTo, mirror, mirrorTo, font, ha, va,
                              ww, gd);
    StopIfGridGone();
    run.UseFont(&font, FE);
}

// ------------------------------------------------------------- measuring

void TGridPrinter::MeasureCell(TRun& run, int aCol, int aRow, int& w, int& h)
{
    // Results w and h are in layout units. The canvas font is saved here and restored at the end,
    // so measuring one cell leaves the run's font as it found it.
    int kind = 0;
    std::string text = CellPrintText(aCol, aRow, kind);
    gui::TFont saved;
    saved.Assign(run.C->Font());
    gui::TBrush brush;
    gridbase::TVAlignment va{};
    gui::TAlignment ha{};
    UseCellFont(run, aCol, aRow, brush, va, ha);
    gui::TPoint gs{0, 0};
    // The graphic's size (in grid pixels) is scaled by run.P; later it adds to the text width and
    // sets a floor for both sizes.
    if (FPS.PrintGraphics) {
        gs = FGrid.GetCellGraphicSize(aCol, aRow);
        StopIfGridGone();
        gs = {RoundEven(gs.X * run.P), RoundEven(gs.Y * run.P)};
    }
    const int dc = FGrid.RealToDisplayCol(aCol);
    // Markup gets its size from the renderer in device units, and run.Logical converts it back.
    if (kind == gridbase::ctHtmlText) {
        // Markup is measured by its renderer in device units.
        htmltext::TMarkupOptions o;
        o.HeightCheck = true;
        o.Printing = true;
        o.Images = FGrid.GridImages();
        o.ResolutionFactor = run.P * run.S;
        htmltext::TMarkupResult res;
        // With NoAutoSize the markup wraps in the column's grid width plus 12, times P*S;
        // otherwise 65535 leaves it in practice unwrapped. For example, a 64-pixel column wraps at
        // (64 + 12) * P * S device units.
        const int width = FPS.NoAutoSize ? RoundEven((FGrid.ColWidths(dc) + 12) * run.P * run.S) : 65535;
        htmltext::DrawMarkupText(htmltext::TMarkupDialect::mdGrid, *run.C, text, gui::TRect{0, 0, width, 65535}, o,
                                 res);
        w = run.Logical(res.XSize);
        h = run.Logical(res.YSize);
    } else {
        // Rich text keeps its kind, so it is measured by the line branch below on its plain text.
        // Newlines become '\r' there.
        if (kind == gridbase::ctRtfText) {
            // Rich text is measured by its plain text, a line per paragraph.
            grid::TExRichEdit* re = FGrid.RichEdit();
            FGrid.CellToRich(aCol, aRow, re);
            StopIfGridGone();
            text.clear();
            for (char ch : re->PlainText()) text += ch == '\n' ? '\r' : ch;
        }
        int angle = 0;
        const bool rotated = FGrid.IsRotated(aCol, aRow, angle);
        StopIfGridGone();
        // An empty cell is measured as "gh", so it still gets one text line's height (and that
        // text's width).
        if (text.empty()) text = "gh";
        // This branch runs only with NoAutoSize. In that case MeasureColumnWidths takes the widths
        // from the grid without measuring any cells, so FMaxWidths already holds this run's widths
        // when row heights are measured. A cell merged across columns, or a column past the table,
        // wraps at 65535. std::max keeps the wrap width at least 1. DT_CALCRECT only computes the
        // rectangle: the height comes from m, and the width stays the column's.
        if (FGrid.WordWrap() && FPS.NoAutoSize && !rotated) {
            const int width = FGrid.IsXMergedCell(aCol, aRow) || dc >= static_cast<int>(FMaxWidths.size())
                                  ? 65535
                                  : FMaxWidths[static_cast<size_t>(dc)];
            gui::TRect m{0, 0, std::max(1, RoundEven(width * run.S)), 0};
            run.C->DrawText(text, m, gui::DT_CALCRECT | gui::DT_WORDBREAK | gui::DT_NOPREFIX);
            w = width;
            h = run.Logical(m.Bottom - m.Top);
        } else {
            // Unwrapped text: the widest line plus the graphic's width, and one "gh" height per
            // line.
            int widest = 0;
            const std::vector<std::string> lines =
                TextLines(text, FGrid.Multilinecells(), FGrid.URLShow() && !FGrid.URLFull());
            for (const std::string& line : lines) widest = std::max(widest, run.TextW(line));
            w = widest + gs.X;
            h = run.TextH("gh") * static_cast<int>(lines.size());
            // The bounding box of the rotated text. Width is |cos|·w + |sin|·h, and height is
            // |sin|·widest + |cos|·h; the height uses the text's widest line without the graphic.
            // For example, at 90° a 200-wide, 40-high line becomes 40 wide and 200 high.
            if (rotated) {
                const double a = angle * kPi / 180;
                const int rw = std::abs(RoundEven(std::cos(a) * w)) + std::abs(RoundEven(std::sin(a) * h));
                h = std::abs(RoundEven(std::sin(a) * widest)) + std::abs(RoundEven(std::cos(a) * h));
                w = rw;
            }
        }
    }
    // The graphic's own size is a floor for both sizes, even for markup and wrapped text.
    h = std::max(h, gs.Y);
    w = std::max(w, gs.X);
    run.C->Font()->Assign(&saved);
    // A custom cell size handler gets the last word. It sees the measured size in layout units and
    // the run's canvas with its own font restored.
    if (FGrid.OnCustomCellSize) {
        gui::TPoint size{w, h};
        if (const auto handler = FGrid.OnCustomCellSize) handler(&FGrid, run.C, aCol, aRow, size, true);
        StopIfGridGone();
        w = size.X;
        h = size.Y;
    }
}

// The drawing pass of a print or preview reuses the widths its counting pass kept, so neither the
// cells nor OnPrintSetColumnWidth-style handlers are run twice. Outside a kept scope, each call
// measures again.
void TGridPrinter::ComputeColumnWidths(TRun& run)
{
    if (FKept.Active && !FKept.Widths.empty()) {
        FMaxWidths = FKept.Widths;
        return;
    }
    MeasureColumnWidths(run);
    if (FKept.Active) FKept.Widths = FMaxWidths;
}

void TGridPrinter::MeasureColumnWidths(TRun& run)
{
    // Indexed by display column and sized to cover both the grid's columns and the range, plus one
    // slot. Columns not measured stay 0.
    FMaxWidths.assign(static_cast<size_t>(std::max(FGrid.ColCount(), FRect.Right + 1) + 1), 0);
    // Fixed columns repeated beside a range that starts after them are
    // measured too: they print with their own width.
    const int first = FPS.RepeatFixedCols && FGrid.FixedCols() > 0 ? std::min(FRect.Left, 0) : FRect.Left;
    // Columns left of the range count only when fixed (repeated). Columns of the range follow the
    // selection rule of IsPrintedColumn.
    auto measured = [&](int c) {
        return c < FRect.Left ? c < FGrid.FixedCols() : IsPrintedColumn(run.SelectedOnly, c);
    };
    // Old heights are dropped with every measure, so heights from another range or widths never
    // serve this layout.
    FSeenHeights.clear();
    // NoAutoSize: widths come from the grid's column widths times run.P. No cell is measured, so
    // no row heights are seen either.
    if (FPS.NoAutoSize) {
        for (int c = first; c <= FRect.Right; ++c)
            if (measured(c)) FMaxWidths[c] = RoundEven(FGrid.ColWidths(c) * run.P);
        return;
    }
    // Measuring every cell of the range also gives each row's content height.
    bool seeHeights = !FPS.UseFixedWidth;
    for (int c = FRect.Left; c <= FRect.Right && seeHeights; ++c) seeHeights = measured(c);
    if (seeHeights) FSeenHeights.assign(static_cast<size_t>(FGrid.RowCount()), -1);
    // Rows before the range are skipped unless they are repeated fixed rows. Past the range's end
    // the loop stops, except while fixed rows are still being repeated.
    for (int r = 0; r < FGrid.RowCount(); ++r) {
        const bool fixedRepeat = FPS.RepeatFixedRows && r < FGrid.FixedRows();
        if (r < FRect.Top && !fixedRepeat) continue;
        if (r > FRect.Bottom && !(FPS.RepeatFixedRows && r <= FGrid.FixedRows())) break;
        // m stays -1 until a cell not merged over rows is seen. last keeps the last cell's height
        // for a row where every cell is merged over rows.
        int m = -1, last = 0;
        for (int c = first; c <= FRect.Right; ++c) {
            if (!measured(c)) continue;
            const int ac = FGrid.DisplayToRealCol(c);
            int w = 0, h = 0;
            // With UseFixedWidth every cell is run.FixedWidth wide and h stays 0. seeHeights is
            // false then, so these zeros are never stored as heights.
            if (FPS.UseFixedWidth) w = run.FixedWidth;
            else MeasureCell(run, ac, r, w, h);
            // A cell merged across columns does not widen its column, since its width is spread
            // over several.
            if (w > FMaxWidths[c] && !FGrid.IsXMergedCell(ac, r)) FMaxWidths[c] = w;
            // Repeated fixed columns left of the range give widths only. Row heights come from the
            // range's columns, as in MeasureRowHeight.
            if (c < FRect.Left) continue;
            last = h;
            if (!FGrid.IsYMergedCell(ac, r)) m = std::max(m, h);
        }
        if (seeHeights) FSeenHeights[static_cast<size_t>(r)] = m < 0 ? last : m;
    }
}

// Looked up in order: the run's one-row cache, then the heights the counting pass kept, then a
// fresh measure. A fresh measure is stored when keeping is on, so the drawing pass gets the same
// height for each row (-1 marks one not measured yet).
int TGridPrinter::RowHeight(TRun& run, int aRow)
{
    if (aRow == run.CachedRow) return run.CachedHeight;
    const bool kept = FKept.Active && aRow >= 0 && aRow < static_cast<int>(FKept.Heights.size());
    if (kept && FKept.Heights[static_cast<size_t>(aRow)] >= 0) return FKept.Heights[static_cast<size_t>(aRow)];
    const int result = MeasureRowHeight(run, aRow);
    if (kept) FKept.Heights[static_cast<size_t>(aRow)] = result;
    return result;
}

int TGridPrinter::MeasureRowHeight(TRun& run, int aRow)
{
    int result = 0;
    // Rows past the grid have no height. NoAutoSizeRow uses the grid's row height times run.P,
    // less 4. UseFixedHeight uses run.FixedHeight. Only the measured branch adds a margin and asks
    // OnPrintSetRowHeight.
    if (aRow >= FGrid.RowCount()) {
        result = 0;
    } else if (FPS.NoAutoSizeRow) {
        result = RoundEven(FGrid.RowHeights(aRow) * run.P) - 4;
    } else if (FPS.UseFixedHeight) {
        result = run.FixedHeight;
    } else {
        // The largest cell not merged over rows (the last cell's when all are).
        int m = -1, last = 0;
        // Measured with the widths, at this scale.
        const bool seen = FE == 1 && aRow >= 0 && aRow < static_cast<int>(FSeenHeights.size()) &&
                          FSeenHeights[static_cast<size_t>(aRow)] >= 0;
        if (seen) m = FSeenHeights[static_cast<size_t>(aRow)];
        for (int c = FRect.Left; c <= FRect.Right && !seen; ++c) {
            const int ac = FGrid.DisplayToRealCol(c);
            int w = 0, h = 0;
            MeasureCell(run, ac, aRow, w, h);
            last = h;
            if (!FGrid.IsYMergedCell(ac, aRow)) m = std::max(m, h);
        }
        if (m < 0) m = last;
        // One eighth is added as margin: a largest cell of 40 gives 45.
        result = m + m / 8;
        if (const auto handler = OnPrintSetRowHeight) handler(&FGrid, aRow, result);
        StopIfGridGone();
    }
    // Cached for the next call with the same row, which PrintGridRow's repeated calls for a row
    // hit.
    run.CachedRow = aRow;
    run.CachedHeight = result;
    return result;
}

// --------------------------------------------------------------- drawing

int TGridPrinter::PrintGridRow(TRun& run, int y, int fromCol, int toCol, int aRow)
{
    // The height is taken even when nothing is drawn, so a counting pass and pages outside the
    // range still move y by the same amounts as the drawn pages.
    const int h = RowHeight(run, aRow);
    // A row never climbs the page: a negative spacing beyond its height
    // leaves it no height, so that the rows' sum stays within the page.
    const int rowH = BoundedExtent(std::max<int64_t>(0, int64_t{2} * run.U + h + run.RowSpacing));
    // Only drawing runs draw, and only when run.J + 1 is within FPageFrom..FPageTo. For earlier
    // pages the row is laid out but not drawn.
    if (!run.Drawing() || run.J + 1 < FPageFrom || run.J + 1 > FPageTo) return rowH;
    for (int c = fromCol; c <= toCol; ++c) {
        // Columns the selection rule leaves out are skipped: they get no cell and no borders.
        if (!IsPrintedColumn(run.SelectedOnly, c)) continue;
        TCellBox b;
        b.C = c;
        b.ACol = FGrid.DisplayToRealCol(c);
        b.Row = aRow;
        b.RowH = rowH;
        b.Y = y;
        // Blocks as shown: hidden columns take no width, and a block whose
        // base column is hidden is drawn from its first shown cell.
        const TShownBlock block = ShownBlock(FGrid, b.ACol, aRow);
        StopIfGridGone();
        const gui::TPoint ext = block.Ext();
        b.Base = block.Base;
        b.Ext = {std::max(0, ext.X), std::max(0, ext.Y)};
        // The block's width is the sum over its columns of FMaxWidths plus run.D each, stopping at
        // the end of the table.
        for (int k = 0; k <= b.Ext.X && c + k < static_cast<int>(FMaxWidths.size()); ++k)
            b.N += FMaxWidths[c + k] + run.D;
        // Height as rows of equal height: a block over 3 rows of 50 gets 150.
        b.Pc = BoundedExtent(int64_t{b.Ext.Y + 1} * rowH);
        // With NoAutoSizeRow, rows differ, so each spanned row adds its own grid height (less 4,
        // times run.P), an eighth of that, 2·run.U and the row spacing, matching how such a row's
        // own height is built.
        if (FPS.NoAutoSizeRow && b.Ext.Y > 0) {
            b.Pc = 0;
            for (int r = aRow; r <= aRow + b.Ext.Y && r < FGrid.RowCount(); ++r) {
                const int q = RoundEven((FGrid.RowHeights(r) - 4) * run.P);
                b.Pc = BoundedExtent(int64_t{b.Pc} + q + q / 8 + 2 * run.U + run.RowSpacing);
            }
        }
        // A block running past run.W is cut at FIndents[run.L + 1].
        b.Left = FIndents[c];
        b.Right = b.Left + b.N;
        if (b.Right > run.W) b.Right = FIndents[run.L + 1];  // cut at the strip's end
        b.Top = y;
        // y grows upward, so the cell's bottom lies Pc below its top.
        b.Bottom = y - b.Pc;
        const bool base = b.Base;
        // Only the block's base cell draws background, text and graphic. Its other cells add only
        // their border lines.
        if (base) DrawCellContent(run, b);
        // The handler is called only for base cells. It gets a rectangle one row high (rowH), not
        // the block's height, and an empty draw state. The run's font is restored afterwards.
        if (FGrid.OnCustomCellDraw && base) {
            // The handler draws in device units with the print font at the page's scale.
            gui::TFont saved;
            saved.Assign(run.C->Font());
            run.UseFont(FPS.Font(), 1.0);
            if (const auto handler = FGrid.OnCustomCellDraw) handler(&FGrid, run.C, b.ACol, aRow, gui::TGridDrawState{},
                                   run.R(b.Left, y, b.Right, y - rowH), true);
            StopIfGridGone();
            run.C->Font()->Assign(&saved);
        }
        // Borders are drawn for every printed cell of the block, so the grid can style each one.
        DrawCellBorders(run, b);
    }
    return rowH;
}

// Brush and font are saved and restored at the end. The background is filled only when the cell's
// brush has a colour and is not clear, with the pen cleared so no outline is drawn.
void TGridPrinter::DrawCellContent(TRun& run, const TCellBox& b)
{
    gui::TCanvas* cv = run.C;
    gui::TBrush savedBrush;
    savedBrush.Assign(cv->Brush());
    gui::TFont savedFont;
    savedFont.Assign(cv->Font());
    gui::TBrush brush;
    gridbase::TVAlignment va{};
    gui::TAlignment ha{};
    UseCellFont(run, b.ACol, b.Row, brush, va, ha);
    if (brush.Color() != gui::clNone && brush.Style() != gui::TBrushStyle::bsClear) {
        cv->Brush()->Assign(&brush);
        cv->Pen()->SetStyle(gui::TPenStyle::psClear);
        cv->FillRect(run.R(b.Left, b.Top, b.Right, b.Bottom));
    }
    int kind = 0;
    // The text is read after the cell font is set, so a handler freeing the grid ends the run
    // before anything of the text is drawn.
    std::string text = CellPrintText(b.ACol, b.Row, kind);

    // The graphic's place; the text keeps the rest of the cell.
    int tl = b.Left, tr = b.Right, tt = b.Top, tb = b.Bottom;
    // Graphics print only with PrintGraphics and only of a printed kind. Otherwise g is null and
    // the text keeps the whole cell.
    grid::TCellGraphic* g = FPS.PrintGraphics ? FGrid.GetCellGraphic(b.ACol, b.Row) : nullptr;
    StopIfGridGone();
    if (g && !IsPrintedGraphic(g->CellType())) g = nullptr;
    gui::TRect gr{};
    if (g) {
        const TCellType type = g->CellType();
        // Asked in screen pixels: a picture keeps its own size unless it
        // is stretched into the cell.
        const gui::TPoint gs =
            FGrid.GetPrintGraphicSize(b.ACol, b.Row, RoundEven(b.N / run.P), RoundEven(b.Pc / run.P), 1.0);
        StopIfGridGone();
        const int gw = RoundEven(gs.X * run.P), gh = RoundEven(gs.Y * run.P);
        // A radio group draws its captions itself over the whole cell, so its text is dropped.
        if (type == TCellType::ctRadio) text.clear();
        const bool check = IsCheckKind(type) || type == TCellType::ctRadioButton;
        // A check box or radio button without text follows the cell's alignment, right or centred.
        // For example, N = 200 and gw = 40 centre the box 80 in from the left.
        if (check && text.empty() && ha != gui::TAlignment::taLeftJustify) {
            // A box without text follows the cell's alignment.
            gr.Left = ha == gui::TAlignment::taRightJustify ? b.Right - gw : b.Left + (b.N - gw) / 2;
            gr.Right = gr.Left + gw;
        } else {
            // Otherwise the graphic's own alignment applies. Right and after-text take the right
            // end and shorten the text area. Centre and full overlap the text. Any other alignment
            // sits at the left, inset by RoundEven(run.P), and the text starts after it.
            switch (g->CellHAlign()) {
            case grid::TCellHAlign::haRight:
            case grid::TCellHAlign::haAfterText:
                gr.Right = b.Right;
                gr.Left = b.Right - gw;
                tr = gr.Left;
                break;
            case grid::TCellHAlign::haCenter:
                gr.Left = b.Left + (b.N - gw) / 2;
                gr.Right = gr.Left + gw;
                break;
            case grid::TCellHAlign::haFull:
                gr.Left = b.Left;
                gr.Right = b.Right;
                break;
            default:
                gr.Left = b.Left + RoundEven(run.P);
                gr.Right = gr.Left + gw;
                tl = gr.Right;
                break;
            }
        }
        // y is upward, so a graphic's top is its bottom plus gh. Under-text and above-text shrink
        // the text's bottom or top. Any unlisted alignment sits at the cell's top.
        switch (g->CellVAlign()) {
        case grid::TCellVAlign::vaBottom:
            gr.Bottom = b.Bottom;
            gr.Top = b.Bottom + gh;
            break;
        case grid::TCellVAlign::vaCenter:
            // Centred in the block's height: Pc = 100 and gh = 40 put the graphic's top 30 below
            // the cell's top.
            gr.Top = b.Top - (b.Pc - gh) / 2;
            gr.Bottom = gr.Top - gh;
            break;
        case grid::TCellVAlign::vaUnderText:
            gr.Bottom = b.Bottom;
            gr.Top = b.Bottom + gh;
            tb = gr.Top;
            break;
        case grid::TCellVAlign::vaAboveText:
            gr.Top = b.Top;
            gr.Bottom = b.Top - gh;
            tt = gr.Bottom;
            break;
        case grid::TCellVAlign::vaFull:
            gr.Top = b.Top;
            gr.Bottom = b.Bottom;
            break;
        default:
            gr.Top = b.Top;
            gr.Bottom = b.Top - gh;
            break;
        }
    }
    // A progress bar shows the value itself, over the whole cell.
    if (!(g && g->CellType() == TCellType::ctProgress)) DrawCellText(run, b, text, kind, tl, tr, tt, tb, va);
    // The graphic comes after the text, so it is drawn over it.
    if (g) DrawCellGraphic(run, b, g, gr);
    cv->Font()->Assign(&savedFont);
    cv->Brush()->Assign(&savedBrush);
}

void TGridPrinter::DrawCellText(TRun& run, const TCellBox& b, const std::string& text, int kind, int tl, int tr,
                                int tt, int tb, gridbase::TVAlignment va)
{
    // With no text nothing is drawn, not even markup or rich text. The clear brush keeps text from
    // painting over the background.
    if (text.empty()) return;
    gui::TCanvas* cv = run.C;
    cv->Brush()->SetStyle(gui::TBrushStyle::bsClear);
    // Only the low byte is used: 1 is right, 2 is centre, and any other value places text at the
    // left.
    const int align = FGrid.ResolveCellAlignment(b.ACol, b.Row) & 0xFF;
    StopIfGridGone();
    if (kind == gridbase::ctHtmlText) {
        const htmltext::TMarkupOptions o = PrintMarkupOptions(run);
        htmltext::TMarkupResult res;
        // Markup is drawn in the text area, lowered by run.U, and sizes itself through
        // PrintMarkupOptions.
        htmltext::DrawMarkupText(htmltext::TMarkupDialect::mdGrid, *cv, text, run.R(tl, tt - run.U, tr, tb), o, res);
        return;
    }
    if (kind == gridbase::ctRtfText) {
        // Rich text is rendered by the grid into the device rectangle. The brush is set clear
        // again after it.
        FGrid.RenderRichCell(b.ACol, b.Row, run.R(tl, tt, tr, tb), cv);
        StopIfGridGone();
        cv->Brush()->SetStyle(gui::TBrushStyle::bsClear);
        return;
    }
    int angle = 0;
    const bool rotated = FGrid.IsRotated(b.ACol, b.Row, angle);
    StopIfGridGone();
    const gui::TRect clip = run.R(b.Left, b.Top, b.Right, b.Bottom);
    // Wrapped text uses the same condition as its measure in MeasureCell, so it gets the measured
    // height. The left edge moves in by RoundEven(2·run.P). Then 4 more is taken at the left
    // unless right-aligned, and 4 at the right unless left-aligned; a centred text loses 4 on both
    // sides.
    if (FGrid.WordWrap() && FPS.NoAutoSize && !rotated) {
        // Wrapped in the column's width, inset by 4 on the aligned sides.
        const int l = tl + RoundEven(2 * run.P);
        gui::TRect r = run.R(l + (align != 1 ? 4 : 0), tt - run.U, tr - (align != 0 ? 4 : 0), tb);
        uint32_t flags = gui::DT_WORDBREAK | gui::DT_EXPANDTABS | gui::DT_NOPREFIX | gui::DT_EDITCONTROL;
        if (align == 2) flags |= gui::DT_CENTER;
        else if (align == 1) flags |= gui::DT_RIGHT;
        cv->DrawText(text, r, flags);
        return;
    }
    if (rotated) {
        // Rotated text: placed by the origin rule in device units (y down).
        const double a = angle * kPi / 180;
        // Measured in device units on the canvas's current font. The four projections are what
        // RotatedTextOrigin needs to place the turned text box.
        const int tw = cv->TextWidth(text), th = cv->TextHeight(text);
        const int cw = std::abs(RoundEven(std::cos(a) * tw)), sh = std::abs(RoundEven(std::sin(a) * th));
        const int sw = std::abs(RoundEven(std::sin(a) * tw)), ch = std::abs(RoundEven(std::cos(a) * th));
        gui::TRect o{clip.Left + 2, clip.Top + 2, clip.Right - 2, clip.Bottom - 2};
        // Vertical alignment as RotatedTextOrigin takes it: 0 top, 2 bottom, 1 for anything else.
        const int vAlign = va == gridbase::TVAlignment::vtaTop ? 0 : va == gridbase::TVAlignment::vtaBottom ? 2 : 1;
        RotatedTextOrigin(o, align, vAlign, angle, cw, sh, sw, ch);
        // Orientation in tenths of a degree; some printer drivers turn it the other way.
        const bool flip =
            PrinterDriverFix && run.Mode != TPrintRunMode::prmPreviewDraw && PrinterOrientationDegrees() != 270;
        cv->Font()->SetOrientation(angle * (flip ? -10 : 10));
        cv->TextRect(clip, o.Left, o.Top, text);
        // Orientation is reset so later text on the canvas is upright again.
        cv->Font()->SetOrientation(0);
        return;
    }
    const std::vector<std::string> lines =
        TextLines(text, FGrid.Multilinecells(), FGrid.URLShow() && !FGrid.URLFull());
    if (lines.size() == 1) {
        const std::string& line = lines[0];
        // With EnhTextSize and NoAutoSize the line is cut with an ellipsis instead, offset by the
        // grid's XYOffset times run.P.
        if (FGrid.EnhTextSize() && FPS.NoAutoSize) {
            // Cut with an ellipsis at the cell's end, at the grid's text offset.
            const gui::TPoint off = FGrid.XYOffset();
            gui::TRect r = run.R(tl + RoundEven(off.X * run.P), tt - RoundEven(off.Y * run.P), tr, tb);
            uint32_t flags = gui::DT_SINGLELINE | gui::DT_NOPREFIX | gui::DT_EDITCONTROL | gui::DT_END_ELLIPSIS;
            if (align == 1) flags |= gui::DT_RIGHT;
            else if (align == 2) flags |= gui::DT_CENTER;
            cv->DrawText(line, r, flags);
            return;
        }
        const int lw = run.TextW(line);
        const int x = align == 1 ? tr - 4 - lw : align == 2 ? tl + (tr - tl - lw) / 2 : tl + 4;
        cv->TextRect(clip, run.X(x), run.Y(tt - run.U), line);
        return;
    }
    // Several lines, placed in the row by the vertical alignment.
    int lh = run.TextH("gh") + run.RowSpacing;
    lh += lh / 8;
    const int step = lh - run.RowSpacing;
    const int n = static_cast<int>(lines.size());
    int d = 0;
    // Merged cells keep their lines at the top. Otherwise the offset comes from the row's height.
    // For example, RowH 200 with 2 lines of 45 gives d = 55 when centred, or 110 at the bottom.
    // Too many lines give a negative offset, which is clamped to 0.
    if (!FGrid.IsMergedCell(b.ACol, b.Row)) {
        if (va == gridbase::TVAlignment::vtaCenter) d = (b.RowH - step * n) / 2;
        else if (va == gridbase::TVAlignment::vtaBottom) d = b.RowH - step * n;
    }
    d = std::max(0, d);
    for (int i = 0; i < n; ++i) {
        const std::string& line = lines[static_cast<size_t>(i)];
        const int lw = run.TextW(line);
        const int x = align == 1 ? tr - 4 - lw : align == 2 ? tl + (tr - tl - lw) / 2 : tl + 4;
        cv->TextRect(clip, run.X(x), run.Y(tt - d - i * step), line);
    }
}

void TGridPrinter::DrawCellGraphic(TRun& run, const TCellBox& b, grid::TCellGraphic* g, const gui::TRect& r)
{
    gui::TCanvas* cv = run.C;
    // Works in device units. A graphic rectangle with no area there draws nothing.
    const gui::TRect d = run.R(r.Left, r.Top, r.Right, r.Bottom);
    if (d.Right <= d.Left || d.Bottom <= d.Top) return;
    const gui::TImageList* images = FGrid.GridImages();
    switch (g->CellType()) {
    case TCellType::ctBitmap:
        // A graphic object of an unexpected type fails the cast and is skipped.
        if (auto* bmp = dynamic_cast<gui::TBitmap*>(g->CellBitmap())) cv->StretchDraw(d, bmp);
        break;
    case TCellType::ctIcon:
        if (auto* icon = dynamic_cast<gui::TGraphic*>(g->CellIcon())) cv->StretchDraw(d, icon);
        break;
    case TCellType::ctImageList:
        if (images) StretchListImage(cv, *images, g->CellIndex(), d);
        break;
    case TCellType::ctDataImage:
        // A data image picks its list index from the cell's integer value; a plain image list uses
        // the graphic's own index.
        if (images) StretchListImage(cv, *images, FGrid.GetCellInteger(b.ACol, b.Row), d);
        break;
    case TCellType::ctImages:
        if (images) {
            if (const auto* list = dynamic_cast<const gridbase::TIntList*>(g->CellBitmap())) {
                // Each image round(size * P) large, side by side or stacked.
                const int iw = RoundEven(images->Width() * run.P), ih = RoundEven(images->Height() * run.P);
                int x = r.Left, y = r.Top;
                for (int i = 0; i < list->Count(); ++i) {
                    StretchListImage(cv, *images, list->Items(i), run.R(x, y, x + iw, y - ih));
                    if (g->CellBoolean()) x += iw;
                    else y -= ih;
                }
            }
        }
        break;
    case TCellType::ctCheckBox:
    case TCellType::ctDataCheckBox:
    case TCellType::ctVirtCheckBox:
    case TCellType::ctRowCheckBox: {
        // A box drawn at the target's resolution: the frame, and the tick when checked.
        bool checked = false;
        // The box is a square as tall as the device rectangle, at its left. The frame is grey for
        // the flat look, black otherwise, and its pen width scales with P*S.
        FGrid.GetCheckBoxState(b.ACol, FGrid.DisplayToRealRow(b.Row), checked);  // takes a real row
        StopIfGridGone();
        const int s = d.Bottom - d.Top;
        const gui::TRect box{d.Left, d.Top, d.Left + s, d.Top + s};
        const bool flat = FGrid.ControlLook()->ControlStyle() == grid::TControlStyle::csFlat;
        cv->Pen()->SetStyle(gui::TPenStyle::psSolid);
        cv->Pen()->SetColor(flat ? static_cast<gui::TColor>(0x808080) : gui::clBlack);
        cv->Pen()->SetWidth(std::max(1, RoundEven(run.P * run.S)));
        cv->Brush()->SetStyle(gui::TBrushStyle::bsClear);
        cv->Rectangle(box.Left, box.Top, box.Right, box.Bottom);
        if (checked) {
            cv->Pen()->SetColor(gui::clBlack);
            cv->Pen()->SetWidth(std::max(1, RoundEven(2 * run.P * run.S)));
            // The tick runs through fifths and quarters of the box. A box of 50 gets the points
            // (10, 25), (20, 37) and (40, 12) from its corner.
            cv->Polyline({{box.Left + s / 5, box.Top + s / 2},
                          {box.Left + 2 * s / 5, box.Top + 3 * s / 4},
                          {box.Left + 4 * s / 5, box.Top + s / 4}});
        }
        break;
    }
    case TCellType::ctRadioButton: {
        gui::TRect box = d;
        uint32_t state = gui::DFCS_BUTTONRADIO;
        // CellBoolean marks the button as checked.
        if (g->CellBoolean()) state |= gui::DFCS_CHECKED;
        cv->DrawFrameControl(box, gui::DFC_BUTTON, state);
        break;
    }
    case TCellType::ctRadio: {
        const auto* captions = dynamic_cast<const rtl::TStringList*>(g->CellBitmap());
        // Captions come from the graphic's string list. Without one, the group has no captions
        // (count 0).
        const int count = captions ? captions->Count() : 0;
        // Scaled drawing exists for the classic and flat looks.
        const grid::TControlStyle style = FGrid.ControlLook()->ControlStyle() == grid::TControlStyle::csFlat
                                              ? grid::TControlStyle::csFlat
                                              : grid::TControlStyle::csClassic;
        // The group is drawn over the whole cell, not the graphic rectangle, at a scale of P*S.
        FGrid.DrawRadioGroup(cv, run.R(b.Left, b.Top, b.Right, b.Bottom), false, run.P * run.S, style, b.Row, b.ACol,
                             false, captions, false, g->CellBoolean(), g->CellIndex(), count);
        break;
    }
    case TCellType::ctPicture:
        // A picture holding no graphic draws nothing.
        if (const auto* pic = dynamic_cast<const gui::TPicture*>(g->CellBitmap()); pic && pic->Graphic())
            cv->StretchDraw(d, pic->Graphic());
        break;
    case TCellType::ctInterface:
        // The object draws at its own size on a scratch bitmap filled with the cell's brush
        // colour. That bitmap is then stretched into the device rectangle.
        if (auto* obj = dynamic_cast<grid::ICellDrawable*>(g->CellBitmap()); obj && obj->Width() > 0 && obj->Height() > 0) {
            gui::TBitmap scratch;
            scratch.SetSize(obj->Width(), obj->Height());
            scratch.Canvas()->Brush()->SetColor(cv->Brush()->Color());
            scratch.Canvas()->FillRect({0, 0, obj->Width(), obj->Height()});
            obj->Draw(scratch.Canvas(), {0, 0, obj->Width(), obj->Height()}, b.ACol, b.Row, false);
            cv->StretchDraw(d, &scratch);
        }
        break;
    case TCellType::ctFilePicture:
        if (const auto* fp = dynamic_cast<const gridbase::TFilePicture*>(g->CellBitmap())) fp->DrawPicture(cv, d);
        break;
    case TCellType::ctProgress: {
        grid::TControlLook* cl = FGrid.ControlLook();
        const gui::TColor fill = g->CellBitmapColor(), empty = g->CellIconColor();
        // With CellBoolean the text colours are stored in CellAngle and CellIndex. Otherwise each
        // text colour is the inverse of its bar colour, so 0x0000FF gives 0xFFFF00.
        const gui::TColor fillText = g->CellBoolean() ? static_cast<gui::TColor>(g->CellAngle()) : fill ^ 0xFFFFFF;
        const gui::TColor emptyText = g->CellBoolean() ? static_cast<gui::TColor>(g->CellIndex()) : empty ^ 0xFFFFFF;
        // The bar is inset by 2·run.P on every side and shows the cell's integer value. The pen is
        // set back to black after it.
        const int inset = RoundEven(2 * run.P);
        gridbase::DrawProgressBar(cv, run.R(b.Left + inset, b.Top - inset, b.Right - inset, b.Bottom + inset), fill,
                                  fillText, empty, emptyText, FGrid.GetCellInteger(b.ACol, b.Row), 0, 0,
                                  g->CellErrFrom(), g->CellErrLen(), g->CellText(), cl->ProgressBorderColor(), false);
        cv->Pen()->SetColor(gui::clBlack);
        break;
    }
    case TCellType::ctProgressPie: {
        // Drawn on a bitmap of the cell's colour: the sector fill reads pixels back.
        const int w = d.Right - d.Left, h = d.Bottom - d.Top;
        gui::TBitmap pie;
        // The bitmap is one pixel larger each way than the pie it holds, and is drawn unscaled at
        // the rectangle's top-left.
        pie.SetSize(w + 1, h + 1);
        pie.Canvas()->Brush()->SetColor(cv->Brush()->Color());
        pie.Canvas()->FillRect({0, 0, w + 1, h + 1});
        gridbase::DrawProgressPie(pie.Canvas(), {0, 0, w, h}, g->CellBitmapColor(), g->CellAngle(), false);
        cv->Draw(d.Left, d.Top, &pie);
        break;
    }
    default:
        break;
    }
}

void TGridPrinter::DrawCellBorders(TRun& run, const TCellBox& b)
{
    using grid::TCellBorder;
    grid::TCellBorders set;
    // The borders mode picks the sides. Single and double take all four, the horizontal modes top
    // and bottom, and the vertical modes left and right. Any other mode starts with none.
    switch (FPS.Borders) {
    case TPrintBorders::pbSingle:
    case TPrintBorders::pbDouble:
        set = {TCellBorder::cbTop, TCellBorder::cbLeft, TCellBorder::cbRight, TCellBorder::cbBottom};
        break;
    case TPrintBorders::pbHorizontal:
    case TPrintBorders::pbAroundHorizontal:
        set = {TCellBorder::cbTop, TCellBorder::cbBottom};
        break;
    case TPrintBorders::pbVertical:
    case TPrintBorders::pbAroundVertical:
        set = {TCellBorder::cbLeft, TCellBorder::cbRight};
        break;
    default:
        break;
    }
    // A block spanning columns loses its side lines, and one spanning rows loses its top and
    // bottom. A base cell in single or double mode gets its top and left back.
    if (b.Ext.X > 0) set -= grid::TCellBorders{TCellBorder::cbLeft, TCellBorder::cbRight};
    if (b.Ext.Y > 0) set -= grid::TCellBorders{TCellBorder::cbTop, TCellBorder::cbBottom};
    const bool base = b.Base;
    if (base && (FPS.Borders == TPrintBorders::pbSingle || FPS.Borders == TPrintBorders::pbDouble))
        set += grid::TCellBorders{TCellBorder::cbTop, TCellBorder::cbLeft};
    // The cell lines take the run's pen style (BorderStyle), as the page frame does.
    gui::TPen pen;
    pen.SetStyle(FPS.BorderStyle);
    pen.SetWidth(1);
    pen.SetColor(FPS.BorderColor);
    // The grid may change the pen and the sides for each cell. Inside a merged area, a cell with
    // no extent of its own then loses its top or left line, so no lines are drawn across the
    // block.
    FGrid.GetCellPrintBorder(b.ACol, b.Row, &pen, set);
    StopIfGridGone();
    if (FGrid.IsYMergedCell(b.ACol, b.Row) && b.Ext.Y == 0) set -= grid::TCellBorders{TCellBorder::cbTop};
    if (FGrid.IsXMergedCell(b.ACol, b.Row) && b.Ext.X == 0) set -= grid::TCellBorders{TCellBorder::cbLeft};
    if (set.Empty()) return;
    gui::TCanvas* cv = run.C;
    gui::TPen saved;
    saved.Assign(cv->Pen());
    cv->Pen()->Assign(&pen);
    // A preview draws the width in its own pixels; paper scales it.
    const bool preview = run.Mode == TPrintRunMode::prmPreviewDraw;
    const int width = std::max(1, pen.Width());
    cv->Pen()->SetWidth(preview ? width : std::max(1, RoundEven(width * run.P * run.S)));
    const int lw = preview ? run.Logical(width) : RoundEven(width * run.P);
    int bottom = b.Bottom;
    // A block that reaches below run.H + run.FooterSize is cut at this row's bottom (b.Y -
    // b.RowH), and its bottom line is left out.
    if (bottom < run.H + run.FooterSize) {
        bottom = b.Y - b.RowH;
        set -= grid::TCellBorders{TCellBorder::cbBottom};
    }
    // Only a block ending at the grid's last column keeps its right line on the edge. Every other
    // cell draws it lw to the left.
    const bool lastColumn = b.C + b.Ext.X >= FGrid.ColCount() - 1;
    const int right = lastColumn ? b.Right : b.Right - lw;
    if (set.Contains(TCellBorder::cbLeft)) run.Line(b.Left, b.Top, b.Left, bottom);
    if (set.Contains(TCellBorder::cbRight)) run.Line(right, b.Top, right, bottom);
    if (set.Contains(TCellBorder::cbTop)) run.Line(b.Left, b.Top, b.Right, b.Top);
    if (set.Contains(TCellBorder::cbBottom)) run.Line(b.Left, bottom, b.Right, bottom);
    // The canvas's pen is restored, so the next cell and the page frame start from it.
    cv->Pen()->Assign(&saved);
}

} // namespace gridio
