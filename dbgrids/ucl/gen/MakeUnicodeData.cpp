// Writes the program's six "UNICODEDATA" blocks (case mappings, categories,
// combining classes, decompositions, compositions, numbers) in their compact
// byte formats, from the Unicode character database files of the system
// (UnicodeData.txt, SpecialCasing.txt, CaseFolding.txt, PropList.txt,
// BidiMirroring.txt, CompositionExclusions.txt, DerivedAge.txt), as a C++
// source that defines ucl::UnicodeDataResource.  Only the characters
// assigned up to Unicode 5.2 are taken (by DerivedAge.txt), with the
// mappings that stay among them.  The output is kept in the source tree
// (dbgrids/ucl/UnicodeDataBlocks.cpp); run this again only to remake it.
//
//   make_unicode_data <database folder> <output .cpp>
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Seq = std::vector<uint32_t>;

[[noreturn]] void Die(const std::string& why)
{
    std::fprintf(stderr, "make_unicode_data: %s\n", why.c_str());
    std::exit(1);
}

std::string Trim(const std::string& s)
{
    size_t a = s.find_first_not_of(" \t\r"), b = s.find_last_not_of(" \t\r");
    return a == std::string::npos ? std::string() : s.substr(a, b - a + 1);
}

std::vector<std::string> Split(const std::string& s, char sep)
{
    std::vector<std::string> out;
    std::string cur;
    for (char c : s) {
        if (c == sep) {
            out.push_back(Trim(cur));
            cur.clear();
        } else {
            cur += c;
        }
    }
    out.push_back(Trim(cur));
    return out;
}

Seq Codes(const std::string& s)
{
    Seq out;
    std::istringstream in(s);
    std::string w;
    while (in >> w) out.push_back(static_cast<uint32_t>(std::stoul(w, nullptr, 16)));
    return out;
}

// The data lines of a database file (comments and blanks dropped), split
// at ";".
std::vector<std::vector<std::string>> Lines(const std::string& dir, const std::string& file)
{
    std::ifstream in(dir + "/" + file);
    if (!in) Die("cannot read " + dir + "/" + file + " (the Unicode database package is needed)");
    std::vector<std::vector<std::string>> out;
    std::string line;
    while (std::getline(in, line)) {
        line = line.substr(0, line.find('#'));
        if (Trim(line).empty()) continue;
        out.push_back(Split(line, ';'));
    }
    return out;
}

// "0041..005A" or "0041".
void Range(const std::string& s, uint32_t& first, uint32_t& last)
{
    auto dots = s.find("..");
    first = static_cast<uint32_t>(std::stoul(s.substr(0, dots), nullptr, 16));
    last = dots == std::string::npos ? first : static_cast<uint32_t>(std::stoul(s.substr(dots + 2), nullptr, 16));
}

struct TBytes {
    std::string B;
    void U8(uint32_t v) { B += static_cast<char>(v & 0xFF); }
    void U32(uint32_t v)
    {
        for (int i = 0; i < 4; ++i) U8(v >> (8 * i));
    }
    void Code(uint32_t cp)
    {
        for (int i = 0; i < 3; ++i) U8(cp >> (8 * i));
    }
    void Codes(const Seq& s)
    {
        for (uint32_t cp : s) Code(cp);
    }
};

// Code point sets kept as sorted, merged inclusive ranges.
using Ranges = std::vector<std::pair<uint32_t, uint32_t>>;

Ranges Merge(const std::map<uint32_t, uint32_t>& set)
{
    Ranges out;
    for (const auto& [cp, _] : set) {
        if (!out.empty() && out.back().second + 1 == cp) out.back().second = cp;
        else out.emplace_back(cp, cp);
    }
    return out;
}

// The code points assigned up to the version the blocks describe (5.2),
// from DerivedAge.txt: a later database gives the same blocks.
std::vector<bool> gAssigned(0x110000, false);
void ReadAges(const std::vector<std::vector<std::string>>& lines)
{
    for (const auto& f : lines) {
        const std::string& v = f.at(1);
        const int major = std::stoi(v), minor = std::stoi(v.substr(v.find('.') + 1));
        if (major > 5 || (major == 5 && minor > 2)) continue;
        uint32_t first, last;
        Range(f[0], first, last);
        for (uint32_t cp = first; cp <= last && cp < gAssigned.size(); ++cp) gAssigned[cp] = true;
    }
}
bool Assigned(uint32_t cp) { return cp < gAssigned.size() && gAssigned[cp]; }
bool Assigned(const std::string& hex) { return Assigned(static_cast<uint32_t>(std::stoul(hex, nullptr, 16))); }
// A mapping to characters of later versions did not exist yet.
bool AllAssigned(const std::string& codes)
{
    std::istringstream in(codes);
    std::string w;
    while (in >> w)
        if (!Assigned(w)) return false;
    return true;
}

void AddRange(std::map<uint32_t, uint32_t>& set, uint32_t first, uint32_t last)
{
    for (uint32_t cp = first;; ++cp) {
        if (Assigned(cp)) set[cp] = 1;
        if (cp == last) break;
    }
}

struct TChar {
    std::string Category, Bidi, Decomposition, Numeric;
    int Combining = 0;
    bool Mirrored = false;
    std::string Upper, Lower, Title;
};

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) Die("usage: make_unicode_data <database folder> <output .cpp>");
    const std::string dir = argv[1];
    ReadAges(Lines(dir, "DerivedAge.txt"));

    // UnicodeData.txt, with its First/Last ranges spelled out.
    std::map<uint32_t, TChar> chars;
    {
        uint32_t rangeFirst = 0;
        for (const auto& f : Lines(dir, "UnicodeData.txt")) {
            if (f.size() < 15) Die("short line in UnicodeData.txt");
            uint32_t cp = static_cast<uint32_t>(std::stoul(f[0], nullptr, 16));
            TChar c;
            c.Category = f[2];
            c.Combining = std::stoi(f[3]);
            c.Bidi = f[4];
            c.Decomposition = f[5];
            c.Numeric = f[8];
            c.Mirrored = f[9] == "Y";
            c.Upper = AllAssigned(f[12]) ? f[12] : "";
            c.Lower = AllAssigned(f[13]) ? f[13] : "";
            c.Title = AllAssigned(f[14]) ? f[14] : "";
            if (f[1].find(", First>") != std::string::npos) {
                rangeFirst = cp;
                continue;
            }
            if (f[1].find(", Last>") != std::string::npos) {
                for (uint32_t x = rangeFirst; x <= cp; ++x)
                    if (Assigned(x)) chars[x] = c;
                continue;
            }
            if (Assigned(cp)) chars[cp] = c;
        }
    }

    // ---- CASE: fold, lower, title, upper; an empty sequence maps to itself.
    std::map<uint32_t, std::array<Seq, 4>> cases;
    for (const auto& [cp, c] : chars) {
        if (!c.Lower.empty()) cases[cp][1] = Codes(c.Lower);
        if (!c.Title.empty()) cases[cp][2] = Codes(c.Title);
        if (!c.Upper.empty()) cases[cp][3] = Codes(c.Upper);
    }
    for (const auto& f : Lines(dir, "SpecialCasing.txt")) {
        if (f.size() >= 5 && !f[4].empty()) continue;  // conditional mappings are not stored
        if (!Assigned(f[0]) || !AllAssigned(f[1]) || !AllAssigned(f[2]) || !AllAssigned(f[3])) continue;
        uint32_t cp = static_cast<uint32_t>(std::stoul(f[0], nullptr, 16));
        cases[cp][1] = Codes(f[1]);
        cases[cp][2] = Codes(f[2]);
        cases[cp][3] = Codes(f[3]);
    }
    for (const auto& f : Lines(dir, "CaseFolding.txt"))
        if ((f[1] == "C" || f[1] == "F") && Assigned(f[0]) && AllAssigned(f[2])) cases[static_cast<uint32_t>(std::stoul(f[0], nullptr, 16))][0] = Codes(f[2]);
    // An entry whose every mapping is the character itself says nothing (a
    // later version gives Georgian letters such title mappings once their
    // capitals, not taken here, exist).
    for (auto it = cases.begin(); it != cases.end();) {
        bool any = false;
        for (const Seq& m : it->second) any = any || (!m.empty() && m != Seq{it->first});
        it = any ? std::next(it) : cases.erase(it);
    }
    TBytes caseBytes;
    caseBytes.U32(static_cast<uint32_t>(cases.size()));
    for (const auto& [cp, m] : cases) {
        caseBytes.Code(cp);
        for (const Seq& s : m) {
            caseBytes.U8(static_cast<uint32_t>(s.size()));
            caseBytes.Codes(s);
        }
    }

    // ---- DECOMPOSITION: fully expanded; the tag is the entry's own.
    static const char* const kTags[] = {"",       "font",   "noBreak", "initial", "medial",   "final",
                                        "isolated", "circle", "super",   "sub",     "vertical", "wide",
                                        "narrow", "small",  "square",  "fraction", "compat"};
    struct TDecomp {
        int Tag = 0;
        Seq Leaves;
    };
    std::map<uint32_t, TDecomp> direct;
    for (const auto& [cp, c] : chars) {
        if (c.Decomposition.empty()) continue;
        TDecomp d;
        std::string s = c.Decomposition;
        if (s[0] == '<') {
            std::string tag = s.substr(1, s.find('>') - 1);
            auto it = std::find(std::begin(kTags), std::end(kTags), tag);
            if (it == std::end(kTags)) Die("unknown decomposition tag " + tag);
            d.Tag = static_cast<int>(it - std::begin(kTags));
            s = s.substr(s.find('>') + 1);
        }
        d.Leaves = Codes(s);
        direct[cp] = d;
    }
    std::function<void(uint32_t, bool, Seq&)> expand = [&](uint32_t cp, bool canonicalOnly, Seq& out) {
        auto it = direct.find(cp);
        if (it == direct.end() || (canonicalOnly && it->second.Tag != 0)) {
            out.push_back(cp);
            return;
        }
        for (uint32_t leaf : it->second.Leaves) expand(leaf, canonicalOnly, out);
    };
    std::map<uint32_t, TDecomp> decomp;
    for (const auto& [cp, d] : direct) {
        TDecomp full;
        full.Tag = d.Tag;
        for (uint32_t leaf : d.Leaves) expand(leaf, d.Tag == 0, full.Leaves);
        if (full.Leaves.size() > 255) Die("decomposition too long");
        decomp[cp] = full;
    }
    TBytes decompBytes;
    decompBytes.U32(static_cast<uint32_t>(decomp.size()));
    for (const auto& [cp, d] : decomp) {
        decompBytes.Code(cp);
        decompBytes.U8(static_cast<uint32_t>(d.Leaves.size()));
        decompBytes.U8(static_cast<uint32_t>(d.Tag));
        decompBytes.Codes(d.Leaves);
    }

    // ---- COMPOSITION: the decompositions without canonical singletons and
    // the listed exclusions, ordered by sequence (a sequence before its
    // own prefixes; equal sequences by descending composed code point).
    std::set<uint32_t> excluded;
    for (const auto& f : Lines(dir, "CompositionExclusions.txt"))
        if (Assigned(f[0])) excluded.insert(static_cast<uint32_t>(std::stoul(f[0], nullptr, 16)));
    std::vector<std::pair<uint32_t, Seq>> comps;
    // Also left out, as the full composition exclusions do: a canonical
    // decomposition that starts with a combining character (U+0344, U+0F73,
    // U+0F75, U+0F81).
    auto nonStarter = [&](uint32_t cp, const TDecomp& d) {
        if (d.Tag != 0 || d.Leaves.empty()) return false;
        auto c = chars.find(d.Leaves[0]);
        return c != chars.end() && c->second.Combining != 0;
    };
    for (const auto& [cp, d] : decomp) {
        if (excluded.count(cp) || (d.Tag == 0 && direct[cp].Leaves.size() == 1) || nonStarter(cp, d)) continue;
        comps.emplace_back(cp, d.Leaves);
    }
    std::stable_sort(comps.begin(), comps.end(), [](const auto& a, const auto& b) {
        const Seq &x = a.second, &y = b.second;
        size_t n = std::min(x.size(), y.size());
        for (size_t i = 0; i < n; ++i)
            if (x[i] != y[i]) return x[i] < y[i];
        if (x.size() != y.size()) return x.size() > y.size();
        return a.first > b.first;
    });
    TBytes compBytes;
    compBytes.U32(static_cast<uint32_t>(comps.size()));
    for (const auto& [cp, s] : comps) {
        compBytes.Code(cp);
        compBytes.U8(static_cast<uint32_t>(s.size()));
        compBytes.Codes(s);
    }

    // ---- COMBINING: ranges per class, classes ascending; a class with
    // more ranges than a count byte holds continues in a second block.
    std::map<int, std::map<uint32_t, uint32_t>> classes;
    for (const auto& [cp, c] : chars)
        if (c.Combining != 0) classes[c.Combining][cp] = 1;
    TBytes combBytes;
    for (const auto& [cls, set] : classes) {
        Ranges r = Merge(set);
        for (size_t start = 0; start < r.size(); start += 255) {
            size_t n = std::min<size_t>(255, r.size() - start);
            combBytes.U8(static_cast<uint32_t>(cls));
            combBytes.U8(static_cast<uint32_t>(n));
            for (size_t i = start; i < start + n; ++i) {
                combBytes.Code(r[i].first);
                combBytes.Code(r[i].second);
            }
        }
    }

    // ---- CATEGORIES: general categories, bidirectional classes, then
    // character properties, by the ordinal of each category.
    static const char* const kGeneral[] = {"Lu", "Ll", "Lt", "Mn", "Mc", "Me", "Nd", "Nl", "No", "Zs",
                                           "Zl", "Zp", "Cc", "Cf", "Cs", "Co", "Cn", "Lm", "Lo", "Pc",
                                           "Pd", "Ps", "Pe", "Pi", "Pf", "Po", "Sm", "Sc", "Sk", "So"};
    static const char* const kBidi[] = {"L",  "LRE", "LRO", "R", "AL", "RLE", "RLO", "PDF", "EN",
                                        "ES", "ET",  "AN",  "CS", "BN", "S",   "WS",  "ON"};
    // Ordinals 47 onwards; an empty name is a category filled otherwise
    // (47 composed, 48 no-break, 49 symmetric, 52 mirroring, 53 assigned)
    // or, for Dash (56), left empty as the format's own data has it.
    static const char* const kProps[] = {
        "",  "",  "",  "Hex_Digit", "Quotation_Mark", "", "", "ASCII_Hex_Digit", "Bidi_Control", "",
        "Deprecated", "Diacritic", "Extender", "Hyphen", "Ideographic", "IDS_Binary_Operator",
        "IDS_Trinary_Operator", "Join_Control", "Logical_Order_Exception", "Noncharacter_Code_Point",
        "Other_Alphabetic", "Other_Default_Ignorable_Code_Point", "Other_Grapheme_Extend", "Other_ID_Continue",
        "Other_ID_Start", "Other_Lowercase", "Other_Math", "Other_Uppercase", "Pattern_Syntax",
        "Pattern_White_Space", "Radical", "Soft_Dotted", "Sentence_Terminal", "Terminal_Punctuation",
        "Unified_Ideograph", "Variation_Selector"};
    static_assert(sizeof kProps / sizeof kProps[0] == 83 - 47);
    std::vector<std::map<uint32_t, uint32_t>> cats(83);
    for (const auto& [cp, c] : chars) {
        for (int i = 0; i < 30; ++i)
            if (c.Category == kGeneral[i]) cats[i][cp] = 1;
        for (int i = 0; i < 17; ++i)
            if (c.Bidi == kBidi[i]) cats[30 + i][cp] = 1;
        auto d = direct.find(cp);
        if (d != direct.end() && d->second.Tag == 0) cats[47][cp] = 1;
        if (d != direct.end() && d->second.Tag == 2) cats[48][cp] = 1;
        if (c.Mirrored) cats[49][cp] = 1;
        cats[53][cp] = 1;
    }
    for (const auto& f : Lines(dir, "BidiMirroring.txt"))
        if (Assigned(f[0]) && Assigned(f[1])) cats[52][static_cast<uint32_t>(std::stoul(f[0], nullptr, 16))] = 1;
    for (const auto& f : Lines(dir, "PropList.txt"))
        for (int i = 0; i < 83 - 47; ++i)
            if (kProps[i][0] && f[1] == kProps[i]) {
                uint32_t first, last;
                Range(f[0], first, last);
                AddRange(cats[47 + i], first, last);
            }
    TBytes catBytes;
    for (int i = 0; i < 83; ++i) {
        if (cats[i].empty()) continue;
        Ranges r = Merge(cats[i]);
        catBytes.U8(static_cast<uint32_t>(i));
        catBytes.U32(static_cast<uint32_t>(r.size()));
        for (const auto& [first, last] : r) {
            catBytes.Code(first);
            catBytes.Code(last);
        }
    }

    // ---- NUMBERS: 0/1 to 9/1 first, then the other values in code point
    // order of their first use.
    std::vector<std::pair<int32_t, int32_t>> numbers;
    for (int i = 0; i <= 9; ++i) numbers.emplace_back(i, 1);
    std::map<uint32_t, uint8_t> codes;
    for (const auto& [cp, c] : chars) {
        if (c.Numeric.empty()) continue;
        auto slash = c.Numeric.find('/');
        std::pair<int32_t, int32_t> v{static_cast<int32_t>(std::stol(c.Numeric.substr(0, slash))),
                                      slash == std::string::npos ? 1 : static_cast<int32_t>(std::stol(c.Numeric.substr(slash + 1)))};
        if (std::stoll(c.Numeric.substr(0, slash)) != v.first) continue;  // beyond 32 bits: not storable
        auto it = std::find(numbers.begin(), numbers.end(), v);
        if (it == numbers.end()) {
            numbers.push_back(v);
            it = numbers.end() - 1;
        }
        if (numbers.size() > 256) Die("more than 256 numeric values");
        codes[cp] = static_cast<uint8_t>(it - numbers.begin());
    }
    TBytes numBytes;
    numBytes.U8(static_cast<uint32_t>(numbers.size()));
    for (const auto& [n, d] : numbers) {
        numBytes.U32(static_cast<uint32_t>(n));
        numBytes.U32(static_cast<uint32_t>(d));
    }
    numBytes.U32(static_cast<uint32_t>(codes.size()));
    for (const auto& [cp, idx] : codes) {
        numBytes.Code(cp);
        numBytes.U8(idx);
    }
    if (numbers.size() > 255) Die("the number count does not fit its byte");

    // ---- the source
    std::ofstream out(argv[2], std::ios::binary);
    if (!out) Die(std::string("cannot write ") + argv[2]);
    out << "// Written by make_unicode_data (dbgrids/ucl/gen) from the Unicode character\n"
           "// database: the characters assigned up to version 5.2.  Kept in the source\n"
           "// tree, so that every build carries the same blocks.\n"
           "#include <string_view>\n\n#include \"dbgrids/ucl/UclUnicode.h\"\n\nnamespace ucl {\n\nnamespace {\n";
    const std::pair<const char*, const std::string*> blocks[] = {
        {"CASE", &caseBytes.B},           {"CATEGORIES", &catBytes.B}, {"COMBINING", &combBytes.B},
        {"DECOMPOSITION", &decompBytes.B}, {"COMPOSITION", &compBytes.B}, {"NUMBERS", &numBytes.B}};
    int k = 0;
    for (const auto& [name, bytes] : blocks) {
        out << "// " << name << "\nconst unsigned char kBlock" << k++ << "[] = {";
        for (size_t i = 0; i < bytes->size(); ++i)
            out << (i % 24 == 0 ? "\n    " : "") << static_cast<unsigned>(static_cast<unsigned char>((*bytes)[i])) << ",";
        out << "\n    0};\n";
    }
    out << "} // namespace\n\nstd::string_view UnicodeDataResource(std::string_view name)\n{\n";
    k = 0;
    for (const auto& [name, bytes] : blocks) {
        out << "    if (name == \"" << name << "\") return {reinterpret_cast<const char*>(kBlock" << k++ << "), "
            << bytes->size() << "};\n";
    }
    out << "    return {};\n}\n\n} // namespace ucl\n";
    return out ? 0 : 1;
}
