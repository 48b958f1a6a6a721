// ExGrid: the grid's own focus steps (declared in ExGridStructure.h): the
// focus coming to the grid (an open rich editor closes, Navigation.AlwaysEdit
// opens the editor), the focus leaving it (nothing while a special editor is
// being hidden), entering, leaving and clicking the control; and the live
// copy of an open editor's text into its cell.
#include "grid/ExGrid.h"
#include "grid/ExRichEdit.h"
#include "platform/rtl/Destruction.h"
#include "platform/rtl/ScopeGuard.h"

namespace grid {

bool TExGridStructure::FocusMessage(gui::TMessage& message)
{
    TExStringGrid& g = Self();
    if (message.Msg == gui::WM_SETFOCUS) {
        // The focus a popup editor's deactivation hands back is the
        // popup's, not the user's: ignored once.
        if (InvokedFocusChange) {
            InvokedFocusChange = false;
            return true;
        }
        GotFocus(message);
        return true;
    }
    if (message.Msg != gui::WM_KILLFOCUS) return false;
    if (FBlockKill) {
        message.Result = 1;
        return true;
    }
    // The grid's exit handlers may free it: nothing more is done then.
    const rtl::TFreeWatch alive(this);
    TExGridSlots::Dispatch(message);
    if (alive.Gone()) return true;
    if (g.IsShownMergedCell(g.Col(), g.Row())) g.RepaintCell(g.Col(), g.Row());
    if (g.FCtrlDown) {
        g.FCtrlDown = false;
        g.RepaintCell(g.RealToDisplayCol(g.FCtrlXY.X), g.FCtrlXY.Y);
    }
    return true;
}

void TExGridStructure::GotFocus(gui::TMessage& message)
{
    TExStringGrid& g = Self();
    FFocusFromTextEditor = false;
    // Each step may call a handler that frees the grid: the focus steps
    // stop where it went.
    const rtl::TFreeWatch alive(this);
    TExGridSlots::Dispatch(message);
    if (alive.Gone() || g.HasCheckBox(g.RealColIndex(g.Col()), g.Row())) return;
    TExRichEdit* rich = g.InplaceRichEditIfAny();
    if (rich && rich->Visible()) g.HideInplaceEdit();
    if (alive.Gone()) return;
    AlwaysEditOnFocus(message);
    if (alive.Gone()) return;
    if ((RowCount() == 1 && FFixedRowAlways) || (ColCount() == 1 && FFixedColAlways)) g.HideSelection();
}

// Navigation.AlwaysEdit: the focus coming from elsewhere than the text
// editor opens the editor on a visible current cell that may be edited.
void TExGridStructure::AlwaysEditOnFocus(gui::TMessage& message)
{
    TExStringGrid& g = Self();
    if (!FNavigation->AlwaysEdit()) return;
    const gui::TGridState state = GridState();
    if (state == gui::TGridState::gsColMoving || state == gui::TGridState::gsRowMoving) return;
    const int col = g.Col(), row = g.Row();
    const bool visible = col >= LeftCol() && col <= LeftCol() + VisibleColCount() && row >= TopRow() &&
                         row <= TopRow() + VisibleRowCount();
    const int rCol = g.RealColIndex(col);
    bool canEdit = true;
    const rtl::TFreeWatch alive(this);
    g.CanEditBaseCell(rCol, row, canEdit);
    if (alive.Gone() || !visible || !canEdit) return;
    const gui::TInplaceEdit* ed = InplaceEditor();
    if (ed) {
        const bool fromEditor = ed->HandleAllocated() && message.WParam == static_cast<gui::WPARAM>(ed->Handle());
        if (fromEditor || g.EditControl() != TEditorType::edNormal) return;
        g.ShowInplaceEdit();
        if (alive.Gone()) return;
        message.Result = 0;
        return;
    }
    // Before the editor exists: only a combo cell opens, and only when
    // neither DirectEdit nor an always-shown drop-down button opens it.
    if (!FMouseActions->DirectEdit() && !FControlLook->DropDownAlwaysVisible() && g.HasCombo(rCol, row))
        g.ShowInplaceEdit();
}

// The focused text editor going hidden hands the focus back to the grid
// through the form (an exit and an enter of the grid): that is no entering.
void TExGridStructure::TextEditorHiding(bool focused)
{
    FFocusFromTextEditor = focused;
}

void TExGridStructure::DoEnter()
{
    if (FBlockFocus) return;
    if (FFocusFromTextEditor) {
        TExGridSlots::DoEnter();
        return;
    }
    TExStringGrid& g = Self();
    // The enter handlers and the cell's selection (its can-edit handler)
    // may free the grid: the cell's value is remembered only while it is
    // there, also when a handler raised.
    const rtl::TFreeWatch alive(this);
    const auto remember = rtl::OnScopeExit([&] {
        if (!alive.Gone()) g.RememberCellValue(g.Col(), g.Row());
    });
    TExGridSlots::DoEnter();
    if (alive.Gone()) return;
    if (Options().Contains(gui::TGridOption::goEditing) || FMouseActions->RangeSelectAndEdit())
        g.SelectCell(g.Col(), g.Row());
}

void TExGridStructure::DoExit()
{
    if (FBlockKill) return;
    TExGridSlots::DoExit();
}

void TExGridStructure::Click()
{
    const rtl::TFreeWatch alive(this);   // OnClick may free the grid
    TExGridSlots::Click();
    if (alive.Gone()) return;
    TExStringGrid& g = Self();
    g.FEntered = false;
    g.RememberCellValue(g.Col(), g.Row());
}

void TExGridStructure::ReselectCurrentCell()
{
    TExStringGrid& g = Self();
    g.SelectCell(g.Col(), g.Row());
}

void TExGridStructure::EditorTextChanged(const std::string& text)
{
    TExStringGrid& g = Self();
    if (!FShowEditProcess || FEditStart || g.NoEditChange() || !g.EditMode()) return;
    g.SetEditText(g.Col(), g.Row(), text);
}

} // namespace grid
