// TextCells: a set of a text block's cells, named by line and field (both
// from 0), kept per line as runs of adjacent fields: adding the cells of a
// line in order costs one comparison each, a look-up a binary search.  A
// paste that names the grid cell each field went to keeps those too.
//   grid::TTextCells written;
//   written.Add(0, 1, {rowName, realCol});
//   written.Has(0, 1);                 // true
//   written.Wrote({rowName, realCol});  // true
#pragma once

#include <cstddef>
#include <cstdint>
#include <unordered_set>
#include <utility>
#include <vector>

namespace grid {

// A grid cell by the name of its row (which follows the row wherever it
// moves; 0 for none) and its real column.
struct TNamedCell {
    unsigned Row;
    int RealCol;
};

class TTextCells {
public:
    void Add(std::size_t line, int field);
    // The field, and the grid cell it was written to.
    void Add(std::size_t line, int field, TNamedCell at);
    bool Has(std::size_t line, int field) const;
    bool Empty() const { return FCount == 0; }
    // Whether a field was written to that cell, or to any cell of that row.
    bool Wrote(TNamedCell at) const;
    bool WroteRow(unsigned row) const { return FRows.count(row) > 0; }

private:
    using TRun = std::pair<int, int>;  // first and last field, inclusive
    static std::uint64_t Key(TNamedCell at)
    {
        return (std::uint64_t{at.Row} << 32) | static_cast<std::uint32_t>(at.RealCol);
    }
    std::vector<std::vector<TRun>> FLines;
    std::size_t FCount = 0;
    std::unordered_set<std::uint64_t> FCells;
    std::unordered_set<unsigned> FRows;
};

} // namespace grid
