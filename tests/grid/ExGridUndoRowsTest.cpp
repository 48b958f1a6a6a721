// The undo history after rows and columns change places: a change made
// before a sort, a hide, a filter, a node's contraction, a grouping, an
// insertion, a removal, a move or a swap is taken back (and applied again)
// in the cell it was made in, never in the row or column that took its
// place; a change whose row or column went is stepped over.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "HangGuard.h"
#include "grid/ExGrid.h"
#include "platform/gui/Forms.h"
#include "platform/gui/InputSim.h"

using namespace grid;

namespace {

// A header row and nine rows: column 1 the text "r<n>", column 2 the row's
// name "i<n>" that no step edits, column 3 "c<n>".
struct UndoGrid {
    gui::TForm Form{nullptr};
    TExStringGrid* G = new TExStringGrid(&Form);
    gridbase::ZAdiZaviDuraRavi* H = new gridbase::ZAdiZaviDuraRavi(&Form);
    UndoGrid()
    {
        Form.SetBounds(0, 0, 700, 500);
        G->SetParent(&Form);
        G->SetBounds(0, 0, 600, 400);
        G->SetColCount(4);
        G->SetRowCount(10);
        for (int r = 1; r < 10; ++r) {
            const std::string n = std::to_string(r);
            G->SetCells(1, r, "r" + n);
            G->SetCells(2, r, "i" + n);
            G->SetCells(3, r, "c" + n);
        }
        G->SetUndoRedo(H);
    }
    // The display row of the row named i<n> (-1 when it is not shown).
    int RowOf(int n, int idCol = 2)
    {
        for (int r = 1; r < G->RowCount(); ++r)
            if (G->Cells(idCol, r) == "i" + std::to_string(n)) return r;
        return -1;
    }
    // Every row shown again, then each row's text against what it should
    // hold: "r<n>" but for the rows given.
    void ExpectRows(const std::map<int, std::string>& changed, int textCol = 1, int idCol = 2)
    {
        G->UnHideRowsAll();
        for (int r = 1; r < G->RowCount(); ++r) {
            const std::string id = G->Cells(idCol, r);
            ASSERT_EQ(id.size(), 2u) << "row " << r;
            const int n = id[1] - '0';
            const auto at = changed.find(n);
            EXPECT_EQ(G->Cells(textCol, r), at != changed.end() ? at->second : "r" + std::to_string(n)) << id;
        }
    }
};

struct UndoRowsFixture : UndoGrid, testing::Test {};

struct MoveCase {
    const char* Name;
    std::function<void(TExStringGrid&)> Move;
};

// Row i3's text is changed to "x" (the paste hook registers it), the rows
// move, Undo takes "x" back in row i3 and Redo writes it there again.
TEST_F(UndoRowsFixture, UndoAndRedoWriteIntoTheChangedRowAfterRowsMove)
{
    const MoveCase cases[] = {
        {"sort descending", [](TExStringGrid& g) { g.Sort(1, TSortDirection::sdDescending); }},
        {"sort by another column", [](TExStringGrid& g) { g.Sort(3, TSortDirection::sdDescending); }},
        {"hide rows above", [](TExStringGrid& g) { g.HideRows(1, 2); }},
        {"hide the row itself", [](TExStringGrid& g) { g.HideRow(3); }},
        {"hide, then unhide", [](TExStringGrid& g) { g.HideRows(2, 3); g.UnHideRowsAll(); }},
        {"filter", [](TExStringGrid& g) { g.NarrowDown("r7", 1); }},
        {"node contracted above", [](TExStringGrid& g) { g.AddNode(1, 3); g.ContractNode(1); }},
        {"insert above",
         [](TExStringGrid& g) {
             g.InsertRows(1, 2);
             for (int r : {1, 2}) g.SetRows(r, {"", "r0", "i0"});
         }},
        {"remove above", [](TExStringGrid& g) { g.RemoveRows(1, 2); }},
        {"move row", [](TExStringGrid& g) { g.MoveRow(3, 8); }},
        {"swap rows", [](TExStringGrid& g) { g.SwapRows(3, 9); }},
        {"group and ungroup",
         [](TExStringGrid& g) {
             for (int r = 1; r < 10; ++r) g.SetCells(3, r, std::string(1, static_cast<char>('a' + 9 - r)));
             g.Group(3);  // the rows come back in the grouped column's order
             g.UnGroup();
         }},
    };
    for (const MoveCase& c : cases) {
        SCOPED_TRACE(c.Name);
        UndoGrid f;
        f.G->PasteCellText(1, 3, "x");
        c.Move(*f.G);
        f.H->Undo();
        f.ExpectRows({});
        f.H->Redo();
        f.ExpectRows({{3, "x"}});
    }
}

// A paste over rows i2..i4 is one sequence: after a sort one Undo takes the
// three back in their rows, one Redo writes them there again.
TEST_F(UndoRowsFixture, ASequenceFollowsItsRowsWhole)
{
    int lines = 0, fields = 0;
    G->PasteTextAtCell(1, 2, lines, fields, "a\r\nb\r\nc");
    G->Sort(1, TSortDirection::sdAscending);
    G->HideRow(RowOf(3));
    H->Undo();
    ExpectRows({});
    H->Redo();
    ExpectRows({{2, "a"}, {3, "b"}, {4, "c"}});
}

// A change whose row was removed is dropped: the same Undo takes back the
// change before it, and nothing is written into the row that took the
// removed one's place; inside a sequence the other rows are taken back.
TEST_F(UndoRowsFixture, AChangeOfARemovedRowIsSteppedOver)
{
    G->PasteCellText(1, 2, "y");
    G->PasteCellText(1, 3, "x");
    G->RemoveRows(RowOf(3), 1);
    H->Undo();
    EXPECT_EQ(RowOf(3), -1);
    ExpectRows({});
    EXPECT_FALSE(H->CanUndo());
    H->Redo();
    ExpectRows({{2, "y"}});

    UndoGrid f;
    int lines = 0, fields = 0;
    f.G->PasteTextAtCell(1, 2, lines, fields, "a\r\nb\r\nc");
    f.G->RemoveRows(3, 1);  // i3
    f.H->Undo();
    f.ExpectRows({});
    f.H->Redo();
    f.ExpectRows({{2, "a"}, {4, "c"}});
}

// Columns: the change follows its column through insertions, removals of
// other columns, swaps and moves, and is dropped with its own column.
TEST_F(UndoRowsFixture, UndoAndRedoFollowTheChangedColumn)
{
    struct ColCase {
        const char* Name;
        std::function<void(TExStringGrid&)> Move;
        int TextCol, IdCol;  // where the text and the names are afterwards
    };
    const ColCase cases[] = {
        {"insert before", [](TExStringGrid& g) { g.InsertCols(0, 2); }, 3, 4},
        {"remove before", [](TExStringGrid& g) { g.RemoveCols(0, 1); }, 0, 1},
        {"swap", [](TExStringGrid& g) { g.SwapColumns(1, 3); }, 3, 2},
        {"move", [](TExStringGrid& g) { g.MoveColumn(1, 3); }, 3, 1},
        {"hide", [](TExStringGrid& g) { g.HideColumn(1); }, 1, 2},
        {"sort, then swap", [](TExStringGrid& g) { g.Sort(1, TSortDirection::sdDescending); g.SwapColumns(1, 2); }, 2, 1},
    };
    for (const ColCase& c : cases) {
        SCOPED_TRACE(c.Name);
        UndoGrid f;
        f.G->PasteCellText(1, 3, "x");
        c.Move(*f.G);
        f.H->Undo();
        f.ExpectRows({}, c.TextCol, c.IdCol);
        f.H->Redo();
        f.ExpectRows({{3, "x"}}, c.TextCol, c.IdCol);
    }

    // The changed column removed: nothing is written anywhere.
    G->PasteCellText(1, 3, "x");
    G->RemoveCols(1, 1);
    H->Undo();
    H->Redo();
    for (int r = 1; r < G->RowCount(); ++r) {
        EXPECT_EQ(G->Cells(0, r), "") << r;
        EXPECT_EQ(G->Cells(1, r), "i" + std::to_string(r));
        EXPECT_EQ(G->Cells(2, r), "c" + std::to_string(r));
    }
}

// A toggled data check box is taken back in its own row after a sort.
TEST_F(UndoRowsFixture, ACheckBoxToggleIsTakenBackInItsRow)
{
    for (int r = 1; r < 10; ++r) G->AddCheckBox(0, r, false, true);
    const std::string off = G->Cells(0, 1);
    G->ToggleCheckBox(0, 3);
    const std::string on = G->Cells(0, RowOf(3));
    ASSERT_NE(on, off);
    G->Sort(1, TSortDirection::sdDescending);
    H->Undo();
    for (int n = 1; n < 10; ++n) EXPECT_EQ(G->Cells(0, RowOf(n)), off) << n;
    H->Redo();
    for (int n = 1; n < 10; ++n) EXPECT_EQ(G->Cells(0, RowOf(n)), n == 3 ? on : off) << n;
}

// A plain check box (its state kept apart from the cell's text) toggled is
// taken back and applied again in its own row, shown or hidden, and the
// cell's text stays (the toggle was not in the history).
TEST_F(UndoRowsFixture, APlainCheckBoxToggleIsTakenBackInItsRow)
{
    for (int r = 1; r < 10; ++r) G->AddCheckBox(1, r, false, false);
    auto checked = [&](int n) {
        bool state = false;
        EXPECT_TRUE(G->GetCheckBoxState(1, G->DisplayToRealRow(RowOf(n)), state)) << n;
        return state;
    };
    G->ToggleCheckBox(1, 3);
    G->ToggleCheckBox(1, 5);
    ASSERT_TRUE(checked(3));
    G->Sort(3, TSortDirection::sdDescending);
    H->Undo();
    EXPECT_FALSE(checked(5));
    EXPECT_TRUE(checked(3));
    G->HideRows(RowOf(3), RowOf(3));
    H->Undo();
    G->UnHideRowsAll();
    for (int n = 1; n < 10; ++n) EXPECT_FALSE(checked(n)) << n;
    H->Redo();
    H->Redo();
    for (int n = 1; n < 10; ++n) EXPECT_EQ(checked(n), n == 3 || n == 5) << n;
    ExpectRows({});
}

// Typed into a merged block from any of its cells, Enter, then undone: the
// block's own text comes back (an edit started from a covered cell put
// back that cell's unseen raw text), and no other cell changes.
TEST_F(UndoRowsFixture, AnEditOfAMergedBlockIsTakenBackWhereverItStarted)
{
    G->SetOptions(G->Options() + gui::TGridOptions{gui::TGridOption::goEditing});
    Form.Show();
    for (gui::TPoint start : {gui::TPoint{1, 2}, gui::TPoint{2, 3}, gui::TPoint{1, 3}}) {
        SCOPED_TRACE(std::to_string(start.X) + "," + std::to_string(start.Y));
        G->MergeCells(1, 2, 2, 2);  // columns 1..2, rows 2..3: shows "r2"
        G->MoveColRow(start.X, start.Y, true, false);
        G->SetFocus();
        G->ShowInplaceEdit();
        gui::TWinControl* ed = G->InplaceEditor();
        ASSERT_TRUE(ed && ed->Visible());
        gui::sim::KeyDown('A', {}, ed);
        gui::sim::KeyDown(gui::VK_RETURN, {}, ed);
        gui::Application->ProcessMessages();
        G->HideInplaceEdit();
        ASSERT_EQ(G->Cells(1, 2), "a");
        H->Undo();
        EXPECT_EQ(G->Cells(1, 2), "r2");
        H->Redo();
        EXPECT_EQ(G->Cells(1, 2), "a");
        H->Undo();
        G->SplitCells(1, 2);
        ExpectRows({});
        EXPECT_EQ(G->Cells(2, 3), "i3");
        EXPECT_EQ(G->Cells(3, 3), "c3");
    }
}

// At 100,000 rows a whole-grid sequence is taken back and applied again in
// one pass after a sort, with most rows hidden, and with every row gone:
// each costs a walk over the rows, not one per item (a hang guard, about
// thirty times what it needs).
TEST(UndoRowsScale, SequencesOverEveryRowStayLinear)
{
    gui::TForm form{nullptr};
    auto* g = new TExStringGrid(&form);
    g->SetParent(&form);
    g->SetColCount(3);
    constexpr int kRows = 100000;
    g->SetRowCount(kRows + 1);
    for (int r = 1; r <= kRows; ++r) {
        g->SetCells(1, r, std::to_string(r));
        g->SetCells(2, r, std::to_string((r * 7919) % kRows));
    }
    auto* h = new gridbase::ZAdiZaviDuraRavi(&form);
    g->SetUndoRedo(h);
    const auto start = tectest::CpuClock::now();
    h->StartSequence();
    for (int r = 1; r <= kRows; ++r) {
        h->RegisterChange(1, r, g->Cells(1, r), "u");
        g->SetCells(1, r, "u");
    }
    h->StopSequence();
    g->Sort(2, TSortDirection::sdAscending);
    h->Undo();
    for (int r = 1; r <= kRows; r += 997) ASSERT_NE(g->Cells(1, r), "u") << r;
    std::vector<int> hide;
    for (int r = 1; r <= kRows; ++r)
        if (r % 10 < 7) hide.push_back(r);
    g->HideRowList(hide);
    h->Redo();
    g->UnHideRowsAll();
    for (int r = 1; r <= kRows; r += 997) ASSERT_EQ(g->Cells(1, r), "u") << r;
    g->RemoveRows(1, kRows / 2);  // half the items' rows go
    h->Undo();
    for (int r = 1; r <= kRows / 2; r += 997) ASSERT_NE(g->Cells(1, r), "u") << r;
    h->Redo();
    for (int r = 1; r <= kRows / 2; r += 997) ASSERT_EQ(g->Cells(1, r), "u") << r;
    const double s = std::chrono::duration<double>(tectest::CpuClock::now() - start).count();
    EXPECT_LT(s, tectest::HangGuardSeconds(30)) << s;
}

} // namespace
