// The window menu of a form: the menu the window manager opens from the
// title bar, with its Size, Minimize and Maximize commands, each enabled or
// grayed.  On this desktop the window manager owns that menu and builds it
// from the window's hints, so the form's menu state is told to it as hints:
// Size grayed fixes the window's size, Minimize and Maximize grayed take
// their title-bar buttons (and menu entries) away.
//
// The one rule: the state is made afresh each time the form applies its
// window flags or size limits (when it is shown, when BorderStyle or
// BorderIcons change, UpdateSizeLimits): first what the border allows, then
// the form's window procedure gets WM_INITMENUPOPUP (WParam: the menu, high
// word of LParam not 0: the window menu) and may gray more; the result goes
// to the window manager.
//
//   void TFixedForm::WndProc(TMessage& m) {
//       TForm::WndProc(m);
//       if (m.Msg == WM_INITMENUPOPUP && m.LParamHi() != 0)
//           EnableMenuItem(reinterpret_cast<HMENU>(m.WParam), SC_SIZE, MF_BYCOMMAND | MF_GRAYED);
//   }
//   GetMenuState(GetSystemMenu(form), SC_SIZE, MF_BYCOMMAND);   // MF_GRAYED
#pragma once

#include <cstdint>

#include "platform/gui/Forms.h"

namespace gui {

// Menu item flags (EnableMenuItem, GetMenuState); only commands are
// addressed (MF_BYCOMMAND).
enum : uint32_t { MF_BYCOMMAND = 0x0, MF_ENABLED = 0x0, MF_GRAYED = 0x1, MF_DISABLED = 0x2 };
// What EnableMenuItem and GetMenuState answer for a command the menu lacks.
constexpr uint32_t kNoMenuItem = 0xFFFFFFFF;

// The state of a form's window menu: SC_SIZE, SC_MINIMIZE, SC_MAXIMIZE.
class TWindowMenu {
public:
    // The previous state (MF_ENABLED, MF_GRAYED, MF_DISABLED or both), or
    // kNoMenuItem when the menu has no such command.
    uint32_t Enable(uint32_t command, uint32_t flags);
    uint32_t State(uint32_t command) const;
    // Grayed or disabled: the window manager does not offer it.
    bool Grayed(uint32_t command) const { return State(command) != MF_ENABLED && State(command) != kNoMenuItem; }

private:
    uint32_t* Slot(uint32_t command);
    uint32_t FSize = MF_ENABLED, FMinimize = MF_ENABLED, FMaximize = MF_ENABLED;
};
using HMENU = TWindowMenu*;

// The form's window menu (valid while the form lives).
HMENU GetSystemMenu(TCustomForm* form);
uint32_t EnableMenuItem(HMENU menu, uint32_t command, uint32_t flags);
uint32_t GetMenuState(HMENU menu, uint32_t command, uint32_t flags);

// What the form's window tells the window manager now: its size limits
// (outer sizes), title-bar buttons and whether it takes the focus (not
// when the form refuses activation by a click).
struct TWindowFrameHints {
    TPoint MinSize, MaxSize;
    bool MinimizeButton = false, MaximizeButton = false;
    bool TakesFocus = true;
    bool FixedSize() const { return MinSize == MaxSize; }
};
TWindowFrameHints GetWindowFrameHints(const TCustomForm* form);

} // namespace gui
