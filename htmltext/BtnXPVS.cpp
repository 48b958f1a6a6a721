// The theme binding of the markup buttons: the desktop's theme service,
// loaded like a library at run time and bound once at first use.

#include "htmltext/BtnXPVS.h"

#include "platform/gui/Themes.h"

namespace htmltext::BtnXPVS {

namespace {
bool gLoaded = false;
gui::HTHEMELIB gLibrary = 0;
gui::PFNIsThemeActive gIsThemeActive = nullptr;
} // namespace

bool ThemeLibraryLoaded() { return gLoaded; }

void BindThemeLibrary()
{
    if (gLoaded) return;
    gLibrary = gui::LoadThemeLibrary();
    if (!gLibrary) return;
    gIsThemeActive = reinterpret_cast<gui::PFNIsThemeActive>(gui::FindThemeProc(gLibrary, "IsThemeActive"));
    if (!gIsThemeActive) {
        gui::FreeThemeLibrary(gLibrary);
        gLibrary = 0;
        return;
    }
    gLoaded = true;
}

void ReleaseThemeLibrary()
{
    if (!gLoaded) return;
    gui::FreeThemeLibrary(gLibrary);
    gLibrary = 0;
    gIsThemeActive = nullptr;
    gLoaded = false;
}

bool IsThemeActive()
{
    BindThemeLibrary();
    return gLoaded && gIsThemeActive();
}

} // namespace htmltext::BtnXPVS
