// The standard controls filled item by item, as a script fills them: list
// box items and memo lines added one at a time (each addition changes one
// row, so the time grows with the count, not its square), and a memo of one
// long line without blanks (up to 4 MB).  Reports its times and never fails.
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>

#include "platform/gui/Forms.h"
#include "platform/gui/StdCtrls.h"
#include "tests/common/BenchMode.h"

namespace {
using Clock = std::chrono::steady_clock;

void Time(const std::string& what, const std::function<void()>& run)
{
    const auto t0 = Clock::now();
    run();
    std::printf("%-44s %9.1f ms\n", what.c_str(), std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
}
} // namespace

int main(int, char**)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    auto form = std::make_unique<gui::TForm>(nullptr);
    form->SetBounds(0, 0, 640, 480);
    form->Show();
    for (const int n : tectest::BenchSizes({2000, 20000})) {
        const std::string count = std::to_string(n);
        auto* lb = new gui::TListBox(form.get());
        lb->SetParent(form.get());
        lb->SetBounds(0, 0, 300, 460);
        Time("list box: " + count + " Items.Add one by one", [&] {
            for (int i = 0; i < n; ++i) lb->Items()->Add("item " + std::to_string(i));
        });
        Time("list box: Items.Insert(0) and Delete(0)", [&] {
            lb->Items()->Insert(0, "first");
            lb->Items()->Delete(0);
        });
        auto* m = new gui::TMemo(form.get());
        m->SetParent(form.get());
        m->SetBounds(310, 0, 300, 460);
        Time("memo: " + count + " Lines.Add one by one", [&] {
            for (int i = 0; i < n; ++i) m->Lines()->Add("a line " + std::to_string(i));
        });
        Time("memo: Lines.Insert(0) and Delete(0)", [&] {
            m->Lines()->Insert(0, "first");
            m->Lines()->Delete(0);
        });
        delete m;
        delete lb;
    }
    for (const int len : tectest::BenchSizes({1 << 12, 1 << 15, 1 << 17, 1 << 22})) {
        auto* m = new gui::TMemo(form.get());
        m->SetParent(form.get());
        m->SetBounds(0, 0, 300, 200);
        Time("memo: one line of " + std::to_string(len) + " characters", [&] { m->Lines()->SetText(std::string(len, 'x')); });
        delete m;
    }
    return 0;
}
