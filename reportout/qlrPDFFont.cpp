// The PDF export's fonts: one record per font name and style with the
// glyphs used, text shaped into glyph numbers of the font program the
// screen draws with, and the six objects of each font (font file,
// descriptor, ToUnicode map, CID system information, descendant and
// Type 0 font).

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iterator>
#include <map>
#include <set>

#include "platform/gui/FontService.h"
#include "platform/gui/TextExtents.h"
#include "platform/rtl/CodePages.h"
#include "platform/rtl/Strings.h"
#include "report/qlrUtils.h"
#include "reportout/qlrExportPDF.h"

namespace qlr {

namespace {

std::string Hex4(unsigned v)
{
    char buf[8];
    std::snprintf(buf, sizeof buf, "%04X", v & 0xFFFFu);
    return buf;
}

// Six capital letters naming a subset of a font program (from its glyphs).
std::string SubsetTag(const std::vector<int>& glyphs)
{
    uint32_t h = 2166136261u;
    for (int g : glyphs) h = (h ^ static_cast<uint32_t>(g)) * 16777619u;
    std::string tag;
    for (int i = 0; i < 6; ++i) {
        tag += static_cast<char>('A' + h % 26);
        h /= 26;
    }
    return tag;
}

bool IsBold(const gui::TFont& f) { return f.Style().Contains(gui::TFontStyle::fsBold); }
bool IsItalic(const gui::TFont& f) { return f.Style().Contains(gui::TFontStyle::fsItalic); }

} // namespace

TqlrPDFFont::TqlrPDFFont(const gui::TFont& font) : SourceFont(std::make_unique<gui::TFont>())
{
    SourceFont->Assign(&font);
    Program = gui::TFontProgram::Find(font.Name(), IsBold(font), IsItalic(font));
    // A font without outline metrics is measured as "Arial".
    if (!Program) Program = gui::TFontProgram::Find("Arial", IsBold(font), IsItalic(font));
    ReadMetrics();
}

TqlrPDFFont::TqlrPDFFont(const gui::TFont& font, std::shared_ptr<const gui::TFontProgram> fallback)
    : SourceFont(std::make_unique<gui::TFont>()), Program(std::move(fallback)), Fallback(true)
{
    SourceFont->Assign(&font);
    ReadMetrics();
}

void TqlrPDFFont::ReadMetrics()
{
    if (!Program) return;
    const auto& m = Program->Metrics();
    const double k = 1000.0 / Program->UnitsPerEm();
    auto s = [k](int v) { return static_cast<int>(std::lround(v * k)); };
    FMetrics.BBoxLeft = s(m.BBoxLeft);
    FMetrics.BBoxBottom = s(m.BBoxBottom);
    FMetrics.BBoxRight = s(m.BBoxRight);
    FMetrics.BBoxTop = s(m.BBoxTop);
    FMetrics.ItalicAngle = m.ItalicAngle;
    FMetrics.Ascent = s(m.Ascent);
    FMetrics.Descent = s(m.Descent);
    // The internal leading: the cell height above the em.
    FMetrics.Leading = std::max(0, s(m.Ascent - m.Descent - Program->UnitsPerEm()));
    FMetrics.CapHeight = s(m.Ascent - m.Descent);
    FMetrics.Weight = m.Weight;
    FMetrics.AvgWidth = s(m.AvgWidth);
    FMetrics.MaxWidth = s(m.MaxWidth);
    FMetrics.DefaultChar = m.DefaultChar;
}

TqlrPDFFont::~TqlrPDFFont() = default;

namespace {

// Blanks and punctuation of the Latin and general ranges: they go with the
// piece of text around them.
bool IsNeutral(char32_t c)
{
    if (c < 0x80) return !((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'));
    return c == 0xA0 || (c >= 0x2000 && c <= 0x206F) || (c >= 0x3000 && c <= 0x3003);
}

// The code point at i and the number of code units it takes.
std::pair<char32_t, std::size_t> CodePointAt(std::u16string_view s, std::size_t i)
{
    const char16_t c = s[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF)
        return {0x10000 + ((char32_t(c) - 0xD800) << 10) + (char32_t(s[i + 1]) - 0xDC00), 2};
    return {c, 1};
}

// The code points of a text in reverse order, surrogate pairs kept whole.
std::u16string ReverseCodePoints(std::u16string_view text)
{
    std::u16string out;
    out.reserve(text.size());
    for (std::size_t i = text.size(); i > 0;) {
        std::size_t n = 1;
        if (i >= 2 && text[i - 1] >= 0xDC00 && text[i - 1] <= 0xDFFF && text[i - 2] >= 0xD800 && text[i - 2] <= 0xDBFF)
            n = 2;
        i -= n;
        out.append(text.substr(i, n));
    }
    return out;
}

// The text each glyph stands for: the whole text of its cluster (from the
// cluster's first code unit to the next cluster's) for one glyph of the
// cluster, the widest (a base rather than its zero-width marks), nothing
// for the others.  A ligature stands for all its letters, an emoji for its
// surrogate pair, a letter with a mark the font has no glyph for for both.
// The characters of a glyph are listed as they lie from left to right: a
// right-to-left cluster's in reverse, so that a reader putting the line
// into reading order turns them with the rest of it.
std::vector<std::u16string> ClusterTexts(const std::vector<gui::TFontProgram::TShapedGlyph>& glyphs,
                                         std::u16string_view text)
{
    // A map target is read by common readers as one token of at most 256
    // characters: a longer cluster text (a letter under dozens of marks) is
    // cut at characters into pieces of 60 units, spread over the cluster's
    // further glyphs.
    constexpr std::size_t kMaxTarget = 60;
    std::set<int> starts;
    for (const auto& g : glyphs) starts.insert(g.Cluster);
    std::map<int, std::vector<std::size_t>> members;   // cluster start -> its glyphs, the carrier first
    for (std::size_t i = 0; i < glyphs.size(); ++i) {
        std::vector<std::size_t>& m = members[glyphs[i].Cluster];
        m.push_back(i);
        if (glyphs[i].Advance > glyphs[m.front()].Advance) std::swap(m.front(), m.back());
    }
    std::vector<std::u16string> texts(glyphs.size());
    for (auto& [start, m] : members) {
        const auto next = starts.upper_bound(start);
        const int end = next == starts.end() ? static_cast<int>(text.size()) : *next;
        if (start < 0 || start >= end || end > static_cast<int>(text.size())) continue;
        // The carrier stays first, the others in glyph order.
        std::sort(m.begin() + 1, m.end());
        const std::u16string_view cluster =
            text.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(end - start));
        const std::u16string whole = glyphs[m.front()].RightToLeft ? ReverseCodePoints(cluster) : std::u16string(cluster);
        std::size_t from = 0;
        for (std::size_t k = 0; k < m.size() && from < whole.size(); ++k) {
            std::size_t n = std::min(kMaxTarget, whole.size() - from);
            if (n < whole.size() - from && whole[from + n - 1] >= 0xD800 && whole[from + n - 1] <= 0xDBFF) --n;
            texts[m[k]] = whole.substr(from, n);
            from += n;
        }
    }
    return texts;
}

// The characters of the Windows Latin code page: what a viewer's own fonts
// can be counted on to draw.
bool IsLatinText(char16_t c)
{
    static const char16_t kHigh[] = {0x20AC, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030,
                                     0x0160, 0x2039, 0x0152, 0x017D, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
                                     0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x017E, 0x0178};
    if ((c >= 0x20 && c < 0x7F) || (c >= 0xA0 && c <= 0xFF)) return true;
    return std::find(std::begin(kHigh), std::end(kHigh), c) != std::end(kHigh);
}

} // namespace

std::vector<TqlrPDFFont::TRun> TqlrPDFFont::SplitRuns(std::u16string_view text) const
{
    std::vector<TRun> runs;
    const std::u16string drawn = Fallback ? std::u16string(text) : gui::DrawnFontText(*SourceFont, text);
    // Text the font draws as other letters (Symbol) stays whole.
    if (!Program || Fallback || drawn.size() != text.size()) return {TRun{nullptr, std::u16string(text)}};
    for (std::size_t i = 0; i < drawn.size();) {
        const auto [c, n] = CodePointAt(drawn, i);
        const bool own = Program->GlyphIndex(c) != 0;
        std::shared_ptr<const gui::TFontProgram> program;
        if (!runs.empty() && runs.back().Program && (IsNeutral(c) || !own) && runs.back().Program->GlyphIndex(c) != 0)
            program = runs.back().Program;
        else if (!own && !IsNeutral(c))
            program = gui::TFontProgram::FindFallback(SourceFont->Name(), IsBold(*SourceFont), IsItalic(*SourceFont), c);
        // A fallback piece holds the characters as drawn; the font's own,
        // as written (it converts them itself).
        const std::u16string_view piece = (program ? std::u16string_view(drawn) : text).substr(i, n);
        if (runs.empty() || runs.back().Program != program) runs.push_back(TRun{program, {}});
        runs.back().Text += piece;
        i += n;
    }
    return runs;
}

std::u16string TqlrPDFFont::RemapString(std::u16string_view text, bool rightToLeft)
{
    std::u16string result;
    if (!Program || text.empty()) return result;
    const std::u16string drawn = Fallback ? std::u16string(text) : gui::DrawnFontText(*SourceFont, text);
    auto glyphs = Program->Shape(drawn, rightToLeft);
    // The glyphs of one line hold at most three per character.
    const std::size_t limit = 3 * drawn.size();
    if (glyphs.size() > limit) glyphs.resize(limit);
    const std::vector<std::u16string> texts = ClusterTexts(glyphs, drawn);
    for (std::size_t i = 0; i < glyphs.size(); ++i)
        result += static_cast<char16_t>(CodeFor(glyphs[i].Glyph, glyphs[i].Advance, texts[i]));
    return result;
}

int TqlrPDFFont::CodeFor(int glyph, int advance, const std::u16string& text)
{
    const auto key = std::make_pair(glyph, text);
    if (const auto it = FCodes.find(key); it != FCodes.end()) return it->second;
    int code = glyph >= 0 && glyph < 0x10000 && !FCodeTaken[static_cast<std::size_t>(glyph)] ? glyph : FreeCode();
    if (code < 0) {
        // Every code is taken: the glyph's first code, read as its first text.
        const auto it = std::find(UsedAlphabet.begin(), UsedAlphabet.end(), glyph);
        return it == UsedAlphabet.end() ? 0 : UsedCodes[static_cast<std::size_t>(it - UsedAlphabet.begin())];
    }
    FCodeTaken[static_cast<std::size_t>(code)] = true;
    FCodes.emplace(key, code);
    UsedAlphabet.push_back(glyph);
    Widths.push_back(static_cast<int>(std::lround(advance * 1000.0 / Program->UnitsPerEm())));
    UsedAlphabetUnicode.push_back(text);
    UsedCodes.push_back(code);
    if (code != glyph || Fallback || !StandardText(glyph, text)) FNeedsProgram = true;
    return code;
}

int TqlrPDFFont::FreeCode()
{
    while (FNextFree >= 0 && FCodeTaken[static_cast<std::size_t>(FNextFree)]) --FNextFree;
    return FNextFree;
}

bool TqlrPDFFont::StandardText(int glyph, const std::u16string& text) const
{
    return text.size() == 1 && IsLatinText(text[0]) && glyph != 0 && Program->GlyphIndex(text[0]) == glyph;
}

std::string TqlrPDFFont::CIDToGIDMap() const
{
    int last = -1;
    bool identity = true;
    for (std::size_t i = 0; i < UsedCodes.size(); ++i) {
        last = std::max(last, UsedCodes[i]);
        identity = identity && UsedCodes[i] == UsedAlphabet[i];
    }
    if (identity) return {};
    std::string map(2 * static_cast<std::size_t>(last + 1), '\0');
    for (std::size_t i = 0; i < UsedCodes.size(); ++i) {
        const auto at = 2 * static_cast<std::size_t>(UsedCodes[i]);
        map[at] = static_cast<char>((UsedAlphabet[i] >> 8) & 0xFF);
        map[at + 1] = static_cast<char>(UsedAlphabet[i] & 0xFF);
    }
    return map;
}

std::pair<long double, int> TqlrPDFFont::Advance(std::u16string_view text, bool rightToLeft) const
{
    if (!Program || text.empty()) return {0, 0};
    const std::u16string drawn = Fallback ? std::u16string(text) : gui::DrawnFontText(*SourceFont, text);
    auto glyphs = Program->Shape(drawn, rightToLeft);
    const std::size_t limit = 3 * drawn.size();
    if (glyphs.size() > limit) glyphs.resize(limit);
    const double k = 1000.0 / Program->UnitsPerEm();
    long double total = 0;
    // Each glyph counts with the width written for it, as a viewer places it.
    for (const auto& g : glyphs) total += std::lround(g.Advance * k);
    return {total, static_cast<int>(glyphs.size())};
}

std::string PDFFontName(const std::string& family, bool bold, bool italic)
{
    // "#" first, so that the escapes below stay as they are.
    std::string s = rtl::StringReplace(family, "#", "#23");
    static const std::pair<const char*, const char*> kEscapes[] = {
        {" ", "#20"}, {"(", "#28"}, {")", "#29"}, {"%", "#25"}, {"<", "#3C"}, {">", "#3E"},
        {"[", "#5B"}, {"]", "#5D"}, {"{", "#7B"}, {"}", "#7D"}, {"/", "#2F"}};
    for (const auto& [from, to] : kEscapes) s = rtl::StringReplace(s, from, to);
    std::string suffix = std::string(bold ? "Bold" : "") + (italic ? "Italic" : "");
    if (!suffix.empty()) s += "," + suffix;
    // Bytes of the code page above 127 as "#xx".
    std::string out;
    for (unsigned char c : rtl::UTF8ToCodePage(s, 1252)) {
        if (c >= 128) {
            char buf[4];
            std::snprintf(buf, sizeof buf, "#%02X", c);
            out += buf;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

std::string TqlrPDFFont::GetFontName() const
{
    // The glyph numbers and widths are those of the program found for the
    // font, so a viewer without the embedded program must find that very
    // face.  Its PostScript name (from its naming table) names the face
    // itself: a family with a style suffix can lead a viewer to another face
    // of the family ("DejaVu Sans" for a condensed or light face) whose
    // glyphs are wider than the widths written.  The name carries the style
    // already; a suffix added to it makes viewers look up another family.
    if (Program && !Program->PostScriptName().empty()) return PDFFontName(Program->PostScriptName(), false, false);
    // Without one: the family drawn with "," and the style.
    const std::string family = Program ? Program->FamilyName() : SourceFont->Name();
    return PDFFontName(family, IsBold(*SourceFont), IsItalic(*SourceFont));
}

std::string GlyphsToHex(std::u16string_view glyphs)
{
    std::string s;
    s.reserve(glyphs.size() * 4);
    for (char16_t g : glyphs) s += Hex4(g);
    return s;
}

std::string ToUnicodeMap(const std::string& cmapName, const std::vector<int>& codes,
                         const std::vector<std::u16string>& texts)
{
    std::string s;
    auto line = [&s](const std::string& t) { s += t + "\r\n"; };
    line("/CIDInit /ProcSet findresource begin");
    line("12 dict begin");
    line("begincmap");
    line("/CIDSystemInfo");
    line("<< /Registry (Adobe)");
    line("/Ordering (UCS)");
    line("/Supplement 0");
    line(">> def");
    line("/CMapName /" + cmapName + " def");
    line("/CMapType 2 def");
    line("1 begincodespacerange");
    line("<0000> <FFFF>");
    line("endcodespacerange");
    std::vector<std::size_t> mapped;
    for (std::size_t i = 0; i < codes.size() && i < texts.size(); ++i)
        if (!texts[i].empty()) mapped.push_back(i);
    // A bfchar block holds at most 100 mappings.
    for (std::size_t start = 0; start < mapped.size(); start += 100) {
        const std::size_t end = std::min(mapped.size(), start + 100);
        line(std::to_string(end - start) + " beginbfchar");
        for (std::size_t k = start; k < end; ++k) {
            const std::size_t i = mapped[k];
            std::string target;
            for (char16_t u : texts[i]) target += Hex4(u);
            line("<" + Hex4(static_cast<unsigned>(codes[i])) + "> <" + target + ">");
        }
        line("endbfchar");
    }
    line("endcmap");
    line("CMapName currentdict /CMap defineresource pop");
    line("end");
    line("end");
    return s;
}

int TqlrPDFExport::FindPageFont(const gui::TFont& font, const std::shared_ptr<const gui::TFontProgram>& fallback)
{
    auto same = [&](const TqlrPDFFont* f) {
        return f->SourceFont->Name() == font.Name() && f->SourceFont->Style() == font.Style() &&
               f->Fallback == (fallback != nullptr) && (!fallback || f->Program == fallback);
    };
    for (std::size_t i = 0; i < FPageFonts.size(); ++i)
        if (same(FPageFonts[i])) return static_cast<int>(i);
    TqlrPDFFont* found = nullptr;
    for (auto& f : FFonts)
        if (same(f.get())) {
            found = f.get();
            break;
        }
    if (!found) {
        FFonts.push_back(fallback ? std::make_unique<TqlrPDFFont>(font, fallback) : std::make_unique<TqlrPDFFont>(font));
        found = FFonts.back().get();
        found->Name = "/F" + std::to_string(FFonts.size() - 1);
    }
    FPageFonts.push_back(found);
    return static_cast<int>(FPageFonts.size() - 1);
}

void TqlrPDFExport::WriteFontObjects(TqlrPDFFont& font)
{
    std::string name = font.GetFontName();
    const std::string cmapName = rtl::StringReplace(name, ",", "+");
    const auto& m = font.Metrics();
    // A font whose text a viewer's own fonts could not draw from the map is
    // embedded whatever the option says: the reader sees what the preview
    // showed.
    const bool embed = EmbeddedFonts || font.NeedsProgram();
    int f = 0;
    if (embed) {
        f = NewObject();
        Line(std::to_string(f) + " 0 obj");
        std::string program;
        if (font.Program) {
            // Only the glyphs used, under their own numbers; the whole
            // program when no subset can be made.
            auto bytes = font.Program->Subset(font.UsedAlphabet);
            if (!bytes.empty()) name = SubsetTag(font.UsedAlphabet) + "+" + name;
            else bytes = font.Program->ProgramBytes();
            program.assign(bytes.begin(), bytes.end());
        }
        WriteStreamObject(f, program, Compressed, true);
    }
    const int d = NewObject();
    Line(std::to_string(d) + " 0 obj");
    Line("<<");
    Line("/Type /FontDescriptor");
    Line("/FontName /" + name);
    Line("/FontFamily /" + name);
    Line("/Flags 32");
    Line("/FontBBox [" + std::to_string(m.BBoxLeft) + " " + std::to_string(m.BBoxBottom) + " " +
         std::to_string(m.BBoxRight) + " " + std::to_string(m.BBoxTop) + " ]");
    Line("/ItalicAngle " + PDFNumber(m.ItalicAngle));
    Line("/Ascent " + std::to_string(m.Ascent));
    Line("/Descent " + std::to_string(m.Descent));
    Line("/Leading " + std::to_string(m.Leading));
    Line("/CapHeight " + std::to_string(m.CapHeight));
    Line("/StemV " + std::to_string(std::lround(std::pow(m.Weight / 65.0, 2)) + 50));
    Line("/AvgWidth " + std::to_string(m.AvgWidth));
    Line("/MxWidth " + std::to_string(m.MaxWidth));
    Line("/MissingWidth " + std::to_string(m.AvgWidth));
    if (embed) Line("/FontFile2 " + std::to_string(f) + " 0 R");
    Line(">>");
    Line("endobj");

    const int u = NewObject();
    Line(std::to_string(u) + " 0 obj");
    WriteStreamObject(u, ToUnicodeMap(cmapName, font.UsedCodes, font.UsedAlphabetUnicode), Compressed, true);

    // Codes other than their glyph numbers are drawn through a map.
    const std::string cidToGid = embed ? font.CIDToGIDMap() : std::string();
    int g = 0;
    if (!cidToGid.empty()) {
        g = NewObject();
        Line(std::to_string(g) + " 0 obj");
        WriteStreamObject(g, cidToGid, Compressed, false);
    }

    const int s = NewObject();
    Line(std::to_string(s) + " 0 obj");
    Line("<<");
    Line("/Registry (Adobe) /Ordering (Identity) /Supplement 0");
    Line(">>");
    Line("endobj");

    const int c = NewObject();
    Line(std::to_string(c) + " 0 obj");
    Line("<<");
    Line("/Type /Font");
    Line("/Subtype /CIDFontType2");
    Line("/BaseFont /" + name);
    Line("/CIDSystemInfo " + std::to_string(s) + " 0 R");
    Line("/FontDescriptor " + std::to_string(d) + " 0 R");
    if (g) Line("/CIDToGIDMap " + std::to_string(g) + " 0 R");
    Put("/W [ ");
    for (std::size_t i = 0; i < font.UsedCodes.size(); ++i)
        Put(std::to_string(font.UsedCodes[i]) + " [" + std::to_string(font.Widths[i]) + "] ");
    Line("]");
    Line(">>");
    Line("endobj");

    MarkObjectHere(font.Reference);
    Line(std::to_string(font.Reference) + " 0 obj");
    Line("<<");
    Line("/Type /Font");
    Line("/Subtype /Type0");
    Line("/BaseFont /" + name);
    Line("/Encoding /Identity-H");
    Line("/DescendantFonts [" + std::to_string(c) + " 0 R]");
    Line("/ToUnicode " + std::to_string(u) + " 0 R");
    Line(">>");
    Line("endobj");
}

} // namespace qlr
