// A report with one template page (a master band holding two memos), its
// prepared pages and a stub engine, for the prepared-pages tests.
#pragma once

#include <cmath>
#include <memory>
#include <string>

#include "report/qlrClass.h"
#include "report/qlrPreviewPages.h"
#include "platform/rtl/Streams.h"

namespace qlrtest {

// An engine that runs nothing: the tests drive the prepared pages.
class StubEngine : public qlr::TqlrCustomEngine {
public:
    using qlr::TqlrCustomEngine::TqlrCustomEngine;
    void EndPage() override {}
    void NewColumn() override {}
    void NewPage() override {}
    // FreeSpace reports zero and Run succeeds at once, so nothing the tests check comes from the
    // engine's own layout.
    long double FreeSpace() override { return 0; }
    rtl::Variant GetAggregateValue(const std::string&, const std::string&, rtl::TObject*, int) override
    {
        return rtl::Variant();
    }
    bool Run() override { return true; }
};

// Report is a member and is built before the pointers below are set; Engine and Pages only point
// into it, while Page, Band and the memos are handed to their parents' constructors and never
// deleted here.
struct PagesFixture {
    qlr::TqlrReport Report{nullptr};
    StubEngine* Engine;
    qlr::TqlrPreviewPages* Pages;
    qlr::TqlrReportPage* Page;
    qlr::TqlrMasterData* Band;
    qlr::TqlrMemoView* Memo;
    qlr::TqlrMemoView* Memo2;

    PagesFixture()
    {
        auto e = std::make_unique<StubEngine>(&Report);
        // The raw pointer is kept before the move so tests can set Running, CurY and FinalPass on
        // the engine the report now holds.
        Engine = e.get();
        Report.SetEngine(std::move(e));
        Pages = dynamic_cast<qlr::TqlrPreviewPages*>(Report.PreviewPages());
        Report.EngineOptions()->NewSilentMode = qlr::TqlrSilentMode::simSilent;
        Report.ReportOptions()->Name = "Fixture";
        Page = new qlr::TqlrReportPage(&Report);
        Page->SetName("Page1");
        Page->SetPaperSize(9);
        Page->SetLeftMargin(10);
        Page->SetRightMargin(10);
        Page->SetTopMargin(10);
        Page->SetBottomMargin(10);
        Band = new qlr::TqlrMasterData(Page);
        Band->SetName("MasterData1");
        // Band height 40 and the memo lefts 10 and 200 are values the tests read back, as in the
        // LastY test where top 60 gives 100.
        Band->SetBounds(0, 0, 700, 40);
        Memo = new qlr::TqlrMemoView(Band);
        Memo->SetName("Memo1");
        Memo->SetBounds(10, 5, 100, 20);
        Memo->SetText("first");
        Memo2 = new qlr::TqlrMemoView(Band);
        Memo2->SetName("Memo2");
        Memo2->SetBounds(200, 5, 100, 20);
        Memo2->SetText("second");
    }
};

// The bytes the pages save.
inline std::string Saved(qlr::TqlrPreviewPages* pages)
{
    rtl::TMemoryStream ms;
    pages->SaveToStream(ms);
    // The length is passed explicitly, so zero bytes inside the saved data are kept.
    return std::string(reinterpret_cast<const char*>(ms.Memory()), static_cast<std::size_t>(ms.Size()));
}

} // namespace qlrtest
