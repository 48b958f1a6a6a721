// GridPrint: printing and previewing a string grid after its print
// settings (gridio::TPrintSettings).  A layout run works in 0.1 mm with y
// growing upward (rows go into negative y): column strips that fit the page
// width, row pages that fit its height, optional fit-to-page scaling,
// repeated fixed rows and columns, header and footer with date, time, page
// number and title, page frames and cell borders.  Pages come strip by
// strip.  Drawing maps the units onto the target canvas at its own
// resolution (a printer's canvas, or any canvas for a preview).
//
// One run at a time: a print started inside a run of the same printer (from
// a handler, or a timer or click let through after a page) raises
// ZEziDoroZezuz; a preview or PrintDraw there draws nothing.
//
// The rule a caller must know: a preview draws the page PreviewPage only;
// every run lays out the pages before it too.  A print or preview measures
// the cells once: its drawing pass takes the widths and heights its
// counting pass found, so the pages drawn are the pages counted (a change
// made to the grid from OnPrintStart shows in the next run).
//
//   gridio::TGridPrinter pr(*grid);
//   pr.OnPrintStart = [](rtl::TObject*, int pages, int& from, int& to) {};
//   pr.Print(*gui::Printer());
//   pr.SetPreviewPage(2);
//   pr.PrintPreview(bitmap.Canvas(), gui::TRect{0, 0, 794, 1123});
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "grid/ExGrid.h"
#include "gridio/GridPrintSettings.h"
#include "htmltext/GrdHTMLE.h"
#include "platform/gui/Printers.h"
#include "platform/rtl/Destruction.h"

namespace gridio {

enum class TPrintRunMode { prmPreviewDraw, prmPrint, prmCountPrint, prmCountPreview };

// The most text lines of a row's shown cells (1 without columns or
// without MultilineCells; at least 1), for sizing the row.
int MaxRowLineCount(grid::TExStringGrid& grid, int aRow);

class TGridPrinter {
public:
    explicit TGridPrinter(grid::TExStringGrid& grid);

    // --- print and preview operations ------------------------------------------
    void Print(gui::TPrinter& printer);
    void PrintRect(gui::TPrinter& printer, const gui::TGridRect& r) { PrintRange(printer, r, false); }
    void PrintSelection(gui::TPrinter& printer);
    // Only the selected rows and columns (both operations restrict both).
    void PrintSelectedRows(gui::TPrinter& printer);
    void PrintSelectedCols(gui::TPrinter& printer) { PrintSelectedRows(printer); }
    void PrintPreview(gui::TCanvas* canvas, const gui::TRect& displayRect);
    void PrintPreviewRect(gui::TCanvas* canvas, const gui::TRect& displayRect, const gui::TGridRect& r)
    {
        PreviewRange(canvas, displayRect, false, r);
    }
    void PrintPreviewSelection(gui::TCanvas* canvas, const gui::TRect& displayRect)
    {
        PreviewRange(canvas, displayRect, false, FGrid.Selection());
    }
    void PrintPreviewSelectedRows(gui::TCanvas* canvas, const gui::TRect& displayRect);
    void PrintPreviewSelectedCols(gui::TCanvas* canvas, const gui::TRect& displayRect)
    {
        PrintPreviewSelectedRows(canvas, displayRect);
    }
    void PrintRange(gui::TPrinter& printer, const gui::TGridRect& r, bool selectedOnly);
    void PreviewRange(gui::TCanvas* canvas, const gui::TRect& displayRect, bool selectedOnly, const gui::TGridRect& r);
    // One layout run on canvas (page size from PageRect for the preview and
    // counting modes, the canvas's clip box for prmPrint); the pages laid out
    // (0 when a handler freed the grid during the run).
    int BuildPrintPages(gui::TCanvas* canvas, TPrintRunMode mode, bool selectedOnly, int pageTotal);
    bool PumpMessagesKeepsGrid();

    // Draws page 1 of the grid (or of gridRect) on canvas, the page being
    // drawRect; no export notifications.
    void PrintDraw(gui::TCanvas* canvas, const gui::TRect& drawRect)
    {
        PrintDrawRect(canvas, drawRect, gui::TGridRect{0, 0, FGrid.ColCount() - 1, FGrid.RowCount() - 1});
    }
    void PrintDrawRect(gui::TCanvas* canvas, const gui::TRect& drawRect, const gui::TGridRect& gridRect);
    // The printer driver's landscape rotation (DC_ORIENTATION): 90, 270 or 0.
    int PrinterOrientationDegrees() const;
    // Rotated text on a printer turns the other way when the driver's
    // landscape rotation is not 270.
    bool PrinterDriverFix = false;

    int PreviewPage() const { return FPageFrom; }
    void SetPreviewPage(int page) { FPageFrom = FPageTo = page; }
    int PrintNrOfPages() const { return FPageNum; }
    bool FastPrint = false;
    // True while a preview run lays out or draws its pages.
    bool IsPrintPreview() const { return FIsPreview; }
    // The last column strip of the last run: its content width, first and
    // last column, and the page (0, 0, width, negative height), in 0.1 mm.
    int PrintPageWidth() const { return FPrintPageWidth; }
    gui::TRect PrintPageRect() const { return FPrintPageRect; }
    int PrintColStart() const { return FPrintColStart; }
    int PrintColEnd() const { return FPrintColEnd; }

    // The device rectangle a preview draws the page in (or the page size in
    // device pixels of a counting pass).
    gui::TRect PageRect;

    // --- events ---------------------------------------------------------------------
    std::function<void(rtl::TObject*, int nrOfPages, int& fromPage, int& toPage)> OnPrintStart;
    std::function<void(rtl::TObject*, gui::TCanvas*, int pageNr, int pageXSize, int pageYSize)> OnPrintPage;
    std::function<void(rtl::TObject*, int aRow, bool& newPage)> OnPrintNewPage;
    std::function<void(rtl::TObject*, gui::TCanvas*, int lastRow, int lastRowOffset, int lastPage, int pageXSize,
                       int pageYSize)>
        OnPrintPageDone;
    std::function<void(rtl::TObject*, int pageNr, bool& cancel)> OnPrintCancel;
    std::function<void(rtl::TObject*, int aCol, int& width)> OnPrintSetColumnWidth;
    std::function<void(rtl::TObject*, int aRow, int& height)> OnPrintSetRowHeight;
    std::function<void(rtl::TObject*, double& scaleFactor, bool& allow)> OnFitToPage;

    // --- the last run, for callers that follow it -----------------------------------
    const std::vector<int>& MaxWidths() const { return FMaxWidths; }
    // The page number texts drawn (or that would be drawn), in page order.
    const std::vector<std::string>& PageNumberTexts() const { return FPageTexts; }
    double FitFactor() const { return FE; }

    // The text-origin rule for rotated text (see the implementation).
    static void RotatedTextOrigin(gui::TRect& r, int hAlign, int vAlign, int angle, int cw, int sh, int sw, int ch);

private:
    struct TRun;
    struct TCellBox;
    // The text a cell prints (empty where its graphic stands for it) and
    // its kind (gridbase::ClassifyCellText).
    std::string CellPrintText(int aCol, int aRow, int& kind);
    void UseCellFont(TRun& run, int aCol, int aRow, gui::TBrush& brush, gridbase::TVAlignment& va,
                     gui::TAlignment& ha);
    void MeasureCell(TRun& run, int aCol, int aRow, int& w, int& h);
    void ComputeColumnWidths(TRun& run);
    void MeasureColumnWidths(TRun& run);
    // The printed content height of a row (kept measures first).
    int RowHeight(TRun& run, int aRow);
    int MeasureRowHeight(TRun& run, int aRow);
    int PrintGridRow(TRun& run, int y, int fromCol, int toCol, int aRow);
    void DrawCellContent(TRun& run, const TCellBox& box);
    void DrawCellText(TRun& run, const TCellBox& box, const std::string& text, int kind, int tl, int tr, int tt,
                      int tb, gridbase::TVAlignment va);
    void DrawCellGraphic(TRun& run, const TCellBox& box, grid::TCellGraphic* g, const gui::TRect& r);
    void DrawCellBorders(TRun& run, const TCellBox& box);
    void HeaderFooter(TRun& run);
    // Markup options of a printed text: links, images and the print scale.
    htmltext::TMarkupOptions PrintMarkupOptions(const TRun& run) const;
    void DrawMarkupTitle(TRun& run, const std::string& markup, bool header);
    void PageFrame(TRun& run, int fromCol, int toCol, int y);
    void StartNextPage(TRun& run);
    std::string PageNumberText(TRun& run) const;
    bool IsPrintedRow(bool selectedOnly, int r) const;
    bool IsPrintedColumn(bool selectedOnly, int c) const;
    // Raised inside a layout run where a handler freed the grid: the run
    // ends there, touching nothing of the grid (nor its print settings).
    struct TGridGone {};
    void StopIfGridGone() const
    {
        if (FAlive.Gone()) throw TGridGone{};
    }
    int LayOutPages(gui::TCanvas* canvas, TPrintRunMode mode, bool selectedOnly, int pageTotal);
    void PrintDocument(gui::TPrinter& printer, bool selectedOnly, int pages);

    grid::TExStringGrid& FGrid;
    rtl::TFreeWatch FAlive{&FGrid};
    // The last layout run ended because a handler freed the grid.
    bool FStoppedByFree = false;
    TPrintSettings& FPS;
    gui::TGridRect FRect{};
    int FPageFrom = 1, FPageTo = 1, FPageNum = 0;
    double FE = 1.0;
    bool FIsPreview = false;
    int FPrintPageWidth = 0, FPrintColStart = 0, FPrintColEnd = 0;
    gui::TRect FPrintPageRect{};
    std::vector<int> FMaxWidths, FIndents;
    std::vector<std::string> FPageTexts;
    gui::TPrinter* FPrinter = nullptr;
    // A print, preview or draw of this printer is running.
    bool FRunning = false;

    // Each row's content height (at fit factor 1) as measuring the column
    // widths found it, so that a cell is measured once; -1: not measured.
    std::vector<int> FSeenHeights;
    // The measures of the counting pass, kept for the drawing pass of the
    // same print or preview: each cell is measured once a call, and the
    // pages drawn are the pages counted.  Heights hold for one fit factor
    // and set of column widths; -1 marks a row not measured yet.
    struct TKeptMeasures {
        bool Active = false;
        std::vector<int> Widths;
        std::vector<int> FinalWidths;
        double E = 0;
        std::vector<int> Heights;
    } FKept;
    // Keeps the measures from here to the end of the scope.
    struct TKeepMeasures {
        explicit TKeepMeasures(TKeptMeasures& k) : K(k)
        {
            K = TKeptMeasures{};
            K.Active = true;
        }
        ~TKeepMeasures() { K = TKeptMeasures{}; }
        TKeptMeasures& K;
    };
};

} // namespace gridio
