// A chart of a million dashed curves: short ones in view, long ones that
// cross the view, and ones wholly outside it, each painted into a bitmap
// once.  Reports its times and never fails.  The quick mode paints ten
// thousand curves of each kind.
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "chart/PlotChart.h"
#include "platform/gui/Forms.h"
#include "tests/common/BenchMode.h"

using namespace chart;

namespace dash_bench {

double Seconds(std::chrono::steady_clock::time_point since)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

void Paint(TPlotChart& c, const char* what, int n)
{
    gui::TBitmap bmp(800, 600, gui::TPixelFormat::pf24bit);
    const auto t = std::chrono::steady_clock::now();
    c.CopyToBitmap(&bmp, false);
    std::printf("%d curves, %s: %.3f s\n", n, what, Seconds(t));
}

} // namespace dash_bench

int main(int argc, char** argv)
{
    using namespace dash_bench;
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    const int n = argc > 1 ? std::atoi(argv[1]) : tectest::QuickBench() ? 10000 : 1000000;
    auto form = std::make_unique<gui::TForm>(nullptr);
    form->SetBounds(0, 0, 840, 640);
    auto* c = new TPlotChart(form.get());
    c->SetParent(form.get());
    c->SetBounds(0, 0, 800, 600);
    c->SetSuppressPaint(true);
    c->SetRange(1, 0, 0, 1000, 1000);

    struct Shape {
        const char* what;
        double span, offset;
    } shapes[] = {{"short, in view", 20, 0}, {"long, across the view", 1e6, 0}, {"outside the view", 50, 5000}};
    for (gui::TPenStyle style : {gui::TPenStyle::psDash, gui::TPenStyle::psDot})
    for (int width : {1, 2, 3}) {
        c->SetPenStyle(style);
        c->SetLineWidth(static_cast<uint8_t>(width));
        for (const Shape& s : shapes) {
            c->ClearGraf();
            for (int i = 0; i < n; ++i) {
                const double x = s.offset + (i * 7919 % 1000), y = s.offset + (i * 104729 % 1000);
                c->MoveTo(x - s.span, y - s.span / 2);
                c->DrawTo(x + s.span, y + s.span / 3);
                c->DrawTo(x + s.span / 2, y + s.span);
            }
            char what[96];
            std::snprintf(what, sizeof what, "%s, %s, pen width %d", s.what,
                          style == gui::TPenStyle::psDash ? "dashed" : "dotted", width);
            Paint(*c, what, n);
        }
    }
    return 0;
}
