// TCustomGrid: counts, sizes, the layout of the cells in view, the current
// cell and selection, scrolling and the keyboard.
#include "platform/gui/Grids.h"
#include "platform/rtl/Destruction.h"

#include <algorithm>

namespace gui {

// Keeps the grid's layout of columns and rows (counts, fixed counts and per-line widths and
// heights) and derives from it where cells lie in the window, which cell is current, what range is
// selected and how far the view is scrolled. Horz and Vert fill one AxisInfo per axis from the
// grid's fields, and the position, scrolling and keyboard code reads its computed fields, so both
// axes go through the same code. FCurrent and FAnchor are the two corners of the selection and
// FTopLeft is the first scrollable cell in view; setters that change counts, sizes or options
// re-clamp these or refresh the scroll range so they stay valid. Repaints go through Invalidate
// and InvalidateRect, which BeginUpdate and EndUpdate hold back into one later repaint. Methods
// that call out to handlers hold a TFreeWatch and stop once the grid has been freed.
TCustomGrid::AxisInfo TCustomGrid::Horz() const
{
    AxisInfo a;
    a.Extents = &FColWidths;
    // The line width between columns counts only when either vertical-line option is set; with
    // neither set the axis is laid out with 0, whatever FGridLineWidth holds.
    a.LineWidth = FOptions.Contains(TGridOption::goVertLine) ||
                          FOptions.Contains(TGridOption::goFixedVertLine)
                      ? FGridLineWidth
                      : 0;
    a.FixedCount = FFixedCols;
    a.Count = FColCount;
    a.First = FTopLeft.X;
    a.ClientExtent = ClientRect().Width();
    a.Compute();
    return a;
}

TCustomGrid::AxisInfo TCustomGrid::Vert() const
{
    AxisInfo a;
    a.Extents = &FRowHeights;
    // The same rule for rows: FGridLineWidth is used only when either horizontal-line option is
    // set.
    a.LineWidth = FOptions.Contains(TGridOption::goHorzLine) ||
                          FOptions.Contains(TGridOption::goFixedHorzLine)
                      ? FGridLineWidth
                      : 0;
    a.FixedCount = FFixedRows;
    a.Count = FRowCount;
    a.First = FTopLeft.Y;
    // The bottom reserve comes off the height and the result never goes below 0; for example, a
    // client height of 100 with a reserve of 120 gives 0.
    a.ClientExtent = std::max(0, ClientRect().Height() - FBottomReserve);
    a.Compute();
    return a;
}

// ----------------------------------------------------------- construction

TCustomGrid::TCustomGrid(rtl::TComponent* owner) : TCustomControl(owner)
{
    // Grid lines in the fixed and scrollable areas plus range selection are on by default;
    // editing, row select and tabs are off.
    FOptions = {TGridOption::goFixedVertLine, TGridOption::goFixedHorzLine,
                TGridOption::goVertLine, TGridOption::goHorzLine, TGridOption::goRangeSelect};
    // One extent per line: the vectors are sized to the current counts and filled with the default
    // sizes, and the index-checked accessors rely on this.
    FColWidths.assign(static_cast<std::size_t>(FColCount), FDefaultColWidth);
    FRowHeights.assign(static_cast<std::size_t>(FRowCount), FDefaultRowHeight);
    ControlStyleRef() += TControlStyleItem::csCaptureMouse;
    ControlStyleRef() += TControlStyleItem::csOpaque;
    ControlStyleRef() += TControlStyleItem::csDoubleClicks;
    ControlStyleRef() += TControlStyleItem::csClickEvents;
    SetColor(clWindow);
    SetTabStop(true);
    SetBounds(0, 0, 320, 120);
}

TCustomGrid::~TCustomGrid() = default;

// ---------------------------------------------------------------- counts

void TCustomGrid::SetAxisCount(bool cols, int value)
{
    // At least one line is kept, so later clamps against FColCount - 1 or FRowCount - 1 never get
    // an upper bound below 0.
    if (value < 1) value = 1;
    int oldCols = FColCount, oldRows = FRowCount;
    // LinesChanging is told before anything changes and gets the first affected index, which is
    // the smaller of the old and new counts: 10 to 7 passes 7 (the first line removed) and 7 to 10
    // passes 7 (the first line added).
    if (value != (cols ? oldCols : oldRows)) LinesChanging(cols, std::min(value, cols ? oldCols : oldRows));
    if (cols) {
        if (value == FColCount) return;
        // Fixed lines stay fewer than all lines so one scrollable line remains; for example, 3
        // fixed columns with a new count of 3 leaves 2 fixed.
        if (FFixedCols >= value) FFixedCols = value - 1;
        FColCount = value;
        // Resize keeps the widths of the columns that remain, and added columns get the default
        // width.
        FColWidths.resize(static_cast<std::size_t>(value), FDefaultColWidth);
    } else {
        if (value == FRowCount) return;
        if (FFixedRows >= value) FFixedRows = value - 1;
        FRowCount = value;
        FRowHeights.resize(static_cast<std::size_t>(value), FDefaultRowHeight);
    }
    // The old counts are passed on so SizeChanged overrides can compare them with the new ones.
    SizeChangedInternal(oldCols, oldRows);
}

// Brings the current cell, the anchor and the top-left back inside the grid after a count or fixed
// count changed, then tells SizeChanged and refreshes the scroll range, editor and paint.
void TCustomGrid::SizeChangedInternal(int oldCols, int oldRows)
{
    auto clampCoord = [this](TGridCoord& c) {
        c.X = std::clamp(c.X, FFixedCols, FColCount - 1);
        c.Y = std::clamp(c.Y, FFixedRows, FRowCount - 1);
    };
    // Checked before the clamp, because after it the current cell always lies inside the grid and
    // the editor's cut-off cell could no longer be seen.
    if (FEditorMode && (FCurrent.X >= FColCount || FCurrent.Y >= FRowCount)) HideEditor();
    clampCoord(FCurrent);
    clampCoord(FAnchor);
    TGridCoord maxTL = MaxTopLeft();
    FTopLeft.X = std::clamp(FTopLeft.X, FFixedCols, maxTL.X);
    FTopLeft.Y = std::clamp(FTopLeft.Y, FFixedRows, maxTL.Y);
    // Called after the clamps so an override sees positions that are all in range.
    SizeChanged(oldCols, oldRows);
    UpdateScrollRange();
    InvalidateEditor();
    Invalidate();
}

void TCustomGrid::SetColCount(int value) { SetAxisCount(true, value); }
void TCustomGrid::SetRowCount(int value) { SetAxisCount(false, value); }

void TCustomGrid::SetFixedCols(int value)
{
    // An unchanged value returns before the range checks.
    if (value == FFixedCols) return;
    if (value < 0) throw EInvalidGridOperation("Grid index out of range");
    if (value >= FColCount)
        throw EInvalidGridOperation("Fixed column count must be less than column count");
    FFixedCols = value;
    // The scroll position, current cell and anchor on this axis all restart at the first
    // scrollable column, which drops the column scroll and the column extent of any selection.
    FTopLeft.X = FCurrent.X = FAnchor.X = value;
    // The counts are passed as the old counts because only the fixed count changed.
    SizeChangedInternal(FColCount, FRowCount);
}

void TCustomGrid::SetFixedRows(int value)
{
    if (value == FFixedRows) return;
    if (value < 0) throw EInvalidGridOperation("Grid index out of range");
    if (value >= FRowCount)
        throw EInvalidGridOperation("Fixed row count must be less than row count");
    FFixedRows = value;
    FTopLeft.Y = FCurrent.Y = FAnchor.Y = value;
    SizeChangedInternal(FColCount, FRowCount);
}

void TCustomGrid::SetDefaultColWidth(int value)
{
    // Every column is reset to the new default, including columns given their own width; there is
    // no early return for an unchanged value.
    FDefaultColWidth = value;
    std::fill(FColWidths.begin(), FColWidths.end(), value);
    ColWidthsChanged();
    UpdateScrollRange();
    InvalidateEditor();
    Invalidate();
}

void TCustomGrid::SetDefaultRowHeight(int value)
{
    FDefaultRowHeight = value;
    std::fill(FRowHeights.begin(), FRowHeights.end(), value);
    RowHeightsChanged();
    UpdateScrollRange();
    InvalidateEditor();
    Invalidate();
}

int TCustomGrid::ColWidths(int index) const
{
    // An out-of-range index reads the default width instead of throwing, unlike SetColWidths.
    if (index < 0 || index >= FColCount) return FDefaultColWidth;
    return FColWidths[static_cast<std::size_t>(index)];
}

void TCustomGrid::SetColWidths(int index, int value)
{
    if (index < 0 || index >= FColCount) throw EInvalidGridOperation("Grid index out of range");
    // A reference into the vector so the write lands in place; an equal value returns without any
    // repaint.
    int& w = FColWidths[static_cast<std::size_t>(index)];
    if (w == value) return;
    w = value;
    ColWidthsChanged();
    UpdateScrollRange();
    InvalidateEditor();
    Invalidate();
}

int TCustomGrid::RowHeights(int index) const
{
    // As in ColWidths, an index outside the rows gives the default height.
    if (index < 0 || index >= FRowCount) return FDefaultRowHeight;
    return FRowHeights[static_cast<std::size_t>(index)];
}

void TCustomGrid::SetRowHeights(int index, int value)
{
    if (index < 0 || index >= FRowCount) throw EInvalidGridOperation("Grid index out of range");
    int& h = FRowHeights[static_cast<std::size_t>(index)];
    if (h == value) return;
    h = value;
    RowHeightsChanged();
    UpdateScrollRange();
    InvalidateEditor();
    Invalidate();
}

void TCustomGrid::SetGridLineWidth(int value)
{
    if (value == FGridLineWidth) return;
    // A negative width is stored as 0.
    FGridLineWidth = std::max(0, value);
    UpdateScrollRange();
    Invalidate();
}

// Both values come from a freshly computed AxisInfo, so each call lays out the whole axis again.
int TCustomGrid::GridWidth() const { return Horz().GridBoundary; }
int TCustomGrid::GridHeight() const { return Vert().GridBoundary; }

void TCustomGrid::SetDefaultDrawing(bool value)
{
    if (value == FDefaultDrawing) return;
    FDefaultDrawing = value;
    Invalidate();
}

void TCustomGrid::SetFixedColor(TColor value)
{
    if (value == FFixedColor) return;
    FFixedColor = value;
    Invalidate();
}

void TCustomGrid::SetOptions(TGridOptions value)
{
    if (value == FOptions) return;
    bool rowSelect = value.Contains(TGridOption::goRowSelect);
    // Row select and an always-open editor exclude each other: with row select the option is
    // removed before it is stored.
    if (rowSelect) value.Exclude(TGridOption::goAlwaysShowEditor);
    FOptions = value;
    if (!FOptions.Contains(TGridOption::goEditing) || rowSelect) HideEditor();
    else if (FOptions.Contains(TGridOption::goAlwaysShowEditor)) SetEditorMode(true);
    // Row select, or range selection turned off, collapses any selection to the current cell.
    if (rowSelect || !FOptions.Contains(TGridOption::goRangeSelect)) FAnchor = FCurrent;
    UpdateScrollRange();
    Invalidate();
}

void TCustomGrid::SetScrollBars(TScrollStyle value)
{
    if (value == FScrollBars) return;
    FScrollBars = value;
    UpdateScrollRange();
    Invalidate();
}

void TCustomGrid::SetBorderStyle(TBorderStyle value)
{
    FBorderStyle = value;
    Invalidate();
}

// -------------------------------------------------------------- position

int TCustomGrid::VisibleColCount() const
{
    AxisInfo h = Horz();
    // Counts columns from the first scrolled one through the last fully visible one; when none
    // fits fully, for example First 3 and LastFullVisible 2, the result is 0.
    return std::max(0, h.LastFullVisible - h.First + 1);
}

int TCustomGrid::VisibleRowCount() const
{
    AxisInfo v = Vert();
    return std::max(0, v.LastFullVisible - v.First + 1);
}

TGridCoord TCustomGrid::MaxTopLeft() const
{
    // The largest top-left each axis allows, used as the upper bound wherever the scroll position
    // is clamped.
    return {Horz().MaxFirst(), Vert().MaxFirst()};
}

TRect TCustomGrid::CellRect(int aCol, int aRow) const
{
    AxisInfo h = Horz(), v = Vert();
    int x = h.Start(aCol), y = v.Start(aRow);
    // A negative start on either axis gives an empty rect, and callers take emptiness to mean the
    // cell is not in view.
    if (x < 0 || y < 0) return {};
    return {x, y, AxisInfo::Add(x, h.Extent(aCol)), AxisInfo::Add(y, v.Extent(aRow))};
}

TRect TCustomGrid::BoxRect(int aLeft, int aTop, int aRight, int aBottom) const
{
    // Starts from an empty rect and unions in each cell that is in view, so hidden cells add
    // nothing and a box with none in view stays empty; each cell costs a full CellRect, with both
    // axes computed.
    TRect r;
    for (int c = aLeft; c <= aRight; ++c)
        for (int rr = aTop; rr <= aBottom; ++rr) {
            TRect cell = CellRect(c, rr);
            if (!cell.IsEmpty()) UnionRect(r, r, cell);
        }
    return r;
}

TGridCoord TCustomGrid::MouseCoord(int x, int y) const
{
    TGridCoord c{Horz().CellAt(x), Vert().CellAt(y)};
    // If either axis has no cell under the point, both coordinates are reported as -1.
    if (c.X < 0 || c.Y < 0) return {-1, -1};
    return c;
}

void TCustomGrid::MouseToCell(int x, int y, int& aCol, int& aRow) const
{
    TGridCoord c = MouseCoord(x, y);
    aCol = c.X;
    aRow = c.Y;
}

TGridRect TCustomGrid::Selection() const
{
    // The anchor may be any corner: anchor (5,2) with current (3,4) gives Left 3, Top 2, Right 5,
    // Bottom 4.
    TGridRect r{std::min(FAnchor.X, FCurrent.X), std::min(FAnchor.Y, FCurrent.Y),
                std::max(FAnchor.X, FCurrent.X), std::max(FAnchor.Y, FCurrent.Y)};
    if (FOptions.Contains(TGridOption::goRowSelect)) {
        // With row select the selection always spans every scrollable column, whatever the stored
        // X values are.
        r.Left = FFixedCols;
        r.Right = FColCount - 1;
    }
    return r;
}

void TCustomGrid::SetSelection(const TGridRect& value)
{
    TGridRect old = Selection();
    // Left/Top become the anchor and Right/Bottom the current cell, each clamped into the
    // scrollable cells; SelectCell is not asked and the view does not scroll.
    FAnchor = {std::clamp(value.Left, FFixedCols, FColCount - 1),
               std::clamp(value.Top, FFixedRows, FRowCount - 1)};
    FCurrent = {std::clamp(value.Right, FFixedCols, FColCount - 1),
                std::clamp(value.Bottom, FFixedRows, FRowCount - 1)};
    SelectionMoved(old);
}

void TCustomGrid::SelectionMoved(const TGridRect& oldSel)
{
    // The selection is drawn from the current state: repaint both areas.
    TRect a = BoxRect(oldSel.Left, oldSel.Top, oldSel.Right, oldSel.Bottom);
    // The new area is read from the state just written, so both areas are covered when they
    // differ.
    TGridRect s = Selection();
    TRect b = BoxRect(s.Left, s.Top, s.Right, s.Bottom);
    InvalidateRect(a);
    InvalidateRect(b);
}

// The default allows every cell; overrides return false to veto a move.
bool TCustomGrid::SelectCell(int, int) { return true; }

void TCustomGrid::MoveColRow(int aCol, int aRow, bool moveAnchor, bool show)
{
    // The range check comes before SelectCell, so handlers are only asked about cells that exist.
    if (aCol < 0 || aRow < 0 || aCol >= FColCount || aRow >= FRowCount)
        throw EInvalidGridOperation("Grid index out of range");
    // The caller's handlers asked about or told of the move may free the
    // grid (a data-aware grid moves its record while it is asked).
    rtl::TFreeWatch self(this);
    if (!SelectCell(aCol, aRow) || self.Gone()) return;
    // The handlers asked about the move may have cut the grid down: a cell
    // it no longer has is not moved to (the current cell is already back
    // inside it).
    if (aCol >= FColCount || aRow >= FRowCount) return;
    // The old selection and current cell are read after SelectCell, since its handlers may already
    // have changed them.
    TGridRect oldSel = Selection();
    TGridCoord oldCurrent = FCurrent;
    // The editor's text belongs to the cell being left.
    if (FEditorMode && (aCol != FCurrent.X || aRow != FCurrent.Y)) {
        // The text is written while FCurrent still names the cell being left, and before
        // HideEditor closes the editor.
        UpdateText();
        if (self.Gone()) return;
        if (!FOptions.Contains(TGridOption::goAlwaysShowEditor)) HideEditor();
        if (self.Gone()) return;
    }
    FCurrent = {aCol, aRow};
    // With range selection the anchor stays, also in row-select mode
    // (several whole rows selected at once).
    if (moveAnchor || !FOptions.Contains(TGridOption::goRangeSelect)) FAnchor = FCurrent;
    // Scrolling can reach OnTopLeftChanged, hence the check after it.
    if (show) ClampInView(FCurrent);
    if (self.Gone()) return;
    SelectionMoved(oldSel);
    if (self.Gone()) return;
    // The old and new current cells are repainted even when the selection rect is unchanged, so
    // the focus frame moves.
    InvalidateCell(oldCurrent.X, oldCurrent.Y);
    InvalidateCell(aCol, aRow);
}

void TCustomGrid::FocusCell(int aCol, int aRow, bool moveAnchor)
{
    // Held so Click fires only when the current cell really changed; a vetoed or same-cell move
    // gives no Click.
    TGridCoord old = FCurrent;
    // The handlers told of the move may free the grid.
    rtl::TFreeWatch self(this);
    MoveColRow(aCol, aRow, moveAnchor, true);
    if (self.Gone()) return;
    UpdateEdit();
    if (self.Gone()) return;
    if (!(old == FCurrent)) Click();
}

void TCustomGrid::SetCol(int value)
{
    // Passing true for moveAnchor collapses any selection to the new cell.
    if (value != FCurrent.X) FocusCell(value, FCurrent.Y, true);
}

void TCustomGrid::SetRow(int value)
{
    if (value != FCurrent.Y) FocusCell(FCurrent.X, value, true);
}

// Scrolls the fewest lines needed to show coord: a fixed line never scrolls, a line before First
// becomes the first shown, and a line past LastFullVisible gets the first line
// AxisInfo::FirstShowing returns for it.
void TCustomGrid::ClampInView(TGridCoord coord)
{
    AxisInfo h = Horz(), v = Vert();
    int left = FTopLeft.X, top = FTopLeft.Y;
    if (coord.X >= FFixedCols) {
        if (coord.X < h.First) left = coord.X;
        else if (coord.X > h.LastFullVisible) left = h.FirstShowing(coord.X);
    }
    if (coord.Y >= FFixedRows) {
        if (coord.Y < v.First) top = coord.Y;
        else if (coord.Y > v.LastFullVisible) top = v.FirstShowing(coord.Y);
    }
    MoveTopLeft(left, top);
}

void TCustomGrid::MoveTopLeft(int aLeft, int aTop)
{
    TGridCoord maxTL = MaxTopLeft();
    // The upper bound is raised to at least the fixed count, because std::clamp needs its low
    // bound not above its high bound when MaxFirst is smaller.
    aLeft = std::clamp(aLeft, FFixedCols, std::max(FFixedCols, maxTL.X));
    aTop = std::clamp(aTop, FFixedRows, std::max(FFixedRows, maxTL.Y));
    if (aLeft == FTopLeft.X && aTop == FTopLeft.Y) return;
    const TGridCoord old = FTopLeft;
    // Taken before UpdateScrollRange, which may show or hide a scroll bar; comparing afterwards
    // tells whether the client area itself changed.
    const bool vertBar = FVertBar, horzBar = FHorzBar;
    FTopLeft = {aLeft, aTop};
    UpdateScrollRange();
    InvalidateEditor();
    // A vertical scroll moves the pixels already shown where it can and
    // paints only the rows that come into view.
    const bool sameLayout = aLeft == old.X && vertBar == FVertBar && horzBar == FHorzBar;
    // The pixels are only shifted when the column is unchanged and neither bar came or went;
    // otherwise, or when BlitScrollRows reports it could not, the whole grid is repainted.
    if (!(sameLayout && BlitScrollRows(old.Y))) Invalidate();
    // Told last, once the position, scroll range and paint are all up to date.
    TopLeftChanged();
}

void TCustomGrid::SetLeftCol(int value) { MoveTopLeft(value, FTopLeft.Y); }
void TCustomGrid::SetTopRow(int value) { MoveTopLeft(FTopLeft.X, value); }

void TCustomGrid::TopLeftChanged()
{
    // The handler is copied to a local before the call, so the call does not run through the
    // member field.
    if (const auto handler = OnTopLeftChanged) handler(this);
}

void TCustomGrid::FixedCellClick(int aCol, int aRow)
{
    if (const auto handler = OnFixedCellClick) handler(this, aCol, aRow);
}

void TCustomGrid::ColumnMoved(int fromIndex, int toIndex)
{
    if (const auto handler = OnColumnMoved) handler(this, fromIndex, toIndex);
}

void TCustomGrid::RowMoved(int fromIndex, int toIndex)
{
    if (const auto handler = OnRowMoved) handler(this, fromIndex, toIndex);
}

namespace {

// Moves element from to position to, shifting the ones between.
template <typename T>
void MoveItem(std::vector<T>& v, int from, int to)
{
    // The item is copied because erase shifts the elements after it; after the erase, inserting at
    // to puts it at final index to, so [a,b,c,d] from 1 to 3 gives [a,c,d,b].
    T item = v[static_cast<std::size_t>(from)];
    v.erase(v.begin() + from);
    v.insert(v.begin() + to, item);
}

// Where index i ends up when the item at from moves to to.
int MovedIndex(int i, int from, int to)
{
    // For example, from 1 to 3: index 1 goes to 3, 2 to 1, 3 to 2, and 0 and 4 stay.
    if (i == from) return to;
    if (from < to && i > from && i <= to) return i - 1;
    if (from > to && i >= to && i < from) return i + 1;
    return i;
}

} // namespace

void TCustomGrid::MoveColumn(int fromIndex, int toIndex)
{
    if (fromIndex < 0 || toIndex < 0 || fromIndex >= FColCount || toIndex >= FColCount)
        throw EInvalidGridOperation("Grid index out of range");
    if (fromIndex == toIndex) return;
    // LinesChanging is told before any data moves, with the lower of the two indexes as the first
    // affected column.
    LinesChanging(true, std::min(fromIndex, toIndex));
    HideEditor();
    MoveItem(FColWidths, fromIndex, toIndex);
    ColumnMovedData(fromIndex, toIndex);
    // The current cell and the anchor follow their columns, so the same data stays selected; fixed
    // columns are not excluded from the move.
    FCurrent.X = MovedIndex(FCurrent.X, fromIndex, toIndex);
    FAnchor.X = MovedIndex(FAnchor.X, fromIndex, toIndex);
    // The watch starts only when all state is updated, so the handler sees a consistent grid.
    rtl::TFreeWatch self(this);
    ColumnMoved(fromIndex, toIndex);
    if (self.Gone()) return;   // a caller's handler told of the move freed the grid
    ColWidthsChanged();
    Invalidate();
}

void TCustomGrid::MoveRow(int fromIndex, int toIndex)
{
    if (fromIndex < 0 || toIndex < 0 || fromIndex >= FRowCount || toIndex >= FRowCount)
        throw EInvalidGridOperation("Grid index out of range");
    if (fromIndex == toIndex) return;
    LinesChanging(false, std::min(fromIndex, toIndex));
    HideEditor();
    MoveItem(FRowHeights, fromIndex, toIndex);
    RowMovedData(fromIndex, toIndex);
    FCurrent.Y = MovedIndex(FCurrent.Y, fromIndex, toIndex);
    FAnchor.Y = MovedIndex(FAnchor.Y, fromIndex, toIndex);
    rtl::TFreeWatch self(this);
    RowMoved(fromIndex, toIndex);
    if (self.Gone()) return;   // a caller's handler told of the move freed the grid
    RowHeightsChanged();
    Invalidate();
}

namespace {

// Where index i ends up when count items from from move to start at to.
int MovedBlockIndex(int i, int from, int count, int to)
{
    // For example, from 2, count 2, to 5: rows 2 and 3 go to 5 and 6, and rows 4 to 6 go to 2 to
    // 4. The reverse move gives 5,6 to 2,3 and 2 to 4 to 4 to 6.
    if (i >= from && i < from + count) return i - from + to;
    if (to < from && i >= to && i < from) return i + count;
    if (to > from && i >= from + count && i < to + count) return i - count;
    return i;
}

} // namespace

void TCustomGrid::MoveRowBlock(int fromIndex, int count, int toIndex)
{
    // A zero or negative count, or no shift, does nothing, and this is checked before the range
    // check.
    if (count <= 0 || fromIndex == toIndex) return;
    // The block must fit at both its source and its destination.
    if (fromIndex < 0 || toIndex < 0 || fromIndex + count > FRowCount || toIndex + count > FRowCount)
        throw EInvalidGridOperation("Grid index out of range");
    // CanMoveRows is asked about the whole span whose rows change place, from the lower start
    // through the end of the higher block.
    if (!CanMoveRows(std::min(fromIndex, toIndex), std::max(fromIndex, toIndex) + count - 1)) return;
    LinesChanging(false, std::min(fromIndex, toIndex));
    HideEditor();
    auto first = FRowHeights.begin();
    // Moving up rotates [to, from+count) so the block comes first; moving down rotates [from,
    // to+count) so the rows after the block come first. From 2, count 2, to 5 rotates [2,7) about
    // row 4.
    if (toIndex < fromIndex) std::rotate(first + toIndex, first + fromIndex, first + fromIndex + count);
    else std::rotate(first + fromIndex, first + fromIndex + count, first + toIndex + count);
    RowBlockMovedData(fromIndex, count, toIndex);
    FCurrent.Y = MovedBlockIndex(FCurrent.Y, fromIndex, count, toIndex);
    FAnchor.Y = MovedBlockIndex(FAnchor.Y, fromIndex, count, toIndex);
    RowHeightsChanged();
    Invalidate();
}

void TCustomGrid::SetBottomReserve(int pixels)
{
    // A negative reserve is stored as 0.
    pixels = std::max(0, pixels);
    if (pixels == FBottomReserve) return;
    FBottomReserve = pixels;
    // A larger reserve leaves fewer rows in view, so MaxTopLeft may shrink; the clamp inside
    // MoveTopLeft brings the top row back within it.
    MoveTopLeft(FTopLeft.X, FTopLeft.Y);  // within the new range
    UpdateScrollRange();
    Invalidate();
}

void TCustomGrid::PermuteRows(const std::vector<int>& order)
{
    // order[i] is the old row that ends up at row i; only the first n rows are rearranged and rows
    // from n on stay put.
    const int n = static_cast<int>(order.size());
    if (n == 0) return;
    if (n > FRowCount) throw EInvalidGridOperation("Grid index out of range");
    std::vector<int> where(static_cast<std::size_t>(n), -1);  // old row -> new row
    for (int i = 0; i < n; ++i) {
        const int from = order[static_cast<std::size_t>(i)];
        // order must be a permutation of 0..n-1: an out-of-range or repeated entry throws before
        // anything has changed.
        if (from < 0 || from >= n || where[static_cast<std::size_t>(from)] != -1)
            throw EInvalidGridOperation("Grid index out of range");
        where[static_cast<std::size_t>(from)] = i;
    }
    // Trims the rows that stay in place at both ends: {0,2,1,3} gives moved 1 and lastMoved 2, so
    // only rows 1 to 2 go to CanMoveRows and row 1 to LinesChanging. For the identity order, moved
    // reaches n and neither is called, but the heights are still rewritten and the grid repainted.
    int moved = 0, lastMoved = n - 1;
    while (moved < n && order[static_cast<std::size_t>(moved)] == moved) ++moved;
    while (lastMoved > moved && order[static_cast<std::size_t>(lastMoved)] == lastMoved) --lastMoved;
    if (moved < n && !CanMoveRows(moved, lastMoved)) return;
    if (moved < n) LinesChanging(false, moved);
    HideEditor();
    // Copied first because writing in place would overwrite heights still to be read.
    std::vector<int> heights(FRowHeights.begin(), FRowHeights.begin() + n);
    for (int i = 0; i < n; ++i) FRowHeights[static_cast<std::size_t>(i)] = heights[static_cast<std::size_t>(order[i])];
    RowsPermutedData(order);
    // where maps each old row to its new one, so the current and anchor rows follow their data;
    // rows at or beyond n keep their index.
    if (FCurrent.Y >= 0 && FCurrent.Y < n) FCurrent.Y = where[static_cast<std::size_t>(FCurrent.Y)];
    if (FAnchor.Y >= 0 && FAnchor.Y < n) FAnchor.Y = where[static_cast<std::size_t>(FAnchor.Y)];
    RowHeightsChanged();
    Invalidate();
}

// Carries out a block move as single-row moves. If each single move removes and reinserts a row as
// MoveItem does, the order of the loop leaves the rows of the block not yet moved at their
// starting indexes: moving down from 2, count 2, to 5 first moves 3 to 6, then 2 to 5.
void TCustomGrid::RowBlockMovedData(int fromIndex, int count, int toIndex)
{
    if (toIndex < fromIndex)
        for (int k = 0; k < count; ++k) RowMovedData(fromIndex + k, toIndex + k);
    else
        for (int k = count - 1; k >= 0; --k) RowMovedData(fromIndex + k, toIndex + k);
}

void TCustomGrid::DeleteColumn(int aCol)
{
    // The qualified call uses this class's MoveColumn. The column is moved to the end so the count
    // reduction drops it; with one column the count stays at 1, so nothing is removed.
    TCustomGrid::MoveColumn(aCol, FColCount - 1);
    SetColCount(FColCount - 1);
}

void TCustomGrid::DeleteRow(int aRow)
{
    TCustomGrid::MoveRow(aRow, FRowCount - 1);
    SetRowCount(FRowCount - 1);
}

// ------------------------------------------------------------- invalidation

void TCustomGrid::Invalidate()
{
    // While updates are locked only a flag is set, and EndUpdate repaints once.
    if (FUpdateLock > 0) {
        FUpdatePending = true;
        return;
    }
    TCustomControl::Invalidate();
}

void TCustomGrid::InvalidateRect(const TRect& r)
{
    if (r.IsEmpty()) return;
    // A partial repaint during a lock becomes a full one when EndUpdate runs.
    if (FUpdateLock > 0) {
        FUpdatePending = true;
        return;
    }
    TControl::InvalidateRect(r);
}

void TCustomGrid::InvalidateCell(int aCol, int aRow)
{
    // Held back with a full repaint already due: nothing to add (and no
    // layout to compute for each cell a long update writes).
    if (FUpdateLock > 0 && FUpdatePending) return;
    const TRect cell = CellRect(aCol, aRow);
    // The focus frame and the line around it; the part beyond the window
    // is left out (a cell may reach the end of the int range).
    const TRect client = ClientRect();
    // The cell grows by one pixel each way but never past the client: client 0..300 and cell
    // 290..400 give 289..300.
    InvalidateRect({std::max(cell.Left, client.Left + 1) - 1, std::max(cell.Top, client.Top + 1) - 1,
                    std::min(cell.Right, client.Right - 1) + 1, std::min(cell.Bottom, client.Bottom - 1) + 1});
}

void TCustomGrid::InvalidateCol(int aCol)
{
    // Covers every row, the fixed ones included.
    InvalidateRect(BoxRect(aCol, 0, aCol, FRowCount - 1));
}

void TCustomGrid::InvalidateRow(int aRow)
{
    InvalidateRect(BoxRect(0, aRow, FColCount - 1, aRow));
}

void TCustomGrid::BeginUpdate() { ++FUpdateLock; }

void TCustomGrid::EndUpdate()
{
    // An EndUpdate without a matching BeginUpdate is ignored, so the lock never goes negative.
    if (FUpdateLock == 0) return;
    // Only the outermost EndUpdate repaints, and only when a repaint was held back.
    if (--FUpdateLock == 0 && FUpdatePending) {
        FUpdatePending = false;
        Invalidate();
    }
}

void TCustomGrid::SetBounds(int left, int top, int width, int height)
{
    TCustomControl::SetBounds(left, top, width, height);
}

void TCustomGrid::Resize()
{
    // A new size may allow a smaller scroll position.
    TGridCoord maxTL = MaxTopLeft();
    // The top-left only moves when it lies beyond the new maximum; a larger size does not scroll
    // back on its own.
    if (FTopLeft.X > maxTL.X || FTopLeft.Y > maxTL.Y)
        MoveTopLeft(std::min(FTopLeft.X, maxTL.X), std::min(FTopLeft.Y, maxTL.Y));
    UpdateScrollRange();
    InvalidateEditor();
    // The base Resize runs last, after the grid's own state is adjusted.
    TCustomControl::Resize();
}

// ---------------------------------------------------------------- keyboard

void TCustomGrid::KeyDown(uint16_t& key, TShiftState shift)
{
    // A caller's handler told of the key, of the edit it ends (the text
    // written, the editor closed), of the scroll or of the move may free
    // the grid: nothing of it is touched after.
    rtl::TFreeWatch self(this);
    // The base KeyDown runs first and may consume the key by setting it to 0.
    TCustomControl::KeyDown(key, shift);
    if (key == 0 || self.Gone()) return;
    const bool rowSelect = FOptions.Contains(TGridOption::goRowSelect);
    const bool ctrl = shift.Contains(TShiftStateItem::ssCtrl);
    // The new position is built in these copies and only applied after the clamps.
    TGridCoord cur = FCurrent, tl = FTopLeft;
    AxisInfo v = Vert();
    bool handled = true;
    if (ctrl) {
        switch (key) {
        case VK_UP: --tl.Y; break;
        case VK_DOWN: ++tl.Y; break;
        case VK_LEFT:
            // Ctrl+Left and Ctrl+Right move the current cell and the view a page; with row select
            // they do nothing, but the key still counts as handled.
            if (!rowSelect) { cur.X -= PageWidth(); tl.X -= PageWidth(); }
            break;
        case VK_RIGHT:
            if (!rowSelect) { cur.X += PageWidth(); tl.X += PageWidth(); }
            break;
        case VK_PRIOR: cur.Y = FTopLeft.Y; break;
        // Ctrl+PgDn goes to the last fully visible row, never above the top row.
        case VK_NEXT: cur.Y = std::max(FTopLeft.Y, v.LastFullVisible); break;
        case VK_HOME: cur = {FFixedCols, FFixedRows}; break;
        case VK_END: cur = {FColCount - 1, FRowCount - 1}; break;
        default: handled = false;
        }
    } else {
        switch (key) {
        case VK_UP: --cur.Y; break;
        case VK_DOWN: ++cur.Y; break;
        case VK_LEFT:
            // With row select, plain Left and Right scroll the view instead of moving the current
            // cell.
            if (rowSelect) --tl.X; else --cur.X;
            break;
        case VK_RIGHT:
            if (rowSelect) ++tl.X; else ++cur.X;
            break;
        // PgDn and PgUp move the current row and the view by the same page, and the clamps later
        // keep both in range: row 95 with a page of 10 in 100 rows ends at 99.
        case VK_NEXT: cur.Y += PageHeight(); tl.Y += PageHeight(); break;
        case VK_PRIOR: cur.Y -= PageHeight(); tl.Y -= PageHeight(); break;
        case VK_HOME:
            if (rowSelect) cur.Y = FFixedRows; else cur.X = FFixedCols;
            break;
        case VK_END:
            if (rowSelect) cur.Y = FRowCount - 1; else cur.X = FColCount - 1;
            break;
        case VK_TAB:
            // With tabs off, or with Alt held, Tab is left for the form.
            if (!FOptions.Contains(TGridOption::goTabs) || shift.Contains(TShiftStateItem::ssAlt)) {
                handled = false;
                break;
            }
            // Next (Shift: previous) tab-stop column, wrapping to the next
            // row; at the grid's end the key is left to the form.
            for (int guard = 0; guard < FColCount * 2; ++guard) {
                if (shift.Contains(TShiftStateItem::ssShift)) {
                    if (--cur.X < FFixedCols) {
                        cur.X = FColCount - 1;
                        if (--cur.Y < FFixedRows) { handled = false; break; }
                    }
                } else if (++cur.X >= FColCount) {
                    cur.X = FFixedCols;
                    if (++cur.Y >= FRowCount) { handled = false; break; }
                }
                if (TabStops(cur.X)) break;
            }
            if (!handled) cur = FCurrent;
            // Shift is removed so the FocusCell call below collapses the selection instead of
            // extending it.
            shift.Exclude(TShiftStateItem::ssShift);
            break;
        case VK_F2:
            if (FOptions.Contains(TGridOption::goEditing)) SetEditorMode(true);
            break;
        case VK_RETURN:
            if (FOptions.Contains(TGridOption::goEditing)) {
                if (FEditorMode) {
                    // Return writes the text and closes the editor unless it is always shown; the
                    // current cell does not move.
                    UpdateText();
                    if (!self.Gone() && !FOptions.Contains(TGridOption::goAlwaysShowEditor)) HideEditor();
                } else {
                    SetEditorMode(true);
                }
            } else {
                handled = false;
            }
            break;
        default: handled = false;
        }
    }
    if (!handled || self.Gone()) return;
    TGridCoord maxTL = MaxTopLeft();
    tl.X = std::clamp(tl.X, FFixedCols, std::max(FFixedCols, maxTL.X));
    tl.Y = std::clamp(tl.Y, FFixedRows, std::max(FFixedRows, maxTL.Y));
    cur.X = std::clamp(cur.X, FFixedCols, FColCount - 1);
    cur.Y = std::clamp(cur.Y, FFixedRows, FRowCount - 1);
    // Setting the key to 0 reports it as used; unhandled keys returned earlier untouched.
    key = 0;
    // The view scrolls before the focus moves, so the later ClampInView works from the new
    // top-left.
    if (!(tl == FTopLeft)) MoveTopLeft(tl.X, tl.Y);
    if (self.Gone()) return;
    if (!(cur == FCurrent))
        FocusCell(cur.X, cur.Y, !shift.Contains(TShiftStateItem::ssShift));
}

void TCustomGrid::KeyPress(char16_t& key)
{
    // OnKeyPress may free the grid: nothing of it is read then.
    const rtl::TFreeWatch self(this);
    TCustomControl::KeyPress(key);
    if (self.Gone() || key == 0) return;
    // Typing opens the editor with the typed character, but only when editing is on, row select is
    // off, the editor is closed and the key is accepted; 127 never opens it.
    if (FOptions.Contains(TGridOption::goEditing) && !FOptions.Contains(TGridOption::goRowSelect) &&
        !FEditorMode && CanEditAcceptKey(key) && key != 127) {
        // can-edit: only the caller's key is written after the opening
        ShowEditorChar(key);
        // The key is consumed so it is not handled a second time.
        key = 0;
    }
}

bool TCustomGrid::DoMouseWheelDown(TShiftState shift, TPoint mousePos)
{
    const rtl::TFreeWatch self(this);   // OnMouseWheel may free the control
    // When the base handler took the wheel, or the grid was freed, nothing more happens; true is
    // returned either way.
    if (TCustomControl::DoMouseWheelDown(shift, mousePos) || self.Gone()) return true;
    // Moves one row down and stops at the last row; SetRow collapses any selection.
    if (FCurrent.Y < FRowCount - 1) SetRow(FCurrent.Y + 1);
    return true;
}

bool TCustomGrid::DoMouseWheelUp(TShiftState shift, TPoint mousePos)
{
    const rtl::TFreeWatch self(this);   // OnMouseWheel may free the control
    if (TCustomControl::DoMouseWheelUp(shift, mousePos) || self.Gone()) return true;
    // Moves one row up and stops at the first scrollable row.
    if (FCurrent.Y > FFixedRows) SetRow(FCurrent.Y - 1);
    return true;
}

void TCustomGrid::DoExit()
{
    // The edit's end may reach a caller's handler that frees the grid.
    rtl::TFreeWatch self(this);
    // Leaving the grid writes the editor's text and closes the editor, except when it is always
    // shown.
    if (FEditorMode && !FOptions.Contains(TGridOption::goAlwaysShowEditor)) {
        UpdateText();
        if (!self.Gone()) HideEditor();
    }
    // The base DoExit runs after the edit has ended.
    if (!self.Gone()) TCustomControl::DoExit();
}

} // namespace gui
