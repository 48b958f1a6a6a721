// ExGrid: Tab and Shift+Tab navigation: cell by cell along the row (or down
// the column), skipping cells that cannot take the focus, stepping over
// merged areas, wrapping at the ends, appending a row at the end when
// allowed and handing Tab to the parent at the very end when asked.
#include <algorithm>

#include "grid/ExGrid.h"
#include "platform/rtl/Destruction.h"

namespace grid {

using gui::TGridOption;
using gui::TShiftStateItem;


int TExStringGrid::FirstNavigableCol() const
{
    return TBaseGrid::FixedCols() == 0 && FNumNodes > 0 ? 1 : TBaseGrid::FixedCols();
}

bool TExStringGrid::IsEditable(int aCol, int aRow)
{
    if (!(Options().Contains(TGridOption::goEditing) || FMouseActions->RangeSelectAndEdit() || FEditDisable))
        return false;
    const gui::TPoint base = BaseCell(aCol, aRow);
    bool canEdit = true, fixed = false;
    // The handlers may free the grid (a cut asks them of each cell): not
    // editable, and the caller tests its own watch.
    const rtl::TFreeWatch self(this);
    CanEditBaseCell(base.X, base.Y, canEdit);
    if (self.Gone()) return false;
    // aCol is real; the fixed-cell question takes the column shown, as
    // IsFixed asks it (mapping it again would ask another column).
    IsFixedCell(DisplColIndex(base.X), base.Y, fixed);
    return canEdit && !fixed && !self.Gone();
}

bool TExStringGrid::CanTabToCell(int aCol, int aRow)
{
    // A covered cell of a merged block is no stop: its block is reached at
    // its base cell, or at its first shown cell when the base column is hidden.
    if (!IsShownBlockStart(RealColIndex(aCol), aRow)) return false;
    // FEditDisable: the grid edits, goEditing is only off for the current cell.
    if (Options().Contains(TGridOption::goEditing) || FEditDisable) return IsEditable(RealColIndex(aCol), aRow);
    return !IsFixed(aCol, aRow);
}

// -1 too once the can-edit handler freed the grid (the caller tests its
// own watch).
int TExStringGrid::FirstTabCol(int aRow)
{
    const rtl::TFreeWatch self(this);
    for (int c = 0; !self.Gone() && c < ColCount(); ++c)
        if (CanTabToCell(c, aRow)) return c;
    return -1;
}

int TExStringGrid::LastTabCol(int aRow)
{
    const rtl::TFreeWatch self(this);
    for (int c = ColCount() - 1; !self.Gone() && c >= 0; --c)
        if (CanTabToCell(c, aRow)) return c;
    return -1;
}

bool TExStringGrid::IsLastRow() const
{
    return Row() == RowCount() - FFixedFooters - 1 || (Row() == RowCount() - 2 && FFloatingFooter->Visible());
}

void TExStringGrid::WrapToFirstRow() { SetRow(TBaseGrid::FixedRows()); }

void TExStringGrid::PostTabToParent()
{
    if (Parent() && FNavigation->TabToNextAtEnd())
        gui::PostMessage(Parent()->Handle(), gui::WM_KEYDOWN, gui::VK_TAB, 0);
}

void TExStringGrid::SelectOneCell(int aCol, int aRow)
{
    if (aCol < 0) return;
    SetSelection({aCol, aRow, aCol, aRow});
}

// A step that lands on a cell it must step on from (a covered or a
// non-editable one) runs again.  All runs of one Tab share a budget of as
// many steps as the grid has cells, and a run that cannot move ends the
// repeats too, so that a grid where Tab can reach nothing still stops; the
// current cell is then back where the pass started.
void TExStringGrid::TabNavigate(bool backward)
{
    // A caller's handler told of a move (a row or cell changed, a key) may
    // free the grid: the pass stops there, touching nothing of it.
    rtl::TFreeWatch self(this);
    const gui::TPoint start{Col(), Row()};
    long budget = static_cast<long>(ColCount()) * RowCount() + 1;
    TTabRun run;
    {
        // The cell the last step started from is forgotten however the pass
        // ends: kept after a raising handler, the next Tab would read as stuck.
        auto forget = rtl::OnScopeExit([this, &self] {
            if (!self.Gone()) FLastTabCol = FLastTabRow = -1;
        });
        run = TabStep(backward, self);
        while (run == TTabRun::trAgain) {
            run = --budget > 0 ? TabStep(backward, self) : TTabRun::trStuck;
            if (run == TTabRun::trStuck) break;
        }
    }
    if (self.Gone() || run == TTabRun::trGone || run == TTabRun::trStopped) return;
    if (run == TTabRun::trStuck) {
        if (Col() != start.X || Row() != start.Y) {
            rtl::TRestoreWhileThere forceSel(self, FForceSel, true);
            SelectOneCell(start.X, start.Y);
        }
        return;
    }
    if (FNavigation->AlwaysEdit() && CanFocus()) SetFocus();
    if (self.Gone()) return;
    if (FNavigation->AdvanceAutoEdit() && Options().Contains(TGridOption::goEditing)) ShowEditor();
}

TTabRun TExStringGrid::TabStep(bool backward, const rtl::TFreeWatch& self)
{
    if (OnKeyDown) {
        uint16_t key = gui::VK_TAB;
        gui::TShiftState shift;
        if (backward) shift += TShiftStateItem::ssShift;
        if (const auto handler = OnKeyDown) handler(this, key, shift);
        if (self.Gone()) return TTabRun::trGone;
        if (key != gui::VK_TAB) return TTabRun::trStopped;
    }
    if (Col() == FLastTabCol && Row() == FLastTabRow) return TTabRun::trStuck;
    FLastTabCol = Col();
    FLastTabRow = Row();

    const int fixedRows = TBaseGrid::FixedRows(), fixedCols = TBaseGrid::FixedCols();
    const int firstCol = FirstNavigableCol();
    const int endCol = ColCount() - FFixedRightCols;
    // The floating footer's row never becomes current: the row above it is last.
    const int lastRow = FFloatingFooter->Visible() && RowCount() > 2 ? RowCount() - 2 : RowCount() - FFixedFooters - 1;
    const bool topBottom = FNavigation->TabAdvanceDirection() == TAdvanceDirection::adTopBottom;

    if (backward && topBottom) {
        if (Row() > fixedRows) {
            SetRow(Row() - 1);
        } else {
            SetRow(lastRow);
            if (self.Gone()) return TTabRun::trGone;
            SetCol(Col() > firstCol ? Col() - 1 : endCol - 1);
        }
    } else if (backward) {
        if (Col() > firstCol) {
            int i = 1;
            while (!(Col() - i < firstCol || (IsShownBlockStart(RealColIndex(Col() - i), Row()) && CanTabToCell(Col() - i, Row()))) &&
                   !self.Gone())
                ++i;
            if (self.Gone()) return TTabRun::trGone;
            if (Col() - i < firstCol) {
                const int r = Row() > fixedRows ? Row() - 1 : lastRow;
                const int last = LastTabCol(r);
                if (self.Gone()) return TTabRun::trGone;
                SelectOneCell(last, r);
                if (self.Gone()) return TTabRun::trGone;
                if (!IsShownBlockStart(RealColIndex(Col()), Row())) SnapToBaseCell();
            } else {
                SetCol(Col() - i);
            }
        } else {
            // The last cell of the row above that takes the focus: a base cell.
            const int r = Row() > fixedRows ? Row() - 1 : lastRow;
            int i = 1;
            while (!(endCol - i < fixedCols || (IsShownBlockStart(RealColIndex(endCol - i), r) && CanTabToCell(endCol - i, r))))
                ++i;
            const int c = std::max(endCol - i, fixedCols);
            MoveColRow(c, r, true, true);
        }
    } else if (topBottom) {
        const int spanY = std::max(0, ShownCellSpan(Col(), Row()).Y);
        if (Row() + spanY + 1 <= lastRow) {
            SetRow(Row() + spanY + 1);
        } else {
            WrapToFirstRow();
            if (self.Gone()) return TTabRun::trGone;
            if (Col() < endCol - 1) SetCol(Col() + 1);
            else {
                SetCol(firstCol);
                if (self.Gone()) return TTabRun::trGone;
                PostTabToParent();
            }
        }
    } else if (TabForwardLeftRight(firstCol, endCol, lastRow, self)) {
        return self.Gone() ? TTabRun::trGone : TTabRun::trAgain;
    }
    if (self.Gone()) return TTabRun::trGone;
    // A wrap to the first row or column may end in a covered cell.
    if (!IsShownBlockStart(RealColIndex(Col()), Row())) SnapToBaseCell();
    if (self.Gone()) return TTabRun::trGone;
    // Cells that cannot be edited are stepped over.
    if ((Options().Contains(TGridOption::goEditing) || FEditDisable) && !IsEditable(RealColIndex(Col()), Row()))
        return self.Gone() ? TTabRun::trGone : TTabRun::trAgain;
    return TTabRun::trDone;
}

// Ends early (answering false) once the grid is gone: the caller asks self.
bool TExStringGrid::TabForwardLeftRight(int firstCol, int endCol, int lastRow, const rtl::TFreeWatch& self)
{
    const int fixedRows = TBaseGrid::FixedRows(), fixedCols = TBaseGrid::FixedCols();
    const int after = ShownColAfterBlock(Col(), Row());
    if (after < endCol) {
        int c = after;
        while (c < endCol && !CanTabToCell(c, Row()) && !self.Gone()) ++c;
        if (self.Gone()) return false;
        if (c >= endCol) {
            // Nothing to the right: on to the next row, if the change events agree.
            rtl::TRestoreWhileThere forceSel(self, FForceSel, true);
            if (Row() < lastRow) {
                const int newCol = FirstTabCol(Row() + 1);
                if (self.Gone()) return false;
                bool allow = true;
                if (const auto handler = OnRowChanging) handler(this, Row(), Row() + 1, allow);
                if (!self.Gone()) {
                    if (const auto handler = OnCellChanging) handler(this, Row(), Col(), Row() + 1, newCol, allow);
                }
                if (!self.Gone()) {
                    if (const auto handler = OnColChanging) handler(this, Col(), newCol, allow);
                }
                if (self.Gone()) return false;
                // The handlers may have cut the grid down: then the row stays.
                const int toCol = newCol < 0 ? fixedCols : newCol;
                if (allow && HoldsCell(toCol, Row() + 1)) MoveColRow(toCol, Row() + 1, true, true);
            } else {
                const int below = std::min(Row() + 1, RowCount() - 1);
                const int first = FirstTabCol(below);
                if (self.Gone()) return false;
                SelectOneCell(first, fixedRows);
                if (self.Gone()) return false;
                PostTabToParent();
            }
        } else {
            SetCol(c);
        }
        return false;
    }
    // At the end of the row.
    if (Row() >= lastRow) {
        if (FNavigation->TabToNextAtEnd() || !FNavigation->AdvanceInsert()) {
            WrapToFirstRow();
        } else {
            const bool canAdd = CanAddRow();
            if (canAdd) {
                if (FFloatingFooter->Visible()) InsertRows(RowCount() - 1, 1, true);
                else IncRowCount();
                if (self.Gone()) return false;
                // One move to the new row's first cell, then the notice: a
                // handler raising on the way leaves the cell before or after,
                // never on the new row's last column.
                MoveColRow(fixedCols, RowCount() - (FFloatingFooter->Visible() ? 2 : 1), true, true);
                if (!self.Gone()) {
                    if (const auto handler = OnAutoAddRow) handler(this, Row());
                }
            } else {
                WrapToFirstRow();
            }
        }
        if (self.Gone()) return false;
        SetCol(fixedCols);
        if (self.Gone()) return false;
        PostTabToParent();
        return false;
    }
    int i = firstCol;
    while (i < ColCount() && !(IsShownBlockStart(RealColIndex(i), Row() + 1) && CanTabToCell(i, Row() + 1)) &&
           !self.Gone())
        ++i;
    if (self.Gone()) return false;
    if (i >= ColCount()) {
        MoveColRow(fixedCols, Row() + 1, true, true);
        return true;
    }
    MoveColRow(i, Row() + 1, true, true);
    return false;
}

} // namespace grid
