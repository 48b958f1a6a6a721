// TDBExGrid: keeping the rows in step with the data set, the row count,
// scrolling, keys, wheel, the record indicator and the export and import
// notifications.
#include <algorithm>

#include "gridio/DBExGrid.h"
#include "gridio/DBExGridShared.h"
#include "platform/db/DataSetScopes.h"
#include "platform/gui/Messages.h"
#include "platform/rtl/ScopeGuard.h"
#include "platform/rtl/Destruction.h"

namespace gridio {

using db::TDataSetState;

void TDBExGrid::InternalSetRow(int aRow)
{
    TRowMoveKeepsRecord keep(*this);
    aRow = std::clamp(aRow, FixedRows(), std::max(FixedRows(), RowCount() - 1));
    if (aRow != Row()) MoveColRow(Col(), aRow, true, true);
}

// A floating footer or a search footer covers the bottom of the rows.
bool TDBExGrid::FooterBelowRows() const { return FloatingFooter()->Visible() || SearchFooter()->Visible(); }

// The current row and the top row follow the data set's current record.
void TDBExGrid::SyncRowWithRecord()
{
    if (!FPageMode || !FDataLink->Active() || FDoNotUpdateMe || !IsDataSetActive()) return;
    // The recount's and the row move's notices may free the grid.
    const rtl::TFreeWatch alive(this);
    // A floating footer shown or hidden since the last count takes or
    // gives back its row below the records.
    if (FooterTakesRow() != FFooterRowCounted && LinkedDataSet()->State() == TDataSetState::dsBrowse) Recount();
    if (alive.Gone()) return;
    {
        TRowMoveKeepsRecord keep(*this);
        if (FDataSetType == TDataSetType::dtNonSequenced) SyncWindowRows();
        else SyncNumberedRows();
    }
    if (alive.Gone()) return;
    FKeyDownAppend = false;
    Invalidate();
}

// Non-sequenced: the rows are the link's window of V + 1 records, the row
// of buffer record a is a + FixedRows.
void TDBExGrid::SyncWindowRows()
{
    const int v = VisibleRows();
    if (FDataLink->BufferCount() != v + 1) FDataLink->SetBufferCount(v + 1);
    // Row FixedRows shows buffer record 0, kept above the window; a footer
    // over the window's last rows may need the rows further down.
    const int maxTop = FixedRows() + 1;
    // The scroll's and the row move's notices may free the grid.
    const rtl::TFreeWatch alive(this);
    if (TopRow() > maxTop && !FooterBelowRows()) SetTopRow(maxTop);
    if (!alive.Gone()) MoveRowOntoActiveRecord();
    if (!alive.Gone()) ShowWindowOnScrollBar();
}

// The current row becomes the active record's row.  A new record keeps
// the row the insert gave it unless the window stands at its top; a row
// moving up scrolls without the scroll coming back here.
void TDBExGrid::MoveRowOntoActiveRecord()
{
    const int want = std::min(FDataLink->ActiveRecord() + FixedRows(), RowCount() - 1);
    if (want == Row()) return;
    if (LinkedDataSet()->State() == TDataSetState::dsInsert) {
        if (TopRow() > FixedRows()) return;
        TRecordMoveSelectsNoRow internalSelection(*this, true);
        MoveColRow(Col(), want, true, true);
        return;
    }
    TScopedMark blockCallBack(*this, FBlockCallBack, FBlockCallBack || want < Row());
    MoveColRow(Col(), want, true, true);
}

void TDBExGrid::TopLeftChanged()
{
    TExStringGrid::TopLeftChanged();
    if (FDataSetType == TDataSetType::dtNonSequenced && !FBlockCallBack) SyncRowWithRecord();
}

// The floating footer is drawn over the bottom of the rows: a current row
// whose bottom lies under it comes up by one row.
void TDBExGrid::KeepRowClearOfFloatingFooter()
{
    if (FloatingFooter()->Visible() &&
        CellRect(Col(), Row()).Bottom > ClientHeight() - FloatingFooter()->Height())
        SetTopRow(TopRow() + 1);
}

// The thumb of the range 0..4: 0 at the data set's start, 4 at its end,
// 2 between.  The scroll bar shows it unless the rows fill the view
// exactly.
void TDBExGrid::ShowWindowOnScrollBar()
{
    db::TDataSet* ds = LinkedDataSet();
    // The ends as the data set flags them, or as the link's window shows them.
    const int abs = FDataLink->FirstRecord() + FDataLink->ActiveRecord();
    const bool atStart = ds->Bof() || abs == 0;
    const bool atEnd = ds->Eof() || abs == ds->RecordCount() - 1;
    FThumbPos = atStart ? 0 : atEnd ? 4 : 2;
    if (VisibleRows() + FixedRows() == RowCount()) return;
    gui::TScrollInfo info;
    info.Min = 0;
    info.Max = 4;
    info.Page = 0;
    info.Pos = FThumbPos;
    SetScrollInfo(gui::SB_VERT, info);
}

// Sequenced: the record number names the row; the visible rows stay inside
// the link's window of records.
void TDBExGrid::SyncNumberedRows()
{
    const int v = VisibleRows();
    const int a = FDataLink->ActiveRecord();
    const int r = LinkedDataSet()->RecNo() + FixedRows() - 1;
    if (r < FixedRows() - 1 || r < 0) return;
    const int target = std::min(std::max(r, FixedRows()), RowCount() - 1);
    const rtl::TFreeWatch alive(this);   // the row move's notices may free the grid
    if (target != Row()) MoveColRow(Col(), target, true, true);
    if (alive.Gone()) return;
    int top = Row() - a;
    if (Row() - top >= v) top = Row() - v + 1;
    top = std::max(top, FixedRows());
    if (top != TopRow()) SetTopRow(top);
}

void TDBExGrid::LinkScrolled(int distance)
{
    (void)distance;
    SyncRowWithRecord();
}

void TDBExGrid::LinkDataSetChanged()
{
    db::TDataSet* ds = LinkedDataSet();
    // A pending text belongs to the record being edited: once the record
    // is posted or cancelled (or another one deleted) there is none, so
    // that it never makes a later new record count as changed.
    if (ds && ds->State() == TDataSetState::dsBrowse) FEditText.clear();
    if (!ds || !FPageMode || FEditUpdating || !ds->Active()) return;
    // Each step may reach a caller's handler (the new row count's
    // OnCellsChanged, a row move's notices) that frees the grid: the notice
    // then ends there.
    const rtl::TFreeWatch alive(this);
    FollowVisibleFieldCount();
    if (alive.Gone()) return;
    SyncRowCount();
    if (alive.Gone()) return;
    SyncRowWithRecord();
    // The steps' handlers may also have freed or closed the data set.
    ds = LinkedDataSet();
    if (alive.Gone() || !ds || !ds->Active()) return;
    const TDataSetState now = ds->State();
    if (FOldState == TDataSetState::dsInsert && now == TDataSetState::dsBrowse) {
        TScopedMark ending(*this, FEditEnding, true);
        HideEditor();
    }
    ds = LinkedDataSet();
    if (alive.Gone() || !ds || !ds->Active()) return;
    FOldState = now;
    FNotDeletionUpdate = false;
    // A filtered data set shows as a window; unfiltered again, it is numbered.
    if (ds->Filtered() != FFilteredDataSet) {
        if (ds->Filtered() && FDataSetType == TDataSetType::dtSequenced) {
            FOldDataSetType = TDataSetType::dtSequenced;
            FFilteredDataSet = true;
            SetDataSetType(TDataSetType::dtNonSequenced);
        } else if (!ds->Filtered() && FDataSetType != FOldDataSetType &&
                   FOldDataSetType == TDataSetType::dtSequenced) {
            FFilteredDataSet = false;
            SetDataSetType(TDataSetType::dtSequenced);
        }
        FFilteredDataSet = ds->Filtered();
    }
}

// Visible fields recounted: the column count follows a changed number and
// the columns take their fields' settings again.
void TDBExGrid::FollowVisibleFieldCount()
{
    const int visible = VisibleFieldCount();
    if (visible == FVisibleFieldCount || FShowDefinedFields || !FAutoCreateColumns) return;
    FVisibleFieldCount = visible;
    const int n = visible - NumHiddenColumns() + IndicatorOffset();
    const rtl::TFreeWatch alive(this);   // the new columns' notices may free the grid
    if (n > FixedCols()) SetColCount(n);
    if (!alive.Gone()) TakeFieldSettings();
}

void TDBExGrid::SyncRowCount()
{
    if (RowCount() <= FixedRows()) TExStringGrid::SetRowCount(FixedRows() + 1);
    if (!FPageMode) return;
    if (!FDataLink->Active() || !IsDataSetActive()) {
        TExStringGrid::SetRowCount(FixedRows() + 1);
        return;
    }
    db::TDataSet* ds = LinkedDataSet();
    const int oldCount = RowCount();
    const bool inserting = ds->State() == TDataSetState::dsInsert;
    // The new count's notice (OnCellsChanged) and a row move's may free the
    // grid.
    const rtl::TFreeWatch alive(this);
    if (inserting && FOldState != TDataSetState::dsInsert) {
        // A new record shows as a row of its own: inserted at the current
        // row, or the last row for an append.  Counted by number: a walk
        // over the records would end the insert.
        TRowMoveKeepsRecord keep(*this);
        int want = RowCount() + 1;
        if (FDataSetType == TDataSetType::dtSequenced) {
            want = CountRecords();
            // The count's walk may free, close or reshape the data set: the
            // rows are counted again on its notice.
            ds = LinkedDataSet();
            if (alive.Gone() || !ds || ds->State() != TDataSetState::dsInsert) return;
            want += FixedRows();
        } else if (ds->RecordCount() <= 1) want = FixedRows() + 1;  // the empty row takes it
        if (want > RowCount()) TExStringGrid::SetRowCount(want);
        ds = LinkedDataSet();
        if (alive.Gone() || !ds) return;
        // An append: the new record's row is the last one shown.
        if (ds->Eof()) {
            const int last = FDataSetType == TDataSetType::dtNonSequenced ? std::min(VisibleRows() + 1, RowCount() - 1)
                                                                           : RowCount() - 1;
            TRecordMoveSelectsNoRow internalSelection(*this, true);
            if (last >= FixedRows() && last != Row()) MoveColRow(Col(), last, true, true);
        }
        if (!alive.Gone()) FRecordChanged = false;
        return;
    }
    // A record being edited or inserted keeps the rows: they are counted
    // again when it is posted or cancelled.
    if (ds->State() != TDataSetState::dsBrowse) return;
    if (FDoNotCountRow && !FNotDeletionUpdate) return;
    Recount();
    ds = LinkedDataSet();
    if (alive.Gone() || !ds) return;
    FRecordChanged = false;
    if (RowCount() < oldCount && FRefreshOnDelete && ds->Active()) {
        TNoRowRecount noRecount(*this);
        TScopedMark suspended(*this, FEditUpdating, true);
        ds->Refresh();
        if (alive.Gone()) return;
        InternalSetRow(std::min(Row(), RowCount() - 1));
        if (alive.Gone()) return;
    }
    if (FDataSetType == TDataSetType::dtSequenced && FDataLink->BufferCount() != VisibleRows() + 1)
        FDataLink->SetBufferCount(VisibleRows() + 1);
}

void TDBExGrid::Resize()
{
    const rtl::TFreeWatch self(this);   // OnResize may free the control
    TExStringGrid::Resize();
    if (self.Gone()) return;
    if (FPageMode && IsDataSetActive()) {
        FDataLink->SetBufferCount(VisibleRows() + 1);
        SyncRowWithRecord();
    }
}

void TDBExGrid::UpdateDisplay()
{
    if (!FPageMode || !IsDataSetActive()) return;
    const int a = FDataLink->ActiveRecord();
    if (Row() - TopRow() < a) SetTopRow(std::max(FixedRows(), TopRow() - (a - (Row() - TopRow()))));
}

// ------------------------------------------------------------ current row

bool TDBExGrid::SelectCell(int aCol, int aRow)
{
    if (FInternalCall) return true;
    const bool page = FPageMode && IsDataSetActive();
    // Every handler below (the validation's, the post's, the move's) may
    // free the grid: the move is then off.  They may free or close the data
    // set too: each step reads it again and the move is off once it is gone.
    const rtl::TFreeWatch alive(this);
    // Leaving a cell whose editor is open validates (and writes) its text.
    if (page && EditorMode() && InplaceEditor() && (aCol != Col() || aRow != Row()) && !FValidatingMove) {
        TScopedMark validating(*this, FValidatingMove, true);
        if (!ValidateCell(InplaceEditor()->EditText()) || alive.Gone()) return false;
    }
    // Leaving the cell in epRow mode writes the pending value first.
    if (page && FEditPostMode == TEditPostMode::epRow && FDataLink->Editing()) FDataLink->UpdateRecord();
    if (alive.Gone()) return false;
    if (page && FDataSetType == TDataSetType::dtNonSequenced && aRow > VisibleRows() + FixedRows()) return false;
    bool allow = TExStringGrid::SelectCell(aCol, aRow);
    if (alive.Gone()) return false;
    if (!page) return allow;
    if (allow && aRow != Row()) {
        if (const auto handler = OnRowChangingDB) handler(this, Row(), aRow, allow);
    }
    if (!allow || alive.Gone() || !IsDataSetActive()) return false;
    if (aRow == Row()) return true;
    if (LinkedDataSet()->State() == TDataSetState::dsInsert)
        return FollowRecordIfRowGone(aRow, LeaveNewRecordRow(aRow, alive), alive);
    if (!FInternalMove && !FExporting) return FollowRecordIfRowGone(aRow, MoveRecordToRow(aRow, alive), alive);
    return true;
}

// The move's post may have taken rows away (the filter hid the record it
// left): the string grid no longer goes to aRow, nor tells of a move, so the
// row follows the record here.
bool TDBExGrid::FollowRecordIfRowGone(int aRow, bool moved, const rtl::TFreeWatch& alive)
{
    if (!moved || alive.Gone() || aRow < RowCount() || !FPendingSync) return moved;
    FPendingSync = false;
    SyncRowWithRecord();
    return !alive.Gone();
}

// Leaving a row that holds a new record: an unchanged one is dropped, a
// changed one posted.
bool TDBExGrid::LeaveNewRecordRow(int aRow, const rtl::TFreeWatch& alive)
{
    const db::TDataSetWatch data(LinkedDataSet());
    const int from = Row();
    bool kept = data.DataSet()->Modified() || !FEditText.empty();
    FEditText.clear();
    try {
        if (kept) data.DataSet()->Post();
        else data.DataSet()->Cancel();
    } catch (const std::exception&) {
        if (db::TDataSet* ds = data.DataSet()) ds->Cancel();
        kept = false;
    }
    if (alive.Gone()) return false;
    FKeyDownAppend = false;
    FNewRecord = false;
    FPendingSync = true;
    if (FDataSetType == TDataSetType::dtSequenced && !FInternalMove) GoToRecordShownAt(aRow, from, kept);
    return true;
}

// The record shown at row aRow becomes current (a row edit is posted first).
// A row chosen (a click) names its record, taken before the post re-sorts or
// filters the rows; a wheel step is a distance, counted after the post.
bool TDBExGrid::MoveRecordToRow(int aRow, const rtl::TFreeWatch& alive)
{
    const int old = Row();
    const int want = FDataSetType == TDataSetType::dtNonSequenced ? aRow - FixedRows() - FDataLink->ActiveRecord()
                                                                  : aRow - old;
    db::TBookmark shown = FRowStepIsDistance ? db::TBookmark{} : PendingEditRowBookmark(aRow, want);
    if (alive.Gone() || !IsDataSetActive()) return false;
    if (FEditPostMode == TEditPostMode::epRow && LinkedDataSet()->State() != TDataSetState::dsBrowse) PostRecord();
    if (alive.Gone() || !IsDataSetActive()) return false;
    // A post whose filter hid the chosen record too: the row's distance.
    if (!shown.empty() && !LinkedDataSet()->BookmarkValid(shown)) shown.clear();
    // A scroll handler of the data set raising inside the move keeps the
    // grid on its row: the record goes back to the one it left.
    db::TRecordReturnScope left(LinkedDataSet());
    int moved = want;
    {
        TRecordMoveKeepsRows keepRows(*this);
        TNoRowRecount noRecount(*this);
        if (shown.empty()) moved = FDataLink->MoveBy(want);
        else left.DataSet()->GotoBookmark(shown);
        FRowStepMovedRecord = true;
    }
    if (alive.Gone() || !left.DataSet() || !IsDataSetActive()) {
        left.Dismiss();
        return false;
    }
    // Enter past the last record (the string grid added a row for it):
    // the new row is a new record.
    const bool append = want > 0 && moved < want && Navigation()->AdvanceOnEnter() &&
                        Navigation()->AdvanceInsert() && left.DataSet()->CanModify();
    if (append) {
        FNewRecord = true;
        left.DataSet()->Append();
        if (alive.Gone() || !left.DataSet()) {
            left.Dismiss();
            return false;
        }
    }
    FPendingSync = true;
    if (OnRowUpdate) {
        // A raising handler keeps the grid on its row: the record goes
        // back to the one that row shows (left's bookmark, wherever the
        // handler moved the cursor before it raised).
        auto cancel = rtl::OnScopeExitCallingOut([this, &left, append, &alive] {
            if (!append) return;
            if (!alive.Gone()) FNewRecord = false;
            if (db::TDataSet* ds = left.DataSet()) ds->Cancel();
        });
        if (const auto handler = OnRowUpdate) handler(this, old, aRow);
        cancel.Dismiss();
    }
    left.Dismiss();
    return true;
}

// With an edit pending, the move's post may re-sort the records, so that
// another record stands at the distance counted from the rows shown: the
// move then goes to the record row aRow shows, by its bookmark.  Empty when
// nothing is pending or the row shows no record.
db::TBookmark TDBExGrid::PendingEditRowBookmark(int aRow, int distance)
{
    db::TDataSet* ds = LinkedDataSet();
    if (distance == 0 || ds->State() != TDataSetState::dsEdit) return {};
    TRowRecordScope row(*this, aRow);
    return row.Seated() ? ds->GetBookmark() : db::TBookmark{};
}

// After a new record at row insertedRow was left for row aRow: the record
// that row showed becomes current (a dropped new record's row went, and
// the records below it moved up by one).
void TDBExGrid::GoToRecordShownAt(int aRow, int insertedRow, bool newRecordKept)
{
    db::TDataSet* ds = LinkedDataSet();
    if (!ds || ds->State() != TDataSetState::dsBrowse || ds->IsEmpty()) return;
    int recNo = aRow - FixedRows() + 1;
    if (!newRecordKept && aRow > insertedRow) --recNo;
    TRecordMoveKeepsRows keepRows(*this);
    ds->SetRecNo(std::clamp(recNo, 1, ds->RecordCount()));
}

void TDBExGrid::SelectionMoved(const gui::TGridRect& oldSel)
{
    const rtl::TFreeWatch alive(this);   // the move's handlers may free the grid
    TExStringGrid::SelectionMoved(oldSel);
    if (alive.Gone()) return;
    if (FPendingSync && !FInternalCall) {
        FPendingSync = false;
        SyncRowWithRecord();
    }
}

// ------------------------------------------------------------- scroll bar

void TDBExGrid::WMVScroll(int code, int thumbPos)
{
    Perform(gui::WM_VSCROLL, static_cast<uint32_t>((code & 0xFFFF) | ((thumbPos & 0xFFFF) << 16)), 0);
}

void TDBExGrid::ModifyScrollBar(int bar, int code, int pos)
{
    db::TDataSet* ds = LinkedDataSet();
    if (bar != gui::SB_VERT || !FPageMode || !IsDataSetActive()) {
        TExStringGrid::ModifyScrollBar(bar, code, pos);
        return;
    }
    if (ds->ControlsDisabled()) return;
    TNoRowRecount noRecount(*this);
    const int oldTop = TopRow();
    int newTop = oldTop;
    // Numbered rows scroll as the string grid's (the thumb only for a
    // sequenced data set); the record then follows by the rows scrolled.
    const bool seq = FDataSetType == TDataSetType::dtSequenced;
    // The scroll's and the record moves' handlers may free the grid.
    const rtl::TFreeWatch alive(this);
    if (seq && (ds->IsSequenced() || (code != gui::SB_THUMBPOSITION && code != gui::SB_THUMBTRACK))) {
        TRowMoveKeepsRecord keep(*this);
        TExStringGrid::ModifyScrollBar(bar, code, pos);
        if (alive.Gone()) return;
        newTop = TopRow();
    }
    // With KeepHorizScroll the columns stay scrolled as they were while the
    // row follows the record (the grid is drawn once, at the end).
    // Run also while an exception is on its way (then a raise of the scroll's
    // handler is dropped, the first one reaching the caller).
    const bool keepLeftCol = Navigation()->KeepHorizScroll();
    if (keepLeftCol) BeginUpdate();
    auto keepLeft = rtl::OnScopeExitCallingOut([this, &alive, keepLeftCol, left = LeftCol()] {
        if (!keepLeftCol || alive.Gone()) return;
        auto ended = rtl::OnScopeExitCallingOut([this, &alive] {
            if (!alive.Gone()) EndUpdate();
        });
        if (LeftCol() != left) SetLeftCol(left);
    });
    MoveRecordByScroll(code, pos, oldTop, newTop);
    if (!alive.Gone()) SyncRowWithRecord();
}

// R buffered records, b the active one; every move is one of the data set.
void TDBExGrid::MoveRecordByScroll(int code, int pos, int oldTop, int newTop)
{
    db::TDataSet* ds = LinkedDataSet();
    const bool seq = FDataSetType == TDataSetType::dtSequenced;
    const int v = VisibleRows();
    const int r = FDataLink->RecordCount();
    int b = FDataLink->ActiveRecord();
    switch (code) {
    case gui::SB_LINEUP:
        if (b > 0 && FDataLink->BufferCount() == b + 1) --b;
        FDataLink->MoveBy(-(b + 1));
        break;
    case gui::SB_LINEDOWN: {
        const rtl::TFreeWatch alive(this);   // the first move's handlers may free the grid
        int moved;
        {
            TRecordMoveKeepsRows keepRows(*this);
            moved = FDataLink->MoveBy(r - b);
        }
        if (alive.Gone()) break;
        if (moved == 0) {
            FDataLink->MoveBy(1);
            if (!seq && !alive.Gone()) SyncRowWithRecord();
        } else if (moved > 1) {
            FDataLink->MoveBy(-1);
        } else {
            SyncRowWithRecord();
        }
        break;
    }
    case gui::SB_PAGEUP:
        FDataLink->MoveBy(seq ? newTop - oldTop - (b + 1) : -v);
        break;
    case gui::SB_PAGEDOWN:
        FDataLink->MoveBy(seq ? newTop - oldTop + r - b : v);
        break;
    case gui::SB_THUMBPOSITION:
    case gui::SB_THUMBTRACK:
        if (!seq || !ds->IsSequenced()) {
            switch (pos & 0xFFFF) {
            case 0: ds->First(); break;
            case 1: FDataLink->MoveBy(-v); break;
            case 3: FDataLink->MoveBy(v); break;
            case 4: ds->Last(); break;
            default: break;
            }
        } else {
            // The string grid moved its top row with the thumb; the record
            // moves by as many rows, kept inside the rows now shown.
            const int a = newTop - oldTop;
            if (a > 0) FDataLink->MoveBy(r - b + a - 1);
            else if (a < 0) FDataLink->MoveBy(a - b);
        }
        break;
    case gui::SB_TOP: ds->First(); break;
    case gui::SB_BOTTOM: ds->Last(); break;
    default: break;
    }
}

// ------------------------------------------------------------------- keys

// A new record: an untouched one is dropped, a changed one posted; a
// record being edited is posted.
void TDBExGrid::EndRecordEdit()
{
    db::TDataSet* ds = LinkedDataSet();
    if (ds->State() == TDataSetState::dsInsert) {
        const rtl::TFreeWatch alive(this);   // the post's or the cancel's handlers may free the grid
        if (ds->Modified() || !FEditText.empty()) PostRecord();
        else ds->Cancel();
        if (alive.Gone()) return;
        FEditText.clear();
        FKeyDownAppend = false;
        FNewRecord = false;
    } else if (ds->State() == TDataSetState::dsEdit) {
        PostRecord();
    }
}

void TDBExGrid::AppendByKey()
{
    db::TDataSet* ds = LinkedDataSet();
    FNewRecord = true;
    FKeyDownAppend = true;
    const rtl::TFreeWatch alive(this);   // the append's handlers may free the grid
    ds->Append();
    if (alive.Gone()) return;
    if (FDataSetType == TDataSetType::dtSequenced) InternalSetRow(std::min(Row() + 1, RowCount() - 1));
    SyncRowWithRecord();
    FKeyDownAppend = true;
}

// One key in page mode, step by step: keys are ignored while the data
// set's controls are disabled (but Left and Right); row counting waits
// until the key is handled; a key that moves the record first ends the
// cell's editing; then the key's own step runs and says how it ended.
class TDBGridKeyDown {
public:
    TDBGridKeyDown(TDBExGrid& grid, uint16_t& key, gui::TShiftState shift);
    void Run();

private:
    // How a key's step ended: handled by this grid (the key is consumed,
    // OnKeyDown sees it and the rows follow the record), consumed without
    // a report, or passed on to the string grid's handling.
    enum class TOutcome { koHandled, koConsumed, koPassedOn };

    TDBExGrid& G;
    // The grid's data set, read again at each use: a handler reached from
    // the key may free, close or reopen it.
    db::TDataSet* DS() const { return G.LinkedDataSet(); }
    bool DataGone() const { return Alive.Gone() || !DS() || !DS()->Active(); }
    uint16_t& Key;
    const uint16_t Pressed;
    const gui::TShiftState Shift;
    const bool Ctrl, Alt, ShiftDown;
    const int EntryLeftCol;
    // End went to the last record.
    bool ToLast = false;
    // The key moved through the records (Page Up and Down, Home and End to
    // the first or last record, Up, Down).
    bool Moved = false;
    // A caller's handler reached from the key (a data set's event, a post,
    // OnKeyDown) may free the grid: the key then ends without touching it.
    const rtl::TFreeWatch Alive;

    bool IgnoredWhileDisabled() const;
    bool FirstLastRowKeys() const;
    bool MovesRecord() const;
    bool EndEditingBeforeMove();
    bool LeaveNewRecord();
    TOutcome Step();
    TOutcome Page();
    TOutcome HomeEnd();
    TOutcome Up();
    TOutcome Down();
    void AppendOnDown();
    TOutcome Enter();
    TOutcome Escape();
    TOutcome Insert();
    TOutcome Delete();
    void ReportAndFollow();
    void PassOn();
};

TDBGridKeyDown::TDBGridKeyDown(TDBExGrid& grid, uint16_t& key, gui::TShiftState shift)
    : G(grid), Key(key), Pressed(key), Shift(shift),
      Ctrl(shift.Contains(gui::TShiftStateItem::ssCtrl)), Alt(shift.Contains(gui::TShiftStateItem::ssAlt)),
      ShiftDown(shift.Contains(gui::TShiftStateItem::ssShift)), EntryLeftCol(grid.LeftCol()), Alive(&grid)
{
}

void TDBGridKeyDown::Run()
{
    if (IgnoredWhileDisabled()) {
        Key = 0;
        return;
    }
    TDBExGrid::TNoRowRecount noRecount(G);
    if (MovesRecord() && (!EndEditingBeforeMove() || DataGone())) {
        Key = 0;
        return;
    }
    const TOutcome outcome = Step();
    if (Alive.Gone()) {
        Key = 0;
        return;
    }
    switch (outcome) {
    case TOutcome::koPassedOn: PassOn(); return;
    case TOutcome::koConsumed: Key = 0; return;
    case TOutcome::koHandled: ReportAndFollow(); return;
    }
}

bool TDBGridKeyDown::IgnoredWhileDisabled() const
{
    return DS()->ControlsDisabled() && Key != gui::VK_LEFT && Key != gui::VK_RIGHT;
}

// Home and End go to the first and last record (Ctrl always).
bool TDBGridKeyDown::FirstLastRowKeys() const
{
    return Ctrl || G.Navigation()->HomeEndKey() == grid::THomeEndAction::heFirstLastRow;
}

bool TDBGridKeyDown::MovesRecord() const
{
    return Key == gui::VK_UP || Key == gui::VK_DOWN || Key == gui::VK_PRIOR || Key == gui::VK_NEXT ||
           ((Key == gui::VK_HOME || Key == gui::VK_END) && FirstLastRowKeys());
}

// A move away from the cell first ends its editing: the typed value is
// validated (and written) before the record moves.  False: refused.
bool TDBGridKeyDown::EndEditingBeforeMove()
{
    if (!G.EditorMode() || !G.InplaceEditor()) return true;
    if (!G.ValidateCell(G.InplaceEditor()->EditText())) return false;
    G.HideEditor();
    return true;
}

// Leaving the record's row ends its edit.  True when a new record was left.
bool TDBGridKeyDown::LeaveNewRecord()
{
    const bool wasNew = DS()->State() == TDataSetState::dsInsert;
    G.EndRecordEdit();
    return wasNew;
}

TDBGridKeyDown::TOutcome TDBGridKeyDown::Step()
{
    switch (Pressed) {
    case gui::VK_PRIOR:
    case gui::VK_NEXT: return Page();
    case gui::VK_HOME:
    case gui::VK_END: return HomeEnd();
    case gui::VK_UP: return Up();
    case gui::VK_DOWN: return Down();
    case gui::VK_RETURN: return Enter();
    case gui::VK_ESCAPE: return Escape();
    case gui::VK_INSERT: return Insert();
    case gui::VK_DELETE: return Delete();
    default: return TOutcome::koPassedOn;
    }
}

// Page Up and Page Down: the data set moves by a buffer's worth of records.
TDBGridKeyDown::TOutcome TDBGridKeyDown::Page()
{
    Moved = true;
    LeaveNewRecord();
    if (Alive.Gone()) return TOutcome::koHandled;
    const int n = G.FDataLink->BufferCount();
    grid::TGridUpdateScope lock(G);
    G.FDataLink->MoveBy(Pressed == gui::VK_PRIOR ? -n : n);
    return TOutcome::koHandled;
}

TDBGridKeyDown::TOutcome TDBGridKeyDown::HomeEnd()
{
    if (!FirstLastRowKeys()) return TOutcome::koPassedOn;
    Moved = true;
    LeaveNewRecord();
    if (DataGone()) return TOutcome::koHandled;
    if (Pressed == gui::VK_HOME) {
        DS()->First();
    } else {
        DS()->Last();
        ToLast = true;
    }
    return TOutcome::koHandled;
}

// Up moves back by one record; leaving an untouched new record (which goes)
// is the move.
TDBGridKeyDown::TOutcome TDBGridKeyDown::Up()
{
    Moved = true;
    const bool untouchedNew =
        DS()->State() == TDataSetState::dsInsert && !DS()->Modified() && G.FEditText.empty();
    LeaveNewRecord();
    if (!untouchedNew && !Alive.Gone()) G.FDataLink->MoveBy(-1);
    return TOutcome::koHandled;
}

// Down moves on by one record; at the end it may append one.  A pending
// append (and an untouched new record) does not move.
TDBGridKeyDown::TOutcome TDBGridKeyDown::Down()
{
    Moved = true;
    if (G.FKeyDownAppend) return TOutcome::koHandled;
    if (DS()->State() == TDataSetState::dsInsert) {
        if (!DS()->Modified() && G.FEditText.empty()) return TOutcome::koHandled;
        G.PostRecord();
    } else if (DS()->State() == TDataSetState::dsEdit) {
        G.PostRecord();
    }
    if (DataGone()) return TOutcome::koHandled;
    int moved;
    {
        // Over a footer the row may not stand where the window puts it:
        // the record's move does not select rows of its own.
        const bool overFooter = G.FDataSetType == TDataSetType::dtNonSequenced && G.FooterBelowRows();
        TDBExGrid::TRecordMoveSelectsNoRow noSelect(G, overFooter);
        moved = G.FDataLink->MoveBy(1);
    }
    if (moved == 0 && !DataGone()) AppendOnDown();
    return TOutcome::koHandled;
}

void TDBGridKeyDown::AppendOnDown()
{
    if (G.Navigation()->AppendOnArrowDown()) {
        if (Ctrl || ShiftDown || Alt || !DS()->CanModify()) return;
        G.AppendByKey();
        if (Alive.Gone()) return;
        if (const auto handler = G.OnAutoAddRow) handler(&G, G.RowCount() - G.FixedFooters() - 1);
    } else if (DS()->Eof() && !DS()->Bof()) {
        // At the end: one record back and forward again refreshes the
        // link's window on the last record.
        const int back = G.FDataLink->MoveBy(-1);
        if (!Alive.Gone()) G.FDataLink->MoveBy(-back);
    }
}

// Enter on an untouched new record in epCell mode cancels it; otherwise
// the editing keys of the string grid.
TDBGridKeyDown::TOutcome TDBGridKeyDown::Enter()
{
    if (DS()->State() != TDataSetState::dsInsert || DS()->Modified() || !G.FEditText.empty() ||
        G.FEditPostMode != TEditPostMode::epCell)
        return TOutcome::koPassedOn;
    TDBExGrid::TScopedMark ending(G, G.FCancelEditReturn, true);
    DS()->Cancel();
    if (Alive.Gone()) return TOutcome::koHandled;
    G.FKeyDownAppend = false;
    G.FNewRecord = false;
    return TOutcome::koHandled;
}

TDBGridKeyDown::TOutcome TDBGridKeyDown::Escape()
{
    if (G.EditorMode()) G.HideEditor();
    if (!Alive.Gone()) G.FDataLink->Reset();
    if (Alive.Gone()) return TOutcome::koHandled;
    G.FEditText.clear();
    G.FKeyDownAppend = false;
    return TOutcome::koHandled;
}

// Insert adds a record at the current row when allowed (reported also
// when refused).
TDBGridKeyDown::TOutcome TDBGridKeyDown::Insert()
{
    if (!G.Navigation()->AllowInsertRow() || Ctrl || ShiftDown || Alt || !DS()->CanModify())
        return TOutcome::koHandled;
    bool can = true;
    G.CanInsertRow(G.Row(), can);
    if (DataGone()) return TOutcome::koHandled;
    if (can) {
        G.FNewRecord = true;
        DS()->Insert();
        if (Alive.Gone()) return TOutcome::koHandled;
        G.SyncRowWithRecord();
        // The new record's row, as the string grid reports an inserted row.
        if (const auto handler = G.OnAutoInsertRow) handler(&G, G.Row());
    }
    return TOutcome::koHandled;
}

// Delete removes the current record when allowed; the deletion's data
// change recounts the rows.
TDBGridKeyDown::TOutcome TDBGridKeyDown::Delete()
{
    if (!G.Navigation()->AllowDeleteRow() || Alt || G.EditorMode()) return TOutcome::koPassedOn;
    bool can = DS()->CanModify();
    if (can) {
        if (const auto handler = G.OnCanDeleteRow) handler(&G, G.Row(), can);
    }
    if (DataGone()) return TOutcome::koConsumed;
    if (can && !DS()->IsEmpty()) {
        G.FDoNotCountRow = false;
        G.FNotDeletionUpdate = true;
        DS()->Delete();
    }
    return TOutcome::koConsumed;
}

// A handled key: OnKeyDown sees it once, the rows follow the record (with
// KeepHorizScroll the columns stay scrolled as at the key's start), and
// after End the last record's row stays clear of the floating footer drawn
// over the bottom of the grid.
void TDBGridKeyDown::ReportAndFollow()
{
    Key = 0;
    if (G.OnKeyDown) {
        uint16_t k = Pressed;
        if (const auto handler = G.OnKeyDown) handler(&G, k, Shift);
        if (Alive.Gone()) return;
    }
    G.SyncRowWithRecord();
    if (Moved && G.Navigation()->KeepHorizScroll() && G.LeftCol() != EntryLeftCol) G.SetLeftCol(EntryLeftCol);
    if (ToLast) G.KeepRowClearOfFloatingFooter();
}

// Other keys are the string grid's; with ActiveCellShow the headers of the
// column left and of the column reached are drawn again.
void TDBGridKeyDown::PassOn()
{
    const int oldCol = G.Col();
    G.TExStringGrid::KeyDown(Key, Shift);
    if (Alive.Gone() || !G.ActiveCellShow()) return;
    G.RepaintCell(oldCol, 0);
    G.RepaintCell(G.Col(), 0);
}

void TDBExGrid::KeyDown(uint16_t& key, gui::TShiftState shift)
{
    if (!FPageMode || !IsDataSetActive()) {
        TExStringGrid::KeyDown(key, shift);
        return;
    }
    TDBGridKeyDown(*this, key, shift).Run();
}

// ------------------------------------------------------------------ wheel

// Page mode ignores the wheel while the data set's controls are disabled.
// Otherwise the string grid's step moves the row and the record follows it;
// in the non-sequenced window WheelMoved reports the step as not handled
// and the record then moves by one itself when the step moved none (the
// row stood at the window's edge).
bool TDBExGrid::DoMouseWheelDown(gui::TShiftState shift, gui::TPoint mousePos)
{
    return WheelStep(1, [&] { return TExStringGrid::DoMouseWheelDown(shift, mousePos); });
}

bool TDBExGrid::DoMouseWheelUp(gui::TShiftState shift, gui::TPoint mousePos)
{
    return WheelStep(-1, [&] { return TExStringGrid::DoMouseWheelUp(shift, mousePos); });
}

// The string grid's step, then the record's own one when needed; the
// handlers of either (a row move's, the data set's) may free the grid.
template <class F>
bool TDBExGrid::WheelStep(int direction, F stringGridStep)
{
    if (FPageMode && IsDataSetActive() && LinkedDataSet()->ControlsDisabled()) return true;
    FWheelRowDelta = 0;
    FRowStepMovedRecord = false;
    const rtl::TFreeWatch alive(this);
    {
        const TScopedMark byDistance(*this, FRowStepIsDistance, true);
        if (stringGridStep() || alive.Gone()) return true;
    }
    // The row's step moved the record already where the window then put
    // the row back (a post the filter hid left the row's record in place).
    if (FWheelRowDelta == 0 && !FRowStepMovedRecord) FDataLink->MoveBy(direction);
    if (!alive.Gone()) SyncRowWithRecord();
    return true;
}

void TDBExGrid::WheelMoved(int rowDelta, bool& handled)
{
    if (!FPageMode || !IsDataSetActive() || FDataSetType != TDataSetType::dtNonSequenced) return;
    FWheelRowDelta = rowDelta;
    handled = false;
}


// In page mode the wheel moves the selection: the scrolling action would
// leave the record behind.
void TDBExGrid::MouseActionsChanged()
{
    TExStringGrid::MouseActionsChanged();
    if (FPageMode && MouseActions()->WheelAction() == grid::TWheelAction::waScroll)
        MouseActions()->SetWheelAction(grid::TWheelAction::waMoveSelection);
}

void TDBExGrid::MouseUp(gui::TMouseButton button, gui::TShiftState shift, int x, int y)
{
    const rtl::TFreeWatch alive(this);   // a click's handlers may free the grid
    TExStringGrid::MouseUp(button, shift, x, y);
    if (alive.Gone()) return;
    if (FPageMode && IsDataSetActive() && FDataSetType == TDataSetType::dtNonSequenced) ShowWindowOnScrollBar();
}

// -------------------------------------------------------- record indicator

void TDBExGrid::DrawCell(int aCol, int aRow, const gui::TRect& rect, grid::TGridDrawState state)
{
    const rtl::TFreeWatch self(this);  // the drawing's handlers may free the grid
    TExStringGrid::DrawCell(aCol, aRow, rect, state);
    if (self.Gone()) return;
    if (!FPageMode || !IsDataSetActive() || aCol != 0 || aRow != Row() || !FShowDBIndicator ||
        FixedCols() == 0 || aRow < FixedRows())
        return;
    gui::TCanvas* cv = Canvas();
    cv->Pen()->SetColor(gui::clBlack);
    cv->Pen()->SetWidth(1);
    cv->Brush()->SetColor(gui::clBlack);
    const int h = rect.Bottom - rect.Top;
    const int y0 = rect.Top + (VAlignment() == grid::TVAlignment::vtaTop      ? 1
                               : VAlignment() == grid::TVAlignment::vtaCenter ? (h - 11) / 2
                                                                              : h - 13);
    const int x0 = rect.Left + 3;
    auto line = [&](int x1, int y1, int x2, int y2) {
        cv->MoveTo(x0 + x1, y0 + y1);
        cv->LineTo(x0 + x2, y0 + y2);
    };
    switch (LinkedDataSet()->State()) {
    case TDataSetState::dsEdit:
        line(2, 1, 2, 9);
        line(3, 1, 3, 9);
        line(0, 0, 2, 0);
        line(4, 0, 6, 0);
        line(0, 9, 2, 9);
        line(4, 9, 6, 9);
        break;
    case TDataSetState::dsInsert:
        line(0, 4, 6, 4);
        line(1, 2, 5, 7);
        line(1, 6, 5, 1);
        break;
    default:
        cv->Polygon({{x0, y0}, {x0, y0 + 10}, {x0 + 5, y0 + 5}});
        break;
    }
}

// -------------------------------------------------- export and import runs

// An export run walks the records through the grid's rows: the data set's
// controls and the grid's updates wait meanwhile, and its end leaves data
// set, buffer position and top row as they were.
void TDBExGrid::ExportNotification(grid::TGridExportState state, int aRow)
{
    TExStringGrid::ExportNotification(state, aRow);
    const bool ending =
        state == grid::TGridExportState::esExportDone || state == grid::TGridExportState::esExportFail;
    // A run started inside a running one nests in it (see StartInnerExport).
    if (state == grid::TGridExportState::esExportStart && FExporting) {
        StartInnerExport();
        return;
    }
    if (ending && !FInnerExports.empty()) {
        EndInnerExport();
        return;
    }
    // The end of a run gives back what its start took (the data set's
    // controls, the grid's updates), also when a handler closed the data set
    // or let go of it on the way.
    if (ending && FExporting) {
        // A run whose records a handler reshaped on its last row gave
        // what it made of other records: refused after the run's end.
        // A run started in page mode is checked in whatever mode a handler
        // switched the grid to.
        const bool kept = ExportShapeKept();
        FinishExport(state);
        if (!kept) throw rtl::Exception(dbexgrid::kReshapedRun);
        return;
    }
    if (!FPageMode && !FExporting) return;
    if (!IsDataSetActive()) {
        RefuseChangedRun();
        return;
    }
    db::TDataSet* ds = LinkedDataSet();
    switch (state) {
    case grid::TGridExportState::esExportStart: StartExport(ds); break;
    case grid::TGridExportState::esExportNewRow:
    case grid::TGridExportState::esExportSelRow:
        if (!ExportShapeKept()) RefuseChangedRun();
        ExportRow(ds, state, aRow);
        break;
    default: break;
    }
}

// A run goes through the records as they were when it started: once a
// handler closed the data set, or added, deleted, filtered or reordered
// records, what it would give (a file, a sum) would be made of other records
// than the rows; it stops with an error instead, before a file is written.
void TDBExGrid::RefuseChangedRun()
{
    if (FExporting) throw rtl::Exception(dbexgrid::kReshapedRun);
}

bool TDBExGrid::ExportShapeKept() const
{
    const db::TDataSet* ds = ExportDataSetLeft();
    return ds && ds == LinkedDataSet() && ds->Active() && ds->ShapeStamp() == FExportShape &&
           FColumnTargets == FExportTargets;
}

void TDBExGrid::RecountAfterReshapedRun(db::TDataSet* ds)
{
    if (ds->Active() && ds->ShapeStamp() != FExportShape) Recount();
}

db::TDataSet* TDBExGrid::ExportDataSetLeft() const
{
    return FExportWatch && !FExportWatch->Gone() ? FExportDataSet : nullptr;
}

void TDBExGrid::FinishExport(grid::TGridExportState state)
{
    db::TDataSet* ds = ExportDataSetLeft();
    FExportDataSet = nullptr;
    FExportWatch.reset();
    if (ds && ds->Active() && ds == LinkedDataSet()) {
        if (state == grid::TGridExportState::esExportDone) EndExport(ds);
        else EndFailedExport(ds);
        return;
    }
    EndLostExport(ds);
}

// The end of a run whose data set a handler closed, freed or let go of:
// there is no record to go back to; the data set's controls (of one still
// there) and the grid's updates come back.
void TDBExGrid::EndLostExport(db::TDataSet* ds)
{
    FExporting = false;
    FSelExport = false;
    FExportRow = -1;
    FOldPosition.clear();
    auto updates = rtl::OnScopeExitCallingOut([this] { EndUpdate(); });
    if (ds) ReleaseExportControls(ds);
    else if (FMustEnableControls > 0) --FMustEnableControls;
}

void TDBExGrid::StartExport(db::TDataSet* ds)
{
    // The run moves through the records, which would end a pending edit
    // anyway: it ends here as leaving the row ends it, so that the run
    // comes back to a record that still exists.
    EndRecordEdit();
    FExporting = true;
    FSelExport = false;
    FExportRow = -1;
    FOldIsEOF = ds->Eof();
    FOldIsBOF = ds->Bof();
    FExportDataSet = ds;
    FExportWatch = std::make_unique<rtl::TFreeWatch>(ds);
    FExportShape = ds->ShapeStamp();
    FExportTargets = FColumnTargets;
    ds->DisableControls();
    ++FMustEnableControls;
    BeginUpdate();
    FOldAR = FDataLink->ActiveRecord();
    FOldPosition = ds->GetBookmark();
    FOldTopRow = TopRow();
}

// A run started from inside a running one (a sum from a cell handler of a
// save, or from the data set's AfterScroll during another run) walks the
// same records: it keeps the row the outer run is on and its record, and
// gives them back at its end, so that the outer run goes on where it was.
// Only the outermost run takes and gives back the data set's controls, the
// grid's updates and the record the user was on.
void TDBExGrid::StartInnerExport()
{
    db::TDataSet* ds = ExportDataSetLeft();
    FInnerExports.push_back({FExportRow, FSelExport, ds && ds->Active() ? ds->GetBookmark() : db::TBookmark{}});
    FExportRow = -1;
    FSelExport = false;
}

void TDBExGrid::EndInnerExport()
{
    const TOuterExport outer = std::move(FInnerExports.back());
    FInnerExports.pop_back();
    FExportRow = outer.Row;
    FSelExport = outer.SelExport;
    db::TDataSet* ds = ExportDataSetLeft();
    if (ds && ds->Active() && !outer.Position.empty() && ds->BookmarkValid(outer.Position)) {
        TRecordMoveKeepsRows keepRows(*this);
        ds->GotoBookmark(outer.Position);
    }
}

// The row's record becomes current, while the grid waits.
void TDBExGrid::ExportRow(db::TDataSet* ds, grid::TGridExportState state, int aRow)
{
    if (aRow < FixedRows()) return;
    const int previous = FExportRow;
    FExportRow = aRow;
    if (FDataSetType == TDataSetType::dtSequenced) {
        ds->SetRecNo(aRow - FixedRows() + 1);
        return;
    }
    // Without record numbers: selected rows count from the saved position,
    // other rows from the first record.
    if (state == grid::TGridExportState::esExportSelRow) FSelExport = true;
    if (FSelExport && !FOldPosition.empty()) {
        ds->GotoBookmark(FOldPosition);
        if (aRow - Row() > 0) ds->MoveBy(aRow - Row());
    } else if (previous >= FixedRows() && aRow > previous) {
        // The next row of a run down the rows: the record after the one
        // written (the same record as counted from the first, in one step).
        ds->MoveBy(aRow - previous);
    } else {
        ds->First();
        if (aRow - FixedRows() > 0) ds->MoveBy(aRow - FixedRows());
    }
}

void TDBExGrid::EndExport(db::TDataSet* ds)
{
    FExporting = false;
    FSelExport = false;
    FExportRow = -1;
    // The way back to the record calls out: a handler there may free the
    // grid or the data set.  The controls go back to a data set that stands.
    const rtl::TFreeWatch alive(this);
    const db::TDataSetWatch data(ds);
    const bool owesControls = FMustEnableControls > 0;
    const auto going = [&] { return !alive.Gone() && data.DataSet(); };
    {
        // Controls and updates come back however the way back to the old
        // record ends (its AfterScroll may raise; so may an earlier run's).
        auto updates = rtl::OnScopeExitCallingOut([this, &alive] {
            if (!alive.Gone()) EndUpdate();
        });
        auto controls = rtl::OnScopeExitCallingOut([this, &alive, &data, owesControls] {
            db::TDataSet* d = data.DataSet();
            if (!alive.Gone()) {
                if (d) ReleaseExportControls(d);
                else if (FMustEnableControls > 0) --FMustEnableControls;
            } else if (d && owesControls && d->ControlsDisabled()) {
                d->EnableControls();
            }
        });
        if (!FOldPosition.empty()) {
            const db::TBookmark position = std::move(FOldPosition);
            FOldPosition.clear();
            if (ds->BookmarkValid(position)) {
                TRecordMoveKeepsRows keepRows(*this);
                ds->GotoBookmark(position);
            }
            if (!going()) return;
            {
                TNoRowRecount noRecount(*this);
                controls.Run();
            }
            if (!going()) return;
            RecountAfterReshapedRun(ds);
            if (!going()) return;
            RestoreLinkWindow();
            if (going() && FOldIsEOF) ds->Next();
            if (going() && FOldIsBOF) ds->Prior();
        }
    }
    if (!going()) return;
    SyncRowWithRecord();
    if (alive.Gone()) return;
    if (FOldTopRow >= 0 && FDataSetType == TDataSetType::dtSequenced) {
        TRowMoveKeepsRecord keep(*this);
        SetTopRow(FOldTopRow);
    }
}

// The data set's controls, disabled when the run started, enabled again once.
void TDBExGrid::ReleaseExportControls(db::TDataSet* ds)
{
    if (FMustEnableControls > 0 && ds->ControlsDisabled()) {
        --FMustEnableControls;
        ds->EnableControls();
    }
}

// The current record back at its old place in the link's window: moved
// past the window's far side and back, so that the window comes round it
// as before the run.
void TDBExGrid::RestoreLinkWindow()
{
    const int p = FDataLink->ActiveRecord();
    if (p == FOldAR || FOldAR < 0) return;
    TRecordMoveKeepsRows keepRows(*this);
    if (p > FOldAR) {
        const int d = FDataLink->MoveBy(FDataLink->BufferCount() - FOldAR);
        FDataLink->MoveBy(-d);
    } else {
        const int d = FDataLink->MoveBy(-FOldAR);
        FDataLink->MoveBy(-d);
    }
}

// A run that found what it looked for: the data set stays at the record
// it reached; the grid's row follows it once controls and updates are back.
void TDBExGrid::EndFailedExport(db::TDataSet* ds)
{
    FExporting = false;
    FSelExport = false;
    FExportRow = -1;
    FOldPosition.clear();
    // Enabling the controls tells the data sources, whose handlers may free
    // the grid.
    const rtl::TFreeWatch alive(this);
    const db::TDataSetWatch data(ds);
    {
        auto updates = rtl::OnScopeExitCallingOut([this, &alive] {
            if (!alive.Gone()) EndUpdate();
        });
        TNoRowRecount noRecount(*this);
        ReleaseExportControls(ds);
    }
    if (alive.Gone()) return;
    if (data.DataSet()) RecountAfterReshapedRun(ds);
    if (!alive.Gone()) SyncRowWithRecord();
}

void TDBExGrid::ImportNotification(grid::TGridImportState state, int aRow)
{
    TExStringGrid::ImportNotification(state, aRow);
    if (!FPageMode || !IsDataSetActive() || FDataSetType != TDataSetType::dtNonSequenced) return;
    db::TDataSet* ds = LinkedDataSet();
    switch (state) {
    case grid::TGridImportState::isImportStart:
        // The rows' records are reached by moving, which ends a pending edit.
        EndRecordEdit();
        FSelImport = false;
        FSelRow = Row();
        FImportPos = ds->GetBookmark();
        break;
    case grid::TGridImportState::isImportSelRow:
        FSelImport = true;
        [[fallthrough]];
    case grid::TGridImportState::isImportNewRow:
        if (FSelImport && ds->BookmarkValid(FImportPos)) {
            ds->GotoBookmark(FImportPos);
            if (aRow - FSelRow > 0) ds->MoveBy(aRow - FSelRow);
        } else {
            ds->First();
            if (aRow - FixedRows() > 0) ds->MoveBy(aRow - FixedRows());
        }
        break;
    case grid::TGridImportState::isImportDone:
        FSelImport = false;
        break;
    }
}

} // namespace gridio
