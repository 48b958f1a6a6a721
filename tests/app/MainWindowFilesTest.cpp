// The main window with its files, driven headless: the configuration read
// at start-up and written at exit byte for byte, documents through Open
// and Save, documents that cannot be read, a missing catalogue, values out
// of range, New cancelled, the location table's hooks and the sibling
// program's commands.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "AppTestEnv.h"
#include "PipeRecorder.h"
#include "PipeTestUtil.h"
#include "TlxTestUtil.h"
#include "app/AppMessages.h"
#include "app/CatalogueDlgs.h"
#include "app/Pipes.h"
#include "app/SEMain.h"
#include "app/SEPaths.h"
#include "compute/AstroBase.h"
#include "gridio/GridIOHooks.h"
#include "platform/gui/Controls.h"
#include "platform/gui/Dialogs.h"
#include "platform/gui/ExtCtrls.h"
#include "platform/gui/InputSim.h"
#include "platform/gui/Clipbrd.h"
#include "platform/gui/PngImage.h"
#include "TestPaths.h"

namespace main_window_files_test {

using namespace app;
namespace fs = std::filesystem;

namespace {

// The catalogue is looked up in the runtime folder; SetUp skips every test of the fixture when
// this file has not been built.
const std::string CatalogueFile = std::string(TEC_RUNTIME_DIR) + "/be.db";

// Every value of the format off its default (the configuration part too).
TSettings OffDefaults()
{
    TSettings s;
    s.UseInternalDeltaTTable = false;
    // Starts from StandardMapData; the loop below sets colours and flags apart from the defaults
    // of GeneralMapData.
    s.MapData = StandardMapData;
    s.TimeShiftMode = 2;
    s.CEMScale = 0.2;
    s.CEMWidth = 0.02;
    s.CEMLabelScale = 20;
    s.CEMLabelOffset = 10;
    s.CEMLabelSize = 10;
    s.CETScale = 15;
    s.CETWidth = 0.5;
    s.CETLabelSize = 11;
    s.VBLWidth = 0.3;
    // Seven shading intensities, each set apart from the others.
    s.LEShadingIntensity = {10, 20, 30, 35, 45, 55, 65};
    s.LELongLabels = true;
    s.LELabelSize = 12;
    s.InfoPosition = 2;
    // Each colour is distinct by index, e.g. index 3 gives 0x00102033, and each flag is the
    // inverse of GeneralMapData's default flag, so any colour or flag that is mixed up or dropped
    // on a round trip changes the bytes.
    const TMapDrawSettings defaults = DefaultMapDrawSettings(GeneralMapData);
    for (std::size_t i = 0; i < 14; ++i) {
        s.Colors[i] = 0x00102030u + static_cast<uint32_t>(i);
        s.Flags[i] = !defaults.Flags[i];
    }
    s.GreyScaleMap = true;
    s.EventType = 1;
    s.SECatNo = 9561;
    s.SEDate = "2024 Apr 08";
    s.LECatNo = 9706;
    s.LEDate = "2025 Mar 14";
    s.ScrollInfo = {321, 123, true};
    TConfigurationSettings& c = s.Configuration;
    // Set to true here; the first test sets it per pass so that both values are written and read
    // back.
    c.Modified = true;
    c.ObserverDlgExpanded = false;
    c.FormTop = 40;
    c.FormLeft = 30;
    c.FormWidth = 700;
    c.FormHeight = 500;
    c.FormWindowState = 0;
    c.LocationsPanelTop = 200;
    c.LocationsPanelLeft = 20;
    c.LocationsPanelWidth = 640;
    c.LocationsPanelHeight = 180;
    c.LocationsPanelVisible = true;
    c.ToolPanelTop = 60;
    c.ToolPanelLeft = 400;
    c.AutoDetectPathToTE = false;
    return s;
}

// "" when both texts are equal, else where they first differ, with context.
std::string Difference(const std::string& a, const std::string& b)
{
    if (a == b) return "";
    // i stops at the first differing byte, or at the shorter length when one text is a prefix of
    // the other.
    std::size_t i = 0;
    while (i < a.size() && i < b.size() && a[i] == b[i]) ++i;
    // The excerpts start up to 60 bytes before the difference and run for 120 bytes. For a first
    // difference at byte 100 both texts are shown from byte 40 to byte 159; for one at byte 10
    // they are shown from byte 0.
    const std::size_t from = i < 60 ? 0 : i - 60;
    return "at byte " + std::to_string(i) + ":\n  " + a.substr(from, 120) + "\n  " + b.substr(from, 120);
}

// Adds Dallas, Denver and New York in that order. The tests rely on this order: Denver is item 1
// and table row 2, New York is item 2 and row 3, and Dallas in row 1 is the place selected after
// opening.
void ThreePlaces(TObserverDataList& list)
{
    list.Add(tlxtest::Dallas());
    list.Add(tlxtest::Place("Denver (USA)", 104.99L, 39.74L, 1600, 15, 1013, -25200, ""));
    list.Add(tlxtest::Place("New York (USA)", 74.01L, 40.71L, 10, 15, 1013, -18000, ""));
}

class WindowFiles : public apptest::HomeFixture {
protected:
    // GTEST_SKIP only returns from SetUp; TearDown still runs, which is why Stop, the delete and
    // Runtime.reset all tolerate nothing having been made.
    void SetUp() override
    {
        HomeFixture::SetUp();
        if (!fs::exists(CatalogueFile)) GTEST_SKIP() << "no catalogue built";
        // A scoped runtime folder for the pipe tests; it is reset last in TearDown.
        Runtime.emplace();
        TPathsSetup setup;
        setup.ExecutableFile = std::string(TEC_RUNTIME_DIR) + "/tolmira-eclipse";
        InitPaths(setup);
        // As the program's start does, before the first grid.
        gridio::InstallGridIOHooks();
        gui::Application->Initialize();
        // Dialogs keeps a raw pointer to the scripted service. The service itself is owned by the
        // gui after the move, and the pointer stays valid until TearDown sets the service to
        // nullptr.
        auto service = std::make_unique<gui::TScriptedDialogService>();
        Dialogs = service.get();
        gui::SetDialogService(std::move(service));
    }
    void TearDown() override
    {
        // The window is closed first, while the dialog service and the paths are still those of
        // the test, because its exit writes the configuration.
        Stop();
        delete Catalogue;
        gui::SetDialogService(nullptr);
        // These restore the globals captured by the member initializers when the fixture was
        // constructed, before SetUp or the test could change them.
        compute::UseInternalDeltaTTable = SavedInternal;
        TEPath = SavedTEPath;
        TETemporaryPath = SavedTETemporaryPath;
        TEFound = SavedTEFound;
        TEPipeInterface = SavedTEPipeInterface;
        Runtime.reset();
        HomeFixture::TearDown();
    }
    void Start()
    {
        Form = new TSEMainForm(nullptr);
        // AfterConstruction must come before Show. ProcessMessages then lets the work queued
        // during start-up run before the test looks at the window.
        Form->AfterConstruction();
        Form->Show();
        gui::Application->ProcessMessages();
    }
    void Stop()
    {
        if (!Form) return;
        // BeforeDestruction runs the window's exit, including the write of the configuration; the
        // tests read ConfigFile only after Stop for that reason.
        Form->BeforeDestruction();
        delete Form;
        Form = nullptr;
    }
    void RunIdle()
    {
        // At most five idle passes; the loop ends as soon as the status leaves stNeedCalculation,
        // whether the result is calculated or an error.
        for (int i = 0; i < 5 && Form->Status() == stNeedCalculation; ++i) {
            bool done = false;
            gui::Application->DoIdle(done);
        }
    }
    void UseCatalogueDialog()
    {
        // The fixture owns this dialog and deletes it in TearDown after the window is gone; the
        // window only holds the pointer.
        Catalogue = new TCatalogueDlg(nullptr);
        Catalogue->AfterConstruction();
        Form->CatalogueDlg = Catalogue;
    }
    // Answers the next modal catalogue dialog with result.
    void AnswerCatalogue(gui::TModalResult result)
    {
        // Queued before the modal call, so it runs inside the dialog's message loop. It sets the
        // result only when the catalogue is the active form; if the call fires at any other time
        // it does nothing.
        gui::QueueInMainThread([this, result] {
            if (gui::Screen->ActiveForm() == Catalogue) Catalogue->SetModalResult(result);
        });
    }
    // The window's state as a document would hold it, as bytes.
    std::string StateBytes()
    {
        // Written to a scratch file with the same writer that documents use, so that two states
        // can be compared byte for byte, names and places included.
        const std::string file = R("state.sec");
        WriteSettings(file, false, Form->GatherSettings(), Form->LocationList());
        return apptest::ReadBytes(file);
    }
    std::string WriteDocument(const std::string& name, TSettings s, const TObserverDataList& list)
    {
        const std::string file = H(name);
        // The flag is passed as true only where ConfigFile is written; here it is false, as for
        // documents.
        WriteSettings(file, false, s, list);
        return file;
    }
    // Opens a document of the eclipse of 2024 Apr 08 with three places and
    // computes it; returns the document's name.
    std::string OpenThreePlaces(const std::string& name)
    {
        TObserverDataList places("SE");
        ThreePlaces(places);
        // Starts from the window's current settings, so that only the eclipse differs from what is
        // shown.
        TSettings s = Form->GatherSettings();
        s.EventType = 0;
        s.SECatNo = 9561;
        s.SEDate = "2024 Apr 08";
        const std::string doc = WriteDocument(name, s, places);
        // SetFileName reads the document; RunIdle then computes it. EXPECT rather than ASSERT lets
        // the name be returned even on failure, and the callers assert the status themselves.
        Form->SetFileName(doc);
        RunIdle();
        EXPECT_EQ(Form->Status(), stCalculated);
        return doc;
    }
    int Messages() const
    {
        int n = 0;
        // Both kinds of message are counted, so a test does not depend on which of the two the
        // window uses.
        for (const auto& call : Dialogs->Calls) n += call.Kind == "MessageDlg" || call.Kind == "MessageBox";
        return n;
    }

    std::optional<pipetest::ScopedRuntimeDir> Runtime;
    gui::TScriptedDialogService* Dialogs = nullptr;
    TSEMainForm* Form = nullptr;
    TCatalogueDlg* Catalogue = nullptr;
    // Initialized at construction, before SetUp, so these hold the values from before the test.
    const bool SavedInternal = compute::UseInternalDeltaTTable;
    const std::string SavedTEPath = TEPath, SavedTETemporaryPath = TETemporaryPath;
    const bool SavedTEFound = TEFound, SavedTEPipeInterface = TEPipeInterface;
};

// --- the configuration across a start and an exit ----------------------------

TEST_F(WindowFiles, ConfigurationOffItsDefaultsComesBackByteForByte)
{
    // The sibling's folder named in the configuration (auto-detect off).
    TEPath = InstallSibling("te", "4.2.0.0");
    TObserverDataList places("SE");
    ThreePlaces(places);
    // With Modified both true and false, the configuration must come back unchanged through a
    // start and an exit.
    for (const bool modified : {true, false}) {
        SCOPED_TRACE(modified ? "modified" : "not modified, grey map");
        TSettings s = OffDefaults();
        s.Configuration.Modified = modified;
        // true marks the configuration file; the window reads it on Start and writes it on Stop.
        WriteSettings(ConfigFile, true, s, places);
        const std::string before = apptest::ReadBytes(ConfigFile);
        Start();
        EXPECT_EQ(Form->TimeShiftMode(), tsmSTZ);
        EXPECT_EQ(Form->LTimeShift->Caption(), "Times in local time");
        EXPECT_EQ(Form->Modified(), modified);
        EXPECT_TRUE(Form->GreyScaleMap());
        Stop();
        // An empty Difference means the two files are equal; otherwise the failure shows the
        // excerpt around the first differing byte.
        EXPECT_EQ(Difference(apptest::ReadBytes(ConfigFile), before), "");
    }
}

TEST_F(WindowFiles, WhatTheFormatItselfChangesAtExit)
{
    // Tabulated: a stale date is written from the catalogue, the tool
    // panel's Collapsed is read only and its Visible written only.
    TSettings s = OffDefaults();
    s.SEDate = "stale";
    TObserverDataList none("SE");
    WriteSettings(ConfigFile, true, s, none);
    std::string text = apptest::ReadBytes(ConfigFile);
    const std::string visible = "<Visible>True</Visible></ToolPanel>";
    ASSERT_NE(text.find(visible), std::string::npos);
    // A tool panel configuration holding Collapsed and no Visible, as the format reads it.
    text.replace(text.find(visible), visible.size(), "<Collapsed>True</Collapsed></ToolPanel>");
    apptest::WriteText(ConfigFile, text);
    Start();
    Stop();
    std::string expected = text;
    // 22 is the length of "<SEDate>stale</SEDate>" (8 + 5 + 9); the written date comes from the
    // catalogue entry of the configured number.
    expected.replace(expected.find("<SEDate>stale</SEDate>"), 22, "<SEDate>2024 Apr 08</SEDate>");
    // 27 is the length of "<Collapsed>True</Collapsed>" (11 + 4 + 12); at exit the panel is
    // written back with Visible.
    expected.replace(expected.find("<Collapsed>True</Collapsed>"), 27, "<Visible>True</Visible>");
    // The configuration named no sibling: the one found at start-up.
    const std::string written = apptest::ReadBytes(ConfigFile);
    EXPECT_EQ(Difference(written, expected), "");
}

TEST_F(WindowFiles, TimeShiftModeOutsideItsRangeKeepsTheCurrentOne)
{
    Start();
    Form->SetTimeShiftMode(tsmNone);
    EXPECT_EQ(Form->LTimeShift->Caption(), "Times in UTC");
    Form->SetTimeShiftMode(tsmMLT);
    EXPECT_EQ(Form->LTimeShift->Caption(), "Times in mean local time");
    // Each of these is rejected: the mode and the caption stay those of the last valid mode.
    for (int bad : {-1, 3, 99}) {
        Form->SetTimeShiftMode(bad);
        EXPECT_EQ(Form->TimeShiftMode(), tsmMLT);
        EXPECT_EQ(Form->LTimeShift->Caption(), "Times in mean local time");
    }
    // Read from a document: the same.
    TSettings s = Form->GatherSettings();
    TObserverDataList none("SE");
    const std::string doc = WriteDocument("mode.sec", s, none);
    std::string text = apptest::ReadBytes(doc);
    // The find relies on the gathered mode being written as 1 while MLT is current; 32 is the
    // length of the element (15 + 1 + 16).
    text.replace(text.find("<TimeShiftMode>1</TimeShiftMode>"), 32, "<TimeShiftMode>7</TimeShiftMode>");
    apptest::WriteText(doc, text);
    // The document is still accepted, since FileName changes; only the mode out of range is
    // ignored.
    Form->SetFileName(doc);
    EXPECT_EQ(Form->FileName(), doc);
    EXPECT_EQ(Form->TimeShiftMode(), tsmMLT);
}

// --- documents ----------------------------------------------------------------

TEST_F(WindowFiles, DocumentThroughOpenAndSaveComesBackByteForByte)
{
    Start();
    TObserverDataList places("SE");
    ThreePlaces(places);
    TSettings s = OffDefaults();
    s.GreyScaleMap = false;
    const std::string doc = WriteDocument("full.sec", s, places);
    const std::string before = apptest::ReadBytes(doc);
    // The scripted open dialog answers once with this file.
    Dialogs->FileAnswers.push_back({true, doc, 1});
    Form->FileOpen();
    EXPECT_EQ(Form->FileName(), doc);
    EXPECT_FALSE(Form->Modified());
    // Open only reads the document; the computation waits for the idle handler.
    EXPECT_EQ(Form->Status(), stNeedCalculation);
    EXPECT_EQ(Form->LocationList().Count(), 3);
    EXPECT_EQ(Form->TimeShiftMode(), tsmSTZ);
    // The file is removed so that Save has to write it anew from the window's state, not leave the
    // old file in place.
    fs::remove(doc);
    ASSERT_TRUE(Form->FileSave());
    EXPECT_EQ(Difference(apptest::ReadBytes(doc), before), "");
}

TEST_F(WindowFiles, DocumentsThatCannotBeReadChangeNothing)
{
    Start();
    UseCatalogueDialog();
    const std::string good = OpenThreePlaces("good.sec");
    ASSERT_EQ(Form->Status(), stCalculated);
    // Makes each Open below ask about unsaved changes first; the scripted answer mrNo lets it go
    // on without saving.
    Form->SetModified(true);
    const std::string state = StateBytes();
    const std::string caption = Form->Caption();
    const std::string goodBytes = apptest::ReadBytes(good);

    const std::string text = goodBytes;
    std::string major3 = text;
    // 16 is the length of "<Major>2</Major>"; a major version of 3 is read as a newer format.
    major3.replace(major3.find("<Major>2</Major>"), 16, "<Major>3</Major>");
    std::string lettersCatNo = text;
    // 9 is the length of "<LECatNo>", so "abc" is put in front of the number that was there, which
    // makes the value non-numeric.
    lettersCatNo.replace(lettersCatNo.find("<LECatNo>"), 9, "<LECatNo>abc");
    std::string mode7 = text;
    // 14 is the length of "<Mode>0</Mode>"; 7 is outside the range of the mode.
    mode7.replace(mode7.find("<Mode>0</Mode>"), 14, "<Mode>7</Mode>");
    struct Case {
        const char* name;
        std::optional<std::string> bytes;  // none: missing
        const char* says;
    };
    const Case cases[] = {
        {"missing.sec", std::nullopt, "missing.sec"},
        {"trunc.sec", text.substr(0, 900), "trunc.sec"},
        {"empty.sec", std::string(), "empty"},
        {"other.sec", std::string("<?xml version=\"1.0\"?><Map/>"), "not a document of this program"},
        {"major3.sec", major3, "newer version"},
        {"letters.sec", lettersCatNo, "Eclipse/LECatNo"},
        {"mode7.sec", mode7, "Eclipse/Mode"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string file = H(c.name);
        if (c.bytes) apptest::WriteText(file, *c.bytes);
        // Calls are cleared so that Messages and back() see only this Open.
        Dialogs->Calls.clear();
        Dialogs->MessageAnswers.push_back(gui::mrNo);  // unsaved changes: go on
        Dialogs->FileAnswers.push_back({true, file, 1});
        Form->FileOpen();
        // Two messages: the question about unsaved changes and the error naming the file.
        ASSERT_EQ(Messages(), 2);
        const std::string message = Dialogs->Calls.back().Text;
        EXPECT_NE(message.find(c.name), std::string::npos) << message;
        EXPECT_NE(message.find(c.says), std::string::npos) << message;
        // The message may hold line breaks but no other control character, even for the truncated
        // or foreign file.
        for (char ch : message) EXPECT_TRUE(ch == '\r' || ch == '\n' || static_cast<unsigned char>(ch) >= 0x20);
        EXPECT_EQ(Difference(StateBytes(), state), "");
        EXPECT_EQ(Form->FileName(), good);
        EXPECT_EQ(Form->Caption(), caption);
        EXPECT_EQ(Form->Status(), stCalculated);
        EXPECT_TRUE(Form->Modified());
        EXPECT_EQ(Form->LocationList().Count(), 3);
        // Save writes the document that is open, never the failed file.
        ASSERT_TRUE(Form->FileSave());
        // Save clears Modified; it is set again so that the next case's Open asks again and takes
        // its queued mrNo.
        Form->SetModified(true);
        // The failed file keeps its bytes, or stays missing when it never existed.
        if (c.bytes) { EXPECT_EQ(apptest::ReadBytes(file), *c.bytes); }
        else EXPECT_FALSE(fs::exists(file));
        // The saved document equals the state written before the failed opens, so nothing of a
        // failed read reached the window.
        EXPECT_EQ(Difference(apptest::ReadBytes(good), state), "");
    }
}

TEST_F(WindowFiles, NewCancelledLeavesEverythingAsItWas)
{
    Start();
    UseCatalogueDialog();
    OpenThreePlaces("doc.sec");
    ASSERT_EQ(Form->Status(), stCalculated);
    const std::string state = StateBytes();
    const std::string title = Form->LTitle->Caption();
    // One pixel of the map itself is kept apart from the whole picture, so a redraw of either one
    // is caught.
    const gui::TColor pixel = Form->EclipseMap().Map().Canvas()->Pixels(900, 300);
    std::unique_ptr<gui::TBitmap> before = Form->EclipseMap().MapPicture(nullptr);

    AnswerCatalogue(gui::mrCancel);
    // The catalogue is answered with Cancel, and New must then leave the document, its places and
    // the map as they were.
    Form->FileNew();
    EXPECT_EQ(Difference(StateBytes(), state), "");
    EXPECT_EQ(Form->Status(), stCalculated);
    EXPECT_EQ(Form->LTitle->Caption(), title);
    EXPECT_FALSE(Form->FileName().empty());
    EXPECT_EQ(Form->LocationList().Count(), 3);
    std::unique_ptr<gui::TBitmap> after = Form->EclipseMap().MapPicture(nullptr);
    int differing = 0;
    // Every seventh pixel in both directions is compared; the bitmap taken after New has the same
    // size as the one before.
    for (int y = 0; y < after->Height(); y += 7)
        for (int x = 0; x < after->Width(); x += 7)
            differing += after->Canvas()->Pixels(x, y) != before->Canvas()->Pixels(x, y);
    EXPECT_EQ(differing, 0);
    EXPECT_EQ(Form->EclipseMap().Map().Canvas()->Pixels(900, 300), pixel);
}

// --- the location table's hooks --------------------------------------------------

TEST_F(WindowFiles, AClickOnAPlaceMakesItsRowCurrentAndNewEmptiesTheTable)
{
    Start();
    UseCatalogueDialog();
    OpenThreePlaces("three.sec");
    // The header row plus one row per place.
    ASSERT_EQ(Form->SG->RowCount(), 4);
    EXPECT_EQ(Form->SG->Row(), 1);
    const TObserverData* denver = Form->LocationList().Items(1);
    int x = 0, y = 0;
    // GeoToPixel takes latitude and then longitude in degrees; the place holds them in radians.
    ASSERT_TRUE(Form->EclipseMap().GeoToPixel(static_cast<double>(compute::RadiansToDeg(denver->GeoLatitude())),
                                              static_cast<double>(compute::RadiansToDeg(denver->GeoLongitude())), x, y));
    // A click on Denver's pixel makes its row, row 2, current and puts the marker on that pixel.
    gui::sim::Click(Form->PaintBox, x, y);
    EXPECT_EQ(Form->SG->Row(), 2);
    EXPECT_EQ(Form->EclipseMap().MarkerPos.X, x);
    EXPECT_EQ(Form->EclipseMap().MarkerPos.Y, y);
    EXPECT_TRUE(Form->LocationsPanel->Visible());

    // This time New is confirmed in the catalogue, which empties the list and the table.
    AnswerCatalogue(gui::mrOk);
    Form->FileNew();
    EXPECT_EQ(Form->LocationList().Count(), 0);
    EXPECT_EQ(Form->SG->RowCount(), 2);  // the header and one empty row
    EXPECT_EQ(Form->SG->Cells(0, 0), "Location");
    EXPECT_EQ(Form->SG->Cells(0, 1), "");
    // -1 means no marker.
    EXPECT_EQ(Form->EclipseMap().MarkerPos.X, -1);
    EXPECT_EQ(Form->TimeShiftMode(), tsmSTZ);
    EXPECT_TRUE(Form->FileName().empty());
    EXPECT_FALSE(Form->Modified());
}

// The location table is the program's string grid: a click makes a row
// current and marks its place on the map, a double click reaches the
// window's handler, Ctrl+C copies the row's text.
TEST_F(WindowFiles, TheLocationTableIsTheStringGrid)
{
    Start();
    UseCatalogueDialog();
    OpenThreePlaces("table.sec");
    grid::TExStringGrid* sg = Form->SG;
    ASSERT_EQ(sg->RowCount(), 4);
    EXPECT_EQ(sg->FixedCols(), 0);
    EXPECT_EQ(sg->DefaultRowHeight(), 32);
    // The header row: 34 pixels, 48 once a lunar layout has been shown.
    EXPECT_TRUE(sg->RowHeights(0) == 34 || sg->RowHeights(0) == 48) << sg->RowHeights(0);
    EXPECT_TRUE(sg->Options().Contains(gui::TGridOption::goRowSelect));
    EXPECT_EQ(sg->Look(), grid::TGridLook::glStandard);
    EXPECT_EQ(sg->PopupMenu(), Form->PMLocations);

    int doubleClicks = 0;
    // The window's own handler is wrapped, so the count proves that a double click reaches it
    // while the handler still runs.
    auto handler = sg->OnDblClick;
    sg->OnDblClick = [&](rtl::TObject* s) {
        ++doubleClicks;
        handler(s);
    };
    // CellRect is called through the TCustomGrid base, which gives the cell's rectangle in grid
    // pixels for the simulated click.
    const gui::TRect row3 = sg->gui::TCustomGrid::CellRect(0, 3);
    gui::sim::Click(sg, row3.Left + 10, row3.Top + 10);
    EXPECT_EQ(sg->Row(), 3);
    const TObserverData* third = Form->LocationList().Items(2);
    int x = 0, y = 0;
    ASSERT_TRUE(Form->EclipseMap().GeoToPixel(static_cast<double>(compute::RadiansToDeg(third->GeoLatitude())),
                                              static_cast<double>(compute::RadiansToDeg(third->GeoLongitude())), x, y));
    EXPECT_EQ(Form->EclipseMap().MarkerPos.X, x);
    EXPECT_EQ(Form->EclipseMap().MarkerPos.Y, y);
    // Clicks on the same row; exactly one double click is expected to reach the handler.
    gui::sim::DblClick(sg, row3.Left + 10, row3.Top + 10);
    EXPECT_EQ(doubleClicks, 1);

    // As the program copies a row: each cell followed by a tab, a cell of
    // two lines quoted with its break as one LF (a paste reads it back as
    // one cell, not as two rows).
    gui::sim::KeyPress('C', {gui::TShiftStateItem::ssCtrl}, sg);
    std::string row;
    for (int c = 0; c < sg->ColCount(); ++c) {
        const std::string cell = sg->Cells(c, 3);
        // A cell with a CRLF becomes quoted with a single LF: "New York (USA)\r\nX" is expected as
        // "\"New York (USA)\nX\"\t".
        const size_t br = cell.find("\r\n");
        row += (br == std::string::npos ? cell : "\"" + cell.substr(0, br) + "\n" + cell.substr(br + 2) + "\"") + "\t";
    }
    // The name cell of New York is two lines, so the expected row holds at least one quoted cell.
    EXPECT_NE(row.find("\"New York (USA)\n"), std::string::npos) << row;
    EXPECT_EQ(gui::Clipboard()->AsText(), row);

    // The panel is shown so that the snapshot saved below includes the table.
    Form->LocationsPanel->SetVisible(true);
    auto shot = Form->GetImage();
    gui::TPngImage png;
    png.Assign(shot.get());
    png.SaveToFile((tectest::SnapshotDir() / "main-window-location-table.png").string());
}

// --- a missing catalogue ---------------------------------------------------------

TEST_F(WindowFiles, MissingCatalogueIsToldOnceAndKeepsTheConfiguredEclipse)
{
    // The catalogue is pointed at a path that does not exist before the window starts.
    DatabaseFile = R("moved-away/be.db");
    TSettings s = OffDefaults();
    s.EventType = 0;
    // Not modified, so that an exit that kept the configured eclipse leaves the file byte for
    // byte.
    s.Configuration.Modified = false;
    TObserverDataList none("SE");
    WriteSettings(ConfigFile, true, s, none);
    const std::string before = apptest::ReadBytes(ConfigFile);
    Start();
    UseCatalogueDialog();
    // One message at start-up naming the catalogue file.
    EXPECT_EQ(Messages(), 1);
    EXPECT_NE(Dialogs->Calls.at(0).Text.find("be.db"), std::string::npos);
    EXPECT_EQ(Form->Status(), stError);
    EXPECT_EQ(Form->StatusText(2), Form->ErrorMessage());
    EXPECT_NE(Form->ErrorMessage().find("catalogue cannot be opened"), std::string::npos) << Form->ErrorMessage();
    // The error is that the catalogue cannot be opened, not that the configured eclipse is missing
    // from it.
    EXPECT_EQ(Form->ErrorMessage().find("is not in the"), std::string::npos);
    // The catalogue dialog lists nothing and cannot be confirmed.
    EXPECT_EQ(Messages(), 1);
    EXPECT_FALSE(Catalogue->OKBtn->Enabled());
    Stop();
    // The configured eclipse and every other value are written back unchanged, though nothing
    // could be computed.
    EXPECT_EQ(Difference(apptest::ReadBytes(ConfigFile), before), "");
}

TEST_F(WindowFiles, CatalogueDialogCannotConfirmAnEmptyList)
{
    Start();
    UseCatalogueDialog();
    EXPECT_TRUE(Catalogue->OKBtn->Enabled());
    // A filter that matches no record.
    Catalogue->ESESaros->SetText("99999");
    Catalogue->ApplyFilter();
    EXPECT_EQ(Catalogue->SETable->RecordCount(), 0);
    // OK follows the record count and is enabled again once the filter is cleared.
    EXPECT_FALSE(Catalogue->OKBtn->Enabled());
    Catalogue->ESESaros->SetText("");
    Catalogue->ApplyFilter();
    EXPECT_TRUE(Catalogue->OKBtn->Enabled());
}

// --- values out of range -----------------------------------------------------------

TEST_F(WindowFiles, ValuesOutOfRangeTakeTheirDefaultsAndAreNamed)
{
    TSettings s = OffDefaults();
    s.Configuration.Modified = false;
    TObserverDataList none("SE");
    WriteSettings(ConfigFile, true, s, none);
    std::string text = apptest::ReadBytes(ConfigFile);
    const std::pair<std::string, std::string> edits[] = {
        {"<Width>5735</Width>", "<Width>2000000000</Width>"},
        {"<CEMScale>.2</CEMScale>", "<CEMScale>1E308</CEMScale>"},
        {"<Intensity0>10</Intensity0>", "<Intensity0>99999999</Intensity0>"},
        {"<LELabelSize>12</LELabelSize>", "<LELabelSize>-100</LELabelSize>"},
        {"<Top>200</Top><Left>20</Left><Width>640</Width>", "<Top>-100</Top><Left>-100</Left><Width>-500</Width>"},
    };
    // The settings' own values, not the map record's defaults of the same names.
    for (const auto& [from, to] : edits) {
        // The Width edit is searched from the start of the file; every other edit is searched from
        // "<Settings>" onward, so that it hits the settings' own element and not an earlier one
        // with the same name.
        const std::size_t at = text.find(from, from.starts_with("<Width>") ? 0 : text.find("<Settings>"));
        ASSERT_NE(at, std::string::npos) << from;
        text.replace(at, from.size(), to);
    }
    apptest::WriteText(ConfigFile, text);
    Start();
    const std::string notice = Form->StatusText(2);
    for (const char* key : {"MapData/Width", "Settings/SE/CEM/CEMScale", "Settings/LE/Shading/Intensity0",
                            "Settings/LE/LELabelSize", "Configuration/LocationsPanel/Top",
                            "Configuration/LocationsPanel/Left", "Configuration/LocationsPanel/Width"})
        EXPECT_NE(notice.find(key), std::string::npos) << key << " in " << notice;
    // All the values that were reset are named on one line of the status bar.
    EXPECT_EQ(notice.find('\n'), std::string::npos);
    Stop();
    // The exit wrote the defaults, so reading the file back gives them and not the edited values.
    TSettings back;
    TObserverDataList list("SE");
    ASSERT_TRUE(ReadSettings(ConfigFile, true, back, list).Ok);
    EXPECT_EQ(back.MapData.Width, StandardMapData.Width);
    EXPECT_EQ(back.CEMScale, 0.25);
    EXPECT_EQ(back.LEShadingIntensity[0], 40);
    EXPECT_EQ(back.LELabelSize, 9);
    EXPECT_EQ(back.Configuration.LocationsPanelTop, 100);
    EXPECT_EQ(back.Configuration.LocationsPanelLeft, 100);
    EXPECT_EQ(back.Configuration.LocationsPanelWidth, 500);
    // A neighbour of an edited value that was in range keeps its own value.
    EXPECT_EQ(back.CEMWidth, 0.02);  // in range: kept
}

// A step of 0 minutes (no curves of equal time) is a value the options
// dialog accepts: the document and the configuration keep it.
TEST_F(WindowFiles, CurveStepOfZeroSurvivesDocumentAndRestart)
{
    Start();
    TSettings s = OffDefaults();
    s.CETScale = 0;
    TObserverDataList places("SE");
    const std::string doc = WriteDocument("zero.sec", s, places);
    Dialogs->FileAnswers.push_back({true, doc, 1});
    Form->FileOpen();
    // The document's step of 0 reaches the map's settings without being named out of range.
    EXPECT_EQ(Form->EclipseMap().Settings.CETScale, 0);
    EXPECT_EQ(Form->StatusText(2).find("CETScale"), std::string::npos) << Form->StatusText(2);
    Stop();
    TSettings back;
    TObserverDataList list("SE");
    // The exit writes the open document's settings into the configuration, so its step of 0 comes
    // back from the configuration as well.
    auto r = ReadSettings(ConfigFile, true, back, list);
    ASSERT_TRUE(r.Ok);
    EXPECT_EQ(back.CETScale, 0);
    EXPECT_TRUE(r.OutOfRange.empty());
    // A negative step is reset to 60 and reported as the only value out of range.
    s.CETScale = -5;  // no step the dialog can give
    WriteSettings(doc, false, s, places);
    r = ReadSettings(doc, false, back, list);
    EXPECT_EQ(back.CETScale, 60);
    ASSERT_EQ(r.OutOfRange.size(), 1u);
}

TEST_F(WindowFiles, GarbageConfigurationIsQuotedShortAndPrintable)
{
    // A file that looks like the start of a configuration, followed by 4000 bytes cycling through
    // every byte value.
    std::string garbage = "\x01\x02<TSEC>\xff\xfe";
    for (int i = 0; i < 4000; ++i) garbage += static_cast<char>(i % 256);
    apptest::WriteText(ConfigFile, garbage);
    TSettings s;
    TObserverDataList list("SE");
    const TSettingsReadResult r = ReadSettings(ConfigFile, true, s, list);
    ASSERT_FALSE(r.Ok);
    // The error quotes at most 400 bytes of the file, and none of them is a control byte.
    EXPECT_LE(r.Error.size(), 400u);
    for (char c : r.Error) EXPECT_GE(static_cast<unsigned char>(c), 0x20) << r.Error;
    // Control and invalid bytes become '?', and valid UTF-8 such as é is kept. The literal is
    // split after \xff so that the hex escape does not take the 'c' as a hex digit.
    EXPECT_EQ(PrintableExcerpt("ab\x01\xff" "c\xc3\xa9", 80), "ab??c\xc3\xa9");
    // A text longer than the limit is cut to it and followed by "...".
    EXPECT_EQ(PrintableExcerpt(std::string(100, 'x'), 10), std::string(10, 'x') + "...");
}

// A configuration that cannot be read, or cannot be made at all, starts the
// program as a first start does: on the eclipse of the shipped file, with
// the user's damaged file left as it was.
TEST_F(WindowFiles, UnusableConfigurationStartsOnTheShippedEclipse)
{
    TSettings shipped;
    TObserverDataList shippedList("SE");
    // The shipped file is read as a configuration; it gives the eclipse that each unusable case
    // has to fall back to.
    ASSERT_TRUE(ReadSettings(ProgramPath + "tec.ini", true, shipped, shippedList).Ok);
    const std::string configured = ConfigFile;
    const std::string garbage = std::string("\x01\x02\xfe garbage") + std::string(200, '\x7f');
    std::vector<std::string> notices;
    // Start-up notices are captured here instead of shown; ResetNoticeHandler restores the handler
    // at the end.
    AppNotice = [&](const std::string& text) { notices.push_back(text); };
    for (const char* kind : {"garbage", "folder cannot be made"}) {
        notices.clear();
        if (std::string(kind) == "garbage") {
            apptest::WriteText(configured, garbage);
        } else {
            // A plain file where a folder is needed, so the configuration's folder cannot be made.
            apptest::WriteText(H("plain-file"), "x");
            ConfigFile = H("plain-file/tec.ini");
        }
        Start();
        // Neither case ends in an error: the window starts and then computes the shipped eclipse.
        EXPECT_NE(Form->Status(), stError) << kind;
        const TSettings now = Form->GatherSettings();
        EXPECT_EQ(now.EventType, shipped.EventType) << kind;
        EXPECT_EQ(now.SECatNo, shipped.SECatNo) << kind;
        EXPECT_EQ(now.MapData.ResourceName, shipped.MapData.ResourceName) << kind;
        RunIdle();
        EXPECT_EQ(Form->Status(), stCalculated) << kind;
        if (std::string(kind) == "garbage") {
            ASSERT_FALSE(notices.empty());
            const std::string& notice = notices[0];
            EXPECT_NE(notice.find("The file is not a configuration file of this program."), std::string::npos)
                << notice;
            // The garbage's 0x7f bytes are not quoted in the notice.
            EXPECT_EQ(notice.find('\x7f'), std::string::npos);
        }
        Stop();
        // In both passes the user's file still holds the garbage. In the second pass the window
        // wrote elsewhere or nowhere, and the file keeps what the first pass left.
        ConfigFile = configured;
        EXPECT_EQ(apptest::ReadBytes(configured), garbage) << kind;
    }
    ResetNoticeHandler();
}

// --- the sibling program's commands -------------------------------------------------

TEST_F(WindowFiles, SiblingCommandsFollowTheListAndTheSibling)
{
    std::vector<std::string> launches;
    // Records each launch of the sibling instead of starting a program; returning true reports
    // success.
    SiblingLauncher = [&](const std::string&, const std::string& document) {
        launches.push_back(document);
        return true;
    };
    Start();
    OpenThreePlaces("three.sec");
    gui::TAction* run = Form->Action("actLocationsRunInTE");
    gui::TAction* save = Form->Action("actLocationsSaveAsTEDocument");
    gui::TAction* all = Form->Action("actLocationsCreateAllTEDocuments");
    // The documents are written under the scratch folder; each eclipse gets a folder of its own
    // below it.
    TEDocumentsPath = R("te-documents") + "/";
    // The table's pop-up menu holds Sor&t and Add location from &database, so
    // the two keep keys of their own.
    EXPECT_EQ(run->Caption(), "R&un in Tolmira Ephemeris");
    EXPECT_EQ(save->Caption(), "Create Tolmira Ephemeris Docu&ment");
    // The hand-over's one message is a plain one.
    Form->TEContext().ShowMessage(TECouldNotConnect);
    ASSERT_FALSE(Dialogs->Calls.empty());
    EXPECT_EQ(Dialogs->Calls.back().Text, TECouldNotConnect);
    EXPECT_EQ(Dialogs->Calls.back().Type, gui::TMsgDlgType::mtCustom);
    Dialogs->Calls.clear();

    // No sibling: the two are disabled, Ctrl+Alt+A writes nothing.
    TEFound = false;
    Form->UpdateActionStates();
    EXPECT_FALSE(run->Enabled());
    EXPECT_FALSE(save->Enabled());
    EXPECT_TRUE(all->Enabled());
    gui::sim::KeyPress('A', {gui::TShiftStateItem::ssCtrl, gui::TShiftStateItem::ssAlt});
    EXPECT_FALSE(fs::exists(TEDocumentsPath));

    // A sibling whose pipe is up: one message for the selected place.
    TEFound = true;
    TEPipeInterface = true;
    Form->UpdateActionStates();
    EXPECT_TRUE(run->Enabled());
    EXPECT_TRUE(save->Enabled());
    // The recorder listens on the client's own pipe path, so it stands in for the sibling.
    tepeer::TPipeRecorder peer(Form->TEClient->PipePath());
    ASSERT_TRUE(peer.Listening());
    run->Execute();
    // The client's worker takes the message from the GUI thread's queue.
    for (int i = 0; i < 1000 && peer.Count() < 1; ++i) {
        gui::Application->ProcessMessages();
        peer.WaitForCount(1, 10);
    }
    ASSERT_EQ(peer.Count(), 1u);
    EXPECT_NE(peer.Messages()[0].find("Dallas"), std::string::npos);
    // With the pipe up, the place goes through the pipe and the sibling is never launched.
    EXPECT_TRUE(launches.empty());

    // Three places: three files in the folder of the eclipse's date.
    gui::sim::KeyPress('A', {gui::TShiftStateItem::ssCtrl, gui::TShiftStateItem::ssAlt});
    const fs::path folder = TEDocumentsPath + "Solar Eclipse of 2024-04-08";
    ASSERT_TRUE(fs::is_directory(folder));
    int files = 0;
    // Only .tlx files are counted, one per place of the list.
    for (const auto& e : fs::directory_iterator(folder)) files += e.path().extension() == ".tlx";
    EXPECT_EQ(files, 3);
    // Writing documents sends nothing over the pipe.
    EXPECT_EQ(peer.Count(), 1u);
    // The client and the path handlers are reset here, because they would otherwise outlive the
    // test.
    Form->TEClient->Disconnect(true);
    ResetPathsHandlers();
}

// "Create TE Documents (complete list)" over a long list: the window answers and shows its progress
// while the documents are written; Esc (by key or by "Cancel calculation")
// stops the run, says how many were written, and leaves only whole files.
// Run to its end it writes one document per place and says nothing.
TEST_F(WindowFiles, AllSiblingDocumentsShowProgressAndEscStopsThem)
{
    Start();
    OpenThreePlaces("many.sec");
    TEFound = true;
    TEDocumentsPath = R("te-documents") + "/";
    // Enough places for the run to last several timer ticks.
    const int places = 400;
    Form->LocationList().Clear();
    for (int i = 0; i < places; ++i)
        Form->LocationList().Add(tlxtest::Place("Place " + std::to_string(i) + " (USA)", 96.8L + i * 0.001L, 32.75L,
                                                139, 20, 1013.25L, -21600, ""));
    // Rebuilds the table from the list, which was changed directly.
    Form->FillLocationTable();
    const fs::path folder = TEDocumentsPath + "Solar Eclipse of 2024-04-08";
    auto filesIn = [&] {
        int tlx = 0, other = 0;
        if (fs::exists(folder))
            for (const auto& e : fs::directory_iterator(folder)) (e.path().extension() == ".tlx" ? tlx : other)++;
        return std::pair<int, int>(tlx, other);
    };
    // Inside this test the enum's name hides the fixture's Stop method; TearDown closes the
    // window.
    enum class Stop { EscKey, CancelAction, None };
    for (Stop stop : {Stop::EscKey, Stop::CancelAction, Stop::None}) {
        SCOPED_TRACE(static_cast<int>(stop));
        fs::remove_all(folder);
        Dialogs->Calls.clear();
        const TStatus before = Form->Status();
        int ticks = 0, progress = 0;
        bool stopped = false;
        gui::TTimer timer(nullptr);
        timer.SetInterval(5);
        // The timer only fires while the run handles messages. It records the highest progress
        // seen, and after three ticks with progress it stops the run once, by Esc or by the cancel
        // action, unless the case is None.
        timer.OnTimer = [&](rtl::TObject*) {
            if (Form->Status() != stCalculating) return;
            progress = std::max(progress, Form->ProgressBar->Position());
            if (++ticks < 3 || progress == 0 || stopped || stop == Stop::None) return;
            stopped = true;
            if (stop == Stop::EscKey) gui::sim::KeyPress(gui::VK_ESCAPE, {}, Form);
            else Form->Action("actCancelCalculation")->Execute();
        };
        timer.SetEnabled(true);
        // Execute returns only when the run has ended, so the timer has to be disabled after it.
        Form->Action("actLocationsCreateAllTEDocuments")->Execute();
        timer.SetEnabled(false);
        EXPECT_GE(ticks, 3) << "the window did not answer while the documents were written";
        EXPECT_GT(progress, 0);
        // Afterwards the status is what it was before the run, and the progress bar is back at 0.
        EXPECT_EQ(Form->Status(), before);
        EXPECT_EQ(Form->ProgressBar->Position(), 0);
        const auto [written, other] = filesIn();
        EXPECT_EQ(other, 0) << "a half written file was left";
        if (stop == Stop::None) {
            EXPECT_EQ(written, places);
            EXPECT_EQ(Messages(), 0);
            continue;
        }
        ASSERT_TRUE(stopped) << "the run ended before it was stopped";
        // A stopped run writes fewer documents than there are places, and its last message gives
        // the count, e.g. "Stopped: 137 of 400 documents written.".
        EXPECT_LT(written, places);
        ASSERT_FALSE(Dialogs->Calls.empty());
        EXPECT_EQ(Dialogs->Calls.back().Text,
                  "Stopped: " + std::to_string(written) + " of " + std::to_string(places) + " documents written.");
    }
}

} // namespace

} // namespace main_window_files_test
