// The print dialog driven headless over fake printers and a scripted file
// dialog: what OK writes into the print options, what Cancel restores, the
// sheet list across printer changes, the printer's own duplex choice.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/gui/Dialogs.h"
#include "platform/gui/InputSim.h"
#include "platform/gui/PngImage.h"
#include "platform/gui/PrinterDevice.h"
#include "platform/rtl/Exceptions.h"
#include "report/qlrRes.h"
#include "report/qlrUtils.h"
#include "reportout/qlrFileDialogs.h"
#include "reportout/qlrPageSettings.h"
#include "reportout/qlrPrintDialog.h"
#include "reportout/qlrPrinter.h"
#include "reportout/qlrReportDialogs.h"
#include "tests/common/TestPaths.h"

using namespace qlr;

namespace {

// Each case swaps in a fake printer system and a scripted dialog service, and TearDown restores
// the previous ones. The fake has two printers: Office, which is the default, with A4, Letter and
// A3, and Label, with A4 and a 4 x 6 label sheet. Run installs an OnShow handler that applies the
// case's control changes and then posts one key, so ShowModal returns OK on Return or Cancel on
// Escape with no user present. File-dialog answers are queued in Dialogs->FileAnswers before the
// dialog asks for them. Duplex is the device mode that Office's properties dialog hands back, so a
// case edits it before calling PropertiesClicked.
class PrintDialogFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        auto sys = std::make_unique<gui::TFakePrinterSystem>();
        gui::TFakePrinterSystem::TPrinterSpec office;
        office.Name = "Office";
        office.Papers = {{"A4", 9}, {"Letter", 1}, {"A3", 8}};
        office.Mode.DefaultSource = 7;
        // Duplex starts as a copy of Office's mode and is also the properties-dialog result, so
        // changing Duplex after SetUp changes what that dialog returns.
        Duplex = std::make_shared<gui::TPrinterDevMode>(office.Mode);
        office.DialogResult = Duplex;
        gui::TFakePrinterSystem::TPrinterSpec label;
        label.Name = "Label";
        label.Papers = {{"A4", 9}, {"Label 4 x 6", 300}};
        sys->Printers = {office, label};
        // The default entry names Office, so the rebuilt list starts with index 0 selected, which
        // the Cancel case relies on.
        sys->DefaultEntry = "Office,,";
        // SetPrinterSystem hands back the system it replaces, and TearDown puts that one back.
        FOldSystem = gui::SetPrinterSystem(std::move(sys));
        // The list is dropped after the swap so the next GlobalPrinters() builds it from the two
        // fake printers.
        ResetGlobalPrinters();
        auto d = std::make_unique<gui::TScriptedDialogService>();
        // The raw pointer is taken before ownership moves into the service slot, so cases can
        // queue answers and read Calls until TearDown replaces it.
        Dialogs = d.get();
        FOldDialogs = gui::SetDialogService(std::move(d));
    }
    void TearDown() override
    {
        // The list is dropped before the old system returns, so no printer built over the fake
        // stays in the global list.
        ResetGlobalPrinters();
        gui::SetPrinterSystem(std::move(FOldSystem));
        gui::SetDialogService(std::move(FOldDialogs));
    }
    // Shows the dialog, lets act set its controls, then presses key.
    int Run(TqlrPrintDialog& d, const std::function<void()>& act, uint16_t key = gui::VK_RETURN)
    {
        // act and key are copied into the handler because it runs later, inside ShowModal, and the
        // key is posted after act so closing sees the controls as act left them.
        d.OnShow = [&, act, key](rtl::TObject*) {
            if (act) act();
            gui::sim::PostKeyPress(key);
        };
        // The result is mrOk or mrCancel from the posted key, or an exception raised while OK is
        // handled, which the empty-copies case expects.
        return d.ShowModal();
    }
    void SelectPrinter(TqlrPrintDialog& d, int index)
    {
        d.PrintersCB->SetItemIndex(index);
        // PrintersChanged is called after the index is set because the cases depend on what it
        // does: it rebuilds the sheet list and switches the global printer.
        d.PrintersChanged();
    }

    // These options are read on show and written on OK, and they are shared by every round of a
    // case, so loops clear the fields they check.
    TqlrPrintOptions Options;
    gui::TScriptedDialogService* Dialogs = nullptr;
    std::shared_ptr<gui::TPrinterDevMode> Duplex;

private:
    std::unique_ptr<gui::IPrinterSystem> FOldSystem;
    std::unique_ptr<gui::IDialogService> FOldDialogs;
};

// The report printed is freed while the dialog shows: OK writes nothing
// into its options, and the answer still comes.
TEST_F(PrintDialogFixture, AReportFreedWhileTheDialogShowsTakesNoAnswer)
{
    // Both targets are run: the printer, and a file, whose path needs a queued file-dialog answer.
    for (const bool toFile : {false, true}) {
        SCOPED_TRACE(toFile);
        auto* report = new TqlrReport(nullptr);
        report->PrintOptions()->Copies = 2;
        TqlrPrintDialog d(nullptr);
        d.AReport = report;
        if (toFile) Dialogs->FileAnswers.push_back({true, "/tmp/eclipse.out"});
        EXPECT_EQ(Run(d, [&] {
                      d.FileCB->SetChecked(toFile);
                      d.CopiesE->SetText("5");
                      // The report is deleted inside OnShow, before the key is handled, so OK runs
                      // after its report is gone, and both AReport and Options end null.
                      delete report;
                  }),
                  gui::mrOk);
        EXPECT_EQ(d.AReport, nullptr);
        EXPECT_EQ(d.Options, nullptr);
    }
}

TEST_F(PrintDialogFixture, OkWritesTheChoices)
{
    struct Case {
        int pagesChoice;   // 0 all, 1 current, 2 numbers
        std::string expected;
    };
    // All pages gives an empty list, the current page gives CurPreviewPage as text ("7"), and page
    // numbers gives the edit's text as typed.
    for (const Case& c : {Case{0, ""}, Case{1, "7"}, Case{2, "1,3-5"}}) {
        TqlrPrintDialog d(nullptr);
        d.Options = &Options;
        d.CurPreviewPage = 7;
        // Cleared each round because Options is shared by the cases.
        Options.PageNumbers.clear();
        const int r = Run(d, [&] {
            d.CopiesE->SetText("3");
            d.CollateCB->SetChecked(false);
            (c.pagesChoice == 0 ? d.AllRB : c.pagesChoice == 1 ? d.CurPageRB : d.PageNumbersRB)->SetChecked(true);
            // The numbers text is filled in every round and is only taken when PageNumbersRB is
            // checked.
            d.PageNumbersE->SetText("1,3-5");
            // List indexes map as the checks below show: PrintPages 2 is ppEven, Order 1 is
            // reverse, PrintMode 3 is pmScale, and Duplex 3 ends as dmSimplex.
            d.PrintPagesCB->SetItemIndex(2);
            d.OrderCB->SetItemIndex(1);
            d.DuplexCB->SetItemIndex(3);
            d.PrintModeCB->SetItemIndex(3);
            // Called by hand so the sheet list is set up for the scale mode before OK.
            d.PrintModeChanged();
        });
        ASSERT_EQ(r, gui::mrOk);
        EXPECT_EQ(Options.PageNumbers, c.expected);
        EXPECT_EQ(Options.Copies, 3);
        EXPECT_FALSE(Options.Collate);
        EXPECT_EQ(Options.PrintPages, TqlrPrintPages::ppEven);
        EXPECT_TRUE(Options.Reverse);
        EXPECT_EQ(Options.PrintMode, TqlrPrintMode::pmScale);
        EXPECT_EQ(Options.PrintOnSheet, 9);   // the scale mode starts on A4
        // The duplex choice lands on the dialog's ADuplexMode, not in Options.
        EXPECT_EQ(d.ADuplexMode, TqlrDuplexMode::dmSimplex);
    }
    // The default sheet is the custom size.
    TqlrPrintDialog d(nullptr);
    d.Options = &Options;
    ASSERT_EQ(Run(d, [&] {
        d.PrintModeCB->SetItemIndex(0);
        d.PrintModeChanged();
    }), gui::mrOk);
    // 256 is the custom-size code, and it is the value of the sheet list's Default entry.
    EXPECT_EQ(Options.PrintOnSheet, 256);
    // Mode index 0 leaves the sheet list disabled.
    EXPECT_FALSE(d.PagPageSizeCB->Enabled());
}

TEST_F(PrintDialogFixture, ShowReadsTheOptions)
{
    Options.Copies = 4;
    Options.PageNumbers = "2-";
    Options.PrintMode = TqlrPrintMode::pmJoin;
    Options.PrintOnSheet = 8;
    TqlrPrintDialog d(nullptr);
    d.Options = &Options;
    // dmHorizontal shows as duplex index 2, and PrintOnSheet 8 shows as "A3" from Office's papers.
    d.ADuplexMode = TqlrDuplexMode::dmHorizontal;
    // Escape cancels, so the options read on show must come back unchanged.
    ASSERT_EQ(Run(d, nullptr, gui::VK_ESCAPE), gui::mrCancel);
    EXPECT_EQ(d.CopiesE->Text(), "4");
    EXPECT_TRUE(d.PageNumbersRB->Checked());
    EXPECT_EQ(d.DuplexCB->ItemIndex(), 2);
    EXPECT_EQ(d.PagPageSizeCB->Text(), "A3");
    EXPECT_EQ(Options.Copies, 4);
}

TEST_F(PrintDialogFixture, CancelRestoresThePrinterAndFileCancelIsCancel)
{
    {
        TqlrPrintDialog d(nullptr);
        d.Options = &Options;
        // OldIndex holds the printer selected when the dialog was made.
        EXPECT_EQ(d.OldIndex, 0);
        // Label is chosen and then cancelled, so the global index goes back to Office.
        ASSERT_EQ(Run(d, [&] { SelectPrinter(d, 1); }, gui::VK_ESCAPE), gui::mrCancel);
        EXPECT_EQ(GlobalPrinters().FPrinterIndex, 0);
    }
    {
        TqlrPrintDialog d(nullptr);
        d.Options = &Options;
        Options.Copies = 1;
        // A declined file dialog turns OK into Cancel, so copies and the printer's file name keep
        // their earlier values.
        Dialogs->FileAnswers.push_back({false, ""});
        ASSERT_EQ(Run(d, [&] {
            d.FileCB->SetChecked(true);
            d.CopiesE->SetText("5");
        }), gui::mrCancel);
        EXPECT_EQ(Options.Copies, 1);
        EXPECT_EQ(GlobalPrinters().Printer()->FFileName, "");
    }
    {
        TqlrPrintDialog d(nullptr);
        d.Options = &Options;
        // The chosen name's extension is replaced: "/tmp/eclipse.out" becomes "/tmp/eclipse.prn",
        // set on Label, the printer now selected.
        Dialogs->FileAnswers.push_back({true, "/tmp/eclipse.out"});
        ASSERT_EQ(Run(d, [&] {
            SelectPrinter(d, 1);
            d.FileCB->SetChecked(true);
        }), gui::mrOk);
        EXPECT_EQ(GlobalPrinters().FPrinterIndex, 1);   // OK keeps the printer chosen
        EXPECT_EQ(GlobalPrinters().Printer()->FFileName, "/tmp/eclipse.prn");
    }
}

// Print to file: the registered hook places the file dialog, told the
// report printed; the name chosen gets ".prn".
TEST_F(PrintDialogFixture, PrintToFileDialogStartsWhereTheHookSays)
{
    TqlrReport report(nullptr);
    report.ReportOptions()->Name = "Total solar eclipse 2024 Apr 08";
    std::vector<TqlrFileDialogUse> uses;
    // The hook gets the file dialog before it shows, plus a use record holding the report, the
    // extension and a save flag. The scripted service records the folder and name the hook sets.
    SetFileDialogHook([&](gui::TOpenDialog& d, const TqlrFileDialogUse& use) {
        uses.push_back(use);
        d.InitialDir = "/home/user/Documents";
        d.FileName = use.Report->ReportOptions()->Name + use.Extension;
    });
    TqlrPrintDialog d(nullptr);
    d.AReport = &report;
    // An answer with no extension gets ".prn" appended.
    Dialogs->FileAnswers.push_back({true, "/home/user/Documents/table"});
    const int result = Run(d, [&] { d.FileCB->SetChecked(true); });
    // Cleared before the assertions so a failing ASSERT cannot leave the hook installed for later
    // cases.
    SetFileDialogHook(nullptr);
    ASSERT_EQ(result, gui::mrOk);
    ASSERT_EQ(uses.size(), 1u);
    EXPECT_EQ(uses[0].Report, &report);
    EXPECT_TRUE(uses[0].Save);
    ASSERT_EQ(Dialogs->Calls.size(), 1u);
    EXPECT_EQ(Dialogs->Calls[0].File.InitialDir, "/home/user/Documents");
    EXPECT_EQ(Dialogs->Calls[0].File.FileName, "Total solar eclipse 2024 Apr 08.prn");
    EXPECT_EQ(GlobalPrinters().Printer()->FFileName, "/home/user/Documents/table.prn");
}

TEST_F(PrintDialogFixture, SheetKeptOrResetOnPrinterChange)
{
    TqlrPrintDialog d(nullptr);
    // Index 0 is the Default sheet, listed before the printer's own papers.
    ASSERT_EQ(d.PagPageSizeCB->Items()->Strings(0), "Default");
    d.PagPageSizeCB->SetItemIndex(d.PagPageSizeCB->Items()->IndexOf("A4"));
    SelectPrinter(d, 1);
    EXPECT_EQ(d.PagPageSizeCB->Text(), "A4");   // the label printer has A4 too
    // Office has no 4 x 6 label sheet, so switching back falls to Default, and no Custom entry is
    // added.
    d.PagPageSizeCB->SetItemIndex(d.PagPageSizeCB->Items()->IndexOf("Label 4 x 6"));
    SelectPrinter(d, 0);
    EXPECT_EQ(d.PagPageSizeCB->Text(), "Default");
    EXPECT_EQ(d.PagPageSizeCB->Items()->IndexOf("Custom"), -1);
}

TEST_F(PrintDialogFixture, PrinterPropertiesDuplexSelectsTheList)
{
    TqlrPrintDialog d(nullptr);
    // The fake Office dialog returns duplex 2, which maps to list index 1.
    Duplex->Duplex = 2;   // vertical chosen in the printer's dialog
    d.PropertiesClicked();
    EXPECT_EQ(d.DuplexCB->ItemIndex(), 1);
    EXPECT_EQ(d.DuplexCB->Text(), "Vertical");
    EXPECT_EQ(d.ADuplexMode, TqlrDuplexMode::dmVertical);
    // Unchanged there: the list stays.
    d.DuplexCB->SetItemIndex(0);
    // With FDuplex reset and the dialog returning the same duplex as before, the list keeps the
    // index set just above.
    GlobalPrinters().Printer()->FDuplex = -1;
    Duplex->Duplex = 2;
    d.PropertiesClicked();
    EXPECT_EQ(d.DuplexCB->ItemIndex(), 0);
}

TEST_F(PrintDialogFixture, EmptyCopiesRaisesBeforeAnyOptionIsWritten)
{
    TqlrPrintDialog d(nullptr);
    d.Options = &Options;
    Options.Collate = true;
    EXPECT_THROW(Run(d, [&] {
        // The empty copies text fails conversion while OK is handled, and Collate staying true
        // shows the conversion runs before any option is written.
        d.CopiesE->SetText("");
        d.CollateCB->SetChecked(false);
    }), rtl::EConvertError);
    EXPECT_TRUE(Options.Collate);
    // Hidden because the exception ended ShowModal with the form still up.
    d.Hide();
}

TEST_F(PrintDialogFixture, Screenshot)
{
    TqlrPrintDialog d(nullptr);
    d.Options = &Options;
    // Shown modeless and pumped once so it paints before GetImage copies it.
    d.Show();
    gui::Application->ProcessMessages();
    const auto dir = tectest::ScratchDir("reportout-print");
    auto shot = d.GetImage();
    gui::TPngImage png;
    png.Assign(shot.get());
    png.SaveToFile((dir / "print-dialog.png").string());
    // The path is printed so the picture can be found after the run.
    std::printf("print dialog picture: %s\n", (dir / "print-dialog.png").c_str());
    d.Hide();
}

} // namespace

// F1 in the print, page-settings and search dialogs opens the help file.
TEST_F(PrintDialogFixture, F1InTheDialogsOpensHelp)
{
    std::vector<std::string> help;
    auto viewer = GetResources().HelpViewer;
    // The viewer is swapped for a recorder, and the saved one is put back before the check.
    GetResources().HelpViewer = [&](const std::string& text) { help.push_back(text); };
    // Each dialog gets F1 and then Escape at show, so it hands one help request to the viewer and
    // then cancels.
    auto run = [](gui::TForm& d) {
        d.OnShow = [](rtl::TObject*) {
            gui::sim::PostKeyPress(gui::VK_F1);
            gui::sim::PostKeyPress(gui::VK_ESCAPE);
        };
        return d.ShowModal();
    };
    {
        TqlrPrintDialog d(nullptr);
        EXPECT_EQ(run(d), gui::mrCancel);
    }
    {
        TqlrPageSettingsForm d(nullptr);
        EXPECT_EQ(run(d), gui::mrCancel);
    }
    {
        TqlrSearchDialog d(nullptr);
        EXPECT_EQ(run(d), gui::mrCancel);
    }
    GetResources().HelpViewer = viewer;
    // All three dialogs ask for the same path: the module folder joined with the resource's help
    // file name.
    EXPECT_EQ(help, std::vector<std::string>(3, ModuleFolder() + GetResources().HelpFile()));
}
