// A caller's handler or a replaceable service freeing the report (or the
// window owning it, or the picture view at hand) while a template is read,
// a parent is read through OnLoadTemplate, a template is inherited or the
// report is prepared.  Swept: every route frees at the 1st, 2nd, ... call of
// any handler or service it makes; the route returns quietly (no raise,
// nothing of the freed objects touched: the sanitized build tells), the
// report is freed by the time it returns, and nothing of it is called after.

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>

#include "OwnedReport.h"
#include "TestPaths.h"
#include "platform/gui/Dialogs.h"
#include "platform/rtl/ComponentStream.h"
#include "platform/rtl/Destruction.h"
#include "platform/rtl/Streams.h"
#include "platform/sys/RegistryIni.h"
#include "report/qlrClass.h"
#include "report/qlrClassPages.h"
#include "report/qlrEngine.h"
#include "report/qlrOutputServices.h"

namespace loadfreedtest {

using namespace qlr;

// Every call out a route makes goes through Call(): the k-th frees the
// victim.
struct TCallOuts {
    int Calls = 0;
    int FreeAt = 0;
    std::function<void()> Free;
    void Call()
    {
        if (++Calls == FreeAt && Free) Free();
    }
};
TCallOuts* gCallOuts = nullptr;

// The password and duplicates questions: a wrong password (so that it is
// asked at every load), the report's objects renamed.
struct TAskingServices : IqlrOutputServices {
    bool InputPassword(std::string& password) override
    {
        if (gCallOuts) gCallOuts->Call();
        password = "wrong";
        return true;
    }
    bool LookupPaperSize(int, long double&, long double&) override { return false; }
    TqlrPrinterDefaults CurrentPrinterDefaults() override { return {}; }
    int AskInheritDuplicates() override
    {
        if (gCallOuts) gCallOuts->Call();
        return 2;
    }
};

// The error display's message box.
struct TBoxService : gui::TScriptedDialogService {
    int MessageBox(const std::string& text, const std::string& caption, uint32_t flags) override
    {
        if (gCallOuts) gCallOuts->Call();
        return gui::TScriptedDialogService::MessageBox(text, caption, flags);
    }
};

// Services and the stored connection in place for one test.
struct TServicesInPlace {
    std::unique_ptr<IqlrOutputServices> previousServices = RegisterOutputServices(std::make_unique<TAskingServices>());
    std::unique_ptr<gui::IDialogService> previousDialogs = gui::SetDialogService(std::make_unique<TBoxService>());
    std::string previousHome = std::getenv("HOME") ? std::getenv("HOME") : "";

    explicit TServicesInPlace(const std::string& home)
    {
        setenv("HOME", home.c_str(), 1);
        sys::TRegistryIniFile registry("Software\\Quillory");
        registry.WriteString("Connections", "Conn1", "Driver=none");
        registry.WriteString("Connections", "Conn2", "Driver=none");
    }
    ~TServicesInPlace()
    {
        setenv("HOME", previousHome.c_str(), 1);
        RegisterOutputServices(std::move(previousServices));
        gui::SetDialogService(std::move(previousDialogs));
        gCallOuts = nullptr;
    }
};

// parent.xml: a page, a band "B" and a memo, naming a stored connection.
// heir.xml: over it, a memo of its own, a password and the connection.
void WriteTemplates(const std::string& dir)
{
    TqlrReport parent(nullptr);
    parent.EngineOptions()->NewSilentMode = TqlrSilentMode::simSilent;
    auto* page = new TqlrReportPage(&parent);
    page->SetName("Page1");
    auto* band = new TqlrMasterData(page);
    band->SetName("B");
    auto* memo = new TqlrMemoView(band);
    memo->SetName("PM");
    memo->SetText("parent");
    parent.ReportOptions()->ConnectionName = "Conn1";
    parent.SaveToFile(dir + "parent.xml");
    TqlrReport heir(nullptr);
    heir.EngineOptions()->NewSilentMode = TqlrSilentMode::simSilent;
    heir.SetParentReport(dir + "parent.xml");
    auto* own = new TqlrMemoView(heir.FindObject("B"));
    own->SetName("HM");
    own->SetText("heir");
    heir.ReportOptions()->ConnectionName = "Conn2";
    heir.ReportOptions()->Password = "fm";
    heir.SaveToFile(dir + "heir.xml");
    // Whoever saves a template knows its password: another save forgets
    // the heir's, which is asked again at each load.
    TqlrReport other(nullptr);
    other.ReportOptions()->Password = "other";
    other.SaveToFile(dir + "other.xml");
}

enum class TVictim { Report, Form, PictureView };

// A report on a window, its handlers reporting to the sweep; the template
// read through OnLoadTemplate is the file named.
struct TSweptReport {
    gui::TForm* form = new gui::TForm(nullptr);
    TqlrReport* report = new TqlrReport(form);
    rtl::TFreeWatch gone{report};
    TCallOuts calls;

    TSweptReport(const std::string& dir, TVictim victim, int freeAt)
    {
        report->SetEngine(std::make_unique<TqlrEngine>(report));
        report->EngineOptions()->NewSilentMode = TqlrSilentMode::simMessageBoxes;
        report->PrintOptions()->ShowDialog = false;
        calls.FreeAt = freeAt;
        calls.Free = [this, victim] {
            if (victim == TVictim::Form) {
                delete form;
                form = nullptr;
            } else if (victim == TVictim::Report) {
                delete report;
            }
        };
        report->OnLoadTemplate = [this, dir](TqlrReport* r, const std::string& name) {
            r->LoadFromFile(name[0] == '/' ? name : dir + name);
            // A report let go by the read's own call outs is not counted.
            if (!r->LetGoByOwner()) calls.Call();
        };
        report->OnSetConnection = [this](const std::string&) { calls.Call(); };
        gCallOuts = &calls;
    }
    ~TSweptReport()
    {
        gCallOuts = nullptr;
        delete form;
    }
};

// Runs route at the 1st, 2nd, ... call out until one ends before that many
// calls; each must return quietly with the victim freed.
void Sweep(const char* routeName, TVictim victim, const std::string& dir,
           const std::function<void(TSweptReport&)>& route)
{
    for (int at = 1; at < 200; ++at) {
        SCOPED_TRACE(std::string(routeName) + ", freed at call " + std::to_string(at) +
                     (victim == TVictim::Form ? " (its window)" : ""));
        TSweptReport swept(dir, victim, at);
        EXPECT_NO_THROW(route(swept));
        if (swept.calls.Calls < at) {
            ASSERT_GT(at, 1) << "the route calls out nowhere";
            return;
        }
        EXPECT_TRUE(swept.gone.Freed());
        // Nothing was called for the report after it went.
        EXPECT_EQ(swept.calls.Calls, at);
    }
    ADD_FAILURE() << routeName << " calls out without end";
}

} // namespace loadfreedtest

using namespace loadfreedtest;

// Every route that reads a template: a file, a stream, form data, a parent
// set or inherited (the duplicates question asked), each over a parent read
// through OnLoadTemplate that names a stored connection, the heir holding
// a password and the connection too.
TEST(ReportLoadFreed, EveryCallOutOfEveryLoadRouteMayFreeTheReport)
{
    const std::string dir = tectest::ScratchDir("load-freed").string() + "/";
    TServicesInPlace services(dir + "home");
    WriteTemplates(dir);
    std::string formData;
    {
        TqlrReport heir(nullptr);
        heir.EngineOptions()->NewSilentMode = TqlrSilentMode::simSilent;
        heir.OnLoadTemplate = [&](TqlrReport* r, const std::string& name) { r->LoadFromFile(dir + name); };
        heir.SetParentReport("parent.xml");
        new TqlrMemoView(heir.FindObject("B"));
        rtl::TStringStream out;
        rtl::WriteComponentToStream(out, &heir);
        formData = out.DataString();
    }
    auto withDuplicates = [](TqlrReport& r) {
        auto* page = new TqlrReportPage(&r);
        page->SetName("Own");
        auto* band = new TqlrMasterData(page);
        band->SetName("B");
    };
    const std::pair<const char*, std::function<void(TSweptReport&)>> routes[] = {
        {"template file", [&](TSweptReport& s) { s.report->LoadFromFile(dir + "heir.xml"); }},
        {"stream",
         [&](TSweptReport& s) {
             rtl::TFileStream in(dir + "heir.xml", rtl::fmOpenRead);
             s.report->LoadFromStream(in);
         }},
        {"form data",
         [&](TSweptReport& s) {
             rtl::TStringStream in(formData);
             rtl::ReadComponentFromStream(in, s.report);
         }},
        {"parent set", [&](TSweptReport& s) { s.report->SetParentReport("parent.xml"); }},
        {"inherited with duplicates",
         [&](TSweptReport& s) {
             withDuplicates(*s.report);
             s.report->InheritFromTemplate(dir + "parent.xml", TqlrInheriteMode::imDefault);
         }},
        {"connection set", [&](TSweptReport& s) { s.report->ReportOptions()->SetConnectionName("Conn1"); }},
    };
    for (const auto& [name, route] : routes)
        for (const TVictim victim : {TVictim::Report, TVictim::Form}) Sweep(name, victim, dir, route);
}

// Each route still reads whole when nobody frees anything (the sweep's
// fixture is sound): the heir refused for its wrong password, the parent
// and the inheritance read.
TEST(ReportLoadFreed, TheRoutesReadWholeWhenNothingIsFreed)
{
    const std::string dir = tectest::ScratchDir("load-freed-whole").string() + "/";
    TServicesInPlace services(dir + "home");
    WriteTemplates(dir);
    {
        TSweptReport s(dir, TVictim::Report, 0);
        s.report->SetParentReport("parent.xml");
        EXPECT_NE(s.report->FindObject("PM"), nullptr);
        EXPECT_GE(s.calls.Calls, 2);   // the parent's read and its connection
    }
    {
        TSweptReport s(dir, TVictim::Report, 0);
        s.report->LoadFromFile(dir + "heir.xml");
        EXPECT_EQ(s.report->FindObject("HM"), nullptr);
        EXPECT_NE(s.report->Errors()->Text().find("Invalid password"), std::string::npos);
    }
    {
        TSweptReport s(dir, TVictim::Report, 0);
        auto* page = new TqlrReportPage(s.report);
        page->SetName("Own");
        (new TqlrMasterData(page))->SetName("B");
        EXPECT_TRUE(s.report->InheritFromTemplate(dir + "parent.xml", TqlrInheriteMode::imDefault));
        EXPECT_NE(s.report->FindObject("PM"), nullptr);
    }
}

// Picture views filed into the prepared pages tell their OnAddPicture; the
// handler (or any run event) frees the view, the report or its window at
// its k-th call: the run goes on without the view, or stops with the
// report gone, and nothing freed is touched.
TEST(ReportLoadFreed, APictureViewsHandlerMayFreeItDuringTheRun)
{
    for (const TVictim victim : {TVictim::PictureView, TVictim::Report, TVictim::Form}) {
        for (int at = 1;; ++at) {
            SCOPED_TRACE("freed at call " + std::to_string(at) + ", victim " +
                         std::to_string(static_cast<int>(victim)));
            ASSERT_LT(at, 200) << "the run calls out without end";
            TqlrUserDataSet ds(nullptr);
            TSweptReport s("", victim, at);
            ownedreport::BuildRowsReport(*s.report, ds, 3, "row");
            s.report->EngineOptions()->NewSilentMode = TqlrSilentMode::simSilent;
            auto* band = s.report->FindObject("Rows");
            TqlrPictureView* views[2];
            for (int i = 0; i < 2; ++i) {
                views[i] = new TqlrPictureView(band);
                views[i]->SetName("Picture" + std::to_string(i));
                views[i]->SetBounds(210 + 40 * i, 0, 30, 18);
                views[i]->OnAddPicture = [&s, &views, i, victim](TqlrPictureView* v) {
                    if (victim == TVictim::PictureView && s.calls.Calls + 1 == s.calls.FreeAt) {
                        views[i] = nullptr;
                        s.calls.Free = [v] { delete v; };
                    }
                    s.calls.Call();
                };
            }
            s.report->OnBeforePrint = [&s](TqlrReportComponent*) { s.calls.Call(); };
            bool ok = false;
            EXPECT_NO_THROW(ok = s.report->PrepareReport());
            if (s.calls.Calls < at) {
                EXPECT_TRUE(ok);
                break;
            }
            if (victim == TVictim::PictureView) {
                EXPECT_TRUE(ok) << s.report->Errors()->Text();
                EXPECT_FALSE(s.gone.Gone());
                // The next run goes on without the view.
                EXPECT_TRUE(s.report->PrepareReport()) << s.report->Errors()->Text();
            } else {
                EXPECT_FALSE(ok);
                EXPECT_TRUE(s.gone.Freed());
            }
        }
    }
}
