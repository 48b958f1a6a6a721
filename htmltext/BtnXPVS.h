// Binding of the desktop's theme service for the markup buttons: loaded at
// first use; without the service IsThemeActive answers false and the themed
// look falls back to the classic one.
#pragma once

namespace htmltext::BtnXPVS {

// True once the theme library was loaded.
bool ThemeLibraryLoaded();
// Loads the library and binds its functions; does nothing when loaded.
void BindThemeLibrary();
void ReleaseThemeLibrary();
// Whether a visual theme is active (false without the library); binds the
// library first when it is not bound yet.
bool IsThemeActive();

} // namespace htmltext::BtnXPVS
