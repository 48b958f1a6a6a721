/*
 * Keeps a list of UTF-16 lines, each paired with an integer object, and converts between
 * single-byte code-page text and UTF-16. Lines enter through Add, Insert, SetText or the loaders
 * and leave through Text, AssignTo or the savers. SetText and LoadFromWStream share SplitText, and
 * SaveToStream writes the exact form that LoadFromStream recognises by its FEFF mark. The
 * code-page routines first resolve a charset and an optional page through RealCodePage, then send
 * the symbol page to a byte-to-private-use mapping and every other page to the rtl converters. The
 * single-byte routines at the end give 1-based search and case-insensitive replacement on byte
 * strings.
 */
#include "report/qlrUnicodeUtils.h"

#include <algorithm>

#include "platform/rtl/CodePages.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Strings.h"

namespace qlr {

// ---------------------------------------------------------------- list

int TqlrWideStrings::Add(std::u16string_view s)
{
    // A new item starts with object 0, and the returned index is the last position: Add on a list
    // of 3 returns 3.
    FItems.push_back(Item{std::u16string(s), 0});
    return Count() - 1;
}

int TqlrWideStrings::AddObject(std::u16string_view s, intptr_t object)
{
    int i = Add(s);
    FItems[i].Object = object;
    return i;
}

void TqlrWideStrings::AddStrings(const TqlrWideStrings& strings)
{
    // Adding a list to itself would walk FItems while push_back may reallocate it. The snapshot
    // fixes the count, so a list of 2 lines becomes 4 lines.
    if (&strings == this) {
        std::vector<Item> copy = FItems;
        for (const Item& it : copy) AddObject(it.S, it.Object);
        return;
    }
    for (const Item& it : strings.FItems) AddObject(it.S, it.Object);
}

void TqlrWideStrings::Insert(int index, std::u16string_view s)
{
    // Count is read before Add runs, so for index = Count the new item lands at exactly that
    // index.
    if (index >= 0 && index < Count())
        FItems[index].S = std::u16string(s);
    else if (index == Count())
        Add(s);
    else
        throw rtl::Exception("Wide String Out of Bounds");
}

void TqlrWideStrings::InsertItem(int index, std::u16string_view s)
{
    if (index < 0 || index > Count())
        throw rtl::EListError("List index out of bounds (" + rtl::IntToStr(index) + ")");
    // The new item gets object 0; inserting at Count appends.
    FItems.insert(FItems.begin() + index, Item{std::u16string(s), 0});
}

void TqlrWideStrings::Delete(int index)
{
    if (index < 0 || index >= Count())
        throw rtl::EListError("List index out of bounds (" + rtl::IntToStr(index) + ")");
    FItems.erase(FItems.begin() + index);
}

int TqlrWideStrings::IndexOf(std::u16string_view s) const
{
    // Compares UTF-16 units exactly, with case counting; when a line appears twice, the first
    // index is returned.
    for (int i = 0; i < Count(); ++i)
        if (FItems[i].S == s) return i;
    return -1;
}

std::u16string TqlrWideStrings::Strings(int index) const
{
    return index >= 0 && index < Count() ? FItems[index].S : std::u16string();
}

intptr_t TqlrWideStrings::Objects(int index) const
{
    return index >= 0 && index < Count() ? FItems[index].Object : 0;
}

void TqlrWideStrings::SetObjects(int index, intptr_t object)
{
    // A write outside the list has no effect, matching Objects returning 0 there.
    if (index >= 0 && index < Count()) FItems[index].Object = object;
}

std::u16string TqlrWideStrings::Text() const
{
    std::u16string t;
    // Every line, the last one included, ends with CR LF, so an empty list gives an empty text.
    // SetText(Text()) gives back the same lines when no line holds a break or a NUL.
    for (const Item& it : FItems) {
        t += it.S;
        t += u"\r\n";
    }
    return t;
}

void TqlrWideStrings::SetText(std::u16string_view text)
{
    SplitText(text, true);
}

void TqlrWideStrings::SplitText(std::u16string_view text, bool endAtNul)
{
    Clear();
    std::size_t i = 0;
    // find returns npos when the text has no NUL, and min turns that into the full length. For
    // example, u"ab\0cd" with endAtNul gives n = 2, so only "ab" is split.
    const std::size_t n = endAtNul ? std::min(text.find(u'\0'), text.size()) : text.size();
    while (i < n) {
        std::size_t start = i;
        while (i < n && text[i] != u'\n' && text[i] != u'\r' && text[i] != 0x2028) ++i;
        Add(text.substr(start, i - start));
        // At most one CR, then one LF, then one U+2028 are skipped. So "a\r\n\r\nb" gives "a", "",
        // "b", and a text ending in a break adds no empty last line.
        if (i < n && text[i] == u'\r') ++i;
        if (i < n && text[i] == u'\n') ++i;
        if (i < n && text[i] == 0x2028) ++i;
    }
}

void TqlrWideStrings::Assign(const TqlrWideStrings& source)
{
    // Self-assignment must return early, because Clear would empty the source before AddStrings
    // reads it.
    if (&source == this) return;
    Clear();
    AddStrings(source);
}

void TqlrWideStrings::Assign(const rtl::TStringList& source)
{
    // Each UTF-8 line is converted to UTF-16, and the object pointer is kept as its integer value.
    Clear();
    for (int i = 0; i < source.Count(); ++i)
        AddObject(rtl::UTF8ToUTF16(source[i]), reinterpret_cast<intptr_t>(source.Objects(i)));
}

void TqlrWideStrings::AssignTo(rtl::TStringList& dest) const
{
    // BeginUpdate is matched by EndUpdate on the normal path and on the exception path, so a
    // conversion that throws does not leave dest in update mode.
    dest.BeginUpdate();
    try {
        dest.Clear();
        for (const Item& it : FItems)
            dest.AddObject(rtl::UTF16ToUTF8(it.S), reinterpret_cast<rtl::TObject*>(it.Object));
    } catch (...) {
        dest.EndUpdate();
        throw;
    }
    dest.EndUpdate();
}

void TqlrWideStrings::LoadFromFile(const std::string& fileName)
{
    rtl::TFileStream in(fileName, rtl::fmOpenRead | rtl::fmShareDenyWrite, rtl::TFileKinds::RegularOnly);
    LoadFromStream(in);
}

void TqlrWideStrings::LoadFromStream(rtl::TStream& stream)
{
    // Only the bytes from the current position on are considered, so a stream that is already
    // partly read loads from there.
    const int64_t n = stream.Size() - stream.Position();
    if (n >= 2) {
        uint8_t mark[2];
        stream.ReadBuffer(mark, 2);
        // The two bytes are read as a little-endian number: FF FE gives 0xFEFF and selects UTF-16.
        // Any other pair is put back by seeking two bytes back.
        if ((mark[0] | (mark[1] << 8)) == 0xFEFF) {
            LoadFromWStream(stream);
            return;
        }
        stream.Seek(-2, rtl::TSeekOrigin::soCurrent);
    }
    std::string bytes = stream.ReadAll();
    // Without the mark, each byte is a character of the system ANSI page, and SetText ends the
    // text at its first NUL.
    SetText(rtl::CodePageToUTF16(bytes, rtl::AnsiCodePage()));
}

void TqlrWideStrings::LoadFromWStream(rtl::TStream& stream)
{
    std::string bytes = stream.ReadAll();
    // Two bytes make one UTF-16 unit, low byte first, and an odd last byte is left out of the
    // count. For example, 5 bytes give 2 units, and the fifth byte turns into the U+FFFD added
    // below.
    std::u16string text(bytes.size() / 2, u'\0');
    for (std::size_t i = 0; i < text.size(); ++i)
        text[i] = static_cast<char16_t>(static_cast<uint8_t>(bytes[2 * i]) |
                                        (static_cast<uint8_t>(bytes[2 * i + 1]) << 8));
    // A character cut off at the file's end (a last odd byte, or the high
    // half of a pair without its low half) is not lost without a trace, nor
    // kept as half a character: it reads as one replacement character.
    const bool cutInPair = !text.empty() && text.back() >= 0xD800 && text.back() <= 0xDBFF;
    if (cutInPair) text.pop_back();
    if (cutInPair || bytes.size() % 2 != 0) text += u'\uFFFD';
    // The writer writes a NUL as any other character of its line.
    SplitText(text, false);
}

void TqlrWideStrings::SaveToFile(const std::string& fileName) const
{
    // The whole save, including the line-break check, runs inside the callback given to
    // WriteFileAtomic.
    rtl::WriteFileAtomic(fileName, [this](rtl::TStream& out) { SaveToStream(out); });
}

// A line holding a break would read back as two: refused before a byte
// is written, so that the file (written beside and renamed) stays as it was.
void TqlrWideStrings::RefuseLineBreaks() const
{
    // The index in the message is 0-based, the same index that Strings takes.
    for (std::size_t i = 0; i < FItems.size(); ++i)
        if (FItems[i].S.find_first_of(u"\r\n\u2028") != std::u16string::npos)
            throw rtl::Exception("Line " + rtl::IntToStr(static_cast<int>(i)) +
                                 " cannot be saved: it holds a line break (CR, LF or U+2028), which would be read "
                                 "back as two lines");
}

void TqlrWideStrings::SaveToStream(rtl::TStream& stream) const
{
    RefuseLineBreaks();
    // UTF-16 little-endian behind its byte-order mark, which LoadFromStream
    // needs to tell it from single-byte text.
    std::u16string text = u"\uFEFF" + Text();
    // Each unit becomes two bytes, low byte first. For example, the mark U+FEFF is written as FF
    // FE, the bytes LoadFromStream tests for.
    std::string bytes(text.size() * 2, '\0');
    for (std::size_t i = 0; i < text.size(); ++i) {
        bytes[2 * i] = static_cast<char>(text[i] & 0xFF);
        bytes[2 * i + 1] = static_cast<char>(text[i] >> 8);
    }
    stream.WriteString(bytes);
}

// ---------------------------------------------------------------- code pages

namespace {

constexpr uint32_t kOemPseudoPage = 1;
constexpr uint32_t kMacPseudoPage = 2;
// Pages 1 and 2 are internal markers that RealCodePage turns into real pages. The symbol page is
// handled by the two conversion functions themselves instead of the rtl converters.
constexpr uint32_t kSymbolPage = 42;

// The symbol page: bytes from 32 on stand for the private-use characters
// U+F020 to U+F0FF, the control bytes for themselves.
std::u16string SymbolToWide(std::string_view s)
{
    std::u16string r;
    r.reserve(s.size());
    for (char c : s) {
        const auto b = static_cast<uint8_t>(c);
        // For example, byte 0x41 becomes U+F041, and byte 0x0A stays U+000A.
        r += static_cast<char16_t>(b < 0x20 ? b : 0xF000 + b);
    }
    return r;
}

std::string WideToSymbol(std::u16string_view s)
{
    std::string r;
    r.reserve(s.size());
    for (char16_t c : s) {
        // The reverse mapping also takes plain characters up to U+00FF as their own byte, so both
        // U+0041 and U+F041 give 0x41; anything else gives '?'.
        if (c < 0x20) r += static_cast<char>(c);
        else if (c >= 0xF020 && c <= 0xF0FF) r += static_cast<char>(c - 0xF000);
        else if (c <= 0xFF) r += static_cast<char>(c);
        else r += '?';
    }
    return r;
}

// A code page the conversion facility knows: the pseudo pages resolved.
uint32_t RealCodePage(uint8_t charset, uint32_t codePage)
{
    // Only code page 0 consults the charset, so only then can CodePageOfCharset raise EOSError for
    // an unmapped charset.
    if (codePage == 0) codePage = CodePageOfCharset(charset);
    if (codePage == kOemPseudoPage) return rtl::OemCodePage();
    // No Macintosh page here: its ASCII half is the ANSI page's.
    if (codePage == kMacPseudoPage || codePage == 3) return rtl::AnsiCodePage();
    return codePage;
}

} // namespace

uint32_t CodePageOfCharset(uint8_t charset)
{
    // The listed charsets are answered without the rtl table, and pseudo pages 1 and 2 are
    // returned unresolved for RealCodePage to resolve.
    switch (charset) {
    case 0: return rtl::AnsiCodePage();     // ANSI
    case 1: return rtl::AnsiCodePage();     // default
    case 2: return kSymbolPage;             // SYMBOL
    case 77: return kMacPseudoPage;
    case 130: return 1361;                  // JOHAB
    case 255: return kOemPseudoPage;
    default: break;
    }
    // Every charset with a page of its own maps off the ANSI page.
    uint32_t cp = rtl::CharsetToCodePage(charset);
    // Charsets 0 and 1 were answered above, so a result equal to the ANSI page is taken as no
    // match and raises EOSError.
    if (cp == rtl::AnsiCodePage())
        throw rtl::EOSError("Character set " + rtl::IntToStr(charset) + " has no code page");
    return cp;
}

std::u16string AnsiTextToWide(std::string_view s, uint8_t charset, uint32_t codePage)
{
    const uint32_t cp = RealCodePage(charset, codePage);
    // The symbol page is converted here byte by byte; every other page goes to the rtl converter.
    return cp == kSymbolPage ? SymbolToWide(s) : rtl::CodePageToUTF16(s, cp);
}

std::string WideTextToAnsi(std::u16string_view s, uint8_t charset, uint32_t codePage)
{
    const uint32_t cp = RealCodePage(charset, codePage);
    return cp == kSymbolPage ? WideToSymbol(s) : rtl::UTF16ToCodePage(s, cp);
}

uint32_t LocaleOfCharset(uint8_t charset)
{
    switch (charset) {
    case 128: return 1041;
    case 129: return 1042;
    case 130: return 2066;
    case 134: return 2052;
    case 136: return 3076;
    case 161: return 1032;
    case 162: return 1055;
    case 163: return 1066;
    case 177: return 1037;
    case 178: return 13313;
    case 186: return 1061;
    case 204: return 1049;
    case 222: return 1054;
    case 238: return 1029;
    default: return 1024;
    }
}

// ---------------------------------------------------------------- single-byte

std::string AnsiLowerCaseASCII(std::string_view s)
{
    std::string r(s);
    for (char& c : r)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    return r;
}

std::string AnsiUpperText(std::string_view s) { return rtl::AnsiUpperCase(s); }

int AnsiTextPos(std::string_view subStr, std::string_view s)
{
    // An empty pattern reports no match, so AnsiStringReplace stops instead of matching at every
    // position.
    if (subStr.empty()) return 0;
    return rtl::Pos(subStr, s);
}

std::string AnsiStringReplace(std::string_view s, std::string_view oldPattern,
                              std::string_view newPattern, int flags)
{
    std::string search(s), pattern(oldPattern);
    if (flags & rfIgnoreCase) {
        search = AnsiUpperText(s);
        pattern = AnsiUpperText(oldPattern);
        // Positions in the upper-cased copy must be positions in S.
        if (search.size() != s.size() || pattern.size() != oldPattern.size()) {
            search = rtl::UpperCase(s);
            pattern = rtl::UpperCase(oldPattern);
        }
    }
    // The text not yet copied, and the same stretch of the text searched:
    // each match moves both past it, so the text is read once.
    std::string result;
    std::string_view rest(s);
    std::string_view view(search);
    while (!view.empty()) {
        // p is 1-based in view, which covers the same stretch as rest. For example, "aXbX" with
        // pattern "X", replacement "yy" and rfReplaceAll: p = 2 copies "a", then p = 2 in "bX"
        // copies "b", which gives "ayybyy".
        int p = AnsiTextPos(pattern, view);
        if (p == 0) break;
        result += rest.substr(0, static_cast<std::size_t>(p - 1));
        result += newPattern;
        std::size_t cut = static_cast<std::size_t>(p - 1) + oldPattern.size();
        // min keeps remove_prefix within the length of each view.
        rest.remove_prefix(std::min(cut, rest.size()));
        view.remove_prefix(std::min(cut, view.size()));
        // Without rfReplaceAll, the loop ends after the first match and the remaining text is
        // copied unchanged.
        if (!(flags & rfReplaceAll)) break;
    }
    result += rest;
    return result;
}

} // namespace qlr
