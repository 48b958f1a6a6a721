// A style list answers "is this name held by another item?" and Find from
// an index of its names: the answers stay those of a walk over the items
// (AnsiCompareText) through every change, and adding items and reading a
// style file grow linearly.

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Strings.h"
#include "platform/rtl/Streams.h"
#include "report/qlrClass.h"
#include "tests/common/GrowthFactor.h"
#include "tests/common/HangGuard.h"

using namespace qlr;

namespace style_name_index {

// Names that clash in pairs, case ignored (ASCII, accented, Greek), and
// the empty name, which clashes with none.
const std::vector<std::string> kNames = {"", "Head", "HEAD", "body", "Body", "\xC3\xA9t\xC3\xA9",
                                         "\xC3\x89T\xC3\x89", "\xCE\xB1\xCE\xB2", "\xCE\x91\xCE\x92", "Style1",
                                         "style2", "Style3"};

// The rule the list keeps, by walking it.
bool HeldByAnother(const TqlrStyles& list, const TqlrStyleItem* item, const std::string& name)
{
    if (name.empty()) return false;
    for (int i = 0; i < list.Count(); ++i)
        if (list.Item(i) != item && rtl::AnsiCompareText(list.Item(i)->Name(), name) == 0) return true;
    return false;
}

TqlrStyleItem* FirstHolding(const TqlrStyles& list, const std::string& name)
{
    for (int i = 0; i < list.Count(); ++i)
        if (rtl::AnsiCompareText(list.Item(i)->Name(), name) == 0) return list.Item(i);
    return nullptr;
}

} // namespace style_name_index

using namespace style_name_index;

// Seeded random sequences of every change a list sees (items added,
// inserted, renamed, copied over, deleted, moved between two lists, the
// list cleared or assigned): after each step, whether a rename is refused
// and what Find gives are what a walk over the items says.
TEST(StyleNameIndex, AnswersAsAWalkOverTheItemsThroughEveryChange)
{
    for (unsigned seed = 1; seed <= 20; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        std::mt19937 rng(seed);
        const auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
        TqlrStyles lists[2];
        for (int step = 0; step < 300; ++step) {
            TqlrStyles& list = lists[pick(2)];
            TqlrStyles& other = &list == &lists[0] ? lists[1] : lists[0];
            const std::string name = kNames[static_cast<std::size_t>(pick(static_cast<int>(kNames.size())))];
            const int op = pick(9);
            TqlrStyleItem* item = list.Count() ? list.Item(pick(list.Count())) : nullptr;
            if (op <= 2 || !item) {
                TqlrStyleItem* added = op == 1 && list.Count() ? static_cast<TqlrStyleItem*>(list.Insert(pick(list.Count())))
                                                              : list.Add();
                item = added;
            }
            if (op == 3) {
                list.Delete(item->Index());
            } else if (op == 4) {
                const bool refused = !item->Name().empty() && FirstHolding(other, item->Name());
                try {
                    item->SetCollection(&other);
                    EXPECT_FALSE(refused) << "moved in over a name held there";
                } catch (const rtl::Exception&) {
                    EXPECT_TRUE(refused) << "refused to move";
                }
            } else if (op == 5 && other.Count()) {
                TqlrStyleItem* source = other.Item(pick(other.Count()));
                const bool takesName = !HeldByAnother(list, item, source->Name());
                const std::string before = item->Name();
                item->Assign(source);
                EXPECT_EQ(item->Name(), takesName ? source->Name() : before);
            } else if (op == 7) {
                // The smallest "Style<n>" no item holds, its own name counted.
                int n = 1;
                while (FirstHolding(list, "Style" + std::to_string(n))) ++n;
                item->CreateUniqueName();
                EXPECT_EQ(item->Name(), "Style" + std::to_string(n));
            } else if (op == 6 && pick(10) == 0) {
                if (pick(2)) list.Clear();
                else list.Assign(&other);
            } else {
                const bool refused = HeldByAnother(list, item, name);
                const std::string before = item->Name();
                try {
                    item->SetName(name);
                    EXPECT_FALSE(refused) << "took " << name;
                } catch (const rtl::Exception& e) {
                    EXPECT_TRUE(refused) << "refused " << name;
                    EXPECT_EQ(e.Message(), "Duplicate name");
                    EXPECT_EQ(item->Name(), before);
                }
            }
            for (TqlrStyles* l : {&lists[0], &lists[1]})
                for (const std::string& n : kNames) EXPECT_EQ(l->Find(n), FirstHolding(*l, n)) << n;
        }
    }
}

// Adding items one by one under new names (given or made), and reading a
// style file of as many items: each grows about tenfold with ten times the
// items.
TEST(StyleNameIndex, AddingItemsAndReadingAStyleFileGrowLinearly)
{
    if (tectest::kSanitizedBuild) GTEST_SKIP() << "growth is measured on the ordinary build";
    constexpr double kLinearGrowthBound = 50;
    const auto fill = [](TqlrStyles& styles, int n) {
        for (int i = 0; i < n; ++i) styles.Add()->SetName("S" + std::to_string(i));
    };
    tectest::TKeepLargeBlocks keepBlocks;
    EXPECT_TRUE(tectest::GrowthUnder(
        [&](int n) {
            TqlrStyles styles;
            return tectest::CpuSeconds([&] { fill(styles, n); });
        },
        1000, kLinearGrowthBound, 3)) << "adding";
    EXPECT_TRUE(tectest::GrowthUnder(
        [&](int n) {
            TqlrStyles styles;
            return tectest::CpuSeconds([&] {
                for (int i = 0; i < n; ++i) styles.Add()->CreateUniqueName();
            });
        },
        1000, kLinearGrowthBound, 3)) << "adding under made names";
    EXPECT_TRUE(tectest::GrowthUnder(
        [&](int n) {
            TqlrStyles styles;
            fill(styles, n);
            rtl::TMemoryStream ms;
            styles.SaveToStream(ms);
            TqlrStyles back;
            const double seconds = tectest::CpuSeconds([&] {
                ms.SetPosition(0);
                back.LoadFromStream(ms);
            });
            EXPECT_EQ(back.Count(), n);
            return seconds;
        },
        1000, kLinearGrowthBound, 3)) << "reading";
}
