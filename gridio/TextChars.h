// TextChars: what a UTF-8 or UTF-16 text cannot carry of a grid's text:
// bytes that are not UTF-8 (a caller's text in another encoding) and a
// surrogate half in its three-byte form, which the grid keeps (its workbook
// reader gives one) but no UTF-8 or UTF-16 text holds alone.  The text
// writers (native file and stream, CSV, the text clipboard) refuse such a
// cell, naming it, before anything is written: their readers would give
// U+FFFD back.
#pragma once

#include <string>
#include <string_view>

#include "gridio/XmlChars.h"

namespace gridio {

// Where t stops being text: the first byte that is not UTF-8, or the first
// surrogate half (Half set).
struct TNotText {
    size_t At = std::string_view::npos;
    char32_t Half = 0;
    explicit operator bool() const { return At != std::string_view::npos; }
};

// The number of bytes of the UTF-8 character at byte i of t (a half in its
// three-byte form counted as one), or 0 where no character starts.
inline size_t UTF8CharBytes(std::string_view t, size_t i)
{
    const auto byte = [t](size_t k) { return k < t.size() ? static_cast<unsigned char>(t[k]) : 0u; };
    const auto cont = [&](size_t k, unsigned lo = 0x80, unsigned hi = 0xBF) { return byte(k) >= lo && byte(k) <= hi; };
    const unsigned c = byte(i);
    if (c < 0x80) return 1;
    if (c >= 0xC2 && c <= 0xDF) return cont(i + 1) ? 2 : 0;
    if (c >= 0xE0 && c <= 0xEF) return cont(i + 1, c == 0xE0 ? 0xA0 : 0x80) && cont(i + 2) ? 3 : 0;
    if (c >= 0xF0 && c <= 0xF4)
        return cont(i + 1, c == 0xF0 ? 0x90 : 0x80, c == 0xF4 ? 0x8F : 0xBF) && cont(i + 2) && cont(i + 3) ? 4 : 0;
    return 0;
}

inline TNotText FindNotText(std::string_view t)
{
    for (size_t i = 0; i < t.size();) {
        const auto c = static_cast<unsigned char>(t[i]);
        if (c < 0x80) {
            ++i;
            continue;
        }
        const size_t n = UTF8CharBytes(t, i);
        if (n == 0) return {i, 0};
        if (const TXmlForbidden f = c == 0xED ? XmlForbiddenAt(t, i) : TXmlForbidden{}) return {i, f.Code};
        i += n;
    }
    return {};
}

// The first byte of t that is not UTF-8 (a half in its three-byte form is
// the grid's own text and passes), or npos.
inline size_t FindNotUTF8(std::string_view t)
{
    for (size_t i = 0; i < t.size();) {
        const size_t n = UTF8CharBytes(t, i);
        if (n == 0) return i;
        i += n;
    }
    return std::string_view::npos;
}

// What a writer that refuses such a cell says of it: "character U+D800,
// which <file> cannot hold" or "byte E9, which is not UTF-8 text".
inline std::string NotTextWhy(std::string_view t, const TNotText& n, std::string_view file)
{
    if (n.Half) return XmlForbiddenWhy(n.Half, file);
    static constexpr char kHex[] = "0123456789ABCDEF";
    const auto b = static_cast<unsigned char>(t[n.At]);
    return std::string("byte ") + kHex[b >> 4] + kHex[b & 0xF] + ", which is not UTF-8 text";
}

} // namespace gridio
