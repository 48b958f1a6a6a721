// ExGrid: counts and fixed areas, default sizes, word wrap and vertical
// alignment, header lists, cell and row formatting, the current cell,
// access by real index, tag ranges and the sizing veto of fixed cells.
#include "grid/ExGrid.h"
#include "grid/ExGridNodeSteps.h"
#include "grid/ExGridRunScopes.h"
#include "grid/ExGridLimits.h"
#include "grid/ExGridMergeKeep.h"
#include "grid/ExInplaceEdit.h"

#include <algorithm>
#include <set>

#include "htmltext/GrdHTMLE.h"

namespace grid {

// ------------------------------------------------------------------ counts

namespace {

// Rows and columns that a smaller count cut come back empty when the count
// grows again: the grid keeps the cells beyond its counts, and their old
// texts, properties (colours, merges) and graphics would show again.  Only
// cells once inside the grid are looked at, and only those holding
// something are touched.
void EmptyCutCells(TExStringGrid& g, int fromCol, int toCol, int fromRow, int toRow)
{
    for (int r = fromRow; r < toRow; ++r)
        for (int c = fromCol; c < toCol; ++c) {
            if (g.GetRawObject(c, r)) {
                g.DropCellStore(c, r);
                g.SetRawObject(c, r, nullptr);
            }
            if (!g.GetRawCellText(c, r).empty()) g.SetRawCellText(c, r, "");
        }
}

// Where the rows go when the count changes from old to value, the last
// footers rows keeping their place from the end: no map for a growth
// without them.
TLineMap RowCountMap(int old, int value, int footers)
{
    if (footers == 0) return value < old ? TMergeKeep::RemoveMap(old, value, old - value) : TLineMap{};
    TLineMap map(old);
    map.Keep(0, std::min(old, value) - footers, 0);
    map.Keep(old - footers, footers, value - footers);
    return map;
}

} // namespace

// The floating footer's row stays last, with the fixed footer rows (fixed
// footer rows without it stay where they are, as the count cuts or extends
// the rows: SetRowCountKeepingFooters moves them; a preview footer shows no
// row of its own).
void TExGridDims::SetRowCount(int value)
{
    ResizeRows(value, FloatingFooterOnLastRow() ? std::max(1, FFixedFooters) : 0);
}

bool TExGridDims::FloatingFooterOnLastRow() const
{
    return FFloatingFooter && FFloatingFooter->Visible() &&
           FFloatingFooter->FooterStyle() == TFooterStyle::fsFixedLastRow;
}

int TExGridDims::FooterRowCount() const
{
    return std::max(FloatingFooterOnLastRow() ? 1 : 0, FFixedFooters);
}

void TExGridDims::AddDataRows(int n)
{
    if (n > 0) SetRowCountKeepingFooters(RowCount() + n);
}

void TExGridDims::SetRowCountKeepingFooters(int value) { ResizeRows(value, FooterRowCount()); }

void TExGridDims::AddDataCols(int n)
{
    if (n > 0) SetColCountKeepingRightCols(ColCount() + n);
}

// The columns come and go just before the right columns (the last real
// ones), as an insertion or removal there: the cells' objects, merged
// blocks, hidden rows' cells, headers and the undo history follow them.  A
// grid of right columns only, or a count that would cut into them, is
// sized as SetColCount sizes it.
void TExGridDims::SetColCountKeepingRightCols(int value)
{
    value = std::max(value, 1);
    const int old = ColCount(), right = FFixedRightCols;
    const int firstRight = StoreColCount() - right;
    if (right == 0 || value == old || value <= right || firstRight <= 0 || old <= right) {
        SetColCount(value);
        return;
    }
    if (value > old) {
        Self().InsertCols(firstRight, value - old);
        return;
    }
    // The shown data columns cut, from the last one back, with the hidden
    // columns among and behind them.
    int from = firstRight;
    for (int shown = 0; shown < old - value && from > 0;)
        if (!Self().IsHiddenColumn(--from)) ++shown;
    while (from > 0 && Self().IsHiddenColumn(from - 1)) --from;
    Self().RemoveCols(from, firstRight - from);
}

// The last footers rows keep their place from the end.
void TExGridDims::ResizeRows(int value, int footers)
{
    CheckGridSize(StoreColCount(), int64_t{value} + Self().NumHiddenRows());
    value = std::max(value, 1);  // a grid keeps one row, with its cells
    const int old = RowCount();
    // A count set by the caller makes a placeholder row a row of its own.
    if (value != old) ForgetPlaceholderRow();
    const bool keepFooterLast = footers > 0 && value != old && old >= footers && value >= footers;
    // A cut takes rows; the footer rows move whichever way the count goes.
    if (value < old || keepFooterLast) {
        // Closing an open editor first may reach a handler freeing the grid.
        const rtl::TFreeWatch self(this);
        StructureChanging(std::min(old, value) - footers);
        if (self.Gone()) return;
    }
    std::vector<int> footerHeights;
    for (int k = 0; keepFooterLast && k < footers; ++k) footerHeights.push_back(RowHeights(old - footers + k));
    // (A selection parked while only the fixed rows showed comes back with
    // hidden rows; nothing is parked before that.)
    FMaxRowCount = std::max(FMaxRowCount, old);  // rows other calls added count too
    // Hidden rows past the last shown row kept go with the shown rows the
    // cut takes (their records would name rows the grid no longer has).
    if (value < old) {
        const int lastKept = (keepFooterLast ? value - footers : value) - 1;
        const int firstCut = lastKept < 0 ? 0 : Self().DisplayToRealRow(lastKept) + 1;
        TGridNodeSteps(Self()).NodesCutFrom(firstCut, keepFooterLast ? footers : 0);
        Self().DropHiddenRowsFrom(firstCut);
    }
    // While grouped the line between fixed and normal rows is grouping's: a
    // count that takes it down (the caption row left alone) keeps it to
    // come back with rows, as a removal of every row does.
    const int fixedBefore = gui::TCustomGrid::FixedRows();
    // A cut takes its part of the merged blocks it reaches; the footer rows
    // keep their place from the end, their blocks with them.  The blocks are
    // merged again once the footer rows have moved (the look handlers of
    // their new cells may free the grid: nothing follows then).
    const rtl::TFreeWatch alive(this);
    {
        TMergeKeep keep(*this, TMergeKeep::TAxis::Rows, RowCountMap(old, value, keepFooterLast ? footers : 0));
        gui::TCustomGrid::SetRowCount(value);
        if (Self().GroupedForCalls() && gui::TCustomGrid::FixedRows() < fixedBefore)
            FFixedRowsLowered = std::max(FFixedRowsLowered, fixedBefore);
        if (RowCount() > old && old < FMaxRowCount) {
            EmptyCutCells(Self(), 0, StoreColCount(), old, std::min(RowCount(), FMaxRowCount));
            ResetRowStates(old, std::min(RowCount(), FMaxRowCount) - old);
        }
        if (FFixedRowAlways && FFixedRowsMin < RowCount()) RestoreFixedRows(FFixedRowsMin);
        if (RowCount() > old) RowsCameBack();
        FMaxRowCount = std::max(FMaxRowCount, value);
        SetNormalRowCount(value);
        Self().InvalidateFooterPanel();
        UpdateVertScrollProportional();
        UpdateHorzScrollProportional();
        Self().UpdateAlwaysScrollBars(false);
        if (keepFooterLast) {
            // Moved one by one from the end the count goes to, so that no
            // footer row is written over before it has moved.
            for (int k = 0; k < footers; ++k) {
                const int i = value > old ? footers - 1 - k : k;
                MoveFooterRowTo(old - footers + i, value - footers + i, footerHeights[static_cast<std::size_t>(i)]);
            }
        }
    }
    if (alive.Gone()) return;
    // Rows cut lose their marks and flags (the modified and selected rows
    // counted them).
    if (RowCount() < old) ResetRowStates(RowCount(), old - RowCount());
    if (keepFooterLast) CalcFooter(-1);
}

// A footer row keeps its place from the end when the count changes: its
// texts and cell properties (the footer's calculations, its colours) go
// to row to, and the row there takes the old place (an added empty row, or
// a data row cut off by a smaller count).
void TExGridDims::MoveFooterRowTo(int from, int to, int height)
{
    Self().ExchangeStoreSlots(from, to);
    for (int c = 0; c < StoreColCount(); ++c) {
        if (auto* p = dynamic_cast<TCellProperties*>(GetRawObject(c, to))) p->SetOwnerRow(to);
        if (auto* p = dynamic_cast<TCellProperties*>(GetRawObject(c, from))) p->SetOwnerRow(from);
    }
    SetRowHeights(to, height);
    if (from < RowCount()) SetRowHeights(from, DefaultRowHeight());
}

void TExGridDims::SetColCount(int value)
{
    CheckGridSize(int64_t{value} + FNumHidden, RowCount() + Self().NumHiddenRows());
    value = std::max(value, 1);  // a grid keeps one column, with its cells
    if (value < ColCount()) StructureChanging(0, false);
    // A narrower grid keeps the real columns up to its last shown one: a
    // hidden column behind that goes with the columns cut, so that the
    // store holds every hidden column the grid counts.
    if (FNumHidden > 0 && value < ColCount()) {
        const int keep = value > 0 ? Self().DisplayToRealCol(value - 1) + 1 : 0;
        FNumHidden -= FHiddenCols.ShowFrom(std::max(keep, 0));
    }
    const int oldStore = StoreColCount();
    FMaxColCount = std::max(FMaxColCount, oldStore);
    // The blocks merged again may call out to look handlers freeing the grid.
    const rtl::TFreeWatch alive(this);
    {
        const int store = value + FNumHidden;
        TMergeKeep keep(*this, TMergeKeep::TAxis::Cols,
                        store < oldStore ? TMergeKeep::RemoveMap(oldStore, store, oldStore - store) : TLineMap{});
        // Columns cut are emptied while they are inside: rows removed later
        // would carry their cells out of reach of the emptying on growth.
        if (store >= 0 && store < oldStore) EmptyCutCells(Self(), store, oldStore, 0, RowCount());
        gui::TCustomGrid::SetColCount(value);
    }
    if (alive.Gone()) return;
    if (StoreColCount() > oldStore && oldStore < FMaxColCount)
        EmptyCutCells(Self(), oldStore, std::min(StoreColCount(), FMaxColCount), 0, RowCount());
    if (FFixedColAlways && FFixedColsMin < ColCount()) SetFixedCols(FFixedColsMin);
    FMaxColCount = std::max(FMaxColCount, value + FNumHidden);
    Self().InvalidateFooterPanel();
    SetBounds(Left(), Top(), Width(), Height());
    UpdateHorzScrollProportional();
    UpdateVertScrollProportional();
    Self().UpdateAlwaysScrollBars(false);
}

int TExGridDims::FixedRows() const
{
    const int n = TBaseGrid::FixedRows();
    return n == 0 && FFixedRowAlways ? 1 : n;
}

void TExGridDims::SetFixedRows(int value)
{
    // While grouped, or being grouped (a handler of the grouping), the line
    // between fixed and normal rows stays: moved across the headers it
    // would leave them out of UnGroup's walk, or walk the caption row as a
    // data row.
    if ((FGroupColumn > 0 || FIsGrouping) && value != TBaseGrid::FixedRows()) return;
    RestoreFixedRows(value);
}

// The fixed rows and the footers bound the rows a sort or a walk may move:
// changing them moves the structure stamp, as a reshape does (a sort under
// way stops), though no row moves.
void TExGridDims::RestoreFixedRows(int value)
{
    const int before = FixedRows();
    if (FFixedRowAlways && value >= RowCount()) gui::TCustomGrid::SetFixedRows(RowCount() - 1);
    else gui::TCustomGrid::SetFixedRows(value);
    if (FixedRows() != before) ++FStructureStamp;
    if (!Self().Loading()) FFixedRowsMin = value;
}

int TExGridDims::FixedCols() const
{
    const int n = TBaseGrid::FixedCols();
    return n == 0 && FFixedColAlways ? 1 : n;
}

void TExGridDims::SetFixedCols(int value)
{
    gui::TCustomGrid::SetFixedCols(value);
    if (!Self().Loading()) FFixedColsMin = value;
}

// Footer rows and right fixed columns count rows and columns: a count is
// taken to 0 .. the grid's limit (not to the grid's present size, which a
// caller may set after it).
void TExGridDims::SetFixedFooters(int value)
{
    if (FGroupColumn > 0 || FIsGrouping) return;  // as the fixed rows
    const int before = FFixedFooters;
    FFixedFooters = static_cast<int>(std::clamp<int64_t>(value, 0, kMaxGridRows));
    if (FFixedFooters != before) ++FStructureStamp;
    Invalidate();
}

void TExGridDims::SetFixedRightCols(int value)
{
    FFixedRightCols = static_cast<int>(std::clamp<int64_t>(value, 0, kMaxGridCols));
    Invalidate();
}

void TExGridDims::SetDefaultRowHeight(int value)
{
    gui::TCustomGrid::SetDefaultRowHeight(value);
    if (Self().Designing()) FFixedRowHeight = value;
    if (FFloatingFooter) FFloatingFooter->SetHeight(value);
}

void TExGridDims::SetFixedColWidth(int value)
{
    if (Self().Loading() || value == DefaultColWidth()) return;
    for (int c = 0; c < TBaseGrid::FixedCols(); ++c) SetColWidths(c, value);
}

void TExGridDims::SetFixedRowHeight(int value)
{
    FFixedRowHeight = value;
    if (Self().Loading()) return;
    if (value == DefaultRowHeight()) {
        SetDefaultRowHeight(value);
        return;
    }
    for (int r = 0; r < TBaseGrid::FixedRows(); ++r) SetRowHeights(r, value);
}

void TExGridDims::SetWordWrap(bool value)
{
    FWordWrapEx = value;
    TBaseGrid::SetWordWrap(value);
    if (TExInplaceEdit* ed = Self().NormalEdit()) ed->SetWordWrap(value);
    if (FUpdateCount == 0) Invalidate();
}

void TExGridDims::SetVAlignment(TVAlignment value)
{
    FVAlignment = value;
    FVAlign = value == TVAlignment::vtaCenter ? 4u : value == TVAlignment::vtaBottom ? 8u : 0u;
    if (FUpdateCount == 0) Invalidate();
}

void TExGridDims::SetIntegralHeight(bool value)
{
    FIntegralHeight = value;
    SetBounds(Left(), Top(), Width(), Height());
}

// -------------------------------------------------------------- appearance

void TExGridDims::SetShowSelection(bool v)
{
    if (TBaseGrid::ShowSelection() == v) return;
    TBaseGrid::SetShowSelection(v);
    Invalidate();
}

void TExGridDims::SetFlat(bool v)
{
    FFlat = v;
    if (!Self().Loading()) Invalidate();
}

void TExGridDims::SetFixedFont(const gui::TFont* v)
{
    FFixedFont->Assign(v);
    Invalidate();
}

void TExGridDims::SetActiveCellFont(const gui::TFont* v)
{
    FActiveCellFont->Assign(v);
    Invalidate();
}

void TExStringGrid::SetLookupItems(const rtl::TStringList* v)
{
    if (v) FLookupItems->Assign(v);
}

void TExGridDims::SetMaxEditLength(int v)
{
    FMaxEditLength = v;
    if (gui::TInplaceEdit* ed = InplaceEditor()) ed->SetMaxLength(v);
}

// ------------------------------------------------------ change handlers

void TExGridDims::MergedColumnsChange()
{
    for (int c = 0; c < ColCount(); ++c) SplitColumnCells(c);
    // Each merge asks the display hooks: one that freed the grid ends it.
    const rtl::TFreeWatch self(this);
    for (int i = 0; !self.Gone() && i < FMergedColumns->Count(); ++i) MergeColumnCells(FMergedColumns->Items(i), i == 0);
}

void TExGridDims::CellTextChanged(int aCol, int aRow)
{
    if (!HasAutoRangeScrollBar(aCol, aRow)) return;
    gui::TPoint size;
    const rtl::TFreeWatch self(this);
    Self().GetCellTextSize(aCol, aRow, size, true, true);
    if (self.Gone()) return;  // a handler asked for the text freed the grid
    SetScrollProp(aCol, aRow, TScrollProp{RowHeights(aRow), size.Y});
}

void TExGridDims::SetAutoSize(bool v)
{
    FAutoSize = v;
    if (v && !Self().Loading()) Self().AutoSizeColumns(false, 10);
}

std::string TExGridDims::Version() const
{
    const uint32_t v = GetVersionNr();
    return std::to_string(v >> 24) + "." + std::to_string((v >> 16) & 0xFF) + "." +
           std::to_string((v >> 8) & 0xFF) + "." + std::to_string(v & 0xFF);
}

void TExGridDims::SetCursor(gui::TCursor v)
{
    TBaseGrid::SetCursor(v);
    FOldCursor = v;
}

void TExStringGrid::SetCursorInvoked(gui::TCursor v)
{
    if (v == Cursor()) return;  // no change, no notification to mark
    Invokedchange = true;
    TBaseGrid::SetCursor(v);
}

// ----------------------------------------------------------------- headers

void TExGridDims::SetColumnHeaders(const rtl::TStringList* v)
{
    if (TBaseGrid::FixedRows() > 0) ClearColumnHeaders();
    auto change = std::move(FColumnHeaders->OnChange);
    FColumnHeaders->Assign(v);
    FColumnHeaders->OnChange = std::move(change);
    ShowColumnHeaders();
}

void TExGridDims::SetRowHeaders(const rtl::TStringList* v)
{
    if (Self().Designing() && TBaseGrid::FixedCols() > 0) ClearRowHeaders();
    auto change = std::move(FRowHeaders->OnChange);
    FRowHeaders->Assign(v);
    FRowHeaders->OnChange = std::move(change);
    ShowRowHeaders();
}

void TExGridDims::ShowColumnHeaders()
{
    if (TBaseGrid::FixedRows() <= 0) return;
    for (int i = 0; i < FColumnHeaders->Count() && i < AllColCount(); ++i)
        SetCellText(i, 0, gridbase::EscapedNewlinesToCR(FColumnHeaders->Strings(i)));
}

void TExGridDims::ShowRowHeaders()
{
    if (TBaseGrid::FixedCols() <= 0) return;
    for (int i = 0; i < FRowHeaders->Count() && i < RowCount(); ++i)
        SetCellText(0, i, gridbase::EscapedNewlinesToCR(FRowHeaders->Strings(i)));
}

void TExGridDims::ClearColumnHeaders()
{
    if (!IsDestroying() && !Self().CloseOpenEditors()) return;
    for (int i = 0; i < ColCount(); ++i) SetCellText(i, 0, "");
}

void TExGridDims::ClearRowHeaders()
{
    if (!IsDestroying() && !Self().CloseOpenEditors()) return;
    for (int i = 0; i < RowCount(); ++i) SetCellText(0, i, "");
}

// ---------------------------------------------------- cell and row formats

int TExStringGrid::HiddenFlagsBelow(int aCol) const
{
    return FHiddenCols.Below(aCol);
}

int TExStringGrid::DisplColIndex(int aCol) const
{
    if (FNumHidden == 0 || aCol < 0) return aCol;
    return aCol - HiddenFlagsBelow(aCol);
}

bool TExStringGrid::IsShownBlockStart(int aCol, int aRow) const
{
    const gui::TPoint b = BaseCell(aCol, aRow);
    if (b.Y != aRow) return false;
    int first = b.X;
    while (first < aCol && IsHiddenColumn(first)) ++first;
    return first == aCol;
}

// A merge crossing the rectangle's edge is taken whole (a part of one
// would carry its base's text, and a move would clear the base outside
// the block); taking one may reach another, so until nothing changes.  A
// selection holds no fixed cell: a merge reaching into the fixed cells is
// taken as far as the rectangle can, and what it touches there widens
// nothing.
gui::TGridRect TExStringGrid::WidenedToMerges(gui::TGridRect s) const
{
    const auto within = [](int v, int low, int high) { return std::max(low, std::min(v, high)); };
    const auto selectable = [&](gui::TGridRect& r) {
        r.Left = within(r.Left, TBaseGrid::FixedCols(), ColCount() - 1);
        r.Right = within(r.Right, TBaseGrid::FixedCols(), ColCount() - 1);
        r.Top = within(r.Top, TBaseGrid::FixedRows(), RowCount() - 1);
        r.Bottom = within(r.Bottom, TBaseGrid::FixedRows(), RowCount() - 1);
    };
    // A shown cell's merge, by the first and last shown columns it spans.
    const auto take = [&](int col, int row) {
        const int rc = RealColIndex(col);
        if (rc < 0 || !IsMergedCell(rc, row)) return false;
        const gui::TPoint base = BaseCell(rc, row), span = CellSpan(base.X, base.Y);
        int first = base.X, last = base.X + std::max(0, span.X);
        while (first < rc && IsHiddenColumn(first)) ++first;
        while (last > rc && IsHiddenColumn(last)) --last;
        const gui::TGridRect before = s;
        s.Left = std::min(s.Left, DisplColIndex(first));
        s.Right = std::max(s.Right, DisplColIndex(last));
        s.Top = std::min(s.Top, base.Y);
        s.Bottom = std::max(s.Bottom, base.Y + std::max(0, span.Y));
        selectable(s);
        return before != s;
    };
    selectable(s);
    for (bool grown = true; grown;) {
        grown = false;
        for (int c = s.Left; c <= s.Right && !grown; ++c) grown = take(c, s.Top) || take(c, s.Bottom);
        for (int r = s.Top; r <= s.Bottom && !grown; ++r) grown = take(s.Left, r) || take(s.Right, r);
    }
    return s;
}

bool TExStringGrid::WidenSelectionToMerges()
{
    const gui::TGridRect s = Selection(), widened = WidenedToMerges(s);
    if (widened == s) return false;
    SetSelection(widened);
    return true;
}

int TExStringGrid::RealColIndex(int aCol) const
{
    if (FNumHidden == 0 || aCol < 0) return aCol;
    return FHiddenCols.RealOfShown(aCol);
}

void TExGridDims::RepaintRow(int aRow)
{
    if (FUpdateCount == 0 && aRow >= 0 && aRow < RowCount()) InvalidateRow(aRow);
}

bool TExGridDims::SetCellLook(int aCol, int aRow, const std::function<void(TCellProperties&)>& set)
{
    const rtl::TFreeWatch alive(this);
    if (TCellProperties* p = GetCellProperties(aCol, aRow)) set(*p);
    return !alive.Gone();
}

void TExGridDims::SetCellColor(int aCol, int aRow, TColor color)
{
    if (!SetCellLook(aCol, aRow, [color](TCellProperties& p) { p.SetBrushColor(color); })) return;
    if (FUpdateCount == 0) RepaintCell(DisplColIndex(aCol), aRow);
}

void TExGridDims::SetCellColorTo(int aCol, int aRow, TColor color)
{
    if (!SetCellLook(aCol, aRow, [color](TCellProperties& p) { p.SetBrushColorTo(color); })) return;
    RepaintCell(DisplColIndex(aCol), aRow);
}

TColor TExGridDims::GetCellBrushColor(int aCol, int aRow) const
{
    const TCellProperties* p = FindCellProperties(aCol, aRow);
    return p ? p->BrushColor() : gui::clNone;
}

void TExGridDims::SetCellFontColor(int aCol, int aRow, TColor color)
{
    if (!SetCellLook(aCol, aRow, [color](TCellProperties& p) { p.SetFontColor(color); })) return;
    RepaintCell(DisplColIndex(aCol), aRow);
}

void TExGridDims::SetCellFontStyle(int aCol, int aRow, gui::TFontStyles style)
{
    if (!SetCellLook(aCol, aRow, [style](TCellProperties& p) { p.SetFontStyle(style); })) return;
    RepaintCell(DisplColIndex(aCol), aRow);
}

void TExGridDims::SetCellAlignment(int aCol, int aRow, TAlignment alignment)
{
    if (!SetCellLook(aCol, aRow, [alignment](TCellProperties& p) { p.SetAlignment(alignment); })) return;
    RepaintCell(DisplColIndex(aCol), aRow);
}

bool TExGridDims::GetCellReadOnly(int aCol, int aRow)
{
    // A cell without a record is not read-only: none is made (its look
    // handlers are not called for a question).
    const TCellProperties* p = FindCellProperties(aCol, aRow);
    return p && p->ReadOnly();
}

gui::TControl* TExGridDims::GetCellControl(int aCol, int aRow) const
{
    const TCellProperties* p = FindCellProperties(aCol, aRow);
    return p ? p->Control() : nullptr;
}

void TExGridDims::SetRowColor(int aRow, TColor color)
{
    for (int c = TBaseGrid::FixedCols(); c < AllColCount(); ++c) {
        if (color == gui::clNone) FreeCellProperties(c, aRow);
        else if (!SetCellLook(c, aRow, [color](TCellProperties& p) { p.SetBrushColor(color); }))
            return;
    }
    RepaintRow(aRow);
}

void TExGridDims::SetRowColorTo(int aRow, TColor color)
{
    for (int c = TBaseGrid::FixedCols(); c < AllColCount(); ++c) {
        if (color == gui::clNone) FreeCellProperties(c, aRow);
        else if (!SetCellLook(c, aRow, [color](TCellProperties& p) { p.SetBrushColorTo(color); }))
            return;
    }
    RepaintRow(aRow);
}

void TExGridDims::SetRowFontColor(int aRow, TColor color)
{
    for (int c = TBaseGrid::FixedCols(); c < AllColCount(); ++c) {
        if (color == gui::clNone) {
            if (GetCellBrushColor(c, aRow) == gui::clNone) FreeCellProperties(c, aRow);
        } else if (!SetCellLook(c, aRow, [color](TCellProperties& p) { p.SetFontColor(color); })) {
            return;
        }
    }
    RepaintRow(aRow);
}

// ------------------------------------------------------------ current cell

std::string TExGridDims::GetCurrentCellText()
{
    const gui::TPoint b = BaseCell(RealColIndex(Col()), Row());
    return GetRawCellText(b.X, b.Y);
}

void TExGridDims::SetCurrentCellText(const std::string& value)
{
    const gui::TPoint b = BaseCell(RealColIndex(Col()), Row());
    SetCellText(b.X, b.Y, value);
}

std::string TExGridDims::GetCurrentCellDisplText()
{
    const gui::TPoint b = BaseCell(RealColIndex(Col()), Row());
    return GetCellText(b.X, b.Y);
}

void TExGridDims::SetCurrentCellEditText(const std::string& value)
{
    const gui::TPoint b = BaseCell(RealColIndex(Col()), Row());
    TBaseGrid::SetEditText(b.X, b.Y, value);
}

void TExGridDims::GetStrippedCellText(int aCol, int aRow, std::string& text)
{
    text = htmltext::MarkupToPlainText(htmltext::TMarkupDialect::mdGrid, GetShownCellText(aCol, aRow));
}

// ------------------------------------------------------ by real index

rtl::TStringList* TExGridDims::GetHiddenRowItems(int realRow) const
{
    TGridItem* item = FGridItems->ItemOfRow(realRow);
    return item ? item->Items() : nullptr;
}

void TExGridDims::GetAllCells(int aCol, int realRow, std::string& text)
{
    TGridItem* item = nullptr;
    const int below = Self().NumHiddenRows() > 0 ? FGridItems->Locate(realRow, &item) : 0;
    if (item) {
        rtl::TStringList* items = item->Items();
        text = aCol >= 0 && aCol < items->Count() ? items->Strings(aCol) : std::string();
        DoGetDisplText(aCol, realRow, text);
        return;
    }
    text = GetShownCellText(aCol, realRow - below);
}

rtl::TObject* TExGridDims::GetAllObjects(int aCol, int realRow) const
{
    if (rtl::TStringList* items = GetHiddenRowItems(realRow))
        return aCol >= 0 && aCol < items->Count() ? items->Objects(aCol) : nullptr;
    return GetRawObject(aCol, Self().RealToDisplayRow(realRow));
}

int TExGridDims::GetAllColWidths(int realCol) const
{
    if (Self().IsHiddenColumn(realCol)) return FHiddenCols.Width(realCol);
    return ColWidths(DisplColIndex(realCol));
}

void TExGridDims::SetAllColWidths(int realCol, int width)
{
    if (Self().IsHiddenColumn(realCol)) FHiddenCols.SetWidth(realCol, width);
    else SetColWidths(DisplColIndex(realCol), width);
}

int TExGridDims::SortedRowIndex(int aRow) const
{
    const int r = aRow >= 0 && aRow < static_cast<int>(FSortRowXRef.size()) ? FSortRowXRef[aRow] : aRow;
    return Self().DisplayToRealRow(r);
}

// A position list made in one pass answers each call at once (a search of
// the list per call made a walk over the rows quadratic).  Entries outside
// the list's own range (only a list a caller wrote holds them) are searched.
int TExGridDims::UnSortedRowIndex(int aRow) const
{
    const std::vector<int>& x = FSortRowXRef;
    if (x.empty()) return aRow;
    const int n = static_cast<int>(x.size());
    if (aRow < 0 || aRow >= n) return static_cast<int>(std::find(x.begin(), x.end(), aRow) - x.begin());
    if (FSortRowPosStale || static_cast<int>(FSortRowPos.size()) != n) {
        FSortRowPos.assign(static_cast<std::size_t>(n), -1);
        for (int p = n - 1; p >= 0; --p)
            if (x[static_cast<std::size_t>(p)] >= 0 && x[static_cast<std::size_t>(p)] < n)
                FSortRowPos[static_cast<std::size_t>(x[static_cast<std::size_t>(p)])] = p;
        FSortRowPosStale = false;
    }
    const int p = FSortRowPos[static_cast<std::size_t>(aRow)];
    return p < 0 ? n : p;
}

// A merged block reaching into a row from above is written at its base row.
int TExStringGrid::TopOfBlocksAt(int fromCol, int toCol, int aRow)
{
    int top = aRow;
    for (int c = fromCol; c <= toCol; ++c) top = std::min(top, BaseCell(c, aRow).Y);
    return top;
}

bool TExStringGrid::HasHeaderInRows(int fromRow, int toRow)
{
    if (!GroupedForCalls() || FNumNodes == 0) return false;
    for (int r = std::max(fromRow, 0); r <= std::min(toRow, RowCount() - 1); ++r)
        if (IsNode(r)) return true;
    return false;
}

void TExStringGrid::RewriteStoredTexts(int fromCol, int fromRow, int toCol, int toRow,
                                       const std::function<std::string(const std::string&)>& change)
{
    // An open edit is stored first: closed afterwards it would write its
    // text without the markup over the rewritten cell.
    if (!CloseOpenEditors()) return;
    ClampToCells(fromCol, fromRow, toCol, toRow, StoreColCount(), RowCount());
    THeaderTextsKept headers(*this, TopOfBlocksAt(fromCol, toCol, fromRow), toRow);
    std::set<std::pair<int, int>> blocksDone;
    for (int r = fromRow; r <= toRow; ++r)
        for (int c = fromCol; c <= toCol; ++c) {
            const gui::TPoint b = BaseCell(c, r);
            const gui::TPoint span = CellSpan(b.X, b.Y);
            if ((span.X > 0 || span.Y > 0) && !blocksDone.insert({b.X, b.Y}).second) continue;
            const std::string stored = GetRawCellText(b.X, b.Y);
            std::string changed = change(stored);
            if (changed != stored) SetCellText(b.X, b.Y, changed);
        }
}

void TExGridDims::InsertTagInRange(const std::string& search, const std::string& tag, bool caseFlag,
                                   int fromCol, int fromRow, int toCol, int toRow)
{
    Self().RewriteStoredTexts(fromCol, fromRow, toCol, toRow, [&](const std::string& stored) {
        return htmltext::InsertTagAroundMatches(htmltext::TMarkupDialect::mdGrid, stored, search, tag, caseFlag);
    });
}

void TExGridDims::RemoveTagInRange(const std::string& tag, int fromCol, int fromRow, int toCol, int toRow)
{
    Self().RewriteStoredTexts(fromCol, fromRow, toCol, toRow, [&](const std::string& stored) {
        return htmltext::RemoveTagPairs(htmltext::TMarkupDialect::mdGrid, stored, tag);
    });
}

// ------------------------------------------------------------- sizing veto

void TExStringGrid::CalcSizingState(int x, int y, gui::TGridState& state, int& index, int& sizingPos,
                                    int& sizingOfs, gui::TGridDrawInfo& fixedInfo)
{
    TBaseGrid::CalcSizingState(x, y, state, index, sizingPos, sizingOfs, fixedInfo);
    // A handler asked may free the grid: no sizing starts then, and the
    // caller (watching too) touches nothing more.
    rtl::TFreeWatch self(this);
    int c = -1, r = -1;
    MouseToCell(x - 6, y, c, r);
    if (r < TBaseGrid::FixedRows() && r >= 0 && c >= 0 && OnColumnSize) {
        bool allow = true;
        if (const auto handler = OnColumnSize) handler(this, c, allow);
        if (self.Gone()) {
            state = gui::TGridState::gsNormal;
            return;
        }
        if (!allow) {
            state = gui::TGridState::gsNormal;
            FSizeFixed = false;  // nor does the fixed-cell sizing start
        }
    }
    MouseToCell(x, y - 6, c, r);
    if (c < TBaseGrid::FixedCols() && c >= 0 && r >= 0 && OnRowSize) {
        bool allow = true;
        if (const auto handler = OnRowSize) handler(this, r, allow);
        if (!allow) state = gui::TGridState::gsNormal;
    }
}

} // namespace grid
