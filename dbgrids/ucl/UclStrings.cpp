/*
 * Gives case mapping, character classification and 1-based search, slicing, replacement and
 * splitting over UTF-16 strings. Character type flags and three case-map blocks for every 16-bit
 * code unit are built once, on first use by any caller, from the platform's per-character
 * routines. Every case-aware function reads them through Tables(). Positions going in and out are
 * 1-based, with 0 meaning not found. The UTF-8 replace converts to UTF-16, runs the UTF-16 replace
 * and converts back.
 */
#include "dbgrids/ucl/UclStrings.h"

#include <atomic>
#include <memory>
#include <mutex>

#include "platform/rtl/Strings.h"
#include "platform/sys/CharTypes.h"

namespace ucl {

namespace {

struct TTables {
    uint16_t Types[65536];
    // Three 65536-entry blocks: lower case at 0, upper case at 65536 and, at 131072, the toggled
    // case, where an upper letter maps to its lower form, a lower letter to its upper form and
    // anything else to itself.
    char16_t CaseMap[3 * 65536];
};

// Held on the heap: Types takes 131072 bytes and CaseMap 393216, for 524288 bytes in all, and both
// are indexed directly by a char16_t value.
std::unique_ptr<TTables> gTables;
std::once_flag gOnce;

const TTables& Tables()
{
    // call_once builds the tables exactly once, even under concurrent first calls. The pointer is
    // set only after both loops finish, so no caller reads a partly filled table.
    std::call_once(gOnce, [] {
        auto t = std::make_unique<TTables>();
        for (uint32_t c = 0; c < 65536; ++c) t->Types[c] = sys::CharTypeFlags(static_cast<char16_t>(c));
        for (uint32_t c = 0; c < 65536; ++c) {
            char16_t ch = static_cast<char16_t>(c);
            char16_t lo = sys::CharToLower(ch), up = sys::CharToUpper(ch);
            t->CaseMap[c] = lo;
            t->CaseMap[65536 + c] = up;
            // Types is filled by the loop above first, so the toggle block can read each unit's
            // upper and lower flags here.
            t->CaseMap[131072 + c] = (t->Types[c] & sys::C1_UPPER) ? lo : (t->Types[c] & sys::C1_LOWER) ? up : ch;
        }
        gTables = std::move(t);
    });
    return *gTables;
}

int Len(const std::u16string& s) { return static_cast<int>(s.size()); }

} // namespace

void InitUclStrings() { Tables(); }

uint16_t CharTypeOf(char16_t ch) { return Tables().Types[ch]; }
bool IsUpperChar(char16_t ch) { return (CharTypeOf(ch) & sys::C1_UPPER) != 0; }
bool IsLowerChar(char16_t ch) { return (CharTypeOf(ch) & sys::C1_LOWER) != 0; }
// A surrogate code unit is mapped as a single unit; pairs are not combined.
char16_t UpperChar(char16_t ch) { return Tables().CaseMap[kCaseMapUpper + ch]; }
char16_t LowerChar(char16_t ch) { return Tables().CaseMap[kCaseMapLower + ch]; }

bool IsHexDigitChar(char16_t ch)
{
    // Takes ASCII A-F and a-f by range, plus any code unit whose type flags carry C1_DIGIT.
    return (ch >= u'A' && ch <= u'F') || (ch >= u'a' && ch <= u'f') || (CharTypeOf(ch) & sys::C1_DIGIT);
}

std::u16string TextLeft(const std::u16string& s, int count)
{
    // A count longer than s yields all of s, because substr clamps it; a count of 0 or less yields
    // empty.
    return count <= 0 ? std::u16string() : s.substr(0, static_cast<size_t>(count));
}

std::u16string TextMid(const std::u16string& s, int start, int count)
{
    // start is 1-based, and values below 1 count as 1, so TextMid(u"abcd", 0, 2) gives u"ab".
    if (start < 1) start = 1;
    // A start past the end or a count of 0 or less yields empty; a count running past the end is
    // clamped by substr.
    if (start > Len(s) || count <= 0) return {};
    return s.substr(static_cast<size_t>(start - 1), static_cast<size_t>(count));
}

std::u16string TextRestFrom(const std::u16string& s, int start)
{
    return TextMid(s, start, Len(s));
}

void TextMapCase(std::u16string& s, int offset)
{
    const TTables& t = Tables();
    for (char16_t& c : s) c = t.CaseMap[offset + c];
}

std::u16string TextUpperCopy(const std::u16string& s)
{
    std::u16string r = s;
    TextMapCase(r, kCaseMapUpper);
    return r;
}

void TextUpperInPlace(std::u16string& s) { TextMapCase(s, kCaseMapUpper); }

// Both sides are upper-cased through the table before the search, so (u"B", u"abc") gives 2.
// Either side empty gives 0.
int TextPosNoCase(const std::u16string& subStr, const std::u16string& s)
{
    if (subStr.empty() || s.empty()) return 0;
    auto p = TextUpperCopy(s).find(TextUpperCopy(subStr));
    return p == std::u16string::npos ? 0 : static_cast<int>(p) + 1;
}

int TextSearchNoCase(const std::u16string& subStr, const std::u16string& s, int index)
{
    // An index past the end gives 0; an index below 1 counts as 1.
    if (subStr.empty() || s.empty() || index > Len(s)) return 0;
    if (index < 1) index = 1;
    // Searches only the tail from index and maps the position back: (u"a", u"xaxa", 3) searches
    // u"xa", finds 2 and returns 2 + 3 - 1 = 4.
    int p = TextPosNoCase(subStr, s.substr(static_cast<size_t>(index - 1)));
    return p == 0 ? 0 : p + index - 1;
}

int TextFindFrom(const std::u16string& subStr, const std::u16string& s, int index)
{
    if (index < 1) index = 1;
    // Checked after clamping, so an index of 0 on a non-empty s starts the search at 1.
    if (Len(s) < index || subStr.empty()) return 0;
    auto p = s.find(subStr, static_cast<size_t>(index - 1));
    return p == std::u16string::npos ? 0 : static_cast<int>(p) + 1;
}

std::u16string TextBeforeNoCase(const std::u16string& subStr, const std::u16string& s)
{
    int p = TextPosNoCase(subStr, s);
    // Returns the text before the first case-insensitive match, or s itself when there is no match
    // or either side is empty.
    return p == 0 ? s : s.substr(0, static_cast<size_t>(p - 1));
}

int FirstCharPos(const std::u16string& s, char16_t ch, int index)
{
    // index must lie within 1..Len(s), otherwise the answer is 0; this includes any call on an
    // empty s.
    if (index < 1 || index > Len(s)) return 0;
    for (int i = index; i <= Len(s); ++i)
        if (s[static_cast<size_t>(i - 1)] == ch) return i;
    return 0;
}

int LastCharPos(const std::u16string& s, char16_t ch, int index)
{
    if (index < 1 || index > Len(s)) return 0;
    // Scans from the end down to index, so it returns the last occurrence at or after index.
    for (int i = Len(s); i >= index; --i)
        if (s[static_cast<size_t>(i - 1)] == ch) return i;
    return 0;
}

std::u16string TextReplaceChar(const std::u16string& s, char16_t source, char16_t replacement)
{
    std::u16string r = s;
    for (char16_t& c : r)
        if (c == source) c = replacement;
    return r;
}

void TextCutAtNull(std::u16string& s)
{
    auto p = s.find(u'\0');
    if (p != std::u16string::npos) s.resize(p);
}

std::u16string TextEnsureSuffix(const std::u16string& suffix, const std::u16string& s)
{
    // If s already ends in suffix, or suffix is empty, s comes back unchanged; otherwise suffix is
    // appended once, so (u"/", u"dir") gives u"dir/".
    if (s.size() >= suffix.size() && s.compare(s.size() - suffix.size(), suffix.size(), suffix) == 0) return s;
    return s + suffix;
}

void TextReplace(std::u16string& s, const std::u16string& search, const std::u16string& replacement,
                 TTextReplaceFlags flags)
{
    if (search.empty()) {
        // An empty search is allowed only on an empty s, where the result becomes replacement.
        if (!s.empty()) throw EUclStringError("Search string cannot be blank");
        s = replacement;
        return;
    }
    if (s.empty()) return;
    bool ignoreCase = flags.Contains(TTextReplaceFlag::trfIgnoreCase);
    bool all = flags.Contains(TTextReplaceFlag::trfReplaceAll);
    // Only the search is upper-cased up front. Each unit of s is upper-cased just for the
    // comparison, so text outside the matches keeps its case.
    std::u16string pattern = ignoreCase ? TextUpperCopy(search) : search;
    auto same = [&](char16_t a, char16_t b) { return (ignoreCase ? UpperChar(a) : a) == b; };
    std::u16string result;
    result.reserve(s.size());
    size_t i = 0;
    while (i < s.size()) {
        // The remaining-length test keeps s[i + k] inside s for the inner loop.
        if (same(s[i], pattern[0]) && s.size() - i >= pattern.size()) {
            size_t k = 1;
            while (k < pattern.size() && same(s[i + k], pattern[k])) ++k;
            if (k == pattern.size()) {
                result += replacement;
                // Scanning resumes after the match, so matches never overlap: replacing u"aa" with
                // u"b" in u"aaa" under trfReplaceAll gives u"ba".
                i += pattern.size();
                // Without trfReplaceAll the rest is copied verbatim and the loop ends after the
                // first replacement.
                if (!all) {
                    result.append(s, i, std::u16string::npos);
                    i = s.size();
                }
                continue;
            }
        }
        result += s[i++];
    }
    s = std::move(result);
}

void SplitText(std::u16string s, const std::u16string& separator, std::vector<std::u16string>& list,
               bool allowEmpty)
{
    list.clear();
    // An empty separator yields s as one piece, or no pieces at all for an empty s.
    if (separator.empty()) {
        if (!s.empty()) list.push_back(s);
        return;
    }
    // One pass from a moving start: cutting the front off s each time would
    // copy the rest once per piece.
    size_t start = 0, p;
    while ((p = s.find(separator, start)) != std::u16string::npos) {
        // With allowEmpty, empty pieces between separators or before the first one are kept:
        // u"a,,b" split on u"," gives a, (empty), b, while without it the result is a, b.
        if (allowEmpty || p > start) list.push_back(s.substr(start, p - start));
        start = p + separator.size();
    }
    // The tail is added only when it is non-empty, so a trailing separator never yields an empty
    // last piece.
    if (start < s.size()) list.push_back(s.substr(start));
}

void MoveTextChars(const std::u16string& source, int fromIndex, std::u16string& dest, int toIndex, int count)
{
    MoveChar(source, fromIndex, dest, toIndex, count);
}

std::string TextReplaceUtf8(const std::string& s, const std::string& search, const std::string& replacement,
                            TTextReplaceFlags flags)
{
    std::u16string w = rtl::UTF8ToUTF16(s);
    TextReplace(w, rtl::UTF8ToUTF16(search), rtl::UTF8ToUTF16(replacement), flags);
    return rtl::UTF16ToUTF8(w);
}

} // namespace ucl
