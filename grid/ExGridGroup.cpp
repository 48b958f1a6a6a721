// Grouping of TExStringGrid: a header node over every run of equal values
// of a column (the column itself goes, its value stands in the header), an
// optional summary row after each group, a second level inside the groups,
// and the group calculations written into headers or summary rows.
#include <algorithm>
#include <cmath>
#include <functional>

#include "grid/ExGrid.h"
#include "platform/rtl/Strings.h"

namespace grid {

namespace {

// A value no cell holds: the walk's "previous value" before the first row.
const std::string kNoValue = "\xC3\xBF\xC3\xBE";

// Grouping's update: the grid locked, and ExpandOne off while the rows of
// groups are inserted and removed (each expands its group, which with
// ExpandOne would contract every other group under the walk).
struct TGroupScope {
    TExStringGrid& G;
    bool& Flag;
    bool ExpandOne;
    TGroupScope(TExStringGrid& g, bool& flag) : G(g), Flag(flag), ExpandOne(g.CellNode()->ExpandOne())
    {
        G.BeginUpdate();
        G.CellNode()->SetExpandOne(false);
        Flag = true;
    }
    ~TGroupScope()
    {
        Flag = false;
        G.CellNode()->SetExpandOne(ExpandOne);
        G.EndUpdate();
    }
};

// The sub-groups inside the groups give their values back to their rows
// (innermost level first) before UnGroup takes the header rows away: a
// sub-grouped column's values live in the headers only.  A sub-group
// header's node keeps its column (a group header's keeps 0).
void UndoSubGroups(TExStringGrid& g)
{
    std::vector<std::pair<int, int>> levels;  // (node level, column)
    for (int r = g.FixedRows(); r < g.RowCount() - g.FixedFooters(); ++r) {
        const TCellGraphic* node = g.GetCellGraphic(0, r);
        if (!node || node->CellType() != TCellType::ctNode || node->CellValue() <= 0) continue;
        const std::pair<int, int> l{g.GetNodeLevel(r), static_cast<int>(node->CellValue())};
        if (std::find(levels.begin(), levels.end(), l) == levels.end()) levels.push_back(l);
    }
    std::sort(levels.begin(), levels.end(), std::greater<>());
    for (const auto& [level, col] : levels) g.SubUnGroup(col);
}

} // namespace

void TExStringGrid::SetGroupColumn(int value)
{
    if (value == -1) UnGroup();
    else if (value > 0) Group(value);
}

void TExStringGrid::Group(int colIndex)
{
    // A column that does not exist groups nothing (and leaves nothing for
    // UnGroup to take back).
    if (colIndex < FixedCols() || colIndex >= ColCount()) return;
    if (FGroupColumn != -1) UnGroup();
    if (RowCount() - FixedRows() - FFixedFooters <= 0) return;
    const TGrouping& gp = *FGrouping;
    {
        TGroupScope scope(*this, FIsGrouping);
        FGroupColumn = colIndex;
        FGroupWidth = ColWidths(colIndex);
        FGroupCaption = FixedRows() > 0 ? Cells(colIndex, 0) : std::string();
        FGroupFooter = FFixedFooters > 0 ? Cells(colIndex, RowCount() - 1) : std::string();
        if (FSortSettings->AutoSortForGrouping()) {
            FSortSettings->SetColumn(colIndex);
            QSort();
        }
        const int textCol = colIndex == 1 ? 2 : 1;
        auto headerColours = [&](int r) {
            if (gp.MergeHeader()) return;
            if (gp.HeaderColor() != gui::clNone) SetRowColor(r, gp.HeaderColor());
            if (gp.HeaderColorTo() != gui::clNone) SetRowColorTo(r, gp.HeaderColorTo());
            if (gp.HeaderTextColor() != gui::clNone) SetRowFontColor(r, gp.HeaderTextColor());
        };
        auto summaryRow = [&](int r) {
            InsertRows(r, 1, true);
            MarkSummaryRow(DisplayToRealRow(r));
            if (gp.MergeSummary()) return;
            if (gp.SummaryColor() != gui::clNone) SetRowColor(r, gp.SummaryColor());
            if (gp.SummaryColorTo() != gui::clNone) SetRowColorTo(r, gp.SummaryColorTo());
            if (gp.SummaryTextColor() != gui::clNone) SetRowFontColor(r, gp.SummaryTextColor());
        };
        // Closes the group of header h, whose rows end before row a; the
        // summary of the group before it goes in front of the header.
        auto close = [&](int& h, int& a) {
            if (gp.Summary() && h > FixedRows()) {
                summaryRow(h);
                ++h;
                ++a;
            }
            AddNode(DisplayToRealRow(h), a - h);
        };
        std::string prev = kNoValue;
        int open = -1;
        int a = FixedRows();
        while (a <= RowCount() - FFixedFooters - 1) {
            const std::string v = Cells(colIndex, a);
            if (v != prev) {
                if (open != -1) close(open, a);
                InsertRows(a, 1, true);
                SetCells(textCol, a, v);
                headerColours(a);
                open = a;
                ++a;
            }
            prev = Cells(colIndex, a);
            ++a;
        }
        if (open == -1) {
            AddNode(DisplayToRealRow(FixedRows()), RowCount() - FFixedFooters - FixedRows());
        } else {
            int end = RowCount() - FFixedFooters;
            close(open, end);
            if (gp.Summary()) summaryRow(RowCount() - FFixedFooters);
        }
        KeepHiddenGroupValues(colIndex);
        RemoveCols(colIndex, 1);
        if (gp.MergeHeader() || (gp.MergeSummary() && gp.Summary())) {
            const int span = ColCount() - 1;
            for (int r = FixedRows(); r < RowCount() - FFixedFooters; ++r) {
                const bool header = gp.MergeHeader() && IsNode(r);
                const bool summary = gp.MergeSummary() && gp.Summary() && IsSummary(r);
                if ((!header && !summary) || span < 1) continue;
                MergeCells(1, r, span, 1);
                const TColor c = header ? gp.HeaderColor() : gp.SummaryColor();
                const TColor ct = header ? gp.HeaderColorTo() : gp.SummaryColorTo();
                const TColor ft = header ? gp.HeaderTextColor() : gp.SummaryTextColor();
                if (c != gui::clNone) SetCellColor(1, r, c);
                if (ct != gui::clNone) SetCellColorTo(1, r, ct);
                if (ft != gui::clNone) SetCellFontColor(1, r, ft);
            }
        }
    }
    if (FixedRows() < RowCount()) SetRow(FixedRows());
}

void TExStringGrid::UnGroup()
{
    if (FGroupColumn <= 0) return;
    const TGrouping& gp = *FGrouping;
    ExpandAll();
    UndoSubGroups(*this);
    {
        TGroupScope scope(*this, FIsGrouping);
        InsertCols(FGroupColumn, 1);
        SetColWidths(FGroupColumn, FGroupWidth);
        if (FixedRows() > 0) SetCells(FGroupColumn, 0, FGroupCaption);
        if (FFixedFooters > 0) SetCells(FGroupColumn, RowCount() - 1, FGroupFooter);
        const int textCol = FGroupColumn == 1 ? 2 : 1;
        GiveHiddenGroupValuesBack(textCol);
        // Takes a grouping row away with what grouping put on it.
        auto dropRow = [&](int r, bool merged) {
            if (merged) SplitCells(1, r);
            ClearRect(0, r, ColCount() - 1, r);
            RemoveRows(r, 1);
        };
        std::string value;
        int r = FixedRows();
        while (r < RowCount() - FFixedFooters) {
            if (IsNode(r)) {
                if (gp.Summary()) {
                    const int s = r + GetNodeSpan(r);
                    if (s < RowCount() - FFixedFooters && IsSummary(s)) dropRow(s, gp.MergeSummary());
                }
                value = Cells(textCol, r);
                RemoveNode(DisplayToRealRow(r));
                if (gp.MergeHeader()) SplitCells(1, r);
                dropRow(r, false);
            } else if (IsSummary(r)) {
                dropRow(r, gp.MergeSummary());
            } else {
                SetCells(FGroupColumn, r, value);
                ++r;
            }
        }
        FGroupColumn = -1;
    }
    Invalidate();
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

// After the grouped column is back: a hidden row gets the value it kept, or
// (hidden while grouped) the value of the group it lies in, the header's
// text in column textCol of the nearest node above it.
void TExStringGrid::GiveHiddenGroupValuesBack(int textCol)
{
    if (NumHiddenRows() == 0) return;
    std::vector<std::pair<int, std::string>> headers;  // (real row, value), ascending
    for (int r = FixedRows(); r < RowCount() - FFixedFooters; ++r)
        if (IsNode(r)) headers.emplace_back(DisplayToRealRow(r), Cells(textCol, r));
    for (int i = 0; i < NumHiddenRows(); ++i) {
        TGridItem* item = FGridItems->Items(i);
        std::string value;
        if (item->HasGroupValue()) {
            value = item->GroupValue();
        } else {
            const auto above = std::lower_bound(headers.begin(), headers.end(), std::make_pair(item->Idx(), std::string()));
            if (above == headers.begin()) continue;
            value = std::prev(above)->second;
        }
        item->ForgetGroupValue();
        rtl::TStringList* cells = item->Items();
        while (cells->Count() <= FGroupColumn) cells->Add("");
        cells->SetStrings(FGroupColumn, value);
    }
}

void TExStringGrid::SubGroup(int colIndex)
{
    // A column sub-grouped already holds its values in its headers: a second
    // sub-grouping would group the emptied cells and lose them.
    if (colIndex < FixedCols() || FNumNodes == 0 || HasSubGroupOf(colIndex)) return;
    const TGrouping& gp = *FGrouping;
    // The walk goes over shown rows: a contracted group's rows are shown
    // first, or they would stay outside every sub-group (and the walk would
    // take a group's header for a data row).
    ExpandAll();
    {
        TGroupScope scope(*this, FIsGrouping);
        auto styleHeader = [&](int r) {
            if (gp.MergeHeader()) {
                if (ColCount() - 1 - colIndex >= 1) MergeCells(colIndex + 1, r, ColCount() - 1 - colIndex, 1);
                if (gp.HeaderColor() != gui::clNone) SetCellColor(colIndex + 1, r, gp.HeaderColor());
                if (gp.HeaderColorTo() != gui::clNone) SetCellColorTo(colIndex + 1, r, gp.HeaderColorTo());
                if (gp.HeaderTextColor() != gui::clNone) SetCellFontColor(colIndex + 1, r, gp.HeaderTextColor());
            } else {
                if (gp.HeaderColor() != gui::clNone) SetRowColor(r, gp.HeaderColor());
                if (gp.HeaderColorTo() != gui::clNone) SetRowColorTo(r, gp.HeaderColorTo());
                if (gp.HeaderTextColor() != gui::clNone) SetRowFontColor(r, gp.HeaderTextColor());
            }
        };
        // A sub-group's summary row: merged from the column after the
        // sub-group column with the summary cell colours, or the summary
        // row colours.
        auto styleSummary = [&](int r) {
            if (gp.MergeSummary()) {
                if (ColCount() - 1 - colIndex >= 1) MergeCells(colIndex + 1, r, ColCount() - 1 - colIndex, 1);
                if (gp.SummaryColor() != gui::clNone) SetCellColor(colIndex + 1, r, gp.SummaryColor());
                if (gp.SummaryColorTo() != gui::clNone) SetCellColorTo(colIndex + 1, r, gp.SummaryColorTo());
                if (gp.SummaryTextColor() != gui::clNone) SetCellFontColor(colIndex + 1, r, gp.SummaryTextColor());
            } else {
                if (gp.SummaryColor() != gui::clNone) SetRowColor(r, gp.SummaryColor());
                if (gp.SummaryColorTo() != gui::clNone) SetRowColorTo(r, gp.SummaryColorTo());
                if (gp.SummaryTextColor() != gui::clNone) SetRowFontColor(r, gp.SummaryTextColor());
            }
        };
        // Closes the sub-group of header h ending before row end; with
        // Summary a summary child row closes it (end moves on by one).
        // The group node the walk is in: the parent of the rows inserted
        // there (a sub-group's header is the parent of its summary).
        int group = -1;
        auto close = [&](int h, int& end) {
            if (!IsNode(h) && !IsSummary(h)) {
                AddNode(DisplayToRealRow(h), end - h);
                if (TCellGraphic* g = NodeGraphic(h)) g->SetCellValue(colIndex);
            }
            if (gp.Summary()) {
                InsertChildRowUnder(DisplayToRealRow(end - 1), 1, h, group);
                MarkSummaryRow(DisplayToRealRow(end));
                styleSummary(end);
                ++end;
            }
        };
        bool opened = false;
        int open = -1;
        std::string prev = kNoValue;
        int r = FixedRows() + 1;
        while (r < RowCount() - FFixedFooters) {
            if (IsNode(r) || IsSummary(r)) {
                if (open != -1) close(open, r);
                if (IsNode(r)) group = r;
                open = -1;
                prev = kNoValue;
                ++r;
                continue;
            }
            const std::string v = Cells(colIndex, r);
            if (v != prev) {
                if (open != -1) close(open, r);
                InsertChildRowUnder(DisplayToRealRow(r), 0, group, -1);
                SetCells(colIndex + 1, r, v);
                styleHeader(r);
                open = r;
                opened = true;
                ++r;
            }
            SetCells(colIndex, r, "");
            prev = v;
            ++r;
        }
        if (open != -1) {
            int end = RowCount() - FFixedFooters;
            close(open, end);
        } else if (!opened && RowCount() - FFixedFooters - 1 > FixedRows() && !IsSummary(RowCount() - FFixedFooters - 1)) {
            // No sub-group at all: the last row gets a header of its own
            // that takes its value.
            const int h = RowCount() - FFixedFooters - 1;
            InsertChildRow(DisplayToRealRow(h), 0);
            AddNode(DisplayToRealRow(h), 2);
            if (TCellGraphic* g = NodeGraphic(h)) g->SetCellValue(colIndex);
            SetCells(colIndex + 1, h, Cells(colIndex, h + 1));
            SetCells(colIndex, h + 1, "");
            styleHeader(h);
            if (gp.Summary()) {
                int end = h + 2;
                InsertChildRow(DisplayToRealRow(end - 1), 1);
                MarkSummaryRow(DisplayToRealRow(end));
                styleSummary(end);
            }
        }
    }
    if (FixedRows() < RowCount()) SetRow(FixedRows());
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

// The value of each sub-group header goes back into the data rows of its
// group only: rows outside every sub-group (and a column that was never
// sub-grouped, or is already back) keep their cells.
void TExStringGrid::SubUnGroup(int colIndex)
{
    if (!HasSubGroupOf(colIndex)) return;
    const TGrouping& gp = *FGrouping;
    ExpandAll();
    TGroupScope scope(*this, FIsGrouping);
    std::string value;
    int left = 0;  // data rows of the open sub-group still to get its value
    // The node the walk is in (the parent of a sub-group header).
    int group = -1;
    int r = FixedRows();
    while (r < RowCount() - FFixedFooters) {
        TCellGraphic* g = NodeGraphic(r);
        if (IsSubGroupHeader(g, colIndex)) {
            value = Cells(colIndex + 1, r);
            const int span = g->CellIndex();
            // Its summary child row, the last row of its span, goes too.
            const int summary = r + span - 1;
            const bool hasSummary = gp.Summary() && span > 1 && summary < RowCount() && IsSummary(summary);
            if (hasSummary) RemoveChildRowUnder(DisplayToRealRow(summary), r, group);
            RemoveNode(DisplayToRealRow(r));
            if (gp.MergeHeader()) SplitCells(colIndex, r);
            else SetRowColor(r, gui::clNone);
            RemoveChildRowUnder(DisplayToRealRow(r), group, -1);
            // span 0: up to the next node
            left = span > 0 ? span - 1 - (hasSummary ? 1 : 0) : RowCount();
        } else if (g || IsSummary(r)) {
            if (g) group = r;
            left = 0;  // another node or a summary row ends the sub-group
            ++r;
        } else {
            if (left > 0) {
                SetCells(colIndex, r, value);
                --left;
            }
            ++r;
        }
    }
}

// --- group calculations -------------------------------------------------------------

void TExStringGrid::GroupCalc(int colIndex, int method)
{
    if (method < 1 || method > 6) return;
    int r = FixedRows();
    while (r < RowCount()) {
        if (!IsNode(r) || GetNodeState(r)) {
            ++r;
            continue;
        }
        const int span = std::max(1, GetNodeSpan(r));
        const int target = FGrouping->Summary() ? r + span : r;
        const int from = r + 1, to = std::min(r + span - 1, RowCount() - 1);
        if (target < RowCount()) {
            // The grid's column calculations over the group's rows.
            switch (method) {
            case 1: SetCellFloat(colIndex, target, ColumnSum(colIndex, from, to)); break;
            case 2: SetCellFloat(colIndex, target, ColumnAvg(colIndex, from, to)); break;
            case 3: SetCellFloat(colIndex, target, ColumnMin(colIndex, from, to)); break;
            case 4: SetCellFloat(colIndex, target, ColumnMax(colIndex, from, to)); break;
            case 5: SetCellInteger(colIndex, target, span - 1); break;
            default: SetCellFloat(colIndex, target, ColumnCustomCalc(colIndex, from, to)); break;
            }
        }
        r += span;
    }
}

} // namespace grid
