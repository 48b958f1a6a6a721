// ExGridMergeKeep: merged blocks kept whole through a change of the rows or
// the columns (see ExGridMergeKeep.h).
#include "grid/ExGridMergeKeep.h"

#include <algorithm>
#include <numeric>

namespace grid {

TMergeKeep::TMergeKeep(gridbase::TBaseGrid& grid, TAxis axis, std::vector<int> map, int newSize)
    : FGrid(grid), FAxis(axis), FMap(std::move(map)), FReached(static_cast<std::size_t>(std::max(newSize, 0)), 0)
{
    // No map: nothing changes on this axis.
    if (FMap.empty()) return;
    for (int m : FMap)
        if (m >= 0 && m < newSize) FReached[static_cast<std::size_t>(m)] = 1;
    ReadAndSplit();
}

// Only a grid that has cell properties can hold a block.
void TMergeKeep::ReadAndSplit()
{
    if (!FGrid.HasCellProps()) return;
    const int cols = FGrid.StoreColCount(), rows = FGrid.RowCount();
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c) {
            const gridbase::TCellProperties* p = FGrid.FindCellProperties(c, r);
            if (p && p->IsBaseCell() && (p->CellSpanX() > 0 || p->CellSpanY() > 0))
                FBlocks.push_back({c, r, std::max(p->CellSpanX(), 0) + 1, std::max(p->CellSpanY(), 0) + 1});
        }
    for (const TBlock& b : FBlocks)
        for (int r = b.Row; r < std::min(b.Row + b.Height, rows); ++r)
            for (int c = b.Col; c < std::min(b.Col + b.Width, cols); ++c)
                if (gridbase::TCellProperties* p = FGrid.FindCellProperties(c, r)) {
                    p->SetIsBaseCell(true);
                    p->SetCellSpanX(-1);
                    p->SetCellSpanY(-1);
                }
}

// The block's lines after the change, when they stayed in order with only
// inserted lines between them.
bool TMergeKeep::Remap(int& start, int& length) const
{
    int first = -1, last = -1;
    for (int l = start; l < start + length && l < static_cast<int>(FMap.size()); ++l) {
        const int m = FMap[static_cast<std::size_t>(l)];
        if (m < 0) continue;
        if (last >= 0) {
            if (m <= last) return false;
            for (int p = last + 1; p < m; ++p)
                if (FReached[static_cast<std::size_t>(p)]) return false;
        } else {
            first = m;
        }
        last = m;
    }
    if (first < 0) return false;
    start = first;
    length = last - first + 1;
    return true;
}

TMergeKeep::~TMergeKeep()
{
    for (TBlock b : FBlocks) {
        const bool kept = FAxis == TAxis::Rows ? Remap(b.Row, b.Height) : Remap(b.Col, b.Width);
        if (kept && (b.Width > 1 || b.Height > 1)) FGrid.MergeCells(b.Col, b.Row, b.Width, b.Height);
    }
}

std::vector<int> TMergeKeep::InsertMap(int size, int at, int count)
{
    std::vector<int> m(static_cast<std::size_t>(std::max(size, 0)));
    for (int x = 0; x < size; ++x) m[static_cast<std::size_t>(x)] = x < at ? x : x + count;
    return m;
}

std::vector<int> TMergeKeep::RemoveMap(int size, int at, int count)
{
    std::vector<int> m(static_cast<std::size_t>(std::max(size, 0)));
    for (int x = 0; x < size; ++x) m[static_cast<std::size_t>(x)] = x < at ? x : x < at + count ? -1 : x - count;
    return m;
}

std::vector<int> TMergeKeep::MoveMap(int size, int from, int to)
{
    std::vector<int> m(static_cast<std::size_t>(std::max(size, 0)));
    std::iota(m.begin(), m.end(), 0);
    if (from < 0 || to < 0 || from >= size || to >= size) return m;
    for (int x = 0; x < size; ++x) {
        if (x == from) m[static_cast<std::size_t>(x)] = to;
        else if (from < to && x > from && x <= to) m[static_cast<std::size_t>(x)] = x - 1;
        else if (to < from && x >= to && x < from) m[static_cast<std::size_t>(x)] = x + 1;
    }
    return m;
}

std::vector<int> TMergeKeep::SwapMap(int size, int a, int b)
{
    std::vector<int> m(static_cast<std::size_t>(std::max(size, 0)));
    std::iota(m.begin(), m.end(), 0);
    if (a >= 0 && b >= 0 && a < size && b < size) std::swap(m[static_cast<std::size_t>(a)], m[static_cast<std::size_t>(b)]);
    return m;
}

} // namespace grid
