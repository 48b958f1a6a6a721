// TextCells: a set of a text block's cells, named by line and field (both
// from 0), kept per line as runs of adjacent fields: adding the cells of a
// line in order costs one comparison each, a look-up a binary search.  A
// paste that names the grid cell each field went to keeps those too, with
// what each such cell held before.  A field withdrawn counts as not there.
//   grid::TTextCells written;
//   written.Add(0, 1, {rowName, realCol}, "before");
//   written.Has(0, 1);                 // true
//   written.Wrote({rowName, realCol});  // true
//   written.Withdraw(0, 1);            // Has(0, 1) false, Wrote still true
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>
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

// A cell a paste wrote: the field that went there, and the value the cell
// held before (a check box's as its check text).
struct TOverwritten {
    std::size_t Line;
    int Field;
    std::string Was;
};

class TTextCells {
public:
    void Add(std::size_t line, int field);
    // The field, and the grid cell it was written to (the first field
    // named for a cell is kept).
    void Add(std::size_t line, int field, TNamedCell at, std::string was = {});
    bool Has(std::size_t line, int field) const;
    bool Empty() const { return FCount == 0; }
    // Whether a field was written to that cell, or to any cell of that row.
    bool Wrote(TNamedCell at) const { return FCells.count(Key(at)) > 0; }
    bool WroteRow(unsigned row) const { return FRows.count(row) > 0; }
    // The field written to that cell and what the cell held; null for none.
    const TOverwritten* At(TNamedCell at) const;
    // The field counts as not there any more (its cell is given back).
    void Withdraw(std::size_t line, int field);

private:
    using TRun = std::pair<int, int>;  // first and last field, inclusive
    bool InRuns(std::size_t line, int field) const;
    static std::uint64_t Key(TNamedCell at)
    {
        return (std::uint64_t{at.Row} << 32) | static_cast<std::uint32_t>(at.RealCol);
    }
    std::vector<std::vector<TRun>> FLines;
    std::size_t FCount = 0;
    std::unordered_map<std::uint64_t, TOverwritten> FCells;
    std::unordered_set<unsigned> FRows;
    std::unordered_set<std::uint64_t> FWithdrawn;  // line << 32 | field
};

} // namespace grid
