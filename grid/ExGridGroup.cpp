// Grouping of TExStringGrid: a header node over every run of equal values
// of a column (the column itself goes, its value stands in the header), an
// optional summary row after each group, and the group calculations written
// into headers or summary rows.  Ungrouping: ExGridUnGroup.cpp; the second
// level inside the groups: ExGridSubGroup.cpp.
#include <algorithm>
#include <cmath>
#include <functional>
#include <numeric>
#include <optional>
#include <unordered_map>

#include "grid/ExGrid.h"
#include "grid/ExGridGroupParts.h"
#include "grid/ExGridGroupSteps.h"
#include "grid/ExGridRunScopes.h"
#include "grid/ExGridHiddenRows.h"
#include "grid/ExGridSortJournal.h"
#include "grid/ExGridSortSteps.h"
#include "platform/rtl/Strings.h"

namespace grid {

using namespace grouping;

void TExStringGrid::Group(int colIndex)
{
    TGridGroupSteps(*this).Group(colIndex);
}

void TExStringGrid::GroupCalc(int colIndex, int method)
{
    TGridGroupSteps(*this).GroupCalc(colIndex, method);
}

// Each step may reach a handler that frees the grid, cuts its rows off or
// (in Group) moves, inserts, removes, hides or shows rows: whether every
// step ran and the grid stands after them.
bool TGridGroupSteps::GroupRowStepsRun(int aRow, std::initializer_list<std::function<void()>> steps)
{
    const rtl::TFreeWatch self(&G);
    const auto stands = [&] {
        return !self.Gone() && aRow < G.RowCount() && (!G.FGroupRows || RowsStand(*G.FGroupRows));
    };
    for (const std::function<void()>& step : steps) {
        if (!stands()) return false;
        step();
    }
    return stands();
}

// The rows between the fixed rows and the footers are ledgered (the
// others keep no key: a keyed footer row would count as grouped data).
void TGridGroupSteps::LedgerRows(TRowsLedger& rows)
{
    rows.Keys.clear();
    rows.Keys.push_back(static_cast<unsigned>(G.RowCount()));
    for (int r = G.FixedRows(); r < G.RowCount() - G.FFixedFooters; ++r) rows.Keys.push_back(G.RowKey(r));
    rows.Stamp = G.StructureStamp();
}

bool TGridGroupSteps::RowsStand(TRowsLedger& rows)
{
    if (G.StructureStamp() == rows.Stamp) return true;
    const int first = G.FixedRows(), end = G.RowCount() - G.FFixedFooters;
    if (rows.Keys.empty() || rows.Keys[0] != static_cast<unsigned>(G.RowCount()) ||
        rows.Keys.size() != static_cast<std::size_t>(std::max(0, end - first)) + 1)
        return false;
    for (int r = first; r < end; ++r)
        if (const TRowState* s = G.FindRowState(r); !s || s->Key != rows.Keys[static_cast<std::size_t>(r - first) + 1])
            return false;
    rows.Stamp = G.StructureStamp();
    return true;
}

void TExStringGrid::SetGroupColumn(int value)
{
    if (value == -1) UnGroup();
    else if (value > 0) Group(value);
}

void TGridGroupSteps::Group(int colIndex)
{
    // A column that does not exist groups nothing (and leaves nothing for
    // UnGroup to take back); the index is real, so the columns hidden count,
    // and a hidden column, which UnGroup would give back shown, is left.
    // Column 0 holds the nodes (and UnGroup gives back columns from 1 on):
    // it is never grouped on, also with no fixed column.
    if (colIndex < std::max(1, G.FixedCols()) || colIndex >= G.AllColCount() || G.IsHiddenColumn(colIndex)) return;
    // A grouping under way refuses a regrouping first (its own message);
    // grouping sorts, and puts rows in among those a sort under way holds.
    RefuseRegroupInsideGrouping("grouped");
    TGridSortSteps(G).RefuseSortInsideSort();
    const rtl::TFreeWatch self(&G);
    if (G.FGroupColumn != -1) G.UnGroup();
    if (self.Gone()) return;  // a handler told of the removed rows freed the grid
    // A grid whose rows are all hidden shows an empty row, or its header
    // rows alone, no longer fixed: no row to group either.
    if (G.RowCount() - G.FixedRows() - G.FFixedFooters <= 0 || G.IsPlaceholderRow(G.FixedRows()) ||
        G.FFixedRowsLowered > G.FixedRows())
        return;
    // Grouping reaches every data row: the first place it changes.
    G.StructureChanging(G.FixedRows());
    // UnGroup takes every node row for a group header and removes it: the
    // grid's own nodes end first, their rows shown and kept as data rows; a
    // grouping taken back gives them back.
    const TOwnNodes nodes = EndOwnNodes();
    if (self.Gone()) return;
    bool takenBack = false;
    std::exception_ptr raised;  // a handler's, while the grouping was taken back
    try {
        GroupRun(colIndex, takenBack, raised);
    } catch (...) {
        if (takenBack && !self.Gone()) GiveOwnNodesBack(nodes);
        throw;
    }
    if (self.Gone()) return;  // a handler of the grouping freed the grid
    if (takenBack) {
        const std::exception_ptr again = GiveOwnNodesBack(nodes);
        if (raised || again) std::rethrow_exception(raised ? raised : again);
        return;
    }
    G.KeyGroupedRows();
    // Keyed after the grouped rows: a footer row is in no group.
    G.FGroupFooterKey = G.FFixedFooters > 0 ? G.UndoRowName(G.RowCount() - 1) : 0;
    if (G.FixedRows() < G.RowCount()) G.SetRow(G.FixedRows());
}

// Group's run in its scope: the steps, and where a handler stopped them the
// grouping taken back (takenBack; raised: a handler's raise on the way
// back).  A grouping a handler stops half-way is taken back whole: the
// rows it put in go, the column stays, the rows lose the order its sort
// gave them (the journal, undone after the rows are out).  The caller's
// sort column comes back after that: the exchanges undone are of the
// grouped column (a single-column sort moved its cells alone).
void TGridGroupSteps::GroupRun(int colIndex, bool& takenBack, std::exception_ptr& raised)
{
    const rtl::TFreeWatch self(&G);
    TGroupScope scope(G, G.FIsGrouping);
    const int sortColumn = G.FSortSettings->Column(), columns = G.AllColCount(), rows = G.RowCount();
    const auto sortColumnBack = rtl::OnScopeExit([&] {
        if (takenBack && !self.Gone()) G.FSortSettings->SetColumn(sortColumn);
    });
    TExStringGrid::TSortJournal sorted(G);
    // Its exchanges are undone on the grouped column, which the column's
    // removal may have taken from the sort settings.
    const auto groupedColumn = rtl::OnScopeExit([&] {
        if (takenBack && !self.Gone()) G.FSortSettings->SetColumn(colIndex);
    });
    std::vector<int> placed;
    TNamedRows named;
    bool whole = true;
    try {
        whole = GroupSteps(colIndex, placed, named);
    } catch (...) {
        if (self.Gone()) throw;
        takenBack = true;
        TakeBackGroup(placed, named, columns, rows);
        throw;
    }
    if (whole) {
        sorted.Finish();
    } else if (!self.Gone()) {
        // A handler reshaped the rows under the grouping: its rows, all
        // in, are found again by their names.
        takenBack = true;
        raised = TakeBackGroup(placed, named, columns, -1);
    }
}

// The grid's own nodes ended, all their rows shown, and what a grouping
// taken back needs to give them back (see TOwnNodes).  A node inside a
// contracted one comes back expanded.
TOwnNodes TGridGroupSteps::EndOwnNodes()
{
    TOwnNodes own;
    if (G.FNumNodes <= 0) return own;
    std::vector<int> contracted;
    for (int r = 0; r < G.RowCount(); ++r)
        if (G.IsNode(r) && G.GetNodeState(r)) contracted.push_back(G.DisplayToRealRow(r));
    const rtl::TFreeWatch self(&G);
    G.ExpandAll();
    if (self.Gone()) return own;
    for (int r = 0; r < G.RowCount(); ++r)
        if (G.IsNode(r)) {
            const int real = G.DisplayToRealRow(r);
            own.Nodes.push_back({real, G.GetNodeSpan(r),
                                 std::find(contracted.begin(), contracted.end(), real) != contracted.end()});
        }
    G.RemoveAllNodes();
    if (self.Gone()) return own;
    for (int r = 0; r < G.RowCount(); ++r) own.Keys.push_back(G.RowKey(r));
    return own;
}

// The nodes EndOwnNodes ended, back where the rows stand as they stood then
// (else they stay ended), the contracted ones contracted, the inner ones
// first.  Every node is given back whatever a handler raised on the way:
// the first raise is returned.
std::exception_ptr TGridGroupSteps::GiveOwnNodesBack(const TOwnNodes& own)
{
    std::exception_ptr raised;
    if (own.Nodes.empty() || G.FGroupColumn != -1 || G.RowCount() != static_cast<int>(own.Keys.size())) return raised;
    for (int r = 0; r < G.RowCount(); ++r)
        if (G.RowKey(r) != own.Keys[static_cast<std::size_t>(r)]) return raised;
    const rtl::TFreeWatch self(&G);
    for (const TOwnNodes::TNode& node : own.Nodes)
        if (!self.Gone()) TakeBackStep(&raised, [&] { G.AddNode(node.Row, node.Span); });
    for (auto it = own.Nodes.rbegin(); it != own.Nodes.rend(); ++it)
        if (it->Contracted && !self.Gone()) TakeBackStep(&raised, [&] { G.ContractNode(it->Row); });
    return raised;
}

// A grouping, ungrouping or sub-grouping under way has header rows among
// the data rows and goes on over them: one of its handlers regrouping the
// grid is refused (as a sort is), the grid left to the call under way.
// The grouping's own taking back ungroups.
void TGridGroupSteps::RefuseRegroupInsideGrouping(const char* what)
{
    if (G.FIsGrouping && !std::exchange(G.FTakingBackGroup, false))
        throw ZEziDoroZezuz(std::string("The grid cannot be ") + what + " while it is being grouped");
}

// Group's steps: the column's settings kept for UnGroup, the rows sorted
// by it (AutoSortForGrouping), the header and summary rows in (placed: the
// display rows they went to; named: their names), the column out and the
// rows merged.  False where a handler moved, inserted, removed, hid or
// showed rows during the sort or at any step after: the grouping stops
// there, to be taken back.
bool TGridGroupSteps::GroupSteps(int colIndex, std::vector<int>& placed, TNamedRows& named)
{
    G.FGroupColumn = colIndex;
    // The column is real; its width is kept by the column shown.
    G.FGroupWidth = G.ColWidths(G.RealToDisplayCol(colIndex));
    G.FGroupCaption = G.FixedRows() > 0 ? G.Cells(colIndex, 0) : std::string();
    G.FGroupFooter = G.FFixedFooters > 0 ? G.Cells(colIndex, G.RowCount() - 1) : std::string();
    const TCellProperties* footer = G.FFixedFooters > 0 ? G.FindCellProperties(colIndex, G.RowCount() - 1) : nullptr;
    G.FGroupFooterCalc = static_cast<int>(footer ? footer->CalcType() : gridbase::TColumnCalcType::acNONE);
    // The rows get the look the grouping starts with.
    const TGroupLook look = TGroupLook::Of(*G.FGrouping);
    if (G.FSortSettings->AutoSortForGrouping()) {
        const TGroupSortEnd sorted = SortForGrouping(colIndex);
        if (sorted == TGroupSortEnd::GridGone) return true;
        // No groups over rows left half sorted: the grouping is taken back.
        if (sorted == TGroupSortEnd::Stopped) return false;
    }
    // Each step may reach a handler that frees the grid (the steps end
    // there) or reshapes the rows: every step checks them as ledgered.
    const rtl::TFreeWatch self(&G);
    TRowsLedger rows;
    const rtl::TRestoreWhileThere watched(self, G.FGroupRows, &rows);
    if (!BuildGroups(colIndex, placed, named, rows, look)) return false;
    if (self.Gone()) return true;
    G.KeepHiddenGroupValues(colIndex);
    KeepGroupValuesByKey(colIndex);
    // The history's changes of the column wait for UnGroup to give it back.
    if (gridbase::ZAdiZaviDuraRavi* undo = G.UndoRedo()) undo->ColumnSetAside(colIndex);
    G.RemoveCols(colIndex, 1);
    if (self.Gone()) return true;
    return RowsStand(rows) && MergeGroupRows(look);
}

// Every shown data row's value of the column, kept by its key while the
// column is out: a grouping taken back after a handler moved its header
// rows gives each row its own value, wherever it stands (UnGroup's own
// values; a grouping that ends whole forgets them).
void TGridGroupSteps::KeepGroupValuesByKey(int colIndex)
{
    G.FGroupKept.ForgetOwnValues();
    for (int r = G.FixedRows(); r < G.RowCount() - G.FFixedFooters; ++r)
        if (!G.IsNode(r) && !G.IsSummary(r)) G.FGroupKept.KeepOwnValue(G.RowKey(r), G.Cells(colIndex, r));
}

// The rows sorted by the grouped column, equal values kept together by
// their texts; or why not: a handler of the sort freed the grid, or
// reshaped the rows (the sort stopped where it stood, or they stood sorted
// and a handler told of the row changed them after).
TGridGroupSteps::TGroupSortEnd TGridGroupSteps::SortForGrouping(int colIndex)
{
    const rtl::TFreeWatch self(&G);
    G.FSortSettings->SetColumn(colIndex);
    const rtl::TRestoreWhileThere byText(self, G.FSortTiesByText, true);
    const rtl::TRestoreWhileThere own(self, G.FSortingForGrouping, true);
    G.FSortRowsKept = true;
    G.FSortEndStamp = G.FStructureStamp;
    G.QSort();
    if (self.Gone()) return TGroupSortEnd::GridGone;
    // A handler told of the row once the rows stood (OnRowChanged) may have
    // reshaped them too: a row put in among a run would part its value.
    return G.FSortRowsKept && G.FStructureStamp == G.FSortEndStamp ? TGroupSortEnd::Sorted : TGroupSortEnd::Stopped;
}

// After a failed Group: the grid as it was before it.  Once the column is
// out the grouping is whole but for its merges, and UnGroup gives all back;
// before, the rows grouping put in (if they went in; rowsBefore -1: they
// did) go again.  A handler raising again on the way stops no step: each
// runs, and the first such raise is returned (the caller passes on its own
// first).  The grid is left grouped only where UnGroup could not put the
// column back (a later UnGroup does), never ungrouped with the column out.
std::exception_ptr TGridGroupSteps::TakeBackGroup(std::vector<int> placed, const TNamedRows& named,
                                                  int columnsBefore, int rowsBefore)
{
    const rtl::TFreeWatch self(&G);  // a handler told of the removed rows may free the grid
    std::exception_ptr raised;
    const rtl::TRestoreWhileThere held(self, G.FTakeBackRaise, &raised);
    if (G.AllColCount() < columnsBefore) {
        const rtl::TRestoreWhileThere back(self, G.FTakingBackGroup, true);
        TakeBackStep(&raised, [this] { G.UnGroup(); });
    } else {
        TakeBackOwnRows(std::move(placed), named, rowsBefore);
        if (self.Gone()) return raised;
        G.FGroupColumn = -1;
    }
    if (!self.Gone() && G.FGroupColumn == -1) G.FGroupKept.ForgetOwnValues();
    return raised;
}

// The header and summary rows Group put in, taken out again while the
// column is still in (each step runs, whatever a handler raised before).
// Named rows are found again, those a handler hid shown to go.
void TGridGroupSteps::TakeBackOwnRows(std::vector<int> placed, const TNamedRows& named, int rowsBefore)
{
    const rtl::TFreeWatch self(&G);
    if (!named.Names.empty()) {
        TakeBackStep(G.FTakeBackRaise, [&] { DropOwnNodes(named); });
        if (self.Gone()) return;
        placed = OwnRowsFound(named);
        rowsBefore = -1;
    }
    for (int r : placed)
        if (!self.Gone() && G.IsNode(r)) TakeBackStep(G.FTakeBackRaise, [&] { G.RemoveNode(G.DisplayToRealRow(r)); });
    for (int r : placed)
        if (!self.Gone()) TakeBackStep(G.FTakeBackRaise, [&] { G.ClearRect(0, r, G.ColCount() - 1, r); });
    if (!self.Gone() && G.RowCount() > rowsBefore)
        TakeBackStep(G.FTakeBackRaise, [&] { G.RemoveRowSet(placed, true); });
    if (self.Gone()) return;
    if (gridbase::ZAdiZaviDuraRavi* undo = G.UndoRedo()) undo->ColumnBack(G.FGroupColumn);
}

// The display rows of the named rows (in order, those removed left out),
// each hidden one shown first.  Nothing where a handler freed the grid.
std::vector<int> TGridGroupSteps::ShowOwnRowsFound(const TNamedRows& named)
{
    const rtl::TFreeWatch self(&G);  // a handler told of a row shown may free the grid
    for (unsigned name : named.Names) {
        if (self.Gone()) return {};
        if (G.UndoRowOf(name) == TExStringGrid::kUndoRowHidden) G.UnHideRow(G.FRealRowOfKey[name]);
    }
    if (self.Gone()) return {};
    return OwnRowsFound(named);
}

std::vector<int> TGridGroupSteps::OwnRowsFound(const TNamedRows& named)
{
    std::vector<int> placed;
    for (unsigned name : named.Names)
        if (const int r = G.UndoRowOf(name); r >= 0) placed.push_back(r);
    std::sort(placed.begin(), placed.end());
    return placed;
}

// The named rows shown (ShowOwnRowsFound) lose their nodes, each found by
// its name: a node's removal shows the rows a contraction (a handler's)
// hid under it, which moves the display rows after it.  The display rows
// of the named rows then.
std::vector<int> TGridGroupSteps::DropOwnNodes(const TNamedRows& named)
{
    const rtl::TFreeWatch self(&G);
    if (ShowOwnRowsFound(named).empty()) return {};
    for (unsigned name : named.Names) {
        if (self.Gone()) return {};
        if (const int r = G.UndoRowOf(name); r >= 0 && G.IsNode(r)) G.RemoveNode(G.DisplayToRealRow(r));
    }
    return self.Gone() ? std::vector<int>() : OwnRowsFound(named);
}

// The runs of equal values of the column among the data rows.
std::vector<TGroupRun> TGridGroupSteps::GroupRunsOf(int colIndex)
{
    std::vector<TGroupRun> runs;
    std::optional<std::string> prev;  // none before the first row
    for (int a = G.FixedRows(); a < G.RowCount() - G.FFixedFooters; ++a) {
        std::string v = G.Cells(colIndex, a);
        if (v != prev) runs.push_back({a, 0, v, -1});
        ++runs.back().Count;
        prev = std::move(v);
    }
    // A handler asked for a text may have cut rows off: the runs end at the
    // rows left.
    const int end = G.RowCount() - G.FFixedFooters;
    while (!runs.empty() && runs.back().First >= end) runs.pop_back();
    if (!runs.empty()) runs.back().Count = std::min(runs.back().Count, end - runs.back().First);
    return runs;
}

// The runs of equal values of the column become groups: every header row,
// and with Summary every summary row (each group's after it), goes in with
// one insertion (named: their names); then each header becomes a node over
// its run.  False where a handler reshaped the rows (placed: where the new
// rows stand now).  The rows are ledgered once in (rows).
bool TGridGroupSteps::BuildGroups(int colIndex, std::vector<int>& placed, TNamedRows& named, TRowsLedger& rows,
                                  const TGroupLook& look)
{
    const int textCol = colIndex == 1 ? 2 : 1;
    const std::vector<TGroupRun> runs = GroupRunsOf(colIndex);
    if (runs.empty()) {
        G.AddNode(G.DisplayToRealRow(G.FixedRows()), G.RowCount() - G.FFixedFooters - G.FixedRows());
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
        at.push_back(G.RowCount() - G.FFixedFooters);
        afterAbove.push_back(1);
    }
    // Where the rows go, known before they go in (a handler told of the
    // insertion may raise before InsertRowSet returns).
    placed.clear();
    for (std::size_t i = 0; i < at.size(); ++i) placed.push_back(std::min(at[i], G.RowCount()) + static_cast<int>(i));
    const rtl::TFreeWatch self(&G);
    // The new rows are named as they go in: a handler told of them, or of a
    // later step, that moved, inserted, removed or hid rows moved the
    // structure's stamp on, and they are found again by their names.
    G.InsertRowSet(at, afterAbove, true, &named);
    if (self.Gone()) return true;
    if (G.StructureStamp() != named.Stamp) return NewRowsStand(named, rows, placed);
    LedgerRows(rows);
    // A handler told of a row's change may free the grid: the groups whose
    // rows are gone are not made.
    const auto stands = [this, &self, &placed, &rows](std::size_t k) {
        return !self.Gone() && RowsStand(rows) && placed[k] < G.RowCount() - G.FFixedFooters;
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
bool TGridGroupSteps::NewRowsStand(const TNamedRows& named, TRowsLedger& rows, std::vector<int>& placed)
{
    if (!rows.Keys.empty() && RowsStand(rows)) return true;
    placed.clear();
    for (unsigned name : named.Names)
        if (const int r = G.UndoRowOf(name); r >= 0) placed.push_back(r);
    std::sort(placed.begin(), placed.end());
    return false;
}

// A header row becomes the node over its run, keeping the run's value and
// showing it in the text column, coloured unless merged (the merged cell
// gets the colours).  False where a handler freed the grid or cut the row.
bool TGridGroupSteps::MakeGroupHeader(int aRow, const TGroupRun& run, int textCol, const TGroupLook& look)
{
    const auto keepValue = [&] {
        // The node keeps the group's value for UnGroup: while grouped, column
        // calls may move or remove the header's text column, and a group
        // calculation may be written over it.
        if (TCellGraphic* node = G.NodeGraphic(aRow)) {
            node->SetCellVar(rtl::Variant(run.Value));
            node->SetCellText(run.Value);
        }
    };
    return GroupRowStepsRun(aRow, {[&] { G.AddNode(G.DisplayToRealRow(aRow), run.Count + 1); }, keepValue,
                                     [&] { G.SetCells(textCol, aRow, run.Value); }}) &&
           (look.Header.Merged || ColourGroupRow(aRow, look.Header));
}

// Marks a group's summary row and gives it the summary colours (unless it
// is merged: the merged cell gets them).  False where a handler freed the
// grid or cut the row.
bool TGridGroupSteps::StyleGroupSummary(int aRow, const TGroupLook& look)
{
    return GroupRowStepsRun(aRow, {[&] { G.MarkSummaryRow(G.DisplayToRealRow(aRow)); }}) &&
           (look.SummaryRow.Merged || ColourGroupRow(aRow, look.SummaryRow));
}

// A header's or summary row's colours on the whole row.
bool TGridGroupSteps::ColourGroupRow(int aRow, const TGroupLook::TRowLook& look)
{
    return GroupRowStepsRun(aRow,
                       {[&] { if (look.Color != gui::clNone) G.SetRowColor(aRow, look.Color); },
                        [&] { if (look.ColorTo != gui::clNone) G.SetRowColorTo(aRow, look.ColorTo); },
                        [&] { if (look.TextColor != gui::clNone) G.SetRowFontColor(aRow, look.TextColor); }});
}

// A header's or summary row's cells from aCol on become one (span: how many,
// none for less than 1) with its colours.
bool TGridGroupSteps::MergeGroupRow(int aCol, int aRow, int span, const TGroupLook::TRowLook& look)
{
    return GroupRowStepsRun(aRow,
                       {[&] { if (span >= 1) G.MergeCells(aCol, aRow, span, 1); },
                        [&] { if (look.Color != gui::clNone) G.SetCellColor(aCol, aRow, look.Color); },
                        [&] { if (look.ColorTo != gui::clNone) G.SetCellColorTo(aCol, aRow, look.ColorTo); },
                        [&] { if (look.TextColor != gui::clNone) G.SetCellFontColor(aCol, aRow, look.TextColor); }});
}

// MergeHeader (and MergeSummary with Summary): a header's (summary's)
// cells from column 1 become one cell with the header (summary) colours.
// False where a handler reshaped the rows (a freed grid: true, nothing to
// take back).
bool TGridGroupSteps::MergeGroupRows(const TGroupLook& look)
{
    const bool headers = look.Header.Merged, summaries = look.SummaryRow.Merged && look.Summary;
    if (!headers && !summaries) return true;
    const rtl::TFreeWatch self(&G);  // a handler told of a merge may free the grid
    for (int r = G.FixedRows(); !self.Gone() && r < G.RowCount() - G.FFixedFooters; ++r) {
        const bool header = headers && G.IsNode(r);
        if ((header || (summaries && G.IsSummary(r))) && G.ColCount() > 1 &&
            !MergeGroupRow(1, r, G.ColCount() - 1, look.Row(header)))
            return self.Gone() || !G.FGroupRows || RowsStand(*G.FGroupRows);
    }
    return true;
}

void TExStringGrid::KeyGroupedRows()
{
    for (int r = FixedRows(); r < RowCount() - FFixedFooters; ++r)
        if (!IsNode(r) && !IsSummary(r)) RowKey(r);
    FGroupKept.Start(FNextRowKey);
}

// A row hidden before the grouping, shown while grouped, keeps the value of
// the grouped column it kept hidden: UnGroup gives it back, wherever the
// row stands then.
void TExStringGrid::KeepOwnGroupValue(int aRow, const std::string& value)
{
    if (FGroupColumn > 0 && aRow >= 0 && aRow < RowCount()) FGroupKept.KeepOwnValue(RowKey(aRow), value);
}

int TExStringGrid::LastGroupedRow() const
{
    if (!FGroupKept.Known()) return RowCount();
    // A group whose rows all went keeps its header last: the rows put
    // right under it are in that group.
    for (int r = RowCount() - FFixedFooters - 1; r >= FixedRows(); --r)
        if (const TRowState* s = FindRowState(r); (s && FGroupKept.Grouped(s->Key)) || IsNode(r))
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

std::string TGridGroupSteps::GroupValue(int headerRow, int textCol)
{
    return HeaderValue(G.NodeGraphic(headerRow), G.Cells(textCol, headerRow));
}

// The last row of the group headed by node row r (with Summary its
// summary row): its span's end, or the row before the next node of its own
// or an outer level when that comes first (rows removed from a group leave
// its span as it was).
int TGridGroupSteps::GroupBlockEnd(int r, int span)
{
    const bool summary = G.FGrouping->Summary();
    const int end = std::min(SpanEnd(r, summary ? span : span - 1), G.RowCount() - 1);
    const int level = G.GetNodeLevel(r);
    for (int x = r + 1; x <= end; ++x)
        if (G.IsNode(x) && G.GetNodeLevel(x) <= level) return x - 1;
    return end;
}

// The grid's column calculations over the data rows of rows from..to: the
// header and summary rows of sub-groups among them count for nothing (the
// custom calculation is given the whole range).  Reads only: the value is
// written by WriteGroupCalc.
double TGridGroupSteps::GroupCalcValue(int colIndex, int method, int from, int to)
{
    std::vector<std::pair<int, int>> runs;  // the runs of data rows
    int count = 0;
    for (int x = from; x <= to; ++x) {
        if (G.IsNode(x) || G.IsSummary(x)) continue;
        if (runs.empty() || runs.back().second != x - 1) runs.emplace_back(x, x);
        else runs.back().second = x;
        ++count;
    }
    // Each run's calculation calls out per row: a handler that freed the
    // grid or changed its rows ends the value there (GroupCalc writes none).
    TCallOutWalk walk(G);
    const auto over = [&](double (TExStringGrid::*calc)(int, int, int), const auto& join) {
        if (runs.empty()) return (G.*calc)(colIndex, from, to);
        double v = (G.*calc)(colIndex, runs[0].first, runs[0].second);
        for (std::size_t i = 1; i < runs.size() && !walk.Ended(); ++i)
            v = join(v, (G.*calc)(colIndex, runs[i].first, runs[i].second));
        return v;
    };
    const auto plus = [](double a, double b) { return a + b; };
    switch (method) {
    case 1: return over(&TExStringGrid::ColumnSum, plus);
    case 2: return count ? over(&TExStringGrid::ColumnSum, plus) / count : 0.0;
    case 3: return over(&TExStringGrid::ColumnMin, [](double a, double b) { return std::min(a, b); });
    case 4: return over(&TExStringGrid::ColumnMax, [](double a, double b) { return std::max(a, b); });
    case 5: return count;
    default: return G.ColumnCustomCalc(colIndex, from, to);
    }
}

void TGridGroupSteps::WriteGroupCalc(int colIndex, int method, int target, double value)
{
    TCellGraphic* header = G.NodeGraphic(target);
    const int textCol = header ? HeaderTextColumn(header) : -1;
    const std::string textBefore = textCol >= 0 && textCol < G.AllColCount() ? G.Cells(textCol, target) : std::string();
    // A name written since grouping is the group's value from now on: the
    // calculation may write over it.
    if (header && header->CellVar().IsString()) header->SetCellVar(rtl::Variant(HeaderValue(header, textBefore)));
    TCallOutWalk write(G);
    if (method == 5) G.SetCellInteger(colIndex, target, static_cast<int>(value));
    else G.SetCellFloat(colIndex, target, value);
    if (write.Ended()) return;
    // A calculation written over a header's value (into its column, or one
    // its merged cell covers) is no rename of its group.
    if (header && textCol < G.AllColCount() && G.Cells(textCol, target) != textBefore)
        header->SetCellText(G.Cells(textCol, target));
}

void TGridGroupSteps::GroupCalc(int colIndex, int method)
{
    if (method < 1 || method > 6) return;
    // The groups are worked out from the stored cells: an open editor's
    // value goes in first.
    if (!G.CloseOpenEditors()) return;
    // Every group's value is worked out before any is written: a handler
    // asked for one (a custom calculation, a cell's shown text) that raises
    // leaves every group as it was, and one that reshapes the grid leaves
    // the rows it worked out from gone, so nothing is written.
    TCallOutWalk walk(G);
    std::vector<std::pair<int, double>> values;  // (target row, value)
    int r = G.FixedRows();
    while (!walk.Ended() && r < G.RowCount()) {
        if (!G.IsNode(r) || G.GetNodeState(r)) {
            ++r;
            continue;
        }
        const int span = std::max(1, G.GetNodeSpan(r));
        const int end = GroupBlockEnd(r, span);
        // With Summary the block's last row must be its summary row.
        const bool summary = G.FGrouping->Summary();
        const int target = !summary ? r : end > r && G.IsSummary(end) ? end : -1;
        const int from = r + 1, to = summary ? end - 1 : end;
        if (target >= 0 && target < G.RowCount())
            values.emplace_back(target, GroupCalcValue(colIndex, method, from, to));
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
