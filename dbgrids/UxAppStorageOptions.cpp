// Storage options, sub-storages and the property-engine registry.
#include "dbgrids/UxAppStorage.h"

#include "platform/rtl/Strings.h"

namespace dbgrids {

// ------------------------------------------------------------------ options

TUxCustomAppStorageOptions::TUxCustomAppStorageOptions() = default;

namespace {
std::string BeforeFirstComma(const std::string& s)
{
    auto p = s.find(',');
    return rtl::Trim(p == std::string::npos ? s : s.substr(0, p));
}
} // namespace

// The value written for true is the first entry of the true list, trimmed: for "Yes, True, 1" it
// is "Yes". A list that is empty or starts with a comma gives "".
std::string TUxCustomAppStorageOptions::DefaultTrueString() const { return BeforeFirstComma(FBooleanStringTrueValues); }
std::string TUxCustomAppStorageOptions::DefaultFalseString() const { return BeforeFirstComma(FBooleanStringFalseValues); }

// Membership is tested without regard to case. For the list `"Not set",No` and the value "not
// set", the quotes keep the blank inside, "NOT SET" is flushed at the comma and matches. Quote
// characters are never added to the item itself.
bool TUxCustomAppStorageOptions::ValueInTextList(const std::string& value, const std::string& list) const
{
    // Comma text: commas and blanks separate items, double quotes group.
    std::string up = rtl::AnsiUpperCase(list), v = rtl::AnsiUpperCase(value);
    std::string item;
    bool quoted = false, any = false;
    // The item built so far is compared, then reset. The any flag means a run of separators yields
    // no empty item, while a quoted "" still counts as one and so matches an empty value.
    auto flush = [&]() {
        bool hit = any && item == v;
        item.clear();
        any = false;
        return hit;
    };
    for (char c : up) {
        if (c == '"') {
            quoted = !quoted;
            any = true;
        } else if (!quoted && (c == ',' || c == ' ')) {
            if (flush()) return true;
        } else {
            item += c;
            any = true;
        }
    }
    // The last item has no separator after it, so it is compared here.
    return flush();
}

// Turning the option on only holds when both lists give a non-empty first entry. Otherwise it
// stays false, so a boolean is never written as empty text.
void TUxCustomAppStorageOptions::SetBooleanAsString(bool value)
{
    FBooleanAsString = value && !DefaultTrueString().empty() && !DefaultFalseString().empty();
}

// A new true list turns BooleanAsString off when its first entry is empty. Changing a list never
// turns the option on.
void TUxCustomAppStorageOptions::SetBooleanStringTrueValues(const std::string& value)
{
    FBooleanStringTrueValues = value;
    FBooleanAsString = FBooleanAsString && !DefaultTrueString().empty();
}

void TUxCustomAppStorageOptions::SetBooleanStringFalseValues(const std::string& value)
{
    FBooleanStringFalseValues = value;
    FBooleanAsString = FBooleanAsString && !DefaultFalseString().empty();
}

// The order matters: both lists are copied before BooleanAsString, because SetBooleanAsString
// checks the lists already held. Setting the flag first would test the old lists and could drop
// it.
void TUxCustomAppStorageOptions::Assign(const rtl::TPersistent* source)
{
    if (source == this) return;
    if (auto* o = dynamic_cast<const TUxCustomAppStorageOptions*>(source)) {
        SetBooleanStringTrueValues(o->BooleanStringTrueValues());
        SetBooleanStringFalseValues(o->BooleanStringFalseValues());
        SetBooleanAsString(o->BooleanAsString());
        SetEnumerationAsString(o->EnumerationAsString());
        SetTypedIntegerAsString(o->TypedIntegerAsString());
        SetSetAsString(o->SetAsString());
        SetDateTimeAsString(o->DateTimeAsString());
        SetFloatAsString(o->FloatAsString());
        SetDefaultIfReadConvertError(o->DefaultIfReadConvertError());
        SetDefaultIfValueNotExists(o->DefaultIfValueNotExists());
        SetStoreDefaultValues(o->StoreDefaultValues());
        SetStoreStringListAsSingleString(o->StoreStringListAsSingleString());
        SetUseOldItemNameFormat(o->UseOldItemNameFormat());
        // This option is copied straight into the field, without its setter.
        FUseTranslateStringEngineDateTimeFormats = o->FUseTranslateStringEngineDateTimeFormats;
        return;
    }
    rtl::TPersistent::Assign(source);
}

// ------------------------------------------------------------ sub-storages

RTL_PUBLISHED(TUxCustomAppStorageOptions) {}

// The published options and their declared defaults. With StoreDefaultValues off, the object walk
// compares ordinal properties against these defaults and leaves out those that match.
RTL_PUBLISHED(TUxAppStorageOptions)
{
    using O = TUxCustomAppStorageOptions;
    c.Property("BooleanAsString", &O::BooleanAsString, &O::SetBooleanAsString).Default(true);
    c.Property("BooleanStringTrueValues", &O::BooleanStringTrueValues, &O::SetBooleanStringTrueValues);
    c.Property("BooleanStringFalseValues", &O::BooleanStringFalseValues, &O::SetBooleanStringFalseValues);
    c.Property("EnumerationAsString", &O::EnumerationAsString, &O::SetEnumerationAsString).Default(true);
    c.Property("TypedIntegerAsString", &O::TypedIntegerAsString, &O::SetTypedIntegerAsString).Default(true);
    c.Property("SetAsString", &O::SetAsString, &O::SetSetAsString).Default(false);
    c.Property("DateTimeAsString", &O::DateTimeAsString, &O::SetDateTimeAsString).Default(true);
    c.Property("FloatAsString", &O::FloatAsString, &O::SetFloatAsString).Default(false);
    c.Property("DefaultIfReadConvertError", &O::DefaultIfReadConvertError, &O::SetDefaultIfReadConvertError)
        .Default(false);
    c.Property("DefaultIfValueNotExists", &O::DefaultIfValueNotExists, &O::SetDefaultIfValueNotExists).Default(true);
    c.Property("StoreDefaultValues", &O::StoreDefaultValues, &O::SetStoreDefaultValues).Default(true);
    c.Property("UseOldItemNameFormat", &O::UseOldItemNameFormat, &O::SetUseOldItemNameFormat).Default(true);
    c.Property("UseTranslateStringEngineDateTimeFormats", &O::UseTranslateStringEngineDateTimeFormats,
               &O::SetUseTranslateStringEngineDateTimeFormats)
        .Default(false);
}

RTL_PUBLISHED(TUxAppSubStorage)
{
    c.Property("RootPath", &TUxAppSubStorage::RootPath, &TUxAppSubStorage::SetRootPath);
    c.Property("AppStorage", &TUxAppSubStorage::AppStorage, &TUxAppSubStorage::SetAppStorage);
}

void TUxAppSubStorage::Assign(const rtl::TPersistent* source)
{
    if (auto* other = dynamic_cast<const TUxAppSubStorage*>(source)) {
        SetRootPath(other->RootPath());
        SetAppStorage(other->AppStorage());
        return;
    }
    rtl::TCollectionItem::Assign(source);
}

RTL_PUBLISHED(TUxAppSubStorages) {}

// Returns the storage owning the collection. It is null when the item is in no collection or its
// owner is not a storage.
TUxCustomAppStorage* TUxAppSubStorage::OwnerStore() const
{
    return Collection() ? dynamic_cast<TUxCustomAppStorage*>(Collection()->GetOwner()) : nullptr;
}

// The path is normalised first and a no-op if it is unchanged. It is checked for uniqueness among
// the other items (its own index ignored) before being stored, so a refused path leaves the old
// one in place.
void TUxAppSubStorage::SetRootPath(const std::string& value)
{
    std::string v = TUxCustomAppStorage::ConcatPaths({value});
    if (v == FRootPath) return;
    auto* subs = dynamic_cast<TUxAppSubStorages*>(Collection());
    if (subs && !subs->IsUniqueRoot(v, Index())) throw EUXLAppStorageError("'" + v + "' is not a unique root path");
    FRootPath = v;
}

// Refuses the owner itself, or a storage that already refers back to the owner, since a loop of
// storages would follow itself. The free notification moves from the old target to the new one, so
// the owner hears when its current target is freed.
void TUxAppSubStorage::SetAppStorage(TUxCustomAppStorage* value)
{
    if (value == FAppStorage) return;
    TUxCustomAppStorage* owner = OwnerStore();
    if (value && (value == owner || (owner && value->RefersToStorage(owner))))
        throw EUXLAppStorageError("Circular reference of storages");
    if (FAppStorage && owner) FAppStorage->RemoveFreeNotification(owner);
    FAppStorage = value;
    if (FAppStorage && owner) FAppStorage->FreeNotification(owner);
}

std::string TUxAppSubStorage::DisplayName() const
{
    // For root "Grid\Columns" and a storage named "Sub" this gives "\Grid\Columns=Sub".
    if (!FRootPath.empty() && FAppStorage) return "\\" + FRootPath + "=" + FAppStorage->Name();
    return rtl::TCollectionItem::DisplayName();
}

TUxAppSubStorages::TUxAppSubStorages(TUxCustomAppStorage* owner)
    : rtl::TOwnedCollection(owner, TUxAppSubStorage::StaticClassInfo())
{
}

// The item is added first, then set. If its root is not unique or its storage is circular, the new
// item is deleted and the error passed on.
TUxAppSubStorage* TUxAppSubStorages::Add(const std::string& rootPath, TUxCustomAppStorage* appStorage)
{
    auto* item = static_cast<TUxAppSubStorage*>(TCollection::Add());
    try {
        item->SetRootPath(rootPath);
        item->SetAppStorage(appStorage);
    } catch (...) {
        delete item;
        throw;
    }
    return item;
}

// Roots compare without case. With includeSubPaths, roots below r also go: for r "A\B", "a\b\C" is
// removed but "A\BC" is not. Walking backwards keeps the remaining indexes valid while items are
// deleted.
void TUxAppSubStorages::Delete(const std::string& rootPath, bool includeSubPaths)
{
    std::string r = TUxCustomAppStorage::ConcatPaths({rootPath});
    if (r.empty()) return;
    for (int i = Count() - 1; i >= 0; --i) {
        const std::string& root = Items(i)->RootPath();
        bool sub = includeSubPaths && root.size() > r.size() && root[r.size()] == '\\' &&
                   rtl::AnsiSameText(root.substr(0, r.size()), r);
        if (rtl::AnsiSameText(root, r) || sub) TCollection::Delete(i);
    }
}

// Every item pointing at the storage is removed, not just the first.
void TUxAppSubStorages::Delete(TUxCustomAppStorage* appStorage)
{
    for (int i = Count() - 1; i >= 0; --i)
        if (Items(i)->AppStorage() == appStorage) TCollection::Delete(i);
}

// Finds the item with the longest root that lies strictly above the path. For roots "A" and "A\B"
// and path "A\B\C" the result is "A\B". A path equal to a root does not match it, and on equal
// lengths the first item found is kept.
TUxAppSubStorage* TUxAppSubStorages::FindSubStorage(const std::string& path, int ignoreIndex) const
{
    std::string p = TUxCustomAppStorage::ConcatPaths({path});
    TUxAppSubStorage* kept = nullptr;
    for (int i = 0; i < Count(); ++i) {
        if (i == ignoreIndex) continue;
        TUxAppSubStorage* item = Items(i);
        const std::string& root = item->RootPath();
        if (p.size() > root.size() && p[root.size()] == '\\' && rtl::AnsiSameText(p.substr(0, root.size()), root) &&
            (!kept || root.size() > kept->RootPath().size()))
            kept = item;
    }
    return kept;
}

// Appending "\*" probes just below the path, so any root equal to or above it matches. An existing
// "A" refuses a new "A\B" (its probe "A\B\*" lies under "A"). An existing "A\B" does not refuse a
// new "A", since the probe "A\*" is not below "A\B".
bool TUxAppSubStorages::IsUniqueRoot(const std::string& path, int ignoreIndex) const
{
    return FindSubStorage(TUxCustomAppStorage::ConcatPaths({path}) + "\\*", ignoreIndex) == nullptr;
}

// -------------------------------------------------------- property engines

TUxAppStoragePropertyEngineList::~TUxAppStoragePropertyEngineList()
{
    // Engines are freed in reverse order of registration.
    for (auto it = FEngines.rbegin(); it != FEngines.rend(); ++it) delete *it;
}

// Each call appends the engine that make() builds. GetEngine asks engines in registration order,
// so earlier ones take precedence.
void TUxAppStoragePropertyEngineList::RegisterEngine(std::type_index, std::function<TUxAppStoragePropertyBaseEngine*()> make)
{
    FEngines.push_back(make());
}

// Only the first engine whose dynamic type is exactly this type is removed. An engine of a derived
// type does not match.
void TUxAppStoragePropertyEngineList::UnregisterEngine(std::type_index type)
{
    for (auto it = FEngines.begin(); it != FEngines.end(); ++it)
        if (std::type_index(typeid(**it)) == type) {
            delete *it;
            FEngines.erase(it);
            return;
        }
}

// The first registered engine that supports the object and property pair handles it. Null means
// none does.
TUxAppStoragePropertyBaseEngine* TUxAppStoragePropertyEngineList::GetEngine(rtl::TObject* object, rtl::TObject* property) const
{
    for (auto* e : FEngines)
        if (e->Supports(object, property)) return e;
    return nullptr;
}

// Returns whether an engine took the property, so the object walk can skip its own handling. The
// same holds for WriteProperty and CheckWrite below.
bool TUxAppStoragePropertyEngineList::ReadProperty(TUxCustomAppStorage* storage, const std::string& path,
                                                   rtl::TObject* object, rtl::TObject* property, bool recursive,
                                                   bool clearFirst)
{
    TUxAppStoragePropertyBaseEngine* e = GetEngine(object, property);
    if (e) e->ReadProperty(storage, path, object, property, recursive, clearFirst);
    return e != nullptr;
}

bool TUxAppStoragePropertyEngineList::WriteProperty(TUxCustomAppStorage* storage, const std::string& path,
                                                    rtl::TObject* object, rtl::TObject* property, bool recursive)
{
    TUxAppStoragePropertyBaseEngine* e = GetEngine(object, property);
    if (e) e->WriteProperty(storage, path, object, property, recursive);
    return e != nullptr;
}

bool TUxAppStoragePropertyEngineList::CheckWrite(const std::string& path, rtl::TObject* object,
                                                 rtl::TObject* property)
{
    TUxAppStoragePropertyBaseEngine* e = GetEngine(object, property);
    if (e) e->CheckWrite(path, object, property);
    return e != nullptr;
}

namespace {
// The list is created on first use. Once the list is finalised, the flag stops it being created
// again, so later lookups get null and the walk sees no engines.
TUxAppStoragePropertyEngineList* gEngines = nullptr;
bool gEnginesFinalized = false;
} // namespace

// The unit's finalisation at the end of the program frees the list and its
// engines.
struct TEnginesFinalization {
    ~TEnginesFinalization() { FinalizePropertyEngines(); }
};

TUxAppStoragePropertyEngineList* RegisteredPropertyEngines()
{
    if (!gEngines && !gEnginesFinalized) {
        // A function-local static is built on the first creation; its destructor at program end
        // runs FinalizePropertyEngines.
        static TEnginesFinalization finalization;
        gEngines = new TUxAppStoragePropertyEngineList();
    }
    return gEngines;
}

// The flag is set before the delete, so an engine destructor that looks up the registry gets null
// rather than a new list.
void FinalizePropertyEngines()
{
    gEnginesFinalized = true;
    delete gEngines;
    gEngines = nullptr;
}

} // namespace dbgrids
