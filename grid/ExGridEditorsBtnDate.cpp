// The special editors' keyboard contract: the edit-button, unit and date
// editors.
#include "grid/ExGridEditors.h"

#include "grid/ExGrid.h"
#include "grid/ExGridEditorsShared.h"
#include "platform/gui/Dialogs.h"
#include "platform/rtl/Strings.h"
#include "platform/rtl/Destruction.h"

namespace grid {

using gui::TShiftStateItem;

// ------------------------------------------------------------- edit button

TGridEditBtn::TGridEditBtn(TExStringGrid* grid) : gridbase::TGrdEditBtn(grid), FGrid(grid)
{
    SetButtonCaption("...");
}

void TGridEditBtn::ButtonClick(rtl::TObject* sender)
{
    const rtl::TFreeWatch self(this);  // OnEllipsClick may free the grid and its editor
    const std::string text = FGrid->DoEllipsClick(Text());
    if (self.Gone()) return;
    SetText(text);
    SetSelStart(0);
    SelectAll();
    Invalidate();
}

// Completes the typed text with the first lookup item it prefixes. The typed part is the text
// before the caret, and the completion's remainder is left selected so the next key replaces it.
// Example: with case-insensitive lookup, typing "ab" against the items "Apple" and "Abacus" gives
// "abacus" with positions 2 to 6 selected.
void TGridEditBtn::DoLookup()
{
    TExStringGrid* g = FGrid;
    rtl::TStringList* look = g->LookupItems();
    // Returns without completing when lookup is off, the list is empty, or the last key was
    // Backspace or Delete (KeyDown clears WorkMode). It also returns when text is already
    // selected, so a pending completion is not redone.
    if (!g->Lookup() || look->Count() == 0 || !WorkMode || SelLength() != 0) return;
    const bool cs = g->LookupCaseSensitive();
    auto fold = [cs](const std::string& s) { return cs ? s : rtl::AnsiUpperCase(s); };
    const std::u16string text = rtl::UTF8ToUTF16(Text());
    // SelStart counts UTF-16 units, so the prefix is cut from the UTF-16 form of the text.
    const std::u16string typed = text.substr(0, static_cast<size_t>(SelStart()));
    if (typed.empty()) return;
    const std::string p = fold(rtl::UTF16ToUTF8(typed));
    for (int i = 0; i < look->Count(); ++i) {
        // Both sides pass through AnsiUpperCase unless LookupCaseSensitive is set. The loop stops
        // at the first match, so the list's order decides which item wins.
        if (fold(look->Strings(i)).compare(0, p.size(), p) != 0) continue;
        const std::u16string e = rtl::UTF8ToUTF16(look->Strings(i));
        // The user's own casing of the prefix is kept and only the item's remainder is appended,
        // at most 255 UTF-16 units; std::min keeps substr's start within the item.
        const std::u16string rest = e.substr(std::min(typed.size(), e.size()), 255);
        SetText(rtl::UTF16ToUTF8(typed + rest));
        Perform(gui::EM_SETSEL, typed.size(), typed.size() + rest.size());
        return;
    }
}

void TGridEditBtn::KeyDown(uint16_t& key, gui::TShiftState shift)
{
    TExStringGrid* g = FGrid;
    // Ctrl combinations go straight to the base editor, bypassing the grid's key events and the
    // leaving logic.
    if (shift.Contains(TShiftStateItem::ssCtrl)) {
        gridbase::TGrdEditBtn::KeyDown(key, shift);
        return;
    }
    // The caret position before the key is kept so KeyUp can tell an arrow that reached the text's
    // edge from one that started there.
    FSelKeyDown = SelStart();
    WorkMode = key != gui::VK_BACK && key != gui::VK_DELETE;
    // Tab counts as a leaving key only when the grid lets the editor pass Tab on; otherwise it
    // falls to the non-leaving path.
    const bool tab = key == gui::VK_TAB && g->EditorWantsTab();
    const bool leaves = tab || key == gui::VK_RETURN || key == gui::VK_ESCAPE || key == gui::VK_PRIOR ||
                        key == gui::VK_NEXT || key == gui::VK_UP || key == gui::VK_DOWN;
    // The grid's key handlers and those told of the value may free the grid.
    rtl::TFreeWatch grid(g);
    // Keys that stay in the editor go through the grid's EditorKeyDown, then the grid's OnKeyDown,
    // then the base. Any of them can zero the key to stop the later ones.
    if (!leaves) {
        g->EditorKeyDown(key, shift);
        if (grid.Gone()) return;
        if (const auto handler = key ? g->OnKeyDown : nullptr) handler(g, key, shift);
        if (grid.Gone()) return;
        if (key) gridbase::TGrdEditBtn::KeyDown(key, shift);
        return;
    }
    // Leaving keys fire the editor's own OnKeyDown, with the editor as sender, before the value is
    // checked.
    if (const auto handler = OnKeyDown) handler(this, key, shift);
    if (grid.Gone()) return;
    if (key == gui::VK_ESCAPE) {
        key = 0;
        CancelEditor(g);
        return;
    }
    const bool ok = ValidateForLeaving(g, Text());
    if (grid.Gone()) return;
    // The validated text shows whether accepted or not.
    SetText(g->NewCellText());
    if (!ok) {
        // On a refusal the whole text is selected and the key is spent, so the editor stays open
        // on the same cell.
        SelectAllOrEnd(this, true);
        key = 0;
        return;
    }
    // The control repaints with the accepted text before the grid moves on.
    Update();
    LeaveEditor(g, key, shift, tab);
}

void TGridEditBtn::KeyPress(char16_t& key)
{
    TExStringGrid* g = FGrid;
    rtl::TFreeWatch grid(g);  // the grid's handler may free it and this editor
    if (const auto handler = g->OnKeyPress) handler(g, key);
    if (grid.Gone()) {
        key = 0;
        return;
    }
    // The Tab character is swallowed so it never lands in the text.
    if (key == 9) {
        key = 0;
        return;
    }
    gridbase::TGrdEditBtn::KeyPress(key);
}

void TGridEditBtn::KeyUp(uint16_t& key, gui::TShiftState shift)
{
    TExStringGrid* g = FGrid;
    rtl::TFreeWatch alive(g);  // the grid's handler may free it and this editor
    if (const auto handler = g->OnKeyUp) handler(g, key, shift);
    if (alive.Gone()) {
        key = 0;
        return;
    }
    // Cursor walk: past either end of the text into the neighbouring cell.
    if ((key == gui::VK_LEFT || key == gui::VK_RIGHT) && g->Navigation()->CursorWalkEditor() &&
        shift == gui::TShiftState{} && SelLength() == 0) {
        // The length is taken in UTF-16 units to match SelStart.
        const int n = static_cast<int>(rtl::UTF8ToUTF16(Text()).size());
        const int edge = key == gui::VK_LEFT ? 0 : n;
        // Both the caret at key down and the caret at key up must sit at the edge. Example: in
        // "abc", Right pressed with the caret at 2 only moves it to 3; a second Right, starting at
        // 3, walks into the next cell.
        if (SelStart() == edge && FSelKeyDown == edge) {
            const int step = key == gui::VK_LEFT ? -1 : 1;
            key = 0;
            rtl::TFreeWatch grid(g);  // a handler told of the value may free the grid
            // A refused value shows the validated text, and the editor stays open.
            if (!ValidateForLeaving(g, Text())) {
                if (!grid.Gone()) SetText(g->NewCellText());
                return;
            }
            // The editor closes before the grid takes the focus and steps one editable cell left
            // or right.
            g->HideInplaceEdit();
            if (!grid.Gone() && g->CanFocus()) g->SetFocus();
            if (!grid.Gone()) g->WalkToEditableCell(step);
            return;
        }
    }
    // Return skips the base KeyUp, but lookup completion still runs after every key up.
    if (key != gui::VK_RETURN) {
        const rtl::TFreeWatch self(this);   // OnKeyUp may free the editor
        gridbase::TGrdEditBtn::KeyUp(key, shift);
        if (self.Gone()) return;
    }
    DoLookup();
}

void TGridEditBtn::Dispatch(gui::TMessage& m)
{
    TExStringGrid* g = FGrid;
    switch (m.Msg) {
    case gui::CM_WANTSPECIALKEY: WantSpecialKey(m, g->EditorWantsTab(), false); return;
    case gui::WM_CHAR: {
        const char16_t ch = static_cast<char16_t>(m.WParam);
        // Enter and Tab characters are eaten (Result 1) because KeyDown already handled them.
        if (ch == 13 || ch == 9) {
            m.Result = 1;
            return;
        }
        const TEditorType t = g->EditControl();
        // For numeric editors, a control character passes, a digit passes, and a '-' passes only
        // at the start when none is present. The decimal separator passes only in the float
        // editor, and only once. Example: "12.5" plus "." beeps and is dropped.
        if (ch >= 32 && (t == TEditorType::edNumericEditBtn || t == TEditorType::edFloatEditBtn)) {
            const std::u16string text = rtl::UTF8ToUTF16(Text());
            // The locale's separator is a narrow char, widened through unsigned char to compare
            // with the UTF-16 character.
            const char16_t dec = static_cast<unsigned char>(rtl::FormatSettings().DecimalSeparator);
            bool pass = ch >= '0' && ch <= '9';
            if (ch == '-') pass = SelStart() == 0 && text.find(u'-') == std::u16string::npos;
            if (ch == dec && t == TEditorType::edFloatEditBtn) pass = text.find(dec) == std::u16string::npos;
            if (!pass) {
                gui::MessageBeep(0);
                m.Result = 0;
                return;
            }
        }
        break;
    }
    // Either paste handler can refuse by clearing allow. A refusal returns before the base, so
    // nothing is pasted.
    case gui::WM_PASTE: {
        bool allow = true;
        // The paste's handlers may free the grid and this editor with it.
        const rtl::TFreeWatch self(this);
        if (const auto handler = g->OnClipboardPaste) handler(this, allow);
        std::string v;
        if (allow && !self.Gone()) {
            if (const auto handler = g->OnClipboardBeforePasteCell) handler(this, g->Col(), g->Row(), v, allow);
        }
        if (self.Gone() || !allow) return;
        break;
    }
    default: break;
    }
    gridbase::TGrdEditBtn::Dispatch(m);
}

// The base runs first so the control's own OnChange fires before the grid hears of the new text.
void TGridEditBtn::Change()
{
    const rtl::TFreeWatch self(this);   // OnChange may free the control
    gridbase::TGrdEditBtn::Change();
    if (self.Gone()) return;
    TExStringGrid* g = FGrid;
    // Notices go out only while the editor is visible, so text set while it is hidden or being
    // filled reaches no handler. OnEditChange is also held back while the grid's NoEditChange is
    // set.
    if (g && Visible()) g->EditorTextChanged(Text());
    if (g && Visible() && !g->NoEditChange()) {
        if (const auto handler = g->OnEditChange) handler(g, g->Col(), g->Row(), Text());
    }
}

void TGridEditBtn::DoExit()
{
    // The base exit runs only when ExitEditor reports that the grid, and with it this editor,
    // still exists.
    if (ExitEditor(FGrid)) gridbase::TGrdEditBtn::DoExit();
}

// -------------------------------------------------------- unit edit button

TGridUnitEditBtn::TGridUnitEditBtn(TExStringGrid* grid) : gridbase::TGrdUnitEditBtn(grid), FGrid(grid) {}

void TGridUnitEditBtn::KeyDown(uint16_t& key, gui::TShiftState shift)
{
    TExStringGrid* g = FGrid;
    // This editor keys Tab off the grid's goTabs option rather than EditorWantsTab.
    const bool tab = key == gui::VK_TAB && g->Options().Contains(gui::TGridOption::goTabs);
    if (key == gui::VK_ESCAPE) {
        key = 0;
        CancelEditor(g);
        return;
    }
    if (tab || key == gui::VK_RETURN || key == gui::VK_PRIOR || key == gui::VK_NEXT || key == gui::VK_UP ||
        key == gui::VK_DOWN) {
        rtl::TFreeWatch grid(g);  // a handler told of the value may free the grid
        // The number and its unit are validated as one string.
        if (!ValidateForLeaving(g, Text() + UnitID())) {
            if (grid.Gone()) return;
            std::string number, unit;
            // On a refusal, the cell's current text is split again and only its number goes back
            // into the edit.
            TExStringGrid::SplitUnitText(g->GetCurrentCellText(), number, unit);
            SetText(number);
            SelectAllOrEnd(this, false);
            key = 0;
            return;
        }
        LeaveEditor(g, key, shift, tab);
        return;
    }
    gridbase::TGrdUnitEditBtn::KeyDown(key, shift);
}

void TGridUnitEditBtn::Dispatch(gui::TMessage& m)
{
    if (m.Msg == gui::CM_WANTSPECIALKEY) {
        WantSpecialKey(m, FGrid->Options().Contains(gui::TGridOption::goTabs), false);
        return;
    }
    // The Enter character is dropped without reaching the base, since KeyDown handles Enter.
    if (m.Msg == gui::WM_CHAR && m.WParam == 13) {
        m.Result = 0;
        return;
    }
    gridbase::TGrdUnitEditBtn::Dispatch(m);
}

void TGridUnitEditBtn::DoExit()
{
    if (ExitEditor(FGrid)) gridbase::TGrdUnitEditBtn::DoExit();
}

// ------------------------------------------------------------- date picker

TGridDatePicker::TGridDatePicker(TExStringGrid* grid) : gui::TDateTimePicker(grid), FGrid(grid)
{
    // Non-client painting is turned on so the WM_NCPAINT branch in Dispatch can frame the picker.
    SetNonClientPaint(true);
    // The closing of the calendar is passed to the grid's DatePickerCloseUp.
    OnCloseUp = [grid](rtl::TObject* sender) { grid->DatePickerCloseUp(sender); };
}

void TGridDatePicker::KeyDown(uint16_t& key, gui::TShiftState shift)
{
    TExStringGrid* g = FGrid;
    const bool tab = key == gui::VK_TAB && g->EditorWantsTab();
    if (key == gui::VK_ESCAPE) {
        // Handled below: a dropped-down calendar closes first.
    } else if (key == gui::VK_RETURN) {
        // Enter is validated before the drop-down check, so an invalid value stops Enter even
        // while the calendar is open.
        if (!ValidateLeaving(key)) return;
    } else if (!tab && key != gui::VK_PRIOR && key != gui::VK_NEXT && key != gui::VK_END) {
        gui::TDateTimePicker::KeyDown(key, shift);
        return;
    }
    // While the calendar is or was just open, the leaving keys belong to the calendar, so Esc or
    // Enter closes it instead of the edit.
    if (DroppedDown() || FOldDropped) {
        gui::TDateTimePicker::KeyDown(key, shift);
        return;
    }
    if (key == gui::VK_ESCAPE) {
        key = 0;
        CancelEditor(g);
        return;
    }
    // Every key that leaves with the value validates it first, as Enter.
    if (key != gui::VK_RETURN && !ValidateLeaving(key)) return;
    LeaveEditor(g, key, shift, tab);
}

// The value validated for leaving; refused, the picker shows the value
// validation gave back (when it reads as a date) and the key is spent.
bool TGridDatePicker::ValidateLeaving(uint16_t& key)
{
    TExStringGrid* g = FGrid;
    rtl::TFreeWatch grid(g);  // a handler told of the value may free the grid
    if (ValidateForLeaving(g, DisplayText())) return true;
    key = 0;
    if (grid.Gone()) return false;
    rtl::TDateTime v = 0;
    // A refused value is shown again only when the text validation gave back parses. It is parsed
    // as a time alone for a time picker.
    if (TryStrToGridDateTime(g->NewCellText(), v, Kind() == gui::TDateTimeKind::dtkTime)) SetDateTime(v);
    return false;
}

void TGridDatePicker::KeyPress(char16_t& key)
{
    rtl::TFreeWatch grid(FGrid);  // the grid's handler may free it and this editor
    if (const auto handler = FGrid->OnKeyPress) handler(FGrid, key);
    if (grid.Gone()) {
        key = 0;
        return;
    }
    gui::TDateTimePicker::KeyPress(key);
}

void TGridDatePicker::Dispatch(gui::TMessage& m)
{
    const rtl::TFreeWatch self(this);   // the base may fire a handler that frees the control
    switch (m.Msg) {
    case gui::CM_WANTSPECIALKEY: WantSpecialKey(m, FGrid->EditorWantsTab(), false); return;
    case gui::CN_NOTIFY: {
        const auto* n = reinterpret_cast<const gui::TNMDateTime*>(m.LParam);
        // The flag is set at DTN_DROPDOWN and cleared at DTN_CLOSEUP, so it spans the whole time
        // the calendar is open.
        if (n && n->code == gui::DTN_DROPDOWN) FOldDropped = true;
        if (n && n->code == gui::DTN_CLOSEUP) FOldDropped = false;
        break;
    }
    // The base paints the frame first, and the grid's frame is drawn over it.
    case gui::WM_NCPAINT:
        gui::TDateTimePicker::Dispatch(m);
        if (self.Freed()) return;
        // A two-pixel frame in the window colour over the edge.
        if (auto* c = reinterpret_cast<gui::TCanvas*>(m.WParam)) {
            gui::TRect r{0, 0, Width(), Height()};
            c->Brush()->SetColor(gui::clWindow);
            c->FrameRect(r);
            // The second frame sits one pixel inside the first. Example: at 80 by 20, the frames
            // are (0,0,80,20) and (1,1,79,19).
            gui::InflateRect(r, -1, -1);
            c->FrameRect(r);
        }
        return;
    default: break;
    }
    gui::TDateTimePicker::Dispatch(m);
}

void TGridDatePicker::DoExit()
{
    // With the calendar dropped down, focus has only moved into the calendar, so the edit is not
    // closed.
    if (DroppedDown() || ExitEditor(FGrid)) gui::TDateTimePicker::DoExit();
}

// -------------------------------------------------------- date-time picker

TGridDateTimePicker::TGridDateTimePicker(TExStringGrid* grid) : gridbase::TExDateTimePicker(grid), FGrid(grid)
{
    // Without a border, the picker fits inside the cell.
    SetBorderStyle(gui::TBorderStyle::bsNone);
    OnCloseUp = [grid](rtl::TObject* sender) { grid->DatePickerCloseUp(sender); };
}

void TGridDateTimePicker::KeyDown(uint16_t& key, gui::TShiftState shift)
{
    TExStringGrid* g = FGrid;
    const bool backward = shift.Contains(TShiftStateItem::ssShift);
    if (key == gui::VK_ESCAPE || key == gui::VK_RETURN) {
        const uint16_t k = key;
        // The key is spent before anything runs, so neither Esc nor Enter reaches the base or the
        // form.
        key = 0;
        if (k == gui::VK_ESCAPE) {
            CancelEditor(g);
            return;
        }
        if (!ValidateLeaving()) return;
        // Enter closes the edit back to the grid and, with AdvanceOnEnter set, moves to the next
        // cell. Shift reverses the direction.
        if (CloseEditorToGrid(g) && g->Navigation()->AdvanceOnEnter())
            g->AdvanceToNextCell(g->Col(), g->Row(), true, false, !backward, true, false);
        return;
    }
    if (key == gui::VK_TAB && g->EditorWantsTab()) {
        key = 0;
        if (ValidateLeaving() && CloseEditorToGrid(g)) g->TabNavigate(backward);
        return;
    }
    gridbase::TExDateTimePicker::KeyDown(key, shift);
}

// The value validated for leaving; refused, the picker shows the value
// validation gave back when it reads as a date and time.
bool TGridDateTimePicker::ValidateLeaving()
{
    TExStringGrid* g = FGrid;
    rtl::TFreeWatch grid(g);  // a handler told of the value may free the grid
    // An accepted value still counts as refused when a handler freed the grid.
    if (g->ValidateSpecialEditorForLeaving()) return !grid.Gone();
    if (grid.Gone()) return false;
    rtl::TDateTime v = 0;
    if (TryStrToGridDateTime(g->NewCellText(), v, false)) SetDateTime(v);
    return false;
}

void TGridDateTimePicker::Dispatch(gui::TMessage& m)
{
    if (m.Msg == gui::CM_WANTSPECIALKEY) {
        WantSpecialKey(m, FGrid->EditorWantsTab(), false);
        return;
    }
    gridbase::TExDateTimePicker::Dispatch(m);
}

void TGridDateTimePicker::DoExit()
{
    // The focus may move to the time part of the same editor.
    gui::TWinControl* to = nullptr;
    if (gui::TCustomForm* f = GetParentForm()) to = f->FocusedControl();
    // When the focus moves into the editor's own time part, the edit stays open.
    if ((TimePicker() && to == TimePicker()) || ExitEditor(FGrid)) gridbase::TExDateTimePicker::DoExit();
}

} // namespace grid
