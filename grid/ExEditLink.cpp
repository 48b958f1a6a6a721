// TEditLink: the keys that hand the cell back to the grid, focus and
// window-procedure hand-over, the value written back, and the popup form's
// deactivation.
#include "grid/ExEditLink.h"

#include "grid/ExGrid.h"
#include "grid/ExGridEditorsShared.h"
#include "platform/rtl/Destruction.h"
#include "platform/rtl/ScopeGuard.h"

namespace grid {

using gui::TShiftStateItem;

TEditLink::TEditLink(rtl::TComponent* owner) : rtl::TComponent(owner) {}

TEditLink::~TEditLink()
{
    if (FOwner && FOwner->EditLink() == this) FOwner->SetEditLink(nullptr);
}

void TEditLink::SetPopupForm(gui::TForm* f)
{
    if (FPopupForm) FPopupForm->RemoveFreeNotification(this);
    FPopupForm = f;
    if (f) f->FreeNotification(this);
}

void TEditLink::Notification(rtl::TComponent* component, rtl::TOperation operation)
{
    if (operation == rtl::TOperation::opRemove && component == FPopupForm) FPopupForm = nullptr;
    if (operation == rtl::TOperation::opRemove && component == FOwner) {
        FOwner = nullptr;
        FPopupForm = nullptr;  // owned by the grid
    }
    rtl::TComponent::Notification(component, operation);
}

// A key that leaves the cell goes the way every special editor's does: Esc
// cancels; any other key has the value validated first, and only an
// accepted value closes the edit (stored, reported done) before the move.
void TEditLink::EditKeyDown(rtl::TObject* sender, uint16_t& key, gui::TShiftState shift)
{
    if (!EditOpen() || !LeavesCell(key)) return;
    if (key == gui::VK_ESCAPE) {
        key = 0;
        CancelEdit();
        return;
    }
    // Each step reaches handlers that may free the grid, or this link with
    // the form owning it: the key then ends there.
    if (!ValueAccepted() || !CloseToGrid()) {
        key = 0;
        return;
    }
    MoveOn(key, shift);
}

// Tab, Enter, Esc, the page keys, End and the arrows (Home never), less
// those the control keeps.
bool TEditLink::LeavesCell(uint16_t key) const
{
    switch (key) {
    case gui::VK_TAB: return true;
    case gui::VK_RETURN: return !WantKeyReturn;
    case gui::VK_ESCAPE: return !WantKeyEscape;
    case gui::VK_PRIOR:
    case gui::VK_NEXT: return !WantKeyPriorNext;
    case gui::VK_END: return !WantKeyHomeEnd;
    case gui::VK_UP:
    case gui::VK_DOWN: return !WantKeyUpDown;
    case gui::VK_LEFT:
    case gui::VK_RIGHT: return !WantKeyLeftRight;
    default: return false;
    }
}

// Whether the grid's open special editor is this link's.
bool TEditLink::EditOpen() const
{
    return FOwner && FOwner->SpecialEditorOpen() && FOwner->EditControl() == TEditorType::edCustom &&
           FOwner->EditLink() == this;
}

// Esc: the control shows the cell's text again; the edit closes storing
// nothing and recording no step, and the grid takes the focus back.
void TEditLink::CancelEdit()
{
    TExStringGrid* g = FOwner;
    const rtl::TFreeWatch self(this);
    SetEditorValue(g->CellCache());
    if (self.Gone()) return;
    rtl::TRestoreWhileThere forced(self, FForcedExit, true);
    CancelEditor(g);
}

// The value is validated while the editor is still open.  Refused, the
// editor stays open on the cell with the value the validation left (the
// one typed, or the one the handler proposed) and the cell keeps its text.
// A raising step of this link abandons the edit: the cell keeps its text.
bool TEditLink::ValueAccepted()
{
    TExStringGrid* g = FOwner;
    const rtl::TFreeWatch grid(g), self(this);
    const int col = g->DisplayToRealCol(g->Col()), row = g->Row();
    auto abandon = rtl::OnScopeExitCallingOut(
        [g, &grid, col, row, text = g->StoredCellText(col, row)] {
            if (!grid.Gone()) g->AbandonSpecialEditor(col, row, text);
        });
    const bool valid = g->ValidateSpecialEditorForLeaving();
    abandon.Dismiss();
    if (grid.Gone() || self.Gone()) return false;
    if (valid) return true;
    if (g->NewCellText() != GetEditorValue()) SetEditorValue(g->NewCellText());
    return false;
}

// The accepted value goes into the cell as the edit closes (reported done);
// the grid takes the focus back.  False when a handler freed the grid or
// this link.
bool TEditLink::CloseToGrid()
{
    const rtl::TFreeWatch self(this);
    rtl::TRestoreWhileThere forced(self, FForcedExit, true);
    return CloseEditorToGrid(FOwner) && !self.Gone();
}

// Enter advances, backwards with Shift; the other keys move as the grid's
// own keys do.
void TEditLink::MoveOn(uint16_t& key, gui::TShiftState shift)
{
    TExStringGrid* g = FOwner;
    if (key == gui::VK_RETURN) {
        key = 0;
        g->AdvanceToNextCell(g->Col(), g->Row(), true, false, !shift.Contains(TShiftStateItem::ssShift), true,
                             true);
        return;
    }
    const rtl::TFreeWatch grid(g), self(this);
    uint16_t k = key;
    g->KeyDown(k, shift);
    if (grid.Gone() || self.Gone()) {
        key = 0;
        return;
    }
    if (gui::TWinControl* c = GetEditControl()) c->SetEnabled(false);
    rtl::TRestoreWhileThere forced(self, FForcedExit, true);
    FocusGrid(g);
}

void TEditLink::SetFocus(bool value)
{
    gui::TWinControl* c = GetEditControl();
    if (!c) return;
    if (value) {
        c->SetVisible(true);
        c->SetEnabled(true);
    }
    if (EditStyle == TEditStyle::esInplace && FOwner) {
        FOwner->FGridControlWndProc = c->WindowProc;
        TExStringGrid* g = FOwner;
        c->WindowProc = [g](gui::TMessage& m) { g->EditLinkWndProc(m); };
    }
    if (value) {
        if (c->CanFocus()) c->SetFocus();
    } else if (FOwner && FOwner->CanFocus()) {
        FOwner->SetFocus();
    }
}

void TEditLink::RestoreWinProc()
{
    gui::TWinControl* c = GetEditControl();
    if (!c || EditStyle != TEditStyle::esInplace || !FOwner) return;
    if (FOwner->FGridControlWndProc) c->WindowProc = FOwner->FGridControlWndProc;
    FOwner->FGridControlWndProc = nullptr;
    c->SetVisible(false);
}

void TEditLink::SetRect(const gui::TRect& r)
{
    gui::TWinControl* c = GetEditControl();
    if (!c) return;
    const int line = FOwner ? FOwner->GridLineWidth() : 0;
    c->SetBounds(r.Left, r.Top, r.Width() - line, r.Height() - line);
}

void TEditLink::SetVisible(bool value)
{
    if (gui::TWinControl* c = GetEditControl()) c->SetVisible(value);
}

void TEditLink::HideEditor()
{
    SetCellValue(GetEditorValue());
    if (FOwner) FOwner->HideInplaceEdit();
    RestoreWinProc();
}

// The control left for another control: the value is validated as every
// special editor's is; accepted it is stored, refused nothing is.  An edit
// closed already (by the grid's own exit step) is left alone.
void TEditLink::EditExit(rtl::TObject* sender)
{
    if (EditOpen() && !FForcedExit) ExitEditor(FOwner);
}

void TEditLink::ClosePopup()
{
    if (EditStyle != TEditStyle::esPopup || !FPopupForm || !FPopupForm->Visible()) return;
    const rtl::TFreeWatch form(FPopupForm);
    DestroyEditor();
    if (!form.Gone()) FPopupForm->Hide();
}

void TEditLink::SetGrid(TExStringGrid* g)
{
    if (FOwner == g) return;
    if (FOwner) FOwner->RemoveFreeNotification(this);
    FOwner = g;
    if (g) g->FreeNotification(this);
}

// The pop-up losing the activation to another control of the grid's form
// leaves as the focus leaving any special editor does.  The key steps close
// the edit themselves; a press on the grid (which takes the activation
// first) validates the value as its own step.  A step of this link raising
// while the pop-up closes abandons the edit: the cell gets back the text it
// had, the editor and the pop-up close.
void TEditLink::FormExit(rtl::TObject* sender)
{
    if (!EditOpen() || FForcedExit || FocusGoesToGrid()) return;
    TExStringGrid* g = FOwner;
    const int col = g->DisplayToRealCol(g->Col()), row = g->Row();
    auto abandon = rtl::OnScopeExitCallingOut(
        [g, col, row, text = g->StoredCellText(col, row)] { g->AbandonSpecialEditor(col, row, text); });
    if (gui::TInplaceEdit* ed = g->InplaceEditor()) ed->SetEditText(GetEditorValue());
    ExitEditor(g);
    abandon.Dismiss();
}

bool TEditLink::FocusGoesToGrid() const
{
    const gui::TCustomForm* form = FOwner->GetParentForm();
    return form && form->ActiveControl() == FOwner;
}

std::string TEditLink::GetCellValue()
{
    return FOwner ? FOwner->GetCellText(FOwner->DisplayToRealCol(FOwner->Col()), FOwner->Row()) : std::string();
}

void TEditLink::SetCellValue(const std::string& value)
{
    if (FOwner) FOwner->StoreEditorText(FOwner->DisplayToRealCol(FOwner->Col()), FOwner->Row(), value);
}

gui::TWinControl* TEditLink::GetParent()
{
    if (EditStyle == TEditStyle::esPopup) return FPopupForm;
    return FOwner;
}

} // namespace grid
