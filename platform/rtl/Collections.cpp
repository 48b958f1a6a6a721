/*
 * Keeps each collection's item list and each item's back-pointer in step. An item joins through
 * SetCollection, which calls CheckJoin, then RemoveItem on the old collection and InsertItem on
 * the new one. InsertItem appends the item, gives it the next ID and sends cnAdded; RemoveItem
 * sends cnExtracting and always takes the item out; each ends with Changed. While FUpdateCount is
 * above zero, Changed reports nothing, and the final EndUpdate reports once with Update(nullptr).
 * Deleting an item sends cnDeleting and then frees it, and its destructor leaves the list through
 * RemoveItem.
 */
#include "platform/rtl/Collections.h"

#include <algorithm>

#include "platform/rtl/Destruction.h"
#include "platform/rtl/ScopeGuard.h"

namespace rtl {

RTL_PUBLISHED(TCollectionItem) {}
RTL_PUBLISHED(TCollection) {}
RTL_PUBLISHED(TOwnedCollection) {}

// Throws EInvalidOperation when owner is null or is not a TCollection.
void* CollectionOf(TObject* owner)
{
    auto* collection = dynamic_cast<TCollection*>(owner);
    if (!collection) throw EInvalidOperation("A collection item needs a collection");
    return collection;
}

// --- TCollectionItem ------------------------------------------------------------

TCollectionItem::TCollectionItem(TCollection* collection) { SetCollection(collection); }

TCollectionItem::~TCollectionItem()
{
    // Only an item still in a collection calls back, so RemoveItem sends cnExtracting and reports
    // the change.
    if (TCollection* collection = FCollection)
        CallOutWhileDestroying(this, [this, collection] { collection->RemoveItem(this); });
}

void TCollectionItem::SetCollection(TCollection* value)
{
    if (value == FCollection) return;
    // CheckJoin runs before the item leaves its current collection, so a refusal leaves it where
    // it was.
    if (value) value->CheckJoin(this);
    if (FCollection) FCollection->RemoveItem(this);
    if (value) value->InsertItem(this);
}

int TCollectionItem::Index() const
{
    if (!FCollection) return -1;
    auto& items = FCollection->FItems;
    // From the end: an item just added (and moved into place right after,
    // as sorted collections do item by item) is found at once.
    auto it = std::find(items.rbegin(), items.rend(), this);
    // For items [a, b, c] and this == b, the reverse iterator is one step from rbegin, rend - it
    // is 2, and the index is 1.
    return it == items.rend() ? -1 : static_cast<int>(items.rend() - it) - 1;
}

void TCollectionItem::SetIndex(int value)
{
    int cur = Index();
    if (cur < 0 || value == cur) return;
    auto& items = FCollection->FItems;
    // The item is erased before it is inserted, so a value past the end lands it last: 10 with 3
    // items gives 2, and -5 gives 0.
    value = std::clamp(value, 0, static_cast<int>(items.size()) - 1);
    items.erase(items.begin() + cur);
    items.insert(items.begin() + value, this);
    Changed(true);
}

std::string TCollectionItem::DisplayName() const { return ClassName(); }

TPersistent* TCollectionItem::GetOwner() const { return FCollection; }

std::string TCollectionItem::GetNamePath() const
{
    if (!FCollection) return ClassName();
    return FCollection->GetNamePath() + "[" + std::to_string(Index()) + "]";
}

void TCollectionItem::Changed(bool allItems)
{
    // Inside an update bracket nothing is reported; EndUpdate reports later. allItems passes
    // nullptr, meaning every item.
    if (FCollection && FCollection->FUpdateCount == 0)
        FCollection->Update(allItems ? nullptr : this);
}

// --- TCollection ------------------------------------------------------------------

TCollection::TCollection(const TClassInfo& itemClass) : FItemClass(&itemClass)
{
    if (!itemClass.InheritsFrom(TCollectionItem::StaticClassInfo()))
        throw EInvalidOperation(itemClass.Name() + " is not a collection item class");
}

TCollection::~TCollection()
{
    // Keeps Changed silent for each RemoveItem. Each delete takes the last item out through its
    // destructor, so the loop ends, and popping from the back keeps it linear.
    FUpdateCount = 1;  // no change reports while going
    while (!FItems.empty()) delete FItems.back();
}

TCollectionItem* TCollection::Items(int index) const
{
    if (index < 0 || index >= Count())
        throw EListError("List index out of bounds (" + std::to_string(index) + ")");
    return FItems[static_cast<std::size_t>(index)];
}

void TCollection::SetItems(int index, const TCollectionItem* source) { Items(index)->Assign(source); }

TCollectionItem* TCollection::Add()
{
    TObject* obj = FItemClass->Create(this);
    auto* item = dynamic_cast<TCollectionItem*>(obj);
    // Anything Create returns that is not an item is freed before the error is raised.
    if (!item) {
        delete obj;
        throw EInvalidOperation(FItemClass->Name() + " is not a collection item class");
    }
    return item;
}

TCollectionItem* TCollection::Insert(int index)
{
    TCollectionItem* item = Add();
    try {
        // Add put the item at the end; SetIndex then moves it, clamping the index.
        item->SetIndex(index);
    } catch (...) {
        delete item;  // refused where it was to go: nothing is added
        throw;
    }
    return item;
}

void TCollection::Delete(int index)
{
    TCollectionItem* item = Items(index);
    // Deleting the item then runs RemoveItem through its destructor, which sends cnExtracting and
    // reports the change.
    Notify(item, TCollectionNotification::cnDeleting);
    delete item;
}

void TCollection::DeleteItems(const std::vector<TCollectionItem*>& items)
{
    // This collection's items, each once, in the order first given.
    std::vector<TCollectionItem*> sorted;
    sorted.reserve(items.size());
    for (TCollectionItem* item : items)
        if (item && item->FCollection == this) sorted.push_back(item);
    if (sorted.empty()) return;
    std::sort(sorted.begin(), sorted.end());
    // sorted is a set of unique pointers for binary search. doomed keeps the callers' first-seen
    // order: [x, y, x] gives doomed [x, y].
    sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
    std::vector<char> taken(sorted.size(), 0);
    std::vector<TCollectionItem*> doomed;
    doomed.reserve(sorted.size());
    for (TCollectionItem* item : items) {
        if (!item || item->FCollection != this) continue;
        const auto at = static_cast<std::size_t>(std::lower_bound(sorted.begin(), sorted.end(), item) - sorted.begin());
        if (taken[at]) continue;
        taken[at] = 1;
        doomed.push_back(item);
    }
    // Every notice goes out before any item leaves. If a notice throws, no item has been removed.
    BeginUpdate();
    try {
        // The notifications of Delete and of the item's leaving, one item
        // at a time, while all of them are still in the list.
        for (TCollectionItem* item : doomed) {
            Notify(item, TCollectionNotification::cnDeleting);
            Notify(item, TCollectionNotification::cnExtracting);
        }
    } catch (...) {
        EndUpdate();
        throw;
    }
    // One pass removes every doomed item and keeps the order of the rest.
    FItems.erase(std::remove_if(FItems.begin(), FItems.end(),
                                [&sorted](TCollectionItem* item) {
                                    return std::binary_search(sorted.begin(), sorted.end(), item);
                                }),
                 FItems.end());
    for (TCollectionItem* item : doomed) {
        // Clearing the back-pointer first stops the destructor from calling RemoveItem for an item
        // already gone.
        item->FCollection = nullptr;  // out of the list already
        delete item;
    }
    // Closes the bracket, so the change is reported once for the whole batch.
    EndUpdate();
}

void TCollection::Clear()
{
    if (FItems.empty()) return;
    BeginUpdate();
    try {
        while (!FItems.empty()) {
            // Freeing from the back lets RemoveItem pop_back each item.
            TCollectionItem* item = FItems.back();
            Notify(item, TCollectionNotification::cnDeleting);
            delete item;
        }
    } catch (...) {
        EndUpdate();
        throw;
    }
    EndUpdate();
}

TCollectionItem* TCollection::FindItemID(int id) const
{
    for (TCollectionItem* item : FItems)
        if (item->FID == id) return item;
    return nullptr;
}

void TCollection::BeginUpdate() { ++FUpdateCount; }

void TCollection::EndUpdate()
{
    // A count already at zero is left alone, so an extra EndUpdate neither goes negative nor
    // reports.
    if (FUpdateCount > 0 && --FUpdateCount == 0) Changed();
}

void TCollection::Assign(const TPersistent* source)
{
    auto* other = dynamic_cast<const TCollection*>(source);
    if (!other) {
        TPersistent::Assign(source);
        return;
    }
    // Without this return, Clear would empty the source before it is copied.
    if (other == this) return;
    BeginUpdate();
    try {
        Clear();
        for (TCollectionItem* item : other->FItems) Add()->Assign(item);
    } catch (...) {
        EndUpdate();
        throw;
    }
    EndUpdate();
}

std::string TCollection::GetNamePath() const
{
    TPersistent* owner = GetOwner();
    if (!owner) return ClassName();
    std::string path = owner->GetNamePath();
    // The owner's property that holds this collection, when it is published.
    for (const TPropInfo* p : owner->ClassType()->Properties())
        if (p->Kind() == TTypeKind::tkClass && p->GetObject(owner) == this)
            return path.empty() ? p->Name() : path + "." + p->Name();
    return path;
}

void TCollection::Update(TCollectionItem*) {}

void TCollection::Notify(TCollectionItem*, TCollectionNotification) {}

void TCollection::CheckJoin(const TCollectionItem*) const {}

void TCollection::Changed()
{
    if (FUpdateCount == 0) Update(nullptr);
}

void TCollection::ReorderItems(const std::vector<TCollectionItem*>& items)
{
    bool same = items.size() == FItems.size();
    // Checks only the count and membership; duplicates are not detected.
    for (std::size_t i = 0; same && i < items.size(); ++i) same = items[i] && items[i]->FCollection == this;
    if (!same) throw EListError("Items to reorder are not the collection's items");
    FItems.assign(items.begin(), items.end());
    Changed();
}

void TCollection::InsertItem(TCollectionItem* item)
{
    FItems.push_back(item);
    item->FCollection = this;
    // FNextID only grows, so an ID is never given out twice in one collection, even after
    // deletions.
    item->FID = FNextID++;
    bool announced = false;
    try {
        Notify(item, TCollectionNotification::cnAdded);
        // Set only after cnAdded succeeds, so TakeBackRefusedItem knows whether the owner must
        // hear of the removal.
        announced = true;
        Changed();
    } catch (...) {
        TakeBackRefusedItem(item, announced);
        throw;
    }
}

void TCollection::TakeBackRefusedItem(TCollectionItem* item, bool announced) noexcept
{
    // The owner refused the new item: it leaves the list at once, so the
    // caller's failed construction leaves no pointer to freed memory behind.
    // An owner that took the notice hears of the removal; its own errors
    // there give way to the refusal being reported.
    auto it = std::find(FItems.rbegin(), FItems.rend(), item);
    // std::next(it).base() is the forward iterator to the same element that the reverse iterator
    // it points to.
    if (it != FItems.rend()) FItems.erase(std::next(it).base());
    item->FCollection = nullptr;
    if (!announced) return;
    try {
        Notify(item, TCollectionNotification::cnExtracting);
        Changed();
    } catch (...) {
    }
}

void TCollection::RemoveItem(TCollectionItem* item)
{
    {
        // Taken out however the notice ends (an item being freed cannot
        // stay).  The last item first: Clear and the destructor free the
        // items from the end, which keeps emptying the list linear.
        auto takeOut = rtl::OnScopeExit([this, item] {
            // Checks the back first, then the front, before a linear search: Clear and the
            // destructor remove from the back, and the deque makes dropping the front cheap too.
            if (!FItems.empty() && FItems.back() == item) {
                FItems.pop_back();
            } else if (!FItems.empty() && FItems.front() == item) {
                FItems.pop_front();
            } else {
                auto it = std::find(FItems.begin(), FItems.end(), item);
                if (it != FItems.end()) FItems.erase(it);
            }
            item->FCollection = nullptr;
        });
        Notify(item, TCollectionNotification::cnExtracting);
    }
    // Runs only after the notice succeeds; if the notice throws, the item is still taken out but
    // no change is reported.
    Changed();
}

} // namespace rtl
