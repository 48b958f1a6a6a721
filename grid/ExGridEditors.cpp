// The special editors' keyboard contract: the check box, spin, combo and
// button editors.  The edit-button and date editors are in
// ExGridEditorsBtnDate.cpp.
#include "grid/ExGridEditors.h"

#include "grid/ExGrid.h"
#include "grid/ExGridEditorsShared.h"
#include "platform/gui/Forms.h"
#include "platform/rtl/Strings.h"
#include "platform/rtl/Destruction.h"

namespace grid {

using gui::TShiftStateItem;

// ---------------------------------------------------------- shared steps

bool ValidateForLeaving(TExStringGrid* g, const std::string& text)
{
    // An editor left as it was filled validates what the cell holds and
    // writes nothing into it.
    // A handler told of the change may free the grid (and this editor):
    // then there is nothing to leave, and the caller asks its own watch.
    rtl::TFreeWatch grid(g);
    std::string value = text;
    const bool changed = g->SpecialEditorChanged();
    // A changed value the editor cannot read is refused before any
    // handler sees it: the cell keeps its value.
    if (changed && !g->SpecialEditorReadable()) {
        g->FNoAutoAdvance = true;
        return false;
    }
    if (changed) g->SetCurrentCellText(text);
    else value = g->StoredCellText(g->RealColIndex(g->Col()), g->Row());
    if (grid.Gone()) return false;
    const bool valid = g->ValidateLeftEdit(value, !changed);
    if (grid.Gone()) return false;
    if (valid) return true;
    g->FNoAutoAdvance = true;
    return false;
}

// Each step goes on only while the grid is there: closing the editor and
// moving on reach handlers that may free it.
void LeaveEditor(TExStringGrid* g, uint16_t& key, gui::TShiftState shift, bool tabToGrid)
{
    const bool backward = shift.Contains(TShiftStateItem::ssShift);
    rtl::TFreeWatch grid(g);
    if (key == gui::VK_TAB && tabToGrid) {
        if (g->Options().Contains(gui::TGridOption::goTabs)) {
            key = 0;
            g->HideInplaceEdit();
            if (!grid.Gone() && g->CanFocus()) g->SetFocus();
            if (!grid.Gone()) g->TabNavigate(backward);
            return;
        }
        gui::PostMessage(g->Handle(), gui::WM_KEYDOWN, gui::VK_TAB, 0);
    }
    if (key == gui::VK_RETURN && g->Navigation()->AdvanceOnEnter()) {
        key = 0;
        g->HideInplaceEdit();
        if (!grid.Gone() && g->CanFocus()) g->SetFocus();
        if (!grid.Gone()) g->AdvanceToNextCell(g->Col(), g->Row(), true, false, !backward, true, false);
        return;
    }
    const gui::TShiftState keyShift = shift;
    uint16_t done = key;
    key = 0;
    g->DoneInplaceEdit(done, keyShift);
}

bool ValidatesValueOnLeaving(TEditorType type)
{
    switch (type) {
    case TEditorType::edCheckBox:
    case TEditorType::edButton:
    case TEditorType::edRichEdit: return false;
    default: return true;
    }
}

// The focus going to another control than the grid leaves the editor as
// Enter does: its value is validated first.  A refused value is not stored:
// the editor closes and the cell keeps its text, as the text editor does.
// The grid taking the focus closes the editor with its value, validated
// when the cell moves.
bool ExitEditor(TExStringGrid* g)
{
    if (g->IsDestroying()) return true;  // the grid frees its editors
    rtl::TFreeWatch grid(g);
    if (!g->SpecialEditorOpen()) return true;
    const gui::TCustomForm* form = g->GetParentForm();
    const bool toGrid = form && form->ActiveControl() == g;  // where the focus goes
    const bool valid = toGrid || !ValidatesValueOnLeaving(g->EditControl()) || g->ValidateSpecialEditorForLeaving();
    if (grid.Gone()) return false;
    g->FNoAutoAdvance = false;
    if (!g->SpecialEditorOpen()) return true;
    if (valid) g->HideInplaceEdit();
    else g->CancelSpecialEditor();
    return !grid.Gone();
}

bool FocusGrid(TExStringGrid* g)
{
    rtl::TFreeWatch grid(g);
    if (g->CanFocus()) g->SetFocus();
    return !grid.Gone();
}

bool CloseEditorToGrid(TExStringGrid* g)
{
    rtl::TFreeWatch grid(g);
    g->HideInplaceEdit();
    return !grid.Gone() && FocusGrid(g);
}

bool CancelEditor(TExStringGrid* g)
{
    rtl::TFreeWatch grid(g);
    g->CancelSpecialEditor();
    return !grid.Gone() && FocusGrid(g);
}

void WantSpecialKey(gui::TMessage& m, bool tab, bool arrows)
{
    const auto k = m.WParam;
    m.Result = k == gui::VK_RETURN || k == gui::VK_ESCAPE || (tab && k == gui::VK_TAB) ||
               (arrows && k >= gui::VK_LEFT && k <= gui::VK_DOWN);
}

void SelectAllOrEnd(gui::TCustomEdit* e, bool selectAll)
{
    if (selectAll) e->SelectAll();
    else {
        e->SetSelStart(static_cast<int>(rtl::UTF8ToUTF16(e->Text()).size()));
        e->SetSelLength(0);
    }
    e->Invalidate();
}

// --------------------------------------------------------------- check box

TGridCheckBox::TGridCheckBox(TExStringGrid* grid) : gui::TCheckBox(grid), FGrid(grid)
{
    // Opaque over the cell: the box and caption are drawn over the native face.
    SetPaintOverNative(true);
}

void TGridCheckBox::Toggle() { SetChecked(!Checked()); }

void TGridCheckBox::KeyDown(uint16_t& key, gui::TShiftState shift)
{
    TExStringGrid* g = FGrid;
    switch (key) {
    case gui::VK_SPACE:
        Toggle();
        key = 0;
        return;
    case gui::VK_ESCAPE:
        SetCaption(g->GetCurrentCellText());
        key = 0;
        CancelEditor(g);
        return;
    case gui::VK_RETURN:
    case gui::VK_PRIOR:
    case gui::VK_NEXT:
    case gui::VK_END:
    case gui::VK_LEFT:
    case gui::VK_UP:
    case gui::VK_RIGHT:
    case gui::VK_DOWN: {
        const uint16_t k = key;
        key = 0;
        const rtl::TFreeWatch grid(g);  // the hide's and the focus's handlers may free the grid
        g->HideInplaceEdit();
        if (grid.Gone()) return;
        if (g->CanFocus()) g->SetFocus();
        if (grid.Gone()) return;
        if (k == gui::VK_RETURN) g->AdvanceToNextCell(g->Col(), g->Row(), false, false, true, false, true);
        else if (k != gui::VK_ESCAPE) {
            uint16_t kk = k;
            g->KeyDown(kk, shift);
        }
        return;
    }
    case gui::VK_HOME:
        key = 0;  // no key of the grid's while the check box is open
        return;
    default: break;
    }
    gui::TCheckBox::KeyDown(key, shift);
}

void TGridCheckBox::Dispatch(gui::TMessage& m)
{
    switch (m.Msg) {
    case gui::CM_WANTSPECIALKEY: WantSpecialKey(m, false, true); return;
    case gui::WM_LBUTTONDOWN:
    {
        // A press toggles; the release does not toggle again.
        m.Result = 0;
        const rtl::TFreeWatch self(this);  // the toggle's handlers may free the grid and this editor
        Toggle();
        if (!self.Gone() && CanFocus() && !Focused()) SetFocus();
        return;
    }
    case gui::WM_LBUTTONUP:
    case gui::WM_LBUTTONDBLCLK: m.Result = 0; return;
    case gui::WM_PAINT:
        if (auto* c = reinterpret_cast<gui::TCanvas*>(m.WParam)) {
            const gui::TRect r = ClientRect();
            c->Brush()->SetStyle(gui::TBrushStyle::bsSolid);
            c->Brush()->SetColor(Color());
            c->FillRect(r);
            const int top = (r.Height() - 13) / 2;
            gui::TRect box{2, top, 15, top + 13};
            c->DrawFrameControl(box, gui::DFC_BUTTON,
                                gui::DFCS_BUTTONCHECK | (Checked() ? gui::DFCS_CHECKED : 0u));
            c->SetFont(Font());
            c->Brush()->SetStyle(gui::TBrushStyle::bsClear);
            gui::TRect tr{20, 0, r.Right, r.Bottom};
            c->DrawText(Caption(), tr, gui::DT_SINGLELINE | gui::DT_VCENTER | gui::DT_NOPREFIX);
            if (Focused()) c->DrawFocusRect({18, 2, r.Right - 1, r.Bottom - 2});
            return;
        }
        break;
    default: break;
    }
    gui::TCheckBox::Dispatch(m);
}

void TGridCheckBox::DoExit()
{
    if (ExitEditor(FGrid)) gui::TCheckBox::DoExit();
}

// -------------------------------------------------------------------- spin

TGridSpin::TGridSpin(TExStringGrid* grid) : gridbase::TGrdSpinEdit(grid), FGrid(grid)
{
    SetMinValue(0);
    SetMaxValue(100);
    SetIncrement(1);
}

void TGridSpin::DoSpinClick(bool up)
{
    TExStringGrid* g = FGrid;
    switch (SpinType()) {
    case gridbase::TGrdSpinType::sptNormal:
        if (const auto handler = g->OnSpinClick) handler(g, g->Col(), g->Row(), Value(), up);
        break;
    case gridbase::TGrdSpinType::sptFloat:
        if (const auto handler = g->OnFloatSpinClick) handler(g, g->Col(), g->Row(), FloatValue(), up);
        break;
    case gridbase::TGrdSpinType::sptDate:
        if (const auto handler = g->OnDateSpinClick) handler(g, g->Col(), g->Row(), DateValue(), up);
        break;
    case gridbase::TGrdSpinType::sptTime:
        if (const auto handler = g->OnTimeSpinClick) handler(g, g->Col(), g->Row(), TimeValue(), up);
        break;
    }
}

void TGridSpin::UpButtonClick(rtl::TObject* sender)
{
    const rtl::TFreeWatch self(this);  // the step's change handlers may free the grid and its editor
    gridbase::TGrdSpinEdit::UpButtonClick(sender);
    if (!self.Gone()) DoSpinClick(true);
}

void TGridSpin::DownButtonClick(rtl::TObject* sender)
{
    const rtl::TFreeWatch self(this);  // the step's change handlers may free the grid and its editor
    gridbase::TGrdSpinEdit::DownButtonClick(sender);
    if (!self.Gone()) DoSpinClick(false);
}

// One increment up (sign 1) or down (-1) when the value stays within its
// bounds; a text that holds no value stays as it is.
void TGridSpin::PageStep(int sign)
{
    if (!HoldsValue()) return;
    if (SpinType() == gridbase::TGrdSpinType::sptNormal) {
        const int64_t v = int64_t{Value()} + sign * int64_t{Increment()};
        if (v >= MinValue() && v <= MaxValue()) SetValue(static_cast<int>(v));
        return;
    }
    const double v = FloatValue() + sign * IncrementFloat();
    if (sign > 0 ? !(v > MaxFloatValue()) : v >= MinFloatValue()) SetFloatValue(v);
}

void TGridSpin::KeyDown(uint16_t& key, gui::TShiftState shift)
{
    TExStringGrid* g = FGrid;
    const bool normal = SpinType() == gridbase::TGrdSpinType::sptNormal;
    const bool real = SpinType() == gridbase::TGrdSpinType::sptFloat;
    // A handler told of the new value may free the grid, and this editor.
    rtl::TFreeWatch self(this);
    if (normal || real) {
        switch (key) {
        case gui::VK_PRIOR:
            PageStep(1);
            break;
        case gui::VK_NEXT:
            PageStep(-1);
            break;
        case gui::VK_END:
            if (normal) SetValue(MinValue());
            else SetFloatValue(MinFloatValue());
            break;
        case gui::VK_HOME:
            if (normal) SetValue(MaxValue());
            else SetFloatValue(MaxFloatValue());
            break;
        default: break;
        }
        if (self.Gone()) {
            key = 0;
            return;
        }
        if (g->OnSpinClick && (key == gui::VK_PRIOR || key == gui::VK_HOME || key == gui::VK_NEXT ||
                               key == gui::VK_END))
            if (const auto handler = g->OnSpinClick) handler(g, g->Col(), g->Row(), Value(), key == gui::VK_PRIOR || key == gui::VK_HOME);
        if (key == gui::VK_PRIOR || key == gui::VK_NEXT || key == gui::VK_HOME || key == gui::VK_END) {
            key = 0;
            return;
        }
    }
    const bool tab = key == gui::VK_TAB && g->Options().Contains(gui::TGridOption::goTabs);
    if (key == gui::VK_ESCAPE) {
        // The cell keeps its text, whether the spin could read it or not.
        key = 0;
        CancelEditor(g);
        return;
    }
    if (tab || key == gui::VK_RETURN || key == gui::VK_UP || key == gui::VK_DOWN) {
        // A spin left as it was filled keeps its value (the cell's text
        // may be one it cannot show).
        const bool changed = g->SpecialEditorChanged();
        rtl::TFreeWatch grid(g);  // a handler told of the value may free the grid
        const bool ok = g->ValidateSpecialEditorForLeaving();  // the text the cell will get
        if (grid.Gone()) return;
        if (changed || !ok) SetText(g->GetCurrentCellText());
        if (!ok) {
            SelectAllOrEnd(this, false);
            key = 0;
            return;
        }
        LeaveEditor(g, key, shift, tab);
        return;
    }
    gridbase::TGrdSpinEdit::KeyDown(key, shift);
}

void TGridSpin::KeyPress(char16_t& key)
{
    if (key == 27) key = 0;
    if (key == 13 || key == 9) {
        key = 0;
        return;
    }
    gridbase::TGrdSpinEdit::KeyPress(key);
}

void TGridSpin::Dispatch(gui::TMessage& m)
{
    if (m.Msg == gui::CM_WANTSPECIALKEY) {
        WantSpecialKey(m, FGrid->Options().Contains(gui::TGridOption::goTabs), true);
        return;
    }
    if (m.Msg == gui::WM_CHAR && (m.WParam == 9 || m.WParam == 13)) {
        m.Result = 0;
        return;
    }
    if (m.Msg == gui::WM_KEYDOWN && (m.WParam == gui::VK_UP || m.WParam == gui::VK_DOWN ||
                                     m.WParam == gui::VK_PRIOR || m.WParam == gui::VK_NEXT)) {
        // The spin editor steps on these keys before its key handler; the
        // grid's contract comes first.
        uint16_t key = static_cast<uint16_t>(m.WParam);
        const rtl::TFreeWatch self(this);  // the key's handlers may free the grid and this editor
        KeyDown(key, gui::KeyDataToShiftState(m.LParam));
        if (self.Gone() || key == 0) return;
        m.WParam = key;
    }
    gridbase::TGrdSpinEdit::Dispatch(m);
}

void TGridSpin::Change()
{
    const rtl::TFreeWatch self(this);   // OnChange may free the control
    gridbase::TGrdSpinEdit::Change();
    if (self.Gone()) return;
    TExStringGrid* g = FGrid;
    if (g && Visible()) g->EditorTextChanged(Text());
    if (g && Visible() && !g->NoEditChange()) {
        if (const auto handler = g->OnEditChange) handler(g, g->Col(), g->Row(), Text());
    }
}

void TGridSpin::DoExit()
{
    if (ExitEditor(FGrid)) gridbase::TGrdSpinEdit::DoExit();
}

// ------------------------------------------------------------------- combo

TGridCombo::TGridCombo(TExStringGrid* grid) : gridbase::TGRDComboBox(grid), FGrid(grid)
{
    SetButtonWidth(16);
}

// False when a handler freed the grid, and this editor with it.
bool TGridCombo::FireComboChange(int col)
{
    TExStringGrid* g = FGrid;
    rtl::TFreeWatch self(this);
    const int i = ItemIndex();
    const std::string sel = i >= 0 ? Items()->Strings(i) : Text();
    if (const auto handler = g->OnComboChange) handler(g, col, g->Row(), i, sel);
    if (self.Gone()) return false;
    if (const auto handler = g->OnComboObjectChange) handler(g, col, g->Row(), i, sel, i >= 0 ? Items()->Objects(i) : nullptr);
    return !self.Gone();
}

void TGridCombo::SizeDropDownWidth()
{
    gui::TCanvas* c = FGrid->Canvas();
    int w = Width();
    const bool bar = Items()->Count() > DropDownCount();
    for (int i = 0; i < Items()->Count(); ++i) {
        const int t = c->TextWidth(Items()->Strings(i));
        if (bar) {
            if (w - 25 < t) w = t + 25;
        } else if (w - 5 < t) {
            w = t + 8;
        }
    }
    Perform(gui::CB_SETDROPPEDWIDTH, static_cast<gui::WPARAM>(w), 0);
}

void TGridCombo::DoChange()
{
    TExStringGrid* g = FGrid;
    if (!WorkMode || !g->Lookup() || Style() == gui::TComboBoxStyle::csDropDownList) return;
    const bool cs = g->LookupCaseSensitive();
    auto fold = [cs](const std::string& s) { return cs ? s : rtl::AnsiUpperCase(s); };
    const std::u16string text = rtl::UTF8ToUTF16(Text());
    const int caret = SelStart();
    if (caret <= 0 || SelLength() != 0) return;
    const std::u16string typed = text.substr(0, static_cast<size_t>(caret));
    const std::string p = fold(rtl::UTF16ToUTF8(typed));
    auto complete = [&](const std::string& entry, int index, bool ownItem) {
        const std::u16string e = rtl::UTF8ToUTF16(entry);
        const std::u16string rest = e.substr(std::min(typed.size(), e.size()), 255);
        g->SetNoEditChange(true);
        SetText(rtl::UTF16ToUTF8(typed + rest));
        if (ownItem) SetItemIndex(index);
        g->SetNoEditChange(false);
        SetSelStart(static_cast<int>(typed.size()));
        SetSelLength(static_cast<int>(rest.size()));
        ItemIdx = index;
        ItemChange = true;
    };
    for (int i = 0; i < Items()->Count(); ++i)
        if (fold(Items()->Strings(i)).compare(0, p.size(), p) == 0) return complete(Items()->Strings(i), i, true);
    rtl::TStringList* look = g->LookupItems();
    for (int i = 0; i < look->Count(); ++i)
        if (fold(look->Strings(i)).compare(0, p.size(), p) == 0) return complete(look->Strings(i), i, false);
}

void TGridCombo::KeyDown(uint16_t& key, gui::TShiftState shift)
{
    TExStringGrid* g = FGrid;
    Forced = false;
    WorkMode = key != gui::VK_BACK && key != gui::VK_DELETE;
    const bool alt = shift.Contains(TShiftStateItem::ssAlt);
    const bool listLike = Style() == gui::TComboBoxStyle::csDropDownList || DroppedDown();
    if (alt && key == gui::VK_DOWN) {
        gridbase::TGRDComboBox::KeyDown(key, shift);
        return;
    }
    if (key == gui::VK_ESCAPE) {
        // The cell text's, the change's and the close-up's handlers may free
        // the grid, and this editor with it.
        const rtl::TFreeWatch grid(g);
        g->SetNoEditChange(true);
        const std::string t = g->GetCurrentCellText();
        if (grid.Gone()) return;
        SetItemIndex(Items()->IndexOf(t));
        if (grid.Gone()) return;
        if (Style() != gui::TComboBoxStyle::csDropDownList) SetText(t);
        if (grid.Gone()) return;
        g->SetNoEditChange(false);
        key = 0;
        SetDroppedDown(false);
        if (!grid.Gone()) CancelEditor(g);
        return;
    }
    if (!listLike && key == gui::VK_END) {
        SetSelStart(static_cast<int>(rtl::UTF8ToUTF16(Text()).size()));
        SetSelLength(0);
        key = 0;
        return;
    }
    bool leaves = key == gui::VK_RETURN || (key == gui::VK_TAB && g->EditorWantsTab());
    if (listLike) leaves = leaves || key == gui::VK_LEFT || key == gui::VK_RIGHT;
    else leaves = leaves || key == gui::VK_PRIOR || key == gui::VK_NEXT || key == gui::VK_UP || key == gui::VK_DOWN;
    if (!leaves) {
        gridbase::TGRDComboBox::KeyDown(key, shift);
        return;
    }
    rtl::TFreeWatch grid(g);  // the close-up's and the value's handlers may free the grid
    SetDroppedDown(false);
    if (grid.Gone()) return;
    if (!ValidateForLeaving(g, Text())) {
        if (grid.Gone()) return;
        g->SetNoEditChange(true);
        if (Style() != gui::TComboBoxStyle::csDropDownList) {
            SetText(g->NewCellText());
            SelectAll();
        } else {
            SetItemIndex(Items()->IndexOf(g->NewCellText()));
        }
        g->SetNoEditChange(false);
        key = 0;
        return;
    }
    const uint16_t k = key;
    LeaveEditor(g, key, shift, k == gui::VK_TAB);
    if (grid.Gone()) return;
    if (k != gui::VK_TAB && k != gui::VK_RETURN && g->Navigation()->AdvanceOnEnter() &&
        g->Navigation()->AdvanceAutoEdit())
        g->ShowInplaceEdit();
}

void TGridCombo::KeyPress(char16_t& key)
{
    TExStringGrid* g = FGrid;
    const int before = ItemIndex();
    // A handler told of the key or of the change may free the grid, and
    // this editor with it.
    rtl::TFreeWatch self(this);
    if (const auto handler = g->OnKeyPress) handler(this, key);
    if (self.Gone()) return;
    if (key == 27) key = 0;
    if (key == 13) {
        if (const auto handler = OnReturnKey) handler(this);
    }
    if (self.Gone()) return;
    if (key == 13 || key == 9) key = 0;
    {
        rtl::TRestoreWhileThere inKeyPress(self, FInKeyPress, true);
        gridbase::TGRDComboBox::KeyPress(key);
    }
    if (!self.Gone() && ItemIndex() != before) FireComboChange(g->RealColIndex(g->Col()));
}

void TGridCombo::KeyUp(uint16_t& key, gui::TShiftState shift)
{
    FGrid->FNoAutoAdvance = false;
    if (key != gui::VK_RETURN) {
        const rtl::TFreeWatch self(this);   // OnKeyUp may free the editor
        gridbase::TGRDComboBox::KeyUp(key, shift);
        if (self.Gone()) return;
    }
    DoChange();
}

void TGridCombo::Dispatch(gui::TMessage& m)
{
    const rtl::TFreeWatch self(this);   // the base may fire a handler that frees the control
    TExStringGrid* g = FGrid;
    switch (m.Msg) {
    case gui::CM_WANTSPECIALKEY:
        WantSpecialKey(m, g->EditorWantsTab(), true);
        return;
    case gui::WM_MOUSEWHEEL: {
        // Down the list for a negative turn, up for a positive one; the
        // ends stay where they are.
        const int delta = static_cast<int16_t>(gui::HIWORD(m.WParam));
        const int i = ItemIndex();
        if (delta < 0 && i < Items()->Count() - 1) SetItemIndex(i + 1);
        else if (delta > 0 && i > 0) SetItemIndex(i - 1);
        const int col = g->RealColIndex(g->Col());
        rtl::TFreeWatch self(this);
        if (const auto handler = g->OnEditChange) handler(g, col, g->Row(), Text());
        if (self.Gone()) return;
        m.Result = 0;
        FireComboChange(col);
        return;
    }
    case gui::WM_SETFOCUS:
        gridbase::TGRDComboBox::Dispatch(m);
        if (self.Freed()) return;
        if (g->LButFlg) {
            // Editing began with a click: the caret goes where the mouse is.
            const gui::TPoint p = ScreenToClient(gui::GetCursorPos());
            if (p.X >= 0 && p.Y >= 0 && p.X < Width() && p.Y < Height()) {
                const gui::LRESULT at = Perform(gui::EM_CHARFROMPOS, 0, gui::MAKELPARAM(p.X, p.Y));
                if (at != -1) {
                    SetSelStart(gui::LOWORD(static_cast<uintptr_t>(at)));
                    SetSelLength(0);
                    g->LButFlg = false;
                }
            }
        }
        return;
    default: break;
    }
    gridbase::TGRDComboBox::Dispatch(m);
}

// A handler told of the change may free the grid, and this editor with it:
// nothing more is told then.
void TGridCombo::Change()
{
    rtl::TFreeWatch self(this);
    gridbase::TGRDComboBox::Change();
    if (self.Gone()) return;
    TExStringGrid* g = FGrid;
    if (g && Visible() && !g->NoEditChange()) {
        if (const auto handler = g->OnEditChange) handler(g, g->Col(), g->Row(), Text());
    }
    // Typing reports the item (or the text), then the text once more with
    // no item, on the displayed column.
    if (self.Gone() || !g || !Visible() || FSelecting) return;
    if (!FireComboChange(g->RealColIndex(g->Col()))) return;
    if (const auto handler = g->OnComboChange) handler(g, g->Col(), g->Row(), -1, Text());
}

// An item chosen in the list reports it (a key press reports its own).
void TGridCombo::Select()
{
    rtl::TFreeWatch self(this);
    {
        rtl::TRestoreWhileThere selecting(self, FSelecting, true);
        gridbase::TGRDComboBox::Select();
    }
    if (!self.Gone() && FGrid && Visible() && !FInKeyPress) FireComboChange(FGrid->RealColIndex(FGrid->Col()));
}

void TGridCombo::CloseUp()
{
    gridbase::TGRDComboBox::CloseUp();
    TExStringGrid* g = FGrid;
    if (!g || !Visible()) return;
    if (g->MouseActions()->DirectComboClose()) {
        const int i = ItemIndex();
        if (i >= 0) SetText(Items()->Strings(i));
        g->HideInplaceEdit();
    }
    if (const auto handler = g->OnComboCloseUp) handler(g, g->Row(), g->RealColIndex(g->Col()));
}

void TGridCombo::DoExit()
{
    TExStringGrid* g = FGrid;
    if (g->LookupHistory() && !Text().empty() && Items()->IndexOf(Text()) < 0) Items()->Add(Text());
    if (ExitEditor(g)) gridbase::TGRDComboBox::DoExit();
}

// ------------------------------------------------------------------ button

TGridButton::TGridButton(TExStringGrid* grid) : gui::TButton(grid), FGrid(grid) {}

void TGridButton::Released()
{
    TExStringGrid* g = FGrid;
    rtl::TFreeWatch grid(g);  // the click's handler may free the grid and this button
    const std::string s = g->DoEllipsClick(Caption());
    if (grid.Gone()) return;
    SetCaption(s);
    g->SetCurrentCellText(s);
}

void TGridButton::KeyDown(uint16_t& key, gui::TShiftState shift)
{
    TExStringGrid* g = FGrid;
    const bool arrow = key >= gui::VK_LEFT && key <= gui::VK_DOWN;
    if (!arrow && key != gui::VK_ESCAPE) {
        gui::TButton::KeyDown(key, shift);
        return;
    }
    const uint16_t k = key;
    key = 0;
    rtl::TFreeWatch grid(g);  // closing, the focus and the keys reach handlers that may free the grid
    if (arrow) {
        g->HideInplaceEdit();
        if (grid.Gone() || !FocusGrid(g)) return;
        g->Perform(gui::WM_KEYDOWN, k, 0);
        if (!grid.Gone()) g->Perform(gui::WM_KEYUP, k, 0);
    } else if (CancelEditor(g)) {
        g->Perform(gui::WM_KEYDOWN, gui::VK_ESCAPE, 0);
    }
}

void TGridButton::KeyUp(uint16_t& key, gui::TShiftState shift)
{
    if (key == gui::VK_SPACE) {
        Released();
        if (CanFocus()) SetFocus();
        Invalidate();
        key = 0;
        return;
    }
    gui::TButton::KeyUp(key, shift);
}

void TGridButton::Dispatch(gui::TMessage& m)
{
    if (m.Msg == gui::CM_WANTSPECIALKEY) {
        const auto k = m.WParam;
        m.Result = k == gui::VK_ESCAPE || (k >= gui::VK_LEFT && k <= gui::VK_DOWN);
        return;
    }
    if (m.Msg == gui::WM_LBUTTONUP) Released();
    gui::TButton::Dispatch(m);
}

void TGridButton::DoExit()
{
    if (ExitEditor(FGrid)) gui::TButton::DoExit();
}

} // namespace grid
