// Measuring grid-cell markup: 10,000 short cells laid out per iteration, as a
// string grid does when it sizes its rows.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "htmltext/GrdHTMLE.h"
#include "platform/gui/Graphics.h"
#include "tests/common/BenchMode.h"

namespace {

// snprintf gets i twice for every shape; shapes with one %d or none ignore the extra arguments.
std::vector<std::string> Cells()
{
    const char* shapes[] = {
        "<b>%d</b> partial",
        "Total <font color=\"clRed\">%d</font>",
        "<i>%d</i>&nbsp;s",
        "<a href=\"saros:%d\">Saros %d</a>",
        "%d° 12' N<br><font size=\"1\">grey</font>",
        "no eclipse visible",
    };
    std::vector<std::string> out;
    for (int i = 0; i < 10000; ++i) {
        char buf[128];
        // i % 6 picks the shape, so cell 7 becomes "Total <font color=\"clRed\">7</font>".
        std::snprintf(buf, sizeof buf, shapes[i % 6], i, i);
        out.emplace_back(buf);
    }
    return out;
}

// Each cell is measured with HeightCheck in a 65535 by 65535 rectangle, so none of these short
// cells is wrapped or cut off.
void MeasureGridCells(benchmark::State& state)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    const std::vector<std::string> cells = Cells();
    gui::TBitmap bmp(200, 50);
    gui::TCanvas& c = *bmp.Canvas();
    c.Font()->SetName("Tahoma");
    c.Font()->SetHeight(-11);
    htmltext::TMarkupOptions o;
    o.HeightCheck = true;
    htmltext::TMarkupResult r;
    for (auto _ : state) {
        long total = 0;
        for (const std::string& s : cells) {
            htmltext::DrawMarkupText(htmltext::TMarkupDialect::mdGrid, c, s, gui::Rect(0, 0, 65535, 65535), o, r);
            // Summing the sizes and handing the total to DoNotOptimize keeps the layout calls from
            // being optimised away.
            total += r.XSize + r.YSize;
        }
        benchmark::DoNotOptimize(total);
    }
    // Counting cells as items makes the reported rate cells per second.
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(cells.size()));
}
TEC_BENCHMARK(MeasureGridCells)->Unit(benchmark::kMillisecond);

// One long markup text of 10,000 lines, as a label or panel showing a whole
// eclipse list would hold: measured (auto size), drawn into a window-sized
// bitmap, hit-tested at its last line, and converted to plain text.
std::string LongText()
{
    // Each of the 10,000 lines ends in <br> and holds a bold number, a red number i % 180, a link
    // and an entity.
    std::string s;
    for (int i = 0; i < 10000; ++i) {
        char buf[256];
        std::snprintf(buf, sizeof buf,
                      "Eclipse <b>%d</b> of saros <font color=\"clRed\">%d</font> "
                      "<a href=\"e%d\">details</a> &amp; more words to wrap here<br>",
                      i, i % 180, i);
        s += buf;
    }
    return s;
}

// Shared body of the three long-text benchmarks, which differ only in the HeightCheck and
// HotSpotCheck of the options used in the timed loop.
void LongTextRun(benchmark::State& state, bool heightCheck, bool hotSpot)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    const std::string text = LongText();
    gui::TBitmap bmp(400, 600);
    gui::TCanvas& c = *bmp.Canvas();
    c.Font()->SetName("Tahoma");
    c.Font()->SetHeight(-11);
    htmltext::TMarkupOptions o;
    o.HeightCheck = heightCheck;
    o.HotSpotCheck = hotSpot;
    htmltext::TMarkupResult r;
    // First the height, so that the drawing rectangle holds every line.
    htmltext::TMarkupOptions m;
    m.HeightCheck = true;
    htmltext::DrawMarkupText(htmltext::TMarkupDialect::mdPanel, c, text, gui::Rect(0, 0, 400, 600), m, r);
    const int height = r.YSize;
    o.PointX = 20;
    // Five pixels above the measured bottom lies on the last line, where the hot-spot run tests
    // the point.
    o.PointY = height - 5;
    for (auto _ : state) {
        htmltext::DrawMarkupText(htmltext::TMarkupDialect::mdPanel, c, text, gui::Rect(0, 0, 400, height), o, r);
        benchmark::DoNotOptimize(r.YSize);
    }
    // Reports laid-out lines, wrapped ones included, as the height over the height of "gh": a
    // height of 130000 with 13-pixel text reports 10000.
    state.counters["lines"] = static_cast<double>(height) / c.TextHeight("gh");
}
void LongTextMeasure(benchmark::State& s) { LongTextRun(s, true, false); }
void LongTextDraw(benchmark::State& s) { LongTextRun(s, false, false); }
void LongTextHotSpot(benchmark::State& s) { LongTextRun(s, false, true); }
TEC_BENCHMARK(LongTextMeasure)->Unit(benchmark::kMillisecond);
TEC_BENCHMARK(LongTextDraw)->Unit(benchmark::kMillisecond);
TEC_BENCHMARK(LongTextHotSpot)->Unit(benchmark::kMillisecond);

// The text is built once, outside the timing. Each iteration strips it to plain text, tags every
// "saros" in any case with <hi> and removes those tags again.
void LongTextUtilities(benchmark::State& state)
{
    const std::string text = LongText();
    for (auto _ : state) {
        std::string plain = htmltext::MarkupToPlainText(htmltext::TMarkupDialect::mdPanel, text);
        std::string marked = htmltext::InsertTagAroundMatches(htmltext::TMarkupDialect::mdPanel, text, "saros",
                                                              "hi", false);
        std::string back = htmltext::RemoveTagPairs(htmltext::TMarkupDialect::mdPanel, marked, "hi");
        benchmark::DoNotOptimize(plain.size() + back.size());
    }
}
TEC_BENCHMARK(LongTextUtilities)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
