/*
 * Keeps track of watched components that get deleted: each one registers this object for free
 * notification, and on removal its entry moves from the watched map to the deleted set, with the
 * first non-empty description kept.
 */
#include "report/qlrDeletionWatch.h"

#include <utility>

namespace qlr {

TqlrDeletionWatch::~TqlrDeletionWatch()
{
    // Only components not yet deleted remain here, so none notifies a destroyed watch.
    for (auto& entry : FWatched) entry.first->RemoveFreeNotification(this);
}

void TqlrDeletionWatch::Watch(rtl::TComponent* object, std::string description)
{
    Add(object, TEntry{std::move(description), nullptr});
}

void TqlrDeletionWatch::WatchKind(rtl::TComponent* object, const char* kind) { Add(object, TEntry{{}, kind}); }

void TqlrDeletionWatch::Add(rtl::TComponent* object, TEntry entry)
{
    // A duplicate or null object is ignored; the first entry stays.
    if (object && FWatched.emplace(object, std::move(entry)).second) object->FreeNotification(this);
}

void TqlrDeletionWatch::Notification(rtl::TComponent* component, rtl::TOperation operation)
{
    rtl::TComponent::Notification(component, operation);
    if (operation != rtl::TOperation::opRemove) return;
    const auto it = FWatched.find(component);
    if (it == FWatched.end()) return;
    // Only the component's own part is left here: its name, not its class.
    const TEntry& e = it->second;
    std::string description = e.Kind ? std::string("The ") + e.Kind + " " + component->Name() : e.Description;
    // An empty description leaves FFirst open for a later deletion.
    if (FFirst.empty()) FFirst = std::move(description);
    FDeleted.insert(component);
    FWatched.erase(it);
}

} // namespace qlr
