// GridPrint: the layout run, the page parts and the print and preview runs.
#include "gridio/GridPrint.h"

#include <algorithm>
#include <climits>
#include <exception>
#include <cmath>
#include <cstdlib>

#include "gridio/GridPrintRun.h"
#include "grid/ExGridRunScopes.h"
#include "htmltext/GrdHTMLE.h"
#include "platform/gui/Forms.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Destruction.h"

namespace gridio {

namespace {

bool IsTop(TPrintPosition p)
{
    return p == TPrintPosition::ppTopLeft || p == TPrintPosition::ppTopRight || p == TPrintPosition::ppTopCenter;
}
bool IsBottom(TPrintPosition p)
{
    return p == TPrintPosition::ppBottomLeft || p == TPrintPosition::ppBottomRight ||
           p == TPrintPosition::ppBottomCenter;
}

// A column width scaled by the fit factor, bounded to +-2^30 (0.1 mm): a
// factor of any size (a handler's too) gives an int that sums stay within.
int ScaledWidth(int w, double e)
{
    const double v = w * e;
    return std::isnan(v) ? w : BoundedExtent(RoundEven(std::clamp(v, -1073741824.0, 1073741824.0)));
}

// The position below a row of height h laid at y, bounded to -2^30 (0.1 mm),
// far below any page, so that rows of any height never wrap it.
int RowBelow(int y, int h) { return static_cast<int>(std::max<int64_t>(int64_t{y} - h, -(int64_t{1} << 30))); }

} // namespace

// Lets the message loop run; false when the grid went meanwhile.
bool TGridPrinter::PumpMessagesKeepsGrid()
{
    const rtl::TFreeWatch alive(&FGrid);
    if (gui::Application) gui::Application->ProcessMessages();
    if (alive.Gone()) return false;
    return true;
}

namespace {

// The part of a range that lies in the grid (Right < Left or Bottom < Top
// when none does): a run never reaches a cell the grid does not have.
gui::TGridRect InGrid(grid::TExStringGrid& g, gui::TGridRect r)
{
    r.Left = std::max(r.Left, 0);
    r.Top = std::max(r.Top, 0);
    r.Right = std::min(r.Right, g.ColCount() - 1);
    r.Bottom = std::min(r.Bottom, g.RowCount() - 1);
    return r;
}

bool IsEmptyRange(const gui::TGridRect& r) { return r.Right < r.Left || r.Bottom < r.Top; }

TPrintSettings& SettingsOf(grid::TExStringGrid& g)
{
    TPrintSettings* ps = PrintSettingsOf(g);
    if (!ps) throw grid::ZEziDoroZezuz("The grid has no print settings of its own");
    return *ps;
}

} // namespace

TGridPrinter::TGridPrinter(grid::TExStringGrid& grid) : FGrid(grid), FPS(SettingsOf(grid)) {}

bool TGridPrinter::IsPrintedRow(bool selectedOnly, int r) const
{
    if (!selectedOnly) return true;
    if (r < FGrid.FixedRows() && FPS.FixedCellsAlways) return true;
    const grid::TMouseActions* ma = FGrid.MouseActions();
    if (ma->DisjunctRowSelect()) return FGrid.GetRowSelect(ma->RowSelectPersistent() ? FGrid.DisplayToRealRow(r) : r);
    const gui::TGridRect s = FGrid.Selection();
    return r >= s.Top && r <= s.Bottom;
}

bool TGridPrinter::IsPrintedColumn(bool selectedOnly, int c) const
{
    if (!selectedOnly) return true;
    if (c < FGrid.FixedCols() && FPS.FixedCellsAlways) return true;
    if (FGrid.MouseActions()->DisjunctColSelect()) return FGrid.GetColSelect(c);
    const gui::TGridRect s = FGrid.Selection();
    return c >= s.Left && c <= s.Right;
}

int MaxRowLineCount(grid::TExStringGrid& grid, int aRow)
{
    if (grid.ColCount() <= 0 || !grid.Multilinecells()) return 1;
    int lines = 1;
    for (int c = 0; c < grid.ColCount(); ++c)
        lines = std::max(lines, gridbase::CountTextLines(grid.GetShownCellText(grid.DisplayToRealCol(c), aRow), true));
    return lines;
}

// ------------------------------------------------------------- page parts

std::string TGridPrinter::PageNumberText(TRun& run) const
{
    if (run.SeveralStrips) return std::to_string(run.InStrip + 1) + "-" + std::to_string(run.Strips);
    // Without a counted total (FastPrint) the number stands alone.
    const bool counted = run.PageTotal > 1 && run.PageTotal != INT_MAX;
    if (!FPS.PageNumSep.empty() && counted)
        return std::to_string(run.J + 1 + FPS.PageNumberOffset) + FPS.PageNumSep +
               std::to_string(run.PageTotal + FPS.MaxPagesOffset);
    return std::to_string(run.J + 1 + FPS.PageNumberOffset);
}

void TGridPrinter::HeaderFooter(TRun& run)
{
    if (run.PageTotal >= 0 && FPS.PageNr != TPrintPosition::ppNone) FPageTexts.push_back(PageNumberText(run));
    if (!run.Drawing() || run.J + 1 < FPageFrom || run.J + 1 > FPageTo) return;
    std::string texts[7];
    auto add = [&](TPrintPosition p, const std::string& item) {
        if (p == TPrintPosition::ppNone) return;
        std::string& t = texts[static_cast<int>(p)];
        if (p == TPrintPosition::ppTopLeft || p == TPrintPosition::ppBottomLeft) t = item + " " + t;
        else t = t + " " + item;
    };
    const double now = rtl::Now();
    add(FPS.Time, rtl::FormatDateTime("hh:nn", now));
    add(FPS.Date, rtl::FormatDateTime(FPS.DateFormat, now));
    add(FPS.PageNr, FPS.PagePrefix + " " + PageNumberText(run) + " " + FPS.PageSuffix);
    // A title in markup is drawn by the markup renderer, apart from the texts.
    std::string markup;
    const rtl::TStringList* lines = FPS.TitleLines();
    if (!FPS.TitleText.empty()) {
        add(FPS.Title, FPS.TitleText);
    } else if (lines->Count() > 0 && FPS.Title != TPrintPosition::ppNone) {
        const std::string all = gridbase::ConcatLines(*lines);
        if (gridbase::ClassifyCellText(all, FGrid.EnableHTML()) == gridbase::ctHtmlText) markup = all;
        else add(FPS.Title, lines->Strings(0));
    }
    // Each text is printed as it was built, with the single spaces put
    // beside every item.
    gui::TCanvas* cv = run.C;
    cv->Brush()->SetStyle(gui::TBrushStyle::bsClear);
    auto place = [&](int idx, int y, TPrintPosition left, TPrintPosition right) {
        const std::string& t = texts[idx];
        if (t.empty()) return;
        const int tw = run.TextW(t);
        int x = run.LeftSize;
        if (idx == static_cast<int>(right)) x = run.W - tw - run.RightSize - 20;
        else if (idx != static_cast<int>(left)) x = (run.W - tw) / 2;
        run.Text(x, y, t);
    };
    // Title lines 2.. go one text height lower each, at the title's x rule;
    // a TitleText stands alone (the lines are the title only without one).
    auto furtherLines = [&](int y) {
        if (!FPS.TitleText.empty() || !markup.empty()) return;
        const int lh = run.TextH("gh");
        for (int k = 1; k < lines->Count(); ++k) {
            const std::string t = lines->Strings(k);
            const bool left = FPS.Title == TPrintPosition::ppTopLeft || FPS.Title == TPrintPosition::ppBottomLeft;
            const bool right = FPS.Title == TPrintPosition::ppTopRight || FPS.Title == TPrintPosition::ppBottomRight;
            const int x = left ? run.LeftSize : right ? run.W - run.TextW(t) - run.RightSize - 20 : (run.W - run.TextW(t)) / 2;
            run.Text(x, y - k * lh, t);
        }
    };
    run.UseFont(FPS.HeaderFont(), FE);
    for (int i = 1; i <= 3; ++i) place(i, -run.HeaderSize, TPrintPosition::ppTopLeft, TPrintPosition::ppTopRight);
    if (IsTop(FPS.Title)) {
        furtherLines(-run.HeaderSize);
        if (!markup.empty()) DrawMarkupTitle(run, markup, true);
    }
    run.UseFont(FPS.FooterFont(), FE);
    const int fy = run.H + run.FooterSize + run.U + run.Tf;
    for (int i = 4; i <= 6; ++i) place(i, fy, TPrintPosition::ppBottomLeft, TPrintPosition::ppBottomRight);
    if (IsBottom(FPS.Title)) {
        furtherLines(fy);
        if (!markup.empty()) DrawMarkupTitle(run, markup, false);
    }
}

// The markup title: under the header's top margin, measured first, or in
// the footer's band; both with the header font's size.
htmltext::TMarkupOptions TGridPrinter::PrintMarkupOptions(const TRun& run) const
{
    htmltext::TMarkupOptions o;
    o.Printing = true;
    o.LinkColor = FGrid.URLColor();
    o.Images = FGrid.GridImages();
    o.PictureCache = FGrid.ImageCache();
    o.ResolutionFactor = run.P * run.S;
    return o;
}

void TGridPrinter::DrawMarkupTitle(TRun& run, const std::string& markup, bool header)
{
    run.UseFont(FPS.HeaderFont(), FE);
    htmltext::TMarkupOptions o = PrintMarkupOptions(run);
    htmltext::TMarkupResult res;
    gui::TRect r;
    if (header) {
        htmltext::TMarkupOptions m = o;
        m.HeightCheck = true;
        htmltext::DrawMarkupText(htmltext::TMarkupDialect::mdGrid, *run.C, markup,
                                 run.R(run.LeftSize, -run.HeaderSize, run.W, run.H), m, res);
        r = run.R(run.LeftSize, -run.HeaderSize, run.W, -run.HeaderSize - run.Logical(res.YSize));
    } else {
        r = run.R(run.LeftSize, run.H + run.FooterSize, run.W, run.H);
    }
    htmltext::DrawMarkupText(htmltext::TMarkupDialect::mdGrid, *run.C, markup, r, o, res);
}

void TGridPrinter::PageFrame(TRun& run, int fromCol, int toCol, int y)
{
    if (!run.Drawing() || run.J + 1 < FPageFrom || run.J + 1 > FPageTo) return;
    gui::TCanvas* cv = run.C;
    cv->Pen()->SetColor(gui::clBlack);
    cv->Pen()->SetStyle(FPS.BorderStyle);
    cv->Pen()->SetWidth(std::max(1, RoundEven((FPS.Borders == TPrintBorders::pbDouble ? 10 : 2) * run.S)));
    const int xl = run.RepeatCols ? FIndents[0] : FIndents[fromCol];
    const int xr = FIndents[toCol + 1];
    const int yt = -run.Hh - run.TitleSpacing, yb = y + run.U / 2;
    const TPrintBorders b = FPS.Borders;
    if (b == TPrintBorders::pbAround || b == TPrintBorders::pbAroundVertical || b == TPrintBorders::pbAroundHorizontal) {
        run.Line(xl, yt, xr, yt);
        run.Line(xr, yt, xr, yb);
        run.Line(xr, yb, xl, yb);
        run.Line(xl, yb, xl, yt);
    }
    if (b == TPrintBorders::pbDouble || b == TPrintBorders::pbHorizontal || b == TPrintBorders::pbAroundHorizontal)
        run.Line(xl, yb, xr, yb);
    if ((b == TPrintBorders::pbDouble || b == TPrintBorders::pbVertical || b == TPrintBorders::pbAroundVertical) &&
        run.RepeatCols)
        for (int c = 0; c < FGrid.FixedCols(); ++c) run.Line(FIndents[c], yt, FIndents[c], yb);
}

void TGridPrinter::StartNextPage(TRun& run)
{
    const int next = run.J + 2;
    if (next < FPageFrom || next > FPageTo) return;
    if (run.Mode == TPrintRunMode::prmPrint && FPrinter && run.J + 1 >= FPageFrom) FPrinter->NewPage();
    if (run.Drawing()) {
        if (const auto handler = OnPrintPage) handler(&FGrid, run.C, next, run.W, run.H);
    }
    StopIfGridGone();
}

// ------------------------------------------------------------- layout run

int TGridPrinter::BuildPrintPages(gui::TCanvas* canvas, TPrintRunMode mode, bool selectedOnly, int pageTotal)
{
    FStoppedByFree = false;
    if (FAlive.Gone()) {
        FStoppedByFree = true;
        return 0;
    }
    try {
        return LayOutPages(canvas, mode, selectedOnly, pageTotal);
    } catch (const TGridGone&) {
        FStoppedByFree = true;
        return 0;
    }
}

int TGridPrinter::LayOutPages(gui::TCanvas* canvas, TPrintRunMode mode, bool selectedOnly, int pageTotal)
{
    FRect = InGrid(FGrid, FRect);
    if (IsEmptyRange(FRect)) return 0;
    TRun run;
    run.C = canvas;
    run.Mode = mode;
    run.SelectedOnly = selectedOnly;
    run.PageTotal = pageTotal;
    int dpi = canvas->GetDeviceCaps(gui::LOGPIXELSX);
    if (dpi <= 0) dpi = 96;
    run.S = dpi / 254.0;
    FE = 1.0;
    FPageTexts.clear();
    gui::TFont savedFont;
    savedFont.Assign(canvas->Font());
    gui::TPen savedPen;
    savedPen.Assign(canvas->Pen());
    gui::TBrush savedBrush;
    savedBrush.Assign(canvas->Brush());
    auto restoreCanvas = rtl::OnScopeExit([&] {
        canvas->Font()->Assign(&savedFont);
        canvas->Pen()->Assign(&savedPen);
        canvas->Brush()->Assign(&savedBrush);
    });

    // Page size: the preview rectangle, or the printer's printable page.
    gui::TRect page = PageRect;
    if (mode == TPrintRunMode::prmPrint && FPrinter) page = gui::TRect{0, 0, FPrinter->PageWidth(), FPrinter->PageHeight()};
    // An empty page holds nothing; the layout counts a page's 0.1 mm in int.
    const int64_t pageW = int64_t{page.Right} - page.Left, pageH = int64_t{page.Bottom} - page.Top;
    if (pageW <= 0 || pageH <= 0) return 0;
    constexpr int64_t kMaxPagePixels = int64_t{1} << 24;
    if (pageW > kMaxPagePixels || pageH > kMaxPagePixels)
        throw grid::ZEziDoroZezuz("Cannot lay out a page of " + std::to_string(pageW) + " x " + std::to_string(pageH) +
                                  " pixels: more than " + std::to_string(kMaxPagePixels) + " either way");
    run.Ox = page.Left;
    run.Oy = page.Top;
    run.W = run.Logical(page.Right - page.Left);
    run.H = -run.Logical(page.Bottom - page.Top);
    FPrintPageRect = gui::TRect{0, 0, run.W, run.H};

    run.UseFont(FPS.HeaderFont(), 1);
    // Text heights bounded as the sizes are: a font of any size lays out.
    run.Th = std::min(run.TextH("gh"), kMaxPrintSize);
    run.UseFont(FPS.FooterFont(), 1);
    run.Tf = std::min(run.TextH("gh"), kMaxPrintSize);
    run.UseFont(FPS.Font(), 1);
    run.U = std::min(run.TextH("gh"), kMaxPrintSize) / 8;
    run.TakeSizes(FPS);
    run.D = FPS.UseFixedWidth ? 0 : run.ColumnSpacing + 20;

    ComputeColumnWidths(run);
    auto total = [&](bool printedOnly) {
        int64_t t = 0;  // a sum over every column of the range
        for (int c = FRect.Left; c <= FRect.Right; ++c)
            if (!printedOnly || IsPrintedColumn(selectedOnly, c)) t += FMaxWidths[c] + run.D;
        return t;
    };
    int64_t t = total(true);
    if (FPS.FitToPage != TFitToPage::fpNever) {
        const int64_t s = (int64_t{FRect.Right} - FRect.Left + 1) * run.D;
        if (t != s) FE = static_cast<double>(int64_t{run.W} - run.RightSize - run.LeftSize - s) / static_cast<double>(t - s);
        if (FPS.FitToPage == TFitToPage::fpShrink && FE > 1) FE = 1;
        if (FPS.FitToPage == TFitToPage::fpGrow && FE < 1) FE = 1;
        if (FPS.FitToPage == TFitToPage::fpCustom && FE != 1 && OnFitToPage) {
            bool allow = true;
            if (const auto handler = OnFitToPage) handler(&FGrid, FE, allow);
            StopIfGridGone();
            if (!allow) FE = 1;
        }
        if (FE != 1) {
            // Repeated fixed columns outside the range scale with it.
            for (int c = 0; c < std::min(FRect.Left, FGrid.FixedCols()); ++c)
                if (FPS.RepeatFixedCols) FMaxWidths[c] = ScaledWidth(FMaxWidths[c], FE);
            for (int c = FRect.Left; c <= FRect.Right; ++c) FMaxWidths[c] = ScaledWidth(FMaxWidths[c], FE);
            t = total(false);
        }
    }
    if (OnPrintSetColumnWidth) {
        for (int c = FRect.Left; c <= FRect.Right; ++c) {
            if (const auto handler = OnPrintSetColumnWidth) handler(&FGrid, c, FMaxWidths[c]);
            StopIfGridGone();
        }
        t = total(true);
    }
    // Kept row heights hold for the fit factor and the widths they were measured with.
    if (FKept.Active && (FKept.E != FE || FKept.FinalWidths != FMaxWidths || FKept.Heights.empty())) {
        FKept.E = FE;
        FKept.FinalWidths = FMaxWidths;
        FKept.Heights.assign(static_cast<size_t>(FGrid.RowCount()), -1);
    }
    const bool selRows = FGrid.FixedRows() < FRect.Top || FRect.Bottom < FGrid.RowCount() - FGrid.FixedFooters() - 1;
    const grid::TGridExportState exportState =
        selRows ? grid::TGridExportState::esExportSelRow : grid::TGridExportState::esExportNewRow;
    FIndents.assign(FMaxWidths.size() + 2, 0);

    auto headerSizes = [&] {
        run.TakeSizes(FPS);  // a handler may have changed them for this page
        const bool top = IsTop(FPS.Time) || IsTop(FPS.Date) || IsTop(FPS.PageNr) || IsTop(FPS.Title);
        const bool bottom = IsBottom(FPS.Time) || IsBottom(FPS.Date) || IsBottom(FPS.PageNr) || IsBottom(FPS.Title);
        const int extra = FPS.TitleLines()->Count() > 0 ? FPS.TitleLines()->Count() - 1 : 0;
        const int64_t titleH = IsTop(FPS.Title) ? int64_t{extra} * run.Th : 0;
        const int64_t titleF = IsBottom(FPS.Title) ? int64_t{extra} * run.Tf : 0;
        run.Hh = top ? BoundedExtent(int64_t{run.U} + run.Th + run.HeaderSize + titleH) : run.HeaderSize;
        run.Hf = bottom ? BoundedExtent(2 * (int64_t{run.U} + run.Tf) + run.FooterSize + titleF)
                        : run.U + run.Tf + run.FooterSize;
    };

    run.K = FRect.Left;
    while (run.K <= FRect.Right && !run.Cancel) {
        ++run.Strips;
        run.InStrip = 0;
        const int fixedCols = FGrid.FixedCols();
        run.RepeatCols = fixedCols > 0 && FPS.RepeatFixedCols && (run.K != FRect.Left || FRect.Left > fixedCols);
        int f = 0;
        if (run.RepeatCols)
            for (int c = 0; c < fixedCols; ++c) f = BoundedExtent(int64_t{f} + FMaxWidths[c] + run.D);
        int n = f, l = run.K;
        while (n <= run.W - run.RightSize && l <= FRect.Right) {
            n += FMaxWidths[l] + run.D;
            if (n <= run.W - run.RightSize) ++l;
        }
        if (n > run.W - run.RightSize) {
            n -= FMaxWidths[l] + run.D;
            --l;
        }
        l = std::min(l, FRect.Right);
        // A strip always takes its first column, even one wider than the page
        // (it is cut at the page edge), so that the layout moves on.
        if (l < run.K) {
            l = run.K;
            n = f + FMaxWidths[run.K] + run.D;
        }
        run.L = l;
        if (l < FRect.Right) run.SeveralStrips = true;
        FPrintPageWidth = n;
        FPrintColStart = run.K;
        FPrintColEnd = l;

        const int base = FPS.Centered ? 0 : run.LeftSize;
        FIndents[run.K] = base;
        FIndents[0] = base;
        for (int c = run.K; c <= l; ++c)
            FIndents[c + 1] = FIndents[c] + (IsPrintedColumn(selectedOnly, c) ? FMaxWidths[c] + run.D : 0);
        if (run.RepeatCols)
            for (int c = 1; c < fixedCols; ++c) FIndents[c] = BoundedExtent(int64_t{FIndents[c - 1]} + FMaxWidths[c - 1] + run.D);
        if (FPS.Centered && n < run.W) {
            const int off = (run.W - n) / 2;
            for (int c = run.K; c <= l + 1; ++c) FIndents[c] += off;
            if (run.RepeatCols)
                for (int c = 0; c <= fixedCols; ++c) FIndents[c] += off;
        }
        for (int c = run.K; c <= l + 1; ++c) FIndents[c] += f;
        headerSizes();
        if (run.J == 0 && run.Drawing() && 1 >= FPageFrom && 1 <= FPageTo && OnPrintPage)
            if (const auto handler = OnPrintPage) handler(&FGrid, canvas, 1, run.W, run.H);
        StopIfGridGone();

        int w = FRect.Top, y = 0, rowsOnPage = 0, lastBreak = -1;
        while (w <= FRect.Bottom && !run.Cancel) {
            FGrid.ExportNotification(exportState, w);
            StopIfGridGone();
            if (rowsOnPage == 0) {
                y = -run.Hh;
                HeaderFooter(run);
                y -= run.TitleSpacing;
                if (w > 0 && FPS.RepeatFixedRows && FGrid.FixedRows() > 0 && (run.J > 0 || FRect.Top >= FGrid.FixedRows())) {
                    for (int r = 0; r < FGrid.FixedRows(); ++r) {
                        if (run.RepeatCols) PrintGridRow(run, y, 0, fixedCols - 1, r);
                        y = RowBelow(y, PrintGridRow(run, y, run.K, l, r));
                    }
                }
            }
            if (IsPrintedRow(selectedOnly, w)) {
                if (run.RepeatCols) PrintGridRow(run, y, 0, fixedCols - 1, w);
                y = RowBelow(y, PrintGridRow(run, y, run.K, l, w));
            }
            ++w;
            ++rowsOnPage;
            bool newPage = false;
            if (const auto handler = OnPrintNewPage) handler(&FGrid, w, newPage);
            StopIfGridGone();
            const int hn = RowHeight(run, w);  // the next row's content height
            const bool full = int64_t{y} - hn < int64_t{run.H} + run.Hf;
            if (run.Drawing() && (full || w > FRect.Bottom || newPage)) {
                if (const auto handler = OnPrintPageDone) handler(&FGrid, canvas, w, y, run.J + 1, run.W, run.H);
                StopIfGridGone();
                // A long print stays responsive, so that a Cancel button can be
                // pressed; drawing on a canvas (PrintDraw, perhaps while painting)
                // does not.  The window holding the grid may close meanwhile:
                // the print then ends with this page, touching nothing of the grid.
                if (mode == TPrintRunMode::prmPrint && FPrinter && !PumpMessagesKeepsGrid()) return run.J + 1;
                if (const auto handler = OnPrintCancel) handler(&FGrid, run.J + 1, run.Cancel);
                StopIfGridGone();
            }
            // A cancelled run ends with this page: no further page is begun.
            if (!run.Cancel && ((full && w <= FRect.Bottom) || newPage)) {
                PageFrame(run, run.K, l, y);
                rowsOnPage = 0;
                lastBreak = w;
                StartNextPage(run);
                // FastPrint ends the strip's rows past the pages drawn; a print,
                // whose range runs to the last page, keeps every row.
                if (FastPrint && run.J > FPageFrom && run.J >= FPageTo) w = FRect.Bottom + 1;
                ++run.J;
                ++run.InStrip;
                headerSizes();
            }
        }
        if (lastBreak != w) PageFrame(run, run.K, l, y);
        run.K = l + 1;
        if (run.K <= FRect.Right && !run.Cancel) {
            StartNextPage(run);
            ++run.J;
        }
    }
    return run.J + 1;
}

// ---------------------------------------------------------- print and preview

void TGridPrinter::Print(gui::TPrinter& printer)
{
    PrintRange(printer, gui::TGridRect{0, 0, FGrid.ColCount() - 1, FGrid.RowCount() - 1}, false);
}

void TGridPrinter::PrintSelection(gui::TPrinter& printer) { PrintRange(printer, FGrid.Selection(), false); }

void TGridPrinter::PrintSelectedRows(gui::TPrinter& printer)
{
    PrintRange(printer, gui::TGridRect{0, 0, FGrid.ColCount() - 1, FGrid.RowCount() - 1}, true);
}

void TGridPrinter::PrintRange(gui::TPrinter& printer, const gui::TGridRect& r, bool selectedOnly)
{
    // A print started from inside a run of this printer (a handler, a timer
    // or a click let through after a page) would take over the range and
    // measures the run is printing with.
    const rtl::TSingleRun<bool> single(FRunning, true);
    if (!single.Entered())
        throw grid::ZEziDoroZezuz("This grid printer is already printing or previewing: a print cannot start inside it");
    // The grid is told the export is done however the run ends (see
    // grid::TExportRun), after the printer is let go.  A handler may free
    // the grid at any step: the print then stops there, quietly.
    grid::TExportRun run(FGrid);
    if (FAlive.Gone()) return;
    auto release = rtl::OnScopeExit([this] { FPrinter = nullptr; });
    TKeepMeasures keep(FKept);
    FRect = InGrid(FGrid, r);
    if (IsEmptyRange(FRect)) {
        FPageNum = 0;  // nothing to print: no document
        return;
    }
    if (!FPS.UseDefaultOrientation) printer.SetOrientation(FPS.Orientation);
    printer.SetTitle(FPS.JobName);
    FPrinter = &printer;
    PageRect = gui::TRect{0, 0, printer.PageWidth(), printer.PageHeight()};
    int pages = INT_MAX;
    if (!FastPrint) pages = BuildPrintPages(printer.Canvas(), TPrintRunMode::prmCountPrint, selectedOnly, -1);
    if (FAlive.Gone()) return;
    FPageFrom = 1;
    FPageTo = pages;
    FPageNum = pages;
    if (const auto handler = OnPrintStart) {
        handler(&FGrid, pages, FPageFrom, FPageTo);
        if (FAlive.Gone()) return;
        if (FPageFrom == 0 || FPageTo == 0 || FPageTo < FPageFrom) return;
    }
    FPageNum = FPageTo;
    PrintDocument(printer, selectedOnly, pages);
}

// The printing pass as one printer job.  A job that a handler raised in, or
// whose grid a handler freed inside a page, is aborted: no half page goes
// out, and a file printed before stays as it was; the raise reaches the
// caller.  (A grid gone between pages, seen by the message pump, ends the
// job with the pages done.)
void TGridPrinter::PrintDocument(gui::TPrinter& printer, bool selectedOnly, int pages)
{
    printer.BeginDoc();
    auto abort = rtl::OnScopeExit([&printer] {
        if (printer.Printing()) printer.Abort();
    });
    BuildPrintPages(printer.Canvas(), TPrintRunMode::prmPrint, selectedOnly, pages);
    if (FStoppedByFree) return;
    abort.Dismiss();
    printer.EndDoc();
}

void TGridPrinter::PrintPreview(gui::TCanvas* canvas, const gui::TRect& displayRect)
{
    PreviewRange(canvas, displayRect, false, gui::TGridRect{0, 0, FGrid.ColCount() - 1, FGrid.RowCount() - 1});
}

void TGridPrinter::PrintPreviewSelectedRows(gui::TCanvas* canvas, const gui::TRect& displayRect)
{
    PreviewRange(canvas, displayRect, true, gui::TGridRect{0, 0, FGrid.ColCount() - 1, FGrid.RowCount() - 1});
}

void TGridPrinter::PreviewRange(gui::TCanvas* canvas, const gui::TRect& displayRect, bool selectedOnly,
                                const gui::TGridRect& r)
{
    // Painted while a run of this printer goes on (a preview pane repainted
    // in a print's message pump), the preview draws nothing: the run keeps
    // its range and measures.
    const rtl::TSingleRun<bool> single(FRunning, true);
    if (!single.Entered()) return;
    // A handler may free the grid at any step: the preview then stops there.
    grid::TExportRun run(FGrid);
    if (FAlive.Gone()) return;
    auto previewEnds = rtl::OnScopeExit([this] { FIsPreview = false; });
    TKeepMeasures keep(FKept);
    FIsPreview = true;
    FRect = InGrid(FGrid, r);
    if (IsEmptyRange(FRect)) {
        FPageNum = 0;
        return;
    }
    PageRect = displayRect;
    const int keepFrom = FPageFrom, keepTo = FPageTo;
    int pages = 1;
    if (!FastPrint) {
        pages = BuildPrintPages(canvas, TPrintRunMode::prmCountPreview, selectedOnly, -1);
        if (FAlive.Gone()) return;
        FPageNum = pages;
    }
    int from = 1, to = pages;
    if (const auto handler = OnPrintStart) handler(&FGrid, pages, from, to);
    if (FAlive.Gone()) return;
    if (from > 0 && to > 0 && to >= from) {
        FPageFrom = keepFrom;
        FPageTo = keepTo;
        BuildPrintPages(canvas, TPrintRunMode::prmPreviewDraw, selectedOnly, FastPrint ? INT_MAX : pages);
    }
}

void TGridPrinter::PrintDrawRect(gui::TCanvas* canvas, const gui::TRect& drawRect, const gui::TGridRect& gridRect)
{
    const rtl::TSingleRun<bool> single(FRunning, true);
    if (!single.Entered()) return;
    FRect = InGrid(FGrid, gridRect);
    if (IsEmptyRange(FRect)) return;
    PageRect = drawRect;
    FPageFrom = FPageTo = FPageNum = 1;
    BuildPrintPages(canvas, TPrintRunMode::prmPrint, false, 1);
}

int TGridPrinter::PrinterOrientationDegrees() const { return gui::Printer()->OrientationDegrees(); }

// ------------------------------------------------------------ rotated text

void TGridPrinter::RotatedTextOrigin(gui::TRect& r, int hAlign, int vAlign, int angle, int cw, int sh, int sw, int ch)
{
    const int L = r.Left, T = r.Top, R = r.Right, B = r.Bottom;
    const int q = angle <= 90 ? 1 : angle <= 180 ? 2 : angle <= 270 ? 3 : 4;
    int x = L, y = T;
    switch (q) {
    case 1:
        x = hAlign == 0 ? L : hAlign == 1 ? R - cw - sh : L + (R - L - sh - cw) / 2;
        y = vAlign == 0 ? T + sw : vAlign == 2 ? B - ch : T + sw - (ch + sw + T - B) / 2;
        break;
    case 2:
        x = hAlign == 0 ? L + cw : hAlign == 1 ? R - sh : R - (sh + R - L - cw) / 2;
        y = vAlign == 0 ? T + sw + ch : vAlign == 2 ? B : T + ch + sw - (sw + T + ch - B) / 2;
        break;
    case 3:
        x = hAlign == 0 ? L + sh + cw : hAlign == 1 ? R : R - (R - L - sh - cw) / 2;
        y = vAlign == 0 ? T + ch : vAlign == 2 ? B - sw : T + ch - (sw + T + ch - B) / 2;
        break;
    default:
        x = hAlign == 0 ? L + sh : hAlign == 1 ? R - cw : L + (sh + R - L - cw) / 2;
        y = vAlign == 0 ? T : vAlign == 2 ? B - ch - sw : T - (sw + T + ch - B) / 2;
        break;
    }
    r.Left = x;
    r.Top = y;
}

} // namespace gridio
