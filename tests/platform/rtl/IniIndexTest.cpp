// Settings files of many sections and keys: look-ups stay indexed across
// writes, deletes and erased sections (a random sequence against a plain
// model), names match as they are stored, and each whole-file operation
// grows linearly with the number of sections or keys.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "GrowthFactor.h"
#include "platform/rtl/IniFiles.h"
#include "platform/rtl/Strings.h"

namespace IniIndexTest {

// The reference: sections in order of first write, each with its values in
// order; names compare in capitals.
struct TModel {
    std::vector<std::pair<std::string, std::vector<std::pair<std::string, std::string>>>> Sections;

    auto FindSection(const std::string& name)
    {
        return std::find_if(Sections.begin(), Sections.end(),
                            [&](const auto& s) { return rtl::UpperCase(s.first) == rtl::UpperCase(name); });
    }
    static auto FindKey(std::vector<std::pair<std::string, std::string>>& lines, const std::string& name)
    {
        return std::find_if(lines.begin(), lines.end(),
                            [&](const auto& l) { return rtl::UpperCase(l.first) == rtl::UpperCase(name); });
    }
    void Write(const std::string& section, const std::string& key, const std::string& value)
    {
        auto s = FindSection(section);
        if (s == Sections.end()) {
            Sections.push_back({section, {}});
            s = std::prev(Sections.end());
        }
        auto k = FindKey(s->second, key);
        if (k == s->second.end()) s->second.emplace_back(key, value);
        else k->second = value;
    }
    void Delete(const std::string& section, const std::string& key)
    {
        auto s = FindSection(section);
        if (s == Sections.end()) return;
        auto k = FindKey(s->second, key);
        if (k != s->second.end()) s->second.erase(k);
    }
    void Erase(const std::string& section)
    {
        auto s = FindSection(section);
        if (s != Sections.end()) Sections.erase(s);
    }
    std::string Text()
    {
        std::string out;
        for (auto& [name, lines] : Sections) {
            out += "[" + name + "]\n";
            for (auto& [k, v] : lines) out += k + "=" + v + "\n";
            out += "\n";
        }
        return out;
    }
};

std::string Text(const rtl::TMemIniFile& ini)
{
    rtl::TStringList lines;
    ini.GetStrings(lines);
    return lines.Text();
}

} // namespace IniIndexTest

using namespace IniIndexTest;

// Seeded random writes, deletes, erased sections and reads, in names of
// either case: after every step the file's text and every read agree with
// the model, also after the text is read back into a fresh object.
TEST(IniIndex, RandomSequencesAgreeWithAPlainModel)
{
    for (unsigned seed = 1; seed <= 20; ++seed) {
        std::mt19937 rnd(seed);
        auto pick = [&](int n) { return static_cast<int>(rnd() % static_cast<unsigned>(n)); };
        auto name = [&](const char* stem, int n) {
            std::string s = stem + std::to_string(pick(n));
            return pick(2) ? rtl::UpperCase(s) : s;
        };
        rtl::TMemIniFile ini("");
        TModel model;
        for (int step = 0; step < 400; ++step) {
            const std::string section = name("s", 6), key = name("k", 12);
            switch (pick(6)) {
            case 0: case 1: case 2: {
                const std::string value = "v" + std::to_string(step);
                ini.WriteString(section, key, value);
                model.Write(section, key, value);
                break;
            }
            case 3: ini.DeleteKey(section, key); model.Delete(section, key); break;
            case 4: if (pick(4) == 0) { ini.EraseSection(section); model.Erase(section); } break;
            default: break;
            }
            auto s = model.FindSection(section);
            const bool has = s != model.Sections.end() && TModel::FindKey(s->second, key) != s->second.end();
            ASSERT_EQ(ini.ValueExists(section, key), has) << "seed " << seed << " step " << step;
            ASSERT_EQ(ini.SectionExists(section), s != model.Sections.end()) << "seed " << seed << " step " << step;
            ASSERT_EQ(ini.ReadString(section, key, "-"), has ? TModel::FindKey(s->second, key)->second : "-")
                << "seed " << seed << " step " << step;
            ASSERT_EQ(Text(ini), model.Text()) << "seed " << seed << " step " << step;
        }
        rtl::TStringList lines;
        ini.GetStrings(lines);
        rtl::TMemIniFile fresh("");
        fresh.SetStrings(lines);
        EXPECT_EQ(Text(fresh), model.Text()) << "seed " << seed;
    }
}

// A name read from a file loses its blanks; written, it loses them too:
// either way it is found as it was given.  A repeated section continues
// the first, and of a repeated key the first is read, then, once deleted,
// the next one.
TEST(IniIndex, NamesAreFoundAsTheyAreStored)
{
    rtl::TMemIniFile ini("");
    ini.WriteString(" sp ", " lead", "x");
    EXPECT_EQ(ini.ReadString(" sp ", " lead", "-"), "x");
    EXPECT_EQ(ini.ReadString("SP", "LEAD", "-"), "x");
    rtl::TMemIniFile fresh("");
    rtl::TStringList lines;
    ini.GetStrings(lines);
    fresh.SetStrings(lines);
    EXPECT_EQ(fresh.ReadString(" sp ", " lead", "-"), "x");

    lines.SetText("[a]\nk=1\n[b]\nk=2\n[A]\nk=3\nj=4\nK=5\n");
    rtl::TMemIniFile repeated("");
    repeated.SetStrings(lines);
    EXPECT_EQ(repeated.ReadString("a", "k", "-"), "1");
    EXPECT_EQ(repeated.ReadString("a", "j", "-"), "4");
    for (const char* next : {"3", "5", "-"}) {
        repeated.DeleteKey("a", "k");
        EXPECT_EQ(repeated.ReadString("a", "k", "-"), next);
    }
    EXPECT_EQ(repeated.ReadString("a", "j", "-"), "4");
    rtl::TStringList sections;
    repeated.ReadSections(sections);
    EXPECT_EQ(sections.CommaText(), "b,a");
}

// Deleting half the keys of one section, and writing and reading values
// of as many sections: each look-up was a walk over the keys or the
// sections (10,000 deletes took 4.75 s, 100,000 did not end in ten
// minutes; 50,000 sections took 45 times as long as 5,000).
TEST(IniIndex, KeysAndSectionsGrowLinearly)
{
    auto deletes = [](int n) {
        rtl::TMemIniFile ini("");
        for (int i = 0; i < n; ++i) ini.WriteString("s", "k" + std::to_string(i), "v");
        return tectest::CpuSeconds([&] {
            for (int i = 0; i < n; i += 2) ini.DeleteKey("s", "k" + std::to_string(i));
            for (int i = 0; i < n; ++i) (void)ini.ValueExists("s", "k" + std::to_string(i));
        });
    };
    auto sections = [](int n) {
        rtl::TMemIniFile ini("");
        return tectest::CpuSeconds([&] {
            for (int i = 0; i < n; ++i) ini.WriteString("s" + std::to_string(i), "k", "v");
            for (int i = 0; i < n; ++i) (void)ini.ReadString("s" + std::to_string(i), "k", "");
            for (int i = 0; i < n; i += 2) ini.EraseSection("s" + std::to_string(i));
            (void)ini.SectionExists("s1");
        });
    };
    // Sizes whose larger step stays well inside the processor's caches even
    // where other work shares them (a step to 20,000 sections measured up
    // to sixty on a loaded machine), the least of seven runs: a walk per
    // look-up still gives a hundredfold.
    EXPECT_TRUE(tectest::GrowthUnder(deletes, 300, 50, 7));
    // A name that repeats in the section: every delete rebuilt the index
    // (5,000 deletes took 60 times as long as 500).
    auto deletesBesideRepeats = [](int n) {
        std::string text = "[s]\ndup=1\n";
        for (int i = 0; i < n; ++i) text += "k" + std::to_string(i) + "=v\ndup=" + std::to_string(i) + "\n";
        rtl::TMemIniFile ini("");
        rtl::TStringList lines;
        lines.SetText(text);
        ini.SetStrings(lines);
        return tectest::CpuSeconds([&] {
            for (int i = 0; i < n; ++i) ini.DeleteKey("s", "k" + std::to_string(i));
            for (int i = 0; i < n; ++i) ini.DeleteKey("s", "dup");
        });
    };
    EXPECT_TRUE(tectest::GrowthUnder(deletesBesideRepeats, 300, 50, 7));
    EXPECT_TRUE(tectest::GrowthUnder(sections, 300, 50, 7));
}
