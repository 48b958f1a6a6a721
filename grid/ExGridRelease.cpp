// ExGrid: a mouse button released (TGridPress, grid/ExGridPress.h): the end
// of the grid's own sizing, of a drag or a moved row or column, of a
// selection resize (which pastes), of pushed fixed cells and cell buttons;
// the disjunct and group selection settle, the header sorts and the
// release events fire.
#include "grid/ExGridPress.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "grid/ExGridSettings.h"
#include "platform/rtl/Destruction.h"
#include "platform/rtl/ScopeGuard.h"

namespace grid {

void TGridPress::Release(TMouseButton button, gui::TShiftState shift)
{
    G.FMouseSelectMode = TMouseSelectMode::msNormal;
    G.FMouseSelectStart = -1;
    G.FOldKeepLeftCol = -1;
    G.FDropDownDown = false;
    if (button == TMouseButton::mbLeft) {
        G.FMouseDownMove = false;
        RepaintHoveredFixedCell();
        if (G.Look() == TGridLook::glListView) G.Invalidate();
    }
    ReleasePushedFixedCell();
    if (button == TMouseButton::mbLeft) HideSizingHint();
    const int movedColumn = G.MovingColumn();
    if (button == TMouseButton::mbLeft && G.OleDragSourceRelease(X, Y)) return;
    if (G.EnhMoveMouseUp(button, X, Y)) {
        if (Alive.Gone()) return;   // a caller's handler told of the move freed the grid
        G.FMouseDown = false;
        RepaintMovedHeader(movedColumn);
        return;
    }
    if (EndFixedSizing() || EndSelectionResize(button, shift)) return;
    // A caller's click, button or selection handler may free the grid:
    // nothing more is done with it then.
    rtl::TFreeWatch grid(&G);
    if (button == TMouseButton::mbLeft && G.FPushedCellButton.X >= 0 && G.CellButtonRelease(Col, Row, X, Y)) {
        if (!grid.Gone()) G.FMouseDown = false;
        return;
    }
    if (grid.Gone()) return;
    gui::TGridState state = G.GridState();
    if (button == TMouseButton::mbLeft && CancelSizingBeyondEdge(state)) state = gui::TGridState::gsNormal;
    const bool sizing = state == gui::TGridState::gsColSizing || state == gui::TGridState::gsRowSizing;
    if (!SettleAndReleaseBase(button, shift, sizing)) return;
    RepaintMovedHeader(movedColumn);
    G.FMouseDown = false;
    ReleaseInlineButton();
    if (button == TMouseButton::mbLeft) G.FilterButtonRelease(X, Y);
    if (sizing && button == TMouseButton::mbLeft) ScaleOtherColumnsAndRows();
    if (sizing || Alive.Gone() || G.FPressCell.X < 0) return;
    const bool left = button == TMouseButton::mbLeft;
    if (left && OnCell()) G.DisjunctCellRelease(Col, Row, shift);
    if (left && OnCell() && state != gui::TGridState::gsColMoving) ControlMouseUp();
    if (grid.Gone()) return;
    // A release on the header's sort row sorts by the column.
    if (left && OnCell()) G.HeaderClickSort(X, Y, shift, state == gui::TGridState::gsColMoving);
    if (grid.Gone()) return;
    if (button == TMouseButton::mbRight && OnCell()) {
        if (const auto handler = G.OnRightClickCell) handler(&G, Row, Col);
    }
    if (grid.Gone()) return;
    // The selection is compared with the one at the press.
    const gui::TGridRect sel = G.Selection();
    const bool selecting = left || (button == TMouseButton::mbRight && G.MouseActions()->SelectOnRightClick());
    if (selecting && !(sel == G.FPressSelection)) G.SelectionChanged(sel.Left, sel.Top, sel.Right, sel.Bottom);
    if (!grid.Gone()) G.RememberCellValue(G.Col(), G.Row());
}

// The disjunct and group selection settle, then the base grid ends its
// gesture and fires OnMouseUp.  A raise from any of these call-outs still
// ends the press (no selecting state, capture or pressed flag is left for the
// next move or click) and finishes a sizing; false when the grid is gone.
bool TGridPress::SettleAndReleaseBase(TMouseButton button, gui::TShiftState shift, bool sizing)
{
    auto raised = rtl::OnScopeExitCallingOut([&] {
        if (Alive.Gone()) return;
        DropGesture();
        if (sizing && button == TMouseButton::mbLeft) ScaleOtherColumnsAndRows();
    });
    DisjunctRelease(button);
    GroupRelease(button);
    G.TBaseGrid::MouseUp(button, shift, X, Y);
    raised.Dismiss();
    return !Alive.Gone();
}

// An inline button control comes up again.
void TGridPress::ReleaseInlineButton()
{
    if (!G.FCtrlDown) return;
    G.FCtrlDown = false;
    G.RepaintCell(G.RealToDisplayCol(G.FCtrlXY.X), G.FCtrlXY.Y);
}

// A column border released beyond the right edge (a row border beyond the
// bottom) cancels the sizing: the size goes back to the one at the press and
// no end of sizing is reported.
bool TGridPress::CancelSizingBeyondEdge(gui::TGridState state)
{
    const bool cols = state == gui::TGridState::gsColSizing, rows = state == gui::TGridState::gsRowSizing;
    if (!(cols && X >= G.ClientWidth()) && !(rows && Y >= G.ClientHeight())) return false;
    const int i = G.FSizingIndex;
    if (cols && i >= 0 && i < G.ColCount()) G.SetColWidths(i, G.FSizingStartSize);
    if (rows && i >= 0 && i < G.RowCount()) G.SetRowHeights(i, G.FSizingStartSize);
    G.FGridState = gui::TGridState::gsNormal;
    G.Colclicked = G.Rowclicked = -1;
    return true;
}

// A fixed cell pressed in comes up again.
void TGridPress::ReleasePushedFixedCell()
{
    if (!G.FFixedCellPushed) return;
    G.FFixedCellPushed = false;
    G.RepaintCell(G.FPushedFixed.X, G.FPushedFixed.Y);
}

bool TGridPress::EndFixedSizing()
{
    if (!G.FSizingFixed && !G.FSizingFixedR) return false;
    if (G.FSizingFixed) {
        G.FSizingFixed = G.FSizeFixed = false;
        G.DrawColSizeLine(G.FSizeFixedX);
        int left = 0;
        for (int i = 0; i < G.FSizeFixedCol; ++i) left += G.ColWidths(i);
        G.SetColWidths(G.FSizeFixedCol, std::max(0, X - left));
        if (const auto handler = G.OnEndColumnSize) handler(&G, G.FSizeFixedCol);
        int width = G.ColWidths(G.FSizeFixedCol);
        G.UpdateColumnSize(G.FSizeFixedCol, width);
        if (width != G.ColWidths(G.FSizeFixedCol)) G.SetColWidths(G.FSizeFixedCol, width);
    } else {
        G.FSizingFixedR = G.FSizeFixedR = false;
        G.DrawRowSizeLine(G.FSizeFixedY);
        int top = 0;
        for (int i = 0; i < G.FSizeFixedRow; ++i) top += G.RowHeights(i);
        G.SetRowHeights(G.FSizeFixedRow, std::max(0, Y - top));
        if (const auto handler = G.OnEndRowSize) handler(&G, G.FSizeFixedRow);
    }
    return true;
}

// The copy made at the press fills the stretched selection of an editing grid.
bool TGridPress::EndSelectionResize(TMouseButton button, gui::TShiftState shift)
{
    if (!G.FMouseResize || button != TMouseButton::mbLeft) return false;
    {
        // A raising OnMouseUp cancels the drag: no paste, editing as before.
        auto raised = rtl::OnScopeExitCallingOut([&] {
            if (!Alive.Gone()) DropGesture();
        });
        G.TBaseGrid::MouseUp(button, shift, X, Y);
        raised.Dismiss();
    }
    if (Alive.Gone()) return true;
    G.FMouseResize = false;
    const gui::TGridRect now = G.Selection();
    if (const auto handler = G.OnSelectionResize) handler(&G, G.FDropSelection, now);
    if (G.FEditDisable) G.SetOptions(G.Options() + gui::TGridOptions{TGridOption::goEditing});
    if (G.FEditDisable || G.Options().Contains(TGridOption::goEditing)) G.PasteSelectionFromClipboard();
    G.FEditDisable = false;
    if (const auto handler = G.OnSelectionResized) handler(&G, G.FDropSelection, now);
    return true;
}

// Disjunct rows (columns): the rows (columns) the press selected are
// flagged; a Ctrl press on a flagged one unflags it.
void TGridPress::DisjunctRelease(TMouseButton button)
{
    if (button != TMouseButton::mbLeft) return;
    const TMouseActions* ma = G.MouseActions();
    const int fixedRows = G.TBaseGrid::FixedRows(), fixedCols = G.TBaseGrid::FixedCols();
    if (ma->DisjunctRowSelect() && !(Col == 0 && G.IsNode(Row)) && std::abs(Row < 0 ? 1 : Row) >= fixedRows) {
        if (!(Col == 0 && ma->HotmailRowSelect())) G.MarkSelectedRows(false);
        if (G.FDeselectState && Row >= fixedRows && Row < G.RowCount() - G.FFixedFooters)
            G.SetRowSelect(ma->RowSelectPersistent() ? G.DisplayToRealRow(Row) : Row, false);
        G.FDeselectState = false;
    }
    if (ma->DisjunctColSelect()) {
        G.MarkSelectedCols(false);
        if (G.FDeselectState && Col >= fixedCols && Col < G.ColCount() - G.FFixedRightCols) G.SetColSelect(Col, false);
        G.FDeselectState = false;
    }
}

// Grouping.AutoSelectGroup: a release on an expanded node row (not on its
// button column) selects the rows of the node.
void TGridPress::GroupRelease(TMouseButton button)
{
    if (button != TMouseButton::mbLeft || !OnCell() || Col == 0 || !G.Grouping()->AutoSelectGroup()) return;
    if (!G.IsNode(Row) || G.GetNodeState(Row)) return;
    const int last = std::min(G.RowCount() - 1, Row + G.GetNodeSpan(Row) - 1);
    if (!G.MouseActions()->DisjunctRowSelect()) {
        G.SetSelection({G.TBaseGrid::FixedCols(), Row, G.ColCount() - 1, last});
        return;
    }
    for (int r = Row + 1; r <= last; ++r) G.SetRowSelect(G.DisplayToRealRow(r), true);
}

namespace {

// After normal column (row) sized went from oldSize to its new size, every
// other normal one from first to before end is scaled by the same factor.
template <class Get, class Set>
void ScaleOtherLines(TExStringGrid& g, int first, int end, int sized, int oldSize, Get get, Set set)
{
    if (oldSize <= 0) return;
    TExStringGrid::TBulkSizing bulk(g);  // the cell controls follow once, at the end
    const double f = static_cast<double>(get(sized)) / oldSize;
    for (int i = first; i < end; ++i)
        if (i != sized) set(i, static_cast<int>(std::lround(get(i) * f)));
}

} // namespace

// A normal column (row) sized by the mouse: with AllColumnSize (AllRowSize)
// every other normal column (row) is scaled alike; the sizing is reported.
void TGridPress::ScaleOtherColumnsAndRows()
{
    const TMouseActions* ma = G.MouseActions();
    const int c = G.Colclicked, r = G.Rowclicked;
    const bool colSized = c >= G.TBaseGrid::FixedCols() && c < G.ColCount() && G.ColWidths(c) != G.Colclickedsize;
    const bool rowSized = r >= G.TBaseGrid::FixedRows() && r < G.RowCount() && G.RowHeights(r) != G.Rowclickedsize;
    if (colSized) {
        if (ma->AllColumnSize())
            ScaleOtherLines(G, G.TBaseGrid::FixedCols(), G.ColCount(), c, G.Colclickedsize,
                            [this](int i) { return G.ColWidths(i); }, [this](int i, int w) { G.SetColWidths(i, w); });
        if (const auto handler = G.OnEndColumnSize) handler(&G, c);
        if (Alive.Gone()) return;
        int width = G.ColWidths(c);
        G.UpdateColumnSize(c, width);
        if (width != G.ColWidths(c)) G.SetColWidths(c, width);
    }
    if (rowSized) {
        if (ma->AllRowSize())
            ScaleOtherLines(G, G.TBaseGrid::FixedRows(), G.RowCount(), r, G.Rowclickedsize,
                            [this](int i) { return G.RowHeights(i); }, [this](int i, int h) { G.SetRowHeights(i, h); });
        if (const auto handler = G.OnEndRowSize) handler(&G, r);
        if (Alive.Gone()) return;
    }
    G.Colclicked = G.Rowclicked = -1;
}

// A left release on a check box or radio group reports its state.
void TGridPress::ControlMouseUp()
{
    if (Col < G.TBaseGrid::FixedCols() && !G.SortSettings()->FixedCols()) return;
    const int rc = G.RealColIndex(Col);
    if (G.HasCheckBox(rc, Row) && G.OnCheckBoxMouseUp) {
        bool state = false;
        G.GetCheckBoxState(rc, G.DisplayToRealRow(Row), state);
        if (const auto handler = G.OnCheckBoxMouseUp) handler(&G, rc, Row, state);
        if (Alive.Gone()) return;
    }
    if (G.IsRadio(rc, Row) && G.OnRadioMouseUp) {
        int idx = -1;
        G.GetRadioIdx(rc, Row, idx);
        if (const auto handler = G.OnRadioMouseUp) handler(&G, rc, Row, idx);
    }
}

void TExStringGrid::MouseUp(gui::TMouseButton button, gui::TShiftState shift, int x, int y)
{
    rtl::TFreeWatch self(this);
    TGridPress p(*this, x, y);
    p.Release(button, shift);
    if (!self.Gone()) p.ShowCursor();
}

} // namespace grid
