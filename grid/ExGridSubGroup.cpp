// Sub-grouping of TExStringGrid: a second level of groups inside the
// groups, a header node over every run of equal values of a column within a
// group, and its taking back (SubUnGroup).
#include <algorithm>
#include <optional>
#include <unordered_map>

#include "grid/ExGrid.h"
#include "grid/ExGridGroupParts.h"
#include "grid/ExGridGroupSteps.h"
#include "grid/ExGridHiddenRows.h"
#include "grid/ExGridRunScopes.h"

namespace grid {

using namespace grouping;

void TExStringGrid::SubGroup(int colIndex)
{
    TGridGroupSteps(*this).SubGroup(colIndex);
}

void TExStringGrid::SubUnGroup(int colIndex)
{
    TGridGroupSteps(*this).SubUnGroup(colIndex);
}

namespace {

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

void TGridGroupSteps::SubGroup(int colIndex)
{
    // A column sub-grouped already holds its values in its headers: a second
    // sub-grouping would group the emptied cells and lose them.  The headers
    // hold the values in the next column: the last column has none.  Column
    // 0 holds the node buttons, and a group header's node keeps 0 where a
    // sub-group header's keeps its column.
    // The index is real (hidden columns count); a hidden column, or a
    // hidden next column that would hold the headers' values, is left.
    RefuseRegroupInsideGrouping("sub-grouped");
    if (colIndex < std::max(1, G.FixedCols()) || colIndex >= G.AllColCount() - 1 || G.IsHiddenColumn(colIndex) ||
        G.IsHiddenColumn(colIndex + 1) || G.FNumNodes == 0 || HasSubGroupOf(colIndex))
        return;
    G.StructureChanging(G.FixedRows());
    // Each step may reach a handler that frees the grid: the steps end there.
    const rtl::TFreeWatch self(&G);
    // The walk goes over shown rows: a contracted group's rows are shown
    // first, or they would stay outside every sub-group (and the walk would
    // take a group's header for a data row).
    G.ExpandAll();
    if (self.Gone()) return;
    {
        const TGroupLook look = TGroupLook::Of(*G.FGrouping);
        TGroupScope scope(G, G.FIsGrouping);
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
    if (!self.Gone() && G.FixedRows() < G.RowCount()) G.SetRow(G.FixedRows());
}

// The sub-groups: runs of equal values of the column among the data rows
// after the first header; every node row and summary row ends a run.  Each
// run knows the node it lies in.
std::vector<TGroupRun> TGridGroupSteps::SubGroupRuns(int colIndex)
{
    std::vector<TGroupRun> runs;
    const std::vector<int> parent = NodeParents(G);
    std::optional<std::string> prev;  // none after a node or summary row
    // Without summary rows the rows added after the last row grouped belong
    // to no group (UnGroup gives them no value): no sub-group takes theirs.
    const int lastGrouped = G.FGrouping->Summary() ? G.RowCount() : G.LastGroupedRow();
    for (int r = G.FixedRows() + 1; r < G.RowCount() - G.FFixedFooters; ++r) {
        if (r > lastGrouped) break;
        if (G.IsNode(r) || G.IsSummary(r)) {
            prev.reset();
            continue;
        }
        std::string v = G.Cells(colIndex, r);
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
// The new rows are named as they go in and the rows ledgered: a handler
// that raises, or moves, inserts, removes, hides or contracts rows at any
// step, stops the sub-grouping, taken back by the new rows' names.  The
// data rows' cells are emptied last, in one pass no handler hears of, once
// every step ran on the rows as ledgered: a sub-grouping taken back has
// emptied none.
void TGridGroupSteps::BuildSubGroups(int colIndex, const std::vector<TGroupRun>& runs, const TGroupLook& look)
{
    const std::vector<int> parent = NodeParents(G);
    std::vector<int> added(static_cast<std::size_t>(G.RowCount()), 0);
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
    GrowEnclosingNodes(G, parent, added);
    // Where the rows go while the rows stand as ledgered after the insertion.
    std::vector<int> placed;
    for (std::size_t i = 0; i < at.size(); ++i) placed.push_back(std::min(at[i], G.RowCount()) + static_cast<int>(i));
    const rtl::TFreeWatch self(&G);  // a handler told of the rows may free the grid
    TNamedRows named;
    TRowsLedger rows;
    const rtl::TRestoreWhileThere watched(self, G.FGroupRows, &rows);
    bool whole = false;
    try {
        G.InsertRowSet(at, afterAbove, true, &named);
        if (self.Gone()) return;
        if (G.StructureStamp() == named.Stamp) {
            LedgerRows(rows);
            whole = FillSubGroups(colIndex, runs, at, placed, look) && !self.Gone() && RowsStand(rows);
        }
    } catch (...) {
        if (self.Gone()) throw;
        TakeBackSubGroup(named, parent, added);
        throw;
    }
    if (self.Gone()) return;
    if (whole) EmptySubGroupedCells(colIndex, runs, placed, look);
    else TakeBackSubGroup(named, parent, added);
}

// A sub-grouping stopped half-way: the rows it put in (named) go, those a
// handler hid shown first, and every node around them shrinks back (by
// added[n] for node n where none went in).  A handler raising again here is
// not reported: the first exception, if any, is on its way.
void TGridGroupSteps::TakeBackSubGroup(const TNamedRows& named, const std::vector<int>& parent, std::vector<int> added)
{
    const rtl::TFreeWatch self(&G);
    try {
        const std::vector<int> placed = DropOwnNodes(named);
        if (self.Gone()) return;
        if (placed.empty()) {
            for (int& n : added) n = -n;
            GrowEnclosingNodes(G, parent, added);
            return;
        }
        std::vector<char> gone(static_cast<std::size_t>(G.RowCount()), 0);
        for (int r : placed) gone[static_cast<std::size_t>(r)] = 1;
        ShrinkEnclosingNodes(G, gone);
        for (int r : placed) {
            if (self.Gone() || !SplitRowMerges(G, r)) return;
            G.ClearRect(0, r, G.ColCount() - 1, r);
        }
        if (!self.Gone()) G.RemoveRowSet(placed, true);
    } catch (...) {
    }
}

// The new header and summary rows of the sub-groups (placed: their display
// rows) become nodes and summaries.  False where a handler freed the grid,
// cut the rows or changed them from the ledger.
bool TGridGroupSteps::FillSubGroups(int colIndex, const std::vector<TGroupRun>& runs, const std::vector<int>& at,
                                    const std::vector<int>& placed, const TGroupLook& look)
{
    const rtl::TFreeWatch self(&G);
    std::size_t k = 0;
    for (const TGroupRun& run : runs) {
        const int h = placed[k++];
        const int s = look.Summary ? placed[k++] : -1;
        if (self.Gone() || std::max(h, s) >= G.RowCount() - G.FFixedFooters || !RowsStand(*G.FGroupRows)) return false;
        // The new rows start at the level of the node they lie in; the
        // sub-group's node raises its rows by one.
        const int level = run.Parent >= 0 ? G.GetNodeLevel(RowAfterInserts(at, run.Parent)) : 0;
        if (!MakeSubGroup(colIndex, run, h, s, level, look)) return false;
    }
    return !self.Gone();
}

// The sub-grouped column's cells of every run's data rows emptied (their
// values stand in the headers), quietly: no handler hears of it.
void TGridGroupSteps::EmptySubGroupedCells(int colIndex, const std::vector<TGroupRun>& runs,
                                           const std::vector<int>& placed, const TGroupLook& look)
{
    const rtl::TFreeWatch self(&G);
    const rtl::TRestoreWhileThere quiet(self, G.FBlockCellChange, true);
    std::size_t k = 0;
    for (const TGroupRun& run : runs) {
        const int h = placed[k];
        k += look.Summary ? 2 : 1;
        for (int r = h + 1; r <= h + run.Count && r < G.RowCount() && !self.Gone(); ++r) G.SetCells(colIndex, r, "");
    }
}

// One sub-group: its header (row aHeader) a node over its rows holding their
// value, its summary row (aSummary, -1: none) marked.  False where a handler
// freed the grid, cut the rows or changed them from the ledger.
bool TGridGroupSteps::MakeSubGroup(int colIndex, const TGroupRun& run, int aHeader, int aSummary, int level,
                                   const TGroupLook& look)
{
    for (int r : {aHeader, aSummary})
        if (r >= 0 && level > 0 &&
            !GroupRowStepsRun(r, {[&] {
                G.SetCellLook(0, r, [level](TCellProperties& p) { p.SetNodeLevel(level); });
            }}))
            return false;
    const auto keepValue = [&] {
        if (TCellGraphic* g = G.NodeGraphic(aHeader)) {
            g->SetCellValue(colIndex);
            g->SetCellVar(rtl::Variant(run.Value));
            g->SetCellText(run.Value);
            g->SetCellErrFrom(aSummary >= 0 ? 1 : 0);
        }
    };
    const bool header =
        GroupRowStepsRun(aHeader,
                         {[&] { G.AddNode(G.DisplayToRealRow(aHeader), run.Count + 1 + (aSummary >= 0 ? 1 : 0)); },
                          keepValue, [&] { G.SetCells(colIndex + 1, aHeader, run.Value); }}) &&
        StyleSubGroupRow(colIndex, aHeader, true, look);
    if (!header || aSummary < 0) return header;
    return GroupRowStepsRun(aSummary, {[&] { G.MarkSummaryRow(G.DisplayToRealRow(aSummary), colIndex); }}) &&
           StyleSubGroupRow(colIndex, aSummary, false, look);
}

// A sub-group header (or summary row): with MergeHeader (MergeSummary) the
// cells after the sub-group column become one with the cell colours, else
// the row colours.  False where a handler freed the grid or cut the row.
bool TGridGroupSteps::StyleSubGroupRow(int colIndex, int aRow, bool header, const TGroupLook& look)
{
    const TGroupLook::TRowLook& row = look.Row(header);
    return row.Merged ? MergeGroupRow(colIndex + 1, aRow, G.ColCount() - 1 - colIndex, row) : ColourGroupRow(aRow, row);
}

// No data row to sub-group: the last row gets a header of its own that
// takes its value.
void TGridGroupSteps::SubGroupLastRow(int colIndex, const TGroupLook& look)
{
    const int h = G.RowCount() - G.FFixedFooters - 1;
    if (h <= G.FixedRows() || G.IsSummary(h)) return;
    const auto keepValue = [&] {
        if (TCellGraphic* g = G.NodeGraphic(h)) {
            g->SetCellValue(colIndex);
            g->SetCellVar(rtl::Variant(G.Cells(colIndex, h + 1)));
            g->SetCellText(G.Cells(colIndex, h + 1));
            g->SetCellErrFrom(look.Summary ? 1 : 0);
        }
    };
    const bool header = GroupRowStepsRun(h,
                                    {[&] { G.InsertChildRow(G.DisplayToRealRow(h), 0); },
                                     [&] { G.AddNode(G.DisplayToRealRow(h), 2); }, keepValue,
                                     [&] { G.SetCells(colIndex + 1, h, G.Cells(colIndex, h + 1)); },
                                     [&] { G.SetCells(colIndex, h + 1, ""); }}) &&
                        StyleSubGroupRow(colIndex, h, true, look);
    if (!header || !look.Summary) return;
    if (GroupRowStepsRun(h + 1, {[&] { G.InsertChildRow(G.DisplayToRealRow(h + 1), 1); }}) &&
        GroupRowStepsRun(h + 2, {[&] { G.MarkSummaryRow(G.DisplayToRealRow(h + 2), colIndex); }}))
        StyleSubGroupRow(colIndex, h + 2, false, look);
}

namespace {

bool IsSubGroupHeader(const TCellGraphic* g, int colIndex)
{
    return g && g->CellType() == TCellType::ctNode && static_cast<int>(g->CellValue()) == colIndex;
}

} // namespace

bool TGridGroupSteps::HasSubGroupOf(int colIndex)
{
    for (int r = G.FixedRows(); r < G.RowCount(); ++r)
        if (IsSubGroupHeader(G.NodeGraphic(r), colIndex)) return true;
    // A sub-group header inside a contracted group is hidden.
    for (int i = 0; i < G.NumHiddenRows(); ++i) {
        const rtl::TStringList* cells = G.FGridItems->Items(i)->Items();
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
void TGridGroupSteps::SubUnGroup(int colIndex)
{
    // Column 0 sub-groups nothing: the nodes that keep 0 head the groups.
    RefuseRegroupInsideGrouping("sub-ungrouped");
    if (colIndex < 1 || !HasSubGroupOf(colIndex)) return;
    G.StructureChanging(G.FixedRows());
    // Each step may reach a handler that frees the grid: the steps end there.
    const rtl::TFreeWatch self(&G);
    G.ExpandAll();
    if (self.Gone()) return;
    TGroupScope scope(G, G.FIsGrouping);
    const std::vector<TUnGroupHidden> hidden = ShowHiddenRowsForUnGroup();
    auto hideAgain = rtl::OnScopeExitCallingOut([&] {
        if (!self.Gone()) HideRowsAfterUnGroup(hidden);
    });
    if (self.Gone()) return;
    std::vector<char> gone(static_cast<std::size_t>(G.RowCount()), 0);
    std::vector<int> headers;
    TOpenSubGroups subs;
    // The history's changes of a header's text live on in its rows: those
    // whose emptied cell takes the header's value.
    gridbase::ZAdiZaviDuraRavi* undo = G.UndoRedo() && G.UndoRedo()->Items()->Count() > 0 ? G.UndoRedo() : nullptr;
    std::vector<gridbase::ZAdiZaviDuraRavi::TRowSpread> spreads;
    // Without summary rows the rows added after the last row grouped belong
    // to no group, and to no sub-group either.
    const int lastGrouped = G.FGrouping->Summary() ? G.RowCount() : G.LastGroupedRow();
    for (int r = G.FixedRows(); r < G.RowCount() - G.FFixedFooters; ++r) {
        if (TCellGraphic* node = G.NodeGraphic(r)) {
            const int col = SubGroupColumnOf(node);
            if (col == 0) subs.GroupHeader();
            else subs.SubHeader(col, SubGroupValueOf(G, node, r), G.GetNodeLevel(r));
            if (col != colIndex) continue;
            headers.push_back(r);
            gone[static_cast<std::size_t>(r)] = 1;
            if (undo) spreads.push_back({G.UndoRowName(r), colIndex + 1, colIndex, {}});
        } else if (G.IsSummary(r)) {
            // The column's summary rows go, also one whose header went.
            const int col = SummaryColumnOf(G.GetCellGraphic(0, r));
            subs.Summary(col);
            if (col == colIndex) gone[static_cast<std::size_t>(r)] = 1;
        } else if (r <= lastGrouped) {
            const bool empty = G.Cells(colIndex, r).empty();
            if (!subs.Fill(G, r, colIndex)) return;
            if (!spreads.empty() && empty && !G.Cells(colIndex, r).empty()) spreads.back().Rows.push_back(r);
        }
    }
    if (undo) undo->SpreadRowChanges(spreads);
    ShrinkEnclosingNodes(G, gone);
    for (int r : headers) {
        if (self.Gone()) return;
        G.RemoveNode(G.DisplayToRealRow(r));
    }
    std::vector<int> rows;
    for (int r = 0; r < static_cast<int>(gone.size()); ++r)
        if (gone[static_cast<std::size_t>(r)]) {
            if (!SplitRowMerges(G, r)) return;
            rows.push_back(r);
        }
    if (!self.Gone()) G.RemoveRowSet(rows, true);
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

} // namespace grid
