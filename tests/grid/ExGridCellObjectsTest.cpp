// What is attached to a row's cells (check boxes, comments, controls placed
// in cells, the cells' property records) stays with the row through every
// call that moves, hides, sorts or removes rows: fixed cases, and random
// sequences of those calls checked after every step.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <random>

#include "grid/ExGrid.h"
#include "platform/gui/ExtCtrls.h"
#include "platform/gui/Forms.h"

namespace ex_grid_cell_objects_test {

using namespace grid;

namespace {

using V = std::vector<std::string>;

// A header row and rows r01..r20: column 1 the row's name, column 2 a check
// box (on for every third row), column 3 a comment naming the row, and a
// control in column 0 of every fourth row.
struct CellObjects : testing::Test {
    gui::TForm Form{nullptr};
    TExStringGrid* G = nullptr;
    std::map<gui::TControl*, std::string> ControlRow;  // control -> its row's name
    int CheckCol = 2, CommentCol = 3;

    CellObjects() { Build(20); }
    void Build(int rows)
    {
        delete G;
        G = new TExStringGrid(&Form);
        ControlRow.clear();
        CheckCol = 2;
        CommentCol = 3;
        Form.SetBounds(0, 0, 700, 500);
        G->SetParent(&Form);
        G->SetBounds(0, 0, 600, 400);
        G->SetColCount(4);
        G->SetRowCount(rows + 1);
        for (int r = 1; r <= rows; ++r) {
            const std::string name = (r < 10 ? "r0" : "r") + std::to_string(r);
            G->SetCells(1, r, name);
            G->AddCheckBox(CheckCol, r, r % 3 == 0, false);
            G->AddComment(CommentCol, r, "c" + name);
            if (r % 4 == 0) {
                auto* p = new gui::TPanel(&Form);
                p->SetParent(G);
                G->ControlItems().push_back({0, r, p});
                ControlRow[p] = name;
            }
        }
    }
    std::string Name(int realRow)
    {
        std::string s;
        G->GetAllCells(1, realRow, s);
        return s;
    }
    // The names of the rows the controls stand on, in the list's order.
    V ControlRows()
    {
        V v;
        for (const auto& ci : G->ControlItems()) v.push_back(Name(ci.Y));
        return v;
    }
    // Cells whose property record names another cell as its own (the
    // record's setters repaint that cell).
    std::string StaleOwners()
    {
        std::string err;
        for (int r = 0; r < G->RowCount(); ++r)
            for (int c = 0; c < G->ColCount(); ++c)
                if (auto* p = G->FindCellProperties(c, r); p && (p->OwnerRow() != r || p->OwnerCol() != c))
                    err += " record of " + std::to_string(c) + "," + std::to_string(r) + " names " +
                           std::to_string(p->OwnerCol()) + "," + std::to_string(p->OwnerRow()) + ";";
        return err;
    }
    // Every shown row's check box and comment, every control's row, every
    // property record's cell.
    std::string Mismatches()
    {
        std::string err;
        for (int r = 1; r < G->RowCount(); ++r) {
            const std::string name = G->Cells(1, r);
            if (name.empty()) continue;  // an inserted row
            const bool expected = std::stoi(name.substr(1)) % 3 == 0;
            bool state = false;
            // With rows hidden the state is read by real row.
            const bool has = G->GetCheckBoxState(CheckCol, G->NumHiddenRows() ? G->DisplayToRealRow(r) : r, state);
            if (!has || state != expected) err += " check box of " + name + ";";
            std::string comment;
            if (!G->IsComment(CommentCol, r, comment) || comment != "c" + name) err += " comment of " + name + ";";
        }
        err += StaleOwners();
        for (const auto& ci : G->ControlItems())
            if (Name(ci.Y) != ControlRow[ci.Control]) err += " control of " + ControlRow[ci.Control] + " on " + Name(ci.Y) + ";";
        return err;
    }
};

// Controls on r04, r08, r12, r16, r20.
TEST_F(CellObjects, ControlsFollowTheirRowsThroughSortsAndRemovals)
{
    struct Case {
        const char* name;
        std::function<void(TExStringGrid&)> run;
        V controls;  // the rows the remaining controls stand on
    };
    const Case cases[] = {
        {"sort descending", [](TExStringGrid& g) { g.Sort(1, TSortDirection::sdDescending); },
         {"r04", "r08", "r12", "r16", "r20"}},
        {"sort beside hidden rows",
         [](TExStringGrid& g) {
             g.HideRows(3, 5);
             g.Sort(1, TSortDirection::sdDescending);
             g.UnHideRowsAll();
         },
         {"r04", "r08", "r12", "r16", "r20"}},
        {"quick sort of a range",
         [](TExStringGrid& g) {
             g.SortSettings()->SetDirection(TSortDirection::sdDescending);
             g.QuickSort(1, 2, 13);
         },
         {"r04", "r08", "r12", "r16", "r20"}},
        {"unsort",
         [](TExStringGrid& g) {
             g.Sort(1, TSortDirection::sdDescending);
             g.QUnSort();
         },
         {"r04", "r08", "r12", "r16", "r20"}},
        {"remove a row with a control", [](TExStringGrid& g) { g.RemoveRows(8, 1); }, {"r04", "r12", "r16", "r20"}},
        {"remove the last row", [](TExStringGrid& g) { g.RemoveRows(20, 1); }, {"r04", "r08", "r12", "r16"}},
        {"remove selected rows beside hidden ones",
         [](TExStringGrid& g) {
             g.MouseActions()->SetDisjunctRowSelect(true);
             g.HideRows(9, 12);  // r12 hidden, display rows 9.. are r13..
             g.SetRowSelect(3, true);
             g.SetRowSelect(4, true);  // r04
             g.SetRowSelect(9, true);  // r13
             g.RemoveSelectedRows();
             g.UnHideRowsAll();
         },
         {"r08", "r12", "r16", "r20"}},
        {"remove checked rows", [](TExStringGrid& g) { g.RemoveCheckedRows(2, true); }, {"r04", "r08", "r16", "r20"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Build(20);
        c.run(*G);
        EXPECT_EQ(ControlRows(), c.controls);
        EXPECT_EQ(Mismatches(), "");
    }
}

// A property record names the cell that holds it after cells swap places
// and rows move under it.
TEST_F(CellObjects, PropertyRecordsNameTheirCellAfterMoves)
{
    G->SwapCells({2, 1}, {3, 5});
    EXPECT_EQ(StaleOwners(), "");
    G->InsertRows(2, 3);
    G->HideRows(7, 8);
    EXPECT_EQ(StaleOwners(), "");
    G->UnHideRowsAll();
    G->RemoveRows(1, 2);
    EXPECT_EQ(StaleOwners(), "");
}

// A disjunct cell selection names the same cells whatever moves their rows:
// cells of a hidden row leave the list and come back with the row, cells of
// a removed row go.
TEST_F(CellObjects, SelectedCellsStayWithTheirRows)
{
    struct Case {
        const char* name;
        std::function<void(TExStringGrid&)> run;
        V cells;  // column:row name of each listed cell, in the list's order
    };
    const V all{"2:r03", "3:r03", "2:r07", "2:r08"};
    const Case cases[] = {
        {"sort", [](TExStringGrid& g) { g.Sort(1, TSortDirection::sdDescending); }, all},
        {"sort and unsort",
         [](TExStringGrid& g) {
             g.Sort(1, TSortDirection::sdDescending);
             g.QUnSort();
         },
         all},
        {"rows hidden above", [](TExStringGrid& g) { g.HideRows(1, 2); }, all},
        {"a listed row hidden", [](TExStringGrid& g) { g.HideRows(7, 7); }, {"2:r03", "3:r03", "2:r08"}},
        {"a listed row hidden and shown",
         [](TExStringGrid& g) {
             g.HideRows(7, 7);
             g.UnHideRowsAll();
         },
         all},
        {"rows inserted above", [](TExStringGrid& g) { g.InsertRows(1, 2); }, all},
        {"a listed row removed", [](TExStringGrid& g) { g.RemoveRows(3, 1); }, {"2:r07", "2:r08"}},
        {"rows moved and swapped",
         [](TExStringGrid& g) {
             g.MoveRow(8, 1);
             g.SwapRows(4, 7);
         },
         all},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Build(20);
        G->MouseActions()->SetDisjunctCellSelect(true);
        G->SetSelection({2, 3, 3, 3});
        G->SelectedCellsCount();
        G->SetSelection({2, 7, 2, 8});
        ASSERT_EQ(G->SelectedCellsCount(), 4);
        c.run(*G);
        V cells;
        for (int i = 0; G->SelectedCell(i).X >= 0; ++i) {
            const gui::TPoint p = G->SelectedCell(i);
            EXPECT_TRUE(G->IsCellInSelectedList(p.X, p.Y));
            cells.push_back(std::to_string(p.X) + ":" + G->Cells(1, p.Y));
        }
        EXPECT_EQ(cells, c.cells);
    }
}

// Controls placed in cells and the disjunct column selection go with their
// columns when columns are inserted, removed, swapped, moved or hidden.
TEST_F(CellObjects, ColumnsCarryTheirControlsAndSelectionFlags)
{
    struct Case {
        const char* name;
        std::function<void(TExStringGrid&)> run;
        V controls;  // the headers of the columns the controls stand on
        V selected;  // the headers of the selected columns
    };
    const Case cases[] = {
        {"insert before", [](TExStringGrid& g) { g.InsertCols(2, 1); }, {"c1", "c3", "c5"}, {"c3"}},
        {"remove a column with a control", [](TExStringGrid& g) { g.RemoveCols(3, 1); }, {"c1", "c5"}, {}},
        {"remove before", [](TExStringGrid& g) { g.RemoveCols(2, 1); }, {"c1", "c3", "c5"}, {"c3"}},
        {"swap", [](TExStringGrid& g) { g.SwapColumns(3, 4); }, {"c1", "c3", "c5"}, {"c3"}},
        {"move", [](TExStringGrid& g) { g.MoveColumn(3, 1); }, {"c1", "c3", "c5"}, {"c3"}},
        {"hide before", [](TExStringGrid& g) { g.HideColumn(2); }, {"c1", "c3", "c5"}, {"c3"}},
        {"hide before, move and show",
         [](TExStringGrid& g) {
             g.HideColumn(1);
             g.MoveColumn(2, 4);  // c3 after c5
             g.UnHideColumnsAll();
         },
         {"c1", "c3", "c5"}, {"c3"}},
        {"remove the selected columns",
         [](TExStringGrid& g) {
             g.SetColSelect(5, true);
             g.RemoveSelectedCols();
         },
         {"c1"}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Build(4);
        G->SetColCount(6);
        for (int col = 0; col < 6; ++col) G->SetCells(col, 0, "c" + std::to_string(col));
        G->ControlItems().clear();
        for (int col : {1, 3, 5}) {
            auto* p = new gui::TPanel(&Form);
            p->SetParent(G);
            G->ControlItems().push_back({col, 2, p});
        }
        G->MouseActions()->SetDisjunctColSelect(true);
        G->SetColSelect(3, true);
        c.run(*G);
        V controls, selected;
        for (const auto& ci : G->ControlItems()) controls.push_back(G->Cells(ci.X, 0));
        for (int col = 0; col < G->ColCount(); ++col)
            if (G->GetColSelect(col)) selected.push_back(G->Cells(G->DisplayToRealCol(col), 0));
        EXPECT_EQ(controls, c.controls);
        EXPECT_EQ(selected, c.selected);
    }
}

// A column of radio buttons keeps one button on over all its rows: turning
// one on while the row of the button that is on is hidden turns that one off.
TEST_F(CellObjects, ARadioColumnKeepsOneButtonOnBesideHiddenRows)
{
    for (bool byToggle : {true, false}) {
        SCOPED_TRACE(byToggle ? "ToggleCellRadioButton" : "SetRadioButtonColumnIndex");
        Build(9);
        G->AddRadioButtonColumn(3);
        G->SetRadioButtonState(3, 3, true);
        G->HideRows(3, 3);
        if (byToggle) G->ToggleCellRadioButton(3, 5, false);
        else G->SetRadioButtonColumnIndex(3, 5);
        G->UnHideRowsAll();
        V on;
        for (int r = 1; r < G->RowCount(); ++r)
            if (G->IsRadioButtonChecked(3, r)) on.push_back(G->Cells(1, r));
        EXPECT_EQ(on, V{"r06"});
    }
}

// A cell with an error marker is painted with its wavy underline and the
// shown grid comes to rest (measuring the marked text once asked for
// another paint of the grid after every paint).
TEST_F(CellObjects, AMarkedCellLetsTheShownGridComeToRest)
{
    Form.Show();
    gui::Application->ProcessMessages();
    int paints = 0;
    G->OnDrawCell = [&](rtl::TObject*, int, int, const gui::TRect&, gui::TGridDrawState) {
        // Hang guard: without the marker the grid stops asking for paints.
        if (++paints == 500) G->RemoveMarker(1, 2);
    };
    G->AddMarker(1, 2, 0, 3);
    gui::Application->ProcessMessages();
    EXPECT_LT(paints, 500);
    EXPECT_GT(paints, 0);
}

// Random sequences of the row calls; every check box, comment and control
// is compared with its row's name after each step.
TEST_F(CellObjects, RandomRowCallsKeepObjectsWithTheirRows)
{
    const int seeds = std::getenv("GRID_CELL_OBJECT_SEEDS") ? std::atoi(std::getenv("GRID_CELL_OBJECT_SEEDS")) : 60;
    for (int seed = 1; seed <= seeds; ++seed) {
        Build(20);
        std::mt19937 rng(static_cast<unsigned>(seed));
        auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, std::max(lo, hi))(rng); };
        std::string steps;
        for (int step = 0; step < 40; ++step) {
            const int rc = G->RowCount();
            const int a = pick(1, rc - 1), b = pick(1, rc - 1);
            const int lo = std::min(a, b), hi = std::max(a, b);
            const int op = rc < 7 ? 6 : pick(0, 16);
            std::string what;
            switch (op) {
            case 0: G->HideRows(lo, std::min(hi, lo + 2)); what = "HideRows"; break;
            case 1: G->UnHideRowsAll(); what = "UnHideRowsAll"; break;
            case 2: G->UnHideRows(lo, hi); what = "UnHideRows"; break;
            case 3: G->Sort(1, a % 2 ? TSortDirection::sdAscending : TSortDirection::sdDescending); what = "Sort"; break;
            case 4: G->QuickSort(1, lo, hi); what = "QuickSort"; break;
            case 5: G->QUnSort(); what = "QUnSort"; break;
            case 6: G->InsertRows(a, 1); what = "InsertRows"; break;
            case 7: if (rc > 8) G->RemoveRows(a, 1); what = "RemoveRows"; break;
            case 8: G->SwapRows(a, b); what = "SwapRows"; break;
            case 9: G->MoveRow(a, b); what = "MoveRow"; break;
            case 10: G->SwapColumns(2, 3); std::swap(CheckCol, CommentCol); what = "SwapColumns"; break;
            case 11: G->MoveColumn(CheckCol, CommentCol); std::swap(CheckCol, CommentCol); what = "MoveColumn"; break;
            case 12: G->NarrowDown(a % 2 ? "r1" : "", 1); what = "NarrowDown"; break;
            case 13:
                G->MouseActions()->SetDisjunctRowSelect(true);
                G->ClearRowSelect();
                G->SetRowSelect(a, true);
                G->SetRowSelect(b, true);
                if (rc > 8 && a % 2) G->RemoveSelectedRows();
                else G->HideSelectedRows();
                what = "Remove/HideSelectedRows";
                break;
            case 14:
                if (G->NumNodes() == 0 && a + 3 < rc) {
                    G->AddNode(a, 3);
                    G->ContractNode(a);
                } else {
                    G->ExpandAll();
                }
                what = "nodes";
                break;
            case 15: G->RemoveDuplicates(1, false); what = "RemoveDuplicates"; break;
            case 16: G->QSort(); what = "QSort"; break;
            }
            steps += what + "(" + std::to_string(a) + "," + std::to_string(b) + ") ";
            const std::string err = Mismatches();
            ASSERT_EQ(err, "") << "seed " << seed << " after " << steps;
        }
    }
}

} // namespace

} // namespace ex_grid_cell_objects_test
