// ExGrid: a mouse press, step by step (TGridPress, grid/ExGridPress.h).  The
// press is offered in turn to what may lie under it: the design panel, the
// selection-resize handle, a refused click, the cell selector, the grid's
// own sizing of a fixed border, a fixed cell pressed in as a button, the
// spin and node buttons, a drag source, cell buttons and radio groups,
// disjunct rows and columns, anchors and inline controls, the corner and
// header cells that select all, rows or columns, check boxes, a header's
// drop-down button and range editing; an ordinary cell press then reaches
// the class library, and OnClickCell reports the cell pressed.
#include "grid/ExGridPress.h"

#include <algorithm>
#include <utility>

#include "grid/ExGridEditorsShared.h"
#include "grid/ExGridSettings.h"
#include "gridbase/ExUtil.h"
#include "platform/gui/Menus.h"
#include "platform/rtl/Destruction.h"

namespace grid {

void TExGridState::SetFixedDropDownMenu(gui::TPopupMenu* menu)
{
    if (FFixedDropDownMenu == menu) return;
    if (FFixedDropDownMenu) FFixedDropDownMenu->RemoveFreeNotification(this);
    FFixedDropDownMenu = menu;
    if (menu) menu->FreeNotification(this);
}

void TGridPress::Press(TMouseButton button, gui::TShiftState shift)
{
    G.SetSpinClickStart(false, false);
    rtl::TFreeWatch grid(&G);
    PressSteps(button, shift);
    if (grid.Gone()) return;   // a caller's handler freed the grid
    // Several steps hand the press to the class library; a row or column
    // drag it started there is taken up here, whichever step it was, so
    // that the release moves the row or column pressed and no other.
    if (button == TMouseButton::mbLeft) G.EnhMoveMouseDown(X, Y);
    // A spin step no editor of this press took is not kept for a later one.
    G.SetSpinClickStart(false, false);
}

// The steps of a press in their order; each either goes on or ends the press.
void TGridPress::PressSteps(TMouseButton button, gui::TShiftState shift)
{
    // A caller's handler a step calls may free the grid: the press ends there.
    if (DesignPanelPress(button) || Alive.Gone()) return;
    if (G.ClosePopupLink() || Alive.Gone()) return;
    Begin(button, shift);
    if (Alive.Gone() || ResizeHandlePress(button, shift) || Alive.Gone()) return;
    RangeEditOutsideSelection(button);
    if (Alive.Gone() || ClickRefused(button) || Alive.Gone() || CellSelectorPress(button) || Alive.Gone()) return;
    if (EditorRefusesPress(button) || Alive.Gone()) return;
    if (button == TMouseButton::mbLeft) G.DisjunctCellPress(shift);
    if (Alive.Gone()) return;
    ReferenceCell(button);
    if (Alive.Gone() || FixedSizingStart(button) || Alive.Gone()) return;
    FixedPressEndsEdit(button);
    if (Alive.Gone()) return;
    PushedFixedCellPress(button);
    if (Alive.Gone()) return;
    SpinButtonPress(button);
    if (Alive.Gone()) return;
    HeaderNodeButtonPress(button);
    if (Alive.Gone() || NodeButtonPress(button) || Alive.Gone()) return;
    G.FSelectionClick = false;
    if (DragSourcePress(button, shift) || Alive.Gone() || CellButtonPress(button) || Alive.Gone() ||
        DisjunctPress(button, shift) || Alive.Gone() || AnchorPress(button))
        return;
    // A header selection goes on like any press: to a check box in the
    // header, the header's drop-down button and the class library's press
    // (which leaves the selection of a press on a fixed cell alone).
    const bool headerSelected = HeaderSelectPress(button, shift);
    if (Alive.Gone() || CheckBoxPress(button, shift) || Alive.Gone()) return;
    if (!headerSelected) {
        G.FMouseDown = button == TMouseButton::mbLeft;
        // An editor opened by this press puts its caret under the mouse.
        if (button == TMouseButton::mbLeft && OnCell() && G.MouseActions()->CaretPositioning()) G.LButFlg = true;
    }
    if (DropDownButtonPress() || Alive.Gone() || RangeEditPress(button, shift)) {
        if (!Alive.Gone()) ClickCell(button, shift);
        return;
    }
    if (Alive.Gone() || FixedInsidePress(button, shift) || Alive.Gone()) return;
    InheritedPress(button, shift);
    if (Alive.Gone()) return;
    ClickCell(button, shift);
    if (Alive.Gone()) return;
    RepaintMovedHeader();
    if (Alive.Gone()) return;
    FixedCellEditPress(button, shift);
    if (Alive.Gone()) return;
    RightClickSelect(button, shift);
    if (Alive.Gone()) return;
    RightClickUrlEdit(button);
    if (Alive.Gone() || button != TMouseButton::mbLeft) return;
    if (OnCell()) G.DirectEditPress(Col, Row, X);
}

// The press state the move and the release read.
void TGridPress::Begin(TMouseButton button, gui::TShiftState shift)
{
    if (!shift.Contains(TShiftStateItem::ssDouble)) G.FDblClk = false;
    G.FPressSelection = G.Selection();
    G.FPressCell = {Col, Row};
    G.FPressPoint = {X, Y};
    if (button != TMouseButton::mbLeft) return;
    G.FMouseDownMove = true;
    RepaintHoveredFixedCell();
}

bool TGridPress::DesignPanelPress(TMouseButton button)
{
    if (!G.Designing() || !G.ShowDesignHelper() || button != TMouseButton::mbLeft) return false;
    if (G.DesignHelperHitTest(X, Y) == 255) return false;
    G.DesignHelperClick(X, Y);
    return true;
}

// The selection-resize handle: the selection is copied, and the drag that
// follows stretches it from its top-left corner.
bool TGridPress::ResizeHandlePress(TMouseButton button, gui::TShiftState shift)
{
    if (button != TMouseButton::mbLeft || !G.OnSelectionHandle(X, Y)) return false;
    G.FDropSelection = G.FPressSelection;
    G.CopySelectionToClipboard();
    G.FMouseResize = true;
    // Editing is off while the handle is dragged (a press would open the
    // editor); FEditDisable keeps the cells editable for the paste.
    if (G.Options().Contains(TGridOption::goEditing)) {
        G.SetOptions(G.Options() - gui::TGridOptions{TGridOption::goEditing});
        G.FEditDisable = true;
    }
    const rtl::TFreeWatch grid(&G);   // OnMouseDown may free the grid
    G.TBaseGrid::MouseDown(button, shift, X, Y);
    if (!grid.Gone()) G.SetSelection(G.FDropSelection);
    return true;
}

// RangeSelectAndEdit: a press outside the selection (its last row and
// column, and a single cell, count as outside) selects rather than edits.
void TGridPress::RangeEditOutsideSelection(TMouseButton button)
{
    if (button != TMouseButton::mbLeft || !G.MouseActions()->RangeSelectAndEdit()) return;
    if (!G.Options().Contains(TGridOption::goEditing)) return;
    const gui::TGridRect s0 = G.FPressSelection;
    if (Col >= s0.Left && Col < s0.Right && Row >= s0.Top && Row < s0.Bottom) return;
    G.SetOptions(G.Options() - gui::TGridOptions{TGridOption::goEditing});
}

// A refused click changes nothing.
bool TGridPress::ClickRefused(TMouseButton button)
{
    if (button != TMouseButton::mbLeft || !OnCell() || !G.OnCanClickCell) return false;
    bool allow = true;
    if (const auto handler = G.OnCanClickCell) handler(&G, Row, Col, allow);
    if (allow) return false;
    G.FPressCell = {-1, -1};
    return true;
}

// In cell-selector mode a press only reports the cell.
bool TGridPress::CellSelectorPress(TMouseButton button)
{
    if (button != TMouseButton::mbLeft || !G.CellSelectorMode()) return false;
    G.CellSelectorClick(Col, Row);
    G.FPressCell = {-1, -1};
    return true;
}

// A press on another cell leaves an open special editor as Enter does: its
// value is validated before anything of the press moves the current cell,
// then the editor closes (storing the value and reporting the edit done).
// A refused value keeps the editor open and ends the press.  The check
// box and the button validate nothing on leaving.
bool TGridPress::EditorRefusesPress(TMouseButton button)
{
    if (button != TMouseButton::mbLeft || !OnCell() || InFixedRows() || InFixedCols()) return false;
    if (!G.SpecialEditorOpen() || !G.EditCtrl() || !ValidatesValueOnLeaving(G.EditControl())) return false;
    const gui::TPoint pressed = G.BaseCell(G.RealColIndex(Col), Row);
    if (pressed == G.BaseCell(G.RealColIndex(G.Col()), G.Row())) return false;
    if (!G.ValidateSpecialEditorForLeaving()) return true;
    if (Alive.Gone()) return true;
    G.HideInplaceEdit();
    return Alive.Gone();
}

// The sizing reference cell: in the header row the column left of a border
// the press lies just right of; the press point relative to its far edges.
void TGridPress::ReferenceCell(TMouseButton button)
{
    if (button != TMouseButton::mbLeft) return;
    int rc = -1, rr = -1;
    if (Row == 0) G.MouseToCell(X - 5, Y, rc, rr);
    else if (Col != 0) G.MouseToCell(X - 5, Y - 4, rc, rr);
    else G.MouseToCell(X, Y - 4, rc, rr);
    G.Colclicked = rc;
    G.Rowclicked = rr;
    // The list-view look's hot header cell shows the press.
    const gui::TPoint hot = G.FHotFixedCell;
    if (G.Look() == TGridLook::glListView && InFixedRowOrCol(hot)) G.RepaintCell(hot.X, hot.Y);
    if (rc < 0 || rr < 0) return;
    const gui::TRect ref = G.gui::TCustomGrid::CellRect(rc, rr);
    G.Clickposdx = X - ref.Right;
    G.Clickposdy = Y - ref.Bottom;
    G.Colclickedsize = G.ColWidths(rc);
    G.Rowclickedsize = G.RowHeights(rr);
}

// The grid sizes a fixed column or row itself.
bool TGridPress::FixedSizingStart(TMouseButton button)
{
    if (button != TMouseButton::mbLeft || !(G.FSizeFixed || G.FSizeFixedR)) return false;
    if (G.FSizeFixed) {
        G.FSizingFixed = true;
        G.FSizeFixedX = X;
        G.DrawColSizeLine(X);
    } else {
        G.FSizingFixedR = true;
        G.FSizeFixedY = Y;
        G.DrawRowSizeLine(Y);
    }
    return true;
}

// A left press beside the cells (not on the scroll bars), on a header or
// on a cell reported fixed closes an open editor; its text stays.
void TGridPress::FixedPressEndsEdit(TMouseButton button)
{
    if (button != TMouseButton::mbLeft || X >= G.ClientWidth() || Y >= G.ClientHeight()) return;
    if (OnCell() && !InFixedRows() && !InFixedCols()) {
        // IsFixedCell's handler may free the grid.
        const bool fixed = G.IsFixed(Col, Row);
        if (Alive.Gone() || !fixed) return;
    }
    G.HideInplaceEdit();
}

// FixedAsButtons: a fixed cell (or one reported fixed) is pressed in until
// the release, which clicks it as a cell button.  Node buttons are left
// to the node.
void TGridPress::PushedFixedCellPress(TMouseButton button)
{
    if (button != TMouseButton::mbLeft || !OnCell() || !G.FixedAsButtons() || !G.Ctl3D() || G.Flat()) return;
    if (!(InFixedRows() || InFixedCols())) {
        const bool fixed = G.IsFixed(Col, Row);
        if (Alive.Gone() || !fixed) return;
    }
    const gui::TGridOptions o = G.Options();
    if (!o.Contains(TGridOption::goFixedVertLine) || !o.Contains(TGridOption::goFixedHorzLine)) return;
    if (Col == 0 && G.IsNode(Row) && G.IsInNodeButton(Row, NodeButtonOffset())) return;
    G.FPushedFixed = {Col, Row};
    G.FFixedCellPushed = true;
    G.FPushedCellButton = {Col, Row};
    G.RepaintCell(Col, Row);
}

// An always-visible spin button: the editor this press opens steps up
// (upper half) or down (lower half) at once.
void TGridPress::SpinButtonPress(TMouseButton button)
{
    if (button != TMouseButton::mbLeft || !OnCell() || G.Designing()) return;
    if (!G.ControlLook()->SpinButtonsAlwaysVisible() || !G.HasSpinEdit(G.RealColIndex(Col), Row)) return;
    const gui::TRect r = G.gui::TCustomGrid::CellRect(Col, Row);
    if (X < r.Right - 18) return;
    const bool down = Y > r.Top + (r.Bottom - r.Top) / 2;
    G.SetSpinClickStart(!down, down);
}

// NodeAllExpandContract: the node button of a header cell expands or
// contracts every node and flips its own state.
void TGridPress::HeaderNodeButtonPress(TMouseButton button)
{
    if (button != TMouseButton::mbLeft || Col != 0 || !InFixedRows() || G.Designing()) return;
    if (!G.MouseActions()->NodeAllExpandContract() || !G.IsNode(Row) || !G.IsInNodeButton(Row, NodeButtonOffset()))
        return;
    const bool contracted = G.GetNodeState(Row);
    if (contracted) G.ExpandAll();
    else G.ContractAll();
    if (TCellGraphic* node = G.NodeGraphic(Row)) node->SetCellBoolean(!contracted);
    G.RepaintCell(0, Row);
}

// A node button: the click expands or contracts the node and goes no further.
bool TGridPress::NodeButtonPress(TMouseButton button)
{
    if (button != TMouseButton::mbLeft || Col != 0 || Row < G.TBaseGrid::FixedRows()) return false;
    if (!G.HasNodes() || !G.IsNode(Row)) return false;
    const int dx = X - G.gui::TCustomGrid::CellRect(0, Row).Left;
    if (!G.IsInNodeButton(Row, dx)) return false;
    if (const auto handler = G.OnClickCell) handler(&G, Row, Col);
    if (Alive.Gone()) return true;
    G.NodeButtonPress(Col, Row, dx);
    if (!Alive.Gone()) G.FPressCell = {-1, -1};
    return true;
}

// An anchor, a link or an inline form control of an HTML cell.
bool TGridPress::AnchorPress(TMouseButton button)
{
    if (button != TMouseButton::mbLeft || !OnCell()) return false;
    const bool fixed = G.IsFixed(Col, Row);
    if (Alive.Gone()) return true;
    return !fixed && G.ControlPress(G.RealColIndex(Col), Row, X, Y);
}

// A check box or radio button in the cell is operated.
bool TGridPress::CheckBoxPress(TMouseButton button, gui::TShiftState shift)
{
    return button == TMouseButton::mbLeft && OnCell() && G.CellCheckPress(Col, Row, X, Y, shift);
}

// A press on a selected cell of a drag source: the drag starts once the
// pointer moves.
bool TGridPress::DragSourcePress(TMouseButton button, gui::TShiftState shift)
{
    return button == TMouseButton::mbLeft && !shift.Contains(TShiftStateItem::ssDouble) &&
           G.OleDragSourcePress(Col, Row, X, Y);
}

// Radio groups and buttons in cells.
bool TGridPress::CellButtonPress(TMouseButton button)
{
    return button == TMouseButton::mbLeft && OnCell() && G.CellControlPress(Col, Row, X, Y);
}

// Disjunct rows and columns: a plain press starts the flags anew (the
// release flags what the press selected), Ctrl keeps them and unflags a
// flagged row (column) at the release, Alt keeps the row flags; Shift
// selects from the selection's top-left corner.
bool TGridPress::DisjunctPress(TMouseButton button, gui::TShiftState shift)
{
    if (button != TMouseButton::mbLeft || !OnCell()) return false;
    const TMouseActions* ma = G.MouseActions();
    const bool ctrl = shift.Contains(TShiftStateItem::ssCtrl);
    if (ma->DisjunctRowSelect() && !InFixedRows() && !(Col == 0 && ma->HotmailRowSelect())) {
        if (shift.Contains(TShiftStateItem::ssShift)) {
            const rtl::TFreeWatch grid(&G);   // OnMouseDown may free the grid
            G.TBaseGrid::MouseDown(button, shift, X, Y);
            if (grid.Gone()) return true;
            const gui::TGridRect s0 = G.FPressSelection;
            G.SetSelection({std::min(s0.Left, Col), std::min(s0.Top, Row), std::max(s0.Left, Col),
                            std::max(s0.Top, Row)});
            return true;
        }
        const int row = ma->RowSelectPersistent() ? G.DisplayToRealRow(Row) : Row;
        if (ctrl) {
            if (G.GetRowSelect(row)) G.FDeselectState = true;
        } else {
            G.FMouseDown = true;
            if (!shift.Contains(TShiftStateItem::ssAlt)) G.ClearRowSelect();
        }
    }
    if (ma->DisjunctColSelect() && !InFixedCols()) {
        if (!ctrl) {
            G.FMouseDown = true;
            G.ClearColSelect();
        } else if (G.GetColSelect(Col)) {
            G.FDeselectState = true;
        }
    }
    return false;
}

// The corner selects every normal cell, a row header the row, a column
// header the column (with Shift up to the selection's first row/column);
// dragging over the headers extends the rows or columns.
bool TGridPress::HeaderSelectPress(TMouseButton button, gui::TShiftState shift)
{
    if (button != TMouseButton::mbLeft || !OnCell() || !RangeSelect()) return false;
    const TMouseActions* ma = G.MouseActions();
    const int fixedCols = G.TBaseGrid::FixedCols(), fixedRows = G.TBaseGrid::FixedRows();
    const gui::TGridRect s0 = G.FPressSelection;
    const bool shiftDown = shift.Contains(TShiftStateItem::ssShift);
    gui::TGridRect sel;
    if (InFixedCols() && InFixedRows() && ma->AllSelect() && G.FMouseSelectMode == TMouseSelectMode::msAll) {
        sel = {fixedCols, fixedRows, G.ColCount() - 1, G.RowCount() - 1};
        G.PrepareCornerSelectAll(sel);
    } else if (InFixedCols() && !InFixedRows() && ma->RowSelect() &&
               G.FMouseSelectMode == TMouseSelectMode::msRow) {
        const int from = shiftDown ? s0.Top : Row;
        sel = {fixedCols, std::min(from, Row), G.ColCount() - 1, std::max(from, Row)};
        G.FMouseSelectStart = from;
    } else if (InFixedRows() && !InFixedCols() && ma->ColSelect() &&
               G.FMouseSelectMode == TMouseSelectMode::msColumn) {
        const int from = shiftDown ? s0.Left : Col;
        sel = {std::min(from, Col), fixedRows, std::max(from, Col), G.RowCount() - 1};
        G.FMouseSelectStart = from;
    } else {
        return false;
    }
    if (G.CanFocus()) G.SetFocus();
    G.SetSelection(sel);
    G.FSelHidden = false;
    if (G.ActiveCellShow()) G.Invalidate();
    return true;
}

// ControlLook.FixedDropDownButton: the right 16 pixels of a hover-sensitive
// fixed cell open FixedDropDownMenu (or the one OnFixedDropDownClick
// gives) below the cell, the cell shown hovered meanwhile.  Without menu
// and event the press goes on.
bool TGridPress::DropDownButtonPress()
{
    if (!OnCell() || !G.ControlLook()->FixedDropDownButton() || !G.IsHoverFixedCell(Col, Row)) return false;
    const gui::TRect r = G.gui::TCustomGrid::CellRect(Col, Row);
    if (X < r.Right - 16) return false;
    G.FDropDownDown = true;
    if (!G.FixedDropDownMenu() && !G.OnFixedDropDownClick) return false;
    G.FNoMouseLeave = true;
    gui::TPopupMenu* menu = G.FixedDropDownMenu();
    if (menu) menu->SetTag(Col);
    bool keepHighlighted = false;
    if (const auto handler = G.OnFixedDropDownClick) handler(&G, Col, Row, menu, keepHighlighted);
    if (menu) {
        const gui::TPoint at = G.ClientToScreen({r.Right - 16, r.Bottom});
        G.FMouseDownMove = false;
        G.FHoverFixed = {Col, Row};
        G.RepaintCell(Col, Row);
        menu->Popup(at.X, at.Y);
        G.RepaintCell(Col, Row);
    }
    G.FNoMouseLeave = keepHighlighted;
    return true;
}

// RangeSelectAndEdit: a press on the current cell edits it; Shift+press
// on another cell extends the range without editing.
bool TGridPress::RangeEditPress(TMouseButton button, gui::TShiftState shift)
{
    const TMouseActions* ma = G.MouseActions();
    if (button != TMouseButton::mbLeft || !OnCell() || !ma->RangeSelectAndEdit() || ma->EditOnDblClickOnly())
        return false;
    const bool current = Col == G.Col() && Row == G.Row();
    const bool editing = G.Options().Contains(TGridOption::goEditing);
    if (current && !editing && G.IsEditable(G.RealColIndex(Col), Row)) {
        if (Alive.Gone()) return true;  // the can-edit handler freed the grid
        G.SetOptions(G.Options() + gui::TGridOptions{TGridOption::goEditing});
        G.TBaseGrid::MouseDown(button, shift, X, Y);  // its editor asks the can-edit handler
        if (!Alive.Gone()) G.ShowInplaceEdit();
        return true;
    }
    if (current || !editing || !shift.Contains(TShiftStateItem::ssShift)) return false;
    G.SetOptions(G.Options() - gui::TGridOptions{TGridOption::goEditing});
    G.TBaseGrid::MouseDown(button, shift, X, Y);
    return true;
}

// A cell reported fixed inside the normal area (a fixed footer, a fixed
// right column, IsFixedCell) is only clicked: OnClickCell, except for the
// last row shown as the floating footer; the class library never sees it.
bool TGridPress::FixedInsidePress(TMouseButton button, gui::TShiftState shift)
{
    if (button != TMouseButton::mbLeft || !OnCell() || InFixedRows() || InFixedCols()) return false;
    const bool fixed = G.IsFixed(Col, Row);
    if (Alive.Gone()) return true;
    if (!fixed) return false;
    const bool footerRow = G.FloatingFooter()->Visible() &&
                           G.FloatingFooter()->FooterStyle() == TFooterStyle::fsFixedLastRow && Row == G.RowCount() - 1;
    if (!footerRow && !shift.Contains(TShiftStateItem::ssDouble)) {
        if (const auto handler = G.OnClickCell) handler(&G, Row, Col);
    }
    return true;
}

// A partly shown row or column at the view's edge (or the first column of
// a view scrolled right).
bool TGridPress::EdgeCell() const
{
    return Row == G.TopRow() + G.VisibleRowCount() || Col == G.LeftCol() + G.VisibleColCount() ||
           (Col == G.LeftCol() && G.LeftCol() > G.TBaseGrid::FixedCols());
}

// The class library's press; in row-select mode with KeepHorizScroll the
// view keeps its left column.  NoAutoRangeScroll: a press on an edge cell
// starts no range selection that would scroll; NoScrollOnPartialRow: the
// view does not scroll to a partly shown row, and the press ends.
void TGridPress::InheritedPress(TMouseButton button, gui::TShiftState shift)
{
    const int topRow = G.TopRow();
    const bool edge = OnCell() && EdgeCell();
    G.FOldKeepLeftCol = G.LeftCol();
    rtl::TFreeWatch grid(&G);
    {
        const bool was = G.FEditStart;
        G.FEditStart = true;
        auto editStart = rtl::OnScopeExit([this, &grid, was] {
            if (!grid.Gone()) G.FEditStart = was;
        });
        G.TBaseGrid::MouseDown(button, shift, X, Y);
    }
    if (grid.Gone()) return;   // a caller's handler told of the move freed the grid
    if (InFixedRows() && G.GridState() == gui::TGridState::gsColSizing) {
        // A header press on a column border sizes the column: its release
        // is no click (OnClick).
        gui::TControlState state = G.ControlState();
        state.Exclude(gui::TControlStateItem::csClicked);
        G.SetControlState(state);
    }
    if (KeepsLeftCol()) RestoreLeftCol();
    if (button != TMouseButton::mbLeft || !OnCell()) return;
    if (edge && G.MouseActions()->NoAutoRangeScroll() && G.GridState() == gui::TGridState::gsSelecting)
        G.FGridState = gui::TGridState::gsNormal;
    if (G.TopRow() != topRow && G.MouseActions()->NoScrollOnPartialRow()) {
        G.SetTopRow(topRow);
        G.TBaseGrid::MouseUp(button, shift, X, Y);
    }
}

// OnClickCell with the pressed cell as found (before merging), once the
// press is done; not for a press next to a sizable column border of a
// header, nor for the second press of a double click.
void TGridPress::ClickCell(TMouseButton button, gui::TShiftState shift)
{
    if (button != TMouseButton::mbLeft || !OnCell() || shift.Contains(TShiftStateItem::ssDouble)) return;
    if (G.FPressCell.X < 0 || !G.OnClickCell || G.IsDestroying()) return;
    if (InFixedRows() && G.Options().Contains(TGridOption::goColSizing)) {
        const gui::TRect r = G.EditorCellRect(Col, Row);  // the merged area's when merged
        if (X < r.Left + 4 || X > r.Right - 4) return;
    }
    if (const auto handler = G.OnClickCell) handler(&G, Row, Col);
}

// Header texts are edited in the transparent editor when FixedRowsEdit
// (FixedColsEdit) asks for this click; a left click next to a sizable
// border sizes instead.
void TGridPress::FixedCellEditPress(TMouseButton button, gui::TShiftState shift)
{
    if (!OnCell() || !(InFixedRows() || InFixedCols())) return;
    const TMouseActions* ma = G.MouseActions();
    // The press of a double click (it comes after DblClick) opens the
    // editor for fceDblClick, once the press has taken the focus.
    TGridFixedCellEdit want = TGridFixedCellEdit::fceNone;
    if (button == TMouseButton::mbLeft)
        want = shift.Contains(TShiftStateItem::ssDouble) ? TGridFixedCellEdit::fceDblClick
                                                          : TGridFixedCellEdit::fceLeftClick;
    else if (button == TMouseButton::mbRight)
        want = TGridFixedCellEdit::fceRightClick;
    if (want == TGridFixedCellEdit::fceNone) return;
    const bool rowEdit = InFixedRows() && ma->FixedRowsEdit() == want;
    const bool colEdit = InFixedCols() && ma->FixedColsEdit() == want;
    if (!rowEdit && !colEdit) return;
    if (want == TGridFixedCellEdit::fceLeftClick) {
        const bool sizing = rowEdit ? G.Options().Contains(TGridOption::goColSizing)
                                    : G.Options().Contains(TGridOption::goRowSizing);
        const gui::TRect r = G.gui::TCustomGrid::CellRect(Col, Row);
        if (sizing && !(X > r.Left + 4 && X < r.Right - 4 && Y > r.Top + 4 && Y < r.Bottom - 4)) return;
    }
    G.ShowTransparentEditor(Col, Row);
}

// SelectOnRightClick: a right press makes the cell current; with disjunct
// rows it flags the row (Ctrl inverts it), keeping a multi-row selection
// the press lies in for the popup menu.
void TGridPress::RightClickSelect(TMouseButton button, gui::TShiftState shift)
{
    if (button != TMouseButton::mbRight || !G.MouseActions()->SelectOnRightClick() || !OnCell()) return;
    if (InFixedRows() || InFixedCols()) return;
    const bool fixed = G.IsFixed(Col, Row);
    if (Alive.Gone() || fixed) return;
    const bool selected = G.IsSelected(Col, Row);
    if (!selected) {
        const int keepLeft = G.LeftCol();
        G.MoveColRow(Col, Row, true, true);
        if (Alive.Gone()) return;
        if (G.Navigation()->KeepHorizScroll()) G.SetLeftCol(keepLeft);
    }
    if (!G.MouseActions()->DisjunctRowSelect()) return;
    const int row = G.MouseActions()->RowSelectPersistent() ? G.DisplayToRealRow(Row) : Row;
    if (shift.Contains(TShiftStateItem::ssCtrl)) {
        G.SetRowSelect(row, !G.GetRowSelect(row));
    } else if (G.RowSelectCount() < 2 || !G.PopupMenu() || !selected) {
        G.ClearRowSelect();
        G.SetRowSelect(row, true);
    }
}

// URLEdit: a right click on a cell that holds a web or mail address makes
// it current and opens the editor on it.
void TGridPress::RightClickUrlEdit(TMouseButton button)
{
    if (button != TMouseButton::mbRight || !OnCell() || !G.URLShow() || !G.URLEdit()) return;
    if (InFixedRows() || InFixedCols() || !gridbase::IsUrlOrMail(G.GetShownCellText(G.RealColIndex(Col), Row))) return;
    G.MoveColRow(Col, Row, true, true);
    if (!Alive.Gone()) G.ShowEditor();
}

bool TGridPress::KeepsLeftCol() const
{
    return G.Navigation()->KeepHorizScroll() && G.Options().Contains(TGridOption::goRowSelect) &&
           G.FOldKeepLeftCol >= 0;
}

void TGridPress::RestoreLeftCol()
{
    G.StartUpdate();
    G.SetLeftCol(G.FOldKeepLeftCol);
    G.ResetUpdate();
}

// The header of a column being moved is drawn hot (pressed) until the
// release; its fixed cells are repainted as the move starts and ends.
void TGridPress::RepaintMovedHeader(int column)
{
    if (column < 0) column = G.MovingColumn();
    if (column < 0 || G.HoverFixedCells() == THoverFixedCells::hfNone) return;
    for (int r = 0; r < G.TBaseGrid::FixedRows(); ++r) G.RepaintCell(column, r);
}

// The hovered header cell shows whether the button is down.
void TGridPress::RepaintHoveredFixedCell()
{
    const gui::TPoint h = G.FHoverFixed;
    if (h.X >= 0 && h.Y >= 0 && G.IsHoverFixedCell(h.X, h.Y)) G.RepaintCell(h.X, h.Y);
}

// A press or release a caller's handler stopped: the grid drops the gesture
// (its selecting, sizing or moving state, the captured mouse, the pressed
// flags, a pending Ctrl-deselect, a selection-resize drag with its paste),
// so that the next move or press starts afresh.
void TGridPress::DropGesture()
{
    G.FGridState = gui::TGridState::gsNormal;
    G.FMouseDown = false;
    G.FMouseDownMove = false;
    G.FDeselectState = false;
    G.SetMouseCapture(false);
    ReleaseInlineButton();
    if (std::exchange(G.FMouseResize, false) && std::exchange(G.FEditDisable, false))
        G.SetOptions(G.Options() + gui::TGridOptions{TGridOption::goEditing});
}

void TExStringGrid::MouseDown(gui::TMouseButton button, gui::TShiftState shift, int x, int y)
{
    rtl::TFreeWatch self(this);
    TGridPress p(*this, x, y);
    try {
        p.Press(button, shift);
    } catch (...) {
        // A press a handler stops ends there: no selecting state and no
        // captured mouse are left for a release that may never come, so
        // that the next press starts afresh.
        if (!self.Gone()) p.DropGesture();
        throw;
    }
    if (!self.Gone()) p.ShowCursor();
}

} // namespace grid
