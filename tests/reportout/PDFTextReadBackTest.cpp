// Text that shaping turns into other than one glyph per character (letters
// with marks, ligatures, emoji, joined Arabic, fallback scripts): each code
// of a font reads back as the whole text it was shaped from, a glyph met in
// two roles gets a code for each, and a font whose text a viewer's own
// fonts could not draw is embedded whatever the option says.  Judged by
// poppler's pdftotext and pdftoppm.

#include <gtest/gtest.h>
#include <unicode/unorm2.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "platform/gui/FontService.h"
#include "platform/gui/PngImage.h"
#include "platform/rtl/Strings.h"
#include "report/qlrClass.h"
#include "report/qlrClassPages.h"
#include "reportout/qlrExportPDF.h"

namespace pdftext_read_back_test {

using namespace qlr;
namespace fs = std::filesystem;

namespace {

std::string Shell(const std::string& cmd, int* code = nullptr)
{
    std::string text;
    FILE* p = popen((cmd + " 2>/dev/null").c_str(), "r");
    if (!p) return text;
    char buf[4096];
    std::size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) text.append(buf, n);
    const int status = pclose(p);
    if (code) *code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return text;
}

bool Have(const char* tool) { return std::system((std::string("command -v ") + tool + " >/dev/null 2>&1").c_str()) == 0; }

// The text in Unicode's composed form (UTF-8 in and out).
std::string NFC(const std::string& utf8)
{
    UErrorCode error = U_ZERO_ERROR;
    const UNormalizer2* nfc = unorm2_getNFCInstance(&error);
    const std::u16string in = rtl::UTF8ToUTF16(utf8);
    std::u16string out(in.size() * 3 + 16, u'\0');
    const int32_t n = unorm2_normalize(nfc, reinterpret_cast<const UChar*>(in.data()), static_cast<int32_t>(in.size()),
                                       reinterpret_cast<UChar*>(out.data()), static_cast<int32_t>(out.size()), &error);
    if (U_FAILURE(error)) return utf8;
    out.resize(static_cast<std::size_t>(n));
    return rtl::UTF16ToUTF8(out);
}

// The text a reader gets for a code string through the font's map.
std::u16string ReadBack(const TqlrPDFFont& f, const std::u16string& codes)
{
    std::u16string text;
    for (char16_t c : codes)
        for (std::size_t i = 0; i < f.UsedCodes.size(); ++i)
            if (f.UsedCodes[i] == c) text += f.UsedAlphabetUnicode[i];
    return text;
}

std::unique_ptr<gui::TFont> Font(const char* name)
{
    auto f = std::make_unique<gui::TFont>();
    f->SetName(name);
    return f;
}

} // namespace

// A glyph stands for its cluster's whole text; met again for another text
// it gets a code of its own, drawn through the CID-to-glyph map.
TEST(PdfTextCodes, EachGlyphRoleGetsItsOwnCodeAndText)
{
    auto program = gui::TFontProgram::Find("DejaVu Sans", false, false);
    ASSERT_TRUE(program);
    TqlrPDFFont f(*Font("DejaVu Sans"));
    const int uUmlaut = program->GlyphIndex(U'\u00FC');
    ASSERT_NE(uUmlaut, 0);

    // "u" and a combining diaeresis become the one glyph of "ü": it stands
    // for both characters, and for "ü" itself under a second code.
    const std::u16string decomposed = f.RemapString(u"Zu\u0308rich", false);
    ASSERT_EQ(decomposed.size(), 6u);
    EXPECT_EQ(decomposed[1], uUmlaut);
    const std::u16string composed = f.RemapString(u"Z\u00FCrich", false);
    ASSERT_EQ(composed.size(), 6u);
    EXPECT_NE(composed[1], decomposed[1]);
    EXPECT_EQ(composed[0], decomposed[0]) << "a glyph met again for the same text keeps its code";
    std::vector<std::pair<int, std::u16string>> umlaut;
    for (std::size_t i = 0; i < f.UsedCodes.size(); ++i)
        if (f.UsedAlphabet[i] == uUmlaut) umlaut.emplace_back(f.UsedCodes[i], f.UsedAlphabetUnicode[i]);
    EXPECT_EQ(umlaut, (std::vector<std::pair<int, std::u16string>>{{uUmlaut, u"u\u0308"}, {composed[1], u"\u00FC"}}));
    EXPECT_EQ(ReadBack(f, decomposed + composed), u"Zu\u0308richZ\u00FCrich");

    // The map draws the second code with the glyph; codes that are their
    // glyph numbers draw as themselves.
    const std::string map = f.CIDToGIDMap();
    ASSERT_GE(map.size(), 2u * (static_cast<std::size_t>(composed[1]) + 1));
    auto gid = [&map](int code) {
        return (static_cast<unsigned char>(map[2 * static_cast<std::size_t>(code)]) << 8) |
               static_cast<unsigned char>(map[2 * static_cast<std::size_t>(code) + 1]);
    };
    EXPECT_EQ(gid(composed[1]), uUmlaut);
    EXPECT_EQ(gid(composed[0]), static_cast<int>(composed[0]));
    EXPECT_TRUE(f.NeedsProgram());

    // Plain Latin text drawn by the font's own glyphs needs no program and
    // no map; a surrogate pair, another script or a ligature does.
    struct Case {
        const char16_t* text;
        bool needsProgram;
    };
    const Case cases[] = {{u"Total eclipse 2026, \u00E9t\u00E9 \u20AC", false},
                          {u"\U0001F600", true},
                          {u"\u0391\u03B8\u03AE\u03BD\u03B1", true},
                          {u"office", true}};
    for (const Case& c : cases) {
        TqlrPDFFont g(*Font("DejaVu Sans"));
        const std::u16string codes = g.RemapString(c.text, false);
        EXPECT_EQ(g.NeedsProgram(), c.needsProgram) << rtl::UTF16ToUTF8(c.text);
        EXPECT_TRUE(g.CIDToGIDMap().empty());
        EXPECT_EQ(ReadBack(g, codes), c.text);
    }
}

namespace {

// Lines of the test report: each a memo of its own, far enough apart that
// pdftotext gives each on a line of its own.
struct Sample {
    const char* text;   // UTF-8
    const char* font;
    char32_t probe;     // a character some font must have for the line
};
const Sample kSamples[] = {
    // Marks first met inside a cluster, then the same letters composed.
    {"Zu\xCC\x88rich Cafe\xCC\x81", "DejaVu Sans", U'\u0308'},
    {"Z\xC3\xBCrich Caf\xC3\xA9", "DejaVu Sans", U'\u00FC'},
    // Marks without a composed letter: the base and its marks are one cluster.
    {"Ha\xCC\x80 No\xCC\xA3\xCC\x82i q\xCC\x81x\xCC\xA3", "DejaVu Sans", U'\u0323'},
    // Ligatures; then "q" and "x" alone, met above with their marks.
    {"office fluffy quixotic", "DejaVu Sans", U'f'},
    {"\xCE\x91\xCE\xB8\xCE\xAE\xCE\xBD\xCE\xB1", "DejaVu Sans", U'\u0391'},
    {"\xD0\x9C\xD0\xBE\xD1\x81\xD0\xBA\xD0\xB2\xD0\xB0", "DejaVu Sans", U'\u041C'},
    {"\xD7\x99\xD7\xA8\xD7\x95\xD7\xA9\xD7\x9C\xD7\x99\xD7\x9D", "DejaVu Sans", U'\u05D9'},
    // Joined letters, one of them the lam-alef ligature.
    {"\xD8\xA7\xD9\x84\xD8\xA5\xD8\xB3\xD9\x83\xD9\x86\xD8\xAF\xD8\xB1\xD9\x8A\xD8\xA9", "DejaVu Sans", U'\u0627'},
    // Right-to-left letters with their marks.
    {"\xD7\xA9\xD6\xB8\xD7\x81\xD7\x9C\xD7\x95\xD6\xB9\xD7\x9D", "DejaVu Sans", U'\u05B8'},
    {"\xD9\x85\xD9\x8F\xD8\xAD\xD9\x8E\xD9\x85\xD9\x91\xD9\x8E\xD8\xAF", "DejaVu Sans", U'\u064F'},
    {"\xE6\x9D\xB1\xE4\xBA\xAC", "DejaVu Sans", U'\u6771'},
    {"Eclipse \xF0\x9F\x98\x80", "DejaVu Sans", U'\U0001F600'},
    // Latin only, in a standard font: left to the reader's font when not embedded.
    {"Totality 2026 August 12", "Arial", U'T'},
};

bool Drawable(const Sample& s)
{
    auto own = gui::TFontProgram::Find(s.font, false, false);
    return (own && own->GlyphIndex(s.probe)) || gui::TFontProgram::FindFallback(s.font, false, false, s.probe);
}

// The dark pixels of each pixel column of a box.
std::vector<int> InkColumns(const gui::TPngImage& png, int left, int top, int width, int height)
{
    std::vector<int> ink(static_cast<std::size_t>(width));
    for (int x = 0; x < width; ++x)
        for (int y = 0; y < height; ++y)
            if ((png.Pixels(left + x, top + y) & 0xFF) < 0x80) ++ink[static_cast<std::size_t>(x)];
    return ink;
}

} // namespace

TEST(PdfTextReadBack, EveryScriptReadsBackAndInksAlikeWithFontsEmbeddedAndNot)
{
    if (!Have("pdftotext") || !Have("pdftoppm")) GTEST_SKIP() << "poppler tools missing";
    const fs::path dir = fs::temp_directory_path() / ("tec_pdf_readback_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    std::vector<const Sample*> shown;
    for (const Sample& s : kSamples)
        if (Drawable(s)) shown.push_back(&s);
    ASSERT_GE(shown.size(), 8u);

    // Fonts not embedded, embedded, and embedded in a protected file (its
    // streams, the glyph map among them, encrypted).
    const char* const kinds[] = {"plain", "embedded", "protected"};
    gui::TPngImage pictures[3];
    for (int kind = 0; kind < 3; ++kind) {
        TqlrReport report(nullptr);
        report.EngineOptions()->NewSilentMode = TqlrSilentMode::simSilent;
        auto* page = new TqlrReportPage(&report);
        page->SetName("Page1");
        page->SetPaperSize(9);
        for (auto set : {&TqlrReportPage::SetLeftMargin, &TqlrReportPage::SetRightMargin,
                         &TqlrReportPage::SetTopMargin, &TqlrReportPage::SetBottomMargin})
            (page->*set)(0);
        auto* band = new TqlrReportTitle(page);
        band->SetName("ReportTitle1");
        band->SetBounds(0, 0, 700, 1000);
        for (std::size_t i = 0; i < shown.size(); ++i) {
            auto* m = new TqlrMemoView(band);
            m->SetName("Line" + std::to_string(i));
            m->SetBounds(0, 50 * static_cast<long double>(i), 400, 32);
            m->SetText(shown[i]->text);
            m->Font()->SetName(shown[i]->font);
            m->Font()->SetSize(16);
        }
        ASSERT_TRUE(report.PrepareReport());
        TqlrPDFExport pdf(TqlrCustomExportFilter::NoRegister{});
        pdf.ShowDialog = false;
        pdf.EmbeddedFonts = kind == 1;
        if (kind == 2) pdf.UserPassword = "moon";
        const std::string password = kind == 2 ? " -upw moon" : "";
        const std::string base = (dir / kinds[kind]).string();
        pdf.FileName = base + ".pdf";
        ASSERT_TRUE(report.Export(&pdf));

        // Every line exactly, in the composed form.
        int code = -1;
        std::istringstream text(Shell("pdftotext" + password + " '" + pdf.FileName + "' -", &code));
        ASSERT_EQ(code, 0);
        std::vector<std::string> lines;
        for (std::string l; std::getline(text, l);) {
            // pdftotext brackets a right-to-left line in embedding marks.
            for (const char* mark : {"\xE2\x80\xAB", "\xE2\x80\xAC"})
                for (std::size_t p; (p = l.find(mark)) != std::string::npos;) l.erase(p, 3);
            if (!l.empty() && l != "\f") lines.push_back(NFC(l));
        }
        std::vector<std::string> expected;
        for (const Sample* s : shown) expected.push_back(NFC(s->text));
        EXPECT_EQ(lines, expected) << kinds[kind];

        if (kind == 0 && Have("pdffonts")) {
            // Only the Latin line's standard font is left to the reader.
            const std::string fonts = Shell("pdffonts '" + pdf.FileName + "'");
            int notEmbedded = 0;
            for (std::size_t p = 0; (p = fonts.find(" no  no  yes", p)) != std::string::npos; ++p) ++notEmbedded;
            EXPECT_EQ(notEmbedded, 1) << fonts;
        }
        ASSERT_EQ(Shell("pdftoppm" + password + " -r 96 -png -singlefile '" + pdf.FileName + "' '" + base + "'", &code), "");
        ASSERT_EQ(code, 0);
        pictures[kind].LoadFromFile(base + ".png");
    }
    // The same ink line by line, and ink at all (not empty boxes alone).
    for (std::size_t i = 0; i < shown.size(); ++i) {
        const int top = 50 * static_cast<int>(i);
        const std::vector<int> plain = InkColumns(pictures[0], 0, top, 400, 32);
        EXPECT_EQ(plain, InkColumns(pictures[1], 0, top, 400, 32)) << shown[i]->text;
        EXPECT_EQ(plain, InkColumns(pictures[2], 0, top, 400, 32)) << shown[i]->text << " (protected)";
        int columns = 0;
        for (int v : plain) columns += v > 0;
        EXPECT_GT(columns, 10) << shown[i]->text;
    }
    if (const char* keep = std::getenv("TEC_KEEP_PDF"))
        for (const auto& e : fs::directory_iterator(dir))
            fs::copy_file(e.path(), fs::path(keep) / e.path().filename(), fs::copy_options::overwrite_existing);
    fs::remove_all(dir);
}

// A letter under hundreds of marks is one cluster: its text is cut into
// map targets a reader accepts (a longer one is refused whole, and the
// letter with it).
TEST(PdfTextReadBack, LetterUnderManyMarksKeepsAReadableMap)
{
    if (!Have("pdftotext")) GTEST_SKIP() << "poppler tools missing";
    TqlrReport report(nullptr);
    report.EngineOptions()->NewSilentMode = TqlrSilentMode::simSilent;
    auto* page = new TqlrReportPage(&report);
    page->SetName("Page1");
    page->SetPaperSize(9);
    auto* band = new TqlrReportTitle(page);
    band->SetName("ReportTitle1");
    band->SetBounds(0, 0, 700, 600);
    auto* m = new TqlrMemoView(band);
    m->SetName("Marks");
    m->SetBounds(0, 0, 400, 40);
    std::string text = "xa";
    for (int i = 0; i < 400; ++i) text += "\xCC\x81";
    m->SetText(text + "b");
    m->Font()->SetName("DejaVu Sans");
    m->Font()->SetSize(16);
    ASSERT_TRUE(report.PrepareReport());
    TqlrPDFExport pdf(TqlrCustomExportFilter::NoRegister{});
    pdf.ShowDialog = false;
    pdf.FileName = (fs::temp_directory_path() / ("tec_pdf_marks_" + std::to_string(::getpid()) + ".pdf")).string();
    ASSERT_TRUE(report.Export(&pdf));
    int code = -1;
    const std::string warnings = Shell("{ pdftotext '" + pdf.FileName + "' /dev/null 2>&1; }", &code);
    EXPECT_EQ(warnings, "");
    const std::string got = Shell("pdftotext '" + pdf.FileName + "' -", &code);
    EXPECT_EQ(got.rfind("xa\xCC\x81", 0), 0u) << got.substr(0, 40);
    EXPECT_NE(got.find("\xCC\x81" "b"), std::string::npos) << got.substr(got.size() > 30 ? got.size() - 30 : 0);
    fs::remove(pdf.FileName);
}

} // namespace pdftext_read_back_test
