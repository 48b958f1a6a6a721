// The state of a form's window menu (the form applies it in Forms.cpp).
#include "platform/gui/WindowMenu.h"

#include "platform/gui/Messages.h"

namespace gui {

uint32_t* TWindowMenu::Slot(uint32_t command)
{
    // Only these three commands have state; any other gives nullptr, reported as kNoMenuItem.
    switch (command) {
    case SC_SIZE: return &FSize;
    case SC_MINIMIZE: return &FMinimize;
    case SC_MAXIMIZE: return &FMaximize;
    default: return nullptr;
    }
}

uint32_t TWindowMenu::Enable(uint32_t command, uint32_t flags)
{
    uint32_t* slot = Slot(command);
    if (!slot) return kNoMenuItem;
    const uint32_t old = *slot;
    *slot = flags & (MF_GRAYED | MF_DISABLED);
    return old;
}

uint32_t TWindowMenu::State(uint32_t command) const
{
    // Slot only hands out a pointer, and State only reads through it.
    const uint32_t* slot = const_cast<TWindowMenu*>(this)->Slot(command);
    return slot ? *slot : kNoMenuItem;
}

uint32_t EnableMenuItem(HMENU menu, uint32_t command, uint32_t flags)
{
    return menu ? menu->Enable(command, flags) : kNoMenuItem;
}

uint32_t GetMenuState(HMENU menu, uint32_t command, uint32_t)
{
    return menu ? menu->State(command) : kNoMenuItem;
}

} // namespace gui
