// ExGrid: find and replace.  One engine (FindCore) scans a range of cells
// row by row or column by column from a start cell, without wrapping, and
// tests each cell with MatchCell against the cached search text.
#include <algorithm>
#include <climits>
#include <set>

#include "grid/ExGrid.h"
#include "grid/ExGridRunScopes.h"
#include "gridbase/ExUtil.h"
#include "htmltext/GrdHTMLE.h"
#include "platform/rtl/Strings.h"

namespace grid {

using FP = TFindParameters;

namespace {
std::u16string UpperWide(const std::u16string& s)
{
    return rtl::UTF8ToUTF16(rtl::AnsiUpperCase(rtl::UTF16ToUTF8(s)));
}
} // namespace

// The cell's text comes through the display hooks, which may free the grid
// or change its rows and columns: no match then (FindCore stops on it), and
// nothing of the grid is read after the text.
bool TExGridFindFilter::MatchCell(int aCol, int aRow, bool wide)
{
    const TFindParams& fp = FFindParams;
    if (!fp.Contains(FP::fnIncludeHiddenColumns)) aCol = Self().DisplayToRealCol(aCol);
    const bool matchCase = fp.Contains(FP::fnMatchCase);
    const TCallOutWalk walk(Self());
    // Rows are real rows with fnIncludeHiddenRows.
    std::string raw;
    if (fp.Contains(FP::fnIncludeHiddenRows)) Self().GetAllCells(aCol, aRow, raw);
    else raw = GetCellText(aCol, aRow);
    if (walk.Ended()) return false;
    if (!wide) {
        std::string text = std::move(raw);
        if (!matchCase) text = rtl::AnsiUpperCase(text);
        if (fp.Contains(FP::fnIgnoreHTMLTags)) text = htmltext::MarkupToPlainText(htmltext::TMarkupDialect::mdGrid, text);
        if (SearchCache == "\"\"") return text.empty();
        if (fp.Contains(FP::fnMatchRegular)) {
            try {
                return gridbase::MatchFilterCondition(SearchCache, text, matchCase);
            } catch (...) {
                return false;
            }
        }
        if (SearchCache.empty()) return false;
        const std::size_t p = text.find(SearchCache);
        const bool startOK = fp.Contains(FP::fnMatchStart) ? p == 0 : p != std::string::npos;
        const bool fullOK = fp.Contains(FP::fnMatchFull) ? text == SearchCache : true;
        return startOK && fullOK;
    }
    std::u16string text = rtl::UTF8ToUTF16(raw);
    if (!matchCase) text = UpperWide(text);
    if (SearchCacheWide == u"\"\"") return text.empty();
    if (fp.Contains(FP::fnMatchRegular)) {
        // Conditions are evaluated on the cell's text.
        try {
            return gridbase::MatchFilterCondition(rtl::UTF16ToUTF8(SearchCacheWide), rtl::UTF16ToUTF8(text),
                                                  matchCase);
        } catch (...) {
            return false;
        }
    }
    if (SearchCacheWide.empty()) return false;
    const std::size_t p = text.find(SearchCacheWide);
    const bool startOK = fp.Contains(FP::fnMatchStart) ? p == 0 : p != std::u16string::npos;
    const bool fullOK = fp.Contains(FP::fnMatchFull) ? text == SearchCacheWide : true;
    return startOK && fullOK;
}

// Only cells of the grid are scanned: a preset row or column outside it, or
// a selection parked outside it, has no cell to match (an empty-cell search
// would otherwise find one there, and Replace write it).
bool TExGridFindFilter::KeepToTheGrid(TFindParams findParams, int& minCol, int& maxCol, int& minRow,
                                      int& maxRow) const
{
    const int lastCol = ColCount() - 1 + (findParams.Contains(FP::fnIncludeHiddenColumns) ? FNumHidden : 0);
    const int lastRow = RowCount() - 1 + (findParams.Contains(FP::fnIncludeHiddenRows) ? Self().NumHiddenRows() : 0);
    minCol = std::max(minCol, 0);
    maxCol = std::min(maxCol, lastCol);
    minRow = std::max(minRow, 0);
    maxRow = std::min(maxRow, lastRow);
    return minCol <= maxCol && minRow <= maxRow;
}

int TExGridFindFilter::FindNodeRow(int aRow)
{
    // A hidden real row lies in the contracted node shown last above it.
    const int d = Self().RealToDisplayRow(aRow) - 1;
    return d >= Self().FixedRows() && d < RowCount() && Self().IsNode(d) ? d : -1;
}

void TExGridFindFilter::FindCore(gui::TPoint startCell, const std::string& s, gui::TPoint& result,
                                 TFindParams findParams, bool wide, const std::u16string& wideText)
{
    result = {-1, -1};
    FFindParams = findParams;
    const bool matchCase = findParams.Contains(FP::fnMatchCase);
    SearchCache = matchCase ? s : rtl::AnsiUpperCase(s);
    SearchCacheWide = matchCase ? wideText : UpperWide(wideText);
    if (ColCount() == Self().FixedCols() || ColCount() == 0 || RowCount() == Self().FixedRows() || RowCount() == 0)
        return;

    int minCol, maxCol, minRow, maxRow;
    if (findParams.Contains(FP::fnIncludeFixed)) {
        minCol = 0, maxCol = ColCount() - 1, minRow = 0, maxRow = RowCount() - 1;
    } else {
        minCol = Self().FixedCols(), maxCol = ColCount() - 1 - FFixedRightCols;
        minRow = Self().FixedRows(), maxRow = RowCount() - 1 - FFixedFooters;
    }
    if (findParams.Contains(FP::fnSelectedCells)) {
        const gui::TGridRect sel = Selection();
        minCol = sel.Left, maxCol = sel.Right, minRow = sel.Top, maxRow = sel.Bottom;
    }
    if (findParams.Contains(FP::fnIncludeHiddenColumns)) maxCol += FNumHidden;
    // Rows are real rows when hidden rows are read: the range covers them
    // all.  Displayed rows end at RowCount (beyond it no row exists to match).
    if (findParams.Contains(FP::fnIncludeHiddenRows)) maxRow += Self().NumHiddenRows();

    const bool back = findParams.Contains(FP::fnBackward);
    const bool rowWise = findParams.Contains(FP::fnDirectionLeftRight);
    int x, y;
    if (startCell.X == -1 && startCell.Y == -1) {
        x = back ? maxCol : minCol;
        y = back ? maxRow : minRow;
    } else {
        x = startCell.X, y = startCell.Y;
        if (!back) {
            if (rowWise) {
                if (x <= maxCol) ++x;
                else if (y <= maxRow) ++y;
                else x = minCol, y = minRow;
            } else {
                if (y <= maxRow) ++y;
                else if (x <= maxCol) ++x;
                else x = minCol, y = minRow;
            }
        } else {
            if (rowWise) {
                if (x >= minCol) --x;
                else if (y >= minRow) --y;
                else x = maxCol, y = maxRow;
            } else {
                if (y >= minRow) --y;
                else if (x >= minCol) --x;
                else x = maxCol, y = maxRow;
            }
        }
    }
    if (findParams.Contains(FP::fnFindInCurrentRow)) y = minRow = maxRow = Row();
    if (findParams.Contains(FP::fnFindInPresetRow)) y = minRow = maxRow = FFindRow;
    if (findParams.Contains(FP::fnFindInCurrentCol)) x = minCol = maxCol = Col();
    if (findParams.Contains(FP::fnFindInPresetCol)) x = minCol = maxCol = FFindCol;
    if (!KeepToTheGrid(findParams, minCol, maxCol, minRow, maxRow)) return;

    const int d = back ? -1 : 1;
    bool found = false;
    // Each cell calls out (the notice slot, the display hooks): a handler
    // that freed the grid or changed its rows and columns ends the scan
    // with nothing found, the bounds it scanned by being gone.
    TCallOutWalk walk(Self());
    if (rowWise) {
        while (!found && y >= minRow && y <= maxRow) {
            while (x >= minCol && x <= maxCol) {
                Self().ExportNotification(TGridExportState::esExportNewRow, y);
                if (walk.Ended()) return;
                if (!Self().IsIgnoredColumn(x) && MatchCell(x, y, wide)) {
                    found = true;
                    break;
                }
                if (walk.Ended()) return;
                x += d;
            }
            if (found) break;
            x = findParams.Contains(FP::fnFindInCurrentCol) ? Col() : back ? maxCol : minCol;
            y += d;
        }
    } else {
        while (!found && x >= minCol && x <= maxCol) {
            while (y >= minRow && y <= maxRow) {
                Self().ExportNotification(TGridExportState::esExportNewRow, y);
                if (walk.Ended()) return;
                if (MatchCell(x, y, wide)) {
                    found = true;
                    break;
                }
                if (walk.Ended()) return;
                y += d;
            }
            if (found) break;
            y = findParams.Contains(FP::fnFindInCurrentRow) ? Row() : back ? maxRow : minRow;
            x += d;
        }
    }
    if (!found || walk.Ended()) return;
    SearchCell = {x, y};
    result = SearchCell;
    if (!findParams.Contains(FP::fnAutoGoto)) return;
    int target = y;
    if (findParams.Contains(FP::fnIncludeHiddenRows) && Self().NumHiddenRows() > 0) {
        // Nested nodes open one level per step; each step shows more rows.
        while (FNumNodes > 0 && Self().IsHiddenRow(y)) {
            const int nodeRow = FindNodeRow(y);
            const int hiddenBefore = Self().NumHiddenRows();
            if (nodeRow < 0) break;
            Self().ExpandNode(Self().DisplayToRealRow(nodeRow));
            if (Self().NumHiddenRows() == hiddenBefore) break;
        }
        if (Self().IsHiddenRow(y)) return;  // a row that stays hidden cannot become current
        target = Self().RealToDisplayRow(y);
    }
    if (target < 0 || target >= RowCount()) return;
    if (FMouseActions->DisjunctRowSelect()) {
        Self().ClearRowSelect();
        Self().SetRowSelect(target, true);
    } else {
        rtl::TFreeWatch self(this);
        Self().SetRow(target);
        if (self.Gone()) return;   // a handler told of the row freed the grid
        // A match found by real column goes to where that column shows (a
        // hidden column's match leaves the column as it is).
        int col = x;
        if (findParams.Contains(FP::fnIncludeHiddenColumns))
            col = Self().IsHiddenColumn(x) ? -1 : Self().RealToDisplayCol(x);
        if (col >= 0 && col < ColCount()) gui::TCustomGrid::SetCol(col);
    }
}

gui::TPoint TExGridFindFilter::Find(gui::TPoint startCell, const std::string& s, TFindParams findParams)
{
    const rtl::TFreeWatch self(this);
    TExportRun run(Self());
    gui::TPoint result{-1, -1};
    // The start's slot may free the grid: nothing is scanned then.
    if (self.Gone()) return result;
    FindCore(startCell, s, result, findParams, false, u"");
    // The data-aware grid restores its position when nothing was found (or
    // a handler raised) and keeps the found record otherwise.
    run.Finish(result.X == -1 ? TGridExportState::esExportDone : TGridExportState::esExportFail);
    return result;
}

gui::TPoint TExGridFindFilter::FindWide(gui::TPoint startCell, const std::u16string& s, TFindParams findParams)
{
    gui::TPoint result;
    FindCore(startCell, "", result, findParams, true, s);
    return result;
}

// A handler that freed the grid during the scan leaves nothing to keep the
// cell found in.
gui::TPoint TExGridFindFilter::FindFirst(const std::string& s, TFindParams findParams)
{
    const rtl::TFreeWatch self(this);
    const gui::TPoint at = Find({-1, -1}, s, findParams);
    if (!self.Gone()) SearchCell = at;
    return at;
}

gui::TPoint TExGridFindFilter::FindNext()
{
    // SearchCache is already upper-cased unless fnMatchCase, so it finds the same.
    const rtl::TFreeWatch self(this);
    const gui::TPoint at = Find(SearchCell, SearchCache, FFindParams);
    if (!self.Gone()) SearchCell = at;
    return at;
}

int TExGridFindFilter::Replace(const std::string& origStr, const std::string& newStr, TFindParams findParams)
{
    // A changed editor stores its text first, so the scan sees it.
    if (!Self().CloseOpenEditors()) return 0;
    const bool rowWise = findParams.Contains(FP::fnDirectionLeftRight);
    const bool back = findParams.Contains(FP::fnBackward);
    std::set<std::pair<int, int>> visited;    // cells the scan returned
    std::set<std::pair<int, int>> rewritten;  // cells written (real column, real row)
    int count = 0;
    gui::TPoint start{-1, -1};
    // A handler told of a scan or of a rewritten cell that frees the grid
    // or changes its rows and columns ends the replacing: the cells visited
    // and rewritten are counted by places that are gone.
    TCallOutWalk walk(Self());
    for (;;) {
        gui::TPoint at = Find(start, origStr, findParams);
        if (walk.Ended() || at.X == -1 || at.Y == -1) break;
        if (visited.count({at.X, at.Y})) {
            // A restriction pinned the start back onto a cell already
            // rewritten: go on from the next column (row) of the scan.
            const int past = back ? -2 : INT_MAX / 2;
            at = Find(rowWise ? gui::TPoint{past, at.Y} : gui::TPoint{at.X, past}, origStr, findParams);
            if (walk.Ended() || at.X == -1 || at.Y == -1 || visited.count({at.X, at.Y})) break;
        }
        visited.insert({at.X, at.Y});
        start = at;
        if (ReplaceInFoundCell(at, origStr, newStr, findParams, rewritten)) ++count;
        if (walk.Ended()) break;
    }
    return count;
}

// Rewrites the cell a search found: with fnIncludeHiddenRows its row is a
// real row (a hidden row's kept cell is rewritten where it is kept); every
// cell of a merged block writes the block's base cell, which is rewritten
// once.  False when that cell was rewritten already or its text holds no
// occurrence to replace.
bool TExGridFindFilter::ReplaceInFoundCell(gui::TPoint at, const std::string& origStr, const std::string& newStr,
                                           TFindParams findParams, std::set<std::pair<int, int>>& rewritten)
{
    const int rc = findParams.Contains(FP::fnIncludeHiddenColumns) ? at.X : Self().DisplayToRealCol(at.X);
    int row = at.Y;
    if (findParams.Contains(FP::fnIncludeHiddenRows) && Self().NumHiddenRows() > 0) {
        if (rtl::TStringList* kept = Self().GetHiddenRowItems(at.Y)) {
            if (rc < 0 || rc >= kept->Count() || !rewritten.insert({rc, at.Y}).second) return false;
            const std::string replaced = rtl::StringReplace(kept->Strings(rc), origStr, newStr, true, true);
            if (replaced == kept->Strings(rc)) return false;
            kept->SetStrings(rc, replaced);
            return true;
        }
        row = Self().RealToDisplayRow(at.Y);
    }
    int baseCol = rc, baseRow = row;
    ResolveBaseCell(rc, row, baseCol, baseRow);
    if (!rewritten.insert({baseCol, Self().DisplayToRealRow(baseRow)}).second) return false;
    // The stored text is rewritten (the search may have matched the shown
    // text or a condition): a cell it leaves as it was is not counted.
    const std::string stored = GetRawCellText(baseCol, baseRow);
    const std::string replaced = rtl::StringReplace(stored, origStr, newStr, true, true);
    if (replaced == stored) return false;
    const TCallOutWalk write(Self());
    SetCellText(baseCol, baseRow, replaced);
    if (write.Ended()) return true;
    if (ShowModified()->Enabled()) Self().SetRowModified(row, true);
    return true;
}

int TExGridFindFilter::Search(const std::string& s)
{
    if (RowCount() < 2) return -1;
    int key = Self().FixedCols();
    const TSortSettings& sort = *Self().FSortSettings;
    if (sort.Show() && !sort.IndexShow()) key = sort.Column();
    else if (sort.Show() && Self().FSortIndexes->Count() > 0) key = Self().FSortIndexes->GetIndexColumn(0);
    if (key < 0) return -1;
    // The display hooks may free the grid or change its rows: the search
    // ends there with nothing found.
    TCallOutWalk walk(Self());
    for (int r = Self().FixedRows(); r < RowCount(); ++r) {
        std::string text;
        Self().GetStrippedCellText(RealColIndex(key), r, text);
        if (walk.Ended()) return -1;
        // Upper-cased whole, then compared: cutting first could split a
        // character of several bytes.
        if (rtl::AnsiUpperCase(text).compare(0, s.size(), s) == 0) return r;
    }
    return -1;
}

} // namespace grid
