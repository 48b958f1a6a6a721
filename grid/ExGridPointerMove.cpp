// ExGrid: the pointer moving over the grid, the cursor it shows and the
// pointer leaving (TGridPress, grid/ExGridPress.h).  The move follows the
// hovered and hot header cells, a cell's own scroll bar and the anchors,
// decides what the next press selects, extends a header drag, runs the
// grid's own sizing of fixed borders and shows the sizing hint.
#include "grid/ExGridPress.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "grid/ExGridAnchors.h"
#include "grid/ExGridHints.h"
#include "grid/ExGridSettings.h"
#include "platform/gui/Forms.h"
#include "platform/gui/StdCtrls.h"
#include "platform/rtl/Destruction.h"

namespace grid {

namespace {

// The selection cursors: an arrow pointing right (rows, 8010), down
// (columns, 8011) and down-right (all cells, 8012), and a cross (the cell
// selector, 8014); black with a white rim, registered once with the screen.
constexpr gui::TCursor crRowSelect = 8010, crColSelect = 8011, crAllSelect = 8012, crCellSelector = 8014;

void RegisterSelectCursors()
{
    if (!gui::Screen || gui::Screen->HasCursor(crRowSelect)) return;
    auto make = [](gui::TCursor id, const std::vector<gui::TPoint>& shape, gui::TPoint hot) {
        gui::TBitmap bmp;
        bmp.SetSize(32, 32);
        gui::TCanvas* c = bmp.Canvas();
        c->Brush()->SetColor(gui::clFuchsia);
        c->FillRect({0, 0, 32, 32});
        c->Pen()->SetColor(gui::clWhite);
        c->Brush()->SetColor(gui::clBlack);
        c->Polygon(shape);
        bmp.SetTransparentColor(gui::clFuchsia);
        bmp.SetTransparent(true);
        gui::Screen->SetCursorImage(id, &bmp, hot);
    };
    make(crRowSelect, {{15, 16}, {6, 8}, {6, 13}, {0, 13}, {0, 19}, {6, 19}, {6, 24}}, {15, 16});
    make(crColSelect, {{16, 15}, {8, 6}, {13, 6}, {13, 0}, {19, 0}, {19, 6}, {24, 6}}, {16, 15});
    make(crAllSelect, {{15, 15}, {3, 15}, {7, 11}, {1, 5}, {5, 1}, {11, 7}, {15, 3}}, {15, 15});
    make(crCellSelector, {{14, 4}, {18, 4}, {18, 14}, {28, 14}, {28, 18}, {18, 18}, {18, 28}, {14, 28},
                          {14, 18}, {4, 18}, {4, 14}, {14, 14}},
         {16, 16});
}

} // namespace

void TGridPress::Move(gui::TShiftState shift)
{
    if (FixedSizingMove()) return;
    const gui::TGridRect before = G.Selection();
    // A drag started here may end with the grid freed (its window closed).
    const rtl::TFreeWatch alive(&G);
    MoveSteps(shift);
    if (alive.Gone()) return;
    const gui::TGridRect after = G.Selection();
    if (!(after == before)) G.SelectionChanged(after.Left, after.Top, after.Right, after.Bottom);
}

void TGridPress::MoveSteps(gui::TShiftState shift)
{
    // A caller's handler a step calls may free the grid: the move ends there.
    const std::function<bool()> steps[] = {
        [this] { RangeEditDrag(); return false; },
        [this] { DetectFixedBorders(); return false; },
        [this] { return G.OleDragStartMove(X, Y); },
        [this] { return G.EnhMoveMouseMove(X, Y); },
        [this] { CellScrollBar(); return false; },
        [this] { HoverFixedCells(); return false; },
        [this] { HotListViewCell(); return false; },
        [this] { HeaderRangeDrag(); return false; },
        [this] { MouseSelectMode(); return false; },
        [this] { AnchorEnterExit(); return false; },
        [this] { CancelHints(); return false; },
        [this, shift] {
            G.TBaseGrid::MouseMove(shift, X, Y);
            return false;
        },
    };
    for (const std::function<bool()>& step : steps)
        if (step() || Alive.Gone()) return;
    AnchorCursor();
    if (G.FMouseDown && KeepsLeftCol() && G.GridState() != gui::TGridState::gsColMoving) RestoreLeftCol();
    SizingFeedback();
}

// A running fixed sizing moves its XOR line and reports the new size.
bool TGridPress::FixedSizingMove()
{
    if (G.FSizingFixed) {
        G.DrawColSizeLine(G.FSizeFixedX);
        G.FSizeFixedX = X;
        G.DrawColSizeLine(X);
        if (const auto handler = G.OnColumnSizing) handler(&G, 0, G.FSizeFixedX);
        ShowSizingHint("cw=<b>" + std::to_string(G.FSizeFixedX) + "</b>", 0, 0);
        return true;
    }
    if (!G.FSizingFixedR) return false;
    G.DrawRowSizeLine(G.FSizeFixedY);
    G.FSizeFixedY = Y;
    G.DrawRowSizeLine(Y);
    if (const auto handler = G.OnRowSizing) handler(&G, 0, G.FSizeFixedY);
    ShowSizingHint("rh=<b>" + std::to_string(G.FSizeFixedY) + "</b>", 0, 0);
    return true;
}

// RangeSelectAndEdit: a press that moves on with no editor open selects.
void TGridPress::RangeEditDrag()
{
    if (!G.FMouseDownMove || !G.MouseActions()->RangeSelectAndEdit() || G.EditorMode()) return;
    if (G.Options().Contains(TGridOption::goEditing))
        G.SetOptions(G.Options() - gui::TGridOptions{TGridOption::goEditing});
}

namespace {

// The fixed column (row) whose far border lies within 3 pixels of pos,
// the last one when several do; -1 when none.  size(i) is the width
// (height) of column (row) i; a grid line of 1 pixel follows each.
template <class Size>
int FixedBorderAt(int count, int pos, Size size)
{
    int found = -1, border = 0;
    for (int i = 0; i < count; ++i) {
        border += size(i);
        if (std::abs(border - pos) < 3) found = i;
        border += 1;
    }
    return found;
}

} // namespace

// Whether the pointer lies on a fixed column's right border or a fixed
// row's bottom border.
void TGridPress::DetectFixedBorders()
{
    G.FSizeFixed = G.FSizeFixedR = false;
    if (!OnCell() || G.Designing()) return;
    const int col = FixedBorderAt(G.TBaseGrid::FixedCols(), X, [this](int i) { return G.ColWidths(i); });
    if (col >= 0) {
        G.FSizeFixedCol = col;
        G.FSizeFixed = G.MouseActions()->SizeFixedCol();
    }
    const int row = FixedBorderAt(G.TBaseGrid::FixedRows(), Y, [this](int i) { return G.RowHeights(i); });
    if (row >= 0) {
        G.FSizeFixedRow = row;
        G.FSizeFixedR = G.MouseActions()->SizeFixedRow();
    }
}

// A scroll-bar cell under the pointer shows a scroll bar inside its right
// edge while its content is larger than the cell; operating the bar moves
// the cell's position, repaints it and fires OnScrollCell.
void TGridPress::CellScrollBar()
{
    if (G.Designing()) return;
    if (G.FCellScrollBar) G.FCellScrollBar->SetVisible(false);
    if (!OnCell()) return;
    const int rc = G.RealColIndex(Col);
    if (!G.HasScrollBar(rc, Row)) return;
    const TScrollProp prop = G.GetScrollProp(rc, Row);
    if (prop.PageSize >= prop.Range) return;
    if (!G.FCellScrollBar) {
        G.FCellScrollBar = new gui::TScrollBar(&G);
        G.FCellScrollBar->SetKind(gui::TScrollBarKind::sbVertical);
        G.FCellScrollBar->SetParent(&G);
        TExStringGrid* grid = &G;
        G.FCellScrollBar->OnChange = [grid](rtl::TObject*) { TGridPress(*grid, 0, 0).CellScrollBarMoved(); };
    }
    G.FScrollCol = rc;
    G.FScrollRow = Row;
    gui::TScrollBar* bar = G.FCellScrollBar;
    bar->SetPageSize(0);
    bar->SetParams(std::max(0, G.GetScrollPosition(rc, Row)), 0, prop.Range);
    bar->SetPageSize(prop.PageSize);
    G.PlaceCellScrollBarAt(Col, Row);
    bar->SetVisible(true);
}

void TGridPress::CellScrollBarMoved()
{
    const gui::TScrollBar* bar = G.FCellScrollBar;
    const int c = G.FScrollCol, r = G.FScrollRow;
    if (!bar || c < 0 || r < 0 || G.GetScrollPosition(c, r) == bar->Position()) return;
    G.SetScrollPosition(c, r, bar->Position());
    G.RepaintCell(G.RealToDisplayCol(c), r);
    if (const auto handler = G.OnScrollCell) handler(&G, c, r, bar->Position(), bar->Min(), bar->Max());
}

// HoverFixedCells: the hovered cell follows the pointer; the header cells
// it leaves and enters are repainted.
void TGridPress::HoverFixedCells()
{
    if (G.HoverFixedCells() == THoverFixedCells::hfNone || G.FNoMouseLeave) return;
    const gui::TPoint now{Col, Row}, old = G.FHoverFixed;
    if (now == old) return;
    G.FHoverFixed = now;
    auto repaint = [this](gui::TPoint p) {
        if (p.X >= 0 && p.Y >= 0 && (p.Y <= G.TBaseGrid::FixedRows() || p.X <= G.TBaseGrid::FixedCols()))
            G.RepaintCell(p.X, p.Y);
    };
    repaint(old);
    repaint(now);
}

// The list-view look draws the header cell under the pointer hot.
void TGridPress::HotListViewCell()
{
    if (G.Look() != TGridLook::glListView) return;
    const gui::TPoint now{Col, Row}, old = G.FHotFixedCell;
    if (now == old) return;
    if (InFixedRowOrCol(old)) G.RepaintCell(old.X, old.Y);
    G.FHotFixedCell = now;
    if (InFixedRowOrCol(now)) G.RepaintCell(now.X, now.Y);
}

// A press on a row (column) header that goes on over the headers selects
// the rows (columns) between; rows scroll at the view's edges.
void TGridPress::HeaderRangeDrag()
{
    if (G.FMouseSelectStart < 0 || !OnCell()) return;
    const int fixedCols = G.TBaseGrid::FixedCols(), fixedRows = G.TBaseGrid::FixedRows();
    const int start = G.FMouseSelectStart;
    if (G.FMouseSelectMode == TMouseSelectMode::msRow && G.MouseActions()->RowSelect() &&
        Row < G.RowCount() - G.FFixedFooters) {
        // At the bottom edge the rows scroll up; over the header of a
        // scrolled view they scroll back, the first shown row counting.
        if (Y > G.ClientHeight() - 4 && G.TopRow() + G.VisibleRowCount() < G.RowCount()) G.SetTopRow(G.TopRow() + 1);
        else if (Row < fixedRows && G.TopRow() > fixedRows) G.SetTopRow(G.TopRow() - 1);
        const int to = Row < fixedRows ? G.TopRow() : Row;
        G.SetSelection({fixedCols, std::min(start, to), G.ColCount() - 1, std::max(start, to)});
    } else if (G.FMouseSelectMode == TMouseSelectMode::msColumn && G.MouseActions()->ColSelect()) {
        const int to = std::max(fixedCols, Col);
        G.SetSelection({std::min(start, to), fixedRows, std::max(start, to), G.RowCount() - 1});
    }
}

// What the next press selects, from what lies under the pointer.  A
// header drag keeps its mode until the release.
void TGridPress::MouseSelectMode()
{
    if (G.FMouseSelectStart >= 0) return;
    TMouseSelectMode mode = TMouseSelectMode::msNormal;
    const TMouseActions* ma = G.MouseActions();
    if (G.OnSelectionHandle(X, Y)) {
        mode = TMouseSelectMode::msResize;
    } else if (OnCell() && InFixedCols() && InFixedRows()) {
        if (ma->AllSelect()) mode = TMouseSelectMode::msAll;
    } else if (OnCell() && InFixedRows()) {
        if (ma->ColSelect() && !G.IsOnSizingBorder(X, Y)) mode = TMouseSelectMode::msColumn;
    } else if (OnCell() && InFixedCols()) {
        const bool nodeButton = Col == 0 && G.HasNodes() && G.IsNode(Row) &&
                                G.IsInNodeButton(Row, X - G.gui::TCustomGrid::CellRect(0, Row).Left);
        if (ma->RowSelect() && !G.IsOnSizingBorder(X, Y) && !nodeButton) mode = TMouseSelectMode::msRow;
    }
    G.FMouseSelectMode = mode;
}

// A markup anchor entered fires OnAnchorEnter, leaving the anchors
// OnAnchorExit with the one left.
void TGridPress::AnchorEnterExit()
{
    TCellAnchor at;
    if (OnCell() && !G.Designing()) at = AnchorAtPoint(G, G.RealColIndex(Col), Row, X, Y);
    if (Alive.Gone()) return;
    OverAnchor = !at.Anchor.empty();
    if (at.Markup && !at.Anchor.empty()) {
        if (at.Anchor == G.FHoverAnchor) return;
        G.FHoverAnchor = at.Anchor;
        if (const auto handler = G.OnAnchorEnter) handler(&G, Row, Col, at.Anchor);
    } else if (!G.FHoverAnchor.empty()) {
        const std::string left = G.FHoverAnchor;
        G.FHoverAnchor.clear();
        if (const auto handler = G.OnAnchorExit) handler(&G, Row, Col, left);
    }
}

// Over an anchor the link cursor shows; off it the grid's own cursor.
void TGridPress::AnchorCursor()
{
    if (OverAnchor) G.SetCursorInvoked(gui::crHandPoint);
    else if (G.Cursor() == gui::crHandPoint && G.FOldCursor != gui::crHandPoint) G.SetCursorInvoked(G.FOldCursor);
}

// A hint shown for another cell goes; the balloon follows the cell.
void TGridPress::CancelHints()
{
    if (G.FLastHintPos.X >= 0 && gui::TPoint{Col, Row} != G.FLastHintPos && gui::Application) {
        gui::Application->CancelHint();
        G.FLastHintPos = {-1, -1};
    }
    G.BalloonMouseMove(X, Y);
}

// While a column (row) border is dragged: OnColumnSizing (OnRowSizing)
// with the size the hint shows.
void TGridPress::SizingFeedback()
{
    const gui::TGridState state = G.GridState();
    if (state == gui::TGridState::gsColSizing) {
        const int rc = G.Colclicked >= 0 ? G.Colclicked : G.ColCount() - 1;
        const int rr = G.Colclicked >= 0 ? std::max(G.Rowclicked, 0) : 0;
        const int width = X - G.gui::TCustomGrid::CellRect(rc, rr).Left - G.Clickposdx;
        if (const auto handler = G.OnColumnSizing) handler(&G, G.Colclicked, width);
        ShowSizingHint("cw=<b>" + std::to_string(width) + "</b>", rc, rr);
    } else if (state == gui::TGridState::gsRowSizing) {
        const int rr = G.Rowclicked >= 0 ? G.Rowclicked : G.RowCount() - 1;
        const int rc = G.Rowclicked >= 0 ? std::max(G.Colclicked, 0) : 0;
        const int height = Y - G.gui::TCustomGrid::CellRect(rc, rr).Top - G.Clickposdy;
        if (const auto handler = G.OnRowSizing) handler(&G, G.Rowclicked, height);
        ShowSizingHint("rh=<b>" + std::to_string(height) + "</b>", rc, rr);
    }
}

// HintShowSizing (or designing): the size in a hint window in HintColor
// whose top-left corner is the reference cell's.
void TGridPress::ShowSizingHint(const std::string& text, int refCol, int refRow)
{
    if (!G.HintShowSizing() && !G.Designing()) return;
    G.FLastSizingHint = text;
    if (!G.FSizingHintWnd) {
        G.FSizingHintWnd = new THTMLHintWindow(&G);
        G.FSizingHintWnd->SetVisible(false);
        // A pop-up window of the grid, floating over the form.
        G.FSizingHintWnd->SetParent(&G);
    }
    THTMLHintWindow* w = G.FSizingHintWnd;
    w->SetColor(G.HintColor());
    SetHTMLHintFontName(G.Font()->Name());
    const gui::TRect size = w->CalcHintRect(200, text, nullptr);
    const gui::TRect cell = G.gui::TCustomGrid::CellRect(refCol, refRow);
    const gui::TPoint at = G.ClientToScreen({cell.Left, cell.Top});
    w->ActivateHint({at.X, at.Y, at.X + size.Width(), at.Y + size.Height()}, text);
}

// The release closes the sizing hint.
void TGridPress::HideSizingHint()
{
    G.FLastSizingHint.clear();
    if (G.FSizingHintWnd && G.FSizingHintWnd->Visible()) G.FSizingHintWnd->Hide();
}

// The cursor for the pointer's place: a selection cursor for the mode the
// next press selects in (none while a row or column is sized; an anchor
// keeps the link cursor), the cross of the cell selector, else the grid's
// own; over a fixed border the grid sizes itself, the splitter.
void TGridPress::ShowCursor()
{
    const gui::TGridState state = G.GridState();
    const bool sizing = state == gui::TGridState::gsColSizing || state == gui::TGridState::gsRowSizing;
    // Left alone, the class library's cursor stays (its sizing splitters).
    const gui::TCursor shown = gui::ShownWindowCursor(&G);
    gui::TCursor cursor = G.FGridShownCursor != gui::crDefault && shown == G.FGridShownCursor ? G.Cursor() : shown;
    const TMouseSelectMode mode = G.FMouseSelectMode;
    if (mode != TMouseSelectMode::msNormal && !sizing) {
        if (mode == TMouseSelectMode::msColumn) cursor = crColSelect;
        else if (mode == TMouseSelectMode::msRow) cursor = crRowSelect;
        else if (mode == TMouseSelectMode::msAll || mode == TMouseSelectMode::msResize) cursor = crAllSelect;
    } else if (G.CellSelectorMode()) {
        cursor = crCellSelector;
    }
    if (G.FSizeFixed || G.FSizingFixed) cursor = gui::crHSplit;
    else if (G.FSizeFixedR || G.FSizingFixedR) cursor = gui::crVSplit;
    if (cursor != G.Cursor()) RegisterSelectCursors();
    G.FGridShownCursor = cursor != shown || G.FGridShownCursor == cursor ? cursor : gui::crDefault;
    if (cursor == G.Cursor()) G.FGridShownCursor = gui::crDefault;
    gui::ShowWindowCursor(&G, cursor);
}

// The pointer left the grid: no select mode, no sizing border, no hovered
// header cell; the list-view look's hot header cell is repainted (it stays
// recorded until the pointer comes back over another cell).
void TGridPress::Leave()
{
    G.FMouseSelectMode = TMouseSelectMode::msNormal;
    G.FSizeFixed = G.FSizeFixedR = false;
    const gui::TPoint hover = G.FHoverFixed, hot = G.FHotFixedCell;
    if (!G.FNoMouseLeave && G.HoverFixedCells() != THoverFixedCells::hfNone && (hover.X != -1 || hover.Y != -1)) {
        G.FHoverFixed = {-1, -1};
        if (hover.X >= 0 && hover.Y >= 0) G.RepaintCell(hover.X, hover.Y);
    }
    if (G.Look() == TGridLook::glListView && InFixedRowOrCol(hot)) G.RepaintCell(hot.X, hot.Y);
}

void TExStringGrid::MouseMove(gui::TShiftState shift, int x, int y)
{
    TGridPress p(*this, x, y);
    const rtl::TFreeWatch self(this);
    p.Move(shift);
    if (self.Gone()) return;
    p.ShowCursor();
}

// The window system asks for the cursor as the pointer moves or a button
// goes down or up over the grid; it is answered after each of them.
void TExStringGrid::ResetFixedCellHighlight()
{
    FSizeFixed = FSizeFixedR = false;
    FNoMouseLeave = false;
    const gui::TPoint hover = FHoverFixed;
    if (HoverFixedCells() != THoverFixedCells::hfNone && (hover.X != -1 || hover.Y != -1)) {
        FHoverFixed = {-1, -1};
        if (hover.X >= 0 && hover.Y >= 0) RepaintCell(hover.X, hover.Y);
    }
}

void TExStringGrid::MouseLeft()
{
    TGridPress p(*this, -1, -1);
    p.Leave();
    p.ShowCursor();
}

} // namespace grid
