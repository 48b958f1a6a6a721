// PNG encoding and decoding of palette images through libpng.

#include "tools/worldmaps/PaletteImage.h"

#include <png.h>

#include <cstdio>
#include <cstring>
#include <stdexcept>

#include "platform/rtl/Files.h"

namespace worldmaps {

namespace {

// libpng reports errors by a long jump back to the setjmp of the calling
// routine; the message waits in the error record until then.
struct TPngError {
    // Filled by PngError before the long jump; snprintf truncates longer messages to fit the 200
    // bytes.
    char Message[200] = "";
};

// Must not return to libpng: it records the message where the setjmp branch of EncodePng or
// DecodePng reads it, then jumps there to free the structures and throw.
[[noreturn]] void PngError(png_structp png, png_const_charp message)
{
    auto* error = static_cast<TPngError*>(png_get_error_ptr(png));
    std::snprintf(error->Message, sizeof error->Message, "PNG: %s", message);
    png_longjmp(png, 1);
}

// Warnings are dropped; only errors stop the work.
void PngWarning(png_structp, png_const_charp) {}

// Write callback: every chunk libpng produces is appended to the vector given to png_set_write_fn.
void AppendBytes(png_structp png, png_bytep data, png_size_t length)
{
    auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}

// The output is in memory, so there is nothing to flush.
void FlushNothing(png_structp) {}

struct TReadSource {
    const uint8_t* Data;
    size_t Size;
    size_t Position;
};

void ReadBytes(png_structp png, png_bytep data, png_size_t length)
{
    auto* src = static_cast<TReadSource*>(png_get_io_ptr(png));
    // Compared as remaining bytes, Size - Position, which never underflows because Position only
    // grows by checked lengths; a short input ends in PngError's jump.
    if (length > src->Size - src->Position)
        png_error(png, "unexpected end of data");
    std::memcpy(data, src->Data + src->Position, length);
    src->Position += length;
}

} // namespace

std::vector<uint8_t> EncodePng(const TPaletteImage& image)
{
    // One byte per pixel indexes the palette, so it holds 1 to 256 colours and Pixels must hold
    // exactly Width times Height bytes.
    if (image.Width <= 0 || image.Height <= 0 || image.Palette.empty() || image.Palette.size() > 256
        || image.Pixels.size() != static_cast<size_t>(image.Width) * image.Height)
        throw std::runtime_error("PNG: bad image");
    std::vector<uint8_t> out;
    std::vector<png_color> palette;
    for (const TRgb& c : image.Palette)
        palette.push_back({c.R, c.G, c.B});
    TPngError error;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &error, PngError, PngWarning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        throw std::runtime_error("PNG: out of memory");
    }
    // Reached a second time, with a nonzero value, when PngError jumps back; the message it stored
    // becomes the exception.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        throw std::runtime_error(error.Message);
    }
    {
        png_set_write_fn(png, &out, AppendBytes, FlushNothing);
        // Level 9 is the strongest zlib compression.
        png_set_compression_level(png, 9);
        png_set_IHDR(png, info, image.Width, image.Height, 8, PNG_COLOR_TYPE_PALETTE,
                     PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        png_set_PLTE(png, info, palette.data(), static_cast<int>(palette.size()));
        png_write_info(png, info);
        // Row y starts at byte y * Width, e.g. row 2 of a 640-wide image at byte 1280.
        for (int y = 0; y < image.Height; ++y)
            png_write_row(png, image.Pixels.data() + static_cast<size_t>(y) * image.Width);
        png_write_end(png, info);
    }
    png_destroy_write_struct(&png, &info);
    return out;
}

void WritePng(const std::string& fileName, const TPaletteImage& image)
{
    std::vector<uint8_t> bytes = EncodePng(image);
    rtl::WriteFileAtomic(fileName, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

TPaletteImage DecodePng(const uint8_t* data, size_t size, TPngInfo* infoOut)
{
    // The 8-byte PNG signature is checked before libpng is set up.
    if (size < 8 || png_sig_cmp(data, 0, 8) != 0)
        throw std::runtime_error("PNG: not a PNG image");
    TPaletteImage image;
    TReadSource src{data, size, 0};
    TPngInfo header;
    TPngError error;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &error, PngError, PngWarning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        throw std::runtime_error("PNG: out of memory");
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        throw std::runtime_error(error.Message);
    }
    png_set_read_fn(png, &src, ReadBytes);
    png_read_info(png, info);
    // The header goes to infoOut before the format check, so a caller sees the colour type and
    // depth of a refused image too.
    header = {png_get_color_type(png, info), png_get_bit_depth(png, info)};
    if (infoOut)
        *infoOut = header;
    if (header.ColourType != PNG_COLOR_TYPE_PALETTE || header.BitDepth != 8
        || png_get_interlace_type(png, info) != PNG_INTERLACE_NONE) {
        png_destroy_read_struct(&png, &info, nullptr);
        throw std::runtime_error("PNG: not an 8-bit palette image");
    }
    {
        image.Width = static_cast<int>(png_get_image_width(png, info));
        image.Height = static_cast<int>(png_get_image_height(png, info));
        png_colorp palette = nullptr;
        int count = 0;
        png_get_PLTE(png, info, &palette, &count);
        for (int i = 0; i < count; ++i)
            image.Palette.push_back({palette[i].red, palette[i].green, palette[i].blue});
        // For example 640 by 480 gives 307200 index bytes, read one row of Width bytes at a time.
        image.Pixels.resize(static_cast<size_t>(image.Width) * image.Height);
        for (int y = 0; y < image.Height; ++y)
            png_read_row(png, image.Pixels.data() + static_cast<size_t>(y) * image.Width, nullptr);
        png_read_end(png, nullptr);
    }
    png_destroy_read_struct(&png, &info, nullptr);
    // The palette may hold fewer than 256 colours, so each index is checked: with 16 colours a
    // pixel of 20 throws.
    for (uint8_t index : image.Pixels)
        if (index >= image.Palette.size())
            throw std::runtime_error("PNG: pixel outside the palette");
    return image;
}

} // namespace worldmaps
