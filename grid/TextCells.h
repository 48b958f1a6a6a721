// TextCells: a set of a text block's cells, named by line and field (both
// from 0), kept per line as runs of adjacent fields: adding the cells of a
// line in order costs one comparison each, a look-up a binary search.
//   grid::TTextCells written;
//   written.Add(0, 1);
//   written.Has(0, 1);  // true
#pragma once

#include <cstddef>
#include <utility>
#include <vector>

namespace grid {

class TTextCells {
public:
    void Add(std::size_t line, int field);
    bool Has(std::size_t line, int field) const;
    bool Empty() const { return FCount == 0; }

private:
    using TRun = std::pair<int, int>;  // first and last field, inclusive
    std::vector<std::vector<TRun>> FLines;
    std::size_t FCount = 0;
};

} // namespace grid
