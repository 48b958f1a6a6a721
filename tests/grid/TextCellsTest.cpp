// The set of a text block's cells by line and field: runs of adjacent
// fields join whatever order the cells come in, and a look-up finds
// exactly the cells added.
#include <gtest/gtest.h>

#include <set>
#include <utility>
#include <vector>

#include "grid/TextCells.h"

namespace TextCellsTest {

TEST(TextCells, HoldsExactlyTheCellsAddedInAnyOrder)
{
    const std::vector<std::vector<std::pair<std::size_t, int>>> orders = {
        {{0, 0}, {0, 1}, {0, 2}, {2, 5}},             // in order, a line skipped
        {{0, 2}, {0, 0}, {0, 1}},                     // the gap filled last joins two runs
        {{1, 4}, {1, 3}, {1, 7}, {1, 6}, {1, 5}},     // runs grown from below and joined
        {{3, 1}, {3, 1}, {0, 0}},                     // a cell added twice
    };
    unsigned seed = 7;
    std::vector<std::pair<std::size_t, int>> shuffled;
    for (int i = 0; i < 200; ++i) {
        seed = seed * 1103515245u + 12345u;
        shuffled.push_back({(seed >> 16) % 4, static_cast<int>((seed >> 8) % 12)});
    }
    std::vector<std::vector<std::pair<std::size_t, int>>> all = orders;
    all.push_back(shuffled);
    for (const auto& cells : all) {
        grid::TTextCells set;
        std::set<std::pair<std::size_t, int>> model;
        EXPECT_TRUE(set.Empty());
        for (auto [line, field] : cells) {
            set.Add(line, field);
            model.insert({line, field});
            for (std::size_t l = 0; l < 5; ++l)
                for (int f = -1; f < 14; ++f)
                    ASSERT_EQ(set.Has(l, f), model.count({l, f}) == 1) << l << "," << f;
        }
        EXPECT_FALSE(set.Empty());
    }
}

} // namespace TextCellsTest
