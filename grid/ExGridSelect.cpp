// ExGrid: the selection model: the platform grid's selection rectangle
// beside disjunct row and column flags, the selected counts the program
// walks, the selection as text, and the per-row modified marks.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <utility>

#include "grid/ExGrid.h"

namespace grid {

namespace {

// The indexes [first, end) of a range a caller gives, cut to [0, size)
// (counted wide: a count up to the largest int does not overflow).
std::pair<int, int> IndexesInside(int index, int count, int size)
{
    const int first = std::max(index, 0);
    const int64_t end = std::min<int64_t>(int64_t{index} + std::max(count, 0), size);
    return {first, static_cast<int>(std::max<int64_t>(end, first))};
}

void Grow(std::vector<char>& flags, int index)
{
    if (static_cast<int>(flags.size()) < index + 1) flags.resize(static_cast<std::size_t>(index) + 1, 0);
}

} // namespace

bool TExStringGrid::GetRowSelect(int aRow) const
{
    if (aRow < 0 || aRow >= RowCount() + NumHiddenRows()) throw ZEziDoroZezuz("Invalid row accessed");
    if (FMouseActions->DisjunctRowSelect()) return SelectionFlag(aRow);
    const gui::TGridRect sel = Selection();
    return aRow >= std::min(sel.Top, sel.Bottom) && aRow <= std::max(sel.Top, sel.Bottom);
}

// The flag lives with its row (ExGridRowState.cpp): hiding, showing, moving
// and sorting rows carry it, and the selected-rows list follows.
void TExStringGrid::SetRowSelect(int aRow, bool value)
{
    if (aRow < 0 || aRow >= RowCount() + NumHiddenRows()) throw ZEziDoroZezuz("Invalid row accessed");
    bool allow = true;
    if (const auto handler = OnRowDisjunctSelect) handler(this, aRow, value, allow);
    if (!allow) return;
    if (TRowState* s = SelectionStateOf(aRow); s && s->Selected != value) {
        const int shown = SelectionRowOf(aRow);
        if (shown >= 0) RepaintRow(shown);
        s->Selected = value;
        if (value) {
            s->SelectOrder = ++FSelectOrder;
            SelectedRowAdded(aRow);
        } else {
            SelectedRowsChanged();
        }
    }
    if (const auto handler = OnRowDisjunctSelected) handler(this, aRow);
}

// The flags are kept by real column, so that hiding, showing and moving
// columns carry them; the calls take displayed columns.
bool TExStringGrid::GetColSelect(int aCol) const
{
    if (aCol < 0 || aCol >= ColCount()) throw ZEziDoroZezuz("Invalid column accessed");
    const int real = RealColIndex(aCol);
    Grow(FColSelect, real);
    return FColSelect[static_cast<std::size_t>(real)] != 0;
}

void TExStringGrid::SetColSelect(int aCol, bool value)
{
    if (aCol < 0 || aCol >= ColCount()) throw ZEziDoroZezuz("Invalid column accessed");
    const int real = RealColIndex(aCol);
    Grow(FColSelect, real);
    char& flag = FColSelect[static_cast<std::size_t>(real)];
    if ((flag != 0) != value) RepaintCol(aCol);
    flag = value ? 1 : 0;
}

int TExStringGrid::ShownColSelectCount() const
{
    int n = 0;
    for (std::size_t c = 0; c < FColSelect.size(); ++c)
        if (FColSelect[c] && !IsHiddenColumn(static_cast<int>(c))) ++n;
    return n;
}

void TExStringGrid::SelectRows(int rowIndex, int rCount)
{
    const auto [first, end] = IndexesInside(rowIndex, rCount, RowCount());
    if (first >= end) return;
    if (!FMouseActions->DisjunctRowSelect()) {
        SetSelection({TBaseGrid::FixedCols(), first, ColCount() - 1, end - 1});
        return;
    }
    for (int d = first; d < end; ++d) SetRowSelect(FMouseActions->RowSelectPersistent() ? DisplayToRealRow(d) : d, true);
}

void TExStringGrid::UnSelectRows(int rowIndex, int rCount)
{
    if (!FMouseActions->DisjunctRowSelect()) return;
    const auto [first, end] = IndexesInside(rowIndex, rCount, RowCount());
    for (int d = first; d < end; ++d) SetRowSelect(FMouseActions->RowSelectPersistent() ? DisplayToRealRow(d) : d, false);
}

void TExStringGrid::SelectCols(int colIndex, int cCount)
{
    const auto [first, end] = IndexesInside(colIndex, cCount, ColCount());
    if (first >= end) return;
    if (!FMouseActions->DisjunctColSelect()) {
        SetSelection({first, TBaseGrid::FixedRows(), end - 1, RowCount() - 1});
        return;
    }
    for (int c = first; c < end; ++c) SetColSelect(c, true);
}

void TExStringGrid::UnSelectCols(int colIndex, int cCount)
{
    if (!FMouseActions->DisjunctColSelect()) return;
    const auto [first, end] = IndexesInside(colIndex, cCount, ColCount());
    for (int c = first; c < end; ++c) SetColSelect(c, false);
}

void TExStringGrid::SelectRange(int fromCol, int toCol, int fromRow, int toRow)
{
    SetRow(toRow);
    SetCol(toCol);
    SetSelection({fromCol, fromRow, toCol, toRow});
}

void TExStringGrid::SelectCells(int fromCol, int fromRow, int toCol, int toRow)
{
    SetSelection({fromCol, fromRow, toCol, toRow});
}

void TExStringGrid::ClearRowSelect()
{
    ForEachRowState([this](TRowState& s, int display, int) {
        if (!s.Selected) return;
        s.Selected = false;
        if (display >= 0) RepaintRow(display);
    });
    SelectedRowsChanged();
}

void TExStringGrid::ClearColSelect()
{
    for (std::size_t c = 0; c < FColSelect.size(); ++c)
        if (FColSelect[c]) {
            FColSelect[c] = 0;
            if (!IsHiddenColumn(static_cast<int>(c))) RepaintCol(RealToDisplayCol(static_cast<int>(c)));
        }
}

void TExStringGrid::MarkSelectedRows(bool clearOthers)
{
    const gui::TGridRect sel = Selection();
    const int top = std::min(sel.Top, sel.Bottom), bottom = std::max(sel.Top, sel.Bottom);
    // Without clearing, only the rows of the rectangle are visited.
    const int first = clearOthers ? TBaseGrid::FixedRows() : std::max(top, TBaseGrid::FixedRows());
    const int last = clearOthers ? RowCount() - 1 : std::min(bottom, RowCount() - 1);
    for (int r = first; r <= last; ++r) {
        const int rr = FMouseActions->RowSelectPersistent() ? DisplayToRealRow(r) : r;
        if (r >= top && r <= bottom) SetRowSelect(rr, true);
        else if (clearOthers) SetRowSelect(rr, false);
    }
}

bool TExStringGrid::IsSelected(int aCol, int aRow) const
{
    if (aCol < TBaseGrid::FixedCols() || aRow < TBaseGrid::FixedRows()) return false;
    if (FMouseActions->DisjunctRowSelect())
        return GetRowSelect(FMouseActions->RowSelectPersistent() ? DisplayToRealRow(aRow) : aRow);
    if (FMouseActions->DisjunctColSelect()) return aCol < ColCount() && GetColSelect(aCol);
    return Selection().Contains(aCol, aRow);
}

// ------------------------------------------------------------------ counts

int TExStringGrid::SelectedRowCount() const
{
    if (FMouseActions->DisjunctRowSelect()) return static_cast<int>(SelectedRowsList().size());
    const gui::TGridRect sel = Selection();
    const int t = sel.Top, b = sel.Bottom, l = sel.Left;
    const int spanTop = IsShownMergedCell(l, t) ? ShownCellSpan(l, t).Y : 0;
    if (IsShownMergedCell(l, t)) return t + spanTop > b ? spanTop + 1 : std::abs(t - b) + 1;
    if (IsShownMergedCell(l, b)) return std::abs(t - b) + ShownCellSpan(l, b).Y + 1;
    return std::abs(t - b) + 1;
}

int TExStringGrid::NthSelectedRow(int index) const
{
    if (FMouseActions->DisjunctRowSelect())
    {
        const std::vector<int>& list = SelectedRowsList();
        return index >= 0 && index < static_cast<int>(list.size()) ? list[static_cast<std::size_t>(index)] : -1;
    }
    const gui::TGridRect sel = Selection();
    const int t = std::min(sel.Top, sel.Bottom), b = std::max(sel.Top, sel.Bottom);
    return index >= 0 && index <= b - t ? t + index : -1;
}

int TExStringGrid::RowSelectCount() const
{
    if (FMouseActions->DisjunctRowSelect()) return static_cast<int>(SelectedRowsList().size());
    const gui::TGridRect sel = Selection();
    return std::abs(sel.Bottom - sel.Top) + 1;
}

int TExStringGrid::ColSelectCount() const
{
    if (FMouseActions->DisjunctColSelect())
        return ShownColSelectCount();
    const gui::TGridRect sel = Selection();
    return sel.Right - sel.Left + 1;
}

int TExStringGrid::SelectedColCount() const
{
    if (FMouseActions->DisjunctColSelect())
        return ShownColSelectCount();
    const gui::TGridRect sel = Selection();
    const int l = sel.Left, r = sel.Right, t = sel.Top;
    if (IsShownMergedCell(l, t)) {
        const int span = ShownCellSpan(l, t).X;
        return l + span > r ? span + 1 : std::abs(l - r) + 1;
    }
    if (IsShownMergedCell(r, t)) return std::abs(l - r) + ShownCellSpan(r, t).X + 1;
    return std::abs(l - r) + 1;
}

// The selection; with goRowSelect and OleEntireRows whole rows.
static gui::TGridRect TextRect(TExStringGrid& g)
{
    gui::TGridRect sel = g.Selection();
    if (g.Options().Contains(gui::TGridOption::goRowSelect) && g.DragDropSettings()->OleEntireRows()) {
        sel.Left = 0;
        sel.Right = g.ColCount() - 1;
    }
    return sel;
}

// A cell's text as it goes into the selection's text: rich text as its
// plain text, multi-line text quoted for spreadsheets when they are served.
// The text's handlers may free the grid: the text is then as they left it.
std::string TExStringGrid::SelectedCellText(int aCol, int aRow)
{
    const rtl::TFreeWatch self(this);
    std::string cell = GetShownCellText(RealColIndex(aCol), aRow);
    if (self.Gone()) return cell;
    if (cell.find("{\\") != std::string::npos) {
        CellToRich(RealColIndex(aCol), aRow, RichEdit());
        cell = RichEdit()->PlainText();
    }
    if (gridbase::CountTextLines(cell, FMultilinecells) > 1 && ExcelClipboardFormat()) gridbase::QuoteWithVTBreaks(cell);
    return cell;
}

std::vector<int> TExStringGrid::SelectedTextRows() const
{
    std::vector<int> rows;
    if (FMouseActions->DisjunctRowSelect()) {
        const bool persistent = FMouseActions->RowSelectPersistent();
        for (int r = TBaseGrid::FixedRows(); r < RowCount(); ++r)
            if (GetRowSelect(persistent ? DisplayToRealRow(r) : r)) rows.push_back(r);
    } else {
        const gui::TGridRect sel = Selection();
        for (int r = std::min(sel.Top, sel.Bottom); r <= std::max(sel.Top, sel.Bottom); ++r) rows.push_back(r);
    }
    return rows;
}

// The given rows' cells over the shown columns left..right, each as cell
// gives it: fields apart by TAB, lines by CR LF (none after the last).  A
// cell's handlers may free the grid: the text ends there.
template <typename Cell>
static std::string BlockText(TExStringGrid& g, const std::vector<int>& rows, int left, int right, Cell&& cell)
{
    const rtl::TFreeWatch alive(&g);
    std::string text;
    for (size_t i = 0; i < rows.size(); ++i) {
        if (i > 0) text += "\r\n";
        for (int c = left; c <= right; ++c) {
            text += cell(c, rows[i]);
            if (alive.Gone()) return text;
            if (c != right) text += '\t';
        }
    }
    return text;
}

static std::string SelectedBlockText(TExStringGrid& g, const std::vector<int>& rows, int left, int right)
{
    return BlockText(g, rows, left, right, [&g](int c, int r) { return g.SelectedCellText(c, r); });
}

std::string TExStringGrid::SelectedText()
{
    const gui::TGridRect sel = TextRect(*this);
    return SelectedBlockText(*this, SelectedTextRows(), sel.Left, sel.Right);
}

std::string TGridIOHooks::DragText(TExStringGrid& grid, const std::vector<int>& rows, int left, int right,
                                   TTextCells&)
{
    return SelectedBlockText(grid, rows, left, right);
}

int TExStringGrid::TextLeftColumn() { return TextRect(*this).Left; }

// The selection's text as a copy gives it (through the data-exchange
// hooks), ended by a line break when its last field is empty: the paste
// drops an empty last field at the very end of a text (a copied row's
// final TAB), so that the block's empty last cell would not empty the
// cell it lands on.  The clipboard's copy ends its lines alike.
std::string TExStringGrid::DragText(TTextCells& mergeElsewhere)
{
    const gui::TGridRect sel = TextRect(*this);
    const std::vector<int> rows = SelectedTextRows();
    std::string text;
    if (TGridIOHooks* hooks = GridIOHooks()) text = hooks->DragText(*this, rows, sel.Left, sel.Right, mergeElsewhere);
    else text = SelectedBlockText(*this, rows, sel.Left, sel.Right);
    const bool lastFieldEmpty = text.empty() || text.back() == '\t' || text.back() == '\n';
    if (lastFieldEmpty) text += "\r\n";
    return text;
}

// ----------------------------------------------------------- modified rows

// The mark lives with its row, as the selection flag does.
void TExStringGrid::SetRowModified(int aRow, bool value)
{
    if (aRow < 0 || aRow >= RowCount()) return;  // no row there to mark
    RowStateOf(aRow).Modified = value;
    RepaintCell(0, aRow);
}

bool TExStringGrid::GetRowModified(int aRow) const
{
    const TRowState* s = FindRowState(aRow);
    return s && s->Modified;
}

int TExStringGrid::ModifiedRowCount() const
{
    // The shown rows' marks, then the hidden ones'; no slot beyond the rows counts.
    int n = 0;
    for (int r = 0; r < RowCount(); ++r)
        if (const TRowState* s = FindRowState(r); s && s->Modified) ++n;
    for (int i = 0; i < NumHiddenRows(); ++i) n += FGridItems->Items(i)->RowState().Modified ? 1 : 0;
    return n;
}

void TExStringGrid::ClearModifiedRows()
{
    for (TRowState& s : FRowStates) s.Modified = false;
    for (int i = 0; i < NumHiddenRows(); ++i) FGridItems->Items(i)->RowState().Modified = false;
    Invalidate();
}

} // namespace grid
