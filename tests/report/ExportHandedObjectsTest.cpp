// What an export or a print hands a caller's code, freed by that code: an
// export filter deleting the object, the band or the page it was handed, or
// itself; a print's OnPrintPage deleting its page.  As a run treats its
// handlers, a view that went is passed over and the page or a band that
// went stops the output with an error naming it; nothing freed is touched
// after (the sanitizers see it), the prepared pages stay whole and the next
// export is whole.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>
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

namespace exporthandedtest {

// The walks over prepared pages that call a handler with a page in hand:
// the export's and the print's progress (the page about to be exported,
// the page just printed) and a click on a memo of page 1.
enum class TWalk { Export, PrintDefault, PrintScale, PrintSplit, PrintJoin, Click, ClickMessage };

const char* WalkName(TWalk w)
{
    switch (w) {
    case TWalk::Export: return "export, OnProgress";
    case TWalk::PrintDefault: return "print a page a sheet, OnProgress";
    case TWalk::PrintScale: return "print scaled, OnProgress";
    case TWalk::PrintSplit: return "print split over sheets, OnProgress";
    case TWalk::PrintJoin: return "print pages joined on a sheet, OnProgress";
    case TWalk::Click: return "click on a memo, OnClickObject";
    case TWalk::ClickMessage: return "click on a memo with a link, OnProgressMessage";
    }
    return "";
}

// The click's memo text once its handler changed it.
const char* const kClicked = "clicked";

// One walk whose handler, at its at-th call, edits the memo clicked (a
// click) and then deletes the page in hand or reads every page (with a
// cache of one page that drops the one in hand).  Returns the walk's result
// and counts the handler's calls.
struct PageWalk {
    Prepared& r;
    TWalk walk;
    int at = 0;
    bool deletePage = false;
    int calls = 0;

    bool Run()
    {
        TqlrPreviewPages* pages = dynamic_cast<TqlrPreviewPages*>(r.report->PreviewPages());
        const auto act = [&](int pageNo) {
            if (++calls != at) return;
            if (deletePage) {
                delete pages->GetPage(pageNo - 1);
                return;
            }
            for (int i = 0; i < pages->GetCount(); ++i) pages->GetPage(i);
        };
        r.report->OnProgress = [&](TqlrReport*, TqlrProgressType type, int progress) {
            if (type == TqlrProgressType::ptExporting || type == TqlrProgressType::ptPrinting) act(progress);
        };
        switch (walk) {
        case TWalk::Export: {
            HookFilter filter;
            filter.ShowProgress = true;
            return r.report->Export(&filter);
        }
        case TWalk::Click:
        case TWalk::ClickMessage: return Click(*pages, act);
        default: return Print();
        }
    }

    bool Print()
    {
        qlrtest::ServicesScope services;
        const TqlrPrintMode modes[] = {TqlrPrintMode::pmDefault, TqlrPrintMode::pmScale, TqlrPrintMode::pmSplit,
                                       TqlrPrintMode::pmJoin};
        r.report->PrintOptions()->PrintMode = modes[static_cast<int>(walk) - static_cast<int>(TWalk::PrintDefault)];
        // A sheet of about one page: the split and the joined print have a
        // sheet a page, or so, and call the progress for each.
        r.report->PrintOptions()->PrintOnSheet = 256;
        return r.report->Print();
    }

    template <typename Act> bool Click(TqlrPreviewPages& pages, const Act& act)
    {
        r.report->OnClickObject = [&](TqlrView* view, gui::TMouseButton, const rtl::Set<gui::TShiftStateItem, 8>&,
                                      bool& modified) {
            dynamic_cast<TqlrCustomMemoView*>(view)->SetText(kClicked);
            modified = true;
            if (walk == TWalk::Click) act(1);
        };
        TqlrReportPage* page = pages.GetPage(0);
        TqlrComponent* memo = page->FindObject("Row");
        if (walk == TWalk::ClickMessage) {
            // An anchor of none: the link's message, and no jump.
            dynamic_cast<TqlrView*>(memo)->SetURL("#none");
            pages.ModifyPage(0, page);
            page = pages.GetPage(0);
            memo = page->FindObject("Row");
            r.report->OnProgressMessage = [&](const std::string&, bool) { act(1); };
        }
        int cursor = 0;
        pages.ObjectOver(0, static_cast<int>((memo->AbsLeft() + page->LeftMargin() * fr01cm) + 5),
                         static_cast<int>((memo->AbsTop() + page->TopMargin() * fr01cm) + 5),
                         gui::TMouseButton::mbLeft, {}, 1, 0, 0, true, cursor);
        r.report->OnClickObject = nullptr;
        r.report->OnProgressMessage = nullptr;
        return true;
    }
};

std::string ClickedText(Prepared& r)
{
    TqlrComponent* memo = r.report->PreviewPages()->GetPage(0)->FindObject("Row");
    return dynamic_cast<TqlrCustomMemoView*>(memo)->Text();
}

} // namespace exporthandedtest

// A handler with a page in hand deleting that page, or reading every page
// while the cache keeps one: the export stops naming the page; a print
// goes on (the page was printed); a click's change is stored, unless its
// page went.  Nothing freed is touched; the pages stay and export whole.
TEST(ExportHandedObjects, AHandlerFreeingOrDroppingThePageInHand)
{
    const TWalk walks[] = {TWalk::Export,    TWalk::PrintDefault, TWalk::PrintScale,   TWalk::PrintSplit,
                           TWalk::PrintJoin, TWalk::Click,        TWalk::ClickMessage};
    for (const TWalk walk : walks) {
        int n = 0;
        {
            Prepared r(1);
            PageWalk plain{r, walk};
            EXPECT_TRUE(plain.Run());
            n = plain.calls;
        }
        SCOPED_TRACE(std::string(WalkName(walk)) + " (" + std::to_string(n) + " calls)");
        ASSERT_GT(n, 0);
        for (const bool deletePage : {false, true})
            for (const int at : std::set<int>{1, std::min(2, n), n}) {
                SCOPED_TRACE(std::string(deletePage ? "deletes the page" : "reads every page") + " at call " +
                             std::to_string(at));
                Prepared r(1);
                PageWalk w{r, walk, at, deletePage};
                const bool ok = w.Run();
                if (walk == TWalk::Export && deletePage) {
                    EXPECT_FALSE(ok);
                    const std::string error = "The page " + std::to_string(at) + " was deleted";
                    EXPECT_NE(r.Errors().find(error), std::string::npos) << r.Errors();
                } else {
                    EXPECT_TRUE(ok) << r.Errors();
                }
                if (walk == TWalk::Click) {
                    EXPECT_EQ(ClickedText(r) == kClicked, !deletePage);
                } else if (walk == TWalk::ClickMessage) {
                    // The 1st and 2nd messages come before the page is
                    // taken: a page deleted then is rebuilt, and clicked.
                    EXPECT_EQ(ClickedText(r) == kClicked, !deletePage || at < n);
                }
                r.report->OnProgress = nullptr;
                EXPECT_EQ(r.report->PreviewPages()->GetCount(), r.pages);
                HookFilter again;
                EXPECT_TRUE(r.report->Export(&again)) << r.Errors();
                EXPECT_EQ(again.Pages, r.pages);
            }
    }
}

// OnBeginExport raising or freeing the filter: as every other export
// handler, told in the report's errors and Export false; nothing started.
TEST(ExportHandedObjects, ABeginExportHandlerRaisingOrFreeingTheFilter)
{
    for (const bool raise : {true, false}) {
        SCOPED_TRACE(raise ? "raises" : "frees the filter");
        Prepared r(50);
        auto* filter = new HookFilter;
        const rtl::TFreeWatch filterGone(filter);
        filter->HookedEvent = TEvent::Start;
        filter->At = 1;
        filter->Hook = [](TqlrComponent*, TqlrReportPage*) { ADD_FAILURE() << "started"; };
        filter->OnBeginExport = [&](TqlrCustomExportFilter*) {
            if (raise) throw rtl::Exception("boom in begin");
            delete filter;
        };
        bool ok = true;
        EXPECT_NO_THROW(ok = r.report->Export(filter));
        EXPECT_FALSE(ok);
        const char* error = raise ? "boom in begin" : "The export filter was deleted";
        EXPECT_NE(r.Errors().find(error), std::string::npos) << r.Errors();
        if (!filterGone.Gone()) {
            EXPECT_FALSE(filter->Exporting());
            filter->OnBeginExport = nullptr;
            filter->Hook = nullptr;
            EXPECT_TRUE(r.report->Export(filter));
            EXPECT_EQ(filter->Pages, r.pages);
            delete filter;
        }
    }
}
