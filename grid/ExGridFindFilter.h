// ExGridFindFilter: TExGridFindFilter, the string grid's filtering, find
// and replace, highlighting and marking, cell checks and fills, the column
// and row calculations and the two footers (the floating footer's panel and
// the search footer).  TExStringGrid (grid/ExGrid.h) derives from it; the
// bodies live in ExGridFilter.cpp, ExGridFind.cpp, ExGridMark.cpp,
// ExGridCalc.cpp and ExGridFooter.cpp and reach the whole grid through
// Self() where they need more than this layer.
//
//   auto* f = grid->Filter()->Add();
//   f->SetColumn(2);
//   f->SetCondition("A*");
//   grid->SetFilterActive(true);     // rows whose column 2 does not start with A go
//   gui::TPoint at = grid->FindFirst("an", {grid::TFindParameters::fnMatchStart});
//   double total = grid->ColumnSum(2, 1, grid->RowCount() - 1);
#pragma once

#include <array>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "grid/ExGridFilter.h"
#include "grid/ExGridFind.h"
#include "grid/ExGridFooter.h"
#include "grid/ExGridStructure.h"

namespace gridbase {
class TExStringGridCheck;
}

namespace grid {

class TExGridFindFilter : public TExGridStructure {
public:
    explicit TExGridFindFilter(rtl::TComponent* owner) : TExGridStructure(owner) {}

    // --- filtering (ExGridFilter.cpp) ------------------------------------------------
    void SetFilterActive(bool value);
    // Values at or beyond FixedRows are ignored.
    void SetFilterDropDownRow(int value);
    // Whether displayed row aRow passes Filter (then OnCustomFilter).
    virtual bool RowMatchesFilter(int aRow);
    // Hides, as one new level, every normal row that fails the filter.
    void ApplyFilter();
    // Hides displayed row aRow directly (no level) when it fails the filter.
    void FilterRow(int aRow);
    // Takes the last level back: false when there was none, else whether
    // more than one level remains.
    bool RemoveLastFilter();
    void RemoveAllFilters();
    // Incremental narrowing: one level more per added character, one less
    // per removed character; column -1 searches the whole row.
    void NarrowDown(const std::string& condition, int column);
    virtual void FilterDropListSelect(int itemIndex);
    // Fills FilterList for the column (OnGetColumnFilter, else the column's
    // distinct values) and drops the list down under the column's cell of
    // FilterDropDownRow; false when there is nothing to show.
    bool ShowFilterDropDown(int aCol);
    TDropList* DropList();
    // Draws the filter button of a cell of FilterDropDownRow whose column
    // has filter entries; true when it did (the text then leaves it room).
    bool DrawFilterButton(gui::TCanvas* canvas, int rCol, int aRow, const gui::TRect& rect);
    // A release on a filter button opens its list; any other release closes
    // an open one.
    void FilterButtonRelease(int x, int y);
    // Hides the listed displayed rows (ascending) as one new filter level /
    // shows the rows of the last level again.
    void HideRowList(const std::vector<int>& rows);
    void UnHideRowList();
    virtual void DoFilterDone();

    // Find and replace (ExGridFind.cpp).  Cells as (X = column, Y = row).
    gui::TPoint Find(gui::TPoint startCell, const std::string& s, TFindParams findParams);
    gui::TPoint FindWide(gui::TPoint startCell, const std::u16string& s, TFindParams findParams);
    gui::TPoint FindFirst(const std::string& s, TFindParams findParams);
    gui::TPoint FindNext();
    // Each found cell is rewritten once per call; the number of cells changed.
    int Replace(const std::string& origStr, const std::string& newStr, TFindParams findParams);
    // The first row whose key cell starts with s (s already upper case), or -1.
    int Search(const std::string& s);
    gui::TPoint SearchCell{0, 0};
    std::string SearchCache;
    std::u16string SearchCacheWide;

    // Highlight and mark with <hi> and <e> tags, cell checking, fills (ExGridMark.cpp).
    std::string HilightText(bool doCase, const std::string& s, const std::string& text);
    std::string UnHilightText(const std::string& s);
    std::string MarkText(bool doCase, const std::string& s, const std::string& text);
    std::string UnMarkText(const std::string& s);
    void HilightInCell(bool doCase, int aCol, int aRow, const std::string& hiText);
    void HilightInCol(bool doFixed, bool doCase, int aCol, const std::string& hiText);
    void HilightInRow(bool doFixed, bool doCase, int aRow, const std::string& hiText);
    void HilightInGrid(bool doFixed, bool doCase, const std::string& hiText);
    void UnHilightInCell(int aCol, int aRow);
    void UnHilightInCol(bool doFixed, int aCol);
    void UnHilightInRow(bool doFixed, int aRow);
    void UnHilightInGrid(bool doFixed);
    void MarkInCell(bool doCase, int aCol, int aRow, const std::string& hiText);
    void MarkInCol(bool doFixed, bool doCase, int aCol, const std::string& hiText);
    void MarkInRow(bool doFixed, bool doCase, int aRow, const std::string& hiText);
    void MarkInGrid(bool doFixed, bool doCase, const std::string& hiText);
    void UnMarkInCell(int aCol, int aRow);
    void UnMarkInCol(bool doFixed, int aCol);
    void UnMarkInRow(bool doFixed, int aRow);
    void UnMarkInGrid(bool doFixed);
    void SetCellChecker(gridbase::TExStringGridCheck* v);
    // True when every checked cell came through unchanged (or no checker).
    bool CheckCell(int aCol, int aRow);
    bool CheckCells(int fromCol, int fromRow, int toCol, int toRow);
    bool CheckCol(bool doFixed, int aCol);
    bool CheckRow(bool doFixed, int aRow);
    bool CheckGrid(bool doFixed);
    void TextFill(bool doFixed, const std::string& txt);
    void RandomFill(bool doFixed, int rnd);
    void LinearFill(bool doFixed);
    // Value in the short date format; 0 and below empty the cell unless ShowNullDates.
    void SetDates(int aCol, int aRow, double value);

    // Column and row calculations (ExGridCalc.cpp); non-numeric cells are skipped.
    double ColumnSum(int aCol, int fromRow, int toRow);
    double ColumnAvg(int aCol, int fromRow, int toRow);
    double ColumnMin(int aCol, int fromRow, int toRow);
    double ColumnMax(int aCol, int fromRow, int toRow);
    double ColumnCustomCalc(int aCol, int fromRow, int toRow);
    double RowSum(int aRow, int fromCol, int toCol);
    double RowAvg(int aRow, int fromCol, int toCol);
    double RowMin(int aRow, int fromCol, int toCol);
    double RowMax(int aRow, int fromCol, int toCol);
    // The float value of a cell by real row (hidden rows included).
    double GetRowFloat(int aCol, int realRow);

    // The floating footer's panel and calculation (ExGridFooter.cpp).
    TFooterPanel* FooterPanel();
    // Both nullptr once the panel's creation handler freed the grid.
    gui::TCanvas* FooterCanvas()
    {
        TFooterPanel* panel = FooterPanel();
        return panel ? panel->Canvas() : nullptr;
    }
    virtual void CalcFooterColumns(int aCol);
    void HiddenLastRowChanged() override;
    int VisibleFixedRightCols() const;
    // Draws one cell's content on another canvas (the footer panel's).
    void DrawCellOn(gui::TCanvas* canvas, int aCol, int aRow, const gui::TRect& rect, TGridDrawState state);

    // The search footer (ExGridFooter.cpp).
    TSearchPanel* SearchPanel();
    void SearchEditChange();
    bool SearchEditFind(const std::string& text, const rtl::TFreeWatch& self);
    void SearchFindNext();
    void SearchFindPrevious();
    void SearchFooterClose();
    void SearchFooterHighlight();
    // Applies SearchFooter's settings to the panel.
    void UpdateSearchPanel();
    // Runs the visible, enabled search-footer button whose caption has ch as
    // its accelerator; false when none has.
    bool SearchFooterDialogChar(char16_t ch);
    // Whether the last row lies clear above the visible search footer.
    bool LastRowClearOfSearchFooter();
    // Scrolls row by row until the last row lies above the search footer.
    void ScrollLastRowAboveSearchFooter();
    // Scrolls until the cell's bottom lies above the search footer.
    void KeepCellAboveSearchFooter(int aCol, int aRow);
    // The rows scroll so that a cell about to become current shows above
    // the floating footer; false for the last row under fsFixedLastRow.
    bool KeepCellAboveFloatingFooter(int aCol, int aRow);

protected:
    // The search footer with its settings; the grid makes it when made.
    std::unique_ptr<TSearchFooter> MakeSearchFooter();

private:
    // ApplyFilter's steps: the failing rows found (handlers told), then hidden.
    std::vector<int> RowsFailingFilter(int& tested);
    std::vector<int> TestRowsOnce(int& tested, bool reportProgress, const rtl::TFreeWatch& self);
    bool SetPickedFilter(const rtl::TFreeWatch& self, int column, const std::string& entry, int itemIndex);
    // The rows' order, count and hidden count: a handler that sorts, moves,
    // inserts, removes or hides rows changes it.
    std::array<int, 3> RowShape() const;
    void HideFilteredRows(const std::vector<int>& failing, int tested);
    void FilterProgress(int done, int total);

    void FindCore(gui::TPoint startCell, const std::string& s, gui::TPoint& result, TFindParams findParams,
                  bool wide, const std::u16string& wideText);
    bool MatchCell(int aCol, int aRow, bool wide);
    int FindNodeRow(int aRow);
    bool KeepToTheGrid(TFindParams findParams, int& minCol, int& maxCol, int& minRow, int& maxRow) const;
    bool ReplaceInFoundCell(gui::TPoint at, const std::string& origStr, const std::string& newStr,
                            TFindParams findParams, std::set<std::pair<int, int>>& rewritten);
    TFindParams SearchFooterParams(bool typing);
    void KeepCurrentRowAboveFooter();
    void SetSearchEditColor(TColor color);
};

} // namespace grid
