// TExStringGrid: column and row moving.  ColumnMoved and RowMoved keep the
// grid's own per-column and per-row state in step with every move (hidden
// flags and widths by real index, hidden rows' cells, sort columns, the
// recorded column order); the enhanced drag shows the moved header as a
// floating button, arrows at the drop position and a drag or no-drop
// cursor, scrolls at the edges and moves on release.
//
// The platform grid moves the cell data, the displayed widths or heights
// and the current cell before it calls ColumnMoved / RowMoved, so those are
// not moved again here.
#include <algorithm>
#include <utility>

#include "grid/ExGrid.h"
#include "gridbase/ExObj.h"
#include "platform/gui/Forms.h"
#include "platform/gui/PopupWindows.h"
#include "platform/rtl/Destruction.h"

namespace grid {

using gridbase::TArrowDirection;
using gui::TGridState;

namespace {
// The picture of some cells, floating above the windows.
class TCellPicture : public gui::TCustomControl {
public:
    TCellPicture(gui::TWinControl* owner, std::unique_ptr<gui::TBitmap> picture)
        : gui::TCustomControl(owner), FPicture(std::move(picture))
    {
        SetVisible(false);
        SetParent(owner);
        gui::SetPopupWindow(this, gui::TPopupWindowOptions{true, true});
        SetWidth(FPicture->Width());
        SetHeight(FPicture->Height());
    }

protected:
    void Paint() override { Canvas()->Draw(0, 0, FPicture.get()); }

private:
    std::unique_ptr<gui::TBitmap> FPicture;
};

// Where index x lands when the item at from moves to to.
int MovedIndex(int x, int from, int to)
{
    if (x == from) return to;
    if (from < to && x > from && x <= to) return x - 1;
    if (to < from && x >= to && x < from) return x + 1;
    return x;
}
} // namespace

gridbase::TArrowWindow* TExStringGrid::MoveArrow(TArrowDirection direction)
{
    const int i = static_cast<int>(direction);
    if (!FArrows[i]) FArrows[i] = new gridbase::TArrowWindow(this, direction);
    // The arrows are drawn in ArrowColor.
    if (FArrows[i]->Color() != ArrowColor()) FArrows[i]->SetColor(ArrowColor());
    return FArrows[i];
}

gridbase::TPopupButton* TExStringGrid::MoveButton()
{
    if (!FMoveButton) {
        FMoveButton = new gridbase::TPopupButton(this);
        FMoveButton->SetVisible(false);
        FMoveButton->SetParent(this);
    }
    return FMoveButton;
}

gui::TWinControl* TExStringGrid::SelectionToForm(const gui::TGridRect& rect)
{
    gui::TBitmap whole;
    whole.SetSize(Width(), Height());
    // The cells' paint handlers may free the grid: no picture then.
    const rtl::TFreeWatch self(this);
    PaintTo(whole.Canvas(), 0, 0);
    if (self.Gone()) return nullptr;
    gui::TRect a = gui::TCustomGrid::CellRect(rect.Left, rect.Top);
    gui::TRect b = gui::TCustomGrid::CellRect(rect.Right, rect.Bottom);
    if (b.Left < a.Left) std::swap(a, b);
    const int left = a.Left, top = a.Top, right = b.Right, bottom = b.Bottom;
    auto pic = std::make_unique<gui::TBitmap>();
    pic->SetSize(std::max(1, right - left + 1), std::max(1, bottom - top + 1));
    pic->Canvas()->CopyRect({0, 0, pic->Width(), pic->Height()}, whole.Canvas(),
                            {left + 1, top + 1, right + 2, bottom + 2});
    gui::TCanvas* c = pic->Canvas();
    c->Pen()->SetColor(GridFixedLineColor());
    if (rect.Left == 0 && TBaseGrid::FixedCols() > 0 && Options().Contains(gui::TGridOption::goFixedVertLine)) {
        c->MoveTo(0, 0);
        c->LineTo(0, pic->Height());
    }
    if (rect.Top == 0 && TBaseGrid::FixedRows() > 0 && Options().Contains(gui::TGridOption::goFixedHorzLine)) {
        c->MoveTo(0, 0);
        c->LineTo(pic->Width(), 0);
    }
    return new TCellPicture(this, std::move(pic));
}

// The picture of the moved column or row; false when a cell's paint handler
// freed the grid.
bool TExStringGrid::ShowMovePicture(bool cols)
{
    const rtl::TFreeWatch self(this);
    gui::TWinControl* picture =
        cols ? SelectionToForm({Movecell, 0, Movecell, std::min(RowCount() - 1, TopRow() + VisibleRowCount() - FixedRows())})
             : SelectionToForm({0, Movecell, std::min(ColCount() - 1, LeftCol() + VisibleColCount() - FixedCols()), Movecell});
    if (self.Gone()) return false;
    FMoveForm = picture;
    FMoveForm->Show();
    return true;
}

void TExStringGrid::FreeMoveForm()
{
    delete FMoveForm;
    FMoveForm = nullptr;
}

void TExStringGrid::HideMoveArrows()
{
    for (gridbase::TArrowWindow* a : FArrows)
        if (a) a->Hide();
}

void TExStringGrid::ColumnMovedData(int fromIndex, int toIndex)
{
    // With hidden columns the cells move by real index.
    const int realFrom = FNumHidden > 0 ? RealColIndex(fromIndex) : fromIndex;
    const int realTo = FNumHidden > 0 ? RealColIndex(toIndex) : toIndex;
    TellColumnsMoving(std::min(realFrom, realTo));
    TBaseGrid::ColumnMovedData(realFrom, realTo);
}

// The platform grid's own calls (a caller's SetRowCount, MoveRowBlock or
// PermuteRows through a reference to it too): the watchers hear of the
// change before any row or column moves.  A count growing at the end moves
// no row and is not told.
void TExStringGrid::LinesChanging(bool columns, int first)
{
    if (first >= (columns ? TBaseGrid::ColCount() : TBaseGrid::RowCount())) return;
    StructureChanging(columns ? 0 : first, !columns);
}

bool TExStringGrid::CanMoveRows(int first, int last)
{
    return !RefusesGroupedRowBlock(first, last);
}

void TExStringGrid::ColumnMoved(int fromIndex, int toIndex)
{
    const int realFrom = RealColIndex(fromIndex), realTo = RealColIndex(toIndex);
    // Columns added since the order was recorded stand in their own places.
    if (!FColumnOrder.empty())
        for (int c = static_cast<int>(FColumnOrder.size()); c < AllColCount(); ++c) FColumnOrder.push_back(c);
    const int order = static_cast<int>(FColumnOrder.size());
    if (realFrom < order && realTo < order) {
        const int entry = FColumnOrder[static_cast<std::size_t>(realFrom)];
        FColumnOrder.erase(FColumnOrder.begin() + realFrom);
        FColumnOrder.insert(FColumnOrder.begin() + realTo, entry);
    }
    // Hidden columns and their kept widths follow the real columns, so that
    // the hidden columns stay the same columns.
    if (realFrom >= 0 && realTo >= 0) FHiddenCols.Move(realFrom, realTo);
    if (EnhRowColMove()) FColMoveFlg = true;
    // A column's disjunct selection flag (kept by real column) goes with it.
    if (realFrom != realTo && static_cast<int>(FColSelect.size()) > std::min(realFrom, realTo) && realFrom >= 0 &&
        realTo >= 0) {
        FColSelect.resize(std::max(FColSelect.size(), static_cast<std::size_t>(std::max(realFrom, realTo)) + 1), 0);
        const char flag = FColSelect[static_cast<std::size_t>(realFrom)];
        FColSelect.erase(FColSelect.begin() + realFrom);
        FColSelect.insert(FColSelect.begin() + realTo, flag);
    }
    // A hidden row keeps the cells it had (columns added since have none
    // there): a move reaching past them fills the row out first.
    for (int i = 0; i < NumHiddenRows(); ++i)
        if (rtl::TStringList* items = FGridItems->Items(i)->Items()) {
            if (std::min(realFrom, realTo) < 0 || std::min(realFrom, realTo) >= items->Count()) continue;
            while (items->Count() <= std::max(realFrom, realTo)) items->AddObject("", nullptr);
            items->Move(realFrom, realTo);
        }
    if (FSortSettings->Column() >= 0) FSortSettings->SetColumn(MovedIndex(FSortSettings->Column(), realFrom, realTo));
    SubGroupColumnsFollow([=](int c) { return MovedIndex(c, realFrom, realTo); });
    // While grouped the grouped column's place (in front of the column at
    // FGroupColumn) closes up behind the moved column and opens before it.
    if (FGroupColumn > 0 && !FIsGrouping && realFrom != realTo) {
        const int closed = FGroupColumn - (realFrom < FGroupColumn ? 1 : 0);
        FGroupColumn = std::max(1, closed + (realTo < closed ? 1 : 0));
    }
    if (FSortSettings->IndexShow())
        for (int i = 0; i < FSortIndexes->Count(); ++i) {
            const uint32_t v = static_cast<uint32_t>(FSortIndexes->Items(i));
            const int col = MovedIndex(static_cast<int>(v & 0xFFFFu), realFrom, realTo);
            FSortIndexes->SetItem(i, static_cast<int32_t>((v & 0xFFFF0000u) | (static_cast<uint32_t>(col) & 0xFFFFu)));
        }
    if (FFloatingFooter->Visible()) InvalidateFooterPanel();
    // Told once the grid's own records follow: a handler may free the grid.
    TBaseGrid::ColumnMoved(fromIndex, toIndex);
}

void TExStringGrid::RowMoved(int fromIndex, int toIndex)
{
    if (EnhRowColMove()) FColMoveFlg = true;
    CarryHiddenRows();
    TBaseGrid::RowMoved(fromIndex, toIndex);
}

// The hidden rows of a grouped MoveRow follow the real rows' move from
// FHiddenRowMove.first to .second (none is that row, which is shown): those
// after the first close up, those from the second on make room.  Done
// before the move is told of, so that a handler sees the rows in place.
void TExStringGrid::CarryHiddenRows()
{
    const auto [from, to] = std::exchange(FHiddenRowMove, std::pair{-1, -1});
    if (from < 0 || to < 0 || from == to) return;
    FGridItems->ShiftFrom(from + 1, -1);
    FGridItems->ShiftFrom(to, 1);
}

// ------------------------------------------------------------------ the drag

bool TExStringGrid::EnhMoveMouseDown(int x, int y)
{
    const TGridState st = GridState();
    if (!EnhRowColMove() || (st != TGridState::gsColMoving && st != TGridState::gsRowMoving)) return false;
    Movecell = FMoveIndex;
    const gui::TRect r = st == TGridState::gsColMoving ? gui::TCustomGrid::CellRect(Movecell, 0)
                                                       : gui::TCustomGrid::CellRect(0, Movecell);
    MoveOfsX = x - r.Left;
    MoveOfsY = y - r.Top;
    FMovePress = {x, y};
    FMoveColInd = FMoveRowInd = 0;
    FColMoveFlg = false;
    return true;
}

bool TExStringGrid::EnhMoveMouseMove(int x, int y)
{
    const TGridState st = GridState();
    if (!EnhRowColMove() || Designing() || (st != TGridState::gsColMoving && st != TGridState::gsRowMoving))
        return false;
    const bool cols = st == TGridState::gsColMoving;
    // Each step may call a caller's handler or paint the grid (its cells'
    // handlers with it): one that frees the grid ends the move there.
    const rtl::TFreeWatch self(this);
    bool allow = true;
    if (cols) {
        if (const auto handler = OnColumnMove) handler(this, Movecell, allow);
    }
    if (!cols) {
        if (const auto handler = OnRowMove) handler(this, Movecell, allow);
    }
    if (self.Gone()) return true;
    if (!allow) {
        FGridState = TGridState::gsNormal;
        return true;
    }
    if (gui::TPoint{x, y} == FMovePress) return true;
    allow = true;
    int c = -1, r = -1;
    MouseToCell(x, y, c, r);
    if (!CaptionMoveButton(cols, c, r)) return true;
    const bool showCells = FDragDropSettings->ShowCells();
    if (showCells && !FMoveForm && !ShowMovePicture(cols)) return true;
    const gui::TPoint at = ClientToScreen({x - MoveOfsX, y - MoveOfsY});
    gridbase::TPopupButton* button = MoveButton();
    if (showCells) FMoveForm->SetBounds(at.X, at.Y, FMoveForm->Width(), FMoveForm->Height());
    else button->SetBounds(at.X, at.Y, button->Width(), button->Height());

    if (cols) PlaceColumnMoveArrows(c);
    else PlaceRowMoveArrows(r);
    if (cols) {
        if (const auto handler = OnColumnMoving) handler(this, FMoveColInd, allow);
    }
    if (!cols) {
        if (const auto handler = OnRowMoving) handler(this, FMoveRowInd, allow);
    }
    if (self.Gone()) return true;
    ScrollAtMoveEdges(cols, x, y);
    if (self.Gone()) return true;
    ShowMoveButton(showCells, allow);
    return true;
}

// The moved column's header or row's first text on the drag button; false
// when the text's handler freed the grid.
bool TExStringGrid::CaptionMoveButton(bool cols, int c, int r)
{
    const rtl::TFreeWatch self(this);
    gridbase::TPopupButton* button = MoveButton();
    if (cols && Movecell >= TBaseGrid::FixedCols()) {
        std::string header;
        GetAllCells(RealColIndex(Movecell), 0, header);
        if (self.Gone()) return false;
        button->SetCaption(header);
        button->SetWidth(ColWidths(Movecell));
        button->SetHeight(r >= 0 ? RowHeights(r) : RowHeights(0));
    } else if (!cols && Movecell >= TBaseGrid::FixedRows()) {
        const std::string text = GetShownCellText(RealColIndex(0), Movecell);
        if (self.Gone()) return false;
        button->SetCaption(text);
        button->SetHeight(RowHeights(Movecell));
        button->SetWidth(c >= 0 ? ColWidths(c) : ColWidths(0));
    }
    return true;
}

void TExStringGrid::PlaceColumnMoveArrows(int c)
{
    const int fixedCols = TBaseGrid::FixedCols();
    gridbase::TArrowWindow* down = MoveArrow(TArrowDirection::arrDown);
    gridbase::TArrowWindow* up = MoveArrow(TArrowDirection::arrUp);
    const bool shown = FMoveColInd >= fixedCols && FMoveColInd >= LeftCol() &&
                       FMoveColInd < LeftCol() + VisibleColCount();
    if (shown) {
        const gui::TRect cr = gui::TCustomGrid::CellRect(FMoveColInd, 0);
        const int edge = FMoveColInd < Movecell ? cr.Left : cr.Right;
        const gui::TPoint top = ClientToScreen({edge - 5, cr.Top - 8});
        const gui::TPoint bottom = ClientToScreen({edge - 5, cr.Bottom});
        down->SetBounds(top.X, top.Y, 11, 11);
        up->SetBounds(bottom.X, bottom.Y, 11, 11);
    }
    down->SetVisible(shown);
    up->SetVisible(shown);
    if (c >= 0) FMoveColInd = c;
    FMoveRowInd = 0;
}

void TExStringGrid::PlaceRowMoveArrows(int r)
{
    const int fixedRows = TBaseGrid::FixedRows();
    gridbase::TArrowWindow* left = MoveArrow(TArrowDirection::arrLeft);
    gridbase::TArrowWindow* right = MoveArrow(TArrowDirection::arrRight);
    const bool footerRow = FFloatingFooter->Visible() && FMoveRowInd == RowCount() - 1;
    const bool shown = !footerRow && FMoveRowInd >= fixedRows && FMoveRowInd >= TopRow() &&
                       FMoveRowInd < TopRow() + VisibleRowCount();
    if (shown) {
        const gui::TRect rr = gui::TCustomGrid::CellRect(0, FMoveRowInd);
        const int lastCol = std::min(ColCount() - 1, LeftCol() + VisibleColCount());
        const int rightEdge = std::min(ClientWidth(), gui::TCustomGrid::CellRect(lastCol, FMoveRowInd).Right);
        const int ay = (FMoveRowInd < Movecell ? rr.Top : rr.Bottom) - 5;
        const gui::TPoint lp = ClientToScreen({rr.Left - 10, ay});
        const gui::TPoint rp = ClientToScreen({rightEdge, ay});
        left->SetBounds(lp.X, lp.Y, 11, 11);
        right->SetBounds(rp.X, rp.Y, 11, 11);
    }
    left->SetVisible(shown);
    right->SetVisible(shown);
    FMoveColInd = 0;
    if (r >= 0) FMoveRowInd = r;
}

// Scrolling at the edges while not everything is in view (the repaint runs
// the cells' handlers).
void TExStringGrid::ScrollAtMoveEdges(bool cols, int x, int y)
{
    const int fixedCols = TBaseGrid::FixedCols(), fixedRows = TBaseGrid::FixedRows();
    int fixedW = 0, fixedH = 0;
    for (int i = 0; i < fixedCols; ++i) fixedW += ColWidths(i);
    for (int i = 0; i < fixedRows; ++i) fixedH += RowHeights(i);
    if (cols && VisibleColCount() + fixedCols < ColCount()) {
        if (x < fixedW && LeftCol() > fixedCols) {
            SetLeftCol(LeftCol() - 1);
            Repaint();
        } else if (x > Width() && LeftCol() + VisibleColCount() < ColCount()) {
            SetLeftCol(LeftCol() + 1);
            Repaint();
        }
    } else if (!cols && VisibleRowCount() + fixedRows < RowCount()) {
        if (y < fixedH && TopRow() > fixedRows) {
            SetTopRow(TopRow() - 1);
            Repaint();
        } else if (y > Height() && TopRow() + VisibleRowCount() < RowCount()) {
            SetTopRow(TopRow() + 1);
            Repaint();
        }
    }
}

void TExStringGrid::ShowMoveButton(bool showCells, bool allow)
{
    gridbase::TPopupButton* button = MoveButton();
    if (!button->Visible()) {
        button->SetGradFrom(FKVRGradFrom);
        button->SetGradTo(FKVRGradTo);
        button->SetGradMirrorFrom(FKVRGradMirrorFrom);
        button->SetGradMirrorTo(FKVRGradMirrorTo);
        button->SetImages(FGridImages);
        if (!showCells) button->Show();
    }
    button->SetEnabled(true);
    if (gui::Screen) gui::Screen->SetCursor(allow ? gui::crDrag : gui::crNoDrop);
}

bool TExStringGrid::EnhMoveRunning() const
{
    const TGridState st = GridState();
    const gui::TCursor cur = gui::Screen ? gui::Screen->Cursor() : gui::crDefault;
    const bool dragging = cur == gui::crDrag || cur == gui::crNoDrop;
    return EnhRowColMove() && dragging && (st == TGridState::gsColMoving || st == TGridState::gsRowMoving);
}

// The drag's feedback goes and the grid leaves its moving state.
void TExStringGrid::StopEnhMove()
{
    if (FMoveButton) {
        FMoveButton->SetEnabled(false);
        FMoveButton->Hide();
    }
    FreeMoveForm();
    gui::Screen->SetCursor(gui::crDefault);
    FGridState = TGridState::gsNormal;
    FMoveIndex = FMovePos = -1;
    gui::KillTimer(Handle(), 1);
    HideMoveArrows();
}

bool TExStringGrid::CancelEnhMove()
{
    if (!EnhMoveRunning()) return false;
    StopEnhMove();
    return true;
}

bool TExStringGrid::EnhMoveMouseUp(gui::TMouseButton button, int x, int y)
{
    const TGridState st = GridState();
    const gui::TCursor cur = gui::Screen ? gui::Screen->Cursor() : gui::crDefault;
    if (!EnhMoveRunning()) {
        HideMoveArrows();
        return false;
    }
    StopEnhMove();
    if (button == gui::TMouseButton::mbRight) return true;  // no context menu after a drag
    int c = -1, r = -1;
    MouseToCell(x, y, c, r);
    if (cur == gui::crDrag) {
        if (st == TGridState::gsColMoving) {
            if (c >= TBaseGrid::FixedCols() && c != Movecell) MoveColumn(Movecell, c);
        } else if (r >= TBaseGrid::FixedRows() && r != Movecell) {
            MoveRow(Movecell, r);
        }
    } else if (st == TGridState::gsColMoving) {
        RepaintRow(0);
    } else {
        RepaintCol(0);
    }
    return true;
}

} // namespace grid
