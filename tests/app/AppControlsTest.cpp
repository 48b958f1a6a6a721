// The styled controls on the program's windows: the main window's progress
// bar while a map is computed, the catalogue dialog's Reset buttons and
// its page control.
// Both leave screenshots in the screenshots folder for looking at.

#include <gtest/gtest.h>

#include "LayoutCheck.h"
#include "MainWindowFixture.h"
#include "app/AddLocationDlgs.h"
#include "app/CreateLocationListLEDlgs.h"
#include "app/CreateLocationListSEDlgs.h"
#include "app/DeltaTDlgs.h"
#include "app/LocationLEEclipsesDlgs.h"
#include "app/LocationSEEclipsesDlgs.h"
#include "app/LocationsDlgs.h"
#include "app/MapDlgs.h"
#include "app/PathToTEDlgs.h"
#include "app/PrintSelectDlgs.h"
#include "app/SettingsDlgs.h"
#include "app/TimeShiftModeDlgs.h"
#include "controls/ExCombo.h"
#include "platform/gui/ExtCtrls.h"
#include "platform/gui/InputSim.h"
#include "platform/gui/StepPause.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <functional>

using namespace app;
using namespace gui;

namespace {

using apptest::MainWindow;

TColor At(TBitmap& b, int x, int y) { return ColorToRGB(b.Canvas()->Pixels(x, y)); }

// Pixels inside a progress bar's border (in a picture of its parent) that
// are neither its navy fill nor its white background: its text.
int TextPixels(TBitmap& b, const TControl& bar)
{
    int n = 0;
    for (int y = bar.Top() + 3; y < bar.Top() + bar.Height() - 3; ++y)
        for (int x = bar.Left() + 3; x < bar.Left() + bar.Width() - 3; ++x)
            if (At(b, x, y) != ColorToRGB(clNavy) && At(b, x, y) != 0xFFFFFFu) ++n;
    return n;
}

// Every combo box of the program's dialogs is the flat, etched styled
// combo; the settings dialog's buttons are 18 pixels wide.
TEST_F(MainWindow, DialogCombosAreFlatAndEtched)
{
    TSettingsDlg settings(nullptr);
    TAddLocationDlg add(nullptr);
    TTimeShiftModeDlg timeShift(nullptr);
    TDeltaTDlg deltaT(nullptr);
    const std::pair<TForm*, int> forms[] = {{&settings, 18}, {&add, 0}, {&timeShift, 0}, {&deltaT, 0}};
    for (const auto& [form, buttonWidth] : forms) {
        SCOPED_TRACE(form->Caption());
        int combos = 0;
        for (int i = 0; i < form->ComponentCount(); ++i) {
            if (dynamic_cast<TCustomComboBox*>(form->Components(i)) == nullptr) continue;
            auto* combo = dynamic_cast<controls::TExComboBox*>(form->Components(i));
            ASSERT_NE(combo, nullptr) << "a plain combo box";
            EXPECT_TRUE(combo->Flat());
            EXPECT_TRUE(combo->Etched());
            if (buttonWidth) { EXPECT_EQ(combo->ButtonWidth(), buttonWidth); }
            ++combos;
        }
        EXPECT_GT(combos, 0);
    }
}

// The dialogs' check boxes take the flat or the bitmap look, their radio
// buttons the flat look in group 1.
TEST_F(MainWindow, DialogCheckBoxesAndRadioButtonsAreFlatOrVantor)
{
    std::vector<std::unique_ptr<TForm>> forms;
    forms.emplace_back(new TCatalogueDlg(nullptr));
    forms.emplace_back(new TCreateLocationListLEDlg(nullptr));
    forms.emplace_back(new TCreateLocationListSEDlg(nullptr));
    forms.emplace_back(new TDeltaTDlg(nullptr));
    forms.emplace_back(new TLocationLEEclipsesDlg(nullptr));
    forms.emplace_back(new TPrintSelectDlg(nullptr));
    forms.emplace_back(new TSettingsDlg(nullptr));
    for (auto& f : forms) {
        SCOPED_TRACE(f->Caption());
        int buttons = 0;
        for (int i = 0; i < f->ComponentCount(); ++i) {
            auto* b = dynamic_cast<htmltext::TCustomHTMLButton*>(f->Components(i));
            if (!b) continue;
            ++buttons;
            SCOPED_TRACE(b->Caption());
            if (auto* radio = dynamic_cast<htmltext::THTMLRadioButton*>(b)) {
                EXPECT_EQ(radio->ButtonType(), htmltext::TButtonType::btFlat);
                EXPECT_EQ(radio->GroupIndex(), 1);
            } else {
                EXPECT_TRUE(b->ButtonType() == htmltext::TButtonType::btFlat ||
                            b->ButtonType() == htmltext::TButtonType::btVantor);
            }
        }
        EXPECT_GT(buttons, 0);
    }
}

// Every dialog, every page of the options dialog and the locations panel
// as shown: no control over or at the edge of its parent, none over
// another.  The map defaults stand in the three groups they belong to.
TEST_F(MainWindow, WindowsKeepTheirControlsApartAndOffTheEdges)
{
    std::vector<std::unique_ptr<TForm>> forms;
    forms.emplace_back(new TAddLocationDlg(nullptr));
    forms.emplace_back(new TCatalogueDlg(nullptr));
    forms.emplace_back(new TCreateLocationListLEDlg(nullptr));
    forms.emplace_back(new TCreateLocationListSEDlg(nullptr));
    forms.emplace_back(new TDeltaTDlg(nullptr));
    forms.emplace_back(new TLocationSEEclipsesDlg(nullptr));
    forms.emplace_back(new TLocationLEEclipsesDlg(nullptr));
    forms.emplace_back(new TLocationsDlg(nullptr));
    forms.emplace_back(new TMapsDlg(nullptr));
    forms.emplace_back(new TMapInfoDlg(nullptr));
    forms.emplace_back(new TPathToTEDlg(nullptr));
    forms.emplace_back(new TPrintSelectDlg(nullptr));
    forms.emplace_back(new TTimeShiftModeDlg(nullptr));
    auto* defaults = new TDefaultsDlg(nullptr);
    forms.emplace_back(defaults);
    auto* options = new TSettingsDlg(nullptr);
    forms.emplace_back(options);
    const std::vector<std::string> none;
    for (auto& f : forms) {
        SCOPED_TRACE(f->Caption());
        f->Show();
        Application->ProcessMessages();
        EXPECT_EQ(apptest::LayoutFaults(f.get()), none);
        f->Hide();
    }

    for (int i = 0; i < MapSlotCount; ++i) options->SetFlags(i, true);
    options->Show();
    for (auto [page, sub] : {std::pair{0, options->SEPageControl}, std::pair{1, options->ExPageControl1},
                             std::pair{2, static_cast<controls::TExPageControl*>(nullptr)},
                             std::pair{3, static_cast<controls::TExPageControl*>(nullptr)}}) {
        options->SetPageIndex(page);
        for (int s = 0; s < (sub ? sub->PageCount() : 1); ++s) {
            SCOPED_TRACE("options page " + std::to_string(page) + "." + std::to_string(s));
            if (sub) sub->SetActivePageIndex(s);
            Application->ProcessMessages();
            EXPECT_EQ(apptest::LayoutFaults(options), none);
        }
    }
    options->Hide();

    const std::pair<TControl*, std::string> grouped[] = {
        {defaults->ECEMScale, "Curves of equal magnitude"},
        {defaults->ECEMWidth, "Curves of equal magnitude"},
        {defaults->ECEMLabelScale, "Curves of equal magnitude"},
        {defaults->ECEMLabelOffset, "Curves of equal magnitude"},
        {defaults->ECETWidth, "Curves of equal time of max. eclipse"},
        {defaults->ECETScale, "Curves of equal time of max. eclipse"},
        {defaults->EVBLWidth, "Curves of limits of visibility"}};
    for (const auto& [edit, group] : grouped) {
        ASSERT_NE(dynamic_cast<TGroupBox*>(edit->Parent()), nullptr) << group;
        EXPECT_EQ(edit->Parent()->Caption(), group);
    }

    Form->SetLocationsPanelVisible(true);
    Application->ProcessMessages();
    EXPECT_EQ(apptest::LayoutFaults(Form->LocationsPanel), none);
}

// At the first start the information panel stands at the right of the map
// and the location panel above the status bar: apart at the usual size, and
// clear of the scroll bars and the status bar there and at the smallest
// window, which holds the taller (lunar) information panel.
TEST_F(MainWindow, PanelsStartAtTheRightAndAboveTheStatusBar)
{
    Form->SetEventType(etLunarEclipse);
    Form->SetLocationsPanelVisible(true);
    TControl* info = Form->ControlPanel;
    TControl* places = Form->LocationsPanel;
    const int scrollBar = GetSystemMetrics(SM_CXVSCROLL);
    for (auto [width, height] : {std::pair{1100, 760}, std::pair{1, 1}}) {
        SCOPED_TRACE(std::to_string(width) + " x " + std::to_string(height));
        Form->SetBounds(Form->Left(), Form->Top(), width, height);
        Application->ProcessMessages();
        EXPECT_GE(Form->Width(), MinimumFormWidth);
        EXPECT_GE(Form->Height(), MinimumFormHeight);
        const TRect map = Form->ScrollBox->BoundsRect();
        const TRect i = info->BoundsRect(), p = places->BoundsRect();
        // Within the map, clear of its scroll bars (and so of the status
        // bar); in the smallest window the locations panel is made smaller.
        for (const TRect& r : {i, p}) {
            EXPECT_GE(r.Left, map.Left);
            EXPECT_GE(r.Top, map.Top);
            EXPECT_LE(r.Right, map.Right - scrollBar);
            EXPECT_LE(r.Bottom, map.Bottom - scrollBar);
        }
        EXPECT_LE(map.Bottom, Form->StatusBar->Top());
        EXPECT_GT(i.Left, Form->ClientWidth() / 2 - i.Width()) << "at the right";
        EXPECT_LT(i.Top, map.Top + 20) << "at the top";
        if (width == 1) {
            Shot(Form, "panels-smallest-window.png");
            continue;
        }
        EXPECT_LT(p.Left, map.Left + 20) << "at the left";
        EXPECT_GT(p.Bottom, map.Bottom - scrollBar - 20) << "above the status bar";
        EXPECT_TRUE(i.Right <= p.Left || p.Right <= i.Left || i.Bottom <= p.Top || p.Bottom <= i.Top)
            << "apart";
        Shot(Form, "panels-first-start.png");
    }
}

TEST_F(MainWindow, ProgressBarFillsInNavyWhileTheMapIsComputed)
{
    controls::TExProgressBar* bar = Form->ProgressBar;
    EXPECT_EQ(bar->Height(), 18);
    int seen = -1;
    std::unique_ptr<TBitmap> during;
    // Looks at the bar from inside the computation's message pumping.
    TTimer watch(nullptr);
    watch.SetInterval(5);
    watch.OnTimer = [&](rtl::TObject*) {
        if (Form->Status() == stCalculating && bar->Position() >= 40 && !during) {
            seen = bar->Position();
            during = Form->ControlPanel->GetImage();
            Shot(Form->ControlPanel, "progress-during-map.png");
            watch.SetEnabled(false);
        }
    };
    Form->OpenCommandLineDocument(WriteDocument(0, 9561));   // 2024 Apr 08
    watch.SetEnabled(true);
    RunIdle();
    ASSERT_EQ(Form->Status(), stCalculated);
    ASSERT_TRUE(during) << "the computation never reached 40 %";
    EXPECT_LT(seen, 100);
    // Filled part navy, the rest the white background, the percentage
    // written over the middle.
    const int y = bar->Top() + 9;
    EXPECT_EQ(At(*during, bar->Left() + 4, y), ColorToRGB(clNavy));
    EXPECT_EQ(At(*during, bar->Left() + bar->Width() - 6, y), 0xFFFFFFu);
    EXPECT_GT(TextPixels(*during, *bar), 10) << "no percentage while computing";
    // Done: the bar is back at 0 and empty; no "0%" that reads as if
    // nothing had been computed.
    Shot(Form->ControlPanel, "progress-done.png");
    EXPECT_EQ(bar->Position(), 0);
    auto done = Form->ControlPanel->GetImage();
    EXPECT_EQ(TextPixels(*done, *bar), 0) << "text on the bar at rest";
}

TEST_F(MainWindow, CaptionPanelsCollapseMoveAndClose)
{
    controls::TExPanel* info = Form->ControlPanel;
    controls::TExPanel* places = Form->LocationsPanel;
    gui::SetAnimationSleepHandler([](int) {});
    Form->OpenCommandLineDocument(WriteDocument(0, 9561));   // 2024 Apr 08
    RunIdle();
    ASSERT_EQ(Form->Status(), stCalculated);
    Form->Action("actLocationsViewList")->Execute();
    ASSERT_TRUE(places->Visible());
    EXPECT_EQ(info->Caption()->Text(), "Information");
    EXPECT_EQ(info->Height(), 223);
    Shot(Form, "panels-expanded.png");
    // Both caption texts start clear of the panel's left edge.
    for (controls::TExPanel* panel : {info, places}) {
        auto image = panel->GetImage();
        ASSERT_TRUE(image);
        const TColor bar = At(*image, panel->Width() - 40, 3);
        int first = -1;
        for (int x = 1; x < panel->Width() / 2 && first < 0; ++x)
            for (int y = 3; y < 15; ++y)
                if (At(*image, x, y) != bar) {
                    first = x;
                    break;
                }
        EXPECT_GE(first, 4) << panel->Caption()->Text();
    }

    // The min/max button collapses the information panel to its caption.
    sim::Click(info, info->Width() - 8, 8);
    EXPECT_TRUE(info->Collaps());
    EXPECT_EQ(info->Height(), 18);
    EXPECT_EQ(info->FullHeight(), 223);
    {
        // The collapsed caption keeps its colour under the light text.
        auto image = info->GetImage();
        ASSERT_TRUE(image);
        EXPECT_EQ(ColorToRGB(image->Canvas()->Pixels(info->Width() - 40, 6)), ColorToRGB(clHighlight));
    }
    Shot(Form, "panels-collapsed.png");
    sim::Click(info, info->Width() - 8, 8);
    EXPECT_EQ(info->Height(), 223);

    // Dragged by its caption; sized at its corner, no smaller than 100 x 50.
    const int left = places->Left(), top = places->Top();
    sim::MouseDown(places, TMouseButton::mbLeft, 60, 8);
    sim::MouseMove(places, 260, 48);
    sim::MouseUp(places, TMouseButton::mbLeft, 60, 8);
    EXPECT_EQ(places->Left(), left + 200);
    EXPECT_EQ(places->Top(), top + 40);
    const int infoTop = info->Top();
    sim::MouseDown(info, TMouseButton::mbLeft, 60, 8);
    sim::MouseMove(info, 60, 308);
    sim::MouseUp(info, TMouseButton::mbLeft, 60, 308);
    EXPECT_EQ(info->Top(), infoTop + 300);
    sim::MouseDown(places, TMouseButton::mbLeft, places->Width() - 2, places->Height() - 2);
    sim::MouseMove(places, 10, 10);
    sim::MouseUp(places, TMouseButton::mbLeft, 10, 10);
    EXPECT_EQ(places->Width(), 100);
    EXPECT_EQ(places->Height(), 50);
    places->SetBounds(places->Left(), places->Top(), 420, 220);
    Shot(Form, "panels-moved.png");

    // The close button hides the location panel and unchecks its command.
    sim::Click(places, places->Width() - 2 - 8, 8);
    EXPECT_FALSE(places->Visible());
    EXPECT_FALSE(Form->Action("actLocationsViewList")->Checked());
    gui::SetAnimationSleepHandler(nullptr);
}

TEST_F(MainWindow, CatalogueResetButtonsShowNormalHotAndPressed)
{
    Catalogue = new TCatalogueDlg(nullptr);
    Catalogue->AfterConstruction();
    Form->CatalogueDlg = Catalogue;
    Catalogue->Show();
    Application->ProcessMessages();
    controls::TExToolButton* reset = Catalogue->TBSEReset;
    EXPECT_EQ(reset->Width(), 88);
    EXPECT_EQ(reset->Height(), 19);
    EXPECT_EQ(reset->Caption(), "Reset");
    TWinControl* sheet = reset->Parent();
    auto frameAt = [&](const char* shot) {
        Application->ProcessMessages();
        auto img = sheet->GetImage();
        Shot(sheet, shot);
        return At(*img, reset->Left(), reset->Top() + 9);
    };
    EXPECT_EQ(frameAt("reset-normal.png"), ColorToRGB(clBlack));
    sim::MouseMove(reset, 40, 9);
    EXPECT_EQ(frameAt("reset-hot.png"), ColorToRGB(clBlue));
    sim::MouseDown(reset, TMouseButton::mbLeft, 40, 9);
    EXPECT_EQ(frameAt("reset-pressed.png"), ColorToRGB(clMaroon));
    sim::MouseUp(reset, TMouseButton::mbLeft, 40, 9);
    sim::MouseMove(reset, 200, 100);
}

TEST_F(MainWindow, CataloguePagesSwitchByTabAndByEventType)
{
    Catalogue = new TCatalogueDlg(nullptr);
    Catalogue->AfterConstruction();
    Form->CatalogueDlg = Catalogue;
    Catalogue->Show();
    Application->ProcessMessages();
    controls::TExPageControl* pc = Catalogue->PageControl;
    ASSERT_EQ(pc->PageCount(), 2);
    EXPECT_EQ(pc->ActiveFont()->Height(), -11);
    EXPECT_EQ(pc->TabOverlap(), 0);
    Catalogue->SetEventType(etLunarEclipse);
    EXPECT_EQ(pc->ActivePage(), Catalogue->TSLunarEclipses);
    Application->ProcessMessages();
    Shot(Catalogue, "catalogue-lunar-page.png");
    // A click on the first tab shows the solar page through OnChange.
    const TRect r = pc->PageTabRect(0);
    sim::Click(pc, (r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2);
    EXPECT_EQ(Catalogue->EventType(), etSolarEclipse);
    EXPECT_TRUE(Catalogue->TSSolarEclipses->Visible());
    EXPECT_FALSE(Catalogue->TSLunarEclipses->Visible());
    Application->ProcessMessages();
    auto img = pc->GetImage();
    Shot(Catalogue, "catalogue-solar-page.png");
    // The active tab is open toward its page: no border under it.
    EXPECT_EQ(At(*img, r.Left + 8, r.Bottom), ColorToRGB(clBtnFace));
    EXPECT_EQ(At(*img, r.Left, r.Top + 6), 0x808080u);
}

// Each page keeps its own sort order: a column one table lacks never
// reaches the other's statement, and switching pages lists, titles and
// enables OK for the page shown.
TEST_F(MainWindow, EachCataloguePageKeepsItsOwnSortOrder)
{
    Catalogue = new TCatalogueDlg(nullptr);
    Catalogue->AfterConstruction();
    Form->CatalogueDlg = Catalogue;
    Catalogue->Show();
    Application->ProcessMessages();
    controls::TExPageControl* pc = Catalogue->PageControl;
    auto clickTitle = [](gui::TDBGrid* grid, int column) {
        const TRect t = grid->CellRect(grid->DataToRawColumn(column), 0);
        sim::Click(grid, (t.Left + t.Right) / 2, (t.Top + t.Bottom) / 2);
    };
    auto clickTab = [pc](int index) {
        const TRect r = pc->PageTabRect(index);
        sim::Click(pc, (r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2);
        Application->ProcessMessages();
    };
    auto ascending = [](db::TSQLiteQuery* q, const char* field) {
        q->DisableControls();
        const int at = q->RecNo();
        double previous = -1e9;
        bool sorted = true;
        for (q->First(); !q->Eof(); q->Next()) {
            const double v = static_cast<double>(q->FieldByName(field)->AsFloat());
            sorted = sorted && v >= previous;
            previous = v;
        }
        q->SetRecNo(at);
        q->EnableControls();
        return sorted;
    };
    Dialogs->Calls.clear();
    clickTitle(Catalogue->SEGrid, 3);  // "Magnitude"
    EXPECT_EQ(Catalogue->SEOrder, "Magnitude,CatNo");
    clickTab(1);
    EXPECT_TRUE(Dialogs->Calls.empty()) << Dialogs->Calls.front().Text;
    EXPECT_EQ(Catalogue->EventType(), etLunarEclipse);
    EXPECT_EQ(Catalogue->LEOrder, "k");
    ASSERT_TRUE(Catalogue->LETable->Active());
    EXPECT_GT(Catalogue->LETable->RecordCount(), 1000);
    EXPECT_EQ(Catalogue->Caption().rfind("Lunar Eclipse Catalogue [", 0), 0u) << Catalogue->Caption();
    EXPECT_TRUE(Catalogue->OKBtn->Enabled());
    EXPECT_TRUE(ascending(Catalogue->LETable, "k"));
    clickTitle(Catalogue->LEGrid, 3);
    EXPECT_EQ(Catalogue->LEOrder, "MagUmbra,CatNo");
    EXPECT_TRUE(ascending(Catalogue->LETable, "MagUmbra"));
    clickTab(0);
    EXPECT_TRUE(Dialogs->Calls.empty()) << Dialogs->Calls.front().Text;
    EXPECT_EQ(Catalogue->Caption().rfind("Solar Eclipse Catalogue [", 0), 0u) << Catalogue->Caption();
    EXPECT_EQ(Catalogue->SEOrder, "Magnitude,CatNo");
    EXPECT_TRUE(ascending(Catalogue->SETable, "Magnitude"));
    EXPECT_TRUE(Catalogue->OKBtn->Enabled());
}

TEST_F(MainWindow, CatalogueSarosEditTakesSignedNumbersAndKeepsReturn)
{
    Catalogue = new TCatalogueDlg(nullptr);
    Catalogue->AfterConstruction();
    Form->CatalogueDlg = Catalogue;
    Catalogue->Show();
    Application->ProcessMessages();
    controls::TExEdit* saros = Catalogue->ESESaros;
    EXPECT_EQ(saros->Height(), 19);
    ASSERT_NE(saros->EditLabel(), nullptr);
    EXPECT_EQ(saros->EditLabel()->Caption(), "Saros");
    EXPECT_LT(saros->EditLabel()->Left() + saros->EditLabel()->Width(), saros->Left());
    saros->SetFocus();
    Application->ProcessMessages();
    sim::TypeText("1x3-9", saros);
    // Letters are dropped, "-" turns the sign.
    EXPECT_EQ(saros->Text(), "-139");
    sim::KeyPress(VK_SUBTRACT, {}, saros);
    EXPECT_EQ(saros->Text(), "139");
    Shot(saros->Parent(), "catalogue-saros-focused.png");
    // Return applies the filter in the dialog; it does not close it.
    sim::KeyPress(VK_RETURN, {}, saros);
    Application->ProcessMessages();
    EXPECT_TRUE(Catalogue->Visible());
    EXPECT_NE(Catalogue->Caption().find("entries"), std::string::npos);
    // A lone sign is no Saros number: the dialog says so.
    saros->SelectAll();
    sim::KeyPress(VK_SUBTRACT, {}, saros);
    EXPECT_EQ(saros->Text(), "-");
    Shot(saros->Parent(), "catalogue-saros-sign-only.png");
    sim::KeyPress(VK_RETURN, {}, saros);
    Application->ProcessMessages();
    ASSERT_FALSE(Dialogs->Calls.empty());
    EXPECT_EQ(Dialogs->Calls.back().Text, "\"-\" is not a Saros number.");
    // The year edit jumps through its integer value and empties.
    Catalogue->ESEGoTo->SetFocus();
    sim::TypeText("2024", Catalogue->ESEGoTo);
    sim::KeyPress(VK_RETURN, {}, Catalogue->ESEGoTo);
    EXPECT_EQ(Catalogue->ESEGoTo->Text(), "");
    // A lone sign is no year (never year 0): the dialog says so and keeps it.
    const std::string before = Catalogue->SETable->FieldByName("DT")->AsString();
    sim::KeyPress(VK_SUBTRACT, {}, Catalogue->ESEGoTo);
    Dialogs->Calls.clear();
    sim::KeyPress(VK_RETURN, {}, Catalogue->ESEGoTo);
    Application->ProcessMessages();
    ASSERT_EQ(Dialogs->Calls.size(), 1u);
    EXPECT_EQ(Dialogs->Calls[0].Text, "\"-\" is not a year.");
    EXPECT_EQ(Catalogue->ESEGoTo->Text(), "-");
    EXPECT_EQ(Catalogue->SETable->FieldByName("DT")->AsString(), before);
}

// A Saros filter without a match lists no row at all, as its caption says.
TEST_F(MainWindow, CatalogueSarosWithoutMatchListsNothing)
{
    Catalogue = new TCatalogueDlg(nullptr);
    Catalogue->AfterConstruction();
    Catalogue->Show();
    Application->ProcessMessages();
    TDBGrid* grid = Catalogue->SEGrid;
    const TRect row = grid->CellRect(grid->DataToRawColumn(0), 1);
    auto rowInk = [&] {
        Application->ProcessMessages();
        auto image = grid->GetImage();
        const TColor ground = At(*image, row.Right - 2, (row.Top + row.Bottom) / 2);
        int ink = 0;
        for (int y = row.Top + 2; y < row.Bottom - 2; ++y)
            for (int x = row.Left + 2; x < row.Right - 2; ++x) ink += At(*image, x, y) != ground;
        return ink;
    };
    ASSERT_GT(rowInk(), 0) << "the first eclipse's number";
    Catalogue->ESESaros->SetFocus();
    sim::TypeText("999", Catalogue->ESESaros);
    sim::KeyPress(VK_RETURN, {}, Catalogue->ESESaros);
    EXPECT_EQ(Catalogue->Caption(), "Solar Eclipse Catalogue [0 entries]");
    EXPECT_EQ(rowInk(), 0);
    Shot(Catalogue, "catalogue-no-match.png");
}

// Esc cancels the catalogue from every place the focus can be, and closes
// the map information; Reset's filter outlives a Cancel as every filter does.
TEST_F(MainWindow, EscClosesTheCatalogueAndTheMapInformation)
{
    Catalogue = new TCatalogueDlg(nullptr);
    Catalogue->AfterConstruction();
    // Runs what the user does in the modal dialog, then presses Esc where the
    // focus is; a dialog still open after that is closed with Abort.
    auto escape = [&](TCustomForm* dialog, std::function<void()> before) {
        QueueInMainThread([dialog, before] {
            before();
            sim::PostKeyPress(VK_ESCAPE);
            QueueInMainThread([dialog] {
                Application->ProcessMessages();
                if (dialog->Visible() && dialog->ModalResult() == mrNone) dialog->SetModalResult(mrAbort);
            });
        });
        return dialog->ShowModal();
    };
    for (controls::TExEdit* field : {Catalogue->ESESaros, Catalogue->ESEGoTo}) {
        SCOPED_TRACE(field->EditLabel()->Caption());
        EXPECT_EQ(escape(Catalogue, [field] { field->SetFocus(); }), mrCancel);
    }
    EXPECT_EQ(escape(Catalogue, [this] { Catalogue->SEGrid->SetFocus(); }), mrCancel);
    // A filter, then Reset and Esc: the reset filter is what the next
    // showing lists.
    EXPECT_EQ(escape(Catalogue,
                     [this] {
                         Catalogue->ESESaros->SetFocus();
                         sim::TypeText("139", Catalogue->ESESaros);
                         sim::KeyPress(VK_RETURN, {}, Catalogue->ESESaros);
                         sim::Click(Catalogue->TBSEReset, 40, 9);
                     }),
              mrCancel);
    EXPECT_EQ(escape(Catalogue, [] {}), mrCancel);
    EXPECT_EQ(Catalogue->ESESaros->Text(), "");
    EXPECT_GT(Catalogue->SETable->RecordCount(), 10000);
    // The same with the Cancel button.
    QueueInMainThread([this] {
        Catalogue->ESESaros->SetFocus();
        sim::TypeText("139", Catalogue->ESESaros);
        sim::KeyPress(VK_RETURN, {}, Catalogue->ESESaros);
        sim::Click(Catalogue->TBSEReset, 40, 9);
        sim::PostClick(Catalogue->CancelBtn, 10, 10);
    });
    EXPECT_EQ(Catalogue->ShowModal(), mrCancel);
    EXPECT_EQ(escape(Catalogue, [] {}), mrCancel);
    EXPECT_EQ(Catalogue->ESESaros->Text(), "");
    EXPECT_GT(Catalogue->SETable->RecordCount(), 10000);

    TMapInfoDlg info(nullptr);
    info.SetMapData(Form->EclipseMap().MapData);
    EXPECT_NE(escape(&info, [] {}), mrAbort);
}

} // namespace

// "General map" switches the preview between the eclipse on the general
// map and the eclipse alone on a plain ground, at once.
TEST_F(MainWindow, CatalogueGeneralMapBoxSwitchesThePreviewGround)
{
    Catalogue = new TCatalogueDlg(nullptr);
    Catalogue->AfterConstruction();
    Catalogue->Show();
    Application->ProcessMessages();
    Catalogue->TimerTimer();
    TBitmap clean;
    clean.LoadFromResourceName("WORLD_360");
    clean.SetPixelFormat(TPixelFormat::pf24bit);
    const std::array<TColor, 3> eclipse{RGB(255, 0, 0), RGB(255, 165, 0), RGB(245, 222, 179)};
    // Pixels that are neither an eclipse colour nor white, and of those the
    // ones that are not the general map's pixel.
    auto count = [&] {
        int ground = 0, foreign = 0;
        TBitmap& map = Catalogue->Map();
        for (int y = 0; y < 180; ++y)
            for (int x = 0; x < 360; ++x) {
                const TColor c = At(map, x, y);
                if (std::find(eclipse.begin(), eclipse.end(), c) != eclipse.end() || c == 0xFFFFFFu) continue;
                ++ground;
                foreign += c != At(clean, x, y);
            }
        return std::pair{ground, foreign};
    };
    ASSERT_TRUE(Catalogue->CBGeneralMap->Checked());
    EXPECT_GT(count().first, 10000);
    EXPECT_EQ(count().second, 0);
    sim::Click(Catalogue->CBGeneralMap, 6, 10);
    EXPECT_FALSE(Catalogue->UseGeneralMap());
    EXPECT_EQ(count().first, 0) << "the eclipse alone";
    Shot(Catalogue, "catalogue-preview-plain.png");
    // The main window asks for the general map at every showing.
    Catalogue->SetUseGeneralMap(true);
    EXPECT_TRUE(Catalogue->CBGeneralMap->Checked());
    EXPECT_GT(count().first, 10000);
    EXPECT_EQ(count().second, 0);
}

// Benchmark (reports, never fails): every call of the catalogue dialog on
// the whole catalogue, shown and painted after each call.
TEST_F(MainWindow, BenchmarkCatalogueCallsOnTheWholeCatalogue)
{
    Catalogue = new TCatalogueDlg(nullptr);
    Catalogue->AfterConstruction();
    Catalogue->Show();
    Application->ProcessMessages();
    auto time = [&](const char* what, const std::function<void()>& call) {
        const auto start = std::chrono::steady_clock::now();
        call();
        Application->ProcessMessages();
        Catalogue->Repaint();
        const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        std::printf("[ bench    ] catalogue %-34s %7.3f s  %s\n", what, s, Catalogue->Caption().c_str());
    };
    for (TEventType page : {etSolarEclipse, etLunarEclipse}) {
        time("page shown", [&] {
            const TRect r = Catalogue->PageControl->PageTabRect(page == etSolarEclipse ? 0 : 1);
            sim::Click(Catalogue->PageControl, (r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2);
        });
        for (int column = 0; column < 7; ++column)
            time(("title click " + std::to_string(column)).c_str(), [&] { Catalogue->TitleClick(page, column); });
        time("type clicked off and on", [&] {
            htmltext::THTMLCheckGroup* g = page == etSolarEclipse ? Catalogue->CGSEType : Catalogue->CGLEType;
            g->SetItemChecked(1, !g->GetItemChecked(1));
            Catalogue->ApplyFilter();
            g->SetItemChecked(1, !g->GetItemChecked(1));
            Catalogue->ApplyFilter();
        });
        time("go to year 2999", [&] {
            controls::TExEdit* e = page == etSolarEclipse ? Catalogue->ESEGoTo : Catalogue->ELEGoTo;
            e->SetText("2999");
            Catalogue->GoToYearEdit(page);
        });
        time("go to year -1999", [&] {
            controls::TExEdit* e = page == etSolarEclipse ? Catalogue->ESEGoTo : Catalogue->ELEGoTo;
            e->SetText("-1999");
            Catalogue->GoToYearEdit(page);
        });
        time("reset", [&] { Catalogue->ResetClick(page); });
        time("catalogue number handed in", [&] {
            Catalogue->SetSECatNo(11000);
            Catalogue->SetLECatNo(11000);
        });
        time("preview drawn", [&] { Catalogue->TimerTimer(); });
        time("OK", [&] { Catalogue->OKBtnClick(); });
    }
    Catalogue->TitleClick(etLunarEclipse, 6);
    Catalogue->TitleClick(etSolarEclipse, 6);
}

// A folder name of bytes that are no UTF-8 (which the file system allows),
// stored in the settings, is shown as the edit can show it and kept as it
// is until the user edits the shown text: the edit refuses such bytes.
TEST(PathToTEDlg, FolderNameOfBytesThatAreNoUtf8IsKeptUntilEdited)
{
    TPathToTEDlg dlg(nullptr);
    dlg.SetAutoDetectPathToTE(false);
    const std::string folder = "/opt/caf\xE9/";
    dlg.SetTEInstallationPath(folder);
    EXPECT_EQ(dlg.TEInstallationPath(), folder);
    EXPECT_EQ(dlg.EPathToTE->Text(), "/opt/caf\xEF\xBF\xBD/");
    dlg.EPathToTE->SetText("/opt/other");
    EXPECT_EQ(dlg.TEInstallationPath(), "/opt/other/");
}
