// Painting and measuring one long word of markup text, as a grid cell,
// footer or caption hands it over: figures for 1 MB, 16 MB and (with
// TEC_BENCH_HUGE set) 300 MB, in both dialects, wrapped and not.  Prints its
// times and never fails.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "htmltext/GrdHTMLE.h"
#include "platform/gui/Graphics.h"
#include "tests/common/BenchMode.h"

using namespace htmltext;

namespace {

// Wall-clock seconds since from, on the steady clock rather than the tests' CPU clock.
double Seconds(const std::chrono::steady_clock::time_point& from)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - from).count();
}

// Times one DrawMarkupText call into a 150 by 110 rectangle. It prints the dialect, the wrap mode,
// whether it only measured (HeightCheck), the seconds and the measured width.
void Paint(gui::TCanvas& c, const std::string& markup, TMarkupDialect d, bool wrap, bool heightCheck)
{
    TMarkupOptions o;
    o.WordWrap = wrap;
    o.HeightCheck = heightCheck;
    TMarkupResult r;
    const auto t0 = std::chrono::steady_clock::now();
    DrawMarkupText(d, c, markup, gui::Rect(0, 0, 150, 110), o, r);
    std::printf("  %-5s %-7s %-7s %8.3f s  (width %d)\n", d == TMarkupDialect::mdGrid ? "grid" : "panel",
                wrap ? "wrap" : "single", heightCheck ? "measure" : "paint", Seconds(t0), r.XSize);
}

} // namespace

int main(int, char**)
{
    // The third argument 0 keeps any QT_QPA_PLATFORM already set; otherwise Qt draws offscreen,
    // with no display needed.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    // Unbuffered stdout, so each figure shows as soon as its run ends.
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    gui::TBitmap bmp(160, 120);
    gui::TCanvas& c = *bmp.Canvas();
    c.Font()->SetName("Courier New");
    c.Font()->SetHeight(-13);
    std::size_t sizes[] = {1u << 20, 16u << 20, 300u << 20};
    // TEC_BENCH_FROM skips the smaller sizes; TEC_BENCH_HUGE runs all three, 300 MB included.
    const int first = std::getenv("TEC_BENCH_FROM") ? std::atoi(std::getenv("TEC_BENCH_FROM")) : 0;
    const int count = std::getenv("TEC_BENCH_HUGE") ? 3 : tectest::BenchSizes(2);
    for (int k = first; k < count; ++k) {
        const std::string word(sizes[k], 'w');
        std::printf("word of %zu MB\n", sizes[k] >> 20);
        for (TMarkupDialect d : {TMarkupDialect::mdGrid, TMarkupDialect::mdPanel})
            for (bool wrap : {true, false}) {
                Paint(c, word, d, wrap, false);
                Paint(c, word, d, wrap, true);
            }
        // Two half-size words, the first bold, with one space between. sizes[k] >> 11 is each half
        // in KB: 1 MB gives 512.
        const std::string bold = "<b>" + word.substr(0, sizes[k] / 2) + "</b> " + word.substr(0, sizes[k] / 2);
        std::printf("two bold and plain words of %zu KB each\n", sizes[k] >> 11);
        Paint(c, bold, TMarkupDialect::mdGrid, true, false);
        Paint(c, bold, TMarkupDialect::mdGrid, false, false);
    }
    return 0;
}
