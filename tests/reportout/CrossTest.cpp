// The cross-tab's model: key order, adding records, totals, layout with a
// fake measurer, the view's templates and levels, its script functions,
// data-bound filling and stored templates.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <functional>
#include <limits>
#include <numeric>
#include <map>
#include <cstdlib>
#include <random>

#include "platform/gui/Dialogs.h"
#include "platform/gui/Graphics.h"
#include "platform/gui/InputSim.h"
#include "platform/gui/PngImage.h"
#include "platform/rtl/ComponentStream.h"
#include "platform/rtl/Streams.h"
#include "platform/rtl/Files.h"
#include "tests/common/TestEnv.h"
#include "tests/common/TestPaths.h"
#include "report/qlrDMPClass.h"
#include "report/qlrRes.h"
#include "report/qlrUtils.h"
#include "report/qlrVariables.h"
#include "report/qlrXML.h"
#include "reportout/qlrCross.h"
#include "reportout/qlrCrossEditor.h"
// The engine fixture reads golden files from here; these tests use none.
#define TEST_DATA_DIR ""
#include "tests/report/EngineFixture.h"
#undef TEST_DATA_DIR
#include "CrossRigs.h"
#include "HangGuard.h"

namespace cross_test {

using namespace qlr;
using namespace crosstest;
using rtl::Variant;

// ----------------------------------------------------------------- key order

TEST(CrossKeys, ComparisonAndOrderByLevelSort)
{
    using S = TqlrCrossSortOrder;
    struct Case {
        S sort;
        std::vector<Variant> keys;
        std::string expected;
    } cases[] = {
        {S::soAscending, {Variant(3), Variant(1), Variant::Null(), Variant(2)}, "null 1 2 3"},
        {S::soDescending, {Variant(3), Variant(1), Variant::Null(), Variant(2)}, "3 2 1 null"},
        {S::soNone, {Variant(3), Variant(1), Variant::Null(), Variant(2)}, "3 1 null 2"},
        {S::soGrouping, {Variant("b"), Variant("a"), Variant("b")}, "b a"},
        // Distinct texts that the Variant type calls equal stay distinct keys.
        {S::soNone, {Variant("abc"), Variant("ABC"), Variant("abc")}, "abc ABC"},
        // Numbers order numerically, texts as texts behind every number.
        {S::soAscending, {Variant(10), Variant(9), Variant(100)}, "9 10 100"},
        {S::soAscending, {Variant(10), Variant("9"), Variant(8)}, "8 10 9"},
    };
    for (const Case& c : cases) {
        TqlrCrossRows rows(1, Sorts(c.sort), 1);
        for (const Variant& k : c.keys) rows.Row({k});
        EXPECT_EQ(Keys(rows), c.expected) << static_cast<int>(c.sort);
    }
    TqlrCrossRows sorted(1, Sorts(S::soAscending), 1);
    for (const char* k : {"abc", "ABC", "abc", "ABC"}) sorted.Row({Variant(k)});
    EXPECT_EQ(sorted.Count(), 2);
}

TEST(CrossKeys, GroupingPlacesNewKeyBehindLongestSharedPrefix)
{
    TqlrCrossRows rows(2, Sorts(TqlrCrossSortOrder::soGrouping, TqlrCrossSortOrder::soNone), 1);
    for (auto [a, b] : std::vector<std::pair<const char*, const char*>>{
             {"x", "1"}, {"y", "1"}, {"x", "2"}, {"z", "1"}, {"y", "2"}, {"x", "3"}})
        rows.Row({Variant(a), Variant(b)});
    EXPECT_EQ(Keys(rows), "x/1 x/2 x/3 y/1 y/2 z/1");
}

TEST(CrossKeys, BisectionInsertsMatchASortedReference)
{
    for (TqlrCrossSortOrder order : {TqlrCrossSortOrder::soAscending, TqlrCrossSortOrder::soDescending}) {
        TqlrCrossRows rows(1, Sorts(order), 1);
        std::mt19937 gen(7);
        std::vector<int> ref;
        for (int i = 0; i < 1000; ++i) {
            const int k = static_cast<int>(gen() % 700);
            rows.Row({Variant(k)});
            if (std::find(ref.begin(), ref.end(), k) == ref.end()) ref.push_back(k);
        }
        std::sort(ref.begin(), ref.end());
        if (order == TqlrCrossSortOrder::soDescending) std::reverse(ref.begin(), ref.end());
        ASSERT_EQ(rows.Count(), static_cast<int>(ref.size()));
        for (int i = 0; i < rows.Count(); ++i) ASSERT_EQ(rows.Items(i)->FIndexes[0].AsInteger(), ref[static_cast<std::size_t>(i)]);
        int at = -1;
        EXPECT_TRUE(rows.Find({Variant(ref[5])}, at));
        EXPECT_EQ(at, 5);
    }
}

// The order of key values over every kind is a total order (antisymmetric,
// transitive), agrees with the numeric order over numbers, and calls two
// values equal exactly when the hash index gives them one key text.
TEST(CrossKeys, KeyValueOrderIsATotalOrderAgreeingWithTheHashKeys)
{
    const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
    const std::vector<Variant> pool{
        Variant::Null(), Variant(), Variant(true), Variant(false), Variant(0), Variant(-0.0), Variant(1), Variant(1.0),
        Variant(1.5), Variant(-7), Variant(7.5), Variant(20), Variant(100), Variant(int64_t(1) << 60),
        Variant(std::ldexp(1.0, 60)), Variant((int64_t(1) << 53) + 1), Variant(std::ldexp(1.0, 53)), Variant(nan),
        Variant(inf), Variant(-inf), Variant(""), Variant("1"), Variant("1.0"), Variant("01"), Variant("1.5"),
        Variant("100x"), Variant("20a"), Variant("abc"), Variant("ABC"), Variant("abc"), Variant("nan"),
        Variant("\xD0\xB4"), Variant(" "), Variant("9"), Variant(1e308), Variant(-1e308)};
    auto cmp = [](const Variant& a, const Variant& b) { return CompareCrossKeyValues(a, b); };
    for (const Variant& a : pool) {
        EXPECT_EQ(cmp(a, a), 0) << rtl::VarToStr(a);
        for (const Variant& b : pool) {
            const int ab = cmp(a, b);
            ASSERT_EQ(ab, -cmp(b, a)) << "antisymmetry: " << CrossKeyText(a) << " | " << CrossKeyText(b);
            ASSERT_EQ(ab == 0, CrossKeyText(a) == CrossKeyText(b)) << CrossKeyText(a) << " | " << CrossKeyText(b);
            if (a.IsNumeric() && b.IsNumeric() && !std::isnan(a.AsDouble()) && !std::isnan(b.AsDouble())) {
                const long double x = a.IsInteger() ? static_cast<long double>(a.AsInt64()) : a.AsDouble();
                const long double y = b.IsInteger() ? static_cast<long double>(b.AsInt64()) : b.AsDouble();
                EXPECT_EQ(ab, x < y ? -1 : y < x ? 1 : 0) << x << " vs " << y;
            }
            for (const Variant& c : pool) {
                if (ab <= 0 && cmp(b, c) <= 0) {
                    ASSERT_LE(cmp(a, c), 0) << "transitivity: " << CrossKeyText(a) << " " << CrossKeyText(b) << " "
                                            << CrossKeyText(c);
                }
            }
        }
    }
    // Values of other kinds are never one key, also where the Variant type calls them equal.
    for (auto [a, b] : std::vector<std::pair<Variant, Variant>>{
             {Variant(1), Variant("1")}, {Variant(1), Variant("1.0")}, {Variant("1"), Variant("1.0")},
             {Variant(0), Variant("")}, {Variant(false), Variant(0)}, {Variant(0), Variant::Null()}})
        EXPECT_NE(cmp(a, b), 0) << CrossKeyText(a) << " | " << CrossKeyText(b);
    EXPECT_EQ(cmp(Variant(int64_t(1) << 60), Variant(std::ldexp(1.0, 60))), 0);
    // Texts compare as texts, whatever number they read as; every number
    // stands before every text.
    for (auto [a, b] : std::vector<std::pair<const char*, const char*>>{
             {"#1", "10"}, {"10", "100"}, {"100", "9"}, {"9", "a"}, {" 5", "5"}, {"0x10", "1"}, {"inf", "nan"}})
        EXPECT_LT(cmp(Variant(a), Variant(b)), 0) << a << " | " << b;
    for (const char* text : {"-5", "0x10", "inf", "nan", " 5", "1e9"})
        EXPECT_LT(cmp(Variant(1e308), Variant(text)), 0) << text;
    EXPECT_LT(cmp(Variant(std::ldexp(1.0, 53)), Variant((int64_t(1) << 53) + 1)), 0);
}

// Mixed number and text keys, each arriving several times in random order:
// one row per key in every order, each found again, and the sorted orders
// in the order of the comparison.
TEST(CrossKeys, MixedKindsGiveOneRowPerKeyInEveryOrder)
{
    using S = TqlrCrossSortOrder;
    const std::vector<Variant> distinct{Variant(20),     Variant(100),  Variant(7.5),  Variant("100x"), Variant("abc"),
                                        Variant("20a"),  Variant(1),    Variant("1"),  Variant("7.5"),  Variant::Null(),
                                        Variant(true),   Variant("ABC")};
    std::vector<Variant> arrivals;
    for (int round = 0; round < 4; ++round) arrivals.insert(arrivals.end(), distinct.begin(), distinct.end());
    std::shuffle(arrivals.begin(), arrivals.end(), std::mt19937(11));
    for (S order : {S::soAscending, S::soDescending, S::soNone, S::soGrouping}) {
        SCOPED_TRACE(static_cast<int>(order));
        TqlrCrossRows rows(1, Sorts(order), 1);
        for (const Variant& k : arrivals) rows.Row({k});
        EXPECT_EQ(rows.Count(), static_cast<int>(distinct.size()));
        for (const Variant& k : distinct) {
            int at = -1;
            ASSERT_TRUE(rows.Find({k}, at)) << CrossKeyText(k);
            EXPECT_EQ(CompareCrossKeyValues(rows.Items(at)->FIndexes[0], k), 0);
        }
        if (order == S::soAscending) {
            EXPECT_EQ(Keys(rows), "null True 1 7.5 20 100 1 100x 20a 7.5 ABC abc");
        } else if (order == S::soDescending) {
            EXPECT_EQ(Keys(rows), "abc ABC 7.5 20a 100x 1 100 20 7.5 1 True null");
        }
    }
}

// Text keys that read as numbers sort as texts, and numbers before texts.
TEST(CrossKeys, TextKeysSortAsTextsAfterNumbers)
{
    using S = TqlrCrossSortOrder;
    TqlrCrossRows rows(1, Sorts(S::soAscending), 1);
    for (const char* k : {"9", "10", "100", "#1", "a", " 5", "0x10", "inf", "nan"}) rows.Row({Variant(k)});
    rows.Row({Variant(50)});
    rows.Row({Variant(-2.5)});
    EXPECT_EQ(Keys(rows), "-2.5 50  5 #1 0x10 10 100 9 a inf nan");
}

// Keys arriving in random order are placed in O(log n) each (hang guard
// only; the figures at 30,000 and 300,000 rows are in the cross-tab benchmark).
TEST(CrossKeys, ManyDistinctRowsInSortedOrderAddQuickly)
{
    for (TqlrCrossSortOrder order : {TqlrCrossSortOrder::soAscending, TqlrCrossSortOrder::soDescending}) {
        std::vector<int> keys(300000);
        std::iota(keys.begin(), keys.end(), 0);
        std::shuffle(keys.begin(), keys.end(), std::mt19937(5));
        TqlrCrossRows rows(1, Sorts(order), 1);
        const auto t0 = tectest::CpuClock::now();
        for (int k : keys) rows.Row({Variant(k)});
        const int first = rows.Items(0)->FIndexes[0].AsInteger();
        EXPECT_LT(std::chrono::duration<double>(tectest::CpuClock::now() - t0).count(), 12.0);
        ASSERT_EQ(rows.Count(), 300000);
        EXPECT_EQ(first, order == TqlrCrossSortOrder::soAscending ? 0 : 299999);
        EXPECT_EQ(rows.Items(150000)->FIndexes[0].AsInteger(), order == TqlrCrossSortOrder::soAscending ? 150000 : 149999);
    }
}

// Filling with a Find and a read of the first and a middle item after every
// record, keys arriving out of place, in every order: each call costs
// O(log n) (hang guard only; the figures at 10x steps are in the cross-tab
// benchmark), and every Find gives the place of its key.
TEST(CrossKeys, FindAndItemsBetweenRecordsStayQuick)
{
    using S = TqlrCrossSortOrder;
    const int n = 30000;
    std::vector<int> keys(n);
    std::iota(keys.begin(), keys.end(), 0);
    std::shuffle(keys.begin(), keys.end(), std::mt19937(5));
    for (S order : {S::soAscending, S::soDescending, S::soGrouping, S::soNone}) {
        SCOPED_TRACE(static_cast<int>(order));
        TqlrCrossRows rows(2, Sorts(order, S::soAscending), 1);
        const auto t0 = tectest::CpuClock::now();
        int misplaced = 0;
        for (int k : keys) {
            const TqlrVariantArray key{Variant(k % 97), Variant(k)};
            TqlrCrossRow* row = rows.Row(key);
            int at = -1;
            if (!rows.Find(key, at) || rows.Items(at) != row) ++misplaced;
            (void)rows.Items(0);
            (void)rows.Items(rows.Count() / 2);
        }
        EXPECT_LT(std::chrono::duration<double>(tectest::CpuClock::now() - t0).count(), 20.0);
        EXPECT_EQ(misplaced, 0);
        ASSERT_EQ(rows.Count(), n);
        if (order == S::soAscending) {
            EXPECT_EQ(rows.Items(0)->FIndexes[1].AsInteger(), 0);
            EXPECT_EQ(rows.Items(1)->FIndexes[1].AsInteger(), 97);
        }
    }
}

// The linear rule of arrival and grouping order, as a plain reference: an
// equal key is found; a new one goes behind the last key sharing the most
// leading levels with it (grouping, at least one level), else at the end.
struct KeyOrderModel {
    bool grouping;
    std::vector<std::vector<std::string>> keys;  // levels as comparable texts

    static std::string Text(const Variant& v)
    {
        if (v.IsNull()) return "null";
        return (v.IsString() ? "s:" : "n:") + rtl::VarToStr(v);
    }
    // The index of an equal key, or -1 and where a new one goes.
    int Find(const std::vector<std::string>& k, int& at) const
    {
        at = static_cast<int>(keys.size());
        std::size_t best = 0;
        for (std::size_t i = 0; i < keys.size(); ++i) {
            if (keys[i] == k) return static_cast<int>(i);
            std::size_t shared = 0;
            while (shared < k.size() && keys[i][shared] == k[shared]) ++shared;
            if (grouping && shared >= 1 && shared >= best) {
                best = shared;
                at = static_cast<int>(i) + 1;
            }
        }
        return -1;
    }
};

TEST(CrossKeys, ArrivalAndGroupingOrdersMatchTheLinearRuleOverRandomSequences)
{
    // Keys of three levels from small alphabets, numbers of several kinds
    // (1 and 1.0 are one key), texts differing in case, Nulls; after every
    // Row the whole order and a Find of a random key agree with the model.
    const std::vector<Variant> values = {Variant("a"), Variant("A"), Variant("b"), Variant(1), Variant(1.0),
                                         Variant(2.5), Variant::Null(), Variant("\xc3\xa9")};
    for (TqlrCrossSortOrder order : {TqlrCrossSortOrder::soNone, TqlrCrossSortOrder::soGrouping}) {
        for (unsigned seed = 1; seed <= 20; ++seed) {
            SCOPED_TRACE("order " + std::to_string(static_cast<int>(order)) + " seed " + std::to_string(seed));
            std::mt19937 gen(seed);
            TqlrCrossRows rows(3, Sorts(order, TqlrCrossSortOrder::soNone), 1);
            KeyOrderModel model{order == TqlrCrossSortOrder::soGrouping, {}};
            auto randomKey = [&] {
                TqlrVariantArray k;
                for (int l = 0; l < 3; ++l) k.push_back(values[gen() % (l == 0 ? 3 : values.size())]);
                return k;
            };
            auto texts = [](const TqlrVariantArray& k) {
                std::vector<std::string> t;
                for (const Variant& v : k) t.push_back(KeyOrderModel::Text(v.IsFloat() && v.AsDouble() == 1.0 ? Variant(1) : v));
                return t;
            };
            for (int step = 0; step < 60; ++step) {
                const TqlrVariantArray k = randomKey();
                TqlrCrossRow* row = rows.Row(k);
                int at = 0;
                const int found = model.Find(texts(k), at);
                if (found < 0) model.keys.insert(model.keys.begin() + at, texts(k));
                ASSERT_EQ(rows.Count(), static_cast<int>(model.keys.size())) << "step " << step;
                for (int i = 0; i < rows.Count(); ++i)
                    ASSERT_EQ(texts(rows.Items(i)->FIndexes), model.keys[static_cast<std::size_t>(i)]) << "step " << step;
                ASSERT_EQ(texts(row->FIndexes), texts(k));
                const TqlrVariantArray probe = randomKey();
                int index = -1, modelAt = 0;
                const int modelFound = model.Find(texts(probe), modelAt);
                EXPECT_EQ(rows.Find(probe, index), modelFound >= 0);
                EXPECT_EQ(index, modelFound >= 0 ? modelFound : modelAt) << "step " << step;
            }
        }
    }
}

TEST(CrossKeys, RecordsAddedAfterTheTotalsGoWhereTheLinearRulePutsThem)
{
    // After EndMatrix the collections hold the totals too; a new key is
    // placed among them by the same rule (arrival: at the end; grouping:
    // behind the last key of its group, here its subtotal row).
    for (TqlrCrossSortOrder order : {TqlrCrossSortOrder::soNone, TqlrCrossSortOrder::soGrouping}) {
        ViewRig r;
        TqlrCrossView& v = r.view;
        v.SetRowLevels(2);
        v.SetRowSort(0, order);
        v.SetRowSort(1, order);
        v.BeginMatrix();
        for (auto [a, b] : std::vector<std::pair<const char*, int>>{{"x", 1}, {"y", 1}, {"x", 2}})
            v.AddValue({Variant(a), Variant(b)}, {Variant("c")}, {Variant(b)});
        v.EndMatrix();
        const int before = v.RowCount();
        v.AddValue({Variant("x"), Variant(3)}, {Variant("c")}, {Variant(3)});
        v.AddValue({Variant("x"), Variant(1)}, {Variant("c")}, {Variant(4)});
        ASSERT_EQ(v.RowCount(), before + 1);
        std::vector<std::string> keys;
        for (int i = 0; i < v.RowCount(); ++i)
            keys.push_back(rtl::VarToStr(v.Rows()->Items(i)->FIndexes[0]) + "/" + rtl::VarToStr(v.Rows()->Items(i)->FIndexes[1]));
        const std::vector<std::string> grouped{"x/1", "x/2", "x/@@@", "x/3", "y/1", "y/@@@", "@@@/@@@"};
        const std::vector<std::string> arrival{"x/1", "x/@@@", "y/1", "y/@@@", "x/2", "x/@@@", "@@@/@@@", "x/3"};
        EXPECT_EQ(keys, order == TqlrCrossSortOrder::soGrouping ? grouped : arrival);
        int at = -1;
        ASSERT_TRUE(v.Rows()->Find({Variant("x"), Variant(1)}, at));
        EXPECT_EQ(rtl::VarToStr(v.GetValue(at, 0, 0)), "5");
    }
}

TEST(CrossKeys, ManyDistinctRowsInArrivalAndGroupingOrderAddQuickly)
{
    // Hang guard only (the figures are in the cross-tab benchmark): 20,000
    // distinct rows need well under a tenth of a second each way, a few
    // seconds in a sanitized build on a loaded machine.
    for (TqlrCrossSortOrder order : {TqlrCrossSortOrder::soNone, TqlrCrossSortOrder::soGrouping}) {
        ViewRig r;
        r.view.SetRowLevels(2);
        r.view.SetRowSort(0, order);
        r.view.SetRowSort(1, order);
        const auto t0 = tectest::CpuClock::now();
        r.view.BeginMatrix();
        for (int i = 0; i < 20000; ++i)
            r.view.AddValue({Variant(i % 97), Variant(i)}, {Variant("c")}, {Variant(1)});
        ASSERT_EQ(r.view.Rows()->Count(), 20000);
        EXPECT_LT(std::chrono::duration<double>(tectest::CpuClock::now() - t0).count(), 60.0);
        if (order == TqlrCrossSortOrder::soGrouping) {
            EXPECT_EQ(r.view.Rows()->Items(0)->FIndexes[1].AsInteger(), 0);
            EXPECT_EQ(r.view.Rows()->Items(1)->FIndexes[1].AsInteger(), 97);
        }
    }
}

// ---------------------------------------------------------------- AddValue

TEST(CrossAdd, CellAccumulationPerFunctionAndDuplicates)
{
    ViewRig r;
    TqlrCrossView& v = r.view;
    v.SetCellLevels(3);
    v.SetCellFunctions(0, TqlrCrossFunction::cfCount);
    v.SetCellFunctions(1, TqlrCrossFunction::cfSum);
    v.SetCellFunctions(2, TqlrCrossFunction::cfNone);
    v.AllowDuplicates = false;
    v.BeginMatrix();
    v.AddValue({Variant(1)}, {Variant("c")}, {Variant::Null(), Variant(2), Variant("ab")});
    EXPECT_EQ(v.GetValue(0, 0, 0).AsInteger(), 0);
    v.AddValue({Variant(1)}, {Variant("c")}, {Variant("x"), Variant(3), Variant("ab")});      // whole line again: dropped
    v.AddValue({Variant(1)}, {Variant("c")}, {Variant("y"), Variant::Null(), Variant("a")});  // part of a line: kept
    v.AddValue({Variant(1)}, {Variant("c")}, {Variant::Null(), Variant(1), Variant("b\r\na")});  // joins two lines
    EXPECT_EQ(v.GetValue(0, 0, 0).AsInteger(), 2);
    EXPECT_EQ(v.GetValue(0, 0, 1).AsInteger(), 6);  // a Null value adds nothing, never wipes the sum
    EXPECT_EQ(rtl::VarToStr(v.GetValue(0, 0, 2)), "ab\r\na\r\nb\r\na");
    // A line the joined pair brought, and the pair again: both held already.
    v.AddValue({Variant(1)}, {Variant("c")}, {Variant::Null(), Variant::Null(), Variant("b")});
    v.AddValue({Variant(1)}, {Variant("c")}, {Variant::Null(), Variant::Null(), Variant("a\r\nb")});
    EXPECT_EQ(rtl::VarToStr(v.GetValue(0, 0, 2)), "ab\r\na\r\nb\r\na");

    v.AllowDuplicates = true;
    v.AddValue({Variant(1)}, {Variant("c")}, {Variant(1), Variant(1), Variant("a")});
    EXPECT_EQ(rtl::VarToStr(v.GetValue(0, 0, 2)), "ab\r\na\r\nb\r\na\r\na");
}

// With duplicates off, a text is added unless CR LF + text + CR LF occurs
// in CR LF + cell + CR LF: random mixes of one-line and several-line texts
// (lone CR and LF, empty lines, texts ending or starting with a line end)
// against that rule read literally.
TEST(CrossAdd, DuplicateRuleOverMixedTexts)
{
    const char* pieces[] = {"a", "b", "a\r\nb", "b\r\nc", "c", "", "a\r", "\nb", "x\r\n", "\r\nx", "a\r\nb\r\nc"};
    std::mt19937 random(11);
    for (int round = 0; round < 300; ++round) {
        ViewRig r;
        TqlrCrossView& v = r.view;
        v.AllowDuplicates = false;
        v.SetCellFunctions(0, TqlrCrossFunction::cfNone);
        v.BeginMatrix();
        std::string model, trail;
        for (int i = 0; i < 10; ++i) {
            const std::string text = pieces[random() % std::size(pieces)];
            trail += "[" + text + "]";
            v.AddValue({Variant("r")}, {Variant("c")}, {Variant(text)});
            if (i == 0) model = text;
            else if (("\r\n" + model + "\r\n").find("\r\n" + text + "\r\n") == std::string::npos) model += "\r\n" + text;
        }
        ASSERT_EQ(rtl::VarToStr(v.GetValue(0, 0, 0)), model) << "after " << trail;
    }
}

// Whether a cell holds a text already costs the text's own lines, not the
// cell's: the lines looked at while n and 10 n texts are gathered into one
// cell grow with n, for texts of several lines that are all new, that share
// their first line, that repeat a few pairs, or that are one address again.
TEST(CrossAdd, TestingForHeldTextsIsLinearInTheTexts)
{
    struct TShape {
        const char* Name;
        std::function<std::string(int)> Text;
    };
    const std::vector<TShape> shapes = {
        {"all new", [](int i) { return "street " + std::to_string(i) + "\r\ntown " + std::to_string(i); }},
        {"shared first line", [](int i) { return "Main street\r\ntown " + std::to_string(i); }},
        {"pairs of few lines",
         [](int i) { return "street " + std::to_string(i % 40) + "\r\ntown " + std::to_string(i / 40 % 40); }},
        {"three lines, mostly known",
         [](int i) { return "a\r\n" + std::to_string(i % 7) + "\r\nz " + std::to_string(i); }},
        {"one address", [](int) { return std::string("street 1\r\ntown 1"); }},
    };
    for (const TShape& shape : shapes) {
        SCOPED_TRACE(shape.Name);
        std::uint64_t work[2] = {};
        for (int size : {0, 1}) {
            const int n = size ? 20000 : 2000;
            ViewRig r;
            TqlrCrossView& v = r.view;
            v.AllowDuplicates = false;
            v.SetCellFunctions(0, TqlrCrossFunction::cfNone);
            v.BeginMatrix();
            for (int i = 0; i < n; ++i) v.AddValue({Variant("r")}, {Variant("c")}, {Variant(shape.Text(i))});
            const TqlrCellChain chain = v.Rows()->Items(0)->GetCell(v.Columns()->Items(0)->FCellIndex);
            work[size] = chain[0].TextLines.Work();
            // At most a few looks at each line given and each line kept.
            EXPECT_LE(work[size], 12u * 3u * static_cast<std::uint64_t>(n));
        }
        EXPECT_LE(work[1], 15 * work[0]);
    }
}

// Texts of every line count into one cell, each line "a" or "b" (so every
// line is known and each text asks for runs of a new length), and memo
// values cycling through 1..40 lines: the work follows the lines given at
// a size and ten times it, and the cell holds what a plain search of whole
// lines keeps.
TEST(CrossAdd, TestingForHeldTextsOfMixedLineCountsIsLinearInTheLines)
{
    struct TShape {
        const char* Name;
        int Records[2];
        std::function<int(int)> Lines;
    };
    const std::vector<TShape> shapes = {
        {"2 .. K lines", {100, 316}, [](int i) { return 2 + i; }},
        {"memos of 1 .. 40 lines", {200, 2000}, [](int i) { return 1 + i % 40; }},
    };
    for (const TShape& shape : shapes) {
        SCOPED_TRACE(shape.Name);
        for (int size : {0, 1}) {
            std::mt19937 random(7);
            ViewRig r;
            TqlrCrossView& v = r.view;
            v.AllowDuplicates = false;
            v.SetCellFunctions(0, TqlrCrossFunction::cfNone);
            v.BeginMatrix();
            std::string model;
            std::uint64_t given = 0;
            for (int i = 0; i < shape.Records[size]; ++i) {
                std::string text;
                for (int l = 0; l < shape.Lines(i); ++l) text += (l ? "\r\n" : "") + std::string(random() & 1 ? "a" : "b");
                given += static_cast<std::uint64_t>(shape.Lines(i));
                v.AddValue({Variant("r")}, {Variant("c")}, {Variant(text)});
                if (size > 0) continue;
                if (i == 0) model = text;
                else if (("\r\n" + model + "\r\n").find("\r\n" + text + "\r\n") == std::string::npos) model += "\r\n" + text;
            }
            const TqlrCellChain chain = v.Rows()->Items(0)->GetCell(v.Columns()->Items(0)->FCellIndex);
            EXPECT_LE(chain[0].TextLines.Work(), 12 * given) << shape.Records[size] << " records, " << given << " lines";
            if (size == 0) {
                EXPECT_EQ(rtl::VarToStr(v.GetValue(0, 0, 0)), model);
            }
        }
    }
}

TEST(CrossAdd, NullRecordsInvalidViewAndMissingValues)
{
    ViewRig r;
    TqlrCrossView& v = r.view;
    v.AddValue({Variant(1)}, {Variant(1)}, {Variant(1)});  // before BeginMatrix: ignored
    EXPECT_EQ(v.RowCount(), 0);
    v.BeginMatrix();
    v.AddValue({Variant::Null()}, {Variant::Null()}, {Variant::Null()});
    EXPECT_EQ(v.RowCount(), 0);
    v.SuppressNullRecords = false;
    v.AddValue({Variant::Null()}, {Variant::Null()}, {Variant::Null()});
    EXPECT_EQ(v.RowCount(), 1);
    v.SetRowLevels(2);
    v.BeginMatrix();
    v.AddValue({Variant(1)}, {}, {});  // fewer values than levels: Nulls, nothing read past the arrays
    ASSERT_EQ(v.RowCount(), 1);
    EXPECT_TRUE(v.Rows()->Items(0)->FIndexes[1].IsNull());
    EXPECT_TRUE(v.GetValue(0, 0, 0).IsNull());

    v.SetCellLevels(0);
    try {
        v.AddValue({Variant(1)}, {Variant(1)}, {Variant(1)});
        FAIL() << "no error";
    } catch (const rtl::Exception& e) {
        EXPECT_EQ(e.Message(), "Cross-tab is not valid");
    }
}

// ------------------------------------------------------------------ totals

TEST(CrossTotals, SubtotalRowCaptionAndGrandTotals)
{
    ViewRig r;
    TqlrCrossView& v = r.view;
    v.SetRowLevels(2);
    v.RowTotalMemos(1)->SetText("Sum [value]");
    v.BeginMatrix();
    for (auto [a, b, x] : std::vector<std::tuple<const char*, int, int>>{{"A", 1, 5}, {"A", 2, 7}, {"B", 1, 4}})
        v.AddValue({Variant(a), Variant(b)}, {Variant("c")}, {Variant(x)});
    v.EndMatrix();
    // A/1 A/2 SumA B/1 SumB Grand; one data column and the grand total.
    ASSERT_EQ(v.RowCount(), 6);
    ASSERT_EQ(v.ColCount(), 2);
    EXPECT_TRUE(v.IsTotalRow(2));
    EXPECT_FALSE(v.IsTotalRow(1));
    EXPECT_EQ(Column(v, 0), "5 7 12 4 4 16");
    EXPECT_EQ(Column(v, 1), "5 7 12 4 4 16");
    std::string captions;
    for (TqlrCrossHeader* n : v.RowHeader()->TerminalItems()) captions += rtl::VarToStr(n->FValue) + "|";
    EXPECT_EQ(captions, "1|2|Sum A|1|Sum B|Grand Total|");
    EXPECT_TRUE(v.IsGrandTotalRow(v.RowCount() - 1));

    ViewRig hidden;
    hidden.view.ShowRowTotal = hidden.view.ShowColumnTotal = false;
    hidden.view.BeginMatrix();
    hidden.view.AddValue({Variant(1)}, {Variant(1)}, {Variant(1)});
    hidden.view.EndMatrix();
    EXPECT_EQ(hidden.view.RowCount(), 1);
    EXPECT_TRUE(hidden.view.IsGrandTotalRow(hidden.view.RowCount() - 1));
}

// The last group of rows gets its subtotal whatever its first level holds:
// a Null first level sorts last in descending order.
TEST(CrossTotals, LastGroupWithANullFirstLevelGetsItsSubtotal)
{
    ViewRig r;
    TqlrCrossView& v = r.view;
    v.SetRowLevels(2);
    v.SetRowSort(0, TqlrCrossSortOrder::soDescending);
    v.BeginMatrix();
    v.AddValue({Variant("A"), Variant(1)}, {Variant("c")}, {Variant(5)});
    v.AddValue({Variant::Null(), Variant(2)}, {Variant("c")}, {Variant(7)});
    v.AddValue({Variant::Null(), Variant(3)}, {Variant("c")}, {Variant(1)});
    v.EndMatrix();
    // A/1 SumA null/2 null/3 SumNull Grand.
    ASSERT_EQ(v.RowCount(), 6);
    EXPECT_EQ(Column(v, 0), "5 5 7 1 8 13");
    EXPECT_TRUE(v.IsTotalRow(4));
}

// Place names in other scripts: keys in code-point order, case-distinct
// names as rows of their own, the group's name in the subtotal caption, and
// header widths measured by characters, not by bytes.
TEST(CrossTotals, NonLatinKeysCaptionsAndWidths)
{
    TqlrCrossView v(nullptr);
    v.SetRowLevels(2);
    v.RowTotalMemos(1)->SetText("Итого [value]");
    v.BeginMatrix();
    const std::pair<const char*, const char*> places[] = {
        {"Ωmega", "Москва"}, {"Ωmega", "東京"}, {"Ωmega", "Αθήνα"}, {"Άλφα", "Moskva"}, {"Άλφα", "москва"}};
    for (const auto& [group, place] : places) v.AddValue({Variant(group), Variant(place)}, {Variant(place)}, {Variant(1)});
    v.EndMatrix();
    std::vector<std::string> rows;
    for (int i = 0; i < v.RowCount(); ++i) {
        const Variant key = v.GetRowIndexes(i);
        rows.push_back(rtl::VarToStr(key[0]) + "/" + rtl::VarToStr(key[1]));
    }
    EXPECT_EQ(rows, (std::vector<std::string>{"Άλφα/Moskva", "Άλφα/москва", "Άλφα/@@@", "Ωmega/Αθήνα", "Ωmega/Москва",
                                              "Ωmega/東京", "Ωmega/@@@", "@@@/@@@"}));
    std::map<std::string, long double> width;
    for (TqlrCrossHeader* n : v.RowHeader()->AllItems())
        if (n->FIsTotal && n->FTotalIndex == 1) width[rtl::VarToStr(n->FValue)] = 0;
    EXPECT_EQ(width.count("Итого Άλφα"), 1u);
    EXPECT_EQ(width.count("Итого Ωmega"), 1u);
    for (TqlrCrossHeader* n : v.ColumnHeader()->TerminalItems()) width[rtl::VarToStr(n->FValue)] = n->FBounds.Width;
    EXPECT_NEAR(width["Москва"], width["Moskva"], width["Moskva"] * 0.25);
    EXPECT_LT(width["東京"], width["Москва"]);
    EXPECT_GT(width["東京"], 0);
}

// Data keys that are, or begin with, the total mark stay data on either
// axis: their own cells, counted in the totals, captioned as they are, and
// kept when a finished matrix takes more records.
TEST(CrossTotals, DataKeysLikeTheTotalMarkStayData)
{
    auto captions = [](TqlrCrossHeader* tree) {
        std::string s;
        for (TqlrCrossHeader* n : tree->TerminalItems()) s += rtl::VarToStr(n->FValue) + "|";
        return s;
    };
    for (const std::string mark : {"@@@", "@@@xyz", "@@@Total\r\n"}) {
        for (const bool onRows : {true, false}) {
            SCOPED_TRACE(mark + (onRows ? " rows" : " columns"));
            ViewRig r;
            TqlrCrossView& v = r.view;
            auto add = [&](const char* key, int x) {
                if (onRows) v.AddValue({Variant(key)}, {Variant("c")}, {Variant(x)});
                else v.AddValue({Variant("c")}, {Variant(key)}, {Variant(x)});
            };
            auto line = [&] {  // the values along the keyed axis
                if (onRows) return Column(v, 0);
                std::string s;
                for (int c = 0; c < v.ColCount(); ++c) s += (c ? " " : "") + rtl::VarToStr(v.GetValue(0, c, 0));
                return s;
            };
            auto isTotal = [&](int i) { return onRows ? v.IsTotalRow(i) : v.IsTotalColumn(i); };
            v.BeginMatrix();
            add("a", 1);
            add(mark.c_str(), 10);
            v.EndMatrix();
            EXPECT_EQ(line(), "10 1 11");
            EXPECT_FALSE(isTotal(0));
            EXPECT_TRUE(isTotal(2));
            EXPECT_EQ(captions(onRows ? v.RowHeader() : v.ColumnHeader()), mark + "|a|Grand Total|");
            add(mark.c_str(), 5);
            v.EndMatrix();
            EXPECT_EQ(line(), "15 1 16");
        }
        SCOPED_TRACE(mark + " as a group");
        ViewRig r;
        TqlrCrossView& v = r.view;
        v.SetRowLevels(2);
        v.RowTotalMemos(1)->SetText("Sum [value]");
        v.BeginMatrix();
        for (auto [a, b, x] : std::vector<std::tuple<std::string, const char*, int>>{{mark, "x", 10}, {mark, "y", 1}, {"b", "x", 100}})
            v.AddValue({Variant(a), Variant(b)}, {Variant("c")}, {Variant(x)});
        v.EndMatrix();
        EXPECT_EQ(Column(v, 0), "10 1 11 100 100 111");
        EXPECT_EQ(captions(v.RowHeader()), "x|y|Sum " + mark + "|x|Sum b|Grand Total|");
    }
}

TEST(CrossTotals, ComputedPerFunctionWithCorners)
{
    struct Case {
        TqlrCrossFunction f;
        std::string col0, grandCol;
    } cases[] = {
        // rows 1, 2 (column "a": 2, 6; column "b": 4, Null) then the grand row.
        {TqlrCrossFunction::cfSum, "2 6 8", "6 6 12"},
        {TqlrCrossFunction::cfMin, "2 6 2", "2 6 2"},
        {TqlrCrossFunction::cfMax, "2 6 6", "4 6 6"},
        {TqlrCrossFunction::cfAvg, "2 6 4", "3 6 4"},
        {TqlrCrossFunction::cfCount, "1 1 2", "2 1 3"},
    };
    for (const Case& c : cases) {
        ViewRig r;
        TqlrCrossView& v = r.view;
        v.SetCellFunctions(0, c.f);
        v.BeginMatrix();
        v.AddValue({Variant(1)}, {Variant("a")}, {Variant(2)});
        v.AddValue({Variant(1)}, {Variant("b")}, {Variant(4)});
        v.AddValue({Variant(2)}, {Variant("a")}, {Variant(6)});
        v.EndMatrix();
        ASSERT_EQ(v.ColCount(), 3);
        EXPECT_EQ(Column(v, 0), c.col0) << static_cast<int>(c.f);
        EXPECT_EQ(Column(v, 2), c.grandCol) << static_cast<int>(c.f);
    }
    // An empty group under cfMin stays Null.
    ViewRig r;
    r.view.SetCellFunctions(0, TqlrCrossFunction::cfMin);
    r.view.BeginMatrix();
    r.view.AddValue({Variant(1)}, {Variant("a")}, {Variant(2)});
    r.view.AddValue({Variant(2)}, {Variant("b")}, {Variant(3)});
    r.view.EndMatrix();
    EXPECT_TRUE(r.view.GetValue(1, 0, 0).IsNull());
    EXPECT_EQ(r.view.GetValue(2, 0, 0).AsInteger(), 2);
}

TEST(CrossTotals, SeveralRecordsInOneCellPerFunction)
{
    // Cell (1, a) gets 10, 20 and 60, cell (2, a) gets 5: each data cell
    // shows its own function of its values, and the grand total that of all
    // four values (the average of 95 over four, not of the two cells).
    struct Case {
        TqlrCrossFunction f;
        std::string col0, grandCol;
    } cases[] = {
        {TqlrCrossFunction::cfSum, "90 5 95", "90 5 95"},
        {TqlrCrossFunction::cfMin, "10 5 5", "10 5 5"},
        {TqlrCrossFunction::cfMax, "60 5 60", "60 5 60"},
        {TqlrCrossFunction::cfAvg, "30 5 23.75", "30 5 23.75"},
        {TqlrCrossFunction::cfCount, "3 1 4", "3 1 4"},
    };
    for (const Case& c : cases) {
        ViewRig r;
        TqlrCrossView& v = r.view;
        v.SetCellFunctions(0, c.f);
        v.BeginMatrix();
        for (int value : {10, 20, 60}) v.AddValue({Variant(1)}, {Variant("a")}, {Variant(value)});
        v.AddValue({Variant(1)}, {Variant("a")}, {Variant::Null()});  // no value: changes no function
        v.AddValue({Variant(2)}, {Variant("a")}, {Variant(5)});
        v.EndMatrix();
        ASSERT_EQ(v.ColCount(), 2);
        EXPECT_EQ(Column(v, 0), c.col0) << static_cast<int>(c.f);
        EXPECT_EQ(Column(v, 1), c.grandCol) << static_cast<int>(c.f);
    }
}

// A matrix kept for more records (ClearBeforePrint off, or records added
// after EndMatrix) and finished again: each EndMatrix gives what one
// EndMatrix over all its records gives.  Averages are not divided again,
// totals and corner captions not added again, new rows and columns take
// their places among the old.
TEST(CrossTotals, AKeptMatrixFinishedAgainEqualsOneFilledAtOnce)
{
    auto add = [](TqlrCrossView& v, int from, int to) {
        for (int i = from; i < to; ++i)
            v.AddValue({Variant(i % 3), Variant(i)}, {Variant(i % (i < 20 ? 2 : 3))},
                       {Variant(10 * (i % 7)), Variant(i % 4 ? Variant(i) : Variant::Null())});
    };
    auto matrix = [](TqlrCrossView& v) {
        std::string s = std::to_string(v.RowCount()) + "x" + std::to_string(v.ColCount()) + " corner " +
                        std::to_string(v.Corner()->FItems.size()) + ":";
        for (int r = 0; r < v.RowCount(); ++r) {
            s += "\n" + rtl::VarToStr(v.Rows()->Items(r)->FIndexes[0]) + "/" + rtl::VarToStr(v.Rows()->Items(r)->FIndexes[1]);
            for (int c = 0; c < v.ColCount(); ++c)
                for (int k = 0; k < 2; ++k) s += " " + rtl::VarToStr(v.GetValue(r, c, k));
        }
        return s;
    };
    for (TqlrCrossFunction f : {TqlrCrossFunction::cfSum, TqlrCrossFunction::cfAvg, TqlrCrossFunction::cfCount,
                                TqlrCrossFunction::cfMin, TqlrCrossFunction::cfMax}) {
        SCOPED_TRACE(static_cast<int>(f));
        ViewRig kept, once;
        for (TqlrCrossView* v : {&kept.view, &once.view}) {
            v->SetRowLevels(2);
            v->SetCellLevels(2);
            v->SetCellFunctions(0, f);
            v->SetCellFunctions(1, TqlrCrossFunction::cfAvg);
            v->BeginMatrix();
        }
        add(kept.view, 0, 20);
        kept.view.EndMatrix();
        add(kept.view, 20, 30);
        kept.view.EndMatrix();
        kept.view.EndMatrix();  // nothing new
        add(once.view, 0, 30);
        once.view.EndMatrix();
        EXPECT_EQ(matrix(kept.view), matrix(once.view));
        EXPECT_EQ(kept.view.RowHeaderWidth(), once.view.RowHeaderWidth());
        EXPECT_EQ(kept.view.ColumnHeaderHeight(), once.view.ColumnHeaderHeight());
    }
    // The same two records twice: still their average.
    ViewRig r;
    r.view.SetCellFunctions(0, TqlrCrossFunction::cfAvg);
    r.view.BeginMatrix();
    for (int pass = 0; pass < 3; ++pass) {
        for (int value : {10, 20}) r.view.AddValue({Variant("r")}, {Variant("c")}, {Variant(value)});
        r.view.EndMatrix();
        EXPECT_EQ(Column(r.view, 0), "15 15") << pass;
    }
}

// A date-time sum past the last day a date can have is shown as its number:
// EndMatrix and the print finish, where formatting it as a date raised.
TEST(CrossTotals, DateTimeSumPastTheLastDayIsShownAsItsNumber)
{
    auto fill = [](TqlrCrossView& v) {
        for (int i = 0; i < 70; ++i) v.AddValue({Variant(i % 2)}, {Variant("c")}, {Variant::FromDate(45000.0)});
    };
    ViewRig r;
    r.view.BeginMatrix();
    fill(r.view);
    ASSERT_NO_THROW(r.view.EndMatrix());
    ASSERT_EQ(r.view.RowCount(), 3);
    EXPECT_GT(r.view.ColumnHeaderHeight(), 0);
    EXPECT_EQ(CrossText(r.view.CellMemos(0), r.view.GetValue(2, 1, 0)), "3150000");
    EXPECT_EQ(CrossText(r.view.CellMemos(0), r.view.GetValue(0, 0, 0)), "6212-03-14");  // a day a date can have
    OutputRig o;
    o.fill = fill;
    ASSERT_TRUE(o.Run()) << o.Errors();
    bool shown = false;
    for (const std::string& row : o.RowsOn(0)) shown = shown || row.find(">3150000<") != std::string::npos;
    EXPECT_TRUE(shown);
}

// ------------------------------------------------------------------ layout

// With the view's own measurer, a text many headers or cells show, and
// numbers of one shape, are measured once (where the template's font sets
// its digits alike); every size is still the one measuring its own text
// gives.
TEST(CrossLayout, TextsOfOneShapeAreMeasuredOnceAndSizedAsMeasured)
{
    for (int rows : {2000, 20000}) {
        TqlrCrossView v(nullptr);
        v.SetCellLevels(2);
        v.SetCellFunctions(1, TqlrCrossFunction::cfAvg);
        v.BeginMatrix();
        for (int i = 0; i < rows; ++i)
            for (int c = 0; c < 3; ++c) v.AddValue({Variant(i)}, {Variant(c)}, {Variant(i % 11), Variant(i * 0.25)});
        v.EndMatrix();
        // The same few shapes (and the checks of the digits) at either
        // size; measured one by one they were more than the rows.
        EXPECT_LT(v.MeasuredTexts(), 2000u) << rows;
    }
    TqlrCrossView v(nullptr);
    v.BeginMatrix();
    for (int i = 0; i < 300; ++i) v.AddValue({Variant(i * 1.25 - 100)}, {Variant(i * 37 % 1000)}, {Variant(i)});
    v.EndMatrix();
    auto measured = [&v](TqlrCrossHeader* node) {
        TqlrCustomMemoView* m = node->FMemo;
        const std::string text = m->Text();
        const long double width = m->Width();
        m->SetWidthDirect(v.MaxWidth);
        m->SetText(CrossText(m, node->FValue));
        const TqlrCrossSize s = v.MeasureMemo(m);
        m->SetText(text);
        m->SetWidthDirect(width);
        return std::min<long double>(std::max<long double>(s.X, v.MinWidth), v.MaxWidth);
    };
    int compared = 0;
    for (TqlrCrossHeader* leaf : v.RowHeader()->TerminalItems()) {
        if (leaf->FIsTotal) continue;
        EXPECT_EQ(leaf->FSize.X, measured(leaf)) << rtl::VarToStr(leaf->FValue);
        ++compared;
    }
    EXPECT_EQ(compared, 300);
}

TEST(CrossLayout, TitleWidensLastLeafAndClampsApply)
{
    ViewRig r;
    TqlrCrossView& v = r.view;
    v.ShowColumnTotal = v.ShowRowTotal = false;
    v.CornerMemos(1)->SetText("A very long title text");  // 22 characters: 220 units, capped at 200
    v.BeginMatrix();
    v.AddValue({Variant(1)}, {Variant("a")}, {Variant(1)});
    v.AddValue({Variant(1)}, {Variant("b")}, {Variant(12)});
    v.EndMatrix();
    std::vector<TqlrCrossHeader*> leaves = v.ColumnHeader()->TerminalItems();
    ASSERT_EQ(leaves.size(), 2u);
    EXPECT_EQ(leaves[0]->FBounds.Width, 10);
    EXPECT_EQ(leaves[1]->FBounds.Width, 190);  // widened by the title's surplus
    EXPECT_EQ(leaves[1]->FBounds.Left, 10);
    EXPECT_EQ(v.ColumnHeaderHeight(), 40);  // title row + one level
    EXPECT_EQ(v.RowHeaderWidth(), 10);

    ViewRig w;
    w.view.MinWidth = 30;
    w.view.MaxWidth = 50;
    w.view.ShowTitle = false;
    w.view.OnBeforeCalcWidth = [](int column, const Variant&, long double& width) {
        if (column == 1) width = 0;
    };
    w.view.BeginMatrix();
    w.view.AddValue({Variant(1)}, {Variant("a")}, {Variant("a long cell text")});
    w.view.AddValue({Variant(1)}, {Variant("b")}, {Variant("x")});
    w.view.EndMatrix();
    leaves = w.view.ColumnHeader()->TerminalItems();
    EXPECT_EQ(leaves[0]->FBounds.Width, 50);
    EXPECT_EQ(leaves[1]->FBounds.Width, 0);
    EXPECT_EQ(w.view.ColumnHeaderHeight(), 20);

    ViewRig norows;
    norows.view.SetRowLevels(0);
    norows.view.BeginMatrix();
    norows.view.AddValue({}, {Variant("a")}, {Variant(1)});
    norows.view.EndMatrix();
    EXPECT_EQ(norows.view.RowHeaderWidth(), 0);
    EXPECT_EQ(norows.view.RowCount(), 1);
}

// The size switches on one record (column "c", row 1, cell "123"; the fake
// measure gives 10 units a character by 20): what is added to measured
// cells, a fixed cell height, and template sizes without measuring.
TEST(CrossLayout, SizeSwitches)
{
    struct Case {
        const char* what;
        std::function<void(TqlrCrossView&)> set;
        long double columnWidth, rowHeight, rowHeaderWidth;
    } cases[] = {
        {"measured", [](TqlrCrossView&) {}, 30, 20, 10},
        {"added width and height", [](TqlrCrossView& v) { v.AddWidth = 5; v.AddHeight = 4; }, 35, 24, 10},
        {"fixed cell height", [](TqlrCrossView& v) { v.DefHeight = 40; }, 30, 40, 10},
        {"template sizes", [](TqlrCrossView& v) {
             v.AutoSize = false;
             v.ColumnMemos(0)->SetBounds(0, 0, 70, 25);
             v.RowMemos(0)->SetBounds(0, 0, 60, 33);
         }, 70, 33, 60},
        {"zero-size template measured", [](TqlrCrossView& v) {
             v.AutoSize = false;
             v.ColumnMemos(0)->SetBounds(0, 0, 0, 25);
             v.RowMemos(0)->SetBounds(0, 0, 60, 33);
         }, 10, 33, 60},
    };
    for (const Case& c : cases) {
        ViewRig r;
        TqlrCrossView& v = r.view;
        v.ShowTitle = v.ShowColumnTotal = v.ShowRowTotal = false;
        c.set(v);
        v.BeginMatrix();
        v.AddValue({Variant(1)}, {Variant("c")}, {Variant("123")});
        v.EndMatrix();
        const std::vector<TqlrCrossHeader*> columns = v.ColumnHeader()->TerminalItems();
        const std::vector<TqlrCrossHeader*> rows = v.RowHeader()->TerminalItems();
        ASSERT_EQ(columns.size(), 1u) << c.what;
        ASSERT_EQ(rows.size(), 1u) << c.what;
        EXPECT_EQ(columns[0]->FBounds.Width, c.columnWidth) << c.what;
        EXPECT_EQ(rows[0]->FBounds.Height, c.rowHeight) << c.what;
        EXPECT_EQ(v.RowHeaderWidth(), c.rowHeaderWidth) << c.what;
    }
}

TEST(CrossLayout, StackedAndSideBySideCellHeaders)
{
    for (bool plain : {false, true}) {
        ViewRig r;
        TqlrCrossView& v = r.view;
        v.SetCellLevels(2);
        v.PlainCells = plain;
        v.ShowColumnTotal = v.ShowRowTotal = false;
        v.BeginMatrix();
        v.AddValue({Variant(1)}, {Variant("a")}, {Variant(1), Variant(2)});
        v.EndMatrix();
        const auto cols = v.ColumnHeader()->TerminalItems();
        const auto rows = v.RowHeader()->TerminalItems();
        EXPECT_EQ(cols.size(), plain ? 2u : 1u);
        EXPECT_EQ(rows.size(), plain ? 1u : 2u);
        EXPECT_EQ(v.Corner()->FItems.size(), plain ? 1u : 2u);
        if (!plain) {
            // The cell-header caption is as wide as the cell-header column.
            EXPECT_EQ(v.Corner()->FItems[1]->FBounds.Width, rows[0]->FBounds.Width);
            EXPECT_EQ(rows[1]->FBounds.Top, rows[0]->FBounds.Top + rows[0]->FBounds.Height);
        } else {
            EXPECT_EQ(cols[1]->FBounds.Left, cols[0]->FBounds.Left + cols[0]->FBounds.Width);
        }
    }
}

// -------------------------------------------------------------------- view

TEST(CrossView, TemplatesLevelsAndNames)
{
    TqlrCrossView v(nullptr);
    EXPECT_EQ(v.CornerMemoCount(), 4);
    EXPECT_EQ(v.CellMemoCount(), 4);
    EXPECT_EQ(v.CellHeaderMemoCount(), 2);
    EXPECT_EQ(v.ColumnTotalMemos(0)->Text(), "Grand Total");
    EXPECT_EQ(v.CellFunctions(0), TqlrCrossFunction::cfSum);
    v.SetRowLevels(3);
    TqlrCustomMemoView* third = v.RowMemos(2);
    v.SetRowLevels(1);
    EXPECT_EQ(v.RowMemos(2), third);
    EXPECT_EQ(v.RowFields()->Count(), 1);
    v.SetCellLevels(2);
    EXPECT_EQ(v.CellFields()->Text(), "Cell1\nCell2\n");
    // Level counts above the fixed arrays are refused; the old value stays.
    v.SetCellLevels(40);
    v.SetRowLevels(33);
    EXPECT_EQ(v.CellLevels(), 2);
    EXPECT_EQ(v.RowLevels(), 1);
    v.SetCellLevels(32);
    EXPECT_EQ(v.CellLevels(), 32);
    // Out-of-range function and sort indexes: no write, cfNone read.
    v.SetCellFunctions(32, TqlrCrossFunction::cfCount);
    v.SetCellFunctions(-1, TqlrCrossFunction::cfCount);
    EXPECT_EQ(v.CellFunctions(32), TqlrCrossFunction::cfNone);
    EXPECT_EQ(v.CellFunctions(-1), TqlrCrossFunction::cfNone);
    v.SetCellFunctions(0, TqlrCrossFunction::cfCount);
    EXPECT_EQ(static_cast<int>(v.CellFunctions(0)), 5);
}

// A cross-tab printed beside this one that is freed leaves no dangling link.
TEST(CrossView, FreeingTheNextCrossClearsTheLink)
{
    TqlrCrossView first(nullptr);
    auto* next = new TqlrCrossView(nullptr);
    first.SetNextCross(next);
    ASSERT_EQ(first.NextCross(), next);
    delete next;
    EXPECT_EQ(first.NextCross(), nullptr);
}

TEST(CrossView, ApplyStyleLeavesMissingItemsAlone)
{
    TqlrCrossView v(nullptr);
    TqlrStyles styles;
    TqlrStyleItem* cell = styles.Add();
    cell->SetName("cell");
    cell->SetColor(gui::clYellow);
    const gui::TColor corner = v.CornerMemos(0)->Color();
    v.ApplyStyle(&styles);
    EXPECT_EQ(v.CellMemos(0)->Color(), gui::clYellow);
    EXPECT_EQ(v.CornerMemos(0)->Color(), corner);
    TqlrStyles out;
    v.GetStyle(&out);
    ASSERT_NE(out.Find("cell"), nullptr);
    EXPECT_EQ(out.Find("cell")->Color(), gui::clYellow);
    EXPECT_NE(out.Find("rowgrand"), nullptr);
}

// ------------------------------------------------------------------ script

// The data-bound cross-tab fills itself from its data set during the run: a
// name that is a field (in any letter case) gives the field's value, any
// other name is evaluated; without a data set it is invalid and prints an
// empty matrix.
TEST(CrossData, DataBoundViewFillsFromFieldsAndExpressions)
{
    enginetest::Rig r;
    const char* places[] = {"Oslo", "Rome", "Oslo", "Oslo"};
    const char* kinds[] = {"total", "partial", "partial", "total"};
    TqlrUserDataSet* ds = r.Data("Places", 4, [&](int recNo, const std::string& field) {
        return Variant(field == "Place" ? places[recNo] : kinds[recNo]);
    });
    ds->SetUserName("Places");
    ds->Fields()->Add("Place");
    ds->Fields()->Add("Kind");
    r.report.DataSets()->Add(ds);
    auto* band = r.Band<TqlrMasterData>("MasterData1", 0, 20);
    band->SetRowCount(1);
    auto* cross = new TqlrDBCrossView(band);
    cross->SetName("DBCross1");
    cross->OnMeasureMemo = FakeMeasure;
    cross->RowFields()->Add("place");
    cross->ColumnFields()->Add("Kind");
    cross->CellFields()->Add("2 * 3");
    EXPECT_FALSE(cross->IsCrossValid());
    cross->SetDataSet(ds);
    ASSERT_TRUE(cross->IsCrossValid());
    // The run works on objects that are put back afterwards: the matrix is
    // read when the band has printed.
    std::vector<std::string> columns;
    int rows = -1;
    r.report.OnAfterPrint = [&](TqlrReportComponent* c) {
        if (c->Name() != "MasterData1") return;
        auto* v = dynamic_cast<TqlrDBCrossView*>(r.report.FindObject("DBCross1"));
        rows = v->RowCount();
        columns.clear();
        for (int i = 0; i < v->ColCount(); ++i)
            columns.push_back(rtl::VarToStr(v->GetColumnIndexes(i)[0]) + ": " + Column(*v, i));
        if (rows > 0) columns.push_back(rtl::VarToStr(v->GetRowIndexes(0)[0]));
    };
    ASSERT_TRUE(r.Run()) << r.Errors();
    EXPECT_EQ(rows, 3);
    EXPECT_EQ(columns, (std::vector<std::string>{"partial: 6 6 12", "total: 12  12", "@@@: 18 6 24", "Oslo"}));

    dynamic_cast<TqlrDBCrossView*>(r.report.FindObject("DBCross1"))->SetDataSet(nullptr);
    ASSERT_TRUE(r.Run()) << r.Errors();
    EXPECT_EQ(rows, 0);
}

TEST(CrossScript, FunctionsMatrixCallsAndIgnoredIndexes)
{
    OutputRig r;
    r.report.PrepareScript();
    qs::TqsScript* s = r.report.Script();
    s->Lines().Clear();
    for (const char* line : {"begin", "  Cross1.CellFunctions[0] := cfCount;", "  Cross1.CellFunctions[40] := cfMax;",
                             "  Cross1.ClearBeforePrint := False;", "  Cross1.BeginMatrix;",
                             "  Cross1.AddValue([1], ['a'], [5]);", "  Cross1.AddValue([2], ['a'], [7]);",
                             "  Cross1.AddValue([2], ['b'], [Null]);", "end."})
        s->Lines().Add(line);
    ASSERT_TRUE(s->Compile()) << s->ErrorMsg();
    s->Execute();
    EXPECT_EQ(r.report.Calc("Cross1.CellFunctions[0]").AsInteger(), 5);
    EXPECT_EQ(r.report.Calc("Cross1.CellFunctions[40]").AsInteger(), 0);  // out of range: cfNone
    EXPECT_EQ(r.cross->CellFunctions(1), TqlrCrossFunction::cfSum);
    EXPECT_FALSE(r.cross->ClearBeforePrint);
    EXPECT_EQ(r.report.Calc("Cross1.RowCount").AsInteger(), 2);
    EXPECT_EQ(r.report.Calc("Cross1.ColCount").AsInteger(), 2);
    EXPECT_EQ(r.cross->GetValue(1, 0, 0).AsInteger(), 1);
    EXPECT_EQ(r.cross->GetValue(1, 1, 0).AsInteger(), 0);

    // After the cross-tab printed (its band's after-print event), the last
    // row is the grand total.
    int rows = 0;
    bool grand = false, total = false;
    r.report.OnAfterPrint = [&](TqlrReportComponent* c) {
        if (c->Name() != "MasterData1") return;
        rows = r.report.Calc("Cross1.RowCount").AsInteger();
        grand = r.report.Calc("Cross1.IsGrandTotalRow(Cross1.RowCount - 1)").AsBoolean();
        total = r.report.Calc("Cross1.IsTotalRow(2)").AsBoolean();
    };
    ASSERT_TRUE(r.Run()) << r.Errors();
    EXPECT_EQ(rows, 3);
    EXPECT_TRUE(grand);
    EXPECT_TRUE(total);
}

// At report start the templates and the objects inside them are known to
// the report's script by their names, so script code can change their look.
TEST(CrossScript, TemplatesAreKnownByName)
{
    OutputRig r;
    auto* inside = new TqlrMemoView(nullptr);
    inside->SetTag(4);
    inside->SetParent(r.cross->CellMemos(0));
    r.report.PrepareScript();
    qs::TqsScript* s = r.report.Script();
    s->Lines().Clear();
    for (const char* line : {"begin", "  Cross1Cell0.Color := clYellow;", "  Cross1RowTotal0.Text := 'All';",
                             "  Cross1Corner3.Visible := False;", "  Cross1Object4.Color := clRed;", "end."})
        s->Lines().Add(line);
    ASSERT_TRUE(s->Compile()) << s->ErrorMsg();
    s->Execute();
    EXPECT_EQ(r.cross->CellMemos(0)->Color(), gui::clYellow);
    EXPECT_EQ(r.cross->RowTotalMemos(0)->Text(), "All");
    EXPECT_FALSE(r.cross->CornerMemos(3)->Visible());
    EXPECT_EQ(inside->Color(), gui::clRed);
}

// A script value that holds no values (the script grammar has no empty
// array constructor) passes none: the key is Null at every level.
TEST(CrossScript, EmptyValuePassesNoValues)
{
    OutputRig r;
    r.report.PrepareScript();
    qs::TqsScript* s = r.report.Script();
    s->Lines().Clear();
    for (const char* line : {"var none: Variant;", "begin", "  Cross1.BeginMatrix;", "  Cross1.AddValue([1], none, [5]);",
                             "  Cross1.AddValue([2], none, [7]);", "end."})
        s->Lines().Add(line);
    ASSERT_TRUE(s->Compile()) << s->ErrorMsg();
    s->Execute();
    ASSERT_EQ(r.cross->ColCount(), 1);
    const Variant key = r.cross->GetColumnIndexes(0);
    EXPECT_TRUE(key[0].IsNull()) << rtl::VarToStr(key[0]) << " of " << rtl::VarArrayHighBound(key, 1) + 1;
    EXPECT_EQ(Column(*r.cross, 0), "5 7");
}

// ------------------------------------------------------------- persistence

TEST(CrossView, MemosRoundTripKeepsFunctionsSortsAndLooks)
{
    enginetest::Rig r;
    auto* band = r.Band<TqlrMasterData>("MasterData1", 0, 20);
    auto* cross = new TqlrCrossView(band);
    cross->SetName("Cross1");
    cross->SetCellLevels(2);
    cross->SetRowLevels(2);
    cross->SetCellFunctions(1, TqlrCrossFunction::cfAvg);
    cross->SetRowSort(1, TqlrCrossSortOrder::soDescending);
    cross->SetColumnSort(0, TqlrCrossSortOrder::soNone);
    cross->CellMemos(3)->SetColor(gui::clYellow);
    cross->CellMemos(3)->SetHAlign(TqlrHAlign::haCenter);
    cross->RowTotalMemos(1)->SetText("Sum [VALUE]");
    cross->CornerMemos(4)->Font()->SetStyle(gui::TFontStyles{gui::TFontStyle::fsItalic});
    cross->CornerMemos(4)->Frame()->SetTyp(TqlrFrameTypes{TqlrFrameType::ftTop});
    cross->JoinEqualCells = true;
    rtl::TMemoryStream ms;
    r.report.SaveToStream(ms);
    ms.SetPosition(0);
    TqlrReport copy(nullptr);
    copy.LoadFromStream(ms);
    auto* back = dynamic_cast<TqlrCrossView*>(copy.FindObject("Cross1"));
    ASSERT_NE(back, nullptr) << copy.Errors()->Text();
    EXPECT_EQ(back->CellLevels(), 2);
    EXPECT_EQ(back->RowLevels(), 2);
    EXPECT_TRUE(back->JoinEqualCells);
    EXPECT_EQ(back->CellFunctions(0), TqlrCrossFunction::cfSum);
    EXPECT_EQ(back->CellFunctions(1), TqlrCrossFunction::cfAvg);
    EXPECT_EQ(back->RowSort(1), TqlrCrossSortOrder::soDescending);
    EXPECT_EQ(back->ColumnSort(0), TqlrCrossSortOrder::soNone);
    EXPECT_EQ(back->CellMemos(3)->Color(), gui::clYellow);
    EXPECT_EQ(back->CellMemos(3)->HAlign(), TqlrHAlign::haCenter);
    EXPECT_EQ(back->CellMemos(0)->HAlign(), TqlrHAlign::haRight);
    EXPECT_EQ(back->RowTotalMemos(1)->Text(), "Sum [VALUE]");
    EXPECT_TRUE(back->CornerMemos(4)->Font()->Style().Contains(gui::TFontStyle::fsItalic));
    EXPECT_EQ(back->CornerMemos(4)->Frame()->Typ(), TqlrFrameTypes{TqlrFrameType::ftTop});
    EXPECT_EQ(back->ColumnTotalMemos(0)->Text(), "Grand Total");
}

// Levels raised and lowered keep the cell templates the levels use and no
// more, and whatever levels the setters take save and read back: a level
// whose templates the view's saved tag cannot hold is refused with the
// writer's message, before anything changes.
TEST(CrossView, LevelsRaisedAndLoweredSaveAndReadBack)
{
    struct Levels {
        int rows, columns, cells;
    };
    // Cells of 0 stand for the most cell levels the setter takes, one at a time.
    const Levels steps[] = {{32, 32, 32}, {2, 2, 2}, {32, 32, 0}, {32, 1, 32}, {0, 32, 1}, {1, 1, 1}};
    const std::string refused = XMLTagTooLargeMessage("TqlrCrossView \"Cross1\"");
    enginetest::Rig r;
    auto* cross = new TqlrCrossView(r.Band<TqlrMasterData>("MasterData1", 0, 20));
    cross->SetName("Cross1");
    bool anyRefused = false;
    for (const Levels& step : steps) {
        SCOPED_TRACE(std::to_string(step.rows) + "/" + std::to_string(step.columns) + "/" + std::to_string(step.cells));
        // Rows, columns and cells: the setter and getter of each.
        const auto set = [&](int i, int v) {
            if (i == 0) cross->SetRowLevels(v);
            else if (i == 1) cross->SetColumnLevels(v);
            else cross->SetCellLevels(v);
        };
        const auto get = [&](int i) {
            return i == 0 ? cross->RowLevels() : i == 1 ? cross->ColumnLevels() : cross->CellLevels();
        };
        const int wanted[] = {step.rows, step.columns, step.cells};
        for (int i = 0; i < (step.cells == 0 ? 2 : 3); ++i) {
            const int was = get(i), count = cross->CellMemoCount();
            try {
                set(i, wanted[i]);
                EXPECT_EQ(get(i), wanted[i]);
            } catch (const rtl::Exception& e) {
                anyRefused = true;
                EXPECT_EQ(e.Message(), refused);
                EXPECT_EQ(get(i), was);
                EXPECT_EQ(cross->CellMemoCount(), count);
            }
        }
        for (int n = cross->CellLevels() + 1; step.cells == 0 && n <= kCrossMaxLevels; ++n) {
            try {
                cross->SetCellLevels(n);
            } catch (const rtl::Exception& e) {
                EXPECT_EQ(e.Message(), refused);
                break;
            }
        }
        const int rows = cross->RowLevels(), columns = cross->ColumnLevels(), cells = cross->CellLevels();
        EXPECT_EQ(cross->CellMemoCount(), cells * (rows + 1) * (columns + 1));
        EXPECT_EQ(cross->CellHeaderMemoCount(), (std::max(rows, columns) + 1) * cells);
        const int last = cross->CellMemoCount() - 1;
        cross->CellMemos(last)->SetColor(gui::clYellow);
        rtl::TMemoryStream ms;
        ASSERT_NO_THROW(r.report.SaveToStream(ms));
        ms.SetPosition(0);
        TqlrReport copy(nullptr);
        copy.EngineOptions()->NewSilentMode = TqlrSilentMode::simSilent;
        copy.LoadFromStream(ms);
        auto* back = dynamic_cast<TqlrCrossView*>(copy.FindObject("Cross1"));
        ASSERT_NE(back, nullptr) << copy.Errors()->Text();
        EXPECT_EQ(copy.Errors()->Count(), 0) << copy.Errors()->Text();
        EXPECT_EQ(back->RowLevels(), rows);
        EXPECT_EQ(back->ColumnLevels(), columns);
        EXPECT_EQ(back->CellLevels(), cells);
        ASSERT_EQ(back->CellMemoCount(), last + 1);
        EXPECT_EQ(back->CellMemos(last)->Color(), gui::clYellow);
    }
    // 32 levels of each kind make more templates than one tag holds.
    EXPECT_TRUE(anyRefused);
}

namespace {

// A saved report whose cross-tab's stored templates ("Memos") are passed
// through damage before the report is read back silently.
struct DamagedMemosRig {
    std::string file;
    DamagedMemosRig()
    {
        enginetest::Rig r;
        auto* cross = new TqlrCrossView(r.Band<TqlrMasterData>("MasterData1", 0, 20));
        cross->SetName("Cross1");
        cross->SetRowLevels(2);
        cross->CellMemos(2)->SetColor(gui::clYellow);
        cross->CellMemos(2)->SetHAlign(TqlrHAlign::haCenter);
        rtl::TMemoryStream ms;
        r.report.SaveToStream(ms);
        file.assign(static_cast<std::size_t>(ms.Size()), '\0');
        ms.SetPosition(0);
        ms.ReadBuffer(file.data(), ms.Size());
    }
    // The block is: name length, "Memos", value type, 32-bit length, XML.
    std::string Damaged(const std::function<std::string(std::string)>& damage) const
    {
        const std::size_t a = file.find("PropData=\"") + 10, b = file.find('"', a);
        rtl::TMemoryStream in;
        HexTextToStream(std::string_view(file).substr(a, b - a), in);
        std::string block(static_cast<std::size_t>(in.Size()), '\0');
        in.SetPosition(0);
        in.ReadBuffer(block.data(), in.Size());
        const std::string xml = damage(block.substr(11));
        std::string out = block.substr(0, 7);
        for (int i = 0; i < 4; ++i) out += static_cast<char>(xml.size() >> (8 * i));
        out += xml;
        rtl::TMemoryStream hex;
        hex.WriteBuffer(out.data(), static_cast<int64_t>(out.size()));
        return file.substr(0, a) + StreamToHexText(hex) + file.substr(b);
    }
};

} // namespace

// A damaged template block is reported through the report's errors, naming
// the cross-tab; the block is read whole or not at all, and a template with
// one unreadable value keeps the rest of what was stored for it.
TEST(CrossView, DamagedStoredTemplatesAreReportedAndReadWholeOrNotAtAll)
{
    const DamagedMemosRig rig;
    struct Case {
        const char* what;
        std::function<std::string(std::string)> damage;
        bool readsLook;   // the yellow, centred cell template comes back
    } cases[] = {
        {"cut in half", [](std::string x) { return x.substr(0, x.size() / 2); }, false},
        {"not XML", [](std::string) { return std::string("\x01\x02<<garbage"); }, false},
        {"bad colour", [](std::string x) {
             const std::string yellow = "Color=\"" + std::to_string(gui::clYellow) + "\"";
             return x.replace(x.find(yellow), yellow.size(), "Color=\"zz\"");
         }, true},
    };
    for (const Case& c : cases) {
        TqlrReport copy(nullptr);
        copy.EngineOptions()->NewSilentMode = TqlrSilentMode::simSilent;
        const std::string damaged = rig.Damaged(c.damage);
        rtl::TMemoryStream ms;
        ms.WriteBuffer(damaged.data(), static_cast<int64_t>(damaged.size()));
        ms.SetPosition(0);
        copy.LoadFromStream(ms);
        auto* back = dynamic_cast<TqlrCrossView*>(copy.FindObject("Cross1"));
        ASSERT_NE(back, nullptr) << c.what;
        EXPECT_NE(copy.Errors()->Text().find("Cross1.Memos"), std::string::npos) << c.what << ": " << copy.Errors()->Text();
        EXPECT_EQ(back->RowLevels(), 2) << c.what;
        EXPECT_EQ(back->CellMemos(2)->HAlign(), c.readsLook ? TqlrHAlign::haCenter : TqlrHAlign::haRight) << c.what;
        EXPECT_EQ(back->CellMemos(0)->HAlign(), TqlrHAlign::haRight) << c.what;
    }
}

TEST(CrossView, DotMatrixPageGivesDotMatrixTemplatesWithoutGaps)
{
    TqlrReport report(nullptr);
    auto* page = new TqlrDMPPage(&report);
    auto* band = new TqlrMasterData(page);
    auto* cross = new TqlrCrossView(band);
    EXPECT_TRUE(cross->DotMatrix);
    EXPECT_EQ(cross->GapX, 0);
    EXPECT_EQ(cross->GapY, 0);
    EXPECT_NE(dynamic_cast<TqlrDMPMemoView*>(cross->CellMemos(0)), nullptr);
    TqlrCrossView plain(nullptr);
    EXPECT_FALSE(plain.DotMatrix);
    EXPECT_EQ(plain.GapX, 3);
}

// Made on a dot-matrix page the view starts without gaps; gaps set to the
// declared default (3) read back so, through a template and form data.
TEST(CrossView, GapsAtTheirDefaultOnADotMatrixPageReadBack)
{
    TqlrReport report(nullptr);
    report.SetName("Report1");
    report.SetDotMatrixReport(true);
    auto* page = new TqlrDMPPage(&report);
    page->SetName("Page1");
    auto* band = new TqlrMasterData(page);
    band->SetName("MasterData1");
    auto* cross = new TqlrCrossView(band);
    cross->SetName("Cross1");
    cross->GapX = 3;
    cross->GapY = 3;
    rtl::TMemoryStream file, form;
    report.SaveToStream(file);
    rtl::WriteComponentToStream(form, &report);
    for (rtl::TMemoryStream* s : {&file, &form}) {
        SCOPED_TRACE(s == &file ? "template" : "form data");
        s->SetPosition(0);
        TqlrReport back(nullptr);
        if (s == &file) back.LoadFromStream(*s);
        else rtl::ReadComponentFromStream(*s, &back);
        auto* read = dynamic_cast<TqlrCrossView*>(back.FindObject("Cross1"));
        ASSERT_NE(read, nullptr);
        EXPECT_TRUE(read->DotMatrix);
        EXPECT_EQ(read->GapX, 3);
        EXPECT_EQ(read->GapY, 3);
    }
}

TEST(CrossLayout, TallTotalGrowsTheLastLevel)
{
    ViewRig r;
    TqlrCrossView& v = r.view;
    v.SetColumnLevels(2);
    v.ShowTitle = false;
    v.ColumnTotalMemos(1)->SetVisible(false);
    // Captions 20 high, the grand total (spanning both levels) 60 high: the
    // two levels share 40, so the last level grows by 20.
    v.OnMeasureMemo = [](TqlrCustomMemoView* m) {
        TqlrCrossSize s = FakeMeasure(m);
        if (m->Text() == "Grand Total") s.Y = 60;
        return s;
    };
    v.BeginMatrix();
    v.AddValue({Variant(1)}, {Variant("a"), Variant("x")}, {Variant(1)});
    v.AddValue({Variant(1)}, {Variant("b"), Variant("x")}, {Variant(1)});
    v.EndMatrix();
    EXPECT_EQ(v.ColumnHeaderHeight(), 60);
    for (TqlrCrossHeader* leaf : v.ColumnHeader()->TerminalItems())
        EXPECT_EQ(leaf->FBounds.Height, leaf->FIsTotal ? 60 : 40);
}

} // namespace cross_test
