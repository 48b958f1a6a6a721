// ExGridGroupKeptRows: what a grouping keeps of its rows, by the key each
// row keeps wherever it moves (TRowState::Key).  The grid owns one
// (ExGridGroup.cpp starts it, ExGridNodes.cpp joins rows to it,
// ExGridUnGroup.cpp reads it back); a load keeps a copy with its modes.
//
// - The rows grouped: the data rows keyed when the grid was grouped (keys
//   up to the last one given then), and the rows set down in a group since
//   (joined), which are in it wherever they stand.
// - Own values: the grouped column's value of a row that had it kept apart
//   from the grouping (hidden before it and shown since, or every shown
//   row's while a failed grouping is taken back); UnGroup gives each such
//   row its own value instead of its group's.
//
//   kept.Start(lastKey);                 // Group: rows keyed so far are grouped
//   kept.Join(rowKey);                   // a row put into a group
//   if (kept.Grouped(key)) ...           // UnGroup: a row to give a value
#pragma once

#include <string>
#include <unordered_map>
#include <unordered_set>

namespace grid {

class TGroupKeptRows {
public:
    // The grouping starts: the rows keyed up to lastKey (the last key
    // given) are its rows, none joined, no own value kept.
    void Start(unsigned lastKey);
    // The grouping ends without giving its column back: no row is known
    // grouped any more.  The own values stay until the next start.
    void ForgetRows();
    // Whether the rows grouped are known (a grouping started).
    bool Known() const { return FGroupRowKeys != 0; }
    // Whether the row named key (0: none yet) is one the grouping keyed or joined.
    bool Grouped(unsigned key) const;
    // A row set down in a group while grouped is one of its rows, also past
    // the last row grouped: it takes its group's value, not one of its own.
    void Join(unsigned key);

    void KeepOwnValue(unsigned key, const std::string& value) { FOwnGroupValues[key] = value; }
    void ForgetOwnValues() { FOwnGroupValues.clear(); }
    const std::unordered_map<unsigned, std::string>& OwnValues() const { return FOwnGroupValues; }

private:
    // The last key given when the grouping keyed its rows (0: not known).
    unsigned FGroupRowKeys = 0;
    std::unordered_set<unsigned> FGroupJoinedKeys;
    // Row key -> the grouped column's value of the row.
    std::unordered_map<unsigned, std::string> FOwnGroupValues;
};

} // namespace grid
