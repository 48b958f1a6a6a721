// The application storage: paths, resolution through sub-storages, the
// structure operations, updates and enumeration.
#include "dbgrids/UxAppStorage.h"
#include "dbgrids/UxAppStoragePropertyEngineDB.h"

#include <algorithm>
#include <unordered_set>

#include "dbgrids/UxTranslateString.h"
#include "platform/rtl/ScopeGuard.h"
#include "platform/rtl/Strings.h"

namespace dbgrids {

namespace {

// Splits on each backslash and keeps empty parts. Example: "A\\\\B" gives "A", "", "B", and an
// empty string gives a single empty part.
std::vector<std::string> SplitBackslash(const std::string& s)
{
    std::vector<std::string> parts;
    std::string cur;
    for (char c : s) {
        if (c == '\\') {
            parts.push_back(cur);
            cur.clear();
        } else {
            cur += c;
        }
    }
    parts.push_back(cur);
    return parts;
}

bool AllDots(const std::string& s)
{
    // True for ".", "..", "..." and longer runs of dots. An empty string is false.
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c == '.'; });
}

} // namespace

int StoredValueFlags(const rtl::TStringList& list, int index)
{
    // The flag bits are kept as an integer in the Objects slot of the list entry, not as a real
    // object.
    return static_cast<int>(reinterpret_cast<intptr_t>(list.Objects(index)));
}

// ------------------------------------------------------------------- paths

std::string TUxCustomAppStorage::ConcatPaths(const std::vector<std::string>& paths)
{
    // A path from index 1 onward that starts with a backslash restarts the result from that path.
    // Earlier paths are then ignored.
    if (paths.empty()) return {};
    size_t start = 0;
    for (size_t i = paths.size() - 1; i >= 1; --i)
        if (!paths[i].empty() && paths[i][0] == '\\') {
            start = i;
            break;
        }
    std::vector<std::string> parts;
    for (size_t i = start; i < paths.size(); ++i)
        for (const std::string& c : SplitBackslash(paths[i])) {
            if (c.empty()) continue;
            if (AllDots(c)) {
                // A component of n dots drops n - 1 components, never going above the root.
                // Example: {"A\\B", "..\\C"} gives "A\\C", and "." changes nothing.
                size_t up = c.size() - 1;
                parts.resize(parts.size() > up ? parts.size() - up : 0);
                continue;
            }
            parts.push_back(c);
        }
    std::string r;
    // The result never has a leading or trailing backslash.
    for (size_t i = 0; i < parts.size(); ++i) r += (i ? "\\" : "") + parts[i];
    return r;
}

void TUxCustomAppStorage::ResolvePath(const std::string& inPath, TUxCustomAppStorage*& targetStore,
                                      std::string& targetPath)
{
    // Paths are resolved against the current path and made absolute with a single leading
    // backslash. Example: a current path of "A" and an input of "B" give "\\A\\B".
    targetPath = "\\" + ConcatPaths({FCurPath, inPath});
    // Depth is the number of backslashes in the absolute path. Exceeding kMaxPathDepth raises
    // before any storage is touched.
    if (std::count(targetPath.begin(), targetPath.end(), '\\') > kMaxPathDepth)
        throw EUXLAppStorageError("Path too deep: more than " + std::to_string(kMaxPathDepth) + " folders");
    targetStore = this;
    TUxAppSubStorage* sub = FSubStorages->FindSubStorage(targetPath);
    if (sub && sub->AppStorage()) {
        targetStore = sub->AppStorage();
        std::string rest = targetPath.substr(1);
        // The root of the sub-storage and its separator are cut off after the leading backslash.
        // Example: with a root of "Sub", "\\Sub\\Key" becomes "\\Key" in the sub-storage.
        rest.erase(0, std::min(rest.size(), sub->RootPath().size() + 1));
        targetPath = "\\" + ConcatPaths({rest});
        // A path naming the sub-storage's root itself leaves nothing to address inside it, so it
        // is rejected.
        if (targetPath == "\\") throw EUXLAppStorageError("Invalid path");
    }
}

TUxCustomAppStorage::TResolvedPath TUxCustomAppStorage::Resolve(const std::string& path)
{
    TResolvedPath r{this, {}};
    ResolvePath(path, r.Storage, r.Path);
    return r;
}

std::string TUxCustomAppStorage::AbsolutePath(const std::string& path) const
{
    // FRoot is put in front of the joined path. When FRoot is empty, the leading backslashes are
    // stripped, so "A" becomes "A", not "\\A".
    std::string r = FRoot + "\\" + ConcatPaths({FCurPath, path});
    size_t i = 0;
    while (i < r.size() && r[i] == '\\') ++i;
    return r.substr(i);
}

void TUxCustomAppStorage::SplitAbsolutePath(const std::string& path, std::string& key, std::string& valueName) const
{
    std::string a = AbsolutePath(path);
    // The last backslash separates the key from the value name. A path without one has an empty
    // key.
    auto p = a.rfind('\\');
    if (p == std::string::npos) {
        key.clear();
        valueName = a;
    } else {
        key = a.substr(0, p);
        valueName = a.substr(p + 1);
    }
}

bool TUxCustomAppStorage::IsFolder(const std::string& path, bool listIsValue)
{
    TUxCustomAppStorage* s;
    std::string p;
    // Every query first resolves the path, so it goes to the storage, either this one or a
    // sub-storage, that owns that part of the tree.
    ResolvePath(path, s, p);
    return s->NativeIsFolder(p, listIsValue);
}

bool TUxCustomAppStorage::PathExists(const std::string& path)
{
    TUxCustomAppStorage* s;
    std::string p;
    ResolvePath(path, s, p);
    return s->NativePathExists(p);
}

bool TUxCustomAppStorage::ValueStored(const std::string& path)
{
    TUxCustomAppStorage* s;
    std::string p;
    ResolvePath(path, s, p);
    return s->NativeValueExists(p);
}

bool TUxCustomAppStorage::ListStored(const std::string& path, const std::string& itemName)
{
    TUxCustomAppStorage* s;
    std::string p;
    ResolvePath(path, s, p);
    return s->NativeListExists(p, itemName);
}

void TUxCustomAppStorage::DeleteValue(const std::string& path)
{
    TUxCustomAppStorage* s;
    std::string p;
    ResolvePath(path, s, p);
    // A read-only target ignores deletes silently. The deletion is captured with the resolved
    // storage and path and handed to StageWrite.
    if (!s->ReadOnly()) s->StageWrite([s, p] { s->NativeDeleteValue(p); }, p, TWriteKind::wkText);
}

void TUxCustomAppStorage::DeleteSubTree(const std::string& path)
{
    TUxCustomAppStorage* s;
    std::string p;
    ResolvePath(path, s, p);
    if (!s->ReadOnly()) s->StageWrite([s, p] { s->NativeDeleteSubTree(p); }, p, TWriteKind::wkSubTree);
}

bool TUxCustomAppStorage::NativeListExists(const std::string& path, const std::string&)
{
    std::string p = path;
    // A list counts as stored when a "Count" value exists under its path. The item name plays no
    // part in this check.
    if (p.empty() || p.back() != '\\') p += "\\";
    return NativeValueExists(p + "Count");
}

// ------------------------------------------------------------ enumeration

void TUxCustomAppStorage::Gather(const std::string& prefix, const std::string& searchPath, rtl::TStringList& strings,
                                 TUxAppStorageEnumOptions options, std::unordered_set<std::string>& seen)
{
    using O = TUxAppStorageEnumOption;
    // At the root no prefix is put before the names, so they are reported bare.
    std::string lead = prefix == "\\" ? std::string() : prefix;
    bool listAsValue = options.Contains(O::aeoReportListAsValue);
    // The entries gathered so far are looked up in a hash set: the list
    // itself is searched only for an entry already there (a name that is a
    // value and a folder), so a folder of many values is one pass.
    auto mark = [&](const std::string& entry, int flag) {
        const std::string key = strings.CaseSensitive() ? entry : rtl::AnsiUpperCase(entry);
        int i = seen.count(key) ? strings.IndexOf(entry) : -1;
        if (i >= 0) {
            strings.SetObjects(i, reinterpret_cast<rtl::TObject*>(static_cast<intptr_t>(StoredValueFlags(strings, i) | flag)));
        } else {
            strings.AddObject(entry, reinterpret_cast<rtl::TObject*>(static_cast<intptr_t>(flag)));
            seen.insert(key);
        }
    };
    rtl::TStringList names;
    if (options.Contains(O::aeoValues)) {
        NativeListValues(searchPath, names, listAsValue);
        for (int i = 0; i < names.Count(); ++i) {
            // A value with an empty name stands for the folder itself. It is reported as the
            // prefix without its trailing backslash.
            std::string entry = names[i].empty() ? prefix.substr(0, prefix.empty() ? 0 : prefix.size() - 1) : lead + names[i];
            if (!entry.empty()) mark(entry, kStoredValue);
        }
    }
    // Folder names are read only when folders are reported or the walk is recursive.
    if (!options.Contains(O::aeoFolders) && !options.Contains(O::aeoRecursive)) return;
    names.Clear();
    NativeListFolders(searchPath, names, false);
    for (int i = 0; i < names.Count(); ++i) {
        const std::string f = names[i];
        // Relative to the current path, also when the search path is empty.
        std::string folderPath = searchPath.empty() ? f : searchPath + "\\" + f;
        // A name that is both a value and a folder becomes one entry with both flags.
        if (options.Contains(O::aeoFolders) && IsFolder(folderPath, listAsValue)) mark(lead + f, kStoredFolder);
        if (options.Contains(O::aeoRecursive))
            Gather(ConcatPaths({prefix, f}) + "\\", ConcatPaths({searchPath, f}), strings, options, seen);
    }
}

void TUxCustomAppStorage::GetStoredValues(const std::string& path, rtl::TStringList& strings,
                                          TUxAppStorageEnumOptions options)
{
    // A storage step raising while the values are gathered leaves the list
    // out of its update all the same.
    strings.BeginUpdate();
    // The guard ends the update even when gathering raises. Run ends it normally at the end of the
    // method.
    auto updateEnds = rtl::OnScopeExitCallingOut([&strings] { strings.EndUpdate(); });
    strings.Clear();
    std::string p = ConcatPaths({path});
    std::unordered_set<std::string> seen;
    if (options.Contains(TUxAppStorageEnumOption::aeoReportRelative)) {
        Gather("", p, strings, options, seen);
    } else {
        std::string a = ConcatPaths({FCurPath, p});
        Gather(a + "\\", p, strings, options, seen);
        // In absolute mode the searched folder can report itself through its empty-named value.
        // That entry is removed.
        int i = strings.IndexOf(a);
        if (i >= 0) strings.Delete(i);
    }
    updateEnds.Run();
}

void TUxCustomAppStorage::CheckDeletePathByVersion(const std::string& path, int versionNumber, bool deleteIfNotEqual,
                                                   bool writeVersionNumber, const std::string& versionName)
{
    TUxCustomAppStorage* s;
    std::string p;
    ResolvePath(path, s, p);
    // An empty version name or a read-only target leaves the path untouched.
    if (s->ReadOnly() || versionName.empty()) return;
    s->BeginUpdate();
    try {
        // A missing version counts as 0. Example: with version 3, a stored 2 is deleted either
        // way, while a stored 4 is deleted only with deleteIfNotEqual. The number is written
        // whenever it differs.
        int v = s->ReadInteger(p + "\\" + versionName, 0);
        // The old values go only with the new version written.
        InWriteTransaction([&] {
            if (deleteIfNotEqual ? v != versionNumber : v < versionNumber) s->DeleteSubTree(p);
            if (v != versionNumber && writeVersionNumber) s->WriteInteger(p + "\\" + versionName, versionNumber);
        });
    } catch (...) {
        // The update is closed on failure as well, keeping BeginUpdate and EndUpdate paired before
        // the exception continues.
        s->EndUpdate();
        throw;
    }
    s->EndUpdate();
}

// ---------------------------------------------------------------- lifecycle

RTL_PUBLISHED(TUxCustomAppStorage)
{
    using S = TUxCustomAppStorage;
    c.Property("AutoFlush", &S::AutoFlush, &S::SetAutoFlush).Default(false);
    c.Property("AutoReload", &S::AutoReload, &S::SetAutoReload).Default(false);
    c.Property("FlushOnDestroy", &S::FlushOnDestroy, &S::SetFlushOnDestroy).Default(true);
    c.Property("ReadOnly", &S::ReadOnly, &S::SetReadOnly).Default(false);
    c.Property("StorageOptions", &S::StorageOptions, &S::SetStorageOptions);
    c.Property("SubStorages", &S::SubStorages);
    c.Property("TranslateStringEngine", &S::TranslateStringEngine, &S::SetTranslateStringEngine);
    c.Event("OnDecryptPropertyValue", &S::OnDecryptPropertyValue);
    c.Event("OnEncryptPropertyValue", &S::OnEncryptPropertyValue);
    c.Event("OnError", &S::OnError);
    c.Event("OnTranslatePropertyName", &S::OnTranslatePropertyName);
}

TUxCustomAppStorage::TUxCustomAppStorage(rtl::TComponent* owner)
    : rtl::TComponent(owner),
      FSubStorages(std::make_unique<TUxAppSubStorages>(this))
{
    // The built-in translate engine is created with this storage as its owner. It serves whenever
    // no external engine is set.
    FInternalTranslateStringEngine = new TUxTranslateString(this);
    RegisterDBGridColumnsEngine();  // the grids' Columns are read and written whole
}

void TUxCustomAppStorage::FlushForDestruction()
{
    if (FFlushedForDestruction) return;
    FFlushedForDestruction = true;
    if (FFlushOnDestroy) Flush();
}

TUxCustomAppStorage::~TUxCustomAppStorage()
{
    // A back-end's Flush ran in its own destructor (FlushForDestruction):
    // by now it is gone.
    if (FTranslateStringEngine) FTranslateStringEngine->RemoveFreeNotification(this);
    // Each referenced storage stops notifying this one, which is about to be freed.
    for (int i = 0; i < FSubStorages->Count(); ++i)
        if (TUxCustomAppStorage* s = FSubStorages->Items(i)->AppStorage()) s->RemoveFreeNotification(this);
    FSubStorages.reset();
    FStorageOptions.reset();
}

void TUxCustomAppStorage::Loaded()
{
    rtl::TComponent::Loaded();
    // After loading, the data is reloaded unless an update is already open.
    if (!IsUpdating()) Reload();
}

bool TUxCustomAppStorage::ReadOnly() const
{
    // At design time only the property counts. At run time the back-end can also make the storage
    // read-only.
    if (ComponentState().Contains(rtl::TComponentStateItem::csDesigning)) return FReadOnly;
    return FReadOnly || NativeReadOnly();
}

void TUxCustomAppStorage::SetStorageOptions(const TUxCustomAppStorageOptions* value)
{
    if (value && value != StorageOptions()) StorageOptions()->Assign(value);
}

TUxCustomAppStorageOptions* TUxCustomAppStorage::StorageOptions() const
{
    // Made on first use rather than in the constructor, where a back-end's
    // choice of class would not be seen yet.
    if (!FStorageOptions) {
        const rtl::TClassInfo& cls = StorageOptionsClass();
        std::unique_ptr<rtl::TObject> obj(cls.CanCreate() ? cls.Create(nullptr) : nullptr);
        auto* options = dynamic_cast<TUxCustomAppStorageOptions*>(obj.get());
        // A class that cannot be created, or is not an options class, raises. The unique_ptr frees
        // a wrong object first.
        if (!options) throw EUXLAppStorageError("'" + cls.Name() + "' is not a storage options class");
        obj.release();
        FStorageOptions.reset(options);
    }
    return FStorageOptions.get();
}

void TUxCustomAppStorage::SetTranslateStringEngine(TUxTranslateString* value)
{
    if (value == FTranslateStringEngine) return;
    if (FTranslateStringEngine) FTranslateStringEngine->RemoveFreeNotification(this);
    FTranslateStringEngine = value;
    if (FTranslateStringEngine) FTranslateStringEngine->FreeNotification(this);
}

TUxTranslateString* TUxCustomAppStorage::ActiveTranslateStringEngine() const
{
    // The external engine takes precedence. Otherwise the internal one is used, which may already
    // be cleared by Notification.
    return FTranslateStringEngine ? FTranslateStringEngine : FInternalTranslateStringEngine;
}

void TUxCustomAppStorage::Notification(rtl::TComponent* component, rtl::TOperation operation)
{
    rtl::TComponent::Notification(component, operation);
    if (operation != rtl::TOperation::opRemove) return;
    // The component is half destroyed by now: compare addresses only.
    if (FSubStorages)
        for (int i = FSubStorages->Count() - 1; i >= 0; --i)
            if (static_cast<rtl::TComponent*>(FSubStorages->Items(i)->AppStorage()) == component) FSubStorages->Delete(i);
    if (component == FTranslateStringEngine) FTranslateStringEngine = nullptr;
    if (component == FInternalTranslateStringEngine) FInternalTranslateStringEngine = nullptr;
}

void TUxCustomAppStorage::BeginUpdate()
{
    StorageFormatSettings();
    ReloadIfNeeded();
    // Updates nest by count and are passed on to every sub-storage, so a whole tree of storages
    // opens together.
    ++FUpdateCount;
    for (int i = 0; i < FSubStorages->Count(); ++i)
        if (TUxCustomAppStorage* s = FSubStorages->Items(i)->AppStorage()) s->BeginUpdate();
}

void TUxCustomAppStorage::EndUpdate()
{
    // Sub-storages are closed first. The counter is clamped at 0 afterwards, so an extra EndUpdate
    // does no harm.
    for (int i = 0; i < FSubStorages->Count(); ++i)
        if (TUxCustomAppStorage* s = FSubStorages->Items(i)->AppStorage()) s->EndUpdate();
    --FUpdateCount;
    FlushIfNeeded();
    if (FUpdateCount < 0) FUpdateCount = 0;
}

bool TUxCustomAppStorage::RefersToStorage(TUxCustomAppStorage* store) const
{
    for (int i = FSubStorages->Count() - 1; i >= 0; --i) {
        TUxCustomAppStorage* s = FSubStorages->Items(i)->AppStorage();
        // True when store can be reached through sub-storages at any depth.
        if (s && (s == store || s->RefersToStorage(store))) return true;
    }
    return false;
}

} // namespace dbgrids
