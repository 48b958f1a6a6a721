// A panel group of 10,000 panels and a combo box of 10,000 items: the time
// of each whole-group or whole-list call.  Reports its times and never fails.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>

#include "controls/ExCombo.h"
#include "controls/ExPanel.h"
#include "platform/gui/Forms.h"
#include "platform/gui/StepPause.h"
#include "tests/common/BenchMode.h"

namespace {
using Clock = std::chrono::steady_clock;

// Runs the callable once and prints the label padded to 40 columns with the elapsed milliseconds.
// Nothing is repeated, so first-call costs are included.
void Time(const std::string& what, const std::function<void()>& run)
{
    const auto t0 = Clock::now();
    run();
    std::printf("%-40s %9.1f ms\n", what.c_str(), std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
}
} // namespace

int main(int, char**)
{
    // Set before the first form is created, so the GUI runs without a display.
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    gui::SetAnimationSleepHandler([](int) {});
    auto form = std::make_unique<gui::TForm>(nullptr);
    form->SetBounds(0, 0, 640, 480);
    form->Show();

    // The quick mode fills a tenth.
    const int n = tectest::BenchSize(10000, 1000);
    const std::string count = std::to_string(n);
    auto* g = new controls::TExPanelGroup(form.get());
    g->SetParent(form.get());
    g->SetBounds(0, 0, 400, 460);
    // The bulk add is timed inside one update bracket, and the next line times a single AddPanel
    // outside it for comparison.
    Time("group: " + count + " AddPanel in one update", [&] {
        g->BeginUpdate();
        for (int i = 0; i < n; ++i) g->AddPanel();
        g->EndUpdate();
    });
    Time("group: one more AddPanel", [&] { g->AddPanel(); });
    Time("group: MovePanel(last, 0)", [&] { g->MovePanel(g->PanelCount() - 1, 0); });
    // The group now holds n + 1 panels, so for n = 10000 this removes index 5000.
    Time("group: RemovePanel(" + std::to_string(n / 2) + ")", [&] { g->RemovePanel(n / 2); });
    // Panels(3) needs at least four panels, which every bench size gives.
    Time("group: collapse one panel", [&] { g->Panels(3)->SetCollaps(true); });
    Time("group: CloseAllPanels", [&] { g->CloseAllPanels(); });
    Time("group: OpenAllPanels", [&] { g->OpenAllPanels(); });
    Time("group: wider (every panel resized)", [&] { g->SetBounds(0, 0, 420, 460); });
    Time("group: two columns", [&] { g->SetColumns(2); });
    Time("group: Clear", [&] { g->Clear(); });

    auto* c = new controls::TExComboBox(form.get());
    c->SetParent(form.get());
    c->SetBounds(420, 10, 150, 21);
    // Items are added one call at a time to measure the cost of each add.
    Time("combo: " + count + " Items.Add one by one", [&] {
        for (int i = 0; i < n; ++i) c->Items()->Add("item " + std::to_string(i));
    });
    // Selects the last 100 names, for n = 10000 from "item 9999" down to "item 9900".
    Time("combo: 100 SelectItem near the end", [&] {
        for (int i = 0; i < 100; ++i) c->SelectItem("item " + std::to_string(n - 1 - i));
    });
    // Inserting and deleting at index 0 shift the whole list.
    Time("combo: Items.Insert(0) and Delete(0)", [&] {
        c->Items()->Insert(0, "first");
        c->Items()->Delete(0);
    });
    Time("combo: Items.Clear", [&] { c->Items()->Clear(); });
    gui::SetAnimationSleepHandler(nullptr);
    return 0;
}
