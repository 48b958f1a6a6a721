// A chart of 1,000,000 filled-circle marks: one paint of the whole view,
// one of a view showing a tenth of them, and pan steps across that view;
// then the calls that walk every item: automatic range, nearest item,
// a copy to a bitmap, saving and loading the data file, and removal by
// class.  Reports its times and never fails.
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>

#include "chart/PlotChart.h"
#include "platform/gui/Forms.h"
#include "platform/gui/InputSim.h"
#include "tests/common/BenchMode.h"

using namespace chart;

namespace marks_bench {

double Seconds(std::chrono::steady_clock::time_point since)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

} // namespace marks_bench

int main(int, char**)
{
    using namespace marks_bench;
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    const int n = tectest::BenchSize(1000000, 10000);
    auto form = std::make_unique<gui::TForm>(nullptr);
    form->SetBounds(0, 0, 840, 640);
    auto* c = new TPlotChart(form.get());
    c->SetParent(form.get());
    c->SetBounds(0, 0, 800, 600);
    form->Show();
    c->SetSuppressPaint(true);
    c->SetRange(1, 0, -1.2, 1000, 1.2);
    for (int i = 0; i < n; ++i) {
        const double x = 1000.0 * i / n;
        c->MarkAt(x, std::sin(x * 0.05) + 0.1 * std::sin(i * 0.37), 24);
    }
    auto t = std::chrono::steady_clock::now();
    c->SetSuppressPaint(false);   // paints
    std::printf("%d marks, whole view, one paint: %.3f s\n", n, Seconds(t));

    t = std::chrono::steady_clock::now();
    c->SetRange(1, 450, -1.2, 550, 1.2);   // paints
    std::printf("%d marks, a tenth in view, one paint: %.3f s\n", n, Seconds(t));

    c->SetMouseAction(TMouseActMode::maPanHoriz);
    gui::sim::MouseDown(c, gui::TMouseButton::mbLeft, 400, 300);
    gui::sim::MouseMove(c, 400, 300);
    const int steps = tectest::BenchSteps(10);
    t = std::chrono::steady_clock::now();
    for (int i = 1; i <= steps; ++i) gui::sim::MouseMove(c, 400 + 10 * i, 300);
    std::printf("%d marks, a tenth in view, pan step: %.3f s\n", n, Seconds(t) / steps);
    gui::sim::MouseUp(c, gui::TMouseButton::mbLeft, 400 + 10 * steps, 300);

    t = std::chrono::steady_clock::now();
    c->AutoRange(1, 5);   // paints
    std::printf("%d marks, automatic range and paint: %.3f s\n", n, Seconds(t));

    double dist = 0;
    t = std::chrono::steady_clock::now();
    const int nearest = c->FindNearestItemScreen(500, 0.5, TrcItem::tkMarkAt, 0, dist);
    std::printf("%d marks, nearest item (%d): %.3f s\n", n, nearest, Seconds(t));

    gui::TBitmap bmp(800, 600, gui::TPixelFormat::pf24bit);
    t = std::chrono::steady_clock::now();
    c->CopyToBitmap(&bmp, false);
    std::printf("%d marks, copy to a bitmap: %.3f s\n", n, Seconds(t));

    const std::string file = (std::filesystem::temp_directory_path() / "chart-marks-bench.dat").string();
    t = std::chrono::steady_clock::now();
    c->SaveData(file);
    std::printf("%d marks, SaveData: %.3f s\n", n, Seconds(t));
    t = std::chrono::steady_clock::now();
    c->LoadData(file, false);   // paints
    std::printf("%d marks, LoadData and paint: %.3f s\n", c->NumItems(), Seconds(t));
    std::filesystem::remove(file);

    t = std::chrono::steady_clock::now();
    const int removed = c->RemoveItemsByClass(0);
    std::printf("%d marks, RemoveItemsByClass (%d removed): %.3f s\n", n, removed, Seconds(t));
    return 0;
}
