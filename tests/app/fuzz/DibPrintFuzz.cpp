// Fuzz target of the bitmap printer: the input is loaded as a BMP stream into
// the two blocks of a device-independent bitmap, which is then printed whole
// (tiles, bands, palettes) onto a bitmap and into a PDF file.
#include <cstddef>
#include <cstdint>

#include "AppFuzzSupport.h"
#include "app/PrnDib.h"
#include "app/PrnUtils.h"
#include "fuzz/FuzzSeeds.h"
#include "platform/gui/Graphics.h"
#include "platform/gui/Printers.h"
#include "platform/rtl/Streams.h"

namespace {

void Print(gui::TCanvas& canvas, const app::TDibBlock& info, const app::TDibBlock& bits)
{
    app::TCanvasPrnDevice device(canvas, {320, 200});
    int tiles = 0;
    app::PrintDIB(device, info, bits, true, true, [&](int, int) { return ++tiles < 400 ? 1 : 0; });
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    rtl::TMemoryStream stream;
    stream.WriteBuffer(data, static_cast<int64_t>(size));
    stream.SetPosition(0);
    app::TDibBlock info, bits;
    int width = 0, height = 0;
    if (!app::LoadDIBFromBMPStream(stream, info, bits, width, height)) return 0;
    // Both ways of sending bands, as the printing options choose.
    for (bool blit : {false, true}) {
        app::PrnSetUseBlit(blit);
        gui::TBitmap page(600, 400, gui::TPixelFormat::pf24bit);
        Print(*page.Canvas(), info, bits);
    }
    app::PrnSetUseBlit(false);
    gui::TPrinter printer;
    printer.SetOutputFileName(appfuzz::Folder() + "page.pdf");
    printer.SetResolution(30);
    printer.BeginDoc();
    Print(*printer.Canvas(), info, bits);
    printer.EndDoc();
    return 0;
}

namespace {

// A BMP file: the 14-byte file header, an info header of 40 bytes (or a core
// header of 12), the colour table and the pixels.
std::string Bmp(bool core, int width, int height, int bitCount, uint32_t compression, int colours,
                const std::string& pixels)
{
    std::string h;
    auto put = [&h](uint32_t v, int bytes) {
        for (int i = 0; i < bytes; ++i) h += static_cast<char>(v >> (8 * i));
    };
    const int table = core ? 3 * colours : 4 * (colours + (compression == 3 ? 3 : 0));
    const uint32_t offset = 14 + (core ? 12 : 40) + table;
    h += "BM";
    put(offset + static_cast<uint32_t>(pixels.size()), 4);
    put(0, 4);
    put(offset, 4);
    if (core) {
        put(12, 4);
        put(static_cast<uint32_t>(width), 2);
        put(static_cast<uint32_t>(height), 2);
        put(1, 2);
        put(static_cast<uint32_t>(bitCount), 2);
    } else {
        put(40, 4);
        put(static_cast<uint32_t>(width), 4);
        put(static_cast<uint32_t>(height), 4);
        put(1, 2);
        put(static_cast<uint32_t>(bitCount), 2);
        put(compression, 4);
        put(static_cast<uint32_t>(pixels.size()), 4);
        put(2835, 4);
        put(2835, 4);
        put(static_cast<uint32_t>(colours), 4);
        put(0, 4);
    }
    for (int i = 0; i < table; ++i) h += static_cast<char>(i * 37);
    return h + pixels;
}

} // namespace

// Each header kind with width, height, bit count, compression, stated image
// size, colour count and data offset at their extremes; a picture of
// 4096 x 4096 pixels.
void TecFuzzSeeds(const tecfuzz::SeedSink& add)
{
    using namespace tecfuzz;
    const std::vector<BinaryField> info{{10, 4}, {18, 4}, {22, 4}, {26, 2}, {28, 2}, {30, 4}, {34, 4}, {46, 4}};
    const std::vector<BinaryField> core{{10, 4}, {18, 2}, {20, 2}, {22, 2}, {24, 2}};
    AddBinaryVariants(add, "rgb24.bmp", Bmp(false, 8, 4, 24, 0, 0, std::string(96, 'x')), info);
    AddBinaryVariants(add, "pal8.bmp", Bmp(false, 8, -4, 8, 0, 256, std::string(32, '\x07')), info);
    AddBinaryVariants(add, "pal1.bmp", Bmp(false, 40, 4, 1, 0, 2, std::string(32, '\x55')), info);
    AddBinaryVariants(add, "fields16.bmp", Bmp(false, 8, 4, 16, 3, 0, std::string(64, '\x1F')), info);
    AddBinaryVariants(add, "rle8.bmp", Bmp(false, 8, 4, 8, 1, 4, std::string("\x08\x01\x00\x00\x08\x02\x00\x01", 8) +
                                                                    std::string(32, '\0')), info);
    AddBinaryVariants(add, "rle4.bmp", Bmp(false, 8, 4, 4, 2, 16, std::string("\x08\x12\x00\x00\x04\x34\x00\x01", 8) +
                                                                     std::string(32, '\0')), info);
    AddBinaryVariants(add, "core24.bmp", Bmp(true, 8, 4, 24, 0, 0, std::string(96, 'y')), core);
    add("large.bmp", Bmp(false, 4096, 4096, 24, 0, 0, std::string(std::size_t{4096} * 4096 * 3, 'z')));
}
