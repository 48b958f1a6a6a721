// Laying out 10,000 memo texts of 200 characters, one line of 100,000
// characters and one long word with word break (16,000 and 160,000
// characters, Latin and Cyrillic) on the 600-dpi layout; prints the times,
// never fails.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/rtl/Strings.h"
#include "report/qlrClass.h"

int main()
{
    using Clock = std::chrono::steady_clock;
    auto ms = [](auto d) { return std::chrono::duration<double, std::milli>(d).count(); };
    qlr::TqlrDrawText dt;
    gui::TFont font;
    font.SetName("Arial");
    font.SetSize(10);
    qlr::TqlrDrawText::Lock();
    dt.SetFont(&font);
    dt.SetOptions(true, false, false, false, true, true, 0);
    dt.SetGaps(0, 0, 2);
    gui::TRect r(0, 0, 300, 1000);
    dt.SetDimensions(1, 1, 1, r, r);
    const std::u16string words = u"The total eclipse of the Sun is visible from a narrow path ";
    std::u16string text;
    while (text.size() < 200) text += words;
    text.resize(200);
    auto t0 = Clock::now();
    std::size_t lines = 0;
    for (int i = 0; i < 10000; ++i) {
        dt.SetText({text});
        lines += dt.Lines().size();
    }
    auto t1 = Clock::now();
    std::u16string longLine;
    while (longLine.size() < 100000) longLine += words;
    longLine.resize(100000);
    dt.SetText({longLine});
    auto t2 = Clock::now();
    // One paragraph of 100,000 characters with 10,000 bold runs, and one
    // with 20,000 "<" that open no tag, tags allowed.
    dt.SetOptions(true, true, false, false, true, true, 0);
    std::u16string runs;  // 100,000 characters shown
    for (int i = 0; i < 10000; ++i) runs += u"sun <b>eclip</b> ";
    auto t3 = Clock::now();
    dt.SetText({runs});
    auto t4 = Clock::now();
    std::u16string signs;
    for (int i = 0; i < 20000; ++i) signs += u"a < b ";
    dt.SetText({signs});
    auto t5 = Clock::now();
    // One word with word break at 10x steps, Latin and Cyrillic: the
    // hyphenation looks only as far as a line can use, so the time grows
    // with the word's length, not with its square.
    dt.SetOptions(true, false, false, true, true, true, 0);
    struct WordTime {
        const char* script;
        std::size_t length;
        double ms;
        std::size_t lines;
    };
    std::vector<WordTime> wordTimes;
    for (const auto& [script, letters] :
         {std::pair<const char*, std::u16string>{"Latin", u"eclipse"}, {"Cyrillic", u"\u0437\u0430\u0442\u043C\u0435\u043D\u0438\u0435"}}) {
        for (std::size_t length : {std::size_t(16000), std::size_t(160000)}) {
            std::u16string word;
            while (word.size() < length) word += letters;
            word.resize(length);
            const auto w0 = Clock::now();
            dt.SetText({word});
            wordTimes.push_back({script, length, ms(Clock::now() - w0), dt.Lines().size()});
        }
    }
    qlr::TqlrDrawText::Unlock();
    for (std::size_t k = 0; k < wordTimes.size(); ++k) {
        std::printf("one %s word of %zu characters, word break: %.1f ms (%zu lines)", wordTimes[k].script, wordTimes[k].length,
                    wordTimes[k].ms, wordTimes[k].lines);
        if (k % 2 == 1) std::printf("; growth %.1fx for 10x the length", wordTimes[k].ms / std::max(wordTimes[k - 1].ms, 1e-3));
        std::printf("\n");
    }
    std::printf("10,000 texts of 200 characters: %.1f ms (%zu lines; target under 1000 ms)\n", ms(t1 - t0), lines);
    std::printf("one line of 100,000 characters: %.1f ms (%zu lines; target under 200 ms)\n", ms(t2 - t1),
                dt.Lines().size());
    std::printf("one paragraph of 100,000 characters with 10,000 bold runs: %.1f ms\n", ms(t4 - t3));
    std::printf("one paragraph with 20,000 \"<\" opening no tag: %.1f ms\n", ms(t5 - t4));
    return 0;
}
