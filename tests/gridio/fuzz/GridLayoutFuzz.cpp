// Fuzz target of the stored strings the string grid reads its layout back
// from: the first byte chooses the reader (its value modulo 3: the visual
// properties file, the column states text, the column sizes and positions
// of the INI file ColumnSize names), the rest is the stored text.  The grid
// is painted after each read, where most of these values show.
#include <cstddef>
#include <cstdint>
#include <string>

#include "GridFuzzGrid.h"
#include "fuzz/FuzzSeeds.h"
#include "gridio/GridColumnStates.h"
#include "gridio/GridVisualProps.h"

namespace grid_layout_fuzz {

enum TReader { rdVisual, rdStates, rdSizes, rdCount };

void Read(int reader, std::string_view bytes)
{
    gridfuzz::TFuzzGrid g;
    grid::TExStringGrid& G = *g.Grid;
    const gridfuzz::TInputFile file("layout", reader == rdStates ? std::string_view() : bytes);
    try {
        switch (reader) {
        case rdVisual: gridio::LoadVisualProps(G, file.Name()); break;
        case rdStates: gridio::StringToColumnStates(G, std::string(bytes)); break;
        case rdSizes:
            G.ColumnSize()->SetLocation(grid::TColumnSizeLocation::clIniFile);
            G.ColumnSize()->SetKey(file.Name());
            G.ColumnSize()->SetSection("S");
            gridio::LoadColSizes(G);
            gridio::LoadColPositions(G);
            break;
        }
    } catch (const std::exception& e) {
        tecfuzz::RethrowExhaustion(e);
        if (!dynamic_cast<const rtl::Exception*>(&e)) throw;
    }
    g.Paint();
}

std::string Selected(int reader, const std::string& bytes) { return std::string(1, static_cast<char>(reader)) + bytes; }

} // namespace grid_layout_fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace grid_layout_fuzz;
    if (size == 0) return 0;
    Read(data[0] % rdCount, std::string_view(reinterpret_cast<const char*>(data + 1), size - 1));
    return 0;
}

// What the grid's own writers store, every number in it at its extremes, and
// a million columns, entries and a token of 300 MB.
void TecFuzzSeeds(const tecfuzz::SeedSink& add)
{
    using namespace grid_layout_fuzz;
    using namespace tecfuzz;
    gridfuzz::TFuzzGrid g;
    grid::TExStringGrid& G = *g.Grid;
    G.HideColumn(2);
    G.MoveColumn(1, 2);
    const gridfuzz::TInputFile visual("visual", "");
    gridio::SaveVisualProps(G, visual.Name());
    const std::string props = gridio::ReadWholeFile(visual.Name());
    add("visual.txt", Selected(rdVisual, props));
    AddNumberVariants(add, "visual-numbers.txt", Selected(rdVisual, props), 64);
    add("visual-many.txt", Selected(rdVisual, Repeat("Font.Size=12\r\n", kManyItems)));
    add("visual-huge.txt", Selected(rdVisual, "Font.Name=" + std::string(kHugeToken, 'n') + "\r\n"));

    const std::string states = gridio::ColumnStatesToString(G);
    add("states.txt", Selected(rdStates, states));
    AddNumberVariants(add, "states-numbers.txt", Selected(rdStates, states));
    std::string order;
    for (size_t i = kManyItems; i-- > 0;) order += std::to_string(i) + (i ? "," : "");
    add("states-many.txt", Selected(rdStates, "1000000#" + Repeat("64,", kManyItems - 1) + "64#" + order + "#" +
                                                  Repeat("1,", kManyItems - 1) + "0"));
    // The most columns a grid takes from a stored text, in reverse order, every other one hidden.
    const size_t most = 65536;
    order.clear();
    for (size_t i = most; i-- > 0;) order += std::to_string(i) + (i ? "," : "");
    add("states-most.txt", Selected(rdStates, std::to_string(most) + "#" + Repeat("64,", most - 1) + "64#" + order + "#" +
                                                  Repeat("1,0,", most / 2 - 1) + "1,0"));
    add("states-count.txt", Selected(rdStates, "2147483647#1#0#1"));
    add("states-huge.txt", Selected(rdStates, "2#64,64#0,1#" + std::string(kHugeToken, '1')));

    const std::string ini = "[S]\r\nCol0=64\r\nCol1=80\r\nCol2=-1\r\nPos0=3\r\nPos1=0\r\nPos2=1\r\nPos3=2\r\n";
    add("sizes.ini", Selected(rdSizes, ini));
    AddNumberVariants(add, "sizes-numbers.ini", Selected(rdSizes, ini));
    add("sizes-many.ini", Selected(rdSizes, "[S]\r\n" + Repeat("Pos0=1\r\n", kManyItems)));
    add("sizes-sections.ini", Selected(rdSizes, Repeat("[S]\r\nCol0=1\r\n", kManyItems)));
    add("sizes-huge.ini", Selected(rdSizes, "[S]\r\nCol0=" + std::string(kHugeToken, '9') + "\r\n"));
}
