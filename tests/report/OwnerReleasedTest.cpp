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

// One print job was begun and aborted, none ended.
inline void ExpectOneJobAborted(qlrtest::ServicesScope& services)
{
    const auto& printer = services.Printer();
    EXPECT_EQ(printer.Count("BeginDoc"), 1);
    EXPECT_EQ(printer.Count("Abort"), 1);
    EXPECT_EQ(printer.Count("EndDoc"), 0);
}

} // namespace ownerreleasedtest

using ownerreleasedtest::OwnedReport;
using qlr::TqlrReport;
using qlr::TqlrReportComponent;
using qlr::TqlrReportPage;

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
    ownerreleasedtest::ExpectOneJobAborted(services);
    gui::Application->ProcessMessages();
}

// -- a handler deleting the report itself

namespace ownerreleasedtest {

// The report's handlers that a run fires, each set to call del on its 2nd
// call.
struct TDeletingEvent {
    const char* Name;
    std::function<void(OwnedReport&, std::function<void()>)> Arm;
};

const std::vector<TDeletingEvent>& DeletingEvents()
{
    static const std::vector<TDeletingEvent> events = {
        {"OnBeforePrint", [](OwnedReport& r, std::function<void()> del) {
             r.report->OnBeforePrint = [del](TqlrReportComponent*) { del(); };
         }},
        {"OnAfterPrint", [](OwnedReport& r, std::function<void()> del) {
             r.report->OnAfterPrint = [del](TqlrReportComponent*) { del(); };
         }},
        {"OnGetValue", [](OwnedReport& r, std::function<void()> del) {
             dynamic_cast<TqlrMemoView*>(r.report->FindObject("Row"))->SetText("[V]");
             r.report->OnGetValue = [del](const std::string&, rtl::Variant& v) {
                 v = rtl::Variant(1);
                 del();
             };
         }},
    };
    return events;
}

} // namespace ownerreleasedtest

// The run stops as cancelled (PrepareReport answers false and records no
// error), nothing reads the report after the handler (the sanitizers see
// it), and the report is freed by the time PrepareReport returns.
TEST(ReportDeletedByAHandler, WhilePreparingTheRunStopsAsCancelledAndTheReportGoesWhenItReturns)
{
    for (const auto& event : ownerreleasedtest::DeletingEvents()) {
        SCOPED_TRACE(event.Name);
        OwnedReport clean(true);
        int cleanCalls = 0;
        event.Arm(clean, [&] { ++cleanCalls; });
        ASSERT_TRUE(clean.report->PrepareReport());
        delete clean.form;

        OwnedReport r(true);
        int calls = 0;
        TqlrReport* report = r.report;
        event.Arm(r, [&calls, report] {
            if (++calls == 2) delete report;
        });
        rtl::TFreeWatch reportGone(r.report);
        EXPECT_FALSE(r.report->PrepareReport());
        EXPECT_TRUE(reportGone.Gone());
        EXPECT_LT(calls, cleanCalls / 2) << "stopped at the next row, not run to the end";
        EXPECT_EQ(r.form->ComponentCount(), 0);
        delete r.form;
    }
}

// Printing: the job is aborted, Print answers false, and the report goes
// when Print returns.
TEST(ReportDeletedByAHandler, WhilePrintingTheJobIsAbortedAndTheReportGoesWhenItReturns)
{
    qlrtest::ServicesScope services;
    OwnedReport r(false);
    ASSERT_TRUE(r.report->PrepareReport());
    ASSERT_GT(r.report->PreviewPages()->GetCount(), 2);
    TqlrReport* report = r.report;
    r.report->OnPrintPage = [&r, report](TqlrReportPage*, int) {
        if (++r.pagesPrinted == 1) delete report;
    };
    rtl::TFreeWatch reportGone(r.report);
    EXPECT_FALSE(r.report->Print());
    EXPECT_TRUE(reportGone.Gone());
    EXPECT_EQ(r.pagesPrinted, 1);
    ownerreleasedtest::ExpectOneJobAborted(services);
    delete r.form;
}

// The preview prepares on its timer: the report goes after the timer's
// call, its preview window with it; the window stays.
TEST(ReportDeletedByAHandler, WhilePreparingForThePreviewTheReportGoesAfterTheTimersCall)
{
    gui::TTimer::UseManualClock(true);
    OwnedReport r(true);
    TqlrReport* report = r.report;
    r.report->OnBeforePrint = [&r, report](TqlrReportComponent*) {
        if (++r.beforePrints == 2) delete report;
    };
    rtl::TFreeWatch reportGone(r.report), formGone(r.form);
    r.report->ShowReport();
    gui::TTimer::AdvanceClock(50);
    EXPECT_EQ(r.beforePrints, 2);
    gui::Application->ProcessMessages();
    EXPECT_TRUE(reportGone.Gone());
    EXPECT_FALSE(formGone.Gone());
    gui::TTimer::UseManualClock(false);
    delete r.form;
    gui::Application->ProcessMessages();
}
