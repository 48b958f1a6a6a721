// What a run holds by pointer freed under it, or taken by a second run: a
// data set the report lists whoever owns it, the export filter.  The run
// stops with an error naming what went (nothing of it touched after), or
// the second run is refused and the first ends as it ends alone; the next
// run works.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "OwnedReport.h"
#include "TestPaths.h"
#include "report/qlrClass.h"
#include "report/qlrEngine.h"
#include "report/qlrPreviewPages.h"
#include "platform/rtl/Streams.h"
#include "report/qlrXML.h"

namespace runfreedtest {

using namespace qlr;

// Where a data set lives: a data module (a component other than the
// report's owner) or no owner at all.
enum class TDataOwner { Module, None };

// A report on a form listing a master data set, a detail data set and one
// no band uses, all owned elsewhere.
struct ForeignDataReport {
    rtl::TComponent form{nullptr};
    std::unique_ptr<rtl::TComponent> module = std::make_unique<rtl::TComponent>(nullptr);
    TqlrReport* report = new TqlrReport(&form);
    TqlrUserDataSet* master;
    TqlrUserDataSet* detail;
    TqlrUserDataSet* spare;

    explicit ForeignDataReport(TDataOwner owner)
    {
        rtl::TComponent* dsOwner = owner == TDataOwner::Module ? module.get() : nullptr;
        master = new TqlrUserDataSet(dsOwner);
        TqlrReportPage* page = ownedreport::BuildRowsReport(*report, *master, 40, "row [Line]");
        detail = DataSet(dsOwner, "Detail", 2);
        spare = DataSet(dsOwner, "Spare", 1);
        auto* band = new TqlrDetailData(page);
        band->SetName("Details");
        band->SetBounds(0, 60, 300, 18);
        band->SetDataSet(detail);
        report->DataSets()->Add(master);
        report->DataSets()->Add(detail);
        report->DataSets()->Add(spare);
    }
    ~ForeignDataReport()
    {
        delete report;
        // Those owned by nobody and not freed by the case.
        for (TqlrUserDataSet* ds : {master, detail, spare})
            if (ds && !ds->Owner()) delete ds;
    }
    static TqlrUserDataSet* DataSet(rtl::TComponent* owner, const char* name, int rows)
    {
        auto* ds = new TqlrUserDataSet(owner);
        ds->SetName(name);
        ds->SetRangeEnd(TqlrRangeEnd::reCount);
        ds->SetRangeEndCount(rows);
        return ds;
    }
    // Frees the data set (with its module when it has one: all of them go).
    void Free(TqlrUserDataSet*& ds)
    {
        if (ds->Owner()) {
            module.reset();
            master = detail = spare = nullptr;
        } else {
            delete ds;
            ds = nullptr;
        }
    }
};

// An export that counts its pages; a handler set on it runs at each page.
struct PageHookFilter : TqlrCustomExportFilter {
    PageHookFilter() : TqlrCustomExportFilter(NoRegister{}) { ShowDialog = false; }
    int Pages = 0;
    std::function<void()> OnPage;
    void StartPage(TqlrReportPage*, int) override
    {
        ++Pages;
        if (OnPage) OnPage();
    }
    void ExportObject(TqlrComponent*) override {}
};

} // namespace runfreedtest

using namespace runfreedtest;

// A data set the report lists, owned by a data module or by nobody, freed
// between runs: the report drops it and the next run works without it.
// Freed by a handler while the report is prepared (the master, the detail,
// one no band walks): the run fails naming it and touches it no more.
TEST(ReportRunFreedObjects, ADataSetOwnedElsewhereFreedBetweenOrDuringRuns)
{
    enum class TWhich { Master, Detail, Spare };
    struct Row {
        const char* Name;
        TDataOwner Owner;
        TWhich Which;
    };
    for (const Row& row : {Row{"module, master", TDataOwner::Module, TWhich::Master},
                           Row{"no owner, master", TDataOwner::None, TWhich::Master},
                           Row{"no owner, detail", TDataOwner::None, TWhich::Detail},
                           Row{"no owner, unused", TDataOwner::None, TWhich::Spare}}) {
        for (const bool during : {false, true}) {
            SCOPED_TRACE(std::string(row.Name) + (during ? ", during the run" : ", between runs"));
            ForeignDataReport r(row.Owner);
            TqlrUserDataSet*& victim =
                row.Which == TWhich::Master ? r.master : row.Which == TWhich::Detail ? r.detail : r.spare;
            const std::string name = victim->Name();
            ASSERT_TRUE(r.report->PrepareReport()) << r.report->Errors()->Text();
            int calls = 0;
            if (during) {
                r.report->OnBeforePrint = [&](TqlrReportComponent*) {
                    if (++calls == 5) r.Free(victim);
                };
                EXPECT_FALSE(r.report->PrepareReport());
                // The module frees all three: the error names the first to go.
                const std::string error = row.Owner == TDataOwner::Module
                                              ? " was deleted while the report ran"
                                              : "The data set " + name + " was deleted while the report ran";
                EXPECT_NE(r.report->Errors()->Text().find(error), std::string::npos) << r.report->Errors()->Text();
                r.report->OnBeforePrint = nullptr;
            } else {
                r.Free(victim);
            }
            EXPECT_EQ(r.report->DataSets()->Find(name), nullptr);
            EXPECT_TRUE(r.report->PrepareReport()) << r.report->Errors()->Text();
        }
    }
}

// Without the global list, data sets listed through DataSets()->Add only
// (not among the enabled ones) come back bound to the same data sets after
// the report's own copies and reloads: a save and load (stream, file),
// AssignAll of itself, a run (which reads its template back).  One freed
// before is not bound again by its name.
TEST(ReportRunFreedObjects, ListedDataSetsSurviveTheReportsOwnCopiesAndReloads)
{
    const std::string file = (tectest::ScratchDir("listed-data-sets") / "report.xml").string();
    const std::pair<const char*, std::function<void(TqlrReport&)>> trips[] = {
        {"stream",
         [](TqlrReport& r) {
             rtl::TMemoryStream ms;
             r.SaveToStream(ms, true, false, false);
             ms.SetPosition(0);
             r.LoadFromStream(ms);
         }},
        {"file",
         [&](TqlrReport& r) {
             r.SaveToFile(file);
             r.LoadFromFile(file, true);
         }},
        {"AssignAll of itself", [](TqlrReport& r) { r.AssignAll(&r); }},
        {"a run", [](TqlrReport& r) { EXPECT_TRUE(r.PrepareReport()) << r.Errors()->Text(); }},
    };
    for (const auto& [name, trip] : trips)
        for (const bool spareFreed : {false, true}) {
            SCOPED_TRACE(std::string(name) + (spareFreed ? ", the unused one freed first" : ""));
            ForeignDataReport r(TDataOwner::None);
            r.report->EngineOptions()->UseGlobalDataSetList = false;
            ASSERT_TRUE(r.report->PrepareReport()) << r.report->Errors()->Text();
            if (spareFreed) r.Free(r.spare);
            std::vector<TqlrDataSet*> listed;
            for (int i = 0; i < r.report->DataSets()->Count(); ++i)
                listed.push_back(r.report->DataSets()->Item(i)->DataSet());
            trip(*r.report);
            ASSERT_EQ(r.report->DataSets()->Count(), static_cast<int>(listed.size()));
            for (int i = 0; i < r.report->DataSets()->Count(); ++i)
                EXPECT_EQ(r.report->DataSets()->Item(i)->DataSet(), listed[static_cast<std::size_t>(i)]);
            // The next run finds every listed data set, and gives the list back.
            EXPECT_TRUE(r.report->PrepareReport()) << r.report->Errors()->Text();
            EXPECT_EQ(r.report->DataSets()->Count(), static_cast<int>(listed.size()));
        }
}

// The report's own data set (one pass of the pages per record), owned by
// nobody, freed by a handler during the run or between runs.
TEST(ReportRunFreedObjects, TheReportsOwnDataSetFreed)
{
    for (const bool during : {false, true}) {
        SCOPED_TRACE(during ? "during the run" : "between runs");
        ForeignDataReport r(TDataOwner::None);
        r.report->SetDataSet(r.spare);
        int calls = 0;
        r.report->OnBeforePrint = [&](TqlrReportComponent*) {
            if (during && ++calls == 5) r.Free(r.spare);
        };
        if (!during) r.Free(r.spare);
        EXPECT_EQ(r.report->PrepareReport(), !during);
        EXPECT_EQ(r.report->DataSet(), nullptr);
        if (during) {
            EXPECT_NE(r.report->Errors()->Text().find("The data set Spare was deleted while the report ran"),
                      std::string::npos)
                << r.report->Errors()->Text();
        }
    }
}

// The export filter freed while it exports (from the report's progress
// handler, its begin-export event, its own page start): the export fails
// naming it, and nothing of the filter is called after.  One filter taken
// by a second export while it exports (of another report, or of the same
// one) refuses it; the first export ends whole.
TEST(ReportRunFreedObjects, TheExportFilterFreedOrTakenWhileItExports)
{
    enum class TCase { FreedInProgress, FreedInBeginExport, FreedInStartPage, OtherReport, SameReport };
    const std::pair<const char*, TCase> cases[] = {{"freed from OnProgress", TCase::FreedInProgress},
                                                   {"freed from OnBeginExport", TCase::FreedInBeginExport},
                                                   {"freed from its StartPage", TCase::FreedInStartPage},
                                                   {"another report exported with it", TCase::OtherReport},
                                                   {"its report exported again", TCase::SameReport}};
    for (const auto& [name, which] : cases) {
        SCOPED_TRACE(name);
        ForeignDataReport r(TDataOwner::Module), other(TDataOwner::Module);
        ASSERT_TRUE(r.report->PrepareReport());
        ASSERT_TRUE(other.report->PrepareReport());
        const int pages = r.report->PreviewPages()->GetCount();
        ASSERT_GE(pages, 3);
        auto* filter = new PageHookFilter;
        int calls = 0, inner = -1;
        auto atSecond = [&](const std::function<void()>& act) {
            if (++calls == 2) act();
        };
        const bool freed = which == TCase::FreedInProgress || which == TCase::FreedInBeginExport ||
                           which == TCase::FreedInStartPage;
        switch (which) {
        case TCase::FreedInProgress:
            r.report->OnProgress = [&](TqlrReport*, TqlrProgressType, int) { atSecond([&] { delete filter; }); };
            break;
        case TCase::FreedInBeginExport: filter->OnBeginExport = [&](TqlrCustomExportFilter* f) { delete f; }; break;
        case TCase::FreedInStartPage: filter->OnPage = [&] { atSecond([&] { delete filter; }); }; break;
        case TCase::OtherReport:
        case TCase::SameReport: {
            TqlrReport* target = which == TCase::OtherReport ? other.report : r.report;
            filter->OnPage = [&, target] { atSecond([&] { inner = target->Export(filter); }); };
        }
        }
        const bool ok = r.report->Export(filter);
        if (freed) {
            EXPECT_FALSE(ok);
            EXPECT_NE(r.report->Errors()->Text().find("The export filter was deleted while the report was exported"),
                      std::string::npos)
                << r.report->Errors()->Text();
        } else {
            EXPECT_EQ(inner, 0);
            EXPECT_TRUE(ok) << r.report->Errors()->Text();
            EXPECT_EQ(filter->Pages, pages);
            EXPECT_FALSE(filter->Exporting());
            delete filter;
        }
        // The report exports again with a filter of its own.
        PageHookFilter again;
        EXPECT_TRUE(r.report->Export(&again)) << r.report->Errors()->Text();
        EXPECT_EQ(again.Pages, pages);
    }
}

// A prepared page of more objects than a prepared report may hold stops
// the run with an error naming the page, rather than making a page its
// own save could not write.
TEST(ReportRunFreedObjects, APageOfTooManyObjectsStopsTheRun)
{
    TqlrReport report(nullptr);
    TqlrUserDataSet ds(nullptr);
    TqlrReportPage* page = ownedreport::BuildRowsReport(report, ds, 110, "row");
    page->SetPaperHeight(297);
    auto* band = static_cast<TqlrBand*>(report.FindObject("Rows"));
    band->SetHeight(5);
    for (int i = 0; i < 1000; ++i) {
        auto* m = new TqlrMemoView(&report);
        m->SetName("M" + std::to_string(i));
        m->SetParent(band);
        m->SetBounds(i % 200, 0, 1, 4);
        m->SetText("x");
    }
    EXPECT_FALSE(report.PrepareReport());
    EXPECT_NE(report.Errors()->Text().find("The prepared page 1 holds more than 100000 objects"), std::string::npos)
        << report.Errors()->Text();
}

// Rows of a band of `memos` memos on long pages, under a title band of
// `titleMemos` memos shown once.
struct ManyElementsReport {
    TqlrReport report{nullptr};
    TqlrUserDataSet ds{nullptr};

    ManyElementsReport(int rows, int memos, int titleMemos)
    {
        TqlrReportPage* page = ownedreport::BuildRowsReport(report, ds, rows, "r");
        page->SetPaperHeight(297);
        auto* band = static_cast<TqlrBand*>(report.FindObject("Rows"));
        band->SetHeight(5);
        AddMemos(band, "M", memos - 1);
        auto* title = new TqlrReportTitle(page);
        title->SetName("Title");
        title->SetBounds(0, 0, 300, 5);
        AddMemos(title, "T", titleMemos);
    }
    void AddMemos(TqlrBand* band, const std::string& prefix, int n)
    {
        for (int i = 0; i < n; ++i) {
            auto* m = new TqlrMemoView(&report);
            m->SetName(prefix + std::to_string(i));
            m->SetParent(band);
            m->SetBounds(i % 200, 0, 1, 4);
        }
    }
};

// The elements of a file, as its reader counts them.
int64_t ElementsIn(const std::string& file)
{
    // Read whole: a document read from a file leaves swapped pages unread.
    rtl::TFileStream stream(file, rtl::fmOpenRead);
    TqlrXMLReader reader(stream);
    TqlrXMLItem root;
    reader.ReadHeader();
    reader.ReadRootItem(&root, true);
    std::vector<const TqlrXMLItem*> pending{&root};
    int64_t count = 0;
    while (!pending.empty()) {
        const TqlrXMLItem* item = pending.back();
        pending.pop_back();
        ++count;
        for (int i = 0; i < item->Count(); ++i) pending.push_back(item->Items(i));
    }
    return count;
}

// The whole prepared report holds no more elements than its file may: one
// of exactly that many prepares, saves and opens again; one title memo more
// (three elements: on the page, its source page and the dictionary) stops
// the run with an error naming the limit and the page that passed it, the
// pages made until then kept.
TEST(ReportRunFreedObjects, AReportOfTooManyElementsStopsTheRun)
{
    const auto dir = tectest::ScratchDir("many-elements");
    const std::string file = (dir / "report.qp3").string();
    {
        ManyElementsReport r(19996, 99, 2);
        ASSERT_TRUE(r.report.PrepareReport()) << r.report.Errors()->Text();
        ASSERT_EQ(r.report.PreviewPages()->GetCount(), 90);
        r.report.PreviewPages()->SaveToFile(file);
        EXPECT_EQ(ElementsIn(file), kXMLMaxItems);
        TqlrReport back(nullptr);
        back.PreviewPages()->LoadFromFile(file);
        EXPECT_EQ(back.PreviewPages()->GetCount(), 90);
    }
    ManyElementsReport r(19996, 99, 3);
    EXPECT_FALSE(r.report.PrepareReport());
    EXPECT_NE(r.report.Errors()->Text().find("The prepared pages up to page 90 hold more than 2000000 elements"),
              std::string::npos)
        << r.report.Errors()->Text();
    EXPECT_EQ(r.report.PreviewPages()->GetCount(), 90);
    EXPECT_NE(r.report.PreviewPages()->GetPage(89), nullptr);
}
