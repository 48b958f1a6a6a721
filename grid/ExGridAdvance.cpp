// ExGrid: the grid's character keys and the advance after Enter: Enter in
// the editor moves on to the next editable cell (along the row or down the
// column), appending a row or column at the end when allowed, and opens
// the editor there.
#include <algorithm>

#include "grid/ExGrid.h"
#include "platform/rtl/Destruction.h"
#include "platform/rtl/Strings.h"

namespace grid {

using gui::TGridOption;

void TExStringGrid::KeyPress(char16_t& key)
{
    const bool fromEditor = FEnterFromEditor;
    FEnterFromEditor = false;
    // The can-edit handler (and those told of the advance) may free the grid.
    const rtl::TFreeWatch self(this);
    auto report = [&] {
        if (const auto handler = OnKeyPress) handler(this, key);
    };
    if (key == 27) {
        // Only an edit still open on the current cell is undone.
        if (Options().Contains(TGridOption::goEditing) && FEditing && EditMode()) RestoreCellFromCache();
        report();
        return;
    }
    const int rCol = RealColIndex(Col());
    if (key == 13 && !FNavigation->AdvanceOnEnter() && !IsEditable(rCol, Row())) {
        if (self.Gone()) return;
        report();
        key = 0;
        return;
    }
    if (key == 13 && (fromEditor || HasClickControl(rCol, Row()))) {
        const gui::TPoint before{Col(), Row()};
        AdvanceToNextCell(Col(), Row(), fromEditor, false, true, false, false);
        if (self.Gone()) return;
        const bool moved = before.X != Col() || before.Y != Row();
        if (!FNavigation->AdvanceAutoEdit()) {
            report();
            key = 0;
            return;
        }
        if (HasClickControl(RealColIndex(Col()), Row())) {
            report();
            if (!self.Gone() && FNavigation->AdvanceOnEnter()) ShowEditor();
            key = 0;
            return;
        }
        // The editor closed on Enter: it opens again on the cell the advance
        // reached.
        if (fromEditor && moved && IsEditable(RealColIndex(Col()), Row()) && !self.Gone()) ShowEditor();
        if (self.Gone()) return;
        report();
        key = 0;
        return;
    }
    // Incremental search: the row whose key cell starts with the typed text
    // becomes current; a text that matches no row starts over.
    if (!Options().Contains(TGridOption::goEditing) && FNavigation->AutoGotoWhenSorted() && (key == 8 || key >= 32)) {
        const std::string typed = key == 8 ? std::string() : rtl::UTF16ToUTF8(std::u16string(1, key));
        if (FNavigation->AutoGotoIncremental()) {
            if (key == 8) {
                if (!SearchInc.empty()) SearchInc.pop_back();
            } else {
                SearchInc += typed;
            }
            SearchTics = 0;
        } else {
            SearchInc = typed;
        }
        const int r = SearchInc.empty() ? -1 : Search(rtl::AnsiUpperCase(SearchInc));
        if (r == -1) SearchInc.clear();
        else SetRow(r);
        if (self.Gone()) return;
    }
    // A character typed on the grid starts editing with it, through the
    // editor's own filter.
    if (key >= 32 && key != 127 && Options().Contains(TGridOption::goEditing) &&
        !Options().Contains(TGridOption::goRowSelect) && !EditorMode()) {
        report();
        if (key == 0 || self.Gone()) return;
        FStartEditChar = key;  // a special editor takes it when it opens
        ShowEditor();          // asks the can-edit handler
        if (self.Gone()) return;
        FStartEditChar = 0;
        if (FSpecialEditor) {
            key = 0;
            return;
        }
        gui::TInplaceEdit* ed = InplaceEditor();
        if (ed && ed->Visible()) {
            ed->SelectAll();
            ed->KeyPress(key);
        }
        key = 0;
        return;
    }
    TBaseGrid::KeyPress(key);
}

void TExStringGrid::EnterFromEditor(char16_t& key)
{
    const rtl::TFreeWatch self(this);  // the advance's handlers may free the grid
    rtl::TRestoreWhileThere fromEditor(self, FEnterFromEditor, true);
    KeyPress(key);
}

int TExStringGrid::LastDataRow() const
{
    return FFloatingFooter->Visible() && RowCount() > 2 ? RowCount() - 2 : RowCount() - FFixedFooters - 1;
}

// False too once the can-edit handler freed the grid (the caller tests its
// own watch).
bool TExStringGrid::AnyEditableInRow(int aRow)
{
    const rtl::TFreeWatch self(this);
    for (int c = TBaseGrid::FixedCols(); !self.Gone() && c < ColCount(); ++c)
        if (IsEditable(RealColIndex(c), aRow)) return true;
    return false;
}

bool TExStringGrid::AnyEditableInCol(int aCol)
{
    const rtl::TFreeWatch self(this);
    for (int r = TBaseGrid::FixedRows(); !self.Gone() && r <= LastDataRow(); ++r)
        if (IsEditable(RealColIndex(aCol), r)) return true;
    return false;
}

// Finds the next cell that may be edited; false when the advance stops (a
// new row or column without an editable cell, or a second append asked
// for by the same advance).
bool TExStringGrid::NextAdvanceCell(int& aCol, int& aRow, bool forward, TAdvanceAppend& appended)
{
    const int fixedRows = TBaseGrid::FixedRows();
    const int firstCol = FirstNavigableCol();
    const int endCol = ColCount() - FFixedRightCols;
    const int lastRow = LastDataRow();
    // The handlers told of an appended row or column may free the grid.
    const rtl::TFreeWatch self(this);
    const bool leftRight = FNavigation->AdvanceDirection() == TAdvanceDirection::adLeftRight;
    const gui::TPoint span = ShownCellSpan(aCol, aRow);
    if (forward && leftRight) {
        if (aCol + span.X < endCol - 1) {
            aCol += span.X + 1;
        } else if (aRow < lastRow) {
            ++aRow;
            aCol = firstCol;
        } else if (FNavigation->AdvanceInsert()) {
            if (appended != TAdvanceAppend::aaNone) return false;
            const bool canAdd = CanAddRow();
            aCol = firstCol;
            if (canAdd) {
                if (FFloatingFooter->Visible()) InsertRows(RowCount() - 1, 1, true);
                else IncRowCount();
                ++aRow;
                appended = TAdvanceAppend::aaRow;
                if (const auto handler = OnAutoAddRow) handler(this, aRow);
                if (self.Gone()) return false;
                // A row where nothing may be edited ends the advance, and the
                // advance takes it back (kept, each Enter would append another).
                if (!AnyEditableInRow(aRow)) return false;
            }
        } else {
            aRow = fixedRows;
            aCol = firstCol;
        }
    } else if (forward) {
        if (aRow < lastRow) {
            ++aRow;
        } else if (aCol + 1 < endCol) {
            aRow = fixedRows;
            ++aCol;
        } else if (FNavigation->AdvanceInsert()) {
            if (appended != TAdvanceAppend::aaNone) return false;
            SetColCount(ColCount() + 1);
            aCol += span.X + 1;
            aRow = fixedRows;
            appended = TAdvanceAppend::aaCol;
            if (const auto handler = OnAutoInsertCol) handler(this, ColCount() - FFixedRightCols - 1);
            if (self.Gone()) return false;
            // As with a new row: a column where nothing may be edited ends
            // the advance and goes again.
            if (!AnyEditableInCol(aCol)) return false;
        } else {
            aRow = fixedRows;
            aCol = firstCol;
        }
        Invalidate();
    } else if (leftRight) {
        if (aCol > firstCol) {
            --aCol;
        } else {
            aCol = endCol - 1;
            aRow = aRow > fixedRows ? aRow - 1 : lastRow;
        }
    } else {
        if (aRow > fixedRows) {
            --aRow;
        } else {
            aRow = lastRow;
            aCol = aCol > firstCol ? aCol - 1 : endCol - 1;
        }
    }
    return true;
}

void TExStringGrid::AdvanceToNextCell(int aCol, int aRow, bool showEditor, bool retry, bool forward, bool autoEdit,
                                      bool force)
{
    if (!FNavigation->AdvanceOnEnter() && !force) return;
    if (FMouseActions->RangeSelectAndEdit() && !Options().Contains(TGridOption::goEditing))
        SetOptions(Options() + gui::TGridOptions{TGridOption::goEditing});
    if (!retry) {
        FAECol = aCol;
        FAERow = aRow;
    }
    // Cells that may not be edited are skipped; after as many steps as the
    // grid has cells without finding one, the current cell stays.  The
    // old cell is the one the last step left.
    long budget = static_cast<long>(ColCount()) * RowCount() + 1;
    int oldCol = aCol, oldRow = aRow;
    TAdvanceAppend appended = TAdvanceAppend::aaNone;
    // A handler told of the move (OnRowChanged) may free the grid: nothing
    // more is done then.
    rtl::TFreeWatch self(this);
    // An advance that does not reach the cell it appended a row or column
    // for (refused, stopped, raised in a handler, or the move refused)
    // leaves the grid as it was: the appended row or column goes again.
    auto takeBack = rtl::OnScopeExitCallingOut([&] {
        if (!self.Gone()) TakeBackAdvanceAppend(appended);
    });
    for (;;) {
        oldCol = aCol;
        oldRow = aRow;
        if (!NextAdvanceCell(aCol, aRow, forward, appended) || self.Gone()) return;
        // A merged block is a stop at its base cell only: its covered cells
        // are stepped over like cells that may not be edited.
        if (IsMergedNonBaseCell(RealColIndex(aCol), aRow)) {
            if (--budget <= 0) return;
            continue;
        }
        bool canEdit = true;
        CanEditBaseCell(RealColIndex(aCol), aRow, canEdit);
        if (self.Gone()) return;
        if (canEdit) break;
        if (--budget <= 0) return;
    }
    bool allow = true;
    if (const auto handler = OnAutoAdvance) handler(this, FAERow, FAECol, aRow, aCol, allow);
    if (self.Gone()) return;
    if (allow) {
        if (const auto handler = OnCellChanging) handler(this, FAERow, FAECol, aRow, aCol, allow);
        if (self.Gone()) return;
    }
    if (allow) {
        rtl::TRestoreWhileThere noChangeEvent(self, FDisableChange, true);
        MoveColRow(aCol, aRow, true, true);
    }
    if (self.Gone()) return;
    if (Col() == aCol && Row() == aRow) takeBack.Dismiss();
    takeBack.Run();
    // A refused advance opens nothing.
    if (!showEditor || !allow) return;
    if (!OpenEditorAfterAdvance(oldCol, oldRow, autoEdit) || self.Gone()) return;
    if (FMouseActions->DisjunctRowSelect()) {
        ClearRowSelect();
        SetRowSelect(Row(), true);
    }
}

void TExStringGrid::TakeBackAdvanceAppend(TAdvanceAppend appended)
{
    // The appended row is the last one, above the floating footer's.
    const int lastRow = FFloatingFooter->Visible() ? RowCount() - 2 : RowCount() - 1;
    if (appended == TAdvanceAppend::aaRow && lastRow > TBaseGrid::FixedRows()) {
        RemoveRows(lastRow, 1);
    } else if (appended == TAdvanceAppend::aaCol && ColCount() > TBaseGrid::FixedCols() + 1) {
        SetColCount(ColCount() - 1);
        Invalidate();
    }
}

// The editor opens on the cell the advance reached (with AdvanceAutoEdit,
// or always on a click control); false when that cell may not be edited.
// The control of a click-control cell is clicked as by the mouse, unless
// the advance came from another click control; a special editor of the
// cell left does not stay open.
bool TExStringGrid::OpenEditorAfterAdvance(int oldCol, int oldRow, bool autoEdit)
{
    const int rc = RealColIndex(Col());
    const bool click = HasClickControl(rc, Row());
    if (!(autoEdit && FNavigation->AdvanceAutoEdit()) && !click) return true;
    if (!IsEditable(rc, Row())) return false;
    // The opening, the moves and the click reach handlers that may free the grid.
    rtl::TFreeWatch self(this);
    ShowEditor();
    if (self.Gone()) return false;
    if (!click) return true;
    const int newCol = Col(), newRow = Row();
    {
        rtl::TRestoreWhileThere noChangeEvent(self, FDisableChange, true);
        MoveColRow(oldCol, oldRow, true, true);
        if (!self.Gone()) MoveColRow(newCol, newRow, true, true);
        if (!self.Gone() && !HasClickControl(RealColIndex(oldCol), oldRow)) {
            const gui::TRect r = gui::TCustomGrid::CellRect(newCol, newRow);
            MouseDown(gui::TMouseButton::mbLeft, {}, r.Left + 2, r.Top + 2);
            if (!self.Gone()) MouseUp(gui::TMouseButton::mbLeft, {}, r.Left + 2, r.Top + 2);
        }
        if (self.Gone()) return false;
        if (FNavigation->AdvanceDirection() == TAdvanceDirection::adTopBottom) HideInplaceEdit();
    }
    if (self.Gone()) return false;
    bool allow = true;
    if (const auto handler = OnCellChanging) handler(this, oldRow, oldCol, Row(), Col(), allow);
    if (self.Gone()) return false;
    TEditorType type = DefaultEditor();
    ResolveEditorType(RealColIndex(oldCol), oldRow, type);
    if (self.Gone()) return false;
    if (!IsTextEditorKind(type)) HideInplaceEdit();
    return true;
}

} // namespace grid

namespace grid {

void TExStringGrid::WalkToEditableCell(int step)
{
    // The can-edit handler may free the grid: the walk ends.
    const rtl::TFreeWatch self(this);
    for (int c = Col() + step; c >= FirstNavigableCol() && c < ColCount() - FFixedRightCols; c += step) {
        const bool editable = IsBaseCell(RealColIndex(c), Row()) && IsEditable(RealColIndex(c), Row());
        if (self.Gone()) return;
        if (!editable) continue;
        MoveColRow(c, Row(), true, true);
        if (!self.Gone() && Col() == c && FNavigation->CursorWalkAlwaysEdit()) ShowEditor();
        return;
    }
}

} // namespace grid

// ---------------------------------------------------- editing by the mouse

namespace grid {

void TExStringGrid::DirectEditPress(int aCol, int aRow, int x)
{
    if (aCol < TBaseGrid::FixedCols() || aRow < TBaseGrid::FixedRows()) return;
    // IsFixedCell's and the can-edit handler may free the grid.
    const rtl::TFreeWatch self(this);
    const bool fixed = IsFixed(aCol, aRow);
    if (self.Gone() || fixed) return;
    if (!FMouseActions->DirectEdit() || Col() != aCol || Row() != aRow) return;
    const gui::TRect rc = gui::TCustomGrid::CellRect(aCol, aRow);
    const int rCol = RealColIndex(aCol);
    // Presses on the cell's edges belong to column sizing.
    if (x <= rc.Left + 3 || x >= rc.Right - 3 || HasClickControl(rCol, aRow)) return;
    const bool editable = IsEditable(rCol, aRow);
    if (self.Gone() || !editable) return;
    RememberCellValue(aCol, aRow);
    if (!self.Gone()) ShowEditor();
}

bool TExStringGrid::DblClickSizesColumn(int aCol, int aRow, int x)
{
    if (aRow >= TBaseGrid::FixedRows() || !Options().Contains(gui::TGridOption::goColSizing) ||
        !FMouseActions->AutoSizeColOnDblClick())
        return false;
    const gui::TRect rc = gui::TCustomGrid::CellRect(aCol, aRow);
    int col = -1;
    if (x - rc.Left <= 3 && aCol - 1 >= TBaseGrid::FixedCols()) col = aCol - 1;
    else if (rc.Right - x <= 3 && aCol >= TBaseGrid::FixedCols()) col = aCol;
    if (col < 0) return false;
    bool allow = true;
    // The sizing's handlers may free the grid (the caller's watch sees it).
    const rtl::TFreeWatch self(this);
    if (const auto handler = OnColumnSize) handler(this, col, allow);
    if (self.Gone() || !allow) return true;
    AutoSizeCol(col);
    if (self.Gone()) return true;
    if (const auto handler = OnEndColumnSize) handler(this, col);
    return true;
}

void TExStringGrid::DblClickEdit(int aCol, int aRow)
{
    const int rCol = RealColIndex(aCol);
    const bool rangeEdit = FMouseActions->RangeSelectAndEdit();
    // The can-edit handler may free the grid.
    const rtl::TFreeWatch self(this);
    if (FMouseActions->EditOnDblClickOnly()) {
        // Editing is tested as if range-select editing were on.
        FMouseActions->SetRangeSelectAndEdit(true);
        const bool editable = IsEditable(rCol, aRow);
        if (self.Gone()) return;
        FMouseActions->SetRangeSelectAndEdit(rangeEdit);
        if (!editable) return;
        SetOptions(Options() + gui::TGridOptions{gui::TGridOption::goEditing});
        RememberCellValue(aCol, aRow);
        if (!self.Gone()) ShowEditor();
    } else if (rangeEdit && IsEditable(rCol, aRow) && !self.Gone()) {
        SetOptions(Options() + gui::TGridOptions{gui::TGridOption::goEditing});
        RememberCellValue(aCol, aRow);
        if (!self.Gone()) ShowEditor();
    }
}

} // namespace grid
