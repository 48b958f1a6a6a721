// Picture files built byte by byte for the readers' robustness tests and
// fuzz seeds: headers that declare any size over a few bytes of data.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace tectest {

inline void Put16(std::string& s, uint32_t v)
{
    s += char(v & 0xFF);
    s += char((v >> 8) & 0xFF);
}
inline void Put32(std::string& s, uint32_t v)
{
    Put16(s, v & 0xFFFF);
    Put16(s, v >> 16);
}
inline void PutBE32(std::string& s, uint32_t v)
{
    for (int k = 3; k >= 0; --k) s += char((v >> (8 * k)) & 0xFF);
}

inline uint32_t Crc32(const std::string& bytes)
{
    uint32_t c = 0xFFFFFFFFu;
    for (unsigned char b : bytes) {
        c ^= b;
        for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1)));
    }
    return c ^ 0xFFFFFFFFu;
}

// A bitmap file of 8-bit run-length coded pixels, of any declared size.
inline std::string RleBitmap(int32_t width, int32_t height, const std::string& runs)
{
    std::string info;
    Put32(info, 40);
    Put32(info, static_cast<uint32_t>(width));
    Put32(info, static_cast<uint32_t>(height));
    Put16(info, 1);
    Put16(info, 8);
    Put32(info, 1);  // 8-bit run-length coding
    Put32(info, static_cast<uint32_t>(runs.size()));
    Put32(info, 0);
    Put32(info, 0);
    Put32(info, 2);
    Put32(info, 0);
    Put32(info, 0x000000FF);
    Put32(info, 0x0000FF00);
    std::string f = "BM";
    Put32(f, static_cast<uint32_t>(14 + info.size() + runs.size()));
    Put32(f, 0);
    Put32(f, static_cast<uint32_t>(14 + info.size()));
    return f + info + runs;
}

// A PNG whose header declares the size, with one empty data chunk.
inline std::string PngOfSize(uint32_t width, uint32_t height)
{
    auto chunk = [](const std::string& type, const std::string& body) {
        std::string c;
        PutBE32(c, static_cast<uint32_t>(body.size()));
        std::string typed = type + body;
        c += typed;
        PutBE32(c, Crc32(typed));
        return c;
    };
    std::string ihdr;
    PutBE32(ihdr, width);
    PutBE32(ihdr, height);
    ihdr += std::string("\x08\x02\x00\x00\x00", 5);
    return std::string("\x89PNG\r\n\x1A\n", 8) + chunk("IHDR", ihdr) +
           chunk("IDAT", std::string("\x78\x9C\x03\x00\x00\x00\x00\x01", 8)) + chunk("IEND", "");
}

// The JPEG with its frame header's height and width replaced.
inline std::string JpegOfSize(std::string jpeg, uint16_t width, uint16_t height)
{
    for (std::size_t i = 2; i + 9 < jpeg.size(); ++i)
        if (static_cast<unsigned char>(jpeg[i]) == 0xFF && (static_cast<unsigned char>(jpeg[i + 1]) & 0xF0) == 0xC0 &&
            jpeg[i + 1] != '\xC4' && jpeg[i + 1] != '\xC8' && jpeg[i + 1] != '\xCC') {
            jpeg[i + 5] = char(height >> 8);
            jpeg[i + 6] = char(height & 0xFF);
            jpeg[i + 7] = char(width >> 8);
            jpeg[i + 8] = char(width & 0xFF);
            break;
        }
    return jpeg;
}

inline std::string IconFile(const std::string& image, int bpp)
{
    std::string f;
    Put16(f, 0);
    Put16(f, 1);
    Put16(f, 1);
    f += std::string("\x02\x02\x00\x00", 4);
    Put16(f, 1);
    Put16(f, static_cast<uint32_t>(bpp));
    Put32(f, static_cast<uint32_t>(image.size()));
    Put32(f, 22);
    return f + image;
}

inline std::string IconDib()
{
    std::string d;
    Put32(d, 40);
    Put32(d, 2);
    Put32(d, 4);
    Put16(d, 1);
    Put16(d, 32);
    for (int k = 0; k < 6; ++k) Put32(d, 0);
    for (int k = 0; k < 4; ++k) Put32(d, 0xFF102030u + k);
    for (int k = 0; k < 2; ++k) Put32(d, 0);
    return d;
}

} // namespace tectest
