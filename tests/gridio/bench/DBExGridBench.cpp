// Data-aware grid speed on SQLite tables of 10,000 and 100,000 records of
// eight text columns, page mode: opening, Ctrl+End, Ctrl+Home, Page Down
// and Page Up, the thumb dragged to the end and back, a header click that
// re-sorts the query by its ORDER BY clause, a CSV export of the whole
// table, the same record moves without record numbers (the window of
// records), and an append, its post and a deletion on an editable table.
// Target: each call under 1 s.  Reports the times and always succeeds.
//
//   build/tests/gridio_dbexgrid_bench
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "gridio/DBExGrid.h"
#include "gridio/GridFiles.h"
#include "gridio/GridIOHooks.h"
#include "platform/db/SQLiteDataSet.h"
#include "platform/db/SQLiteEditTable.h"
#include "platform/gui/Forms.h"
#include "platform/gui/InputSim.h"
#include "platform/gui/Messages.h"
#include "tests/common/BenchMode.h"

namespace dbex_grid_bench {

using Clock = std::chrono::steady_clock;

double Since(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Opens the grid's key handler to the bench.
class TBenchGrid : public gridio::TDBExGrid {
public:
    using TDBExGrid::TDBExGrid;
    void Key(uint16_t key, gui::TShiftState shift = {}) { KeyDown(key, shift); }
};

void MakeTable(const std::string& file, int records)
{
    std::filesystem::remove(file);
    std::string sql = "CREATE TABLE T (A TEXT, B TEXT, C TEXT, D TEXT, E TEXT, F TEXT, G TEXT, H TEXT); BEGIN;";
    for (int i = 1; i <= records; ++i) {
        const std::string v = "'r" + std::to_string(i) + "'";
        sql += "INSERT INTO T VALUES (" + v + ",'" + std::to_string((i * 7919) % records) + "'," + v + "," + v +
               "," + v + "," + v + "," + v + "," + v + ");";
    }
    db::ExecuteSQLiteScript(file, sql + "COMMIT;");
}

// Times one call and says where it left the grid: current row, top row
// and the record's first column.
struct TTimer {
    const char* Label;
    gridio::TDBExGrid* Grid;
    Clock::time_point Start = Clock::now();
    ~TTimer()
    {
        const double ms = Since(Start);
        db::TDataSet* ds = Grid->DataSource()->DataSet();
        std::printf("  %-42s %8.1f ms   row %6d top %6d record %s\n", Label, ms, Grid->Row(), Grid->TopRow(),
                    ds->Active() && !ds->IsEmpty() ? ds->Fields(0)->AsString().c_str() : "-");
    }
};

void Run(const std::string& file, int records, bool unnumbered)
{
    gui::TForm form(nullptr);
    form.SetBounds(0, 0, 640, 480);
    auto* query = new db::TSQLiteQuery(&form);
    query->SetDatabaseFile(file);
    query->SQL().SetText("SELECT * FROM T");
    auto* source = new db::TDataSource(&form);
    source->SetDataSet(query);
    auto* grid = new TBenchGrid(&form);
    grid->SetParent(&form);
    grid->SetBounds(0, 0, 620, 460);
    grid->SetDatasetTypeAuto(false);
    if (unnumbered) grid->SetDataSetType(gridio::TDataSetType::dtNonSequenced);
    grid->SetDataSource(source);
    form.Show();
    std::printf("%d records, %s:\n", records, unnumbered ? "window of records" : "numbered rows");
    const gui::TShiftState ctrl{gui::TShiftStateItem::ssCtrl};
    {
        TTimer t{"open", grid};
        query->Open();
    }
    {
        TTimer t{"Ctrl+End", grid};
        grid->Key(gui::VK_END, ctrl);
    }
    {
        TTimer t{"Page Up", grid};
        grid->Key(gui::VK_PRIOR);
    }
    {
        TTimer t{"Ctrl+Home", grid};
        grid->Key(gui::VK_HOME, ctrl);
    }
    {
        TTimer t{"Page Down", grid};
        grid->Key(gui::VK_NEXT);
    }
    {
        TTimer t{"thumb dragged to the end", grid};
        grid->WMVScroll(gui::SB_THUMBPOSITION, unnumbered ? 4 : gui::GridScrollBarMax);
    }
    {
        TTimer t{"thumb dragged to the start", grid};
        grid->WMVScroll(gui::SB_THUMBPOSITION, 0);
    }
    {
        TTimer t{"scroll bar bottom", grid};
        grid->WMVScroll(gui::SB_BOTTOM, 0);
    }
    {
        TTimer t{"header click: ORDER BY B (query re-run)", grid};
        grid->SortByQueryOrder(2);
    }
    {
        // A header click as the mouse gives it, on the table's own order.
        grid->SortSettings()->SetShow(true);
        const gui::TRect header = grid->CellRect(2, 0);
        TTimer t{"header click through the mouse", grid};
        gui::sim::Click(grid, header.Left + 5, header.Top + 5);
    }
    const std::string csv = file + ".csv";
    {
        TTimer t{"CSV export of the whole table", grid};
        gridio::TGridFiles(*grid).SaveToCSV(csv, false);
    }
    std::filesystem::remove(csv);
    std::printf("  rows %d\n", grid->RowCount());
}

// Editing calls on the editable table: Down past the last record appends,
// typing and leaving posts it, Delete removes it (with the refresh of
// RefreshOnDelete).
void RunEdits(const std::string& file, int records)
{
    gui::TForm form(nullptr);
    form.SetBounds(0, 0, 640, 480);
    auto* table = new db::TSQLiteEditTable(&form);
    table->SetDatabaseFile(file);
    table->SetTableName("T");
    auto* source = new db::TDataSource(&form);
    source->SetDataSet(table);
    auto* grid = new TBenchGrid(&form);
    grid->SetParent(&form);
    grid->SetBounds(0, 0, 620, 460);
    grid->SetDataSource(source);
    grid->Navigation()->SetAppendOnArrowDown(true);
    grid->Navigation()->SetAllowDeleteRow(true);
    grid->SetRefreshOnDelete(true);
    form.Show();
    table->Open();
    std::printf("%d records, editable table:\n", records);
    grid->Key(gui::VK_END, gui::TShiftState{gui::TShiftStateItem::ssCtrl});
    {
        TTimer t{"Down past the last record (append)", grid};
        grid->Key(gui::VK_DOWN);
    }
    table->FieldByName("A")->SetAsString("new");
    {
        TTimer t{"Up (posts the new record)", grid};
        grid->Key(gui::VK_UP);
    }
    grid->Key(gui::VK_DOWN);
    {
        TTimer t{"Delete (RefreshOnDelete)", grid};
        grid->Key(gui::VK_DELETE);
    }
    std::printf("  rows %d, records %d\n", grid->RowCount(), table->RecordCount());
}

} // namespace dbex_grid_bench

int main(int, char**)
{
    using namespace dbex_grid_bench;
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    gridio::InstallGridIOHooks();
    const std::string dir = std::filesystem::temp_directory_path().string();
    for (int records : tectest::BenchSizes({10000, 100000})) {
        const std::string file = dir + "/dbexgrid-bench-" + std::to_string(::getpid()) + ".db";
        MakeTable(file, records);
        Run(file, records, false);
        Run(file, records, true);
        RunEdits(file, records);
        std::filesystem::remove(file);
    }
    return 0;
}
