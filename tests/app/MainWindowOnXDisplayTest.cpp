// The main window on an X display with a window manager: there the window
// manager, not the program, gives the window its maximised size after it
// is shown, and the screen shows what the display composes.  Run through
// run_on_x_display.sh, which starts the display and names it in
// TEC_X_DISPLAY; skipped without it.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <thread>
#include <tuple>

#include "HangGuard.h"
#include "MainWindowFixture.h"
#include "ShippedProgramFixture.h"
#include "app/ProgramStart.h"
#include "app/SEMain.h"
#include "app/SEMainStates.h"
#include "app/SEPaths.h"
#include "platform/gui/Dialogs.h"
#include "platform/gui/WindowPixels.h"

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

// Pixels of the top rows of the control's screen picture that differ from
// the control's own painting.
int DifferingPixels(gui::TWinControl* control, int rows)
{
    auto seen = gui::GrabScreenImage(control);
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
    gui::TPicture picture;
    picture.SetGraphic(gui::GrabScreenImage(f).get());
    std::filesystem::create_directories(apptest::Shots);
    picture.SaveToFile((apptest::Shots / "x-display-start-with-locations-panel.png").string());
    EXPECT_TRUE(whole) << differ << " of the panel's top pixels differ from its own painting";
}

} // namespace
