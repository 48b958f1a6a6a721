// The HTML export: the document's shape, shared classes, merged areas,
// links, entities, the XHTML head, widths, and opening through the shell.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>

#include "TestPaths.h"
#include "gridio/GridClipboard.h"
#include "gridio/GridFiles.h"
#include "htmltext/GrdHTMLE.h"
#include "xml/XmlDom.h"
#include "platform/gui/Clipbrd.h"
#include "platform/gui/Dialogs.h"
#include "platform/gui/Forms.h"
#include "platform/gui/ImgList.h"
#include "platform/gui/JpegImage.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/ScopeGuard.h"

namespace grid_html_test {

using namespace grid;
using gridio::TGridFiles;

namespace {

struct HTMLFixture : testing::Test {
    gui::TForm Form{nullptr};
    TExStringGrid* G = new TExStringGrid(&Form);
    HTMLFixture()
    {
        Form.SetBounds(0, 0, 600, 500);
        G->SetParent(&Form);
        G->SetColCount(4);
        G->SetRowCount(3);
        G->SetSaveFixedCells(false);
        G->Font()->SetName("Arial");
        G->Font()->SetSize(10);
    }
};

} // namespace

TEST_F(HTMLFixture, GoldenDocument)
{
    G->SetCells(1, 1, "a<b");
    G->SetCells(2, 1, "x");
    G->SetCells(3, 1, "bold");
    G->SetCellFontStyle(3, 1, {gui::TFontStyle::fsBold});
    G->SetCells(1, 2, "");
    G->SetCells(2, 2, "two\r\nlines");
    G->HTMLSettings()->ColWidths() = {40, 50};
    const std::string plain = "font-size:10pt;font-family: Arial;vertical-align: top;";
    const std::string bold = "font-size:10pt;font-weight: bold;font-family: Arial;vertical-align: top;";
    const std::string expected =
        "<style>\r\n.c0 {" + plain + "}\r\n.c1 {" + bold + "}\r\n</style>\r\n"
        "<table border=\"1\" cellspacing=\"0\" cellpadding=\"0\"  width=\"100%\">\r\n"
        "<tr><td class=\"c0\" nowrap width=40>a<b</td><td class=\"c0\" nowrap width=50>x</td>"
        "<td class=\"c1\">bold</td></tr>"
        "<tr><td class=\"c0\" nowrap width=40>&nbsp;</td><td class=\"c0\" nowrap width=50>two<br>\nlines</td>"
        "<td class=\"c0\" nowrap>&nbsp;</td></tr>"
        "\r\n</table>\r\n";
    EXPECT_EQ(TGridFiles(*G).SaveToHTMLString(""), expected);
}

// Each cell gets the class of its own look, however the looks alternate
// down a column and across the row.
TEST_F(HTMLFixture, ClassesFollowEachCellsLook)
{
    G->SetColCount(3);
    G->SetRowCount(5);
    for (int r = 1; r < 5; ++r)
        for (int c = 1; c < 3; ++c) G->SetCells(c, r, "x");
    G->SetCellFontStyle(1, 1, {gui::TFontStyle::fsBold});
    G->SetCellFontStyle(1, 3, {gui::TFontStyle::fsBold});
    G->SetCellFontColor(1, 4, gui::clRed);
    G->SetCellFontColor(2, 2, gui::clRed);
    const std::string doc = TGridFiles(*G).SaveToHTMLString("");
    std::vector<std::string> classes;
    for (size_t at = doc.find("class=\""); at != std::string::npos; at = doc.find("class=\"", at + 1))
        classes.push_back(doc.substr(at + 7, doc.find('"', at + 7) - at - 7));
    EXPECT_EQ(classes, (std::vector<std::string>{"c0", "c1", "c1", "c2", "c0", "c1", "c2", "c1"}));
    EXPECT_NE(doc.find(".c0 {font-size:10pt;font-weight: bold;"), std::string::npos);
    EXPECT_NE(doc.find(".c2 {color: #FF0000;font-size:10pt;font-family"), std::string::npos);
    EXPECT_EQ(doc.find(".c3 "), std::string::npos);
}

TEST_F(HTMLFixture, EntitiesLinksMergesAndXHTML)
{
    G->SetRowCount(5);
    G->SetCells(1, 1, "a<b");
    G->SetCells(2, 1, "http://example.org/x");
    G->SetCells(3, 1, "mailto:me@example.org");
    G->MergeCells(1, 2, 2, 3);
    G->SetCells(1, 2, "merged");
    G->HTMLSettings()->SetConvertSpecialChars(true);
    G->SetURLShow(true);
    G->HTMLSettings()->SetXHTML(true);
    G->HTMLSettings()->SetSummary("sum");
    const std::string doc = TGridFiles(*G).SaveToHTMLString("");
    EXPECT_EQ(doc.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<!DOCTYPE html", 0), 0u);
    EXPECT_NE(doc.find("<html xmlns=\"http://www.w3.org/1999/xhtml\" xml:lang=\"en\" lang=\"en\">"), std::string::npos);
    EXPECT_NE(doc.find(">a&lt;b</td>"), std::string::npos);
    EXPECT_NE(doc.find("<a href=\"http://example.org/x\">example.org/x</a>"), std::string::npos);
    EXPECT_NE(doc.find("<a href=\"mailto:me@example.org\">me@example.org</a>"), std::string::npos);
    EXPECT_NE(doc.find("colspan=\"2\" rowspan=\"3\">merged</td>"), std::string::npos) << doc;
    EXPECT_NE(doc.find("summary=\"sum\" "), std::string::npos);
    // Row 3 holds only the covered cells and the last column.
    EXPECT_NE(doc.find("</tr><tr><td class=\"c0\" nowrap=\"nowrap\">&#160;</td></tr><tr><td"), std::string::npos);
    EXPECT_EQ(doc.substr(doc.size() - 9), "</html>\r\n");
    G->SetURLFull(true);
    EXPECT_NE(TGridFiles(*G).SaveToHTMLString("").find("<a href=\"http://example.org/x\">http://example.org/x</a>"),
              std::string::npos);
    // Plain HTML keeps its own forms.
    G->HTMLSettings()->SetXHTML(false);
    const std::string html = TGridFiles(*G).SaveToHTMLString("");
    EXPECT_NE(html.find("<a href=http://example.org/x>"), std::string::npos);
    EXPECT_NE(html.find("SUMMARY=\"sum\" "), std::string::npos);
    EXPECT_NE(html.find(" nowrap>&nbsp;</td>"), std::string::npos);
}

// An XHTML file is well-formed XML in the encoding it declares: quoted
// attribute values, closed line breaks, only XML's own entities.
TEST_F(HTMLFixture, XHTMLFileIsWellFormedXML)
{
    const auto dir = tectest::ScratchDir("gridio-xhtml");
    const std::string file = (dir / "out.html").string();
    G->SetRowCount(4);
    G->SetCells(1, 1, "a<b & \"c\"");
    G->SetCells(2, 1, "two\r\nlines");
    G->SetCells(3, 1, "caf\xC3\xA9 au lait");
    G->SetCells(1, 2, "http://example.org/?a=1&b=2");
    G->SetCells(2, 2, "");
    G->HTMLSettings()->ColWidths() = {40, 50, 60};
    G->HTMLSettings()->SetConvertSpecialChars(true);
    G->HTMLSettings()->SetNonBreakingText(true);
    G->HTMLSettings()->SetXHTML(true);
    G->SetURLShow(true);
    TGridFiles(*G).SaveToHTML(file, false);

    xml::TUtf8XmlDom dom;
    ASSERT_NO_THROW(dom.LoadFromFile(file));
    xml::TUtf8XmlNode* root = dom.Root();
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->Name(), "html");
    std::vector<xml::TUtf8XmlNode*> cells;
    root->FindNodes("td", &cells);
    ASSERT_EQ(cells.size(), 9u);
    EXPECT_EQ(cells[0]->AttributeByName("nowrap"), "nowrap");
    EXPECT_EQ(cells[0]->AttributeByName("width"), "40");
    EXPECT_NE(cells[1]->FindNode("br"), nullptr);
    ASSERT_NE(cells[3]->FindNode("a"), nullptr);
    EXPECT_EQ(cells[3]->FindNode("a")->AttributeByName("href").rfind("http://example.org/?a=1&", 0), 0u);
    // The bytes on disk are the UTF-8 the declaration names.
    const std::string bytes = tectest::ReadText(file);
    EXPECT_NE(bytes.find("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"), std::string::npos);
    EXPECT_NE(bytes.find("caf\xC3\xA9&#160;au"), std::string::npos);
    EXPECT_EQ(bytes.find("&nbsp;"), std::string::npos);
}

TEST_F(HTMLFixture, FileWithHeaderFooterAndShell)
{
    const auto dir = tectest::ScratchDir("gridio-html");
    const std::string head = (dir / "head.txt").string(), file = (dir / "out.html").string();
    {
        rtl::TFileStream h(head, rtl::fmCreate);
        h.WriteString("<html><body>\r\n");
    }
    G->SetCells(1, 1, "cell");
    G->HTMLSettings()->SetHeaderFile(head);
    G->HTMLSettings()->SetFooterFile((dir / "missing.txt").string());
    std::vector<std::string> opened;
    gui::SetShellOpenHandler([&](const std::string& t) {
        opened.push_back(t);
        return true;
    });
    TGridFiles(*G).SaveToHTML(file, true);
    gui::SetShellOpenHandler(nullptr);
    EXPECT_EQ(opened, std::vector<std::string>{file});
    const std::string text = tectest::ReadText(file);
    EXPECT_EQ(text.rfind("<html><body>\r\n<meta http-equiv=\"Content-Type\" content=\"text/html; charset=UTF-8\">\r\n"
                         "<style>", 0),
              0u);
    EXPECT_NE(text.find(">cell</td>"), std::string::npos);
    TGridFiles(*G).AppendToHTML(file);
    const std::string twice = tectest::ReadText(file);
    EXPECT_EQ(twice.size(), text.size() * 2);
    EXPECT_THROW(TGridFiles(*G).SaveToHTML((dir / "no" / "x.html").string(), false), ZEziDoroZezuz);
}

// Special characters in a header cell are encoded like those of the data
// cells: the header "<b>&" is shown as text, in HTML and in XHTML alike.
TEST_F(HTMLFixture, HeaderCellsAreEncoded)
{
    G->SetSaveFixedCells(true);
    G->SetCells(1, 0, "<b>&");
    G->SetCells(1, 1, "<i>");
    G->HTMLSettings()->SetConvertSpecialChars(true);
    const std::string html = TGridFiles(*G).SaveToHTMLString("");
    EXPECT_NE(html.find(">&lt;b&gt;&amp;</td>"), std::string::npos) << html;
    EXPECT_EQ(html.find("<b>"), std::string::npos);
    EXPECT_NE(html.find(">&lt;i&gt;</td>"), std::string::npos);

    const auto dir = tectest::ScratchDir("gridio-xhtml-header");
    const std::string file = (dir / "out.html").string();
    G->HTMLSettings()->SetXHTML(true);
    TGridFiles(*G).SaveToHTML(file, false);
    xml::TUtf8XmlDom dom;
    ASSERT_NO_THROW(dom.LoadFromFile(file));
    std::vector<xml::TUtf8XmlNode*> cells;
    dom.Root()->FindNodes("td", &cells);
    ASSERT_EQ(cells.size(), 12u);
    EXPECT_EQ(cells[1]->ValueAsString(), "<b>&");
    EXPECT_EQ(cells[5]->ValueAsString(), "<i>");
}

// Appending an XHTML document to a file, or writing it behind a header
// file, leaves one XML declaration, at the start of the file; the appended
// table is there all the same.
TEST_F(HTMLFixture, OneXMLDeclarationAtTheStart)
{
    const auto dir = tectest::ScratchDir("gridio-xhtml-append");
    const std::string file = (dir / "out.html").string(), head = (dir / "head.txt").string();
    const std::string decl = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";
    auto count = [](const std::string& text, const std::string& part) {
        size_t n = 0;
        for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
        return n;
    };
    G->SetCells(1, 1, "cell");
    G->HTMLSettings()->SetXHTML(true);
    TGridFiles(*G).AppendToHTML(file);   // a missing file is created, declaration first
    TGridFiles(*G).AppendToHTML(file);
    std::string text = tectest::ReadText(file);
    EXPECT_EQ(count(text, "<?xml"), 1u);
    EXPECT_EQ(text.find(decl), 3u);   // behind the UTF-8 byte-order mark only
    EXPECT_EQ(count(text, ">cell</td>"), 2u);
    // Still one document: the second table went inside the first root.
    EXPECT_EQ(count(text, "</html>"), 1u);
    EXPECT_EQ(count(text, "<!DOCTYPE"), 1u);
    {
        xml::TUtf8XmlDom dom;
        ASSERT_NO_THROW(dom.LoadFromFile(file));
        std::vector<xml::TUtf8XmlNode*> tables;
        dom.Root()->FindNodes("table", &tables);
        EXPECT_EQ(tables.size(), 2u);
    }

    {
        rtl::TFileStream h(head, rtl::fmCreate);
        h.WriteString("<!-- made by the test -->\r\n");
    }
    G->HTMLSettings()->SetHeaderFile(head);
    TGridFiles(*G).SaveToHTML(file, false);
    text = tectest::ReadText(file);
    EXPECT_EQ(count(text, "<?xml"), 0u);
    EXPECT_NE(text.find("<!-- made by the test -->\r\n<!DOCTYPE html"), std::string::npos);
    // A file saved on its own still begins with the declaration.
    G->HTMLSettings()->SetHeaderFile("");
    TGridFiles(*G).SaveToHTML(file, false);
    EXPECT_NE(tectest::ReadText(file).find(decl), std::string::npos);
}

// XHTML is XML under every combination of the settings that shape a cell's
// content, saved or appended: special characters, non-breaking blanks,
// links (one of them over two lines), the header row, and a summary that
// needs escaping.  The texts read back from the parsed document.
TEST_F(HTMLFixture, XHTMLIsXMLUnderEveryOptionCombination)
{
    const auto dir = tectest::ScratchDir("gridio-xhtml-options");
    const std::string file = (dir / "out.html").string();
    const std::vector<std::string> texts = {
        "a<b & \"c\" >", "http://example.org/?a=1&b=<2>\r\nnext", "mailto:me@example.org",
        "two\r\nlines", "\xCE\xB1\xCE\xB2 \xD0\xB6 \xE4\xB8\xAD", "x&y",
    };
    gui::TBitmap* bmp = G->CreateBitmap(3, 2, false, TCellHAlign::haLeft, TCellVAlign::vaTop);
    bmp->SetSize(3, 3);
    G->HTMLSettings()->ColWidths() = {40, 50};
    for (int mask = 0; mask < 256; ++mask) {
        SCOPED_TRACE(mask);
        const bool convert = mask & 1, nbsp = mask & 2, urls = mask & 4, full = mask & 8, fixed = mask & 16,
                   summary = mask & 32, append = mask & 64, images = mask & 128;
        G->SetRowCount(3);
        G->SetCells(1, 0, "<head> & co");
        for (size_t i = 0; i < texts.size(); ++i) G->SetCells(1 + int(i % 3), 1 + int(i / 3), texts[i]);
        G->SetSaveFixedCells(fixed);
        G->SetURLShow(urls);
        G->SetURLFull(full);
        auto* hs = G->HTMLSettings();
        hs->SetXHTML(true);
        hs->SetConvertSpecialChars(convert);
        hs->SetNonBreakingText(nbsp);
        hs->SetSummary(summary ? "rows < 3 & \"all\"" : "");
        hs->SetExportImages(images);
        std::filesystem::remove(file);
        if (append) {
            TGridFiles(*G).AppendToHTML(file);
            TGridFiles(*G).AppendToHTML(file);
        } else {
            TGridFiles(*G).SaveToHTML(file, false);
        }
        xml::TUtf8XmlDom dom;
        ASSERT_NO_THROW(dom.LoadFromFile(file)) << tectest::ReadText(file);
        ASSERT_NE(dom.Root(), nullptr);
        std::vector<xml::TUtf8XmlNode*> tables, links, pictures;
        dom.Root()->FindNodes("table", &tables);
        ASSERT_EQ(tables.size(), append ? 2u : 1u);
        tables[0]->FindNodes("img", &pictures);
        EXPECT_EQ(pictures.size(), images ? 1u : 0u);
        if (summary) {
            EXPECT_EQ(tables[0]->AttributeByName("summary"), "rows < 3 & \"all\"");
        }
        tables[0]->FindNodes("a", &links);
        if (!urls) {
            EXPECT_TRUE(links.empty());
            continue;
        }
        ASSERT_EQ(links.size(), 2u);
        EXPECT_EQ(links[0]->AttributeByName("href").rfind("http://example.org/?a=1&b=<2>", 0), 0u);
        EXPECT_EQ(links[0]->FindNode("br") != nullptr, true);
        EXPECT_EQ(links[1]->AttributeByName("href"), "mailto:me@example.org");
        EXPECT_EQ(links[1]->ValueAsString(), full ? "mailto:me@example.org" : "me@example.org");
    }
}

// Plain HTML is written in UTF-8 and says so; Greek, Cyrillic and Chinese
// cells reach the file unchanged, with or without entity encoding.
TEST_F(HTMLFixture, NonLatinTextInPlainHTML)
{
    const auto dir = tectest::ScratchDir("gridio-html-utf8");
    const std::string file = (dir / "out.html").string();
    const std::string greek = "\xCE\x91\xCE\xB8\xCE\xAE\xCE\xBD\xCE\xB1", cyrillic = "\xD0\x9C\xD0\xBE\xD1\x81",
                      chinese = "\xE5\x8C\x97\xE4\xBA\xAC";
    G->SetCells(1, 1, greek);
    G->SetCells(2, 1, cyrillic);
    G->SetCells(3, 1, chinese);
    for (bool convert : {false, true}) {
        SCOPED_TRACE(convert);
        G->HTMLSettings()->SetConvertSpecialChars(convert);
        TGridFiles(*G).SaveToHTML(file, false);
        const std::string bytes = tectest::ReadText(file);
        EXPECT_EQ(bytes.rfind("<meta http-equiv=\"Content-Type\" content=\"text/html; charset=UTF-8\">", 0), 0u);
        // What a browser decodes is the cell's text, entities or not.
        const std::string shown = htmltext::DecodeHTMLEntities(bytes);
        for (const std::string& t : {greek, cyrillic, chinese})
            EXPECT_NE(shown.find(">" + t + "</td>"), std::string::npos) << t;
        EXPECT_EQ(bytes.find('?'), std::string::npos);
    }
}

// The table settings go where they belong: prefix before the style block,
// border, spacing, padding, summary, style and width in the table tag,
// suffix after it; without SaveColor no colour reaches the classes.
// AutoPreview opens the written file.
TEST_F(HTMLFixture, TableSettingsAndAutoPreview)
{
    G->SetCells(1, 1, "x");
    G->SetCellFontColor(1, 1, gui::clRed);
    G->GetCellProperties(2, 1)->SetBrushColor(gui::clYellow);
    auto* hs = G->HTMLSettings();
    hs->SetPrefixTag("<div>");
    hs->SetSuffixTag("</div>");
    hs->SetBorderSize(3);
    hs->SetCellSpacing(4);
    hs->SetCellPadding(5);
    hs->SetSummary("s");
    hs->SetTableStyle("class=\"t\"");
    hs->SetWidth(80);
    std::string doc = TGridFiles(*G).SaveToHTMLString("");
    EXPECT_EQ(doc.rfind("<div>\r\n<style>\r\n", 0), 0u) << doc;
    EXPECT_NE(doc.find("<table border=\"3\" cellspacing=\"4\" cellpadding=\"5\" SUMMARY=\"s\"  class=\"t\"  width=\"80%\">"),
              std::string::npos)
        << doc;
    EXPECT_EQ(doc.substr(doc.size() - 18), "</table>\r\n</div>\r\n");
    EXPECT_NE(doc.find("color: #FF0000;"), std::string::npos);
    EXPECT_NE(doc.find("background-color: #FFFF00;"), std::string::npos);
    hs->SetSaveColor(false);
    doc = TGridFiles(*G).SaveToHTMLString("");
    EXPECT_EQ(doc.find("color:"), std::string::npos) << doc;

    const auto dir = tectest::ScratchDir("gridio-html-preview");
    const std::string file = (dir / "out.html").string();
    std::vector<std::string> opened;
    gui::SetShellOpenHandler([&](const std::string& t) {
        opened.push_back(t);
        return true;
    });
    TGridFiles(*G).SaveToHTML(file, false);
    EXPECT_TRUE(opened.empty());
    hs->SetAutoPreview(true);
    TGridFiles(*G).AppendToHTML(file);
    gui::SetShellOpenHandler(nullptr);
    EXPECT_EQ(opened, std::vector<std::string>{file});
}

namespace {

// A cell object that draws itself: a blue square.
class BlueSquare : public rtl::TObject, public ICellDrawable {
public:
    int Width() const override { return 6; }
    int Height() const override { return 6; }
    void Draw(gui::TCanvas* canvas, const gui::TRect& r, int, int, bool) override
    {
        canvas->Brush()->SetColor(gui::clBlue);
        canvas->FillRect(r);
    }
};

// Records the export run the grid announces.
class RecordingGrid : public TExStringGrid {
public:
    using TExStringGrid::TExStringGrid;
    std::vector<std::string> Notices;
    void ExportNotification(TGridExportState s, int aRow) override
    {
        static const char* names[] = {"start", "new", "sel", "done", "fail"};
        Notices.push_back(std::string(names[static_cast<int>(s)]) + (aRow >= 0 ? std::to_string(aRow) : ""));
    }
};

} // namespace

// Image-list pictures go before the text, the others after it; a data
// image stands for its text; an object that draws itself is exported as
// its drawing.  A picture folder that cannot be made raises "Cannot create
// ...images" and still ends the export run.
TEST_F(HTMLFixture, PicturesOfEveryKindAndAFolderThatCannotBeMade)
{
    BlueSquare square;
    gui::TImageList images(nullptr);
    gui::TForm form(nullptr);
    auto* g = new RecordingGrid(&form);
    g->SetParent(&form);
    g->SetColCount(5);
    g->SetRowCount(3);
    images.SetWidth(4);
    images.SetHeight(4);
    for (gui::TColor c : {gui::clRed, gui::clLime}) {
        gui::TBitmap b;
        b.SetSize(4, 4);
        b.Canvas()->Brush()->SetColor(c);
        b.Canvas()->FillRect(gui::TRect{0, 0, 4, 4});
        images.Add(&b);
    }
    g->SetGridImages(&images);
    g->SetCells(1, 1, "list");
    g->AddImageIdx(1, 1, 1, TCellHAlign::haLeft, TCellVAlign::vaTop);
    g->SetCells(2, 1, "0");
    g->AddDataImage(2, 1, 0, TCellHAlign::haLeft, TCellVAlign::vaTop);
    g->SetCells(3, 1, "multi");
    g->AddMultiImage(3, 1, 0, TCellHAlign::haLeft, TCellVAlign::vaTop);
    g->GetMultiImageList(3, 1)->Add(1);
    g->GetMultiImageList(3, 1)->Add(0);
    g->SetCells(4, 1, "drawn");
    g->AddInterfacedCell(4, 1, &square);

    const auto dir = tectest::ScratchDir("gridio-html-pictures");
    const std::string d = dir.string() + "/";
    const std::string doc = TGridFiles(*g).SaveToHTMLString(d);
    auto img = [&](int n) { return "<img src= \"file://" + d + "images/img" + std::to_string(n) + ".jpg\">"; };
    EXPECT_NE(doc.find(">" + img(1) + "list</td>"), std::string::npos) << doc;
    EXPECT_NE(doc.find(">" + img(2) + "</td>"), std::string::npos) << doc;
    EXPECT_NE(doc.find(">" + img(3) + img(4) + "multi</td>"), std::string::npos) << doc;
    EXPECT_NE(doc.find(">drawn" + img(5) + "</td>"), std::string::npos) << doc;
    gui::TJPEGImage drawn;
    {
        rtl::TFileStream in(d + "images/img5.jpg", rtl::fmOpenRead);
        drawn.LoadFromStream(in);
    }
    EXPECT_EQ(drawn.Width(), 6);
    EXPECT_GT(drawn.Pixels(3, 3) >> 16 & 0xFF, 0xC0u);  // blue
    EXPECT_EQ(g->Notices.front(), "start");
    EXPECT_EQ(g->Notices.back(), "done");

    // A file where the folder should be.
    const std::string blocked = (dir / "blocked").string() + "/";
    std::filesystem::create_directories(blocked);
    { rtl::TFileStream f(blocked + "images", rtl::fmCreate); }
    g->Notices.clear();
    try {
        TGridFiles(*g).SaveToHTMLString(blocked);
        ADD_FAILURE() << "no error";
    } catch (const rtl::Exception& e) {
        EXPECT_EQ(std::string(e.what()), "Cannot create " + blocked + "images");
    }
    EXPECT_EQ(g->Notices, (std::vector<std::string>{"start", "new1", "done"}));
    g->SetGridImages(nullptr);
}

namespace {

// The picture URLs a document names, in order.
std::vector<std::string> PictureURLs(const std::string& doc)
{
    std::vector<std::string> urls;
    for (size_t at = doc.find("<img src"); at != std::string::npos; at = doc.find("<img src", at + 1)) {
        const size_t open = doc.find('"', at) + 1;
        urls.push_back(doc.substr(open, doc.find('"', open) - open));
    }
    return urls;
}

// The path of a file URL; empty for one that is no absolute,
// well-formed file URL (a host, a raw blank, "#", quote or stray "%").
std::string PathOfFileURL(const std::string& url)
{
    if (url.rfind("file:///", 0) != 0) return {};
    std::string path;
    for (size_t i = 7; i < url.size(); ++i) {
        const char c = url[i];
        if (c == '%') {
            if (i + 2 >= url.size() || !std::isxdigit(static_cast<unsigned char>(url[i + 1])) ||
                !std::isxdigit(static_cast<unsigned char>(url[i + 2])))
                return {};
            path += static_cast<char>(std::stoi(url.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else if (c == ' ' || c == '#' || c == '"' || c == '?' || static_cast<unsigned char>(c) >= 0x80) {
            return {};
        } else {
            path += c;
        }
    }
    return path;
}

std::vector<std::string> FilesIn(const std::filesystem::path& folder)
{
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(folder, ec)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace

// A document's pictures are named by absolute, percent-encoded file URLs
// whatever its folder's name holds, and each save of it, however its path
// is spelt (relative, through "./" or ".."), replaces the pictures the
// earlier save wrote.
TEST_F(HTMLFixture, PictureURLsAndEarlierPicturesWhateverThePathsSpelling)
{
    G->HTMLSettings()->SetExportImages(true);
    G->SetCells(1, 1, "a");
    G->CreateBitmap(1, 1, false, TCellHAlign::haLeft, TCellVAlign::vaTop)->SetSize(4, 4);
    G->CreateBitmap(2, 1, false, TCellHAlign::haLeft, TCellVAlign::vaTop)->SetSize(5, 4);
    const auto scratch = tectest::ScratchDir("gridio-html-urls");
    const std::filesystem::path root = std::filesystem::canonical(scratch);
    const std::filesystem::path cwd = std::filesystem::current_path();
    auto back = rtl::OnScopeExit([&cwd] { std::filesystem::current_path(cwd); });
    std::filesystem::current_path(root);
    for (const std::string folder : {"plain", "has space", "has#hash", "pct%41", "q\"uote", "a&b<c>", "\xC3\xA4\xE2\x82\xAC"}) {
        std::filesystem::create_directories(root / folder / "sub");
        // Relative, absolute, through "./", through ".." and relative again.
        const std::string spellings[] = {folder + "/doc.html", (root / folder / "doc.html").string(),
                                         (root / folder).string() + "/./doc.html",
                                         (root / folder).string() + "/sub/../doc.html", "./" + folder + "/doc.html"};
        for (const bool xhtml : {false, true}) {
            G->HTMLSettings()->SetXHTML(xhtml);
            for (const std::string& name : spellings) {
                SCOPED_TRACE(name + (xhtml ? " (XHTML)" : ""));
                TGridFiles(*G).SaveToHTML(name, false);
                const std::vector<std::string> urls = PictureURLs(rtl::ReadFileBytes((root / folder / "doc.html").string()));
                ASSERT_EQ(urls.size(), 2u);
                std::vector<std::string> named;
                for (const std::string& url : urls) {
                    const std::filesystem::path path = PathOfFileURL(url);
                    EXPECT_EQ(path.parent_path(), root / folder / "images") << url;
                    EXPECT_TRUE(std::filesystem::is_regular_file(path)) << url;
                    named.push_back(path.filename().string());
                }
                std::sort(named.begin(), named.end());
                EXPECT_EQ(FilesIn(root / folder / "images"), named);
            }
        }
    }
}

// Appending keeps what the file held: the new table goes behind its bytes
// as they are, in the file's own encoding (UTF-8, the Windows code page of
// older files, UTF-16), and in XHTML over the closing tag of its root.
TEST_F(HTMLFixture, AppendKeepsTheFilesText)
{
    const auto dir = tectest::ScratchDir("gridio-html-append");
    const std::string file = (dir / "out.html").string();
    G->SetCells(1, 1, "\xCE\xB1\xCE\xB2");
    auto write = [&](const std::string& bytes) {
        rtl::TFileStream f(file, rtl::fmCreate);
        f.WriteString(bytes);
    };
    write("<p>caf\xC3\xA9</p>\r\n");
    TGridFiles(*G).AppendToHTML(file);
    std::string text = tectest::ReadText(file);
    EXPECT_EQ(text.rfind("<p>caf\xC3\xA9</p>\r\n<meta", 0), 0u) << text;
    EXPECT_NE(text.find(">\xCE\xB1\xCE\xB2</td>"), std::string::npos);

    // An 8-bit file keeps its bytes and takes the document as 8-bit text,
    // naming that charset; a cell 8-bit text cannot hold refuses the append.
    write("<p>caf\xE9</p>\r\n");
    EXPECT_THROW(TGridFiles(*G).AppendToHTML(file), ZEziDoroZezuz);
    EXPECT_EQ(tectest::ReadText(file), "<p>caf\xE9</p>\r\n");
    G->SetCells(1, 1, "\xC3\xA0");
    TGridFiles(*G).AppendToHTML(file);
    text = tectest::ReadText(file);
    EXPECT_EQ(text.rfind("<p>caf\xE9</p>\r\n<meta http-equiv=\"Content-Type\" content=\"text/html; charset=windows-1252\">", 0),
              0u)
        << text;
    EXPECT_NE(text.find(">\xE0</td>"), std::string::npos);

    const auto wide = [](std::string_view ascii) {
        std::string w;
        for (char ch : ascii) w += std::string{ch, '\0'};
        return w;
    };
    G->HTMLSettings()->SetXHTML(true);
    const std::string earlier = "\xFF\xFE" + wide("<html><p>x</p>\r\n</html>\r\n");
    write(earlier);
    TGridFiles(*G).AppendToHTML(file);
    text = tectest::ReadText(file);
    const size_t close = earlier.find(wide("</html>"));
    EXPECT_EQ(text.substr(0, close), earlier.substr(0, close));
    EXPECT_EQ(text.size() % 2, 0u);
    EXPECT_EQ(text.find(wide("</html>")), text.size() - wide("</html>\r\n").size());
    EXPECT_NE(text.find(wide("<table")), std::string::npos);
    EXPECT_NE(text.find(wide(">") + std::string("\xE0\0", 2) + wide("</td>")), std::string::npos);
}

// In plain HTML a link over two lines keeps its markup out of the address:
// the address is quoted with its line break as character references and
// the label shows the break.  A one-line address stays unquoted.
TEST_F(HTMLFixture, PlainLinkOverTwoLines)
{
    G->SetCells(1, 1, "http://example.org/a\r\nnext");
    G->SetCells(2, 1, "http://example.org/b");
    G->SetURLShow(true);
    const std::string doc = TGridFiles(*G).SaveToHTMLString("");
    EXPECT_NE(doc.find("><a href=\"http://example.org/a&#13;&#10;next\">example.org/a<br>\nnext</a></td>"),
              std::string::npos)
        << doc;
    EXPECT_NE(doc.find("<a href=http://example.org/b>example.org/b</a>"), std::string::npos);
}

// The label of a long address is its first 255 characters, cut before any
// escaping: never inside a character or an entity, in plain HTML with and
// without entities, in XHTML and on the HTML clipboard.
TEST_F(HTMLFixture, LongAddressLabelsAreCutAtCharacters)
{
    std::string cjk;  // 300 characters of three bytes each
    for (int i = 0; i < 300; ++i) cjk += "\xE4\xB8\xAD";
    const std::string bs(254, 'b');
    G->SetCells(1, 1, "http://" + cjk);
    G->SetCells(2, 1, "http://" + bs + "&x");
    G->SetURLShow(true);
    const struct {
        const char* mode;
        bool xhtml, entities;
        const char* amp;  // the cut label's last character as written
    } modes[] = {{"HTML", false, false, "&"},
                 {"HTML with entities", false, true, "&amp;"},
                 {"XHTML", true, false, "&amp;"}};
    for (const auto& m : modes) {
        SCOPED_TRACE(m.mode);
        G->HTMLSettings()->SetXHTML(m.xhtml);
        G->HTMLSettings()->SetConvertSpecialChars(m.entities);
        gridio::TGridClipboard(*G).CopyToClipBoardAsHTML();
        for (const std::string& doc : {TGridFiles(*G).SaveToHTMLString(""), gui::Clipboard()->AsText()}) {
            EXPECT_NE(doc.find(">" + cjk.substr(0, 255 * 3) + "</a>"), std::string::npos);
            EXPECT_NE(doc.find(">" + bs + m.amp + "</a>"), std::string::npos) << doc;
        }
    }
}

// With a header row the widths go into the header cells only, each by the
// column's own index; the data rows carry none.
TEST_F(HTMLFixture, WidthsGoIntoTheHeaderRow)
{
    G->SetSaveFixedCells(true);
    G->HTMLSettings()->ColWidths() = {10, 20, 30};
    const std::string doc = TGridFiles(*G).SaveToHTMLString("");
    const size_t rowEnd = doc.find("</tr>");
    const std::string header = doc.substr(0, rowEnd), rest = doc.substr(rowEnd);
    EXPECT_NE(header.find("width=10>"), std::string::npos) << header;
    EXPECT_NE(header.find("width=20>"), std::string::npos);
    EXPECT_NE(header.find("width=30>"), std::string::npos);
    EXPECT_EQ(rest.find(" width="), std::string::npos) << rest;
}

} // namespace grid_html_test
