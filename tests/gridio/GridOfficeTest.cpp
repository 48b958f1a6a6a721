// Office exchange of the string grid through the automation stand-ins:
// range addresses, workbooks loaded and saved, document tables, database
// queries, and the errors the grid raises.
#include <gtest/gtest.h>


#include <cstdlib>

#include <sys/resource.h>
#include <unistd.h>
#include <zlib.h>

#include "HangGuard.h"
#include "platform/db/SQLiteEditTable.h"
#include "TestPaths.h"
#include "grid/ExGridDragDrop.h"
#include "gridio/GridIOHooks.h"
#include "gridio/GridOffice.h"
#include "gridio/OfficeServers.h"
#include "gridio/XmlPullReader.h"
#include "gridio/ZipArchive.h"
#include "platform/gui/Forms.h"
#include "platform/rtl/OleClasses.h"

namespace grid_office_test {

using namespace grid;
using rtl::Variant;

namespace {

Variant Get(const Variant& o, const std::string& n, const std::vector<Variant>& a = {})
{
    return o.AsDispatch()->GetProperty(n, a);
}
Variant Call(const Variant& o, const std::string& n, const std::vector<Variant>& a = {})
{
    return o.AsDispatch()->Call(n, a);
}

struct OfficeFixture : testing::Test {
    gui::TForm Form{nullptr};
    TExStringGrid* G = new TExStringGrid(&Form);
    std::filesystem::path Dir = tectest::ScratchDir("office");
    OfficeFixture()
    {
        gridio::InstallGridIOHooks();
        G->SetParent(&Form);
    }
    std::string File(const std::string& name) { return (Dir / name).string(); }
    // A workbook written through the spreadsheet stand-in: cells by A1 range.
    void MakeBook(const std::string& file, const std::vector<std::pair<std::string, std::vector<std::vector<Variant>>>>& sheets)
    {
        const Variant xl = rtl::CreateOleObject("excel.application");
        const Variant book = Call(Get(xl, "WorkBooks"), "Add");
        bool first = true;
        for (const auto& [where, rows] : sheets) {
            const std::string name = where.substr(0, where.find('!'));
            const std::string range = where.substr(where.find('!') + 1);
            const Variant sheet = first ? Get(book, "ActiveSheet") : Call(Get(book, "WorkSheets"), "Add");
            first = false;
            sheet.AsDispatch()->SetProperty("Name", {}, name);
            Variant a = rtl::VarArrayCreate({1, static_cast<int>(rows.size()), 1, static_cast<int>(rows[0].size())},
                                            rtl::varVariant);
            for (size_t r = 0; r < rows.size(); ++r)
                for (size_t c = 0; c < rows[r].size(); ++c)
                    a.SetElement({static_cast<int>(r + 1), static_cast<int>(c + 1)}, rows[r][c]);
            Get(sheet, "Range", {range}).AsDispatch()->SetProperty("Value", {}, a);
        }
        Call(book, "SaveAs", {file});
        Call(xl, "Quit");
    }
    std::string UsedAddress(const std::string& file, const std::string& sheet = "")
    {
        const Variant xl = rtl::CreateOleObject("excel.application");
        const Variant book = Call(Get(xl, "WorkBooks"), "Open", {file});
        Variant s = Get(book, "ActiveSheet");
        if (!sheet.empty())
            for (int i = 1; i <= Get(Get(book, "Sheets"), "Count").AsInteger(); ++i)
                if (Get(Get(book, "Sheets", {i}), "Name").AsString() == sheet) s = Get(book, "Sheets", {i});
        return Get(Get(s, "UsedRange"), "Address").AsString();
    }
    std::string Grid()
    {
        std::string s;
        for (int r = 0; r < G->RowCount(); ++r) {
            for (int c = 0; c < G->ColCount(); ++c) s += G->Cells(c, r) + (c + 1 < G->ColCount() ? "," : "");
            s += ";";
        }
        return s;
    }
};

} // namespace

TEST(OfficeAddress, ColumnLettersAndRanges)
{
    const std::pair<int, const char*> letters[] = {{1, "A"}, {26, "Z"}, {27, "AA"}, {52, "AZ"}, {53, "BA"}, {702, "ZZ"}};
    for (const auto& [n, t] : letters) EXPECT_EQ(gridio::ColumnLetters(n), t);
    struct Case {
        const char* address;
        bool ok;
        gui::TRect r;
    };
    const Case cases[] = {
        {"$B$2:$C$3", true, {2, 2, 3, 3}}, {"$A$1", true, {1, 1, 1, 1}},   {"$D$7", true, {4, 7, 4, 7}},
        {"$3:$5", true, {1, 3, 256, 5}},   {"$A$1:$AA$4", true, {1, 1, 27, 4}}, {"$B$1:$AZ$2", true, {2, 1, 52, 2}},
        {"$A$x:$B$2", false, {}},          {"$3:$q", false, {}},
        {"$XFD$1048576", true, {16384, 1048576, 16384, 1048576}},  // the last cell of a sheet
        {"$XFE$1", true, {1, 1, 1, 1}},    {"$A$1:$A$1048577", false, {}},  // beyond the sheet
    };
    for (const Case& c : cases) {
        gui::TRect r;
        EXPECT_EQ(gridio::ParseRangeAddress(c.address, r), c.ok) << c.address;
        if (c.ok) {
            EXPECT_EQ(r, c.r) << c.address;
        }
    }
}

// The tokens of a document, read whole or from pieces of a few bytes: a
// token split between pieces reads as one, and a malformed document fails
// either way.
// A large entry is packed in pieces on several threads: however its bytes
// arrive, the result is the same, unpacks to the entry and carries its
// checksum, read whole or piece by piece.
TEST(OfficeZip, LargeEntriesPackInPiecesAsOneStream)
{
    std::string text;
    uint32_t seed = 12345;
    while (text.size() < (size_t{9} << 19)) {  // four and a half pieces
        seed = seed * 1103515245 + 12345;
        text += "<c r=\"K" + std::to_string(text.size()) + "\"><v>" + std::to_string(seed >> 8) + "</v></c>";
    }
    auto pack = [&](size_t step) {
        gridio::TZipPacker packer;
        for (size_t at = 0; at < text.size(); at += step) packer.Add(std::string_view(text).substr(at, step));
        return packer.Finish();
    };
    const gridio::TZipPacked whole = pack(text.size()), pieces = pack(7777);
    EXPECT_EQ(whole.Data, pieces.Data);
    EXPECT_EQ(whole.Crc, pieces.Crc);
    EXPECT_EQ(whole.Size, text.size());
    EXPECT_LT(whole.Data.size(), text.size() / 2);

    gridio::TZipArchive zip;
    zip.SetPacked("big.xml", pieces);
    zip.Set("small.xml", "<a/>");
    const std::string bytes = zip.SaveToBytes();
    for (const size_t packedFrom : {SIZE_MAX, size_t{100}}) {
        gridio::TZipArchive back;
        back.LoadFromBytes(bytes, packedFrom);
        std::string read;
        const auto source = back.Source("big.xml");
        for (std::string_view piece = source(); !piece.empty(); piece = source()) read += piece;
        EXPECT_TRUE(read == text) << "read piece by piece, packed from " << packedFrom;
        EXPECT_TRUE(back.Get("big.xml") == text);
        EXPECT_EQ(back.Get("small.xml"), "<a/>");
    }
    // An empty entry is one final block.
    gridio::TZipPacker empty;
    gridio::TZipArchive z;
    z.SetPacked("empty", empty.Finish());
    gridio::TZipArchive emptyBack;
    emptyBack.LoadFromBytes(z.SaveToBytes());
    EXPECT_TRUE(emptyBack.Has("empty"));
    EXPECT_EQ(emptyBack.Get("empty"), "");
}

TEST(OfficeXmlReader, PiecesReadAsTheWholeDocument)
{
    using R = gridio::TXmlPullReader;
    auto tokens = [](R& x) {
        std::string out;
        for (auto t = x.Next(); t != R::tkDone; t = x.Next()) {
            std::string v;
            if (t == R::tkStart) out += "<" + std::string(x.LocalName()) + (x.Attribute("r", v) ? " r=" + v : "") + ">";
            else if (t == R::tkEnd) out += "</" + std::string(x.LocalName()) + ">";
            else x.AppendText(out);
        }
        return out;
    };
    auto inPieces = [](const std::string& doc, size_t n) {
        return [doc, n, at = size_t{0}]() mutable {
            const std::string_view piece = std::string_view(doc).substr(std::min(at, doc.size()), n);
            at += n;
            return piece;
        };
    };
    const std::string doc = "\xEF\xBB\xBF<?xml version=\"1.0\"?>\r\n<!DOCTYPE w [<!ENTITY e \"x\">]><!-- note -->"
                            "<x:w xmlns:x=\"m\"><x:c r='A&amp;1' t = \"s\"/><v>1 &lt; 2 &#x4E2D;</v>"
                            "<t><![CDATA[<raw> & ]]></t><e></e></x:w>\n<?end?>";
    R whole(doc);
    const std::string expected = "<w><c r=A&1></c><v>1 < 2 \xe4\xb8\xad</v><t><raw> & </t><e></e></w>";
    EXPECT_EQ(tokens(whole), expected);
    for (size_t n : {1, 2, 3, 7, 64}) {
        R x(inPieces(doc, n));
        EXPECT_EQ(tokens(x), expected) << n;
    }
    const char* malformed[] = {"<a><b></a>", "<a>", "<a x=1/>", "<a/><b/>", "text<a/>", "<a></a>tail", "", "<a><!-- open</a>",
                               "<a x=\"1\"y=\"2\"/>", "<a><![CDATA[x</a>"};
    for (const char* bad : malformed)
        for (size_t n : {size_t{1}, size_t{1000}}) {
            R x(inPieces(bad, n));
            EXPECT_THROW(tokens(x), rtl::Exception) << bad << " in pieces of " << n;
        }
}

// A long token arriving in small pieces is read on from where it was cut,
// not scanned again from its start after every piece (4 MB in 16-byte
// pieces took hours that way); a token beyond the reader's limit is
// refused, so the bytes held stay bounded whatever the document's size.
TEST(OfficeXmlReader, LongTokensInSmallPiecesAndTheTokenLimit)
{
    using R = gridio::TXmlPullReader;
    // head, n times fill, tail, generated piece by piece and never held whole.
    auto generated = [](std::string head, size_t n, std::string tail, size_t piece) {
        auto buf = std::make_shared<std::string>();
        return [=, at = size_t{0}]() mutable -> std::string_view {
            const size_t total = head.size() + n + tail.size();
            buf->clear();
            for (; at < total && buf->size() < piece; ++at)
                *buf += at < head.size() ? head[at] : at < head.size() + n ? 'x' : tail[at - head.size() - n];
            return *buf;
        };
    };
    const size_t big = size_t{4} << 20;
    {
        R x(generated("<a v=\"", big, "\"/>", 16));
        ASSERT_EQ(x.Next(), R::tkStart);
        std::string v;
        ASSERT_TRUE(x.Attribute("v", v));
        EXPECT_TRUE(v == std::string(big, 'x'));
        EXPECT_EQ(x.Next(), R::tkEnd);
        EXPECT_EQ(x.Next(), R::tkDone);
    }
    {
        R x(generated("<a>", big, "</a>", 16));
        std::string text;
        for (auto t = x.Next(); t != R::tkDone; t = x.Next())
            if (t == R::tkText) x.AppendText(text);
        EXPECT_EQ(text.size(), big);
    }
    for (size_t piece : {size_t{1} << 16, size_t{1} << 20}) {
        R x(generated("<a><b>", R::kMaxTokenBytes + 1, "</b></a>", piece));
        try {
            while (x.Next() != R::tkDone) {
            }
            ADD_FAILURE() << "a token beyond the limit was read, pieces of " << piece;
        } catch (const rtl::Exception& e) {
            EXPECT_EQ(e.Message(), "XML token too large");
        }
    }
}

TEST_F(OfficeFixture, WorkbookLoadsByTheOriginRule)
{
    const std::string f = File("b2.xlsx");
    MakeBook(f, {{"Data!B2:C3", {{"b2", 5}, {Variant::FromDate(rtl::EncodeDate(2024, 3, 1)), "c3"}}}});
    EXPECT_EQ(UsedAddress(f), "$B$2:$C$3");
    gridio::TGridOffice office(*G);
    office.LoadFromXLS(f);
    EXPECT_EQ(G->ColCount(), 2);
    EXPECT_EQ(G->RowCount(), 2);
    EXPECT_EQ(Grid(), "b2,5;" + rtl::DateTimeToStr(rtl::EncodeDate(2024, 3, 1)) + ",c3;");

    G->SetSaveFixedCells(false);
    office.LoadFromXLSSheet(f, "Data");
    EXPECT_EQ(G->ColCount(), 3);
    EXPECT_EQ(G->RowCount(), 3);
    EXPECT_EQ(G->Cells(1, 1), "b2");
    EXPECT_EQ(G->Cells(2, 2), "c3");
    EXPECT_EQ(G->FixedCols(), 1);

    // A single used cell loads one cell.
    const std::string one = File("one.xlsx");
    MakeBook(one, {{"S!C4", {{"only"}}}});
    G->SetSaveFixedCells(true);
    office.LoadFromXLS(one);
    EXPECT_EQ(Grid(), "only;");
}

TEST_F(OfficeFixture, SaveLoadRoundTripAndWideRanges)
{
    G->SetColCount(27);
    G->SetRowCount(3);
    for (int c = 0; c < 27; ++c)
        for (int r = 0; r < 3; ++r) G->SetCells(c, r, c == 5 ? "line\r\nbreak" : "r" + std::to_string(r) + "c" + std::to_string(c));
    G->SetCells(3, 2, "-2.5");
    gridio::TGridOffice office(*G);
    const std::string f = File("wide.xls");  // any extension: the content is a workbook
    office.SaveToXLS(f, true);
    EXPECT_EQ(UsedAddress(f), "$A$1:$AA$3");
    EXPECT_EQ(gridio::ReadWholeFile(f).substr(0, 2), "PK");

    auto* h = new TExStringGrid(&Form);
    gridio::TGridOffice(*h).LoadFromXLS(f);
    EXPECT_EQ(h->ColCount(), 27);
    EXPECT_EQ(h->Cells(26, 2), "r2c26");
    EXPECT_EQ(h->Cells(5, 0), "line\r\nbreak");
    EXPECT_EQ(h->Cells(3, 2), "-2.5");

    G->SetColCount(52);
    G->SetCells(51, 0, "end");
    office.SaveToXLSSheet(f, "Second");
    EXPECT_EQ(office.GetXLSSheets(f), (std::vector<std::string>{"Sheet1", "Second"}));
    EXPECT_EQ(UsedAddress(f, "Second"), "$A$1:$AZ$3");
    EXPECT_EQ(UsedAddress(f, "Sheet1"), "$A$1:$AA$3");  // the first sheet kept
    if (const char* keep = std::getenv("GRIDIO_KEEP_OFFICE"))
        std::filesystem::copy_file(f, std::string(keep) + ".xlsx", std::filesystem::copy_options::overwrite_existing);
}

// The sheet holds a cell's line breaks as LF; they read back as the grid's
// CR LF, so the loaded text breaks its lines where the saved one did.
TEST_F(OfficeFixture, LineBreaksReadBackAsTheGridsOwn)
{
    const struct {
        const char* saved;
        const char* loaded;
    } cases[] = {{"x\r\ny", "x\r\ny"}, {"p\rq", "p\r\nq"}, {"line\r\n", "line\r\n"}, {"a\nb", "a\r\nb"}};
    G->SetColCount(1);
    G->SetRowCount(static_cast<int>(std::size(cases)));
    for (int r = 0; r < G->RowCount(); ++r) G->SetCells(0, r, cases[static_cast<std::size_t>(r)].saved);
    const std::string f = File("breaks.xlsx");
    gridio::TGridOffice(*G).SaveToXLS(f, true);
    auto* h = new TExStringGrid(&Form);
    gridio::TGridOffice(*h).LoadFromXLS(f);
    ASSERT_EQ(h->RowCount(), G->RowCount());
    for (int r = 0; r < G->RowCount(); ++r) EXPECT_EQ(h->Cells(0, r), cases[static_cast<std::size_t>(r)].loaded) << r;
}

// Control characters go out in the workbook's escape and read back; a text
// that looks like the escape reads back as itself.
TEST_F(OfficeFixture, ControlCharactersAndEscapeLookalikesReadBack)
{
    const std::vector<std::string> texts = {"\x01",      "a\x0B" "b",     "a\x0C" "b",   "a\x1F" "b",
                                            std::string("\0\0\0", 3), "_x0041_", "a_x005F_b", "_x12_",
                                            "tab\there"};
    G->SetColCount(1);
    G->SetRowCount(static_cast<int>(texts.size()));
    for (int r = 0; r < static_cast<int>(texts.size()); ++r) G->SetCells(0, r, texts[static_cast<std::size_t>(r)]);
    const std::string f = File("controls.xlsx");
    gridio::TGridOffice(*G).SaveToXLS(f, true);
    auto* h = new TExStringGrid(&Form);
    gridio::TGridOffice(*h).LoadFromXLS(f);
    ASSERT_EQ(h->RowCount(), static_cast<int>(texts.size()));
    for (int r = 0; r < static_cast<int>(texts.size()); ++r) EXPECT_EQ(h->Cells(0, r), texts[static_cast<std::size_t>(r)]) << r;
}

// The bytes of a written workbook: every kind of value, characters XML
// reserves, non-Latin text, a gap in a row.  The packed file itself is not
// compared: its bytes depend on the installed compression library.
TEST_F(OfficeFixture, WorkbookBytes)
{
    const std::string f = File("bytes.xlsx");
    MakeBook(f, {{"Data!B2:D3",
                  {{Variant(2.5), Variant(true), Variant("a<b & \"c\" >")},
                   {Variant::FromDate(45000.25), Variant(""), Variant("\xd0\xa1\xd0\xbe\xd0\xbb\xd0\xbd\xd1\x86\xd0\xb5 \xe2\x82\xac")}}},
                 {"Zwei!A1:A1", {{Variant(-1e20)}}}});
    gridio::TZipArchive zip;
    zip.LoadFromFile(f);
    const std::string head = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n"
                             "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">";
    EXPECT_EQ(zip.Get("xl/worksheets/sheet1.xml"),
              head + "<dimension ref=\"B2:D3\"/><sheetData><row r=\"2\"><c r=\"B2\"><v>2.5</v></c>"
                     "<c r=\"C2\" t=\"b\"><v>1</v></c><c r=\"D2\" t=\"inlineStr\"><is><t xml:space=\"preserve\">"
                     "a&lt;b &amp; &quot;c&quot; &gt;</t></is></c></row><row r=\"3\"><c r=\"B3\" s=\"1\"><v>45000.25</v></c>"
                     "<c r=\"D3\" t=\"inlineStr\"><is><t xml:space=\"preserve\">"
                     "\xd0\xa1\xd0\xbe\xd0\xbb\xd0\xbd\xd1\x86\xd0\xb5 \xe2\x82\xac</t></is></c></row></sheetData></worksheet>");
    EXPECT_EQ(zip.Get("xl/worksheets/sheet2.xml"),
              head + "<dimension ref=\"A1:A1\"/><sheetData><row r=\"1\"><c r=\"A1\"><v>-1e+20</v></c></row></sheetData></worksheet>");
}

// Sheet parts as other writers make them: shared strings (non-Latin text,
// rich runs, a phonetic run, references), prefixed names, a stated
// dimension that does not hold every cell or none at all, rows out of order.
TEST_F(OfficeFixture, SheetPartsOfOtherWriters)
{
    const std::string base = File("base.xlsx");
    MakeBook(base, {{"S!A1", {{"x"}}}});
    gridio::TZipArchive zip;
    zip.LoadFromFile(base);
    zip.Set("xl/sharedStrings.xml",
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<sst xmlns=\"m\" count=\"3\">"
            "<si><t>\xd0\xa1\xd0\xbe\xd0\xbb\xd0\xbd\xd1\x86\xd0\xb5</t></si>"
            "<si><r><t>\xe6\x97\xa5</t></r><r><rPr><b/></rPr><t xml:space=\"preserve\"> \xe9\xa3\x9f</t></r>"
            "<rPh sb=\"0\" eb=\"1\"><t>\xe3\x83\x8b\xe3\x83\x81</t></rPh></si>"
            "<si><t>&#x4E2D;&lt;&gt;<![CDATA[&]]></t></si></sst>");
    const std::string row1 = "<x:row r=\"1\"><x:c r=\"A1\" t=\"s\"><x:v>0</x:v></x:c><x:c r=\"B1\" t=\"s\"><x:v>1</x:v></x:c>"
                             "<x:c r=\"C1\" t=\"s\"><x:v> 2 </x:v></x:c></x:row>";
    const std::string row2 = "<x:row r=\"2\"><x:c r=\"A2\"><x:v>42</x:v><x:f>6*7</x:f></x:c>"
                             "<x:c t=\"str\"><x:v>a&amp;b</x:v></x:c></x:row>";
    const std::string head = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<x:worksheet xmlns:x=\"m\"><!-- made elsewhere -->";
    const std::pair<const char*, std::string> sheets[] = {
        {"dimension holding every cell", head + "<x:dimension ref=\"A1:C2\"/><x:sheetData>" + row1 + row2 + "</x:sheetData></x:worksheet>"},
        {"cells outside the dimension", head + "<x:dimension ref=\"A1\"/><x:sheetData>" + row1 + row2 + "</x:sheetData></x:worksheet>"},
        {"no dimension", head + "<x:sheetData>" + row1 + row2 + "</x:sheetData></x:worksheet>"},
        {"rows out of order", head + "<x:dimension ref=\"A1:C2\"/><x:sheetData>" + row2 + row1 + "</x:sheetData></x:worksheet>"},
        {"rows out of order, no dimension", head + "<x:sheetData>" + row2 + row1 + "</x:sheetData></x:worksheet>"},
    };
    for (const auto& [what, sheet] : sheets) {
        SCOPED_TRACE(what);
        zip.Set("xl/worksheets/sheet1.xml", sheet);
        const std::string f = File("other.xlsx");
        zip.SaveToFile(f);
        gridio::TGridOffice(*G).LoadFromXLS(f);
        EXPECT_EQ(Grid(), "\xd0\xa1\xd0\xbe\xd0\xbb\xd0\xbd\xd1\x86\xd0\xb5,\xe6\x97\xa5 \xe9\xa3\x9f,\xe4\xb8\xad<>&;42,a&b,;");
    }
}

// Error cells keep their text and empty formatted cells their place: the
// used range the grid takes starts where the sheet's cells start.
TEST_F(OfficeFixture, ErrorCellsAndEmptyFormattedCellsStayInTheUsedRange)
{
    const std::string base = File("base.xlsx");
    MakeBook(base, {{"S!A1", {{"x"}}}});
    gridio::TZipArchive zip;
    zip.LoadFromFile(base);
    const std::string head = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<worksheet xmlns=\"m\">";
    const std::pair<const char*, std::string> sheets[][2] = {
        {{"errors in the first row", "<sheetData><row r=\"1\"><c r=\"A1\" t=\"e\"><v>#N/A</v></c>"
                                     "<c r=\"B1\" t=\"e\"><v>#DIV/0!</v></c></row>"
                                     "<row r=\"2\"><c r=\"A2\"><v>1</v></c><c r=\"B2\"><v>2</v></c></row></sheetData>"},
         {"", "#N/A,#DIV/0!;1,2;"}},
        {{"an empty formatted column first", "<dimension ref=\"A1:C2\"/><sheetData>"
                                             "<row r=\"1\"><c r=\"A1\" s=\"1\"/><c r=\"B1\"><v>1</v></c><c r=\"C1\"><v>2</v></c></row>"
                                             "<row r=\"2\"><c r=\"A2\" s=\"1\"/><c r=\"B2\"><v>3</v></c><c r=\"C2\"><v>4</v></c></row>"
                                             "</sheetData>"},
         {"", ",1,2;,3,4;"}},
    };
    for (const auto& c : sheets) {
        SCOPED_TRACE(c[0].first);
        zip.Set("xl/worksheets/sheet1.xml", head + c[0].second + "</worksheet>");
        const std::string f = File("kinds.xlsx");
        zip.SaveToFile(f);
        gridio::TGridOffice(*G).LoadFromXLS(f);
        EXPECT_EQ(Grid(), c[1].second);
    }
}

// Saving into a sheet that holds cells already: the grid's cells replace
// those of its range (an empty grid cell clears one), the others stay.
TEST_F(OfficeFixture, SavingIntoAFilledSheetKeepsTheCellsBeyondTheGrid)
{
    const std::string f = File("filled.xlsx");
    G->SetColCount(3);
    G->SetRowCount(3);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) G->SetCells(c, r, "old" + std::to_string(r) + std::to_string(c));
    gridio::TGridOffice office(*G);
    office.SaveToXLSSheet(f, "S");
    G->SetColCount(2);
    G->SetRowCount(2);
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 2; ++c) G->SetCells(c, r, r == 1 && c == 1 ? "" : std::to_string(r * 10 + c + 1));
    office.SaveToXLSSheet(f, "S");
    EXPECT_EQ(UsedAddress(f, "S"), "$A$1:$C$3");
    office.LoadFromXLSSheet(f, "S");
    EXPECT_EQ(Grid(), "1,2,old02;11,,old12;old20,old21,old22;");

    // A grid at least as large as the sheet's cells replaces them all: an
    // empty cell clears what the sheet held there.
    G->SetColCount(4);
    G->SetRowCount(4);
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) G->SetCells(c, r, r == c ? "" : "n" + std::to_string(r) + std::to_string(c));
    office.SaveToXLSSheet(f, "S");
    EXPECT_EQ(UsedAddress(f, "S"), "$A$1:$D$4");
    office.LoadFromXLSSheet(f, "S");
    EXPECT_EQ(Grid(), ",n01,n02,n03;n10,,n12,n13;n20,n21,,n23;n30,n31,n32,;");
}

// A workbook holds no two sheets named alike but for case: a save or a
// load naming a sheet in another case finds that sheet (a save raised
// that the book had such a sheet, a load that there was none), and a
// non-Latin name is found in another case too.
TEST_F(OfficeFixture, SheetNamesAreFoundInAnyCase)
{
    const std::string f = File("case.xlsx");
    G->SetColCount(1);
    G->SetRowCount(1);
    gridio::TGridOffice office(*G);
    for (const auto& [saved, named] : {std::pair{"Data", "data"}, std::pair{"\xC3\x84rger", "\xC3\xA4RGER"}}) {
        SCOPED_TRACE(saved);
        G->SetCells(0, 0, "first");
        office.SaveToXLSSheet(f, saved);
        G->SetCells(0, 0, "second");
        office.SaveToXLSSheet(f, named);
        G->SetCells(0, 0, "");
        office.LoadFromXLSSheet(f, named);
        EXPECT_EQ(G->Cells(0, 0), "second");
    }
    EXPECT_EQ(office.GetXLSSheets(f), (std::vector<std::string>{"Sheet1", "Data", "\xC3\x84rger"}));
}

// A sheet part of some megabytes is unpacked piece by piece as it is read:
// the cells come back whole, a text longer than a piece included; damaged
// packed data is an incorrect file and the grid keeps its cells.
TEST_F(OfficeFixture, LargeSheetsReadInPieces)
{
    const int rows = 4000;
    G->SetColCount(11);
    G->SetRowCount(rows);
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < 11; ++c) G->SetCells(c, r, c % 2 ? std::to_string(r * c) + ".5" : "t<" + std::to_string(r) + "&");
    const std::string longText = std::string(300000, 'x') + "&end";
    G->SetCells(3, 2000, longText);
    const std::string f = File("large.xlsx");
    gridio::TGridOffice office(*G);
    office.SaveToXLS(f, true);
    gridio::TZipArchive zip;
    zip.LoadFromFile(f);
    ASSERT_GT(zip.Get("xl/worksheets/sheet1.xml").size(), size_t{2} << 20);

    auto* h = new TExStringGrid(&Form);
    gridio::TGridOffice(*h).LoadFromXLS(f);
    ASSERT_EQ(h->RowCount(), rows);
    ASSERT_EQ(h->ColCount(), 11);
    int differ = 0;
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < 11; ++c) differ += h->Cells(c, r) != G->Cells(c, r);
    EXPECT_EQ(differ, 0);
    EXPECT_EQ(h->Cells(3, 2000), longText);

    // The packed sheet damaged in its middle, and cut short.
    const std::string bytes = gridio::ReadWholeFile(f);
    const size_t sheetAt = bytes.find("xl/worksheets/sheet1.xml");
    ASSERT_NE(sheetAt, std::string::npos);
    // The sheet's packed bytes end at the next entry or at the directory.
    const size_t dataAt = sheetAt + 24,
                 dataEnd = std::min(bytes.find(std::string("PK\x03\x04", 4), dataAt), bytes.find(std::string("PK\x01\x02", 4), dataAt));
    ASSERT_NE(dataEnd, std::string::npos);
    const size_t middle = (dataAt + dataEnd) / 2;
    std::string flipped = bytes, cut = bytes;
    for (size_t i = middle; i < middle + 40; ++i) flipped[i] = static_cast<char>(~flipped[i]);
    cut.replace(middle, dataEnd - middle, dataEnd - middle, '\0');
    for (const std::string& damaged : {flipped, cut}) {
        gridio::WriteWholeFile(f, damaged);
        h->SetColCount(2);
        h->SetRowCount(2);
        h->SetCells(1, 1, "kept");
        try {
            gridio::TGridOffice(*h).LoadFromXLS(f);
            ADD_FAILURE() << "a damaged sheet loaded";
        } catch (const rtl::Exception& e) {
            EXPECT_EQ(e.Message(), "Incorrect XLS file");
        }
        EXPECT_EQ(h->RowCount(), 2);
        EXPECT_EQ(h->Cells(1, 1), "kept");
    }
}

namespace {

// head, then `run` times 'x', then tail, deflated by hand as one block of
// fixed codes: the run as one literal and matches of 258 bytes at distance
// 1 (13 bits each), so that a part unpacking to a gigabyte is made in a
// moment.  run - 1 must be a multiple of 258.
gridio::TZipPacked DeflatedRun(const std::string& head, size_t run, const std::string& tail)
{
    gridio::TZipPacked out;
    uint64_t bits = 0;
    int count = 0;
    auto put = [&](uint32_t value, int n) {  // n bits, least significant first
        bits |= uint64_t{value} << count;
        count += n;
        for (; count >= 8; count -= 8, bits >>= 8) out.Data += static_cast<char>(bits & 0xFF);
    };
    auto code = [&](uint32_t c, int n) {  // a code, most significant bit first
        uint32_t reversed = 0;
        for (int i = 0; i < n; ++i) reversed |= ((c >> i) & 1) << (n - 1 - i);
        put(reversed, n);
    };
    auto literal = [&](unsigned char c) { code(0x30 + c, 8); };  // ASCII only
    put(1, 1);  // the last block
    put(1, 2);  // fixed codes
    for (char c : head) literal(static_cast<unsigned char>(c));
    literal('x');
    for (size_t i = 0; i < (run - 1) / 258; ++i) {
        code(0xC5, 8);  // length 258
        code(0, 5);     // distance 1
    }
    for (char c : tail) literal(static_cast<unsigned char>(c));
    code(0, 7);  // end of block
    put(0, 7);   // flush the last byte
    // The checksum of the run by doubling.
    uLong runCrc = 0, pieceCrc = crc32(0, reinterpret_cast<const Bytef*>("x"), 1);
    for (size_t left = run, piece = 1; left; left >>= 1, pieceCrc = crc32_combine(pieceCrc, pieceCrc, static_cast<z_off_t>(piece)), piece *= 2)
        if (left & 1) runCrc = crc32_combine(runCrc, pieceCrc, static_cast<z_off_t>(piece));
    uLong crc = crc32(0, reinterpret_cast<const Bytef*>(head.data()), static_cast<uInt>(head.size()));
    crc = crc32_combine(crc, runCrc, static_cast<z_off_t>(run));
    crc = crc32_combine(crc, crc32(0, reinterpret_cast<const Bytef*>(tail.data()), static_cast<uInt>(tail.size())),
                        static_cast<z_off_t>(tail.size()));
    out.Crc = static_cast<uint32_t>(crc);
    out.Size = static_cast<uint32_t>(head.size() + run + tail.size());
    return out;
}

} // namespace

// Hostile parts: a sheet packed in 7 MB that unpacks to a single cell text
// of more than a gigabyte, and one packed in 1 MB whose text runs past the
// reader's token limit.  Each is refused as "Incorrect XLS file" in a moment, with
// the grid as it was (it took minutes, then ran out of memory).
TEST_F(OfficeFixture, HostileSheetPartsAreRefusedAtOnce)
{
    {
        // The hand-made stream itself unpacks right.
        const gridio::TZipPacked small = DeflatedRun("<a>", 1 + 258 * 3, "</a>");
        gridio::TZipArchive zip;
        zip.SetPacked("a.xml", small);
        gridio::TZipArchive back;
        back.LoadFromBytes(zip.SaveToBytes());
        EXPECT_EQ(back.Get("a.xml"), "<a>" + std::string(1 + 258 * 3, 'x') + "</a>");
    }
    const std::string f = File("hostile.xlsx");
    MakeBook(f, {{"S!A1:B1", {{Variant("a"), Variant(1)}}}});
    gridio::TZipArchive good;
    good.LoadFromFile(f);
    ASSERT_TRUE(good.Has("xl/worksheets/sheet1.xml"));
    const std::string head = "<worksheet><sheetData><row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>";
    const std::string tail = "</t></is></c></row></sheetData></worksheet>";
    const std::vector<size_t> runs = {1 + 258 * ((size_t{1} << 30) / 258 + 1),  // beyond the part limit
                                      1 + 258 * ((gridio::TXmlPullReader::kMaxTokenBytes + 1) / 258 + 1)};
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (size_t run : runs) {
        SCOPED_TRACE(run);
        gridio::TZipArchive zip;
        zip.LoadFromFile(f);
        zip.SetPacked("xl/worksheets/sheet1.xml", DeflatedRun(head, run, tail));
        zip.SaveToFile(f + ".hostile");
        auto load = [&] {
            alarm(static_cast<unsigned>(tectest::HangGuardSeconds(60)));
            if (!tectest::kSanitizedBuild) {
                rlimit limit{4ull << 30, 4ull << 30};
                setrlimit(RLIMIT_AS, &limit);
            }
            G->SetColCount(3);
            G->SetRowCount(3);
            G->SetCells(1, 1, "kept");
            try {
                gridio::TGridOffice(*G).LoadFromXLS(f + ".hostile");
            } catch (const rtl::Exception& e) {
                std::exit(e.Message() == "Incorrect XLS file" && G->ColCount() == 3 && G->RowCount() == 3 &&
                                  G->Cells(1, 1) == "kept"
                              ? 0
                              : 1);
            }
            std::exit(2);
        };
        EXPECT_EXIT(load(), testing::ExitedWithCode(0), "");
    }
}

TEST_F(OfficeFixture, SavingIntoARunningInstanceWritesAtTheActiveRow)
{
    const Variant xl = rtl::CreateOleObject("excel.application");
    const Variant book = Call(Get(xl, "WorkBooks"), "Add");
    Get(xl, "ActiveCell").AsDispatch()->SetProperty("Row", {}, 5);
    rtl::RegisterActiveOleObject("excel.application", xl);
    G->SetColCount(3);
    G->SetRowCount(3);
    G->SetCells(0, 0, "top");
    const std::string f = File("running.xlsx");
    gridio::TGridOffice(*G).SaveToXLS(f, false);
    rtl::RevokeActiveOleObject("excel.application");
    EXPECT_EQ(UsedAddress(f), "$A$5");  // only the non-empty cell is used
    EXPECT_EQ(Get(Get(xl, "WorkBooks"), "Count").AsInteger(), 1);  // the instance was not quit
    const Variant v = Get(Call(Get(book, "ActiveSheet"), "Range", {"A5:C7"}), "Value");
    EXPECT_EQ(v.HighBound(1), 3);
    EXPECT_EQ(v.GetElement({1, 1}).AsString(), "top");
}

TEST_F(OfficeFixture, WorkbookErrors)
{
    gridio::TGridOffice office(*G);
    const std::string legacy = File("old.xls");
    gridio::WriteWholeFile(legacy, std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + std::string(504, '\0'));
    G->SetCells(1, 1, "kept");
    try {
        office.LoadFromXLS(legacy);
        ADD_FAILURE() << "a legacy workbook loaded";
    } catch (const rtl::Exception& e) {
        EXPECT_EQ(e.Message(), "Incorrect XLS file");
    }
    EXPECT_EQ(G->Cells(1, 1), "kept");

    // Damaged workbooks: cut short, broken XML, cells or rows beyond the
    // sheet's bounds.  Each is refused before the grid changes.
    const std::string good = File("good.xlsx");
    MakeBook(good, {{"S!A1:B2", {{"\xd0\xa1\xd0\xbe\xd0\xbb", "x"}, {"y", "z"}}}});
    const std::string bytes = gridio::ReadWholeFile(good);
    gridio::TZipArchive zip;
    zip.LoadFromFile(good);
    const std::string sheet = zip.Get("xl/worksheets/sheet1.xml");
    auto damaged = [&](const std::string& from, const std::string& to) {
        gridio::TZipArchive z = zip;
        std::string x = sheet;
        EXPECT_NE(x.find(from), std::string::npos) << from;
        x.replace(x.find(from), from.size(), to);
        z.Set("xl/worksheets/sheet1.xml", x);
        static int count = 0;  // a file of its own for each case
        const std::string name = File("damaged" + std::to_string(++count) + ".xlsx");
        z.SaveToFile(name);
        return name;
    };
    G->SetColCount(3);
    G->SetRowCount(3);
    const std::string b1 = "<c r=\"B1\" t=\"inlineStr\"><is><t xml:space=\"preserve\">x</t></is></c>";
    const std::string files[] = {
        damaged("<sheetData>", "<sheetData><row"), damaged("r=\"A1\"", "r=\"A1048577\""),
        damaged("r=\"B1\"", "r=\"XFE1\""), damaged("<row r=\"1\"", "<row r=\"0\""),
        damaged("<row r=\"1\"", "<row r=\"99999999999\""),
        // Cut short, tags that do not match, an unquoted attribute, a second root.
        damaged("</row></sheetData></worksheet>", "</row></sheetDa"), damaged("</row></sheetData>", "</rows></sheetData>"),
        damaged("<row r=\"1\"", "<row r=1"), damaged("</worksheet>", "</worksheet><worksheet/>"),
        // A cell placed in another row than the one holding it.
        damaged("r=\"B1\"", "r=\"B2\""),
        // Numbers that are not numbers, and shared strings that are not there.
        damaged(b1, "<c r=\"B1\"><v>1.5x</v></c>"), damaged(b1, "<c r=\"B1\"><v>inf</v></c>"),
        damaged(b1, "<c r=\"B1\"><v></v></c>"), damaged(b1, "<c r=\"B1\" t=\"s\"><v>0</v></c>"),
        damaged(b1, "<c r=\"B1\" t=\"s\"><v>x</v></c>")};
    for (const std::string& name : files) {
        try {
            office.LoadFromXLS(name);
            ADD_FAILURE() << "a damaged workbook loaded: " << name;
        } catch (const rtl::Exception& e) {
            EXPECT_EQ(e.Message(), "Incorrect XLS file");
        }
        EXPECT_EQ(G->ColCount(), 3);
        EXPECT_EQ(G->RowCount(), 3);
        EXPECT_EQ(G->Cells(1, 1), "kept");
    }
    const std::string cut = File("cut.xlsx");
    gridio::WriteWholeFile(cut, bytes.substr(0, bytes.size() / 2));
    EXPECT_THROW(office.LoadFromXLS(cut), rtl::Exception);
    EXPECT_EQ(G->Cells(1, 1), "kept");
    // A sheet whose bytes unpack but are not those its checksum was taken of
    // (the checksum in the central directory, 30 bytes before the name).
    std::string wrongSum = bytes;
    const size_t central = wrongSum.rfind("xl/worksheets/sheet1.xml");
    ASSERT_NE(central, wrongSum.find("xl/worksheets/sheet1.xml"));
    wrongSum[central - 30] = static_cast<char>(wrongSum[central - 30] ^ 1);
    gridio::WriteWholeFile(cut, wrongSum);
    try {
        office.LoadFromXLS(cut);
        ADD_FAILURE() << "a sheet with a wrong checksum loaded";
    } catch (const rtl::Exception& e) {
        EXPECT_EQ(e.Message(), "Incorrect XLS file");
    }
    EXPECT_EQ(G->Cells(1, 1), "kept");
    // A book whose second sheet is damaged: the sheets are read side by
    // side, and the damage of any one refuses the book.
    const std::string two = File("two.xlsx");
    MakeBook(two, {{"A!A1:A2", {{"1"}, {"2"}}}, {"B!A1:A2", {{"x"}, {"y"}}}});
    gridio::TZipArchive twoZip;
    twoZip.LoadFromFile(two);
    std::string second = twoZip.Get("xl/worksheets/sheet2.xml");
    second.replace(second.find("</sheetData>"), 12, "</sheetDat>");
    twoZip.Set("xl/worksheets/sheet2.xml", second);
    twoZip.SaveToFile(two);
    for (auto load : {+[](gridio::TGridOffice& o, const std::string& f) { o.LoadFromXLS(f); },
                      +[](gridio::TGridOffice& o, const std::string& f) { o.LoadFromXLSSheet(f, "A"); }}) {
        try {
            load(office, two);
            ADD_FAILURE() << "a book with a damaged sheet loaded";
        } catch (const rtl::Exception& e) {
            EXPECT_EQ(e.Message(), "Incorrect XLS file");
        }
        EXPECT_EQ(G->Cells(1, 1), "kept");
    }

    // The sound file, non-Latin text included, loads whole.
    office.LoadFromXLS(good);
    EXPECT_EQ(Grid(), "\xd0\xa1\xd0\xbe\xd0\xbb,x;y,z;");

    const std::string f = File("named.xlsx");
    MakeBook(f, {{"A!A1", {{"x"}}}});
    EXPECT_THROW(
        {
            try {
                office.LoadFromXLSSheet(f, "Missing");
            } catch (const ZEziDoroZezuz& e) {
                EXPECT_EQ(e.Message(), "Excel worksheet Missing not found");
                throw;
            }
        },
        ZEziDoroZezuz);

    gridio::UnregisterOfficeServers();
    for (auto op : {+[](gridio::TGridOffice& o, const std::string& n) { o.LoadFromXLS(n); },
                    +[](gridio::TGridOffice& o, const std::string& n) { o.SaveToXLS(n, true); },
                    +[](gridio::TGridOffice& o, const std::string& n) { o.SaveToDOC(n, true); }}) {
        try {
            op(office, f);
            ADD_FAILURE() << "no server, no error";
        } catch (const ZEziDoroZezuz& e) {
            EXPECT_TRUE(e.Message() == "Excel OLE server not found" || e.Message() == "Word OLE server not found")
                << e.Message();
        }
    }
    gridio::RegisterOfficeServers();
}

// A few hundred bytes naming far corners of a sheet must not make the grid
// ask for a value array of the whole span.  The loads run in a child process
// (a death test) under a 4 GiB address-space limit, so that code without the
// size check fails there with an exhausted allocation instead of taking the
// test runner's memory; the child reports by its exit code.
TEST_F(OfficeFixture, SheetsTooLargeForTheGridAreRefused)
{
    auto corners = [&](const std::string& name, const std::string& far) {
        const std::string file = File(name);
        const Variant xl = rtl::CreateOleObject("excel.application");
        const Variant book = Call(Get(xl, "WorkBooks"), "Add");
        const Variant sheet = Get(book, "ActiveSheet");
        Get(sheet, "Range", {"A1"}).AsDispatch()->SetProperty("Value", {}, "a");
        Get(sheet, "Range", {far}).AsDispatch()->SetProperty("Value", {}, "z");
        Call(book, "SaveAs", {file});
        Call(xl, "Quit");
        return file;
    };
    // Every column of every row, and a full-height sheet one column wider
    // than the grid takes.
    const std::vector<std::string> hostile = {corners("corners.xlsx", "XFD1048576"), corners("nine.xlsx", "I1048576")};
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    auto loadEach = [&] {
        // The sanitizers reserve far more address space than any limit would
        // leave; there their allocator refuses an impossible size itself.
        if (!tectest::kSanitizedBuild) {
            rlimit limit{4ull << 30, 4ull << 30};
            setrlimit(RLIMIT_AS, &limit);
        }
        gridio::TGridOffice office(*G);
        G->SetColCount(3);
        G->SetRowCount(3);
        G->SetCells(1, 1, "kept");
        int refused = 0;
        for (const std::string& file : hostile) {
            try {
                office.LoadFromXLS(file);
            } catch (const rtl::Exception& e) {
                if (e.Message() == "Incorrect XLS file" && G->ColCount() == 3 && G->RowCount() == 3 &&
                    G->Cells(1, 1) == "kept")
                    ++refused;
            }
        }
        // The sheet server itself refuses to build such an array.
        const Variant xl = rtl::CreateOleObject("excel.application");
        const Variant sheet = Get(Call(Get(xl, "WorkBooks"), "Add"), "ActiveSheet");
        try {
            Get(Get(sheet, "Range", {"A1:XFD1048576"}), "Value");
        } catch (const rtl::Exception&) {
            ++refused;
        }
        std::exit(refused == static_cast<int>(hostile.size()) + 1 ? 0 : 1);
    };
    EXPECT_EXIT(loadEach(), testing::ExitedWithCode(0), "");

    // A full-height sheet of two columns still loads.
    gridio::TGridOffice office(*G);
    office.LoadFromXLS(corners("tall.xlsx", "B1048576"));
    EXPECT_EQ(G->RowCount(), 1048576);
    EXPECT_EQ(G->ColCount(), 2);
    EXPECT_EQ(G->Cells(0, 0), "a");
    EXPECT_EQ(G->Cells(1, 1048575), "z");
}

// A document whose body states more than the reader takes (300 MB, packed
// in 2 MB) is refused before it is unpacked, and the file is left alone.
TEST_F(OfficeFixture, HostileDocumentBodyIsRefused)
{
    G->SetColCount(1);
    G->SetRowCount(1);
    G->SetCells(0, 0, "t");
    gridio::TGridOffice office(*G);
    const std::string f = File("hostile.docx");
    office.SaveToDOC(f, true);
    gridio::TZipArchive zip;
    zip.LoadFromFile(f);
    zip.SetPacked("word/document.xml",
                  DeflatedRun("<w:document><w:body><w:p><w:r><w:t>", 1 + 258 * ((size_t{300} << 20) / 258),
                              "</w:t></w:r></w:p></w:body></w:document>"));
    zip.SaveToFile(f);
    const std::string before = gridio::ReadWholeFile(f);
    try {
        office.AppendToDoc(f, "");
        ADD_FAILURE() << "a hostile document was opened";
    } catch (const rtl::Exception& e) {
        EXPECT_EQ(e.Message(), "Incorrect DOC file");
    }
    EXPECT_TRUE(gridio::ReadWholeFile(f) == before);
}

TEST_F(OfficeFixture, DocumentTables)
{
    G->SetColCount(2);
    G->SetRowCount(2);
    G->SetCells(0, 0, "Name");
    G->SetCells(1, 0, "Size & kind");
    G->SetCells(0, 1, "Io");
    G->SetCells(1, 1, "3643");
    G->SetCellAlignment(1, 1, gui::TAlignment::taRightJustify);
    gridio::TGridOffice office(*G);
    const std::string f = File("new.docx");
    office.SaveToDOC(f, true);
    gridio::TZipArchive zip;
    zip.LoadFromFile(f);
    const std::string doc = zip.Get("word/document.xml");
    EXPECT_NE(doc.find("<w:tbl>"), std::string::npos);
    EXPECT_LT(doc.find(">Name<"), doc.find("Size &amp; kind"));
    EXPECT_NE(doc.find("<w:jc w:val=\"right\"/></w:pPr><w:r><w:t xml:space=\"preserve\">3643"), std::string::npos);

    // Another program's document with a bookmark: the table lands right
    // after the bookmarked paragraph, and the content is kept.
    const std::string other = File("other.docx");
    gridio::TZipArchive o = zip;
    o.Set("word/document.xml",
          "<?xml version=\"1.0\"?><w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\">"
          "<w:body><w:p><w:r><w:t>First</w:t></w:r></w:p>"
          "<w:p><w:bookmarkStart w:id=\"0\" w:name=\"here\"/><w:r><w:t>Marked</w:t></w:r><w:bookmarkEnd w:id=\"0\"/></w:p>"
          "<w:p><w:r><w:t>Last</w:t></w:r></w:p><w:sectPr><w:pgSz w:w=\"11906\" w:h=\"16838\"/></w:sectPr></w:body></w:document>");
    o.SaveToFile(other);
    office.AppendToDoc(other, "here");
    zip.LoadFromFile(other);
    std::string d = zip.Get("word/document.xml");
    EXPECT_LT(d.find("Marked"), d.find("<w:tbl>"));
    EXPECT_LT(d.find("<w:tbl>"), d.find("Last"));
    EXPECT_NE(d.find("<w:pgSz w:w=\"11906\""), std::string::npos);

    // An unknown bookmark: the table goes to the end.
    office.AppendToDoc(other, "nowhere");
    zip.LoadFromFile(other);
    d = zip.Get("word/document.xml");
    EXPECT_LT(d.find("Last"), d.rfind("<w:tbl>"));
    EXPECT_LT(d.rfind("<w:tbl>"), d.find("<w:sectPr"));
    if (const char* keep = std::getenv("GRIDIO_KEEP_OFFICE")) {
        std::filesystem::copy_file(f, std::string(keep) + "-new.docx", std::filesystem::copy_options::overwrite_existing);
        std::filesystem::copy_file(other, std::string(keep) + "-appended.docx",
                                   std::filesystem::copy_options::overwrite_existing);
    }
}

TEST_F(OfficeFixture, DatabaseQueries)
{
    const std::string f = File("q.sqlite");
    db::ExecuteSQLiteScript(
        f, "CREATE TABLE Sites(Name TEXT, Lat REAL, Note TEXT);"
           "INSERT INTO Sites VALUES('Greenwich', 51.4779, NULL), ('Quito', -0.22, 'equator');");
    G->SetColCount(2);
    G->SetRowCount(6);
    G->SetCells(1, 5, "below");
    gridio::TGridOffice office(*G);
    office.LoadFromMDBTable(f, "Sites");
    EXPECT_EQ(G->ColCount(), 4);
    EXPECT_EQ(G->RowCount(), 3);
    EXPECT_EQ(Grid(), ",Name,Lat,Note;,Greenwich,51.4779,;,Quito,-0.22,equator;");

    G->SetRowCount(4);
    G->SetCells(1, 1, "old");
    office.LoadFromMDBSQL(f, "SELECT Name FROM Sites WHERE Lat > 90");
    EXPECT_EQ(G->ColCount(), 2);
    EXPECT_EQ(G->Cells(1, 0), "Name");
    EXPECT_EQ(G->Cells(1, 1), "");  // no rows: the field names, and no old record
}

TEST_F(OfficeFixture, DroppedFilesLoadByTheirExtension)
{
    // A single file dropped on the grid's drop target loads through the hooks.
    G->DragDropSettings()->SetOleDropTarget(true);
    auto drop = [&](const std::string& name) {
        rtl::TStringList one;
        one.Add(name);
        G->GridDropTarget()->DropFiles(gui::TPoint{5, 5}, &one);
    };
    const std::string csv = File("drop.CSV");
    gridio::WriteWholeFile(csv, "a,b\r\nc,d\r\n");
    G->SetColCount(2);
    G->SetRowCount(2);
    drop(csv);
    EXPECT_EQ(Grid(), "a,b;c,d;");
    const std::string xls = File("drop.xlsx");
    MakeBook(xls, {{"S!A1:B1", {{"x", "y"}}}});
    drop(xls);
    EXPECT_EQ(Grid(), "x,y;");
    const std::string txt = File("notes.txt");
    gridio::WriteWholeFile(txt, "p,q\r\n");
    drop(txt);
    EXPECT_EQ(Grid(), "x,y;");
    const std::string again = File("again.XLSX");
    MakeBook(again, {{"S!A1:C1", {{"p", "q", "r"}}}});
    drop(again);
    EXPECT_EQ(Grid(), "p,q,r;");
}

TEST_F(OfficeFixture, TheHourglassShowsWhileAServerWorksAndGoesOnFailure)
{
    // A word processor whose first member fails: the failure reaches the
    // caller, and the cursor seen meanwhile was the hourglass.
    struct TFailing : rtl::IDispatchObject {
        gui::TCursor* Seen;
        explicit TFailing(gui::TCursor* seen) : Seen(seen) {}
        Variant GetProperty(const std::string&, const std::vector<Variant>&) override
        {
            *Seen = gui::Screen->Cursor();
            throw rtl::Exception("server fault");
        }
        Variant Call(const std::string& n, const std::vector<Variant>& a) override { return GetProperty(n, a); }
        void SetProperty(const std::string&, const std::vector<Variant>&, const Variant&) override {}
    };
    ASSERT_NE(gui::Screen, nullptr);
    gui::TCursor seen = gui::crDefault;
    rtl::RegisterOleClass("word.application", [&] { return std::make_shared<TFailing>(&seen); });
    gui::Screen->SetCursor(gui::crCross);
    try {
        gridio::TGridOffice(*G).SaveToDOC(File("fails.docx"), true);
        ADD_FAILURE() << "no error";
    } catch (const rtl::Exception& e) {
        EXPECT_EQ(e.Message(), "server fault");
    }
    EXPECT_EQ(seen, gui::crHourGlass);
    EXPECT_EQ(gui::Screen->Cursor(), gui::crCross);
    gui::Screen->SetCursor(gui::crDefault);
    gridio::RegisterOfficeServers();
}

} // namespace grid_office_test
