// Fuzz target of the string grid's workbook and document import: the first
// byte chooses the entry (its value modulo 3: a workbook's active sheet
// loaded, a workbook's sheets listed, the grid appended to a document, which
// opens it first), the rest is the zip-packed file.  The grid is painted
// after each read.
#include <cstddef>
#include <cstdint>
#include <string>

#include "GridFuzzGrid.h"
#include "fuzz/FuzzSeeds.h"
#include "gridio/GridOffice.h"
#include "gridio/ZipArchive.h"

namespace grid_office_fuzz {

enum TEntry { enSheet, enSheetNames, enDocument, enCount };

void Read(int entry, std::string_view bytes)
{
    gridfuzz::TFuzzGrid g;
    gridio::TGridOffice office(*g.Grid);
    const gridfuzz::TInputFile file("office", bytes);
    try {
        switch (entry) {
        case enSheet: office.LoadFromXLS(file.Name()); break;
        case enSheetNames: office.GetXLSSheets(file.Name()); break;
        case enDocument: office.AppendToDoc(file.Name(), "here"); break;
        }
    } catch (const std::exception& e) {
        tecfuzz::RethrowExhaustion(e);
        if (!dynamic_cast<const rtl::Exception*>(&e)) throw;
    }
    g.Paint();
}

std::string Selected(int entry, const std::string& bytes) { return std::string(1, static_cast<char>(entry)) + bytes; }

uint32_t U32(const std::string& b, size_t at)
{
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = v << 8 | static_cast<uint8_t>(b[at + static_cast<size_t>(i)]);
    return v;
}

void Put32(std::string& b, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i) b[at + static_cast<size_t>(i)] = static_cast<char>(v >> (8 * i));
}

// The archive's end record and central directory.
size_t EndRecord(const std::string& zip) { return zip.rfind(std::string("PK\x05\x06", 4)); }

// A zip whose directory lies: the named entry listed `copies` times, every
// listing pointing at the one packed entry (each would unpack in full).
std::string OverlappingEntries(const std::string& zip, const std::string& name, size_t copies)
{
    const size_t end = EndRecord(zip);
    const size_t dir = U32(zip, end + 16);
    std::string entry;  // the named entry's directory record
    for (size_t at = dir; at < end;) {
        const size_t len = 46 + (static_cast<uint8_t>(zip[at + 28]) | static_cast<uint8_t>(zip[at + 29]) << 8) +
                           (static_cast<uint8_t>(zip[at + 30]) | static_cast<uint8_t>(zip[at + 31]) << 8) +
                           (static_cast<uint8_t>(zip[at + 32]) | static_cast<uint8_t>(zip[at + 33]) << 8);
        if (zip.compare(at + 46, name.size(), name) == 0) entry = zip.substr(at, len);
        at += len;
    }
    std::string out = zip.substr(0, end);
    for (size_t i = 0; i < copies; ++i) out += entry;
    std::string tail = zip.substr(end);
    const size_t count = std::min<size_t>(65535, (end - dir) / 46 + copies);
    tail[8] = tail[10] = static_cast<char>(count & 0xFF);
    tail[9] = tail[11] = static_cast<char>(count >> 8);
    Put32(tail, 12, static_cast<uint32_t>(out.size() - dir));
    return out + tail;
}

// Every field of the end record and of the first directory record at its
// extremes (counts, sizes, offsets, name lengths).
void AddDirectoryVariants(const tecfuzz::SeedSink& add, const std::string& name, int entry, const std::string& zip)
{
    const size_t end = EndRecord(zip), dir = U32(zip, end + 16);
    std::vector<tecfuzz::BinaryField> fields;
    for (size_t at : {8, 10}) fields.push_back({1 + end + at, 2});
    for (size_t at : {12, 16}) fields.push_back({1 + end + at, 4});
    for (size_t at : {16, 20, 24, 42}) fields.push_back({1 + dir + at, 4});
    for (size_t at : {10, 28, 30, 32}) fields.push_back({1 + dir + at, 2});
    tecfuzz::AddBinaryVariants(add, name, Selected(entry, zip), fields);
}

// The files the grid's own exchange writes.
std::pair<std::string, std::string> RealFiles()
{
    gridfuzz::TFuzzGrid g;
    g.Grid->SetCells(1, 2, "text\r\nof two lines");
    g.Grid->SetCells(2, 2, "2.5");
    gridio::TGridOffice office(*g.Grid);
    const gridfuzz::TInputFile book("book", ""), doc("doc", "");
    office.SaveToXLS(book.Name(), true);
    office.SaveToDOC(doc.Name(), true);
    return {gridio::ReadWholeFile(book.Name()), gridio::ReadWholeFile(doc.Name())};
}

std::string WithPart(const std::string& zip, const std::string& part, std::string bytes)
{
    gridio::TZipArchive z;
    z.LoadFromBytes(zip);
    z.Set(part, std::move(bytes));
    return z.SaveToBytes();
}

std::string Sheet(const std::string& dimension, const std::string& rows)
{
    return "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><dimension ref=\"" +
           dimension + "\"/><sheetData>" + rows + "</sheetData></worksheet>";
}

std::string Body(const std::string& blocks)
{
    return "<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"><w:body>" + blocks +
           "</w:body></w:document>";
}

} // namespace grid_office_fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace grid_office_fuzz;
    if (size == 0) return 0;
    Read(data[0] % enCount, std::string_view(reinterpret_cast<const char*>(data + 1), size - 1));
    return 0;
}

// Real workbooks and documents; their directories lying in every field and
// listing one packed entry thousands of times; entries that inflate 1000x;
// parts nested 200,000 deep, with a million cells or strings, with a token
// of 300 MB, and with every number at its extremes.
void TecFuzzSeeds(const tecfuzz::SeedSink& add)
{
    using namespace grid_office_fuzz;
    using namespace tecfuzz;
    const auto [book, doc] = RealFiles();
    add("book.xlsx", Selected(enSheet, book));
    add("book-names.xlsx", Selected(enSheetNames, book));
    add("doc.docx", Selected(enDocument, doc));
    AddDirectoryVariants(add, "book-directory.xlsx", enSheet, book);
    AddDirectoryVariants(add, "doc-directory.docx", enDocument, doc);

    const std::string sheetPart = "xl/worksheets/sheet1.xml", bodyPart = "word/document.xml";
    add("book-overlapping.xlsx", Selected(enSheet, OverlappingEntries(WithPart(book, sheetPart, Sheet("A1", "") + std::string(4u << 20, ' ')), sheetPart, 60000)));
    add("doc-overlapping.docx", Selected(enDocument, OverlappingEntries(WithPart(doc, "docProps/filler.xml", std::string(900u << 10, ' ')), "docProps/filler.xml", 60000)));
    add("book-inflates.xlsx", Selected(enSheet, WithPart(book, sheetPart, Sheet("A1", "<row r=\"1\"><c r=\"A1\"><v>1</v></c></row>") + std::string(kHugeToken, ' '))));
    add("doc-inflates.docx", Selected(enDocument, WithPart(doc, bodyPart, Body("") + std::string(kHugeToken, ' '))));

    const std::string rows = "<row r=\"1\"><c r=\"A1\" s=\"1\"><v>45000.5</v></c><c r=\"B1\" t=\"s\"><v>0</v></c>"
                             "<c r=\"C1\" t=\"b\"><v>1</v></c></row><row r=\"3\"><c r=\"XFD3\"><v>-1e308</v></c></row>";
    AddNumberVariants(add, "sheet-numbers.xlsx", Selected(enSheet, WithPart(book, sheetPart, Sheet("A1:XFD3", rows))), 16);
    add("sheet-deep.xlsx", Selected(enSheet, WithPart(book, sheetPart, Sheet("A1", Nest("<row>", "</row>", kDeepNesting)))));
    add("sheet-many-cells.xlsx", Selected(enSheet, WithPart(book, sheetPart, Sheet("A1:A1000000", [] {
        std::string r;
        for (size_t i = 1; i <= kManyItems; ++i) r += "<row r=\"" + std::to_string(i) + "\"><c><v>1</v></c></row>";
        return r;
    }()))));
    add("sheet-corners.xlsx", Selected(enSheet, WithPart(book, sheetPart, Sheet("A1:XFD1048576",
        "<row r=\"1\"><c r=\"A1\"><v>1</v></c></row><row r=\"1048576\"><c r=\"XFD1048576\"><v>2</v></c></row>"))));
    add("sheet-huge-text.xlsx", Selected(enSheet, WithPart(book, sheetPart, Sheet("A1", "<row><c t=\"inlineStr\"><is><t>" + std::string(kHugeToken, 't') + "</t></is></c></row>"))));
    add("shared-many.xlsx", Selected(enSheet, WithPart(book, "xl/sharedStrings.xml", "<sst>" + Repeat("<si><t>s</t></si>", kManyItems) + "</sst>")));
    add("styles-many.xlsx", Selected(enSheet, WithPart(book, "xl/styles.xml", "<styleSheet><cellXfs>" + Repeat("<xf numFmtId=\"14\"/>", kManyItems) + "</cellXfs></styleSheet>")));
    add("workbook-many-sheets.xlsx", Selected(enSheetNames, WithPart(book, "xl/workbook.xml", "<workbook><sheets>" + Repeat("<sheet name=\"s\" r:id=\"rId1\"/>", kManyItems / 10) + "</sheets></workbook>")));

    add("doc-deep.docx", Selected(enDocument, WithPart(doc, bodyPart, Body(Nest("<w:p>", "</w:p>", kDeepNesting)))));
    add("doc-many-blocks.docx", Selected(enDocument, WithPart(doc, bodyPart, Body(Repeat("<w:p/>", kManyItems)))));
    add("doc-huge-block.docx", Selected(enDocument, WithPart(doc, bodyPart, Body("<w:p><w:r><w:t>" + std::string(kHugeToken, 't') + "</w:t></w:r></w:p>"))));
    add("doc-unclosed.docx", Selected(enDocument, WithPart(doc, bodyPart, Body(Nest("<w:p>", "", kDeepNesting)))));
}
