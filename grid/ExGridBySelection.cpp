// ExGrid: removal, hiding and clearing of rows and columns by their
// selection or check box, the lighter row removals the hiding code builds
// on, and the index helpers by name (declared in ExGridStructure.h).
//
// The rows to remove or hide are collected first, so that the selection
// flags of the rows still to be visited are read before any row moves under
// them, and then taken out in one pass with the result of taking them one
// by one from the bottom up (k of n rows cost O(n + k), not O(k * n)).
#include <algorithm>
#include <unordered_set>

#include "grid/ExGrid.h"
#include "grid/ExGridCutBlocks.h"
#include "grid/ExGridMergeKeep.h"
#include "grid/ExGridRunScopes.h"

namespace grid {

TExStringGrid& TExGridStructure::Self() { return static_cast<TExStringGrid&>(*this); }
const TExStringGrid& TExGridStructure::Self() const { return static_cast<const TExStringGrid&>(*this); }

namespace {

bool RowIsSelected(const TExStringGrid& g, int r)
{
    return g.GetRowSelect(g.MouseActions()->RowSelectPersistent() ? g.DisplayToRealRow(r) : r);
}

// Normal rows (between the fixed rows and the fixed footers) that are, or
// are not, selected, in ascending order.
std::vector<int> RowsBySelection(const TExStringGrid& g, bool selected)
{
    std::vector<int> rows;
    for (int r = g.FixedRows(); r < g.RowCount() - g.FixedFooters(); ++r)
        if (RowIsSelected(g, r) == selected) rows.push_back(r);
    return rows;
}

// The rows of the selection rectangle, top to bottom.  A header kept fixed
// by FixedRowAlways is never among them, also when the platform grid has
// let the selection onto it (no normal row left).
std::vector<int> RectangleRows(const TExStringGrid& g)
{
    const gui::TGridRect sel = g.Selection();
    std::vector<int> rows;
    for (int r = std::min(sel.Top, sel.Bottom); r <= std::max(sel.Top, sel.Bottom); ++r)
        if (r >= g.FixedRows() && r < g.RowCount()) rows.push_back(r);
    return rows;
}

} // namespace

// --- rows by selection and check box ------------------------------------------------

void TExGridStructure::RemoveSelectedRows()
{
    TExStringGrid& g = Self();
    TExStringGrid::TUpdateScope lock(g);
    if (FMouseActions->DisjunctRowSelect()) {
        if (!RemoveRowsUnlessGroupsSplit(RowsBySelection(g, true))) return;
        g.ClearRowSelect();
    } else {
        RemoveRowsUnlessGroupsSplit(RectangleRows(g));
    }
}

void TExGridStructure::RemoveUnSelectedRows()
{
    TExStringGrid::TUpdateScope lock(Self());
    RemoveRowsUnlessGroupsSplit(RowsBySelection(Self(), false));
}

bool TExGridStructure::RemoveRowsUnlessGroupsSplit(const std::vector<int>& rows)
{
    if (Self().RefusesGroupedRemoval(rows)) return false;
    const rtl::TFreeWatch alive(&Self());  // a handler told of the removal may free the grid
    RemoveRowSet(rows, false);
    return !alive.Gone();
}

void TExGridStructure::RemoveCheckedRows(int checkBoxColumn, bool removeChecked)
{
    TExStringGrid& g = Self();
    TExStringGrid::TUpdateScope lock(g);
    std::vector<int> rows;
    // With hidden rows the check box state is read by real row.
    for (int r = g.FixedRows(); r < RowCount(); ++r)
        if (g.IsChecked(checkBoxColumn, g.DisplayToRealRow(r)) == removeChecked) rows.push_back(r);
    RemoveRowsUnlessGroupsSplit(rows);
}

void TExGridStructure::HideSelectedRows()
{
    TExStringGrid& g = Self();
    TExStringGrid::TUpdateScope lock(g);
    HideDisplayRows(RowsBySelection(g, true));
}

void TExGridStructure::HideUnSelectedRows()
{
    TExStringGrid& g = Self();
    TExStringGrid::TUpdateScope lock(g);
    HideDisplayRows(RowsBySelection(g, false));
}

// --- columns by selection -------------------------------------------------------------

// The selection names displayed columns; RemoveCols takes real ones. Only
// the shown columns the user selected (or left unselected) go: a hidden
// column between or beside them is not part of what the user chose and
// keeps its cells.
void TExGridStructure::RemoveSelectedCols()
{
    TExStringGrid& g = Self();
    TExStringGrid::TUpdateScope lock(g);
    std::vector<int> shown;
    if (FMouseActions->DisjunctColSelect()) {
        for (int c = TBaseGrid::FixedCols(); c < ColCount(); ++c)
            if (g.GetColSelect(c)) shown.push_back(c);
    } else {
        const gui::TGridRect sel = Selection();
        for (int c = std::min(sel.Left, sel.Right); c <= std::max(sel.Left, sel.Right); ++c) shown.push_back(c);
    }
    RemoveShownCols(shown);  // the removed columns' flags go with them
}

void TExGridStructure::RemoveUnSelectedCols()
{
    TExStringGrid& g = Self();
    TExStringGrid::TUpdateScope lock(g);
    std::vector<int> shown;
    if (FMouseActions->DisjunctColSelect()) {
        for (int c = TBaseGrid::FixedCols(); c < ColCount(); ++c)
            if (!g.GetColSelect(c)) shown.push_back(c);
    } else {
        const gui::TGridRect sel = Selection();
        const int left = std::min(sel.Left, sel.Right), right = std::max(sel.Left, sel.Right);
        for (int c = TBaseGrid::FixedCols(); c < ColCount(); ++c)
            if (c < left || c > right) shown.push_back(c);
    }
    RemoveShownCols(shown);
    g.ClearColSelect();
}

// Removes the displayed columns (ascending) by their real columns, each run
// of adjacent real columns with one RemoveCols, from the right so that the
// real indexes still to come stay valid. A column that is not shown (below
// 0 or from ColCount on) is skipped.
void TExGridStructure::RemoveShownCols(const std::vector<int>& shown)
{
    TExStringGrid& g = Self();
    std::vector<int> real;
    for (int d : shown)
        if (d >= 0 && d < ColCount()) real.push_back(g.RealColIndex(d));
    for (std::size_t end = real.size(); end > 0;) {
        std::size_t start = end - 1;
        while (start > 0 && real[start - 1] + 1 == real[start]) --start;
        g.RemoveCols(real[start], static_cast<int>(end - start));
        end = start;
    }
}

// --- clearing by selection ------------------------------------------------------------

void TExGridStructure::ClearSelection()
{
    TExStringGrid& g = Self();
    TExStringGrid::TUpdateScope lock(g);  // the footers are recounted once
    if (FMouseActions->DisjunctRowSelect()) {
        for (int r = g.FixedRows(); r < RowCount(); ++r)
            if (RowIsSelected(g, r)) g.ClearRows(r, 1);
    } else if (FMouseActions->DisjunctColSelect()) {
        for (int c = TBaseGrid::FixedCols(); c < ColCount(); ++c)
            if (g.GetColSelect(c)) ClearCols(g.RealColIndex(c), 1);  // flags by displayed column
    } else {
        const gui::TGridRect sel = Selection();
        const int top = std::max(std::min(sel.Top, sel.Bottom), g.FixedRows());
        const int left = std::max(std::min(sel.Left, sel.Right), g.FixedCols());
        // The real columns shown in the rectangle: a hidden column inside it
        // was not selected and keeps its cells.
        std::vector<int> real;
        for (int c = left; c <= std::max(sel.Left, sel.Right) && c < ColCount(); ++c) real.push_back(g.RealColIndex(c));
        std::sort(real.begin(), real.end());
        if (top <= std::max(sel.Top, sel.Bottom)) g.ClearRealColumns(real, top, std::max(sel.Top, sel.Bottom));
    }
}

// --- many rows in one pass ------------------------------------------------------------

void TExGridStructure::HideDisplayRows(const std::vector<int>& rows)
{
    TExStringGrid& g = Self();
    const auto sortKept = g.KeepSortOrderAcross();  // hidden rows come back to their places
    if (rows.empty()) return;
    const int n = RowCount();
    const std::vector<int> leaving =
        TMergeKeep::DistinctLines(rows, n, [this](int d) { return !IsPlaceholderRow(d); });
    if (leaving.empty()) return;
    g.StructureChanging(leaving.front());
    g.HideEditor();
    TExStringGrid::TUpdateScope lock(g);
    // The shown rows close up: a block the hidden rows were part of keeps
    // its shown rows, as after a removal.
    TMergeKeep keep(g, TMergeKeep::TAxis::Rows, TMergeKeep::RemoveSetMap(n, leaving));
    const std::vector<TRealBlock> cut = CutBlocksOfHide(g, keep, leaving);
    ParkDisplayRows(leaving);
    // The rows that stay close up; the emptied ones go behind them.
    std::vector<char> leaves(static_cast<std::size_t>(n), 0);
    for (int d : leaving) leaves[static_cast<std::size_t>(d)] = 1;
    std::vector<int> order;
    order.reserve(static_cast<std::size_t>(n));
    for (int d = 0; d < n; ++d)
        if (!leaves[static_cast<std::size_t>(d)]) order.push_back(d);
    for (int d : leaving) order.push_back(d);
    g.PermuteOwnRows(order);
    SetRowCountOrPlaceholder(n - static_cast<int>(leaving.size()));
    FGridItems->SortByIdx();
    NoteCutBlocks(g, cut);
    HiddenRowsChangedForFooters();
}

// Records each display row of rows (ascending) as a hidden row of its real
// index, with its cells.
void TExGridStructure::ParkDisplayRows(const std::vector<int>& rows)
{
    const std::vector<int> hidden = Self().HiddenIdxSorted();
    std::size_t p = 0;
    for (int d : rows) {
        // The real index: d plus the hidden rows at or before it.
        int real = d + static_cast<int>(p);
        while (p < hidden.size() && hidden[p] <= real) real = d + static_cast<int>(++p);
        TGridItem* item = FGridItems->Add();
        item->SetIdx(real);
        ParkRow(*item, d);
    }
}

void TExGridStructure::RemoveRowSet(const std::vector<int>& rows, bool topDown)
{
    TExStringGrid& g = Self();
    // Ascending, each once, inside the grid, no placeholder; the footer
    // rows stay the last rows (a selection rectangle or a walk over every
    // row may name them).
    std::vector<int> gone;
    for (int d : rows)
        if (d >= 0 && d < RowCount() - FFixedFooters && (gone.empty() || d > gone.back()) && !IsPlaceholderRow(d))
            gone.push_back(d);
    if (gone.empty()) return;
    g.StructureChanging(gone.front());
    // A contracted node among them shows its rows first: they stay.  The
    // removed node rows no longer count.
    g.ExpandNodesAmong(gone);
    g.FNumNodes -= g.NodeRowsAmong(gone);
    const int n = RowCount();
    const int k = static_cast<int>(gone.size());
    TExStringGrid::TUpdateScope lock(g);  // the footers are recounted once, at its end
    // The real index of every display row, from one walk past the hidden ones.
    std::vector<int> real(static_cast<std::size_t>(n));
    {
        const std::vector<int>& hidden = g.HiddenIdxSorted();
        std::size_t h = 0;
        for (int d = 0, x = 0; d < n; ++d, ++x) {
            while (h < hidden.size() && hidden[h] == x) {
                ++h;
                ++x;
            }
            real[static_cast<std::size_t>(d)] = x;
        }
    }
    {
        std::vector<int> removed;
        removed.reserve(gone.size());
        for (int d : gone) removed.push_back(real[static_cast<std::size_t>(d)]);
        DropControlsOfRealRows(removed);
    }
    const int cols = StoreColCount();
    const int keepRow = Row(), keepTop = TopRow();
    {
        // The blocks the removed rows cross keep their other rows, as in
        // RemoveRows.
        TMergeKeep keep(g, TMergeKeep::TAxis::Rows, TMergeKeep::RemoveSetMap(n, gone));
        std::vector<int> goneReal;
        goneReal.reserve(gone.size());
        for (int d : gone) {
            goneReal.push_back(real[static_cast<std::size_t>(d)]);
            for (int c = 0; c < cols; ++c) {
                g.DropCellStore(c, d);
                SetRawCellText(c, d, "");
            }
            ResetRowStates(d, 1);
        }
        // A hidden row moves up by the removed rows above it.
        for (int i = 0; i < FGridItems->Count(); ++i) {
            TGridItem* it = FGridItems->Items(i);
            const auto below = std::lower_bound(goneReal.begin(), goneReal.end(), it->Idx()) - goneReal.begin();
            if (below > 0) it->SetIdx(it->Idx() - static_cast<int>(below));
        }
        std::vector<char> leaves(static_cast<std::size_t>(n), 0);
        for (int d : gone) leaves[static_cast<std::size_t>(d)] = 1;
        std::vector<int> order;
        order.reserve(static_cast<std::size_t>(n));
        for (int d = 0; d < n; ++d)
            if (!leaves[static_cast<std::size_t>(d)]) order.push_back(d);
        for (int d : gone) order.push_back(d);
        // The current cell keeps its index, the rows move under it: a current
        // row that goes is not followed to the end, from where the move back
        // would ask every handler (and a raise there would leave it behind).
        const gui::TGridCoord current = FCurrent, anchor = FAnchor;
        g.PermuteOwnRows(order);
        FCurrent = current;
        FAnchor = anchor;
        SetRowCountOrPlaceholder(n - k);
        LowerMaxRowCount(k);
    }
    if (keepRow < RowCount() - FFixedFooters) {
        g.TBaseGrid::SetRow(std::max(keepRow, TBaseGrid::FixedRows()));
        if (keepTop < RowCount()) g.SetTopRow(std::max(keepTop, TBaseGrid::FixedRows()));
    } else if (RowCount() > TBaseGrid::FixedRows()) {
        g.TBaseGrid::SetRow(RowCount() - 1);
    } else {
        g.HideSelection();
    }
    FSelHidden = false;
    if (FMouseActions->DisjunctRowSelect()) RebuildSelectedRows();
    // One notice per row, where the removal one by one would find it; a
    // handler that frees the grid or changes its rows ends the notices.
    const TCallOutWalk notices(g);
    for (int step = 0; step < k && !notices.Ended(); ++step) {
        const int i = topDown ? step : k - 1 - step;
        const int at = gone[static_cast<std::size_t>(i)] - (topDown ? i : 0);
        g.CellsChanged(gui::TRect(0, at, ColCount() - 1, at + 1));
    }
}

void TExGridStructure::DropControlsOfRealRows(const std::vector<int>& removed)
{
    for (std::size_t c = FControlItems.size(); c-- > 0;) {
        TGridControlItem& ci = FControlItems[c];
        const auto at = std::lower_bound(removed.begin(), removed.end(), ci.Y);
        if (at != removed.end() && *at == ci.Y) {
            if (ci.Control) ci.Control->SetVisible(false);
            FControlItems.erase(FControlItems.begin() + static_cast<std::ptrdiff_t>(c));
        } else {
            ci.Y -= static_cast<int>(at - removed.begin());
        }
    }
}

// --- the lighter removals -------------------------------------------------------------

void TExGridStructure::RemoveRowsEx(int rowIndex, int rCount)
{
    TExStringGrid& g = Self();
    if (rowIndex < 0 || rowIndex >= RowCount() || rCount <= 0) return;
    rCount = std::min(rCount, RowCount() - rowIndex);
    // (Hiding takes header rows out as any other: they come back.)
    if (FOwnRowMoves == 0 && g.RefusesGroupedRemoval(rowIndex, rCount)) return;
    g.StructureChanging(rowIndex);
    const int keepRow = Row(), keepTop = TopRow();
    {
        TExStringGrid::TUpdateScope lock(g);
        std::vector<int> heights;
        for (int r = 0; r < RowCount(); ++r) heights.push_back(RowHeights(r));
        // The removed rows' cells have gone elsewhere (a hidden-row item):
        // their slots are dropped without freeing.
        for (int r = rowIndex; r < rowIndex + rCount; ++r)
            for (int c = 0; c < StoreColCount(); ++c) {
                SetRawObject(c, r, nullptr);
                SetRawCellText(c, r, "");
            }
        ResetRowStates(rowIndex, rCount);
        g.MoveOwnRowBlock(rowIndex, rCount, RowCount() - rCount);
        SetRowCountOrPlaceholder(RowCount() - rCount);
        LowerMaxRowCount(rCount);
        for (int r = 0; r < RowCount(); ++r) SetRowHeights(r, heights[static_cast<std::size_t>(r)]);
        if (keepRow < RowCount()) {
            g.TBaseGrid::SetRow(keepRow);
            g.SetTopRow(std::min(keepTop, RowCount() - 1));
        } else if (RowCount() > TBaseGrid::FixedRows()) {
            g.TBaseGrid::SetRow(TBaseGrid::FixedRows());
            g.SetTopRow(TBaseGrid::FixedRows());
        }
    }
    for (int i = 0; i < FGridItems->Count(); ++i) {
        TGridItem* it = FGridItems->Items(i);
        if (it->Idx() > rowIndex + rCount - 1) it->SetIdx(it->Idx() - rCount);
    }
    g.CellsChanged(gui::TRect(0, rowIndex, ColCount() - 1, rowIndex + rCount));
}

void TExGridStructure::DeleteRowsInternal(int rowIndex, int rCount, bool adjustHidden)
{
    TExStringGrid& g = Self();
    if (rowIndex < 0 || rowIndex >= RowCount() || rCount <= 0) return;
    rCount = std::min(rCount, RowCount() - rowIndex);
    if (g.RefusesGroupedRemoval(rowIndex, rCount)) return;
    g.StructureChanging(rowIndex);
    if (adjustHidden) {
        for (std::size_t k = FControlItems.size(); k-- > 0;) {
            TGridControlItem& ci = FControlItems[k];
            if (ci.Y < rowIndex || ci.Y > rowIndex + rCount - 1) continue;
            if (ci.Control) ci.Control->SetVisible(false);
            FControlItems.erase(FControlItems.begin() + static_cast<std::ptrdiff_t>(k));
        }
    }
    const int keepRow = Row(), keepTop = TopRow();
    {
        TExStringGrid::TUpdateScope lock(g);
        if (adjustHidden && FGridItems->Count() > 0) {
            const int real = g.DisplayToRealRow(rowIndex);
            for (int i = 0; i < FGridItems->Count(); ++i) {
                TGridItem* it = FGridItems->Items(i);
                if (it->Idx() > real) it->SetIdx(it->Idx() - rCount);
            }
        }
        ResetRowStates(rowIndex, rCount);
        // What the rows hold goes with them; their heights stay with the others.
        g.MoveOwnRowBlock(rowIndex, rCount, RowCount() - rCount);
        SetRowCountOrPlaceholder(RowCount() - rCount);
        if (keepRow < RowCount()) {
            g.TBaseGrid::SetRow(keepRow);
            g.SetTopRow(std::min(keepTop, RowCount() - 1));
        } else if (RowCount() > TBaseGrid::FixedRows()) {
            g.TBaseGrid::SetRow(RowCount() - 1);
        } else {
            g.HideSelection();
        }
        FSelHidden = false;
    }
    g.CellsChanged(gui::TRect(0, rowIndex, ColCount() - 1, rowIndex + rCount));
}

void TExGridStructure::HideRowsEx(int fromRow, int toRow)
{
    TExStringGrid& g = Self();
    fromRow = std::max(fromRow, 0);
    toRow = std::min(toRow, g.TotalRowCount() - 1 - g.FixedFooters());  // the footer rows stay
    if (toRow < fromRow || g.IsHiddenRow(fromRow)) return;
    const int d = g.RealToDisplayRow(fromRow);
    // The shown rows of the range, consecutive displayed rows from d (rows
    // of the range hidden already are passed over, not hidden twice).
    std::vector<int> reals;
    for (int r = fromRow; r <= toRow; ++r)
        if (!g.IsHiddenRow(r)) reals.push_back(r);
    const int n = std::min(static_cast<int>(reals.size()), RowCount() - d);
    if (n <= 0 || IsPlaceholderRow(d)) return;
    g.HideEditor();
    // Hiding changes no real index: the records RemoveRowsEx shifts get
    // their rows back afterwards.
    std::vector<std::pair<TGridItem*, int>> kept;
    for (int i = 0; i < FGridItems->Count(); ++i) kept.emplace_back(FGridItems->Items(i), FGridItems->Items(i)->Idx());
    std::vector<TGridItem*> added;
    for (int k = 0; k < n; ++k) {
        TGridItem* item = FGridItems->Add();
        item->SetIdx(-1);
        ParkRow(*item, d + k);
        added.push_back(item);
    }
    // The items hold the rows' objects now: RemoveRowsEx drops the slots.
    {
        rtl::TRestoreOnExit<int> own(FOwnRowMoves, FOwnRowMoves + 1);
        g.RemoveRowsEx(d, n);
    }
    for (auto& [item, idx] : kept) item->SetIdx(idx);
    for (int k = 0; k < n; ++k) added[static_cast<std::size_t>(k)]->SetIdx(reals[static_cast<std::size_t>(k)]);
}

// --- index helpers --------------------------------------------------------------------

int TExGridStructure::RealRowIndex(int aRow) const { return Self().DisplayToRealRow(aRow); }
int TExGridStructure::DisplRowIndex(int aRow) const { return Self().RealToDisplayRow(aRow); }
int TExGridStructure::RealRow() const { return Self().DisplayToRealRow(Row()); }
int TExGridStructure::RealCol() const { return Self().RealColIndex(gui::TCustomGrid::Col()); }

gui::TPoint TExGridStructure::ShownCellSpan(int aCol, int aRow) const
{
    return CellSpan(Self().RealColIndex(aCol), aRow);
}

int TExGridStructure::ShownColAfterBlock(int aCol, int aRow) const
{
    const int real = Self().RealColIndex(aCol);
    const gui::TPoint b = BaseCell(real, aRow);
    return Self().DisplColIndex(b.X + std::max(0, CellSpan(real, aRow).X) + 1);
}

bool TExGridStructure::IsShownMergedCell(int aCol, int aRow) const
{
    return IsMergedCell(Self().RealColIndex(aCol), aRow);
}

void TExGridStructure::UpdateEditMode() { (void)SelectCell(gui::TCustomGrid::Col(), Row()); }

} // namespace grid
