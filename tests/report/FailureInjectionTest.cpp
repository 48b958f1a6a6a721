// The report's events raising on their 1st, 2nd, ... call while a report
// is prepared: the fault goes to the report's error list (PrepareReport
// answers false), and the next preparation gives the same pages as a clean
// one and fires the event again.  The events of the report engine come
// from the table beside this file, checked against the headers (those of
// its output, with the output's test in tests/reportout).

#include <gtest/gtest.h>

#include <fstream>
#include <iostream>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>

#include "EngineFixture.h"
#include "OwnedReport.h"
#include "PreparedPagesFixture.h"
#include "RecordingPrinter.h"
#include "platform/gui/Graphics.h"
#include "platform/sys/RegistryIni.h"
#include "report/qlrClassPages.h"
#include "report/qlrOutputServices.h"
#include "report/qlrVariables.h"
#include "report/qlrXMLSerializer.h"
#include "tests/common/FailureInjection.h"
#include "tests/common/PumpTimer.h"
#include "tests/common/TestPaths.h"

using namespace enginetest;
using tectest::TFaultPlan;
using tectest::TInjectionCase;

namespace {

// A title, five data rows over two pages with a value from the report's
// OnGetValue, a page footer and a summary.
struct ReportRig : Rig {
    TqlrUserDataSet* ds;
    bool prepared = false;
    // across: the rows' band is crossed by a vertical band of three columns
    // over a data set of its own, holding two of the row's views.
    explicit ReportRig(bool across = false)
    {
        page->SetPaperHeight(60);
        ds = Data("Data", 5);
        // Asks the rig's pointer: a handler may delete the data set.
        ds->OnGetValue = [this](const std::string&, rtl::Variant& v) {
            if (ds) v = rtl::Variant(ds->RecNo() * 10);
        };
        Memo(Band<TqlrReportTitle>("Title", 0, 20), "TitleText", "Eclipses");
        auto* data = Band<TqlrMasterData>("Rows", 30, 18);
        data->SetDataSet(ds);
        data->SetHeight(36);
        Memo(data, "Row", "[V] [W]");
        Memo(data, "Note", "n", 18);
        Memo(Band<TqlrPageFooter>("Footer", 200, 10), "PageNo", "page");
        Memo(Band<TqlrReportSummary>("Summary", 100, 18), "Total", "end");
        report.OnGetValue = [this](const std::string& name, rtl::Variant& v) {
            if (name == "V" && ds) v = ds->Value("V");
            if (name == "W") v = rtl::Variant(std::string("w"));
        };
        if (!across) return;
        auto* columns = Band<TqlrMasterData>("Across", 0, 50);
        columns->Vertical = true;
        columns->SetBounds(220, 0, 50, 100);
        columns->SetDataSet(Data("Columns", 3));
        Memo(data, "Cell", "[W]", 0, 18, 225, 40);
        Memo(data, "Cell2", "c", 18, 18, 230, 30);
    }
    std::string State() { return "prepared=" + std::to_string(prepared) + "\n" + pages->Xml(); }
};

TInjectionCase<ReportRig> Case(std::string cls, std::string event, std::function<void(ReportRig&, TFaultPlan&)> arm)
{
    TInjectionCase<ReportRig> c;
    c.Class = std::move(cls);
    c.Event = std::move(event);
    c.Operation = "prepare";
    c.Make = [] { return std::make_unique<ReportRig>(); };
    c.Arm = std::move(arm);
    c.Run = [](ReportRig& r) { r.prepared = r.report.PrepareReport(true); };
    c.State = [](ReportRig& r) { return r.State(); };
    // A failed run is reported in the error list and keeps the pages made so
    // far; the next run starts afresh.
    c.ErrorPath = [](ReportRig& r) { return !r.prepared && r.report.Errors()->Count() > 0; };
    c.KeepsPartialResult = true;
    return c;
}

// Chains the plan before a handler the rig needs.
template <class Fn>
Fn Before(TFaultPlan& p, Fn inner)
{
    return [&p, inner](auto&&... args) {
        p.Hit();
        if (inner) inner(args...);
    };
}

// Chains the plan after a handler the rig needs.
template <class Fn>
Fn After(TFaultPlan& p, Fn inner)
{
    return [&p, inner](auto&&... args) {
        if (inner) inner(args...);
        p.Hit();
    };
}

std::vector<TInjectionCase<ReportRig>> ReportCases()
{
    return {
        Case("TqlrReport", "OnBeginDoc", [](ReportRig& r, TFaultPlan& p) { r.report.OnBeginDoc = p.Handler(); }),
        Case("TqlrReport", "OnEndDoc", [](ReportRig& r, TFaultPlan& p) { r.report.OnEndDoc = p.Handler(); }),
        Case("TqlrReport", "OnBeforePrint", [](ReportRig& r, TFaultPlan& p) { r.report.OnBeforePrint = p.Handler(); }),
        Case("TqlrReport", "OnAfterPrint", [](ReportRig& r, TFaultPlan& p) { r.report.OnAfterPrint = p.Handler(); }),
        Case("TqlrReport", "OnGetValue",
             [](ReportRig& r, TFaultPlan& p) { r.report.OnGetValue = Before(p, r.report.OnGetValue); }),
        // The plan after the rig's handler: freeing the data set frees this
        // handler too, which must not run on.
        Case("TqlrUserDataSet", "OnGetValue", [](ReportRig& r, TFaultPlan& p) { r.ds->OnGetValue = After(p, r.ds->OnGetValue); }),
        Case("TqlrDataSet", "OnFirst", [](ReportRig& r, TFaultPlan& p) { r.ds->OnFirst = p.Handler(); }),
        Case("TqlrDataSet", "OnNext", [](ReportRig& r, TFaultPlan& p) { r.ds->OnNext = p.Handler(); }),
        Case("TqlrDataSet", "OnCheckEOF", [](ReportRig& r, TFaultPlan& p) { r.ds->OnCheckEOF = p.Handler(); }),
    };
}

// The report's value, expression and build hooks and a group's step back
// over the data set, raising while the report is prepared.
std::vector<TInjectionCase<ReportRig>> HookCases()
{
    auto grouped = [](ReportRig& r) {
        // The rows grouped by their value: every row starts a group, so the
        // engine steps back over the data set for each group footer.
        auto* header = r.Band<TqlrGroupHeader>("Group", 24, 4);
        header->Condition = "V";
        r.Memo(r.Band<TqlrGroupFooter>("GroupEnd", 70, 4), "GroupEndText", "-");
    };
    return {
        Case("TqlrReport", "OnNewGetValue", [](ReportRig& r, TFaultPlan& p) { r.report.OnNewGetValue = p.Handler(); }),
        Case("TqlrUserDataSet", "OnNewGetValue", [](ReportRig& r, TFaultPlan& p) { r.ds->OnNewGetValue = p.Handler(); }),
        Case("TqlrReport", "OnCalc",
             [](ReportRig& r, TFaultPlan& p) {
                 r.report.OnCalc = [&p](const std::string& expr) {
                     p.Hit();
                     return rtl::Variant(expr);
                 };
             }),
        Case("TqlrReport", "OnUserFunction",
             [](ReportRig& r, TFaultPlan& p) {
                 r.report.AddFunction("function TWICE(X: Variant): Variant");
                 dynamic_cast<TqlrMemoView*>(r.report.FindObject("Row"))->SetText("[V] [TWICE(5)]");
                 r.report.OnUserFunction = [&p](const std::string&, const std::vector<rtl::Variant>& args) {
                     p.Hit();
                     return rtl::Variant(args.empty() ? 0 : args[0].AsInteger() * 2);
                 };
             }),
        Case("TqlrReport", "OnManualBuild",
             [](ReportRig& r, TFaultPlan& p) {
                 r.report.OnManualBuild = [&r, &p](TqlrReportPage*) {
                     p.Hit();
                     r.engine->ShowBand(dynamic_cast<TqlrBand*>(r.report.FindObject("Summary")));
                 };
             }),
        Case("TqlrDataSet", "OnPrior",
             [grouped](ReportRig& r, TFaultPlan& p) {
                 grouped(r);
                 r.ds->OnPrior = p.Handler();
             }),
    };
}

// The report's script walking a data set of the report's list (open, first,
// next, prior, close): a raise in the data set's event ends the script with
// the fault reaching the caller, and the script runs again whole.
struct ScriptRig : ReportRig {
    std::string walked;
    ScriptRig()
    {
        ds->SetUserName("Data");
        report.DataSets()->Add(ds);
        report.AddFunction("function WALKED(X: Variant): Variant");
        report.OnUserFunction = [this](const std::string&, const std::vector<rtl::Variant>& args) {
            walked += " " + rtl::VarToStr(args[0]);
            return rtl::Variant::Null();
        };
    }
    void Walk()
    {
        walked.clear();
        report.PrepareScript();
        qs::TqsScript* script = report.Script();
        // The data set as a caller's script knows it (it is no object of
        // the template, which the report publishes itself).
        script->AddObject("Data", ds);
        script->Lines().Clear();
        for (const char* line : {"begin", "  Data.Open;", "  Data.First;", "  Data.Next;", "  Data.Next;",
                                 "  Data.Prior;", "  WALKED(Data.RecNo);", "  Data.Close;", "  WALKED('closed');",
                                 "end."})
            script->Lines().Add(line);
        if (!script->Compile()) throw std::runtime_error(script->ErrorMsg());
        script->Execute();
    }
    std::string State() { return "walked" + walked + " on " + std::to_string(ds->RecNo()); }
    // What the script stopped with: a handler's fault comes out of the
    // interpreter as the script's own error, with its message.
    std::string stopped;
};

std::vector<TInjectionCase<ScriptRig>> ScriptCases()
{
    auto add = [](std::string event, std::function<void(ScriptRig&, TFaultPlan&)> arm) {
        auto c = tectest::MakeCase<ScriptRig>("TqlrDataSet", std::move(event), "walk a data set from the script",
                                              std::move(arm), [](ScriptRig& r) {
                                                  try {
                                                      r.Walk();
                                                  } catch (const tectest::TInjectedFault&) {
                                                      throw;
                                                  } catch (const std::exception& e) {
                                                      r.stopped = e.what();
                                                  }
                                              });
        c.ErrorPath = [](ScriptRig& r) {
            const bool fault = r.stopped.find("injected fault") != std::string::npos;
            r.stopped.clear();
            return fault;
        };
        // The script stops at the statement that raised: what it did before
        // stays done, as in any program.
        c.KeepsPartialResult = true;
        return c;
    };
    return {
        add("OnOpen", [](ScriptRig& r, TFaultPlan& p) { r.ds->OnOpen = p.Handler(); }),
        add("OnClose", [](ScriptRig& r, TFaultPlan& p) { r.ds->OnClose = p.Handler(); }),
        add("OnPrior", [](ScriptRig& r, TFaultPlan& p) { r.ds->OnPrior = p.Handler(); }),
        add("OnNext", [](ScriptRig& r, TFaultPlan& p) { r.ds->OnNext = p.Handler(); }),
    };
}

// An export that counts the pages and objects it is given; a caller's
// filter may raise in any of its steps (Hook names the one that asks Plan).
struct CountingFilter : TqlrCustomExportFilter {
    CountingFilter() : TqlrCustomExportFilter(NoRegister{}) { ShowDialog = false; }
    int Pages = 0, Objects = 0;
    TFaultPlan* Plan = nullptr;
    std::string Hook;
    bool Start() override
    {
        Hit("Start");
        return true;
    }
    void StartPage(TqlrReportPage*, int) override
    {
        ++Pages;
        Hit("StartPage");
    }
    void ExportObject(TqlrComponent*) override
    {
        ++Objects;
        Hit("ExportObject");
    }
    void FinishPage(TqlrReportPage*, int) override { Hit("FinishPage"); }
    void Finish() override { Hit("Finish"); }
    void Hit(const char* step)
    {
        if (Plan && Hook == step) Plan->Hit();
    }
};

// A preview with nothing on screen: the pages it shows stay cached.
struct QuietPreview : TqlrCustomPreview {
    void Init() override {}
    void Lock() override {}
    void Unlock() override {}
    void RefreshReport() override {}
    void InternalOnProgressStart(TqlrReport*, TqlrProgressType, int) override {}
    void InternalOnProgress(TqlrReport*, TqlrProgressType, int) override {}
    void InternalOnProgressStop(TqlrReport*, TqlrProgressType, int) override {}
};

// Printing three prepared pages: a page or progress handler raising leaves
// no document open (ended or aborted) and the progress stopped; the next
// print prints the same sheets.
struct PrintRig {
    qlrtest::PagesFixture f;
    qlrtest::ServicesScope services;
    CountingFilter filter;
    int starts = 0, stops = 0;
    PrintRig()
    {
        f.Pages->AddSourcePage(f.Page);
        for (int i = 0; i < 3; ++i) {
            f.Pages->AddPage(f.Page);
            f.Memo->SetText("Page " + std::to_string(i + 1));
            f.Pages->AddObject(f.Band);
        }
        // The user picks vertical duplex in the dialog: the print options
        // must be as before the print however it ends.
        services.Services->DialogDuplex = TqlrDuplexMode::dmVertical;
        f.Report.OnProgressStart = [this](TqlrReport*, TqlrProgressType, int) { ++starts; };
        f.Report.OnProgressStop = [this](TqlrReport*, TqlrProgressType, int) { ++stops; };
    }
    std::string State()
    {
        const auto& printer = services.Printer();
        const int open = printer.Count("BeginDoc") - printer.Count("EndDoc") - printer.Count("Abort");
        return "documents open " + std::to_string(open) + " progress running " + std::to_string(starts - stops) +
               " duplex " + std::to_string(int(f.Report.PrintOptions()->Duplex));
    }
    QuietPreview preview;
    void ShowInPreview() { f.Report.SetPreview(&preview); }
    ~PrintRig() { f.Report.SetPreview(nullptr); }
    // Where each prepared page lies, as the preview draws it.
    std::string PagePlaces()
    {
        std::string s = " pages at";
        for (int i = 0; i < f.Pages->GetCount(); ++i) {
            TqlrReportPage* page = f.Pages->GetPage(i);
            s += " " + std::to_string(page->Left()) + "," + std::to_string(page->Top());
        }
        return s;
    }
};

std::vector<TInjectionCase<PrintRig>> PrintCases()
{
    auto add = [](std::string event, std::function<void(PrintRig&, TFaultPlan&)> arm) {
        auto c = tectest::MakeCase<PrintRig>("TqlrReport", std::move(event), "print the prepared pages", std::move(arm),
                                             [](PrintRig& r) { r.f.Report.Print(); });
        c.MaxInjections = 4;
        return c;
    };
    return {
        add("OnPrintPage", [](PrintRig& r, TFaultPlan& p) { r.f.Report.OnPrintPage = p.Handler(); }),
        add("OnProgress", [](PrintRig& r, TFaultPlan& p) { r.f.Report.OnProgress = p.Handler(); }),
        add("OnPrintReport", [](PrintRig& r, TFaultPlan& p) { r.f.Report.OnPrintReport = p.Handler(); }),
        add("OnAfterPrintReport", [](PrintRig& r, TFaultPlan& p) { r.f.Report.OnAfterPrintReport = p.Handler(); }),
        add("OnProgressStart",
            [](PrintRig& r, TFaultPlan& p) { r.f.Report.OnProgressStart = Before(p, r.f.Report.OnProgressStart); }),
        // The rig counts the stop before the plan raises in it: the stop was told.
        add("OnProgressStop",
            [](PrintRig& r, TFaultPlan& p) {
                r.f.Report.OnProgressStop = [&p, inner = r.f.Report.OnProgressStop](auto&&... args) {
                    inner(args...);
                    p.Hit();
                };
            }),
    };
}

// The same events over an export of the prepared pages.
std::vector<TInjectionCase<PrintRig>> ExportCases()
{
    auto add = [](std::string event, std::function<void(PrintRig&, TFaultPlan&)> arm) {
        auto c = tectest::MakeCase<PrintRig>("TqlrReport", std::move(event), "export the prepared pages",
                                             std::move(arm), [](PrintRig& r) { r.f.Report.Export(&r.filter); });
        c.MaxInjections = 4;
        return c;
    };
    auto c = add("OnBeginExport", [](PrintRig& r, TFaultPlan& p) { r.filter.OnBeginExport = p.Handler(); });
    c.Class = "TqlrCustomExportFilter";
    std::vector<TInjectionCase<PrintRig>> cases = {
        add("OnProgress", [](PrintRig& r, TFaultPlan& p) { r.f.Report.OnProgress = p.Handler(); }),
        add("OnProgressStart",
            [](PrintRig& r, TFaultPlan& p) { r.f.Report.OnProgressStart = Before(p, r.f.Report.OnProgressStart); }),
        c,
    };
    // The caller's filter raising in its own steps, with the report shown
    // in a preview (the pages the export moves to their margins are the
    // preview's cached ones): each page is back where the preview draws it.
    for (const char* hook : {"Start", "StartPage", "ExportObject", "FinishPage", "Finish"}) {
        auto step = add(hook, [hook](PrintRig& r, TFaultPlan& p) {
            r.filter.Plan = &p;
            r.filter.Hook = hook;
        });
        step.Class = "TqlrCustomExportFilter";
        step.Operation = "export the pages shown in a preview";
        step.Make = [] {
            auto r = std::make_unique<PrintRig>();
            r->ShowInPreview();
            return r;
        };
        step.State = [](PrintRig& r) { return r.State() + r.PagePlaces(); };
        cases.push_back(std::move(step));
    }
    return cases;
}

// The names of the template's objects (bands and views), from a fresh rig.
std::vector<std::string> TemplateObjectNames(bool across = false)
{
    ReportRig r(across);
    std::vector<std::string> names;
    for (TqlrComponent* c : r.page->AllObjects()) names.push_back(c->Name());
    return names;
}

// Deletes the rig's data set (the one its rows walk) and forgets it.
void DeleteDataSet(ReportRig& r)
{
    for (auto& d : r.dataSets)
        if (d.get() == r.ds) d.reset();
    r.ds = nullptr;
}

// Deletes the data set of that name and forgets it.
void DeleteDataSetNamed(ReportRig& r, const std::string& name)
{
    for (auto& d : r.dataSets)
        if (d && d->Name() == name) {
            if (d.get() == r.ds) r.ds = nullptr;
            d.reset();
        }
}

// A template read from a stream or a file, or a parent set or inherited
// from: the parent template comes through the report's OnLoadTemplate, the
// stored connection through OnSetConnection, the answer about duplicate
// names from the output services.  The report in hand before: a page and a
// variable of its own over a parent of its own.
struct TemplateRig {
    TqlrReport report{nullptr};
    std::string folder = tectest::ScratchDir("report-failure-templates").string() + "/";
    // Raises when asked about duplicate names, while the plan says so.
    struct AskingServices : IqlrOutputServices {
        TFaultPlan* plan = nullptr;
        bool InputPassword(std::string&) override { return false; }
        bool LookupPaperSize(int, long double&, long double&) override { return false; }
        TqlrPrinterDefaults CurrentPrinterDefaults() override { return {}; }
        int AskInheritDuplicates() override
        {
            if (plan) plan->Hit();
            return 1;
        }
    };
    AskingServices* services = new AskingServices;
    std::unique_ptr<IqlrOutputServices> previousServices =
        RegisterOutputServices(std::unique_ptr<IqlrOutputServices>(services));

    TemplateRig()
    {
        report.EngineOptions()->NewSilentMode = TqlrSilentMode::simSilent;
        sys::TRegistryIniFile::SetStoreFileName(folder + "registry.ini");
        {
            sys::TRegistryIniFile reg("Software\\Quillory");
            reg.WriteString("Connections", "Eclipses", "db=one");
            reg.WriteString("ConnectionsFIB", "Eclipses", "db=two");
        }
        SaveParent("base.xml", "Base");
        SaveParent("ownbase.xml", "OwnBase");
        {
            // A parent of a parent: mid.xml inherits from base.xml.
            TqlrReport mid(nullptr);
            mid.EngineOptions()->NewSilentMode = TqlrSilentMode::simSilent;
            mid.SetParentReport(folder + "base.xml");
            (new TqlrReportTitle(mid.FindObject("BasePage")))->SetName("MidTitle");
            mid.SaveToFile(folder + "mid.xml");
        }
        {
            TqlrReport own(nullptr);
            own.EngineOptions()->NewSilentMode = TqlrSilentMode::simSilent;
            own.SetParentReport(folder + "ownbase.xml");
            auto* page = new TqlrReportPage(&own);
            page->SetName("OwnPage");
            (new TqlrReportTitle(page))->SetName("BaseTitle");   // a name the other parent uses too
            own.Variables()->SetVariable("Year", rtl::Variant(2026));
            own.SaveToFile(folder + "own.xml");
        }
        Reset();
    }
    ~TemplateRig()
    {
        RegisterOutputServices(std::move(previousServices));
        sys::TRegistryIniFile::SetStoreFileName("");
    }
    void SaveParent(const std::string& file, const std::string& prefix)
    {
        TqlrReport base(nullptr);
        auto* page = new TqlrReportPage(&base);
        page->SetName(prefix + "Page");
        (new TqlrReportTitle(page))->SetName(prefix + "Title");
        base.Variables()->SetVariable(prefix + "Var", rtl::Variant(1));
        base.SaveToFile(folder + file);
    }
    void Reset() { report.LoadFromFile(folder + "own.xml"); }
    static std::string ChildText(const std::string& attributes)
    {
        return "<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"no\"?>\r\n<TqlrReport " + attributes +
               "><TqlrReportPage Name=\"ChildPage\"/></TqlrReport>\r\n";
    }
    void Load(const std::string& attributes)
    {
        const std::string text = ChildText(attributes);
        rtl::TMemoryStream ms;
        ms.WriteBuffer(text.data(), static_cast<int64_t>(text.size()));
        ms.SetPosition(0);
        report.LoadFromStream(ms);
    }
    void LoadFile(const std::string& attributes)
    {
        std::ofstream(folder + "child.xml", std::ios::binary) << ChildText(attributes);
        report.LoadFromFile(folder + "child.xml");
    }
    static std::string Names(TqlrReport& r)
    {
        std::string s;
        for (TqlrComponent* c : r.AllObjects())
            if (c != &r) s += " " + c->Name() + (c->IsAncestor() ? "*" : "");
        return s;
    }
    std::string State()
    {
        std::string s = "file '" + report.FileName() + "' parent '" + report.ParentReport() + "' ancestor [" +
                        (report.ParentReportObject() ? Names(*report.ParentReportObject()) : std::string()) +
                        "] connection '" + report.ReportOptions()->ConnectionName + "' variables";
        for (int i = 0; i < report.Variables()->Count(); ++i) s += " " + report.Variables()->GetItem(i)->Name();
        return s + " objects" + Names(report);
    }
};

std::vector<TInjectionCase<TemplateRig>> TemplateCases()
{
    using Arm = std::function<void(TemplateRig&, TFaultPlan&)>;
    using Run = std::function<void(TemplateRig&)>;
    auto add = [](std::string cls, std::string event, std::string operation, Arm arm, Run run) {
        auto c = tectest::MakeCase<TemplateRig>(std::move(cls), std::move(event), std::move(operation), std::move(arm),
                                                std::move(run), [](TemplateRig& r) { r.Reset(); });
        c.ErrorPath = [](TemplateRig& r) {
            const bool failed = r.report.Errors()->Count() > 0;
            r.report.Errors()->Clear();
            return failed;
        };
        return c;
    };
    auto raising = [](TInjectionCase<TemplateRig> c) {
        c.ErrorPath = nullptr;
        return c;
    };
    const Arm parent = [](TemplateRig& r, TFaultPlan& p) {
        r.report.OnLoadTemplate = [&r, &p](TqlrReport* report, const std::string& name) {
            p.Hit();
            report->LoadFromFile(name.rfind('/', 0) == 0 ? name : r.folder + name);
        };
    };
    const Arm connection = [](TemplateRig& r, TFaultPlan& p) { r.report.OnSetConnection = p.Handler(); };
    const Arm duplicates = [](TemplateRig& r, TFaultPlan& p) { r.services->plan = &p; };
    const std::string withParent = "ParentReport=\"base.xml\"", withConnection = "ReportOptions.ConnectionName=\"Eclipses\"";
    const Run inherit = [](TemplateRig& r) { r.report.InheritFromTemplate(r.folder + "base.xml"); };
    return {
        add("TqlrReport", "OnLoadTemplate", "load a template from a stream", parent,
            [withParent](TemplateRig& r) { r.Load(withParent); }),
        add("TqlrReport", "OnLoadTemplate", "load a template from a file", parent,
            [withParent](TemplateRig& r) { r.LoadFile(withParent); }),
        add("TqlrReport", "OnLoadTemplate", "set the parent template", parent,
            [](TemplateRig& r) { r.report.SetParentReport("base.xml"); }),
        add("TqlrReport", "OnLoadTemplate", "inherit from a template", parent, inherit),
        add("TqlrReport", "OnSetConnection", "load a template from a stream", connection,
            [withConnection](TemplateRig& r) { r.Load(withConnection); }),
        add("TqlrReport", "OnSetConnection", "load a template from a file", connection,
            [withConnection](TemplateRig& r) { r.LoadFile(withConnection); }),
        add("IqlrOutputServices", "AskInheritDuplicates", "inherit from a template", duplicates, inherit),
        add("TqlrReport", "OnLoadTemplate", "load a template whose parent has a parent", parent,
            [](TemplateRig& r) { r.LoadFile("ParentReport=\"mid.xml\""); }),
        // Outside a load the raise reaches the caller at every depth.
        raising(add("TqlrReport", "OnLoadTemplate", "set a parent template that has a parent", parent,
                    [](TemplateRig& r) { r.report.SetParentReport("mid.xml"); })),
        raising(add("TqlrReport", "OnLoadTemplate", "inherit from a template that has a parent", parent,
                    [](TemplateRig& r) { r.report.InheritFromTemplate(r.folder + "mid.xml"); })),
    };
}

std::set<std::pair<std::string, std::string>> Driven()
{
    std::set<std::pair<std::string, std::string>> driven;
    for (const auto& c : ReportCases()) driven.insert({c.Class, c.Event});
    for (const auto& c : PrintCases()) driven.insert({c.Class, c.Event});
    for (const auto& c : HookCases()) driven.insert({c.Class, c.Event});
    for (const auto& c : ExportCases()) driven.insert({c.Class, c.Event});
    for (const auto& c : TemplateCases()) driven.insert({c.Class, c.Event});
    for (const auto& c : ScriptCases()) driven.insert({c.Class, c.Event});
    driven.insert({"TqlrReport", "OnProgressMessage"});   // HoverWithARaisingProgressMessage
    driven.insert({"TqlrReport", "OnClickObject"});       // AClickHandlerRaisingAfterAChangeLeavesItStored
    driven.insert({"TqlrReport", "OnDblClickObject"});    // AClickHandlerRaisingAfterAChangeLeavesItStored
    driven.insert({"TqlrXMLSerializer", "OnGetAncestor"});   // WritingWithARaisingAncestorLookup
    driven.insert({"TqlrPictureView", "OnAddPicture"});   // ACallersPictureHandlerIsKeptAndToldRunAfterRun
    return driven;
}

} // namespace

TEST(ReportFailureInjection, PrepareWithRaisingEvents)
{
    for (const auto& c : ReportCases()) {
        SCOPED_TRACE(c.Class + "." + c.Event);
        for (const auto& p : tectest::RunInjection(c).Problems) ADD_FAILURE() << p;
    }
}

// Every event of the run with a handler deleting an object of the template
// (a band, a view) or the data set the rows walk, on its 1st, 2nd, ...
// call: the run touches nothing deleted (the sanitizers see it), raises
// nothing to the caller, and the report is destroyed cleanly.
TEST(ReportFailureInjection, AHandlerDeletingAnObjectLeavesNothingDangling)
{
    std::vector<std::pair<std::string, std::function<void(ReportRig&)>>> victims;
    for (const std::string& name : TemplateObjectNames())
        victims.emplace_back(name, [name](ReportRig& r) { delete r.report.FindObject(name); });
    victims.emplace_back("the data set", DeleteDataSet);
    for (auto c : ReportCases())
        for (const auto& [name, free] : victims) {
            SCOPED_TRACE(c.Class + "." + c.Event + " deleting " + name);
            c.Free = free;
            const auto result = tectest::RunFreeing(c);
            std::cout << "freeing: " << c.Class << " | " << c.Event << " | " << c.Operation << " | " << name << " | "
                      << result.Calls << " calls" << std::endl;
            for (const auto& p : result.Problems) ADD_FAILURE() << p;
        }
}

// The same with a vertical band crossing the rows' band: its views, its
// band and its data set deleted by a handler while its cells are made.
TEST(ReportFailureInjection, AHandlerDeletingAnObjectOfAVerticalBandRunLeavesNothingDangling)
{
    std::vector<std::pair<std::string, std::function<void(ReportRig&)>>> victims;
    for (const std::string& name : TemplateObjectNames(true))
        victims.emplace_back(name, [name](ReportRig& r) { delete r.report.FindObject(name); });
    for (const char* name : {"Data", "Columns"})
        victims.emplace_back(name, [name](ReportRig& r) { DeleteDataSetNamed(r, name); });
    for (auto c : ReportCases())
        for (const auto& [name, free] : victims) {
            SCOPED_TRACE(c.Class + "." + c.Event + " deleting " + name);
            c.Make = [] { return std::make_unique<ReportRig>(true); };
            c.Free = free;
            c.MaxInjections = 16;
            const auto result = tectest::RunFreeing(c);
            for (const auto& p : result.Problems) ADD_FAILURE() << p;
        }
}

// A handler raising something that is no exception class (an error code)
// after changing a view: the run fails with the error recorded, nothing
// escapes, and the template is as it was.
TEST(ReportFailureInjection, ARaiseOfAnyKindIsRecordedAndTheTemplateRestored)
{
    ReportRig r;
    r.report.EngineOptions()->DestroyForms = true;
    r.report.OnBeforePrint = [](TqlrReportComponent* c) {
        if (auto* m = dynamic_cast<TqlrMemoView*>(c); m && m->Name() == "Row") {
            m->SetText("changed by the run");
            throw 42;
        }
    };
    bool prepared = true;
    EXPECT_NO_THROW(prepared = r.report.PrepareReport(true));
    EXPECT_FALSE(prepared);
    EXPECT_GT(r.report.Errors()->Count(), 0);
    auto* m = dynamic_cast<TqlrMemoView*>(r.report.FindObject("Row"));
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->Text(), "[V] [W]");
}

TEST(ReportFailureInjection, PrepareWithRaisingValueAndBuildHooks)
{
    for (const auto& c : HookCases()) {
        SCOPED_TRACE(c.Class + "." + c.Event);
        for (const auto& p : tectest::RunInjection(c).Problems) ADD_FAILURE() << p;
    }
}

TEST(ReportFailureInjection, ScriptWalkingADataSetWithRaisingEvents)
{
    for (const auto& c : ScriptCases())
        for (const auto& p : tectest::RunInjection(c).Problems) ADD_FAILURE() << p;
}

// A fault inside the export goes to the report's error list (Export
// answers false); one raised before it starts (OnBeginExport) reaches the
// caller.
TEST(ReportFailureInjection, ExportWithRaisingEvents)
{
    for (auto c : ExportCases()) {
        c.ErrorPath = [](PrintRig& r) {
            const bool failed = r.f.Report.Errors()->Count() > 0;
            r.f.Report.Errors()->Clear();
            return failed;
        };
        for (const auto& p : tectest::RunInjection(c).Problems) ADD_FAILURE() << p;
    }
}

// The fault goes to the report's error list and the next load reads the
// whole template (asking the handler again).
TEST(ReportFailureInjection, TemplateLoadWithRaisingEvents)
{
    for (auto c : TemplateCases()) {
        c.KeepsPartialResult = true;
        for (const auto& p : tectest::RunInjection(c).Problems) ADD_FAILURE() << p;
    }
}

// A handler raising while a template is read (its parent template, its
// stored connection, the question about duplicate names), by every way of
// reading one: the report keeps the template it had (objects, inherited
// marks, ancestor, variables, file name), never the part read.
TEST(ReportFailureInjection, ATemplateLoadStoppedByAHandlerLeavesTheTemplateAsItWas)
{
    for (const auto& c : TemplateCases())
        for (const auto& p : tectest::RunInjection(c).Problems) ADD_FAILURE() << p;
}

// A raise of another kind than an exception (an error code) stops the
// load the same way: recorded in the error list, the template as it was.
TEST(ReportFailureInjection, ATemplateLoadStoppedByARaiseOfAnyKindLeavesTheTemplateAsItWas)
{
    TemplateRig r;
    const std::string before = r.State();
    r.report.OnSetConnection = [](const std::string&) { throw 42; };
    EXPECT_NO_THROW(r.Load("ReportOptions.ConnectionName=\"Eclipses\""));
    EXPECT_EQ(r.State(), before);
    ASSERT_GT(r.report.Errors()->Count(), 0);
    EXPECT_EQ(r.report.Errors()->Strings(r.report.Errors()->Count() - 1),
              "An event handler raised an error that is not an exception");
}

// A read stopped by a raising setter (the connection's handler) leaves no
// object marked as loading, the root the raise came from included.
TEST(ReportFailureInjection, AReadStoppedByAHandlerLeavesNoObjectMarkedLoading)
{
    TemplateRig r;
    r.report.OnSetConnection = [](const std::string&) { throw std::runtime_error("no connection"); };
    const std::string text = TemplateRig::ChildText("ReportOptions.ConnectionName=\"Eclipses\"");
    rtl::TMemoryStream ms;
    ms.WriteBuffer(text.data(), static_cast<int64_t>(text.size()));
    ms.SetPosition(0);
    TqlrXMLSerializer serializer(&ms);
    serializer.SetOwner(&r.report);
    EXPECT_THROW(serializer.ReadRootComponent(&r.report, nullptr), std::runtime_error);
    EXPECT_FALSE(r.report.IsLoading());
    for (TqlrComponent* c : r.report.AllObjects()) EXPECT_FALSE(c->IsLoading()) << c->Name();
}

// The mouse over a prepared page tells the status line through the report's
// OnProgressMessage (cleared, then the URL of the view under the mouse):
// raising there reaches the caller, and the next move tells it again.
TEST(ReportFailureInjection, HoverWithARaisingProgressMessage)
{
    auto c = tectest::MakeCase<PrintRig>(
        "TqlrReport", "OnProgressMessage", "move the mouse over a prepared page",
        [](PrintRig& r, TFaultPlan& p) {
            r.f.Memo->SetURL("https://eclipse.example/1");
            r.f.Pages->ModifyPage(0, r.f.Page);
            r.f.Report.OnProgressMessage = p.Handler();
        },
        [](PrintRig& r) {
            int cursor = 0;
            r.f.Pages->ObjectOver(0, 60, 50, gui::TMouseButton::mbLeft, {}, 1, 0, 0, false, cursor, false);
        });
    c.State = [](PrintRig& r) { return r.State() + " pages " + std::to_string(r.f.Pages->GetCount()); };
    for (const auto& p : tectest::RunInjection(c).Problems) ADD_FAILURE() << p;
}

// A preview click whose handler changes the clicked object, says so and
// then raises: the change is in the prepared pages as well as on show, so
// that what the preview paints is what a print or a save gives.
TEST(ReportFailureInjection, AClickHandlerRaisingAfterAChangeLeavesItStored)
{
    auto memoText = [](TqlrReportPage* page) {
        for (TqlrComponent* c : page->AllObjects())
            if (auto* m = dynamic_cast<TqlrMemoView*>(c); m && m->Name() == "Memo1") return m->Text();
        return std::string("(no memo)");
    };
    for (const bool dbClick : {false, true}) {
        SCOPED_TRACE(dbClick ? "OnDblClickObject" : "OnClickObject");
        PrintRig r;
        auto& event = dbClick ? r.f.Report.OnDblClickObject : r.f.Report.OnClickObject;
        event = [](TqlrView* v, gui::TMouseButton, const rtl::Set<gui::TShiftStateItem, 8>&, bool& modified) {
            static_cast<TqlrMemoView*>(v)->SetText("Changed");
            modified = true;
            throw std::runtime_error("injected");
        };
        int cursor = 0;
        EXPECT_THROW(r.f.Pages->ObjectOver(0, 60, 50, gui::TMouseButton::mbLeft, {}, 1, 0, 0, true, cursor, dbClick),
                     std::runtime_error);
        EXPECT_EQ(memoText(r.f.Pages->GetPage(0)), "Changed");   // shown, from the page cache
        r.f.Pages->ClearPageCache();
        EXPECT_EQ(memoText(r.f.Pages->GetPage(0)), "Changed");   // kept, as printed or saved
        EXPECT_EQ(memoText(r.f.Pages->GetPage(1)), "Page 2");
    }
}

// A serializer asking a caller for each object's ancestor: raising there
// reaches the caller, and the objects written so far are not left marked
// as being written (a later write gives the whole template).
TEST(ReportFailureInjection, WritingWithARaisingAncestorLookup)
{
    struct WriteRig : ReportRig {
        TFaultPlan* plan = nullptr;
        std::string written;
        WriteRig() { report.ReportOptions()->CreateDate = report.ReportOptions()->LastChange = 0; }
        std::string Write(std::function<void(const std::string&, TqlrComponent*&)> ancestor)
        {
            rtl::TMemoryStream out;
            TqlrXMLSerializer serializer(&out);
            serializer.SetOwner(&report);
            serializer.OnGetAncestor = std::move(ancestor);
            serializer.WriteRootComponent(&report);
            return std::string(out.View());
        }
        std::string State() { return written + "\n--\n" + Write(nullptr); }
    };
    auto c = tectest::MakeCase<WriteRig>(
        "TqlrXMLSerializer", "OnGetAncestor", "write the template as XML", [](WriteRig& r, TFaultPlan& p) { r.plan = &p; },
        [](WriteRig& r) {
            r.written.clear();
            r.written = r.Write([&r](const std::string&, TqlrComponent*& found) {
                r.plan->Hit();
                found = nullptr;
            });
        });
    for (const auto& p : tectest::RunInjection(c).Problems) ADD_FAILURE() << p;
}

TEST(ReportFailureInjection, PrintWithRaisingEvents)
{
    for (const auto& c : PrintCases())
        for (const auto& p : tectest::RunInjection(c).Problems) ADD_FAILURE() << p;
}

// Every event of a preparation and of a print asking for the same operation
// again, from the handler and from a timer in the operation's pump: the
// inner request is refused and the outer one gives what it gives alone.
TEST(ReportFailureInjection, PrepareAndPrintAskedAgainFromEveryEvent)
{
    tectest::TPumpTimer timer;
    for (const auto& source : {tectest::FromTheHandler(), tectest::FromATimer(timer)}) {
        auto report = [&](const std::string& cls, const std::string& event, const std::string& operation,
                          const tectest::TInjectionResult& result) {
            std::cout << "re-entry: " << cls << " | " << event << " | " << operation << " | " << source.Name << " | "
                      << result.Calls << " calls, " << result.Reentered << " inner calls in the run" << std::endl;
            for (const auto& p : result.Problems) ADD_FAILURE() << p;
        };
        for (auto c : ReportCases()) {
            c.Reenter = [](ReportRig& r) { r.report.PrepareReport(true); };
            report(c.Class, c.Event, c.Operation, tectest::RunReentry(c, source));
        }
        for (auto c : PrintCases()) {
            // What the job printed too; each run starts a fresh log.
            c.State = [](PrintRig& r) {
                const auto& printer = r.services.Printer();
                return r.State() + " documents " + std::to_string(printer.Count("BeginDoc")) + " sheets " +
                       std::to_string(printer.Count("BeginPage")) + " pages " + std::to_string(r.f.Pages->GetCount());
            };
            c.Undo = [](PrintRig& r) { r.services.Printer().Log.clear(); };
            report(c.Class, c.Event, c.Operation, tectest::RunReentry(c, source));
            c.Reenter = [](PrintRig& r) { r.f.Report.PrepareReport(true); };
            report(c.Class, c.Event, "prepare during " + c.Operation, tectest::RunReentry(c, source));
        }
    }
}

// Every event of a print and of an export changing the prepared pages the
// job walks (clearing them, loading others, deleting a page), from the
// handler and from a timer in the job's pump: the change is refused and
// the job prints or exports what it does alone, every page.
TEST(ReportFailureInjection, PrintAndExportWithThePagesChangedFromEveryEvent)
{
    const std::string other = (tectest::ScratchDir("report-failure") / "other.fp3").string();
    {
        PrintRig r;
        r.f.Pages->DeletePage(0);
        r.f.Pages->SaveToFile(other);
    }
    const std::vector<std::pair<const char*, std::function<void(PrintRig&)>>> changes = {
        {"clears the pages", [](PrintRig& r) { r.f.Pages->Clear(); }},
        {"loads other pages", [other](PrintRig& r) { r.f.Pages->LoadFromFile(other); }},
        {"deletes a page", [](PrintRig& r) { r.f.Pages->DeletePage(1); }},
    };
    tectest::TPumpTimer timer;
    for (const auto& source : {tectest::FromTheHandler(), tectest::FromATimer(timer)})
        for (const auto& [name, change] : changes)
            for (auto cases : {PrintCases(), ExportCases()})
                for (auto c : cases) {
                    c.State = [](PrintRig& r) {
                        const auto& printer = r.services.Printer();
                        return r.State() + " sheets " + std::to_string(printer.Count("BeginPage")) + " exported " +
                               std::to_string(r.filter.Pages) + "/" + std::to_string(r.filter.Objects) + " pages " +
                               std::to_string(r.f.Pages->GetCount());
                    };
                    c.Undo = [](PrintRig& r) {
                        r.services.Printer().Log.clear();
                        r.filter.Pages = r.filter.Objects = 0;
                    };
                    c.Reenter = change;
                    const auto result = tectest::RunReentry(c, source);
                    std::cout << "pages changed: " << c.Event << " | " << c.Operation << " | " << name << " from "
                              << source.Name << " | " << result.Calls << " calls" << std::endl;
                    for (const auto& p : result.Problems) ADD_FAILURE() << p;
                }
}

// A caller's OnAddPicture on its own template picture view, the forms
// kept between runs: the prepared pages file each row's picture in their
// cache themselves, and the caller's handler stays and is told of each
// picture stored, run after run; one that raises fails that run only.
TEST(ReportFailureInjection, ACallersPictureHandlerIsKeptAndToldRunAfterRun)
{
    TqlrReport report{nullptr};
    auto ds = std::make_unique<TqlrUserDataSet>(nullptr);
    ownedreport::BuildRowsReport(report, *ds, 3, "row");
    auto* view = new TqlrPictureView(report.FindObject("Rows"));
    view->SetName("Mark");
    view->SetBounds(220, 0, 20, 18);
    gui::TBitmap dot(4, 4);
    view->Picture()->Assign(&dot);
    TFaultPlan plan;
    view->OnAddPicture = plan.Handler();
    report.EngineOptions()->DestroyForms = false;
    ASSERT_TRUE(report.PrepareReport(true));
    const int told = plan.Calls();
    EXPECT_GT(told, 0);
    auto* pages = dynamic_cast<TqlrPreviewPages*>(report.PreviewPages());
    ASSERT_NE(pages, nullptr);
    int filed = 0;
    for (TqlrComponent* c : pages->GetPage(0)->AllObjects())
        if (auto* shown = dynamic_cast<TqlrPictureView*>(c); shown && shown->ImageIndex() > 0) ++filed;
    EXPECT_GT(filed, 0) << "no picture of the prepared page went to the cache";
    plan.RaiseOn(1);
    EXPECT_FALSE(report.PrepareReport(true));
    report.Errors()->Clear();
    plan.Disarm();
    ASSERT_TRUE(report.PrepareReport(true));
    EXPECT_EQ(plan.Calls(), told);
}

TEST(ReportFailureInjection, EventTablesMatchTheHeaders)
{
    const std::string src = TEC_SOURCE_DIR;
    for (const auto& p : tectest::CheckEventTable(src + "/report", src + "/tests/report/failure_events.txt", Driven()))
        ADD_FAILURE() << p;
}

// A handler deleting the band being printed or the data set its rows walk:
// the run fails with an error naming it (nothing of it touched after), and
// the next run, without it, works.
TEST(ReportFailureInjection, ADeletedBandOrDataSetFailsTheRunNamingIt)
{
    struct Row {
        const char* Victim;
        const char* Error;
    };
    for (const Row& row : {Row{"Rows", "The band Rows was deleted while the report ran"},
                           Row{"Title", "The band Title was deleted while the report ran"},
                           Row{"Data", "The data set Data was deleted while the report ran"}}) {
        SCOPED_TRACE(row.Victim);
        ReportRig r;
        int calls = 0;
        r.report.OnBeforePrint = [&](TqlrReportComponent*) {
            if (++calls != 2) return;
            if (std::string(row.Victim) == "Data") DeleteDataSet(r);
            else delete r.report.FindObject(row.Victim);
        };
        EXPECT_FALSE(r.report.PrepareReport(true));
        EXPECT_NE(r.report.Errors()->Text().find(row.Error), std::string::npos) << r.report.Errors()->Text();
        r.report.OnBeforePrint = nullptr;
        if (std::string(row.Victim) != "Data") {
            EXPECT_TRUE(r.report.PrepareReport(true)) << r.report.Errors()->Text();
        }
    }
}

// With forms kept between runs, a raise while a band is printed (in its
// preparing, in a value asked for, or in an after-print handler) leaves the
// template as it was: no memo keeps the value of the record it stopped on,
// a stretched band is back to its height, and the next run prints what a
// clean run prints.
TEST(ReportFailureInjection, ARaiseWhileABandPrintsLeavesAKeptTemplateAsItWas)
{
    struct KeptRig : Rig {
        TqlrMasterData* band;
        TqlrMemoView *row, *note;
        std::string raiseIn;
        int at = 0, calls = 0;
        void Hit(const std::string& where)
        {
            if (where == raiseIn && ++calls == at) throw std::runtime_error(where);
        }
        KeptRig()
        {
            report.EngineOptions()->DestroyForms = false;
            page->SetPaperHeight(300);
            TqlrUserDataSet* ds = Data("Data", 5, [](int r, const std::string&) { return rtl::Variant(r * 10); });
            band = Band<TqlrMasterData>("Rows", 30, 18);
            band->SetDataSet(ds);
            band->Stretched = true;
            row = Memo(band, "Row", "[V] row");
            note = Memo(band, "Note", "[W] note", 0, 18, 210, 80);
            note->SetStretchMode(TqlrStretchMode::smActualHeight);
            report.OnGetValue = [this, ds](const std::string& name, rtl::Variant& v) {
                Hit("value " + name);
                v = name == "W" ? rtl::Variant(std::string("w\nw\nw")) : ds->Value(name);
            };
            report.OnBeforePrint = [this](TqlrReportComponent* c) { Hit("before " + c->Name()); };
            report.OnAfterPrint = [this](TqlrReportComponent* c) { Hit("after " + c->Name()); };
        }
        std::string Template() const
        {
            return row->Text() + " | " + note->Text() + " | heights " + std::to_string(int(band->Height())) + " " +
                   std::to_string(int(note->Height()));
        }
    };
    KeptRig clean;
    ASSERT_TRUE(clean.Run()) << clean.Errors();
    const std::string good = clean.pages->Xml();
    ASSERT_EQ(clean.Template(), "[V] row | [W] note | heights 18 18");
    for (const char* where : {"value V", "value W", "before Note", "after Row", "after Note", "after Rows"})
        for (int at : {1, 2, 5}) {
            SCOPED_TRACE(std::string(where) + " @" + std::to_string(at));
            KeptRig r;
            r.raiseIn = where;
            r.at = at;
            EXPECT_FALSE(r.Run());
            EXPECT_EQ(r.Template(), clean.Template());
            r.raiseIn.clear();
            r.report.Errors()->Clear();
            ASSERT_TRUE(r.Run()) << r.Errors();
            EXPECT_EQ(r.pages->Xml(), good);
        }
}
