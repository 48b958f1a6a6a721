// Components watched through their free notification, for a walk whose
// callers' handlers may delete what it walks (a run's bands and data sets,
// what an export hands its filter): which went, and the first gone one's
// description for the error that stops the walk.
//
//   TqlrDeletionWatch watch;
//   watch.WatchKind(band, "band");        // told as "The band Rows"
//   watch.Watch(view, "");                // only told gone
//   ... call out ...
//   if (watch.Deleted(view)) ...          // pass it over
//   if (!watch.FirstDeleted().empty()) throw ...;
#pragma once

#include <map>
#include <set>
#include <string>

#include "platform/rtl/Classes.h"

namespace qlr {

class TqlrDeletionWatch : public rtl::TComponent {
public:
    TqlrDeletionWatch() : rtl::TComponent(nullptr) {}
    ~TqlrDeletionWatch() override;
    // Watched with its description given now (empty: only told gone).
    void Watch(rtl::TComponent* object, std::string description);
    // Watched with its kind: described as it goes, by its name then.
    void WatchKind(rtl::TComponent* object, const char* kind);
    bool Deleted(const void* object) const { return FDeleted.count(object) > 0; }
    bool AnyDeleted() const { return !FDeleted.empty(); }
    // The description of the first deleted component that has one (empty: none).
    const std::string& FirstDeleted() const { return FFirst; }

protected:
    void Notification(rtl::TComponent* component, rtl::TOperation operation) override;

private:
    struct TEntry {
        std::string Description;
        const char* Kind = nullptr;
    };
    void Add(rtl::TComponent* object, TEntry entry);
    std::map<rtl::TComponent*, TEntry> FWatched;
    std::set<const void*> FDeleted;
    std::string FFirst;
};

} // namespace qlr
