// Every whole-table call of the data-aware grid, the sorting grid and the
// lookup list on a 10,000-record SQLite table: selecting all rows, a
// Shift-click across the table either way, scrolling to the end, automatic
// column sizing, sorting (by index, by fields, by a title click), the value
// search, a locate, dropping the lookup list down on the last record, and
// deleting every other record, then every record.  Reports its times and
// never fails.
//
//   dbgrids_data_grid_calls_bench [records]   (default 10,000; 100000 for
//                                              the largest table a user meets)
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "dbgrids/UxDBGrid.h"
#include "dbgrids/UxDBLookup.h"
#include "dbgrids/UxDBSortGrid.h"
#include "dbgrids/UxDBUtils.h"
#include "platform/db/SQLiteDataSet.h"
#include "platform/db/SQLiteEditTable.h"
#include "platform/gui/Forms.h"
#include "platform/gui/StdCtrls.h"
#include "tests/common/BenchMode.h"

namespace data_grid_calls_bench {

// Record count used by MakeTable and by the reports; main may replace it from the first argument
// before the table is built.
int kRecords = 10000;
using Clock = std::chrono::steady_clock;
using gui::TShiftStateItem;

// Milliseconds from a start point taken with Clock::now() to the moment of the call, so each
// timing reads it right after the step it measures.
double Ms(Clock::time_point from) { return std::chrono::duration<double, std::milli>(Clock::now() - from).count(); }

void MakeTable(const std::string& file)
{
    // Clears any earlier file so the script runs on an empty database; with a table E already
    // present, SQLite would reject the CREATE TABLE.
    std::filesystem::remove(file);
    // The inserts run between BEGIN and COMMIT as one SQLite transaction instead of one commit per
    // row, and BySaros gives the index sort below an index on Saros.
    std::string sql = "CREATE TABLE E (CatNo INTEGER PRIMARY KEY, Saros INTEGER, Gamma REAL, Name TEXT);"
                      "CREATE INDEX BySaros ON E (Saros); BEGIN;";
    // CatNo runs 1..kRecords, Saros is (i*7919)%180 in 0..179 and Gamma is (i*37)%2000/1000-1 in
    // -1..0.999, so record 1 gets Saros 179, Gamma -0.963 and the name "eclipse 1".
    for (int i = 1; i <= kRecords; ++i)
        sql += "INSERT INTO E VALUES (" + std::to_string(i) + ", " + std::to_string((i * 7919) % 180) + ", " +
               std::to_string(((i * 37) % 2000) / 1000.0 - 1) + ", 'eclipse " + std::to_string(i) + "');";
    db::ExecuteSQLiteScript(file, sql + "COMMIT;");
}

void Report(const char* what, double ms, const std::string& note = {})
{
    // Flags any time above 1000 ms and puts the note after two spaces only when a note is given.
    std::printf("  %-34s %9.2f ms%s%s%s\n", what, ms, ms > 1000 ? "  OVER 1 s" : "", note.empty() ? "" : "  ",
                note.c_str());
}

// Clicks the middle of a grid cell with the left button.
void Click(dbgrids::TUxDBGrid* grid, int col, int row, gui::TShiftState shift = {})
{
    // Column and row are grid cells, not field or record indices: row 0 is the title row, which
    // the title-click sorts below aim at.
    const gui::TRect r = grid->CellRect(col, row);
    const int x = (r.Left + r.Right) / 2, y = (r.Top + r.Bottom) / 2;
    grid->MouseDown(gui::TMouseButton::mbLeft, shift, x, y);
    grid->MouseUp(gui::TMouseButton::mbLeft, shift, x, y);
}

} // namespace data_grid_calls_bench

int main(int argc, char** argv)
{
    using namespace data_grid_calls_bench;
    // atoi gives 0 for text that is not a number, so a bad, zero or negative argument keeps the
    // default count.
    if (argc > 1 && std::atoi(argv[1]) > 0) kRecords = std::atoi(argv[1]);
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // The process id in the directory name keeps runs started at the same time from sharing one
    // database file.
    const std::string dir =
        (std::filesystem::temp_directory_path() / ("data-grid-calls-" + std::to_string(getpid()))).string();
    std::filesystem::create_directories(dir);
    const std::string file = dir + "/e.db";
    MakeTable(file);

    auto form = std::make_unique<gui::TForm>(nullptr);
    form->SetBounds(0, 0, 800, 600);
    auto* table = new db::TSQLiteEditTable(form.get());
    table->SetDatabaseFile(file);
    table->SetTableName("E");
    table->Open();
    auto* source = new db::TDataSource(form.get());
    source->SetDataSet(table);
    std::printf("data-aware grid calls on a %d-record SQLite table:\n", kRecords);

    auto* grid = new dbgrids::TUxDBSortGrid(form.get());
    grid->SetParent(form.get());
    grid->SetBounds(0, 0, 780, 580);
    grid->SetDataSource(source);
    form->Show();
    grid->SetMultiSelect(true);
    // One paint before any timing, so the grid's first painting is not charged to SelectAll.
    grid->GetImage();

    auto t0 = Clock::now();
    grid->SelectAll();
    grid->GetImage();
    // The note shows how many rows SelectAll actually marked, 10,000 with the default count.
    Report("SelectAll, painted", Ms(t0), std::to_string(grid->SelCount()) + " selected");
    t0 = Clock::now();
    grid->UnselectAll();
    grid->GetImage();
    Report("UnselectAll, painted", Ms(t0));

    uint16_t key = gui::VK_END;
    t0 = Clock::now();
    grid->KeyDown(key, {TShiftStateItem::ssCtrl});
    grid->GetImage();
    Report("Ctrl+End, painted", Ms(t0), "record " + std::to_string(table->RecNo()));
    key = gui::VK_HOME;
    t0 = Clock::now();
    grid->KeyDown(key, {TShiftStateItem::ssCtrl});
    grid->GetImage();
    Report("Ctrl+Home, painted", Ms(t0), "record " + std::to_string(table->RecNo()));

    // A click on the first record, then a Shift-click on the last one.
    Click(grid, 1, 1);
    // Moving the data set to its last record makes grid->Row() the screen row of that record,
    // which the Shift-click then targets.
    table->Last();
    grid->GetImage();
    t0 = Clock::now();
    Click(grid, 1, grid->Row(), {TShiftStateItem::ssShift});
    grid->GetImage();
    Report("Shift-click first to last", Ms(t0), std::to_string(grid->SelCount()) + " selected");
    // Each Shift-click starts from an empty selection, so its count covers only its own range.
    grid->UnselectAll();
    // And back: a click on the last record, a Shift-click on the first.
    Click(grid, 1, grid->Row());
    table->First();
    grid->GetImage();
    t0 = Clock::now();
    Click(grid, 1, grid->Row(), {TShiftStateItem::ssShift});
    grid->GetImage();
    Report("Shift-click last to first", Ms(t0), std::to_string(grid->SelCount()) + " selected");
    grid->UnselectAll();

    // Shift+Down a whole page at a time is per key; the wheel moves by pages.
    table->Last();
    t0 = Clock::now();
    // Starting from the last record, each step pages upward with Ctrl held, and the note gives the
    // record reached.
    const int wheelPages = tectest::BenchSteps(100);
    for (int i = 0; i < wheelPages; ++i) grid->DoMouseWheelUp({TShiftStateItem::ssCtrl}, {10, 10});
    grid->GetImage();
    Report((std::to_string(wheelPages) + " Ctrl+wheel pages up, painted").c_str(), Ms(t0),
           "record " + std::to_string(table->RecNo()));

    t0 = Clock::now();
    grid->SetAutoSizeColumns(true);
    grid->GetImage();
    Report("AutoSizeColumns on, painted", Ms(t0));
    t0 = Clock::now();
    // Narrowing the grid from 780 to 600 pixels times the grid's response to a new width while
    // automatic sizing is on.
    grid->SetBounds(0, 0, 600, 580);
    grid->GetImage();
    Report("resize with automatic sizing", Ms(t0));
    grid->SetAutoSizeColumns(false);
    t0 = Clock::now();
    // Four widths, one for each of CatNo, Saros, Gamma and Name.
    grid->InitializeColumnsWidth(-1, -1, {40, 80, 60, 120}, true);
    grid->GetImage();
    Report("InitializeColumnsWidth, painted", Ms(t0));

    // Saros is the field the BySaros index covers; every sort note reads "not sorted" when SortOK
    // is false.
    grid->SetSortWith(dbgrids::TSortWith::swIndex);
    t0 = Clock::now();
    grid->Sort({{"Saros", true}});
    grid->GetImage();
    Report("Sort by an index, painted", Ms(t0), grid->SortOK() ? "" : "not sorted");
    grid->SetSortWith(dbgrids::TSortWith::swFields);
    t0 = Clock::now();
    grid->Sort({{"Saros", true}, {"Gamma", false}});
    grid->GetImage();
    Report("Sort by two fields, painted", Ms(t0), grid->SortOK() ? "" : "not sorted");
    grid->SetTitleButtons(true);
    t0 = Clock::now();
    // Row 0 is the title row and grid column 4 is Name, as the label says; the second click on the
    // same title is the one reported as descending.
    Click(grid, 4, 0);
    grid->GetImage();
    Report("title click sort (Name), painted", Ms(t0), grid->SortOK() ? "" : "not sorted");
    t0 = Clock::now();
    Click(grid, 4, 0);
    grid->GetImage();
    Report("title click again (descending)", Ms(t0), grid->SortOK() ? "" : "not sorted");
    // Back to CatNo order, so the search, locates and deletions below walk the records in
    // insertion order.
    grid->Sort({{"CatNo", true}});

    grid->SearchFields()->Add("Name");
    table->First();
    rtl::Variant wanted = std::string("eclipse 9999");
    int col = -1;
    db::TField* found = nullptr;
    t0 = Clock::now();
    // Record 9999 exists only while kRecords is at least 9999; with a smaller count the note reads
    // "not found".
    const bool hit = grid->Search(wanted, col, found, false, true, true);
    grid->GetImage();
    Report("Search, whole field, painted", Ms(t0), hit ? "record " + std::to_string(table->RecNo()) : "not found");
    table->First();
    t0 = Clock::now();
    // The assignment reuses wanted for a value no record holds, so "found?" marks an unexpected
    // hit.
    const bool miss = grid->Search(wanted = std::string("no such eclipse"), col, found, false, true, false);
    Report("Search for a missing value", Ms(t0), miss ? "found?" : "not found");

    dbgrids::TUxLocateObject locate;
    locate.SetDataSet(table);
    table->First();
    t0 = Clock::now();
    // The stored names are lower case, so this match depends on case being ignored.
    bool located = locate.Locate("Name", "ECLIPSE 9998", true, false, true, false);
    Report("Locate, no case", Ms(t0), located ? "record " + std::to_string(table->RecNo()) : "not found");
    table->First();
    t0 = Clock::now();
    // Record 1 already holds Saros 179 (7919 mod 180 = 179), so a match is present from the first
    // record on.
    located = locate.Locate("Saros", "179", true, true, true, false);
    Report("Locate an integer", Ms(t0), located ? "record " + std::to_string(table->RecNo()) : "not found");

    // The edit is the control handed to DropDown for the list to drop from.
    auto* edit = new gui::TEdit(form.get());
    edit->SetParent(form.get());
    edit->SetBounds(10, 10, 200, 24);
    auto* popup = new dbgrids::TUxPopupDataList(form.get());
    popup->SetRowCount(12);
    popup->SetLookupSource(source);
    popup->SetLookupField("CatNo");
    popup->SetLookupDisplay("Name");
    table->First();
    t0 = Clock::now();
    // CatNo 9999 is the last record but one with the default count, so the list has to open far
    // down the table.
    popup->SetKeyValue(db::TFieldValue(std::string("9999")));
    popup->DropDown(edit);
    popup->GetImage();
    Report("lookup drop-down on record 9999", Ms(t0), "value " + popup->Value());
    popup->CloseUp(false);

    // Deleting every selected record; the confirmation is off.
    gui::TDBGridOptions options = grid->Options();
    options -= gui::TDBGridOption::dgConfirmDelete;
    grid->SetOptions(options);
    grid->SetTitleButtons(false);
    // Every other record first (the deletions are spread over the table).
    table->DisableControls();
    // MoveBy(2) marks records 1, 3, 5 and so on; with 10,000 records that is 5,000 selected and
    // 5,000 expected left after the delete.
    for (table->First(); !table->Eof(); table->MoveBy(2)) grid->SelectedRows()->SetCurrentRowSelected(true);
    table->EnableControls();
    key = gui::VK_DELETE;
    t0 = Clock::now();
    grid->KeyDown(key, {TShiftStateItem::ssCtrl});
    grid->GetImage();
    Report("Ctrl+Delete of every other record", Ms(t0), std::to_string(table->RecordCount()) + " left");
    // SelectAll over what remains, so the second delete should leave 0.
    grid->SelectAll();
    key = gui::VK_DELETE;
    t0 = Clock::now();
    grid->KeyDown(key, {TShiftStateItem::ssCtrl});
    grid->GetImage();
    Report("Ctrl+Delete of all selected", Ms(t0), std::to_string(table->RecordCount()) + " left");

    grid->SetDataSource(nullptr);
    // Removes the per-process directory together with the database file in it.
    std::filesystem::remove_all(dir);
    return 0;
}
