// Damaged grid files: the binary cell stream, the native text stream, CSV,
// fixed-width and XML files, zip containers and workbooks are read or refused
// with rtl::Exception; none crashes, hangs or asks for absurd memory.
#include <gtest/gtest.h>

#include <fstream>

#include "FifoPeer.h"
#include "MalformedInputs.h"
#include "TestPaths.h"
#include "gridio/GridBinary.h"
#include "gridio/GridColumnStates.h"
#include "gridio/GridFiles.h"
#include "gridio/GridIOHooks.h"
#include "gridio/GridOffice.h"
#include "gridio/GridVisualProps.h"
#include "gridio/ZipArchive.h"
#include "platform/gui/Forms.h"
#include "platform/rtl/Strings.h"
#include "platform/rtl/ComponentStream.h"

TEC_LIMIT_ALLOCATIONS()

using namespace grid;

namespace {

struct RobustFixture : testing::Test {
    gui::TForm Form{nullptr};
    TExStringGrid* G = new TExStringGrid(&Form);
    std::filesystem::path Dir = tectest::ScratchDir("robust");
    RobustFixture()
    {
        gridio::InstallGridIOHooks();
        Form.SetBounds(0, 0, 400, 300);
        G->SetParent(&Form);
        Fill();
    }
    void Fill()
    {
        G->SetColCount(4);
        G->SetRowCount(5);
        for (int r = 0; r < 5; ++r)
            for (int c = 0; c < 4; ++c) G->SetCells(c, r, r == 0 ? "head" + std::to_string(c) : std::to_string(r * 10 + c));
        G->SetCells(2, 3, "a \"quoted\", text");
    }
    std::string File(const std::string& name) { return (Dir / name).string(); }
    static std::string Read(const std::string& f) { return gridio::ReadWholeFile(f); }
    // Writes the bytes to the file and runs load on it, with a fresh grid.
    void Check(const std::string& valid, const std::vector<std::size_t>& offsets, const std::string& name,
               const std::function<void(const std::string& file)>& load)
    {
        for (const auto& c : MalformedVariants(valid, offsets))
            ExpectReadsOrRaises(c, [&](const std::string& bytes) {
                Fill();
                const std::string f = File(name);
                gridio::WriteWholeFile(f, bytes);
                load(f);
                // What was read can be shown.
                G->Repaint();
            });
    }
};

} // namespace

// The stream of a grid saved without its fixed cells covers the others
// only: a damaged one that loads leaves the fixed row and column as they
// were.  Besides the common variants, each byte of every cell record's
// column and row value is set to 0 and to 1 in turn, which moves the cell
// onto the fixed ones (or makes the record unreadable).
TEST_F(RobustFixture, BinaryCellStream)
{
    G->SetSaveFixedCells(false);
    G->GetCellProperties(1, 1)->SetBrushColor(0x00112233);
    G->CreateBitmap(2, 2, false, TCellHAlign::haLeft, TCellVAlign::vaTop)->SetSize(3, 2);
    G->SetColWidths(1, 80);
    const std::string f = File("cells.bin");
    gridio::SaveToBinFile(*G, f);
    const std::string valid = Read(f);
    std::vector<std::size_t> at;
    for (std::size_t k = 4; k + 4 < valid.size() && k < 400; k += 5) at.push_back(k);
    std::vector<MalformedCase> cases = MalformedVariants(valid, at);
    for (const char* name : {"\3Col", "\3Row"})
        for (std::size_t at = valid.find(name); at != std::string::npos; at = valid.find(name, at + 1))
            for (std::size_t k = at + 4; k < std::min(at + 7, valid.size()); ++k)
                for (char v : {'\0', '\1'}) {
                    std::string b = valid;
                    b[k] = v;
                    cases.push_back({"byte at " + std::to_string(k) + " = " + std::to_string(int(v)), b});
                }
    const auto fixedCellsAsFilled = [this] {
        for (int c = 0; c < 4; ++c) {
            EXPECT_EQ(G->Cells(c, 0), "head" + std::to_string(c));
            EXPECT_EQ(G->GetCellGraphic(c, 0), nullptr);
        }
        for (int r = 1; r < 5; ++r) {
            EXPECT_EQ(G->Cells(0, r), std::to_string(r * 10));
            EXPECT_EQ(G->GetCellGraphic(0, r), nullptr);
        }
    };
    for (const MalformedCase& c : cases)
        ExpectReadsOrRaises(c, [&](const std::string& bytes) {
            Fill();
            gridio::WriteWholeFile(File("damaged.bin"), bytes);
            try {
                gridio::LoadFromBinFile(*G, File("damaged.bin"));
            } catch (const rtl::Exception&) {
                fixedCellsAsFilled();
                throw;
            }
            fixedCellsAsFilled();
            G->Repaint();
        });
}

// Full-grid headers whose sizes no saved grid has.
TEST_F(RobustFixture, BinaryHeaderSizes)
{
    for (const auto& [cols, rows] : std::vector<std::pair<int32_t, int32_t>>{
             {2000000000, 3}, {3, 2000000000}, {70000, 70000}, {-5, -7}, {1000000, 1}, {1, 50000000}, {65536, 65536}}) {
        SCOPED_TRACE(std::to_string(cols) + " x " + std::to_string(rows));
        rtl::TComponent owner(nullptr);
        auto* head = new gridio::TGridPropIO(&owner);
        head->FullGrid = true;
        head->ColCount = cols;
        head->RowCount = rows;
        rtl::TMemoryStream s;
        rtl::TWriter(s).WriteRootComponent(head);
        s.SetPosition(0);
        ExpectReadsOrRaises({"header", {}}, [&](const std::string&) { gridio::LoadFromBinStream(*G, s); });
    }
}

// Native text headers that ask for more rows or columns than a grid file
// holds refuse the file and leave the grid as it was.
TEST_F(RobustFixture, NativeTextHeadersOfAbsurdSizes)
{
    gridio::TGridFiles files(*G);
    for (const char* header : {"2000000000,3", "3,2000000000", "99999999,99999999", "-5,-7", "16777217,1"}) {
        SCOPED_TRACE(header);
        const std::string f = File("big.txt");
        gridio::WriteWholeFile(f, std::string(header) + "\r\n1,1,x\r\n");
        Fill();
        ExpectReadsOrRaises({"file", {}}, [&](const std::string&) { files.LoadFromFile(f); });
        rtl::TMemoryStream s;
        for (char16_t u : rtl::UTF8ToUTF16(std::string(header) + "\r\n1,1,x\r\n")) s.WriteBuffer(&u, 2);
        s.SetPosition(0);
        Fill();
        ExpectReadsOrRaises({"stream", {}}, [&](const std::string&) { files.LoadFromStream(s); });
        if (std::string(header) != "-5,-7") {
            EXPECT_EQ(G->ColCount(), 4);
            EXPECT_EQ(G->Cells(1, 1), "11");
        }
    }
}

// The refusal quotes a header's numbers as the file holds them, also one
// too large for an int.
TEST_F(RobustFixture, NativeTextHeaderRefusalsQuoteTheFilesNumbers)
{
    struct Case {
        const char* Header;
        const char* Grid;
    };
    for (const Case& c : {Case{"9999999999999999999,5", "9999999999999999999 x 5"},
                          Case{"5, 99999999999", "5 x 99999999999"}, Case{"$FFFFFFFFFF,2", "$FFFFFFFFFF x 2"},
                          Case{"2000000000,3", "2000000000 x 3"}, Case{"0x1000001,1", "16777217 x 1"}}) {
        SCOPED_TRACE(c.Header);
        const std::string f = File("big.txt");
        gridio::WriteWholeFile(f, std::string(c.Header) + "\r\n1,1,x\r\n");
        try {
            gridio::TGridFiles(*G).LoadFromFile(f);
            ADD_FAILURE() << "loaded";
        } catch (const rtl::Exception& e) {
            EXPECT_EQ(e.Message(), "Invalid grid file: a grid of " + std::string(c.Grid) + " cells");
        }
        EXPECT_EQ(G->Cells(1, 1), "11");
    }
}

TEST_F(RobustFixture, TextCsvFixedAndXml)
{
    const std::string native = File("cells.txt");
    gridio::TGridFiles files(*G);
    files.SaveToFile(native, false);
    Check(Read(native), {0, 4}, "damaged.txt", [&](const std::string& file) { files.LoadFromFile(file); });
    files.SaveToFile(native, true);
    Check(Read(native), {0, 4}, "damaged.txt", [&](const std::string& file) { files.LoadFromFile(file); });

    const std::string csv = File("cells.csv");
    files.SaveToCSV(csv, false);
    Check(Read(csv), {}, "damaged.csv", [&](const std::string& file) { files.LoadFromCSV(file, -1); });
    Check(Read(csv), {}, "damaged.csv", [&](const std::string& file) { files.InsertFromCSV(file, 3); });
    Check(Read(csv), {}, "damaged.fix",
          [&](const std::string& file) { files.LoadFromFixed(file, {1, 4, 9, 2000000000}, true, -1); });

    const std::string xmlFile = File("cells.xml");
    files.SaveToXML(xmlFile, "list", "rec", nullptr, true);
    Check(Read(xmlFile), {}, "damaged.xml", [&](const std::string& file) { files.LoadFromXML(file, true); });
}

TEST_F(RobustFixture, ZipAndWorkbooks)
{
    const std::string book = File("book.xlsx");
    gridio::TGridOffice office(*G);
    office.SaveToXLS(book, true);
    const std::string valid = Read(book);
    std::vector<std::size_t> at;
    for (std::size_t k = 0; k + 4 < valid.size() && k < 120; k += 6) at.push_back(k);
    for (std::size_t k = valid.size() - 22; k < valid.size() - 4; k += 2) at.push_back(k);
    Check(valid, at, "damaged.xlsx", [&](const std::string& file) { office.LoadFromXLS(file); });

    // An entry whose unpacked size says four gigabytes is refused before
    // the room for it is taken.
    std::string huge = valid;
    const std::size_t dir = huge.rfind(std::string("PK\x01\x02", 4));
    ASSERT_NE(dir, std::string::npos);
    huge.replace(dir + 24, 4, "\xFF\xFF\xFF\xFF");
    gridio::TZipArchive bad;
    EXPECT_THROW(bad.LoadFromBytes(huge), rtl::Exception);

    // Damaged parts inside an intact container.
    gridio::TZipArchive zip;
    zip.LoadFromBytes(valid);
    for (const auto& [part, bytes] : std::vector(zip.Entries())) {
        SCOPED_TRACE(part);
        for (const auto& c : MalformedVariants(bytes))
            ExpectReadsOrRaises(c, [&](const std::string& damaged) {
                gridio::TZipArchive z = zip;
                z.Set(part, damaged);
                const std::string f = File("part.xlsx");
                z.SaveToFile(f);
                Fill();
                office.LoadFromXLS(f);
            });
    }
}

// Text files beyond a grid file's limits (too many columns, rows or cells, a
// line or value over 1 MB, a file over 256 MB) are refused with the grid as
// it was, and quickly: none of them builds the grid it asks for.
TEST_F(RobustFixture, TextFilesBeyondTheirLimits)
{
    const std::string longValue(gridio::kMaxGridTextLineBytes + 1, 'v');
    std::string wideCsv;  // a line of 200 fields
    for (int i = 0; i < 200; ++i) wideCsv += "a,";
    gridio::TGridFiles files(*G);
    using TLoad = std::function<void(const std::string&)>;
    const TLoad native = [&](const std::string& f) { files.LoadFromFile(f); };
    const TLoad stream = [&](const std::string& f) {
        rtl::TMemoryStream s;
        for (char16_t u : rtl::UTF8ToUTF16(Read(f))) s.WriteBuffer(&u, 2);
        s.SetPosition(0);
        files.LoadFromStream(s);
    };
    const TLoad csv = [&](const std::string& f) { files.LoadFromCSV(f, -1); };
    // Below a grid of 2^20 rows, 200 columns make more than 2^27 cells.
    const TLoad insertCsv = [&](const std::string& f) {
        G->SetRowCount(1 << 20);
        try {
            files.InsertFromCSV(f, -1);
        } catch (...) {
            G->SetRowCount(5);
            throw;
        }
    };
    const TLoad fixed = [&](const std::string& f) { files.LoadFromFixed(f, {1, 3, 5}, true, -1); };
    const TLoad xml = [&](const std::string& f) { files.LoadFromXML(f, false); };
    const struct {
        const char* name;
        std::string content;
        TLoad load;
    } cases[] = {
        {"native grid of 2^48 cells", "16777216,16777216\r\n1,1,x\r\n", native},
        {"native grid of 2^28 cells", "16384,16384\r\n", native},
        {"native columns beyond 2^24", "16777217,2\r\n", native},
        {"stream grid of 2^48 cells", "16777216,16777216\r\n1,1,x\r\n", stream},
        {"stream line over 1 MB", "5,5\r\n1,1," + longValue + "\r\n", stream},
        {"CSV inserted into a grid of 2^27 cells", "a,b\r\n" + wideCsv + "\r\n", insertCsv},
        {"CSV field over 1 MB", "a,b\r\n" + longValue + ",1\r\n", csv},
        {"CSV quoted field over 1 MB", "a,b\r\n\"x\r\n" + longValue + "\",1\r\n", csv},
        {"fixed-width line over 1 MB", "abcd\r\n" + longValue + "\r\n", fixed},
        {"XML value over 1 MB", "<L><R><F>" + longValue + "</F></R></L>", xml},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Fill();
        const std::string f = File("limits.txt");
        gridio::WriteWholeFile(f, c.content);
        try {
            c.load(f);
            ADD_FAILURE() << "read";
        } catch (const rtl::Exception& e) {
            EXPECT_EQ(e.Message().rfind("Invalid grid file", 0), 0u) << e.Message();
        }
        EXPECT_EQ(G->ColCount(), 4);
        EXPECT_EQ(G->RowCount(), 5);
        EXPECT_EQ(G->Cells(1, 1), "11");
    }

    // The native file refuses a cell over 1 MB (its writer refuses to write
    // one) rather than drop it without a word; the grid stays as it was.
    Fill();
    gridio::WriteWholeFile(File("long.txt"), "5,5\r\n1,1," + longValue + "\r\n2,2,read\r\n");
    EXPECT_THROW(native(File("long.txt")), grid::ZEziDoroZezuz);
    EXPECT_EQ(G->Cells(1, 1), "11");
    EXPECT_NE(G->Cells(2, 2), "read");

    // A file over 256 MB is refused by its size before it is read (a sparse
    // file: nothing of it is written).
    const std::string huge = File("huge.txt");
    gridio::WriteWholeFile(huge, "2,2\r\n");
    std::filesystem::resize_file(huge, static_cast<std::uintmax_t>(gridio::kMaxGridTextFileBytes) + 1);
    for (const TLoad& load : {native, csv, fixed, xml}) {
        Fill();
        EXPECT_THROW(load(huge), grid::ZEziDoroZezuz);
        EXPECT_EQ(G->Cells(1, 1), "11");
    }
}

// A zip directory that lists one entry's bytes many times (each listing
// would unpack them again), or entries that unpack to more than the limit
// while loading, is no zip archive; a workbook of more sheets than the limit
// is no workbook.  None of them is unpacked first.
TEST_F(RobustFixture, ZipDirectoriesThatLie)
{
    gridio::TZipArchive zip;
    zip.Set("a.xml", std::string(900u << 10, 'a'));
    zip.Set("b.xml", "<b/>");
    const std::string valid = zip.SaveToBytes();
    const std::size_t end = valid.rfind(std::string("PK\x05\x06", 4));
    const std::size_t dir = static_cast<uint8_t>(valid[end + 16]) | static_cast<uint8_t>(valid[end + 17]) << 8;
    // The directory again, its first record listed 3,000 times more.
    const std::size_t first = 46 + 5;
    std::string lying = valid.substr(0, end);
    for (int i = 0; i < 3000; ++i) lying += valid.substr(dir, first);
    std::string tail = valid.substr(end);
    tail[8] = tail[10] = static_cast<char>(3002 & 0xFF);
    tail[9] = tail[11] = static_cast<char>(3002 >> 8);
    const uint32_t dirSize = static_cast<uint32_t>(lying.size() - dir);
    for (int i = 0; i < 4; ++i) tail[12 + i] = static_cast<char>(dirSize >> (8 * i));
    lying += tail;
    gridio::TZipArchive back;
    EXPECT_NO_THROW(back.LoadFromBytes(valid));
    for (std::size_t packedFrom : {SIZE_MAX, std::size_t{1} << 20, std::size_t{0}})
        EXPECT_THROW(back.LoadFromBytes(lying, packedFrom), rtl::Exception) << packedFrom;

    gridio::TZipArchive big;
    big.Set("big.xml", std::string(gridio::TZipArchive::kMaxUnpackedAtLoad + 1, ' '));
    const std::string bigBytes = big.SaveToBytes();
    EXPECT_THROW(back.LoadFromBytes(bigBytes), rtl::Exception);
    back.LoadFromBytes(bigBytes, 1 << 20);  // left packed: nothing is unpacked
    EXPECT_EQ(back.SizeOf("big.xml"), gridio::TZipArchive::kMaxUnpackedAtLoad + 1);

    const std::string book = File("sheets.xlsx");
    gridio::TGridOffice office(*G);
    office.SaveToXLS(book, true);
    gridio::TZipArchive parts;
    parts.LoadFromBytes(Read(book));
    std::string sheets;
    for (int i = 0; i <= 4096; ++i) sheets += "<sheet name=\"s" + std::to_string(i) + "\" r:id=\"rId1\"/>";
    parts.Set("xl/workbook.xml", "<workbook><sheets>" + sheets + "</sheets></workbook>");
    parts.SaveToFile(book);
    Fill();
    try {
        office.LoadFromXLS(book);
        ADD_FAILURE() << "read";
    } catch (const rtl::Exception& e) {
        EXPECT_EQ(e.Message(), "Incorrect XLS file");
    }
    EXPECT_EQ(G->Cells(1, 1), "11");
}

// Stored layouts beyond their limits raise with the grid as it was: a
// column states text of more columns or bytes than a grid takes back, a
// visual properties file or a column sizes file far larger than the grid
// writes.  At the limit the states text is taken, in reverse order too.
TEST_F(RobustFixture, StoredLayoutsBeyondTheirLimits)
{
    const auto states = [](int n) {
        std::string widths, order, vis;
        for (int c = 0; c < n; ++c) {
            widths += (c ? "," : "") + std::to_string(40 + c % 7);
            order += (c ? "," : "") + std::to_string(n - 1 - c);
            vis += c ? ",1" : "1";
        }
        return std::to_string(n) + "#" + widths + "#" + order + "#" + vis;
    };
    for (const std::string& text : {states(gridio::kMaxLayoutColumns + 1), "2#64,64#0,1#" + std::string(gridio::kMaxLayoutTextBytes, '1'),
                                    std::string("2147483647#1#0#1")}) {
        Fill();
        EXPECT_THROW(gridio::StringToColumnStates(*G, text), rtl::EConvertError);
        EXPECT_EQ(G->ColCount(), 4);
        EXPECT_EQ(G->ColWidths(1), G->DefaultColWidth());
    }
    gridio::StringToColumnStates(*G, states(gridio::kMaxLayoutColumns));
    ASSERT_EQ(G->ColCount(), gridio::kMaxLayoutColumns);
    EXPECT_EQ(G->ColumnAtPosition(0), gridio::kMaxLayoutColumns - 1);
    EXPECT_EQ(G->ColumnAtPosition(gridio::kMaxLayoutColumns - 1), 0);

    Fill();
    const gui::TColor color = G->URLColor();
    const std::string visual = File("visual.txt");
    gridio::WriteWholeFile(visual, "URLColor=$00123456\r\n" + std::string(gridio::kMaxVisualPropsBytes, ' '));
    EXPECT_THROW(gridio::LoadVisualProps(*G, visual), rtl::EConvertError);
    EXPECT_EQ(G->URLColor(), color);

    const std::string ini = File("sizes.ini");
    gridio::WriteWholeFile(ini, "[S]\r\nCol1=77\r\n");
    std::filesystem::resize_file(ini, gridio::kMaxLayoutFileBytes + 1);
    G->ColumnSize()->SetLocation(grid::TColumnSizeLocation::clIniFile);
    G->ColumnSize()->SetKey(ini);
    G->ColumnSize()->SetSection("S");
    const int width = G->ColWidths(1);
    gridio::LoadColSizes(*G);
    EXPECT_THROW(gridio::LoadColPositions(*G), rtl::Exception);
    EXPECT_EQ(G->ColWidths(1), width);
}

// A column width or row height far beyond any screen (the grid adds them up
// in 32 bits) refuses whatever holds it, in every reader of widths, before
// any width changes (the native file once skipped it); 8192 pixels are taken.
TEST_F(RobustFixture, WidthsBeyondTheLimit)
{
    gridio::TGridFiles files(*G);
    const auto cellStream = [&](const std::string& widths) {
        rtl::TComponent owner(nullptr);
        auto* head = new gridio::TGridPropIO(&owner);
        head->FullGrid = true;
        head->ColCount = 3;
        head->RowCount = 3;
        head->ColWidths = widths;
        rtl::TMemoryStream s;
        rtl::TWriter(s).WriteRootComponent(head);
        // One record for every cell the header counts, as a writer puts them.
        auto* cell = new gridio::TGridCellIO(&owner);
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c) {
                cell->Col = static_cast<uint16_t>(c);
                cell->Row = static_cast<uint16_t>(r);
                rtl::TWriter(s).WriteRootComponent(cell);
            }
        s.SetPosition(0);
        gridio::LoadFromBinStream(*G, s);
    };
    const auto ini = [&](const std::string& width) {
        const std::string f = File("widths.ini");
        gridio::WriteWholeFile(f, "[S]\r\nCol0=10\r\nCol1=" + width + "\r\n");
        G->ColumnSize()->SetLocation(grid::TColumnSizeLocation::clIniFile);
        G->ColumnSize()->SetKey(f);
        G->ColumnSize()->SetSection("S");
        gridio::LoadColSizes(*G);
    };
    const auto native = [&](const std::string& width) {
        const std::string f = File("widths.txt");
        gridio::WriteWholeFile(f, "4,4\r\ncw 0,10\r\ncw 1," + width + "\r\n");
        files.LoadFromFile(f);
    };
    const auto stream = [&](const std::string& width) {
        rtl::TMemoryStream s;
        for (char16_t u : rtl::UTF8ToUTF16("4,4\r\ncw 0,10\r\ncw 1," + width + "\r\n")) s.WriteBuffer(&u, 2);
        s.SetPosition(0);
        files.LoadFromStream(s);
    };
    // The column sizes' lenient reader skips such a width and reads the rest.
    for (const auto& read : {std::function<void(const std::string&)>(ini)})
        for (const std::string& w : {std::string("2147483647"), std::to_string(gridio::kMaxGridFileExtent + 1)}) {
            Fill();
            for (int c = 0; c < G->ColCount(); ++c) G->SetColWidths(c, G->DefaultColWidth());
            read(w);
            EXPECT_EQ(G->ColWidths(0), 10);
            EXPECT_EQ(G->ColWidths(1), G->DefaultColWidth());
        }
    const std::pair<const char*, std::function<void(const std::string&)>> readers[] = {
        {"native", native},
        {"stream", stream},
        {"cell stream", [&](const std::string& w) { cellStream("10," + w + ",10"); }},
        {"column states", [&](const std::string& w) { gridio::StringToColumnStates(*G, "4#10," + w + ",10,10#0,1,2,3#1,1,1,1"); }},
    };
    for (const auto& [name, read] : readers) {
        SCOPED_TRACE(name);
        Fill();
        for (int c = 0; c < G->ColCount(); ++c) G->SetColWidths(c, G->DefaultColWidth());
        EXPECT_THROW(read("2147483647"), rtl::Exception);
        EXPECT_THROW(read(std::to_string(gridio::kMaxGridFileExtent + 1)), rtl::Exception);
        EXPECT_EQ(G->ColWidths(0), G->DefaultColWidth());
        EXPECT_EQ(G->ColWidths(1), G->DefaultColWidth());
        Fill();
        read(std::to_string(gridio::kMaxGridFileExtent));
        EXPECT_EQ(G->ColWidths(1), gridio::kMaxGridFileExtent);
        EXPECT_EQ(G->ColWidths(0), 10);
        G->Repaint();
    }
}

// A cell text whose stored length says 2 GB in a stream of a few hundred
// bytes, or a text over 1 MB, refuses the stream before the room for it is
// taken and before any cell changes.
TEST_F(RobustFixture, CellTextLengthsBeyondTheStream)
{
    rtl::TComponent owner(nullptr);
    auto* head = new gridio::TGridPropIO(&owner);
    auto* cell = new gridio::TGridCellIO(&owner);
    head->ColCount = 3;
    head->RowCount = 3;
    const auto stream = [&](const std::string& text) {
        cell->Col = 1;
        cell->Row = 1;
        cell->Cell = text;
        rtl::TMemoryStream s;
        rtl::TWriter(s).WriteRootComponent(head);
        rtl::TWriter(s).WriteRootComponent(cell);
        return std::string(s.View());
    };
    std::string lying = stream(std::string(300, 'c'));
    const std::size_t text = lying.find(std::string(300, 'c'));
    ASSERT_NE(text, std::string::npos);
    for (int i = 0; i < 4; ++i) lying[text - 4 + static_cast<std::size_t>(i)] = static_cast<char>(0x7fffffff >> (8 * i));
    for (const std::string& bytes : {lying, stream(std::string(gridio::kMaxGridTextLineBytes + 1, 'c'))}) {
        Fill();
        rtl::TMemoryStream s;
        s.WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
        s.SetPosition(0);
        EXPECT_THROW(gridio::LoadAtPointFromBinStream(*G, gui::TPoint{1, 1}, s), rtl::Exception);
        EXPECT_EQ(G->Cells(1, 1), "11");
    }
}

// A pipe with no writer named as the file to read (or to append to) would
// hold the open for good: every reader refuses it at once, the grid as it
// was and the pipe left in place.
TEST_F(RobustFixture, EveryReaderRefusesAPipe)
{
    gridio::TGridFiles files(*G);
    gridio::TGridOffice office(*G);
    const struct {
        const char* name;
        std::function<void(const std::string&)> read;
    } readers[] = {
        {"native", [&](const std::string& f) { files.LoadFromFile(f); }},
        {"CSV", [&](const std::string& f) { files.LoadFromCSV(f, -1); }},
        {"fixed width", [&](const std::string& f) { files.LoadFromFixed(f, {1, 3}, true, -1); }},
        {"XML", [&](const std::string& f) { files.LoadFromXML(f, false); }},
        {"cell stream", [&](const std::string& f) { gridio::LoadFromBinFile(*G, f); }},
        {"visual properties", [&](const std::string& f) { gridio::LoadVisualProps(*G, f); }},
        {"workbook", [&](const std::string& f) { office.LoadFromXLS(f); }},
        {"zip", [&](const std::string& f) { gridio::TZipArchive().LoadFromFile(f); }},
        {"append to CSV", [&](const std::string& f) { files.AppendToCSV(f, false); }},
        {"append to text", [&](const std::string& f) { files.AppendToASCII(f, false); }},
        {"append to HTML", [&](const std::string& f) { files.AppendToHTML(f); }},
    };
    for (const auto& r : readers) {
        SCOPED_TRACE(r.name);
        tectest::TFifoPeer fifo(File("pipe"));
        ASSERT_TRUE(fifo.Made());
        EXPECT_THROW(r.read(fifo.Path()), std::exception);
        EXPECT_FALSE(fifo.Released()) << "waited for a writer";
        EXPECT_EQ(G->Cells(2, 3), "a \"quoted\", text");
        struct stat st{};
        EXPECT_TRUE(::stat(fifo.Path().c_str(), &st) == 0 && S_ISFIFO(st.st_mode));
    }
}
