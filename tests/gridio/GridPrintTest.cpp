// Grid printing and preview: page numbers, strips, fit to page, page
// breaks, the page range, a printed PDF and a preview bitmap.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <map>

#include "TestPaths.h"
#include "gridio/GridIOHooks.h"
#include "gridio/GridPrint.h"
#include "platform/gui/Controls.h"
#include "platform/gui/Forms.h"
#include "platform/gui/Metafile.h"
#include "platform/gui/PngImage.h"

using namespace gridio;

namespace {

int RoundPx(int points) { return static_cast<int>(std::lround(points * 96.0 / 72)); }

struct PrintFixture : testing::Test {
    gui::TForm Form{nullptr};
    grid::TExStringGrid* G;
    std::filesystem::path Dir = tectest::ScratchDir("gridprint");
    gui::TBitmap Page;
    const gui::TRect A4{0, 0, 794, 1123};  // A4 at 96 dpi
    PrintFixture()
    {
        InstallGridIOHooks();
        G = new grid::TExStringGrid(&Form);
        G->SetParent(&Form);
        Fill(4, 20);
        Page.SetSize(794, 1123);
        Page.Canvas()->Brush()->SetColor(gui::clWhite);
        Page.Canvas()->FillRect(A4);
    }
    void Fill(int cols, int rows)
    {
        G->SetColCount(cols);
        G->SetRowCount(rows);
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < cols; ++c) G->SetCells(c, r, r == 0 ? "Head " + std::to_string(c) : "r" + std::to_string(r) + "c" + std::to_string(c));
    }
    gridio::TPrintSettings& PS() { return *PrintSettingsOf(*G); }
    // Most of the area (x1..x2-1, y1..y2-1) filled with a colour: a shaded cell background.
    bool Shaded(int x1, int y1, int x2, int y2)
    {
        int n = 0, all = 0;
        for (int y = y1; y < y2; ++y)
            for (int x = x1; x < x2; ++x, ++all)
                if ((Page.Canvas()->Pixels(x, y) & 0xFFFFFF) != 0xFFFFFF) ++n;
        return n * 10 > all * 8;
    }
    // The page number texts of a preview run (all pages are laid out).
    std::vector<std::string> Numbers(TGridPrinter& pr)
    {
        pr.SetPreviewPage(1);
        pr.PrintPreview(Page.Canvas(), A4);
        return pr.PageNumberTexts();
    }
};

} // namespace

TEST_F(PrintFixture, PageNumbers)
{
    PS().PageNr = TPrintPosition::ppBottomCenter;
    struct Case {
        const char* name;
        int cols, rows;
        std::function<void(gridio::TPrintSettings&, TGridPrinter&)> setup;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {"one page", 4, 20, [](gridio::TPrintSettings&, TGridPrinter&) {}, {"1"}},
        {"three pages", 4, 130, [](gridio::TPrintSettings&, TGridPrinter&) {}, {"1/3", "2/3", "3/3"}},
        {"offsets", 4, 130,
         [](gridio::TPrintSettings& s, TGridPrinter&) {
             s.PageNumberOffset = 10;
             s.MaxPagesOffset = 5;
         },
         {"11/8", "12/8", "13/8"}},
        {"no separator", 4, 130, [](gridio::TPrintSettings& s, TGridPrinter&) { s.PageNumSep = ""; }, {"1", "2", "3"}},
        {"two strips", 2, 70,
         [](gridio::TPrintSettings& s, TGridPrinter&) {
             s.UseFixedWidth = true;
             s.FixedWidth = 1300;  // two columns do not fit side by side
         },
         {"1-1", "2-1", "1-2", "2-2"}},
        {"fast print", 4, 130, [](gridio::TPrintSettings&, TGridPrinter& p) { p.FastPrint = true; }, {"1", "2", "3"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fill(c.cols, c.rows);
        PS().PageNumberOffset = PS().MaxPagesOffset = 0;
        PS().PageNumSep = "/";
        PS().UseFixedWidth = false;
        TGridPrinter pr(*G);
        c.setup(PS(), pr);
        EXPECT_EQ(Numbers(pr), c.expected);
    }
}

TEST_F(PrintFixture, FitToPage)
{
    struct Case {
        TFitToPage mode;
        int cols;
        bool allow;
        int direction;  // -1 shrunk, 0 unchanged, 1 grown
        bool asked;
    };
    const Case cases[] = {
        {TFitToPage::fpShrink, 3, true, 0, false},  {TFitToPage::fpGrow, 3, true, 1, false},
        {TFitToPage::fpShrink, 30, true, -1, false}, {TFitToPage::fpGrow, 30, true, 0, false},
        {TFitToPage::fpAlways, 3, true, 1, false},   {TFitToPage::fpCustom, 3, false, 0, true},
        {TFitToPage::fpCustom, 3, true, 1, true},    {TFitToPage::fpNever, 30, true, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.mode) * 100 + c.cols);
        Fill(c.cols, 5);
        PS().FitToPage = c.mode;
        TGridPrinter pr(*G);
        bool asked = false;
        pr.OnFitToPage = [&](rtl::TObject*, double&, bool& allow) {
            asked = true;
            allow = c.allow;
        };
        Numbers(pr);
        const double e = pr.FitFactor();
        EXPECT_EQ(c.direction, e > 1.0001 ? 1 : e < 0.9999 ? -1 : 0) << e;
        EXPECT_EQ(asked, c.asked);
    }
}

TEST_F(PrintFixture, BreaksRangesAndWideColumns)
{
    // A forced break after row 5 starts a second page.
    TGridPrinter pr(*G);
    PS().PageNr = TPrintPosition::ppTopRight;
    pr.OnPrintNewPage = [](rtl::TObject*, int aRow, bool& newPage) { newPage = aRow == 5; };
    EXPECT_EQ(Numbers(pr), (std::vector<std::string>{"1/2", "2/2"}));
    // A break after the last row adds an empty page: no header, no frame.
    pr.OnPrintNewPage = [&](rtl::TObject*, int aRow, bool& newPage) { newPage = aRow == G->RowCount(); };
    PS().Borders = TPrintBorders::pbAround;
    std::vector<int> begun;
    pr.OnPrintPage = [&](rtl::TObject*, gui::TCanvas*, int page, int, int) { begun.push_back(page); };
    pr.SetPreviewPage(2);
    Page.Canvas()->Brush()->SetColor(gui::clWhite);
    Page.Canvas()->FillRect(A4);
    pr.PrintPreview(Page.Canvas(), A4);
    EXPECT_EQ(pr.PrintNrOfPages(), 2);
    EXPECT_EQ(begun, std::vector<int>{2});
    EXPECT_FALSE(Shaded(0, 0, 794, 1123));
    int dark = 0;
    for (int y = 0; y < 1123; y += 2)
        for (int x = 0; x < 794; x += 2) dark += (Page.Canvas()->Pixels(x, y) & 0xFFFFFF) != 0xFFFFFF;
    EXPECT_EQ(dark, 0);
    PS().Borders = TPrintBorders::pbSingle;
    pr.OnPrintPage = nullptr;

    // OnPrintStart (0, 0) draws nothing; PreviewPage 2 draws only page 2.
    Fill(4, 130);
    TGridPrinter pv(*G);
    std::vector<int> drawn;
    pv.OnPrintPage = [&](rtl::TObject*, gui::TCanvas*, int page, int, int) { drawn.push_back(page); };
    pv.OnPrintStart = [](rtl::TObject*, int pages, int& from, int& to) {
        EXPECT_EQ(pages, 3);
        from = to = 0;
    };
    pv.SetPreviewPage(2);
    pv.PrintPreview(Page.Canvas(), A4);
    EXPECT_TRUE(drawn.empty());
    pv.OnPrintStart = nullptr;
    pv.PrintPreview(Page.Canvas(), A4);
    EXPECT_EQ(drawn, (std::vector<int>{2}));

    // A column wider than the page still ends the run: one strip per column.
    Fill(3, 4);
    PS().UseFixedWidth = true;
    PS().FixedWidth = 5000;
    TGridPrinter wide(*G);
    EXPECT_EQ(Numbers(wide), (std::vector<std::string>{"1-1", "1-2", "1-3"}));
}

TEST_F(PrintFixture, SelectedRowsOnly)
{
    G->MouseActions()->SetDisjunctRowSelect(true);
    G->SetRowSelect(3, true);
    G->SetRowSelect(7, true);
    std::vector<int> heights;
    TGridPrinter pr(*G);
    pr.SetPreviewPage(1);
    pr.OnPrintPageDone = [&](rtl::TObject*, gui::TCanvas*, int, int offset, int, int, int) { heights.push_back(offset); };
    pr.PrintPreviewSelectedRows(Page.Canvas(), A4);
    ASSERT_EQ(heights.size(), 1u);
    const int twoRows = heights[0];
    PS().FixedCellsAlways = true;
    heights.clear();
    pr.PrintPreviewSelectedRows(Page.Canvas(), A4);
    EXPECT_LT(heights[0], twoRows);  // the fixed row prints too: the page goes further down
}

TEST_F(PrintFixture, RotatedTextOrigin)
{
    // L 10, T 100, R 110, B 20 (y upward); CW 30, SH 4, SW -6, CH -8 as the print path passes them.
    struct Case {
        int angle, h, v, x, y;
    };
    const Case cases[] = {
        {0, 0, 0, 10, 94},   {0, 1, 0, 76, 94},   {0, 2, 2, 43, 28},   {90, 0, 1, 10, 61},
        {180, 0, 0, 40, 86}, {180, 1, 2, 106, 20}, {270, 2, 0, 77, 92}, {300, 1, 2, 80, 34},
    };
    for (const Case& c : cases) {
        gui::TRect r{10, 100, 110, 20};
        TGridPrinter::RotatedTextOrigin(r, c.h, c.v, c.angle, 30, 4, -6, -8);
        EXPECT_EQ((gui::TPoint{r.Left, r.Top}), (gui::TPoint{c.x, c.y})) << c.angle << " " << c.h << c.v;
    }
}

TEST_F(PrintFixture, PrintedPdfAndPreviewPixels)
{
    Fill(5, 130);
    G->AddRotated(2, 3, 90, "Up");
    G->AddCheckBox(4, 2, true, false);
    auto* bmp = new gui::TBitmap;  // the grid's cell keeps it
    bmp->SetSize(24, 16);
    bmp->Canvas()->Brush()->SetColor(0x0000C0);  // dark red
    bmp->Canvas()->FillRect(gui::TRect{0, 0, 24, 16});
    G->AddBitmap(1, 4, bmp, false, grid::TCellHAlign::haLeft, grid::TCellVAlign::vaCenter);
    G->SetCells(2, 6, "<b>bold</b> and <i>italic</i>");
    G->SetCells(3, 5, "60");
    G->AddProgress(3, 5, 0x00A000, gui::clWhite);
    G->SetCells(1, 8, "Merged over two columns and rows");
    G->MergeCells(1, 8, 2, 2);
    G->SetFixedCols(1);
    PS().RepeatFixedRows = true;
    PS().Date = TPrintPosition::ppTopLeft;
    PS().Time = TPrintPosition::ppBottomLeft;

    PS().PrintGraphics = true;
    PS().Title = TPrintPosition::ppTopCenter;
    PS().TitleText = "Eclipse sites";
    PS().PageNr = TPrintPosition::ppBottomCenter;
    PS().Borders = TPrintBorders::pbAround;
    PS().HeaderSize = 100;
    PS().FooterSize = 100;
    gui::TPrinter printer;
    const std::string pdf = (Dir / "grid.pdf").string();
    printer.SetOutputFileName(pdf);
    TGridPrinter pr(*G);
    pr.Print(printer);
    ASSERT_TRUE(std::filesystem::exists(pdf));
    const std::string txt = (Dir / "grid.txt").string();
    ASSERT_EQ(std::system(("pdftotext -layout " + pdf + " " + txt).c_str()), 0);
    const std::string text = tectest::ReadText(txt);
    for (const char* want : {"Eclipse sites", "1/3", "2/3", "3/3", "r1c0", "r129c4", "Head 3", "bold and italic"})
        EXPECT_NE(text.find(want), std::string::npos) << want;
    if (const char* keep = std::getenv("GRIDIO_KEEP_PRINT")) {
        std::filesystem::copy_file(pdf, std::string(keep) + ".pdf", std::filesystem::copy_options::overwrite_existing);
        std::system(("pdftoppm -r 60 -png -f 1 -l 1 " + pdf + " " + keep).c_str());
    }

    // The preview of page 1: the frame's top line and the title above it.
    pr.SetPreviewPage(1);
    pr.PrintPreview(Page.Canvas(), A4);
    if (const char* keep = std::getenv("GRIDIO_KEEP_PRINT")) {
        gui::TPngImage png;
        png.Assign(&Page);
        png.SaveToFile(std::string(keep) + "-preview.png");
    }
    int darkTitle = 0, frameTop = -1;
    for (int y = 0; y < 120; ++y)
        for (int x = 250; x < 550; ++x)
            if ((Page.Canvas()->Pixels(x, y) & 0xFFFFFF) < 0x808080) {
                if (y < 50) ++darkTitle;
                else if (frameTop < 0) frameTop = y;
            }
    EXPECT_GT(darkTitle, 20);  // header text 10 mm from the top (38 px)
    EXPECT_GT(frameTop, 40);
}

TEST_F(PrintFixture, RepeatedFixedRowsAndColumns)
{
    Fill(4, 130);
    PS().HeaderSize = 100;  // the first row starts 10 mm (38 px) down
    auto firstRowShaded = [&](int page, const gui::TGridRect& range, int x) {
        Page.Canvas()->Brush()->SetColor(gui::clWhite);
        Page.Canvas()->FillRect(A4);
        TGridPrinter pr(*G);
        pr.SetPreviewPage(page);
        pr.PrintPreviewRect(Page.Canvas(), A4, range);
        return Shaded(x - 40, 44, x + 40, 45);
    };
    const gui::TGridRect all{0, 0, 3, 129}, later{0, 5, 3, 129};
    struct Case {
        bool repeat;
        int page;
        gui::TGridRect range;
        bool shaded;
    };
    const Case cases[] = {
        {false, 2, all, false}, {true, 2, all, true},     // every page after the first starts with them
        {true, 1, all, true},                              // page 1: printed once, as rows of the range
        {false, 1, later, false}, {true, 1, later, true},  // a range after them gets them on page 1 too
    };
    for (const Case& c : cases) {
        PS().RepeatFixedRows = c.repeat;
        EXPECT_EQ(firstRowShaded(c.page, c.range, 397), c.shaded) << c.repeat << " page " << c.page << " top " << c.range.Top;
    }

    // Fixed columns repeated on the second strip.
    Fill(3, 10);
    PS().RepeatFixedRows = false;
    PS().UseFixedWidth = true;
    PS().FixedWidth = 900;  // two columns per strip: 0-1, then 2 (with 0 repeated)
    PS().Centered = false;
    for (bool repeat : {false, true}) {
        PS().RepeatFixedCols = repeat;
        Page.Canvas()->Brush()->SetColor(gui::clWhite);
        Page.Canvas()->FillRect(A4);
        TGridPrinter pr(*G);
        pr.SetPreviewPage(2);
        pr.PrintPreview(Page.Canvas(), A4);
        const bool shaded = Shaded(8, 60, 9, 140);
        EXPECT_EQ(shaded, repeat);
    }

    // Repeated beside a range that starts after them, the fixed columns
    // print with their measured width.
    Fill(6, 10);
    PS().UseFixedWidth = false;
    PS().RepeatFixedCols = true;
    G->SetCells(0, 4, "A wide fixed cell");
    TGridPrinter pr(*G);
    pr.SetPreviewPage(1);
    pr.PrintPreviewRect(Page.Canvas(), A4, gui::TGridRect{3, 0, 5, 9});
    gui::TBitmap probe;
    probe.Canvas()->Font()->Assign(G->Font());
    probe.Canvas()->Font()->SetHeight(-RoundPx(G->Font()->Size()));
    EXPECT_GE(pr.MaxWidths()[0], std::lround(probe.Canvas()->TextWidth("A wide fixed cell") * 254.0 / 96) - 2);
}

TEST_F(PrintFixture, CellMeasuring)
{
    Fill(4, 6);
    G->SetCells(2, 3, "");
    for (int r = 0; r < 6; ++r) G->SetCells(2, r, "");  // an empty column keeps a printable width
    G->SetCells(1, 2, "a much longer text than the others");
    G->MergeCells(1, 2, 2, 1);  // spans columns 1..2: widens neither
    G->SetMultilinecells(true);
    G->SetCells(3, 3, "1\r\n2\r\n3\r\n4\r\n5\r\n6");
    G->MergeCells(3, 3, 1, 2);  // spans rows 3..4: raises neither
    TGridPrinter pr(*G);
    int heightCalls = 0;
    std::map<int, int> heights;
    pr.OnPrintSetRowHeight = [&](rtl::TObject*, int aRow, int& h) {
        ++heightCalls;
        heights[aRow] = h;
    };
    Numbers(pr);
    EXPECT_EQ(heights[3], heights[5]);
    EXPECT_EQ(heights[4], heights[5]);
    const std::vector<int> w = pr.MaxWidths();
    gui::TBitmap probe;
    int gh = 0;  // the widest "gh" of the column's fonts (the fixed row's and the others')
    for (gui::TFont* f : {G->Font(), G->FixedFont()}) {
        probe.Canvas()->Font()->Assign(f);
        probe.Canvas()->Font()->SetHeight(-RoundPx(f->Size()));
        gh = std::max(gh, static_cast<int>(std::lround(probe.Canvas()->TextWidth("gh") * 254.0 / 96)));
    }
    EXPECT_NEAR(w[2], gh, 2);                 // empty cells measure as "gh"
    EXPECT_LT(w[1], gh * 4);                  // the merged text does not widen column 1
    EXPECT_GT(heightCalls, 0);

    PS().UseFixedWidth = true;
    PS().FixedWidth = 333;
    PS().UseFixedHeight = true;
    PS().FixedHeight = 77;
    heightCalls = 0;
    std::vector<int> offsets;
    pr.OnPrintPageDone = [&](rtl::TObject*, gui::TCanvas*, int, int y, int, int, int) { offsets.push_back(y); };
    Numbers(pr);
    for (int c = 0; c < 4; ++c) EXPECT_EQ(pr.MaxWidths()[c], 333);
    EXPECT_EQ(heightCalls, 0);  // fixed heights are not offered to the event
    ASSERT_EQ(offsets.size(), 1u);
    const int u = offsets[0];  // the rows end at -(header + 6 rows of 77 + 2u)
    EXPECT_LT(u, -6 * 77);
}

TEST_F(PrintFixture, BorderStyles)
{
    Fill(4, 12);
    G->MergeCells(1, 3, 2, 1);  // one cell over columns 1..2 of row 3
    // Full-length dark lines of the page: vertical ones over rows 4..10, horizontal ones over the table.
    auto lines = [&](TPrintBorders b, int& vertical, int& horizontal) {
        PS().Borders = b;
        Page.Canvas()->Brush()->SetColor(gui::clWhite);
        Page.Canvas()->FillRect(A4);
        TGridPrinter pr(*G);
        pr.SetPreviewPage(1);
        pr.PrintPreview(Page.Canvas(), A4);
        auto dark = [&](int x, int y) { return (Page.Canvas()->Pixels(x, y) & 0xFFFFFF) < 0x606060; };
        int top = -1, bottom = -1, left = -1, right = -1;  // the table's extent: rows of any dark pixel
        for (int y = 0; y < 400; ++y)
            for (int x = 0; x < 794; ++x)
                if (dark(x, y)) {
                    if (top < 0) top = y;
                    bottom = y;
                    left = left < 0 ? x : std::min(left, x);
                    right = std::max(right, x);
                }
        vertical = horizontal = 0;
        const int y1 = top + (bottom - top) * 2 / 5, y2 = top + (bottom - top) * 4 / 5;
        for (int x = left; x <= right; ++x) {
            bool all = true;
            for (int y = y1; y <= y2 && all; ++y) all = dark(x, y);
            if (all && (x == left || !dark(x - 1, y1))) ++vertical;
        }
        const int x1 = left + (right - left) / 5, x2 = left + (right - left) * 4 / 5;
        for (int y = top; y <= bottom; ++y) {
            bool all = true;
            for (int x = x1; x <= x2 && all; ++x) all = dark(x, y);
            if (all && (y == top || !dark(x1, y - 1))) ++horizontal;
        }
    };
    struct Case {
        TPrintBorders b;
        bool verticals, horizontals;
    };
    const Case cases[] = {
        {TPrintBorders::pbNoborder, false, false}, {TPrintBorders::pbSingle, true, true},
        {TPrintBorders::pbVertical, true, false},  {TPrintBorders::pbHorizontal, false, true},
    };
    for (const Case& c : cases) {
        int v = 0, h = 0;
        lines(c.b, v, h);
        EXPECT_EQ(v >= 5, c.verticals) << static_cast<int>(c.b) << " vertical " << v;
        EXPECT_EQ(h >= 8, c.horizontals) << static_cast<int>(c.b) << " horizontal " << h;
    }
}

TEST_F(PrintFixture, PrinterJobsOrientationAndCancelling)
{
    Fill(3, 10);
    gui::TPrinter printer;
    TGridPrinter pr(*G);
    // A run cancelled from OnPrintStart leaves no document.
    const std::string none = (Dir / "none.pdf").string();
    printer.SetOutputFileName(none);
    int starts = 0;
    pr.OnPrintStart = [&](rtl::TObject*, int pages, int& from, int& to) {
        ++starts;
        EXPECT_EQ(pages, 1);
        from = to = 0;
    };
    pr.Print(printer);
    EXPECT_EQ(starts, 1);
    EXPECT_FALSE(std::filesystem::exists(none));

    // Landscape and the job name reach the printer.
    pr.OnPrintStart = nullptr;
    PS().Orientation = gui::TPrinterOrientation::poLandscape;
    PS().JobName = "Sites";
    const std::string wide = (Dir / "wide.pdf").string();
    printer.SetOutputFileName(wide);
    pr.Print(printer);
    EXPECT_EQ(printer.Title(), "Sites");
    EXPECT_EQ(printer.Orientation(), gui::TPrinterOrientation::poLandscape);
    const std::string info = (Dir / "wide.txt").string();
    ASSERT_EQ(std::system(("pdfinfo " + wide + " > " + info).c_str()), 0);
    const std::string text = tectest::ReadText(info);
    const size_t at = text.find("Page size:");
    ASSERT_NE(at, std::string::npos);
    double w = 0, h = 0;
    std::sscanf(text.c_str() + at, "Page size: %lf x %lf", &w, &h);
    EXPECT_GT(w, h);

    // UseDefaultOrientation leaves the printer's orientation as it is.
    PS().Orientation = gui::TPrinterOrientation::poPortrait;
    PS().UseDefaultOrientation = true;
    pr.Print(printer);
    EXPECT_EQ(printer.Orientation(), gui::TPrinterOrientation::poLandscape);
    PS().UseDefaultOrientation = false;
    pr.Print(printer);
    EXPECT_EQ(printer.Orientation(), gui::TPrinterOrientation::poPortrait);
}

TEST_F(PrintFixture, DrawOnACanvasAndCustomCells)
{
    Fill(3, 130);
    int custom = 0;
    PS().Font()->SetName("DejaVu Serif");
    G->OnCustomCellDraw = [&](rtl::TObject*, gui::TCanvas* canvas, int, int, gui::TGridDrawState, gui::TRect r,
                              bool printing) {
        EXPECT_TRUE(printing);
        EXPECT_EQ(canvas->Font()->Name(), "DejaVu Serif");  // the print font
        EXPECT_EQ(canvas->Font()->Height(), -RoundPx(PS().Font()->Size()));
        EXPECT_GT(r.Bottom, r.Top);  // device units, top down
        ++custom;
    };
    TGridPrinter pr(*G);
    std::vector<int> pages;
    pr.OnPrintPage = [&](rtl::TObject*, gui::TCanvas*, int page, int, int) { pages.push_back(page); };
    pr.PrintDraw(Page.Canvas(), A4);
    EXPECT_EQ(pages, (std::vector<int>{1}));
    EXPECT_GT(custom, 3 * 40);  // the cells of page 1 only
    EXPECT_LT(custom, 3 * 70);

    const int saved = gui::Printer()->OrientationDegrees();
    gui::Printer()->SetOrientationDegrees(270);
    EXPECT_EQ(pr.PrinterOrientationDegrees(), 270);
    gui::Printer()->SetOrientationDegrees(saved);
}

TEST_F(PrintFixture, TitleLinesInMarkupAndInTheFooter)
{
    // The printed text of a one-page run with the title lines at a position.
    auto printed = [&](TPrintPosition at, std::vector<std::string> lines) {
        PS().Title = at;
        PS().TitleLines()->Clear();
        for (const std::string& l : lines) PS().TitleLines()->Add(l);
        PS().HeaderSize = 100;
        PS().FooterSize = 100;
        gui::TPrinter printer;
        const std::string pdf = (Dir / "title.pdf").string(), txt = (Dir / "title.txt").string();
        std::filesystem::remove(pdf);
        printer.SetOutputFileName(pdf);
        TGridPrinter(*G).Print(printer);
        EXPECT_EQ(std::system(("pdftotext -layout " + pdf + " " + txt).c_str()), 0);
        return tectest::ReadText(txt);
    };
    // Markup lines are one title drawn by the markup renderer, header or footer.
    for (TPrintPosition at : {TPrintPosition::ppTopLeft, TPrintPosition::ppBottomCenter}) {
        const std::string t = printed(at, {"<b>Solar</b> ", "<i>sites</i>"});
        EXPECT_NE(t.find("Solar sites"), std::string::npos) << t;
        EXPECT_EQ(t.find("<b>"), std::string::npos) << t;
    }
    // Plain lines 2.. go below the first in the footer as in the header.
    const std::string t = printed(TPrintPosition::ppBottomRight, {"First line", "Second line"});
    EXPECT_NE(t.find("First line"), std::string::npos) << t;
    EXPECT_NE(t.find("Second line"), std::string::npos) << t;
    EXPECT_LT(t.find("First line"), t.find("Second line"));
}

TEST_F(PrintFixture, PreviewRangesAndTheStateOfARun)
{
    Fill(6, 12);
    TGridPrinter pr(*G);
    std::vector<bool> during;
    pr.OnPrintStart = [&](rtl::TObject*, int, int&, int&) { during.push_back(pr.IsPrintPreview()); };
    pr.OnPrintPage = [&](rtl::TObject*, gui::TCanvas*, int, int, int) { during.push_back(pr.IsPrintPreview()); };
    pr.SetPreviewPage(1);

    // The selection's rectangle, and the strip and page the run ended with.
    G->SetSelection({2, 3, 4, 5});
    pr.PrintPreviewSelection(Page.Canvas(), A4);
    EXPECT_EQ(during, (std::vector<bool>{true, true}));
    EXPECT_FALSE(pr.IsPrintPreview());
    EXPECT_EQ(pr.PrintColStart(), 2);
    EXPECT_EQ(pr.PrintColEnd(), 4);
    EXPECT_EQ(pr.PrintPageRect(), (gui::TRect{0, 0, 2101, -2971}));  // A4 in 0.1 mm
    const int narrow = pr.PrintPageWidth();
    EXPECT_GT(narrow, 0);
    pr.PrintPreview(Page.Canvas(), A4);
    EXPECT_EQ(pr.PrintColStart(), 0);
    EXPECT_EQ(pr.PrintColEnd(), 5);
    EXPECT_GT(pr.PrintPageWidth(), narrow);

    // Selected columns restrict rows and columns alike, as selected rows do.
    int rowsOffset = 0, colsOffset = 0;
    pr.OnPrintPageDone = [&](rtl::TObject*, gui::TCanvas*, int, int offset, int, int, int) { rowsOffset = offset; };
    pr.PrintPreviewSelectedRows(Page.Canvas(), A4);
    pr.OnPrintPageDone = [&](rtl::TObject*, gui::TCanvas*, int, int offset, int, int, int) { colsOffset = offset; };
    pr.PrintPreviewSelectedCols(Page.Canvas(), A4);
    EXPECT_EQ(colsOffset, rowsOffset);
    EXPECT_EQ(pr.PrintColStart(), 0);
}

TEST_F(PrintFixture, EverySettingChangesTheDrawnPage)
{
    // A grid with a fixed row and column, a merged cell and a graphic, on
    // two pages with a header and a footer.
    Fill(4, 70);
    G->SetFixedRows(1);
    G->SetFixedCols(1);
    G->MergeCells(1, 3, 2, 1);
    G->AddCheckBox(3, 4, true, false);
    G->MouseActions()->SetDisjunctRowSelect(true);
    G->SetRowSelect(5, true);
    gridio::TPrintSettings baseline(G);
    baseline.Assign(&PS());
    baseline.PageNr = TPrintPosition::ppBottomRight;
    baseline.Date = TPrintPosition::ppTopLeft;
    baseline.Title = TPrintPosition::ppBottomLeft;
    baseline.TitleText = "Sites";
    baseline.SetUseDisplayFont(false);
    baseline.HeaderSize = baseline.FooterSize = 100;
    auto draw = [&](int page, bool selectedOnly) {
        Page.Canvas()->Brush()->SetColor(gui::clWhite);
        Page.Canvas()->FillRect(A4);
        TGridPrinter pr(*G);
        pr.SetPreviewPage(page);
        if (selectedOnly) pr.PrintPreviewSelectedRows(Page.Canvas(), A4);
        else pr.PrintPreview(Page.Canvas(), A4);
        std::string pixels;
        for (int y = 0; y < Page.Height(); ++y)
            pixels.append(reinterpret_cast<const char*>(Page.ScanLine(y)), static_cast<size_t>(Page.BytesPerScanLine()));
        return pixels;
    };
    using S = gridio::TPrintSettings;
    struct Case {
        const char* name;
        std::function<void(S&)> change;
        int page = 1;
        bool selectedOnly = false;
    };
    const Case cases[] = {
        {"Time", [](S& s) { s.Time = TPrintPosition::ppTopRight; }},
        {"Date", [](S& s) { s.Date = TPrintPosition::ppNone; }},
        {"PageNr", [](S& s) { s.PageNr = TPrintPosition::ppTopCenter; }},
        {"PageNumSep", [](S& s) { s.PageNumSep = " of "; }},
        {"DateFormat", [](S& s) { s.DateFormat = "yyyy-mm-dd"; }},
        {"Title", [](S& s) { s.Title = TPrintPosition::ppTopCenter; }},
        {"TitleText", [](S& s) { s.TitleText = "Other sites"; }},
        {"TitleLines", [](S& s) {
             s.TitleText.clear();
             s.TitleLines()->Add("First");
             s.TitleLines()->Add("Second");
         }},
        {"Font", [](S& s) { s.Font()->SetSize(14); }},
        {"FixedFont", [](S& s) { s.FixedFont()->SetSize(14); }},
        {"HeaderFont", [](S& s) { s.HeaderFont()->SetSize(14); }},
        {"FooterFont", [](S& s) { s.FooterFont()->SetSize(14); }},
        {"Borders double", [](S& s) { s.Borders = TPrintBorders::pbDouble; }},
        {"Borders none", [](S& s) { s.Borders = TPrintBorders::pbNoborder; }},
        {"Borders around", [](S& s) { s.Borders = TPrintBorders::pbAround; }},
        {"Borders around vertical", [](S& s) { s.Borders = TPrintBorders::pbAroundVertical; }},
        {"Borders around horizontal", [](S& s) { s.Borders = TPrintBorders::pbAroundHorizontal; }},
        {"Borders custom", [](S& s) { s.Borders = TPrintBorders::pbCustom; }},
        {"BorderStyle", [](S& s) { s.BorderStyle = gui::TPenStyle::psDot; }},
        {"BorderColor", [](S& s) { s.BorderColor = 0x0000FF; }},
        {"Centered", [](S& s) { s.Centered = false; }},
        {"RepeatFixedRows", [](S& s) { s.RepeatFixedRows = true; }, 2},
        {"FooterSize", [](S& s) { s.FooterSize = 200; }},
        {"HeaderSize", [](S& s) { s.HeaderSize = 200; }},
        {"LeftSize", [](S& s) { s.LeftSize = 150; }},
        {"RightSize", [](S& s) { s.RightSize = 150; }},
        {"ColumnSpacing", [](S& s) { s.ColumnSpacing = 60; }},
        {"RowSpacing", [](S& s) { s.RowSpacing = 20; }},
        {"TitleSpacing", [](S& s) { s.TitleSpacing = 50; }},
        {"PagePrefix", [](S& s) { s.PagePrefix = "Page"; }},
        {"PageSuffix", [](S& s) { s.PageSuffix = "end"; }},
        {"FixedHeight", [](S& s) {
             s.UseFixedHeight = true;
             s.FixedHeight = 80;
         }},
        {"FixedWidth", [](S& s) {
             s.UseFixedWidth = true;
             s.FixedWidth = 300;
         }},
        {"FitToPage", [](S& s) { s.FitToPage = TFitToPage::fpAlways; }},
        {"NoAutoSize", [](S& s) { s.NoAutoSize = true; }},
        {"PrintGraphics", [](S& s) { s.PrintGraphics = true; }},
        {"NoAutoSizeRow", [](S& s) { s.NoAutoSizeRow = true; }},
        {"PageNumberOffset", [](S& s) { s.PageNumberOffset = 4; }},
        {"MaxPagesOffset", [](S& s) { s.MaxPagesOffset = 4; }},
        {"UseDisplayFont", [](S& s) { s.SetUseDisplayFont(true); }},
        {"FixedCellsAlways", [](S& s) { s.FixedCellsAlways = true; }, 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PS().Assign(&baseline);
        PS().FixedCellsAlways = false;
        const std::string before = draw(c.page, c.selectedOnly);
        c.change(PS());
        EXPECT_TRUE(draw(c.page, c.selectedOnly) != before);
    }
}

TEST_F(PrintFixture, CancellingKeepsThePagesPrintedSoFar)
{
    // Three pages in one strip, then two strips of two pages: cancelled
    // after page 1, the document holds that page and no blank one after it.
    auto pdfPages = [&](const std::string& pdf) {
        const std::string info = pdf + ".txt";
        EXPECT_EQ(std::system(("pdfinfo " + pdf + " > " + info).c_str()), 0);
        const std::string text = tectest::ReadText(info);
        const size_t at = text.find("Pages:");
        return at == std::string::npos ? -1 : std::atoi(text.c_str() + at + 6);
    };
    struct Case {
        int cols, rows, fixedWidth;
        int cancelAt, pages;
    };
    const Case cases[] = {{4, 130, 0, 1, 1}, {4, 130, 0, 2, 2}, {4, 130, 0, 0, 3}, {2, 70, 1300, 2, 2}, {2, 70, 1300, 0, 4}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cancelAt * 100 + c.cols);
        Fill(c.cols, c.rows);
        PS().UseFixedWidth = c.fixedWidth > 0;
        PS().FixedWidth = c.fixedWidth;
        gui::TPrinter printer;
        const std::string pdf = (Dir / "cancel.pdf").string();
        std::filesystem::remove(pdf);
        printer.SetOutputFileName(pdf);
        TGridPrinter pr(*G);
        std::vector<int> begun;
        pr.OnPrintPage = [&](rtl::TObject*, gui::TCanvas*, int page, int, int) { begun.push_back(page); };
        pr.OnPrintCancel = [&](rtl::TObject*, int page, bool& cancel) { cancel = page == c.cancelAt; };
        pr.Print(printer);
        EXPECT_EQ(pdfPages(pdf), c.pages);
        EXPECT_EQ(static_cast<int>(begun.size()), c.pages);
        EXPECT_FALSE(printer.Printing());
    }

    // A Cancel pressed while printing reaches the run between pages: the
    // run handles waiting messages before it asks OnPrintCancel.
    {
        Fill(4, 130);
        PS().UseFixedWidth = false;
        gui::TPrinter printer;
        const std::string pdf = (Dir / "pressed.pdf").string();
        printer.SetOutputFileName(pdf);
        TGridPrinter pr(*G);
        bool pressed = false;
        gui::QueueInMainThread([&] { pressed = true; });  // the button's click, waiting in the queue
        pr.OnPrintCancel = [&](rtl::TObject*, int, bool& cancel) { cancel = pressed; };
        pr.Print(printer);
        EXPECT_EQ(pdfPages(pdf), 1);
    }

    // FastPrint skips the count but prints every page.
    Fill(4, 250);
    PS().UseFixedWidth = false;
    for (bool fast : {false, true}) {
        gui::TPrinter printer;
        const std::string pdf = (Dir / "fast.pdf").string();
        printer.SetOutputFileName(pdf);
        TGridPrinter pr(*G);
        pr.FastPrint = fast;
        pr.Print(printer);
        EXPECT_EQ(pdfPages(pdf), 5) << fast;
    }
}

TEST_F(PrintFixture, MaxRowLineCountOfTheShownCells)
{
    Fill(4, 3);
    G->SetCells(1, 1, "one\r\ntwo\r\nthree");
    G->SetCells(3, 1, "a\r\nb\r\nc\r\nd");
    EXPECT_EQ(MaxRowLineCount(*G, 1), 1);  // without MultilineCells
    G->SetMultilinecells(true);
    EXPECT_EQ(MaxRowLineCount(*G, 1), 4);
    EXPECT_EQ(MaxRowLineCount(*G, 2), 1);
    G->HideColumn(3);  // a hidden column does not count
    EXPECT_EQ(MaxRowLineCount(*G, 1), 3);
}

namespace {

// A grid that logs the export notifications a run sends.
struct LoggingGrid : grid::TExStringGrid {
    using grid::TExStringGrid::TExStringGrid;
    std::vector<std::string>* Log = nullptr;
    void ExportNotification(grid::TGridExportState state, int aRow) override
    {
        if (!Log) return;
        if (state == grid::TGridExportState::esExportStart) Log->push_back("start");
        else if (state == grid::TGridExportState::esExportDone) Log->push_back("done");
        else if (aRow == 0) Log->push_back("rows");  // the first row of each pass
    }
};

} // namespace

TEST_F(PrintFixture, EventsOfAPrintWithAPageRange)
{
    // Two strips of two pages; OnPrintStart narrows the print to pages 2..3.
    auto* g = new LoggingGrid(&Form);
    g->SetParent(&Form);
    g->SetColCount(2);
    g->SetRowCount(70);
    gridio::TPrintSettings& ps = *PrintSettingsOf(*g);
    ps.UseFixedWidth = true;
    ps.FixedWidth = 1300;
    std::vector<std::string> log;
    g->Log = &log;
    TGridPrinter pr(*g);
    pr.OnPrintStart = [&](rtl::TObject* sender, int pages, int& from, int& to) {
        EXPECT_EQ(sender, g);
        log.push_back("start " + std::to_string(pages) + " " + std::to_string(from) + ".." + std::to_string(to));
        from = 2;
        to = 3;
    };
    pr.OnPrintPage = [&](rtl::TObject*, gui::TCanvas*, int page, int w, int h) {
        EXPECT_GT(w, 0);
        EXPECT_LT(h, 0);
        log.push_back("page " + std::to_string(page));
    };
    pr.OnPrintPageDone = [&](rtl::TObject*, gui::TCanvas*, int lastRow, int offset, int page, int, int) {
        EXPECT_LT(offset, 0);
        log.push_back("done " + std::to_string(page) + " row " + std::to_string(lastRow));
    };
    pr.OnPrintCancel = [&](rtl::TObject*, int page, bool&) { log.push_back("cancel? " + std::to_string(page)); };
    gui::TPrinter printer;
    const std::string pdf = (Dir / "range.pdf").string();
    printer.SetOutputFileName(pdf);
    pr.Print(printer);
    g->Log = nullptr;
    ASSERT_GE(log.size(), 4u);
    // The page breaks fall where the counting pass put them.
    const std::string breakRow = log[5].substr(log[5].find("row ") + 4);
    // Row 0 is notified once a strip; pages 2 and 3 begin within the range only.
    const std::vector<std::string> expected = {
        "start", "rows", "rows", "start 4 1..4", "rows", "done 1 row " + breakRow, "cancel? 1", "page 2",
        "done 2 row 70", "cancel? 2", "page 3", "rows", "done 3 row " + breakRow, "cancel? 3", "done 4 row 70",
        "cancel? 4", "done"};
    EXPECT_EQ(log, expected);
    EXPECT_EQ(pr.PrintNrOfPages(), 3);  // the last page printed
    const std::string info = (Dir / "range.txt").string();
    ASSERT_EQ(std::system(("pdfinfo " + pdf + " > " + info).c_str()), 0);
    EXPECT_NE(tectest::ReadText(info).find("Pages:           2"), std::string::npos);
}

TEST_F(PrintFixture, RangesOutsideTheGrid)
{
    // The part in the grid prints; a range without any cell prints nothing.
    Fill(4, 130);
    TGridPrinter pr(*G);
    pr.SetPreviewPage(1);
    struct Case {
        gui::TGridRect r;
        int pages;
    };
    const Case cases[] = {{{0, 0, 10, 500}, 3}, {{-3, -2, 2, 2}, 1}, {{3, 5, 1, 2}, 0}, {{600, 0, 700, 3}, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.r.Left * 1000 + c.r.Top);
        pr.PrintPreviewRect(Page.Canvas(), A4, c.r);
        EXPECT_EQ(pr.PrintNrOfPages(), c.pages);
        gui::TPrinter printer;
        const std::string pdf = (Dir / "outside.pdf").string();
        std::filesystem::remove(pdf);
        printer.SetOutputFileName(pdf);
        pr.PrintRect(printer, c.r);
        EXPECT_EQ(std::filesystem::exists(pdf), c.pages > 0);
        pr.PrintDrawRect(Page.Canvas(), A4, c.r);
    }
}

TEST_F(PrintFixture, PrinterDriverFixTurnsRotatedTextOnPaperOnly)
{
    // PrintDraw lays out as on paper; a preview never takes the fix.
    Fill(3, 5);
    G->AddRotated(1, 2, 90, "Upward text");
    auto drawn = [&](bool fix, int degrees, bool preview) {
        Page.Canvas()->Brush()->SetColor(gui::clWhite);
        Page.Canvas()->FillRect(A4);
        TGridPrinter pr(*G);
        pr.PrinterDriverFix = fix;
        const int saved = gui::Printer()->OrientationDegrees();
        gui::Printer()->SetOrientationDegrees(degrees);
        if (preview) pr.PrintPreview(Page.Canvas(), A4);
        else pr.PrintDraw(Page.Canvas(), A4);
        gui::Printer()->SetOrientationDegrees(saved);
        std::string pixels;
        for (int y = 0; y < 400; ++y)
            pixels.append(reinterpret_cast<const char*>(Page.ScanLine(y)), static_cast<size_t>(Page.BytesPerScanLine()));
        return pixels;
    };
    const std::string plain = drawn(false, 90, false);
    EXPECT_TRUE(drawn(true, 90, false) != plain);   // a driver that turns landscape by 90 degrees
    EXPECT_TRUE(drawn(true, 270, false) == plain);  // one that turns by 270 needs nothing
    EXPECT_TRUE(drawn(true, 90, true) == drawn(false, 90, true));
}

TEST_F(PrintFixture, ColumnWidthEventAfterFitting)
{
    // Once per column of the range, after fit to page, with the fitted
    // width; what it sets is the printed width the strips are made of.
    Fill(6, 10);
    PS().FitToPage = TFitToPage::fpAlways;
    TGridPrinter pr(*G);
    std::vector<std::pair<int, int>> asked;
    double factor = 0;
    pr.OnPrintSetColumnWidth = [&](rtl::TObject*, int aCol, int& width) {
        asked.emplace_back(aCol, width);
        width = 900;
    };
    pr.OnFitToPage = [&](rtl::TObject*, double& e, bool&) { factor = e; };  // not asked: fpAlways
    pr.SetPreviewPage(1);
    pr.PrintPreviewRect(Page.Canvas(), A4, gui::TGridRect{1, 0, 5, 9});
    EXPECT_EQ(factor, 0);
    ASSERT_EQ(asked.size(), 10u);  // five columns, in each of the two passes
    int sum = 0;
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(asked[static_cast<size_t>(i)].first, i + 1);
        EXPECT_EQ(asked[static_cast<size_t>(i)], asked[static_cast<size_t>(i) + 5]);
        sum += asked[static_cast<size_t>(i)].second + 20;
    }
    EXPECT_NEAR(sum, pr.PrintPageRect().Right, 5);  // the fitted widths fill the page
    EXPECT_EQ(pr.MaxWidths()[3], 900);
    EXPECT_EQ(pr.PrintNrOfPages(), 3);  // two 900-wide columns per strip: 1-2, 3-4, 5
}

TEST_F(PrintFixture, APrinterThatFailsEndsTheRunCleanly)
{
    // The printer's error reaches the caller; the run still sends its end
    // notification, and the printer is ready for the next job.
    auto* g = new LoggingGrid(&Form);
    g->SetParent(&Form);
    g->SetColCount(3);
    g->SetRowCount(10);
    std::vector<std::string> log;
    g->Log = &log;
    gui::TPrinter printer;
    printer.SetOutputFileName((Dir / "no such folder" / "grid.pdf").string());
    TGridPrinter pr(*g);
    EXPECT_THROW(pr.Print(printer), gui::EPrinter);
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.back(), "done");
    EXPECT_FALSE(printer.Printing());
    const std::string pdf = (Dir / "after.pdf").string();
    printer.SetOutputFileName(pdf);
    pr.Print(printer);
    EXPECT_TRUE(std::filesystem::exists(pdf));

    // A failure during the pages aborts the document: the file printed
    // before stays as it was, no first page goes out alone.
    g->SetRowCount(130);
    pr.OnPrintPage = [](rtl::TObject*, gui::TCanvas*, int page, int, int) {
        if (page == 2) throw rtl::Exception("out of paper");
    };
    std::ifstream before(pdf, std::ios::binary);
    const std::string earlier{std::istreambuf_iterator<char>(before), std::istreambuf_iterator<char>()};
    before.close();
    log.clear();
    EXPECT_THROW(pr.Print(printer), rtl::Exception);
    EXPECT_EQ(log.back(), "done");
    EXPECT_FALSE(printer.Printing());
    std::ifstream after(pdf, std::ios::binary);
    EXPECT_TRUE(std::string(std::istreambuf_iterator<char>(after), std::istreambuf_iterator<char>()) == earlier);
    g->Log = nullptr;
}

// Header and footer texts are printed with the single spaces put beside
// each item, also next to an empty prefix, suffix or text.
TEST_F(PrintFixture, HeaderAndFooterTextsKeepTheirSpaces)
{
    PS().PageNr = TPrintPosition::ppTopRight;
    PS().PagePrefix = "Page";
    PS().Title = TPrintPosition::ppBottomLeft;
    PS().TitleText = "Eclipses";
    gui::TMetafile mf;
    {
        gui::TMetafileCanvas canvas(&mf, 794, 1123);
        TGridPrinter pr(*G);
        pr.SetPreviewPage(1);
        pr.PrintPreview(&canvas, A4);
    }
    std::vector<std::string> texts;
    for (const gui::TMetaRecord& r : mf.Records())
        if (r.Kind == gui::TMetaRecord::TKind::Text) texts.push_back(r.Text);
    // Appended at the right: "" + " " + ("Page" + " " + "1" + " " + "");
    // put in front at the left: "Eclipses" + " " + "".
    EXPECT_NE(std::find(texts.begin(), texts.end(), " Page 1 "), texts.end());
    EXPECT_NE(std::find(texts.begin(), texts.end(), "Eclipses "), texts.end());
}
