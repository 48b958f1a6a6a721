// The error path of destruction, and how a component tells that a caller's
// handler freed it.
//
// A component's destructor may reach a caller's event: a sibling is
// re-aligned (OnResize), a page is shown in place of a freed one, the form
// fires OnDestroy, a component that asked to hear of it is told.  A
// destructor cannot let a raise out (the program would end), so such a step
// runs in CallOutWhileDestroying: a raise goes to the handler set with
// SetDestructionErrorHandler (the application's exception handler, as for a
// raise from a window message) and the destruction goes on.
//
// A component that calls out and goes on using itself afterwards holds a
// TFreeWatch across the call: a caller's handler may free it (close a panel
// and remove it from its group, delete a sheet in its own close event).
#pragma once

#include <functional>
#include <utility>

#include "platform/rtl/Classes.h"

namespace rtl {

// Sets where a raise from a destruction step goes; an empty handler drops it.
void SetDestructionErrorHandler(std::function<void(TObject* sender)> handler);

// Hands the exception being handled to the destruction error handler; a
// raise of that handler itself is dropped.  Call it inside a catch block.
void HandOnDestructionError(TObject* sender) noexcept;

// Runs one step of a destruction that may call out; a raise goes to the
// destruction error handler.
template <class F>
void CallOutWhileDestroying(TObject* sender, F&& step) noexcept
{
    try {
        std::forward<F>(step)();
    } catch (...) {
        HandOnDestructionError(sender);
    }
}

// Watches one component across a call out: Gone() once it is freed or on
// its way out (csDestroying set on it or, through its owner, by the owner's
// destruction).
class TFreeWatch : public TComponent {
public:
    explicit TFreeWatch(TComponent* watched) : TComponent(nullptr), FWatched(watched)
    {
        if (FWatched) FWatched->FreeNotification(this);
    }
    ~TFreeWatch() override
    {
        if (FWatched) FWatched->RemoveFreeNotification(this);
    }
    bool Gone() const { return !FWatched || FWatched->IsDestroying(); }
    // Freed already (a component on its way out is not yet freed).
    bool Freed() const { return !FWatched; }
    TComponent* Watched() const { return FWatched; }

protected:
    void Notification(TComponent* component, TOperation operation) override
    {
        if (operation == TOperation::opRemove && component == FWatched) FWatched = nullptr;
        TComponent::Notification(component, operation);
    }

private:
    TComponent* FWatched;
};

} // namespace rtl
