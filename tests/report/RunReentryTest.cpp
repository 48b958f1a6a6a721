// A report asked to prepare or print again while it prepares or prints:
// from one of its own handlers, or from a timer that fires in the run's own
// message pump.  The second request is refused (False, the pages untouched,
// nothing printed), and the first one ends as it ends alone.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "OwnedReport.h"
#include "RecordingPrinter.h"
#include "report/qlrClass.h"
#include "report/qlrEngine.h"
#include "tests/common/PumpTimer.h"

namespace runreentrytest {

using namespace qlr;

// A one-band report over `rows` records on small pages (about 8 rows a page).
struct RowsReport {
    TqlrReport report{nullptr};
    std::unique_ptr<TqlrUserDataSet> ds = std::make_unique<TqlrUserDataSet>(nullptr);

    explicit RowsReport(int rows) { ownedreport::BuildRowsReport(report, *ds, rows, "row [Line]"); }
    int Pages() { return report.PreviewPages()->GetCount(); }
};

enum class TOuter { Prepare, Print };
enum class TInner { Prepare, Print, Show };
enum class TFrom { Handler, Timer };

struct TRow {
    const char* Name;
    TOuter Outer;
    TInner Inner;
    TFrom From;
};

bool CallInner(RowsReport& r, TInner inner)
{
    switch (inner) {
    case TInner::Prepare: return r.report.PrepareReport();
    case TInner::Print: return r.report.Print();
    // Answers nothing: refused, it leaves the pages as they are (counted after).
    case TInner::Show: r.report.ShowReport(true); return false;
    }
    return false;
}

} // namespace runreentrytest

using namespace runreentrytest;

TEST(ReportRunReentry, ASecondPrepareOrPrintDuringARunIsRefusedAndTheRunEndsWhole)
{
    const TRow rows[] = {
        {"prepare from OnBeforePrint", TOuter::Prepare, TInner::Prepare, TFrom::Handler},
        {"print from OnBeforePrint", TOuter::Prepare, TInner::Print, TFrom::Handler},
        {"prepare from a timer in the run", TOuter::Prepare, TInner::Prepare, TFrom::Timer},
        {"print from a timer in the run", TOuter::Prepare, TInner::Print, TFrom::Timer},
        {"show (clearing the pages) from a timer in the run", TOuter::Prepare, TInner::Show, TFrom::Timer},
        {"prepare from OnPrintPage", TOuter::Print, TInner::Prepare, TFrom::Handler},
        {"print from OnPrintPage", TOuter::Print, TInner::Print, TFrom::Handler},
        {"prepare from a timer in the print", TOuter::Print, TInner::Prepare, TFrom::Timer},
        {"print from a timer in the print", TOuter::Print, TInner::Print, TFrom::Timer},
    };
    const int alone = [] {
        RowsReport r(60);
        EXPECT_TRUE(r.report.PrepareReport());
        return r.Pages();
    }();
    ASSERT_GT(alone, 4);
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.Name);
        qlrtest::ServicesScope services;
        RowsReport r(60);
        if (row.Outer == TOuter::Print) ASSERT_TRUE(r.report.PrepareReport());
        // A second set of rows, so that a second run that did go through
        // would change the pages.
        r.ds->SetRangeEndCount(row.Outer == TOuter::Print ? 7 : 60);
        tectest::TPumpTimer timer;
        int calls = 0, innerCalls = 0;
        bool inner = true;
        auto trigger = [&] {
            if (++calls != 3) return;
            auto call = [&] {
                ++innerCalls;
                inner = CallInner(r, row.Inner);
            };
            if (row.From == TFrom::Handler) call();
            else timer.Arm(call);
        };
        if (row.Outer == TOuter::Prepare) r.report.OnBeforePrint = [&](TqlrReportComponent*) { trigger(); };
        else r.report.OnPrintPage = [&](TqlrReportPage*, int) { trigger(); };

        const bool outer = row.Outer == TOuter::Prepare ? r.report.PrepareReport() : r.report.Print();
        timer.Disarm();
        EXPECT_EQ(innerCalls, 1);
        EXPECT_FALSE(inner);
        EXPECT_TRUE(outer) << r.report.Errors()->Text();
        EXPECT_EQ(r.Pages(), alone);
        const auto& log = services.Printer().Log;
        EXPECT_EQ(services.Printer().Count("BeginDoc"), row.Outer == TOuter::Print ? 1 : 0);
        EXPECT_EQ(services.Printer().Count("BeginPage"), row.Outer == TOuter::Print ? alone : 0)
            << testing::PrintToString(log);
        EXPECT_EQ(services.Printer().Count("EndDoc"), services.Printer().Count("BeginDoc"));

        // Nothing stays refused.
        r.report.OnBeforePrint = nullptr;
        r.report.OnPrintPage = nullptr;
        r.ds->SetRangeEndCount(60);
        EXPECT_TRUE(r.report.PrepareReport());
        EXPECT_EQ(r.Pages(), alone);
        EXPECT_TRUE(r.report.Print());
    }
}

// The refusal goes to the report's error display: with simReThrow the
// handler that asked sees it raised, with the operation running named.
TEST(ReportRunReentry, TheRefusalGoesToTheErrorDisplay)
{
    RowsReport r(20);
    r.report.EngineOptions()->NewSilentMode = TqlrSilentMode::simReThrow;
    std::string refusal;
    int calls = 0;
    r.report.OnBeforePrint = [&](TqlrReportComponent*) {
        if (++calls != 2) return;
        try {
            r.report.PrepareReport();
        } catch (const rtl::Exception& e) {
            refusal = e.Message();
        }
    };
    EXPECT_TRUE(r.report.PrepareReport());
    EXPECT_EQ(refusal, "The report is being prepared: it cannot be prepared until that ends.");
}
