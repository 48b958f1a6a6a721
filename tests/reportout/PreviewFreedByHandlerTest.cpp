// The preview control on a window of its own, linked to a report another
// window owns.  Each of the preview's walks that calls a caller's handler
// (a run into it, a refresh, a print, an export, a page change, a click or
// a move over a memo) meets a handler that deletes the preview's window,
// releases it (freed at the next pump), or deletes the report, at its 1st,
// 2nd, 3rd and last call.  Nothing freed is touched (run under the
// sanitizers); what is left works.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <string>

#include "platform/gui/Forms.h"
#include "platform/gui/InputSim.h"
#include "platform/rtl/Destruction.h"
#include "report/qlrClassPages.h"
#include "report/qlrPreviewPages.h"
#include "reportout/qlrExportPDF.h"
#include "reportout/qlrPageSettings.h"
#include "reportout/qlrPreview.h"
#include "reportout/qlrPrinter.h"
#include "tests/report/OwnedReport.h"
#include "tests/report/RecordingPrinter.h"

namespace previewfreedbyhandlertest {

using namespace qlr;

enum class TAct { DeleteWindow, ReleaseWindow, DeleteReport };

const char* ActName(TAct a)
{
    switch (a) {
    case TAct::DeleteWindow: return "deletes the preview's window";
    case TAct::ReleaseWindow: return "releases the preview's window";
    case TAct::DeleteReport: return "deletes the report";
    }
    return "";
}

// A report of 60 rows (several pages) on its own window, shown in a preview
// control on another window.
struct Rig {
    ownedreport::OwnedReport owned{60};
    TqlrReport* report = owned.report;
    gui::TForm* window = new gui::TForm(nullptr);
    TqlrPreview* preview = new TqlrPreview(window);
    rtl::TFreeWatch previewThere{preview}, reportThere{report}, windowThere{window};
    TqlrPDFExport pdf{nullptr};
    int calls = 0;
    int actAt = 0;
    TAct act = TAct::DeleteWindow;
    bool acted = false;

    Rig()
    {
        window->SetBounds(0, 0, 800, 700);
        preview->SetParent(window);
        preview->SetAlign(gui::TAlign::alClient);
        window->Show();
        report->SetPreview(preview);
        const std::string dir = testing::TempDir() + "previewfreed/";
        std::filesystem::create_directories(dir);
        pdf.FileName = dir + "out.pdf";
        pdf.ShowDialog = false;
    }
    ~Rig()
    {
        gui::Application->ProcessMessages();
        if (!windowThere.Gone()) delete window;
        delete owned.form;
    }
    // The handler's step: counts its calls and acts at the chosen one.
    void Hit()
    {
        if (++calls != actAt) return;
        acted = true;
        switch (act) {
        case TAct::DeleteWindow: delete window; break;
        case TAct::ReleaseWindow: window->Release(); break;
        case TAct::DeleteReport: delete report; break;
        }
    }
    bool Prepared() { return report->PrepareReport(); }
    // Moves (or clicks) over the workspace until the handler is called or
    // something went.
    void Sweep(bool click)
    {
        TqlrPreviewWorkspace* ws = preview->Workspace();
        const int w = ws->Width(), h = ws->Height();
        for (int y = 5; y < h; y += 7)
            for (int x = 5; x < w; x += 15) {
                if (calls > 0 || previewThere.Gone() || reportThere.Gone()) return;
                if (click)
                    gui::sim::Click(ws, x, y);
                else
                    gui::sim::MouseMove(ws, x, y);
            }
    }
};

struct TRun {
    // The test's name.
    const char* Id;
    const char* Name;
    // Prepares what the walk starts from (false: the setup failed).
    std::function<bool(Rig&)> Setup;
    std::function<void(Rig&)> Arm;
    std::function<void(Rig&)> Walk;
};

std::vector<TRun> Runs()
{
    auto prepared = [](Rig& r) { return r.Prepared(); };
    auto onPageChanged = [](Rig& r) { r.preview->OnPageChanged = [&r](TqlrPreview*, int) { r.Hit(); }; };
    auto onProgress = [](TqlrProgressType type) {
        return [type](Rig& r) {
            r.report->OnProgress = [&r, type](TqlrReport*, TqlrProgressType t, int) {
                if (t == type) r.Hit();
            };
        };
    };
    return {
        {"RunIntoThePreview", "a run into the preview, OnPageChanged", [](Rig&) { return true; }, onPageChanged,
         [](Rig& r) { r.report->PrepareReport(); }},
        {"RefreshProgress", "RefreshReport, OnProgress", prepared, onProgress(TqlrProgressType::ptRunning),
         [](Rig& r) { r.preview->RefreshReport(); }},
        {"RefreshEndDoc", "RefreshReport, OnEndDoc", prepared, [](Rig& r) { r.report->OnEndDoc = [&r](TqlrReport*) { r.Hit(); }; },
         [](Rig& r) { r.preview->RefreshReport(); }},
        {"RefreshPageChanged", "RefreshReport, OnPageChanged", prepared, onPageChanged, [](Rig& r) { r.preview->RefreshReport(); }},
        {"Export", "Export, OnProgress", prepared, onProgress(TqlrProgressType::ptExporting),
         [](Rig& r) { r.preview->Export(&r.pdf); }},
        {"Print", "Print, OnPrintPage", prepared,
         [](Rig& r) { r.report->OnPrintPage = [&r](TqlrReportPage*, int) { r.Hit(); }; },
         [](Rig& r) {
             qlrtest::ServicesScope services;
             r.preview->Print();
         }},
        {"SetPageNo", "SetPageNo, OnPageChanged", prepared, onPageChanged, [](Rig& r) { r.preview->SetPageNo(3); }},
        {"DeletePage", "DeletePage, OnPageChanged", [](Rig& r) { return r.Prepared() && (r.preview->SetPageNo(3), true); },
         onPageChanged, [](Rig& r) { r.preview->DeletePage(); }},
        {"SetZoom", "SetZoom, OnPageChanged",
         [](Rig& r) { return r.Prepared() && (r.preview->SetPageNo(4), true); }, onPageChanged,
         [](Rig& r) { r.preview->SetZoom(0.3L); }},
        {"ClickOnAMemo", "a click on a memo that it changes, OnClickObject", prepared,
         [](Rig& r) {
             r.report->OnClickObject = [&r](TqlrView*, gui::TMouseButton, const rtl::Set<gui::TShiftStateItem, 8>&,
                                            bool& modified) {
                 modified = true;
                 r.Hit();
             };
         },
         [](Rig& r) { r.Sweep(true); }},
        {"PageSetupDialog", "the page settings dialog, a call in its loop", prepared, [](Rig&) {},
         [](Rig& r) {
             gui::QueueInMainThread([&r] {
                 r.Hit();
                 gui::sim::PostKeyPress(gui::VK_RETURN);
             });
             r.preview->PageSetupDlg();
         }},
        {"MoveOverAMemo", "a move over a memo, OnMouseOverObject", prepared,
         [](Rig& r) { r.report->OnMouseOverObject = [&r](TqlrView*) { r.Hit(); }; },
         [](Rig& r) { r.Sweep(false); }},
    };
}

// How often the walk calls its handler when the handler does nothing.
int CallsOf(const TRun& run)
{
    Rig r;
    if (!run.Setup(r)) return -1;
    run.Arm(r);
    r.calls = 0;
    run.Walk(r);
    return r.calls;
}

// What is left after the handler acted: the report without its preview, or
// the preview without its report, each still working.
void CheckWhatIsLeft(Rig& r)
{
    gui::Application->ProcessMessages();
    if (r.act == TAct::DeleteReport) {
        ASSERT_TRUE(r.reportThere.Gone());
        ASSERT_FALSE(r.previewThere.Gone());
        EXPECT_EQ(r.preview->Report, nullptr);
        EXPECT_FALSE(r.preview->Locked());
        r.preview->Next();
        r.window->GetFormImage();
        return;
    }
    ASSERT_TRUE(r.previewThere.Gone());
    ASSERT_FALSE(r.reportThere.Gone());
    EXPECT_EQ(r.report->Preview(), nullptr);
    r.report->OnProgress = nullptr;
    r.report->OnEndDoc = nullptr;
    EXPECT_TRUE(r.report->PrepareReport());
    EXPECT_GT(r.report->PreviewPages()->GetCount(), 1);
}

} // namespace previewfreedbyhandlertest

class PreviewFreedByHandler : public testing::TestWithParam<std::size_t> {};

// One walk: its handler acts at its 1st, 2nd, 3rd and last call.
TEST_P(PreviewFreedByHandler, NothingFreedIsTouchedAndWhatIsLeftWorks)
{
    using namespace previewfreedbyhandlertest;
    qlr::RegisterReportOutput();
    const TRun run = Runs()[GetParam()];
    {
        const int n = CallsOf(run);
        SCOPED_TRACE(std::string(run.Name) + " (" + std::to_string(n) + " calls)");
        ASSERT_GT(n, 0) << "the handler is never called";
        const std::set<int> ats{1, std::min(2, n), std::min(3, n), n};
        for (TAct act : {TAct::DeleteWindow, TAct::ReleaseWindow, TAct::DeleteReport})
            for (int at : ats) {
                SCOPED_TRACE(std::string("the handler ") + ActName(act) + " at call " + std::to_string(at));
                Rig r;
                ASSERT_TRUE(run.Setup(r));
                run.Arm(r);
                r.calls = 0;
                r.act = act;
                r.actAt = at;
                EXPECT_NO_THROW(run.Walk(r));
                ASSERT_TRUE(r.acted);
                CheckWhatIsLeft(r);
            }
    }
}

INSTANTIATE_TEST_SUITE_P(Walks, PreviewFreedByHandler,
                         testing::Range<std::size_t>(0, previewfreedbyhandlertest::Runs().size()),
                         [](const testing::TestParamInfo<std::size_t>& info) {
                             return std::string(previewfreedbyhandlertest::Runs()[info.param].Id);
                         });

// A click on a memo linking to page 3, with a cache of one page: the page
// change's handler reads every page (which drops the clicked page from the
// cache) or deletes the clicked page.  The click's handler gets a view of
// the page still there, and its change is stored; with the page deleted,
// no handler is told of the view gone with it.
TEST(PreviewFreedByHandler, ALinkClickedWhosePageChangeDropsTheClickedPage)
{
    using namespace previewfreedbyhandlertest;
    qlr::RegisterReportOutput();
    for (const bool deletePage : {false, true}) {
        SCOPED_TRACE(deletePage ? "OnPageChanged deletes the clicked page" : "OnPageChanged reads every page");
        Rig r;
        r.report->PreviewOptions()->PagesInCache = 1;
        ASSERT_TRUE(r.Prepared());
        TqlrPreviewPages* pages = dynamic_cast<TqlrPreviewPages*>(r.report->PreviewPages());
        const auto memoOf = [&] { return dynamic_cast<TqlrMemoView*>(pages->GetPage(0)->FindObject("Row")); };
        memoOf()->SetURL("@3");
        pages->ModifyPage(0, pages->GetPage(0));
        r.preview->OnPageChanged = [&](TqlrPreview*, int) {
            if (deletePage)
                delete pages->GetPage(0);
            else
                for (int i = 0; i < pages->GetCount(); ++i) pages->GetPage(i);
        };
        int clicks = 0;
        r.report->OnClickObject = [&](TqlrView* view, gui::TMouseButton, const rtl::Set<gui::TShiftStateItem, 8>&,
                                      bool& modified) {
            ++clicks;
            dynamic_cast<TqlrMemoView*>(view)->SetText("clicked");
            modified = true;
        };
        TqlrReportPage* page = pages->GetPage(0);
        TqlrMemoView* memo = memoOf();
        int cursor = 0;
        pages->ObjectOver(0, static_cast<int>(memo->AbsLeft() + page->LeftMargin() * fr01cm) + 5,
                          static_cast<int>(memo->AbsTop() + page->TopMargin() * fr01cm) + 5,
                          gui::TMouseButton::mbLeft, {}, 1, 0, 0, true, cursor);
        EXPECT_EQ(r.preview->PageNo(), 3);
        EXPECT_EQ(clicks, deletePage ? 0 : 1);
        EXPECT_EQ(memoOf()->Text() == "clicked", !deletePage);
        r.preview->OnPageChanged = nullptr;
    }
}

// The page settings dialog edits the 2nd page with one page in the cache.
// Its own preview paints other pages behind it, and a call in its loop
// reads every page or clears the cache: the edited page stays, and the new
// left margin is stored in it.
TEST(PageSetupDialog, TheEditedPageOutlastsTheCacheAndTakesTheEdit)
{
    using namespace previewfreedbyhandlertest;
    qlr::RegisterReportOutput();
    const std::pair<const char*, std::function<void(Rig&)>> churns[] = {
        {"nothing", [](Rig&) {}},
        {"the preview's paint of the other pages",
         [](Rig& r) {
             for (int i = 1; i <= r.preview->PageCount(); ++i) {
                 r.preview->SetPageNo(i);
                 r.window->GetFormImage();
             }
         }},
        {"every page read",
         [](Rig& r) {
             for (int i = 0; i < r.report->PreviewPages()->GetCount(); ++i) r.report->PreviewPages()->GetPage(i);
         }},
        {"the cache cleared", [](Rig& r) { static_cast<TqlrPreviewPages*>(r.report->PreviewPages())->ClearPageCache(); }},
    };
    for (const auto& [name, churn] : churns) {
        SCOPED_TRACE(name);
        Rig r;
        r.report->PreviewOptions()->PagesInCache = 1;
        ASSERT_TRUE(r.Prepared());
        ASSERT_GT(r.preview->PageCount(), 3);
        r.preview->SetPageNo(2);
        bool found = false;
        gui::QueueInMainThread([&] {
            churn(r);
            for (int i = 0; i < gui::Screen->FormCount(); ++i)
                if (auto* d = dynamic_cast<TqlrPageSettingsForm*>(gui::Screen->Forms(i)); d && d->Visible()) {
                    d->MarginLeftE->SetText("2.5");
                    found = true;
                }
            gui::sim::PostKeyPress(gui::VK_RETURN);
        });
        r.preview->PageSetupDlg();
        ASSERT_TRUE(found);
        EXPECT_NEAR(static_cast<double>(r.report->PreviewPages()->GetPage(1)->LeftMargin()), 25.0, 0.01);
        EXPECT_FALSE(r.preview->Locked());
    }
}

// The page settings dialog edits the 3rd page; a call in its loop re-runs
// the report (its memo now says "second run"), loads a prepared file or
// deletes the 1st page and adds an empty one before the 2nd, keeping the
// count (the 3rd holds "P2" again, but not the page the dialog edits).  The edited page is no
// longer the page of its index: OK stores nothing, and the new pages stay
// as the run, the load or the edit left them.
TEST(PageSetupDialog, APageRetiredInItsLoopStoresNothingOverTheNewPages)
{
    using namespace previewfreedbyhandlertest;
    qlr::RegisterReportOutput();
    const std::string file = testing::TempDir() + "pagesetup_retired.qp3";
    struct Case {
        const char* name;
        std::function<void(Rig&)> churn;
        const char* expected;
    };
    const Case cases[] = {
        {"a run",
         [](Rig& r) {
             dynamic_cast<TqlrMemoView*>(r.report->FindObject("Row"))->SetText("second run");
             r.preview->RefreshReport();
         },
         "second run"},
        {"a load", [&file](Rig& r) { r.preview->LoadFromFile(file); }, "row"},
        {"a page deleted and one added",
         [](Rig& r) {
             r.preview->SetPageNo(1);
             r.preview->DeletePage();
             r.preview->SetPageNo(2);
             r.preview->AddPage();
         },
         "P2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rig r;
        ASSERT_TRUE(r.Prepared());
        auto* pages = dynamic_cast<TqlrPreviewPages*>(r.report->PreviewPages());
        pages->SaveToFile(file);
        const auto memoOf = [&](int i) { return dynamic_cast<TqlrMemoView*>(pages->GetPage(i)->FindObject("Row")); };
        for (int i = 0; i < pages->GetCount(); ++i) {
            memoOf(i)->SetText("P" + std::to_string(i));
            pages->ModifyPage(i, pages->GetPage(i));
        }
        const int count = pages->GetCount();
        const long double left = pages->GetPage(2)->LeftMargin();
        r.preview->SetPageNo(3);
        bool found = false;
        std::string churned;
        gui::QueueInMainThread([&] {
            c.churn(r);
            churned = memoOf(2)->Text();
            for (int i = 0; i < gui::Screen->FormCount(); ++i)
                if (auto* d = dynamic_cast<TqlrPageSettingsForm*>(gui::Screen->Forms(i)); d && d->Visible()) {
                    d->MarginLeftE->SetText("2.5");
                    found = true;
                }
            gui::sim::PostKeyPress(gui::VK_RETURN);
        });
        r.preview->PageSetupDlg();
        ASSERT_TRUE(found);
        ASSERT_EQ(pages->GetCount(), count);
        EXPECT_EQ(churned, c.expected);
        EXPECT_EQ(memoOf(2)->Text(), c.expected);
        EXPECT_EQ(pages->GetPage(2)->LeftMargin(), left);
        EXPECT_FALSE(r.preview->Locked());
    }
}
