// ExGrid: the per-cell questions the grid asks while painting, editing and
// navigating.  Each applies the grid's own rule first and then fires its
// event, which may change the answer.  Each event runs from a copy: its
// handler may free the grid, and the event with it.
#include "grid/ExGrid.h"

#include "platform/rtl/Destruction.h"
#include "platform/rtl/Strings.h"

namespace grid {

// Fills the cell's default look in three passes: the base copies the grid's own font, colours and
// settings, then GetVisualProperties may change any of them, and last the background colours are
// reset to clNone for some cells. Each pass may overwrite what the one before it set.
void TExStringGrid::GetDefaultCellProperties(int aCol, int aRow, gui::TFont& font, gui::TBrush& brush,
                                             TColor& colorTo, TColor& mirrorColor, TColor& mirrorColorTo,
                                             TAlignment& ha, TVAlignment& va, bool& ww,
                                             TCellGradientDirection& gd)
{
    // base-call: the base only copies the grid's own font, colour and settings; it fires no handler
    TBaseGrid::GetDefaultCellProperties(aCol, aRow, font, brush, colorTo, mirrorColor, mirrorColorTo, ha, va,
                                        ww, gd);
    // The state starts empty and is passed to GetVisualProperties. Its gdSelected item is what
    // decides the disjunct-selection case below.
    gui::TGridDrawState state;
    const rtl::TFreeWatch self(this);  // the look's handlers may free the grid
    GetVisualProperties(aCol, aRow, state, false, false, true, brush, colorTo, mirrorColor, mirrorColorTo,
                        font, ha, va, ww, gd);
    // If a look handler freed the grid, the outputs stay as the handlers left them and no member
    // is read.
    if (self.Gone()) return;
    // A new record never freezes a background that comes from fixed-cell
    // painting, bands, a gradient background or a disjunct selection.
    const bool gradientBack = FBackGround->Display() == TBackGroundDisplay::bdGradientHorz ||
                              FBackGround->Display() == TBackGroundDisplay::bdGradientVert;
    const bool disjunctSelected = state.Contains(gui::TGridDrawStateItem::gdSelected);
    const bool fixed = IsFixed(aCol, aRow);
    // IsFixed fires OnIsFixedCell, whose handler may free the grid as well, so the grid is checked
    // a second time here.
    if (self.Gone()) return;
    // For example, a fixed header cell whose handlers set a red brush ends with both brush and
    // colorTo at clNone. An ordinary cell with no bands and a plain background keeps the red.
    if (fixed || FBands->Active() || gradientBack || disjunctSelected) {
        brush.SetColor(gui::clNone);
        colorTo = gui::clNone;
    }
}

void TExStringGrid::CanEditCell(int aCol, int aRow, bool& canEdit)
{
    // The handler gets the row before the column. With no handler, canEdit keeps the value the
    // caller passed in.
    if (const auto handler = OnCanEditCell) handler(this, aRow, aCol, canEdit);
}

void TExStringGrid::SearchFooterAction(const std::string& value, int aCol, int aRow, TSearchAction action)
{
    if (const auto handler = OnSearchFooterAction) handler(this, value, aCol, aRow, action);
}

// The narrow hint comes first and is also copied into the office hint's notes. A non-empty wide
// hint then replaces the narrow one in its encoded, prefixed form. OnOfficeHint runs last and gets
// the office hint object itself.
void TExStringGrid::GetCellHint(int aCol, int aRow, std::string& hint, std::u16string& wideHint)
{
    // Each handler may free the grid: the hint ends there.
    const rtl::TFreeWatch self(this);
    if (OnGridHint) {
        const auto handler = OnGridHint;
        handler(this, aRow, aCol, hint);
        if (self.Gone()) return;
        FOfficeHint->Notes()->SetText(hint);
    }
    if (OnGridWideHint) {
        const auto handler = OnGridWideHint;
        handler(this, aRow, aCol, wideHint);
        if (self.Gone()) return;
        // An empty wide hint leaves the narrow hint from OnGridHint as it was.
        if (!wideHint.empty()) hint = gridbase::EncodePrefixedWideText(rtl::UTF16ToUTF8(wideHint));
    }
    if (const auto handler = OnOfficeHint) handler(this, aCol, aRow, FOfficeHint.get());
}

// Colours are laid on in order: the active-cell header highlight, then the cell's stored
// properties, then OnGetCellColor. The handler runs last, so it can override both.
void TExStringGrid::GetCellColor(int aCol, int aRow, TGridDrawState state, gui::TBrush* brush, gui::TFont* font)
{
    if (FActiveCellShow) {
        const int d = DisplColIndex(aCol);
        const int fixedCols = TBaseGrid::FixedCols(), fixedRows = TBaseGrid::FixedRows();
        // This highlights the header cells that point at the current cell. One is the last fixed
        // column in the current row, and the other is the last fixed row in the current column.
        // For example, with one fixed column and Row() = 5, display column 0 of row 5 gets
        // FActiveCellFont and FActiveCellColor.
        if ((aRow == Row() && fixedCols > 0 && d == fixedCols - 1) ||
            (d == Col() && fixedRows > 0 && aRow == fixedRows - 1)) {
            font->Assign(FActiveCellFont.get());
            brush->SetColor(FActiveCellColor);
        }
    }
    if (const TCellProperties* p = FindCellProperties(aCol, aRow)) {
        switch (GetCellType(aCol, aRow)) {
        case TCellType::ctIcon:
        case TCellType::ctNone:
        case TCellType::ctImageList:
        case TCellType::ctEmpty:
        case TCellType::ctImages:
        case TCellType::ctComment:
            // Only these cell types take the stored brush colour. A brush colour of clNone leaves
            // the brush as it was.
            if (p->BrushColor() != gui::clNone) brush->SetColor(p->BrushColor());
            break;
        default:
            break;  // cells with other graphics paint their background themselves
        }
        // Each font part is set only when stored: clNone, an empty style, size 0 and an empty name
        // all leave the font unchanged.
        if (p->FontColor() != gui::clNone) font->SetColor(p->FontColor());
        if (!p->FontStyle().Empty()) font->SetStyle(p->FontStyle());
        if (p->FontSize() != 0) font->SetSize(p->FontSize());
        if (!p->FontName().empty()) font->SetName(p->FontName());
    }
    if (const auto handler = OnGetCellColor) handler(this, aRow, aCol, state, brush, font);
}

void TExStringGrid::GetCellPrintColor(int aCol, int aRow, TGridDrawState state, gui::TBrush* brush,
                                      gui::TFont* font)
{
    if (const auto handler = OnGetCellPrintColor) handler(this, aRow, aCol, state, brush, font);
}

// The rules overwrite borders rather than adding to them. A row that is both a node and a summary
// ends with only the top border and the summary pen. Column 0 is never given either line, and the
// handler runs last.
void TExStringGrid::GetCellBorder(int aCol, int aRow, gui::TPen* pen, TCellBorders& borders)
{
    if (FGrouping->HeaderUnderline() && IsNode(aRow) && aCol > 0) {
        borders = {TCellBorder::cbBottom};
        pen->SetColor(FGrouping->HeaderLineColor());
        pen->SetWidth(FGrouping->HeaderLineWidth());
    }
    if (FGrouping->SummaryLine() && IsSummary(aRow) && aCol > 0) {
        borders = {TCellBorder::cbTop};
        pen->SetColor(FGrouping->SummaryLineColor());
        pen->SetWidth(FGrouping->SummaryLineWidth());
    }
    if (const auto handler = OnGetCellBorder) handler(this, aRow, aCol, pen, borders);
}

void TExStringGrid::GetCellPrintBorder(int aCol, int aRow, gui::TPen* pen, TCellBorders& borders)
{
    if (const auto handler = OnGetCellPrintBorder) handler(this, aRow, aCol, pen, borders);
}

void TExStringGrid::QueryCellAlignment(int aCol, int aRow, TAlignment& hAlign, TVAlignment& vAlign)
{
    // With HotmailRowSelect, column 0 is centred before the handler sees the alignment, and the
    // handler may change it again.
    if (aCol == 0 && FMouseActions->HotmailRowSelect()) hAlign = TAlignment::taCenter;
    if (const auto handler = OnGetAlignment) handler(this, aRow, aCol, hAlign, vAlign);
}

void TExStringGrid::GetColumnFormat(int aCol, TSortStyle& style, std::string& prefix, std::string& suffix)
{
    if (const auto handler = OnGetFormat) handler(this, aCol, style, prefix, suffix);
}

void TExStringGrid::GetCellEditorType(int aCol, int aRow, TEditorType& editor)
{
    if (const auto handler = OnGetEditorType) handler(this, aCol, aRow, editor);
}

// This fires the same OnGetEditorType as GetCellEditorType, with the column before the row.
void TExStringGrid::ResolveEditorType(int aCol, int aRow, TEditorType& editor)
{
    if (const auto handler = OnGetEditorType) handler(this, aCol, aRow, editor);
}

// The caller's value is kept by the OR. With FFixedRowAlways, rows up to and including
// FFixedRowsMin count as fixed while RowCount() equals it. For example, a minimum of 1 and one row
// makes rows 0 and 1 fixed. Columns use the strict test.
void TExStringGrid::IsFixedCell(int aCol, int aRow, bool& isFixed)
{
    isFixed = isFixed ||
              (FFixedRowAlways && aRow <= FFixedRowsMin && RowCount() == FFixedRowsMin) ||
              (FFixedColAlways && aCol < FFixedColsMin && ColCount() == FFixedColsMin) ||
              aCol < TBaseGrid::FixedCols() || aRow < TBaseGrid::FixedRows();
    // The handler is asked only about cells that are not fixed yet, so it can mark a cell fixed
    // but never unfix one.
    if (isFixed) return;
    if (const auto handler = OnIsFixedCell) handler(this, aRow, aCol, isFixed);
}

bool TExStringGrid::IsFixed(int aCol, int aRow) const
{
    bool fixed = false;
    // The const_cast lets this const query reuse the hook, so OnIsFixedCell fires here too.
    const_cast<TExStringGrid*>(this)->IsFixedCell(aCol, aRow, fixed);
    return fixed;
}

void TExStringGrid::CanEditBaseCell(int aCol, int aRow, bool& canEdit)
{
    // Editing is decided on the base cell of the merged range. Both the stored properties and the
    // handler see the base coordinates, not the ones passed in.
    const gui::TPoint base = BaseCell(aCol, aRow);
    // ReadOnly is applied only when canEdit is still true, so a refusal coming in is never turned
    // into permission. Editing is also refused unless goEditing, FEditDisable or
    // RangeSelectAndEdit holds.
    if (const TCellProperties* p = FindCellProperties(base.X, base.Y); p && canEdit) {
        canEdit = !p->ReadOnly();
        if (!(Options().Contains(gui::TGridOption::goEditing) || FEditDisable ||
              FMouseActions->RangeSelectAndEdit()))
            canEdit = false;
    }
    CanEditCell(base.X, base.Y, canEdit);
}

bool TExStringGrid::AskedEditable(int aCol, int aRow)
{
    // The answer starts as allowed. A grid freed by a handler reports the cell as not editable.
    bool allow = true;
    const rtl::TFreeWatch self(this);
    CanEditBaseCell(aCol, aRow, allow);
    return allow && !self.Gone();
}

void TExStringGrid::IsPasswordCell(int aCol, int aRow, bool& isPassword)
{
    if (const auto handler = OnIsPasswordCell) handler(this, aRow, aCol, isPassword);
}

void TExStringGrid::GetCellWordWrap(int aCol, int aRow, bool& wordWrap)
{
    if (const auto handler = OnGetWordWrap) handler(this, aCol, aRow, wordWrap);
}

bool TExStringGrid::HasCombo(int aCol, int aRow)
{
    bool has = false;
    // When a handler is assigned, it alone decides, even against the always-visible drop-down
    // setting.
    if (OnHasComboBox) {
        const auto handler = OnHasComboBox;
        handler(this, aCol, aRow, has);
        return has;
    }
    if (FControlLook->DropDownAlwaysVisible()) {
        TEditorType ed = DefaultEditor();
        // The editor type starts from DefaultEditor and may be changed by OnGetEditorType. Only
        // the four combo kinds count as having a combo.
        ResolveEditorType(aCol, aRow, ed);
        return ed == TEditorType::edComboEdit || ed == TEditorType::edComboList ||
               ed == TEditorType::edUniComboEdit || ed == TEditorType::edUniComboList;
    }
    return false;
}

bool TExStringGrid::HasSpinEdit(int aCol, int aRow)
{
    // Fixed cells never show spin buttons, and neither the handler nor the editor type is asked
    // about them.
    if (aCol < TBaseGrid::FixedCols() || aRow < TBaseGrid::FixedRows()) return false;
    bool has = false;
    if (OnHasSpinEdit) {
        const auto handler = OnHasSpinEdit;
        handler(this, aCol, aRow, has);
        return has;
    }
    if (FControlLook->SpinButtonsAlwaysVisible()) {
        TEditorType ed = DefaultEditor();
        GetCellEditorType(aCol, aRow, ed);
        return ed == TEditorType::edSpinEdit || ed == TEditorType::edFloatSpinEdit ||
               ed == TEditorType::edTimeSpinEdit || ed == TEditorType::edDateSpinEdit;
    }
    return false;
}

void TExStringGrid::GetCheckTrue(int aCol, int aRow, std::string& value)
{
    // The grid-wide check value is the default, and the handler may replace it for this cell.
    value = CheckTrue();
    if (const auto handler = OnGetCheckTrue) handler(this, aCol, aRow, value);
}

void TExStringGrid::GetCheckFalse(int aCol, int aRow, std::string& value)
{
    value = CheckFalse();
    if (const auto handler = OnGetCheckFalse) handler(this, aCol, aRow, value);
}

bool TExStringGrid::GetColumnFilter(int aCol)
{
    // The list is cleared even when there is no handler, so a stale filter never survives. The
    // result is true only when the grid is still alive and the handler added at least one entry.
    FFilterList->Clear();
    if (!OnGetColumnFilter) return false;
    // The handler may free the grid: no filter then.
    const rtl::TFreeWatch self(this);
    const auto handler = OnGetColumnFilter;
    handler(this, aCol, FFilterList.get());
    return !self.Gone() && FFilterList->Count() > 0;
}

} // namespace grid
