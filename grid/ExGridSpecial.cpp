// ExGrid: the special editors from the grid's side: the entry points that
// open and close an edit, placing and filling the editor of the cell's
// editor type, reading its value back, and the edit link's hand-over.
#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

#include "grid/ExControlEdit.h"
#include "grid/ExEditLink.h"
#include "grid/ExGrid.h"
#include "grid/ExGridEditors.h"
#include "grid/ExGridEditorsShared.h"
#include "gridbase/ExUtil.h"
#include "platform/gui/StdCtrls.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Destruction.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/Strings.h"
#include "platform/rtl/ScopeGuard.h"

namespace grid {

using gui::TGridOption;
using gui::TShiftStateItem;

namespace {

std::vector<std::string> SplitBy(const std::string& s, char sep)
{
    std::vector<std::string> parts(1);
    for (char c : s) {
        if (c == sep) parts.emplace_back();
        else parts.back() += c;
    }
    return parts;
}

bool ReadInt(std::string s, int& v)
{
    s = rtl::Trim(s);
    int32_t x = 0;
    if (s.empty() || !rtl::TryStrToInt(s, x)) return false;
    v = x;
    return true;
}

bool Blank(const std::string& s) { return rtl::Trim(s).empty(); }

} // namespace

// A date in the order of the locale's short date format, optionally
// followed by a blank and a time of day.
bool TryStrToGridDateTime(const std::string& text, rtl::TDateTime& value, bool timeOnly)
{
    const rtl::TFormatSettings& fs = rtl::FormatSettings();
    std::string s = rtl::Trim(text);
    if (s.empty()) return false;
    std::string datePart = s, timePart;
    if (timeOnly) {
        datePart.clear();
        timePart = s;
    } else if (const auto blank = s.find(' '); blank != std::string::npos) {
        datePart = s.substr(0, blank);
        timePart = rtl::Trim(s.substr(blank + 1));
    }
    rtl::TDateTime date = 0, time = 0;
    if (!datePart.empty()) {
        const std::string fmt = rtl::UpperCase(fs.ShortDateFormat);
        const auto pd = fmt.find('D'), pm = fmt.find('M'), py = fmt.find('Y');
        const std::vector<std::string> parts = SplitBy(datePart, fs.DateSeparator);
        if (parts.size() != 3 || pd == std::string::npos || pm == std::string::npos || py == std::string::npos)
            return false;
        std::vector<std::pair<size_t, char>> order{{pd, 'd'}, {pm, 'm'}, {py, 'y'}};
        std::sort(order.begin(), order.end());
        int d = 0, m = 0, y = 0;
        for (int i = 0; i < 3; ++i) {
            int v = 0;
            if (!ReadInt(parts[static_cast<size_t>(i)], v)) return false;
            if (order[static_cast<size_t>(i)].second == 'd') d = v;
            else if (order[static_cast<size_t>(i)].second == 'm') m = v;
            else y = v < 100 && parts[static_cast<size_t>(i)].size() <= 2 ? v + 2000 : v;
        }
        if (!rtl::TryEncodeDate(y, m, d, date)) return false;
    }
    if (!timePart.empty()) {
        const std::vector<std::string> parts = SplitBy(timePart, fs.TimeSeparator);
        int h = 0, n = 0, sec = 0;
        if (parts.size() < 2 || parts.size() > 3 || !ReadInt(parts[0], h) || !ReadInt(parts[1], n)) return false;
        if (parts.size() == 3 && !ReadInt(parts[2], sec)) return false;
        if (!rtl::TryEncodeTime(h, n, sec, 0, time)) return false;
    }
    value = date + time;
    return true;
}

// ------------------------------------------------------------ the editors

template <typename T>
static T* MakeEditor(TExStringGrid* grid, T*& field)
{
    if (!field) {
        field = new T(grid);
        field->SetVisible(false);
        field->SetEnabled(false);
        field->SetParent(grid);
    }
    return field;
}

TGridSpin* TExStringGrid::EditSpin() { return MakeEditor(this, FEditSpin); }
TGridCombo* TExStringGrid::EditCombo() { return MakeEditor(this, FEditCombo); }
TGridCheckBox* TExStringGrid::EditCheck() { return MakeEditor(this, FEditCheck); }
TGridEditBtn* TExStringGrid::EditBtn() { return MakeEditor(this, FEditBtn); }
TGridUnitEditBtn* TExStringGrid::UnitEditBtn() { return MakeEditor(this, FUnitEditBtn); }
TGridDatePicker* TExStringGrid::EditDate() { return MakeEditor(this, FEditDate); }
TGridDateTimePicker* TExStringGrid::EditDateTime() { return MakeEditor(this, FEditDateTime); }
TGridButton* TExStringGrid::GridButton() { return MakeEditor(this, FGridButton); }

void TExStringGrid::DatePickerCloseUp(rtl::TObject*)
{
    const rtl::TFreeWatch self(this);  // the close-up's handler may free the grid
    if (const auto handler = OnDatePickerCloseUp) handler(this, Row(), Col());
    if (!self.Gone() && FMouseActions->DirectDateClose()) HideInplaceEdit();
}

TGridTransEdit* TExStringGrid::EditTrans()
{
    if (!FEditTrans) {
        FEditTrans = new TGridTransEdit(this);
        FEditTrans->SetParent(this);
    }
    return FEditTrans;
}

void TExStringGrid::SetEditLink(TEditLink* link)
{
    if (FEditLink == link) return;
    if (FEditLink) FEditLink->RemoveFreeNotification(this);
    FEditLink = link;
    if (link) link->FreeNotification(this);
}

void TExStringGrid::EditLinkWndProc(gui::TMessage& m)
{
    if (m.Msg == gui::WM_GETDLGCODE && Options().Contains(TGridOption::goTabs)) {
        m.Result |= gui::DLGC_WANTCHARS | gui::DLGC_WANTTAB | gui::DLGC_WANTARROWS;
        return;
    }
    // Closing the edit gives the control its own procedure back.
    const std::function<void(gui::TMessage&)> own = FGridControlWndProc;
    if (m.Msg == gui::CM_EXIT && !LinkControlLeft()) return;
    if (own) own(m);
    if (m.Msg == gui::CN_COMMAND) LinkComboNotification(gui::HIWORD(m.WParam));
}

// The focus leaving the link's control for another control leaves the edit
// as it leaves every special editor: the value is validated, and stored
// only when accepted.  False when a handler freed the grid.
bool TExStringGrid::LinkControlLeft()
{
    if (!FEditLink || FEditLink->ForcedExit()) return true;
    return ExitEditor(this);
}

// A combo box of the edit link reports an item chosen or text typed with
// OnComboChange: the current cell, the chosen item's index and text (""
// without one); typed text then once more with no item and the typed text.
void TExStringGrid::LinkComboNotification(unsigned code)
{
    if (code != gui::CBN_SELCHANGE && code != gui::CBN_EDITCHANGE) return;
    auto* combo = FEditLink ? dynamic_cast<gui::TCustomComboBox*>(FEditLink->GetEditControl()) : nullptr;
    if (!combo) return;
    const int i = combo->ItemIndex();
    const std::string item = i >= 0 && i < combo->Items()->Count() ? combo->Items()->Strings(i) : std::string();
    if (const auto handler = OnComboChange) handler(this, Col(), Row(), i, item);
    if (code == gui::CBN_EDITCHANGE) {
        if (const auto handler = OnComboChange) handler(this, Col(), Row(), -1, combo->Text());
    }
}

std::string TExStringGrid::GetEditMask(int aCol, int aRow)
{
    std::string mask;
    if (const auto handler = OnGetEditMask) handler(this, aCol, aRow, mask);
    return mask;
}

bool TExStringGrid::PopupLinkTab(gui::TMessage& m)
{
    if (!FSpecialEditor || FEditControl != TEditorType::edCustom || !FEditLink) return false;
    m.Result = 1;
    uint16_t key = gui::VK_TAB;
    FEditLink->EditKeyDown(FEditLink->GetEditControl(), key, gui::GetShiftState());
    return true;
}

// A press on the grid while the link's pop-up shows leaves the edit as
// Enter does: the value is validated before anything of the press runs;
// refused, the pop-up stays open and the press ends (true).
bool TExStringGrid::ClosePopupLink()
{
    if (!FSpecialEditor || FEditControl != TEditorType::edCustom || !FEditLink) return false;
    if (FEditLink->EditStyle != TEditStyle::esPopup || !FEditLink->PopupForm()) return false;
    if (!FEditLink->PopupForm()->Visible()) return false;
    const rtl::TFreeWatch self(this);
    // A step of the link raising abandons the edit: the cell keeps its text.
    const int rCol = RealColIndex(Col()), row = Row();
    auto abandon = rtl::OnScopeExitCallingOut(
        [this, &self, rCol, row, text = StoredCellText(rCol, row)] {
            if (!self.Gone()) AbandonSpecialEditor(rCol, row, text);
        });
    const bool valid = ValidateSpecialEditorForLeaving();
    abandon.Dismiss();
    if (!valid || self.Gone()) return true;
    HideInplaceEdit();
    return self.Gone();
}

// ------------------------------------------------------------ entry points

void TExStringGrid::ShowInplaceEdit()
{
    if (HasClickControl(RealColIndex(Col()), Row())) return;
    // The scroll's handler may free the grid.
    const rtl::TFreeWatch self(this);
    if (Row() < TopRow()) SetTopRow(Row());
    if (!self.Gone() && Col() < LeftCol()) SetLeftCol(Col());
    if (!self.Gone()) ShowEditor();
}

void TExStringGrid::HideInplaceEdit()
{
    if (!EditMode() && !FSpecialEditor) return;
    // Closing the editor reaches handlers told of the edit's end, which may
    // free the grid.
    rtl::TFreeWatch self(this);
    HideEditor();
    if (self.Gone()) return;
    if (FSpecialEditor) HideSpecialEditor(FEditCell.X, FEditCell.Y);
    if (self.Gone()) return;
    FEditMode = false;
    FCellCache = StoredCellText(RealColIndex(Col()), Row());
    ReselectCurrentCell();
}

void TExStringGrid::CloseEditorsBeforeMove()
{
    rtl::TFreeWatch self(this);  // the edit's end may reach a handler freeing the grid
    if (FSpecialEditor) HideInplaceEdit();
    else HideEditor();
    if (self.Gone()) return;
    if (FCtrlEditing && !FCtrlType.empty()) InlineControlExit(this);
    if (self.Gone()) return;
    EndSpecialEdit();
}

bool TExStringGrid::EndOpenEdit()
{
    if (!AnEditorOpen()) return true;
    rtl::TFreeWatch self(this);
    // The edit's start, as the close may remember the cell anew.
    const int col = FOldCol, row = FOldRow;
    const std::string began = FOldCellText;
    const int recorded = UndoRedo() ? UndoRedo()->Items()->Count() : 0;
    CloseEditorsBeforeMove();
    if (self.Gone()) return false;
    // The closed editor's value is in its cell; unless the close recorded
    // it, it is validated and recorded now as Enter would, so that it is
    // the latest change in the history.
    const bool recordedByClose = UndoRedo() && UndoRedo()->Items()->Count() != recorded;
    if (!recordedByClose && !FValidating && row >= 0 && row < RowCount() && col >= 0 && col < ColCount()) {
        const std::string stored = StoredCellText(RealColIndex(col), row);
        if (stored != began) {
            FOldCol = col;
            FOldRow = row;
            FOldCellText = began;
            FEditing = true;
            ValidateLeftEdit(stored, false);
            if (self.Gone()) return false;
        }
    }
    EndSpecialEdit();
    return !AnEditorOpen();
}

// A special editor's edit stays open past its control until the current
// cell is left, which checks the stored text against the text the edit
// began with.  Rows or columns about to move end it as Enter does (a
// changed value is in its cell): the check, made later, would read another
// cell at the edited place and write over it.
void TExStringGrid::EndSpecialEdit()
{
    if (FEditing && !FSpecialEditor && !IsTextEditorKind(FEditControl)) FEditing = false;
}

void TExStringGrid::ShowCellEdit() { Perform(gui::WM_KEYDOWN, gui::VK_F2, 0); }

void TExStringGrid::DoneInplaceEdit(uint16_t key, gui::TShiftState shift)
{
    // Each step reaches handlers told of the edit's end or of the move,
    // which may free the grid: then nothing of it is touched.
    rtl::TFreeWatch self(this);
    rtl::TRestoreWhileThere blockFocus(self, FBlockFocus, true);
    FEditing = false;
    HideInplaceEdit();
    if (self.Gone()) return;
    if (FNavigation->AppendOnArrowDown() && key == gui::VK_DOWN && Row() == LastDataRow()) AutoAddRow();
    if (self.Gone()) return;
    if (key == gui::VK_TAB || (key >= gui::VK_LEFT && key <= gui::VK_DOWN)) {
        uint16_t k = key;
        KeyDown(k, shift);
    }
    if (self.Gone()) return;
    const bool alwaysEdit = FNavigation->AlwaysEdit();
    FNavigation->SetAlwaysEdit(false);
    auto keepAlwaysEdit = rtl::OnScopeExit([this, &self, alwaysEdit] {
        if (!self.Gone()) FNavigation->SetAlwaysEdit(alwaysEdit);
    });
    if (CanFocus()) SetFocus();
    if (!self.Gone() && key == gui::VK_RETURN) AdvanceToNextCell(Col(), Row(), true, false, true, true, false);
}

void TExStringGrid::StoreEditorText(int aCol, int aRow, const std::string& value)
{
    // The edit-text handler may free the grid (the caller's watch sees it).
    const rtl::TFreeWatch self(this);
    SetEditText(RealToDisplayCol(aCol), aRow, value);
    if (!self.Gone()) SetCellText(aCol, aRow, value);
}

std::string TExStringGrid::DoEllipsClick(const std::string& text)
{
    std::string s = text;
    if (const auto handler = OnEllipsClick) handler(this, Col(), Row(), s);
    return s;
}

gui::TRect TExStringGrid::EditorCellRect(int aCol, int aRow)
{
    gui::TRect r = CellRect(aCol, aRow);
    if (r.IsEmpty()) r = gui::TCustomGrid::CellRect(aCol, aRow);
    return r;
}

// --------------------------------------------------------- show and hide

// Opens the special editor of a cell (ACol display column): the cell's
// look gives the editor its colours, then one step per editor type places,
// fills and focuses the grid's control for it.  A friend of the grid.
// Every handler asked on the way (the editor's properties, the cell's text,
// the focus moving, the start key) may free the grid: each step stops there.
class TSpecialEditorOpener {
public:
    TSpecialEditorOpener(TExStringGrid& g, int col, int row)
        : grid(g), self(&g), aCol(col), aRow(row), r(g.EditorCellRect(col, row)), w(r.Width() - 1),
          h(r.Height() - 1), rCol(g.RealColIndex(col))
    {
    }

    // The grid was freed by a handler asked while opening.
    bool Gone() const { return self.Gone(); }

    void Open()
    {
        CellLook();
        if (Gone()) return;
        grid.FEditCtrl = nullptr;
        if (grid.FEditControl != TEditorType::edCustom) grid.FLastValidation = true;
        grid.FEditMode = true;
        grid.FEditCell = {grid.Col(), grid.Row()};
        flatLook = grid.FLook == TGridLook::glSoft ||
                   (static_cast<int>(grid.FLook) >= 3 && static_cast<int>(grid.FLook) <= 8);
        switch (grid.FEditControl) {
        case TEditorType::edSpinEdit:
        case TEditorType::edFloatSpinEdit:
        case TEditorType::edTimeSpinEdit:
        case TEditorType::edDateSpinEdit:
            Spin();
            break;
        case TEditorType::edComboEdit:
        case TEditorType::edComboList:
            Combo();
            break;
        case TEditorType::edEditBtn:
        case TEditorType::edNumericEditBtn:
        case TEditorType::edFloatEditBtn:
            EditButton();
            break;
        case TEditorType::edCheckBox:
            CheckBox();
            break;
        case TEditorType::edDateEdit:
        case TEditorType::edDateEditUpDown:
        case TEditorType::edTimeEdit:
            DatePicker();
            break;
        case TEditorType::edButton:
            Button();
            break;
        case TEditorType::edUnitEditBtn:
            UnitEditButton();
            break;
        case TEditorType::edCustom:
            EditLink();
            break;
        case TEditorType::edRichEdit:
            RichEdit();
            break;
        case TEditorType::edDateTimeEdit:
            DateTimePicker();
            break;
        default: break;
        }
        if (Gone()) return;
        grid.FStartEditChar = 0;
        // A type without a control of its own (or without the date pickers)
        // leaves the grid editing with nothing to close.
        if (!grid.FEditCtrl && grid.FEditControl != TEditorType::edCheckBox)
            grid.FSpecialEditor = grid.FEditActive = false;
    }

private:
    // The cell's visual properties: the editor's colour and font.
    void CellLook() { grid.EditorLook(aCol, grid.Row(), brush, font); }

    void Colour(gui::TWinControl* c)
    {
        c->SetColor(brush.Color());
        c->SetFont(&font);
    }

    // The character that started the edit goes through the control's own
    // filter and replaces the text (a posted WM_CHAR would not reach a
    // native window here).
    void PostStart(gui::TWinControl* c)
    {
        if (!grid.FStartEditChar || !c) return;
        char16_t k = grid.FStartEditChar;
        grid.FStartEditChar = 0;
        c->KeyPress(k);
        if (Gone() || !k) return;
        const std::string typed = rtl::UTF16ToUTF8(std::u16string(1, k));
        if (auto* e = dynamic_cast<gui::TCustomEdit*>(c)) {
            e->SelectAll();
            e->SetSelText(typed);
        } else if (auto* cb = dynamic_cast<gui::TCustomComboBox*>(c);
                   cb && cb->Style() != gui::TComboBoxStyle::csDropDownList) {
            cb->SetText(typed);
            cb->SetSelStart(1);
        }
    }

    // The editor holds its cell's value: what it stores unless changed.
    void Filled()
    {
        grid.FEditorFilledValue = grid.SpecialEditorValue();
        grid.FSpecialEditorStoredChange = false;
    }

    // False when the handler freed the grid.
    bool FireProp()
    {
        if (const auto handler = grid.OnGetEditorProp) handler(&grid, rCol, aRow, grid.FEditLink);
        return !Gone();
    }

    // The cell's text for its editor; nullopt when a handler asked freed the grid.
    std::optional<std::string> EditText()
    {
        std::string text = grid.GetEditText(aCol, aRow);
        if (Gone()) return std::nullopt;
        return text;
    }

    // Focuses the filled editor, which then holds its cell's value; false
    // when a handler told of the focus moving freed the grid.
    bool Focus(gui::TWinControl* c)
    {
        if (c->CanFocus()) c->SetFocus();
        if (Gone()) return false;
        Filled();
        return true;
    }

    // Spin types: the leading integer, the float, the time text or the date of the cell; a click on an
    // always-visible spin button takes its step at once.
    void Spin()
    {
        TGridSpin* s = grid.EditSpin();
        s->ReCreate();
        s->SetBounds(r.Left, r.Top, w, h);
        s->SetVisible(true);
        s->SetEnabled(true);
        Colour(s);
        s->SetExcelStyleDecimalSeparator(grid.ExcelStyleDecimalSeparator());
        s->SetIsWinXP(grid.FIsWinXP);
        if (!FireProp()) return;
        const std::optional<std::string> edited = EditText();
        if (!edited) return;
        const std::string& text = *edited;
        grid.SetNoEditChange(true);
        if (grid.FEditControl == TEditorType::edSpinEdit) {
            s->SetSpinType(gridbase::TGrdSpinType::sptNormal);
            // The leading integer of the text.
            size_t i = 0;
            std::string digits;
            while (i < text.size() && text[i] == ' ') ++i;
            if (i < text.size() && (text[i] == '-' || text[i] == '+')) digits += text[i++];
            while (i < text.size() && text[i] >= '0' && text[i] <= '9') digits += text[i++];
            int v = 0;
            // A text that holds no integer (or one past int) shows as it is:
            // no step turns it into a number, and the cell keeps it.
            if (ReadInt(digits, v) || Blank(text)) s->SetValue(v);
            else s->SetText(text);
        } else if (grid.FEditControl == TEditorType::edFloatSpinEdit) {
            s->SetSpinType(gridbase::TGrdSpinType::sptFloat);
            double v = 0;
            const bool number = rtl::TryStrToFloat(gridbase::ExtractNumberText(text), v) && std::isfinite(v);
            if (number || Blank(text)) s->SetFloatValue(number ? v : 0);
            else s->SetText(text);
        } else if (grid.FEditControl == TEditorType::edTimeSpinEdit) {
            s->SetSpinType(gridbase::TGrdSpinType::sptTime);
            s->SetText(text);
        } else {
            rtl::TDateTime d = 0;
            if (!TryStrToGridDateTime(text, d, false)) d = rtl::Now();
            s->SetSpinType(gridbase::TGrdSpinType::sptDate);
            s->SetDateValue(d);
        }
        grid.SetNoEditChange(false);
        if (!Focus(s)) return;
        PostStart(s);
        if (Gone()) return;
        if (grid.FSpinUpClick) s->StepUp(false);
        if (Gone()) return;
        if (grid.FSpinDnClick) s->StepDown(false);
        if (Gone()) return;
        grid.FSpinUpClick = grid.FSpinDnClick = false;
        grid.FEditCtrl = s;
    }

    // Combos: the editable one takes the text; the list selects the cell's item (or ComboIdx, or the
    // first item with the change events).
    void Combo()
    {
        if (!FireProp()) return;
        TGridCombo* c = grid.EditCombo();
        const bool list = grid.FEditControl == TEditorType::edComboList;
        c->SetBounds(r.Left, r.Top, 0, 0);
        c->SetEnabled(true);
        c->SetDroppedDown(false);
        c->SetStyle(list ? gui::TComboBoxStyle::csDropDownList : gui::TComboBoxStyle::csDropDown);
        bool firstItem = false;
        grid.SetNoEditChange(true);
        if (list) {
            const std::string cellText = grid.GetCellText(rCol, aRow);
            if (Gone()) return;
            int idx = c->Items()->IndexOf(cellText);
            if (idx < 0) {
                if (grid.ComboIdx() == -1) {
                    idx = c->Items()->Count() > 0 ? 0 : -1;
                    firstItem = true;
                } else {
                    idx = grid.ComboIdx();
                }
            }
            c->SetItemIndex(idx);
        }
        c->SetItemHeight(std::max(1, h - 6));
        c->SetBounds(r.Left, r.Top, w, h);
        if (!list) {
            const std::optional<std::string> text = EditText();
            if (!text) return;
            c->SetText(*text);
            c->SetMaxLength(grid.MaxComboLength());
        }
        Colour(c);
        c->SetVisible(true);
        c->SetFlat(flatLook);
        c->SetEtched(flatLook);
        c->SetIsWinXP(grid.FIsWinXP);
        grid.SetNoEditChange(false);
        if (grid.Navigation()->AutoComboDropSize()) c->SizeDropDownWidth();
        else if (c->DropWidth() > 0) c->Perform(gui::CB_SETDROPPEDWIDTH, static_cast<gui::WPARAM>(c->DropWidth()), 0);
        if (c->CanFocus()) c->SetFocus();
        if (Gone()) return;
        if (grid.MouseActions()->DirectComboDrop() || grid.ControlLook()->DropDownAlwaysVisible())
            c->SetDroppedDown(true);
        if (Gone()) return;
        Filled();
        if (firstItem && c->Items()->Count() > 0) {
            if (const auto handler = grid.OnComboChange) handler(&grid, rCol, aRow, 0, c->Items()->Strings(0));
            if (Gone()) return;
            if (const auto handler = grid.OnComboObjectChange)
                handler(&grid, rCol, aRow, 0, c->Items()->Strings(0), c->Items()->Objects(0));
            if (Gone()) return;
        }
        PostStart(c);
        if (Gone()) return;
        grid.FEditCtrl = c;
    }

    // The edit with an ellipsis button (also for numbers and floats).
    void EditButton()
    {
        TGridEditBtn* e = grid.EditBtn();
        e->ReCreate();
        e->SetBounds(r.Left, r.Top, w, h);
        const std::optional<std::string> text = EditText();
        if (!text) return;
        grid.SetNoEditChange(true);
        e->SetText(*text);
        grid.SetNoEditChange(false);
        e->SetMaxLength(grid.MaxEditLength());
        e->SetIsWinXP(grid.FIsWinXP);
        e->SetVisible(true);
        e->SetEnabled(true);
        Colour(e);
        if (e->CanFocus()) e->SetFocus();
        if (Gone()) return;
        e->SetSelStart(static_cast<int>(rtl::UTF8ToUTF16(e->Text()).size()));
        Filled();
        PostStart(e);
        if (Gone()) return;
        grid.FEditCtrl = e;
    }

    // The check box editor: the cell's text as caption, unchecked.
    void CheckBox()
    {
        TGridCheckBox* c = grid.EditCheck();
        c->ReCreate();
        c->SetBounds(r.Left, r.Top, w, h);
        const std::optional<std::string> text = EditText();
        if (!text) return;
        c->SetCaption(*text);
        c->SetEnabled(true);
        c->SetChecked(false);
        c->SetVisible(true);
        c->SetColor(brush.Color());
        if (c->CanFocus()) c->SetFocus();
    }

    // Date and time pickers (only with the date pickers available): the cell's date or time, Now when it
    // does not convert; DirectDateDrop opens the calendar.
    void DatePicker()
    {
        if (!GridComCtrlsOK()) return;
        TGridDatePicker* d = grid.EditDate();
        d->ReCreate();
        const std::optional<std::string> edited = EditText();
        if (!edited) return;
        const std::string& text = *edited;
        const bool time = grid.FEditControl == TEditorType::edTimeEdit;
        rtl::TDateTime v = rtl::Now();
        if (time) {
            rtl::TDateTime t = 0;
            if (!text.empty() && TryStrToGridDateTime(text, t, true)) v = t;
            d->SetKind(gui::TDateTimeKind::dtkTime);
            d->SetTime(v);
        } else {
            if (const auto handler = grid.OnCustomStrToDate) {
                handler(&grid, text, v);
                if (Gone()) return;
            } else if (rtl::TDateTime t = 0; TryStrToGridDateTime(text, t, false)) v = t;
            d->SetKind(gui::TDateTimeKind::dtkDate);
            d->SetDateMode(grid.FEditControl == TEditorType::edDateEditUpDown ? gui::TDTDateMode::dmUpDown
                                                                          : gui::TDTDateMode::dmComboBox);
            d->SetDateTime(v);
        }
        d->SetBounds(r.Left, r.Top, w, h);
        d->SetEnabled(true);
        d->SetVisible(true);
        Colour(d);
        if (!Focus(d)) return;
        if (!time && grid.MouseActions()->DirectDateDrop()) d->Perform(gui::WM_KEYDOWN, gui::VK_F4, 0);
        if (Gone()) return;
        PostStart(d);
        if (Gone()) return;
        grid.FEditCtrl = d;
    }

    // A push button, one pixel larger than the cell on every side.
    void Button()
    {
        TGridButton* b = grid.GridButton();
        b->ReCreate();
        b->SetBounds(r.Left - 1, r.Top - 1, w + 2, h + 2);
        const std::optional<std::string> text = EditText();
        if (!text) return;
        b->SetCaption(*text);
        b->SetVisible(true);
        b->SetEnabled(true);
        if (b->CanFocus()) b->SetFocus();
        if (Gone()) return;
        grid.FEditCtrl = b;
    }

    // The unit editor: the number and the unit split from the text.
    void UnitEditButton()
    {
        TGridUnitEditBtn* u = grid.UnitEditBtn();
        u->ReCreate();
        u->SetBounds(r.Left, r.Top, w, h);
        u->SetMaxLength(grid.MaxEditLength());
        u->SetIsWinXP(grid.FIsWinXP);
        const std::optional<std::string> text = EditText();
        if (!text) return;
        std::string number, unit;
        grid.SplitUnitText(*text, number, unit);
        grid.SetNoEditChange(true);
        u->SetText(number);
        u->SetUnitID(unit);
        // Room for the unit after the value.
        grid.Canvas()->SetFont(&font);
        u->SetUnitSpace(std::max(u->UnitSpace(), grid.Canvas()->TextWidth(unit) + 6));
        grid.SetNoEditChange(false);
        u->SetVisible(true);
        u->SetEnabled(true);
        Colour(u);
        if (u->CanFocus()) u->SetFocus();
        if (Gone()) return;
        u->SetSelStart(static_cast<int>(rtl::UTF8ToUTF16(u->Text()).size()));
        Filled();
        PostStart(u);
        if (Gone()) return;
        grid.FEditCtrl = u;
    }

    // The edit link's editor, in place or in its pop-up form.
    void EditLink()
    {
        TEditLink* link = grid.FEditLink;
        if (!link) return;
        link->SetGrid(&grid);
        link->SetEditCell({rCol, aRow});
        if (link->EditStyle == TEditStyle::esPopup) {
            if (link->AutoPopupWidth) link->PopupWidth = r.Width();
            if (!link->PopupForm()) {
                auto* f = new gui::TForm(&grid);
                f->SetName("gridform");
                // Tab in the pop-up is the link's key, as it is in the cell:
                // the form's own focus move would keep the edit open.
                f->WindowProc = [g = &grid, own = f->WindowProc](gui::TMessage& m) {
                    if (m.Msg == gui::CM_DIALOGKEY && m.WParam == gui::VK_TAB && g->PopupLinkTab(m)) return;
                    own(m);
                };
                link->SetPopupForm(f);
            }
            gui::TForm* f = link->PopupForm();
            gui::TPoint at{link->PopupLeft, link->PopupTop};
            if (at.X == -1 || at.Y == -1) at = grid.ClientToScreen({r.Left, r.Top});
            f->OnDeactivate = [link](rtl::TObject* s) { link->FormExit(s); };
            f->SetBorderStyle(gui::TBorderStyle::bsNone);
            f->SetFormStyle(gui::TFormStyle::fsStayOnTop);
            f->SetBounds(at.X, at.Y, link->PopupWidth, link->PopupHeight);
            f->Show();
            f->SetBounds(at.X, at.Y, link->PopupWidth, link->PopupHeight);
            link->CreateEditor(f);
            link->SetRect({0, 0, link->PopupWidth, link->PopupHeight});
        } else {
            link->CreateEditor(&grid);
            link->SetRect(r);
        }
        link->SetVisible(true);
        link->SetCellProps(brush.Color(), &font);
        link->SetProperties();
        if (!FireProp()) return;
        const std::optional<std::string> text = EditText();
        if (!text) return;
        link->SetEditorValue(*text);
        link->SetFocus(true);
        if (Gone()) return;
        grid.FEditActive = true;
        Filled();
        if (gui::TWinControl* c = link->GetEditControl()) PostStart(c);
        if (Gone()) return;
        grid.FEditCtrl = link->GetEditControl();
    }

    // The inplace rich editor, filled with the cell's rich text.
    void RichEdit()
    {
        TExRichEdit* re = grid.InplaceRichEdit();
        re->SetParent(&grid);
        re->SetBounds(r.Left, r.Top, w, h);
        {
            // Filling the editor does not grow the row, however the filling ends.
            re->Lock();
            auto unlock = rtl::OnScopeExitCallingOut([this, re] {
                if (!Gone()) re->Unlock();
            });
            grid.CellToRich(rCol, aRow, re);
            if (Gone()) return;
            if (grid.Navigation()->EditSelectAll()) re->SelectAll();
            if (Gone()) return;
            re->SetVisible(true);
            re->SetEnabled(true);
            gui::TRect format{2, 2, w - 2, h - 2};
            re->Perform(gui::EM_SETRECT, 0, reinterpret_cast<gui::LPARAM>(&format));
            Colour(re);
            if (!Focus(re)) return;
            PostStart(re);
        }
        if (Gone()) return;
        grid.FEditCtrl = re;
    }

    // The date-and-time picker.
    void DateTimePicker()
    {
        if (!GridComCtrlsOK()) return;
        const std::optional<std::string> text = EditText();
        if (!text) return;
        rtl::TDateTime v = 0;
        if (!TryStrToGridDateTime(*text, v, false)) v = rtl::Now();
        grid.FOriginalDateTime = v;
        TGridDateTimePicker* d = grid.EditDateTime();
        d->ReCreate();
        d->SetKind(gridbase::TExDateTimeKind::dkDateTime);
        d->SetDateTime(v);
        d->SetBounds(r.Left, r.Top, w, std::max(h, d->Height()));
        d->SetEnabled(true);
        d->SetVisible(true);
        Colour(d);
        if (!Focus(d)) return;
        grid.FEditCtrl = d;
    }

    TExStringGrid& grid;
    const rtl::TFreeWatch self;
    const int aCol, aRow;
    const gui::TRect r;
    const int w, h, rCol;
    gui::TBrush brush;
    gui::TFont font;
    bool flatLook = false;
};

void TExStringGrid::ShowSpecialEditor(int aCol, int aRow)
{
    FEditing = FSpecialEditor = FEditActive = true;
    const int rCol = RealColIndex(aCol);
    auto abandon = rtl::OnScopeExitCallingOut(
        [this, rCol, aRow, text = StoredCellText(rCol, aRow)] { AbandonSpecialEditor(rCol, aRow, text); });
    TSpecialEditorOpener(*this, aCol, aRow).Open();
    abandon.Dismiss();
}

// Flags and the grid's own controls first (no call-out), then the cell's
// text and the link, whose steps may raise again.  The pop-up form is
// hidden without its deactivation, which would store the link's value.
void TExStringGrid::AbandonSpecialEditor(int aCol, int aRow, const std::string& text)
{
    FEditing = FSpecialEditor = FEditActive = FEditMode = false;
    FEditCtrl = nullptr;
    gui::TWinControl* const own[] = {FEditSpin, FEditCombo, FEditCheck,    FEditBtn,         FUnitEditBtn,
                                     FEditDate, FGridButton, FEditDateTime, FInplaceRichEdit};
    for (gui::TWinControl* c : own)
        if (c && c->Visible()) {
            c->SetEnabled(false);
            c->SetVisible(false);
        }
    if (StoredCellText(aCol, aRow) != text) SetCellText(aCol, aRow, text);
    if (FEditControl != TEditorType::edCustom || !FEditLink) return;
    if (FEditLink->EditStyle == TEditStyle::esPopup) {
        if (gui::TForm* f = FEditLink->PopupForm()) {
            f->OnDeactivate = nullptr;
            f->Hide();
        }
        return;
    }
    FEditLink->RestoreWinProc();
}

void TExStringGrid::CancelSpecialEditor()
{
    FCancelEdit = true;
    struct TReset {
        bool& Flag;
        ~TReset() { Flag = false; }
    } reset{FCancelEdit};
    HideInplaceEdit();
}

std::string TExStringGrid::StoredCellText(int aCol, int aRow)
{
    const gui::TPoint b = BaseCell(aCol, aRow);
    return GetRawCellText(b.X, b.Y);
}

bool TExStringGrid::SpecialEditorReadable()
{
    switch (FEditControl) {
    case TEditorType::edSpinEdit:
    case TEditorType::edFloatSpinEdit:
    case TEditorType::edTimeSpinEdit:
    case TEditorType::edDateSpinEdit: return EditSpin()->TextReads();
    default: return true;
    }
}

bool TExStringGrid::ValidateSpecialEditorForLeaving() { return ValidateForLeaving(this, SpecialEditorValue()); }

bool TExStringGrid::ValidateLeftEdit(const std::string& value, bool unchanged)
{
    rtl::TFreeWatch self(this);  // the validation's handlers may free the grid
    rtl::TRestoreWhileThere mark(self, FValidatingUnchanged, unchanged);
    return ValidateCell(value);
}

std::string TExStringGrid::SpecialEditorValue()
{
    switch (FEditControl) {
    case TEditorType::edSpinEdit: return std::to_string(EditSpin()->Value());
    case TEditorType::edFloatSpinEdit:
        return rtl::Format(rtl::FormatSettings(), FloatFormat(), {EditSpin()->FloatValue()});
    case TEditorType::edTimeSpinEdit: return EditSpin()->Text();
    case TEditorType::edDateSpinEdit: {
        // The text the date writer stores; a text that does not read as
        // a date is itself (it is refused, never stored as a date).
        TGridSpin* s = EditSpin();
        if (!s->TextReads()) return s->Text();
        const double v = s->DateValue();
        return v > 0 || ShowNullDates() ? rtl::DateToStr(v) : std::string();
    }
    case TEditorType::edComboEdit:
    case TEditorType::edComboList: return EditCombo()->Text();
    case TEditorType::edEditBtn:
    case TEditorType::edNumericEditBtn:
    case TEditorType::edFloatEditBtn: return EditBtn()->Text();
    case TEditorType::edDateEdit:
    case TEditorType::edDateEditUpDown:
    case TEditorType::edTimeEdit:
        if (!GridComCtrlsOK()) return std::string();
        return EditDate()->Checked() ? EditDate()->DisplayText() : std::string();
    case TEditorType::edDateTimeEdit: {
        if (!GridComCtrlsOK()) return std::string();
        TGridDateTimePicker* d = EditDateTime();
        const auto& fs = rtl::FormatSettings();
        return d->Checked() ? rtl::FormatDateTime(fs.ShortDateFormat + " " + fs.ShortTimeFormat, d->GetDateTime())
                            : std::string();
    }
    case TEditorType::edUnitEditBtn: return UnitEditBtn()->Text() + UnitEditBtn()->UnitID();
    case TEditorType::edCustom: return FEditLink ? FEditLink->GetEditorValue() : std::string();
    case TEditorType::edRichEdit: return FInplaceRichEdit ? RichToString(FInplaceRichEdit) : std::string();
    default: return std::string();
    }
}

// The open editor holds the keyboard: focused in its form, and a link's
// pop-up form the active one (a pop-up that lost the activation to another
// control gives the grid no focus as it closes).
bool TExStringGrid::SpecialEditorHasFocus() const
{
    if (!FEditCtrl || !FEditCtrl->Focused()) return false;
    if (FEditControl != TEditorType::edCustom || !FEditLink || FEditLink->EditStyle != TEditStyle::esPopup) return true;
    return gui::Screen->ActiveForm() == FEditLink->PopupForm();
}

// Closing a special editor: its value goes into the cell when it was
// changed since the editor was filled; Esc (FCancelEdit) writes nothing and
// puts back the stored text the cell had when editing began.
void TExStringGrid::HideSpecialEditor(int aCol, int aRow)
{
    FSpecialEditor = false;
    // A handler told of the value or of the edit's end may free the grid.
    rtl::TFreeWatch self(this);
    // The closing control's focus loss is not an edit's end; the editing
    // is over however the closing ends (a done handler may raise).
    auto blockKill = rtl::OnScopeExit([this, &self] {
        if (self.Gone()) return;
        FBlockKill = false;
        FEditActive = false;
    });
    FBlockKill = true;
    FStartEditChar = 0;
    const int rCol = RealColIndex(aCol);
    const bool hadFocus = SpecialEditorHasFocus();
    auto close = [&](gui::TWinControl* c) {
        c->SetEnabled(false);
        c->SetVisible(false);
    };
    const bool cancel = FCancelEdit;
    // Read where the value is final (a dropped calendar closed up first).
    auto changed = [&] { return !cancel && SpecialEditorValue() != FEditorFilledValue; };
    // Each handler told of the value or of the closing may free the grid:
    // the steps after it run only while the grid is there.
    auto store = [&](const std::string& value) {
        if (!changed()) return true;
        FSpecialEditorStoredChange = true;
        StoreEditorText(rCol, aRow, value);
        return !self.Gone();
    };
    switch (FEditControl) {
    case TEditorType::edSpinEdit:
    case TEditorType::edFloatSpinEdit:
    case TEditorType::edTimeSpinEdit:
    case TEditorType::edDateSpinEdit: {
        FEditMode = false;
        TGridSpin* s = EditSpin();
        const bool keep = changed() && SpecialEditorReadable();  // the cell keeps its value
        FSpecialEditorStoredChange = keep;
        if (keep && FEditControl == TEditorType::edSpinEdit) SetCellInteger(rCol, aRow, s->Value());
        else if (keep && FEditControl == TEditorType::edFloatSpinEdit) SetCellFloat(rCol, aRow, s->FloatValue());
        else if (keep && FEditControl == TEditorType::edTimeSpinEdit) StoreEditorText(rCol, aRow, s->Text());
        else if (keep) SetDates(rCol, aRow, s->DateValue());  // an empty cell for a null date unless ShowNullDates
        if (self.Gone()) return;
        close(s);
        break;
    }
    case TEditorType::edComboEdit:
    case TEditorType::edComboList:
        if (FEditMode) {
            FEditMode = false;
            if (!store(EditCombo()->Text())) return;
            EditCombo()->SetDroppedDown(false);
            if (self.Gone()) return;
            close(EditCombo());
        }
        break;
    case TEditorType::edEditBtn:
    case TEditorType::edNumericEditBtn:
    case TEditorType::edFloatEditBtn:
        if (FEditMode) {
            FEditMode = false;
            if (!store(EditBtn()->Text())) return;
            close(EditBtn());
        }
        break;
    case TEditorType::edCheckBox:
        close(EditCheck());
        FEditMode = false;
        break;
    case TEditorType::edDateEdit:
    case TEditorType::edDateEditUpDown:
    case TEditorType::edTimeEdit: {
        if (!GridComCtrlsOK()) break;
        TGridDatePicker* d = EditDate();
        if (d->DroppedDown()) d->CloseUp();
        if (self.Gone() || !store(d->Checked() ? d->DisplayText() : std::string())) return;
        FEditMode = false;
        close(d);
        break;
    }
    case TEditorType::edButton:
        close(GridButton());
        FEditMode = false;
        break;
    case TEditorType::edUnitEditBtn:
        if (!store(UnitEditBtn()->Text() + UnitEditBtn()->UnitID())) return;
        close(UnitEditBtn());
        FEditMode = false;
        break;
    case TEditorType::edCustom:
        if (FEditLink) {
            // A raising step of the caller's link: its editor closes all
            // the same and the cell keeps the text it had before the edit.
            auto abandon = rtl::OnScopeExitCallingOut(
                [this, rCol, aRow] { AbandonSpecialEditor(rCol, aRow, FCellCache); });
            if (!cancel && !store(FEditLink->GetEditorValue())) {
                abandon.Dismiss();
                return;
            }
            if (FEditLink->EditStyle != TEditStyle::esPopup) FEditLink->SetVisible(false);
            else FEditLink->ClosePopup();
            if (self.Gone()) return;
            FEditLink->RestoreWinProc();
            abandon.Dismiss();
            FEditMode = false;
        }
        break;
    case TEditorType::edRichEdit:
        if (FInplaceRichEdit) {
            if (!store(RichToString(FInplaceRichEdit))) return;
            close(FInplaceRichEdit);
        }
        FEditMode = false;
        break;
    case TEditorType::edDateTimeEdit: {
        if (!GridComCtrlsOK()) break;
        TGridDateTimePicker* d = EditDateTime();
        if (!store(SpecialEditorValue())) return;
        FEditMode = false;
        close(d);
        break;
    }
    default: break;
    }
    if (self.Gone()) return;
    FEditCtrl = nullptr;
    // A cancelled edit leaves the text the cell had when editing began (a
    // check box or button may have written while it was open).
    if (cancel && StoredCellText(rCol, aRow) != FCellCache) SetCellText(rCol, aRow, FCellCache);
    if (self.Gone()) return;
    // The focus coming back asks the grid's enter and selection handlers.
    if (hadFocus && CanFocus()) SetFocus();
    if (self.Gone()) return;
    if (FEditControl != TEditorType::edNormal && FEditActive) EditingDone(rCol, aRow);
    if (self.Gone()) return;
    blockKill.Dismiss();
    FBlockKill = false;
    FEditActive = false;
    RepaintCell(aCol, aRow);
}

} // namespace grid
