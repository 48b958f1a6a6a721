// ExGridPress: TGridPress, one pointer event of the string grid taken step
// by step: the press (ExGridPress.cpp), the move, the cursor and the pointer
// leaving (ExGridPointerMove.cpp) and the release (ExGridRelease.cpp).  A
// press is offered in turn to what may lie under it before an ordinary cell
// press reaches the class library; the move follows the hovered and hot
// header cells and the anchors and decides what the next press selects; the
// release ends what the press started.  Used by those files only.
#pragma once

#include "grid/ExGrid.h"
#include "platform/rtl/Destruction.h"

namespace grid {

using gui::TGridOption;
using gui::TMouseButton;
using gui::TShiftStateItem;

class TGridPress {
public:
    TGridPress(TExStringGrid& grid, int x, int y) : G(grid), Alive(&grid), X(x), Y(y) { G.MouseToCell(x, y, Col, Row); }

    void Press(TMouseButton button, gui::TShiftState shift);
    void Move(gui::TShiftState shift);
    void Release(TMouseButton button, gui::TShiftState shift);
    void Leave();
    void ShowCursor();
    void DropGesture();

private:
    TExStringGrid& G;
    // A caller's handler may free the grid in any step: none runs after.
    const rtl::TFreeWatch Alive;
    const int X, Y;
    int Col = -1, Row = -1;

    bool OnCell() const { return Col >= 0 && Row >= 0; }
    bool InFixedRows() const { return Row >= 0 && Row < G.TBaseGrid::FixedRows(); }
    bool InFixedCols() const { return Col >= 0 && Col < G.TBaseGrid::FixedCols(); }
    bool InFixedRowOrCol(gui::TPoint p) const
    {
        return p.X >= 0 && p.Y >= 0 && (p.X < G.TBaseGrid::FixedCols() || p.Y < G.TBaseGrid::FixedRows());
    }
    int NodeButtonOffset() const { return X - G.gui::TCustomGrid::CellRect(0, Row).Left; }
    bool RangeSelect() const { return G.Options().Contains(TGridOption::goRangeSelect); }

    // press (ExGridPress.cpp)
    void PressSteps(TMouseButton button, gui::TShiftState shift);
    void Begin(TMouseButton button, gui::TShiftState shift);
    bool DesignPanelPress(TMouseButton button);
    bool FixedSizingStart(TMouseButton button);
    void FixedPressEndsEdit(TMouseButton button);
    bool ResizeHandlePress(TMouseButton button, gui::TShiftState shift);
    void RangeEditOutsideSelection(TMouseButton button);
    bool ClickRefused(TMouseButton button);
    bool CellSelectorPress(TMouseButton button);
    bool EditorRefusesPress(TMouseButton button);
    void PushedFixedCellPress(TMouseButton button);
    void SpinButtonPress(TMouseButton button);
    void HeaderNodeButtonPress(TMouseButton button);
    bool NodeButtonPress(TMouseButton button);
    bool CellButtonPress(TMouseButton button);
    bool DisjunctPress(TMouseButton button, gui::TShiftState shift);
    bool AnchorPress(TMouseButton button);
    bool CheckBoxPress(TMouseButton button, gui::TShiftState shift);
    bool DragSourcePress(TMouseButton button, gui::TShiftState shift);
    bool HeaderSelectPress(TMouseButton button, gui::TShiftState shift);
    void ReferenceCell(TMouseButton button);
    bool DropDownButtonPress();
    bool RangeEditPress(TMouseButton button, gui::TShiftState shift);
    bool EdgeCell() const;
    void InheritedPress(TMouseButton button, gui::TShiftState shift);
    bool FixedInsidePress(TMouseButton button, gui::TShiftState shift);
    void ClickCell(TMouseButton button, gui::TShiftState shift);
    void FixedCellEditPress(TMouseButton button, gui::TShiftState shift);
    void RightClickSelect(TMouseButton button, gui::TShiftState shift);
    void RightClickUrlEdit(TMouseButton button);

    // move, cursor and leave (ExGridPointerMove.cpp)
    bool FixedSizingMove();
    void MoveSteps(gui::TShiftState shift);
    void RangeEditDrag();
    void DetectFixedBorders();
    void CellScrollBar();
    void CellScrollBarMoved();
    void HoverFixedCells();
    void HotListViewCell();
    void HeaderRangeDrag();
    void MouseSelectMode();
    void AnchorEnterExit();
    void AnchorCursor();
    bool OverAnchor = false;
    void CancelHints();
    void SizingFeedback();
    void ShowSizingHint(const std::string& text, int refCol, int refRow);
    void HideSizingHint();

    // release (ExGridRelease.cpp)
    void ReleasePushedFixedCell();
    bool EndFixedSizing();
    void DisjunctRelease(TMouseButton button);
    void GroupRelease(TMouseButton button);
    bool EndSelectionResize(TMouseButton button, gui::TShiftState shift);
    bool SettleAndReleaseBase(TMouseButton button, gui::TShiftState shift, bool sizing);
    void ReleaseInlineButton();
    void ScaleOtherColumnsAndRows();
    void ControlMouseUp();

    // shared by the press, the move and the release
    bool KeepsLeftCol() const;
    void RestoreLeftCol();
    void RepaintMovedHeader(int column = -1);
    bool CancelSizingBeyondEdge(gui::TGridState state);
    void RepaintHoveredFixedCell();
};

} // namespace grid
