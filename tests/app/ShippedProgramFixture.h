// The program from its start to its end in a scratch home, with the shipped
// configuration as the starting point; a test changes Config, then starts.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "MainWindowFixture.h"
#include "app/ProgramStart.h"
#include "app/SEMain.h"
#include "app/SEMainStates.h"
#include "app/SEPaths.h"
#include "platform/gui/Dialogs.h"

namespace apptest {

class ShippedProgram : public HomeFixture {
protected:
    // Makes the application object and reads the shipped configuration
    // into Config; a test that must set up the environment first does so
    // before calling it.
    void LoadShipped()
    {
        gui::SetDialogService(std::make_unique<gui::TScriptedDialogService>());
        TPathsSetup setup;
        setup.ExecutableFile = std::string(TEC_RUNTIME_DIR) + "/tolmira-eclipse";
        InitPaths(setup);
        gui::Application->Initialize();
        TObserverDataList list("SE");
        ASSERT_TRUE(ReadSettings(ProgramPath + "tec.ini", true, Config, list).Ok);
    }
    void TearDown() override
    {
        if (Windows.Main) EndProgram(Windows);
        gui::SetDialogService(nullptr);
        HomeFixture::TearDown();
    }
    // Writes Config with the places and starts the program; its window is
    // shown, no message handled yet.
    void StartShown(const TObserverDataList& places, const std::vector<std::string>& arguments = {})
    {
        WriteSettings(ConfigFile, true, Config, places);
        Windows = StartProgram(arguments, std::chrono::milliseconds(0));
        Windows.Main->Show();
    }
    // The idle work without handling messages first (the computation
    // handles them itself while it runs).
    void ComputeAtFirstIdle()
    {
        for (int i = 0; i < 10 && Windows.Main->Status() == stNeedCalculation; ++i) {
            bool done = false;
            gui::Application->DoIdle(done);
        }
    }

    // Findlay and Dallas, both under the 2024 Apr 08 path.
    static void AddTwoPlaces(TObserverDataList& places)
    {
        constexpr long double Deg = 3.14159265358979323846L / 180;
        for (const auto& [name, lat, lon] : {std::tuple{"Findlay (USA)", 41.0341, -83.6523},
                                             std::tuple{"Dallas (USA)", 32.7831, -96.8067}}) {
            auto* o = new TObserverData;
            o->SetPlace(name);
            o->SetGeoLatitude(lat * Deg);
            o->SetGeoLongitude(-lon * Deg);
            places.Add(o);
        }
    }

    TSettings Config;
    TProgramWindows Windows;
};

} // namespace apptest
