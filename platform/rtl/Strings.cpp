/*
 * Holds the runtime's string routines: 1-based substring helpers, ASCII and UTF-8 case mapping and
 * comparison, UTF-8/UTF-16 conversion, integer and float parsing, and large-page hints for big
 * buffers. NextUTF8 is the one decoder. NextKeepingHalves wraps it so that case mapping
 * (MapCaseUTF8), comparison (AnsiCompareText) and keys (AnsiCaseKey) keep lone surrogate halves
 * and stray bytes distinct and unchanged, with MapCase doing the per-character mapping. The
 * integer parsers all go through TryStrToInt64, which reads sign and base with ReadIntegerPrefix
 * and digits with IntegerDigit. Float parsing checks the syntax with ScanFloat before strtold
 * converts the number.
 */
#include "platform/rtl/Strings.h"
#include "platform/rtl/LargeText.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwctype>
#include <functional>

#include <sys/mman.h>

#include "platform/rtl/Exceptions.h"

namespace rtl {

// --- 1-based substring routines -------------------------------------------

int Pos(std::string_view sub, std::string_view s)
{
    // An empty sub finds nothing. The result is 1-based, with 0 meaning not found: Pos("lo",
    // "hello") finds index 3 and returns 4.
    if (sub.empty()) return 0;
    auto p = s.find(sub);
    return p == std::string_view::npos ? 0 : static_cast<int>(p) + 1;
}

// offset is 1-based and must lie inside s, otherwise the result is 0. For example, PosEx("ab",
// "abcab", 2) searches from index 1, finds index 3 and returns 4.
int PosEx(std::string_view sub, std::string_view s, int offset)
{
    if (sub.empty() || offset < 1 || offset > static_cast<int>(s.size())) return 0;
    auto p = s.find(sub, static_cast<std::size_t>(offset - 1));
    return p == std::string_view::npos ? 0 : static_cast<int>(p) + 1;
}

// An index below 1 is clamped to 1 and a count past the end is cut to what remains. For example,
// Copy("hello", 4, 10) gives avail 2 and returns "lo".
std::string Copy(std::string_view s, int index, int count)
{
    if (index < 1) index = 1;
    const int len = static_cast<int>(s.size());
    if (index > len || count <= 0) return {};
    const int avail = len - index + 1;
    return std::string(s.substr(static_cast<std::size_t>(index - 1),
                                static_cast<std::size_t>(std::min(count, avail))));
}

void Delete(std::string& s, int index, int count)
{
    const int len = static_cast<int>(s.size());
    // Unlike Copy, an index outside 1..size does nothing rather than being clamped.
    // Delete("hello", 2, 2) erases "el", leaving "hlo".
    if (index < 1 || index > len || count <= 0) return;
    s.erase(static_cast<std::size_t>(index - 1),
            static_cast<std::size_t>(std::min(count, len - index + 1)));
}

void Insert(std::string_view sub, std::string& s, int index)
{
    // The index is clamped to 1..size+1, so any index past the end appends sub.
    if (index < 1) index = 1;
    if (index > static_cast<int>(s.size())) index = static_cast<int>(s.size()) + 1;
    s.insert(static_cast<std::size_t>(index - 1), sub);
}

// --- trimming and case ----------------------------------------------------

static bool IsBlank(char c) { return static_cast<unsigned char>(c) <= 32; }

// Every byte up to 32 counts as blank, control characters included. UTF-8 bytes are all 0x80 or
// above, so no part of a multi-byte character is trimmed.
std::string Trim(std::string_view s)
{
    std::size_t b = 0, e = s.size();
    while (b < e && IsBlank(s[b])) ++b;
    while (e > b && IsBlank(s[e - 1])) --e;
    return std::string(s.substr(b, e - b));
}

std::string TrimLeft(std::string_view s)
{
    std::size_t b = 0;
    while (b < s.size() && IsBlank(s[b])) ++b;
    return std::string(s.substr(b));
}

std::string TrimRight(std::string_view s)
{
    std::size_t e = s.size();
    while (e > 0 && IsBlank(s[e - 1])) --e;
    return std::string(s.substr(0, e));
}

// Only ASCII letters change, so the byte length always stays the same. StringReplace relies on
// that when it falls back to this function.
std::string UpperCase(std::string_view s)
{
    std::string r(s);
    for (char& c : r)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
    return r;
}

std::string LowerCase(std::string_view s)
{
    std::string r(s);
    for (char& c : r)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    return r;
}

// Case mapping of one code point.  towupper/towlower follow the process's
// LC_CTYPE; the program runs with a UTF-8 ctype so that they know every
// script, and we fall back to Latin-1 rules if it does not.
static char32_t MapCase(char32_t cp, bool upper)
{
    // ASCII is mapped here without the C library, so these results never depend on the locale.
    if (cp < 128) {
        if (upper && cp >= 'a' && cp <= 'z') return cp - 32;
        if (!upper && cp >= 'A' && cp <= 'Z') return cp + 32;
        return cp;
    }
    wint_t r = upper ? std::towupper(static_cast<wint_t>(cp)) : std::towlower(static_cast<wint_t>(cp));
    // An unchanged result means either no case partner or a library without Unicode tables; only
    // then are the tables below tried.
    if (r != static_cast<wint_t>(cp)) return static_cast<char32_t>(r);
    // Latin-1 supplement, Latin Extended-A, Greek and Cyrillic basics, in
    // case the C library has no Unicode ctype loaded.
    if (upper) {
        // For example, 0xE9 becomes 0xC9. 0xF7 has no letter partner and is excluded.
        if (cp >= 0xE0 && cp <= 0xFE && cp != 0xF7) return cp - 0x20;
        // An odd code point in this block becomes the one below it, for example 0x101 to 0x100.
        // 0x131 and 0x138 are left alone.
        if (cp >= 0x100 && cp <= 0x17F && (cp & 1) && cp != 0x131 && cp != 0x138) return cp - 1;
        // 0x3B1 becomes 0x391. 0x3C2 is excluded, since that Greek block has no capital at 0x3A2.
        if (cp >= 0x3B1 && cp <= 0x3C9 && cp != 0x3C2) return cp - 0x20;
        if (cp >= 0x430 && cp <= 0x44F) return cp - 0x20;
        // These lower-case letters sit 0x50 above their capitals at 0x400..0x40F.
        if (cp >= 0x450 && cp <= 0x45F) return cp - 0x50;
    } else {
        if (cp >= 0xC0 && cp <= 0xDE && cp != 0xD7) return cp + 0x20;
        // The mirror of the upper-case rule: an even code point becomes the next odd one, for
        // example 0x100 to 0x101.
        if (cp >= 0x100 && cp <= 0x17F && !(cp & 1) && cp != 0x130 && cp != 0x138) return cp + 1;
        if (cp >= 0x391 && cp <= 0x3A9 && cp != 0x3A2) return cp + 0x20;
        if (cp >= 0x410 && cp <= 0x42F) return cp + 0x20;
        if (cp >= 0x400 && cp <= 0x40F) return cp + 0x50;
    }
    return cp;
}

// The character at i for case mapping and comparing, advancing i: a
// surrogate half in its three-byte form is that half, and any other byte
// that starts no character is 0x110000 + the byte, so texts that differ
// in such bytes neither compare equal nor lose them to U+FFFD.
static char32_t NextKeepingHalves(std::string_view s, std::size_t& i)
{
    const std::size_t at = i;
    const char32_t c = NextUTF8(s, i);
    // A real U+FFFD, spelled EF BF BD, is returned as itself. Any other 0xFFFD from NextUTF8 marks
    // a decode failure and is handled below.
    if (c != 0xFFFD || s.substr(at, 3) == "\xEF\xBF\xBD") return c;
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    // ED followed by A0..BF and a continuation byte spells a surrogate half. For example, ED A0 80
    // gives 0xD000 | (0x20 << 6) | 0 = 0xD800.
    if (byte(at) == 0xED && at + 2 < s.size() && (byte(at + 1) & 0xE0) == 0xA0 && (byte(at + 2) & 0xC0) == 0x80) {
        i = at + 3;
        return 0xD000 | ((byte(at + 1) & 0x3Fu) << 6) | (byte(at + 2) & 0x3Fu);
    }
    // Exactly one byte is consumed, so a stray 0x80 yields 0x110080 and decoding resumes at the
    // next byte.
    i = at + 1;
    return 0x110000 + byte(at);
}

static std::string MapCaseUTF8(std::string_view s, bool upper)
{
    std::string out;
    out.reserve(s.size());
    std::size_t i = 0;
    while (i < s.size()) {
        // ASCII is mapped byte by byte with no decoding.
        if (static_cast<unsigned char>(s[i]) < 128) {
            out += static_cast<char>(MapCase(static_cast<unsigned char>(s[i]), upper));
            ++i;
            continue;
        }
        const std::size_t at = i;
        const char32_t c = NextKeepingHalves(s, i);
        // Halves and stray bytes are copied back as their original bytes, so invalid input comes
        // out unchanged. Other characters are re-encoded after mapping, which can change the byte
        // length.
        if (c >= 0xD800 && c <= 0xDFFF) out.append(s.substr(at, i - at));
        else if (c >= 0x110000) out += static_cast<char>(c - 0x110000);
        else AppendUTF8(out, MapCase(c, upper));
    }
    return out;
}

std::string AnsiUpperCase(std::string_view s) { return MapCaseUTF8(s, true); }
std::string AnsiLowerCase(std::string_view s) { return MapCaseUTF8(s, false); }

int CompareStr(std::string_view a, std::string_view b)
{
    // The result is normalized to -1, 0 or 1, with case mattering.
    int c = a.compare(b);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

// Only ASCII letters are folded, to upper case, and other bytes compare raw. A text that is a
// prefix of the other sorts first. Because letters fold upward, CompareText("_", "a") is 1,
// whereas AnsiCompareText gives -1.
int CompareText(std::string_view a, std::string_view b)
{
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        unsigned char ca = static_cast<unsigned char>(a[i]);
        unsigned char cb = static_cast<unsigned char>(b[i]);
        if (ca >= 'a' && ca <= 'z') ca -= 32;
        if (cb >= 'a' && cb <= 'z') cb -= 32;
        if (ca != cb) return ca < cb ? -1 : 1;
    }
    if (a.size() == b.size()) return 0;
    return a.size() < b.size() ? -1 : 1;
}

static unsigned char LowerAscii(unsigned char c) { return c >= 'A' && c <= 'Z' ? c + 32 : c; }

int AnsiCompareText(std::string_view a, std::string_view b)
{
    std::size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        // Two ASCII characters fold and compare as bytes, as MapCase would
        // fold them, without decoding.
        const auto x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[j]);
        // Both bytes are ASCII, so both indexes advance by exactly one.
        if ((x | y) < 128) {
            if (LowerAscii(x) != LowerAscii(y)) return LowerAscii(x) < LowerAscii(y) ? -1 : 1;
            ++i, ++j;
            continue;
        }
        // Otherwise both texts are decoded. Stray bytes map above 0x10FFFF, so they sort after
        // every real character, and 'É' and 'é' fold to the same code.
        char32_t ca = MapCase(NextKeepingHalves(a, i), false);
        char32_t cb = MapCase(NextKeepingHalves(b, j), false);
        if (ca != cb) return ca < cb ? -1 : 1;
    }
    // Equal only when both texts end together; otherwise the one used up first sorts first.
    if (i >= a.size() && j >= b.size()) return 0;
    return i >= a.size() ? -1 : 1;
}

bool SameText(std::string_view a, std::string_view b) { return CompareText(a, b) == 0; }
bool AnsiSameText(std::string_view a, std::string_view b) { return AnsiCompareText(a, b) == 0; }

// Each character becomes four big-endian bytes of its lower-cased code. Comparing keys as
// std::string does therefore orders texts as AnsiCompareText does, and equal keys mean
// AnsiSameText. For example, "Aé" becomes 00 00 00 61 00 00 00 E9. Each input byte yields at most
// one character, so 4 * size bytes suffice.
std::string AnsiCaseKey(std::string_view s)
{
    std::string key;
    key.reserve(4 * s.size());
    for (std::size_t i = 0; i < s.size();) {
        const auto byte = static_cast<unsigned char>(s[i]);
        const char32_t c = byte < 128 ? (++i, LowerAscii(byte)) : MapCase(NextKeepingHalves(s, i), false);
        for (int shift = 24; shift >= 0; shift -= 8) key += static_cast<char>((c >> shift) & 0xFF);
    }
    return key;
}

bool StartsText(std::string_view prefix, std::string_view s)
{
    // Case folding here is ASCII only, through SameText.
    return s.size() >= prefix.size() && SameText(s.substr(0, prefix.size()), prefix);
}

bool EndsText(std::string_view suffix, std::string_view s)
{
    return s.size() >= suffix.size() && SameText(s.substr(s.size() - suffix.size()), suffix);
}

std::string StringReplace(std::string_view s, std::string_view from, std::string_view to,
                          bool all, bool ignoreCase)
{
    // An empty from is returned unchanged; otherwise every position would match.
    if (from.empty()) return std::string(s);
    // Matches are found in upper-cased copies, but the output is cut from the original s at the
    // same offsets, so unmatched text keeps its case.
    std::string hay = ignoreCase ? AnsiUpperCase(s) : std::string(s);
    std::string needle = ignoreCase ? AnsiUpperCase(from) : std::string(from);
    // Upper-casing can change byte lengths for a few letters; fall back to
    // ASCII-only folding then, so positions stay aligned.
    if (ignoreCase && hay.size() != s.size()) {
        hay = UpperCase(s);
        needle = UpperCase(from);
    }
    std::string out;
    std::size_t start = 0;
    while (true) {
        std::size_t p = hay.find(needle, start);
        if (p == std::string::npos) break;
        out.append(s.substr(start, p - start));
        out.append(to);
        // The search resumes after the match, so replacements are never rescanned and matches
        // never overlap. For example, "aaa" with "aa" replaced by "b" gives "ba".
        start = p + needle.size();
        if (!all) break;
    }
    out.append(s.substr(start));
    return out;
}

std::string StringOfChar(char c, int count) { return count > 0 ? std::string(count, c) : std::string(); }

std::string QuotedStr(std::string_view s, char quote)
{
    // Each quote inside is doubled, so it's becomes 'it''s'.
    std::string r(1, quote);
    for (char c : s) {
        r += c;
        if (c == quote) r += c;
    }
    r += quote;
    return r;
}

std::string DequotedStr(std::string_view s, char quote)
{
    // A text that does not start with the quote is returned unchanged.
    if (s.empty() || s[0] != quote) return std::string(s);
    std::string r;
    std::size_t i = 1;
    while (i < s.size()) {
        if (s[i] == quote) {
            if (i + 1 < s.size() && s[i + 1] == quote) {
                r += quote;
                i += 2;
                continue;
            }
            // A lone quote ends the text and anything after it is dropped. Without a closing
            // quote, the rest of the text is kept.
            break;
        }
        r += s[i++];
    }
    return r;
}

// The result always has at least one part: n delimiters give n+1 parts, so "a,,b" gives "a", ""
// and "b", and "" gives one empty part.
std::vector<std::string> SplitString(std::string_view s, char delimiter)
{
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (true) {
        std::size_t p = s.find(delimiter, start);
        if (p == std::string_view::npos) {
            parts.emplace_back(s.substr(start));
            break;
        }
        parts.emplace_back(s.substr(start, p - start));
        start = p + 1;
    }
    return parts;
}

// --- UTF-8 and UTF-16 -----------------------------------------------------

void AppendUTF8(std::string& out, char32_t cp)
{
    // Surrogates become U+FFFD here. AppendUTF8AllowSurrogates writes them in the three-byte form
    // that HalfAt reads.
    if (cp >= 0xD800 && cp <= 0xDFFF) cp = 0xFFFD;
    AppendUTF8AllowSurrogates(out, cp);
}

void AppendUTF8AllowSurrogates(std::string& out, char32_t cp)
{
    if (cp > 0x10FFFF) cp = 0xFFFD;
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        // For example, U+00E9 becomes C3 A9.
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

char32_t NextUTF8(std::string_view s, std::size_t& i)
{
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    // Precondition: i < s.size(), since this byte is read unchecked. Every failure below advances
    // i by exactly one byte and returns 0xFFFD, so decoding always moves forward and
    // resynchronizes.
    unsigned char c = byte(i);
    if (c < 0x80) {
        ++i;
        return c;
    }
    int extra;
    char32_t cp;
    char32_t min;
    if ((c & 0xE0) == 0xC0) { extra = 1; cp = c & 0x1F; min = 0x80; }
    else if ((c & 0xF0) == 0xE0) { extra = 2; cp = c & 0x0F; min = 0x800; }
    else if ((c & 0xF8) == 0xF0) { extra = 3; cp = c & 0x07; min = 0x10000; }
    else { ++i; return 0xFFFD; }
    // The last continuation byte, at i + extra, must lie inside s.
    if (i + extra >= s.size()) {
        ++i;
        return 0xFFFD;
    }
    for (int k = 1; k <= extra; ++k) {
        unsigned char cc = byte(i + k);
        if ((cc & 0xC0) != 0x80) { ++i; return 0xFFFD; }
        cp = (cp << 6) | (cc & 0x3F);
    }
    // Rejects overlong forms (C0 80 decodes to 0, below min 0x80), codes past 0x10FFFF and
    // surrogates. A valid example: F0 9F 98 80 yields 0x1F600.
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        ++i;
        return 0xFFFD;
    }
    i += extra + 1;
    return cp;
}

int UTF8Length(std::string_view s)
{
    // Counts code points, with each invalid byte counting as one.
    int n = 0;
    std::size_t i = 0;
    while (i < s.size()) {
        NextUTF8(s, i);
        ++n;
    }
    return n;
}

std::string UTF8Left(std::string_view s, std::size_t count)
{
    // Returns the bytes of the first count code points, never splitting a valid sequence.
    std::size_t i = 0;
    for (; count > 0 && i < s.size(); --count) NextUTF8(s, i);
    return std::string(s.substr(0, i));
}

namespace {

// The surrogate half whose three-byte form starts at byte i of s, or 0.
char16_t HalfAt(std::string_view s, std::size_t i)
{
    // Returns 0 when no half starts here; 0 is never a half, so callers can test the result as a
    // bool. A b1 of A0..BF covers exactly D800..DFFF.
    if (i + 2 >= s.size() || static_cast<unsigned char>(s[i]) != 0xED) return 0;
    const unsigned char b1 = static_cast<unsigned char>(s[i + 1]), b2 = static_cast<unsigned char>(s[i + 2]);
    if (b1 < 0xA0 || b1 > 0xBF || (b2 & 0xC0) != 0x80) return 0;
    return static_cast<char16_t>(0xD000 | ((b1 & 0x3F) << 6) | (b2 & 0x3F));
}

bool IsHighHalf(char16_t u) { return u >= 0xD800 && u <= 0xDBFF; }
bool IsLowHalf(char16_t u) { return u >= 0xDC00 && u <= 0xDFFF; }

// UTF-8 as 16-bit text; with keepHalves an unpaired half in its three-byte
// form is that half rather than U+FFFD.
std::u16string DecodeUTF8(std::string_view s, bool keepHalves)
{
    std::u16string out;
    out.reserve(s.size());
    std::size_t i = 0;
    while (i < s.size()) {
        if (const char16_t half = keepHalves ? HalfAt(s, i) : 0) {
            out += half;
            i += 3;
            continue;
        }
        char32_t cp = NextUTF8(s, i);
        if (cp >= 0x10000) {
            cp -= 0x10000;
            // A supplementary code becomes a pair: 0x1F600 minus 0x10000 is 0xF600, giving D83D
            // DE00.
            out += static_cast<char16_t>(0xD800 | (cp >> 10));
            out += static_cast<char16_t>(0xDC00 | (cp & 0x3FF));
        } else {
            out += static_cast<char16_t>(cp);
        }
    }
    return out;
}

} // namespace

std::u16string UTF8ToUTF16(std::string_view s) { return DecodeUTF8(s, false); }

std::string UTF16ToUTF8(std::u16string_view s)
{
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size(); ++i) {
        char32_t c = s[i];
        // Only an adjacent high-low pair joins. Any lone half becomes U+FFFD.
        if (c >= 0xD800 && c <= 0xDBFF) {
            if (i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF) {
                c = 0x10000 + ((c - 0xD800) << 10) + (s[i + 1] - 0xDC00);
                ++i;
            } else {
                c = 0xFFFD;
            }
        } else if (c >= 0xDC00 && c <= 0xDFFF) {
            c = 0xFFFD;
        }
        AppendUTF8(out, c);
    }
    return out;
}

std::u16string UTF8ToUTF16KeepHalves(std::string_view s) { return DecodeUTF8(s, true); }

// Counts the 16-bit units UTF8ToUTF16KeepHalves would produce, without building the string.
std::size_t UTF16LengthKeepHalves(std::string_view s)
{
    std::size_t n = 0, i = 0;
    while (i < s.size()) {
        if (HalfAt(s, i)) {
            i += 3;
            ++n;
        } else {
            n += NextUTF8(s, i) >= 0x10000 ? 2 : 1;
        }
    }
    return n;
}

std::string UTF16ToUTF8KeepHalves(std::u16string_view s)
{
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size(); ++i) {
        char32_t c = s[i];
        // A high half followed by a low half joins into one character. Lone halves are written in
        // their three-byte form rather than replaced.
        if (IsHighHalf(s[i]) && i + 1 < s.size() && IsLowHalf(s[i + 1])) {
            c = 0x10000 + ((c - 0xD800) << 10) + (s[i + 1] - 0xDC00);
            ++i;
        }
        AppendUTF8AllowSurrogates(out, c);
    }
    return out;
}

void AppendJoiningHalves(std::string& text, std::string_view tail)
{
    // std::less gives a total order even for unrelated pointers. If tail lies inside text,
    // appending could reallocate text and leave tail dangling, so it is copied first.
    if (std::less_equal<const char*>()(text.data(), tail.data()) &&
        std::less<const char*>()(tail.data(), text.data() + text.size())) {
        const std::string copy(tail);   // a part of text itself
        AppendJoiningHalves(text, copy);
        return;
    }
    const char16_t high = text.size() >= 3 ? HalfAt(text, text.size() - 3) : 0;
    const char16_t low = HalfAt(tail, 0);
    // Joining happens only when text ends in a high half and tail starts with a low half.
    if (!IsHighHalf(high) || !IsLowHalf(low)) {
        text.append(tail);
        return;
    }
    // For example, ED A0 BD (D83D) followed by ED B8 80 (DE00) becomes F0 9F 98 80, U+1F600.
    text.resize(text.size() - 3);
    AppendUTF8(text, 0x10000 + ((char32_t{high} - 0xD800) << 10) + (char32_t{low} - 0xDC00));
    text.append(tail.substr(3));
}

// --- numbers and text -----------------------------------------------------

std::string IntToStr(int64_t value) { return std::to_string(value); }
std::string UIntToStr(uint64_t value) { return std::to_string(value); }

std::string IntToHex(uint64_t value, int digits)
{
    char buf[32];
    std::snprintf(buf, sizeof buf, "%llX", static_cast<unsigned long long>(value));
    std::string r(buf);
    // The result is upper-case and left-padded with zeros to digits, never truncated:
    // IntToHex(255, 4) gives "00FF".
    if (static_cast<int>(r.size()) < digits) r.insert(0, static_cast<std::size_t>(digits) - r.size(), '0');
    return r;
}

TIntegerPrefix ReadIntegerPrefix(std::string_view s)
{
    TIntegerPrefix r;
    // Only spaces are skipped, not tabs. For example, " -$1F" sets negative, base 16 and digits 3.
    std::size_t i = 0;
    while (i < s.size() && s[i] == ' ') ++i;
    if (i < s.size() && (s[i] == '-' || s[i] == '+')) r.negative = s[i++] == '-';
    if (i < s.size() && s[i] == '$') {
        r.base = 16;
        ++i;
    } else if (i + 1 < s.size() && s[i] == '0' && (s[i + 1] == 'x' || s[i + 1] == 'X')) {
        r.base = 16;
        i += 2;
    }
    r.digits = i;
    return r;
}

int IntegerDigit(char c, int base)
{
    // Returns -1 for a non-digit, which includes hex letters when the base is not 16.
    if (c >= '0' && c <= '9') return c - '0';
    if (base == 16 && c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (base == 16 && c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool TryStrToInt64(std::string_view s, int64_t& value)
{
    const TIntegerPrefix prefix = ReadIntegerPrefix(s);
    std::size_t i = prefix.digits;
    const bool neg = prefix.negative;
    const int base = prefix.base;
    // A sign or prefix with no digits after it fails.
    if (i >= s.size()) return false;
    // The accumulator is checked after every digit, so it stays at most UINT64_MAX * 16 + 15, well
    // within 128 bits.
    unsigned __int128 acc = 0;
    // The negative limit admits INT64_MIN. Positive hex may use all 64 bits, so
    // "$FFFFFFFFFFFFFFFF" passes and its bits give -1.
    const unsigned __int128 limit = neg ? (static_cast<unsigned __int128>(INT64_MAX) + 1)
                                        : static_cast<unsigned __int128>(base == 16 ? UINT64_MAX : INT64_MAX);
    for (; i < s.size(); ++i) {
        const int d = IntegerDigit(s[i], base);
        // Any character that is not a digit, a trailing space included, makes the whole text fail.
        if (d < 0) return false;
        acc = acc * base + d;
        if (acc > limit) return false;
    }
    if (base == 16 && !neg) {
        value = static_cast<int64_t>(static_cast<uint64_t>(acc));
    } else {
        value = neg ? static_cast<int64_t>(-static_cast<__int128>(acc)) : static_cast<int64_t>(acc);
    }
    return true;
}

bool TryStrToInt(std::string_view s, int32_t& value)
{
    int64_t v;
    // For example, "$FFFFFFFF" parses as 4294967295 and becomes -1.
    if (!TryStrToInt64(s, v)) return false;
    // Hexadecimal texts may spell a negative 32-bit value ("$FFFFFFFF").
    if (v > INT32_MAX && v <= static_cast<int64_t>(UINT32_MAX) &&
        (s.find('$') != std::string_view::npos || s.find('x') != std::string_view::npos ||
         s.find('X') != std::string_view::npos))
        v = static_cast<int32_t>(static_cast<uint32_t>(v));
    // Decimal values outside the 32-bit range fail here.
    if (v < INT32_MIN || v > INT32_MAX) return false;
    value = static_cast<int32_t>(v);
    return true;
}

static std::string NotInteger(std::string_view s)
{
    return "'" + std::string(s) + "' is not a valid integer value";
}

int32_t StrToInt(std::string_view s)
{
    int32_t v;
    if (!TryStrToInt(s, v)) throw EConvertError(NotInteger(s));
    return v;
}

int64_t StrToInt64(std::string_view s)
{
    int64_t v;
    if (!TryStrToInt64(s, v)) throw EConvertError(NotInteger(s));
    return v;
}

int32_t StrToIntDef(std::string_view s, int32_t def)
{
    int32_t v;
    return TryStrToInt(s, v) ? v : def;
}

int64_t StrToInt64Def(std::string_view s, int64_t def)
{
    int64_t v;
    return TryStrToInt64(s, v) ? v : def;
}

// Scans a decimal float from s[i...]; returns the index after it, or npos
// when no number starts there.  Only the C syntax subset "[+-]d*[.d*][e[+-]d+]"
// with at least one digit is accepted.
static std::size_t ScanFloat(std::string_view s, std::size_t i)
{
    std::size_t j = i;
    if (j < s.size() && (s[j] == '+' || s[j] == '-')) ++j;
    // Digits on either side of the point count, so ".5" and "5." are accepted but "." alone is
    // not.
    std::size_t digits = 0;
    while (j < s.size() && s[j] >= '0' && s[j] <= '9') { ++j; ++digits; }
    if (j < s.size() && s[j] == '.') {
        ++j;
        while (j < s.size() && s[j] >= '0' && s[j] <= '9') { ++j; ++digits; }
    }
    if (digits == 0) return std::string_view::npos;
    if (j < s.size() && (s[j] == 'e' || s[j] == 'E')) {
        std::size_t k = j + 1;
        if (k < s.size() && (s[k] == '+' || s[k] == '-')) ++k;
        std::size_t ed = 0;
        while (k < s.size() && s[k] >= '0' && s[k] <= '9') { ++k; ++ed; }
        if (ed == 0) return std::string_view::npos;  // "1e" is not a number
        j = k;
    }
    return j;
}

static long double ParseScanned(std::string_view s)
{
    // The copy supplies the terminating NUL that strtold needs.
    std::string tmp(s);
    // strtold honours LC_NUMERIC; our texts never contain anything but ".",
    // and the program keeps LC_NUMERIC at "C".
    return std::strtold(tmp.c_str(), nullptr);
}

bool TryStrToFloat(std::string_view s, long double& value)
{
    // Unlike the integer parsers, blanks (bytes up to 32) are trimmed at both ends. The rest must
    // be one whole number, so "1.5x" fails.
    std::size_t b = 0, e = s.size();
    while (b < e && IsBlank(s[b])) ++b;
    while (e > b && IsBlank(s[e - 1])) --e;
    std::string_view t = s.substr(b, e - b);
    if (t.empty()) return false;
    std::size_t end = ScanFloat(t, 0);
    if (end != t.size()) return false;
    value = ParseScanned(t);
    return true;
}

bool TryStrToFloat(std::string_view s, double& value)
{
    long double v;
    if (!TryStrToFloat(s, v)) return false;
    value = static_cast<double>(v);
    return true;
}

long double StrToFloat(std::string_view s)
{
    long double v;
    if (!TryStrToFloat(s, v))
        throw EConvertError("'" + std::string(s) + "' is not a valid floating point value");
    return v;
}

long double StrToFloatDef(std::string_view s, long double def)
{
    long double v;
    return TryStrToFloat(s, v) ? v : def;
}

// code is 0 on full success, otherwise the 1-based position of the first unused character. For
// example, "12.5x" gives value 12.5 and code 5.
void Val(std::string_view s, long double& value, int& code)
{
    std::size_t i = 0;
    while (i < s.size() && s[i] == ' ') ++i;
    std::size_t end = ScanFloat(s, i);
    // For example, " x" has i = 1, so code is 2.
    if (end == std::string_view::npos) {
        value = 0;
        // Point at the first character that cannot continue a number.
        std::size_t j = i;
        if (j < s.size() && (s[j] == '+' || s[j] == '-')) ++j;
        if (j < s.size() && s[j] == '.') ++j;
        code = static_cast<int>(std::min(j, s.size())) + 1;
        return;
    }
    value = ParseScanned(s.substr(i, end - i));
    code = end == s.size() ? 0 : static_cast<int>(end) + 1;
}

// Only an optional sign and decimal digits are read, with no hex prefix. For example, "12a" gives
// value 12 and code 3.
void Val(std::string_view s, int32_t& value, int& code)
{
    std::size_t i = 0;
    while (i < s.size() && s[i] == ' ') ++i;
    std::size_t j = i;
    if (j < s.size() && (s[j] == '+' || s[j] == '-')) ++j;
    std::size_t d = j;
    while (j < s.size() && s[j] >= '0' && s[j] <= '9') ++j;
    if (j == d) {
        value = 0;
        code = static_cast<int>(j) + 1;
        return;
    }
    int64_t v = 0;
    if (!TryStrToInt64(s.substr(i, j - i), v) || v < INT32_MIN || v > INT32_MAX) {
        value = 0;
        code = static_cast<int>(j);
        return;
    }
    value = static_cast<int32_t>(v);
    code = j == s.size() ? 0 : static_cast<int>(j) + 1;
}

int64_t Round(long double value)
{
    // Ties to even, as the original platform's Round (banker's rounding).
    long double r = std::nearbyintl(value);  // default rounding mode: nearest-even
    // Under the default mode, 2.5 rounds to 2 and 3.5 to 4.
    return static_cast<int64_t>(r);
}

// Truncates toward zero: -2.7 gives -2.
int64_t Trunc(long double value) { return static_cast<int64_t>(value); }

void ReserveLargeText(std::string& text, size_t size)
{
    text.reserve(size);
    // The advice covers the whole capacity, not just the characters held.
    AdviseLargePages(text.data(), text.capacity());
}

void AdviseLargePages(void* block, std::size_t size)
{
    // Large pages here are 2 MiB.
    constexpr uintptr_t kLargePage = uintptr_t(2) << 20;
    const auto start = reinterpret_cast<uintptr_t>(block);
    // from rounds the start up to a page boundary and end rounds the block's end down. For
    // example, a block at 0x1F0000 of 5 MiB gives from 0x200000 and end 0x600000, so 4 MiB is
    // advised. At least two whole pages are needed, since end must exceed from + kLargePage.
    const uintptr_t from = (start + kLargePage - 1) & ~(kLargePage - 1);
    const uintptr_t end = (start + size) & ~(kLargePage - 1);
    // Only whole large pages inside the block; a refusal changes nothing.
    if (end > from + kLargePage) madvise(reinterpret_cast<void*>(from), end - from, MADV_HUGEPAGE);
}

} // namespace rtl
