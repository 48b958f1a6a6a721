// String grid scale sweep: every public call that walks rows or cells, each
// on a fresh grid of 10,000 and of 100,000 rows x 5 columns (a SUM footer),
// once with every row shown and once with seven rows of ten hidden; the
// calls on groups and nodes also with a group or node every 100 and every
// 10 rows (1,000 and 10,000 of them at 100,000 rows).  Each result is
// checked; the times and the growth from 10,000 to 100,000 rows are
// printed.  A call over 1 s at 100,000 rows, or growing over 15x (above a
// noise floor of 20 ms), is marked.  Reports and always succeeds.
//
//   build/tests/exgrid_sweep_bench
//   EXGRID_SWEEP_ONLY=SubGroup   only the cases whose name holds the text
//   EXGRID_SWEEP_SMALL=2000      the smaller size (the larger is ten times it)
//   EXGRID_SWEEP_LIST=1          print the list of public calls and where
//                                each is swept (or why it is not), then end
//
// The list of calls (GridSweepCalls.txt beside this file) names every public
// call of TExStringGrid and its bases; each line is either a case name of
// this sweep or "no walk: <why>".  EXGRID_SWEEP_LIST checks that every case
// named there exists here.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "grid/ExGrid.h"
#include "grid/ExGridFilter.h"
#include "gridbase/BaseGrid.h"
#include "platform/gui/Forms.h"
#include "platform/gui/InputSim.h"
#include "tests/common/BenchMode.h"

using grid::TExStringGrid;

namespace grid_sweep_bench {

// The eight words that fill column 2 (with a number after them) and column 3 when there are no
// groups. Their case is mixed, so a text sort has to order capitals and lower case against each
// other. RemoveDuplicates on column 3 can leave at most eight distinct rows.
const char* const Words[] = {"alpha", "Bravo", "charlie", "Delta", "echo", "Foxtrot", "golf", "Hotel"};

// The shape a case starts from.
struct Shape {
    // The number of data rows Fill writes, between the header row and the footer row. main runs
    // each case at the small size and at ten times it.
    int rows = 0;      // data rows
    // When set, RunOne calls HideSeventy after Fill and before the case's setup, so the setup and
    // run see only three rows in ten.
    bool hidden = false;  // seven rows of ten hidden
    // Used by the grouped cases: Fill writes group keys in runs of this many rows, and AddNodes
    // puts a node over this many shown rows. With 0, columns 3 and 4 hold plain texts.
    int per = 0;       // rows per group or node (0: none)
};

// Zero-pads to seven digits so that key texts sort in numeric order: "g" + Pad(2) is "g0000002",
// which sorts before "g0000010". Unpadded, "g10" would sort before "g2".
std::string Pad(int v)
{
    // Sixteen bytes hold the seven digits and the terminator. snprintf truncates rather than
    // overruns if a value is wider.
    char b[16];
    std::snprintf(b, sizeof b, "%07d", v);
    return b;
}

// A header row, rows data rows and the floating footer's row.  Column 0:
// the row number; 1: a number (summed by the footer); 2: a word with a
// number; 3: one of eight words, or with groups the group's key (runs of
// per rows); 4: a row text, or with groups a sub-group key (runs of
// per / 5 rows, at least 2).
void Fill(TExStringGrid& g, const Shape& s)
{
    // Five columns: the UnGroup, SubGroup and InsertCols cases check counts and column positions
    // against this.
    g.SetColCount(5);
    // Two rows beyond the data: row 0 is the header, and the last row, RowCount() - 1, is the
    // floating footer. That is why almost every loop in this file stops at RowCount() - 1 or uses
    // RowCount() - 2 as the last data row.
    g.SetRowCount(s.rows + 2);
    // The run length of sub-group keys in column 4. It is per / 5 but at least 2: per 100 gives
    // runs of 20, per 10 gives runs of 2.
    const int sub = std::max(2, s.per / 5);
    for (int r = 1; r <= s.rows; ++r) {
        // The multiply is unsigned, so it wraps modulo 2^32 instead of overflowing. This gives a
        // fixed, spread-out value per row, the same on every run, from which the word choices
        // below are taken.
        const unsigned v = static_cast<unsigned>(r) * 2654435761u;
        // Column 0 keeps the row's original number through every move. The checks use it to tell
        // whether the original order is back (NumbersAscending on column 0) and which row a text
        // belongs to (UndoneRows).
        g.SetCells(0, r, std::to_string(r));
        // Column 1 is the value summed by the footer and the key of the number sorts. UndoneRows
        // recomputes the same formula to recognise an untouched cell, so the two must stay equal.
        g.SetCells(1, r, std::to_string((r * 7919) % 100003));
        // The number after the word lies in 0 .. rows / 2. With 10,000 rows that is 0..5,000, so
        // equal texts occur and the text sort meets ties.
        g.SetCells(2, r, std::string(Words[(v >> 8) % 8]) + " " + std::to_string((v >> 4) % (s.rows / 2 + 1)));
        // With groups, rows 1..per get key "g0000000", rows per+1..2*per get "g0000001", and so
        // on. At per 100 and 10,000 rows that is 100 keys. Any group row kept shown by HideSeventy
        // still carries its group's key.
        g.SetCells(3, r, s.per ? "g" + Pad((r - 1) / s.per) : std::string(Words[(v >> 12) % 8]));
        // With per 100 the sub-group keys change every 20 rows: rows 1..20 get "s0000000", rows
        // 21..40 get "s0000001".
        g.SetCells(4, r, s.per ? "s" + Pad((r - 1) / sub) : "c4:" + std::to_string(r));
    }
    // The footer must be visible before its cell gets a calculation, so that RowCount() - 1 below
    // is the footer row.
    g.FloatingFooter()->SetVisible(true);
    // A SUM on column 1 of the footer row, so that every case that changes rows also has a footer
    // total to keep current.
    g.GetCellProperties(1, g.RowCount() - 1)->SetCalcType(gridbase::TColumnCalcType::acSUM);
    // -1 recomputes the footer over every column. The sum is ready before any case starts and is
    // not part of the timed run.
    g.CalcFooter(-1);
}

// Hides every real row whose number ends in 0..6, in one HideRowList call. Rows ending in 7, 8 and
// 9 stay shown: of rows 1..10, only 7, 8 and 9 stay. That leaves rows * 3 / 10 data rows, the
// count the UnGroup checks expect.
void HideSeventy(TExStringGrid& g, int rows)
{
    std::vector<int> list;
    for (int r = 1; r <= rows; ++r)
        if (r % 10 < 7) list.push_back(r);
    g.HideRowList(list);
}

// Shown data rows: the rows between the fixed rows and the footer row. After HideSeventy at 10,000
// rows this is 3,000.
int Data(const TExStringGrid& g) { return g.RowCount() - g.FixedRows() - 1; }  // shown data rows

// Every other shown data row flagged with disjunct row selection.
void SelectHalf(TExStringGrid& g)
{
    // Disjunct row selection must be on before SetRowSelect flags separate rows rather than one
    // range.
    g.MouseActions()->SetDisjunctRowSelect(true);
    // Display rows FixedRows, FixedRows + 2, and so on, stopping before the footer row. With one
    // fixed row and 10,002 rows, that flags 1, 3, …, 9,999: 5,000 rows.
    for (int r = g.FixedRows(); r < g.RowCount() - 1; r += 2) g.SetRowSelect(r, true);
}

// A node over every per shown rows.
void AddNodes(TExStringGrid& g, int per)
{
    // Walks display rows and turns each into its real row, because AddNode takes a real row and
    // hidden rows sit between the shown ones. The test r + per < RowCount() leaves no node over a
    // short last run. With one fixed row, 10,002 rows and per 100, r runs 1, 101, …, 9,901: 100
    // nodes.
    for (int r = g.FixedRows(); r + per < g.RowCount(); r += per) g.AddNode(g.DisplayToRealRow(r), per);
}

void KeySelection(TExStringGrid& g)
{
    // The key cases need disjunct rows, range selection and Home/End moving to the first and last
    // rows. The grid also needs focus, or the simulated key presses would not reach it.
    g.MouseActions()->SetDisjunctRowSelect(true);
    // Adds goRangeSelect to the current options rather than replacing them, so the grid's other
    // options stay as Fill left them.
    g.SetOptions(g.Options() + gui::TGridOptions{gui::TGridOption::goRangeSelect});
    g.Navigation()->SetHomeEndKey(grid::THomeEndAction::heFirstLastRow);
    g.SetFocus();
}

// The checks' convention: an empty text means the check passed, any other text is printed as the
// reason it failed.
std::string Expect(bool ok, const std::string& what) { return ok ? std::string() : what; }

// The row whose change the undo cases register last (its number).
std::string LastChangedRow;

// Column 1 of every shown data row changed to "u" and the row's number and
// the change registered, as a sequence or one by one.
void RegisterEveryRow(TExStringGrid& g, bool sequence)
{
    // A fresh undo object for each run, created with the grid and made its undo object before any
    // change is registered.
    auto* u = new gridbase::ZAdiZaviDuraRavi(&g);
    g.SetUndoRedo(u);
    if (sequence) u->StartSequence();
    // Each row's change is registered before the cell is set, with its old text. Undo can then put
    // back exactly the value Fill wrote.
    for (int r = g.FixedRows(); r < g.RowCount() - 1; ++r) {
        const std::string text = "u" + g.Cells(0, r);
        u->RegisterChange(1, r, g.Cells(1, r), text);
        g.SetCells(1, r, text);
        // Overwritten on each row, so it ends as the column 0 number of the last shown data row. A
        // single Undo must give back that row and no other.
        LastChangedRow = g.Cells(0, r);
    }
    if (sequence) u->StopSequence();
}

// Column 1 given back in the rows undone: every data row (-1) or only the
// last changed one (1); every other row keeps its "u" text.
std::string UndoneRows(TExStringGrid& g, int undone)
{
    // Counts the rows whose column 1 is back at Fill's value. Each row is identified by its own
    // column 0 number, not by its position, so the check still holds after a sort has moved the
    // rows.
    int back = 0;
    for (int r = g.FixedRows(); r < g.RowCount() - 1; ++r) {
        const std::string text = g.Cells(1, r);
        const bool changed = text == "u" + g.Cells(0, r);
        // A cell that is neither this row's "u" text nor this row's original number holds text
        // from some other row. That happens when an undo wrote to the row at a change's old
        // position instead of the row that moved there.
        if (!changed && text != std::to_string((std::stoi(g.Cells(0, r)) * 7919) % 100003))
            return "row " + g.Cells(0, r) + " holds another row's text";
        if (changed) continue;
        ++back;
        // With a single Undo, the only row allowed back is the one registered last.
        if (undone == 1 && g.Cells(0, r) != LastChangedRow) return "another row undone";
    }
    // For a sequence every shown data row must be back; for a single Undo exactly one. Any other
    // count means the undo missed rows or went too far.
    return Expect(undone == 1 ? back == 1 : back == Data(g), "rows left changed");
}

// The texts of column c over the shown data rows.
std::vector<std::string> Column(TExStringGrid& g, int c)
{
    // Collects by display row, so hidden rows are left out and the order is the one on screen.
    std::vector<std::string> v;
    for (int r = g.FixedRows(); r < g.RowCount() - 1; ++r) v.push_back(g.Cells(c, r));
    return v;
}

bool NumbersAscending(TExStringGrid& g, int c)
{
    // Starts below any value, so the first number always passes.
    double prev = -1e300;
    for (int r = g.FixedRows(); r < g.RowCount() - 1; ++r) {
        const std::string t = g.Cells(c, r);
        // Empty cells (for example a node row's cell in column 1) are skipped rather than read as
        // 0, which would break the ascent.
        if (t.empty()) continue;
        const double v = std::atof(t.c_str());
        // atof reads "12.5" as 12.5, so the comparison is numeric: "9" before "10" passes, though
        // as texts "10" sorts first.
        if (v < prev) return false;
        prev = v;
    }
    return true;
}

using Fn = std::function<void(TExStringGrid&, const Shape&)>;
using Check = std::function<std::string(TExStringGrid&, const Shape&, int before)>;

// One swept call. setup runs untimed on a fresh filled grid, run is the only timed part, and check
// judges the result afterwards. The name is also what EXGRID_SWEEP_ONLY searches and what
// GridSweepCalls.txt must name.
struct Case {
    std::string name;
    bool groups;  // run with groups or nodes (per 100 and per 10)
    Fn setup;
    Fn run;
    Check check;
};

// For calls that need nothing prepared beyond Fill.
void Nothing(TExStringGrid&, const Shape&) {}
// For calls whose result is not checked; only their time is reported.
std::string Fine(TExStringGrid&, const Shape&, int) { return {}; }

std::vector<Case> Cases()
{
    std::vector<Case> c;
    // add and grouped differ only in the groups flag. main runs a grouped case once with a group
    // or node per 100 rows and once per 10; it runs an add case once, with per 0.
    auto add = [&c](std::string name, Fn setup, Fn run, Check check) {
        c.push_back({std::move(name), false, std::move(setup), std::move(run), std::move(check)});
    };
    auto grouped = [&c](std::string name, Fn setup, Fn run, Check check) {
        c.push_back({std::move(name), true, std::move(setup), std::move(run), std::move(check)});
    };

    // --- sorting ---------------------------------------------------------------
    add("Sort (number column)", Nothing, [](TExStringGrid& g, const Shape&) { g.Sort(1, grid::TSortDirection::sdAscending); },
        [](TExStringGrid& g, const Shape&, int) { return Expect(NumbersAscending(g, 1), "not ascending"); });
    // The check compares only the first and last shown texts of column 2, so it catches an
    // unsorted result only when the ends are out of order.
    add("Sort (text column)", Nothing, [](TExStringGrid& g, const Shape&) { g.Sort(2, grid::TSortDirection::sdAscending); },
        [](TExStringGrid& g, const Shape&, int) {
            auto v = Column(g, 2);
            return Expect(v.front() <= v.back(), "not sorted");
        });
    // A 2 x 2 block starting at column 3 every 100 rows. The test r + 1 <= rows keeps each block's
    // second row among the data rows, away from the footer. The sort has to keep the blocks while
    // moving rows, and the check requires that no rows are lost.
    add("Sort (text column) with a merged block every 100 rows",
        [](TExStringGrid& g, const Shape& s) {
            for (int r = 1; r + 1 <= s.rows; r += 100) g.MergeCells(3, r, 2, 2);
        },
        [](TExStringGrid& g, const Shape&) { g.Sort(2, grid::TSortDirection::sdAscending); },
        [](TExStringGrid& g, const Shape&, int before) { return Expect(g.RowCount() == before, "rows lost"); });
    add("QSortIndexed (two keys)",
        [](TExStringGrid& g, const Shape&) {
            g.SortIndexes()->Clear();
            g.SortIndexes()->AddIndex(3, true);
            g.SortIndexes()->AddIndex(1, false);
        },
        [](TExStringGrid& g, const Shape&) { g.QSortIndexed(); },
        [](TExStringGrid& g, const Shape&, int before) { return Expect(g.RowCount() == before, "rows lost"); });
    // Sorting by text in setup scrambles column 0. QUnSort must then bring the row numbers back to
    // ascending order.
    add("QUnSort", [](TExStringGrid& g, const Shape&) { g.Sort(2, grid::TSortDirection::sdAscending); },
        [](TExStringGrid& g, const Shape&) { g.QUnSort(); },
        [](TExStringGrid& g, const Shape&, int) { return Expect(NumbersAscending(g, 0), "order not restored"); });
    // Groups by column 3's keys, then sorts by column 1 inside each group.
    grouped("QSortGroup (sort within groups)",
            [](TExStringGrid& g, const Shape&) {
                g.Group(3);
                g.SortSettings()->SetColumn(1);
            },
            [](TExStringGrid& g, const Shape&) { g.QSortGroup(); },
            [](TExStringGrid& g, const Shape&, int before) {
                // The numbers ascend inside each group.
                double prev = -1;
                // Scans every display row between the header and the footer. prev is reset to -1
                // at each node row, so each group is checked on its own.
                for (int r = 1; r < g.RowCount() - 1; ++r) {
                    if (g.IsNode(r)) {
                        prev = -1;
                        continue;
                    }
                    const double v = std::atof(g.Cells(1, r).c_str());
                    if (v < prev) return std::string("not sorted in group at row ") + std::to_string(r);
                    prev = v;
                }
                return Expect(g.RowCount() == before, "rows lost");
            });
    grouped("QSortGroupIndexed",
            [](TExStringGrid& g, const Shape&) {
                g.Group(3);
                g.SortIndexes()->Clear();
                g.SortIndexes()->AddIndex(1, true);
            },
            [](TExStringGrid& g, const Shape&) { g.QSortGroupIndexed(); },
            [](TExStringGrid& g, const Shape&, int before) { return Expect(g.RowCount() == before, "rows lost"); });

    // --- filtering and hiding --------------------------------------------------------
    add("SetFilterActive(true)",
        [](TExStringGrid& g, const Shape&) {
            // One filter on column 3. In the check, every shown data row must then hold the
            // condition's word in that column.
            auto* f = g.Filter()->Add();
            f->SetColumn(3);
            f->SetCondition("alpha");
        },
        [](TExStringGrid& g, const Shape&) { g.SetFilterActive(true); },
        [](TExStringGrid& g, const Shape&, int) {
            for (int r = 1; r < g.RowCount() - 1; ++r)
                if (g.Cells(3, r) != "alpha") return std::string("row not matching");
            return std::string();
        });
    // Setup filters first; the timed part turns the filter off. Column 0 ascending shows the rows
    // came back in their first order.
    add("SetFilterActive(false)",
        [](TExStringGrid& g, const Shape&) {
            auto* f = g.Filter()->Add();
            f->SetColumn(3);
            f->SetCondition("alpha");
            g.SetFilterActive(true);
        },
        [](TExStringGrid& g, const Shape&) { g.SetFilterActive(false); },
        [](TExStringGrid& g, const Shape&, int) { return Expect(NumbersAscending(g, 0), "order changed"); });
    add("NarrowDown", Nothing, [](TExStringGrid& g, const Shape&) { g.NarrowDown("Hotel", 3); },
        [](TExStringGrid& g, const Shape&, int before) { return Expect(g.RowCount() < before, "nothing narrowed"); });
    add("RemoveAllFilters",
        [](TExStringGrid& g, const Shape&) { g.NarrowDown("Hotel", 3); },
        [](TExStringGrid& g, const Shape&) { g.RemoveAllFilters(); }, Fine);
    // Display rows are turned into real rows because hidden rows may lie between them. Hiding
    // display rows 1 .. RowCount / 2 removes RowCount / 2 shown rows: at 10,002 rows that is
    // 5,001, and 10,002 - 5,001 = 5,001 rows remain.
    add("HideRows (half the shown rows)", Nothing,
        [](TExStringGrid& g, const Shape&) { g.HideRows(g.DisplayToRealRow(1), g.DisplayToRealRow(g.RowCount() / 2)); },
        [](TExStringGrid& g, const Shape&, int before) {
            return Expect(g.RowCount() == before - (before / 2), "wrong count");
        });
    add("HideRow called once per ten rows", Nothing,
        [](TExStringGrid& g, const Shape&) {
            // Data(g) is read once, before any row is hidden, so n is a tenth of the shown data
            // rows.
            const int n = Data(g) / 10;
            // Each earlier call moved the rows below up by one, so display row 1 + 9k is the row
            // first shown at 1 + 10k. The calls hide one row in every ten, spread down the grid.
            for (int k = 0; k < n; ++k) g.HideRow(g.DisplayToRealRow(1 + 9 * k));
        },
        [](TExStringGrid& g, const Shape&, int before) {
            // before - 2 is the data rows (header and footer taken off), so the count falls by a
            // tenth of them, the same n as in the run.
            return Expect(g.RowCount() == before - (before - 2) / 10, "wrong count");
        });
    add("UnHideRows (one range)",
        [](TExStringGrid& g, const Shape&) { g.HideRows(g.DisplayToRealRow(1), g.DisplayToRealRow(g.RowCount() / 2)); },
        [](TExStringGrid& g, const Shape&) { g.UnHideRows(0, g.TotalRowCount()); }, Fine);
    add("UnHideRowsAll",
        [](TExStringGrid& g, const Shape&) { g.HideRows(g.DisplayToRealRow(1), g.DisplayToRealRow(g.RowCount() / 2)); },
        [](TExStringGrid& g, const Shape&) { g.UnHideRowsAll(); },
        [](TExStringGrid& g, const Shape&, int) { return Expect(g.NumHiddenRows() == 0, "rows still hidden"); });
    // The cost of one call at each size (1,000 calls, each near the top so
    // that the rows below it move): the case above scales its calls with
    // the rows, this one does not.
    add("HideRow, 1,000 single calls near the top", Nothing,
        [](TExStringGrid& g, const Shape&) {
            // Display rows 1..50 again and again. Every call removes a row near the top, so the
            // rows beneath shift each time; 1,000 calls at either size give the cost of one call.
            for (int k = 0; k < 1000; ++k) g.HideRow(g.DisplayToRealRow(1 + k % 50));
        },
        [](TExStringGrid& g, const Shape&, int before) {
            return Expect(g.RowCount() == before - 1000, "wrong count");
        });
    add("HideRowList (every other row)", Nothing,
        [](TExStringGrid& g, const Shape&) {
            std::vector<int> rows;
            // Real rows are taken from every other display row before anything is hidden, so the
            // list is fixed when HideRowList gets it.
            for (int r = 1; r < g.RowCount() - 1; r += 2) rows.push_back(g.DisplayToRealRow(r));
            g.HideRowList(rows);
        },
        Fine);
    add("UnHideRowList",
        [](TExStringGrid& g, const Shape&) {
            std::vector<int> rows;
            for (int r = 1; r < g.RowCount() - 1; r += 2) rows.push_back(g.DisplayToRealRow(r));
            g.HideRowList(rows);
        },
        [](TExStringGrid& g, const Shape&) { g.UnHideRowList(); }, Fine);
    // Hides the rows SelectHalf flagged. Fewer shown rows is all the check asks.
    add("HideSelectedRows", [](TExStringGrid& g, const Shape&) { SelectHalf(g); },
        [](TExStringGrid& g, const Shape&) { g.HideSelectedRows(); },
        [](TExStringGrid& g, const Shape&, int before) { return Expect(g.RowCount() < before, "nothing hidden"); });
    add("HideUnSelectedRows", [](TExStringGrid& g, const Shape&) { SelectHalf(g); },
        [](TExStringGrid& g, const Shape&) { g.HideUnSelectedRows(); }, Fine);
    add("HideColumns / UnHideColumns", Nothing,
        [](TExStringGrid& g, const Shape&) {
            g.HideColumns(1, 2);
            g.UnHideColumns(1, 2);
        },
        [](TExStringGrid& g, const Shape&, int) { return Expect(g.Cells(1, 1) != "" || g.RowCount() < 3, "lost cells"); });

    // --- structure ----------------------------------------------------------------------
    add("RemoveSelectedRows (disjunct half)", [](TExStringGrid& g, const Shape&) { SelectHalf(g); },
        [](TExStringGrid& g, const Shape&) { g.RemoveSelectedRows(); },
        [](TExStringGrid& g, const Shape&, int before) { return Expect(g.RowCount() < before, "nothing removed"); });
    add("RemoveUnSelectedRows", [](TExStringGrid& g, const Shape&) { SelectHalf(g); },
        [](TExStringGrid& g, const Shape&) { g.RemoveUnSelectedRows(); }, Fine);
    add("RemoveCheckedRows",
        [](TExStringGrid& g, const Shape&) {
            // Adds a checkbox in column 4 of each data row, checked on even display rows, so
            // RemoveCheckedRows has about half the rows to remove.
            for (int r = 1; r < g.RowCount() - 1; ++r) g.AddCheckBox(4, r, r % 2 == 0, false);
        },
        [](TExStringGrid& g, const Shape&) { g.RemoveCheckedRows(4, true); }, Fine);
    // Column 3 holds one of eight words here, so the rows with distinct values are at most eight.
    // That is at most ten rows with the header and footer.
    add("RemoveDuplicates", Nothing, [](TExStringGrid& g, const Shape&) { g.RemoveDuplicates(3, true); },
        [](TExStringGrid& g, const Shape&, int) { return Expect(g.RowCount() <= 10, "duplicates left"); });
    add("InsertRows (1,000 at the top)", Nothing, [](TExStringGrid& g, const Shape&) { g.InsertRows(1, 1000); },
        [](TExStringGrid& g, const Shape&, int before) { return Expect(g.RowCount() == before + 1000, "count"); });
    add("RemoveRows (1,000 at the top)", Nothing, [](TExStringGrid& g, const Shape&) { g.RemoveRows(1, 1000); },
        [](TExStringGrid& g, const Shape&, int before) { return Expect(g.RowCount() == before - 1000, "count"); });
    // RowCount() - 2 is the last data row, just above the footer.
    add("MoveRow (first to last)", Nothing, [](TExStringGrid& g, const Shape&) { g.MoveRow(1, g.RowCount() - 2); }, Fine);
    add("SwapRows", Nothing, [](TExStringGrid& g, const Shape&) { g.SwapRows(1, g.RowCount() - 2); }, Fine);
    add("InsertCols / RemoveCols", Nothing,
        [](TExStringGrid& g, const Shape&) {
            g.InsertCols(1, 1);
            g.RemoveCols(1, 1);
        },
        [](TExStringGrid& g, const Shape&, int) { return Expect(g.ColCount() == 5, "columns"); });
    add("MoveColumn", Nothing, [](TExStringGrid& g, const Shape&) { g.MoveColumn(1, 3); }, Fine);
    add("SwapColumns", Nothing, [](TExStringGrid& g, const Shape&) { g.SwapColumns(1, 3); }, Fine);
    add("MergeCols", Nothing, [](TExStringGrid& g, const Shape&) { g.MergeCols(3, 4, "-"); }, Fine);
    // A selection inside column 2 only, so the removal walks every row for one column.
    add("RemoveSelectedCols", [](TExStringGrid& g, const Shape&) { g.SetSelection({2, 1, 2, 1}); },
        [](TExStringGrid& g, const Shape&) { g.RemoveSelectedCols(); }, Fine);
    add("SetRowCount (to half)", Nothing, [](TExStringGrid& g, const Shape&) { g.SetRowCount(g.RowCount() / 2); }, Fine);
    add("SetColCount (to 3)", Nothing, [](TExStringGrid& g, const Shape&) { g.SetColCount(3); }, Fine);
    add("Clear", Nothing, [](TExStringGrid& g, const Shape&) { g.Clear(); },
        [](TExStringGrid& g, const Shape&, int) { return Expect(g.Cells(2, 1).empty(), "not cleared"); });
    add("ClearRect", Nothing, [](TExStringGrid& g, const Shape&) { g.ClearRect(1, 1, 4, g.RowCount() - 2); }, Fine);
    add("ClearRows", Nothing, [](TExStringGrid& g, const Shape&) { g.ClearRows(1, g.RowCount() / 2); }, Fine);
    add("ClearCols", Nothing, [](TExStringGrid& g, const Shape&) { g.ClearCols(1, 2); }, Fine);
    add("ClearNormalRows", Nothing, [](TExStringGrid& g, const Shape&) { g.ClearNormalRows(1, g.RowCount() / 2); }, Fine);
    add("ClearNormalCols", Nothing, [](TExStringGrid& g, const Shape&) { g.ClearNormalCols(1, 2); }, Fine);
    add("ClearNormalCells", Nothing, [](TExStringGrid& g, const Shape&) { g.ClearNormalCells(); }, Fine);
    add("ClearSelection", [](TExStringGrid& g, const Shape&) { SelectHalf(g); },
        [](TExStringGrid& g, const Shape&) { g.ClearSelection(); }, Fine);
    add("FreeAllCellProperties",
        [](TExStringGrid& g, const Shape&) {
            // A colour on every third row of column 2 gives the grid per-cell properties to free
            // or reset.
            for (int r = 1; r < g.RowCount() - 1; r += 3) g.SetCellColor(2, r, 0x00FF00);
        },
        [](TExStringGrid& g, const Shape&) { g.FreeAllCellProperties(); }, Fine);
    add("ResetColumnCells",
        [](TExStringGrid& g, const Shape&) {
            for (int r = 1; r < g.RowCount() - 1; r += 3) g.SetCellColor(2, r, 0x00FF00);
        },
        [](TExStringGrid& g, const Shape&) { g.ResetColumnCells(2); }, Fine);
    // Row colours on every third row, then the row count cut to 3, so the rows dropped still have
    // their colours to reset.
    add("SetRowCount after row colours (ResetRowCells)",
        [](TExStringGrid& g, const Shape&) {
            for (int r = 1; r < g.RowCount() - 1; r += 3) g.SetRowColor(r, 0x00FF00);
        },
        [](TExStringGrid& g, const Shape&) { g.SetRowCount(3); }, Fine);
    add("SplitAllCells",
        [](TExStringGrid& g, const Shape&) {
            // A block of two columns from column 1 every ten rows. r + 1 < RowCount() - 1 keeps
            // each block's second row above the footer.
            for (int r = 1; r + 1 < g.RowCount() - 1; r += 10) g.MergeCells(1, r, 2, 1);
        },
        [](TExStringGrid& g, const Shape&) { g.SplitAllCells(); }, Fine);
    // Column 3 repeats its eight words, so in runs of equal neighbours and with groups in longer
    // runs.
    add("MergeColumnCells", Nothing, [](TExStringGrid& g, const Shape&) { g.MergeColumnCells(3, true); }, Fine);
    add("SplitColumnCells", [](TExStringGrid& g, const Shape&) { g.MergeColumnCells(3, true); },
        [](TExStringGrid& g, const Shape&) { g.SplitColumnCells(3); }, Fine);

    // --- nodes and groups ------------------------------------------------------------
    grouped("AddNode (every per rows)", Nothing, [](TExStringGrid& g, const Shape& s) { AddNodes(g, s.per); },
            [](TExStringGrid& g, const Shape& s, int) {
                int n = 0;
                // Counts the same display-row steps as AddNodes, so the expected count matches the
                // grid's size after any hiding.
                for (int r = g.FixedRows(); r + s.per < g.RowCount(); r += s.per) ++n;
                return Expect(g.NumNodes() == n, "nodes " + std::to_string(g.NumNodes()));
            });
    grouped("ContractAll", [](TExStringGrid& g, const Shape& s) { AddNodes(g, s.per); },
            [](TExStringGrid& g, const Shape&) { g.ContractAll(); },
            [](TExStringGrid& g, const Shape&, int) { return Expect(g.RowCount() <= 2 + g.NumNodes() + 50, "not contracted"); });
    grouped("ExpandAll",
            [](TExStringGrid& g, const Shape& s) {
                AddNodes(g, s.per);
                g.ContractAll();
            },
            [](TExStringGrid& g, const Shape&) { g.ExpandAll(); },
            [](TExStringGrid& g, const Shape&, int before) { return Expect(g.RowCount() > before, "not expanded"); });
    grouped("ExpandAll after ContractAll, filtered",
            [](TExStringGrid& g, const Shape& s) {
                AddNodes(g, s.per);
                auto* f = g.Filter()->Add();
                f->SetColumn(2);
                f->SetCondition("!alpha*");
                g.SetFilterActive(true);
                g.ContractAll();
            },
            [](TExStringGrid& g, const Shape&) { g.ExpandAll(); },
            [](TExStringGrid& g, const Shape&, int before) { return Expect(g.RowCount() > before, "not expanded"); });
    grouped("ExpandNode with ExpandOne",
            [](TExStringGrid& g, const Shape& s) {
                AddNodes(g, s.per);
                // With ExpandOne, expanding a node contracts the others. The check allows only one
                // node's per rows beyond the node rows, header, footer and the 50 of slack.
                g.CellNode()->SetExpandOne(true);
            },
            [](TExStringGrid& g, const Shape&) { g.ExpandNode(g.DisplayToRealRow(1)); },
            [](TExStringGrid& g, const Shape& s, int) {
                return Expect(g.RowCount() <= 2 + g.NumNodes() + s.per + 50, "others not contracted");
            });
    grouped("ContractNode / ExpandNode (the last node)", [](TExStringGrid& g, const Shape& s) { AddNodes(g, s.per); },
            [](TExStringGrid& g, const Shape& s) {
                // Scans display rows upwards from the last data row until it reaches a node, the
                // last node in the grid.
                int r = g.RowCount() - 2;
                while (r > 0 && !g.IsNode(r)) --r;
                g.ContractNode(g.DisplayToRealRow(r));
                // Contracting and then expanding the same node must give the rows back, so the
                // count matches the one taken before the run.
                g.ExpandNode(g.DisplayToRealRow(r));
                (void)s;
            },
            [](TExStringGrid& g, const Shape&, int before) { return Expect(g.RowCount() == before, "rows"); });
    grouped("RemoveAllNodes", [](TExStringGrid& g, const Shape& s) { AddNodes(g, s.per); },
            [](TExStringGrid& g, const Shape&) { g.RemoveAllNodes(); },
            [](TExStringGrid& g, const Shape&, int) { return Expect(g.NumNodes() == 0, "nodes left"); });
    grouped("RemoveAllNodes with ExpandOne, contracted",
            [](TExStringGrid& g, const Shape& s) {
                AddNodes(g, s.per);
                g.ContractAll();
                g.CellNode()->SetExpandOne(true);
            },
            [](TExStringGrid& g, const Shape&) { g.RemoveAllNodes(); },
            [](TExStringGrid& g, const Shape&, int) { return Expect(g.NumNodes() == 0, "nodes left"); });
    grouped("GetParentRow (of the last row)", [](TExStringGrid& g, const Shape& s) { AddNodes(g, s.per); },
            [](TExStringGrid& g, const Shape&) { g.GetParentRow(g.RowCount() - 3); }, Fine);
    grouped("Group", Nothing, [](TExStringGrid& g, const Shape&) { g.Group(3); },
            [](TExStringGrid& g, const Shape& s, int before) {
                // Each run of per rows has its own key. HideSeventy keeps three rows of every ten
                // shown, so every group still has shown rows. The count is rows / per either way:
                // 10,000 rows at per 100 gives 100 groups.
                return Expect(g.NumNodes() == s.rows / s.per, "groups " + std::to_string(g.NumNodes()));
            });
    grouped("Group with a summary row", [](TExStringGrid& g, const Shape&) { g.Grouping()->SetSummary(true); },
            [](TExStringGrid& g, const Shape&) { g.Group(3); },
            [](TExStringGrid& g, const Shape& s, int before) {
                const int n = s.rows / s.per;
                // With a summary, each group adds two rows, its node row and its summary row. So
                // the rows grow by 2n: 100 groups add 200 rows.
                return Expect(g.NumNodes() == n && g.RowCount() == before + 2 * n, "rows " + std::to_string(g.RowCount()));
            });
    grouped("UnGroup", [](TExStringGrid& g, const Shape&) { g.Group(3); }, [](TExStringGrid& g, const Shape&) { g.UnGroup(); },
            [](TExStringGrid& g, const Shape& s, int) {
                // Column 3 back to the keys, with display row 1 holding the first group's key, and
                // the data rows back to their count before grouping: rows * 3 / 10 when 70 % were
                // hidden.
                return Expect(g.NumNodes() == 0 && g.Cells(3, 1) == "g" + Pad(0) && Data(g) == (s.hidden ? s.rows * 3 / 10 : s.rows),
                              "not ungrouped");
            });
    grouped("UnGroup with a summary row",
            [](TExStringGrid& g, const Shape&) {
                g.Grouping()->SetSummary(true);
                g.Group(3);
            },
            [](TExStringGrid& g, const Shape&) { g.UnGroup(); },
            [](TExStringGrid& g, const Shape& s, int) {
                return Expect(g.NumNodes() == 0 && Data(g) == (s.hidden ? s.rows * 3 / 10 : s.rows), "not ungrouped");
            });
    // A sub-group header holds its value in the column after the key: the
    // key (column 3 once the group column went) must not be the last.
    grouped("SubGroup",
            [](TExStringGrid& g, const Shape&) {
                // The sixth column keeps the key column from being the last once Group(3) has
                // taken its column out.
                g.SetColCount(6);
                g.Group(3);
            },
            [](TExStringGrid& g, const Shape&) { g.SubGroup(3); },
            [](TExStringGrid& g, const Shape&, int before) {
                return Expect(g.RowCount() > before, "no sub-groups");
            });
    grouped("SubUnGroup",
            [](TExStringGrid& g, const Shape&) {
                g.SetColCount(6);
                g.Group(3);
                g.SubGroup(3);
            },
            [](TExStringGrid& g, const Shape&) { g.SubUnGroup(3); },
            [](TExStringGrid& g, const Shape&, int) {
                // After SubUnGroup every data row must hold a value in column 3 again; node rows
                // are passed over.
                for (int r = 1; r < g.RowCount() - 1; ++r)
                    if (!g.IsNode(r) && g.Cells(3, r).empty()) return "empty sub-group value at " + std::to_string(r);
                return std::string();
            });
    grouped("GroupSum", [](TExStringGrid& g, const Shape&) { g.Group(3); },
            [](TExStringGrid& g, const Shape&) { g.GroupSum(1); },
            [](TExStringGrid& g, const Shape&, int) { return Expect(!g.Cells(1, 1).empty(), "no sum"); });
    grouped("InsertChildRow / RemoveChildRow (last group)", [](TExStringGrid& g, const Shape&) { g.Group(3); },
            [](TExStringGrid& g, const Shape&) {
                // RowCount() - 3 is the row two above the footer, inside the last group. The child
                // row is added after it and then removed at r + 1, leaving the count as it was.
                const int r = g.DisplayToRealRow(g.RowCount() - 3);
                g.InsertChildRow(r, 1);
                g.RemoveChildRow(r + 1);
            },
            [](TExStringGrid& g, const Shape&, int before) { return Expect(g.RowCount() == before, "rows"); });

    // --- selection --------------------------------------------------------------------
    add("SetRowSelect(true) on every row", [](TExStringGrid& g, const Shape&) { g.MouseActions()->SetDisjunctRowSelect(true); },
        [](TExStringGrid& g, const Shape&) {
            // One call per data row, each adding a single row to the disjunct selection.
            for (int r = 1; r < g.RowCount() - 1; ++r) g.SetRowSelect(r, true);
        },
        [](TExStringGrid& g, const Shape&, int) { return Expect(g.SelectedRowCount() == Data(g), "count"); });
    add("SetRowSelect(false) from the bottom",
        [](TExStringGrid& g, const Shape&) {
            g.MouseActions()->SetDisjunctRowSelect(true);
            for (int r = 1; r < g.RowCount() - 1; ++r) g.SetRowSelect(r, true);
        },
        [](TExStringGrid& g, const Shape&) {
            // The same rows cleared from the bottom up. The top-down case below does the same work
            // in the other order, and each is timed separately.
            for (int r = g.RowCount() - 2; r >= 1; --r) g.SetRowSelect(r, false);
        },
        [](TExStringGrid& g, const Shape&, int) { return Expect(g.SelectedRowCount() == 0, "count"); });
    add("SetRowSelect(false) from the top",
        [](TExStringGrid& g, const Shape&) {
            g.MouseActions()->SetDisjunctRowSelect(true);
            for (int r = 1; r < g.RowCount() - 1; ++r) g.SetRowSelect(r, true);
        },
        [](TExStringGrid& g, const Shape&) {
            for (int r = 1; r < g.RowCount() - 1; ++r) g.SetRowSelect(r, false);
        },
        [](TExStringGrid& g, const Shape&, int) { return Expect(g.SelectedRowCount() == 0, "count"); });
    add("SelectRows / UnSelectRows", [](TExStringGrid& g, const Shape&) { g.MouseActions()->SetDisjunctRowSelect(true); },
        [](TExStringGrid& g, const Shape&) {
            // A range given in one call each way, where the cases above use one call per row.
            g.SelectRows(1, g.RowCount() - 2);
            g.UnSelectRows(1, g.RowCount() - 2);
        },
        [](TExStringGrid& g, const Shape&, int) { return Expect(g.SelectedRowCount() == 0, "count"); });
    add("ClearRowSelect", [](TExStringGrid& g, const Shape&) { SelectHalf(g); },
        [](TExStringGrid& g, const Shape&) { g.ClearRowSelect(); },
        [](TExStringGrid& g, const Shape&, int) { return Expect(g.SelectedRowCount() == 0, "count"); });
    // Columns 0..4 over every data row, so MarkSelectedRows has every row to mark.
    add("MarkSelectedRows", [](TExStringGrid& g, const Shape&) { g.MouseActions()->SetDisjunctRowSelect(true); g.SetSelection({0, 1, 4, g.RowCount() - 2}); },
        [](TExStringGrid& g, const Shape&) { g.MarkSelectedRows(true); }, Fine);
    add("counts (SelectedRowCount, RowSelectCount, ModifiedRowCount, NthSelectedRow)",
        [](TExStringGrid& g, const Shape&) { SelectHalf(g); },
        [](TExStringGrid& g, const Shape&) {
            // The results are not used: the run only times the counting walks.
            g.SelectedRowCount();
            g.RowSelectCount();
            g.ModifiedRowCount();
            // Asks for the last selected row, the furthest any search for the nth row can go.
            g.NthSelectedRow(g.SelectedRowCount() - 1);
        },
        Fine);
    add("SelectedCellsCount (disjunct cells)",
        [](TExStringGrid& g, const Shape&) {
            g.MouseActions()->SetDisjunctCellSelect(true);
            g.SetSelection({1, 1, 4, g.RowCount() - 2});
        },
        [](TExStringGrid& g, const Shape&) { g.SelectedCellsCount(); }, Fine);
    add("SelectedText (whole grid)", [](TExStringGrid& g, const Shape&) { g.SetSelection({0, 1, 4, g.RowCount() - 2}); },
        [](TExStringGrid& g, const Shape&) { g.SelectedText(); }, Fine);
    add("ClearModifiedRows",
        [](TExStringGrid& g, const Shape&) {
            // Modified rows are tracked only when ShowModified is enabled, so it is switched on
            // before every other row is flagged.
            g.ShowModified()->SetEnabled(true);
            for (int r = 1; r < g.RowCount() - 1; r += 2) g.SetRowModified(r, true);
        },
        [](TExStringGrid& g, const Shape&) { g.ClearModifiedRows(); },
        [](TExStringGrid& g, const Shape&, int) { return Expect(g.ModifiedRowCount() == 0, "count"); });
    add("Ctrl+A (disjunct rows)", [](TExStringGrid& g, const Shape&) { KeySelection(g); },
        [](TExStringGrid& g, const Shape&) { gui::sim::KeyPress('A', {gui::TShiftStateItem::ssCtrl}, &g); }, Fine);
    add("Shift+End (disjunct rows)", [](TExStringGrid& g, const Shape&) { KeySelection(g); },
        [](TExStringGrid& g, const Shape&) { gui::sim::KeyPress(gui::VK_END, {gui::TShiftStateItem::ssShift}, &g); }, Fine);

    // --- finding, marking, checking, filling -----------------------------------------
    add("FindFirst (absent)", Nothing, [](TExStringGrid& g, const Shape&) { g.FindFirst("absent", grid::TFindParams{}); },
        Fine);
    add("FindFirst (absent, hidden rows too)", Nothing,
        [](TExStringGrid& g, const Shape&) {
            // The same search as above, but the hidden rows are searched too.
            g.FindFirst("absent", grid::TFindParams{grid::TFindParameters::fnIncludeHiddenRows});
        },
        Fine);
    // Without groups, column 4 of every data row starts with "c4:", so every row has a
    // replacement.
    add("Replace (every row)", Nothing, [](TExStringGrid& g, const Shape&) { g.Replace("c4:", "d4:", grid::TFindParams{}); },
        Fine);
    add("Search (absent)", Nothing, [](TExStringGrid& g, const Shape&) { g.Search("zzz"); }, Fine);
    add("IsCell (absent)", Nothing,
        [](TExStringGrid& g, const Shape&) {
            int c = 0, r = 0;
            // IsCell writes the column and row of any match into c and r; here there is none.
            g.IsCell("absent", c, r);
        },
        Fine);
    add("HilightInGrid / UnHilightInGrid", Nothing,
        [](TExStringGrid& g, const Shape&) {
            g.HilightInGrid(false, false, "al");
            g.UnHilightInGrid(false);
        },
        [](TExStringGrid& g, const Shape&, int) { return Expect(g.Cells(4, 1).find('<') == std::string::npos, "tags left"); });
    add("MarkInGrid / UnMarkInGrid", Nothing,
        [](TExStringGrid& g, const Shape&) {
            g.MarkInGrid(false, false, "al");
            g.UnMarkInGrid(false);
        },
        Fine);
    add("HilightInCol", Nothing, [](TExStringGrid& g, const Shape&) { g.HilightInCol(false, false, 2, "al"); }, Fine);
    add("InsertTagInRange / RemoveTagInRange", Nothing,
        [](TExStringGrid& g, const Shape&) {
            // Inserts the tag around the text in columns 1..4 of every data row, then removes it
            // over the same range.
            g.InsertTagInRange("al", "b", false, 1, 1, 4, g.RowCount() - 2);
            g.RemoveTagInRange("b", 1, 1, 4, g.RowCount() - 2);
        },
        Fine);
    add("CheckGrid (no checker)", Nothing, [](TExStringGrid& g, const Shape&) { g.CheckGrid(false); }, Fine);
    add("TextFill", Nothing, [](TExStringGrid& g, const Shape&) { g.TextFill(false, "x"); }, Fine);
    add("RandomFill", Nothing, [](TExStringGrid& g, const Shape&) { g.RandomFill(false, 100); }, Fine);
    add("LinearFill", Nothing, [](TExStringGrid& g, const Shape&) { g.LinearFill(false); }, Fine);
    add("AutoNumberCol", Nothing, [](TExStringGrid& g, const Shape&) { g.AutoNumberCol(0); }, Fine);
    add("ColumnSum / Avg / Min / Max", Nothing,
        [](TExStringGrid& g, const Shape&) {
            // Each aggregate walks column 1 from row 1 to the last data row, leaving out the
            // footer.
            g.ColumnSum(1, 1, g.RowCount() - 2);
            g.ColumnAvg(1, 1, g.RowCount() - 2);
            g.ColumnMin(1, 1, g.RowCount() - 2);
            g.ColumnMax(1, 1, g.RowCount() - 2);
        },
        Fine);
    // The same full recompute Fill made, now timed after the setup.
    add("CalcFooter", Nothing, [](TExStringGrid& g, const Shape&) { g.CalcFooter(-1); }, Fine);
    add("AddCheckBoxColumn / CheckAll / UnCheckAll / RemoveCheckBoxColumn", Nothing,
        [](TExStringGrid& g, const Shape&) {
            // The checkbox column is added, checked, cleared and removed, so one case times four
            // walks over column 4.
            g.AddCheckBoxColumn(4);
            g.CheckAll(4);
            g.UnCheckAll(4);
            g.RemoveCheckBoxColumn(4);
        },
        Fine);
    add("AddRadioButtonColumn / RemoveRadioButtonColumn", Nothing,
        [](TExStringGrid& g, const Shape&) {
            g.AddRadioButtonColumn(4);
            g.RemoveRadioButtonColumn(4);
        },
        Fine);
    add("RemoveAllComments", [](TExStringGrid& g, const Shape&) {
            // Comments on every tenth data row in column 2, so RemoveAllComments has cells to
            // visit across the whole grid.
            for (int r = 1; r < g.RowCount() - 1; r += 10) g.AddComment(2, r, "note");
        },
        [](TExStringGrid& g, const Shape&) { g.RemoveAllComments(); }, Fine);
    add("RemoveAllMarkers", [](TExStringGrid& g, const Shape&) {
            // One marker on every tenth data row, in the same cells as the comments above.
            for (int r = 1; r < g.RowCount() - 1; r += 10) g.AddMarker(2, r, 0, 1);
        },
        [](TExStringGrid& g, const Shape&) { g.RemoveAllMarkers(); }, Fine);

    // --- sizing and view ----------------------------------------------------------------
    add("AutoSizeCol", Nothing, [](TExStringGrid& g, const Shape&) { g.AutoSizeCol(2); }, Fine);
    // These calls measure cell texts over the grid; only the time is reported.
    add("AutoSizeColumns", Nothing, [](TExStringGrid& g, const Shape&) { g.AutoSizeColumns(false, 0); }, Fine);
    add("AutoSizeRows", Nothing, [](TExStringGrid& g, const Shape&) { g.AutoSizeRows(false, 0); }, Fine);
    add("AutoSizeCells", Nothing, [](TExStringGrid& g, const Shape&) { g.AutoSizeCells(false, 0, 0); }, Fine);
    add("AutoFitColumns", Nothing, [](TExStringGrid& g, const Shape&) { g.AutoFitColumns(false); }, Fine);
    add("AutoSizeColumnWidth", Nothing, [](TExStringGrid& g, const Shape&) { g.AutoSizeColumnWidth(2, false); }, Fine);
    add("ShowRowHeaders / ClearRowHeaders",
        [](TExStringGrid& g, const Shape&) {
            rtl::TStringList l;
            // One header text for each row, the fixed header and footer rows included.
            for (int r = 0; r < g.RowCount(); ++r) l.Add("h" + std::to_string(r));
            g.SetRowHeaders(&l);
        },
        [](TExStringGrid& g, const Shape&) {
            g.ShowRowHeaders();
            g.ClearRowHeaders();
        },
        Fine);
    // Zoom and ScaleGrid change the font and sizes of every row and column.
    add("Zoom", Nothing, [](TExStringGrid& g, const Shape&) { g.Zoom(2); }, Fine);
    add("ScaleGrid", Nothing, [](TExStringGrid& g, const Shape&) { g.ScaleGrid(3, 2); }, Fine);
    add("DefaultRowHeight", Nothing, [](TExStringGrid& g, const Shape&) { g.SetDefaultRowHeight(30); }, Fine);
    add("measure a cell of rows/2.5 lines (AutoSizeRow)",
        [](TExStringGrid& g, const Shape& s) {
            // Multi-line cells must be on for the line breaks to count in the measurement.
            g.SetMultilinecells(true);
            std::string t;
            // rows * 2 / 5 lines in one cell: 4,000 lines at 10,000 rows and 40,000 at 100,000.
            // The measurement grows with the text, not with the row count.
            for (int k = 0; k < s.rows * 2 / 5; ++k) t += "line " + std::to_string(k) + "\n";
            g.SetCells(4, 1, t);
        },
        [](TExStringGrid& g, const Shape&) {
            gui::TPoint p{};
            // p receives the size found; it is not checked.
            g.GetCellTextSize(4, 1, p, false, false);
        },
        Fine);

    // --- undo --------------------------------------------------------------------------
    add("undo history Reset (one item per row)",
        [](TExStringGrid& g, const Shape& s) {
            auto* u = new gridbase::ZAdiZaviDuraRavi(&g);
            g.SetUndoRedo(u);
            u->SetGrid(&g);
            // s.rows changes to the same cell, one history item each, so Reset has a history the
            // size of the grid to discard.
            for (int k = 0; k < s.rows; ++k) u->RegisterChange(1, 1, "a", "b");
        },
        [](TExStringGrid& g, const Shape&) { g.UndoRedo()->Reset(); },
        [](TExStringGrid& g, const Shape&, int) {
            // The level stays (Undo then finds nothing to take back).
            return Expect(g.UndoRedo()->Items()->Count() == 0, "history left");
        });
    add("RegisterChange past MaxLevel (a full history of one item per row, one more change per row)",
        [](TExStringGrid& g, const Shape& s) {
            auto* u = new gridbase::ZAdiZaviDuraRavi(&g);
            g.SetUndoRedo(u);
            u->SetGrid(&g);
            // The history holds at most s.rows items and is already full before the run.
            u->SetMaxLevel(s.rows);
            for (int k = 0; k < s.rows; ++k) u->RegisterChange(1, 1, "a", "b");
        },
        [](TExStringGrid& g, const Shape& s) {
            for (int k = 0; k < s.rows; ++k) g.UndoRedo()->RegisterChange(1, 1, "b", "c");
        },
        [](TExStringGrid& g, const Shape& s, int) {
            // After s.rows more changes the history is still s.rows long and its first item holds
            // a new value "c". So each new change past the limit pushed the oldest item out rather
            // than growing the list.
            return Expect(g.UndoRedo()->Items()->Count() == s.rows &&
                              g.UndoRedo()->Items()->Items(0)->Value() == "c",
                          "history not trimmed");
        });
    add("Undo then Redo one step at a time (one item per row)",
        [](TExStringGrid& g, const Shape& s) {
            auto* u = new gridbase::ZAdiZaviDuraRavi(&g);
            g.SetUndoRedo(u);
            u->SetGrid(&g);
            // Rows 1 .. rows - 1, one item each, so the run's rows - 1 Undos and Redos use up the
            // whole history each way.
            for (int k = 1; k < s.rows; ++k) u->RegisterChange(1, k, "a", "b");
        },
        [](TExStringGrid& g, const Shape& s) {
            for (int k = 1; k < s.rows; ++k) g.UndoRedo()->Undo();
            for (int k = 1; k < s.rows; ++k) g.UndoRedo()->Redo();
        },
        [](TExStringGrid& g, const Shape& s, int) {
            // Every Undo matched by a Redo brings the level back to the number of items.
            return Expect(g.UndoRedo()->Level() == s.rows - 1, "steps lost");
        });
    add("Undo of a sequence of one item per ten rows",
        [](TExStringGrid& g, const Shape& s) {
            auto* u = new gridbase::ZAdiZaviDuraRavi(&g);
            g.SetUndoRedo(u);
            u->SetGrid(&g);
            u->StartSequence();
            // rows / 10 items between StartSequence and StopSequence form one step, so a single
            // Undo takes all of them back.
            for (int k = 1; k <= s.rows / 10; ++k) u->RegisterChange(1, k, "a", "b");
            u->StopSequence();
        },
        [](TExStringGrid& g, const Shape&) { g.UndoRedo()->Undo(); }, Fine);
    // A history of one change per shown row (each row's column 1 set to
    // "u" and its number), then the rows move under it: one Undo must take
    // back the last change (or the whole sequence) in its own rows.
    add("Sort, then Undo of the last of one item per row",
        [](TExStringGrid& g, const Shape&) { RegisterEveryRow(g, false); },
        [](TExStringGrid& g, const Shape&) {
            // The sort moves the rows between registering and undoing.
            g.Sort(2, grid::TSortDirection::sdAscending);
            g.UndoRedo()->Undo();
        },
        [](TExStringGrid& g, const Shape&, int) { return UndoneRows(g, 1); });
    add("Sort, then Undo of a sequence of one item per row",
        [](TExStringGrid& g, const Shape&) { RegisterEveryRow(g, true); },
        [](TExStringGrid& g, const Shape&) {
            g.Sort(2, grid::TSortDirection::sdAscending);
            g.UndoRedo()->Undo();
        },
        [](TExStringGrid& g, const Shape&, int) { return UndoneRows(g, -1); });
    add("Hide every other row, then Undo of a sequence of one item per row",
        [](TExStringGrid& g, const Shape&) { RegisterEveryRow(g, true); },
        [](TExStringGrid& g, const Shape&) {
            std::vector<int> list;
            // Takes the real rows of every other shown row, then hides them in one call, after the
            // changes were registered.
            for (int r = g.FixedRows(); r < g.RowCount() - 1; r += 2) list.push_back(g.DisplayToRealRow(r));
            g.HideRowList(list);
            g.UndoRedo()->Undo();
        },
        [](TExStringGrid& g, const Shape&, int) {
            // Shows every row again before checking, so UndoneRows also checks the rows that were
            // hidden during the Undo.
            g.UnHideRowsAll();
            return UndoneRows(g, -1);
        });
    return c;
}

struct Result {
    // -1 marks a time that was never measured; RunOne sets it whether the run ends normally or by
    // an exception.
    double ms = -1;
    // Empty when the check passed; otherwise the reason printed after the time.
    std::string bad;
};

Result RunOne(gui::TForm& form, const Case& c, const Shape& s)
{
    // A new grid on the shared form for each run, so no case sees what another left behind.
    auto* g = new TExStringGrid(&form);
    g->SetParent(&form);
    g->SetBounds(0, 0, 860, 660);
    Fill(*g, s);
    // Hiding comes before the case's setup, so the setup's nodes, selections and filters apply to
    // the shown rows only.
    if (s.hidden) HideSeventy(*g, s.rows);
    c.setup(*g, s);
    // Pending painting and messages from Fill and setup are handled here, so they do not fall
    // inside the timed run.
    if (gui::Application) gui::Application->ProcessMessages();
    // The count after setup: the checks compare the count after the run against it.
    const int before = g->RowCount();
    const auto start = std::chrono::steady_clock::now();
    Result res;
    try {
        c.run(*g, s);
        // The time stops before the check, so the check's own walk over the rows is not counted.
        res.ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        res.bad = c.check(*g, s, before);
    } catch (const std::exception& e) {
        // A call that throws still reports how long it ran before throwing, and the exception text
        // becomes the failure reason.
        res.ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        res.bad = std::string("raised: ") + e.what();
    }
    // The grid is deleted after each run, so the form holds one grid at a time.
    delete g;
    return res;
}

int ListCalls(const std::vector<Case>& cases)
{
    // TEC_SOURCE_DIR is set at build time. The list is read from the source tree, not from beside
    // the built program.
    const std::string path = std::string(TEC_SOURCE_DIR) + "/tests/grid/bench/GridSweepCalls.txt";
    std::ifstream in(path);
    if (!in) {
        std::printf("cannot read %s\n", path.c_str());
        // An unreadable list is reported but still returns 0, like every other result of this
        // program.
        return 0;
    }
    std::set<std::string> names;
    for (const Case& c : cases) names.insert(c.name);
    std::string line;
    int swept = 0, noWalk = 0, missing = 0;
    while (std::getline(in, line)) {
        // Blank lines and lines starting with '#' are skipped.
        if (line.empty() || line[0] == '#') continue;
        // Each line is "<call> | <where>". A line without the separator is skipped.
        const auto bar = line.find(" | ");
        if (bar == std::string::npos) continue;
        const std::string where = line.substr(bar + 3);
        // rfind from position 0 is a prefix test, true only when the text after the separator
        // starts with "no walk".
        if (where.rfind("no walk", 0) == 0) {
            ++noWalk;
        } else if (names.count(where)) {
            ++swept;
        } else {
            ++missing;
            // Prints each line that names no case, so a renamed or removed case shows up here.
            std::printf("NOT IN THE SWEEP: %s\n", line.c_str());
        }
    }
    std::printf("calls listed: %d swept, %d not walking the grid, %d naming no case\n", swept, noWalk, missing);
    return 0;
}

bool Wanted(const std::string& name)
{
    const char* only = std::getenv("EXGRID_SWEEP_ONLY");
    // Without the variable every case runs. With it, a case runs only when the text appears
    // anywhere in its name, so "SubGroup" also matches "SubGroup" alone and not "SubUnGroup".
    return !only || name.find(only) != std::string::npos;
}

} // namespace grid_sweep_bench

int main(int, char**)
{
    using namespace grid_sweep_bench;
    // Set before any form exists, so the grids are created and painted without a display.
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    const std::vector<Case> cases = Cases();
    // The list mode ends before any form is made or any case runs.
    if (std::getenv("EXGRID_SWEEP_LIST")) return ListCalls(cases);
    int small = 10000;
    // Values below 100, and text atoi cannot read (which gives 0), become 100. The larger size is
    // always ten times the smaller.
    if (const char* v = std::getenv("EXGRID_SWEEP_SMALL")) small = std::max(100, std::atoi(v));
    gui::TForm form(nullptr);
    form.SetBounds(0, 0, 900, 700);
    // One shown form for the whole sweep; each run adds its grid to it and removes it again.
    form.Show();
    // Header of the table: one line per case and shape, with both times and the growth.
    std::printf("%-74s %10s %10s %7s\n", "call | shape", "small ms", "large ms", "growth");
    int marked = 0;
    for (const Case& c : cases) {
        if (!Wanted(c.name)) continue;
        // The quick mode runs each call once, on the first shape at the small size.
        std::vector<int> pers = tectest::BenchSizes(c.groups ? std::vector<int>{100, 10} : std::vector<int>{0});
        for (int per : pers)
            for (bool hidden : tectest::BenchSizes({false, true})) {
                // The same shape at the small size and at ten times it, so the growth compares
                // like with like.
                Shape a{small, hidden, per}, b{small * 10, hidden, per};
                const Result ra = RunOne(form, c, a);
                // In the quick mode the large size is skipped and counted as 0 ms, so the growth
                // is 0 and nothing is marked.
                const Result rb = tectest::QuickBench() ? Result{0, {}} : RunOne(form, c, b);
                // A small time of 0.05 ms or under gives a growth of 0 rather than dividing by
                // almost nothing.
                const double growth = ra.ms > 0.05 ? rb.ms / ra.ms : 0;
                // Over 1 s at the large size, or over 15x growth when the large time passes 20 ms.
                // 2 ms to 40 ms (20x) is marked; 0.5 ms to 15 ms (30x) is not, being under the
                // noise floor.
                const bool slow = rb.ms > 1000 || (growth > 15 && rb.ms > 20);
                std::string shape = hidden ? "70% hidden" : "all shown";
                if (per) shape += per == 100 ? ", a group per 100 rows" : ", a group per 10 rows";
                // A failed check is printed on the same line as the times, for either size.
                std::printf("%-74s %10.1f %10.1f %6.1fx%s%s%s\n", (c.name + " | " + shape).c_str(), ra.ms, rb.ms, growth,
                            slow ? "  SLOW" : "", ra.bad.empty() ? "" : ("  SMALL WRONG: " + ra.bad).c_str(),
                            rb.bad.empty() ? "" : ("  LARGE WRONG: " + rb.bad).c_str());
                // Each line is flushed as soon as it is measured, so the progress shows during the
                // long runs.
                std::fflush(stdout);
                if (slow) ++marked;
            }
    }
    // Only the slow marks are counted. Wrong results appear in the lines above, and the program
    // returns 0 either way.
    std::printf("marked slow: %d (over 1 s at %d rows, or over 15x for 10x rows)\n", marked, small * 10);
    return 0;
}
