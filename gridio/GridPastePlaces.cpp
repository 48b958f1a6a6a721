// GridClipboard's paste: where the pasted lines and fields land, the rows
// a paste plans, inserts or grows for its lines and the columns its fields
// go to, followed wherever a handler the paste calls moves them.
#include "gridio/GridPastePlaces.h"

#include <algorithm>
#include <limits>
#include <utility>

#include "gridio/GridPasteSteps.h"

namespace gridio {

using grid::TExStringGrid;

namespace {

// A shown column's place among every column, the grouped one included
// (the grouping sets that one aside and shifts the real indices past it).
int FullColumnOf(TExStringGrid& g, int shown)
{
    const int group = g.GroupColumn(), real = g.DisplayToRealCol(shown);
    return group >= 0 && real >= group ? real + 1 : real;
}

// The shown column of a column's place among every column; -1 while it is
// hidden or set aside by a grouping.
int ShownColumnOfFull(TExStringGrid& g, int full)
{
    const int group = g.GroupColumn();
    if (full == group) return -1;
    const int real = group >= 0 && full > group ? full - 1 : full;
    const int shown = g.RealToDisplayCol(real);
    return g.DisplayToRealCol(shown) == real ? shown : -1;
}

} // namespace

bool CellHandlersMayReshape(const TExStringGrid& g)
{
    return g.OnClipboardBeforePasteCell || g.OnClipboardBeforePasteWideCell || g.OnCanEditCell || g.OnIsFixedCell;
}

TPasteRows::TPasteRows(TExStringGrid& g, TGrowthNotices& growth)
    : FGrid(g), FGrowth(growth), FAllAtOnce(!CellHandlersMayReshape(g) && g.GroupColumn() <= 0)
{
    g.WatchStructure(this);
}

TPasteRows::~TPasteRows()
{
    if (!FAlive.Gone()) FGrid.UnWatchStructure(this);
}

int TPasteRows::LineRow(int r, bool written, const std::string& text, std::size_t lineStart)
{
    r = Follow(r, true);
    if (written && FAhead == 0) InsertLines(r, text, lineStart);
    if (written) --FAhead;
    r = Follow(r, true);
    FLineHasRow = true;
    if (written && !FAheadNames.empty()) return NamedLineRow(r);
    FLineName = Name(r);
    return r;
}

int TPasteRows::Written(int& r, unsigned name)
{
    r = Follow(r, false);
    if (name == 0) return r;
    const int at = Base().UndoRowOf(name);
    if (at >= 0) r = at;
    // The line's later values have no row either (its place now holds
    // a row the grid held).
    if (at == -1) FLineHasRow = false;
    return at;
}

int TPasteRows::Follow(int r, bool lineStart)
{
    Settle();
    std::vector<TChange> later;
    for (const TChange& c : FChanges) {
        if (c.First <= r) r += c.Rows;
        else if (!lineStart || FWhole) later.push_back(c);
    }
    FChanges = std::move(later);
    return r;
}

// The row inserted for the line that begins, found by its name where a
// handler may have moved the rows (a sort by the pasted column or a
// grouping takes them apart: the row below the last line's is then
// another, one the grid held).
int TPasteRows::NamedLineRow(int r)
{
    FLineName = FAheadNames.front();
    FAheadNames.pop_front();
    const int at = Base().UndoRowOf(FLineName);
    FLineHasRow = at != -1;
    return at >= 0 ? at : r;
}

// The rows of the lines from the one starting at from on, at once:
// others' changes anywhere below then wait for the line they reach
// where no handler is told of each cell.
void TPasteRows::InsertLines(int r, const std::string& text, const std::size_t from)
{
    const int rows = static_cast<int>(MeasurePaste(std::string_view(text).substr(from)).Written);
    FOwnRow = r;
    FWhole = FAllAtOnce;
    FGrowth.Hold(r, [&] {
        FGrid.InsertRows(r, rows, true);
        return TOwnStep{rows, 0};
    });
    FOwnRow = -1;
    FAhead = rows;
    FAheadNames.clear();
    if (!FAllAtOnce)
        for (int i = 0; i < FAhead; ++i) FAheadNames.push_back(Base().UndoRowName(r + i));
    FInserted.insert(FInserted.end(), FAheadNames.begin(), FAheadNames.end());
}

void TPasteRows::Settle()
{
    if (FPending && !FAlive.Gone()) FChanges.push_back({FPendingRow, FGrid.RowCountBeyondSort() - FPendingCount});
    FPending = false;
}

// Others' changes between two looks are taken as one, from the first
// row any of them reaches (a call may tell more than one: a removal
// then the count cut).  A sort tells its moves with its scratch rows
// added below, and their cut: those rows are not counted.
void TPasteRows::StructureChanging(int firstRow)
{
    if (firstRow == FOwnRow) return;  // the paste's own insertion
    if (!FPending) FPendingCount = FGrid.RowCountBeyondSort();
    FPendingRow = FPending ? std::min(FPendingRow, firstRow) : firstRow;
    FPending = true;
}

TPasteTargets::TPasteTargets(TExStringGrid& g, std::vector<int> rows, int rowLimit)
    : FGrid(g), FRows(std::move(rows)), FLimit(rowLimit)
{
    if (!CellHandlersMayReshape(g)) return;
    FNames.reserve(FRows.size());
    for (int r : FRows) FNames.push_back(r < FLimit ? Base().UndoRowName(r) : 0);
}

TPasteTargets::TPasteTargets(TExStringGrid& g, const std::vector<unsigned>& names, int aRow)
    : FGrid(g), FRows(names.size(), aRow), FLimit(std::numeric_limits<int>::max()), FNames(names)
{
}

int TPasteTargets::Row(std::size_t line)
{
    const int r = Planned(line);
    if (r >= FLimit) return -1;
    return FNames.empty() ? r : Base().UndoRowOf(FNames[std::min(line, FNames.size() - 1)]);
}

TPasteColumns::TPasteColumns(TExStringGrid& g, int aCol, int last)
    : FGrid(g), FFirst(aCol), FLast(last), FTracked(CellHandlersMayReshape(g))
{
    if (!FTracked) return;
    FHeld.emplace(g, "while it was pasted");
    Name(g.ColCount() - g.FixedRightCols() - 1);
}

int TPasteColumns::Shown(int c)
{
    if (!FTracked) return c;
    FHeld->Check();
    Name(c);
    return ShownColumnOfFull(FGrid, FFull[static_cast<std::size_t>(c - FFirst)]);
}

bool TPasteColumns::OutOfView(int c) const
{
    if (!FTracked || c - FFirst >= static_cast<int>(FFull.size())) return false;
    const int full = FFull[static_cast<std::size_t>(c - FFirst)], group = FGrid.GroupColumn();
    const int real = group >= 0 && full > group ? full - 1 : full;
    return full != group && real < FGrid.AllColCount() && FGrid.IsHiddenColumn(real);
}

void TPasteColumns::NameGrown(int first, int count)
{
    if (!FTracked) return;
    const int group = FGrid.GroupColumn();
    for (int real = first; real < first + count; ++real) {
        FFull.push_back(group >= 0 && real >= group ? real + 1 : real);
        if (FFirst + static_cast<int>(FFull.size()) - 1 <= FLast) FHeld->Reach(FFull.back());
    }
}

// Shown columns up to c not named yet are named as they stand (those
// the paste grew too, once they are there).
void TPasteColumns::Name(int c)
{
    for (int at = FFirst + static_cast<int>(FFull.size()); at <= c; ++at) {
        FFull.push_back(FullColumnOf(FGrid, at));
        if (at <= FLast) FHeld->Reach(FFull.back());
    }
}

TColumnsHeld::TColumnsHeld(TExStringGrid& g, const char* what) : FGrid(g), FWhat(what)
{
    g.WatchStructure(this);
}

TColumnsHeld::~TColumnsHeld()
{
    if (!FAlive.Gone()) FGrid.UnWatchStructure(this);
}

void TColumnsHeld::Check() const
{
    if (FMoved) throw grid::ZEziDoroZezuz(std::string("The grid changed ") + FWhat);
}

TCellTargets::TCellTargets(TExStringGrid& g, const gui::TRect& cells, const char* what) : FGrid(g), FCells(cells)
{
    if (!CellHandlersMayReshape(g)) return;
    gridbase::TBaseGrid& base = g;
    FHeld.emplace(g, what);
    for (int r = cells.Top; r <= cells.Bottom; ++r) FRowNames.push_back(base.UndoRowName(r));
    for (int c = cells.Left; c <= cells.Right; ++c) {
        FFullCols.push_back(FullColumnOf(g, c));
        FHeld->Reach(FFullCols.back());
    }
}

int TCellTargets::Row(int r)
{
    if (FRowNames.empty()) return r;
    if (r < FCells.Top || r > FCells.Bottom) return -1;  // no cell of the rectangle
    gridbase::TBaseGrid& base = FGrid;
    return base.UndoRowOf(RowName(r));
}

unsigned TCellTargets::RowName(int r) const
{
    if (FRowNames.empty() || r < FCells.Top || r > FCells.Bottom) return 0;
    return FRowNames[static_cast<std::size_t>(r - FCells.Top)];
}

int TCellTargets::Col(int c) const
{
    if (FFullCols.empty()) return c;
    FHeld->Check();
    if (c < FCells.Left || c > FCells.Right) return -1;
    return ShownColumnOfFull(FGrid, FFullCols[static_cast<std::size_t>(c - FCells.Left)]);
}

int TCellTargets::HiddenRealCol(int c) const
{
    if (FFullCols.empty() || c < FCells.Left || c > FCells.Right || Col(c) >= 0) return -1;
    const int full = FFullCols[static_cast<std::size_t>(c - FCells.Left)], group = FGrid.GroupColumn();
    if (full == group) return -1;
    const int real = group >= 0 && full > group ? full - 1 : full;
    return FGrid.IsHiddenColumn(real) ? real : -1;
}

// A pasted value in a header would rename its whole group, and one in a
// summary row would be lost at UnGroup: pasted lines and filled values go
// to the data rows only.
bool TGridClipboard::GroupingRow(int aRow) const
{
    return GroupedGrid() && (FGrid.IsNode(aRow) || FGrid.IsSummary(aRow));
}

bool TGridClipboard::GroupedGrid() const { return FGrid.GroupColumn() > 0 && !FGrid.IsGrouping(); }

// Lines inserted where no data row is left (the paste began on or passed the
// last summary rows) go right above those summary rows, into the last
// group: after them they would stand in none.
int TGridClipboard::InsertRowPastData(int aRow, int rowLimit) const
{
    if (!GroupedGrid() || aRow != rowLimit) return aRow;
    while (aRow - 1 >= FGrid.FixedRows() && FGrid.IsSummary(aRow - 1)) --aRow;
    return aRow;
}

// The row for the next line once the grid's rows ran out below written:
// on a grouped grid the rows of all lines left (text from pos on) go in at
// once right after it, in its group; else one more row at the end.  The
// names of the rows grown go to grown.
int TGridClipboard::GrownLineRow(int written, int rowLimit, const std::string& text, std::size_t pos,
                                 std::vector<unsigned>& grown)
{
    gridbase::TBaseGrid& base = FGrid;
    if (!GroupedGrid()) {
        Grow(rowLimit, [this] { return AddedDataRows(FGrid, 1); });
        grown.push_back(base.UndoRowName(rowLimit));
        return rowLimit;
    }
    // The empty rest after a final line break takes no row.
    const bool endsWithBreak = text.back() == '\r' || text.back() == '\n';
    const int64_t left = MeasurePaste(text.substr(pos)).Lines - (endsWithBreak ? 1 : 0);
    const int n = static_cast<int>(std::max<int64_t>(left, 1));
    Grow(written + 1, [&] {
        FGrid.InsertRowsInGroupAfter(written, n);
        return TOwnStep{n, 0, written + 1};
    });
    for (int i = 1; i <= n; ++i) grown.push_back(base.UndoRowName(written + i));
    return written + 1;
}

int TGridClipboard::LineRowFrom(int aRow, int rowLimit) const
{
    while (aRow < rowLimit && GroupingRow(aRow)) ++aRow;
    return aRow;
}

std::vector<int> TGridClipboard::FillRows(int top, int bottom) const
{
    std::vector<int> rows;
    for (int r = top; r <= bottom; ++r)
        if (!GroupingRow(r)) rows.push_back(r);
    return rows;
}

// The footer rows (fixed footers, the floating footer's row) keep their
// calculations: a paste stops above them.
int TGridClipboard::PasteRowLimit() const { return FGrid.RowCount() - FGrid.FooterRowCount(); }

// A header row would move into the data, a footer row out of its place.
int TGridClipboard::InsertRowPlace(int aRow) const
{
    return std::max(std::min(aRow, PasteRowLimit()), FGrid.FixedRows());
}

// The fixed right columns stay last: a paste that grows the grid adds its
// columns before them.
int TGridClipboard::PasteColLimit() const { return FGrid.ColCount() - FGrid.FixedRightCols(); }

// Where a paste writes, the text's and the cell block's alike: every shown
// column (a fixed right column takes a field where the grid does not grow
// for it) and the rows above the footer rows.
gui::TRect TGridClipboard::PasteArea() const { return {0, 0, FGrid.ColCount() - 1, PasteRowLimit() - 1}; }

// The row of each line of a replacing paste from row r on, as its walk
// takes them: past grouping rows, the grid grown for the lines below its
// last row where that is allowed (the names of the grown rows go to grown).
std::vector<int> TGridClipboard::LineRows(int r, const std::string& text, std::vector<unsigned>& grown)
{
    const bool grow = FGrid.Navigation()->AllowClipboardRowGrow() && !FTiling;
    std::vector<int> rows{r};
    for (std::size_t pos = text.find('\r'); pos != std::string::npos; pos = text.find('\r', pos)) {
        ++pos;
        if (pos < text.size() && text[pos] == '\n') ++pos;
        if (pos >= text.size()) break;
        const int written = r;
        r = LineRowFrom(r + 1, PasteRowLimit());
        if (r == PasteRowLimit() && grow) r = GrownLineRow(written, PasteRowLimit(), text, pos, grown);
        rows.push_back(r);
    }
    return rows;
}

} // namespace gridio
