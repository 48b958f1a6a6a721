// The application storage: an abstract, hierarchical store of named values
// addressed by backslash paths ("Grid\Columns\Count").  The layer here
// normalises paths, keeps a current path, hands whole sub-trees to other
// storages (sub-storages), converts typed values to the medium's primitive
// forms under the storage options, and stores lists, collections and whole
// objects by their published properties.  A back-end supplies the fifteen
// Native* operations (TUxMemAppStorage in UxMemAppStorage.h keeps values in
// memory).
//
// The one rule: paths are relative to Path() unless they begin with "\";
// writes and deletions on a read-only target do nothing, silently.
//
//   dbgrids::TUxMemAppStorage st(nullptr);
//   st.WriteInteger("\\Grid\\Width", 120);
//   st.SetPath("Grid");
//   int w = st.ReadInteger("Width", 0);          // 120
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <typeindex>
#include <unordered_set>
#include <vector>

#include "dbgrids/UxExControls.h"
#include "platform/rtl/Collections.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Lists.h"
#include "platform/rtl/TypInfo.h"

namespace dbgrids {

class EUXLAppStorageError : public EUXLException {
public:
    using EUXLException::EUXLException;
};

// Raised by a storage whose own handler (a property name's translation, a
// value's encryption or decryption) freed it: the write or read stops
// there, touching nothing of the storage.  WritePersistent and
// ReadPersistent end quietly on it (the caller freed the storage and knows);
// a single value's write or read lets it out.
class EUXLAppStorageFreed : public EUXLAppStorageError {
public:
    EUXLAppStorageFreed() : EUXLAppStorageError("The storage was freed by its own handler") {}
};

class TUxCustomAppStorage;
class TUxTranslateString;

// A float as the storage writes it as text: "NAN", "INF", "-INF", or the
// shortest decimal text that reads back as the same value (at most 17
// significant digits for a value a double holds, 18 to 21 for one only an
// extended holds).  Decimal point ".".
std::string StoredFloatText(long double value);
// Reads such a text, and any text StrToFloat reads; false for any other.
bool TryStoredFloatText(const std::string& text, long double& value);

// A stored text quoted for an error message: its first 64 bytes and "..."
// when it is longer, so that a damaged value of hundreds of megabytes does
// not make a message as large.
std::string QuotedValue(const std::string& text);

enum class TUxAppStorageEnumOption { aeoFolders, aeoValues, aeoReportListAsValue, aeoReportRelative, aeoRecursive };
using TUxAppStorageEnumOptions = rtl::Set<TUxAppStorageEnumOption, 8>;
// GetStoredValues marks each entry's object with these bits.
constexpr int kStoredFolder = 1;
constexpr int kStoredValue = 2;
int StoredValueFlags(const rtl::TStringList& list, int index);

// ------------------------------------------------------------------ options

class TUxCustomAppStorageOptions : public rtl::TPersistent {
    RTL_CLASS(TUxCustomAppStorageOptions, rtl::TPersistent)
public:
    TUxCustomAppStorageOptions();
    void Assign(const rtl::TPersistent* source) override;

    bool BooleanAsString() const { return FBooleanAsString; }
    virtual void SetBooleanAsString(bool value);
    const std::string& BooleanStringTrueValues() const { return FBooleanStringTrueValues; }
    virtual void SetBooleanStringTrueValues(const std::string& value);
    const std::string& BooleanStringFalseValues() const { return FBooleanStringFalseValues; }
    virtual void SetBooleanStringFalseValues(const std::string& value);
    bool EnumerationAsString() const { return FEnumAsStr; }
    virtual void SetEnumerationAsString(bool value) { FEnumAsStr = value; }
    bool TypedIntegerAsString() const { return FIntAsStr; }
    virtual void SetTypedIntegerAsString(bool value) { FIntAsStr = value; }
    bool SetAsString() const { return FSetAsStr; }
    virtual void SetSetAsString(bool value) { FSetAsStr = value; }
    bool DateTimeAsString() const { return FDateTimeAsString; }
    virtual void SetDateTimeAsString(bool value) { FDateTimeAsString = value; }
    bool FloatAsString() const { return FFloatAsString; }
    virtual void SetFloatAsString(bool value) { FFloatAsString = value; }
    bool DefaultIfReadConvertError() const { return FDefaultIfReadConvertError; }
    virtual void SetDefaultIfReadConvertError(bool value) { FDefaultIfReadConvertError = value; }
    bool DefaultIfValueNotExists() const { return FDefaultIfValueNotExists; }
    virtual void SetDefaultIfValueNotExists(bool value) { FDefaultIfValueNotExists = value; }
    bool StoreStringListAsSingleString() const { return FStoreStringListAsSingleString; }
    virtual void SetStoreStringListAsSingleString(bool value) { FStoreStringListAsSingleString = value; }
    bool UseOldItemNameFormat() const { return FUseOldItemNameFormat; }
    virtual void SetUseOldItemNameFormat(bool value) { FUseOldItemNameFormat = value; }
    bool StoreDefaultValues() const { return FStoreDefaultValues; }
    virtual void SetStoreDefaultValues(bool value) { FStoreDefaultValues = value; }
    bool UseTranslateStringEngineDateTimeFormats() const { return FUseTranslateStringEngineDateTimeFormats; }
    void SetUseTranslateStringEngineDateTimeFormats(bool value) { FUseTranslateStringEngineDateTimeFormats = value; }

    std::string DefaultTrueString() const;
    std::string DefaultFalseString() const;
    // Value among the comma-separated items of list, letter case ignored.
    virtual bool ValueInTextList(const std::string& value, const std::string& list) const;
    bool IsValueTrueString(const std::string& value) const { return ValueInTextList(value, FBooleanStringTrueValues); }
    bool IsValueFalseString(const std::string& value) const { return ValueInTextList(value, FBooleanStringFalseValues); }

private:
    bool FBooleanAsString = true;
    std::string FBooleanStringTrueValues = "TRUE, YES, Y";
    std::string FBooleanStringFalseValues = "FALSE, NO, N";
    bool FEnumAsStr = true;
    bool FIntAsStr = true;
    bool FSetAsStr = false;
    bool FDateTimeAsString = true;
    bool FFloatAsString = false;
    bool FDefaultIfReadConvertError = false;
    bool FDefaultIfValueNotExists = true;
    bool FStoreDefaultValues = true;
    bool FStoreStringListAsSingleString = false;
    bool FUseOldItemNameFormat = true;
    bool FUseTranslateStringEngineDateTimeFormats = false;
};

// The options class a storage makes unless its back-end names another; it
// publishes the options (StoreStringListAsSingleString stays unpublished).
class TUxAppStorageOptions : public TUxCustomAppStorageOptions {
    RTL_CLASS(TUxAppStorageOptions, TUxCustomAppStorageOptions)
};

// ------------------------------------------------------------ sub-storages

class TUxAppSubStorage : public rtl::TCollectionItem {
    RTL_CLASS(TUxAppSubStorage, rtl::TCollectionItem)
public:
    explicit TUxAppSubStorage(rtl::TCollection* collection) : rtl::TCollectionItem(collection) {}
    const std::string& RootPath() const { return FRootPath; }
    // Normalised; "'<root>' is not a unique root path" when an equal or
    // ancestor root exists (the old root stays).
    void SetRootPath(const std::string& value);
    TUxCustomAppStorage* AppStorage() const { return FAppStorage; }
    // "Circular reference of storages" when the storage would reach its
    // owner (the old storage stays).
    void SetAppStorage(TUxCustomAppStorage* value);
    std::string DisplayName() const override;
    // Copies the root and the storage of another sub-storage.
    void Assign(const rtl::TPersistent* source) override;
    TUxCustomAppStorage* OwnerStore() const;

private:
    std::string FRootPath;
    TUxCustomAppStorage* FAppStorage = nullptr;
};

class TUxAppSubStorages : public rtl::TOwnedCollection {
    RTL_CLASS(TUxAppSubStorages, rtl::TOwnedCollection)
public:
    explicit TUxAppSubStorages(TUxCustomAppStorage* owner);
    TUxAppSubStorage* Items(int index) const { return static_cast<TUxAppSubStorage*>(TCollection::Items(index)); }
    TUxAppSubStorage* Add(const std::string& rootPath, TUxCustomAppStorage* appStorage);
    void Delete(int index) { TCollection::Delete(index); }
    void Delete(const std::string& rootPath, bool includeSubPaths);
    void Delete(TUxCustomAppStorage* appStorage);
    // The item whose root is the longest prefix of path followed by "\"
    // (letter case ignored); nullptr when none.
    TUxAppSubStorage* FindSubStorage(const std::string& path, int ignoreIndex = -1) const;
    bool IsUniqueRoot(const std::string& path, int ignoreIndex = -1) const;
};

// -------------------------------------------------------- property engines

class TUxAppStoragePropertyBaseEngine {
public:
    virtual ~TUxAppStoragePropertyBaseEngine() = default;
    virtual bool Supports(rtl::TObject* object, rtl::TObject* property) { (void)object; (void)property; return false; }
    virtual void ReadProperty(TUxCustomAppStorage*, const std::string&, rtl::TObject*, rtl::TObject*, bool, bool) {}
    virtual void WriteProperty(TUxCustomAppStorage*, const std::string&, rtl::TObject*, rtl::TObject*, bool) {}
    // Raises, before anything of the object is written, for a value
    // WriteProperty would refuse.
    virtual void CheckWrite(const std::string&, rtl::TObject*, rtl::TObject*) {}
};

class TUxAppStoragePropertyEngineList {
public:
    ~TUxAppStoragePropertyEngineList();
    void RegisterEngine(std::type_index type, std::function<TUxAppStoragePropertyBaseEngine*()> make);
    void UnregisterEngine(std::type_index type);
    int Count() const { return static_cast<int>(FEngines.size()); }
    TUxAppStoragePropertyBaseEngine* GetEngine(rtl::TObject* object, rtl::TObject* property) const;
    bool ReadProperty(TUxCustomAppStorage* storage, const std::string& path, rtl::TObject* object,
                      rtl::TObject* property, bool recursive, bool clearFirst);
    bool WriteProperty(TUxCustomAppStorage* storage, const std::string& path, rtl::TObject* object,
                       rtl::TObject* property, bool recursive);
    // Whether an engine writes the property (after it checked the value).
    bool CheckWrite(const std::string& path, rtl::TObject* object, rtl::TObject* property);

private:
    std::vector<TUxAppStoragePropertyBaseEngine*> FEngines;
};

// The global engine list; nullptr after FinalizePropertyEngines.
TUxAppStoragePropertyEngineList* RegisteredPropertyEngines();
void FinalizePropertyEngines();
template <class E>
void RegisterPropertyEngine()
{
    if (auto* l = RegisteredPropertyEngines()) l->RegisterEngine(typeid(E), [] { return new E(); });
}
template <class E>
void UnregisterPropertyEngine()
{
    if (auto* l = RegisteredPropertyEngines()) l->UnregisterEngine(typeid(E));
}

// ---------------------------------------------------------------- storage

using TUxAppStoragePropTranslateEvent =
    std::function<void(TUxCustomAppStorage* sender, rtl::TPersistent* instance, std::string& name, bool reading)>;
using TUxAppStorageCryptEvent = std::function<void(std::string& value)>;
using TUxAppStorageErrorEvent = std::function<void(rtl::TObject* sender, const std::string& value)>;
using TUxAppStorageListItemEvent = std::function<void(TUxCustomAppStorage* sender, const std::string& path,
                                                      rtl::TObject* list, int index, const std::string& itemName)>;
using TUxAppStorageListDeleteEvent =
    std::function<void(TUxCustomAppStorage* sender, const std::string& path, rtl::TObject* list, int first, int last,
                       const std::string& itemName)>;
using TUxAppStorageObjectListItemCreateEvent =
    std::function<rtl::TPersistent*(TUxCustomAppStorage* sender, const std::string& path, int index)>;

// An object that stores itself: ReadPersistent and WritePersistent call it
// with the storage and the object's path instead of walking its published
// properties, or besides that walk when the object is also an
// IStoredObjectPublishedProps.
class IStoredObjectHandler {
public:
    virtual ~IStoredObjectHandler() = default;
    virtual void ReadFromAppStorage(TUxCustomAppStorage* storage, const std::string& path) = 0;
    virtual void WriteToAppStorage(TUxCustomAppStorage* storage, const std::string& path) = 0;
};

// Marks an IStoredObjectHandler whose published properties are stored too.
class IStoredObjectPublishedProps {
public:
    virtual ~IStoredObjectPublishedProps() = default;
};

// A list of wide texts (stored with Item0, Item1 ... whatever the options).
class TUxWideStrings : public rtl::TPersistent {
public:
    std::vector<std::u16string> Items;
};

// An object list: the objects are not owned.
class TUxObjectList : public rtl::TObject {
public:
    std::vector<rtl::TObject*> Items;
};

class TUxCustomAppStorage : public rtl::TComponent {
    RTL_CLASS(TUxCustomAppStorage, rtl::TComponent)
public:
    explicit TUxCustomAppStorage(rtl::TComponent* owner);
    ~TUxCustomAppStorage() override;

    // --- paths and structure
    // A path resolves to at most kMaxPathDepth folders; a deeper one raises
    // EUXLAppStorageError, so that no value lies deeper than the storage
    // walks in bounded time.
    static constexpr int kMaxPathDepth = 1000;
    static std::string ConcatPaths(const std::vector<std::string>& paths);
    const std::string& Path() const { return FCurPath; }
    void SetPath(const std::string& value) { FCurPath = ConcatPaths({value}); }
    void ResolvePath(const std::string& inPath, TUxCustomAppStorage*& targetStore, std::string& targetPath);
    // ResolvePath's two results as one value: the storage that holds the
    // path (a sub-storage for a path under a mounted one) and the path there.
    struct TResolvedPath {
        TUxCustomAppStorage* Storage;
        std::string Path;
    };
    TResolvedPath Resolve(const std::string& path);
    std::string AbsolutePath(const std::string& path) const;
    virtual void SplitAbsolutePath(const std::string& path, std::string& key, std::string& valueName) const;
    bool IsFolder(const std::string& path, bool listIsValue = true);
    bool PathExists(const std::string& path);
    bool ValueStored(const std::string& path);
    bool ListStored(const std::string& path, const std::string& itemName = "Item");
    void DeleteValue(const std::string& path);
    void DeleteSubTree(const std::string& path);
    void GetStoredValues(const std::string& path, rtl::TStringList& strings, TUxAppStorageEnumOptions options);
    void CheckDeletePathByVersion(const std::string& path, int versionNumber, bool deleteIfNotEqual,
                                  bool writeVersionNumber, const std::string& versionName = "Version");

    // --- write transactions
    // Runs body holding back every value written and deleted in any storage
    // (a sub-storage, a handler's own writes) until it ends: a raise inside
    // (a caller's name translation or encryption, a save handler) drops them
    // all, so the storages stay as they were; else they are written in their
    // order.  A read inside sees the values stored before.  A transaction
    // inside another is part of it.  A back end that raises while the held
    // writes are written gets back what it held before each write already
    // made (then the raise reaches the caller).
    static void InWriteTransaction(const std::function<void()>& body);
    // What a held write changes at its path: a value of a kind (read back
    // in that kind before the write, to be put back) or a whole sub-tree.
    enum class TWriteKind { wkInteger, wkFloat, wkText, wkBinary, wkSubTree };

    // --- updates
    void BeginUpdate();
    void EndUpdate();
    bool IsUpdating() const { return FUpdateCount != 0; }
    virtual void Flush() {}
    virtual void Reload() {}
    virtual bool ReloadNeeded() const { return FAutoReload && !IsUpdating(); }
    virtual bool FlushNeeded() const { return FAutoFlush && !IsUpdating(); }
    void FlushIfNeeded() { if (FlushNeeded()) Flush(); }
    void ReloadIfNeeded() { if (ReloadNeeded()) Reload(); }
    bool AutoFlush() const { return FAutoFlush; }
    void SetAutoFlush(bool v) { FAutoFlush = v; }
    bool AutoReload() const { return FAutoReload; }
    void SetAutoReload(bool v) { FAutoReload = v; }
    bool FlushOnDestroy() const { return FFlushOnDestroy; }
    virtual void SetFlushOnDestroy(bool v) { FFlushOnDestroy = v; }
    // FReadOnly or, at run time, the back-end's own answer.
    bool ReadOnly() const;
    void SetReadOnly(bool v) { FReadOnly = v; }
    void Loaded() override;

    // The options, of the class StorageOptionsClass names.
    TUxCustomAppStorageOptions* StorageOptions() const;
    // The options class this storage uses; a back-end may name its own.
    virtual const rtl::TClassInfo& StorageOptionsClass() const { return TUxAppStorageOptions::StaticClassInfo(); }
    void SetStorageOptions(const TUxCustomAppStorageOptions* value);
    TUxAppSubStorages* SubStorages() const { return FSubStorages.get(); }
    // Whether a sub-storage (recursively) names store.
    bool RefersToStorage(TUxCustomAppStorage* store) const;
    TUxTranslateString* TranslateStringEngine() const { return FTranslateStringEngine; }
    void SetTranslateStringEngine(TUxTranslateString* value);
    TUxTranslateString* ActiveTranslateStringEngine() const;

    TUxAppStoragePropTranslateEvent OnTranslatePropertyName;
    TUxAppStorageCryptEvent OnEncryptPropertyValue;
    TUxAppStorageCryptEvent OnDecryptPropertyValue;
    TUxAppStorageErrorEvent OnError;

    // --- typed values
    int32_t ReadInteger(const std::string& path, int32_t def = 0);
    void WriteInteger(const std::string& path, int32_t value);
    long double ReadFloat(const std::string& path, long double def = 0);
    void WriteFloat(const std::string& path, long double value);
    std::string ReadString(const std::string& path, const std::string& def = "");
    void WriteString(const std::string& path, const std::string& value);
    std::u16string ReadWideString(const std::string& path, const std::u16string& def = u"");
    void WriteWideString(const std::string& path, const std::u16string& value);
    int ReadBinary(const std::string& path, void* buf, int bufSize);
    void WriteBinary(const std::string& path, const void* buf, int bufSize);
    rtl::TDateTime ReadDateTime(const std::string& path, rtl::TDateTime def = 0);
    void WriteDateTime(const std::string& path, rtl::TDateTime value);
    bool ReadBoolean(const std::string& path, bool def = false);
    void WriteBoolean(const std::string& path, bool value);
    // Ordinals of an enumeration, integer, character or Boolean type.
    int64_t ReadEnumeration(const std::string& path, const rtl::TTypeInfo* type, int64_t def);
    void WriteEnumeration(const std::string& path, const rtl::TTypeInfo* type, int64_t value);
    // Sets of a registry set type, as their bit mask.
    uint64_t ReadSet(const std::string& path, const rtl::TTypeInfo* type, uint64_t def);
    void WriteSet(const std::string& path, const rtl::TTypeInfo* type, uint64_t value);

    void EnablePropertyValueCrypt() { ++FCryptEnabledStatus; }
    void DisablePropertyValueCrypt() { --FCryptEnabledStatus; }
    bool IsPropertyValueCryptEnabled() const { return FCryptEnabledStatus > 0; }
    virtual std::string GetCharName(char ch) const;
    virtual std::string GetIntName(int32_t value) const;
    virtual rtl::TDateTime TextToDateTime(const std::string& text);
    virtual std::string DateTimeToText(rtl::TDateTime value);

    // --- lists
    int ReadList(const std::string& path, rtl::TObject* list, const TUxAppStorageListItemEvent& onReadItem,
                 const std::string& itemName = "Item");
    void WriteList(const std::string& path, rtl::TObject* list, int itemCount, const TUxAppStorageListItemEvent& onWriteItem,
                   const TUxAppStorageListDeleteEvent& onDeleteItems, const std::string& itemName = "Item");
    virtual int ReadItemCount(const std::string& path, const std::string& itemName);
    virtual void WriteItemCount(const std::string& path, int count, const std::string& itemName);
    virtual std::string ItemNameIndexPath(const std::string& itemName, int index) const;
    int ReadStringList(const std::string& path, rtl::TStringList* sl, bool clearFirst = true, const std::string& itemName = "Item");
    // Reads a collection whose items keep their places (one per column of a grid):
    // stored item i into item i. begin(count) starts the read with at least count
    // items and keeps them; finish(n) ends it with n items (the stored count when the
    // read succeeds, the count before it on an error). With clearFirst a setting an
    // item does not store takes its declared default.
    int ReadCollectionInPlace(const std::string& path, rtl::TCollection* list, bool clearFirst,
                              const std::function<void(int)>& begin, const std::function<void(int)>& finish,
                              const std::string& itemName = "Item");
    void WriteStringList(const std::string& path, rtl::TStringList* sl, const std::string& itemName = "Item");
    int ReadWideStringList(const std::string& path, TUxWideStrings* sl, bool clearFirst = true, const std::string& itemName = "Item");
    void WriteWideStringList(const std::string& path, TUxWideStrings* sl, const std::string& itemName = "Item");
    int ReadObjectList(const std::string& path, TUxObjectList* list, const TUxAppStorageObjectListItemCreateEvent& itemCreator,
                       bool clearFirst = true, const std::string& itemName = "Item");
    void WriteObjectList(const std::string& path, TUxObjectList* list, const std::string& itemName = "Item");
    int ReadStringObjectList(const std::string& path, rtl::TStringList* sl, const TUxAppStorageObjectListItemCreateEvent& itemCreator,
                             bool clearFirst = true, const std::string& itemName = "Item");
    void WriteStringObjectList(const std::string& path, rtl::TStringList* sl, const std::string& itemName = "Item");
    int ReadCollection(const std::string& path, rtl::TCollection* list, bool clearFirst = true, const std::string& itemName = "Item");
    void WriteCollection(const std::string& path, rtl::TCollection* list, const std::string& itemName = "Item");

    // --- objects by their published properties
    void ReadPersistent(const std::string& path, rtl::TPersistent* obj, bool recursive = true, bool clearFirst = true,
                        const rtl::TStringList* ignoreProperties = nullptr);
    void WritePersistent(const std::string& path, rtl::TPersistent* obj, bool recursive = true,
                         const rtl::TStringList* ignoreProperties = nullptr);
    void ReadProperty(const std::string& path, rtl::TPersistent* obj, const std::string& propName, bool recursive, bool clearFirst);
    void WriteProperty(const std::string& path, rtl::TPersistent* obj, const std::string& propName, bool recursive);
    std::string TranslatePropertyName(rtl::TPersistent* instance, const std::string& name, bool reading);

    // --- the back-end contract
    // NativeListValues and NativeListFolders must list what is stored: the
    // list readers and writers bound a stored Count by the entries listed.
    virtual void NativeListFolders(const std::string& path, rtl::TStringList& strings, bool reportListAsValue) = 0;
    virtual void NativeListValues(const std::string& path, rtl::TStringList& strings, bool reportListAsValue) = 0;
    virtual bool NativeIsFolder(const std::string& path, bool listIsValue) = 0;
    virtual bool NativePathExists(const std::string& path) = 0;
    virtual bool NativeValueExists(const std::string& path) = 0;
    virtual bool NativeListExists(const std::string& path, const std::string& itemName);
    virtual void NativeDeleteValue(const std::string& path) = 0;
    virtual void NativeDeleteSubTree(const std::string& path) = 0;
    virtual int32_t NativeReadInteger(const std::string& path, int32_t def) = 0;
    virtual void NativeWriteInteger(const std::string& path, int32_t value) = 0;
    virtual long double NativeReadFloat(const std::string& path, long double def) = 0;
    virtual void NativeWriteFloat(const std::string& path, long double value) = 0;
    virtual std::string NativeReadString(const std::string& path, const std::string& def) = 0;
    virtual void NativeWriteString(const std::string& path, const std::string& value) = 0;
    virtual std::u16string NativeReadWideString(const std::string& path, const std::u16string& def);
    virtual void NativeWriteWideString(const std::string& path, const std::u16string& value);
    virtual int NativeReadBinary(const std::string& path, void* buf, int bufSize) = 0;
    virtual void NativeWriteBinary(const std::string& path, const void* buf, int bufSize) = 0;
    virtual rtl::TDateTime NativeReadDateTime(const std::string& path, rtl::TDateTime def);
    virtual void NativeWriteDateTime(const std::string& path, rtl::TDateTime value);
    virtual bool NativeReadBoolean(const std::string& path, bool def);
    virtual void NativeWriteBoolean(const std::string& path, bool value);
    virtual bool NativeReadOnly() const { return false; }

protected:
    // The typed operations on a resolved path.
    virtual int32_t ReadIntegerResolved(const std::string& path, int32_t def);
    virtual void WriteIntegerResolved(const std::string& path, int32_t value);
    virtual long double ReadFloatResolved(const std::string& path, long double def);
    virtual void WriteFloatResolved(const std::string& path, long double value);
    virtual std::string ReadStringResolved(const std::string& path, const std::string& def);
    virtual void WriteStringResolved(const std::string& path, const std::string& value);
    // Writes a text already encrypted (or held back in a write transaction).
    void WriteText(const std::string& path, std::string text);
    virtual int ReadBinaryResolved(const std::string& path, void* buf, int bufSize);
    virtual void WriteBinaryResolved(const std::string& path, const void* buf, int bufSize);
    virtual rtl::TDateTime ReadDateTimeResolved(const std::string& path, rtl::TDateTime def);
    virtual void WriteDateTimeResolved(const std::string& path, rtl::TDateTime value);
    virtual bool ReadBooleanResolved(const std::string& path, bool def);
    virtual void WriteBooleanResolved(const std::string& path, bool value);
    virtual int64_t ReadEnumerationResolved(const std::string& path, const rtl::TTypeInfo* type, int64_t def);
    virtual void WriteEnumerationResolved(const std::string& path, const rtl::TTypeInfo* type, int64_t value);
    virtual uint64_t ReadSetResolved(const std::string& path, const rtl::TTypeInfo* type, uint64_t def);
    virtual void WriteSetResolved(const std::string& path, const rtl::TTypeInfo* type, uint64_t value);

    void Notification(rtl::TComponent* component, rtl::TOperation operation) override;
    // The destruction step of the storage: Flush when FlushOnDestroy, once.
    // A back-end's destructor calls it first (the base's own destructor can
    // no longer reach the back-end's Flush).
    void FlushForDestruction();

    std::string FRoot;
    rtl::TFormatSettings CachedFormatSettings;

private:
    // Both take the value by value: a read hands over the text it got from
    // the back-end, and a value without encryption passes through uncopied.
    std::string EncryptValue(std::string value);
    std::string DecryptValue(std::string value);
    template <typename T, typename F>
    T UnderConversionRule(T def, F&& read);
    const rtl::TFormatSettings& StorageFormatSettings();
    void Gather(const std::string& prefix, const std::string& searchPath, rtl::TStringList& strings,
                TUxAppStorageEnumOptions options, std::unordered_set<std::string>& seen);
    rtl::TPersistent* CreateListItem(const std::string& itemPath, int index);
    // The stored count of the list at path, checked before anything is read:
    // a count that does not convert raises, a negative one raises
    // EUXLAppStorageError, and a count above the entries stored is cut to them.
    int StoredItemCount(const std::string& path, const std::string& itemName);
    // The values and folders stored directly at path (one listing).
    int StoredEntryCount(const std::string& path);
    int ReadListItems(const std::string& path, rtl::TObject* list, int count, const TUxAppStorageListItemEvent& onReadItem,
                      const std::string& itemName);
    // An object is read whole or not at all: while ReadPersistent or
    // ReadProperty runs, the values read wait as assignments, and what had
    // to change in place (items added to a collection) keeps an undo step.
    // When every value was read the assignments run in order; on an error
    // the undo steps run and the object is as it was.  (Property engines
    // and objects that store themselves assign as they read.)
    // A commit with an undo step assigns one value: one that raises is tried
    // again after the others (a sibling read later may be what makes it
    // possible), so the order values are read in does not decide whether
    // they can be assigned; so is the end of a collection read in place.  While the assignments run, the components read
    // are reading (csReading): a setter does not adjust a value to a sibling
    // that is still to come.
    struct TReadTransaction {
        // Undos[i] puts back the value Commits[i] assigns (empty: nothing to put back).
        std::vector<std::function<void()>> Commits, Undos, Rollbacks;
        std::vector<bool> Retry;  // Retry[i]: Commits[i] may be tried again
        std::vector<rtl::TComponent*> Components;
    };
    void InReadTransaction(const std::function<void()>& body);
    void CommitRead(TReadTransaction& t);
    static void RollBackRead(TReadTransaction& t, bool assigning) noexcept;
    void ReadPropertyValue(const std::string& path, rtl::TPersistent* obj, const rtl::TPropInfo* prop, bool recursive,
                           bool clearFirst);
    // ReadPersistent's body: the object's properties in one read transaction.
    void ReadPersistentProperties(const std::string& path, rtl::TPersistent* obj, bool recursive, bool clearFirst,
                                  const rtl::TStringList* ignoreProperties);
    // Runs commit now outside a read, else when the read succeeds; rollback
    // undoes what the read built if it fails, undo puts back the value commit
    // assigns if assigning fails.
    // A commit with an undo, or marked retry, is tried again when it raises.
    void StageRead(std::function<void()> commit, std::function<void()> rollback = nullptr,
                   std::function<void()> undo = nullptr, bool retry = false);
    TReadTransaction* FReadTransaction = nullptr;
    // Asks, before an object is written, every engine it will write through
    // whether it takes the value: a refusal leaves the stored layout whole.
    void CheckWritable(const std::string& path, rtl::TPersistent* obj, bool recursive,
                       const rtl::TStringList* ignoreProperties);
    int FWriteDepth = 0;  // objects being written, the outermost first
    // Runs write (to this storage) now outside a write transaction, else
    // when it ends well and this storage still exists.
    void StageWrite(std::function<void()> write, const std::string& path, TWriteKind kind);
    // The step that puts back what the back end holds at path now (a value
    // written again, deleted when there is none; a sub-tree's values written
    // again): taken just before a held write replaces it.  Empty: nothing
    // to put back.
    std::function<void()> TakeBackOf(const std::string& path, TWriteKind kind);
    std::function<void()> TakeBackOfValue(const std::string& path, TWriteKind kind);
    std::function<void()> TakeBackOfSubTree(const std::string& path);
    // WriteList's items, deletions and count, inside its transaction.
    void WriteListItems(const std::string& path, rtl::TObject* list, int itemCount,
                        const TUxAppStorageListItemEvent& onWriteItem, const TUxAppStorageListDeleteEvent& onDeleteItems,
                        const std::string& itemName);

    std::string FCurPath;
    mutable std::unique_ptr<TUxCustomAppStorageOptions> FStorageOptions;
    std::unique_ptr<TUxAppSubStorages> FSubStorages;
    int FCryptEnabledStatus = 0;
    bool FAutoFlush = false;
    int FUpdateCount = 0;
    bool FAutoReload = false;
    TUxAppStorageObjectListItemCreateEvent FCurrentInstanceCreateEvent;
    TUxTranslateString* FInternalTranslateStringEngine = nullptr;  // owned through the component tree
    bool FReadOnly = false;
    TUxTranslateString* FTranslateStringEngine = nullptr;
    bool FFlushOnDestroy = true;
    bool FFlushedForDestruction = false;
};

} // namespace dbgrids
