// Keeping a component through its owner's destruction while one of its
// long operations runs.
//
// A report run or a print job lets window messages through (so that the
// program stays alive and Cancel can be clicked).  A handler there may
// release the window that owns the component: freeing the component then
// would free the objects the operation is walking, deep inside it.  Held,
// the component is let go by its owner instead (taken out of its list, not
// freed); the operation sees its owner gone (a TFreeWatch on it), stops by
// its own cancel path, and the outermost hold frees the component when the
// operation's scope ends.  Nothing may touch the component after that.
#pragma once

#include "platform/rtl/Classes.h"
#include "platform/rtl/Destruction.h"

namespace rtl {

// Held components, counted (an operation may run another inside it).
void HoldThroughOwner(TComponent* component);
// One hold less; true when that was the last one and the owner let the
// component go meanwhile (the caller frees it).
bool EndHoldThroughOwner(TComponent* component) noexcept;
bool IsHeldThroughOwner(const TComponent* component);
// Called by an owner's destruction for a held component it lets go.
void MarkLetGoByOwner(const TComponent* component);
// True for a held component whose owner let it go: its operation stops.
bool IsLetGoByOwner(const TComponent* component);

class TOwnerHold {
public:
    explicit TOwnerHold(TComponent* component)
        : FComponent(component), FHadOwner(component->Owner() != nullptr), FOwner(component->Owner())
    {
        HoldThroughOwner(component);
    }
    TOwnerHold(const TOwnerHold&) = delete;
    TOwnerHold& operator=(const TOwnerHold&) = delete;
    ~TOwnerHold()
    {
        if (EndHoldThroughOwner(FComponent)) delete FComponent;
    }
    // True once the owner the component had when the hold began is freed or
    // on its way out.
    bool OwnerGone() const { return FHadOwner && FOwner.Gone(); }

private:
    TComponent* FComponent;
    bool FHadOwner;
    TFreeWatch FOwner;
};

} // namespace rtl
