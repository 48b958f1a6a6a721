// Pictures drawn through DrawGraphic (transparent colour, quality and
// printing paths), the page's back picture in templates, the memo's
// code-page conversions, the location-table template, the template's
// compressor and encryptor hooks, stored connections, the property
// editors and the designer base.

#include <gtest/gtest.h>

#include <filesystem>

#include <fstream>
#include <iterator>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <chrono>
#include <functional>
#include <memory>

#include "platform/gui/PngImage.h"
#include "platform/rtl/CodePages.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/ScopeGuard.h"
#include "platform/rtl/Resources.h"
#include "platform/sys/RegistryIni.h"
#include "platform/gui/GraphicsIdents.h"
#include "platform/rtl/DateTime.h"
#include "report/qlrCustomDesigner.h"
#include "report/qlrOutputServices.h"
#include "report/qlrPropEditors.h"
#include "report/qlrVariables.h"
#include "report/qlrPreviewPages.h"
#include "report/qlrClass.h"
#include "report/qlrUtils.h"

#include "TemplateFixture.h"

using namespace qlr;
using namespace templatefixture;
using gui::clWhite;

namespace {

// Test canvas: a bitmap of the given size filled with one back colour (blue unless told
// otherwise), so any pixel a draw leaves alone still reads as that colour through At.
struct Canvas {
    gui::TBitmap bmp;
    Canvas(int w, int h, gui::TColor back = gui::clBlue) : bmp(w, h)
    {
        bmp.Canvas()->Brush()->SetColor(back);
        bmp.Canvas()->FillRect(gui::TRect(0, 0, w, h));
    }
    gui::TColor At(int x, int y) { return bmp.Canvas()->Pixels(x, y); }
};

// 20 x 20 white with a red 10 x 10 square in the middle, as BMP bytes.
std::string SquareBitmapBytes()
{
    gui::TBitmap b(20, 20);
    b.Canvas()->Brush()->SetColor(clWhite);
    b.Canvas()->FillRect(gui::TRect(0, 0, 20, 20));
    b.Canvas()->Brush()->SetColor(gui::clRed);
    b.Canvas()->FillRect(gui::TRect(5, 5, 15, 15));
    rtl::TMemoryStream ms;
    b.SaveToStream(ms);
    return std::string(ms.View());
}

// Copies the bytes into a memory stream and hands it to the view's loader; the tests treat a
// return of 0 as a good load and assert on it before drawing.
uint32_t Load(TqlrPictureView& v, const std::string& bytes)
{
    rtl::TMemoryStream ms;
    ms.WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
    return v.LoadPictureFromStream(ms, true);
}

} // namespace

// Each case flips transparency, quality, printing and PNG; SetBounds(10, 10, 40, 40) puts the 20 x
// 20 picture in a 40 x 40 box, so image pixel x lands at 10 + 2x. The red square at 5..15 becomes
// 20..40 on the canvas, so (30, 30) is red. (15, 15) and (45, 45) come from the white border
// (image 2.5 and 17.5). They read blue only when transparent, which means white is the colour
// dropped when none is set.
TEST(ReportDrawGraphic, TransparentColourShowsTheCanvasOnEveryPath)
{
    struct Case {
        bool transparent, highQuality, printing, png;
    } cases[] = {
        {false, false, false, false}, {true, false, false, false}, {true, true, false, false},
        {true, false, true, false},   {true, false, false, true},  {false, true, true, true},
    };
    for (const Case& k : cases) {
        // Prints the four flags as 0/1 digits with any failure, so a failing case can be told
        // apart from the other five.
        SCOPED_TRACE(testing::Message() << k.transparent << k.highQuality << k.printing << k.png);
        TqlrPictureView p(nullptr);
        ASSERT_EQ(Load(p, SquareBitmapBytes()), 0u);
        // Converts the loaded bitmap into a PNG and swaps it in, so the same pixels go through the
        // PNG branch of the drawing code.
        if (k.png) {
            gui::TPngImage png;
            png.Assign(p.Picture()->Graphic());
            p.Picture()->SetGraphic(&png);
        }
        p.SetTransparent(k.transparent);
        p.HightQuality = k.highQuality;
        p.SetIsPrinting(k.printing);
        p.SetBounds(10, 10, 40, 40);   // stretched twice
        Canvas c(60, 60);
        p.Draw(c.bmp.Canvas(), 1, 1, 0, 0);
        EXPECT_EQ(c.At(30, 30), gui::clRed);
        EXPECT_EQ(c.At(15, 15), k.transparent ? gui::clBlue : clWhite);
        EXPECT_EQ(c.At(45, 45), k.transparent ? gui::clBlue : clWhite);
        EXPECT_EQ(c.At(5, 5), gui::clBlue);   // outside the view
    }
}

// With red named as the transparent colour, the square shows the blue canvas while the white
// border is kept. The opposite of the default case above.
TEST(ReportDrawGraphic, OtherTransparentColourAndNoGraphic)
{
    TqlrPictureView p(nullptr);
    ASSERT_EQ(Load(p, SquareBitmapBytes()), 0u);
    p.SetTransparent(true);
    p.SetTransparentColor(gui::clRed);
    p.SetBounds(0, 0, 20, 20);
    Canvas c(20, 20);
    p.Draw(c.bmp.Canvas(), 1, 1, 0, 0);
    EXPECT_EQ(c.At(10, 10), gui::clBlue);
    EXPECT_EQ(c.At(2, 2), clWhite);

    Canvas d(20, 20);
    // A null graphic must draw nothing, even with every flag set: the canvas keeps its blue fill.
    DrawGraphic(*d.bmp.Canvas(), gui::TRect(0, 0, 20, 20), nullptr, clWhite, true, true, true);
    EXPECT_EQ(d.At(10, 10), gui::clBlue);
}

// Page1 carries margins and a back picture and Page2 has none, so the save shows that the picture
// is written only for the page that has one.
TEST(ReportPageBackPicture, TravelsWithTheTemplateAndDrawsInThePrintableArea)
{
    TqlrReport report(nullptr);
    auto* page = new TqlrReportPage(&report);
    page->SetName("Page1");
    page->SetLeftMargin(10);
    page->SetTopMargin(10);
    ASSERT_EQ(Load(*page->BackPicture(), SquareBitmapBytes()), 0u);
    auto* bare = new TqlrReportPage(&report);
    bare->SetName("Page2");
    report.CheckDataPage();

    rtl::TMemoryStream ms;
    report.SaveToStream(ms);
    const std::string xml(ms.View());
    // The first and last matches are at the same offset, so the element is written at most once.
    // The later load, which finds a 20-pixel-wide picture on Page1, shows it is there at all.
    EXPECT_EQ(xml.find("BackPictureData"), xml.rfind("BackPictureData"));   // Page1 only
    TqlrReport back(nullptr);
    ms.SetPosition(0);
    // The stream is rewound first because SaveToStream leaves the position at its end.
    back.LoadFromStream(ms);
    auto* p1 = dynamic_cast<TqlrReportPage*>(back.FindObject("Page1"));
    auto* p2 = dynamic_cast<TqlrReportPage*>(back.FindObject("Page2"));
    ASSERT_TRUE(p1 && p2);
    gui::TGraphic* g = p1->BackPicture()->Picture()->Graphic();
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->Width(), 20);
    EXPECT_EQ(p2->BackPicture()->Picture()->Graphic(), nullptr);

    // Written again, byte for byte the same template.
    rtl::TMemoryStream again;
    back.SaveToStream(again);
    // A second save of the loaded report must match the first save exactly, so the picture data
    // survives a load without being re-encoded differently.
    EXPECT_TRUE(std::string(again.View()) == xml);

    // Stretched over the printable area (10 mm margins at top and left).
    Canvas c(800, 1130, clWhite);
    // At scale 1 and offset 0, the picture is stretched over the page inside the margins, so the
    // page centre (400, 560) falls in the red square. (20, 560) lies in the left margin, where
    // nothing is drawn over the white canvas.
    p1->Draw(c.bmp.Canvas(), 1, 1, 0, 0);
    EXPECT_EQ(c.At(400, 560), gui::clRed);
    EXPECT_EQ(c.At(60, 60), clWhite);
    EXPECT_EQ(c.At(20, 560), clWhite);
    // Not printable: left out while printing.
    Canvas d(800, 1130, gui::clBlue);
    // Both conditions are needed: a non-printable back picture is skipped only while printing, and
    // the blue fill staying at the centre shows it was not drawn.
    p1->SetBackPicturePrintable(false);
    p1->SetIsPrinting(true);
    p1->Draw(d.bmp.Canvas(), 1, 1, 0, 0);
    EXPECT_EQ(d.At(400, 560), gui::clBlue);
}

// AnsiText converts the stored UTF-8 text into the single-byte page chosen by the font's charset,
// and SetAnsiText converts back. ConvertsCharset reports whether that happens: it stops when
// UseDefaultCharset is on and also for charset 1.
TEST(ReportMemoCharset, AnsiTextAndConversionsKeepTheText)
{
    TqlrMemoView m(nullptr);
    m.Font()->SetCharset(204);   // Russian: Windows-1251
    m.SetText("\xD0\x9F\xD1\x80\xD0\xB8");   // "При"
    EXPECT_EQ(m.AnsiText(), "\xCF\xF0\xE8");
    m.SetAnsiText("\xC4\xE0");
    EXPECT_EQ(m.Text(), "\xD0\x94\xD0\xB0");   // "Да"
    EXPECT_TRUE(m.ConvertsCharset());
    m.SetUseDefaultCharset(true);
    EXPECT_FALSE(m.ConvertsCharset());
    m.SetUseDefaultCharset(false);
    m.Font()->SetCharset(1);
    EXPECT_FALSE(m.ConvertsCharset());

    // Expressions and text formats pass the font's page without losing a
    // character the page lacks (a CJK sign in a Cyrillic memo).
    TqlrReport report(nullptr);
    auto* page = new TqlrReportPage(&report);
    auto* band = new TqlrMasterData(page);
    auto* memo = new TqlrMemoView(band);
    memo->Font()->SetCharset(204);
    std::string seen;
    // Records the expression text the memo asks for and answers with a value holding a character
    // the font's page lacks. The memo must keep that value unchanged.
    report.OnCalc = [&](const std::string& e) {
        seen = e;
        return rtl::Variant(std::string("\xE4\xB8\xAD \xD0\x94"));
    };
    // The brackets mark an expression. GetData passes the inner text to OnCalc exactly as written,
    // without the bracket characters and without a round trip through the font's page, then puts
    // the returned value in place of the memo text.
    memo->SetText("[X\xD0\x94\xE4\xB8\xAD]");
    memo->GetData();
    EXPECT_EQ(seen, "X\xD0\x94\xE4\xB8\xAD");
    EXPECT_EQ(memo->Text(), "\xE4\xB8\xAD \xD0\x94");
    // Symbol fonts have no page of their own: the text stays as it is.
    memo->Font()->SetCharset(2);
    memo->SetText("[D]");
    memo->GetData();
    EXPECT_EQ(seen, "D");
}

// ------------------------------------------------------- location table

namespace {

// A location-table template written by hand for these tests (the program
// ships its own, with the cross-tab, in app/).
std::string LocationTemplate()
{
    // Read in binary, so line endings stay as in the file; the byte-for-byte comparison below
    // depends on that. A missing file gives an empty string, which the test's first assertion
    // rejects.
    std::ifstream in(std::string(TEST_DATA_DIR) + "/LocationTableTemplate.xml", std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void LoadText(TqlrReport& report, const std::string& text)
{
    // Silent mode sends load problems to the report's error list instead of a message box, which
    // is what lets the tests check Errors() afterwards.
    report.EngineOptions()->NewSilentMode = TqlrSilentMode::simSilent;   // no message box
    rtl::TMemoryStream ms;
    ms.WriteBuffer(text.data(), static_cast<int64_t>(text.size()));
    // WriteBuffer leaves the position at the end of the text; without the rewind the report would
    // read nothing.
    ms.SetPosition(0);
    report.LoadFromStream(ms);
}

std::string SavedText(TqlrReport& report)
{
    rtl::TMemoryStream ms;
    report.SaveToStream(ms);
    return std::string(ms.View());
}

} // namespace

// Loads the hand-written template, checks a sample of page settings, bands, a line colour and the
// fonts in use, then saves and requires the exact same bytes as the file.
TEST(ReportLocationTemplate, LoadsAndSavesByteIdentical)
{
    const std::string golden = LocationTemplate();
    ASSERT_FALSE(golden.empty());
    TqlrReport report(nullptr);
    LoadText(report, golden);
    EXPECT_EQ(report.Errors()->Count(), 0) << report.Errors()->Text();
    auto* page = dynamic_cast<TqlrReportPage*>(report.FindObject("Page1"));
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->PaperSize(), 9);
    EXPECT_EQ(static_cast<double>(page->LeftMargin()), 15.0);
    for (const char* band : {"ReportTitle1", "MasterData1", "PageFooter1", "ReportSummary1"})
        EXPECT_NE(report.FindObject(band), nullptr) << band;
    EXPECT_EQ(dynamic_cast<TqlrMasterData*>(report.FindObject("MasterData1"))->RowCount(), 1);
    auto* line = dynamic_cast<TqlrLineView*>(report.FindObject("Line2"));
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->Frame()->Color(), 0x800000u);
    // Counts memos by font name over every object: exactly one Symbol memo, whose text must be
    // "D", and sixteen Arial memos.
    int symbols = 0, ariel = 0;
    for (TqlrComponent* c : report.AllObjects())
        if (auto* m = dynamic_cast<TqlrMemoView*>(c)) {
            if (m->Font()->Name() == "Symbol") {
                ++symbols;
                EXPECT_EQ(m->Text(), "D");
            }
            if (m->Font()->Name() == "Arial") ++ariel;
        }
    EXPECT_EQ(symbols, 1);
    EXPECT_EQ(ariel, 16);
    // The silent setting made for loading is switched back before the save that is compared with
    // the file.
    report.EngineOptions()->NewSilentMode = TqlrSilentMode::simMessageBoxes;
    const std::string saved = SavedText(report);
    EXPECT_TRUE(saved == golden);
    // Only when the texts differ and REPORT_TEST_PICTURES names a folder is the saved text written
    // there, so the two versions can be compared outside the test.
    if (saved != golden)
        if (const char* dir = std::getenv("REPORT_TEST_PICTURES")) {
            rtl::TFileStream f(std::string(dir) + "/location_template_saved.xml", rtl::fmCreate);
            f.WriteBuffer(saved.data(), static_cast<int64_t>(saved.size()));
        }
}

TEST(ReportLocationTemplate, PreparesWithTheProgramsVariables)
{
    TqlrReport report(nullptr);
    LoadText(report, LocationTemplate());
    // The orientation is set before preparing because the drawn-page check below uses a 794 x 1123
    // bitmap.
    dynamic_cast<TqlrReportPage*>(report.FindObject("Page1"))->SetOrientation(TPrinterOrientation::poPortrait);
    // Clears whatever variables the template brought, then sets each one to a quoted expression
    // ending in a semicolon. Inside quotes, a doubled quote stands for one quote, as the expected
    // title text below shows.
    report.Variables()->Clear();
    const std::pair<const char*, const char*> vars[] = {
        {"Title", "'Total solar eclipse of 2027 Aug 02 (O''Brien''s list)';"},
        {"Saros", "'136';"}, {"Lunation", "'334';"}, {"DeltaT", "'72.1 s';"},
        {"DeltaTDetermination", "'extrapolated';"}, {"TimeShift", "'UT + 2 h';"},
        {"Gamma", "'0.1421';"}, {"Magnitude", "'1.0790';"}, {"Notice", "'Times are local.';"},
    };
    for (const auto& [name, value] : vars) report.Variables()->SetVariable(name, rtl::Variant(std::string(value)));
    report.ReportOptions()->Name = "Total solar eclipse";
    ASSERT_TRUE(report.PrepareReport()) << report.Errors()->Text();
    ASSERT_EQ(report.PreviewPages()->GetCount(), 1);
    const std::vector<std::string> texts = PreparedTexts(report, 0);
    EXPECT_TRUE(Contains(texts, "Total solar eclipse of 2027 Aug 02 (O'Brien's list)"));
    EXPECT_TRUE(Contains(texts, "1.0790"));
    // Total pages are filled in when the page is drawn.
    EXPECT_TRUE(Contains(texts, "1 / [TotalPages#]")) << testing::PrintToString(texts);
    EXPECT_TRUE(Contains(texts, "Times are local."));
    EXPECT_TRUE(Contains(texts, "D"));

    gui::TBitmap bmp(794, 1123);
    bmp.Canvas()->Brush()->SetColor(clWhite);
    bmp.Canvas()->FillRect(gui::TRect(0, 0, 794, 1123));
    report.PreviewPages()->DrawPage(0, bmp.Canvas(), 1, 1, 0, 0);
    // The drawn page is saved as PNG only when REPORT_TEST_PICTURES is set; the test does not
    // depend on it.
    if (const char* dir = std::getenv("REPORT_TEST_PICTURES")) {
        gui::TPngImage png;
        png.Assign(&bmp);
        rtl::TFileStream f(std::string(dir) + "/location_template.png", rtl::fmCreate);
        png.SaveToStream(f);
    }
    // The navy rule under the title: the title band starts at the 10 mm
    // top margin, the rule 26.46 units below.
    const int lineY = static_cast<int>(std::lround(10 * 3.77953 + 26.46));
    bool navy = false;
    for (int dy = -1; dy <= 1; ++dy) navy = navy || bmp.Canvas()->Pixels(300, lineY + dy) == 0x800000u;
    EXPECT_TRUE(navy);
}


// ------------------------------------------------------------ hooks

namespace {

// "RV" and the bytes reversed.
struct ReversingCompressor : TqlrCustomCompressor {
    using TqlrCustomCompressor::TqlrCustomCompressor;
    // Static, so setting it breaks every instance. It forces Decompress to throw, and the failure
    // test resets it right after the load so later code in the run is not affected.
    static inline bool fail = false;
    // Reads everything from the current position to the end of the stream. Without the "RV" prefix
    // it rewinds to where it started and returns false, leaving the stream as it found it. With
    // the prefix it reverses the rest: "RVba" gives "ab", because the reversed range stops before
    // the last two reversed bytes, which are the prefix.
    bool Decompress(rtl::TStream& source, rtl::TStream& output) override
    {
        if (fail) throw rtl::Exception("broken");
        const int64_t p = source.Position();
        std::string all(static_cast<std::size_t>(source.Size() - p), '\0');
        source.ReadBuffer(all.data(), static_cast<int64_t>(all.size()));
        if (all.rfind("RV", 0) != 0) {
            source.SetPosition(p);
            return false;
        }
        std::string plain(all.rbegin(), all.rend() - 2);
        output.WriteBuffer(plain.data(), static_cast<int64_t>(plain.size()));
        return true;
    }
    // Reads the whole source from position 0 whatever its current position, then writes "RV" and
    // the bytes reversed: "ab" becomes "RVba".
    void Compress(rtl::TStream& plain, rtl::TStream& dest) override
    {
        std::string all(static_cast<std::size_t>(plain.Size()), '\0');
        plain.SetPosition(0);
        plain.ReadBuffer(all.data(), static_cast<int64_t>(all.size()));
        std::string out = "RV" + std::string(all.rbegin(), all.rend());
        dest.WriteBuffer(out.data(), static_cast<int64_t>(out.size()));
    }
};

// "XK" and the bytes XORed with the key.
struct XorCrypter : TqlrCustomCrypter {
    using TqlrCustomCrypter::TqlrCustomCrypter;
    // Keeps the key from the last Decrypt call, so a test can check that the template's password
    // reached the hook.
    static inline std::string lastKey;
    // XORs byte i with key[i % key size]; with key "key" the bytes use k, e, y, k, e, y… An empty
    // key leaves the text unchanged. Applying it twice with the same key restores the input, so
    // one function serves both directions.
    static std::string Apply(std::string s, const std::string& key)
    {
        for (std::size_t i = 0; i < s.size() && !key.empty(); ++i) s[i] = static_cast<char>(s[i] ^ key[i % key.size()]);
        return s;
    }
    // Same contract as the compressor: reads from the current position to the end, and without the
    // "XK" prefix rewinds to the start position and returns false.
    bool Decrypt(rtl::TStream& source, rtl::TStream& output, const std::string& key) override
    {
        lastKey = key;
        const int64_t p = source.Position();
        std::string all(static_cast<std::size_t>(source.Size() - p), '\0');
        source.ReadBuffer(all.data(), static_cast<int64_t>(all.size()));
        if (all.rfind("XK", 0) != 0) {
            source.SetPosition(p);
            return false;
        }
        std::string plain = Apply(all.substr(2), key);
        output.WriteBuffer(plain.data(), static_cast<int64_t>(plain.size()));
        return true;
    }
    void Encrypt(rtl::TStream& plain, rtl::TStream& dest, const std::string& key) override
    {
        std::string all(static_cast<std::size_t>(plain.Size()), '\0');
        plain.SetPosition(0);
        plain.ReadBuffer(all.data(), static_cast<int64_t>(all.size()));
        std::string out = "XK" + Apply(all, key);
        dest.WriteBuffer(out.data(), static_cast<int64_t>(out.size()));
    }
};

} // namespace

TEST(ReportTemplateHooks, CompressorAndEncryptorRoundTripAndFailures)
{
    // Both setters return the factory that was there before; they are put back at the end so other
    // tests see the previous registration.
    auto oldCompressor = SetCompressorClass([](TqlrReport* r) { return std::make_unique<ReversingCompressor>(r); });
    auto oldCrypter = SetCrypterClass([](TqlrReport* r) { return std::make_unique<XorCrypter>(r); });

    TqlrReport r(nullptr);
    BuildOwn(r);
    // Not compressed, no password: plain XML even with both registered.
    std::string plain = SavedText(r);
    EXPECT_EQ(plain.rfind("<?xml", 0), 0u);
    r.ReportOptions()->Compressed = true;
    std::string packed = SavedText(r);
    EXPECT_EQ(packed.rfind("RV", 0), 0u);
    TqlrReport back(nullptr);
    LoadText(back, packed);
    EXPECT_EQ(TextOf(back, "Memo9"), "mine");

    // Password and compression: encrypted with the password, then
    // compressed; loads with the password known in this run.
    r.ReportOptions()->Password = "key";
    std::string both = SavedText(r);
    EXPECT_EQ(both.rfind("RV", 0), 0u);
    TqlrReport both2(nullptr);
    LoadText(both2, both);
    EXPECT_EQ(XorCrypter::lastKey, "key");
    EXPECT_EQ(TextOf(both2, "Memo9"), "mine");
    EXPECT_EQ(both2.ReportOptions()->Password, "key");

    // A failing compressor: the error is recorded and nothing is read.
    ReversingCompressor::fail = true;
    TqlrReport broken(nullptr);
    LoadText(broken, packed);
    ReversingCompressor::fail = false;
    EXPECT_NE(broken.Errors()->IndexOf("Stream decompress error"), -1);
    EXPECT_EQ(broken.FindObject("Memo9"), nullptr);

    SetCompressorClass(std::move(oldCompressor));
    SetCrypterClass(std::move(oldCrypter));
    // None registered: a compressed-flag template is plain XML.
    EXPECT_EQ(SavedText(r).rfind("<?xml", 0), 0u);
}

// The registry class is pointed at an ini file in a temporary folder, so the connection strings
// are written to and read from that file only.
TEST(ReportStoredConnections, ConnectionNameReadsTheRegistryStandIn)
{
    TempFolder dir;
    const std::string store = dir.Path + "registry.ini";
    sys::TRegistryIniFile::SetStoreFileName(store);
    {
        sys::TRegistryIniFile reg("Software\\Quillory");
        reg.WriteString("Connections", "Eclipses", "db=one");
        reg.WriteString("ConnectionsFIB", "Eclipses", "db=two");
        reg.WriteString("Connections", "Only", "db=three");
    }
    TqlrReport r(nullptr);
    std::vector<std::string> seen;
    // With no OnSetConnection handler, setting the name only records it.
    r.ReportOptions()->SetConnectionName("Eclipses");   // no handler: stored only
    EXPECT_EQ(r.ReportOptions()->ConnectionName, "Eclipses");
    r.OnSetConnection = [&](const std::string& s) { seen.push_back(s); };
    r.ReportOptions()->SetConnectionName("Eclipses");
    r.ReportOptions()->SetConnectionName("Only");
    r.ReportOptions()->SetConnectionName("Missing");
    r.ReportOptions()->SetConnectionName("");
    // "Eclipses" yields the strings from both the Connections and ConnectionsFIB sections, in that
    // order, while "Only" yields its one string. "Missing" and the empty name call the handler not
    // at all.
    EXPECT_EQ(seen, (std::vector<std::string>{"db=one", "db=two", "db=three"}));
    // A template naming a connection asks for it while it is read.
    seen.clear();
    // Setting ConnectionName through a template attribute goes through the same path, so the
    // handler runs during the load.
    LoadText(r, "<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"no\"?>\r\n"
                "<TqlrReport ReportOptions.ConnectionName=\"Only\"/>\r\n");
    EXPECT_EQ(seen, (std::vector<std::string>{"db=three"}));
    // Clears the store file name and deletes the file, so later tests don't read these entries.
    sys::TRegistryIniFile::SetStoreFileName("");
    rtl::DeleteFile(store);
}

// ------------------------------------------------------ property editors

namespace {

// Creates an editor of type E with no owner and attaches one object's property by name. Further
// objects can be added with AddObject, and SetValue then writes to all of them.
template <typename E>
std::unique_ptr<E> EditorOn(rtl::TObject* obj, const char* prop)
{
    auto e = std::make_unique<E>(nullptr);
    e->AddObject(obj, rtl::GetPropInfo(obj, prop));
    return e;
}

} // namespace

TEST(ReportPropertyEditors, ValueTextsListsAndSetting)
{
    TqlrReport report(nullptr);
    auto* page = new TqlrReportPage(&report);
    auto* band = new TqlrMasterData(page);
    auto* m1 = AddMemo(band, "Memo1", "");
    auto* m2 = AddMemo(band, "Memo2", "");

    auto color = EditorOn<TqlrColorProperty>(m1, "Color");
    color->AddObject(m2, rtl::GetPropInfo(m2, "Color"));
    m1->SetColor(gui::clRed);
    // Known colours are shown by name; a value given as a plain number is stored and shown back as
    // that number.
    EXPECT_EQ(color->GetValue(), "clRed");
    color->SetValue("clNavy");
    EXPECT_EQ(m1->Color(), gui::clNavy);
    EXPECT_EQ(m2->Color(), gui::clNavy);   // every edited object
    color->SetValue("12345");
    EXPECT_EQ(color->GetValue(), "12345");
    color->GetValues();
    EXPECT_EQ(color->Values().IndexOf("clBtnFace") >= 0, true);
    EXPECT_TRUE(color->GetAttributes().Contains(TqlrPropertyAttribute::paOwnerDraw));

    // The charset editor maps names to numbers both ways: RUSSIAN_CHARSET becomes 204 and is shown
    // by name again, while a number with no name is shown as digits. Its value list has 19 names
    // and is sorted.
    auto charset = EditorOn<TqlrFontCharsetProperty>(m1->Font(), "Charset");
    charset->SetValue("RUSSIAN_CHARSET");
    EXPECT_EQ(m1->Font()->Charset(), 204);
    EXPECT_EQ(charset->GetValue(), "RUSSIAN_CHARSET");
    charset->SetValue("3");
    EXPECT_EQ(charset->GetValue(), "3");
    charset->GetValues();
    EXPECT_TRUE(charset->Values().Sorted());
    EXPECT_EQ(charset->Values().Count(), 19);

    auto name = EditorOn<TqlrFontNameProperty>(m1->Font(), "Name");
    name->SetValue("Arial");
    EXPECT_EQ(name->GetValue(), "Arial");
    EXPECT_EQ(m1->Font()->Name(), "Arial");

    // A nested font is shown as its class name in brackets and cannot be typed into.
    auto font = EditorOn<TqlrFontProperty>(m1, "Font");
    EXPECT_EQ(font->GetValue(), "(TFont)");
    EXPECT_TRUE(font->GetAttributes().Contains(TqlrPropertyAttribute::paReadOnly));

    auto integer = EditorOn<TqlrIntegerProperty>(m1->Font(), "Size");
    // Surrounding spaces are ignored when parsing; text that is not a number throws instead of
    // being stored.
    integer->SetValue(" 14 ");
    EXPECT_EQ(integer->GetValue(), "14");
    EXPECT_THROW(integer->SetValue("abc"), rtl::Exception);
    EXPECT_TRUE(EditorOn<TqlrNameProperty>(m1, "Name")->GetAttributes().Empty());
}

TEST(ReportPropertyEditors, ModalResultsShortcutsCursorsAndDates)
{
    // Stand-in objects with properties of the kinds the editors edit.
    TqlrReport report(nullptr);
    auto* page = new TqlrReportPage(&report);
    auto* band = new TqlrMasterData(page);
    auto* memo = AddMemo(band, "Memo1", "");

    // Integer properties stand in for modal results and shortcuts.
    struct M { const char* in; const char* out; } modal_cases[] = {
        {"mrok", "mrOk"}, {"", "mrNone"}, {"10", "mrYesToAll"}, {"11", "11"}, {"mrYesToAll", "mrYesToAll"}};
    auto size = EditorOn<TqlrModalResultProperty>(memo->Font(), "Size");
    for (const M& c : modal_cases) {
        size->SetValue(c.in);
        EXPECT_EQ(size->GetValue(), c.out) << c.in;
    }
    size->GetValues();
    EXPECT_EQ(size->Values().Count(), 11);

    // The font's integer Size property holds the shortcut value here. The value list has 109
    // entries, with Ctrl+A at index 1 and Shift+Alt+BkSp last.
    auto shortcut = EditorOn<TqlrShortCutProperty>(memo->Font(), "Size");
    shortcut->SetValue("(none)");
    EXPECT_EQ(shortcut->GetValue(), "(None)");
    shortcut->SetValue("Ctrl+B");
    EXPECT_EQ(shortcut->GetValue(), "Ctrl+B");
    shortcut->GetValues();
    EXPECT_EQ(shortcut->Values().Count(), 109);
    EXPECT_EQ(shortcut->Values()[1], "Ctrl+A");
    EXPECT_EQ(shortcut->Values()[108], "Shift+Alt+BkSp");
    // Edit steps to the next shortcut, and from the last to the first.
    EXPECT_TRUE(shortcut->Edit());
    EXPECT_EQ(shortcut->GetValue(), "Ctrl+C");
    shortcut->SetValue("Shift+Alt+BkSp");
    EXPECT_TRUE(shortcut->Edit());
    EXPECT_EQ(shortcut->GetValue(), "(None)");

    auto cursor = EditorOn<TqlrCursorProperty>(memo, "Cursor");
    cursor->SetValue("crHandPoint");
    EXPECT_EQ(cursor->GetValue(), "crHandPoint");
    // A cursor number with no name, here -99, is kept and shown as digits.
    cursor->SetValue("-99");
    EXPECT_EQ(cursor->GetValue(), "-99");

    // A date-time property: the report options' creation date.
    TqlrReportOptions* options = report.ReportOptions();
    auto dt = EditorOn<TqlrDateTimeProperty>(options, "CreateDate");
    // Parsed from year-month-day with a time and shown again in DateTimeToStr's format. Empty text
    // stores 0.0 and is shown as empty; an impossible month and day throw.
    dt->SetValue("2010-12-31 13:45:10");
    EXPECT_EQ(dt->GetValue(), rtl::DateTimeToStr(rtl::EncodeDate(2010, 12, 31) + rtl::EncodeTime(13, 45, 10, 0)));
    dt->SetValue("");
    EXPECT_EQ(options->CreateDate, 0.0);
    EXPECT_EQ(dt->GetValue(), "");
    EXPECT_THROW(dt->SetValue("2010-13-40"), rtl::Exception);
    auto date = EditorOn<TqlrDateProperty>(options, "CreateDate");
    date->SetValue("2010-12-31");
    // The date editor stores only the day, so the value equals EncodeDate with no time part.
    EXPECT_EQ(options->CreateDate, static_cast<double>(rtl::EncodeDate(2010, 12, 31)));
    auto time = EditorOn<TqlrTimeProperty>(options, "LastChange");
    time->SetValue("06:30");
    // Missing seconds are filled in as zero when shown, and an hour of 25 throws.
    EXPECT_EQ(time->GetValue(), "06:30:00");
    EXPECT_THROW(time->SetValue("25:00"), rtl::Exception);
}

TEST(ReportPropertyEditors, StartUpRegistrationsAnswerTheRegistry)
{
    // Creating a report registers the standard editors once; the lookups below then go through the
    // shared collection.
    TqlrReport report(nullptr);   // registers the standard editors once
    TqlrPropertyEditorCollection& reg = GetPropertyEditorCollection();
    // GetPropertyEditor returns an index, or a negative value when nothing matches; the helper
    // turns that into an empty name.
    auto editorFor = [&](const rtl::TTypeInfo* type, rtl::TObject* obj, const char* name) {
        int i = reg.GetPropertyEditor(type, obj, name);
        return i < 0 ? std::string() : reg.GetItem(i).Editor;
    };
    auto* memo = new TqlrMemoView(nullptr);
    std::unique_ptr<TqlrMemoView> own(memo);
    EXPECT_EQ(editorFor(gui::TypeInfoColor(), memo, "Color"), "TqlrColorProperty");
    EXPECT_EQ(editorFor(gui::TypeInfoCursor(), memo, "Cursor"), "TqlrCursorProperty");
    EXPECT_EQ(editorFor(TypeInfoComponentName(), memo, "Name"), "TqlrNameProperty");
    EXPECT_EQ(editorFor(rtl::TypeInfoAnsiString(), memo->Font(), "Name"), "TqlrFontNameProperty");
    EXPECT_EQ(editorFor(rtl::TypeInfoInteger(), memo->Font(), "Charset"), "TqlrFontCharsetProperty");
    // Date-time and time editors are matched on the type alone, so any property name, here
    // "Anything", finds them.
    EXPECT_EQ(editorFor(rtl::TypeInfoDateTime(), memo, "Anything"), "TqlrDateTimeProperty");
    EXPECT_EQ(editorFor(TypeInfoTime(), memo, "Anything"), "TqlrTimeProperty");
    EXPECT_EQ(editorFor(TypeInfoShortCut(), memo, "ShortCut"), "TqlrShortCutProperty");
    // The registry entry also builds the editor: Create returns an object of the registered class,
    // checked with dynamic_cast.
    auto created = reg.GetItem(reg.GetPropertyEditor(TypeInfoModalResult(), memo, "ModalResult")).Create(nullptr);
    EXPECT_NE(dynamic_cast<TqlrModalResultProperty*>(created.get()), nullptr);
}

// ------------------------------------------------------------- designer

namespace {

// Stubs every designer hook except UpdateDataTree, which counts its calls, so the test can see
// exactly when the report asks for a data-tree refresh.
struct CountingDesigner : TqlrCustomDesigner {
    using TqlrCustomDesigner::TqlrCustomDesigner;
    int updates = 0;
    bool InsertExpression(std::string&) override { return false; }
    void Lock() override {}
    void ReloadPages(int) override {}
    void ReloadReport() override {}
    void UpdateDataTree() override { ++updates; }
    void UpdatePage() override {}
};

} // namespace

TEST(ReportDesignerBase, RemovedDataSetRefreshesTheDataTreeAndModifiedMarksTheReport)
{
    TqlrReport report(nullptr);
    report.CheckDataPage();
    {
        // The designer is built inside a block so its destructor runs before the final check on
        // report.Designer().
        CountingDesigner designer(nullptr, &report, false);
        report.SetDesigner(&designer);
        auto* ds = new TqlrUserDataSet(report.FindObject("Data"));
        ds->SetName("Rows");
        report.DataSets()->Add(ds);
        // Deleting the data set must remove it from the report's list and trigger exactly one
        // data-tree refresh, so no entry points at freed memory.
        delete ds;
        EXPECT_EQ(designer.updates, 1);
        EXPECT_EQ(report.DataSets()->Count(), 0);   // no entry left pointing at the freed set
        EXPECT_FALSE(report.Modified);
        // The report's Modified flag starts false, and the designer's SetModified sets it.
        designer.SetModified(true);
        EXPECT_TRUE(report.Modified);
    }
    EXPECT_EQ(report.Designer(), nullptr);   // the designer unlinked itself
}

// With an item height of 20, a list item is drawn as a colour swatch at the left: (10, 10) is red
// and (30, 10), past the swatch, is not. The pen is left at 0x808080 afterwards.
TEST(ReportPropertyEditors, ColourItemsAreDrawnWithTheirColour)
{
    TqlrMemoView memo(nullptr);
    memo.SetColor(gui::clNavy);
    auto e = EditorOn<TqlrColorProperty>(&memo, "Color");
    e->SetItemHeight(20);
    e->GetValues();
    gui::TBitmap bmp(200, 20);
    gui::TCanvas* c = bmp.Canvas();
    c->Brush()->SetColor(clWhite);
    e->OnDrawLBItem(c, e->Values().IndexOf("clRed"), gui::TRect(0, 0, 200, 20));
    EXPECT_EQ(c->Pixels(10, 10), gui::clRed);
    EXPECT_EQ(c->Pixels(30, 10) == gui::clRed, false);
    EXPECT_EQ(c->Pen()->Color(), 0x808080u);

    c->Brush()->SetColor(clWhite);
    c->FillRect(gui::TRect(0, 0, 200, 20));
    // The current value, navy, is drawn as a swatch that does not fill the row's height: (7, 8) is
    // navy, and (7, 18) keeps the white fill.
    e->OnDrawItem(c, gui::TRect(0, 0, 200, 20));
    EXPECT_EQ(c->Pixels(7, 8), gui::clNavy);
    EXPECT_EQ(c->Pixels(7, 18), clWhite);
}

// A page with a back picture and a single 20-unit title band is prepared and drawn at scale 1. The
// picture must be carried onto the prepared page, so the middle of the 794 x 1123 bitmap is red
// while (20, 20) stays white.
TEST(ReportPageBackPicture, ReachesThePreparedPages)
{
    TqlrReport report(nullptr);
    report.EngineOptions()->NewSilentMode = TqlrSilentMode::simSilent;
    auto* page = new TqlrReportPage(&report);
    page->SetName("Page1");
    ASSERT_EQ(Load(*page->BackPicture(), SquareBitmapBytes()), 0u);
    auto* title = new TqlrReportTitle(page);
    title->SetName("ReportTitle1");
    title->SetHeight(20);
    ASSERT_TRUE(report.PrepareReport()) << report.Errors()->Text();
    ASSERT_EQ(report.PreviewPages()->GetCount(), 1);
    gui::TBitmap bmp(794, 1123);
    bmp.Canvas()->Brush()->SetColor(clWhite);
    bmp.Canvas()->FillRect(gui::TRect(0, 0, 794, 1123));
    report.PreviewPages()->DrawPage(0, bmp.Canvas(), 1, 1, 0, 0);
    EXPECT_EQ(bmp.Canvas()->Pixels(397, 561), gui::clRed);
    EXPECT_EQ(bmp.Canvas()->Pixels(20, 20), clWhite);
}
