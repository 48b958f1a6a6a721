// ExGridSettings: the small settings objects the string grid groups its
// options in (Navigation, MouseActions, ColumnSize, SizeWhileTyping,
// CellNode, HTMLSettings, BackGround, Bands and the smaller companions the
// grid's hooks read), the hidden-row record TGridItem and the change
// notifier base class.  Part of the ExGrid unit (grid/ExGrid.h).
//
// The rule a caller must know: options are plain stored values that the
// grid reads at the moment it needs them; only the few options marked below
// repaint the grid or raise the object's OnChange (and only on a real
// change).  Assign copies from an object of the same class and ignores any
// other source.
//
//   grid->Navigation()->SetAdvanceDirection(grid::TAdvanceDirection::adTopBottom);  // OnChange once
//   grid->Bands()->SetPrimaryLength(3);    // period 3 + SecondaryLength
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/gui/Graphics.h"
#include "platform/rtl/Collections.h"
#include "platform/rtl/Lists.h"
#include "platform/rtl/TypInfo.h"

namespace grid {

class TExStringGrid;
using TColor = gui::TColor;

enum class TAdvanceDirection { adLeftRight, adTopBottom };
enum class TClipboardPasteAction { paReplace, paInsert };
enum class TInsertPosition { pInsertBefore, pInsertAfter };
enum class THomeEndAction { heFirstLastColumn, heFirstLastRow };
enum class TGridFixedCellEdit { fceNone, fceDblClick, fceLeftClick, fceRightClick };
enum class TWheelAction { waMoveSelection, waScroll };
enum class TColumnSizeLocation { clRegistry, clIniFile };
enum class TNodeType { cnFlat, cn3D, cnGlyph, cnLeaf, cnXP };
enum class TBackGroundDisplay { bdTile, bdFixed, bdGradientHorz, bdGradientVert };
enum class TBackGroundCells { bcNormal, bcFixed, bcAll };
// The look of cell controls (check boxes, buttons); value 3 is the bevelled style.
enum class TControlStyle { csClassic, csFlat, csWinXP, csBevelled, csKVR, csGlyph, csTheme };

// Keyboard and clipboard behaviour.  AdvanceInsert and AdvanceDirection
// raise OnChange when they change; the others only store.
class TNavigation : public rtl::TPersistent {
    RTL_CLASS(TNavigation, rtl::TPersistent)
public:
    TNavigation() = default;
    // Every option except KeepScrollOnSort.
    void Assign(const rtl::TPersistent* source) override;

    bool AdvanceInsert() const { return FAdvanceInsert; }
    void SetAdvanceInsert(bool v);
    TAdvanceDirection AdvanceDirection() const { return FAdvanceDirection; }
    void SetAdvanceDirection(TAdvanceDirection v);

    bool AllowInsertRow() const { return FAllowInsertRow; }
    void SetAllowInsertRow(bool v) { FAllowInsertRow = v; }
    bool AllowDeleteRow() const { return FAllowDeleteRow; }
    void SetAllowDeleteRow(bool v) { FAllowDeleteRow = v; }
    bool AdvanceOnEnter() const { return FAdvanceOnEnter; }
    void SetAdvanceOnEnter(bool v) { FAdvanceOnEnter = v; }
    bool AutoGotoWhenSorted() const { return FAutoGotoWhenSorted; }
    void SetAutoGotoWhenSorted(bool v) { FAutoGotoWhenSorted = v; }
    bool AutoGotoIncremental() const { return FAutoGotoIncremental; }
    void SetAutoGotoIncremental(bool v) { FAutoGotoIncremental = v; }
    bool AutoComboDropSize() const { return FAutoComboDropSize; }
    void SetAutoComboDropSize(bool v) { FAutoComboDropSize = v; }
    bool AllowClipboardShortCuts() const { return FAllowClipboardShortCuts; }
    void SetAllowClipboardShortCuts(bool v) { FAllowClipboardShortCuts = v; }
    bool AllowRTFClipboard() const { return FAllowRTFClipboard; }
    void SetAllowRTFClipboard(bool v) { FAllowRTFClipboard = v; }
    bool AllowSmartClipboard() const { return FAllowSmartClipboard; }
    void SetAllowSmartClipboard(bool v) { FAllowSmartClipboard = v; }
    bool AllowClipboardAlways() const { return FAllowClipboardAlways; }
    void SetAllowClipboardAlways(bool v) { FAllowClipboardAlways = v; }
    bool AllowClipboardColGrow() const { return FAllowClipboardColGrow; }
    void SetAllowClipboardColGrow(bool v) { FAllowClipboardColGrow = v; }
    bool AllowClipboardRowGrow() const { return FAllowClipboardRowGrow; }
    void SetAllowClipboardRowGrow(bool v) { FAllowClipboardRowGrow = v; }
    TClipboardPasteAction ClipboardPasteAction() const { return FClipboardPasteAction; }
    void SetClipboardPasteAction(TClipboardPasteAction v) { FClipboardPasteAction = v; }
    bool CopyHTMLTagsToClipboard() const { return FCopyHTMLTagsToClipboard; }
    void SetCopyHTMLTagsToClipboard(bool v) { FCopyHTMLTagsToClipboard = v; }
    bool AdvanceAuto() const { return FAdvanceAuto; }
    void SetAdvanceAuto(bool v) { FAdvanceAuto = v; }
    bool AdvanceAutoEdit() const { return FAdvanceAutoEdit; }
    void SetAdvanceAutoEdit(bool v) { FAdvanceAutoEdit = v; }
    bool CursorWalkEditor() const { return FCursorWalkEditor; }
    void SetCursorWalkEditor(bool v) { FCursorWalkEditor = v; }
    bool CursorWalkAlwaysEdit() const { return FCursorWalkAlwaysEdit; }
    void SetCursorWalkAlwaysEdit(bool v) { FCursorWalkAlwaysEdit = v; }
    bool MoveRowOnSort() const { return FMoveRowOnSort; }
    void SetMoveRowOnSort(bool v) { FMoveRowOnSort = v; }
    bool KeepScrollOnSort() const { return FKeepScrollOnSort; }
    void SetKeepScrollOnSort(bool v) { FKeepScrollOnSort = v; }
    bool ImproveMaskSel() const { return FImproveMaskSel; }
    void SetImproveMaskSel(bool v) { FImproveMaskSel = v; }
    bool AlwaysEdit() const { return FAlwaysEdit; }
    void SetAlwaysEdit(bool v) { FAlwaysEdit = v; }
    TInsertPosition InsertPosition() const { return FInsertPosition; }
    void SetInsertPosition(TInsertPosition v) { FInsertPosition = v; }
    bool LineFeedOnEnter() const { return FLineFeedOnEnter; }
    void SetLineFeedOnEnter(bool v) { FLineFeedOnEnter = v; }
    THomeEndAction HomeEndKey() const { return FHomeEndKey; }
    void SetHomeEndKey(THomeEndAction v) { FHomeEndKey = v; }
    bool KeepHorizScroll() const { return FKeepHorizScroll; }
    void SetKeepHorizScroll(bool v) { FKeepHorizScroll = v; }
    bool AllowFmtClipboard() const { return FAllowFmtClipboard; }
    void SetAllowFmtClipboard(bool v) { FAllowFmtClipboard = v; }
    bool TabToNextAtEnd() const { return FTabToNextAtEnd; }
    void SetTabToNextAtEnd(bool v) { FTabToNextAtEnd = v; }
    bool EditSelectAll() const { return FEditSelectAll; }
    void SetEditSelectAll(bool v) { FEditSelectAll = v; }
    TAdvanceDirection TabAdvanceDirection() const { return FTabAdvanceDirection; }
    void SetTabAdvanceDirection(TAdvanceDirection v) { FTabAdvanceDirection = v; }
    bool SkipFixedCells() const { return FSkipFixedCells; }
    void SetSkipFixedCells(bool v) { FSkipFixedCells = v; }
    bool AllowCtrlEnter() const { return FAllowCtrlEnter; }
    void SetAllowCtrlEnter(bool v) { FAllowCtrlEnter = v; }
    bool AppendOnArrowDown() const { return FAppendOnArrowDown; }
    void SetAppendOnArrowDown(bool v) { FAppendOnArrowDown = v; }
    bool LeftRightRowSelect() const { return FLeftRightRowSelect; }
    void SetLeftRightRowSelect(bool v) { FLeftRightRowSelect = v; }
    bool MoveScrollOnly() const { return FMoveScrollOnly; }
    void SetMoveScrollOnly(bool v) { FMoveScrollOnly = v; }

    rtl::TNotifyEvent OnChange;

protected:
    void Changed();

private:
    bool FAdvanceInsert = false;
    TAdvanceDirection FAdvanceDirection = TAdvanceDirection::adLeftRight;
    bool FAllowInsertRow = false;
    bool FAllowDeleteRow = false;
    bool FAdvanceOnEnter = false;
    bool FAutoGotoWhenSorted = false;
    bool FAutoGotoIncremental = false;
    bool FAutoComboDropSize = false;
    bool FAllowClipboardShortCuts = false;
    bool FAllowRTFClipboard = false;
    bool FAllowSmartClipboard = false;
    bool FAllowClipboardAlways = false;
    bool FAllowClipboardColGrow = true;
    bool FAllowClipboardRowGrow = true;
    TClipboardPasteAction FClipboardPasteAction = TClipboardPasteAction::paReplace;
    bool FCopyHTMLTagsToClipboard = true;
    bool FAdvanceAuto = false;
    bool FAdvanceAutoEdit = true;
    bool FCursorWalkEditor = false;
    bool FCursorWalkAlwaysEdit = true;
    bool FMoveRowOnSort = false;
    bool FKeepScrollOnSort = false;
    bool FImproveMaskSel = false;
    bool FAlwaysEdit = false;
    TInsertPosition FInsertPosition = TInsertPosition::pInsertBefore;
    bool FLineFeedOnEnter = false;
    THomeEndAction FHomeEndKey = THomeEndAction::heFirstLastColumn;
    bool FKeepHorizScroll = false;
    bool FAllowFmtClipboard = false;
    bool FTabToNextAtEnd = false;
    bool FEditSelectAll = true;
    TAdvanceDirection FTabAdvanceDirection = TAdvanceDirection::adLeftRight;
    bool FSkipFixedCells = true;
    bool FAllowCtrlEnter = true;
    bool FAppendOnArrowDown = false;
    bool FLeftRightRowSelect = true;
    bool FMoveScrollOnly = false;
};

// Mouse behaviour.  WheelAction raises OnChange when it changes;
// HotmailRowSelect repaints; EditOnDblClickOnly takes goEditing off the
// grid for good; the disjunct selections exclude each other at design time.
class TMouseActions : public rtl::TPersistent {
    RTL_CLASS(TMouseActions, rtl::TPersistent)
public:
    explicit TMouseActions(TExStringGrid* grid) : FGrid(grid) {}
    // Every option except SizeFixedRow, HotmailRowSelect and
    // EditOnDblClickOnly; fires nothing.
    void Assign(const rtl::TPersistent* source) override;

    bool DisjunctRowSelect() const { return FDisjunctRowSelect; }
    void SetDisjunctRowSelect(bool v);
    bool DisjunctColSelect() const { return FDisjunctColSelect; }
    void SetDisjunctColSelect(bool v);
    bool DisjunctCellSelect() const { return FDisjunctCellSelect; }
    void SetDisjunctCellSelect(bool v);
    bool HotmailRowSelect() const { return FHotmailRowSelect; }
    void SetHotmailRowSelect(bool v);
    TWheelAction WheelAction() const { return FWheelAction; }
    void SetWheelAction(TWheelAction v);
    bool EditOnDblClickOnly() const { return FEditOnDblClickOnly; }
    void SetEditOnDblClickOnly(bool v);

    bool ColSelect() const { return FColSelect; }
    void SetColSelect(bool v) { FColSelect = v; }
    bool RowSelect() const { return FRowSelect; }
    void SetRowSelect(bool v) { FRowSelect = v; }
    bool AllSelect() const { return FAllSelect; }
    void SetAllSelect(bool v) { FAllSelect = v; }
    bool DirectEdit() const { return FDirectEdit; }
    void SetDirectEdit(bool v) { FDirectEdit = v; }
    bool DirectComboDrop() const { return FDirectComboDrop; }
    void SetDirectComboDrop(bool v) { FDirectComboDrop = v; }
    bool DirectComboClose() const { return FDirectComboClose; }
    void SetDirectComboClose(bool v) { FDirectComboClose = v; }
    bool DirectDateDrop() const { return FDirectDateDrop; }
    void SetDirectDateDrop(bool v) { FDirectDateDrop = v; }
    bool DirectDateClose() const { return FDirectDateClose; }
    void SetDirectDateClose(bool v) { FDirectDateClose = v; }
    bool AllColumnSize() const { return FAllColumnSize; }
    void SetAllColumnSize(bool v) { FAllColumnSize = v; }
    bool AllRowSize() const { return FAllRowSize; }
    void SetAllRowSize(bool v) { FAllRowSize = v; }
    bool CaretPositioning() const { return FCaretPositioning; }
    void SetCaretPositioning(bool v) { FCaretPositioning = v; }
    bool SizeFixedCol() const { return FSizeFixedCol; }
    void SetSizeFixedCol(bool v) { FSizeFixedCol = v; }
    bool SizeFixedRow() const { return FSizeFixedRow; }
    void SetSizeFixedRow(bool v) { FSizeFixedRow = v; }
    TGridFixedCellEdit FixedRowsEdit() const { return FFixedRowsEdit; }
    void SetFixedRowsEdit(TGridFixedCellEdit v) { FFixedRowsEdit = v; }
    TGridFixedCellEdit FixedColsEdit() const { return FFixedColsEdit; }
    void SetFixedColsEdit(TGridFixedCellEdit v) { FFixedColsEdit = v; }
    bool RangeSelectAndEdit() const { return FRangeSelectAndEdit; }
    void SetRangeSelectAndEdit(bool v) { FRangeSelectAndEdit = v; }
    bool NoAutoRangeScroll() const { return FNoAutoRangeScroll; }
    void SetNoAutoRangeScroll(bool v) { FNoAutoRangeScroll = v; }
    bool PreciseCheckBoxCheck() const { return FPreciseCheckBoxCheck; }
    void SetPreciseCheckBoxCheck(bool v) { FPreciseCheckBoxCheck = v; }
    bool CheckAllCheck() const { return FCheckAllCheck; }
    void SetCheckAllCheck(bool v) { FCheckAllCheck = v; }
    bool NodeAllExpandContract() const { return FNodeAllExpandContract; }
    void SetNodeAllExpandContract(bool v) { FNodeAllExpandContract = v; }
    bool MoveRowOnNodeClick() const { return FMoveRowOnNodeClick; }
    void SetMoveRowOnNodeClick(bool v) { FMoveRowOnNodeClick = v; }
    bool RowSelectPersistent() const { return FRowSelectPersistent; }
    void SetRowSelectPersistent(bool v) { FRowSelectPersistent = v; }
    bool SelectOnRightClick() const { return FSelectOnRightClick; }
    void SetSelectOnRightClick(bool v) { FSelectOnRightClick = v; }
    bool NoScrollOnPartialRow() const { return FNoScrollOnPartialRow; }
    void SetNoScrollOnPartialRow(bool v) { FNoScrollOnPartialRow = v; }
    int WheelIncrement() const { return FWheelIncrement; }
    void SetWheelIncrement(int v) { FWheelIncrement = v; }
    bool AutoSizeColOnDblClick() const { return FAutoSizeColOnDblClick; }
    void SetAutoSizeColOnDblClick(bool v) { FAutoSizeColOnDblClick = v; }

    rtl::TNotifyEvent OnChange;

protected:
    void Changed();

private:
    bool Designing() const;
    TExStringGrid* FGrid;
    bool FDisjunctRowSelect = false;
    bool FDisjunctColSelect = false;
    bool FDisjunctCellSelect = false;
    bool FHotmailRowSelect = false;
    TWheelAction FWheelAction = TWheelAction::waMoveSelection;
    bool FEditOnDblClickOnly = false;
    bool FColSelect = false;
    bool FRowSelect = false;
    bool FAllSelect = false;
    bool FDirectEdit = false;
    bool FDirectComboDrop = false;
    bool FDirectComboClose = false;
    bool FDirectDateDrop = false;
    bool FDirectDateClose = false;
    bool FAllColumnSize = false;
    bool FAllRowSize = false;
    bool FCaretPositioning = false;
    bool FSizeFixedCol = false;
    bool FSizeFixedRow = false;
    TGridFixedCellEdit FFixedRowsEdit = TGridFixedCellEdit::fceNone;
    TGridFixedCellEdit FFixedColsEdit = TGridFixedCellEdit::fceNone;
    bool FRangeSelectAndEdit = false;
    bool FNoAutoRangeScroll = false;
    bool FPreciseCheckBoxCheck = false;
    bool FCheckAllCheck = false;
    bool FNodeAllExpandContract = false;
    bool FMoveRowOnNodeClick = false;
    bool FRowSelectPersistent = false;
    bool FSelectOnRightClick = false;
    bool FNoScrollOnPartialRow = false;
    int FWheelIncrement = 0;
    bool FAutoSizeColOnDblClick = true;
};

// Persistence and stretching of column widths.
class TColumnSize : public rtl::TPersistent {
    RTL_CLASS(TColumnSize, rtl::TPersistent)
public:
    explicit TColumnSize(rtl::TComponent* owner) : FOwner(owner) {}
    // All eight options; Stretch as a plain store.
    void Assign(const rtl::TPersistent* source) override;

    bool Stretch() const { return FStretch; }
    // With a parented grid, stretches the stretch column at once.
    void SetStretch(bool v);

    // The options below only store; the grid reads them when it needs them.
    // Save: widths saved when the grid goes, loaded when its window comes.
    bool Save() const { return FSave; }
    void SetSave(bool v) { FSave = v; }
    const std::string& Key() const { return FKey; }
    void SetKey(const std::string& v) { FKey = v; }
    const std::string& Section() const { return FSection; }
    void SetSection(const std::string& v) { FSection = v; }
    TColumnSizeLocation Location() const { return FLocation; }
    void SetLocation(TColumnSizeLocation v) { FLocation = v; }
    // The column that stretches; -1 the last one (not range-checked here).
    int StretchColumn() const { return FStretchColumn; }
    void SetStretchColumn(int v) { FStretchColumn = v; }
    // The widths recorded by InitOrigColSizes follow the grid's width
    // (scaled on every resize); SynchNormalCellsOnly leaves the fixed
    // columns alone.
    bool SynchWithGrid() const { return FSynchWithGrid; }
    void SetSynchWithGrid(bool v) { FSynchWithGrid = v; }
    bool SynchNormalCellsOnly() const { return FSynchNormalCellsOnly; }
    void SetSynchNormalCellsOnly(bool v) { FSynchNormalCellsOnly = v; }

private:
    rtl::TComponent* FOwner;
    bool FStretch = false;
    bool FSave = false;
    std::string FKey;
    std::string FSection;
    TColumnSizeLocation FLocation = TColumnSizeLocation::clRegistry;
    int FStretchColumn = -1;
    bool FSynchWithGrid = false;
    bool FSynchNormalCellsOnly = false;
};

// Grow the current row (Height) or column (Width) while the editor's text grows.
class TSizeWhileTyping : public rtl::TPersistent {
    RTL_CLASS(TSizeWhileTyping, rtl::TPersistent)
public:
    TSizeWhileTyping() = default;
    // Both fields.
    void Assign(const rtl::TPersistent* source) override;

    bool Height() const { return FHeight; }
    void SetHeight(bool v) { FHeight = v; }
    bool Width() const { return FWidth; }
    void SetWidth(bool v) { FWidth = v; }

private:
    bool FHeight = false;
    bool FWidth = false;
};

// The look of node cells; owns its two glyphs.
class TCellNode : public rtl::TPersistent {
    RTL_CLASS(TCellNode, rtl::TPersistent)
public:
    explicit TCellNode(TExStringGrid* grid);
    ~TCellNode() override;
    // All ten options, the glyphs by copy, without repainting.
    void Assign(const rtl::TPersistent* source) override;

    TNodeType NodeType() const { return FNodeType; }
    void SetNodeType(TNodeType v);
    int NodeIndent() const { return FNodeIndent; }
    void SetNodeIndent(int v);
    bool ShowTree() const { return FShowTree; }
    void SetShowTree(bool v);
    bool ShowTreeFull() const { return FShowTreeFull; }
    void SetShowTreeFull(bool v);
    TColor TreeColor() const { return FTreeColor; }
    void SetTreeColor(TColor v);
    gui::TBitmap* ExpandGlyph() const { return FExpandGlyph.get(); }
    // Copies the picture; the caller keeps its bitmap.
    void SetExpandGlyph(const gui::TBitmap* v);
    gui::TBitmap* ContractGlyph() const { return FContractGlyph.get(); }
    void SetContractGlyph(const gui::TBitmap* v);

    TColor Color() const { return FColor; }
    void SetColor(TColor v) { FColor = v; }
    TColor NodeColor() const { return FNodeColor; }
    void SetNodeColor(TColor v) { FNodeColor = v; }
    bool ExpandOne() const { return FExpandOne; }
    void SetExpandOne(bool v) { FExpandOne = v; }

private:
    void Repaint();
    TExStringGrid* FGrid;
    TNodeType FNodeType = TNodeType::cnXP;
    int FNodeIndent = 12;
    bool FShowTree = true;
    bool FShowTreeFull = true;
    TColor FTreeColor = 0x808080;
    std::unique_ptr<gui::TBitmap> FExpandGlyph;
    std::unique_ptr<gui::TBitmap> FContractGlyph;
    TColor FColor = 0xC0C0C0;
    TColor FNodeColor = 0;
    bool FExpandOne = false;
};

// Options of the HTML export.
class THTMLSettings : public rtl::TPersistent {
    RTL_CLASS(THTMLSettings, rtl::TPersistent)
public:
    THTMLSettings() = default;
    // Every published option except ExportImages; not the column widths.
    void Assign(const rtl::TPersistent* source) override;

    bool AutoPreview() const { return FAutoPreview; }
    void SetAutoPreview(bool v) { FAutoPreview = v; }
    bool ConvertSpecialChars() const { return FConvertSpecialChars; }
    void SetConvertSpecialChars(bool v) { FConvertSpecialChars = v; }
    bool NonBreakingText() const { return FNonBreakingText; }
    void SetNonBreakingText(bool v) { FNonBreakingText = v; }
    bool SaveColor() const { return FSaveColor; }
    void SetSaveColor(bool v) { FSaveColor = v; }
    // Kept for stored settings and copies: the HTML export writes the cell
    // fonts whatever it says.
    bool SaveFonts() const { return FSaveFonts; }
    void SetSaveFonts(bool v) { FSaveFonts = v; }
    std::string FooterFile() const { return FFooterFile; }
    void SetFooterFile(const std::string& v) { FFooterFile = v; }
    std::string HeaderFile() const { return FHeaderFile; }
    void SetHeaderFile(const std::string& v) { FHeaderFile = v; }
    int BorderSize() const { return FBorderSize; }
    void SetBorderSize(int v) { FBorderSize = v; }
    int CellSpacing() const { return FCellSpacing; }
    void SetCellSpacing(int v) { FCellSpacing = v; }
    int CellPadding() const { return FCellPadding; }
    void SetCellPadding(int v) { FCellPadding = v; }
    std::string TableStyle() const { return FTableStyle; }
    void SetTableStyle(const std::string& v) { FTableStyle = v; }
    std::string PrefixTag() const { return FPrefixTag; }
    void SetPrefixTag(const std::string& v) { FPrefixTag = v; }
    std::string SuffixTag() const { return FSuffixTag; }
    void SetSuffixTag(const std::string& v) { FSuffixTag = v; }
    std::string Summary() const { return FSummary; }
    void SetSummary(const std::string& v) { FSummary = v; }
    int Width() const { return FWidth; }
    void SetWidth(int v) { FWidth = v; }
    bool XHTML() const { return FXHTML; }
    void SetXHTML(bool v) { FXHTML = v; }
    bool ExportImages() const { return FExportImages; }
    void SetExportImages(bool v) { FExportImages = v; }

    // Column widths of the export (not copied by Assign).
    std::vector<int>& ColWidths() { return FColWidths; }

private:
    std::vector<int> FColWidths;
    bool FAutoPreview = false;
    bool FConvertSpecialChars = false;
    bool FNonBreakingText = false;
    bool FSaveColor = true;
    bool FSaveFonts = true;
    std::string FFooterFile = "";
    std::string FHeaderFile = "";
    int FBorderSize = 1;
    int FCellSpacing = 0;
    int FCellPadding = 0;
    std::string FTableStyle = "";
    std::string FPrefixTag = "";
    std::string FSuffixTag = "";
    std::string FSummary = "";
    int FWidth = 100;
    bool FXHTML = false;
    bool FExportImages = true;
};

// Background picture or gradient of the grid; owns its bitmap.  Every
// setter repaints the grid.
class TBackGround : public rtl::TPersistent {
    RTL_CLASS(TBackGround, rtl::TPersistent)
public:
    explicit TBackGround(TExStringGrid* grid);
    ~TBackGround() override;
    // Every field, the bitmap by copy; repaints once.
    void Assign(const rtl::TPersistent* source) override;

    int Top() const { return FTop; }
    void SetTop(int v);
    int Left() const { return FLeft; }
    void SetLeft(int v);
    TBackGroundDisplay Display() const { return FDisplay; }
    void SetDisplay(TBackGroundDisplay v);
    gui::TBitmap* Bitmap() const { return FBitmap.get(); }
    void SetBitmap(const gui::TBitmap* v);
    TBackGroundCells Cells() const { return FCells; }
    void SetCells(TBackGroundCells v);
    TColor Color() const { return FColor; }
    void SetColor(TColor v);
    TColor ColorTo() const { return FColorTo; }
    void SetColorTo(TColor v);

private:
    void Repaint();
    TExStringGrid* FGrid;
    int FTop = 0;
    int FLeft = 0;
    TBackGroundDisplay FDisplay = TBackGroundDisplay::bdTile;
    std::unique_ptr<gui::TBitmap> FBitmap;
    TBackGroundCells FCells = TBackGroundCells::bcNormal;
    TColor FColor = gui::clWindow;
    TColor FColorTo = gui::clBtnFace;
};

// Alternating row colours: PrimaryLength rows in PrimaryColor, then
// SecondaryLength rows in SecondaryColor, repeating.
class TBands : public rtl::TPersistent {
    RTL_CLASS(TBands, rtl::TPersistent)
public:
    explicit TBands(TExStringGrid* grid) : FGrid(grid) {}
    // The six options; the period follows.
    void Assign(const rtl::TPersistent* source) override;

    bool Active() const { return FActive; }
    void SetActive(bool v);
    TColor PrimaryColor() const { return FPrimaryColor; }
    void SetPrimaryColor(TColor v);
    int PrimaryLength() const { return FPrimaryLength; }
    void SetPrimaryLength(int v);
    TColor SecondaryColor() const { return FSecondaryColor; }
    void SetSecondaryColor(TColor v);
    int SecondaryLength() const { return FSecondaryLength; }
    void SetSecondaryLength(int v);
    bool Print() const { return FPrint; }
    void SetPrint(bool v) { FPrint = v; }
    // PrimaryLength + SecondaryLength (a length of 0 is allowed).
    int TotalLength() const { return FTotalLength; }

private:
    void RepaintIfActive();
    TExStringGrid* FGrid;
    bool FActive = false;
    TColor FPrimaryColor = gui::clInfoBk;
    int FPrimaryLength = 1;
    TColor FSecondaryColor = gui::clWindow;
    int FSecondaryLength = 1;
    bool FPrint = false;
    int FTotalLength = 2;
};

// Permanent editor buttons and the look of cell controls (the parts the
// grid's hooks read; the rest of the appearance settings come with the
// cell-control painting).
class TControlLook : public rtl::TPersistent {
    RTL_CLASS(TControlLook, rtl::TPersistent)
public:
    // grid: the grid whose look colours the fixed-cell gradients set.
    explicit TControlLook(TExStringGrid* grid = nullptr) : FGrid(grid) {}
    void Assign(const rtl::TPersistent* source) override;

    // Setters named "repaints" store a changed value and repaint the grid;
    // the others only store (the grid reads them when it acts).
    bool DropDownAlwaysVisible() const { return FDropDownAlwaysVisible; }
    void SetDropDownAlwaysVisible(bool v) { StoreAndRepaint(FDropDownAlwaysVisible, v); }  // repaints
    bool SpinButtonsAlwaysVisible() const { return FSpinButtonsAlwaysVisible; }
    void SetSpinButtonsAlwaysVisible(bool v) { StoreAndRepaint(FSpinButtonsAlwaysVisible, v); }  // repaints
    TControlStyle ControlStyle() const { return FControlStyle; }
    void SetControlStyle(TControlStyle v) { StoreAndRepaint(FControlStyle, v); }  // repaints

    // --- cell check boxes and radio buttons --------------------------------
    int CheckSize() const { return FCheckSize; }
    void SetCheckSize(int v) { StoreAndRepaint(FCheckSize, v); }  // repaints
    int RadioSize() const { return FRadioSize; }
    void SetRadioSize(int v) { StoreAndRepaint(FRadioSize, v); }  // repaints
    // Toggling by the user skips the editability question (store only).
    bool CheckAlwaysActive() const { return FCheckAlwaysActive; }
    void SetCheckAlwaysActive(bool v) { FCheckAlwaysActive = v; }
    bool RadioAlwaysActive() const { return FRadioAlwaysActive; }
    void SetRadioAlwaysActive(bool v) { FRadioAlwaysActive = v; }

    // --- look of cell controls and progress bars ---------------------------
    // Tick of the bevelled check box, inner mark of its radio button.
    TColor Color() const { return FColor; }
    void SetColor(TColor v) { StoreAndRepaint(FColor, v); }  // repaints
    TColor CommentColor() const { return FCommentColor; }
    void SetCommentColor(TColor v) { StoreAndRepaint(FCommentColor, v); }  // repaints
    TColor ProgressBorderColor() const { return FProgressBorderColor; }
    void SetProgressBorderColor(TColor v) { FProgressBorderColor = v; }  // store only
    int ProgressMarginX() const { return FProgressMarginX; }
    void SetProgressMarginX(int v) { StoreAndRepaint(FProgressMarginX, v); }  // repaints
    int ProgressMarginY() const { return FProgressMarginY; }
    void SetProgressMarginY(int v) { StoreAndRepaint(FProgressMarginY, v); }  // repaints
    bool ProgressXP() const { return FProgressXP; }
    void SetProgressXP(bool v) { StoreAndRepaint(FProgressXP, v); }  // repaints
    bool FlatButton() const { return FFlatButton; }
    void SetFlatButton(bool v) { StoreAndRepaint(FFlatButton, v); }  // repaints
    bool NoDisabledCheckRadioLook() const { return FNoDisabledCheckRadioLook; }
    void SetNoDisabledCheckRadioLook(bool v) { StoreAndRepaint(FNoDisabledCheckRadioLook, v); }  // repaints
    bool NoDisabledButtonLook() const { return FNoDisabledButtonLook; }
    void SetNoDisabledButtonLook(bool v) { StoreAndRepaint(FNoDisabledButtonLook, v); }  // repaints
    // The csGlyph look's pictures (owned; the setters copy).
public:
    gui::TBitmap* CheckedGlyph() const { return Glyph(0); }
    gui::TBitmap* UnCheckedGlyph() const { return Glyph(1); }
    gui::TBitmap* RadioOnGlyph() const { return Glyph(2); }
    gui::TBitmap* RadioOffGlyph() const { return Glyph(3); }
    // Each copies the picture into the owned one and repaints.
    void SetCheckedGlyph(const gui::TBitmap* v) { SetGlyph(0, v, true); }
    void SetUnCheckedGlyph(const gui::TBitmap* v) { SetGlyph(1, v, true); }
    void SetRadioOnGlyph(const gui::TBitmap* v) { SetGlyph(2, v, true); }
    void SetRadioOffGlyph(const gui::TBitmap* v) { SetGlyph(3, v, true); }

private:
    // Stores a changed value and repaints the grid (nothing else).
    template <typename T>
    void StoreAndRepaint(T& field, const T& v)
    {
        if (field == v) return;
        field = v;
        Repaint();
    }
    void Repaint();
    gui::TBitmap* Glyph(int i) const;
    void SetGlyph(int i, const gui::TBitmap* v, bool repaint);
    bool FDropDownAlwaysVisible = false;
    bool FSpinButtonsAlwaysVisible = false;
    TControlStyle FControlStyle = TControlStyle::csTheme;
    int FCheckSize = 15;
    int FRadioSize = 10;
    bool FCheckAlwaysActive = false;
    bool FRadioAlwaysActive = false;
    TColor FColor = gui::clBlack;
    TColor FCommentColor = gui::clRed;
    TColor FProgressBorderColor = gui::clGray;
    int FProgressMarginX = 2;
    int FProgressMarginY = 2;
    bool FProgressXP = false;
    bool FFlatButton = false;
    bool FNoDisabledCheckRadioLook = false;
    bool FNoDisabledButtonLook = false;
    mutable std::unique_ptr<gui::TBitmap> FGlyphs[4];

    // --- fixed-cell gradients (ExGridLooks.cpp) ------------------------------
    // Each stores; a colour other than clNone also goes to the grid's own
    // look colour of the same role (KVRGradientFrom ...).
public:
    TColor FixedGradientFrom() const { return FFixed[0]; }
    void SetFixedGradientFrom(TColor v);
    TColor FixedGradientTo() const { return FFixed[1]; }
    void SetFixedGradientTo(TColor v);
    TColor FixedGradientMirrorFrom() const { return FFixed[2]; }
    void SetFixedGradientMirrorFrom(TColor v);
    TColor FixedGradientMirrorTo() const { return FFixed[3]; }
    void SetFixedGradientMirrorTo(TColor v);
    TColor FixedGradientHoverFrom() const { return FFixed[4]; }
    void SetFixedGradientHoverFrom(TColor v);
    TColor FixedGradientHoverTo() const { return FFixed[5]; }
    void SetFixedGradientHoverTo(TColor v);
    TColor FixedGradientHoverMirrorFrom() const { return FFixed[6]; }
    void SetFixedGradientHoverMirrorFrom(TColor v);
    TColor FixedGradientHoverMirrorTo() const { return FFixed[7]; }
    void SetFixedGradientHoverMirrorTo(TColor v);
    TColor FixedGradientHoverBorder() const { return FFixed[8]; }
    void SetFixedGradientHoverBorder(TColor v);
    TColor FixedGradientDownFrom() const { return FFixed[9]; }
    void SetFixedGradientDownFrom(TColor v);
    TColor FixedGradientDownTo() const { return FFixed[10]; }
    void SetFixedGradientDownTo(TColor v);
    TColor FixedGradientDownMirrorFrom() const { return FFixed[11]; }
    void SetFixedGradientDownMirrorFrom(TColor v);
    TColor FixedGradientDownMirrorTo() const { return FFixed[12]; }
    void SetFixedGradientDownMirrorTo(TColor v);
    TColor FixedGradientDownBorder() const { return FFixed[13]; }
    void SetFixedGradientDownBorder(TColor v);
    // A drop-down button in fixed cells (store only; painting and the
    // header click read it).
    bool FixedDropDownButton() const { return FFixedDropDownButton; }
    void SetFixedDropDownButton(bool v) { FFixedDropDownButton = v; }

private:
    void SetFixed(int i, TColor v);
    bool FFixedDropDownButton = false;
    TExStringGrid* FGrid = nullptr;
    TColor FFixed[14] = {gui::clNone, gui::clNone, gui::clNone, gui::clNone, gui::clNone, gui::clNone, gui::clNone,
                         gui::clNone, gui::clNone, gui::clNone, gui::clNone, gui::clNone, gui::clNone, gui::clNone};
};

// Lines under group headers and over summary rows (the parts the border
// hook reads; grouping itself comes with its own operations).
class TGrouping : public rtl::TPersistent {
    RTL_CLASS(TGrouping, rtl::TPersistent)
public:
    TGrouping() = default;
    void Assign(const rtl::TPersistent* source) override;

    // Every setter stores only; painting and grouping read the values when they run.
    bool HeaderUnderline() const { return FHeaderUnderline; }
    void SetHeaderUnderline(bool v) { FHeaderUnderline = v; }
    TColor HeaderLineColor() const { return FHeaderLineColor; }
    void SetHeaderLineColor(TColor v) { FHeaderLineColor = v; }
    int HeaderLineWidth() const { return FHeaderLineWidth; }
    void SetHeaderLineWidth(int v) { FHeaderLineWidth = v; }
    bool SummaryLine() const { return FSummaryLine; }
    void SetSummaryLine(bool v) { FSummaryLine = v; }
    TColor SummaryLineColor() const { return FSummaryLineColor; }
    void SetSummaryLineColor(TColor v) { FSummaryLineColor = v; }
    int SummaryLineWidth() const { return FSummaryLineWidth; }
    void SetSummaryLineWidth(int v) { FSummaryLineWidth = v; }
    // Grouping rows (ExGridGroup.cpp); the colours clNone leave rows as they are.
    bool MergeHeader() const { return FMergeHeader; }
    void SetMergeHeader(bool v) { FMergeHeader = v; }
    bool MergeSummary() const { return FMergeSummary; }
    void SetMergeSummary(bool v) { FMergeSummary = v; }
    bool Summary() const { return FSummary; }
    void SetSummary(bool v) { FSummary = v; }
    TColor HeaderColor() const { return FHeaderColor; }
    void SetHeaderColor(TColor v) { FHeaderColor = v; }
    TColor HeaderColorTo() const { return FHeaderColorTo; }
    void SetHeaderColorTo(TColor v) { FHeaderColorTo = v; }
    TColor HeaderTextColor() const { return FHeaderTextColor; }
    void SetHeaderTextColor(TColor v) { FHeaderTextColor = v; }
    TColor SummaryColor() const { return FSummaryColor; }
    void SetSummaryColor(TColor v) { FSummaryColor = v; }
    TColor SummaryColorTo() const { return FSummaryColorTo; }
    void SetSummaryColorTo(TColor v) { FSummaryColorTo = v; }
    TColor SummaryTextColor() const { return FSummaryTextColor; }
    void SetSummaryTextColor(TColor v) { FSummaryTextColor = v; }
    bool ShowGroupCount() const { return FShowGroupCount; }
    void SetShowGroupCount(bool v) { FShowGroupCount = v; }
    // A header's row count is painted through the format: one that cannot
    // take a whole number raises EConvertError ("Format '%s' invalid or
    // incompatible with argument") here, and the old format stays.
    const std::string& GroupCountFormat() const { return FGroupCountFormat; }
    void SetGroupCountFormat(const std::string& v);
    bool AutoSelectGroup() const { return FAutoSelectGroup; }
    void SetAutoSelectGroup(bool v) { FAutoSelectGroup = v; }

private:
    bool FHeaderUnderline = false;
    TColor FHeaderLineColor = 0xFF0000;
    int FHeaderLineWidth = 2;
    bool FSummaryLine = false;
    TColor FSummaryLineColor = 0xFF0000;
    int FSummaryLineWidth = 2;
    bool FMergeHeader = false;
    bool FMergeSummary = false;
    bool FSummary = false;
    TColor FHeaderColor = gui::clNone;
    TColor FHeaderColorTo = gui::clNone;
    TColor FHeaderTextColor = gui::clNone;
    TColor FSummaryColor = gui::clNone;
    TColor FSummaryColorTo = gui::clNone;
    TColor FSummaryTextColor = gui::clNone;
    bool FShowGroupCount = false;
    std::string FGroupCountFormat;
    bool FAutoSelectGroup = false;
};

// The look a grouping gives the rows it puts in, taken from the settings
// when it starts: a handler inside may free the grid with its settings or
// change them half-way, and the rows follow the look they started with.
struct TGroupLook {
    // A header's or a summary row's: merged from its first cell on, and its
    // colours (clNone: left as they are).
    struct TRowLook {
        bool Merged = false;
        TColor Color = gui::clNone;
        TColor ColorTo = gui::clNone;
        TColor TextColor = gui::clNone;
    };
    bool Summary = false;
    TRowLook Header;
    TRowLook SummaryRow;
    static TGroupLook Of(const TGrouping& g)
    {
        return {g.Summary(),
                {g.MergeHeader(), g.HeaderColor(), g.HeaderColorTo(), g.HeaderTextColor()},
                {g.MergeSummary(), g.SummaryColor(), g.SummaryColorTo(), g.SummaryTextColor()}};
    }
    const TRowLook& Row(bool header) const { return header ? Header : SummaryRow; }
};

// Whether the last row shows as a floating footer and how high it is (the
// footer's panel and calculations come with their own operations).
// What the floating footer shows: the grid's last row as a fixed row, the
// current row's cell of one column, or a template filled from the current row.
enum class TFooterStyle { fsFixedLastRow, fsColumnPreview, fsCustomPreview };
using TCalcFooterEvent = std::function<void(rtl::TObject* sender, int aCol, int aRow, std::string& value)>;

// The floating footer's settings (the footer panel and calculation live in
// grid/ExGridFooter.h).  Setters that change what shows repaint the panel;
// Visible and FooterStyle also set the grid's FixedFooters and whether the
// grid leaves its last row to the footer.
class TFloatingFooter : public rtl::TPersistent {
    RTL_CLASS(TFloatingFooter, rtl::TPersistent)
public:
    explicit TFloatingFooter(TExStringGrid* grid = nullptr) : FGrid(grid) {}
    // Copies CalculateHiddenRows, Color, Column, CustomTemplate, FooterStyle,
    // Visible (through its setter) and ShowHint.
    void Assign(const rtl::TPersistent* source) override;
    TExStringGrid* Grid() const { return FGrid; }

    bool Visible() const { return FVisible; }
    void SetVisible(bool v);
    int Height() const { return FHeight; }
    void SetHeight(int v);
    TColor Color() const { return FColor; }
    void SetColor(TColor v);
    TColor BorderColor() const { return FBorderColor; }
    void SetBorderColor(TColor v);
    TFooterStyle FooterStyle() const { return FFooterStyle; }
    void SetFooterStyle(TFooterStyle v);
    int Column() const { return FColumn; }
    void SetColumn(int v);
    const std::string& CustomTemplate() const { return FCustomTemplate; }
    void SetCustomTemplate(const std::string& v);
    bool CalculateHiddenRows() const { return FCalculateHiddenRows; }
    void SetCalculateHiddenRows(bool v) { FCalculateHiddenRows = v; }
    bool EnableCalculation() const { return FEnableCalculation; }
    void SetEnableCalculation(bool v) { FEnableCalculation = v; }
    bool ShowHint() const { return FShowHint; }
    void SetShowHint(bool v);
    TCalcFooterEvent OnCalcFooter;
    // Repaints the footer panel.
    void Invalidate();

private:
    TExStringGrid* FGrid;
    bool FVisible = false;
    int FHeight = 22;
    TColor FColor = gui::clBtnFace;
    TColor FBorderColor = gui::clNone;
    TFooterStyle FFooterStyle = TFooterStyle::fsFixedLastRow;
    int FColumn = 0;
    std::string FCustomTemplate;
    bool FShowHint = false;
    bool FCalculateHiddenRows = true;
    bool FEnableCalculation = true;
};

// The printing options the grid paints with.  The full printing options
// live with the grid's printing operations, which create their own
// descendant of this class through the grid's data-exchange hook.
class TPrintSettings : public rtl::TPersistent {
    RTL_CLASS(TPrintSettings, rtl::TPersistent)
public:
    explicit TPrintSettings(TExStringGrid* grid);
    ~TPrintSettings() override;
    void Assign(const rtl::TPersistent* source) override;

    TExStringGrid* Grid() const { return FGrid; }
    gui::TFont* Font() const { return FFont.get(); }
    gui::TFont* FixedFont() const { return FFixedFont.get(); }
    gui::TFont* HeaderFont() const { return FHeaderFont.get(); }
    gui::TFont* FooterFont() const { return FFooterFont.get(); }

    // True: cells print with the fonts and colours they show on screen.
    bool UseDisplayFont() const { return FUseDisplayFont; }
    void SetUseDisplayFont(bool v) { FUseDisplayFont = v; }

private:
    TExStringGrid* FGrid;
    std::unique_ptr<gui::TFont> FFont, FFixedFont, FHeaderFont, FFooterFont;
    bool FUseDisplayFont = true;
};

enum class TSortDirection { sdAscending, sdDescending };
enum class TSortBlankPosition { blFirst, blLast };

// Where the sort mark shows (the sorting operations keep the rest).
class TSortSettings : public rtl::TPersistent {
    RTL_CLASS(TSortSettings, rtl::TPersistent)
public:
    TSortSettings() = default;
    void Assign(const rtl::TPersistent* source) override;

    // Repaints the grid when it changes.
    bool Show() const { return FShow; }
    void SetShow(bool v);
    // The setters below store only (painting and sorting read them when
    // they run), except Row, which checks its value.
    int Column() const { return FColumn; }
    void SetColumn(int v) { FColumn = v; }
    // Raises "Sort row should be smaller than number of fixed rows" for a
    // row above the grid's FixedRows (FixedRows itself is accepted); the
    // old value stays.
    int Row() const { return FRow; }
    void SetRow(int v);
    bool FixedCols() const { return FFixedCols; }
    void SetFixedCols(bool v) { FFixedCols = v; }
    TSortDirection Direction() const { return FDirection; }
    void SetDirection(TSortDirection v) { FDirection = v; }
    // The marks of the sort index list: numbered, on IndexColor.
    bool IndexShow() const { return FIndexShow; }
    void SetIndexShow(bool v) { FIndexShow = v; }
    TColor HeaderColor() const { return FHeaderColor; }
    void SetHeaderColor(TColor v);
    TColor HeaderColorTo() const { return FHeaderColorTo; }
    void SetHeaderColorTo(TColor v);
    TColor HeaderMirrorColor() const { return FHeaderMirrorColor; }
    void SetHeaderMirrorColor(TColor v);
    TColor HeaderMirrorColorTo() const { return FHeaderMirrorColorTo; }
    void SetHeaderMirrorColorTo(TColor v);
    TColor IndexColor() const { return FIndexColor; }
    void SetIndexColor(TColor v) { FIndexColor = v; }
    // Sorting, comparison and header-click options (ExGridSort.cpp).
    bool Full() const { return FFull; }
    void SetFull(bool v) { FFull = v; }
    bool SingleColumn() const { return FSingleColumn; }
    void SetSingleColumn(bool v) { FSingleColumn = v; }
    bool IgnoreBlanks() const { return FIgnoreBlanks; }
    void SetIgnoreBlanks(bool v) { FIgnoreBlanks = v; }
    TSortBlankPosition BlankPos() const { return FBlankPos; }
    void SetBlankPos(TSortBlankPosition v) { FBlankPos = v; }
    bool AutoFormat() const { return FAutoFormat; }
    void SetAutoFormat(bool v) { FAutoFormat = v; }
    bool IgnoreCase() const { return FIgnoreCase; }
    void SetIgnoreCase(bool v) { FIgnoreCase = v; }
    bool NormalCellsOnly() const { return FNormalCellsOnly; }
    void SetNormalCellsOnly(bool v) { FNormalCellsOnly = v; }
    // A header click splits the merged columns before it sorts and merges
    // them again afterwards.
    bool AutoColumnMerge() const { return FAutoColumnMerge; }
    void SetAutoColumnMerge(bool v) { FAutoColumnMerge = v; }
    TSortDirection InitSortDirection() const { return FInitSortDirection; }
    void SetInitSortDirection(TSortDirection v) { FInitSortDirection = v; }
    bool UndoSort() const { return FUndoSort; }
    void SetUndoSort(bool v) { FUndoSort = v; }
    bool AutoSortForGrouping() const { return FAutoSortForGrouping; }
    void SetAutoSortForGrouping(bool v) { FAutoSortForGrouping = v; }
    bool SortOnVirtualCells() const { return FSortOnVirtualCells; }
    void SetSortOnVirtualCells(bool v) { FSortOnVirtualCells = v; }
    // Indicator pictures, owned; the setters copy the given bitmap (empty by default).
    gui::TBitmap* UpGlyph() const { return FUpGlyph.get(); }
    void SetUpGlyph(const gui::TBitmap* v);
    gui::TBitmap* DownGlyph() const { return FDownGlyph.get(); }
    void SetDownGlyph(const gui::TBitmap* v);
    gui::TBitmap* IndexUpGlyph() const { return FIndexUpGlyph.get(); }
    void SetIndexUpGlyph(const gui::TBitmap* v);
    gui::TBitmap* IndexDownGlyph() const { return FIndexDownGlyph.get(); }
    void SetIndexDownGlyph(const gui::TBitmap* v);
    // The grid whose rows these settings sort (set by the grid).
    void SetOwnerGrid(TExStringGrid* grid) { FOwnerGrid = grid; }
    // "u3" / "d3" by Column and Direction, or "i;" and the sort index list
    // with IndexShow.  LoadFromString sorts the grid by the text ("" does
    // nothing; one character raises "Invalid sort settings specifier").
    std::string SaveToString() const;
    void LoadFromString(const std::string& value);
    // Column -1 and an empty index list.
    void Remove();
private:
    // Repaints the header row above the normal rows.
    void RepaintHeader();
    bool FShow = false;
    int FColumn = -1;
    int FRow = 0;
    bool FFixedCols = false;
    TSortDirection FDirection = TSortDirection::sdAscending;
    bool FIndexShow = false;
    TColor FIndexColor = 0x00FFFF;
    bool FFull = true;
    bool FSingleColumn = false;
    bool FIgnoreBlanks = false;
    TSortBlankPosition FBlankPos = TSortBlankPosition::blFirst;
    bool FAutoFormat = true;
    bool FIgnoreCase = false;
    bool FNormalCellsOnly = false;
    bool FAutoColumnMerge = false;
    TSortDirection FInitSortDirection = TSortDirection::sdAscending;
    bool FUndoSort = false;
    bool FAutoSortForGrouping = true;
    bool FSortOnVirtualCells = true;
    TColor FHeaderColor = gui::clNone;
    TColor FHeaderColorTo = gui::clNone;
    TColor FHeaderMirrorColor = gui::clNone;
    TColor FHeaderMirrorColorTo = gui::clNone;
    TExStringGrid* FOwnerGrid = nullptr;
    std::unique_ptr<gui::TBitmap> FUpGlyph = std::make_unique<gui::TBitmap>();
    std::unique_ptr<gui::TBitmap> FDownGlyph = std::make_unique<gui::TBitmap>();
    std::unique_ptr<gui::TBitmap> FIndexUpGlyph = std::make_unique<gui::TBitmap>();
    std::unique_ptr<gui::TBitmap> FIndexDownGlyph = std::make_unique<gui::TBitmap>();
};

// One hidden row: its real index, its height before it was hidden, the
// hiding level and its cells (one string with object per column).
// What belongs to a row beside its cells and height.  The grid keeps it by
// the row's storage slot, so that every move, exchange, sort and
// permutation of rows carries it; a hidden row keeps it in its TGridItem.
struct TRowState {
    bool Selected = false;  // the disjunct row selection's flag
    long SelectOrder = 0;   // when it was selected (the selected-rows list's order)
    bool Modified = false;  // the row's modified mark
    bool Placeholder = false;  // the empty row shown while every row is hidden
    unsigned Key = 0;  // the row's name in the selected-cells list and the undo history (0: none yet)
};

class TGridItems;

class TGridItem : public rtl::TCollectionItem {
    RTL_CLASS(TGridItem, rtl::TCollectionItem)
public:
    explicit TGridItem(rtl::TCollection* collection);
    ~TGridItem() override;

    // The row's real index, with the shifts the owner still holds applied.
    int Idx() const;
    // Tells the owning TGridItems that its hidden set changed.
    void SetIdx(int v);
    int Height() const { return FHeight; }
    void SetHeight(int v) { FHeight = v; }
    int Level() const { return FLevel; }
    void SetLevel(int v) { FLevel = v; }
    rtl::TStringList* Items() const { return FItems; }
    // The grouped column's cell of a row hidden when the grid was grouped
    // (grouping takes the column away; UnGroup gives the value back).
    bool HasGroupValue() const { return FHasGroupValue; }
    const std::string& GroupValue() const { return FGroupValue; }
    void SetGroupValue(const std::string& v)
    {
        FGroupValue = v;
        FHasGroupValue = true;
    }
    void ForgetGroupValue()
    {
        FGroupValue.clear();
        FHasGroupValue = false;
    }
    // The row's state while it is hidden.
    TRowState& RowState() { return FRowState; }
    const TRowState& RowState() const { return FRowState; }
    // A merged block that hiding this row cut (some of its rows stayed
    // shown): its store columns and its real rows, Idx() - Up .. Idx() +
    // Down.  Showing the rows again merges it whole.  Remnant: the part left
    // shown was a block itself.
    struct TCutBlock {
        int Col, Width, Up, Down;
        bool Remnant;
    };
    std::vector<TCutBlock>& CutBlocks() { return FCutBlocks; }
    const std::vector<TCutBlock>& CutBlocks() const { return FCutBlocks; }
    // Keeps the caller's list (no copy) and owns it from then on; the list
    // it held before is freed.
    void SetItems(rtl::TStringList* v)
    {
        if (v == FItems) return;
        delete FItems;
        FItems = v;
    }

private:
    friend class TGridItems;
    TGridItems* FOwner = nullptr;  // the collection, when it is a TGridItems
    int FIdx = 0;
    int FHeight = 0;
    int FLevel = 0;
    rtl::TStringList* FItems;
    TRowState FRowState;
    std::string FGroupValue;
    bool FHasGroupValue = false;
    std::vector<TCutBlock> FCutBlocks;
};

class TGridItems : public rtl::TCollection {
    RTL_CLASS(TGridItems, rtl::TCollection)
public:
    TGridItems() : rtl::TCollection(TGridItem::StaticClassInfo()) {}
    TGridItem* Add() { return static_cast<TGridItem*>(TCollection::Add()); }
    TGridItem* Items(int index) const { return static_cast<TGridItem*>(TCollection::Items(index)); }

    // The items' real rows in ascending order.  Kept as an index that is
    // rebuilt only after an item was added, removed or given another row, so
    // mapping rows costs a binary search, not a pass over the hidden rows.
    const std::vector<int>& SortedIdx() const;
    // The item of a hidden real row, nullptr when the row is shown.
    TGridItem* ItemOfRow(int realRow) const;
    // The number of hidden rows below realRow, and the row's item (nullptr
    // when it is shown).  Walking the rows in order costs a step each: the
    // place of the last answer is tried before a binary search.
    int Locate(int realRow, TGridItem** item = nullptr) const;
    // The real row of display row aRow (the hidden rows at or before it
    // counted).
    int DisplayToReal(int aRow) const;
    // Every hidden row at or after realRow moves by delta (rows inserted or
    // removed above it).  The move keeps the rows' order, so it is recorded
    // in a tree over the index in O(log n) and applied to the items only
    // when one is read or the set changes: a run of inserts or removals
    // (grouping) costs no pass over the hidden rows each.
    void ShiftFrom(int realRow, int delta);
    void IdxChanged()
    {
        Settle();
        ++FStamp;
    }
    // Writes the recorded shifts into the items and the index.
    void Settle() const;
    // Puts the items in the order of their real rows (equal ones keep
    // theirs) in one pass; moving them one by one costs O(n) each.  The
    // items keep their contents and IDs.
    void SortByIdx();
    // Index entries moved so far to take a record in place (a single row
    // hidden): what hiding rows one by one costs beyond the records.
    std::uint64_t IndexEntriesMoved() const { return FIndexEntriesMoved; }

protected:
    void Notify(rtl::TCollectionItem* item, rtl::TCollectionNotification action) override;

private:
    friend class TGridItem;
    std::uint64_t FStamp = 0;
    mutable std::uint64_t FBuiltStamp = ~std::uint64_t{0};
    mutable int FBuiltCount = -1;
    mutable std::vector<int> FSorted;
    mutable std::vector<TGridItem*> FSortedItems;  // in the order of FSorted
    mutable std::size_t FHint = 0;                 // the last answer of Locate
    std::uint64_t FIndexEntriesMoved = 0;
    // Shifts not yet written into the items: a Fenwick tree over the places
    // of FSorted (adding d at place p moves every place from p on by d).
    mutable std::vector<int> FShift;
    void Rebuild() const;
    // FSorted[p] with the recorded shifts.
    int ValueAt(std::size_t p) const;
};

} // namespace grid
