// TExStringGrid: check boxes, radio buttons and radio groups in cells.
#include <algorithm>

#include "grid/ExGrid.h"
#include "grid/ExGridRunScopes.h"
#include "platform/rtl/Destruction.h"

namespace grid {

namespace {

bool IsCheckKind(TCellType t)
{
    // Radio buttons and radio groups are not check kinds.
    return t == TCellType::ctCheckBox || t == TCellType::ctDataCheckBox || t == TCellType::ctVirtCheckBox ||
           t == TCellType::ctRowCheckBox;
}

bool IsTextCheckKind(TCellType t)
{
    // The two kinds whose state is the cell text compared with the check texts.
    return t == TCellType::ctDataCheckBox || t == TCellType::ctVirtCheckBox;
}

TCellGraphic* GraphicOf(rtl::TObject* slot)
{
    // A slot that is not a TCellProperties, or whose graphic is not a TCellGraphic, gives null.
    if (auto* props = dynamic_cast<TCellProperties*>(slot)) return dynamic_cast<TCellGraphic*>(props->GraphicObject());
    return nullptr;
}

} // namespace

TCellVAlign TExStringGrid::CheckVAlign() const
{
    // Any vertical alignment but center or bottom maps to top.
    switch (VAlignment()) {
    case TVAlignment::vtaCenter:
        return TCellVAlign::vaCenter;
    case TVAlignment::vtaBottom:
        return TCellVAlign::vaBottom;
    default:
        return TCellVAlign::vaTop;
    }
}

void TExStringGrid::RepaintGraphicCell(int aCol, int aRow)
{
    // aCol is a real column; the row is used as given.
    RepaintCell(RealToDisplayCol(aCol), aRow);
}

// --- check boxes -----------------------------------------------------------------

void TExStringGrid::AddCheckBox(int aCol, int aRow, bool state, bool data)
{
    // The bounds count hidden columns and rows, so real indices of hidden cells are accepted.
    if (aCol >= ColCount() + NumHiddenColumns() || aRow >= RowCount() + NumHiddenRows())
        throw rtl::Exception("Invalid cell");
    TCellGraphic* g = CreateCellGraphic(aCol, aRow);
    if (!g) return;  // a handler told of the cell freed the grid
    g->SetCheckBox(state, data, true, TCellHAlign::haBeforeText, CheckVAlign());
    // A plain box keeps its state in the graphic, and the cell's text is not touched.
    if (!data) return;
    // The text and check-text handlers may free the grid: the cell is then
    // left as it is.
    const rtl::TFreeWatch self(this);
    // Keeps header texts for this row only while its text is written.
    THeaderTextsKept headers(*this, aRow, aRow);
    if (self.Gone()) return;
    const std::string text = GetShownCellText(aCol, aRow);
    if (self.Gone()) return;
    const std::string on = CheckTrue();
    if (self.Gone()) return;
    const std::string off = CheckFalse();
    if (self.Gone()) return;
    // A text that already equals one of the check texts is kept: with "yes" as the true text, a
    // cell reading "yes" stays checked even if state is false.
    if (text != on && text != off) SetCellText(aCol, aRow, state ? on : off);
}

void TExStringGrid::AddCheckBoxColumn(int aCol, bool defaultState, bool dataCheckBox)
{
    // The check texts written over the headers are no renames of the groups.
    THeaderTextsKept headers(*this);
    // With CheckAllCheck row 0 gets a box too; otherwise the fixed rows are skipped.
    const int first = MouseActions()->CheckAllCheck() ? 0 : FixedRows();
    const rtl::TFreeWatch self(this);
    // The loop stops as soon as a handler frees the grid.
    for (int r = first; !self.Gone() && r < RowCount(); ++r) AddCheckBox(aCol, r, defaultState, dataCheckBox);
}

void TExStringGrid::RemoveCheckBox(int aCol, int aRow)
{
    const TCellType t = GetCellType(aCol, aRow);
    // Only plain and data boxes are removed; virtual and row boxes stay.
    if (t != TCellType::ctCheckBox && t != TCellType::ctDataCheckBox) return;
    RemoveCellGraphic(aCol, aRow);
    RepaintGraphicCell(aCol, aRow);
}

void TExStringGrid::RemoveCheckBoxColumn(int aCol)
{
    const int first = MouseActions()->CheckAllCheck() ? 0 : FixedRows();
    // HasCheckBox counts all four kinds, but RemoveCheckBox acts only on two of them.
    for (int r = first; r < RowCount(); ++r)
        if (HasCheckBox(aCol, r)) RemoveCheckBox(aCol, r);
}

bool TExStringGrid::HasCheckBox(int aCol, int aRow)
{
    const gui::TPoint b = BaseCell(aCol, aRow);
    // A cell inside a merge answers for its base cell.
    return IsCheckKind(GetCellType(b.X, b.Y));
}

bool TExStringGrid::HasDataCheckBox(int aCol, int aRow)
{
    const gui::TPoint b = BaseCell(aCol, aRow);
    const TCellType t = GetCellType(b.X, b.Y);
    // Row check boxes count as data check boxes here.
    return IsTextCheckKind(t) || t == TCellType::ctRowCheckBox;
}

// A check-text handler that frees the grid leaves the state unknown.
bool TExStringGrid::GetCheckBoxState(int aCol, int aRow, bool& state)
{
    std::string checkTrue;
    const rtl::TFreeWatch self(this);
    // The true text is fetched once, before either branch needs it.
    GetCheckTrue(aCol, aRow, checkTrue);
    if (self.Gone()) return false;
    // Without hidden rows, real and display rows are the same.
    if (NumHiddenRows() == 0) {
        TCellGraphic* g = GetCellGraphic(aCol, aRow);
        if (!g) return false;
        const TCellType t = g->CellType();
        if (t == TCellType::ctCheckBox) state = g->CellBoolean();
        else if (IsTextCheckKind(t)) state = GetShownCellText(aCol, aRow) == checkTrue;
        else if (t == TCellType::ctRowCheckBox && aCol == 0) state = GetRowSelect(aRow);
        else return false;
        return true;
    }
    // With hidden rows aRow counts all rows.
    if (rtl::TObject* slot = GetAllObjects(aCol, aRow)) {
        TCellGraphic* g = GraphicOf(slot);
        if (!g) return false;
        const TCellType t = g->CellType();
        std::string text;
        if (t == TCellType::ctCheckBox) {
            state = g->CellBoolean();
        } else if (IsTextCheckKind(t)) {
            GetAllCells(aCol, aRow, text);
            state = text == checkTrue;
        } else {
            return false;
        }
        return true;
    }
    // A shown row without an object: the graphic the grid makes for its
    // display row (a hidden one has none).
    if (IsHiddenRow(aRow)) return false;
    // The graphic made for the row's display position.
    TCellGraphic* g = GetCellGraphic(aCol, RealToDisplayRow(aRow));
    if (!g) return false;
    if (g->CellType() == TCellType::ctRowCheckBox && aCol == 0) {
        state = g->CellBoolean();
        return true;
    }
    if (IsTextCheckKind(g->CellType())) {
        std::string text;
        GetAllCells(aCol, aRow, text);
        state = text == checkTrue;
        return true;
    }
    return false;
}

bool TExStringGrid::IsChecked(int aCol, int aRow)
{
    bool state = false;
    // An unknown state counts as not checked.
    return GetCheckBoxState(aCol, aRow, state) && state;
}

bool TExStringGrid::SetCheckBoxState(int aCol, int aRow, bool state)
{
    TCellGraphic* g = nullptr;
    // Without hidden rows, the display row is used directly.
    if (NumHiddenRows() == 0) {
        g = GetCellGraphic(aCol, aRow);
    } else {
        // A shown row without an object may still have a graphic the grid
        // makes (the row check boxes): asked of its display row.
        const int real = DisplayToRealRow(aRow);
        rtl::TObject* slot = GetAllObjects(aCol, real);
        // With an object slot the stored graphic is used; otherwise the graphic for aRow.
        g = slot ? GraphicOf(slot) : GetCellGraphic(aCol, aRow);
    }
    if (!g) return false;
    const TCellType t = g->CellType();
    if (t == TCellType::ctCheckBox) {
        g->SetCellBoolean(state);
        // The box's own state changes; its text does not.
        RepaintGraphicCell(aCol, aRow);
        return true;
    }
    if (IsTextCheckKind(t)) {
        std::string text;
        const rtl::TFreeWatch self(this);
        // The check text for the new state is written as the cell text.
        if (state) GetCheckTrue(aCol, aRow, text);
        else GetCheckFalse(aCol, aRow, text);
        if (self.Gone()) return false;
        THeaderTextsKept headers(*this, aRow, aRow);
        SetCellText(aCol, aRow, text);
        return true;
    }
    if (t == TCellType::ctRowCheckBox && aCol == 0) {
        // A row box changes the row's selection flag.
        SetRowSelect(aRow, state);
        return true;
    }
    return false;
}

bool TExStringGrid::ToggleCellCheck(int aCol, int aRow, bool askEditable)
{
    TCellGraphic* g = GetCellGraphic(aCol, aRow);
    if (!g || !IsCheckKind(g->CellType())) return false;
    // Without askEditable, or when checks are always active, the editable question is skipped.
    if (askEditable && !ControlLook()->CheckAlwaysActive() && !AskedEditable(aCol, aRow)) return false;
    std::string checkTrue, checkFalse;
    const rtl::TFreeWatch self(this);  // the check texts' handlers may free the grid
    GetCheckTrue(aCol, aRow, checkTrue);
    // The false text is fetched only if the grid survived the first call.
    if (!self.Gone()) GetCheckFalse(aCol, aRow, checkFalse);
    if (self.Gone()) return false;
    bool before = false;
    const TCellType t = g->CellType();
    if (t == TCellType::ctCheckBox) {
        before = g->CellBoolean();
        g->SetCellBoolean(!before);
    } else if (t == TCellType::ctRowCheckBox) {
        // The check shows the row's selection flag: flip that, never the
        // user's text in column 0.
        before = GetRowSelect(aRow);
        SetRowSelect(aRow, !before);
    } else {
        // A data box counts as checked only when its text equals the true text exactly.
        before = GetShownCellText(aCol, aRow) == checkTrue;
        if (self.Gone()) return false;
        THeaderTextsKept headers(*this, aRow, aRow);
        SetCellText(aCol, aRow, before ? checkFalse : checkTrue);
    }
    RepaintGraphicCell(aCol, aRow);
    // A check box whose state is its text goes into the history as a text;
    // a plain box as a state, which Undo and Redo set in the box (the cell's
    // own text stays).  A row box shows the row's selection flag, which the
    // history does not keep.
    if (UndoRedo() && t == TCellType::ctCheckBox)
        UndoRedo()->RegisterCheckChange(aCol, aRow, before ? checkTrue : checkFalse, before ? checkFalse : checkTrue);
    else if (UndoRedo() && t != TCellType::ctRowCheckBox)
        UndoRedo()->RegisterChange(aCol, aRow, before ? checkTrue : checkFalse, before ? checkFalse : checkTrue);
    return true;
}

// The history replays a plain box's toggle as a check text: the box of the
// keyed row takes the state the text names, in a shown row or in the
// objects a hidden row keeps.
void TExGridState::SetUndoCheckState(unsigned name, int aCol, int aRow, const std::string& value)
{
    auto& grid = static_cast<TExStringGrid&>(*this);
    std::string checkTrue;
    const rtl::TFreeWatch self(&grid);  // the check text's handler may free the grid
    // A row still shown uses the shown cell's box.
    if (aRow != kUndoRowHidden) {
        grid.GetCheckTrue(aCol, aRow, checkTrue);
        if (self.Gone()) return;
        TCellGraphic* g = grid.GetCellGraphic(aCol, aRow);
        if (g && g->CellType() == TCellType::ctCheckBox) grid.SetCheckBoxState(aCol, aRow, value == checkTrue);
        return;
    }
    // Leaves when the keyed row has come back since the change was recorded, since its hidden
    // objects no longer apply.
    if (aCol < 0 || UndoRowOf(name) != kUndoRowHidden) return;
    const int real = FRealRowOfKey[name];
    TGridItem* item = FGridItems->ItemOfRow(real);
    if (!item || aCol >= item->Items()->Count()) return;
    grid.GetCheckTrue(aCol, real, checkTrue);
    // The handler may have replaced the row's item or shortened its cells, so both are checked
    // again.
    if (self.Gone() || item != FGridItems->ItemOfRow(real) || aCol >= item->Items()->Count()) return;
    TCellGraphic* g = GraphicOf(item->Items()->Objects(aCol));
    // Only a plain box is set; another graphic in the slot is left alone.
    if (g && g->CellType() == TCellType::ctCheckBox) g->SetCellBoolean(value == checkTrue);
}

void TExStringGrid::CheckAll(int aCol)
{
    THeaderTextsKept headers(*this);
    // Fixed rows are skipped; each cell's kind decides how its state is set.
    for (int r = FixedRows(); r < RowCount(); ++r) SetCheckBoxState(aCol, r, true);
    // The column is repainted as a whole only when columns are hidden.
    if (NumHiddenColumns() > 0) RepaintCol(RealToDisplayCol(aCol));
}

void TExStringGrid::UnCheckAll(int aCol)
{
    THeaderTextsKept headers(*this);
    // Unlike CheckAll, no column-wide repaint follows.
    for (int r = FixedRows(); r < RowCount(); ++r) SetCheckBoxState(aCol, r, false);
}

bool TExStringGrid::IsInCheckBox(int aCol, int aRow, int xPos, int yPos)
{
    TCellGraphic* g = GetCellGraphic(aCol, aRow);
    if (!g) return false;
    const TCellType t = g->CellType();
    if (!IsCheckKind(t) && t != TCellType::ctRadioButton) return false;
    // Without precise checking, any point in the cell counts as inside the box.
    if (!MouseActions()->PreciseCheckBoxCheck()) return true;
    const int s = ControlLook()->CheckSize();
    const gui::TRect cell = CellRect(DisplColIndex(aCol), aRow);
    gui::TRect box;
    switch (g->CellVAlign()) {
    case TCellVAlign::vaTop:
        box.Top = cell.Top + 2;
        break;
    case TCellVAlign::vaBottom:
        box.Top = cell.Bottom - s - 2;
        break;
    default:
        // For a centered box of size 13 in a cell from 20 to 40, top is 20 + (20 - 13) / 2 = 23
        // and bottom 36.
        box.Top = cell.Top + (cell.Bottom - cell.Top - s) / 2;
        break;
    }
    box.Bottom = box.Top + s;
    // The low byte of the resolved alignment holds the horizontal part.
    const auto ha = static_cast<TAlignment>(ResolveCellAlignment(aCol, aRow) & 0xFF);
    if (ha == TAlignment::taRightJustify) {
        box.Left = cell.Right - s - 2;
        const std::string text = GetShownCellText(aCol, aRow);
        // With right alignment the box sits to the left of the text, moved left by the text's
        // width.
        if (!text.empty()) box.Left -= Canvas()->TextWidth(text);
    } else if (ha == TAlignment::taCenter) {
        box.Left = cell.Left + (cell.Right - cell.Left - s) / 2;
    } else {
        box.Left = cell.Left + 2;
    }
    box.Right = box.Left + s;
    // Right and bottom edges are exclusive.
    return xPos >= box.Left && xPos < box.Right && yPos >= box.Top && yPos < box.Bottom;
}

// --- radio buttons -----------------------------------------------------------------

void TExStringGrid::AddRadioButton(int aCol, int aRow, bool state)
{
    if (aCol >= ColCount() + NumHiddenColumns() || aRow >= RowCount() + NumHiddenRows())
        throw rtl::Exception("Invalid cell");
    if (TCellGraphic* g = CreateCellGraphic(aCol, aRow))
        g->SetRadioButton(state, true, TCellHAlign::haBeforeText, CheckVAlign());
}

void TExStringGrid::AddRadioButtonColumn(int aCol)
{
    const rtl::TFreeWatch self(this);
    // The loop stops as soon as a handler frees the grid.
    for (int r = FixedRows(); !self.Gone() && r < RowCount(); ++r) AddRadioButton(aCol, r, false);
}

void TExStringGrid::RemoveRadioButton(int aCol, int aRow)
{
    if (GetCellType(aCol, aRow) != TCellType::ctRadioButton) return;
    RemoveCellGraphic(aCol, aRow);
    RepaintGraphicCell(aCol, aRow);
}

void TExStringGrid::RemoveRadioButtonColumn(int aCol)
{
    for (int r = FixedRows(); r < RowCount(); ++r)
        if (HasRadioButton(aCol, r)) RemoveRadioButton(aCol, r);
}

bool TExStringGrid::HasRadioButton(int aCol, int aRow)
{
    const gui::TPoint b = BaseCell(aCol, aRow);
    return GetCellType(b.X, b.Y) == TCellType::ctRadioButton;
}

bool TExStringGrid::IsRadioButtonChecked(int aCol, int aRow)
{
    const gui::TPoint b = BaseCell(aCol, aRow);
    const TCellGraphic* g = GetCellGraphic(b.X, b.Y);
    return g && g->CellType() == TCellType::ctRadioButton && g->CellBoolean();
}

bool TExStringGrid::SetRadioButtonState(int aCol, int aRow, bool state)
{
    const gui::TPoint b = BaseCell(aCol, aRow);
    TCellGraphic* g = GetCellGraphic(b.X, b.Y);
    if (!g || g->CellType() != TCellType::ctRadioButton) return false;
    // The cell is repainted only on a change; an unchanged button still returns true.
    if (g->CellBoolean() != state) {
        g->SetCellBoolean(state);
        RepaintGraphicCell(b.X, b.Y);
    }
    return true;
}

void TExStringGrid::SetRadioButtonColumnIndex(int aCol, int index)
{
    // Hidden rows are switched off first, so an index naming no shown row leaves every button off.
    SwitchOffHiddenRadioButtons(aCol);
    for (int r = FixedRows(); r < RowCount(); ++r) SetRadioButtonState(aCol, r, r == index);
}

// A column of radio buttons is one group over all its rows: switching one
// on switches off those of hidden rows too (left on, two would be on when
// the rows come back).
void TExStringGrid::SwitchOffHiddenRadioButtons(int aCol)
{
    // Each of the first NumHiddenRows grid items is read; a missing cell list or a column past its
    // end is skipped.
    for (int i = 0; i < NumHiddenRows(); ++i) {
        const rtl::TStringList* cells = FGridItems->Items(i)->Items();
        if (!cells || aCol < 0 || aCol >= cells->Count()) continue;
        const auto* props = dynamic_cast<const TCellProperties*>(cells->Objects(aCol));
        auto* g = props ? dynamic_cast<TCellGraphic*>(props->GraphicObject()) : nullptr;
        if (g && g->CellType() == TCellType::ctRadioButton) g->SetCellBoolean(false);
    }
}

int TExStringGrid::GetRadioButtonColumnIndex(int aCol)
{
    // The first checked button from the fixed rows down; -1 when none is.
    for (int r = FixedRows(); r < RowCount(); ++r)
        if (IsRadioButtonChecked(aCol, r)) return r;
    return -1;
}

bool TExStringGrid::ToggleCellRadioButton(int aCol, int aRow, bool askEditable)
{
    TCellGraphic* g = GetCellGraphic(aCol, aRow);
    if (!g || g->CellType() != TCellType::ctRadioButton) return false;
    if (askEditable && !ControlLook()->CheckAlwaysActive() && !AskedEditable(aCol, aRow)) return false;
    // Clicking a button that is already on changes nothing but still returns true.
    if (!g->CellBoolean()) {
        g->SetCellBoolean(true);
        RepaintGraphicCell(aCol, aRow);
        SwitchOffHiddenRadioButtons(aCol);
        // Starts at row 0, so fixed-row buttons are switched off too.
        for (int i = 0; i < RowCount(); ++i) {
            if (i == aRow) continue;
            TCellGraphic* other = GetCellGraphic(aCol, i);
            if (other && other->CellType() == TCellType::ctRadioButton && other->CellBoolean()) {
                other->SetCellBoolean(false);
                RepaintGraphicCell(aCol, i);
            }
        }
    }
    return true;
}

// --- radio groups --------------------------------------------------------------------

void TExStringGrid::AddRadio(int aCol, int aRow, int dirRadio, int idxRadio, rtl::TStringList* sl)
{
    TCellGraphic* g = CreateCellGraphic(aCol, aRow);
    if (!g) return;  // a handler told of the cell freed the grid
    g->SetCellType(TCellType::ctRadio);
    g->SetCellBitmap(sl);
    g->SetCellIndex(idxRadio);
    // Any nonzero direction is stored as true.
    g->SetCellBoolean(dirRadio != 0);
    // The angle holds the item count at the time of adding; CreateRadio's new list starts at 0.
    g->SetCellAngle(sl ? sl->Count() : 0);
}

rtl::TStringList* TExStringGrid::CreateRadio(int aCol, int aRow, int dirRadio, int idxRadio)
{
    TCellGraphic* g = CreateCellGraphic(aCol, aRow);
    if (!g) return nullptr;  // a handler told of the cell freed the grid
    auto* list = new rtl::TStringList;
    g->SetCellType(TCellType::ctRadio);
    g->SetCellBitmap(list);
    // Marked as created here; AddRadio, which takes a list from the caller, never sets this mark.
    g->SetCellCreated(true);
    g->SetCellIndex(idxRadio);
    g->SetCellBoolean(dirRadio != 0);
    g->SetCellAngle(0);
    return list;
}

bool TExStringGrid::IsRadio(int aCol, int aRow)
{
    const gui::TPoint b = BaseCell(aCol, aRow);
    return GetCellType(b.X, b.Y) == TCellType::ctRadio;
}

rtl::TStringList* TExStringGrid::GetRadioStrings(int aCol, int aRow)
{
    const gui::TPoint b = BaseCell(aCol, aRow);
    TCellGraphic* g = GetCellGraphic(b.X, b.Y);
    if (!g || g->CellType() != TCellType::ctRadio) return nullptr;
    return dynamic_cast<rtl::TStringList*>(g->CellBitmap());
}

bool TExStringGrid::GetRadioIdx(int aCol, int aRow, int& idxRadio)
{
    TCellGraphic* g = GetCellGraphic(aCol, aRow);
    if (!g) return false;
    // The index is written even when the cell is no radio group; the result tells which case it
    // was.
    idxRadio = g->CellIndex();
    return g->CellType() == TCellType::ctRadio;
}

bool TExStringGrid::SetRadioIdx(int aCol, int aRow, int idxRadio)
{
    TCellGraphic* g = GetCellGraphic(aCol, aRow);
    if (!g || g->CellType() != TCellType::ctRadio) return false;
    // For example, -5 is stored as -1.
    g->SetCellIndex(std::max(idxRadio, -1));  // below -1: none chosen
    RepaintGraphicCell(aCol, aRow);
    return true;
}

void TExStringGrid::RemoveRadio(int aCol, int aRow)
{
    RemoveCellGraphicOfType(aCol, aRow, TCellType::ctRadio);
}

void TExStringGrid::ToggleRadio(int aCol, int aRow, bool askEditable)
{
    TCellGraphic* g = GetCellGraphic(aCol, aRow);
    if (!g || g->CellType() != TCellType::ctRadio) return;
    // The editable question is skipped when radio groups are always active.
    if (askEditable && !ControlLook()->RadioAlwaysActive() && !AskedEditable(aCol, aRow)) return;
    const auto* list = dynamic_cast<const rtl::TStringList*>(g->CellBitmap());
    const int count = list ? list->Count() : 0;
    const rtl::TFreeWatch self(this);  // the display hook may free the grid
    // An index past the list (2^31 - 1 included) starts over at the first.
    const int at = g->CellIndex() >= 0 && g->CellIndex() < count ? g->CellIndex()
                   : g->CellIndex() >= 0                          ? count
                   : (list ? list->IndexOf(GetShownCellText(aCol, aRow)) : -1);
    if (self.Gone()) return;
    int next = at + 1;
    // With 3 items at index 2, next is 3, which wraps to 0; with an empty list, next is 0 and the
    // text becomes empty.
    if (next >= count || next < 0) next = 0;
    // A negative index stays negative, so that cell keeps following its text.
    if (g->CellIndex() >= 0) g->SetCellIndex(next);
    g->SetCellVar(rtl::Variant(static_cast<int32_t>(next)));
    SetCellText(aCol, aRow, next < count ? list->Strings(next) : std::string());
}

} // namespace grid
