// TUxDBGrid: keys, mouse and the multi-selection of records.
#include "dbgrids/UxDBGrid.h"

#include <algorithm>
#include <utility>

#include "platform/db/DataSetScopes.h"
#include "platform/gui/Dialogs.h"
#include "platform/gui/Forms.h"
#include "platform/rtl/Strings.h"
#include "platform/rtl/Destruction.h"
#include "platform/rtl/ScopeGuard.h"

namespace dbgrids {

using namespace gui;
using O = TDBGridOption;

namespace {
// A cell or title hint stays 250 ms longer for each character it shows.
constexpr int kHintMsPerChar = 250;

bool Only(TShiftState shift, TShiftStateItem key)
{
    TShiftState mods = shift * TShiftState{TShiftStateItem::ssShift, TShiftStateItem::ssCtrl, TShiftStateItem::ssAlt};
    return mods == TShiftState{key};
}
} // namespace

void TUxDBGrid::ClearSelectionOnMove()
{
    if (FClearSelection) SelectedRows()->Clear();
    FSelecting = false;
    Invalidate();
}

void TUxDBGrid::SelectAll()
{
    if (!FMultiSelect || !DataLink()->Active()) return;
    db::TDataSet* ds = DataSource()->DataSet();
    if (ds->IsEmpty()) return;
    // The walk's scroll handlers may free the grid or the data set: the walk
    // stops there and selects nothing.
    const rtl::TFreeWatch self(this);
    {
        // The walk only looks: a handler raising on the way leaves nothing
        // selected and the data set on its record, its controls back.
        db::TControlsDisabledScope quiet(ds);
        db::TRecordReturnScope back(ds);
        auto standing = [&] { return !self.Gone() && quiet.DataSet(); };
        // Collected first and added in one step (records already selected
        // would make adding them one by one slow on a large table).
        std::vector<db::TBookmark> marks;
        for (ds->First(); standing() && !ds->Eof(); ds->Next()) marks.push_back(ds->GetBookmark());
        if (!standing()) return;
        SelectedRows()->SelectBookmarks(std::move(marks));
    }
    if (!self.Gone()) Invalidate();
}

void TUxDBGrid::UnselectAll()
{
    if (!FMultiSelect) return;
    SelectedRows()->Clear();
    FSelecting = false;
    Invalidate();
}

void TUxDBGrid::ToggleRowSelection()
{
    if (!FMultiSelect || !DataLink()->Active()) return;
    SelectedRows()->SetCurrentRowSelected(!SelectedRows()->CurrentRowSelected());
    Invalidate();
}

void TUxDBGrid::GotoSelection(int index)
{
    if (!FMultiSelect || !DataLink()->Active() || index < 0 || index >= SelCount()) return;
    DataSource()->DataSet()->GotoBookmark(SelectedRows()->Items(index));
}

void TUxDBGrid::DeleteRecords()
{
    db::TDataSet* ds = DataSource()->DataSet();
    TBookmarkList* rows = SelectedRows();
    if (rows->Count() == 0) {
        ds->Delete();
        return;
    }
    // The data set deletes them all or none (a BeforeDelete that refuses
    // one keeps every record), in one pass however they are spread; one
    // batch, so that a file-backed data set writes them in one transaction.
    std::vector<db::TBookmark> marks;
    marks.reserve(static_cast<std::size_t>(rows->Count()));
    for (int i = 0; i < rows->Count(); ++i) marks.push_back(rows->Items(i));
    const db::TBookmark here = ds->GetBookmark();
    // The data set's handlers may free the grid (and its selection) or the
    // data set itself (and its batch): only what stands is given back.
    const rtl::TFreeWatch self(this);
    db::TControlsDisabledScope quiet(ds);
    ds->BeginBatch();
    try {
        ds->DeleteRecords(marks);
        if (quiet.DataSet()) ds->EndBatch();
    } catch (...) {
        if (quiet.DataSet()) {
            try {
                ds->EndBatch();
            } catch (...) {
            }
            // A commit the file refused brings the records back: the cursor
            // goes back to the record it stood on.
            if (ds->BookmarkValid(here)) ds->GotoBookmark(here);
        }
        if (!self.Gone()) rows->Refresh();
        throw;
    }
    if (!self.Gone()) rows->Clear();
}

bool TUxDBGrid::ConfirmDelete()
{
    if (!Options().Contains(O::dgConfirmDelete)) return true;
    std::string question = SelCount() < 2 ? "Datensatz löschen?" : "Alle markierten Datensätze löschen?";
    // pump: the answer is the last step; the caller watches the grid
    return MessageDlg(question, TMsgDlgType::mtConfirmation, {TMsgDlgBtn::mbYes, TMsgDlgBtn::mbNo}) == mrYes;
}

void TUxDBGrid::MoveWithSelection(bool shiftHeld, int delta)
{
    db::TDataSet* ds = DataSource()->DataSet();
    if (!FMultiSelect || !DataLink()->Active()) {
        ds->MoveBy(delta);
        return;
    }
    if (!shiftHeld) {
        ClearSelectionOnMove();
        ds->MoveBy(delta);
        return;
    }
    ExtendSelectionBy(delta);
}

void TUxDBGrid::ExtendSelectionBy(int delta)
{
    db::TDataSet* ds = DataSource()->DataSet();
    // An anchor whose record is gone (deleted since) starts the selection afresh.
    if (FSelecting && !ds->BookmarkValid(FSelectionAnchor)) FSelecting = false;
    const TSelectionStep before{FSelecting, FSelectionAnchor, SelectedRows()->CurrentRowSelected()};
    const db::TBookmark from = ds->GetBookmark();
    if (!FSelecting) {
        FSelectionAnchor = from;
        SelectedRows()->SetCurrentRowSelected(true);
        FSelecting = true;
    }
    // Towards the anchor the record left drops out of the run; away from it
    // the record landed on joins it, also when a handler of the move raises
    // after the move (a run with a gap is no Shift range).  A move refused
    // before it happened leaves the selection as before the key.  The data
    // set's handlers may free the grid or the data set: the step ends there.
    const int sum = delta + ds->CompareBookmarks(from, FSelectionAnchor);
    if (sum == 0) SelectedRows()->SetCurrentRowSelected(false);
    const rtl::TFreeWatch self(this);
    const db::TDataSetWatch data(ds);
    try {
        ds->MoveBy(delta);
    } catch (...) {
        if (self.Gone() || data.Gone()) throw;
        if (ds->CompareBookmarks(ds->GetBookmark(), from) == 0) TakeBackSelectionStep(before);
        else JoinSelectionRun(sum);
        throw;
    }
    if (!self.Gone() && !data.Gone()) JoinSelectionRun(sum);
}

void TUxDBGrid::TakeBackSelectionStep(const TSelectionStep& before)
{
    SelectedRows()->SetCurrentRowSelected(before.CurrentSelected);
    FSelecting = before.Selecting;
    FSelectionAnchor = before.Anchor;
    Invalidate();
}

void TUxDBGrid::JoinSelectionRun(int sumFromAnchor)
{
    if (sumFromAnchor != 0) SelectedRows()->SetCurrentRowSelected(true);
    Invalidate();
}

void TUxDBGrid::TabToNextColumn(bool forward)
{
    if (Columns()->Count() == 0) return;
    const int start = SelectedIndex();
    if (!AnotherColumnTakesTab(start)) return;  // nothing changes: no record move, no append
    bool wraps = false;
    const int to = NextTabColumn(start, forward, wraps);
    BeginLayout();
    // A record move's handlers may raise: the layout ends all the same.
    // They may free the grid too: nothing of it is touched then.
    const rtl::TFreeWatch self(this);
    auto laidOut = rtl::OnScopeExitCallingOut([this, &self] {
        if (!self.Gone()) EndLayout();
    });
    if (wraps) {
        db::TDataSet* ds = DataSource()->DataSet();
        if (FMultiSelect) ClearSelectionOnMove();
        const db::TBookmark from = ds->GetBookmark();
        try {
            if (forward) ds->Next();
            else ds->Prior();
        } catch (...) {
            // Raised after the record moved: the column follows it all the
            // same, as the cursor of a Tab that wrapped does.
            if (!self.Gone() && ds->CompareBookmarks(ds->GetBookmark(), from) != 0) {
                laidOut.Run();
                SetSelectedIndex(to);
            }
            throw;
        }
        if (self.Gone()) return;
        if (forward) AppendAtEnd();
        if (self.Gone()) return;
    }
    laidOut.Run();
    SetSelectedIndex(to);
}

int TUxDBGrid::NextTabColumn(int start, bool forward, bool& wraps)
{
    const int count = Columns()->Count();
    int c = start;
    do {
        c += forward ? 1 : -1;
        if (c >= count || c < 0) {
            c = c < 0 ? count - 1 : 0;
            wraps = true;
        }
    } while (!(Columns()->Items(c)->Showing() && TabStops(DataToRawColumn(c))));
    return c;
}

bool TUxDBGrid::AnotherColumnTakesTab(int start)
{
    for (int c = 0; c < Columns()->Count(); ++c)
        if (c != start && Columns()->Items(c)->Showing() && TabStops(DataToRawColumn(c))) return true;
    return false;
}

void TUxDBGrid::AppendAtEnd()
{
    if (!DataLink()->Active()) return;   // a move's handler closed or freed the data set
    db::TDataSet* ds = DataSource()->DataSet();
    if (FAutoAppend && ds->Eof() && ds->CanModify() && !ReadOnly() && Options().Contains(O::dgEditing)) ds->Append();
}

void TUxDBGrid::SelectionMoved(const TGridRect& oldSel)
{
    TUxExDBGrid::SelectionMoved(oldSel);
    if (Col() == FEnteredCol) return;
    ColExit();
    FEnteredCol = Col();
    ColEnter();
}

void TUxDBGrid::ColExit()
{
    // The themed title under the mouse is no longer hot once its column is left.
    if (FMouseCol < 0) return;
    InvalidateTitle(FMouseCol);
    FMouseCol = -1;
}

void TUxDBGrid::ColEnter()
{
    FWord.clear();
    FollowCellWithControl();
    ShowAlwaysShownEditor();
}

void TUxDBGrid::ShowAlwaysShownEditor()
{
    if (FAlwaysShowEditor && !(InplaceEditor() && InplaceEditor()->Visible()) && DataLink()->Active()) ShowEditor();
}

void TUxDBGrid::KeyDown(uint16_t& key, TShiftState shift)
{
    // The published OnKeyDown sees every key first, and only once: the
    // platform's handling runs without it.
    if (const auto handler = OnKeyDown) {
        handler(this, key, shift);
        if (key == 0) return;
    }
    TKeyEvent published = std::move(OnKeyDown);
    OnKeyDown = nullptr;
    // A handler reached from the key (a data set's) may free the grid.
    const rtl::TFreeWatch self(this);
    try {
        HandleKeyDown(key, shift);
    } catch (...) {
        if (!self.Gone()) OnKeyDown = std::move(published);
        throw;
    }
    if (!self.Gone()) OnKeyDown = std::move(published);
}

bool TUxDBGrid::FixedColumnKey(uint16_t key, bool ctrl)
{
    if (FixedCols() <= 0) return false;
    const bool rowSelect = Options().Contains(O::dgRowSelect);
    const int first = FirstDataColumn();
    if (ctrl && key == VK_LEFT) {
        SetCol(first);
        return true;
    }
    if (ctrl || rowSelect) return false;
    if (key == VK_HOME && Columns()->Count() > 1) {
        SetCol(first);
        return true;
    }
    return key == VK_LEFT && Col() <= first;
}

void TUxDBGrid::HandleKeyDown(uint16_t& key, TShiftState shift)
{
    if (!DataLink()->Active()) {
        TUxExDBGrid::KeyDown(key, shift);
        return;
    }
    db::TDataSet* ds = DataSource()->DataSet();
    const bool ctrl = shift.Contains(TShiftStateItem::ssCtrl);
    const bool shiftHeld = shift.Contains(TShiftStateItem::ssShift);
    const bool rowSelect = Options().Contains(O::dgRowSelect);
    if (FixedColumnKey(key, ctrl)) {
        key = 0;
        return;
    }
    if (ctrl) {
        switch (key) {
        case VK_PRIOR: case VK_NEXT: case VK_END: case VK_HOME: case VK_UP: case VK_DOWN:
            ClearSelectionOnMove();
            break;
        case VK_DELETE:
            if (FCanDelete && !ReadOnly() && ds->CanModify() && !ds->IsEmpty()) {
                // The question is a modal box: a handler there may free the grid.
                const rtl::TFreeWatch self(this);
                if (ConfirmDelete() && !self.Gone()) DeleteRecords();
            }
            key = 0;
            return;
        default: break;
        }
        TUxExDBGrid::KeyDown(key, shift);
        return;
    }
    const bool inserting = ds->State() == db::TDataSetState::dsInsert;
    switch (key) {
    case VK_UP:
        if (inserting) break;
        MoveWithSelection(shiftHeld, -1);
        key = 0;
        return;
    case VK_DOWN:
        // A record appended at the end and not changed yet stays.
        if (inserting && !ds->Modified() && ds->Eof()) {
            key = 0;
            return;
        }
        if (inserting) break;
        {
            // The move's handlers may free the grid.
            const rtl::TFreeWatch self(this);
            MoveWithSelection(shiftHeld, 1);
            if (!self.Gone()) AppendAtEnd();
        }
        key = 0;
        return;
    case VK_LEFT: case VK_RIGHT:
        if (rowSelect) ClearSelectionOnMove();
        break;
    case VK_END: case VK_HOME:
        if (Columns()->Count() == 1 || rowSelect) ClearSelectionOnMove();
        break;
    case VK_ESCAPE: case VK_PRIOR: case VK_NEXT:
        ClearSelectionOnMove();
        break;
    case VK_INSERT:
        if (ds->CanModify() && !ReadOnly() && Options().Contains(O::dgEditing)) ClearSelectionOnMove();
        break;
    case VK_TAB:
        if (!shift.Contains(TShiftStateItem::ssAlt)) {
            TabToNextColumn(!shiftHeld);
            key = 0;
            return;
        }
        break;
    default: break;
    }
    TUxExDBGrid::KeyDown(key, shift);
}

void TUxDBGrid::CheckTitleButton(int aCol, int aRow, bool& enabled)
{
    if (aCol < 0 || aCol >= Columns()->Count()) {
        enabled = false;
        return;
    }
    (void)aRow;
    if (const auto handler = OnCheckButton) handler(this, aCol, Columns()->Items(aCol)->Field(), enabled);
}

TColumn* TUxDBGrid::TitleColumnAt(int x, int y)
{
    if (x < 0 || y < 0 || x >= ClientWidth() || y >= ClientHeight()) return nullptr;
    int col = 0, row = 0;
    MouseToCell(x, y, col, row);
    return TitleColumn(col, row);
}

void TUxDBGrid::TrackTitleButton(int x, int y)
{
    bool pressed = FPressedCol && TitleColumnAt(x, y) == FPressedCol;
    if (pressed == FPressed) return;
    FPressed = pressed;
    for (int r = 0; r < TitleOffset(); ++r)
        for (int c = 0; c < ColCount(); ++c) InvalidateCell(c, r);
}

void TUxDBGrid::EndTitleTracking()
{
    if (!FTracking && !FSwapButtons) return;
    FPressed = false;
    FTracking = false;
    SetMouseCapture(false);
    Invalidate();
}

void TUxDBGrid::WndProc(TMessage& message)
{
    if (message.Msg == WM_CANCELMODE || message.Msg == CM_CANCELMODE) EndTitleTracking();
    TUxExDBGrid::WndProc(message);
}

void TUxDBGrid::MouseMove(TShiftState shift, int x, int y)
{
    if (FTracking && !FSwapButtons) TrackTitleButton(x, y);
    TrackHotTitle(x, y);
    TUxExDBGrid::MouseMove(shift, x, y);
}

void TUxDBGrid::PressThemedTitle(TMouseButton button, int x, int y)
{
    if (!ThemesInUse() || ComponentState().Contains(rtl::TComponentStateItem::csDesigning)) return;
    TGridState state = TGridState::gsNormal;
    int index = -1, pos = 0, ofs = 0;
    CalcSizingState(x, y, state, index, pos, ofs);
    FColSizing = state == TGridState::gsColSizing;
    if (FColSizing) return;
    FColPressed = false;
    FColPressedIdx = -1;
    const bool sorts = TitleClickSorts();
    if (sorts) FMouseCol = -1;
    int col = -1, row = -1;
    MouseToCell(x, y, col, row);
    const int dataCol = RawToDataColumn(col);
    if (button != TMouseButton::mbLeft || !sorts || col < IndicatorOffset() || dataCol >= Columns()->Count() ||
        row < 0)
        return;
    FColPressed = row < TitleOffset();
    if (FColPressed) FColPressedIdx = col;
    if (FCell.X >= 0 && FCell.Y >= 0) InvalidateCell(FCell.X, FCell.Y);
    FCell = {col, row};
    InvalidateCell(col, row);
}

void TUxDBGrid::ReleaseThemedTitle()
{
    if (!ThemesInUse()) return;
    FColSizing = false;
    FColPressed = false;
    FColPressedIdx = -1;
    Invalidate();
}

void TUxDBGrid::MouseUp(TMouseButton button, TShiftState shift, int x, int y)
{
    // A title button's, a cell's or a title's click handler may free the grid.
    const rtl::TFreeWatch self(this);
    {
        // Every release reaches the platform, also when the title click or
        // the columns dialog raises: no column move or selecting state is
        // left for the next click to finish.
        auto release = rtl::OnScopeExitCallingOut([&] {
            if (!self.Gone()) PlatformMouseUp(button, shift, x, y);
        });
        EndTitleButtonPress(button, x, y);
        if (!self.Gone() && button == TMouseButton::mbLeft && OverTitleArrow(x, y)) ShowColumnsDialog();
        if (self.Gone()) return;
        release.Run();
    }
    if (self.Gone()) return;
    DoAutoSizeColumns();
    ReleaseThemedTitle();
}

void TUxDBGrid::EndTitleButtonPress(TMouseButton& button, int x, int y)
{
    if (!FTracking || !FPressedCol) return;
    TColumn* pressed = FPressedCol;
    const bool inside = TitleColumnAt(x, y) == pressed;
    const bool swapped = FSwapButtons;
    EndTitleTracking();
    FSwapButtons = false;
    FPressedCol = nullptr;
    // A right press tracked as a title button is released as a left one
    // (also when the click's handler raises).
    if (swapped) button = TMouseButton::mbLeft;
    if (inside && DataLink()->Active()) {
        FTitleColumn = pressed;
        DoTitleClick(pressed->Index(), pressed->Field());
    }
}

bool TUxDBGrid::OverTitleArrow(int x, int y)
{
    if (!FTitleArrow || !Options().Contains(O::dgTitles) || !Options().Contains(O::dgIndicator) ||
        Columns()->Count() == 0)
        return false;
    int col = 0, row = 0;
    MouseToCell(x, y, col, row);
    return col == 0 && row == 0;
}

void TUxDBGrid::PlatformMouseUp(TMouseButton button, TShiftState shift, int x, int y)
{
    const bool sizing = GridState() == TGridState::gsColSizing && button == TMouseButton::mbLeft;
    const int sized = FSizingIndex;
    const int left = LeftCol();
    const rtl::TFreeWatch self(this);   // a click's handler may free the grid
    TUxExDBGrid::MouseUp(button, shift, x, y);
    if (self.Gone()) return;
    // Only data columns that scroll report their new width; the indicator
    // and the fixed data columns do not.
    if (sizing && sized >= IndicatorOffset() + FixedCols() && sized < ColCount()) {
        if (Options().Contains(O::dgRowSelect) && LeftCol() != left) SetLeftCol(left);
        if (const auto handler = OnColumnResized) handler(this, sized - IndicatorOffset(), ColWidths(sized));
    }
}

void TUxDBGrid::MouseDown(TMouseButton button, TShiftState shift, int x, int y)
{
    if (!EnsureFocus()) return;
    // The platform has run DblClick before the second press of a double
    // click arrives: that press does nothing more.
    if (button == TMouseButton::mbLeft && shift.Contains(TShiftStateItem::ssDouble)) return;
    // The focus is settled: the platform's handling does not take it again.
    const bool acquire = AcquireFocus();
    SetAcquireFocus(false);
    const rtl::TFreeWatch self(this);   // the press's handlers may free the grid
    try {
        HandlePress(button, shift, x, y);
    } catch (...) {
        if (!self.Gone()) SetAcquireFocus(acquire);
        throw;
    }
    if (self.Gone()) return;
    SetAcquireFocus(acquire);
}

bool TUxDBGrid::EnsureFocus()
{
    if (!AcquireFocus() || !CanFocus() || ComponentState().Contains(rtl::TComponentStateItem::csDesigning))
        return true;
    if (!HasFocusWithin()) SetFocus();
    // The control losing the focus may have kept it.
    return HasFocusWithin();
}

bool TUxDBGrid::HasFocusWithin() const
{
    if (Focused()) return true;
    if (InplaceEditor() && InplaceEditor()->Focused()) return true;
    return FCurrentControl && FCurrentControl->Focused();
}

void TUxDBGrid::HandlePress(TMouseButton button, TShiftState shift, int x, int y)
{
    PressThemedTitle(button, x, y);
    // Only the left button sizes: a right press beside a border still
    // reaches the title's menu.
    if (button == TMouseButton::mbLeft && OverColumnBorder(x, y)) {
        TUxExDBGrid::MouseDown(button, shift, x, y);
        return;
    }
    if (PressTitleMenu(button, x, y)) return;
    if (PressToDock(x, y)) return;
    if (PressTitleButton(button, x, y)) return;
    const int oldCol = Col(), oldRow = Row();
    const rtl::TFreeWatch self(this);   // the press's handlers may free the grid
    PressCell(button, shift, x, y);
    if (self.Gone()) return;
    // A press that moved to another record in the same column keeps the editor up.
    if (Col() == oldCol && Row() != oldRow) ShowAlwaysShownEditor();
    SelectOnPress(button, shift, x, y);
}

void TUxDBGrid::PressCell(TMouseButton button, TShiftState shift, int x, int y)
{
    // With dgRowSelect a press on a data row counts as a press on the
    // indicator: the record changes, the current column stays and the grid
    // does not scroll sideways to the clicked cell.
    int platformX = x;
    int col = 0, row = 0;
    MouseToCell(x, y, col, row);
    if (Options().Contains(O::dgRowSelect) && IndicatorOffset() > 0 && row >= TitleOffset())
        platformX = CellRect(0, row).Left + 1;
    // The published OnMouseDown follows the platform's handling and gets
    // the press's own point.
    TMouseEvent onMouseDown = std::exchange(OnMouseDown, nullptr);
    // The data set's handlers of the record move may free the grid.
    const rtl::TFreeWatch self(this);
    try {
        TUxExDBGrid::MouseDown(button, shift, platformX, y);
    } catch (...) {
        if (!self.Gone()) OnMouseDown = std::move(onMouseDown);
        throw;
    }
    if (self.Gone()) return;
    OnMouseDown = std::move(onMouseDown);
    if (const auto handler = OnMouseDown) handler(this, button, shift, x, y);
}

bool TUxDBGrid::OverColumnBorder(int x, int y)
{
    TGridState state = TGridState::gsNormal;
    int index = -1, pos = 0, ofs = 0;
    CalcSizingState(x, y, state, index, pos, ofs);
    return state == TGridState::gsColSizing;
}

bool TUxDBGrid::PressTitleMenu(TMouseButton button, int x, int y)
{
    if (button != TMouseButton::mbRight || !Options().Contains(O::dgTitles) || !Options().Contains(O::dgIndicator))
        return false;
    int col = 0, row = 0;
    MouseToCell(x, y, col, row);
    if (row != 0) return false;
    if (FTitleArrow) {
        if (const auto handler = OnTitleArrowMenuEvent) handler(this);
    }
    if (FTitlePopup) {
        FTitlePopup->SetPopupComponent(this);
        TPoint p = ClientToScreen({x, y});
        FTitlePopup->Popup(p.X, p.Y);
    }
    return true;
}

bool TUxDBGrid::PressToDock(int x, int y)
{
    // The title cell of the indicator column is the grip of a dockable grid.
    if (DragKind() != TDragKind::dkDock || ComponentState().Contains(rtl::TComponentStateItem::csDesigning))
        return false;
    int col = 0, row = 0;
    MouseToCell(x, y, col, row);
    if (IndicatorOffset() == 0 || col != 0 || row < 0 || row >= TitleOffset()) return false;
    BeginDrag(false);
    return true;
}

bool TUxDBGrid::PressTitleButton(TMouseButton button, int x, int y)
{
    TColumn* titleColumn = TitleColumnAt(x, y);
    if (!FTitleButtons || !DataLink()->Active() || !titleColumn) return false;
    if (button == TMouseButton::mbRight && Options().Contains(O::dgColumnResize)) {
        FSwapButtons = true;
        SetMouseCapture(true);
        FPressedCol = titleColumn;
        FTracking = true;
        TrackTitleButton(x, y);
        return true;
    }
    if (button != TMouseButton::mbLeft) return false;
    int col = 0, row = 0;
    MouseToCell(x, y, col, row);
    bool enabled = true;
    CheckTitleButton(titleColumn->Index(), row, enabled);
    if (enabled) {
        SetMouseCapture(true);
        FTracking = true;
        FPressedCol = titleColumn;
        TrackTitleButton(x, y);
    } else if (FBeepOnError) {
        MessageBeep(0);
    }
    return !FTitleButtonAllowMove;
}

void TUxDBGrid::SelectOnPress(TMouseButton button, TShiftState shift, int x, int y)
{
    if (button != TMouseButton::mbLeft || !FMultiSelect || !DataLink()->Active()) return;
    int col = 0, row = 0;
    MouseToCell(x, y, col, row);
    const bool sizable = Options().Contains(O::dgColumnResize) ||
                         ComponentState().Contains(rtl::TComponentStateItem::csDesigning);
    if (row < TitleOffset() && sizable) return;
    FSelecting = false;
    if (Only(shift, TShiftStateItem::ssCtrl)) {
        ToggleRowSelection();
    } else if (Only(shift, TShiftStateItem::ssShift)) {
        if (SelCount() == 0) return;
        ToggleRowSelection();
        if (SelectedRows()->CurrentRowSelected()) {
            const rtl::TFreeWatch self(this);  // the walk's handlers may free the grid
            SelectUpToClicked();
            if (self.Gone()) return;
        }
    } else {
        SelectedRows()->Clear();
        if (FClearSelection) SelectedRows()->SetCurrentRowSelected(true);
    }
    Invalidate();
}

// The last selected record in the data set's present order, the clicked
// one left out (the clicked one when it is the only one).  The list keeps
// the order its records had when they were selected, which a re-sort
// changes.
db::TBookmark TUxDBGrid::LastSelectedAsShownBut(const db::TBookmark& clicked)
{
    db::TDataSet* ds = DataSource()->DataSet();
    db::TBookmark last = clicked;
    bool found = false;
    for (int i = 0; i < SelCount(); ++i) {
        const db::TBookmark b = SelectedRows()->Items(i);
        if (ds->CompareBookmarks(b, clicked) == 0) continue;
        if (!found || ds->CompareBookmarks(b, last) > 0) last = b;
        found = true;
    }
    return last;
}

void TUxDBGrid::SelectUpToClicked()
{
    // Every record between the last selected one and the clicked one.
    db::TDataSet* ds = DataSource()->DataSet();
    db::TBookmark clicked = ds->GetBookmark();
    const db::TBookmark last = LastSelectedAsShownBut(clicked);
    const int step = ds->CompareBookmarks(last, clicked) < 0 ? 1 : -1;
    // Collected on the walk and added in one step: a walk backwards would
    // otherwise put each record at the front of the list.
    // A raising handler on the walk leaves the selection as it was and the
    // clicked record current.
    // The walk's scroll handlers may free the grid: the walk stops there.
    // The walk's scroll handlers may free the grid or the data set: the walk
    // stops there and selects nothing more.
    std::vector<db::TBookmark> marks;
    const rtl::TFreeWatch self(this);
    db::TControlsDisabledScope quiet(ds);
    auto standing = [&] { return !self.Gone() && quiet.DataSet(); };
    {
        db::TRecordReturnScope back(ds);
        ds->GotoBookmark(last);
        while (standing() && ds->CompareBookmarks(ds->GetBookmark(), clicked) != 0 &&
               !(step > 0 ? ds->Eof() : ds->Bof())) {
            marks.push_back(ds->GetBookmark());
            ds->MoveBy(step);
        }
    }
    if (standing()) SelectedRows()->SelectBookmarks(std::move(marks));
}

bool TUxDBGrid::DoMouseWheelDown(TShiftState shift, TPoint mousePos)
{
    const rtl::TFreeWatch self(this);   // the cancel's handlers may free the grid
    CancelPendingEdit();
    if (self.Gone() || TCustomControl::DoMouseWheelDown(shift, mousePos) || self.Gone()) return true;
    const int n = shift.Contains(TShiftStateItem::ssCtrl) ? WheelPage()
                  : shift.Contains(TShiftStateItem::ssShift) ? 1 : 2;
    return WheelMove(n);
}

bool TUxDBGrid::DoMouseWheelUp(TShiftState shift, TPoint mousePos)
{
    const rtl::TFreeWatch self(this);   // the cancel's handlers may free the grid
    CancelPendingEdit();
    if (self.Gone() || TCustomControl::DoMouseWheelUp(shift, mousePos) || self.Gone()) return true;
    // A page only with Ctrl alone; Ctrl+Shift moves one record.
    const int n = Only(shift, TShiftStateItem::ssCtrl) ? WheelPage()
                  : (shift.Contains(TShiftStateItem::ssShift) || shift.Contains(TShiftStateItem::ssCtrl)) ? 1 : 2;
    return WheelMove(-n);
}

void TUxDBGrid::CancelPendingEdit()
{
    // A wheel turn drops a pending edit or insert.
    if (DataLink()->Active() && DataSource()->DataSet()->State() != db::TDataSetState::dsBrowse)
        DataSource()->DataSet()->Cancel();
}

int TUxDBGrid::WheelPage() const { return std::max(1, VisibleRowCount() - 1); }

bool TUxDBGrid::WheelMove(int distance)
{
    // Only a grid that has or can take the focus scrolls its records.
    if (!DataLink()->Active() || !(Focused() || CanFocus())) return false;
    const int oldRow = Row();
    const rtl::TFreeWatch self(this);   // the move's handlers may free the grid
    DataSource()->DataSet()->MoveBy(distance);
    if (self.Gone()) return true;
    if (Row() != oldRow && Options().Contains(O::dgIndicator)) InvalidateCell(0, oldRow);
    return true;
}

} // namespace dbgrids

namespace dbgrids {

void TUxDBGrid::CalcSizingState(int x, int y, TGridState& state, int& index, int& sizingPos, int& sizingOfs)
{
    CalcTitleSizingState(x, y, state, index, sizingPos, sizingOfs);
    if (state == TGridState::gsColSizing) FSizingIndex = index;
}

void TUxDBGrid::CalcTitleSizingState(int x, int y, TGridState& state, int& index, int& sizingPos, int& sizingOfs)
{
    TUxExDBGrid::CalcSizingState(x, y, state, index, sizingPos, sizingOfs);
    if (state == TGridState::gsColSizing && index < IndicatorOffset()) state = TGridState::gsNormal;  // never the indicator
    bool resize = Options().Contains(O::dgColumnResize) ||
                  ComponentState().Contains(rtl::TComponentStateItem::csDesigning);
    if (state != TGridState::gsNormal || !resize || RowCount() == 0 || y < 0 || y >= RowHeights(0)) return;
    for (int c = IndicatorOffset(); c < ColCount(); ++c) {
        TRect r = CellRect(c, 0);
        if (r.Right <= r.Left) continue;
        if (x <= r.Right && r.Right - x < 5) {
            state = TGridState::gsColSizing;
            index = c;
            sizingPos = r.Left;
            sizingOfs = r.Right - x;
            return;
        }
        if (x >= r.Left && x - r.Left < 5 && c - 1 >= IndicatorOffset()) {
            TRect p = CellRect(c - 1, 0);
            if (p.Right <= p.Left) continue;
            state = TGridState::gsColSizing;
            index = c - 1;
            sizingPos = p.Left;
            sizingOfs = p.Right - x;
            return;
        }
    }
}

namespace {

bool IsTextOrMemo(db::TFieldType t)
{
    using FT = db::TFieldType;
    return t == FT::ftString || t == FT::ftWideString || t == FT::ftFixedWideChar || t == FT::ftMemo ||
           t == FT::ftFmtMemo || t == FT::ftWideMemo;
}

} // namespace

std::string TUxDBGrid::CellHintText(TColumn* column, int row, bool& wrap)
{
    TCanvas* c = Canvas();
    if (row < TitleOffset()) {
        c->SetFont(column->Title()->Font());
        wrap = FWordWrap;
        return column->Title()->Caption();
    }
    c->SetFont(column->Font());
    db::TField* field = column->Field();
    if (!field) return {};
    // The row's record is the active one while its text is read.
    const int saved = DataLink()->ActiveRecord();
    DataLink()->SetActiveRecord(row - TitleOffset());
    std::string text;
    try {
        const bool textOrMemo = IsTextOrMemo(field->DataType());
        wrap = FWordWrap && textOrMemo;
        if (field->OnGetText) text = field->DisplayText();
        else if (textOrMemo) text = field->AsString();
        else if (!field->IsBlob() && !IsBooleanField(field)) text = field->DisplayText();
    } catch (...) {
        DataLink()->SetActiveRecord(saved);
        throw;
    }
    DataLink()->SetActiveRecord(saved);
    return text;
}

bool TUxDBGrid::TextFitsCell(const std::string& text, int aCol, int aRow, bool wrap)
{
    const int width = ColWidths(aCol);
    TRect r(0, 0, std::max(0, width - 4), 0);
    Canvas()->DrawText(text, r, DT_CALCRECT | DT_NOPREFIX | (wrap ? DT_WORDBREAK : 0u));
    return r.Height() + 2 < RowHeights(aRow) && r.Width() < width - 2;
}

void TUxDBGrid::SetHintCursorRect(THintInfo& hi, int col, int row)
{
    const bool titleHintsOnly = FShowTitleHint && !FShowCellHint;
    if (col >= 0 && row >= 0 && !(titleHintsOnly && row >= TitleOffset())) {
        hi.CursorRect = CellRect(col, row);
        return;
    }
    // Elsewhere the hint stays until the mouse leaves the area below the
    // title (below the last row with cell hints).
    const TRect corner = CellRect(0, FShowCellHint ? RowCount() - 1 : 0);
    hi.CursorRect.Left = corner.Left;
    hi.CursorRect.Top = corner.Bottom;
}

bool TUxDBGrid::DoPrepareHint(THintInfo& hi)
{
    if (FShowTitleHint || FShowCellHint) {
        int col = -1, row = -1;
        MouseToCell(hi.CursorPos.X, hi.CursorPos.Y, col, row);
        const int dataCol = RawToDataColumn(col);
        const bool dataColumn = col >= IndicatorOffset() && dataCol >= 0 && dataCol < Columns()->Count() && row >= 0;
        SetHintCursorRect(hi, col, row);
        std::string text = hi.HintStr;
        int timeOut = hi.HideTimeout;
        bool applies = false;
        // A title row of a nested column names the parent shown there.
        TColumn* column = !dataColumn             ? nullptr
                          : row < TitleOffset()   ? TitleColumn(col, row)
                                                  : Columns()->Items(dataCol);
        if (FShowTitleHint && dataColumn && row < TitleOffset()) {
            text = CapHintText(column->FieldName());
            timeOut = HintHideTimeout(timeOut, text, kHintMsPerChar);
            if (const auto handler = DataLink()->Active() ? OnShowTitleHint : nullptr) handler(column->Field(), text, timeOut);
            applies = true;
        } else if (FShowCellHint && dataColumn && DataLink()->Active() && (row >= TitleOffset() || !FShowTitleHint)) {
            db::TField* field = column->Field();
            bool wrap = false;
            // A text longer than a hint shows is cut first (and cannot fit):
            // measuring a memo's whole value would take seconds.
            const std::string whole = CellHintText(column, row, wrap);
            text = CapHintText(whole);
            if (text.size() == whole.size() && TextFitsCell(text, col, row, wrap)) text.clear();
            timeOut = HintHideTimeout(timeOut, text, kHintMsPerChar);
            if (const auto handler = OnShowCellHint) handler(field, text, timeOut);
            applies = true;
        }
        if (applies) {
            hi.HintStr = text;
            hi.HideTimeout = timeOut;
            hi.HintPos = ClientToScreen({hi.CursorRect.Left, hi.CursorRect.Top});
        }
    }
    return TUxExDBGrid::DoPrepareHint(hi);
}

} // namespace dbgrids
