// Grouping of TExStringGrid: a header node over every run of equal values
// of a column (the column itself goes, its value stands in the header), an
// optional summary row after each group, a second level inside the groups,
// and the group calculations written into headers or summary rows.
#include <algorithm>
#include <cmath>
#include <functional>
#include <numeric>
#include <optional>
#include <unordered_map>

#include "grid/ExGrid.h"
#include "grid/ExGridRunScopes.h"
#include "grid/ExGridHiddenRows.h"
#include "grid/ExGridSortJournal.h"
#include "platform/rtl/Strings.h"

namespace grid {

namespace {

// Grouping's update: the grid locked, and ExpandOne off while the rows of
// groups are inserted and removed (each expands its group, which with
// ExpandOne would contract every other group under the walk).  Undone in
// the reverse order; the unlock may recount footers through a caller's
// handler, whose raise reaches the caller.
// A handler that frees the grid inside leaves it alone at the end.
struct TGroupScope {
    rtl::TFreeWatch Alive;
    TGridUpdateScope Lock;
    rtl::TScopeExit<std::function<void()>> ExpandOne;
    rtl::TRestoreWhileThere<bool, rtl::TFreeWatch> Grouping;
    TGroupScope(TExStringGrid& g, bool& flag)
        : Alive(&g), Lock(g), ExpandOne(KeepExpandOne(g, Alive)), Grouping(Alive, flag, true)
    {
    }
    static std::function<void()> KeepExpandOne(TExStringGrid& g, const rtl::TFreeWatch& alive)
    {
        const bool kept = g.CellNode()->ExpandOne();
        g.CellNode()->SetExpandOne(false);
        return [&g, &alive, kept] {
            if (!alive.Gone()) g.CellNode()->SetExpandOne(kept);
        };
    }
};

// The sub-groups open at a row of a walk down a grouped grid, outermost
// first: each header's column, value and node level.  A header ends the
// open sub-group of its column and those deeper than it (a sub-group of a
// later column may lie in its group outside every sub-group of an earlier
// one: the column order is not the nesting); a group header ends them all.
class TOpenSubGroups {
public:
    void GroupHeader() { FOpen.clear(); }
    void SubHeader(int col, std::string value, int level)
    {
        const auto ended = [col, level](const TOpen& o) { return o.Col == col || o.Level > level; };
        FOpen.erase(std::remove_if(FOpen.begin(), FOpen.end(), ended), FOpen.end());
        FOpen.push_back({col, std::move(value), level});
    }
    // A summary row closes the sub-group of the column it keeps and those
    // inside it, or with 0 the group's and every sub-group.  Whether it
    // closed an open one: a summary whose header went (a removed row)
    // closes nothing.
    bool Summary(int col)
    {
        const auto at = col == 0 ? FOpen.begin() : Find(col);
        if (col != 0 && at == FOpen.end()) return false;
        FOpen.erase(at, FOpen.end());
        return true;
    }
    // A data row gets the value of each open sub-group (of column only, or
    // every one for 0) in the cell SubGroup emptied; a cell holding text was
    // written since (or its row, hidden then, stayed out) and keeps it.
    // False where a handler told of a write freed the grid.
    bool Fill(TExStringGrid& g, int row, int only) const
    {
        const rtl::TFreeWatch self(&g);
        for (const TOpen& o : FOpen) {
            if (self.Gone()) return false;
            if (o.Col > 0 && (only == 0 || o.Col == only) && o.Col < g.AllColCount() && g.Cells(o.Col, row).empty())
                g.SetCells(o.Col, row, o.Value);
        }
        return !self.Gone();
    }

private:
    struct TOpen {
        int Col;
        std::string Value;
        int Level;
    };
    std::vector<TOpen>::iterator Find(int col)
    {
        return std::find_if(FOpen.begin(), FOpen.end(), [col](const TOpen& o) { return o.Col == col; });
    }
    std::vector<TOpen> FOpen;
};

// A data row's emptied sub-grouped cells take the values of the sub-groups
// open at it (UnGroup).  For the history, a cell so filled is one of the
// rows of its column's last header (headerOf: column -> its spread).
// False where a handler freed the grid.
bool FillSubValues(TExStringGrid& g, const TOpenSubGroups& subs, int row,
                   const std::unordered_map<int, std::size_t>* headerOf,
                   std::vector<gridbase::ZAdiZaviDuraRavi::TRowSpread>& spreads)
{
    std::vector<std::pair<std::size_t, int>> emptied;  // (spread, column)
    if (headerOf)
        for (const auto& [col, at] : *headerOf)
            if (col < g.AllColCount() && g.Cells(col, row).empty()) emptied.emplace_back(at, col);
    if (!subs.Fill(g, row, 0)) return false;
    for (const auto& [at, col] : emptied)
        if (col < g.AllColCount() && !g.Cells(col, row).empty()) spreads[at].Rows.push_back(row);
    return true;
}

// The column a summary row keeps: the one of the sub-group it closes, 0 for
// a group's own.
int SummaryColumnOf(const TCellGraphic* summary) { return summary ? static_cast<int>(summary->CellValue()) : 0; }

// A sub-group header's node keeps its column (a group header's keeps 0; a
// removed column leaves -1) and its value, which column calls may move away
// from the header's own cells.
int SubGroupColumnOf(const TCellGraphic* node) { return node ? static_cast<int>(node->CellValue()) : 0; }

// A header's value: the node keeps it against column calls, whole-column
// writers and group calculations (the text they last left in the header's
// text column is the node's CellText); a text written there since (the
// user renamed the group in its cell) is the value.
std::string HeaderValue(const TCellGraphic* node, const std::string& text)
{
    if (!node || !node->CellVar().IsString()) return text;
    const bool renamed = !text.empty() && text != node->CellText();
    return renamed ? text : node->CellVar().AsString();
}

std::string SubGroupValueOf(TExStringGrid& g, const TCellGraphic* node, int row)
{
    const int col = SubGroupColumnOf(node);
    return HeaderValue(node, col > 0 && col + 1 < g.AllColCount() ? g.Cells(col + 1, row) : std::string());
}

// The column a header shows its value in while grouped: a group's the
// first after the nodes, a sub-group's the one after its column (-1 once
// its column went).
int HeaderTextColumn(const TCellGraphic* node)
{
    const int col = SubGroupColumnOf(node);
    return col > 0 ? col + 1 : col < 0 ? -1 : 1;
}

// Every merged block over the row split (a header or summary row about to
// be emptied and go: its merges may have moved with column calls, and a
// block from a data row above may cover it, whose text then stays in that
// data row).  False where a handler told of a split freed the grid.
bool SplitRowMerges(TExStringGrid& g, int row)
{
    const rtl::TFreeWatch self(&g);
    for (int c = 0; !self.Gone() && c < g.AllColCount(); ++c)
        if (row < g.RowCount() && (g.IsMergedCell(c, row) || !g.IsBaseCell(c, row))) g.SplitCells(c, row);
    return !self.Gone();
}

// The node around every row, from one walk with the open nodes on a stack
// (display rows; -1: none).  A node covers the rows of its span.
std::vector<int> NodeParents(TExStringGrid& g)
{
    std::vector<int> parent(static_cast<std::size_t>(g.RowCount()), -1);
    std::vector<std::pair<int, int>> open;  // (node row, end of its span)
    for (int r = 0; r < g.RowCount(); ++r) {
        while (!open.empty() && open.back().second <= r) open.pop_back();
        parent[static_cast<std::size_t>(r)] = open.empty() ? -1 : open.back().first;
        const int span = g.GetNodeSpan(r);
        if (span > 1) open.emplace_back(r, SpanEnd(r, span));
    }
    return parent;
}

// Where the display row of before sits after InsertRowSet(at): rows
// inserted at or above it push it down.
int RowAfterInserts(const std::vector<int>& at, int before)
{
    return before + static_cast<int>(std::upper_bound(at.begin(), at.end(), before) - at.begin());
}

// Every node around the rows about to be inserted grows by them: added[n]
// rows go into node n's own group; its span and sub-node count, and those
// of the nodes around it, grow by the rows of the groups inside (display
// rows before the insertion).
void GrowEnclosingNodes(TExStringGrid& g, const std::vector<int>& parent, std::vector<int> added)
{
    for (int r = static_cast<int>(added.size()); r-- > 0;) {
        const int n = added[static_cast<std::size_t>(r)];
        if (n == 0) continue;
        const int up = parent[static_cast<std::size_t>(r)];
        if (up >= 0) added[static_cast<std::size_t>(up)] += n;
        g.UpdateNodeSpan(r, n);
        g.UpdateSubNodeCount(r, n);
    }
}

// Every node around a removed row shrinks by it (gone: the display rows to
// go; nodes that go themselves are left as they are).
void ShrinkEnclosingNodes(TExStringGrid& g, const std::vector<char>& gone)
{
    const int n = static_cast<int>(gone.size());
    std::vector<int> before(static_cast<std::size_t>(n) + 1, 0);  // rows gone above each row
    for (int r = 0; r < n; ++r) before[static_cast<std::size_t>(r) + 1] = before[static_cast<std::size_t>(r)] + gone[static_cast<std::size_t>(r)];
    for (int r = 0; r < n; ++r) {
        const int span = g.GetNodeSpan(r);
        if (span <= 1 || gone[static_cast<std::size_t>(r)]) continue;
        const int end = std::min(SpanEnd(r, span), n);
        const int inside = before[static_cast<std::size_t>(end)] - before[static_cast<std::size_t>(r) + 1];
        if (inside == 0) continue;
        g.UpdateNodeSpan(r, -inside);
        g.UpdateSubNodeCount(r, -inside);
    }
}

} // namespace

// Each step may reach a handler that frees the grid, cuts its rows off or
// (in Group) moves, inserts, removes, hides or shows rows: whether every
// step ran and the grid stands after them.
bool TExStringGrid::GroupRowStepsRun(int aRow, std::initializer_list<std::function<void()>> steps)
{
    const rtl::TFreeWatch self(this);
    const auto stands = [&] { return !self.Gone() && aRow < RowCount() && (!FGroupRows || RowsStand(*FGroupRows)); };
    for (const std::function<void()>& step : steps) {
        if (!stands()) return false;
        step();
    }
    return stands();
}

// The rows between the fixed rows and the footers are ledgered (the
// others keep no key: a keyed footer row would count as grouped data).
void TExStringGrid::LedgerRows(TRowsLedger& rows)
{
    rows.Keys.clear();
    rows.Keys.push_back(static_cast<unsigned>(RowCount()));
    for (int r = FixedRows(); r < RowCount() - FFixedFooters; ++r) rows.Keys.push_back(RowKey(r));
    rows.Stamp = StructureStamp();
}

bool TExStringGrid::RowsStand(TRowsLedger& rows)
{
    if (StructureStamp() == rows.Stamp) return true;
    const int first = FixedRows(), end = RowCount() - FFixedFooters;
    if (rows.Keys.empty() || rows.Keys[0] != static_cast<unsigned>(RowCount()) ||
        rows.Keys.size() != static_cast<std::size_t>(std::max(0, end - first)) + 1)
        return false;
    for (int r = first; r < end; ++r)
        if (const TRowState* s = FindRowState(r); !s || s->Key != rows.Keys[static_cast<std::size_t>(r - first) + 1])
            return false;
    rows.Stamp = StructureStamp();
    return true;
}

void TExStringGrid::SetGroupColumn(int value)
{
    if (value == -1) UnGroup();
    else if (value > 0) Group(value);
}

void TExStringGrid::Group(int colIndex)
{
    // A column that does not exist groups nothing (and leaves nothing for
    // UnGroup to take back); the index is real, so the columns hidden count,
    // and a hidden column, which UnGroup would give back shown, is left.
    // Column 0 holds the nodes (and UnGroup gives back columns from 1 on):
    // it is never grouped on, also with no fixed column.
    if (colIndex < std::max(1, FixedCols()) || colIndex >= AllColCount() || IsHiddenColumn(colIndex)) return;
    // Grouping sorts, and puts rows in among those a sort under way holds.
    RefuseSortInsideSort();
    const rtl::TFreeWatch self(this);
    if (FGroupColumn != -1) UnGroup();
    if (self.Gone()) return;  // a handler told of the removed rows freed the grid
    // A grid whose rows are all hidden shows an empty row, or its header
    // rows alone, no longer fixed: no row to group either.
    if (RowCount() - FixedRows() - FFixedFooters <= 0 || IsPlaceholderRow(FixedRows()) ||
        FFixedRowsLowered > FixedRows())
        return;
    // Grouping reaches every data row: the first place it changes.
    StructureChanging(FixedRows());
    // UnGroup takes every node row for a group header and removes it: the
    // grid's own nodes end first, their rows shown and kept as data rows.
    if (FNumNodes > 0) RemoveAllNodes();
    {
        TGroupScope scope(*this, FIsGrouping);
        // A grouping a handler stops half-way is taken back whole: the rows
        // it put in go, the column stays, the rows lose the order its sort
        // gave them (the journal, undone after the rows are out).
        TSortJournal sorted(*this);
        const int sortColumn = FSortSettings->Column(), columns = AllColCount(), rows = RowCount();
        std::vector<int> placed;
        TNamedRows named;
        bool whole = true;
        try {
            whole = GroupSteps(colIndex, placed, named);
        } catch (...) {
            if (self.Gone()) throw;
            FSortSettings->SetColumn(sortColumn);
            TakeBackGroup(placed, named, columns, rows);
            throw;
        }
        if (whole) {
            sorted.Finish();
        } else if (!self.Gone()) {
            // A handler reshaped the rows under the grouping: its rows, all
            // in, are found again by their names.
            FSortSettings->SetColumn(sortColumn);
            TakeBackGroup(placed, named, columns, -1);
            return;
        }
    }
    if (self.Gone()) return;  // a handler of the grouping freed the grid
    KeyGroupedRows();
    // Keyed after the grouped rows: a footer row is in no group.
    FGroupFooterKey = FFixedFooters > 0 ? UndoRowName(RowCount() - 1) : 0;
    if (FixedRows() < RowCount()) SetRow(FixedRows());
}

// A grouping, ungrouping or sub-grouping under way has header rows among
// the data rows and goes on over them: one of its handlers regrouping the
// grid is refused (as a sort is), the grid left to the call under way.
// The grouping's own taking back ungroups.
void TExStringGrid::RefuseRegroupInsideGrouping(const char* what)
{
    if (FIsGrouping && !std::exchange(FTakingBackGroup, false))
        throw ZEziDoroZezuz(std::string("The grid cannot be ") + what + " while it is being grouped");
}

// Group's steps: the column's settings kept for UnGroup, the rows sorted
// by it (AutoSortForGrouping), the header and summary rows in (placed: the
// display rows they went to; named: their names), the column out and the
// rows merged.  False where a handler moved, inserted, removed, hid or
// showed rows at any step after the header and summary rows went in: the
// grouping stops there, to be taken back.
bool TExStringGrid::GroupSteps(int colIndex, std::vector<int>& placed, TNamedRows& named)
{
    FGroupColumn = colIndex;
    // The column is real; its width is kept by the column shown.
    FGroupWidth = ColWidths(RealToDisplayCol(colIndex));
    FGroupCaption = FixedRows() > 0 ? Cells(colIndex, 0) : std::string();
    FGroupFooter = FFixedFooters > 0 ? Cells(colIndex, RowCount() - 1) : std::string();
    const TCellProperties* footer = FFixedFooters > 0 ? FindCellProperties(colIndex, RowCount() - 1) : nullptr;
    FGroupFooterCalc = static_cast<int>(footer ? footer->CalcType() : gridbase::TColumnCalcType::acNONE);
    // The rows get the look the grouping starts with.
    const TGroupLook look = TGroupLook::Of(*FGrouping);
    if (FSortSettings->AutoSortForGrouping() && !SortForGrouping(colIndex)) return true;
    // Each step may reach a handler that frees the grid (the steps end
    // there) or reshapes the rows: every step checks them as ledgered.
    const rtl::TFreeWatch self(this);
    TRowsLedger rows;
    const rtl::TRestoreWhileThere watched(self, FGroupRows, &rows);
    if (!BuildGroups(colIndex, placed, named, rows, look)) return false;
    if (self.Gone()) return true;
    KeepHiddenGroupValues(colIndex);
    KeepGroupValuesByKey(colIndex);
    // The history's changes of the column wait for UnGroup to give it back.
    if (gridbase::ZAdiZaviDuraRavi* undo = UndoRedo()) undo->ColumnSetAside(colIndex);
    RemoveCols(colIndex, 1);
    if (self.Gone()) return true;
    return RowsStand(rows) && MergeGroupRows(look);
}

// Every shown data row's value of the column, kept by its key while the
// column is out: a grouping taken back after a handler moved its header
// rows gives each row its own value, wherever it stands (UnGroup's own
// values; a grouping that ends whole forgets them).
void TExStringGrid::KeepGroupValuesByKey(int colIndex)
{
    FOwnGroupValues.clear();
    for (int r = FixedRows(); r < RowCount() - FFixedFooters; ++r)
        if (!IsNode(r) && !IsSummary(r)) FOwnGroupValues[RowKey(r)] = Cells(colIndex, r);
}

// The rows sorted by the grouped column, equal values kept together by
// their texts.  False when a handler of the sort freed the grid.
bool TExStringGrid::SortForGrouping(int colIndex)
{
    const rtl::TFreeWatch self(this);
    FSortSettings->SetColumn(colIndex);
    const rtl::TRestoreWhileThere byText(self, FSortTiesByText, true);
    const rtl::TRestoreWhileThere own(self, FSortingForGrouping, true);
    QSort();
    return !self.Gone();
}

// After a failed Group: the grid as it was before it.  Once the column is
// out the grouping is whole but for its merges, and UnGroup gives all back;
// before, the rows grouping put in (if they went in; rowsBefore -1: they
// did) go again.  A handler raising again
// here is not reported: the first exception is on its way.
void TExStringGrid::TakeBackGroup(std::vector<int> placed, const TNamedRows& named, int columnsBefore,
                                  int rowsBefore)
{
    const rtl::TFreeWatch self(this);  // a handler told of the removed rows may free the grid
    try {
        if (AllColCount() < columnsBefore) {
            const rtl::TRestoreWhileThere back(self, FTakingBackGroup, true);
            UnGroup();
        } else {
            // Named rows are found again, those a handler hid shown to go.
            if (!named.Names.empty()) {
                placed = ShowOwnRowsFound(named);
                rowsBefore = -1;
            }
            for (int r : placed)
                if (!self.Gone() && IsNode(r)) RemoveNode(DisplayToRealRow(r));
            for (int r : placed)
                if (!self.Gone()) ClearRect(0, r, ColCount() - 1, r);
            if (!self.Gone() && RowCount() > rowsBefore) RemoveRowSet(placed, true);
            if (self.Gone()) return;
            if (gridbase::ZAdiZaviDuraRavi* undo = UndoRedo()) undo->ColumnBack(FGroupColumn);
        }
    } catch (...) {
    }
    if (self.Gone()) return;
    FGroupColumn = -1;
    FOwnGroupValues.clear();
}

// The display rows of the named rows (in order, those removed left out),
// each hidden one shown first.  Nothing where a handler freed the grid.
std::vector<int> TExStringGrid::ShowOwnRowsFound(const TNamedRows& named)
{
    const rtl::TFreeWatch self(this);  // a handler told of a row shown may free the grid
    for (unsigned name : named.Names) {
        if (self.Gone()) return {};
        if (UndoRowOf(name) == kUndoRowHidden) UnHideRow(FRealRowOfKey[name]);
    }
    if (self.Gone()) return {};
    std::vector<int> placed;
    for (unsigned name : named.Names)
        if (const int r = UndoRowOf(name); r >= 0) placed.push_back(r);
    std::sort(placed.begin(), placed.end());
    return placed;
}

// The runs of equal values of the column among the data rows.
std::vector<TGroupRun> TExStringGrid::GroupRunsOf(int colIndex)
{
    std::vector<TGroupRun> runs;
    std::optional<std::string> prev;  // none before the first row
    for (int a = FixedRows(); a < RowCount() - FFixedFooters; ++a) {
        std::string v = Cells(colIndex, a);
        if (v != prev) runs.push_back({a, 0, v, -1});
        ++runs.back().Count;
        prev = std::move(v);
    }
    // A handler asked for a text may have cut rows off: the runs end at the
    // rows left.
    const int end = RowCount() - FFixedFooters;
    while (!runs.empty() && runs.back().First >= end) runs.pop_back();
    if (!runs.empty()) runs.back().Count = std::min(runs.back().Count, end - runs.back().First);
    return runs;
}

// The runs of equal values of the column become groups: every header row,
// and with Summary every summary row (each group's after it), goes in with
// one insertion (named: their names); then each header becomes a node over
// its run.  False where a handler reshaped the rows (placed: where the new
// rows stand now).  The rows are ledgered once in (rows).
bool TExStringGrid::BuildGroups(int colIndex, std::vector<int>& placed, TNamedRows& named, TRowsLedger& rows,
                                const TGroupLook& look)
{
    const int textCol = colIndex == 1 ? 2 : 1;
    const std::vector<TGroupRun> runs = GroupRunsOf(colIndex);
    if (runs.empty()) {
        AddNode(DisplayToRealRow(FixedRows()), RowCount() - FFixedFooters - FixedRows());
        return true;
    }
    // The summary of a group goes in front of the next group's header,
    // right after the group's last row.
    std::vector<int> at;
    std::vector<char> afterAbove;
    for (std::size_t i = 0; i < runs.size(); ++i) {
        if (look.Summary && i > 0) {
            at.push_back(runs[i].First);
            afterAbove.push_back(1);
        }
        at.push_back(runs[i].First);
        afterAbove.push_back(0);
    }
    if (look.Summary) {
        at.push_back(RowCount() - FFixedFooters);
        afterAbove.push_back(1);
    }
    // Where the rows go, known before they go in (a handler told of the
    // insertion may raise before InsertRowSet returns).
    placed.clear();
    for (std::size_t i = 0; i < at.size(); ++i) placed.push_back(std::min(at[i], RowCount()) + static_cast<int>(i));
    const rtl::TFreeWatch self(this);
    // The new rows are named as they go in: a handler told of them, or of a
    // later step, that moved, inserted, removed or hid rows moved the
    // structure's stamp on, and they are found again by their names.
    InsertRowSet(at, afterAbove, true, &named);
    if (self.Gone()) return true;
    if (StructureStamp() != named.Stamp) return NewRowsStand(named, rows, placed);
    LedgerRows(rows);
    // A handler told of a row's change may free the grid: the groups whose
    // rows are gone are not made.
    const auto stands = [this, &self, &placed, &rows](std::size_t k) {
        return !self.Gone() && RowsStand(rows) && placed[k] < RowCount() - FFixedFooters;
    };
    std::size_t k = 0;
    for (std::size_t i = 0; i < runs.size(); ++i) {
        if (look.Summary && i > 0 && !(stands(k) && StyleGroupSummary(placed[k++], look))) break;
        if (!stands(k) || !MakeGroupHeader(placed[k++], runs[i], textCol, look)) break;
        if (i + 1 == runs.size() && look.Summary && stands(k)) StyleGroupSummary(placed[k], look);
    }
    return self.Gone() || NewRowsStand(named, rows, placed);
}

// Whether the rows stand as ledgered since the grouping's own insertion
// named them; else placed becomes the display rows they stand at now, in
// order (those hidden or removed left out).
bool TExStringGrid::NewRowsStand(const TNamedRows& named, TRowsLedger& rows, std::vector<int>& placed)
{
    if (!rows.Keys.empty() && RowsStand(rows)) return true;
    placed.clear();
    for (unsigned name : named.Names)
        if (const int r = UndoRowOf(name); r >= 0) placed.push_back(r);
    std::sort(placed.begin(), placed.end());
    return false;
}

// A header row becomes the node over its run, keeping the run's value and
// showing it in the text column, coloured unless merged (the merged cell
// gets the colours).  False where a handler freed the grid or cut the row.
bool TExStringGrid::MakeGroupHeader(int aRow, const TGroupRun& run, int textCol, const TGroupLook& look)
{
    const auto keepValue = [&] {
        // The node keeps the group's value for UnGroup: while grouped, column
        // calls may move or remove the header's text column, and a group
        // calculation may be written over it.
        if (TCellGraphic* node = NodeGraphic(aRow)) {
            node->SetCellVar(rtl::Variant(run.Value));
            node->SetCellText(run.Value);
        }
    };
    return GroupRowStepsRun(aRow, {[&] { AddNode(DisplayToRealRow(aRow), run.Count + 1); }, keepValue,
                                     [&] { SetCells(textCol, aRow, run.Value); }}) &&
           (look.Header.Merged || ColourGroupRow(aRow, look.Header));
}

// Marks a group's summary row and gives it the summary colours (unless it
// is merged: the merged cell gets them).  False where a handler freed the
// grid or cut the row.
bool TExStringGrid::StyleGroupSummary(int aRow, const TGroupLook& look)
{
    return GroupRowStepsRun(aRow, {[&] { MarkSummaryRow(DisplayToRealRow(aRow)); }}) &&
           (look.SummaryRow.Merged || ColourGroupRow(aRow, look.SummaryRow));
}

// A header's or summary row's colours on the whole row.
bool TExStringGrid::ColourGroupRow(int aRow, const TGroupLook::TRowLook& look)
{
    return GroupRowStepsRun(aRow,
                       {[&] { if (look.Color != gui::clNone) SetRowColor(aRow, look.Color); },
                        [&] { if (look.ColorTo != gui::clNone) SetRowColorTo(aRow, look.ColorTo); },
                        [&] { if (look.TextColor != gui::clNone) SetRowFontColor(aRow, look.TextColor); }});
}

// A header's or summary row's cells from aCol on become one (span: how many,
// none for less than 1) with its colours.
bool TExStringGrid::MergeGroupRow(int aCol, int aRow, int span, const TGroupLook::TRowLook& look)
{
    return GroupRowStepsRun(aRow,
                       {[&] { if (span >= 1) MergeCells(aCol, aRow, span, 1); },
                        [&] { if (look.Color != gui::clNone) SetCellColor(aCol, aRow, look.Color); },
                        [&] { if (look.ColorTo != gui::clNone) SetCellColorTo(aCol, aRow, look.ColorTo); },
                        [&] { if (look.TextColor != gui::clNone) SetCellFontColor(aCol, aRow, look.TextColor); }});
}

// MergeHeader (and MergeSummary with Summary): a header's (summary's)
// cells from column 1 become one cell with the header (summary) colours.
// False where a handler reshaped the rows (a freed grid: true, nothing to
// take back).
bool TExStringGrid::MergeGroupRows(const TGroupLook& look)
{
    const bool headers = look.Header.Merged, summaries = look.SummaryRow.Merged && look.Summary;
    if (!headers && !summaries) return true;
    const rtl::TFreeWatch self(this);  // a handler told of a merge may free the grid
    for (int r = FixedRows(); !self.Gone() && r < RowCount() - FFixedFooters; ++r) {
        const bool header = headers && IsNode(r);
        if ((header || (summaries && IsSummary(r))) && ColCount() > 1 &&
            !MergeGroupRow(1, r, ColCount() - 1, look.Row(header)))
            return self.Gone() || !FGroupRows || RowsStand(*FGroupRows);
    }
    return true;
}

void TExStringGrid::UnGroup()
{
    RefuseRegroupInsideGrouping("ungrouped");
    if (FGroupColumn <= 0) return;
    StructureChanging(FixedRows());
    const rtl::TFreeWatch self(this);  // a handler told of the removed rows may free the grid
    ExpandAll();
    if (self.Gone()) return;
    {
        TGroupScope scope(*this, FIsGrouping);
        // The rows hidden now (by a filter, a narrowing or a caller; header
        // rows of groups and sub-groups among them) are walked as the shown
        // ones: they come back for the walk and the data rows among them
        // hide again after it.
        const std::vector<TUnGroupHidden> hidden = ShowHiddenRowsForUnGroup();
        if (self.Gone()) return;
        try {
            UnGroupSteps(hidden);
        } catch (...) {
            if (self.Gone()) throw;
            try {
                HideRowsAfterUnGroup(hidden);
            } catch (...) {
            }
            throw;
        }
        if (self.Gone()) return;
        HideRowsAfterUnGroup(hidden);
    }
    if (!self.Gone()) Invalidate();
}

// UnGroup's steps: the column back, the headers' values back in the data
// rows, the header and summary rows out.  Each may reach a handler that
// frees the grid: the steps end there.
void TExStringGrid::UnGroupSteps(const std::vector<TUnGroupHidden>& hidden)
{
    if (!ReinsertGroupColumn()) return;
    const std::optional<std::vector<int>> gone = WriteGroupValuesBack(hidden);
    if (!gone) return;
    // Once the header rows are out the grid is ungrouped, also when a
    // handler told of their removal raises.
    const rtl::TFreeWatch self(this);
    auto ungrouped = rtl::OnScopeExit([this, &self] {
        if (!self.Gone()) FGroupColumn = -1;
    });
    RemoveRowSet(*gone, true);
}

// The grouped column back where column calls made while grouped left its
// place, with its width, caption, footer text and footer calculation.
// False where a handler freed the grid.
bool TExStringGrid::ReinsertGroupColumn()
{
    FGroupColumn = std::clamp(FGroupColumn, 1, AllColCount());
    const rtl::TFreeWatch self(this);
    InsertCols(FGroupColumn, 1);
    if (self.Gone()) return false;
    if (gridbase::ZAdiZaviDuraRavi* undo = UndoRedo()) undo->ColumnBack(FGroupColumn);
    SetColWidths(RealToDisplayCol(FGroupColumn), FGroupWidth);
    if (self.Gone()) return false;
    // Row 0 is the header row also while every data row is cut (the grid
    // then holds it lowered from fixed until rows come back).
    if (FixedRows() > 0 || FFixedRowsLowered > 0) SetCells(FGroupColumn, 0, FGroupCaption);
    if (self.Gone()) return false;
    const int footer = GroupFooterRow();
    if (footer < 0) return true;
    SetCells(FGroupColumn, footer, FGroupFooter);
    if (self.Gone()) return false;
    if (FGroupFooterCalc != static_cast<int>(gridbase::TColumnCalcType::acNONE))
        if (TCellProperties* props = GetCellProperties(FGroupColumn, footer))
            props->SetCalcType(static_cast<gridbase::TColumnCalcType>(FGroupFooterCalc));
    return !self.Gone();
}

// The row whose grouped cell the footer text is: the footer row it came
// from, wherever that stands and whatever the grid's footer settings (an
// Assign copies the grouping, not the footers), or the last row while
// footers are on (-1: none).
int TExStringGrid::GroupFooterRow()
{
    const int keyed = FGroupFooterKey != 0 ? UndoRowOf(FGroupFooterKey) : -1;
    if (keyed >= 0) return keyed;
    // A row the grouping took as data (a copy's, whose footers are its own)
    // keeps its value.
    return FFixedFooters > 0 && !GroupedDataRow(RowCount() - 1) ? RowCount() - 1 : -1;
}

bool TExStringGrid::GroupedDataRow(int r) const
{
    const TRowState* s = FindRowState(r);
    return s && s->Key != 0 && (s->Key <= FGroupRowKeys || FGroupJoinedKeys.count(s->Key)) && !IsNode(r) &&
           !IsSummary(r);
}

// The rows UnGroup gives values back to end above the footer rows, past
// those the grouping took as data rows (a copy standing under another
// grid's footer count holds its data rows there).
int TExStringGrid::GroupedRowsEnd()
{
    const int footer = GroupFooterRow();
    int end = RowCount() - FFixedFooters;
    while (end < RowCount() && end != footer && GroupedDataRow(end)) ++end;
    return end;
}

// Each data row gets the value of the header above it (a row hidden before
// the grouping the value it kept); the header and summary rows are emptied
// of what grouping put on them and returned for one removal.  The emptied
// rows are told of once, when they go: a handler raising at an emptying
// would leave the grid half ungrouped.  None where a handler of a cell's
// look freed the grid.
std::optional<std::vector<int>> TExStringGrid::WriteGroupValuesBack(const std::vector<TUnGroupHidden>& hidden)
{
    std::unordered_map<unsigned, const std::string*> kept;
    for (const TUnGroupHidden& h : hidden)
        if (h.Kept) kept.emplace(h.Key, &h.Value);
    for (const auto& [key, own] : FOwnGroupValues) kept.emplace(key, &own);
    const int textCol = FGroupColumn == 1 ? 2 : 1;
    std::vector<int> gone;
    std::string value;
    // Without summary rows the groups end with the last row grouped: rows
    // added after it belong to none.
    // A footer row among the data rows now (ReinsertGroupColumn gave it its
    // text); not a row that kept its own value, under a copy's footer count.
    const auto keptRow = [&](int r) {
        const TRowState* s = kept.empty() ? nullptr : FindRowState(r);
        return s && kept.count(s->Key) != 0;
    };
    int footer = GroupFooterRow();
    if (FGroupFooterKey == 0 && footer >= 0 && keptRow(footer)) footer = -1;
    // (Data rows under the footer count, a copy's, are grouped ones.)
    int end = GroupedRowsEnd();
    while (end < RowCount() && end != footer && (GroupedDataRow(end) || keptRow(end))) ++end;
    const int lastGrouped = FGrouping->Summary()                ? RowCount()
                            : end > RowCount() - FFixedFooters ? end - 1
                                                                : LastGroupedRow();
    TOpenSubGroups subs;
    // The levels as grouped: each header's removal lowers those after it.
    const std::vector<int> levels = NodeLevels();
    const rtl::TFreeWatch self(this);
    const rtl::TRestoreWhileThere quiet(self, FBlockCellChange, true);
    // The history's changes of a header's text live on in its rows.
    gridbase::ZAdiZaviDuraRavi* undo = UndoRedo() && UndoRedo()->Items()->Count() > 0 ? UndoRedo() : nullptr;
    std::vector<gridbase::ZAdiZaviDuraRavi::TRowSpread> spreads;
    // The group header's spread, or none (a plain index: the compiler takes an
    // optional one here for read before it is set).
    constexpr std::size_t noSpread = static_cast<std::size_t>(-1);
    std::size_t groupSpread = noSpread;
    std::unordered_map<int, std::size_t> subSpreads;  // a sub-grouped column's last header's
    // Row 0 keeps the captions also while every data row is cut (its fixed
    // state lowered until rows come back).
    for (int r = std::max(FixedRows(), FFixedRowsLowered); r < end; ++r) {
        if (self.Gone()) return std::nullopt;
        if (TCellGraphic* node = NodeGraphic(r)) {
            if (const int col = SubGroupColumnOf(node)) {
                subs.SubHeader(col, SubGroupValueOf(*this, node, r), levels[static_cast<std::size_t>(r)]);
                if (undo && col > 0) {
                    subSpreads[col] = spreads.size();
                    spreads.push_back({UndoRowName(r), col + 1, col, {}});
                }
            } else {
                value = GroupValue(r, textCol);
                subs.GroupHeader();
                if (undo) {
                    spreads.push_back({UndoRowName(r), textCol, FGroupColumn, {}});
                    groupSpread = spreads.size() - 1;
                }
            }
            RemoveNode(DisplayToRealRow(r));
        } else if (IsSummary(r)) {
            // A group's summary row ends its group: rows added after it
            // belong to none.
            const int col = SummaryColumnOf(GetCellGraphic(0, r));
            if (subs.Summary(col) && col == 0) {
                value.clear();
                groupSpread = noSpread;
            }
        } else if (r == footer) {
            continue;
        } else {
            const TRowState* state = kept.empty() ? nullptr : FindRowState(r);
            const auto own = state ? kept.find(state->Key) : kept.end();
            // A row hidden before the grouping keeps its own value and
            // stood in its group while grouped.
            const bool ownValue = own != kept.end();
            const bool inAGroup = ownValue || r <= lastGrouped;
            SetCells(FGroupColumn, r, ownValue ? *own->second : inAGroup ? value : std::string());
            if (self.Gone()) return std::nullopt;
            if (groupSpread != noSpread && inAGroup && !ownValue) spreads[groupSpread].Rows.push_back(r);
            if (inAGroup && !FillSubValues(*this, subs, r, undo ? &subSpreads : nullptr, spreads)) return std::nullopt;
            continue;
        }
        if (self.Gone() || !SplitRowMerges(*this, r)) return std::nullopt;
        ClearRect(0, r, ColCount() - 1, r);
        gone.push_back(r);
    }
    if (self.Gone()) return std::nullopt;
    if (undo) undo->SpreadRowChanges(spreads);
    return gone;
}

// The node level of every display row (-1: no node).
std::vector<int> TExStringGrid::NodeLevels()
{
    std::vector<int> levels(static_cast<std::size_t>(RowCount()), -1);
    for (int r = 0; r < RowCount(); ++r) levels[static_cast<std::size_t>(r)] = GetNodeLevel(r);
    return levels;
}

void TExStringGrid::KeyGroupedRows()
{
    for (int r = FixedRows(); r < RowCount() - FFixedFooters; ++r)
        if (!IsNode(r) && !IsSummary(r)) RowKey(r);
    FGroupRowKeys = FNextRowKey;
    FGroupJoinedKeys.clear();
    FOwnGroupValues.clear();
}

// A row hidden before the grouping, shown while grouped, keeps the value of
// the grouped column it kept hidden: UnGroup gives it back, wherever the
// row stands then.
void TExStringGrid::KeepOwnGroupValue(int aRow, const std::string& value)
{
    if (FGroupColumn > 0 && aRow >= 0 && aRow < RowCount()) FOwnGroupValues[RowKey(aRow)] = value;
}

int TExStringGrid::LastGroupedRow() const
{
    if (FGroupRowKeys == 0) return RowCount();
    // A group whose rows all went keeps its header last: the rows put
    // right under it are in that group.
    for (int r = RowCount() - FFixedFooters - 1; r >= FixedRows(); --r)
        if (const TRowState* s = FindRowState(r);
            (s && s->Key != 0 && (s->Key <= FGroupRowKeys || FGroupJoinedKeys.count(s->Key))) || IsNode(r))
            return r;
    return -1;
}

// Hidden rows keep their cell of the grouped column aside: RemoveCols takes
// it from their kept cells as from the shown rows, whose value the group's
// header holds.
void TExStringGrid::KeepHiddenGroupValues(int colIndex)
{
    for (int i = 0; i < NumHiddenRows(); ++i) {
        TGridItem* item = FGridItems->Items(i);
        const rtl::TStringList* cells = item->Items();
        item->SetGroupValue(colIndex < cells->Count() ? cells->Strings(colIndex) : std::string());
    }
}

// Shows every hidden row for UnGroup's walk; each is known by the key that
// travels with its row, with the level that hid it and the grouped column's
// cell it kept when it was hidden before the grouping.
std::vector<TExStringGrid::TUnGroupHidden> TExStringGrid::ShowHiddenRowsForUnGroup()
{
    std::vector<TUnGroupHidden> rows;
    if (NumHiddenRows() == 0) return rows;
    std::vector<std::pair<int, TGridItem*>> items;  // (real row, item)
    for (int i = 0; i < NumHiddenRows(); ++i) items.emplace_back(FGridItems->Items(i)->Idx(), FGridItems->Items(i));
    std::sort(items.begin(), items.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& [real, item] : items)
        rows.push_back({static_cast<unsigned>(real), item->Level(), item->HasGroupValue(), item->GroupValue()});
    const rtl::TFreeWatch self(this);  // a handler told of the rows shown may free the grid
    UnHideRowsAll();
    if (self.Gone()) return rows;
    // Every row is shown: a real row is its display row.
    for (TUnGroupHidden& h : rows) h.Key = RowKey(static_cast<int>(h.Key));
    return rows;
}

// The data rows ShowHiddenRowsForUnGroup showed hide again in one pass,
// each at the level that hid it (the header and summary rows UnGroup or
// SubUnGroup removed went).
void TExStringGrid::HideRowsAfterUnGroup(const std::vector<TUnGroupHidden>& hidden)
{
    if (hidden.empty()) return;
    std::unordered_map<unsigned, const TUnGroupHidden*> known;
    for (const TUnGroupHidden& h : hidden) known.emplace(h.Key, &h);
    std::vector<int> rows;
    std::vector<const TUnGroupHidden*> how;
    for (int r = 0; r < RowCount(); ++r) {
        const TRowState* state = FindRowState(r);
        const auto at = state ? known.find(state->Key) : known.end();
        if (at == known.end()) continue;
        rows.push_back(r);
        how.push_back(at->second);
    }
    HideDisplayRows(rows);
    // Every row was shown: the display rows hidden are their real rows.  A
    // row hidden before the grouping keeps its value of the grouped column
    // (SubUnGroup hides it again inside the groups).
    for (std::size_t k = 0; k < rows.size(); ++k)
        if (TGridItem* item = FGridItems->ItemOfRow(rows[k])) {
            item->SetLevel(how[k]->Level);
            if (how[k]->Kept) item->SetGroupValue(how[k]->Value);
        }
}

void TExStringGrid::SubGroup(int colIndex)
{
    // A column sub-grouped already holds its values in its headers: a second
    // sub-grouping would group the emptied cells and lose them.  The headers
    // hold the values in the next column: the last column has none.  Column
    // 0 holds the node buttons, and a group header's node keeps 0 where a
    // sub-group header's keeps its column.
    // The index is real (hidden columns count); a hidden column, or a
    // hidden next column that would hold the headers' values, is left.
    RefuseRegroupInsideGrouping("sub-grouped");
    if (colIndex < std::max(1, FixedCols()) || colIndex >= AllColCount() - 1 || IsHiddenColumn(colIndex) ||
        IsHiddenColumn(colIndex + 1) || FNumNodes == 0 || HasSubGroupOf(colIndex))
        return;
    StructureChanging(FixedRows());
    // Each step may reach a handler that frees the grid: the steps end there.
    const rtl::TFreeWatch self(this);
    // The walk goes over shown rows: a contracted group's rows are shown
    // first, or they would stay outside every sub-group (and the walk would
    // take a group's header for a data row).
    ExpandAll();
    if (self.Gone()) return;
    {
        const TGroupLook look = TGroupLook::Of(*FGrouping);
        TGroupScope scope(*this, FIsGrouping);
        // Rows hidden now (by a filter, a narrowing or a caller; group
        // headers among them) are walked as the shown ones: each data row
        // joins the sub-group of its own group, and hides again after.
        const std::vector<TUnGroupHidden> hidden = ShowHiddenRowsForUnGroup();
        auto hideAgain = rtl::OnScopeExitCallingOut([&] {
            if (!self.Gone()) HideRowsAfterUnGroup(hidden);
        });
        if (self.Gone()) return;
        const std::vector<TGroupRun> runs = SubGroupRuns(colIndex);
        if (!runs.empty()) BuildSubGroups(colIndex, runs, look);
        else SubGroupLastRow(colIndex, look);
    }
    if (!self.Gone() && FixedRows() < RowCount()) SetRow(FixedRows());
}

// The sub-groups: runs of equal values of the column among the data rows
// after the first header; every node row and summary row ends a run.  Each
// run knows the node it lies in.
std::vector<TGroupRun> TExStringGrid::SubGroupRuns(int colIndex)
{
    std::vector<TGroupRun> runs;
    const std::vector<int> parent = NodeParents(*this);
    std::optional<std::string> prev;  // none after a node or summary row
    // Without summary rows the rows added after the last row grouped belong
    // to no group (UnGroup gives them no value): no sub-group takes theirs.
    const int lastGrouped = FGrouping->Summary() ? RowCount() : LastGroupedRow();
    for (int r = FixedRows() + 1; r < RowCount() - FFixedFooters; ++r) {
        if (r > lastGrouped) break;
        if (IsNode(r) || IsSummary(r)) {
            prev.reset();
            continue;
        }
        std::string v = Cells(colIndex, r);
        if (v != prev) runs.push_back({r, 0, v, parent[static_cast<std::size_t>(r)]});
        ++runs.back().Count;
        prev = std::move(v);
    }
    return runs;
}

// Inserts every sub-group's header (and with Summary its summary row after
// its data rows) in one pass: the header is a node of the sub-group's level
// over its data rows and summary, stamped with the column; the data rows'
// values move into it; every node around a new row grows by it.
void TExStringGrid::BuildSubGroups(int colIndex, const std::vector<TGroupRun>& runs, const TGroupLook& look)
{
    std::vector<int> parent = NodeParents(*this);
    std::vector<int> added(static_cast<std::size_t>(RowCount()), 0);
    // A summary goes right after its sub-group's last row.
    std::vector<int> at;
    std::vector<char> afterAbove;
    for (const TGroupRun& run : runs) {
        at.push_back(run.First);
        afterAbove.push_back(0);
        if (look.Summary) {
            at.push_back(run.First + run.Count);
            afterAbove.push_back(1);
        }
        if (run.Parent >= 0) added[static_cast<std::size_t>(run.Parent)] += look.Summary ? 2 : 1;
    }
    GrowEnclosingNodes(*this, parent, added);
    // Where the rows go, known before they go in (a handler told of the
    // insertion may raise before InsertRowSet returns).
    std::vector<int> placed;
    for (std::size_t i = 0; i < at.size(); ++i) placed.push_back(std::min(at[i], RowCount()) + static_cast<int>(i));
    const int rowsBefore = RowCount();
    const rtl::TFreeWatch self(this);  // a handler told of the rows may free the grid
    try {
        InsertRowSet(at, afterAbove, true);
        if (!self.Gone()) FillSubGroups(colIndex, runs, at, placed, look);
    } catch (...) {
        if (self.Gone()) throw;
        // A sub-grouping a handler stops half-way is taken back whole (a
        // handler raising again here is not reported: the first exception
        // is on its way): the rows it put in go, the nodes around them
        // shrink back, the runs' rows get their values again.
        try {
            const rtl::TRestoreWhileThere quiet(self, FBlockCellChange, true);
            if (RowCount() > rowsBefore) {
                std::size_t k = 0;
                for (const TGroupRun& run : runs) {
                    const int h = placed[k];
                    k += look.Summary ? 2 : 1;
                    for (int r = h + 1; r <= h + run.Count && !self.Gone(); ++r) SetCells(colIndex, r, run.Value);
                }
                if (self.Gone()) throw;
                std::vector<char> gone(static_cast<std::size_t>(RowCount()), 0);
                for (int r : placed) gone[static_cast<std::size_t>(r)] = 1;
                ShrinkEnclosingNodes(*this, gone);
                for (int r : placed) {
                    if (self.Gone()) throw;
                    if (IsNode(r)) RemoveNode(DisplayToRealRow(r));
                    if (!SplitRowMerges(*this, r)) throw;
                    ClearRect(0, r, ColCount() - 1, r);
                }
                if (!self.Gone()) RemoveRowSet(placed, true);
            } else {
                for (int& n : added) n = -n;
                GrowEnclosingNodes(*this, parent, added);
            }
        } catch (...) {
        }
        throw;
    }
}

// The new header and summary rows of the sub-groups (placed: their display
// rows) become nodes and summaries; the runs' values move into the headers.
// The sub-groups end where a handler freed the grid or cut their rows.
void TExStringGrid::FillSubGroups(int colIndex, const std::vector<TGroupRun>& runs, const std::vector<int>& at,
                                  const std::vector<int>& placed, const TGroupLook& look)
{
    const rtl::TFreeWatch self(this);
    std::size_t k = 0;
    for (const TGroupRun& run : runs) {
        const int h = placed[k++];
        const int s = look.Summary ? placed[k++] : -1;
        if (self.Gone() || std::max(h, s) >= RowCount() - FFixedFooters) return;
        // The new rows start at the level of the node they lie in; the
        // sub-group's node raises its rows by one.
        const int level = run.Parent >= 0 ? GetNodeLevel(RowAfterInserts(at, run.Parent)) : 0;
        if (!MakeSubGroup(colIndex, run, h, s, level, look)) return;
    }
}

// One sub-group: its header (row aHeader) a node over its rows holding their
// value, its rows' cells of the column emptied, its summary row (aSummary,
// -1: none) marked.  False where a handler freed the grid or cut the rows.
bool TExStringGrid::MakeSubGroup(int colIndex, const TGroupRun& run, int aHeader, int aSummary, int level,
                                 const TGroupLook& look)
{
    for (int r : {aHeader, aSummary})
        if (r >= 0 && level > 0 && !SetCellLook(0, r, [level](TCellProperties& p) { p.SetNodeLevel(level); }))
            return false;
    const auto keepValue = [&] {
        if (TCellGraphic* g = NodeGraphic(aHeader)) {
            g->SetCellValue(colIndex);
            g->SetCellVar(rtl::Variant(run.Value));
            g->SetCellText(run.Value);
            g->SetCellErrFrom(aSummary >= 0 ? 1 : 0);
        }
    };
    const auto emptyRows = [&] {
        const rtl::TFreeWatch self(this);
        for (int r = aHeader + 1; r <= aHeader + run.Count && !self.Gone(); ++r) SetCells(colIndex, r, "");
    };
    const bool header =
        GroupRowStepsRun(aHeader, {[&] { AddNode(DisplayToRealRow(aHeader), run.Count + 1 + (aSummary >= 0 ? 1 : 0)); },
                                     keepValue, [&] { SetCells(colIndex + 1, aHeader, run.Value); }}) &&
        StyleSubGroupRow(colIndex, aHeader, true, look) && GroupRowStepsRun(aHeader, {emptyRows});
    if (!header || aSummary < 0) return header;
    return GroupRowStepsRun(aSummary, {[&] { MarkSummaryRow(DisplayToRealRow(aSummary), colIndex); }}) &&
           StyleSubGroupRow(colIndex, aSummary, false, look);
}

// A sub-group header (or summary row): with MergeHeader (MergeSummary) the
// cells after the sub-group column become one with the cell colours, else
// the row colours.  False where a handler freed the grid or cut the row.
bool TExStringGrid::StyleSubGroupRow(int colIndex, int aRow, bool header, const TGroupLook& look)
{
    const TGroupLook::TRowLook& row = look.Row(header);
    return row.Merged ? MergeGroupRow(colIndex + 1, aRow, ColCount() - 1 - colIndex, row) : ColourGroupRow(aRow, row);
}

// No data row to sub-group: the last row gets a header of its own that
// takes its value.
void TExStringGrid::SubGroupLastRow(int colIndex, const TGroupLook& look)
{
    const int h = RowCount() - FFixedFooters - 1;
    if (h <= FixedRows() || IsSummary(h)) return;
    const auto keepValue = [&] {
        if (TCellGraphic* g = NodeGraphic(h)) {
            g->SetCellValue(colIndex);
            g->SetCellVar(rtl::Variant(Cells(colIndex, h + 1)));
            g->SetCellText(Cells(colIndex, h + 1));
            g->SetCellErrFrom(look.Summary ? 1 : 0);
        }
    };
    const bool header = GroupRowStepsRun(h,
                                    {[&] { InsertChildRow(DisplayToRealRow(h), 0); },
                                     [&] { AddNode(DisplayToRealRow(h), 2); }, keepValue,
                                     [&] { SetCells(colIndex + 1, h, Cells(colIndex, h + 1)); },
                                     [&] { SetCells(colIndex, h + 1, ""); }}) &&
                        StyleSubGroupRow(colIndex, h, true, look);
    if (!header || !look.Summary) return;
    if (GroupRowStepsRun(h + 1, {[&] { InsertChildRow(DisplayToRealRow(h + 1), 1); }}) &&
        GroupRowStepsRun(h + 2, {[&] { MarkSummaryRow(DisplayToRealRow(h + 2), colIndex); }}))
        StyleSubGroupRow(colIndex, h + 2, false, look);
}

namespace {

bool IsSubGroupHeader(const TCellGraphic* g, int colIndex)
{
    return g && g->CellType() == TCellType::ctNode && static_cast<int>(g->CellValue()) == colIndex;
}

} // namespace

bool TExStringGrid::HasSubGroupOf(int colIndex)
{
    for (int r = FixedRows(); r < RowCount(); ++r)
        if (IsSubGroupHeader(NodeGraphic(r), colIndex)) return true;
    // A sub-group header inside a contracted group is hidden.
    for (int i = 0; i < NumHiddenRows(); ++i) {
        const rtl::TStringList* cells = FGridItems->Items(i)->Items();
        const auto* props = cells->Count() > 0 ? dynamic_cast<TCellProperties*>(cells->Objects(0)) : nullptr;
        if (props && IsSubGroupHeader(dynamic_cast<TCellGraphic*>(props->GraphicObject()), colIndex)) return true;
    }
    return false;
}

// The value of each sub-group header of the column goes back into the data
// rows of its sub-group, those of sub-groups nested in it too (rows outside
// every sub-group of the column, and a column never sub-grouped or already
// back, keep their cells); the headers and their summary rows go in one
// removal, and every node around them shrinks by them.  Rows hidden now are
// given their values too: they come back for the walk and hide again.
void TExStringGrid::SubUnGroup(int colIndex)
{
    // Column 0 sub-groups nothing: the nodes that keep 0 head the groups.
    RefuseRegroupInsideGrouping("sub-ungrouped");
    if (colIndex < 1 || !HasSubGroupOf(colIndex)) return;
    StructureChanging(FixedRows());
    // Each step may reach a handler that frees the grid: the steps end there.
    const rtl::TFreeWatch self(this);
    ExpandAll();
    if (self.Gone()) return;
    TGroupScope scope(*this, FIsGrouping);
    const std::vector<TUnGroupHidden> hidden = ShowHiddenRowsForUnGroup();
    auto hideAgain = rtl::OnScopeExitCallingOut([&] {
        if (!self.Gone()) HideRowsAfterUnGroup(hidden);
    });
    if (self.Gone()) return;
    std::vector<char> gone(static_cast<std::size_t>(RowCount()), 0);
    std::vector<int> headers;
    TOpenSubGroups subs;
    // The history's changes of a header's text live on in its rows: those
    // whose emptied cell takes the header's value.
    gridbase::ZAdiZaviDuraRavi* undo = UndoRedo() && UndoRedo()->Items()->Count() > 0 ? UndoRedo() : nullptr;
    std::vector<gridbase::ZAdiZaviDuraRavi::TRowSpread> spreads;
    // Without summary rows the rows added after the last row grouped belong
    // to no group, and to no sub-group either.
    const int lastGrouped = FGrouping->Summary() ? RowCount() : LastGroupedRow();
    for (int r = FixedRows(); r < RowCount() - FFixedFooters; ++r) {
        if (TCellGraphic* node = NodeGraphic(r)) {
            const int col = SubGroupColumnOf(node);
            if (col == 0) subs.GroupHeader();
            else subs.SubHeader(col, SubGroupValueOf(*this, node, r), GetNodeLevel(r));
            if (col != colIndex) continue;
            headers.push_back(r);
            gone[static_cast<std::size_t>(r)] = 1;
            if (undo) spreads.push_back({UndoRowName(r), colIndex + 1, colIndex, {}});
        } else if (IsSummary(r)) {
            // The column's summary rows go, also one whose header went.
            const int col = SummaryColumnOf(GetCellGraphic(0, r));
            subs.Summary(col);
            if (col == colIndex) gone[static_cast<std::size_t>(r)] = 1;
        } else if (r <= lastGrouped) {
            const bool empty = Cells(colIndex, r).empty();
            if (!subs.Fill(*this, r, colIndex)) return;
            if (!spreads.empty() && empty && !Cells(colIndex, r).empty()) spreads.back().Rows.push_back(r);
        }
    }
    if (undo) undo->SpreadRowChanges(spreads);
    ShrinkEnclosingNodes(*this, gone);
    for (int r : headers) {
        if (self.Gone()) return;
        RemoveNode(DisplayToRealRow(r));
    }
    std::vector<int> rows;
    for (int r = 0; r < static_cast<int>(gone.size()); ++r)
        if (gone[static_cast<std::size_t>(r)]) {
            if (!SplitRowMerges(*this, r)) return;
            rows.push_back(r);
        }
    if (!self.Gone()) RemoveRowSet(rows, true);
}

void TExStringGrid::SubGroupColumnsFollow(const std::function<int(int)>& newCol)
{
    if (FNumNodes == 0) return;
    // Sub-group headers and their summary rows keep their column the same way.
    const auto follow = [&](TCellGraphic* g) {
        const bool kept = g && (g->CellType() == TCellType::ctNode || g->CellType() == TCellType::ctSummary);
        const int col = kept ? SubGroupColumnOf(g) : 0;
        if (col > 0) g->SetCellValue(std::max(-1, newCol(col)));
    };
    for (int r = 0; r < RowCount(); ++r) follow(GetCellGraphic(0, r));
    for (int i = 0; i < NumHiddenRows(); ++i) {
        const rtl::TStringList* cells = FGridItems->Items(i)->Items();
        auto* props = cells->Count() > 0 ? dynamic_cast<TCellProperties*>(cells->Objects(0)) : nullptr;
        if (props) follow(dynamic_cast<TCellGraphic*>(props->GraphicObject()));
    }
}

// --- header texts under other writers ---------------------------------------------

// Every header node, shown or hidden, with the text its text column holds;
// with a range of display rows only the headers shown there.
void TExStringGrid::VisitHeaderTexts(const std::function<void(TCellGraphic&, const std::string&)>& visit,
                                     int fromRow, int toRow)
{
    const auto textOf = [](const TCellGraphic* node, int count, const auto& cell) {
        const int col = HeaderTextColumn(node);
        return col >= 0 && col < count ? cell(col) : std::string();
    };
    const bool all = fromRow < 0;
    for (int r = all ? 0 : fromRow; r <= (all ? RowCount() - 1 : std::min(toRow, RowCount() - 1)); ++r)
        if (TCellGraphic* node = NodeGraphic(r); node && node->CellVar().IsString())
            visit(*node, textOf(node, AllColCount(), [&](int c) { return Cells(c, r); }));
    if (!all) return;
    for (int i = 0; i < NumHiddenRows(); ++i) {
        const rtl::TStringList* cells = FGridItems->Items(i)->Items();
        auto* props = cells->Count() > 0 ? dynamic_cast<TCellProperties*>(cells->Objects(0)) : nullptr;
        auto* node = props ? dynamic_cast<TCellGraphic*>(props->GraphicObject()) : nullptr;
        if (node && node->CellType() == TCellType::ctNode && node->CellVar().IsString())
            visit(*node, textOf(node, cells->Count(), [&](int c) { return cells->Strings(c); }));
    }
}

bool TExStringGrid::CommitHeaderRenames(int fromRow, int toRow)
{
    if (!GroupedForCalls() || FNumNodes == 0) return false;
    VisitHeaderTexts([](TCellGraphic& node, const std::string& text) {
        node.SetCellVar(rtl::Variant(HeaderValue(&node, text)));
    }, fromRow, toRow);
    return true;
}

void TExStringGrid::NoteHeaderTexts(int fromRow, int toRow)
{
    VisitHeaderTexts([](TCellGraphic& node, const std::string& text) { node.SetCellText(text); }, fromRow, toRow);
}

// --- removals while grouped ----------------------------------------------------------

// A removal takes a header only with its whole group, sub-groups and
// summary row included, and a summary row only with its header: a header
// gone alone would leave its rows to the group above it, a summary gone
// alone would leave the rows after its group in it.  Anything else is
// refused whole, as is a removal reaching a fixed row.  While rows are
// hidden (a contracted group, a filter) no group can be told whole from
// the rows shown: a removal holding a header or summary row is refused.
bool TExStringGrid::RefusesGroupedRemoval(const std::vector<int>& rows)
{
    if (!GroupedForCalls() || rows.empty()) return false;
    if (rows.front() < FixedRows()) return true;
    std::vector<int> owned;
    for (int r : rows)
        if (GroupOwnsRow(r)) owned.push_back(r);
    if (owned.empty()) return false;
    if (NumHiddenRows() > 0) return true;
    const auto taken = [&rows](int from, int to) {
        return std::upper_bound(rows.begin(), rows.end(), to) - std::lower_bound(rows.begin(), rows.end(), from);
    };
    const int lastGrouped = FGrouping->Summary() ? RowCount() : LastGroupedRow();
    for (int r : owned) {
        const int header = IsNode(r) ? r : HeaderOfSummary(r);
        if (header < 0) continue;
        const int end = GroupRowsEnd(header, lastGrouped);
        if (taken(header, end) != end - header + 1) return true;
    }
    return false;
}

bool TExStringGrid::RefusesGroupedRemoval(int rowIndex, int rCount)
{
    if (!GroupedForCalls() || rCount <= 0) return false;
    std::vector<int> rows(static_cast<std::size_t>(rCount));
    std::iota(rows.begin(), rows.end(), rowIndex);
    return RefusesGroupedRemoval(rows);
}

int TExStringGrid::GroupRowsEnd(int aHeader, int lastGrouped)
{
    const int level = GetNodeLevel(aHeader), col = SubGroupColumnOf(NodeGraphic(aHeader));
    const int end = std::min(RowCount() - FFixedFooters - 1, std::max(aHeader, lastGrouped));
    for (int x = aHeader + 1; x <= end; ++x) {
        if (IsNode(x) && GetNodeLevel(x) <= level) return x - 1;
        if (IsSummary(x) && SummaryColumnOf(GetCellGraphic(0, x)) == col) return x;
    }
    return end;
}

// The nearest header above of the summary's column; a summary of its
// column, or for a sub-group's summary a group header, met first: none.
int TExStringGrid::HeaderOfSummary(int aRow)
{
    const int col = SummaryColumnOf(GetCellGraphic(0, aRow));
    for (int x = aRow - 1; x >= FixedRows(); --x) {
        if (TCellGraphic* node = NodeGraphic(x)) {
            const int nodeCol = SubGroupColumnOf(node);
            if (nodeCol == col) return x;
            if (nodeCol == 0) return -1;
        } else if (IsSummary(x) && SummaryColumnOf(GetCellGraphic(0, x)) == col) {
            return -1;
        }
    }
    return -1;
}

// A header shows its group's value (its node's) in whatever column the
// column calls took it to, where its own text column may now hold another
// column's cell: Undo or Redo writing over that value renames the group,
// its node taking the name at once.
void TExStringGrid::SetUndoText(int aCol, int aRow, const std::string& value)
{
    const TCellGraphic* node = GroupedForCalls() ? NodeGraphic(aRow) : nullptr;
    const bool shownValue = node && node->CellVar().IsString() && Cells(aCol, aRow) == node->CellVar().AsString();
    SetCellText(aCol, aRow, value);
    TCellGraphic* renamed = shownValue ? NodeGraphic(aRow) : nullptr;
    if (!renamed || Cells(aCol, aRow) != value) return;
    renamed->SetCellVar(rtl::Variant(value));
    if (aCol == HeaderTextColumn(renamed)) renamed->SetCellText(value);
}

bool TExStringGrid::RefusesNodeColumnCall(bool touchesColumn0) const
{
    return touchesColumn0 && FGroupColumn > 0 && !FIsGrouping;
}

// --- group calculations -------------------------------------------------------------

std::string TExStringGrid::GroupValue(int headerRow, int textCol)
{
    return HeaderValue(NodeGraphic(headerRow), Cells(textCol, headerRow));
}

// The last row of the group headed by node row r (with Summary its
// summary row): its span's end, or the row before the next node of its own
// or an outer level when that comes first (rows removed from a group leave
// its span as it was).
int TExStringGrid::GroupBlockEnd(int r, int span)
{
    const bool summary = FGrouping->Summary();
    const int end = std::min(SpanEnd(r, summary ? span : span - 1), RowCount() - 1);
    const int level = GetNodeLevel(r);
    for (int x = r + 1; x <= end; ++x)
        if (IsNode(x) && GetNodeLevel(x) <= level) return x - 1;
    return end;
}

// The grid's column calculations over the data rows of rows from..to: the
// header and summary rows of sub-groups among them count for nothing (the
// custom calculation is given the whole range).  Reads only: the value is
// written by WriteGroupCalc.
double TExStringGrid::GroupCalcValue(int colIndex, int method, int from, int to)
{
    std::vector<std::pair<int, int>> runs;  // the runs of data rows
    int count = 0;
    for (int x = from; x <= to; ++x) {
        if (IsNode(x) || IsSummary(x)) continue;
        if (runs.empty() || runs.back().second != x - 1) runs.emplace_back(x, x);
        else runs.back().second = x;
        ++count;
    }
    // Each run's calculation calls out per row: a handler that freed the
    // grid or changed its rows ends the value there (GroupCalc writes none).
    TCallOutWalk walk(*this);
    const auto over = [&](double (TExStringGrid::*calc)(int, int, int), const auto& join) {
        if (runs.empty()) return (this->*calc)(colIndex, from, to);
        double v = (this->*calc)(colIndex, runs[0].first, runs[0].second);
        for (std::size_t i = 1; i < runs.size() && !walk.Ended(); ++i)
            v = join(v, (this->*calc)(colIndex, runs[i].first, runs[i].second));
        return v;
    };
    const auto plus = [](double a, double b) { return a + b; };
    switch (method) {
    case 1: return over(&TExStringGrid::ColumnSum, plus);
    case 2: return count ? over(&TExStringGrid::ColumnSum, plus) / count : 0.0;
    case 3: return over(&TExStringGrid::ColumnMin, [](double a, double b) { return std::min(a, b); });
    case 4: return over(&TExStringGrid::ColumnMax, [](double a, double b) { return std::max(a, b); });
    case 5: return count;
    default: return ColumnCustomCalc(colIndex, from, to);
    }
}

void TExStringGrid::WriteGroupCalc(int colIndex, int method, int target, double value)
{
    TCellGraphic* header = NodeGraphic(target);
    const int textCol = header ? HeaderTextColumn(header) : -1;
    const std::string textBefore = textCol >= 0 && textCol < AllColCount() ? Cells(textCol, target) : std::string();
    // A name written since grouping is the group's value from now on: the
    // calculation may write over it.
    if (header && header->CellVar().IsString()) header->SetCellVar(rtl::Variant(HeaderValue(header, textBefore)));
    TCallOutWalk write(*this);
    if (method == 5) SetCellInteger(colIndex, target, static_cast<int>(value));
    else SetCellFloat(colIndex, target, value);
    if (write.Ended()) return;
    // A calculation written over a header's value (into its column, or one
    // its merged cell covers) is no rename of its group.
    if (header && textCol < AllColCount() && Cells(textCol, target) != textBefore)
        header->SetCellText(Cells(textCol, target));
}

void TExStringGrid::GroupCalc(int colIndex, int method)
{
    if (method < 1 || method > 6) return;
    // The groups are worked out from the stored cells: an open editor's
    // value goes in first.
    if (!CloseOpenEditors()) return;
    // Every group's value is worked out before any is written: a handler
    // asked for one (a custom calculation, a cell's shown text) that raises
    // leaves every group as it was, and one that reshapes the grid leaves
    // the rows it worked out from gone, so nothing is written.
    TCallOutWalk walk(*this);
    std::vector<std::pair<int, double>> values;  // (target row, value)
    int r = FixedRows();
    while (!walk.Ended() && r < RowCount()) {
        if (!IsNode(r) || GetNodeState(r)) {
            ++r;
            continue;
        }
        const int span = std::max(1, GetNodeSpan(r));
        const int end = GroupBlockEnd(r, span);
        // With Summary the block's last row must be its summary row.
        const bool summary = FGrouping->Summary();
        const int target = !summary ? r : end > r && IsSummary(end) ? end : -1;
        const int from = r + 1, to = summary ? end - 1 : end;
        if (target >= 0 && target < RowCount()) values.emplace_back(target, GroupCalcValue(colIndex, method, from, to));
        r = std::max(r + 1, end + 1);
    }
    // Each write tells the cell's handlers: one that frees or reshapes the
    // grid ends the writing.
    for (const auto& [target, value] : values) {
        if (walk.Ended()) return;
        WriteGroupCalc(colIndex, method, target, value);
    }
}

} // namespace grid
