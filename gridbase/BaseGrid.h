// BaseGrid: TBaseGrid, the base class of the program's string grid, with a
// sparse per-cell property store (TCellProperties in each cell's object
// slot, created on first use), merged cells, merge-aware cell text with two
// display-text events, and the undo/redo history of cell texts
// (ZAdiZaviDuraRavi).
//
// Merged cells: a block of W x H cells is shown and edited as one; its
// top-left cell is the base cell and holds the text.  The base cell's
// properties carry the extra columns and rows (CellSpanX = W - 1,
// CellSpanY = H - 1); a covered cell carries its distance from the base
// cell and IsBaseCell False.
//
// The rules a caller must know:
//  - Read and write cell texts through GetCellText / SetCellText, which go
//    to the base cell of a merged block; GetRawCellText / SetRawCellText
//    touch one cell and nothing else.
//  - The grid owns the properties it creates and frees them when a cell is
//    reset or freed and with itself; the caller's CellObject, the graphic
//    object and the embedded Control are only referred to.  Descendants
//    write object slots through SetRawObject, never through the string
//    grid's SetObjects, so that the grid knows which slots hold what.
//  - Cells outside ColCount x RowCount have no properties: reads answer the
//    neutral values (no properties, "" text, the cell its own base) and
//    writes do nothing; a merge is cut at the last column and row.
//
//   gridbase::TBaseGrid grid(form);
//   grid.MergeCells(2, 1, 3, 2);            // columns 2..4, rows 1..2
//   grid.SetCellText(4, 2, "Total");        // stored in (2, 1)
//   grid.GetCellText(3, 1);                 // "Total"
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "gridbase/ExUtil.h"
#include "platform/gui/Graphics.h"
#include "platform/gui/Grids.h"
#include "platform/rtl/Collections.h"

namespace gridbase {

class TBaseGrid;
class ZAdiZaviDuraRavi;

enum class TGridSelectionStyle { ssDefault, ssVista, ssWin7, ssOffice2007 };
enum class TCellGradientDirection { GradientVertical, GradientHorizontal };
enum class TColumnCalcType { acNONE, acSUM, acAVG, acCOUNT, acMIN, acMAX, acSPREAD, acCUSTOM };
enum class TVAlignment { vtaTop, vtaCenter, vtaBottom };
enum class TEditorType {
    edNormal, edSpinEdit, edComboEdit, edComboList, edEditBtn, edCheckBox, edDateEdit,
    edDateEditUpDown, edTimeEdit, edButton, edDataCheckBox, edNumeric, edPositiveNumeric, edFloat,
    edCapital, edMixedCase, edPassword, edUnitEditBtn, edLowerCase, edUpperCase, edFloatSpinEdit,
    edTimeSpinEdit, edDateSpinEdit, edNumericEditBtn, edFloatEditBtn, edCustom, edRichEdit, edNone,
    edUniEdit, edUniComboEdit, edUniComboList, edUniEditBtn, edUniMemo, edDateTimeEdit, edValidChars,
    edTrackbarDropDown, edMemoDropDown, edCalculatorDropDown, edTimePickerDropDown
};

RTL_ENUM(TGridSelectionStyle, "ssDefault", "ssVista", "ssWin7", "ssOffice2007")
RTL_ENUM(TCellGradientDirection, "GradientVertical", "GradientHorizontal")
RTL_ENUM(TColumnCalcType, "acNONE", "acSUM", "acAVG", "acCOUNT", "acMIN", "acMAX", "acSPREAD", "acCUSTOM")
RTL_ENUM(TVAlignment, "vtaTop", "vtaCenter", "vtaBottom")
RTL_ENUM(TEditorType, "edNormal", "edSpinEdit", "edComboEdit", "edComboList", "edEditBtn", "edCheckBox",
         "edDateEdit", "edDateEditUpDown", "edTimeEdit", "edButton", "edDataCheckBox", "edNumeric",
         "edPositiveNumeric", "edFloat", "edCapital", "edMixedCase", "edPassword", "edUnitEditBtn",
         "edLowerCase", "edUpperCase", "edFloatSpinEdit", "edTimeSpinEdit", "edDateSpinEdit",
         "edNumericEditBtn", "edFloatEditBtn", "edCustom", "edRichEdit", "edNone", "edUniEdit",
         "edUniComboEdit", "edUniComboList", "edUniEditBtn", "edUniMemo", "edDateTimeEdit", "edValidChars",
         "edTrackbarDropDown", "edMemoDropDown", "edCalculatorDropDown", "edTimePickerDropDown")

using TGetDisplTextEvent = std::function<void(rtl::TObject* sender, int aCol, int aRow, std::string& value)>;
using TGetDisplWideTextEvent =
    std::function<void(rtl::TObject* sender, int aCol, int aRow, std::u16string& value)>;
RTL_EVENT(TGetDisplTextEvent)
RTL_EVENT(TGetDisplWideTextEvent)

// The properties of one cell, owned by its grid.
class TCellProperties : public rtl::TPersistent {
    RTL_CLASS(TCellProperties, rtl::TPersistent)
public:
    TCellProperties(TBaseGrid* owner, int aCol, int aRow);
    ~TCellProperties() override;

    // From another TCellProperties: merge data, owner cell, look, editor,
    // read-only, node level and control; the owner grid, CellObject, the
    // graphic object, BrushColorTo, the paint pass, the calculation fields
    // and GradientDirection stay.  Anything else is ignored.
    void Assign(const rtl::TPersistent* source) override;

    // The base cell of the block this cell (at aCol, aRow) belongs to.
    gui::TPoint LocateBaseCell(int aCol, int aRow) const;

    TBaseGrid* OwnerGrid() const { return FOwnerGrid; }
    // The cell whose slot holds these properties (rows and columns that
    // moved since are accounted for when read).
    int OwnerCol() const;
    void SetOwnerCol(int v) { FOwnerCol = v; }
    int OwnerRow() const;
    void SetOwnerRow(int v) { FOwnerRow = v; }
    bool IsBaseCell() const { return FIsBaseCell; }
    void SetIsBaseCell(bool v) { FIsBaseCell = v; }
    int CellSpanX() const { return FCellSpanX; }
    void SetCellSpanX(int v) { FCellSpanX = v; }
    int CellSpanY() const { return FCellSpanY; }
    void SetCellSpanY(int v) { FCellSpanY = v; }
    rtl::TObject* CellObject() const { return FObject; }
    void SetCellObject(rtl::TObject* v) { FObject = v; }
    rtl::TObject* GraphicObject() const { return FGraphicObject; }
    void SetGraphicObject(rtl::TObject* v) { FGraphicObject = v; }

    gui::TBrushStyle BrushStyle() const { return FBrushStyle; }
    void SetBrushStyle(gui::TBrushStyle v) { FBrushStyle = v; }
    // These four repaint the cell.
    TColor BrushColor() const { return FBrushColor; }
    void SetBrushColor(TColor v);
    TColor BrushColorTo() const { return FBrushColorTo; }
    void SetBrushColorTo(TColor v);
    TVAlignment VAlignment() const { return FVAlignment; }
    void SetVAlignment(TVAlignment v);
    bool WordWrap() const { return FWordWrap; }
    void SetWordWrap(bool v);
    int FontSize() const { return FFontSize; }
    void SetFontSize(int v) { FFontSize = v; }
    TColor FontColor() const { return FFontColor; }
    void SetFontColor(TColor v) { FFontColor = v; }
    const gui::TFontStyles& FontStyle() const { return FFontStyle; }
    void SetFontStyle(const gui::TFontStyles& v) { FFontStyle = v; }
    const std::string& FontName() const { return FFontName; }
    void SetFontName(const std::string& v) { FFontName = v; }
    int BorderWidth() const { return FBorderWidth; }
    void SetBorderWidth(int v) { FBorderWidth = v; }
    TColor BorderColor() const { return FBorderColor; }
    void SetBorderColor(TColor v) { FBorderColor = v; }
    gui::TAlignment Alignment() const { return FAlignment; }
    void SetAlignment(gui::TAlignment v) { FAlignment = v; }
    int PaintID() const { return FPaintID; }
    void SetPaintID(int v) { FPaintID = v; }
    TColumnCalcType CalcType() const { return FCalcType; }
    void SetCalcType(TColumnCalcType v) { FCalcType = v; }
    // An object a descendant may attach to the cell's calculation; the
    // grid's footer calculations read only CalcType, so nothing here reads
    // it.  Kept, not owned, and not copied by Assign.
    rtl::TObject* CalcObject() const { return FCalcObject; }
    void SetCalcObject(rtl::TObject* v) { FCalcObject = v; }
    int NodeLevel() const { return FNodeLevel; }
    void SetNodeLevel(int v) { FNodeLevel = v; }
    TEditorType Editor() const { return FEditor; }
    void SetEditor(TEditorType v) { FEditor = v; }
    bool ReadOnly() const { return FReadOnly; }
    void SetReadOnly(bool v) { FReadOnly = v; }
    TCellGradientDirection GradientDirection() const { return FGradientDirection; }
    void SetGradientDirection(TCellGradientDirection v) { FGradientDirection = v; }
    gui::TControl* Control() const { return FControl; }
    void SetControl(gui::TControl* v) { FControl = v; }

    // Cell properties alive in the process (a leak check for tests).
    static long LiveCount();

private:
    friend class TBaseGrid;
    void Repaint();

    TBaseGrid* FOwnerGrid;
    int FOwnerCol;
    int FOwnerRow;
    rtl::TObject* FObject = nullptr;
    rtl::TObject* FGraphicObject = nullptr;
    gui::TBrushStyle FBrushStyle = gui::TBrushStyle::bsSolid;
    TColor FBrushColor = gui::clNone;
    TColor FBrushColorTo = gui::clNone;
    int FFontSize = 0;
    TColor FFontColor = gui::clNone;
    gui::TFontStyles FFontStyle;
    int FCellSpanY = -1;
    int FCellSpanX = -1;
    int FBorderWidth = 0;
    TColor FBorderColor = 0;
    gui::TAlignment FAlignment = gui::TAlignment::taLeftJustify;
    TVAlignment FVAlignment = TVAlignment::vtaTop;
    int FPaintID = 0;
    bool FWordWrap;
    bool FIsBaseCell = true;
    TColumnCalcType FCalcType = TColumnCalcType::acNONE;
    rtl::TObject* FCalcObject = nullptr;
    int FNodeLevel = 0;
    TEditorType FEditor = TEditorType::edNormal;
    std::string FFontName;
    bool FReadOnly = false;
    TCellGradientDirection FGradientDirection = TCellGradientDirection::GradientVertical;
    gui::TControl* FControl = nullptr;
};

// Published (by name, through the run-time type information): ActiveRowShow,
// ActiveRowColor, DefaultDrawing, GridLineWidth, GridLineColor,
// GridFixedLineColor, UndoRedo and the two display-text events.
class TBaseGrid : public gui::TStringGrid {
    RTL_CLASS(TBaseGrid, gui::TStringGrid)
public:
    explicit TBaseGrid(rtl::TComponent* owner);
    // Frees every cell's properties (and graphic objects of class
    // "TCellGraphic" among them).
    ~TBaseGrid() override;

    std::string ClassName() const override { return "TBaseGrid"; }

    // --- properties -------------------------------------------------------
    // Only stored; the string grid's own default drawing stays off.
    bool DefaultDrawing() const { return FDefaultDrawing; }
    void SetDefaultDrawing(bool value);
    // The grid draws its lines inside the cells; the string grid's own line
    // width stays 0.
    int GridLineWidth() const { return FGridLineWidth; }
    void SetGridLineWidth(int value);
    TColor GridLineColor() const { return FGridLineColor; }
    void SetGridLineColor(TColor value);
    TColor GridFixedLineColor() const { return FGridFixedLineColor; }
    void SetGridFixedLineColor(TColor value);
    bool ActiveRowShow() const { return FActiveRowShow; }
    void SetActiveRowShow(bool value);
    TColor ActiveRowColor() const { return FActiveRowColor; }
    void SetActiveRowColor(TColor value);
    TGridSelectionStyle SelectionStyle() const { return FSelectionStyle; }
    void SetSelectionStyle(TGridSelectionStyle value);
    bool ShowSelection() const { return FShowSelection; }
    void SetShowSelection(bool value) { FShowSelection = value; }
    bool HideLastRow() const { return FHideLastRow; }
    void SetHideLastRow(bool value) { FHideLastRow = value; }
    // Only rows below this index pass through the display-text events.
    int NormalRowCount() const { return FNormalRowCount; }
    void SetNormalRowCount(int value) { FNormalRowCount = value; }
    // Word wrap given to new cell properties.
    bool WordWrap() const { return FWordWrap; }
    void SetWordWrap(bool value) { FWordWrap = value; }
    bool HasCellProps() const { return FHasCellProps; }
    void SetHasCellProps(bool value) { FHasCellProps = value; }
    int PaintID() const { return FPaintID; }
    ZAdiZaviDuraRavi* UndoRedo() const { return FUndoRedo; }
    // Links the history to this grid; not owned.
    void SetUndoRedo(ZAdiZaviDuraRavi* value);

    TGetDisplTextEvent OnGetDisplText;
    TGetDisplWideTextEvent OnGetDisplWideText;

    // --- cell property store ---------------------------------------------
    // The cell's properties, created on first use; nullptr outside the grid,
    // and where the new record's look handlers freed the grid or cut the cell.
    TCellProperties* GetCellProperties(int c, int r);
    // Gives every empty slot of the rectangle its properties, so that the
    // work that follows calls out no more: their look from the look
    // handlers, or with plain the grid's own default look (no call out).
    // False when a look handler freed the grid.
    bool CreateCellPropertiesIn(int c1, int r1, int c2, int r2, bool plain = false);
    // Frees the properties the cell holds and stores value (the grid owns it
    // from then on).
    void SetCellProperties(int c, int r, TCellProperties* value);
    bool HasCellProperties(int aCol, int aRow) const;
    // The properties in the slot, or nullptr; creates nothing.
    TCellProperties* FindCellProperties(int aCol, int aRow) const;
    rtl::TObject* GetRawObject(int aCol, int aRow) const;
    // Writes the slot itself; nothing is created or freed, and ReleaseSlotGraphic
    // is not asked (the grid's own moves of whole rows and columns use it).
    void SetRawObject(int aCol, int aRow, rtl::TObject* object);
    // The string grid's slot writer, routed through SetRawObject.
    void SetObjects(int aCol, int aRow, rtl::TObject* object)
    {
        if (GetRawObject(aCol, aRow) != object && ReleaseSlotGraphic(aCol, aRow)) SetRawObject(aCol, aRow, object);
    }
    rtl::TObject* GetCellObject(int aCol, int aRow) const;
    void SetCellObject(int aCol, int aRow, rtl::TObject* object);
    rtl::TObject* GetCellGraphic(int aCol, int aRow) const;
    void SetCellGraphic(int aCol, int aRow, rtl::TObject* graphic);
    rtl::TObject* GetPropertiesGraphic(const TCellProperties* props) const;
    // Empties the slot and frees its properties (not their graphic object).
    // This call and the others below that free or replace a slot's
    // properties or graphic (SetObjects, SetCellGraphic, the block frees
    // and the resets) leave a slot that ReleaseSlotGraphic refuses.
    void FreeCellProperties(int aCol, int aRow);
    // The same for a block of real columns (hidden ones served by the
    // store included), also freeing graphic objects of class "TCellGraphic".
    void FreeCellPropertiesRect(int fromCol, int fromRow, int toCol, int toRow);
    void FreeAllCellProperties();
    // The cell's text emptied and its properties freed (the graphic object stays).
    void ResetCell(int aCol, int aRow);
    void ResetRowCells(int aRow);
    void ResetColumnCells(int aCol);
    // FreeCellProperties for the grid's own structural work (rows and
    // columns that go or come back empty): never refused.
    void DropCellProperties(int aCol, int aRow);

    // --- cell text -------------------------------------------------------
    // The base cell's text, through OnGetDisplText and OnGetDisplWideText
    // (the latter giving "|\"-encoded text) for rows below NormalRowCount.
    std::string GetCellText(int aCol, int aRow);
    // The same shown text in the form the cell's text has: what the wide
    // handler gives comes back as plain UTF-8 (encoded again only when the
    // text it was given was a whole "|\"-encoded one), and a handler that
    // changes nothing leaves the text exactly as it was.  What writers,
    // prints and paints take: a display hook changes the text they show,
    // never its form.
    std::string GetShownCellText(int aCol, int aRow);
    // Stores the text in the base cell; CellTextChanged and a repaint for a
    // cell with properties; HiddenLastRowChanged for the hidden last row.
    void SetCellText(int aCol, int aRow, const std::string& value);
    std::string GetRawCellText(int aCol, int aRow) const;
    void SetRawCellText(int aCol, int aRow, const std::string& value);

    // --- merged cells and geometry ----------------------------------------
    // spanX columns by spanY rows from (c, r); spans below 1 change nothing.
    virtual void MergeCells(int c, int r, int spanX, int spanY);
    // Splits the block (c, r) belongs to.
    virtual void SplitCells(int c, int r);
    gui::TPoint BaseCell(int aCol, int aRow) const;
    // True with the cell itself for a base or plain cell; false with the
    // base cell for a covered one.
    bool ResolveBaseCell(int aCol, int aRow, int& baseCol, int& baseRow) const;
    bool IsBaseCell(int aCol, int aRow) const;
    // The base cell's extra columns and rows; (0, 0) for a plain cell.
    gui::TPoint CellSpan(int aCol, int aRow) const;
    // From the cell to the block's bottom-right cell.
    gui::TPoint CellExt(int aCol, int aRow) const;
    // The block in cell coordinates, bounds inclusive.
    gui::TRect FullCell(int c, int r) const;
    bool IsMergedCell(int aCol, int aRow) const;
    bool IsMergedNonBaseCell(int aCol, int aRow) const;
    bool IsXMergedCell(int aCol, int aRow) const;
    bool IsYMergedCell(int aCol, int aRow) const;
    int MinRowSpan(int aRow) const;
    int MaxRowSpan(int aRow) const;
    bool RowSpanIdentical(int aRow1, int aRow2) const;
    bool ColSpanIdentical(int aCol1, int aCol2) const;
    // The cell's rectangle from the column widths and row heights, also out
    // of view.
    gui::TRect CalcCellRect(int aCol, int aRow) const;
    // A merged block's whole rectangle for any of its cells.
    gui::TRect CellRect(int c, int r) const;
    gui::TPoint CellSize(int c, int r) const;
    void RepaintCell(int c, int r);

    // --- what descendants refine -------------------------------------------
    virtual bool IsFixed(int aCol, int aRow) const { return false; }
    // Asked before a public call frees or replaces the slot's properties or
    // graphic: false refuses the call for this slot (a descendant's feature
    // owns the graphic there); a descendant may first end what the graphic
    // stood for and answer true.
    virtual bool ReleaseSlotGraphic(int aCol, int aRow) { return true; }
    virtual int RowIndent(int aRow) const { return 0; }
    virtual bool HasNodes() const { return false; }
    virtual void HiddenLastRowChanged() {}
    virtual void DoGetDisplText(int aCol, int aRow, std::string& value);
    virtual void DoGetDisplWideText(int aCol, int aRow, std::u16string& value);
    virtual void GetDefaultCellProperties(int aCol, int aRow, gui::TFont& font, gui::TBrush& brush,
                                          TColor& colorTo, TColor& mirrorColor, TColor& mirrorColorTo,
                                          gui::TAlignment& ha, TVAlignment& va, bool& ww,
                                          TCellGradientDirection& gd);
    virtual void CellTextChanged(int aCol, int aRow) {}
    virtual bool HasCellBorders() const { return false; }
    virtual void GetVisualProperties(int aCol, int aRow, gui::TGridDrawState& state, bool print, bool select,
                                     bool remap, gui::TBrush& brush, TColor& colorTo, TColor& mirrorColor,
                                     TColor& mirrorColorTo, gui::TFont& font, gui::TAlignment& ha,
                                     TVAlignment& va, bool& ww, TCellGradientDirection& gd) {}
    virtual int DisplColIndex(int aCol) const { return aCol; }
    // The real column of a shown one: cells, properties and merges are kept
    // by real column, the current cell and the keys count shown columns.
    virtual int RealColIndex(int aCol) const { return aCol; }
    // The undo history's names of rows: a row is named by what travels with
    // it when rows change places (here its storage slot, which every move
    // and exchange carries; 0 for no row), so that Undo and Redo write into
    // the cell the change was made in.
    virtual unsigned UndoRowName(int aRow);
    // Where a named row is now: its display row, kUndoRowHidden while it is
    // hidden, -1 once it is gone.
    static constexpr int kUndoRowHidden = -2;
    virtual int UndoRowOf(unsigned name);
    // Writes value into column aCol of a hidden named row, where the row
    // keeps its cells until it is shown again.
    virtual void SetHiddenUndoText(unsigned name, int aCol, const std::string& value) {}
    // Sets the plain check box of column aCol in the named row (aRow its
    // display row, or kUndoRowHidden) to the state whose check text value is.
    virtual void SetUndoCheckState(unsigned name, int aCol, int aRow, const std::string& value) {}
    // Writes value into the shown cell for Undo and Redo (SetCellText).
    virtual void SetUndoText(int aCol, int aRow, const std::string& value) { SetCellText(aCol, aRow, value); }
    // Ends an open edit, its changed value stored and recorded as a change
    // of its own, before Undo or Redo writes a cell (closed afterwards, it
    // would write over the cell unrecorded); false, and nothing is taken
    // back, when a handler told of the edit's end freed the grid or the
    // value was refused (the editor open on it again).
    virtual bool EndOpenEdit() { return true; }
    // Columns whose cells the property store serves: ColCount, and in a
    // descendant that hides columns beyond ColCount also the hidden ones.
    virtual int StoreColCount() const { return ColCount(); }
    // Real columns inserted, removed, moved or exchanged (not hidden or
    // shown), noted in order as the history is told of them, so that what
    // is kept by real column outside the history follows its cells:
    // FollowColumn gives where real column col as it stood at ColumnNotes()
    // (since) stands now, -1 once it went (or the notes since are no longer
    // kept: only the latest few thousand are).
    enum class TColumnChange { Inserted, Removed, Moved, Exchanged };
    void NoteColumns(TColumnChange change, int a, int b);
    uint64_t ColumnNotes() const { return FColumnNotesFirst + FColumnNotes.size(); }
    int FollowColumn(int col, uint64_t since) const;
    // The cells of the rows kept outside the slots (hidden rows), each list
    // by store column, with their properties as objects.
    virtual std::vector<rtl::TStringList*> ParkedRowCells() { return {}; }
    // The properties of cell c of such a row, made (owned by the grid) when
    // the cell has none.
    TCellProperties* ParkedCellProperties(rtl::TStringList& cells, int c);
    // Draws the cell's content inside rect: here GetCellText centred on one line.
    virtual void DrawCellText(gui::TCanvas* canvas, int aCol, int aRow, const gui::TRect& rect,
                              gui::TGridDrawState state);

    // --- navigation (BaseGridPaint.cpp) -------------------------------------
    // Moves the current cell to the base cell of its block.
    void SnapToBaseCell();
    // Right and Down leave a merged block, Page Down and the wheel keep off
    // a hidden last row; the current cell always ends on a base cell.
    void KeyDown(uint16_t& key, gui::TShiftState shift) override;
    bool DoMouseWheelDown(gui::TShiftState shift, gui::TPoint mousePos) override;
    bool DoMouseWheelUp(gui::TShiftState shift, gui::TPoint mousePos) override;

    // The scaling hook (m / d, as a form changes its resolution): the
    // default row height follows; d = 0 or m = d changes nothing.
    virtual void ScaleGrid(int m, int d);

protected:
    void Notification(rtl::TComponent* component, rtl::TOperation operation) override;
    // The cells move, and the undo history's items with them.
    void ColumnMovedData(int fromIndex, int toIndex) override;
    // The inherited painting, then the next paint pass.
    void Paint() override;
    // Draws a merged block once per pass, clipped off the fixed cells, with
    // the visual properties, active row, selection frame and own grid lines.
    void DrawCell(int aCol, int aRow, const gui::TRect& rect, gui::TGridDrawState state) override;
    bool SelectCell(int aCol, int aRow) override;
    void TopLeftChanged() override;
    // New properties, with the grid's own defaults, for a cell kept outside
    // the slots (a hidden row's cell): owned by the grid, which frees them
    // with itself unless a slot takes them when the row comes back.
    TCellProperties* CreateDetachedCellProperties(int c, int r);

private:
    friend class TCellProperties;
    bool Inside(int c, int r) const { return c >= 0 && r >= 0 && c < StoreColCount() && r < RowCount(); }
    // GetCellText (wideForm: the wide handler's text always "|\"-encoded)
    // or GetShownCellText.
    std::string DisplayedCellText(int aCol, int aRow, bool wideForm);
    void SplitBlocksOver(int c1, int r1, int c2, int r2);
    void SplitBlocksReachedInPart(int fromCol, int fromRow, int toCol, int toRow);
    // ReleaseSlotGraphic inside a block walk: toRow follows rows the hook shows.
    bool ReleaseSlotInBlock(int aCol, int aRow, int& toRow);
    TCellProperties* CreateCellProperties(int c, int r);
    // The look a new record starts with: the grid's defaults for the cell
    // (this grid's own, without a descendant's, with baseOnly).
    void SetDefaultLook(TCellProperties* props, int c, int r, bool baseOnly);
    // Slot bookkeeping of the properties this grid owns: how many slots hold
    // each.  Properties leave it when freed; they are freed when the last
    // slot lets go of them through a reset or a free.
    void Hold(rtl::TObject* object);
    void Release(rtl::TObject* object, bool freeGraphic, bool freeWhenUnheld);
    void Forget(TCellProperties* props) { FOwned.erase(props); }
    // Rows and columns move under the property records in many ways (sorts,
    // hides, inserts, removals, swaps): when a record's slot no longer holds
    // it, one pass over the slots gives every record its cell again, at
    // most once per change of the slots.
    void SettleCellOwners(const TCellProperties* props) const;
    static void FreeProperties(TCellProperties* props, bool freeGraphic);
    // Draws a base or plain cell: background, own grid lines, content.
    void DrawCellAt(int aCol, int aRow, const gui::TRect& rect, gui::TGridDrawState state);
    int FixedColsWidth() const;
    int FixedRowsHeight() const;
    void RepaintMergedFixedCells();
    // Page Down and the wheel leave a hidden last row for the one above it.
    void KeepOffHiddenLastRow();

    bool FDefaultDrawing = false;
    int FGridLineWidth = 1;
    TColor FGridLineColor = 0xC0C0C0;
    TColor FGridFixedLineColor = 0x808080;
    int FPaintID = 1;
    bool FHideLastRow = false;
    int FNormalRowCount = 0;
    ZAdiZaviDuraRavi* FUndoRedo = nullptr;
    bool FWordWrap = true;
    bool FActiveRowShow = false;
    TColor FActiveRowColor = gui::clInfoBk;
    TGridSelectionStyle FSelectionStyle = TGridSelectionStyle::ssDefault;
    bool FShowSelection = false;
    bool FHasCellProps = false;
    struct TColumnNote {
        TColumnChange Change;
        int A, B;
    };
    std::deque<TColumnNote> FColumnNotes;
    uint64_t FColumnNotesFirst = 0;  // the number of the first note kept
    std::unordered_map<TCellProperties*, int> FOwned;  // owned properties -> slots holding them
    // The slots as they were when the owner cells were last settled.
    mutable unsigned FOwnersSettledStamp = 0;
    // Row of each storage slot (-1: beyond the rows), as the rows stood at
    // the order stamp and row count kept beside it.
    std::vector<int> FRowOfSlot;
    unsigned FRowOfSlotOrder = 0;
    int FRowOfSlotRows = -1;
    mutable int FOwnersSettledCols = -1, FOwnersSettledRows = -1;
};

// --- undo and redo ---------------------------------------------------------

// A change the history cannot hold as cell texts (the looks, graphics and
// merges an operation freed): it takes itself back and puts itself again.
// Registered first in its sequence, Undo runs it after the sequence's texts
// and Redo before them.  When a handler raises half-way through a sequence,
// each restore run so far (the one that raised included) is run the other
// way, so that the sequence is taken back whole.
class TUndoRestore {
public:
    virtual ~TUndoRestore() = default;
    virtual void Undo(TBaseGrid& grid) = 0;
    virtual void Redo(TBaseGrid& grid) = 0;
};

// One change of a cell text, or a marker that opens or closes a sequence
// (Col = Row = -1, empty texts), or a restore (Col = Row = -1).
class TUndoRedoItem : public rtl::TCollectionItem {
    RTL_CLASS(TUndoRedoItem, rtl::TCollectionItem)
public:
    explicit TUndoRedoItem(rtl::TCollection* collection) : rtl::TCollectionItem(collection) {}
    void Assign(const rtl::TPersistent* source) override;

    int Row() const { return FRow; }
    void SetRow(int v) { FRow = v; }
    int Col() const { return FCol; }
    void SetCol(int v) { FCol = v; }
    const std::string& Value() const { return FValue; }
    void SetValue(const std::string& v) { FValue = v; }
    const std::string& OrigValue() const { return FOrigValue; }
    void SetOrigValue(const std::string& v) { FOrigValue = v; }
    bool SequenceStart() const { return FSequenceStart; }
    void SetSequenceStart(bool v) { FSequenceStart = v; }
    bool SequenceStop() const { return FSequenceStop; }
    void SetSequenceStop(bool v) { FSequenceStop = v; }
    bool IsMarker() const { return FSequenceStart || FSequenceStop; }
    // The grid's name of the item's row (0: the row is named by its place,
    // Row); the history asks the grid where that row is now.
    unsigned RowName() const { return FRowName; }
    void SetRowName(unsigned v) { FRowName = v; }
    // The item's row or column went: Undo and Redo step over it.
    bool Gone() const { return FGone; }
    void SetGone(bool v) { FGone = v; }
    // Gone while its column is out for a while (grouping takes the grouped
    // column out and UnGroup gives it back).
    bool Aside() const { return FAside; }
    void SetAside(bool v) { FAside = v; }
    // The change is of a plain check box's state, which the box keeps apart
    // from the cell's text: the values are the check texts of the states,
    // and Undo and Redo set the box (SetUndoCheckState), never the text.
    bool CheckBox() const { return FCheckBox; }
    void SetCheckBox(bool v) { FCheckBox = v; }
    // The change was of the cell's own text: it was no covered cell of a
    // merge then, or it was registered as a covered cell's own.  Covered by
    // a merge when Undo or Redo comes (a hidden row of the merge shown
    // again), it takes the text itself, not the base.
    bool OwnText() const { return FOwnText; }
    void SetOwnText(bool v) { FOwnText = v; }
    // Set for a change other than a text (RegisterRestore).
    const std::shared_ptr<TUndoRestore>& Restore() const { return FRestore; }
    void SetRestore(std::shared_ptr<TUndoRestore> v) { FRestore = std::move(v); }

private:
    std::shared_ptr<TUndoRestore> FRestore;
    int FRow = 0;
    int FCol = 0;
    unsigned FRowName = 0;
    bool FGone = false;
    bool FAside = false;
    bool FCheckBox = false;
    bool FOwnText = false;
    std::string FValue;
    std::string FOrigValue;
    bool FSequenceStart = false;
    bool FSequenceStop = false;
};

class TUndoRedoCollection : public rtl::TCollection {
    RTL_CLASS(TUndoRedoCollection, rtl::TCollection)
public:
    TUndoRedoCollection() : rtl::TCollection(TUndoRedoItem::StaticClassInfo()) {}
    TUndoRedoItem* Add() { return static_cast<TUndoRedoItem*>(TCollection::Add()); }
    TUndoRedoItem* Items(int index) const { return static_cast<TUndoRedoItem*>(TCollection::Items(index)); }
};

// Sender, grid, cell, the text the cell shows now and the text about to be written.
using ZAdiZaviDuraRaviEvent = std::function<void(rtl::TObject* sender, TBaseGrid* grid, int col, int row,
                                                 const std::string& origValue, const std::string& newValue)>;

// The history of cell text changes of one grid.  Level counts the items
// applied: Undo takes back the item at Level - 1 (a whole sequence between
// its markers), Redo applies the item at Level.  A change registered after
// an Undo drops the undone items first, so Redo never brings back an edit
// that a later one replaced.  Each item follows its cell: its row by the
// name the grid gives it (UndoRowName), its column through the grid's
// column notices; an item whose row or column went is stepped over, and
// a hidden row's cell is written where the row keeps it.
class ZAdiZaviDuraRavi : public rtl::TComponent {
    RTL_CLASS(ZAdiZaviDuraRavi, rtl::TComponent)
public:
    explicit ZAdiZaviDuraRavi(rtl::TComponent* owner);
    ~ZAdiZaviDuraRavi() override;

    virtual void RegisterChange(int aCol, int aRow, const std::string& oldValue, const std::string& newValue);
    // A covered cell's own text changed (not its merge's, which the base
    // holds): Undo and Redo write it into the cell itself, whatever merge
    // covers it then.
    void RegisterOwnTextChange(int aCol, int aRow, const std::string& oldValue, const std::string& newValue);
    // A plain check box toggled: its state's check texts before and after.
    void RegisterCheckChange(int aCol, int aRow, const std::string& oldValue, const std::string& newValue);
    // A change that is no cell text, taken back and put again by restore.
    void RegisterRestore(std::shared_ptr<TUndoRestore> restore);
    virtual void StartSequence();
    virtual void StopSequence();
    // A sequence that nests: one opened while another is open joins it (an
    // operation made of others, such as a move, is one step).  Only the
    // outermost writes the markers, the opening one with the first change
    // registered: one that registered nothing leaves the history untouched
    // (the undone steps, the level and a mark as they were).
    void OpenSequence();
    void CloseSequence();
    void Undo();
    void Redo();
    // Deletes the whole history; Level stays (Undo and Redo then do nothing).
    void Reset();
    // The history as an operation found it, for one taken back whole:
    // MarkHistory notes it, RestoreHistory gives it back (none of the
    // operation's steps stays, none before it is lost, undone ones
    // included), ReleaseHistory keeps what the operation did.  The marked
    // items the operation drops are set aside, not freed; the others are
    // copied only once something is about to change one of them in place,
    // so that a mark costs what the operation changes, not the history.
    // The grid's rows are back at their places by then: each item names
    // the row now standing where its own stood.  One mark at a time:
    // another made meanwhile is inactive and does nothing.
    struct THistory {
        bool Active = false;
        int Level = 0;
        int Remaining = 0;  // the marked items still in place, from the first
        std::unique_ptr<TUndoRedoCollection> Dropped;  // marked items dropped since, the last first
        std::unique_ptr<TUndoRedoCollection> Earlier;  // a copy of those in place, made before a change
        std::vector<unsigned> RowNames;                // the grid's row names by display row
        bool SequenceOpened = false;                   // an open sequence's opening marker was in
    };
    void MarkHistory(THistory& history);
    void RestoreHistory(THistory& history);
    void ReleaseHistory(THistory& history);
    bool CanUndo() const { return FLevel > 0; }
    bool CanRedo() const { return FItems->Count() > FLevel; }

    TUndoRedoCollection* Items() const { return FItems; }
    TBaseGrid* Grid() const { return FGrid; }
    void SetGrid(TBaseGrid* grid);
    int Level() const { return FLevel; }
    // Largest history kept by RegisterChange; 0: no limit.
    int MaxLevel() const { return FMaxLevel; }
    void SetMaxLevel(int v) { FMaxLevel = v; }

    // Notices from the grid that its real columns changed places, so that
    // every item keeps naming the cell it changed; the items of a removed
    // column are dropped (Undo and Redo step over them).  One pass over the
    // history each.
    void ColumnsInserted(int at, int count);
    void ColumnsRemoved(int at, int count);
    void ColumnMoved(int fromIndex, int toIndex);
    void ColumnsExchanged(int col1, int col2);
    // The items of a column taken out for a while wait aside (as gone)
    // until it comes back at column col.
    void ColumnSetAside(int col);
    void ColumnBack(int col);
    // A row about to go whose text lives on in other rows (a group's header,
    // whose value UnGroup writes into each row of its group): each change of
    // its cell Col becomes the same change of cell ToCol in every row of
    // Rows (display rows now), taken back and put again together.  A change
    // to or from an empty text stands for the text before it (an emptied
    // header keeps its value); one that then changes nothing goes.
    struct TRowSpread {
        unsigned RowName = 0;
        int Col = 0;
        int ToCol = 0;
        std::vector<int> Rows;
    };
    void SpreadRowChanges(const std::vector<TRowSpread>& spreads);

    ZAdiZaviDuraRaviEvent OnUndo;
    ZAdiZaviDuraRaviEvent OnRedo;

protected:
    void Notification(rtl::TComponent* component, rtl::TOperation operation) override;

private:
    // Copies the marked items still in place before one changes in place.
    void KeepEarlierForMark();
    // The grid's open edit ended before a take-back (EndOpenEdit).
    bool EditEnded();
    // Each item names the row now at the place its own had (names: the
    // row names by place when marked).
    void RenameRowsAfterRestore(const std::vector<unsigned>& names);
    void DropUndone();
    // Writes an open sequence's opening marker before its first change.
    void OpenPendingSequence();
    // The items name their rows by place from now on (the rows' places in
    // grid, when it is still there).
    void ForgetRowNames(TBaseGrid* grid);
    // Every change item's column through newCol (-1: the column went).
    void RenumberColumns(const std::function<int(int)>& newCol);
    // The display row of the item's cell now (TBaseGrid::kUndoRowHidden
    // while its row is hidden); false when its row or column went.
    bool Locate(TUndoRedoItem& item, int& row);
    // Writes text into the item's cell wherever it is now, with the event
    // for a shown row; false when the cell went.
    bool Write(TUndoRedoItem& item, const std::string& text, const ZAdiZaviDuraRaviEvent& event, int& row);
    // Tells event of the text coming into the item's cell at display row.
    void Tell(TUndoRedoItem& item, const std::string& text, const ZAdiZaviDuraRaviEvent& event, int row);
    // Writes text into the item's cell at row (shown, or kUndoRowHidden).
    void Put(const TUndoRedoItem& item, const std::string& text, int row);
    // Takes the item back (undoing) or puts it again: its text, or its restore.
    bool Apply(TUndoRedoItem& item, bool undoing, int& row);
    void Append(int aCol, int aRow, const std::string& oldValue, const std::string& newValue, bool start,
                bool stop);
    // The sequence that ends at Level - 1, or starts at Level.
    void UndoSequence();
    void RedoSequence();
    void MoveTo(int col, int row);
    // Applies a sequence's items one by one; unless the sequence ran Whole,
    // what it applied is taken back at the end of the scope.
    class TSequenceWrites {
    public:
        TSequenceWrites(ZAdiZaviDuraRavi& owner, bool undoing) : FOwner(owner), FUndoing(undoing) {}
        TSequenceWrites(const TSequenceWrites&) = delete;
        TSequenceWrites& operator=(const TSequenceWrites&) = delete;
        ~TSequenceWrites();
        void Apply(TUndoRedoItem& item);
        void Whole() { FWhole = true; }
        // Moves to the last cell written in a shown row and repaints.
        void ShowLast();

    private:
        void TakeBack(TUndoRedoItem& item);

        ZAdiZaviDuraRavi& FOwner;
        bool FUndoing;
        bool FWhole = false;
        int FCol = -1, FRow = -1;
        std::vector<TUndoRedoItem*> FApplied;
    };

    TUndoRedoCollection* FItems;
    TBaseGrid* FGrid = nullptr;
    THistory* FMark = nullptr;
    int FOpenSequences = 0;  // nesting of OpenSequence
    bool FSequenceOpened = false;  // the open sequence's opening marker is written
    int FLevel = 0;
    int FMaxLevel = 0;
};

} // namespace gridbase
