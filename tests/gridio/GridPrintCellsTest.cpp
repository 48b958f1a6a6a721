// Printed cells: every cell graphic printed and measured, word-wrapped
// text, borders from the border event, the display text that prints,
// the custom cell size and the vertical place of several lines.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>

#include "TestPaths.h"
#include "gridbase/ExObj.h"
#include "gridio/GridIOHooks.h"
#include "gridio/GridPrint.h"
#include "platform/gui/Forms.h"
#include "platform/gui/IconImage.h"
#include "platform/gui/ImgList.h"
#include "platform/rtl/Streams.h"

using namespace gridio;
using grid::TCellHAlign;
using grid::TCellVAlign;

namespace {

// At 96 pixels per inch one pixel is 25.4/96 mm, so a 40-pixel graphic measures 40 * kP ≈ 105.8 in
// the printer's 0.1 mm units; the tests truncate that and allow one less for rounding.
constexpr double kP = 254.0 / 96;  // 0.1 mm per screen pixel

// Returns a new bitmap that the caller owns; every caller here hands it to a unique_ptr.
gui::TBitmap* Filled(int w, int h, gui::TColor color)
{
    auto* bmp = new gui::TBitmap;
    bmp->SetSize(w, h);
    bmp->Canvas()->Brush()->SetColor(color);
    bmp->Canvas()->FillRect(gui::TRect{0, 0, w, h});
    return bmp;
}

// Cell (1,1) of a 3x3 grid is the cell under test; Page is a screen bitmap of the A4 rectangle
// that each preview is drawn into and whose pixels are then counted.
struct CellPrintFixture : testing::Test {
    gui::TForm Form{nullptr};
    grid::TExStringGrid* G;
    std::filesystem::path Dir = tectest::ScratchDir("gridprintcells");
    gui::TBitmap Page;
    // Two 40x30 images: index 0 filled with 0x00FF00, index 1 with 0xFF0000, so a test can tell
    // which index was drawn by which colour appears.
    gui::TImageList Images{nullptr};
    const gui::TRect A4{0, 0, 794, 1123};
    CellPrintFixture()
    {
        InstallGridIOHooks();
        G = new grid::TExStringGrid(&Form);
        G->SetParent(&Form);
        G->SetColCount(3);
        G->SetRowCount(3);
        Page.SetSize(794, 1123);
        Images.SetWidth(40);
        Images.SetHeight(30);
        for (gui::TColor c : {gui::TColor(0x00FF00), gui::TColor(0xFF0000)}) {
            std::unique_ptr<gui::TBitmap> b(Filled(40, 30, c));
            Images.Add(b.get());
        }
    }
    // Images is destroyed before Form, which the grid is parented to, so the grid's link to the
    // list is dropped here first.
    ~CellPrintFixture() override { G->SetGridImages(nullptr); }
    // The tests change these settings between previews of the same printer and expect the next
    // preview to follow them.
    TPrintSettings& PS() { return *PrintSettingsOf(*G); }
    void Preview(TGridPrinter& pr)
    {
        // Painting the page white first means the pixel counts see only what this preview drew,
        // not the previous case's output.
        Page.Canvas()->Brush()->SetColor(gui::clWhite);
        Page.Canvas()->FillRect(A4);
        pr.SetPreviewPage(1);
        pr.PrintPreview(Page.Canvas(), A4);
    }
    // A pixel of the page within 40 of a colour in every channel.
    bool Near(int x, int y, gui::TColor color)
    {
        // Each of the three 8-bit channels (shifts 0, 8 and 16) must lie within 40, which absorbs
        // smoothing at edges; for example 0x0000E0 against 0x0000FF differs by 31 in the low
        // channel and still counts.
        const gui::TColor p = Page.Canvas()->Pixels(x, y);
        for (int s = 0; s < 24; s += 8)
            if (std::abs(int((p >> s) & 0xFF) - int((color >> s) & 0xFF)) > 40) return false;
        return true;
    }
    int Count(gui::TColor color)
    {
        int n = 0;
        // A full scan of the 794x1123 page, one Pixels call per pixel.
        for (int y = 0; y < 1123; ++y)
            for (int x = 0; x < 794; ++x) n += Near(x, y, color);
        return n;
    }
    // The rows (top, bottom) of the pixels of one colour; (-1, -1) without any.
    std::pair<int, int> Rows(gui::TColor color)
    {
        int top = -1, bottom = -1;
        for (int y = 0; y < 1123; ++y)
            for (int x = 0; x < 794; ++x)
                if (Near(x, y, color)) {
                    // The break stops at the first match in a row, so each row is looked at once;
                    // top keeps the first row with the colour and bottom the last, with gaps in
                    // between allowed.
                    if (top < 0) top = y;
                    bottom = y;
                    break;
                }
        return {top, bottom};
    }
    // The text pdftotext finds in a printout of the grid.
    std::string PrintedText(const std::string& name)
    {
        gui::TPrinter printer;
        const std::string pdf = (Dir / (name + ".pdf")).string();
        // The printer writes its output to this PDF file; pdftotext then has to be on the path and
        // exit with 0, and -layout keeps the page's line breaks in the text.
        printer.SetOutputFileName(pdf);
        TGridPrinter pr(*G);
        pr.Print(printer);
        const std::string txt = (Dir / (name + ".txt")).string();
        EXPECT_EQ(std::system(("pdftotext -layout " + pdf + " " + txt).c_str()), 0);
        return tectest::ReadText(txt);
    }
    std::string PngBytes(gui::TColor color, int w, int h)
    {
        std::unique_ptr<gui::TBitmap> bmp(Filled(w, h, color));
        gui::TPicture pic;
        pic.Assign(bmp.get());
        const std::string file = (Dir / "icon.png").string();
        // Every call writes the same icon.png, so the bytes are read back straight away, before
        // the next call overwrites it.
        pic.SaveToFile(file);
        rtl::TFileStream f(file, rtl::fmOpenRead);
        return f.ReadAll();
    }
    // An icon file holding one PNG-coded image.
    std::string IcoBytes(gui::TColor color, int w, int h)
    {
        const std::string png = PngBytes(color, w, h);
        std::string ico("\0\0\1\0\1\0", 6);
        ico += char(w);
        ico += char(h);
        ico += std::string("\x00\x00\x01\x00\x20\x00", 6);
        // The PNG starts right after the 6-byte header and the 16-byte entry (1 + 1 + 6 + 4 + 4),
        // hence offset 22; width and height are single bytes, so sizes above 255 would not fit.
        const uint32_t size = static_cast<uint32_t>(png.size()), offset = 22;
        ico.append(reinterpret_cast<const char*>(&size), 4);
        ico.append(reinterpret_cast<const char*>(&offset), 4);
        return ico + png;
    }
};

} // namespace

TEST_F(CellPrintFixture, EveryCellGraphicIsPrintedAndMeasured)
{
    const std::string bmpFile = (Dir / "file.bmp").string();
    std::unique_ptr<gui::TBitmap>(Filled(48, 36, 0xFFFF00))->SaveToFile(bmpFile);  // cyan
    struct Case {
        const char* name;
        std::function<void()> setup;
        std::vector<gui::TColor> colors;  // each printed
        gui::TColor absent;                // not printed
        int w, h;                          // screen size of the graphic
    };
    // Each case sets up one graphic in cell (1,1); w and h are its screen pixels, from which the
    // printed width and height limits are worked out.
    const Case cases[] = {
        {"icon",
         [&] {
             rtl::TMemoryStream s;
             const std::string bytes = IcoBytes(0x0000FF, 40, 30);
             s.WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
             // The stream is rewound after writing, so LoadFromStream reads from the first header
             // byte.
             s.SetPosition(0);
             G->CreateIcon(1, 1, TCellHAlign::haLeft, TCellVAlign::vaTop)->LoadFromStream(s);
         },
         {0x0000FF}, gui::clNone, 40, 30},
        {"image list", [&] { G->AddImageIdx(1, 1, 1, TCellHAlign::haLeft, TCellVAlign::vaTop); }, {0xFF0000}, 0x00FF00,
         40, 30},
        {"data image",
         [&] {
             G->AddDataImage(1, 1, 0, TCellHAlign::haBeforeText, TCellVAlign::vaAboveText);
             G->SetCells(1, 1, "1");  // the image's index; the image stands for the text
         },
         {0xFF0000}, 0x00FF00, 40, 30},
        {"several images",
         [&] {
             // Indexes 0, 1 and 0 are listed; both colours must print, and the width of 80 stands
             // for two 40-pixel images next to each other.
             G->AddMultiImage(1, 1, 0, TCellHAlign::haLeft, TCellVAlign::vaTop);
             G->GetMultiImageList(1, 1)->Add(1);
             G->GetMultiImageList(1, 1)->Add(0);
         },
         {0xFF0000, 0x00FF00}, gui::clNone, 80, 30},
        {"picture",
         [&] {
             gui::TPicture* pic = G->CreatePicture(1, 1, false, grid::TStretchMode::noStretch, 0, TCellHAlign::haLeft,
                                                   TCellVAlign::vaTop);
             std::unique_ptr<gui::TBitmap> b(Filled(48, 36, 0xFF00FF));
             pic->Assign(b.get());
         },
         {0xFF00FF}, gui::clNone, 48, 36},
        {"file picture",
         [&] {
             G->CreateFilePicture(1, 1, false, grid::TStretchMode::noStretch, 0, TCellHAlign::haLeft,
                                  TCellVAlign::vaTop)
                 ->SetFilename(bmpFile);
         },
         {0xFFFF00}, gui::clNone, 48, 36},
        {"progress pie", [&] { G->AddProgressPie(1, 1, 0x008000, 75); }, {0x008000}, gui::clNone, 20, 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clearing the text and removing the graphic resets (1,1) between cases; the image list is
        // attached again each time because setup may rely on it.
        G->Clear();
        G->RemoveCellGraphic(1, 1);
        G->SetGridImages(&Images);
        c.setup();
        PS().PrintGraphics = true;
        TGridPrinter pr(*G);
        int rowHeight = 0;
        // The handler only reads the height offered for row 1; it runs again on every preview, so
        // rowHeight always reflects the latest one.
        pr.OnPrintSetRowHeight = [&](rtl::TObject*, int aRow, int& h) {
            if (aRow == 1) rowHeight = h;
        };
        Preview(pr);
        // At least a quarter of the graphic's screen area must match, e.g. more than 300 pixels
        // for 40x30, which leaves room for the preview's scale.
        for (gui::TColor color : c.colors) EXPECT_GT(Count(color), c.w * c.h / 4) << std::hex << color;
        if (c.absent != gui::clNone) {
            EXPECT_EQ(Count(c.absent), 0);
        }
        EXPECT_GE(pr.MaxWidths()[1], static_cast<int>(c.w * kP) - 1);
        EXPECT_GE(rowHeight, static_cast<int>(c.h * kP) - 1);
        // Without PrintGraphics neither drawn nor measured.
        PS().PrintGraphics = false;
        Preview(pr);
        EXPECT_EQ(Count(c.colors[0]), 0);
        // The second preview refreshes rowHeight, so this compares the height measured with
        // graphics turned off.
        EXPECT_LT(rowHeight, static_cast<int>(c.h * kP) - 1);
    }
}

TEST_F(CellPrintFixture, WordWrappedTextKeepsTheColumnWidth)
{
    G->SetWordWrap(true);
    // NoAutoSize keeps the 90-pixel column: lround(90 * kP) = lround(238.125) = 238, so the long
    // text has to wrap rather than widen the column.
    PS().NoAutoSize = true;
    G->SetColWidths(1, 90);
    G->SetCells(1, 1, "alpha beta gamma delta epsilon zeta");
    TGridPrinter pr(*G);
    std::vector<int> heights(3);
    pr.OnPrintSetRowHeight = [&](rtl::TObject*, int aRow, int& h) { heights[static_cast<size_t>(aRow)] = h; };
    Preview(pr);
    EXPECT_EQ(pr.MaxWidths()[1], static_cast<int>(std::lround(90 * kP)));
    // Row 2 is empty, so a row 1 more than twice as high means it holds at least three lines.
    EXPECT_GT(heights[1], 2 * heights[2]);  // several lines high
    const std::string text = PrintedText("wrapped");
    // Each word on the page; the first and the last on different lines.
    for (const char* word : {"alpha", "gamma", "epsilon", "zeta"}) EXPECT_NE(text.find(word), std::string::npos) << word;
    const size_t a = text.find("alpha"), z = text.find("zeta");
    ASSERT_NE(z, std::string::npos);
    // A line break between the first and the last word shows the text was wrapped across lines,
    // not clipped.
    EXPECT_NE(text.substr(a, z - a).find('\n'), std::string::npos);
}

TEST_F(CellPrintFixture, CellBordersComeFromTheBorderEvent)
{
    G->SetColCount(4);
    G->SetRowCount(6);
    int asked = 0;
    // The event is asked once per printed cell; only row 5, the last of six, gets a bottom line
    // with a pen 3 wide.
    G->OnGetCellPrintBorder = [&](rtl::TObject*, int aRow, int, gui::TPen* pen, grid::TCellBorders& borders) {
        ++asked;
        if (aRow == 5) {  // the last row: nothing drawn below its line
            borders = {grid::TCellBorder::cbBottom};
            pen->SetColor(0x0000FF);
            pen->SetWidth(3);
        }
    };
    struct Case {
        TPrintBorders style;
        bool red;
    };
    // Even pbNoborder prints the red line, so the event's borders win over the chosen style.
    for (const Case& c : {Case{TPrintBorders::pbCustom, true}, Case{TPrintBorders::pbNoborder, true},
                          Case{TPrintBorders::pbSingle, true}}) {
        PS().Borders = c.style;
        asked = 0;
        TGridPrinter pr(*G);
        Preview(pr);
        EXPECT_GT(asked, 0) << static_cast<int>(c.style);
        // One red line under the last row across the four columns, 3 pixels thick.
        const auto [top, bottom] = Rows(0x0000FF);
        // bottom - top == 2 means exactly three pixel rows hold the colour; the count needs more
        // than 3 rows x 4 columns x 15 pixels = 180.
        EXPECT_EQ(bottom - top, 2) << static_cast<int>(c.style);
        EXPECT_GT(Count(0x0000FF), 3 * 4 * 15) << static_cast<int>(c.style);
    }
    // The event can also take every line away.
    G->OnGetCellPrintBorder = [](rtl::TObject*, int, int, gui::TPen*, grid::TCellBorders& borders) { borders = {}; };
    PS().Borders = TPrintBorders::pbSingle;
    G->Clear();
    TGridPrinter pr(*G);
    Preview(pr);
    EXPECT_EQ(Count(gui::clBlack), 0);
}

TEST_F(CellPrintFixture, TheDisplayTextPrints)
{
    G->SetColCount(3);
    G->SetRowCount(7);
    G->SetFloatFormat("%.2f");
    // Only column 1 is treated as a number, so "3.14159" prints through "%.2f" as "3.14".
    G->OnGetFloatFormat = [](rtl::TObject*, int aCol, int, bool& isFloat, std::string&) { isFloat = aCol == 1; };
    G->SetCells(1, 1, "3.14159");
    G->SetCells(1, 2, "{\\rtf1 Plain {\\b richword}}");
    G->SetURLShow(true);
    G->SetCells(1, 3, "http://example.org/eclipses");
    G->AddCheckBox(1, 4, true, true);  // a data check box stands for its text
    G->SetCells(1, 4, "hiddenvalue");
    rtl::TStringList* captions = G->CreateRadio(1, 5, 0, 1);
    captions->Add("Umbra");
    captions->Add("Penumbra");
    G->SetCells(1, 5, "radiotext");
    PS().PrintGraphics = true;
    // A wide display handler that changes nothing prints the same.
    for (bool wideHook : {false, true}) {
        SCOPED_TRACE(wideHook ? "identity wide display handler" : "no display handler");
        if (wideHook) G->OnGetDisplWideText = [](rtl::TObject*, int, int, std::u16string&) {};
        const std::string text = PrintedText(wideHook ? "display-wide" : "display");
        for (const char* want : {"3.14", "richword", "example.org/eclipses", "Umbra", "Penumbra"})
            EXPECT_NE(text.find(want), std::string::npos) << want;
        // Each raw value must be missing from the page: the full number, the RTF control words,
        // the URL scheme, the data check box's text and the radio cell's text.
        for (const char* not_ : {"3.14159", "rtf1", "http://", "hiddenvalue", "radiotext"})
            EXPECT_EQ(text.find(not_), std::string::npos) << not_;
    }
    // With URLFull the scheme stays.
    G->SetURLFull(true);
    EXPECT_NE(PrintedText("full").find("http://example.org"), std::string::npos);
}

TEST_F(CellPrintFixture, CustomCellSizeAndVerticalPlaceOfLines)
{
    // The size event sets the measured size of a cell.
    TGridPrinter pr(*G);
    int heights[3] = {};
    pr.OnPrintSetRowHeight = [&](rtl::TObject*, int aRow, int& h) { heights[aRow] = h; };
    // For every cell it is asked about the handler checks it is being called for printing with a
    // canvas; only (1,1) gets a custom size.
    G->OnCustomCellSize = [](rtl::TObject*, gui::TCanvas* canvas, int aCol, int aRow, gui::TPoint& size,
                             bool printing) {
        EXPECT_TRUE(printing);
        EXPECT_NE(canvas, nullptr);
        if (aCol == 1 && aRow == 1) size = {1200, 400};
    };
    Preview(pr);
    EXPECT_EQ(pr.MaxWidths()[1], 1200);
    // The printed row height is the custom height plus an eighth of it: 400 + 50 = 450.
    EXPECT_EQ(heights[1], 400 + 400 / 8);
    G->OnCustomCellSize = nullptr;

    // Two lines beside four: at the top, the middle or the bottom of the row.
    G->SetMultilinecells(true);
    G->SetCells(1, 1, "a\r\nc\r\ne\r\no");  // no ascenders or descenders
    G->SetCells(2, 1, "x\r\nz");
    // Row 1's four-line cell prints in 0x0000FF and the two-line cell in 0xFF0000, so Rows can
    // find each block's first and last pixel rows.
    G->OnGetCellPrintColor = [](rtl::TObject*, int aRow, int aCol, gui::TGridDrawState, gui::TBrush*, gui::TFont* font) {
        if (aRow == 1) font->SetColor(aCol == 1 ? gui::TColor(0x0000FF) : gui::TColor(0xFF0000));
    };
    struct Case {
        gridbase::TVAlignment va;
        int topShift, bottomShift;  // of the two lines against the four, in lines
    };
    const Case cases[] = {{gridbase::TVAlignment::vtaTop, 0, -2},
                          {gridbase::TVAlignment::vtaCenter, 1, -1},
                          {gridbase::TVAlignment::vtaBottom, 2, 0}};
    for (const Case& c : cases) {
        G->SetVAlignment(c.va);
        Preview(pr);
        const auto four = Rows(0x0000FF), two = Rows(0xFF0000);
        ASSERT_GE(four.first, 0);
        ASSERT_GE(two.first, 0);
        // These glyphs have no ascenders or descenders, so the ink of four lines spans about three
        // and a half line pitches; a span of 70 pixels gives a pitch of 20.
        const double line = (four.second - four.first) / 3.5;  // about one line's pitch
        SCOPED_TRACE(static_cast<int>(c.va));
        // Centred, the two lines start one pitch below the four and end one pitch above them; each
        // shift may be off by half a pitch.
        EXPECT_NEAR(two.first - four.first, c.topShift * line, line / 2);
        EXPECT_NEAR(two.second - four.second, c.bottomShift * line, line / 2);
    }
}

// Printed markup keeps its size after a closing font tag: the words before
// and after </font> are as high in the PDF as each other.
TEST_F(CellPrintFixture, MarkupKeepsItsSizeAfterAClosingFontTag)
{
    G->SetEnableHTML(true);
    G->SetColWidths(1, 300);
    G->SetCells(1, 1, "<font color=clRed>red</font> after");
    gui::TPrinter printer;
    const std::string pdf = (Dir / "markup.pdf").string(), box = (Dir / "markup.html").string();
    printer.SetOutputFileName(pdf);
    TGridPrinter pr(*G);
    pr.Print(printer);
    // -bbox writes every word of the PDF with its bounding box as HTML, which the lambda below
    // searches.
    ASSERT_EQ(std::system(("pdftotext -bbox " + pdf + " " + box).c_str()), 0);
    // <word xMin="..." yMin="..." xMax="..." yMax="...">text</word>
    auto height = [&](const std::string& word) {
        const std::string html = tectest::ReadText(box);
        // The word's closing tag is found first, then the start of its element behind it; a
        // missing word gives -1, which the ASSERT_GT checks below catch.
        const std::size_t end = html.find(">" + word + "</word>");
        if (end == std::string::npos) return -1.0;
        const std::size_t start = html.rfind("<word", end);
        auto attr = [&](const char* name) {
            const std::size_t p = html.find(std::string(name) + "=\"", start);
            // stod stops at the closing quote, so the text after the attribute's opening quote
            // parses as the number alone.
            return std::stod(html.substr(p + std::strlen(name) + 2));
        };
        return attr("yMax") - attr("yMin");
    };
    const double red = height("red"), after = height("after");
    ASSERT_GT(red, 0);
    ASSERT_GT(after, 0);
    // The two heights, in points, must match within ten percent.
    EXPECT_NEAR(after / red, 1.0, 0.1) << "red " << red << " pt, after " << after << " pt";
}
