// ExGrid: TExStringGrid, the program's string grid control.  It builds on
// the grid base of gridbase/ (TBaseGrid: per-cell property records, merged
// cells, display-text events, undo link) and on htmltext/ (markup text and
// its picture cache), and adds per-cell hooks with their events, settings
// objects, fixed rows and columns that stay, cell formatting by row and
// cell, header lists and the lifecycle around them.
//
// Seam to gridio/: the grid's clipboard, file, print and settings
// operations live in gridio/, which sits above this folder.  gridio/
// registers one TGridIOHooks object at start (SetGridIOHooks); until then
// the grid does the least it can: copying puts the selected text (tab and
// CR LF separated) on the clipboard, column sizes are neither saved nor
// loaded, AssignCells copies nothing, the grid keeps a plain
// TPrintSettings for painting, a dropped text goes as it is into the
// non-fixed cells and a dropped file is not loaded.
//
// Indexes: per-cell accessors take real column indexes (hidden columns
// counted) and displayed rows; RowCount and ColCount count displayed rows
// and columns, AllRowCount and AllColCount add the hidden ones.
//
// The rule a caller must know: change counts and fixed areas through this
// class's setters (SetRowCount, SetFixedRows ...), not through the string
// grid's, so that fixed rows that stay, the footer row and the scroll bars
// follow.
//
//   auto* g = new grid::TExStringGrid(form);
//   g->SetParent(form);
//   g->SetColCount(7);
//   g->SetRowColor(3, 0xF0FAFF);           // a light row
//   g->SetCellFontStyle(2, 3, {gui::TFontStyle::fsBold});
#pragma once

#include <array>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "grid/ExCellGraphic.h"
#include "platform/rtl/ScopeGuard.h"
#include "platform/rtl/Destruction.h"
#include "grid/ExGridDims.h"
#include "grid/ExGridCellPaint.h"
#include "grid/ExGridDragScroll.h"
#include "grid/ExGridLookSettings.h"
#include "grid/ExGridFilter.h"
#include "grid/ExGridEvents.h"
#include "grid/ExGridFind.h"
#include "grid/ExGridFooter.h"
#include "grid/ExGridGroupKeptRows.h"
#include "grid/ExGridSettings.h"
#include "grid/ExGridSteps.h"
#include "grid/ExGridStructure.h"
#include "grid/ExGridTypes.h"
#include "grid/ExRichEdit.h"
#include "gridbase/BaseGrid.h"
#include "gridbase/ExObj.h"
#include "gridbase/ExUtil.h"
#include "gridbase/grdcheck.h"
#include "platform/rtl/Exceptions.h"

namespace gui {
class TBalloonTip;
class TPopupMenu;
class TTimer;
struct THintInfo;
}
namespace gridbase {
class TGRDDropTarget;
class TDragInput;
}

namespace grid {

// Declared beside it: the enumerations, event signatures and data-exchange
// hooks (grid/ExGridTypes.h); its scrolling aids (grid/ExGridDragScroll.h);
// its event properties (TExGridEvents, grid/ExGridEvents.h); the small types
// its steps pass between them (grid/ExGridSteps.h); the rows a grouping
// keeps by key (TGroupKeptRows, grid/ExGridGroupKeptRows.h); the steps of
// grouping (TGridGroupSteps), sorting (TGridSortSteps) and nodes
// (TGridNodeSteps) in grid/ExGridGroupSteps.h, ExGridSortSteps.h and
// ExGridNodeSteps.h.  Its layers, each a base holding one role's calls:
// what it stores (TExGridState), its empty hooks (TExGridSlots), what its
// behaviour keeps between calls (TExGridRunState), the structure operations
// by selection (TExGridStructure), filtering, find and the footers
// (TExGridFindFilter), the cells' objects and graphics
// (TExGridCellObjects) and the dimensions and formatting (TExGridDims),
// each in grid/ExGrid<role>.h.
class TDraggedBlock;  // the block a drag takes (grid/ExGridDragDrop.cpp)
struct TDraggedBlockPlace;  // where its cells stand when the drag ends
struct TDropReceipt;  // what a grid's drop took of the dragged text
class TGridGroupSteps;  // grouping's steps (grid/ExGridGroupSteps.h)
class TGridSortSteps;   // sorting's steps (grid/ExGridSortSteps.h)
class TGridNodeSteps;   // the nodes' steps (grid/ExGridNodeSteps.h)

class TExStringGrid : public TExGridDims, public TExGridEvents {
    RTL_CLASS(TExStringGrid, gridbase::TBaseGrid)
    friend class TExGridStructure;
    friend class TExGridFindFilter;
    friend class TExGridCellObjects;
    friend class TExGridDims;
    friend class TGridGroupSteps;
    friend class TGridSortSteps;
    friend class TGridNodeSteps;
public:
    explicit TExStringGrid(rtl::TComponent* owner);
    // Gives the owner form its resize handler back, then frees every
    // companion and every cell property record the grid made, once.
    ~TExStringGrid() override;

    std::string ClassName() const override { return "TExStringGrid"; }

    // --- lifecycle (ExGrid.cpp) ----------------------------------------------
    // Settings and cells of another TExStringGrid (see the copying order in
    // the implementation); any other source is ignored.  ControlLook,
    // BackGround, Look and the selection colours are not copied.
    void Assign(const rtl::TPersistent* source) override;
    virtual void AssignCells(const rtl::TPersistent* source);
    void Loaded() override;
    void SetParent(gui::TWinControl* parent) override;
    // One request is swallowed right after an editor change (FEditChange).
    void Invalidate() override;
    void SetBounds(int left, int top, int width, int height) override;
    // Applies ScrollBarAlways: bars shown always, disabled while all fits.
    void UpdateAlwaysScrollBars(bool force);
    // The first form up the parent chain of control, or nullptr.
    static gui::TCustomForm* FindParentForm(const gui::TControl* control);
    // The owner form's resize handler while the grid lives.
    void ParentFormResize(rtl::TObject* sender);
    void ReleaseFormResize();

    // Copy, cut and paste through the data-exchange hooks (see the seam above).
    void CopySelectionToClipboard();
    void CutSelectionToClipboard();
    void PasteSelectionFromClipboard();
    void SaveColSizes();
    void SaveColSizesQuietly() noexcept;
    void LoadColSizes();
    // gridio exchange: paste hooks, text and file drops (ExGridClipboard.cpp).
    // Stores one pasted value (undo registered, check boxes set by CheckTrue).
    virtual void PasteCellText(int aCol, int aRow, const std::string& value);
    // The same for a hidden (or filtered out) row named rowName (UndoRowName):
    // the value waits in the cells the row keeps, undo registered by name.
    void PasteHiddenCellText(int aCol, unsigned rowName, const std::string& value);
    // After a paste: with ShowModified.Enabled, rows r.Top .. r.Bottom modified.
    virtual void PastedCellsChanged(gui::TPoint sourceTopLeft, const gui::TRect& r, TClipOperation lastOp);
    virtual bool AllowFormattedClipboard();
    // Text drops: the dropped block's size (MeasureTextBlock's) and its
    // paste through the data-exchange hooks.  Without hooks the paste writes
    // the fields into the non-fixed cells inside the grid, unchanged.
    void MeasurePasteText(const std::string& text, gui::TPoint& size);
    int PasteTextAtCell(int aCol, int aRow, int& lines, int& fields, const std::string& text);
    // The column-order list (empty while no column was moved), for the column states.
    const std::vector<int>& ColumnOrderList() const { return FColumnOrder; }
    void SetColumnOrderList(std::vector<int> order) { FColumnOrder = std::move(order); }
    // The node count as a loader recounts it (rows whose column 0 holds a node).
    void SetNumNodes(int count) { FNumNodes = count; }

    // --- settings objects (ExGridSettings.cpp) --------------------------------
    // Copies a non-nil list.
    void SetLookupItems(const rtl::TStringList* v);

    // Hooks of the settings objects' OnChange (empty here; descendants react).
    virtual void NavigationChanged() {}
    virtual void MouseActionsChanged() {}

    // --- per-cell hooks (ExGridHooks.cpp) -------------------------------------
    void GetDefaultCellProperties(int aCol, int aRow, gui::TFont& font, gui::TBrush& brush, TColor& colorTo,
                                  TColor& mirrorColor, TColor& mirrorColorTo, TAlignment& ha, TVAlignment& va,
                                  bool& ww, TCellGradientDirection& gd) override;
    virtual void CanEditCell(int aCol, int aRow, bool& canEdit);
    virtual void SearchFooterAction(const std::string& value, int aCol, int aRow, TSearchAction action);
    virtual void GetCellHint(int aCol, int aRow, std::string& hint, std::u16string& wideHint);
    // Brush and font of a cell on screen: active-cell headers, the cell's
    // stored colours and font, then OnGetCellColor.
    virtual void GetCellColor(int aCol, int aRow, TGridDrawState state, gui::TBrush* brush, gui::TFont* font);
    virtual void GetCellPrintColor(int aCol, int aRow, TGridDrawState state, gui::TBrush* brush,
                                   gui::TFont* font);
    virtual void GetCellBorder(int aCol, int aRow, gui::TPen* pen, TCellBorders& borders);
    virtual void GetCellPrintBorder(int aCol, int aRow, gui::TPen* pen, TCellBorders& borders);
    virtual void QueryCellAlignment(int aCol, int aRow, TAlignment& hAlign, TVAlignment& vAlign);
    virtual void GetColumnFormat(int aCol, TSortStyle& style, std::string& prefix, std::string& suffix);
    virtual void GetCellEditorType(int aCol, int aRow, TEditorType& editor);
    virtual void ResolveEditorType(int aCol, int aRow, TEditorType& editor);
    virtual void IsFixedCell(int aCol, int aRow, bool& isFixed);
    // The editability test of every caller; OnCanEditCell gets the base
    // cell of a merged area and has the last word.
    virtual void CanEditBaseCell(int aCol, int aRow, bool& canEdit);
    // CanEditBaseCell asked from true: false when refused, and when the
    // handler freed the grid (the caller then tests its own watch).
    bool AskedEditable(int aCol, int aRow);
    virtual void IsPasswordCell(int aCol, int aRow, bool& isPassword);
    virtual void GetCellWordWrap(int aCol, int aRow, bool& wordWrap);
    virtual bool HasCombo(int aCol, int aRow);
    virtual bool HasSpinEdit(int aCol, int aRow);
    virtual void GetCheckTrue(int aCol, int aRow, std::string& value);
    virtual void GetCheckFalse(int aCol, int aRow, std::string& value);
    // Refills FilterList through OnGetColumnFilter; true when it holds entries.
    virtual bool GetColumnFilter(int aCol);
    // What the cell holds (ExGridGraphics.cpp); ctEmpty without graphic.
    virtual TCellType GetCellType(int aCol, int aRow);
    // Node and summary rows (ExGridNodes.cpp).
    virtual bool IsNode(int aRow) const;
    virtual bool IsSummary(int aRow) const;
    // IsFixedCell for painting, selection and navigation.
    bool IsFixed(int aCol, int aRow) const override;
    // With OnGetCellBorder the base painting draws the focus rectangle one
    // pixel inside the cell.
    bool HasCellBorders() const override { return static_cast<bool>(OnGetCellBorder); }
    // The displayed index of a real column (all columns shown until hiding exists).
    int DisplColIndex(int aCol) const override;
    int RealColIndex(int aCol) const override;
    // How many of the real columns below aCol are hidden.
    int HiddenFlagsBelow(int aCol) const;
    bool IsHiddenColumn(int aCol) const { return FNumHidden > 0 && FHiddenCols.Hidden(aCol); }
    // Changes whenever a column hides or shows (a run holding shown places compares it).
    unsigned ShownColsStamp() const { return FHiddenCols.Stamp(); }
    // Whether the cell (real column) stands for its block where it shows: a
    // plain or base cell, or the first shown cell of a block whose base
    // column is hidden.
    bool IsShownBlockStart(int aCol, int aRow) const;
    // The smallest rectangle of shown columns holding r and every merged
    // block it touches (hidden rows and columns between them inside it),
    // within the cells a selection holds; what a copy, a cut and a drag
    // take of a selection.
    gui::TGridRect WidenedToMerges(gui::TGridRect r) const;
    // The selection so widened; true when it changed.
    bool WidenSelectionToMerges();
    int NumHiddenColumns() const { return FNumHidden; }
    int StoreColCount() const override { return ColCount() + FNumHidden; }
    std::vector<rtl::TStringList*> ParkedRowCells() override;

    // --- hidden rows and columns (ExGridRows.cpp) -------------------------------
    // Real indexes; the last shown column is never hidden.  Any column
    // hides, and stays hidden, the same column, through moves, insertions,
    // removals and layouts read.
    void HideColumn(int colIndex) { HideColumns(colIndex, colIndex); }
    void HideColumns(int fromCol, int toCol);
    void UnHideColumn(int colIndex) { UnHideColumns(colIndex, colIndex); }
    void UnHideColumns(int fromCol, int toCol);
    void UnHideColumnsAll() { UnHideColumns(0, ColCount() + FNumHidden); }
    int TotalColCount() const { return ColCount() + FNumHidden; }
    // Hidden rows keep their cells, objects and height in GridItems().
    void HideRow(int rowIndex) { HideRows(rowIndex, rowIndex); }
    void HideRows(int fromRow, int toRow);
    // The rows at these real indexes hidden in one pass, as HideRow of each
    // would (rows hidden already, outside the grid or footer rows passed).
    void HideRowSet(const std::vector<int>& realRows);
    // The same for a copy of a grid whose rows were hidden as they are now:
    // rows among or behind the footer rows too (set hidden before the
    // footers were), whatever the grouping.
    void HideRowSetAsHeld(const std::vector<int>& realRows);
    void UnHideRow(int rowIndex) { UnHideRows(rowIndex, rowIndex); }
    void UnHideRows(int fromRow, int toRow);
    void UnHideRowsAll();
    bool IsHiddenRow(int rowIndex) const;
    // The same for loops: the first call (listHidden empty) fills listHidden
    // with the hidden rows' real indexes, for the caller to keep.
    bool IsHiddenRow(int rowIndex, std::unique_ptr<gridbase::TIntList>& listHidden) const;
    int NumHiddenRows() const { return FGridItems ? FGridItems->Count() : 0; }
    int TotalRowCount() const { return RowCount() + NumHiddenRows(); }
    virtual int DisplayToRealRow(int aRow) const;
    virtual int RealToDisplayRow(int aRow) const;
    int RealToDisplRow(int aRow) const { return RealToDisplayRow(aRow); }
    int DisplayToRealCol(int aCol) const { return RealColIndex(aCol); }
    int RealToDisplayCol(int aCol) const { return DisplColIndex(aCol); }
    // The current row; the setter fires OnRowChanged when the row changes.
    int Row() const { return TBaseGrid::Row(); }
    void SetRow(int value);
    void HideSelection();
    void UnHideSelection();
    bool SelectionHidden() const { return FSelHidden; }

    // --- structure and clearing (ExGridRows.cpp) --------------------------------
    virtual void InsertRows(int rowIndex, int rCount, bool updateCellControls = true);
    // An empty row before each display row of at (ascending, a row named as
    // often as rows go before it; RowCount() is the end), in one pass, as
    // InsertRows(at[i], 1) from the last to the first would leave them.
    // Rows for the end go above a floating footer that is the last row;
    // on a grouped grid the rows go in one by one (each joins its group).
    void InsertRowsBefore(const std::vector<int>& at);
    // rCount rows inserted right after display row above; while grouped
    // they join the group and sub-group above stands in, also past the last
    // row grouped (a paste growing a grouped grid keeps its lines in one).
    void InsertRowsInGroupAfter(int above, int rCount);
    virtual void RemoveRows(int rowIndex, int rCount);
    virtual void RemoveRowBlock(int rowIndex, int rCount);
    void AddRow();
    virtual void InsertCols(int colIndex, int cCount);
    virtual void RemoveCols(int colIndex, int cCount);
    void AddColumn() { InsertCols(ColCount(), 1); }
    // Everything, hidden rows and columns included; the counts, sizes and
    // hidden rows and columns stay.  The modes of the old contents end
    // first (EndContentModes).
    void Clear();
    // Ends what belongs to the contents the grid holds: the editor closes,
    // nodes and grouping go (the grouped column does not come back, summary
    // rows are plain rows), filter and narrowing end with the rows they hid
    // kept hidden as rows hidden by hand, the sort cross-reference and the
    // recorded column order are dropped, and no row stays selected or
    // marked modified.  Counts, hidden rows and columns and the undo history
    // stay.
    void EndContentModes();
    // Ends the modes of the table before a new one replaces it: the filter
    // shows its rows, EndContentModes, the rows still hidden go with the old
    // table (shown, they would stand among the new table's rows), and so do
    // the hidden columns, unless keepHiddenColumns (a file read with
    // SaveHiddenCells holds them by their storage index).
    // The undo history stays: a load empties it once it commits.
    void EndTableModes(bool keepHiddenColumns = false);
    // EndTableModes, and the undo history emptied (its changes name cells of
    // the old table): Assign and a whole grid's cell stream.
    void ResetModes(bool keepHiddenColumns = false);
    // Every cell cleared, hidden ones included, the nodes removed; the modes
    // stay (a load taken back puts its cells back under them).
    void ClearAllCells();
    // What ResetModes ends beyond the cells and the undo history, kept by a
    // load so that a load taken back restores it with its cells.
    struct TModes {
        int GroupColumn = -1, GroupWidth = 0, GroupFooterCalc = 0;
        std::string GroupCaption, GroupFooter;
        unsigned GroupFooterKey = 0;
        bool FilterActive = false;
        int FilterLevel = 0, FilterFixedRows = 0;
        std::string LastFilter;
        std::vector<int> SortRowXRef;
        // Every row's state by real row, hidden ones included (selection,
        // modified mark, key), and the keys the grouping knows its rows by.
        std::vector<TRowState> RowStates;
        // The rows grouped and their own values of the grouped column, by key.
        TGroupKeptRows GroupKept;
        std::vector<int> ColumnOrder;
    };
    TModes Modes() const;
    void RestoreModes(const TModes& modes);
    void RemoveDuplicates(int aCol, bool doCase);
    void MergeCols(int colIndex1, int colIndex2, const std::string& separator);

    // --- update lock --------------------------------------------------------
    int UpdateCount() const { return FUpdateCount; }
    void BeginUpdate();
    void EndUpdate();
    // The lock of a bulk step, released also when a handler raises
    // (grid/ExGridSteps.h).
    using TUpdateScope = TGridUpdateScope;

    // --- painting (ExGridPaint.cpp, ExGridText.cpp) ---------------------------
    // The brush, font, gradient, word wrap and alignment of a cell.  map:
    // aCol is displayed and is mapped to its real index; select: selection
    // colours apply; print: for the printer.
    void GetVisualProperties(int aCol, int aRow, TGridDrawState& state, bool print, bool select, bool map,
                             gui::TBrush& brush, TColor& colorTo, TColor& mirrorColor, TColor& mirrorColorTo,
                             gui::TFont& font, TAlignment& ha, TVAlignment& va, bool& ww,
                             TCellGradientDirection& gd) override;
    // The colour (brush) and font an editor opened on the cell takes.
    void EditorLook(int aCol, int aRow, gui::TBrush& brush, gui::TFont& font);
    // Horizontal alignment in the low byte, vertical in the high byte.
    uint16_t ResolveCellAlignment(int aCol, int aRow);
    void GetFontProperties(int aCol, int rCol, bool remap, gui::TBrush& brush, gui::TFont& font,
                           TGridDrawState& state, int aRow);
    // The shown text: the cell text, numbers formatted through OnGetFloatFormat.
    virtual void GetFormattedCellText(int aCol, int aRow, std::string& text);
    virtual void GetFormulaText(int aCol, int aRow, std::string& text);
    // The size a cell's content needs (displayed column).
    void GetCellTextSize(int aCol, int aRow, gui::TPoint& size, bool reserveGraphic, bool wordWrapped);
    void CalcCellTextSize(int rCol, int dCol, gui::TPoint& size, bool reserveGraphic, bool wordWrapped,
                          int aRow);
    bool CellIsPassword(int aCol, int aRow);
    // The cell's graphic record or nullptr; creates nothing (ExGridGraphics.cpp).
    virtual TCellGraphic* GetCellGraphic(int aCol, int aRow);
    // The cell's graphic layer (ExGridRenderers.cpp).
    virtual void DrawCellGraphic(gui::TCanvas* canvas, int rCol, int aRow, const gui::TRect& rect,
                                 TGridDrawState state);
    virtual void RenderRichCell(int rCol, int aRow, const gui::TRect& rect, gui::TCanvas* canvas);
    // The background picture or gradient (ExGridBackground.cpp): outside
    // the cells, and under a cell without a colour of its own (displayed column).
    virtual void PaintBackgroundOutsideCells();
    virtual void DrawBackgroundPicture(gui::TCanvas* canvas, int aCol, int aRow, const gui::TRect& rect);
    virtual void PaintDesignHelper();
    // Rotated text: true with the angle in degrees (none until cell graphics).
    virtual bool IsRotated(int aCol, int aRow, int& angle);
    // --- selection model (ExGridSelect.cpp) ------------------------------------
    // "Invalid row accessed" / "Invalid column accessed" out of range.
    virtual bool GetRowSelect(int aRow) const;
    void SetRowSelect(int aRow, bool value);
    virtual bool GetColSelect(int aCol) const;
    void SetColSelect(int aCol, bool value);
    void SelectRows(int rowIndex, int rCount);
    void UnSelectRows(int rowIndex, int rCount);
    void SelectCols(int colIndex, int cCount);
    void UnSelectCols(int colIndex, int cCount);
    void SelectRange(int fromCol, int toCol, int fromRow, int toRow);
    void SelectCells(int fromCol, int fromRow, int toCol, int toRow);
    void ClearRowSelect();
    void ClearColSelect();
    void MarkSelectedRows(bool clearOthers);
    bool IsSelected(int aCol, int aRow) const;
    int SelectedRowCount() const;
    int CountSelectedRows() const { return SelectedRowCount(); }
    int NthSelectedRow(int index) const;
    int RowSelectCount() const;
    int ColSelectCount() const;
    int SelectedColCount() const;
    std::string SelectedText();
    std::string SelectedCellText(int aCol, int aRow);
    // The rows the selected text takes, top down: the flagged rows under
    // disjunct row selection, otherwise the selection's.
    std::vector<int> SelectedTextRows() const;
    void SetRowModified(int aRow, bool value);
    bool GetRowModified(int aRow) const;
    int ModifiedRowCount() const;
    void ClearModifiedRows();

    // --- update lock, notification, validation (ExGridMessages.cpp) -------------
    void StartUpdate() { ++FUpdateCount; }
    // Unlocks at once, without a repaint.
    void ResetUpdate();
    bool LockUpdate() const { return FUpdateCount != 0; }
    void SetLockUpdate(bool v)
    {
        if (v) BeginUpdate();
        else EndUpdate();
    }
    virtual void CellChanged(int aCol, int aRow) { CalcFooter(aCol); }
    virtual void RememberCellValue(int aCol, int aRow);
    // Fires OnCellsChanged and tells the notifiers; the footers are
    // recounted now, or inside an update bracket once when it ends.
    virtual void CellsChanged(const gui::TRect& r);
    virtual void AllCellsChanged() { CalcFooter(-1); }
    // Called by printing and every export and import; empty here, a
    // data-aware grid moves its data to the announced row.
    virtual void ExportNotification(TGridExportState state, int aRow) {}
    virtual void ImportNotification(TGridImportState state, int aRow) {}
    // True when the value is accepted (or there was nothing to validate); a
    // refused value brings the editor back on the edited cell.
    virtual bool ValidateCell(const std::string& newValue);
    // Posts "GridEditDone" to the grid: OnEditCellDone fires after the
    // current message.
    void EditingDone(int aCol, int aRow);
    virtual std::string GetVersionString() const { return Version() + " Aug, 2009"; }
    // The last invalid-entry balloon (shown by the hint window once it exists).
    const std::string& LastBalloonText() const { return FLastBalloonText; }
    // Whether the inplace editor is open on the current cell.
    bool Editing() const { return FEditing; }
    gui::TBitmap* RowIndicator() const { return FRowIndicator.get(); }
    void SetRowIndicator(const gui::TBitmap* v);
    TSortSettings* SortSettings() const { return FSortSettings.get(); }
    // The sort mark of column aCol centred at (x, y): a numbered mark on
    // SortSettings.IndexColor for a column of the sort index list with
    // IndexShow (or the Index glyphs), else the Up/Down glyphs when both are
    // set, else a bevelled triangle by SortSettings.Direction.
    void DrawSortIndicator(gui::TCanvas* canvas, int aCol, int y, int x);
    // Where text turned by angle degrees starts (the turned text's top-left)
    // so that it sits in rect by the alignments, in the grid's canvas font;
    // printing places rotated text by the same rule.
    gui::TPoint PlaceRotatedText(const gui::TRect& rect, int angle, TVAlignment va, TAlignment ha,
                                 const std::string& text);

    // --- view services (ExGridView.cpp) ---------------------------------------
    static void LookToString(TGridLook look, std::string& s);
    static void LookToCaption(TGridLook look, std::string& s);
    bool URLShow() const { return FURLShow; }
    void SetURLShow(bool v);
    TColor URLColor() const { return FURLColor; }
    void SetURLColor(TColor v);
    bool URLFull() const { return FURLFull; }
    void SetURLFull(bool v);
    void RepaintCol(int aCol);
    // Cell coordinates; nothing for a negative one.
    void RepaintRect(const gui::TRect& r);
    // Refused with a cell outside the store or a slot the guard refuses.
    void SwapCells(gui::TGridCoord from, gui::TGridCoord to);
    void ScrollInView(int colIndex, int rowIndex);
    // Moves a column or row (with the controls placed in cells); the
    // platform's drag and a call through a base reference come here too.
    void MoveColumn(int fromIndex, int toIndex) override;
    void MoveRow(int fromIndex, int toIndex) override;

    // --- input (ExGridInput.cpp, ExGridKeyDown.cpp, ExGridPress.cpp) -------------
    void KeyDown(uint16_t& key, gui::TShiftState shift) override;
    void MouseDown(gui::TMouseButton button, gui::TShiftState shift, int x, int y) override;
    void MouseUp(gui::TMouseButton button, gui::TShiftState shift, int x, int y) override;
    void DblClick() override;
    void MouseMove(gui::TShiftState shift, int x, int y) override;
    void MouseLeft();  // the pointer left the grid
    // Ends the fixed-cell sizing and hover states: the highlighted fixed
    // cell, if any, is repainted plain.
    void ResetFixedCellHighlight();
    // The sizing hint's text while a column or row is sized ("cw=<b>80</b>").
    const std::string& LastSizingHint() const { return FLastSizingHint; }
    bool DoMouseWheelDown(gui::TShiftState shift, gui::TPoint mousePos) override;
    bool DoMouseWheelUp(gui::TShiftState shift, gui::TPoint mousePos) override;
    // Appends an empty row (before a visible footer row) unless OnCanAddRow refuses.
    void AutoAddRow();
    class TExInplaceEdit* NormalEdit() const;  // the text editor, once created
    // True on a header's column border (goColSizing) or a fixed column's row border (goRowSizing).
    bool IsOnSizingBorder(int x, int y);
    // The repaints and OnRowChanged of a move of the current cell SelectCell accepted.
    void CellMoveAccepted(int oldCol, int oldRow, int aCol, int aRow, const gui::TGridRect& oldSelection);
    void CurrentCellMoved() override;
    virtual void SelectionChanged(int aLeft, int aTop, int aRight, int aBottom);
    virtual void AutoInsertRow(int aRow);
    virtual void AutoDeleteRow(int aRow);
    virtual void SaveCellText(int aCol, int aRow, std::string& text);
    virtual void LoadCellText(int aCol, int aRow, const std::string& text);
    // XOR lines shown while a column or row edge is dragged; twice removes them.
    void DrawColSizeLine(int x);
    void DrawRowSizeLine(int y);
    // Rows the wheel moves per notch: WheelIncrement, or the desktop's setting.
    int WheelStep() const;
    void WheelMoveRow(int newRow);
    // Adds x pixels to every shown column width and row height (and x to
    // ZoomFactor); a total beyond -10..10 is refused.
    void Zoom(int x);
    // The hint shown while a scroll thumb is dragged (ScrollHints).
    TGridScrollHint& ScrollHint() { return FScrollHint; }
    // Ctrl with the wheel zooms by the desktop's wheel lines per notch (store only).
    bool IntelliZoom() const { return FIntelliZoom; }
    void SetIntelliZoom(bool v) { FIntelliZoom = v; }
    // Width of the flat vertical bar and height of the flat horizontal bar;
    // applied at once while ScrollType is flat (ExGridFlatBars.cpp).
    int ScrollWidth() const { return FScrollWidth; }
    void SetScrollWidth(int v);
    // The grid timer: the cell under a still pointer becomes current (store only).
    bool Hovering() const { return FHovering; }
    void SetHovering(bool v) { FHovering = v; }
    // The grid timer flips the blink phase and repaints the "<BLINK>" cells (store only).
    bool EnableBlink() const { return FEnableBlink; }
    void SetEnableBlink(bool v) { FEnableBlink = v; }

    // --- editing and Tab navigation (ExGridTab.cpp, ExGridEdit.cpp) ------------
    // Whether the cell (real column) could be edited now: editing switched
    // on, the base cell editable and not fixed.
    bool IsEditable(int aCol, int aRow);
    // The first column navigation may reach (1 in a grid with nodes and no
    // fixed column).
    int FirstNavigableCol() const;
    // One Tab (backward: Shift+Tab) step through the cells that can take the
    // focus.  In a grid where Tab reaches no such cell it stops after one
    // pass, with the current cell where it was.
    void TabNavigate(bool backward);
    bool CanTabToCell(int aCol, int aRow);
    // -1 when no cell of the row can take the focus.
    int FirstTabCol(int aRow);
    int LastTabCol(int aRow);
    bool IsLastRow() const;
    // Hooks for descendants: the editors' key handling runs EditorKeyDown
    // first; WrapToFirstRow runs when Tab passes the last row.
    virtual void EditorKeyDown(uint16_t& key, gui::TShiftState shift) {}
    virtual void WrapToFirstRow();
    // Typed cell values (real columns).  The getters raise ZEziDoroZezuz
    // when the text is no number; "" and "-" read as 0.
    int GetCellInteger(int aCol, int aRow);
    void SetCellInteger(int aCol, int aRow, int value);
    double GetCellFloat(int aCol, int aRow);
    void SetCellFloat(int aCol, int aRow, double value);
    // The unit editor's split of a cell text, character by character:
    // digits, "-" and the locale separators go to the number, the rest to
    // the unit ("12 kg" gives "12" and " kg"; "1a2" gives "12" and "a").
    static void SplitUnitText(const std::string& text, std::string& number, std::string& unit);
    // The desktop's own flat scroll bars (with their different thumb range)
    // do not exist here: the grid draws its bars flat itself (see
    // PaintFlatScrollBars) and keeps their 0..127 positions.
    bool IsFlat() const { return false; }
    // The editor kind chosen for the cell being edited, and whether an
    // editor (text or special) is open for the current cell.
    TEditorType EditControl() const { return FEditControl; }
    bool EditMode() const;
    // The text kinds open the default text editor; every other type takes
    // the special-editor path.
    static bool IsTextEditorKind(TEditorType t);
    // Cells holding a control that a click operates (HasClickControl, with
    // the cell graphics) open no text editor.
    // Puts the text the current cell had when editing began back.
    virtual void RestoreCellFromCache();
    // True when goTabs is on or a validation handler is assigned.
    bool EditorWantsTab() const;
    // The editor was closed without keeping its text (Esc).
    void EndEditing();
    // The value the last validation produced.
    const std::string& NewCellText() const { return FNewCellText; }
    // Moves on from (aCol, aRow) after Enter (with AdvanceOnEnter or force):
    // to the next cell that may be edited, appending a row or column at the
    // end with AdvanceInsert.  A grid without an editable cell keeps its
    // current cell.
    void AdvanceToNextCell(int aCol, int aRow, bool showEditor, bool retry, bool forward, bool autoEdit,
                           bool force);
    // The grid's character keys: Esc undoes an open edit, Enter advances.
    void KeyPress(char16_t& key) override;
    // Enter typed in the default editor reaches the grid through here.
    void EnterFromEditor(char16_t& key);
    // The editor's cursor walk: the current cell moves to the nearest
    // editable cell of the row to the left (step -1) or right (+1), and
    // with CursorWalkAlwaysEdit the editor opens there.
    void WalkToEditableCell(int step);
    // Sizes a column to its contents (SizeGrowOnly: never narrower); the
    // double click on a header border calls it.
    virtual void AutoSizeCol(int aCol);
    // The 6 x 6 pixel handle at the bottom-right corner of the selection
    // (with SelectionResizer and SelectionRectangle).
    bool OnSelectionHandle(int x, int y) const;

    // --- special editors, edit link, inline controls (ExGridSpecial.cpp, ExGridInline.cpp) ---
    // Entry points of an edit: open the editor of the current cell, close
    // it (reading a special editor's value back), and close it for a key
    // that the grid then handles (Tab, arrows, Enter's advance).
    void ShowInplaceEdit();
    void HideInplaceEdit();
    void DoneInplaceEdit(uint16_t key, gui::TShiftState shift);
    // Places, fills and shows (reads back and hides) the special editor of
    // EditControl() for a cell (displayed column).
    void ShowSpecialEditor(int aCol, int aRow);
    void HideSpecialEditor(int aCol, int aRow);
    void HideCellEdit() { HideSpecialEditor(Col(), Row()); }
    // Esc in a special editor: it closes without writing anything, and the
    // cell keeps (or gets back) the text it had when editing began.
    void CancelSpecialEditor();
    // A step of a special editor's opening or closing raised (a caller's
    // edit link or editor hook): the edit ends writing nothing more.  The
    // grid is not editing, the cell (real column) gets back text, the
    // grid's editor controls are hidden and the link's editor closed.
    void AbandonSpecialEditor(int aCol, int aRow, const std::string& text);
    bool CancellingEdit() const { return FCancelEdit; }
    // Closes, keeping what was typed, the text editor, a special editor and
    // an open inline form control: each writes into the cell it was opened
    // on by its place, so it must close before rows or columns move.
    void CloseEditorsBeforeMove();
    // Ends a special editor's edit whose control is closed: no check of the
    // current cell waits for it to be left.
    void EndSpecialEdit();
    // CloseEditorsBeforeMove when an editor is open, EndSpecialEdit in any
    // case; false when a handler told of the edit's end freed the grid.
    bool CloseOpenEditors();
    // Exchanges two stored rows, also past RowCount; rows beyond the store
    // are refused (the store would grow to them).
    void ExchangeStoreRows(int aRow1, int aRow2);
    void ForgetUnSortOrder();
    // Keeps the sort's cross-reference across a call whose rows come back
    // to their places (hiding, filtering, a sort's own rows).
    [[nodiscard]] rtl::TRestoreOnExit<bool> KeepSortOrderAcross() { return {FSortExchanging, true}; }
    bool AnEditorOpen() const;
    void TellStructureWatchers(int firstRow);
    void TellColumnsMoving(int firstCol);
    void TellBlockWatchers(int firstRow, int lastRow);
    void DatePickerCloseUp(rtl::TObject* sender);  // OnDatePickerCloseUp; DirectDateClose ends the edit
    // Starts editing as F2 does.
    void ShowCellEdit();
    // An editor's text into a cell (real column), through SetEditText.
    virtual void StoreEditorText(int aCol, int aRow, const std::string& value);
    // The text the open special editor would store into its cell: an
    // editor left with the text it held once filled stores nothing.
    std::string SpecialEditorValue();
    bool SpecialEditorChanged() { return SpecialEditorValue() != FEditorFilledValue; }
    // Whether the open special editor's value is one it can store: a spin
    // whose text does not read as its kind's value is not (it would store
    // the kind's empty value, such as the zero date).
    bool SpecialEditorReadable();
    // Validates the open special editor's value as the user leaves it (the
    // value the cell will get); False when the value is refused and the
    // editor stays open.
    bool ValidateSpecialEditorForLeaving();
    // Validates the value of an editor being left; unchanged tells that the
    // editor is left as it was filled and the value is the cell's stored
    // text.  While it runs, ValidatingUnchangedEdit() says so: a grid whose
    // cells do not hold the edited values (a data-aware one) writes nothing.
    bool ValidateLeftEdit(const std::string& value, bool unchanged);
    bool ValidatingUnchangedEdit() const { return FValidatingUnchanged; }
    // The text a cell (real column) holds, of its merged block's base cell:
    // not the shown text that OnGetDisplText gives.
    std::string StoredCellText(int aCol, int aRow);
    // Rewrites the stored text of every cell of the range (a merged block
    // once, through its base cell) with change(stored text); a cell whose
    // text comes back the same is not written.
    void RewriteStoredTexts(int fromCol, int fromRow, int toCol, int toRow,
                            const std::function<std::string(const std::string&)>& change);
    // OnEllipsClick on the current cell; its answer (the text by default).
    virtual std::string DoEllipsClick(const std::string& text);
    // The grid's own editors, made on first use.
    class TGridSpin* EditSpin();
    class TGridCombo* EditCombo();
    class TGridCheckBox* EditCheck();
    class TGridEditBtn* EditBtn();
    class TGridUnitEditBtn* UnitEditBtn();
    class TGridDatePicker* EditDate();
    class TGridDateTimePicker* EditDateTime();
    class TGridButton* GridButton();
    class TGridTransEdit* EditTrans();
    // The user's editor of edCustom cells; not owned.
    class TEditLink* EditLink() const { return FEditLink; }
    void SetEditLink(class TEditLink* link);
    // The edit link's window procedure in front of its control (esInplace).
    void EditLinkWndProc(gui::TMessage& m);
    // The focus left the link's control (esInplace): as any special
    // editor's exit; false when a handler freed the grid.
    bool LinkControlLeft();
    // Tab reaching the link's pop-up form goes to the link's key step.
    bool PopupLinkTab(gui::TMessage& m);
    // The open special editor holds the keyboard focus.
    bool SpecialEditorHasFocus() const;
    // A press on the grid while an edit link's popup is open leaves the
    // edit, its value validated first; true when it was refused (the popup
    // stays open and the press ends) or a handler freed the grid.
    bool ClosePopupLink();
    // The edit mask of a cell's text editor (real column): OnGetEditMask,
    // empty for none (see ExEditMask.h for the notation).
    virtual std::string GetEditMask(int aCol, int aRow);
    // SelectCell's switch of goEditing for the cell about to become current.
    void SwitchEditingForCell(int aCol, int aRow);
    std::function<void(gui::TMessage&)> FGridControlWndProc;
    // A refused value keeps the editor: the grid does not advance meanwhile.
    bool FNoAutoAdvance = false;
    bool LButFlg = false;
    bool FLastValidation = true;
    // Inline form controls of HTML cells: a press on a control (real
    // column); false when the press was no control's.
    bool ControlPress(int aCol, int aRow, int x, int y);
    void ShowInlineControl(const std::string& cellText, const std::string& ctrlType, int aRow, int aCol,
                           int aDisplayCol, const gui::TRect& ctrlRect, const std::string& ctrlValue,
                           const std::string& ctrlID);
    void InlineControlExit(rtl::TObject* sender);
    // Esc in an inline edit or combo control: it closes and writes nothing.
    void CancelInlineControl();
    void ControlComboSelect(rtl::TObject* sender);
    // Opens the next edit or combo control after controlID in the cell
    // (displayed column); none left: the grid takes the focus.
    void EditNextCellControl(int aCol, int aRow, const std::string& controlID);
    // The borderless editor over a cell that may not be edited.
    void ShowTransparentEditor(int aCol, int aRow);
    class TControlEdit* InlineEdit();
    class TControlCombo* InlineCombo();
private:
    // HideRowSet of the rows up to the real row last.
    void HideRowSetUpTo(const std::vector<int>& realRows, int last);
    // Assign's steps over the table: counts, sizes, cells, modes of src,
    // then the change notice.
    void AssignTable(const TExStringGrid& src);
    // The settings Assign copies, in its order: the looks and settings
    // objects before the table; among the table's steps its default sizes,
    // invalid-entry balloon and options, then the column headers, then the
    // scroll bars.
    void AssignSettings(const TExStringGrid& src);
    void AssignTableDefaults(const TExStringGrid& src);
    void AssignScrolling(const TExStringGrid& src);
    // All of those from src (the table's only with table set): a scratch
    // grid keeps a grid's own settings so, and the grid takes them back.
    //   own->CopySettings(*this, true);  ...  GiveSettingsBack(*own, true);
    void CopySettings(const TExStringGrid& src, bool table);
    // After a step of Assign raised: the settings it copied come back from
    // own (the table's once its steps began).  Never for a grid a handler
    // freed: the caller asks first.
    void GiveSettingsBack(const TExStringGrid& own, bool table) noexcept;
    gui::TRect EditorCellRect(int aCol, int aRow);
    // OnComboChange for a notification of the edit link's combo box.
    void LinkComboNotification(unsigned code);
protected:
    // Editor choice: refuses the text editor for edNone, click-control
    // cells and every special type; otherwise opens it for the text kinds.
    bool CanEditShow() const override;
    virtual bool CanShowInplaceEditor();
    bool StartEditMode();
    std::string GetEditText(int aCol, int aRow) override;
    void SetEditText(int aCol, int aRow, const std::string& value) override;
    gui::TInplaceEdit* CreateEditor() override;
    // Whether the cell may become current: the change events agree, it is
    // no fixed cell, not the floating footer's row and not column 0 of a
    // grid with nodes; a covered merged cell hands over to its base cell.
    bool SelectCell(int aCol, int aRow) override;
    bool HoldsCell(int aCol, int aRow) const;

public:
    // --- column sizing and order (ExGridColumns.cpp) ---------------------------
    // The block of cells that saving, export and copying cover.
    int SaveStartCol() const;
    int SaveStartRow() const;
    int SaveEndCol() const;
    int SaveEndRow() const;
    int SaveColCount() const;
    int SaveRowCount() const;
    // -1: the last column; "Stretch column index out of range" beyond it.
    void StretchColumn(int aCol);
    void StretchRightColumn() { StretchColumn(ColCount() - 1); }
    // Records every column's width and the grid's Width; with
    // ColumnSize.SynchWithGrid every later resize scales the recorded widths.
    void InitOrigColSizes();
    void SetColumnOrder();
    // Moves the columns back to the order SetColumnOrder recorded.
    void ResetColumnOrder();
    int ColumnPosition(int aCol) const;
    int ColumnAtPosition(int aCol) const;
    void ScreenToCell(gui::TPoint pt, int& aCol, int& aRow) const;

    void Dispatch(gui::TMessage& message) override;

    // --- the shared check-box graphic and the image list (the renderers read them) ---
    // The shared graphic of row check boxes.
    TCellGraphic* SharedCellGraphic() const { return FCellGraphic.get(); }
    // The image list of the image families; not owned.
    gui::TImageList* GridImages() const { return FGridImages; }
    void SetGridImages(gui::TImageList* v) { FGridImages = v; }

    // --- cell graphic renderers (ExGridRenderers.cpp) ----------------------------
    // The layout of a cell's graphic (TCellGraphicLayout, grid/ExCellGraphic.h).
    TCellGraphicLayout GetCellGraphicLayout(int aCol, int aRow);
    // Where a graphic of size (w, h) goes in the cell rectangle, by its own
    // placement and, beside the text, by the text's alignment and width.
    gui::TRect PlaceGraphic(const TCellGraphic& g, const gui::TRect& cell, int w, int h, int textWidth,
                            TAlignment textHa, TVAlignment textVa) const;
    // One check box into rect in a control style; disabled looks greyed
    // unless ControlLook.NoDisabledCheckRadioLook or CheckAlwaysActive.
    void DrawCheck(gui::TCanvas* canvas, const gui::TRect& rect, bool checked, TControlStyle style, bool enabled);
    // count radio buttons with their captions; checkedIndex -1 checks the
    // button whose caption is the cell's text.
    void DrawRadioGroup(gui::TCanvas* canvas, const gui::TRect& rect, bool reversed, double scale,
                        TControlStyle style, int aRow, int aCol, bool selected, const rtl::TStringList* captions,
                        bool disabled, bool horizontal, int checkedIndex, int count);
    // The drawing primitives the renderers end in; a descendant (or a test)
    // may watch them.
    virtual void DrawGridFrameControl(gui::TCanvas* canvas, const gui::TRect& r, uint32_t type, uint32_t state);
    virtual void DrawGridThemePart(gui::TCanvas* canvas, const std::string& themeClass, int part, int state,
                                   const gui::TRect& r);
    // A bitmap resource ("GRDCHK05" ...) drawn transparent at (x, y).
    virtual void DrawGridResource(gui::TCanvas* canvas, const std::string& name, int x, int y);
    // Whether the themed drawing applies now (visual styles on).
    bool ThemedControls() const;

    // --- background (ExGridBackground.cpp) --------------------------------------
    // Whether the search footer takes the bottom 32 pixels.
    virtual bool SearchFooterShown() const;
    // Whether BackGround.Cells and the selection let the background show in a cell.
    bool BackgroundCovers(int aCol, int aRow, bool fixedCell);

    // --- colour styles, themes and look settings (ExGridLooks.cpp) ---------------
    // A preset of fixed-cell, active-cell, selection, line and search-footer
    // colours; repaints.
    void SetStyle(TKVRStyle style);
    void SetComponentStyle(TKVRStyle style) { SetStyle(style); }
    // One of the desktop colour schemes: 1 blue, 2 olive, 3 silver, 4 the
    // newer desktops, other values the classic one.  No repaint of its own.
    void SetTheme(int scheme);
    // The scheme of the running desktop (0..4).
    int CurrentThemeScheme() const;
    void ThemeAdapt() { SetTheme(CurrentThemeScheme()); }
    // The one-pixel border of some looks over the window frame (a canvas
    // over the whole window).
    void PaintLookBorder(gui::TCanvas* windowCanvas);
    // Whether a fixed cell reacts to hovering (HoverFixedCells).
    bool IsHoverFixedCell(int aCol, int aRow) const;
    // Drop target switching; a descendant (or a test) may watch it.
    virtual bool RegisterGridDropTarget();
    virtual void RevokeGridDropTarget();
    bool DropTargetRegistered() const { return FDropTargetOK; }
    // Hooks of the settings objects' events.
    virtual void ProgressAppearanceChanged(rtl::TObject* sender) { Invalidate(); }
    virtual void ShowModifiedChanged(rtl::TObject* sender) { Invalidate(); }
    virtual void BalloonEnableChanged(rtl::TObject* sender) {}

    // --- rich-text cells (ExRichEdit.cpp) ---------------------------------------
    // The measuring editor and the inplace editor, made on first use.
    TExRichEdit* RichEdit();
    TExRichEdit* InplaceRichEdit();
    TExRichEdit* InplaceRichEditIfAny() const { return FInplaceRichEdit; }
    // The cell's text (rich-text markup) into the editor, and back.
    void CellToRich(int aCol, int aRow, gui::TRichEdit* richEditor);
    void RichToCell(int aCol, int aRow, gui::TRichEdit* richEditor);
    std::string RichToString(gui::TRichEdit* richEditor);
    void RichEditSelectionChange(rtl::TObject* sender);

    // --- check boxes and radio controls (ExGridChecks.cpp) ----------------------
    // "Invalid cell" beyond the stored columns and rows.
    void AddCheckBox(int aCol, int aRow, bool state, bool data);
    void AddCheckBoxColumn(int aCol, bool defaultState = false, bool dataCheckBox = false);
    void RemoveCheckBox(int aCol, int aRow);
    void RemoveCheckBoxColumn(int aCol);
    bool HasCheckBox(int aCol, int aRow);
    bool HasDataCheckBox(int aCol, int aRow);
    bool GetCheckBoxState(int aCol, int aRow, bool& state);
    bool IsChecked(int aCol, int aRow);
    bool SetCheckBoxState(int aCol, int aRow, bool state);
    bool ToggleCheckBox(int aCol, int aRow) { return ToggleCellCheck(aCol, aRow, false); }
    // askEditable: the base-cell editability hook may refuse (unless
    // ControlLook.CheckAlwaysActive).  A row check box flips the row flag.
    virtual bool ToggleCellCheck(int aCol, int aRow, bool askEditable);
    void CheckAll(int aCol);
    void UnCheckAll(int aCol);
    bool IsInCheckBox(int aCol, int aRow, int xPos, int yPos);
    void AddRadioButton(int aCol, int aRow, bool state = false);
    void AddRadioButtonColumn(int aCol);
    void RemoveRadioButton(int aCol, int aRow);
    void RemoveRadioButtonColumn(int aCol);
    bool HasRadioButton(int aCol, int aRow);
    bool IsRadioButtonChecked(int aCol, int aRow);
    bool SetRadioButtonState(int aCol, int aRow, bool state);
    void SetRadioButtonColumnIndex(int aCol, int index);
    int GetRadioButtonColumnIndex(int aCol);
    virtual bool ToggleCellRadioButton(int aCol, int aRow, bool askEditable);
    // Radio groups: one button per caption; idxRadio -1 keeps the choice in
    // the cell's text only.  AddRadio does not take the list over.
    void AddRadio(int aCol, int aRow, int dirRadio, int idxRadio, rtl::TStringList* sl);
    rtl::TStringList* CreateRadio(int aCol, int aRow, int dirRadio, int idxRadio);
    bool IsRadio(int aCol, int aRow);
    rtl::TStringList* GetRadioStrings(int aCol, int aRow);
    bool GetRadioIdx(int aCol, int aRow, int& idxRadio);
    bool SetRadioIdx(int aCol, int aRow, int idxRadio);
    void RemoveRadio(int aCol, int aRow);
    void ToggleRadio(int aCol, int aRow, bool askEditable);

    // --- hints, balloons, moving, drag and drop, design panel (ExGridHints.cpp,
    // ExGridMoving.cpp, ExGridDragDrop.cpp, ExGridDesign.cpp) -------------------
    // The hint for the cell under hintInfo.CursorPos: its text, place and
    // window class (CM_HINTSHOW asks it); canShow is left as it is.
    void GetCellHintInfo(std::string& hintStr, bool& canShow, gui::THintInfo& hintInfo);
    // What the balloon shows for the client point (the tooltip's question):
    // false while Balloon.Enable is off.  Fills the balloon with it.
    bool GetBalloonInfo(gui::TPoint clientPos, std::string& title, std::string& text, int& icon);
    // The balloon popup, made on first use with the balloon settings' delays.
    gui::TBalloonTip* BalloonTip();
    // The drop-position arrows and the floating header, made on first use.
    gridbase::TArrowWindow* MoveArrow(gridbase::TArrowDirection direction);
    gridbase::TPopupButton* MoveButton();
    // A picture of the cells of rect in a borderless pop-up that floats
    // above the windows and lets the mouse through (the drag image of moving
    // and of drags with DragDropSettings.ShowCells); the caller frees it.
    // nullptr when a cell's paint handler freed the grid.
    gui::TWinControl* SelectionToForm(const gui::TGridRect& rect);
    // Shows that picture of the moved column or row; false when the grid went.
    bool ShowMovePicture(bool cols);
    // The steps of a column or row move's mouse move (ExGridMoving.cpp).
    bool CaptionMoveButton(bool cols, int c, int r);
    void PlaceColumnMoveArrows(int c);
    void PlaceRowMoveArrows(int r);
    void ScrollAtMoveEdges(bool cols, int x, int y);
    void ShowMoveButton(bool showCells, bool allow);
    void FreeMoveForm();
    void HideMoveArrows();
    gridbase::TGRDDropTarget* GridDropTarget() const;
    const gui::TGridRect& DropSelection() const { return FDropSelection; }
    // The scrolling of a drag passing near the grid's edges (DragScrollOptions).
    TGridDragScroll& DragScroll() { return FDragScroll; }
    // Drags the selected cells (as text and rich text) or a column out of
    // the grid until released; the effect done.
    int OleDragSelection(gridbase::TDragInput* input = nullptr);
    int OleDragColumn(int aCol, gridbase::TDragInput* input = nullptr);
    // The design-time panel (drawn and hit only while designing).
    uint8_t DesignHelperHitTest(int x, int y);
    virtual void DesignHelperClick(int x, int y);

    // --- cell controls by key and click, flat scroll bars, theme adaptation
    // (ExGridCellControls.cpp, ExGridFlatBars.cpp, ExGridLookColors.cpp) -----------
    void CellControlKey(uint16_t key);  // Enter or Space on a check box, radio or button
    // A left press on a cell's radio group or button (true: handled), on its check box or
    // radio button, and the release of a pressed cell button (displayed column c).
    bool CellControlPress(int c, int r, int x, int y);
    bool CellCheckPress(int c, int r, int x, int y, gui::TShiftState shift);
    bool CellButtonRelease(int c, int r, int x, int y);
    // The button of the radio group in (real column aCol, aRow) at the point
    // (relative to the cell) is chosen.
    void ClickRadioGroup(int aCol, int aRow, int x, int y);
    // ScrollType ssFlat and ssEncarta draw the grid's own bars flat over
    // their normal drawing, with ScrollColor as the track colour.
    void PaintFlatScrollBars();

protected:
    // --- platform overrides and the steps of input, hints and drags ------------
    void DragOver(rtl::TObject* source, int x, int y, gui::TDragState state, bool& accept) override;
    // After ColCount or RowCount changed: the stretch column fills the client width again.
    void SizeChanged(int oldColCount, int oldRowCount) override;
    // WM_SIZE with ColumnSize.SynchWithGrid: the recorded widths scaled by
    // the new width over the recorded one.
    void SynchColumnsWithWidth();
    // The grid timer's hovering and blinking.
    void HoverTick();
    void BlinkTick();
    void ColumnMoved(int fromIndex, int toIndex) override;
    void RowMoved(int fromIndex, int toIndex) override;
    void ColumnMovedData(int fromIndex, int toIndex) override;
    void LinesChanging(bool columns, int first) override;
    // A caller's block move or permutation through the platform grid is
    // refused while grouped where it would take a row out of its group
    // (RefusesGroupedRowBlock).
    bool CanMoveRows(int first, int last) override;
    void CMHintShow(gui::TMessage& message);
    // True when the notification was the grid's to end here.
    bool WMNotify(gui::TMessage& message);
    void CMDesignHitTest(gui::TMessage& message);
    // The drag that moves a column or row (true: the event was the drag's).
    bool EnhMoveMouseDown(int x, int y);
    bool EnhMoveMouseMove(int x, int y);
    bool EnhMoveMouseUp(gui::TMouseButton button, int x, int y);
    // Ends a running drag without moving (the pointer capture was taken
    // away); false when no drag was running.
    bool CancelEnhMove();
    // The grid's own temporary cursors (link, panning).
    void SetCursorInvoked(gui::TCursor v);
    bool EnhMoveRunning() const;
    void StopEnhMove();
    void BalloonMouseMove(int x, int y);
    bool OleDragSourcePress(int aCol, int aRow, int x, int y);
    bool OleDragStartMove(int x, int y);
    // The two drags a move starts; nothing when a handler freed the grid.
    std::optional<int> OleDragHeader(int aCol, int x, int y);
    std::optional<int> OleDragBlock(int x, int y, std::exception_ptr& raised);
    // The display column of the first field of the selection's text.
    int TextLeftColumn();
    // The selection's text as a drag carries it (see OleDragSelection);
    // mergeElsewhere gets the fields of merges whose text goes at another.
    std::string DragText(TTextCells& mergeElsewhere);
    int DragBlockText(TDropReceipt& receipt, TTextCells& mergeElsewhere, std::exception_ptr& raised);
    int OleDragSelection(gridbase::TDragInput* input, TTextCells& mergeElsewhere);
    bool TakeOutDraggedBlock(const TDraggedBlock& block, TDropReceipt& receipt,
                             const TTextCells& mergeElsewhere);
    void GiveBackOverwrittenCells(const TDraggedBlockPlace& d, TTextCells& written);
    void GiveBackCell(TNamedCell cell, const std::string& was);
    gui::TRect ChangedFromRow(const gui::TRect& area, int row) const;
    bool RemoveDraggedRows(const TDraggedBlock& block, const std::vector<std::size_t>& lines);
    std::vector<std::size_t> ClearAroundDroppedCells(const TDraggedBlock& block, const TDraggedBlockPlace& d,
                                                     const TDropReceipt& receipt, const TTextCells& mergeElsewhere,
                                                     bool removeRows, gui::TRect& changed);
    void ClearDraggedLines(const TDraggedBlock& block, std::vector<int> rows,
                           std::vector<std::pair<std::size_t, std::vector<int>>> lines, gui::TRect& changed);
    void ClearRealColumns(const std::vector<int>& realCols, int top, int bottom);
    void ClearBand(const std::vector<int>& realCols, int top, int bottom);
    void EmptyMergeText(int realCol, int row);
    void RecordClearing(int left, int right, int top, int bottom);
    int PasteTextWithoutHooks(int aCol, int aRow, int& lines, int& fields, const std::string& text,
                              TTextCells* written);
    bool OleDragSourceRelease(int x, int y);
    friend class TGridDropTarget;
    friend class TGridDropSource;
    friend class TGridKeyDown;
    friend class TGridPress;

public:
    // --- sorting, nodes, grouping, auto sizing (ExGridSort.cpp, ExGridSortClick.cpp,
    //     ExGridNodes.cpp, ExGridGroup.cpp, ExGridAutoSize.cpp) ---------------------
    // Whether a handler changed the rows or columns since the sort under
    // way put its scratch rows in (moved, inserted, removed, hidden, shown).
    bool SortReshaped() const { return FStructureStamp != FSortStamp; }
    // Row comparison: -1, 0 or 1; 1 means aRow1 sorts after aRow2 ascending.
    int CompareCells(int aCol, int aRow1, int aRow2, TSortDirection direction);
    int CompareRows(int aCol, int aRow1, int aRow2);
    // From the sort index at depth on (0 past the last one); a negative
    // depth raises the grid's index error.
    int CompareRowsIndexed(int depth, int aRow1, int aRow2);
    // Columns listed here compare equal (sorting skips them).
    // Columns (displayed) that sorting and row-wise searches pass over.
    gridbase::TIntList* IgnoreColumns() const { return FIgnoreColumns.get(); }
    bool IsIgnoredColumn(int aCol) const;
    gridbase::TSortIndexList* SortIndexes() const { return FSortIndexes.get(); }
    // The normal rows by SortSettings.Column (nothing for -1), by
    // SortIndexes ("No indexes specified for indexed sort" when empty), or
    // inside the deepest expanded groups; QUnSort restores the order the
    // rows had before the first sort since the row count last changed.
    virtual void QSort();
    virtual void QSortIndexed();
    virtual void QSortGroup() { SortWithinGroups(false); }
    virtual void QSortGroupIndexed() { SortWithinGroups(true); }
    virtual void QUnSort();
    // Whether sorting by the column compares its stored texts as the
    // string grid itself does (no descendant hook supplies texts or a sort
    // format), so that they can be read once before the sort.  Only the
    // string grid itself says so; a descendant may for the columns whose
    // hooks leave the texts and format alone.
    virtual bool SortsByStoredText(int aCol);
    void Sort(int aCol, TSortDirection direction);
    void SortByColumn(int aCol);
    // Rows outside the data rows (fixed rows, fixed footers) are left out.
    void QuickSort(int aCol, int left, int right);
    void QuickSortIndexed(int left, int right);
    bool ClampToDataRows(int& left, int& right) const;
    bool SortLine(int aCol, int aRow1, int aRow2);
    bool ValidSortRow(int aRow) const { return aRow >= 0 && aRow < RowCount(); }
    // The rows but the scratch rows a sort under way put after them without
    // telling the structure's watchers: what a watcher counts rows by.
    int RowCountBeyondSort() const { return RowCount() - FScratchRowCount; }
    void InitSortXRef();
    // Exchanges two rows with everything that travels with them.
    virtual void SortSwapRows(int aRow1, int aRow2);
    // The sort of a left-button release on the header's sort row; true
    // when it sorted.  moveEnded: the release ended a column drag.
    bool HeaderClickSort(int x, int y, gui::TShiftState shift, bool moveEnded);
    void ClickSortRows(int rc, gui::TShiftState shift);
    void MergeColumnsAgain();

    // Nodes: collapsible row groups; node rows carry a ctNode graphic in
    // column 0.  The operations marked real in the implementation take real
    // row indexes (hidden rows counted).
    bool HasNodes() const override { return FNumNodes > 0; }
    int NumNodes() const { return FNumNodes; }
    // Whether the graphic of column 0 at display row aRow may be replaced:
    // a group's header or summary row keeps its own while grouped (false);
    // a node outside a grouping ends first, its rows shown (true).
    bool FreeNodeSlot(int aRow);
    // Whether a clear leaves the cell's objects: a node's stays until
    // RemoveNode, a group's summary row keeps its mark while grouped.
    bool KeepsNodeOverClear(int aCol, int aRow) const;
    void AddNode(int aRow, int span);
    // Both change nothing while the grid is grouped: its groups are nodes,
    // and a group without its node gives its rows back without their value.
    void RemoveNode(int aRow);
    void RemoveAllNodes();
    // A summary row keeps the column of the sub-group it closes (0: the
    // group's own), so that it closes that one whatever node calls change.
    void MarkSummaryRow(int aRow, int subGroupColumn = 0);
    bool GetNodeState(int aRow);
    void SetNodeState(int aRow, bool value);
    int GetNodeLevel(int aRow);
    int GetNodeSpan(int aRow);
    void SetNodeSpan(int aRow, int span);
    void UpdateNodeSpan(int aRow, int delta);
    int GetSubNodeCount(int aRow);
    void UpdateSubNodeCount(int aRow, int delta);
    int GetNodeSpanType(int aRow);
    void ExpandNode(int aRow);
    void ExpandNodeRows(int aRow);
    void ContractNode(int aRow);
    void ExpandAll();
    void ContractAll();
    int GetParentRow(int aRow);
    void InsertNormalRow(int aRow);
    void RemoveNormalRow(int aRow);
    void InsertChildRow(int aRow, int insertAt);
    void RemoveChildRow(int aRow);
    bool IsInNodeButton(int aRow, int x);
    // Node level of column 0 times CellNode.NodeIndent (0 without nodes).
    int GetNodeIndent(int aRow);
    // The tree lines of column 0 of a row (CellNode.ShowTree), in the cell rect.
    void DrawNodeTreeLines(gui::TCanvas* canvas, int aRow, const gui::TRect& rect);
    // With Grouping.ShowGroupCount, column 1 of a node row ends with the
    // number of its rows: " (3)", or GroupCountFormat filled with it.
    void DoGetDisplText(int aCol, int aRow, std::string& value) override;
    // A left press on column 0 of a normal node row inside its button:
    // expands or contracts it with the node events; true when taken.
    bool NodeButtonPress(int aCol, int aRow, int x);

    // Grouping by a column: header nodes over runs of equal values.
    // -1 ungroups, a column above 0 groups, 0 does nothing.
    void SetGroupColumn(int value);
    virtual void Group(int colIndex);
    virtual void UnGroup();
    virtual void SubGroup(int colIndex);
    virtual void SubUnGroup(int colIndex);
    // One value per expanded group into its header (or summary row):
    // 1 sum, 2 average, 3 minimum, 4 maximum, 5 count, 6 OnGroupCalc.
    void GroupCalc(int colIndex, int method);
    void GroupSum(int colIndex) { GroupCalc(colIndex, 1); }
    void GroupAvg(int colIndex) { GroupCalc(colIndex, 2); }
    void GroupMin(int colIndex) { GroupCalc(colIndex, 3); }
    void GroupMax(int colIndex) { GroupCalc(colIndex, 4); }
    void GroupCount(int colIndex) { GroupCalc(colIndex, 5); }
    void GroupCustomCalc(int colIndex) { GroupCalc(colIndex, 6); }

    // Auto sizing, numbering and swapping.
    void AutoSizeCells(bool doFixedCells, int paddingX, int paddingY);
    void AutoSizeColumns(bool doFixedCols, int padding);
    void AutoSizeRows(bool doFixedRows, int padding);
    void AutoSizeRow(int aRow, int padding);
    void AutoFitColumns(bool doFixedCells);
    void AutoNumberCol(int aCol);
    void AutoNumberRow(int aRow);
    void SwapColumns(int aCol1, int aCol2);
    void SwapRows(int aRow1, int aRow2);
    void AutoSizeColumnWidth(int aCol, bool growOnly);
    void AutoSizeRowHeight(int aRow, bool growOnly);
    void SizeRowToLines(int aRow, int lines, int extra);
    // The column-size hook of auto sizing: OnUpdateColumnSize may change the width.
    virtual void UpdateAutoColumnSize(int aCol, int& width);

    // --- hooks for data-aware descendants (gridio) ---------------------------------------
    // Whether a row may be appended at the end of the grid: OnCanAddRow may refuse.
    virtual bool CanAddRow();
    // The end of sizing a fixed column: OnUpdateColumnSize may change the width.
    virtual void UpdateColumnSize(int aCol, int& width);
    // Appends one row (the keyboard's and the advance's way to grow the grid).
    virtual void IncRowCount();
    // Asked before a row is inserted by key: OnCanInsertRow may refuse.
    virtual void CanInsertRow(int aRow, bool& canInsert);
    // --- end of hooks for data-aware descendants -----------------------------------------

protected:
    void SortWithinGroups(bool indexed);

private:
    // --- steps of sorting, nodes and grouping (ExGridSort.cpp, ExGridNodes.cpp,
    //     ExGridGroup.cpp) ---------------------------------------------------------
    // The empty row of AutoAddRow, with no move or recount (ExGridInput.cpp).
    void AddEmptyRow();
    // InsertCols / RemoveCols: the controls placed in cells and the column
    // selection flags follow the columns.
    void ColumnsInsertedForObjects(int colIndex, int cCount);
    void SwitchOffHiddenRadioButtons(int aCol);
    // The set column flags of shown columns.
    int ShownColSelectCount() const;
    void ColumnsRemovedForObjects(int colIndex, int cCount);
    // Sorting (ExGridSort.cpp; its steps: TGridSortSteps).
    class TSortJournal;
    // Raises the grid's index error for a column outside 0..cols-1.
    void RefuseSortColumn(int aCol, int cols) const;
    // GetCellText and GetCellType of a cell at once, with one look-up for a
    // cell without properties.
    void SortCellData(int aCol, int aRow, std::string& text, TCellType& type);
    // Nodes (ExGridNodes.cpp; its steps: TGridNodeSteps).
    // Recounts the footers when CellsChanged left that to the end of an
    // update bracket.
    void FlushFooterRecount();
    TCellGraphic* NodeGraphic(int aRow);
    void RestoreRowStates(const std::vector<TRowState>& states);
    // Where UnGroup puts the grouped column back, and the sort column and
    // indexes, after columns were inserted, removed or moved.
    void IndexesFollowInsertedCols(int colIndex, int cCount);
    void IndexesFollowRemovedCols(int colIndex, int cCount);
    // The column each sub-group header keeps (shown or hidden row) after a
    // column call: newCol maps an old real column to its new one (-1: gone).
    void SubGroupColumnsFollow(const std::function<int(int)>& newCol);
    // Whether a column call that moves column 0, which holds the group
    // nodes, is refused: it is while grouped.
    bool RefusesNodeColumnCall(bool touchesColumn0) const;
    // Undo and Redo over the name a header shows rename its group.
    void SetUndoText(int aCol, int aRow, const std::string& value) override;
    // An open edit ended as Enter ends it, before Undo or Redo: the value
    // stored, validated and recorded.  False (nothing is taken back) when
    // the grid went or the validation refused the value (the editor is
    // open again on it).
    bool EndOpenEdit() override;
    // Around a column call or a writer over whole columns while grouped
    // (THeaderTextsKept): each header's rename so far goes into its value
    // first (false: not grouped, nothing to do); afterwards the text left in
    // each header's text column is grouping's own, no rename.
    // With fromRow..toRow (display rows) the headers shown there only.
    bool CommitHeaderRenames(int fromRow = -1, int toRow = -1);
    void NoteHeaderTexts(int fromRow = -1, int toRow = -1);
    void VisitHeaderTexts(const std::function<void(TCellGraphic&, const std::string&)>& visit, int fromRow,
                          int toRow);
    // Whether the grid is grouped and not inside one of grouping's own calls.
    bool GroupedForCalls() const { return FGroupColumn > 0 && !FIsGrouping; }
    // Whether grouping owns display row aRow now: a group's header or
    // summary row while grouped, which no other call moves or takes the
    // column-0 graphic of.
    bool GroupOwnsRow(int aRow);
    // Whether a row move (MoveRow, or an exchange of both rows) is refused
    // while grouped: a header or summary row would leave its rows, or a
    // data row would go above the first group, or out of a group or
    // sub-group it stands in.
    bool RefusesGroupedRowMove(int from, int to, bool exchange);
    // Whether a caller's block move or permutation of display rows
    // first..last is refused while grouped: a fixed, header or summary row
    // among them, or (without summary rows) the end of the grouped rows.
    bool RefusesGroupedRowBlock(int first, int last);
    // Whether a removal of the display rows (ascending) is refused while
    // grouped: it takes a fixed row, or a header or summary row without the
    // whole group (ExGridGroup.cpp).
    bool RefusesGroupedRemoval(const std::vector<int>& rows);
    bool RefusesGroupedRemoval(int rowIndex, int rCount);
    // How deep in the groups a data row placed right after display row
    // above stands while grouped: 0 in none, 1 in a group only, k in a
    // group and k - 1 of its nested sub-groups.
    int GroupDepthAfter(int above);
    int WalkGroupDepthAfter(int above);
    // Every place's GroupDepthAfter in one pass, kept while the rows keep
    // their structure: a sort's exchanges move no header or summary row.
    void KeepSortGroupDepths();
    bool SortRefusesExchange(int aRow1, int aRow2);
    // The depth of the place MoveRow(from, to) sets its row down in.
    int MovedRowDepth(int from, int to);
    // Display row aRow, moved into a group while grouped, is one of its rows.
    void JoinGroup(int aRow);
    // Set while InsertRowsInGroupAfter inserts: rows past the last one
    // grouped join the group above them too.
    bool FJoinPastGrouped = false;
    // The headers whose groups and sub-groups a row placed right after
    // display row above joins, innermost first (their spans grow by it).
    std::vector<int> NodesAroundPlace(int above);
    // Exchanges two data rows as deep in the groups, each joining the
    // other's group while grouped.
    void ExchangeJoiningGroups(int aRow1, int aRow2);
    // ExchangeStoreRows without its bounds: the grid's own moves reach
    // stored rows past RowCount (a cut footer, a parked row coming back).
    void ExchangeStoreSlots(int aRow1, int aRow2);
    void CarryHiddenRows();
    std::pair<int, int> HiddenRowsCarried(int fromIndex, int toIndex);
    void MoveControlsWithRow(int fromIndex, int toIndex, std::pair<int, int> carried);
public:
    // Display row aRow, hidden before the grouping and shown again while
    // grouped, keeps value as its cell of the grouped column for UnGroup.
    void KeepOwnGroupValue(int aRow, const std::string& value);
private:
    // The last display row of the group or sub-group headed at display row
    // aHeader (its summary row, or the row before the next header of its
    // level or an outer one, or lastGrouped: LastGroupedRow without summary
    // rows), and the header of a summary row (-1: none left).
    int GroupRowsEnd(int aHeader, int lastGrouped);
    int HeaderOfSummary(int aRow);
    // The base store's guard: column 0's slot goes through FreeNodeSlot.
    bool ReleaseSlotGraphic(int aCol, int aRow) override;
    // Whether column 0's slot of display row aRow holds a node or summary graphic.
    bool HoldsTreeGraphic(int aRow) const;
    // Whether display rows fromRow..toRow hold a group header (a writer over
    // them only can rename no other).
    bool HasHeaderInRows(int fromRow, int toRow);
    int TopOfBlocksAt(int fromCol, int toCol, int aRow);
    // SwapCells' guard: false refuses the swap; the rows follow a node ended.
    bool ReleaseSwappedSlots(gui::TGridCoord& from, gui::TGridCoord& to);
    // The cell's graphic for a call that writes into whatever graphic the
    // cell holds: a node or summary graphic is not written into but
    // replaced through CreateCellGraphic (refused while grouping owns it;
    // made: whether a new one was made), or with create off nullptr.
    TCellGraphic* WritableCellGraphic(int aCol, int aRow, bool* made = nullptr, bool create = true);
    // RemoveCellGraphic and FreeOwnCellGraphic for the grid's own
    // structural work (nodes ended): never refused.
    bool DropCellGraphic(int aCol, int aRow);
    void DropOwnCellGraphic(int aCol, int aRow);
    std::unique_ptr<gridbase::TIntList> FIgnoreColumns = std::make_unique<gridbase::TIntList>(-1, -1);
    std::unique_ptr<gridbase::TSortIndexList> FSortIndexes = std::make_unique<gridbase::TSortIndexList>(-1, -1);

protected:
    // --- painting, scrolling, sizing, row primitives, grouping's kept rows -----
    void Notification(rtl::TComponent* component, rtl::TOperation operation) override;
    void Paint() override;
    // A vertical scroll moves the shown pixels only while nothing but the
    // rows is drawn over the scrolling area (no background picture or
    // gradient, fixed footers, footer bars, editing, design panel or
    // OnPainted drawing).
    bool CanBlitScroll() const override;
    // The look border covers two pixels along each edge.
    int ScrollFrameWidth() const override;
    void DrawCellText(gui::TCanvas* canvas, int aCol, int aRow, const gui::TRect& rect,
                      TGridDrawState state) override;
    using TCellTextContext = grid::TCellTextContext;
    void DrawCellTextLayer(TCellTextContext& ctx);
    // The hidden scroll bar that paints the bar of scroll-bar cells.
    gui::TScrollBar* PaintScrollBar();
    friend class TCellContentPainter;
    friend class TCellTextPainter;
    friend class TCellGraphicPainter;
    friend class TSpecialEditorOpener;
    friend class THeaderTextsKept;
    void CreateWnd() override;
    void Resize() override;
    using TBaseGrid::CalcSizingState;
    // The platform's test, then OnColumnSize and OnRowSize may refuse.
    void CalcSizingState(int x, int y, gui::TGridState& state, int& index, int& sizingPos, int& sizingOfs,
                         gui::TGridDrawInfo& fixedInfo) override;
    bool Designing() const { return ComponentState().Contains(rtl::TComponentStateItem::csDesigning); }
    bool Loading() const { return ComponentState().Contains(rtl::TComponentStateItem::csLoading); }

    // Hidden real rows in ascending order (GridItems' kept index).
    const std::vector<int>& HiddenIdxSorted() const;
    // Row primitives of insertion and hiding (ExGridRows.cpp).
    void InsertEmptyRows(int d, int n);
    // Inserts an empty row before each display row of at (ascending; a row
    // may be named more than once; RowCount() means the end) in one pass,
    // as InsertRows(at[i], 1, True) one by one from the bottom up would
    // leave them: after the hidden rows above that row, or, where
    // afterAbove[i] is set, right after the shown row above (the hidden
    // rows between stay below the new row).  Answers the new rows' display
    // rows, in at's order.
    // With splitBlocks a block the new rows go inside is split (grouping's
    // header and summary rows belong to no block).  With named the new
    // rows are named before any handler hears of them (TNamedRows).
    std::vector<int> InsertRowSet(const std::vector<int>& at, const std::vector<char>& afterAbove = {},
                                  bool splitBlocks = false, TNamedRows* named = nullptr);
    void DeleteHiddenRowBlock(int d, int n);
    int StoreColOfShown(int aCol) const;
    // Drops the hidden rows at or after real row realRow with their cells.
    void DropHiddenRowsFrom(int realRow);
    // Filter and narrowing end; the rows they hid stay hidden, as rows
    // hidden by hand.
    void ForgetFilteredRows();
    // The hidden columns go with their cells; the shown ones close up.
    void RemoveHiddenColumns();
    // The hidden rows go with their cells and the controls placed in them;
    // the shown rows stay as they are.
    void RemoveHiddenRows();
    void EmptyUndoHistory();
    void ShiftHiddenRowsForInsert(int d, int n);
    void ShiftHiddenRowsForRemove(int d, int n);
    // Grouping's keeping of the hidden rows' grouped cells (ExGridGroup.cpp).
    void KeepHiddenGroupValues(int colIndex);
    // Without summary rows the groups end with the last row that was in one
    // when the grid was grouped (FGroupKept: keyed then, or joined since;
    // rows added later have no key or a later one), or with the last header
    // where that stands below it; the end of the rows when that is not known
    // (ExGridGroup.cpp).
    void KeyGroupedRows();
    int LastGroupedRow() const;
    // The grouping's rows by key, and their own values of the grouped column.
    TGroupKeptRows FGroupKept;
    // The real rows of a grouped MoveRow under way whose hidden rows follow
    // it (-1: none; see CarryHiddenRows).
    std::pair<int, int> FHiddenRowMove{-1, -1};
    // The scratch rows a sort put after the rows (ExGridSort.cpp): the
    // display-text events leave them out.
    int FScratchRowCount = 0;
    // The structure stamp when the sort under way put its scratch rows in.
    unsigned FSortStamp = 0;
    // The journal keeping the blocks while a sort's rows change places: a
    // block a handler merges or splits meanwhile reshapes its rows.
    TSortJournal* FSortRowsMoving = nullptr;
    // Whether the last sort ended over the rows it started on (false: a
    // handler reshaped them and the sort stopped where it stood).
    bool FSortRowsKept = true;
    // The structure's stamp once the last sort's rows stood: a handler told
    // of the row after it (OnRowChanged) that reshapes them moves it on.
    unsigned FSortEndStamp = 0;
    // Group's own sort is under way (the one sort allowed while grouping).
    bool FSortingForGrouping = false;
    // The column formats (style, prefix, suffix) the sort under way asked,
    // once per column and starting style (ExGridSortCompare.cpp).
    struct TSortFormat {
        int Col;
        TSortStyle Start, Style;
        std::string Prefix, Suffix;
    };
    std::vector<TSortFormat> FSortFormats;
    void SortColumnFormat(int aCol, TSortStyle& style, std::string& prefix, std::string& suffix);
    // A contracted node's rows are hidden after its row; a call that moves
    // or removes shown rows would leave them behind, apart from their node.
    // These show them first (the nodes expand) and take the caller's
    // display rows to where those rows are shown then.
    void ExpandNodesBeforeRowMoves(std::initializer_list<int*> displayRows, int* lastRow = nullptr);
    bool ExpandNodesAmong(std::vector<int>& displayRows);
    int NodeRowsAmong(const std::vector<int>& displayRows) const;
    void RemoveHiddenRowsCells(int colIndex, int cCount);
    std::vector<int> ShownWidthsOutside(int colIndex, int cCount) const;
    void ShiftColumnsLeft(int colIndex, int cCount, int total);
    void ShowOnlyHiddenColumnsLeft();
    std::vector<int> ShownColumnsToHide(int fromCol, int toCol) const;
    void SetShownColWidths(int first, const std::vector<int>& widths);

private:
    // --- column order, cell measurement, footer panel, plain copying ------------
    bool FCancelEdit = false;  // HideSpecialEditor runs for Esc
    void PutColumnsInRecordedOrder(int count);
    // What one cell asks of its column's width or its row's height.
    int CellContentHeight(int aCol, int aRow);
    int CellContentWidth(int aCol, int rc, int aRow);
    // A column's width by real index, hidden or shown.
    int RealColWidth(int realCol) const;
    void SetRealColWidth(int realCol, int width);
    void AppearanceChange(rtl::TObject*) { Invalidate(); }
    void InvalidateFooterPanel();
    // Copies the selected block as tab / CR LF text (no data-exchange hooks).
    void CopySelectionAsText();

    // --- editing and Tab navigation state ---------------------------------------
    // self watches the grid: a handler told of a move may free it.
    TTabRun TabStep(bool backward, const rtl::TFreeWatch& self);
    bool TabForwardLeftRight(int firstCol, int endCol, int lastRow, const rtl::TFreeWatch& self);
    void PostTabToParent();
    void SelectOneCell(int aCol, int aRow);
    // Panning: true when the message was panning's own.
    bool PanMessage(gui::TMessage& message);
    void StartPanning(gui::TPoint at);
    void EndPanning();
    void PanTick();
    void DrawPanMarker();
    void ErasePanMarker();
    void DirectEditPress(int aCol, int aRow, int x);
    bool DblClickSizesColumn(int aCol, int aRow, int x);
    void DblClickEdit(int aCol, int aRow);
    int LastDataRow() const;
    bool NextAdvanceCell(int& aCol, int& aRow, bool forward, TAdvanceAppend& appended);
    bool AnyEditableInRow(int aRow);
    bool AnyEditableInCol(int aCol);
    void TakeBackAdvanceAppend(TAdvanceAppend appended);
    bool OpenEditorAfterAdvance(int oldCol, int oldRow, bool autoEdit);
    bool FValidatingUnchanged = false;
    std::unique_ptr<gui::TBitmap> FRowIndicator;
    std::unique_ptr<TSortSettings> FSortSettings;
    TGridDragScroll FDragScroll{*this};
    TGridScrollHint FScrollHint{*this};

    // --- cell graphics ----------------------------------------------------------
    std::unique_ptr<TCellGraphic> FCellGraphic = std::make_unique<TCellGraphic>();
    // What refused CreateCellGraphic calls handed back: their settings go
    // nowhere, and what they own (a radio list, a bitmap) lives as long as
    // the grid, since the caller may still hold it.
    std::vector<std::unique_ptr<TCellGraphic>> FRefusedGraphics;
    // Inside a THeaderTextsKept scope.
    bool FKeepingHeaderTexts = false;
    gui::TImageList* FGridImages = nullptr;
    TExRichEdit* FRichEdit = nullptr;         // owned as components
    TExRichEdit* FInplaceRichEdit = nullptr;

    // --- look settings ----------------------------------------------------------
    std::unique_ptr<gui::IDropTarget> FDropTarget;
    bool FDropTargetOK = false;
    std::unique_ptr<TGridProgressAppearance> MakeProgressAppearance();
    std::unique_ptr<TBalloonSettings> MakeBalloon();
    std::unique_ptr<TShowModified> MakeShowModified();
    TCellVAlign CheckVAlign() const;
    void RepaintGraphicCell(int aCol, int aRow);
};

} // namespace grid
