// A report asked to prepare or print again while it prepares or prints:
// from one of its own handlers, or from a timer that fires in the run's own
// message pump.  The second request is refused (False, the pages untouched,
// nothing printed), and the first one ends as it ends alone.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "OwnedReport.h"
#include "RecordingPrinter.h"
#include "RefusalModes.h"
#include "platform/gui/Dialogs.h"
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
// report runs (load another, empty it, give it a parent), or to the objects
// the run works with: another engine, other prepared pages or another
// preview for the report, the engine and the pages unlinked, the page cache
// emptied, the engine's run steps started or ended, the preview window
// shown anew.
enum class TChange {
    LoadStream, LoadFile, Clear, AssignAll, Inherit, SetParent,
    NewEngine, NoEngine, NewPages, EngineWithoutPages, PagesWithoutEngine, ClearPageCache,
    EngineInitialize, EngineFinalize, NewPreview, NoPreview, ShowPrepared,
};
// The export filter's StartPage is a call-out of an export only, OnPrintPage
// one of a print only.
enum class TCallout { Progress, BeforePrint, Timer, StartPage, PrintPage };

// A preview control that takes what it is told and shows nothing.
struct SilentPreviewControl : TqlrCustomPreview {
    void Init() override {}
    void Lock() override {}
    void Unlock() override {}
    void RefreshReport() override {}
    void InternalOnProgressStart(TqlrReport*, TqlrProgressType, int) override {}
    void InternalOnProgress(TqlrReport*, TqlrProgressType, int) override {}
    void InternalOnProgressStop(TqlrReport*, TqlrProgressType, int) override {}
};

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
    case TChange::NewEngine: report.SetEngine(std::make_unique<TqlrEngine>(&report)); break;
    case TChange::NoEngine: report.SetEngine(nullptr); break;
    case TChange::NewPages: report.SetPreviewPages(std::make_unique<TqlrPreviewPages>(&report)); break;
    case TChange::EngineWithoutPages: report.Engine()->SetPreviewPages(nullptr); break;
    case TChange::PagesWithoutEngine: report.PreviewPages()->SetEngine(nullptr); break;
    case TChange::ClearPageCache: static_cast<TqlrPreviewPages*>(report.PreviewPages())->ClearPageCache(); break;
    case TChange::EngineInitialize: static_cast<TqlrEngine*>(report.Engine())->Initialize(); break;
    case TChange::EngineFinalize: static_cast<TqlrEngine*>(report.Engine())->Finalize(); break;
    case TChange::NewPreview: {
        static SilentPreviewControl other;
        report.SetPreview(&other);
        break;
    }
    case TChange::NoPreview: report.SetPreview(nullptr); break;
    case TChange::ShowPrepared: report.ShowPreparedReport(); break;
    }
}

// What a run works with: the template, the engine, the prepared pages and
// their links, the preview, whether the engine runs and the pages cached.
struct TRunObjects {
    std::string Template;
    TqlrCustomEngine* Engine;
    TqlrCustomPreviewPages* Pages;
    TqlrCustomPreviewPages* EnginePages;
    TqlrCustomEngine* PagesEngine;
    TqlrCustomPreview* Preview;
    bool EngineRunning;
    int CachedPages;
    bool operator==(const TRunObjects&) const = default;
};

std::string TemplateText(TqlrReport& report)
{
    rtl::TMemoryStream text;
    report.SaveToStream(text);
    return std::string(text.View());
}

TRunObjects RunObjects(TqlrReport& report)
{
    auto* pages = static_cast<TqlrPreviewPages*>(report.PreviewPages());
    return {TemplateText(report),
            report.Engine(),
            pages,
            report.Engine() ? report.Engine()->PreviewPages() : nullptr,
            pages ? pages->Engine() : nullptr,
            report.Preview(),
            report.Engine() && report.Engine()->Running,
            pages ? pages->PageCacheCount() : 0};
}

// An export whose StartPage makes the change on the second page.
struct ChangingFilter : PageCountingFilter {
    std::function<void()> OnStartPage;
    void StartPage(TqlrReportPage*, int) override
    {
        ++Pages;
        if (OnStartPage) OnStartPage();
    }
};

// Whether the change, made while no operation runs, goes through.
bool ChangeGoesThrough(TqlrReport& report, TChange change)
{
    auto* pages = static_cast<TqlrPreviewPages*>(report.PreviewPages());
    switch (change) {
    case TChange::ClearPageCache:
        pages->GetPage(0);
        ChangeTemplate(report, change);
        return pages->PageCacheCount() == 0;
    case TChange::EngineInitialize:
    case TChange::EngineFinalize: {
        ChangeTemplate(report, TChange::EngineInitialize);
        const bool started = report.Engine()->Running;
        ChangeTemplate(report, TChange::EngineFinalize);
        return started && !report.Engine()->Running;
    }
    default: {
        const TRunObjects before = RunObjects(report);
        ChangeTemplate(report, change);
        return !(RunObjects(report) == before);
    }
    }
}

} // namespace runreentrytest

// The template replaced or emptied, or an object the run works with
// replaced, unlinked or emptied, from a call-out of a run, a print or an
// export (its progress handler, OnBeforePrint, a timer in its message pump,
// the export filter's StartPage) would free what the run walks: the change
// is refused, the operation ends as it ends alone, and the report holds
// what it held.
TEST(ReportRunReentry, TheTemplateIsNotReplacedOrEmptiedWhileTheReportRuns)
{
    const std::pair<const char*, TChange> changes[] = {
        {"LoadFromStream", TChange::LoadStream},
        {"LoadFromFile", TChange::LoadFile},
        {"Clear", TChange::Clear},
        {"AssignAll", TChange::AssignAll},
        {"InheritFromTemplate", TChange::Inherit},
        {"SetParentReport", TChange::SetParent},
        {"SetEngine(new engine)", TChange::NewEngine},
        {"SetEngine(nullptr)", TChange::NoEngine},
        {"SetPreviewPages(new pages)", TChange::NewPages},
        {"the engine's SetPreviewPages(nullptr)", TChange::EngineWithoutPages},
        {"the pages' SetEngine(nullptr)", TChange::PagesWithoutEngine},
        {"the pages' ClearPageCache", TChange::ClearPageCache},
        {"the engine's Initialize", TChange::EngineInitialize},
        {"the engine's Finalize", TChange::EngineFinalize},
        {"SetPreview(another)", TChange::NewPreview},
        {"SetPreview(nullptr)", TChange::NoPreview},
    };
    const std::pair<const char*, TCallout> callouts[] = {{"OnProgress", TCallout::Progress},
                                                         {"OnBeforePrint", TCallout::BeforePrint},
                                                         {"a timer", TCallout::Timer},
                                                         {"the filter's StartPage", TCallout::StartPage}};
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
                if (outer != TOuter::Export && callout == TCallout::StartPage) continue;
                SCOPED_TRACE(std::string(changeName) + " from " + calloutName +
                             (outer == TOuter::Export  ? " in an export"
                              : outer == TOuter::Print ? " in a print"
                                                       : " in a run"));
                qlrtest::ServicesScope services;
                SilentPreviewControl preview;
                RowsReport r(60);
                r.report.SetPreview(&preview);
                // A run adds the data page: the template compared is the one a run leaves.
                ASSERT_TRUE(r.report.PrepareReport());
                TRunObjects before = RunObjects(r.report);
                tectest::TPumpTimer timer;
                int calls = 0;
                auto trigger = [&] {
                    if (++calls != 2) return;
                    if (callout == TCallout::Timer) timer.Arm([&] { ChangeTemplate(r.report, change); });
                    else ChangeTemplate(r.report, change);
                };
                if (callout == TCallout::BeforePrint) r.report.OnBeforePrint = [&](TqlrReportComponent*) { trigger(); };
                else if (callout != TCallout::StartPage)
                    r.report.OnProgress = [&](TqlrReport*, TqlrProgressType, int) { trigger(); };

                ChangingFilter filter;
                if (callout == TCallout::StartPage) filter.OnStartPage = trigger;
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
                // What the operation left in the cache is not compared.
                before.CachedPages = RunObjects(r.report).CachedPages;
                EXPECT_TRUE(RunObjects(r.report) == before);

                // Nothing stays refused: the same change made now goes through.
                r.report.OnBeforePrint = nullptr;
                r.report.OnProgress = nullptr;
                EXPECT_TRUE(ChangeGoesThrough(r.report, change));
            }
}

// The refusal names the operation, what is changed and how on the error
// display: with simReThrow the handler that asked sees it raised.
TEST(ReportRunReentry, ARefusedChangeOfTheTemplateGoesToTheErrorDisplay)
{
    const std::pair<TChange, const char*> told[] = {
        {TChange::Clear, "its template cannot be cleared"},
        {TChange::LoadFile, "its template cannot be loaded"},
        {TChange::SetParent, "its template cannot be given another parent"},
        {TChange::Inherit, "its template cannot be made to inherit"},
        {TChange::NewEngine, "its engine cannot be replaced"},
        {TChange::NoEngine, "its engine cannot be replaced"},
        {TChange::NewPages, "its prepared pages cannot be replaced"},
        {TChange::EngineWithoutPages, "its engine cannot be given other prepared pages"},
        {TChange::PagesWithoutEngine, "its prepared pages cannot be given another engine"},
        {TChange::ClearPageCache, "its page cache cannot be cleared"},
        {TChange::EngineInitialize, "its engine cannot be initialized"},
        {TChange::EngineFinalize, "its engine cannot be finalized"},
        {TChange::NewPreview, "its preview cannot be replaced"},
        {TChange::ShowPrepared, "its preview cannot be shown"},
    };
    for (const auto& [change, what] : told) {
        SCOPED_TRACE(what);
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
        EXPECT_EQ(refusals, std::vector<std::string>{std::string("The report is being prepared: ") + what +
                                                     " until that ends."});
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

namespace runreentrytest {

// What a call-out of a print or an export may do that the operation lets
// through: the page cache made one page and the other pages fetched, the
// cache dropped, the preview control freed (by a handler, or the user
// closing the preview window).
enum class TLetThrough { ShrinkCacheAndFetch, DropCache, FreePreview };

// A preview control that unlinks itself when freed, as the program's own does.
struct FreeablePreviewControl : SilentPreviewControl {
    ~FreeablePreviewControl() override
    {
        if (Report) Report->PreviewGone(this);
    }
};

// An export that keeps the texts of the memos it is given.
struct TextsFilter : PageCountingFilter {
    std::vector<std::string> Texts;
    std::function<void(TqlrReportPage*, int)> OnPage;
    void StartPage(TqlrReportPage* page, int index) override
    {
        ++Pages;
        if (OnPage) OnPage(page, index);
    }
    void ExportObject(TqlrComponent* c) override
    {
        if (auto* memo = dynamic_cast<TqlrCustomMemoView*>(c)) Texts.push_back(memo->Text());
    }
};

} // namespace runreentrytest

// A call-out of a print or an export (its progress handler, a timer in its
// message pump, OnPrintPage, the filter's StartPage) that makes the page
// cache one page and fetches the other pages, or drops the cache, leaves the
// page being output alive and cached (a mark set on it is still there), and
// one that frees the preview control leaves the export nothing of it to
// call: the output is the one made alone.
TEST(ReportRunReentry, ThePageOutputAndThePreviewOutliveACalloutsChanges)
{
    const std::pair<const char*, TLetThrough> changes[] = {
        {"PagesInCache 1 and the other pages fetched", TLetThrough::ShrinkCacheAndFetch},
        {"DropPageCache", TLetThrough::DropCache},
        {"the preview control freed", TLetThrough::FreePreview},
    };
    const std::pair<const char*, TCallout> callouts[] = {{"OnProgress", TCallout::Progress},
                                                         {"a timer", TCallout::Timer},
                                                         {"OnPrintPage", TCallout::PrintPage},
                                                         {"the filter's StartPage", TCallout::StartPage}};
    constexpr long long kMark = 4242;
    // The output of an operation on a report with a preview control: the
    // printer's log, the texts exported.
    auto output = [](TOuter outer, const std::function<void(RowsReport&, TextsFilter&)>& prepare) {
        qlrtest::ServicesScope services;
        RowsReport r(60);
        EXPECT_TRUE(r.report.PrepareReport());
        r.report.SetPreview(new FreeablePreviewControl);
        TextsFilter filter;
        prepare(r, filter);
        EXPECT_TRUE(outer == TOuter::Print ? r.report.Print() : r.report.Export(&filter))
            << r.report.Errors()->Text();
        EXPECT_EQ(filter.Pages, outer == TOuter::Export ? r.Pages() : 0);
        delete r.report.Preview();
        return outer == TOuter::Print ? services.Printer().Log : filter.Texts;
    };
    for (const TOuter outer : {TOuter::Print, TOuter::Export}) {
        const std::vector<std::string> alone = output(outer, [](RowsReport&, TextsFilter&) {});
        ASSERT_FALSE(alone.empty());
        for (const auto& [calloutName, callout] : callouts)
            for (const auto& [changeName, change] : changes) {
                if (callout == (outer == TOuter::Print ? TCallout::StartPage : TCallout::PrintPage)) continue;
                if (outer == TOuter::Print && change == TLetThrough::FreePreview) continue;
                SCOPED_TRACE(std::string(changeName) + " from " + calloutName +
                             (outer == TOuter::Export ? " in an export" : " in a print"));
                tectest::TPumpTimer timer;
                int calls = 0;
                TqlrReport* report = nullptr;
                // Marks the page output (index), changes, and checks that the
                // page cached for index is still the one marked.
                auto changeAt = [&](int index) {
                    auto* pages = static_cast<TqlrPreviewPages*>(report->PreviewPages());
                    pages->GetPage(index)->SetTag(kMark);
                    switch (change) {
                    case TLetThrough::ShrinkCacheAndFetch:
                        report->PreviewOptions()->PagesInCache = 1;
                        for (int other = 0; other < pages->GetCount(); ++other)
                            if (other != index) pages->GetPage(other);
                        break;
                    case TLetThrough::DropCache: pages->DropPageCache(); break;
                    case TLetThrough::FreePreview: delete report->Preview(); return;
                    }
                    EXPECT_EQ(pages->GetPage(index)->Tag(), kMark);
                };
                auto trigger = [&](int index) {
                    if (++calls != 2) return;
                    if (callout == TCallout::Timer) timer.Arm([&, index] { changeAt(index); });
                    else changeAt(index);
                };
                const std::vector<std::string> out = output(outer, [&](RowsReport& r, TextsFilter& filter) {
                    report = &r.report;
                    if (callout == TCallout::PrintPage)
                        r.report.OnPrintPage = [&](TqlrReportPage*, int) { trigger(calls); };
                    else if (callout == TCallout::StartPage)
                        filter.OnPage = [&](TqlrReportPage*, int index) { trigger(index); };
                    else
                        r.report.OnProgress = [&](TqlrReport*, TqlrProgressType, int progress) {
                            trigger(progress - 1);
                        };
                });
                timer.Disarm();
                EXPECT_GE(calls, 2);
                EXPECT_EQ(timer.Fired(), callout == TCallout::Timer ? 1 : 0);
                EXPECT_EQ(out, alone);
            }
    }
}

namespace runreentrytest {

// The prepared pages' public changes, each as a handler would call it.
enum class TPagesCall { LoadStream, LoadFile, Clear, AddEmptyPage, DeletePage, ModifyPage, AddFrom };

// Calls the change (a load reads file); answers what LoadFromFile
// returned (true otherwise).
bool CallPages(RowsReport& r, TPagesCall call, const std::string& file)
{
    TqlrCustomPreviewPages* pages = r.report.PreviewPages();
    switch (call) {
    case TPagesCall::LoadStream: {
        rtl::TFileStream stream(file, rtl::fmOpenRead);
        pages->LoadFromStream(stream);
        break;
    }
    case TPagesCall::LoadFile: return pages->LoadFromFile(file, true);
    case TPagesCall::Clear: pages->Clear(); break;
    case TPagesCall::AddEmptyPage: pages->AddEmptyPage(0); break;
    case TPagesCall::DeletePage: pages->DeletePage(0); break;
    case TPagesCall::ModifyPage: pages->ModifyPage(0, pages->GetPage(0)); break;
    case TPagesCall::AddFrom: {
        RowsReport other(12);
        other.report.PrepareReport();
        pages->AddFrom(&other.report);
        break;
    }
    }
    return true;
}

} // namespace runreentrytest

// A change of the prepared pages refused during an export is told in every
// silent mode: its message is in Errors as the call returns (a silent
// caller finds it there), raised with simReThrow, one box with
// simMessageBoxes; the pages stay and the export completes.
TEST(ReportRunReentry, ARefusedChangeOfThePagesJoinsTheErrorsInEverySilentMode)
{
    const std::tuple<const char*, TPagesCall, const char*> calls[] = {
        {"LoadFromStream", TPagesCall::LoadStream, "loaded"},
        {"LoadFromFile", TPagesCall::LoadFile, "loaded"},
        {"Clear", TPagesCall::Clear, "cleared"},
        {"AddEmptyPage", TPagesCall::AddEmptyPage, "changed"},
        {"DeletePage", TPagesCall::DeletePage, "changed"},
        {"ModifyPage", TPagesCall::ModifyPage, "changed"},
        {"AddFrom", TPagesCall::AddFrom, "added to"},
    };
    const std::string file = (tectest::ScratchDir("refused-change") / "other.fp3").string();
    {
        RowsReport other(12);
        ASSERT_TRUE(other.report.PrepareReport());
        other.report.PreviewPages()->SaveToFile(file);
    }
    for (const auto& [modeName, mode] : refusalmodes::SilentModes)
        for (const auto& [callName, call, what] : calls) {
            SCOPED_TRACE(std::string(callName) + " in mode " + modeName);
            const std::string message =
                std::string("The report is being exported: its prepared pages cannot be ") + what + " until that ends.";
            RowsReport r(20);
            ASSERT_TRUE(r.report.PrepareReport());
            const int pages = r.Pages();
            PageCountingFilter filter;
            bool answer = true;
            refusalmodes::ExpectToldInMode(r.report, mode, message, [&, call = call](refusalmodes::TRefusedCall& refused) {
                r.report.OnProgress = [&](TqlrReport*, TqlrProgressType, int) {
                    refused.Make([&] { answer = CallPages(r, call, file); });
                };
                filter.ShowProgress = true;
                EXPECT_TRUE(r.report.Export(&filter)) << r.report.Errors()->Text();
                r.report.OnProgress = nullptr;
            });
            // A refused load of an existing file is no success.
            if (call == TPagesCall::LoadFile && mode != TqlrSilentMode::simReThrow) {
                EXPECT_FALSE(answer);
            }
            EXPECT_EQ(r.Pages(), pages);
            EXPECT_EQ(filter.Pages, pages);
        }
}
