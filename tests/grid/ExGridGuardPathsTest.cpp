// The paths into a grouped grid's column-0 slots, its row and column order
// and its fixed lines that the ordinary calls do not take: base references,
// the platform's drag, whole-column check writers, cell swaps, stores of a
// slot's own graphic, and the row check boxes in column 0.  Every row must
// come back from UnGroup with its key, and a plain grid's nodes stay whole.
#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "grid/ExGrid.h"
#include "gridbase/BaseGrid.h"
#include "platform/gui/Forms.h"
#include "platform/gui/InputSim.h"

namespace guardpaths {

using namespace grid;
// amount -> caption -> cell (the amounts are written by none of the calls)
using TRows = std::map<std::string, std::map<std::string, std::string>>;

// Columns: 0 fixed, h1 name n1..n8, h2 key A,A,A,A,B,B,B,B, h3 sub
// p,p,q,q,p,q,q,q, h4 amount 10..80.
struct GuardPathsFixture : testing::Test {
    gui::TForm Form{nullptr};
    TExStringGrid* G = nullptr;

    void Make(bool summary)
    {
        delete G;
        G = new TExStringGrid(&Form);
        Form.SetBounds(0, 0, 800, 500);
        G->SetParent(&Form);
        G->SetBounds(0, 0, 760, 460);
        G->SetColCount(5);
        G->SetRowCount(9);
        G->SetFixedCols(1);
        G->SetFixedRows(1);
        for (int c = 0; c < 5; ++c) G->SetColWidths(c, 100);
        for (int c = 1; c < 5; ++c) G->SetCells(c, 0, "h" + std::to_string(c));
        for (int r = 1; r < 9; ++r) {
            G->SetCells(1, r, "n" + std::to_string(r));
            G->SetCells(2, r, std::string(1, "AAAABBBB"[r - 1]));
            G->SetCells(3, r, std::string(1, "ppqqpqqq"[r - 1]));
            G->SetCells(4, r, std::to_string(r * 10));
        }
        G->Grouping()->SetSummary(summary);
        if (!Form.Visible()) Form.Show();
        gui::Application->ProcessMessages();
    }
    ~GuardPathsFixture() override { delete G; }

    void Group(bool sub)
    {
        G->Group(2);
        if (sub) G->SubGroup(2);
    }
    int Header(const std::string& value) const
    {
        for (int r = 0; r < G->RowCount(); ++r)
            if (G->IsNode(r) && G->GetCellGraphic(0, r)->CellVar().AsString() == value) return r;
        return -1;
    }
    int RowOfName(const std::string& name) const
    {
        for (int r = 1; r < G->RowCount(); ++r)
            if (G->Cells(1, r) == name) return r;
        return -1;
    }
    TRows Rows() const
    {
        G->UnHideRowsAll();
        G->UnHideColumnsAll();
        int amount = -1;
        for (int c = 0; c < G->AllColCount(); ++c)
            if (G->Cells(c, 0) == "h4") amount = c;
        TRows rows;
        for (int r = 1; r < G->RowCount(); ++r) {
            auto& row = rows[amount < 0 ? "?" : G->Cells(amount, r) + "#" + std::to_string(r)];
            for (int c = 1; c < G->AllColCount(); ++c)
                if (G->Cells(c, 0) != "h4") row[G->Cells(c, 0)] = G->Cells(c, r);
        }
        return rows;
    }
    // The rows as UnGroup gives them back, the name column left out where a
    // call wrote check texts over it.
    TRows UnGrouped(bool names)
    {
        G->ExpandAll();
        G->UnGroup();
        EXPECT_EQ(G->NumNodes(), 0);
        TRows rows = Rows();
        if (!names)
            for (auto& [amount, row] : rows) row.erase("h1");
        return rows;
    }
    // The rows by their amount alone (where a move leaves them aside).
    static TRows ByAmount(const TRows& rows)
    {
        TRows byAmount;
        for (const auto& [amount, row] : rows) byAmount[amount.substr(0, amount.find('#'))] = row;
        return byAmount;
    }
};

// Each call goes around the string grid's own entry: a base reference, the
// platform's move, a whole-column check writer, a swap or a store write.
// While grouped, grouping's rows, fixed lines and header values stay.
TEST_F(GuardPathsFixture, EveryOtherPathToTheGroupsRowsKeepsEveryKey)
{
    struct Case {
        const char* Name;
        std::function<void(GuardPathsFixture&)> Call;
        bool KeepsNames = true;  // the check writers write over the names
    };
    const Case cases[] = {
        {"SetCellProperties(0, A, nullptr)", [](GuardPathsFixture& f) { f.G->SetCellProperties(0, f.Header("A"), nullptr); }},
        {"SwapCells((0, A), (0, n2))", [](GuardPathsFixture& f) {
             f.G->SwapCells({0, f.Header("A")}, {0, f.RowOfName("n2")});
         }},
        {"SwapCells((0, n6), (0, B))", [](GuardPathsFixture& f) {
             f.G->SwapCells({0, f.RowOfName("n6")}, {0, f.Header("B")});
         }},
        {"TCustomGrid& MoveRow(B, 1)", [](GuardPathsFixture& f) {
             static_cast<gui::TCustomGrid&>(*f.G).MoveRow(f.Header("B"), 1);
         }},
        {"TCustomGrid& MoveColumn(0, 2)", [](GuardPathsFixture& f) { static_cast<gui::TCustomGrid&>(*f.G).MoveColumn(0, 2); }},
        {"TBaseGrid& SetFixedRows(0)", [](GuardPathsFixture& f) { static_cast<gridbase::TBaseGrid&>(*f.G).SetFixedRows(0); }},
        {"TCustomGrid& SetFixedRows(3)", [](GuardPathsFixture& f) { static_cast<gui::TCustomGrid&>(*f.G).SetFixedRows(3); }},
        {"SetFixedFooters(1)", [](GuardPathsFixture& f) { f.G->SetFixedFooters(1); }},
        {"SetFixedFooters(3)", [](GuardPathsFixture& f) { f.G->SetFixedFooters(3); }},
        {"AddCheckBoxColumn(1, data)", [](GuardPathsFixture& f) { f.G->AddCheckBoxColumn(1, false, true); }, false},
        {"AddCheckBoxColumn(1, data), CheckAll(1)", [](GuardPathsFixture& f) {
             f.G->AddCheckBoxColumn(1, false, true);
             f.G->CheckAll(1);
         }, false},
        {"AddCheckBoxColumn(1, data, checked), UnCheckAll(1)", [](GuardPathsFixture& f) {
             f.G->AddCheckBoxColumn(1, true, true);
             f.G->UnCheckAll(1);
         }, false},
        {"a data check box toggled in header A's text cell", [](GuardPathsFixture& f) {
             f.G->AddCheckBox(1, f.Header("A"), false, true);
             f.G->ToggleCheckBox(1, f.Header("A"));
         }, false},
    };
    for (bool sub : {false, true})
        for (bool summary : {false, true})
            for (const Case& c : cases) {
                SCOPED_TRACE(std::string(c.Name) + (sub ? ", sub-grouped" : "") + (summary ? ", summary" : ""));
                Make(summary);
                TRows before = Rows();
                if (!c.KeepsNames)
                    for (auto& [amount, row] : before) row.erase("h1");
                Group(sub);
                const int nodes = G->NumNodes(), fixed = G->FixedRows();
                c.Call(*this);
                EXPECT_EQ(G->FixedRows(), fixed);
                EXPECT_EQ(G->FixedFooters(), 0);
                EXPECT_EQ(G->Cells(2, 0), "h3");  // the caption row stays fixed
                G->ExpandAll();
                EXPECT_EQ(G->NumHiddenRows(), 0);
                EXPECT_EQ(G->NumNodes(), nodes);
                EXPECT_EQ(UnGrouped(c.KeepsNames), before);
            }
}

// The row calls that would take a header into the fixed rows, part a
// header from its rows, leave a summary row behind or put a data row
// outside every group are refused while grouped, through any reference;
// a block move inside one group and a removal of whole groups go through.
TEST_F(GuardPathsFixture, RowCallsThatWouldSplitAGroupAreRefused)
{
    using TWant = std::function<void(TRows&, bool summary, bool sub)>;
    struct Case {
        const char* Name;
        std::function<void(GuardPathsFixture&)> Call;
        TWant Want = nullptr;  // what the call may change (none: refused)
    };
    const auto base = [](GuardPathsFixture& f) -> gui::TCustomGrid& { return *f.G; };
    const auto last = [](GuardPathsFixture& f) { return f.G->RowCount() - 1; };
    // The group of A (its header through its summary or the row before B).
    const auto groupA = [](GuardPathsFixture& f) { return f.Header("B") - f.Header("A"); };
    const Case cases[] = {
        {"MoveRow(0, 3)", [](GuardPathsFixture& f) { f.G->MoveRow(0, 3); }},
        {"MoveRow(n2, 0)", [](GuardPathsFixture& f) { f.G->MoveRow(f.RowOfName("n2"), 0); }},
        {"RemoveRows(0, 1)", [](GuardPathsFixture& f) { f.G->RemoveRows(0, 1); }},
        {"RemoveRows(0, 3)", [](GuardPathsFixture& f) { f.G->RemoveRows(0, 3); }},
        {"SwapRows(0, n2)", [](GuardPathsFixture& f) { f.G->SwapRows(0, f.RowOfName("n2")); }},
        {"SwapRows(n6, 0)", [](GuardPathsFixture& f) { f.G->SwapRows(f.RowOfName("n6"), 0); }},
        {"SortSwapRows(0, n2)", [](GuardPathsFixture& f) { f.G->SortSwapRows(0, f.RowOfName("n2")); }},
        {"MoveRow(n2, last row)", [&](GuardPathsFixture& f) { f.G->MoveRow(f.RowOfName("n2"), last(f)); },
         // Without summary rows the last row is in group B (sub-group q):
         // n2 joins it.
         [](TRows& want, bool summary, bool sub) {
             if (summary) return;
             want["20"]["h2"] = "B";
             if (sub) want["20"]["h3"] = "q";
         }},
        {"MoveRow(n5, 2), right below header A", [](GuardPathsFixture& f) { f.G->MoveRow(f.RowOfName("n5"), 2); },
         // Sub-grouped, the place lies before A's first sub-group: refused.
         [](TRows& want, bool, bool sub) {
             if (!sub) want["50"]["h2"] = "A";
         }},
        {"RemoveRows(A, 1)", [](GuardPathsFixture& f) { f.G->RemoveRows(f.Header("A"), 1); }},
        {"RemoveRows(B, 2)", [](GuardPathsFixture& f) { f.G->RemoveRows(f.Header("B"), 2); }},
        {"RemoveRowBlock(B, 1)", [](GuardPathsFixture& f) { f.G->RemoveRowBlock(f.Header("B"), 1); }},
        {"the Delete key on header A", [](GuardPathsFixture& f) { f.G->AutoDeleteRow(f.Header("A")); }},
        {"RemoveChildRow(B)", [](GuardPathsFixture& f) { f.G->RemoveChildRow(f.G->DisplayToRealRow(f.Header("B"))); }},
        {"RemoveRowsEx(A, 1)", [](GuardPathsFixture& f) { f.G->RemoveRowsEx(f.Header("A"), 1); }},
        {"DeleteRowsInternal(B, 1)", [](GuardPathsFixture& f) { f.G->DeleteRowsInternal(f.Header("B"), 1, true); }},
        {"RemoveSelectedRows over header B and n5", [](GuardPathsFixture& f) {
             f.G->SetSelection({1, f.Header("B"), 1, f.Header("B") + 1});
             f.G->RemoveSelectedRows();
         }},
        {"RemoveRows(the row before B, 1)", [](GuardPathsFixture& f) {
             // With summary rows the summary of A; without, n4.
             if (f.G->Grouping()->Summary()) f.G->RemoveRows(f.Header("B") - 1, 1);
         }},
        {"RemoveRows(n4, the rest)", [&](GuardPathsFixture& f) {
             const int n4 = f.RowOfName("n4");
             f.G->RemoveRows(n4, last(f) - n4);  // all but the last row
         }},
        {"TCustomGrid& MoveRowBlock(A, 2, 5)",
         [&](GuardPathsFixture& f) { base(f).MoveRowBlock(f.Header("A"), 2, 5); }},
        {"TCustomGrid& MoveRowBlock(n6, 2, 0)",
         [&](GuardPathsFixture& f) { base(f).MoveRowBlock(f.RowOfName("n6"), 2, 0); }},
        {"TCustomGrid& MoveRowBlock(n5, 1, n2)", [&](GuardPathsFixture& f) {
             base(f).MoveRowBlock(f.RowOfName("n5"), 1, f.RowOfName("n2"));
         }},
        {"TCustomGrid& PermuteRows(header A and n2 exchanged)", [&](GuardPathsFixture& f) {
             std::vector<int> order(static_cast<std::size_t>(f.G->RowCount()));
             for (int i = 0; i < f.G->RowCount(); ++i) order[static_cast<std::size_t>(i)] = i;
             std::swap(order[static_cast<std::size_t>(f.Header("A"))],
                       order[static_cast<std::size_t>(f.RowOfName("n2"))]);
             base(f).PermuteRows(order);
         }},
        {"TCustomGrid& PermuteRows(0 and 2 exchanged)", [&](GuardPathsFixture& f) { base(f).PermuteRows({2, 1, 0}); }},
        // Allowed: the rows stay in their groups, or whole groups go.
        {"TCustomGrid& MoveRowBlock(n3, 2, n1)", [&](GuardPathsFixture& f) {
             if (f.G->IsNode(f.RowOfName("n1") - 1) && !f.G->IsNode(f.RowOfName("n4") - 1))
                 base(f).MoveRowBlock(f.RowOfName("n3"), 2, f.RowOfName("n1"));
         }},
        {"RemoveRows of group A whole", [&](GuardPathsFixture& f) { f.G->RemoveRows(f.Header("A"), groupA(f)); },
         [](TRows& want, bool, bool) {
             for (const char* amount : {"10", "20", "30", "40"}) want.erase(amount);
         }},
    };
    for (bool sub : {false, true})
        for (bool summary : {false, true})
            for (const Case& c : cases) {
                SCOPED_TRACE(std::string(c.Name) + (sub ? ", sub-grouped" : "") + (summary ? ", summary" : ""));
                Make(summary);
                TRows before = ByAmount(Rows());
                Group(sub);
                const int fixed = G->FixedRows(), rows = G->RowCount();
                c.Call(*this);
                EXPECT_EQ(G->FixedRows(), fixed);
                EXPECT_EQ(G->Cells(2, 0), "h3");  // the caption row stays fixed
                if (!c.Want) {
                    EXPECT_EQ(G->RowCount(), rows);
                } else {
                    c.Want(before, summary, sub);
                }
                EXPECT_EQ(ByAmount(UnGrouped(true)), before);
            }
}

// A drag with the enhanced move off ends in the platform's moves: they
// reach the string grid's own, which keeps the groups.
TEST_F(GuardPathsFixture, ARowOrColumnDragWithoutTheEnhancedMoveKeepsEveryKey)
{
    const auto drag = [&](gui::TPoint from, gui::TPoint to) {
        gui::sim::MouseDown(G, gui::TMouseButton::mbLeft, from.X, from.Y);
        gui::sim::MoveTo(G, to.X, to.Y, 8);
        gui::sim::MouseUp(G, gui::TMouseButton::mbLeft, to.X, to.Y);
        gui::Application->ProcessMessages();
    };
    const auto rowAt = [&](int row) {
        const gui::TRect r = G->gui::TCustomGrid::CellRect(0, row);
        return gui::TPoint{r.Left + 50, r.Top + 5};
    };
    const auto colAt = [&](int col) {
        const gui::TRect r = G->gui::TCustomGrid::CellRect(col, 0);
        return gui::TPoint{r.Left + 50, r.Top + 5};
    };
    struct Case {
        const char* Name;
        std::function<void()> Drag;
        bool Rename = false;
    };
    const Case cases[] = {
        {"header B to the top", [&] { drag(rowAt(Header("B")), rowAt(1)); }},
        {"header B into group A", [&] { drag(rowAt(Header("B")), rowAt(3)); }},
        {"data row n5 above header A", [&] { drag(rowAt(RowOfName("n5")), rowAt(1)); }},
        {"the headers' text column, A renamed Z", [&] { drag(colAt(1), colAt(3)); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Make(false);
        G->SetOptions(G->Options() + gui::TGridOptions{gui::TGridOption::goRowMoving, gui::TGridOption::goColMoving});
        G->SetEnhRowColMove(false);
        TRows before = Rows();
        if (c.Rename)
            for (auto& [amount, row] : before)
                if (row["h2"] == "A") row["h2"] = "Z";
        Group(false);
        if (c.Rename) G->SetCells(1, Header("A"), "Z");
        c.Drag();
        EXPECT_EQ(G->NumNodes(), 2);
        EXPECT_EQ(UnGrouped(true), before);
    }
}

// With the row check boxes on, column 0 still holds the nodes: grouping
// finds its headers there, and the calls that spare them spare them.
TEST_F(GuardPathsFixture, RowCheckBoxesInColumnZeroLeaveTheNodesToGrouping)
{
    struct Case {
        const char* Name;
        std::function<void(GuardPathsFixture&)> Call;
    };
    const Case cases[] = {
        {"nothing", [](GuardPathsFixture&) {}},
        {"ClearRows(A, 1)", [](GuardPathsFixture& f) { f.G->ClearRows(f.Header("A"), 1); }},
        {"AddCheckBox(0, A)", [](GuardPathsFixture& f) { f.G->AddCheckBox(0, f.Header("A"), false, false); }},
        {"MoveRow(B, 1)", [](GuardPathsFixture& f) { f.G->MoveRow(f.Header("B"), 1); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Make(false);
        const TRows before = Rows();
        G->MouseActions()->SetHotmailRowSelect(true);
        Group(false);
        ASSERT_EQ(G->NumNodes(), 2);
        ASSERT_GT(Header("B"), 0);
        c.Call(*this);
        EXPECT_EQ(G->NumNodes(), 2);
        EXPECT_EQ(UnGrouped(true), before);
        // Off the node rows the row check box is still what column 0 shows.
        EXPECT_EQ(G->GetCellType(0, 1), TCellType::ctRowCheckBox);
    }
}

// A single-cell markup call looks at its own rows only: a header renamed
// before it stays renamed, and markup in another header is no rename.
TEST_F(GuardPathsFixture, MarkupInOneCellKeepsARenameMadeBefore)
{
    Make(false);
    TRows before = Rows();
    for (auto& [amount, row] : before)
        if (row["h2"] == "A") row["h2"] = "Z";
    Group(false);
    G->SetCells(1, Header("A"), "Z");
    const int n2 = RowOfName("n2");
    G->HilightInCell(false, 1, n2, "n");
    G->UnHilightInCell(1, n2);
    const int b = Header("B");
    G->HilightInCell(false, 1, b, "B");
    G->UnHilightInCell(1, b);
    EXPECT_EQ(UnGrouped(true), before);
}

// A header renamed in its cell, then a column call, then Undo: the header
// shows its old name and UnGroup gives its rows that name; Redo brings the
// new name back for both.
TEST_F(GuardPathsFixture, UndoOfAHeaderRenameAfterAColumnCallTakesTheRenameBackWhole)
{
    struct Case {
        const char* Name;
        std::function<void(TExStringGrid&)> Call;
    };
    // Grouped columns: 0 nodes, 1 h1 (the headers' text), 2 h3, 3 h4.
    const Case cases[] = {
        {"MoveColumn(1, 2)", [](TExStringGrid& g) { g.MoveColumn(1, 2); }},
        {"InsertCols(1, 1)", [](TExStringGrid& g) { g.InsertCols(1, 1); }},
        {"RemoveCols(2, 1)", [](TExStringGrid& g) { g.RemoveCols(2, 1); }},
        {"SwapColumns(1, 3)", [](TExStringGrid& g) { g.SwapColumns(1, 3); }},
    };
    const auto headerText = [this] {
        for (int c = 1; c < G->AllColCount(); ++c)
            if (G->Cells(c, 0) == "h1") return G->Cells(c, 1);
        return std::string("?");
    };
    for (const bool redo : {false, true})
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.Name) + (redo ? ", Undo, Redo" : ", Undo"));
            Make(false);
            TRows want = ByAmount(Rows());
            for (auto& [amount, row] : want) {
                if (std::string(c.Name) == "RemoveCols(2, 1)") row.erase("h3");
                if (std::string(c.Name) == "InsertCols(1, 1)") row[""] = "";
            }
            if (redo)
                for (auto& [amount, row] : want)
                    if (row["h2"] == "A") row["h2"] = "Z";
            auto* history = new gridbase::ZAdiZaviDuraRavi(&Form);
            G->SetUndoRedo(history);
            history->SetGrid(G);
            Group(false);
            ASSERT_EQ(Header("A"), 1);
            G->SetCells(1, 1, "Z");
            history->RegisterChange(1, 1, "A", "Z");
            c.Call(*G);
            history->Undo();
            EXPECT_EQ(headerText(), "A");
            if (redo) {
                history->Redo();
                EXPECT_EQ(headerText(), "Z");
            }
            EXPECT_EQ(ByAmount(UnGrouped(true)), want);
            G->SetUndoRedo(nullptr);
            delete history;
        }
}

// A one-cell markup call on a header row reads that row only, not every
// header of the grid.
TEST(GroupedMarkupScope, AMarkupCallOnAHeaderReadsItsOwnRowOnly)
{
    struct CountingGrid : TExStringGrid {
        using TExStringGrid::TExStringGrid;
        std::set<int> Asked;
        TCellGraphic* GetCellGraphic(int aCol, int aRow) override
        {
            if (aCol == 0) Asked.insert(aRow);
            return TExStringGrid::GetCellGraphic(aCol, aRow);
        }
    };
    gui::TForm form{nullptr};
    auto* g = new CountingGrid(&form);
    g->SetParent(&form);
    g->SetColCount(3);
    g->SetRowCount(2001);
    for (int r = 1; r <= 2000; ++r) {
        g->SetCells(1, r, "n" + std::to_string(r));
        g->SetCells(2, r, "g" + std::to_string(1000 + r / 2));
    }
    g->Group(2);
    int header = g->RowCount() / 2;
    while (!g->IsNode(header)) ++header;
    g->Asked.clear();
    g->HilightInCell(false, 1, header, "g");
    g->UnHilightInCell(1, header);
    g->MarkInCell(false, 1, header, "g");
    g->UnMarkInCell(1, header);
    EXPECT_LT(g->Asked.size(), 50u);
    EXPECT_EQ(g->Cells(1, header), g->GetCellGraphic(0, header)->CellVar().AsString());
    delete g;
}

struct PlainNodeGrid {
    gui::TForm Form{nullptr};
    TExStringGrid* G = new TExStringGrid(&Form);

    // Rows 1..8 named r1..r8 with a colour in columns 1..3; a node on row 2
    // over 4 rows, contracted (rows 3..5 hidden).
    PlainNodeGrid()
    {
        G->SetParent(&Form);
        G->SetColCount(4);
        G->SetRowCount(12);
        for (int r = 1; r < 12; ++r)
            for (int c = 1; c < 4; ++c) {
                G->SetCells(c, r, "r" + std::to_string(r));
                G->SetCellColor(c, r, gui::clRed);
            }
        G->AddNode(2, 4);
        G->ContractNode(2);
    }
    ~PlainNodeGrid() { delete G; }
    int CellsWithProperties() const
    {
        int n = 0;
        for (int r = 0; r < G->RowCount(); ++r)
            for (int c = 1; c < 4; ++c) n += G->HasCellProperties(c, r) ? 1 : 0;
        return n;
    }
};

// A slot's own graphic or properties stored back change nothing: the node
// stays, contracted (freed first, the grid would store a freed graphic).
TEST(PlainNodeStore, StoringASlotsOwnGraphicOrPropertiesBackIsNoChange)
{
    const std::function<void(TExStringGrid&)> calls[] = {
        [](TExStringGrid& g) { g.SetCellGraphic(0, 2, g.gridbase::TBaseGrid::GetCellGraphic(0, 2)); },
        [](TExStringGrid& g) { g.SetObjects(0, 2, g.GetRawObject(0, 2)); },
        [](TExStringGrid& g) { g.SetCellProperties(0, 2, g.FindCellProperties(0, 2)); },
    };
    for (std::size_t i = 0; i < std::size(calls); ++i) {
        SCOPED_TRACE(i);
        PlainNodeGrid p;
        calls[i](*p.G);
        EXPECT_EQ(p.G->NumNodes(), 1);
        EXPECT_TRUE(p.G->IsNode(2));
        EXPECT_EQ(p.G->NumHiddenRows(), 3);
        EXPECT_EQ(p.G->GetCellType(0, 2), TCellType::ctNode);
    }
}

// The block frees end the node first, which shows its rows: the rows shown
// and those pushed down below them are freed too.
TEST(PlainNodeStore, BlockFreesOverAContractedNodeReachEveryRow)
{
    const std::function<void(TExStringGrid&)> calls[] = {
        [](TExStringGrid& g) { g.FreeAllCellProperties(); },
        [](TExStringGrid& g) { g.FreeCellPropertiesRect(0, 0, 3, g.RowCount() - 1); },
    };
    for (std::size_t i = 0; i < std::size(calls); ++i) {
        SCOPED_TRACE(i);
        PlainNodeGrid p;
        calls[i](*p.G);
        EXPECT_EQ(p.G->RowCount(), 12);
        EXPECT_EQ(p.G->NumNodes(), 0);
        EXPECT_EQ(p.CellsWithProperties(), 0);
    }
}

// A swap with a cell outside the grid is refused: the inside cell keeps its
// text and its properties.
TEST(SwapCellsOutside, ASwapWithACellOutsideTheGridChangesNothing)
{
    PlainNodeGrid p;
    const gui::TGridCoord outside[] = {{1, -1}, {-1, 7}, {1, INT_MAX}, {INT_MIN, 7}, {1, 12}, {INT_MAX, INT_MIN}};
    for (const gui::TGridCoord o : outside) {
        SCOPED_TRACE(std::to_string(o.X) + "," + std::to_string(o.Y));
        TCellProperties* props = p.G->FindCellProperties(1, 7);
        const std::string text = p.G->Cells(1, 7);
        p.G->SwapCells({1, 7}, o);
        p.G->SwapCells(o, {1, 7});
        EXPECT_EQ(p.G->Cells(1, 7), text);
        EXPECT_EQ(p.G->FindCellProperties(1, 7), props);
        EXPECT_EQ(p.G->GetCellBrushColor(1, 7), gui::clRed);
    }
}

} // namespace guardpaths
