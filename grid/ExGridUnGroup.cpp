// Ungrouping of TExStringGrid: the grouped column back where it stood, each
// data row given its group's value (and its sub-groups'), the header and
// summary rows out.
#include <algorithm>
#include <optional>
#include <unordered_map>

#include "grid/ExGrid.h"
#include "grid/ExGridGroupParts.h"
#include "grid/ExGridHiddenRows.h"
#include "grid/ExGridRunScopes.h"

namespace grid {

using namespace grouping;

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

void TExStringGrid::UnGroup()
{
    RefuseRegroupInsideGrouping("ungrouped");
    if (FGroupColumn <= 0) return;
    StructureChanging(FixedRows());
    const rtl::TFreeWatch self(this);  // a handler told of the removed rows may free the grid
    TakeBackStep(FTakeBackRaise, [this] { ExpandAll(); });
    if (self.Gone()) return;
    {
        TGroupScope scope(*this, FIsGrouping);
        // The rows hidden now (by a filter, a narrowing or a caller; header
        // rows of groups and sub-groups among them) are walked as the shown
        // ones: they come back for the walk and the data rows among them
        // hide again after it.
        std::vector<TUnGroupHidden> hidden;
        TakeBackStep(FTakeBackRaise, [&] { hidden = ShowHiddenRowsForUnGroup(); });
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
        TakeBackStep(FTakeBackRaise, [&] { HideRowsAfterUnGroup(hidden); });
    }
    if (!self.Gone()) Invalidate();
}

// UnGroup's steps: the column back, the headers' values back in the data
// rows, the header and summary rows out.  Each may reach a handler that
// frees the grid: the steps end there.  Rows a handler of the column's
// put-back hid are walked too (hidden: those to hide again after).
void TExStringGrid::UnGroupSteps(std::vector<TUnGroupHidden>& hidden)
{
    if (!PutGroupColumnBack()) return;
    // A grouping taken back goes on over a handler's raise (FTakeBackRaise).
    bool stands = true;
    TakeBackStep(FTakeBackRaise, [&] { stands = ShowRowsHiddenSince(hidden); });
    if (!stands) return;
    std::optional<std::vector<int>> gone;
    TakeBackStep(FTakeBackRaise, [&] { gone = WriteGroupValuesBack(hidden); });
    if (!gone) return;
    // Once the header rows are out the grid is ungrouped, also when a
    // handler told of their removal raises.
    const rtl::TFreeWatch self(this);
    auto ungrouped = rtl::OnScopeExit([this, &self] {
        if (!self.Gone()) FGroupColumn = -1;
    });
    TakeBackStep(FTakeBackRaise, [&] { RemoveRowSet(*gone, true); });
}

// The grouped column back, whole or not at all: a handler raising on the
// way (or making a call the grid refuses) leaves the grid grouped as before,
// the column out again, for a later UnGroup to put it back once.  False
// where a handler freed the grid.
bool TExStringGrid::PutGroupColumnBack()
{
    const rtl::TFreeWatch self(this);
    const int columns = AllColCount();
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
void TExStringGrid::TakeGroupColumnOut(int columnsBefore, bool toldBack)
{
    try {
        if (AllColCount() <= columnsBefore) return;
        if (gridbase::ZAdiZaviDuraRavi* undo = UndoRedo(); undo && toldBack) undo->ColumnSetAside(FGroupColumn);
        RemoveCols(FGroupColumn, 1);
    } catch (...) {
    }
}

// Rows a handler hid since the walk's rows were shown (a row hidden, a group
// contracted) are shown for the walk as well: each gets its value back.
// Those a handler hid itself (not by a contraction, whose node goes) hide
// again after.  False where a handler freed the grid.
bool TExStringGrid::ShowRowsHiddenSince(std::vector<TUnGroupHidden>& hidden)
{
    if (NumHiddenRows() == 0) return true;
    const rtl::TFreeWatch self(this);
    const std::vector<TUnGroupHidden> since = ShowHiddenRowsForUnGroup();
    if (self.Gone()) return false;
    for (const TUnGroupHidden& h : since)
        if (h.Level != kNodeHiddenLevel) hidden.push_back(h);
    return true;
}

// The grouped column back where column calls made while grouped left its
// place, with its width, caption, footer text and footer calculation.
// False where a handler freed the grid.
bool TExStringGrid::ReinsertGroupColumn(bool& toldBack)
{
    FGroupColumn = std::clamp(FGroupColumn, 1, AllColCount());
    const rtl::TFreeWatch self(this);
    // A grouping taken back goes on over a handler's raise once the column
    // is in (FTakeBackRaise); one that kept it out leaves the grid grouped.
    const int columns = AllColCount();
    TakeBackStep(FTakeBackRaise, [this] { InsertCols(FGroupColumn, 1); });
    if (self.Gone() || (FTakeBackRaise && AllColCount() <= columns)) return false;
    if (gridbase::ZAdiZaviDuraRavi* undo = UndoRedo()) undo->ColumnBack(FGroupColumn);
    toldBack = true;
    TakeBackStep(FTakeBackRaise, [this] { SetColWidths(RealToDisplayCol(FGroupColumn), FGroupWidth); });
    if (self.Gone()) return false;
    // Row 0 is the header row also while every data row is cut (the grid
    // then holds it lowered from fixed until rows come back).
    if (FixedRows() > 0 || FFixedRowsLowered > 0)
        TakeBackStep(FTakeBackRaise, [this] { SetCells(FGroupColumn, 0, FGroupCaption); });
    if (self.Gone()) return false;
    const int footer = GroupFooterRow();
    if (footer < 0) return true;
    TakeBackStep(FTakeBackRaise, [&] { SetCells(FGroupColumn, footer, FGroupFooter); });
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
    return s && FGroupKept.Grouped(s->Key) && !IsNode(r) && !IsSummary(r);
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
    for (const auto& [key, own] : FGroupKept.OwnValues()) kept.emplace(key, &own);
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

} // namespace grid
