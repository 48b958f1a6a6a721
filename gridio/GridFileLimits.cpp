// The limits every grid file's reader and writer hold a file to: its
// size, its lines, its cells' texts, its grid and its extents; and the
// reading and writing of whole grid files within them.
#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "gridio/GridFiles.h"
#include "gridio/TextChars.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/Streams.h"
#include "platform/rtl/TextFiles.h"

namespace gridio {

// Only a size strictly above kMaxGridTextFileBytes raises; a file of exactly the limit passes.
void CheckGridFileSize(const std::string& fileName, int64_t bytes, const char* kind)
{
    if (bytes > kMaxGridTextFileBytes)
        throw grid::ZEziDoroZezuz(std::string(kind) + ": " + fileName + " holds " + std::to_string(bytes) +
                                  " bytes, more than " + std::to_string(kMaxGridTextFileBytes));
}

std::vector<std::string> ReadGridTextLines(const std::string& fileName)
{
    // Each read file is size-checked by ReadGridFileBytes before it is decoded and split, under
    // the default kind "Invalid grid file".
    return rtl::SplitTextLines(rtl::DecodeTextFileBytes(ReadGridFileBytes(fileName)));
}

std::string ReadGridFileBytes(const std::string& fileName, const char* kind)
{
    rtl::TFileStream file(fileName, rtl::fmOpenRead, rtl::TFileKinds::RegularOnly);
    // The size is taken from the open stream before ReadAll, so a file beyond the limit is refused
    // without its bytes being read into memory.
    CheckGridFileSize(fileName, file.Size(), kind);
    return file.ReadAll();
}

void WriteGridFile(const std::string& fileName, std::string_view bytes, const char* kind)
{
    // Checked before WriteFileAtomic, so a refused write leaves the earlier file untouched.
    CheckGridFileSize(fileName, static_cast<int64_t>(bytes.size()), kind);
    rtl::WriteFileAtomic(fileName, bytes);
}

void WriteGridTextLines(const std::string& fileName, const std::vector<std::string>& lines, rtl::TTextFileEncoding encoding)
{
    // The limit applies to the encoded bytes, so text saved as UTF-16 reaches it at about half the
    // characters that ASCII bytes would.
    WriteGridFile(fileName, rtl::EncodeTextFileBytes(rtl::JoinTextLines(lines), encoding));
}

void CheckGridFileLimits(int64_t cols, int64_t rows)
{
    // Negative counts count as 0 in the product, and it is taken in 64 bits. Example: 16384 x
    // 16384 passes both per-side limits, but its 2^28 cells exceed 2^27 and raise.
    if (cols > kMaxGridFileCols || rows > kMaxGridFileRows || std::max<int64_t>(cols, 0) * std::max<int64_t>(rows, 0) > kMaxGridFileCells)
        throw grid::ZEziDoroZezuz("Invalid grid file: a grid of " + std::to_string(cols) + " x " +
                                  std::to_string(rows) + " cells");
}

void CheckGridLineLimit(size_t bytes, size_t line)
{
    if (bytes > kMaxGridTextLineBytes)
        throw grid::ZEziDoroZezuz("Invalid grid file: line " + std::to_string(line) + " holds " +
                                  std::to_string(bytes) + " bytes, more than " + std::to_string(kMaxGridTextLineBytes));
}

void CheckGridCellText(size_t bytes, const char* kind)
{
    if (bytes > kMaxGridTextLineBytes)
        throw grid::ZEziDoroZezuz(std::string(kind) + ": a cell text of " + std::to_string(bytes) +
                                  " bytes, more than " + std::to_string(kMaxGridTextLineBytes));
}

void CheckTextCell(const std::string& text, int aCol, int aRow, const char* prefix, const char* where)
{
    // A TNotText that tests true marks a fault found in the text.
    if (const TNotText n = FindNotText(text))
        throw grid::ZEziDoroZezuz(std::string(prefix) + " [" + std::to_string(aCol) + ", " + std::to_string(aRow) +
                                  "] holds " + NotTextWhy(text, n, where));
}

std::vector<std::string_view> CellTextLines(std::string_view text, bool multiLine)
{
    // The views point into text, so text must outlive the returned lines. An empty text gives one
    // empty line.
    std::vector<std::string_view> lines;
    size_t at = 0;
    do {
        const size_t cr = text.find('\r', at);
        if (cr == std::string_view::npos) {
            lines.push_back(text.substr(at));
            break;
        }
        lines.push_back(text.substr(at, cr - at));
        at = cr + 1;
        // Example: "a\r\nb\r" with multiLine gives "a" and "b"; the trailing CR ends the loop with
        // no empty line after it. An LF without a CR before it stays inside the line.
        if (at < text.size() && text[at] == '\n') ++at;
    } while (multiLine && at < text.size());
    return lines;
}

void CheckGridExtent(int64_t pixels)
{
    if (pixels > kMaxGridFileExtent)
        throw grid::ZEziDoroZezuz("Invalid grid file: a column width or row height of " + std::to_string(pixels) +
                                  " pixels, more than " + std::to_string(kMaxGridFileExtent));
}

void CheckGridLineLimits(const std::vector<std::string>& lines)
{
    // The first overlong line raises, numbered from 1.
    for (size_t i = 0; i < lines.size(); ++i) CheckGridLineLimit(lines[i].size(), i + 1);
}

} // namespace gridio
