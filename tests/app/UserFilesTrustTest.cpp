// What the program writes it can read back, and what a file supplies is
// shown, never obeyed: the location limit on every way of adding places and
// on every writer, the map-defaults editor on a description it cannot use,
// place names with markup, dialogs confirmed without a change, and the
// location list built from a large database (progress, Cancel).

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>

#include "AppTestEnv.h"
#include "MainWindowFixture.h"
#include "app/AddLocationDlgs.h"
#include "app/LocationSEEclipsesDlgs.h"
#include "app/LocationsDlgs.h"
#include "app/MapDlgs.h"
#include "app/ObserverDataLists.h"
#include "app/SettingsFiles.h"
#include "app/XmlFiles.h"
#include "platform/gui/ExtCtrls.h"
#include "platform/gui/InputSim.h"

namespace user_files_trust_test {

using namespace app;
using namespace gui;

namespace {

constexpr long double Deg = 3.14159265358979323846L / 180;

TObserverData* Place(const std::string& place, double lonDeg, double latDeg)
{
    auto* o = new TObserverData;
    o->SetPlace(place);
    o->SetGeoLongitude(lonDeg * Deg);
    o->SetGeoLatitude(latDeg * Deg);
    return o;
}

void FillList(TObserverDataList& list, const std::string& prefix, int n)
{
    for (int i = 0; i < n; ++i)
        list.Add(Place(prefix + " " + std::to_string(i), -180 + 360.0 * ((int64_t(i) * 7919) % n) / n,
                       -60 + 130.0 * ((int64_t(i) * 104729) % n) / n));
}

void WriteList(const std::string& file, const std::string& prefix, int n)
{
    TObserverDataList list("L");
    FillList(list, prefix, n);
    list.SaveToFile(file);
}

bool SaidTooMany(const gui::TScriptedDialogService& d)
{
    for (const auto& c : d.Calls)
        if (c.Text.find(TooManyLocationsMessage) != std::string::npos) return true;
    return false;
}

// Clicks the default button of the modal dialog that opens next.
void ConfirmNextDialog()
{
    QueueInMainThread([] {
        auto* f = Screen->ActiveForm();
        if (!f) return;
        for (int i = 0; i < f->ComponentCount(); ++i)
            if (auto* b = dynamic_cast<TButton*>(f->Components(i)); b && b->Default()) {
                b->Click();
                return;
            }
    });
}

using LocationLimit = apptest::MainWindow;
using MapDefaultsEditing = apptest::MainWindow;
using PlaceNameMarkup = apptest::MainWindow;
using UntouchedValues = apptest::MainWindow;
using LocationListFromDatabase = apptest::MainWindow;

} // namespace

// The database's Import refuses what would take it past the reader's limit:
// the database and its file stay as they were.
TEST_F(LocationLimit, DatabaseImportRefusedPastTheReadLimit)
{
    WriteList(LocationsFile, "A", MaxLocations - 5);
    auto dlg = std::make_unique<TLocationsDlg>(nullptr);
    ASSERT_EQ(dlg->LocationList().Count(), MaxLocations - 5);
    const std::string more = H("more.loc");
    WriteList(more, "B", 10);
    Dialogs->Calls.clear();
    Dialogs->FileAnswers.push_back({true, more});
    dlg->MIImport->Click();
    EXPECT_TRUE(SaidTooMany(*Dialogs));
    EXPECT_EQ(dlg->LocationList().Count(), MaxLocations - 5);
    dlg.reset();
    TObserverDataList onDisk;
    ASSERT_NO_THROW(onDisk.ReadFromFile(LocationsFile, "locations database"));
    EXPECT_EQ(onDisk.Count(), MaxLocations - 5);
}

// At the limit the main window's list takes no further place, from the
// editor or the database; the document and the configuration it writes
// read back whole.
TEST_F(LocationLimit, MainListRefusesThePlacePastTheLimit)
{
    const std::string list = H("big.loc");
    WriteList(list, "A", MaxLocations);
    Dialogs->FileAnswers.push_back({true, list});
    Form->Action("actLocationsOpenList")->Execute();
    ASSERT_EQ(Form->LocationList().Count(), MaxLocations);

    // The editor: refused before it opens (were it open, it would be confirmed).
    QueueInMainThread([] {
        if (auto* dlg = dynamic_cast<TAddLocationDlg*>(Screen->ActiveForm())) {
            dlg->ELocation->SetText("Added place");
            dlg->OKBtn->Click();
        }
    });
    Dialogs->Calls.clear();
    Form->Action("actLocationsAdd")->Execute();
    gui::Application->ProcessMessages();
    EXPECT_TRUE(SaidTooMany(*Dialogs));
    EXPECT_EQ(Form->LocationList().Count(), MaxLocations);

    // The database: one new place picked there.
    {
        TObserverDataList db("Database");
        db.Add(Place("Not in the list", 10, 10));
        db.SaveToFile(LocationsFile);
    }
    QueueInMainThread([] {
        if (auto* dlg = dynamic_cast<TLocationsDlg*>(Screen->ActiveForm())) {
            const gui::TRect first = dlg->SG->CellRect(0, 1);
            gui::sim::Click(dlg->SG, first.Left + 5, first.Top + 4);
            gui::sim::Click(dlg->OKBtn, 5, 5);
        }
    });
    Dialogs->Calls.clear();
    Form->Action("actLocationsAddFromDatabase")->Execute();
    EXPECT_TRUE(SaidTooMany(*Dialogs));
    EXPECT_EQ(Form->LocationList().Count(), MaxLocations);

    const std::string doc = H("big.sec");
    Dialogs->FileAnswers.push_back({true, doc});
    Form->Action("actFileSaveAs")->Execute();
    TSettings s;
    TObserverDataList read;
    const TSettingsReadResult r = ReadSettings(doc, false, s, read);
    EXPECT_TRUE(r.Ok) << r.Error;
    EXPECT_EQ(read.Count(), MaxLocations);
}

// Every writer of a location list refuses what its reader would refuse,
// with the reader's message, and leaves the file before untouched.
TEST_F(LocationLimit, WritersRefuseWhatTheirReadersRefuse)
{
    TObserverDataList tooMany("L");
    FillList(tooMany, "P", MaxLocations + 1);
    const std::string list = H("l.loc"), doc = H("d.sec");
    apptest::WriteText(list, "before");
    apptest::WriteText(doc, "before");
    try {
        tooMany.SaveToFile(list);
        ADD_FAILURE() << "a list of more than the limit was written";
    } catch (const rtl::EWriteError& e) {
        EXPECT_EQ(std::string(e.what()), TooManyLocationsMessage);
    }
    EXPECT_THROW(WriteSettings(doc, false, Form->GatherSettings(), tooMany), rtl::EWriteError);
    EXPECT_TRUE(apptest::ReadBytes(list) == "before");
    EXPECT_TRUE(apptest::ReadBytes(doc) == "before");

    // Within the count but past the reader's size: long names of characters
    // the file escapes.
    TObserverDataList large("L");
    for (int i = 0; i < 14000; ++i)
        large.Add(Place(std::to_string(i) + std::string(MaxPaintedTextBytes - 8, '&'), 0, 0));
    try {
        large.SaveToFile(list);
        ADD_FAILURE() << "a list larger than its reader takes was written";
    } catch (const rtl::EWriteError& e) {
        EXPECT_NE(std::string(e.what()).find("is too large"), std::string::npos) << e.what();
    }
    EXPECT_TRUE(apptest::ReadBytes(list) == "before");
}

TEST_F(LocationLimit, ImportAddsNothingPastTheLimit)
{
    TObserverDataList list("L"), other("O");
    FillList(list, "A", MaxLocations - 2);
    FillList(other, "A", 5);  // already present
    other.Add(Place("new 1", 0, 0));
    other.Add(Place("new 2", 0, 0));
    EXPECT_EQ(list.ImportList(other), 2);
    EXPECT_EQ(list.Count(), MaxLocations);
    other.Add(Place("new 3", 0, 0));
    EXPECT_THROW(list.ImportList(other), rtl::EWriteError);
    EXPECT_EQ(list.Count(), MaxLocations);
}

// A user's map description whose picture is missing: the editor shows and
// writes back the file's own elements, with only the edited one changed.
TEST_F(MapDefaultsEditing, KeepsTheFilesElementsWhenItsPictureIsMissing)
{
    UseOwnMapsFolder();
    const std::string file = MapsPath + "mine.map";
    apptest::WriteText(file,
                       "<MapData><Description>My conic map</Description><Source>Me</Source><File>mine.png</File>"
                       "<Projection>3</Projection><Width>3000</Width><Height>2000</Height><dLat>45</dLat>"
                       "<dLon>-10</dLon><X0>1500</X0><X1>900</X1><Y0>1000</Y0><Y1>900</Y1><F1>30</F1><F2>60</F2>"
                       "<Default><CETScale>15</CETScale></Default></MapData>");
    TDefaultsDlg dlg(nullptr);
    dlg.SetMapFileName(file);
    EXPECT_EQ(dlg.EDescription->Text(), "My conic map");
    EXPECT_EQ(dlg.ECETScale->IntValue(), 15);
    dlg.ECEMWidth->SetText("0.02");
    dlg.Changed = true;
    Dialogs->MessageAnswers.push_back(mrYes);
    ASSERT_TRUE(dlg.Confirm());
    TMapData back;
    ASSERT_TRUE(ReadMapDescription(file, back));
    EXPECT_EQ(back.FileName, "mine.png");
    EXPECT_EQ(back.Description, "My conic map");
    EXPECT_EQ(back.Source, "Me");
    EXPECT_EQ(static_cast<int>(back.Projection), 3);
    EXPECT_EQ(back.Width, 3000);
    EXPECT_EQ(back.F1, 30);
    EXPECT_EQ(back.F2, 60);
    EXPECT_EQ(back.X1, 900);
    EXPECT_EQ(back.CEMWidth, 0.02);
    const std::string bytes = apptest::ReadBytes(file);
    EXPECT_NE(bytes.find("<CETScale>15</CETScale>"), std::string::npos) << bytes;
}

// Only the description edited: every value keeps all its digits, and a
// value the options take (a width of 2.5 minutes) does not block Yes.
TEST_F(MapDefaultsEditing, KeepsValuesItDidNotEdit)
{
    UseOwnMapsFolder();
    apptest::WriteText(MapsPath + "plain.png", "");
    const std::string file = MapsPath + "plain.map";
    for (const char* cet : {"0.25", "2.5"}) {
        SCOPED_TRACE(cet);
        apptest::WriteText(file, std::string("<MapData><Description>Plain</Description><Source>Test</Source>"
                                             "<File>plain.png</File><X1>1</X1><Y1>1</Y1><Default>"
                                             "<CEMWidth>0.012345</CEMWidth><CEMScale>0.23456</CEMScale><CETWidth>") +
                                     cet + "</CETWidth><VBLWidth>0.08</VBLWidth></Default></MapData>");
        TDefaultsDlg dlg(nullptr);
        dlg.SetMapFileName(file);
        dlg.EDescription->SetText("Plain, renamed");
        Dialogs->Calls.clear();
        Dialogs->MessageAnswers.push_back(mrYes);
        EXPECT_TRUE(dlg.Confirm());
        Dialogs->MessageAnswers.clear();
        EXPECT_EQ(Dialogs->Calls.size(), 1u);  // the question only
        TMapData back;
        ASSERT_TRUE(ReadMapDataFile(file, back));
        EXPECT_EQ(back.Description, "Plain, renamed");
        EXPECT_EQ(back.CEMWidth, 0.012345);
        EXPECT_EQ(back.CEMScale, 0.23456);
        EXPECT_EQ(back.CETWidth, std::stod(cet));
        EXPECT_EQ(back.VBLWidth, 0.08);
    }
}

// A place name holding a link, from a shared list or the database: shown as
// text, and a click anywhere on it opens nothing.
TEST_F(PlaceNameMarkup, IsShownAsTextAndOpensNothing)
{
    std::vector<std::string> opened;
    gui::SetShellOpenHandler([&](const std::string& t) {
        opened.push_back(t);
        return true;
    });
    auto clickAll = [&](grid::TExStringGrid* g) {
        const gui::TRect r = g->CellRect(0, 1);
        for (int y = r.Top + 1; y < r.Bottom && opened.empty(); y += 2)
            for (int x = r.Left + 2; x < r.Right - 2 && opened.empty(); x += 3) gui::sim::Click(g, x, y);
    };
    const std::string name = "<a href=\"file:///tmp/evil.desktop\">Paris</a> (France)";
    const std::string list = H("shared.loc");
    {
        TObserverDataList l("Shared");
        l.Add(Place(name, -2.35, 48.85));
        l.SaveToFile(list);
        l.SaveToFile(LocationsFile);
    }
    Dialogs->FileAnswers.push_back({true, list});
    Form->Action("actLocationsOpenList")->Execute();
    ASSERT_EQ(Form->LocationList().Count(), 1);
    Form->FillLocationTable();
    gui::Application->ProcessMessages();
    EXPECT_FALSE(Form->SG->EnableHTML());
    clickAll(Form->SG);
    EXPECT_TRUE(opened.empty()) << opened.front();

    TLocationsDlg dlg(nullptr);
    dlg.Show();
    gui::Application->ProcessMessages();
    EXPECT_FALSE(dlg.SG->EnableHTML());
    clickAll(dlg.SG);
    EXPECT_TRUE(opened.empty()) << opened.front();
    dlg.Hide();

    TLocationSEEclipsesDlg eclipses(nullptr);
    EXPECT_FALSE(eclipses.SG->EnableHTML());
    gui::SetShellOpenHandler(nullptr);
}

// Options opened and confirmed without a change: every value keeps all its
// digits and the document stays unmodified.
TEST_F(UntouchedValues, OptionsOkWithoutChangeKeepsEveryValue)
{
    for (auto [cemw, cetw, cems] : {std::tuple{0.0125, 0.123456, 0.2345678}, std::tuple{0.0004, 0.25, 0.25}}) {
        auto& d = Form->EclipseMap().Settings;
        d.CEMWidth = cemw;
        d.CETWidth = cetw;
        d.CEMScale = cems;
        Form->SetModified(false);
        Dialogs->Calls.clear();
        QueueInMainThread([] {
            auto* f = Screen->ActiveForm();
            if (!f) return;
            for (int i = 0; i < f->ComponentCount(); ++i)
                if (auto* b = dynamic_cast<TButton*>(f->Components(i)); b && b->Default()) {
                    b->Click();
                    break;
                }
            // Refused: closed by Cancel so that the test goes on.
            QueueInMainThread([f] {
                if (f->Visible() && f->ModalResult() == mrNone) f->SetModalResult(mrCancel);
            });
        });
        Form->Action("actSettingsSettings")->Execute();
        EXPECT_TRUE(Dialogs->Calls.empty()) << Dialogs->Calls.front().Text;
        EXPECT_EQ(d.CEMWidth, cemw);
        EXPECT_EQ(d.CETWidth, cetw);
        EXPECT_EQ(d.CEMScale, cems);
        EXPECT_FALSE(Form->Modified());
    }
}

// The list of the database's places that see the eclipse: the window
// answers and shows progress while it is built, and Cancel keeps the list.
TEST_F(LocationListFromDatabase, ShowsProgressAndCancels)
{
    {
        TObserverDataList db("Database");
        FillList(db, "P", 20000);
        db.SaveToFile(LocationsFile);
    }
    Form->LocationList().Add(Place("Kept", 1, 1));
    Form->FillLocationTable();
    RunIdle();
    const TStatus before = Form->Status();
    Dialogs->MessageAnswers.push_back(mrNo);  // do not save the current list
    ConfirmNextDialog();
    TTimer timer(nullptr);
    int ticks = 0, progress = 0;
    timer.SetInterval(5);
    timer.OnTimer = [&](rtl::TObject*) {
        if (Form->Status() != stCalculating) return;
        progress = std::max(progress, Form->ProgressBar->Position());
        if (++ticks == 3) Form->Action("actCancelCalculation")->Execute();
    };
    timer.SetEnabled(true);
    Form->Action("actLocationsFind")->Execute();
    timer.SetEnabled(false);
    EXPECT_GE(ticks, 3) << "the window did not answer while the list was built";
    EXPECT_GT(progress, 0);
    ASSERT_EQ(Form->LocationList().Count(), 1);
    EXPECT_EQ(Form->LocationList()[0]->Place(), "Kept");
    EXPECT_EQ(Form->Status(), before);
    EXPECT_EQ(Form->ProgressBar->Position(), 0);
}

namespace userfilestrust_import {

enum class Stop { None, CancelButton, EscKey, CloseBox };

struct TImportSeen {
    int Ticks = 0;          // timer ticks while the import ran
    int Progress = 0;       // the highest position of the bar
    bool BarShown = false;
    bool OkEnabled = false; // OK was enabled at some tick
    int Count = -1;         // the database's places right after the import
    bool Busy = true;       // the dialog still busy after it
    bool StillOpen = false; // the dialog was still open after the stop
    bool Stopped = false;   // the stop was made
};

// Opens the database dialog modally, imports file and stops the import at
// the third tick of a timer as stop says; the dialog is closed afterwards.
TImportSeen ImportAndStop(TLocationsDlg& dlg, gui::TScriptedDialogService& dialogs, const std::string& file, Stop stop)
{
    TImportSeen seen;
    TTimer timer(nullptr);
    timer.SetInterval(5);
    timer.OnTimer = [&](rtl::TObject*) {
        if (!dlg.Busy()) return;
        seen.Progress = std::max(seen.Progress, dlg.ProgressBar->Position());
        seen.BarShown |= dlg.ProgressBar->Visible();
        seen.OkEnabled |= dlg.OKBtn->Enabled();
        // Stopped once, when the bar has moved.
        if (++seen.Ticks < 3 || seen.Progress == 0 || seen.Stopped) return;
        seen.Stopped = true;
        switch (stop) {
        case Stop::CancelButton: dlg.CancelBtn->Click(); break;
        case Stop::EscKey: gui::sim::KeyPress(VK_ESCAPE, {}, &dlg); break;
        case Stop::CloseBox: dlg.Close(); break;
        case Stop::None: break;
        }
    };
    dialogs.FileAnswers.push_back({true, file});
    QueueInMainThread([&] {
        timer.SetEnabled(true);
        dlg.MIImport->Click();
        timer.SetEnabled(false);
        seen.Count = dlg.LocationList().Count();
        seen.Busy = dlg.Busy();
        seen.StillOpen = dlg.ModalResult() == mrNone;
        if (seen.StillOpen) dlg.SetModalResult(mrCancel);
    });
    dlg.ShowModal();
    return seen;
}

} // namespace userfilestrust_import

using DatabaseImport = apptest::MainWindow;

// A large list imported into the database: the dialog answers and shows
// its progress while it reads, OK waits; Cancel and Esc stop the import and
// keep the dialog open, closing the window stops it too, and a stopped
// import leaves the database and its file exactly as they were.  Run to
// its end, the import adds every new place.
TEST_F(DatabaseImport, ShowsProgressAndAStopKeepsTheDatabase)
{
    using namespace userfilestrust_import;
    WriteList(LocationsFile, "Kept", 3);
    const std::string big = H("big.loc");
    WriteList(big, "New", 30000);
    for (Stop stop : {Stop::CancelButton, Stop::EscKey, Stop::CloseBox, Stop::None}) {
        SCOPED_TRACE(static_cast<int>(stop));
        TLocationsDlg dlg(nullptr);
        ASSERT_EQ(dlg.LocationList().Count(), 3);
        const TImportSeen seen = ImportAndStop(dlg, *Dialogs, big, stop);
        EXPECT_GE(seen.Ticks, 3) << "the dialog did not answer while it imported";
        EXPECT_GT(seen.Progress, 0);
        EXPECT_TRUE(seen.BarShown);
        EXPECT_FALSE(seen.OkEnabled);
        EXPECT_FALSE(seen.Busy);
        EXPECT_FALSE(dlg.ProgressBar->Visible());
        EXPECT_EQ(dlg.ProgressBar->Position(), 0);
        EXPECT_TRUE(dlg.OKBtn->Enabled());
        EXPECT_EQ(dlg.CancelBtn->ModalResult(), mrCancel);
        TObserverDataList onDisk;
        ASSERT_NO_THROW(onDisk.ReadFromFile(LocationsFile, "locations database"));
        if (stop == Stop::None) {
            EXPECT_EQ(seen.Count, 30003);
            EXPECT_EQ(onDisk.Count(), 30003);
            continue;
        }
        EXPECT_TRUE(seen.Stopped) << "the import ended before it was stopped";
        EXPECT_EQ(seen.StillOpen, stop != Stop::CloseBox);
        EXPECT_EQ(seen.Count, 3);
        ASSERT_EQ(onDisk.Count(), 3);
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(dlg.LocationList()[i]->Place(), "Kept " + std::to_string(i));
            EXPECT_EQ(onDisk[i]->Place(), "Kept " + std::to_string(i));
        }
        EXPECT_EQ(dlg.SG->RowCount(), 4);
    }
}

using LocationListFromFile = apptest::MainWindow;

// Opening a large location list in the main window: the window answers and
// shows progress while the file is read, and "Cancel calculation" (Esc)
// stops the read with the list, the table and the status as they were.
TEST_F(LocationListFromFile, ShowsProgressAndEscKeepsTheList)
{
    const std::string big = H("big.loc");
    WriteList(big, "New", 30000);
    Form->LocationList().Add(Place("Kept", 1, 1));
    Form->FillLocationTable();
    RunIdle();
    const TStatus before = Form->Status();
    TTimer timer(nullptr);
    int ticks = 0, progress = 0;
    bool cancelled = false;
    timer.SetInterval(5);
    timer.OnTimer = [&](rtl::TObject*) {
        if (Form->Status() != stCalculating) return;
        progress = std::max(progress, Form->ProgressBar->Position());
        // Cancelled once, when the bar has moved.
        if (++ticks >= 3 && progress > 0 && !cancelled) {
            cancelled = true;
            Form->Action("actCancelCalculation")->Execute();
        }
    };
    Dialogs->FileAnswers.push_back({true, big});
    timer.SetEnabled(true);
    Form->Action("actLocationsOpenList")->Execute();
    timer.SetEnabled(false);
    EXPECT_GE(ticks, 3) << "the window did not answer while the list was read";
    EXPECT_GT(progress, 0);
    EXPECT_TRUE(cancelled) << "the read ended before it was cancelled";
    ASSERT_EQ(Form->LocationList().Count(), 1);
    EXPECT_EQ(Form->LocationList()[0]->Place(), "Kept");
    EXPECT_EQ(Form->SG->RowCount(), 2);
    EXPECT_EQ(Form->Status(), before);
    EXPECT_EQ(Form->ProgressBar->Position(), 0);
    EXPECT_TRUE(Dialogs->Calls.empty() || Dialogs->Calls.back().Text.find("damaged") == std::string::npos);
}

} // namespace user_files_trust_test
