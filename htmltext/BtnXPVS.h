// Binding of the desktop's theme service for the markup buttons: loaded at
// first use; without the service IsThemeActive answers false and the themed
// look falls back to the classic one.
#pragma once

#include <string>

#include "platform/gui/Themes.h"

namespace htmltext::BtnXPVS {

// True once the theme library was loaded.
bool ThemeLibraryLoaded();
// Loads the library and binds its functions; does nothing when loaded.
void BindThemeLibrary();
void ReleaseThemeLibrary();
// Whether a visual theme is active (false without the library); binds the
// library first when it is not bound yet.
bool IsThemeActive();
// The theme parts the buttons draw; 0 / false without the library.
gui::HTHEME OpenThemeData(const gui::TWinControl* window, const std::string& classList);
bool DrawThemeBackground(gui::HTHEME theme, gui::TCanvas& canvas, int partId, int stateId, const gui::TRect& r);
bool CloseThemeData(gui::HTHEME theme);

} // namespace htmltext::BtnXPVS
