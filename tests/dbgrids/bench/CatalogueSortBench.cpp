// The catalogue dialog sorting its lists by a title click: every column of
// the solar list and of the lunar list (all eclipses of the catalogue,
// about 12,000 rows each) clicked in turn, each click timed up to the
// repainted grid.  Reports the times against the target (well under 100 ms
// a click) and never fails.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "app/CatalogueDlgs.h"
#include "app/SEPaths.h"
#include "dbgrids/UxDBSortGrid.h"
#include "platform/gui/Forms.h"
#include "platform/gui/InputSim.h"
#include "tests/common/BenchMode.h"

int main(int, char**)
{
    using Clock = std::chrono::steady_clock;
    auto ms = [](Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); };
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    app::DatabaseFile = std::string(TEC_RUNTIME_DIR) + "/be.db";
    if (!std::filesystem::exists(app::DatabaseFile)) {
        std::printf("catalogue sort benchmark: no catalogue at %s\n", app::DatabaseFile.c_str());
        return 0;
    }
    auto dlg = std::make_unique<app::TCatalogueDlg>(nullptr);
    dlg->AfterConstruction();
    dlg->Show();
    gui::Application->ProcessMessages();
    std::printf("catalogue dialog, a title click sorts the list (target well under 100 ms):\n");
    for (auto page : tectest::BenchSizes({app::etSolarEclipse, app::etLunarEclipse})) {
        dlg->SetEventType(page);
        if (page == app::etLunarEclipse) {
            // Every lunar eclipse, the penumbral ones included.
            for (int i = 0; i < dlg->CGLEType->ButtonCount(); ++i) dlg->CGLEType->SetItemChecked(i, true);
            dlg->ApplyFilter();
        }
        gui::Application->ProcessMessages();
        dbgrids::TUxDBSortGrid* grid = page == app::etSolarEclipse ? dlg->SEGrid : dlg->LEGrid;
        const int rows = grid->DataSource()->DataSet()->RecordCount();
        double worst = 0, total = 0, painting = 0;
        int clicks = 0;
        // Each column twice (the second click of a column sorts it again).
        for (int round = 0; round < tectest::BenchSteps(2); ++round)
            for (int c = 0; c < grid->Columns()->Count(); ++c) {
                const gui::TRect title = grid->CellRect(grid->DataToRawColumn(c), 0);
                if (title.Right <= title.Left) continue;
                auto t0 = Clock::now();
                gui::sim::Click(grid, (title.Left + title.Right) / 2, (title.Top + title.Bottom) / 2);
                auto t1 = Clock::now();
                grid->GetImage();
                painting += ms(Clock::now() - t1);
                const double t = ms(Clock::now() - t0);
                worst = std::max(worst, t);
                total += t;
                ++clicks;
            }
        std::printf("  %s list, %6d rows: %2d clicks, mean %7.2f ms (painting %5.2f ms), worst %7.2f ms%s\n",
                    page == app::etSolarEclipse ? "solar" : "lunar", rows, clicks, clicks ? total / clicks : 0.0,
                    clicks ? painting / clicks : 0.0, worst, worst < 100 ? "" : "  (over the target)");
    }
    dlg.reset();
    return 0;
}
