// The data-aware grid on 10,000- and 100,000-record SQLite tables: every
// whole-table call timed once (activation in page mode and in full-load
// mode, Reload, a recount of a numbered and of an unnumbered data set,
// auto sizing, a header sort of a query and a sort of the copied cells,
// a check-box column switched on and off).  Reports its times and never
// fails.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "gridio/DBExGrid.h"
#include "platform/db/SQLiteDataSet.h"
#include "platform/db/SQLiteEditTable.h"
#include "platform/gui/Forms.h"
#include "tests/common/BenchMode.h"

namespace dbex_grid_table_bench {

// A table that counts as one without record numbers: the grid walks it.
class TUnnumberedTable : public db::TSQLiteTable {
public:
    using TSQLiteTable::TSQLiteTable;
    bool IsSequenced() const override { return false; }
};

// Removes any earlier file first, so the script's CREATE TABLE runs on a new database; all inserts
// sit in one BEGIN/COMMIT transaction.
void MakeTable(const std::string& file, int rows)
{
    std::filesystem::remove(file);
    std::string sql = "CREATE TABLE T (CatNo INTEGER, Saros INTEGER, Gamma REAL, Name TEXT, Seen TEXT); BEGIN;";
    for (int i = 1; i <= rows; ++i)
        sql += "INSERT INTO T VALUES (" + std::to_string(i) + ", " + std::to_string((i * 7919) % 180) + ", " +
               std::to_string(((i * 37) % 2000) / 1000.0 - 1) + ", 'eclipse " + std::to_string(i) + "', '" +
               (i % 3 == 0 ? "N" : "Y") + "');";
    db::ExecuteSQLiteScript(file, sql + "COMMIT;");
}

double Time(const std::function<void()>& call)
{
    // Steady clock, so a change of the wall clock during a call cannot skew the elapsed
    // milliseconds.
    const auto t0 = std::chrono::steady_clock::now();
    call();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

void Report(int rows, const char* what, double ms)
{
    // Times above 1000 ms get a note but never fail the run.
    std::printf("%7d records  %-44s %9.1f ms%s\n", rows, what, ms, ms > 1000 ? "  (over a second)" : "");
}

void Run(const std::string& file, int rows)
{
    auto form = std::make_unique<gui::TForm>(nullptr);
    form->SetBounds(0, 0, 800, 600);
    auto* table = new db::TSQLiteTable(form.get());
    table->SetDatabaseFile(file);
    table->SetTableName("T");
    auto* source = new db::TDataSource(form.get());
    source->SetDataSet(table);
    auto* grid = new gridio::TDBExGrid(form.get());
    grid->SetParent(form.get());
    grid->SetBounds(0, 0, 780, 580);
    grid->SetDataSource(source);
    form->Show();

    // Each call below depends on the state the calls before it left, so their order matters:
    // page-mode calls first, then full load, then back to page mode before closing.
    Report(rows, "open the table, page mode (activation)", Time([&] { table->Open(); }));
    Report(rows, "recount, numbered data set", Time([&] { grid->CountRecords(); }));
    Report(rows, "auto size columns, page mode", Time([&] { grid->AutoSizeColumns(false, 4); }));
    Report(rows, "paint, page mode", Time([&] { grid->GetImage(); }));
    Report(rows, "header sort of a table, page mode", Time([&] {
               // doSort starts true and is passed by reference, so the handler can veto the sort;
               // SortByColumn runs only if it stays true.
               bool doSort = true;
               grid->OnCanSort(grid, 2, doSort);
               if (doSort) grid->SortByColumn(2);
           }));
    // From here until SetPageMode(true), the calls (Reload, the check-box column, the sort of
    // copied cells) are timed in full-load mode.
    Report(rows, "to full-load mode (activation and full load)", Time([&] { grid->SetPageMode(false); }));
    Report(rows, "Reload", Time([&] { grid->Reload(); }));
    Report(rows, "check-box column on (copied cells)", Time([&] { grid->Columns()->Items(5)->SetCheckBoxField(true); }));
    Report(rows, "check-box column off", Time([&] { grid->Columns()->Items(5)->SetCheckBoxField(false); }));
    Report(rows, "Boolean and picture fields shown (reload)", Time([&] { grid->SetShowPictureFields(true); }));
    Report(rows, "auto size columns, full load", Time([&] { grid->AutoSizeColumns(false, 4); }));
    Report(rows, "sort the copied cells by a column", Time([&] { grid->SortByColumn(2); }));
    Report(rows, "back to page mode", Time([&] { grid->SetPageMode(true); }));
    Report(rows, "close the table", Time([&] { table->Close(); }));

    // Same file and table, but the override makes the data set report no record numbers; pointing
    // the data source at it moves the grid onto it.
    auto* unnumbered = new TUnnumberedTable(form.get());
    unnumbered->SetDatabaseFile(file);
    unnumbered->SetTableName("T");
    source->SetDataSet(unnumbered);
    Report(rows, "open an unnumbered table (walked count)", Time([&] { unnumbered->Open(); }));
    Report(rows, "recount, unnumbered data set", Time([&] { grid->CountRecords(); }));
    unnumbered->Close();

    // The query reads the same table, so its ORDER BY sort can be compared with the table sort
    // above.
    auto* query = new db::TSQLiteQuery(form.get());
    query->SetDatabaseFile(file);
    query->SQL().Add("SELECT * FROM T");
    source->SetDataSet(query);
    Report(rows, "open a query, page mode", Time([&] { query->Open(); }));
    Report(rows, "header sort of the query (ORDER BY)", Time([&] { grid->SortByQueryOrder(4); }));
    query->Close();
}

} // namespace dbex_grid_table_bench

int main(int, char**)
{
    using namespace dbex_grid_table_bench;
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // The process id in the directory name keeps parallel runs apart; remove_all at the end
    // deletes every database made inside it.
    const std::string dir =
        (std::filesystem::temp_directory_path() / ("dbexgrid-bench-" + std::to_string(getpid()))).string();
    std::filesystem::create_directories(dir);
    // Runs once for each size BenchSizes returns from the two given.
    for (int rows : tectest::BenchSizes({10000, 100000})) {
        // One file per size, for example t10000.db, made fresh before its run.
        const std::string file = dir + "/t" + std::to_string(rows) + ".db";
        MakeTable(file, rows);
        Run(file, rows);
    }
    std::filesystem::remove_all(dir);
    return 0;
}
