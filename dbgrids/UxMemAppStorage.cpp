/*
 * Keeps an application storage entirely in memory as a tree of TFolder nodes rooted at
 * FRootFolder. Each folder holds child folders and typed values in maps keyed by the upper-cased
 * name, with the name as first written kept beside it for listing. Every Native method turns its
 * path into a folder key and a value name, then finds the folder with FindFolder. Folders are
 * created only when writing through Store; otherwise the method reads, converts, lists or erases
 * the entry it finds. Reads convert between kinds the way a text medium would and bump
 * NativeReadCount, so tests can count back-end reads.
 */
#include "dbgrids/UxMemAppStorage.h"

#include <cstring>

#include "platform/rtl/Strings.h"

namespace dbgrids {

namespace {

// Folder and value maps are keyed by this upper-cased form, which is what makes every lookup
// ignore letter case.
std::string Upper(const std::string& s) { return rtl::AnsiUpperCase(s); }

// Splits a folder key at backslashes and drops empty parts, so "\A\\B\" gives {"A", "B"} and an
// empty key gives no parts, which FindFolder treats as the root.
std::vector<std::string> SplitKey(const std::string& key)
{
    std::vector<std::string> out;
    std::string cur;
    for (char c : key) {
        if (c == '\\') {
            if (!cur.empty()) out.push_back(cur);
            cur.clear();
        } else {
            cur += c;
        }
    }
    if (!cur.empty()) out.push_back(cur);
    return out;
}

// Tests for a value named Count in any letter case, since value keys are upper-cased; such a
// folder is a list that callers may report as a value.
bool HoldsList(const TUxMemAppStorage::TFolder& f)
{
    return f.Values.count("COUNT") != 0;
}

} // namespace

RTL_PUBLISHED(TUxMemAppStorage) {}

TUxMemAppStorage::TUxMemAppStorage(rtl::TComponent* owner) : TUxCustomAppStorage(owner) {}

TUxMemAppStorage::~TUxMemAppStorage()
{
    FlushForDestruction();
}

TUxMemAppStorage::TFolder::~TFolder()
{
    // Each folder is emptied before it goes, so that freeing it frees no
    // folder in turn.
    std::vector<std::unique_ptr<TFolder>> pending;
    for (auto& [key, folder] : Folders) pending.push_back(std::move(folder));
    Folders.clear();
    while (!pending.empty()) {
        std::unique_ptr<TFolder> folder = std::move(pending.back());
        pending.pop_back();
        for (auto& [key, sub] : folder->Folders) pending.push_back(std::move(sub));
        folder->Folders.clear();
    }
}

// Walks the key one part at a time from the root. With create false it returns nullptr at the
// first missing part; with create true it adds the missing folders, each keeping that part's
// spelling as its Name.
TUxMemAppStorage::TFolder* TUxMemAppStorage::FindFolder(const std::string& key, bool create)
{
    TFolder* f = &FRootFolder;
    for (const std::string& c : SplitKey(key)) {
        auto it = f->Folders.find(Upper(c));
        if (it == f->Folders.end()) {
            if (!create) return nullptr;
            auto fresh = std::make_unique<TFolder>();
            fresh->Name = c;
            it = f->Folders.emplace(Upper(c), std::move(fresh)).first;
        }
        f = it->second.get();
    }
    return f;
}

const TUxMemAppStorage::TValue* TUxMemAppStorage::FindValue(const std::string& path)
{
    std::string key, name;
    SplitAbsolutePath(path, key, name);
    TFolder* f = FindFolder(key, false);
    if (!f) return nullptr;
    auto it = f->Values.find(Upper(name));
    return it == f->Values.end() ? nullptr : &it->second.second;
}

void TUxMemAppStorage::Store(const std::string& path, TValue v)
{
    std::string key, name;
    SplitAbsolutePath(path, key, name);
    TFolder* f = FindFolder(key, true);
    // Replaces the whole entry, kind and displayed name included: writing "caption" over "Caption"
    // changes what listing shows to "caption".
    f->Values[Upper(name)] = {name, std::move(v)};
}

std::string TUxMemAppStorage::RawText(const std::string& absolutePath) const
{
    auto* self = const_cast<TUxMemAppStorage*>(this);
    const TValue* v = self->FindValue(absolutePath);
    if (!v) return {};
    switch (v->Kind) {
    case 'i': return rtl::IntToStr(v->Int);
    case 'f': return StoredFloatText(v->Float);  // every digit, as a text medium keeps it
    default: return v->Text;
    }
}

char TUxMemAppStorage::RawKind(const std::string& absolutePath) const
{
    const TValue* v = const_cast<TUxMemAppStorage*>(this)->FindValue(absolutePath);
    return v ? v->Kind : 0;
}

void TUxMemAppStorage::NativeListFolders(const std::string& path, rtl::TStringList& strings, bool reportListAsValue)
{
    TFolder* f = FindFolder(AbsolutePath(path), false);
    if (!f) return;
    // When lists are reported as values, list folders are left out here and NativeListValues adds
    // them instead, so each child appears in just one of the two listings.
    for (auto& [k, sub] : f->Folders)
        if (!(reportListAsValue && HoldsList(*sub))) strings.Add(sub->Name);
}

void TUxMemAppStorage::NativeListValues(const std::string& path, rtl::TStringList& strings, bool reportListAsValue)
{
    TFolder* f = FindFolder(AbsolutePath(path), false);
    if (!f) return;
    for (auto& [k, v] : f->Values) strings.Add(v.first);
    if (reportListAsValue)
        for (auto& [k, sub] : f->Folders)
            if (HoldsList(*sub)) strings.Add(sub->Name);
}

bool TUxMemAppStorage::NativeIsFolder(const std::string& path, bool listIsValue)
{
    TFolder* f = FindFolder(AbsolutePath(path), false);
    // The root itself never counts as a folder, and a list folder counts as none when listIsValue
    // is set.
    return f && f != &FRootFolder && !(listIsValue && HoldsList(*f));
}

bool TUxMemAppStorage::NativePathExists(const std::string& path)
{
    return FindFolder(AbsolutePath(path), false) != nullptr || FindValue(path) != nullptr;
}

bool TUxMemAppStorage::NativeValueExists(const std::string& path)
{
    return FindValue(path) != nullptr;
}

void TUxMemAppStorage::NativeDeleteValue(const std::string& path)
{
    std::string key, name;
    SplitAbsolutePath(path, key, name);
    if (TFolder* f = FindFolder(key, false)) f->Values.erase(Upper(name));
}

void TUxMemAppStorage::NativeDeleteSubTree(const std::string& path)
{
    std::string key, name;
    SplitAbsolutePath(path, key, name);
    // The last part of the path names the child folder to remove; erasing its map entry frees it
    // and everything below it through TFolder's destructor.
    if (TFolder* f = FindFolder(key, false)) f->Folders.erase(Upper(name));
}

int32_t TUxMemAppStorage::NativeReadInteger(const std::string& path, int32_t def)
{
    ++NativeReadCount;
    const TValue* v = FindValue(path);
    if (!v) return def;
    switch (v->Kind) {
    case 'i': return static_cast<int32_t>(v->Int);
    case 'f':
        // A float out of the integer range (NaN and infinity included) is
        // no integer value.
        if (!(v->Float >= INT32_MIN - 0.5L && v->Float < INT32_MAX + 0.5L)) throw rtl::EConvertError("Invalid integer value");
        // The half-unit margins keep the rounded result in range: 2147483647.4 passes the check
        // and rounds to INT32_MAX, while 2147483647.5 is refused.
        return static_cast<int32_t>(rtl::Round(v->Float));
    case 's': {
        int32_t n = 0;
        if (!rtl::TryStrToInt(v->Text, n)) throw rtl::EConvertError(QuotedValue(v->Text) + " is not a valid integer value");
        return n;
    }
    default: throw rtl::EConvertError("Invalid integer value");
    }
}

void TUxMemAppStorage::NativeWriteInteger(const std::string& path, int32_t value)
{
    TValue v;
    v.Kind = 'i';
    v.Int = value;
    Store(path, std::move(v));
}

long double TUxMemAppStorage::NativeReadFloat(const std::string& path, long double def)
{
    ++NativeReadCount;
    const TValue* v = FindValue(path);
    if (!v) return def;
    switch (v->Kind) {
    case 'i': return static_cast<long double>(v->Int);
    case 'f': return v->Float;
    case 's': {
        long double f = 0;
        if (!TryStoredFloatText(v->Text, f))
            throw rtl::EConvertError(QuotedValue(v->Text) + " is not a valid floating point value");
        return f;
    }
    default: throw rtl::EConvertError("Invalid floating point value");
    }
}

void TUxMemAppStorage::NativeWriteFloat(const std::string& path, long double value)
{
    TValue v;
    v.Kind = 'f';
    v.Float = value;
    Store(path, std::move(v));
}

std::string TUxMemAppStorage::NativeReadString(const std::string& path, const std::string& def)
{
    ++NativeReadCount;
    const TValue* v = FindValue(path);
    if (!v) return def;
    // Only bytes are refused; integers and floats come back through RawText as their decimal text.
    if (v->Kind == 'b') throw rtl::EConvertError("Invalid text value");
    return RawText(path.empty() || path[0] != '\\' ? path : path);
}

void TUxMemAppStorage::NativeWriteString(const std::string& path, const std::string& value)
{
    TValue v;
    v.Kind = 's';
    v.Text = value;
    Store(path, std::move(v));
}

int TUxMemAppStorage::NativeReadBinary(const std::string& path, void* buf, int bufSize)
{
    ++NativeReadCount;
    const TValue* v = FindValue(path);
    // Nothing is copied for a missing value, a value of another kind or a non-positive buffer
    // size, and 0 is returned.
    if (!v || v->Kind != 'b' || bufSize <= 0) return 0;
    // Copies at most bufSize bytes and returns the count copied: 10 stored bytes read into a
    // 4-byte buffer give 4.
    int n = static_cast<int>(std::min<size_t>(v->Text.size(), static_cast<size_t>(bufSize)));
    std::memcpy(buf, v->Text.data(), static_cast<size_t>(n));
    return n;
}

void TUxMemAppStorage::NativeWriteBinary(const std::string& path, const void* buf, int bufSize)
{
    TValue v;
    v.Kind = 'b';
    v.Text.assign(static_cast<const char*>(buf), static_cast<size_t>(bufSize > 0 ? bufSize : 0));
    Store(path, std::move(v));
}

} // namespace dbgrids
