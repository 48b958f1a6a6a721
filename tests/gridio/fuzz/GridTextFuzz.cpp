// Fuzz target of the string grid's text files: the first byte chooses the
// reader (its value modulo 7), the rest is the file as a user's program
// hands it over: the native text file, the native text stream, CSV (loaded,
// and inserted below the grid's rows), fixed width, and the XML import with
// and without a row per nesting level.  The grid is painted after each read.
#include <cstddef>
#include <cstdint>
#include <string>

#include "GridFuzzGrid.h"
#include "fuzz/FuzzSeeds.h"
#include "gridio/GridFiles.h"
#include "platform/rtl/Streams.h"

namespace grid_text_fuzz {

// The enumerators' order is the selector: the first input byte modulo rdCount (7) picks one, so a
// byte of 9 gives 9 % 7 = 2, rdCSV, and Selected writes an enumerator's value back as that byte.
enum TReader { rdNative, rdStream, rdCSV, rdInsertCSV, rdFixed, rdXML, rdXMLLevels, rdCount };

void Read(int reader, std::string_view bytes)
{
    // Each input gets a fresh grid, so nothing a previous input loaded carries over into this run.
    gridfuzz::TFuzzGrid g;
    gridio::TGridFiles files(*g.Grid);
    // The stream reader takes its bytes from memory, so its file is made empty; every other reader
    // opens this file by name.
    const gridfuzz::TInputFile file("grid", reader == rdStream ? std::string_view() : bytes);
    try {
        switch (reader) {
        case rdNative: files.LoadFromFile(file.Name()); break;
        case rdStream: {
            rtl::TMemoryStream s;
            s.WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
            // WriteBuffer leaves the position after the written bytes, so it goes back to 0 before
            // LoadFromStream reads.
            s.SetPosition(0);
            files.LoadFromStream(s);
            break;
        }
        case rdCSV: files.LoadFromCSV(file.Name(), -1); break;
        case rdInsertCSV: files.InsertFromCSV(file.Name(), 1000); break;
        case rdFixed: files.LoadFromFixed(file.Name(), {1, 4, 9, 20}, true, -1); break;
        case rdXML: files.LoadFromXML(file.Name(), false); break;
        case rdXMLLevels: files.LoadFromXML(file.Name(), true); break;
        }
    } catch (const std::exception& e) {
        // Exhaustion is rethrown first; an rtl::Exception then counts as the reader rejecting bad
        // input, while any other std::exception escapes to the fuzzer as a finding.
        tecfuzz::RethrowExhaustion(e);
        if (!dynamic_cast<const rtl::Exception*>(&e)) throw;
    }
    // Painting runs even after a rejected read, so a grid left half-filled by a throwing load is
    // drawn too.
    g.Paint();
}

// Prepends the selector byte; every reader value is below 7, so one char holds it as is.
std::string Selected(int reader, const std::string& bytes) { return std::string(1, static_cast<char>(reader)) + bytes; }

// The UTF-16 LE form of ASCII text, as the native stream holds it.
std::string Wide(const std::string& ascii)
{
    std::string w;
    w.reserve(ascii.size() * 2);
    // Each ASCII char is followed by a zero byte, so "ab" becomes 'a',0,'b',0; bytes above 127
    // would not come out as their UTF-16 form.
    for (char c : ascii) {
        w += c;
        w += '\0';
    }
    return w;
}

// Real files of each format, as the grid's own writers make them.
void AddWrittenFiles(const tecfuzz::SeedSink& add)
{
    gridfuzz::TFuzzGrid g;
    g.Grid->SetCells(2, 3, "a \"quoted\", text\r\nwith a second line");
    g.Grid->SetCells(1, 2, "1.5e3");
    gridio::TGridFiles files(*g.Grid);
    const gridfuzz::TInputFile written("written", "");
    const std::string& file = written.Name();
    files.SaveToFile(file, false);
    add("native.txt", Selected(rdNative, gridio::ReadWholeFile(file)));
    // The same file is written again with the flag set, which the seed name records as the UTF-16
    // form.
    files.SaveToFile(file, true);
    add("native-utf16.txt", Selected(rdNative, gridio::ReadWholeFile(file)));
    rtl::TMemoryStream s;
    files.SaveToStream(s);
    // The stream's whole contents, Size bytes from Memory, become the seed.
    add("native.stream", Selected(rdStream, std::string(reinterpret_cast<const char*>(s.Memory()), static_cast<size_t>(s.Size()))));
    files.SaveToCSV(file, false);
    add("cells.csv", Selected(rdCSV, gridio::ReadWholeFile(file)));
    // The same CSV bytes seed both CSV readers; only the selector byte differs.
    add("insert.csv", Selected(rdInsertCSV, gridio::ReadWholeFile(file)));
    std::vector<int> widths;
    files.SaveToFixed(file, widths);
    add("cells.fix", Selected(rdFixed, gridio::ReadWholeFile(file)));
    files.SaveToXML(file, "LIST", "REC", nullptr, true);
    add("cells.xml", Selected(rdXML, gridio::ReadWholeFile(file)));
    // One written XML file seeds both XML readers, with and without a row per level.
    add("levels.xml", Selected(rdXMLLevels, gridio::ReadWholeFile(file)));
}

} // namespace grid_text_fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace grid_text_fuzz;
    // An empty input has no selector byte and is skipped.
    if (size == 0) return 0;
    // The remaining size - 1 bytes are viewed in place, without a copy.
    Read(data[0] % rdCount, std::string_view(reinterpret_cast<const char*>(data + 1), size - 1));
    return 0;
}

// Each reader's own extremes: grid sizes, item counts, nesting and tokens far
// beyond what mutation reaches, and every number at its extreme values.
void TecFuzzSeeds(const tecfuzz::SeedSink& add)
{
    using namespace grid_text_fuzz;
    using namespace tecfuzz;
    AddWrittenFiles(add);

    const std::string native = "5,4\r\ncw 0,64\r\ncw 1,80\r\n1,1,x\r\n2,3,y\r\n";
    AddNumberVariants(add, "native-numbers.txt", Selected(rdNative, native));
    // The header asks 16777216 (2^24) in both dimensions, and the one cell sits at 16777215 on
    // both axes, one below each size.
    add("native-huge-grid.txt", Selected(rdNative, "16777216,16777216\r\n16777215,16777215,corner\r\n"));
    // kManyItems copies of one cell line, so the same cell is written over and over.
    add("native-many-cells.txt", Selected(rdNative, "10,1000000\r\n" + Repeat("1,999999,x\r\n", kManyItems)));
    // Each width is 2147483647, the largest 32-bit int, set again on every line.
    add("native-many-widths.txt", Selected(rdNative, "3,3\r\n" + Repeat("cw 1,2147483647\r\n", kManyItems)));
    add("native-huge-cell.txt", Selected(rdNative, "3,3\r\n1,1," + std::string(kHugeToken, 'x') + "\r\n"));

    AddNumberVariants(add, "stream-numbers.bin", Selected(rdStream, Wide(native)));
    add("stream-huge-grid.bin", Selected(rdStream, Wide("16777216,16777216\r\n16777215,16777215,corner\r\n")));
    add("stream-many-cells.bin", Selected(rdStream, Wide("10,10\r\n" + Repeat("1,1,x\r\n", kManyItems))));
    // Wide doubles every char, so halving kHugeToken keeps this seed near the size of the other
    // huge ones.
    add("stream-huge-cell.bin", Selected(rdStream, Wide("3,3\r\n1,1," + std::string(kHugeToken / 2, 'x') + "\r\n")));

    const std::string csv = "name,size,count\r\n\"12 inch\",30,1.5\r\n-1,2147483647,1e308\r\n";
    AddNumberVariants(add, "csv-numbers.csv", Selected(rdCSV, csv));
    add("csv-many-lines.csv", Selected(rdCSV, Repeat("a,b,c\r\n", kManyItems)));
    // Two lines of kManyItems fields each, the first ending in a trailing separator.
    add("csv-many-fields.csv", Selected(rdCSV, Repeat("a,", kManyItems) + "\r\n" + Repeat("a,", kManyItems)));
    // Semicolons rather than commas separate these fields.
    add("csv-many-insert.csv", Selected(rdInsertCSV, Repeat("a;b\r\n", kManyItems)));
    add("csv-huge-field.csv", Selected(rdCSV, "a,b\r\n" + std::string(kHugeToken, 'x') + ",1\r\n"));
    // The quote is never closed, so every following line falls inside one quoted field.
    add("csv-open-quote.csv", Selected(rdCSV, "a,b\r\n\"" + Repeat("x,y\r\n", kManyItems)));
    add("csv-deep-quotes.csv", Selected(rdCSV, Nest("\"", "\"", kDeepNesting) + ",1\r\n"));

    AddNumberVariants(add, "fixed-numbers.fix", Selected(rdFixed, "abc12345  7\r\n-1 2147483647 1e308\r\n"));
    add("fixed-many-lines.fix", Selected(rdFixed, Repeat("abc12345  7\r\n", kManyItems)));
    add("fixed-huge-line.fix", Selected(rdFixed, std::string(kHugeToken, 'f') + "\r\n"));

    const std::string xml = "<LIST><REC a=\"1\" b=\"2.5\"><F>3</F><G>-4</G></REC><REC><F>5</F></REC></LIST>";
    AddNumberVariants(add, "xml-numbers.xml", Selected(rdXML, xml));
    add("xml-deep.xml", Selected(rdXML, "<L>" + Nest("<R><x/>", "</R>", kDeepNesting) + "</L>"));
    add("xml-deep-levels.xml", Selected(rdXMLLevels, "<L>" + Nest("<R a=\"1\"><x/>", "</R>", kDeepNesting) + "</L>"));
    // No enclosing list element: the nesting starts at the root.
    add("xml-deep-single.xml", Selected(rdXML, Nest("<R>", "</R>", kDeepNesting)));
    add("xml-many-records.xml", Selected(rdXML, "<L>" + Repeat("<R a=\"1\"/>", kManyItems) + "</L>"));
    std::string attributes;
    // Attribute names a0, a1, ... are all distinct, since a repeated attribute name would make the
    // XML malformed.
    for (size_t i = 0; i < kManyItems / 10; ++i) attributes += " a" + std::to_string(i) + "=\"1\"";
    add("xml-many-attributes.xml", Selected(rdXML, "<L><R" + attributes + "/></L>"));
    // The row-per-level reader gets a single record holding kManyItems fields.
    add("xml-many-fields.xml", Selected(rdXMLLevels, "<L><R>" + Repeat("<F>1</F>", kManyItems) + "</R></L>"));
    add("xml-huge-text.xml", Selected(rdXML, "<L><R><F>" + std::string(kHugeToken, 't') + "</F></R></L>"));
}
