// Text layout: the tag interpreter, wrapping at 600 dpi with Cyrillic
// hyphenation, measuring and fitting, and drawing a line (a run of one
// style, a justified word) in one call over the width its per-character
// advances give it, with justification and rotation.

#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <map>
#include <mutex>

#include "platform/gui/TextExtents.h"
#include "platform/gui/Types.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Strings.h"
#include "report/qlrClass.h"

namespace qlr {

namespace {

bool IsHighSurrogate(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool IsLowSurrogate(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

std::recursive_mutex& DrawTextMutex()
{
    static std::recursive_mutex m;
    return m;
}

// Rounded to an int, held within its range (NaN gives 0): the sizes, gaps
// and counts worked out from stored values never leave it.
int Round(long double x)
{
    if (std::isnan(x)) return 0;
    return static_cast<int>(std::nearbyint(std::clamp<long double>(x, INT_MIN, INT_MAX)));  // ties to even
}

constexpr long double kScale = 600.0L / 96.0L;  // layout pixels per report unit

// The flags of a laid-out line.
constexpr int kLineFirst = 1;       // first line of a paragraph
constexpr int kLineLast = 2;        // last line of a paragraph
constexpr int kLineHyphenated = 4;  // ended by a hyphen the layout put in
constexpr int kLineCutAtBlank = 8;  // cut at a blank it takes but does not show

char16_t Upper(char16_t c)
{
    if (c >= u'a' && c <= u'z') return static_cast<char16_t>(c - 32);
    if (c >= 0x0430 && c <= 0x044F) return static_cast<char16_t>(c - 32);
    if (c >= 0x0450 && c <= 0x045F) return static_cast<char16_t>(c - 80);
    return c;
}

std::u16string UpperText(std::u16string_view s)
{
    std::u16string r(s);
    for (char16_t& c : r) c = Upper(c);
    return r;
}

// The platform's colour names, "cl" included.
bool ColorByName(const std::string& name, gui::TColor& color)
{
    static const std::pair<const char*, gui::TColor> kNames[] = {
        {"clBlack", gui::clBlack}, {"clMaroon", gui::clMaroon}, {"clGreen", gui::clGreen},
        {"clOlive", gui::clOlive}, {"clNavy", gui::clNavy}, {"clPurple", gui::clPurple},
        {"clTeal", gui::clTeal}, {"clGray", gui::clGray}, {"clSilver", gui::clSilver},
        {"clRed", gui::clRed}, {"clLime", gui::clLime}, {"clYellow", gui::clYellow},
        {"clBlue", gui::clBlue}, {"clFuchsia", gui::clFuchsia}, {"clAqua", gui::clAqua},
        {"clWhite", gui::clWhite}, {"clMoneyGreen", 0xC0DCC0}, {"clSkyBlue", 0xF0CAA6},
        {"clCream", 0xF0FBFF}, {"clMedGray", 0xA4A0A0}, {"clNone", gui::clNone},
        {"clDefault", gui::clDefault}, {"clLtGray", 0xC0C0C0}, {"clDkGray", 0x808080},
    };
    for (const auto& [n, c] : kNames)
        if (rtl::SameText(n, name)) {
            color = c;
            return true;
        }
    return false;
}

const std::u16string kVowels = u"АЕЁИОУЫЭЮЯ";
const std::u16string kConsonants = u"БВГДЖЗЙКЛМНПРСТФХЦЧШЩЬЪ";
const std::u16string kSigns = u"ЬЪ";

bool In(char16_t c, const std::u16string& set)
{
    return set.find(c) != std::u16string::npos;
}

} // namespace

// --- tags --------------------------------------------------------------------

void TqlrHTMLTag::Assign(const TqlrHTMLTag& t)
{
    Position = t.Position;
    AssignStyle(t);
}

void TqlrHTMLTag::AssignStyle(const TqlrHTMLTag& t)
{
    Size = t.Size;
    AddY = t.AddY;
    Style = t.Style;
    Color = t.Color;
    Default = t.Default;
    Small = t.Small;
}

void TqlrHTMLTagsList::SetDefaults(gui::TColor defColor, int defSize, const gui::TFontStyles& defStyle)
{
    DefColor = Color = defColor;
    DefSize = Size = defSize;
    DefStyle = Style = defStyle;
    AddY = 0;
    DontWRAP = false;
    Position = 1;
    Clear();
}

const TqlrHTMLTag* TqlrHTMLTagsList::PreviousTag() const
{
    for (auto it = Items.rbegin(); it != Items.rend(); ++it)
        if (!it->empty()) return &it->back();
    return nullptr;
}

void TqlrHTMLTagsList::RecordCharTag()
{
    if (Items.empty()) BeginLine();
    TqlrHTMLTag t;
    t.Position = Position;
    t.Size = Size;
    t.Style = Style;
    t.Color = Color;
    t.AddY = AddY;
    t.DontWRAP = DontWRAP;
    if (AllowTags) {
        if (const TqlrHTMLTag* p = PreviousTag())
            t.Default = p->Style == Style && p->Color == Color && p->Size == Size && p->AddY == AddY &&
                        p->DontWRAP == DontWRAP;
        else
            t.Default = Style == DefStyle && Color == DefColor && Size == DefSize;
    } else {
        t.Default = true;
    }
    t.Small = Size != DefSize;
    Items.back().push_back(t);
}

namespace {

// The keywords that make a tag only where their text first occurs in the
// upper-cased line.
enum TTagKeyword { kwSub, kwSup, kwNoWrap, kwStrike, kwFont, kwFontColor, kwCount };
constexpr std::u16string_view kKeywordText[kwCount] = {u"SUB>", u"SUP>", u"NOWRAP>", u"STRIKE>", u"FONT>",
                                                       u"FONT COLOR"};

// One source line read once from start to end: the character at the
// reading point, what follows it, and the text kept so far.  A tag is
// skipped, every other character copied to the kept text, so each
// character is read and moved once whatever the number of tags.
class TTagScanner {
public:
    explicit TTagScanner(const std::u16string& source) : FSource(source) { FKept.reserve(source.size()); }

    bool AtEnd() const { return FNext >= FSource.size(); }
    // Whether the line holds a character offset places after the reading point.
    bool Has(std::size_t offset) const { return FNext + offset < FSource.size(); }
    // That character (0 past the end).
    char16_t At(std::size_t offset) const { return Has(offset) ? FSource[FNext + offset] : u'\0'; }
    char16_t UpperAt(std::size_t offset) const { return Upper(At(offset)); }
    // Where c first occurs at or after offset (offsets from the reading
    // point), npos when it does not.
    std::size_t Find(char16_t c, std::size_t offset) const
    {
        const std::size_t at = FSource.find(c, FNext + offset);
        return at == std::u16string::npos ? at : at - FNext;
    }
    std::u16string_view Slice(std::size_t from, std::size_t to) const
    {
        return std::u16string_view(FSource).substr(FNext + from, to - from);
    }
    // The keyword starts at offset and its text occurs nowhere before: an
    // earlier occurrence holds no "<", so it lies wholly in the kept text,
    // where Keep has noted it.
    bool KeywordAt(TTagKeyword keyword, std::size_t offset) const
    {
        const std::u16string_view text = kKeywordText[keyword];
        if (FPassed[keyword] || !Has(offset + text.size() - 1)) return false;
        for (std::size_t k = 0; k < text.size(); ++k)
            if (UpperAt(offset + k) != text[k]) return false;
        return true;
    }

    void Skip(std::size_t length) { FNext += length; }
    void Keep()
    {
        FKept.push_back(FSource[FNext++]);
        NotePassedKeywords();
    }
    std::u16string TakeKept() { return std::move(FKept); }

private:
    // Marks the keywords whose text ends with the character just kept.
    void NotePassedKeywords()
    {
        const char16_t last = Upper(FKept.back());
        if (last != u'>' && last != u'R') return;
        for (int k = 0; k < kwCount; ++k)
            if (!FPassed[k] && EndsWithKeyword(kKeywordText[k])) FPassed[k] = true;
    }
    bool EndsWithKeyword(std::u16string_view text) const
    {
        if (FKept.size() < text.size()) return false;
        const std::size_t from = FKept.size() - text.size();
        for (std::size_t k = 0; k < text.size(); ++k)
            if (Upper(FKept[from + k]) != text[k]) return false;
        return true;
    }

    const std::u16string& FSource;
    std::size_t FNext = 0;
    std::u16string FKept;
    bool FPassed[kwCount] = {};
};

// The tag steps, tried in this order at a "<": each applies its tag to the
// running state of the list and gives the tag's length, or 0 when the text
// there is not its tag.

// "<b>", "<i>", "<u>".
std::size_t StyleOnTag(TqlrHTMLTagsList& state, const TTagScanner& at)
{
    switch (at.UpperAt(1)) {
    case u'B': state.Style.Include(gui::TFontStyle::fsBold); return 3;
    case u'I': state.Style.Include(gui::TFontStyle::fsItalic); return 3;
    case u'U': state.Style.Include(gui::TFontStyle::fsUnderline); return 3;
    default: return 0;
    }
}

// "<sub>", "<sup>": the small size, lowered or not.
std::size_t SmallOnTag(TqlrHTMLTagsList& state, const TTagScanner& at)
{
    const bool sub = at.KeywordAt(kwSub, 1);
    if (!sub && !at.KeywordAt(kwSup, 1)) return 0;
    state.Size = Round(state.DefSize / 1.5L);
    state.AddY = sub ? 1 : 0;
    return 5;
}

std::size_t NoWrapOnTag(TqlrHTMLTagsList& state, const TTagScanner& at)
{
    if (!at.KeywordAt(kwNoWrap, 1)) return 0;
    state.DontWRAP = true;
    return 8;
}

std::size_t StrikeOnTag(TqlrHTMLTagsList& state, const TTagScanner& at)
{
    if (!at.KeywordAt(kwStrike, 1)) return 0;
    state.Style.Include(gui::TFontStyle::fsStrikeOut);
    return 8;
}

// "</b>", "</i>", "</u>", "</strike>", "</nowrap>", "</font>", "</sub>", "</sup>".
std::size_t ClosingTag(TqlrHTMLTagsList& state, const TTagScanner& at)
{
    if (at.Has(3) && at.At(3) == u'>') {
        switch (at.UpperAt(2)) {
        case u'B': state.Style.Exclude(gui::TFontStyle::fsBold); return 4;
        case u'I': state.Style.Exclude(gui::TFontStyle::fsItalic); return 4;
        case u'U': state.Style.Exclude(gui::TFontStyle::fsUnderline); return 4;
        default: return 0;
        }
    }
    if (at.KeywordAt(kwStrike, 2)) {
        state.Style.Exclude(gui::TFontStyle::fsStrikeOut);
        return 9;
    }
    if (at.KeywordAt(kwNoWrap, 2)) {
        state.DontWRAP = false;
        return 9;
    }
    if (at.KeywordAt(kwFont, 2)) {
        state.Color = state.DefColor;
        return 7;
    }
    if (at.KeywordAt(kwSub, 2) || at.KeywordAt(kwSup, 2)) {
        state.Size = state.DefSize;
        state.AddY = 0;
        return 6;
    }
    return 0;
}

// The colour of a font tag's value: "#RRGGBB" in double quotes (stored with
// red and blue exchanged), or a colour name without its "cl".
// Anything else between the quotes (a letter past F, a number past 32
// bits) makes no colour: the tag is no tag, and drawing goes on.
bool FontTagColor(const std::string& value, gui::TColor& color)
{
    if (value.size() > 3 && value[0] == '"' && value[1] == '#' && value.back() == '"') {
        const char* first = value.data() + 2;
        const char* last = value.data() + value.size() - 1;
        uint32_t rgb = 0;
        const auto read = std::from_chars(first, last, rgb, 16);
        if (read.ec != std::errc() || read.ptr != last) return false;
        color = static_cast<gui::TColor>(((rgb & 0xFF) << 16) | (rgb & 0xFF00) | ((rgb >> 16) & 0xFF));
        return true;
    }
    return !value.empty() && ColorByName("cl" + value, color);
}

// "<font color" then anything up to "=", blanks, and the value up to ">".
std::size_t FontColorTag(TqlrHTMLTagsList& state, const TTagScanner& at)
{
    if (!at.KeywordAt(kwFontColor, 1)) return 0;
    const std::size_t eq = at.Find(u'=', 1 + kKeywordText[kwFontColor].size());
    const std::size_t close = eq == std::u16string::npos ? eq : at.Find(u'>', eq);
    if (close == std::u16string::npos) return 0;
    std::size_t valueStart = eq + 1;
    while (valueStart < close && at.At(valueStart) == u' ') ++valueStart;
    gui::TColor color = 0;
    if (!FontTagColor(rtl::UTF16ToUTF8(at.Slice(valueStart, close)), color)) return 0;
    state.Color = color;
    return close + 1;
}

// The tag that starts at the reading point, applied; its length, 0 when none.
std::size_t InterpretTag(TqlrHTMLTagsList& state, const TTagScanner& at)
{
    if (at.Has(2) && at.At(2) == u'>') return StyleOnTag(state, at);
    if (at.Has(4) && at.At(4) == u'>') return SmallOnTag(state, at);
    if (at.Has(7) && at.UpperAt(1) == u'N') return NoWrapOnTag(state, at);
    if (at.Has(1) && at.UpperAt(1) == u'S') return StrikeOnTag(state, at);
    if (at.Has(1) && at.At(1) == u'/') return ClosingTag(state, at);
    return FontColorTag(state, at);
}

} // namespace

void TqlrHTMLTagsList::ExpandHTMLTags(std::u16string& s)
{
    // At most one tag per character of s (one for an empty s).
    if (Items.empty()) BeginLine();
    Items.back().reserve(Items.back().size() + s.size() + 1);
    TTagScanner scan(s);
    while (!scan.AtEnd()) {
        const std::size_t tagLength = AllowTags && scan.At(0) == u'<' ? InterpretTag(*this, scan) : 0;
        if (tagLength > 0) {
            scan.Skip(tagLength);
            Position += static_cast<int>(tagLength);
        } else {
            RecordCharTag();
            scan.Keep();
            ++Position;
        }
    }
    s = scan.TakeKept();
    if (s.empty()) {
        RecordCharTag();
        s = u" ";
    }
}

void TqlrHTMLTagsList::SplitLine(int count, bool hyphen)
{
    TqlrHTMLTags& p = Items.back();
    if (static_cast<int>(p.size()) <= count) return;
    TqlrHTMLTags q(p.begin() + count, p.end());
    p.resize(static_cast<std::size_t>(count));
    if (hyphen) {
        TqlrHTMLTag t;
        t.Assign(p.back());
        p.push_back(t);
    } else if (!q.empty() && q.front().Default) {
        q.front().AssignStyle(p.back());
    }
    Items.push_back(std::move(q));
}

void TqlrHTMLTagsList::SplitLines(const std::vector<std::pair<int, bool>>& splits)
{
    if (splits.empty()) return;
    TqlrHTMLTags source = std::move(Items.back());
    Items.pop_back();
    std::size_t offset = 0;
    TqlrHTMLTag first;  // the (possibly re-assigned) first tag of the rest
    bool firstChanged = false;
    for (const auto& [count, hyphen] : splits) {
        const std::size_t rest = source.size() - offset;
        if (rest <= static_cast<std::size_t>(count)) break;
        TqlrHTMLTags line(source.begin() + static_cast<std::ptrdiff_t>(offset),
                          source.begin() + static_cast<std::ptrdiff_t>(offset + count));
        if (firstChanged && !line.empty()) line.front() = first;
        offset += static_cast<std::size_t>(count);
        firstChanged = false;
        if (hyphen) {
            TqlrHTMLTag t;
            t.Assign(line.back());
            line.push_back(t);
        } else if (source[offset].Default) {
            // The next line starts in the style this one ends in; its first
            // character keeps its own place in the source, where a part of
            // the text cut before that line ends.
            first = source[offset];
            first.AssignStyle(line.back());
            firstChanged = true;
        }
        Items.push_back(std::move(line));
    }
    TqlrHTMLTags last(source.begin() + static_cast<std::ptrdiff_t>(offset), source.end());
    if (firstChanged && !last.empty()) last.front() = first;
    Items.push_back(std::move(last));
}

int TqlrHTMLTagsList::MeasureCharWidths(const std::u16string& line, std::vector<int>& widths, bool cumulative,
                                        int spacing, int tagLine, gui::TCanvas& canvas)
{
    const int n = static_cast<int>(line.size());
    widths.assign(static_cast<std::size_t>(n), 0);
    if (n == 0) return 0;
    const TqlrHTMLTags* tags = tagLine >= 0 && tagLine < Count() ? &Items[static_cast<std::size_t>(tagLine)] : nullptr;
    auto tagAt = [&](int j) -> const TqlrHTMLTag* {
        return tags && j < static_cast<int>(tags->size()) ? &(*tags)[static_cast<std::size_t>(j)] : nullptr;
    };
    // A style change measures the line in the new style; each style's
    // extents are measured once and kept (a line of many style runs would
    // otherwise be measured whole at every run).
    std::map<unsigned, std::vector<int>> extentsByStyle;
    auto measured = [&]() -> const std::vector<int>& {
        auto [it, fresh] = extentsByStyle.try_emplace(canvas.Font()->Style().ToMask());
        if (fresh) gui::GetTextExtentExPoint(canvas, line, it->second);
        return it->second;
    };
    if (const TqlrHTMLTag* t = tagAt(0); t && !t->Default) canvas.Font()->SetStyle(t->Style);
    const std::vector<int>* extentsOf = &measured();
    int total = 0;
    for (int j = 0; j < n; ++j) {
        const TqlrHTMLTag* t = tagAt(j);
        if (j > 0 && t && !t->Default) {
            canvas.Font()->SetStyle(t->Style);
            extentsOf = &measured();
        }
        const std::vector<int>& extents = *extentsOf;
        int w = extents[static_cast<std::size_t>(j)] - (j > 0 ? extents[static_cast<std::size_t>(j - 1)] : 0) + spacing;
        if (t && t->Small) w = Round(w / 1.5L);
        widths[static_cast<std::size_t>(j)] = w;
        total += w;
    }
    if (cumulative)
        for (int j = 1; j < n; ++j) widths[static_cast<std::size_t>(j)] += widths[static_cast<std::size_t>(j - 1)];
    return total;
}

// --- hyphenation ---------------------------------------------------------------------

namespace {

// Whether the break after position i (1-based) of the upper-case word w
// follows the consonant and vowel rules.
bool IsHyphenCandidate(const std::u16string& w, int i)
{
    const int len = static_cast<int>(w.size());
    auto W = [&w](int k) { return w[static_cast<std::size_t>(k - 1)]; };
    if (In(W(i), kConsonants)) return i == len || (!In(W(i + 1), kVowels) && !In(W(i + 1), kSigns));
    if (In(W(i), kVowels))
        return (i == len || W(i + 1) != u'Й') &&
               !(i < len - 2 && In(W(i + 1), kConsonants) && W(i + 2) == W(i + 1) && In(W(i + 3), kVowels));
    return false;
}

// The index (0-based) of the first vowel of w at or after from, w.size()
// when there is none.
std::size_t FirstVowelFrom(const std::u16string& w, std::size_t from)
{
    while (from < w.size() && !In(w[from], kVowels)) ++from;
    return from;
}

// How far after a break the rules look for a vowel.
constexpr std::size_t kRestLookAhead = 255;

} // namespace

std::vector<int> HyphenPositions(const std::u16string& w)
{
    std::vector<int> result;
    const int len = static_cast<int>(w.size());
    if (len < 4) return result;
    // Both sides of a break hold two characters or more and a vowel; the
    // rest is read no further than the look ahead.  The first vowel of the
    // rest only moves on as the break does: one pass over the word.
    const std::size_t firstVowel = FirstVowelFrom(w, 0);
    std::size_t restVowel = 0;
    for (int i = 1; i <= len; ++i) {
        const std::size_t at = static_cast<std::size_t>(i);
        if (restVowel < at) restVowel = FirstVowelFrom(w, at);
        const std::size_t restEnd = std::min(w.size(), at + kRestLookAhead);
        const bool headHasVowel = at >= 2 && firstVowel < at;
        const bool restHasVowel = restEnd - at >= 2 && restVowel < restEnd;
        if (headHasVowel && restHasVowel && IsHyphenCandidate(w, i)) result.push_back(i);
    }
    return result;
}

namespace {

// How far past the characters that fit the hyphen rules read: three
// characters for the consonant and vowel rules, 255 for "a vowel follows".
constexpr int kHyphenLookAhead = 258;

bool IsWordDelimiter(char16_t c)
{
    return std::u16string_view(u" .,-;").find(c) != std::u16string_view::npos;
}

// The last character (1-based) of the word that runs on at upto: the one
// before the first delimiter from upto on, looked for no further than last.
int WordEndWithin(const std::u16string& text, int upto, int last)
{
    for (int k = upto; k <= last; ++k)
        if (IsWordDelimiter(text[static_cast<std::size_t>(k - 1)])) return k - 1;
    return last;
}

// The largest break position below fits, 0 when there is none.
int LastBreakBelow(const std::vector<int>& ascending, int fits)
{
    for (auto it = ascending.rbegin(); it != ascending.rend(); ++it)
        if (*it < fits) return *it;
    return 0;
}

} // namespace

std::u16string FindHyphenPoint(const std::u16string& text, int from, int upto, int textLength)
{
    // Only the characters that fit and what the rules read past them: a
    // long word costs the length of a line, not its own length, per line.
    const int fits = upto - from;
    const int lastRead = static_cast<int>(std::min<int64_t>(textLength, int64_t(upto) + kHyphenLookAhead - 1));
    const int wordEnd = WordEndWithin(text, upto, lastRead);
    if (wordEnd < from) return u"";
    const std::u16string word = text.substr(static_cast<std::size_t>(from - 1), static_cast<std::size_t>(wordEnd - from + 1));
    const int cut = LastBreakBelow(HyphenPositions(UpperText(word)), fits);
    return cut > 0 ? word.substr(0, static_cast<std::size_t>(cut)) : u"";
}

void SpreadIncrements(std::vector<int>& a, int lo, int hi, int step, int n)
{
    if (n <= 0) return;
    int h = std::max(1, (hi - lo + 1) / 2);
    if (n == 1) {
        a[static_cast<std::size_t>(lo + h - 1)] += step;
        return;
    }
    SpreadIncrements(a, lo, lo + h - 1, step, n / 2);
    SpreadIncrements(a, lo + h, hi, step, n - n / 2);
}

// --- cutting a source line into lines -------------------------------------------------

namespace {

// One cut: the text the line shows ("-" ends a hyphenated one), the source
// units it takes (the blank it ends at included) and whether it is hyphenated.
struct TLineCut {
    std::u16string Shown;
    int Units = 0;
    bool Hyphen = false;
};

// A source line and the cumulative widths of its units; positions are
// 1-based, inclusive.
struct TLineCutter {
    const std::u16string& Text;
    const std::vector<int>& Widths;  // Widths[k - 1]: the width of units 1..k
    int Length;
    bool WordBreak;

    int WidthUpTo(int k) const { return Widths[static_cast<std::size_t>(k - 1)]; }
    std::u16string Sub(int from, int to) const
    {
        return to < from ? std::u16string()
                         : Text.substr(static_cast<std::size_t>(from - 1), static_cast<std::size_t>(to - from + 1));
    }
    // Units k and k + 1 form one character beyond 16 bits.
    bool IsPairAt(int k) const
    {
        return k >= 1 && k < Length && IsHighSurrogate(Text[static_cast<std::size_t>(k - 1)]) &&
               IsLowSurrogate(Text[static_cast<std::size_t>(k)]);
    }

    // The line from lineStart when unit overflow is the first that does
    // not fit and lastBlank the last blank it may break at (lineStart when
    // there is none).
    TLineCut Cut(int lineStart, int lastBlank, int overflow) const
    {
        if (lastBlank != lineStart) return WordBreak ? HyphenateAfterBlank(lineStart, lastBlank, overflow)
                                                     : TLineCut{Sub(lineStart, lastBlank - 1), lastBlank - lineStart + 1};
        if (overflow == lineStart) return OneCharacter(lineStart);
        return WordBreak ? HyphenateWord(lineStart, overflow)
                         : TLineCut{Sub(lineStart, overflow - 1), overflow - lineStart};
    }

    // At the blank, or further with the part of the next word that fits
    // with a hyphen.
    TLineCut HyphenateAfterBlank(int lineStart, int lastBlank, int overflow) const
    {
        const std::u16string part = FindHyphenPoint(Text, lastBlank + 1, overflow, Length);
        const int units = static_cast<int>(part.size()) + (lastBlank - lineStart) + 1;
        if (part.empty()) return {Sub(lineStart, lastBlank - 1), units, false};
        return {Sub(lineStart, lastBlank) + part + u"-", units, true};
    }

    // A word longer than the line: the part that fits with a hyphen, else
    // every unit that fits.
    TLineCut HyphenateWord(int lineStart, int overflow) const
    {
        const std::u16string part = FindHyphenPoint(Text, lineStart, overflow, Length);
        if (!part.empty()) return {part + u"-", static_cast<int>(part.size()), true};
        const std::u16string fits = Sub(lineStart, overflow - 1);
        return {fits, static_cast<int>(fits.size()), false};
    }

    // Not even one character fits: it gets a line of its own.
    TLineCut OneCharacter(int lineStart) const
    {
        const int units = IsPairAt(lineStart) ? 2 : 1;
        return {Sub(lineStart, lineStart + units - 1), units, false};
    }
};

} // namespace

// --- the layout object ------------------------------------------------------------------

TqlrDrawText::TqlrDrawText() : FBMP(std::make_unique<gui::TBitmap>(1, 1)), FCanvas(FBMP->Canvas()) {}

TqlrDrawText::~TqlrDrawText() = default;

void TqlrDrawText::Lock()
{
    DrawTextMutex().lock();
}

void TqlrDrawText::Unlock()
{
    DrawTextMutex().unlock();
}

TqlrDrawText& SharedDrawText()
{
    static TqlrDrawText shared;
    return shared;
}

void TqlrDrawText::SetFont(const gui::TFont* font)
{
    FFontSize = font->Size();
    gui::TFont* f = FCanvas->Font();
    if (f->Name() != font->Name()) f->SetName(font->Name());
    int height = -Round(FFontSize * 600.0L / 72.0L);
    if (f->Height() != height) f->SetHeight(height);
    if (f->Style() != font->Style()) f->SetStyle(font->Style());
    if (f->Charset() != font->Charset()) f->SetCharset(font->Charset());
    if (f->Color() != font->Color()) f->SetColor(font->Color());
}

void TqlrDrawText::SetOptions(bool wordWrap, bool htmlTags, bool rtlReading, bool wordBreak, bool clipped,
                              bool wysiwyg, int rotation)
{
    FWordWrap = wordWrap;
    FHTMLTags.AllowTags = htmlTags;
    FRTLReading = rtlReading;
    FWordBreak = wordBreak;
    FWysiwyg = wysiwyg;
    FOptions = (rtlReading ? uint32_t(gui::ETO_RTLREADING) : 0u) | (clipped ? uint32_t(gui::ETO_CLIPPED) : 0u);
    FRotation = rotation % 360;
}

void TqlrDrawText::SetGaps(long double paragraphGap, long double charSpacing, long double lineSpacing)
{
    // A gap that is no finite number of units (a damaged stored value)
    // counts as none, so that every measure stays a number.
    auto finite = [](long double v) { return std::isfinite(v) ? v : 0.0L; };
    FParagraphGap = finite(paragraphGap);
    FCharSpacing = finite(charSpacing);
    FLineSpacing = finite(lineSpacing);
}

void TqlrDrawText::SetDimensions(long double scaleX, long double scaleY, long double printScale,
                                 const gui::TRect& originalRect, const gui::TRect& scaledRect)
{
    FScaleX = scaleX;
    FScaleY = scaleY;
    FPrintScale = printScale;
    FOriginalRect = originalRect;
    FScaledRect = scaledRect;
}

void TqlrDrawText::AddLine(const std::u16string& line)
{
    FText.push_back(line);
    FFlags.push_back(0);
}

void TqlrDrawText::SetText(const std::vector<std::u16string>& text)
{
    std::lock_guard<std::recursive_mutex> guard(DrawTextMutex());
    FPlainText.clear();
    FText.clear();
    FFlags.clear();
    FHTMLTags.Clear();
    if (text.empty()) return;
    gui::TFont* f = FCanvas->Font();
    FHTMLTags.SetDefaults(f->Color(), FFontSize, f->Style());
    const gui::TFontStyles savedStyle = f->Style();
    int rot = FRotation;
    bool turned = (rot >= 90 && rot <= 179) || (rot >= 270 && rot <= 359);
    long double w = turned ? FOriginalRect.Height() : FOriginalRect.Width();
    for (std::u16string line : text) {
        if (line.empty()) line = u" ";
        FPlainText += line + u"\r\n";
        std::size_t before = FText.size();
        WrapSourceLine(line, LayoutPixels(w), LayoutPixels(w - FParagraphGap), LayoutPixels(FCharSpacing));
        if (FText.size() > before) {
            FFlags[before] |= kLineFirst;
            FFlags.back() |= kLineLast;
        }
    }
    f->SetStyle(savedStyle);
}

// Report units in layout pixels, held within the int range: a box as wide
// as an int can hold is wider than any line, never a negative width.
int TqlrDrawText::LayoutPixels(long double units)
{
    const long double pixels = kScale * units;
    if (!(pixels > INT_MIN)) return pixels < 0 ? INT_MIN : 0;  // NaN counts as no width
    if (pixels >= static_cast<long double>(INT_MAX)) return INT_MAX;
    return static_cast<int>(Round(pixels));
}

void TqlrDrawText::WrapSourceLine(const std::u16string& source, int fullWidth, int firstWidth, int spacing)
{
    FHTMLTags.BeginLine();
    std::u16string s = source;
    FHTMLTags.ExpandHTMLTags(s);
    FHTMLTags.Position += 2;  // the line end
    const int tagLine = FHTMLTags.Count() - 1;
    if (s.size() < 2 || !FWordWrap) {
        AddLineAsItIs(s, tagLine);
        return;
    }
    const int total = FHTMLTags.MeasureCharWidths(s, FWidths, true, spacing, tagLine, *FCanvas);
    if (total < firstWidth) {
        AddLine(s);
        return;
    }
    CutIntoLines(s, fullWidth, firstWidth);
}

// A line that is not wrapped; the layout font takes the style of its first
// tag when that brings a change.
void TqlrDrawText::AddLineAsItIs(const std::u16string& line, int tagLine)
{
    AddLine(line);
    const TqlrHTMLTags& tags = FHTMLTags.LineAt(tagLine);
    if (!tags.empty() && !tags.front().Default) FCanvas->Font()->SetStyle(tags.front().Style);
}

// The expanded line s, its cumulative widths in FWidths, cut into lines
// that fit: the first at firstWidth, the others at fullWidth.  The tags
// are split along in one pass at the end.
void TqlrDrawText::CutIntoLines(const std::u16string& s, int fullWidth, int firstWidth)
{
    const int n = static_cast<int>(s.size());
    // The tags of the whole line, which the blank rule reads: they stay in
    // place until the splits are made.
    const TqlrHTMLTags& tagsOfLine = FHTMLTags.Items.back();
    const TLineCutter cutter{s, FWidths, n, FWordBreak};
    auto isBreakBlank = [&](int k) {
        if (s[static_cast<std::size_t>(k - 1)] != u' ') return false;
        const bool noWrap = FHTMLTags.AllowTags && k - 1 < static_cast<int>(tagsOfLine.size()) &&
                            tagsOfLine[static_cast<std::size_t>(k - 1)].DontWRAP;
        return !noWrap;
    };
    std::vector<std::pair<int, bool>> splits;
    int lineStart = 1, lastBlank = 1, widthBefore = 0, limit = firstWidth;
    int next = 1;
    while (next <= n) {
        if (isBreakBlank(next)) lastBlank = next;
        if (cutter.WidthUpTo(next) - widthBefore <= limit) {
            ++next;
            continue;
        }
        // next is the first unit that does not fit; when it is the second
        // half of a character beyond 16 bits, the whole character does not.
        if (next > lineStart && cutter.IsPairAt(next - 1)) --next;
        const TLineCut cut = cutter.Cut(lineStart, lastBlank, next);
        splits.emplace_back(cut.Units, cut.Hyphen);
        AddLine(cut.Shown);
        if (cut.Hyphen) FFlags.back() |= kLineHyphenated;
        else if (cut.Units == static_cast<int>(cut.Shown.size()) + 1) FFlags.back() |= kLineCutAtBlank;
        const int lastUnit = lineStart + cut.Units - 1;
        widthBefore = cutter.WidthUpTo(lastUnit);
        lineStart = lastBlank = next = lastUnit + 1;
        limit = fullWidth;
    }
    FHTMLTags.SplitLines(splits);
    if (lineStart <= n) AddLine(cutter.Sub(lineStart, n));
}

void TqlrDrawText::SetParaBreaks(bool firstParaBreak, bool lastParaBreak)
{
    if (FText.empty()) return;
    if (firstParaBreak) FFlags.front() &= ~kLineFirst;
    if (lastParaBreak) FFlags.back() &= ~kLineLast;
}

long double TqlrDrawText::TextHeight() const
{
    return -static_cast<long double>(FCanvas->Font()->Height()) / kScale;
}

long double TqlrDrawText::CalcHeight() const
{
    if (FText.empty()) return 0;
    long double h = (TextHeight() + FLineSpacing) * static_cast<long double>(FText.size());
    if (FLineSpacing < 0) h -= FLineSpacing;
    return h;
}

long double TqlrDrawText::CalcWidth()
{
    if (FText.empty()) return 0;
    std::lock_guard<std::recursive_mutex> guard(DrawTextMutex());
    gui::TFont* f = FCanvas->Font();
    const gui::TFontStyles saved = f->Style();
    int widest = 0;
    std::vector<int> ext;
    for (std::size_t li = 0; li < FText.size(); ++li) {
        const std::u16string& line = FText[li];
        int w = 0;
        TqlrHTMLTags* tags = li < FHTMLTags.Items.size() ? &FHTMLTags.Items[li] : nullptr;
        if (FHTMLTags.AllowTags && tags && !tags->empty()) {
            std::size_t runStart = 0;
            for (std::size_t j = 0; j <= line.size(); ++j) {
                bool change = j == line.size() || (j > 0 && j < tags->size() && !(*tags)[j].Default);
                if (j == 0 && !tags->empty() && !(*tags)[0].Default) {
                    f->SetStyle((*tags)[0].Style);
                    (*tags)[0].Default = true;
                }
                if (!change) continue;
                if (j > runStart) {
                    gui::GetTextExtentExPoint(*FCanvas, std::u16string_view(line).substr(runStart, j - runStart), ext);
                    w += ext.back();
                }
                if (j < line.size()) {
                    f->SetStyle((*tags)[j].Style);
                    (*tags)[j].Default = true;
                }
                runStart = j;
            }
        } else {
            gui::GetTextExtentExPoint(*FCanvas, line, ext);
            if (!ext.empty()) w = ext.back();
        }
        w += Round(kScale * static_cast<long double>(line.size()) * FCharSpacing);
        if (FFlags[li] & 1) w += Round(kScale * FParagraphGap);
        widest = std::max(widest, w);
    }
    f->SetStyle(saved);
    return widest / kScale;
}

long double TqlrDrawText::BoxHeight() const
{
    return static_cast<long double>(FOriginalRect.Bottom) - FOriginalRect.Top + 1;
}

// How many laid-out lines the box holds, worked out in floating point and
// held to 0 … the line count before it counts or indexes anything: a box
// with no room holds none, a pitch that takes no room (zero or negative)
// lets every line fit, a tiny one no more lines than there are.
int TqlrDrawText::FitLines() const
{
    const long double lines = static_cast<long double>(FText.size());
    const long double room = BoxHeight();
    const long double pitch = LineHeight();
    if (!(room > 0)) return 0;
    if (!(pitch > 0)) return static_cast<int>(FText.size());
    return static_cast<int>(std::clamp(std::floor(room / pitch), 0.0L, lines));
}

long double TqlrDrawText::UnusedSpace() const
{
    const int fit = FitLines();
    if (fit == 0) return 0;
    const long double unused = BoxHeight() - fit * LineHeight();
    return unused == 0 ? 0.0001L : unused;
}

// The first tag of a laid-out line: where the line starts in the source and
// the style it starts in.
TqlrHTMLTag TqlrDrawText::FirstTagOfLine(std::size_t line) const
{
    const TqlrHTMLTags& tags = FHTMLTags.Items[line];
    return tags.empty() ? TqlrHTMLTag{} : tags.front();
}

// Only the first count laid-out lines stay.
void TqlrDrawText::KeepLines(std::size_t count)
{
    FText.resize(count);
    FFlags.resize(count);
    FHTMLTags.Items.resize(count);
}

// Where the text that does not fit starts in the source text (0-based),
// firstOut being the first tag of its first line: within a paragraph just
// after the last character the kept lines show, else at the start of its
// source line.  Tags before its first character go with it, so no tag makes
// a line of its own at the end of the kept text.
std::size_t TqlrDrawText::RestStart(const TqlrHTMLTag& firstOut, bool paraBreak) const
{
    const std::size_t firstOutAt = std::min(FPlainText.size(), static_cast<std::size_t>(std::max(1, firstOut.Position) - 1));
    if (!paraBreak) {
        const std::size_t lineEnd = firstOutAt == 0 ? std::u16string::npos : FPlainText.rfind(u'\n', firstOutAt - 1);
        return lineEnd == std::u16string::npos ? 0 : lineEnd + 1;
    }
    const TqlrHTMLTags& lastKept = FHTMLTags.Items.back();
    if (lastKept.empty()) return firstOutAt;
    return std::min(firstOutAt, static_cast<std::size_t>(std::max(0, lastKept.back().Position)));
}

// The source text from cut (0-based) on, taken out of the text kept.  The
// blank the last kept line was cut at shows on neither part.
std::u16string TqlrDrawText::CutPlainTextAt(std::size_t cut, bool paraBreak)
{
    std::u16string rest = FPlainText.substr(cut);
    const bool cutAtBlank = paraBreak && !FFlags.empty() && (FFlags.back() & kLineCutAtBlank) && cut > 0 &&
                            FPlainText[cut - 1] == u' ';
    FPlainText.resize(cutAtBlank ? cut - 1 : cut);
    return rest;
}

// The tags that reopen, at the start of the text that did not fit, the
// colour, styles, size and wrapping its first character is laid out in: the
// rest then takes the lines it took in the whole text.
std::u16string TqlrDrawText::ReopeningTags(const TqlrHTMLTag& tag) const
{
    // A scheme colour (clHighlight, ...) is written as the colour it shows.
    const auto color = static_cast<std::uint32_t>(gui::ColorToRGB(tag.Color));
    char rgb[16];
    std::snprintf(rgb, sizeof rgb, "%02X%02X%02X", color & 0xFF, (color >> 8) & 0xFF, (color >> 16) & 0xFF);
    std::u16string tags = u"<font color=\"#" + rtl::UTF8ToUTF16(rgb) + u"\">";
    if (tag.Style.Contains(gui::TFontStyle::fsUnderline)) tags += u"<u>";
    if (tag.Style.Contains(gui::TFontStyle::fsItalic)) tags += u"<i>";
    if (tag.Style.Contains(gui::TFontStyle::fsBold)) tags += u"<b>";
    if (tag.Style.Contains(gui::TFontStyle::fsStrikeOut)) tags += u"<strike>";
    if (tag.Small) tags += tag.AddY ? u"<sub>" : u"<sup>";
    if (tag.DontWRAP) tags += u"<nowrap>";
    return tags;
}

// Cuts the layout after the lines the box holds: they and the source text
// they show stay, every character of it once (a hyphen the layout put at
// the end of the last line is added); the source text from the first line
// that does not fit on is returned.  paraBreak: that line goes on a
// paragraph the kept lines began.
std::u16string TqlrDrawText::GetOutBoundsText(bool& paraBreak)
{
    paraBreak = false;
    const std::size_t fit = static_cast<std::size_t>(FitLines());
    if (fit >= FText.size() || fit >= FHTMLTags.Items.size()) return u"";
    const TqlrHTMLTag firstOut = FirstTagOfLine(fit);
    KeepLines(fit);
    paraBreak = fit > 0 && !(FFlags[fit - 1] & kLineLast);
    std::u16string rest = CutPlainTextAt(RestStart(firstOut, paraBreak), paraBreak);
    if (fit > 0 && (FFlags[fit - 1] & kLineHyphenated)) FPlainText += u"-";
    if (FHTMLTags.AllowTags) rest = ReopeningTags(firstOut) + rest;
    return rest;
}

std::u16string TqlrDrawText::GetWrappedText() const
{
    std::u16string r;
    for (std::size_t i = 0; i < FText.size(); ++i) {
        if (i) r += u"\r\n";
        r += FText[i];
    }
    return r;
}

std::u16string TqlrDrawText::DeleteTags(std::u16string txt)
{
    // The running state without the laid-out lines' tags: copying those
    // would cost the size of the whole layout at every call.
    TqlrHTMLTagsList scratch;
    scratch.AllowTags = FHTMLTags.AllowTags;
    scratch.SetDefaults(FHTMLTags.DefColor, FHTMLTags.DefSize, FHTMLTags.DefStyle);
    scratch.BeginLine();
    scratch.ExpandHTMLTags(txt);
    return txt;
}

// --- drawing -----------------------------------------------------------------------------

void TqlrDrawText::PlaceTextBlock(TqlrVAlign vAlign, int h, int& x, int& y, int& wd, double& cosA, double& sinA)
{
    int rot = ((FRotation % 360) + 360) % 360;
    FRotation = rot;
    const gui::TRect& r = FScaledRect;
    const double rad = rot * M_PI / 180.0;
    double c = std::cos(rad), s = std::sin(rad);
    double ac = std::fabs(c), as = std::fabs(s);
    int wr = ac > 1e-12 ? Round(((r.Right - r.Left) - h * as) / ac) : r.Right - r.Left;
    int m = 0;
    double dc = c, ds = s;  // direction of the vertical alignment
    if (rot == 0) {
        x = r.Left; y = r.Top; wd = r.Right - r.Left; m = r.Bottom - r.Top;
    } else if (rot < 90) {
        x = r.Left; wd = wr; y = r.Top + Round(wd * as); m = r.Bottom - y - Round(h * ac) + h; dc = 1; ds = 0;
    } else if (rot == 90) {
        x = r.Left; y = r.Bottom; wd = r.Bottom - r.Top; m = r.Right - r.Left;
    } else if (rot < 180) {
        wd = wr; x = r.Left + Round(wd * ac); y = r.Bottom; m = (r.Bottom - r.Top) - Round(h * ac + wd * as) + h; dc = -1; ds = 0;
    } else if (rot == 180) {
        x = r.Right; y = r.Bottom; wd = r.Right - r.Left; m = r.Bottom - r.Top;
    } else if (rot < 270) {
        wd = wr; x = r.Right; y = r.Bottom - Round(wd * as); m = y - r.Top - Round(h * ac) + h; dc = -1; ds = 0;
    } else if (rot == 270) {
        x = r.Right; y = r.Top; wd = r.Bottom - r.Top; m = r.Right - r.Left;
    } else {
        wd = wr; x = r.Left + Round(h * as); y = r.Top; m = (r.Bottom - r.Top) - Round(wd * as + h * ac) + h; dc = 1; ds = 0;
    }
    if (vAlign == TqlrVAlign::vaBottom) {
        y += Round((m - h) * dc);
        x += Round((m - h) * ds);
    } else if (vAlign == TqlrVAlign::vaCenter) {
        y += Round((m - h) * dc / 2);
        x += Round((m - h) * ds / 2);
    }
    cosA = c;
    sinA = s;
}

long double TqlrDrawText::LaidOutPitch(bool printer, int ppiY, int layoutHeight) const
{
    if (printer) {
        const long double q = 600.0L / ppiY / FPrintScale;
        return (FLineSpacing * FScaleY * q + static_cast<long double>(layoutHeight)) / q;
    }
    const long double q = kScale;
    return (FLineSpacing * q + static_cast<long double>(layoutHeight)) / q * FScaleY;
}

long double TqlrDrawText::LinePitch(bool printer, int ppiY, int layoutHeight, int outputHeight) const
{
    if (FWysiwyg) return LaidOutPitch(printer, ppiY, layoutHeight);
    return static_cast<long double>(Round(FLineSpacing * FScaleY)) + outputHeight;
}

void TqlrDrawText::DrawText(gui::TCanvas* canvas, TqlrHAlign hAlign, TqlrVAlign vAlign)
{
    if (FText.empty() || FHTMLTags.Count() == 0) return;
    std::lock_guard<std::recursive_mutex> guard(DrawTextMutex());
    const bool printer = canvas->IsPrinterCanvas();
    int ppiY = canvas->GetDeviceCaps(gui::LOGPIXELSY);
    if (ppiY <= 0) ppiY = 96;
    auto outHeight = [&](int size) {
        return printer ? -Round(size * ppiY * FPrintScale / 72.0L) : -Round(size * FScaleY * 96.0L / 72.0L);
    };
    gui::TFont* lf = FCanvas->Font();
    gui::TFont* of = canvas->Font();
    of->SetName(lf->Name());
    of->SetCharset(lf->Charset());
    of->SetStyle(lf->Style());
    of->SetColor(lf->Color());
    of->SetHeight(outHeight(FFontSize));
    TqlrHTMLTag& first = FHTMLTags.Items.front().front();
    if (!first.Default) {
        of->SetStyle(first.Style);
        of->SetColor(first.Color);
        of->SetHeight(outHeight(first.Size));
        first.Default = true;
    }
    const int oldOrientation = of->Orientation();
    if (FRotation != 0) of->SetOrientation(FRotation * 10);

    const int n = static_cast<int>(FText.size());
    // Held within an int: a spacing far out of range must not overflow.
    auto held = [](long double v) {
        return static_cast<int>(Round(std::clamp<long double>(v, -INT_MAX + 1, INT_MAX - 1)));
    };
    const long double pitch = LinePitch(printer, ppiY, -lf->Height(), -of->Height());
    const int H = held(LaidOutPitch(printer, ppiY, -lf->Height()) * n);

    int x = 0, y = 0, wd = 0;
    double c = 1, s = 0;
    PlaceTextBlock(vAlign, H, x, y, wd, c, s);

    // Each line is placed from the first by its index times the pitch,
    // rounded once: where a line goes does not depend on how many follow
    // it (a text laid out only as far as its box shows draws as the whole).
    canvas->SetBkMode(gui::TRANSPARENT);
    for (int i = 0; i < n; ++i) {
        int flags = FFlags[static_cast<std::size_t>(i)];
        int e = (flags & 1) && (hAlign == TqlrHAlign::haLeft || hAlign == TqlrHAlign::haBlock)
                    ? Round(FParagraphGap * FScaleX) : 0;
        TqlrHAlign a = hAlign;
        if ((flags & 2) && hAlign == TqlrHAlign::haBlock) a = FRTLReading ? TqlrHAlign::haRight : TqlrHAlign::haLeft;
        const long double along = pitch * i;
        PaintLine(canvas, i, a, wd - e, held(y + along * c), held(x + along * s) + e, c, s);
    }
    of->SetOrientation(oldOrientation);
}

// What the steps of painting one line share: the output canvas, the line,
// where it starts and its direction (cosA, sinA), and the advance of each
// character on the output: the advances the output font gives, widened or
// narrowed to the line's WYSIWYG width or to the justified width.
struct TqlrDrawText::LinePaint {
    gui::TCanvas* Canvas;
    gui::TFont* Font;
    bool Printer;
    int PpiX;
    int Index;
    const std::u16string& Line;
    TqlrHAlign Align;
    int Width;  // the box's width the line is aligned in
    int X, Y;
    double CosA, SinA;
    std::vector<int> Advances;  // on the output, spread
    std::vector<int> Natural;   // the output font's own advances (kept without WYSIWYG)
    int Spacing = 0;            // between letters, in output pixels
    int Blanks = 0;             // blanks a justified line widens
    int Units() const { return static_cast<int>(Advances.size()); }
    bool Blank(int k) const
    {
        const char16_t ch = Line[static_cast<std::size_t>(k)];
        return ch == u' ' || ch == 0xA0;
    }
};

void TqlrDrawText::PaintLine(gui::TCanvas* canvas, int index, TqlrHAlign align, int wd, int y, int x, double cosA,
                             double sinA)
{
    const std::u16string& line = FText[static_cast<std::size_t>(index)];
    if (line.empty()) return;
    int ppiX = canvas->GetDeviceCaps(gui::LOGPIXELSX);
    if (ppiX <= 0) ppiX = 96;
    LinePaint l{canvas, canvas->Font(), canvas->IsPrinterCanvas(), ppiX, index, line, align, wd, x, y, cosA, sinA,
                {}, {}};
    int outputWidth = 0;
    const int shownWidth = MeasureLine(l, outputWidth);
    AlignLineStart(l, shownWidth);
    l.Natural = FWysiwyg ? std::vector<int>() : l.Advances;
    if (align == TqlrHAlign::haBlock)
        for (int k = 0; k < l.Units(); ++k) l.Blanks += l.Blank(k);
    const int spread = (align == TqlrHAlign::haBlock && l.Blanks > 0) ? std::abs(wd) - outputWidth
                                                                      : shownWidth - outputWidth;
    SpreadLineWidth(l, spread);
    WriteLineRuns(l);
}

// The output advances of the line's characters (into l.Advances) and the
// width they make (outputWidth); answers the width the line is shown at: the
// width the layout canvas gives, scaled to the output, under WYSIWYG, else
// the output width itself.
int TqlrDrawText::MeasureLine(LinePaint& l, int& outputWidth)
{
    const gui::TFontStyles outStyle = l.Font->Style();
    FCanvas->Font()->SetStyle(outStyle);
    std::vector<int> layoutAdvances;
    const int layoutSpacing = Round(FCharSpacing * kScale);
    const int layoutWidth =
        FHTMLTags.MeasureCharWidths(l.Line, layoutAdvances, false, layoutSpacing, l.Index, *FCanvas) - layoutSpacing;
    l.Spacing = Round(FCharSpacing * FScaleX);
    outputWidth = FHTMLTags.MeasureCharWidths(l.Line, l.Advances, false, l.Spacing, l.Index, *l.Canvas) - l.Spacing;
    l.Font->SetStyle(outStyle);
    if (!FWysiwyg) return outputWidth;
    return l.Printer ? Round(layoutWidth * FPrintScale / (600.0L / l.PpiX)) : Round(layoutWidth / kScale * FScaleX);
}

// Right and centred lines start the space the line leaves short of the box
// (or half of it) further along the line's direction.
void TqlrDrawText::AlignLineStart(LinePaint& l, int shownWidth)
{
    const int rest = l.Width - shownWidth;
    switch (l.Align) {
    case TqlrHAlign::haRight: {
        l.X += Round((rest + 1) * l.CosA) - 1;
        l.Y -= Round((rest + 1) * l.SinA);
        const gui::TFontStyles style = l.Font->Style();
        const bool slanted = style.Contains(gui::TFontStyle::fsBold) || style.Contains(gui::TFontStyle::fsItalic);
        if (FRotation == 0 && slanted) --l.X;
        break;
    }
    case TqlrHAlign::haCenter:
        l.X += Round(rest / 2.0 * l.CosA);
        l.Y -= Round(rest / 2.0 * l.SinA);
        break;
    default:
        break;
    }
}

// Widens (or narrows) the advances by `spread` pixels in all: a justified
// line over its blanks, any other line over every character, as evenly as
// whole pixels allow.
void TqlrDrawText::SpreadLineWidth(LinePaint& l, int spread)
{
    if (spread == 0) return;
    const int sign = spread > 0 ? 1 : -1, amount = std::abs(spread);
    const int units = l.Units();
    if (l.Align == TqlrHAlign::haBlock && l.Blanks > 0) {
        const int extra = amount % l.Blanks;
        for (int j = 0, k = 0; j < units; ++j) {
            if (!l.Blank(j)) continue;
            l.Advances[static_cast<std::size_t>(j)] += (amount / l.Blanks) * sign + (k < extra ? sign : 0);
            ++k;
        }
    } else if (amount < units) {
        SpreadIncrements(l.Advances, 0, units - 1, sign, amount);
    } else {
        for (int& advance : l.Advances) advance += (amount / units) * sign;
        SpreadIncrements(l.Advances, 0, units - 1, sign, amount % units);
    }
}

// Output in runs of equal attributes.  A run goes out in one call, its
// letters evenly spaced over the width the advances give it (the font's own
// advances without WYSIWYG); justified text goes out a word (with its
// blanks) at a time, each word where the advances put it.  Spacing between
// the letters and right-to-left reading place every character by its
// advance.  Between runs the output font takes the next run's tag.
void TqlrDrawText::WriteLineRuns(LinePaint& l)
{
    TqlrHTMLTags& tags = FHTMLTags.Items[static_cast<std::size_t>(l.Index)];
    int liftY = tags.empty() ? 0 : TagLift(tags.front());
    const bool perCharacter = l.Spacing != 0 || (FOptions & gui::ETO_RTLREADING);
    const int units = l.Units();
    int runStart = 0;
    for (int j = 1; j <= units; ++j) {
        const bool change = j == units || (j < static_cast<int>(tags.size()) && !tags[static_cast<std::size_t>(j)].Default);
        if (!change) continue;
        if (perCharacter) WriteRunByCharacter(l, runStart, j, liftY);
        else WriteRunInPieces(l, runStart, j, liftY);
        if (j == units) break;
        int runWidth = 0;
        for (int k = runStart; k < j; ++k) runWidth += l.Advances[static_cast<std::size_t>(k)];
        liftY = TakeTag(l, tags[static_cast<std::size_t>(j)]);
        if (FRotation == 0) {
            l.X += runWidth;
        } else {
            l.X += Round(runWidth * l.CosA);
            l.Y -= Round(runWidth * l.SinA);
        }
        runStart = j;
    }
}

// How far a tag lifts its text (superscript up, subscript down), in output
// pixels.
int TqlrDrawText::TagLift(const TqlrHTMLTag& t) const { return Round(t.AddY * t.Size * FScaleY); }

// The output font takes a run's tag; answers the run's lift.
int TqlrDrawText::TakeTag(LinePaint& l, TqlrHTMLTag& t)
{
    t.Default = true;
    l.Font->SetHeight(l.Printer ? -Round(t.Size * l.PpiX * FPrintScale / 72.0L)
                                : -Round(t.Size * FScaleY * 96.0L / 72.0L));
    l.Font->SetStyle(t.Style);
    l.Font->SetColor(t.Color);
    return TagLift(t);
}

const gui::TRect* TqlrDrawText::ClipOfText() const { return (FOptions & gui::ETO_CLIPPED) ? &FScaledRect : nullptr; }

// A run with each character at its own advance (the advances only under
// WYSIWYG: otherwise the font places them).
void TqlrDrawText::WriteRunByCharacter(LinePaint& l, int from, int to, int liftY)
{
    const std::u16string_view run =
        std::u16string_view(l.Line).substr(static_cast<std::size_t>(from), static_cast<std::size_t>(to - from));
    gui::ExtTextOut(*l.Canvas, l.X + Round(liftY * l.SinA), l.Y + Round(liftY * l.CosA), FOptions, ClipOfText(), run,
                    FWysiwyg ? &l.Advances[static_cast<std::size_t>(from)] : nullptr);
}

// A run spread over its width in one piece, or a justified run a word (with
// the blanks after it) at a time.
void TqlrDrawText::WriteRunInPieces(LinePaint& l, int from, int to, int liftY)
{
    const bool byWord = FWysiwyg && l.Align == TqlrHAlign::haBlock && l.Blanks > 0;
    const std::vector<int>& spanAdvances = FWysiwyg ? l.Advances : l.Natural;
    int along = 0;  // from the run's start, along the line
    for (int a = from; a < to;) {
        int b = to;
        if (byWord) {
            b = a + 1;
            while (b < to && !l.Blank(b - 1)) ++b;
            while (b < to && l.Blank(b)) ++b;
        }
        int span = 0;
        for (int k = a; k < b; ++k) span += spanAdvances[static_cast<std::size_t>(k)];
        gui::ExtTextOutSpanning(*l.Canvas, l.X + Round(along * l.CosA) + Round(liftY * l.SinA),
                                l.Y - Round(along * l.SinA) + Round(liftY * l.CosA), FOptions, ClipOfText(),
                                std::u16string_view(l.Line).substr(static_cast<std::size_t>(a),
                                                                   static_cast<std::size_t>(b - a)),
                                span);
        for (int k = a; k < b; ++k) along += l.Advances[static_cast<std::size_t>(k)];
        a = b;
    }
}

} // namespace qlr
