// The report preview's events raising on their 1st, 2nd, ... call while the
// page changes (by the page calls and by scrolling the workspace): the fault
// reaches the caller, the preview and its form show one page throughout (the
// page number, the page box and the status line agree), the same operation
// works again and fires the event again, painting works and destruction is
// clean.  The events of reportout/*.h come from the table beside this
// file, checked against the headers.

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <iostream>

#include <memory>
#include <set>
#include <string>
#include <utility>

#include "platform/gui/Forms.h"
#include "platform/gui/InputSim.h"
#include "platform/gui/StdCtrls.h"
#include "platform/rtl/Files.h"
#include "report/qlrClassPages.h"
#include "report/qlrPreviewPages.h"
#include "reportout/qlrPreviewForm.h"
#include "tests/report/PreparedPagesFixture.h"
#include "tests/common/AppErrorTrap.h"
#include "tests/common/FailureInjection.h"
#include "tests/common/PumpTimer.h"
#include "tests/common/TestPaths.h"
#include "tests/report/OwnedReport.h"
#include "tests/report/RecordingPrinter.h"
#include "report/qlrEngine.h"
#include "reportout/qlrComboBox.h"
#include "reportout/qlrExportPDF.h"
#include "reportout/qlrPreview.h"
#include "tests/reportout/CrossRigs.h"

using namespace qlr;
using tectest::TFaultPlan;
using tectest::TInjectionCase;

namespace {

// A preview form over four prepared pages.
struct PreviewRig {
    TqlrReport report{nullptr};
    TqlrPreviewForm* form = nullptr;
    PreviewRig()
    {
        report.SetEngine(std::make_unique<qlrtest::StubEngine>(&report));
        report.EngineOptions()->NewSilentMode = TqlrSilentMode::simSilent;
        auto* page = new TqlrReportPage(&report);
        page->SetName("Page1");
        page->SetPaperSize(9);
        auto* band = new TqlrMasterData(page);
        band->SetName("MasterData1");
        band->SetBounds(0, 0, 700, 40);
        auto* memo = new TqlrMemoView(band);
        memo->SetName("Memo1");
        memo->SetBounds(20, 20, 400, 30);
        auto* pages = dynamic_cast<TqlrPreviewPages*>(report.PreviewPages());
        pages->Initialize();
        pages->AddSourcePage(page);
        for (int i = 0; i < 4; ++i) {
            pages->AddPage(page);
            memo->SetText("Page " + std::to_string(i + 1));
            pages->AddObject(memo);
        }
        pages->Finish();
        form = new TqlrPreviewForm(nullptr);
        form->SetBounds(0, 0, 700, 500);
        report.SetPreview(form->Preview());
        form->Init();
        form->SetWindowState(gui::TWindowState::wsNormal);
        form->SetBounds(0, 0, 700, 500);
        form->Preview()->First();
    }
    ~PreviewRig() { delete form; }
    TqlrPreview* P() const { return form->Preview(); }
    std::string State()
    {
        return "page " + std::to_string(P()->PageNo()) + " box " + form->PageE->Text() + " status " +
               form->StatusBar->Panels(0)->Text();
    }
};

TInjectionCase<PreviewRig> Case(std::string cls, std::string event, std::string operation,
                                std::function<void(PreviewRig&, TFaultPlan&)> arm,
                                std::function<void(PreviewRig&)> run, std::function<void(PreviewRig&)> undo)
{
    auto c = tectest::MakeCase<PreviewRig>(std::move(cls), std::move(event), std::move(operation), std::move(arm),
                                           std::move(run), std::move(undo));
    c.Paint = [](PreviewRig& r) { r.form->GetFormImage(); };
    return c;
}

// A caller's handler chained after the preview's own (which follows the
// page) on the workspace's event.
void AfterWorkspace(PreviewRig& r, TFaultPlan& p)
{
    auto& slot = r.P()->Workspace()->OnPageNoChange;
    slot = [&p, inner = slot](int n) {
        if (inner) inner(n);
        p.Hit();
    };
}

std::vector<TInjectionCase<PreviewRig>> Cases()
{
    auto onPageChanged = [](PreviewRig& r, TFaultPlan& p) { r.P()->OnPageChanged = p.Handler(); };
    auto first = [](PreviewRig& r) { r.P()->First(); };
    return {
        Case("TqlrPreview", "OnPageChanged", "next page", onPageChanged, [](PreviewRig& r) { r.P()->Next(); }, first),
        Case("TqlrPreview", "OnPageChanged", "last page", onPageChanged, [](PreviewRig& r) { r.P()->Last(); }, first),
        Case("TqlrPreviewWorkspace", "OnPageNoChange", "scroll to the last page", AfterWorkspace,
             [](PreviewRig& r) { r.P()->Workspace()->SetVertPosition(1 << 20); }, first),
    };
}

// A click on the page (press and release on the workspace), the preview at
// zoom 3 scrolled down so that the click lands on the next page.  The state
// tells whether the workspace still drags: two plain moves of the pointer,
// no button held, must not scroll it.
struct ClickRig : PreviewRig {
    tectest::TAppErrorTrap errors;
    ClickRig()
    {
        P()->SetZoom(3);
        Ws()->SetVertPosition(1200);
        Ws()->SetHorzPosition(100);
        gui::Application->ProcessMessages();
    }
    TqlrPreviewWorkspace* Ws() const { return P()->Workspace(); }
    void Click()
    {
        if (form) gui::sim::MouseDown(Ws(), gui::TMouseButton::mbLeft, 100, 400);
        if (form) gui::sim::MouseUp(Ws(), gui::TMouseButton::mbLeft, 100, 400);
    }
    std::string State()
    {
        const int h = Ws()->HorzPosition(), v = Ws()->VertPosition();
        gui::sim::MouseMove(Ws(), 40, 30);
        gui::sim::MouseMove(Ws(), 10, 10);
        const bool pans = Ws()->HorzPosition() != h || Ws()->VertPosition() != v;
        Ws()->SetHorzPosition(h);
        Ws()->SetVertPosition(v);
        return PreviewRig::State() + " pans " + std::to_string(pans);
    }
};

std::vector<TInjectionCase<ClickRig>> ClickCases()
{
    std::vector<TInjectionCase<ClickRig>> list;
    auto add = [&](const char* cls, const char* event, std::function<void(ClickRig&, TFaultPlan&)> arm) {
        auto c = tectest::MakeCase<ClickRig>(cls, event, "click on the page", std::move(arm),
                                             [](ClickRig& r) { r.Click(); },
                                             [](ClickRig& r) { r.Ws()->SetVertPosition(1200); });
        c.Paint = [](ClickRig& r) {
            if (r.form) r.form->GetFormImage();
        };
        c.ErrorPath = [](ClickRig& r) { return r.errors.Take(); };
        c.Free = [](ClickRig& r) { delete std::exchange(r.form, nullptr); };
        list.push_back(std::move(c));
    };
    add("TqlrPreviewWorkspace", "OnPreviewMouseDown",
        [](ClickRig& r, TFaultPlan& p) { r.Ws()->OnPreviewMouseDown = p.Handler(); });
    add("TqlrPreviewWorkspace", "OnPreviewClick", [](ClickRig& r, TFaultPlan& p) { r.Ws()->OnPreviewClick = p.Handler(); });
    add("TqlrPreview", "OnPageChanged", [](ClickRig& r, TFaultPlan& p) { r.P()->OnPageChanged = p.Handler(); });
    return list;
}

// Preparing pages into the preview: a progress handler raising leaves the
// preview not running (its Print, Export and saving work again) with the
// pages prepared.
struct PreparingRig : PreviewRig {
    std::string State()
    {
        return "running " + std::to_string(P()->Running()) + " pages " + std::to_string(P()->PageCount());
    }
    void Prepare()
    {
        auto* pages = dynamic_cast<TqlrPreviewPages*>(report.PreviewPages());
        auto* page = dynamic_cast<TqlrReportPage*>(report.GetPages(0));
        pages->Clear();
        pages->Initialize();
        pages->AddSourcePage(page);
        for (int i = 0; i < 2; ++i) pages->AddPage(page);
        pages->Finish();
    }
};

std::vector<TInjectionCase<PreparingRig>> PreparingCases()
{
    auto c = tectest::MakeCase<PreparingRig>(
        "TqlrReport", "OnProgressStop", "prepare pages into the preview",
        [](PreparingRig& r, TFaultPlan& p) { r.report.OnProgressStop = p.Handler(); },
        [](PreparingRig& r) { r.Prepare(); });
    c.Paint = [](PreparingRig& r) { r.form->GetFormImage(); };
    return {c};
}

// A cross-tab of 40 rows by 6 columns printed over several pages by the
// report's engine.
struct CrossPrintRig : crosstest::OutputRig {
    CrossPrintRig()
    {
        fill = [](TqlrCrossView& v) {
            for (int row = 0; row < 40; ++row)
                for (int col = 0; col < 6; ++col)
                    v.AddValue({rtl::Variant("row" + std::to_string(row))}, {rtl::Variant("col" + std::to_string(col))},
                               {rtl::Variant(row * col)});
        };
    }
    std::string State() { return pages->Xml(); }
};

// The events a caller's handler meets while the cross-tab prints, for the
// freeing mode: the handler starts the matrix anew, which frees the header
// and cell nodes the output walks.
std::vector<TInjectionCase<CrossPrintRig>> CrossPrintCases()
{
    auto prepare = [](CrossPrintRig& r) { r.report.PrepareReport(true); };
    auto header = [](CrossPrintRig&, TFaultPlan& p) {
        return [&p](TqlrCustomMemoView*, const rtl::Variant&, const rtl::Variant&, const rtl::Variant&) { p.Hit(); };
    };
    std::vector<TInjectionCase<CrossPrintRig>> cases{
        tectest::MakeCase<CrossPrintRig>(
            "TqlrCustomCrossView", "OnBeforePrintCell", "print the cross-tab",
            [](CrossPrintRig& r, TFaultPlan& p) {
                r.cross->OnBeforePrintCell = [&p](TqlrCustomMemoView*, int, int, int, const rtl::Variant&,
                                                  const rtl::Variant&, const rtl::Variant&) { p.Hit(); };
            },
            prepare),
        tectest::MakeCase<CrossPrintRig>(
            "TqlrCustomCrossView", "OnBeforePrintRowHeader", "print the cross-tab",
            [header](CrossPrintRig& r, TFaultPlan& p) { r.cross->OnBeforePrintRowHeader = header(r, p); }, prepare),
        tectest::MakeCase<CrossPrintRig>(
            "TqlrCustomCrossView", "OnBeforePrintColumnHeader", "print the cross-tab",
            [header](CrossPrintRig& r, TFaultPlan& p) { r.cross->OnBeforePrintColumnHeader = header(r, p); }, prepare),
        // The report's event on every object the cross-tab prints, after
        // the rig's own handler that fills the matrix.
        tectest::MakeCase<CrossPrintRig>(
            "TqlrReport", "OnBeforePrint", "print the cross-tab",
            [](CrossPrintRig& r, TFaultPlan& p) {
                r.report.OnBeforePrint = [&r, &p, inner = r.report.OnBeforePrint](TqlrReportComponent* c) {
                    inner(c);
                    if (c != r.cross) p.Hit();
                };
            },
            prepare),
    };
    for (auto& c : cases) {
        c.Free = [](CrossPrintRig& r) { r.cross->BeginMatrix(); };
        // A call refused while the run goes on is no failure of the run.
        c.ErrorPath = [](CrossPrintRig& r) {
            const bool failed = r.report.ErrorsBeyondRefusals();
            r.report.Errors()->Clear();
            return failed;
        };
    }
    return cases;
}

// The cross-tab's sizing and printing events raising while the report is
// prepared: the fault goes to the report's error list, and the template
// (kept through the runs) prints whole the next time.
std::vector<TInjectionCase<CrossPrintRig>> CrossRaiseCases()
{
    auto prepare = [](CrossPrintRig& r) { r.report.PrepareReport(true); };
    std::vector<TInjectionCase<CrossPrintRig>> cases = CrossPrintCases();
    cases.push_back(tectest::MakeCase<CrossPrintRig>(
        "TqlrCustomCrossView", "OnBeforeCalcHeight", "print the cross-tab",
        [](CrossPrintRig& r, TFaultPlan& p) { r.cross->OnBeforeCalcHeight = p.Handler(); }, prepare));
    cases.push_back(tectest::MakeCase<CrossPrintRig>(
        "TqlrCustomCrossView", "OnBeforeCalcWidth", "print the cross-tab",
        [](CrossPrintRig& r, TFaultPlan& p) { r.cross->OnBeforeCalcWidth = p.Handler(); }, prepare));
    cases.push_back(tectest::MakeCase<CrossPrintRig>(
        "TqlrCustomCrossView", "OnMeasureMemo", "print the cross-tab",
        [](CrossPrintRig& r, TFaultPlan& p) {
            r.cross->OnMeasureMemo = [&p](TqlrCustomMemoView* m) {
                p.Hit();
                return crosstest::FakeMeasure(m);
            };
        },
        prepare));
    // The same raising only for the cells (measured after the headers).
    auto cells = tectest::MakeCase<CrossPrintRig>(
        "TqlrCustomCrossView", "OnMeasureMemo", "print the cross-tab, measuring its cells",
        [](CrossPrintRig& r, TFaultPlan& p) {
            r.cross->OnMeasureMemo = [&p](TqlrCustomMemoView* m) {
                if (m->Name().find("Cell") != std::string::npos) p.Hit();
                return crosstest::FakeMeasure(m);
            };
        },
        prepare);
    cells.MaxInjections = 3;
    cases.push_back(std::move(cells));
    for (auto& c : cases) {
        c.Make = [] {
            auto r = std::make_unique<CrossPrintRig>();
            r->report.EngineOptions()->DestroyForms = false;
            return r;
        };
        // A call refused while the run goes on is no failure of the run.
        c.ErrorPath = [](CrossPrintRig& r) {
            const bool failed = r.report.ErrorsBeyondRefusals();
            r.report.Errors()->Clear();
            return failed;
        };
        c.KeepsPartialResult = true;
    }
    return cases;
}

// A data-aware cross-tab over a data set of the report's list: the data
// set's events raising while the cross-tab opens and walks it.
struct DBCrossRig : enginetest::Rig {
    TqlrUserDataSet* ds;
    DBCrossRig()
    {
        report.EngineOptions()->DestroyForms = false;
        static const char* places[] = {"Oslo", "Rome", "Oslo", "Lima"};
        ds = Data("Places", 4, [](int recNo, const std::string&) { return rtl::Variant(places[recNo]); });
        ds->SetUserName("Places");
        ds->Fields()->Add("Place");
        report.DataSets()->Add(ds);
        auto* band = Band<TqlrMasterData>("MasterData1", 0, 20);
        band->SetRowCount(1);
        auto* cross = new TqlrDBCrossView(band);
        cross->SetName("DBCross1");
        cross->OnMeasureMemo = crosstest::FakeMeasure;
        cross->RowFields()->Add("Place");
        cross->ColumnFields()->Add("1");
        cross->CellFields()->Add("1");
        cross->SetDataSet(ds);
    }
    std::string State() { return pages->Xml(); }
};

std::vector<TInjectionCase<DBCrossRig>> DBCrossCases()
{
    auto add = [](std::string event, std::function<void(DBCrossRig&, TFaultPlan&)> arm) {
        auto c = tectest::MakeCase<DBCrossRig>("TqlrDataSet", std::move(event), "print a data-aware cross-tab",
                                               std::move(arm), [](DBCrossRig& r) { r.report.PrepareReport(true); });
        c.ErrorPath = [](DBCrossRig& r) {
            const bool failed = r.report.ErrorsBeyondRefusals();
            r.report.Errors()->Clear();
            return failed;
        };
        c.KeepsPartialResult = true;
        return c;
    };
    return {
        add("OnOpen", [](DBCrossRig& r, TFaultPlan& p) { r.ds->OnOpen = p.Handler(); }),
        add("OnFirst", [](DBCrossRig& r, TFaultPlan& p) { r.ds->OnFirst = p.Handler(); }),
        add("OnNext", [](DBCrossRig& r, TFaultPlan& p) { r.ds->OnNext = p.Handler(); }),
    };
}

// The report dialogs' flat combo box: choosing an item or typing a text.
struct ComboRig {
    // A fault inside the edit's change signal goes to the application's
    // exception handler.
    tectest::TAppErrorTrap trap;
    gui::TForm form{nullptr};
    TqlrComboBox* combo = new TqlrComboBox(&form);
    ComboRig()
    {
        form.SetBounds(0, 0, 300, 200);
        combo->SetParent(&form);
        combo->SetBounds(10, 10, 120, 21);
        for (const char* z : {"50%", "100%", "200%"}) combo->Items()->Add(z);
        combo->SetItemIndex(0);
        form.Show();
    }
    std::string State() { return "item " + std::to_string(combo->ItemIndex()) + " text " + combo->Text(); }
};

std::vector<TInjectionCase<ComboRig>> ComboCases()
{
    auto arm = [](ComboRig& r, TFaultPlan& p) { r.combo->OnChange = p.Handler(); };
    auto back = [](ComboRig& r) { r.combo->SetItemIndex(0); };
    std::vector<TInjectionCase<ComboRig>> cases{
        tectest::MakeCase<ComboRig>("TqlrCustomComboBox", "OnChange", "choose an item", arm,
                                    [](ComboRig& r) { r.combo->SetItemIndex(2); }, back),
        tectest::MakeCase<ComboRig>("TqlrCustomComboBox", "OnChange", "set the text", arm,
                                    [](ComboRig& r) { r.combo->SetText("75%"); }, back),
    };
    for (auto& c : cases) {
        c.Paint = [](ComboRig& r) { r.form.GetFormImage(); };
        c.ErrorPath = [](ComboRig& r) { return r.trap.Take(); };
    }
    return cases;
}

// The four prepared pages exported to a PDF file over one exported before,
// with a fixed clock and document identifier: a fault of the export's
// events leaves the earlier file as it was, never a part of the document.
struct PdfRig : PreviewRig {
    std::string file = tectest::ScratchDir("reportout-failure-pdf").string() + "/pages.pdf";
    TqlrPDFExport pdf{TqlrCustomExportFilter::NoRegister{}};
    PdfRig()
    {
        TqlrPDFExport::SetClock([] { return std::array<int, 6>{2026, 3, 14, 9, 5, 7}; });
        TqlrPDFExport::SetGuidSource([] { return std::string("{01234567-89AB-CDEF-0123-456789ABCDEF}"); });
        WriteEarlier();
        pdf.ShowDialog = false;
        pdf.FileName = file;
        pdf.Compressed = false;
        pdf.OpenAfterExport = false;
    }
    ~PdfRig()
    {
        TqlrPDFExport::SetClock(nullptr);
        TqlrPDFExport::SetGuidSource(nullptr);
    }
    void WriteEarlier() { rtl::WriteFileAtomic(file, "the earlier export"); }
    std::string State() { return tectest::ReadText(file); }
};

std::vector<TInjectionCase<PdfRig>> PdfCases()
{
    auto add = [](std::string cls, std::string event, std::function<void(PdfRig&, TFaultPlan&)> arm) {
        auto c = tectest::MakeCase<PdfRig>(std::move(cls), std::move(event), "export the pages to PDF", std::move(arm),
                                           [](PdfRig& r) { r.report.Export(&r.pdf); },
                                           [](PdfRig& r) { r.WriteEarlier(); });
        c.Paint = [](PdfRig& r) { r.form->GetFormImage(); };
        c.ErrorPath = [](PdfRig& r) {
            const bool failed = r.report.ErrorsBeyondRefusals();
            r.report.Errors()->Clear();
            return failed;
        };
        return c;
    };
    return {
        add("TqlrCustomExportFilter", "OnBeginExport", [](PdfRig& r, TFaultPlan& p) { r.pdf.OnBeginExport = p.Handler(); }),
        add("TqlrReport", "OnProgress", [](PdfRig& r, TFaultPlan& p) { r.report.OnProgress = p.Handler(); }),
        add("TqlrReport", "OnProgressStart", [](PdfRig& r, TFaultPlan& p) { r.report.OnProgressStart = p.Handler(); }),
        add("TqlrReport", "OnProgressStop", [](PdfRig& r, TFaultPlan& p) { r.report.OnProgressStop = p.Handler(); }),
    };
}

void Fail(const std::string& problem) { ADD_FAILURE() << problem; }

// A report of 60 rows on small pages, shown in a preview control on a form.
struct PreviewedRun {
    gui::TForm form{nullptr};
    TqlrPreview* preview = new TqlrPreview(&form);
    TqlrReport report{nullptr};
    std::unique_ptr<TqlrUserDataSet> ds = std::make_unique<TqlrUserDataSet>(nullptr);
    std::string saved = tectest::ScratchDir("reportout-preview-reentry").string() + "/pages.qp3";

    PreviewedRun()
    {
        form.SetBounds(0, 0, 600, 500);
        preview->SetParent(&form);
        preview->SetBounds(0, 0, 580, 480);
        ownedreport::BuildRowsReport(report, *ds, 60, "row [Line]");
        form.Show();
        report.SetPreview(preview);
    }
    ~PreviewedRun() { report.SetPreview(nullptr); }
};

} // namespace

// The preview's commands asked for while the report prepares (pages coming
// in, a refresh too) or prints, from a report handler or from a timer (a
// click) in the run's pump: each does nothing, and the run or print gives
// what it gives alone.
TEST(ReportOutputFailureInjection, PreviewCommandsDuringARunOrAPrintDoNothing)
{
    const struct {
        const char* Name;
        std::function<void(PreviewedRun&)> Command;
    } commands[] = {
        {"refresh", [](PreviewedRun& r) { r.preview->RefreshReport(); }},
        {"clear", [](PreviewedRun& r) { r.preview->Clear(); }},
        {"add a page", [](PreviewedRun& r) { r.preview->AddPage(); }},
        {"delete a page", [](PreviewedRun& r) { r.preview->DeletePage(); }},
        {"print", [](PreviewedRun& r) { r.preview->Print(); }},
        {"save", [](PreviewedRun& r) { r.preview->SaveToFile(r.saved); }},
        {"load", [](PreviewedRun& r) { r.preview->LoadFromFile(r.saved); }},
    };
    int alone = 0;
    {
        PreviewedRun r;
        ASSERT_TRUE(r.report.PrepareReport());
        alone = r.preview->PageCount();
        // A file of other pages for the load.
        r.ds->SetRangeEndCount(3);
        ASSERT_TRUE(r.report.PrepareReport());
        r.preview->SaveToFile(r.saved);
    }
    ASSERT_GT(alone, 4);
    for (const auto& command : commands)
        for (const bool printing : {false, true})
            for (const bool fromTimer : {false, true}) {
                SCOPED_TRACE(std::string(command.Name) + (printing ? " while printing" : " while preparing") +
                             (fromTimer ? ", from a timer in the pump" : ", from a handler"));
                qlrtest::ServicesScope services;
                PreviewedRun r;
                if (printing) {
                    ASSERT_TRUE(r.report.PrepareReport());
                }
                tectest::TPumpTimer timer;
                int calls = 0, commandCalls = 0;
                auto trigger = [&] {
                    if (++calls != 3) return;
                    auto call = [&] {
                        ++commandCalls;
                        command.Command(r);
                    };
                    if (fromTimer) timer.Arm(call);
                    else call();
                };
                if (printing) r.report.OnPrintPage = [&](TqlrReportPage*, int) { trigger(); };
                else r.report.OnBeforePrint = [&](TqlrReportComponent*) { trigger(); };
                EXPECT_TRUE(printing ? r.report.Print() : r.report.PrepareReport());
                timer.Disarm();
                EXPECT_EQ(commandCalls, 1);
                EXPECT_FALSE(r.preview->Running());
                EXPECT_EQ(r.preview->PageCount(), alone);
                EXPECT_EQ(services.Printer().Count("BeginDoc"), printing ? 1 : 0);
                EXPECT_EQ(services.Printer().Count("BeginPage"), printing ? alone : 0);
                // The commands work once the run has ended.
                r.report.OnPrintPage = nullptr;
                r.report.OnBeforePrint = nullptr;
                r.preview->RefreshReport();
                EXPECT_EQ(r.preview->PageCount(), alone);
            }
}

// The report prepared again from every event of a cross-tab's printing, and
// from a timer in the run's pump: refused, the run gives what it gives alone.
TEST(ReportOutputFailureInjection, CrossTabRunAskedAgainFromEveryEvent)
{
    tectest::TPumpTimer timer;
    for (const auto& source : {tectest::FromTheHandler(), tectest::FromATimer(timer)})
        for (auto c : CrossPrintCases()) {
            // The template is kept through the runs, so that the later run
            // finds the cross-tab with its handlers.
            c.Make = [] {
                auto r = std::make_unique<CrossPrintRig>();
                r->report.EngineOptions()->DestroyForms = false;
                return r;
            };
            const auto result = tectest::RunReentry(c, source);
            std::cout << "re-entry: " << c.Class << " | " << c.Event << " | " << c.Operation << " | " << source.Name
                      << " | " << result.Calls << " calls, " << result.Reentered << " inner calls in the run"
                      << std::endl;
            for (const auto& p : result.Problems) Fail(p);
        }
}

// A handler starting the matrix anew while the cross-tab prints: the run
// ends with the error in the report's list, touching nothing freed.
TEST(ReportOutputFailureInjection, CrossTabHandlersStartingTheMatrixAnew)
{
    for (const auto& c : CrossPrintCases())
        for (const auto& p : tectest::RunFreeing(c).Problems) Fail(p);
}

// The refusal names what happened, and once the run has ended the matrix can
// be started anew and printed whole.
TEST(ReportOutputFailureInjection, CrossTabRefusesARestartOnlyWhilePrinting)
{
    CrossPrintRig r;
    r.cross->OnBeforePrintCell = [&r](TqlrCustomMemoView*, int, int, int, const rtl::Variant&, const rtl::Variant&,
                                      const rtl::Variant&) { r.cross->BeginMatrix(); };
    EXPECT_FALSE(r.report.PrepareReport(true));
    EXPECT_NE(r.Errors().find("cannot start its matrix anew while it prints"), std::string::npos) << r.Errors();
    // A failed run puts the report's template back: the cross-tab is found
    // anew, with the handlers of none.
    r.cross = dynamic_cast<TqlrCrossView*>(r.report.FindObject("Cross1"));
    ASSERT_NE(r.cross, nullptr);
    EXPECT_FALSE(r.cross->OnBeforePrintCell);
    r.cross->OnMeasureMemo = crosstest::FakeMeasure;
    EXPECT_NO_THROW(r.cross->BeginMatrix());
    r.report.Errors()->Clear();
    ASSERT_TRUE(r.report.PrepareReport(true)) << r.Errors();
    CrossPrintRig clean;
    ASSERT_TRUE(clean.report.PrepareReport(true));
    EXPECT_EQ(r.State(), clean.State());
}

TEST(ReportOutputFailureInjection, PageChangesWithRaisingEvents) { tectest::RunCases(Cases(), Fail); }

// A click on the page with each of its events raising: the preview ends
// as before or as after the click, and no longer drags the page.
TEST(ReportOutputFailureInjection, AClickOnThePageWithRaisingEvents) { tectest::RunCases(ClickCases(), Fail); }

// Each event of the click answered by closing (freeing) the preview window:
// nothing freed is touched (run under the sanitizers), nothing raises.
TEST(ReportOutputFailureInjection, AHandlerClosingThePreviewOnAClickLeavesNothingDangling)
{
    for (const auto& c : ClickCases()) {
        SCOPED_TRACE(c.Class + "." + c.Event);
        for (const auto& p : tectest::RunFreeing(c).Problems) Fail(p);
    }
}

TEST(ReportOutputFailureInjection, PreparingWithARaisingProgressStop) { tectest::RunCases(PreparingCases(), Fail); }

TEST(ReportOutputFailureInjection, CrossTabWithRaisingEvents) { tectest::RunCases(CrossRaiseCases(), Fail); }

TEST(ReportOutputFailureInjection, DataAwareCrossTabWithRaisingDataSetEvents) { tectest::RunCases(DBCrossCases(), Fail); }

TEST(ReportOutputFailureInjection, PdfExportWithRaisingEvents) { tectest::RunCases(PdfCases(), Fail); }

// An export stopped from its progress handler (as the progress window's
// Cancel stops it), or given a page list that names none of the four
// pages, is no success: the earlier file stays, nothing is left beside it,
// and a list naming no page is told (in the silent report's errors).  The next export writes all pages.
TEST(ReportOutputFailureInjection, AStoppedOrEmptyPdfExportKeepsTheEarlierFile)
{
    struct Row {
        const char* Name;
        int StopAtPage;   // 0: not stopped
        const char* PageNumbers;
        const char* Told;
    } rows[] = {
        {"stopped at the first page", 1, "", ""},
        {"stopped at the second page", 2, "", ""},
        {"stopped at the last page", 4, "", ""},
        {"pages past the report", 0, "9", "\"9\" names no page of the report (pages 1-4)."},
        {"page 0", 0, "0", "\"0\" names no page of the report (pages 1-4)."},
        {"a range past the report", 0, "6-9", "\"6-9\" names no page of the report (pages 1-4)."},
        // A backward range adds no page: not every page either.
        {"a backward range", 0, "3-1", "\"3-1\" names no page of the report (pages 1-4)."},
        {"a range ending at 0", 0, "1-0", "\"1-0\" names no page of the report (pages 1-4)."},
        {"the range 0-0", 0, "0-0", "\"0-0\" names no page of the report (pages 1-4)."},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.Name);
        auto dialogs = std::make_unique<gui::TScriptedDialogService>();
        gui::TScriptedDialogService* seen = dialogs.get();
        auto previous = gui::SetDialogService(std::move(dialogs));
        {
            PdfRig r;
            r.pdf.PageNumbers = row.PageNumbers;
            r.report.OnProgress = [&](TqlrReport* report, TqlrProgressType type, int page) {
                if (type == TqlrProgressType::ptExporting && page == row.StopAtPage) report->SetTerminated(true);
            };
            EXPECT_FALSE(r.report.Export(&r.pdf));
            EXPECT_EQ(r.State(), "the earlier export");
            EXPECT_EQ(std::distance(std::filesystem::directory_iterator(std::filesystem::path(r.file).parent_path()),
                                    std::filesystem::directory_iterator()),
                      1);
            // The report is silent: a list naming no page is told in its
            // errors, with no box.
            EXPECT_TRUE(seen->Calls.empty());
            if (*row.Told) {
                EXPECT_EQ(r.report.Errors()->Text(), std::string(row.Told) + "\n");
            }

            r.report.OnProgress = nullptr;
            r.pdf.PageNumbers.clear();
            EXPECT_TRUE(r.report.Export(&r.pdf));
            EXPECT_EQ(r.State().rfind("%PDF", 0), 0u);
            EXPECT_NE(r.State().find("/Count 4"), std::string::npos);
        }
        gui::SetDialogService(std::move(previous));
    }
}

TEST(ReportOutputFailureInjection, ComboBoxWithARaisingChange) { tectest::RunCases(ComboCases(), Fail); }

TEST(ReportOutputFailureInjection, EventTableMatchesTheHeaders)
{
    std::set<std::pair<std::string, std::string>> driven;
    tectest::AddDriven(driven, Cases());
    tectest::AddDriven(driven, CrossRaiseCases());
    tectest::AddDriven(driven, ComboCases());
    const std::string src = TEC_SOURCE_DIR;
    for (const auto& p : tectest::CheckEventTable(src + "/reportout", src + "/tests/reportout/failure_events.txt", driven))
        Fail(p);
}
