/*
 * Implements the object model's bookkeeping: process-wide handle and held-bytes tables, the
 * TObject and TPersistent basics, and the TComponent owner tree with its name index, listener
 * chain and paired free notifications. ObjectHandle, HandleToObject and LiveObject share one
 * locked table that ReleaseObjectHandle updates from the destructors. A TComponent destructor
 * releases its handle, marks its tree as destroying, tells its paired components, frees its owned
 * components and finally detaches from its owner. Components held through their owner
 * (HoldThroughOwner) are skipped when the owner frees its components, and are marked as let go
 * instead of deleted. The file also keeps the global component list and the hook that destructors
 * report errors to.
 */
#include "platform/rtl/Classes.h"

#include <cxxabi.h>

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <iterator>
#include <mutex>
#include <typeinfo>
#include <unordered_map>
#include <unordered_set>

#include "platform/rtl/Destruction.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/HeldBytes.h"
#include "platform/rtl/HeldObjects.h"
#include "platform/rtl/OwnerHold.h"
#include "platform/rtl/ScopeGuard.h"
#include "platform/rtl/Strings.h"

namespace rtl {

// --- object handles -------------------------------------------------------

namespace {

// One table under one mutex: handle to object, addresses freed after getting a handle, and byte
// charges of live handled objects.
struct HandleTable {
    std::mutex Lock;
    std::unordered_map<int32_t, TObject*> Objects;
    // The addresses of objects freed after they got a handle, until an
    // object at the same address gets one.
    std::unordered_set<const TObject*> Freed;
    // The bytes charged to live objects with a handle.
    struct Charge {
        // The byte count given by the last ChargeHeldBytes, returned by ChargedHeldBytes.
        std::size_t Bytes = 0;
        THeldShare Share;
        std::unordered_map<std::string, THeldShare> Parts;
    };
    std::unordered_map<const TObject*, Charge> Charged;
    // Starts at 1 because handle 0 means nil.
    int32_t Next = 1;
};

HandleTable& Handles()
{
    // Never deleted, so destructors that run at process exit still lock a live mutex.
    static HandleTable* table = new HandleTable;  // outlives every static object
    return *table;
}

} // namespace

// Returns the object's existing handle, or takes the next counter value: the first object asked
// for gets 1, the next 2. A being-freed object (FHandle -1) gets 0, so it cannot be handed out
// again.
int32_t ObjectHandle(const TObject* obj)
{
    if (!obj) return 0;
    HandleTable& t = Handles();
    std::lock_guard<std::mutex> guard(t.Lock);
    if (obj->FHandle == -1) return 0;  // being freed
    if (obj->FHandle != 0) return obj->FHandle;
    // Raises before Next++ could pass INT32_MAX, so handles stay positive.
    if (t.Next == INT32_MAX) throw EOutOfMemory("Out of object handles");
    int32_t h = t.Next++;
    t.Objects.emplace(h, const_cast<TObject*>(obj));
    // An object now living at a freed address counts as live again; the empty check skips the hash
    // in the common case.
    if (!t.Freed.empty()) t.Freed.erase(obj);
    obj->FHandle = h;
    return h;
}

TObject* HandleToObject(int32_t handle)
{
    if (handle == 0) return nullptr;
    HandleTable& t = Handles();
    std::lock_guard<std::mutex> guard(t.Lock);
    auto it = t.Objects.find(handle);
    return it == t.Objects.end() ? nullptr : it->second;
}

// Only addresses recorded by ReleaseObjectHandle count as freed, so a pointer to an object that
// never got a handle comes back unchanged.
TObject* LiveObject(const TObject* obj)
{
    if (!obj) return nullptr;
    HandleTable& t = Handles();
    std::lock_guard<std::mutex> guard(t.Lock);
    return t.Freed.count(obj) ? nullptr : const_cast<TObject*>(obj);
}

// Runs from both ~TComponent and ~TObject; the -1 mark makes the second call return at once.
void ReleaseObjectHandle(const TObject* obj)
{
    if (obj->FHandle == -1) return;
    if (obj->FHandle != 0) {
        HandleTable& t = Handles();
        std::lock_guard<std::mutex> guard(t.Lock);
        t.Objects.erase(obj->FHandle);
        t.Freed.insert(obj);
        // Dropping the charges keeps a later object at the same address from inheriting them.
        if (!t.Charged.empty()) t.Charged.erase(obj);
    }
    obj->FHandle = -1;  // no new handle while it is being freed
}

// Gives the object a handle first, so the charge is dropped when the handle is released; a
// being-freed object is not charged. A second call replaces the amount rather than adding to it.
void ChargeHeldBytes(const TObject* obj, std::size_t bytes)
{
    if (ObjectHandle(obj) == 0) return;
    HandleTable& t = Handles();
    std::lock_guard<std::mutex> guard(t.Lock);
    HandleTable::Charge& c = t.Charged[obj];
    c.Share.Set(bytes);
    c.Bytes = bytes;
}

std::size_t ChargedHeldBytes(const TObject* obj)
{
    HandleTable& t = Handles();
    std::lock_guard<std::mutex> guard(t.Lock);
    auto it = t.Charged.find(obj);
    return it == t.Charged.end() ? 0 : it->second.Bytes;
}

// Each part name keeps its own amount, replaced on each call.
void ChargeHeldPart(const TObject* obj, const std::string& part, std::size_t bytes)
{
    if (ObjectHandle(obj) == 0) return;
    HandleTable& t = Handles();
    std::lock_guard<std::mutex> guard(t.Lock);
    t.Charged[obj].Parts[part].Set(bytes);
}

std::size_t ChargedHeldPart(const TObject* obj, const std::string& part)
{
    HandleTable& t = Handles();
    std::lock_guard<std::mutex> guard(t.Lock);
    auto it = t.Charged.find(obj);
    if (it == t.Charged.end()) return 0;
    auto p = it->second.Parts.find(part);
    return p == it->second.Parts.end() ? 0 : p->second.Bytes();
}

// --- TObject --------------------------------------------------------------

TObject::~TObject() { ReleaseObjectHandle(this); }

// Demangles the RTTI name, falling back to the raw one when demangling fails; the buffer it
// returns is malloc'd, hence std::free.
std::string TObject::ClassName() const
{
    const char* mangled = typeid(*this).name();
    int status = 0;
    char* demangled = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
    std::string name = status == 0 && demangled ? demangled : mangled;
    std::free(demangled);
    // Drop namespaces: the system's class names are unqualified.
    auto p = name.rfind("::");
    // "rtl::TComponent" becomes "TComponent".
    if (p != std::string::npos) name.erase(0, p + 2);
    return name;
}

// --- TPersistent ----------------------------------------------------------

void TPersistent::Assign(const TPersistent* source)
{
    // Double dispatch: the source decides how to copy itself into this object.
    if (source) {
        source->AssignTo(this);
        return;
    }
    throw EConvertError("Cannot assign a nil to a " + ClassName());
}

void TPersistent::AssignTo(TPersistent* dest) const
{
    // Reached when no override along the chain knows the target class.
    throw EConvertError("Cannot assign a " + ClassName() + " to a " + dest->ClassName());
}

std::string TPersistent::GetNamePath() const
{
    std::string path = ClassName();
    return path;
}

void TPersistent::DefineProperties(TFiler&) {}

// --- TComponent -----------------------------------------------------------

bool IsValidIdent(const std::string& ident)
{
    // ASCII only: "_a1" passes, "1a" and "" fail.
    if (ident.empty()) return false;
    auto alpha = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; };
    if (!alpha(ident[0])) return false;
    for (char c : ident)
        if (!alpha(c) && !(c >= '0' && c <= '9')) return false;
    return true;
}

// Runs in the base constructor, so the owner's Notification(opInsert) sees the new object as a
// plain TComponent.
TComponent::TComponent(TComponent* owner)
{
    if (owner) owner->InsertComponent(this);
}

// Handle release and removal from the global list come first, so anything called below already
// finds this component nil.
TComponent::~TComponent()
{
    // A component on its way out is nil to scripts and to the global list.
    ReleaseObjectHandle(this);
    RemoveGlobalComponent(this);
    Destroying();
    // Tell everyone who asked, last first; each answer removes the pair from
    // both lists.  A Notification override that did not call the inherited
    // one leaves the pair behind: it is dropped here, so nobody keeps a
    // pointer to this object.
    while (!FFreeNotifies.empty()) {
        // Each pass shrinks the list, through the notified component's RemoveFreeNotification or
        // through the fallback below, so the loop ends.
        TComponent* c = FFreeNotifies.back();
        CallOutWhileDestroying(this, [&] { c->Notification(this, TOperation::opRemove); });
        if (!FFreeNotifies.empty() && FFreeNotifies.back() == c) {
            FFreeNotifies.pop_back();
            c->RemoveNotification(this);
        }
    }
    // Owned components go after the paired ones are told, while this component's state is still
    // whole.
    DestroyComponents();
    if (FOwner) {
        TComponent* owner = FOwner;
        CallOutWhileDestroying(this, [&] { owner->Notification(this, TOperation::opRemove); });
        // The owner's Notification may already have removed this component; removing it twice is
        // skipped.
        if (FOwner == owner) owner->Remove(this);
    }
}

TComponent* TComponent::Components(int index) const
{
    if (index < 0 || index >= ComponentCount())
        throw EListError("List index out of bounds (" + std::to_string(index) + ")");
    return FComponents[static_cast<std::size_t>(index)];
}

int TComponent::ComponentIndex() const
{
    if (!FOwner) return -1;
    auto& list = FOwner->FComponents;
    auto it = std::find(list.begin(), list.end(), this);
    return it == list.end() ? -1 : static_cast<int>(it - list.begin());
}

namespace {
// Lowers ASCII letters only; other bytes compare exactly.
std::string NameKey(const std::string& name)
{
    std::string key = name;
    for (char& ch : key)
        if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
    return key;
}
} // namespace

// Uses the lower-case index; with one match it answers without scanning. With several, the
// earliest in FComponents wins.
TComponent* TComponent::FindComponent(const std::string& name) const
{
    if (name.empty()) return nullptr;
    auto [first, last] = FNames.equal_range(NameKey(name));
    if (first == last) return nullptr;
    if (std::next(first) == last) return first->second;
    // Several of one name (a ValidateRename that lets them be): the first owned.
    for (TComponent* c : FComponents)
        if (SameText(c->FName, name)) return c;
    return nullptr;
}

void TComponent::IndexName(TComponent* component)
{
    if (!component->FName.empty()) FNames.emplace(NameKey(component->FName), component);
}

// Removes only this component's entry, leaving others of the same name indexed.
void TComponent::UnindexName(TComponent* component)
{
    if (component->FName.empty()) return;
    auto [first, last] = FNames.equal_range(NameKey(component->FName));
    for (auto it = first; it != last; ++it)
        if (it->second == component) {
            FNames.erase(it);
            return;
        }
}

// A new name that differs only in case from the current one, or an empty name, always passes.
void TComponent::ValidateRename(TComponent* component, const std::string& curName, const std::string& newName)
{
    if (component && !SameText(curName, newName) && !newName.empty() && FindComponent(newName))
        throw EComponentError("A component named " + newName + " already exists");
}

// Tries taken_1, taken_2, … until neither held (given lower case) nor the owner knows it: with
// "Button1_1" held, "Button1" becomes "Button1_2".
void TComponent::TakeNameApart(const std::string& taken, const std::function<bool(const std::string&)>& held)
{
    std::string name;
    for (int i = 1;; ++i) {
        name = taken + "_" + std::to_string(i);
        if (!held(LowerCase(name)) && !(FOwner && FOwner->FindComponent(name))) break;
    }
    SetName(name);
}

// Validation comes before unindexing, so a refused name leaves the index untouched; unindexing
// must use the old name, before FName changes.
void TComponent::SetName(const std::string& newName)
{
    if (FName == newName) return;
    if (!newName.empty() && !IsValidIdent(newName))
        throw EComponentError("'" + newName + "' is not a valid component name");
    if (FOwner) FOwner->ValidateRename(this, FName, newName);
    if (FOwner) FOwner->UnindexName(this);
    FName = newName;
    if (FOwner) FOwner->IndexName(this);
}

bool TComponent::IsLoading() const { return FComponentState.Contains(TComponentStateItem::csLoading); }
bool TComponent::IsDestroying() const { return FComponentState.Contains(TComponentStateItem::csDestroying); }
bool TComponent::IsDesigning() const { return FComponentState.Contains(TComponentStateItem::csDesigning); }

void TComponent::SetComponentState(TComponentStateItem item, bool on)
{
    if (on) FComponentState.Include(item);
    else FComponentState.Exclude(item);
}

void TComponent::SetDesigning(bool value)
{
    SetComponentState(TComponentStateItem::csDesigning, value);
    for (TComponent* c : FComponents) c->SetDesigning(value);
}

// A listening component makes this owner listen too, which carries the chain upward.
void TComponent::Insert(TComponent* component)
{
    FComponents.push_back(component);
    component->FOwner = this;
    IndexName(component);
    if (component->Listens()) AddListener(component);
}

void TComponent::Remove(TComponent* component)
{
    if (component->Listens()) RemoveListener(component);
    UnindexName(component);
    component->FOwner = nullptr;
    // From the end: the owner frees its components last first.
    auto it = std::find(FComponents.rbegin(), FComponents.rend(), component);
    if (it != FComponents.rend()) FComponents.erase(std::next(it).base());
}

// Only the first listener starts this component listening to its own owner; e.g. a listening
// grandchild adds its parent to the grandparent's listeners.
void TComponent::AddListener(TComponent* component)
{
    const bool was = Listens();
    FListeners.push_back(component);
    if (!was && FOwner) FOwner->AddListener(this);
}

// Once the last listener goes and this component does not hear its owner by choice, it stops
// listening upward.
void TComponent::RemoveListener(TComponent* component)
{
    auto it = std::find(FListeners.rbegin(), FListeners.rend(), component);
    if (it == FListeners.rend()) return;
    FListeners.erase(std::next(it).base());
    if (!Listens() && FOwner) FOwner->RemoveListener(this);
}

void TComponent::HearOwnerNotifications()
{
    if (FHearsOwner) return;
    const bool was = Listens();
    FHearsOwner = true;
    if (!was && FOwner) FOwner->AddListener(this);
}

// curName "" makes the duplicate check apply even when the name is unchanged.
void TComponent::InsertComponent(TComponent* component)
{
    if (!component) return;
    // A name taken here refuses the move before the old owner lets go.
    if (component->FOwner != this) ValidateRename(component, "", component->FName);
    // The old owner is notified of the removal before this owner is notified of the insert.
    if (component->FOwner) component->FOwner->RemoveComponent(component);
    Insert(component);
    if (IsDesigning()) component->SetDesigning(true);
    Notification(component, TOperation::opInsert);
}

// The scope guard removes the component even when Notification raises.
void TComponent::RemoveComponent(TComponent* component)
{
    if (!component || component->FOwner != this) return;
    // Taken out however a component told of it ends.
    auto remove = OnScopeExit([this, component] {
        if (component->FOwner == this) Remove(component);
    });
    Notification(component, TOperation::opRemove);
}

// Only components that asked for free notifications are notified; others are removed silently.
void TComponent::DestroyComponents()
{
    while (!FComponents.empty()) {
        TComponent* instance = FComponents.back();
        if (instance->FComponentState.Contains(TComponentStateItem::csFreeNotification))
            CallOutWhileDestroying(this, [&] { Notification(instance, TOperation::opRemove); });
        if (instance->FOwner == this) Remove(instance);
        // One of its long operations runs: it frees the component when it ends.
        if (IsHeldThroughOwner(instance)) {
            MarkLetGoByOwner(instance);
            continue;
        }
        delete instance;
    }
}

// Idempotent; a component held through its owner keeps running and is not marked.
void TComponent::Destroying()
{
    if (IsDestroying()) return;
    SetComponentState(TComponentStateItem::csDestroying, true);
    for (TComponent* c : FComponents)
        if (!IsHeldThroughOwner(c)) c->Destroying();
}

// Removes one occurrence only.
void TComponent::RemoveNotification(TComponent* component)
{
    // From the end: the latest pair is the one most often dropped.
    auto it = std::find(FFreeNotifies.rbegin(), FFreeNotifies.rend(), component);
    if (it != FFreeNotifies.rend()) FFreeNotifies.erase(std::next(it).base());
}

// The pair is kept whatever the two owners: a component hears of a sibling
// it asked about through the pair, since its owner tells only the owned
// components that hear every notification.
void TComponent::FreeNotification(TComponent* component)
{
    if (!component || component == this) return;
    if (std::find(FFreeNotifies.rbegin(), FFreeNotifies.rend(), component) == FFreeNotifies.rend()) {
        FFreeNotifies.push_back(component);
        component->FreeNotification(this);
    }
    SetComponentState(TComponentStateItem::csFreeNotification, true);
}

void TComponent::RemoveFreeNotification(TComponent* component)
{
    RemoveNotification(component);
    if (component) component->RemoveNotification(this);
}

void TComponent::Notification(TComponent* component, TOperation operation)
{
    // A component that is freed leaves the pair; one that only leaves its
    // owner (moved to another) is still watched, or its freeing would go
    // untold.
    if (operation == TOperation::opRemove && component && component->IsDestroying()) RemoveFreeNotification(component);
    // Pass it on to the owned components that hear every notification; the
    // list may shrink meanwhile.
    auto i = static_cast<std::ptrdiff_t>(FListeners.size()) - 1;
    // With three listeners, if the one at index 2 removes two others, i drops to 1 and is clamped
    // to 0.
    while (i >= 0) {
        FListeners[static_cast<std::size_t>(i)]->Notification(component, operation);
        --i;
        i = std::min(i, static_cast<std::ptrdiff_t>(FListeners.size()) - 1);
    }
}

void TComponent::GetChildren(const std::function<void(TComponent*)>&, TComponent*) {}

void TComponent::Updating() { SetComponentState(TComponentStateItem::csUpdating, true); }
void TComponent::Updated() { SetComponentState(TComponentStateItem::csUpdating, false); }

// --- components held through their owner ----------------------------------

namespace {

// Count: nested holds; LetGo: set once the owner dropped the component while it was held.
struct OwnerHolds {
    int Count = 0;
    bool LetGo = false;
};

// Reports may run in threads of their own (each its own components): the
// table is shared, so it is locked.
struct HeldTable {
    std::mutex Lock;
    std::unordered_map<const TComponent*, OwnerHolds> Held;
    // Mirrors Held.size() after each change.
    std::atomic<std::size_t> Size{0};   // read without the lock: most destructions find none held
};

HeldTable& HeldComponents()
{
    static HeldTable table;
    return table;
}

} // namespace

void HoldThroughOwner(TComponent* component)
{
    HeldTable& t = HeldComponents();
    std::lock_guard<std::mutex> lock(t.Lock);
    ++t.Held[component].Count;
    t.Size = t.Held.size();
}

// True only when the last hold ends after the owner let go: the caller must then free the
// component. Held twice: the first end returns false, the second returns LetGo.
bool EndHoldThroughOwner(TComponent* component) noexcept
{
    HeldTable& t = HeldComponents();
    std::lock_guard<std::mutex> lock(t.Lock);
    const auto it = t.Held.find(component);
    if (it == t.Held.end() || --it->second.Count > 0) return false;
    const bool letGo = it->second.LetGo;
    t.Held.erase(it);
    t.Size = t.Held.size();
    return letGo;
}

bool IsHeldThroughOwner(const TComponent* component)
{
    HeldTable& t = HeldComponents();
    if (t.Size == 0) return false;
    std::lock_guard<std::mutex> lock(t.Lock);
    return t.Held.count(component) > 0;
}

// Does nothing for a component not held.
void MarkLetGoByOwner(const TComponent* component)
{
    HeldTable& t = HeldComponents();
    std::lock_guard<std::mutex> lock(t.Lock);
    const auto it = t.Held.find(component);
    if (it != t.Held.end()) it->second.LetGo = true;
}

bool IsLetGoByOwner(const TComponent* component)
{
    HeldTable& t = HeldComponents();
    std::lock_guard<std::mutex> lock(t.Lock);
    const auto it = t.Held.find(component);
    return it != t.Held.end() && it->second.LetGo;
}

// --- global components ------------------------------------------------------

namespace {
// Never deleted, like the handle table.
std::vector<TComponent*>& GlobalList()
{
    static auto* list = new std::vector<TComponent*>;
    return *list;
}
} // namespace

// Ignores null and duplicates; linear search.
void AddGlobalComponent(TComponent* component)
{
    auto& list = GlobalList();
    if (component && std::find(list.begin(), list.end(), component) == list.end())
        list.push_back(component);
}

void RemoveGlobalComponent(TComponent* component)
{
    auto& list = GlobalList();
    auto it = std::find(list.begin(), list.end(), component);
    if (it != list.end()) list.erase(it);
}

const std::vector<TComponent*>& GlobalComponents() { return GlobalList(); }

// The first match in list order.
TComponent* FindGlobalComponent(std::string_view name)
{
    if (name.empty()) return nullptr;
    for (TComponent* c : GlobalList())
        if (SameText(c->Name(), name)) return c;
    return nullptr;
}

void TComponent::Loaded() { SetComponentState(TComponentStateItem::csLoading, false); }

void TComponent::BeginLoading() { SetComponentState(TComponentStateItem::csLoading, true); }

// csLoading is already off when Loaded runs; the default Loaded clears it again.
void TComponent::EndLoading()
{
    SetComponentState(TComponentStateItem::csLoading, false);
    Loaded();
}

// --- the error path of destruction ---------------------------------------

namespace {
std::function<void(TObject*)>& DestructionErrorHandler()
{
    static std::function<void(TObject*)> handler;
    return handler;
}
} // namespace

void SetDestructionErrorHandler(std::function<void(TObject* sender)> handler)
{
    DestructionErrorHandler() = std::move(handler);
}

// Never raises: a destructor calls it, and a raise escaping a destructor would terminate the
// process.
void HandOnDestructionError(TObject* sender) noexcept
{
    try {
        if (DestructionErrorHandler()) DestructionErrorHandler()(sender);
    } catch (...) {
        // The error handler's own raise has nowhere to go from a destructor.
    }
}

} // namespace rtl
