// ExGrid: cell controls operated by key and by mouse: Space or a click
// flips a check box, chooses in a radio group or switches a radio button
// on; Enter, Space or a click (press and release) clicks a cell button.
#include "grid/ExGrid.h"
#include "grid/ExGridSettings.h"
#include "platform/rtl/Destruction.h"

namespace grid {

void TExStringGrid::CellControlKey(uint16_t key)
{
    const int row = Row();
    const int rc = RealColIndex(Col());
    if (!HasClickControl(rc, row) && !HasButton(rc, row)) return;
    // A caller's handler (can-edit, a click) may free the grid (or drop
    // the row): nothing more is done with a freed grid.
    const rtl::TFreeWatch self(this);
    bool canEdit = Options().Contains(gui::TGridOption::goEditing) || FMouseActions->RangeSelectAndEdit();
    CanEditBaseCell(rc, row, canEdit);
    if (self.Gone()) return;
    const bool space = key == gui::VK_SPACE;
    if ((canEdit || ControlLook()->CheckAlwaysActive()) && space && HasCheckBox(rc, row)) {
        ToggleCellCheck(rc, row, true);
        if (self.Gone()) return;
        if (ShowModified()->Enabled()) {
            SetRowModified(row, true);
            RepaintCell(0, row);
        }
        bool state = false;
        GetCheckBoxState(rc, DisplayToRealRow(row), state);  // the check texts' handlers
        if (self.Gone()) return;
        if (const auto handler = OnCheckBoxClick) handler(this, rc, row, state);
        if (self.Gone()) return;
    }
    if ((canEdit || ControlLook()->RadioAlwaysActive()) && space && IsRadio(rc, row)) {
        ToggleRadio(rc, row, true);
        if (self.Gone()) return;
        int idx = -1;
        GetRadioIdx(rc, row, idx);
        if (self.Gone()) return;
        if (const auto handler = OnRadioClick) handler(this, rc, row, idx);
        if (self.Gone()) return;
    }
    if ((canEdit || ControlLook()->RadioAlwaysActive()) && space && HasRadioButton(rc, row)) {
        SetRadioButtonColumnIndex(rc, row);
        if (self.Gone()) return;
        if (const auto handler = OnRadioButtonClick) handler(this, rc, row);
        if (self.Gone()) return;
    }
    if (canEdit && HasButton(rc, row)) {
        if (const auto handler = OnButtonClick) handler(this, rc, row);
    }
    if (self.Gone()) return;
    RepaintCell(Col(), row);
}

bool TExStringGrid::CellControlPress(int c, int r, int x, int y)
{
    const int rc = RealColIndex(c);
    const gui::TRect R = CellRect(c, r);
    // A caller's handler (can-edit, the editor's exit, the move) may free
    // the grid: the press ends.
    const rtl::TFreeWatch self(this);
    if (!Designing() && IsRadio(rc, r) && (IsEditable(rc, r) || (!self.Gone() && ControlLook()->RadioAlwaysActive()))) {
        if (!self.Gone()) HideInplaceEdit();
        if (!self.Gone()) ClickRadioGroup(rc, r, x - R.Left, y - R.Top);
        return true;
    }
    if (self.Gone()) return true;
    if (!HasButton(rc, r)) return false;
    HideInplaceEdit();
    if (self.Gone()) return true;
    const bool fixed = IsFixed(c, r);  // IsFixedCell's handler may free the grid too
    if (!self.Gone() && !fixed) MoveColRow(c, r, true, true);
    if (self.Gone()) return true;
    gui::TRect b;
    GetCellControlRect(c, r, b);
    if (!(x >= b.Left && x < b.Right && y >= b.Top && y < b.Bottom)) return false;
    // Held down until the release, which clicks it.
    PushButton(c, r, true);
    FPushedCellButton = {c, r};
    gui::SetCaptureControl(this);
    if (const auto handler = OnClickCell) handler(this, r, c);
    return true;
}

bool TExStringGrid::CellButtonRelease(int c, int r, int x, int y)
{
    const gui::TPoint p = FPushedCellButton;
    FPushedCellButton = {-1, -1};
    gui::SetCaptureControl(nullptr);
    // The button comes up whatever the release; it clicks when released on
    // a cell of a grid that may operate it.
    const bool fixed = p.X < TBaseGrid::FixedCols() || p.Y < TBaseGrid::FixedRows();
    // A fixed cell pressed in as a button holds no button graphic to raise
    // (its check box, say, keeps its state).
    if (!IsNode(p.Y) && HasButton(RealColIndex(p.X), p.Y)) PushButton(p.X, p.Y, false);
    // The can-edit and click handlers may free the grid: the release ends.
    const rtl::TFreeWatch self(this);
    if (c >= 0 && r >= 0 &&
        (ControlLook()->NoDisabledButtonLook() || IsEditable(RealColIndex(c), r) || fixed) && !self.Gone()) {
        if (const auto handler = OnButtonClick) handler(this, RealColIndex(p.X), p.Y);
    }
    if (self.Gone()) return true;
    if (c < 0 || r < 0 || !HasButton(RealColIndex(c), r)) return false;
    gui::TRect b;
    GetCellControlRect(c, r, b);
    return x >= b.Left && x < b.Right && y >= b.Top && y < b.Bottom;
}

bool TExStringGrid::CellCheckPress(int c, int r, int x, int y, gui::TShiftState shift)
{
    const int rc = RealColIndex(c);
    // A caller's handler may free the grid: the press ends with it.
    rtl::TFreeWatch self(this);
    bool canEdit = Options().Contains(gui::TGridOption::goEditing) || FMouseActions->RangeSelectAndEdit();
    CanEditBaseCell(rc, r, canEdit);
    if (self.Gone()) return true;
    const bool check = HasCheckBox(rc, r), radio = HasRadioButton(rc, r);
    const bool hotmail = rc == 0 && FMouseActions->HotmailRowSelect();
    if (!(canEdit || ControlLook()->CheckAlwaysActive() || hotmail) || !(check || radio) ||
        !IsInCheckBox(rc, r, x, y))
        return false;
    HideInplaceEdit();
    if (self.Gone()) return true;
    if (CanFocus()) SetFocus();
    if (self.Gone()) return true;
    if (radio) {
        ToggleCellRadioButton(rc, r, true);
        if (self.Gone()) return true;
        if (const auto handler = OnRadioButtonClick) handler(this, c, r);
    } else {
        ToggleCellCheck(rc, r, true);
    }
    if (self.Gone()) return true;
    if (ShowModified()->Enabled()) {
        SetRowModified(r, true);
        RepaintCell(0, r);
        if (self.Gone()) return true;
    }
    bool state = false;
    GetCheckBoxState(rc, DisplayToRealRow(r), state);
    if (self.Gone()) return true;
    // A header's check-all box turned: the column's boxes follow it, also
    // when a handler asked about the move or told of the click raises (the
    // column ends as after the click, the raise then goes on).
    const bool checkAll = check && r < TBaseGrid::FixedRows() && FMouseActions->CheckAllCheck();
    auto column = rtl::OnScopeExitCallingOut([this, &self, checkAll, state, rc] {
        if (!checkAll || self.Gone()) return;
        if (state) CheckAll(rc);
        else UnCheckAll(rc);
    });
    if (!FNavigation->AlwaysEdit()) MoveColRow(c, r, true, true);
    if (self.Gone()) return true;
    if (check) {
        if (const auto handler = OnCheckBoxClick) handler(this, c, r, state);
    }
    if (self.Gone()) return true;
    if (HideFocusRect()) RepaintCell(c, r);
    column.Run();
    if (self.Gone()) return true;
    if (const auto handler = OnMouseDown) handler(this, gui::TMouseButton::mbLeft, shift, x, y);
    if (!self.Gone()) Click();
    return true;
}

void TExStringGrid::ClickRadioGroup(int aCol, int aRow, int x, int y)
{
    const gui::TPoint base = BaseCell(aCol, aRow);
    TCellGraphic* g = GetCellGraphic(base.X, base.Y);
    if (!g || g->CellType() != TCellType::ctRadio) return;
    const int dCol = RealToDisplayCol(base.X);
    // IsFixedCell's handler and those told of the move may free the grid
    // or change the cell: the click ends there.
    const rtl::TFreeWatch self(this);
    const bool fixed = IsFixed(dCol, base.Y);
    if (!self.Gone() && !fixed) MoveColRow(dCol, base.Y, true, true);
    if (self.Gone()) return;
    g = GetCellGraphic(base.X, base.Y);
    if (!g || g->CellType() != TCellType::ctRadio) return;
    const auto* captions = dynamic_cast<const rtl::TStringList*>(g->CellBitmap());
    const int count = captions ? captions->Count() : 0;
    gui::TCanvas* cv = Canvas();
    TGridDrawState st;
    GetFontProperties(base.X, dCol, true, *cv->Brush(), *cv->Font(), st, base.Y);
    if (self.Gone()) return;
    const TControlLook* cl = ControlLook();
    const int size = static_cast<int>(cl->ControlStyle()) > static_cast<int>(TControlStyle::csFlat) ? 16 : cl->RadioSize();
    int chosen = -1;
    if (g->CellBoolean()) {
        int d = 0;
        for (int i = 0; i < count && chosen < 0; ++i) {
            const int end = d + cv->TextWidth(captions->Strings(i)) + size;
            if (d < x && x < end) chosen = i;
            d = end;
        }
    } else {
        const int h = std::max(size, cv->TextHeight("gh"));
        for (int i = 0; i < count && chosen < 0; ++i)
            if (i * h < y && y < (i + 1) * h) chosen = i;
    }
    if (chosen < 0) return;
    // A group that keeps its choice in the cell text gets the caption there;
    // the others their index.
    if (g->CellIndex() < 0) SetCellText(base.X, base.Y, captions->Strings(chosen));
    else SetRadioIdx(base.X, base.Y, chosen);
    SetCellText(base.X, base.Y, GetRawCellText(base.X, base.Y));
    if (const auto handler = OnRadioClick) handler(this, base.X, base.Y, chosen);
}

} // namespace grid
