// Stored lists: a count under "Count" and numbered items, for string lists,
// wide-string lists, object lists, string lists with objects and
// collections.
#include "dbgrids/UxAppStorage.h"

#include "platform/rtl/ScopeGuard.h"
#include "platform/rtl/Strings.h"

#include <algorithm>
#include <cstdint>

namespace dbgrids {

namespace {

// Joins without normalising, so that an absolute path stays absolute.
std::string Join(const std::string& a, const std::string& b)
{
    // Leaves b as it is when a is empty, so Join("", "Count") gives "Count" and Join("Grid",
    // "Count") gives "Grid\Count".
    return a.empty() ? b : a + "\\" + b;
}

// Keeps an update bracket of a string list or collection balanced.  Its
// end calls out (a list's OnChange, a grid's columns laid out again), so a
// raise there reaches the caller.
template <typename L>
[[nodiscard]] auto UpdateBracket(L* list)
{
    // BeginUpdate runs before the guard exists, so each returned guard ends exactly one bracket. A
    // caller that discards the guard would end the bracket at once. Calling Run on the guard ends
    // it early, inside a try, so a raise from EndUpdate can still be handled there.
    list->BeginUpdate();
    return rtl::OnScopeExitCallingOut([list] { list->EndUpdate(); });
}

} // namespace

// With index 3 and item name "Item", the old format gives "Item3" and the current one gives
// "Item[3]". Writers and readers must use the same option, or the items are not found.
std::string TUxCustomAppStorage::ItemNameIndexPath(const std::string& itemName, int index) const
{
    if (StorageOptions()->UseOldItemNameFormat()) return itemName + std::to_string(index);
    return itemName + "[" + std::to_string(index) + "]";
}

int TUxCustomAppStorage::ReadItemCount(const std::string& path, const std::string&)
{
    // The count lives beside the items as "<path>\Count". It reads as 0 when absent, so a list
    // never stored looks empty.
    return ReadInteger(Join(path, "Count"), 0);
}

void TUxCustomAppStorage::WriteItemCount(const std::string& path, int count, const std::string&)
{
    WriteInteger(Join(path, "Count"), count);
}

int TUxCustomAppStorage::StoredItemCount(const std::string& path, const std::string& itemName)
{
    // A negative count raises with the path in the message. A zero count returns before any
    // listing of entries. For example, Count says 10 but the path holds Count plus 3 entries: the
    // entry count is 4, so the result is min(10, 3) = 3.
    int count = ReadItemCount(path, itemName);
    if (count < 0) throw EUXLAppStorageError("Invalid item count " + std::to_string(count) + " at '" + path + "'");
    if (count == 0) return 0;
    // A damaged count must not make up items: the list holds at most as
    // many items as there are entries beside its Count value.
    return std::min(count, std::max(0, StoredEntryCount(path) - 1));
}

int TUxCustomAppStorage::StoredEntryCount(const std::string& path)
{
    TUxCustomAppStorage* s;
    std::string p;
    // The "\*" suffix makes ResolvePath pick the storage that serves the entries under path. The
    // two characters of that suffix are then cut off to leave that storage's own folder path.
    ResolvePath(Join(path, "*"), s, p);
    p.resize(p.size() - 2);
    rtl::TStringList names;
    s->NativeListValues(p, names, false);
    s->NativeListFolders(p, names, false);
    // Values and subfolders are counted together, and the Count value itself is one of them, hence
    // the minus one in StoredItemCount.
    return names.Count();
}

int TUxCustomAppStorage::ReadListItems(const std::string& path, rtl::TObject* list, int count,
                                       const TUxAppStorageListItemEvent& onReadItem, const std::string& itemName)
{
    // The handler is called once per index from 0 to count-1, in order. The given count is
    // returned whatever the handler did with each index.
    for (int i = 0; i < count; ++i) onReadItem(this, path, list, i, itemName);
    return count;
}

int TUxCustomAppStorage::ReadList(const std::string& path, rtl::TObject* list, const TUxAppStorageListItemEvent& onReadItem,
                                  const std::string& itemName)
{
    // The count goes through StoredItemCount, so a negative stored count raises before any handler
    // runs.
    return ReadListItems(path, list, StoredItemCount(path, itemName), onReadItem, itemName);
}

void TUxCustomAppStorage::WriteList(const std::string& path, rtl::TObject* list, int itemCount,
                                    const TUxAppStorageListItemEvent& onWriteItem,
                                    const TUxAppStorageListDeleteEvent& onDeleteItems, const std::string& itemName)
{
    TUxCustomAppStorage* s;
    std::string p;
    // The list's own storage is found through "path\*". When it is read-only, the whole write
    // returns without writing or deleting anything.
    ResolvePath(Join(path, "*"), s, p);
    if (s->ReadOnly()) return;
    // Written whole or not at all: an item whose writing raises leaves the
    // stored list as it was.
    InWriteTransaction([&] { WriteListItems(path, list, itemCount, onWriteItem, onDeleteItems, itemName); });
}

void TUxCustomAppStorage::WriteListItems(const std::string& path, rtl::TObject* list, int itemCount,
                                         const TUxAppStorageListItemEvent& onWriteItem,
                                         const TUxAppStorageListDeleteEvent& onDeleteItems, const std::string& itemName)
{
    // The items of the old list to delete past the new ones: a damaged old
    // count does not stop the list from being written again, and a huge
    // one deletes no more than is stored.
    int old = 0;
    try {
        old = ReadItemCount(path, itemName);
    } catch (const rtl::EConvertError&) {
        // An unreadable old count is treated as huge, then bounded by the clamp below.
        old = INT32_MAX;
    }
    // For example, itemCount 2 with a stored count of 1000 but 6 entries gives old = min(1000,
    // max(2, 6)) = 6, so items 2 to 5 are deleted.
    if (old > itemCount) old = std::min(old, std::max(itemCount, StoredEntryCount(path)));
    // All new items are written before the surplus is deleted and before Count is updated, so
    // Count is written last.
    for (int i = 0; i < itemCount; ++i) onWriteItem(this, path, list, i, itemName);
    // The delete range is inclusive, from itemCount to old-1, and the delete handler is optional.
    if (itemCount < old && onDeleteItems) onDeleteItems(this, path, list, itemCount, old - 1, itemName);
    WriteItemCount(path, itemCount, itemName);
}

// ------------------------------------------------------------ string lists

namespace {

// Puts back the lines sl holds now (a read whose later assignment fails).
std::function<void()> PutBackLines(rtl::TStringList* sl)
{
    std::vector<std::string> lines;
    // The lines are copied now, when the undo is built, not when it runs.
    for (int i = 0; i < sl->Count(); ++i) lines.push_back((*sl)[i]);
    return [sl, lines = std::move(lines)] {
        // One bracket around Clear and the adds means a single change notification for the whole
        // restore.
        auto guard = UpdateBracket(sl);
        sl->Clear();
        for (const std::string& line : lines) sl->Add(line);
    };
}

} // namespace

int TUxCustomAppStorage::ReadStringList(const std::string& path, rtl::TStringList* sl, bool clearFirst,
                                        const std::string& itemName)
{
    // The numbered form is tried first. A single value at path is used only when no list is stored
    // there.
    if (ListStored(path, itemName)) {
        // Items are read aside first: a damaged list leaves sl as it was.
        int count = StoredItemCount(path, itemName);
        rtl::TStringList items;
        // Objects that are not string lists are ignored. A missing item reads as an empty string.
        ReadListItems(path, &items, count, [](TUxCustomAppStorage* sender, const std::string& p, rtl::TObject* list,
                                               int i, const std::string& name) {
            auto* l = dynamic_cast<rtl::TStringList*>(list);
            if (l) l->Add(sender->ReadString(Join(p, sender->ItemNameIndexPath(name, i)), ""));
        }, itemName);
        InReadTransaction([&] {
            ReadPersistent(path, sl, true, false, nullptr);
            // The texts are copied out because items is local and is gone before the staged action
            // runs.
            std::vector<std::string> texts;
            for (int i = 0; i < items.Count(); ++i) texts.push_back(items[i]);
            // Tried again after a refusal: the lines it starts from are
            // taken when staged, so that a second try adds them once.
            std::vector<std::string> base;
            if (!clearFirst)
                for (int i = 0; i < sl->Count(); ++i) base.push_back((*sl)[i]);
            // The action rebuilds sl whole from base plus texts. For example, sl holds "a",
            // clearFirst is false and "x", "y" are stored: sl becomes a, x, y, and a retry gives
            // a, x, y again, not a, x, y, x, y. PutBackLines is called here, so it holds sl's
            // lines as they are at staging.
            StageRead([sl, base = std::move(base), texts = std::move(texts)] {
                auto guard = UpdateBracket(sl);
                sl->Clear();
                for (const std::string& text : base) sl->Add(text);
                for (const std::string& text : texts) sl->Add(text);
            }, nullptr, PutBackLines(sl));
        });
        return count;
    }
    // In the single-string form the whole text is one value at path, split into lines by SetText.
    if (ValueStored(path)) {
        std::string text = ReadString(path, "");
        StageRead([sl, text] { sl->SetText(text); }, nullptr, PutBackLines(sl));
    } else if (clearFirst) {
        // With nothing stored, clearFirst still empties sl, as a staged step that can be put back.
        StageRead([sl] { sl->Clear(); }, nullptr, PutBackLines(sl));
    }
    return sl->Count();  // read inside an object's read: the count before it ends
}

void TUxCustomAppStorage::WriteStringList(const std::string& path, rtl::TStringList* sl, const std::string& itemName)
{
    // With this option the list is stored as sl->Text under path itself, not as numbered items.
    if (StorageOptions()->StoreStringListAsSingleString()) {
        // The items stored before go only with the new text written.
        InWriteTransaction([&] {
            // Deleting the numbered items inside the same transaction keeps the two forms from
            // both being stored, or from both being lost.
            if (ListStored(path, itemName)) DeleteSubTree(path);
            WriteString(path, sl->Text());
        });
        return;
    }
    WriteList(path, sl, sl->Count(),
              [](TUxCustomAppStorage* sender, const std::string& p, rtl::TObject* list, int i, const std::string& name) {
                  if (auto* l = dynamic_cast<rtl::TStringList*>(list))
                      sender->WriteString(Join(p, sender->ItemNameIndexPath(name, i)), (*l)[i]);
              },
              [](TUxCustomAppStorage* sender, const std::string& p, rtl::TObject* list, int first, int last,
                 const std::string& name) {
                  if (!dynamic_cast<rtl::TStringList*>(list)) return;
                  for (int i = first; i <= last; ++i) sender->DeleteValue(Join(p, sender->ItemNameIndexPath(name, i)));
              },
              itemName);
    // The list's own properties are written after WriteList and outside its transaction.
    WritePersistent(path, sl, true, nullptr);
}

// ------------------------------------------------------- wide-string lists

int TUxCustomAppStorage::ReadWideStringList(const std::string& path, TUxWideStrings* sl, bool clearFirst,
                                            const std::string& itemName)
{
    // With nothing stored and DefaultIfValueNotExists set, sl is left as it is and its current
    // size is returned. With the option off, the read goes on with a count of 0, so clearFirst
    // still empties the list.
    if (!ListStored(path, itemName) && StorageOptions()->DefaultIfValueNotExists())
        return static_cast<int>(sl->Items.size());
    int count = StoredItemCount(path, itemName);
    TUxWideStrings items;
    ReadListItems(path, &items, count, [](TUxCustomAppStorage* sender, const std::string& p, rtl::TObject* list, int i,
                                          const std::string& name) {
        if (auto* l = dynamic_cast<TUxWideStrings*>(list))
            l->Items.push_back(sender->ReadWideString(Join(p, name + std::to_string(i)), u""));
    }, itemName);
    // The list is cleared only after every item was read, so a raising read leaves sl unchanged.
    if (clearFirst) sl->Items.clear();
    ReadPersistent(path, sl, true, false, nullptr);
    sl->Items.insert(sl->Items.end(), items.Items.begin(), items.Items.end());
    return count;
}

void TUxCustomAppStorage::WriteWideStringList(const std::string& path, TUxWideStrings* sl, const std::string& itemName)
{
    WriteList(path, sl, static_cast<int>(sl->Items.size()),
              [](TUxCustomAppStorage* sender, const std::string& p, rtl::TObject* list, int i, const std::string& name) {
                  if (auto* l = dynamic_cast<TUxWideStrings*>(list))
                      sender->WriteWideString(Join(p, name + std::to_string(i)), l->Items[static_cast<size_t>(i)]);
              },
              [](TUxCustomAppStorage* sender, const std::string& p, rtl::TObject* list, int first, int last,
                 const std::string& name) {
                  if (!dynamic_cast<TUxWideStrings*>(list)) return;
                  for (int i = first; i <= last; ++i) sender->DeleteValue(Join(p, name + std::to_string(i)));
              },
              itemName);
    WritePersistent(path, sl, true, nullptr);
}

// ------------------------------------------------------------ object lists

rtl::TPersistent* TUxCustomAppStorage::CreateListItem(const std::string& itemPath, int index)
{
    TUxCustomAppStorage* s;
    std::string p;
    // The creator is looked up on the storage that serves itemPath, while this storage is still
    // passed as the sender.
    ResolvePath(itemPath, s, p);
    if (s->FCurrentInstanceCreateEvent) return s->FCurrentInstanceCreateEvent(this, itemPath, index);
    // Without a creator set, the item is nullptr.
    return nullptr;
}

namespace {

// The default item creator: the class named by the item's "Classname"
// value, made with its plain constructor.  An unknown class is an error
// that names it; the items read before stay in the list.
rtl::TPersistent* DefaultItemCreator(TUxCustomAppStorage* sender, const std::string& path, int)
{
    std::string name = sender->ReadString(Join(path, "Classname"), "");
    const rtl::TClassInfo* cls = rtl::GetClass(name);
    if (!cls || !cls->CanCreate())
        throw EUXLAppStorageError("Cannot create the list item at '" + path + "': class '" + name + "' is not registered");
    // The plain constructor is called with no owner. An object that is not a TPersistent is
    // deleted before the raise.
    rtl::TObject* obj = cls->Create(nullptr);
    auto* item = dynamic_cast<rtl::TPersistent*>(obj);
    if (!item) {
        delete obj;
        throw EUXLAppStorageError("Cannot create the list item at '" + path + "': class '" + name + "' is not persistent");
    }
    return item;
}

} // namespace

int TUxCustomAppStorage::ReadObjectList(const std::string& path, TUxObjectList* list,
                                        const TUxAppStorageObjectListItemCreateEvent& itemCreator, bool clearFirst,
                                        const std::string& itemName)
{
    if (!ListStored(path, itemName) && StorageOptions()->DefaultIfValueNotExists())
        return static_cast<int>(list->Items.size());
    int count = StoredItemCount(path, itemName);
    TUxCustomAppStorage* s;
    std::string p;
    ResolvePath(Join(path, "*"), s, p);
    // The creator is installed on the resolved storage, because CreateListItem looks there for
    // each item path. The saved one is put back on success and on any raise.
    TUxAppStorageObjectListItemCreateEvent saved = s->FCurrentInstanceCreateEvent;
    s->FCurrentInstanceCreateEvent = itemCreator ? itemCreator : TUxAppStorageObjectListItemCreateEvent(&DefaultItemCreator);
    // Items are read aside: on an error the list stays as it was, and the
    // items the default creator made are freed (a caller's creator keeps
    // what it made).
    TUxObjectList items;
    try {
        ReadListItems(path, &items, count, [](TUxCustomAppStorage* sender, const std::string& lp, rtl::TObject* l, int i,
                                              const std::string& name) {
            auto* objects = dynamic_cast<TUxObjectList*>(l);
            if (!objects) return;
            std::string ip = Join(lp, sender->ItemNameIndexPath(name, i));
            rtl::TPersistent* item = sender->CreateListItem(ip, i);
            // The item goes into items before its properties are read, so if that read raises, the
            // catch still finds it and can free it.
            objects->Items.push_back(item);
            sender->ReadPersistent(ip, item, true, true, nullptr);
        }, itemName);
        s->FCurrentInstanceCreateEvent = saved;
    } catch (...) {
        s->FCurrentInstanceCreateEvent = saved;
        if (!itemCreator)
            for (rtl::TObject* o : items.Items) delete o;
        throw;
    }
    // The target list changes only after all items were read.
    if (clearFirst) list->Items.clear();
    list->Items.insert(list->Items.end(), items.Items.begin(), items.Items.end());
    return count;
}

void TUxCustomAppStorage::WriteObjectList(const std::string& path, TUxObjectList* list, const std::string& itemName)
{
    WriteList(path, list, static_cast<int>(list->Items.size()),
              [](TUxCustomAppStorage* sender, const std::string& p, rtl::TObject* l, int i, const std::string& name) {
                  auto* objects = dynamic_cast<TUxObjectList*>(l);
                  if (!objects) return;
                  if (auto* item = dynamic_cast<rtl::TPersistent*>(objects->Items[static_cast<size_t>(i)]))
                      sender->WritePersistent(Join(p, sender->ItemNameIndexPath(name, i)), item, true, nullptr);
              },
              [](TUxCustomAppStorage* sender, const std::string& p, rtl::TObject* l, int first, int last,
                 const std::string& name) {
                  if (!dynamic_cast<TUxObjectList*>(l)) return;
                  for (int i = first; i <= last; ++i) sender->DeleteValue(Join(p, sender->ItemNameIndexPath(name, i)));
              },
              itemName);
}

// -------------------------------------------------- string lists with objects

int TUxCustomAppStorage::ReadStringObjectList(const std::string& path, rtl::TStringList* sl,
                                              const TUxAppStorageObjectListItemCreateEvent& itemCreator,
                                              bool clearFirst, const std::string& itemName)
{
    if (!ListStored(path, itemName) && StorageOptions()->DefaultIfValueNotExists()) return sl->Count();
    TUxCustomAppStorage* s;
    std::string p;
    ResolvePath(Join(path, "*"), s, p);
    // The count and the items are read on the resolved storage at its own path, not through path.
    p.resize(p.size() - 2);
    int count = s->StoredItemCount(p, itemName);
    TUxAppStorageObjectListItemCreateEvent saved = s->FCurrentInstanceCreateEvent;
    s->FCurrentInstanceCreateEvent = itemCreator ? itemCreator : TUxAppStorageObjectListItemCreateEvent(&DefaultItemCreator);
    // Read aside as the object lists are.
    rtl::TStringList items;
    try {
        s->ReadListItems(p, &items, count, [](TUxCustomAppStorage* sender, const std::string& lp, rtl::TObject* l, int i,
                                              const std::string& name) {
            auto* list = dynamic_cast<rtl::TStringList*>(l);
            if (!list) return;
            std::string ip = Join(lp, sender->ItemNameIndexPath(name, i));
            // Each entry holds its text under "Itemname" and its object under "Object". For
            // example, item name "Item" at index 0 gives "<list>\Item[0]\Itemname" and
            // "<list>\Item[0]\Object".
            rtl::TPersistent* item = sender->CreateListItem(Join(ip, "Object"), i);
            // The pair is added before the object's properties are read, so the catch can free the
            // object if that read raises.
            list->AddObject(sender->ReadString(Join(ip, "Itemname"), ""), item);
            sender->ReadPersistent(Join(ip, "Object"), item, true, true, nullptr);
        }, itemName);
        s->FCurrentInstanceCreateEvent = saved;
    } catch (...) {
        s->FCurrentInstanceCreateEvent = saved;
        if (!itemCreator)
            for (int i = 0; i < items.Count(); ++i) delete items.Objects(i);
        throw;
    }
    // A change handler that refuses the new lines leaves the old ones.
    rtl::TStringList before;
    // Each text is kept with its object, so a refused change can put both back.
    for (int i = 0; i < sl->Count(); ++i) before.AddObject((*sl)[i], sl->Objects(i));
    try {
        auto guard = UpdateBracket(sl);
        if (clearFirst) sl->Clear();
        ReadPersistent(path, sl, true, false, nullptr);
        for (int i = 0; i < items.Count(); ++i) sl->AddObject(items[i], items.Objects(i));
        // Ending the bracket here, inside the try, sends a refusal raised by OnChange to the catch
        // below.
        guard.Run();
    } catch (...) {
        {
            auto guard = UpdateBracket(sl);
            sl->Clear();
            // The old pairs are restored under their own bracket. New objects are freed only when
            // the default creator made them.
            for (int i = 0; i < before.Count(); ++i) sl->AddObject(before[i], before.Objects(i));
        }
        if (!itemCreator)
            for (int i = 0; i < items.Count(); ++i) delete items.Objects(i);
        throw;
    }
    return count;
}

void TUxCustomAppStorage::WriteStringObjectList(const std::string& path, rtl::TStringList* sl, const std::string& itemName)
{
    TUxCustomAppStorage* s;
    std::string p;
    ResolvePath(Join(path, "*"), s, p);
    p.resize(p.size() - 2);
    // The items are written on the resolved storage at its own path, matching where
    // ReadStringObjectList reads them.
    s->WriteList(p, sl, sl->Count(),
                 [](TUxCustomAppStorage* sender, const std::string& lp, rtl::TObject* l, int i, const std::string& name) {
                     auto* list = dynamic_cast<rtl::TStringList*>(l);
                     if (!list) return;
                     std::string ip = Join(lp, sender->ItemNameIndexPath(name, i));
                     sender->WriteString(Join(ip, "Itemname"), (*list)[i]);
                     // An object that is not a TPersistent is skipped, so only its Itemname is
                     // stored.
                     if (auto* obj = dynamic_cast<rtl::TPersistent*>(list->Objects(i)))
                         sender->WritePersistent(Join(ip, "Object"), obj, true, nullptr);
                 },
                 [](TUxCustomAppStorage* sender, const std::string& lp, rtl::TObject* l, int first, int last,
                    const std::string& name) {
                     if (!dynamic_cast<rtl::TStringList*>(l)) return;
                     for (int i = first; i <= last; ++i) sender->DeleteValue(Join(lp, sender->ItemNameIndexPath(name, i)));
                 },
                 itemName);
    // The list's own properties are written at path after the items.
    WritePersistent(path, sl, true, nullptr);
}

// ------------------------------------------------------------- collections

int TUxCustomAppStorage::ReadCollection(const std::string& path, rtl::TCollection* list, bool clearFirst,
                                        const std::string& itemName)
{
    // As for the other lists, nothing stored with DefaultIfValueNotExists set leaves the
    // collection unchanged.
    if (!ListStored(path, itemName) && StorageOptions()->DefaultIfValueNotExists()) return list->Count();
    int count = StoredItemCount(path, itemName);
    // The items are read in place (an item may need its collection), after
    // the old ones: when the whole read succeeds the old ones go (with
    // clearFirst), on an error the new ones go and the collection is as it
    // was.
    InReadTransaction([&] {
        // New items are appended after the kept ones. For example, 2 items are kept and 3 are
        // read, giving items 0 to 4.
        const int kept = list->Count();
        // Collects item pointers in the range [first, last).
        auto itemsFrom = [list](int first, int last) {
            std::vector<rtl::TCollectionItem*> items;
            for (int i = first; i < last; ++i) items.push_back(list->Items(i));
            return items;
        };
        auto drop = [list](const std::vector<rtl::TCollectionItem*>& items) {
            auto guard = UpdateBracket(list);
            list->DeleteItems(items);
        };
        {
            auto guard = UpdateBracket(list);
            try {
                ReadPersistent(path, list, true, false, nullptr);
                ReadListItems(path, list, count, [](TUxCustomAppStorage* sender, const std::string& p, rtl::TObject* l,
                                                    int i, const std::string& name) {
                    auto* c = dynamic_cast<rtl::TCollection*>(l);
                    if (!c) return;
                    // Add puts the new item into the collection before it is read, so the item can
                    // reach its collection while being read.
                    rtl::TCollectionItem* item = c->Add();
                    sender->ReadPersistent(Join(p, sender->ItemNameIndexPath(name, i)), item, true, true, nullptr);
                }, itemName);
                guard.Run();  // the owner may refuse the items when it lays them out
            } catch (...) {
                // Only the items from kept to the end are deleted, so the items present before the
                // read stay.
                list->DeleteItems(itemsFrom(kept, list->Count()));
                throw;
            }
        }
        // Pointers are taken, not indexes, because dropping the old items shifts the indexes of
        // the added ones. In the example above, old holds items 0 and 1, and added holds items 2
        // to 4.
        const auto old = itemsFrom(0, kept), added = itemsFrom(kept, list->Count());
        // The first action runs when the read is kept and drops the old items, but only with
        // clearFirst. The second runs when the read is undone and drops the added ones.
        StageRead([=] { if (clearFirst) drop(old); }, [=] { drop(added); });
    });
    return count;
}

namespace {

// A setting that an item does not store holds its declared default.
void TakeDeclaredDefaults(rtl::TCollectionItem* item)
{
    for (const rtl::TPropInfo* p : item->ClassType()->Properties()) {
        const rtl::TTypeKind k = p->Kind();
        // Only ordinal kinds take their default. Strings, floats and other kinds keep whatever
        // value the item holds.
        const bool ordinal = k == rtl::TTypeKind::tkInteger || k == rtl::TTypeKind::tkChar ||
                             k == rtl::TTypeKind::tkWChar || k == rtl::TTypeKind::tkEnumeration ||
                             k == rtl::TTypeKind::tkSet || k == rtl::TTypeKind::tkInt64;
        // A property without a declared default, or that cannot be written, is left alone.
        if (ordinal && p->HasDefault() && p->IsWritable()) p->SetOrd(item, p->Default());
    }
}

} // namespace

int TUxCustomAppStorage::ReadCollectionInPlace(const std::string& path, rtl::TCollection* list, bool clearFirst,
                                               const std::function<void(int)>& begin,
                                               const std::function<void(int)>& finish, const std::string& itemName)
{
    if (!ListStored(path, itemName) && StorageOptions()->DefaultIfValueNotExists()) return list->Count();
    const int count = StoredItemCount(path, itemName);
    InReadTransaction([&] {
        // The count from before the read is what finish receives if the read is undone.
        const int before = list->Count();
        // Staged first: a begin that fails part-way is ended too.
        StageRead([] {}, [finish, before] { finish(before); });
        // begin receives the stored count before anything is read.
        begin(count);
        ReadPersistent(path, list, true, false, nullptr);
        ReadListItems(path, list, count, [clearFirst](TUxCustomAppStorage* sender, const std::string& p,
                                                      rtl::TObject* l, int i, const std::string& name) {
            auto* c = dynamic_cast<rtl::TCollection*>(l);
            // Items are read only into items the collection already holds. For example, 5 stored
            // and 3 present means indexes 3 and 4 are skipped, yet 5 is still returned.
            if (!c || i >= c->Count()) return;
            rtl::TCollectionItem* item = c->Items(i);
            // The defaults are staged, not applied at once, so an undone read leaves the item's
            // settings untouched.
            if (clearFirst) sender->StageRead([item] { TakeDeclaredDefaults(item); });
            sender->ReadPersistent(Join(p, sender->ItemNameIndexPath(name, i)), item, true, true, nullptr);
        }, itemName);
        // On success finish receives the stored count; on an undone read it receives the count
        // from before.
        StageRead([finish, count] { finish(count); }, nullptr, nullptr, true);
    });
    return count;
}

void TUxCustomAppStorage::WriteCollection(const std::string& path, rtl::TCollection* list, const std::string& itemName)
{
    WriteList(path, list, list->Count(),
              [](TUxCustomAppStorage* sender, const std::string& p, rtl::TObject* l, int i, const std::string& name) {
                  auto* c = dynamic_cast<rtl::TCollection*>(l);
                  // A null item writes nothing, but Count still includes its index.
                  if (c && c->Items(i)) sender->WritePersistent(Join(p, sender->ItemNameIndexPath(name, i)), c->Items(i), true, nullptr);
              },
              [](TUxCustomAppStorage* sender, const std::string& p, rtl::TObject* l, int first, int last,
                 const std::string& name) {
                  if (!dynamic_cast<rtl::TCollection*>(l)) return;
                  for (int i = first; i <= last; ++i) sender->DeleteValue(Join(p, sender->ItemNameIndexPath(name, i)));
              },
              itemName);
    // The collection's own properties are written after its items.
    WritePersistent(path, list, true, nullptr);
}

} // namespace dbgrids
