/*
 * Turns the byte blocks of six Unicode-data formats into lookup tables and supplies the locale
 * comparison chosen at start-up. Each reader walks its block with one TReader, which reads
 * little-endian fields, checks every read and count against the bytes left, and throws EUclError
 * naming the format on any shortfall or out-of-range value. A reader fills a local table and
 * returns it only if no read failed, and the lookup members then search those tables.
 * InitUclUnicode picks the wide or ANSI comparison from the running version record, and
 * LocaleCompareText calls it on first use if needed.
 */
#include "dbgrids/ucl/UclUnicode.h"

#include <atomic>
#include <memory>

#include "dbgrids/ucl/UclSynch.h"
#include "dbgrids/ucl/UclSysInfo.h"
#include "platform/rtl/CodePages.h"
#include "platform/sys/CharTypes.h"

namespace ucl {

namespace {

// Holds a cursor over a byte view it does not own, so the bytes must outlive the reader.
class TReader {
public:
    TReader(std::string_view b, const char* name) : FBytes(b), FName(name) {}
    bool AtEnd() const { return FPos >= FBytes.size(); }
    [[noreturn]] void Fail() const { throw EUclError(std::string("Invalid Unicode data: ") + FName); }
    uint32_t Byte()
    {
        // Every multi-byte field goes through Byte, so any field that runs past the end fails.
        if (FPos + 1 > FBytes.size()) Fail();
        return static_cast<uint8_t>(FBytes[FPos++]);
    }
    char32_t Code()
    {
        uint32_t a = Byte(), b = Byte(), c = Byte();
        // Three bytes, least significant first: 41 00 00 gives U+0041. Values above 0x10FFFF are
        // rejected.
        char32_t cp = a | (b << 8) | (c << 16);
        if (cp > 0x10FFFF) Fail();
        return cp;
    }
    uint32_t U32()
    {
        uint32_t a = Byte(), b = Byte(), c = Byte(), d = Byte();
        return a | (b << 8) | (c << 16) | (d << 24);
    }
    TCodeSequence Sequence(uint32_t n)
    {
        // Every caller here passes a byte-sized n, so n * 3 cannot overflow, and the whole
        // sequence must fit the bytes left before anything is read.
        if (n * 3 > FBytes.size() - FPos) Fail();
        TCodeSequence s;
        for (uint32_t i = 0; i < n; ++i) s.push_back(Code());
        return s;
    }
    // A count that the remaining bytes cannot hold is malformed, and never
    // a reason to reserve memory.
    uint32_t Count(uint32_t n, size_t minBytesEach)
    {
        // minBytesEach is the smallest encoding of one item, such as 7 for a CASE entry (3-byte
        // code plus four length bytes); with 20 bytes left, any count above 2 fails. A value of 0
        // skips the check.
        if (minBytesEach && n > (FBytes.size() - FPos) / minBytesEach) Fail();
        return n;
    }

private:
    std::string_view FBytes;
    const char* FName;
    size_t FPos = 0;
};

std::atomic<TUclCriticalSection*> gLoadLock{nullptr};
int (*gCompare)(const std::u16string&, const std::u16string&, uint32_t) = nullptr;

} // namespace

TCodeSequence TUnicodeCaseTable::Mapping(char32_t cp, TCaseType type) const
{
    auto it = Entries.find(cp);
    // No entry, or an empty mapping of that type, maps the code point to itself as a one-element
    // sequence.
    if (it == Entries.end() || it->second[static_cast<size_t>(type)].empty()) return {cp};
    return it->second[static_cast<size_t>(type)];
}

TCharacterCategories TUnicodeCategoryTable::CategoriesOf(char32_t cp) const
{
    TCharacterCategories set;
    // Every range of every block is checked and all matches are collected, so a code point can
    // fall in several categories.
    for (const auto& [cat, ranges] : Blocks)
        for (const auto& [first, last] : ranges)
            if (cp >= first && cp <= last) set.Include(cat);
    return set;
}

uint8_t TUnicodeCombiningTable::ClassOf(char32_t cp) const
{
    // The first block with a range containing cp decides the class; 0 when no range does.
    for (const auto& [cls, ranges] : Blocks)
        for (const auto& [first, last] : ranges)
            if (cp >= first && cp <= last) return cls;
    return 0;
}

const TDecomposition* TUnicodeDecompositionTable::Find(char32_t cp) const
{
    auto it = Entries.find(cp);
    return it == Entries.end() ? nullptr : &it->second;
}

char32_t TUnicodeCompositionTable::Compose(const TCodeSequence& seq) const
{
    // Linear scan in file order, where the first exact sequence match wins.
    for (const auto& [cp, s] : Entries)
        if (s == seq) return cp;
    return 0;
}

bool TUnicodeNumberTable::NumberOf(char32_t cp, TUcNumber& number) const
{
    auto it = Codes.find(cp);
    if (it == Codes.end() || it->second >= Numbers.size()) return false;
    number = Numbers[it->second];
    return true;
}

TUnicodeCaseTable ReadUnicodeCase(std::string_view bytes)
{
    TReader r(bytes, "CASE");
    TUnicodeCaseTable t;
    // The layout is a U32 entry count, then for each entry a code followed by four sequences, each
    // prefixed by its length.
    uint32_t n = r.Count(r.U32(), 7);
    for (uint32_t i = 0; i < n; ++i) {
        char32_t cp = r.Code();
        std::array<TCodeSequence, 4> m;
        // The sequences are read in TCaseType order (fold, lower, title, upper), which matches the
        // index Mapping uses.
        for (auto& seq : m) seq = r.Sequence(r.Byte());
        // A repeated code point overwrites the earlier entry.
        t.Entries[cp] = std::move(m);
    }
    return t;
}

TUnicodeCategoryTable ReadUnicodeCategories(std::string_view bytes)
{
    TReader r(bytes, "CATEGORIES");
    TUnicodeCategoryTable t;
    // Blocks repeat until the bytes run out: a category byte below kCharacterCategoryCount, a U32
    // range count, then ranges of two codes (6 bytes each).
    while (!r.AtEnd()) {
        uint32_t cat = r.Byte();
        if (cat >= kCharacterCategoryCount) r.Fail();
        uint32_t n = r.Count(r.U32(), 6);
        std::vector<std::pair<char32_t, char32_t>> ranges;
        for (uint32_t i = 0; i < n; ++i) {
            char32_t first = r.Code(), last = r.Code();
            ranges.emplace_back(first, last);
        }
        t.Blocks.emplace_back(static_cast<TCharacterCategory>(cat), std::move(ranges));
    }
    return t;
}

TUnicodeCombiningTable ReadUnicodeCombining(std::string_view bytes)
{
    TReader r(bytes, "COMBINING");
    TUnicodeCombiningTable t;
    while (!r.AtEnd()) {
        uint8_t cls = static_cast<uint8_t>(r.Byte());
        // Same layout as CATEGORIES but with a one-byte range count, and any byte value is taken
        // as the class.
        uint32_t n = r.Count(r.Byte(), 6);
        std::vector<std::pair<char32_t, char32_t>> ranges;
        for (uint32_t i = 0; i < n; ++i) {
            char32_t first = r.Code(), last = r.Code();
            ranges.emplace_back(first, last);
        }
        t.Blocks.emplace_back(cls, std::move(ranges));
    }
    return t;
}

TUnicodeDecompositionTable ReadUnicodeDecomposition(std::string_view bytes)
{
    TReader r(bytes, "DECOMPOSITION");
    TUnicodeDecompositionTable t;
    uint32_t n = r.Count(r.U32(), 5);
    for (uint32_t i = 0; i < n; ++i) {
        char32_t cp = r.Code();
        // The length comes before the tag, and the tag may not exceed cftCompat.
        uint32_t len = r.Byte();
        uint32_t tag = r.Byte();
        if (tag > static_cast<uint32_t>(TCompatibilityFormattingTag::cftCompat)) r.Fail();
        TDecomposition d;
        d.Tag = static_cast<TCompatibilityFormattingTag>(tag);
        d.Leaves = r.Sequence(len);
        t.Entries[cp] = std::move(d);
    }
    return t;
}

TUnicodeCompositionTable ReadUnicodeComposition(std::string_view bytes)
{
    TReader r(bytes, "COMPOSITION");
    TUnicodeCompositionTable t;
    uint32_t n = r.Count(r.U32(), 4);
    for (uint32_t i = 0; i < n; ++i) {
        char32_t cp = r.Code();
        // Entries are appended in order, so duplicate sequences are kept and Compose returns the
        // earliest.
        t.Entries.emplace_back(cp, r.Sequence(r.Byte()));
    }
    return t;
}

TUnicodeNumberTable ReadUnicodeNumbers(std::string_view bytes)
{
    TReader r(bytes, "NUMBERS");
    TUnicodeNumberTable t;
    // A byte count of numerator/denominator pairs (8 bytes each), then a U32 count of code entries
    // (3-byte code plus 1-byte index).
    uint32_t count = r.Count(r.Byte(), 8);
    for (uint32_t i = 0; i < count; ++i) {
        TUcNumber num;
        num.Numerator = static_cast<int32_t>(r.U32());
        num.Denominator = static_cast<int32_t>(r.U32());
        t.Numbers.push_back(num);
    }
    uint32_t codes = r.Count(r.U32(), 4);
    for (uint32_t i = 0; i < codes; ++i) {
        char32_t cp = r.Code();
        uint32_t index = r.Byte();
        // Each index must name a number read above, so every index in a table built here lies
        // inside Numbers.
        if (index >= count) r.Fail();
        t.Codes[cp] = static_cast<uint8_t>(index);
    }
    return t;
}

int AnsiCodePageOfLocale(uint32_t)
{
    // The locale argument is ignored; the code page comes from the runtime.
    return static_cast<int>(rtl::AnsiCodePage());
}

int LocaleCompareTextWide(const std::u16string& s1, const std::u16string& s2, uint32_t)
{
    return sys::LocaleCompareIgnoreCase(s1, s2);
}

int LocaleCompareTextAnsi(const std::u16string& s1, const std::u16string& s2, uint32_t locale)
{
    uint32_t page = static_cast<uint32_t>(AnsiCodePageOfLocale(locale));
    // Each text is converted to the code page and back, so the comparison sees only what survives
    // that round trip.
    auto trip = [page](const std::u16string& s) { return rtl::CodePageToUTF16(rtl::UTF16ToCodePage(s, page), page); };
    return sys::LocaleCompareIgnoreCase(trip(s1), trip(s2));
}

int LocaleCompareText(const std::u16string& s1, const std::u16string& s2, uint32_t locale)
{
    // Initialises on first use if needed, so a caller that skipped InitUclUnicode still gets a
    // chosen comparison.
    if (!gCompare) InitUclUnicode();
    return gCompare(s1, s2, locale);
}

void InitUclUnicode()
{
    if (!gLoadLock.load()) {
        auto* cs = new TUclCriticalSection();
        TUclCriticalSection* expected = nullptr;
        // Concurrent first calls may each build a section; the one whose compare_exchange fails
        // deletes its own.
        if (!gLoadLock.compare_exchange_strong(expected, cs)) delete cs;
    }
    // NT-family records, including the default one, choose the wide comparison.
    gCompare = RunningVersionRecord().PlatformId == kPlatformNT ? &LocaleCompareTextWide : &LocaleCompareTextAnsi;
}

void FinalizeUclUnicode()
{
    // Deletes the section and clears the pointer, so a later InitUclUnicode creates a new one.
    delete gLoadLock.exchange(nullptr);
}

} // namespace ucl
