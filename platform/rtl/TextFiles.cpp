// TextFiles: whole text files in the system page (UTF-8), UTF-16 LE or
// UTF-8 with its mark; files of the Windows ANSI page are still read.
#include "platform/rtl/TextFiles.h"

#include <cstdint>

#include "platform/rtl/CodePages.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/Streams.h"
#include "platform/rtl/Strings.h"

namespace rtl {

// Checks UTF-8 against the standard byte ranges: overlong forms (C0, C1, E0 followed by a byte
// below A0, F0 followed by a byte below 90) and code points above U+10FFFF (F4 followed by a byte
// above 8F, F5 and up) are rejected. With halves, ED may be followed by A0..BF, so surrogates in
// three-byte form (ED A0 80 for U+D800) also pass.
bool IsWellFormedUTF8(std::string_view s, bool halves)
{
    size_t i = 0;
    const size_t n = s.size();
    while (i < n) {
        const auto b = static_cast<uint8_t>(s[i]);
        if (b < 0x80) {
            ++i;
            continue;
        }
        int more;
        uint8_t lo = 0x80, hi = 0xBF;
        if (b >= 0xC2 && b <= 0xDF) more = 1;
        else if (b == 0xE0) more = 2, lo = 0xA0;
        else if (b == 0xED) more = 2, hi = halves ? 0xBF : 0x9F;
        else if (b >= 0xE1 && b <= 0xEF) more = 2;
        else if (b == 0xF0) more = 3, lo = 0x90;
        else if (b >= 0xF1 && b <= 0xF3) more = 3;
        else if (b == 0xF4) more = 3, hi = 0x8F;
        else return false;
        // The sequence needs bytes i+1..i+more inside s, so a lead byte too near the end means a
        // truncated character.
        if (i + static_cast<size_t>(more) >= n) return false;
        for (int k = 1; k <= more; ++k) {
            const auto c = static_cast<uint8_t>(s[i + static_cast<size_t>(k)]);
            // Only the first continuation byte has a narrowed range. Later ones must be 80..BF.
            if (c < (k == 1 ? lo : 0x80) || c > (k == 1 ? hi : 0xBF)) return false;
        }
        i += static_cast<size_t>(more) + 1;
    }
    return true;
}

namespace {

// The decoding of both: halves keeps the surrogate halves this system's
// own UTF-8 and UTF-16 texts may hold.
std::string DecodeBytes(std::string_view bytes, TTextFileEncoding* found, bool halves)
{
    // found may be null, and then the detected encoding is simply not reported.
    auto set = [&](TTextFileEncoding e) {
        if (found) *found = e;
    };
    // With a UTF-8 mark, the rest is returned without any check or conversion.
    if (bytes.size() >= 3 && bytes.substr(0, 3) == "\xEF\xBB\xBF") {
        set(TTextFileEncoding::tfeUTF8);
        return std::string(bytes.substr(3));
    }
    if (bytes.size() >= 2 && (bytes.substr(0, 2) == "\xFF\xFE" || bytes.substr(0, 2) == "\xFE\xFF")) {
        // Both byte orders are decoded, but found is set to tfeUTF16LE for either mark.
        const bool little = bytes[0] == '\xFF';
        set(TTextFileEncoding::tfeUTF16LE);
        std::u16string units;
        units.reserve((bytes.size() - 2) / 2);
        // An odd trailing byte is dropped: FF FE 41 00 42 gives the single unit 0x41.
        for (size_t i = 2; i + 1 < bytes.size(); i += 2) {
            const auto lo = static_cast<uint8_t>(bytes[little ? i : i + 1]);
            const auto hi = static_cast<uint8_t>(bytes[little ? i + 1 : i]);
            units.push_back(static_cast<char16_t>(lo | (hi << 8)));
        }
        return halves ? UTF16ToUTF8KeepHalves(units) : UTF16ToUTF8(units);
    }
    set(TTextFileEncoding::tfeAnsi);
    // Without a mark: text of the system page (UTF-8); bytes that are not
    // UTF-8 come from a file in the Windows ANSI page, as older files are.
    if (!IsWellFormedUTF8(bytes, halves)) return CodePageToUTF8(bytes, AnsiCodePage());
    // With halves, well-formed bytes come back unchanged.
    return halves ? std::string(bytes) : CodePageToUTF8(bytes, SystemCodePage());
}

} // namespace

std::string DecodeTextFileBytes(std::string_view bytes, TTextFileEncoding* found)
{
    return DecodeBytes(bytes, found, false);
}

std::string DecodeStreamText(std::string_view bytes, TTextFileEncoding* found)
{
    return DecodeBytes(bytes, found, true);
}

std::string EncodeTextFileBytes(std::string_view text, TTextFileEncoding encoding)
{
    switch (encoding) {
    case TTextFileEncoding::tfeUTF8:
        // The text is written as it is after the mark; only UTF-16 output re-encodes.
        return "\xEF\xBB\xBF" + std::string(text);
    case TTextFileEncoding::tfeUTF16LE: {
        // Malformed UTF-8 in text becomes U+FFFD here.
        const std::u16string units = UTF8ToUTF16(text);
        std::string out = "\xFF\xFE";
        out.reserve(2 + units.size() * 2);
        for (char16_t u : units) {
            out.push_back(static_cast<char>(u & 0xFF));
            out.push_back(static_cast<char>(u >> 8));
        }
        return out;
    }
    case TTextFileEncoding::tfeAnsi:
        break;
    }
    // tfeAnsi writes the system page, not the Windows ANSI page that reading falls back to.
    return UTF8ToCodePage(text, SystemCodePage());
}

// CR, LF and CRLF each end a line. A final terminator adds no empty line, so "a\r\n\nb" gives "a",
// "", "b", and empty text gives no lines.
std::vector<std::string> SplitTextLines(std::string_view text)
{
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\r' && text[i] != '\n') continue;
        lines.emplace_back(text.substr(start, i - start));
        // Skips the LF of a CRLF so the pair ends a single line.
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
        start = i + 1;
    }
    if (start < text.size()) lines.emplace_back(text.substr(start));
    return lines;
}

std::vector<std::string> ReadTextFileLines(const std::string& fileName, TTextFileEncoding* found)
{
    TFileStream file(fileName, fmOpenRead);
    const std::string bytes = file.ReadAll();
    return SplitTextLines(DecodeTextFileBytes(bytes, found));
}

// Every line, the last included, gets CRLF. The reserve counts two extra bytes per line, so text
// is built in one allocation.
std::string JoinTextLines(const std::vector<std::string>& lines)
{
    std::string text;
    size_t n = 0;
    for (const std::string& l : lines) n += l.size() + 2;
    text.reserve(n);
    for (const std::string& l : lines) {
        text += l;
        text += "\r\n";
    }
    return text;
}

void WriteTextFileLines(const std::string& fileName, const std::vector<std::string>& lines,
                        TTextFileEncoding encoding)
{
    WriteFileAtomic(fileName, EncodeTextFileBytes(JoinTextLines(lines), encoding));
}

} // namespace rtl
