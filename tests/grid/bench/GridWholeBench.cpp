// String grid whole-grid calls at size: every call that walks all rows or
// cells, each on a fresh grid of 100,000 rows x 5 columns with a SUM
// footer, first with every row shown, then with 70,000 rows hidden.
// Targets: each call under 1 s.  Reports the times and always succeeds.
//
//   build/tests/exgrid_whole_bench
//   EXGRID_WHOLE_ROWS=10000   another row count (10,000 in the quick mode
//                             that TEC_BENCH_QUICK=1 selects)
//   EXGRID_WHOLE_ONLY=Remove  only the calls whose name holds the text
//   EXGRID_WHOLE_SKIP=a,b     leave out the calls whose name holds a or b
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "grid/ExGrid.h"
#include "grid/ExGridFilter.h"
#include "gridio/GridClipboard.h"
#include "gridio/GridFiles.h"
#include "platform/gui/Forms.h"
#include "platform/gui/InputSim.h"
#include "tests/common/BenchMode.h"

using grid::TExStringGrid;

namespace grid_whole_bench {

int Rows = 100000;

const char* const Words[] = {"alpha", "Bravo", "charlie", "Delta", "echo", "Foxtrot", "golf", "Hotel"};

// A header row, Rows data rows and the floating footer's row.  Column 0: the
// row number; 1: a number (summed by the footer); 2: a word with a number,
// half of them repeated; 3: one of eight words; 4: a row text.
void Fill(TExStringGrid& g)
{
    // The grid gets a header row, Rows data rows and one last row for the floating footer, so
    // 100,000 data rows give a RowCount of 100,002.
    g.SetColCount(5);
    g.SetRowCount(Rows + 2);
    for (int r = 1; r <= Rows; ++r) {
        // Unsigned multiplication wraps modulo 2^32, which scatters the bits of consecutive row
        // numbers. Different shifts of v then pick the word in column 2 and the word in column 3
        // nearly independently.
        const unsigned v = static_cast<unsigned>(r) * 2654435761u;
        g.SetCells(0, r, std::to_string(r));
        // With the default 100,000 rows the largest product is 791,900,000, which still fits in an
        // int. For example, row 1 gets 7919 and row 13 gets 102,947 % 100,003 = 2,944.
        g.SetCells(1, r, std::to_string((r * 7919) % 100003));
        // The number ranges over 0 to Rows / 2, so at most 50,001 distinct numbers for 100,000
        // rows. The eight words then spread the repeats across different texts.
        g.SetCells(2, r, std::string(Words[(v >> 8) % 8]) + " " + std::to_string((v >> 4) % (Rows / 2 + 1)));
        g.SetCells(3, r, Words[(v >> 12) % 8]);
        g.SetCells(4, r, "c4:" + std::to_string(r));
    }
    g.FloatingFooter()->SetVisible(true);
    // The SUM calc type sits on column 1 of the last row, the footer row. It must be set before
    // CalcFooter so that the footer already holds its sum before any timed call starts.
    g.GetCellProperties(1, g.RowCount() - 1)->SetCalcType(gridbase::TColumnCalcType::acSUM);
    g.CalcFooter(-1);
}

// Seven of every ten data rows go into hiding (one filter level).
void HideSeventy(TExStringGrid& g)
{
    // Row numbers whose last digit is 0 to 6 are collected, so rows 1 to 6 and 10 of each ten are
    // hidden and rows 7, 8 and 9 stay shown. For 100,000 rows the list has 70,000 entries, passed
    // in one HideRowList call.
    std::vector<int> rows;
    for (int r = 1; r <= Rows; ++r)
        if (r % 10 < 7) rows.push_back(r);
    g.HideRowList(rows);
}

// The extra minus one drops the floating footer row that Fill adds. With 100,002 rows, 1 fixed row
// and no fixed footers, this gives 100,000.
int NormalRows(const TExStringGrid& g) { return g.RowCount() - g.FixedRows() - g.FixedFooters() - 1; }

// Every other shown normal row, flagged with disjunct row selection.
void SelectHalf(TExStringGrid& g)
{
    g.MouseActions()->SetDisjunctRowSelect(true);
    // The loop starts at the first row after the fixed rows and stops before the last row, so the
    // footer row is never selected. For 100,002 rows that flags 50,000 rows.
    for (int r = g.FixedRows(); r < g.RowCount() - 1; r += 2) g.SetRowSelect(r, true);
}

// A node every ten shown rows.
void AddNodes(TExStringGrid& g)
{
    // Positions are display rows and are turned into real rows before AddNode, so the nodes follow
    // the shown rows when 70% are hidden. The condition r + 10 < RowCount() keeps a node from
    // being added where fewer than ten rows follow it.
    for (int r = g.FixedRows(); r + 10 < g.RowCount(); r += 10) g.AddNode(g.DisplayToRealRow(r), 10);
}

// Disjunct row selection driven by keys on the focused grid.
void KeySelection(TExStringGrid& g)
{
    g.MouseActions()->SetDisjunctRowSelect(true);
    // The range-select option is added to the current option set rather than replacing it.
    // SetFocus is needed so the simulated key presses reach this grid.
    g.SetOptions(g.Options() + gui::TGridOptions{gui::TGridOption::goRangeSelect});
    g.Navigation()->SetHomeEndKey(grid::THomeEndAction::heFirstLastRow);
    g.SetFocus();
}

// Setup runs untimed on the freshly filled grid. Only run is timed, so each case is one measured
// call or group of calls.
struct Case {
    const char* name;
    std::function<void(TExStringGrid&)> setup;
    std::function<void(TExStringGrid&)> run;
};

void Nothing(TExStringGrid&) {}

// Where the file cases write, one name per run.
std::string TempBase()
{
    // The function-local static fixes the name on the first call, so Cases() and the cleanup in
    // main use the same path. The steady-clock count keeps two runs from sharing files.
    static const std::string base =
        (std::filesystem::temp_directory_path() /
         ("exgrid_whole_bench_" + std::to_string(std::chrono::steady_clock::now().time_since_epoch().count())))
            .string();
    return base;
}

std::vector<Case> Cases()
{
    // Cases() is called again for each of the two passes. The file lambdas copy tmp, so each copy
    // holds the same base path.
    const std::string tmp = TempBase();
    return {
        {"Sort by a number column", Nothing, [](TExStringGrid& g) { g.Sort(1, grid::TSortDirection::sdAscending); }},
        {"Sort by a text column", Nothing, [](TExStringGrid& g) { g.Sort(2, grid::TSortDirection::sdAscending); }},
        {"QUnSort after a sort", [](TExStringGrid& g) { g.Sort(2, grid::TSortDirection::sdAscending); },
         [](TExStringGrid& g) { g.QUnSort(); }},
        {"Filter on (one word of eight)",
         [](TExStringGrid& g) {
             // The filter matches "alpha" in column 3, one of the eight words, and is only added
             // here. Switching it on is the timed step.
             auto* f = g.Filter()->Add();
             f->SetColumn(3);
             f->SetCondition("alpha");
         },
         [](TExStringGrid& g) { g.SetFilterActive(true); }},
        {"Filter off",
         [](TExStringGrid& g) {
             auto* f = g.Filter()->Add();
             f->SetColumn(3);
             f->SetCondition("alpha");
             // The filter is already active when timing starts, so only switching it off is
             // measured.
             g.SetFilterActive(true);
         },
         [](TExStringGrid& g) { g.SetFilterActive(false); }},
        {"FindFirst of an absent text", Nothing, [](TExStringGrid& g) { g.FindFirst("absent", grid::TFindParams{}); }},
        {"FindFirst absent, hidden rows included", Nothing,
         [](TExStringGrid& g) {
             // This is the same absent search as the case before with hidden rows included, so the
             // two times can be compared directly.
             g.FindFirst("absent", grid::TFindParams{grid::TFindParameters::fnIncludeHiddenRows});
         }},
        {"Replace in every row", Nothing, [](TExStringGrid& g) { g.Replace("c4:", "d4:", grid::TFindParams{}); }},
        {"HideRows of half the shown rows", Nothing,
         [](TExStringGrid& g) { g.HideRows(g.DisplayToRealRow(1), g.DisplayToRealRow(g.RowCount() / 2)); }},
        {"UnHideRowsAll", [](TExStringGrid& g) { g.HideRows(g.DisplayToRealRow(1), g.DisplayToRealRow(g.RowCount() / 2)); },
         [](TExStringGrid& g) { g.UnHideRowsAll(); }},
        {"HideRowList of every other row",
         Nothing,
         [](TExStringGrid& g) {
             std::vector<int> rows;
             // The loop runs over odd real rows from 1 and stops before the footer row.
             for (int r = 1; r < g.RowCount() - 1; r += 2) rows.push_back(r);
             g.HideRowList(rows);
         }},
        {"UnHideRowList",
         [](TExStringGrid& g) {
             std::vector<int> rows;
             for (int r = 1; r < g.RowCount() - 1; r += 2) rows.push_back(r);
             // Half the rows are hidden untimed first, so UnHideRowList has a real list to
             // restore.
             g.HideRowList(rows);
         },
         [](TExStringGrid& g) { g.UnHideRowList(); }},
        {"HideSelectedRows (half selected)", SelectHalf, [](TExStringGrid& g) { g.HideSelectedRows(); }},
        {"HideUnSelectedRows (half selected)", SelectHalf, [](TExStringGrid& g) { g.HideUnSelectedRows(); }},
        {"RemoveSelectedRows (half selected)", SelectHalf, [](TExStringGrid& g) { g.RemoveSelectedRows(); }},
        {"RemoveSelectedRows (rectangle of half)",
         [](TExStringGrid& g) { g.SetSelection({0, 1, 4, NormalRows(g) / 2}); },
         [](TExStringGrid& g) { g.RemoveSelectedRows(); }},
        {"RemoveUnSelectedRows (half selected)", SelectHalf, [](TExStringGrid& g) { g.RemoveUnSelectedRows(); }},
        {"RemoveCheckedRows (half checked)",
         [](TExStringGrid& g) {
             // Every even data row gets a checked box in column 4 and every odd one an unchecked
             // box, so half the rows are checked.
             for (int r = 1; r < g.RowCount() - 1; ++r) g.AddCheckBox(4, r, r % 2 == 0, false);
         },
         [](TExStringGrid& g) { g.RemoveCheckedRows(4, true); }},
        {"RemoveDuplicates (many values)", Nothing, [](TExStringGrid& g) { g.RemoveDuplicates(2, false); }},
        {"RemoveDuplicates (eight values)", Nothing, [](TExStringGrid& g) { g.RemoveDuplicates(3, true); }},
        {"InsertRows of 1,000 at the top", Nothing, [](TExStringGrid& g) { g.InsertRows(1, 1000); }},
        {"AddRow", Nothing, [](TExStringGrid& g) { g.AddRow(); }},
        {"RemoveRows of 1,000 at the top", Nothing, [](TExStringGrid& g) { g.RemoveRows(1, 1000); }},
        {"MoveRow first to last", Nothing, [](TExStringGrid& g) { g.MoveRow(1, g.RowCount() - 2); }},
        {"InsertCols / RemoveCols", Nothing,
         [](TExStringGrid& g) {
             g.InsertCols(1, 1);
             g.RemoveCols(1, 1);
         }},
        {"ContractAll (a node every 10 rows)", AddNodes, [](TExStringGrid& g) { g.ContractAll(); }},
        {"ExpandAll", [](TExStringGrid& g) { AddNodes(g); g.ContractAll(); }, [](TExStringGrid& g) { g.ExpandAll(); }},
        {"second ExpandNode with ExpandOne",
         [](TExStringGrid& g) {
             AddNodes(g);
             g.ContractAll();
             g.CellNode()->SetExpandOne(true);
             // One node is expanded in setup so that the timed call is the second expansion under
             // ExpandOne. The timed row rounds half the row count down to a multiple of ten plus
             // one. For example, 10,002 rows give 10002 / 2 = 5001, then / 10 * 10 = 5000, then +
             // 1 = 5001.
             g.ExpandNode(g.DisplayToRealRow(1));
         },
         [](TExStringGrid& g) { g.ExpandNode(g.DisplayToRealRow(g.RowCount() / 2 / 10 * 10 + 1)); }},
        {"RemoveAllNodes", AddNodes, [](TExStringGrid& g) { g.RemoveAllNodes(); }},
        {"Group by a column of eight words", Nothing, [](TExStringGrid& g) { g.Group(3); }},
        {"UnGroup", [](TExStringGrid& g) { g.Group(3); }, [](TExStringGrid& g) { g.UnGroup(); }},
        {"AutoSizeCol", Nothing, [](TExStringGrid& g) { g.AutoSizeCol(2); }},
        {"AutoSizeColumns", Nothing, [](TExStringGrid& g) { g.AutoSizeColumns(false, 0); }},
        {"AutoSizeRows", Nothing, [](TExStringGrid& g) { g.AutoSizeRows(false, 0); }},
        {"AutoSizeCells", Nothing, [](TExStringGrid& g) { g.AutoSizeCells(false, 0, 0); }},
        {"AutoFitColumns", Nothing, [](TExStringGrid& g) { g.AutoFitColumns(false); }},
        {"AutoNumberCol", Nothing, [](TExStringGrid& g) { g.AutoNumberCol(0); }},
        {"Ctrl+A (disjunct rows)",
         [](TExStringGrid& g) {
             KeySelection(g);
         },
         [](TExStringGrid& g) { gui::sim::KeyPress('A', {gui::TShiftStateItem::ssCtrl}, &g); }},
        {"Shift+End (disjunct rows)",
         [](TExStringGrid& g) {
             KeySelection(g);
         },
         [](TExStringGrid& g) { gui::sim::KeyPress(gui::VK_END, {gui::TShiftStateItem::ssShift}, &g); }},
        {"Shift+Up after Shift+End (disjunct rows)",
         [](TExStringGrid& g) {
             KeySelection(g);
             // Shift+End runs untimed here, so the timed Shift+Up starts from an existing
             // selection that reaches the last row.
             gui::sim::KeyPress(gui::VK_END, {gui::TShiftStateItem::ssShift}, &g);
         },
         [](TExStringGrid& g) { gui::sim::KeyPress(gui::VK_UP, {gui::TShiftStateItem::ssShift}, &g); }},
        {"SelectedCellsCount (4 columns, disjunct cells)",
         [](TExStringGrid& g) {
             g.MouseActions()->SetDisjunctCellSelect(true);
             // The rectangle runs from column 1 to 4 over all data rows, so the count walks four
             // columns of every row.
             g.SetSelection({1, 1, 4, g.RowCount() - 2});
         },
         [](TExStringGrid& g) { g.SelectedCellsCount(); }},
        {"counts (rows selected, row flags, modified)", SelectHalf,
         [](TExStringGrid& g) {
             g.CountSelectedRows();
             g.RowSelectCount();
             g.ModifiedRowCount();
         }},
        {"SelectedText of the whole grid", [](TExStringGrid& g) { g.SetSelection({0, 1, 4, g.RowCount() - 2}); },
         [](TExStringGrid& g) { g.SelectedText(); }},
        {"Clear", Nothing, [](TExStringGrid& g) { g.Clear(); }},
        {"ClearRect of the normal cells", Nothing, [](TExStringGrid& g) { g.ClearRect(1, 1, 4, g.RowCount() - 2); }},
        {"ClearRows of half", Nothing, [](TExStringGrid& g) { g.ClearRows(1, g.RowCount() / 2); }},
        {"ClearCols", Nothing, [](TExStringGrid& g) { g.ClearCols(1, 2); }},
        {"ClearNormalRows of half", Nothing, [](TExStringGrid& g) { g.ClearNormalRows(1, g.RowCount() / 2); }},
        {"ClearNormalCols", Nothing, [](TExStringGrid& g) { g.ClearNormalCols(1, 2); }},
        {"ClearNormalCells", Nothing, [](TExStringGrid& g) { g.ClearNormalCells(); }},
        {"ClearSelection (half selected)", SelectHalf, [](TExStringGrid& g) { g.ClearSelection(); }},
        {"CalcFooter", Nothing, [](TExStringGrid& g) { g.CalcFooter(-1); }},
        {"copy the grid to the clipboard", Nothing,
         [](TExStringGrid& g) { gridio::TGridClipboard(g).CopyToClipBoard(); }},
        {"SaveToCSV", Nothing, [tmp](TExStringGrid& g) { gridio::TGridFiles(g).SaveToCSV(tmp + ".csv", false); }},
        {"LoadFromCSV", [tmp](TExStringGrid& g) { gridio::TGridFiles(g).SaveToCSV(tmp + ".csv", false); },
         [tmp](TExStringGrid& g) { gridio::TGridFiles(g).LoadFromCSV(tmp + ".csv", -1); }},
        {"SaveToFile", Nothing, [tmp](TExStringGrid& g) { gridio::TGridFiles(g).SaveToFile(tmp + ".txt", false); }},
        {"LoadFromFile", [tmp](TExStringGrid& g) { gridio::TGridFiles(g).SaveToFile(tmp + ".txt", false); },
         [tmp](TExStringGrid& g) { gridio::TGridFiles(g).LoadFromFile(tmp + ".txt"); }},
    };
}

bool Wanted(const std::string& name)
{
    // EXGRID_WHOLE_ONLY is a plain substring test against the case name.
    if (const char* only = std::getenv("EXGRID_WHOLE_ONLY"); only && name.find(only) == std::string::npos) return false;
    if (const char* skip = std::getenv("EXGRID_WHOLE_SKIP")) {
        std::string list = skip;
        std::size_t at = 0;
        // The test uses <= so that the last part after the final comma is still read. For "a,,b"
        // the parts are "a", "" (skipped) and "b", and the loop ends when at reaches 5, past the
        // size of 4. A trailing comma only yields an empty part.
        while (at <= list.size()) {
            const std::size_t end = std::min(list.find(',', at), list.size());
            const std::string part = list.substr(at, end - at);
            if (!part.empty() && name.find(part) != std::string::npos) return false;
            at = end + 1;
        }
    }
    return true;
}

} // namespace grid_whole_bench

int main(int, char**)
{
    using namespace grid_whole_bench;
    // The offscreen platform lets the form and grids be created and shown without a display.
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    if (tectest::QuickBench()) Rows = 10000;
    // EXGRID_WHOLE_ROWS overrides quick mode because it is read second. A non-numeric value gives
    // atoi's 0, which the max raises to 100 rows.
    if (const char* rows = std::getenv("EXGRID_WHOLE_ROWS")) Rows = std::max(100, std::atoi(rows));
    gui::TForm form(nullptr);
    form.SetBounds(0, 0, 900, 700);
    form.Show();
    double worst = 0;
    std::string worstName;
    // The first pass runs every case with all rows shown. The second pass reruns them after
    // HideSeventy, on fresh grids.
    for (bool hidden : {false, true}) {
        std::printf("--- %d rows x 5 columns, SUM footer, %s ---\n", Rows,
                    hidden ? "70% of the rows hidden" : "every row shown");
        for (const Case& c : Cases()) {
            if (!Wanted(c.name)) continue;
            // A new grid is built and filled for each case, so no case sees changes left by
            // another. It is deleted after its time is printed.
            auto* g = new TExStringGrid(&form);
            g->SetParent(&form);
            g->SetBounds(0, 0, 860, 660);
            Fill(*g);
            if (hidden) HideSeventy(*g);
            c.setup(*g);
            // Pending events are processed before the clock starts, so work that setup queued is
            // not counted in the timed call. Application is checked first because it can be null.
            if (gui::Application) gui::Application->ProcessMessages();
            const auto start = std::chrono::steady_clock::now();
            c.run(*g);
            const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
            // The count printed is RowCount after the call, header and footer rows included. It
            // shows how inserts, removals, grouping or loading changed the grid.
            std::printf("%-48s %9.1f ms  (%d rows shown after)%s\n", c.name, ms, g->RowCount(),
                        ms > 1000 ? "  OVER 1 s" : "");
            std::fflush(stdout);
            // The slowest case is tracked across both passes, and the name is tagged when it came
            // from the hidden-rows pass.
            if (ms > worst) {
                worst = ms;
                worstName = std::string(c.name) + (hidden ? " (hidden rows)" : "");
            }
            delete g;
        }
    }
    std::printf("slowest: %s %.1f ms (target: every call under 1000 ms)\n", worstName.c_str(), worst);
    const std::string tmp = TempBase();
    // The temporary files are removed whether or not the file cases ran. A failed remove on a file
    // that was never written is ignored, and the program returns 0 even when a call went over 1 s.
    std::remove((tmp + ".csv").c_str());
    std::remove((tmp + ".txt").c_str());
    return 0;
}
