// ExGrid: the selected-cells list, the column flags from the selection,
// and the repaint and focus of cells by grid position (declared in
// ExGridStructure.h).
#include <algorithm>
#include <cstdlib>
#include <unordered_map>

#include "grid/ExGrid.h"
#include "grid/ExGridEditors.h"
#include "gridbase/ExUtil.h"
#include "platform/gui/StdCtrls.h"
#include "platform/rtl/Strings.h"
#include "platform/rtl/Destruction.h"

namespace grid {

namespace {

// A cell as the key of the membership set.
std::uint64_t CellKey(gui::TPoint p)
{
    // The row goes in the high 32 bits and the column in the low 32, each taken as unsigned, so
    // {3, 5} gives (5 << 32) | 3 and negative positions such as {-1, -1} still get their own key.
    return (static_cast<std::uint64_t>(static_cast<std::uint32_t>(p.Y)) << 32) | static_cast<std::uint32_t>(p.X);
}

} // namespace

// Rebuilds the display-position list and its membership set from FCellPicks, which name a cell by
// column and row key, so a pick follows its row through sorting, hiding and moving; it runs only
// when the row-order stamp, the row count or the item count differs from the last rebuild.
void TExGridStructure::SettleSelectedCells() const
{
    // Nothing has moved since the last rebuild, so the cached positions still point at the right
    // rows.
    if (FSelectedCellsStamp == RowOrderStamp() && FSelectedCellsShape[0] == RowCount() &&
        FSelectedCellsShape[1] == FGridItems->Count())
        return;
    FSelectedCellsStamp = RowOrderStamp();
    FSelectedCellsShape[0] = RowCount();
    FSelectedCellsShape[1] = FGridItems->Count();
    // Both caches are emptied before the early return, so an empty pick list always leaves them
    // empty too.
    FSelectedCells.clear();
    FSelectedCellSet.clear();
    if (FCellPicks.empty()) return;
    // Rows with no state or with key 0 are left out of the map, so a pick whose row key is 0 never
    // matches a row.
    std::unordered_map<unsigned, int> rowOfKey;
    for (int d = 0; d < RowCount(); ++d)
        if (const TRowState* s = FindRowState(d); s && s->Key != 0) rowOfKey.emplace(s->Key, d);
    // Picks of hidden rows come back with their rows; a removed row's stay
    // unmatched.
    for (const TCellPick& pick : FCellPicks) {
        const auto at = rowOfKey.find(pick.RowKey);
        if (at == rowOfKey.end()) continue;
        const gui::TPoint p{pick.Col, at->second};
        // Two picks of the same column and row key give one entry: the set decides, and the list
        // keeps the picks' order.
        if (FSelectedCellSet.insert(CellKey(p)).second) FSelectedCells.push_back(p);
    }
}

void TExGridStructure::PickCell(gui::TPoint p)
{
    // Settling first makes the membership test below run against the current rows; otherwise a
    // stale set could turn away a new cell or let in a duplicate.
    SettleSelectedCells();
    if (!FSelectedCellSet.insert(CellKey(p)).second) return;
    FSelectedCells.push_back(p);
    // The pick is stored by row key, not by display row, so SettleSelectedCells can find the row
    // again after a reorder.
    FCellPicks.push_back({p.X, RowKey(p.Y)});
}

void TExGridStructure::UnpickCell(gui::TPoint p)
{
    SettleSelectedCells();
    // A cell not in the set changes nothing.
    if (FSelectedCellSet.erase(CellKey(p)) == 0) return;
    // The set and the list hold the same cells, so the find succeeds here.
    FSelectedCells.erase(std::find(FSelectedCells.begin(), FSelectedCells.end(), p));
    const TRowState* state = FindRowState(p.Y);
    // A row without state gives key 0; the first pick with this column and key is removed.
    const unsigned key = state ? state->Key : 0;
    const auto at = std::find_if(FCellPicks.begin(), FCellPicks.end(),
                                 [&](const TCellPick& pick) { return pick.Col == p.X && pick.RowKey == key; });
    if (at != FCellPicks.end()) FCellPicks.erase(at);
}

void TExGridStructure::ClearCellPicks()
{
    // The source and both caches are cleared together; the stamps stay, and the next settle finds
    // an empty list that already matches.
    FCellPicks.clear();
    FSelectedCells.clear();
    FSelectedCellSet.clear();
}

int TExGridStructure::SelectedCellsCount()
{
    // Outside disjunct mode the list starts over each time, so it holds only the current
    // selection.
    if (!FMouseActions->DisjunctCellSelect()) ClearCellPicks();
    // The set answers "already there" at once; the list keeps the order.
    auto add = [this](int c, int r) { PickCell({c, r}); };
    const gui::TGridRect sel = Selection();
    if (sel.Left == sel.Right && sel.Top == sel.Bottom) {
        // A current cell the user has just taken out stays out.
        const gui::TPoint current{gui::TCustomGrid::Col(), Row()};
        // With one cell selected, the current cell joins unless a Ctrl click has just taken it
        // out.
        if (!(current == FCellTakenOut)) add(current.X, current.Y);
    } else {
        // Room for the whole rectangle at once (no rehashing as it fills).
        const std::size_t area = static_cast<std::size_t>(std::abs(sel.Right - sel.Left) + 1) *
                                 static_cast<std::size_t>(std::abs(sel.Bottom - sel.Top) + 1);
        // Settling before the reserve means a rebuild cannot clear the set after the room is made,
        // and the PickCell calls that follow find it already settled.
        SettleSelectedCells();
        FSelectedCellSet.reserve(FSelectedCellSet.size() + area);
        for (int c = std::min(sel.Left, sel.Right); c <= std::max(sel.Left, sel.Right); ++c)
            for (int r = std::min(sel.Top, sel.Bottom); r <= std::max(sel.Top, sel.Bottom); ++r) add(c, r);
    }
    // Settles again before the count is read, for the case where nothing was added above.
    SettleSelectedCells();
    return static_cast<int>(FSelectedCells.size());
}

gui::TPoint TExGridStructure::SelectedCell(int index) const
{
    SettleSelectedCells();
    // An index out of range gives {-1, -1} instead of throwing.
    if (index < 0 || index >= static_cast<int>(FSelectedCells.size())) return {-1, -1};
    return FSelectedCells[static_cast<std::size_t>(index)];
}

void TExGridStructure::ClearSelectedCells()
{
    const int c = TBaseGrid::FixedCols(), r = TBaseGrid::FixedRows();
    // The selection collapses onto the first non-fixed cell.
    SetSelection({c, r, c, r});
    ClearCellPicks();
    // Forgets the taken-out cell, so the next count adds the current cell again.
    FCellTakenOut = {-1, -1};
    Invalidate();
}

bool TExGridStructure::IsCellInSelectedList(int aCol, int aRow) const
{
    SettleSelectedCells();
    return FSelectedCellSet.count(CellKey({aCol, aRow})) != 0;
}

void TExGridStructure::DisjunctCellPress(gui::TShiftState shift)
{
    // A Ctrl press keeps the list so the release can toggle its cell; a plain press drops it at
    // once.
    if (!FMouseActions->DisjunctCellSelect() || shift.Contains(gui::TShiftStateItem::ssCtrl)) return;
    ClearCellPicks();
    Invalidate();
}

void TExGridStructure::DisjunctCellRelease(int aCol, int aRow, gui::TShiftState shift)
{
    if (!FMouseActions->DisjunctCellSelect()) return;
    const bool ctrl = shift.Contains(gui::TShiftStateItem::ssCtrl);
    // Merged cells are handled by their base cell, so a click anywhere in a merge picks the same
    // cell.
    const gui::TPoint b = ShownBaseCell(aCol, aRow);
    // A fixed cell takes no part; a plain click on it ends the list.
    if (IsFixed(b.X, b.Y) || b.X < TBaseGrid::FixedCols() || b.Y < TBaseGrid::FixedRows()) {
        if (!ctrl) {
            ClearCellPicks();
            Invalidate();
        }
        return;
    }
    bool canSelect = true;
    // A handler can veto the pick by setting canSelect to false, which leaves the list as it was.
    if (const auto handler = OnSelectCell) handler(this, b.X, b.Y, canSelect);
    if (!canSelect) return;
    // With Shift the range is added below and the released cell is not toggled.
    if (!shift.Contains(gui::TShiftStateItem::ssShift)) ToggleOrRestartCellList(b, ctrl);
    // With Shift the released corner joins like the rest of the range.
    AddSelectionToCellList(b, shift.Contains(gui::TShiftStateItem::ssShift));
    RepaintCell(aCol, aRow);
}

gui::TPoint TExGridStructure::ShownBaseCell(int aCol, int aRow)
{
    TExStringGrid& g = Self();
    // The base cell is looked up by real column and mapped back to a display column; the row
    // passes through as given.
    gui::TPoint b = BaseCell(g.RealColIndex(aCol), aRow);
    b.X = g.DisplColIndex(b.X);
    return b;
}

// Ctrl adds the cell or takes it out again; otherwise the list holds it alone.
void TExGridStructure::ToggleOrRestartCellList(gui::TPoint b, bool ctrl)
{
    // Cleared first; only a Ctrl toggle that removes a cell sets it again.
    FCellTakenOut = {-1, -1};
    if (ctrl) {
        if (IsCellInSelectedList(b.X, b.Y)) {
            UnpickCell(b);
            // The current cell is recorded, not b, because SelectedCellsCount compares the current
            // cell against it.
            FCellTakenOut = {gui::TCustomGrid::Col(), Row()};
        } else {
            PickCell(b);
        }
        return;
    }
    // The old cells are repainted before the list is cleared so they lose their highlight.
    RepaintSelectedCells();
    ClearCellPicks();
    PickCell(b);
}

void TExGridStructure::DisjunctCellSpaceUp(gui::TShiftState shift)
{
    const int col = gui::TCustomGrid::Col(), row = Row();
    const gui::TPoint b = ShownBaseCell(col, row);
    // On a fixed cell the toggle is skipped, but a selection range is still added.
    if (!IsFixed(b.X, b.Y)) {
        bool canSelect = true;
        if (const auto handler = OnSelectCell) handler(this, b.X, b.Y, canSelect);
        if (!canSelect) return;
        ToggleOrRestartCellList(b, shift.Contains(gui::TShiftStateItem::ssCtrl));
    }
    AddSelectionToCellList(b, false);
    RepaintCell(col, row);
}

void TExGridStructure::SelectionMoved(const gui::TGridRect& oldSel)
{
    // The move's notices (OnRowChanged, OnSelectionChanged) may free the grid.
    rtl::TFreeWatch self(this);
    // The slot owner handles the move first; the taken-out cell is forgotten only if the grid
    // still exists.
    TExGridSlots::SelectionMoved(oldSel);
    if (!self.Gone()) FCellTakenOut = {-1, -1};
}

// A selection of several cells (a drag, or Shift) joins the list whole.
// Only a Ctrl toggle of the released cell is kept: a Shift range includes
// the released corner, which it has not toggled.
void TExGridStructure::AddSelectionToCellList(gui::TPoint b, bool includeReleased)
{
    const gui::TGridRect sel = Selection();
    // A single-cell selection adds nothing here, so a plain click's toggle stands.
    if (sel.Left == sel.Right && sel.Top == sel.Bottom) return;
    for (int c = std::min(sel.Left, sel.Right); c <= std::max(sel.Left, sel.Right); ++c)
        for (int r = std::min(sel.Top, sel.Bottom); r <= std::max(sel.Top, sel.Bottom); ++r)
            if (includeReleased || !(gui::TPoint{c, r} == b)) PickCell({c, r});
    RepaintSelectedCells();
}

void TExGridStructure::RepaintSelectedCells()
{
    SettleSelectedCells();
    for (const gui::TPoint& p : FSelectedCells) RepaintCell(p.X, p.Y);
}

void TExGridStructure::MarkSelectedCols(bool clearOthers)
{
    TExStringGrid& g = Self();
    const gui::TGridRect sel = Selection();
    const int left = std::min(sel.Left, sel.Right), right = std::max(sel.Left, sel.Right);
    // Fixed columns are never touched; columns outside the selection are cleared only when
    // clearOthers is set.
    for (int c = TBaseGrid::FixedCols(); c < ColCount(); ++c) {
        if (c >= left && c <= right) g.SetColSelect(c, true);
        else if (clearOthers) g.SetColSelect(c, false);
    }
}

void TExGridStructure::InvalidateGridRect(const gui::TGridRect& r)
{
    // The union of the two corner cells' rectangles, right whichever corner comes first.
    const gui::TRect a = CellRect(r.Left, r.Top), b = CellRect(r.Right, r.Bottom);
    InvalidateRect(gui::TRect(std::min(a.Left, b.Left), std::min(a.Top, b.Top), std::max(a.Right, b.Right),
                              std::max(a.Bottom, b.Bottom)));
}

void TExGridStructure::FocusCell(int aCol, int aRow) { MoveColRow(aCol, aRow, true, true); }

// --- controls placed in cells -----------------------------------------------------------

void TExGridStructure::CellControlsUpdate()
{
    // Without a window handle there is nothing to place yet.
    if (!HandleAllocated()) return;
    PlaceCellScrollBar();
    PlaceListedControls();
    RepaintCellPropertyControls();
}

// The scroll bar shown over a scroll-bar cell follows that cell, which
// need not be the current one; scrolled out of view it has no height.
// A cell in a fixed column or row is in view however the grid scrolls.
void TExGridStructure::PlaceCellScrollBar()
{
    gui::TScrollBar* bar = FCellScrollBar;
    if (!bar || !bar->Visible() || FScrollCol < 0 || FScrollRow < 0) return;
    // FScrollCol is a real column; the view tests use the display one.
    const int c = Self().RealToDisplayCol(FScrollCol), r = FScrollRow;
    const int left = LeftCol(), top = TopRow();
    // The bound includes left + VisibleColCount, so the partly shown column past the last full one
    // counts as in view.
    const bool colInView = c < TBaseGrid::FixedCols() || (c >= left && c <= left + VisibleColCount());
    const bool rowInView = r < TBaseGrid::FixedRows() || (r >= top && r <= top + VisibleRowCount());
    const bool inView = colInView && rowInView && c < ColCount() && r < RowCount();
    if (inView) PlaceCellScrollBarAt(c, r);
    else bar->SetHeight(0);
}

void TExGridStructure::PlaceCellScrollBarAt(int aCol, int aRow)
{
    constexpr int kWidth = 17;
    const gui::TRect rc = CellRect(aCol, aRow);
    const int line = GridLineWidth();
    // The bar is 17 px wide at the cell's right edge, inside the grid lines: a cell from 100 to
    // 200 wide and 40 to 60 high with 1 px lines gives bounds (182, 41, 17, 18).
    FCellScrollBar->SetBounds(rc.Right - kWidth - line, rc.Top + line, kWidth, rc.Height() - 2 * line);
}

void TExGridStructure::PlaceListedControls()
{
    TExStringGrid& g = Self();
    const int fixedCols = TBaseGrid::FixedCols(), fixedRows = TBaseGrid::FixedRows();
    const int left = LeftCol(), top = TopRow();
    const int right = left + VisibleColCount(), bottom = top + VisibleRowCount();
    for (TGridControlItem& ci : FControlItems) {
        if (!ci.Control) continue;
        // A control of a hidden row or column is hidden and not placed.
        if (g.IsHiddenRow(ci.Y) || g.IsHiddenColumn(ci.X)) {
            ci.Control->SetVisible(false);
            continue;
        }
        const int c = g.RealToDisplayCol(ci.X), r = g.RealToDisplayRow(ci.Y);
        // Controls in fixed cells are neither moved nor hidden here.
        if (c < fixedCols || r < fixedRows) continue;  // fixed cells keep theirs
        if (c < left || c > right || r < top || r > bottom) {
            ci.Control->SetVisible(false);
            continue;
        }
        const gui::TRect rc = CellRect(c, r);
        // One pixel narrower and shorter than the cell, which leaves the grid lines visible.
        ci.Control->SetBounds(rc.Left, rc.Top, rc.Width() - 1, rc.Height() - 1);
        ci.Control->SetVisible(true);
    }
}

void TExGridStructure::RepaintCellPropertyControls()
{
    TExStringGrid& g = Self();
    const int left = LeftCol(), top = TopRow();
    const int right = left + VisibleColCount(), bottom = top + VisibleRowCount();
    const int fixedCols = TBaseGrid::FixedCols(), fixedRows = TBaseGrid::FixedRows();
    // The loop runs over the visible non-fixed cells only, clamped to the grid's last row and
    // column.
    for (int r = std::max(top, fixedRows); r <= std::min(bottom, RowCount() - 1); ++r)
        for (int c = std::max(left, fixedCols); c <= std::min(right, ColCount() - 1); ++c) {
            // Cell properties are kept by real column.
            const TCellProperties* p = FindCellProperties(g.RealColIndex(c), r);
            gui::TControl* control = p ? p->Control() : nullptr;
            if (!control) continue;
            // A width change makes it repaint completely.
            control->Invalidate();
            // Widening by one and narrowing back leaves the width as it was.
            control->SetWidth(control->Width() + 1);
            control->SetWidth(control->Width() - 1);
        }
}

void TExGridStructure::TopLeftChanged()
{
    // The scroll's handler may free the grid.
    const rtl::TFreeWatch self(&Self());
    TExGridSlots::TopLeftChanged();
    // Nothing more is done on a freed grid.
    if (self.Gone()) return;
    // A scroll closes every editor but the normal text editor.
    if (Self().SpecialEditorOpen()) Self().HideInplaceEdit();
    CellControlsUpdate();
}

void TExGridStructure::ColWidthsChanged()
{
    TExGridSlots::ColWidthsChanged();
    // Size changes place the controls now or mark them pending.
    ControlsFollowSizes();
}

void TExGridStructure::RowHeightsChanged()
{
    TExGridSlots::RowHeightsChanged();
    ControlsFollowSizes();
}

void TExGridStructure::ControlsFollowSizes()
{
    // During bulk sizing or an update, placing is deferred; PlacePendingControls does it
    // afterwards.
    if (FBulkSizing > 0 || FUpdateCount > 0) FControlsPending = true;
    else CellControlsUpdate();
}

void TExGridStructure::PlacePendingControls(bool always)
{
    // A true always forces a pass even if nothing was marked.
    FControlsPending = FControlsPending || always;
    // While sizing or an update is still open, the pending mark stays for a later call.
    if (!FControlsPending || FBulkSizing > 0 || FUpdateCount > 0) return;
    // The mark is cleared before the update, so a size change it causes marks it again.
    FControlsPending = false;
    CellControlsUpdate();
}

// --- the combo editor's item list --------------------------------------------------------

void TExGridStructure::ClearComboString() { Self().EditCombo()->Items()->Clear(); }
void TExGridStructure::AddComboString(const std::string& s) { Self().EditCombo()->Items()->Add(s); }

void TExGridStructure::AddComboStringObject(const std::string& s, rtl::TObject* object)
{
    Self().EditCombo()->Items()->AddObject(s, object);
}

bool TExGridStructure::RemoveComboString(const std::string& s)
{
    rtl::TStringList* items = Self().EditCombo()->Items();
    const int i = items->IndexOf(s);
    // A string not in the list gives false and leaves the items unchanged.
    if (i < 0) return false;
    items->Delete(i);
    return true;
}

bool TExGridStructure::SetComboSelectionString(const std::string& s)
{
    const int i = Self().EditCombo()->Items()->IndexOf(s);
    if (i < 0) return false;
    // Selects the item by its index.
    SetComboIdx(i);
    return true;
}

int TExGridStructure::GetComboCount() { return Self().EditCombo()->Items()->Count(); }

TGridDateTimePicker* TExGridStructure::DateTimePicker() { return Self().EditDateTime(); }
TGridCombo* TExGridStructure::Combobox() { return Self().EditCombo(); }
TGridSpin* TExGridStructure::SpinEdit() { return Self().EditSpin(); }
TGridEditBtn* TExGridStructure::BtnEdit() { return Self().EditBtn(); }
TGridUnitEditBtn* TExGridStructure::BtnUnitEdit() { return Self().UnitEditBtn(); }
TGridButton* TExGridStructure::Btn() { return Self().GridButton(); }

int TExGridStructure::GetEditLengthLimit() const { return Self().MaxEditLength(); }

// --- wide texts ----------------------------------------------------------------------------

std::u16string TExGridStructure::GetCellTextWide(int aCol, int aRow) const
{
    // A text stored in the prefixed wide form reads as its characters.
    const std::string text = const_cast<TExGridStructure*>(this)->GetCellText(aCol, aRow);
    // GetCellText is not const, hence the cast; the decoded UTF-8 is converted to UTF-16.
    return rtl::UTF8ToUTF16(gridbase::DecodePrefixedWideText(text));
}

void TExGridStructure::SetCellTextWide(int aCol, int aRow, const std::u16string& value)
{
    // The text is stored as plain UTF-8, not in the prefixed wide form.
    SetCellText(aCol, aRow, rtl::UTF16ToUTF8(value));
}

} // namespace grid
