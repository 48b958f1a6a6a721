// ExGridDims: TExGridDims, the string grid's dimensions and their
// formatting: the row and column counts with the fixed rows and columns
// that stay and the footer rows kept last, the heights, widths and
// alignment, the column and row header lists, the appearance settings that
// do more than store and repaint, per-cell and per-row formatting, the
// current cell's text, the cells of hidden rows, clearing, merging and the
// change notifiers and structure watchers the grid tells.  TExStringGrid
// (grid/ExGrid.h) derives from it; the bodies live in ExGridDims.cpp (with
// the notifiers, watchers and merges in ExGridMessages.cpp, the clearing in
// ExGridRows.cpp and the bars in ExGridFlatBars.cpp and ExGridColumns.cpp)
// and reach the whole grid through Self() where they need more than this
// layer.
//
//   grid->SetColCount(7);
//   grid->SetFixedFooters(1);
//   grid->AddDataRows(2);                  // two empty rows above the footer row
//   grid->SetCellColor(2, 3, 0xF0FAFF);
//   grid->ColumnHeaders()->SetText("Name\nCity");
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "grid/ExGridCellObjects.h"

namespace grid {

class TExGridDims : public TExGridCellObjects {
public:
    explicit TExGridDims(rtl::TComponent* owner) : TExGridCellObjects(owner) {}

    // --- counts, fixed areas, sizes and alignment (ExGridDims.cpp) ---------------------
    int RowCount() const { return TBaseGrid::RowCount(); }
    void SetRowCount(int value);
    // The footer rows at the end: the fixed footers, or the floating
    // footer's own row.
    int FooterRowCount() const;
    // n empty rows below the data rows, for a load or paste that grows the
    // grid: the footer rows stay last with their texts, heights and cells'
    // objects.  On rows 0..5 with one fixed footer, AddDataRows(2) gives
    // empty rows 5 and 6 and the footer row at 7.
    void AddDataRows(int n);
    // As SetRowCount, the footer rows kept last with their texts, heights
    // and cells' objects: a count for the data rows of a file that leaves
    // the footer rows out.
    void SetRowCountKeepingFooters(int value);
    // The column counterparts: the fixed right columns stay last with their
    // texts, widths and cells' objects, the data columns growing or
    // shrinking before them.  On columns 0..4 with one fixed right column,
    // AddDataCols(2) gives empty columns 4 and 5 and the right column at 6;
    // SetColCountKeepingRightCols(3) cuts columns 2 and 3 and keeps it at 2.
    void AddDataCols(int n);
    void SetColCountKeepingRightCols(int value);
    int ColCount() const { return TBaseGrid::ColCount(); }
    void SetColCount(int value);
    // 1 when the platform count is 0 and FixedRowAlways is set.
    int FixedRows() const;
    // Refused while grouped (the value stays), through any reference.
    void SetFixedRows(int value) override;
    int FixedCols() const;
    void SetFixedCols(int value);
    int AllColCount() const { return ColCount() + FNumHidden; }
    int AllRowCount() const { return RowCount() + (FGridItems ? FGridItems->Count() : 0); }
    int FixedFooters() const { return FFixedFooters; }
    // Refused while grouped as SetFixedRows is: UnGroup's walk ends above the footers.
    void SetFixedFooters(int value);
    int FixedRightCols() const { return FFixedRightCols; }
    void SetFixedRightCols(int value);
    int DefaultRowHeight() const { return TBaseGrid::DefaultRowHeight(); }
    void SetDefaultRowHeight(int value);
    int FixedColWidth() const { return ColWidths(0); }
    void SetFixedColWidth(int value);
    int FixedRowHeight() const { return FFixedRowHeight; }
    void SetFixedRowHeight(int value);
    bool WordWrap() const { return FWordWrapEx; }
    void SetWordWrap(bool value);
    TVAlignment VAlignment() const { return FVAlignment; }
    void SetVAlignment(TVAlignment value);
    // The text-drawing flag of VAlignment: 0 top, 4 (DT_VCENTER), 8 (DT_BOTTOM).
    uint32_t VAlign() const { return FVAlign; }
    bool IntegralHeight() const { return FIntegralHeight; }
    void SetIntegralHeight(bool value);

    rtl::TStringList* ColumnHeaders() const { return FColumnHeaders.get(); }
    void SetColumnHeaders(const rtl::TStringList* v);
    rtl::TStringList* RowHeaders() const { return FRowHeaders.get(); }
    void SetRowHeaders(const rtl::TStringList* v);
    void ShowColumnHeaders();
    void ShowRowHeaders();
    void ClearColumnHeaders();
    void ClearRowHeaders();
    // Column sizes follow changed headers (nothing until column sizing exists).
    virtual void ColumnHeadersChanged() {}

    // Appearance (the colours that only store and repaint are TExGridState's).
    bool ShowSelection() const { return TBaseGrid::ShowSelection(); }
    void SetShowSelection(bool v);
    bool Flat() const { return FFlat; }
    void SetFlat(bool v);
    gui::TFont* FixedFont() const { return FFixedFont.get(); }
    void SetFixedFont(const gui::TFont* v);
    gui::TFont* ActiveCellFont() const { return FActiveCellFont.get(); }
    void SetActiveCellFont(const gui::TFont* v);
    TGridLook Look() const { return FLook; }
    // Applies the look's colour preset (ExGridView.cpp).
    void SetLook(TGridLook v);
    int MaxEditLength() const { return FMaxEditLength; }
    void SetMaxEditLength(int v);
    void SetAutoSize(bool v);  // True sizes the columns to their content (not while loading)
    // "4.6.1.0" whatever is assigned.
    std::string Version() const;
    void SetVersion(const std::string&) {}
    virtual uint32_t GetVersionNr() const { return 0x04060100; }
    gui::TCursor Cursor() const { return TBaseGrid::Cursor(); }
    // Also remembered as the cursor to restore after a temporary one.  A
    // program's change also ends what a press at the pointer would select
    // (a whole column or row): the next press is a plain one.
    void SetCursor(gui::TCursor v);

    // Both repaint the bars when they change (ExGridFlatBars.cpp).
    TScrollType ScrollType() const { return FScrollType; }
    void SetScrollType(TScrollType v);
    TColor ScrollColor() const { return FScrollColor; }
    void SetScrollColor(TColor v);
    bool ScrollProportional() const { return FScrollProportional; }
    // Off: the thumbs follow the visible and total scrolling cells again.
    void SetScrollProportional(bool v);
    // Thumb sizes in proportion to the visible part of the rows (columns).
    void UpdateVertScrollProportional();
    void UpdateHorzScrollProportional();
    // On: the search footer follows along and the grid takes the colours
    // of the desktop's current scheme at once (ExGridLookColors.cpp).
    bool AutoThemeAdapt() const { return FAutoThemeAdapt; }
    void SetAutoThemeAdapt(bool v);

    // Per-cell and per-row formatting (real column indexes, displayed rows).
    void SetCellColor(int aCol, int aRow, TColor color);
    void SetCellColorTo(int aCol, int aRow, TColor color);
    TColor GetCellBrushColor(int aCol, int aRow) const;
    void SetCellFontColor(int aCol, int aRow, TColor color);
    void SetCellFontStyle(int aCol, int aRow, gui::TFontStyles style);
    void SetCellAlignment(int aCol, int aRow, TAlignment alignment);
    bool GetCellReadOnly(int aCol, int aRow);
    gui::TControl* GetCellControl(int aCol, int aRow) const;
    // clNone frees the row's property records (every stored property goes).
    void SetRowColor(int aRow, TColor color);
    void SetRowColorTo(int aRow, TColor color);
    // clNone frees the records of cells without a background colour only.
    void SetRowFontColor(int aRow, TColor color);
    void RepaintRow(int aRow);

    // The current cell (the base cell of its merged area).
    virtual std::string GetCurrentCellText();
    virtual void SetCurrentCellText(const std::string& value);
    virtual std::string GetCurrentCellDisplText();
    virtual void SetCurrentCellEditText(const std::string& value);
    std::string CurrentCell() { return GetCurrentCellText(); }
    void SetCurrentCell(const std::string& v) { SetCurrentCellText(v); }
    void GetStrippedCellText(int aCol, int aRow, std::string& text);

    // By real row, past hidden rows.
    rtl::TStringList* GetHiddenRowItems(int realRow) const;
    void GetAllCells(int aCol, int realRow, std::string& text);
    rtl::TObject* GetAllObjects(int aCol, int realRow) const;
    int GetAllColWidths(int realCol) const;
    void SetAllColWidths(int realCol, int width);

    // Sort cross references of the last sort.
    std::vector<int>& SortRowXRef() { return FSortRowPosStale = true, FSortRowXRef; }
    int SortedRowIndex(int aRow) const;
    int UnSortedRowIndex(int aRow) const;

    void InsertTagInRange(const std::string& search, const std::string& tag, bool caseFlag, int fromCol,
                          int fromRow, int toCol, int toRow);
    void RemoveTagInRange(const std::string& tag, int fromCol, int fromRow, int toCol, int toRow);

    // An auto-range cell scroll bar gets the text's height as its range.
    void CellTextChanged(int aCol, int aRow) override;
    // Splits every column, then merges the MergedColumns in list order.
    void MergedColumnsChange();
    // Recalculates footer columns (-1: all).
    virtual void CalcFooter(int aCol);
    // Clears rows keeping their objects while FNilObjects is set.
    virtual void ClearRows(int row, int count);
    // Frees the property records and objects of the block and empties it.
    virtual void ClearRect(int fromCol, int fromRow, int toCol, int toRow);
    // The notice that ends a clearing of the rectangle: CellsChanged, unless
    // the grid is being destroyed or FBlockCellChange holds it back.
    void ClearedCellsChanged(const gui::TRect& r);
    // The flag that holds back the notices of clearing, for a caller that
    // rebuilds the cells whole and then tells once (CellsChanged), so that a
    // raising handler meets a grid that is whole:
    //   rtl::TRestoreOnExit quiet(g.CellChangeNoticesHeld(), true);
    bool& CellChangeNoticesHeld() { return FBlockCellChange; }

    // The change notifiers the grid informs (not owned; kept once each).
    // A notifier freed while registered leaves the list by itself.
    void RegisterNotifier(TGridChangeNotifier* n);
    void UnRegisterNotifier(TGridChangeNotifier* n);
    const std::vector<TGridChangeNotifier*>& Notifiers() const { return FNotifierList; }

    // The watchers of the row and column structure (not owned; kept once
    // each; TGridStructureWatch), and the count of the changes told to them.
    void WatchStructure(TGridStructureWatch* w);
    void UnWatchStructure(TGridStructureWatch* w);
    unsigned StructureStamp() const { return FStructureStamp; }
    // Closes an open editor (it writes into its cell by place), then tells
    // the watchers of a change of the structure reaching rows from firstRow
    // on (0 for the columns); the grid's own row and column code calls it
    // before the change, a descendant that reshapes the rows its own way
    // does too.  A change of the columns only (rowsMove false) keeps the
    // order QUnSort restores.
    void StructureChanging(int firstRow, bool rowsMove = true);
    // Merges and splits as the base grid does, its structure's watchers
    // told first (BlocksChanging).
    void MergeCells(int c, int r, int spanX, int spanY) override;
    void SplitCells(int c, int r) override;
    // Rows changing places by their data (sorting, nodes, footers) are a
    // change of the structure as well.  Rows outside the grid are refused,
    // and while grouped what SwapRows refuses (a header or summary row, or
    // two rows not as deep in the groups).
    void ExchangeRowData(int aRow1, int aRow2);

protected:
    // Sets the cell's record, made first if need be (its look handlers may
    // free the grid or cut the cell); false when the grid was freed.
    bool SetCellLook(int aCol, int aRow, const std::function<void(TCellProperties&)>& set);
    // SetFixedRows for the grid's own restores (after a filter, a row count
    // that lowered them): never refused.
    void RestoreFixedRows(int value);
    // The headers, the fonts of the fixed cells and the current cell, and
    // whom the grid tells of its changes (not owned).
    std::unique_ptr<rtl::TStringList> FColumnHeaders;
    std::unique_ptr<rtl::TStringList> FRowHeaders;
    std::unique_ptr<gui::TFont> FFixedFont;
    std::unique_ptr<gui::TFont> FActiveCellFont;
    std::vector<TGridChangeNotifier*> FNotifierList;
    std::vector<TGridStructureWatch*> FStructureWatchers;
    unsigned FStructureStamp = 0;

private:
    // SetRowCount's steps: the counts with the footer rows kept last.
    void ResizeRows(int value, int footers);
    bool FloatingFooterOnLastRow() const;
    void MoveFooterRowTo(int from, int to, int height);
};

} // namespace grid
