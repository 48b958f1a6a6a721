// The theme binding of the markup buttons: the desktop's theme service,
// loaded like a library at run time and bound once at first use.

#include "htmltext/BtnXPVS.h"

namespace htmltext::BtnXPVS {

namespace {
// Set only once all four functions were found; every call through a pointer below is guarded by
// it, so a missing function is never called.
bool gLoaded = false;
// The handle of the loaded library; 0 whenever gLoaded is false.
gui::HTHEMELIB gLibrary = 0;
gui::PFNOpenThemeData gOpenThemeData = nullptr;
gui::PFNCloseThemeData gCloseThemeData = nullptr;
gui::PFNDrawThemeBackground gDrawThemeBackground = nullptr;
gui::PFNIsThemeActive gIsThemeActive = nullptr;

// Clears the four pointers together, so a failed or released binding never leaves some of them
// set.
void Clear()
{
    gOpenThemeData = nullptr;
    gCloseThemeData = nullptr;
    gDrawThemeBackground = nullptr;
    gIsThemeActive = nullptr;
}
} // namespace

bool ThemeLibraryLoaded() { return gLoaded; }

void BindThemeLibrary()
{
    // A failed load leaves gLoaded false, so each later call tries to load the library again.
    if (gLoaded) return;
    gLibrary = gui::LoadThemeLibrary();
    if (!gLibrary) return;
    gOpenThemeData = reinterpret_cast<gui::PFNOpenThemeData>(gui::FindThemeProc(gLibrary, "OpenThemeData"));
    gCloseThemeData = reinterpret_cast<gui::PFNCloseThemeData>(gui::FindThemeProc(gLibrary, "CloseThemeData"));
    gDrawThemeBackground =
        reinterpret_cast<gui::PFNDrawThemeBackground>(gui::FindThemeProc(gLibrary, "DrawThemeBackground"));
    gIsThemeActive = reinterpret_cast<gui::PFNIsThemeActive>(gui::FindThemeProc(gLibrary, "IsThemeActive"));
    if (!gOpenThemeData || !gCloseThemeData || !gDrawThemeBackground || !gIsThemeActive) {
        // A service without the functions the buttons call: the classic look.
        Clear();
        gui::FreeThemeLibrary(gLibrary);
        gLibrary = 0;
        return;
    }
    gLoaded = true;
}

// Frees the library and clears the pointers; a later BindThemeLibrary or IsThemeActive loads it
// again.
void ReleaseThemeLibrary()
{
    if (!gLoaded) return;
    gui::FreeThemeLibrary(gLibrary);
    gLibrary = 0;
    Clear();
    gLoaded = false;
}

bool IsThemeActive()
{
    BindThemeLibrary();
    return gLoaded && gIsThemeActive();
}

gui::HTHEME OpenThemeData(const gui::TWinControl* window, const std::string& classList)
{
    BindThemeLibrary();
    return gLoaded ? gOpenThemeData(window, classList) : 0;
}

// Unlike IsThemeActive and OpenThemeData, this does not bind the library: it answers false while
// nothing is bound.
bool DrawThemeBackground(gui::HTHEME theme, gui::TCanvas& canvas, int partId, int stateId, const gui::TRect& r)
{
    return gLoaded && gDrawThemeBackground(theme, canvas, partId, stateId, r, nullptr);
}

// Does not bind either; false while the library is not bound.
bool CloseThemeData(gui::HTHEME theme) { return gLoaded && gCloseThemeData(theme); }

} // namespace htmltext::BtnXPVS
