// ExGrid: the state that belongs to a row beside its cells (its selection
// flag and the order it was selected in, the placeholder mark), kept by the
// row's storage slot so that every move of the row carries it, and parked
// with the row while it is hidden.  The selected-rows list that
// NthSelectedRow walks is derived from it.
#include <algorithm>
#include <functional>
#include <utility>

#include "grid/ExGrid.h"
#include "grid/ExGridHiddenRows.h"

namespace grid {

// Maps the display row to its storage slot through RowSlot and grows FRowStates with default
// states up to that slot, so every row reached has a state. A later call that grows the vector
// moves the states, so the returned reference is not to be held across one.
TRowState& TExGridState::RowStateOf(int aRow)
{
    const std::size_t slot = static_cast<std::size_t>(RowSlot(aRow));
    if (FRowStates.size() <= slot) FRowStates.resize(slot + 1);
    return FRowStates[slot];
}

// A lookup that never grows the vector. A null result, for a negative row or a slot past the end,
// reads as a default state: not selected and no placeholder.
const TRowState* TExGridState::FindRowState(int aRow) const
{
    if (aRow < 0) return nullptr;
    const std::size_t slot = static_cast<std::size_t>(RowSlot(aRow));
    return slot < FRowStates.size() ? &FRowStates[slot] : nullptr;
}

bool TExGridState::IsPlaceholderRow(int aRow) const
{
    // Without a placeholder row no slot is looked at.
    if (!FPlaceholderRow) return false;
    const TRowState* s = FindRowState(aRow);
    return s && s->Placeholder;
}

TRowState* TExGridState::SelectionStateOf(int aRow)
{
    // A shown row gives its slot's state, created if needed. A row that is hidden under persistent
    // row selection gives the state parked in its item. Any other row gives null.
    const int d = SelectionRowOf(aRow);
    return d >= 0 ? &RowStateOf(d) : SelectionHiddenState(aRow);
}

bool TExGridState::SelectionFlag(int aRow) const
{
    const int d = SelectionRowOf(aRow);
    const TRowState* s = d >= 0 ? FindRowState(d) : SelectionHiddenState(aRow);
    return s && s->Selected;
}

int TExGridState::SelectionRowOf(int aRow) const
{
    // With persistent row selection and hidden rows, aRow is a real row. Locate returns the count
    // of hidden rows before it, and the item if the row is itself hidden. Example: with rows 2 and
    // 5 hidden, real row 7 gives display row 5, and real row 5 gives -1.
    if (aRow < 0) return -1;
    if (FMouseActions->RowSelectPersistent() && FGridItems->Count() > 0) {
        TGridItem* item = nullptr;
        const int before = FGridItems->Locate(aRow, &item);
        if (item) return -1;
        aRow -= before;
    }
    return aRow < RowCount() && !IsPlaceholderRow(aRow) ? aRow : -1;
}

TRowState* TExGridState::SelectionHiddenState(int aRow) const
{
    // Only persistent selection reads the states parked with hidden rows.
    if (aRow < 0 || !FMouseActions->RowSelectPersistent() || FGridItems->Count() == 0) return nullptr;
    TGridItem* item = FGridItems->ItemOfRow(aRow);
    return item ? &item->RowState() : nullptr;
}

void TExGridState::ResetRowStates(int aRow, int count)
{
    // The start is clamped to 0. Slots past the vector are left alone, since they already read as
    // default.
    for (int r = std::max(0, aRow); r < aRow + count; ++r) {
        const std::size_t slot = static_cast<std::size_t>(RowSlot(r));
        if (slot < FRowStates.size()) FRowStates[slot] = TRowState{};
    }
    SelectedRowsChanged();
}

void TExGridState::ForEachRowState(const std::function<void(TRowState&, int, int)>& f)
{
    // Calls f with each state in real-row order, passing the state, its display row (or -1 for a
    // hidden row) and its real row. x counts real rows, and every hidden item with Idx at or below
    // x comes before the next shown row. Example: two shown rows and one hidden row at Idx 1 give
    // (shown 0, real 0), (hidden, real 1), (shown 1, real 2).
    std::vector<TGridItem*> hidden;
    hidden.reserve(static_cast<std::size_t>(FGridItems->Count()));
    for (int i = 0; i < FGridItems->Count(); ++i) hidden.push_back(FGridItems->Items(i));
    std::stable_sort(hidden.begin(), hidden.end(), [](TGridItem* a, TGridItem* b) { return a->Idx() < b->Idx(); });
    std::size_t h = 0;
    int x = 0;
    for (int d = 0; d < RowCount(); ++d, ++x) {
        for (; h < hidden.size() && hidden[h]->Idx() <= x; ++h, ++x) f(hidden[h]->RowState(), -1, hidden[h]->Idx());
        f(RowStateOf(d), d, x);
    }
    // Hidden rows past the last shown row come last.
    for (; h < hidden.size(); ++h) f(hidden[h]->RowState(), -1, hidden[h]->Idx());
}

bool TExGridState::SelectedRowsCurrent() const
{
    // The cached list is current only while the row order stamp, row count, hidden-row count and
    // persistent mode all match the values recorded when it was built.
    return FSelectedRowsValid && FSelectedRowsOrder == RowOrderStamp() && FSelectedRowsShape[0] == RowCount() &&
           FSelectedRowsShape[1] == FGridItems->Count() &&
           FSelectedRowsShape[2] == (FMouseActions->RowSelectPersistent() ? 1 : 0);
}

const std::vector<int>& TExGridState::SelectedRowsList() const
{
    if (SelectedRowsCurrent()) return FSelectedRows;
    const bool persistent = FMouseActions->RowSelectPersistent();
    // Pairs of (SelectOrder, row), sorted so the list runs in selection order; equal orders fall
    // back to row order. Persistent mode lists real rows, hidden ones included, and the other mode
    // lists only shown display rows.
    std::vector<std::pair<long, int>> picked;
    // ForEachRowState is non-const, and RowStateOf inside it may grow FRowStates.
    const_cast<TExGridState&>(*this).ForEachRowState([&](TRowState& s, int display, int real) {
        if (!s.Selected || s.Placeholder) return;
        if (persistent) picked.emplace_back(s.SelectOrder, real);
        else if (display >= 0) picked.emplace_back(s.SelectOrder, display);
    });
    std::sort(picked.begin(), picked.end());
    FSelectedRows.clear();
    for (const auto& p : picked) FSelectedRows.push_back(p.second);
    FSelectedRowsValid = true;
    FSelectedRowsOrder = RowOrderStamp();
    FSelectedRowsShape[0] = RowCount();
    FSelectedRowsShape[1] = FGridItems->Count();
    FSelectedRowsShape[2] = persistent ? 1 : 0;
    return FSelectedRows;
}

void TExGridState::SelectedRowAdded(int aRow)
{
    // The newest selection goes last: a current list just grows.
    if (SelectedRowsCurrent()) FSelectedRows.push_back(aRow);
}

void TExGridState::RebuildSelectedRows()
{
    // Gives every selected state a new SelectOrder in real-row order, so the list afterwards
    // follows row order rather than the earlier order of selection. The counter only rises.
    ForEachRowState([&](TRowState& s, int, int) {
        if (s.Selected) s.SelectOrder = ++FSelectOrder;
    });
    SelectedRowsChanged();
}

void TExGridState::ParkRow(TGridItem& item, int aRow)
{
    // Moves the row's height and each stored column's text and object into the item, leaving the
    // grid cells empty and without objects.
    const int cols = StoreColCount();
    item.SetHeight(RowHeights(aRow));
    for (int c = 0; c < cols; ++c) {
        rtl::TObject* obj = GetRawObject(c, aRow);
        item.Items()->AddObject(GetRawCellText(c, aRow), obj);
        SetRawObject(c, aRow, nullptr);  // the item holds the object now
        SetRawCellText(c, aRow, "");
        // A control held in the cell goes out of sight with its row.
        if (auto* p = dynamic_cast<TCellProperties*>(obj); p && p->Control()) p->Control()->SetVisible(false);
    }
    // A row with no slot leaves the item's state at its default.
    if (const TRowState* s = FindRowState(aRow)) {
        item.RowState() = *s;
        RowStateOf(aRow) = TRowState{};
    }
    SelectedRowsChanged();
}

void RestoreHiddenRow(TExStringGrid& grid, const TGridItem& item, int row)
{
    const rtl::TStringList* cells = item.Items();
    const int cols = grid.StoreColCount();
    for (int c = 0; c < cols; ++c) {
        const bool has = c < cells->Count();
        rtl::TObject* obj = has ? cells->Objects(c) : nullptr;
        grid.SetRawCellText(c, row, has ? cells->Strings(c) : std::string());
        grid.SetRawObject(c, row, obj);
        if (auto* p = dynamic_cast<TCellProperties*>(obj)) {
            p->SetOwnerRow(row);
            if (p->Control()) p->Control()->SetVisible(true);
        }
    }
    grid.SetRowHeights(row, item.Height());
    TExGridState& state = grid;
    state.RowStateOf(row) = item.RowState();
    state.SelectedRowsChanged();
    if (item.HasGroupValue()) grid.KeepOwnGroupValue(row, item.GroupValue());
}

void TExGridState::SetRowCountOrPlaceholder(int count)
{
    // The platform grid keeps a normal row below the fixed ones: a header
    // left alone loses its fixed state until rows come back.
    const int fixed = gui::TCustomGrid::FixedRows();
    // RowCount never goes below 1. For a count of 0, row 0 stays as a placeholder.
    gui::TCustomGrid::SetRowCount(std::max(1, count));
    // Keeps the highest fixed count lost, which RowsCameBack gives back.
    if (gui::TCustomGrid::FixedRows() < fixed) FFixedRowsLowered = std::max(FFixedRowsLowered, fixed);
    if (count > 0) return;
    // Row 0 is an emptied slot of a row that went.
    ResetRowStates(0, 1);
    RowStateOf(0).Placeholder = true;
    FPlaceholderRow = true;
}

void TExGridState::ForgetPlaceholderRow()
{
    // Clears the marks but keeps the row itself.
    if (!FPlaceholderRow) return;
    FPlaceholderRow = false;
    for (int r = 0; r < RowCount(); ++r)
        if (const TRowState* s = FindRowState(r); s && s->Placeholder) RowStateOf(r).Placeholder = false;
    SelectedRowsChanged();
}

void TExGridState::RowsCameBack()
{
    DropPlaceholderRow();
    // The fixed rows come back only when more rows than that count exist, so at least one normal
    // row stays below them.
    if (FFixedRowsLowered > 0 && RowCount() > FFixedRowsLowered) {
        const int fixed = FFixedRowsLowered;
        FFixedRowsLowered = 0;
        if (gui::TCustomGrid::FixedRows() < fixed) gui::TCustomGrid::SetFixedRows(fixed);
    }
}

void TExGridState::DropPlaceholderRow()
{
    if (!FPlaceholderRow) return;
    int at = -1;
    for (int r = 0; r < RowCount() && at < 0; ++r)
        if (const TRowState* s = FindRowState(r); s && s->Placeholder) at = r;
    if (at < 0) {
        FPlaceholderRow = false;
        return;
    }
    if (RowCount() == 1) return;  // still the only row
    FPlaceholderRow = false;
    // A cell with text or an object keeps the row.
    for (int c = 0; c < StoreColCount(); ++c)
        if (!GetRawCellText(c, at).empty() || GetRawObject(c, at)) {
            RowStateOf(at).Placeholder = false;  // written into: a row of its own now
            return;
        }
    ResetRowStates(at, 1);
    // Moving the empty row to the bottom lets the shrinking count below cut it off.
    MoveOwnRowBlock(at, 1, RowCount() - 1);
    gui::TCustomGrid::SetRowCount(RowCount() - 1);
}

void TExGridState::MoveOwnRowBlock(int fromIndex, int count, int toIndex)
{
    // FOwnRowMoves is one higher while the move runs and is put back on leaving the scope.
    rtl::TRestoreOnExit<int> own(FOwnRowMoves, FOwnRowMoves + 1);
    MoveRowBlock(fromIndex, count, toIndex);
}

void TExGridState::PermuteOwnRows(const std::vector<int>& order)
{
    // The same counting as MoveOwnRowBlock, for a permutation of all rows.
    rtl::TRestoreOnExit<int> own(FOwnRowMoves, FOwnRowMoves + 1);
    PermuteRows(order);
}

} // namespace grid
