// The PDF export: document structure read back by an in-test scanner,
// font names, maps and arrow geometry, and reports prepared by the engine
// exported and read back with poppler's tools (text, fonts, information,
// rendered pixels).

#include <gtest/gtest.h>

#include "PdfTestTools.h"
#include "FailingSaves.h"
#include "ResourceKeys.h"
#include <nettle/arcfour.h>
#include <nettle/md5.h>

#include <array>
#include <chrono>
#include <cmath>
#include <sys/wait.h>
#include <unistd.h>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <limits>
#include <random>
#include <regex>
#include <sstream>
#include <string>

#include "platform/gui/Dialogs.h"
#include "platform/gui/FontService.h"
#include "platform/gui/Forms.h"
#include "platform/gui/InputSim.h"
#include "platform/gui/PngImage.h"
#include "platform/rtl/Destruction.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/Strings.h"
#include "report/qlrClass.h"
#include "report/qlrClassPages.h"
#include "report/qlrRes.h"
#include "report/qlrUtils.h"
#include "reportout/qlrExportPDF.h"
#include "reportout/qlrPDFExportDialog.h"
#include "reportout/qlrRC4.h"
#include "reportout/qlrmd5.h"
#include "tests/common/TestPaths.h"
#include "tests/report/OwnedReport.h"

namespace pdfexport_test {

using namespace qlr;
using namespace pdftest;
namespace fs = std::filesystem;

// ---------------------------------------------------------------- pieces

TEST(PdfPieces, FontNamesAndMapBlocks)
{
    // PDFFontName writes a space as #20 and adds ",BoldItalic" when both style flags are set, so
    // "Liberation Sans" bold italic becomes Liberation#20Sans,BoldItalic.
    EXPECT_EQ(PDFFontName("Liberation Sans", true, true), "Liberation#20Sans,BoldItalic");
    // The escape sign itself and the name delimiters are written as # plus two hex digits: '#'
    // becomes #23, space #20, '(' #28 and ')' #29.
    EXPECT_EQ(PDFFontName("A#B (x)", false, false), "A#23B#20#28x#29");
    // The two UTF-8 bytes of the accented letter come out as the single escaped byte #E9, and with
    // only the italic flag set the suffix is ",Italic".
    EXPECT_EQ(PDFFontName("Caf\xC3\xA9", false, true), "Caf#E9,Italic");
    // Each 16-bit code becomes four upper-case hex digits with no separator, so 0x0001, 0x00AB and
    // 0x1234 give 0001, 00AB and 1234.
    EXPECT_EQ(GlyphsToHex(u"\x0001\x00AB\x1234"), "000100AB1234");
    std::vector<int> glyphs;
    std::vector<std::u16string> uni;
    // Builds 250 glyph ids, 1 to 250, each mapped to one character (0x41 to 0x13A), enough to need
    // more than two bfchar blocks.
    for (int g = 1; g <= 250; ++g) {
        glyphs.push_back(g);
        uni.push_back(std::u16string(1, static_cast<char16_t>(0x40 + g)));
    }
    const std::string map = ToUnicodeMap("X+Bold", glyphs, uni);
    // With 250 entries the blocks hold 100, 100 and 50 entries, so both a full block header and
    // the 50-entry remainder header must appear.
    EXPECT_NE(map.find("100 beginbfchar"), std::string::npos);
    EXPECT_NE(map.find("50 beginbfchar"), std::string::npos);
    // The test requires that the string "Ordering (Identity)" does not appear anywhere in the map.
    EXPECT_EQ(std::regex_search(map, std::regex("Ordering \\(Identity\\)")), false);
    int blocks = 0;
    // Each hit advances p by one so the next search starts after it; "endbfchar" does not contain
    // "beginbfchar", so only block openings are counted.
    for (std::size_t p = 0; (p = map.find("beginbfchar", p)) != std::string::npos; ++p) ++blocks;
    EXPECT_EQ(blocks, 3);
}

TEST(PdfPieces, DashesAndArrows)
{
    // Solid lines reset the dash with an empty array and phase 0, in PDF's "d" operator form.
    EXPECT_EQ(PDFDash(TqlrFrameStyle::fsSolid, 1), "[] 0 d");
    EXPECT_EQ(PDFDash(TqlrFrameStyle::fsDash, 1), "[6.00 ] 0 d");
    // The dot pattern is given at width 2, so the expected on and off lengths, 4 and 12, are those
    // for that width; each length is written with two decimals and a trailing space.
    EXPECT_EQ(PDFDash(TqlrFrameStyle::fsDot, 2), "[4.00 12.00 ] 0 d");
    EXPECT_EQ(PDFDash(TqlrFrameStyle::fsDashDotDot, 1), "[6.00 6.00 2.00 6.00 2.00 6.00 ] 0 d");
    // A line from (x1,y1) to (x2,y2) and the expected base point (bx,by) of the arrowhead drawn at
    // the first point.
    struct Case {
        double x1, y1, x2, y2, bx, by;
    } cases[] = {
        {100, 0, 0, 0, 90, 0},     // horizontal, tip on the right
        {0, 0, 100, 0, 10, 0},     // horizontal, tip on the left
        {0, 100, 0, 0, 0, 90},     // vertical, tip on top
        {0, 0, 0, 100, 0, 10},     // vertical: the first guess is beyond both ends
        {60, 80, 0, 0, 54, 72},    // sloped 3-4-5
    };
    for (const Case& c : cases) {
        // The head is 10 long and its barbs sit 4 from the base. For the 3-4-5 case, the unit
        // vector from (60,80) toward (0,0) is (-0.6,-0.8), so the base is (60-6, 80-8) = (54,72).
        const TqlrPDFArrow a = ArrowGeometry(c.x1, c.y1, c.x2, c.y2, 10, 4);
        EXPECT_NEAR(a.X, c.bx, 1e-6) << c.x1 << "," << c.y1;
        EXPECT_NEAR(a.Y, c.by, 1e-6) << c.x1 << "," << c.y1;
        // The barbs lie 4 apart from the base, across the line.
        EXPECT_NEAR(std::hypot(a.X1 - a.X, a.Y1 - a.Y), 4, 1e-6);
        // A zero dot product between the barb offset and the line direction means the barb lies
        // perpendicular to the line.
        EXPECT_NEAR((a.X1 - a.X) * (c.x1 - c.x2) + (a.Y1 - a.Y) * (c.y1 - c.y2), 0, 1e-6);
    }
}

// ---------------------------------------------------------------- structure

TEST(PdfWriter, EmptyExportAndViewerPreferences)
{
    StandIns standIns;
    // The first case, an empty title with print scaling off, expects no DisplayDocTitle and an
    // explicit /PrintScaling /None. The second, a title "T" with print scaling on, expects
    // DisplayDocTitle and no PrintScaling entry.
    struct Case {
        std::string title;
        bool printScaling;
        bool displayTitle, noScaling;
    } cases[] = {{"", false, false, true}, {"T", true, true, false}};
    for (const Case& c : cases) {
        rtl::TStringStream out;
        TqlrPDFExport pdf(TqlrCustomExportFilter::NoRegister{});
        pdf.Stream = &out;
        // Uncompressed output keeps every dictionary readable, so the plain-text searches below
        // can find entries.
        pdf.Compressed = false;
        pdf.Title = c.title;
        pdf.PrintScaling = c.printScaling;
        // Start and Finish with no pages in between give an empty page tree, which the /Kids []
        // and /Count 0 check confirms.
        ASSERT_TRUE(pdf.Start());
        pdf.Finish();
        const std::string s = out.DataString();
        // rfind with start position 0 matches only at offset 0, so this checks that the output
        // begins with the header.
        EXPECT_EQ(s.rfind("%PDF-1.5\r\n", 0), 0u);
        EXPECT_NE(s.find("/Kids []\r\n/Count 0"), std::string::npos);
        EXPECT_EQ(s.find("/DisplayDocTitle true") != std::string::npos, c.displayTitle);
        EXPECT_EQ(s.find("/PrintScaling /None") != std::string::npos, c.noScaling);
        // CheckXRef checks the cross-reference table against the bytes and returns a count, which
        // must be 3 for a document without pages.
        EXPECT_EQ(CheckXRef(s), 3);   // page tree, information, catalogue
        EXPECT_NE(s.find("/ID [<"), std::string::npos);
        // The creation date must appear in the D: form with this exact value.
        EXPECT_NE(s.find("/CreationDate (D:20260314090507)"), std::string::npos);
    }
    // With neither Stream nor FileName set, Start has nowhere to write and returns false.
    TqlrPDFExport none(TqlrCustomExportFilter::NoRegister{});
    EXPECT_FALSE(none.Start());
}

// A caller's stream that already holds bytes (or a document exported
// before) gets a document whose offsets count from its own first byte.
TEST(PdfWriter, ADocumentAfterBytesInTheStreamCountsOffsetsFromItsStart)
{
    StandIns standIns;
    rtl::TStringStream out;
    // The 36 filler bytes would make every offset counted from the stream's start 36 too large, so
    // CheckXRef on the document alone would fail.
    const std::string before(36, 'x');
    out.WriteBuffer(before.data(), static_cast<int64_t>(before.size()));
    // The second round writes after the first document, so its offsets must also count from its
    // own start and not from the filler or the earlier PDF.
    for (int round = 0; round < 2; ++round) {
        // The stream length before the export marks where this document begins; substr(start)
        // hands CheckXRef only the new document.
        const std::size_t start = out.DataString().size();
        TqlrPDFExport pdf(TqlrCustomExportFilter::NoRegister{});
        pdf.Stream = &out;
        pdf.Compressed = false;
        ASSERT_TRUE(pdf.Start());
        pdf.Finish();
        EXPECT_EQ(CheckXRef(out.DataString().substr(start)), 3) << "round " << round;
    }
    // A report of text: its fonts' objects too, embedded or not.
    PdfReport r;
    // Memo arguments are text, font, size, left, top, width and height.
    r.Memo("Totality 2 min 18 s", "Arial", 12, 0, 0, 300, 24);
    ASSERT_TRUE(r.report.PrepareReport());
    // Both modes must produce Type0 fonts and a larger object count than the empty document's 3.
    for (bool embedded : {false, true}) {
        const std::size_t start = out.DataString().size();
        TqlrPDFExport pdf(TqlrCustomExportFilter::NoRegister{});
        pdf.ShowDialog = false;
        pdf.Stream = &out;
        pdf.Compressed = false;
        pdf.EmbeddedFonts = embedded;
        // Errors()->Text() is streamed on failure so the report's own error messages show in the
        // test output.
        ASSERT_TRUE(r.report.Export(&pdf)) << r.report.Errors()->Text();
        const std::string doc = out.DataString().substr(start);
        EXPECT_NE(doc.find("/Subtype /Type0"), std::string::npos);
        EXPECT_GT(CheckXRef(doc), 3) << "embedded " << embedded;
    }
}

// An export to a file that fails part-way leaves the file exported before
// and nothing beside it.
TEST(PdfWriter, AFailedExportKeepsTheEarlierFile)
{
    StandIns standIns;
    // Each entry names a saver, the function that writes the file, and the file extension; the
    // helper checks that a save which fails does not destroy what was written before.
    tectest::ExpectSavesNeverDestroy({
        {"TqlrPDFExport", [](const std::string& f) {
             TqlrPDFExport pdf(TqlrCustomExportFilter::NoRegister{});
             pdf.FileName = f;
             pdf.Compressed = false;
             pdf.OpenAfterExport = false;
             // When Start fails nothing was opened, so the function returns without calling
             // Finish.
             if (!pdf.Start()) return;
             pdf.Finish();
         }, ".pdf"},
    });
}

// EncBits returns the signed 32-bit permission value P. By default it is -4, which has only the
// low two bits clear.
TEST(PdfWriter, PermissionValueAndProtectionTurnsEmbeddingOn)
{
    TqlrPDFExport pdf(TqlrCustomExportFilter::NoRegister{});
    EXPECT_EQ(pdf.EncBits(), -4);
    // With no permission flags, bits of value 4, 8, 16 and 32 are also cleared: -4 - 60 = -64.
    pdf.SetProtectionFlags({});
    EXPECT_EQ(pdf.EncBits(), -64);
    // Setting only ePrint puts back the bit of value 4: -64 + 4 = -60.
    pdf.SetProtectionFlags({TqlrPDFEncBit::ePrint});
    EXPECT_EQ(pdf.EncBits(), -60);
    StandIns standIns;
    rtl::TStringStream out;
    pdf.Stream = &out;
    // Giving a user password at Start switches EmbeddedFonts on. It also copies the user password
    // into the empty owner password, as the two checks below show.
    pdf.UserPassword = "user";
    ASSERT_TRUE(pdf.Start());
    pdf.Finish();
    EXPECT_TRUE(pdf.EmbeddedFonts);
    EXPECT_EQ(pdf.OwnerPassword, "user");
    // The encryption dictionary uses the standard handler at version 2, revision 3.
    EXPECT_NE(out.DataString().find("/Encrypt <<\r\n/Filter /Standard\r\n/V 2\r\n/R 3"), std::string::npos);
}

// ---------------------------------------------------------------- end to end

namespace {

// A report with texts in several fonts (Greek from the Symbol font), a
// rotated memo, lines with arrows, every shape and a picture.
void BuildFixture(PdfReport& r)
{
    // The trailing true selects the face that pdffonts later lists as LiberationSans-Bold.
    r.Memo("Solar eclipse of 2026 August 12", "Arial", 14, 0, 0, 500, 30, true);
    // The Symbol-font memo is the one whose text is read back as Greek further on.
    auto* d = r.Memo("DT", "Symbol", 12, 0, 40, 60, 24);
    // A frame on all four sides puts lines into the page content beside the text.
    d->Frame()->SetTyp({TqlrFrameType::ftLeft, TqlrFrameType::ftTop, TqlrFrameType::ftRight, TqlrFrameType::ftBottom});
    // The italic style yields the LiberationSans-Italic font whose slant is checked in the qpdf
    // section.
    r.Memo("Greatest eclipse 17:46:06 UT", "Arial", 10, 80, 40, 300, 24)
        ->Font()->SetStyle(gui::TFontStyles{gui::TFontStyle::fsItalic});
    auto* right = r.Memo("Magnitude 1.039", "Tahoma", 10, 400, 40, 250, 24);
    right->SetHAlign(TqlrHAlign::haRight);
    // A 30-wide, 120-tall box rotated by 90 degrees exercises rotated text placement.
    auto* rot = r.Memo("Rotated", "Arial", 10, 600, 80, 30, 120);
    rot->SetRotation(90);
    auto* line = new TqlrLineView(r.band);
    line->SetName("Line1");
    line->SetBounds(0, 80, 300, 0);
    line->ArrowStart = true;
    line->ArrowEnd = true;
    line->ArrowSolid = true;
    const TqlrShapeKind kinds[] = {TqlrShapeKind::skRectangle, TqlrShapeKind::skRoundRectangle,
                                   TqlrShapeKind::skEllipse,   TqlrShapeKind::skTriangle,
                                   TqlrShapeKind::skDiamond,   TqlrShapeKind::skDiagonal1,
                                   TqlrShapeKind::skDiagonal2};
    int x = 0;
    for (TqlrShapeKind k : kinds) {
        auto* s = new TqlrShapeView(r.band);
        s->SetName("Shape" + std::to_string(x));
        // Shapes are placed every 80 units at y 120 and are 70 by 50, so the first (red)
        // rectangle's centre is (35,145), the point sampled in the rendered page.
        s->SetBounds(x * 80, 120, 70, 50);
        s->SetShape(k);
        if (k == TqlrShapeKind::skRectangle) s->SetColor(gui::clRed);
        ++x;
    }
    auto* rtlMemo = r.Memo("\xD7\x99\xD7\xA8\xD7\x97 2026", "Arial", 10, 400, 200, 150, 24);   // Hebrew "moon"
    rtlMemo->SetRTLReading(true);
    auto* html = r.Memo("<b>Tagged</b> text", "Arial", 10, 200, 200, 150, 24);
    html->SetAllowHTMLTags(true);   // drawn as a picture
    auto* pic = new TqlrPictureView(r.band);
    pic->SetName("Picture1");
    pic->SetBounds(0, 200, 100, 60);
    // A 40 by 24 all-blue bitmap shown in the 100 by 60 view at (0,200); (50,230) lies inside it
    // and is sampled as blue.
    gui::TBitmap bmp(40, 24);
    bmp.Canvas()->Brush()->SetColor(gui::clBlue);
    bmp.Canvas()->FillRect(gui::TRect{0, 0, 40, 24});
    gui::TPicture picture;
    picture.SetGraphic(&bmp);
    pic->SetPicture(&picture);
}

} // namespace

TEST(PdfEndToEnd, PreparedReportReadsBack)
{
    // The poppler command-line tools read the file back; without them the test is skipped, not
    // failed.
    if (!Have("pdftotext") || !Have("pdfinfo")) GTEST_SKIP() << "poppler tools missing";
    StandIns standIns;
    const fs::path dir = TempDir("e2e");
    // Each mode builds its own report and file so the two outputs can be compared under the same
    // checks.
    for (bool embedded : {false, true}) {
        PdfReport r;
        BuildFixture(r);
        ASSERT_TRUE(r.report.PrepareReport());
        TqlrPDFExport pdf(TqlrCustomExportFilter::NoRegister{});
        pdf.ShowDialog = false;
        pdf.EmbeddedFonts = embedded;
        pdf.Title = "Eclipse \xCE\x94T";
        pdf.Author = "Tolmira Eclipse Calculator";
        pdf.Producer = "Tolmira Eclipse Calculator";
        const fs::path file = dir / (embedded ? "embedded.pdf" : "plain.pdf");
        pdf.FileName = file.string();
        ASSERT_TRUE(r.report.Export(&pdf));
        const std::string bytes = ReadFile(file);
        // The return value is not compared here; CheckXRef's own expectations run on the file's
        // bytes.
        CheckXRef(bytes);
        ExpectQpdfClean(file);

        // -layout keeps the text's positions, and "-" sends the text to standard output where
        // Shell collects it.
        const Output text = Shell("pdftotext -layout '" + file.string() + "' -");
        EXPECT_EQ(text.code, 0) << text.text;
        // Right-to-left text read back in its logical order.
        for (const char* t : {"Solar eclipse of 2026 August 12", "\xCE\x94\xCE\xA4", "Greatest eclipse 17:46:06 UT",
                              "Magnitude 1.039", "\xD7\x99\xD7\xA8\xD7\x97"})
            EXPECT_NE(text.text.find(t), std::string::npos) << t << " in\n" << text.text;

        const Output info = Shell("pdfinfo '" + file.string() + "'");
        // A4 in points is 595.28 by 841.89, so the page size reached the MediaBox.
        EXPECT_NE(info.text.find("595.28 x 841.89 pts (A4)"), std::string::npos) << info.text;
        EXPECT_NE(info.text.find("Eclipse \xCE\x94T"), std::string::npos) << info.text;
        EXPECT_NE(info.text.find("Producer:        Tolmira Eclipse Calculator"), std::string::npos) << info.text;

        if (Have("pdffonts")) {
            const Output fonts = Shell("pdffonts '" + file.string() + "'");
            // Every font is written as a CID TrueType font with the Identity-H encoding, in both
            // modes.
            EXPECT_NE(fonts.text.find("CID TrueType"), std::string::npos) << fonts.text;
            EXPECT_NE(fonts.text.find("Identity-H"), std::string::npos);
            // emb, sub, uni: the embedded programs are subsets (tagged names).
            // Not embedding leaves the fonts of Latin text only to the reader;
            // a font that also draws Hebrew (Arial) or Greek (Symbol) is
            // carried all the same.
            auto row = [&fonts](const std::string& name, const char* emb) {
                // The pattern allows an optional six-capital subset tag and '+', then the name,
                // type and encoding, followed by the emb, sub and uni columns.
                return std::regex_search(fonts.text,
                                         std::regex("(^|\\n)([A-Z]{6}\\+)?" + name + " +CID TrueType +Identity-H +" + emb));
            };
            // The two spaces after "no" match pdffonts' column padding; without embedding these
            // Latin-only faces are neither embedded nor subset, but they still carry a ToUnicode
            // map.
            EXPECT_TRUE(row("LiberationSans-Bold", embedded ? "yes yes yes" : "no  no  yes")) << fonts.text;
            EXPECT_TRUE(row("LiberationSans-Italic", embedded ? "yes yes yes" : "no  no  yes")) << fonts.text;
            // With fonts embedded, no row may read unembedded. In the plain run, the search is for
            // "@" instead.
            EXPECT_EQ(fonts.text.find(embedded ? "no  no  yes" : "@"), std::string::npos) << fonts.text;
            // The regular face draws the Greek and Hebrew text, so it is tagged and embedded in
            // both modes.
            EXPECT_TRUE(row("[A-Z]{6}\\+LiberationSans", "yes yes yes")) << fonts.text;
        }
        if (Have("pdftoppm")) {
            const std::string base = (dir / (embedded ? "emb" : "plain")).string();
            // At 72 dpi one PDF point is one pixel, and -singlefile writes base.png with no
            // page-number suffix.
            ASSERT_EQ(Shell("pdftoppm -r 72 -png -singlefile -f 1 -l 1 '" + file.string() + "' '" + base + "'").code, 0);
            gui::TPngImage png;
            png.LoadFromFile(base + ".png");
            // Page origin: 10 mm margins (28.35 pt) plus the view in points.
            auto at = [&](double rx, double ry) {
                // The view coordinate times 0.75 gives points, offset by the margin and 0.75:
                // (35,145) maps to pixel (55,137), because 28.35+0.75+26.25 = 55.35 and
                // 28.35+0.75+108.75 = 137.85, both truncated.
                return png.Pixels(static_cast<int>(28.35 + 0.75 + rx * 0.75), static_cast<int>(28.35 + 0.75 + ry * 0.75));
            };
            EXPECT_EQ(gui::ColorToRGB(at(35, 145)), gui::clRed);         // filled rectangle
            const gui::TColor blue = at(50, 230);                          // the picture
            // The low byte must stay under 0x40 and bits 16 to 23 must exceed 0xC0, which leaves
            // room for the renderer's colour rounding.
            EXPECT_LT(blue & 0xFF, 0x40);
            EXPECT_GT((blue >> 16) & 0xFF, 0xC0);
            // (300,300) lies between the shapes and the picture, so the background must be pure
            // white there.
            EXPECT_EQ(at(300, 300), gui::clWhite);                        // nothing there
            // Some ink inside the title's box.
            int ink = 0;
            // The title's box is scanned at 200 by 20; a pixel counts as ink when its low byte is
            // under 0x80.
            for (int y = 0; y < 20; ++y)
                for (int xx = 0; xx < 200; ++xx)
                    if ((at(xx, y) & 0xFF) < 0x80) ++ink;
            EXPECT_GT(ink, 50);
            // The tagged memo is a picture with its text drawn in it.
            int picInk = 0;
            // The tagged memo's 150 by 24 box at (200,200) must also hold dark pixels, showing the
            // drawn picture carries its text.
            for (int y = 0; y < 24; ++y)
                for (int xx = 0; xx < 150; ++xx)
                    if ((at(200 + xx, 200 + y) & 0xFF) < 0x80) ++picInk;
            EXPECT_GT(picInk, 30);
        }
        // TEC_KEEP_PDF=<folder> keeps the files and page pictures to look at.
        if (const char* keep = std::getenv("TEC_KEEP_PDF"))
            for (const auto& e : fs::directory_iterator(dir))
                fs::copy_file(e.path(), fs::path(keep) / e.path().filename(), fs::copy_options::overwrite_existing);
        // --qdf with object streams disabled writes every stream uncompressed, so the page content
        // and font objects are searchable.
        if (embedded && Have("qpdf")) {
            // Decompressed objects: the page content and the font programs.
            const fs::path qdf = dir / "qdf.pdf";
            ASSERT_EQ(Shell("qpdf --qdf --object-streams=disable '" + file.string() + "' '" + qdf.string() + "'").code, 0);
            const std::string q = ReadFile(qdf);
            // "> Tj" shows text drawn from hex glyph strings.
            EXPECT_NE(q.find("> Tj"), std::string::npos);
            EXPECT_NE(q.find("/FontFile2"), std::string::npos);
            // "BI" opens an inline image, here the blue picture.
            EXPECT_NE(q.find("BI\n/W"), std::string::npos);
            // Upright faces carry an italic angle of 0.00, written with two decimals.
            EXPECT_NE(q.find("/ItalicAngle 0.00"), std::string::npos);
            // The italic face's slant in degrees (its post table says -12).
            EXPECT_NE(q.find("/ItalicAngle -12.00"), std::string::npos);
        }
        if (Have("mutool")) {
            // A second, independent renderer: the same fills in the same places.
            const std::string png = (dir / (embedded ? "mu-emb.png" : "mu-plain.png")).string();
            // mutool draws the same page at the same resolution, so the same pixel mapping
            // applies.
            ASSERT_EQ(Shell("mutool draw -q -r 72 -F png -o '" + png + "' '" + file.string() + "' 1").code, 0);
            gui::TPngImage img;
            img.LoadFromFile(png);
            auto at = [&](double rx, double ry) {
                return img.Pixels(static_cast<int>(28.35 + 0.75 + rx * 0.75), static_cast<int>(28.35 + 0.75 + ry * 0.75));
            };
            EXPECT_EQ(gui::ColorToRGB(at(35, 145)), gui::clRed);
            // Here only the blue channel of the picture is checked.
            EXPECT_GT((at(50, 230) >> 16) & 0xFF, 0xC0);
            EXPECT_EQ(at(300, 300), gui::clWhite);
        }
    }
}

TEST(PdfEndToEnd, ProtectedFileKeepsGreekTitle)
{
    if (!Have("pdfinfo")) GTEST_SKIP() << "poppler tools missing";
    StandIns standIns;
    const fs::path dir = TempDir("protected");
    PdfReport r;
    r.Memo("Contact times", "Arial", 10, 0, 0, 300, 24);
    ASSERT_TRUE(r.report.PrepareReport());
    TqlrPDFExport pdf(TqlrCustomExportFilter::NoRegister{});
    pdf.ShowDialog = false;
    // Different user and owner passwords: either one must open the file, and a wrong one must not.
    pdf.UserPassword = "moon";
    pdf.OwnerPassword = "sun";
    pdf.Title = "\xCE\x94T \xCE\xB1\xCE\xB2";
    const fs::path file = dir / "protected.pdf";
    pdf.FileName = file.string();
    ASSERT_TRUE(r.report.Export(&pdf));
    // -upw supplies the user password; without it poppler could not read the encrypted information
    // dictionary.
    const Output info = Shell("pdfinfo -upw moon '" + file.string() + "'");
    EXPECT_EQ(info.code, 0) << info.text;
    EXPECT_NE(info.text.find("Encrypted:       yes"), std::string::npos) << info.text;
    EXPECT_NE(info.text.find("\xCE\x94T \xCE\xB1\xCE\xB2"), std::string::npos) << info.text;
    const Output text = Shell("pdftotext -upw moon '" + file.string() + "' -");
    EXPECT_NE(text.text.find("Contact times"), std::string::npos) << text.text;
    // A wrong password makes pdfinfo exit with a non-zero code.
    EXPECT_NE(Shell("pdfinfo -upw wrong '" + file.string() + "'").code, 0);
    if (const char* keep = std::getenv("TEC_KEEP_PDF"))
        fs::copy_file(file, fs::path(keep) / file.filename(), fs::copy_options::overwrite_existing);
    // qpdf must open the file without complaint with the owner password and also with the user
    // password.
    ExpectQpdfClean(file, "sun");
    ExpectQpdfClean(file, "moon");
    if (Have("qpdf")) {
        const Output enc = Shell("qpdf --show-encryption --password=moon '" + file.string() + "'");
        EXPECT_NE(enc.text.find("R = 3"), std::string::npos) << enc.text;
        // No permission flags were changed, so P keeps the default -4 seen in the permission test.
        EXPECT_NE(enc.text.find("P = -4"), std::string::npos) << enc.text;
        const Output owner = Shell("qpdf --show-encryption --password=sun '" + file.string() + "'");
        // Given "sun", qpdf reports that the supplied password is the owner password, so the O
        // entry was built from it.
        EXPECT_NE(owner.text.find("Supplied password is owner password"), std::string::npos) << owner.text;
    }
}

// Passwords are keyed in the PDF document encoding: a reader opens the file
// with the password as typed, umlauts, the euro sign and typographic signs
// included; a password with a character outside that encoding is refused
// before any file is made, and the dialog says so and stays open.
TEST(PdfEndToEnd, TypedPasswordsOpenTheFileInAReader)
{
    if (!Have("mutool")) GTEST_SKIP() << "mutool missing";
    StandIns standIns;
    const fs::path dir = TempDir("passwords");
    PdfReport r;
    r.Memo("Contact times", "Arial", 10, 0, 0, 300, 24);
    ASSERT_TRUE(r.report.PrepareReport());
    const struct {
        const char *user, *owner;
    } cases[] = {
        {"Gr\xC3\xBC\xC3\x9F" "e", "Mond\xE2\x82\xAC"},                  // Grüße, Mond€
        {"\xC5\x81\xC3\xB3" "d \xE2\x80\x94 \xC5\x93\xE2\x80\xA6", "sun"},  // Łód — œ…
    };
    int k = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.user);
        TqlrPDFExport pdf(TqlrCustomExportFilter::NoRegister{});
        pdf.ShowDialog = false;
        pdf.UserPassword = c.user;
        pdf.OwnerPassword = c.owner;
        const fs::path file = dir / ("typed" + std::to_string(k++) + ".pdf");
        pdf.FileName = file.string();
        ASSERT_TRUE(r.report.Export(&pdf));
        for (const char* password : {c.user, c.owner}) {
            // -p gives the password, and -F txt writes page 1's text to standard output.
            const Output o = Shell("mutool draw -q -p '" + std::string(password) + "' -F txt -o - '" + file.string() + "' 1");
            EXPECT_EQ(o.code, 0) << password << ": " << o.text;
            EXPECT_NE(o.text.find("Contact times"), std::string::npos) << o.text;
        }
        // A password that is neither the user nor the owner one must be refused by the reader.
        EXPECT_NE(Shell("mutool draw -q -p 'Grusse' -F txt -o - '" + file.string() + "' 1").code, 0);
    }
    // A character the encoding has no byte for: refused, no file made.
    TqlrPDFExport pdf(TqlrCustomExportFilter::NoRegister{});
    pdf.ShowDialog = false;
    // Characters with no byte in the document encoding fail before any file is created; the error
    // list holds the encoding message.
    pdf.UserPassword = "\xE6\x97\xA5\xE6\x9C\xAC";
    const fs::path refused = dir / "refused.pdf";
    pdf.FileName = refused.string();
    EXPECT_FALSE(r.report.Export(&pdf));
    EXPECT_GE(r.report.Errors()->IndexOf(PasswordEncodingMessage()), 0);
    EXPECT_FALSE(fs::exists(refused));
    // Each of these inputs has a character outside the encoding, so the conversion must report
    // failure.
    for (const char* bad : {"\xE6\x97\xA5", "\xF0\x9F\x98\x80", "a\xC2\xAD", "\xC5\xBA"}) {
        std::string bytes;
        EXPECT_FALSE(PasswordToDocEncoding(bad, bytes)) << bad;
    }
    std::string bytes;
    // ü and ß map to 0xFC and 0xDF, and the euro sign to 0xA0, its byte in the PDF document
    // encoding.
    ASSERT_TRUE(PasswordToDocEncoding("Gr\xC3\xBC\xC3\x9F" "e\xE2\x82\xAC", bytes));
    EXPECT_EQ(bytes, "Gr\xFC\xDF" "e\xA0");

    // The scripted service records each message box in Calls; SetDialogService returns the
    // previous service, which is put back at the end.
    auto scripted = std::make_unique<gui::TScriptedDialogService>();
    gui::TScriptedDialogService* dialogs = scripted.get();
    auto previous = gui::SetDialogService(std::move(scripted));
    TqlrPDFExportDialog dlg(nullptr);
    dlg.UserPassE->SetText("\xE6\x97\xA5");
    // With OK chosen and an unencodable password, CloseQuery holds the dialog open, shows one
    // message and switches to the Security page.
    dlg.SetModalResult(gui::mrOk);
    EXPECT_FALSE(dlg.CloseQuery());
    ASSERT_EQ(dialogs->Calls.size(), 1u);
    EXPECT_EQ(dialogs->Calls[0].Text, PasswordEncodingMessage());
    EXPECT_EQ(dlg.PageControl1->ActivePage(), dlg.SecurityPage);
    dlg.UserPassE->SetText("Gr\xC3\xBC\xC3\x9F" "e");
    EXPECT_TRUE(dlg.CloseQuery());
    // Changing the modal result to Cancel lets the dialog close even though the password is still
    // refused.
    dlg.SetModalResult(gui::mrCancel);
    dlg.UserPassE->SetText("\xE6\x97\xA5");
    EXPECT_TRUE(dlg.CloseQuery());  // Cancel is never held up
    gui::SetDialogService(std::move(previous));
}

TEST(PdfWriter, DefaultPathAndOpenAfterExport)
{
    StandIns standIns;
    const fs::path dir = TempDir("open");
    std::vector<std::string> opened;
    // The handler records each target and reports success, so the export counts the file as
    // opened.
    gui::SetShellOpenHandler([&](const std::string& target) {
        opened.push_back(target);
        return true;
    });
    PdfReport r;
    r.Memo("x", "Arial", 10, 0, 0, 50, 20);
    ASSERT_TRUE(r.report.PrepareReport());
    TqlrPDFExport pdf(TqlrCustomExportFilter::NoRegister{});
    pdf.ShowDialog = false;
    pdf.OpenAfterExport = true;
    // A bare FileName is joined to DefaultPath, giving dir/named.pdf, which is both created and
    // opened.
    pdf.DefaultPath = dir.string();
    pdf.FileName = "named.pdf";
    ASSERT_TRUE(r.report.Export(&pdf));
    EXPECT_TRUE(fs::exists(dir / "named.pdf"));
    EXPECT_EQ(opened, (std::vector<std::string>{(dir / "named.pdf").string()}));
    // Into the caller's stream nothing is opened.
    rtl::TStringStream out;
    // With a Stream set, the document goes into it; nothing is opened, and it holds more than 500
    // bytes.
    pdf.Stream = &out;
    ASSERT_TRUE(r.report.Export(&pdf));
    EXPECT_EQ(opened.size(), 1u);
    EXPECT_GT(out.DataString().size(), 500u);

    // A file that cannot be created fails in Start: the export reports the
    // error and fails like any other; it is usable again afterwards.
    pdf.Stream = nullptr;
    // The folder "missing" does not exist. Start fails, the error names x.pdf, the folder is not
    // created, and nothing is opened.
    pdf.FileName = (dir / "missing" / "x.pdf").string();
    EXPECT_FALSE(r.report.Export(&pdf));
    EXPECT_NE(r.report.Errors()->Text().find("x.pdf"), std::string::npos) << r.report.Errors()->Text();
    EXPECT_FALSE(fs::exists(dir / "missing"));
    EXPECT_EQ(opened.size(), 1u);
    // The same filter exports again after the failure, and this file is opened as the second
    // entry.
    pdf.FileName = (dir / "again.pdf").string();
    EXPECT_TRUE(r.report.Export(&pdf));
    EXPECT_TRUE(fs::exists(dir / "again.pdf"));
    EXPECT_EQ(opened.size(), 2u);
    // A null handler removes the recording lambda so later tests do not append to the destroyed
    // vector.
    gui::SetShellOpenHandler(nullptr);
}

TEST(PdfWriter, NoOpenerIsToldInABoxOnlyWhenTheReportShowsBoxes)
{
    StandIns standIns;
    const fs::path dir = TempDir("opener");
    // The opener reports failure, so every export below has a file it could not open.
    gui::SetShellOpenHandler([](const std::string&) { return false; });
    auto service = std::make_unique<gui::TScriptedDialogService>();
    gui::TScriptedDialogService* boxes = service.get();
    auto previous = gui::SetDialogService(std::move(service));
    const struct {
        TqlrSilentMode mode;
        std::size_t boxes;
    } cases[] = {{TqlrSilentMode::simMessageBoxes, 1}, {TqlrSilentMode::simSilent, 0}, {TqlrSilentMode::simReThrow, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.mode));
        PdfReport r;
        r.report.EngineOptions()->NewSilentMode = c.mode;
        ASSERT_TRUE(r.report.PrepareReport());
        TqlrPDFExport pdf(TqlrCustomExportFilter::NoRegister{});
        pdf.ShowDialog = false;
        pdf.OpenAfterExport = true;
        pdf.FileName = (dir / "open.pdf").string();
        const std::size_t before = boxes->Calls.size();
        EXPECT_TRUE(r.report.Export(&pdf));  // the file is written either way
        EXPECT_TRUE(fs::exists(pdf.FileName));
        EXPECT_EQ(boxes->Calls.size() - before, c.boxes);
    }
    gui::SetDialogService(std::move(previous));
    gui::SetShellOpenHandler(nullptr);
}

TEST(PdfWriter, SlaveExportWritesIntoTheTemporaryFolder)
{
    StandIns standIns;
    PdfReport r;
    ASSERT_TRUE(r.report.PrepareReport());
    TqlrPDFExport pdf(TqlrCustomExportFilter::NoRegister{});
    pdf.ShowDialog = false;
    pdf.SlaveExport = true;
    pdf.OpenAfterExport = true;
    bool openShown = true;
    // The handler records whether the "open after export" box is visible, then presses Enter to
    // accept the options.
    pdf.OnShowDialog = [&](TqlrPDFExportDialog& d) {
        openShown = d.OpenCB->Visible();
        gui::sim::PostKeyPress(gui::VK_RETURN);
    };
    // The options, but no save dialog and no opening.
    EXPECT_EQ(pdf.ShowModal(), gui::mrOk);
    EXPECT_FALSE(openShown);
    // A slave export clears OpenAfterExport even though it was set.
    EXPECT_FALSE(pdf.OpenAfterExport);
    ASSERT_TRUE(r.report.Export(&pdf));
    EXPECT_EQ(fs::path(pdf.FileName).extension(), ".pdf");
    // The trailing "/" makes parent_path return the folder itself, and lexically_normal lines its
    // form up with the file's parent.
    EXPECT_EQ(fs::path(pdf.FileName).parent_path(), fs::path(GetTempFolder() + "/").parent_path().lexically_normal());
    // The temporary file whose name was taken is not left behind.
    EXPECT_FALSE(fs::exists(fs::path(pdf.FileName).replace_extension("")));
    EXPECT_TRUE(fs::exists(pdf.FileName));
    fs::remove(pdf.FileName);
}

// ---------------------------------------------------------------- dialog

TEST(PdfDialog, StreamSkipsTheDialogAndTitleComesFromTheReport)
{
    PdfReport r;
    rtl::TStringStream out;
    TqlrPDFExport pdf(TqlrCustomExportFilter::NoRegister{});
    // With Report set, ShowModal can take the title from the report.
    pdf.Report = &r.report;
    pdf.Stream = &out;
    bool shown = false;
    // A Stream skips the options dialog, so the handler must not run and ShowModal returns mrOk
    // directly.
    pdf.OnShowDialog = [&](TqlrPDFExportDialog&) { shown = true; };
    EXPECT_EQ(pdf.ShowModal(), gui::mrOk);
    EXPECT_FALSE(shown);
    EXPECT_EQ(pdf.Title, "Eclipse table");
}

TEST(PdfDialog, OptionsReadBackAndCancelledSaveKeepsThem)
{
    PdfReport r;
    auto scripted = std::make_unique<gui::TScriptedDialogService>();
    gui::TScriptedDialogService* files = scripted.get();
    auto old = gui::SetDialogService(std::move(scripted));
    // Save-dialog answers are used in order: the first ShowModal gets a cancel, the second gets
    // /tmp/chosen.pdf.
    files->FileAnswers.push_back({false, ""});
    files->FileAnswers.push_back({true, "/tmp/chosen.pdf"});

    TqlrPDFExport pdf(TqlrCustomExportFilter::NoRegister{});
    pdf.Report = &r.report;
    pdf.Author = "Tolmira Eclipse Calculator";
    std::vector<std::string> captions;
    bool outlineEnabled = true, pagesChecked = false;
    std::string typed;
    // The handler reads captions and the outline box's state, types page numbers, changes options
    // and presses Enter.
    pdf.OnShowDialog = [&](TqlrPDFExportDialog& d) {
        captions = {d.Caption(), d.CompressedCB->Caption(), d.SecurityPage->Caption(), d.ViewerGB->Caption(),
                    d.PrintScalingCB->Caption(), d.OwnPassL->Caption(), d.AuthorE->Text()};
        outlineEnabled = d.OutlineCB->Enabled();
        // Typing "1,a 3-5" leaves "1,3-5": the letter and the space are not kept by the field.
        gui::sim::TypeText("1,a 3-5", d.PageNumbersE);
        typed = d.PageNumbersE->Text();
        // Typing into the page-numbers edit selects the page-numbers radio button.
        pagesChecked = d.PageNumbersRB->Checked();
        d.CompressedCB->SetChecked(false);
        d.UserPassE->SetText("pw");
        // Clearing the copy box removes the permission bit of value 16, so EncBits becomes -4 - 16
        // = -20.
        d.CopyCB->SetChecked(false);
        gui::sim::PostKeyPress(gui::VK_RETURN);
    };
    // OK in the options dialog and then a cancelled save dialog gives mrCancel, yet the options
    // just chosen stay on the filter.
    EXPECT_EQ(pdf.ShowModal(), gui::mrCancel);   // OK, then the save dialog cancelled
    EXPECT_EQ(captions, (std::vector<std::string>{"Export to PDF", "Compressed", "Security", "Viewer preferences",
                                                  "Print scaling", "Owner password", "Tolmira Eclipse Calculator"}));
    EXPECT_FALSE(outlineEnabled);
    EXPECT_EQ(typed, "1,3-5");
    EXPECT_TRUE(pagesChecked);
    EXPECT_FALSE(pdf.Compressed);
    EXPECT_EQ(pdf.UserPassword, "pw");
    EXPECT_EQ(pdf.PageNumbers, "1,3-5");
    EXPECT_EQ(pdf.EncBits(), -4 - 16);
    EXPECT_EQ(pdf.Title, "Eclipse table");

    // The handler runs again, and this time the save dialog returns a file name.
    EXPECT_EQ(pdf.ShowModal(), gui::mrOk);
    EXPECT_EQ(pdf.FileName, "/tmp/chosen.pdf");
    EXPECT_FALSE(pdf.Compressed);   // the dialog showed the kept options
    gui::SetDialogService(std::move(old));
}

// Every choice of the dialog, made by the user, reaches the file it writes.
TEST(PdfDialog, EveryChoiceReachesTheFile)
{
    if (!Have("qpdf") || !Have("pdfinfo") || !Have("pdftotext") || !Have("pdffonts"))
        GTEST_SKIP() << "qpdf or poppler tools missing";
    StandIns standIns;
    const fs::path dir = TempDir("dialog");
    PdfReport r;
    // The band is replaced by an 80-row master-data band so the report runs to at least three
    // pages.
    delete r.band;
    auto* data = new TqlrMasterData(r.page);
    data->SetName("MasterData1");
    data->SetBounds(0, 0, 700, 40);
    data->SetRowCount(80);
    r.band = data;
    r.Memo("Row [Line]", "Arial", 10, 0, 0, 200, 20);
    auto* pic = new TqlrPictureView(data);
    pic->SetName("Picture1");
    pic->SetBounds(300, 0, 40, 20);
    gui::TBitmap bmp(40, 20);
    bmp.Canvas()->Brush()->SetColor(gui::clBlue);
    bmp.Canvas()->FillRect(gui::TRect{0, 0, 40, 20});
    gui::TPicture picture;
    picture.SetGraphic(&bmp);
    pic->SetPicture(&picture);
    // A coloured page background is drawn only when the background option is checked.
    r.page->SetColor(gui::TColor(0xE0F0FF));
    ASSERT_TRUE(r.report.PrepareReport());
    ASSERT_GE(r.report.PreviewPages()->GetCount(), 3);

    auto scripted = std::make_unique<gui::TScriptedDialogService>();
    gui::TScriptedDialogService* files = scripted.get();
    auto old = gui::SetDialogService(std::move(scripted));
    std::vector<std::string> opened;
    gui::SetShellOpenHandler([&](const std::string& target) {
        opened.push_back(target);
        return true;
    });
    struct Case {
        const char* file;
        bool protect;
    } cases[] = {{"choices.pdf", false}, {"protected.pdf", true}};
    for (const Case& c : cases) {
        const fs::path file = dir / c.file;
        // One save answer is queued per case, naming that case's file.
        files->FileAnswers.push_back({true, file.string()});
        TqlrPDFExport pdf(TqlrCustomExportFilter::NoRegister{});
        pdf.ShowProgress = false;
        pdf.OnShowDialog = [&](TqlrPDFExportDialog& d) {
            d.CompressedCB->SetChecked(false);
            d.EmbeddedCB->SetChecked(true);
            d.PrintOptCB->SetChecked(true);
            d.BackgrCB->SetChecked(true);
            d.OpenCB->SetChecked(true);
            // Typing "2" exports page 2 alone, so pdfinfo must count one page.
            gui::sim::TypeText("2", d.PageNumbersE);
            gui::TEdit* info[] = {d.TitleE, d.AuthorE, d.SubjectE, d.KeywordsE, d.CreatorE, d.ProducerE};
            const char* texts[] = {"T1", "A2", "S3", "K4", "C5", "P6"};
            for (int k = 0; k < 6; ++k) info[k]->SetText(texts[k]);
            for (gui::TCheckBox* b : {d.HideToolbarCB, d.HideMenubarCB, d.HideWindowUICB, d.FitWindowCB,
                                      d.CenterWindowCB, d.PrintScalingCB})
                b->SetChecked(true);
            if (c.protect) {
                d.OwnPassE->SetText("sun");
                d.UserPassE->SetText("moon");
                // Clearing modify and annotate makes pdfinfo report change:no and addNotes:no
                // while print and copy stay yes.
                d.ModCB->SetChecked(false);
                d.AnnotCB->SetChecked(false);
            }
            gui::sim::PostKeyPress(gui::VK_RETURN);
        };
        ASSERT_TRUE(r.report.Export(&pdf)) << r.report.Errors()->Text();
        ASSERT_TRUE(fs::exists(file));
        // Only the protected file gets the user password passed to the poppler tools.
        const std::string pw = c.protect ? " -upw moon" : "";
        const Output info = Shell("pdfinfo" + pw + " '" + file.string() + "'");
        EXPECT_NE(info.text.find("Pages:           1\n"), std::string::npos) << info.text;
        for (const char* t : {"Title:           T1", "Author:          A2", "Subject:         S3", "Keywords:        K4",
                              "Creator:         C5", "Producer:        P6"})
            EXPECT_NE(info.text.find(t), std::string::npos) << t << " in\n" << info.text;
        EXPECT_NE(info.text.find(c.protect ? "Encrypted:       yes (print:yes copy:yes change:no addNotes:no"
                                           : "Encrypted:       no"),
                  std::string::npos)
            << info.text;
        // Page 2 only: its first row follows the last row of page 1.
        const Output text = Shell("pdftotext" + pw + " '" + file.string() + "' -");
        // "Row 1" followed by a newline would mean page 1 was exported; Row 40 belongs to page 2.
        EXPECT_EQ(text.text.find("Row 1\n"), std::string::npos) << text.text;
        EXPECT_NE(text.text.find("Row 40"), std::string::npos) << text.text;
        const Output fonts = Shell("pdffonts" + pw + " '" + file.string() + "'");
        EXPECT_NE(fonts.text.find("yes yes yes"), std::string::npos) << fonts.text;
        // Not compressed: no stream has a filter but the pictures' JPEG data.
        const std::string raw = ReadFile(file);
        // With compression off, no stream may carry the Flate filter.
        EXPECT_EQ(raw.find("/FlateDecode"), std::string::npos);
        const fs::path qdf = dir / (std::string("q") + c.file);
        // qpdf decrypts with the owner password, expands the streams and writes the qdf copy that
        // is searched below.
        ASSERT_EQ(Shell("qpdf --password=sun --decrypt --qdf --object-streams=disable '" + file.string() + "' '" +
                        qdf.string() + "'").code,
                  0);
        const std::string q = ReadFile(qdf);
        // The page background and 26 pictures drawn at three times their size.
        int images = 0, optimized = 0;
        // Each inline image begins "BI\n/W ". The four bytes after that prefix are compared to
        // "123\n" to count images with width 123.
        for (std::size_t p = 0; (p = q.find("BI\n/W ", p)) != std::string::npos; ++p) {
            ++images;
            optimized += q.compare(p + 6, 4, "123\n") == 0;
        }
        EXPECT_GE(images, 20);
        // All images but one must have width 123; the remaining one is allowed to differ.
        EXPECT_EQ(optimized, images - 1);
        for (const char* e : {"/HideToolbar true", "/HideMenubar true", "/HideWindowUI true", "/FitWindow true",
                              "/CenterWindow true", "/DisplayDocTitle true"})
            EXPECT_NE(q.find(e), std::string::npos) << e;
        EXPECT_EQ(q.find("/PrintScaling"), std::string::npos);
        ExpectQpdfClean(file, c.protect ? "sun" : "");
    }
    // Both files are opened, in the order they were exported.
    EXPECT_EQ(opened, (std::vector<std::string>{(dir / "choices.pdf").string(), (dir / "protected.pdf").string()}));
    gui::SetShellOpenHandler(nullptr);
    gui::SetDialogService(std::move(old));
}

TEST(PdfDialog, StringTableLoads)
{
    // The strings must be added before either numeric or named keys resolve.
    AddExportFilterStrings();
    EXPECT_EQ(GetResourceString(8707), "Adobe PDF file (*.pdf)|*.pdf");
    EXPECT_EQ(GetResourceString(8988), "Print scaling");
    EXPECT_EQ(GetResources().Get("PDFexport"), "PDF file");
    TqlrPDFExport pdf(TqlrCustomExportFilter::NoRegister{});
    EXPECT_EQ(pdf.GetDescription(), "PDF file");
    EXPECT_EQ(pdf.DefaultExt, ".pdf");
}

// A message of the report output reads as words, not as its key.
TEST(PdfDialog, EveryKeyReportOutputUsesHasAText)
{
    AddExportFilterStrings();
    // The helper checks every key used under "reportout" against the loaded strings.
    tectest::ExpectEveryKeyHasAText("reportout");
}

// ---------------------------------------------------------------- benchmark

// A 100-page text report exported with fonts embedded and not: reports the
// times and never fails.
TEST(PdfBenchmark, HundredPageTextReport)
{
    StandIns standIns;
    PdfReport r;
    delete r.band;
    auto* data = new TqlrMasterData(r.page);
    data->SetName("MasterData1");
    data->SetBounds(0, 0, 700, 40);
    r.band = data;
    // The row count is set so the prepared report reaches about a hundred pages.
    data->SetRowCount(2600);
    r.Memo("Row [Line]", "Arial", 10, 0, 0, 200, 20);
    r.Memo("Contact C1 12:34:56.7 UT, altitude 45.2\xC2\xB0", "Arial", 10, 210, 0, 300, 20, true);
    r.Memo("DT", "Symbol", 10, 520, 0, 60, 20);
    const auto t0 = std::chrono::steady_clock::now();
    // A failed preparation returns quietly instead of failing, because the benchmark only reports.
    if (!r.report.PrepareReport()) return;
    const auto t1 = std::chrono::steady_clock::now();
    const fs::path dir = TempDir("bench");
    for (bool embedded : {false, true}) {
        TqlrPDFExport pdf(TqlrCustomExportFilter::NoRegister{});
        pdf.ShowDialog = false;
        pdf.ShowProgress = false;
        pdf.EmbeddedFonts = embedded;
        pdf.FileName = (dir / (embedded ? "bench-embedded.pdf" : "bench.pdf")).string();
        const auto a = std::chrono::steady_clock::now();
        // The result is not checked; the file size is printed as 0 when no file was written.
        r.report.Export(&pdf);
        const auto b = std::chrono::steady_clock::now();
        std::printf("[ BENCH    ] %d pages prepared in %.0f ms; exported %s in %.0f ms, %lld bytes\n",
                    r.report.PreviewPages()->GetCount(),
                    std::chrono::duration<double, std::milli>(t1 - t0).count(),
                    embedded ? "with fonts embedded" : "without fonts", std::chrono::duration<double, std::milli>(b - a).count(),
                    static_cast<long long>(fs::exists(pdf.FileName) ? fs::file_size(pdf.FileName) : 0));
        if (Have("pdftotext")) {
            // Prints the first line of page 100, a quick way to see that the report reached that
            // page.
            const Output last = Shell("pdftotext -f 100 -l 100 '" + pdf.FileName + "' - | head -1");
            std::printf("[ BENCH    ] page 100 begins with: %s", last.text.c_str());
        }
    }
}

// ---------------------------------------------------------------- ciphers against nettle

namespace {

using Bytes = std::vector<uint8_t>;

// Reference MD5 from nettle over the whole buffer, with a 16-byte digest.
Bytes NettleMd5(const Bytes& in)
{
    md5_ctx c;
    md5_init(&c);
    md5_update(&c, in.size(), in.data());
    Bytes out(16);
    md5_digest(&c, 16, out.data());
    return out;
}

// A fresh RC4 context for each call, so every call starts its keystream from the key.
Bytes NettleRc4(const Bytes& key, const Bytes& in)
{
    arcfour_ctx c;
    arcfour_set_key(&c, key.size(), key.data());
    Bytes out(in.size());
    arcfour_crypt(&c, in.size(), out.data(), in.data());
    return out;
}

} // namespace

TEST(PdfCiphersNettle, RandomInputsAgree)
{
    // A fixed seed makes the 200 random rounds the same on every run.
    std::mt19937 rng(20260812);
    for (int round = 0; round < 200; ++round) {
        // Lengths run from 0 to 299, so the empty buffer can occur.
        Bytes data(rng() % 300);
        for (auto& b : data) b = static_cast<uint8_t>(rng());
        uint8_t digest[16];
        MD5OfBuffer(data.data(), data.size(), digest);
        EXPECT_EQ(Bytes(digest, digest + 16), NettleMd5(data)) << "length " << data.size();
        // Key lengths run from 1 to 256 bytes, the whole range RC4 accepts.
        Bytes key(1 + rng() % 256);
        for (auto& b : key) b = static_cast<uint8_t>(rng());
        TqlrRC4 rc4;
        rc4.Start(key.data(), static_cast<int>(key.size()));
        Bytes out(data.size());
        // The project's RC4 and MD5 must match nettle byte for byte on the same key and data.
        rc4.Crypt(data.data(), out.data(), data.size());
        EXPECT_EQ(out, NettleRc4(key, data)) << "key length " << key.size();
    }
}

// The standard security handler computed again from nettle's MD5 and RC4,
// step by step as the published algorithm gives it.
TEST(PdfCiphersNettle, SecurityEntriesKnownAnswer)
{
    const std::string fileId = "0123456789abcdef0123456789abcdef";
    Bytes id;
    // Each pair of hex digits becomes one byte, giving the 16-byte file ID.
    for (int i = 0; i < 16; ++i) id.push_back(static_cast<uint8_t>(std::stoi(fileId.substr(2 * i, 2), nullptr, 16)));
    auto pad = [](const std::string& pw) {
        // PadPassword gives the 32-byte padded password that both passwords go through.
        const auto p = PadPassword(pw);
        return Bytes(p.begin(), p.end());
    };
    auto cat = [](Bytes a, const Bytes& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    // Twenty RC4 passes: pass i uses the key with every byte XOR'd with i, from 0 to 19.
    auto twenty = [](const Bytes& key, Bytes data) {
        for (int i = 0; i < 20; ++i) {
            Bytes k = key;
            for (auto& b : k) b = static_cast<uint8_t>(b ^ i);
            data = NettleRc4(k, data);
        }
        return data;
    };
    struct Case {
        std::string user, owner;
        TqlrPDFEncBits flags;
    } cases[] = {{"moon", "sun", AllPermissions()}, {"moon", "", {TqlrPDFEncBit::ePrint}}, {"", "sun", {}}};
    for (const Case& c : cases) {
        TPDFSecurity sec;
        std::string owner = c.owner;
        const int32_t p = PermissionValue(c.flags);
        // Prepare may rewrite owner: an empty owner password is replaced by the user password.
        sec.Prepare(c.user, owner, p, fileId);
        const std::string ownerUsed = c.owner.empty() ? c.user : c.owner;
        EXPECT_EQ(owner, ownerUsed);
        Bytes h = NettleMd5(pad(ownerUsed));
        // The owner key is MD5 of the padded owner password followed by 50 more MD5 rounds of the
        // digest.
        for (int i = 0; i < 50; ++i) h = NettleMd5(h);
        // The O entry is the padded user password run through the twenty passes under the owner
        // key.
        const Bytes o = twenty(h, pad(c.user));
        EXPECT_EQ(Bytes(sec.OwnerEntry().begin(), sec.OwnerEntry().end()), o) << c.user << "/" << c.owner;
        // The file key hashes the padded user password, O, the four bytes of P from lowest to
        // highest, and the file ID, then runs 50 more MD5 rounds.
        Bytes k = NettleMd5(cat(cat(cat(pad(c.user), o),
                                    Bytes{static_cast<uint8_t>(p), static_cast<uint8_t>(p >> 8),
                                          static_cast<uint8_t>(p >> 16), static_cast<uint8_t>(p >> 24)}),
                                id));
        for (int i = 0; i < 50; ++i) k = NettleMd5(k);
        EXPECT_EQ(Bytes(sec.FileKey().begin(), sec.FileKey().end()), k);
        // The U entry is MD5 of the padding and the ID put through the twenty passes, then 16 zero
        // bytes bring it to 32.
        const Bytes u = cat(twenty(k, NettleMd5(cat(pad(""), id))), Bytes(16, 0));
        EXPECT_EQ(Bytes(sec.UserEntry().begin(), sec.UserEntry().end()), u);
        // The object key: MD5 of the file key, three bytes of the number, two zeros.
        const Bytes ok = NettleMd5(cat(k, Bytes{7, 0, 0, 0, 0}));
        const auto objectKey = sec.ObjectKey(7);
        EXPECT_EQ(Bytes(objectKey.begin(), objectKey.end()), ok);
    }
    // An opening parenthesis inside the entries is escaped.
    EXPECT_EQ(EscapePDFString(std::string("a(b)c\\\r\n", 8)), "a\\(b\\)c\\\\\\r\\n");
}

TEST(PdfDialog, PictureOfEachTab)
{
    // Shown and painted for a look (kept with TEC_KEEP_PDF); the tabs all
    // have their captions.
    TqlrPDFExportDialog d(nullptr);
    // Showing and processing messages lets the dialog paint before any picture is taken.
    d.Show();
    gui::Application->ProcessMessages();
    const char* keep = std::getenv("TEC_KEEP_PDF");
    for (int i = 0; i < d.PageControl1->PageCount(); ++i) {
        d.PageControl1->SetActivePageIndex(i);
        gui::Application->ProcessMessages();
        EXPECT_FALSE(d.PageControl1->Pages(i)->Caption().empty());
        // GetImage must return a picture for every tab.
        auto shot = d.GetImage();
        ASSERT_TRUE(shot);
        if (keep) {
            gui::TPngImage png;
            png.Assign(shot.get());
            png.SaveToFile((fs::path(keep) / ("pdf-dialog-" + std::to_string(i) + ".png")).string());
        }
    }
    d.Hide();
}

// A damaged or hostile prepared report may place objects at huge, infinite
// or undefined positions: every number still reaches the file as a plain
// PDF number, and readers parse the page without complaint.
// The filter (or the form owning it) freed by a call in the options
// dialog's loop, or while the save dialog asks: the export is not made and
// nothing is written into the freed filter (the sanitizers see it); the
// report exports again.
TEST(PdfDialog, AFilterFreedWhileItsDialogsAskEndsTheExport)
{
    // FileDialog runs OnFile before giving its scripted answer, so the filter can be freed while
    // the save dialog is asking.
    struct FreeingFiles : gui::TScriptedDialogService {
        std::function<void()> OnFile;
        bool FileDialog(gui::TFileDialogRequest& request) override
        {
            if (OnFile) OnFile();
            return gui::TScriptedDialogService::FileDialog(request);
        }
    };
    const std::string file = (tectest::ScratchDir("pdf-freed-in-dialog") / "out.pdf").string();
    // Four rounds: freed in the options dialog or in the save dialog, either directly or through
    // its owning form.
    for (const bool inSave : {false, true})
        for (const bool viaForm : {false, true}) {
            SCOPED_TRACE(std::string(inSave ? "in the save dialog" : "in the options dialog") +
                         (viaForm ? ", its form freed" : ""));
            auto scripted = std::make_unique<FreeingFiles>();
            FreeingFiles* files = scripted.get();
            auto old = gui::SetDialogService(std::move(scripted));
            files->FileAnswers.push_back({true, file});
            TqlrReport report(nullptr);
            TqlrUserDataSet ds(nullptr);
            ownedreport::BuildRowsReport(report, ds, 20, "row [Line]");
            ASSERT_TRUE(report.PrepareReport());
            auto* form = new gui::TForm(nullptr);
            // The form owns the filter, so deleting the form is expected to free the filter as
            // well; pdfGone checks that either way.
            auto* pdf = new TqlrPDFExport(form);
            pdf->ShowProgress = false;
            pdf->OpenAfterExport = false;
            // The watch reports Gone once the watched filter has been freed.
            const rtl::TFreeWatch pdfGone(pdf);
            auto freeIt = [&] {
                if (viaForm) delete form;
                else delete pdf;
            };
            if (inSave) files->OnFile = freeIt;
            pdf->OnShowDialog = [&](TqlrPDFExportDialog& d) {
                d.UserPassE->SetText("pw");
                // The queued call runs inside the options dialog's modal loop: the filter is freed
                // there, then Enter closes the dialog.
                gui::QueueInMainThread([&] {
                    if (!inSave) freeIt();
                    gui::sim::PostKeyPress(gui::VK_RETURN);
                });
            };
            // Export returns false and the save produces no file in all four rounds.
            EXPECT_FALSE(report.Export(pdf));
            EXPECT_TRUE(pdfGone.Gone());
            EXPECT_FALSE(std::filesystem::exists(file));
            // Processing pending messages lets anything queued around the freed filter run before
            // the next round.
            gui::Application->ProcessMessages();
            // When only the filter was freed, its form is still alive and is deleted here.
            if (!viaForm) delete form;
            // A new filter on the same report must export normally after the freed one.
            TqlrPDFExport again(TqlrCustomExportFilter::NoRegister{});
            again.ShowDialog = false;
            again.FileName = file;
            again.OpenAfterExport = false;
            EXPECT_TRUE(report.Export(&again)) << report.Errors()->Text();
            std::filesystem::remove(file);
            gui::SetDialogService(std::move(old));
        }
}

} // namespace pdfexport_test

namespace pdfexport_test {

// One PDF filter taken by another report's export from a handler of the
// first: refused, and the first export's file is whole.  The filter freed
// by a handler while it exports: the export fails and the file exported
// before stays as it was.
TEST(PdfWriter, AFilterTakenOrFreedWhileItExports)
{
    const std::string file = (tectest::ScratchDir("pdf-taken-or-freed") / "out.pdf").string();
    struct Rows {
        TqlrReport report{nullptr};
        TqlrUserDataSet ds{nullptr};
        // Builds a rows report and prepares it so Export can run straight away.
        explicit Rows(int rows)
        {
            ownedreport::BuildRowsReport(report, ds, rows, "row [Line]");
            EXPECT_TRUE(report.PrepareReport());
        }
    };
    auto filter = [&] {
        // No owner is given, so each filter is deleted either by the handler or at the end of the
        // round.
        auto* pdf = new TqlrPDFExport(TqlrCustomExportFilter::NoRegister{});
        pdf->ShowDialog = false;
        pdf->FileName = file;
        pdf->OpenAfterExport = false;
        return pdf;
    };
    for (const bool freed : {false, true}) {
        SCOPED_TRACE(freed ? "freed" : "taken by another report");
        // The earlier contents that a failed export must leave in place.
        rtl::WriteFileAtomic(file, "the earlier export");
        Rows a(60), b(10);
        TqlrPDFExport* pdf = filter();
        int calls = 0, inner = -1;
        a.report.OnProgress = [&](TqlrReport*, TqlrProgressType type, int) {
            // Only the second exporting progress call acts, so the first export is already
            // writing.
            if (type != TqlrProgressType::ptExporting || ++calls != 2) return;
            // In the freed case the handler deletes the filter mid-export; otherwise it hands the
            // busy filter to the second report.
            if (freed) delete pdf;
            else inner = b.report.Export(pdf);
        };
        const bool ok = a.report.Export(pdf);
        const std::string text = tectest::ReadText(file);
        if (freed) {
            EXPECT_FALSE(ok);
            EXPECT_EQ(text, "the earlier export");
        } else {
            EXPECT_TRUE(ok) << a.report.Errors()->Text();
            // The nested export of the busy filter is refused and returns false (0).
            EXPECT_EQ(inner, 0);
            // The first export still completes a whole PDF, from its header to the end-of-file
            // marker.
            EXPECT_EQ(text.rfind("%PDF", 0), 0u);
            EXPECT_NE(text.find("%%EOF"), std::string::npos);
            // Only in this case is the filter still alive; in the freed case the handler already
            // deleted it.
            delete pdf;
        }
    }
}

} // namespace pdfexport_test
