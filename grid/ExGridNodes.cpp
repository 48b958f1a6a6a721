// Nodes of TExStringGrid: collapsible row groups.  A node row carries a
// ctNode graphic in column 0 (span in real rows in CellIndex, contracted flag in
// CellBoolean, sub-node count in CellErrFrom); every row of a group has its
// nesting depth in the NodeLevel of column 0's properties.  Contracting
// hides the group's other rows with the hidden-row store, expanding shows
// them again.  Operations said to take a real row count hidden rows.
#include <algorithm>
#include <climits>
#include <cstdint>

#include "grid/ExGrid.h"
#include "grid/ExGridHiddenRows.h"
#include "grid/ExGridMergeKeep.h"
#include "grid/ExGridNodeSteps.h"
#include "platform/gui/Forms.h"
#include "platform/rtl/Destruction.h"
#include "platform/rtl/Format.h"

namespace grid {

namespace {

bool IsNodeGraphic(const TCellGraphic* g) { return g && g->CellType() == TCellType::ctNode; }

// The displayed row of real row aRow, or -1 for a row out of the grid or
// hidden: a node call on a hidden row changes nothing (the row's display
// index is that of the shown row after it, whose node it would change).
int ShownRow(const TExStringGrid& g, int aRow)
{
    if (aRow < 0 || aRow >= g.TotalRowCount() || g.IsHiddenRow(aRow)) return -1;
    return g.RealToDisplayRow(aRow);
}

} // namespace

int SpanEnd(int from, int count)
{
    const long long end = static_cast<long long>(from) + count;
    return static_cast<int>(std::clamp<long long>(end, INT_MIN, INT_MAX));
}

TCellGraphic* TExStringGrid::NodeGraphic(int aRow)
{
    if (aRow < 0 || aRow >= RowCount()) return nullptr;
    TCellGraphic* g = GetCellGraphic(0, aRow);
    return IsNodeGraphic(g) ? g : nullptr;
}

bool TExStringGrid::IsNode(int aRow) const
{
    return const_cast<TExStringGrid*>(this)->NodeGraphic(aRow) != nullptr;
}

bool TExStringGrid::IsSummary(int aRow) const
{
    if (aRow < 0 || aRow >= RowCount()) return false;
    TCellGraphic* g = const_cast<TExStringGrid*>(this)->GetCellGraphic(0, aRow);
    return g && g->CellType() == TCellType::ctSummary;
}

// Grouping's nodes and summary rows are its own while grouped: a caller's
// node or summary mark on any row would be taken for a header at UnGroup.
void TExStringGrid::AddNode(int aRow, int span)
{
    const int d = ShownRow(*this, aRow);
    if (d < 0 || d >= RowCount() || GroupedForCalls()) return;
    TCellGraphic* g = CreateCellGraphic(0, d);
    if (!g) return;
    g->SetCellType(TCellType::ctNode);
    g->SetCellIndex(TGridNodeSteps(*this).RealSpan(d, span));
    g->SetCellBoolean(false);
    g->SetCellErrFrom(0);
    g->SetCellAngle(d);
    g->SetCellHAlign(TCellHAlign::haBeforeText);
    g->SetCellVAlign(TCellVAlign::vaCenter);
    g->SetCellVar(rtl::Variant(-1));
    for (int r = d; r < std::min(SpanEnd(d, span), RowCount()); ++r)
        if (!SetCellLook(0, r, [](TCellProperties& p) { p.SetNodeLevel(p.NodeLevel() + 1); })) return;
    // Rows hidden inside the group belong to it as well: shown again, they
    // draw their tree lines at the group's level.
    const int real = DisplayToRealRow(d);
    const int last = SpanEnd(real - 1, g->CellIndex());  // the span's last real row
    TGridNodeSteps(*this).ShiftHiddenNodeLevels(real + 1, last, 1);
    if (FNumNodes == 0) RepaintCol(0);
    ++FNumNodes;
    if (Col() == 0 && ColCount() > 1) SetCol(1);
}

void TExStringGrid::RemoveNode(int aRow)
{
    const int d = ShownRow(*this, aRow);
    if (!NodeGraphic(d) || GroupedForCalls()) return;
    ExpandNodeRows(aRow);
    // The node's rows by its real span: a contracted node inside it keeps
    // its rows hidden, and the shown rows after the span stay as they are.
    const int real = DisplayToRealRow(d);
    const int last = SpanEnd(real - 1, NodeGraphic(d)->CellIndex());  // the span's last real row
    for (int r = d; r < RowCount() && DisplayToRealRow(r) <= last; ++r)
        if (TCellProperties* p = FindCellProperties(0, r)) p->SetNodeLevel(std::max(0, p->NodeLevel() - 1));
    TGridNodeSteps(*this).ShiftHiddenNodeLevels(real + 1, last, -1);
    DropCellGraphic(0, d);
    FNumNodes = std::max(0, FNumNodes - 1);
}

bool TExStringGrid::GroupOwnsRow(int aRow)
{
    if (!GroupedForCalls() || aRow < 0 || aRow >= RowCount()) return false;
    const TCellGraphic* g = GetCellGraphic(0, aRow);
    return IsNodeGraphic(g) || (g && g->CellType() == TCellType::ctSummary);
}

// While grouped a row move keeps every row's group: the fixed rows and the
// fixed footers stay out of it, a header or summary row stays with its
// rows, and a data row goes to a place as deep in the groups as its own (in
// a group, and in a sub-group of each sub-grouped column it stood in) or,
// from outside every group, anywhere (the place gives the row its keys at
// UnGroup: a row from a sub-group set down in none would lose its value).
// An exchange puts each row in the other's place: both must be as deep.
bool TExStringGrid::RefusesGroupedRowMove(int from, int to, bool exchange)
{
    if (!GroupedForCalls()) return false;
    if (GroupOwnsRow(from) || (exchange && GroupOwnsRow(to))) return true;
    const int end = RowCount() - FFixedFooters;
    if (std::min(from, to) < FixedRows() || std::max(from, to) >= end) return true;
    if (to <= from && to <= FixedRows()) return true;
    if (from == to) return false;
    const int fromDepth = GroupDepthAfter(from - 1);
    if (exchange) return fromDepth != GroupDepthAfter(to - 1);
    return MovedRowDepth(from, to) < fromDepth;
}

int TExStringGrid::MovedRowDepth(int from, int to)
{
    // A move down lifts the rows up to the target: the row goes after it.
    return to < from ? GroupDepthAfter(to - 1) : GroupDepthAfter(to);
}

// The walk up stops at the nearest header (the place is in its group or
// sub-group, as deep as its level) or summary row (which closes its group
// or sub-group; the place after it counts as in none).
int TExStringGrid::GroupDepthAfter(int above)
{
    const std::size_t at = static_cast<std::size_t>(above + 1);
    if (FUseSortDepths && above >= -1 && at < FSortDepths.size()) return FSortDepths[at];
    return WalkGroupDepthAfter(above);
}

int TExStringGrid::WalkGroupDepthAfter(int above)
{
    if (!FGrouping->Summary() && above > LastGroupedRow()) return 0;
    for (int x = above; x >= FixedRows(); --x) {
        if (IsSummary(x)) return 0;
        if (IsNode(x)) return std::max(1, GetNodeLevel(x));
    }
    return 0;
}

// A sort asks for two depths per exchange; a walk up to the header each
// time made a sort of a grouped grid quadratic in the group size.  One
// pass downwards gives every place's depth.
void TExStringGrid::KeepSortGroupDepths()
{
    const int rows = RowCount();
    if (FSortDepthsStamp == FStructureStamp && static_cast<int>(FSortDepths.size()) == rows + 1) return;
    FSortDepths.assign(static_cast<std::size_t>(rows) + 1, 0);
    const int lastGrouped = FGrouping->Summary() ? rows : LastGroupedRow();
    int depth = 0;
    for (int x = FixedRows(); x < rows; ++x) {
        if (IsSummary(x)) depth = 0;
        else if (IsNode(x)) depth = std::max(1, GetNodeLevel(x));
        FSortDepths[static_cast<std::size_t>(x) + 1] = x > lastGrouped ? 0 : depth;
    }
    FSortDepthsStamp = FStructureStamp;
}

// While grouped a data row set down in a group is in it, also where it
// ends past the last row grouped (UnGroup gives it the group's value, not
// one it kept from before the grouping).
void TExStringGrid::JoinGroup(int aRow)
{
    if (!GroupedForCalls() || aRow < 0 || aRow >= RowCount()) return;
    FGroupKept.Join(RowKey(aRow));
}

std::vector<int> TExStringGrid::NodesAroundPlace(int above)
{
    std::vector<int> nodes;
    int depth = GroupDepthAfter(above);
    for (int x = above; x >= FixedRows() && depth > 0; --x) {
        const int level = IsNode(x) ? std::max(1, GetNodeLevel(x)) : INT_MAX;
        if (level > depth) continue;
        nodes.push_back(x);
        depth = level - 1;
    }
    return nodes;
}

// Both places are as deep in the groups: in one, each row joins it.
void TExStringGrid::ExchangeJoiningGroups(int aRow1, int aRow2)
{
    const bool joins = GroupedForCalls() && GroupDepthAfter(aRow1 - 1) > 0;
    ExchangeStoreSlots(aRow1, aRow2);
    if (joins) {
        JoinGroup(aRow1);
        JoinGroup(aRow2);
    }
}

bool TExStringGrid::RefusesGroupedRowBlock(int first, int last)
{
    if (!GroupedForCalls() || FOwnRowMoves > 0) return false;
    if (first < FixedRows() || last >= RowCount() - FFixedFooters) return true;
    for (int r = first; r <= last; ++r)
        if (GroupOwnsRow(r)) return true;
    // Data rows alone between them: one group's, or all outside every group.
    if (FGrouping->Summary()) return false;
    const int lastGrouped = LastGroupedRow();
    return first <= lastGrouped && lastGrouped < last;
}

bool TExStringGrid::FreeNodeSlot(int aRow)
{
    if (GroupOwnsRow(aRow)) return false;
    const TCellGraphic* g = aRow >= 0 && aRow < RowCount() ? GetCellGraphic(0, aRow) : nullptr;
    const bool node = IsNodeGraphic(g);
    // A node replaced ends as RemoveNode ends it: its rows shown, their
    // levels lowered, the count kept.
    if (node) RemoveNode(DisplayToRealRow(aRow));
    return true;
}

// A clear takes a cell's contents, not the row's place in the tree (whose
// rows a contraction may hide).
bool TExStringGrid::KeepsNodeOverClear(int aCol, int aRow) const
{
    if (aCol != 0 || FNumNodes == 0) return false;
    return IsNode(aRow) || (IsSummary(aRow) && GroupedForCalls());
}

void TExStringGrid::RemoveAllNodes()
{
    if (!GroupedForCalls()) TGridNodeSteps(*this).EndAllNodes();
}

void TGridNodeSteps::EndAllNodes()
{
    // Every node's rows are shown at once (node by node, ExpandOne would
    // contract all the others each time).
    if (G.FNumNodes > 0) ExpandAll();
    for (int r = 0; r < G.RowCount(); ++r) {
        if (!G.NodeGraphic(r)) continue;
        const int span = G.GetNodeSpan(r);
        for (int k = r; k < std::min(SpanEnd(r, span), G.RowCount()); ++k)
            if (TCellProperties* p = G.FindCellProperties(0, k)) p->SetNodeLevel(std::max(0, p->NodeLevel() - 1));
        G.DropCellGraphic(0, r);
        G.FNumNodes = std::max(0, G.FNumNodes - 1);
    }
    RemoveHiddenNodes();
    // No node is left: no row, shown or hidden, belongs to a group.
    ShiftHiddenNodeLevels(0, INT_MAX, INT_MIN);
    G.Invalidate();
}

void TGridNodeSteps::ShiftHiddenNodeLevels(int fromReal, int toReal, int delta)
{
    if (G.NumHiddenRows() == 0 || toReal < fromReal || delta == 0) return;
    const std::vector<int>& hidden = G.HiddenIdxSorted();  // levels and new properties leave the index as it is
    for (auto it = std::lower_bound(hidden.begin(), hidden.end(), fromReal); it != hidden.end() && *it <= toReal; ++it) {
        TGridItem* item = G.FGridItems->ItemOfRow(*it);
        rtl::TStringList* cells = item ? item->Items() : nullptr;
        if (!cells) continue;
        if (cells->Count() == 0) cells->AddObject("", nullptr);
        auto* props = dynamic_cast<TCellProperties*>(cells->Objects(0));
        if (!props && delta > 0 && !cells->Objects(0)) {
            props = G.CreateDetachedCellProperties(0, *it);
            cells->SetObjects(0, props);
        }
        if (props) props->SetNodeLevel(static_cast<int>(std::clamp<long long>(
                       static_cast<long long>(props->NodeLevel()) + delta, 0, INT_MAX)));
    }
}

// The nodes of rows hidden otherwise than by a contraction (a filter or a
// caller hid the node row) go too: shown again later, such a row would
// bring back a node that no longer counts.
void TGridNodeSteps::RemoveHiddenNodes()
{
    for (int i = 0; i < G.NumHiddenRows(); ++i) {
        const rtl::TStringList* cells = G.FGridItems->Items(i)->Items();
        auto* props = cells->Count() > 0 ? dynamic_cast<TCellProperties*>(cells->Objects(0)) : nullptr;
        auto* g = props ? dynamic_cast<TCellGraphic*>(props->GraphicObject()) : nullptr;
        if (!IsNodeGraphic(g)) continue;
        props->SetGraphicObject(nullptr);
        props->SetNodeLevel(std::max(0, props->NodeLevel() - 1));
        delete g;
        G.FNumNodes = std::max(0, G.FNumNodes - 1);
    }
}

// Rows that come back with a larger count later are new rows, in no group:
// a node left keeps only the rows the cut left it (in real rows, so that a
// contracted node's hidden rows before the cut stay its own).
void TGridNodeSteps::NodesCutFrom(int firstCutReal, int keptAtEnd)
{
    if (G.FNumNodes == 0) return;
    const auto cut = [&](TCellGraphic* g, int real) {
        if (!IsNodeGraphic(g)) return;
        if (real >= firstCutReal) G.FNumNodes = std::max(0, G.FNumNodes - 1);
        else if (SpanEnd(real, g->CellIndex()) > firstCutReal) g->SetCellIndex(firstCutReal - real);
    };
    for (int r = 0; r < G.RowCount() - keptAtEnd; ++r) cut(G.GetCellGraphic(0, r), G.DisplayToRealRow(r));
    for (int i = 0; i < G.NumHiddenRows(); ++i) {
        const TGridItem* item = G.FGridItems->Items(i);
        const rtl::TStringList* cells = item->Items();
        const auto* props = cells->Count() > 0 ? dynamic_cast<TCellProperties*>(cells->Objects(0)) : nullptr;
        cut(props ? dynamic_cast<TCellGraphic*>(props->GraphicObject()) : nullptr, item->Idx());
    }
}

void TExStringGrid::MarkSummaryRow(int aRow, int subGroupColumn)
{
    const int d = ShownRow(*this, aRow);
    if (d < 0 || d >= RowCount() || GroupedForCalls()) return;
    if (TCellGraphic* g = CreateCellGraphic(0, d)) {
        g->SetCellType(TCellType::ctSummary);
        g->SetCellValue(subGroupColumn);
    }
}

bool TExStringGrid::GetNodeState(int aRow)
{
    const TCellGraphic* g = NodeGraphic(aRow);
    return g && g->CellBoolean();
}

void TExStringGrid::SetNodeState(int aRow, bool value)
{
    const TCellGraphic* g = NodeGraphic(aRow);
    if (!g || g->CellBoolean() == value) return;
    if (value) ContractNode(DisplayToRealRow(aRow));
    else ExpandNode(DisplayToRealRow(aRow));
}

int TExStringGrid::GetNodeLevel(int aRow)
{
    if (!NodeGraphic(aRow)) return -1;
    const TCellProperties* p = FindCellProperties(0, aRow);
    return p ? p->NodeLevel() : 0;
}

int TExStringGrid::GetNodeSpan(int aRow)
{
    const TCellGraphic* g = NodeGraphic(aRow);
    return g ? TGridNodeSteps(*this).DisplaySpan(aRow, g) : -1;
}

void TExStringGrid::SetNodeSpan(int aRow, int span)
{
    if (TCellGraphic* g = NodeGraphic(aRow)) g->SetCellIndex(TGridNodeSteps(*this).RealSpan(aRow, span));
}

// A node keeps its span in real rows (hidden ones counted), so that a row a
// filter or a caller hides inside the group, or a row hidden before the
// node was added, stays in it and the span never reaches past the group's
// last row.  In display rows the span leaves out the rows hidden other
// than by a contraction (a contracted group's rows still count).
int TGridNodeSteps::DisplaySpan(int aRow, const TCellGraphic* g) const
{
    const int span = g->CellIndex();
    if (span <= 1 || G.NumHiddenRows() == 0) return span;
    const int real = G.DisplayToRealRow(aRow);
    return span - OtherHiddenRows(real + 1, SpanEnd(real, span - 1));
}

// The real span of a group over span display rows from display row aRow:
// the hidden rows between them are the group's too.
int TGridNodeSteps::RealSpan(int aRow, int span) const
{
    if (span <= 1 || G.NumHiddenRows() == 0 || aRow < 0 || aRow >= G.RowCount()) return span;
    // Past the last data row the span counts rows one for one: the footer
    // rows (and the hidden rows before them) are no part of a group.
    const int last = std::min(SpanEnd(aRow, span - 1), std::max(aRow, G.RowCount() - G.FFixedFooters - 1));
    return SpanEnd(G.DisplayToRealRow(last) - G.DisplayToRealRow(aRow) + 1, SpanEnd(aRow, span - 1) - last);
}

int TGridNodeSteps::OtherHiddenRows(int fromReal, int toReal) const
{
    if (G.NumHiddenRows() == 0 || toReal < fromReal) return 0;
    const std::vector<int>& hidden = G.HiddenIdxSorted();
    int n = 0;
    for (auto it = std::lower_bound(hidden.begin(), hidden.end(), fromReal); it != hidden.end() && *it <= toReal; ++it)
        if (const TGridItem* item = G.FGridItems->ItemOfRow(*it); item && item->Level() != kNodeHiddenLevel) ++n;
    return n;
}

void TExStringGrid::UpdateNodeSpan(int aRow, int delta)
{
    if (TCellGraphic* g = NodeGraphic(aRow)) g->SetCellIndex(SpanEnd(g->CellIndex(), delta));
}

int TExStringGrid::GetSubNodeCount(int aRow)
{
    const TCellGraphic* g = NodeGraphic(aRow);
    return g ? g->CellErrFrom() : 0;
}

void TExStringGrid::UpdateSubNodeCount(int aRow, int delta)
{
    if (TCellGraphic* g = NodeGraphic(aRow)) g->SetCellErrFrom(SpanEnd(g->CellErrFrom(), delta));
}

int TExStringGrid::GetNodeSpanType(int aRow)
{
    if (NodeGraphic(aRow)) return 0;
    const TCellProperties* next = aRow + 1 < RowCount() ? FindCellProperties(0, aRow + 1) : nullptr;
    const TCellProperties* own = FindCellProperties(0, aRow);
    const int level = own ? own->NodeLevel() : 0;
    if (aRow < RowCount() - FFixedFooters - 1 && next && next->NodeLevel() >= level) return 2;
    return 1;
}

int TExStringGrid::GetNodeIndent(int aRow)
{
    if (FNumNodes == 0 || aRow < 0) return 0;
    const TCellProperties* p = FindCellProperties(0, aRow);
    return p ? p->NodeLevel() * FCellNode->NodeIndent() : 0;
}

void TExStringGrid::DoGetDisplText(int aCol, int aRow, std::string& value)
{
    if (aCol != 1 || !FGrouping->ShowGroupCount() || FNumNodes == 0) return TBaseGrid::DoGetDisplText(aCol, aRow, value);
    // The display handler may free the grid: no count is added then.
    const rtl::TFreeWatch self(this);
    TBaseGrid::DoGetDisplText(aCol, aRow, value);
    if (self.Gone() || FNumNodes == 0) return;
    const TCellGraphic* g = NodeGraphic(aRow);
    if (!g) return;
    const int n = TGridNodeSteps(*this).DisplaySpan(aRow, g) - g->CellErrFrom() - 1;
    if (!FGrouping->GroupCountFormat().empty()) value += rtl::Format(FGrouping->GroupCountFormat(), n);
    else value += " (" + std::to_string(n) + ")";
}

void TExStringGrid::DrawNodeTreeLines(gui::TCanvas* canvas, int aRow, const gui::TRect& rect)
{
    const TCellProperties* own = FindCellProperties(0, aRow);
    const int level = own ? own->NodeLevel() : 0;
    const int indent = FCellNode->NodeIndent();
    const int x0 = rect.Left + GetNodeIndent(aRow) + indent / 2 - indent + 2;
    const int left = rect.Left + GetNodeIndent(aRow);
    // Halved and extended in 64 bits: a row may be as tall as INT_MAX.
    const int mid = static_cast<int>((int64_t{rect.Top} + rect.Bottom) / 2);
    const int below = static_cast<int>(std::min<int64_t>(int64_t{rect.Bottom} + 4, INT_MAX));
    canvas->Pen()->SetColor(FCellNode->TreeColor());
    canvas->Pen()->SetWidth(1);
    canvas->Pen()->SetStyle(gui::TPenStyle::psDot);
    auto line = [canvas](int xa, int ya, int xb, int yb) {
        canvas->MoveTo(xa, ya);
        canvas->LineTo(xb, yb);
    };
    if (level > 0) line(x0, mid, FCellNode->ShowTreeFull() ? rect.Right : left + 4, mid);
    const int spanType = GetNodeSpanType(aRow);
    if (spanType == 1) line(x0, rect.Top, x0, mid);
    else if (spanType == 2) line(x0, rect.Top, x0, below);
    const bool lastRow = aRow >= RowCount() - 1;
    const TCellProperties* next = lastRow ? nullptr : FindCellProperties(0, aRow + 1);
    const bool nextHasLevel = next && next->NodeLevel() > 0;
    for (int i = 1; i <= level; ++i) {
        const int x = x0 - indent * i;
        line(x, rect.Top, x, mid);
        if (lastRow) {
            if (i < level) line(x, mid, x0 - indent * (i - 1), mid);
        } else if (nextHasLevel) {
            line(x, mid, x, below);
        } else if (i < level) {
            line(x, mid, x0 - indent * (i - 1), mid);
        }
    }
    canvas->Pen()->SetStyle(gui::TPenStyle::psSolid);
}

// --- the grid's node calls (their steps: TGridNodeSteps) -----------------------------------

void TExStringGrid::ExpandNode(int aRow) { TGridNodeSteps(*this).ExpandNode(aRow); }

void TExStringGrid::ExpandNodeRows(int aRow) { TGridNodeSteps(*this).ExpandNodeRows(aRow); }

void TExStringGrid::ContractNode(int aRow) { TGridNodeSteps(*this).ContractNode(aRow); }

void TExStringGrid::ExpandAll() { TGridNodeSteps(*this).ExpandAll(); }

void TExStringGrid::ContractAll() { TGridNodeSteps(*this).ContractAll(); }

void TExStringGrid::InsertChildRow(int aRow, int insertAt)
{
    TGridNodeSteps(*this).InsertChildRowUnder(aRow, insertAt, -1, -1);
}

void TExStringGrid::RemoveChildRow(int aRow) { TGridNodeSteps(*this).RemoveChildRowUnder(aRow, -1, -1); }

// --- expanding and contracting ---------------------------------------------------------

void TGridNodeSteps::ExpandNode(int aRow)
{
    const int d = ShownRow(G, aRow);
    if (d < 0) return;
    // Contracting the other nodes tells handlers, which may free the grid.
    const rtl::TFreeWatch alive(&G);
    if (G.FCellNode->ExpandOne()) ContractOtherNodes(d);
    if (!alive.Gone()) ExpandNodeRows(aRow);
}

// Every expanded node but the one at display row keep and the nodes whose
// groups hold it is contracted, as ContractNode one after the other would
// leave them, with the rows hidden in one pass (contracting a group around
// keep would hide the node being expanded).  Walking the nodes from the
// bottom up, the rows a node covers are still shown when it is walked: a
// node inside it that was contracted before covers its hidden rows too,
// and every node inside it counts as expanded from now on.
void TGridNodeSteps::ContractOtherNodes(int keep)
{
    const int rows = G.RowCount();
    std::vector<int> nodes;
    for (int r = G.FixedRows(); r < rows; ++r)
        if (G.NodeGraphic(r)) nodes.push_back(r);
    const std::vector<int> real = RealIndexOfShownRows();
    std::vector<char> spared(static_cast<std::size_t>(std::max(rows, 0)), 0);
    for (int a = keep, up = G.GetParentRow(a); up >= 0 && up != a && up < rows; a = up, up = G.GetParentRow(a))
        spared[static_cast<std::size_t>(up)] = 1;
    const auto contracts = [&](int d) { return d != keep && !spared[static_cast<std::size_t>(d)] && !G.NodeGraphic(d)->CellBoolean(); };
    const auto first = std::find_if(nodes.begin(), nodes.end(), contracts);
    if (first == nodes.end()) return;
    G.StructureChanging(*first);
    std::vector<int> hide;
    for (auto it = nodes.rbegin(); it != nodes.rend(); ++it) {
        const int d = *it;
        if (!contracts(d)) continue;
        TCellGraphic* g = G.NodeGraphic(d);
        g->SetCellBoolean(true);
        const int last = NodeGroupEnd(d, g);
        for (int i = d + 1; i < rows && real[static_cast<std::size_t>(i)] <= last; ++i) {
            hide.push_back(i);
            FlipContractedInnerNode(i);
        }
    }
    // The walk went from the bottom up: in the rows' order the records go
    // to the end of the hidden-row index, not each to its front.
    std::sort(hide.begin(), hide.end());
    {
        rtl::TRestoreOnExit forceSel(G.FForceSel, true);
        HideRowsOfNodes(hide);
    }
    G.CalcFooter(-1);
}

// Hides displayed rows for a contraction, marked as a node's (see
// kNodeHiddenLevel).
void TGridNodeSteps::HideRowsOfNodes(const std::vector<int>& displayRows)
{
    // A span reaching the footer rows stops above them: they stay the last rows.
    std::vector<int> rows, reals;
    reals.reserve(displayRows.size());
    for (int d : displayRows)
        if (d >= 0 && d < G.RowCount() - G.FFixedFooters) {
            rows.push_back(d);
            reals.push_back(G.DisplayToRealRow(d));
        }
    HideRowBatch(rows);
    for (int r : reals)
        if (TGridItem* item = G.FGridItems->ItemOfRow(r)) item->SetLevel(kNodeHiddenLevel);
}

// The rows among realRows that a node's contraction hid.
std::vector<int> TGridNodeSteps::NodeHiddenRows(int fromReal, int toReal) const
{
    std::vector<int> rows;
    if (G.NumHiddenRows() == 0 || toReal < fromReal) return rows;
    const std::vector<int>& hidden = G.HiddenIdxSorted();
    for (auto it = std::lower_bound(hidden.begin(), hidden.end(), fromReal); it != hidden.end() && *it <= toReal; ++it)
        if (const TGridItem* item = G.FGridItems->ItemOfRow(*it); item && item->Level() == kNodeHiddenLevel)
            rows.push_back(*it);
    return rows;
}

// The last real row of the group of the node at display row d: its span's
// last row, or for a span of 0 the row before the next node row.  A row of
// the group shown again by a caller stays inside it.
int TGridNodeSteps::NodeGroupEnd(int d, const TCellGraphic* g)
{
    if (g->CellIndex() > 0) return SpanBoundedBySiblings(d, std::min(SpanEnd(G.DisplayToRealRow(d), g->CellIndex() - 1), G.AllRowCount() - 1));
    int b = d + 1;
    while (b < G.RowCount() && !G.NodeGraphic(b)) ++b;
    return (b < G.RowCount() ? G.DisplayToRealRow(b) : G.AllRowCount()) - 1;
}

// The last real row of the node at display row d whose span ends at real
// row last, or while grouped the row before a shown node of its own or an
// outer level when that comes first: rows removed from a group (RemoveRows,
// MoveRow) leave its span as it was, and the next group is never its (as
// GroupBlockEnd).  Grouping keeps the levels; a caller's nodes keep their
// spans.
int TGridNodeSteps::SpanBoundedBySiblings(int d, int last)
{
    if (G.FGroupColumn <= 0) return last;
    const int level = G.GetNodeLevel(d);
    for (int r = d + 1; r < G.RowCount(); ++r) {
        const int real = G.DisplayToRealRow(r);
        if (real > last) break;
        if (G.NodeGraphic(r) && G.GetNodeLevel(r) <= level) return real - 1;
    }
    return last;
}

// A contracted node inside a group being contracted counts as expanded
// from now on (its rows are hidden already), so that expanding the group
// shows them all.
void TGridNodeSteps::FlipContractedInnerNode(int d)
{
    TCellGraphic* inner = G.NodeGraphic(d);
    if (!inner || !inner->CellBoolean()) return;
    inner->SetCellBoolean(false);
    if (gui::TControl* ctl = G.GetCellControl(1, d + 1)) ctl->SetVisible(false);
}

void TGridNodeSteps::ExpandNodeRows(int aRow)
{
    const int d = ShownRow(G, aRow);
    TCellGraphic* g = G.NodeGraphic(d);
    if (!g || !g->CellBoolean()) return;
    G.StructureChanging(d);
    g->SetCellBoolean(false);
    const int last = NodeGroupEnd(d, g);
    const int top = G.TopRow(), row = G.Row();
    const bool disjunct = G.FMouseActions->DisjunctRowSelect();
    G.FMouseActions->SetDisjunctRowSelect(false);
    const bool rowSelect = G.Options().Contains(gui::TGridOption::goRowSelect);
    if (rowSelect) G.SetOptions(G.Options() - gui::TGridOptions{gui::TGridOption::goRowSelect});
    // The rows shown again merge their blocks anew and move the selection:
    // handlers told of either may free the grid, and nothing of it is
    // touched after that.
    const rtl::TFreeWatch alive(&G);
    {
        TExStringGrid::TUpdateScope lock(G, G.FControlItems.empty());
        auto restoreDisjunct = rtl::OnScopeExit([this, disjunct, &alive] {
            if (!alive.Gone()) G.FMouseActions->SetDisjunctRowSelect(disjunct);
        });
        UnHideRowBatch(NodeHiddenRows(G.DisplayToRealRow(d) + 1, last));
        if (alive.Gone()) return;
        if (rowSelect) RestoreRowSelect(row, top);
    }
    if (!alive.Gone()) G.CalcFooter(-1);
}

// Row selection taken back on, with the current and the top row where they
// were; stops where a selection handler freed the grid.
void TGridNodeSteps::RestoreRowSelect(int row, int top)
{
    const rtl::TFreeWatch alive(&G);
    G.SetOptions(G.Options() + gui::TGridOptions{gui::TGridOption::goRowSelect});
    if (!alive.Gone() && row < G.RowCount()) G.SetRow(row);
    if (!alive.Gone()) G.SetTopRow(std::min(top, std::max(0, G.RowCount() - 1)));
}

namespace {
// Hides the shown rows from display row from to display row to for a
// contraction (HideRows, which keeps the current row on its row), marked
// as a node's.
void HideNodeRange(TExStringGrid& g, int from, int to)
{
    std::vector<int> reals;
    for (int d = from; d <= to; ++d) reals.push_back(g.DisplayToRealRow(d));
    if (reals.empty()) return;
    // Hiding merges the blocks anew and moves the selection: a handler told
    // of either may free the grid.
    const rtl::TFreeWatch alive(&g);
    g.HideRows(reals.front(), reals.back());
    if (alive.Gone()) return;
    for (int r : reals)
        if (TGridItem* item = g.GridItems()->ItemOfRow(r)) item->SetLevel(kNodeHiddenLevel);
}
} // namespace

void TGridNodeSteps::ContractNode(int aRow)
{
    G.CloseEditorsBeforeMove();
    const int d = ShownRow(G, aRow);
    TCellGraphic* g = G.NodeGraphic(d);
    if (!g || g->CellBoolean()) return;
    G.StructureChanging(d);
    const rtl::TFreeWatch alive(&G);
    {
        rtl::TRestoreWhileThere forceSel(alive, G.FForceSel, true);
        g->SetCellBoolean(true);
        // The group's shown rows, to its last real row, hide as one run (a
        // contracted node inside has its rows hidden already).
        // (Its display span bounds the run too: it stops above the footer
        // rows.)
        const int last = NodeGroupEnd(d, g);
        const int end = g->CellIndex() > 0 ? SpanEnd(d, DisplaySpan(d, g)) : G.RowCount();
        int i = d + 1;
        for (; i < std::min(end, G.RowCount()) && G.DisplayToRealRow(i) <= last; ++i) FlipContractedInnerNode(i);
        if (i > d + 1) HideNodeRange(G, d + 1, i - 1);
    }
    if (!alive.Gone()) G.CalcFooter(-1);
}

// The real index of each displayed row and of the row after the last, from
// one walk past the hidden ones.
std::vector<int> TGridNodeSteps::RealIndexOfShownRows() const
{
    const std::vector<int>& hidden = G.HiddenIdxSorted();
    std::vector<int> real(static_cast<std::size_t>(G.RowCount()) + 1);
    std::size_t h = 0;
    int x = 0;
    for (int d = 0; d <= G.RowCount(); ++d, ++x) {
        while (h < hidden.size() && hidden[h] == x) {
            ++h;
            ++x;
        }
        real[static_cast<std::size_t>(d)] = x;
    }
    return real;
}

// The first shown node row, or only a contracted one; -1 when there is none.
int TGridNodeSteps::FirstNodeRow(bool contractedOnly)
{
    if (G.FNumNodes == 0) return -1;
    for (int r = G.FixedRows(); r < G.RowCount(); ++r)
        if (const TCellGraphic* g = G.NodeGraphic(r); g && (!contractedOnly || g->CellBoolean())) return r;
    return -1;
}

void TGridNodeSteps::ExpandNodesOfShownRows()
{
    if (G.FNumNodes == 0 || G.NumHiddenRows() > 0) return;
    for (int r = G.FixedRows(); r < G.RowCount(); ++r) {
        TCellGraphic* g = G.NodeGraphic(r);
        // A group without rows (a span of 1, or up to a node row right
        // below) keeps its state: nothing of it is hidden either way.
        const bool rows = g && (g->CellIndex() > 1 || (g->CellIndex() == 0 && r + 1 < G.RowCount() && !G.NodeGraphic(r + 1)));
        if (rows) g->SetCellBoolean(false);
    }
}

void TGridNodeSteps::ExpandAll()
{
    if (const int first = FirstNodeRow(true); first >= 0) G.StructureChanging(first);
    TExStringGrid::TUpdateScope lock(G);
    // Every contracted node shows the hidden rows that follow it, in one pass
    // per round (a round can bring contracted nodes back into view).
    for (int round = 0; round < 64; ++round) {
        std::vector<int> show;
        bool any = false;
        const std::vector<int> real = RealIndexOfShownRows();
        // The real row of the next node row below each row (for the
        // groups that reach to it).
        std::vector<int> nextNode(static_cast<std::size_t>(G.RowCount()) + 1, G.AllRowCount());
        for (int r = G.RowCount() - 1; r >= 0; --r)
            nextNode[static_cast<std::size_t>(r)] =
                G.NodeGraphic(r + 1) ? real[static_cast<std::size_t>(r) + 1] : nextNode[static_cast<std::size_t>(r) + 1];
        for (int r = G.FixedRows(); r < G.RowCount(); ++r) {
            TCellGraphic* g = G.NodeGraphic(r);
            if (!g || !g->CellBoolean()) continue;
            g->SetCellBoolean(false);
            any = true;
            // The group's rows to its last one, also past a row of it that
            // a caller showed again.
            const int from = real[static_cast<std::size_t>(r)] + 1;
            const int to = g->CellIndex() > 0 ? std::min(SpanEnd(from - 1, g->CellIndex() - 1), G.AllRowCount() - 1)
                                              : nextNode[static_cast<std::size_t>(r)] - 1;
            const std::vector<int> rows = NodeHiddenRows(from, to);
            show.insert(show.end(), rows.begin(), rows.end());
        }
        if (!any) break;
        UnHideRowBatch(show);
    }
    G.CalcFooter(-1);
}

void TGridNodeSteps::ContractAll()
{
    if (const int first = FirstNodeRow(false); first >= 0) G.StructureChanging(first);
    {
        TExStringGrid::TUpdateScope lock(G);
        ExpandAll();
        std::vector<int> hide;
        const std::vector<int> real = RealIndexOfShownRows();
        int r = G.FixedRows();
        while (r < G.RowCount()) {
            TCellGraphic* g = G.NodeGraphic(r);
            if (!g) {
                ++r;
                continue;
            }
            g->SetCellBoolean(true);
            // The shown rows to the group's last real row: its display span
            // also counts the rows a hidden contracted node inside holds,
            // and would reach past the group.
            const int last = g->CellIndex() > 1 ? SpanEnd(real[static_cast<std::size_t>(r)], g->CellIndex() - 1) : -1;
            const int level = G.FGroupColumn > 0 ? G.GetNodeLevel(r) : -1;
            int k = r + 1;
            for (; k < G.RowCount() && real[static_cast<std::size_t>(k)] <= last; ++k) {
                if (G.NodeGraphic(k) && G.GetNodeLevel(k) <= level) break;
                hide.push_back(k);
            }
            r = k;
        }
        HideRowsOfNodes(hide);
    }
    G.CalcFooter(-1);
}

// --- contracted nodes under row moves and removals ---------------------------------------

void TExStringGrid::ExpandNodesBeforeRowMoves(std::initializer_list<int*> displayRows, int* lastRow)
{
    // Without hidden rows no node is contracted over any.
    if (FNumNodes == 0 || NumHiddenRows() == 0) return;
    auto realOf = [this](int d) { return d >= 0 && d < RowCount() ? DisplayToRealRow(d) : -1; };
    std::vector<int> reals;
    for (int* d : displayRows) reals.push_back(realOf(*d));
    // The last row of a range takes the hidden rows after it along.
    const int lastEnd = lastRow ? realOf(*lastRow + 1) : -1;
    ExpandAll();
    auto it = reals.begin();
    for (int* d : displayRows) {
        if (*it >= 0) *d = RealToDisplayRow(*it);
        ++it;
    }
    if (lastRow && *lastRow >= 0 && *lastRow < RowCount())
        *lastRow = lastEnd >= 0 ? RealToDisplayRow(lastEnd) - 1 : RowCount() - 1;
}

// The contracted nodes among ascending display rows expand (bottom up, so
// that the rows above keep their places); the rows are then where their
// rows are shown, in order.  False when none was contracted.
bool TExStringGrid::ExpandNodesAmong(std::vector<int>& displayRows)
{
    if (FNumNodes == 0 || NumHiddenRows() == 0) return false;
    std::vector<int> contracted;
    for (int d : displayRows)
        if (GetNodeState(d)) contracted.push_back(d);
    if (contracted.empty()) return false;
    std::vector<int> reals;
    reals.reserve(displayRows.size());
    for (int d : displayRows) reals.push_back(DisplayToRealRow(d));
    for (auto d = contracted.rbegin(); d != contracted.rend(); ++d) ExpandNodeRows(DisplayToRealRow(*d));
    for (std::size_t i = 0; i < reals.size(); ++i) displayRows[i] = RealToDisplayRow(reals[i]);
    return true;
}

int TExStringGrid::NodeRowsAmong(const std::vector<int>& displayRows) const
{
    if (FNumNodes == 0) return 0;
    int nodes = 0;
    for (int d : displayRows)
        if (IsNode(d)) ++nodes;
    return nodes;
}

// --- many rows at once ------------------------------------------------------------------

void TGridNodeSteps::HideRowBatch(const std::vector<int>& displayRows)
{
    const int rows = G.RowCount();
    const std::vector<int> leaving = TMergeKeep::DistinctLines(displayRows, rows);
    if (leaving.empty()) return;
    G.StructureChanging(leaving.front());
    G.CloseEditorsBeforeMove();
    const std::vector<int> real = RealIndexOfShownRows();
    const int cols = G.StoreColCount();
    // The shown rows close up: a block the hidden rows were part of keeps
    // its shown rows, as after a removal.
    TMergeKeep blocks(G, TMergeKeep::TAxis::Rows, TMergeKeep::RemoveSetMap(rows, leaving));
    std::vector<char> gone(static_cast<std::size_t>(rows), 0);
    // The records' index is built once, after the batch: kept current, it
    // would take each record in place (a move of the entries after it).
    G.FGridItems->IdxChanged();
    for (int d : displayRows) {
        if (d < 0 || d >= rows || gone[static_cast<std::size_t>(d)]) continue;
        gone[static_cast<std::size_t>(d)] = 1;
        auto* item = G.FGridItems->Add();
        item->SetIdx(real[static_cast<std::size_t>(d)]);
        G.ParkRow(*item, d);
    }
    // The rows that stay close up (their contents change places with the
    // emptied ones).
    int w = 0;
    for (int d = 0; d < rows; ++d) {
        if (gone[static_cast<std::size_t>(d)]) continue;
        if (w != d) {
            G.ExchangeStoreSlots(w, d);
            G.SetRowHeights(w, G.RowHeights(d));
            for (int c = 0; c < cols; ++c)
                if (auto* p = dynamic_cast<TCellProperties*>(G.GetRawObject(c, w))) p->SetOwnerRow(w);
        }
        ++w;
    }
    // Items ordered by real row, as the hidden-row store keeps them.
    G.FGridItems->SortByIdx();
    const int keep = std::max(w, G.FixedRows() + 1);
    if (keep < rows) G.gui::TCustomGrid::SetRowCount(keep);
    if (G.Row() >= G.RowCount()) G.SetRow(G.RowCount() - 1);
}

void TGridNodeSteps::UnHideRowBatch(const std::vector<int>& realRows)
{
    if (realRows.empty()) return;
    std::vector<TGridItem*> items;
    {
        std::vector<int> want(realRows);
        std::sort(want.begin(), want.end());
        for (int i = 0; i < G.NumHiddenRows(); ++i) {
            TGridItem* it = G.FGridItems->Items(i);
            if (std::binary_search(want.begin(), want.end(), it->Idx())) items.push_back(it);
        }
    }
    if (items.empty()) return;
    std::sort(items.begin(), items.end(), [](TGridItem* a, TGridItem* b) { return a->Idx() < b->Idx(); });
    const int rows = G.RowCount();
    const std::vector<int> real = RealIndexOfShownRows();
    // The first row back goes before the first shown row below it.
    G.StructureChanging(static_cast<int>(std::lower_bound(real.begin(), real.begin() + rows, items.front()->Idx()) - real.begin()));
    G.CloseEditorsBeforeMove();
    const int n = static_cast<int>(items.size());
    const int cols = G.StoreColCount();
    // The rows come back between the shown ones: a block around them widens
    // over them, as over inserted rows.
    TLineMap map(rows);
    for (int k = 0, from = 0; k <= n; ++k) {
        // The shown rows before the k-th row that comes back.
        int to = rows;
        if (k < n) {
            const int idx = items[static_cast<std::size_t>(k)]->Idx();
            to = static_cast<int>(std::lower_bound(real.begin(), real.begin() + rows, idx) - real.begin());
        }
        map.Keep(from, to - from, from + k);
        from = to;
    }
    TMergeKeep keep(G, TMergeKeep::TAxis::Rows, std::move(map));
    G.gui::TCustomGrid::SetRowCount(rows + n);
    // Slots beyond the old count may keep cells of removed rows.
    for (int r = rows; r < rows + n; ++r)
        for (int c = 0; c < cols; ++c) {
            G.SetRawObject(c, r, nullptr);
            G.SetRawCellText(c, r, "");
        }
    // From the bottom up, the larger real index goes next.
    int t = rows + n - 1, s = rows - 1, k = n - 1;
    while (k >= 0) {
        if (s >= 0 && real[static_cast<std::size_t>(s)] > items[static_cast<std::size_t>(k)]->Idx()) {
            if (s != t) {
                G.ExchangeStoreSlots(s, t);
                G.SetRowHeights(t, G.RowHeights(s));
                for (int c = 0; c < cols; ++c)
                    if (auto* p = dynamic_cast<TCellProperties*>(G.GetRawObject(c, t))) p->SetOwnerRow(t);
            }
            --s;
        } else {
            RestoreHiddenRow(G, *items[static_cast<std::size_t>(k)], t);
            --k;
        }
        --t;
    }
    // The records go in one pass: one by one, each searches the records
    // that stay hidden (rows a filter hid among the node's rows).
    G.FGridItems->DeleteItems(std::vector<rtl::TCollectionItem*>(items.begin(), items.end()));
    G.RowsCameBack();
    for (TExGridState::TGridControlItem& ci : G.FControlItems)
        if (ci.Control && !G.IsHiddenRow(ci.Y)) ci.Control->SetVisible(true);
}

// --- parents and child rows ------------------------------------------------------------

int TExStringGrid::GetParentRow(int aRow)
{
    if (FNumNodes == 0 || aRow < 0 || aRow >= RowCount()) return -1;
    int level = 65535, result = -1;
    if (NodeGraphic(aRow)) {
        level = GetNodeLevel(aRow);
        result = aRow;
    }
    long long sum = 0;
    for (int r = aRow; r >= FixedRows(); --r) {
        const TCellGraphic* g = NodeGraphic(r);
        if (!g) continue;
        const TCellProperties* p = FindCellProperties(0, r);
        const int l = p ? p->NodeLevel() : 0;
        if (l >= level) continue;
        const int span = TGridNodeSteps(*this).DisplaySpan(r, g);
        if (g->CellBoolean()) sum += static_cast<long long>(span) - 1;
        if (static_cast<long long>(r) + span - sum > aRow) return r;
    }
    return result;
}

// InsertRows moves the hidden rows below the new row down by one.
void TExStringGrid::InsertNormalRow(int aRow) { InsertRows(RealToDisplayRow(aRow), 1, true); }

void TExStringGrid::RemoveNormalRow(int aRow) { RemoveRows(aRow, 1); }

// The display row of the expanded node at display row hint when it covers
// display row d, else GetParentRow(d).  A caller that walks its groups in
// order passes the nearest node it knows to cover d (no node between them
// reaches d), so that the parent is found without walking back through
// the group row by row.
int TGridNodeSteps::ParentRowFrom(int d, int hint)
{
    const TCellGraphic* g = hint >= 0 && hint <= d ? G.NodeGraphic(hint) : nullptr;
    if (g && !g->CellBoolean() && SpanEnd(hint, DisplaySpan(hint, g)) > d) return hint;
    return G.GetParentRow(d);
}

// Where InsertChildRow puts its row: insertAt rows from display row d (a
// node's own row takes 0 as its first child), kept among the rows of the
// node p (before it grows), or without one among the normal rows: never
// into the fixed rows, never past the group.
int TGridNodeSteps::ChildRowPlace(int d, int p, int insertAt)
{
    const long long wanted = static_cast<long long>(d) + (G.NodeGraphic(d) && insertAt == 0 ? 1 : insertAt);
    long long first = G.FixedRows(), last = G.RowCount() - G.FFixedFooters;
    if (const TCellGraphic* node = p >= 0 ? G.NodeGraphic(p) : nullptr) {
        first = p + 1;
        last = std::min<long long>(last, static_cast<long long>(p) + std::max(1, DisplaySpan(p, node)));
    }
    return static_cast<int>(std::clamp(wanted, first, std::max(first, last)));
}

void TGridNodeSteps::InsertChildRowUnder(int aRow, int insertAt, int parentHint, int outerHint)
{
    // A row that is not in the grid or hidden changes nothing; a place
    // outside its group is taken as the group's nearest (ChildRowPlace).
    const int d = ShownRow(G, aRow);
    if (d < 0) return;
    // A row inserted at a node row goes into that node's own group (its
    // span grows), not into the group around it.
    const int p = G.NodeGraphic(d) ? d : ParentRowFrom(d, parentHint);
    const int at = ChildRowPlace(d, p, insertAt);
    int level = 1;
    if (p != -1) {
        G.UpdateNodeSpan(p, 1);
        G.UpdateSubNodeCount(p, 1);
        ExpandNode(G.DisplayToRealRow(p));
        level = G.GetNodeLevel(p);
    }
    // The enclosing nodes grow by the row too.
    GrowEnclosingNodes(p, level, outerHint);
    // A group's header keeps its row while grouped: the new row goes in
    // under it (the header's text is the group's value, not a data row's).
    const bool split = G.NodeGraphic(d) && insertAt == 0 && !G.GroupedForCalls();
    // Right after the row above it: hidden rows after that row (past the
    // group's last row) stay after the new one, which the grown real span
    // of the group then covers.  Above it a contracted node that the row
    // does not join: the node's hidden rows stay with it, before the new row.
    const TCellGraphic* above = at > 0 ? G.NodeGraphic(at - 1) : nullptr;
    const bool pastContracted = above && above->CellBoolean() && p != at - 1;
    if (at > 0) G.InsertRowSet({at}, {pastContracted ? char(0) : char(1)});
    else G.InsertRows(at, 1, true);
    if (p != -1)
        if (TCellProperties* props = G.GetCellProperties(0, at)) props->SetNodeLevel(level);
    // While grouped a row put into a group is in it, also past the last row
    // grouped (UnGroup gives it the group's value).
    if (p != -1 && G.GroupedForCalls()) G.FGroupKept.Join(G.RowKey(at));
    if (split) MoveNodeContentDown(d);
    // (InsertRows has moved the hidden rows below the new row down by one.)
}

// The enclosing nodes of the node at display row p (at level) grow by the
// row put into its group too.
void TGridNodeSteps::GrowEnclosingNodes(int p, int level, int outerHint)
{
    int a = p, l = level;
    while (l > 1 && a != -1 && a >= G.FixedRows()) {
        const int up = a == p ? ParentRowFrom(a, outerHint) : G.GetParentRow(a);
        if (up == a || up == -1) break;
        a = up;
        if (G.GetNodeLevel(a) < l) {
            G.UpdateNodeSpan(a, 1);
            G.UpdateSubNodeCount(a, 1);
            ExpandNode(G.DisplayToRealRow(a));
            l = G.GetNodeLevel(a);
        }
    }
}

// The node row at display row d becomes the new empty first row of its
// group; its former content moves to the second row.
void TGridNodeSteps::MoveNodeContentDown(int d)
{
    const int cols = G.StoreColCount();
    for (int c = 0; c < cols; ++c) {
        G.SetRawCellText(c, d + 1, G.GetRawCellText(c, d));
        G.SetRawCellText(c, d, "");
        if (c >= 1) {
            G.SetCellObject(c, d + 1, G.GetCellObject(c, d));
            if (TCellProperties* props = G.FindCellProperties(c, d)) props->SetCellObject(nullptr);
        }
    }
}

// The node whose group holds the node at display row d: the nearest node
// above it at a lower level (-1: none).
int TGridNodeSteps::EnclosingNodeRow(int d)
{
    const int level = G.GetNodeLevel(d);
    for (int r = d - 1; level > 1 && r >= G.FixedRows(); --r)
        if (G.NodeGraphic(r) && G.GetNodeLevel(r) < level) return r;
    return -1;
}

void TGridNodeSteps::RemoveChildRowUnder(int aRow, int parentHint, int outerHint)
{
    // A hidden row is left alone (its display index is the next shown row's).
    const int d = ShownRow(G, aRow);
    if (d < 0 || G.RefusesGroupedRemoval(d, 1)) return;
    // A contracted node's rows come back first: they stay, as RemoveRows
    // leaves them.
    if (G.GetNodeState(d)) ExpandNodeRows(aRow);
    const int real = aRow;
    for (TExGridState::TGridControlItem& ci : G.FControlItems)
        if (ci.Y >= real) ci.Y -= 1;
    // A node row leaves the group around it (its own span goes with it).
    int p = G.NodeGraphic(d) ? EnclosingNodeRow(d) : ParentRowFrom(d, parentHint);
    const int first = p;
    if (p != -1) {
        const int l = G.GetNodeLevel(p);
        if (G.GetNodeSpan(p) > 1) {
            G.UpdateNodeSpan(p, -1);
            G.UpdateSubNodeCount(p, -1);
        }
        for (;;) {
            ExpandNode(G.DisplayToRealRow(p));
            if (G.GetNodeLevel(p) <= 1) break;
            const int up = p == first ? ParentRowFrom(p, outerHint) : G.GetParentRow(p);
            if (up == -1 || up == p || G.GetNodeLevel(up) >= l) break;
            p = up;
            if (G.GetNodeSpan(p) > 1) {
                G.UpdateNodeSpan(p, -1);
                G.UpdateSubNodeCount(p, -1);
            }
        }
    }
    G.RemoveRowBlock(d, 1);
}

// --- the node button --------------------------------------------------------------------

bool TExStringGrid::IsInNodeButton(int aRow, int x)
{
    const int level = GetNodeLevel(aRow);
    const int indent = FCellNode->NodeIndent();
    int b = 0, c = 0;
    switch (FCellNode->NodeType()) {
    case TNodeType::cnFlat:
    case TNodeType::cnXP:
        b = 4;
        c = 4;
        break;
    case TNodeType::cn3D:
        b = 6;
        c = 0;
        break;
    case TNodeType::cnGlyph:
        if (!FCellNode->ExpandGlyph()->Empty()) {
            b = FCellNode->ExpandGlyph()->Width() / 2;
            c = 2;
        }
        break;
    case TNodeType::cnLeaf:
        b = 8;
        c = 2;
        break;
    }
    // The controls of this system lay out left to right only.
    return c + (level - 1) * indent < x && x < b + level * indent;
}

bool TExStringGrid::NodeButtonPress(int aCol, int aRow, int x)
{
    if (aCol != 0 || aRow < FixedRows() || !NodeGraphic(aRow) || !IsInNodeButton(aRow, x)) return false;
    const int real = DisplayToRealRow(aRow);
    // A handler told of the node may free the grid: nothing more is done.
    rtl::TFreeWatch self(this);
    bool allow = true;
    if (GetNodeState(aRow)) {
        if (const auto handler = OnBeforeExpandNode) handler(this, aRow, allow);
        if (allow) {
            ExpandNode(real);
            if (!self.Gone()) {
                if (const auto handler = OnExpandNode) handler(this, aRow);
            }
        }
    } else {
        if (const auto handler = OnBeforeContractNode) handler(this, aRow, allow);
        if (allow) {
            ContractNode(real);
            if (!self.Gone()) {
                if (const auto handler = OnContractNode) handler(this, aRow);
            }
        }
    }
    if (!self.Gone() && FMouseActions->MoveRowOnNodeClick() && aRow < RowCount()) SetRow(aRow);
    return true;
}

} // namespace grid
