// XmlChars: the characters XML 1.0 cannot carry, neither as they are nor
// as a character reference: the control characters below U+0020 other than
// tab, LF and CR, U+FFFE, U+FFFF, and a surrogate half (which the grid's
// UTF-8 texts keep in its three-byte form).  The writers of XML files (the
// grid's XML export, the workbook and the document) find them by this one
// rule and escape them in the file's own way or refuse the cell.
#pragma once

#include <string>
#include <string_view>

namespace gridio {

// Such a character in a UTF-8 text: where it starts, its bytes and its code.
struct TXmlForbidden {
    size_t At = std::string_view::npos;
    size_t Bytes = 0;
    char32_t Code = 0;
    explicit operator bool() const { return Bytes != 0; }
};

// The character at byte i of t when XML cannot carry it, else none.  The
// bytes tested are lead bytes of UTF-8 (or ASCII), never a continuation,
// so a scan byte by byte finds each whole.
inline TXmlForbidden XmlForbiddenAt(std::string_view t, size_t i)
{
    const auto byte = [t](size_t k) { return static_cast<unsigned char>(t[k]); };
    const unsigned char c = byte(i);
    if (c < 0x20) return c == '\t' || c == '\n' || c == '\r' ? TXmlForbidden{} : TXmlForbidden{i, 1, c};
    if ((c != 0xEF && c != 0xED) || i + 2 >= t.size()) return {};
    const unsigned char b1 = byte(i + 1), b2 = byte(i + 2);
    if (c == 0xEF && b1 == 0xBF && (b2 == 0xBE || b2 == 0xBF)) return {i, 3, char32_t{0xFFFE} + (b2 - 0xBE)};
    if (c == 0xED && b1 >= 0xA0 && (b1 & 0xC0) == 0x80 && (b2 & 0xC0) == 0x80)
        return {i, 3, char32_t{0xD000} | char32_t((b1 & 0x3F) << 6) | char32_t(b2 & 0x3F)};
    return {};
}

// The first such character of t, or none.
inline TXmlForbidden FindXmlForbidden(std::string_view t)
{
    for (size_t i = 0; i < t.size(); ++i) {
        const auto c = static_cast<unsigned char>(t[i]);
        if (c >= 0x20 && c != 0xEF && c != 0xED) continue;
        if (const TXmlForbidden f = XmlForbiddenAt(t, i)) return f;
    }
    return {};
}

// What a writer that refuses such a cell says of it: "character U+FFFE,
// which <file> cannot hold".
inline std::string XmlForbiddenWhy(char32_t code, std::string_view file)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string why = "character U+";
    for (int shift = 12; shift >= 0; shift -= 4) why += kHex[(code >> shift) & 0xF];
    why += ", which ";
    why += file;
    why += " cannot hold";
    return why;
}

} // namespace gridio
