// Lists filled in one call behave exactly as lists filled an item at a
// time; streams copy from their own memory; settings files find values by
// name however many there are; objects freed after they got a handle are
// known to be gone.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "platform/rtl/Classes.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/IniFiles.h"
#include "platform/rtl/Lists.h"
#include "platform/rtl/Streams.h"

using namespace rtl;

namespace {

struct TListState {
    std::vector<std::string> Items;
    bool Raised = false;
    bool operator==(const TListState& o) const { return Items == o.Items && Raised == o.Raised; }
};

void Configure(TStringList& l, TDuplicates dup, bool caseSensitive)
{
    l.SetCaseSensitive(caseSensitive);
    l.SetDuplicates(dup);
    l.SetSorted(true);
}

// The reference: the start items, then each new line by Add.
TListState OneByOne(const std::vector<std::string>& start, const std::vector<std::string>& lines, TDuplicates dup,
                    bool caseSensitive)
{
    TStringList l;
    Configure(l, dup, caseSensitive);
    TListState st;
    try {
        for (const auto& s : start) l.Add(s);
        for (const auto& s : lines) l.Add(s);
    } catch (const EStringListError&) {
        st.Raised = true;
    }
    st.Items = l.ToVector();
    return st;
}

template <class Fill>
TListState InOneCall(const std::vector<std::string>& start, TDuplicates dup, bool caseSensitive, Fill fill)
{
    TStringList l;
    Configure(l, dup, caseSensitive);
    TListState st;
    try {
        for (const auto& s : start) l.Add(s);
        fill(l);
    } catch (const EStringListError&) {
        st.Raised = true;
    }
    st.Items = l.ToVector();
    return st;
}

} // namespace

// Seeded random lines of few distinct texts (equal when case is ignored,
// empty ones too), under every Duplicates rule and both case rules: Text,
// CommaText and AddStrings give what adding each line gives, equal items
// in the same order and the same refusal (a refused load changes nothing).
TEST(SortedBulkAdds, SameAsAddingOneByOne)
{
    const std::vector<std::string> words = {"a", "A", "b", "B", "ab", "aB", "", "c", "10", "9"};
    std::mt19937 rng(125);
    for (int round = 0; round < 300; ++round) {
        std::vector<std::string> lines(static_cast<size_t>(rng() % 12));
        for (auto& s : lines) s = words[rng() % words.size()];
        std::vector<std::string> start;
        for (int k = static_cast<int>(rng() % 4); k > 0; --k) start.push_back(words[rng() % words.size()]);
        for (TDuplicates dup : {TDuplicates::dupIgnore, TDuplicates::dupAccept, TDuplicates::dupError}) {
            for (bool cs : {false, true}) {
                SCOPED_TRACE("round " + std::to_string(round) + " dup " + std::to_string(static_cast<int>(dup)) +
                             (cs ? " case" : " nocase"));
                std::string text, comma;
                for (const auto& s : lines) text += s + "\n";
                TStringList src;
                for (const auto& s : lines) src.Add(s);
                comma = src.CommaText();
                // A load that one-by-one adding would refuse part-way is
                // refused whole: the list keeps what it held (nothing here).
                TListState fresh = OneByOne({}, lines, dup, cs);
                if (fresh.Raised) fresh.Items.clear();
                EXPECT_EQ(InOneCall({}, dup, cs, [&](TStringList& l) { l.SetText(text); }), fresh);
                EXPECT_EQ(InOneCall({}, dup, cs, [&](TStringList& l) { l.SetCommaText(comma); }), fresh);
                EXPECT_EQ(InOneCall(start, dup, cs, [&](TStringList& l) { l.AddStrings(src); }),
                          OneByOne(start, lines, dup, cs));
            }
        }
    }
}

TEST(SortedBulkAdds, ObjectsTravelWithTheirLinesAndMoveIsRefused)
{
    TObject a, b;
    TStringList src;
    src.AddObject("b", &b);
    src.AddObject("a", &a);
    TStringList l;
    l.SetSorted(true);
    l.AddStrings(src);
    EXPECT_EQ(l.Objects(0), &a);
    EXPECT_EQ(l.Objects(1), &b);
    EXPECT_THROW(l.Move(0, 1), EStringListError);
    EXPECT_EQ(l.Strings(0), "a");
}

// Every copy path of a memory stream whose source is its own memory.
TEST(StreamAliasing, MemoryStreamCopiesFromItself)
{
    const std::string data = "0123456789abcdefghijklmnopqrstuvwxyz";
    TMemoryStream m;
    m.WriteBuffer(data.data(), static_cast<int64_t>(data.size()));
    m.SaveToStream(m);  // grows while its source is its own memory
    EXPECT_EQ(m.Size(), 72);
    m.LoadFromStream(m);
    m.SetPosition(10);
    m.WriteBuffer(m.Memory(), 30);  // overlapping, no growth
    std::string got(static_cast<size_t>(m.Size()), '\0');
    m.SetPosition(0);
    m.ReadBuffer(got.data(), m.Size());
    const std::string twice = data + data;
    EXPECT_EQ(got, twice.substr(0, 10) + twice.substr(0, 30) + twice.substr(40));
    m.SetPosition(60);
    m.WriteBuffer(m.Memory(), 40);  // overlapping and growing
    EXPECT_EQ(m.Size(), 100);
    std::string tail(40, '\0');
    m.SetPosition(60);
    m.ReadBuffer(tail.data(), 40);
    EXPECT_EQ(tail, got.substr(0, 40));
}

// Look-ups by name stay right after deletes, repeated names and a change
// of case rule; the first of a repeated name is the one read and written.
TEST(IniKeyIndex, LookupsFollowEveryChange)
{
    TMemIniFile ini("");
    TStringList lines{"[s]", "Key=first", "key=second", "Other=1", "; note", "Last=z"};
    ini.SetStrings(lines);
    EXPECT_EQ(ini.ReadString("s", "KEY", ""), "first");
    ini.WriteString("s", "kEy", "changed");
    ini.DeleteKey("s", "other");
    EXPECT_FALSE(ini.ValueExists("s", "Other"));
    EXPECT_EQ(ini.ReadString("s", "last", ""), "z");
    ini.DeleteKey("s", "Key");
    EXPECT_EQ(ini.ReadString("s", "KEY", ""), "second");  // the repeated one now comes first
    ini.SetCaseSensitive(true);
    EXPECT_EQ(ini.ReadString("s", "KEY", "none"), "none");
    EXPECT_EQ(ini.ReadString("s", "key", "none"), "second");
    ini.WriteString("s", "KEY", "upper");
    EXPECT_EQ(ini.ReadString("s", "key", ""), "second");
    EXPECT_EQ(ini.ReadString("s", "KEY", ""), "upper");
    EXPECT_THROW(ini.ReplaceStrings("s", {{"A", "1"}, {"B", "two\nlines"}}, true), EIniFileException);
    EXPECT_EQ(ini.ReadString("s", "KEY", ""), "upper");
    EXPECT_FALSE(ini.ValueExists("s", "A"));
    ini.ReplaceStrings("s", {{"A", "1"}, {"a", "2"}}, true);
    TStringList values;
    ini.ReadSectionValues("s", values);
    EXPECT_EQ(values.CommaText(), "A=1,a=2");
}

TEST(LiveObjects, FreedObjectsAreKnownGone)
{
    auto* o = new TStringList();
    EXPECT_EQ(LiveObject(o), o);  // never handed out: taken as it is
    ObjectHandle(o);
    EXPECT_EQ(LiveObject(o), o);
    const TObject* stale = o;
    delete o;
    EXPECT_EQ(LiveObject(stale), nullptr);
    EXPECT_EQ(LiveObject(nullptr), nullptr);
}
