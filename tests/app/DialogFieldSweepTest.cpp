// The field sweep of the program's dialogs, offscreen: every edit and combo
// box of the catalogue, the options, the map defaults, the location editor,
// the eclipse lists of a place, delta T, print and the PDF export, the
// location list of an eclipse, the locations database, the sibling
// program's folder and the time-shift mode, each
// driven with extreme values, then Enter, Tab and OK, as the main window's
// commands show them.  Prints each step's times; fails only where a dialog
// does not answer, a message quotes what was not typed, or a step hangs.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

#include "FieldSweep.h"
#include "MainWindowFixture.h"
#include "app/CreateLocationListSEDlgs.h"
#include "app/MapDlgs.h"
#include "app/PathToTEDlgs.h"
#include "app/PrintSelectDlgs.h"
#include "app/SEMain.h"
#include "reportout/qlrExportPDF.h"

using namespace app;

namespace {

constexpr long double Deg = 3.14159265358979323846L / 180;

class DialogSweep : public apptest::MainWindow {
protected:
    void SetUp() override
    {
        MainWindow::SetUp();
        if (IsSkipped()) return;
        Form->EclipseMap().MapData = apptest::SweepMap();
        Form->SetStatus(stNeedCalculation);
        RunIdle();
        Sweep = std::make_unique<apptest::TFieldSweep>(*Dialogs, [this] { return PaintMain(); });
    }
    void TearDown() override
    {
        Sweep.reset();
        MainWindow::TearDown();
    }
    // The main window's next paint, timed.
    double PaintMain()
    {
        const auto t0 = std::chrono::steady_clock::now();
        gui::Application->ProcessMessages();
        auto image = Form->GetImage();
        EXPECT_TRUE(image);
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    }
    std::function<void()> Command(const std::string& action)
    {
        return [this, action] { Form->Action(action)->Execute(); };
    }
    // A place in the table, selected: the eclipse lists are of it.
    void SelectPlace()
    {
        auto* o = new TObserverData;
        o->SetPlace("Findlay (USA)");
        o->SetGeoLatitude(41.0341 * Deg);
        o->SetGeoLongitude(83.6523 * Deg);
        o->SetStdTimeZone(-18000);
        Form->LocationList().Add(o);
        Form->FillLocationTable();
        Form->SG->SetRow(Form->SG->FixedRows() + Form->LocationList().Count() - 1);
    }
    void Run(const std::string& dialog, const std::function<void()>& show)
    {
        const auto steps = Sweep->Sweep(dialog, show);
        apptest::TFieldSweep::Print(steps);
    }
    std::unique_ptr<apptest::TFieldSweep> Sweep;
};

} // namespace

TEST_F(DialogSweep, Catalogue)
{
    Catalogue = new TCatalogueDlg(nullptr);
    Catalogue->AfterConstruction();
    Form->CatalogueDlg = Catalogue;
    // Each step starts from the unfiltered lists.
    Run("catalogue", [this] {
        Catalogue->ResetClick(etSolarEclipse);
        Catalogue->ResetClick(etLunarEclipse);
        Form->Action("actSelectEclipse")->Execute();
    });
}

TEST_F(DialogSweep, Options) { Run("options", Command("actSettingsSettings")); }

TEST_F(DialogSweep, LocationEditor) { Run("location editor", Command("actLocationsAdd")); }

TEST_F(DialogSweep, EclipseListsOfAPlace)
{
    SelectPlace();
    RunIdle();
    Run("solar eclipse list", [this] {
        Form->Action("actLocationsSEEclipses")->Execute();
        RunIdle();
    });
    Run("lunar eclipse list", [this] {
        Form->Action("actLocationsLEEclipses")->Execute();
        RunIdle();
    });
}

TEST_F(DialogSweep, DeltaT) { Run("delta T", Command("actSettingsDeltaT")); }

TEST_F(DialogSweep, MapDefaults)
{
    UseOwnMapsFolder();
    apptest::WriteText(MapsPath + "plain.png", "");
    const std::string file = MapsPath + "plain.map";
    apptest::WriteText(file, "<MapData><Description>Plain</Description><Source>Test</Source><File>plain.png</File>"
                             "<X1>1</X1><Y1>1</Y1></MapData>");
    Run("map defaults", [&] {
        TDefaultsDlg dlg(nullptr);
        dlg.SetMapFileName(file);
        Dialogs->MessageAnswers.push_back(gui::mrYes);   // write the map file
        dlg.ShowModal();
        Dialogs->MessageAnswers.clear();
    });
}

// The print selection has no field of its own (the printer's settings are
// the desktop's dialog); the PDF export's options dialog has many.
TEST_F(DialogSweep, PrintAndExport)
{
    TPrintSelectDlg print(nullptr);
    EXPECT_TRUE(apptest::FormFields(&print).empty());
    SelectPlace();
    RunIdle();
    Form->SetUpLocationReport();
    qlr::TqlrPDFExport& pdf = *Form->PDFExport;
    const std::string out = R("sweep.pdf");
    Run("PDF export", [&] {
        pdf.Report = Form->qlrReport;
        pdf.ShowDialog = true;
        pdf.OpenAfterExport = false;
        pdf.FileName = out;
        Dialogs->FileAnswers.push_back({true, out});
        Form->qlrReport->Export(&pdf);
        Dialogs->FileAnswers.clear();
    });
}

TEST_F(DialogSweep, LocationListOfAnEclipse)
{
    Run("create location list", [] {
        TCreateLocationListSEDlg dlg(nullptr);
        dlg.SetMaxMagnitude(0.63);
        dlg.SetMagnitude(0.5);
        dlg.ShowModal();
    });
}

TEST_F(DialogSweep, LocationsDatabase) { Run("locations database", Command("actLocationsAddFromDatabase")); }

TEST_F(DialogSweep, SiblingProgramsFolder)
{
    Run("sibling program's folder", [this] {
        TPathToTEDlg dlg(nullptr);
        dlg.SetAutoDetectPathToTE(false);
        dlg.SetTEInstallationPath(R(""));
        dlg.ShowModal();
    });
}

TEST_F(DialogSweep, TimeShiftMode) { Run("time-shift mode", Command("actLocationsTimeShiftMode")); }
