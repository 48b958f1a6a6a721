// ExGrid: hidden rows and columns with the mapping between displayed and
// real indexes, the current row, and the structural operations: inserting,
// removing and clearing rows and columns, removing duplicates and merging
// by content.
//
// Cells live at their real column (hidden columns keep theirs beyond
// ColCount) and their displayed row; a hidden row's cells, objects and
// height are parked in a TGridItem.  Row blocks move in one step through
// the platform grid's MoveRowBlock, so removing or hiding k rows of an
// n-row grid costs O(k + n), not O(k * cells).
#include <algorithm>
#include <climits>
#include <cstdint>
#include <functional>
#include <numeric>
#include <unordered_set>

#include "grid/ExGrid.h"
#include "grid/ExGridNodeSteps.h"
#include "grid/ExGridRunScopes.h"
#include "grid/ExGridCutBlocks.h"
#include "grid/ExGridMergeKeep.h"
#include "grid/ExGridHiddenRows.h"
#include "grid/ExGridLimits.h"
#include "platform/rtl/Strings.h"

namespace grid {

// ------------------------------------------------------------------ rows

const std::vector<int>& TExStringGrid::HiddenIdxSorted() const { return FGridItems->SortedIdx(); }

bool TExStringGrid::IsHiddenRow(int rowIndex) const
{
    if (NumHiddenRows() == 0) return false;
    return FGridItems->ItemOfRow(rowIndex) != nullptr;
}

bool TExStringGrid::IsHiddenRow(int rowIndex, std::unique_ptr<gridbase::TIntList>& listHidden) const
{
    if (!listHidden) {
        listHidden = std::make_unique<gridbase::TIntList>(0, 0);
        for (int idx : HiddenIdxSorted()) listHidden->Add(idx);
    }
    // Answered from the hidden-row index (the list's own search is linear).
    return IsHiddenRow(rowIndex);
}

int TExStringGrid::DisplayToRealRow(int aRow) const
{
    if (NumHiddenRows() == 0) return aRow;
    return FGridItems->DisplayToReal(aRow);
}

int TExStringGrid::RealToDisplayRow(int aRow) const
{
    if (NumHiddenRows() == 0) return aRow;
    return aRow - FGridItems->Locate(aRow);
}

void TExStringGrid::SetRow(int value)
{
    // A caller's handler told of the move may free the grid.
    rtl::TFreeWatch self(this);
    TBaseGrid::SetRow(value);
    if (self.Gone()) return;
    if (Row() != FOldRowSel && OnRowChanged) {
        const int old = FOldRowSel;
        FOldRowSel = Row();
        if (const auto handler = OnRowChanged) handler(this, old, Row());
        if (self.Gone()) return;
    }
    if (FMouseActions->DisjunctRowSelect()) MarkSelectedRows(false);
}

void TExStringGrid::HideSelection()
{
    FOldSelection = Selection();
    FSelHidden = true;
}

void TExStringGrid::UnHideSelection()
{
    FSelHidden = false;
    if (FOldSelection.Top < RowCount() && FOldSelection.Left < ColCount()) {
        SetSelection(FOldSelection);
        return;
    }
    const int top = FFixedRowAlways && TBaseGrid::FixedRows() == RowCount() ? 0 : TBaseGrid::FixedRows();
    const int left = FFixedColAlways && TBaseGrid::FixedCols() == ColCount() ? 0 : TBaseGrid::FixedCols();
    SetSelection({left, top, left, top});
}

// Inserts n empty rows at display row d (rows kept beyond the count are
// emptied first, their state too).
void TExStringGrid::InsertEmptyRows(int d, int n)
{
    const int old = RowCount();
    gui::TCustomGrid::SetRowCount(old + n);
    for (int r = old; r < old + n; ++r) {
        for (int c = 0; c < StoreColCount(); ++c) {
            DropCellStore(c, r);
            SetRawCellText(c, r, "");
        }
        SetRowHeights(r, DefaultRowHeight());
    }
    ResetRowStates(old, n);
    MoveOwnRowBlock(old, n, d);
}

// Hidden rows at or after the real place of display row d (the row shown
// there, or the end) stay behind the rows inserted there: their real
// indexes grow by n.  Hidden rows just above that row stay above the new ones.
void TExStringGrid::ShiftHiddenRowsForInsert(int d, int n)
{
    if (NumHiddenRows() == 0) return;
    FGridItems->ShiftFrom(DisplayToRealRow(d), n);
}

// A hidden row moves up by the removed rows above it (hidden rows between
// removed ones move up by fewer than n).  Each run of removed rows with no
// hidden row between them moves the hidden rows after it in one shift,
// from the bottom run up (a run's rows are read before anything moves).
void TExStringGrid::ShiftHiddenRowsForRemove(int d, int n)
{
    if (NumHiddenRows() == 0) return;
    std::vector<std::pair<int, int>> runs;  // (last real row, length)
    for (int r = d; r < d + n; ++r) {
        const int real = DisplayToRealRow(r);
        if (!runs.empty() && runs.back().first + 1 == real) {
            runs.back().first = real;
            ++runs.back().second;
        } else {
            runs.emplace_back(real, 1);
        }
    }
    for (auto it = runs.rbegin(); it != runs.rend(); ++it) FGridItems->ShiftFrom(it->first + 1, -it->second);
}

// Takes n hidden display rows from d out of the grid; their slots must be
// empty of objects the grid still needs.
void TExStringGrid::DeleteHiddenRowBlock(int d, int n)
{
    if (n <= 0) return;
    MoveOwnRowBlock(d, n, RowCount() - n);
    SetRowCountOrPlaceholder(RowCount() - n);
}

std::vector<rtl::TStringList*> TExStringGrid::ParkedRowCells()
{
    std::vector<rtl::TStringList*> rows;
    for (int i = 0; i < NumHiddenRows(); ++i)
        if (rtl::TStringList* cells = FGridItems->Items(i)->Items()) rows.push_back(cells);
    return rows;
}

void TExStringGrid::DropHiddenRowsFrom(int realRow)
{
    std::vector<rtl::TCollectionItem*> gone;
    for (int i = 0; i < NumHiddenRows(); ++i)
        if (FGridItems->Items(i)->Idx() >= realRow) gone.push_back(FGridItems->Items(i));
    if (gone.empty()) return;
    FGridItems->DeleteItems(gone);
    HiddenRowsChangedForFooters();
}

void TExStringGrid::HideRows(int fromRow, int toRow)
{
    const auto sortKept = KeepSortOrderAcross();  // hidden rows come back to their places
    // Only real rows can be hidden: the part of the range outside them is
    // skipped, and so are the footer rows, which stay the last rows.
    fromRow = std::max(fromRow, 0);
    toRow = std::min(toRow, TotalRowCount() - 1 - FFixedFooters);
    if (toRow < fromRow) return;
    const std::vector<int>& hidden = HiddenIdxSorted();  // read before any record is added
    int pos = static_cast<int>(std::lower_bound(hidden.begin(), hidden.end(), fromRow) - hidden.begin());
    const int d = fromRow - pos;
    std::vector<int> toHide;
    for (int r = fromRow; r <= toRow; ++r)
        if (!std::binary_search(hidden.begin(), hidden.end(), r)) toHide.push_back(r);
    // The placeholder of a grid whose rows are all hidden is no row to hide.
    if (toHide.empty() || d + static_cast<int>(toHide.size()) > RowCount() || IsPlaceholderRow(d)) return;
    StructureChanging(d);
    // The shown rows close up: a block the hidden rows were part of keeps
    // its shown rows, as after a removal.
    TMergeKeep keep(*this, TMergeKeep::TAxis::Rows,
                    TMergeKeep::RemoveMap(RowCount(), d, static_cast<int>(toHide.size())));
    // The hidden rows keep the blocks they cut, to give them back whole.
    std::vector<int> leaving(toHide.size());
    std::iota(leaving.begin(), leaving.end(), d);
    const std::vector<TRealBlock> cut = CutBlocksOfHide(*this, keep, leaving);
    TUpdateScope lock(*this);
    const bool single = toHide.size() == 1;
    // Many records: the index is built again once, after the merge below,
    // not updated in place per record (a move of the whole index each).
    if (!single) FGridItems->IdxChanged();
    for (std::size_t k = 0; k < toHide.size(); ++k) {
        TGridItem* item = FGridItems->Add();
        item->SetIdx(toHide[k]);
        // Items stay ordered by real row: a single new one goes where the
        // index has it (the hidden rows below it); many merge in one pass.
        if (single) item->SetIndex(FGridItems->Locate(toHide[k]));
        ParkRow(*item, d + static_cast<int>(k));
    }
    if (!single) FGridItems->SortByIdx();
    DeleteHiddenRowBlock(d, static_cast<int>(toHide.size()));
    NoteCutBlocks(*this, cut);
    // Footers that leave hidden rows out count again when the bracket ends.
    HiddenRowsChangedForFooters();
}

void TExStringGrid::HideRowSet(const std::vector<int>& realRows)
{
    HideRowSetUpTo(realRows, TotalRowCount() - 1 - FFixedFooters);
}

void TExStringGrid::HideRowSetAsHeld(const std::vector<int>& realRows) { HideRowSetUpTo(realRows, TotalRowCount() - 1); }

void TExStringGrid::HideRowSetUpTo(const std::vector<int>& realRows, int last)
{
    std::vector<int> display;
    display.reserve(realRows.size());
    for (int r : realRows)
        if (r >= 0 && r <= last && !IsHiddenRow(r)) display.push_back(RealToDisplayRow(r));
    std::sort(display.begin(), display.end());
    display.erase(std::unique(display.begin(), display.end()), display.end());
    HideDisplayRows(display);
}

namespace {

// Where the shown rows go when the hidden rows of items (sorted by real
// row, from real row fromRow, shown from display row d) come back.
TLineMap UnHideMap(int rowCount, const std::vector<TGridItem*>& items, int fromRow, int d)
{
    TLineMap map(rowCount);
    map.Keep(0, d, 0);
    int shown = d, x = fromRow;
    for (std::size_t k = 0; k < items.size(); ++k) {
        // The shown rows between the previous hidden one and this one.
        const int idx = items[k]->Idx(), between = std::max(0, idx - x);
        map.Keep(shown, between, shown + static_cast<int>(k));
        shown += between;
        x = std::max(x, idx + 1);
    }
    map.Keep(shown, rowCount - shown, shown + static_cast<int>(items.size()));
    return map;
}

} // namespace

void TExStringGrid::UnHideRows(int fromRow, int toRow)
{
    ++FShowRequests[1];
    const auto sortKept = KeepSortOrderAcross();  // hidden rows come back to their places
    if (toRow < fromRow || !IsHiddenRow(fromRow)) return;
    int before = 0;
    for (int i = 0; i < NumHiddenRows(); ++i)
        if (FGridItems->Items(i)->Idx() < fromRow) ++before;
    StructureChanging(fromRow - before);
    TUpdateScope lock(*this);
    std::vector<TGridItem*> items;
    for (int i = 0; i < NumHiddenRows(); ++i) {
        TGridItem* it = FGridItems->Items(i);
        if (it->Idx() >= fromRow && it->Idx() <= toRow) items.push_back(it);
    }
    std::sort(items.begin(), items.end(), [](TGridItem* a, TGridItem* b) { return a->Idx() < b->Idx(); });
    const int d = fromRow - before;
    const int n = static_cast<int>(items.size());
    // The rows come back between the shown ones: a block around them widens
    // over them, as over inserted rows; one they cut comes back whole after.
    TCutBlocksBack back(*this, items);
    TMergeKeep keep(*this, TMergeKeep::TAxis::Rows, UnHideMap(RowCount(), items, fromRow, d));
    InsertEmptyRows(d, n);
    // Shown rows of the range now stand after the n empty rows; walking the
    // range upward, each row goes to d + (real row - fromRow), hidden ones
    // from their item and shown ones moved up (never over one not yet read).
    const int cols = StoreColCount();
    int source = d + n;
    std::size_t next = 0;
    for (int x = fromRow; x <= toRow && (next < items.size() || source < RowCount()); ++x) {
        const int target = d + (x - fromRow);
        if (next < items.size() && items[next]->Idx() == x) {
            RestoreHiddenRow(*this, *items[next++], target);
        } else if (next < items.size()) {
            if (source != target) {
                // The shown row (with its state) takes the empty row's place.
                ExchangeStoreSlots(source, target);
                for (int c = 0; c < cols; ++c)
                    if (auto* p = dynamic_cast<TCellProperties*>(GetRawObject(c, target))) p->SetOwnerRow(target);
                SetRowHeights(target, RowHeights(source));
            }
            ++source;
        } else {
            break;
        }
    }
    // The shown rows' items go in one pass (one by one is quadratic).
    FGridItems->DeleteItems(std::vector<rtl::TCollectionItem*>(items.begin(), items.end()));
    RowsCameBack();
    HiddenRowsChangedForFooters();
    for (TGridControlItem& ci : FControlItems)
        if (ci.Y >= fromRow && ci.Y <= toRow && ci.Control) ci.Control->SetVisible(true);
    TGridNodeSteps(*this).ExpandNodesOfShownRows();
}

void TExStringGrid::UnHideRowsAll()
{
    ++FShowRequests[1];
    const auto sortKept = KeepSortOrderAcross();  // hidden rows come back to their places
    const int h = NumHiddenRows();
    if (h == 0) {
        TGridNodeSteps(*this).ExpandNodesOfShownRows();
        return;
    }
    std::vector<TGridItem*> items;
    items.reserve(static_cast<std::size_t>(h));
    for (int i = 0; i < h; ++i) items.push_back(FGridItems->Items(i));
    std::stable_sort(items.begin(), items.end(), [](TGridItem* a, TGridItem* b) { return a->Idx() < b->Idx(); });
    // No hidden row stands above the first: it comes back at its real index.
    StructureChanging(items.front()->Idx());
    const int old = RowCount(), total = old + h;
    bool placeable = items.front()->Idx() >= 0 && items.back()->Idx() < total;
    for (std::size_t k = 1; placeable && k < items.size(); ++k) placeable = items[k]->Idx() != items[k - 1]->Idx();
    if (!placeable) {
        // Records that do not fit the rows: run by run of consecutive rows
        // (the footers recounted once, at the unlock).
        TUpdateScope lock(*this);
        while (NumHiddenRows() > 0) {
            const std::vector<int> idx = HiddenIdxSorted();
            std::size_t last = 0;
            while (last + 1 < idx.size() && idx[last + 1] == idx[last] + 1) ++last;
            const int before = NumHiddenRows();
            UnHideRows(idx[0], idx[last]);
            if (NumHiddenRows() == before) break;  // nothing could be shown
        }
        TGridNodeSteps(*this).ExpandNodesOfShownRows();
        return;
    }
    // Every hidden row comes back in one pass, as showing the runs of
    // consecutive hidden rows one after the other would: the empty rows
    // made at the end take each its real place (the current cell follows
    // its row), then get the cells and height the record kept.
    TUpdateScope lock(*this);
    const int cols = StoreColCount();
    gui::TCustomGrid::SetRowCount(total);
    for (int r = old; r < total; ++r) {
        for (int c = 0; c < cols; ++c) {
            DropCellStore(c, r);
            SetRawCellText(c, r, "");
        }
    }
    ResetRowStates(old, total - old);
    std::vector<int> order(static_cast<std::size_t>(total));
    for (int x = 0, shown = 0, k = 0; x < total; ++x)
        order[static_cast<std::size_t>(x)] = k < h && items[static_cast<std::size_t>(k)]->Idx() == x ? old + k++ : shown++;
    // A block around the rows that come back widens over them; one they
    // cut comes back whole after.
    TCutBlocksBack back(*this, items);
    TMergeKeep keep(*this, TMergeKeep::TAxis::Rows, TMergeKeep::OrderMap(old, order));
    PermuteOwnRows(order);
    for (TGridItem* it : items) RestoreHiddenRow(*this, *it, it->Idx());
    std::vector<int> shownAgain;
    for (TGridItem* it : items) shownAgain.push_back(it->Idx());
    FGridItems->DeleteItems(std::vector<rtl::TCollectionItem*>(items.begin(), items.end()));
    RowsCameBack();
    HiddenRowsChangedForFooters();
    for (TGridControlItem& ci : FControlItems)
        if (ci.Control && std::binary_search(shownAgain.begin(), shownAgain.end(), ci.Y)) ci.Control->SetVisible(true);
    TGridNodeSteps(*this).ExpandNodesOfShownRows();
}

// --------------------------------------------------------------- columns

// Any real column hides, however wide the grid; the columns of a range
// hide in one pass over the shown columns from the first of them on.
void TExStringGrid::HideColumns(int fromCol, int toCol)
{
    CloseEditorsBeforeMove();
    if (ShownColumnsToHide(fromCol, toCol).empty()) return;
    StructureChanging(0, false);
    const std::vector<int> cols = ShownColumnsToHide(fromCol, toCol);
    if (cols.empty()) return;
    // The shown columns' widths, those of the columns hiding taken out and kept.
    const int first = DisplColIndex(cols.front());
    std::vector<int> widths;
    std::vector<THiddenColumns::TEntry> hiding;
    for (int d = first, k = 0; d < ColCount(); ++d) {
        if (k < static_cast<int>(cols.size()) && RealColIndex(d) == cols[static_cast<std::size_t>(k)])
            hiding.push_back({cols[static_cast<std::size_t>(k++)], ColWidths(d)});
        else
            widths.push_back(ColWidths(d));
    }
    for (const THiddenColumns::TEntry& e : hiding) FHiddenCols.Hide(e.Col, e.Width);
    FNumHidden += static_cast<int>(hiding.size());
    SetShownColWidths(first, widths);
    CellControlsUpdate();
    Invalidate();
}

// The shown real columns of fromCol..toCol in rising order, but for the
// last shown column of the grid, which never hides.
std::vector<int> TExStringGrid::ShownColumnsToHide(int fromCol, int toCol) const
{
    // Only real columns: a bound near the integer range overflowed the walk.
    fromCol = std::max(fromCol, 0);
    toCol = std::min(toCol, AllColCount() - 1);
    std::vector<int> cols;
    for (int c = fromCol; c <= toCol && static_cast<int>(cols.size()) < ColCount() - 1; ++c)
        if (!IsHiddenColumn(c)) cols.push_back(c);
    return cols;
}

void TExStringGrid::UnHideColumns(int fromCol, int toCol)
{
    ++FShowRequests[0];
    CloseEditorsBeforeMove();
    if (!FHiddenCols.AnyIn(fromCol, toCol)) return;
    StructureChanging(0, false);
    const int firstCol = std::max(fromCol, 0), first = DisplColIndex(firstCol);
    const std::vector<THiddenColumns::TEntry> shownAgain = FHiddenCols.ShowRange(fromCol, toCol);
    if (shownAgain.empty()) return;
    // Walking the real columns from the range on: those shown keep their
    // widths, those shown again take the widths they kept.
    std::vector<int> widths;
    for (int c = firstCol, d = first, k = 0; c < AllColCount(); ++c) {
        if (k < static_cast<int>(shownAgain.size()) && shownAgain[static_cast<std::size_t>(k)].Col == c)
            widths.push_back(shownAgain[static_cast<std::size_t>(k++)].Width);
        else if (!IsHiddenColumn(c)) widths.push_back(ColWidths(d++));
    }
    FNumHidden -= static_cast<int>(shownAgain.size());
    SetShownColWidths(first, widths);
    CellControlsUpdate();
    Invalidate();
}

// The shown columns from first on become widths, in order: the grid then
// shows first + widths.size() columns.
void TExStringGrid::SetShownColWidths(int first, const std::vector<int>& widths)
{
    const int count = first + static_cast<int>(widths.size());
    if (count > ColCount()) gui::TCustomGrid::SetColCount(count);
    for (int d = first; d < count; ++d)
        if (const int w = widths[static_cast<std::size_t>(d - first)]; ColWidths(d) != w) SetColWidths(d, w);
    if (count < ColCount()) gui::TCustomGrid::SetColCount(count);
}

// ------------------------------------------------------ insert and remove

void TExStringGrid::InsertRows(int rowIndex, int rCount, bool updateCellControls)
{
    if (rCount <= 0 || rowIndex < 0 || rowIndex > RowCount()) return;
    CheckGridSize(StoreColCount(), int64_t{TotalRowCount()} + rCount);
    // Rows appended to a grid whose last row is the footer's go above it:
    // the footer row stays the last one, with its calculations.
    if (rowIndex == RowCount() && RowCount() > 0 && FFloatingFooter && FFloatingFooter->Visible() &&
        FFloatingFooter->FooterStyle() == TFooterStyle::fsFixedLastRow)
        rowIndex = RowCount() - 1;
    StructureChanging(rowIndex);
    // Rows put into a group while grouped are its rows (see JoinGroup);
    // without summary rows, those added after the last row grouped belong
    // to none, unless put right under a header (of a group whose rows all
    // went).
    const bool joins = GroupedForCalls() && GroupDepthAfter(rowIndex - 1) > 0 &&
                       (FGrouping->Summary() || FJoinPastGrouped || rowIndex <= LastGroupedRow() ||
                        IsNode(rowIndex - 1));
    // The headers around the place span the new rows too: ContractAll hides
    // them with their group.
    const std::vector<int> around = joins ? NodesAroundPlace(rowIndex - 1) : std::vector<int>{};
    const int lastWidth = ColWidths(ColCount() - 1);
    const gui::TGridCoord current = FCurrent, anchor = FAnchor;
    // The blocks merged again ask the look handlers of their new cells,
    // which may free the grid: nothing follows then.
    const rtl::TFreeWatch alive(this);
    {
        TMergeKeep keep(*this, TMergeKeep::TAxis::Rows, TMergeKeep::InsertMap(RowCount(), rowIndex, rCount));
        TUpdateScope lock(*this);
        ShiftHiddenRowsForInsert(rowIndex, rCount);
        InsertEmptyRows(rowIndex, rCount);
        RowsCameBack();
        // The current cell keeps its index: the rows move under it.
        FCurrent = current;
        FAnchor = anchor;
        SetColWidths(ColCount() - 1, lastWidth);
    }
    if (alive.Gone()) return;
    for (int n : around) {
        UpdateNodeSpan(n, rCount);
        UpdateSubNodeCount(n, rCount);
    }
    if (joins)
        for (int k = 0; k < rCount; ++k) JoinGroup(rowIndex + k);
    if (updateCellControls) {
        const int real = DisplayToRealRow(rowIndex);
        for (TGridControlItem& ci : FControlItems)
            if (ci.Y >= real) ci.Y += rCount;
        if (!FControlItems.empty()) CellControlsUpdate();
    }
    // A caller holding the notices (CellChangeNoticesHeld) tells once itself.
    if (!IsDestroying() && !FBlockCellChange) CellsChanged(gui::TRect(0, rowIndex, ColCount() - 1, rowIndex + rCount));
}

void TExStringGrid::InsertRowsInGroupAfter(int above, int rCount)
{
    // Rows go in after a row of the grid or at its top (-1), as InsertRows takes them.
    if (above < -1 || above >= RowCount()) return;
    const rtl::TRestoreOnExit joinAll(FJoinPastGrouped, true);
    InsertRows(above + 1, rCount, true);
}

void TExStringGrid::InsertRowsBefore(const std::vector<int>& at)
{
    if (at.empty() || at.front() < 0 || at.back() > RowCount() || !std::is_sorted(at.begin(), at.end())) return;
    if (GroupedForCalls()) {
        for (std::size_t i = at.size(); i-- > 0;) InsertRows(at[i], 1, true);
        return;
    }
    CheckGridSize(StoreColCount(), int64_t{TotalRowCount()} + static_cast<int64_t>(at.size()));
    // As InsertRows: the footer row stays the last one.
    const bool footerLast = RowCount() > 0 && FFloatingFooter && FFloatingFooter->Visible() &&
                            FFloatingFooter->FooterStyle() == TFooterStyle::fsFixedLastRow;
    std::vector<int> places = at;
    if (footerLast)
        for (int& d : places) d = std::min(d, RowCount() - 1);
    InsertRowSet(places);
}

std::vector<int> TExStringGrid::InsertRowSet(const std::vector<int>& at, const std::vector<char>& afterAbove,
                                             bool splitBlocks, TNamedRows* named)
{
    std::vector<int> placed;
    const int n = RowCount(), k = static_cast<int>(at.size());
    if (k == 0) return placed;
    StructureChanging(std::min(at.front(), n));
    // The real place of each new row: hidden rows and controls at or after
    // it move down.
    std::vector<int> realAt(static_cast<std::size_t>(k));
    for (int i = 0; i < k; ++i) {
        const int d = std::min(at[static_cast<std::size_t>(i)], n);
        const bool after = static_cast<std::size_t>(i) < afterAbove.size() && afterAbove[static_cast<std::size_t>(i)] && d > 0;
        realAt[static_cast<std::size_t>(i)] = after ? DisplayToRealRow(d - 1) + 1 : DisplayToRealRow(d);
    }
    // The new rows are appended, then put in place by a permutation.
    std::vector<int> order;
    order.reserve(static_cast<std::size_t>(n + k));
    placed.reserve(static_cast<std::size_t>(k));
    for (int d = 0, i = 0; d <= n; ++d) {
        for (; i < k && (at[static_cast<std::size_t>(i)] <= d || d == n); ++i) {
            placed.push_back(static_cast<int>(order.size()));
            order.push_back(n + i);
        }
        if (d < n) order.push_back(d);
    }
    const int lastWidth = ColWidths(ColCount() - 1);
    const gui::TGridCoord current = FCurrent, anchor = FAnchor;
    const rtl::TFreeWatch alive(this);  // the blocks merged again may free the grid
    {
        // A block the new rows go inside widens over them, as in InsertRows
        // (or is split, with splitBlocks).
        TLineMap map = TMergeKeep::OrderMap(n, order);
        if (splitBlocks) map.SplitAtInserted();
        TMergeKeep keep(*this, TMergeKeep::TAxis::Rows, std::move(map));
        TUpdateScope lock(*this);
        if (NumHiddenRows() > 0)
            for (int i = k; i-- > 0;) FGridItems->ShiftFrom(realAt[static_cast<std::size_t>(i)], 1);
        InsertEmptyRows(n, k);
        PermuteOwnRows(order);
        RowsCameBack();
        if (named) {
            for (int p : placed) named->Names.push_back(UndoRowName(p));
            named->Stamp = StructureStamp();
        }
        FCurrent = current;
        FAnchor = anchor;
        SetColWidths(ColCount() - 1, lastWidth);
    }
    if (alive.Gone()) return placed;
    for (TGridControlItem& ci : FControlItems)
        ci.Y += static_cast<int>(std::upper_bound(realAt.begin(), realAt.end(), ci.Y) - realAt.begin());
    if (!FControlItems.empty()) CellControlsUpdate();
    if (!IsDestroying() && !FBlockCellChange)
        CellsChanged(gui::TRect(0, placed.front(), ColCount() - 1, RowCount() - 1));
    return placed;
}

void TExStringGrid::AddRow()
{
    if (FFloatingFooter->Visible()) {
        InsertRows(RowCount() - 1, 1, true);
    } else {
        InsertRows(RowCount(), 1, true);
        ClearRows(RowCount() - 1, 1);
    }
}

void TExStringGrid::RemoveRows(int rowIndex, int rCount)
{
    // The footer rows stay the last rows: a removal reaching them stops at
    // the last row above them.
    const int end = RowCount() - FFixedFooters;
    if (rowIndex < 0 || rowIndex >= end || rCount <= 0 || IsPlaceholderRow(rowIndex)) return;
    rCount = std::min(rCount, end - rowIndex);
    if (RefusesGroupedRemoval(rowIndex, rCount)) return;
    StructureChanging(rowIndex);
    {
        // A contracted node among the rows shows its rows first: they stay.
        std::vector<int> rows(static_cast<std::size_t>(rCount));
        std::iota(rows.begin(), rows.end(), rowIndex);
        if (ExpandNodesAmong(rows)) {
            RemoveRowSet(rows, false);
            return;
        }
        FNumNodes -= NodeRowsAmong(rows);
    }
    if (!FControlItems.empty()) {
        std::vector<int> removed;
        removed.reserve(static_cast<std::size_t>(rCount));
        for (int r = rowIndex; r < rowIndex + rCount; ++r) removed.push_back(DisplayToRealRow(r));
        DropControlsOfRealRows(removed);
    }
    const int cols = StoreColCount();
    const int keepRow = Row(), keepTop = TopRow();
    const rtl::TFreeWatch self(this);
    {
        TMergeKeep keep(*this, TMergeKeep::TAxis::Rows, TMergeKeep::RemoveMap(RowCount(), rowIndex, rCount));
        TUpdateScope lock(*this);
        for (int r = rowIndex; r < rowIndex + rCount; ++r)
            for (int c = 0; c < cols; ++c) {
                DropCellStore(c, r);
                SetRawCellText(c, r, "");
            }
        ResetRowStates(rowIndex, rCount);
        ShiftHiddenRowsForRemove(rowIndex, rCount);
        const bool fewerNormal = RowCount() - rCount <= TBaseGrid::FixedRows();
        MoveOwnRowBlock(rowIndex, rCount, RowCount() - rCount);
        SetRowCountOrPlaceholder(RowCount() - rCount);
        LowerMaxRowCount(rCount);
        // Placing the current row calls the selection handlers, which may
        // free the grid: the removal ends there.
        if (keepRow < RowCount() - FFixedFooters) {
            TBaseGrid::SetRow(std::max(keepRow, TBaseGrid::FixedRows()));
            if (lock.GridGone()) return;
            if (keepTop < RowCount()) SetTopRow(std::max(keepTop, TBaseGrid::FixedRows()));
        } else if (!fewerNormal) {
            TBaseGrid::SetRow(RowCount() - 1);
        } else {
            HideSelection();
        }
        if (lock.GridGone()) return;
        FSelHidden = false;
    }
    if (self.Gone()) return;
    if (FMouseActions->DisjunctRowSelect()) RebuildSelectedRows();
    // A caller holding the notices (CellChangeNoticesHeld) tells once itself.
    ClearedCellsChanged(gui::TRect(0, rowIndex, ColCount() - 1, rowIndex + rCount));
}

void TExStringGrid::RemoveRowBlock(int rowIndex, int rCount)
{
    if (rowIndex < 0 || rowIndex >= RowCount() || rCount <= 0) return;
    rCount = std::min(rCount, RowCount() - rowIndex);
    if (RefusesGroupedRemoval(rowIndex, rCount)) return;
    StructureChanging(rowIndex);
    // The controls placed in the removed rows' cells are hidden and dropped.
    const int first = DisplayToRealRow(rowIndex), last = DisplayToRealRow(rowIndex + rCount - 1);
    for (std::size_t k = FControlItems.size(); k-- > 0;) {
        const TGridControlItem& ci = FControlItems[k];
        if (ci.Y < first || ci.Y > last || IsHiddenRow(ci.Y)) continue;
        if (ci.Control) ci.Control->SetVisible(false);
        FControlItems.erase(FControlItems.begin() + static_cast<std::ptrdiff_t>(k));
    }
    RemoveRows(rowIndex, rCount);
}

void TExStringGrid::InsertCols(int colIndex, int cCount)
{
    if (cCount <= 0 || colIndex < 0 || colIndex > AllColCount() || RefusesNodeColumnCall(colIndex == 0)) return;
    THeaderTextsKept headers(*this);
    CheckGridSize(int64_t{AllColCount()} + cCount, TotalRowCount());
    StructureChanging(0, false);  // an open editor writes into its cell first
    TellColumnsMoving(colIndex);
    TMergeKeep keep(*this, TMergeKeep::TAxis::Cols, TMergeKeep::InsertMap(StoreColCount(), colIndex, cCount));
    TUpdateScope lock(*this);
    ColumnsInsertedForObjects(colIndex, cCount);
    IndexesFollowInsertedCols(colIndex, cCount);
    NoteColumns(TColumnChange::Inserted, colIndex, cCount);
    if (gridbase::ZAdiZaviDuraRavi* undo = UndoRedo()) undo->ColumnsInserted(colIndex, cCount);
    const int oldCount = ColCount();
    const int lastReal = oldCount + FNumHidden - 1;
    gui::TCustomGrid::SetColCount(oldCount + cCount);
    FMaxColCount = std::max(FMaxColCount, StoreColCount());
    // Columns kept beyond the count (cut by a smaller one) are emptied
    // first: they become the new columns where the insertion appends.
    for (int c = lastReal + 1; c <= lastReal + cCount; ++c)
        for (int r = 0; r < RowCount(); ++r) {
            DropCellStore(c, r);
            SetRawCellText(c, r, "");
        }
    for (int c = lastReal; c >= colIndex; --c) {
        for (int r = 0; r < RowCount(); ++r) {
            rtl::TObject* obj = GetRawObject(c, r);
            SetRawCellText(c + cCount, r, GetRawCellText(c, r));
            SetRawObject(c, r, nullptr);
            SetRawObject(c + cCount, r, obj);
            if (auto* p = dynamic_cast<TCellProperties*>(obj)) p->SetOwnerCol(c + cCount);
            SetRawCellText(c, r, "");
        }
        const int d = DisplColIndex(c);
        if (d + cCount < ColCount() && !IsHiddenColumn(c)) SetColWidths(d + cCount, ColWidths(d));
    }
    // The hidden columns move with their cells; the new columns show.
    FHiddenCols.Insert(colIndex, cCount);
    for (int c = colIndex; c < colIndex + cCount; ++c) {
        const int d = DisplColIndex(c);
        if (d < ColCount()) SetColWidths(d, DefaultColWidth());
    }
    // Hidden rows keep their cells by column too.
    for (int i = 0; i < NumHiddenRows(); ++i) {
        rtl::TStringList* cells = FGridItems->Items(i)->Items();
        if (colIndex >= cells->Count()) continue;
        for (int k = 0; k < cCount; ++k) cells->InsertObject(colIndex, "", nullptr);
        for (int c = colIndex + cCount; c < cells->Count(); ++c)
            if (auto* p = dynamic_cast<TCellProperties*>(cells->Objects(c))) p->SetOwnerCol(c);
    }
}

// Controls placed in cells at or after an inserted column move right with
// their columns; the columns' selection flags move with them.
void TExStringGrid::ColumnsInsertedForObjects(int colIndex, int cCount)
{
    for (TGridControlItem& ci : FControlItems)
        if (ci.X >= colIndex) ci.X += cCount;
    const std::size_t at = static_cast<std::size_t>(colIndex);
    if (at < FColSelect.size()) FColSelect.insert(FColSelect.begin() + static_cast<std::ptrdiff_t>(at), static_cast<std::size_t>(cCount), 0);
    if (!FControlItems.empty()) CellControlsUpdate();
}

// Controls placed in removed columns are hidden and dropped, those after
// them move left; the removed columns' selection flags go.
void TExStringGrid::ColumnsRemovedForObjects(int colIndex, int cCount)
{
    for (std::size_t k = FControlItems.size(); k-- > 0;) {
        TGridControlItem& ci = FControlItems[k];
        if (ci.X >= colIndex + cCount) {
            ci.X -= cCount;
        } else if (ci.X >= colIndex) {
            if (ci.Control) ci.Control->SetVisible(false);
            FControlItems.erase(FControlItems.begin() + static_cast<std::ptrdiff_t>(k));
        }
    }
    const std::size_t from = std::min(FColSelect.size(), static_cast<std::size_t>(colIndex));
    const std::size_t to = std::min(FColSelect.size(), static_cast<std::size_t>(colIndex + cCount));
    FColSelect.erase(FColSelect.begin() + static_cast<std::ptrdiff_t>(from), FColSelect.begin() + static_cast<std::ptrdiff_t>(to));
    if (!FControlItems.empty()) CellControlsUpdate();
}

namespace {

// Every sort index's column (the low half of its entry) mapped by newCol;
// an index whose column went (-1) goes.
void RenumberSortIndexes(gridbase::TSortIndexList& list, const std::function<int(int)>& newCol)
{
    for (int i = list.Count(); i-- > 0;) {
        const uint32_t v = static_cast<uint32_t>(list.Items(i));
        const int col = newCol(static_cast<int>(v & 0xFFFFu));
        if (col < 0) list.Delete(i);
        else if (col != static_cast<int>(v & 0xFFFFu))
            list.SetItem(i, static_cast<int32_t>((v & 0xFFFF0000u) | (static_cast<uint32_t>(col) & 0xFFFFu)));
    }
}

} // namespace

// While grouped, the grouped column goes back in front of the column now at
// FGroupColumn: columns inserted before it push it right.  The sort column
// and indexes stay on their columns.  (Grouping's own insertion and removal
// of the column leave the group column as it is.)
void TExStringGrid::IndexesFollowInsertedCols(int colIndex, int cCount)
{
    if (FGroupColumn > 0 && !FIsGrouping && colIndex < FGroupColumn) FGroupColumn += cCount;
    // (A column already past every column stays there, at INT_MAX.)
    const auto moved = [=](int c) {
        return c < colIndex ? c : static_cast<int>(std::min<int64_t>(int64_t{c} + cCount, INT_MAX));
    };
    SubGroupColumnsFollow(moved);
    if (FSortSettings->Column() >= 0) FSortSettings->SetColumn(moved(FSortSettings->Column()));
    RenumberSortIndexes(*FSortIndexes, moved);
}

// Columns removed before the grouped column's place pull it left (never
// onto column 0, the node column); a removed sort column is no sort column
// any more, and a removed index column no index.
void TExStringGrid::IndexesFollowRemovedCols(int colIndex, int cCount)
{
    if (FGroupColumn > 0 && !FIsGrouping && colIndex < FGroupColumn)
        FGroupColumn = std::max(1, FGroupColumn - std::min(cCount, FGroupColumn - colIndex));
    const auto moved = [=](int c) { return c < colIndex ? c : c < colIndex + cCount ? -1 : c - cCount; };
    SubGroupColumnsFollow(moved);
    if (FSortSettings->Column() >= 0) FSortSettings->SetColumn(moved(FSortSettings->Column()));
    RenumberSortIndexes(*FSortIndexes, moved);
}

void TExStringGrid::RemoveCols(int colIndex, int cCount)
{
    const int total = ColCount() + FNumHidden;
    if (colIndex < 0 || colIndex >= total || cCount <= 0 || RefusesNodeColumnCall(colIndex == 0)) return;
    cCount = std::min(cCount, total - colIndex);
    StructureChanging(0, false);
    TellColumnsMoving(colIndex);
    THeaderTextsKept headers(*this);
    TMergeKeep keep(*this, TMergeKeep::TAxis::Cols, TMergeKeep::RemoveMap(total, colIndex, cCount));
    TUpdateScope lock(*this);
    ColumnsRemovedForObjects(colIndex, cCount);
    IndexesFollowRemovedCols(colIndex, cCount);
    NoteColumns(TColumnChange::Removed, colIndex, cCount);
    if (gridbase::ZAdiZaviDuraRavi* undo = UndoRedo()) undo->ColumnsRemoved(colIndex, cCount);
    const std::vector<int> keptWidths = ShownWidthsOutside(colIndex, cCount);
    {
        // One notice at the end tells of the removal: a handler raising at
        // the clearing's own would leave the columns emptied but in place.
        rtl::TRestoreOnExit quiet(FBlockCellChange, true);
        ClearCols(colIndex, cCount);
    }
    RemoveHiddenRowsCells(colIndex, cCount);
    ShiftColumnsLeft(colIndex, cCount, total);
    // A removed hidden column leaves the hidden count, a shown one the
    // shown count; the hidden columns after them move with their cells, the
    // shown columns keep their own widths.
    const int hiddenGone = FHiddenCols.Remove(colIndex, cCount);
    FNumHidden -= hiddenGone;
    const int shown = ColCount() - (cCount - hiddenGone);
    if (shown < 1 && FNumHidden > 0) {
        ShowOnlyHiddenColumnsLeft();
    } else {
        gui::TCustomGrid::SetColCount(std::max(1, shown));
        for (int d = 0; d < ColCount() && d < static_cast<int>(keptWidths.size()); ++d)
            SetColWidths(d, keptWidths[d]);
    }
    ClearedCellsChanged(gui::TRect(colIndex, 0, colIndex + cCount, RowCount() - 1));
}

// Every shown column went and hidden ones are left: they show again, with
// the widths they had (the grid never has no shown column).
void TExStringGrid::ShowOnlyHiddenColumnsLeft()
{
    const int left = FNumHidden;
    FNumHidden = 0;
    gui::TCustomGrid::SetColCount(left);
    for (const THiddenColumns::TEntry& e : FHiddenCols.Entries())
        if (e.Col < left) SetColWidths(e.Col, e.Width);
    FHiddenCols.Clear();
}

// The widths of the shown columns outside the real range, in their order.
std::vector<int> TExStringGrid::ShownWidthsOutside(int colIndex, int cCount) const
{
    std::vector<int> widths;
    for (int c = 0, d = 0; c < ColCount() + FNumHidden && d < ColCount(); ++c) {
        if (IsHiddenColumn(c)) continue;
        if (c < colIndex || c >= colIndex + cCount) widths.push_back(ColWidths(d));
        ++d;
    }
    return widths;
}

// Moves the cells and objects of every real column after the range left
// over it.
void TExStringGrid::ShiftColumnsLeft(int colIndex, int cCount, int total)
{
    for (int c = colIndex; c + cCount < total; ++c) {
        for (int r = 0; r < RowCount(); ++r) {
            rtl::TObject* obj = GetRawObject(c + cCount, r);
            SetRawCellText(c, r, GetRawCellText(c + cCount, r));
            SetRawObject(c + cCount, r, nullptr);
            SetRawObject(c, r, obj);
            if (auto* p = dynamic_cast<TCellProperties*>(obj)) p->SetOwnerCol(c);
            SetRawCellText(c + cCount, r, "");
        }
    }
}

// The removed columns' cells of the hidden rows go (their objects freed
// as a shown cell's would be, through the emptied cell of row 0) and the
// cells after them move left.
void TExStringGrid::RemoveHiddenRowsCells(int colIndex, int cCount)
{
    for (int i = 0; i < NumHiddenRows(); ++i) {
        rtl::TStringList* cells = FGridItems->Items(i)->Items();
        for (int k = 0; k < cCount && colIndex < cells->Count(); ++k) {
            if (rtl::TObject* obj = cells->Objects(colIndex); obj && RowCount() > 0) {
                SetRawObject(colIndex, 0, obj);
                DropCellStore(colIndex, 0);
            }
            cells->Delete(colIndex);
        }
        for (int c = colIndex; c < cells->Count(); ++c)
            if (auto* p = dynamic_cast<TCellProperties*>(cells->Objects(c))) p->SetOwnerCol(c);
    }
}

// ------------------------------------------------------------- clearing

// Every real column from c1 to c2 exactly once (hidden ones included).
static void ClearRealCells(TExStringGrid& g, int c1, int r1, int c2, int r2, bool nilObjects, bool textOnly)
{
    ClampToCells(c1, r1, c2, r2, g.StoreColCount(), g.RowCount());
    for (int r = r1; r <= r2; ++r)
        for (int c = c1; c <= c2; ++c) {
            // A covered cell of a merged block: the block's text, held by
            // its base cell, goes; while the block stands (its base was not
            // cleared before it) the cell keeps the properties that make it
            // part of the block.
            const gui::TPoint b = g.FindCellProperties(c, r) ? g.BaseCell(c, r) : gui::TPoint(c, r);
            const bool covered = b.X != c || b.Y != r;
            const gui::TPoint span = covered ? g.CellSpan(c, r) : gui::TPoint(0, 0);
            const bool inStandingBlock = span.X > 0 || span.Y > 0;
            if (!textOnly && !inStandingBlock && g.GetRawObject(c, r) && !g.KeepsNodeOverClear(c, r)) {
                // A base whose block reaches past the cleared cells is split
                // first: its cells outside would name a base that is gone.
                if (!covered && g.IsMergedCell(c, r)) g.SplitCells(c, r);
                if (nilObjects) g.SetRawObject(c, r, nullptr);
                else {
                    g.DropCellStore(c, r);
                }
            }
            if (!g.GetRawCellText(c, r).empty()) g.SetRawCellText(c, r, "");
            if (covered && !g.GetRawCellText(b.X, b.Y).empty()) g.SetRawCellText(b.X, b.Y, "");
        }
}

// The notice that ends every clearing (none while the grid is destroyed or
// FBlockCellChange holds it back): OnCellsChanged, the notifiers, the footers.
void TExGridDims::ClearedCellsChanged(const gui::TRect& r)
{
    if (!IsDestroying() && !FBlockCellChange) Self().CellsChanged(r);
}

void TExGridDims::ClearRect(int fromCol, int fromRow, int toCol, int toRow)
{
    // Columns are displayed indexes; with SaveHiddenCells each is taken to
    // the real column it shows, so every real column shown is cleared once.
    // The rectangle is taken to the grid's cells first.
    ClampToCells(fromCol, fromRow, toCol, toRow, AllColCount(), RowCount());
    if (toCol < fromCol || toRow < fromRow) return;
    // A changed editor stores its text before the clear, never after it.
    if (!IsDestroying() && !Self().CloseOpenEditors()) return;
    if (IsDestroying()) {
        for (int r = fromRow; r <= toRow; ++r)
            for (int c = fromCol; c <= toCol; ++c)
                if (GetRawObject(c, r)) {
                    DropCellStore(c, r);
                }
        return;
    }
    TExStringGrid::TUpdateScope lock(Self());
    for (int i = fromCol; i <= toCol; ++i) {
        const int c = SaveHiddenCells() && i < ColCount() ? RealColIndex(i) : i;
        ClearRealCells(Self(), c, fromRow, c, toRow, FNilObjects, FClearTextOnly);
    }
    if (fromCol <= 0 && fromRow <= 0 && toCol >= ColCount() - 1 && toRow >= RowCount() - 1 && !FClearTextOnly)
        SetHasCellProps(false);
    ClearedCellsChanged(gui::TRect(RealColIndex(fromCol), fromRow, RealColIndex(toCol), toRow));
}

void TExStringGrid::EndContentModes()
{
    if (IsDestroying()) return;
    TUpdateScope lock(*this);
    CloseEditorsBeforeMove();
    // Grouping ends without giving its column back: the contents it
    // belonged to go.  A contracted node's rows come back with the nodes.
    if (FNumNodes > 0) TGridNodeSteps(*this).EndAllNodes();
    FGroupColumn = -1;
    FGroupKept.ForgetRows();
    for (int r = 0; r < RowCount(); ++r)
        if (IsSummary(r)) DropCellGraphic(0, r);
    ForgetFilteredRows();
    FSortRowXRef.clear();
    FSortRowPosStale = true;
    // Row marks and the recorded column order name rows and columns of the
    // old contents.
    FColumnOrder.clear();
    ClearRowSelect();
    ClearModifiedRows();
}

void TExStringGrid::EmptyUndoHistory()
{
    if (gridbase::ZAdiZaviDuraRavi* undo = UndoRedo()) undo->Reset();
}

void TExStringGrid::ForgetFilteredRows()
{
    if (FFilterActive || FFilterLevel > 0)
        for (int i = 0; i < NumHiddenRows(); ++i) FGridItems->Items(i)->SetLevel(0);
    FFilterActive = false;
    FFilterLevel = 0;
    FLastFilter.clear();
}

void TExStringGrid::EndTableModes(bool keepHiddenColumns)
{
    if (IsDestroying()) return;
    TUpdateScope lock(*this);
    TEveryStep steps(lock);
    steps.Run([&] { SetFilterActive(false); });
    steps.Run([&] { RemoveAllFilters(); });
    steps.Run([&] { EndContentModes(); });
    steps.Run([&] { RemoveHiddenRows(); });
    if (!keepHiddenColumns) steps.Run([&] { RemoveHiddenColumns(); });
    steps.Finish();
}

void TExStringGrid::ResetModes(bool keepHiddenColumns)
{
    if (IsDestroying()) return;
    const rtl::TFreeWatch alive(this);
    // The undo history names rows of the old table, whether or not a
    // handler raised while the modes ended.
    auto forgotten = rtl::OnScopeExit([&] {
        if (!alive.Gone()) EmptyUndoHistory();
    });
    EndTableModes(keepHiddenColumns);
}

void TExStringGrid::RemoveHiddenColumns()
{
    std::vector<int> hidden;
    for (int c = 0; c < AllColCount(); ++c)
        if (IsHiddenColumn(c)) hidden.push_back(c);
    if (hidden.empty()) return;
    UnHideColumnsAll();
    // From the last up: the columns before each keep their indexes.
    for (auto it = hidden.rbegin(); it != hidden.rend(); ++it) RemoveCols(*it, 1);
}

void TExStringGrid::RemoveHiddenRows()
{
    if (NumHiddenRows() == 0) return;
    // Shown at their real places, then removed in one pass with their
    // cells' objects and controls.
    const std::vector<int> hidden = HiddenIdxSorted();
    TUpdateScope lock(*this);
    UnHideRowsAll();
    // The controls their cells hold stay out of sight (the rows' controls
    // placed on cells go with them).
    for (int r : hidden)
        for (int c = 0; c < AllColCount(); ++c)
            if (gui::TControl* ctl = GetCellControl(c, r)) ctl->SetVisible(false);
    RemoveRowSet(hidden, false);
}

TExStringGrid::TModes TExStringGrid::Modes() const
{
    TModes modes;
    modes.GroupColumn = FGroupColumn;
    modes.GroupWidth = FGroupWidth;
    modes.GroupFooterCalc = FGroupFooterCalc;
    modes.GroupCaption = FGroupCaption;
    modes.GroupFooter = FGroupFooter;
    modes.GroupFooterKey = FGroupFooterKey;
    modes.FilterActive = FFilterActive;
    modes.FilterLevel = FFilterLevel;
    modes.FilterFixedRows = FFilterFixedRows;
    modes.LastFilter = FLastFilter;
    modes.SortRowXRef = FSortRowXRef;
    modes.GroupKept = FGroupKept;
    modes.ColumnOrder = FColumnOrder;
    modes.RowStates.resize(static_cast<std::size_t>(AllRowCount()));
    const_cast<TExStringGrid&>(*this).ForEachRowState([&modes](TRowState& s, int, int real) {
        if (real >= 0 && real < static_cast<int>(modes.RowStates.size())) modes.RowStates[static_cast<std::size_t>(real)] = s;
    });
    return modes;
}

void TExStringGrid::RestoreModes(const TModes& modes)
{
    FGroupColumn = modes.GroupColumn;
    FGroupWidth = modes.GroupWidth;
    FGroupFooterCalc = modes.GroupFooterCalc;
    FGroupCaption = modes.GroupCaption;
    FGroupFooter = modes.GroupFooter;
    FGroupFooterKey = modes.GroupFooterKey;
    FFilterActive = modes.FilterActive;
    FFilterLevel = modes.FilterLevel;
    FFilterFixedRows = modes.FilterFixedRows;
    FLastFilter = modes.LastFilter;
    FSortRowXRef = modes.SortRowXRef;
    FSortRowPosStale = true;
    FGroupKept = modes.GroupKept;
    FColumnOrder = modes.ColumnOrder;
    RestoreRowStates(modes.RowStates);
}

// Each row takes the state kept for its real row (the placeholder mark is
// the grid's own); keys and selection orders given later stay unique.
void TExStringGrid::RestoreRowStates(const std::vector<TRowState>& states)
{
    ForEachRowState([&](TRowState& s, int, int real) {
        if (real < 0 || real >= static_cast<int>(states.size())) return;
        const bool placeholder = s.Placeholder;
        s = states[static_cast<std::size_t>(real)];
        s.Placeholder = placeholder;
        FNextRowKey = std::max(FNextRowKey, s.Key);
        FSelectOrder = std::max(FSelectOrder, s.SelectOrder);
    });
    SelectedRowsChanged();
}

void TExStringGrid::Clear()
{
    TUpdateScope lock(*this);
    EndContentModes();
    EmptyUndoHistory();
    // The hidden rows are cleared where they are shown, then hidden again,
    // also when a handler called while clearing raises.
    const std::vector<int> hidden = HiddenIdxSorted();
    UnHideRowsAll();
    auto hideAgain = rtl::OnScopeExitCallingOut([&] { HideRowSet(hidden); });
    ClearAllCells();
    hideAgain.Run();
}

void TExStringGrid::ClearAllCells()
{
    // An open edit is stored first: closed after the clear, it would write
    // into the cleared grid.
    if (!IsDestroying() && !CloseOpenEditors()) return;
    // Nodes go first: a contracted node's rows come back to be cleared.
    if (!IsDestroying() && FNumNodes > 0) TGridNodeSteps(*this).EndAllNodes();
    if (RowCount() > 0 && ColCount() > 0) {
        TUpdateScope lock(*this);
        ClearRealCells(*this, 0, 0, ColCount() + FNumHidden - 1, RowCount() - 1, FNilObjects, FClearTextOnly);
        if (!FClearTextOnly && NumHiddenRows() == 0) SetHasCellProps(false);
        ClearedCellsChanged(gui::TRect(0, 0, ColCount() + FNumHidden - 1, RowCount() - 1));
    }
    SearchInc.clear();
}

void TExGridDims::ClearRows(int row, int count)
{
    if (RowCount() < 1 || ColCount() < 1 || count < 1) return;
    const int last = LastOfRun(row, count, RowCount() - 1);
    row = std::max(row, 0);
    if (last < row || (!IsDestroying() && !Self().CloseOpenEditors())) return;
    TExStringGrid::TUpdateScope lock(Self());
    ClearRealCells(Self(), 0, row, ColCount() + FNumHidden - 1, last, FNilObjects, FClearTextOnly);
    ClearedCellsChanged(gui::TRect(0, row, ColCount() + FNumHidden - 1, last));
}

void TExGridStructure::ClearCols(int colIndex, int cCount)
{
    if (RowCount() < 1 || ColCount() < 1 || cCount < 1) return;
    const int last = LastOfRun(colIndex, cCount, StoreColCount() - 1);
    colIndex = std::max(colIndex, 0);
    if (last < colIndex || !Self().CloseOpenEditors()) return;
    TExStringGrid::TUpdateScope lock(Self());
    ClearRealCells(Self(), colIndex, 0, last, RowCount() - 1, FNilObjects, ClearTextOnly());
    Self().ClearedCellsChanged(gui::TRect(colIndex, 0, last, RowCount() - 1));
}

void TExGridStructure::ClearNormalRows(int rowIndex, int rCount)
{
    if (RowCount() < 1 || ColCount() < 1 || rCount < 1) return;
    const int lastRow = LastOfRun(rowIndex, rCount, RowCount() - 1);
    rowIndex = std::max(rowIndex, 0);
    if (lastRow < rowIndex || !Self().CloseOpenEditors()) return;
    TExStringGrid::TUpdateScope lock(Self());
    const int lastCol = ColCount() + FNumHidden - FFixedRightCols - 1;
    ClearRealCells(Self(), Self().FixedCols(), rowIndex, lastCol, lastRow, FNilObjects, ClearTextOnly());
    Self().ClearedCellsChanged(gui::TRect(Self().FixedCols(), rowIndex, lastCol, lastRow));
}

void TExGridStructure::ClearNormalCols(int colIndex, int cCount)
{
    if (RowCount() < 1 || ColCount() < 1 || cCount < 1) return;
    const int lastCol = LastOfRun(colIndex, cCount, StoreColCount() - 1);
    colIndex = std::max(colIndex, 0);
    if (lastCol < colIndex || !Self().CloseOpenEditors()) return;
    TExStringGrid::TUpdateScope lock(Self());
    ClearRealCells(Self(), colIndex, Self().FixedRows(), lastCol, RowCount() - FFixedFooters - 1, FNilObjects,
                   ClearTextOnly());
    Self().ClearedCellsChanged(gui::TRect(colIndex, Self().FixedRows(), lastCol, RowCount() - FFixedFooters - 1));
}

void TExGridStructure::ClearNormalCells()
{
    if (RowCount() < 1 || ColCount() < 1 || !Self().CloseOpenEditors()) return;
    TExStringGrid::TUpdateScope lock(Self());
    // The fixed counts as the grid keeps them: with FixedRowAlways
    // (FixedColAlways) the header stays fixed when no normal row is left.
    const gui::TRect cells(Self().FixedCols(), Self().FixedRows(), ColCount() + FNumHidden - FFixedRightCols - 1,
                           RowCount() - FFixedFooters - 1);
    ClearRealCells(Self(), cells.Left, cells.Top, cells.Right, cells.Bottom, FNilObjects, ClearTextOnly());
    Self().ClearedCellsChanged(cells);
}

// ------------------------------------------------- by content and columns

void TExStringGrid::RemoveDuplicates(int aCol, bool /*doCase*/)
{
    // A column that is not there holds no values: nothing is a duplicate
    // (every row but the first read as the same empty value).
    if (aCol < 0 || aCol >= ColCount()) return;
    const int c = RealColIndex(aCol);
    TUpdateScope lock(*this);
    // Values are looked up without regard to case, whatever doCase says
    // (it only decided how the value was kept).  A row whose value was
    // seen above goes (a grouped grid's header and summary rows are no
    // data; a node a caller put on a row is); the rows are collected first
    // and removed in one pass, as the walk removing them one by one from
    // the top would.
    std::unordered_set<std::string> seen;
    std::vector<int> rows;
    const bool grouped = FGroupColumn > 0;
    // The display hook may free the grid or change its rows: the rows
    // listed are then no longer those, and none is removed.
    const TCallOutWalk walk(Self());
    for (int r = TBaseGrid::FixedRows(); !walk.Ended() && r < RowCount() - FFixedFooters; ++r)
        if (!(grouped && (IsNode(r) || IsSummary(r))) && !seen.insert(rtl::AnsiUpperCase(GetCellText(c, r))).second)
            rows.push_back(r);
    if (walk.Ended()) return;
    RemoveRowSet(rows, true);
}

void TExGridStructure::MergeColumnCells(int colIndex, bool mainMerge)
{
    const int last = RowCount() - FFixedFooters - 1;
    int start = TBaseGrid::FixedRows();
    // The display hook may free the grid or change its rows and columns:
    // the merging ends there.  Each row's text is asked once.
    const TCallOutWalk walk(Self());
    std::string above = GetCellText(colIndex, start);
    for (int r = start + 1; !walk.Ended() && r <= last + 1; ++r) {
        std::string here = r > last ? std::string() : GetCellText(colIndex, r);
        if (walk.Ended()) return;
        const bool ends = r > last || here != above || (!mainMerge && !RowSpanIdentical(r, r - 1));
        above = std::move(here);
        if (!ends) continue;
        if (r - start >= 2) MergeCells(colIndex, start, 1, r - start);
        start = r;
    }
}

void TExGridStructure::SplitColumnCells(int colIndex)
{
    int r = 0;
    while (r < RowCount() - FFixedFooters - 1) {
        if (IsYMergedCell(colIndex, r)) {
            const int span = CellSpan(colIndex, r).Y;
            SplitCells(colIndex, r);
            r += span + 1;
        } else {
            ++r;
        }
    }
}

void TExGridStructure::MergeRowCells(int rowIndex, bool mainMerge)
{
    // The walk compares shown neighbours; a block from one shown column to
    // another covers the hidden columns between them (spans count real
    // columns), up to the last real one.
    const int last = ColCount() - FFixedRightCols - 1;
    int start = TBaseGrid::FixedCols();
    auto text = [&](int shown) { return GetCellText(RealColIndex(shown), rowIndex); };
    const TCallOutWalk walk(Self());  // as MergeColumnCells's
    std::string before = text(start);
    for (int c = TBaseGrid::FixedCols() + 1; !walk.Ended() && c <= last + 1; ++c) {
        std::string here = c > last ? std::string() : text(c);
        if (walk.Ended()) return;
        const bool ends = c > last || here != before ||
                          (!mainMerge && !ColSpanIdentical(RealColIndex(c), RealColIndex(c - 1)));
        before = std::move(here);
        if (!ends) continue;
        if (c - start >= 2) {
            const int from = RealColIndex(start);
            MergeCells(from, rowIndex, RealColIndex(c - 1) - from + 1, 1);
        }
        start = c;
    }
}

void TExGridStructure::SplitRowCells(int rowIndex)
{
    // Blocks span real columns: the walk goes over the hidden ones too.
    int c = 0;
    while (c < StoreColCount() - FFixedRightCols - 1) {
        const gui::TPoint span = CellSpan(c, rowIndex);
        if (IsBaseCell(c, rowIndex) && span.X > 0) {
            SplitCells(c, rowIndex);
            c += span.X + 1;
        } else {
            ++c;
        }
    }
}

void TExGridStructure::SplitAllCells()
{
    for (int r = 0; r < RowCount(); ++r)
        for (int c = 0; c < StoreColCount(); ++c)
            if (IsBaseCell(c, r) && (CellSpan(c, r).X > 0 || CellSpan(c, r).Y > 0)) SplitCells(c, r);
}

bool TExGridStructure::IsWideCell(int aCol, int aRow) { return GetCellText(aCol, aRow).rfind("|\\", 0) == 0; }

void TExStringGrid::MergeCols(int colIndex1, int colIndex2, const std::string& separator)
{
    // Two columns of the grid, or nothing happens.
    const int all = AllColCount();
    if (colIndex1 < 0 || colIndex2 < 0 || colIndex1 >= all || colIndex2 >= all || colIndex1 == colIndex2) return;
    CloseEditorsBeforeMove();
    THeaderTextsKept headers(*this);
    // Each text written tells the cell's handlers: one that frees the grid
    // or changes its rows and columns ends the merge there, the second
    // column kept (it may be another column by then, or none).
    const TCallOutWalk walk(*this);
    for (int r = TBaseGrid::FixedRows(); !walk.Ended() && r < RowCount(); ++r)
        SetCellText(colIndex1, r, rtl::Trim(StoredCellText(colIndex1, r) + separator + StoredCellText(colIndex2, r)));
    if (!walk.Ended()) RemoveCols(colIndex2, 1);
}

bool TExGridStructure::IsCell(const std::string& subStr, int& aCol, int& aRow)
{
    for (int r = 0; r < RowCount(); ++r)
        for (int c = 0; c < ColCount(); ++c)
            if (GetRawCellText(c, r) == subStr) {
                aCol = c;
                aRow = r;
                return true;
            }
    return false;
}

} // namespace grid
