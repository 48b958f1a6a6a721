// The string list's item sequence and the sorted list over it, against
// plain models: a vector for the sequence, a sorted vector for the list,
// over random inserts and erases at both ends and in the middle, through
// the block size changes of growing and shrinking.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "platform/rtl/Lists.h"
#include "platform/rtl/Strings.h"
#include "platform/rtl/TieredVector.h"

namespace tiered_vector_test {

TEST(TieredVector, MatchesAVectorOverRandomInsertsAndErases)
{
    std::mt19937 random(125);
    rtl::TTieredVector<std::unique_ptr<int>> v;
    std::vector<int> model;
    int next = 0;
    // Three phases: growing past several block widths, mixed, shrinking to
    // empty; each picks its index near the front, near the back or anywhere.
    const struct {
        int Steps;
        int InsertPercent;
    } phases[] = {{40000, 85}, {20000, 50}, {60000, 5}};
    for (const auto& phase : phases) {
        for (int step = 0; step < phase.Steps; ++step) {
            const std::size_t n = model.size();
            const bool insert = n == 0 || int(random() % 100) < phase.InsertPercent;
            const std::size_t span = insert ? n + 1 : n;
            std::size_t at = random() % span;
            if (random() % 3 == 0) at = random() % std::min<std::size_t>(span, 3);
            else if (random() % 3 == 0) at = span - 1 - random() % std::min<std::size_t>(span, 3);
            if (insert) {
                v.insert(at, std::make_unique<int>(next));
                model.insert(model.begin() + static_cast<std::ptrdiff_t>(at), next++);
            } else {
                v.erase(at);
                model.erase(model.begin() + static_cast<std::ptrdiff_t>(at));
            }
            ASSERT_EQ(v.size(), model.size());
            if (step % 997 != 0 && model.size() >= 200) continue;
            for (std::size_t i = 0; i < model.size(); ++i) {
                ASSERT_EQ(*v[i], model[i]) << "step " << step << " at " << i;
            }
        }
    }
    EXPECT_TRUE(v.empty());
    // Iterators sort and rotate in place as a vector's do.
    for (int i = 0; i < 5000; ++i) v.push_back(std::make_unique<int>(int(random() % 1000)));
    std::stable_sort(v.begin(), v.end(), [](const auto& a, const auto& b) { return *a < *b; });
    EXPECT_TRUE(std::is_sorted(v.begin(), v.end(), [](const auto& a, const auto& b) { return *a < *b; }));
    const int first = *v[0];
    std::rotate(v.begin(), v.begin() + 1, v.end());
    EXPECT_EQ(*v[4999], first);
}

// Sorted adds land where a sorted model puts them, with the duplicate
// rules and case rules of the list; deletes and finds agree after them.
TEST(TieredVector, SortedStringListMatchesASortedModel)
{
    struct TCase {
        rtl::TDuplicates Duplicates;
        bool CaseSensitive;
    } cases[] = {
        {rtl::TDuplicates::dupIgnore, false},
        {rtl::TDuplicates::dupAccept, false},
        {rtl::TDuplicates::dupAccept, true},
        {rtl::TDuplicates::dupError, true},
    };
    for (const TCase& c : cases) {
        std::mt19937 random(7);
        rtl::TStringList list;
        list.SetCaseSensitive(c.CaseSensitive);
        list.SetDuplicates(c.Duplicates);
        list.SetSorted(true);
        std::vector<std::string> model;
        auto compare = [&](const std::string& a, const std::string& b) {
            return c.CaseSensitive ? rtl::CompareStr(a, b) : rtl::AnsiCompareText(a, b);
        };
        auto less = [&](const std::string& a, const std::string& b) { return compare(a, b) < 0; };
        for (int step = 0; step < 20000; ++step) {
            const std::string s = std::string(1, "aAbB"[random() % 4]) + std::to_string(random() % 3000);
            if (random() % 4 == 0 && !model.empty()) {
                const int at = int(random() % model.size());
                list.Delete(at);
                model.erase(model.begin() + at);
                continue;
            }
            const bool present = std::binary_search(model.begin(), model.end(), s, less);
            if (present && c.Duplicates == rtl::TDuplicates::dupError) {
                EXPECT_THROW(list.Add(s), rtl::EStringListError);
                continue;
            }
            const int index = list.Add(s);
            if (present && c.Duplicates == rtl::TDuplicates::dupIgnore) {
                EXPECT_EQ(compare(list.Strings(index), s), 0);
                continue;
            }
            const auto at = std::lower_bound(model.begin(), model.end(), s, less);
            ASSERT_EQ(index, at - model.begin()) << s;
            model.insert(at, s);
        }
        ASSERT_EQ(list.Count(), int(model.size()));
        for (int i = 0; i < list.Count(); ++i) ASSERT_EQ(list.Strings(i), model[std::size_t(i)]);
        for (const std::string& s : {std::string("a17"), std::string("B2999"), std::string("zz")}) {
            int found = -1;
            const auto at = std::lower_bound(model.begin(), model.end(), s, less);
            EXPECT_EQ(list.Find(s, found), at != model.end() && !less(s, *at)) << s;
            if (at != model.end() && !less(s, *at)) {
                EXPECT_EQ(compare(list.Strings(list.IndexOf(s)), s), 0);
            }
        }
    }
}

} // namespace tiered_vector_test
