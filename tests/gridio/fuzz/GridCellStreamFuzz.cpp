// Fuzz target of the string grid's binary cell stream: the first byte
// chooses the entry (even: a whole stream loaded, as from a cell file; odd:
// pasted at a point, as the grid's private clipboard format is), the rest is
// the stream.  The grid is painted after each read.
#include <cstddef>
#include <cstdint>
#include <string>

#include "GridFuzzGrid.h"
#include "fuzz/FuzzSeeds.h"
#include "gridio/GridBinary.h"
#include "platform/gui/Graphics.h"
#include "platform/rtl/ComponentStream.h"
#include "platform/rtl/Streams.h"

namespace grid_cell_stream_fuzz {

void Read(bool paste, std::string_view bytes)
{
    gridfuzz::TFuzzGrid g;
    rtl::TMemoryStream s;
    s.WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
    s.SetPosition(0);
    try {
        if (paste) gridio::LoadAtPointFromBinStream(*g.Grid, gui::TPoint{2, 1}, s);
        else gridio::LoadFromBinStream(*g.Grid, s);
    } catch (const std::exception& e) {
        tecfuzz::RethrowExhaustion(e);
        if (!dynamic_cast<const rtl::Exception*>(&e)) throw;
    }
    g.Paint();
}

std::string Stream(const std::function<void(rtl::TStream&)>& write)
{
    rtl::TMemoryStream s;
    write(s);
    return std::string(s.View());
}

// The integer and length fields of a component stream: after a property's
// name (a short string), its value type and the value.  Found by their
// shape, which is enough for seeds.
std::vector<tecfuzz::BinaryField> StreamFields(const std::string& b)
{
    std::vector<tecfuzz::BinaryField> fields;
    for (size_t i = 0; i + 2 < b.size(); ++i) {
        const size_t len = static_cast<uint8_t>(b[i]);
        if (len < 2 || len > 32 || i + 1 + len + 1 >= b.size() || !std::isupper(static_cast<unsigned char>(b[i + 1])))
            continue;
        bool name = true;
        for (size_t k = i + 1; k < i + 1 + len; ++k)
            name = name && (std::isalnum(static_cast<unsigned char>(b[k])) || b[k] == '.' || b[k] == '_');
        if (!name) continue;
        const size_t type = i + 1 + len;
        const size_t at = type + 1;
        switch (b[type]) {
        case 2: fields.push_back({at, 1}); break;             // vaInt8
        case 3: fields.push_back({at, 2}); break;             // vaInt16
        case 4: case 10: case 12: case 18: case 20: fields.push_back({at, 4}); break;  // vaInt32, lengths
        default: break;
        }
    }
    return fields;
}

// A grid of the kinds of cell the stream carries: texts, properties,
// merged cells, a bitmap, radio captions and image indexes.
std::string RealStream()
{
    gridfuzz::TFuzzGrid g;
    grid::TExStringGrid& G = *g.Grid;
    G.SetCells(1, 1, "text\r\nof two lines");
    G.GetCellProperties(2, 1)->SetBrushColor(0x00112233);
    G.MergeCells(1, 2, 2, 2);
    gui::TBitmap bmp;
    bmp.SetSize(3, 2);
    G.AddBitmap(3, 1, &bmp, false, grid::TCellHAlign::haLeft, grid::TCellVAlign::vaTop);
    rtl::TStringList captions;
    captions.Add("one");
    captions.Add("two");
    G.AddRadio(2, 3, 0, 1, &captions);
    G.AddMultiImage(3, 3, 0, grid::TCellHAlign::haLeft, grid::TCellVAlign::vaTop);
    return Stream([&](rtl::TStream& s) { gridio::SaveToBinStream(G, s); });
}

} // namespace grid_cell_stream_fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace grid_cell_stream_fuzz;
    if (size == 0) return 0;
    Read(data[0] & 1, std::string_view(reinterpret_cast<const char*>(data + 1), size - 1));
    return 0;
}

// Real streams (a whole grid, a pasted rectangle), every integer and length
// field of them at its extremes, a header asking for the largest grids, a
// million cells and a cell text of 300 MB.
void TecFuzzSeeds(const tecfuzz::SeedSink& add)
{
    using namespace grid_cell_stream_fuzz;
    using namespace tecfuzz;
    const std::string real = RealStream();
    add("grid.bin", std::string(1, '\0') + real);
    add("paste.bin", std::string(1, '\1') + real);
    AddBinaryVariants(add, "grid-fields.bin", std::string(1, '\0') + real, [&] {
        auto fields = StreamFields(real);
        for (auto& f : fields) ++f.offset;  // behind the selector
        return fields;
    }());

    rtl::TComponent owner(nullptr);
    auto* head = new gridio::TGridPropIO(&owner);
    auto* cell = new gridio::TGridCellIO(&owner);
    const auto header = [&](int32_t cols, int32_t rows, bool full) {
        head->ColCount = cols;
        head->RowCount = rows;
        head->FullGrid = full;
        return Stream([&](rtl::TStream& s) { rtl::TWriter(s).WriteRootComponent(head); });
    };
    const auto cellRecord = [&](uint16_t c, uint16_t r, const std::string& text) {
        cell->Col = c;
        cell->Row = r;
        cell->Cell = text;
        return Stream([&](rtl::TStream& s) { rtl::TWriter(s).WriteRootComponent(cell); });
    };
    add("largest-grid.bin", std::string(1, '\0') + header(65536, 65536, true) + cellRecord(65535, 65535, "x"));
    add("many-cells.bin", std::string(1, '\0') + header(1000, 1000, true) + Repeat(cellRecord(999, 999, "x"), kManyItems));
    add("many-pasted.bin", std::string(1, '\1') + header(3, 3, false) + Repeat(cellRecord(1, 1, "x"), kManyItems));
    add("huge-cell.bin", std::string(1, '\0') + header(3, 3, true) + cellRecord(1, 1, std::string(kHugeToken, 'x')));
    head->ColWidths = Repeat("2147483647,", kManyItems);
    add("many-widths.bin", std::string(1, '\0') + header(3, 3, true));
}
