// Nodes (levels, parents, contracting nested groups, child rows, the
// button's hit test and its click), grouping (structure with and without
// summaries, ungrouping, group calculations), auto sizing, numbering and
// swapping; and a grouped grid with nodes painted for a look.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <iterator>

#include "grid/ExGrid.h"
#include "platform/gui/Forms.h"
#include "platform/gui/InputSim.h"
#include "platform/gui/TextWidthCache.h"

namespace ex_grid_nodes_test {

using namespace grid;

namespace {

using V = std::vector<std::string>;

struct NodeFixture : testing::Test {
    gui::TForm Form{nullptr};
    TExStringGrid* G = new TExStringGrid(&Form);
    NodeFixture()
    {
        Form.SetBounds(0, 0, 700, 500);
        G->SetParent(&Form);
        G->SetBounds(0, 0, 600, 400);
        G->SetColCount(4);
        G->SetRowCount(10);
        for (int r = 1; r < 10; ++r) G->SetCells(1, r, "r" + std::to_string(r));
    }
    V Column(int c)
    {
        V v;
        for (int r = 1; r < G->RowCount(); ++r) v.push_back(G->Cells(c, r));
        return v;
    }
    int Level(int r)
    {
        const TCellProperties* p = G->FindCellProperties(0, r);
        return p ? p->NodeLevel() : 0;
    }
};

} // namespace

TEST_F(NodeFixture, LevelsParentsAndTheQueriesOfPlainRows)
{
    G->AddNode(2, 3);
    G->AddNode(3, 2);
    EXPECT_EQ(G->NumNodes(), 2);
    EXPECT_TRUE(G->HasNodes());
    EXPECT_EQ((std::vector<int>{Level(1), Level(2), Level(3), Level(4), Level(5)}), (std::vector<int>{0, 1, 2, 2, 0}));
    EXPECT_EQ(G->GetParentRow(4), 3);
    EXPECT_EQ(G->GetParentRow(3), 2);
    EXPECT_EQ(G->GetParentRow(2), 2);  // a node without a parent answers itself
    EXPECT_EQ(G->GetParentRow(7), -1);
    EXPECT_EQ(G->GetNodeLevel(4), -1);  // a plain row inside the group
    EXPECT_EQ(G->GetNodeSpan(4), -1);
    EXPECT_EQ(G->GetSubNodeCount(4), 0);
    EXPECT_EQ(G->GetNodeSpan(2), 3);
    EXPECT_EQ(G->GetNodeLevel(3), 2);
    EXPECT_EQ(G->GetNodeSpanType(2), 0);
    EXPECT_EQ(G->GetNodeSpanType(3), 0);
    G->RemoveNode(3);
    EXPECT_EQ(G->NumNodes(), 1);
    EXPECT_EQ(Level(4), 1);
}

// A row hidden inside a group (by a caller, or by a nested node's
// contraction) belongs to the group: adding and removing nodes give it
// the level its shown neighbours get, so that it draws its tree lines
// right once shown.
TEST_F(NodeFixture, RowsHiddenInsideAGroupTakeItsLevel)
{
    auto levels = [this] {
        std::vector<int> v;
        for (int r = 1; r <= 6; ++r) v.push_back(Level(r));
        return v;
    };
    G->HideRow(3);
    G->AddNode(2, 3);  // display rows 2..4: real 2, 4 and 5, and hidden 3
    G->UnHideRow(3);
    EXPECT_EQ(levels(), (std::vector<int>{0, 1, 1, 1, 1, 0}));
    EXPECT_EQ(G->GetNodeSpanType(3), 2);
    EXPECT_EQ(G->GetNodeSpanType(5), 1);

    G->HideRow(3);
    G->RemoveNode(2);
    G->UnHideRow(3);
    EXPECT_EQ(levels(), (std::vector<int>{0, 0, 0, 0, 0, 0}));

    // A nested node contracted when the outer one comes.
    G->AddNode(3, 2);
    G->ContractNode(3);  // real 4 hidden
    G->AddNode(2, 3);    // display 2..4: real 2, 3 and 5
    G->ExpandNode(3);
    EXPECT_EQ(levels(), (std::vector<int>{0, 1, 2, 2, 1, 0}));

    // No node left: no level left on a row hidden meanwhile.
    G->HideRow(4);
    G->RemoveAllNodes();
    G->UnHideRow(4);
    EXPECT_EQ(levels(), (std::vector<int>{0, 0, 0, 0, 0, 0}));
}

TEST_F(NodeFixture, ContractAndExpandNestedNodes)
{
    G->AddNode(2, 3);
    G->AddNode(3, 2);
    G->ContractNode(3);  // inner first
    EXPECT_EQ(Column(1), (V{"r1", "r2", "r3", "r5", "r6", "r7", "r8", "r9"}));
    G->ContractNode(2);
    EXPECT_EQ(Column(1), (V{"r1", "r2", "r5", "r6", "r7", "r8", "r9"}));
    EXPECT_TRUE(G->GetNodeState(2));
    G->ExpandNode(2);
    EXPECT_EQ(Column(1), (V{"r1", "r2", "r3", "r4", "r5", "r6", "r7", "r8", "r9"}));
    EXPECT_FALSE(G->GetNodeState(3));  // the inner node shows expanded too
    EXPECT_FALSE(G->ForceSel());

    // A plain row and a contracted node: nothing changes.
    G->ContractNode(5);
    G->ContractNode(2);
    const V contracted = Column(1);
    G->ContractNode(2);
    EXPECT_EQ(Column(1), contracted);
    EXPECT_FALSE(G->ForceSel());
    G->ExpandAll();
    EXPECT_EQ(G->RowCount(), 10);
    G->ContractAll();
    EXPECT_EQ(Column(1), (V{"r1", "r2", "r5", "r6", "r7", "r8", "r9"}));
    G->SetNodeState(2, false);
    EXPECT_EQ(G->RowCount(), 10);
}

TEST_F(NodeFixture, ExpandOneContractsTheOthers)
{
    G->AddNode(1, 3);
    G->AddNode(5, 3);
    G->CellNode()->SetExpandOne(true);
    G->ContractNode(5);
    G->ExpandNode(5);
    EXPECT_TRUE(G->GetNodeState(1));
    EXPECT_EQ(Column(1), (V{"r1", "r4", "r5", "r6", "r7", "r8", "r9"}));
}

TEST_F(NodeFixture, ChildRowsSplitTheNodeRowAndGrowEveryEnclosingNode)
{
    G->AddNode(2, 4);
    G->AddNode(3, 2);
    G->SetCellObject(2, 3, G);  // travels with the node row's content
    G->InsertChildRow(3, 0);
    EXPECT_EQ(G->Cells(1, 3), "");
    EXPECT_EQ(G->Cells(1, 4), "r3");
    EXPECT_TRUE(G->IsNode(3));
    EXPECT_EQ(G->GetCellObject(2, 4), G);
    EXPECT_EQ(G->GetCellObject(2, 3), nullptr);
    EXPECT_EQ(G->GetNodeSpan(3), 3);
    EXPECT_EQ(G->GetNodeSpan(2), 5);
    EXPECT_EQ(G->GetSubNodeCount(3), 1);
    G->SetCellObject(2, 4, nullptr);
    G->RemoveChildRow(4);
    EXPECT_EQ(G->GetNodeSpan(3), 2);
    EXPECT_EQ(G->GetNodeSpan(2), 4);
    EXPECT_EQ(G->Cells(1, 4), "r4");
}

TEST_F(NodeFixture, SpanTypeOfTheLastRowAndTheButtonHitTest)
{
    G->SetFixedFooters(1);
    G->AddNode(6, 3);
    EXPECT_EQ(G->GetNodeSpanType(7), 2);
    EXPECT_EQ(G->GetNodeSpanType(8), 1);  // the last row above the footer

    G->CellNode()->SetNodeType(TNodeType::cnLeaf);
    G->CellNode()->SetNodeIndent(12);
    EXPECT_FALSE(G->IsInNodeButton(6, 2));
    EXPECT_TRUE(G->IsInNodeButton(6, 3));
    EXPECT_FALSE(G->IsInNodeButton(6, 20));
}

TEST_F(NodeFixture, ANodeClickExpandsAndContracts)
{
    Form.Show();
    G->AddNode(2, 3);
    G->CellNode()->SetNodeType(TNodeType::cnLeaf);
    G->CellNode()->SetNodeIndent(12);
    std::vector<std::string> log;
    G->OnContractNode = [&](rtl::TObject*, int r) { log.push_back("contract " + std::to_string(r)); };
    G->OnBeforeExpandNode = [&](rtl::TObject*, int, bool& allow) { allow = log.size() < 3; };
    G->OnExpandNode = [&](rtl::TObject*, int r) { log.push_back("expand " + std::to_string(r)); };
    const gui::TRect cell = G->gui::TCustomGrid::CellRect(0, 2);
    const int y = (cell.Top + cell.Bottom) / 2;
    G->SetRow(7);
    gui::sim::Click(G, cell.Left + 6, y);
    EXPECT_TRUE(G->GetNodeState(2));
    EXPECT_EQ(G->Row(), 5);  // the current row moved up with its row, not to the node
    gui::sim::Click(G, cell.Left + 6, y + 1);
    EXPECT_FALSE(G->GetNodeState(2));
    EXPECT_EQ(log, (std::vector<std::string>{"contract 2", "expand 2"}));
    G->MouseActions()->SetMoveRowOnNodeClick(true);
    gui::sim::Click(G, cell.Left + 6, y);
    EXPECT_EQ(G->Row(), 2);
    gui::sim::Click(G, cell.Left + 6, y);  // refused by OnBeforeExpandNode
    EXPECT_TRUE(G->GetNodeState(2));
}

TEST_F(NodeFixture, IndentGroupCountSuffixAndTheEditorsRowSize)
{
    EXPECT_EQ(G->GetNodeIndent(2), 0);  // no nodes yet
    G->AddNode(2, 4);
    G->AddNode(3, 2);
    G->CellNode()->SetNodeIndent(12);
    EXPECT_EQ(G->GetNodeIndent(4), 24);
    EXPECT_EQ(G->GetNodeIndent(5), 12);
    EXPECT_EQ(G->GetNodeIndent(7), 0);
    G->UpdateSubNodeCount(2, 1);
    G->SetCells(2, 2, "other");
    G->Grouping()->SetShowGroupCount(true);
    EXPECT_EQ(G->GetCellText(1, 2), "r2 (2)");  // span 4 less the sub-node less itself
    EXPECT_EQ(G->GetCellText(1, 3), "r3 (1)");
    EXPECT_EQ(G->GetCellText(1, 4), "r4");      // a plain row
    EXPECT_EQ(G->GetCellText(2, 2), "other");   // another column
    EXPECT_EQ(G->Cells(1, 2), "r2");            // the stored text stays
    G->Grouping()->SetGroupCountFormat(" [%d]");
    EXPECT_EQ(G->GetCellText(1, 3), "r3 [1]");

    // The inplace rich editor asking for more height grows the row and says so.
    Form.Show();
    G->SizeWhileTyping()->SetHeight(true);
    G->SetRow(4);
    int sized = -1;
    G->OnEndRowSize = [&](rtl::TObject*, int r) { sized = r; };
    TExRichEdit* ed = G->InplaceRichEdit();
    ed->OnRequestResize(ed, gui::TRect(0, 0, 80, 60));
    EXPECT_EQ(G->RowHeights(4), 65);
    EXPECT_EQ(sized, 4);
}

// --- grouping -----------------------------------------------------------------------------

namespace {

struct GroupFixture : NodeFixture {
    GroupFixture()
    {
        G->SetRowCount(4);
        G->SetCells(0, 0, "#");
        G->SetCells(1, 0, "Name");
        G->SetCells(2, 0, "Kind");
        G->SetCells(3, 0, "Amount");
        const char* rows[3][3] = {{"x", "A", "1"}, {"y", "B", "5"}, {"z", "A", "2"}};
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c) G->SetCells(c + 1, r + 1, rows[r][c]);
        G->SetColWidths(2, 77);
    }
    // One line per row: N for a node (its span), S for a summary, then the texts.
    V Structure()
    {
        V v;
        for (int r = 1; r < G->RowCount(); ++r) {
            std::string s = G->IsNode(r) ? "N" + std::to_string(G->GetNodeSpan(r)) : G->IsSummary(r) ? "S" : "-";
            for (int c = 1; c < G->ColCount(); ++c) s += "|" + G->Cells(c, r);
            v.push_back(s);
        }
        return v;
    }
};

} // namespace

TEST_F(GroupFixture, GroupingAABWithoutSummary)
{
    G->Group(2);
    EXPECT_EQ(G->GroupColumn(), 2);
    EXPECT_EQ(Structure(), (V{"N3|A|", "-|x|1", "-|z|2", "N2|B|", "-|y|5"}));
    EXPECT_EQ(G->ColCount(), 3);
    EXPECT_EQ(G->Row(), 1);
}

TEST_F(GroupFixture, GroupingAABWithSummaryAndTheCalculations)
{
    G->Grouping()->SetSummary(true);
    G->Group(2);
    EXPECT_EQ(Structure(), (V{"N3|A|", "-|x|1", "-|z|2", "S||", "N2|B|", "-|y|5", "S||"}));
    G->GroupSum(2);
    EXPECT_EQ(G->Cells(2, 4), "3.00");
    EXPECT_EQ(G->Cells(2, 7), "5.00");
    G->GroupCount(1);
    EXPECT_EQ(G->Cells(1, 4), "2");
    G->SetCells(2, 4, "");
    G->ContractNode(5);  // group B collapsed: skipped
    G->SetCells(2, 6, "");
    G->GroupAvg(2);
    EXPECT_EQ(G->Cells(2, 4), "1.50");
    EXPECT_EQ(G->Cells(2, 6), "");
}

TEST_F(GroupFixture, AHeaderClickSortsInsideTheGroups)
{
    G->SetRowCount(5);
    G->SetCells(1, 4, "w");
    G->SetCells(2, 4, "A");
    G->SetCells(3, 4, "9");
    G->Group(2);  // A: x, z, w (by amount); B: y
    Form.Show();
    G->SortSettings()->SetShow(true);
    const gui::TRect h = G->gui::TCustomGrid::CellRect(1, 0);
    gui::sim::Click(G, (h.Left + h.Right) / 2, (h.Top + h.Bottom) / 2);
    EXPECT_EQ(Structure(), (V{"N4|A|", "-|w|9", "-|x|1", "-|z|2", "N2|B|", "-|y|5"}));
    gui::sim::Click(G, (h.Left + h.Right) / 2 + 3, (h.Top + h.Bottom) / 2);
    EXPECT_EQ(Structure(), (V{"N4|A|", "-|z|2", "-|x|1", "-|w|9", "N2|B|", "-|y|5"}));
}

// Group takes a real column: beside a hidden column it keeps and gives
// back the width of the column it grouped, reaches the last real column,
// and leaves a hidden column alone.
TEST_F(GroupFixture, GroupingBesideAHiddenColumn)
{
    G->SetColCount(5);
    for (int c = 0; c < 5; ++c) G->SetColWidths(c, 40 + 10 * c);
    for (int r = 1; r < G->RowCount(); ++r) G->SetCells(4, r, r % 2 ? "odd" : "even");
    G->HideColumn(1);
    G->Group(3);
    EXPECT_EQ(G->GroupColumn(), 3);
    G->UnGroup();
    EXPECT_EQ(G->ColWidths(G->RealToDisplayCol(3)), 70);
    EXPECT_EQ(G->ColWidths(G->RealToDisplayCol(4)), 80);
    G->Group(4);  // the last real column, beyond the shown count
    EXPECT_EQ(G->GroupColumn(), 4);
    G->UnGroup();
    EXPECT_EQ(G->ColWidths(G->RealToDisplayCol(4)), 80);
    G->Group(1);  // hidden
    EXPECT_EQ(G->GroupColumn(), -1);
    // Sub-grouping by a real column shown last (the shown count is one less).
    G->Group(3);
    auto levels = [this] {
        int most = 0;
        for (int r = 0; r < G->RowCount(); ++r) most = std::max(most, G->GetNodeLevel(r));
        return most;
    };
    G->SubGroup(2);
    EXPECT_EQ(levels(), 2);
    G->SubUnGroup(2);
    EXPECT_EQ(levels(), 1);
    G->UnGroup();
    G->UnHideColumnsAll();
    EXPECT_EQ(G->ColCount(), 5);
    for (int c = 0; c < 5; ++c) EXPECT_EQ(G->ColWidths(c), 40 + 10 * c) << "column " << c;
}

TEST_F(GroupFixture, UnGroupGivesEverythingBack)
{
    G->SetFixedFooters(1);
    G->SetRowCount(5);
    G->SetCells(2, 4, "total");
    G->Grouping()->SetSummary(true);
    G->Group(2);
    G->ContractNode(1);
    G->UnGroup();
    EXPECT_EQ(G->GroupColumn(), -1);
    EXPECT_EQ(G->ColCount(), 4);
    EXPECT_EQ(G->ColWidths(2), 77);
    EXPECT_EQ(G->Cells(2, 0), "Kind");
    EXPECT_EQ(G->Cells(2, G->RowCount() - 1), "total");
    EXPECT_EQ(G->NumNodes(), 0);
    EXPECT_EQ(G->RowCount(), 5);
    V rows;
    for (int r = 1; r <= 3; ++r) rows.push_back(G->Cells(1, r) + G->Cells(2, r) + G->Cells(3, r));
    std::sort(rows.begin(), rows.end());
    EXPECT_EQ(rows, (V{"xA1", "yB5", "zA2"}));
    G->SetGroupColumn(0);
    EXPECT_EQ(G->GroupColumn(), -1);
    EXPECT_EQ(G->ColCount(), 4);
}

TEST_F(GroupFixture, SubGroupsNestInsideTheGroups)
{
    G->SetRowCount(5);
    G->SetCells(1, 4, "x");
    G->SetCells(2, 4, "A");
    G->SetCells(3, 4, "1.5");
    G->Group(2);  // A: x 1, x 1.5, z 2; B: y 5
    G->SubGroup(1);
    // Each sub-group header stands inside its group, one level deeper.
    int subHeaders = 0;
    for (int r = 1; r < G->RowCount(); ++r)
        if (G->IsNode(r) && G->GetNodeLevel(r) == 2) ++subHeaders;
    EXPECT_EQ(subHeaders, 3);  // x and z in A, y in B
    G->SubUnGroup(1);
    EXPECT_EQ(G->NumNodes(), 2);
    V names;
    for (int r = 1; r < G->RowCount(); ++r)
        if (!G->IsNode(r)) names.push_back(G->Cells(1, r));
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (V{"x", "x", "y", "z"}));
}

TEST_F(GroupFixture, SubGroupSummaryRowsTakeTheSummaryLook)
{
    G->SetRowCount(5);
    G->SetCells(1, 4, "x");
    G->SetCells(2, 4, "A");
    G->SetCells(3, 4, "1.5");
    G->SetColCount(5);  // a note column after the amounts
    G->Grouping()->SetSummary(true);
    G->Grouping()->SetSummaryColor(0x00FFFF);
    G->Group(2);
    G->SubGroup(1);
    std::vector<int> summaries;
    for (int r = 1; r < G->RowCount(); ++r)
        if (G->IsSummary(r)) summaries.push_back(r);
    ASSERT_EQ(summaries.size(), 5u);  // x, z and y inside the groups, A and B
    auto shot = G->GetImage();
    for (int r : summaries) {
        SCOPED_TRACE(r);
        const gui::TRect cr = G->gui::TCustomGrid::CellRect(2, r);
        EXPECT_EQ(shot->Canvas()->Pixels(cr.Left + 4, cr.Top + 4), 0x00FFFFu);
    }

    // Merged: each sub-group summary is one cell from the column after the sub-group column.
    G->SubUnGroup(1);
    G->Grouping()->SetMergeSummary(true);
    G->SubGroup(1);
    int merged = 0;
    for (int r = 1; r < G->RowCount(); ++r)
        if (G->IsSummary(r) && G->GetNodeLevel(G->GetParentRow(r)) == 2) {
            EXPECT_TRUE(G->IsXMergedCell(2, r));
            EXPECT_EQ(G->CellSpan(2, r).X, G->ColCount() - 3);
            ++merged;
        }
    EXPECT_EQ(merged, 3);
}

// Any text groups like any other, also the two characters a cell is least
// likely to hold, in the first row and as the smallest value.
TEST_F(GroupFixture, EveryCellTextGroupsAsAValue)
{
    const std::string odd = "\xC3\xBF\xC3\xBE", odd2 = "\xC3\xBF\xC3\xBF";
    struct Case {
        V Kinds;
        bool Sorted;
        V Headers;  // the group headers: span and value
    } cases[] = {
        {{odd, "", "", "B", "B"}, false, {"N2|" + odd, "N3|", "N3|B"}},
        {{odd2, odd, odd2, odd, odd2}, true, {"N3|" + odd, "N4|" + odd2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Kinds[0] + (c.Sorted ? " sorted" : ""));
        G->UnGroup();
        G->SetColCount(3);
        G->SetRowCount(6);
        for (int r = 1; r <= 5; ++r) G->SetCells(1, r, "d" + std::to_string(r)), G->SetCells(2, r, c.Kinds[r - 1]);
        G->SortSettings()->SetAutoSortForGrouping(c.Sorted);
        G->Group(2);
        V headers;
        for (const std::string& line : Structure())
            if (line[0] == 'N') headers.push_back(line);
        EXPECT_EQ(headers, c.Headers);
        G->UnGroup();
        V rows;
        for (int r = 1; r < G->RowCount(); ++r) rows.push_back(G->Cells(1, r) + "|" + G->Cells(2, r));
        std::sort(rows.begin(), rows.end());
        V want;
        for (int r = 1; r <= 5; ++r) want.push_back("d" + std::to_string(r) + "|" + c.Kinds[r - 1]);
        EXPECT_EQ(rows, want);
    }
}

// Values the grouping sort holds equal but whose texts differ (a number
// written two ways, letter case, a tag) are kept apart: each text heads one
// group, and every row gets its own value back.
TEST_F(GroupFixture, TextsTheSortHoldsEqualGroupApart)
{
    for (const V& kinds : {V{"1", "01", "1", "1.0", "01"}, V{"a", "A", "a", "A", "a"}, V{"x", "<b>x</b>", "x", "<b>x</b>", "y"}}) {
        SCOPED_TRACE(testing::PrintToString(kinds));
        G->UnGroup();
        G->SetColCount(3);
        G->SetRowCount(6);
        for (int r = 1; r <= 5; ++r) G->SetCells(1, r, "d" + std::to_string(r)), G->SetCells(2, r, kinds[r - 1]);
        G->SortSettings()->SetAutoSortForGrouping(true);
        G->Group(2);
        V headers;
        for (int r = 1; r < G->RowCount(); ++r)
            if (G->IsNode(r)) headers.push_back(G->Cells(1, r));
        std::sort(headers.begin(), headers.end());
        V distinct = kinds;
        std::sort(distinct.begin(), distinct.end());
        distinct.erase(std::unique(distinct.begin(), distinct.end()), distinct.end());
        EXPECT_EQ(headers, distinct);
        G->UnGroup();
        V rows, want;
        for (int r = 1; r < G->RowCount(); ++r) rows.push_back(G->Cells(1, r) + "|" + G->Cells(2, r));
        for (int r = 1; r <= 5; ++r) want.push_back("d" + std::to_string(r) + "|" + kinds[r - 1]);
        std::sort(rows.begin(), rows.end());
        EXPECT_EQ(rows, want);
    }
}

// A sub-group starting right after a group header with the same rare text
// keeps its own run and gives every value back.
TEST_F(GroupFixture, SubGroupValuesComeBackWhateverTheirText)
{
    const std::string odd = "\xC3\xBF\xC3\xBE";
    const V kinds{"A", "A", "B", "B", "B"}, subs{"x", "x", odd, "y", "y"};
    G->SetRowCount(6);
    for (int r = 1; r <= 5; ++r) {
        G->SetCells(1, r, kinds[r - 1]);
        G->SetCells(2, r, subs[r - 1]);
        G->SetCells(3, r, "d" + std::to_string(r));
    }
    G->SortSettings()->SetAutoSortForGrouping(false);
    G->Group(1);
    G->SubGroup(1);
    EXPECT_EQ(Structure(), (V{"N4|A|", "N3||x", "-||d1", "-||d2", "N6|B|", "N2||" + odd, "-||d3", "N3||y", "-||d4", "-||d5"}));
    G->SubUnGroup(1);
    G->UnGroup();
    V rows;
    for (int r = 1; r < G->RowCount(); ++r) rows.push_back(G->Cells(1, r) + "|" + G->Cells(2, r) + "|" + G->Cells(3, r));
    EXPECT_EQ(rows, (V{"A|x|d1", "A|x|d2", "B|" + odd + "|d3", "B|y|d4", "B|y|d5"}));
}

TEST_F(NodeFixture, SubGroupWithoutAnyDataRowGivesTheLastRowAHeader)
{
    G->SetRowCount(4);
    for (int r = 1; r <= 3; ++r) G->AddNode(r, 1);
    G->SetCells(2, 3, "v");
    G->SubGroup(2);
    ASSERT_EQ(G->RowCount(), 5);
    EXPECT_TRUE(G->IsNode(3));
    EXPECT_EQ(G->GetNodeSpan(3), 2);
    EXPECT_EQ(G->Cells(3, 3), "v");  // the value moves into the header
    EXPECT_EQ(G->Cells(2, 4), "");
    G->SubUnGroup(2);  // the header is found again by its column
    EXPECT_EQ(G->RowCount(), 4);
}

TEST_F(GroupFixture, GroupCalculationsUseTheColumnCalculations)
{
    G->SetRowCount(5);
    G->SetCells(1, 4, "w");
    G->SetCells(2, 4, "A");
    G->SetCells(3, 4, "4");
    G->Group(2);  // A: x 1, z 2, w 4; B: y 5
    // A merged block counts once, as in every column calculation.
    const double first = std::stod(G->Cells(2, 2)), last = std::stod(G->Cells(2, 4));
    G->MergeCells(2, 2, 1, 2);
    G->GroupSum(2);
    char expected[32];
    std::snprintf(expected, sizeof expected, "%.2f", first + last);
    EXPECT_EQ(G->Cells(2, 1), expected);
    EXPECT_EQ(G->Cells(2, 5), "5.00");
    double custom = -1;
    G->OnGroupCalc = [&](rtl::TObject*, int, int from, int to, double& res) { res = custom = from * 100 + to; };
    G->GroupCustomCalc(2);
    EXPECT_EQ(G->Cells(2, 5), "606.00");
}

TEST(Grouping, AssignLeavesTheLinesSummaryAndAutoSelect)
{
    TGrouping a, b;
    a.SetHeaderLineColor(0x0000FF);
    a.SetHeaderLineWidth(5);
    a.SetSummaryLineColor(0x00FF00);
    a.SetSummaryLineWidth(6);
    a.SetSummary(true);
    a.SetAutoSelectGroup(true);
    a.SetHeaderColor(0x111111);
    a.SetSummaryTextColor(0x222222);
    a.SetSummaryLine(true);
    a.SetGroupCountFormat("(%d)");
    b.Assign(&a);
    EXPECT_EQ(b.HeaderColor(), 0x111111u);
    EXPECT_EQ(b.SummaryTextColor(), 0x222222u);
    EXPECT_TRUE(b.SummaryLine());
    EXPECT_EQ(b.GroupCountFormat(), "(%d)");
    EXPECT_EQ(b.HeaderLineColor(), 0xFF0000u);
    EXPECT_EQ(b.HeaderLineWidth(), 2);
    EXPECT_EQ(b.SummaryLineColor(), 0xFF0000u);
    EXPECT_EQ(b.SummaryLineWidth(), 2);
    EXPECT_FALSE(b.Summary());
    EXPECT_FALSE(b.AutoSelectGroup());
}

// --- auto sizing, numbering, swapping --------------------------------------------------------

TEST_F(NodeFixture, AutoSizingColumnsAndRows)
{
    G->SetGridLineWidth(1);
    G->SetXYOffset({2, 2});
    for (int r = 0; r < G->RowCount(); ++r) G->SetCells(3, r, "");
    G->AutoSizeCol(3);
    EXPECT_EQ(G->ColWidths(3), 2 * 1 + 2 + 2);
    G->SetMinColWidth(20);
    G->AutoSizeCol(3);
    EXPECT_EQ(G->ColWidths(3), 20);

    G->SetCells(2, 1, "a rather long text");
    G->AutoSizeCol(2);
    const int wide = G->ColWidths(2);
    EXPECT_GT(wide, 60);
    G->SetCells(2, 1, "a");
    G->SetSizeGrowOnly(true);
    G->AutoSizeCol(2);
    EXPECT_EQ(G->ColWidths(2), wide);
    G->SetSizeGrowOnly(false);
    G->AutoSizeCol(2);
    EXPECT_LT(G->ColWidths(2), wide);

    // A three-line cell needs about three times the height of one line.
    G->SetMultilinecells(true);
    G->SetWordWrap(false);
    G->SetCells(1, 2, "one");
    G->AutoSizeRow(2, 0);
    const int one = G->RowHeights(2);
    G->SetCells(1, 2, "one\ntwo\nthree");
    G->AutoSizeRow(2, 0);
    EXPECT_GT(G->RowHeights(2), 2 * one);
    // A text turned by 90 degrees needs height, not width.
    G->SetCells(3, 3, "a long rotated text");
    G->AddRotated(3, 3, 90, "a long rotated text");
    G->AutoSizeRow(3, 0);
    G->AutoSizeCol(3);
    EXPECT_GT(G->RowHeights(3), G->ColWidths(3));
}

// The sizes every auto sizing call gives with text measured from the per-font
// advance tables equal those of shaping every text, for a table of texts
// (pairs fonts kern or join, other scripts, combining marks, tabs, digits,
// wrapped texts that fit and that do not) in cells of other styles and sizes.
TEST_F(NodeFixture, AutoSizingGivesTheSizesOfShapingEveryText)
{
    const char* const texts[] = {
        "AV", "To", "WAVE", "Yo LT", "office fi ffi", "0123456789", "1,234.50", "-12.0",
        "\u0391\u03bb\u03c6\u03b1", "\u041f\u0440\u0438\u0432\u0435\u0442", "\u6f22\u5b57", "cafe\u0301", "a\tb\tc",
        "Stra\u00dfe caf\u00e9", "fits", "a wrapped text that does not fit", "two\nlines", "Foxtrot 45678", "",
        "WAVE To AV Ta", "  blanks  ", "\u0141\u00f3d\u017a 38.7",
    };
    G->SetColCount(4);
    G->SetRowCount(7);
    G->SetMultilinecells(true);
    int k = 0;
    for (int r = 0; r < G->RowCount(); ++r)
        for (int c = 0; c < G->ColCount(); ++c) G->SetCells(c, r, texts[k++ % std::size(texts)]);
    G->GetCellProperties(1, 2)->SetFontStyle({gui::TFontStyle::fsBold});
    G->GetCellProperties(2, 3)->SetFontStyle({gui::TFontStyle::fsItalic});
    G->GetCellProperties(3, 4)->SetFontSize(14);
    G->GetCellProperties(2, 5)->SetFontName("Times New Roman");
    G->GetCellProperties(1, 6)->SetFontSize(7);
    G->FixedFont()->SetStyle({gui::TFontStyle::fsBold});

    using Sizes = std::vector<int>;
    auto sized = [&](const std::function<void()>& call) {
        for (int c = 0; c < G->ColCount(); ++c) G->SetColWidths(c, 50);
        for (int r = 0; r < G->RowCount(); ++r) G->SetRowHeights(r, G->DefaultRowHeight());
        call();
        Sizes s;
        for (int c = 0; c < G->ColCount(); ++c) s.push_back(G->ColWidths(c));
        for (int r = 0; r < G->RowCount(); ++r) s.push_back(G->RowHeights(r));
        return s;
    };
    const std::pair<const char*, std::function<void()>> calls[] = {
        {"AutoSizeColumns", [&] { G->AutoSizeColumns(true, 0); }},
        {"AutoSizeRows wrapped", [&] { G->SetWordWrap(true); G->AutoSizeRows(true, 0); }},
        {"AutoSizeRows by lines", [&] { G->SetWordWrap(false); G->AutoSizeRows(true, 2); }},
        {"AutoSizeCells", [&] { G->AutoSizeCells(true, 3, 1); }},
        {"AutoSizeColumns then wrapped rows",
         [&] {
             G->AutoSizeColumns(false, -20);
             G->SetWordWrap(true);
             G->AutoSizeRows(false, 0);
         }},
    };
    for (const auto& [name, call] : calls) {
        gui::SetTextWidthCacheEnabled(false);
        const Sizes shaped = sized(call);
        gui::SetTextWidthCacheEnabled(true);
        EXPECT_EQ(sized(call), shaped) << name;
        EXPECT_EQ(sized(call), shaped) << name << ", again";
    }
}

// A cell merged over rows does not size its first row: its text spreads over
// the rows it covers.
TEST_F(NodeFixture, AutoSizeRowLeavesCellsMergedOverRowsOut)
{
    G->SetMultilinecells(true);
    G->SetWordWrap(false);
    G->SetCells(1, 3, "one");
    G->AutoSizeRow(3, 0);
    const int one = G->RowHeights(3);
    G->SetCells(2, 3, "a\nb\nc\nd");
    G->MergeCells(2, 3, 1, 2);
    G->AutoSizeRow(3, 0);
    EXPECT_EQ(G->RowHeights(3), one);
    // Merged across columns only, the cell still counts.
    G->SplitCells(2, 3);
    G->MergeCells(2, 3, 2, 1);
    G->AutoSizeRow(3, 0);
    EXPECT_GT(G->RowHeights(3), 3 * one);
}

TEST_F(NodeFixture, AutoFitNumberAndSwap)
{
    G->SetColCount(3);
    G->SetFixedCols(0);
    G->SetBorderStyle(gui::TBorderStyle::bsNone);
    G->SetOptions(G->Options() - gui::TGridOptions{gui::TGridOption::goVertLine, gui::TGridOption::goFixedVertLine});
    G->SetScrollBars(gui::TScrollStyle::ssNone);
    G->SetBounds(0, 0, 400, 300);
    G->SetColWidths(0, 50);
    G->SetColWidths(1, 100);
    G->SetColWidths(2, 50);
    G->AutoFitColumns(true);
    EXPECT_EQ((std::vector<int>{G->ColWidths(0), G->ColWidths(1), G->ColWidths(2)}), (std::vector<int>{100, 200, 100}));

    G->SetAutoNumberStart(2);
    G->AutoNumberCol(2);
    EXPECT_EQ(G->Cells(2, 1), "");
    EXPECT_EQ(G->Cells(2, 2), "");
    EXPECT_EQ(G->Cells(2, 3), "3");
    EXPECT_EQ(G->Cells(2, 9), "9");
    G->SetAutoNumberStart(0);
    G->SetAutoNumberDirection(TSortDirection::sdDescending);
    G->AutoNumberCol(0);
    EXPECT_EQ(G->Cells(0, 9), "1");
    EXPECT_EQ(G->Cells(0, 1), "9");

    G->SetCellObject(1, 2, G);
    G->SwapRows(2, 5);
    EXPECT_EQ(G->Cells(1, 5), "r2");
    EXPECT_EQ(G->GetCellObject(1, 5), G);
    EXPECT_EQ(G->GetCellObject(1, 2), nullptr);
    G->SetCellObject(1, 5, nullptr);
}

// --- a look at a grouped grid ----------------------------------------------------------------

TEST_F(GroupFixture, AGroupedGridWithNodesIsPaintedForALook)
{
    G->SetColCount(4);
    G->SetRowCount(9);
    const char* rows[8][3] = {{"Lisbon", "Europe", "38.7"}, {"Nairobi", "Africa", "-1.3"},
                              {"Madrid", "Europe", "40.4"}, {"Lima", "America", "-12.0"},
                              {"Cairo", "Africa", "30.0"},  {"Quito", "America", "-0.2"},
                              {"Oslo", "Europe", "59.9"},   {"Accra", "Africa", "5.6"}};
    for (int r = 0; r < 8; ++r)
        for (int c = 0; c < 3; ++c) G->SetCells(c + 1, r + 1, rows[r][c]);
    G->SetColWidths(0, 40);
    G->SetColWidths(1, 140);
    G->SetColWidths(3, 90);
    G->Grouping()->SetSummary(true);
    G->Grouping()->SetHeaderColor(0xF0E0D0);
    G->Grouping()->SetSummaryColor(0xE8F8E8);
    G->CellNode()->SetNodeType(TNodeType::cnFlat);
    G->Grouping()->SetShowGroupCount(true);
    G->Group(2);
    G->GroupCount(1);
    G->GroupAvg(2);
    G->ContractNode(6);  // America
    Form.Show();
    gui::TBitmap bmp(600, 400);
    G->PaintTo(bmp.Canvas(), 0, 0);
    auto shots = std::filesystem::path(TEC_RUNTIME_DIR).parent_path() / "tests" / "screenshots";
    std::filesystem::create_directories(shots);
    gui::TPicture picture;
    picture.Assign(&bmp);
    picture.SaveToFile((shots / "grid-grouped-nodes.png").string());
    EXPECT_TRUE(G->GetNodeState(6));
    // Some pixel of the header colour shows.
    bool header = false;
    for (int y = 0; y < 200 && !header; ++y)
        for (int x = 45; x < 300 && !header; ++x) header = bmp.Canvas()->Pixels(x, y) == 0xF0E0D0;
    EXPECT_TRUE(header);
}

TEST_F(GroupFixture, ASubGroupedGridIsPaintedForALook)
{
    G->SetColCount(5);
    G->SetRowCount(9);
    G->SetCells(4, 0, "Lat");
    const char* rows[8][4] = {{"Lisbon", "Europe", "West", "38.7"}, {"Nairobi", "Africa", "East", "-1.3"},
                              {"Madrid", "Europe", "West", "40.4"}, {"Lima", "America", "South", "-12.0"},
                              {"Cairo", "Africa", "North", "30.0"}, {"Quito", "America", "South", "-0.2"},
                              {"Oslo", "Europe", "North", "59.9"},  {"Accra", "Africa", "West", "5.6"}};
    for (int r = 0; r < 8; ++r)
        for (int c = 0; c < 4; ++c) G->SetCells(c + 1, r + 1, rows[r][c]);
    G->SetColWidths(0, 44);
    G->SetColWidths(1, 120);
    G->CellNode()->SetNodeType(TNodeType::cnFlat);
    G->Grouping()->SetHeaderColor(0xF0E0D0);
    G->Group(2);      // by continent; the region column is now column 2
    G->SubGroup(2);   // by region inside each continent
    G->ContractNode(G->RowCount() - 3);
    Form.Show();
    gui::TBitmap bmp(600, 400);
    G->PaintTo(bmp.Canvas(), 0, 0);
    auto shots = std::filesystem::path(TEC_RUNTIME_DIR).parent_path() / "tests" / "screenshots";
    std::filesystem::create_directories(shots);
    gui::TPicture picture;
    picture.Assign(&bmp);
    picture.SaveToFile((shots / "grid-subgrouped-nodes.png").string());
    int deeper = 0;
    for (int r = 1; r < G->RowCount(); ++r)
        if (G->IsNode(r) && G->GetNodeLevel(r) == 2) ++deeper;
    EXPECT_GE(deeper, 5);
}

// A contracted node (rows r2..r4, r3 and r4 hidden) meets each call that
// moves or removes shown rows: no row of the table is hidden for good, the
// rows a call keeps are all there after ExpandAll, and a node row removed
// no longer counts.
TEST_F(NodeFixture, AContractedNodeKeepsItsRowsThroughRowMovesAndRemovals)
{
    struct Call {
        const char* Name;
        std::function<void(TExStringGrid&)> Run;
        V Gone;  // the rows the call removes
    };
    const std::vector<Call> calls = {
        {"QSort", [](TExStringGrid& g) {
             g.SortSettings()->SetColumn(1);
             g.SortSettings()->SetDirection(TSortDirection::sdDescending);
             g.QSort();
         }, {}},
        {"Sort", [](TExStringGrid& g) { g.Sort(2, TSortDirection::sdAscending); }, {}},
        {"QuickSort", [](TExStringGrid& g) { g.QuickSort(2, 1, g.RowCount() - 1); }, {}},
        {"MoveRow node down", [](TExStringGrid& g) { g.MoveRow(2, 6); }, {}},
        {"MoveRow up over the node", [](TExStringGrid& g) { g.MoveRow(6, 1); }, {}},
        {"SwapRows node", [](TExStringGrid& g) { g.SwapRows(2, 5); }, {}},
        {"RemoveRows node row", [](TExStringGrid& g) { g.RemoveRows(2, 1); }, {"r2"}},
        {"RemoveRows across the node", [](TExStringGrid& g) { g.RemoveRows(1, 3); }, {"r1", "r2", "r5"}},
        {"RemoveSelectedRows", [](TExStringGrid& g) {
             g.MouseActions()->SetDisjunctRowSelect(true);
             g.SetRowSelect(2, true);
             g.RemoveSelectedRows();
         }, {"r2"}},
        {"RemoveCheckedRows", [](TExStringGrid& g) {
             g.AddCheckBox(3, 2, true, false);
             g.RemoveCheckedRows(3, true);
         }, {"r2"}},
    };
    for (const Call& call : calls) {
        SCOPED_TRACE(call.Name);
        G->RemoveAllNodes();
        G->SetRowCount(10);
        for (int r = 1; r < 10; ++r) {
            G->SetCells(1, r, "r" + std::to_string(r));
            G->SetCells(2, r, std::to_string((r * 7) % 10));
            G->SetCells(3, r, "");
        }
        G->AddNode(2, 3);
        G->ContractNode(2);
        call.Run(*G);
        EXPECT_EQ(G->NumNodes(), std::find(call.Gone.begin(), call.Gone.end(), "r2") == call.Gone.end() ? 1 : 0);
        G->ExpandAll();
        EXPECT_EQ(G->NumHiddenRows(), 0);
        V want;
        for (int r = 1; r < 10; ++r)
            if (std::find(call.Gone.begin(), call.Gone.end(), "r" + std::to_string(r)) == call.Gone.end())
                want.push_back("r" + std::to_string(r));
        V got = Column(1);
        std::sort(got.begin(), got.end());
        EXPECT_EQ(got, want);
    }
}

} // namespace ex_grid_nodes_test
