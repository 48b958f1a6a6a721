// ExGridCutBlocks: merged blocks that hiding rows cut, given back whole when
// the rows are shown again (see ExGridCutBlocks.h).
#include "grid/ExGridCutBlocks.h"

#include <algorithm>
#include <exception>

namespace grid {

namespace {

// The hidden real rows from top to bottom, ascending.
std::vector<int> HiddenRowsOfBlock(const TExStringGrid& grid, int top, int bottom)
{
    const std::vector<int>& hidden = grid.GridItems()->SortedIdx();
    const auto from = std::lower_bound(hidden.begin(), hidden.end(), top);
    return std::vector<int>(from, std::upper_bound(from, hidden.end(), bottom));
}

// Gives the row's record the block unless it holds it already.
void NoteCutBlock(TGridItem& item, const TRealBlock& b)
{
    const int row = item.Idx();
    const TGridItem::TCutBlock rec{b.Col, b.Width, row - b.Top, b.Bottom - row, b.Remnant};
    for (const TGridItem::TCutBlock& c : item.CutBlocks())
        if (c.Col == rec.Col && c.Width == rec.Width && c.Up == rec.Up && c.Down == rec.Down) return;
    item.CutBlocks().push_back(rec);
}

bool CellOutsideBlocks(const gridbase::TCellProperties* p)
{
    return !p || p->CellSpanX() < 0 || p->CellSpanY() < 0 ||
           (p->IsBaseCell() && p->CellSpanX() == 0 && p->CellSpanY() == 0);
}

} // namespace

std::vector<TRealBlock> CutBlocksOfHide(const TExStringGrid& grid, const std::vector<TMergeKeep::TBlock>& read,
                                        const std::vector<int>& leaving)
{
    std::vector<TRealBlock> cut;
    for (const TMergeKeep::TBlock& b : read) {
        const int last = b.Row + b.Height - 1;
        const auto from = std::lower_bound(leaving.begin(), leaving.end(), b.Row);
        const int gone = static_cast<int>(std::upper_bound(from, leaving.end(), last) - from);
        if (gone == 0 || gone == b.Height) continue;  // whole on one side: its cells keep it
        cut.push_back({b.Col, b.Width, grid.DisplayToRealRow(b.Row), grid.DisplayToRealRow(last),
                       b.Width > 1 || b.Height - gone > 1});
    }
    return cut;
}

void NoteCutBlocks(TExStringGrid& grid, const std::vector<TRealBlock>& cut)
{
    TGridItems* items = grid.GridItems();
    for (const TRealBlock& b : cut)
        for (int row : HiddenRowsOfBlock(grid, b.Top, b.Bottom))
            if (TGridItem* item = items->ItemOfRow(row)) NoteCutBlock(*item, b);
}

TCutBlocksBack::TCutBlocksBack(TExStringGrid& grid, const std::vector<TGridItem*>& shown)
    : FGrid(grid), FUncaught(std::uncaught_exceptions())
{
    for (const TGridItem* item : shown)
        for (const TGridItem::TCutBlock& c : item->CutBlocks()) {
            const TRealBlock b{c.Col, c.Width, item->Idx() - c.Up, item->Idx() + c.Down, c.Remnant};
            const bool known = std::any_of(FBlocks.begin(), FBlocks.end(), [&b](const TRealBlock& k) {
                return k.Col == b.Col && k.Width == b.Width && k.Top == b.Top && k.Bottom == b.Bottom;
            });
            if (!known) FBlocks.push_back(b);
        }
}

TCutBlocksBack::~TCutBlocksBack() noexcept(false)
{
    if (std::uncaught_exceptions() > FUncaught) return;
    for (const TRealBlock& b : FBlocks) {
        if (FAlive.Gone()) return;
        if (HandOn(b)) continue;
        const int top = FGrid.RealToDisplayRow(b.Top);
        if (Fits(b, top)) FGrid.MergeCells(b.Col, top, b.Width, b.Bottom - b.Top + 1);
    }
}

// A block with rows still hidden goes on to their records; whether it had any.
bool TCutBlocksBack::HandOn(const TRealBlock& b)
{
    const std::vector<int> hidden = HiddenRowsOfBlock(FGrid, b.Top, b.Bottom);
    if (hidden.empty()) return false;
    for (int row : hidden)
        if (TGridItem* item = FGrid.GridItems()->ItemOfRow(row)) NoteCutBlock(*item, b);
    return true;
}

// Whether the block's rows (shown from display row top) lie in the grid, it
// does not stand, and its cells are single or in blocks of its columns
// lying inside it (the part the hide left): nothing else changed it.
bool TCutBlocksBack::Fits(const TRealBlock& b, int top) const
{
    const int height = b.Bottom - b.Top + 1;
    if (b.Col < 0 || top < 0 || b.Col + b.Width > FGrid.StoreColCount() || top + height > FGrid.RowCount()) return false;
    bool remnant = false;
    for (int r = top; r < top + height; ++r)
        for (int c = b.Col; c < b.Col + b.Width; ++c) {
            const gridbase::TCellProperties* p = FGrid.FindCellProperties(c, r);
            if (CellOutsideBlocks(p)) continue;
            const gui::TPoint at = p->LocateBaseCell(c, r);
            const gridbase::TCellProperties* base = FGrid.FindCellProperties(at.X, at.Y);
            if (!base || at.X != b.Col || base->CellSpanX() != b.Width - 1 || at.Y < top ||
                at.Y + std::max(base->CellSpanY(), 0) >= top + height || (at.Y == top && base->CellSpanY() == height - 1))
                return false;
            remnant = true;
        }
    return remnant || !b.Remnant;
}

} // namespace grid
