// TUxDBGrid: defaults, options, row heights, fixed columns, colours of data
// cells, title clicks and the automatic sort, layout links, column widths.
#include "dbgrids/UxDBGrid.h"

#include <algorithm>
#include <limits>
#include <cmath>

#include "dbgrids/UxAppStoragePropertyEngineDB.h"
#include "dbgrids/UxFormPlacement.h"
#include "dbgrids/UxGraphics.h"
#include "platform/gui/Dialogs.h"
#include "platform/rtl/Strings.h"
#include "platform/rtl/ComponentStream.h"
#include "platform/rtl/TypInfo.h"
#include "platform/rtl/ScopeGuard.h"
#include "platform/db/DataSetScopes.h"
#include "platform/rtl/Destruction.h"

namespace dbgrids {

using namespace gui;
using O = TDBGridOption;

namespace {

// Rounds halves to the even integer.
int RoundEven(double v)
{
    // std::nearbyint uses the current floating-point rounding mode. Under the default mode 2.5
    // gives 2 and 3.5 gives 4, and no rounding exception is raised.
    return static_cast<int>(std::nearbyint(v));
}

} // namespace

// The grid starts with the platform's default drawing off. Its own DefaultDrawing flag (see
// SetDefaultDrawing) decides what DrawColumnCell paints.
TUxDBGrid::TUxDBGrid(rtl::TComponent* owner) : TUxExDBGrid(owner)
{
    // The grid draws its data cells itself.
    TCustomGrid::SetDefaultDrawing(false);
    // FControls holds the controls embedded over cells. Loaded finds them by name through the
    // owner.
    FControls = std::make_unique<TUxDBGridControls>(this);
    RegisterDBGridColumnsEngine();
    // The link's callbacks capture `this`, so the destructor clears them.
    FIniLink = std::make_unique<TUxIniLink>();
    FIniLink->OnSave = [this](rtl::TObject*) { Save(); };
    FIniLink->OnLoad = [this](rtl::TObject*) { Load(); };
    // Beyond the option set, this also records FAlwaysShowEditor, sets the grid's line and
    // row-sizing options, turns multi-select off and applies the fixed columns.
    SetOptions(DefaultOptions());
    // Starting equal to the platform's default row height means SetRowsHeight and
    // RowHeightsChanged see nothing to enforce until a height is set.
    FRowsHeight = DefaultRowHeight();
    // The title height is taken from row 0 as the platform laid it out.
    FTitleRowHeight = RowHeights(0);
}

TUxDBGrid::~TUxDBGrid()
{
    // An embedded control must not keep this grid's window procedure.
    rtl::CallOutWhileDestroying(this, [this] { LeaveControl(); });
    // The callbacks are cleared before the members go, so nothing reaching the link during the
    // rest of destruction calls Save or Load on this grid.
    if (FIniLink) {
        FIniLink->OnSave = nullptr;
        FIniLink->OnLoad = nullptr;
    }
}

// Eleven of the fifteen options. dgAlwaysShowEditor, dgRowSelect, dgAlwaysShowSelection and
// dgMultiSelect are left out.
TDBGridOptions TUxDBGrid::DefaultOptions()
{
    return {O::dgEditing,      O::dgTitles,        O::dgIndicator, O::dgColumnResize,
            O::dgColLines,     O::dgRowLines,      O::dgTabs,      O::dgConfirmDelete,
            O::dgCancelOnExit, O::dgTitleClick,    O::dgTitleHotTrack};
}

// ------------------------------------------------------------------ options

TDBGridOptions TUxDBGrid::Options() const
{
    // dgMultiSelect and dgAlwaysShowEditor are removed first, so the result reports only
    // FMultiSelect and FAlwaysShowEditor for them, whatever the platform's set holds.
    TDBGridOptions o = TCustomDBGrid::Options();
    o.Exclude(O::dgMultiSelect);
    o.Exclude(O::dgAlwaysShowEditor);
    if (FMultiSelect) o.Include(O::dgMultiSelect);
    if (FAlwaysShowEditor) o.Include(O::dgAlwaysShowEditor);
    return o;
}

void TUxDBGrid::SetOptions(TDBGridOptions value)
{
    // The platform never receives dgAlwaysShowEditor or dgMultiSelect. For example, {dgTitles,
    // dgMultiSelect} gives the platform {dgTitles}, and SetMultiSelect(true) follows.
    TDBGridOptions platform = value;
    platform.Exclude(O::dgAlwaysShowEditor);
    platform.Exclude(O::dgMultiSelect);
    TCustomDBGrid::SetOptions(platform);
    FAlwaysShowEditor = value.Contains(O::dgAlwaysShowEditor);
    // The grid options are read after the platform's option set is applied, so the adjustments
    // below work on what that call left.
    TGridOptions g = TCustomGrid::Options();
    // Row sizing follows FRowResize. SetRowResize relies on this when it reapplies the options.
    if (FRowResize) g.Include(TGridOption::goRowSizing);
    else g.Exclude(TGridOption::goRowSizing);
    // Fixed grid lines are only ever removed here, never added back.
    if (!value.Contains(O::dgColLines)) g.Exclude(TGridOption::goFixedVertLine);
    if (!value.Contains(O::dgRowLines)) g.Exclude(TGridOption::goFixedHorzLine);
    TCustomGrid::SetOptions(g);
    // This goes through SetMultiSelect, so turning multi-select off clears the selected rows.
    SetMultiSelect(value.Contains(O::dgMultiSelect));
    // dgIndicator changes IndicatorOffset, which the platform's fixed column count includes.
    ApplyFixedCols();
}

void TUxDBGrid::SetMultiSelect(bool value)
{
    if (value == FMultiSelect) return;
    FMultiSelect = value;
    // Switching multi-select off drops every selected bookmark. Switching it on keeps the current
    // selection.
    if (!value) SelectedRows()->Clear();
}

int TUxDBGrid::SelCount() const
{
    // The count is zero when multi-select is off or the data link is inactive, even if rows are
    // still recorded in SelectedRows.
    return FMultiSelect && DataLink()->Active() ? SelectedRows()->Count() : 0;
}

// This is the grid's own flag. The platform's default drawing stays off from the constructor
// onward.
void TUxDBGrid::SetDefaultDrawing(bool value)
{
    if (value == FDefaultDrawing) return;
    FDefaultDrawing = value;
    Invalidate();
}

void TUxDBGrid::SetShowGlyphs(bool value)
{
    if (value == FShowGlyphs) return;
    FShowGlyphs = value;
    Invalidate();
}

void TUxDBGrid::SetShowMemos(bool value)
{
    if (value == FShowMemos) return;
    FShowMemos = value;
    Invalidate();
}

void TUxDBGrid::SetBooleanEditor(bool value)
{
    if (value == FBooleanEditor) return;
    FBooleanEditor = value;
    Invalidate();
}

void TUxDBGrid::SetTitleButtons(bool value)
{
    if (value == FTitleButtons) return;
    FTitleButtons = value;
    Invalidate();
    // Reapplying the current options sets the grid options and the fixed columns again.
    SetOptions(Options());
}

// ------------------------------------------------------------------ colours

void TUxDBGrid::SetAlternateRowColor(TColor value)
{
    if (value == FAlternateRowColor) return;
    FAlternateRowColor = value;
    Invalidate();
}

void TUxDBGrid::SetAlternateRowFontColor(TColor value)
{
    if (value == FAlternateRowFontColor) return;
    FAlternateRowFontColor = value;
    Invalidate();
}

void TUxDBGrid::SetReadOnlyCellColor(TColor value)
{
    if (value == FReadOnlyCellColor) return;
    FReadOnlyCellColor = value;
    Invalidate();
}

// Permission starts granted, and the handler may withdraw it. The handler is copied into a local
// before it is called.
bool TUxDBGrid::CanEditCell(db::TField* field)
{
    bool allow = true;
    if (const auto handler = OnCanEditCell) handler(this, field, allow);
    return allow;
}

// FCurrentDrawRow is the raw row that DrawCell stored, since this method receives no row. With one
// title row (fixedRows 1), row 2 gives (2+1)%2 = 1 and is alternate while row 1 is not. With no
// fixed rows, rows 1, 3, 5 are the alternate ones.
void TUxDBGrid::GetCellParams(db::TField* field, TFont* font, bool highlight, TColor& background)
{
    const int fixedRows = FixedRows();
    if (FCurrentDrawRow < fixedRows || IsInFixedColumn(field)) {
        background = FixedColor();
    } else if ((FCurrentDrawRow + fixedRows) % 2 == 1) {
        // The alternate background is skipped when it equals the grid's colour. The alternate font
        // colour is applied on its own test.
        if (FAlternateRowColor != clNone && FAlternateRowColor != Color()) background = FAlternateRowColor;
        if (FAlternateRowFontColor != clNone) font->SetColor(FAlternateRowFontColor);
    }
    // Highlight colours come after the alternate colours and override them. The handlers still run
    // afterwards and may change either.
    if (highlight) {
        font->SetColor(clHighlightText);
        background = clHighlight;
    }
    // Only one handler runs. OnGetCellProps is called only when OnGetCellParams is unset.
    if (const auto handler = OnGetCellParams) handler(this, field, font, background, highlight);
    else if (const auto handler = OnGetCellProps) handler(this, field, font, background);
}

// FixedCols() here is the number of fixed data columns, without the indicator, capped at the
// column count. A null field is never in a fixed column.
bool TUxDBGrid::IsInFixedColumn(db::TField* field) const
{
    if (!field) return false;
    const int fixed = std::min(FixedCols(), Columns()->Count());
    for (int i = 0; i < fixed; ++i)
        if (Columns()->Items(i)->Field() == field) return true;
    return false;
}

// The row is stored for GetCellParams, which DrawColumnCell calls without a row.
void TUxDBGrid::DrawCell(int aCol, int aRow, const TRect& rect, TGridDrawState state)
{
    FCurrentDrawRow = aRow;
    const bool themed = ThemesInUse() && (aRow < TitleOffset() || aCol < IndicatorOffset());
    const int dataCol = RawToDataColumn(aCol);
    // dataCol is checked against the column count before any Columns()->Items(dataCol) call. Raw
    // columns past the last data column use the grid font.
    const bool dataColumn = aCol >= IndicatorOffset() && dataCol < Columns()->Count();
    Canvas()->SetFont(dataColumn ? Columns()->Items(dataCol)->Font() : Font());
    const bool titleCell = aRow < TitleOffset() && aCol >= IndicatorOffset() && dataCol < Columns()->Count();
    // A multi-selected indicator cell is painted completely by DrawSelectionMark, so nothing else
    // is drawn for it.
    if (DrawSelectionMark(aCol, aRow, rect)) return;
    if (themed) {
        // A nested title's header item spans the columns under it.
        DrawThemedFixedCell(aCol, aRow, state, titleCell ? TitleRect(aCol, aRow) : rect);
        DrawTitleArrow(aCol, aRow, rect);
    }
    // An active data set's title is drawn whole by DrawTitleCell, after the themed header when
    // themes are in use.
    if (titleCell && DataLink()->Active()) {
        DrawTitleCell(aCol, aRow, rect);
        return;
    }
    if (themed) {
        // The indicator's own marks and an inactive title are drawn by the themed cell.
        if (titleCell) {
            Canvas()->Brush()->SetStyle(TBrushStyle::bsClear);
            DrawTitleText(rect, Columns()->Items(dataCol));
            Canvas()->Brush()->SetStyle(TBrushStyle::bsSolid);
        }
        return;
    }
    // Only fixed cells are filled here. Data cells are filled in DrawColumnCell.
    if (aRow < TitleOffset() || aCol < IndicatorOffset()) {
        // An inactive title: its colour (else the fixed colour) under the
        // caption; an indicator cell: the fixed colour under the platform's
        // marks (the platform fills no cell of this grid).
        TCanvas* c = Canvas();
        c->Brush()->SetStyle(TBrushStyle::bsSolid);
        c->Brush()->SetColor(titleCell ? Columns()->Items(dataCol)->Title()->Color() : FixedColor());
        c->FillRect(rect);
    }
    const rtl::TFreeWatch self(this);  // the drawing's handler may free the grid
    TUxExDBGrid::DrawCell(aCol, aRow, rect, state);
    // The arrow is drawn after the platform's drawing so it lies on top, and only if the grid
    // still exists.
    if (!self.Gone()) DrawTitleArrow(aCol, aRow, rect);
}

// The arrow belongs only to the top-left cell, where the title row meets the indicator column, so
// dgTitles and dgIndicator must both be on. It is centred: a 12-pixel cell and an 8-pixel bitmap
// give an offset of 2.
void TUxDBGrid::DrawTitleArrow(int aCol, int aRow, const TRect& rect)
{
    if (aCol != 0 || aRow != 0 || !FTitleArrow || !Options().Contains(O::dgIndicator) ||
        !Options().Contains(O::dgTitles))
        return;
    if (TBitmap* b = GetDBGridBitmap(TUxDBGridBitmap::gpPopup))
        DrawMaskedBitmap(Canvas(), (rect.Left + rect.Right - b->Width()) / 2, (rect.Top + rect.Bottom - b->Height()) / 2,
                         b, 0xFFFFFF);
}

// Returns true only when it painted the cell. Only indicator cells of data rows, with multi-select
// on and the data set browsing, are considered.
bool TUxDBGrid::DrawSelectionMark(int aCol, int aRow, const TRect& rect)
{
    if (aCol != 0 || !Options().Contains(O::dgIndicator) || aRow < TitleOffset() || !FMultiSelect ||
        !DataLink()->Active() || DataSource()->DataSet()->State() != db::TDataSetState::dsBrowse)
        return false;
    // Ask whether the row's record is selected by making it the active one.
    const int row = aRow - TitleOffset();
    // The active record is saved before it is moved, and restored right after the query, before
    // any painting.
    const int active = DataLink()->ActiveRecord();
    // Screen rows past the buffered records are not asked and get the normal indicator drawing.
    if (row >= DataLink()->RecordCount()) return false;
    DataLink()->SetActiveRecord(row);
    const bool selected = SelectedRows()->CurrentRowSelected();
    DataLink()->SetActiveRecord(active);
    if (!selected) return false;
    TCanvas* c = Canvas();
    c->Brush()->SetStyle(TBrushStyle::bsSolid);
    c->Brush()->SetColor(FixedColor());
    c->FillRect(rect);
    // Bitmap 1 marks the selected row that is also the active record, and bitmap 0 marks the
    // others.
    TBitmap* b = GetDBGridIndicatorBitmap(row == active ? 1 : 0);
    if (b) {
        // The margin is 1 pixel with both kinds of grid lines, otherwise 2. With rect.Right 12,
        // margin 1 and an 8-pixel bitmap, x is 3.
        int margin = Options().Contains(O::dgColLines) && Options().Contains(O::dgRowLines) ? 1 : 2;
        int x = rect.Right - margin - b->Width();
        int y = (rect.Top + rect.Bottom - b->Height()) / 2;
        DrawMaskedBitmap(c, x, y, b, clDefault);  // the marks lie on white
    }
    return true;
}

// The font and background start from the column, or from the grid when there is none.
// GetCellParams adjusts them, and CellBrushColor picks the final brush. The focus rectangle is
// drawn last, over everything else.
void TUxDBGrid::DrawColumnCell(const TRect& rect, int dataCol, TColumn* column, TGridDrawState state)
{
    TCanvas* c = Canvas();
    db::TField* field = column ? column->Field() : nullptr;
    // The platform marks the current cell (as the options say) and every
    // multi-selected record as selected.
    const bool highlight = state.Contains(TGridDrawStateItem::gdSelected);
    // `selected` refers to the record being drawn, which the platform makes the data link's active
    // record while drawing it.
    const bool selected = DataLink()->Active() && SelectedRows()->CurrentRowSelected();
    TColor background = column ? column->Color() : Color();
    c->SetFont(column ? column->Font() : Font());
    GetCellParams(field, c->Font(), highlight, background);
    c->Brush()->SetStyle(TBrushStyle::bsSolid);
    c->Brush()->SetColor(CellBrushColor(field, highlight, selected, background));
    if (FDefaultDrawing) {
        c->FillRect(rect);
        DrawCellContent(rect, dataCol, column, state);
    }
    // The per-field event serves default columns and owner-drawn grids.
    if (Columns()->State() == TDBGridColumnsState::csDefault || !FDefaultDrawing ||
        ComponentState().Contains(rtl::TComponentStateItem::csDesigning))
        DrawDataCell(rect, field, state);
    // The platform's column-cell drawing always runs, after this grid's own painting.
    TCustomDBGrid::DrawColumnCell(rect, dataCol, column, state);
    if (FDefaultDrawing) DrawCellFocus(rect, state);
}

// Returns FReadOnlyCellColor only for cells that are not highlighted and cannot be edited.
// clDefault switches the read-only colour off entirely.
TColor TUxDBGrid::CellBrushColor(db::TField* field, bool highlight, bool selected, TColor background)
{
    if (highlight || FReadOnlyCellColor == clDefault) return background;
    if (field && field->CanModify() && CanEditCell(field)) return background;
    // A selected row keeps its background when focus and multi-select differ. For example, a
    // focused grid without multi-select keeps it, while a focused multi-select grid falls through
    // to the read-only checks.
    if (selected && Focused() != FMultiSelect) return background;
    // A lookup cell is edited through its key field.
    if (field && field->Lookup() && field->DataSet()) {
        // Only the first key field is checked: KeyFields "CustID; Region" gives "CustID" after
        // trimming. CanEditCell is still asked about the lookup field itself.
        const std::string keys = field->KeyFields();
        db::TField* key = field->DataSet()->FindField(rtl::Trim(keys.substr(0, keys.find(';'))));
        if (key && key->CanModify() && CanEditCell(field)) return background;
    }
    return FReadOnlyCellColor;
}

// Draws only for the focused cell, outside row-select mode and design time, and when the grid is
// its form's active control. Row-select focus is drawn by DrawRowSelectFocus.
void TUxDBGrid::DrawCellFocus(const TRect& rect, TGridDrawState state)
{
    if (!state.Contains(TGridDrawStateItem::gdFocused) || Options().Contains(O::dgRowSelect) ||
        ComponentState().Contains(rtl::TComponentStateItem::csDesigning))
        return;
    TCustomForm* form = gui::GetParentForm(this);
    if (!form || form->ActiveControl() != this) return;
    Canvas()->DrawFocusRect(rect);
}

// Draws one focus rectangle across the current row, from the first visible non-fixed column to the
// last column.
void TUxDBGrid::DrawRowSelectFocus()
{
    if (!FDefaultDrawing || !Options().Contains(O::dgRowSelect) || !Focused() ||
        ComponentState().Contains(rtl::TComponentStateItem::csDesigning) || !DataLink()->Active())
        return;
    const int fixed = TCustomGrid::FixedCols();
    if (ColCount() <= fixed || Row() < TCustomGrid::FixedRows()) return;
    // CellRect is empty when the cell is off screen, so nothing is drawn when even the first
    // visible data cell of the row is hidden.
    const TRect first = CellRect(std::max(fixed, LeftCol()), Row());
    if (first.IsEmpty()) return;
    // The last column may lie beyond the right edge.
    const TRect last = CellRect(ColCount() - 1, Row());
    const int right = last.IsEmpty() ? ClientWidth() : last.Right;
    Canvas()->DrawFocusRect(TRect(first.Left, first.Top, right, first.Bottom));
}

// A glyph, when the field has one, replaces the text entirely.
void TUxDBGrid::DrawCellContent(const TRect& rect, int dataCol, TColumn* column, TGridDrawState state)
{
    TCanvas* c = Canvas();
    db::TField* field = column ? column->Field() : nullptr;
    TUxDBGridBitmap glyph = GetGlyphIndex(field);
    if (TBitmap* b = glyph != TUxDBGridBitmap::gpNone ? GetDBGridBitmap(glyph) : nullptr) {
        // The glyph replaces the text, centred; olive is its transparent colour.
        DrawMaskedBitmap(c, (rect.Left + rect.Right - b->Width()) / 2, (rect.Top + rect.Bottom - b->Height()) / 2, b,
                         0x008080);
        return;
    }
    // Without a column there is nothing more to draw, including when no glyph applies.
    if (!column) return;
    // With no field the type is ftUnknown. Both the text and memo tests are then false, so `field`
    // is never dereferenced when null.
    const db::TFieldType t = field ? field->DataType() : db::TFieldType::ftUnknown;
    using FT = db::TFieldType;
    const bool memo = t == FT::ftMemo || t == FT::ftFmtMemo || t == FT::ftWideMemo;
    const bool text = t == FT::ftString || t == FT::ftWideString || t == FT::ftFixedWideChar;
    // A memo shows nothing when ShowMemos is off: neither branch runs, and the cell keeps only its
    // fill.
    if (text || (FShowMemos && memo)) {
        // Memo texts show whole (with WordWrap broken into lines).
        WriteCellText(rect, 2, 2, field->OnGetText ? field->DisplayText() : field->AsString(), column->Alignment(),
                      false, 0, false);
    } else if (!memo) {
        DefaultDrawColumnCell(rect, dataCol, column, state);
    }
}

// ------------------------------------------------------------- row heights

void TUxDBGrid::ResizeSelf()
{
    // The platform recomputes its visible rows on a resize.
    Resize();
}

// Row auto-sizing and row resizing exclude each other. Turning auto-size on switches resizing off.
void TUxDBGrid::SetAutoSizeRows(bool value)
{
    if (value == FAutoSizeRows) return;
    FAutoSizeRows = value;
    if (value) SetRowResize(false);
    LayoutChanged();
}

// While auto-sizing, a request for row resizing is turned into false. Reapplying the options then
// sets goRowSizing to match.
void TUxDBGrid::SetRowResize(bool value)
{
    if (FAutoSizeRows) value = false;
    if (value == FRowResize) return;
    FRowResize = value;
    SetOptions(Options());
}

// When auto-sizing, or when the value equals the platform's default, the field just resets to the
// default and nothing is applied.
void TUxDBGrid::SetRowsHeight(int value)
{
    if (value == DefaultRowHeight() || FAutoSizeRows) {
        FRowsHeight = DefaultRowHeight();
        return;
    }
    FRowsHeight = value;
    {
        // While the flag is set, RowHeightsChanged does not enforce the stored heights against
        // this change in progress. Row 0 is then set back to the title height.
        rtl::TRestoreOnExit applying(FApplyingHeights, true);
        SetDefaultRowHeight(value);
        if (Options().Contains(O::dgTitles) && RowCount() > 0) SetRowHeights(0, FTitleRowHeight);
    }
    // The resize runs after the flag is restored, so height notifications from it are handled
    // normally.
    ResizeSelf();
}

// Applied only with titles shown, rows present, a new value and no auto-sizing. Otherwise the
// requested value is not kept, and the field follows row 0's actual height, or stays unchanged
// when there are no rows.
void TUxDBGrid::SetTitleRowHeight(int value)
{
    if (Options().Contains(O::dgTitles) && RowCount() > 0 && value != RowHeights(0) && !FAutoSizeRows) {
        FTitleRowHeight = value;
        {
            rtl::TRestoreOnExit applying(FApplyingHeights, true);
            SetRowHeights(0, value);
        }
        ResizeSelf();
        return;
    }
    FTitleRowHeight = RowCount() > 0 ? RowHeights(0) : FTitleRowHeight;
}

// Height changes this grid did not make itself are undone back to FRowsHeight and FTitleRowHeight.
// With row resizing on, the first data row of a different height sets the height for all rows:
// FRowsHeight 18 and row 3 dragged to 25 give 25 everywhere except the title row.
void TUxDBGrid::RowHeightsChanged()
{
    if (!FApplyingHeights && !FAutoSizeRows) {
        rtl::TRestoreOnExit applying(FApplyingHeights, true);
        if (FRowsHeight != DefaultRowHeight()) SetDefaultRowHeight(FRowsHeight);
        if (Options().Contains(O::dgTitles) && RowCount() > 0 && RowHeights(0) != FTitleRowHeight)
            SetRowHeights(0, FTitleRowHeight);
        if (FRowResize) {
            int first = Options().Contains(O::dgTitles) ? 1 : 0;
            for (int r = first; r < RowCount(); ++r)
                if (RowHeights(r) != FRowsHeight) {
                    FRowsHeight = RowHeights(r);
                    SetDefaultRowHeight(FRowsHeight);
                    if (first == 1) SetRowHeights(0, FTitleRowHeight);
                    break;
                }
        }
    }
    // The base notification always runs, even when the grid is applying heights itself.
    TUxExDBGrid::RowHeightsChanged();
}

// Only rows on screen can be reached: with Row 3 and value 5 the data set moves by 2. Any other
// target leaves the row unchanged and may beep.
void TUxDBGrid::SetRow(int value)
{
    if (value == Row()) return;
    if (DataLink()->Active() && value >= TopRow() && value < TopRow() + VisibleRowCount()) {
        DataSource()->DataSet()->MoveBy(value - Row());
        return;
    }
    if (FBeepOnError) MessageBeep(0);
}

// ---------------------------------------------------------- fixed columns

int TUxDBGrid::FixedCols() const
{
    // While active, the platform's fixed count minus the indicator: 3 fixed columns with the
    // indicator shown give 2. While inactive, the stored request is returned.
    if (DataLink()->Active()) return std::max(0, TCustomGrid::FixedCols() - IndicatorOffset());
    return FFixedCols;
}

void TUxDBGrid::SetFixedCols(int value)
{
    // Kept for when the data set opens (then at most all columns but one);
    // held where adding the indicator column cannot overflow.
    value = std::clamp(value, 0, std::numeric_limits<int>::max() - 1);
    FFixedCols = value;
    ApplyFixedCols();
}

// Skipped while inactive or loading. The request is capped so one column stays unfixed: ColCount
// 5, offset 1 and a request of 10 give 4 fixed columns, and FFixedCols becomes 3.
void TUxDBGrid::ApplyFixedCols()
{
    if (!DataLink()->Active() || ComponentState().Contains(rtl::TComponentStateItem::csLoading)) return;
    if (ColCount() <= IndicatorOffset() + 1) return;
    int fixed = std::min(FFixedCols + IndicatorOffset(), ColCount() - 1);
    if (fixed != TCustomGrid::FixedCols()) TCustomGrid::SetFixedCols(fixed);
    // Fixed data columns are removed from the tab order.
    for (int c = IndicatorOffset(); c < fixed; ++c) SetTabStops(c, false);
    FFixedCols = fixed - IndicatorOffset();
    KeepColumnRightOfFixed();
}

// The fixed count the layout uses is the indicator alone until the data set is active and loading
// has finished.
int TUxDBGrid::LayoutFixedCols() const
{
    if (!DataLink()->Active() || ComponentState().Contains(rtl::TComponentStateItem::csLoading))
        return IndicatorOffset();
    return FFixedCols + IndicatorOffset();
}

bool TUxDBGrid::HighlightCell(int aCol, int aRow, bool currentRecord, TGridDrawState state)
{
    // Selected records are highlighted in every cell while multi-select is on.
    if (FMultiSelect && RecordSelected(aRow)) return true;
    return TUxExDBGrid::HighlightCell(aCol, aRow, currentRecord, state);
}

// Keeps the current column out of the fixed area and within the column count. Nothing happens
// while inactive or with no fixed data columns.
void TUxDBGrid::KeepColumnRightOfFixed()
{
    if (!DataLink()->Active() || FixedCols() <= 0) return;
    const int first = FirstDataColumn();
    if (Col() < first) SetCol(first);
    else if (Col() > ColCount() - 1) SetCol(ColCount() - 1);
}

// Zero-width columns are skipped. If all are zero width, the first non-fixed column is returned
// anyway.
int TUxDBGrid::FirstDataColumn() const
{
    for (int c = TCustomGrid::FixedCols(); c < ColCount(); ++c)
        if (ColWidths(c) > 0) return c;
    return TCustomGrid::FixedCols();
}

// A limit of -1 keeps every data column a tab stop. A limit of 2 keeps data columns 0 and 1 only.
void TUxDBGrid::UpdateTabStops(int limit)
{
    for (int i = 0; i < Columns()->Count(); ++i) SetTabStops(DataToRawColumn(i), limit == -1 || i < limit);
}

bool TUxDBGrid::TabStops(int aCol) const
{
    // Columns never set, or out of range, count as tab stops.
    return aCol < 0 || aCol >= static_cast<int>(FTabStops.size()) || FTabStops[static_cast<std::size_t>(aCol)];
}

void TUxDBGrid::SetTabStops(int aCol, bool value)
{
    if (aCol < 0) return;
    // Growing the vector fills the new entries with true, so columns in between stay tab stops.
    if (aCol >= static_cast<int>(FTabStops.size())) FTabStops.resize(static_cast<std::size_t>(aCol) + 1, true);
    FTabStops[static_cast<std::size_t>(aCol)] = value;
}

// ------------------------------------------------------ sorting by titles

void TUxDBGrid::SetSortedField(const std::string& value)
{
    // Changing the field only repaints. The data set is not sorted here.
    if (value == FSortedField) return;
    FSortedField = value;
    Invalidate();
}

void TUxDBGrid::SetSortMarker(TSortMarker value)
{
    if (value == FSortMarker) return;
    FSortMarker = value;
    Invalidate();
}

// The comparison ignores case, so "name" matches a sorted field "Name".
bool TUxDBGrid::IsSortedField(const std::string& fieldName) const
{
    return rtl::AnsiSameText(fieldName, FSortedField);
}

// Looks up IndexDefs and IndexName through published-property info, so any data set publishing
// both can be sorted by index. The index path is used only with AutoSort on and when IndexDefs is
// an object property.
void TUxDBGrid::DoTitleClick(int aCol, db::TField* field)
{
    db::TDataSet* ds = DataSource() ? DataSource()->DataSet() : nullptr;
    rtl::TObject* indexDefs = nullptr;
    const rtl::TPropInfo* indexName = nullptr;
    if (FAutoSort && ds) {
        const rtl::TPropInfo* defs = rtl::GetPropInfo(ds, "IndexDefs");
        indexName = rtl::GetPropInfo(ds, "IndexName");
        if (defs && indexName && defs->Kind() == rtl::TTypeKind::tkClass) indexDefs = defs->GetObject(ds);
    }
    bool sortedByIndex = false;
    if (indexDefs && field) {
        // Index definitions: a collection of items with "Name", "Fields"
        // and "Options" (ixDescending).
        bool descending = FSortMarker == TSortMarker::smUp;
        std::string found;
        if (auto* defs = dynamic_cast<rtl::TCollection*>(indexDefs)) {
            for (int i = 0; i < defs->Count(); ++i) {
                rtl::TCollectionItem* def = defs->Items(i);
                std::string fields = rtl::VarToStr(rtl::GetPropValue(def, "Fields"));
                if (fields.find(field->FieldName()) == std::string::npos) continue;
                found = rtl::VarToStr(rtl::GetPropValue(def, "Name"));
                std::string options = rtl::VarToStr(rtl::GetPropValue(def, "Options", true));
                bool defDescending = options.find("ixDescending") != std::string::npos;
                if (defDescending != descending) {
                    descending = defDescending;
                    break;
                }
            }
        }
        if (!found.empty()) {
            sortedByIndex = true;
            SetSortedField(field->FieldName());
            SetSortMarker(descending ? TSortMarker::smUp : TSortMarker::smDown);
            // The index switch tells the data sources, whose handlers may free
            // the grid, or reopen or free the data set with the field.
            const rtl::TFreeWatch self(this);
            const db::TFieldWatch clicked(field);
            try {
                // On an exception the grid keeps its new marker and goes on with the click.
                indexName->SetStr(ds, found);
            } catch (...) {
                // The data set refused the index: the marker has changed anyway.
            }
            if (self.Gone()) return;
            // The field becomes null if the data set freed it. The sort fallback is then skipped,
            // and the handler below receives null.
            field = clicked.Field();
        }
    }
    // Without an index, a new field starts at smUp and the same field toggles between smUp and
    // smDown. A marker of smNone on the same field stays unchanged.
    if (!sortedByIndex && FAutoSort && field) {
        if (field->FieldName() != FSortedField) {
            SetSortedField(field->FieldName());
            SetSortMarker(TSortMarker::smUp);
        } else if (FSortMarker == TSortMarker::smUp) {
            SetSortMarker(TSortMarker::smDown);
        } else if (FSortMarker == TSortMarker::smDown) {
            SetSortMarker(TSortMarker::smUp);
        }
    }
    // The handler is called on every title click, whether or not anything was sorted.
    if (const auto handler = OnTitleBtnClick) handler(this, aCol, field);
}

void TUxDBGrid::TitleClick(TColumn* column)
{
    // The column is remembered for a following title double-click.
    FTitleColumn = column;
    const rtl::TFreeWatch self(this);   // OnTitleClick may free the grid
    TUxExDBGrid::TitleClick(column);
    if (self.Gone()) return;
    // When a title click sorts, the pressed-title state is dropped, and the pressed cell is
    // repainted under themes.
    if (TitleClickSorts()) {
        FColPressed = false;
        FColPressedIdx = -1;
        if (ThemesInUse() && FCell.X >= 0 && FCell.Y >= 0) InvalidateCell(FCell.X, FCell.Y);
    }
    // Title buttons sort when a tracked press is released over them (see
    // MouseUp); without them the owner's OnTitleClick is all that happens.
}

void TUxDBGrid::CellClick(TColumn* column)
{
    // Clearing the title column means a double-click on a data cell is not taken as a title
    // double-click.
    FTitleColumn = nullptr;
    const rtl::TFreeWatch self(this);   // OnCellClick may free the grid
    TUxExDBGrid::CellClick(column);
    if (self.Gone()) return;
    // A click on the Boolean field under edit toggles it.
    if (column && FBooleanFieldToEdit && column->Field() == FBooleanFieldToEdit)
        ToggleBooleanCell(TUxBooleanToggle::btToggle);
}

bool TUxDBGrid::TitleDblClick()
{
    // Returns true when the title double-click handler ran, in which case DblClick skips the base
    // double-click.
    if (!OnTitleBtnDblClick || !FTitleColumn) return false;
    if (const auto handler = OnTitleBtnDblClick) handler(this, FTitleColumn->Index(), FTitleColumn->Field());
    return true;
}

void TUxDBGrid::DblClick()
{
    const rtl::TFreeWatch self(this);   // the title's handler or OnDblClick may free the grid
    if (!TitleDblClick() && !self.Gone()) TUxExDBGrid::DblClick();
    // The title column is forgotten after every double-click.
    if (!self.Gone()) FTitleColumn = nullptr;
}

// ------------------------------------------------------- layout and scroll

void TUxDBGrid::RegisterLayoutChangeLink(TUxDBGridLayoutChangeLink* link)
{
    // Null links are ignored. Duplicates are kept, and Unregister removes every copy.
    if (link) FChangeLinks.push_back(link);
}

void TUxDBGrid::UnregisterLayoutChangeLink(TUxDBGridLayoutChangeLink* link)
{
    FChangeLinks.erase(std::remove(FChangeLinks.begin(), FChangeLinks.end(), link), FChangeLinks.end());
}

void TUxDBGrid::NotifyLayoutChange(TUxDBGridLayoutChangeKind kind)
{
    // The links are iterated over a copy, so a DoChange may register or unregister links safely.
    for (TUxDBGridLayoutChangeLink* link : std::vector<TUxDBGridLayoutChangeLink*>(FChangeLinks)) link->DoChange(this, kind);
    FollowCellWithControl();
}

void TUxDBGrid::EnableScroll()
{
    // Extra enable calls stop at zero. When the count reaches zero with an active link, Scroll(0)
    // catches up on scrolling that was held back.
    if (FDisableCount == 0) return;
    if (--FDisableCount == 0 && DataLink()->Active()) Scroll(0);
}

void TUxDBGrid::Scroll(int distance)
{
    // While scrolling is disabled, the platform's scroll is not called at all.
    if (FDisableCount > 0) return;
    TUxExDBGrid::Scroll(distance);
    // A shown embedded control follows the current record (and takes its value).
    FollowCellWithControl();
    // The alternate colours belong to screen rows: after a scroll every row
    // may change colour.
    bool alternate = (FAlternateRowColor != clNone && FAlternateRowColor != Color()) ||
                     (FAlternateRowFontColor != clNone && FAlternateRowFontColor != Font()->Color());
    if (alternate) Invalidate();
}

void TUxDBGrid::LayoutChanged()
{
    // Both layout routes end in AfterLayoutChange.
    TUxExDBGrid::LayoutChanged();
    AfterLayoutChange();
}

void TUxDBGrid::ColumnsLaidOut()
{
    TUxExDBGrid::ColumnsLaidOut();
    AfterLayoutChange();
}

void TUxDBGrid::AfterLayoutChange()
{
    // The steps below change columns again: they run once per change.
    if (FInLayoutChange) return;
    rtl::TRestoreOnExit inLayoutChange(FInLayoutChange, true);
    // Minimum before maximum, so the maximum wins when the limits cross: minimum 80, maximum 60
    // and width 50 give 60.
    ApplyFixedCols();
    ApplyMinColumnWidth();
    ApplyMaxColumnWidth();
    DoAutoSizeColumns();
    NotifyLayoutChange(TUxDBGridLayoutChangeKind::lcLayoutChanged);
}

void TUxDBGrid::ColWidthsChanged()
{
    TUxExDBGrid::ColWidthsChanged();
    // Widths set by DoAutoSizeColumns itself come back here, and are not processed again.
    if (FInAutoSize) return;
    ApplyFixedCols();
    ApplyMinColumnWidth();
    ApplyMaxColumnWidth();
    DoAutoSizeColumns();
}

void TUxDBGrid::Resize()
{
    const rtl::TFreeWatch self(this);   // OnResize may free the control
    TUxExDBGrid::Resize();
    if (self.Gone()) return;
    DoAutoSizeColumns();
    // Embedded controls and registered links learn of the size change after auto-sizing.
    NotifyLayoutChange(TUxDBGridLayoutChangeKind::lcSizeChanged);
}

void TUxDBGrid::TopLeftChanged()
{
    TUxExDBGrid::TopLeftChanged();
    // With row select and default drawing, the current row is repainted because its focus
    // rectangle spans the visible columns.
    if (Options().Contains(O::dgRowSelect) && FDefaultDrawing) InvalidateRow(Row());
    EndTitleTracking();
    if (const auto handler = OnTopLeftChanged) handler(this);
    NotifyLayoutChange(TUxDBGridLayoutChangeKind::lcTopLeftChanged);
}

// ------------------------------------------------------------ column widths

int TUxDBGrid::LastVisibleColumn() const
{
    // Returns -1 when no column is showing.
    for (int i = Columns()->Count() - 1; i >= 0; --i)
        if (Columns()->Items(i)->Showing()) return i;
    return -1;
}

void TUxDBGrid::SetMinColumnWidth(int value)
{
    if (value == FMinColumnWidth) return;
    FMinColumnWidth = value;
    ApplyMinColumnWidth();
}

void TUxDBGrid::SetMaxColumnWidth(int value)
{
    if (value == FMaxColumnWidth) return;
    FMaxColumnWidth = value;
    ApplyMaxColumnWidth();
}

void TUxDBGrid::SetAutoSizeColumns(bool value)
{
    if (value == FAutoSizeColumns) return;
    FAutoSizeColumns = value;
    DoAutoSizeColumns();
}

void TUxDBGrid::SetAutoSizeColumnIndex(int value)
{
    if (value == FAutoSizeColumnIndex) return;
    FAutoSizeColumnIndex = value;
    DoAutoSizeColumns();
}

void TUxDBGrid::ApplyMinColumnWidth()
{
    // Nothing is done while the limit is 0 or less, or while auto-sizing owns the widths. All
    // changes form one layout, and EndLayout runs even if a width change raises.
    if (FMinColumnWidth <= 0 || FAutoSizeColumns) return;
    BeginLayout();
    auto laidOut = rtl::OnScopeExitCallingOut([this] { EndLayout(); });
    for (int i = 0; i < Columns()->Count(); ++i) {
        TColumn* c = Columns()->Items(i);
        if (c->Showing() && c->Width() < FMinColumnWidth) c->SetWidth(FMinColumnWidth);
    }
}

void TUxDBGrid::ApplyMaxColumnWidth()
{
    if (FMaxColumnWidth <= 0 || FAutoSizeColumns) return;
    BeginLayout();
    auto laidOut = rtl::OnScopeExitCallingOut([this] { EndLayout(); });
    for (int i = 0; i < Columns()->Count(); ++i) {
        TColumn* c = Columns()->Items(i);
        if (c->Showing() && c->Width() > FMaxColumnWidth) c->SetWidth(FMaxColumnWidth);
    }
}

// Fits the showing columns to the client width, less a fixed allowance for the indicator when
// shown. Grid-line widths are taken off for each showing column.
void TUxDBGrid::DoAutoSizeColumns()
{
    // A column dragged wider with the mouse is sized again at the release.
    if (!FAutoSizeColumns || FInAutoSize || Columns()->Count() == 0 || GridState() == TGridState::gsColSizing) return;
    rtl::TRestoreOnExit inAutoSize(FInAutoSize, true);
    int left = LeftCol();
    const int lineWidth = Options().Contains(O::dgColLines) ? GridLineWidth() : 0;
    int w = ClientWidth();
    if (Options().Contains(O::dgIndicator)) w -= lineWidth + 11;
    // The layout is batched only when no data column is fixed.
    const bool locked = TCustomGrid::FixedCols() <= IndicatorOffset();
    if (locked) BeginLayout();
    // The layout ends however the sizing does (a column's width handler may raise).
    auto endLayout = rtl::OnScopeExit([this, locked] {
        try {
            if (locked) EndLayout();
        } catch (...) {
        }
    });
    const int last = LastVisibleColumn();
    // Proportional sizing: each showing column is scaled by w/s and rounded, with at least 1
    // pixel, and the last showing column takes what remains. With w 300 and widths 100 and 50, f
    // is 2: the first becomes 200 and the last gets 100.
    if (FAutoSizeColumnIndex == -1) {
        int s = 0;
        for (int i = 0; i < Columns()->Count(); ++i)
            if (Columns()->Items(i)->Showing()) {
                s += Columns()->Items(i)->Width();
                w -= lineWidth;
            }
        double f = static_cast<double>(w) / (s == 0 ? 1 : s);
        // A grid too narrow to give every column a pixel (collapsed by a
        // splitter, say) leaves the widths alone: sizing them down to one
        // pixel each would lose their proportions for good.
        int showing = 0;
        for (int i = 0; i < Columns()->Count(); ++i) showing += Columns()->Items(i)->Showing() ? 1 : 0;
        // Nothing changes when the widths already fit (f 1.0).
        if (f != 1.0 && w >= showing) {
            for (int i = 0; i < Columns()->Count(); ++i) {
                TColumn* c = Columns()->Items(i);
                if (!c->Showing()) continue;
                if (i == last) {
                    c->SetWidth(w);
                } else {
                    int nw = std::max(1, RoundEven(c->Width() * f));
                    c->SetWidth(nw);
                    w -= nw;
                }
            }
        }
    } else if (FAutoSizeColumnIndex == -2 || (FAutoSizeColumnIndex >= 0 && FAutoSizeColumnIndex <= last)) {
        int target = FAutoSizeColumnIndex == -2 ? last : FAutoSizeColumnIndex;
        int s = 0;
        for (int i = 0; i < Columns()->Count(); ++i) {
            TColumn* c = Columns()->Items(i);
            if (c->Showing() && i != target && (FAutoSizeColumnIndex != -2 || i < last)) s += c->Width() + lineWidth;
        }
        // The width is set only when the remainder is positive. Other index values do nothing.
        if (target >= 0 && w - s - lineWidth > 0) Columns()->Items(target)->SetWidth(w - s - lineWidth);
    }
    endLayout.Dismiss();
    if (locked) EndLayout();
    // The horizontal scroll position from before sizing is restored if it moved and is still a
    // valid column.
    if (left != LeftCol() && left < ColCount()) SetLeftCol(left);
}

// Widths are given per showing column, and the last one repeats: {80, 120} over four columns gives
// 80, 120, 120, 120. A width of 0 or less uses the field's default width.
void TUxDBGrid::InitializeColumnsWidth(int minWidth, int maxWidth, const std::vector<int>& widths, bool checkTitles)
{
    {
        // Sized by the given widths, not by the contents, until the end.
        rtl::TRestoreOnExit notAuto(FAutoSizeColumns, false);
        // A negative limit means it is collected from the widths: {80, 120, 60} give a minimum of
        // 60 and a maximum of 120. A limit of 0 keeps the current one.
        bool collectMin = minWidth < 0, collectMax = maxWidth < 0;
        if (minWidth > 0) FMinColumnWidth = minWidth;
        if (maxWidth > 0) FMaxColumnWidth = maxWidth;
        if (collectMin && !widths.empty()) FMinColumnWidth = widths.front();
        if (collectMax && !widths.empty()) FMaxColumnWidth = widths.front();
        BeginLayout();
        auto laidOut = rtl::OnScopeExitCallingOut([this] { EndLayout(); });
        size_t k = 0;
        for (int i = 0; i < Columns()->Count(); ++i) {
            TColumn* c = Columns()->Items(i);
            if (!c->Showing()) continue;
            int v = widths.empty() ? 0 : widths[std::min(k, widths.size() - 1)];
            ++k;
            if (collectMin && v > 0) FMinColumnWidth = std::min(FMinColumnWidth, v);
            if (collectMax && v > 0) FMaxColumnWidth = std::max(FMaxColumnWidth, v);
            int width;
            if (v > 0) {
                width = v;
                if (checkTitles && Options().Contains(O::dgTitles)) {
                    Canvas()->SetFont(c->Title()->Font());
                    // The text width plus 4 pixels is a floor, so a caption is not cut off by a
                    // narrower given width.
                    width = std::max(width, Canvas()->TextWidth(c->Title()->Caption()) + 4);
                }
            } else {
                width = DefaultColumnWidth(c->Field());
            }
            // Limits are applied only when they were passed in, not while they are being
            // collected.
            if (!collectMin && FMinColumnWidth > 0) width = std::max(width, FMinColumnWidth);
            if (!collectMax && FMaxColumnWidth > 0) width = std::min(width, FMaxColumnWidth);
            c->SetWidth(width);
        }
        // The layout ends while auto-size is still off, so the resulting width notifications do
        // not auto-size midway. Auto-sizing runs once after the flag is restored.
        laidOut.Run();
    }
    DoAutoSizeColumns();
}

// ---------------------------------------------------------- legacy streams

void TUxDBGrid::ReadLegacyProperty(const std::string& name, bool value)
{
    // Boolean legacy names are mapped to current properties: true for AlternRowColor sets a fixed
    // colour, and false sets clNone.
    if (rtl::SameText(name, "AlternRowColor")) SetAlternateRowColor(value ? 0xCCCCCC : clNone);
    else if (rtl::SameText(name, "AlternRowFontColor")) SetAlternateRowFontColor(value ? clBlack : clNone);
    else if (rtl::SameText(name, "PostOnEnter")) FPostOnEnterKey = value;
    else if (rtl::SameText(name, "OptionsMigrated")) FOptionsMigrated = value;
}

void TUxDBGrid::DefineProperties(rtl::TFiler& filer)
{
    TUxExDBGrid::DefineProperties(filer);
    // The legacy names are only read. No writer is given and they are never stored.
    for (const char* name : {"AlternRowColor", "AlternRowFontColor", "PostOnEnter"}) {
        std::string n = name;
        filer.DefineProperty(n, [this, n](rtl::TReader& r) { ReadLegacyProperty(n, r.ReadBoolean()); }, nullptr,
                             false);
    }
    const TDBGridOptions o = Options();
    // The mark is written only when the options lack both dgTitleClick and dgTitleHotTrack, so
    // Loaded does not add them back when that stream is read again.
    filer.DefineProperty(
        "OptionsMigrated", [this](rtl::TReader& r) { FOptionsMigrated = r.ReadBoolean(); },
        [](rtl::TWriter& w) { w.WriteBoolean(true); },
        !o.Contains(O::dgTitleClick) && !o.Contains(O::dgTitleHotTrack));
}

void TUxDBGrid::Loaded()
{
    TUxExDBGrid::Loaded();
    // Controls embedded over cells start hidden.
    for (int i = 0; i < FControls->Count(); ++i)
        if (Owner())
            if (auto* c = dynamic_cast<TControl*>(Owner()->FindComponent(FControls->Items(i)->ControlName())))
                c->SetVisible(false);
    // A stream without the mark, whose options have neither title option, gets both added once.
    // Streams carrying the mark keep their options as stored.
    TDBGridOptions o = Options();
    if (!FOptionsMigrated && !o.Contains(O::dgTitleClick) && !o.Contains(O::dgTitleHotTrack)) {
        FOptionsMigrated = true;
        o += TDBGridOptions{O::dgTitleClick, O::dgTitleHotTrack};
        SetOptions(o);
    }
    // Columns are sized once every loaded property is in place.
    DoAutoSizeColumns();
}

} // namespace dbgrids
