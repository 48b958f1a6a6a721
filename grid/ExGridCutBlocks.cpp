// ExGridCutBlocks: merged blocks that hiding rows cut, given back whole when
// the rows are shown again (see ExGridCutBlocks.h).
#include "grid/ExGridCutBlocks.h"

#include <algorithm>
#include <exception>
#include <optional>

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
    for (TGridItem::TCutBlock& c : item.CutBlocks())
        if (c.Col == rec.Col && c.Width == rec.Width && c.Up == rec.Up && c.Down == rec.Down) {
            c.Remnant = rec.Remnant;
            return;
        }
    item.CutBlocks().push_back(rec);
}

bool CellOutsideBlocks(const gridbase::TCellProperties* p)
{
    return !p || p->CellSpanX() < 0 || p->CellSpanY() < 0 ||
           (p->IsBaseCell() && p->CellSpanX() == 0 && p->CellSpanY() == 0);
}

// Whether the shown part of a block kept by a hidden row is still what the
// hides and shows left: one block over its shown rows, based at the first
// (a single cell when that part is one cell), or nothing shown.  A part
// split or changed since (a paste, a cut, a split or merge call) is the
// caller's: the record no longer gives the block back.  The blocks a hide's
// keep has read (and split) are read from it, the others from the grid.
bool ShownPartAsLeft(const TExStringGrid& grid, const TRealBlock& w, const std::vector<TMergeKeep::TBlock>& read)
{
    // The shown rows close up: the first lands where the block's top row
    // would, after the hidden rows above it.
    const std::vector<int>& hidden = grid.GridItems()->SortedIdx();
    const auto above = std::lower_bound(hidden.begin(), hidden.end(), w.Top);
    const int inside = static_cast<int>(std::upper_bound(above, hidden.end(), w.Bottom) - above);
    const int top = w.Top - static_cast<int>(above - hidden.begin()), height = w.Bottom - w.Top + 1 - inside;
    if (height <= 0) return true;
    if (w.Col < 0 || w.Col + w.Width > grid.StoreColCount() || top + height > grid.RowCount()) return false;
    const bool block = w.Width * height > 1;
    const auto at = std::find_if(read.begin(), read.end(), [&w, top](const TMergeKeep::TBlock& b) {
        return w.Col >= b.Col && w.Col < b.Col + b.Width && top >= b.Row && top < b.Row + b.Height;
    });
    if (at != read.end())
        return block && at->Col == w.Col && at->Row == top && at->Width == w.Width && at->Height == height;
    if (!block) return CellOutsideBlocks(grid.FindCellProperties(w.Col, top));
    const gui::TPoint span = grid.CellSpan(w.Col, top);
    return grid.IsBaseCell(w.Col, top) && span.X == w.Width - 1 && span.Y == height - 1;
}

// Every hidden row of the block forgets it.
void ForgetCutBlock(TExStringGrid& grid, const TRealBlock& w)
{
    for (int row : HiddenRowsOfBlock(grid, w.Top, w.Bottom))
        if (TGridItem* item = grid.GridItems()->ItemOfRow(row)) {
            std::vector<TGridItem::TCutBlock>& kept = item->CutBlocks();
            kept.erase(std::remove_if(kept.begin(), kept.end(),
                                      [&](const TGridItem::TCutBlock& c) {
                                          return c.Col == w.Col && c.Width == w.Width && row - c.Up == w.Top &&
                                                 row + c.Down == w.Bottom;
                                      }),
                       kept.end());
        }
}

// The records of the hidden rows from .. to whose block's shown part was
// split or changed since are dropped from every hidden row of the block,
// before a hide or show reads them: the grid stays as the change left it.
void DropChangedCutBlocks(TExStringGrid& grid, int from, int to, const std::vector<TMergeKeep::TBlock>& read = {})
{
    std::vector<TRealBlock> changed;
    for (int row : HiddenRowsOfBlock(grid, from, to))
        if (const TGridItem* item = grid.GridItems()->ItemOfRow(row))
            for (const TGridItem::TCutBlock& c : item->CutBlocks()) {
                const TRealBlock w{c.Col, c.Width, row - c.Up, row + c.Down, c.Remnant};
                if (!ShownPartAsLeft(grid, w, read)) changed.push_back(w);
            }
    for (const TRealBlock& w : changed) ForgetCutBlock(grid, w);
}

// The whole block that a block read over real rows top .. bottom is the
// part left shown of: the widest record of it its hidden rows keep (those
// inside it, or next to it above or below); none for a block never cut.
std::optional<TRealBlock> CutBefore(const TExStringGrid& grid, const TMergeKeep::TBlock& b, int top, int bottom)
{
    std::optional<TRealBlock> whole;
    int from = top, to = bottom;
    while (from > 0 && grid.IsHiddenRow(from - 1)) --from;
    while (grid.IsHiddenRow(to + 1)) ++to;
    for (int row : HiddenRowsOfBlock(grid, from, to))
        if (const TGridItem* item = grid.GridItems()->ItemOfRow(row))
            for (const TGridItem::TCutBlock& c : item->CutBlocks())
                if (c.Col == b.Col && c.Width == b.Width && row - c.Up <= std::min(top, whole ? whole->Top : top) &&
                    row + c.Down >= std::max(bottom, whole ? whole->Bottom : bottom))
                    whole = TRealBlock{b.Col, b.Width, row - c.Up, row + c.Down, false};
    return whole;
}

bool SameBlock(const TRealBlock& a, const TRealBlock& b)
{
    return a.Col == b.Col && a.Width == b.Width && a.Top == b.Top && a.Bottom == b.Bottom;
}

// The cells of the block (display rows) made single.
void SplitShownBlock(TExStringGrid& grid, int col, int width, int row, int height)
{
    for (int d = row; d < row + height; ++d)
        for (int x = col; x < col + width && x < grid.StoreColCount(); ++x)
            if (gridbase::TCellProperties* p = grid.FindCellProperties(x, d)) {
                p->SetIsBaseCell(true);
                p->SetCellSpanX(-1);
                p->SetCellSpanY(-1);
            }
}

// Parts of blocks cut before that the hide takes whole (keep does not read
// a block inside the rows leaving): their cells close over rows hidden
// earlier, so they are split before they are parked, and their newly
// hidden rows keep the whole block.
void TakePartsHiddenWhole(TExStringGrid& grid, const std::vector<int>& leaving, std::vector<TRealBlock>& cut)
{
    if (leaving.empty()) return;
    int from = grid.DisplayToRealRow(leaving.front()), to = grid.DisplayToRealRow(leaving.back());
    const int first = from, last = to;
    while (from > 0 && grid.IsHiddenRow(from - 1)) --from;
    while (grid.IsHiddenRow(to + 1)) ++to;
    for (int row : HiddenRowsOfBlock(grid, from, to)) {
        const TGridItem* item = grid.GridItems()->ItemOfRow(row);
        for (const TGridItem::TCutBlock& c : item ? item->CutBlocks() : std::vector<TGridItem::TCutBlock>{}) {
            const TRealBlock w{c.Col, c.Width, row - c.Up, row + c.Down, false};
            if (w.Bottom < first || w.Top > last ||
                std::any_of(cut.begin(), cut.end(), [&w](const TRealBlock& k) { return SameBlock(k, w); }))
                continue;
            std::vector<int> shown;
            for (int r = w.Top; r <= w.Bottom; ++r)
                if (!grid.IsHiddenRow(r)) shown.push_back(grid.RealToDisplayRow(r));
            const bool allLeave = std::all_of(shown.begin(), shown.end(), [&leaving](int d) {
                return std::binary_search(leaving.begin(), leaving.end(), d);
            });
            if (!allLeave) continue;
            for (int d : shown) SplitShownBlock(grid, w.Col, w.Width, d, 1);
            cut.push_back(w);
        }
    }
}

// Blocks that the hide takes whole (keep does not read them) but that were
// made over rows hidden then: in real rows they cover those rows too, which
// their parked cells cannot say.  They are split before they are parked,
// and every hidden row of them keeps the whole block, as a cut block's do.
void TakeBlocksOverHiddenRows(TExStringGrid& grid, const std::vector<int>& leaving, std::vector<TRealBlock>& cut)
{
    // Only a block over a row hidden between the rows leaving can be one.
    if (leaving.empty() || !grid.HasCellProps() ||
        HiddenRowsOfBlock(grid, grid.DisplayToRealRow(leaving.front()), grid.DisplayToRealRow(leaving.back())).empty())
        return;
    const auto leaves = [&leaving](int d) { return std::binary_search(leaving.begin(), leaving.end(), d); };
    for (int d : leaving)
        for (int c = 0; c < grid.StoreColCount(); ++c) {
            const gridbase::TCellProperties* p = grid.FindCellProperties(c, d);
            if (!p || !p->IsBaseCell() || p->CellSpanY() <= 0) continue;
            const int width = std::max(p->CellSpanX(), 0) + 1, height = p->CellSpanY() + 1;
            const int top = grid.DisplayToRealRow(d), bottom = grid.DisplayToRealRow(d + height - 1);
            bool whole = bottom - top + 1 > height;
            for (int k = 1; whole && k < height; ++k) whole = leaves(d + k);
            if (!whole) continue;
            const TRealBlock w{c, width, top, bottom, false};
            SplitShownBlock(grid, c, width, d, height);
            if (std::none_of(cut.begin(), cut.end(), [&w](const TRealBlock& k) { return SameBlock(k, w); }))
                cut.push_back(w);
        }
}

// Before a hide reads the records: those of the hidden rows it looks at
// (beside the rows leaving and the blocks read over them) that were changed.
void DropChangedCutBlocksNear(TExStringGrid& grid, const std::vector<TMergeKeep::TBlock>& read,
                              const std::vector<int>& leaving)
{
    if (leaving.empty() || grid.NumHiddenRows() == 0) return;
    int first = leaving.front(), last = leaving.back();
    for (const TMergeKeep::TBlock& b : read)
        if (b.Row <= leaving.back() && b.Row + b.Height - 1 >= leaving.front()) {
            first = std::min(first, b.Row);
            last = std::max(last, b.Row + b.Height - 1);
        }
    int from = grid.DisplayToRealRow(first), to = grid.DisplayToRealRow(last);
    while (from > 0 && grid.IsHiddenRow(from - 1)) --from;
    while (grid.IsHiddenRow(to + 1)) ++to;
    DropChangedCutBlocks(grid, from, to, read);
}

} // namespace

std::vector<TRealBlock> CutBlocksOfHide(TExStringGrid& grid, TMergeKeep& keep, const std::vector<int>& leaving)
{
    std::vector<TRealBlock> cut;
    const std::vector<TMergeKeep::TBlock> read = keep.Blocks();
    DropChangedCutBlocksNear(grid, read, leaving);
    for (const TMergeKeep::TBlock& b : read) {
        const int last = b.Row + b.Height - 1;
        const auto from = std::lower_bound(leaving.begin(), leaving.end(), b.Row);
        const int gone = static_cast<int>(std::upper_bound(from, leaving.end(), last) - from);
        if (gone == 0) continue;
        // Hidden whole, a block keeps itself in its cells.  The part left of
        // a block cut before is hidden split instead (its cells close over
        // rows hidden earlier), and its newly hidden rows keep the whole
        // block, as every hidden row of it does.
        const int top = grid.DisplayToRealRow(b.Row), bottom = grid.DisplayToRealRow(last);
        const std::optional<TRealBlock> before = CutBefore(grid, b, top, bottom);
        if (gone == b.Height && !before) continue;
        if (gone == b.Height) keep.Forget(b.Col, b.Row);
        if (before && std::any_of(cut.begin(), cut.end(), [&](const TRealBlock& k) { return SameBlock(k, *before); }))
            continue;
        TRealBlock whole = before.value_or(TRealBlock{b.Col, b.Width, top, bottom, false});
        whole.Remnant = gone < b.Height && (b.Width > 1 || b.Height - gone > 1);
        cut.push_back(whole);
    }
    TakePartsHiddenWhole(grid, leaving, cut);
    TakeBlocksOverHiddenRows(grid, leaving, cut);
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
    for (const TGridItem* item : shown) DropChangedCutBlocks(grid, item->Idx(), item->Idx());
    for (const TGridItem* item : shown)
        for (const TGridItem::TCutBlock& c : item->CutBlocks())
            Note(TRealBlock{c.Col, c.Width, item->Idx() - c.Up, item->Idx() + c.Down, c.Remnant});
    CutParkedBlocksShownInPart(shown);
}

void TCutBlocksBack::Note(const TRealBlock& b)
{
    if (std::none_of(FBlocks.begin(), FBlocks.end(), [&b](const TRealBlock& k) { return SameBlock(k, b); }))
        FBlocks.push_back(b);
}

// A block hidden whole keeps itself in its parked cells.  When the show
// brings back only some of its rows, those cells would close over rows
// still hidden (or over rows outside it): its parked cells are split, and
// it becomes a cut block whose shown part is merged after the show.
void TCutBlocksBack::CutParkedBlocksShownInPart(const std::vector<TGridItem*>& shown)
{
    for (const TGridItem* item : shown) FShownRows.push_back(item->Idx());
    std::sort(FShownRows.begin(), FShownRows.end());
    for (const TGridItem* item : shown) {
        const rtl::TStringList* cells = item->Items();
        const int row = item->Idx();
        for (int c = 0; cells && c < cells->Count(); ++c) {
            const auto* p = dynamic_cast<const gridbase::TCellProperties*>(cells->Objects(c));
            // A block is looked at from its first column, at the first row of each run shown.
            if (CellOutsideBlocks(p) || (!p->IsBaseCell() && (p->CellSpanX() > 0 || (p->CellSpanY() > 0 && Shown(row - 1)))))
                continue;
            const TRealBlock b = ParkedBlock(*p, c, row);
            if (AllShown(b.Top, b.Bottom)) continue;
            SplitParked(b);
            Note(b);
        }
    }
}

// The block a parked cell at column col of hidden real row row lies in,
// from the base cell's parked record (the cell alone when there is none).
TRealBlock TCutBlocksBack::ParkedBlock(const gridbase::TCellProperties& p, int col, int row) const
{
    const int baseCol = p.IsBaseCell() ? col : col - p.CellSpanX(), baseRow = p.IsBaseCell() ? row : row - p.CellSpanY();
    const TGridItem* item = FGrid.GridItems()->ItemOfRow(baseRow);
    const rtl::TStringList* cells = item ? item->Items() : nullptr;
    const auto* base = cells && baseCol >= 0 && baseCol < cells->Count()
                           ? dynamic_cast<const gridbase::TCellProperties*>(cells->Objects(baseCol))
                           : nullptr;
    if (!base || !base->IsBaseCell() || base->CellSpanX() < 0 || base->CellSpanY() < 0)
        return TRealBlock{col, 1, row, row, false};
    return TRealBlock{baseCol, base->CellSpanX() + 1, baseRow, baseRow + base->CellSpanY(), false};
}

bool TCutBlocksBack::Shown(int row) const { return std::binary_search(FShownRows.begin(), FShownRows.end(), row); }

bool TCutBlocksBack::AllShown(int top, int bottom) const
{
    for (int r = top; r <= bottom; ++r)
        if (!Shown(r)) return false;
    return true;
}

// Every parked cell of the block is made a single cell.
void TCutBlocksBack::SplitParked(const TRealBlock& b)
{
    for (int r = b.Top; r <= b.Bottom; ++r) {
        const TGridItem* item = FGrid.GridItems()->ItemOfRow(r);
        rtl::TStringList* cells = item ? item->Items() : nullptr;
        for (int c = b.Col; cells && c < b.Col + b.Width && c < cells->Count(); ++c)
            if (auto* p = dynamic_cast<gridbase::TCellProperties*>(cells->Objects(c))) {
                p->SetIsBaseCell(true);
                p->SetCellSpanX(-1);
                p->SetCellSpanY(-1);
            }
    }
}

TCutBlocksBack::~TCutBlocksBack() noexcept(false)
{
    if (std::uncaught_exceptions() > FUncaught) return;
    for (TRealBlock& b : FBlocks) {
        if (FAlive.Gone()) return;
        if (!HiddenRowsOfBlock(FGrid, b.Top, b.Bottom).empty()) {
            MergeShownPart(b);
            if (FAlive.Gone()) return;  // a handler of the merge freed the grid
            HandOn(b);
            continue;
        }
        const int top = FGrid.RealToDisplayRow(b.Top), height = b.Bottom - b.Top + 1;
        if (Fits(b, top, height) && !Stands(b, top, height)) FGrid.MergeCells(b.Col, top, b.Width, height);
    }
}

// The shown part of a block with rows still hidden is one block over its
// shown rows, based at the first of them (none when it is one cell), as
// hiding the hidden rows one by one leaves it; a part changed since the
// hide is left alone.  Remnant tells whether the part now is a block.
void TCutBlocksBack::MergeShownPart(TRealBlock& b)
{
    int top = -1, height = 0;
    for (int r = b.Top; r <= b.Bottom; ++r)
        if (!FGrid.IsHiddenRow(r)) {
            if (top < 0) top = FGrid.RealToDisplayRow(r);
            ++height;
        }
    if (height == 0 || !Fits(b, top, height)) return;
    b.Remnant = b.Width * height > 1;
    if (b.Remnant && !Stands(b, top, height)) FGrid.MergeCells(b.Col, top, b.Width, height);
}

bool TCutBlocksBack::Stands(const TRealBlock& b, int top, int height) const
{
    const gui::TPoint span = FGrid.CellSpan(b.Col, top);
    return FGrid.IsBaseCell(b.Col, top) && span.X == b.Width - 1 && span.Y == height - 1;
}

// A block with rows still hidden goes on to their records.
void TCutBlocksBack::HandOn(const TRealBlock& b)
{
    for (int row : HiddenRowsOfBlock(FGrid, b.Top, b.Bottom))
        if (TGridItem* item = FGrid.GridItems()->ItemOfRow(row)) NoteCutBlock(*item, b);
}

// Whether rows top .. top + height - 1 (shown rows of the block) lie in the
// grid and their cells in its columns are single or in blocks of its
// columns lying inside them (the part the hide left): nothing else changed
// it.  A part the last hide left a block must still hold one.
bool TCutBlocksBack::Fits(const TRealBlock& b, int top, int height) const
{
    if (b.Col < 0 || top < 0 || b.Col + b.Width > FGrid.StoreColCount() || top + height > FGrid.RowCount()) return false;
    bool remnant = false;
    for (int r = top; r < top + height; ++r)
        for (int c = b.Col; c < b.Col + b.Width; ++c) {
            const gridbase::TCellProperties* p = FGrid.FindCellProperties(c, r);
            if (CellOutsideBlocks(p)) continue;
            const gui::TPoint at = p->LocateBaseCell(c, r);
            const gridbase::TCellProperties* base = FGrid.FindCellProperties(at.X, at.Y);
            if (!base || at.X != b.Col || base->CellSpanX() != b.Width - 1 || at.Y < top ||
                at.Y + std::max(base->CellSpanY(), 0) >= top + height)
                return false;
            remnant = true;
        }
    return remnant || !b.Remnant;
}

} // namespace grid
