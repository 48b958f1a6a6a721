// The sorting grid, the column sizing and storage and the lookup list on a
// 10,000-record and a 100,000-record SQLite table: every call that walks the
// whole table, timed one call at a time.  Reports its times (marking any
// call over a second) and never fails.
//
//   dbgrids_sort_lookup_scale_bench [records...]   (default: 10000 100000)
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "dbgrids/UxDBLookup.h"
#include "dbgrids/UxDBSortGrid.h"
#include "dbgrids/UxMemAppStorage.h"
#include "platform/db/SQLiteDataSet.h"
#include "platform/db/SQLiteEditTable.h"
#include "platform/gui/Forms.h"
#include "platform/gui/StdCtrls.h"
#include "tests/common/BenchMode.h"

namespace sort_lookup_scale_bench {

using Clock = std::chrono::steady_clock;
using gui::TShiftStateItem;

// Returns the fractional milliseconds on the steady clock since from, so a wall-clock change
// during a run cannot skew a timing.
double Ms(Clock::time_point from) { return std::chrono::duration<double, std::milli>(Clock::now() - from).count(); }

// The name is padded to 40 characters. The mark is added only when the time is strictly above 1000
// ms, so exactly 1000.00 ms is not marked. The note, with two spaces before it, is printed only
// when it is not empty.
void Report(const char* what, double ms, const std::string& note = {})
{
    std::printf("  %-40s %9.2f ms%s%s%s\n", what, ms, ms > 1000 ? "  OVER 1 s" : "", note.empty() ? "" : "  ",
                note.c_str());
}

void MakeTable(const std::string& file, int records)
{
    // Deletes any database left from an earlier run of the same size, so the CREATE TABLE below
    // starts on a fresh file; a missing file is not an error here.
    std::filesystem::remove(file);
    // The whole table is built by one script, with every insert inside a single BEGIN/COMMIT
    // transaction. The two-field index covers the same Saros, Gamma pair that is sorted with
    // swIndex below.
    std::string sql = "CREATE TABLE E (CatNo INTEGER PRIMARY KEY, Saros INTEGER, Gamma REAL, Name TEXT, Notes TEXT);"
                      "CREATE INDEX BySaros ON E (Saros); CREATE INDEX BySarosGamma ON E (Saros, Gamma); BEGIN;";
    // Each row derives its values from i. Saros is (i*7919)%180, in 0..179; for i=1 that is 179.
    // Gamma is ((i*37)%2000)/1000-1, in -1..0.999; for i=1 that is -0.963. Notes holds the mark
    // text only in the first and the last row and "n" in every other row.
    for (int i = 1; i <= records; ++i)
        sql += "INSERT INTO E VALUES (" + std::to_string(i) + ", " + std::to_string((i * 7919) % 180) + ", " +
               std::to_string(((i * 37) % 2000) / 1000.0 - 1) + ", 'затмение " + std::to_string(i) + "', '" + (i == 1 || i == records ? "отметка" : "n") + "');";
    db::ExecuteSQLiteScript(file, sql + "COMMIT;");
}

void Run(const std::string& dir, int records)
{
    // One database file per table size, inside the per-process directory.
    const std::string file = dir + "/e" + std::to_string(records) + ".db";
    MakeTable(file, records);
    auto form = std::make_unique<gui::TForm>(nullptr);
    form->SetBounds(0, 0, 800, 600);
    auto* table = new db::TSQLiteTable(form.get());
    table->SetDatabaseFile(file);
    table->SetTableName("E");
    auto t0 = Clock::now();
    table->Open();
    std::printf("sorting grid and lookup list on a %d-record SQLite table:\n", records);
    Report("table opened", Ms(t0));
    auto* source = new db::TDataSource(form.get());
    source->SetDataSet(table);
    // The text of the last record's CatNo, used as the target of the search and of the lookup list
    // below.
    const std::string last = std::to_string(records);

    auto* grid = new dbgrids::TUxDBSortGrid(form.get());
    grid->SetParent(form.get());
    grid->SetBounds(0, 0, 780, 400);
    grid->SetDataSource(source);
    form->Show();
    // Paints once before any timing, so the first timed sort is not charged with the grid's first
    // paint.
    grid->GetImage();

    grid->SetSortWith(dbgrids::TSortWith::swFields);
    // Each sort below is timed together with the paint that follows it; SortOK only decides the
    // note.
    t0 = Clock::now();
    grid->Sort({{"Saros", true}});
    grid->GetImage();
    Report("Sort by one field, painted", Ms(t0), grid->SortOK() ? "" : "not sorted");
    t0 = Clock::now();
    grid->Sort({{"Saros", false}, {"Gamma", true}, {"CatNo", false}});
    grid->GetImage();
    Report("Sort by three fields, painted", Ms(t0), grid->SortOK() ? "" : "not sorted");
    grid->SetSortWith(dbgrids::TSortWith::swIndex);
    t0 = Clock::now();
    grid->Sort({{"Saros", true}, {"Gamma", true}});
    grid->GetImage();
    Report("Sort by a two-field index, painted", Ms(t0), grid->SortOK() ? "" : "not sorted");
    grid->SetSortWith(dbgrids::TSortWith::swFields);
    grid->SetTitleButtons(true);
    // The centre of the title cell in column 4 of row 0. Pressing and releasing there with title
    // buttons on acts as a click on that title.
    const gui::TRect title = grid->CellRect(4, 0);
    const int tx = (title.Left + title.Right) / 2, ty = (title.Top + title.Bottom) / 2;
    t0 = Clock::now();
    grid->MouseDown(gui::TMouseButton::mbLeft, {}, tx, ty);
    grid->MouseUp(gui::TMouseButton::mbLeft, {}, tx, ty);
    grid->GetImage();
    Report("title click sort by Name, painted", Ms(t0), grid->SortOK() ? "" : "not sorted");
    grid->SetTitleButtons(false);

    // The same sorts through a query, which reads the rows again in the
    // new order, as the catalogue dialog's queries do.
    auto* query = new db::TSQLiteQuery(form.get());
    query->SetDatabaseFile(file);
    query->SQL().Add("SELECT * FROM E");
    query->Open();
    // The grid follows the query through the same data source, so the next sorts run on the query
    // instead of the table.
    source->SetDataSet(query);
    grid->SetSortWith(dbgrids::TSortWith::swFields);
    t0 = Clock::now();
    grid->Sort({{"Name", false}});
    grid->GetImage();
    Report("query: Sort by one field, painted", Ms(t0), grid->SortOK() ? "" : "not sorted");
    t0 = Clock::now();
    grid->Sort({{"Saros", true}, {"Gamma", false}});
    grid->GetImage();
    Report("query: Sort by two fields, painted", Ms(t0), grid->SortOK() ? "" : "not sorted");
    // The source is moved back to the table before the query is deleted, so the source never
    // points at a freed data set. The CatNo sort then puts the rows back in key order for the
    // searches.
    source->SetDataSet(table);
    delete query;
    grid->Sort({{"CatNo", true}});

    grid->SearchFields()->Add("Name");
    grid->SearchFields()->Add("Saros");
    int col = -1;
    db::TField* found = nullptr;
    table->First();
    // The stored name is lower case, so this upper-case text can only match the last record if
    // case is ignored.
    rtl::Variant wanted = std::string("ЗАТМЕНИЕ " + last);
    t0 = Clock::now();
    bool hit = grid->Search(wanted, col, found, false, true, true);
    grid->GetImage();
    Report("Search the last record, no case, painted", Ms(t0), hit ? "record " + std::to_string(table->RecNo()) : "not found");
    table->First();
    // No row holds this text, so the search must go through every row before it fails.
    wanted = std::string("нет такого");
    t0 = Clock::now();
    hit = grid->Search(wanted, col, found, true, false, false);
    Report("Search a missing text, case", Ms(t0), hit ? "found?" : "not found");
    // Only the first and the last record carry the mark: the next one
    // after the first lies at the end of the table.
    grid->SearchFields()->Add("Notes");
    table->First();
    wanted = std::string("отметка");
    // This first search is left out of the timing; it lands on the first marked record, so the
    // timed SearchNext has to cross the whole table to reach the other mark.
    hit = grid->Search(wanted, col, found, true, false, true);
    t0 = Clock::now();
    const bool next = grid->SearchNext(col, found, true, false, true);
    Report("SearchNext to the end", Ms(t0), next ? "record " + std::to_string(table->RecNo()) : "none after it");
    t0 = Clock::now();
    // No mark lies beyond the last record; the note shows which record is current after the failed
    // call.
    const bool after = grid->SearchNext(col, found, true, false, false);
    Report("SearchNext past the last match", Ms(t0), after ? "found?" : "none; back on " + std::to_string(table->RecNo()));

    t0 = Clock::now();
    grid->SetAutoSizeColumns(true);
    grid->GetImage();
    Report("AutoSizeColumns on, painted", Ms(t0));
    t0 = Clock::now();
    grid->SetBounds(0, 0, 640, 400);
    grid->GetImage();
    Report("resize with automatic sizing, painted", Ms(t0));
    t0 = Clock::now();
    grid->SetAutoSizeColumnIndex(-2);
    grid->GetImage();
    Report("last column takes the rest, painted", Ms(t0));
    grid->SetAutoSizeColumns(false);
    t0 = Clock::now();
    grid->InitializeColumnsWidth(-1, -1, {40, 80, 60, 120}, true);
    grid->GetImage();
    Report("InitializeColumnsWidth, painted", Ms(t0));
    grid->Columns()->Items(0)->SetWidth(41);  // customized columns
    grid->SetName("Grid");
    dbgrids::TUxMemAppStorage storage(nullptr);
    t0 = Clock::now();
    // The save and the load are timed as one span, on a storage that lives in memory.
    grid->SaveToAppStore(&storage, "Layout");
    grid->LoadFromAppStore(&storage, "Layout");
    grid->GetImage();
    Report("column layout saved and loaded", Ms(t0));
    // Detaching the grid keeps the table moves made by the lookup list from being followed and
    // painted by the grid.
    grid->SetDataSource(nullptr);

    auto* edit = new gui::TEdit(form.get());
    edit->SetParent(form.get());
    edit->SetBounds(10, 420, 200, 24);
    // The whole lookup sequence runs twice, without and with UseRecordCount, each time on a new
    // popup that is deleted at the end of the pass.
    for (bool useCount : {false, true}) {
        std::printf(" lookup list%s:\n", useCount ? " with UseRecordCount" : "");
        auto* popup = new dbgrids::TUxPopupDataList(form.get());
        popup->SetRowCount(12);
        popup->SetUseRecordCount(useCount);
        popup->SetDisplayEmpty("(нет)");
        // The timing covers linking the source, the key field and the two display fields.
        t0 = Clock::now();
        popup->SetLookupSource(source);
        popup->SetLookupField("CatNo");
        popup->SetLookupDisplay("Name;Saros");
        Report("linked", Ms(t0));
        table->First();
        t0 = Clock::now();
        popup->SetKeyValue(db::TFieldValue(std::string(last)));
        popup->DropDown(edit);
        popup->GetImage();
        Report("drop-down on the last record, painted", Ms(t0), "value " + popup->Value());
        // Presses one key, paints, and reports the time together with the value the popup holds
        // afterwards.
        auto key = [&](uint16_t k, const char* what) {
            const auto s = Clock::now();
            popup->KeyDown(k, {});
            popup->GetImage();
            Report(what, Ms(s), "value " + popup->Value());
        };
        key(gui::VK_HOME, "Home, painted");
        key(gui::VK_DOWN, "Down, painted");
        key(gui::VK_NEXT, "Page Down, painted");
        key(gui::VK_END, "End, painted");
        key(gui::VK_PRIOR, "Page Up, painted");
        key(gui::VK_UP, "Up, painted");
        t0 = Clock::now();
        popup->DoMouseWheelUp({}, {5, 5});
        popup->GetImage();
        Report("wheel up, painted", Ms(t0));
        t0 = Clock::now();
        // With UseRecordCount the thumb is sent to the middle position, records/2; without it, to
        // position 1.
        popup->Scroll(gui::SB_THUMBPOSITION, useCount ? records / 2 : 1);
        popup->GetImage();
        Report("thumb, painted", Ms(t0));
        t0 = Clock::now();
        // The text is typed one UTF-16 unit at a time, aiming at the record three before the last.
        for (char16_t c : std::u16string(u"ЗАТМЕНИЕ " + rtl::UTF8ToUTF16(std::to_string(records - 3)))) popup->KeyPress(c);
        popup->GetImage();
        Report("typed search (non-Latin), painted", Ms(t0), "value " + popup->Value());
        t0 = Clock::now();
        popup->SetDisplayValue("затмение " + std::to_string(records - 5));
        popup->GetImage();
        Report("DisplayValue near the end, painted", Ms(t0), "value " + popup->Value());
        // The popup is closed before it is deleted.
        popup->CloseUp(false);
        delete popup;
    }
}

} // namespace sort_lookup_scale_bench

int main(int argc, char** argv)
{
    using namespace sort_lookup_scale_bench;
    // Set before any form is created, so all windows use Qt's offscreen platform.
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    std::vector<int> sizes;
    // Every argument is read as a table size; std::atoi turns a non-numeric argument into 0.
    for (int i = 1; i < argc; ++i) sizes.push_back(std::atoi(argv[i]));
    if (sizes.empty()) sizes = tectest::BenchSizes({10000, 100000});
    // Naming the directory after the process id keeps two runs at the same time apart. The
    // directory and every database in it are removed at the end.
    const std::string dir =
        (std::filesystem::temp_directory_path() / ("sort-lookup-scale-" + std::to_string(getpid()))).string();
    std::filesystem::create_directories(dir);
    for (int n : sizes) Run(dir, n);
    std::filesystem::remove_all(dir);
    return 0;
}
