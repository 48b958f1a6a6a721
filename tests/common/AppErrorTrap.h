// Faults raised inside a window message (a paint, a click, a key) do not
// come back to the caller: the message loop gives them to the application's
// exception handler.  The trap stands in for that handler while it lives and
// tells whether an injected fault reached it.
#pragma once

#include <string>
#include <utility>

#include "platform/gui/Forms.h"

namespace tectest {

struct TAppErrorTrap {
    bool Injected = false;
    int Others = 0;
    gui::TExceptionEvent Saved = gui::Application->OnException;
    TAppErrorTrap()
    {
        gui::Application->OnException = [this](rtl::TObject*, const std::exception& e) {
            if (std::string(e.what()).rfind("injected fault", 0) == 0) Injected = true;
            else ++Others;
        };
    }
    ~TAppErrorTrap() { gui::Application->OnException = Saved; }
    TAppErrorTrap(const TAppErrorTrap&) = delete;
    TAppErrorTrap& operator=(const TAppErrorTrap&) = delete;
    // Whether an injected fault arrived since the last call.
    bool Take() { return std::exchange(Injected, false); }
};

} // namespace tectest
