// The window owning a report is released while the report prepares or
// prints: its run lets window messages through, and the release happens
// there.  The operation stops as cancelled (nothing touched after the
// window is gone: the sanitizers see it), and the report goes once the
// operation has ended.

#include <gtest/gtest.h>

#include <memory>

#include "EngineFixture.h"
#include "OwnedReport.h"
#include "RecordingPrinter.h"
#include "platform/gui/ExtCtrls.h"
#include "platform/gui/Forms.h"
#include "platform/rtl/Destruction.h"

namespace ownerreleasedtest {

using namespace qlr;

// A report of 50 rows on a shown window that owns it.
struct OwnedReport : ownedreport::OwnedReport {
    int beforePrints = 0, pagesPrinted = 0;

    explicit OwnedReport(bool recordingPages) : ownedreport::OwnedReport(50)
    {
        if (recordingPages) report->SetPreviewPages(std::make_unique<enginetest::RecordingPages>(report));
        form->Show();
    }
};

} // namespace ownerreleasedtest

using ownerreleasedtest::OwnedReport;

TEST(ReportOwnerReleased, WhilePreparingTheRunStopsAsCancelledAndTheReportGoesAfterIt)
{
    OwnedReport clean(true);
    clean.report->OnBeforePrint = [&](TqlrReportComponent*) { ++clean.beforePrints; };
    ASSERT_TRUE(clean.report->PrepareReport());
    delete clean.form;

    OwnedReport r(true);
    r.report->OnBeforePrint = [&](TqlrReportComponent*) {
        if (++r.beforePrints == 2) r.form->Release();
    };
    rtl::TFreeWatch reportGone(r.report), formGone(r.form);
    EXPECT_FALSE(r.report->PrepareReport());
    EXPECT_TRUE(formGone.Gone());
    EXPECT_TRUE(reportGone.Gone());
    // Stopped at the next message pump, not run to the end.
    EXPECT_LT(r.beforePrints, clean.beforePrints / 2);
    gui::Application->ProcessMessages();
}

// ShowReport prepares on a timer of the report's own.
TEST(ReportOwnerReleased, WhilePreparingOnTheShowTimerTheReportGoesAfterTheTimersCall)
{
    gui::TTimer::UseManualClock(true);
    OwnedReport r(true);
    r.report->OnBeforePrint = [&](TqlrReportComponent*) {
        if (++r.beforePrints == 2) r.form->Release();
    };
    rtl::TFreeWatch reportGone(r.report), formGone(r.form);
    r.report->ShowReport();
    gui::TTimer::AdvanceClock(50);
    EXPECT_TRUE(formGone.Gone());
    EXPECT_EQ(r.beforePrints, 2);
    gui::Application->ProcessMessages();
    EXPECT_TRUE(reportGone.Gone());
    gui::TTimer::UseManualClock(false);
}

TEST(ReportOwnerReleased, WhilePrintingTheJobIsAbortedAndTheReportGoesAfterIt)
{
    qlrtest::ServicesScope services;
    OwnedReport r(false);
    ASSERT_TRUE(r.report->PrepareReport());
    ASSERT_GT(r.report->PreviewPages()->GetCount(), 2);
    r.report->OnPrintPage = [&](TqlrReportPage*, int) {
        if (++r.pagesPrinted == 1) r.form->Release();
    };
    rtl::TFreeWatch reportGone(r.report), formGone(r.form);
    EXPECT_FALSE(r.report->Print());
    EXPECT_TRUE(formGone.Gone());
    EXPECT_TRUE(reportGone.Gone());
    EXPECT_EQ(r.pagesPrinted, 1);
    const auto& printer = services.Printer();
    EXPECT_EQ(printer.Count("BeginDoc"), 1);
    EXPECT_EQ(printer.Count("Abort"), 1);
    EXPECT_EQ(printer.Count("EndDoc"), 0);
    gui::Application->ProcessMessages();
}
