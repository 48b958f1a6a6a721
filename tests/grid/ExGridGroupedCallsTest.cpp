// A grouped grid meeting the grid's column, row, sort and undo calls: the
// grouped column comes back with every row's own value, header rows never
// come back as data, and the sort column and the undo history follow the
// columns.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <functional>
#include <string>
#include <vector>

#include "grid/ExGrid.h"
#include "grid/ExGridFilter.h"
#include "platform/gui/Forms.h"
#include "platform/gui/InputSim.h"

namespace groupedcalls {

using namespace grid;
using V = std::vector<std::string>;

// Columns: 0 fixed, 1 name n1..n6, 2 key A,B,A,C,B,A, 3 amount, 4 note.
struct GroupedCallsFixture : testing::Test {
    gui::TForm Form{nullptr};
    TExStringGrid* G = nullptr;
    gridbase::ZAdiZaviDuraRavi* History = nullptr;

    void Make()
    {
        delete G;
        G = new TExStringGrid(&Form);
        Form.SetBounds(0, 0, 700, 500);
        G->SetParent(&Form);
        G->SetBounds(0, 0, 600, 400);
        G->SetColCount(5);
        G->SetRowCount(7);
        G->SetFixedCols(1);
        G->SetFixedRows(1);
        const char* keys[] = {"A", "B", "A", "C", "B", "A"};
        for (int c = 1; c < 5; ++c) G->SetCells(c, 0, "h" + std::to_string(c));
        for (int r = 1; r < 7; ++r) {
            G->SetCells(1, r, "n" + std::to_string(r));
            G->SetCells(2, r, keys[r - 1]);
            G->SetCells(3, r, std::to_string(r * 10));
            G->SetCells(4, r, "x" + std::to_string(r));
        }
        if (!Form.Visible()) Form.Show();
    }
    ~GroupedCallsFixture() override
    {
        if (G) G->SetUndoRedo(nullptr);
        delete G;
    }
    int ColOf(const std::string& caption) const
    {
        for (int c = 0; c < G->AllColCount(); ++c)
            if (G->Cells(c, 0) == caption) return c;
        return -1;
    }
    // "name:key" of every row, in row order.
    V NameKeys() const
    {
        V out;
        const int n = ColOf("h1"), k = ColOf("h2");
        for (int r = 1; r < G->RowCount(); ++r) out.push_back((n < 0 ? "?" : G->Cells(n, r)) + ":" + (k < 0 ? "?" : G->Cells(k, r)));
        return out;
    }
    static V Sorted(V v)
    {
        std::sort(v.begin(), v.end());
        return v;
    }
};

const V kAll = {"n1:A", "n2:B", "n3:A", "n4:C", "n5:B", "n6:A"};

TEST_F(GroupedCallsFixture, ColumnCallsWhileGroupedKeepTheGroupedColumnWhole)
{
    struct Case {
        const char* name;
        std::function<void(TExStringGrid&)> call;
        int keyAt;  // where the grouped column comes back
    };
    const std::vector<Case> cases = {
        {"InsertCols(1,1)", [](auto& g) { g.InsertCols(1, 1); }, 3},
        {"RemoveCols(1,1)", [](auto& g) { g.RemoveCols(1, 1); }, 1},
        {"RemoveCols(3,1)", [](auto& g) { g.RemoveCols(3, 1); }, 2},
        {"MoveColumn(1,3)", [](auto& g) { g.MoveColumn(1, 3); }, 1},
        {"MoveColumn(3,1)", [](auto& g) { g.MoveColumn(3, 1); }, 3},
        {"SwapColumns(1,2)", [](auto& g) { g.SwapColumns(1, 2); }, 2},
        {"SetColCount(2)", [](auto& g) { g.SetColCount(2); }, 2},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        Make();
        G->Group(2);
        k.call(*G);
        G->UnGroup();
        EXPECT_EQ(ColOf("h2"), k.keyAt);
        const int name = ColOf("h1");
        if (name < 0) {  // the name column went: the keys stand alone
            V keys;
            for (int r = 1; r < G->RowCount(); ++r) keys.push_back(G->Cells(ColOf("h2"), r));
            EXPECT_EQ(Sorted(keys), V({"A", "A", "A", "B", "B", "C"}));
        } else {
            EXPECT_EQ(Sorted(NameKeys()), kAll);
        }
    }
}

// A user's drag of a column header while grouped goes the way of MoveColumn.
TEST_F(GroupedCallsFixture, AColumnDraggedWhileGroupedKeepsTheGroupedColumnWhole)
{
    Make();
    G->SetDefaultColWidth(70);
    G->SetOptions(G->Options() + gui::TGridOptions{gui::TGridOption::goColMoving});
    G->Group(2);
    auto centre = [&](int c) {
        const gui::TRect rc = G->gui::TCustomGrid::CellRect(c, 0);
        return gui::TPoint{(rc.Left + rc.Right) / 2, (rc.Top + rc.Bottom) / 2};
    };
    const gui::TPoint from = centre(3), to = centre(1);
    gui::sim::MouseDown(G, gui::TMouseButton::mbLeft, from.X, from.Y);
    gui::sim::MouseMove(G, from.X - 4, from.Y, {gui::TShiftStateItem::ssLeft});
    gui::sim::MouseMove(G, to.X, to.Y, {gui::TShiftStateItem::ssLeft});
    gui::sim::MouseMove(G, to.X, to.Y + 1, {gui::TShiftStateItem::ssLeft});
    gui::sim::MouseUp(G, gui::TMouseButton::mbLeft, to.X, to.Y + 1);
    ASSERT_EQ(G->Cells(1, 0), "h4");  // the drag moved the note column first
    G->UnGroup();
    EXPECT_EQ(Sorted(NameKeys()), kAll);
}

// Rows hidden while grouped (header rows among them) are ungrouped as the
// shown ones: they come back, once their hiding is taken back, with their
// own values, and no header comes back as a data row.
TEST_F(GroupedCallsFixture, HiddenAndFilteredRowsUnGroupWithTheShownOnes)
{
    struct Case {
        const char* name;
        std::function<void(TExStringGrid&)> hide, show;
    };
    auto filter = [](TExStringGrid& g, const char* cond) {
        g.Filter()->Clear();
        TFilterData* f = g.Filter()->Add();
        f->SetColumn(1);
        f->SetData(TFilterCells::fcNormal);
        f->SetCondition(cond);
        g.SetFilterActive(true);
    };
    const std::vector<Case> cases = {
        {"filter 'n*'", [&](auto& g) { filter(g, "n*"); }, [](auto& g) { g.SetFilterActive(false); }},
        {"NarrowDown", [](auto& g) { g.NarrowDown("n", 1); }, [](auto& g) { g.NarrowDown("", 1); }},
        {"HideRow(header A)", [](auto& g) { g.HideRow(1); }, [](auto& g) { g.UnHideRowsAll(); }},
        {"HideRows(data)", [](auto& g) { g.HideRows(2, 3); }, [](auto& g) { g.UnHideRowsAll(); }},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        Make();
        G->HideRow(4);  // hidden before the grouping: n4, C
        G->Group(2);
        k.hide(*G);
        const int hiddenBefore = G->NumHiddenRows();
        G->UnGroup();
        EXPECT_GE(G->NumHiddenRows(), 1);
        EXPECT_LE(G->NumHiddenRows(), hiddenBefore);
        k.show(*G);
        G->UnHideRowsAll();
        EXPECT_EQ(Sorted(NameKeys()), kAll);
    }
}

// Sorts and RemoveDuplicates on a grouped grid work inside the groups: the
// header rows keep their places and are no data.
TEST_F(GroupedCallsFixture, SortsAndRemoveDuplicatesWhileGroupedLeaveTheHeaders)
{
    struct Case {
        const char* name;
        std::function<void(TExStringGrid&)> call;
        V after;
    };
    const std::vector<Case> cases = {
        {"Sort(1, descending)", [](auto& g) { g.Sort(1, TSortDirection::sdDescending); }, kAll},
        {"QSort on column 1", [](auto& g) { g.SortSettings()->SetColumn(1); g.QSort(); }, kAll},
        {"QSortIndexed on column 2",
         [](auto& g) {
             g.SortIndexes()->Clear();
             g.SortIndexes()->AddIndex(2, false);
             g.QSortIndexed();
         },
         kAll},
        {"sort settings 'd1'", [](auto& g) { g.SortSettings()->LoadFromString("d1"); }, kAll},
        // The headers' empty notes are no duplicates of each other.
        {"RemoveDuplicates(3) (notes)", [](auto& g) { g.RemoveDuplicates(3, false); }, kAll},
        // Data rows with equal amounts in two groups: only the later goes.
        {"RemoveDuplicates(2) (amounts)",
         [](auto& g) {
             g.SetCells(2, g.RowCount() - 1, g.Cells(2, 2));
             g.RemoveDuplicates(2, false);
         },
         {"n1:A", "n2:B", "n3:A", "n5:B", "n6:A"}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        Make();
        G->Group(2);
        const int headers = G->NumNodes();
        k.call(*G);
        for (int r = 1; r < G->RowCount(); ++r)
            if (G->IsNode(r)) {
                EXPECT_FALSE(G->Cells(1, r).empty()) << "header " << r;
                EXPECT_TRUE(G->Cells(2, r).empty()) << "header " << r;
            }
        EXPECT_EQ(G->NumNodes(), headers);
        G->UnGroup();
        EXPECT_EQ(Sorted(NameKeys()), Sorted(k.after));
    }
}

// Rows removed from the groups after Group: QUnSort has no order to give
// back, so no row moves under another group's header and every row ungroups
// with its own key.
TEST_F(GroupedCallsFixture, UnsortAfterRemovalsKeepsEveryRowInItsGroup)
{
    Make();
    G->Group(2);
    G->RemoveRows(3, 2);  // two of A's rows
    G->RemoveRows(4, 1);  // one of B's
    V left;
    for (int r = 1; r < G->RowCount(); ++r)
        if (!G->IsNode(r)) left.push_back(G->Cells(ColOf("h1"), r));
    G->QUnSort();
    G->UnGroup();
    V expected;
    for (const std::string& nk : kAll)
        if (std::find(left.begin(), left.end(), nk.substr(0, nk.find(':'))) != left.end()) expected.push_back(nk);
    EXPECT_EQ(Sorted(NameKeys()), Sorted(expected));
}

TEST_F(GroupedCallsFixture, TheSortColumnFollowsInsertedAndRemovedColumns)
{
    Make();
    G->SortSettings()->SetColumn(3);
    G->SortIndexes()->Clear();
    G->SortIndexes()->AddIndex(3, true);
    G->SortIndexes()->AddIndex(1, true);
    G->InsertCols(1, 1);
    EXPECT_EQ(G->SortSettings()->Column(), 4);
    EXPECT_EQ(G->SortIndexes()->GetIndexColumn(0), 4);
    EXPECT_EQ(G->SortIndexes()->GetIndexColumn(1), 2);
    G->RemoveCols(2, 1);  // the name column
    EXPECT_EQ(G->SortSettings()->Column(), 3);
    ASSERT_EQ(G->SortIndexes()->Count(), 1);
    EXPECT_EQ(G->SortIndexes()->GetIndexColumn(0), 3);
    G->RemoveCols(3, 1);  // the sort column itself
    EXPECT_EQ(G->SortSettings()->Column(), -1);
    EXPECT_EQ(G->SortIndexes()->Count(), 0);
}

// The history's changes of the grouped column survive Group and UnGroup.
TEST_F(GroupedCallsFixture, UndoAfterGroupAndUnGroupTakesBackTheKeyChange)
{
    Make();
    History = new gridbase::ZAdiZaviDuraRavi(&Form);
    G->SetUndoRedo(History);
    History->SetGrid(G);
    auto edit = [&](int c, int r, const std::string& v) {
        const std::string old = G->Cells(c, r);
        G->SetCells(c, r, v);
        History->RegisterChange(c, r, old, v);
    };
    edit(4, 1, "NOTE");
    edit(2, 2, "A");  // n2: B -> A
    G->Group(2);
    G->InsertCols(1, 1);  // the key column comes back one further right
    G->UnGroup();
    History->Undo();
    EXPECT_EQ(Sorted(NameKeys()), kAll);
    const int note = ColOf("h4");
    bool noteKept = false;
    for (int r = 1; r < G->RowCount(); ++r) noteKept |= G->Cells(note, r) == "NOTE";
    EXPECT_TRUE(noteKept);
}

// Undo and Redo while grouped leave a change of the grouped column waiting:
// after UnGroup, Undo takes it back and Redo puts it again.
TEST_F(GroupedCallsFixture, UndoWhileGroupedKeepsTheKeyChangeForUnGroup)
{
    Make();
    History = new gridbase::ZAdiZaviDuraRavi(&Form);
    G->SetUndoRedo(History);
    G->SetCells(2, 1, "Z");
    History->RegisterChange(2, 1, "A", "Z");  // n1: A -> Z
    G->Group(2);
    History->Undo();
    History->Redo();
    History->Undo();
    G->UnGroup();
    History->Undo();
    EXPECT_EQ(Sorted(NameKeys()), kAll);
    History->Redo();
    V redone = kAll;
    redone[0] = "n1:Z";
    EXPECT_EQ(Sorted(NameKeys()), Sorted(redone));
}

// A sequence with a change of the grouped column waits whole while grouped:
// after UnGroup, Undo takes back both changes and Redo puts both again.
TEST_F(GroupedCallsFixture, ASequenceTouchingTheGroupedColumnWaitsWhole)
{
    Make();
    History = new gridbase::ZAdiZaviDuraRavi(&Form);
    G->SetUndoRedo(History);
    History->StartSequence();
    History->RegisterChange(4, 1, "x1", "P");
    G->SetCells(4, 1, "P");
    History->RegisterChange(2, 1, "A", "Z");  // n1: A -> Z
    G->SetCells(2, 1, "Z");
    History->StopSequence();
    G->Group(2);
    History->Undo();
    History->Redo();
    History->Undo();
    G->UnGroup();
    int n1 = 1;
    while (n1 < G->RowCount() && G->Cells(1, n1) != "n1") ++n1;
    ASSERT_LT(n1, G->RowCount());
    EXPECT_EQ(G->Cells(4, n1) + G->Cells(2, n1), "PZ") << "half the sequence taken back while grouped";
    History->Undo();
    EXPECT_EQ(G->Cells(4, n1) + G->Cells(2, n1), "x1A");
    History->Redo();
    EXPECT_EQ(G->Cells(4, n1) + G->Cells(2, n1), "PZ");
}

// Redo, as Undo, goes to the changed cell by its shown column.
TEST_F(GroupedCallsFixture, RedoBesideAHiddenColumnGoesToTheChangedCell)
{
    Make();
    History = new gridbase::ZAdiZaviDuraRavi(&Form);
    G->SetUndoRedo(History);
    History->SetGrid(G);
    G->HideColumn(1);
    const std::string old = G->Cells(3, 2);
    G->SetCells(3, 2, "NEW");
    History->RegisterChange(3, 2, old, "NEW");
    History->StartSequence();
    G->SetCells(4, 3, "SEQ");
    History->RegisterChange(4, 3, "x3", "SEQ");
    History->StopSequence();
    History->Undo();
    History->Undo();
    G->SetCol(1);
    History->Redo();
    EXPECT_EQ(G->Col(), 2);  // real 3
    G->SetCol(1);
    History->Redo();
    EXPECT_EQ(G->Cells(4, 3), "SEQ");
    EXPECT_EQ(G->Col(), 3);  // real 4
}

// Rows added while grouped after the last group (after its summary row, or
// without summary rows past its header's span) belong to no group: UnGroup
// gives them an empty key, not the last group's.  A row inserted inside a
// group takes its key; after a removal from the last group (the grouped
// order is A: n1 n3 n6, B: n2 n5, C: n4) the added row is still outside.
TEST_F(GroupedCallsFixture, RowsAddedAfterTheLastGroupUnGroupWithAnEmptyKey)
{
    const auto rowOf = [this](const std::string& name) {
        for (int r = 1; r < G->RowCount(); ++r)
            if (G->Cells(1, r) == name) return r;
        return -1;
    };
    for (const bool summary : {true, false}) {
        SCOPED_TRACE(summary ? "summary rows" : "no summary rows");
        Make();
        G->Grouping()->SetSummary(summary);
        G->Group(2);
        G->AddRow();
        G->SetCells(1, G->RowCount() - 1, "added");
        const int n3 = rowOf("n3");
        G->InsertRows(n3, 1);
        G->SetCells(1, n3, "inA");
        G->RemoveRows(rowOf("n4"), 1);
        G->InsertRows(G->RowCount(), 2);
        G->SetCells(1, G->RowCount() - 2, "more");
        G->SetCells(1, G->RowCount() - 1, "last");
        G->UnGroup();
        EXPECT_EQ(Sorted(NameKeys()),
                  Sorted({"n1:A", "n2:B", "n3:A", "n5:B", "n6:A", "inA:A", "added:", "more:", "last:"}));
    }
}

// Found by the grouped model (seed 740): a row put right under the header
// of the last group, whose rows all went, is in that group.
TEST_F(GroupedCallsFixture, ARowPutUnderTheHeaderOfAnEmptiedLastGroupIsInIt)
{
    Make();
    G->Grouping()->SetSummary(false);
    G->Group(2);
    for (int r = 1; r < G->RowCount(); ++r)
        if (G->Cells(1, r) == "n4") G->RemoveRows(r, 1);  // C's only row
    ASSERT_TRUE(G->IsNode(G->RowCount() - 1));
    G->InsertRows(G->RowCount(), 1);
    G->SetCells(1, G->RowCount() - 1, "inC");
    G->UnGroup();
    EXPECT_EQ(Sorted(NameKeys()), Sorted({"n1:A", "n2:B", "n3:A", "n5:B", "n6:A", "inC:C"}));
}

// A grid with a node of the user's own (expanded or contracted), grouped
// and ungrouped: every data row is still there, shown.
TEST_F(GroupedCallsFixture, GroupingAGridWithItsOwnNodeKeepsEveryRow)
{
    for (const bool contracted : {false, true}) {
        SCOPED_TRACE(contracted);
        Make();
        G->AddNode(2, 3);
        if (contracted) G->ContractNode(2);
        G->Group(4);
        G->UnGroup();
        G->ExpandAll();
        EXPECT_EQ(G->NumHiddenRows(), 0);
        EXPECT_EQ(Sorted(NameKeys()), Sorted(kAll));
    }
}

// Every call that grows the grid keeps every row under the display-text
// event (painting, copying, finding and printing read the texts through
// it): the rows past the old count too, and with ShowGroupCount every
// group header shows its count.
TEST_F(GroupedCallsFixture, EveryRowPassesTheDisplayTextEventAfterTheGridGrows)
{
    struct Case {
        const char* name;
        std::function<void(TExStringGrid&)> call;
    };
    const Case cases[] = {
        {"InsertRows(3,2)", [](TExStringGrid& g) { g.InsertRows(3, 2); }},
        {"Insert key", [](TExStringGrid& g) { g.AutoInsertRow(3); }},
        {"InsertChildRow in a node",
         [](TExStringGrid& g) {
             g.AddNode(2, 3);
             g.InsertChildRow(2, 1);
             g.InsertChildRow(3, 0);
         }},
        {"Group(2)", [](TExStringGrid& g) { g.Group(2); }},
        {"Group(2) with summary rows, SubGroup(2)",
         [](TExStringGrid& g) {
             g.Grouping()->SetSummary(true);
             g.Group(2);
             g.SubGroup(2);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Make();
        G->Grouping()->SetShowGroupCount(true);
        G->OnGetDisplText = [](rtl::TObject*, int, int, std::string& value) {
            if (!value.empty()) value += "!";
        };
        c.call(*G);
        for (int r = 1; r < G->RowCount(); ++r) {
            const std::string cell = G->Cells(1, r), shown = G->GetCellText(1, r);
            if (G->IsNode(r)) {
                EXPECT_NE(shown.find(" ("), std::string::npos) << "header row " << r << " shows '" << shown << "'";
            } else if (!cell.empty()) {
                EXPECT_EQ(shown, cell + "!") << "row " << r;
            }
        }
    }
}

// A row hidden before the grouping keeps the cells it had: a column added
// since and moved in front of others, with a hidden column before them,
// moves its cells as it moves those of the shown rows.
TEST_F(GroupedCallsFixture, AHiddenRowFollowsAMoveOfAColumnAddedSince)
{
    Make();
    G->HideRow(2);
    G->Group(2);  // 1 name, 2 amount, 3 note
    G->HideColumn(1);
    G->InsertCols(4, 1);
    G->SetCells(4, 0, "h5");
    G->MoveColumn(3, 1);  // the new column in front of the amount
    G->UnGroup();
    G->UnHideRowsAll();
    G->UnHideColumnsAll();
    for (int r = 1; r < G->RowCount(); ++r) {
        const std::string name = G->Cells(ColOf("h1"), r);
        SCOPED_TRACE(name);
        ASSERT_EQ(name.size(), 2u);
        EXPECT_EQ(G->Cells(ColOf("h3"), r), std::to_string((name[1] - '0') * 10));
        EXPECT_EQ(G->Cells(ColOf("h4"), r), "x" + name.substr(1));
        EXPECT_EQ(G->Cells(ColOf("h5"), r), "");
    }
}

} // namespace groupedcalls

namespace groupedcalls {

// A range sort over several groups (from inside the first one) sorts
// inside each group it reaches: no row crosses into another group, and
// each group's rows it covers end in order (rows moved across groups,
// unsorted).
TEST_F(GroupedCallsFixture, ARangeSortOverGroupsSortsInsideEachGroup)
{
    struct Case {
        const char* name;
        std::function<void(TExStringGrid&, int)> sort;
    };
    const std::vector<Case> cases = {
        {"QuickSort", [](auto& g, int left) { g.QuickSort(2, left, g.RowCount() - 1); }},
        {"QuickSortIndexed",
         [](auto& g, int left) {
             g.SortIndexes()->Clear();
             g.SortIndexes()->AddIndex(2, false);
             g.QuickSortIndexed(left, g.RowCount() - 1);
         }},
    };
    for (const Case& k : cases)
        for (bool summary : {false, true})
            for (int left : {1, 3}) {
                SCOPED_TRACE(std::string(k.name) + (summary ? " with summary rows from " : " from ") +
                             std::to_string(left));
                Make();
                G->Grouping()->SetSummary(summary);
                G->SortSettings()->SetDirection(TSortDirection::sdDescending);
                G->Group(2);  // the amounts are now column 2
                k.sort(*G, left);
                int previous = INT_MAX;
                for (int r = 1; r < G->RowCount(); ++r) {
                    if (G->IsNode(r) || G->IsSummary(r)) {
                        previous = INT_MAX;
                        continue;
                    }
                    const int amount = std::stoi(G->Cells(2, r));
                    if (r >= left) {
                        EXPECT_LE(amount, previous) << "row " << r;
                    }
                    previous = amount;
                }
                G->UnGroup();
                EXPECT_EQ(Sorted(NameKeys()), kAll);
            }
}

// ExchangeRowData on a grouped grid does what SwapRows does for every pair
// of rows: it leaves a header or summary row in place (a header exchanged
// with a data row lost its group's value at UnGroup).
TEST_F(GroupedCallsFixture, ExchangeRowDataKeepsRowsInGroupsAsSwapRows)
{
    auto grid = [](TExStringGrid& g) {
        std::string s;
        for (int r = 0; r < g.RowCount(); ++r)
            for (int c = 0; c < g.ColCount(); ++c) s += g.Cells(c, r) + (c + 1 < g.ColCount() ? "|" : "\n");
        return s;
    };
    for (bool summary : {false, true}) {
        Make();
        G->Grouping()->SetSummary(summary);
        G->Group(2);
        const int rows = G->RowCount();
        for (int a = 1; a < rows; ++a)
            for (int b = 1; b < rows; ++b) {
                SCOPED_TRACE(std::to_string(a) + " with " + std::to_string(b) + (summary ? ", summary rows" : ""));
                Make();
                G->Grouping()->SetSummary(summary);
                G->Group(2);
                G->SwapRows(a, b);
                G->UnGroup();
                const std::string swapped = grid(*G);
                Make();
                G->Grouping()->SetSummary(summary);
                G->Group(2);
                G->ExchangeRowData(a, b);
                G->UnGroup();
                EXPECT_EQ(grid(*G), swapped);
            }
    }
}

} // namespace groupedcalls
