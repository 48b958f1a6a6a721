// The sorting grid over a memory data set of 100,000 rows: a screen
// painted, a page scrolled and a two-column sort.  Reports its times
// against the targets (10 ms a screen, 0.5 s a sort on one core) and never
// fails.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "dbgrids/UxDBSortGrid.h"
#include "platform/db/DataSet.h"
#include "platform/gui/Forms.h"
#include "tests/common/BenchMode.h"

int main(int, char**)
{
    using Clock = std::chrono::steady_clock;
    auto ms = [](Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); };
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    auto form = std::make_unique<gui::TForm>(nullptr);
    form->SetBounds(0, 0, 800, 600);
    auto* data = new db::TMemDataSet(form.get());
    data->AddFieldDef("CatNo", db::TFieldType::ftInteger);
    data->AddFieldDef("Saros", db::TFieldType::ftInteger);
    data->AddFieldDef("Gamma", db::TFieldType::ftFloat);
    data->AddFieldDef("Name", db::TFieldType::ftString, 20);
    // CatNo runs 0..99,999, Saros (i*7919)%180 falls in 0..179 and Gamma in -1..0.999, so row 1
    // gets Saros 179 and Gamma -0.963, and the sort meets many rows with equal Saros.
    for (int i = 0; i < 100000; ++i)
        data->AppendRecord({int64_t(i), int64_t((i * 7919) % 180), static_cast<long double>((i * 37) % 2000) / 1000 - 1,
                            std::string("eclipse ") + std::to_string(i)});
    data->Open();
    auto* source = new db::TDataSource(form.get());
    source->SetDataSet(data);
    auto* grid = new dbgrids::TUxDBSortGrid(form.get());
    grid->SetParent(form.get());
    grid->SetBounds(0, 0, 780, 580);
    grid->SetDataSource(source);
    grid->SetAlternateRowColor(0xE1E1E1);
    grid->SetSortWith(dbgrids::TSortWith::swFields);
    form->Show();

    auto t0 = Clock::now();
    const int screens = tectest::BenchSteps(20);
    for (int i = 0; i < screens; ++i) grid->GetImage();
    // The total is divided by the number of paints to give the mean for one screen.
    double screen = ms(Clock::now() - t0) / screens;

    t0 = Clock::now();
    const int pages = tectest::BenchSteps(20);
    for (int i = 0; i < pages; ++i) {
        // Moving by the visible row count is one page, and each move is followed by a paint, so
        // the mean covers scrolling plus repainting.
        data->MoveBy(grid->VisibleRowCount());
        grid->GetImage();
    }
    double page = ms(Clock::now() - t0) / pages;

    t0 = Clock::now();
    grid->Sort({{"Saros", true}, {"Gamma", false}});
    // Unlike the screen and page timings, the sort is timed without a paint afterwards.
    double sort = ms(Clock::now() - t0);

    std::printf("dbgrids grid benchmark, 100,000 rows:\n");
    std::printf("  a screen painted:     %8.2f ms (target 10 ms)\n", screen);
    std::printf("  a page scrolled:      %8.2f ms (target 10 ms)\n", page);
    // A false SortOK only appends "(not sorted)" to the line; the run still returns 0.
    std::printf("  a two-column sort:    %8.2f ms (target 500 ms)%s\n", sort, grid->SortOK() ? "" : " (not sorted)");
    return 0;
}
