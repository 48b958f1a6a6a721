// Checks that the parts a memo's text was split into over pages give every
// character of the text once, in order, and random texts and narrow memos
// to split.  Tags are set aside (a part reopens the styles still open), as
// are the blank or line end a page ends at, and a hyphen the layout put at
// the end of a part.
#pragma once

#include <algorithm>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "platform/rtl/Strings.h"
#include "report/qlrClass.h"

namespace textsplit {

// The lines of a text as the memo reads them (CR LF, CR or LF ends a line;
// a line end at the very end starts no further line).
inline std::vector<std::u16string> LinesOf(const std::u16string& text)
{
    std::vector<std::u16string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = text.find_first_of(u"\r\n", start);
        if (end == std::u16string::npos) {
            lines.push_back(text.substr(start));
            break;
        }
        lines.push_back(text.substr(start, end - start));
        start = end + (text[end] == u'\r' && end + 1 < text.size() && text[end + 1] == u'\n' ? 2 : 1);
    }
    return lines;
}

// The characters a text shows: tags taken out line by line, every line end
// one "\n", an empty line one blank (as the layout shows it).
inline std::u16string Shown(const std::string& text, bool tags)
{
    std::u16string out;
    const std::vector<std::u16string> lines = LinesOf(rtl::UTF8ToUTF16(text));
    for (std::size_t i = 0; i < lines.size(); ++i) {
        std::u16string line = lines[i].empty() ? u" " : lines[i];
        if (tags) {
            qlr::TqlrHTMLTagsList list;
            list.AllowTags = true;
            list.SetDefaults(0, 10, gui::TFontStyles());
            list.BeginLine();
            list.ExpandHTMLTags(line);
        }
        if (i) out += u'\n';
        out += line;
    }
    return out;
}

inline std::string Context(const std::u16string& s, std::size_t at)
{
    at = std::min(at, s.size());
    std::size_t from = at > 30 ? at - 30 : 0;
    if (from > 0 && from < s.size() && s[from] >= 0xDC00 && s[from] <= 0xDFFF) --from;
    std::size_t to = std::min(s.size(), from + 60);
    if (to < s.size() && s[to] >= 0xDC00 && s[to] <= 0xDFFF) ++to;
    std::u16string c = s.substr(from, to - from);
    for (char16_t& ch : c)
        if (ch == u'\n') ch = u'|';
    return rtl::UTF16ToUTF8(c);
}

// The positions after part where it matches the source at pos: whole, or
// without a trailing hyphen the layout put in (a break just before a
// hyphen of the text gives both).
inline std::vector<std::size_t> MatchPart(const std::u16string& source, std::size_t pos, const std::u16string& part)
{
    std::vector<std::size_t> after;
    if (source.compare(pos, part.size(), part) == 0) after.push_back(pos + part.size());
    if (!part.empty() && part.back() == u'-' &&
        source.compare(pos, part.size() - 1, std::u16string_view(part).substr(0, part.size() - 1)) == 0)
        after.push_back(pos + part.size() - 1);
    return after;
}

// Empty when the parts give every character of text once, in order;
// otherwise where they part ways.  Every place the parts so far may have
// reached is followed (a part that shows an empty line matches with or
// without the line end before it).
inline std::string Mismatch(const std::string& text, const std::vector<std::string>& parts, bool tags)
{
    const std::u16string source = Shown(text, tags);
    std::set<std::size_t> reached{0};
    for (std::size_t i = 0; i < parts.size(); ++i) {
        const std::u16string part = Shown(parts[i], tags);
        std::set<std::size_t> next;
        for (std::size_t pos : reached) {
            for (std::size_t after : MatchPart(source, pos, part)) next.insert(after);
            // The blank or line end a page ends at shows on neither page.
            if (i > 0 && pos < source.size() && (source[pos] == u' ' || source[pos] == u'\n'))
                for (std::size_t after : MatchPart(source, pos + 1, part)) next.insert(after);
        }
        if (next.empty())
            return "part " + std::to_string(i) + " of " + std::to_string(parts.size()) + " [" + Context(part, 0) +
                   "] after [" + (i > 0 ? Context(Shown(parts[i - 1], tags), 1000000) : std::string()) +
                   "] where the text reads [" + Context(source, *reached.rbegin()) + "]";
        reached = std::move(next);
    }
    const std::size_t pos = *reached.rbegin();
    for (std::size_t k = pos; k < source.size(); ++k)
        if (source[k] != u' ' && source[k] != u'\n')
            return "after " + std::to_string(parts.size()) + " parts the text goes on [" + Context(source, k) + "]";
    return "";
}

// A memo's settings: a narrow box, tags, word breaks, wrapping.
struct Setup {
    bool tags = false, wordBreak = false, wordWrap = true;
    int width = 40, height = 40;

    void Apply(qlr::TqlrCustomMemoView& memo) const
    {
        memo.SetBounds(0, 0, width, height);
        memo.Font()->SetName("Courier New");
        memo.Font()->SetSize(10);
        memo.SetWordBreak(wordBreak);
        memo.SetWordWrap(wordWrap);
        memo.SetAllowHTMLTags(tags);
    }
    std::string Describe() const
    {
        return "tags " + std::to_string(tags) + " word break " + std::to_string(wordBreak) + " wrap " +
               std::to_string(wordWrap) + " box " + std::to_string(width) + "x" + std::to_string(height);
    }
};

// Boxes from less than a letter to about a dozen letters wide, one to five
// lines high.
inline Setup RandomSetup(std::mt19937& rng)
{
    Setup s;
    s.tags = rng() % 2 == 0;
    s.wordBreak = rng() % 2 == 0;
    s.wordWrap = rng() % 8 != 0;
    s.width = 6 + static_cast<int>(rng() % 110);
    s.height = 16 + static_cast<int>(rng() % 64);
    return s;
}

// A text of about the given number of pieces: words longer than any line,
// short words, blanks, line ends of each kind, Cyrillic words with break
// points, characters beyond 16 bits, punctuation and (with tags) style tags.
inline std::string RandomText(std::mt19937& rng, bool tags, std::size_t pieces)
{
    static const char* const kWords[] = {
        "abcdefghijklmnopqrstuvwxyz0123456789", "eclipse ", "of ", "the ", "Sun", " ", "  ",
        "\xd0\xb7\xd0\xb0\xd1\x82\xd0\xbc\xd0\xb5\xd0\xbd\xd0\xb8\xd0\xb5 ",  // a Cyrillic word and a blank
        "\xd0\xbf\xd1\x80\xd0\xbe\xd1\x82\xd1\x8f\xd0\xb6\xd1\x91\xd0\xbd\xd0\xbd\xd0\xbe\xd1\x81\xd1\x82\xd1\x8c",
        "\xf0\x9f\x98\x80", "-", ".", ",", "\r\n", "\n", "\r", "<", ">"};
    // With tags, no bare ">": one right after a closing tag makes that tag
    // literal text in the whole line but a tag in a part cut just after it.
    static const char* const kTags[] = {"<b>", "</b>", "<i>", "</i>", "<u>", "</u>", "<font color=red>", "</font>",
                                        "<sub>", "</sub>", "<nowrap>", "</nowrap>", "<strike>", "</strike>"};
    constexpr std::size_t nWords = sizeof kWords / sizeof kWords[0], nTags = sizeof kTags / sizeof kTags[0];
    std::string text;
    for (std::size_t k = 0; k < pieces; ++k)
        text += tags && rng() % 4 == 0 ? kTags[rng() % nTags] : kWords[rng() % (tags ? nWords - 1 : nWords)];
    return text;
}

} // namespace textsplit
