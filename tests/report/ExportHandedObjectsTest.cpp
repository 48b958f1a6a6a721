// What an export or a print hands a caller's code, freed by that code: an
// export filter deleting the object, the band or the page it was handed, or
// itself; a print's OnPrintPage deleting its page.  As a run treats its
// handlers, a view that went is passed over and the page or a band that
// went stops the output with an error naming it; nothing freed is touched
// after (the sanitizers see it), the prepared pages stay whole and the next
// export is whole.

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "OwnedReport.h"
#include "RecordingPrinter.h"
#include "platform/rtl/Destruction.h"
#include "platform/rtl/Exceptions.h"
#include "report/qlrPreviewPages.h"

namespace exporthandedtest {

using namespace qlr;

enum class TEvent { Start, StartPage, Object, FinishPage };

// A filter that counts what it gets; at the at-th call of one event its
// hook runs with what that call handed over.
struct HookFilter : TqlrCustomExportFilter {
    HookFilter() : TqlrCustomExportFilter(NoRegister{}) { ShowDialog = false; }
    int Pages = 0, Objects = 0;
    TEvent HookedEvent = TEvent::Object;
    int At = 0, Calls = 0;
    std::function<void(TqlrComponent* handed, TqlrReportPage* page)> Hook;

    void Call(TEvent event, TqlrComponent* handed, TqlrReportPage* page)
    {
        if (event == HookedEvent && ++Calls == At && Hook) Hook(handed, page);
    }
    bool Start() override
    {
        Call(TEvent::Start, nullptr, nullptr);
        return true;
    }
    void StartPage(TqlrReportPage* page, int) override
    {
        ++Pages;
        Call(TEvent::StartPage, nullptr, page);
    }
    void ExportObject(TqlrComponent* c) override
    {
        ++Objects;
        Call(TEvent::Object, c, nullptr);
    }
    void FinishPage(TqlrReportPage* page, int) override { Call(TEvent::FinishPage, nullptr, page); }
};

// The report of 60 rows prepared, with what a plain export hands over.
struct Prepared : ownedreport::OwnedReport {
    int pages = 0, objects = 0;
    explicit Prepared(int pagesInCache) : ownedreport::OwnedReport(60)
    {
        report->PreviewOptions()->PagesInCache = pagesInCache;
        EXPECT_TRUE(report->PrepareReport());
        pages = report->PreviewPages()->GetCount();
        HookFilter plain;
        EXPECT_TRUE(report->Export(&plain));
        objects = plain.Objects;
    }
    ~Prepared() { delete form; }
    std::string Errors() const { return report->Errors()->Text(); }
};

} // namespace exporthandedtest

using namespace exporthandedtest;

TEST(ExportHandedObjects, AFilterFreeingWhatItWasHandedStopsOrPassesItOver)
{
    enum class TAct { Handed, ItsBand, Page, Filter };
    struct Case {
        const char* name;
        TEvent event;
        int at;
        TAct act;
        const char* error;   // nullptr: the export goes on whole
    };
    // Per page: the background (1st), the band "Rows" (2nd), its memos.
    const Case cases[] = {
        {"the background view", TEvent::Object, 1, TAct::Handed, nullptr},
        {"a memo", TEvent::Object, 3, TAct::Handed, nullptr},
        {"the band of a memo", TEvent::Object, 3, TAct::ItsBand, "The band Rows was deleted"},
        {"the band handed", TEvent::Object, 2, TAct::Handed, "The band Rows was deleted"},
        {"the page in StartPage", TEvent::StartPage, 2, TAct::Page, "The page 2 was deleted"},
        {"the page in FinishPage", TEvent::FinishPage, 2, TAct::Page, "The page 2 was deleted"},
        {"itself in Start", TEvent::Start, 1, TAct::Filter, "The export filter was deleted"},
        {"itself in ExportObject", TEvent::Object, 3, TAct::Filter, "The export filter was deleted"},
        {"itself in FinishPage", TEvent::FinishPage, 1, TAct::Filter, "The export filter was deleted"},
    };
    for (const int pagesInCache : {1, 50})
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + ", pages in cache " + std::to_string(pagesInCache));
            Prepared r(pagesInCache);
            ASSERT_GE(r.pages, 3);
            auto* filter = new HookFilter;
            const rtl::TFreeWatch filterGone(filter);
            filter->HookedEvent = c.event;
            filter->At = c.at;
            filter->Hook = [&](TqlrComponent* handed, TqlrReportPage* page) {
                switch (c.act) {
                case TAct::Handed: delete handed; break;
                case TAct::ItsBand: delete handed->Parent(); break;
                case TAct::Page: delete page; break;
                case TAct::Filter: delete filter; break;
                }
            };
            const bool ok = r.report->Export(filter);
            if (c.error) {
                EXPECT_FALSE(ok);
                EXPECT_NE(r.Errors().find(c.error), std::string::npos) << r.Errors();
            } else {
                EXPECT_TRUE(ok) << r.Errors();
                EXPECT_EQ(filter->Pages, r.pages);
                EXPECT_EQ(filter->Objects, r.objects);
            }
            if (!filterGone.Gone()) delete filter;
            // The store keeps every page; the next export is whole.
            EXPECT_EQ(r.report->PreviewPages()->GetCount(), r.pages);
            HookFilter again;
            EXPECT_TRUE(r.report->Export(&again)) << r.Errors();
            EXPECT_EQ(again.Pages, r.pages);
            EXPECT_EQ(again.Objects, r.objects);
        }
}

// OnPrintPage deleting the page it was handed: the job is aborted and the
// print raises naming it; the pages stay and print again whole.
TEST(ExportHandedObjects, APrintPageHandlerFreeingItsPageStopsThePrint)
{
    for (const bool join : {false, true}) {
        SCOPED_TRACE(join ? "several pages a sheet" : "a page a sheet");
        qlrtest::ServicesScope services;
        Prepared r(1);
        r.report->PrintOptions()->PrintMode = join ? TqlrPrintMode::pmJoin : TqlrPrintMode::pmDefault;
        int calls = 0;
        r.report->OnPrintPage = [&](TqlrReportPage* page, int) {
            if (++calls == 2) delete page;
        };
        EXPECT_THROW(
            try { r.report->Print(); } catch (const rtl::Exception& e) {
                EXPECT_NE(std::string(e.what()).find("The page was deleted while the report was printed"),
                          std::string::npos);
                throw;
            },
            rtl::Exception);
        EXPECT_EQ(services.Printer().Count("Abort"), 1);
        EXPECT_EQ(r.report->PreviewPages()->GetCount(), r.pages);
        r.report->OnPrintPage = nullptr;
        EXPECT_TRUE(r.report->Print());
    }
}
