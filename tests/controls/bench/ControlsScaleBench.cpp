// Speed of the styled controls at the largest sizes their users meet:
// a range list of 10,000 separate values (parse, format), an edit whose
// lookup history of 10,000 entries is saved and loaded, and a selector
// with 10,000 tools (opening the drop-down, painting it, moving the mouse
// over it), and a money edit given a number of 200,000 digits.  Target: each call well under a second, growing with the size.
// Reports the times and always succeeds.
//
//   build/tests/controls_scale_bench
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "controls/ExEdit.h"
#include "controls/ExSelectors.h"
#include "platform/gui/Forms.h"
#include "platform/gui/InputSim.h"
#include "tests/common/BenchMode.h"

namespace {

double Since(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

void RangeList(int n)
{
    std::string text;
    for (int i = 0; i < n; ++i) text += (i ? "," : "") + std::to_string(2 * i);
    controls::TRangeList l;
    auto t = std::chrono::steady_clock::now();
    l.StrToList(text);
    const double parse = Since(t);
    t = std::chrono::steady_clock::now();
    const std::string back = l.ToRangeStr();
    const double format = Since(t);
    std::printf("range list, %d separate values: parse %.1f ms, format %.1f ms (%s)\n", n, parse, format,
                back == text ? "same text" : "DIFFERENT TEXT");
}

void LookupHistory(gui::TForm& form, int n)
{
    const std::string ini = (std::filesystem::temp_directory_path() / "controls-scale-bench.INI").string();
    std::filesystem::remove(ini);
    auto make = [&] {
        auto* e = new controls::TExEdit(&form);
        e->SetParent(&form);
        e->SetName("Edit1");
        e->Persistence()->Enable = true;
        e->Persistence()->Key = ini;
        e->Lookup()->Enabled = true;
        e->Lookup()->History = true;
        return e;
    };
    auto* e = make();
    for (int i = 0; i < n; ++i) {
        e->Lookup()->DisplayList()->Add("display " + std::to_string(i));
        e->Lookup()->ValueList()->Add("value " + std::to_string(i));
    }
    auto t = std::chrono::steady_clock::now();
    e->SavePersist();
    const double save = Since(t);
    delete e;
    e = make();
    t = std::chrono::steady_clock::now();
    e->LoadPersist();
    const double load = Since(t);
    std::printf("lookup history, %d entries: save %.1f ms, load %.1f ms (%d read back)\n", n, save, load,
                e->Lookup()->DisplayList()->Count());
    e->Persistence()->Enable = false;
    delete e;
    std::filesystem::remove(ini);
}

void Selector(gui::TForm& form, int n)
{
    auto* s = new controls::TExCustomSelector(&form);
    s->SetParent(&form);
    s->SetBounds(10, 10, 60, 22);
    s->SetButtonsPerRow(16);
    for (int i = 0; i < n; ++i) s->Tools()->Add()->SetCaption(std::to_string(i));
    s->SetSelectedIndex(n - 1);
    form.Show();
    gui::Application->ProcessMessages();
    auto t = std::chrono::steady_clock::now();
    s->ShowDropDown();
    const double open = Since(t);
    auto* panel = s->SelectorPanel();
    t = std::chrono::steady_clock::now();
    auto picture = panel->GetImage();   // the whole panel painted once
    const double paint = Since(t);
    const gui::TRect last = s->Tools()->Count() ? panel->Items()->Items(n - 1)->ItemRect() : gui::TRect{};
    t = std::chrono::steady_clock::now();
    for (int k = 0; k < 100; ++k) gui::sim::MouseMove(panel, last.Left + 2 + k % 3, last.Top + 2);
    const double moves = Since(t) / 100;
    t = std::chrono::steady_clock::now();
    s->HideDropDown();
    s->ShowDropDown();
    const double reopen = Since(t);
    std::printf("selector, %d tools: open %.1f ms, whole-panel paint %.1f ms, mouse move %.2f ms, reopen %.1f ms (panel %d x %d)\n",
                n, open, paint, moves, reopen, panel->Width(), panel->Height());
    s->HideDropDown();
    delete s;
}

// A money edit given a number of n digits (pasted or set): the text with
// its thousand groups and the focus-loss re-format, both one pass over it.
void LongNumber(gui::TForm& form, int n)
{
    auto* e = new controls::TExEdit(&form);
    e->SetParent(&form);
    e->SetEditType(controls::TExEditType::etMoney);
    e->SetPrecision(2);
    const std::string digits(static_cast<std::size_t>(n), '7');
    auto t = std::chrono::steady_clock::now();
    e->SetText(digits);
    const double set = Since(t);
    t = std::chrono::steady_clock::now();
    e->SetPrecision(3);
    const double rewrite = Since(t);
    const std::size_t shown = e->Text().size();
    std::printf("money edit, %d digits: set %.1f ms, re-format %.1f ms (%zu characters shown)\n", n, set, rewrite, shown);
    delete e;
}

// The same half-million range repeated: only the first is walked.
void RepeatedRanges(int n)
{
    std::string text;
    for (int i = 0; i < n; ++i) text += (i ? "," : "") + std::string("0-499999");
    controls::TRangeList l;
    const auto t = std::chrono::steady_clock::now();
    l.StrToList(text);
    std::printf("range list, %d x '0-499999': parse %.1f ms, %lld values visited\n", n, Since(t),
                static_cast<long long>(l.LastReadWork()));
}

// Every item deleted from the front, then n / 10 from the middle.
void RangeListDeletes(int n)
{
    controls::TRangeList l;
    l.AddMultiple(0, n);
    auto t = std::chrono::steady_clock::now();
    for (int i = 0; i < n / 2; ++i) l.Delete(0);
    const double front = Since(t);
    t = std::chrono::steady_clock::now();
    for (int i = 0; i < n / 10; ++i) l.Delete(l.Count() / 2);
    std::printf("range list, %d values: Delete(0) of half %.1f ms, Delete(middle) of a tenth %.1f ms\n", n, front,
                Since(t));
}

} // namespace

int main(int, char**)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    gui::TForm form(nullptr);
    form.SetBounds(0, 0, 400, 300);
    for (int n : tectest::BenchSizes({1000, 10000})) RangeList(n);
    for (int n : tectest::BenchSizes({1000, 10000})) RepeatedRanges(n);
    for (int n : tectest::BenchSizes({10000, 100000, 1000000})) RangeListDeletes(n);
    for (int n : tectest::BenchSizes({1000, 10000})) LookupHistory(form, n);
    for (int n : tectest::BenchSizes({1000, 10000})) Selector(form, n);
    for (int n : tectest::BenchSizes({20000, 200000})) LongNumber(form, n);
    return 0;
}
