// The preview window ShowPreparedReport opens, freed by someone other than
// the report: the host deletes it, it frees itself on closing, it is
// released.  The report forgets it and opens a new one when asked.  Each
// command of the window that calls out (print, open, the page and zoom
// boxes, collapse and expand all, the end of a run) meets a handler that
// deletes the window, releases it or deletes the report at its 1st, 2nd,
// 3rd and last call.  Nothing freed is touched (run under the sanitizers);
// what is left works.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <set>
#include <string>

#include "platform/gui/Dialogs.h"
#include "platform/gui/Forms.h"
#include "platform/gui/InputSim.h"
#include "platform/rtl/Destruction.h"
#include "report/qlrPreviewPages.h"
#include "reportout/qlrPreview.h"
#include "reportout/qlrPreviewForm.h"
#include "reportout/qlrPrinter.h"
#include "tests/report/OwnedReport.h"
#include "tests/report/RecordingPrinter.h"

namespace previewwindowfreedtest {

using namespace qlr;

TqlrPreviewForm* FindPreviewWindow()
{
    for (int i = 0; i < gui::Screen->FormCount(); ++i)
        if (auto* f = dynamic_cast<TqlrPreviewForm*>(gui::Screen->Forms(i))) return f;
    return nullptr;
}

enum class TAct { DeleteWindow, ReleaseWindow, DeleteReport };

const char* ActName(TAct a)
{
    switch (a) {
    case TAct::DeleteWindow: return "deletes the window";
    case TAct::ReleaseWindow: return "releases the window";
    case TAct::DeleteReport: return "deletes the report";
    }
    return "";
}

// A report of 60 rows (several pages) shown in its own, non-modal preview window.
struct Rig {
    ownedreport::OwnedReport owned{60};
    TqlrReport* report = owned.report;
    TqlrPreviewForm* window = nullptr;
    std::unique_ptr<rtl::TFreeWatch> windowThere;
    rtl::TFreeWatch reportThere{report};
    int calls = 0;
    int actAt = 0;
    TAct act = TAct::DeleteWindow;
    bool acted = false;

    Rig()
    {
        RegisterReportOutput();
        report->PreviewOptions()->Modal = false;
        EXPECT_TRUE(report->PrepareReport());
        Show();
    }
    ~Rig()
    {
        gui::Application->ProcessMessages();
        delete owned.form;
        gui::Application->ProcessMessages();
        while (TqlrPreviewForm* left = FindPreviewWindow()) delete left;
    }
    void Show()
    {
        report->ShowPreparedReport();
        window = FindPreviewWindow();
        windowThere = std::make_unique<rtl::TFreeWatch>(window);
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
    // The report, its window gone, reports progress, runs and opens a new
    // window that shows the run.
    void CheckTheReportWorksOn()
    {
        ASSERT_FALSE(reportThere.Gone());
        EXPECT_EQ(FindPreviewWindow(), nullptr);
        report->OnProgress = nullptr;
        report->OnProgressStop = nullptr;
        report->OnPrintPage = nullptr;
        report->SetProgressMessage("after", false);
        EXPECT_TRUE(report->PrepareReport());
        Show();
        ASSERT_NE(window, nullptr);
        EXPECT_GT(window->Preview()->PageCount(), 1);
        window->RefreshCommandStates();
    }
};

// The open dialog: a call during it, then the answer.
struct TCallingFileDialogs : gui::TScriptedDialogService {
    std::function<void()> During;
    std::string Answer;
    bool FileDialog(gui::TFileDialogRequest& request) override
    {
        if (During) During();
        request.FileName = Answer;
        return true;
    }
};

struct TCommand {
    const char* Id;
    const char* Name;
    std::function<void(Rig&)> Arm;
    std::function<void(Rig&)> Walk;
};

gui::TMenuItem* RightMenuItem(TqlrPreviewForm* w, const std::string& caption)
{
    for (int i = 0; i < w->RightMenu->Items()->Count(); ++i)
        if (w->RightMenu->Items()->Items(i)->Caption() == caption) return w->RightMenu->Items()->Items(i);
    return nullptr;
}

std::vector<TCommand> Commands()
{
    auto onPrintPage = [](Rig& r) { r.report->OnPrintPage = [&r](TqlrReportPage*, int) { r.Hit(); }; };
    auto onPageChanged = [](Rig& r) { r.window->Preview()->OnPageChanged = [&r](TqlrPreview*, int) { r.Hit(); }; };
    auto onRun = [](Rig& r) {
        r.report->OnProgress = [&r](TqlrReport*, TqlrProgressType t, int) {
            if (t == TqlrProgressType::ptRunning) r.Hit();
        };
    };
    return {
        {"Print", "the print button, OnPrintPage", onPrintPage,
         [](Rig& r) {
             qlrtest::ServicesScope services;
             r.window->PrintB->Click();
         }},
        {"PrintFromTheMenu", "the right-click menu's print, OnPrintPage", onPrintPage,
         [](Rig& r) {
             qlrtest::ServicesScope services;
             gui::TMenuItem* item = RightMenuItem(r.window, r.window->PrintB->Hint());
             ASSERT_NE(item, nullptr);
             item->Click();
         }},
        {"Open", "the open button, a call while its dialog is up", [](Rig&) {},
         [](Rig& r) {
             const std::string file = testing::TempDir() + "previewwindowfreed.qp3";
             r.report->PreviewPages()->SaveToFile(file);
             auto dialogs = std::make_unique<TCallingFileDialogs>();
             dialogs->Answer = file;
             dialogs->During = [&r] { r.Hit(); };
             auto old = gui::SetDialogService(std::move(dialogs));
             r.window->OpenB->Click();
             gui::SetDialogService(std::move(old));
         }},
        {"OpenPageChanged", "the open button, OnPageChanged of the load", onPageChanged,
         [](Rig& r) {
             const std::string file = testing::TempDir() + "previewwindowfreed2.qp3";
             r.report->PreviewPages()->SaveToFile(file);
             auto dialogs = std::make_unique<TCallingFileDialogs>();
             dialogs->Answer = file;
             auto old = gui::SetDialogService(std::move(dialogs));
             r.window->OpenB->Click();
             gui::SetDialogService(std::move(old));
         }},
        {"PageBox", "the page box's Enter, OnPageChanged", onPageChanged,
         [](Rig& r) {
             r.window->PageE->SetText("3");
             r.window->PageEntered();
         }},
        {"ZoomBox", "the zoom box's Enter, OnPageChanged",
         [onPageChanged](Rig& r) {
             r.window->Preview()->SetPageNo(4);
             onPageChanged(r);
         },
         [](Rig& r) {
             r.window->ZoomCB->SetText("30%");
             r.window->ZoomEntered();
         }},
        {"CollapseAll", "collapse all, the run's OnProgress", onRun, [](Rig& r) { r.window->CollapseMI->Click(); }},
        {"ExpandAll", "expand all, the run's OnProgress", onRun, [](Rig& r) { r.window->ExpandMI->Click(); }},
        {"RunsEndPump", "a run's end, a call queued by OnProgressStop (run in the status text's pump)",
         [](Rig& r) {
             r.report->OnProgressStop = [&r](TqlrReport*, TqlrProgressType t, int) {
                 if (t == TqlrProgressType::ptRunning) gui::QueueInMainThread([&r] { r.Hit(); });
             };
         },
         [](Rig& r) { r.report->PrepareReport(); }},
        {"RunsEnd", "a run's end, OnProgressStop",
         [](Rig& r) {
             r.report->OnProgressStop = [&r](TqlrReport*, TqlrProgressType t, int) {
                 if (t == TqlrProgressType::ptRunning) r.Hit();
             };
         },
         [](Rig& r) { r.report->PrepareReport(); }},
    };
}

int CallsOf(const TCommand& command)
{
    Rig r;
    command.Arm(r);
    r.calls = 0;
    command.Walk(r);
    gui::Application->ProcessMessages();
    return r.calls;
}

} // namespace previewwindowfreedtest

// A window freed by others: the report forgets it, works on and opens a new one.
TEST(PreviewWindowFreed, TheReportForgetsItAndOpensANewOne)
{
    using namespace previewwindowfreedtest;
    const std::pair<const char*, std::function<void(Rig&)>> ways[] = {
        {"deleted by the host", [](Rig& r) { delete r.window; }},
        {"released", [](Rig& r) { r.window->Release(); }},
        {"closed with FreeOnClose",
         [](Rig& r) {
             r.window->FreeOnClose = true;
             r.window->Close();
         }},
    };
    for (const auto& [name, free] : ways) {
        SCOPED_TRACE(name);
        {
            Rig r;
            ASSERT_NE(r.window, nullptr);
            free(r);
            gui::Application->ProcessMessages();
            ASSERT_TRUE(r.windowThere->Gone());
            r.CheckTheReportWorksOn();
        }
        {
            SCOPED_TRACE("then the report freed");
            Rig r;
            free(r);
            gui::Application->ProcessMessages();
            delete r.report;
            gui::Application->ProcessMessages();
            EXPECT_TRUE(r.reportThere.Gone());
        }
    }
}

class PreviewWindowCommand : public testing::TestWithParam<std::size_t> {};

// One command: its handler acts at its 1st, 2nd, 3rd and last call.
TEST_P(PreviewWindowCommand, AHandlerFreeingTheWindowOrTheReportEndsItCleanly)
{
    using namespace previewwindowfreedtest;
    const TCommand command = Commands()[GetParam()];
    const int n = CallsOf(command);
    SCOPED_TRACE(std::string(command.Name) + " (" + std::to_string(n) + " calls)");
    ASSERT_GT(n, 0) << "the handler is never called";
    const std::set<int> ats{1, std::min(2, n), std::min(3, n), n};
    for (TAct act : {TAct::DeleteWindow, TAct::ReleaseWindow, TAct::DeleteReport})
        for (int at : ats) {
            SCOPED_TRACE(std::string("the handler ") + ActName(act) + " at call " + std::to_string(at));
            Rig r;
            command.Arm(r);
            r.calls = 0;
            r.act = act;
            r.actAt = at;
            EXPECT_NO_THROW(command.Walk(r));
            // A release from a call of the first pump goes at the second.
            gui::Application->ProcessMessages();
            gui::Application->ProcessMessages();
            ASSERT_TRUE(r.acted);
            if (act == TAct::DeleteReport) {
                EXPECT_TRUE(r.reportThere.Gone());
                // The report let its window go.
                EXPECT_TRUE(r.windowThere->Gone());
                continue;
            }
            ASSERT_TRUE(r.windowThere->Gone());
            r.CheckTheReportWorksOn();
        }
}

INSTANTIATE_TEST_SUITE_P(Commands, PreviewWindowCommand,
                         testing::Range<std::size_t>(0, previewwindowfreedtest::Commands().size()),
                         [](const testing::TestParamInfo<std::size_t>& info) {
                             return std::string(previewwindowfreedtest::Commands()[info.param].Id);
                         });
