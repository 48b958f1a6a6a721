#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "GrowthFactor.h"
#include "HangGuard.h"
#include "TestPaths.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/Lists.h"
#include "platform/rtl/Streams.h"

using namespace rtl;

TEST(List, IndexErrorsAndMoves)
{
    TList list;
    int a = 1, b = 2, c = 3;
    list.Add(&a);
    list.Add(&b);
    list.Add(&c);
    list.Move(0, 2);
    EXPECT_EQ(list[0], &b);
    EXPECT_EQ(list[2], &a);
    EXPECT_EQ(list.Remove(&b), 0);
    EXPECT_EQ(list.Remove(&b), -1);
    try {
        list.Items(2);
        ADD_FAILURE();
    } catch (const EListError& e) {
        EXPECT_EQ(e.Message(), "List index out of bounds (2)");
    }
    EXPECT_THROW(list.Delete(-1), EListError);
}

namespace {

void* AsItem(std::intptr_t v) { return reinterpret_cast<void*>(v); }

std::vector<std::intptr_t> Contents(const TList& list)
{
    std::vector<std::intptr_t> out;
    for (int i = 0; i < list.Count(); ++i) out.push_back(reinterpret_cast<std::intptr_t>(list[i]));
    return out;
}

} // namespace

// Both lists keep their items in one block with room before the first:
// seeded random inserts, deletes and moves, near either end and in the
// middle, against a plain vector after every step.
TEST(List, RandomChangesKeepTheOrderOfAPlainList)
{
    for (unsigned seed = 1; seed <= 20; ++seed) {
        std::mt19937 random(seed);
        TList list;
        TStringList lines;
        std::vector<std::intptr_t> model;
        auto position = [&](std::size_t count) {
            // Either end a third of the time each: the gap before the first
            // item is opened, filled, drained and given back.
            const unsigned pick = random() % 3;
            if (count == 0 || pick == 0) return std::size_t{0};
            if (pick == 1) return count - 1;
            return static_cast<std::size_t>(random() % count);
        };
        for (int step = 0; step < 3000; ++step) {
            const unsigned op = random() % 8;
            if (op < 4 || model.empty()) {
                const std::size_t at = op == 0 ? model.size() : position(model.size() + 1);
                const auto value = static_cast<std::intptr_t>(step + 1);
                list.Insert(static_cast<int>(at), AsItem(value));
                lines.Insert(static_cast<int>(at), std::to_string(value));
                model.insert(model.begin() + static_cast<std::ptrdiff_t>(at), value);
            } else if (op < 7) {
                const std::size_t at = position(model.size());
                list.Delete(static_cast<int>(at));
                lines.Delete(static_cast<int>(at));
                model.erase(model.begin() + static_cast<std::ptrdiff_t>(at));
            } else {
                const std::size_t from = position(model.size()), to = position(model.size());
                list.Move(static_cast<int>(from), static_cast<int>(to));
                lines.Move(static_cast<int>(from), static_cast<int>(to));
                const std::intptr_t moved = model[from];
                model.erase(model.begin() + static_cast<std::ptrdiff_t>(from));
                model.insert(model.begin() + static_cast<std::ptrdiff_t>(to), moved);
            }
            ASSERT_EQ(Contents(list), model) << "seed " << seed << " step " << step;
            ASSERT_EQ(lines.Count(), static_cast<int>(model.size()));
            for (std::size_t i = 0; i < model.size(); ++i)
                ASSERT_EQ(lines[static_cast<int>(i)], std::to_string(model[i])) << "seed " << seed << " step " << step;
        }
    }
}

// A list used as a queue (Add, then Delete(0)) or a stack at its front
// (Insert(0)), or taking its first item and putting one back, moved every
// item at each call: 100,000 items took seconds.
TEST(List, QueueAndStackUseGrowLinearly)
{
    const struct {
        const char* Use;
        std::function<void(std::size_t)> Run;
    } uses[] = {
        {"TList queue", [](std::size_t n) {
             TList list;
             for (std::size_t i = 0; i < n; ++i) list.Add(AsItem(1));
             while (list.Count() > 0) list.Delete(0);
         }},
        {"TList stack", [](std::size_t n) {
             TList list;
             for (std::size_t i = 0; i < n; ++i) list.Insert(0, AsItem(1));
         }},
        {"TList front taken and put back", [](std::size_t n) {
             TList list;
             for (std::size_t i = 0; i < n; ++i) list.Add(AsItem(1));
             for (std::size_t i = 0; i < n; ++i) {
                 list.Delete(0);
                 list.Insert(0, AsItem(1));
             }
         }},
        {"TStringList queue", [](std::size_t n) {
             TStringList list;
             for (std::size_t i = 0; i < n; ++i) list.Add("line");
             while (list.Count() > 0) list.Delete(0);
         }},
        {"TStringList stack", [](std::size_t n) {
             TStringList list;
             for (std::size_t i = 0; i < n; ++i) list.Insert(0, "line");
         }},
    };
    for (const auto& use : uses) EXPECT_TRUE(tectest::GrowthPerCallUnder(5000, use.Run, 50)) << use.Use;
}

TEST(StringList, SortedListsAndDuplicates)
{
    TStringList list;
    list.SetSorted(true);
    list.Add("pear");
    list.Add("Apple");
    list.Add("banana");
    EXPECT_EQ(list.ToVector(), (std::vector<std::string>{"Apple", "banana", "pear"}));
    EXPECT_EQ(list.Add("APPLE"), 0);  // dupIgnore: the existing index
    EXPECT_EQ(list.Count(), 3);
    EXPECT_EQ(list.IndexOf("PEAR"), 2);
    list.SetDuplicates(TDuplicates::dupError);
    EXPECT_THROW(list.Add("pear"), EStringListError);
    list.SetDuplicates(TDuplicates::dupAccept);
    list.Add("pear");
    EXPECT_EQ(list.Count(), 4);
    EXPECT_THROW(list.Insert(0, "x"), EStringListError);
    int index;
    EXPECT_FALSE(list.Find("cherry", index));
    EXPECT_EQ(index, 2);
    list.SetCaseSensitive(true);
    EXPECT_EQ(list.IndexOf("apple"), -1);
}

// A load a sorted list refuses for a duplicate line raised after the list
// had been emptied and partly refilled: what it held was lost.  Every way
// of replacing the lines (Assign too) refuses first and leaves the list as
// it was.
TEST(StringList, AReplacingLoadRefusedForADuplicateKeepsTheList)
{
    const std::string file = (tectest::ScratchDir("list-dups") / "dups.txt").string();
    rtl::WriteFileAtomic(file, std::string("b\nc\nb\n"));
    const std::vector<std::pair<const char*, std::function<void(TStringList&)>>> loads = {
        {"Text", [](TStringList& l) { l.SetText("b\nc\nb\n"); }},
        {"CommaText", [](TStringList& l) { l.SetCommaText("b,c,b"); }},
        {"Assign", [](TStringList& l) {
             TStringList other;
             other.SetCommaText("b,c,b");
             l.Assign(&other);
         }},
        {"DelimitedText", [](TStringList& l) { l.SetDelimitedText("b;c;b"); }},
        {"LoadFromFile", [&](TStringList& l) { l.LoadFromFile(file); }},
        {"LoadFromStream", [](TStringList& l) {
             rtl::TStringStream in("b\r\nc\r\nb\r\n");
             l.LoadFromStream(in);
         }},
    };
    for (const auto& [name, load] : loads) {
        SCOPED_TRACE(name);
        TStringList list;
        list.SetDelimiter(';');
        list.SetSorted(true);
        list.SetDuplicates(TDuplicates::dupError);
        list.Add("keep1");
        list.Add("keep2");
        EXPECT_THROW(load(list), EStringListError);
        EXPECT_EQ(list.CommaText(), "keep1,keep2");
    }
}

// Every change of a sorted list either keeps the order Find relies on or is
// refused before it changes anything: Exchange broke the order, so that
// IndexOf no longer found an item the list held.
TEST(StringList, SortedListChangesKeepTheOrderOrAreRefused)
{
    const std::vector<std::string> start{"a=1", "A=2", "b=1", "c"};
    auto sorted = [&](TDuplicates d = TDuplicates::dupAccept) {
        auto l = std::make_unique<TStringList>();
        l->SetDuplicates(d);
        l->SetSorted(true);
        for (const auto& s : start) l->Add(s);
        return l;
    };
    const std::pair<const char*, std::function<void(TStringList&)>> refused[] = {
        {"Exchange", [](TStringList& l) { l.Exchange(0, 3); }},
        {"Move", [](TStringList& l) { l.Move(3, 0); }},
        {"SetStrings", [](TStringList& l) { l.SetStrings(0, "z"); }},
        {"Insert", [](TStringList& l) { l.Insert(0, "z"); }},
        {"CustomSort", [](TStringList& l) { l.CustomSort([](const TStringList& t, int a, int b) { return b - a; }); }},
    };
    for (const auto& [name, change] : refused) {
        auto l = sorted();
        const auto before = l->ToVector();
        try {
            change(*l);
            ADD_FAILURE() << name << " was accepted";
        } catch (const EStringListError& e) {
            EXPECT_EQ(e.Message(), "Operation not allowed on sorted list") << name;
        }
        EXPECT_EQ(l->ToVector(), before) << name;
    }

    auto ordered = [](const TStringList& l) {
        for (int i = 1; i < l.Count(); ++i)
            if (AnsiCompareText(l.Strings(i - 1), l.Strings(i)) > 0) return false;
        for (int i = 0; i < l.Count(); ++i)
            if (AnsiCompareText(l.Strings(l.IndexOf(l.Strings(i))), l.Strings(i)) != 0) return false;
        return true;
    };
    // A value set under a name two lines share moves the line to its place.
    auto l = sorted();
    l->SetValues("a", "9");
    EXPECT_EQ(l->ToVector(), (std::vector<std::string>{"A=2", "a=9", "b=1", "c"}));
    EXPECT_TRUE(ordered(*l));
    // Equal to another line: dropped under dupIgnore, refused untouched under dupError.
    auto ignore = sorted(TDuplicates::dupIgnore);
    ignore->SetValues("a", "2");
    EXPECT_EQ(ignore->ToVector(), (std::vector<std::string>{"A=2", "b=1", "c"}));
    auto error = sorted(TDuplicates::dupError);
    EXPECT_THROW(error->SetValues("a", "2"), EStringListError);
    EXPECT_EQ(error->ToVector(), start);
    // Assign into a sorted list sorts what it takes.
    TStringList plain{"z", "y", "a=0"};
    l->Assign(&plain);
    EXPECT_EQ(l->ToVector(), (std::vector<std::string>{"a=0", "y", "z"}));
    EXPECT_TRUE(ordered(*l));
}

TEST(StringList, NamesAndValues)
{
    TStringList list;
    list.Add("Width=800");
    list.Add("Title=a=b");
    list.Add("plain");
    EXPECT_EQ(list.Values("width"), "800");
    EXPECT_EQ(list.Values("Title"), "a=b");
    EXPECT_EQ(list.Values("plain"), "");
    EXPECT_EQ(list.Names(1), "Title");
    EXPECT_EQ(list.ValueFromIndex(1), "a=b");
    list.SetValues("Height", "600");
    EXPECT_EQ(list.Strings(3), "Height=600");
    list.SetValues("Width", "");
    EXPECT_EQ(list.IndexOfName("Width"), -1);
    // A name holding the separator could never be read back: refused,
    // the list unchanged.
    EXPECT_THROW(list.SetValues("k=1", "v"), EStringListError);
    EXPECT_EQ(list.Count(), 3);
    EXPECT_EQ(list.Values("k=1"), "");
}

// IndexOfName of a longer list goes through a lookup of the names kept
// across appends and values set under their own name: after every step of
// random changes, each name of a pool (case pairs, accents, a bad UTF-8
// byte, an empty name, a line without separator) is found where a
// line-by-line scan with the list's comparison finds it.
TEST(StringList, IndexOfNameAgreesWithAScanAfterEveryChange)
{
    const std::string names[] = {"k", "K", "key", "KEY2", "\xC3\xA9t\xC3\xA9", "\xC3\x89T\xC3\x89", "a\xFF", "A\xFF", "", "s:x"};
    std::mt19937 random(7);
    auto pick = [&](std::size_t n) { return static_cast<std::size_t>(random() % n); };
    auto name = [&] { return names[pick(std::size(names))] + (pick(3) ? std::to_string(pick(12)) : ""); };
    auto scan = [](const TStringList& l, const std::string& n) {
        for (int i = 0; i < l.Count(); ++i) {
            const std::string& s = l.Strings(i);
            const auto p = s.find(l.NameValueSeparator());
            if (p == std::string::npos) continue;
            const std::string line = s.substr(0, p);
            if (l.CaseSensitive() ? line == n : AnsiSameText(line, n)) return i;
        }
        return -1;
    };
    for (int round = 0; round < 30; ++round) {
        TStringList list;
        for (int step = 0; step < 400; ++step) {
            const std::string n = name();
            const int at = list.Count() ? static_cast<int>(pick(static_cast<std::size_t>(list.Count()))) : 0;
            switch (pick(14)) {
            case 0: case 1: case 2: case 3:
                if (n.find(list.NameValueSeparator()) == std::string::npos) list.SetValues(n, pick(8) ? "v" + std::to_string(step) : "");
                break;
            case 4: list.Add(n + list.NameValueSeparator() + "a"); break;
            case 5: list.Add("plain" + n); break;
            case 6: if (!list.Sorted()) list.Insert(at, n + "=i"); break;
            case 7: if (list.Count()) list.Delete(at); break;
            case 8: if (list.Count() && !list.Sorted()) list.SetStrings(at, n + "=s"); break;
            case 9: if (list.Count() && !list.Sorted()) list.Move(at, 0); break;
            case 10: list.SetSorted(!list.Sorted()); break;
            case 11: list.SetCaseSensitive(!list.CaseSensitive()); break;
            case 12: list.SetNameValueSeparator(list.NameValueSeparator() == '=' ? ':' : '='); break;
            case 13: {
                TStringList copy;
                copy.Assign(&list);
                copy.BeginUpdate();
                copy.SetValues("k", "u");
                copy.Add("K=w");
                copy.EndUpdate();
                list.BeginUpdate();
                list.Assign(&copy);
                list.EndUpdate();
                break;
            }
            }
            for (const std::string& probe : {n, name(), name()})
                ASSERT_EQ(list.IndexOfName(probe), scan(list, probe)) << round << "/" << step << " '" << probe << "'";
        }
    }
}

// Filling a list by Values[name] := searched every line for each name:
// 20,000 names took 10 s from a script.  Each name is added once, set
// again under another case in place, and read back.
TEST(StringList, FillingByNameKeepsOneLinePerName)
{
    constexpr int kNames = 50000;
    const auto start = tectest::CpuClock::now();
    TStringList list;
    for (int i = 0; i < kNames; ++i) list.SetValues("key" + std::to_string(i), "v");
    for (int i = 0; i < kNames; ++i) list.SetValues("KEY" + std::to_string(i), std::to_string(i));
    ASSERT_EQ(list.Count(), kNames);
    EXPECT_EQ(list.Strings(7), "KEY7=7");
    EXPECT_EQ(list.Values("Key49999"), "49999");
    EXPECT_EQ(list.IndexOfName("key50000"), -1);
    const double seconds = std::chrono::duration<double>(tectest::CpuClock::now() - start).count();
    EXPECT_LT(seconds, tectest::HangGuardSeconds(60));  // a hang guard only
}

// A list used as a queue or a stack moved every line at each Delete(0) or
// Insert(0): 100,000 lines took seconds, a million minutes.  A million of
// each now stay within a hang guard, the order and texts as a plain list
// keeps them, with inserts and deletes in the middle in between.
TEST(StringList, QueueAndStackUseKeepsOrder)
{
    constexpr int kLines = 1000000;
    const auto start = tectest::CpuClock::now();
    TStringList queue;
    for (int i = 0; i < kLines; ++i) queue.Insert(0, std::to_string(i));
    EXPECT_EQ(queue.Strings(0), std::to_string(kLines - 1));
    EXPECT_EQ(queue.Strings(kLines - 1), "0");
    queue.Insert(kLines / 2, "middle");
    EXPECT_EQ(queue.Strings(kLines / 2), "middle");
    EXPECT_EQ(queue.Strings(kLines / 2 + 1), std::to_string(kLines / 2 - 1));
    queue.Delete(kLines / 2);
    for (int i = 0; i < kLines - 1; ++i) queue.Delete(0);
    ASSERT_EQ(queue.Count(), 1);
    EXPECT_EQ(queue.Strings(0), "0");
    const double seconds = std::chrono::duration<double>(tectest::CpuClock::now() - start).count();
    EXPECT_LT(seconds, tectest::HangGuardSeconds(60));  // a hang guard only
}

TEST(StringList, CommaAndDelimitedTexts)
{
    TStringList list;
    list.SetCommaText("a, \"b c\",\"d\"\"e\",,f");
    EXPECT_EQ(list.ToVector(), (std::vector<std::string>{"a", "b c", "d\"e", "", "f"}));
    EXPECT_EQ(list.CommaText(), "a,\"b c\",\"d\"\"e\",,f");
    // The text survives a round trip.
    TStringList again;
    again.SetCommaText(list.CommaText());
    EXPECT_EQ(again.ToVector(), list.ToVector());

    TStringList strict;
    strict.SetDelimiter(';');
    strict.SetStrictDelimiter(true);
    strict.SetDelimitedText("one two;three;");
    EXPECT_EQ(strict.ToVector(), (std::vector<std::string>{"one two", "three", ""}));
    EXPECT_EQ(strict.DelimitedText(), "one two;three;");

    // A refused item ends the change: the list's own delimiter settings stay
    // and change events go on.
    TStringList sorted;
    sorted.SetSorted(true);
    sorted.SetDuplicates(TDuplicates::dupError);
    sorted.SetDelimiter(';');
    int changes = 0;
    sorted.OnChange = [&](TObject*) { ++changes; };
    EXPECT_THROW(sorted.SetCommaText("a,b,a"), EStringListError);
    EXPECT_EQ(sorted.Delimiter(), ';');
    changes = 0;
    sorted.Add("c");
    EXPECT_EQ(changes, 1);
}

TEST(StringList, TextAndFiles)
{
    TStringList list;
    list.SetText("one\r\ntwo\nthree\rfour");
    EXPECT_EQ(list.ToVector(), (std::vector<std::string>{"one", "two", "three", "four"}));
    EXPECT_EQ(list.Text(), "one\ntwo\nthree\nfour\n");
    auto dir = tectest::ScratchDir("stringlist");
    std::string file = (dir / "list.txt").string();
    list.SaveToFile(file);
    TStringList back;
    back.LoadFromFile(file);
    EXPECT_EQ(back.ToVector(), list.ToVector());
    // A byte-order mark is not part of the first line.
    WriteFileAtomic(file, "\xEF\xBB\xBFx\ny");
    back.LoadFromFile(file);
    EXPECT_EQ(back.Strings(0), "x");
    EXPECT_THROW(back.LoadFromFile((dir / "missing.txt").string()), EFOpenError);
    int changes = 0;
    list.OnChange = [&](TObject*) { ++changes; };
    list.BeginUpdate();
    list.Add("a");
    list.Add("b");
    list.EndUpdate();
    EXPECT_EQ(changes, 1);
}

// Each change names itself to OnChange, so that a widget mirroring the
// list applies just that change; what a single item cannot describe, and
// the end of an update, report the whole list.
TEST(StringList, OnChangeReportsWhatChanged)
{
    using K = TStringsChangeKind;
    TStringList list{"a", "b"};
    std::vector<std::pair<K, int>> seen;
    list.OnChange = [&](TObject*) { seen.emplace_back(list.LastChange().Kind, list.LastChange().Index); };
    const std::vector<std::tuple<const char*, std::function<void()>, K, int>> cases = {
        {"add", [&] { list.Add("c"); }, K::scInserted, 2},
        {"insert", [&] { list.Insert(1, "x"); }, K::scInserted, 1},
        {"set", [&] { list.SetStrings(0, "A"); }, K::scChanged, 0},
        {"set a value", [&] { list.SetValues("A", "1"); }, K::scInserted, 4},
        {"change a value", [&] { list.SetValues("A", "2"); }, K::scChanged, 4},
        {"remove a value", [&] { list.SetValues("A", ""); }, K::scDeleted, 4},
        {"delete", [&] { list.Delete(2); }, K::scDeleted, 2},
        {"exchange", [&] { list.Exchange(0, 1); }, K::scAll, -1},
        {"move", [&] { list.Move(0, 2); }, K::scAll, -1},
        {"text", [&] { list.SetText("p\nq"); }, K::scAll, -1},
        {"update", [&] { list.BeginUpdate(); list.Add("r"); list.Delete(0); list.EndUpdate(); }, K::scAll, -1},
        {"clear", [&] { list.Clear(); }, K::scAll, -1},
    };
    for (const auto& [what, step, kind, index] : cases) {
        seen.clear();
        step();
        EXPECT_EQ(seen, (std::vector<std::pair<K, int>>{{kind, index}})) << what;
    }
    // A sorted add names the place the item went to.
    TStringList sorted;
    sorted.SetSorted(true);
    for (const char* s : {"m", "c", "x"}) sorted.Add(s);
    sorted.OnChange = [&](TObject*) { seen.emplace_back(sorted.LastChange().Kind, sorted.LastChange().Index); };
    seen.clear();
    sorted.Add("d");
    EXPECT_EQ(seen, (std::vector<std::pair<K, int>>{{K::scInserted, 1}}));
}

// A line ends at "\r", "\n" or "\r\n" for every reader of lines: a line
// holding one was saved as one line and loaded back as two.  The save
// refuses it before writing, the earlier file kept; every other list loads
// back as it was saved.
TEST(StringList, SavesRefuseLinesThatWouldLoadAsMore)
{
    auto dir = tectest::ScratchDir("stringlist-breaks");
    const std::string file = (dir / "list.txt").string();
    WriteFileAtomic(file, "earlier\n");
    for (const char* line : {"x\ry", "x\ny", "x\r", "\n", "x\r\ny"}) {
        TStringList list{"a", line, "b"};
        EXPECT_THROW(list.SaveToFile(file), EStringListError) << line;
        TMemoryStream stream;
        try {
            list.SaveToStream(stream);
            ADD_FAILURE() << line;
        } catch (const EStringListError& e) {
            EXPECT_EQ(e.Message(), "Line 1 holds a line break: it cannot be saved as one line");
        }
        EXPECT_EQ(stream.Size(), 0) << line;
        EXPECT_EQ(ReadFileBytes(file), "earlier\n") << line;
    }
    const std::vector<std::string> kept = {"", "a\tb", "\xEF\xBB\xBF" "first", "", "x\x0by", ""};
    TStringList list;
    for (const std::string& line : kept) list.Add(line);
    list.SaveToFile(file);
    TStringList back;
    back.LoadFromFile(file);
    EXPECT_EQ(back.ToVector(), kept);
}
