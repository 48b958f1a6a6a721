// ExGridHiddenCols: THiddenColumns, the string grid's record of its hidden
// columns: their real indexes in ascending order, each with the width the
// column had when it was hidden.  Any real column can be hidden, however
// wide the grid; a column not listed is shown.  Lookups and the mapping
// between real and shown indexes search the list, so they cost the log of
// the hidden count, not the grid's width.  The grid owns one and keeps it
// in step with its columns (moves, insertions, removals).
//
//   THiddenColumns h;
//   h.Hide(600, 64);            // real column 600 hidden, its width 64 kept
//   h.Below(700) == 1;          // hidden columns before real column 700
//   h.RealOfShown(599) == 601;  // the 600th shown column
//   h.Move(600, 3);             // a column move: the hidden column goes with it
#pragma once

#include <algorithm>
#include <cstddef>
#include <vector>

namespace grid {

class THiddenColumns {
public:
    struct TEntry {
        int Col;
        int Width;
    };

    int Count() const { return static_cast<int>(FList.size()); }
    // Changes whenever a column hides or shows, or the hidden columns move
    // with their real ones: a run that holds shown places compares it.
    unsigned Stamp() const { return FStamp; }
    const std::vector<TEntry>& Entries() const { return FList; }
    bool Hidden(int col) const { return At(col) != nullptr; }
    bool AnyIn(int from, int to) const
    {
        const auto it = LowerBound(from);
        return from <= to && it != FList.end() && it->Col <= to;
    }
    // The width a hidden column keeps; 0 for a shown one.
    int Width(int col) const
    {
        const TEntry* e = At(col);
        return e ? e->Width : 0;
    }
    // Sets the kept width of a hidden column; a shown one keeps none.
    void SetWidth(int col, int width)
    {
        if (TEntry* e = At(col)) e->Width = width;
    }
    void Hide(int col, int width)
    {
        ++FStamp;
        const auto it = LowerBound(col);
        if (it != FList.end() && it->Col == col) it->Width = width;
        else FList.insert(it, TEntry{col, width});
    }
    void Show(int col)
    {
        ++FStamp;
        const auto it = LowerBound(col);
        if (it != FList.end() && it->Col == col) FList.erase(it);
    }
    // Shows the hidden columns of from..to; gives them in rising order.
    std::vector<TEntry> ShowRange(int from, int to)
    {
        ++FStamp;
        const auto first = LowerBound(from);
        auto last = first;
        while (last != FList.end() && last->Col <= to) ++last;
        std::vector<TEntry> shown(first, last);
        FList.erase(first, last);
        return shown;
    }
    // Shows every hidden column from col on; gives how many there were.
    int ShowFrom(int col)
    {
        ++FStamp;
        const auto it = LowerBound(col);
        const int n = static_cast<int>(FList.end() - it);
        FList.erase(it, FList.end());
        return n;
    }
    void Clear()
    {
        ++FStamp;
        FList.clear();
    }
    // How many hidden columns stand before real column col.
    int Below(int col) const { return static_cast<int>(LowerBound(col) - FList.begin()); }
    // The real index of the shown column shown: the k-th hidden entry lies
    // before it exactly when its column minus k is at most shown.
    int RealOfShown(int shown) const
    {
        std::size_t lo = 0, hi = FList.size();
        while (lo < hi) {
            const std::size_t mid = (lo + hi) / 2;
            if (FList[mid].Col - static_cast<int>(mid) <= shown) lo = mid + 1;
            else hi = mid;
        }
        return shown + static_cast<int>(lo);
    }

    // The real column from moves to to, the ones between close up: every
    // hidden column stays the same column.
    void Move(int from, int to)
    {
        ++FStamp;
        if (from == to || FList.empty()) return;
        for (TEntry& e : FList) {
            if (e.Col == from) e.Col = to;
            else if (from < to && e.Col > from && e.Col <= to) --e.Col;
            else if (to < from && e.Col >= to && e.Col < from) ++e.Col;
        }
        std::sort(FList.begin(), FList.end(), [](const TEntry& a, const TEntry& b) { return a.Col < b.Col; });
    }
    // count shown columns inserted before real column at.
    void Insert(int at, int count)
    {
        ++FStamp;
        for (auto it = LowerBound(at); it != FList.end(); ++it) it->Col += count;
    }
    // Real columns at .. at+count-1 removed: the hidden ones among them go,
    // those after them move down.  Gives how many hidden columns went.
    int Remove(int at, int count)
    {
        ++FStamp;
        const auto first = LowerBound(at), last = LowerBound(at + count);
        for (auto it = last; it != FList.end(); ++it) it->Col -= count;
        const int gone = static_cast<int>(last - first);
        FList.erase(first, last);
        return gone;
    }

private:
    std::vector<TEntry> FList;
    unsigned FStamp = 0;

    std::vector<TEntry>::iterator LowerBound(int col)
    {
        return std::lower_bound(FList.begin(), FList.end(), col, [](const TEntry& e, int c) { return e.Col < c; });
    }
    std::vector<TEntry>::const_iterator LowerBound(int col) const
    {
        return std::lower_bound(FList.begin(), FList.end(), col, [](const TEntry& e, int c) { return e.Col < c; });
    }
    TEntry* At(int col)
    {
        const auto it = LowerBound(col);
        return it != FList.end() && it->Col == col ? &*it : nullptr;
    }
    const TEntry* At(int col) const
    {
        const auto it = LowerBound(col);
        return it != FList.end() && it->Col == col ? &*it : nullptr;
    }
};

} // namespace grid
