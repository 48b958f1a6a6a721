// A grouped grid at the edges of its life: its row count cut and grown,
// its history taken across UnGroup, the format of its headers' counts.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "grid/ExGrid.h"
#include "platform/gui/Forms.h"
#include "platform/rtl/Exceptions.h"

namespace groupedges {

using namespace grid;

// Columns: 0 fixed, h1 name n1..n8, h2 key AAAABBBB, h3 sub ppqqppqq,
// h4 amount 10..80.  Grouped on column 2 the names stay in column 1, the
// headers hold the keys there, the sub values move to column 2.
struct GroupEdgesFixture : testing::Test {
    gui::TForm Form{nullptr};
    TExStringGrid* G = nullptr;

    void Make(bool summary)
    {
        delete G;
        G = new TExStringGrid(&Form);
        Form.SetBounds(0, 0, 700, 450);
        G->SetParent(&Form);
        G->SetBounds(0, 0, 660, 420);
        G->SetColCount(5);
        G->SetRowCount(9);
        G->SetFixedCols(1);
        G->SetFixedRows(1);
        for (int c = 1; c < 5; ++c) G->SetCells(c, 0, "h" + std::to_string(c));
        for (int r = 1; r < 9; ++r) {
            G->SetCells(1, r, "n" + std::to_string(r));
            G->SetCells(2, r, std::string(1, "AAAABBBB"[r - 1]));
            G->SetCells(3, r, std::string(1, "ppqqppqq"[r - 1]));
            G->SetCells(4, r, std::to_string(r * 10));
        }
        G->Grouping()->SetSummary(summary);
        if (!Form.Visible()) Form.Show();
    }
    ~GroupEdgesFixture() override { delete G; }

    // The nodes the grid holds, shown or hidden.
    int NodesPresent() const
    {
        int n = 0;
        for (int r = 0; r < G->RowCount(); ++r) n += G->IsNode(r) ? 1 : 0;
        for (int i = 0; i < G->NumHiddenRows(); ++i) {
            const rtl::TStringList* cells = G->GridItems()->Items(i)->Items();
            const auto* props = cells->Count() > 0 ? dynamic_cast<TCellProperties*>(cells->Objects(0)) : nullptr;
            const auto* g = props ? dynamic_cast<TCellGraphic*>(props->GraphicObject()) : nullptr;
            n += g && g->CellType() == TCellType::ctNode ? 1 : 0;
        }
        return n;
    }
    // "name:key" of every row after row 0.
    std::string Keys() const
    {
        std::string s;
        for (int r = 1; r < G->RowCount(); ++r) s += G->Cells(1, r) + ":" + G->Cells(2, r) + " ";
        return s;
    }
};

// --- the row count ------------------------------------------------------------------------

// A count set while grouped (and sub-grouped, and with a group contracted):
// the nodes the cut takes stop counting, the groups left end at the last
// row kept, the caption row stays the grouped column's, and no group
// reaches into the rows a larger count adds later.  At UnGroup these rows
// belong to no group, but with summary rows after a group whose summary
// went: they stand in it, as rows inserted there do.
TEST_F(GroupEdgesFixture, ARowCountCutWhileGroupedKeepsTheGroupsWhole)
{
    struct Case {
        const char* Name;
        bool Summary, Sub, Contract;
        int Count;         // the count set
        const char* Kept;  // the rows after UnGroup (the last three added)
    };
    // Grouped: 0 captions, 1 A, 2-5 n1-n4, 6 B, 7-10 n5-n8 (Summary: 6
    // A's summary, 7 B, 8-11 n5-n8, 12 B's summary).
    const Case cases[] = {
        {"every row", false, false, false, 1, ": : : "},
        {"into group B", false, false, false, 8, "n1:A n2:A n3:A n4:A n5:B : : : "},
        {"B's header alone", false, false, false, 7, "n1:A n2:A n3:A n4:A : : : "},
        {"A contracted, its rows cut", false, false, true, 2, ": : : "},
        {"B's summary cut", true, false, false, 11, "n1:A n2:A n3:A n4:A n5:B n6:B n7:B :B :B :B "},
        {"sub-grouped, into B", false, true, false, 11, "n1:A n2:A n3:A n4:A n5:B : : : "},
        {"sub-grouped, A contracted", true, true, true, 3, "n1:A n2:A n3:A n4:A : : : "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Make(c.Summary);
        G->Group(2);
        if (c.Sub) G->SubGroup(2);
        if (c.Contract) G->ContractNode(G->DisplayToRealRow(1));
        G->SetRowCount(c.Count);
        EXPECT_EQ(G->NumNodes(), NodesPresent());
        G->SetRowCount(G->RowCount() + 3);
        G->ContractAll();
        const int total = G->TotalRowCount();
        for (int r = total - 3; r < total; ++r) EXPECT_FALSE(G->IsHiddenRow(r)) << "real row " << r;
        G->ExpandAll();
        EXPECT_EQ(G->NumHiddenRows(), 0);
        G->UnGroup();
        EXPECT_EQ(G->NumNodes(), 0);
        EXPECT_EQ(G->FixedRows(), 1);
        EXPECT_EQ(G->Cells(2, 0), "h2");
        EXPECT_EQ(Keys(), c.Kept);
    }
}

// A plain grid's nodes cut by the count: a node left counts the rows it
// keeps, a node cut (or a contracted one's rows) goes from the count of
// nodes, and the rows added later are in no group.
TEST_F(GroupEdgesFixture, ARowCountCutEndsTheNodesAtTheLastRowKept)
{
    Make(false);
    G->AddNode(1, 4);
    G->AddNode(5, 4);
    G->Grouping()->SetShowGroupCount(true);
    G->SetRowCount(7);
    EXPECT_EQ(G->NumNodes(), 2);
    EXPECT_EQ(G->GetCellText(1, 5), "n5 (1)");
    G->ContractNode(1);
    G->SetRowCount(2);  // node 5 goes, and node 1's hidden rows
    EXPECT_EQ(G->NumNodes(), 1);
    G->ExpandAll();
    EXPECT_EQ(G->GetCellText(1, 1), "n1 (0)");
    G->SetRowCount(5);
    G->ContractNode(1);
    EXPECT_EQ(G->RowCount(), 5);
}

// --- the history across UnGroup ---------------------------------------------------------

// A header renamed by a recorded edit lives on in its rows after UnGroup:
// Undo gives them their key back, Redo the new name, in one step each; a
// rename taken back while grouped comes back by Redo after UnGroup.  An
// emptied header renames nothing (its rows keep their key): no step is
// left to take back.
TEST_F(GroupEdgesFixture, UndoAndRedoOfAHeaderRenameHoldAcrossUnGroup)
{
    const std::string named = "n1:Z n2:Z n3:Z n4:Z n5:B n6:B n7:B n8:B ";
    const std::string before = "n1:A n2:A n3:A n4:A n5:B n6:B n7:B n8:B ";
    for (bool summary : {false, true}) {
        SCOPED_TRACE(summary ? "summary" : "no summary");
        Make(summary);
        gridbase::ZAdiZaviDuraRavi history(&Form);
        G->SetUndoRedo(&history);
        G->Group(2);
        G->PasteCellText(1, 1, "Z");
        G->UnGroup();
        EXPECT_EQ(Keys(), named);
        history.Undo();
        EXPECT_EQ(Keys(), before);
        history.Redo();
        EXPECT_EQ(Keys(), named);

        Make(summary);
        G->SetUndoRedo(&history);
        history.Reset();
        G->Group(2);
        G->PasteCellText(1, 1, "Z");
        history.Undo();
        G->UnGroup();
        EXPECT_EQ(Keys(), before);
        history.Redo();
        EXPECT_EQ(Keys(), named);

        Make(summary);
        G->SetUndoRedo(&history);
        history.Reset();
        G->Group(2);
        G->PasteCellText(1, 1, "");
        G->UnGroup();
        EXPECT_EQ(Keys(), before);
        EXPECT_FALSE(history.CanUndo());
        G->SetUndoRedo(nullptr);
    }
}

// The same for a sub-group's header across SubUnGroup and UnGroup: its
// rows' emptied cells take the new name, Undo gives them the old one back.
TEST_F(GroupEdgesFixture, UndoAndRedoOfASubGroupRenameHoldAcrossItsRemoval)
{
    Make(false);
    gridbase::ZAdiZaviDuraRavi history(&Form);
    G->SetUndoRedo(&history);
    G->Group(2);
    G->SubGroup(2);  // 1 A, 2 p (its name in column 3), 3 n1, 4 n2, 5 q ...
    G->PasteCellText(3, 2, "Z");
    G->SubUnGroup(2);
    const auto subs = [this] {
        std::string s;
        for (int r = 1; r < G->RowCount(); ++r)
            if (!G->IsNode(r)) s += G->Cells(1, r) + ":" + G->Cells(2, r) + " ";
        return s;
    };
    EXPECT_EQ(subs(), "n1:Z n2:Z n3:q n4:q n5:p n6:p n7:q n8:q ");
    history.Undo();
    EXPECT_EQ(subs(), "n1:p n2:p n3:q n4:q n5:p n6:p n7:q n8:q ");
    history.Redo();
    EXPECT_EQ(subs(), "n1:Z n2:Z n3:q n4:q n5:p n6:p n7:q n8:q ");

    // Taken away with the groups by UnGroup (the sub values then in column 3).
    Make(false);
    G->SetUndoRedo(&history);
    history.Reset();
    G->Group(2);
    G->SubGroup(2);
    G->PasteCellText(3, 2, "Z");
    G->UnGroup();
    const auto keys = [this] {
        std::string s;
        for (int r = 1; r < G->RowCount(); ++r) s += G->Cells(2, r) + G->Cells(3, r) + " ";
        return s;
    };
    EXPECT_EQ(keys(), "AZ AZ Aq Aq Bp Bp Bq Bq ");
    history.Undo();
    EXPECT_EQ(keys(), "Ap Ap Aq Aq Bp Bp Bq Bq ");
    history.Redo();
    EXPECT_EQ(keys(), "AZ AZ Aq Aq Bp Bp Bq Bq ");
    G->SetUndoRedo(nullptr);
}

// --- the count format -------------------------------------------------------------------

// A format that cannot take the count is refused when it is set, with the
// format's own error; the one before stays, and headers paint with it.
TEST_F(GroupEdgesFixture, AGroupCountFormatThatCannotTakeTheCountIsRefusedWhenSet)
{
    Make(false);
    G->Group(2);
    G->Grouping()->SetShowGroupCount(true);
    G->Grouping()->SetGroupCountFormat(" [%d]");
    for (const char* bad : {"%s", "%d %d", "%f", "%n", "%", "%2147483647d", "%1:d", "%*d", "%.9999d"}) {
        SCOPED_TRACE(bad);
        EXPECT_THROW(G->Grouping()->SetGroupCountFormat(bad), rtl::EConvertError);
        EXPECT_EQ(G->Grouping()->GroupCountFormat(), " [%d]");
    }
    for (const char* good : {" (%d)", " %x rows", "%-4d|", " -", ""}) {
        SCOPED_TRACE(good);
        EXPECT_NO_THROW(G->Grouping()->SetGroupCountFormat(good));
        EXPECT_EQ(G->Grouping()->GroupCountFormat(), good);
    }
    G->Grouping()->SetGroupCountFormat(" [%d]");
    EXPECT_EQ(G->GetCellText(1, 1), "A [4]");
    gui::TBitmap bmp(660, 420);
    EXPECT_NO_THROW(G->PaintTo(bmp.Canvas(), 0, 0));
}

// --- group calculations under a raising handler ---------------------------------------

// A custom calculation, or a shown text the sums read, raising at the
// second group: no group is written, and the next calculation writes all.
TEST_F(GroupEdgesFixture, AGroupCalculationStoppedByAHandlerWritesNoGroup)
{
    for (bool custom : {true, false}) {
        SCOPED_TRACE(custom ? "OnGroupCalc" : "OnGetDisplText");
        Make(false);
        G->Group(2);
        int calls = 0;
        bool raise = true;
        G->OnGroupCalc = [&](rtl::TObject*, int, int, int, double& res) {
            if (raise && ++calls == 2) throw std::runtime_error("stop");
            res = 7;
        };
        G->OnGetDisplText = [&](rtl::TObject*, int c, int r, std::string&) {
            if (raise && !custom && c == 3 && r == 8) throw std::runtime_error("stop");
        };
        EXPECT_THROW(G->GroupCalc(3, custom ? 6 : 1), std::runtime_error);
        EXPECT_EQ(G->Cells(3, 1), "");
        EXPECT_EQ(G->Cells(3, 6), "");
        raise = false;
        G->GroupCalc(3, custom ? 6 : 1);
        EXPECT_EQ(G->Cells(3, 1), custom ? "7.00" : "100.00");
        EXPECT_EQ(G->Cells(3, 6), custom ? "7.00" : "260.00");
    }
}

} // namespace groupedges
