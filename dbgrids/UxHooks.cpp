/*
 * Subclasses a control, or a bare window handle, with a chain of before-hooks and after-hooks
 * around the window procedure it had before. TUxWndProcHook owns a list of TUxHookInfos, one per
 * control or handle. Each one keeps two singly linked entry chains and a stack of cursors, one per
 * nested dispatch, so hooks can be added or deleted while messages are running. When a control is
 * removed or a handle window is destroyed, the hook object leaves the registry and goes to
 * TUxReleaser, which deletes it later from a posted message. TUxWindowHook is a streamable
 * component that registers its two event runners with the global registry whenever it is active,
 * not designing, and has a control.
 */
#include "dbgrids/UxHooks.h"

#include <algorithm>

#include "platform/gui/Forms.h"
#include "platform/gui/Messages.h"
#include "platform/rtl/ComponentStream.h"

namespace dbgrids {

using rtl::TComponentStateItem;

// ------------------------------------------------------------ TUxHookInfos

TUxHookInfos::TUxHookInfos(gui::TControl* control) : FControl(control) {}
TUxHookInfos::TUxHookInfos(gui::HWND handle) : FHandle(handle) {}

TUxHookInfos::~TUxHookInfos()
{
    // Leaves the registry first, so that deleting the registry's list cannot reach this object a
    // second time; then restores the old procedure and frees both chains.
    SetController(nullptr);
    UnHookControl();
    for (auto& first : FFirst)
        while (first) {
            TEntry* next = first->Next;
            delete first;
            first = next;
        }
}

void TUxHookInfos::SetController(TUxWndProcHook* controller)
{
    // Removing from the previous controller's list before adding keeps each hook object in at most
    // one registry list, and in that list only once.
    if (FController) {
        auto& list = FController->FHookInfos;
        list.erase(std::remove(list.begin(), list.end(), this), list.end());
    }
    FController = controller;
    if (FController) FController->FHookInfos.push_back(this);
}

void TUxHookInfos::Add(TUxHookOrder order, const TUxControlHook& hook)
{
    int o = static_cast<int>(order);
    auto* e = new TEntry{hook, nullptr};
    // New hooks go to the tail, so hooks of one order run in registration order. A hook registered
    // twice gets two entries and runs twice.
    if (FLast[o]) FLast[o]->Next = e;
    else FFirst[o] = e;
    FLast[o] = e;
    // Levels whose cursor ran off the end still meet the new hook.
    for (size_t i = 0; i < FStackCount; ++i)
        if (!FStack[i][static_cast<size_t>(o)]) FStack[i][static_cast<size_t>(o)] = e;
    // Safe to repeat: HookControl returns at once when the window is already hooked.
    HookControl();
}

void TUxHookInfos::Delete(TUxHookOrder order, const TUxControlHook& hook)
{
    int o = static_cast<int>(order);
    TEntry* prev = nullptr;
    TEntry* e = FFirst[o];
    // Matches on object and method tag, not on the callable itself, and removes only the first
    // match.
    while (e && !e->Hook.SameMethod(hook)) {
        prev = e;
        e = e->Next;
    }
    if (e) {
        if (prev) prev->Next = e->Next;
        else FFirst[o] = e->Next;
        if (FLast[o] == e) FLast[o] = prev;
        // Running dispatches whose next step is this entry move past it, so none of them calls a
        // freed entry.
        for (size_t i = 0; i < FStackCount; ++i)
            if (FStack[i][static_cast<size_t>(o)] == e) FStack[i][static_cast<size_t>(o)] = e->Next;
        delete e;
    }
    // The window procedure is given back only when both chains are empty.
    if (!FFirst[0] && !FFirst[1]) UnHookControl();
}

void TUxHookInfos::HookControl()
{
    if (FHooked || FControlDestroyed) return;
    if (FControl) {
        // The previous procedure is saved before the replacement, because WindowProc calls it
        // between the two chains.
        FOldWndProc = FControl->WindowProc;
        FControl->WindowProc = THookedProc{this};
    } else {
        FOldWndProc = gui::GetWindowProc(FHandle);
        if (!gui::SetWindowProc(FHandle, THookedProc{this})) return;  // no such window
    }
    FHooked = true;
}

// A control on its way out is left alone: its own destructor may already
// have run, and the registry hears of its removal and lets go then.
void TUxHookInfos::UnHookControl()
{
    if (!FHooked || FControlDestroyed) return;
    if (FControl && FControl->ComponentState().Contains(TComponentStateItem::csDestroying)) return;
    // Puts back the procedure saved by HookControl.
    if (FControl) FControl->WindowProc = FOldWndProc;
    else gui::SetWindowProc(FHandle, FOldWndProc);
    FOldWndProc = nullptr;
    FHooked = false;
}

// A window that got WM_DESTROY may still get messages until it is gone: it
// gets its own procedure back, so that nothing reaches this object once the
// releaser has freed it.
void TUxHookInfos::GiveBackHandleProc()
{
    if (FControl || !FHooked) return;
    std::function<void(TMessage&)> current = gui::GetWindowProc(FHandle);
    // target yields null when the installed procedure is some other callable, so a procedure
    // installed later by someone else is left in place.
    const THookedProc* ours = current.target<THookedProc>();
    if (ours && ours->Self == this) gui::SetWindowProc(FHandle, FOldWndProc);
}

bool TUxHookInfos::RunChain(int order, size_t level, TMessage& msg)
{
    for (;;) {
        TEntry* e = FStack[level][static_cast<size_t>(order)];
        if (!e) return false;
        // The cursor moves on before the call, so a nested dispatch, or a Delete of the running
        // entry, sees the chain already past it.
        FStack[level][static_cast<size_t>(order)] = e->Next;
        TUxControlHook hook = e->Hook;  // the entry may be deleted by the call
        // Returns true either when the message was handled or when the control died during the
        // call; in both cases the caller stops dispatching.
        if (hook.Fn(msg) || FControlDestroyed) return true;
    }
}

void TUxHookInfos::WindowProc(TMessage& msg)
{
    msg.Result = 0;
    if (FControlDestroyed) return;  // no hooks run any more
    // Growth when full: capacity 0 becomes 2, then 6, then 14. Levels are indexed, not pointed to,
    // so a resize during a nested call cannot leave a dangling reference.
    if (FStackCount == FStack.size()) FStack.resize(2 * (FStack.size() + 1));
    size_t level = FStackCount++;
    // The after cursor stays null until the old procedure has returned.
    FStack[level] = {FFirst[0], nullptr};
    // Popped however the dispatch ends; a handle hook lets go of a window
    // told that it is destroyed.
    struct TPop {
        TUxHookInfos* Self;
        uint32_t Msg;
        ~TPop()
        {
            --Self->FStackCount;
            if (!Self->FControl && Msg == gui::WM_DESTROY) Self->ControlDestroyed();
        }
    } pop{this, msg.Msg};
    // A handled before-hook skips both the old procedure and the after-hooks.
    if (RunChain(0, level, msg)) return;
    // Copied so that the callable stays alive even if ControlDestroyed clears FOldWndProc during
    // the call.
    std::function<void(TMessage&)> old = FOldWndProc;
    if (old) old(msg);
    if (FControlDestroyed) return;
    // Starts from the current head, so after-hooks added while the old procedure was running are
    // included.
    FStack[level][1] = FFirst[1];
    RunChain(1, level, msg);
}

void TUxHookInfos::ControlDestroyed()
{
    if (FControlDestroyed) return;
    // Must come before FHooked is cleared, because GiveBackHandleProc does nothing when the object
    // is not hooked.
    GiveBackHandleProc();
    FControlDestroyed = true;
    FOldWndProc = nullptr;
    FHooked = false;
    SetController(nullptr);
    ReleaseLater(this);
}

// ---------------------------------------------------------- TUxWndProcHook

TUxWndProcHook::~TUxWndProcHook()
{
    while (!FHookInfos.empty()) delete FHookInfos.back();
}

TUxHookInfos* TUxWndProcHook::Find(gui::TControl* control) const
{
    for (TUxHookInfos* i : FHookInfos)
        if (i->Control() == control) return i;
    return nullptr;
}

bool TUxWndProcHook::RegisterWndProc(gui::TControl* control, const TUxControlHook& hook, TUxHookOrder order)
{
    // A control that is already being destroyed is refused, because its removal notification may
    // already have gone out.
    if (!control || control->ComponentState().Contains(TComponentStateItem::csDestroying) || !hook) return false;
    TUxHookInfos* infos = Find(control);
    if (!infos) {
        infos = new TUxHookInfos(control);
        infos->SetController(this);
        // The free notification is what lets Notification mark the hook object dead when the
        // control goes.
        control->FreeNotification(this);
    }
    infos->Add(order, hook);
    return true;
}

TUxHookInfos* TUxWndProcHook::Find(gui::HWND handle) const
{
    // Only handle hooks are matched here, so a control and a handle hook never share a hook
    // object.
    for (TUxHookInfos* i : FHookInfos)
        if (!i->Control() && i->Handle() == handle) return i;
    return nullptr;
}

bool TUxWndProcHook::RegisterWndProc(gui::HWND handle, const TUxControlHook& hook, TUxHookOrder order)
{
    // A handle hook asks for no free notification; it ends when its window receives WM_DESTROY.
    if (!handle || !hook) return false;
    TUxHookInfos* infos = Find(handle);
    if (!infos) {
        infos = new TUxHookInfos(handle);
        infos->SetController(this);
    }
    infos->Add(order, hook);
    return true;
}

bool TUxWndProcHook::UnRegisterWndProc(gui::TControl* control, const TUxControlHook& hook, TUxHookOrder order)
{
    if (!hook || FHookInfos.empty() || !control) return false;
    TUxHookInfos* infos = Find(control);
    if (infos) infos->Delete(order, hook);
    // True whenever a hook object exists for the control, whether or not the hook itself was found
    // in it.
    return infos != nullptr;
}

bool TUxWndProcHook::UnRegisterWndProc(gui::HWND handle, const TUxControlHook& hook, TUxHookOrder order)
{
    if (!hook || FHookInfos.empty()) return false;
    TUxHookInfos* infos = Find(handle);
    if (infos) infos->Delete(order, hook);
    return infos != nullptr;
}

void TUxWndProcHook::Notification(rtl::TComponent* component, rtl::TOperation operation)
{
    rtl::TComponent::Notification(component, operation);
    if (operation != rtl::TOperation::opRemove) return;
    // Iterates over a copy, because ControlDestroyed removes entries from FHookInfos.
    for (TUxHookInfos* i : std::vector<TUxHookInfos*>(FHookInfos))
        if (static_cast<rtl::TComponent*>(i->Control()) == component) i->ControlDestroyed();
}

namespace {

TUxWndProcHook* gRegistry = nullptr;
TUxReleaser* gReleaser = nullptr;

// The unit's finalisation at the end of the program.  It is made after the
// platform's window table, so that it runs while that table still exists
// (the releaser's window and the hooked windows are let go in it).
struct TUxHooksFinalization {
    ~TUxHooksFinalization() { FinalizeUxHooks(); }
};

void EnsureFinalization()
{
    // This call is made before the local static is constructed. Statics are destroyed in reverse
    // order of construction, so the finalisation runs before anything this call constructed is
    // destroyed.
    gui::GetWindowProc(0);
    static TUxHooksFinalization finalization;
}

} // namespace

TUxWndProcHook& GlobalWndProcHook()
{
    if (!gRegistry) {
        EnsureFinalization();
        gRegistry = new TUxWndProcHook(nullptr);
    }
    return *gRegistry;
}

void FinalizeUxHooks()
{
    // The releaser goes first. Its waiting objects have already left the registry through
    // SetController(nullptr), so deleting the registry afterwards cannot delete them a second
    // time.
    delete gReleaser;  // with the objects still waiting
    gReleaser = nullptr;
    delete gRegistry;
    gRegistry = nullptr;
}

// -------------------------------------------------------------- releaser

TUxReleaser& TUxReleaser::Instance()
{
    if (!gReleaser) {
        EnsureFinalization();
        gReleaser = new TUxReleaser();
    }
    return *gReleaser;
}

TUxReleaser::~TUxReleaser()
{
    // Objects are freed in the order they were released, and each is taken off the list before its
    // deletion.
    while (!FReleasing.empty()) {
        rtl::TObject* o = FReleasing.front();
        FReleasing.erase(FReleasing.begin());
        delete o;
    }
    if (FHandle) gui::DeallocateHWnd(FHandle);
}

void TUxReleaser::Release(rtl::TObject* object)
{
    // A second release of a pointer that is still waiting is ignored, so it is deleted only once.
    if (!object || std::find(FReleasing.begin(), FReleasing.end(), object) != FReleasing.end()) return;
    FReleasing.push_back(object);
    if (!FHandle) FHandle = gui::AllocateHWnd([this](TMessage& m) { WndProc(m); });
    // The object travels in WParam. WndProc deletes it only if it is still listed, so if the
    // destructor already freed it, the later message does nothing.
    gui::PostMessage(FHandle, gui::CM_RELEASE, reinterpret_cast<gui::WPARAM>(object));
}

void TUxReleaser::WndProc(TMessage& msg)
{
    if (msg.Msg != gui::CM_RELEASE) return;
    auto* object = reinterpret_cast<rtl::TObject*>(msg.WParam);
    auto it = std::find(FReleasing.begin(), FReleasing.end(), object);
    if (it == FReleasing.end()) return;
    FReleasing.erase(it);
    try {
        delete object;
    } catch (...) {
        // An exception from a destructor is passed to the application's handler, so it does not
        // escape the window procedure.
        if (gui::Application) gui::Application->HandleException(nullptr);
    }
}

void ReleaseLater(rtl::TObject* object)
{
    TUxReleaser::Instance().Release(object);
}

// ------------------------------------------------------------ TUxWindowHook

RTL_PUBLISHED(TUxWindowHook)
{
    // Active defaults to true, so a newly created hook registers as soon as it has a control and
    // an event handler.
    c.Property("Active", &TUxWindowHook::Active, &TUxWindowHook::SetActive).Default(true);
    c.Property("Control", &TUxWindowHook::Control, &TUxWindowHook::SetControl)
        .Stored(&TUxWindowHook::IsControlStored);
    // Through the setters: assigning a handler registers its runner.
    c.Event("BeforeMessage", &TUxWindowHook::BeforeMessage, &TUxWindowHook::SetBeforeMessage);
    c.Event("AfterMessage", &TUxWindowHook::AfterMessage, &TUxWindowHook::SetAfterMessage);
}

// The hook lets its control go also when its own owner leaves (Notification).
TUxWindowHook::TUxWindowHook(rtl::TComponent* owner) : rtl::TComponent(owner) { HearOwnerNotifications(); }

TUxWindowHook::~TUxWindowHook()
{
    // Unregisters while FControl still names the control the runners were registered on.
    SetActive(false);
    if (FControl) FControl->RemoveFreeNotification(this);
    FControl = nullptr;
}

bool TUxWindowHook::Designing() const
{
    return ComponentState().Contains(TComponentStateItem::csDesigning);
}

bool TUxWindowHook::RunBeforeMessage(TMessage& msg)
{
    bool handled = false;
    // handled starts false, so an event that leaves it untouched lets the dispatch go on.
    if (FBeforeMessage) FBeforeMessage(this, msg, handled);
    return handled;
}

bool TUxWindowHook::RunAfterMessage(TMessage& msg)
{
    bool handled = false;
    if (FAfterMessage) FAfterMessage(this, msg, handled);
    return handled;
}

void TUxWindowHook::Register(bool on)
{
    // The hooks are built anew on every call; because SameMethod compares only the object and the
    // method tag, unregistering still finds the ones registered earlier. With no control, the
    // registry refuses both calls.
    auto after = MakeUxHook<&TUxWindowHook::RunAfterMessage>(this);
    auto before = MakeUxHook<&TUxWindowHook::RunBeforeMessage>(this);
    auto& reg = GlobalWndProcHook();
    if (on) {
        if (FAfterMessage) reg.RegisterWndProc(FControl, after, TUxHookOrder::hoAfterMsg);
        if (FBeforeMessage) reg.RegisterWndProc(FControl, before, TUxHookOrder::hoBeforeMsg);
    } else {
        if (FAfterMessage) reg.UnRegisterWndProc(FControl, after, TUxHookOrder::hoAfterMsg);
        if (FBeforeMessage) reg.UnRegisterWndProc(FControl, before, TUxHookOrder::hoBeforeMsg);
    }
}

void TUxWindowHook::SetActive(bool value)
{
    if (FActive == value) return;
    FActive = value;
    // At design time only the flag changes, so messages are never hooked inside the designer.
    if (!Designing()) Register(value);
}

void TUxWindowHook::SetBeforeMessage(TUxHookMessageEvent event)
{
    // Registration changes only when the event goes from empty to set or from set to empty.
    // Replacing one handler with another keeps the existing registration, because the runner calls
    // whichever handler is current.
    bool had = static_cast<bool>(FBeforeMessage), has = static_cast<bool>(event);
    auto hook = MakeUxHook<&TUxWindowHook::RunBeforeMessage>(this);
    if (FActive && !Designing() && had && !has) GlobalWndProcHook().UnRegisterWndProc(FControl, hook, TUxHookOrder::hoBeforeMsg);
    FBeforeMessage = std::move(event);
    if (FActive && !Designing() && !had && has) GlobalWndProcHook().RegisterWndProc(FControl, hook, TUxHookOrder::hoBeforeMsg);
}

void TUxWindowHook::SetAfterMessage(TUxHookMessageEvent event)
{
    bool had = static_cast<bool>(FAfterMessage), has = static_cast<bool>(event);
    auto hook = MakeUxHook<&TUxWindowHook::RunAfterMessage>(this);
    if (FActive && !Designing() && had && !has) GlobalWndProcHook().UnRegisterWndProc(FControl, hook, TUxHookOrder::hoAfterMsg);
    FAfterMessage = std::move(event);
    if (FActive && !Designing() && !had && has) GlobalWndProcHook().RegisterWndProc(FControl, hook, TUxHookOrder::hoAfterMsg);
}

void TUxWindowHook::SetControl(gui::TControl* value)
{
    if (value == FControl) return;
    bool wasActive = FActive;
    // Deactivating first makes the unregistration use the old control; SetActive(wasActive) then
    // registers on the new one.
    SetActive(false);
    if (FControl) FControl->RemoveFreeNotification(this);
    // A control that is already being destroyed is refused: the hook ends with no control and
    // stays inactive.
    if (value && value->ComponentState().Contains(TComponentStateItem::csDestroying)) {
        FControl = nullptr;
        return;
    }
    FControl = value;
    if (FControl) FControl->FreeNotification(this);
    SetActive(wasActive);
}

bool TUxWindowHook::HooksOwnerForm() const
{
    // True only when the watched control is the hook's own owner and that owner is a form.
    return FControl && static_cast<rtl::TComponent*>(FControl) == GetOwner() &&
           dynamic_cast<gui::TCustomForm*>(GetOwner()) != nullptr;
}

bool TUxWindowHook::IsControlStored() const
{
    return !HooksOwnerForm();
}

void TUxWindowHook::DefineProperties(rtl::TFiler& filer)
{
    rtl::TComponent::DefineProperties(filer);
    filer.DefineProperty(
        "IsForm",
        [this](rtl::TReader& r) {
            if (!r.ReadBoolean()) return;
            if (auto* form = dynamic_cast<gui::TCustomForm*>(GetOwner())) SetControl(form);
        },
        [this](rtl::TWriter& w) { w.WriteBoolean(HooksOwnerForm()); }, HooksOwnerForm());
}

void TUxWindowHook::Notification(rtl::TComponent* component, rtl::TOperation operation)
{
    rtl::TComponent::Notification(component, operation);
    // With no owner, any removal notification clears the control.
    if (operation == rtl::TOperation::opRemove &&
        (static_cast<rtl::TComponent*>(FControl) == component || component == GetOwner() || !GetOwner()))
        SetControl(nullptr);  // unregisters; Active stays for the next control
}

} // namespace dbgrids
