// A grid grouped and sub-grouped meeting the grid's other calls: column
// calls, hidden rows, group calculations, a raising handler and undo.  Every
// row must come back from UnGroup with each cell in its own column.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "grid/ExGrid.h"
#include "grid/ExGridFilter.h"
#include "platform/gui/Forms.h"

namespace subgroupcalls {

using namespace grid;
using TRows = std::map<std::string, std::map<std::string, std::string>>;  // name -> caption -> cell

// Columns: 0 fixed, h1 name n1..n8, h2 key A,A,A,A,B,B,B,B, h3 sub
// p,p,q,q,p,q,q,q, h4 amount 10..80, h5 note x1..x8.  Grouped on column 2
// and sub-grouped on the sub column (then column 2), each sub-group header
// holds its value in column 3.
struct SubGroupCallsFixture : testing::Test {
    gui::TForm Form{nullptr};
    TExStringGrid* G = nullptr;

    void Make(bool summary, bool merge)
    {
        delete G;
        G = new TExStringGrid(&Form);
        Form.SetBounds(0, 0, 800, 500);
        G->SetParent(&Form);
        G->SetBounds(0, 0, 760, 460);
        G->SetColCount(6);
        G->SetRowCount(9);
        G->SetFixedCols(1);
        G->SetFixedRows(1);
        const char* keys = "AAAABBBB";
        const char* subs = "ppqqpqqq";
        for (int c = 1; c < 6; ++c) G->SetCells(c, 0, "h" + std::to_string(c));
        for (int r = 1; r < 9; ++r) {
            G->SetCells(1, r, "n" + std::to_string(r));
            G->SetCells(2, r, std::string(1, keys[r - 1]));
            G->SetCells(3, r, std::string(1, subs[r - 1]));
            G->SetCells(4, r, std::to_string(r * 10));
            G->SetCells(5, r, "x" + std::to_string(r));
        }
        G->Grouping()->SetSummary(summary);
        G->Grouping()->SetMergeHeader(merge);
        if (!Form.Visible()) Form.Show();
    }
    ~SubGroupCallsFixture() override { delete G; }

    void GroupAndSubGroup()
    {
        G->Group(2);
        G->SubGroup(2);
    }
    // Every row by its name (every row shown first).
    TRows Rows() const
    {
        G->SetFilterActive(false);
        G->NarrowDown("", -1);
        G->UnHideRowsAll();
        G->UnHideColumnsAll();
        TRows rows;
        int name = -1;
        for (int c = 0; c < G->AllColCount(); ++c)
            if (G->Cells(c, 0) == "h1") name = c;
        for (int r = 1; r < G->RowCount(); ++r) {
            auto& row = rows[name < 0 ? "?" : G->Cells(name, r) + "#" + (G->Cells(name, r).empty() ? std::to_string(r) : "")];
            // Columns inserted since have no caption, and no cells.
            for (int c = 1; c < G->AllColCount(); ++c)
                if (G->Cells(c, 0) != "h1" && !G->Cells(c, 0).empty()) row[G->Cells(c, 0)] = G->Cells(c, r);
        }
        return rows;
    }
    int RowOfName(const std::string& name) const
    {
        for (int r = 1; r < G->RowCount(); ++r)
            if (G->Cells(1, r) == name) return r;
        return -1;
    }
};

void Filter(TExStringGrid& g, int col, const std::string& cond)
{
    g.Filter()->Clear();
    TFilterData* f = g.Filter()->Add();
    f->SetColumn(static_cast<int16_t>(col));
    f->SetData(TFilterCells::fcNormal);
    f->SetCondition(cond);
    g.SetFilterActive(true);
}

// Once grouped and sub-grouped the columns are 1 name, 2 sub, 3 amount,
// 4 note.  A column call moves the sub-grouped column and the column of its
// headers' values; hidden rows come back for UnGroup; column 0 holds the
// nodes.  Each call in every Summary x MergeHeader combination.
TEST_F(SubGroupCallsFixture, EveryRowComesBackWholeAfterACallOnASubGroupedGrid)
{
    struct Case {
        const char* Name;
        std::function<void(TExStringGrid&)> Call;
    };
    const Case cases[] = {
        {"InsertCols(1,1)", [](TExStringGrid& g) { g.InsertCols(1, 1); }},
        {"InsertCols(2,1)", [](TExStringGrid& g) { g.InsertCols(2, 1); }},
        {"MoveColumn(4,1)", [](TExStringGrid& g) { g.MoveColumn(4, 1); }},
        {"MoveColumn(1,4)", [](TExStringGrid& g) { g.MoveColumn(1, 4); }},
        {"SwapColumns(2,3)", [](TExStringGrid& g) { g.SwapColumns(2, 3); }},
        {"RemoveCols(3,1), the headers' value column", [](TExStringGrid& g) { g.RemoveCols(3, 1); }},
        {"HideColumn(2)", [](TExStringGrid& g) { g.HideColumn(2); }},
        {"InsertCols(0,1)", [](TExStringGrid& g) { g.InsertCols(0, 1); }},
        {"MoveColumn(0,2)", [](TExStringGrid& g) { g.MoveColumn(0, 2); }},
        {"SwapColumns(0,1)", [](TExStringGrid& g) { g.SwapColumns(0, 1); }},
        {"RemoveCols(0,1)", [](TExStringGrid& g) { g.RemoveCols(0, 1); }},
        {"filter hiding n3", [](TExStringGrid& g) { Filter(g, 1, "!n3"); }},
        {"HideRow of a data row", [](TExStringGrid& g) { g.HideRow(3); }},
        {"HideRow of a sub-group header", [](TExStringGrid& g) { g.HideRow(2); }},
        {"NarrowDown to one note", [](TExStringGrid& g) { g.NarrowDown("x5", 4); }},
        {"a filter hiding the sub-group headers, then a sort",
         [](TExStringGrid& g) {
             Filter(g, 1, "n*");
             g.Sort(4, TSortDirection::sdDescending);
         }},
        {"SubUnGroup while a row is hidden",
         [](TExStringGrid& g) {
             g.HideRow(3);
             g.SubUnGroup(2);
         }},
        {"a data row's sub cell written while sub-grouped",
         [](TExStringGrid& g) {
             for (int r = 1; r < g.RowCount(); ++r)
                 if (g.Cells(1, r) == "n1") g.SetCells(2, r, "r");
         }},
    };
    for (const bool summary : {false, true})
        for (const bool merge : {false, true})
            for (const Case& c : cases) {
                SCOPED_TRACE(std::string(c.Name) + (summary ? ", summary" : "") + (merge ? ", merged headers" : ""));
                Make(summary, merge);
                TRows want = Rows();
                if (std::string(c.Name).find("written") != std::string::npos) want["n1#"]["h3"] = "r";
                if (std::string(c.Name).find("RemoveCols(3") != std::string::npos)
                    for (auto& [name, row] : want) row.erase("h4");
                GroupAndSubGroup();
                c.Call(*G);
                G->UnGroup();
                EXPECT_EQ(Rows(), want);
            }
}

// The sub-grouped column removed while grouped: its values go with it, the
// sub-group headers still go at UnGroup.
TEST_F(SubGroupCallsFixture, RemovingTheSubGroupedColumnLeavesNoHeaderAsData)
{
    Make(true, false);
    TRows want = Rows();
    for (auto& [name, row] : want) row.erase("h3");
    GroupAndSubGroup();
    G->RemoveCols(2, 1);
    G->UnGroup();
    EXPECT_EQ(Rows(), want);
}

// A group's calculation counts its data rows only, not the header and
// summary rows of its sub-groups.  Group A holds 10, 20, 30, 40.
TEST_F(SubGroupCallsFixture, GroupCalculationsOverSubGroupsCountOnlyDataRows)
{
    struct Case {
        int Method;  // GroupSum, GroupAvg, GroupMin, GroupMax, GroupCount
        const char* Name;
        const char* Want;
    };
    const Case cases[] = {{1, "GroupSum", "100"},
                          {2, "GroupAvg", "25"},
                          {3, "GroupMin", "10"},
                          {4, "GroupMax", "40"},
                          {5, "GroupCount", "4"}};
    for (const bool summary : {false, true})
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.Name) + (summary ? ", summary" : ""));
            Make(summary, false);
            GroupAndSubGroup();
            G->GroupCalc(3, c.Method);
            // Group A's target: its header (row 1), or its summary row, the
            // row before group B's header.
            int target = 1;
            if (summary)
                for (int r = 2; r < G->RowCount(); ++r)
                    if (G->IsNode(r) && G->GetNodeLevel(r) == G->GetNodeLevel(1) && G->Cells(1, r) == "B") target = r - 1;
            EXPECT_EQ(std::stod(G->Cells(3, target)), std::stod(c.Want));
        }
}

// A handler raising inside SubGroup leaves the grid as it was before it:
// no stray rows, the sub column's values in their rows; UnGroup then gives
// every row back.
TEST_F(SubGroupCallsFixture, AHandlerRaisingInsideSubGroupLeavesTheGridAsBefore)
{
    for (const bool summary : {false, true})
        for (int event = 0; event < 2; ++event)
            for (int at = 1; at <= 3; ++at) {
                SCOPED_TRACE("event " + std::to_string(event) + " raising at call " + std::to_string(at) +
                             (summary ? ", summary" : ""));
                Make(summary, false);
                const TRows want = Rows();
                G->Group(2);
                const int rows = G->RowCount();
                int calls = 0;
                bool armed = true;
                const auto hit = [&] {
                    if (armed && ++calls == at) throw std::runtime_error("handler");
                };
                if (event == 0) G->OnCellsChanged = [&](rtl::TObject*, const gui::TRect&) { hit(); };
                else G->OnGetDisplText = [&](rtl::TObject*, int, int, std::string&) { hit(); };
                bool raised = false;
                try {
                    G->SubGroup(2);
                } catch (const std::runtime_error&) {
                    raised = true;
                }
                armed = false;
                G->OnCellsChanged = nullptr;  // they name this iteration's counters
                G->OnGetDisplText = nullptr;
                if (raised) {
                    EXPECT_EQ(G->RowCount(), rows);
                    EXPECT_EQ(G->Cells(2, RowOfName("n1")), "p");
                }
                G->UnGroup();
                EXPECT_EQ(Rows(), want);
            }
}

// An edit of the sub-grouped column, taken back while sub-grouped: UnGroup
// gives the row the value before the edit.
TEST_F(SubGroupCallsFixture, UndoOfAnEditAcrossSubGroupHolds)
{
    Make(false, false);
    gridbase::ZAdiZaviDuraRavi history(&Form);
    G->SetUndoRedo(&history);
    G->SetCells(3, 1, "r");
    history.RegisterChange(3, 1, "p", "r");
    GroupAndSubGroup();
    history.Undo();
    G->UnGroup();
    G->SetUndoRedo(nullptr);
    EXPECT_EQ(Rows()["n1#"]["h3"], "p");
}

// Without summary rows a row added after the last group belongs to no
// group: SubUnGroup gives it no sub value either, also after a sort inside
// the groups.
TEST_F(SubGroupCallsFixture, ARowAddedAfterTheLastGroupStaysOutOfEverySubGroup)
{
    for (const bool sorted : {false, true}) {
        SCOPED_TRACE(sorted ? "sorted inside the groups" : "as grouped");
        Make(false, false);
        GroupAndSubGroup();
        G->AddRow();
        G->SetCells(1, G->RowCount() - 1, "added");
        if (sorted) G->Sort(1, TSortDirection::sdDescending);
        G->SubUnGroup(2);
        EXPECT_EQ(G->Cells(2, RowOfName("added")), "");
        G->UnGroup();
        EXPECT_EQ(Rows()["added#"]["h3"], "");
        EXPECT_EQ(Rows()["added#"]["h2"], "");
    }
}

// The header rows shown of column col (0: the groups), top down.
std::vector<int> HeaderRows(TExStringGrid& g, int col)
{
    std::vector<int> rows;
    for (int r = g.FixedRows(); r < g.RowCount(); ++r)
        if (const TCellGraphic* n = g.IsNode(r) ? g.GetCellGraphic(0, r) : nullptr; n && static_cast<int>(n->CellValue()) == col)
            rows.push_back(r);
    return rows;
}

// Node calls on the grouped and sub-grouped grid (columns 1 name, 2 sub):
// the rows a call keeps come back with their key and sub value; a row put
// into a sub-group gets both; the nodes of the groups stay while grouped.
// Group A is sub-grouped p (n1 n2), q (n3 n4); B p (n5), q (n6 n7 n8).
TEST_F(SubGroupCallsFixture, ANodeCallOnASubGroupedGridKeepsTheOtherRowsKeys)
{
    struct Case {
        const char* Name;
        std::function<void(TExStringGrid&, TRows&)> Call;
    };
    const auto drop = [](TRows& want, const std::string& name) { want.erase(name + "#"); };
    const Case cases[] = {
        {"RemoveChildRow(n1)",
         [&](TExStringGrid& g, TRows& want) {
             g.RemoveChildRow(g.DisplayToRealRow(RowOfName("n1")));
             drop(want, "n1");
         }},
        {"Delete key on n2",
         [&](TExStringGrid& g, TRows& want) {
             g.AutoDeleteRow(RowOfName("n2"));
             drop(want, "n2");
         }},
        {"RemoveChildRow(n5), the only row of its sub-group",
         [&](TExStringGrid& g, TRows& want) {
             g.RemoveChildRow(g.DisplayToRealRow(RowOfName("n5")));
             drop(want, "n5");
         }},
        // A header goes only with its whole sub-group.
        {"RemoveRows of the sub-group header p of A alone (refused)",
         [&](TExStringGrid& g, TRows&) { g.RemoveRows(HeaderRows(g, 2)[0], 1); }},
        {"RemoveRows of the sub-group header q of A and n3 (refused)",
         [&](TExStringGrid& g, TRows&) { g.RemoveRows(HeaderRows(g, 2)[1], 2); }},
        {"RemoveRows of the sub-group q of A whole",
         [&](TExStringGrid& g, TRows& want) {
             const int q = HeaderRows(g, 2)[1];
             g.RemoveRows(q, g.Grouping()->Summary() ? 4 : 3);
             drop(want, "n3");
             drop(want, "n4");
         }},
        {"RemoveAllNodes (refused)", [](TExStringGrid& g, TRows&) { g.RemoveAllNodes(); }},
        {"RemoveNode of group header A (refused)", [](TExStringGrid& g, TRows&) { g.RemoveNode(g.DisplayToRealRow(HeaderRows(g, 0)[0])); }},
        {"RemoveNode of a sub-group header (refused)",
         [](TExStringGrid& g, TRows&) { g.RemoveNode(g.DisplayToRealRow(HeaderRows(g, 2)[1])); }},
        {"Insert key on the sub-group header q of A",
         [](TExStringGrid& g, TRows& want) {
             const int h = HeaderRows(g, 2)[1];
             g.AutoInsertRow(g.DisplayToRealRow(h));
             g.SetCells(1, h + 1, "new");
             want["new#"] = {{"h2", "A"}, {"h3", "q"}, {"h4", ""}, {"h5", ""}};
         }},
        {"InsertChildRow at the end of group B",
         [](TExStringGrid& g, TRows& want) {
             const int h = HeaderRows(g, 0)[1], span = g.GetNodeSpan(h);
             g.InsertChildRow(g.DisplayToRealRow(h), span);
             g.SetCells(1, h + span, "new");
             // Past the sub-groups of B: without summary rows the last one
             // is open still.
             want["new#"] = {{"h2", "B"}, {"h3", g.Grouping()->Summary() ? "" : "q"}, {"h4", ""}, {"h5", ""}};
         }},
    };
    for (const bool summary : {false, true})
        for (const bool merge : {false, true})
            for (const Case& c : cases) {
                SCOPED_TRACE(std::string(c.Name) + (summary ? ", summary" : "") + (merge ? ", merged headers" : ""));
                Make(summary, merge);
                TRows want = Rows();
                GroupAndSubGroup();
                c.Call(*G, want);
                G->UnGroup();
                EXPECT_EQ(Rows(), want);
            }
}

// SubUnGroup after a data row or a whole sub-group went: no summary
// row stays behind as an empty row, and the rows of every sub-group get
// their sub value back.
TEST_F(SubGroupCallsFixture, SubUnGroupAfterARemovalLeavesNoStrayRow)
{
    for (const bool header : {false, true}) {
        SCOPED_TRACE(header ? "sub-group p of A removed" : "n1 removed");
        Make(true, false);
        TRows want = Rows();
        GroupAndSubGroup();
        if (header) {
            G->RemoveRows(HeaderRows(*G, 2)[0], 4);  // p, n1, n2, its summary
            want.erase("n1#");
            want.erase("n2#");
        } else {
            G->RemoveChildRow(G->DisplayToRealRow(RowOfName("n1")));
            want.erase("n1#");
        }
        G->SubUnGroup(2);
        for (int r = 1; r < G->RowCount(); ++r)
            EXPECT_FALSE(!G->IsNode(r) && !G->IsSummary(r) && G->Cells(1, r).empty()) << "an empty row at " << r;
        EXPECT_EQ(G->Cells(2, RowOfName("n3")), "q");
        G->UnGroup();
        EXPECT_EQ(Rows(), want);
    }
}

} // namespace subgroupcalls

namespace headercalls {

using namespace grid;
using subgroupcalls::SubGroupCallsFixture;
using subgroupcalls::TRows;

// Grouping's nodes and summary marks are its own: a caller's node, summary
// mark, graphic or clear over a header or data row while grouped (and
// sub-grouped) leaves every row's key, the node count and the caption for
// UnGroup; a second sub-group level made over rows outside the first
// level's sub-groups, and a contraction after a removal, hold too.
TEST_F(SubGroupCallsFixture, HeaderAndNodeCallsWhileGroupedKeepEveryKey)
{
    struct Case {
        const char* Name;
        std::function<void(TExStringGrid&)> Call;
    };
    // Rows once grouped and sub-grouped: 1 A, 2 p, 3 n1 ...
    const Case cases[] = {
        {"AddNode on a data row", [](TExStringGrid& g) { g.AddNode(3, 2); }},
        {"AddNode on a group header", [](TExStringGrid& g) { g.AddNode(1, 5); }},
        {"MarkSummaryRow on a data row", [](TExStringGrid& g) { g.MarkSummaryRow(3); }},
        {"MarkSummaryRow on a header", [](TExStringGrid& g) { g.MarkSummaryRow(1); }},
        {"AddCheckBoxColumn(0)", [](TExStringGrid& g) { g.AddCheckBoxColumn(0); }},
        {"AddRadioButtonColumn(0)", [](TExStringGrid& g) { g.AddRadioButtonColumn(0); }},
        {"AddCheckBox on a group header", [](TExStringGrid& g) { g.AddCheckBox(0, 1, true, false); }},
        {"AddButton on a sub-group header",
         [](TExStringGrid& g) { g.AddButton(0, 2, 20, 10, "b", TCellHAlign::haLeft, TCellVAlign::vaTop); }},
        {"ClearRows of a group header", [](TExStringGrid& g) { g.ClearRows(1, 1); }},
        {"ClearRows of a sub-group header", [](TExStringGrid& g) { g.ClearRows(2, 1); }},
        {"ClearRect over column 0 of every row", [](TExStringGrid& g) { g.ClearRect(0, 1, 0, g.RowCount() - 1); }},
        {"a second level over a row outside the first level's sub-groups",
         [](TExStringGrid& g) {
             g.InsertChildRow(g.DisplayToRealRow(1), 1);
             g.SetCells(1, 2, "new");
             g.SubGroup(3);
         }},
        {"a second level after a first-level header's removal (refused)",
         [](TExStringGrid& g) {
             g.RemoveRows(2, 1);
             g.SubGroup(3);
         }},
        {"a group's data row removed, then its group contracted",
         [](TExStringGrid& g) {
             g.RemoveRows(3, 1);
             g.ContractNode(g.DisplayToRealRow(1));
             g.ExpandAll();
         }},
    };
    for (bool summary : {false, true})
        for (bool merge : {false, true})
            for (const Case& c : cases) {
                SCOPED_TRACE(std::string(c.Name) + (summary ? ", summary" : "") + (merge ? ", merged" : ""));
                Make(summary, merge);
                TRows before = Rows();
                GroupAndSubGroup();
                const int nodes = G->NumNodes();
                c.Call(*G);
                if (std::string(c.Name).rfind("a group's data row removed", 0) == 0) {
                    before.erase("n1#");
                    // The next group's header stays shown under the contracted one.
                    EXPECT_EQ(G->NumHiddenRows(), 0);
                } else if (std::string(c.Name).rfind("a second level after", 0) == 0) {
                    // The header stays: its rows keep its value.
                } else if (std::string(c.Name).rfind("a second level", 0) == 0) {
                    if (RowOfName("new") > 0) before["new#"] = {{"h2", "A"}, {"h3", ""}, {"h4", ""}, {"h5", ""}};
                } else {
                    EXPECT_EQ(G->NumNodes(), nodes);
                }
                G->UnGroup();
                EXPECT_EQ(Rows(), before);
            }
}

// Rows removed from a group leave its span as it was: contracting it
// hides its own rows only, never the next group's header.
TEST_F(SubGroupCallsFixture, ContractingAGroupAfterARemovalHidesItsRowsOnly)
{
    const std::function<void(TExStringGrid&)> removals[] = {
        [](TExStringGrid& g) { g.RemoveRows(2, 1); },
        [](TExStringGrid& g) { g.RemoveRowBlock(2, 1); },
        [](TExStringGrid& g) { g.MoveRow(2, 8); },
    };
    for (const auto& remove : removals) {
        Make(false, false);
        G->Group(2);
        remove(*G);
        G->ContractNode(G->DisplayToRealRow(1));
        ASSERT_TRUE(G->IsNode(2));
        EXPECT_EQ(G->Cells(1, 2), "B");
    }
}

// Every data row cut while grouped: the grouped column comes back with its
// caption; the node count follows the rows.
TEST_F(SubGroupCallsFixture, EveryRowCutWhileGroupedLeavesTheCaption)
{
    Make(false, false);
    G->Group(2);
    G->RemoveRows(1, G->RowCount() - 1);
    G->UnGroup();
    EXPECT_EQ(G->Cells(2, 0), "h2");
    EXPECT_EQ(G->Cells(3, 0), "h3");
}

// A group renamed in its header's cell (by the caller or its editor) gives
// its rows the new name at UnGroup; a group calculation written over the
// name does not.
TEST_F(SubGroupCallsFixture, AHeaderRenamedInItsCellNamesItsRows)
{
    // Grouped on column 1 the names stand in column 2 once it is back.
    for (int col : {1, 2})
        for (bool merge : {false, true}) {
            Make(false, merge);
            G->Group(col);
            G->SetCells(1, 1, "Z");
            G->GroupSum(3);
            G->UnGroup();
            // Grouped on the names each row is its own group: n1's is renamed.
            for (int r = 1; r <= 8; ++r) {
                const std::string want = col == 1 ? (r == 1 ? "Z" : "n" + std::to_string(r)) : r <= 4 ? "Z" : "B";
                EXPECT_EQ(G->Cells(col, r), want) << "row " << r << ", column " << col << (merge ? " merged" : "");
            }
        }
}

// Without summary rows, a row added after the last group belongs to none;
// a sub-grouping after it leaves its cells as they are.
TEST_F(SubGroupCallsFixture, ARowAfterTheLastGroupKeepsItsCellsThroughSubGroup)
{
    for (const char* sub : {"q", "p"}) {
        Make(false, false);
        G->Group(2);
        G->AddRow();
        const int r = G->RowCount() - 1;
        G->SetCells(1, r, "add");
        G->SetCells(2, r, sub);
        G->SubGroup(2);
        G->UnGroup();
        const int at = RowOfName("add");
        ASSERT_GT(at, 0);
        EXPECT_EQ(G->Cells(2, at), "");
        EXPECT_EQ(G->Cells(3, at), sub);
    }
}

// A plain node grid: a contracted node cleared, given a graphic, or removed
// as a child row leaves no row hidden after ExpandAll, and the node count
// follows the nodes left.
TEST(ContractedNodeCalls, ExpandAllShowsEveryRowAfterACallOnTheContractedNode)
{
    struct Case {
        const char* Name;
        std::function<void(TExStringGrid&)> Call;
        int Nodes;
    };
    const Case cases[] = {
        {"ClearRows", [](TExStringGrid& g) { g.ClearRows(2, 1); }, 1},
        {"ClearRect", [](TExStringGrid& g) { g.ClearRect(0, 2, 0, 2); }, 1},
        {"ClearCols(0,1)", [](TExStringGrid& g) { g.ClearCols(0, 1); }, 1},
        {"AddCheckBox", [](TExStringGrid& g) { g.AddCheckBox(0, 2, false, false); }, 0},
        {"AddCheckBoxColumn(0)", [](TExStringGrid& g) { g.AddCheckBoxColumn(0); }, 0},
        {"AddButton", [](TExStringGrid& g) { g.AddButton(0, 2, 20, 10, "b", TCellHAlign::haLeft, TCellVAlign::vaTop); }, 0},
        {"RemoveChildRow", [](TExStringGrid& g) { g.RemoveChildRow(2); }, 0},
        {"the Delete key", [](TExStringGrid& g) { g.AutoDeleteRow(2); }, 0},
        {"AddNode again", [](TExStringGrid& g) { g.AddNode(2, 2); }, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        gui::TForm form{nullptr};
        auto* g = new TExStringGrid(&form);
        g->SetParent(&form);
        g->SetColCount(3);
        g->SetRowCount(8);
        for (int r = 1; r < 8; ++r) g->SetCells(1, r, "r" + std::to_string(r));
        g->AddNode(2, 4);
        g->ContractNode(2);
        c.Call(*g);
        g->ExpandAll();
        EXPECT_EQ(g->NumHiddenRows(), 0);
        EXPECT_EQ(g->NumNodes(), c.Nodes);
        int nodes = 0;
        for (int r = 0; r < g->RowCount(); ++r) nodes += g->IsNode(r) ? 1 : 0;
        EXPECT_EQ(nodes, c.Nodes);
    }
}


// Display rows once grouped (and sub-grouped): the header of a value, the
// first summary row, the row of a name.
int HeaderOf(TExStringGrid& g, const std::string& value)
{
    for (int r = g.FixedRows(); r < g.RowCount(); ++r)
        if (g.IsNode(r) && (g.Cells(1, r) == value || g.Cells(2, r) == value)) return r;
    return -1;
}
int FirstSummary(TExStringGrid& g)
{
    for (int r = g.FixedRows(); r < g.RowCount(); ++r)
        if (g.IsSummary(r)) return r;
    return -1;
}

// While grouped every write that would take or change a header's or a
// summary row's column-0 graphic (the grid base's store calls too), every
// move of such a row and a change of the fixed rows go through one guard:
// each is refused, and UnGroup gives every row its keys, the node count
// stays and ExpandAll leaves no row hidden.
TEST_F(SubGroupCallsFixture, EveryWriteOverAHeaderOrSummaryRowWhileGroupedKeepsEveryKey)
{
    struct Case {
        const char* Name;
        std::function<void(TExStringGrid&)> Call;
    };
    const auto h = [](TExStringGrid& g, const char* v) { return HeaderOf(g, v); };
    const Case cases[] = {
        {"SetCellGraphic(0, A, nullptr)", [&](TExStringGrid& g) { g.SetCellGraphic(0, h(g, "A"), nullptr); }},
        {"FreeCellProperties(0, A)", [&](TExStringGrid& g) { g.FreeCellProperties(0, h(g, "A")); }},
        {"SetObjects(0, A, nullptr)", [&](TExStringGrid& g) { g.SetObjects(0, h(g, "A"), nullptr); }},
        {"ResetRowCells(A)", [&](TExStringGrid& g) { g.ResetRowCells(h(g, "A")); }},
        {"ResetColumnCells(0)", [](TExStringGrid& g) { g.ResetColumnCells(0); }},
        {"FreeCellPropertiesRect over column 0", [](TExStringGrid& g) { g.FreeCellPropertiesRect(0, 0, 0, g.RowCount() - 1); }},
        {"RemoveCellGraphic(0, A)", [&](TExStringGrid& g) { g.RemoveCellGraphic(0, h(g, "A")); }},
        {"FreeOwnCellGraphic(0, A)", [&](TExStringGrid& g) { g.FreeOwnCellGraphic(0, h(g, "A")); }},
        {"RemoveCellGraphic(0, p)", [&](TExStringGrid& g) { g.RemoveCellGraphic(0, h(g, "p")); }},
        {"RemoveCellGraphicOfType(0, B, node)",
         [&](TExStringGrid& g) { g.RemoveCellGraphicOfType(0, h(g, "B"), TCellType::ctNode); }},
        {"SetRotated(0, A, 45)", [&](TExStringGrid& g) { g.SetRotated(0, h(g, "A"), 45); }},
        {"AddMarker(0, A, 1000, 5), RemoveMarker", [&](TExStringGrid& g) {
             g.AddMarker(0, h(g, "A"), 1000, 5);
             g.RemoveMarker(0, h(g, "A"));
         }},
        {"AddProgress over a contracted header", [&](TExStringGrid& g) {
             g.ContractNode(g.DisplayToRealRow(h(g, "A")));
             g.AddProgress(0, h(g, "A"), gui::clRed, gui::clWhite);
         }},
        {"RemoveCellGraphic(0, summary row)", [](TExStringGrid& g) {
             if (FirstSummary(g) > 0) g.RemoveCellGraphic(0, FirstSummary(g));
         }},
        {"SetRotated(0, summary row)", [](TExStringGrid& g) {
             if (FirstSummary(g) > 0) g.SetRotated(0, FirstSummary(g), 45);
         }},
        {"MoveRow(B, first row)", [&](TExStringGrid& g) { g.MoveRow(h(g, "B"), 1); }},
        {"MoveRow(A, last row)", [&](TExStringGrid& g) { g.MoveRow(h(g, "A"), g.RowCount() - 1); }},
        {"MoveRow of a data row above the first group", [](TExStringGrid& g) { g.MoveRow(4, 1); }},
        {"SwapRows(A, the row after)", [&](TExStringGrid& g) { g.SwapRows(h(g, "A"), h(g, "A") + 1); }},
        {"SortSwapRows(1, 3)", [](TExStringGrid& g) { g.SortSwapRows(1, 3); }},
        {"MoveRow of a summary row", [](TExStringGrid& g) {
             if (FirstSummary(g) > 0) g.MoveRow(FirstSummary(g), 1);
         }},
        {"SetFixedRows(3)", [](TExStringGrid& g) { g.SetFixedRows(3); }},
        {"SetFixedRows(0)", [](TExStringGrid& g) { g.SetFixedRows(0); }},
    };
    for (bool sub : {false, true})
        for (bool summary : {false, true})
            for (const Case& c : cases) {
                SCOPED_TRACE(std::string(c.Name) + (sub ? ", sub-grouped" : "") + (summary ? ", summary" : ""));
                Make(summary, false);
                const TRows before = Rows();
                if (sub) GroupAndSubGroup();
                else G->Group(2);
                const int nodes = G->NumNodes(), fixed = G->FixedRows();
                const std::string shown = G->GetCellText(1, 1);  // A's header, with its count
                c.Call(*G);
                EXPECT_EQ(G->FixedRows(), fixed);
                // (A reset empties the header's text as a clear does; its value stays.)
                if (std::string(c.Name).rfind("ResetRowCells", 0) != 0) {
                    EXPECT_EQ(G->GetCellText(1, 1), shown);
                }
                G->ExpandAll();
                EXPECT_EQ(G->NumHiddenRows(), 0);
                EXPECT_EQ(G->NumNodes(), nodes);
                G->UnGroup();
                EXPECT_EQ(G->NumNodes(), 0);
                EXPECT_EQ(Rows(), before);
            }
}

// What a refused graphic call hands back belongs to no cell, but it stays
// the caller's to fill for as long as the grid lives: a later refusal never
// frees it (run under the address sanitizer, a use after free fails).
TEST_F(SubGroupCallsFixture, WhatARefusedGraphicCallHandsBackLivesWithTheGrid)
{
    Make(false, false);
    G->Group(2);
    const int a = HeaderOf(*G, "A"), b = HeaderOf(*G, "B");
    rtl::TStringList* first = G->CreateRadio(0, a, 0, 0);
    rtl::TStringList* second = G->CreateRadio(0, b, 0, 0);
    gui::TBitmap* bitmap = G->CreateBitmap(0, a, false, TCellHAlign::haLeft, TCellVAlign::vaTop);
    G->AddCheckBox(0, b, false, false);
    G->AddButton(0, a, 20, 10, "b", TCellHAlign::haLeft, TCellVAlign::vaTop);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(bitmap, nullptr);
    first->Add("one");
    first->Add("two");
    second->Add("three");
    bitmap->SetSize(4, 4);
    EXPECT_EQ(first->Count(), 2);
    EXPECT_EQ(bitmap->Width(), 4);
    EXPECT_TRUE(G->IsNode(a));
    EXPECT_TRUE(G->IsNode(b));
}

// A whole-column writer over a header's text (numbers, joined columns,
// markup) is no rename of its group: UnGroup gives every row its own key
// (rows known by their amounts, which no case writes).
TEST_F(SubGroupCallsFixture, WholeColumnWritersOverHeaderTextsAreNoRenames)
{
    struct Case {
        const char* Name;
        std::function<void(TExStringGrid&)> Call;
    };
    // Grouped and sub-grouped: 1 name (the group headers' text), 2 sub (the
    // sub headers' text), 3 amount, 4 note.
    const Case cases[] = {
        {"AutoNumberCol(1)", [](TExStringGrid& g) { g.AutoNumberCol(1); }},
        {"AutoNumberCol(2)", [](TExStringGrid& g) { g.AutoNumberCol(2); }},
        {"MergeCols(1, 4, \"-\")", [](TExStringGrid& g) { g.MergeCols(1, 4, "-"); }},
        {"MergeCols(2, 4, \"-\")", [](TExStringGrid& g) { g.MergeCols(2, 4, "-"); }},
        {"MarkInCol(1, \"A\")", [](TExStringGrid& g) { g.MarkInCol(false, false, 1, "A"); }},
        {"HilightInGrid(\"p\")", [](TExStringGrid& g) { g.HilightInGrid(false, false, "p"); }},
    };
    const auto keysByAmount = [this] {
        std::map<std::string, std::string> keys;
        for (int r = 1; r < G->RowCount(); ++r) keys[G->Cells(4, r)] = G->Cells(2, r);
        return keys;
    };
    for (bool summary : {false, true})
        for (bool merge : {false, true})
            for (const Case& c : cases) {
                SCOPED_TRACE(std::string(c.Name) + (summary ? ", summary" : "") + (merge ? ", merged" : ""));
                Make(summary, merge);
                const auto before = keysByAmount();
                GroupAndSubGroup();
                c.Call(*G);
                G->UnGroup();
                EXPECT_EQ(keysByAmount(), before);
            }
}

// A header renamed in its cell keeps the new name through column calls
// that move its text column (and back again), and a rename after them
// counts too.
TEST_F(SubGroupCallsFixture, ARenameSurvivesMovesOfTheTextColumn)
{
    struct Case {
        const char* Name;
        std::function<void(TExStringGrid&)> Before, After;
    };
    const auto none = [](TExStringGrid&) {};
    const Case cases[] = {
        {"InsertCols(1,1)", none, [](TExStringGrid& g) { g.InsertCols(1, 1); }},
        {"SwapColumns(1,2)", none, [](TExStringGrid& g) { g.SwapColumns(1, 2); }},
        {"MoveColumn(1,3)", none, [](TExStringGrid& g) { g.MoveColumn(1, 3); }},
        {"RemoveCols(1,1)", none, [](TExStringGrid& g) { g.RemoveCols(1, 1); }},
        {"SwapColumns(1,2) twice, then the rename",
         [](TExStringGrid& g) {
             g.SwapColumns(1, 2);
             g.SwapColumns(1, 2);
         },
         none},
    };
    for (bool merge : {false, true})
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.Name) + (merge ? ", merged" : ""));
            Make(false, merge);
            G->Group(2);
            c.Before(*G);
            G->SetCells(1, HeaderOf(*G, "A"), "Z");
            c.After(*G);
            G->UnGroup();
            std::string keys;
            for (int r = 1; r < G->RowCount(); ++r)
                for (int col = 1; col < G->AllColCount(); ++col)
                    if (G->Cells(col, 0) == "h2") keys += G->Cells(col, r);
            EXPECT_EQ(keys, "ZZZZBBBB");
        }
}

// A merged block from a group's last data row over the next header, its
// summary row or a sub-group header: UnGroup keeps the data row's text.
TEST_F(SubGroupCallsFixture, AMergeFromAGroupsLastRowOverTheNextHeaderKeepsItsText)
{
    struct Case {
        const char* Name;
        bool Summary, Sub;
        std::function<void(TExStringGrid&)> Call;
    };
    const Case cases[] = {
        {"over B's header", false, false, [](TExStringGrid& g) { g.MergeCells(1, HeaderOf(g, "B") - 1, 1, 2); }},
        {"over A's summary row", true, false, [](TExStringGrid& g) { g.MergeCells(1, FirstSummary(g) - 1, 1, 2); }},
        {"over a sub-group header", false, true, [](TExStringGrid& g) { g.MergeCells(1, HeaderOf(g, "q") - 1, 1, 2); }},
        {"MergeColumnCells with n4 named B", false, false,
         [](TExStringGrid& g) {
             g.SetCells(1, HeaderOf(g, "B") - 1, "B");
             g.MergeColumnCells(1, true);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Make(c.Summary, false);
        TRows before = Rows();
        if (c.Sub) GroupAndSubGroup();
        else G->Group(2);
        c.Call(*G);
        G->UnGroup();
        if (std::string(c.Name).rfind("MergeColumnCells", 0) == 0) {
            before["B#"] = before["n4#"];
            before.erase("n4#");
        }
        EXPECT_EQ(Rows(), before);
    }
}

// Column 0 holds the nodes: grouping on it is refused also with no fixed
// column, and the grid keeps every column and caption.
TEST_F(SubGroupCallsFixture, GroupingOnColumnZeroIsRefused)
{
    Make(false, false);
    G->SetFixedCols(0);
    G->SetCells(0, 0, "h0");
    for (int r = 1; r < 9; ++r) G->SetCells(0, r, "c" + std::to_string(r));
    G->Group(0);
    EXPECT_EQ(G->GroupColumn(), -1);
    EXPECT_EQ(G->NumNodes(), 0);
    EXPECT_EQ(G->RowCount(), 9);
    EXPECT_EQ(G->Cells(0, 0), "h0");
    EXPECT_EQ(G->Cells(0, 8), "c8");
    EXPECT_EQ(G->Cells(1, 0), "h1");
}

// Every row narrowed away (the caption row then no longer fixed): numbering
// a column writes no caption.
TEST_F(SubGroupCallsFixture, NumberingAColumnWithEveryRowHiddenKeepsItsCaption)
{
    for (bool grouped : {false, true}) {
        Make(false, false);
        if (grouped) G->Group(2);
        G->NarrowDown("zz", 1);
        G->AutoNumberCol(1);
        G->NarrowDown("", 1);
        EXPECT_EQ(G->Cells(1, 0), "h1") << grouped;
    }
}

// A child row asked for above a group's first row goes in as its first
// row: the caption row stays fixed, and UnGroup gives the row its group.
TEST_F(SubGroupCallsFixture, AChildRowAboveItsGroupGoesInAsItsFirstRow)
{
    for (int insertAt : {-1, -100}) {
        SCOPED_TRACE(insertAt);
        Make(false, false);
        G->Group(2);
        G->InsertChildRow(G->DisplayToRealRow(HeaderOf(*G, "A")), insertAt);
        EXPECT_EQ(G->FixedRows(), 1);
        EXPECT_TRUE(G->IsNode(1));
        EXPECT_EQ(G->Cells(1, 2), "");
        G->UnGroup();
        EXPECT_EQ(G->Cells(1, 0), "h1");
        EXPECT_EQ(G->Cells(2, 0), "h2");
        EXPECT_EQ(G->Cells(2, 1), "A");
        EXPECT_EQ(G->Cells(1, 2), "n1");
    }
}

// The grid base's store calls and the string grid's graphic removals and
// writers over a contracted node of a plain grid end the node as
// RemoveNode does (its rows shown), or leave it whole.
TEST(ContractedNodeCalls, StoreCallsAndGraphicWritersOverTheContractedNodeLeaveNoRowHidden)
{
    struct Case {
        const char* Name;
        std::function<void(TExStringGrid&)> Call;
        int Nodes;
    };
    const Case cases[] = {
        {"SetCellGraphic(nullptr)", [](TExStringGrid& g) { g.SetCellGraphic(0, 2, nullptr); }, 0},
        {"FreeCellProperties", [](TExStringGrid& g) { g.FreeCellProperties(0, 2); }, 0},
        {"SetObjects(nullptr)", [](TExStringGrid& g) { g.SetObjects(0, 2, nullptr); }, 0},
        {"ResetRowCells", [](TExStringGrid& g) { g.ResetRowCells(2); }, 0},
        {"ResetColumnCells(0)", [](TExStringGrid& g) { g.ResetColumnCells(0); }, 0},
        {"RemoveCellGraphic", [](TExStringGrid& g) { g.RemoveCellGraphic(0, 2); }, 0},
        {"FreeOwnCellGraphic", [](TExStringGrid& g) { g.FreeOwnCellGraphic(0, 2); }, 0},
        {"RemoveCellGraphicOfType(node)", [](TExStringGrid& g) { g.RemoveCellGraphicOfType(0, 2, TCellType::ctNode); }, 0},
        {"SetRotated", [](TExStringGrid& g) { g.SetRotated(0, 2, 45); }, 0},
        {"AddMarker", [](TExStringGrid& g) { g.AddMarker(0, 2, 1000, 5); }, 0},
        {"RemoveMarker", [](TExStringGrid& g) { g.RemoveMarker(0, 2); }, 1},
        {"AddProgress", [](TExStringGrid& g) { g.AddProgress(0, 2, gui::clRed, gui::clWhite); }, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        gui::TForm form{nullptr};
        auto* g = new TExStringGrid(&form);
        g->SetParent(&form);
        g->SetColCount(3);
        g->SetRowCount(8);
        for (int r = 1; r < 8; ++r) g->SetCells(1, r, "r" + std::to_string(r));
        g->AddNode(2, 4);
        g->ContractNode(2);
        c.Call(*g);
        g->ExpandAll();
        EXPECT_EQ(g->NumHiddenRows(), 0);
        EXPECT_EQ(g->NumNodes(), c.Nodes);
        int nodes = 0;
        for (int r = 0; r < g->RowCount(); ++r) nodes += g->IsNode(r) ? 1 : 0;
        EXPECT_EQ(nodes, c.Nodes);
        EXPECT_EQ(g->RowCount(), 8);
    }
}

} // namespace headercalls
