/*
 * Gives the report code shared helpers: a table-driven CRC-32 over a whole stream, hexadecimal
 * text to and from bytes, lenient number parsing and fixed-point formatting, and extraction and
 * replacement of delimited expressions with quoted parts skipped. It also parses page ranges,
 * shows message boxes and gives temporary and program file names. ReplaceBracketedExpressions
 * drives ExtractBracketedExpression in one left-to-right pass, copying the text between
 * expressions and asking its callback for each value, with 1-based positions passed between the
 * two. The other routines stand alone; the only lasting state is the CRC table, built on first
 * use.
 */
#include "report/qlrUtils.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "platform/gui/Dialogs.h"
#include "platform/gui/Forms.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/Strings.h"
#include "report/qlrRes.h"

namespace qlr {

namespace {

std::array<uint32_t, 256> MakeCRCTable()
{
    std::array<uint32_t, 256> table{};
    for (uint32_t n = 0; n < 256; ++n) {
        uint32_t c = n;
        // Each entry is the remainder left after shifting its index through 8 bits against the
        // reflected polynomial 0xEDB88320.
        for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        table[n] = c;
    }
    return table;
}

int HexDigit(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    // The -1 for a non-digit is what makes HexTextToStream stop decoding.
    return -1;
}

} // namespace

uint32_t StreamCRC32(rtl::TStream& stream)
{
    // As a function-local static, the table is built once, on the first call.
    static const std::array<uint32_t, 256> table = MakeCRCTable();
    const int64_t saved = stream.Position();
    // The checksum covers the stream from byte 0 whatever the caller's position, and the saved
    // position is put back afterwards.
    stream.SetPosition(0);
    uint32_t crc = 0xFFFFFFFFu;
    std::vector<uint8_t> buf(65536);
    for (;;) {
        int64_t n = stream.Read(buf.data(), static_cast<int64_t>(buf.size()));
        // Reading goes on until a read returns no bytes, so a short read is processed and followed
        // by another read.
        if (n <= 0) break;
        for (int64_t i = 0; i < n; ++i) crc = table[(crc ^ buf[i]) & 0xFF] ^ (crc >> 8);
    }
    stream.SetPosition(saved);
    // The final complement pairs with the all-ones start, so an empty stream gives 0.
    return ~crc;
}

void SplitToStrings(std::string_view text, rtl::TStringList& list, char separator)
{
    list.Clear();
    std::size_t from = 0;
    // A separator at the very end adds no empty field, because from then equals the size. So
    // "a,,b," gives "a", "", "b", and an empty text gives an empty list.
    while (from < text.size()) {
        std::size_t at = text.find(separator, from);
        if (at == std::string_view::npos) at = text.size();
        list.Add(std::string(text.substr(from, at - from)));
        from = at + 1;
    }
}

std::string StreamToHexText(rtl::TMemoryStream& stream)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string_view bytes = stream.View();
    std::string out;
    out.reserve(bytes.size() * 2);
    for (unsigned char b : bytes) {
        // The high nibble comes first, so byte 0x3C becomes "3C".
        out += digits[b >> 4];
        out += digits[b & 15];
    }
    return out;
}

void HexTextToStream(std::string_view text, rtl::TStream& stream)
{
    // For example, "4A4Z" gives a two-byte block: 0x4A, then 0x00, because 'Z' stops the decoding.
    std::vector<uint8_t> block(text.size() / 2, 0);
    for (std::size_t i = 0; i < block.size(); ++i) {
        int hi = HexDigit(text[2 * i]);
        int lo = HexDigit(text[2 * i + 1]);
        if (hi < 0 || lo < 0) break;
        block[i] = static_cast<uint8_t>(hi * 16 + lo);
    }
    // The block is written at position 0, whatever the stream's current position.
    stream.SetPosition(0);
    stream.WriteBuffer(block.data(), static_cast<int64_t>(block.size()));
}

long double StrToFloatLenient(std::string_view text)
{
    std::string s;
    s.reserve(text.size());
    for (char c : text) {
        if (c == ' ') continue;
        // For example, "1 234,5" becomes "1234.5" before rtl::StrToFloat reads it.
        s += (c == ',') ? '.' : c;
    }
    return rtl::StrToFloat(s);
}

std::string FloatToDisplayText(long double x)
{
    // trunc(x) == x picks out whole numbers: 3.0 takes the plain form, and 3.25 the fixed form
    // with 2 decimals.
    if (std::trunc(x) == x) return rtl::FloatToStr(x);
    return rtl::FloatToStrF(x, rtl::TFloatFormat::ffFixed, 18, 2);
}

std::string FloatToFixedText(int decimals, char decimalSeparator, long double value)
{
    // Each '.' in the fixed text is swapped for decimalSeparator.
    return ReplaceChar(rtl::FloatToStrF(value, rtl::TFloatFormat::ffFixed, 18, decimals), '.',
                       decimalSeparator);
}

std::string ReplaceChar(std::string_view text, char ch, char replacement)
{
    std::string s(text);
    for (char& c : s)
        if (c == ch) c = replacement;
    return s;
}

std::string ExtractBracketedExpression(std::string_view text, std::string_view openDelim,
                                       std::string_view closeDelim, int& start, int& stop)
{
    // stop starts equal to start, so every early return tells the caller that nothing was found.
    stop = start;
    const int len = static_cast<int>(text.size());
    if (len == 0 || start > len || start < 1) return {};
    // at tests whether what begins at 1-based position pos; an empty delimiter never matches.
    auto at = [&](int pos, std::string_view what) {
        return !what.empty() && text.compare(static_cast<std::size_t>(pos - 1), what.size(), what) == 0;
    };
    bool outsideDouble = true, outsideSingle = true;
    int depth = 0;
    for (stop = start;; ++stop) {
        // Delimiters count only outside quotes, and a quote of one kind inside the other kind's
        // quotes does not toggle anything.
        if (outsideDouble && outsideSingle) {
            if (at(stop, openDelim)) {
                // The loop ends whenever depth is 0, so only the first position can open an
                // expression and set start.
                if (depth == 0) start = stop;
                ++depth;
            } else if (at(stop, closeDelim)) {
                --depth;
            }
        }
        const char c = text[static_cast<std::size_t>(stop - 1)];
        if (outsideSingle && c == '"') outsideDouble = !outsideDouble;
        if (outsideDouble && c == '\'') outsideSingle = !outsideSingle;
        if (depth == 0 || stop >= len) break;
    }
    const int openLen = static_cast<int>(openDelim.size());
    // For example, "a[b]c" with "[" and "]" and start 2: stop ends at 4, the result is a copy of 1
    // character from position 3, "b", and stop stays 4.
    std::string result = rtl::Copy(text, start + openLen, stop - start - openLen);
    // For a close delimiter longer than one character, stop is moved onto its last character.
    if (stop != start) stop += static_cast<int>(closeDelim.size()) - 1;
    return result;
}

std::optional<std::string> ReplaceBracketedExpressions(
    std::string_view text, std::string_view openDelim, std::string_view closeDelim,
    const std::function<std::optional<std::string>(const std::string& expr)>& valueOf)
{
    std::string result;
    result.reserve(text.size());
    std::size_t copied = 0;  // bytes of text already in the result
    const int len = static_cast<int>(text.size());
    int i = 1;
    while (i <= len) {
        while (i < len && text.compare(static_cast<std::size_t>(i - 1), openDelim.size(), openDelim) != 0) ++i;
        int start = i, stop = 0;
        const std::string expr = ExtractBracketedExpression(text, openDelim, closeDelim, start, stop);
        // stop == start means nothing opens here, which ends the loop; the rest of the text is
        // then copied as it is.
        if (stop == start) break;
        std::optional<std::string> value = valueOf(expr);
        // One missing value abandons the whole result.
        if (!value) return std::nullopt;
        // For example, "x[a]y" with value "1" for "a": start 2, stop 4. "x" is copied, "1" is
        // appended, copied becomes 4, and the tail "y" is appended after the loop.
        result.append(text.substr(copied, static_cast<std::size_t>(start - 1) - copied));
        result += *value;
        // An expression left open with a closing delimiter of several
        // characters ends past the text.
        copied = std::min(static_cast<std::size_t>(stop), text.size());
        i = stop + 1;
    }
    result.append(text.substr(copied));
    return result;
}

bool ParsePageRanges(std::string_view text, rtl::TStringList& list, int pageCount)
{
    list.Clear();
    std::string s;
    for (char c : text)
        if (c != ' ') s += c;
    // Blanks are removed first, so a text of only blanks also returns false.
    if (s.empty()) return false;
    // A trailing dash is completed with the page count, so "8-" with 10 pages reads as "8-10". The
    // appended comma closes the last field.
    if (s.back() == '-') s += rtl::IntToStr(pageCount);
    s += ',';
    std::size_t fieldStart = 0;
    bool haveRangeStart = false;
    int32_t rangeStart = 0;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] != '-' && s[i] != ',') continue;
        // The text before each dash or comma is a number: a dash stores it as a range start, and
        // the next comma closes the range.
        int32_t n = rtl::StrToInt(std::string_view(s).substr(fieldStart, i - fieldStart));
        fieldStart = i + 1;
        if (s[i] == '-') {
            rangeStart = n;
            haveRangeStart = true;
        } else if (haveRangeStart) {
            // Pages are numbered from 1 and pages past the page count are
            // passed over by every caller, so a range is cut at both ends (a
            // range starting beyond the count keeps its start, and so still
            // selects no page rather than every page): "1-999999999" and
            // "$80000000-3" list the pages there are, not a billion texts.
            const int64_t first = std::max<int64_t>(rangeStart, 1);
            // For example, "2-5" with 3 pages lists 2 and 3, while "5-9" with 3 pages keeps last
            // at 5 and lists only 5.
            const int64_t last = std::min<int64_t>(n, std::max<int64_t>(pageCount, rangeStart));
            for (int64_t p = first; p <= last; ++p) list.Add(rtl::IntToStr(p));
            haveRangeStart = false;
        } else {
            // A single number is added as written, without being clamped to the page count.
            list.Add(rtl::IntToStr(n));
        }
    }
    return true;
}

void ShowReportError(const std::string& text)
{
    // pump: the box is all of it; its callers hold the pump
    gui::GetDialogService().MessageBox(text, GetResources().Get("mbError"), gui::MB_OK | gui::MB_ICONERROR);
}

void ShowReportInfo(const std::string& text)
{
    // pump: the box is all of it; its callers hold the pump
    gui::GetDialogService().MessageBox(text, GetResources().Get("mbInfo"), gui::MB_OK | gui::MB_ICONINFORMATION);
}

std::string GetTempFolder() { return rtl::TempDir(); }

std::string MakeTempFileName() { return rtl::CreateTempFile(rtl::TempDir(), "ql"); }

std::string CreateTempFileIn(std::string_view folder)
{
    // An empty folder falls back to the system temporary folder; otherwise a trailing delimiter is
    // added before the folder is passed on.
    if (folder.empty()) return MakeTempFileName();
    return rtl::CreateTempFile(rtl::IncludeTrailingPathDelimiter(folder), "ql");
}

std::string ModuleFileName() { return rtl::ExecutableFileName(); }

std::string ModuleFolder() { return rtl::ExtractFilePath(rtl::ExecutableFileName()); }

} // namespace qlr
