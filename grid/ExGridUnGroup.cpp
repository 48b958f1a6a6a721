// Ungrouping of TExStringGrid: the grouped column back where it stood, each
// data row given its group's value (and its sub-groups'), the header and
// summary rows out.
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

void TExStringGrid::UnGroup()
{
    TGridGroupSteps(*this).UnGroup();
}

namespace {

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

} // namespace

void TGridGroupSteps::UnGroup()
{
    RefuseRegroupInsideGrouping("ungrouped");
    if (G.FGroupColumn <= 0) return;
    G.StructureChanging(G.FixedRows());
    const rtl::TFreeWatch self(&G);  // a handler told of the removed rows may free the grid
    TakeBackStep(G.FTakeBackRaise, [this] { G.ExpandAll(); });
    if (self.Gone()) return;
    {
        TGroupScope scope(G, G.FIsGrouping);
        // The rows hidden now (by a filter, a narrowing or a caller; header
        // rows of groups and sub-groups among them) are walked as the shown
        // ones: they come back for the walk and the data rows among them
        // hide again after it.
        std::vector<TUnGroupHidden> hidden;
        TakeBackStep(G.FTakeBackRaise, [&] { hidden = ShowHiddenRowsForUnGroup(); });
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
        TakeBackStep(G.FTakeBackRaise, [&] { HideRowsAfterUnGroup(hidden); });
    }
    if (!self.Gone()) G.Invalidate();
}

// UnGroup's steps: the column back, the headers' values back in the data
// rows, the header and summary rows out.  Each may reach a handler that
// frees the grid: the steps end there.  Rows a handler of the column's
// put-back hid are walked too (hidden: those to hide again after).
void TGridGroupSteps::UnGroupSteps(std::vector<TUnGroupHidden>& hidden)
{
    if (!PutGroupColumnBack()) return;
    // A grouping taken back goes on over a handler's raise (FTakeBackRaise).
    bool stands = true;
    TakeBackStep(G.FTakeBackRaise, [&] { stands = ShowRowsHiddenSince(hidden); });
    if (!stands) return;
    std::optional<std::vector<int>> gone;
    TakeBackStep(G.FTakeBackRaise, [&] { gone = WriteGroupValuesBack(hidden); });
    if (!gone) return;
    // Once the header rows are out the grid is ungrouped, also when a
    // handler told of their removal raises.
    const rtl::TFreeWatch self(&G);
    auto ungrouped = rtl::OnScopeExit([this, &self] {
        if (!self.Gone()) G.FGroupColumn = -1;
    });
    TakeBackStep(G.FTakeBackRaise, [&] { G.RemoveRowSet(*gone, true); });
}

// The grouped column back, whole or not at all: a handler raising on the
// way (or making a call the grid refuses) leaves the grid grouped as before,
// the column out again, for a later UnGroup to put it back once.  False
// where a handler freed the grid.
bool TGridGroupSteps::PutGroupColumnBack()
{
    const rtl::TFreeWatch self(&G);
    const int columns = G.AllColCount();
    bool toldBack = false;
    try {
        return ReinsertGroupColumn(toldBack);
    } catch (...) {
        if (self.Gone()) throw;
        TakeGroupColumnOut(columns, toldBack);
        throw;
    }
}

// The column put back goes again (toldBack: the history was told it is
// back).  A handler raising again here is not reported: the first
// exception is on its way.
void TGridGroupSteps::TakeGroupColumnOut(int columnsBefore, bool toldBack)
{
    try {
        if (G.AllColCount() <= columnsBefore) return;
        if (gridbase::ZAdiZaviDuraRavi* undo = G.UndoRedo(); undo && toldBack) undo->ColumnSetAside(G.FGroupColumn);
        G.RemoveCols(G.FGroupColumn, 1);
    } catch (...) {
    }
}

// Rows a handler hid since the walk's rows were shown (a row hidden, a group
// contracted) are shown for the walk as well: each gets its value back.
// Those a handler hid itself (not by a contraction, whose node goes) hide
// again after.  False where a handler freed the grid.
bool TGridGroupSteps::ShowRowsHiddenSince(std::vector<TUnGroupHidden>& hidden)
{
    if (G.NumHiddenRows() == 0) return true;
    const rtl::TFreeWatch self(&G);
    const std::vector<TUnGroupHidden> since = ShowHiddenRowsForUnGroup();
    if (self.Gone()) return false;
    for (const TUnGroupHidden& h : since)
        if (h.Level != kNodeHiddenLevel) hidden.push_back(h);
    return true;
}

// The grouped column back where column calls made while grouped left its
// place, with its width, caption, footer text and footer calculation.
// False where a handler freed the grid.
bool TGridGroupSteps::ReinsertGroupColumn(bool& toldBack)
{
    G.FGroupColumn = std::clamp(G.FGroupColumn, 1, G.AllColCount());
    const rtl::TFreeWatch self(&G);
    // A grouping taken back goes on over a handler's raise once the column
    // is in (FTakeBackRaise); one that kept it out leaves the grid grouped.
    const int columns = G.AllColCount();
    TakeBackStep(G.FTakeBackRaise, [this] { G.InsertCols(G.FGroupColumn, 1); });
    if (self.Gone() || (G.FTakeBackRaise && G.AllColCount() <= columns)) return false;
    if (gridbase::ZAdiZaviDuraRavi* undo = G.UndoRedo()) undo->ColumnBack(G.FGroupColumn);
    toldBack = true;
    TakeBackStep(G.FTakeBackRaise, [this] { G.SetColWidths(G.RealToDisplayCol(G.FGroupColumn), G.FGroupWidth); });
    if (self.Gone()) return false;
    // Row 0 is the header row also while every data row is cut (the grid
    // then holds it lowered from fixed until rows come back).
    if (G.FixedRows() > 0 || G.FFixedRowsLowered > 0)
        TakeBackStep(G.FTakeBackRaise, [this] { G.SetCells(G.FGroupColumn, 0, G.FGroupCaption); });
    if (self.Gone()) return false;
    const int footer = GroupFooterRow();
    if (footer < 0) return true;
    TakeBackStep(G.FTakeBackRaise, [&] { G.SetCells(G.FGroupColumn, footer, G.FGroupFooter); });
    if (self.Gone()) return false;
    if (G.FGroupFooterCalc != static_cast<int>(gridbase::TColumnCalcType::acNONE))
        if (TCellProperties* props = G.GetCellProperties(G.FGroupColumn, footer))
            props->SetCalcType(static_cast<gridbase::TColumnCalcType>(G.FGroupFooterCalc));
    return !self.Gone();
}

// The row whose grouped cell the footer text is: the footer row it came
// from, wherever that stands and whatever the grid's footer settings (an
// Assign copies the grouping, not the footers), or the last row while
// footers are on (-1: none).
int TGridGroupSteps::GroupFooterRow()
{
    const int keyed = G.FGroupFooterKey != 0 ? G.UndoRowOf(G.FGroupFooterKey) : -1;
    if (keyed >= 0) return keyed;
    // A row the grouping took as data (a copy's, whose footers are its own)
    // keeps its value.
    return G.FFixedFooters > 0 && !GroupedDataRow(G.RowCount() - 1) ? G.RowCount() - 1 : -1;
}

bool TGridGroupSteps::GroupedDataRow(int r) const
{
    const TRowState* s = G.FindRowState(r);
    return s && G.FGroupKept.Grouped(s->Key) && !G.IsNode(r) && !G.IsSummary(r);
}

// The rows UnGroup gives values back to end above the footer rows, past
// those the grouping took as data rows (a copy standing under another
// grid's footer count holds its data rows there).
int TGridGroupSteps::GroupedRowsEnd()
{
    const int footer = GroupFooterRow();
    int end = G.RowCount() - G.FFixedFooters;
    while (end < G.RowCount() && end != footer && GroupedDataRow(end)) ++end;
    return end;
}

// Each data row gets the value of the header above it (a row hidden before
// the grouping the value it kept); the header and summary rows are emptied
// of what grouping put on them and returned for one removal.  The emptied
// rows are told of once, when they go: a handler raising at an emptying
// would leave the grid half ungrouped.  None where a handler of a cell's
// look freed the grid.
std::optional<std::vector<int>> TGridGroupSteps::WriteGroupValuesBack(const std::vector<TUnGroupHidden>& hidden)
{
    std::unordered_map<unsigned, const std::string*> kept;
    for (const TUnGroupHidden& h : hidden)
        if (h.Kept) kept.emplace(h.Key, &h.Value);
    for (const auto& [key, own] : G.FGroupKept.OwnValues()) kept.emplace(key, &own);
    const int textCol = G.FGroupColumn == 1 ? 2 : 1;
    std::vector<int> gone;
    std::string value;
    // Without summary rows the groups end with the last row grouped: rows
    // added after it belong to none.
    // A footer row among the data rows now (ReinsertGroupColumn gave it its
    // text); not a row that kept its own value, under a copy's footer count.
    const auto keptRow = [&](int r) {
        const TRowState* s = kept.empty() ? nullptr : G.FindRowState(r);
        return s && kept.count(s->Key) != 0;
    };
    int footer = GroupFooterRow();
    if (G.FGroupFooterKey == 0 && footer >= 0 && keptRow(footer)) footer = -1;
    // (Data rows under the footer count, a copy's, are grouped ones.)
    int end = GroupedRowsEnd();
    while (end < G.RowCount() && end != footer && (GroupedDataRow(end) || keptRow(end))) ++end;
    const int lastGrouped = G.FGrouping->Summary()                ? G.RowCount()
                            : end > G.RowCount() - G.FFixedFooters ? end - 1
                                                                : G.LastGroupedRow();
    TOpenSubGroups subs;
    // The levels as grouped: each header's removal lowers those after it.
    const std::vector<int> levels = NodeLevels();
    const rtl::TFreeWatch self(&G);
    const rtl::TRestoreWhileThere quiet(self, G.FBlockCellChange, true);
    // The history's changes of a header's text live on in its rows.
    gridbase::ZAdiZaviDuraRavi* undo = G.UndoRedo() && G.UndoRedo()->Items()->Count() > 0 ? G.UndoRedo() : nullptr;
    std::vector<gridbase::ZAdiZaviDuraRavi::TRowSpread> spreads;
    // The group header's spread, or none (a plain index: the compiler takes an
    // optional one here for read before it is set).
    constexpr std::size_t noSpread = static_cast<std::size_t>(-1);
    std::size_t groupSpread = noSpread;
    std::unordered_map<int, std::size_t> subSpreads;  // a sub-grouped column's last header's
    // Row 0 keeps the captions also while every data row is cut (its fixed
    // state lowered until rows come back).
    for (int r = std::max(G.FixedRows(), G.FFixedRowsLowered); r < end; ++r) {
        if (self.Gone()) return std::nullopt;
        if (TCellGraphic* node = G.NodeGraphic(r)) {
            if (const int col = SubGroupColumnOf(node)) {
                subs.SubHeader(col, SubGroupValueOf(G, node, r), levels[static_cast<std::size_t>(r)]);
                if (undo && col > 0) {
                    subSpreads[col] = spreads.size();
                    spreads.push_back({G.UndoRowName(r), col + 1, col, {}});
                }
            } else {
                value = GroupValue(r, textCol);
                subs.GroupHeader();
                if (undo) {
                    spreads.push_back({G.UndoRowName(r), textCol, G.FGroupColumn, {}});
                    groupSpread = spreads.size() - 1;
                }
            }
            G.RemoveNode(G.DisplayToRealRow(r));
        } else if (G.IsSummary(r)) {
            // A group's summary row ends its group: rows added after it
            // belong to none.
            const int col = SummaryColumnOf(G.GetCellGraphic(0, r));
            if (subs.Summary(col) && col == 0) {
                value.clear();
                groupSpread = noSpread;
            }
        } else if (r == footer) {
            continue;
        } else {
            const TRowState* state = kept.empty() ? nullptr : G.FindRowState(r);
            const auto own = state ? kept.find(state->Key) : kept.end();
            // A row hidden before the grouping keeps its own value and
            // stood in its group while grouped.
            const bool ownValue = own != kept.end();
            const bool inAGroup = ownValue || r <= lastGrouped;
            G.SetCells(G.FGroupColumn, r, ownValue ? *own->second : inAGroup ? value : std::string());
            if (self.Gone()) return std::nullopt;
            if (groupSpread != noSpread && inAGroup && !ownValue) spreads[groupSpread].Rows.push_back(r);
            if (inAGroup && !FillSubValues(G, subs, r, undo ? &subSpreads : nullptr, spreads)) return std::nullopt;
            continue;
        }
        if (self.Gone() || !SplitRowMerges(G, r)) return std::nullopt;
        G.ClearRect(0, r, G.ColCount() - 1, r);
        gone.push_back(r);
    }
    if (self.Gone()) return std::nullopt;
    if (undo) undo->SpreadRowChanges(spreads);
    return gone;
}

// The node level of every display row (-1: no node).
std::vector<int> TGridGroupSteps::NodeLevels()
{
    std::vector<int> levels(static_cast<std::size_t>(G.RowCount()), -1);
    for (int r = 0; r < G.RowCount(); ++r) levels[static_cast<std::size_t>(r)] = G.GetNodeLevel(r);
    return levels;
}

// Shows every hidden row for UnGroup's walk; each is known by the key that
// travels with its row, with the level that hid it and the grouped column's
// cell it kept when it was hidden before the grouping.
std::vector<TGridGroupSteps::TUnGroupHidden> TGridGroupSteps::ShowHiddenRowsForUnGroup()
{
    std::vector<TUnGroupHidden> rows;
    if (G.NumHiddenRows() == 0) return rows;
    std::vector<std::pair<int, TGridItem*>> items;  // (real row, item)
    for (int i = 0; i < G.NumHiddenRows(); ++i)
        items.emplace_back(G.FGridItems->Items(i)->Idx(), G.FGridItems->Items(i));
    std::sort(items.begin(), items.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& [real, item] : items)
        rows.push_back({static_cast<unsigned>(real), item->Level(), item->HasGroupValue(), item->GroupValue()});
    const rtl::TFreeWatch self(&G);  // a handler told of the rows shown may free the grid
    G.UnHideRowsAll();
    if (self.Gone()) return rows;
    // Every row is shown: a real row is its display row.
    for (TUnGroupHidden& h : rows) h.Key = G.RowKey(static_cast<int>(h.Key));
    return rows;
}

// The data rows ShowHiddenRowsForUnGroup showed hide again in one pass,
// each at the level that hid it (the header and summary rows UnGroup or
// SubUnGroup removed went).
void TGridGroupSteps::HideRowsAfterUnGroup(const std::vector<TUnGroupHidden>& hidden)
{
    if (hidden.empty()) return;
    std::unordered_map<unsigned, const TUnGroupHidden*> known;
    for (const TUnGroupHidden& h : hidden) known.emplace(h.Key, &h);
    std::vector<int> rows;
    std::vector<const TUnGroupHidden*> how;
    for (int r = 0; r < G.RowCount(); ++r) {
        const TRowState* state = G.FindRowState(r);
        const auto at = state ? known.find(state->Key) : known.end();
        if (at == known.end()) continue;
        rows.push_back(r);
        how.push_back(at->second);
    }
    G.HideDisplayRows(rows);
    // Every row was shown: the display rows hidden are their real rows.  A
    // row hidden before the grouping keeps its value of the grouped column
    // (SubUnGroup hides it again inside the groups).
    for (std::size_t k = 0; k < rows.size(); ++k)
        if (TGridItem* item = G.FGridItems->ItemOfRow(rows[k])) {
            item->SetLevel(how[k]->Level);
            if (how[k]->Kept) item->SetGroupValue(how[k]->Value);
        }
}

} // namespace grid
