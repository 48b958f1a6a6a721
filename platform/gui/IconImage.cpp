// Icon and GIF decoding.

#include "platform/gui/IconImage.h"

#include <cstring>

#include "platform/gui/PngImage.h"

namespace gui {

namespace {

// Little-endian readers. The caller must make sure that two or four bytes are readable at p.
uint16_t U16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
uint32_t U32(const uint8_t* p)
{
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
}
// Packs red into the low byte and blue into the third byte: Rgb(0x12, 0x34, 0x56) is 0x563412.
TColor Rgb(uint8_t r, uint8_t g, uint8_t b) { return r | (g << 8) | (b << 16); }

[[noreturn]] void Bad(const char* what)
{
    throw EInvalidGraphic(what);
}

// One icon image coded as a device-independent bitmap with its AND mask.
std::vector<TColor> DecodeDib(const uint8_t* p, std::size_t size, int& w, int& h)
{
    // Fields are read up to offset 35, so at least 40 bytes are required before any of them is
    // touched.
    if (size < 40) Bad("Invalid icon");
    uint32_t headerSize = U32(p);
    w = static_cast<int32_t>(U32(p + 4));
    // The stored height covers both the colour image and the AND mask, so it is halved: a 32 x 32
    // icon stores height 64.
    h = static_cast<int32_t>(U32(p + 8)) / 2;  // XOR image and AND mask
    int bpp = U16(p + 14);
    uint32_t colorsUsed = U32(p + 32);
    if (w <= 0 || h <= 0 || w > 4096 || h > 4096) Bad("Invalid icon");
    std::size_t at = headerSize;
    std::vector<TColor> palette;
    if (bpp <= 8) {
        // A zero colour count means the full 2^bpp entries. Each palette entry is 4 bytes in blue,
        // green, red, reserved order.
        std::size_t n = colorsUsed ? colorsUsed : (1u << bpp);
        if (at + 4 * n > size) Bad("Invalid icon");
        for (std::size_t i = 0; i < n; ++i) palette.push_back(Rgb(p[at + 4 * i + 2], p[at + 4 * i + 1], p[at + 4 * i]));
        at += 4 * n;
    } else if (bpp != 24 && bpp != 32) {
        Bad("Invalid icon");
    }
    // Rows are padded to a multiple of 4 bytes. For width 20 at 4 bpp, xorRow = (80 + 31) / 32 * 4
    // = 12 and andRow = (20 + 31) / 32 * 4 = 4.
    const std::size_t xorRow = ((static_cast<std::size_t>(w) * bpp + 31) / 32) * 4;
    const std::size_t andRow = ((static_cast<std::size_t>(w) + 31) / 32) * 4;
    if (at + xorRow * h > size) Bad("Invalid icon");
    // A truncated AND mask is tolerated. Without it, only a 32-bit pixel's alpha can mark
    // transparency.
    const bool hasMask = at + xorRow * h + andRow * h <= size;
    std::vector<TColor> out(static_cast<std::size_t>(w) * h);
    for (int y = 0; y < h; ++y) {
        const uint8_t* row = p + at + xorRow * (h - 1 - y);  // rows bottom-up
        const uint8_t* mask = hasMask ? p + at + xorRow * h + andRow * (h - 1 - y) : nullptr;
        for (int x = 0; x < w; ++x) {
            TColor c;
            // Mask bits run from the most significant bit first, and a set bit marks a transparent
            // pixel.
            bool transparent = mask && (mask[x / 8] & (0x80 >> (x % 8)));
            if (bpp == 32) {
                const uint8_t* px = row + 4 * x;
                c = Rgb(px[2], px[1], px[0]);
                // 32-bit pixels with alpha below 128 are transparent even when the mask bit is
                // clear.
                if (px[3] < 128) transparent = true;
            } else if (bpp == 24) {
                const uint8_t* px = row + 3 * x;
                c = Rgb(px[2], px[1], px[0]);
            } else {
                int bitPos = x * bpp;
                // Indexed pixels are packed from the high bits first. At 4 bpp and x = 3, bitPos
                // is 12, so byte 1 is shifted by 8 - 4 - 4 = 0, which selects its low nibble.
                int index = (row[bitPos / 8] >> (8 - bpp - bitPos % 8)) & ((1 << bpp) - 1);
                // An index beyond the palette yields black (0) rather than reading past the table.
                c = static_cast<std::size_t>(index) < palette.size() ? palette[static_cast<std::size_t>(index)] : 0;
            }
            out[static_cast<std::size_t>(y) * w + x] = transparent ? clNone : c;
        }
    }
    return out;
}

// The most pixels a GIF's logical screen or one of its frames may have.
constexpr std::size_t kMaxGifPixels = static_cast<std::size_t>(kMaxPicturePixels);

// The LZW-coded indexes of one GIF image.
std::vector<uint8_t> LzwDecode(const std::vector<uint8_t>& data, int minCodeSize, std::size_t pixelCount)
{
    // Codes have at most 12 bits, so the string table has 4096 entries. Clear is 2^minCodeSize and
    // end is the code after it.
    if (minCodeSize < 2 || minCodeSize > 11) Bad("Invalid GIF");
    const int clear = 1 << minCodeSize, end = clear + 1;
    std::vector<uint16_t> prefix(4096);
    std::vector<uint8_t> suffix(4096), stack(4097);
    for (int i = 0; i < clear; ++i) suffix[static_cast<std::size_t>(i)] = static_cast<uint8_t>(i);
    // Codes start one bit wider than minCodeSize. next is the first free table slot, and old = -1
    // means no previous code since the last clear.
    int codeSize = minCodeSize + 1, next = end + 1, old = -1;
    uint8_t first = 0;
    std::vector<uint8_t> out;
    out.reserve(pixelCount);
    uint32_t bits = 0;
    int nbits = 0;
    std::size_t pos = 0;
    while (out.size() < pixelCount) {
        // Bytes are appended above the bits already held, so codes are taken from the low end,
        // least significant bit first.
        while (nbits < codeSize && pos < data.size()) {
            bits |= static_cast<uint32_t>(data[pos++]) << nbits;
            nbits += 8;
        }
        // When the data runs out mid-code, decoding stops and the output is padded below.
        if (nbits < codeSize) break;
        int code = static_cast<int>(bits & ((1u << codeSize) - 1));
        bits >>= codeSize;
        nbits -= codeSize;
        if (code == clear) {
            codeSize = minCodeSize + 1;
            next = end + 1;
            old = -1;
            continue;
        }
        if (code == end) break;
        int in = code;
        std::size_t sp = 0;
        // The first code after a clear must be a literal. It is written out directly and only
        // becomes the previous code.
        if (old < 0) {
            if (code >= clear) Bad("Invalid GIF");
            out.push_back(static_cast<uint8_t>(code));
            first = static_cast<uint8_t>(code);
            old = code;
            continue;
        }
        // A code equal to next is the one not yet in the table. Its string is old's string
        // followed by old's first byte, so that byte is stacked first and old is expanded. Any
        // code beyond next cannot be valid.
        if (code >= next) {
            if (code > next) Bad("Invalid GIF");
            stack[sp++] = first;
            code = old;
        }
        // The prefix chain is walked back to a literal, stacking suffixes in reverse. The stack of
        // 4097 fits a full chain plus the extra byte.
        while (code >= clear) {
            stack[sp++] = suffix[static_cast<std::size_t>(code)];
            code = prefix[static_cast<std::size_t>(code)];
        }
        first = static_cast<uint8_t>(code);
        stack[sp++] = first;
        while (sp > 0) out.push_back(stack[--sp]);
        // Each new entry is old's string plus the first byte of the current one. The code width
        // grows when next reaches 2^codeSize, up to 12 bits. With minCodeSize 2, next starts at 6
        // and the width goes from 3 to 4 bits when next reaches 8. A full table keeps its entries
        // until a clear code.
        if (next < 4096) {
            prefix[static_cast<std::size_t>(next)] = static_cast<uint16_t>(old);
            suffix[static_cast<std::size_t>(next)] = first;
            ++next;
            if (next == (1 << codeSize) && codeSize < 12) ++codeSize;
        }
        old = in;
    }
    // A whole string can overrun the last pixel, and short data can leave pixels missing. Resizing
    // trims the extra or fills the gap with index 0.
    out.resize(pixelCount, 0);
    return out;
}

} // namespace

// --- the decoded image ------------------------------------------------------------

TDecodedImage::TDecodedImage() = default;
TDecodedImage::~TDecodedImage() = default;

bool TDecodedImage::Empty() const
{
    return FWidth == 0 || FHeight == 0;
}

int TDecodedImage::Width() const
{
    return FWidth;
}

int TDecodedImage::Height() const
{
    return FHeight;
}

// Writes the bytes exactly as they were loaded, not a re-encoding. An image that was never loaded
// writes nothing.
void TDecodedImage::SaveToStream(rtl::TStream& stream) const
{
    if (!FBytes.empty()) stream.WriteBuffer(FBytes.data(), static_cast<int64_t>(FBytes.size()));
}

void TDecodedImage::Draw(TCanvas& canvas, const TRect& r) const
{
    // Stretches the prepared bitmap over r. It does nothing while no pixels have been set.
    if (FBitmap) canvas.StretchDraw(r, FBitmap.get());
}

void TDecodedImage::Assign(const rtl::TPersistent* source)
{
    // Another decoded image is copied by its raw bytes and pixels, and the bitmap is rebuilt. Any
    // other source is left to TGraphic::Assign.
    if (auto* s = dynamic_cast<const TDecodedImage*>(source)) {
        FBytes = s->FBytes;
        SetPixels(s->FWidth, s->FHeight, s->FPixels);
        return;
    }
    TGraphic::Assign(source);
}

TColor TDecodedImage::Pixel(int x, int y) const
{
    // Coordinates outside the image read as clNone, the same value used for transparent pixels.
    if (x < 0 || y < 0 || x >= FWidth || y >= FHeight) return clNone;
    return FPixels[static_cast<std::size_t>(y) * FWidth + x];
}

void TDecodedImage::SetPixels(int w, int h, const std::vector<TColor>& pixels)
{
    FWidth = w;
    FHeight = h;
    FPixels = pixels;
    // Zero or negative sizes drop the bitmap, so Draw paints nothing and Empty reports true.
    if (w <= 0 || h <= 0) {
        FBitmap.reset();
        Changed();
        return;
    }
    // A key colour the picture does not use marks the transparent pixels.
    TColor key = 0xFF00FF;
    bool anyTransparent = false;
    for (TColor c : pixels) anyTransparent |= c == clNone;
    if (anyTransparent)
        for (TColor candidate : {0xFF00FFu, 0x00FF00u, 0x010203u, 0xFEFDFCu}) {
            bool used = false;
            for (TColor c : pixels) used |= c == candidate;
            if (!used) {
                key = candidate;
                break;
            }
        }
    FBitmap = std::make_unique<TBitmap>(w, h, TPixelFormat::pf32bit);
    for (int y = 0; y < h; ++y) {
        uint8_t* row = FBitmap->ScanLine(y);
        for (int x = 0; x < w; ++x) {
            TColor c = pixels[static_cast<std::size_t>(y) * w + x];
            if (c == clNone) c = key;
            // TColor keeps blue in the third byte, so the row is written blue, green, red, then
            // alpha fixed at 255.
            row[4 * x] = static_cast<uint8_t>((c >> 16) & 0xFF);
            row[4 * x + 1] = static_cast<uint8_t>((c >> 8) & 0xFF);
            row[4 * x + 2] = static_cast<uint8_t>(c & 0xFF);
            row[4 * x + 3] = 0xFF;
        }
    }
    // Transparency is drawn through the fixed key colour, not through the alpha byte.
    if (anyTransparent) {
        FBitmap->SetTransparentMode(TTransparentMode::tmFixed);
        FBitmap->SetTransparentColor(key);
        FBitmap->SetTransparent(true);
    }
    FTransparent = anyTransparent;
    Changed();
}

// --- icons ---------------------------------------------------------------------------

void TIcon::LoadFromStream(rtl::TStream& stream)
{
    std::string bytes = stream.ReadAll();
    const auto* p = reinterpret_cast<const uint8_t*>(bytes.data());
    // An icon file starts with a reserved 0, a type of 1 or 2, and an image count. Each directory
    // entry is 16 bytes.
    if (bytes.size() < 6 || U16(p) != 0 || (U16(p + 2) != 1 && U16(p + 2) != 2)) Bad("Invalid icon");
    int count = U16(p + 4);
    if (count < 1 || 6 + 16 * static_cast<std::size_t>(count) > bytes.size()) Bad("Invalid icon");
    // The largest image: the most pixels, then the most colours.
    int best = -1;
    long bestArea = -1, bestBits = -1;
    for (int i = 0; i < count; ++i) {
        const uint8_t* e = p + 6 + 16 * i;
        // A width or height byte of 0 stands for 256. The bit count read from each entry breaks
        // ties in area.
        long w = e[0] ? e[0] : 256, h = e[1] ? e[1] : 256;
        long bits = U16(e + 6);
        if (w * h > bestArea || (w * h == bestArea && bits > bestBits)) {
            best = i;
            bestArea = w * h;
            bestBits = bits;
        }
    }
    const uint8_t* e = p + 6 + 16 * best;
    uint32_t size = U32(e + 8), offset = U32(e + 12);
    // The sum is taken in 64 bits so that a huge offset plus size cannot wrap past the check.
    if (static_cast<uint64_t>(offset) + size > bytes.size()) Bad("Invalid icon");
    const uint8_t* img = p + offset;
    static const uint8_t kPng[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    int w = 0, h = 0;
    std::vector<TColor> pixels;
    // An image that starts with the PNG signature is decoded by TPngImage. Alpha below 128 becomes
    // clNone, as in the 32-bit bitmap path.
    if (size >= 8 && std::memcmp(img, kPng, 8) == 0) {
        rtl::TMemoryStream ms;
        ms.WriteBuffer(img, size);
        ms.SetPosition(0);
        TPngImage png;
        png.LoadFromStream(ms);
        w = png.Width();
        h = png.Height();
        pixels.resize(static_cast<std::size_t>(w) * h);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                pixels[static_cast<std::size_t>(y) * w + x] =
                    png.HasAlpha() && png.Alpha(x, y) < 128 ? clNone : png.Pixels(x, y);
    } else {
        pixels = DecodeDib(img, size, w, h);
    }
    // The raw file is kept so that SaveToStream writes it back unchanged.
    FBytes = std::move(bytes);
    SetPixels(w, h, pixels);
}

// --- GIF ---------------------------------------------------------------------------------

void TGifImage::LoadFromStream(rtl::TStream& stream)
{
    std::string bytes = stream.ReadAll();
    const auto* p = reinterpret_cast<const uint8_t*>(bytes.data());
    const std::size_t n = bytes.size();
    // The logical screen's width and height sit at offsets 6 and 8 of the 13-byte header.
    if (n < 13 || std::memcmp(p, "GIF8", 4) != 0) Bad("Invalid GIF");
    const int sw = U16(p + 6), sh = U16(p + 8);
    // The header's sizes reach 65535 x 65535 (four billion pixels); a
    // picture beyond kMaxGifPixels is a damaged header, refused before the
    // room for its pixels is taken.
    if (static_cast<std::size_t>(sw) * sh > kMaxGifPixels) Bad("Invalid GIF: picture too large");
    const uint8_t flags = p[10];
    std::size_t at = 13;
    std::vector<TColor> global;
    // Flag bit 0x80 announces a global colour table of 2^(n + 1) entries of red, green, blue,
    // where n is the low three bits.
    if (flags & 0x80) {
        std::size_t entries = std::size_t{1} << ((flags & 7) + 1);
        if (at + 3 * entries > n) Bad("Invalid GIF");
        for (std::size_t i = 0; i < entries; ++i) global.push_back(Rgb(p[at + 3 * i], p[at + 3 * i + 1], p[at + 3 * i + 2]));
        at += 3 * entries;
    }
    int transparentIndex = -1;
    // Steps over length-prefixed sub-blocks up to and including the zero terminator.
    auto skipSubBlocks = [&]() {
        while (at < n && p[at] != 0) at += 1 + p[at];
        ++at;
    };
    while (at < n) {
        uint8_t tag = p[at++];
        // 0x3B is the trailer and 0x21 starts an extension. A trailer reached before any image
        // falls through to the error at the end.
        if (tag == 0x3B) break;
        if (tag == 0x21) {
            if (at >= n) Bad("Invalid GIF");
            uint8_t label = p[at++];
            // A graphic control block has size 4. Bit 0 of its flags enables the transparent index
            // stored at its fourth data byte. Skipping 5 bytes passes the size byte and the data,
            // and skipSubBlocks then consumes the terminator.
            if (label == 0xF9 && at + 5 <= n && p[at] == 4) {
                if (p[at + 1] & 1) transparentIndex = p[at + 4];
                at += 5;
                skipSubBlocks();
            } else {
                skipSubBlocks();
            }
            continue;
        }
        // Anything other than an extension, the trailer or the 9-byte image descriptor (0x2C) is
        // rejected.
        if (tag != 0x2C || at + 9 > n) Bad("Invalid GIF");
        const int left = U16(p + at), top = U16(p + at + 2), w = U16(p + at + 4), h = U16(p + at + 6);
        const uint8_t iflags = p[at + 8];
        if (static_cast<std::size_t>(w) * h > kMaxGifPixels) Bad("Invalid GIF: picture too large");
        at += 9;
        std::vector<TColor> palette = global;
        // A local colour table replaces the global one for this frame only.
        if (iflags & 0x80) {
            std::size_t entries = std::size_t{1} << ((iflags & 7) + 1);
            if (at + 3 * entries > n) Bad("Invalid GIF");
            palette.clear();
            for (std::size_t i = 0; i < entries; ++i) palette.push_back(Rgb(p[at + 3 * i], p[at + 3 * i + 1], p[at + 3 * i + 2]));
            at += 3 * entries;
        }
        if (at >= n) Bad("Invalid GIF");
        int minCode = p[at++];
        std::vector<uint8_t> data;
        // The image data sub-blocks are joined into one buffer for the LZW decoder.
        while (at < n && p[at] != 0) {
            std::size_t len = p[at];
            if (at + 1 + len > n) Bad("Invalid GIF");
            data.insert(data.end(), p + at + 1, p + at + 1 + len);
            at += 1 + len;
        }
        std::vector<uint8_t> indexes = LzwDecode(data, minCode, static_cast<std::size_t>(w) * h);
        // Rows in stored order, or the four passes of an interlaced image.
        std::vector<int> rowOf(static_cast<std::size_t>(h));
        // Interlaced rows arrive in four passes. For h = 10, the stored rows map to 0, 8, 4, 2, 6,
        // 1, 3, 5, 7, 9.
        if (iflags & 0x40) {
            int r = 0;
            for (int y = 0; y < h; y += 8) rowOf[static_cast<std::size_t>(r++)] = y;
            for (int y = 4; y < h; y += 8) rowOf[static_cast<std::size_t>(r++)] = y;
            for (int y = 2; y < h; y += 4) rowOf[static_cast<std::size_t>(r++)] = y;
            for (int y = 1; y < h; y += 2) rowOf[static_cast<std::size_t>(r++)] = y;
        } else {
            for (int y = 0; y < h; ++y) rowOf[static_cast<std::size_t>(y)] = y;
        }
        // The frame is placed on a logical-screen canvas that starts fully transparent. Parts of
        // the frame outside the screen are dropped.
        std::vector<TColor> pixels(static_cast<std::size_t>(sw) * sh, clNone);
        for (int r = 0; r < h; ++r)
            for (int x = 0; x < w; ++x) {
                int sx = left + x, sy = top + rowOf[static_cast<std::size_t>(r)];
                if (sx >= sw || sy >= sh) continue;
                int index = indexes[static_cast<std::size_t>(r) * w + x];
                // Pixels with the transparent index keep clNone, so the canvas shows through.
                if (index == transparentIndex) continue;
                pixels[static_cast<std::size_t>(sy) * sw + sx] =
                    static_cast<std::size_t>(index) < palette.size() ? palette[static_cast<std::size_t>(index)] : 0;
            }
        FBytes = std::move(bytes);
        SetPixels(sw, sh, pixels);
        return;  // the first frame only
    }
    // Reached when the data ends or a trailer comes before any image descriptor.
    Bad("Invalid GIF");
}

} // namespace gui
