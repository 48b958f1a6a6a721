// ExGridStructure: TExGridStructure, the string grid's operations on its
// row and column structure that go beyond insert and remove: removing and
// hiding rows by selection or check box, removing columns by selection,
// clearing the selection or the normal cells of rows and columns, merging
// and splitting along a row, the lighter removals the hiding code builds
// on, the index-mapping helpers by name, the disjunct cell selection, the
// combo item list, wide texts and their validation, the controls placed in
// cells, the balloon window and the key release.  TExGridFindFilter
// (grid/ExGridFindFilter.h), and through it TExStringGrid (grid/ExGrid.h),
// derives from it; the bodies live in ExGridBySelection.cpp,
// ExGridCellSelect.cpp, ExGridMessages.cpp (validation), ExGridHints.cpp
// (balloon) and ExGridKeyUp.cpp and work on the grid.
//
//   grid->MouseActions()->SetDisjunctRowSelect(true);
//   grid->SetRowSelect(3, true);
//   grid->SetRowSelect(5, true);
//   grid->RemoveSelectedRows();          // rows 5 and 3 go, flags cleared
//   grid->RemoveCheckedRows(1, true);    // rows whose check box in column 1 is set go
#pragma once

#include <cstdint>
#include <string>
#include <unordered_set>
#include <vector>

#include "grid/ExGridRunState.h"
#include "platform/rtl/Destruction.h"
#include "platform/rtl/ScopeGuard.h"

namespace grid {

class TExStringGrid;

class TExGridStructure : public TExGridRunState {
public:
    explicit TExGridStructure(rtl::TComponent* owner) : TExGridRunState(owner) {}

    // --- removal, hiding and clearing by selection (ExGridBySelection.cpp) ----------
    // A row counts as selected by GetRowSelect of its index, or of its real
    // index with MouseActions.RowSelectPersistent.
    void RemoveSelectedRows();
    void RemoveUnSelectedRows();
    // Removes every normal row whose check box in the column is (not) set.
    void RemoveCheckedRows(int checkBoxColumn, bool removeChecked);
    void HideSelectedRows();
    void HideUnSelectedRows();
    void RemoveSelectedCols();
    void RemoveUnSelectedCols();
    // The selected rows, columns or rectangle, by the selection mode.
    void ClearSelection();
    void ClearCols(int colIndex, int cCount);
    void ClearNormalRows(int rowIndex, int rCount);
    void ClearNormalCols(int colIndex, int cCount);
    void ClearNormalCells();
    void MergeColumnCells(int colIndex, bool mainMerge);
    void SplitColumnCells(int colIndex);
    void MergeRowCells(int rowIndex, bool mainMerge);
    void SplitRowCells(int rowIndex);
    void SplitAllCells();
    // The first cell (row by row) whose stored text equals subStr exactly.
    bool IsCell(const std::string& subStr, int& aCol, int& aRow);
    // Whether the cell's displayed text starts with the wide-text marker "|\".
    bool IsWideCell(int aCol, int aRow);
    // Moves the texts and objects of the rows below up over rCount rows
    // (heights stay by position) and shifts the hidden rows' records.
    virtual void RemoveRowsEx(int rowIndex, int rCount);
    // The removal worker: takes rCount display rows out, keeping the current
    // row, the view and the other rows' heights; with adjustHidden the cell
    // controls of the rows go and the hidden rows' records shift.
    void DeleteRowsInternal(int rowIndex, int rCount, bool adjustHidden);
    // Hides real rows fromRow..toRow through RemoveRowsEx (items appended).
    void HideRowsEx(int fromRow, int toRow);

    // --- index helpers and the current position (ExGridBySelection.cpp) --------------
    // The raw hidden flag of a real column; an index outside the columns
    // is not shown, and setting it does nothing.
    bool GetColumnVisibleFlag(int index) const
    {
        return index >= 0 && index < ColCount() + FNumHidden && !FHiddenCols.Hidden(index);
    }
    void SetColumnVisibleFlag(int index, bool value)
    {
        if (index < 0 || index >= ColCount() + FNumHidden) return;
        if (value) FHiddenCols.Show(index);
        else if (!FHiddenCols.Hidden(index)) FHiddenCols.Hide(index, 0);
    }
    int RealRowIndex(int aRow) const;
    int DisplRowIndex(int aRow) const;
    // The current row and column as real indexes.
    int RealRow() const;
    int RealCol() const;
    // Merges at a shown cell: they are kept by real column, so the shown
    // column is looked up as its real one (a span counts real columns).
    gui::TPoint ShownCellSpan(int aCol, int aRow) const;
    bool IsShownMergedCell(int aCol, int aRow) const;
    // The shown column right of the block the shown cell belongs to (the
    // next column for a plain cell), hidden columns inside it passed over.
    int ShownColAfterBlock(int aCol, int aRow) const;
    // Runs the cell-selection test for the current cell again.
    void UpdateEditMode();
    // The same, as the editors call it to take the current cell anew.
    void Select() { UpdateEditMode(); }
    // The grid's own editors under their public names (made on first use).
    class TGridDateTimePicker* DateTimePicker();
    class TGridCombo* Combobox();
    class TGridSpin* SpinEdit();
    class TGridEditBtn* BtnEdit();
    class TGridUnitEditBtn* BtnUnitEdit();
    class TGridButton* Btn();
    // The longest text the inplace editor takes (MaxEditLength; 0 = no limit).
    int GetEditLengthLimit() const;

    // --- selected cells (ExGridCellSelect.cpp) ----------------------------------------
    // The selected cells, collected when counted: without
    // MouseActions.DisjunctCellSelect the list holds the selection only;
    // with it every count adds the cells selected now to those kept.
    int SelectedCellsCount();
    // The i-th cell of the list as last counted (X = column, Y = row);
    // (-1, -1) out of range.
    gui::TPoint SelectedCell(int index) const;
    // Selection := the first normal cell; the list emptied.
    void ClearSelectedCells();
    // Whether the cell (display indexes) is in the list.
    bool IsCellInSelectedList(int aCol, int aRow) const;
    // A left press with MouseActions.DisjunctCellSelect: without Ctrl the
    // list starts anew.
    void DisjunctCellPress(gui::TShiftState shift);
    // A left release on a cell with MouseActions.DisjunctCellSelect: Ctrl
    // adds or removes the cell (its base cell when merged), a plain release
    // starts the list with it; a range selection adds all its cells.
    void DisjunctCellRelease(int aCol, int aRow, gui::TShiftState shift);
    // Space released with MouseActions.DisjunctCellSelect and goEditing off:
    // the current cell (its base cell) is toggled with Ctrl, else the list
    // starts anew with it; a range selection joins the list.
    void DisjunctCellSpaceUp(gui::TShiftState shift);
    // Sets the column selection flags from the selection rectangle.
    void MarkSelectedCols(bool clearOthers);
    // Repaints the cells of a rectangle of display indexes.
    void InvalidateGridRect(const gui::TGridRect& r);
    // Makes the cell current with the anchor and scrolls it into view.
    void FocusCell(int aCol, int aRow);
    void GotoCell(int aCol, int aRow) { FocusCell(aCol, aRow); }

    // --- the combo editor's item list and wide texts (ExGridCellSelect.cpp) -----------
    void ClearComboString();
    void AddComboString(const std::string& s);
    void AddComboStringObject(const std::string& s, rtl::TObject* object);
    // False when s is not in the list.
    bool RemoveComboString(const std::string& s);
    // ComboIdx := the position of s; false (and no change) when it is not listed.
    bool SetComboSelectionString(const std::string& s);
    void SetComboSelection(int idx) { SetComboIdx(idx); }
    int GetComboCount();
    // The merge-aware cell text as UTF-16, and written from it.
    std::u16string GetCellTextWide(int aCol, int aRow) const;
    void SetCellTextWide(int aCol, int aRow, const std::u16string& value);
    // Validates an edited wide value as ValidateCell does a string, through
    // OnCellValidateWide (ExGridMessages.cpp); true when it is accepted.
    virtual bool ValidateCellWide(const std::u16string& newValue);
    // The text editor lost the focus to another window than the grid and
    // its text was validated: the editor closes and the editing ends; the
    // edited cell (display indexes) is selected again.
    void TextEditorLeftGrid(gui::TPoint cell);
    // A key that leaves the cell validated the edit, then a handler raised
    // before the editor closed: the edit goes on from the value as it stands.
    void ResumeValidatedEdit() { FEditing = true; }

    // --- controls placed in cells (ExGridCellSelect.cpp) ---------------------------------
    // Keeps a shown cell scroll bar at the right edge of its cell (no
    // height while the cell is out of view), lays the controls of
    // ControlItems() over their cells (one pixel less in width and height)
    // and shows them; those in hidden rows or columns or scrolled out of
    // view are hidden.  Controls held in the visible cells' properties are
    // repainted.  Runs after scrolling, sizing and row and column changes.
    void CellControlsUpdate();
    // Places the cell controls when a width or height change was held back
    // (or always), unless a sizing call or an update lock still holds them.
    void PlacePendingControls(bool always = false);
    // While a whole-grid sizing call runs (auto sizing, zoom) or updates
    // are locked, width and height changes leave the cell controls alone
    // (placing them walks the cells in view): the outermost sizing call, or
    // the end of the lock, places them once.
    class TBulkSizing {
    public:
        explicit TBulkSizing(TExGridStructure& grid) : G(grid) { ++G.FBulkSizing; }
        // Placing the controls may call out (their resize handlers).  A
        // grid a handler freed inside the call has nothing left to place.
        ~TBulkSizing() noexcept(false)
        {
            if (Alive.Gone()) return;
            if (--G.FBulkSizing == 0) Gate.Run([this] { G.PlacePendingControls(); });
        }
        TBulkSizing(const TBulkSizing&) = delete;
        TBulkSizing& operator=(const TBulkSizing&) = delete;

    private:
        TExGridStructure& G;
        rtl::TFreeWatch Alive{&G};
        rtl::TCallOutGate Gate;
    };

    // --- the balloon window (ExGridHints.cpp) -------------------------------------------
    // Makes the balloon window ready with Balloon's delays and transparency
    // (alpha 255 - Transparency); the cells fill in title, icon and text as
    // the pointer moves.  Balloon changes run it while Enable is on.
    void BalloonInit();
    // Closes and frees the balloon window; Balloon changes with Enable off
    // and the grid's window going run it.
    void BalloonDone();
    // Balloon changed (not while loading): BalloonInit or BalloonDone.
    void BalloonSettingsChanged();

protected:
    TExStringGrid& Self();
    const TExStringGrid& Self() const;
    // The cell controls follow scrolling and sizing.
    void TopLeftChanged() override;
    void ColWidthsChanged() override;
    void RowHeightsChanged() override;
    // A key released (ExGridKeyUp.cpp): the incremental search ends on
    // moving keys, OnKeyUp, the editor opens with Navigation.AlwaysEdit,
    // and Space picks cells with MouseActions.DisjunctCellSelect.
    void KeyUp(uint16_t& key, gui::TShiftState shift) override;
    // The grid's own focus steps (ExGridFocus.cpp).  Entering selects the
    // current cell again and remembers its value; leaving does nothing
    // while a special editor is being hidden; a click remembers the value.
    void DoEnter() override;
    void DoExit() override;
    void Click() override;
    // WM_SETFOCUS and WM_KILLFOCUS; true when the message is done with.
    bool FocusMessage(gui::TMessage& message);
public:
    // An open editor's text changed: it goes into the current cell at once
    // (the editor-text store hook) once a text editor has opened.
    void EditorTextChanged(const std::string& text);
    // The current cell is selected again (SelectCell): editing is switched
    // for it as for a cell being entered.
    void ReselectCurrentCell();
    // The text editor is being hidden, holding the focus or not.
    void TextEditorHiding(bool focused);
protected:
    // A move of the selection forgets the cell a Ctrl toggle took out.
    void SelectionMoved(const gui::TGridRect& oldSel) override;
    // A refused value: back to the edited cell, which shows `shown`, with
    // the editor open again on it.
    void ReopenRefusedEdit(int aCol, int aRow, const std::string& shown);
    // The edited record's row now, named before the validation's handlers
    // ran (they may sort, move or remove rows): its display row,
    // kUndoRowHidden while hidden, -1 once it is gone.  The refused edit
    // reopens there.
    int EditedRowNow(unsigned rowName);
    // Writes an accepted value into the edited record wherever it now is:
    // merge-aware into its cell (and the base cell of its merged area), into
    // the hidden row's cells, or nowhere once the row is gone.
    void WriteEditedValue(int aCol, unsigned rowName, const std::string& value);
    // Puts the cell scroll bar over the cell (display column, row): 17
    // pixels wide inside the cell's right edge, one grid line in from the
    // top and the right. Showing it on hover and following scrolling and
    // sizing both place it here, so it does not shift between the two.
    void PlaceCellScrollBarAt(int aCol, int aRow);
    // Hides the display rows (ascending, each once) in one pass, with the
    // result of HideRows of each from the bottom up.
    void HideDisplayRows(const std::vector<int>& rows);
    void ParkDisplayRows(const std::vector<int>& rows);
    // Removes the display rows (ascending, each once) in one pass, with the
    // result of RemoveRows of each, one by one from the bottom up, or from
    // the top down with topDown: the cells-changed notices name each row
    // where that removal finds it.
    void RemoveRowSet(const std::vector<int>& rows, bool topDown);
    // A caller's removal of the display rows (ascending): refused whole
    // (false) while grouped where it would split a group; false also when
    // a handler told of the removal freed the grid.
    bool RemoveRowsUnlessGroupsSplit(const std::vector<int>& rows);
    // Removes the displayed columns (ascending) by the real columns they
    // show; hidden columns stay.
    void RemoveShownCols(const std::vector<int>& shown);
    // Rows at these real indexes (ascending) go: a control placed on one of
    // them is hidden and dropped (kept, it would stand on the row that moves
    // in); every other control moves up by the removed rows above it.
    void DropControlsOfRealRows(const std::vector<int>& removed);

private:
    // The base cell of the merge the shown cell lies in (itself when not
    // merged), at its shown place: merges are kept by real column.
    gui::TPoint ShownBaseCell(int aCol, int aRow);
    void ToggleOrRestartCellList(gui::TPoint b, bool ctrl);
    void AddSelectionToCellList(gui::TPoint b, bool includeReleased);
    void RepaintSelectedCells();
    void PlaceCellScrollBar();
    void PlaceListedControls();
    void RepaintCellPropertyControls();
    // A width or height changed: the cell controls follow now, or once the
    // sizing call or the update lock ends.
    void ControlsFollowSizes();
    void ClearSearchOnMovingKey(uint16_t key);
    void EditorAfterMovingKey(uint16_t key);
    void GotFocus(gui::TMessage& message);
    void AlwaysEditOnFocus(gui::TMessage& message);

    // The selected cells live with their rows: each pick names its row by
    // the key kept in the row's state, which every move, hide and sort of
    // the row carries (a removed row's key goes with it).  The list by
    // display position is derived from the picks when rows have moved.
    struct TCellPick {
        int Col;
        unsigned RowKey;
    };
    void SettleSelectedCells() const;
    void PickCell(gui::TPoint p);
    void UnpickCell(gui::TPoint p);
    void ClearCellPicks();

    bool FFocusFromTextEditor = false;        // the hidden text editor gives the focus back
    int FBulkSizing = 0;                      // depth of TBulkSizing
    bool FControlsPending = false;            // sizes changed while they were held
    std::vector<TCellPick> FCellPicks;        // in the order they were added
    // The picks of shown rows by display position, in the same order, and
    // the same cells (row shl 32 or column) for the membership test, as
    // the rows stood when they were derived.
    mutable std::vector<gui::TPoint> FSelectedCells;
    mutable std::unordered_set<std::uint64_t> FSelectedCellSet;
    mutable unsigned FSelectedCellsStamp = 0;
    mutable int FSelectedCellsShape[2] = {-1, -1};
    // The current cell as a Ctrl toggle took it out of the list: counting
    // does not add it back until the selection moves.
    gui::TPoint FCellTakenOut{-1, -1};
};

} // namespace grid
