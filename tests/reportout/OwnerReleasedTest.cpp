// The window owning a report (and a preview control on it) is released
// while the report prepares, at each pump of its output: the preview
// control following the run, the progress window, a cross-tab printed piece
// by piece.  The run stops as cancelled, nothing freed is touched (the
// sanitizers see it), and the report goes once the run has ended.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/gui/Forms.h"
#include "platform/gui/InputSim.h"
#include "platform/rtl/Destruction.h"
#include "report/qlrClassPages.h"
#include "report/qlrEngine.h"
#include "report/qlrOutputServices.h"
#include "reportout/qlrCross.h"
#include "reportout/qlrPreview.h"
#include "reportout/qlrPrinter.h"
#include "tests/report/OwnedReport.h"

namespace ownerreleasedouttest {

using namespace qlr;

enum class TPump { PreviewControl, ProgressWindow, CrossTab };

// A report of 40 rows and a 12 x 20 cross-tab on a shown window owning it.
struct OwnedReport : ownedreport::OwnedReport {
    TqlrCrossView* cross = nullptr;
    int beforePrints = 0;

    explicit OwnedReport(TPump pump) : ownedreport::OwnedReport(40)
    {
        if (pump == TPump::PreviewControl) {
            auto* preview = new TqlrPreview(form);
            preview->SetParent(form);
            report->SetPreview(preview);
        }
        if (pump == TPump::ProgressWindow) report->SetOldStyleProgress(true);
        if (pump == TPump::CrossTab) AddCross(page);
        form->Show();
    }

    void AddCross(TqlrReportPage* pg)
    {
        auto* band = new TqlrReportTitle(pg);
        band->SetName("Title");
        band->SetBounds(0, 0, 300, 20);
        cross = new TqlrCrossView(band);
        cross->SetName("Cross1");
        cross->SetBounds(0, 0, 100, 20);
        cross->ShowTitle = cross->ShowColumnTotal = cross->ShowRowTotal = false;
        cross->OnMeasureMemo = [](TqlrCustomMemoView* memo) {
            return TqlrCrossSize{static_cast<long double>(std::max<std::size_t>(memo->Text().size(), 1) * 10), 20};
        };
    }

    void Fill()
    {
        for (int row = 1; row <= 20; ++row)
            for (int col = 0; col < 12; ++col)
                cross->AddValue({rtl::Variant(row)}, {rtl::Variant(std::string(10, static_cast<char>('a' + col)))},
                                {rtl::Variant(row * 100 + col)});
    }
};

} // namespace ownerreleasedouttest

using ownerreleasedouttest::OwnedReport;
using ownerreleasedouttest::TPump;

TEST(ReportOutputOwnerReleased, AtEachPumpOfTheRunTheRunStopsAndTheReportGoesAfterIt)
{
    qlr::RegisterReportOutput();
    const struct {
        const char* Name;
        TPump Pump;
    } cases[] = {{"preview control", TPump::PreviewControl},
                 {"progress window", TPump::ProgressWindow},
                 {"cross-tab", TPump::CrossTab}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        OwnedReport r(c.Pump);
        r.report->OnBeforePrint = [&r](qlr::TqlrReportComponent* obj) {
            if (r.cross && obj == r.cross) r.Fill();
            // Released on the cross-tab's own event, or on a row's.
            if (r.cross ? obj == r.cross : ++r.beforePrints == 2) r.form->Release();
        };
        rtl::TFreeWatch reportGone(r.report), formGone(r.form);
        EXPECT_FALSE(r.report->PrepareReport());
        EXPECT_TRUE(formGone.Gone());
        EXPECT_TRUE(reportGone.Gone());
        gui::Application->ProcessMessages();
    }
}

// The preview's search asks in a modal dialog, which runs a message loop of
// its own: a handler there frees the window holding the preview.  The
// search ends without touching the freed preview (the sanitizers see it).
TEST(ReportOutputOwnerReleased, WhileThePreviewsSearchDialogIsOpenTheSearchEnds)
{
    qlr::RegisterReportOutput();
    for (const uint16_t key : {gui::VK_RETURN, gui::VK_ESCAPE}) {
        SCOPED_TRACE(key);
        auto* form = new gui::TForm(nullptr);
        auto* preview = new qlr::TqlrPreview(form);
        preview->SetParent(form);
        form->Show();
        rtl::TFreeWatch previewGone(preview);
        gui::QueueInMainThread([form, key] {
            delete form;
            gui::sim::PostKeyPress(key);
        });
        preview->Find();
        EXPECT_TRUE(previewGone.Gone());
        gui::Application->ProcessMessages();
    }
}
