// PDF page content: the output choice, text clips and placement, bar codes,
// hostile positions and oversize pictures; fonts shared, mapped, repeated on
// later pages and described as the face measured.

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <limits>
#include <regex>
#include <sstream>
#include <string>

#include "platform/gui/FontService.h"
#include "platform/gui/Forms.h"
#include "platform/gui/PngImage.h"
#include "platform/rtl/Strings.h"
#include "report/qlrClass.h"
#include "report/qlrClassPages.h"
#include "report/qlrRes.h"
#include "report/qlrUtils.h"
#include "reportout/qlrExportPDF.h"

#include "PdfTestTools.h"

namespace pdfexport_test {

using namespace qlr;
using namespace pdftest;
namespace fs = std::filesystem;

// ---------------------------------------------------------------- page content

namespace {

// An export on one page of the fixture, driven by hand: the objects given
// are written, the page content returned.
struct PageRig {
    StandIns standIns;
    PdfReport r;
    rtl::TStringStream out;
    TqlrPDFExport pdf{TqlrCustomExportFilter::NoRegister{}};
    PageRig()
    {
        r.page->SetLeftMargin(0);
        r.page->SetTopMargin(0);
        pdf.Stream = &out;
        pdf.Compressed = false;
        pdf.Start();
        pdf.StartPage(r.page, 0);
    }
    std::string Write(TqlrView* v)
    {
        const std::size_t before = pdf.PageContent().size();
        pdf.ExportObject(v);
        return pdf.PageContent().substr(before);
    }
    // The x and y of every "Td" in order.
    static std::vector<std::pair<double, double>> Td(const std::string& s)
    {
        std::vector<std::pair<double, double>> v;
        std::regex re("(-?[0-9.]+) (-?[0-9.]+) Td");
        for (auto it = std::sregex_iterator(s.begin(), s.end(), re); it != std::sregex_iterator(); ++it)
            v.emplace_back(std::stod((*it)[1]), std::stod((*it)[2]));
        return v;
    }
};

} // namespace

TEST(PdfContent, OutputChoice)
{
    PageRig g;
    auto* memo = g.r.Memo("<b>x</b>", "Arial", 10, 0, 0, 100, 20);
    EXPECT_EQ(g.pdf.OutputKind(memo), TqlrPDFOutput::Text);   // tags not allowed
    memo->SetAllowHTMLTags(true);
    EXPECT_EQ(g.pdf.OutputKind(memo), TqlrPDFOutput::Image);
    g.pdf.HTMLTags = false;
    EXPECT_EQ(g.pdf.OutputKind(memo), TqlrPDFOutput::Text);
    memo->SetBrushStyle(gui::TBrushStyle::bsBDiagonal);
    EXPECT_EQ(g.pdf.OutputKind(memo), TqlrPDFOutput::Image);
    auto* pic = new TqlrPictureView(g.r.band);
    pic->SetName("_pagebackground");
    pic->SetBounds(0, 0, 100, 100);
    EXPECT_EQ(g.pdf.OutputKind(pic), TqlrPDFOutput::Nothing);
    g.pdf.Background = true;
    EXPECT_EQ(g.pdf.OutputKind(pic), TqlrPDFOutput::Image);
    pic->SetWidth(0);
    EXPECT_EQ(g.pdf.OutputKind(pic), TqlrPDFOutput::Nothing);
    EXPECT_EQ(g.Write(pic), "");
    auto* shape = new TqlrShapeView(g.r.band);
    shape->SetBounds(0, 0, 100, 40);
    shape->SetShape(TqlrShapeKind::skRoundRectangle);
    EXPECT_EQ(g.Write(shape), "[] 0 d\r\n0 0 0 RG\r\n0.75 w\r\n1 1 1 rg\r\n0.00 811.89 \r\n75.00 30.00 re\r\nS\r\n");
    shape->SetShape(TqlrShapeKind::skEllipse);
    shape->SetBounds(0, 0, 40, 40);
    EXPECT_EQ(g.Write(shape),
              "[] 0 d\r\n0 0 0 RG\r\n0.75 w\r\n1 1 1 rg\r\n30.00 826.89 m\r\n"
              "30.00 818.61 23.28 811.89 15.00 811.89 c\r\n6.72 811.89 0.00 818.61 0.00 826.89 c\r\n"
              "0.00 835.17 6.72 841.89 15.00 841.89 c\r\n23.28 841.89 30.00 835.17 30.00 826.89 c\r\nS\r\n");
    // A picture: one blank after "ID", then the JPEG data at once; the frame on top.
    auto* photo = new TqlrPictureView(g.r.band);
    photo->SetBounds(10, 10, 40, 30);
    photo->Frame()->SetTyp({TqlrFrameType::ftTop});
    const std::string img = g.Write(photo);
    EXPECT_NE(img.find("/F [/DCT]\r\nID \xFF\xD8"), std::string::npos);
    EXPECT_NE(img.find("\xFF\xD9\r\nEI\r\nQ\r\n0 0 0 RG\r\n[] 0 d\r\n0.75 w\r\n7.50 834.39 m\r\n37.50 834.39 l\r\nS"),
              std::string::npos);
    shape->SetPrintable(false);
    EXPECT_EQ(g.Write(shape), "");
    g.pdf.ExportNotPrintable = true;
    EXPECT_NE(g.Write(shape), "");
}

TEST(PdfContent, TextClipTakesInTheFrameWidthWithOrWithoutEdges)
{
    PageRig g;
    auto* m = g.r.Memo("Clip", "Arial", 10, 100, 100, 200, 60);
    m->Frame()->SetWidth(2);
    for (bool edges : {false, true}) {
        m->Frame()->SetTyp(edges ? TqlrFrameTypes{TqlrFrameType::ftLeft} : TqlrFrameTypes{});
        const std::string s = g.Write(m);
        std::smatch sm;
        ASSERT_TRUE(std::regex_search(s, sm, std::regex("(-?[0-9.]+) (-?[0-9.]+) ([0-9.]+) ([0-9.]+) re\r\nW")));
        EXPECT_NEAR(std::stod(sm[1]), 98 * 0.75, 0.01) << edges;
        EXPECT_NEAR(std::stod(sm[3]), 204 * 0.75, 0.01) << edges;
        EXPECT_NEAR(std::stod(sm[4]), 64 * 0.75, 0.01) << edges;
    }
}

TEST(PdfContent, TextPlacement)
{
    PageRig g;
    auto* m = g.r.Memo("Wide", "Arial", 10, 100, 100, 200, 60);
    auto x = [&](TqlrHAlign ha, long double shadow) {
        m->SetHAlign(ha);
        m->Frame()->SetShadowWidth(shadow);
        return PageRig::Td(g.Write(m)).at(0).first;
    };
    // A shadow width of 4 (no shadow drawn) narrows the box by 3 points.
    EXPECT_NEAR(x(TqlrHAlign::haRight, 0) - x(TqlrHAlign::haRight, 4), 3, 0.011);
    EXPECT_NEAR(x(TqlrHAlign::haCenter, 0) - x(TqlrHAlign::haCenter, 4), 1.5, 0.011);
    EXPECT_NEAR(x(TqlrHAlign::haLeft, 0), x(TqlrHAlign::haLeft, 4), 0.001);
    m->Frame()->SetShadowWidth(0);
    m->SetHAlign(TqlrHAlign::haLeft);

    // An empty line writes nothing but keeps its place.
    m->SetText("A\r\n\r\nC");
    const std::string three = g.Write(m);
    const auto td = PageRig::Td(three);
    ASSERT_EQ(td.size(), 2u);
    const double step = (td[0].second - td[1].second) / 2;   // one line, in points
    EXPECT_GT(step, 8);
    EXPECT_LT(step, 16);
    // Bottom and centre alignment move the block down, top keeps it up.
    m->SetVAlign(TqlrVAlign::vaBottom);
    const double bottom = PageRig::Td(g.Write(m)).at(1).second;
    m->SetVAlign(TqlrVAlign::vaCenter);
    const double centre = PageRig::Td(g.Write(m)).at(1).second;
    EXPECT_LT(bottom, centre);
    EXPECT_LT(centre, td[1].second);
    EXPECT_NEAR(centre, (bottom + td[1].second) / 2, 0.02);
    m->SetVAlign(TqlrVAlign::vaTop);

    // Rotation: a "cm" about the centre, extents swapped at 90 degrees.
    EXPECT_EQ(three.find(" cm"), std::string::npos);
    m->SetText("R");
    m->SetRotation(90);
    const std::string rot = g.Write(m);
    EXPECT_NE(rot.find("0.00 1.00 -1.00 0.00 150.00 744.39 cm"), std::string::npos) << rot;
    // Left aligned, the line starts half the (swapped) horizontal extent left of the centre.
    EXPECT_NEAR(PageRig::Td(rot).at(0).first, -0.75 * 30, 0.011);

    // An underlined font: a rule under the line as long as its measured width.
    m->SetRotation(0);
    m->SetText("Underlined");
    m->Font()->SetStyle(gui::TFontStyles{gui::TFontStyle::fsUnderline});
    const std::string u = g.Write(m);
    std::smatch sm;
    ASSERT_TRUE(std::regex_search(u, sm, std::regex("([0-9.]+) ([0-9.]+) m\r\n([0-9.]+) ([0-9.]+) l\r\nS")));
    const double len = std::stod(sm[3]) - std::stod(sm[1]);
    TqlrPDFFont& font = *g.pdf.Fonts().back();
    int units = 0;
    for (char16_t c : std::u16string(u"Underlined"))
        for (std::size_t i = 0; i < font.Widths.size(); ++i)
            if (font.UsedAlphabetUnicode[i] == std::u16string(1, c)) units += font.Widths[i];
    // The advances of the letters at 10 pt.
    EXPECT_NEAR(len, units * 10 / 1000.0, 1.0);
}

namespace {

// A view drawing the bars of a bar code: black and white stripes 10 units
// wide, black first.
class TqlrBarCodeView : public TqlrView {
    RTL_CLASS(TqlrBarCodeView, TqlrView)
public:
    using TqlrView::TqlrView;
    void Draw(gui::TCanvas* c, long double sx, long double sy, long double ox, long double oy) override
    {
        c->Brush()->SetColor(gui::clBlack);
        for (int i = 0; i * 10 < Width(); i += 2) {
            const long double x = AbsLeft() + 10 * i;
            c->FillRect(gui::TRect{static_cast<int>(std::lround(ox + sx * x)), static_cast<int>(std::lround(oy + sy * AbsTop())),
                                   static_cast<int>(std::lround(ox + sx * (x + 10))),
                                   static_cast<int>(std::lround(oy + sy * (AbsTop() + Height())))});
        }
    }
};

RTL_PUBLISHED(TqlrBarCodeView) {}

} // namespace

TEST(PdfContent, BarCodeIsAGreyPictureThatDrawsItsBars)
{
    if (!Have("pdftoppm")) GTEST_SKIP() << "poppler tools missing";
    PageRig g;
    auto* bars = new TqlrBarCodeView(g.r.band);
    bars->SetBounds(100, 100, 200, 60);
    const std::string img = g.Write(bars);
    EXPECT_NE(img.find("/CS /G\r\n/BPC 8"), std::string::npos) << img.substr(0, 200);
    const std::size_t start = img.find("ID ") + 3;
    // Quality 95 of one grey channel: one component in the frame header.
    const std::size_t sof = img.find("\xFF\xC0", start);
    ASSERT_NE(sof, std::string::npos);
    EXPECT_EQ(static_cast<unsigned char>(img[sof + 9]), 1u);
    // Any other picture stays in colour.
    auto* photo = new TqlrPictureView(g.r.band);
    photo->SetBounds(10, 10, 40, 30);
    EXPECT_NE(g.Write(photo).find("/CS /RGB"), std::string::npos);
    g.pdf.FinishPage(g.r.page, 0);
    g.pdf.Finish();

    const fs::path dir = TempDir("barcode");
    const fs::path file = dir / "bars.pdf";
    {
        std::FILE* f = std::fopen(file.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fwrite(g.out.DataString().data(), 1, g.out.DataString().size(), f);
        std::fclose(f);
    }
    // At 96 dpi one report unit is one pixel (no page margins here).
    const std::string base = (dir / "bars").string();
    ASSERT_EQ(Shell("pdftoppm -r 96 -png -singlefile '" + file.string() + "' '" + base + "'").code, 0);
    gui::TPngImage png;
    png.LoadFromFile(base + ".png");
    for (int i = 0; i < 20; ++i) {
        const gui::TColor c = png.Pixels(100 + 10 * i + 5, 130);
        const int r = c & 0xFF, gr = (c >> 8) & 0xFF, b = (c >> 16) & 0xFF;
        EXPECT_EQ(r, gr) << i;   // grey
        EXPECT_EQ(gr, b) << i;
        if (i % 2 == 0) EXPECT_LT(r, 0x30) << "bar " << i;
        else EXPECT_GT(r, 0xD0) << "gap " << i;
    }
    EXPECT_EQ(png.Pixels(400, 130), gui::clWhite);
    fs::remove_all(dir);
}

TEST(PdfFonts, SharingOrderAndMapping)
{
    PageRig g;
    gui::TFont a10, a14, bold;
    a10.SetName("Arial");
    a10.SetSize(10);
    a14.Assign(&a10);
    a14.SetSize(14);
    bold.Assign(&a10);
    bold.SetStyle(gui::TFontStyles{gui::TFontStyle::fsBold});
    EXPECT_EQ(g.pdf.FindPageFont(a10), 0);
    EXPECT_EQ(g.pdf.FindPageFont(a14), 0);
    EXPECT_EQ(g.pdf.FindPageFont(bold), 1);
    ASSERT_EQ(g.pdf.Fonts().size(), 2u);
    EXPECT_EQ(g.pdf.Fonts()[1]->Name, "/F1");

    TqlrPDFFont& f = *g.pdf.Fonts()[0];
    const std::u16string glyphs = f.RemapString(u"abca", false);
    ASSERT_EQ(glyphs.size(), 4u);
    EXPECT_EQ(glyphs[0], glyphs[3]);
    EXPECT_EQ(f.UsedAlphabetUnicode, (std::vector<std::u16string>{u"a", u"b", u"c"}));
    EXPECT_EQ(f.UsedAlphabet.size(), f.Widths.size());
    // Right to left: the glyphs come in visual order, each with its own character.
    f.RemapString(u"\u05D0\u05D1\u05D2", true);
    EXPECT_EQ(std::vector<std::u16string>(f.UsedAlphabetUnicode.begin() + 3, f.UsedAlphabetUnicode.end()),
              (std::vector<std::u16string>{u"\u05D2", u"\u05D1", u"\u05D0"}));
    // A ligature stands for all its characters.
    TqlrPDFFont lig(a10);
    const std::u16string fi = lig.RemapString(u"fi", false);
    if (fi.size() == 1) { EXPECT_EQ(lig.UsedAlphabetUnicode.at(0), u"fi"); }
    // Symbol text is shaped as the Greek letters the report draws.
    gui::TFont symbol;
    symbol.SetName("Symbol");
    TqlrPDFFont sym(symbol);
    sym.RemapString(u"D", false);
    EXPECT_EQ(sym.UsedAlphabetUnicode, (std::vector<std::u16string>{u"\u0394"}));
}

TEST(PdfFonts, LaterPagesRepeatFontsAndObjectsFollowInOrder)
{
    PageRig g;
    auto* m = g.r.Memo("Page text", "Arial", 10, 0, 0, 200, 20);
    g.Write(m);
    g.pdf.FinishPage(g.r.page, 0);
    g.pdf.StartPage(g.r.page, 1);
    g.Write(m);
    g.pdf.FinishPage(g.r.page, 1);
    g.pdf.Finish();
    const std::string s = g.out.DataString();
    const int objects = CheckXRef(s);
    // 1 tree, content 2, font 3, page 4, content 5, page 6, then the four
    // font objects (no font file), information and catalogue.
    EXPECT_EQ(objects, 12);
    EXPECT_NE(s.find("4 0 obj\r\n<<\r\n/Type /Page"), std::string::npos);
    EXPECT_NE(s.find("6 0 obj\r\n<<\r\n/Type /Page"), std::string::npos);
    int fontRefs = 0;
    for (std::size_t p = 0; (p = s.find("/Font << /F0 3 0 R >>", p)) != std::string::npos; ++p) ++fontRefs;
    EXPECT_EQ(fontRefs, 2);
    EXPECT_NE(s.find("/Kids [4 0 R 6 0 R ]\r\n/Count 2"), std::string::npos);
    EXPECT_EQ(s.find("/FontFile2"), std::string::npos);
    // Uncompressed streams: the data, one line end, "endstream".
    EXPECT_EQ(s.find("\r\n\r\nendstream"), std::string::npos);
    EXPECT_NE(s.find("Q\r\nendstream"), std::string::npos);
    EXPECT_NE(s.find("/ItalicAngle 0.00"), std::string::npos);
}

namespace {

// Writes a page rig's finished document to a file.
fs::path SaveRig(PageRig& g, const fs::path& file)
{
    std::FILE* f = std::fopen(file.c_str(), "wb");
    if (f) {
        std::fwrite(g.out.DataString().data(), 1, g.out.DataString().size(), f);
        std::fclose(f);
    }
    return file;
}

// The number of dark pixels in each pixel column of a box.
std::vector<int> InkColumns(const gui::TPngImage& png, int left, int top, int width, int height)
{
    std::vector<int> ink(static_cast<std::size_t>(width));
    for (int x = 0; x < width; ++x)
        for (int y = 0; y < height; ++y)
            if ((png.Pixels(left + x, top + y) & 0xFF) < 0x80) ++ink[static_cast<std::size_t>(x)];
    return ink;
}

} // namespace

// Without embedding, a viewer draws the glyph numbers with the font it finds
// by the written name: that must be the face the export measured, else its
// glyphs do not fit the widths written (text running into cell frames).  A
// condensed face shares its family name with the normal width face, so only
// its own PostScript name leads back to it.
// The descriptor's leading is the font's internal leading, the cell above
// the em: DejaVu Sans has ascent 1901, descent 483 and 2048 units per em,
// so 336 units, 164 thousandths (its line gap is 0).
TEST(PdfFonts, DescriptorLeadingIsTheInternalLeading)
{
    PageRig g;
    g.Write(g.r.Memo("Leading", "DejaVu Sans", 12, 0, 0, 400, 30, false));
    g.pdf.FinishPage(g.r.page, 0);
    g.pdf.Finish();
    const std::string s = g.out.DataString();
    EXPECT_NE(s.find("/Ascent 928\r\n/Descent -236\r\n/Leading 164\r\n"), std::string::npos)
        << s.substr(s.find("/FontDescriptor"), 400);
}

TEST(PdfFonts, WithoutEmbeddingTheNameLeadsToTheFaceMeasured)
{
    struct Case {
        const char* font;
        bool bold;
    };
    const Case cases[] = {{"Arial", false}, {"Arial", true}, {"Tahoma", false}, {"DejaVu Sans Condensed", false}};
    const std::string text = "Maximum eclipse 19:12:31";
    const fs::path dir = TempDir("facenames");
    std::string plain;
    for (bool embedded : {false, true}) {
        PageRig g;
        g.pdf.EmbeddedFonts = embedded;
        int top = 0;
        for (const Case& c : cases) {
            g.Write(g.r.Memo(text, c.font, 16, 0, top, 400, 30, c.bold));
            top += 40;
        }
        g.pdf.FinishPage(g.r.page, 0);
        g.pdf.Finish();
        SaveRig(g, dir / (embedded ? "embedded.pdf" : "plain.pdf"));
        if (!embedded) plain = g.out.DataString();
    }
    EXPECT_EQ(plain.find("/FontFile2"), std::string::npos);

    std::vector<std::shared_ptr<const gui::TFontProgram>> programs;
    for (const Case& c : cases) {
        auto program = gui::TFontProgram::Find(c.font, c.bold, false);
        ASSERT_TRUE(program) << c.font;
        ASSERT_FALSE(program->PostScriptName().empty()) << c.font;
        programs.push_back(program);
        const std::string name = "/" + PDFFontName(program->PostScriptName(), false, false);
        EXPECT_NE(plain.find("/FontName " + name + "\r\n"), std::string::npos) << name;
        EXPECT_NE(plain.find("/Subtype /CIDFontType2\r\n/BaseFont " + name + "\r\n"), std::string::npos) << name;
        EXPECT_NE(plain.find("/Subtype /Type0\r\n/BaseFont " + name + "\r\n"), std::string::npos) << name;
        // The width of "M" in thousandths of an em, as the program gives it.
        const int m = program->GlyphIndex(U'M');
        const long width = std::lround(program->GlyphAdvance(m) * 1000.0 / program->UnitsPerEm());
        const std::size_t w = plain.find("/BaseFont " + name + "\r\n/CIDSystemInfo");
        ASSERT_NE(w, std::string::npos) << name;
        EXPECT_NE(plain.find(" " + std::to_string(m) + " [" + std::to_string(width) + "] ", w), std::string::npos)
            << name << " " << plain.substr(w, 300);
    }
    const bool condensedInstalled = programs[3]->FileName() != gui::TFontProgram::Find("DejaVu Sans", false, false)->FileName();

    if (Have("pdffonts")) {
        // The viewer's substitute for each name is the very file measured.
        const Output fonts = Shell("pdffonts -subst '" + (dir / "plain.pdf").string() + "'");
        for (const auto& program : programs) {
            const std::regex line("(^|\\n)" + program->PostScriptName() + " +[0-9]+ +0 .* " + program->FileName() + "\\s*(\\n|$)");
            EXPECT_TRUE(std::regex_search(fonts.text, line)) << program->PostScriptName() << "\n" << fonts.text;
        }
    }
    if (Have("pdftoppm")) {
        gui::TPngImage pictures[2];
        for (int i = 0; i < 2; ++i) {
            const std::string base = (dir / (i ? "embedded" : "plain")).string();
            const Output o = Shell("pdftoppm -r 96 -png -singlefile '" + base + ".pdf' '" + base + "'");
            ASSERT_EQ(o.code, 0) << o.text;
            // Identity-H without the program is always reported (the viewer
            // then reads the characters through the ToUnicode map and draws
            // them with the font it found); nothing else may be.
            std::istringstream lines(o.text);
            for (std::string l; std::getline(lines, l);)
                EXPECT_NE(l.find("non-embedded font using identity encoding"), std::string::npos) << l;
            pictures[i].LoadFromFile(base + ".png");
        }
        // Each line drawn with the system's face inks the same columns as
        // with the embedded program.
        for (std::size_t c = 0; c < std::size(cases); ++c) {
            if (c == 3 && !condensedInstalled) continue;
            const int top = static_cast<int>(c) * 40;
            EXPECT_EQ(InkColumns(pictures[0], 0, top, 400, 30), InkColumns(pictures[1], 0, top, 400, 30))
                << cases[c].font << (cases[c].bold ? " bold" : "");
        }
    }
    fs::remove_all(dir);
}

// A ligature stands for all its characters, the other glyphs of its line
// for theirs.  The map is what a viewer without the embedded program draws
// by: a line whose glyphs all lost their characters came out as other
// letters.
TEST(PdfFonts, LigatureLeavesTheOtherGlyphsOfItsLineTheirCharacters)
{
    gui::TFont font;
    font.SetName("DejaVu Sans");
    auto program = gui::TFontProgram::Find("DejaVu Sans", false, false);
    ASSERT_TRUE(program);
    if (program->Shape(u"office", false).size() == 6) GTEST_SKIP() << "no ligature in " << program->FileName();
    TqlrPDFFont f(font);
    f.RemapString(u"office", false);
    ASSERT_EQ(f.UsedAlphabet.size(), f.UsedAlphabetUnicode.size());
    std::u16string read;
    for (std::size_t i = 0; i < f.UsedAlphabet.size(); ++i) {
        const int g = f.UsedAlphabet[i];
        const std::u16string expected = g == program->GlyphIndex(U'o')   ? u"o"
                                        : g == program->GlyphIndex(U'c') ? u"c"
                                        : g == program->GlyphIndex(U'e') ? u"e"
                                                                         : u"ffi";
        EXPECT_EQ(f.UsedAlphabetUnicode[i], expected) << "glyph " << g;
        read += f.UsedAlphabetUnicode[i];
    }
    EXPECT_EQ(read, u"office");

    if (!Have("pdftoppm")) return;
    const fs::path dir = TempDir("ligature");
    gui::TPngImage pictures[2];
    for (int embedded = 0; embedded < 2; ++embedded) {
        PageRig g;
        g.pdf.EmbeddedFonts = embedded != 0;
        g.Write(g.r.Memo("office", "DejaVu Sans", 16, 0, 0, 400, 30));
        g.Write(g.r.Memo("eclipse", "DejaVu Sans", 16, 0, 40, 400, 30));
        g.pdf.FinishPage(g.r.page, 0);
        g.pdf.Finish();
        const std::string base = (dir / (embedded ? "embedded" : "plain")).string();
        SaveRig(g, base + ".pdf");
        ASSERT_EQ(Shell("pdftoppm -r 96 -png -singlefile '" + base + ".pdf' '" + base + "'").code, 0);
        pictures[embedded].LoadFromFile(base + ".png");
    }
    // The second line ("e" and "c" first met in the first) as with the program embedded.
    EXPECT_EQ(InkColumns(pictures[0], 0, 40, 400, 30), InkColumns(pictures[1], 0, 40, 400, 30));
    fs::remove_all(dir);
}

TEST(PdfContent, HostilePositionsAreWrittenAsPlainNumbers)
{
    const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
    const fs::path dir = TempDir("hostile");
    for (double v : {1e308, -1e308, nan, inf, -inf, 1e20, 2147483647.0}) {
        PageRig g;
        std::string content = g.Write(g.r.Memo("Probe", "Arial", 10, v, 10, 100, 20));
        content += g.Write(g.r.Memo("Probe", "Arial", 10, 10, 40, v, 20));
        TqlrMemoView* ruled = g.r.Memo("Probe", "Arial", 10, 10, 40, 100, v);  // ruled lines down a huge height
        ruled->SetUnderlines(true);
        content += g.Write(ruled);
        auto* line = new TqlrLineView(g.r.band);
        line->SetName("Line" + std::to_string(g.r.band->Objects().size()));
        line->SetBounds(10, 70, v, 0);
        line->ArrowEnd = true;
        content += g.Write(line);
        auto* shape = new TqlrShapeView(g.r.band);
        shape->SetName("Shape" + std::to_string(g.r.band->Objects().size()));
        shape->SetBounds(10, v, 50, 50);
        shape->SetShape(TqlrShapeKind::skEllipse);
        content += g.Write(shape);
        EXPECT_FALSE(std::regex_search(content, std::regex("nan|NAN|inf|INF|[0-9.]E[-+]?[0-9]"))) << v << "\n" << content;
        g.pdf.FinishPage(g.r.page, 0);
        g.pdf.Finish();
        if (Have("pdftotext")) {
            const Output o = Shell("pdftotext '" + SaveRig(g, dir / "hostile.pdf").string() + "' -");
            EXPECT_EQ(o.code, 0);
            EXPECT_EQ(o.text.find("Error"), std::string::npos) << v << "\n" << o.text;
        }
    }
    fs::remove_all(dir);
}

// A picture drawn for an object far larger than any page (a damaged
// report) is made at a scale that fits a JPEG and memory, and still
// covers the object's box; one that would be under a pixel high at that
// scale, or has no size, draws nothing.  The export goes on either way.
TEST(PdfContent, OversizePictureIsScaledToFit)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    for (double width : {1e5, 1e7, nan}) {
        PageRig g;
        auto* m = g.r.Memo("<b>x</b>", "Arial", 10, 0, 0, width, 50);
        m->SetAllowHTMLTags(true);
        std::string c;
        ASSERT_NO_THROW(c = g.Write(m)) << width;
        std::smatch w, h;
        if (std::isnan(width) || width > 1e6) {
            EXPECT_EQ(c.find("BI"), std::string::npos);
            continue;
        }
        ASSERT_TRUE(std::regex_search(c, w, std::regex("/W ([0-9]+)"))) << c.substr(0, 200);
        ASSERT_TRUE(std::regex_search(c, h, std::regex("/H ([0-9]+)")));
        const double pw = std::stod(w[1]), ph = std::stod(h[1]);
        EXPECT_LE(pw, 65500);
        EXPECT_LE(pw * ph, 32.1e6);
        EXPECT_GT(pw, 0);
        EXPECT_GT(ph, 0);
        EXPECT_NE(c.find(FloatToFixedText(2, '.', width * 0.75) + " 0 0 37.50 "), std::string::npos) << c.substr(0, 200);
    }
}

} // namespace pdfexport_test
