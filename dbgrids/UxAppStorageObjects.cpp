// Objects stored by their published properties: one value (or sub-tree)
// per property, named after it.
#include "dbgrids/UxAppStorage.h"

#include <exception>
#include <map>
#include <vector>

#include "platform/rtl/Destruction.h"
#include "platform/rtl/ScopeGuard.h"
#include "platform/rtl/Strings.h"
#include "platform/rtl/Variant.h"

namespace dbgrids {

using rtl::TTypeKind;

namespace {

std::string Join(const std::string& a, const std::string& b)
{
    return a.empty() ? b : a + "\\" + b;
}

// The names of the published properties stored for an object, the ignored
// ones left out: none when it stores itself and keeps its published
// properties out of the store.
std::vector<std::string> StoredPropertyNames(rtl::TPersistent* obj, const rtl::TStringList* ignoreProperties)
{
    if (dynamic_cast<IStoredObjectHandler*>(obj) && !dynamic_cast<IStoredObjectPublishedProps*>(obj)) return {};
    const rtl::TClassInfo* cls = obj->ClassType();
    if (!cls) return {};
    std::vector<std::string> names;
    for (const rtl::TPropInfo* prop : cls->Properties())
        if (!ignoreProperties || ignoreProperties->IndexOf(prop->Name()) < 0) names.push_back(prop->Name());
    return names;
}

bool IsStringKind(TTypeKind k)
{
    return k == TTypeKind::tkString || k == TTypeKind::tkLString || k == TTypeKind::tkUString;
}

bool IsOrdinalKind(TTypeKind k)
{
    return k == TTypeKind::tkInteger || k == TTypeKind::tkChar || k == TTypeKind::tkWChar ||
           k == TTypeKind::tkEnumeration;
}

// The default tests of the walk: ordinals against their declared default
// (none declared: never default), floats and 64-bit integers against 0,
// strings against "", variants always.
bool HoldsDefault(const rtl::TObject* obj, const rtl::TPropInfo* prop)
{
    TTypeKind k = prop->Kind();
    if (IsOrdinalKind(k) || k == TTypeKind::tkSet) return prop->HasDefault() && prop->GetOrd(obj) == prop->Default();
    if (k == TTypeKind::tkFloat) return prop->GetFloat(obj) == 0;
    if (k == TTypeKind::tkInt64) return prop->GetOrd(obj) == 0;
    if (IsStringKind(k) || k == TTypeKind::tkWString) return prop->GetStr(obj).empty();
    if (k == TTypeKind::tkVariant) return true;
    return false;
}

// A variant as stored text: a double with every digit (as floats are
// stored), anything else as its text.
std::string VariantText(const rtl::Variant& v)
{
    if (v.VarType() == rtl::varDouble || v.VarType() == rtl::varSingle) return StoredFloatText(v.AsDouble());
    return rtl::VarToStr(v);
}

// A component the object only refers to (a data source, a placement, a
// menu): another object's, not part of this one, and never stored with it
// (storing it would also walk into whatever it refers to, back to the
// storage itself).
bool IsComponentReference(const rtl::TObject* obj, const rtl::TObject* sub)
{
    auto* component = dynamic_cast<const rtl::TComponent*>(sub);
    return component && component->Owner() != obj;
}

// Puts back the value get() gives now, should it differ then: a setter that
// also changes another value (ShowHint clears ParentShowHint) is not
// called where nothing is to be put back.
template <class Get, class Set>
std::function<void()> PutBack(Get get, Set set)
{
    return [get, set, old = get()] {
        if (!(get() == old)) set(old);
    };
}

bool EnginesRegistered()
{
    TUxAppStoragePropertyEngineList* l = RegisteredPropertyEngines();
    return l && l->Count() > 0;
}

} // namespace

namespace {

// A write the running write transaction holds back, with its storage and
// what it changes there.
struct THeldWrite {
    TUxCustomAppStorage* Storage;
    std::function<void()> Write;
    std::string Path;
    TUxCustomAppStorage::TWriteKind Kind;
};

// The writes the running write transaction of this thread holds back; a
// storage freed before the end (by a handler) gets none.
struct THeldWrites {
    std::vector<THeldWrite> Writes;
    std::map<TUxCustomAppStorage*, std::unique_ptr<rtl::TFreeWatch>> Watches;
    bool Gone(TUxCustomAppStorage* storage) const { return Watches.at(storage)->Gone(); }
};
thread_local THeldWrites* gHeldWrites = nullptr;

} // namespace

void TUxCustomAppStorage::InWriteTransaction(const std::function<void()>& body)
{
    if (gHeldWrites) {
        body();
        return;
    }
    THeldWrites held;
    {
        const rtl::TRestoreOnExit<THeldWrites*> holding(gHeldWrites, &held);
        body();
    }
    // Written in order, each after what it replaces was read: a back end
    // raising on one gets back, newest first, what the writes before (and
    // that one, part done) replaced.  A step putting back that raises does
    // not stop the others; the caller gets the back end's first raise.
    std::vector<std::pair<TUxCustomAppStorage*, std::function<void()>>> takeBack;
    try {
        for (const THeldWrite& w : held.Writes) {
            if (held.Gone(w.Storage)) continue;
            takeBack.emplace_back(w.Storage, w.Storage->TakeBackOf(w.Path, w.Kind));
            w.Write();
        }
    } catch (...) {
        for (auto it = takeBack.rbegin(); it != takeBack.rend(); ++it) {
            if (!it->second || held.Gone(it->first)) continue;
            try {
                it->second();
            } catch (...) {
            }
        }
        throw;
    }
}

void TUxCustomAppStorage::StageWrite(std::function<void()> write, const std::string& path, TWriteKind kind)
{
    if (!gHeldWrites) {
        write();
        return;
    }
    auto& watch = gHeldWrites->Watches[this];
    if (!watch) watch = std::make_unique<rtl::TFreeWatch>(this);
    gHeldWrites->Writes.push_back({this, std::move(write), path, kind});
}

std::function<void()> TUxCustomAppStorage::TakeBackOf(const std::string& path, TWriteKind kind)
{
    return kind == TWriteKind::wkSubTree ? TakeBackOfSubTree(path) : TakeBackOfValue(path, kind);
}

std::function<void()> TUxCustomAppStorage::TakeBackOfValue(const std::string& path, TWriteKind kind)
{
    if (!NativeValueExists(path)) return [this, path] { NativeDeleteValue(path); };
    // Read in the kind about to be written; a value stored in another kind
    // that does not convert goes back as its text.
    try {
        switch (kind) {
        case TWriteKind::wkInteger:
            return [this, path, old = NativeReadInteger(path, 0)] { NativeWriteInteger(path, old); };
        case TWriteKind::wkFloat:
            return [this, path, old = NativeReadFloat(path, 0)] { NativeWriteFloat(path, old); };
        case TWriteKind::wkBinary: {
            std::string bytes(256, '\0');
            int n = 0;
            while ((n = NativeReadBinary(path, bytes.data(), static_cast<int>(bytes.size()))) ==
                       static_cast<int>(bytes.size()) &&
                   bytes.size() < (1u << 30))
                bytes.resize(bytes.size() * 2);
            if (n > 0) {
                bytes.resize(static_cast<std::size_t>(n));
                return [this, path, bytes] { NativeWriteBinary(path, bytes.data(), static_cast<int>(bytes.size())); };
            }
            break;
        }
        default: break;
        }
    } catch (const rtl::EConvertError&) {
    }
    return [this, path, old = NativeReadString(path, "")] { NativeWriteString(path, old); };
}

std::function<void()> TUxCustomAppStorage::TakeBackOfSubTree(const std::string& path)
{
    if (!NativePathExists(path)) return nullptr;
    // Every value below, as its text; the folders walked on a heap stack (a
    // tree may be thousands of folders deep).
    std::vector<std::pair<std::string, std::string>> texts;
    std::vector<std::string> folders{path};
    while (!folders.empty()) {
        const std::string folder = std::move(folders.back());
        folders.pop_back();
        rtl::TStringList values, subFolders;
        NativeListValues(folder, values, false);
        for (int i = 0; i < values.Count(); ++i) {
            const std::string at = Join(folder, values.Strings(i));
            texts.emplace_back(at, NativeReadString(at, ""));
        }
        NativeListFolders(folder, subFolders, false);
        for (int i = 0; i < subFolders.Count(); ++i) folders.push_back(Join(folder, subFolders.Strings(i)));
    }
    return [this, texts = std::move(texts)] {
        for (const auto& [at, text] : texts) NativeWriteString(at, text);
    };
}

void TUxCustomAppStorage::InReadTransaction(const std::function<void()>& body)
{
    if (FReadTransaction) {
        body();
        return;
    }
    TReadTransaction t;
    rtl::TFreeWatch self(this);  // a handler of the read may free the storage
    FReadTransaction = &t;
    try {
        body();
    } catch (...) {
        if (!self.Gone()) FReadTransaction = nullptr;
        RollBackRead(t, false);
        throw;
    }
    FReadTransaction = nullptr;
    std::vector<rtl::TComponent*> marked;
    auto unmark = rtl::OnScopeExit([&marked] {
        for (rtl::TComponent* c : marked) c->SetComponentStateFlag(rtl::TComponentStateItem::csReading, false);
    });
    for (rtl::TComponent* c : t.Components)
        if (!c->ComponentState().Contains(rtl::TComponentStateItem::csReading)) {
            c->SetComponentStateFlag(rtl::TComponentStateItem::csReading, true);
            marked.push_back(c);
        }
    try {
        CommitRead(t);
    } catch (...) {
        RollBackRead(t, true);
        throw;
    }
}

namespace {

// Runs steps[i] for each i in order; a step that raises and may be tried
// again (retry(i)) is, after the others, round after round while a round
// gets one through.  Raises the first error of the last round.
template <class Retry>
void RunRetrying(const std::vector<std::function<void()>>& steps, Retry retry)
{
    std::vector<std::size_t> refused;
    std::exception_ptr error;
    for (std::size_t i = 0; i < steps.size(); ++i) {
        if (!steps[i]) continue;
        try {
            steps[i]();
        } catch (...) {
            if (!retry(i)) throw;
            if (!error) error = std::current_exception();
            refused.push_back(i);
        }
    }
    while (!refused.empty()) {
        std::vector<std::size_t> still;
        std::exception_ptr first;
        for (std::size_t i : refused) {
            try {
                steps[i]();
            } catch (...) {
                if (!first) first = std::current_exception();
                still.push_back(i);
            }
        }
        if (still.size() == refused.size()) std::rethrow_exception(first);
        refused = std::move(still);
    }
}

} // namespace

void TUxCustomAppStorage::CommitRead(TReadTransaction& t)
{
    RunRetrying(t.Commits, [&t](std::size_t i) { return t.Retry[i]; });
}

void TUxCustomAppStorage::RollBackRead(TReadTransaction& t, bool assigning) noexcept
{
    // Once assigning began, every value the read was to assign goes
    // back, in the order read (the order they are written in, which a
    // setter that clamps another, as a column count does the fixed columns,
    // needs), then what the read built while it ran. A step that cannot go
    // back does not stop the others: the error reported is the one that
    // failed the read.
    auto quietly = [](const std::function<void()>& step) {
        if (!step) return;
        try {
            step();
        } catch (...) {
        }
    };
    if (assigning) {
        try {
            RunRetrying(t.Undos, [](std::size_t) { return true; });
        } catch (...) {
        }
    }
    for (auto it = t.Rollbacks.rbegin(); it != t.Rollbacks.rend(); ++it) quietly(*it);
}

void TUxCustomAppStorage::StageRead(std::function<void()> commit, std::function<void()> rollback,
                                    std::function<void()> undo, bool retry)
{
    if (!FReadTransaction) {
        commit();
        return;
    }
    FReadTransaction->Retry.push_back(retry || undo != nullptr);
    FReadTransaction->Commits.push_back(std::move(commit));
    FReadTransaction->Undos.push_back(std::move(undo));
    if (rollback) FReadTransaction->Rollbacks.push_back(std::move(rollback));
}

std::string TUxCustomAppStorage::TranslatePropertyName(rtl::TPersistent* instance, const std::string& name, bool reading)
{
    std::string n = name;
    if (!OnTranslatePropertyName) return n;
    rtl::TFreeWatch self(this);
    if (const auto handler = OnTranslatePropertyName) handler(this, instance, n, reading);
    if (self.Gone()) throw EUXLAppStorageFreed();
    return n;
}

void TUxCustomAppStorage::WritePersistent(const std::string& path, rtl::TPersistent* obj, bool recursive,
                                          const rtl::TStringList* ignoreProperties)
{
    if (!obj) return;
    const bool outermost = FWriteDepth == 0;
    rtl::TFreeWatch self(this);
    // Written whole or not at all: a raising name translation or
    // encryption leaves the values stored before.  A storage its handler
    // freed is written no more (the transaction drops its values).
    try {
        InWriteTransaction([&] {
            if (FWriteDepth == 0) CheckWritable(path, obj, recursive, ignoreProperties);
            rtl::TRestoreWhileThere writing(self, FWriteDepth, FWriteDepth + 1);
            if (auto* handler = dynamic_cast<IStoredObjectHandler*>(obj)) handler->WriteToAppStorage(this, path);
            for (const std::string& n : StoredPropertyNames(obj, ignoreProperties))
                WriteProperty(Join(path, TranslatePropertyName(obj, n, false)), obj, n, recursive);
        });
    } catch (const EUXLAppStorageFreed&) {
        if (!outermost || !self.Gone()) throw;
    }
}

void TUxCustomAppStorage::CheckWritable(const std::string& path, rtl::TPersistent* obj, bool recursive,
                                        const rtl::TStringList* ignoreProperties)
{
    for (const std::string& n : StoredPropertyNames(obj, ignoreProperties)) {
        const rtl::TPropInfo* prop = rtl::GetPropInfo(obj, n);
        if (!prop) continue;
        const std::string at = Join(path, TranslatePropertyName(obj, n, false));
        rtl::TObject* sub = prop->Kind() == TTypeKind::tkClass ? prop->GetObject(obj) : nullptr;
        // A path too deep for the storage (a value, or the items under an object).
        TUxCustomAppStorage* store;
        std::string resolved;
        ResolvePath(sub ? Join(at, "*") : at, store, resolved);
        // The engines and sub-objects are written only recursively.
        if (!recursive || prop->Kind() != TTypeKind::tkClass) continue;
        if (EnginesRegistered() && RegisteredPropertyEngines()->CheckWrite(at, obj, sub)) continue;
        if (!sub || IsComponentReference(obj, sub) || dynamic_cast<rtl::TStringList*>(sub)) continue;
        if (auto* c = dynamic_cast<rtl::TCollection*>(sub)) {
            for (int i = 0; i < c->Count(); ++i) CheckWritable(Join(at, ItemNameIndexPath("Item", i)), c->Items(i), true, nullptr);
        } else if (auto* p = dynamic_cast<rtl::TPersistent*>(sub)) {
            CheckWritable(at, p, true, nullptr);
        }
    }
}

void TUxCustomAppStorage::ReadPersistent(const std::string& path, rtl::TPersistent* obj, bool recursive, bool clearFirst,
                                         const rtl::TStringList* ignoreProperties)
{
    if (!obj) return;
    const bool outermost = !FReadTransaction;
    rtl::TFreeWatch self(this);
    // A storage its handler freed reads no more: the object stays as it was.
    try {
        ReadPersistentProperties(path, obj, recursive, clearFirst, ignoreProperties);
    } catch (const EUXLAppStorageFreed&) {
        if (!outermost || !self.Gone()) throw;
    }
}

void TUxCustomAppStorage::ReadPersistentProperties(const std::string& path, rtl::TPersistent* obj, bool recursive,
                                                   bool clearFirst, const rtl::TStringList* ignoreProperties)
{
    InReadTransaction([&] {
        if (auto* component = dynamic_cast<rtl::TComponent*>(obj)) FReadTransaction->Components.push_back(component);
        if (auto* handler = dynamic_cast<IStoredObjectHandler*>(obj)) handler->ReadFromAppStorage(this, path);
        for (const std::string& n : StoredPropertyNames(obj, ignoreProperties))
            ReadProperty(Join(path, TranslatePropertyName(obj, n, true)), obj, n, recursive, clearFirst);
    });
}

void TUxCustomAppStorage::WriteProperty(const std::string& path, rtl::TPersistent* obj, const std::string& propName,
                                        bool recursive)
{
    if (!obj) return;
    const rtl::TPropInfo* prop = rtl::GetPropInfo(obj, propName);
    if (!prop) return;
    TTypeKind k = prop->Kind();
    if (k == TTypeKind::tkMethod || k == TTypeKind::tkUnknown) return;
    if (!StorageOptions()->StoreDefaultValues()) {
        if (!prop->IsWritable() || !prop->IsStored(obj)) return;
        if (HoldsDefault(obj, prop)) return;
    }
    const rtl::TTypeInfo* type = prop->PropType();
    switch (k) {
    case TTypeKind::tkInteger:
    case TTypeKind::tkChar:
    case TTypeKind::tkWChar:
        if (StorageOptions()->TypedIntegerAsString()) WriteEnumeration(path, type, prop->GetOrd(obj));
        else WriteInteger(path, static_cast<int32_t>(prop->GetOrd(obj)));
        return;
    case TTypeKind::tkEnumeration: WriteEnumeration(path, type, prop->GetOrd(obj)); return;
    case TTypeKind::tkFloat:
        if (type->IsDateTime) WriteDateTime(path, static_cast<rtl::TDateTime>(prop->GetFloat(obj)));
        else WriteFloat(path, prop->GetFloat(obj));
        return;
    case TTypeKind::tkString:
    case TTypeKind::tkLString:
    case TTypeKind::tkUString: WriteString(path, prop->GetStr(obj)); return;
    case TTypeKind::tkWString: WriteWideString(path, rtl::UTF8ToUTF16(prop->GetStr(obj))); return;
    case TTypeKind::tkSet: WriteSet(path, type, static_cast<uint64_t>(prop->GetOrd(obj))); return;
    case TTypeKind::tkVariant: WriteString(path, VariantText(prop->GetVariant(obj))); return;
    case TTypeKind::tkInt64: WriteString(path, rtl::IntToStr(prop->GetOrd(obj))); return;
    case TTypeKind::tkClass: {
        rtl::TObject* sub = prop->GetObject(obj);
        if (EnginesRegistered() && recursive && RegisteredPropertyEngines()->WriteProperty(this, path, obj, sub, recursive))
            return;
        if (!sub || IsComponentReference(obj, sub)) return;
        if (auto* sl = dynamic_cast<rtl::TStringList*>(sub)) {
            WriteStringList(path, sl, "Item");
        } else if (recursive) {
            if (auto* c = dynamic_cast<rtl::TCollection*>(sub)) WriteCollection(path, c, "Item");
            else if (auto* p = dynamic_cast<rtl::TPersistent*>(sub)) WritePersistent(path, p, true, nullptr);
        }
        return;
    }
    default: return;
    }
}

void TUxCustomAppStorage::ReadProperty(const std::string& path, rtl::TPersistent* obj, const std::string& propName,
                                       bool recursive, bool clearFirst)
{
    if (!obj) return;
    const rtl::TPropInfo* prop = rtl::GetPropInfo(obj, propName);
    if (!prop) return;
    TTypeKind k = prop->Kind();
    if (k == TTypeKind::tkMethod || k == TTypeKind::tkUnknown) return;
    // A value property without a setter is skipped: it cannot take what was
    // read (an object property is read into its object instead).
    if (k != TTypeKind::tkClass && !prop->IsWritable()) return;
    InReadTransaction([&] { ReadPropertyValue(path, obj, prop, recursive, clearFirst); });
}

// One property's value is read now and assigned when the whole read ends.
void TUxCustomAppStorage::ReadPropertyValue(const std::string& path, rtl::TPersistent* obj, const rtl::TPropInfo* prop,
                                            bool recursive, bool clearFirst)
{
    const rtl::TTypeInfo* type = prop->PropType();
    switch (prop->Kind()) {
    case TTypeKind::tkInteger:
    case TTypeKind::tkChar:
    case TTypeKind::tkWChar:
    case TTypeKind::tkEnumeration: {
        const int64_t v = ReadEnumeration(path, type, prop->GetOrd(obj));
        StageRead([=] { prop->SetOrd(obj, v); }, nullptr, PutBack([=] { return prop->GetOrd(obj); }, [=](int64_t old) { prop->SetOrd(obj, old); }));
        return;
    }
    case TTypeKind::tkFloat: {
        const long double v = type->IsDateTime
                                  ? ReadDateTime(path, static_cast<rtl::TDateTime>(prop->GetFloat(obj)))
                                  : ReadFloat(path, prop->GetFloat(obj));
        StageRead([=] { prop->SetFloat(obj, v); }, nullptr,
                  PutBack([=] { return prop->GetFloat(obj); }, [=](long double old) { prop->SetFloat(obj, old); }));
        return;
    }
    case TTypeKind::tkString:
    case TTypeKind::tkLString:
    case TTypeKind::tkUString: {
        std::string v = ReadString(path, prop->GetStr(obj));
        StageRead([=] { prop->SetStr(obj, v); }, nullptr, PutBack([=] { return prop->GetStr(obj); }, [=](const std::string& old) { prop->SetStr(obj, old); }));
        return;
    }
    case TTypeKind::tkWString: {
        std::string v = rtl::UTF16ToUTF8(ReadWideString(path, rtl::UTF8ToUTF16(prop->GetStr(obj))));
        StageRead([=] { prop->SetStr(obj, v); }, nullptr, PutBack([=] { return prop->GetStr(obj); }, [=](const std::string& old) { prop->SetStr(obj, old); }));
        return;
    }
    case TTypeKind::tkSet: {
        const auto v = static_cast<int64_t>(ReadSet(path, type, static_cast<uint64_t>(prop->GetOrd(obj))));
        StageRead([=] { prop->SetOrd(obj, v); }, nullptr, PutBack([=] { return prop->GetOrd(obj); }, [=](int64_t old) { prop->SetOrd(obj, old); }));
        return;
    }
    case TTypeKind::tkVariant: {
        std::string v = ReadString(path, VariantText(prop->GetVariant(obj)));
        StageRead([=] { prop->SetVariant(obj, rtl::Variant(v)); }, nullptr,
                  [=, old = prop->GetVariant(obj)] {
                      if (VariantText(prop->GetVariant(obj)) != VariantText(old)) prop->SetVariant(obj, old);
                  });
        return;
    }
    case TTypeKind::tkInt64: {
        std::string s = ReadString(path, rtl::IntToStr(prop->GetOrd(obj)));
        int64_t v = 0;
        if (rtl::TryStrToInt64(s, v)) {
            StageRead([=] { prop->SetOrd(obj, v); }, nullptr,
                      PutBack([=] { return prop->GetOrd(obj); }, [=](int64_t old) { prop->SetOrd(obj, old); }));
        } else if (!StorageOptions()->DefaultIfReadConvertError()) {
            throw rtl::EConvertError(QuotedValue(s) + " is not a valid integer value");
        }
        return;
    }
    case TTypeKind::tkClass: {
        rtl::TObject* sub = prop->GetObject(obj);
        if (EnginesRegistered() && recursive &&
            RegisteredPropertyEngines()->ReadProperty(this, path, obj, sub, recursive, clearFirst))
            return;
        if (!sub || IsComponentReference(obj, sub)) return;
        if (auto* sl = dynamic_cast<rtl::TStringList*>(sub)) {
            ReadStringList(path, sl, clearFirst, "Item");
        } else if (recursive) {
            if (auto* c = dynamic_cast<rtl::TCollection*>(sub)) ReadCollection(path, c, clearFirst, "Item");
            else if (auto* p = dynamic_cast<rtl::TPersistent*>(sub)) ReadPersistent(path, p, true, clearFirst, nullptr);
        }
        return;
    }
    default: return;
    }
}

} // namespace dbgrids
