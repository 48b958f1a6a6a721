// Readers of the six Unicode data formats, on small blocks made here, and
// the case-insensitive locale comparison.
#include <gtest/gtest.h>

#include <algorithm>

#include "dbgrids/ucl/UclUnicode.h"

using namespace ucl;
using C = TCharacterCategory;

namespace {

// Builds data blocks in the readers' byte layout. u8 adds one byte, u32 four bytes low byte first,
// and cp a code point in three bytes low byte first. seq adds a length byte and then that many
// code points. Each call returns the builder, so calls chain.
struct TBytes {
    std::string b;
    TBytes& u8(uint32_t v) { b += static_cast<char>(v); return *this; }
    TBytes& u32(uint32_t v) { for (int i = 0; i < 4; ++i) b += static_cast<char>(v >> (8 * i)); return *this; }
    TBytes& cp(char32_t v) { for (int i = 0; i < 3; ++i) b += static_cast<char>(v >> (8 * i)); return *this; }
    TBytes& seq(std::initializer_list<char32_t> s) { u8(static_cast<uint32_t>(s.size())); for (char32_t c : s) cp(c); return *this; }
};

} // namespace

TEST(UclUnicode, CaseMappings)
{
    TBytes d;
    // Case block: an entry count, then per entry a code point and four sequences. Index 0 is fold,
    // 1 lower, 2 title and 3 upper, as the Mapping results below show.
    d.u32(2);
    d.cp(0x61).seq({}).seq({}).seq({0x41}).seq({0x41});
    d.cp(0x1C5).seq({0x1C6}).seq({0x1C6}).seq({0x1C5}).seq({0x1C4});
    TUnicodeCaseTable t = ReadUnicodeCase(d.b);
    // An empty sequence stands for the code point itself, and a code point with no entry maps to
    // itself too.
    EXPECT_EQ(t.Mapping(0x61, TCaseType::ctFold), TCodeSequence{0x61});  // empty: itself
    EXPECT_EQ(t.Mapping(0x61, TCaseType::ctUpper), TCodeSequence{0x41});
    EXPECT_EQ(t.Mapping(0x1C5, TCaseType::ctLower), TCodeSequence{0x1C6});
    EXPECT_EQ(t.Mapping(0x1C5, TCaseType::ctTitle), TCodeSequence{0x1C5});
    EXPECT_EQ(t.Mapping(0x1C5, TCaseType::ctUpper), TCodeSequence{0x1C4});
    EXPECT_EQ(t.Mapping(0x5A, TCaseType::ctLower), TCodeSequence{0x5A});  // absent
}

TEST(UclUnicode, CategoriesCombiningAndNumbers)
{
    // Category block: records of a category byte, a range count, and that many start and end code
    // points. Five categories each cover 'A'..'F', so 0x41 carries all five. The surrogate range
    // checks a point inside a range, not only its ends.
    TBytes cat;
    for (C c : {C::ccLetterUppercase, C::ccLeftToRight, C::ccHexDigit, C::ccAssigned, C::ccASCIIHexDigit})
        cat.u8(static_cast<uint32_t>(c)).u32(1).cp(0x41).cp(0x46);
    cat.u8(static_cast<uint32_t>(C::ccOtherSurrogate)).u32(1).cp(0xD800).cp(0xDFFF);
    TUnicodeCategoryTable ct = ReadUnicodeCategories(cat.b);
    EXPECT_EQ(ct.CategoriesOf(0x41), (TCharacterCategories{C::ccLetterUppercase, C::ccLeftToRight, C::ccHexDigit,
                                                           C::ccAssigned, C::ccASCIIHexDigit}));
    EXPECT_EQ(ct.CategoriesOf(0xDABC), TCharacterCategories{C::ccOtherSurrogate});

    TBytes comb;
    // Combining block: a class byte, a range count and the ranges. 0x301 lies inside 0x300..0x314,
    // so its class is 230; outside every range the class is 0.
    comb.u8(1).u8(1).cp(0x334).cp(0x338);
    comb.u8(230).u8(1).cp(0x300).cp(0x314);
    TUnicodeCombiningTable cb = ReadUnicodeCombining(comb.b);
    EXPECT_EQ(cb.ClassOf(0x301), 230);
    EXPECT_EQ(cb.ClassOf(0x334), 1);
    EXPECT_EQ(cb.ClassOf(0x41), 0);

    TBytes num;
    // Numbers block: a one-byte count of fractions, each as a four-byte numerator and denominator
    // (5/1, 1/2 and -1/2 here). Then comes a four-byte count of code points, each followed by a
    // one-byte index into the fractions. 0x35 points at index 0 (5/1) and 0xBD at index 1 (1/2).
    // The -1 is written as its 32-bit two's complement and read back signed.
    num.u8(3).u32(5).u32(1).u32(1).u32(2).u32(static_cast<uint32_t>(-1)).u32(2);
    num.u32(2).cp(0x35).u8(0).cp(0xBD).u8(1);
    TUnicodeNumberTable nt = ReadUnicodeNumbers(num.b);
    TUcNumber n;
    // NumberOf fills n and returns true only for a listed code point; for others it returns false.
    ASSERT_TRUE(nt.NumberOf(0xBD, n));
    EXPECT_EQ(n.Numerator, 1);
    EXPECT_EQ(n.Denominator, 2);
    ASSERT_TRUE(nt.NumberOf(0x35, n));
    EXPECT_EQ(n.Numerator, 5);
    EXPECT_EQ(nt.Numbers[2].Numerator, -1);
    EXPECT_FALSE(nt.NumberOf(0x41, n));
}

TEST(UclUnicode, DecompositionsAndCompositions)
{
    TBytes dec;
    dec.u32(2);
    // Decomposition entry: code point, leaf count byte, tag byte, then the leaves. Tag byte 0
    // reads as cftCanonical.
    dec.cp(0xA0).u8(1).u8(static_cast<uint32_t>(TCompatibilityFormattingTag::cftNoBreak)).cp(0x20);
    dec.cp(0xC0).u8(2).u8(0).cp(0x41).cp(0x300);
    TUnicodeDecompositionTable dt = ReadUnicodeDecomposition(dec.b);
    ASSERT_NE(dt.Find(0xA0), nullptr);
    EXPECT_EQ(dt.Find(0xA0)->Tag, TCompatibilityFormattingTag::cftNoBreak);
    EXPECT_EQ(dt.Find(0xA0)->Leaves, TCodeSequence{0x20});
    EXPECT_EQ(dt.Find(0xC0)->Tag, TCompatibilityFormattingTag::cftCanonical);
    EXPECT_EQ(dt.Find(0xC0)->Leaves, (TCodeSequence{0x41, 0x300}));

    TBytes comp;
    // Composition block: an entry count, then per entry the composed code point and its sequence.
    // Two entries share one sequence here.
    comp.u32(2).cp(0x384).seq({0x20, 0x301}).cp(0xB4).seq({0x20, 0x301});
    TUnicodeCompositionTable cp = ReadUnicodeComposition(comp.b);
    EXPECT_EQ(cp.Compose({0x20, 0x301}), 0x384u);  // the first of equal sequences
    // Only a whole sequence matches: {0x20}, a prefix of the listed sequence, composes to 0.
    EXPECT_EQ(cp.Compose({0x20}), 0u);
}

// Each reader throws EUclError rather than return a partial table. The cases are a count larger
// than the data behind it, a count of 0xFFFFFFFF with no data, a category byte of 200 outside the
// enumeration, and a number index of 4 where only one fraction exists.
TEST(UclUnicode, MalformedBlocksAreRefusedWhole)
{
    TBytes d;
    d.u32(5).cp(0x61).seq({}).seq({});  // promises five entries, holds less than one
    EXPECT_THROW(ReadUnicodeCase(d.b), EUclError);
    TBytes huge;
    huge.u32(0xFFFFFFFF);
    EXPECT_THROW(ReadUnicodeDecomposition(huge.b), EUclError);
    TBytes badCat;
    badCat.u8(200).u32(0);
    EXPECT_THROW(ReadUnicodeCategories(badCat.b), EUclError);
    TBytes badIndex;
    badIndex.u8(1).u32(1).u32(1).u32(1).cp(0x31).u8(4);
    EXPECT_THROW(ReadUnicodeNumbers(badIndex.b), EUclError);
}

TEST(UclUnicode, LocaleComparisonIgnoresCase)
{
    // Results are -1, 0 and 1. Case is ignored for accented letters too, and the Ansi variant also
    // ignores case.
    EXPECT_EQ(LocaleCompareText(u"Ärger", u"ärger"), 0);
    EXPECT_EQ(LocaleCompareText(u"abc", u"ABD"), -1);
    EXPECT_EQ(LocaleCompareText(u"b", u"A"), 1);
    EXPECT_EQ(LocaleCompareTextAnsi(u"Zebra", u"zebra"), 0);
}

// The blocks the program carries, built from the system's Unicode database
// (version 15.0 in Debian 12, where the formats were laid down for 5.2:
// hence more entries than the first data had).
// The blocks hold the characters of Unicode 5.2, whatever database the
// build machine has: none assigned later appears in any of them.
TEST(UclUnicode, TheProgramCarriesTheSixBlocks)
{
    // An unknown resource name yields an empty block rather than an error.
    EXPECT_TRUE(UnicodeDataResource("NOSUCH").empty());
    {
        // A code point absent from every table reads as an empty category set, class 0, a null
        // decomposition and no case entry, which the loop relies on.
        TUnicodeCategoryTable cats = ReadUnicodeCategories(UnicodeDataResource("CATEGORIES"));
        TUnicodeCombiningTable comb = ReadUnicodeCombining(UnicodeDataResource("COMBINING"));
        TUnicodeDecompositionTable dec = ReadUnicodeDecomposition(UnicodeDataResource("DECOMPOSITION"));
        TUnicodeCaseTable cases = ReadUnicodeCase(UnicodeDataResource("CASE"));
        // Rupee sign (6.0), a Latin letter of 6.1, an emoji (6.1), a combining
        // mark of 7.0, Georgian capitals (11.0), a CJK ideograph of 13.0.
        for (char32_t later : {U'\u20B9', U'\uA792', U'\U0001F600', U'\u1AB0', U'\u1C90', U'\u9FFC'}) {
            EXPECT_TRUE(cats.CategoriesOf(later).Empty()) << std::hex << uint32_t(later);
            EXPECT_EQ(comb.ClassOf(later), 0);
            EXPECT_EQ(dec.Find(later), nullptr);
            EXPECT_EQ(cases.Entries.count(later), 0u);
        }
        // A Georgian small letter had no capital in 5.2.
        EXPECT_EQ(cases.Entries.count(U'\u10D0'), 0u);
        EXPECT_FALSE(cats.CategoriesOf(U'\u9FCB').Empty());  // the last ideograph of 5.2
    }

    // The counts below pin the carried blocks exactly; any change in what goes into them changes
    // these numbers.
    TUnicodeCaseTable cases = ReadUnicodeCase(UnicodeDataResource("CASE"));
    EXPECT_EQ(cases.Entries.size(), 2110u);
    // Entries is keyed by code point and iterates from the lowest, here U+0041.
    EXPECT_EQ(cases.Entries.begin()->first, U'\u0041');
    const auto& a = cases.Entries.at(U'\u0061');
    // For 'a', fold and lower are empty (the letter itself), while title and upper are 'A'.
    EXPECT_TRUE(a[0].empty() && a[1].empty());
    EXPECT_EQ(a[2], TCodeSequence{U'\u0041'});
    EXPECT_EQ(a[3], TCodeSequence{U'\u0041'});
    const auto& dz = cases.Entries.at(U'\u01C5');
    EXPECT_EQ(dz[0], TCodeSequence{U'\u01C6'});
    EXPECT_EQ(dz[1], TCodeSequence{U'\u01C6'});
    EXPECT_EQ(dz[2], TCodeSequence{U'\u01C5'});
    EXPECT_EQ(dz[3], TCodeSequence{U'\u01C4'});
    // A mapping may hold several code points. Sharp s folds to "ss", titles to "Ss" and uppers to
    // "SS", yet its stored lower form is itself as a one-element sequence.
    EXPECT_EQ(cases.Mapping(U'\u00DF', TCaseType::ctFold), (TCodeSequence{U's', U's'}));
    EXPECT_EQ(cases.Mapping(U'\u00DF', TCaseType::ctTitle), (TCodeSequence{U'S', U's'}));
    EXPECT_EQ(cases.Mapping(U'\u00DF', TCaseType::ctUpper), (TCodeSequence{U'S', U'S'}));
    EXPECT_EQ(cases.Entries.at(U'\u00DF')[1], TCodeSequence{U'\u00DF'});

    TUnicodeCategoryTable cats = ReadUnicodeCategories(UnicodeDataResource("CATEGORIES"));
    EXPECT_EQ(cats.Blocks.size(), 81u);  // none for ccOtherUnassigned and ccDash
    TCharacterCategories want{C::ccLetterUppercase, C::ccLeftToRight, C::ccHexDigit, C::ccAssigned,
                              C::ccASCIIHexDigit};
    EXPECT_EQ(cats.CategoriesOf(U'\u0041'), want);
    // The surrogate category is held as the single range 0xD800..0xDFFF.
    for (const auto& [cat, ranges] : cats.Blocks) {
        if (cat != C::ccOtherSurrogate) continue;
        ASSERT_EQ(ranges.size(), 1u);
        EXPECT_EQ(ranges[0], (std::pair<char32_t, char32_t>{0xD800, 0xDFFF}));
    }
    // Blocks is sorted by strictly increasing category, so each category appears once.
    for (size_t i = 1; i < cats.Blocks.size(); ++i) EXPECT_LT(cats.Blocks[i - 1].first, cats.Blocks[i].first);

    TUnicodeCombiningTable comb = ReadUnicodeCombining(UnicodeDataResource("COMBINING"));
    // One block per combining class, from class 1 to class 240; class 0 is not stored, and ClassOf
    // returns it for any unlisted code point.
    EXPECT_EQ(comb.Blocks.size(), 54u);
    EXPECT_EQ(comb.Blocks.front().first, 1);
    EXPECT_EQ(comb.Blocks.back().first, 240);
    EXPECT_EQ(comb.ClassOf(U'\u0301'), 230);
    EXPECT_EQ(comb.ClassOf(U'\u0334'), 1);
    EXPECT_EQ(comb.ClassOf(U'a'), 0);

    TUnicodeDecompositionTable dec = ReadUnicodeDecomposition(UnicodeDataResource("DECOMPOSITION"));
    EXPECT_EQ(dec.Entries.size(), 5516u);
    EXPECT_EQ(dec.Find(U'\u00A0')->Tag, TCompatibilityFormattingTag::cftNoBreak);
    EXPECT_EQ(dec.Find(U'\u00A0')->Leaves, TCodeSequence{U' '});
    EXPECT_EQ(dec.Find(U'\u00C0')->Tag, TCompatibilityFormattingTag::cftCanonical);
    EXPECT_EQ(dec.Find(U'\u00C0')->Leaves, (TCodeSequence{U'A', U'\u0300'}));
    EXPECT_EQ(dec.Find(U'\u1E08')->Leaves, (TCodeSequence{U'C', U'\u0327', U'\u0301'}));
    EXPECT_EQ(dec.Find(U'\uAC00'), nullptr);  // Hangul syllables are not listed
    // The longest decomposition has 18 leaves.
    size_t longest = 0;
    for (const auto& [cp, d] : dec.Entries) longest = std::max(longest, d.Leaves.size());
    EXPECT_EQ(longest, 18u);

    TUnicodeCompositionTable comp = ReadUnicodeComposition(UnicodeDataResource("COMPOSITION"));
    EXPECT_EQ(comp.Entries.size(), 4398u);
    EXPECT_EQ(comp.Compose({U'\u0308', U'\u0301'}), 0u);  // U+0344 starts with a combining mark
    EXPECT_EQ(comp.Compose({U'A', U'\u0300'}), U'\u00C0');
    EXPECT_EQ(comp.Compose({U'\u0915', U'\u093C'}), 0u);  // U+0958 is excluded
    // pos gives the index of a code point's entry, or Entries.size() when it has none.
    auto pos = [&](char32_t cp) {
        for (size_t i = 0; i < comp.Entries.size(); ++i)
            if (comp.Entries[i].first == cp) return i;
        return comp.Entries.size();
    };
    // The two entries with the sequence U+0020 U+0301 sit next to each other with U+0384 first,
    // which is why Compose returns U+0384 for that sequence.
    EXPECT_LT(pos(U'\u0384'), pos(U'\u00B4'));
    EXPECT_EQ(pos(U'\u0384') + 1, pos(U'\u00B4'));
    EXPECT_EQ(pos(U'\u212B'), comp.Entries.size());  // a canonical singleton is left out

    TUnicodeNumberTable num = ReadUnicodeNumbers(UnicodeDataResource("NUMBERS"));
    // Numbers holds 114 distinct fractions, and Codes maps 1080 code points to them. The first ten
    // fractions are the digits, so for 0..9 the index equals the value.
    EXPECT_EQ(num.Numbers.size(), 114u);
    EXPECT_EQ(num.Codes.size(), 1080u);
    for (int i = 0; i <= 9; ++i) EXPECT_EQ(num.Numbers[i].Numerator, i);
    TUcNumber n;
    ASSERT_TRUE(num.NumberOf(U'\u00BD', n));
    EXPECT_EQ(n.Numerator, 1);
    EXPECT_EQ(n.Denominator, 2);
    ASSERT_TRUE(num.NumberOf(U'5', n));
    EXPECT_EQ(n.Numerator, 5);
    EXPECT_EQ(n.Denominator, 1);
    // U+0F33 shows that a negative numerator survives in the carried data.
    ASSERT_TRUE(num.NumberOf(U'\u0F33', n));
    EXPECT_EQ(n.Numerator, -1);
    EXPECT_EQ(n.Denominator, 2);
    // Codes is ordered by code point and starts at '0'.
    EXPECT_EQ(num.Codes.begin()->first, U'0');
}
