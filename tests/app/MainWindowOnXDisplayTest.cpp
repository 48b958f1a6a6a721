// The main window on an X display with a window manager: there the window
// manager, not the program, gives the window its maximised size after it
// is shown, and the screen shows what the display composes.  Run through
// run_on_x_display.sh, which starts the display and names it in
// TEC_X_DISPLAY and its screen memory in TEC_X_SCREEN_FILE; skipped without
// them.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <sstream>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <tuple>
#include <utility>

#include "FieldSweep.h"
#include "HangGuard.h"
#include "MainWindowFixture.h"
#include "ShippedProgramFixture.h"
#include "app/CatalogueDlgs.h"
#include "app/LocationsDlgs.h"
#include "app/ProgramStart.h"
#include "app/SEMain.h"
#include "app/SEMainStates.h"
#include "app/SEPaths.h"
#include "platform/gui/Dialogs.h"
#include "platform/gui/ExtCtrls.h"
#include "platform/gui/WindowPixels.h"
#include "platform/rtl/ScopeGuard.h"

using namespace app;

namespace {

// Runs the message loop as the program's does, the messages and then the
// idle work, until done() holds; false when the hang guard passes first.
bool RunUntil(const std::function<bool()>& done, double guardSeconds = 120)
{
    const auto limit = std::chrono::steady_clock::now() +
                       std::chrono::duration<double>(tectest::HangGuardSeconds(guardSeconds));
    while (!done()) {
        if (std::chrono::steady_clock::now() > limit) return false;
        gui::Application->ProcessMessages();
        bool idleDone = false;
        gui::Application->DoIdle(idleDone);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

// The file holding the display's screen memory (xwd format), named by
// run_on_x_display.sh.  The screen is read from there, not through the
// server: xwd -root composes its dump from the windows' own contents when
// they use colormaps of their own (the toolkit's windows do), and showed a
// dialog black that the display showed whole; a grab of a window reads the
// window's own contents, whether the screen shows them or not.
std::string ScreenFilePath()
{
    const char* path = std::getenv("TEC_X_SCREEN_FILE");
    return path ? path : "";
}

// The screen where the control's client area lies, as the display shows it:
// nothing is painted for the read, so a picture the program has not yet
// handed to the screen, or one the screen never shows, is seen as it is.
std::unique_ptr<gui::TBitmap> ScreenImage(gui::TWinControl* control)
{
    if (!control || !control->Showing()) return nullptr;
    const gui::TPoint at = control->ClientToScreen({0, 0});
    return gui::ReadScreenFileArea(ScreenFilePath(),
                                   {at.X, at.Y, at.X + control->ClientWidth(), at.Y + control->ClientHeight()});
}

// A pixel of a 32-bit bitmap as 0xRRGGBB.
uint32_t Rgb(const gui::TBitmap& b, int x, int y)
{
    return reinterpret_cast<const uint32_t*>(b.ScanLine(y))[x] & 0xffffff;
}

bool SameImage(const gui::TBitmap* a, const gui::TBitmap* b)
{
    if (!a || !b) return a == b;
    if (a->Width() != b->Width() || a->Height() != b->Height()) return false;
    for (int y = 0; y < a->Height(); ++y)
        for (int x = 0; x < a->Width(); ++x)
            if (Rgb(*a, x, y) != Rgb(*b, x, y)) return false;
    return true;
}

void SaveShot(const gui::TBitmap* image, const std::string& name)
{
    if (!image) return;
    std::filesystem::create_directories(apptest::Shots);
    gui::TPicture picture;
    picture.SetGraphic(image);
    picture.SaveToFile((apptest::Shots / name).string());
}

// Pixels of the top rows of the control's screen picture that differ from
// the control's own painting.
int DifferingPixels(gui::TWinControl* control, int rows)
{
    auto seen = ScreenImage(control);
    auto own = control->GetImage();
    if (!seen || !own) return rows * control->Width();
    int differ = 0;
    for (int y = 0; y < rows; ++y)
        for (int x = 0; x < control->Width(); ++x)
            if (seen->Canvas()->Pixels(x, y) != own->Canvas()->Pixels(x, y)) ++differ;
    return differ;
}

// The program started on the X display with a configuration written for
// the test.
class OnXDisplay : public apptest::ShippedProgram {
protected:
    void SetUp() override
    {
        HomeFixture::SetUp();
        const char* display = std::getenv("TEC_X_DISPLAY");
        if (!display || !*display) GTEST_SKIP() << "no X display (run through run_on_x_display.sh)";
        if (ScreenFilePath().empty()) GTEST_SKIP() << "no screen file (run through run_on_x_display.sh)";
        if (!std::filesystem::exists(apptest::CatalogueFile)) GTEST_SKIP() << "no catalogue built";
        // Before the application object exists: it connects to the display.
        Env.Set("DISPLAY", std::string(display));
        Env.Set("QT_QPA_PLATFORM", std::string("xcb"));
        LoadShipped();
    }
    void Start(const TObserverDataList& places) { StartShown(places); }
};

// Started maximised with the locations panel shown over the map and places
// in the list: once the window manager has sized the window and the map is
// computed, the screen shows the panel's caption and command buttons as
// the panel paints them, not the map moved over them.  (With
// QT_NO_FAST_MOVE=0 in the environment, which the program leaves as the
// user set it, moved child windows are copied again and this check fails.)
TEST_F(OnXDisplay, LocationsPanelShownAtStartIsWholeOnTheScreen)
{
    ASSERT_EQ(Config.Configuration.FormWindowState, 2);
    Config.Configuration.LocationsPanelVisible = true;
    TObserverDataList places("SE");
    AddTwoPlaces(places);
    Start(places);
    TSEMainForm* f = Windows.Main;
    // The start-up computation runs at the first idle moment, before the
    // window manager's answer to the shown window is handled: the window
    // manager maximises the window while the map is being computed or
    // after (on a busy machine too).
    ComputeAtFirstIdle();
    const int screenWidth = gui::Screen->WorkAreaRect().Width();
    ASSERT_TRUE(RunUntil([&] { return f->Width() >= screenWidth - 10; })) << "not maximised: " << f->Width();
    ASSERT_TRUE(RunUntil([&] { return f->Status() != stNeedCalculation && f->Status() != stCalculating; }));
    ASSERT_EQ(f->Status(), stCalculated);
    ASSERT_TRUE(f->LocationsPanel->Showing());
    ASSERT_EQ(f->LocationList().Count(), 2);

    // The caption and the command buttons: the rows above the table.
    const int rows = f->SG->Top();
    ASSERT_GT(rows, 40);
    const int allowed = rows * f->LocationsPanel->Width() / 100;
    int differ = 0;
    const bool whole = RunUntil([&] { return (differ = DifferingPixels(f->LocationsPanel, rows)) < allowed; }, 60);
    SaveShot(ScreenImage(f).get(), "x-display-start-with-locations-panel.png");
    EXPECT_TRUE(whole) << differ << " of the panel's top pixels differ from its own painting";
}

// Real pointer and keyboard input through the X server (xdotool), so that
// focus changes and clicks reach the program as a user's do.
bool HaveXdotool() { return std::system("command -v xdotool >/dev/null 2>&1") == 0; }

void XClick(gui::TControl* control, int x, int y)
{
    const gui::TPoint p = control->ClientToScreen({x, y});
    const std::string command =
        "xdotool mousemove --sync " + std::to_string(p.X) + " " + std::to_string(p.Y) + " click 1";
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
}

void XClickCentre(gui::TControl* control, const gui::TRect& r)
{
    XClick(control, (r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2);
}

void XKeys(const std::string& arguments)
{
    const std::string command = "xdotool " + arguments;
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
}

// Saves the screen's picture of the control into the screenshots folder.
void ShotOnScreen(gui::TWinControl* control, const char* name)
{
    SaveShot(ScreenImage(control).get(), name);
}

// Arms guard so that a modal dialog that does not close fails the test
// instead of hanging it: after the hang guard it is aborted.
void AbortWhenHung(gui::TTimer& guard, const std::function<gui::TCustomForm*()>& dialog)
{
    guard.SetInterval(static_cast<int>(tectest::HangGuardSeconds(120) * 1000));
    guard.OnTimer = [&guard, dialog](rtl::TObject*) {
        guard.SetEnabled(false);
        if (gui::TCustomForm* d = dialog(); d && d->Visible()) d->SetModalResult(gui::mrAbort);
    };
    guard.SetEnabled(true);
}

// Pixels of the screen's picture of the grid's first data row darker than
// the grid's lines: the text of a listed row.
int TextPixelsOfTheFirstRow(gui::TDBGrid* grid)
{
    auto seen = ScreenImage(grid);
    if (!seen) return -1;
    const gui::TRect first = grid->CellRect(grid->DataToRawColumn(0), 1);
    int dark = 0;
    for (int y = first.Top + 1; y < first.Bottom - 1; ++y)
        for (int x = 2; x < grid->ClientWidth() - 20; ++x) {
            const gui::TColor c = gui::ColorToRGB(seen->Canvas()->Pixels(x, y));
            if (gui::GetRValue(c) + gui::GetGValue(c) + gui::GetBValue(c) < 3 * 100) ++dark;
        }
    return dark;
}

// The catalogue as a user meets it on the screen: a title sorts its own
// page only, the other page lists its own rows under its own title with OK
// enabled; a Saros number without eclipses lists nothing, on the screen
// too; then one click on Reset lists the eclipses again and one click on
// Cancel closes the dialog.
TEST_F(OnXDisplay, CatalogueSortsEachPageAndAnEmptyFilterListsNothing)
{
    if (!HaveXdotool()) GTEST_SKIP() << "xdotool is not installed";
    TObserverDataList none("SE");
    Start(none);
    TSEMainForm* f = Windows.Main;
    ComputeAtFirstIdle();
    ASSERT_TRUE(RunUntil([&] { return f->Status() != stNeedCalculation && f->Status() != stCalculating; }));
    TCatalogueDlg* dlg = f->CatalogueDlg;
    ASSERT_NE(dlg, nullptr);
    auto captionStarts = [dlg](const std::string& text) { return dlg->Caption().rfind(text, 0) == 0; };
    bool closedByCancel = false;
    gui::TTimer guard(nullptr);
    AbortWhenHung(guard, [dlg] { return dlg; });
    gui::QueueInMainThread([&] {
        ASSERT_TRUE(RunUntil([&] { return dlg->Showing(); }, 60));
        RunUntil([] { return false; }, 0.5);  // the window manager places the dialog
        auto shot = [&](const char* name) { ShotOnScreen(dlg, name); };
        // "Magnitude" on the solar page, then the lunar tab.
        XClickCentre(dlg->SEGrid, dlg->SEGrid->CellRect(dlg->SEGrid->DataToRawColumn(3), 0));
        EXPECT_TRUE(RunUntil([&] { return dlg->SEOrder == "Magnitude,CatNo"; }, 30));
        XClickCentre(dlg->PageControl, dlg->PageControl->PageTabRect(1));
        EXPECT_TRUE(RunUntil([&] { return captionStarts("Lunar Eclipse Catalogue ["); }, 30)) << dlg->Caption();
        EXPECT_EQ(dlg->LEOrder, "k");
        EXPECT_TRUE(dlg->LETable->Active());
        EXPECT_TRUE(dlg->OKBtn->Enabled());
        EXPECT_TRUE(RunUntil([&] { return TextPixelsOfTheFirstRow(dlg->LEGrid) > 0; }, 30));
        XClickCentre(dlg->LEGrid, dlg->LEGrid->CellRect(dlg->LEGrid->DataToRawColumn(3), 0));
        EXPECT_TRUE(RunUntil([&] { return dlg->LEOrder == "MagUmbra,CatNo"; }, 30));
        shot("x-display-catalogue-lunar-sorted.png");
        // Back on the solar page: sorted as it was left.
        XClickCentre(dlg->PageControl, dlg->PageControl->PageTabRect(0));
        EXPECT_TRUE(RunUntil([&] { return captionStarts("Solar Eclipse Catalogue ["); }, 30)) << dlg->Caption();
        EXPECT_EQ(dlg->SEOrder, "Magnitude,CatNo");
        shot("x-display-catalogue-solar-sorted.png");
        // Saros 999: no eclipse, and none on the screen.
        XClick(dlg->ESESaros, 10, dlg->ESESaros->Height() / 2);
        XKeys("type --delay 30 999");
        XKeys("key Return");
        EXPECT_TRUE(RunUntil([&] { return dlg->Caption() == "Solar Eclipse Catalogue [0 entries]"; }, 30))
            << dlg->Caption();
        int text = -1;
        EXPECT_TRUE(RunUntil([&] { return (text = TextPixelsOfTheFirstRow(dlg->SEGrid)) == 0; }, 30)) << text;
        EXPECT_FALSE(dlg->OKBtn->Enabled());
        shot("x-display-catalogue-empty-filter.png");
        // One click on Reset lists every eclipse again (the Saros field
        // loses the focus on the way).
        const gui::TRect reset = dlg->TBSEReset->ClientRect();
        XClickCentre(dlg->TBSEReset, reset);
        EXPECT_TRUE(RunUntil([&] { return dlg->Caption() != "Solar Eclipse Catalogue [0 entries]"; }, 30))
            << dlg->Caption();
        EXPECT_EQ(dlg->ESESaros->Text(), "");
        EXPECT_TRUE(RunUntil([&] { return TextPixelsOfTheFirstRow(dlg->SEGrid) > 0; }, 30));
        // One click on Cancel closes the dialog.
        XClickCentre(dlg->CancelBtn, dlg->CancelBtn->ClientRect());
        closedByCancel = RunUntil([&] { return dlg->ModalResult() == gui::mrCancel || !dlg->Visible(); }, 30);
    });
    f->Action("actSelectEclipse")->Execute();
    guard.SetEnabled(false);
    EXPECT_TRUE(closedByCancel) << "one click on Cancel did not close the dialog";
    EXPECT_FALSE(dlg->Visible());
}

// The database's Import of 100,000 places on the display: the dialog shows
// its progress while it reads, and Esc pressed on the keyboard stops it,
// leaving the database as it was and the dialog open; a second Esc closes
// the dialog.
TEST_F(OnXDisplay, DatabaseImportShowsProgressAndEscStopsIt)
{
    if (!HaveXdotool()) GTEST_SKIP() << "xdotool is not installed";
    constexpr long double Deg = 3.14159265358979323846L / 180;
    auto fill = [](TObserverDataList& list, const std::string& prefix, int n) {
        for (int i = 0; i < n; ++i) {
            auto* o = new TObserverData;
            o->SetPlace(prefix + " " + std::to_string(i));
            o->SetGeoLongitude((-180 + 360.0 * i / n) * Deg);
            o->SetGeoLatitude((-60 + 120.0 * (i % 997) / 997) * Deg);
            list.Add(o);
        }
    };
    {
        TObserverDataList database("Database");
        fill(database, "Kept", 2);
        database.SaveToFile(LocationsFile);
    }
    const std::string big = H("import-100k.loc");
    {
        TObserverDataList list("L");
        fill(list, "New", MaxLocations);
        list.SaveToFile(big);
    }
    TObserverDataList none("SE");
    Start(none);
    TSEMainForm* f = Windows.Main;
    ComputeAtFirstIdle();
    ASSERT_TRUE(RunUntil([&] { return f->Status() != stNeedCalculation && f->Status() != stCalculating; }));
    auto* dialogs = dynamic_cast<gui::TScriptedDialogService*>(&gui::GetDialogService());
    ASSERT_NE(dialogs, nullptr);
    TLocationsDlg* dlg = nullptr;
    int ticks = 0, progress = 0, countAfter = -1;
    bool barShown = false, openAfterStop = false, closedByEsc = false;
    gui::TTimer guard(nullptr);
    AbortWhenHung(guard, [&dlg] { return dlg; });
    gui::QueueInMainThread([&] {
        ASSERT_TRUE(RunUntil([&] { return (dlg = dynamic_cast<TLocationsDlg*>(gui::Screen->ActiveForm())) &&
                                          dlg->Showing(); }, 60));
        RunUntil([] { return false; }, 0.5);  // the window manager places the dialog
        XClickCentre(dlg->LFind, dlg->LFind->ClientRect());  // the keyboard goes to the dialog
        auto shot = [&](const char* name) { ShotOnScreen(dlg, name); };
        gui::TTimer during(nullptr);
        during.SetInterval(50);
        during.OnTimer = [&](rtl::TObject*) {
            if (!dlg->Busy() || ticks < 0) return;
            progress = std::max(progress, dlg->ProgressBar->Position());
            barShown |= dlg->ProgressBar->Showing();
            if (++ticks < 4 || progress == 0) return;
            shot("x-display-database-import-progress.png");
            ticks = -ticks;  // Esc once
            XKeys("key Escape");
        };
        during.SetEnabled(true);
        dialogs->FileAnswers.push_back({true, big});
        dlg->MIImport->Click();
        during.SetEnabled(false);
        countAfter = dlg->LocationList().Count();
        openAfterStop = dlg->Showing() && dlg->ModalResult() == gui::mrNone;
        shot("x-display-database-import-stopped.png");
        XKeys("key Escape");
        closedByEsc = RunUntil([&] { return dlg->ModalResult() == gui::mrCancel || !dlg->Visible(); }, 30);
    });
    f->Action("actLocationsAddFromDatabase")->Execute();
    guard.SetEnabled(false);
    EXPECT_NE(ticks, 0) << "the dialog did not answer while it imported";
    EXPECT_LT(ticks, 0) << "the import ended before Esc was pressed";
    EXPECT_GT(progress, 0);
    EXPECT_TRUE(barShown);
    EXPECT_EQ(countAfter, 2);
    EXPECT_TRUE(openAfterStop);
    EXPECT_TRUE(closedByEsc) << "Esc after the stop did not close the dialog";
    TObserverDataList onDisk;
    ASSERT_NO_THROW(onDisk.ReadFromFile(LocationsFile, "locations database"));
    EXPECT_EQ(onDisk.Count(), 2);
}

// The output of a shell command, its last line break dropped.
std::string CommandOutput(const std::string& command)
{
    std::string out;
    if (FILE* p = popen(command.c_str(), "r")) {
        char buf[256];
        while (fgets(buf, sizeof buf, p)) out += buf;
        pclose(p);
    }
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
    return out;
}

// The first visible window whose title matches, polled until the hang
// guard passes; 0 when none appears.
unsigned long WaitForWindow(const std::string& title, double guardSeconds)
{
    unsigned long id = 0;
    RunUntil([&] {
        const std::string ids = CommandOutput("xdotool search --onlyvisible --name '" + title + "' 2>/dev/null");
        id = ids.empty() ? 0 : std::stoul(ids.substr(0, ids.find('\n')));
        return id != 0;
    }, guardSeconds);
    return id;
}

// How the screen shows a window of another program: its own contents (the
// window's image, read from the window) against the screen where it lies.
// On a display without compositing the window's image is read from the
// screen too: a window mapped but not yet painted shows what lay beneath,
// and so does its image.  The screen as it was before the window opened
// (ReadUnder) tells the two apart: a painted window changed it.
struct TWindowOnScreen {
    std::unique_ptr<gui::TBitmap> Own, Seen, Under;
    int Left = 0, Top = 0, Differ = -1, Lit = 0, Changed = -1;

    void Read(unsigned long window)
    {
        Own = gui::GrabDisplayWindow(window);
        std::map<std::string, int> at;   // inside the window manager's frame
        std::istringstream in(CommandOutput("xwininfo -id " + std::to_string(window)));
        for (std::string line; std::getline(in, line);)
            if (auto label = line.find("Absolute upper-left "); label != std::string::npos)
                at[line.substr(label + 20, 1)] = std::atoi(line.c_str() + line.find(':') + 1);
        Left = at["X"], Top = at["Y"];
        ReadScreen();
    }
    // The whole screen now, before the window is opened.
    void ReadUnder()
    {
        Under = gui::ReadScreenFileArea(ScreenFilePath(), {0, 0, gui::Screen->Width(), gui::Screen->Height()});
    }
    // The screen again where the window lay when it was read.
    void ReadScreen()
    {
        Seen = Own ? gui::ReadScreenFileArea(ScreenFilePath(), {Left, Top, Left + Own->Width(), Top + Own->Height()})
                   : nullptr;
        Differ = Lit = 0;
        Changed = Under ? 0 : -1;
        if (!Own || !Seen) return void(Differ = -1);
        for (int y = 0; y < Own->Height(); ++y)
            for (int x = 0; x < Own->Width(); ++x) {
                const uint32_t own = Rgb(*Own, x, y);
                Differ += own != Rgb(*Seen, x, y);
                Lit += (((own >> 16) & 0xff) * 11 + ((own >> 8) & 0xff) * 16 + (own & 0xff) * 5) / 32 > 64;
                if (Under) Changed += !ShownBefore(Left + x, Top + y, Rgb(*Seen, x, y));
            }
    }
    int Area() const { return Own ? Own->Width() * Own->Height() : 0; }
    // The screen shows the window's contents (the pointer may lie over it)
    // and they are not a black or empty area.
    bool Whole() const { return Differ >= 0 && Differ < Area() / 100 && Lit > Area() / 2; }
    // Whole, and the window painted them: most of the screen where it lies
    // changed since ReadUnder.
    bool Painted() const { return Whole() && Changed > Area() / 2; }

private:
    bool ShownBefore(int x, int y, uint32_t rgb) const
    {
        return x >= 0 && y >= 0 && x < Under->Width() && y < Under->Height() && Rgb(*Under, x, y) == rgb;
    }
};

// The program itself, started on the display as a new user starts it (a
// fresh home), its windows opened by the keyboard: the main window, each
// modal dialog in its modal loop and closed again by Esc, then the
// location table.  The screen,
// read as the display shows it with nothing forced to paint first, shows
// what each window holds, not a black client area; once a dialog is
// closed, its contents are gone from the screen.
TEST_F(OnXDisplay, ModalDialogOfTheProgramReachesTheScreen)
{
    if (!HaveXdotool()) GTEST_SKIP() << "xdotool is not installed";
    const std::filesystem::path home = H("newuser");
    std::filesystem::create_directories(home / "run");
    std::filesystem::permissions(home / "run", std::filesystem::perms::owner_all);
    const std::string program = std::string(TEC_RUNTIME_DIR) + "/tolmira-eclipse";
    const std::string pid = CommandOutput("HOME='" + home.string() + "' XDG_RUNTIME_DIR='" + (home / "run").string() +
                                          "' '" + program + "' >'" + (home / "program.log").string() +
                                          "' 2>&1 & echo $!");
    ASSERT_FALSE(pid.empty());
    auto stop = rtl::OnScopeExit([&] { std::system(("kill " + pid + " 2>/dev/null").c_str()); });
    const unsigned long main = WaitForWindow("^Tolmira Eclipse Calculator$", 120);
    ASSERT_NE(main, 0u) << "the main window did not appear";

    TWindowOnScreen seen;
    EXPECT_TRUE(RunUntil([&] { return seen.Read(main), seen.Whole(); }, 120))
        << "main window: " << seen.Differ << " of " << seen.Area() << " screen pixels differ from its own";
    SaveShot(seen.Seen.get(), "x-display-program-main-on-screen.png");

    const struct {
        const char *Keys, *Title, *Shot;
    } dialogs[] = {
        {"key F9", "^Solar Eclipse Catalogue", "x-display-program-catalogue-on-screen.png"},
        {"key ctrl+p", "^Print$", "x-display-program-print-on-screen.png"},
        {"key alt+s o", "^Options$", "x-display-program-options-on-screen.png"},
    };
    for (const auto& d : dialogs) {
        SCOPED_TRACE(d.Title);
        unsigned long dialog = 0;
        RunUntil([&] {   // the start-up work done, the keyboard reaches the main window
            if ((dialog = WaitForWindow(d.Title, 0)) != 0) return true;   // opened by the keys before
            seen.ReadUnder();
            XKeys("windowactivate --sync " + std::to_string(main) + " " + d.Keys);
            return (dialog = WaitForWindow(d.Title, 2)) != 0;
        }, 120);
        ASSERT_NE(dialog, 0u) << d.Keys << " opened no dialog";
        // Compared only once painted: before, its image is the main window
        // beneath, which Esc leaves on the screen.
        const bool whole = RunUntil([&] { return seen.Read(dialog), seen.Painted(); }, 60);
        SaveShot(seen.Seen.get(), d.Shot);
        EXPECT_TRUE(whole) << seen.Differ << " of " << seen.Area()
                           << " screen pixels differ from the dialog window's own; lit in its own: " << seen.Lit
                           << "; changed since before it opened: " << seen.Changed;
        seen.Under.reset();
        // Closed, it leaves the screen: the screen file follows the display.
        XKeys("key Escape");
        EXPECT_TRUE(RunUntil([&] { return seen.ReadScreen(), seen.Differ > seen.Area() / 2; }, 60))
            << "after Esc the screen still shows the dialog";
        ASSERT_TRUE(RunUntil([&] { return WaitForWindow(d.Title, 0) == 0; }, 60)) << "Esc left the dialog open";
    }

    // The location table, a panel that is no dialog, shown by Ctrl+L: the
    // main window changes and the screen shows the change.
    seen.Read(main);
    const std::unique_ptr<gui::TBitmap> withoutTable = std::move(seen.Own);
    XKeys("windowactivate --sync " + std::to_string(main) + " key ctrl+l");
    EXPECT_TRUE(RunUntil([&] { return seen.Read(main), !SameImage(seen.Own.get(), withoutTable.get()) && seen.Whole(); }, 60))
        << "location table: " << seen.Differ << " of " << seen.Area() << " screen pixels differ from the window's own";
    SaveShot(seen.Seen.get(), "x-display-program-location-table-on-screen.png");
}

// The field sweep of the catalogue and the location editor on the display
// with its window manager: every field at its extremes, then Enter, Tab
// and OK, answers; the main window paints after each step.
TEST_F(OnXDisplay, CatalogueAndLocationEditorAnswerEveryFieldAtItsExtremes)
{
    TObserverDataList none("SE");
    Start(none);
    TSEMainForm* f = Windows.Main;
    f->EclipseMap().MapData = apptest::SweepMap();
    ComputeAtFirstIdle();
    ASSERT_TRUE(RunUntil([&] { return f->Status() != stNeedCalculation && f->Status() != stCalculating; }));
    auto* dialogs = dynamic_cast<gui::TScriptedDialogService*>(&gui::GetDialogService());
    ASSERT_NE(dialogs, nullptr);
    apptest::TFieldSweep sweep(*dialogs, [f] {
        const auto t0 = std::chrono::steady_clock::now();
        gui::Application->ProcessMessages();
        f->Repaint();
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    });
    for (const auto& [dialog, action] : {std::pair<const char*, const char*>{"catalogue", "actSelectEclipse"},
                                         {"location editor", "actLocationsAdd"}}) {
        const auto steps = sweep.Sweep(dialog, [f, action = std::string(action)] {
            if (f->CatalogueDlg) {   // each step starts from the unfiltered lists
                f->CatalogueDlg->ResetClick(etSolarEclipse);
                f->CatalogueDlg->ResetClick(etLunarEclipse);
            }
            f->Action(action)->Execute();
        });
        apptest::TFieldSweep::Print(steps);
    }
}

} // namespace
