// The theme binding over the platform's theme service: loading rules, the
// themed test and the colour scheme.

#include <gtest/gtest.h>

#include "ControlsFixture.h"
#include "controls/ThemeBinding.h"
#include "platform/rtl/Exceptions.h"

using namespace controls;
using controls_test::CleanSystem;

// Each case sets whether the theme service is installed, whether a theme is active and the
// colour-scheme name, then loads a fresh "ACXPVS" binding. Loaded follows only the installed flag,
// while ThemeActive also needs an active theme. The scheme answers 1, 2 or 3 for NormalColor,
// HomeStead and Metallic, and 0 for any other name or an inactive theme. The "normalcolor" row
// shows that the name match is case-sensitive.
TEST(ThemeBinding, ThemedTestAndColourSchemeFollowTheService)
{
    struct Case {
        bool installed, active;
        const char* scheme;
        bool loaded, themed;
        int colourScheme;
    };
    const Case cases[] = {
        {false, false, "NormalColor", false, false, 0},
        {true, false, "NormalColor", true, false, 0},
        {true, true, "NormalColor", true, true, 1},
        {true, true, "HomeStead", true, true, 2},
        {true, true, "Metallic", true, true, 3},
        {true, true, "Royale", true, true, 0},
        {true, true, "normalcolor", true, true, 0},
    };
    for (const Case& c : cases) {
        // Built inside the loop, so each case gets its own CleanSystem.
        CleanSystem clean;
        gui::SetThemeServiceInstalled(c.installed);
        gui::SetThemeActive(c.active);
        gui::SetThemeColorScheme(c.scheme);
        TThemeBinding b("ACXPVS");
        b.Load();
        SCOPED_TRACE(c.scheme);
        EXPECT_EQ(b.Loaded(), c.loaded);
        EXPECT_EQ(b.ThemeActive(), c.themed);
        EXPECT_EQ(CurrentXPColorScheme(), c.colourScheme);
        // A binding that did not load keeps every resolved function pointer null.
        if (!c.loaded) {
            EXPECT_EQ(b.OpenThemeData, nullptr);
            EXPECT_EQ(b.CloseThemeData, nullptr);
            EXPECT_EQ(b.DrawThemeBackground, nullptr);
            EXPECT_EQ(b.IsThemeActive, nullptr);
        }
    }
}

// The colour scheme depends on the system version. At 5.0 IsXPOrLater is false and the scheme is 0
// whatever the theme. At 5.1 the clean system's default scheme answers 1.
TEST(ThemeBinding, BeforeXPThereIsNoColourScheme)
{
    CleanSystem clean;
    sys::SetSystemInfo({5, 0, 5, false});
    EXPECT_FALSE(IsXPOrLater());
    EXPECT_EQ(CurrentXPColorScheme(), 0);
    sys::SetSystemInfo({5, 1, 6, false});
    EXPECT_TRUE(IsXPOrLater());
    EXPECT_EQ(CurrentXPColorScheme(), 1);
}

// A second Load neither takes another library reference nor changes the resolved pointers.
// ThemeActive asks the service on each call instead of keeping the value seen at load. Destroying
// the bindings at the end of the block brings the reference count back to where it started.
TEST(ThemeBinding, LoadsOnceAndAsksForTheThemeAtEveryCall)
{
    CleanSystem clean;
    const int before = gui::ThemeLibraryRefCount();
    {
        TThemeBinding b("APXPVS");
        b.Load();
        auto open = b.OpenThemeData;
        b.Load();
        EXPECT_EQ(gui::ThemeLibraryRefCount(), before + 1);
        EXPECT_EQ(b.OpenThemeData, open);
        EXPECT_TRUE(b.ThemeActive());
        gui::SetThemeActive(false);
        EXPECT_FALSE(b.ThemeActive());
        gui::SetThemeActive(true);
        EXPECT_TRUE(b.ThemeActive());
        // A failed load is never retried by the service coming back.
        gui::SetThemeServiceInstalled(false);
        // This binding loads while the service is missing. Reinstalling the service afterwards
        // leaves it unloaded.
        TThemeBinding missing("AEBXPVS");
        missing.Load();
        gui::SetThemeServiceInstalled(true);
        EXPECT_FALSE(missing.Loaded());
        EXPECT_FALSE(missing.ThemeActive());
    }
    EXPECT_EQ(gui::ThemeLibraryRefCount(), before);
    // The five families each hold their own handle.
    EXPECT_TRUE(ACXPVS().Loaded());
    EXPECT_NE(&ACXPVS(), &APXPVS());
}

// A service that lacks a function the binding resolves: the load fails
// with an error naming the unit and the function, and leaves nothing held.
// The colour-scheme query answers 0 and gives its handle back.
TEST(ThemeBinding, MissingFunctionFailsTheLoadAndHoldsNothing)
{
    CleanSystem clean;
    const int before = gui::ThemeLibraryRefCount();
    // Each listed function, when missing, makes Load throw an rtl::Exception whose message holds
    // both the unit name and the function name. The binding stays unloaded, its pointers stay null
    // and no library reference is kept.
    for (const char* name : {"OpenThemeData", "DrawThemeBackground", "IsThemeActive"}) {
        SCOPED_TRACE(name);
        gui::SetThemeProcMissing(name);
        TThemeBinding b("APXPVS");
        try {
            b.Load();
            ADD_FAILURE() << "no error";
        } catch (const rtl::Exception& e) {
            const std::string text = e.Message();
            EXPECT_NE(text.find("APXPVS"), std::string::npos) << text;
            EXPECT_NE(text.find(name), std::string::npos) << text;
        }
        EXPECT_FALSE(b.Loaded());
        EXPECT_FALSE(b.ThemeActive());
        EXPECT_EQ(b.OpenThemeData, nullptr);
        EXPECT_EQ(b.DrawThemeBackground, nullptr);
        EXPECT_EQ(gui::ThemeLibraryRefCount(), before);
    }
    // When either listed function is missing, the scheme query answers 0 and the reference count
    // is unchanged.
    for (const char* name : {"IsThemeActive", "GetCurrentThemeName"}) {
        gui::SetThemeProcMissing(name);
        EXPECT_EQ(CurrentXPColorScheme(), 0) << name;
        EXPECT_EQ(gui::ThemeLibraryRefCount(), before) << name;
    }
    gui::SetThemeProcMissing("");
    EXPECT_EQ(CurrentXPColorScheme(), 1);
}

// Different parts and states of one class draw different pixels. The "tooltip" class opens no
// theme, and with the theme inactive even "combobox" opens none.
TEST(ThemeService, PartsDrawDifferentlyByStateAndClass)
{
    CleanSystem clean;
    // The lambda opens the class, paints the whole 24 x 20 bitmap, closes the theme and turns
    // every pixel into one comma-separated string, so two drawings compare as strings.
    auto draw = [](const char* cls, int part, int state) {
        gui::TBitmap b(24, 20);
        gui::HTHEME t = gui::OpenThemeData(nullptr, cls);
        EXPECT_NE(t, 0u) << cls;
        EXPECT_TRUE(gui::DrawThemeBackground(t, *b.Canvas(), part, state, gui::TRect{0, 0, 24, 20}, nullptr));
        gui::CloseThemeData(t);
        std::string px;
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 24; ++x) px += std::to_string(b.Canvas()->Pixels(x, y)) + ",";
        return px;
    };
    EXPECT_NE(draw("combobox", 1, 1), draw("combobox", 1, 4));
    EXPECT_NE(draw("spin", 1, 1), draw("spin", 2, 1));
    EXPECT_NE(draw("button", 3, 1), draw("button", 3, 5));
    EXPECT_EQ(gui::OpenThemeData(nullptr, "tooltip"), 0u);
    gui::SetThemeActive(false);
    EXPECT_EQ(gui::OpenThemeData(nullptr, "combobox"), 0u);
}
