// Laying out 10,000 memo texts of 200 characters and one line of 100,000
// characters; then texts of 30,000, 300,000 and 3,000,000 characters of
// several kinds (long words with word break, Latin and Cyrillic; style runs
// and "<" signs with tags allowed; plain words) on the 600-dpi layout, with
// the growth of each step (the best of three runs); many short lines split
// over pages, memo texts of many expressions and many replacements in a
// text, at 10x steps; a memo of 1, 4 and 16 MB drawn in a box of one line.
// Prints the times, never fails.
#include <algorithm>
#include <iterator>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#ifdef __GLIBC__
#include <malloc.h>
#endif

#include "platform/gui/Graphics.h"
#include "platform/rtl/Strings.h"
#include "report/qlrClass.h"
#include "report/qlrUnicodeUtils.h"
#include "tests/common/BenchMode.h"

namespace text_layout_bench {

using Clock = std::chrono::steady_clock;

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

std::u16string Repeat(const std::u16string& piece, std::size_t length)
{
    std::u16string text;
    text.reserve(length + piece.size());
    while (text.size() < length) text += piece;
    text.resize(length);
    return text;
}

struct Layout {
    qlr::TqlrDrawText dt;
    gui::TFont font;
    Layout()
    {
        font.SetName("Arial");
        font.SetSize(10);
        dt.SetFont(&font);
        dt.SetGaps(0, 0, 2);
        gui::TRect r(0, 0, 300, 1000);
        dt.SetDimensions(1, 1, 1, r, r);
    }
    void Options(bool tags, bool wordBreak) { dt.SetOptions(true, tags, false, wordBreak, true, true, 0); }
};

// One kind of text and the options it is laid out with.
struct Kind {
    const char* name;
    std::u16string piece;
    bool tags, wordBreak;
};

void PrintFixedFigures(Layout& l)
{
    const std::u16string words = u"The total eclipse of the Sun is visible from a narrow path ";
    l.Options(false, false);
    const std::u16string text = Repeat(words, 200);
    auto t0 = Clock::now();
    std::size_t lines = 0;
    for (int i = 0; i < 10000; ++i) {
        l.dt.SetText({text});
        lines += l.dt.Lines().size();
    }
    std::printf("10,000 texts of 200 characters: %.1f ms (%zu lines; target under 1000 ms)\n", Ms(Clock::now() - t0),
                lines);
    t0 = Clock::now();
    l.dt.SetText({Repeat(words, 100000)});
    std::printf("one line of 100,000 characters: %.1f ms (%zu lines; target under 200 ms)\n", Ms(Clock::now() - t0),
                l.dt.Lines().size());
}

const Kind kKinds[] = {
    {"one Latin word, word break", u"eclipse", false, true},
    {"one Cyrillic word, word break", u"\u0437\u0430\u0442\u043C\u0435\u043D\u0438\u0435", false, true},
    {"bold runs \"sun <b>eclip</b> \", tags", u"sun <b>eclip</b> ", true, false},
    {"\"ec<b>li</b>pse \", tags and word break", u"ec<b>li</b>pse ", true, true},
    {"\"a < b \" opening no tag, tags", u"a < b ", true, false},
    {"plain words, word break", u"The eclipse of the Sun ", false, true},
};

// The shortest of three runs, in ms: other processes on the machine only
// ever lengthen a run.
template <class F>
double BestOfThree(F run)
{
    double best = 1e300;
    for (int k = 0; k < 3; ++k) {
        const auto t0 = Clock::now();
        run();
        best = std::min(best, Ms(Clock::now() - t0));
    }
    return best;
}

// Each kind at 10x steps: the layout (SetText) and, with tags allowed,
// the text without its tags (DeleteTags) as a memo's plain text is made.
void PrintGrowth(Layout& l, const std::vector<std::size_t>& lengths, int onlyKind)
{
    for (int k = 0; k < static_cast<int>(std::size(kKinds)); ++k) {
        if (onlyKind >= 0 && k != onlyKind) continue;
        const Kind& kind = kKinds[k];
        l.Options(kind.tags, kind.wordBreak);
        double previous = 0, previousStrip = 0;
        for (std::size_t length : lengths) {
            const std::u16string text = Repeat(kind.piece, length);
            const double ms = BestOfThree([&] { l.dt.SetText({text}); });
            std::printf("%-44s %8zu characters: %9.1f ms (%zu lines)", kind.name, length, ms, l.dt.Lines().size());
            if (previous > 0) std::printf("; growth %.1fx", ms / std::max(previous, 1e-3));
            previous = ms;
            if (kind.tags) {
                std::size_t plain = 0;
                const double strip = BestOfThree([&] { plain = l.dt.DeleteTags(text).size(); });
                std::printf("; tags removed in %.1f ms (%zu left)", strip, plain);
                if (previousStrip > 0) std::printf(", growth %.1fx", strip / std::max(previousStrip, 1e-3));
                previousStrip = strip;
            }
            std::printf("\n");
        }
    }
}

// The pages a memo's text takes, split as the engine splits it: a part of
// the memo's height drawn, the rest kept for the next page, until none is
// left.
int SplitOverPages(qlr::TqlrMemoView& memo)
{
    memo.InitPart();
    int pages = 0;
    do {
        memo.DrawPart();
        ++pages;
    } while (!memo.Text().empty() && pages < 1000000);
    return pages;
}

// Ends a printed line with the growth over the step before.
void EndWithGrowth(double ms, double& previous)
{
    if (previous > 0) std::printf("; growth %.1fx", ms / std::max(previous, 1e-3));
    std::printf("\n");
    previous = ms;
}

// One paragraph split over pages by a memo as the engine splits it: a part
// of a page's height drawn, the rest kept for the next page, until none is
// left.
void PrintPagedParagraph()
{
    double previous = 0;
    for (std::size_t length : tectest::BenchSizes<std::size_t>({30000, 300000, 3000000})) {
        qlr::TqlrMemoView memo(nullptr);
        memo.SetBounds(0, 0, 300, 1000);
        memo.Font()->SetName("Arial");
        memo.SetText(rtl::UTF16ToUTF8(Repeat(u"The eclipse of the Sun ", length)));
        const auto t0 = Clock::now();
        const int pages = SplitOverPages(memo);
        const double ms = Ms(Clock::now() - t0);
        std::printf("one paragraph of %zu characters split over %d pages: %.1f ms", length, pages, ms);
        EndWithGrowth(ms, previous);
    }
}

// A text of many short lines split over pages of 40 lines (with a width of
// its own and from its text), a memo text of many bracketed expressions,
// and a replacement at every third character: each at 10x steps.
void PrintPagedLines()
{
    for (bool autoWidth : {false, true}) {
        double previous = 0;
        for (int count : tectest::BenchSizes({20000, 200000})) {
            std::string text;
            for (int i = 0; i < count; ++i) text += "line " + std::to_string(i) + " contact at 12:34:56\r\n";
            qlr::TqlrMemoView memo(nullptr);
            memo.SetBounds(0, 0, 300, 100);
            memo.Font()->SetName("Arial");
            memo.SetAutoWidth(autoWidth);
            memo.SetText(std::string(39, '\n'));
            memo.SetHeight(memo.CalcHeight());
            memo.SetText(text);
            const auto t0 = Clock::now();
            const int pages = SplitOverPages(memo);
            const double ms = Ms(Clock::now() - t0);
            std::printf("%d lines%s split over %d pages: %.1f ms", count, autoWidth ? ", width from the text," : "",
                        pages, ms);
            EndWithGrowth(ms, previous);
        }
    }
}

void PrintExpressionsAndReplacements()
{
    double previous = 0;
    for (int count : tectest::BenchSizes({20000, 200000})) {
        qlr::TqlrReport report(nullptr);
        report.OnCalc = [](const std::string&) { return rtl::Variant(7); };
        auto* page = new qlr::TqlrReportPage(&report);
        auto* memo = new qlr::TqlrMemoView(new qlr::TqlrMasterData(page));
        std::string text;
        for (int i = 0; i < count; ++i) text += "a[1]";
        memo->SetText(text);
        const double ms = BestOfThree([&] {
            memo->BeforePrint();
            memo->GetData();
            memo->AfterPrint();
        });
        std::printf("memo text of %d expressions: %.1f ms", count, ms);
        EndWithGrowth(ms, previous);
    }
    previous = 0;
    for (std::size_t count : tectest::BenchSizes<std::size_t>({200000, 2000000})) {
        std::string text;
        for (std::size_t i = 0; i < count; ++i) text += "ab,";
        std::size_t length = 0;
        const double ms = BestOfThree([&] { length = qlr::AnsiStringReplace(text, ",", ";", qlr::rfReplaceAll).size(); });
        std::printf("%zu replacements in a text of %zu characters: %.1f ms", count, length, ms);
        EndWithGrowth(ms, previous);
    }
}

} // namespace text_layout_bench

// With arguments "<kind> <length>...": that kind (0-based, in the order
// printed) at those lengths only, for a profiler; with "pages" the paged
// paragraph only; with "lines" the paged lines, expressions and
// replacements only.
namespace text_layout_bench {

// One memo of a long text drawn in a box of about one line, as a prepared
// page holding it is drawn: only the start the box shows is laid out, so
// the time grows only with reading the text, not with laying it out.
void PrintDrawnLongMemo()
{
    const struct {
        const char* name;
        std::string piece;
        bool wrap;
    } kinds[] = {{"words", "The total eclipse of the Sun is visible from a narrow path ", true},
                 {"one word", "A", true},
                 {"lines not wrapped", "a line of the umbra\r\n", false}};
    for (std::size_t megabytes : tectest::BenchSizes<std::size_t>({1, 4, 16})) {
        for (const auto& kind : kinds) {
            qlr::TqlrReportPage page(nullptr);
            auto* memo = new qlr::TqlrMemoView(&page);
            memo->SetBounds(10, 5, 100, 20);
            memo->SetWordWrap(kind.wrap);
            std::string text;
            text.reserve(megabytes << 20);
            while (text.size() < (megabytes << 20)) text += kind.piece;
            memo->SetText(text);
            gui::TBitmap bmp(200, 100);
            const auto t0 = Clock::now();
            memo->Draw(bmp.Canvas(), 1, 1, 0, 0);
            std::printf("memo of %zu MB (%s) drawn in a box of one line: %.1f ms (%zu lines laid out)\n", megabytes,
                        kind.name, Ms(Clock::now() - t0), qlr::SharedDrawText().Lines().size());
        }
    }
}

} // namespace text_layout_bench

int main(int argc, char** argv)
{
    using namespace text_layout_bench;
#ifdef __GLIBC__
    // Large blocks stay with the allocator between runs: given back to the
    // system after each, the next run pays a page fault for every page of
    // its per-character tags again (most of a 3,000,000-character run on a
    // virtual machine), and the figures would show that, not the layout.
    mallopt(M_MMAP_THRESHOLD, 256 << 20);
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
#endif
    qlr::TqlrDrawText::Lock();
    Layout l;
    if (argc == 2 && std::string(argv[1]) == "pages") {
        PrintPagedParagraph();
    } else if (argc == 2 && std::string(argv[1]) == "lines") {
        PrintPagedLines();
        PrintExpressionsAndReplacements();
    } else if (argc == 2 && std::string(argv[1]) == "draw") {
        PrintDrawnLongMemo();
    } else if (argc > 2) {
        std::vector<std::size_t> lengths;
        for (int i = 2; i < argc; ++i) lengths.push_back(std::stoul(argv[i]));
        PrintGrowth(l, lengths, std::stoi(argv[1]));
    } else {
        PrintFixedFigures(l);
        PrintGrowth(l, tectest::BenchSizes<std::size_t>({30000, 300000, 3000000}), -1);
        PrintPagedParagraph();
        PrintPagedLines();
        PrintExpressionsAndReplacements();
        PrintDrawnLongMemo();
    }
    qlr::TqlrDrawText::Unlock();
    return 0;
}
