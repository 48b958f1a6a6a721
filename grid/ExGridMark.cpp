// ExGrid: highlighting and marking of search text with <hi> and <e> tags,
// checking cells through the attached cell checker, and fills.  Every
// range operation walks rows outer and columns inner.
#include <random>

#include "grid/ExGrid.h"
#include "grid/ExGridRunScopes.h"
#include "htmltext/GrdHTMLE.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Destruction.h"

namespace grid {

namespace {
// Every tag helper in this file is called with this grid markup dialect.
constexpr auto kGrid = htmltext::TMarkupDialect::mdGrid;
}

// ------------------------------------------------------------ text

std::string TExGridFindFilter::HilightText(bool doCase, const std::string& s, const std::string& text)
{
    // Returns a new string with each match of text in s wrapped in "hi" tags; doCase is passed to
    // the helper unchanged.
    return htmltext::InsertTagAroundMatches(kGrid, s, text, "hi", doCase);
}

// Strips every "hi" tag pair from s and returns the result.
std::string TExGridFindFilter::UnHilightText(const std::string& s) { return htmltext::RemoveTagPairs(kGrid, s, "hi"); }

std::string TExGridFindFilter::MarkText(bool doCase, const std::string& s, const std::string& text)
{
    return htmltext::InsertTagAroundMatches(kGrid, s, text, "e", doCase);
}

std::string TExGridFindFilter::UnMarkText(const std::string& s) { return htmltext::RemoveTagPairs(kGrid, s, "e"); }

// ------------------------------------------------------------ ranges

void TExGridFindFilter::HilightInCell(bool doCase, int aCol, int aRow, const std::string& hiText)
{
    // A one-cell range: the start and end column are the same, and so are the start and end row.
    Self().InsertTagInRange(hiText, "hi", doCase, aCol, aRow, aCol, aRow);
}

void TExGridFindFilter::HilightInCol(bool doFixed, bool doCase, int aCol, const std::string& hiText)
{
    // Without the fixed cells, the rows skip the fixed rows and the footers. Example: with
    // RowCount 10, FixedRows 1 and FFixedFooters 2, rows 1 to 7 are tagged.
    Self().InsertTagInRange(hiText, "hi", doCase, aCol, doFixed ? 0 : Self().FixedRows(), aCol,
                            doFixed ? RowCount() - 1 : RowCount() - FFixedFooters - 1);
}

void TExGridFindFilter::HilightInRow(bool doFixed, bool doCase, int aRow, const std::string& hiText)
{
    // Example: with ColCount 8, FixedCols 1 and FFixedRightCols 1, columns 1 to 6 of aRow are
    // tagged; with doFixed, columns 0 to 7 are.
    Self().InsertTagInRange(hiText, "hi", doCase, doFixed ? 0 : Self().FixedCols(), aRow,
                            doFixed ? ColCount() - 1 : ColCount() - FFixedRightCols - 1, aRow);
}

void TExGridFindFilter::HilightInGrid(bool doFixed, bool doCase, const std::string& hiText)
{
    // Without the fixed cells the hidden columns are tagged too.
    if (doFixed) Self().InsertTagInRange(hiText, "hi", doCase, 0, 0, ColCount() - 1, RowCount() - 1);
    else
        Self().InsertTagInRange(hiText, "hi", doCase, Self().FixedCols(), Self().FixedRows(),
                                ColCount() + FNumHidden - FFixedRightCols - 1, RowCount() - FFixedFooters - 1);
}

// Removes "hi" pairs from the single cell aCol, aRow.
void TExGridFindFilter::UnHilightInCell(int aCol, int aRow) { Self().RemoveTagInRange("hi", aCol, aRow, aCol, aRow); }

void TExGridFindFilter::UnHilightInCol(bool doFixed, int aCol)
{
    Self().RemoveTagInRange("hi", aCol, doFixed ? 0 : Self().FixedRows(), aCol,
                            doFixed ? RowCount() - 1 : RowCount() - FFixedFooters - 1);
}

// Unlike HilightInRow, FNumHidden is added to the end column in both branches. Example: with
// ColCount 5, FNumHidden 2 and doFixed, columns 0 to 6 are cleared.
void TExGridFindFilter::UnHilightInRow(bool doFixed, int aRow)
{
    Self().RemoveTagInRange("hi", doFixed ? 0 : Self().FixedCols(), aRow,
                            (doFixed ? ColCount() - 1 : ColCount() - FFixedRightCols - 1) + FNumHidden, aRow);
}

// Both branches extend the columns by FNumHidden, so the cleared range also covers the hidden
// columns.
void TExGridFindFilter::UnHilightInGrid(bool doFixed)
{
    if (doFixed) Self().RemoveTagInRange("hi", 0, 0, ColCount() + FNumHidden - 1, RowCount() - 1);
    else
        Self().RemoveTagInRange("hi", Self().FixedCols(), Self().FixedRows(),
                                ColCount() + FNumHidden - FFixedRightCols - 1, RowCount() - FFixedFooters - 1);
}

// Same shape as the "hi" functions above, but with the "e" tag.
void TExGridFindFilter::MarkInCell(bool doCase, int aCol, int aRow, const std::string& hiText)
{
    Self().InsertTagInRange(hiText, "e", doCase, aCol, aRow, aCol, aRow);
}

void TExGridFindFilter::MarkInCol(bool doFixed, bool doCase, int aCol, const std::string& hiText)
{
    Self().InsertTagInRange(hiText, "e", doCase, aCol, doFixed ? 0 : Self().FixedRows(), aCol,
                            doFixed ? RowCount() - 1 : RowCount() - FFixedFooters - 1);
}

void TExGridFindFilter::MarkInRow(bool doFixed, bool doCase, int aRow, const std::string& hiText)
{
    Self().InsertTagInRange(hiText, "e", doCase, doFixed ? 0 : Self().FixedCols(), aRow,
                            doFixed ? ColCount() - 1 : ColCount() - FFixedRightCols - 1, aRow);
}

// Neither branch adds FNumHidden here, so the columns end at ColCount - 1, or at ColCount -
// FFixedRightCols - 1 without the fixed cells.
void TExGridFindFilter::MarkInGrid(bool doFixed, bool doCase, const std::string& hiText)
{
    if (doFixed) Self().InsertTagInRange(hiText, "e", doCase, 0, 0, ColCount() - 1, RowCount() - 1);
    else
        Self().InsertTagInRange(hiText, "e", doCase, Self().FixedCols(), Self().FixedRows(),
                                ColCount() - FFixedRightCols - 1, RowCount() - FFixedFooters - 1);
}

void TExGridFindFilter::UnMarkInCell(int aCol, int aRow) { Self().RemoveTagInRange("e", aCol, aRow, aCol, aRow); }

void TExGridFindFilter::UnMarkInCol(bool doFixed, int aCol)
{
    Self().RemoveTagInRange("e", aCol, doFixed ? 0 : Self().FixedRows(), aCol,
                            doFixed ? RowCount() - 1 : RowCount() - FFixedFooters - 1);
}

// Like UnHilightInRow, the end column includes the FNumHidden hidden columns.
void TExGridFindFilter::UnMarkInRow(bool doFixed, int aRow)
{
    Self().RemoveTagInRange("e", doFixed ? 0 : Self().FixedCols(), aRow,
                            (doFixed ? ColCount() - 1 : ColCount() - FFixedRightCols - 1) + FNumHidden, aRow);
}

void TExGridFindFilter::UnMarkInGrid(bool doFixed)
{
    if (doFixed) Self().RemoveTagInRange("e", 0, 0, ColCount() + FNumHidden - 1, RowCount() - 1);
    else
        Self().RemoveTagInRange("e", Self().FixedCols(), Self().FixedRows(),
                                ColCount() + FNumHidden - FFixedRightCols - 1, RowCount() - FFixedFooters - 1);
}

// ------------------------------------------------------------ checking

void TExGridFindFilter::SetCellChecker(gridbase::TExStringGridCheck* v)
{
    // Setting the same checker again returns early. Otherwise the old checker is unregistered
    // before the switch and the new one is registered, so this object is told when the current
    // checker is freed.
    if (FCellChecker == v) return;
    if (FCellChecker) FCellChecker->RemoveFreeNotification(this);
    FCellChecker = v;
    if (v) v->FreeNotification(this);
}

bool TExGridFindFilter::CheckCell(int aCol, int aRow)
{
    // Without a checker, every cell counts as passing.
    if (!FCellChecker) return true;
    // The checker reads and corrects the stored text, not the shown one.
    const std::string orig = Self().StoredCellText(aCol, aRow);
    // The move's handlers may free the grid: the check ends there.
    const rtl::TFreeWatch self(this);
    if (FCellChecker->GotoCell()) MoveColRow(aCol, aRow, true, true);
    // If the move freed the grid, the cell is reported as passing and no member is touched after
    // that.
    if (self.Gone()) return true;
    std::string s = orig;
    // Correct and MarkError both start from orig, so when both are on, MarkError's result replaces
    // Correct's and the correction is lost.
    if (FCellChecker->UseCorrect()) s = FCellChecker->Correct(aCol, aRow, orig);
    if (FCellChecker->UseMarkError()) s = FCellChecker->MarkError(aCol, aRow, orig);
    // An unchanged text passes. Otherwise the new text is written through SetCellText and the cell
    // fails.
    if (s == orig) return true;
    SetCellText(aCol, aRow, s);
    return false;
}

bool TExGridFindFilter::CheckCells(int fromCol, int fromRow, int toCol, int toRow)
{
    if (!FCellChecker) return true;
    // The current cell is saved so the checker's GotoCell moves can be undone at the end.
    const int col = Col(), row = Row();
    FCellChecker->StartCheck();
    bool all = true;
    // A check the checker stops half-way is taken back: the cells it
    // rewrote get their texts back, and StopCheck still ends the check.
    std::vector<std::pair<gui::TPoint, std::string>> rewritten;
    // The moves to the cells checked reach handlers that may free the grid.
    const rtl::TFreeWatch self(this);
    try {
        // Both loops stop as soon as the grid is freed, so no later cell is read.
        for (int r = fromRow; r <= toRow && !self.Gone(); ++r)
            for (int c = fromCol; c <= toCol && !self.Gone(); ++c) {
                // The raw text is saved before CheckCell runs, so the cell whose check throws is
                // in the list and gets restored too.
                rewritten.push_back({{c, r}, GetRawCellText(c, r)});
                if (!CheckCell(c, r)) all = false;
            }
    } catch (...) {
        // If the grid is gone, the exception is rethrown without touching any member.
        if (self.Gone()) throw;
        // Texts go back newest first, through SetRawCellText, and a single Invalidate repaints
        // them.
        for (auto it = rewritten.rbegin(); it != rewritten.rend(); ++it) SetRawCellText(it->first.X, it->first.Y, it->second);
        Invalidate();
        try {
            FCellChecker->StopCheck();
            if (FCellChecker->GotoCell()) MoveColRow(col, row, true, true);
        } catch (...) {
            // The first exception is on its way; a second is not told.
        }
        throw;
    }
    // A freed grid returns false without StopCheck or the move back.
    if (self.Gone()) return false;
    FCellChecker->StopCheck();
    if (FCellChecker->GotoCell()) MoveColRow(col, row, true, true);
    // The result is false if at least one cell's text was rewritten.
    return all;
}

bool TExGridFindFilter::CheckCol(bool doFixed, int aCol)
{
    return CheckCells(aCol, doFixed ? 0 : Self().FixedRows(), aCol,
                      doFixed ? RowCount() - 1 : RowCount() - FFixedFooters - 1);
}

bool TExGridFindFilter::CheckRow(bool doFixed, int aRow)
{
    return CheckCells(doFixed ? 0 : Self().FixedCols(), aRow,
                      doFixed ? ColCount() - 1 : ColCount() - FFixedRightCols - 1, aRow);
}

// Unlike HilightInGrid, the range here never includes the FNumHidden hidden columns.
bool TExGridFindFilter::CheckGrid(bool doFixed)
{
    if (doFixed) return CheckCells(0, 0, ColCount() - 1, RowCount() - 1);
    return CheckCells(Self().FixedCols(), Self().FixedRows(), ColCount() - FFixedRightCols - 1,
                      RowCount() - FFixedFooters - 1);
}

// ------------------------------------------------------------ fills

namespace {
// Computes the range once from the current counts, then calls f row by row, with columns inner,
// while a THeaderTextsKept object is held for the whole walk.
template <typename F>
void FillRange(TExStringGrid& g, bool doFixed, int fixedCols, int fixedRows, int rightCols, int footers, F&& f)
{
    THeaderTextsKept headers(g);
    const int c0 = doFixed ? 0 : fixedCols, r0 = doFixed ? 0 : fixedRows;
    const int c1 = doFixed ? g.ColCount() - 1 : g.ColCount() - rightCols - 1;
    const int r1 = doFixed ? g.RowCount() - 1 : g.RowCount() - footers - 1;
    for (int r = r0; r <= r1; ++r)
        for (int c = c0; c <= c1; ++c) f(c, r);
}
} // namespace

void TExGridFindFilter::TextFill(bool doFixed, const std::string& txt)
{
    FillRange(Self(), doFixed, Self().FixedCols(), Self().FixedRows(), FFixedRightCols, FFixedFooters,
              [&](int c, int r) { SetCellText(c, r, txt); });
    Self().AllCellsChanged();
}

void TExGridFindFilter::RandomFill(bool doFixed, int rnd)
{
    // Seeded once per program run and shared by every grid. Example: rnd 6 writes values 0 to 5,
    // and rnd 0 or less writes 0 into each cell.
    static std::mt19937 gen{std::random_device{}()};
    FillRange(Self(), doFixed, Self().FixedCols(), Self().FixedRows(), FFixedRightCols, FFixedFooters,
              [&](int c, int r) {
                  Self().SetCellInteger(c, r, rnd > 0 ? static_cast<int>(gen() % static_cast<unsigned>(rnd)) : 0);
              });
    Self().AllCellsChanged();
}

void TExGridFindFilter::LinearFill(bool doFixed)
{
    FillRange(Self(), doFixed, Self().FixedCols(), Self().FixedRows(), FFixedRightCols, FFixedFooters,
              [&](int c, int r) { SetCellText(c, r, std::to_string(c) + ":" + std::to_string(r)); });
    Self().AllCellsChanged();
}

void TExGridFindFilter::SetDates(int aCol, int aRow, double value)
{
    // Zero and negative values leave the cell empty unless ShowNullDates is on, in which case they
    // are formatted like any other date.
    if (value > 0 || ShowNullDates()) SetCellText(aCol, aRow, rtl::DateToStr(value));
    else SetCellText(aCol, aRow, "");
}

} // namespace grid
