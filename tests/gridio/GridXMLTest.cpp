// The XML export and import.
#include <gtest/gtest.h>

#include "TestPaths.h"
#include "gridio/GridFiles.h"
#include "gridio/XmlDomServer.h"
#include "platform/rtl/OleClasses.h"
#include "platform/rtl/Files.h"
#include "platform/gui/Forms.h"
#include "platform/rtl/TextFiles.h"
#include "xml/XmlDom.h"

using namespace grid;
using gridio::TGridFiles;

namespace {

struct XMLFixture : testing::Test {
    gui::TForm Form{nullptr};
    TExStringGrid* G = new TExStringGrid(&Form);
    std::filesystem::path Dir = tectest::ScratchDir("gridio-xml");
    XMLFixture()
    {
        Form.SetBounds(0, 0, 600, 500);
        G->SetParent(&Form);
        G->SetColCount(4);
        G->SetRowCount(3);
        G->SetSaveFixedCells(false);
        gridio::RegisterXmlDomServer();
    }
    std::string File(const std::string& n) { return (Dir / n).string(); }
    void Write(const std::string& n, const std::string& text)
    {
        rtl::TFileStream f(File(n), rtl::fmCreate);
        f.WriteString(text);
    }
};

} // namespace

TEST_F(XMLFixture, GoldenExport)
{
    G->SetCells(1, 1, "A&B");
    G->SetCells(2, 1, "x<y \"q\"");
    G->SetCells(3, 1, "third");
    G->SetCells(1, 2, "r2");
    const std::vector<std::string> names = {"NAME", "VALUE"};
    TGridFiles(*G).SaveToXML(File("a.xml"), "LIST", "REC", &names, false);
    EXPECT_EQ(tectest::ReadText(File("a.xml")),
              "<?xml version=\"1.0\" encoding=\"ISO-8859-1\" ?>\r\n<LIST>\r\n<REC>\r\n<NAME>A$amp;B</NAME>\r\n"
              "<VALUE>x&lt;y &quot;q&quot;</VALUE>\r\n<FIELD2>third</FIELD2>\r\n</REC>\r\n<REC>\r\n"
              "<NAME>r2</NAME>\r\n</REC>\r\n</LIST>\r\n");
    TGridFiles(*G).SaveToXML(File("b.xml"), "L", "R", nullptr, true);
    EXPECT_NE(tectest::ReadText(File("b.xml")).find("<FIELD1>\"\"</FIELD1>"), std::string::npos);
    EXPECT_THROW(TGridFiles(*G).SaveToXML((Dir / "no" / "x.xml").string(), "L", "R", nullptr, false),
                 ZEziDoroZezuz);
}

TEST_F(XMLFixture, RoundTripThroughImport)
{
    G->SetCells(1, 1, "A&B");
    G->SetCells(2, 1, "x<y");
    G->SetCells(1, 2, "r2");
    G->SetCells(2, 2, "&lt; \"&amp;\" $x");  // entity-like text stays text
    TGridFiles(*G).SaveToXML(File("a.xml"), "LIST", "REC", nullptr, true);
    gui::TForm form{nullptr};
    auto* h = new TExStringGrid(&form);
    h->SetParent(&form);
    h->SetSaveFixedCells(false);
    TGridFiles(*h).LoadFromXML(File("a.xml"), false);
    EXPECT_EQ(h->Cells(1, 1), "A&B");
    EXPECT_EQ(h->Cells(2, 1), "x<y");
    EXPECT_EQ(h->Cells(3, 1), "");  // written as "" and read back empty
    EXPECT_EQ(h->Cells(1, 2), "r2");
    EXPECT_EQ(h->Cells(2, 2), "&lt; \"&amp;\" $x");
}

// A record's values are read one after another: an empty cell before a
// text holds its place whether empty cells are exported or not, and with
// QuoteEmptyCells on or off; only empty cells behind the last text are left
// out without ExportEmptyCells.
TEST_F(XMLFixture, EmptyCellsKeepTheColumnsBehindThem)
{
    G->SetCells(1, 1, "a");
    G->SetCells(3, 1, "c");
    G->SetCells(2, 2, "e");
    for (const bool exportEmpty : {false, true})
        for (const bool quoteEmpty : {false, true}) {
            SCOPED_TRACE(testing::Message() << "ExportEmptyCells " << exportEmpty << ", QuoteEmptyCells " << quoteEmpty);
            G->SetQuoteEmptyCells(quoteEmpty);
            TGridFiles(*G).SaveToXML(File("e.xml"), "L", "R", nullptr, exportEmpty);
            gui::TForm form{nullptr};
            auto* h = new TExStringGrid(&form);
            h->SetParent(&form);
            h->SetSaveFixedCells(false);
            h->SetQuoteEmptyCells(quoteEmpty);
            TGridFiles(*h).LoadFromXML(File("e.xml"), false);
            for (int r = 1; r <= 2; ++r)
                for (int c = 1; c <= 3; ++c) EXPECT_EQ(h->Cells(c, r), G->Cells(c, r)) << c << "," << r;
        }
}

// Names are written as element names: a name the reader cannot take back
// (or that no XML reader takes) is refused before anything is written, and
// the earlier file stays.
TEST_F(XMLFixture, ElementNamesTheReaderCannotTakeAreRefused)
{
    G->SetCells(1, 1, "ann");
    G->SetCells(2, 1, "lee");
    const std::string file = File("n.xml");
    rtl::WriteTextFileLines(file, {"earlier"}, rtl::TTextFileEncoding::tfeAnsi);
    struct TCase {
        std::string List, Record, Field;
        std::string Refused;  // the name the message gives; empty: written and read back
        std::string Encoding = "ISO-8859-1";
    };
    const TCase cases[] = {
        {"L", "R", "First name", "First name"},
        {"L", "R", "", ""},
        {"L", "R", "a<b", "a<b"},
        {"L", "R", "1st", "1st"},
        {"L", "R", "p:q", ""},
        {":x", "a:b:c", "q:", ""},
        {"L", "R", "\xE5\x90\x8D", "\xE5\x90\x8D"},  // beyond what ISO-8859-1 holds
        // Names of any script and beyond the first plane, in UTF-8.
        {"\xE6\x97\xA5\xE6\x9C\xAC", "R", "\xE5\x90\x8D", "", "UTF-8"},
        {"L", "\xF0\x9F\x98\x80", "x\xF0\x90\x8C\xB0", "", "UTF-8"},
        {"L", "R", "bad\xFF" "byte", "bad\xFF" "byte"},
        {"my list", "R", "x", "my list"},
        {"L", "r&s", "x", "r&s"},
        {"L", "R", "Gr\xC3\xB6\xC3\x9F" "e", ""},
        {"L", "R", "_x.y-1", ""},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.List + " / " + c.Record + " / " + c.Field);
        const std::vector<std::string> names = {c.Field, "second"};
        const bool emptyRefused = c.Field.empty();
        G->SetXMLEncoding(c.Encoding);
        try {
            TGridFiles(*G).SaveToXML(file, c.List, c.Record, &names, true);
            EXPECT_TRUE(c.Refused.empty() && !emptyRefused) << "written";
        } catch (const ZEziDoroZezuz& e) {
            EXPECT_EQ(e.Message(), "Not an XML element name: \"" + (emptyRefused ? std::string() : c.Refused) + "\"");
            EXPECT_EQ(tectest::ReadText(file), "earlier\r\n");
            continue;
        }
        gui::TForm form{nullptr};
        auto* h = new TExStringGrid(&form);
        h->SetParent(&form);
        h->SetSaveFixedCells(false);
        TGridFiles(*h).LoadFromXML(file, false);
        EXPECT_EQ(h->Cells(1, 1), "ann");
        EXPECT_EQ(h->Cells(2, 1), "lee");
        rtl::WriteTextFileLines(file, {"earlier"}, rtl::TTextFileEncoding::tfeAnsi);
    }
}

// The bytes follow the declared encoding: ISO-8859-1 byte for byte with a
// character reference for what it cannot hold, UTF-8 as it is; a Greek,
// Cyrillic or Chinese cell reads back either way.
TEST_F(XMLFixture, BytesFollowTheDeclaredEncoding)
{
    const std::string text = "caf\xC3\xA9 \xCE\xB1 \xD0\xB6 \xE4\xB8\xAD";
    G->SetCells(1, 1, text);
    TGridFiles(*G).SaveToXML(File("l.xml"), "LIST", "REC", nullptr, false);
    EXPECT_NE(tectest::ReadText(File("l.xml")).find("<FIELD0>caf\xE9 &#945; &#1078; &#20013;</FIELD0>"),
              std::string::npos);
    G->SetXMLEncoding("UTF-8");
    TGridFiles(*G).SaveToXML(File("u.xml"), "LIST", "REC", nullptr, false);
    EXPECT_NE(tectest::ReadText(File("u.xml")).find("<FIELD0>" + text + "</FIELD0>"), std::string::npos);
    for (const char* name : {"l.xml", "u.xml"}) {
        SCOPED_TRACE(name);
        gui::TForm form{nullptr};
        auto* h = new TExStringGrid(&form);
        h->SetParent(&form);
        h->SetSaveFixedCells(false);
        TGridFiles(*h).LoadFromXML(File(name), false);
        EXPECT_EQ(h->Cells(1, 1), text);
    }
}

// An encoding name the declaration cannot carry as it is, or one of an
// encoding whose bytes the export does not write, is refused with the
// earlier file kept: the file would read back changed, or not at all.
TEST_F(XMLFixture, EncodingNamesTheExportCannotDeclareAreRefused)
{
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"UTF-8\" standalone=\"yes", "Not an XML encoding name"},
        {"x\"?><evil/><?y \"", "Not an XML encoding name"},
        {"", "Not an XML encoding name"},
        {"1252", "Not an XML encoding name"},
        {"Windows 1252", "Not an XML encoding name"},
        {"Shift_JIS", "Not an encoding the XML export writes"},
        {"UTF-16", "Not an encoding the XML export writes"},
        {"US-ASCII", "Not an encoding the XML export writes"},
        {"ISO-8859-15", "Not an encoding the XML export writes"},
    };
    G->SetCells(1, 1, "\xC3\xA4");
    const std::string file = File("e.xml");
    for (const auto& [name, why] : cases) {
        SCOPED_TRACE(name);
        rtl::WriteTextFileLines(file, {"earlier"}, rtl::TTextFileEncoding::tfeAnsi);
        G->SetXMLEncoding(name);
        try {
            TGridFiles(*G).SaveToXML(file, "LIST", "REC", nullptr, false);
            ADD_FAILURE() << "written: " << tectest::ReadText(file);
        } catch (const ZEziDoroZezuz& e) {
            EXPECT_TRUE(e.Message().starts_with(why + ": \"" + name + "\"")) << e.Message();
        }
        EXPECT_EQ(tectest::ReadText(file), "earlier\r\n");
    }
}

// Every spelling of an encoding name the writer takes, the reader takes the
// same way: non-Latin text, the C1 controls ISO-8859-1 holds and characters
// it does not hold read back whole.
TEST_F(XMLFixture, EveryEncodingNameReadsBackWhatWasWritten)
{
    const std::vector<std::string> texts = {"Gr\xC3\xB6\xC3\x9F" "e \xE6\x97\xA5\xE6\x9C\xAC", "caf\xC3\xA9",
                                            "\xC2\x85 \xC2\x80 \xC2\x9F", "\xE2\x82\xAC 5", "\xF0\x9F\x98\x80"};
    for (const char* name : {"UTF-8", "utf-8", "UTF8", "utf8", "Utf_8", "ISO-8859-1", "iso-8859-1", "ISO8859-1",
                             "ISO_8859-1", "Latin1", "latin-1", "LATIN1", "Windows-1252", "cp1252"}) {
        SCOPED_TRACE(name);
        G->SetXMLEncoding(name);
        G->SetRowCount(static_cast<int>(texts.size()) + 1);
        for (size_t i = 0; i < texts.size(); ++i) G->SetCells(1, 1 + static_cast<int>(i), texts[i]);
        TGridFiles(*G).SaveToXML(File("enc.xml"), "LIST", "REC", nullptr, false);
        gui::TForm form{nullptr};
        auto* h = new TExStringGrid(&form);
        h->SetParent(&form);
        h->SetSaveFixedCells(false);
        TGridFiles(*h).LoadFromXML(File("enc.xml"), false);
        for (size_t i = 0; i < texts.size(); ++i) EXPECT_EQ(h->Cells(1, 1 + static_cast<int>(i)), texts[i]) << i;
    }
}

TEST_F(XMLFixture, ImportAttributesAndNestedLevels)
{
    Write("attr.xml", "<list>\n <item id=\"1\" name=\"one\"/>\n <item id=\"2\" name=\"two &amp; more\"/>\n</list>\n");
    G->SetSaveFixedCells(true);
    TGridFiles(*G).LoadFromXML(File("attr.xml"), false);
    EXPECT_EQ(G->Cells(0, 0), "id");
    EXPECT_EQ(G->Cells(1, 0), "name");
    EXPECT_EQ(G->Cells(0, 1), "1");
    EXPECT_EQ(G->Cells(1, 2), "two & more");

    Write("nest.xml", "<root><rec a=\"x\" b=\"y\"><v>1</v><w>2</w></rec></root>");
    gui::TForm form{nullptr};
    auto* h = new TExStringGrid(&form);
    h->SetParent(&form);
    h->SetSaveFixedCells(false);
    TGridFiles(*h).LoadFromXML(File("nest.xml"), true);
    // Attributes on the first row, the nested values on the row below from
    // the column of the level counter.
    EXPECT_EQ(h->Cells(1, 1), "x");
    EXPECT_EQ(h->Cells(2, 1), "y");
    EXPECT_EQ(h->Cells(2, 2), "1");
    EXPECT_EQ(h->Cells(3, 2), "2");
}

TEST_F(XMLFixture, ErrorTexts)
{
    auto message = [&](const std::string& file) {
        try {
            TGridFiles(*G).LoadFromXML(file, false);
        } catch (const rtl::Exception& e) {
            return e.Message();
        }
        return std::string();
    };
    G->SetCells(1, 1, "before");
    EXPECT_EQ(message(File("none.xml")), "XML file not found");
    Write("bad.xml", "<a><b></a>");
    EXPECT_EQ(message(File("bad.xml")).rfind("XMLDOM Parsing error ", 0), 0u);
    EXPECT_EQ(G->Cells(1, 1), "before");
    Write("good.xml", "<a><b x=\"1\"/></a>");
    rtl::UnregisterOleClass("Microsoft.XMLDOM");
    EXPECT_EQ(message(File("good.xml")), "XMLDOM server component not found");
    gridio::RegisterXmlDomServer();
    EXPECT_EQ(message(File("bad.xml")), "XMLDOM Parsing error 1 on line 1");
    // The line where reading stopped.
    Write("bad3.xml", "<a>\r\n<b>1</b>\r\n<c>2</a>\r\n");
    EXPECT_EQ(message(File("bad3.xml")), "XMLDOM Parsing error 1 on line 3");
    // A document nested deeper than the import can walk is refused.
    std::string deep;
    for (int i = 0; i < 100000; ++i) deep += "<a>\n";
    Write("deep.xml", deep + "x");
    EXPECT_EQ(message(File("deep.xml")), "XMLDOM Parsing error 1 on line 1001");
    EXPECT_EQ(G->Cells(1, 1), "before");
}

TEST_F(XMLFixture, DomServerMembers)
{
    Write("d.xml", "<root><rec id=\"7\">text<sub>s</sub></rec><!-- note --></root>");
    rtl::Variant dom = rtl::CreateOleObject("microsoft.xmldom");
    auto get = [](const rtl::Variant& o, const std::string& n, std::vector<rtl::Variant> a = {}) {
        return o.AsDispatch()->GetProperty(n, a);
    };
    EXPECT_TRUE(dom.AsDispatch()->Call("LOAD", {rtl::Variant(File("d.xml"))}).AsBoolean());
    EXPECT_EQ(get(get(dom, "parseError"), "errorCode").AsInteger(), 0);
    const rtl::Variant root = get(dom, "documentElement");
    EXPECT_EQ(get(root, "nodeName").AsString(), "root");
    const rtl::Variant recs = get(root, "childNodes");
    ASSERT_EQ(get(recs, "Length").AsInteger(), 1);
    const rtl::Variant rec = get(recs, "Item", {rtl::Variant(0)});
    EXPECT_EQ(get(rec, "text").AsString(), "texts");
    const rtl::Variant attrs = get(rec, "attributes");
    ASSERT_TRUE(attrs.IsDispatch());
    EXPECT_EQ(get(get(attrs, "item", {rtl::Variant(0)}), "nodeName").AsString(), "id");
    EXPECT_EQ(get(get(attrs, "item", {rtl::Variant(0)}), "Text").AsString(), "7");
    const rtl::Variant kids = get(rec, "childNodes");
    ASSERT_EQ(get(kids, "length").AsInteger(), 2);
    EXPECT_TRUE(get(get(kids, "item", {rtl::Variant(0)}), "attributes").IsNull());  // a text node
}

namespace {

// A tree as text: name, attributes and children, texts quoted.
std::string DomShape(const rtl::Variant& node)
{
    auto get = [](const rtl::Variant& o, const std::string& n, std::vector<rtl::Variant> a = {}) {
        return o.AsDispatch()->GetProperty(n, a);
    };
    const std::string name = get(node, "nodeName").AsString();
    if (name == "#text") return "'" + get(node, "Text").AsString() + "'";
    std::string out = name + "[";
    const rtl::Variant attrs = get(node, "attributes");
    for (int i = 0; i < get(attrs, "length").AsInteger(); ++i) {
        const rtl::Variant a = get(attrs, "item", {rtl::Variant(i)});
        out += get(a, "nodeName").AsString() + "=" + get(a, "Text").AsString() + ";";
    }
    out += "](";
    const rtl::Variant kids = get(node, "childNodes");
    for (int i = 0; i < get(kids, "length").AsInteger(); ++i) out += DomShape(get(kids, "item", {rtl::Variant(i)})) + " ";
    return out + ")";
}

// The same of the xml/ library's tree: an element's first text is its value.
std::string LibraryShape(const xml::TUtf8XmlNode* n)
{
    std::string out = n->Name() + "[";
    for (int i = 0; i < n->AttributeCount(); ++i) out += n->AttributeName(i) + "=" + n->AttributeValue(i) + ";";
    out += "](";
    if (!n->Value().empty()) out += "'" + n->ValueAsString() + "' ";
    for (int i = 0; i < n->NodeCount(); ++i) {
        const xml::TUtf8XmlNode* c = n->Nodes(i);
        if (c->ElementType() == xml::xeNormal) out += LibraryShape(c) + " ";
        else if (c->ElementType() == xml::xeCharData) out += "'" + c->ValueAsString() + "' ";
        else if (c->ElementType() == xml::xeCData) out += "'" + c->Value() + "' ";
    }
    return out + ")";
}

} // namespace

// The DOM object keeps of a document what the xml/ library's parser keeps:
// texts between tags, blank ones only in elements without child tags, line
// breaks trimmed after child tags, CDATA as it is, references resolved, and
// the bytes decoded as the library decodes them.
TEST_F(XMLFixture, DomServerKeepsWhatTheXmlLibraryKeeps)
{
    const std::vector<std::string> documents = {
        "<?xml version=\"1.0\"?>\r\n<list>\r\n  <item id=\"1\" name=\"one\"/>\r\n  <item id=\"2\">two</item>\r\n</list>\r\n",
        "<r>a<!--c-->b<x/>c<?pi x?>d</r>",
        "<r>\r\n  <a>1</a>\r\n  tail  \r\n</r>",
        "<r>\n  <a>1</a>\n  tail  \n</r>",
        "<r><![CDATA[<raw>&amp;]]>t<v><![CDATA[]]></v></r>",
        "<r a=\"&lt;&amp;&quot;\" b='x'>x &amp; y &#945; &#x4E2D;<e>&gt;</e></r>",
        "<r><v>  </v><w/><u>\r\n</u></r>",
        "<p:r xmlns:p=\"urn:x\"><p:a p:k=\"1\">1</p:a></p:r>",
        "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><r>caf\xE9 \x80</r>",
        "<?xml version=\"1.0\" encoding=\"utf-8\"?><r>caf\xC3\xA9 \xCE\xB1</r>",
        "<r>caf\xE9</r>",
        "\xEF\xBB\xBF<r>\xE4\xB8\xAD</r>",
        std::string("\xFF\xFE<\0r\0>\0\xB1\x03<\0/\0r\0>\0", 18),
        "<!DOCTYPE r [<!ELEMENT r ANY>]><r>x</r>",
        // Many names, met again after the name table has grown.
        [] {
            std::string d = "<r>";
            for (int round = 0; round < 2; ++round)
                for (int i = 0; i < 40; ++i)
                    d += "<e" + std::to_string(i) + " a" + std::to_string(i) + "=\"v&amp;" + std::to_string(i) + "\" b=\"w\">" +
                         std::to_string(round) + "</e" + std::to_string(i) + ">";
            return d + "</r>";
        }(),
    };
    for (const std::string& doc : documents) {
        SCOPED_TRACE(doc);
        Write("shape.xml", doc);
        xml::TUtf8XmlDom library;
        library.LoadFromFile(File("shape.xml"));
        ASSERT_NE(library.Root(), nullptr);
        rtl::Variant dom = rtl::CreateOleObject("Microsoft.XMLDOM");
        dom.AsDispatch()->Call("load", {rtl::Variant(File("shape.xml"))});
        ASSERT_EQ(dom.AsDispatch()->GetProperty("parseError", {}).AsDispatch()->GetProperty("errorCode", {}).AsInteger(), 0);
        EXPECT_EQ(DomShape(dom.AsDispatch()->GetProperty("documentElement", {})), LibraryShape(library.Root()));
    }
}

// A cell the reader would give back changed is refused before anything is
// written, naming the cell, and the earlier file stays: "$amp;" (which the
// reader took for the writer's "&") in every encoding, U+FFFF in every
// encoding (XML cannot carry it; GridRoundTripLimitsTest.cpp has the
// others), and with QuoteEmptyCells on a cell holding just "" (an empty
// cell's mark).  Texts next to these read back, U+1FFFF as a reference.
TEST_F(XMLFixture, CellsTheReaderWouldChangeAreRefused)
{
    const struct {
        std::string text;
        const char* encoding;
        bool refused;
        bool quoteEmpty = false;
    } cases[] = {
        {"US$amp;co", "UTF-8", true},
        {"$amp;lt;", "ISO-8859-1", true},
        {"$amp;", "windows-1252", true},
        {"$amp", "ISO-8859-1", false},
        {"$$amp&;", "ISO-8859-1", false},
        {"&amp; $ amp;", "UTF-8", false},
        {"a\xEF\xBF\xBF", "ISO-8859-1", true},
        {"a\xEF\xBF\xBF", "windows-1252", true},
        {"a\xEF\xBF\xBF", "UTF-8", true},
        {"\xEF\xBF\xBD \xF0\x9F\xBF\xBF", "ISO-8859-1", false},
        {"\"\"", "UTF-8", true, true},
        {"\"\"", "ISO-8859-1", true, true},
        {"\"\"", "UTF-8", false},
        {"\"\"\"", "UTF-8", false, true},
        {" \"\"", "UTF-8", false, true},
    };
    const std::string file = File("c.xml");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text + " in " + c.encoding);
        rtl::WriteTextFileLines(file, {"earlier"}, rtl::TTextFileEncoding::tfeAnsi);
        G->SetXMLEncoding(c.encoding);
        G->SetQuoteEmptyCells(c.quoteEmpty);
        G->SetCells(1, 1, "first");
        G->SetCells(2, 2, c.text);
        std::string message;
        try {
            TGridFiles(*G).SaveToXML(file, "LIST", "REC", nullptr, false);
        } catch (const ZEziDoroZezuz& e) {
            message = e.what();
        }
        if (c.refused) {
            EXPECT_EQ(message.rfind("Cell [2, 2] holds ", 0), 0u) << message;
            EXPECT_EQ(tectest::ReadText(file), "earlier\r\n");
            continue;
        }
        ASSERT_EQ(message, "");
        gui::TForm form{nullptr};
        auto* h = new TExStringGrid(&form);
        h->SetParent(&form);
        h->SetSaveFixedCells(false);
        h->SetQuoteEmptyCells(c.quoteEmpty);
        TGridFiles(*h).LoadFromXML(file, false);
        EXPECT_EQ(h->Cells(2, 2), c.text);
    }
}

// A document read as UTF-8 (declared so, or marked) whose bytes are not
// UTF-8 is refused, with the grid kept: read byte for byte it gave the
// grid text that is not UTF-8.  A surrogate half, as bytes or as a
// reference, is refused alike: the grid's XML writer refuses it; so is a
// reference to a character XML 1.0 forbids or to none (a control character
// but tab, LF and CR, U+FFFF, past U+10FFFF).  Undeclared or declared 8-bit, the bytes
// read in the ANSI page as every other text reader takes them.
TEST_F(XMLFixture, BytesThatAreNotTheDeclaredUTF8AreRefused)
{
    const struct {
        std::string head, field, text;  // text empty: refused
    } cases[] = {
        {"<?xml version=\"1.0\" encoding=\"UTF-8\"?>", "a\xE4" "b", ""},
        {"<?xml version=\"1.0\" encoding=\"utf8\"?>", "\xC3\xA4\xFF", ""},
        {"\xEF\xBB\xBF<?xml version=\"1.0\"?>", "\xC0\xAF", ""},
        {"<?xml version=\"1.0\" encoding=\"UTF-8\"?>", "\xF4\x90\x80\x80", ""},
        {"<?xml version=\"1.0\" encoding=\"UTF-8\"?>", "a\xED\xA0\x80" "b", ""},  // a surrogate half
        {"<?xml version=\"1.0\" encoding=\"UTF-8\"?>", "a&#xD800;b", ""},
        {"<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>", "&#57343;", ""},
        {"<?xml version=\"1.0\" encoding=\"UTF-8\"?>", "a&#0;b", ""},
        {"<?xml version=\"1.0\" encoding=\"UTF-8\"?>", "a&#1;b", ""},
        {"<?xml version=\"1.0\" encoding=\"UTF-8\"?>", "a&#x1F;b", ""},
        {"<?xml version=\"1.0\" encoding=\"UTF-8\"?>", "a&#xFFFF;b", ""},
        {"<?xml version=\"1.0\" encoding=\"UTF-8\"?>", "a&#x110000;b", ""},
        {"<?xml version=\"1.0\" encoding=\"UTF-8\"?>", "a&#12a;b", ""},
        {"<?xml version=\"1.0\" encoding=\"UTF-8\"?>", "<G v=\"&#8;\"/>", ""},  // in an attribute
        {"<?xml version=\"1.0\" encoding=\"UTF-8\"?>", "a&#9;&#x41;&#x10FFFF;b", "a\tA\xF4\x8F\xBF\xBF" "b"},
        {"<?xml version=\"1.0\" encoding=\"UTF-8\"?>", "a\xC3\xA4" "b", "a\xC3\xA4" "b"},
        {"<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>", "a\xE4" "b", "a\xC3\xA4" "b"},
        {"", "a\xE4" "b", "a\xC3\xA4" "b"},
    };
    const std::string file = File("d.xml");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.head + " " + c.field);
        rtl::WriteFileAtomic(file, c.head + "\r\n<L>\r\n<R>\r\n<F>" + c.field + "</F>\r\n</R>\r\n</L>\r\n");
        gui::TForm form{nullptr};
        auto* h = new TExStringGrid(&form);
        h->SetParent(&form);
        h->SetSaveFixedCells(false);
        h->SetCells(1, 1, "kept");
        try {
            TGridFiles(*h).LoadFromXML(file, false);
            EXPECT_EQ(h->Cells(1, 1), c.text);
        } catch (const rtl::Exception& e) {
            EXPECT_TRUE(c.text.empty()) << e.Message();
            EXPECT_EQ(e.Message(), "XMLDOM Parsing error 1 on line 4");
            EXPECT_EQ(h->Cells(1, 1), "kept");
        }
    }
}

// Files the export wrote before it refused characters XML cannot carry
// (raw in UTF-8, U+FFFE as a reference in an 8-bit file) still read back.
TEST_F(XMLFixture, FilesWrittenWithCharactersXmlCannotCarryStillRead)
{
    const struct {
        const char* encoding;
        std::string field, text;
    } cases[] = {
        {"UTF-8", "a\x01\v\xEF\xBF\xBF" "z", "a\x01\v\xEF\xBF\xBF" "z"},
        {"ISO-8859-1", "a&#65534;\x1Fz", "a\xEF\xBF\xBE\x1Fz"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.encoding);
        Write("old.xml", std::string("<?xml version=\"1.0\" encoding=\"") + c.encoding + "\" ?>\r\n<L>\r\n<R>\r\n<F0>" +
                             c.field + "</F0>\r\n</R>\r\n</L>\r\n");
        TGridFiles(*G).LoadFromXML(File("old.xml"), false);
        EXPECT_EQ(G->Cells(1, 1), c.text);
    }
}
