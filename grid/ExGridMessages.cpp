// ExGrid: the grid's own message handling (timer, the edit-done message,
// paint while locked, size, typed characters), the update lock, change
// notification and the validation of an edited value.
#include <algorithm>
#include <optional>

#include "grid/ExEditLink.h"
#include "grid/ExGrid.h"
#include "grid/ExGridSortJournal.h"
#include "platform/rtl/Destruction.h"
#include "gridbase/ExUtil.h"
#include "platform/gui/BalloonTip.h"
#include "platform/gui/ExtCtrls.h"
#include "platform/gui/Menus.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Strings.h"

namespace grid {

namespace {
constexpr uintptr_t GridTimerId = 111;
// Bit 22 of a key message's data: a bit of the scan code that the keypad's
// decimal key sets and the main keyboard's full stop does not.
constexpr gui::LPARAM KeypadScanBit = gui::LPARAM(1) << 22;

// Whether a cell's text is markup holding form controls: they are operated
// by the pointer and keys, never typed over.
bool HoldsFormControls(const std::string& text, bool html)
{
    return gridbase::ClassifyCellText(text, html) == gridbase::ctHtmlText &&
           rtl::UpperCase(text).find("<CONTROL") != std::string::npos;
}

// The invalid-entry balloon points at the editor that holds the refused
// value: the text editor, else the special editor in use.
void ShowInvalidEntryBalloon(TExStringGrid& g)
{
    gui::TWinControl* ed = nullptr;
    if (g.SpecialEditorOpen()) ed = g.EditCtrl();
    else if (g.EditMode()) ed = g.InplaceEditor();
    if (!ed || !ed->Visible()) return;
    gui::TBalloonTip* tip = g.BalloonTip();
    tip->SetTitle(g.InvalidEntryTitle());
    tip->SetText(g.InvalidEntryText());
    tip->SetIcon(static_cast<int>(g.InvalidEntryIcon()));
    tip->ShowAt(ed->ClientToScreen({std::min(8, ed->Width() / 2), ed->Height() - 2}));
}
} // namespace

// ---------------------------------------------------------------- messages

void TExStringGrid::Dispatch(gui::TMessage& message)
{
    if (IsDestroying()) {
        TBaseGrid::Dispatch(message);
        return;
    }
    const rtl::TFreeWatch self(this);   // the base may fire a handler that frees the control
    if (PanMessage(message)) return;
    if (message.Msg == GridEditDoneMessage()) {
        if (const auto handler = OnEditCellDone) handler(this, static_cast<int>(message.WParam), static_cast<int>(message.LParam));
        if (FMouseActions->EditOnDblClickOnly()) {
            HideInplaceEdit();
            if (InplaceEditor() && InplaceEditor()->Visible()) HideEditor();
            FEditMode = false;
            SetOptions(Options() - gui::TGridOptions{gui::TGridOption::goEditing});
        }
        return;
    }
    if (FocusMessage(message)) return;
    switch (message.Msg) {
    case gui::WM_NOTIFY:
        if (WMNotify(message)) return;
        break;
    case gui::CM_MOUSELEAVE:
        // The balloon belongs to the cell the pointer was over.
        if (FBalloonTip) FBalloonTip->Pop();
        FLastBalloonPos = {-1, -1};
        MouseLeft();
        break;
    case gui::CM_HINTSHOW:
        CMHintShow(message);
        return;
    case gui::CM_DESIGNHITTEST:
        CMDesignHitTest(message);
        return;
    case gui::WM_NCPAINT:
        // The look border over the frame, not while updates are locked.
        TBaseGrid::Dispatch(message);
        if (self.Freed()) return;
        if (FUpdateCount == 0 && message.WParam) {
            PaintLookBorder(reinterpret_cast<gui::TCanvas*>(message.WParam));
            message.Result = 0;
        }
        return;
    case gui::WM_THEMECHANGED:
        TBaseGrid::Dispatch(message);
        if (self.Freed()) return;
        if (AutoThemeAdapt()) ThemeAdapt();
        return;
    case gui::WM_TIMER:
        if (message.WParam != GridTimerId) break;
        ++FTimerTicks;
        if (FNavigation->AutoGotoIncremental() && ++SearchTics >= 4) {
            // Two seconds without a key end the incremental search.
            SearchInc.clear();
            SearchTics = 0;
        }
        if (FHovering && !Designing()) HoverTick();
        if (FEnableBlink) BlinkTick();
        return;
    case gui::WM_DESTROY:
        BalloonDone();
        if (FGridTimerID) {
            gui::KillTimer(Handle(), FGridTimerID);
            FGridTimerID = 0;
        }
        break;
    case gui::WM_ERASEBKGND:
        message.Result = 0;  // the cells cover the client area
        return;
    case gui::CM_CURSORCHANGED:
        TBaseGrid::Dispatch(message);
        if (self.Freed()) return;
        if (!Invokedchange) FMouseSelectMode = TMouseSelectMode::msNormal;
        Invokedchange = false;
        return;
    case gui::WM_CANCELMODE:
        // The capture was taken away: a running row or column drag ends
        // without moving anything.
        CancelEnhMove();
        break;
    case gui::WM_SIZE:
        SynchColumnsWithWidth();
        if (FColumnSize->Stretch() && (ScrollBarAlways() == TScrollBarAlways::saNone ||
                                       ScrollBarAlways() == TScrollBarAlways::saVert)) {
            const int sc = FColumnSize->StretchColumn() < 0 ? ColCount() - 1 : FColumnSize->StretchColumn();
            int others = 0;
            for (int c = 0; c < ColCount(); ++c)
                if (c != sc) others += ColWidths(c);
            if (sc >= 0 && sc < ColCount() && others < Width()) {
                StretchColumn(sc);
                if (ScrollBarAlways() == TScrollBarAlways::saNone) {
                    // Handled here: the resize is reported, the platform grid
                    // does not see this size message.
                    if (const auto handler = OnResize) handler(this);
                    return;
                }
            }
        }
        break;
    case gui::WM_VSCROLL:
    case gui::WM_HSCROLL: {
        const bool vert = message.Msg == gui::WM_VSCROLL;
        const int code = gui::LOWORD(message.WParam), pos = gui::HIWORD(message.WParam);
        if (vert && SearchFooterShown() &&
            (code == gui::SB_ENDSCROLL || code == gui::SB_LINEDOWN || code == gui::SB_LINEUP)) {
            if (code == gui::SB_ENDSCROLL) FScrollHint.Hide();
            // The view stops once the last row lies clear above the search
            // footer, and scrolls far enough to bring it there.
            if ((code == gui::SB_ENDSCROLL || code == gui::SB_LINEDOWN) && LastRowClearOfSearchFooter()) {
                message.Result = 1;
                return;
            }
            TBaseGrid::Dispatch(message);
            if (self.Freed()) return;
            const bool atEnd = TopRow() == RowCount() - VisibleRowCount();
            if (code == gui::SB_LINEUP && atEnd && TopRow() > TBaseGrid::FixedRows()) SetTopRow(TopRow() - 1);
            if ((code == gui::SB_ENDSCROLL || code == gui::SB_LINEDOWN) && atEnd) ScrollLastRowAboveSearchFooter();
            return;
        }
        const TScrollHintType hints = ScrollHints();
        const bool wantHint = hints == TScrollHintType::shBoth ||
                              hints == (vert ? TScrollHintType::shVertical : TScrollHintType::shHorizontal);
        if (code == gui::SB_THUMBTRACK) {
            // The thumb runs over 0..127 across the scrolling rows (columns).
            const int fixed = vert ? TBaseGrid::FixedRows() : TBaseGrid::FixedCols();
            const int range = vert ? RowCount() - VisibleRowCount() - fixed : ColCount() - VisibleColCount() - fixed;
            const int index = static_cast<int>((static_cast<long long>(pos) * range + 63) / 127) + fixed;
            if (wantHint) {
                std::string text = (vert ? "Row : " : "Col : ") + std::to_string(index);
                if (const auto handler = OnScrollHint) handler(this, index, text);
                FScrollHint.Show(text);
            }
            if (ScrollSynch()) {
                if (vert) SetTopRow(index);
                else SetLeftCol(index);
            }
        } else if (code == gui::SB_ENDSCROLL && wantHint) {
            FScrollHint.Hide();
        }
        break;
    }
    case gui::WM_CHAR: {
        if (HoldsFormControls(GetShownCellText(RealColIndex(Col()), Row()), EnableHTML())) {
            message.Result = 1;
            return;
        }
        const gui::TShiftState shift = gui::GetShiftState();
        const bool ctrl = shift.Contains(gui::TShiftStateItem::ssCtrl);
        if (FNavigation->AllowClipboardShortCuts() && ctrl &&
            (message.WParam == 3 || message.WParam == 22 || message.WParam == 24)) {
            message.WParam = 0;  // Ctrl+C, Ctrl+V, Ctrl+X never reach the cell
            return;
        }
        if (ExcelStyleDecimalSeparator() && message.WParam == '.' && (message.LParam & KeypadScanBit))
            message.WParam = static_cast<gui::WPARAM>(rtl::FormatSettings().DecimalSeparator);
        if (FMouseActions->EditOnDblClickOnly()) {
            const rtl::TFreeWatch self(this);  // the can-edit handler may free the grid
            bool can = true;
            CanEditBaseCell(RealColIndex(Col()), Row(), can);
            if (self.Gone()) return;
            if (can) SetOptions(Options() + gui::TGridOptions{gui::TGridOption::goEditing});
        }
        break;
    }
    case gui::WM_GETDLGCODE:
        // Typed characters stay the grid's (incremental search, or the
        // editor they open) rather than the form's accelerators.
        TBaseGrid::Dispatch(message);
        if (self.Freed()) return;
        if (FNavigation->AutoGotoWhenSorted() || !Options().Contains(gui::TGridOption::goEditing))
            message.Result |= gui::DLGC_WANTCHARS;
        return;
    case gui::CM_DIALOGCHAR:
        // Only the search footer's accelerators; the message ends here.
        message.Result = SearchFooterDialogChar(static_cast<char16_t>(message.WParam)) ? 1 : 0;
        return;
    default:
        break;
    }
    TBaseGrid::Dispatch(message);
}

void TExStringGrid::EditingDone(int aCol, int aRow)
{
    rtl::TFreeWatch self(this);  // the handler may free the grid
    if (const auto handler = OnEditingDone) handler(this);
    if (self.Gone()) return;
    FEditMode = false;
    gui::PostMessage(Handle(), GridEditDoneMessage(), static_cast<gui::WPARAM>(aCol), static_cast<gui::LPARAM>(aRow));
}

// ------------------------------------------------------------- update lock

// A level taken by BeginUpdate is always given back by EndUpdate, whether
// or not the grid is visible in between; visibility only decides whether
// the window's redraw is switched.
void TExStringGrid::BeginUpdate()
{
    ++FUpdateCount;
    // The platform grid holds its own repaint requests meanwhile.
    gui::TCustomGrid::BeginUpdate();
    ++FPlatformLocks;
    if (Visible() && !FRedrawOff) {
        Perform(gui::WM_SETREDRAW, 0, 0);
        FRedrawOff = true;
    }
}

TGridUpdateWatch::TGridUpdateWatch(TExStringGrid& grid) : Alive(&grid) {}

TGridEndUpdate TGridUpdateScope::Begin(TExStringGrid& grid, bool lock, const rtl::TFreeWatch& alive)
{
    if (lock) grid.BeginUpdate();
    return {lock ? &grid : nullptr, &alive};
}

void TGridEndUpdate::operator()() const
{
    if (G && !Alive->Gone()) G->EndUpdate();
}

void TExStringGrid::EndUpdate()
{
    if (FUpdateCount <= 0) return;
    --FUpdateCount;
    if (FPlatformLocks > 0) {
        --FPlatformLocks;
        gui::TCustomGrid::EndUpdate();
    }
    if (FUpdateCount > 0) return;
    // The redraw switched off goes back on even when the grid was hidden
    // meanwhile, or it would never paint again once shown.
    if (FRedrawOff) {
        Perform(gui::WM_SETREDRAW, 1, 0);
        FRedrawOff = false;
    }
    // Rows and columns changed inside the bracket: the cell controls follow.
    // The footers' handlers may free the grid.
    const rtl::TFreeWatch self(this);
    PlacePendingControls(!FControlItems.empty());
    if (self.Gone()) return;
    FlushFooterRecount();
    if (!self.Gone() && Visible()) Invalidate();
}

void TExStringGrid::ResetUpdate()
{
    FUpdateCount = 0;
    FUpdatePending = false;  // unlocked without a repaint
    for (; FPlatformLocks > 0; --FPlatformLocks) gui::TCustomGrid::EndUpdate();
    if (FRedrawOff) {
        Perform(gui::WM_SETREDRAW, 1, 0);
        FRedrawOff = false;
    }
    PlacePendingControls();
    FlushFooterRecount();
}

// ------------------------------------------------------------ notification

void TExStringGrid::RememberCellValue(int aCol, int aRow)
{
    FOldCol = aCol;
    FOldRow = aRow;
    // The stored text, not the one a display hook shows; in a merged block
    // the block's own, held by its base cell (a covered cell's raw text is
    // never shown).
    const gui::TPoint b = BaseCell(RealColIndex(aCol), aRow);
    FOldCellText = GetRawCellText(b.X, b.Y);
    FOldCellTextWide = rtl::UTF8ToUTF16(gridbase::DecodePrefixedWideText(StoredCellText(b.X, b.Y)));
    FOldModifiedValue = FModified;
}

void TExStringGrid::CellsChanged(const gui::TRect& r)
{
    // A handler told of the change may free the grid: nothing of it is
    // touched after, by the notifiers' round nor by the footers' recount.
    // Watched only when someone is told (a bulk write nobody hears is the
    // common case).
    std::optional<rtl::TFreeWatch> watch;
    if (OnCellsChanged || !FNotifierList.empty()) watch.emplace(this);
    auto gone = [&watch] { return watch && watch->Gone(); };
    // The footers follow the change also when a handler below raises.
    auto recount = rtl::OnScopeExitCallingOut([this, &gone] {
        if (gone()) return;
        if (FUpdateCount > 0) FFooterPending = true;
        else CalcFooter(-1);
    });
    if (const auto handler = OnCellsChanged) handler(this, r);
    // In list order, each notifier still registered when its turn comes: one
    // that an earlier one unregistered or freed meanwhile hears nothing.
    if (gone()) return;
    const std::vector<TGridChangeNotifier*> notifiers = FNotifierList;
    for (TGridChangeNotifier* n : notifiers) {
        if (gone()) return;
        if (std::find(FNotifierList.begin(), FNotifierList.end(), n) != FNotifierList.end()) n->CellsChanged(r);
    }
    // A bulk change inside an update bracket sends one notice per step but
    // the footers are recounted once, when the bracket ends (above).
}

void TExStringGrid::FlushFooterRecount()
{
    if (!FFooterPending) return;
    FFooterPending = false;
    if (!IsDestroying()) CalcFooter(-1);
}

void TExGridDims::RegisterNotifier(TGridChangeNotifier* n)
{
    if (!n || std::find(FNotifierList.begin(), FNotifierList.end(), n) != FNotifierList.end()) return;
    FNotifierList.push_back(n);
    n->FreeNotification(this);
}

void TExGridDims::UnRegisterNotifier(TGridChangeNotifier* n)
{
    auto it = std::find(FNotifierList.begin(), FNotifierList.end(), n);
    if (it == FNotifierList.end()) return;
    FNotifierList.erase(it);
    n->RemoveFreeNotification(this);
}

void TExGridDims::WatchStructure(TGridStructureWatch* w)
{
    if (w && std::find(FStructureWatchers.begin(), FStructureWatchers.end(), w) == FStructureWatchers.end())
        FStructureWatchers.push_back(w);
}

void TExGridDims::UnWatchStructure(TGridStructureWatch* w)
{
    std::erase(FStructureWatchers, w);
}

void TExGridDims::StructureChanging(int firstRow, bool rowsMove)
{
    ++FStructureStamp;
    // Columns inserted, removed, moved, hidden or shown leave every row
    // where the cross-reference says it stands.
    if (rowsMove) Self().ForgetUnSortOrder();
    // A grid on its way out has nothing to write or give back.
    if (IsDestroying()) return;
    // An open editor writes into the cell at the place it was opened on:
    // it closes while that place is still its cell's, before the watchers
    // keep the rows.  Every call that moves, inserts or removes rows or
    // columns comes here first, a handler's call while the editor is open
    // too.
    if (!Self().CloseOpenEditors()) return;
    Self().TellStructureWatchers(firstRow);
}

void TExStringGrid::TellColumnsMoving(int firstCol)
{
    if (FStructureWatchers.empty() || FIsGrouping || IsDestroying()) return;
    // A watcher may leave the list while it is told.
    const std::vector<TGridStructureWatch*> watchers = FStructureWatchers;
    for (TGridStructureWatch* w : watchers)
        if (std::find(FStructureWatchers.begin(), FStructureWatchers.end(), w) != FStructureWatchers.end())
            w->ColumnsMoving(std::max(firstCol, 0));
}

// Rows moved, inserted or removed other than by a sort's own exchanges no
// longer stand where the cross-reference says: QUnSort then has nothing to
// restore, and the next sort starts a new one.
void TExStringGrid::ForgetUnSortOrder()
{
    if (FSortExchanging || FSortRowXRef.empty()) return;
    FSortRowXRef.clear();
    FSortRowPosStale = true;
}

bool TExStringGrid::CloseOpenEditors()
{
    rtl::TFreeWatch self(this);  // the edit's end may reach a handler freeing the grid
    if (AnEditorOpen()) CloseEditorsBeforeMove();
    if (self.Gone()) return false;
    EndSpecialEdit();
    return true;
}

bool TExStringGrid::AnEditorOpen() const
{
    const gui::TInplaceEdit* ed = InplaceEditor();
    return FSpecialEditor || gui::TCustomGrid::EditorMode() || (ed && ed->Visible()) ||
           (FCtrlEditing && !FCtrlType.empty());
}

void TExStringGrid::TellStructureWatchers(int firstRow)
{
    if (FStructureWatchers.empty()) return;
    // A watcher may leave the list while it is told.
    const std::vector<TGridStructureWatch*> watchers = FStructureWatchers;
    for (TGridStructureWatch* w : watchers)
        if (std::find(FStructureWatchers.begin(), FStructureWatchers.end(), w) != FStructureWatchers.end())
            w->StructureChanging(std::max(firstRow, 0));
}

namespace {

// The rows of the blocks over the cells of rows top to bottom, columns
// left to right, widened to what the area spans already.
void WidenToBlocks(const gridbase::TBaseGrid& g, int left, int right, int top, int bottom, int& first, int& last)
{
    for (int r = top; r <= bottom; ++r)
        for (int c = left; c <= right; ++c)
            if (g.IsMergedCell(c, r)) {
                const gui::TRect block = g.FullCell(c, r);
                first = std::min(first, block.Top);
                last = std::max(last, block.Bottom);
            }
}

} // namespace

// A block the merge splits reaches past the area only across its edge:
// the edge's cells name every such block.  A handler's block made while a
// sort's rows change places reshapes them: the sort stops there, before an
// exchange takes the block's rows apart.
void TExGridDims::MergeCells(int c, int r, int spanX, int spanY)
{
    if (Self().FSortRowsMoving) ++FStructureStamp;
    if (!FStructureWatchers.empty() && spanX >= 1 && spanY >= 1 && c >= 0 && r >= 0 &&
        c < StoreColCount() && r < RowCount()) {
        const int right = c + std::min(spanX, StoreColCount() - c) - 1;
        const int bottom = r + std::min(spanY, RowCount() - r) - 1;
        int first = r, last = bottom;
        WidenToBlocks(*this, c, right, r, r, first, last);
        WidenToBlocks(*this, c, right, bottom, bottom, first, last);
        WidenToBlocks(*this, c, c, r, bottom, first, last);
        WidenToBlocks(*this, right, right, r, bottom, first, last);
        Self().TellBlockWatchers(first, last);
    }
    TBaseGrid::MergeCells(c, r, spanX, spanY);
}

void TExGridDims::SplitCells(int c, int r)
{
    // A block the sort's journal split already is the handler's split too.
    if (auto* journal = Self().FSortRowsMoving; journal && (IsMergedCell(c, r) || journal->ForgetKeptBlock(c, r)))
        ++FStructureStamp;
    if (!FStructureWatchers.empty() && IsMergedCell(c, r)) {
        const gui::TRect block = FullCell(c, r);
        Self().TellBlockWatchers(block.Top, block.Bottom);
    }
    TBaseGrid::SplitCells(c, r);
}

void TExStringGrid::TellBlockWatchers(int firstRow, int lastRow)
{
    const std::vector<TGridStructureWatch*> watchers = FStructureWatchers;
    for (TGridStructureWatch* w : watchers)
        if (std::find(FStructureWatchers.begin(), FStructureWatchers.end(), w) != FStructureWatchers.end())
            w->BlocksChanging(firstRow, lastRow);
}

// Rows past the grid's are refused: the store would grow to them, and a
// row exchanged there would be lost.  While grouped the rows keep their
// groups as SwapRows keeps them.
void TExGridDims::ExchangeRowData(int aRow1, int aRow2)
{
    if (aRow1 < 0 || aRow2 < 0 || aRow1 >= RowCount() || aRow2 >= RowCount()) return;
    if (aRow1 == aRow2 || Self().RefusesGroupedRowMove(aRow1, aRow2, true)) return;
    Self().ExchangeJoiningGroups(aRow1, aRow2);
}

void TExStringGrid::ExchangeStoreRows(int aRow1, int aRow2)
{
    const int store = std::max(RowCount(), StoredRowCount());
    if (aRow1 < 0 || aRow2 < 0 || aRow1 >= store || aRow2 >= store) return;
    ExchangeStoreSlots(aRow1, aRow2);
}

void TExStringGrid::ExchangeStoreSlots(int aRow1, int aRow2)
{
    if (aRow1 != aRow2) StructureChanging(std::min(aRow1, aRow2));
    TBaseGrid::ExchangeRowData(aRow1, aRow2);
}

void TExStringGrid::Notification(rtl::TComponent* component, rtl::TOperation operation)
{
    if (operation == rtl::TOperation::opRemove && component == FEditLink)
        FEditLink = nullptr;
    if (operation == rtl::TOperation::opRemove)
        FNotifierList.erase(std::remove(FNotifierList.begin(), FNotifierList.end(), component),
                            FNotifierList.end());
    if (operation == rtl::TOperation::opRemove && component == FCellChecker) FCellChecker = nullptr;
    if (operation == rtl::TOperation::opRemove && component == FFixedDropDownMenu) FFixedDropDownMenu = nullptr;
    TBaseGrid::Notification(component, operation);
}

// -------------------------------------------------------------- validation

bool TExStringGrid::ValidateCell(const std::string& newValue)
{
    if (!FEditing || FValidating) return true;
    // A caller's handler told of the change (OnCellsChanged, a notifier)
    // may free the grid: from there on nothing of it is touched, by the
    // steps below nor by the guards.
    rtl::TFreeWatch self(this);
    FEditing = false;
    FValidating = true;
    bool valid = true;
    const int aCol = RealColIndex(FOldCol);
    const int aRow = FOldRow;
    // The handlers below may sort, move or remove rows: the edited record is
    // followed by its name, never by the index it had when the edit ended.
    const unsigned rowName = UndoRowName(aRow);
    FNewCellText = newValue;
    // However the validation ends, the editing is over and Enter advances
    // as before; the cell is remembered as the next edit's start.  Left by
    // an exception, the remembering does not raise again (a display-text
    // hook that raised once is not asked to report twice).
    auto leave = rtl::OnScopeExit([this, &self, advance = FNavigation->AdvanceOnEnter()] {
        if (self.Gone()) return;
        FNavigation->SetAdvanceOnEnter(advance);
        FValidating = false;
    });
    auto rememberAfterFailure = rtl::OnScopeExit([this, &self] {
        if (self.Gone()) return;
        try {
            RememberCellValue(Col(), Row());
        } catch (...) {
        }
    });
    // A handler raising before the value is in refuses it: back to the cell
    // with the editor open on the text it had.  Once the value is in, the
    // edit is over: the editor closes.
    bool written = false;
    auto takeBack = rtl::OnScopeExit([this, &self, aCol, rowName, &written] {
        if (self.Gone()) return;
        try {
            const int row = EditedRowNow(rowName);
            if (written || row < 0) HideEditor();
            else ReopenRefusedEdit(aCol, row, FOldCellText);
        } catch (...) {
        }
    });

    if (newValue != FOldCellText || AlwaysValidate()) {
        const bool changed = newValue != FOldCellText;
        FNavigation->SetAdvanceOnEnter(false);
        std::string value = newValue;
        if (FCellChecker && FCellChecker->AutoCorrect()) value = FCellChecker->Correct(aCol, aRow, value);
        if (const auto handler = OnCellValidate) handler(this, aCol, aRow, value, valid);
        if (self.Gone()) return valid;
        if (value != FOldCellText) {
            FModified = true;
            const int row = EditedRowNow(rowName);
            if (TBaseGrid::FixedCols() > 0 && row >= 0) SetRowModified(row, true);
        }
        if (self.Gone()) return valid;
        if (valid && EditedRowNow(rowName) >= 0) CellChanged(aCol, EditedRowNow(rowName));
        if (self.Gone()) return valid;
        if (FCellChecker && FCellChecker->AutoMarkError()) value = FCellChecker->MarkError(aCol, aRow, value);
        // The change is the block's: it is taken back at its base cell.
        int row = EditedRowNow(rowName);
        if (valid && UndoRedo() && row >= 0) {
            const gui::TPoint base = BaseCell(aCol, row);
            UndoRedo()->RegisterChange(base.X, base.Y, FOldCellText, value);
        }
        if (valid && changed && row >= 0) CellsChanged(gui::TRect(aCol, row, aCol, row));
        if (self.Gone()) return valid;
        FNewCellText = value;
        if (valid) {
            WriteEditedValue(aCol, rowName, value);
            written = true;
        } else if ((row = EditedRowNow(rowName)) >= 0) {
            // Back to the edited cell with the editor open: with the value the
            // event proposed, or with the old text.
            ReopenRefusedEdit(aCol, row, value != newValue ? value : FOldCellText);
            if (self.Gone()) return valid;
            if (!InvalidEntryTitle().empty() || !InvalidEntryText().empty()) {
                FLastBalloonText = InvalidEntryTitle() + "\n" + InvalidEntryText();
                ShowInvalidEntryBalloon(*this);
            }
        } else {
            HideEditor();  // the record went: nothing to edit again
        }
        if (self.Gone()) return valid;
        row = EditedRowNow(rowName);
        if (row >= 0) {
            const gui::TPoint base = BaseCell(aCol, row);
            FOldCellText = GetRawCellText(base.X, base.Y);
        }
    }
    written = valid;
    rememberAfterFailure.Dismiss();
    RememberCellValue(Col(), Row());
    takeBack.Dismiss();
    return valid;
}

int TExGridStructure::EditedRowNow(unsigned rowName)
{
    const int row = UndoRowOf(rowName);
    if (row >= 0) FOldRow = row;
    return row;
}

void TExGridStructure::WriteEditedValue(int aCol, unsigned rowName, const std::string& value)
{
    const int row = EditedRowNow(rowName);
    if (row == kUndoRowHidden) {
        SetHiddenUndoText(rowName, aCol, value);
        return;
    }
    if (row < 0) return;
    SetCellText(aCol, row, value);
    const gui::TPoint base = Self().BaseCell(aCol, row);
    if (base.X != aCol || base.Y != row) SetCellText(base.X, base.Y, value);
}

// The text editor lost the focus to a window other than the grid and its
// text was validated: the editor closes, the editing ends and the edited
// cell is asked to be current again.
void TExGridStructure::TextEditorLeftGrid(gui::TPoint cell)
{
    TExStringGrid& g = Self();
    // Closing the editor and selecting the cell reach handlers that may
    // free the grid.
    const rtl::TFreeWatch alive(&g);
    g.HideInplaceEdit();
    if (alive.Gone()) return;
    if (g.InplaceEditor() && g.InplaceEditor()->Visible()) g.HideEditor();
    if (alive.Gone()) return;
    FEditing = false;
    g.FEditMode = false;
    g.SelectCell(cell.X, cell.Y);
}

void TExGridStructure::ReopenRefusedEdit(int aCol, int aRow, const std::string& shown)
{
    TExStringGrid& g = Self();
    // Opening the editor remembers the cell again; the flag goes back to
    // what it was when the edit began.
    const bool modifiedBefore = FOldModifiedValue;
    // The editor's end, the move and the opening reach handlers that may
    // free the grid.
    const rtl::TFreeWatch alive(&g);
    g.HideEditor();
    if (alive.Gone()) return;
    SetCellText(aCol, aRow, shown);
    MoveColRow(FOldCol, FOldRow, true, true);
    if (alive.Gone()) return;
    FEditing = true;
    FValidating = false;  // no editor opens while validating, except this one
    g.ShowEditor();
    if (alive.Gone()) return;
    FValidating = true;
    FModified = modifiedBefore;
}

// The wide twin of ValidateCell: the footer follows before the event asks,
// whatever it answers; no cell checker, undo record or balloon.
bool TExGridStructure::ValidateCellWide(const std::u16string& newValue)
{
    TExStringGrid& g = Self();
    if (!FEditing || FValidating) return true;
    rtl::TFreeWatch self(&g);  // as in ValidateCell: a handler may free the grid
    FEditing = false;
    FValidating = true;
    bool valid = true;
    const int aCol = g.RealColIndex(FOldCol), aRow = FOldRow;
    const unsigned rowName = UndoRowName(aRow);  // followed through the handlers' moves
    FNewCellText = rtl::UTF16ToUTF8(newValue);
    // As in ValidateCell: the flag goes back however this ends; the cell is
    // remembered, without raising again when an exception is on its way.
    auto leave = rtl::OnScopeExit([this, &self] {
        if (!self.Gone()) FValidating = false;
    });
    auto rememberAfterFailure = rtl::OnScopeExit([&g, &self] {
        if (self.Gone()) return;
        try {
            g.RememberCellValue(g.Col(), g.Row());
        } catch (...) {
        }
    });
    auto finish = [&](bool result) {
        rememberAfterFailure.Dismiss();
        if (!self.Gone()) g.RememberCellValue(g.Col(), g.Row());
        return result;
    };

    if (newValue == FOldCellTextWide && !g.AlwaysValidate()) return finish(true);
    const bool changed = newValue != FOldCellTextWide;
    std::u16string value = newValue;
    g.CellChanged(aCol, aRow);
    if (!self.Gone()) {
        if (const auto handler = g.OnCellValidateWide) handler(&g, aCol, aRow, value, valid);
    }
    if (self.Gone()) return valid;
    int row = EditedRowNow(rowName);
    if (changed) FModified = true;
    if (changed && ShowModified()->Enabled() && TBaseGrid::FixedCols() > 0 && row >= 0) g.SetRowModified(row, true);
    if (!self.Gone() && valid && changed && row >= 0) g.CellsChanged(gui::TRect(aCol, row, aCol, row));
    if (self.Gone()) return valid;
    FNewCellText = rtl::UTF16ToUTF8(value);
    row = EditedRowNow(rowName);
    if (row == kUndoRowHidden && valid) SetHiddenUndoText(rowName, aCol, FNewCellText);
    if (row < 0) {
        if (!valid) g.HideEditor();  // the record went or is hidden: nothing to edit again
        return finish(valid);
    }
    if (valid) SetCellTextWide(aCol, row, value);
    else ReopenRefusedEdit(aCol, row, value != newValue ? FNewCellText : FOldCellText);
    if (self.Gone()) return valid;
    FOldCellTextWide = rtl::UTF8ToUTF16(gridbase::DecodePrefixedWideText(g.StoredCellText(aCol, row)));
    return finish(valid);
}

} // namespace grid
