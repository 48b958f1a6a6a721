// Writing a template of 5,000 objects with SaveToStream (ObjToXML per
// object) and reading it back (XMLToObj per object); then a page of
// memos on one band (one owner of them all) read back, freed and cleared, at
// 2,000 and 20,000 memos (the times should grow about tenfold); prints the
// times, never fails.  Then an heir template of 3,000 and 30,000 memos set,
// saved and loaded, and style lists of as many items.
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>

#include "platform/rtl/Streams.h"
#include "report/qlrClass.h"
#include "tests/common/BenchMode.h"

int main(int, char**)
{
    using Clock = std::chrono::steady_clock;
    auto report = std::make_unique<qlr::TqlrReport>(nullptr);
    int objects = 0;
    for (int p = 0; p < 10; ++p) {
        auto* page = new qlr::TqlrReportPage(report.get());
        page->CreateUniqueName();
        ++objects;
        for (int b = 0; b < 9; ++b) {
            auto* band = new qlr::TqlrMasterData(page);
            band->SetName("Band" + std::to_string(p) + "_" + std::to_string(b));
            band->SetBounds(0, b * 60, 718, 55);
            ++objects;
            for (int m = 0; m < 54; ++m) {
                auto* memo = new qlr::TqlrMemoView(band);
                memo->SetName("M" + std::to_string(p) + "_" + std::to_string(b) + "_" + std::to_string(m));
                memo->SetBounds(m * 13.3, 2, 12.5, 18.89765);
                memo->SetText("Value [Row#] of " + std::to_string(m));
                memo->Frame()->SetTyp(qlr::TqlrFrameTypes{qlr::TqlrFrameType::ftBottom});
                ++objects;
            }
        }
    }
    rtl::TMemoryStream ms;
    auto t0 = Clock::now();
    report->SaveToStream(ms);
    auto t1 = Clock::now();
    auto back = std::make_unique<qlr::TqlrReport>(nullptr);
    ms.SetPosition(0);
    back->LoadFromStream(ms);
    auto t2 = Clock::now();
    auto ms_ = [](auto d) { return std::chrono::duration<double, std::milli>(d).count(); };
    std::printf("objects %d, %lld bytes: write %.1f ms, read %.1f ms, total %.1f ms (target under 500 ms)\n",
                objects, static_cast<long long>(ms.Size()), ms_(t1 - t0), ms_(t2 - t1), ms_(t2 - t0));
    std::printf("objects read back: %zu\n", back->AllObjects().size());

    // 10,000 memos owned by one band: each insert and remove used to tell
    // every other owned component.
    for (const int n : tectest::BenchSizes({2000, 20000})) {
        auto flat = std::make_unique<qlr::TqlrReport>(nullptr);
        auto* page = new qlr::TqlrReportPage(flat.get());
        page->CreateUniqueName();
        auto* band = new qlr::TqlrMasterData(page);
        band->SetName("Band1");
        band->SetBounds(0, 0, 718, 55);
        const auto c0 = Clock::now();
        for (int m = 0; m < n; ++m) {
            auto* memo = new qlr::TqlrMemoView(band);
            memo->SetName("Memo" + std::to_string(m + 1));
            memo->SetBounds((m % 50) * 13.3, 2, 12.5, 18.89765);
            memo->SetText("[Row#]");
        }
        const auto c1 = Clock::now();
        rtl::TMemoryStream flatStream;
        flat->SaveToStream(flatStream);
        auto again = std::make_unique<qlr::TqlrReport>(nullptr);
        flatStream.SetPosition(0);
        const auto r0 = Clock::now();
        again->LoadFromStream(flatStream);
        const auto r1 = Clock::now();
        flatStream.SetPosition(0);
        again->LoadFromStream(flatStream);  // a reload over the loaded objects
        const auto r2 = Clock::now();
        again.reset();
        const auto f1 = Clock::now();
        band->Clear();
        const auto f2 = Clock::now();
        std::printf("%6d memos on one band: create %.1f ms, load %.1f ms, reload %.1f ms, free %.1f ms, clear %.1f ms\n",
                    n, ms_(c1 - c0), ms_(r1 - r0), ms_(r2 - r1), ms_(f1 - r2), ms_(f2 - f1));
    }

    // A template inheriting from a parent file of n memos, every tenth
    // changed: set the parent, save and load the heir (each should grow about
    // tenfold), and the parent's own save to compare.  Style items added one
    // by one and a style file of n items loaded.
    const std::string parentFile = "/tmp/tec-serializer-bench-parent.qlr";
    const std::string heirFile = "/tmp/tec-serializer-bench-heir.qlr";
    const std::string styleFile = "/tmp/tec-serializer-bench-styles.xml";
    for (const int n : tectest::BenchSizes({3000, 30000})) {
        {
            qlr::TqlrReport parent(nullptr);
            auto* page = new qlr::TqlrReportPage(&parent);
            page->SetName("Page1");
            auto* band = new qlr::TqlrMasterData(page);
            band->SetName("B");
            for (int i = 0; i < n; ++i) {
                auto* memo = new qlr::TqlrMemoView(band);
                memo->SetName("M" + std::to_string(i));
                memo->SetBounds(i % 700, 0, 5, 5);
                memo->SetText("t" + std::to_string(i));
            }
            const auto p0 = Clock::now();
            parent.SaveToFile(parentFile);
            std::printf("%6d memos, parent: save %.1f ms\n", n, ms_(Clock::now() - p0));
        }
        qlr::TqlrReport heir(nullptr);
        heir.EngineOptions()->NewSilentMode = qlr::TqlrSilentMode::simSilent;
        const auto h0 = Clock::now();
        heir.SetParentReport(parentFile);
        const auto h1 = Clock::now();
        for (int i = 0; i < n; i += 10)
            dynamic_cast<qlr::TqlrMemoView*>(heir.FindObject("M" + std::to_string(i)))->SetText("heir");
        const auto h2 = Clock::now();
        heir.SaveToFile(heirFile);
        const auto h3 = Clock::now();
        qlr::TqlrReport heirBack(nullptr);
        heirBack.EngineOptions()->NewSilentMode = qlr::TqlrSilentMode::simSilent;
        heirBack.LoadFromFile(heirFile, true);
        const auto h4 = Clock::now();
        std::printf("%6d memos, heir: set parent %.1f ms, save %.1f ms, load %.1f ms (%zu objects)\n", n,
                    ms_(h1 - h0), ms_(h3 - h2), ms_(h4 - h3), heirBack.AllObjects().size());

        qlr::TqlrStyles styles;
        const auto s0 = Clock::now();
        for (int i = 0; i < n; ++i) styles.Add()->SetName("S" + std::to_string(i));
        const auto s1 = Clock::now();
        styles.SaveToFile(styleFile);
        qlr::TqlrStyles stylesBack;
        const auto s2 = Clock::now();
        stylesBack.LoadFromFile(styleFile);
        const auto s3 = Clock::now();
        std::printf("%6d style items: add %.1f ms, load %.1f ms\n", n, ms_(s1 - s0), ms_(s3 - s2));
    }
    std::remove(parentFile.c_str());
    std::remove(heirFile.c_str());
    std::remove(styleFile.c_str());
    return 0;
}
