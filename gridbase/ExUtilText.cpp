// ExUtil: search, quoting, line-break encodings, prefixed wide text, cell
// text classification and anchors.
#include <algorithm>

#include "gridbase/ExUtil.h"
#include "platform/gui/Graphics.h"
#include "platform/rtl/CodePages.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/Strings.h"

namespace gridbase {

namespace {

// Encodes one code point as its UTF-8 bytes, so the searches below can look for a multi-byte
// character as a substring.
std::string Utf8Of(char32_t c)
{
    std::string s;
    rtl::AppendUTF8(s, c);
    return s;
}

bool Contains(std::string_view text, char c) { return text.find(c) != std::string_view::npos; }

std::string ReplaceChars(std::string_view text, char from, std::string_view to)
{
    std::string r;
    r.reserve(text.size());
    for (char c : text) {
        if (c == from) r.append(to);
        else r += c;
    }
    return r;
}

} // namespace

// --- search and small numeric routines -------------------------------------

int FindCharIndex(char32_t c, std::string_view text) { return rtl::Pos(Utf8Of(c), text); }

// Leaves pos untouched when c is not found, so a value the caller set beforehand survives a miss.
// The position, 0 for none, is returned either way.
int FindCharIndexOut(char32_t c, std::string_view text, int& pos)
{
    int p = FindCharIndex(c, text);
    if (p > 0) pos = p;
    return p;
}

// Unlike FindCharIndexOut, pos is always overwritten, with 0 when the pattern is absent.
int FindSubstrOut(std::string_view pattern, std::string_view text, int& pos)
{
    pos = rtl::Pos(pattern, text);
    return pos;
}

// Only the text is upper-cased, so the pattern must already be upper-case to match regardless of
// case: "AB" finds "ab", but "ab" does not.
int PosInUpperCase(std::string_view pattern, std::string_view text)
{
    return rtl::Pos(pattern, rtl::UpperCase(text));
}

// An empty pattern, an empty text, or a pattern longer than the text gives 0 without calling Pos.
int PosInWideText(std::string_view pattern, std::string_view text)
{
    if (pattern.empty() || text.empty() || pattern.size() > text.size()) return 0;
    return rtl::Pos(pattern, text);
}

// Counts non-overlapping matches of the character's UTF-8 form, stepping past each match; an empty
// text gives 0.
int CountCharOccurrences(char32_t c, std::string_view text)
{
    const std::string needle = Utf8Of(c);
    int n = 0;
    for (size_t p = text.find(needle); p != std::string_view::npos; p = text.find(needle, p + needle.size())) ++n;
    return n;
}

// All four edges are inclusive, so a rect with Left = Right = 2 and Top = Bottom = 5 holds exactly
// the cell (2, 5).
bool CellInGridRect(const gui::TGridRect& r, int col, int row)
{
    return r.Left <= col && col <= r.Right && r.Top <= row && row <= r.Bottom;
}

int32_t LargerOf(int32_t a, int32_t b) { return a > b ? a : b; }
int32_t SmallerOf(int32_t a, int32_t b) { return a < b ? a : b; }

// Equal limits disable clamping, and a limit that is zero or negative is not applied: (15, 0, 10)
// gives 10, (-5, 0, 10) gives -5 and (15, 5, 5) gives 15.
int32_t ClampToLimits(int32_t value, int32_t low, int32_t high)
{
    if (low == high) return value;
    if (high > 0 && value > high) return high;
    if (low > 0 && value < low) return low;
    return value;
}

// Each of the three low bytes of the resolved colour is halved on its own, so no bit carries
// between channels: 0xFF8040 becomes 0x7F4020.
TColor HalveColor(TColor color)
{
    TColor c = gui::ColorToRGB(color);
    uint32_t r = (c & 0xFF) >> 1, g = ((c >> 8) & 0xFF) >> 1, b = ((c >> 16) & 0xFF) >> 1;
    return r | g << 8 | b << 16;
}

// Writes the low byte first, then the second and third, two hex digits each, so 0x0000FF gives
// "FF0000"; bytes above the third are ignored.
std::string ColorToHtmlHex(TColor color)
{
    return rtl::IntToHex(color & 0xFF, 2) + rtl::IntToHex((color >> 8) & 0xFF, 2) +
           rtl::IntToHex((color >> 16) & 0xFF, 2);
}

// --- quotes ------------------------------------------------------------------

std::string DoubleQuoteMarks(std::string_view text) { return ReplaceChars(text, '"', "\"\""); }

// A doubled quote becomes one and a lone quote is dropped, so with quote '"' the text a""b"c
// becomes a"bc. Text without the quote is returned as it is.
std::string UnescapeQuoteChar(char quote, std::string_view text)
{
    if (!Contains(text, quote)) return std::string(text);
    std::string r;
    r.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != quote) {
            r += text[i];
        } else if (i + 1 < text.size() && text[i + 1] == quote) {
            r += quote;
            ++i;
        }
    }
    return r;
}

// Walks 1-based positions counting runs of quotes. The first non-quote after an odd run ends the
// search at that run's last quote, while an even run counts as escaped quotes and resets. For a"b
// the result is 2; for a""b" the pair is skipped and the final quote at 5 is taken. A quote as the
// last character is taken whatever its run. Returns 0, and sets pos to 0, when none is found.
int FindClosingQuote(char quote, std::string_view text, int& pos)
{
    pos = 0;
    int run = 0;
    const int n = static_cast<int>(text.size());
    for (int i = 1; i <= n; ++i) {
        if (text[static_cast<size_t>(i - 1)] == quote) {
            if (i == n) {
                pos = i;
                break;
            }
            ++run;
        } else if (run % 2 == 1) {
            pos = i - 1;
            break;
        } else {
            run = 0;
        }
    }
    return pos;
}

int FindClosingQuote(char quote, std::string_view text)
{
    int pos = 0;
    return FindClosingQuote(quote, text, pos);
}

// Each found position is the count of characters up to and including that quote, so removing that
// many resumes the search after it; the loop ends when no closing quote remains.
int CountClosingQuotes(char quote, std::string_view text)
{
    int count = 0;
    for (int p = FindClosingQuote(quote, text); p > 0; p = FindClosingQuote(quote, text)) {
        ++count;
        text.remove_prefix(static_cast<size_t>(p));
    }
    return count;
}

// --- line breaks -------------------------------------------------------------

void QuoteWithVTBreaks(std::string& text)
{
    // Turns each CR LF into a vertical tab and wraps the result in double quotes; VTToCRLF
    // reverses the break mapping but not the quotes.
    text = '"' + rtl::StringReplace(text, "\r\n", "\v") + '"';
}

void VTToCRLF(std::string& text)
{
    if (Contains(text, '\v')) text = ReplaceChars(text, '\v', "\r\n");
}

void CRLFToLF(std::string& text) { text = rtl::StringReplace(text, "\r\n", "\n"); }

// CR becomes '~' and LF is dropped, so CR LF and a lone CR each give one tilde; TildeToCRLF maps
// it back to CR LF.
void CRToTilde(std::string& text)
{
    std::string r;
    r.reserve(text.size());
    for (char c : text) {
        if (c == '\r') r += '~';
        else if (c != '\n') r += c;
    }
    text = std::move(r);
}

void TildeToCRLF(std::string& text)
{
    text = ReplaceChars(text, '~', "\r\n");
    // A text that is only "^" after the mapping comes back empty.
    if (text == "^") text.clear();
}

std::string EncodeCellLineBreaks(std::string_view text)
{
    const bool cr = Contains(text, '\r');
    const bool bs = Contains(text, '\b');
    // A bare LF is escaped too: a text file's reader ends a line at it.
    if (!cr && !bs && !Contains(text, '\n')) return std::string(text);
    std::string r;
    r.reserve(text.size() + 8);
    // The form files have always held: only for texts it gives back whole
    // (a CR LF pair, so that an U+0008 marks the text as encoded).
    const bool legacy = cr && !bs && Contains(text, '\n') && !Contains(text, '\t') && !Contains(text, '\x01');
    // The legacy form maps CR, LF and NUL one-to-one to tab, U+0008 and U+0001. It is used only
    // when the text has no tab or U+0001 of its own, since DecodeCellLineBreaks takes a tab as the
    // mark of this form and turns every U+0001 back into NUL. For example, "a\r\nb" becomes
    // "a\t\bb".
    if (legacy) {
        for (char c : text) {
            switch (c) {
            case '\r': r += '\t'; break;
            case '\n': r += '\b'; break;
            case '\0': r += '\x01'; break;
            default: r += c;
            }
        }
        return r;
    }
    // Otherwise each special character becomes U+0008 followed by a letter, so "a\nb" becomes a,
    // U+0008, n, b. The output holds no raw tab, which steers the decoder to this form.
    for (char c : text) {
        switch (c) {
        case '\r': r += "\br"; break;
        case '\n': r += "\bn"; break;
        case '\0': r += std::string_view("\b0", 2); break;
        case '\t': r += "\bt"; break;
        case '\b': r += "\bb"; break;
        default: r += c;
        }
    }
    return r;
}

namespace {

// Every line break (CR LF, CR or LF) as brk.
std::string BreaksAs(std::string_view text, std::string_view brk)
{
    // Text without CR or LF is returned as it is.
    if (text.find_first_of("\r\n") == std::string_view::npos) return std::string(text);
    std::string r;
    r.reserve(text.size() + 8);
    // A CR directly followed by LF writes nothing and the LF writes brk, so CR LF, a lone CR and a
    // lone LF each give one brk: a\r\nb\rc with "\n" gives a\nb\nc.
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\r' && text[i] != '\n') r += text[i];
        else if (text[i] == '\n' || i + 1 >= text.size() || text[i + 1] != '\n') r += brk;
    }
    return r;
}

} // namespace

std::string BreaksToLF(std::string_view text) { return BreaksAs(text, "\n"); }

std::string BreaksToCRLF(std::string_view text) { return BreaksAs(text, "\r\n"); }

std::string DecodeCellLineBreaks(std::string_view text, bool multiLine)
{
    std::string r;
    // Chooses the form by its markers: no U+0008 means plain text, a tab alongside U+0008 means
    // the legacy form, and anything else is the escaped form.
    if (!Contains(text, '\b')) {
        // No U+0008: a plain text, tabs included.
        r.assign(text);
    } else if (Contains(text, '\t')) {
        r.reserve(text.size());
        for (char c : text) {
            switch (c) {
            case '\t': r += '\r'; break;
            case '\b': r += '\n'; break;
            case '\x01': r += '\0'; break;
            default: r += c;
            }
        }
    } else {
        r.reserve(text.size());
        for (size_t i = 0; i < text.size(); ++i) {
            char c = text[i];
            char decoded = 0;
            bool known = false;
            // A U+0008 followed by r, n, 0, t or b is replaced by that character and both are
            // consumed; any other U+0008, including a final one, is copied unchanged.
            if (c == '\b' && i + 1 < text.size()) {
                known = true;
                switch (text[i + 1]) {
                case 'r': decoded = '\r'; break;
                case 'n': decoded = '\n'; break;
                case '0': decoded = '\0'; break;
                case 't': decoded = '\t'; break;
                case 'b': decoded = '\b'; break;
                default: known = false;
                }
            }
            if (known) {
                r += decoded;
                ++i;
            } else {
                r += c;
            }
        }
    }
    // In single-line mode only the text before the first CR is returned.
    if (!multiLine) return CutFirstLine(r, false);
    return r;
}

// Splits at the first CR and also swallows one LF right after it. With keepRest the text keeps
// what follows; otherwise it is emptied. "ab\r\ncd" returns "ab" and leaves "cd". A text without
// CR is returned whole and emptied in both modes.
std::string CutFirstLine(std::string& text, bool keepRest)
{
    size_t p = text.find('\r');
    if (p == std::string::npos) {
        std::string line = std::move(text);
        text.clear();
        return line;
    }
    std::string line = text.substr(0, p);
    size_t rest = p + 1;
    if (rest < text.size() && text[rest] == '\n') ++rest;
    if (keepRest) text.erase(0, rest);
    else text.clear();
    return line;
}

int CountTextLines(std::string_view text, bool multiLine)
{
    // Single-line text counts as one line; otherwise each CR adds a line, so a break made of LF
    // alone is not counted.
    if (!multiLine) return 1;
    return 1 + static_cast<int>(std::count(text.begin(), text.end(), '\r'));
}

std::string EscapedNewlinesToCR(std::string_view text) { return rtl::StringReplace(text, "\\n", "\r"); }

// CR becomes a backslash and n, and LF is dropped, so CR LF yields one escape; EscapedNewlinesToCR
// gives back a lone CR.
std::string CRToEscapedNewlines(std::string_view text)
{
    std::string r;
    r.reserve(text.size());
    for (char c : text) {
        if (c == '\r') r += "\\n";
        else if (c != '\n') r += c;
    }
    return r;
}

std::string RemoveCRChars(std::string_view text)
{
    std::string r(text);
    r.erase(std::remove(r.begin(), r.end(), '\r'), r.end());
    return r;
}

std::string StripCRChars(std::string_view text) { return RemoveCRChars(text); }

// Only CR becomes <br>; any LF stays in the output.
std::string CRToHtmlBreak(std::string_view text)
{
    if (!Contains(text, '\r')) return std::string(text);
    return ReplaceChars(text, '\r', "<br>");
}

// Joins the lines with no separator between them.
std::string ConcatLines(const rtl::TStringList& lines)
{
    std::string r;
    for (int i = 0; i < lines.Count(); ++i) r += lines[i];
    return r;
}

std::string CutLeadingField(std::string& text, std::string_view delimiter)
{
    // Pos is 1-based with 0 for no match, so p - 1 characters precede the delimiter. With text
    // "ab, c" and delimiter ", " the field is "ab" and the text becomes " c". Without a match the
    // field is empty and the text unchanged.
    int p = rtl::Pos(delimiter, text);
    if (p == 0) return std::string();
    // Only the delimiter's first character goes with the field, as callers
    // that split at one-character delimiters expect.
    std::string field = text.substr(0, static_cast<size_t>(p - 1));
    size_t firstChar = 0;
    rtl::NextUTF8(delimiter, firstChar);
    text.erase(0, static_cast<size_t>(p - 1) + firstChar);
    return field;
}

// Replaces the text with as many copies of c as it has code points: "héllo" gives five copies.
void FillWithChar(std::string& text, char32_t c)
{
    const int n = rtl::UTF8Length(text);
    const std::string one = Utf8Of(c);
    std::string r;
    r.reserve(one.size() * static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) r += one;
    text = std::move(r);
}

void ConvertToOem(std::string& text)
{
    // Converts through CharToOem and reads the resulting bytes back as the ANSI code page;
    // ConvertFromOem runs the same steps in reverse order.
    text = rtl::CodePageToUTF8(rtl::CharToOem(text), rtl::AnsiCodePage());
}

void ConvertFromOem(std::string& text)
{
    text = rtl::OemToChar(rtl::UTF8ToCodePage(text, rtl::AnsiCodePage()));
}

// --- prefixed wide text ------------------------------------------------------

std::string EncodePrefixedWideText(std::string_view text)
{
    // After the "|\" prefix each UTF-16 unit is written as two characters, its high byte and then
    // its low byte, each as a code point from 0 to 255; '=' thus becomes U+0000 followed by '='.
    std::u16string wide = rtl::UTF8ToUTF16(text);
    std::string r = "|\\";
    r.reserve(2 + wide.size() * 3);
    for (char16_t u : wide) {
        rtl::AppendUTF8(r, u >> 8);
        rtl::AppendUTF8(r, u & 0xFF);
    }
    return r;
}

std::string DecodePrefixedWideText(std::string_view text)
{
    // Text without the "|\" prefix is returned as it is; otherwise pairs of characters are joined
    // back into UTF-16 units, keeping the low 8 bits of each.
    if (text.substr(0, 2) != "|\\") return std::string(text);
    std::u16string wide;
    size_t i = 2;
    while (i < text.size()) {
        char32_t high = rtl::NextUTF8(text, i);
        if (i >= text.size()) break;  // an odd last character
        char32_t low = rtl::NextUTF8(text, i);
        wide += static_cast<char16_t>(((high & 0xFF) << 8) | (low & 0xFF));
    }
    return rtl::UTF16ToUTF8(wide);
}

// --- classification and anchors ----------------------------------------------

int ClassifyCellText(std::string_view text, bool lookForHtml)
{
    // The tests run in order, so a text starting with '=' is a formula even if it also looks like
    // HTML.
    if (text.empty()) return ctPlainText;
    if (text[0] == '=') return ctFormulaText;
    if (text.substr(0, 2) == "|\\") {
        // Prefixed wide text whose first unit is '=' is encoded as NUL then '=' after the prefix,
        // so it is also classed as a formula.
        if (text.size() >= 4 && text[2] == '\0' && text[3] == '=') return ctFormulaText;
        return ctWideText;
    }
    if (text.substr(0, 2) == "{\\") return ctRtfText;
    if (lookForHtml) {
        // Each marker is matched case-sensitively anywhere in the text, so "<b>" alone is not
        // taken as HTML.
        for (std::string_view tag : {"</", "<B", "<I", "<C"})
            if (text.find(tag) != std::string_view::npos) return ctHtmlText;
    }
    return ctPlainText;
}

bool IsDigitChar(char32_t c) { return rtl::IsNumberChar(c); }

bool IsDigitOrMinus(char32_t c) { return c == '-' || rtl::IsNumberChar(c); }

bool IsUrlOrMail(std::string_view text)
{
    return text.find("://") != std::string_view::npos || text.find("mailto:") != std::string_view::npos;
}

void StripUrlScheme(std::string& text)
{
    for (std::string_view scheme : {"://", "mailto:"}) {
        size_t p = text.find(scheme);
        if (p != std::string::npos) {
            text.erase(0, p + scheme.size());
            return;
        }
    }
}

bool ParseRowColRef(std::string_view text, gui::TPoint& point)
{
    std::string s = rtl::UpperCase(text);
    // After upper-casing, the text must start with R and have at least four characters; "r3c4"
    // gives Y = 3 and X = 4. The first C splits row from column, and both parts must parse as
    // integers, or point is left unchanged.
    if (s.size() <= 3 || s[0] != 'R') return false;
    s.erase(0, 1);
    size_t c = s.find('C');
    if (c == std::string::npos) return false;
    int32_t row = 0, col = 0;
    if (!rtl::TryStrToInt(s.substr(0, c), row) || !rtl::TryStrToInt(s.substr(c + 1), col)) return false;
    point.X = col;
    point.Y = row;
    return true;
}

bool HasTwoDateSeparators(std::string_view text)
{
    // True when the locale's date separator occurs twice, with at least one character before the
    // first and between the two. With '/', "1/2/3" passes, while "1//3" and "/1/2" do not. What
    // follows the second separator is not checked.
    const char sep = rtl::FormatSettings().DateSeparator;
    size_t p = text.find(sep);
    if (p == std::string_view::npos || p == 0) return false;
    std::string_view rest = text.substr(p + 1);
    size_t q = rest.find(sep);
    return q != std::string_view::npos && q > 0;
}

} // namespace gridbase
