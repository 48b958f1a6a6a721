// The parts Group, UnGroup, SubGroup and SubUnGroup share
// (ExGridGroup.cpp, ExGridUnGroup.cpp, ExGridSubGroup.cpp): the grouping's
// update scope, the sub-groups open along a walk, and what a header's node
// keeps.
#pragma once

#include <algorithm>
#include <exception>
#include <functional>
#include <string>
#include <vector>

#include "grid/ExGrid.h"
#include "grid/ExGridSteps.h"
#include "platform/rtl/Destruction.h"
#include "platform/rtl/ScopeGuard.h"

namespace grid::grouping {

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

// The column a summary row keeps: the one of the sub-group it closes, 0 for
// a group's own.
inline int SummaryColumnOf(const TCellGraphic* summary) { return summary ? static_cast<int>(summary->CellValue()) : 0; }

// A sub-group header's node keeps its column (a group header's keeps 0; a
// removed column leaves -1) and its value, which column calls may move away
// from the header's own cells.
inline int SubGroupColumnOf(const TCellGraphic* node) { return node ? static_cast<int>(node->CellValue()) : 0; }

// A header's value: the node keeps it against column calls, whole-column
// writers and group calculations (the text they last left in the header's
// text column is the node's CellText); a text written there since (the
// user renamed the group in its cell) is the value.
inline std::string HeaderValue(const TCellGraphic* node, const std::string& text)
{
    if (!node || !node->CellVar().IsString()) return text;
    const bool renamed = !text.empty() && text != node->CellText();
    return renamed ? text : node->CellVar().AsString();
}

inline std::string SubGroupValueOf(TExStringGrid& g, const TCellGraphic* node, int row)
{
    const int col = SubGroupColumnOf(node);
    return HeaderValue(node, col > 0 && col + 1 < g.AllColCount() ? g.Cells(col + 1, row) : std::string());
}

// The column a header shows its value in while grouped: a group's the
// first after the nodes, a sub-group's the one after its column (-1 once
// its column went).
inline int HeaderTextColumn(const TCellGraphic* node)
{
    const int col = SubGroupColumnOf(node);
    return col > 0 ? col + 1 : col < 0 ? -1 : 1;
}

// Every merged block over the row split (a header or summary row about to
// be emptied and go: its merges may have moved with column calls, and a
// block from a data row above may cover it, whose text then stays in that
// data row).  False where a handler told of a split freed the grid.
inline bool SplitRowMerges(TExStringGrid& g, int row)
{
    const rtl::TFreeWatch self(&g);
    for (int c = 0; !self.Gone() && c < g.AllColCount(); ++c)
        if (row < g.RowCount() && (g.IsMergedCell(c, row) || !g.IsBaseCell(c, row))) g.SplitCells(c, row);
    return !self.Gone();
}

} // namespace grid::grouping
