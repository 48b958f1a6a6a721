// The data-aware grids on a 10,000-record SQLite table: the string grid in
// page mode (End, Home, a page, the thumb, a CSV export of every record),
// the sorting grid (a screen, a two-field sort) and the lookup list over
// the same table (End, a typed search).  Reports its times and never fails.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "dbgrids/UxDBLookup.h"
#include "dbgrids/UxDBSortGrid.h"
#include "gridio/DBExGrid.h"
#include "gridio/GridFiles.h"
#include "platform/db/SQLiteDataSet.h"
#include "platform/db/SQLiteEditTable.h"
#include "platform/gui/Forms.h"
#include "platform/gui/Messages.h"
#include "tests/common/BenchMode.h"

namespace sqlite_grids_bench {

// Makes the grid's KeyDown callable from main through Key, with the base class's constructors
// inherited unchanged.
class TKeyGrid : public gridio::TDBExGrid {
public:
    using TDBExGrid::TDBExGrid;
    void Key(uint16_t key, gui::TShiftState shift = {}) { KeyDown(key, shift); }
};

// Fixed here, since the End check compares against this count and the typed search looks for
// "eclipse 9999".
constexpr int kRecords = 10000;

void MakeTable(const std::string& file)
{
    std::filesystem::remove(file);
    // No index is created besides the primary key, so the two-field sort below has none on Saros.
    std::string sql = "CREATE TABLE E (CatNo INTEGER PRIMARY KEY, Saros INTEGER, Gamma REAL, Name TEXT); BEGIN;";
    for (int i = 1; i <= kRecords; ++i)
        sql += "INSERT INTO E VALUES (" + std::to_string(i) + ", " + std::to_string((i * 7919) % 180) + ", " +
               std::to_string(((i * 37) % 2000) / 1000.0 - 1) + ", 'eclipse " + std::to_string(i) + "');";
    db::ExecuteSQLiteScript(file, sql + "COMMIT;");
}

} // namespace sqlite_grids_bench

int main(int, char**)
{
    using namespace sqlite_grids_bench;
    using Clock = std::chrono::steady_clock;
    auto ms = [](Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); };
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    const std::string dir = (std::filesystem::temp_directory_path() / ("sqlite-grids-" + std::to_string(getpid()))).string();
    std::filesystem::create_directories(dir);
    const std::string file = dir + "/e.db";
    MakeTable(file);

    auto form = std::make_unique<gui::TForm>(nullptr);
    form->SetBounds(0, 0, 800, 600);
    auto* table = new db::TSQLiteTable(form.get());
    table->SetDatabaseFile(file);
    table->SetTableName("E");
    // Only the open itself is timed; the file and table name are set before t0.
    auto t0 = Clock::now();
    table->Open();
    const double open = ms(Clock::now() - t0);
    auto* source = new db::TDataSource(form.get());
    source->SetDataSet(table);

    auto* grid = new TKeyGrid(form.get());
    grid->SetParent(form.get());
    grid->SetBounds(0, 0, 780, 580);
    t0 = Clock::now();
    grid->SetDataSource(source);
    const double link = ms(Clock::now() - t0);
    form->Show();
    // With this setting End and Home go to the last and first rows, which atEnd then checks.
    grid->Navigation()->SetHomeEndKey(grid::THomeEndAction::heFirstLastRow);
    t0 = Clock::now();
    grid->Key(gui::VK_END);
    grid->GetImage();
    const double end = ms(Clock::now() - t0);
    // Both must agree: the data set on record 10,000 and the grid on its last row, RowCount()-1.
    const bool atEnd = table->RecNo() == kRecords && grid->Row() == grid->RowCount() - 1;
    t0 = Clock::now();
    grid->Key(gui::VK_HOME);
    grid->GetImage();
    const double home = ms(Clock::now() - t0);
    t0 = Clock::now();
    const int pages = tectest::BenchSteps(20);
    for (int i = 0; i < pages; ++i) {
        grid->Key(gui::VK_NEXT);
        grid->GetImage();
    }
    // Mean time of one Page Down with its repaint.
    const double page = ms(Clock::now() - t0) / pages;
    t0 = Clock::now();
    // A scroll message with SB_THUMBPOSITION in the low word and thumb position 64 in the high
    // word, packed as Windows does; afterThumb keeps the record the data set landed on.
    grid->Perform(gui::WM_VSCROLL, gui::SB_THUMBPOSITION | (64u << 16), 0);
    grid->GetImage();
    const double thumb = ms(Clock::now() - t0);
    const int afterThumb = table->RecNo();
    t0 = Clock::now();
    // The export runs through the string grid while it is still linked, before the source is taken
    // from it.
    gridio::TGridFiles(*grid).SaveToCSV(dir + "/e.csv", false);
    const double csv = ms(Clock::now() - t0);
    // Unlinking leaves the source to the sorting grid alone.
    grid->SetDataSource(nullptr);

    auto* sortGrid = new dbgrids::TUxDBSortGrid(form.get());
    sortGrid->SetParent(form.get());
    sortGrid->SetBounds(0, 0, 780, 580);
    sortGrid->SetDataSource(source);
    sortGrid->SetSortWith(dbgrids::TSortWith::swFields);
    t0 = Clock::now();
    sortGrid->GetImage();
    // First paint of the sorting grid, timed on its own before any sort.
    const double screen = ms(Clock::now() - t0);
    t0 = Clock::now();
    sortGrid->Sort({{"Saros", true}, {"Gamma", false}});
    sortGrid->GetImage();
    // Sort and repaint are timed together here.
    const double sort = ms(Clock::now() - t0);
    sortGrid->SetDataSource(nullptr);

    auto* list = new dbgrids::TUxDBLookupList(form.get());
    list->SetParent(form.get());
    list->SetLookupSource(source);
    list->SetLookupField("CatNo");
    list->SetLookupDisplay("Name");
    // Text shown for an empty value.
    list->SetDisplayEmpty("(none)");
    t0 = Clock::now();
    uint16_t endKey = gui::VK_END;
    list->KeyDown(endKey, {});
    list->GetImage();
    const double listEnd = ms(Clock::now() - t0);
    // Read right after End, so it holds the key of the list's last row.
    const std::string lastValue = list->Value();
    t0 = Clock::now();
    // Each character goes in as its own key press, so the search runs on the growing text; no
    // paint is included in this timing.
    for (char16_t c : std::u16string(u"eclipse 9999")) list->KeyPress(c);
    const double search = ms(Clock::now() - t0);

    std::printf("data-aware grids on a %d-record SQLite table:\n", kRecords);
    std::printf("  table opened:                 %8.2f ms\n", open);
    std::printf("  string grid linked:           %8.2f ms\n", link);
    std::printf("  End (last record shown):      %8.2f ms%s\n", end, atEnd ? "" : " (not at the end)");
    std::printf("  Home:                         %8.2f ms\n", home);
    std::printf("  Page Down, painted:           %8.2f ms a page\n", page);
    std::printf("  thumb to the middle:          %8.2f ms (record %d)\n", thumb, afterThumb);
    std::printf("  CSV export of every record:   %8.2f ms\n", csv);
    std::printf("  sorting grid, a screen:       %8.2f ms\n", screen);
    std::printf("  two-field sort, painted:      %8.2f ms%s\n", sort, sortGrid->SortOK() ? "" : " (not sorted)");
    std::printf("  lookup list End, painted:     %8.2f ms (key %s, last in the sort in force)\n", listEnd, lastValue.c_str());
    std::printf("  lookup typed search:          %8.2f ms (value %s)\n", search, list->Value().c_str());
    // Removes the directory together with the database and the CSV file.
    std::filesystem::remove_all(dir);
    return 0;
}
