// Steps the special editors share (inside grid/ only): the text into the
// current cell and validated before a key leaves, the move that follows,
// the exit, and the keys an editor keeps from the form.
#pragma once

#include <string>

#include "grid/ExGridTypes.h"
#include "platform/gui/StdCtrls.h"

namespace grid {

class TExStringGrid;

// SetCurrentCellText, then ValidateCell; a refusal marks FNoAutoAdvance.
bool ValidateForLeaving(TExStringGrid* g, const std::string& text);
// Tab (tabToGrid: the editor passes Tab on) to TabNavigate, Enter with
// AdvanceOnEnter to the next cell, other keys to DoneInplaceEdit.
void LeaveEditor(TExStringGrid* g, uint16_t& key, gui::TShiftState shift, bool tabToGrid);
// Whether leaving an editor of the kind validates its value (the check
// box and the button write as they are used; the rich editor validates on
// its own).
bool ValidatesValueOnLeaving(TEditorType type);
// Focus leaving the editor for another control than the grid validates its
// value and closes the edit, storing an accepted value only; false when a handler told of the validation or
// the closing freed the grid (and the editor with it).
bool ExitEditor(TExStringGrid* g);
// Esc: the edit closes without storing and the grid takes the focus back;
// false when a handler told of either freed the grid (and the editor).
bool CancelEditor(TExStringGrid* g);
// The grid takes the focus back from its closed editor; false when a
// handler told of the focus (OnEnter, the cell's asks) freed the grid.
bool FocusGrid(TExStringGrid* g);
// The edit closes (its value stored when changed) and the grid takes the
// focus back; false when a handler freed the grid.
bool CloseEditorToGrid(TExStringGrid* g);
// CM_WANTSPECIALKEY: Enter and Esc, Tab and the arrows when asked.
void WantSpecialKey(gui::TMessage& m, bool tab, bool arrows);
void SelectAllOrEnd(gui::TCustomEdit* e, bool selectAll);

} // namespace grid
