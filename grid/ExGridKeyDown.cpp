// ExGrid: one key press, step by step.  TGridKeyDown remembers the state at
// entry and runs the grid's own steps around the class library's key
// handling: scroll-only navigation, editing start by Enter and F2, cell
// controls, Home and End, node keys, horizontal scrolling in row-select
// mode, Tab, skipping of fixed cells, appending on Down, the search
// footer's guard, clipboard shortcuts, row insertion, select-all, the
// keyboard side of disjunct selection, row deletion and inline controls.
//
// "Swallow" a key: report it to OnKeyDown (a copy) and consume it.
// "Report" a key: OnKeyDown sees a copy, the key goes on.
#include <algorithm>
#include <exception>

#include "grid/ExGrid.h"
#include "gridbase/ExUtil.h"
#include "htmltext/GrdHTMLE.h"
#include "platform/gui/Forms.h"
#include "platform/rtl/Strings.h"
#include "platform/rtl/Destruction.h"
#include "platform/rtl/ScopeGuard.h"

namespace grid {

using gui::TGridOption;
using gui::TShiftStateItem;

class TGridKeyDown {
public:
    TGridKeyDown(TExStringGrid& grid, uint16_t& key, gui::TShiftState shift);
    void Run();

private:
    TExStringGrid& G;
    uint16_t& Key;
    const gui::TShiftState Shift;
    const bool Ctrl, ShiftDown, Alt, WasDown;
    const int EntryLeftCol, EntryRow;
    gui::TGridRect MoveSelection;
    bool KeepHoriz = false;
    // Enter or F2 opened the editor before the class library's handling.
    bool OpenedEditor = false;
    // The key as pressed, for the steps after the class library's handling
    // (which may have consumed it).
    uint16_t Pressed;
    // A caller's handler told of a click or a move may free the grid: no
    // step runs after that.
    rtl::TFreeWatch Alive;
    // A raise of a handler told of a row appended by Down, held until the
    // key has moved onto the row.
    std::exception_ptr HeldRaise;

    bool RowSelect() const { return G.Options().Contains(TGridOption::goRowSelect); }
    static bool Navigating(uint16_t k) { return k >= gui::VK_PRIOR && k <= gui::VK_DOWN; }
    static bool EnterOrF2(uint16_t k) { return k == gui::VK_RETURN || k == gui::VK_F2; }
    void Steps();
    void Report();
    void Swallow();

    bool ForeignEditorKey();
    void KeepHorizontalFlag();
    bool ScrollOnly();
    bool CurrentCellEditable();
    bool EditOnDblClickOnlyStart();
    bool RangeEditStart();
    void FocusSearchEdit();
    bool EnterOnLockedCell();
    bool EnterOnReadOnlyCell();
    void CellControls();
    bool HomeEnd();
    void HomeEndRowSelection(int farRow);
    void RestoreLeftCol();
    void NodeKeys();
    bool RowSelectScroll();
    bool Tab();
    void SkipFixedCells();
    void AppendOnDown();
    void InvalidateMovedSelection();
    bool SearchFooterGuard();
    void Inherited();
    void KeepAboveSearchFooter();
    int SelectionRow() const;
    bool Clipboard();
    bool InsertRow();
    void FollowInsertedRow(int target);
    bool SelectAll();
    void ClickLastCell(const gui::TGridRect& all);
    void DisjunctSelectionKeys();
    bool DeleteRow();
    void AfterRowDeleted();
    void EnterInlineControl();
    void ReportSelectionChange();
};

TGridKeyDown::TGridKeyDown(TExStringGrid& grid, uint16_t& key, gui::TShiftState shift)
    : G(grid), Key(key), Shift(shift), Ctrl(shift.Contains(TShiftStateItem::ssCtrl)),
      ShiftDown(shift.Contains(TShiftStateItem::ssShift)), Alt(shift.Contains(TShiftStateItem::ssAlt)),
      WasDown(key == gui::VK_DOWN), EntryLeftCol(grid.LeftCol()), EntryRow(grid.Row()),
      MoveSelection(grid.Selection()), Pressed(key), Alive(&grid)
{
}

// The key's steps; a raise held on the way reaches the caller at the end.
void TGridKeyDown::Run()
{
    Steps();
    if (HeldRaise) std::rethrow_exception(HeldRaise);
}

void TGridKeyDown::Steps()
{
    if (ForeignEditorKey()) return;
    KeepHorizontalFlag();
    if (ScrollOnly()) return;
    if (EditOnDblClickOnlyStart() || RangeEditStart()) return;
    FocusSearchEdit();
    if (Alive.Gone()) return;
    if (EnterOnLockedCell() || EnterOnReadOnlyCell()) return;
    CellControls();
    if (Alive.Gone()) return;
    if (HomeEnd()) return;
    NodeKeys();
    if (Alive.Gone()) return;
    if (RowSelectScroll() || Tab()) return;
    SkipFixedCells();
    if (Alive.Gone()) return;
    AppendOnDown();
    if (Alive.Gone()) return;
    InvalidateMovedSelection();
    if (SearchFooterGuard()) return;
    Inherited();
    if (Alive.Gone()) return;
    KeepAboveSearchFooter();
    RestoreLeftCol();
    if (Alive.Gone()) return;
    if (Clipboard() || InsertRow() || SelectAll()) return;
    DisjunctSelectionKeys();
    if (Alive.Gone() || DeleteRow()) return;
    EnterInlineControl();
    if (Alive.Gone()) return;
    ReportSelectionChange();
}

// The handler gets a copy: what it does to it changes nothing here.
void TGridKeyDown::Report()
{
    if (!G.OnKeyDown) return;
    uint16_t copy = Key;
    if (const auto handler = G.OnKeyDown) handler(&G, copy, Shift);
}

void TGridKeyDown::Swallow()
{
    Report();
    Key = 0;
}

// A key a special editor's control left unhandled is not the grid's.
bool TGridKeyDown::ForeignEditorKey()
{
    if (!G.FSpecialEditor || G.Focused()) return false;
    Key = 0;
    return true;
}

// Row-select paging keeps the view's left column where it was.
void TGridKeyDown::KeepHorizontalFlag()
{
    const bool vertical = Key == gui::VK_PRIOR || Key == gui::VK_NEXT || Key == gui::VK_UP || Key == gui::VK_DOWN;
    KeepHoriz = vertical && RowSelect() && G.Navigation()->KeepHorizScroll();
}

// The view moves, the current cell stays.
bool TGridKeyDown::ScrollOnly()
{
    if (!G.Navigation()->MoveScrollOnly()) return false;
    const int fixedRows = G.TBaseGrid::FixedRows(), top = G.TopRow(), visible = G.VisibleRowCount();
    const int rows = G.RowCount();
    switch (Key) {
    case gui::VK_PRIOR: G.SetTopRow(visible + fixedRows < top ? top - visible : fixedRows); break;
    case gui::VK_NEXT:
        if (top + visible < rows) G.SetTopRow(top + visible);
        break;
    case gui::VK_END: G.SetTopRow(std::max(fixedRows, rows - visible)); break;
    case gui::VK_HOME: G.SetTopRow(fixedRows); break;
    case gui::VK_UP:
        if (top > fixedRows) G.SetTopRow(top - 1);
        break;
    case gui::VK_DOWN:
        if (top + visible < rows) G.SetTopRow(top + 1);
        break;
    default: return false;
    }
    Key = 0;
    return true;
}

// Whether the current cell may be edited; the can-edit handler asked may
// free the grid (the caller tests Alive).
bool TGridKeyDown::CurrentCellEditable()
{
    return G.IsEditable(G.RealColIndex(G.Col()), G.Row());
}

// Enter and F2 open the editor where only a double click would; the key
// goes on (a button cell still answers it) unless the grid went.
bool TGridKeyDown::EditOnDblClickOnlyStart()
{
    if (!G.MouseActions()->EditOnDblClickOnly() || !EnterOrF2(Key)) return false;
    const bool rangeEdit = G.MouseActions()->RangeSelectAndEdit();
    G.MouseActions()->SetRangeSelectAndEdit(true);
    const auto restore = rtl::OnScopeExit([this, rangeEdit] {
        if (!Alive.Gone()) G.MouseActions()->SetRangeSelectAndEdit(rangeEdit);
    });
    if (!CurrentCellEditable()) return Alive.Gone();
    G.SetOptions(G.Options() + gui::TGridOptions{TGridOption::goEditing});
    G.RememberCellValue(G.Col(), G.Row());
    if (Alive.Gone()) return true;
    G.ShowInplaceEdit();
    OpenedEditor = true;
    return Alive.Gone();
}

// Range selection with editing keeps goEditing off until Enter or F2; on a
// cell that may not be edited the key is swallowed, otherwise it goes on.
bool TGridKeyDown::RangeEditStart()
{
    if (!G.MouseActions()->RangeSelectAndEdit() || G.Options().Contains(TGridOption::goEditing) || !EnterOrF2(Key))
        return false;
    const bool editable = CurrentCellEditable();
    if (Alive.Gone()) return true;
    if (!editable) {
        Swallow();
        return true;
    }
    G.SetOptions(G.Options() + gui::TGridOptions{TGridOption::goEditing});
    G.RememberCellValue(G.Col(), G.Row());
    if (Alive.Gone()) return true;
    G.ShowInplaceEdit();
    OpenedEditor = true;
    return Alive.Gone();
}

// Ctrl+F takes the focus to the search footer's edit box.
void TGridKeyDown::FocusSearchEdit()
{
    if (Ctrl && Key == 'F' && G.SearchFooterShown() && G.SearchPanel()->Edit()->CanFocus())
        G.SearchPanel()->Edit()->SetFocus();
}

// An editing grid ignores Enter and F2 on a cell that may not be edited;
// the inline form controls of a cell take them for themselves.
bool TGridKeyDown::EnterOnLockedCell()
{
    if (!EnterOrF2(Key)) return false;
    if (G.Options().Contains(TGridOption::goEditing) && !G.EditorMode()) {
        const bool editable = CurrentCellEditable();
        if (Alive.Gone()) return true;
        if (!editable) {
            Swallow();
            return true;
        }
    }
    const std::string text = G.GetShownCellText(G.RealColIndex(G.Col()), G.Row());
    if (Alive.Gone()) return true;  // the display hook freed the grid
    if (gridbase::ClassifyCellText(text, G.EnableHTML()) == gridbase::ctHtmlText &&
        rtl::UpperCase(text).find("<CONTROL") != std::string::npos) {
        Key = 0;
        return true;
    }
    return false;
}

// Enter on a cell that cannot be edited belongs to a form that previews
// keys; otherwise it ends here.
bool TGridKeyDown::EnterOnReadOnlyCell()
{
    if (Key != gui::VK_RETURN || G.Options().Contains(TGridOption::goEditing)) return false;
    const bool editable = CurrentCellEditable();
    if (Alive.Gone()) return true;
    if (editable) return false;
    const gui::TCustomForm* form = TExStringGrid::FindParentForm(&G);
    if (form && form->KeyPreview()) return false;
    Swallow();
    return true;
}

void TGridKeyDown::CellControls()
{
    if (Key == gui::VK_RETURN || Key == gui::VK_SPACE) G.CellControlKey(Key);
}

// Home and End by rows, or to the first and last column in row-select mode.
bool TGridKeyDown::HomeEnd()
{
    if (Key != gui::VK_HOME && Key != gui::VK_END) return false;
    if (G.FFixedRowAlways && G.RowCount() == 1) return false;
    const int fixedRows = G.TBaseGrid::FixedRows();
    if (G.Navigation()->HomeEndKey() == THomeEndAction::heFirstLastRow) {
        int far = fixedRows;
        if (Key == gui::VK_END)
            far = G.FloatingFooter()->Visible() && G.RowCount() > 2 ? G.RowCount() - 2
                                                                   : G.RowCount() - G.FFixedFooters - 1;
        far = std::max(far, fixedRows);
        G.SetRow(far);
        // Fixed footers: the view scrolls to the end with the last row.
        if (Key == gui::VK_END && G.FFixedFooters > 0 && !G.FloatingFooter()->Visible())
            G.SetTopRow(std::max(fixedRows, G.RowCount() - G.VisibleRowCount()));
        G.SnapToBaseCell();
        HomeEndRowSelection(far);
        if (Key == gui::VK_END && G.FloatingFooter()->Visible())
            G.SetTopRow(std::max(fixedRows, G.RowCount() - G.VisibleRowCount()));
        Swallow();
        KeepHoriz = RowSelect() && G.Navigation()->KeepHorizScroll();
        RestoreLeftCol();
        return true;
    }
    if (!RowSelect()) return false;
    if (Key == gui::VK_HOME) {
        G.SetCol(G.FirstNavigableCol());
        G.SnapToBaseCell();
        G.SetLeftCol(G.FirstNavigableCol());
    } else {
        G.SetCol(G.ColCount() - 1);
        G.SnapToBaseCell();
        G.SetLeftCol(std::max(G.TBaseGrid::FixedCols(), G.ColCount() - G.VisibleColCount()));
    }
    Swallow();
    return true;
}

void TGridKeyDown::HomeEndRowSelection(int farRow)
{
    const bool disjunct = G.MouseActions()->DisjunctRowSelect();
    if (ShiftDown) {
        // Anchored at the row at entry, the current cell on the far row;
        // the selection reaches column 0, fixed columns included (the
        // platform's SetSelection keeps its anchor out of them, so the
        // anchor's column is set here).
        G.SetSelection({0, EntryRow, G.ColCount() - 1, farRow});
        G.FAnchor.X = 0;
        G.Invalidate();
        if (disjunct) G.MarkSelectedRows(false);
    } else if (disjunct) {
        G.ClearRowSelect();
        G.MarkSelectedRows(false);
    }
}

void TGridKeyDown::RestoreLeftCol()
{
    if (!KeepHoriz) return;
    G.StartUpdate();
    G.SetLeftCol(EntryLeftCol);
    G.ResetUpdate();
}

// Right expands, Left contracts the node of a merged node row.
void TGridKeyDown::NodeKeys()
{
    if (Key != gui::VK_RIGHT && Key != gui::VK_LEFT) return;
    const int row = G.Row();
    if (!G.IsNode(row) || !G.IsShownMergedCell(G.Col(), row)) return;
    if (Key == gui::VK_RIGHT) G.ExpandNode(G.DisplayToRealRow(row));
    else G.ContractNode(G.DisplayToRealRow(row));
}

// In row-select mode Left and Right (Ctrl+Left and Ctrl+Right with
// LeftRightRowSelect) scroll the view by a column.
bool TGridKeyDown::RowSelectScroll()
{
    if (Key != gui::VK_LEFT && Key != gui::VK_RIGHT) return false;
    if (!RowSelect() || G.IsNode(G.Row()) || G.ColCount() <= G.VisibleColCount()) return false;
    const bool byCtrl = G.Navigation()->LeftRightRowSelect();
    if (byCtrl && !Ctrl) return false;
    const int left = G.LeftCol();
    if (Key == gui::VK_LEFT && left > G.TBaseGrid::FixedCols()) G.SetLeftCol(left - 1);
    if (Key == gui::VK_RIGHT && G.VisibleColCount() + left < G.ColCount()) G.SetLeftCol(left + 1);
    if (byCtrl) return false;
    Report();
    Key = 0;
    return true;
}

// Tab runs the grid's own cell-by-cell navigation.
bool TGridKeyDown::Tab()
{
    if (Key != gui::VK_TAB || !G.Options().Contains(TGridOption::goTabs) || Alt) return false;
    G.TabNavigate(ShiftDown);
    Key = 0;
    return true;
}

// Cells the grid reports fixed inside the normal area are walked over; the
// cursor stays when nothing beyond them can take it.
void TGridKeyDown::SkipFixedCells()
{
    if (!G.Navigation()->SkipFixedCells()) return;
    const int col = G.Col(), row = G.Row();
    int step = 0;
    bool horizontal = true;
    if (Key == gui::VK_LEFT) step = -1;
    else if (Key == gui::VK_RIGHT) step = 1;
    else if (Key == gui::VK_UP) step = -1, horizontal = false;
    else if (Key == gui::VK_DOWN) step = 1, horizontal = false;
    if (step == 0) return;
    const int low = horizontal ? G.TBaseGrid::FixedCols() : G.TBaseGrid::FixedRows();
    const int high = horizontal ? G.ColCount() - G.FFixedRightCols - 1 : G.RowCount() - G.FFixedFooters - 1;
    const int from = horizontal ? col : row;
    // The is-fixed handler may free the grid: the search ends there.
    auto fixed = [&](int i) { return (horizontal ? G.IsFixed(i, row) : G.IsFixed(col, i)) && !Alive.Gone(); };
    if (from + step < low || from + step > high || !fixed(from + step)) return;
    int to = from + step;
    while (to >= low && to <= high && fixed(to)) to += step;
    if (Alive.Gone()) return;
    if (to >= low && to <= high) {
        if (horizontal) G.MoveColRow(to, row, true, true);
        else G.MoveColRow(col, to, true, true);
        if (Alive.Gone()) return;
    }
    Report();
    Key = 0;
}

// Down at the last normal row appends one.  The row stays once added: a
// handler told of it that raises does not stop the key, which moves onto
// the row before the raise goes on (the grid ends as after the append).
void TGridKeyDown::AppendOnDown()
{
    if (!WasDown || !G.Navigation()->AppendOnArrowDown()) return;
    const int row = G.Row(), rows = G.RowCount();
    if (row + 1 != rows - G.FFixedFooters && !(G.FloatingFooter()->Visible() && row + 2 == rows)) return;
    try {
        G.AutoAddRow();
    } catch (...) {
        if (Alive.Gone() || G.RowCount() == rows) throw;
        HeldRaise = std::current_exception();
    }
}

void TGridKeyDown::InvalidateMovedSelection()
{
    const gui::TGridRect sel = G.Selection();
    if (!G.SelectionRectangle() || sel == MoveSelection) return;
    G.RepaintRect(gui::TRect(sel.Left, sel.Top, sel.Right, sel.Bottom));
}

// At the end of the view the search footer covers the last row: Down
// scrolls it clear instead, Left and Right stop at the row's ends.
bool TGridKeyDown::SearchFooterGuard()
{
    if (!G.SearchFooterShown() || G.TopRow() < G.RowCount() - G.VisibleRowCount()) return false;
    if (G.Row() != G.RowCount() - 1) return false;
    const bool stop = (Key == gui::VK_RIGHT && G.Col() == G.ColCount() - 1) ||
                      (Key == gui::VK_LEFT && G.Col() == G.TBaseGrid::FixedCols());
    if (Key == gui::VK_DOWN) G.ScrollLastRowAboveSearchFooter();
    if (Key != gui::VK_DOWN && !stop) return false;
    Swallow();
    return true;
}

// The class library reports the key and moves the cell; the search footer
// keeps the view where it was for keys that do not navigate.
void TGridKeyDown::Inherited()
{
    const int topBefore = G.TopRow();
    Pressed = Key;
    // The class library's Enter would close the editor the key just opened:
    // it only reports the key then.
    if (OpenedEditor && EnterOrF2(Key)) {
        Report();
        return;
    }
    {
        TExStringGrid::TUpdateScope lock(G, KeepHoriz);  // unlocked also when a change event raises
        G.TBaseGrid::KeyDown(Key, Shift);
    }
    if (Alive.Gone() || !G.SearchFooterShown()) return;
    const bool navigation = Pressed == gui::VK_SHIFT || Pressed == gui::VK_MENU || Navigating(Pressed);
    if (G.TopRow() >= G.RowCount() - G.VisibleRowCount() && !navigation) G.SetTopRow(topBefore);
}

void TGridKeyDown::KeepAboveSearchFooter()
{
    if (!G.SearchFooterShown() || G.Row() != G.RowCount() - 1) return;
    if (Pressed == gui::VK_NEXT || Pressed == gui::VK_END || Pressed == gui::VK_LEFT || Pressed == gui::VK_RIGHT ||
        Pressed == gui::VK_DOWN)
        G.KeepCellAboveSearchFooter(G.Col(), G.Row());
}

int TGridKeyDown::SelectionRow() const
{
    const bool persistent = G.MouseActions()->DisjunctRowSelect() && G.MouseActions()->RowSelectPersistent();
    return persistent ? G.DisplayToRealRow(G.Row()) : G.Row();
}

bool TGridKeyDown::Clipboard()
{
    if (!G.Navigation()->AllowClipboardShortCuts()) return false;
    auto run = [&](const TAllowEvent& ev, void (TExStringGrid::*op)()) {
        bool allow = true;
        if (ev) ev(&G, allow);
        if (allow && !Alive.Gone()) (G.*op)();
        Key = 0;
        return true;
    };
    if (Ctrl && Pressed == 'X') return run(G.OnClipboardCut, &TExStringGrid::CutSelectionToClipboard);
    if (Ctrl && Pressed == 'V') return run(G.OnClipboardPaste, &TExStringGrid::PasteSelectionFromClipboard);
    if (Ctrl && (Pressed == gui::VK_INSERT || Pressed == 'C'))
        return run(G.OnClipboardCopy, &TExStringGrid::CopySelectionToClipboard);
    if (ShiftDown && !Ctrl && Pressed == gui::VK_INSERT)
        return run(G.OnClipboardPaste, &TExStringGrid::PasteSelectionFromClipboard);
    if (ShiftDown && !Ctrl && Pressed == gui::VK_DELETE)
        return run(G.OnClipboardCut, &TExStringGrid::CutSelectionToClipboard);
    return false;
}

bool TGridKeyDown::InsertRow()
{
    if (Pressed != gui::VK_INSERT || Ctrl || ShiftDown || Alt || !G.Navigation()->AllowInsertRow()) return false;
    bool allow = true;
    G.CanInsertRow(G.Row(), allow);
    if (!allow) return true;
    const int row = G.Row(), rows = G.RowCount();
    const bool after = G.Navigation()->InsertPosition() == TInsertPosition::pInsertAfter;
    const bool onlyFixed = G.FFixedRowAlways && G.TBaseGrid::FixedRows() == rows;
    // The row stays once inserted: the cell follows it and the footer is
    // recounted also when a handler told of the new row raised (the grid
    // ends as after the insertion, the raise then goes on).
    const int target = !after ? -1 : onlyFixed ? 1 : row + 1;
    {
        auto follow = rtl::OnScopeExitCallingOut([this, rows, target] {
            if (!Alive.Gone() && G.RowCount() > rows) FollowInsertedRow(target);
        });
        G.AutoInsertRow(G.DisplayToRealRow(after && !onlyFixed ? row + 1 : row));
    }
    return Alive.Gone();
}

// target: the row the cell moves to (none: -1).
void TGridKeyDown::FollowInsertedRow(int target)
{
    auto recount = rtl::OnScopeExitCallingOut([this] {
        if (!Alive.Gone()) G.CalcFooter(-1);
    });
    if (target >= 0 && target < G.RowCount()) G.SetRow(target);
}

bool TGridKeyDown::SelectAll()
{
    if (!Ctrl || Pressed != 'A') return false;
    if (!RowSelect() && !G.Options().Contains(TGridOption::goRangeSelect)) return true;
    const int fixedRows = G.TBaseGrid::FixedRows();
    gui::TGridRect all{G.FirstNavigableCol(), fixedRows, G.ColCount() - G.FFixedRightCols - 1,
                       G.RowCount() - G.FFixedFooters - 1};
    const int lastRow = all.Bottom;
    G.PrepareKeySelectAll(all);
    // The keys move to the last cell first: a data-aware grid moves its
    // record with the current row.
    G.MoveColRow(all.Right, all.Bottom, false, true);
    if (Alive.Gone()) return true;
    G.SetSelection(all);
    ClickLastCell(all);
    if (Alive.Gone()) return true;
    // The row flags come after the click, which would leave its own row
    // flagged alone.
    if (G.MouseActions()->DisjunctRowSelect())
        for (int r = fixedRows; r <= lastRow; ++r) G.SetRowSelect(r, true);
    G.SetSelection(all);
    Key = 0;
    return true;
}

// The cell Ctrl+A ends on is focused and pressed and released with the left
// button as a user finishing the selection there would, so that the grid's
// press, release and cell click are reported.  The string grid's own mouse
// handling runs, not a descendant's: a data-aware grid moves its record by
// the row the keys made current, not by this click.
void TGridKeyDown::ClickLastCell(const gui::TGridRect& all)
{
    G.FocusCell(all.Right, all.Bottom);
    const gui::TRect last = G.CellRect(all.Right, all.Bottom);
    if (!last.IsEmpty()) {
        const rtl::TFreeWatch grid(&G);   // the press's and the release's handlers may free the grid
        G.TExStringGrid::MouseDown(gui::TMouseButton::mbLeft, {}, last.Left + 2, last.Top + 2);
        if (grid.Gone()) return;
        G.TExStringGrid::MouseUp(gui::TMouseButton::mbLeft, {}, last.Left + 2, last.Top + 2);
        if (grid.Gone()) return;
    }
    G.FocusCell(all.Right, all.Bottom);
}

// Navigation keys flag the rows (columns) they reach; Shift marks the whole
// selection; Space inverts the current row's (column's) flag.
void TGridKeyDown::DisjunctSelectionKeys()
{
    const bool rows = G.MouseActions()->DisjunctRowSelect(), cols = G.MouseActions()->DisjunctColSelect();
    if (Navigating(Pressed) && rows) {
        if (!ShiftDown && !Ctrl) G.ClearRowSelect();
        if (ShiftDown) G.MarkSelectedRows(true);
        else G.SetRowSelect(SelectionRow(), true);
    }
    if (Navigating(Pressed) && cols) {
        if (!ShiftDown && !Ctrl) G.ClearColSelect();
        if (ShiftDown) {
            const gui::TGridRect sel = G.Selection();
            for (int c = G.TBaseGrid::FixedCols(); c < G.ColCount(); ++c)
                G.SetColSelect(c, c >= std::min(sel.Left, sel.Right) && c <= std::max(sel.Left, sel.Right));
        } else {
            G.SetColSelect(G.Col(), true);
        }
    }
    if (Pressed == gui::VK_SPACE && rows) G.SetRowSelect(SelectionRow(), !G.GetRowSelect(SelectionRow()));
    if (Pressed == gui::VK_SPACE && cols) G.SetColSelect(G.Col(), !G.GetColSelect(G.Col()));
}

bool TGridKeyDown::DeleteRow()
{
    if (Pressed != gui::VK_DELETE || Alt || !G.Navigation()->AllowDeleteRow()) return false;
    if (G.RowCount() - G.FFixedFooters - G.FixedRows() < 1) return false;
    bool allow = true;
    if (const auto handler = G.OnCanDeleteRow) handler(&G, G.Row(), allow);
    if (Alive.Gone() || !allow) return true;
    {
        // Also when a handler raised in the deletion's move back: the cell
        // must not stay on a floating footer's row.
        auto after = rtl::OnScopeExitCallingOut([this] {
            if (!Alive.Gone()) AfterRowDeleted();
        });
        G.AutoDeleteRow(G.Row());
    }
    return Alive.Gone();
}

// The cell leaves a floating footer's row and the footer is recounted.
void TGridKeyDown::AfterRowDeleted()
{
    auto recount = rtl::OnScopeExitCallingOut([this] {
        if (!Alive.Gone()) G.CalcFooter(-1);
    });
    if (G.FloatingFooter()->Visible() && G.Row() == G.RowCount() - 1) G.SetRow(G.RowCount() - 2);
    if (!Alive.Gone()) G.RememberCellValue(G.Col(), G.Row());
}

// Enter or F2 on a cell with inline form controls opens the first one.
void TGridKeyDown::EnterInlineControl()
{
    if (!EnterOrF2(Pressed)) return;
    G.RememberCellValue(G.Col(), G.Row());
    if (Alive.Gone()) return;
    if (htmltext::HasInlineControl(G.GetShownCellText(G.RealColIndex(G.Col()), G.Row())))
        G.EditNextCellControl(G.Col(), G.Row(), "");
}

void TGridKeyDown::ReportSelectionChange()
{
    const gui::TGridRect sel = G.Selection();
    if (!(sel == MoveSelection)) G.SelectionChanged(sel.Left, sel.Top, sel.Right, sel.Bottom);
}

// ---------------------------------------------------------------- keyboard

void TExStringGrid::KeyDown(uint16_t& key, gui::TShiftState shift)
{
    TGridKeyDown(*this, key, shift).Run();
}

} // namespace grid
