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
        {"RemoveRows of the sub-group header p of A: n1 n2 lose their sub value",
         [&](TExStringGrid& g, TRows& want) {
             g.RemoveRows(HeaderRows(g, 2)[0], 1);
             want["n1#"]["h3"] = want["n2#"]["h3"] = "";
         }},
        {"RemoveRows of the sub-group header q of A: n3 n4 lose theirs, or stay in p without summary rows",
         [&](TExStringGrid& g, TRows& want) {
             const bool summary = g.Grouping()->Summary();
             g.RemoveRows(HeaderRows(g, 2)[1], 1);
             want["n3#"]["h3"] = want["n4#"]["h3"] = summary ? "" : "p";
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

// SubUnGroup after a data row or a header of a sub-group went: no summary
// row stays behind as an empty row, and the rows of every sub-group get
// their sub value back.
TEST_F(SubGroupCallsFixture, SubUnGroupAfterARemovalLeavesNoStrayRow)
{
    for (const bool header : {false, true}) {
        SCOPED_TRACE(header ? "header p of A removed" : "n1 removed");
        Make(true, false);
        TRows want = Rows();
        GroupAndSubGroup();
        if (header) {
            G->RemoveRows(HeaderRows(*G, 2)[0], 1);
            want["n1#"]["h3"] = want["n2#"]["h3"] = "";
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
        {"a second level after a first-level header went",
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
                    // The removed header takes its sub-group's value away.
                    before["n1#"]["h3"] = before["n2#"]["h3"] = "";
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

} // namespace headercalls
