// ExGrid: the save range, stretching a column to the client width, the
// recorded column widths and column order, and zoom.
#include <algorithm>

#include "grid/ExGrid.h"
#include "grid/ExGridHints.h"

namespace grid {

// -------------------------------------------------------------- save range

int TExStringGrid::SaveStartCol() const { return SaveFixedCells() ? 0 : TBaseGrid::FixedCols(); }
int TExStringGrid::SaveStartRow() const { return SaveFixedCells() ? 0 : TBaseGrid::FixedRows(); }
int TExStringGrid::SaveEndCol() const { return SaveFixedCells() ? ColCount() - 1 : ColCount() - FFixedRightCols - 1; }
int TExStringGrid::SaveEndRow() const { return SaveFixedCells() ? RowCount() - 1 : RowCount() - FFixedFooters - 1; }

int TExStringGrid::SaveColCount() const
{
    return SaveFixedCells() ? ColCount() : ColCount() - TBaseGrid::FixedCols() - FFixedRightCols;
}

int TExStringGrid::SaveRowCount() const
{
    return SaveFixedCells() ? RowCount() : RowCount() - TBaseGrid::FixedRows() - FFixedFooters;
}

// -------------------------------------------------------------- stretching

void TExStringGrid::StretchColumn(int aCol)
{
    if (Loading() || IsDestroying()) return;
    if (aCol == -1) aCol = ColCount() - 1;
    if (aCol >= ColCount() || aCol < 0) throw ZEziDoroZezuz("Stretch column index out of range");
    if (ColCount() == 0 || !FColumnSize->Stretch() || FStretching) return;
    rtl::TRestoreOnExit stretching(FStretching, true);
    const int client = ClientWidth();
    if (ColCount() == 1) {
        SetColWidths(0, client);
    } else {
        int sum = 0;
        for (int c = 0; c < ColCount(); ++c)
            if (c != aCol) sum += ColWidths(c);
        if (sum < client) SetColWidths(aCol, client - sum - 1);
        else if (LeftCol() == TBaseGrid::FixedCols()) SetColWidths(aCol, DefaultColWidth());
    }
}

void TExStringGrid::InitOrigColSizes()
{
    FOrigColSizes.clear();
    for (int c = 0; c < ColCount(); ++c) FOrigColSizes.push_back(ColWidths(c));
    FOldSize = Width();
}

void TExStringGrid::SynchColumnsWithWidth()
{
    if (!FColumnSize->SynchWithGrid() || FOldSize <= 0) return;
    HideInplaceEdit();
    // The ratio of the grid's widths (the window's frame is part of both).
    const double factor = static_cast<double>(Width()) / FOldSize;
    int from = 0, to = ColCount() - 1;
    if (FColumnSize->SynchNormalCellsOnly()) {
        from = FixedCols();
        to = ColCount() - FFixedRightCols - 1;
    }
    to = std::min(to, static_cast<int>(FOrigColSizes.size()) - 1);
    for (int c = std::max(0, from); c <= to; ++c)
        SetColWidths(c, static_cast<int>(FOrigColSizes[static_cast<std::size_t>(c)] * factor));
}

void TExStringGrid::SizeChanged(int oldColCount, int oldRowCount)
{
    TBaseGrid::SizeChanged(oldColCount, oldRowCount);
    // Every change of the row count passes here: the display-text events
    // apply to every row but a sort's scratch rows.
    if (RowCount() != oldRowCount) SetNormalRowCount(std::max(0, RowCount() - FScratchRowCount));
    if (!Parent() || Loading() || IsDestroying() || !FColumnSize->Stretch()) return;
    // A stretch column beyond the new count is left alone: a count change never raises.
    const int sc = FColumnSize->StretchColumn();
    if (sc < ColCount()) StretchColumn(sc);
}

// ------------------------------------------------------------ column order

// Every column has its entry, the hidden ones too: a move that takes a
// column past the last shown one changes the record as well.
void TExStringGrid::SetColumnOrder()
{
    FColumnOrder.clear();
    for (int c = 0; c < AllColCount(); ++c) FColumnOrder.push_back(c);
}

// Each column goes straight to its recorded place: at most one move per
// column (a pass that moved whatever lay left of its place, repeated until
// nothing moved, took a number of moves that grew with the square of the
// columns).  Hidden columns are shown for the moves and hidden again
// wherever their columns land.
void TExStringGrid::ResetColumnOrder()
{
    if (FColumnOrder.empty()) {
        SetColumnOrder();
        return;
    }
    TUpdateScope lock(*this);
    const int recorded = std::min(static_cast<int>(FColumnOrder.size()), AllColCount());
    std::vector<int> hiddenRecorded, hiddenBeyond;
    for (const THiddenColumns::TEntry& e : FHiddenCols.Entries())
        if (const int c = e.Col; c < AllColCount())
            (c < recorded ? hiddenRecorded : hiddenBeyond).push_back(c < recorded ? FColumnOrder[static_cast<std::size_t>(c)] : c);
    const bool anyHidden = !hiddenRecorded.empty() || !hiddenBeyond.empty();
    // A move's or a column's handler may free the grid: the order stops there.
    if (anyHidden) UnHideColumnsAll();
    if (lock.GridGone()) return;
    PutColumnsInRecordedOrder(recorded);
    if (!anyHidden || lock.GridGone()) return;
    for (int entry : hiddenRecorded) {
        if (const int p = ColumnPosition(entry); p >= 0) HideColumn(p);
        if (lock.GridGone()) return;
    }
    for (int c : hiddenBeyond) {
        HideColumn(c);
        if (lock.GridGone()) return;
    }
}

// Positions 0 .. count - 1 (all shown) take the recorded entries in rising
// order (equal entries keep their order); each move also moves the entry,
// so the record stays the map from positions to recorded columns.  A move
// to t keeps the columns not placed yet in their order behind t, so the
// column first at position k is at t + (columns not placed yet first left
// of k): counted in a Fenwick tree, the order is found in n log n steps
// rather than by a scan per position.
void TExStringGrid::PutColumnsInRecordedOrder(int count)
{
    const auto n = static_cast<std::size_t>(std::max(count, 0));
    std::vector<int> byEntry(n);
    for (std::size_t k = 0; k < n; ++k) byEntry[k] = static_cast<int>(k);
    std::stable_sort(byEntry.begin(), byEntry.end(), [&](int a, int b) {
        return FColumnOrder[static_cast<std::size_t>(a)] < FColumnOrder[static_cast<std::size_t>(b)];
    });
    std::vector<int> tree(n + 1, 0);  // 1-based: the columns not placed yet
    for (std::size_t i = 1; i <= n; ++i) {
        ++tree[i];
        if (const std::size_t up = i + (i & (~i + 1)); up <= n) tree[up] += tree[i];
    }
    // A move's handler may free the grid: the moves stop there.
    const rtl::TFreeWatch self(this);
    for (int t = 0; t < count && !self.Gone(); ++t) {
        const auto k = static_cast<std::size_t>(byEntry[static_cast<std::size_t>(t)]);
        int left = 0;  // columns not placed yet that were first left of k
        for (std::size_t i = k; i > 0; i -= i & (~i + 1)) left += tree[i];
        for (std::size_t i = k + 1; i <= n; i += i & (~i + 1)) --tree[i];
        if (const int p = t + left; p != t) MoveColumn(p, t);
    }
}

int TExStringGrid::ColumnPosition(int aCol) const
{
    const int n = std::min(static_cast<int>(FColumnOrder.size()), ColCount() + FNumHidden);
    for (int p = 0; p < n; ++p)
        if (FColumnOrder[static_cast<std::size_t>(p)] == aCol) return p;
    return -1;
}

int TExStringGrid::ColumnAtPosition(int aCol) const
{
    if (aCol < 0 || aCol >= static_cast<int>(FColumnOrder.size()))
        throw rtl::EListError("List index out of bounds (" + std::to_string(aCol) + ")");
    return FColumnOrder[static_cast<std::size_t>(aCol)];
}

void TExStringGrid::ScreenToCell(gui::TPoint pt, int& aCol, int& aRow) const
{
    const gui::TPoint p = ScreenToClient(pt);
    MouseToCell(p.X, p.Y, aCol, aRow);
}

// ---------------------------------------------------- proportional thumbs

void TExGridDims::SetScrollProportional(bool v)
{
    FScrollProportional = v;
    if (v) {
        UpdateVertScrollProportional();
        UpdateHorzScrollProportional();
    } else {
        SetScrollInfo(gui::SB_VERT, {});
        SetScrollInfo(gui::SB_HORZ, {});
    }
}

namespace {
// The thumb range for a part e (0..1) of the cells in view: positions run
// over 0..127 with a page that grows with e.
gui::TScrollInfo ProportionalInfo(float e, long above, long total, long extent, int currentPos, bool keepPos)
{
    gui::TScrollInfo info;
    info.Max = static_cast<int>((e + 127) / (1 - e));
    info.Page = info.Max - 126;
    if (extent < total) info.Pos = static_cast<int>(static_cast<double>(above) / (total - extent) * 128);
    else info.Pos = keepPos ? currentPos : 127;
    return info;
}
} // namespace

void TExGridDims::UpdateVertScrollProportional()
{
    if (Self().Loading() || Self().Designing() || !FScrollProportional || FScrollLock) return;
    const int l = GridLineWidth();
    long fixedPart = l, total = l, above = l;
    for (int r = 0; r < TBaseGrid::FixedRows(); ++r) fixedPart += l + RowHeights(r);
    for (int r = TBaseGrid::FixedRows(); r < RowCount(); ++r) {
        total += l + RowHeights(r);
        if (r < TopRow()) above += l + RowHeights(r);
    }
    const float e = static_cast<float>(Height() - fixedPart) / static_cast<float>(total);
    if (e >= 0.9999f) return;
    SetScrollInfo(gui::SB_VERT, ProportionalInfo(e, above, total, Height(), GetScrollInfo(gui::SB_VERT).Pos, false));
}

void TExGridDims::UpdateHorzScrollProportional()
{
    if (Self().Loading() || Self().Designing() || !FScrollProportional || FScrollLock) return;
    const int l = GridLineWidth();
    long fixedPart = l, total = l, before = l;
    for (int c = 0; c < TBaseGrid::FixedCols(); ++c) fixedPart += l + ColWidths(c);
    for (int c = TBaseGrid::FixedCols(); c < ColCount(); ++c) {
        total += l + ColWidths(c);
        if (c < LeftCol()) before += l + ColWidths(c);
    }
    const float e = static_cast<float>(Width() - fixedPart) / static_cast<float>(total);
    if (e >= 0.9999f) return;
    SetScrollInfo(gui::SB_HORZ, ProportionalInfo(e, before, total, Width(), GetScrollInfo(gui::SB_HORZ).Pos, true));
}

// -------------------------------------------------------------------- zoom

void TExStringGrid::Zoom(int x)
{
    // Summed wide, so that no step, however large, wraps into the range.
    const long long factor = static_cast<long long>(FZoomFactor) + x;
    if (factor < -10 || factor > 10) return;
    FZoomFactor = static_cast<int>(factor);
    {
        FScrollLock = true;
        struct TUnlock {
            bool& Lock;
            ~TUnlock() { Lock = false; }
        } unlock{FScrollLock};
        TUpdateScope lock(*this);
        TBulkSizing bulk(*this);
        for (int c = 0; c < ColCount(); ++c)
            if (ColWidths(c) > 0 && ColWidths(c) + x > 0) SetColWidths(c, ColWidths(c) + x);
        for (int r = 0; r < RowCount(); ++r)
            if (RowHeights(r) > 0 && RowHeights(r) + x > 0) SetRowHeights(r, RowHeights(r) + x);
    }
    UpdateVertScrollProportional();
    UpdateHorzScrollProportional();
}

} // namespace grid
