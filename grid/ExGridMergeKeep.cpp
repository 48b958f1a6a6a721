// ExGridMergeKeep: merged blocks kept whole through a change of the rows or
// the columns (see ExGridMergeKeep.h).
#include "grid/ExGridMergeKeep.h"

#include <algorithm>
#include <exception>

namespace grid {

// --- TLineMap --------------------------------------------------------------------------

void TLineMap::Keep(int oldStart, int count, int newStart)
{
    // Empty runs add nothing, so the edge runs of the usual maps (an insert at 0, a removal up to
    // the end) leave no run and no seam.
    if (count <= 0) return;
    FSet = true;
    const TRun run{oldStart, count, newStart};
    FRuns.push_back(run);
    // Appended, and put in new-line order once, at the first look: a sort
    // gives one run per row in random new order, which an insertion in
    // place per run made quadratic.
    if (!FByNewLine.empty() && newStart < FByNewLine.back().NewStart) FByNewLineSorted = false;
    FByNewLine.push_back(run);
}

const std::vector<TLineMap::TRun>& TLineMap::ByNewLine() const
{
    // Sorted once, on the first look after a run arrived out of new-line order; later looks reuse
    // this order until Keep appends out of order again.
    if (!FByNewLineSorted) {
        std::sort(FByNewLine.begin(), FByNewLine.end(),
                  [](const TRun& a, const TRun& b) { return a.NewStart < b.NewStart; });
        FByNewLineSorted = true;
    }
    return FByNewLine;
}

std::vector<int> TLineMap::Seams() const
{
    std::vector<int> seams;
    auto add = [&](int line) {
        if (line > 0 && line < FOldSize && (seams.empty() || seams.back() != line)) seams.push_back(line);
    };
    for (const TRun& r : FRuns) {
        add(r.OldStart);
        add(r.OldStart + r.Count);
    }
    return seams;
}

// Whether an old line went to a new line in [from, to).
bool TLineMap::Reached(int from, int to) const
{
    const std::vector<TRun>& byNew = ByNewLine();
    const auto it = std::lower_bound(byNew.begin(), byNew.end(), from,
                                     [](const TRun& r, int line) { return r.NewStart + r.Count <= line; });
    return it != byNew.end() && it->NewStart < to;
}

bool TLineMap::Remap(int& start, int& length) const
{
    const int end = start + length;
    int first = -1, last = -1;
    // The search needs FRuns in old-line order, as Keep's rule asks. It finds the first run ending
    // after start, and the loop takes each run overlapping the block's old lines [start, end).
    auto run = std::lower_bound(FRuns.begin(), FRuns.end(), start,
                                [](const TRun& r, int line) { return r.OldStart + r.Count <= line; });
    for (; run != FRuns.end() && run->OldStart < end; ++run) {
        const int from = std::max(start, run->OldStart), to = std::min(end, run->OldStart + run->Count);
        const int newFrom = run->NewStart + (from - run->OldStart);
        // The first piece fixes the new start. Each later piece must land after the previous one,
        // with no other old line moved into the gap (only inserted lines may lie there), and with
        // SplitAtInserted it must land right after. Old lines in no run are skipped, so removed
        // lines shrink the block.
        if (first < 0) {
            first = newFrom;
        } else if (newFrom <= last || Reached(last + 1, newFrom) || (FSplitAtInserted && newFrom != last + 1)) {
            return false;
        }
        // With InsertMap(10, 4, 2), a block on old rows 3..5 maps row 3 to 3 and rows 4..5 to
        // 6..7. Reached(4, 6) is false, so the block comes back as start 3, length 5, widened by
        // the two inserted rows.
        last = newFrom + (to - from) - 1;
    }
    // Every line of the block was removed, so nothing comes back.
    if (first < 0) return false;
    start = first;
    length = last - first + 1;
    return true;
}

// --- TMergeKeep ------------------------------------------------------------------------

TMergeKeep::TMergeKeep(gridbase::TBaseGrid& grid, TAxis axis, TLineMap map)
    : FGrid(grid), FAxis(axis), FMap(std::move(map))
{
    // No map: nothing changes on this axis; no properties: no block.
    if (FMap.Empty() || !FGrid.HasCellProps()) return;
    // The blocks are read before Split, which clears the spans the reading follows.
    ReadBlocks();
    // Blocks of hidden rows are one row high, so only a change of the columns can cross them.
    if (FAxis == TAxis::Cols) ReadParkedBlocks();
    Split();
}

TMergeKeep::TMergeKeep(gridbase::TBaseGrid& grid, TEveryBlock every)
    : FGrid(grid), FAxis(TAxis::Rows), FEvery(true)
{
    if (!FGrid.HasCellProps()) return;
    ReadEveryBlock(every.OnlyCol);
    // The blocks are read row by row: the first one holds the first row.
    if (const auto handler = FBlocks.empty() ? nullptr : every.BeforeSplit) handler(FBlocks.front().Row);
    // Split runs after the handler, so its watchers still see every block whole; with no block
    // read, the handler is not called.
    Split();
}

void TMergeKeep::SetMap(TLineMap map, bool inPlaceOnly)
{
    FMap = std::move(map);
    // inPlaceOnly is read by RemappedBlocks only in the every-block form.
    FInPlaceOnly = inPlaceOnly;
}

bool TMergeKeep::Forget(int col, int row)
{
    // Only blocks of shown rows are searched, by old lines; the first one holding the cell is
    // taken out. Split has already cleared it, and the destructor no longer merges it.
    const auto at = std::find_if(FBlocks.begin(), FBlocks.end(), [col, row](const TBlock& b) {
        return col >= b.Col && col < b.Col + b.Width && row >= b.Row && row < b.Row + b.Height;
    });
    if (at == FBlocks.end()) return false;
    FBlocks.erase(at);
    return true;
}

void TMergeKeep::ReadEveryBlock(int onlyCol)
{
    // With onlyCol below zero every block is read; otherwise only those whose columns include
    // onlyCol.
    for (const TBlock& b : BlocksNow(FGrid))
        if (onlyCol < 0 || (onlyCol >= b.Col && onlyCol < b.Col + b.Width)) FBlocks.push_back(b);
}

std::vector<TMergeKeep::TBlock> TMergeKeep::BlocksNow(const gridbase::TBaseGrid& grid)
{
    std::vector<TBlock> blocks;
    if (!grid.HasCellProps()) return blocks;
    const int cols = grid.StoreColCount(), rows = grid.RowCount();
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c) {
            const gridbase::TCellProperties* p = grid.FindCellProperties(c, r);
            // Only a base cell spanning in at least one direction starts a block. A negative span,
            // as Split leaves, counts as zero, so spans (2, -1) give width 3, height 1.
            if (!p || !p->IsBaseCell() || (p->CellSpanX() <= 0 && p->CellSpanY() <= 0)) continue;
            blocks.push_back({c, r, std::max(p->CellSpanX(), 0) + 1, std::max(p->CellSpanY(), 0) + 1});
        }
    return blocks;
}

void TMergeKeep::MergeAgain(gridbase::TBaseGrid& grid, const std::vector<TBlock>& blocks)
{
    // MergeCells may reach handlers that free the grid; from then on no block is merged.
    const rtl::TFreeWatch alive(&grid);
    for (const TBlock& b : blocks)
        if (!alive.Gone() && Restorable(grid, b)) grid.MergeCells(b.Col, b.Row, b.Width, b.Height);
}

// Whether the block lies in the grid and is not whole, and every merged
// cell of it belongs to a block inside it.
bool TMergeKeep::Restorable(const gridbase::TBaseGrid& grid, const TBlock& b)
{
    if (b.Col < 0 || b.Row < 0 || b.Col + b.Width > grid.StoreColCount() || b.Row + b.Height > grid.RowCount())
        return false;
    const gridbase::TCellProperties* base = grid.FindCellProperties(b.Col, b.Row);
    // Spans matching the block exactly mean it is already merged.
    if (base && base->IsBaseCell() && base->CellSpanX() == b.Width - 1 && base->CellSpanY() == b.Height - 1)
        return false;  // it stands
    for (int r = b.Row; r < b.Row + b.Height; ++r)
        for (int c = b.Col; c < b.Col + b.Width; ++c) {
            const gridbase::TCellProperties* p = grid.FindCellProperties(c, r);
            if (!p || p->CellSpanX() < 0 || p->CellSpanY() < 0 || (p->IsBaseCell() && p->CellSpanX() == 0 && p->CellSpanY() == 0))
                continue;  // a single cell
            // Every other cell must belong to a block whose far edge also lies inside b. For b
            // over columns 2..4, an owner at column 3 spanning 1 ends at 4 and fits; one spanning
            // 2 ends at 5 and refuses the whole block.
            const gui::TPoint at = p->LocateBaseCell(c, r);
            const gridbase::TCellProperties* owner = grid.FindCellProperties(at.X, at.Y);
            if (!owner || at.X < b.Col || at.Y < b.Row || at.X + std::max(owner->CellSpanX(), 0) >= b.Col + b.Width ||
                at.Y + std::max(owner->CellSpanY(), 0) >= b.Row + b.Height)
                return false;
        }
    return true;
}

void TMergeKeep::ReadBlocks()
{
    // A block crossing several seams is read once per seam; sorting by base row, then column,
    // brings the copies together so unique keeps one.
    for (int line : FMap.Seams()) ReadBlocksAcross(line);
    std::sort(FBlocks.begin(), FBlocks.end(),
              [](const TBlock& a, const TBlock& b) { return a.Row != b.Row ? a.Row < b.Row : a.Col < b.Col; });
    FBlocks.erase(std::unique(FBlocks.begin(), FBlocks.end(),
                              [](const TBlock& a, const TBlock& b) { return a.Row == b.Row && a.Col == b.Col; }),
                  FBlocks.end());
}

// The blocks that hold both line - 1 and line: a covered cell on the line
// whose base cell lies on an earlier line.
void TMergeKeep::ReadBlocksAcross(int line)
{
    const bool rows = FAxis == TAxis::Rows;
    const int across = rows ? FGrid.StoreColCount() : FGrid.RowCount();
    for (int i = 0; i < across; ++i) {
        // On the rows axis the scan walks the stored columns of row line; on the columns axis it
        // walks the rows of column line.
        const int c = rows ? i : line, r = rows ? line : i;
        const gridbase::TCellProperties* p = FGrid.FindCellProperties(c, r);
        if (!p || p->IsBaseCell() || p->CellSpanX() < 0 || p->CellSpanY() < 0) continue;
        // Covered cells hold their distance from the base cell in their spans. A distance of zero
        // along the axis means the block starts on this line, so it does not cross the seam.
        if ((rows ? p->CellSpanY() : p->CellSpanX()) == 0) continue;
        const int bc = c - p->CellSpanX(), br = r - p->CellSpanY();
        const gridbase::TCellProperties* base = FGrid.FindCellProperties(bc, br);
        if (!base || !base->IsBaseCell() || (base->CellSpanX() <= 0 && base->CellSpanY() <= 0)) continue;
        const TBlock b{bc, br, std::max(base->CellSpanX(), 0) + 1, std::max(base->CellSpanY(), 0) + 1};
        FBlocks.push_back(b);
        // The rest of the block on this line has the same base.
        i = std::max(i, (rows ? b.Col + b.Width : b.Row + b.Height) - 1);
    }
}

// The blocks of hidden rows that hold both column line - 1 and line, for
// each seam line.
void TMergeKeep::ReadParkedBlocks()
{
    const std::vector<int> seams = FMap.Seams();
    for (rtl::TStringList* cells : FGrid.ParkedRowCells())
        for (int line : seams) {
            // Seams ascend, since runs are kept in old-line order, so once one lies past this
            // row's cells the rest do too.
            if (line >= cells->Count()) break;
            const auto* p = dynamic_cast<const gridbase::TCellProperties*>(cells->Objects(line));
            // Only covered cells one row high are taken; their base lies CellSpanX columns to the
            // left.
            if (!p || p->IsBaseCell() || p->CellSpanX() <= 0 || p->CellSpanY() != 0) continue;
            const int bc = line - p->CellSpanX();
            const auto* base = dynamic_cast<const gridbase::TCellProperties*>(cells->Objects(bc));
            if (!base || !base->IsBaseCell() || base->CellSpanX() <= 0 || base->CellSpanY() != 0) continue;
            // Two seams crossing the same block of a row come one after the other, so the block is
            // kept once.
            if (!FParked.empty() && FParked.back().Cells == cells && FParked.back().Col == bc) continue;
            FParked.push_back({cells, bc, base->CellSpanX() + 1});
        }
}

void TMergeKeep::Split()
{
    for (const TParkedBlock& b : FParked)
        for (int c = b.Col; c < std::min(b.Col + b.Width, b.Cells->Count()); ++c)
            if (auto* p = dynamic_cast<gridbase::TCellProperties*>(b.Cells->Objects(c))) {
                // Each cell becomes its own base with spans -1, which BlocksNow and Restorable
                // treat as a single cell, so every cell keeps its own text through the change.
                p->SetIsBaseCell(true);
                p->SetCellSpanX(-1);
                p->SetCellSpanY(-1);
            }
    // Block extents are clamped to the grid's current counts.
    const int cols = FGrid.StoreColCount(), rows = FGrid.RowCount();
    for (const TBlock& b : FBlocks)
        for (int r = b.Row; r < std::min(b.Row + b.Height, rows); ++r)
            for (int c = b.Col; c < std::min(b.Col + b.Width, cols); ++c)
                if (gridbase::TCellProperties* p = FGrid.FindCellProperties(c, r)) {
                    p->SetIsBaseCell(true);
                    p->SetCellSpanX(-1);
                    p->SetCellSpanY(-1);
                }
}

TMergeKeep::~TMergeKeep() noexcept(false)
{
    FGate.Run([this] {
        // A grid freed during the change leaves nothing to merge.
        if (FAlive.Gone()) return;
        const std::vector<TBlock> blocks = RemappedBlocks();
        // Every block's cells get properties before MergeCells marks any; a handler's raise is
        // held so the merging still runs.
        const std::exception_ptr raised = CreateBlockProperties(blocks);
        // Merging calls out no more: every block comes back whole (or the
        // part of it a look handler's cut left).  A look handler that freed
        // the grid leaves nothing to merge.
        if (!FAlive.Gone()) MergeBlocks(blocks);
        // The held raise goes on after merging; noexcept(false) lets it leave the destructor.
        if (raised) std::rethrow_exception(raised);
    });
}

void TMergeKeep::MergeBlocks(const std::vector<TBlock>& blocks)
{
    for (const TBlock& b : blocks)
        if (!FAlive.Gone()) FGrid.MergeCells(b.Col, b.Row, b.Width, b.Height);
    // b is a copy, so Remap moves its column and width without touching FParked. A block left one
    // column wide is not merged.
    for (TParkedBlock b : FParked)
        if (!FAlive.Gone() && FMap.Remap(b.Col, b.Width) && b.Width > 1) MergeParked(b);
}

// Every cell of the blocks gets its properties before a block is marked.
// New ones ask the caller's look handlers; when one raises, the cells still
// without properties get the plain look (they are covered cells, whose look
// the block hides), and the raise is handed back to go on after merging.
std::exception_ptr TMergeKeep::CreateBlockProperties(const std::vector<TBlock>& blocks)
{
    // Each pass stops at the first block whose cells could not get properties, or once the grid is
    // gone.
    auto each = [&](bool plain) {
        for (const TBlock& b : blocks)
            if (FAlive.Gone() ||
                !FGrid.CreateCellPropertiesIn(b.Col, b.Row, b.Col + b.Width - 1, b.Row + b.Height - 1, plain))
                return;
    };
    try {
        each(false);
        return nullptr;
    } catch (...) {
        // After a raise, a second pass runs with the plain look, and then the raise is handed
        // back.
        each(true);
        return std::current_exception();
    }
}

// The blocks that come back after the change, where they now are.
std::vector<TMergeKeep::TBlock> TMergeKeep::RemappedBlocks() const
{
    std::vector<TBlock> blocks;
    for (TBlock b : FBlocks) {
        bool kept = true;
        // In the every-block form with a map, rows follow the map, and inPlaceOnly keeps only
        // blocks whose rows stayed; without a map, blocks come back where they were. Otherwise the
        // block is remapped along the axis.
        if (FEvery && !FMap.Empty()) {
            const TBlock was = b;
            kept = FMap.Remap(b.Row, b.Height) && (!FInPlaceOnly || (b.Row == was.Row && b.Height == was.Height));
        } else if (!FEvery) {
            kept = FAxis == TAxis::Rows ? FMap.Remap(b.Row, b.Height) : FMap.Remap(b.Col, b.Width);
        }
        // A block shrunk to one cell is no block: a two-row block of width 1 that lost a row is
        // dropped, while one three columns wide stays.
        if (kept && (b.Width > 1 || b.Height > 1)) blocks.push_back(b);
    }
    return blocks;
}

void TMergeKeep::MergeParked(const TParkedBlock& b)
{
    for (int c = b.Col; c < std::min(b.Col + b.Width, b.Cells->Count()); ++c)
        if (gridbase::TCellProperties* p = FGrid.ParkedCellProperties(*b.Cells, c)) {
            // The base holds the width less one; each covered cell holds its distance from the
            // base, the form ReadParkedBlocks reads back.
            const bool base = c == b.Col;
            p->SetIsBaseCell(base);
            p->SetCellSpanX(base ? b.Width - 1 : c - b.Col);
            p->SetCellSpanY(0);
        }
}

// --- the usual maps --------------------------------------------------------------------

TLineMap TMergeKeep::InsertMap(int size, int at, int count)
{
    TLineMap m(size);
    at = std::clamp(at, 0, std::max(size, 0));
    m.Keep(0, at, 0);
    m.Keep(at, size - at, at + std::max(count, 0));
    return m;
}

TLineMap TMergeKeep::RemoveMap(int size, int at, int count)
{
    TLineMap m(size);
    at = std::clamp(at, 0, std::max(size, 0));
    const int end = std::min(size, at + std::max(count, 0));
    m.Keep(0, at, 0);
    m.Keep(end, size - end, at);
    return m;
}

TLineMap TMergeKeep::MoveMap(int size, int from, int to)
{
    TLineMap m(size);
    // An index outside the grid, or a move onto itself, keeps every line where it is.
    if (from < 0 || to < 0 || from >= size || to >= size || from == to) {
        m.Keep(0, size, 0);
    } else if (from < to) {
        // MoveMap(6, 1, 4) gives (0,1,0), (1,1,4), (2,3,1) and (5,1,5): the lines between shift up
        // by one. The runs are added in old-line order, as Keep asks.
        m.Keep(0, from, 0);
        m.Keep(from, 1, to);
        m.Keep(from + 1, to - from, from);
        m.Keep(to + 1, size - to - 1, to + 1);
    } else {
        // MoveMap(6, 4, 1) gives (0,1,0), (1,3,2), (4,1,1) and (5,1,5).
        m.Keep(0, to, 0);
        m.Keep(to, from - to, to + 1);
        m.Keep(from, 1, to);
        m.Keep(from + 1, size - from - 1, from + 1);
    }
    return m;
}

TLineMap TMergeKeep::SwapMap(int size, int a, int b)
{
    // Ordering the pair lets the runs go in by old line.
    if (a > b) std::swap(a, b);
    TLineMap m(size);
    if (a < 0 || b >= size || a == b) {
        m.Keep(0, size, 0);
    } else {
        m.Keep(0, a, 0);
        m.Keep(a, 1, b);
        m.Keep(a + 1, b - a - 1, a + 1);
        m.Keep(b, 1, a);
        m.Keep(b + 1, size - b - 1, b + 1);
    }
    return m;
}

std::vector<int> TMergeKeep::DistinctLines(const std::vector<int>& lines, int size,
                                           const std::function<bool(int)>& keep)
{
    std::vector<int> out;
    // Lines outside 0..size-1 are dropped before keep is asked; the rest are sorted and duplicates
    // removed.
    for (int line : lines)
        if (line >= 0 && line < size && (!keep || keep(line))) out.push_back(line);
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

TLineMap TMergeKeep::RemoveSetMap(int size, const std::vector<int>& removed)
{
    TLineMap m(size);
    int from = 0, gone = 0;
    for (int x : removed) {
        // An index below from (a repeat) or past the grid is skipped, and adjacent removals give
        // zero-count runs that Keep drops. Removing {2, 5} from 8 gives (0,2,0), (3,2,2) and
        // (6,2,4).
        if (x < from || x >= size) continue;
        m.Keep(from, x - from, from - gone);
        from = x + 1;
        ++gone;
    }
    m.Keep(from, size - from, from - gone);
    return m;
}

TLineMap TMergeKeep::OrderMap(int size, const std::vector<int>& order)
{
    struct TRunAt {
        int OldStart, Count, NewStart;
    };
    std::vector<TRunAt> runs;
    for (int j = 0; j < static_cast<int>(order.size()); ++j) {
        const int old = order[static_cast<std::size_t>(j)];
        if (old < 0 || old >= size) continue;
        if (!runs.empty() && runs.back().OldStart + runs.back().Count == old &&
            runs.back().NewStart + runs.back().Count == j)
            ++runs.back().Count;
        else
            runs.push_back({old, 1, j});
    }
    // Keep needs the runs in old-line order.
    std::sort(runs.begin(), runs.end(), [](const TRunAt& a, const TRunAt& b) { return a.OldStart < b.OldStart; });
    TLineMap m(size);
    for (const TRunAt& r : runs) m.Keep(r.OldStart, r.Count, r.NewStart);
    return m;
}

} // namespace grid
