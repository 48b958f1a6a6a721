// ExGridState: TExGridState, what the string grid (grid/ExGrid.h) stores:
// its plain settings with their accessors (stored options, the look colours
// that only store and repaint, limits), the settings objects it owns, and
// the fields its code keeps.  TExStringGrid builds on it and adds the
// behaviour; the grid makes the settings objects in its constructor.
// Callers use TExStringGrid; only TExGridStructure (grid/ExGridStructure.h)
// stands between the two.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "grid/ExGridFilter.h"
#include "grid/ExGridFooter.h"
#include "grid/ExGridHiddenCols.h"
#include "grid/ExGridLookSettings.h"
#include "grid/ExGridSettings.h"
#include "grid/ExGridTypes.h"
#include "gridbase/BaseGrid.h"

namespace gui {
class TPopupMenu;
class TScrollBar;
}
namespace htmltext {
class THTMLPictureCache;
}

namespace grid {

class THTMLHintWindow;

class TExStringGrid;
class TExGridState;
class TGridGroupSteps;
class TGridSortSteps;
class TGridNodeSteps;
struct TFormResizeLink;
void RestoreHiddenRow(TExStringGrid& grid, const TGridItem& item, int row);

class TExGridState : public gridbase::TBaseGrid {
public:
    // --- settings objects (ExGridSettings.cpp) ---------------------------------------------------
    TNavigation* Navigation() const { return FNavigation.get(); }
    void SetNavigation(const TNavigation* v) { FNavigation->Assign(v); }
    TMouseActions* MouseActions() const { return FMouseActions.get(); }
    void SetMouseActions(const TMouseActions* v) { FMouseActions->Assign(v); }
    TColumnSize* ColumnSize() const { return FColumnSize.get(); }
    void SetColumnSize(const TColumnSize* v) { FColumnSize->Assign(v); }
    TSizeWhileTyping* SizeWhileTyping() const { return FSizeWhileTyping.get(); }
    void SetSizeWhileTyping(const TSizeWhileTyping* v) { FSizeWhileTyping->Assign(v); }
    TCellNode* CellNode() const { return FCellNode.get(); }
    void SetCellNode(const TCellNode* v) { FCellNode->Assign(v); }
    THTMLSettings* HTMLSettings() const { return FHTMLSettings.get(); }
    void SetHTMLSettings(const THTMLSettings* v) { FHTMLSettings->Assign(v); }
    TBackGround* BackGround() const { return FBackGround.get(); }
    void SetBackGround(const TBackGround* v) { FBackGround->Assign(v); }
    TBands* Bands() const { return FBands.get(); }
    void SetBands(const TBands* v) { FBands->Assign(v); }
    TControlLook* ControlLook() const { return FControlLook.get(); }
    void SetControlLook(const TControlLook* v) { FControlLook->Assign(v); }
    TGrouping* Grouping() const { return FGrouping.get(); }
    TFloatingFooter* FloatingFooter() const { return FFloatingFooter.get(); }
    TPrintSettings* PrintSettings() const { return FPrintSettings.get(); }
    htmltext::THTMLPictureCache* ImageCache() const { return FImageCache.get(); }
    TExHintInfo* OfficeHint() const { return FOfficeHint.get(); }
    TGridItems* GridItems() const { return FGridItems.get(); }
    rtl::TStringList* FilterList() const { return FFilterList.get(); }
    rtl::TStringList* LookupItems() const { return FLookupItems.get(); }
    TFilter* Filter() const { return FFilter.get(); }
    // Columns merged cell by cell (equal neighbours); a change re-merges them.
    gridbase::TIntList* MergedColumns() const { return FMergedColumns.get(); }
    TFilterDropDown* FilterDropDown() const { return FFilterDropDown.get(); }
    void SetFilterDropDown(const TFilterDropDown* v) { FFilterDropDown->Assign(v); }
    TSearchFooter* SearchFooter() const { return FSearchFooter.get(); }
    void SetSearchFooter(const TSearchFooter* v) { FSearchFooter->Assign(v); }
    TGridProgressAppearance* ProgressAppearance() const { return FProgressAppearance.get(); }
    void SetProgressAppearance(const TGridProgressAppearance* v) { FProgressAppearance->Assign(v); }
    TDragDropSettings* DragDropSettings() const { return FDragDropSettings.get(); }
    void SetDragDropSettings(const TDragDropSettings* v) { FDragDropSettings->Assign(v); }
    TBalloonSettings* Balloon() const { return FBalloon.get(); }
    void SetBalloon(const TBalloonSettings* v) { FBalloon->Assign(v); }
    TShowModified* ShowModified() const { return FShowModified.get(); }
    void SetShowModified(const TShowModified* v) { FShowModified->Assign(v); }
    TDragScrollOptions* DragScrollOptions() const { return FDragScrollOptions.get(); }
    void SetDragScrollOptions(const TDragScrollOptions* v) { FDragScrollOptions->Assign(v); }
    // The search footer's colours (SearchFooter()->Color() and ColorTo()).
    TColor SearchFooterColor() const { return FSearchFooter->Color(); }
    void SetSearchFooterColor(TColor v) { FSearchFooter->SetColor(v); }
    TColor SearchFooterColorTo() const { return FSearchFooter->ColorTo(); }
    void SetSearchFooterColorTo(TColor v) { FSearchFooter->SetColorTo(v); }

    // --- clipboard state (kept by gridio/) -------------------------------------------------------
    enum class TClipOperation { coCut, coCopy };
    gui::TPoint ClipTopLeft() const { return FClipTopLeft; }
    void SetClipTopLeft(gui::TPoint p) { FClipTopLeft = p; }
    TClipOperation ClipLastOp() const { return FClipLastOp; }
    void SetClipLastOp(TClipOperation op) { FClipLastOp = op; }

    // --- view services (ExGridView.cpp) ----------------------------------------------------------
    // Controls placed in cells: column X, real row Y (kept in step when
    // columns and rows move).
    struct TGridControlItem {
        int X = 0, Y = 0;
        gui::TControl* Control = nullptr;
    };
    std::vector<TGridControlItem>& ControlItems() { return FControlItems; }

    // --- structure and clearing (ExGridRows.cpp) -------------------------------------------------
    bool ClearTextOnly() const { return FClearTextOnly; }
    void SetClearTextOnly(bool v) { FClearTextOnly = v; }

    // --- dimensions and appearance (ExGridDims.cpp) ----------------------------------------------
    bool FixedRowAlways() const { return FFixedRowAlways; }
    void SetFixedRowAlways(bool v) { FFixedRowAlways = v; }
    bool FixedColAlways() const { return FFixedColAlways; }
    void SetFixedColAlways(bool v) { FFixedColAlways = v; }
    int MinRowHeight() const { return FMinRowHeight; }
    void SetMinRowHeight(int v) { FMinRowHeight = v; }
    int MaxRowHeight() const { return FMaxRowHeight; }
    void SetMaxRowHeight(int v) { FMaxRowHeight = v; }
    int MinColWidth() const { return FMinColWidth; }
    void SetMinColWidth(int v) { FMinColWidth = v; }
    int MaxColWidth() const { return FMaxColWidth; }
    void SetMaxColWidth(int v) { FMaxColWidth = v; }

    // Appearance that only stores and repaints.
    TColor SelectionColor() const { return FSelectionColor; }
    void SetSelectionColor(TColor v) { StoreAndRepaint(FSelectionColor, v); }
    TColor SelectionColorTo() const { return FSelectionColorTo; }
    void SetSelectionColorTo(TColor v) { StoreAndRepaint(FSelectionColorTo, v); }
    TColor SelectionMirrorColor() const { return FSelectionMirrorColor; }
    void SetSelectionMirrorColor(TColor v) { StoreAndRepaint(FSelectionMirrorColor, v); }
    TColor SelectionMirrorColorTo() const { return FSelectionMirrorColorTo; }
    void SetSelectionMirrorColorTo(TColor v) { StoreAndRepaint(FSelectionMirrorColorTo, v); }
    TColor SelectionTextColor() const { return FSelectionTextColor; }
    void SetSelectionTextColor(TColor v) { StoreAndRepaint(FSelectionTextColor, v); }
    bool SelectionRectangle() const { return FSelectionRectangle; }
    void SetSelectionRectangle(bool v) { StoreAndRepaint(FSelectionRectangle, v); }
    bool SelectionResizer() const { return FSelectionResizer; }
    void SetSelectionResizer(bool v) { StoreAndRepaint(FSelectionResizer, v); }
    bool ActiveCellShow() const { return FActiveCellShow; }
    void SetActiveCellShow(bool v) { StoreAndRepaint(FActiveCellShow, v); }
    // The design-time helper panel; a change repaints.
    bool ShowDesignHelper() const { return FShowDesignHelper; }
    void SetShowDesignHelper(bool v) { StoreAndRepaint(FShowDesignHelper, v); }
    TColor ActiveCellColor() const { return FActiveCellColor; }
    void SetActiveCellColor(TColor v) { StoreAndRepaint(FActiveCellColor, v); }
    TColor ActiveCellColorTo() const { return FActiveCellColorTo; }
    void SetActiveCellColorTo(TColor v) { StoreAndRepaint(FActiveCellColorTo, v); }
    TColor KVRGradientFrom() const { return FKVRGradFrom; }
    void SetKVRGradientFrom(TColor v) { StoreAndRepaint(FKVRGradFrom, gui::ColorToRGB(v)); }
    TColor KVRGradientTo() const { return FKVRGradTo; }
    void SetKVRGradientTo(TColor v) { StoreAndRepaint(FKVRGradTo, gui::ColorToRGB(v)); }
    TColor KVRGradientMirrorFrom() const { return FKVRGradMirrorFrom; }
    void SetKVRGradientMirrorFrom(TColor v) { StoreAndRepaint(FKVRGradMirrorFrom, gui::ColorToRGB(v)); }
    TColor KVRGradientMirrorTo() const { return FKVRGradMirrorTo; }
    void SetKVRGradientMirrorTo(TColor v) { StoreAndRepaint(FKVRGradMirrorTo, gui::ColorToRGB(v)); }
    bool AutoSize() const { return FAutoSize; }

    // Stored here, read by the painting, editing and data-exchange code.
    std::string FloatFormat() const { return FFloatFormat; }
    void SetFloatFormat(const std::string& v) { FFloatFormat = v; }
    std::string CheckTrue() const { return FCheckTrue; }
    void SetCheckTrue(const std::string& v) { FCheckTrue = v; }
    std::string CheckFalse() const { return FCheckFalse; }
    void SetCheckFalse(const std::string& v) { FCheckFalse = v; }
    TEditorType DefaultEditor() const { return FDefaultEditor; }
    void SetDefaultEditor(TEditorType v) { FDefaultEditor = v; }
    char PasswordChar() const { return FPasswordChar; }
    void SetPasswordChar(char v) { FPasswordChar = v; }
    bool EnableHTML() const { return FEnableHTML; }
    void SetEnableHTML(bool v) { FEnableHTML = v; }
    bool HideFocusRect() const { return FHideFocusRect; }
    void SetHideFocusRect(bool v) { FHideFocusRect = v; }
    TColor HintColor() const { return FHintColor; }
    void SetHintColor(TColor v) { FHintColor = v; }
    TScrollBarAlways ScrollBarAlways() const { return FScrollBarAlways; }
    void SetScrollBarAlways(TScrollBarAlways v) { FScrollBarAlways = v; }
    bool ScrollSynch() const { return FScrollSynch; }
    void SetScrollSynch(bool v) { FScrollSynch = v; }
    TScrollHintType ScrollHints() const { return FScrollHints; }
    void SetScrollHints(TScrollHintType v) { FScrollHints = v; }
    bool SaveFixedCells() const { return FSaveFixedCells; }
    void SetSaveFixedCells(bool v) { FSaveFixedCells = v; }
    bool SaveHiddenCells() const { return FSaveHiddenCells; }
    void SetSaveHiddenCells(bool v) { FSaveHiddenCells = v; }
    bool SaveVirtCells() const { return FSaveVirtCells; }
    void SetSaveVirtCells(bool v) { FSaveVirtCells = v; }
    bool SaveWithHTML() const { return FSaveWithHTML; }
    void SetSaveWithHTML(bool v) { FSaveWithHTML = v; }
    bool SaveWithRTF() const { return FSaveWithRTF; }
    void SetSaveWithRTF(bool v) { FSaveWithRTF = v; }
    bool QuoteEmptyCells() const { return FQuoteEmptyCells; }
    void SetQuoteEmptyCells(bool v) { FQuoteEmptyCells = v; }
    bool AlwaysQuotes() const { return FAlwaysQuotes; }
    void SetAlwaysQuotes(bool v) { FAlwaysQuotes = v; }
    bool JavaCSV() const { return FJavaCSV; }
    void SetJavaCSV(bool v) { FJavaCSV = v; }
    char Delimiter() const { return FDelimiter; }
    void SetDelimiter(char v) { FDelimiter = v; }
    bool LoadFirstRow() const { return FLoadFirstRow; }
    void SetLoadFirstRow(bool v) { FLoadFirstRow = v; }
    std::string XMLEncoding() const { return FXMLEncoding; }
    void SetXMLEncoding(const std::string& v) { FXMLEncoding = v; }
    bool AutoNumAlign() const { return FAutoNumAlign; }
    void SetAutoNumAlign(bool v) { FAutoNumAlign = v; }
    bool AutoFilterUpdate() const { return FAutoFilterUpdate; }
    void SetAutoFilterUpdate(bool v) { FAutoFilterUpdate = v; }
    bool AnchorHint() const { return FAnchorHint; }
    void SetAnchorHint(bool v) { FAnchorHint = v; }
    bool EnableWheel() const { return FEnableWheel; }
    void SetEnableWheel(bool v) { FEnableWheel = v; }
    bool SizeGrowOnly() const { return FSizeGrowOnly; }
    void SetSizeGrowOnly(bool v) { FSizeGrowOnly = v; }
    bool ShowNullDates() const { return FShowNullDates; }
    void SetShowNullDates(bool v) { FShowNullDates = v; }
    bool VirtualCells() const { return FVirtualCells; }
    void SetVirtualCells(bool v) { FVirtualCells = v; }
    bool EnhRowColMove() const { return FEnhRowColMove; }
    void SetEnhRowColMove(bool v) { FEnhRowColMove = v; }
    bool ExcelClipboardFormat() const { return FExcelClipboardFormat; }
    void SetExcelClipboardFormat(bool v) { FExcelClipboardFormat = v; }
    bool EnhTextSize() const { return FEnhTextSize; }
    void SetEnhTextSize(bool v) { FEnhTextSize = v; }
    bool SizeWithForm() const { return FSizeWithForm; }
    void SetSizeWithForm(bool v) { FSizeWithForm = v; }
    THoverFixedCells HoverFixedCells() const { return FHoverFixedCells; }
    void SetHoverFixedCells(THoverFixedCells v) { FHoverFixedCells = v; }
    std::string InvalidEntryTitle() const { return FInvalidEntryTitle; }
    void SetInvalidEntryTitle(const std::string& v) { FInvalidEntryTitle = v; }
    std::string InvalidEntryText() const { return FInvalidEntryText; }
    void SetInvalidEntryText(const std::string& v) { FInvalidEntryText = v; }
    TInvalidEntryIcon InvalidEntryIcon() const { return FInvalidEntryIcon; }
    void SetInvalidEntryIcon(TInvalidEntryIcon v) { FInvalidEntryIcon = v; }
    int ZoomFactor() const { return FZoomFactor; }
    // Beyond -10..10 refused, as Zoom refuses it.
    void SetZoomFactor(int v)
    {
        if (v >= -10 && v <= 10) FZoomFactor = v;
    }

    // --- platform tests and lifecycle state (ExGrid.cpp) -----------------------------------------
    // Platform tests made at construction.
    bool IsWinXP() const { return FIsWinXP; }
    bool IsWin7() const { return FIsWin7; }
    bool IsWinVista() const { return FIsWinVista; }
    bool IsComCtl6() const { return FIsComCtl6; }
    bool IsLoaded() const { return FLoaded; }
    int MaxRowCountEver() const { return FMaxRowCount; }
    // After count rows were taken out (emptied, moved past the last row):
    // the largest count comes down with them only when no cut rows lay
    // beyond (those keep what they held until the count grows over them).
    void LowerMaxRowCount(int count)
    {
        FMaxRowCount = FMaxRowCount > RowCount() + count ? FMaxRowCount : RowCount();
    }
    int MaxColCountEver() const { return FMaxColCount; }
    int WheelScrollLines() const { return FWheelScrl; }
    int TimerTicks() const { return FTimerTicks; }
    // The blink phase of "<BLINK>" text (flipped by the grid timer with EnableBlink).
    bool GridBlink() const { return FGridBlink; }
    // The editor just changed the cell: the next Invalidate is swallowed.
    void SetEditChange(bool v) { FEditChange = v; }

    // --- notification and validation (ExGridMessages.cpp) ----------------------------------------
    bool Modified() const { return FModified; }
    void SetModified(bool v) { FModified = v; }
    bool AlwaysValidate() const { return FAlwaysValidate; }
    void SetAlwaysValidate(bool v) { FAlwaysValidate = v; }
    bool ExcelStyleDecimalSeparator() const { return FExcelStyleDecimalSeparator; }
    void SetExcelStyleDecimalSeparator(bool v) { FExcelStyleDecimalSeparator = v; }
    bool Multilinecells() const { return FMultilinecells; }
    void SetMultilinecells(bool v) { FMultilinecells = v; }
    bool NoDefaultDraw() const { return FNoDefaultDraw; }
    void SetNoDefaultDraw(bool v) { FNoDefaultDraw = v; }
    bool NoImageAndText() const { return FNoImageAndText; }
    void SetNoImageAndText(bool v) { FNoImageAndText = v; }
    TColor SelectionRectangleColor() const { return FSelectionRectangleColor; }
    void SetSelectionRectangleColor(TColor v) { FSelectionRectangleColor = v; }
    gui::TPoint XYOffset() const { return FXYOffset; }
    // Repaints the grid; UpdateXYOffset only stores.
    void SetXYOffset(gui::TPoint p)
    {
        FXYOffset = p;
        Invalidate();
    }
    void UpdateXYOffset(int x, int y) { FXYOffset = {x, y}; }

    // --- input (ExGridInput.cpp) -----------------------------------------------------------------
    bool HintShowSizing() const { return FHintShowSizing; }
    void SetHintShowSizing(bool v) { FHintShowSizing = v; }

    // --- editing and Tab navigation (ExGridTab.cpp, ExGridEdit.cpp) ------------------------------
    bool EditWithTags() const { return FEditWithTags; }
    void SetEditWithTags(bool v) { FEditWithTags = v; }
    bool Lookup() const { return FLookup; }
    void SetLookup(bool v) { FLookup = v; }
    bool LookupCaseSensitive() const { return FLookupCaseSensitive; }
    void SetLookupCaseSensitive(bool v) { FLookupCaseSensitive = v; }
    std::string ValidChars() const { return FValidChars; }
    void SetValidChars(const std::string& v) { FValidChars = v; }
    // Middle-button panning (ipNone switches it off).
    TIntelliPan IntelliPan() const { return FIntelliPan; }
    void SetIntelliPan(TIntelliPan v) { FIntelliPan = v; }

    // --- special editors (ExGridSpecial.cpp) -----------------------------------------------------
    int ComboIdx() const { return FComboIdx; }
    void SetComboIdx(int v) { FComboIdx = v; }
    int MaxComboLength() const { return FMaxComboLength; }
    void SetMaxComboLength(int v) { FMaxComboLength = v; }
    bool LookupHistory() const { return FLookupHistory; }
    void SetLookupHistory(bool v) { FLookupHistory = v; }
    // The text editor passes typed and pasted text through the OEM code
    // page: characters it cannot hold become "?".
    bool OemConvert() const { return FOemConvert; }
    void SetOemConvert(bool v) { FOemConvert = v; }

    // --- look settings (ExGridLooks.cpp) ---------------------------------------------------------
    // Hover and pressed colours of fixed cells (written without a repaint).
    TColor KVRGradientHoverFrom() const { return FKVRGradientHoverFrom; }
    void SetKVRGradientHoverFrom(TColor v) { FKVRGradientHoverFrom = v; }
    TColor KVRGradientHoverTo() const { return FKVRGradientHoverTo; }
    void SetKVRGradientHoverTo(TColor v) { FKVRGradientHoverTo = v; }
    TColor KVRGradientHoverMirrorFrom() const { return FKVRGradientHoverMirrorFrom; }
    void SetKVRGradientHoverMirrorFrom(TColor v) { FKVRGradientHoverMirrorFrom = v; }
    TColor KVRGradientHoverMirrorTo() const { return FKVRGradientHoverMirrorTo; }
    void SetKVRGradientHoverMirrorTo(TColor v) { FKVRGradientHoverMirrorTo = v; }
    TColor KVRGradientHoverBorder() const { return FKVRGradientHoverBorder; }
    void SetKVRGradientHoverBorder(TColor v) { FKVRGradientHoverBorder = v; }
    TColor KVRGradientDownFrom() const { return FKVRGradientDownFrom; }
    void SetKVRGradientDownFrom(TColor v) { FKVRGradientDownFrom = v; }
    TColor KVRGradientDownTo() const { return FKVRGradientDownTo; }
    void SetKVRGradientDownTo(TColor v) { FKVRGradientDownTo = v; }
    TColor KVRGradientDownMirrorFrom() const { return FKVRGradientDownMirrorFrom; }
    void SetKVRGradientDownMirrorFrom(TColor v) { FKVRGradientDownMirrorFrom = v; }
    TColor KVRGradientDownMirrorTo() const { return FKVRGradientDownMirrorTo; }
    void SetKVRGradientDownMirrorTo(TColor v) { FKVRGradientDownMirrorTo = v; }
    TColor KVRGradientDownBorder() const { return FKVRGradientDownBorder; }
    void SetKVRGradientDownBorder(TColor v) { FKVRGradientDownBorder = v; }

    // --- hints (ExGridHints.cpp) -----------------------------------------------------------------
    bool HintShowCells() const { return FHintShowCells; }
    void SetHintShowCells(bool v) { FHintShowCells = v; }
    bool HintShowLargeText() const { return FHintShowLargeText; }
    void SetHintShowLargeText(bool v) { FHintShowLargeText = v; }
    bool HTMLHint() const { return FHTMLHint; }
    void SetHTMLHint(bool v) { FHTMLHint = v; }
    bool SelectionRTFKeep() const { return FSelectionRTFKeep; }
    void SetSelectionRTFKeep(bool v) { FSelectionRTFKeep = v; }
    // Switches the application's hint window class: the HTML hint window
    // (markup shown formatted, in every control's hints) or the plain one.
    bool UseHTMLHints() const { return FUseHTMLHints; }
    void SetUseHTMLHints(bool v);

    // --- editing (ExGridSpecial.cpp) -------------------------------------------------------------
    // Set while the grid hides a special editor itself: the editors' own
    // focus-loss handling leaves the focus change alone meanwhile.
    bool BlockKill() const { return FBlockKill; }
    // A value is being validated (no editor opens meanwhile, a refused one
    // reopens the editor).
    bool Validating() const { return FValidating; }
    // The next WM_SETFOCUS is a popup editor's giving the focus back: ignored.
    void IgnoreNextFocus() { InvokedFocusChange = true; }

    // --- auto sizing (ExGridAutoSize.cpp) --------------------------------------------------------
    int AutoNumberStart() const { return FAutoNumberStart; }
    void SetAutoNumberStart(int v) { FAutoNumberStart = v; }
    int AutoNumberOffset() const { return FAutoNumberOffset; }
    void SetAutoNumberOffset(int v) { FAutoNumberOffset = v; }
    TSortDirection AutoNumberDirection() const { return FAutoNumberDirection; }
    void SetAutoNumberDirection(TSortDirection v) { FAutoNumberDirection = v; }

    // --- incremental search (ExGridAdvance.cpp) --------------------------------------------------
    // The incremental search text typed so far.
    const std::string& IncrementalSearchText() const { return SearchInc; }

    // --- the pointer over fixed cells and anchors (ExGridPress.cpp, ExGridFixedLook.cpp) --------
    // A press only reaches CellSelectorClick.
    bool CellSelectorMode() const { return FCellSelectorMode; }
    void SetCellSelectorMode(bool v) { FCellSelectorMode = v; }
    // Fixed cells are pressed in like buttons (with both fixed grid lines and 3-D).
    bool FixedAsButtons() const { return FFixedAsButtons; }
    void SetFixedAsButtons(bool v) { FFixedAsButtons = v; }
    // The colour of the arrows shown while a column or row is moved.
    TColor ArrowColor() const { return FArrowColor; }
    void SetArrowColor(TColor v) { FArrowColor = v; }
    // With URLShow a right click on an address cell edits it.
    bool URLEdit() const { return FURLEdit; }
    void SetURLEdit(bool v) { FURLEdit = v; }
    // The menu of a fixed cell's drop-down button (ControlLook.FixedDropDownButton).
    gui::TPopupMenu* FixedDropDownMenu() const { return FFixedDropDownMenu; }
    void SetFixedDropDownMenu(gui::TPopupMenu* menu);
    // The hovered fixed cell (HoverFixedCells), (-1, -1) when none.
    gui::TPoint HoverFixedCell() const { return FHoverFixed; }
    // The cell under the pointer, kept for the list-view look's hot header.
    gui::TPoint HotFixedCell() const { return FHotFixedCell; }
    // The fixed cell pressed in (FixedAsButtons), (-1, -1) when none.
    gui::TPoint PushedFixedCell() const { return FFixedCellPushed ? FPushedFixed : gui::TPoint{-1, -1}; }
    // A left press is under way; its drop-down part (FixedDropDownButton) is pressed.
    bool MouseDownMove() const { return FMouseDownMove; }
    bool DropDownDown() const { return FDropDownDown; }
    // The column whose header is dragged to another place, -1 when none.
    int MovingColumn() const { return GridState() == gui::TGridState::gsColMoving ? FMoveIndex : -1; }
    // The window showing a column's width or a row's height while it is
    // sized (HintShowSizing), nullptr before the first sizing.
    THTMLHintWindow* SizingHintWindow() const { return FSizingHintWnd; }
    // The anchor under the pointer, empty when none.
    const std::string& HoverAnchor() const { return FHoverAnchor; }
    // How many times rows (rows) or columns were asked to show, whether or
    // not any was hidden: a write that shows hidden rows for a while sees
    // whether a handler asked for them shown meanwhile.
    unsigned ShowRequests(bool rows) const { return FShowRequests[rows ? 1 : 0]; }
    // The real row of a row named by the undo history (UndoRowName), shown
    // or hidden; -1 once it is gone (ExGridUndoRows.cpp).
    int UndoRealRowOf(unsigned name);
    // The undo history's name of real row realRow, shown or hidden (0: no
    // such row): a record may name rows hidden when it is made.
    unsigned UndoRealRowName(int realRow);

protected:
    explicit TExGridState(rtl::TComponent* owner);
    ~TExGridState() override;

    // Dimensions and formatting.
    bool FFixedRowAlways = false;
    bool FFixedColAlways = false;
    int FFixedRowsMin = 1;
    int FFixedColsMin = 1;
    int FFixedFooters = 0;
    int FFixedRightCols = 0;
    int FFixedRowHeight = 22;
    int FMaxRowCount = 0;
    int FMaxColCount = 0;
    int FMinRowHeight = 0, FMaxRowHeight = 0, FMinColWidth = 0, FMaxColWidth = 0;
    bool FWordWrapEx = true;
    TVAlignment FVAlignment = TVAlignment::vtaTop;
    uint32_t FVAlign = 0;
    bool FIntegralHeight = false;
    // The hidden columns by real index with their kept widths; FNumHidden
    // counts them.
    THiddenColumns FHiddenCols;
    int FNumHidden = 0;
    gui::TCursor FOldCursor = gui::crDefault;
    // Set while the grid changes its own Cursor, so that the change keeps
    // what a press at the pointer would select.
    bool Invokedchange = false;
    // The cursor the grid itself shows for the pointer's place (crDefault: none).
    gui::TCursor FGridShownCursor = gui::crDefault;
    std::vector<int> FSortRowXRef;
    // Where each row index first stands in FSortRowXRef (-1: nowhere), so
    // that UnSortedRowIndex answers without a search; made again in one pass
    // after the list may have changed (the sort's exchanges, SortRowXRef).
    mutable std::vector<int> FSortRowPos;
    mutable bool FSortRowPosStale = true;
    // Set while a sort exchanges two rows (which keeps FSortRowXRef in step
    // itself) or holds its scratch rows past the last; any other row change
    // leaves nothing to restore.
    bool FSortExchanging = false;
    // GroupDepthAfter of each place (index above + 1) for a sort's exchange
    // checks, valid while FStructureStamp is FSortDepthsStamp; read only
    // while FUseSortDepths is set.
    std::vector<int> FSortDepths;
    unsigned FSortDepthsStamp = 0;
    bool FUseSortDepths = false;

    // Lifecycle.
    bool FLoaded = false;
    bool FWndCreated = false;
    bool FIsWinXP = false, FIsWin7 = false, FIsWinVista = false, FIsComCtl6 = false;
    uintptr_t FGridTimerID = 0;
    int FTimerTicks = 0;
    bool FGridBlink = false;
    bool FHovering = false;
    bool FEnableBlink = false;
    bool FIntelliZoom = true;
    int FScrollWidth = 16;
    rtl::TNotifyEvent FOnResize;  // the owner form's own handler
    bool ResizeAssigned = false;
    gui::TCustomForm* FResizeForm = nullptr;
    // What the form's OnResize holds for this grid; it outlives the grid
    // when other handlers were chained after it.
    std::shared_ptr<TFormResizeLink> FResizeLink;
    int PrevSizeX = 0, PrevSizeY = 0;
    int FUpdateCount = 0;
    // Cells changed inside an update bracket: the footers are recounted
    // once, when the bracket ends.
    bool FFooterPending = false;
    // Rows were hidden or shown: footers that leave hidden rows out count
    // again when the update bracket ends.
    void HiddenRowsChangedForFooters();
    // A footer row (fixed footers, the floating footer's last row): it
    // stays the last row, and row moves and swaps naming it do nothing.
    bool IsFooterRow(int aRow) const;
    bool FNilObjects = false;
    bool FEditChange = false;
    bool FEditDisable = false;
    bool FUseHTMLHints = false;
    bool FBlockKill = false;
    // Set while the grid hands the focus back to itself after an edit
    // (no enter step then), and once for the focus a popup editor's
    // deactivation gives back (that WM_SETFOCUS is ignored).
    bool FBlockFocus = false;
    bool InvokedFocusChange = false;
    // Once a text editor has opened, what is typed in the text, spin and
    // edit-button editors goes into the cell as it is typed; not while the
    // press that opens an editor runs.
    bool FShowEditProcess = false;
    bool FEditStart = false;
    gui::TGridRect FPressSelection;
    // Mouse input (ExGridInput.cpp, ExGridPress.cpp).  Set by a double click:
    // the release that follows it does not sort.
    bool FDblClk = false;
    gui::TPoint FPressPoint{-1, -1};
    // A fixed column's (row's) border under the pointer, and its sizing by the grid.
    bool FSizeFixed = false, FSizeFixedR = false, FSizingFixed = false, FSizingFixedR = false;
    int FSizeFixedCol = 0, FSizeFixedRow = 0, FSizeFixedX = 0, FSizeFixedY = 0;
    bool FMouseResize = false;
    gui::TGridRect FDropSelection;
    // What the next press selects (from the pointer's place) and where a
    // header drag started.
    TMouseSelectMode FMouseSelectMode = TMouseSelectMode::msNormal;
    int FMouseSelectStart = -1;
    // Width (height) of the column (row) a mouse sizing started on.
    int Colclickedsize = 0, Rowclickedsize = 0;
    // The scroll bar shown over a scroll-bar cell under the pointer, and its cell.
    gui::TScrollBar* FCellScrollBar = nullptr;
    // Never shown: set to each scroll-bar cell's position and painted into it.
    gui::TScrollBar* FPaintScrollBar = nullptr;
    int FScrollCol = -1, FScrollRow = -1;
    // LeftCol at the press, kept through it with KeepHorizScroll in row-select mode.
    int FOldKeepLeftCol = -1;
    std::string FLastSizingHint;
    THTMLHintWindow* FSizingHintWnd = nullptr;
    int Colclicked = -1, Rowclicked = -1, Clickposdx = 0, Clickposdy = 0;
    std::vector<int> FOrigColSizes;
    int FOldSize = 0;
    std::vector<int> FColumnOrder;
    bool FStretching = false;
    bool FScrollProportional = false;
    bool FScrollLock = false;
    gui::TGridCoord FPressCell{-1, -1};
    bool FValidating = false;
    int FPlatformLocks = 0;
    bool FRedrawOff = false;   // the window's redraw was switched off by BeginUpdate
    bool FModified = false;
    bool FOldModifiedValue = false;
    int FOldCol = -1, FOldRow = -1;
    std::string FOldCellText, FNewCellText, FLastBalloonText;
    std::u16string FOldCellTextWide;
    bool FSelHidden = false;
    gui::TGridRect FOldSelection;
    int FOldRowSel = -1;
    // A row change SelectCell accepted is reported once the current cell
    // has moved (a handler reads the new Row()).
    bool FRowChangePending = false;
    // Pointer state of fixed cells and anchors.
    gui::TPopupMenu* FFixedDropDownMenu = nullptr;
    gui::TPoint FHoverFixed{-1, -1}, FHotFixedCell{-1, -1}, FPushedFixed{-1, -1};
    bool FFixedCellPushed = false, FDropDownDown = false, FNoMouseLeave = false;
    bool FMouseDownMove = false, FDeselectState = false;
    std::string FHoverAnchor;
    void SelectionMoved(const gui::TGridRect& oldSel) override;
    virtual void CurrentCellMoved() {}
    int SearchTics = 0;
    mutable std::vector<char> FColSelect;
    // Each row's state (selection flag and order, modified mark, placeholder) by the
    // row's storage slot, so that moving, exchanging or sorting rows carries
    // it; a hidden row's state waits in its TGridItem (ExGridRowState.cpp).
    std::vector<TRowState> FRowStates;
    long FSelectOrder = 0;          // the order the last selected row got
    bool FPlaceholderRow = false;   // an empty row stands in for rows all hidden
    // The selected-rows list (NthSelectedRow), derived from the row states
    // and kept until a flag changes or rows move, appear or go.
    mutable std::vector<int> FSelectedRows;
    mutable bool FSelectedRowsValid = false;
    mutable unsigned FSelectedRowsOrder = 0;
    mutable int FSelectedRowsShape[3] = {-1, -1, -1};  // rows, hidden rows, persistent
    // The state of displayed row aRow (made when missing); nullptr from the
    // const form when it has none.
    TRowState& RowStateOf(int aRow);
    const TRowState* FindRowState(int aRow) const;
    // A row's key, given on first use: it travels with the row through every
    // move, sort and hide and goes when the row goes.  The selected-cells
    // list and the undo history name rows by it.
    unsigned RowKey(int aRow);
    unsigned FNextRowKey = 0;
    // The undo history names a row by its key (ExGridUndoRows.cpp).
    unsigned UndoRowName(int aRow) override;
    int UndoRowOf(unsigned name) override;
    void SetHiddenUndoText(unsigned name, int aCol, const std::string& value) override;
    // (ExGridChecks.cpp)
    void SetUndoCheckState(unsigned name, int aCol, int aRow, const std::string& value) override;
    // Whether real row holds the keyed row, and its display row then
    // (kUndoRowHidden for a hidden one).
    bool KeyedRowAt(unsigned key, int real, int& display) const;
    // Every keyed row's real row, shown and hidden, in one pass.
    void RebuildRowKeys();
    // Keys -> real rows as the rows stood at the last pass (the row order
    // stamp, rows and hidden rows then); each answer is checked before use,
    // rows named since are added as they are named.
    std::unordered_map<unsigned, int> FRealRowOfKey;
    unsigned FShowRequests[2] = {0, 0};  // show requests: columns, rows
    unsigned FRowKeysOrder = 0;
    int FRowKeysShape[2] = {-1, -1};
    // A row's selection flag by the index GetRowSelect takes (real with
    // RowSelectPersistent, else displayed): the displayed row that holds it
    // (-1 for a hidden row or none), the state it lives in (nullptr when no
    // row has that index), and the flag.
    int SelectionRowOf(int aRow) const;
    TRowState* SelectionHiddenState(int aRow) const;
    TRowState* SelectionStateOf(int aRow);
    bool SelectionFlag(int aRow) const;
    // Every row's state in real order, hidden rows' (display row -1) included.
    void ForEachRowState(const std::function<void(TRowState& state, int display, int real)>& f);
    // Rows that go or come empty lose their state.
    void ResetRowStates(int aRow, int count);
    // The selected-rows list, rebuilt when it is stale.
    const std::vector<int>& SelectedRowsList() const;
    bool SelectedRowsCurrent() const;
    void SelectedRowsChanged() { FSelectedRowsValid = false; }
    void SelectedRowAdded(int aRow);
    // After a removal the list names the selected rows in row order.
    void RebuildSelectedRows();
    // A hidden row's cells, objects, height and state go into its item; the
    // row's slot is left empty.
    void ParkRow(TGridItem& item, int aRow);
    // Row count after hiding or removing rows: with no row left the grid
    // keeps one empty placeholder row (it cannot have none), marked so that
    // it goes as soon as a row comes back, unless something was written
    // into it meanwhile.
    void SetRowCountOrPlaceholder(int count);
    void DropPlaceholderRow();
    // MoveRowBlock and PermuteRows for the grid's own row work (removals,
    // hiding, filters, sorts, placeholders): never refused.
    void MoveOwnRowBlock(int fromIndex, int count, int toIndex);
    void PermuteOwnRows(const std::vector<int>& order);
    int FOwnRowMoves = 0;
    void ForgetPlaceholderRow();
    // After rows came back (unhidden or inserted): the placeholder goes and
    // fixed rows lowered for want of rows are fixed again.
    void RowsCameBack();
    int FFixedRowsLowered = 0;
    bool IsPlaceholderRow(int aRow) const;
    bool FEditing = false;
    bool FMouseDown = false;
    bool FURLShow = false;
    bool FURLFull = false;
    TColor FURLColor = 0xFF0000;
    bool FLastDrawnHadGraphic = false;
    int FLastTextWidth = 0;
    bool FClearTextOnly = false;
    int FNumNodes = 0;
    int FWheelMsg = 0;
    int FWheelScrl = 0;
    std::string SearchInc;

    // Look.
    TColor FSelectionColor = 0xEACAB6;
    TColor FSelectionColorTo = gui::clNone;
    TColor FSelectionMirrorColor = gui::clNone;
    TColor FSelectionMirrorColorTo = gui::clNone;
    TColor FSelectionTextColor = 0;
    bool FSelectionRectangle = false;
    bool FSelectionResizer = false;
    bool FFlat = false;
    bool FActiveCellShow = false;
    bool FShowDesignHelper = true;
    TColor FActiveCellColor = 0x808080;
    TColor FActiveCellColorTo = gui::clNone;
    TColor FKVRGradFrom = 0xFFFFFF;
    TColor FKVRGradTo = 0;
    TColor FKVRGradMirrorFrom = gui::clNone;
    TColor FKVRGradMirrorTo = gui::clNone;
    TGridLook FLook = TGridLook::glXP;
    int FMaxEditLength = 0;
    bool FAutoSize = false;
    gui::TPoint FXYOffset{2, 2};

private:
    friend class TExStringGrid;
    friend class TExGridStructure;
    friend class TExGridFindFilter;
    friend class TExGridCellObjects;
    friend class TExGridDims;
    friend class TGridGroupSteps;
    friend class TGridSortSteps;
    friend class TGridNodeSteps;
    friend void RestoreHiddenRow(TExStringGrid& grid, const TGridItem& item, int row);
    template <typename T>
    void StoreAndRepaint(T& field, T value)
    {
        if (field == value) return;
        field = value;
        Invalidate();
    }

    std::unique_ptr<TNavigation> FNavigation;
    TIntelliPan FIntelliPan = TIntelliPan::ipVertical;
    std::unique_ptr<TMouseActions> FMouseActions;
    std::unique_ptr<TColumnSize> FColumnSize;
    std::unique_ptr<TSizeWhileTyping> FSizeWhileTyping;
    std::unique_ptr<TCellNode> FCellNode;
    std::unique_ptr<THTMLSettings> FHTMLSettings;
    std::unique_ptr<TBackGround> FBackGround;
    std::unique_ptr<TBands> FBands;
    std::unique_ptr<TControlLook> FControlLook;
    std::unique_ptr<TGrouping> FGrouping;
    std::unique_ptr<TFloatingFooter> FFloatingFooter;
    std::unique_ptr<TPrintSettings> FPrintSettings;
    std::unique_ptr<htmltext::THTMLPictureCache> FImageCache;
    std::unique_ptr<TExHintInfo> FOfficeHint;
    std::unique_ptr<TGridItems> FGridItems;
    std::unique_ptr<rtl::TStringList> FLookupItems;
    std::unique_ptr<rtl::TStringList> FFilterList;
    std::unique_ptr<TFilterDropDown> FFilterDropDown = std::make_unique<TFilterDropDown>();
    std::unique_ptr<TDragScrollOptions> FDragScrollOptions = std::make_unique<TDragScrollOptions>();
    std::unique_ptr<gridbase::TIntList> FMergedColumns = std::make_unique<gridbase::TIntList>(-1, -1);
    // Made by the grid's constructor, which hands them the grid.
    std::unique_ptr<TFilter> FFilter;
    std::unique_ptr<TSearchFooter> FSearchFooter;
    std::unique_ptr<TGridProgressAppearance> FProgressAppearance;
    std::unique_ptr<TDragDropSettings> FDragDropSettings;
    std::unique_ptr<TBalloonSettings> FBalloon;
    std::unique_ptr<TShowModified> FShowModified;
    gui::TPoint FClipTopLeft{-1, -1};
    TClipOperation FClipLastOp = TClipOperation::coCopy;
    std::vector<TGridControlItem> FControlItems;
    int FAutoNumberStart = 0;
    int FAutoNumberOffset = 0;
    TSortDirection FAutoNumberDirection = TSortDirection::sdAscending;
    std::string FFloatFormat = "%.2f";
    std::string FCheckTrue = "Y";
    std::string FCheckFalse = "N";
    TEditorType FDefaultEditor = TEditorType::edNormal;
    char FPasswordChar = '*';
    bool FEnableHTML = true;
    bool FHideFocusRect = false;
    TColor FHintColor = gui::clInfoBk;
    TScrollBarAlways FScrollBarAlways = TScrollBarAlways::saNone;
    bool FScrollSynch = false;
    TScrollHintType FScrollHints = TScrollHintType::shNone;
    bool FSaveFixedCells = true;
    bool FSaveHiddenCells = false;
    bool FSaveVirtCells = true;
    bool FSaveWithHTML = true;
    bool FSaveWithRTF = false;
    bool FQuoteEmptyCells = true;
    bool FAlwaysQuotes = false;
    bool FJavaCSV = false;
    char FDelimiter = '\0';
    bool FLoadFirstRow = true;
    std::string FXMLEncoding = "ISO-8859-1";
    bool FAutoNumAlign = false;
    bool FAutoFilterUpdate = true;
    bool FAnchorHint = false;
    bool FEnableWheel = true;
    bool FSizeGrowOnly = false;
    bool FShowNullDates = true;
    bool FVirtualCells = false;
    bool FEnhRowColMove = true;
    bool FExcelClipboardFormat = false;
    bool FEnhTextSize = false;
    bool FSizeWithForm = false;
    THoverFixedCells FHoverFixedCells = THoverFixedCells::hfNone;
    std::string FInvalidEntryTitle = "";
    std::string FInvalidEntryText = "";
    TInvalidEntryIcon FInvalidEntryIcon = TInvalidEntryIcon::ieWarning;
    int FZoomFactor = 0;
    bool FAlwaysValidate = false;
    bool FExcelStyleDecimalSeparator = false;
    bool FMultilinecells = false;
    bool FNoDefaultDraw = false;
    bool FNoImageAndText = false;
    TColor FSelectionRectangleColor = 0;
    bool FHintShowSizing = false;
    bool FEditWithTags = false;
    bool FLookup = false;
    bool FLookupCaseSensitive = false;
    std::string FValidChars = "";
    int FComboIdx = -1;
    int FMaxComboLength = 0;
    bool FLookupHistory = false;
    bool FOemConvert = false;
    TColor FKVRGradientHoverFrom = gui::clNone;
    TColor FKVRGradientHoverTo = gui::clNone;
    TColor FKVRGradientHoverMirrorFrom = gui::clNone;
    TColor FKVRGradientHoverMirrorTo = gui::clNone;
    TColor FKVRGradientHoverBorder = gui::clNone;
    TColor FKVRGradientDownFrom = gui::clNone;
    TColor FKVRGradientDownTo = gui::clNone;
    TColor FKVRGradientDownMirrorFrom = gui::clNone;
    TColor FKVRGradientDownMirrorTo = gui::clNone;
    TColor FKVRGradientDownBorder = gui::clNone;
    bool FHintShowCells = false;
    bool FHintShowLargeText = false;
    bool FHTMLHint = false;
    bool FSelectionRTFKeep = false;
    bool FCellSelectorMode = false;
    bool FFixedAsButtons = false;
    TColor FArrowColor = 0x00FF00;
    bool FURLEdit = false;
};

} // namespace grid
