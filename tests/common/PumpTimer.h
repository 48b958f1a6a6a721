// A timer that falls due at once: armed from inside an operation (in one of
// its handlers), it fires at the operation's next message pump, as a
// program's own timer or a queued click would.  Its action runs once per
// arming; what the action raises is kept, not thrown into the pump.
#pragma once

#include <chrono>
#include <exception>
#include <functional>
#include <thread>

#include "platform/gui/ExtCtrls.h"
#include "tests/common/FailureInjection.h"

namespace tectest {

class TPumpTimer {
public:
    TPumpTimer()
    {
        FTimer.SetEnabled(false);
        FTimer.SetInterval(1);
        FTimer.OnTimer = [this](rtl::TObject*) {
            FTimer.SetEnabled(false);
            ++FFired;
            const std::function<void()> action = std::move(FAction);
            FAction = nullptr;
            try {
                if (action) action();
            } catch (...) {
                FRaised = std::current_exception();
            }
        };
    }
    // The timer is due once this returns: the next pump fires it.
    void Arm(std::function<void()> action)
    {
        FAction = std::move(action);
        FTimer.SetEnabled(true);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    void Disarm()
    {
        FTimer.SetEnabled(false);
        FAction = nullptr;
    }
    int Fired() const { return FFired; }
    bool Raised() const { return static_cast<bool>(FRaised); }

private:
    gui::TTimer FTimer{nullptr};
    std::function<void()> FAction;
    int FFired = 0;
    std::exception_ptr FRaised;
};

// Re-entries (RunReentry) from this timer, fired by the operation's pump.
inline TReentrySource FromATimer(TPumpTimer& timer)
{
    return {"a timer in its pump", [&timer](std::function<void()> call) { timer.Arm(std::move(call)); },
            [&timer] { timer.Disarm(); }};
}

} // namespace tectest
