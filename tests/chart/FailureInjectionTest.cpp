// The chart's drawing events raising on their 1st, 2nd, ... call during a
// whole paint: the fault reaches the caller, the chart keeps its ranges and
// items, and the next paint gives the same picture as a clean one and fires
// the event again.  The events come from the table beside this file,
// checked against the headers.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "chart/PlotChart.h"
#include "platform/gui/Forms.h"
#include "platform/gui/InputSim.h"
#include "platform/gui/Printers.h"
#include "platform/rtl/Destruction.h"
#include "tests/common/AppErrorTrap.h"
#include "tests/common/FailureInjection.h"
#include "tests/common/FaultProbes.h"
#include "tests/common/TestEnv.h"
#include "tests/common/TestPaths.h"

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

// A shown 470 x 260 chart (plot from x 50 to 450, y 20 to 220) with a
// line, a cross-hair and a text label, under the mouse.  A fault of a mouse
// message goes to the application's handler.
struct MouseRig {
    tectest::TAppErrorTrap errors;
    std::unique_ptr<gui::TForm> form = std::make_unique<gui::TForm>(nullptr);
    TPlotChart* chart;
    MouseRig()
    {
        form->SetBounds(0, 0, 500, 300);
        chart = new TPlotChart(form.get());
        chart->SetParent(form.get());
        chart->SetBounds(0, 0, 470, 260);
        form->Show();
        chart->SetActiveLayer(1);
        chart->MoveTo(0, 0);
        for (int i = 1; i <= 40; ++i) chart->DrawTo(i / 4.0, (i % 8) + 1);
        chart->CrossHairSetup(1, gui::clBlue, TCrossHMode::chVert, gui::TPenStyle::psSolid, 1);
        chart->AddTextLabel(300, 60, gui::clBlack, "peak", 0);
        Reset();
    }
    ~MouseRig()
    {
        if (chart) gui::sim::MouseUp(chart, gui::TMouseButton::mbLeft, 0, 0);
    }
    void Reset()
    {
        chart->SetRange(1, 0, 0, 10, 10);
        chart->CrossHairSetPos(1, 2.5, 5);
        chart->TextLabel(1)->SetPosX(300);
        chart->TextLabel(1)->SetPosY(60);
        chart->ShowGraf();
    }
    void Drag(TMouseActMode action, gui::TPoint from, gui::TPoint to)
    {
        chart->SetMouseAction(action);
        // Each step only while the chart is there: a handler may free it.
        const gui::TShiftState left{gui::TShiftStateItem::ssLeft};
        if (chart) gui::sim::MouseDown(chart, gui::TMouseButton::mbLeft, from.X, from.Y);
        if (chart) gui::sim::MouseMove(chart, from.X, from.Y, left);
        if (chart) gui::sim::MouseMove(chart, (from.X + to.X) / 2, (from.Y + to.Y) / 2, left);
        if (chart) gui::sim::MouseMove(chart, to.X, to.Y, left);
        if (chart) gui::sim::MouseUp(chart, gui::TMouseButton::mbLeft, to.X, to.Y);
        gui::Application->ProcessMessages();
    }
    // The ranges, the cross-hair and the label, and the chart's picture:
    // a picture of the ranges before with the ranges after is half.
    std::string State()
    {
        const auto* x = chart->Scale1X();
        const auto* y = chart->Scale1Y();
        uint64_t hash = 1469598103934665603ull;
        gui::TBitmap* bmp = chart->ChartBmp();
        for (int py = 0; py < bmp->Height(); py += 2)
            for (int px = 0; px < bmp->Width(); px += 2) hash = (hash ^ bmp->Canvas()->Pixels(px, py)) * 1099511628211ull;
        return "x=" + std::to_string(x->RangeLow()) + ".." + std::to_string(x->RangeHigh()) +
               " y=" + std::to_string(y->RangeLow()) + ".." + std::to_string(y->RangeHigh()) +
               " cross=" + std::to_string(chart->CrossHair(1)->PosX()) + " label=" +
               std::to_string(chart->TextLabel(1)->PosX()) + "," + std::to_string(chart->TextLabel(1)->PosY()) +
               " zoom=" + std::to_string(static_cast<int>(chart->ZoomState())) +
               " suppress=" + std::to_string(chart->SuppressPaint()) + " picture=" + std::to_string(hash);
    }
};

TInjectionCase<MouseRig> MouseCase(std::string event, std::string operation,
                                   std::function<void(MouseRig&, TFaultPlan&)> arm, std::function<void(MouseRig&)> run)
{
    auto c = tectest::MakeCase<MouseRig>("TCustomPlotChart", std::move(event), std::move(operation), std::move(arm),
                                         std::move(run), [](MouseRig& r) { r.Reset(); });
    c.Paint = [](MouseRig& r) { r.form->GetFormImage(); };
    c.ErrorPath = [](MouseRig& r) { return r.errors.Take(); };
    c.MaxInjections = 6;
    return c;
}

std::vector<TInjectionCase<MouseRig>> MouseCases()
{
    auto drag = [](TMouseActMode action, gui::TPoint from, gui::TPoint to) {
        return [=](MouseRig& r) { r.Drag(action, from, to); };
    };
    auto onZoomPan = [](MouseRig& r, TFaultPlan& p) { r.chart->OnZoomPan = p.Handler(); };
    // A raising release of a window drag cancels the window: one left open
    // would be finished by the next plain click, from the old anchor.
    auto onMouseUp = [](MouseRig& r, TFaultPlan& p) { r.chart->OnMouseUp = p.Handler(); };
    return {
        MouseCase("OnMouseUp", "zoom to a window", onMouseUp, drag(TMouseActMode::maZoomWind, {150, 70}, {250, 170})),
        MouseCase("OnMouseUp", "draw a rubber band", onMouseUp, drag(TMouseActMode::maRubberBand, {150, 70}, {250, 170})),
        MouseCase("OnMouseUp", "pan by dragging", onMouseUp, drag(TMouseActMode::maPan, {200, 100}, {240, 140})),
        MouseCase("OnZoomPan", "pan by dragging", onZoomPan, drag(TMouseActMode::maPan, {200, 100}, {240, 140})),
        MouseCase("OnZoomPan", "zoom by dragging", onZoomPan, drag(TMouseActMode::maZoomDrag, {200, 100}, {247, 100})),
        MouseCase("OnZoomPan", "zoom to a window", onZoomPan, drag(TMouseActMode::maZoomWind, {150, 70}, {250, 170})),
        MouseCase("OnRubberBand", "draw a rubber band",
                  [](MouseRig& r, TFaultPlan& p) { r.chart->OnRubberBand = p.Handler(); },
                  drag(TMouseActMode::maRubberBand, {150, 70}, {250, 170})),
        MouseCase("OnCrossHairMove", "drag the cross-hair",
                  [](MouseRig& r, TFaultPlan& p) { r.chart->OnCrossHairMove = p.Handler(); },
                  drag(TMouseActMode::maDragCrossH, {152, 120}, {230, 120})),
        MouseCase("OnTextLabelMove", "drag the text label",
                  [](MouseRig& r, TFaultPlan& p) { r.chart->OnTextLabelMove = p.Handler(); },
                  drag(TMouseActMode::maDragLabel, {300, 60}, {340, 90})),
        MouseCase("OnMouseMoveInChart", "move the mouse over the chart",
                  [](MouseRig& r, TFaultPlan& p) { r.chart->OnMouseMoveInChart = p.Handler(); },
                  [](MouseRig& r) {
                      gui::sim::MouseMove(r.chart, 20, 20);
                      gui::sim::MouseMove(r.chart, 200, 100);
                      gui::sim::MouseMove(r.chart, 460, 250);
                  }),
    };
}


// Every event a caller may handle on the chart, its control's mouse events
// included, each with a probe (the freeing mode below frees on one of them).
using ChartEventRow = tectest::TEventRow<TCustomPlotChart>;
#define CHART_EVENT(name) TEC_EVENT(TCustomPlotChart, name)
const std::vector<ChartEventRow>& ChartEventProbes()
{
    static const std::vector<ChartEventRow> table = {
        CHART_EVENT(OnZoomPan),          CHART_EVENT(OnRubberBand),        CHART_EVENT(OnCrossHairMove),
        CHART_EVENT(OnTextLabelMove),    CHART_EVENT(OnMouseMoveInChart),  CHART_EVENT(OnBeforeRenderData),
        CHART_EVENT(OnDataRendered),     CHART_EVENT(OnPolylineDrawn),     CHART_EVENT(OnScaleTickDrawn),
        CHART_EVENT(OnScalesRendered),   CHART_EVENT(OnMouseDown),         CHART_EVENT(OnMouseMove),
        CHART_EVENT(OnMouseUp),          CHART_EVENT(OnClick),             CHART_EVENT(OnDblClick),
    };
    return table;
}
#undef CHART_EVENT

// A drag with every mouse action, starting on the cross-hair or the label
// where the action moves one.
struct TGesture {
    TMouseActMode Action;
    gui::TPoint From, To;
};

std::vector<TGesture> Gestures()
{
    std::vector<TGesture> all;
    for (int a = 0; a <= static_cast<int>(TMouseActMode::maRotZOnly); ++a) {
        const auto action = static_cast<TMouseActMode>(a);
        if (action == TMouseActMode::maDragCrossH) all.push_back({action, {152, 120}, {230, 120}});
        else if (action == TMouseActMode::maDragLabel) all.push_back({action, {300, 60}, {340, 90}});
        else all.push_back({action, {150, 70}, {250, 170}});
    }
    return all;
}

// The events a plain paint fires: a caller frees no chart from those.
std::set<std::string> PaintEvents()
{
    tectest::TProbeSet<TCustomPlotChart> probes(ChartEventProbes());
    MouseRig r;
    probes.Wrap(*r.chart, ChartEventProbes());
    r.chart->ShowGraf();
    r.form->GetFormImage();
    std::set<std::string> paint;
    for (const auto& [event, calls] : probes.Calls()) paint.insert(event);
    return paint;
}

} // namespace

// Every gesture's events answered by freeing the chart (its window closed)
// on their first, second and last call: the chart touches nothing of itself
// afterwards (run under the sanitizers), nothing raises, the form paints.
TEST(ChartFailureInjection, AHandlerFreeingTheChartDuringAGestureLeavesNothingDangling)
{
    // The probes cover every event the chart declares.
    std::set<std::string> probed;
    for (const auto& row : ChartEventProbes()) probed.insert(row.Name);
    for (const auto& name : tectest::EventNames({std::string(TEC_SOURCE_DIR) + "/chart/PlotChart.h"}, {"TCustomPlotChart"}))
        EXPECT_TRUE(probed.count(name)) << name;
    const std::set<std::string> paint = PaintEvents();
    for (const TGesture& g : Gestures()) {
        std::map<std::string, int> fired;
        {
            tectest::TProbeSet<TCustomPlotChart> probes(ChartEventProbes());
            MouseRig r;
            probes.Wrap(*r.chart, ChartEventProbes());
            r.Drag(g.Action, g.From, g.To);
            fired = probes.Calls();
        }
        for (const auto& [event, calls] : fired) {
            if (paint.count(event)) continue;
            for (int at : tectest::RaisePoints(calls)) {
                SCOPED_TRACE("action " + std::to_string(static_cast<int>(g.Action)) + ": " + event + " freeing on call " +
                             std::to_string(at));
                tectest::TProbeSet<TCustomPlotChart> probes(ChartEventProbes());
                MouseRig r;
                probes.Wrap(*r.chart, ChartEventProbes());
                for (auto& probe : probes.Probes)
                    if (probe.Name == event) {
                        probe.FreeAt = at;
                        probe.Free = [&r] {
                            TPlotChart* chart = r.chart;
                            r.chart = nullptr;
                            delete chart;
                        };
                    }
                EXPECT_NO_THROW(r.Drag(g.Action, g.From, g.To));
                EXPECT_EQ(r.chart, nullptr) << "the event was not called again";
                EXPECT_FALSE(r.errors.Take());
                r.form->GetFormImage();
            }
        }
    }
}

TEST(ChartFailureInjection, MouseGesturesWithRaisingEvents)
{
    for (const auto& c : MouseCases()) {
        SCOPED_TRACE(c.Event + " / " + c.Operation);
        for (const auto& p : tectest::RunInjection(c).Problems) ADD_FAILURE() << p;
    }
}

TEST(ChartFailureInjection, PaintWithRaisingEvents)
{
    for (const auto& c : ChartCases()) {
        SCOPED_TRACE(c.Event);
        for (const auto& p : tectest::RunInjection(c).Problems) ADD_FAILURE() << p;
    }
}

// A black-and-white print, whole or stopped by a caller's render handler,
// leaves nothing of the printer's sizes behind: a later black-and-white
// bitmap export is the picture of a chart never printed.  A stopped print
// is aborted: the file printed before stays, byte for byte.
TEST(ChartFailureInjection, ABitmapExportAfterAPrintIsTheUnprintedPicture)
{
    auto printer = std::make_unique<gui::TPrinter>();
    const std::string pdf = (tectest::ScratchDir("chart-print-failure") / "print.pdf").string();
    const std::string earlier = "%PDF earlier print\n%%EOF\n";
    printer->SetOutputFileName(pdf);
    printer->SetResolution(150);
    auto previous = gui::SetPrinter(std::move(printer));
    const auto exported = [](ChartRig& r) {
        gui::TBitmap b;
        r.chart->CopyToBitmap(&b, true);
        std::vector<gui::TColor> pixels;
        for (int y = 0; y < b.Height(); ++y)
            for (int x = 0; x < b.Width(); ++x) pixels.push_back(b.Canvas()->Pixels(x, y));
        return pixels;
    };
    std::vector<gui::TColor> unprinted;
    {
        ChartRig r;
        unprinted = exported(r);
    }
    struct Row {
        const char* Name;
        std::function<void(ChartRig&)> Arm;
    };
    const auto raise = [](auto&&...) { throw std::runtime_error("injected fault"); };
    // A tick handler raising at its k-th call: inside the drawn page.
    const auto raiseAt = [](int k) {
        return [k, calls = std::make_shared<int>(0)](auto&&...) {
            if (++*calls == k) throw std::runtime_error("injected fault");
        };
    };
    const Row rows[] = {
        {"whole print", [](ChartRig&) {}},
        {"OnScalesRendered raising", [&](ChartRig& r) { r.chart->OnScalesRendered = raise; }},
        {"OnScaleTickDrawn raising", [&](ChartRig& r) { r.chart->OnScaleTickDrawn = raise; }},
        {"OnScaleTickDrawn raising at its 3rd call", [&](ChartRig& r) { r.chart->OnScaleTickDrawn = raiseAt(3); }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.Name);
        ChartRig r;
        row.Arm(r);
        tectest::WriteText(pdf, earlier);
        bool threw = false;
        try {
            r.chart->PrintIt(1, true);
        } catch (const std::runtime_error&) {
            threw = true;
        }
        const std::string now = tectest::ReadText(pdf);
        if (threw) EXPECT_TRUE(now == earlier) << "a stopped print replaced the file with " << now.size() << " bytes";
        else EXPECT_TRUE(now.rfind("%PDF-", 0) == 0 && now.find("%%EOF") != std::string::npos);
        r.chart->OnScalesRendered = nullptr;
        r.chart->OnScaleTickDrawn = nullptr;
        EXPECT_FALSE(gui::Printer()->Printing());
        EXPECT_TRUE(exported(r) == unprinted) << "the export differs from an unprinted chart's";
    }
    gui::SetPrinter(std::move(previous));
}

TEST(ChartFailureInjection, EventTableMatchesTheHeaders)
{
    std::set<std::pair<std::string, std::string>> driven;
    for (const auto& c : ChartCases()) driven.insert({c.Class, c.Event});
    tectest::AddDriven(driven, MouseCases());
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

// A handler of one chart's paint closing another chart (freeing it) while
// the toolkit repaints both: the toolkit goes on walking the widgets of that
// repaint, so the freed chart's widget stays until the repaint is over, and
// goes then (the sanitizers see a read of a freed widget).
TEST(ChartFailureInjection, AChartFreedByAnotherChartsPaintHandlerKeepsItsWidgetUntilThePaintEnds)
{
    gui::TForm form(nullptr);
    form.SetBounds(0, 0, 840, 340);
    auto* painted = new TPlotChart(&form);
    painted->SetParent(&form);
    painted->SetBounds(0, 0, 400, 300);
    TPlotChart* freed = new TPlotChart(&form);
    freed->SetParent(&form);
    freed->SetBounds(400, 0, 400, 300);
    form.Show();
    gui::Application->ProcessMessages();
    gui::sim::TNativeWindowWatch window(freed);
    ASSERT_TRUE(window.Alive());
    int calls = 0;
    bool keptDuringThePaint = false;
    painted->OnBeforeRenderData = [&](rtl::TObject*, gui::TCanvas*&, int, int) {
        if (calls++) return;
        delete freed;
        freed = nullptr;
        keptDuringThePaint = window.Alive();
    };
    painted->Invalidate();
    freed->Invalidate();
    gui::Application->ProcessMessages();
    ASSERT_GT(calls, 0) << "the repaint did not paint the chart";
    EXPECT_TRUE(keptDuringThePaint);
    gui::Application->ProcessMessages();
    EXPECT_FALSE(window.Alive()) << "the freed chart's window is never destroyed";
    EXPECT_EQ(form.ControlCount(), 1);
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

// A release whose OnMouseUp raises while a program waits in MouseBox
// cancels the box: the wait answers no box, and a later plain click does
// not finish one from the old first corner.
TEST(ChartFailureInjection, ARaisingReleaseCancelsTheMouseBoxItWouldEnd)
{
    MouseRig r;
    int calls = 0;
    r.chart->OnMouseUp = [&](auto&&...) {
        if (++calls == 1) throw tectest::TInjectedFault(calls);
    };
    TPlotChart* chart = r.chart;
    gui::QueueInMainThread([chart] {
        gui::sim::MouseDown(chart, gui::TMouseButton::mbLeft, 150, 70);
        gui::sim::MouseMove(chart, 250, 170, {gui::TShiftStateItem::ssLeft});
        gui::sim::MouseUp(chart, gui::TMouseButton::mbLeft, 250, 170);
    });
    gui::QueueInMainThread([chart] {
        gui::sim::MouseDown(chart, gui::TMouseButton::mbLeft, 300, 200);
        gui::sim::MouseUp(chart, gui::TMouseButton::mbLeft, 300, 200);
    });
    double xLo = -1, yLo = -1, xHi = -1, yHi = -1;
    EXPECT_FALSE(r.chart->MouseBox(xLo, yLo, xHi, yHi));
    gui::Application->ProcessMessages();
    EXPECT_TRUE(r.errors.Take());
    EXPECT_EQ(xLo, -1);
    EXPECT_EQ(r.chart->ZoomState(), TZoomState::zsNormal);
}

// A drag whose release handler raises keeps its new range as the latest
// entry of the zoom history: going back to entry 0 stays where the drag left.
TEST(ChartFailureInjection, ARaisingReleaseKeepsTheDragsRangeInTheZoomHistory)
{
    for (const TMouseActMode action : {TMouseActMode::maPan, TMouseActMode::maZoomDrag}) {
        SCOPED_TRACE(static_cast<int>(action));
        MouseRig r;
        r.chart->ClearZoomHistory();
        int calls = 0;
        r.chart->OnMouseUp = [&](auto&&...) {
            if (++calls == 1) throw tectest::TInjectedFault(calls);
        };
        r.Drag(action, {200, 100}, {240, 140});
        EXPECT_TRUE(r.errors.Take());
        const std::string dragged = r.State();
        r.chart->ZoomHistory(0);
        EXPECT_EQ(r.State(), dragged);
    }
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
