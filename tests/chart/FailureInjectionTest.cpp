// The chart's drawing events raising on their 1st, 2nd, ... call during a
// whole paint: the fault reaches the caller, the chart keeps its ranges and
// items, and the next paint gives the same picture as a clean one and fires
// the event again.  The events come from the table beside this file,
// checked against the headers.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>

#include "chart/PlotChart.h"
#include "platform/gui/Forms.h"
#include "platform/rtl/Destruction.h"
#include "tests/common/FailureInjection.h"

using namespace chart;
using tectest::TFaultPlan;
using tectest::TInjectionCase;

namespace {

struct ChartRig {
    std::unique_ptr<gui::TForm> form = std::make_unique<gui::TForm>(nullptr);
    TPlotChart* chart;
    ChartRig()
    {
        form->SetBounds(0, 0, 340, 260);
        chart = new TPlotChart(form.get());
        chart->SetParent(form.get());
        chart->SetBounds(0, 0, 300, 220);
        chart->SetAutoRedraw(false);
        chart->Scale1X()->SetRangeLow(0);
        chart->Scale1X()->SetRangeHigh(100);
        chart->Scale1Y()->SetRangeLow(0);
        chart->Scale1Y()->SetRangeHigh(10);
        chart->SetActiveLayer(1);
        chart->ClearGraf();
        chart->SetDataColor(gui::clRed);
        chart->MoveTo(0, 0);
        for (int i = 1; i <= 300; ++i) chart->DrawTo(i / 3.0, (i % 20) / 2.0);
    }
    // The chart's model and its last picture (a failed paint may leave its
    // picture half drawn: the next paint must give the clean one).
    std::string State()
    {
        uint64_t hash = 1469598103934665603ull;
        gui::TBitmap* bmp = chart->ChartBmp();
        for (int y = 0; y < bmp->Height(); y += 2)
            for (int x = 0; x < bmp->Width(); x += 2) hash = (hash ^ bmp->Canvas()->Pixels(x, y)) * 1099511628211ull;
        return "x=" + std::to_string(chart->Scale1X()->RangeLow()) + ".." + std::to_string(chart->Scale1X()->RangeHigh()) +
               " suppress=" + std::to_string(chart->SuppressPaint()) + " picture=" + std::to_string(hash);
    }
};

TInjectionCase<ChartRig> Case(std::string event, std::function<void(ChartRig&, TFaultPlan&)> arm)
{
    TInjectionCase<ChartRig> c;
    c.Class = "TCustomPlotChart";
    c.Event = std::move(event);
    c.Operation = "paint";
    c.Make = [] { return std::make_unique<ChartRig>(); };
    c.Arm = std::move(arm);
    c.Run = [](ChartRig& r) { r.chart->ShowGraf(); };
    c.State = [](ChartRig& r) { return r.State(); };
    c.KeepsPartialResult = true;
    c.MaxInjections = 6;
    return c;
}

std::vector<TInjectionCase<ChartRig>> ChartCases()
{
    return {
        Case("OnScalesRendered", [](ChartRig& r, TFaultPlan& p) { r.chart->OnScalesRendered = p.Handler(); }),
        Case("OnScaleTickDrawn", [](ChartRig& r, TFaultPlan& p) { r.chart->OnScaleTickDrawn = p.Handler(); }),
        Case("OnBeforeRenderData", [](ChartRig& r, TFaultPlan& p) { r.chart->OnBeforeRenderData = p.Handler(); }),
        Case("OnDataRendered", [](ChartRig& r, TFaultPlan& p) { r.chart->OnDataRendered = p.Handler(); }),
        Case("OnPolylineDrawn", [](ChartRig& r, TFaultPlan& p) { r.chart->OnPolylineDrawn = p.Handler(); }),
    };
}

} // namespace

TEST(ChartFailureInjection, PaintWithRaisingEvents)
{
    for (const auto& c : ChartCases()) {
        SCOPED_TRACE(c.Event);
        for (const auto& p : tectest::RunInjection(c).Problems) ADD_FAILURE() << p;
    }
}

TEST(ChartFailureInjection, EventTableMatchesTheHeaders)
{
    std::set<std::pair<std::string, std::string>> driven;
    for (const auto& c : ChartCases()) driven.insert({c.Class, c.Event});
    const std::string src = TEC_SOURCE_DIR;
    for (const auto& p : tectest::CheckEventTable(src + "/chart", src + "/tests/chart/failure_events.txt", driven))
        ADD_FAILURE() << p;
}

namespace {

// A chart of 400,000 line pieces in 8,000 colours on a form of its own:
// its draw takes long enough to let the message loop run on the way.
struct LargeChartRig {
    gui::TForm* form = new gui::TForm(nullptr);
    TPlotChart* chart = new TPlotChart(form);
    LargeChartRig()
    {
        form->SetBounds(0, 0, 640, 480);
        chart->SetParent(form);
        chart->SetBounds(0, 0, 600, 440);
        chart->SetAutoRedraw(false);
        chart->Scale1X()->SetRangeLow(0);
        chart->Scale1X()->SetRangeHigh(1000);
        chart->Scale1Y()->SetRangeLow(0);
        chart->Scale1Y()->SetRangeHigh(1000);
        chart->SetActiveLayer(1);
        chart->ClearGraf();
        chart->MoveTo(0, 0);
        uint32_t seed = 7;
        for (int i = 0; i < 400000; ++i) {
            seed = seed * 1103515245u + 12345u;
            if (i % 50 == 0) chart->SetDataColor(static_cast<gui::TColor>(i & 0xffffff));
            chart->DrawTo((seed >> 8) % 1000, (seed >> 4) % 1000);
        }
        form->Show();
        chart->SetAutoRedraw(true);
    }
    ~LargeChartRig() { delete form; }
};

} // namespace

// The chart's window closed (released) while a long draw lets the message
// loop run: the draw stops without touching the freed chart or the canvas
// it drew on (the sanitizers see it); an export so stopped fails with an
// error instead of handing out a half picture.
TEST(ChartFailureInjection, TheWindowReleasedDuringALongDrawLeavesNothingDangling)
{
    const std::vector<std::pair<const char*, std::function<void(TPlotChart&)>>> draws = {
        {"show the data", [](TPlotChart& c) { c.ShowGraf(); }},
        {"paint", [](TPlotChart& c) { c.Repaint(); }},
        {"copy to a bitmap",
         [](TPlotChart& c) {
             gui::TBitmap bmp(600, 440, gui::TPixelFormat::pf24bit);
             c.CopyToBitmap(&bmp, false);
         }},
    };
    for (const auto& [name, draw] : draws) {
        SCOPED_TRACE(name);
        auto r = std::make_unique<LargeChartRig>();
        gui::Application->ProcessMessages();
        int calls = 0;
        gui::TForm* form = r->form;
        r->chart->OnPolylineDrawn = [&calls, form](int) {
            if (++calls == 1) form->Release();
        };
        const rtl::TFreeWatch chart(r->chart);
        try {
            draw(*r->chart);
        } catch (const std::exception&) {
            // An export stopped this way fails; a paint stops quietly.
        }
        gui::Application->ProcessMessages();
        EXPECT_TRUE(chart.Gone()) << "the window was not released";
        if (chart.Gone()) r->form = nullptr;
        r.reset();
    }
}

// A program waiting in MouseBox while a message frees the chart's window
// gets False, and the wait touches nothing of the freed chart (the
// sanitizers see it).
TEST(ChartFailureInjection, TheWindowReleasedWhileAMouseBoxWaitsEndsTheWait)
{
    auto r = std::make_unique<ChartRig>();
    gui::TForm* form = r->form.release();
    const rtl::TFreeWatch chart(r->chart);
    gui::QueueInMainThread([form] { form->Release(); });
    double xLo = -1, yLo = -1, xHi = -1, yHi = -1;
    EXPECT_FALSE(r->chart->MouseBox(xLo, yLo, xHi, yHi));
    gui::Application->ProcessMessages();
    EXPECT_TRUE(chart.Gone());
    EXPECT_EQ(xLo, -1);
}

// OnPolylineDrawn adding points while the chart draws (a live chart) moves
// the chart's item store: the draw goes on over the points added too, as
// the next draw does.
TEST(ChartFailureInjection, APolylineHandlerAddingPointsDuringTheDraw)
{
    ChartRig r;
    // A short line, then marks: drawing a mark ends the line first.
    r.chart->ClearGraf();
    r.chart->MoveTo(0, 0);
    for (int i = 1; i < 20; ++i) r.chart->DrawTo(i, i % 7);
    for (int i = 0; i < 20; ++i) r.chart->MarkAt(i * 3, 5, 3);
    r.chart->DrawTo(90, 9);
    r.form->Show();
    const int before = r.chart->NumItems();
    int calls = 0;
    r.chart->OnPolylineDrawn = [&](int) {
        if (++calls > 1) return;
        for (int k = 0; k < 5000; ++k) r.chart->DrawTo(k % 100, k % 10);
    };
    r.chart->SetAutoRedraw(true);
    r.chart->ShowGraf();
    EXPECT_GE(calls, 1);
    EXPECT_EQ(r.chart->NumItems(), before + 5000);
    const std::string drawn = r.State();
    r.chart->ShowGraf();
    EXPECT_EQ(r.State(), drawn) << "the first draw left out the points added";
}
