// The markup language's pieces that need no canvas: colour values,
// attribute and number reading, the rewrites before layout, plain text,
// entity conversion, tag insertion around matches and the text operations
// on inline controls.

#include "htmltext/GrdHTMLE.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <unordered_set>
#include <vector>

#include "platform/rtl/Strings.h"

namespace htmltext {

namespace {

// Folds only ASCII a to z; any other byte, including each byte of a multi-byte UTF-8 sequence,
// comes back unchanged.
char Up(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; }

// False when what would run past the end of s, so callers may probe any pos without a bounds check
// of their own.
bool StartsWithNoCase(std::string_view s, std::size_t pos, std::string_view what)
{
    if (pos + what.size() > s.size()) return false;
    for (std::size_t i = 0; i < what.size(); ++i)
        if (Up(s[pos + i]) != Up(what[i])) return false;
    return true;
}

// Position of what in s at or after from, ASCII case ignored; npos when none.
std::size_t FindNoCase(std::string_view s, std::string_view what, std::size_t from = 0)
{
    // An empty pattern is reported as no match rather than as a match at from, so loops that step
    // past each match can never stand still.
    if (what.empty()) return std::string::npos;
    for (std::size_t p = from; p + what.size() <= s.size(); ++p)
        if (Up(s[p]) == Up(what[0]) && StartsWithNoCase(s, p, what)) return p;
    return std::string::npos;
}

// Replaces non-overlapping occurrences left to right; an empty from, or one that never occurs,
// returns s without building a copy. For example " a b" with " " → "&nbsp;" gives
// "&nbsp;a&nbsp;b".
std::string ReplaceAll(std::string s, std::string_view from, std::string_view to)
{
    if (from.empty() || s.find(from) == std::string::npos) return s;
    std::string out;
    out.reserve(s.size());
    std::size_t p = 0;
    for (;;) {
        std::size_t q = s.find(from, p);
        if (q == std::string::npos) break;
        out.append(s, p, q - p);
        out.append(to);
        p = q + from.size();
    }
    out.append(s, p, std::string::npos);
    return out;
}

// Gives 0 to 15 for a hexadecimal digit in either case and -1 for anything else, which callers
// treat as the end of a number or as a zero pair.
int HexDigit(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    c = Up(c);
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

struct NamedColor {
    const char* name;
    gui::TColor color;
};

// Lower-case names looked up by MarkupColor after it lowers the input; the entry for black is
// passed over there, and black comes back through the fallback instead.
const NamedColor kPlainColors[] = {
    {"clred", gui::RGB(255, 0, 0)},      {"clblack", gui::RGB(0, 0, 0)},
    {"clblue", gui::RGB(0, 0, 255)},     {"clgreen", gui::RGB(0, 128, 0)},
    {"claqua", gui::RGB(0, 255, 255)},   {"clyellow", gui::RGB(255, 255, 0)},
    {"clfuchsia", gui::RGB(255, 0, 255)}, {"clwhite", gui::RGB(255, 255, 255)},
    {"cllime", gui::RGB(0, 255, 0)},     {"clsilver", gui::RGB(192, 192, 192)},
    {"clgray", gui::RGB(128, 128, 128)}, {"clolive", gui::RGB(128, 128, 0)},
    {"clnavy", gui::RGB(0, 0, 128)},     {"clpurple", gui::RGB(128, 0, 128)},
    {"clteal", gui::RGB(0, 128, 128)},   {"clmaroon", gui::RGB(128, 0, 0)},
};

// Order matters: MarkupColor encodes the entry at index i as clSystemColor combined with i + 1, so
// "clbackground" gives clSystemColor | 1 and "clinfobk" gives clSystemColor | 24; inserting or
// reordering entries changes the colours of existing markup.
const char* const kSystemColors[] = {
    "clbackground", "clactivecaption", "clinactivecaption", "clmenu", "clwindow",
    "clwindowframe", "clmenutext", "clwindowtext", "clcaptiontext", "clactiveborder",
    "clinactiveborder", "clappworkspace", "clhighlight", "clhighlighttext", "clbtnface",
    "clbtnshadow", "clgraytext", "clbtntext", "clinactivecaptiontext", "clbtnhighlight",
    "cl3ddkshadow", "cl3dlight", "clinfotext", "clinfobk",
};

// The 51 characters of the entity table and their names, in table order.
struct Entity {
    // The text the entity stands for.
    const char* ch;
    // The entity as written, with its leading "&" and closing ";".
    const char* name;
};
// Shared by DecodeHTMLEntities and EncodeHTMLEntities, which both take the first entry that
// matches, so a character or name listed twice would only ever use its first entry.
const Entity kEntities[] = {
    {"é", "&eacute;"}, {"è", "&egrave;"}, {"ë", "&euml;"}, {"ê", "&ecirc;"},
    {"ó", "&oacute;"}, {"ò", "&ograve;"}, {"ö", "&ouml;"}, {"ô", "&ocirc;"},
    {"í", "&iacute;"}, {"ì", "&igrave;"}, {"ï", "&iuml;"}, {"î", "&icirc;"},
    {"ú", "&uacute;"}, {"ù", "&ugrave;"}, {"ü", "&uuml;"}, {"û", "&ucirc;"},
    {"á", "&aacute;"}, {"à", "&agrave;"}, {"ä", "&auml;"}, {"â", "&acirc;"},
    {"É", "&Eacute;"}, {"È", "&Egrave;"}, {"Ë", "&Euml;"}, {"Ê", "&Ecirc;"},
    {"Ó", "&Oacute;"}, {"Ò", "&Ograve;"}, {"Ö", "&Ouml;"}, {"Ô", "&Ocirc;"},
    {"Í", "&Iacute;"}, {"Ì", "&Igrave;"}, {"Ï", "&Iuml;"}, {"Î", "&Icirc;"},
    {"Ú", "&Uacute;"}, {"Ù", "&Ugrave;"}, {"Ü", "&Uuml;"}, {"Û", "&Ucirc;"},
    {"Á", "&Aacute;"}, {"À", "&Agrave;"}, {"Ä", "&Auml;"}, {"Â", "&Acirc;"},
    {"ç", "&ccedil;"}, {"Ç", "&Ccedil;"}, {"ø", "&oslash;"}, {"Ø", "&Oslash;"},
    {"å", "&aring;"}, {"Å", "&Aring;"}, {"©", "&copy;"}, {"®", "&reg;"},
    {"€", "&euro;"}, {"«", "&laquo;"}, {"»", "&raquo;"},
};

// The entities rewritten before layout (ASCII case ignored).
const Entity kLayoutEntities[] = {
    {"&&", "&amp;"}, {"\"", "&quot;"}, {"§", "&sect;"}, {"‰", "&permil;"}, {"®", "&reg;"},
    {"©", "&copy;"}, {"¶", "&para;"}, {"™", "&trade;"}, {"€", "&euro;"},
};

} // namespace

// ---------------------------------------------------------------- values

gui::TColor MarkupColor(const std::string& value)
{
    // An empty value means no colour at all, unlike an unknown name, which ends as black.
    if (value.empty()) return gui::clNone;
    // Each channel is read from its own two characters after the "#": "#FF8000" gives RGB(255,
    // 128, 0), "#FF8" gives RGB(255, 0, 0), and "#GG0000" zeroes only the red channel.
    if (value[0] == '#') {
        int ch[3] = {0, 0, 0};
        for (int i = 0; i < 3; ++i) {
            std::size_t p = 1 + 2 * static_cast<std::size_t>(i);
            if (p + 1 >= value.size()) break;   // a missing or short pair counts 0
            int hi = HexDigit(value[p]), lo = HexDigit(value[p + 1]);
            ch[i] = (hi < 0 || lo < 0) ? 0 : hi * 16 + lo;
        }
        return gui::RGB(static_cast<uint8_t>(ch[0]), static_cast<uint8_t>(ch[1]), static_cast<uint8_t>(ch[2]));
    }
    // Names match case-insensitively against the plain table first, then the system table;
    // anything unmatched, including "clblack", reaches the clBlack below.
    std::string name = rtl::LowerCase(value);
    for (const NamedColor& c : kPlainColors)
        if (name == c.name && c.color != gui::clBlack) return c.color;
    for (std::size_t i = 0; i < std::size(kSystemColors); ++i)
        if (name == kSystemColors[i]) return gui::clSystemColor | static_cast<gui::TColor>(i + 1);
    return gui::clBlack;
}

// Finds the first place where name occurs in the upper-cased tag, so name must be passed in upper
// case, and returns the text between the next two double quotes after it; an absent name or an
// unclosed quote gives an empty string.
std::string TagAttribute(const std::string& tagText, const std::string& name, bool keepCase)
{
    std::string up = rtl::UpperCase(tagText);
    std::size_t p = up.find(name);
    if (p == std::string::npos) return {};
    std::size_t q1 = up.find('"', p + name.size());
    if (q1 == std::string::npos) return {};
    std::size_t q2 = up.find('"', q1 + 1);
    if (q2 == std::string::npos) return {};
    // The offsets found in up are applied to tagText when keepCase is set, which relies on
    // upper-casing keeping every byte at its offset.
    return (keepCase ? tagText : up).substr(q1 + 1, q2 - q1 - 1);
}

// Reads leading spaces, an optional sign, an optional hex prefix ("$", "x" or "0x", either case of
// x), then digits. " -$1F" gives -31 and valid; "12 " gives 12 but invalid, since valid needs at
// least one digit and every character used; "" and "0x" give 0 and invalid.
int ReadMarkupNumber(const std::string& text, bool* valid)
{
    std::size_t i = 0;
    const std::size_t n = text.size();
    while (i < n && text[i] == ' ') ++i;
    bool neg = false;
    if (i < n && (text[i] == '-' || text[i] == '+')) neg = text[i++] == '-';
    int base = 10;
    if (i < n && text[i] == '$') { base = 16; ++i; }
    else if (i < n && (text[i] == 'x' || text[i] == 'X')) { base = 16; ++i; }
    else if (i + 1 < n && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) { base = 16; i += 2; }
    int64_t v = 0;
    bool digits = false;
    while (i < n) {
        int d = base == 16 ? HexDigit(text[i]) : (text[i] >= '0' && text[i] <= '9' ? text[i] - '0' : -1);
        if (d < 0) break;
        digits = true;
        v = v * base + d;
        if (v > 0x7FFFFFFF) v = 0x7FFFFFFF;   // a runaway number saturates
        ++i;
    }
    // valid may be null when the caller only wants the number.
    if (valid) *valid = digits && i == n;
    // Saturation happens before the sign is applied, so results lie between -2147483647 and
    // 2147483647.
    return static_cast<int>(neg ? -v : v);
}

// The clamp leaves valid as ReadMarkupNumber set it, so a well-formed but too large number still
// reports valid and is pulled back to plus or minus kMarkupCoordinateLimit.
int ReadMarkupCoordinate(const std::string& text, bool* valid)
{
    return std::clamp(ReadMarkupNumber(text, valid), -kMarkupCoordinateLimit, kMarkupCoordinateLimit);
}

// ---------------------------------------------------------------- rewrites

// "<#": the "<" and the next ">" go, the text between is shown as written.
// The panel dialect rewrites only the first such sequence.  One pass
// into a new text, so that many escapes cost no more than one.
static std::string DropEscapeBrackets(TMarkupDialect dialect, const std::string& s)
{
    // Without any "<#" the input comes back as is, with no copy built.
    if (s.find("<#") == std::string::npos) return s;
    std::string out;
    out.reserve(s.size());
    std::size_t from = 0;
    for (;;) {
        const std::size_t p = s.find("<#", from);
        if (p == std::string::npos) break;
        out.append(s, from, p - from);
        const std::size_t g = s.find('>', p + 1);
        // A "<#" with no ">" after it still loses its "<"; the scan ends and the rest is copied
        // from the "#" on.
        if (g == std::string::npos) {
            from = p + 1;
            break;
        }
        // The kept text starts at the "#" itself, so "a<#b>c" becomes "a#bc".
        out.append(s, p + 1, g - p - 1);
        from = g + 1;
        // In the panel dialect every later "<#" is copied through untouched.
        if (dialect == TMarkupDialect::mdPanel) break;
    }
    out.append(s, from, std::string::npos);
    return out;
}

// Three rewrites in fixed order: entities, then escape brackets, then line ends; because line ends
// come last, a CR inside an escape still turns into "<BR>".
std::string PrepareMarkup(TMarkupDialect dialect, const std::string& markup)
{
    std::string s = markup;
    if (s.find('&') != std::string::npos) {
        // One left-to-right scan does what repeated passes over the entity
        // list until nothing changes would do: a replacement can only make a
        // new entity start with the "&" it produced, so that "&" is scanned
        // again as input.
        std::string out;
        out.reserve(s.size());
        std::size_t i = 0;
        while (i < s.size()) {
            // Matching ignores ASCII case, so "&QUOT;" is replaced like "&quot;".
            if (s[i] != '&') { out += s[i++]; continue; }
            bool done = false;
            for (const Entity& e : kLayoutEntities) {
                std::size_t len = std::strlen(e.name);
                if (!StartsWithNoCase(s, i, e.name)) continue;
                // Only the "&amp;" entry has a replacement starting with "&". It writes one "&"
                // and overwrites the ";" with "&" to be read again: "&amp;" alone becomes "&&",
                // while "&amp;quot;" becomes "&" plus a double quote, because the re-read "&"
                // starts "&quot;".
                if (e.ch[0] == '&') {
                    out += '&';
                    s[i + len - 1] = '&';   // the second "&" is input again
                    i += len - 1;
                } else {
                    out += e.ch;
                    i += len;
                }
                done = true;
                break;
            }
            // An "&" that starts no listed entity is copied as it is.
            if (!done) out += s[i++];
        }
        s.swap(out);
    }
    s = DropEscapeBrackets(dialect, s);
    // CR becomes "<BR>" and LF is dropped, so "a\r\nb" gives "a<BR>b" and a lone LF joins its two
    // lines with nothing between.
    if (s.find_first_of("\r\n") != std::string::npos) {
        std::string out;
        out.reserve(s.size() + 16);
        for (char c : s) {
            if (c == '\r') out += "<BR>";
            else if (c != '\n') out += c;
        }
        s.swap(out);
    }
    return s;
}

// Line-break tags turn into CR LF first so they survive the tag stripping at the end; other tags
// are removed, not interpreted, and entities stay as written.
std::string MarkupToPlainText(TMarkupDialect dialect, const std::string& markup)
{
    std::string s;
    s.reserve(markup.size());
    // BR and HR in any letter case become CR LF.
    for (std::size_t i = 0; i < markup.size();) {
        if (markup[i] == '<' && (StartsWithNoCase(markup, i, "<BR>") || StartsWithNoCase(markup, i, "<HR>"))) {
            s += "\r\n";
            i += 4;
        } else {
            s += markup[i++];
        }
    }
    if (dialect == TMarkupDialect::mdPanel) {
        // Panel dialect only: each "<z>...</z>" and "<Z>...</Z>" span goes with its content,
        // letter case matched exactly; an opening tag without a closing one drops everything from
        // it to the end.
        for (const char* pair : {"z", "Z"}) {
            std::string open = std::string("<") + pair + ">", close = std::string("</") + pair + ">";
            std::string out;
            std::size_t p = 0;
            for (;;) {
                std::size_t a = s.find(open, p);
                if (a == std::string::npos) { out.append(s, p, std::string::npos); break; }
                out.append(s, p, a - p);
                std::size_t b = s.find(close, a + open.size());
                if (b == std::string::npos) break;
                p = b + close.size();
            }
            s.swap(out);
        }
    }
    std::string out;
    out.reserve(s.size());
    std::size_t p = 0;
    // Removes each "<" up to the next ">", so "a<b>c" gives "ac"; the first "<" with no ">" after
    // it ends the scan, and it and the rest stay as text.
    for (;;) {
        std::size_t a = s.find('<', p);
        if (a == std::string::npos) break;
        std::size_t b = s.find('>', a);
        if (b == std::string::npos) break;
        out.append(s, p, a - p);
        p = b + 1;
    }
    out.append(s, p, std::string::npos);
    return out;
}

// ---------------------------------------------------------------- entities

std::string DecodeHTMLEntities(const std::string& text)
{
    // Names match case-sensitively and each is decoded once in a single pass, so "&amp;lt;" gives
    // "&lt;" and not "<"; these four are tried before the table, and an unknown "&" is kept.
    static const Entity kBasic[] = {{"<", "&lt;"}, {">", "&gt;"}, {"&", "&amp;"}, {"\"", "&quot;"}};
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        if (text[i] == '&') {
            bool done = false;
            for (const Entity& e : kBasic)
                if (text.compare(i, std::strlen(e.name), e.name) == 0) {
                    out += e.ch;
                    i += std::strlen(e.name);
                    done = true;
                    break;
                }
            if (!done)
                for (const Entity& e : kEntities)
                    if (text.compare(i, std::strlen(e.name), e.name) == 0) {
                        out += e.ch;
                        i += std::strlen(e.name);
                        done = true;
                        break;
                    }
            if (done) continue;
        }
        out += text[i++];
    }
    return out;
}

std::string EncodeHTMLEntities(const std::string& text)
{
    std::string out;
    out.reserve(text.size() + 16);
    // The four markup characters are always escaped, so entities already in the text are escaped
    // again: "&eacute;" becomes "&amp;eacute;". Table characters are looked for only at a byte of
    // 0x80 or more; every other byte is copied.
    for (std::size_t i = 0; i < text.size();) {
        char c = text[i];
        if (c == '&') { out += "&amp;"; ++i; continue; }
        if (c == '"') { out += "&quot;"; ++i; continue; }
        if (c == '<') { out += "&lt;"; ++i; continue; }
        if (c == '>') { out += "&gt;"; ++i; continue; }
        bool done = false;
        if (static_cast<unsigned char>(c) >= 0x80)
            for (const Entity& e : kEntities) {
                std::size_t len = std::strlen(e.ch);
                if (text.compare(i, len, e.ch) == 0) {
                    out += e.name;
                    i += len;
                    done = true;
                    break;
                }
            }
        if (!done) out += text[i++];
    }
    return out;
}

// Every space, including runs and leading or trailing ones, becomes "&nbsp;".
std::string EncodeNonBreakingSpaces(const std::string& text) { return ReplaceAll(text, " ", "&nbsp;"); }

// ---------------------------------------------------------------- matching

std::string StripTagsForMatching(const std::string& markup)
{
    std::string out;
    std::size_t p = 0;
    for (;;) {
        std::size_t lt = markup.find('<', p);
        std::size_t gt = markup.find('>', p);
        // Stops at the first point where a "<" or ">" is missing or a ">" comes before the next
        // "<"; the rest is then copied as it is, so "a>b<c>d" comes back unchanged.
        if (lt == std::string::npos || gt == std::string::npos || gt < lt) break;
        out.append(markup, p, lt - p);
        p = gt + 1;
    }
    out.append(markup, p, std::string::npos);
    return out;
}

namespace {

// Position (0-based) in markup right after shown character k (0 = before
// any tag that precedes the first shown character); npos past the end.
std::vector<std::size_t> ShownBoundaries(const std::string& markup)
{
    // boundary[k]: the markup offset reached just after k shown characters,
    // before any tags that follow them.
    std::vector<std::size_t> b;
    // b[0] is 0 and each shown character at offset i adds i + 1, so b.size() - 1 is the number of
    // shown characters; for "a<b>c" the result is {0, 1, 5}.
    b.push_back(0);
    bool inTag = false;
    std::size_t lastGt = markup.rfind('>');
    for (std::size_t i = 0; i < markup.size(); ++i) {
        char c = markup[i];
        if (inTag) {
            if (c == '>') inTag = false;
            continue;
        }
        // A "<" starts a tag only if some ">" comes after it; a "<" after the last ">" is shown
        // text. ShownTextOf applies the same rule, which keeps its shown indexes in step with
        // these boundaries.
        if (c == '<' && lastGt != std::string::npos && lastGt > i) {
            inTag = true;
            continue;
        }
        b.push_back(i + 1);
    }
    return b;
}

} // namespace

int MarkupPosOfPlainChar(const std::string& markup, int n)
{
    // Returns b[n - 1] + 1, the 1-based position just after n - 1 shown characters and before the
    // tags that follow them: in "a<b>c", n = 1 gives 1, n = 2 gives 2, n = 3 gives 6, and n = 4 or
    // n = 0 gives 0.
    if (n < 1) return 0;
    std::vector<std::size_t> b = ShownBoundaries(markup);
    const int count = static_cast<int>(b.size()) - 1;
    if (n <= count) return static_cast<int>(b[static_cast<std::size_t>(n - 1)]) + 1;
    if (n == count + 1) return static_cast<int>(markup.size()) + 1;
    return 0;
}

namespace {

char32_t FoldCodePoint(char32_t cp, TMarkupDialect dialect)
{
    // ASCII letters are upper-cased in every dialect; the panel dialect leaves all other code
    // points as they are.
    if (cp < 0x80) return (cp >= 'a' && cp <= 'z') ? cp - 32 : cp;
    if (dialect == TMarkupDialect::mdPanel) return cp;
    std::string one;
    rtl::AppendUTF8(one, cp);
    // The upper-case form is taken only if it is one code point filling the whole string;
    // otherwise cp is kept, so each folded value stands for exactly one code point of the text.
    std::string up = rtl::AnsiUpperCase(one);
    std::size_t i = 0;
    char32_t r = rtl::NextUTF8(up, i);
    return i == up.size() ? r : cp;
}

} // namespace

namespace {

// The shown text of markup (tags left out, as ShownBoundaries reads them)
// and the first offset where no tag may go in: a "<" with no ">" after it
// is text, and a tag written after it would turn it into a tag's start.
struct TShownText {
    // The bytes outside tags in markup order; byte k here is shown character k for
    // ShownBoundaries.
    std::string Text;
    // Markup offset of the first "<" kept as text, or the markup length when there is none.
    std::size_t TagLimit;
};

TShownText ShownTextOf(const std::string& markup)
{
    TShownText t{{}, markup.size()};
    bool inTag = false;
    const std::size_t lastGt = markup.rfind('>');
    for (std::size_t i = 0; i < markup.size(); ++i) {
        const char c = markup[i];
        if (inTag) {
            if (c == '>') inTag = false;
            continue;
        }
        if (c == '<') {
            if (lastGt != std::string::npos && lastGt > i) {
                inTag = true;
                continue;
            }
            t.TagLimit = std::min(t.TagLimit, i);
        }
        t.Text += c;
    }
    return t;
}

// Byte ranges of the needle in the shown text; without case, code points
// folded one by one keep the byte positions of the text.
std::vector<std::pair<std::size_t, std::size_t>> FindMatches(TMarkupDialect dialect, const std::string& shown,
                                                             const std::string& needle, bool caseSensitive)
{
    // Matches come non-overlapping and ascending, each as a byte offset and byte length in shown.
    // The case-sensitive search needs a non-empty needle to move forward, which
    // InsertTagAroundMatches ensures.
    std::vector<std::pair<std::size_t, std::size_t>> matches;
    if (caseSensitive) {
        std::size_t p = shown.find(needle);
        while (p != std::string::npos) {
            matches.emplace_back(p, needle.size());
            p = shown.find(needle, p + needle.size());
        }
        return matches;
    }
    struct CP { std::size_t pos; char32_t cp; };
    std::vector<CP> hay;
    for (std::size_t i = 0; i < shown.size();) {
        std::size_t at = i;
        char32_t c = rtl::NextUTF8(shown, i);
        // A decode that did not advance is stepped one byte, so invalid bytes still make progress
        // and each becomes its own entry.
        if (i == at) ++i;
        hay.push_back({at, FoldCodePoint(c, dialect)});
    }
    std::vector<char32_t> pat;
    for (std::size_t i = 0; i < needle.size();) {
        std::size_t at = i;
        char32_t c = rtl::NextUTF8(needle, i);
        if (i == at) ++i;
        pat.push_back(FoldCodePoint(c, dialect));
    }
    std::size_t k = 0;
    while (k + pat.size() <= hay.size()) {
        bool eq = true;
        for (std::size_t j = 0; j < pat.size() && eq; ++j) eq = hay[k + j].cp == pat[j];
        if (!eq) { ++k; continue; }
        std::size_t from = hay[k].pos;
        // Match length comes from the original bytes up to the next code point or the end, so a
        // folded form of another byte length cannot shift ranges: "AbAB" searched for "ab" gives
        // (0, 2) and (2, 2).
        std::size_t to = k + pat.size() < hay.size() ? hay[k + pat.size()].pos : shown.size();
        matches.emplace_back(from, to - from);
        k += pat.size();
    }
    return matches;
}

} // namespace

std::string InsertTagAroundMatches(TMarkupDialect dialect, const std::string& markup,
                                   const std::string& search, const std::string& tag,
                                   bool caseSensitive)
{
    // An empty search text matches nothing (a search for it would never
    // move on).  Only the tags go in: every other byte of the markup stays,
    // so that RemoveTagPairs gives the markup back exactly.
    if (search.empty() || markup.empty()) return markup;
    const TShownText shown = ShownTextOf(markup);
    const auto matches = FindMatches(dialect, shown.Text, search, caseSensitive);
    if (matches.empty()) return markup;
    // Tags go where the shown characters start and end; a closing tag and
    // the next opening tag at the same place are written in that order, so
    // that adjacent matches make two separate pairs.  A match reaching past
    // a text "<" stays without tags.
    std::vector<std::size_t> bound = ShownBoundaries(markup);
    // at() maps a shown index to the markup offset just after the preceding shown character, and
    // an index at or past count to the markup end, so a closing tag at the end goes after trailing
    // tags. For "a<i>b</i>", search "b" and tag "U", the result is "a<U><i>b</i></U>".
    const std::size_t count = bound.size() - 1;
    auto at = [&](std::size_t shownIndex) {
        return shownIndex < count ? bound[shownIndex] : markup.size();
    };
    const std::string open = "<" + tag + ">", close = "</" + tag + ">";
    std::string out;
    out.reserve(markup.size() + matches.size() * (open.size() + close.size()));
    std::size_t copied = 0;
    for (const auto& [b, n] : matches) {
        // The max with copied keeps offsets from moving backwards, so no markup byte is written
        // twice.
        std::size_t o = std::max(at(b), copied);
        std::size_t c = std::max(at(b + n), o);
        // Offsets only grow, so once a match ends past the first text "<", every later one does
        // too and the loop can stop.
        if (c > shown.TagLimit) break;
        out.append(markup, copied, o - copied);
        out += open;
        out.append(markup, o, c - o);
        out += close;
        copied = c;
    }
    out.append(markup, copied, std::string::npos);
    return out;
}

std::string RemoveTagPairs(TMarkupDialect, const std::string& markup, const std::string& tag)
{
    std::string s = markup;
    // Each opening and each closing tag is removed on its own, ASCII case ignored, with no pairing
    // check; such a tag written in the markup by hand goes too.
    for (const std::string& t : {"<" + tag + ">", "</" + tag + ">"}) {
        std::string out;
        std::size_t p = 0;
        for (;;) {
            std::size_t q = FindNoCase(s, t, p);
            if (q == std::string::npos) break;
            out.append(s, p, q - p);
            p = q + t.size();
        }
        out.append(s, p, std::string::npos);
        s.swap(out);
    }
    return s;
}

// ---------------------------------------------------------------- inline controls

namespace {

// Looks for NAME= in the upper-cased tag (name must be upper case) and returns the text between
// the next two double quotes from the original tag, letter case kept and entities not decoded;
// absent or unclosed gives empty.
std::string ControlAttr(const std::string& tagText, const char* name)
{
    std::string up = rtl::UpperCase(tagText);
    std::size_t p = up.find(std::string(name) + "=");
    if (p == std::string::npos) return {};
    std::size_t q1 = up.find('"', p);
    if (q1 == std::string::npos) return {};
    std::size_t q2 = up.find('"', q1 + 1);
    if (q2 == std::string::npos) return {};
    return tagText.substr(q1 + 1, q2 - q1 - 1);
}

// Calls visit(tagStart, tagEnd, parsed) for every "<CONTROL " tag in order;
// visit returns false to stop.
template <typename F>
void ForEachControl(const std::string& text, F visit)
{
    std::size_t p = 0;
    for (;;) {
        // The space after CONTROL is required; end is the offset of the next ">", or the text
        // length when none follows.
        std::size_t a = FindNoCase(text, "<CONTROL ", p);
        if (a == std::string::npos) return;
        std::size_t g = text.find('>', a);
        std::size_t end = g == std::string::npos ? text.size() : g;
        // The parsed text starts just after "<CONTROL" and excludes the ">".
        TControlTag tag = ParseControlTag(text.substr(a + 8, end - a - 8));
        if (!visit(a, end, tag)) return;
        p = a + 1;
    }
}

} // namespace

namespace {

// The tag SetControlValue writes for control t with the new value.
std::string RewrittenControlTag(const TControlTag& t, const std::string& value)
{
    // Writes only ID, VALUE, WIDTH and TYPE in that order, then PROP and MAXLEN when non-empty;
    // any other attribute of the old tag is not kept. The value is entity-encoded to undo
    // ParseControlTag's decoding, and TYPE goes back in the upper case it was given there.
    auto attr = [](const char* name, const std::string& v) { return std::string(" ") + name + "=\"" + v + "\""; };
    std::string tag = "<CONTROL" + attr("ID", t.ID) + attr("VALUE", EncodeHTMLEntities(value)) +
                      attr("WIDTH", t.Width) + attr("TYPE", t.Type);
    if (!t.Prop.empty()) tag += attr("PROP", t.Prop);
    if (!t.MaxLen.empty()) tag += attr("MAXLEN", t.MaxLen);
    return tag + ">";
}

// Where the text after control tag [a, end] resumes.
std::size_t AfterControlTag(const std::string& text, std::size_t end)
{
    // end is the ">" offset, or text.size() for an unterminated tag, in which case nothing follows
    // it.
    return end < text.size() ? end + 1 : text.size();
}

} // namespace

TControlTag ParseControlTag(const std::string& tagText)
{
    TControlTag t;
    // Upper-casing lets the comparisons with "BUTTON", "CHECK" and "RADIO" ignore the case used in
    // the markup.
    t.Type = rtl::UpperCase(ControlAttr(tagText, "TYPE"));
    t.ID = ControlAttr(tagText, "ID");
    t.Value = DecodeHTMLEntities(ControlAttr(tagText, "VALUE"));
    t.Width = ControlAttr(tagText, "WIDTH");
    t.Prop = ControlAttr(tagText, "PROP");
    t.MaxLen = ControlAttr(tagText, "MAXLEN");
    return t;
}

// Checks for "<CONTROL" without the trailing space ForEachControl needs, in any ASCII case.
bool HasInlineControl(const std::string& text) { return FindNoCase(text, "<CONTROL") != std::string::npos; }

std::string NextEditableControlID(const std::string& text, const std::string& currentID)
{
    // An empty currentID makes the first editable control count; otherwise the search starts after
    // the first control with that ID. Editable means any type but BUTTON, CHECK or RADIO; no
    // match, or an unknown currentID, gives an empty string, with no wrap to the start.
    bool passed = currentID.empty();
    std::string found;
    ForEachControl(text, [&](std::size_t, std::size_t, const TControlTag& t) {
        if (!passed) {
            if (t.ID == currentID) passed = true;
            return true;
        }
        if (t.Type != "BUTTON" && t.Type != "CHECK" && t.Type != "RADIO") {
            found = t.ID;
            return false;
        }
        return true;
    });
    return found;
}

// What SetControlValue(text, ID, "FALSE") for each radio control's ID in
// turn gives, in one pass: the first control that carries a radio's ID is
// rewritten (once, however many radios share the ID).
std::string ClearRadioControls(const std::string& text)
{
    // The first pass gathers radio IDs, the second rewrites; with no radios the text comes back as
    // given.
    std::unordered_set<std::string> radioIDs;
    ForEachControl(text, [&](std::size_t, std::size_t, const TControlTag& t) {
        if (t.Type == "RADIO") radioIDs.insert(t.ID);
        return true;
    });
    if (radioIDs.empty()) return text;
    std::string out;
    out.reserve(text.size() + text.size() / 4);
    std::size_t copied = 0;
    ForEachControl(text, [&](std::size_t a, std::size_t end, const TControlTag& t) {
        // erase succeeds only the first time an ID is met, whatever that control's type, which
        // gives the once-per-ID rule; the a < copied test passes over a tag found inside a span
        // already replaced.
        if (a < copied || radioIDs.erase(t.ID) == 0) return true;
        out.append(text, copied, a - copied);
        out += RewrittenControlTag(t, "FALSE");
        copied = AfterControlTag(text, end);
        // Stops once every radio ID has been rewritten.
        return !radioIDs.empty();
    });
    out.append(text, copied, std::string::npos);
    return out;
}

std::string GetControlProp(const std::string& text, const std::string& id)
{
    // The first control with this ID decides; no such control gives an empty string.
    std::string prop;
    ForEachControl(text, [&](std::size_t, std::size_t, const TControlTag& t) {
        if (t.ID != id) return true;
        prop = t.Prop;
        return false;
    });
    return prop;
}

int GetControlMaxLen(const std::string& text, const std::string& id)
{
    int v = 0;
    ForEachControl(text, [&](std::size_t, std::size_t, const TControlTag& t) {
        if (t.ID != id) return true;
        // The valid flag is not asked for: "12px" gives 12, and text with no digits gives 0, the
        // same as a missing control.
        v = ReadMarkupNumber(t.MaxLen);
        return false;
    });
    return v;
}


bool SetControlValue(std::string& text, const std::string& id, const std::string& value)
{
    bool done = false;
    // Replaces the whole first tag with this ID, its ">" included, by a freshly written tag; text
    // changes only when true is returned. Iteration stops right after the replace, since
    // ForEachControl's offsets no longer fit the text.
    ForEachControl(text, [&](std::size_t a, std::size_t end, const TControlTag& t) {
        if (t.ID != id) return true;
        text.replace(a, AfterControlTag(text, end) - a, RewrittenControlTag(t, value));
        done = true;
        return false;
    });
    return done;
}

// ---------------------------------------------------------------- gradient

void DrawGradient(gui::TCanvas& canvas, gui::TColor startColor, gui::TColor endColor,
                  bool leftToRight, const gui::TRect& r, int stripes, gui::TColor frameColor)
{
    // Zero or negative stripes draw one stripe; a colour that is clNone after ColorToRGB is drawn
    // as white.
    if (stripes <= 0) stripes = 1;
    gui::TColor a = gui::ColorToRGB(startColor), b = gui::ColorToRGB(endColor);
    if (a == gui::clNone) a = gui::clWhite;
    if (b == gui::clNone) b = gui::clWhite;
    const int size = leftToRight ? r.Width() : r.Height();
    const double d = static_cast<double>(size) / stripes;
    auto mix = [&](int from, int to, int i) {
        // Stripe i gets from + round(i * (to - from) / stripes), so with 2 stripes from 0 to 255 a
        // channel takes 0 and 128.
        return static_cast<uint8_t>(from + static_cast<int>(std::nearbyint(static_cast<double>(i) * (to - from) / stripes)));
    };
    canvas.Pen()->SetStyle(gui::TPenStyle::psSolid);
    for (int i = 0; i < stripes; ++i) {
        gui::TColor c = gui::RGB(mix(gui::GetRValue(a), gui::GetRValue(b), i),
                                 mix(gui::GetGValue(a), gui::GetGValue(b), i),
                                 mix(gui::GetBValue(a), gui::GetBValue(b), i));
        canvas.Pen()->SetColor(c);
        canvas.Brush()->SetColor(c);
        int from = static_cast<int>(std::nearbyint(i * d));
        // Each stripe starts at round(i * d) and spans one pixel more than d truncated, so
        // rounding leaves no gaps; for size 10 and 3 stripes the spans are 0 to 4, 3 to 7 and 7 to
        // 10.
        int to = std::min(size, from + static_cast<int>(d) + 1);
        if (leftToRight)
            canvas.FillRect(gui::Rect(r.Left + from, r.Top, r.Left + to, r.Bottom));
        else
            canvas.FillRect(gui::Rect(r.Left, r.Top + from, r.Right, r.Top + to));
    }
    if (frameColor != gui::clNone) {
        // A clear brush makes Rectangle draw only the outline, in frameColor.
        canvas.Brush()->SetStyle(gui::TBrushStyle::bsClear);
        canvas.Pen()->SetColor(frameColor);
        canvas.Rectangle(r);
    }
}

} // namespace htmltext
