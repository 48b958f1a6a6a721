// A report asked to prepare or print again while it prepares or prints:
// from one of its own handlers, or from a timer that fires in the run's own
// message pump.  The second request is refused (False, the pages untouched,
// nothing printed), and the first one ends as it ends alone.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "OwnedReport.h"
#include "RecordingPrinter.h"
#include "report/qlrClass.h"
#include "report/qlrEngine.h"
#include "platform/rtl/Streams.h"
#include "report/qlrPreviewPages.h"
#include "tests/common/PumpTimer.h"
#include "tests/common/TestPaths.h"

namespace runreentrytest {

using namespace qlr;

// A one-band report over `rows` records on small pages (about 8 rows a page).
struct RowsReport {
    TqlrReport report{nullptr};
    std::unique_ptr<TqlrUserDataSet> ds = std::make_unique<TqlrUserDataSet>(nullptr);

    explicit RowsReport(int rows) { ownedreport::BuildRowsReport(report, *ds, rows, "row [Line]"); }
    int Pages() { return report.PreviewPages()->GetCount(); }
};

enum class TOuter { Prepare, Print, Export };
// Besides the operations, the prepared pages' own public changes: the run
// writes into those pages, a print or an export walks them.
enum class TInner { Prepare, Print, Show, ClearPages, LoadPages, DeletePage, AddPages };
enum class TFrom { Handler, Timer };

struct TRow {
    const char* Name;
    TOuter Outer;
    TInner Inner;
    TFrom From;
};

// An export that counts the pages it is given.
struct PageCountingFilter : TqlrCustomExportFilter {
    PageCountingFilter() : TqlrCustomExportFilter(NoRegister{}) { ShowDialog = false; }
    int Pages = 0;
    void StartPage(TqlrReportPage*, int) override { ++Pages; }
    void ExportObject(TqlrComponent*) override {}
};

// A prepared report of two pages, saved once.
const std::string& OtherPreparedFile()
{
    static const std::string file = [] {
        RowsReport other(12);
        other.report.PrepareReport();
        const std::string name = (tectest::ScratchDir("run-reentry") / "other.fp3").string();
        other.report.PreviewPages()->SaveToFile(name);
        return name;
    }();
    return file;
}

// Answers false when the change was refused: the pages kept their count.
bool ChangePages(RowsReport& r, TInner inner)
{
    const int before = r.Pages();
    switch (inner) {
    case TInner::ClearPages: r.report.PreviewPages()->Clear(); break;
    case TInner::LoadPages: r.report.PreviewPages()->LoadFromFile(OtherPreparedFile()); break;
    case TInner::DeletePage: r.report.PreviewPages()->DeletePage(0); break;
    default: {
        RowsReport other(12);
        other.report.PrepareReport();
        r.report.PreviewPages()->AddFrom(&other.report);
    }
    }
    return r.Pages() != before;
}

bool CallInner(RowsReport& r, TInner inner)
{
    switch (inner) {
    case TInner::ClearPages:
    case TInner::LoadPages:
    case TInner::DeletePage:
    case TInner::AddPages: return ChangePages(r, inner);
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
        {"pages cleared from OnBeforePrint", TOuter::Prepare, TInner::ClearPages, TFrom::Handler},
        {"pages loaded from a timer in the run", TOuter::Prepare, TInner::LoadPages, TFrom::Timer},
        {"pages loaded from OnBeforePrint", TOuter::Prepare, TInner::LoadPages, TFrom::Handler},
        {"a page deleted from OnBeforePrint", TOuter::Prepare, TInner::DeletePage, TFrom::Handler},
        {"pages added from OnBeforePrint", TOuter::Prepare, TInner::AddPages, TFrom::Handler},
        {"pages cleared from OnPrintPage", TOuter::Print, TInner::ClearPages, TFrom::Handler},
        {"pages cleared from a timer in the print", TOuter::Print, TInner::ClearPages, TFrom::Timer},
        {"pages loaded from OnPrintPage", TOuter::Print, TInner::LoadPages, TFrom::Handler},
        {"a page deleted from a timer in the print", TOuter::Print, TInner::DeletePage, TFrom::Timer},
        {"pages cleared from the export's OnProgress", TOuter::Export, TInner::ClearPages, TFrom::Handler},
        {"pages cleared from a timer in the export", TOuter::Export, TInner::ClearPages, TFrom::Timer},
        {"pages loaded from the export's OnProgress", TOuter::Export, TInner::LoadPages, TFrom::Handler},
        {"print from the export's OnProgress", TOuter::Export, TInner::Print, TFrom::Handler},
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
        if (row.Outer != TOuter::Prepare) {
            ASSERT_TRUE(r.report.PrepareReport());
        }
        // A second set of rows, so that a second run that did go through
        // would change the pages.
        r.ds->SetRangeEndCount(row.Outer != TOuter::Prepare ? 7 : 60);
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
        else if (row.Outer == TOuter::Print) r.report.OnPrintPage = [&](TqlrReportPage*, int) { trigger(); };
        else r.report.OnProgress = [&](TqlrReport*, TqlrProgressType, int) { trigger(); };

        PageCountingFilter filter;
        const bool outer = row.Outer == TOuter::Prepare ? r.report.PrepareReport()
                           : row.Outer == TOuter::Print ? r.report.Print()
                                                         : r.report.Export(&filter);
        timer.Disarm();
        EXPECT_EQ(innerCalls, 1);
        EXPECT_FALSE(inner);
        EXPECT_TRUE(outer) << r.report.Errors()->Text();
        EXPECT_EQ(r.Pages(), alone);
        EXPECT_EQ(filter.Pages, row.Outer == TOuter::Export ? alone : 0);
        const auto& log = services.Printer().Log;
        EXPECT_EQ(services.Printer().Count("BeginDoc"), row.Outer == TOuter::Print ? 1 : 0);
        EXPECT_EQ(services.Printer().Count("BeginPage"), row.Outer == TOuter::Print ? alone : 0)
            << testing::PrintToString(log);
        EXPECT_EQ(services.Printer().Count("EndDoc"), services.Printer().Count("BeginDoc"));

        // Nothing stays refused.
        r.report.OnBeforePrint = nullptr;
        r.report.OnPrintPage = nullptr;
        r.report.OnProgress = nullptr;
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

// A change of the prepared pages refused during a run names the run and
// the change on the error display.
TEST(ReportRunReentry, ARefusedChangeOfThePagesGoesToTheErrorDisplay)
{
    RowsReport r(20);
    r.report.EngineOptions()->NewSilentMode = TqlrSilentMode::simReThrow;
    std::string refusal;
    int calls = 0;
    r.report.OnBeforePrint = [&](TqlrReportComponent*) {
        if (++calls != 2) return;
        try {
            r.report.PreviewPages()->Clear();
        } catch (const rtl::Exception& e) {
            refusal = e.Message();
        }
    };
    EXPECT_TRUE(r.report.PrepareReport());
    EXPECT_EQ(refusal, "The report is being prepared: its prepared pages cannot be cleared until that ends.");
}

namespace runreentrytest {

// What a handler, a timer or a click may do to the template while the
// report runs: load another, empty it, give it a parent.
enum class TChange { LoadStream, LoadFile, Clear, AssignAll, Inherit, SetParent };
enum class TCallout { Progress, BeforePrint, Timer };

// A template of one empty page, saved once.
const std::string& OtherTemplateFile()
{
    static const std::string file = [] {
        TqlrReport other(nullptr);
        (new TqlrReportPage(&other))->SetName("Other");
        const std::string name = (tectest::ScratchDir("run-reentry") / "other.xml").string();
        other.SaveToFile(name);
        return name;
    }();
    return file;
}

void ChangeTemplate(TqlrReport& report, TChange change)
{
    switch (change) {
    case TChange::LoadStream: {
        rtl::TFileStream stream(OtherTemplateFile(), rtl::fmOpenRead);
        report.LoadFromStream(stream);
        break;
    }
    case TChange::LoadFile: report.LoadFromFile(OtherTemplateFile()); break;
    case TChange::Clear: report.Clear(); break;
    case TChange::AssignAll: {
        TqlrReport other(nullptr);
        other.LoadFromFile(OtherTemplateFile());
        report.AssignAll(&other);
        break;
    }
    case TChange::Inherit: report.InheritFromTemplate(OtherTemplateFile(), TqlrInheriteMode::imRename); break;
    case TChange::SetParent: report.SetParentReport(OtherTemplateFile()); break;
    }
}

std::string TemplateText(TqlrReport& report)
{
    rtl::TMemoryStream text;
    report.SaveToStream(text);
    return std::string(text.View());
}

} // namespace runreentrytest

// The template replaced or emptied from a call-out of a run, a print or an
// export (its progress handler, OnBeforePrint, a timer in its message pump) would
// free the objects the run walks: the change is refused, the operation ends
// as it ends alone, and the template is the one it had.
TEST(ReportRunReentry, TheTemplateIsNotReplacedOrEmptiedWhileTheReportRuns)
{
    const std::pair<const char*, TChange> changes[] = {
        {"LoadFromStream", TChange::LoadStream}, {"LoadFromFile", TChange::LoadFile},
        {"Clear", TChange::Clear},               {"AssignAll", TChange::AssignAll},
        {"InheritFromTemplate", TChange::Inherit}, {"SetParentReport", TChange::SetParent},
    };
    const std::pair<const char*, TCallout> callouts[] = {
        {"OnProgress", TCallout::Progress}, {"OnBeforePrint", TCallout::BeforePrint}, {"a timer", TCallout::Timer}};
    const int alone = [] {
        RowsReport r(60);
        EXPECT_TRUE(r.report.PrepareReport());
        return r.Pages();
    }();
    for (const TOuter outer : {TOuter::Prepare, TOuter::Print, TOuter::Export})
        for (const auto& [calloutName, callout] : callouts)
            for (const auto& [changeName, change] : changes) {
                // A print or an export prints no band: OnBeforePrint does not fire there.
                if (outer != TOuter::Prepare && callout == TCallout::BeforePrint) continue;
                SCOPED_TRACE(std::string(changeName) + " from " + calloutName +
                             (outer == TOuter::Export  ? " in an export"
                              : outer == TOuter::Print ? " in a print"
                                                       : " in a run"));
                qlrtest::ServicesScope services;
                RowsReport r(60);
                // A run adds the data page: the template compared is the one a run leaves.
                ASSERT_TRUE(r.report.PrepareReport());
                const std::string before = TemplateText(r.report);
                tectest::TPumpTimer timer;
                int calls = 0;
                auto trigger = [&] {
                    if (++calls != 2) return;
                    if (callout == TCallout::Timer) timer.Arm([&] { ChangeTemplate(r.report, change); });
                    else ChangeTemplate(r.report, change);
                };
                if (callout == TCallout::BeforePrint) r.report.OnBeforePrint = [&](TqlrReportComponent*) { trigger(); };
                else r.report.OnProgress = [&](TqlrReport*, TqlrProgressType, int) { trigger(); };

                PageCountingFilter filter;
                const bool done = outer == TOuter::Prepare ? r.report.PrepareReport()
                                  : outer == TOuter::Print   ? r.report.Print()
                                                             : r.report.Export(&filter);
                timer.Disarm();
                EXPECT_GE(calls, 2);
                EXPECT_EQ(timer.Fired(), callout == TCallout::Timer ? 1 : 0);
                EXPECT_TRUE(done) << r.report.Errors()->Text();
                EXPECT_EQ(r.Pages(), alone);
                EXPECT_EQ(filter.Pages, outer == TOuter::Export ? alone : 0);
                EXPECT_EQ(services.Printer().Count("BeginPage"), outer == TOuter::Print ? alone : 0);
                EXPECT_EQ(TemplateText(r.report), before);

                // Nothing stays refused: the same change made now goes through.
                r.report.OnBeforePrint = nullptr;
                r.report.OnProgress = nullptr;
                ChangeTemplate(r.report, change);
                EXPECT_NE(TemplateText(r.report), before);
            }
}

// The refusal names the operation and the change on the error display:
// with simReThrow the handler that asked sees it raised.
TEST(ReportRunReentry, ARefusedChangeOfTheTemplateGoesToTheErrorDisplay)
{
    const std::pair<TChange, const char*> told[] = {
        {TChange::Clear, "cleared"},
        {TChange::LoadFile, "loaded"},
        {TChange::SetParent, "given another parent"},
        {TChange::Inherit, "made to inherit"},
    };
    for (const auto& [change, what] : told) {
        RowsReport r(20);
        r.report.EngineOptions()->NewSilentMode = TqlrSilentMode::simReThrow;
        std::vector<std::string> refusals;
        r.report.OnProgress = [&, change = change](TqlrReport*, TqlrProgressType, int) {
            if (!refusals.empty()) return;
            try {
                ChangeTemplate(r.report, change);
                refusals.push_back("not refused");
            } catch (const rtl::Exception& e) {
                refusals.push_back(e.Message());
            }
        };
        EXPECT_TRUE(r.report.PrepareReport());
        EXPECT_EQ(refusals, std::vector<std::string>{std::string("The report is being prepared: its template cannot be ") +
                                                     what + " until that ends."});
    }
}

// A band deleted from the progress handler stops the run as one deleted
// from OnBeforePrint does, before the run outputs it again.
TEST(ReportRunReentry, ABandDeletedFromTheProgressHandlerStopsTheRun)
{
    RowsReport r(60);
    int calls = 0;
    r.report.OnProgress = [&](TqlrReport*, TqlrProgressType, int) {
        if (++calls == 2) delete r.report.FindObject("Rows");
    };
    EXPECT_FALSE(r.report.PrepareReport());
    EXPECT_NE(r.report.Errors()->Text().find("The band Rows was deleted while the report ran"), std::string::npos)
        << r.report.Errors()->Text();
}
