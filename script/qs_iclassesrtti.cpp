#include "script/qs_iclassesrtti.h"

#include <algorithm>
#include <optional>

#include "platform/rtl/Collections.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/HeldObjects.h"
#include "platform/rtl/Lists.h"
#include "platform/rtl/ScopeGuard.h"
#include "platform/rtl/Strings.h"
#include "platform/rtl/TextFiles.h"
#include "platform/rtl/TypInfo.h"
#include "script/qs_iexpression.h"
#include "script/qs_iinirtti.h"

namespace qs {

namespace classes {

using rtl::TClassInfo;

// Only a regular file: a device or a pipe could hold the script up in the
// open or in any read or write after it.
TFileStream::TFileStream(const std::string& fileName, uint32_t mode)
    : TStream(std::make_unique<rtl::TFileStream>(fileName, mode, rtl::TFileKinds::RegularOnly))
{
}

TMemoryStream::TMemoryStream() : TStream(std::make_unique<rtl::TMemoryStream>()) {}

const TClassInfo& StreamClass()
{
    static const TClassInfo& info = rtl::TClassDecl<TStream>::Build("TStream", &rtl::TObject::StaticClassInfo(), nullptr);
    return info;
}
const TClassInfo& FileStreamClass()
{
    static const TClassInfo& info = rtl::TClassDecl<TFileStream>::Build("TFileStream", &StreamClass(), nullptr);
    return info;
}
const TClassInfo& MemoryStreamClass()
{
    static const TClassInfo& info = [] () -> const TClassInfo& {
        const TClassInfo& i = rtl::TClassDecl<TMemoryStream>::Build("TMemoryStream", &StreamClass(), nullptr);
        const_cast<TClassInfo&>(i).FFactory = [](rtl::TObject*) -> rtl::TObject* { return new TMemoryStream(); };
        return i;
    }();
    return info;
}

namespace {
struct TStringsTag {};
} // namespace

const TClassInfo& StringsClass()
{
    // Not entered in the type registry: a string list's own class stays
    // TStringList.
    static const TClassInfo* info = [] {
        auto* i = new TClassInfo("TStrings", &rtl::TPersistent::StaticClassInfo(), typeid(TStringsTag));
        i->FIsInstance = [](const rtl::TObject* o) { return dynamic_cast<const rtl::TStringList*>(o) != nullptr; };
        i->FProps = rtl::TPersistent::StaticClassInfo().Properties();
        return i;
    }();
    return *info;
}

const TClassInfo* TStream::ClassType() const { return &StreamClass(); }
const TClassInfo* TFileStream::ClassType() const { return &FileStreamClass(); }
const TClassInfo* TMemoryStream::ClassType() const { return &MemoryStreamClass(); }

rtl::TStream* StreamOf(const Variant& v)
{
    rtl::TObject* o = nullptr;
    try {
        o = v.AsObject();
    } catch (const rtl::Exception&) {
        return nullptr;
    }
    auto* s = dynamic_cast<TStream*>(o);
    return s ? &s->Stream() : nullptr;
}

namespace {

// The most bytes a memory stream a script fills may hold, and a file or a
// stream it loads or reads into one text: as much as a script's text
// holds.  Beyond it the script gets "Out of memory" at once rather than the
// process exhausting its memory.
constexpr int64_t kMaxScriptData = static_cast<int64_t>(kMaxScriptText);

[[noreturn]] void OutOfMemory() { throw rtl::EOutOfMemory("Out of memory"); }

std::string ReadAllBounded(rtl::TStream& s)
{
    std::string data;
    char buf[65536];
    for (;;) {
        const int64_t n = s.Read(buf, sizeof buf);
        if (n < 0) throw rtl::EReadError("Stream read error");
        if (n == 0) break;
        if (static_cast<int64_t>(data.size()) + n > kMaxScriptData) OutOfMemory();
        qsCheckValueBudget(data.size() + static_cast<uint64_t>(n));
        data.append(buf, static_cast<size_t>(n));
    }
    return data;
}

} // namespace

// Only a regular file is read: a device or a pipe named by a script could
// hold it up or never end.
std::string ReadFileBounded(const std::string& fileName)
{
    std::string data = rtl::ReadRegularFile(fileName, static_cast<size_t>(kMaxScriptData));
    qsCheckValueBudget(data.size());
    return data;
}

std::string ReadStreamBounded(rtl::TStream& s) { return ReadAllBounded(s); }

// A memory stream that would grow past kMaxScriptData (what its loads
// read) by writing count bytes at its position is refused before it
// grows.  A file stream grows on disk and is left to the file system.
void CheckGrowth(rtl::TStream& st, int64_t count)
{
    if (dynamic_cast<rtl::TFileStream*>(&st) || count <= 0) return;
    if (st.Position() > kMaxScriptData - std::min(count, kMaxScriptData + 1)) OutOfMemory();
    qsCheckValueBudget(static_cast<uint64_t>(std::max<int64_t>(st.Position() + count - st.Size(), 0)));
}

// Setting such a position was ignored without a word, and Seek answered
// -1: the script is told, and the stream keeps its position.
void CheckStreamPosition(int64_t position)
{
    if (position < 0) throw rtl::EStreamError("Stream position out of range (" + std::to_string(position) + ")");
}

namespace {

// count bytes of from (all of it, from its start, for 0) written to to.
// A copy from holds too few bytes for is refused before anything changes
// (asking for more than it holds is no memory request); a stream copied
// into itself reads its bytes before it writes them, since reading and
// writing share its position.
int64_t CopyBounded(rtl::TStream& to, rtl::TStream& from, int64_t count)
{
    if (count < 0) return 0;
    const int64_t start = count == 0 ? 0 : from.Position();
    const int64_t bytes = count == 0 ? from.Size() : count;
    if (bytes > from.Size() - start) throw rtl::EReadError("Stream read error");
    if (&to != &from) {
        CheckGrowth(to, bytes);
        return to.CopyFrom(from, count);
    }
    // The bytes are written where the read ends.
    const int64_t was = from.Position();
    from.SetPosition(start + bytes);
    auto back = rtl::OnScopeExit([&] { from.SetPosition(was); });
    CheckGrowth(to, bytes);
    qsCheckValueBudget(static_cast<uint64_t>(bytes));
    back.Dismiss();
    std::string data(static_cast<size_t>(bytes), '\0');
    from.SetPosition(start);
    from.ReadBuffer(data.data(), bytes);
    to.WriteBuffer(data.data(), bytes);
    return bytes;
}

std::string WrittenBounded(const std::function<void(rtl::TStream&)>& write)
{
    rtl::TLimitedStringStream out(kMaxScriptData, [] { OutOfMemory(); });
    write(out);
    return out.DataString();
}

} // namespace

void SaveBounded(const std::string& fileName, const std::function<void(rtl::TStream&)>& write)
{
    rtl::WriteFileAtomic(fileName, WrittenBounded(write), rtl::TFileKinds::RegularOnly);
}

void SaveBounded(rtl::TStream& to, const std::function<void(rtl::TStream&)>& write)
{
    const std::string bytes = WrittenBounded(write);
    CheckGrowth(to, static_cast<int64_t>(bytes.size()));
    to.WriteString(bytes);
}

void CheckLinesOf(std::string_view text)
{
    const uint64_t lines = rtl::TStringList::LineCount(text);
    qsCheckValueBudget(text.size() + lines * rtl::TStringList::LineOverhead());
}

void CheckItemsOf(std::string_view commaText)
{
    // Each comma or blank may end an item.
    const uint64_t items =
        1 + static_cast<uint64_t>(std::count_if(commaText.begin(), commaText.end(),
                                                [](char c) { return c == ',' || static_cast<unsigned char>(c) <= 32; }));
    qsCheckValueBudget(commaText.size() + items * rtl::TStringList::LineOverhead());
}

int64_t ReadBytesAsText(rtl::TStream& s, int64_t count, std::string& text)
{
    text.clear();
    // No more than the stream still holds is set aside for the bytes, and
    // no more than one text holds is read at all.
    count = std::min(count, s.Size() - s.Position());
    if (count > kMaxScriptData) OutOfMemory();
    if (count <= 0) return 0;
    // Asked before the read: the text goes to the caller's variable, which
    // keeps it even when the call is refused after.
    qsCheckValueBudget(static_cast<uint64_t>(count));
    std::string buf(static_cast<size_t>(count), '\0');
    int64_t n = s.Read(buf.data(), count);
    for (int64_t i = 0; i < n; ++i)
        rtl::AppendUTF8(text, static_cast<char32_t>(static_cast<uint8_t>(buf[static_cast<size_t>(i)])));
    return n;
}

// The first count characters of text, one byte each, read from the UTF-8
// text itself (no more of it than is written).
int64_t WriteTextAsBytes(rtl::TStream& s, const std::string& text, int64_t count)
{
    if (count <= 0 || text.empty()) return 0;
    std::string bytes;
    bytes.reserve(static_cast<size_t>(std::min<int64_t>(count, static_cast<int64_t>(text.size()))));
    size_t i = 0;
    while (static_cast<int64_t>(bytes.size()) < count && i < text.size()) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c < 0x80) {
            bytes.push_back(static_cast<char>(c));
            ++i;
            continue;
        }
        const size_t at = i;
        const char32_t cp = rtl::NextUTF8(text, i);
        // One byte per character, as Read gives them back: a character
        // beyond 255 has no byte, and nothing is written.
        if (cp > 0xFF) {
            const char16_t unit = rtl::UTF8ToUTF16KeepHalves(std::string_view(text).substr(at, 4))[0];
            throw rtl::EConvertError("The character " + std::to_string(static_cast<unsigned>(unit)) + " at " +
                                     std::to_string(bytes.size() + 1) + " is beyond 255 and cannot be written as a byte");
        }
        bytes.push_back(static_cast<char>(cp));
    }
    return s.Write(bytes.data(), static_cast<int64_t>(bytes.size()));
}

} // namespace classes

namespace {

using classes::CheckGrowth;
using classes::kMaxScriptData;
using classes::OutOfMemory;

using classes::ReadFileBounded;

// Components a script owns one by another nest no deeper than this: a
// component frees (and warns) the components it owns by recursion.
constexpr int kMaxOwnerDepth = 4000;

// A list loads the bytes of a file or stream as the script XML document
// does (DecodeStreamText), counted against the budget before it holds them.
void LoadLines(rtl::TStringList& list, const std::string& bytes)
{
    const std::string text = rtl::DecodeStreamText(bytes);
    classes::CheckLinesOf(text);
    list.SetText(text);
}

void CheckOwnerDepth(const rtl::TComponent* owner)
{
    int depth = 0;
    for (const rtl::TComponent* c = owner; c; c = c->Owner())
        if (++depth >= kMaxOwnerDepth) throw rtl::EComponentError("Components nested too deep");
}

// Lists keep raw pointers.  With each object a script stores, its handle
// is kept too; reading gives the object only while that handle still leads
// to it, so an object the script freed reads as nil, also when another
// object now lives at its address.  An item stored by the host (no handle
// kept) is nil once freed after the script had it.
Variant ListedObject(const void* item, int32_t ref)
{
    auto* obj = static_cast<const rtl::TObject*>(item);
    if (ref != 0) return Variant::FromObject(rtl::HandleToObject(ref) == obj ? obj : nullptr);
    return Variant::FromObject(rtl::LiveObject(obj));
}

// The object a script passes, with its handle.
std::pair<rtl::TObject*, int32_t> ObjectArg(TqsMethodHelper* c, int i)
{
    rtl::TObject* obj = c->GetParam(i).AsObject();
    return {obj, obj ? rtl::ObjectHandle(obj) : 0};
}

// Without an index the object is added at the end; a given index, a
// negative one too, is checked by the list.
// What each slot of a list counts in the value budget (a pointer and the
// handle kept with it), besides the list object (kScriptObjectBytes): a
// loop creating objects or adding items stops with "Out of memory", which
// the script can catch.
constexpr std::size_t kListSlotBytes = 16;
using classes::kScriptObjectBytes;

template <class Make>
Variant CreateCounted(Make make)
{
    qsCheckValueBudget(kScriptObjectBytes);
    rtl::TObject* obj = make();
    rtl::ChargeHeldBytes(obj, kScriptObjectBytes);
    return Variant::FromObject(obj);
}

// The text of a list's lines joined is asked for before it is built: at
// least every line and a separator after each.
void CheckJoinedLines(const rtl::TStringList& l)
{
    uint64_t bytes = 0;
    for (int i = 0; i < l.Count(); ++i) bytes += l.Strings(i).size() + 1;
    qsCheckTextBytes(bytes);
}

// A list about to take one more item asks for the slots it grows by first.
void CheckListGrowth(const rtl::TList& l)
{
    if (l.Count() >= l.Capacity()) qsCheckValueBudget(static_cast<uint64_t>(std::max(l.Capacity(), 4)) * kListSlotBytes);
}

void ChargeListSlots(const rtl::TList& l)
{
    rtl::ChargeHeldBytes(&l, kScriptObjectBytes + static_cast<std::size_t>(l.Capacity()) * kListSlotBytes);
}

int StoreInList(rtl::TList& l, std::optional<int> at, TqsMethodHelper* c, int i, bool insert)
{
    const auto [obj, ref] = ObjectArg(c, i);
    int index = 0;
    if (!at || insert) CheckListGrowth(l);
    if (!at) index = l.Add(obj);
    else if (insert) l.Insert(index = *at, obj);
    else l.SetItems(index = *at, obj);
    l.SetItemRef(index, ref);
    ChargeListSlots(l);
    return index;
}

int StoreInStrings(rtl::TStringList& l, std::optional<int> at, const std::string& s, TqsMethodHelper* c, int i)
{
    const auto [obj, ref] = ObjectArg(c, i);
    int index = 0;
    if (!at) index = l.AddObject(s, obj);
    else l.InsertObject(index = *at, s, obj);
    if (l.Objects(index) == obj) l.SetObjectRef(index, ref);  // not a duplicate ignored
    return index;
}

using rtl::TClassInfo;
using rtl::TObject;

const TClassInfo* ObjectClass() { return &TObject::StaticClassInfo(); }
const TClassInfo* PersistentClass() { return &rtl::TPersistent::StaticClassInfo(); }
const TClassInfo* ComponentClass() { return &rtl::TComponent::StaticClassInfo(); }
const TClassInfo* ListClass() { return &rtl::typinfo_detail::ExternalClassInfo(typeid(rtl::TList)); }
const TClassInfo* StringListClass() { return &rtl::typinfo_detail::ExternalClassInfo(typeid(rtl::TStringList)); }
const TClassInfo* CollectionClass() { return &rtl::TCollection::StaticClassInfo(); }
const TClassInfo* CollectionItemClass() { return &rtl::TCollectionItem::StaticClassInfo(); }

template <typename T>
T* ObjParam(TqsMethodHelper* c, int i)
{
    return dynamic_cast<T*>(c->GetParam(i).AsObject());
}
std::string StrParam(TqsMethodHelper* c, int i) { return rtl::VarToStr(c->GetParam(i)); }

// A text parameter that a list stores: refused first when it would take
// the values past the budget (a list's lines count with them, each with
// the line's own bytes).
std::string StoredParam(TqsMethodHelper* c, int i)
{
    std::string s = StrParam(c, i);
    qsCheckValueBudget(s.size() + rtl::TStringList::LineOverhead());
    return s;
}
int32_t IntParam(TqsMethodHelper* c, int i) { return c->GetParam(i).AsInteger(); }

rtl::TStream& StreamParam(TqsMethodHelper* c, int i)
{
    rtl::TStream* s = classes::StreamOf(c->GetParam(i));
    if (!s) throw rtl::EInvalidOperation("A stream object is expected");
    return *s;
}

} // namespace

TqsClassesFunctions::TqsClassesFunctions(TqsScript* AScript) : TqsRTTIModule(AScript)
{
    TqsScript* s = AScript;
    auto call = [this](TObject* i, const TClassInfo* c, const std::string& n, TqsMethodHelper* h) {
        return CallMethod(i, c, n, h);
    };
    auto get = [this](TObject* i, const TClassInfo* c, const std::string& n) { return GetProp(i, c, n); };
    auto set = [this](TObject* i, const TClassInfo* c, const std::string& n, const Variant& v) { SetProp(i, c, n, v); };

    for (auto [name, value] : {std::pair{"fmCreate", 65280}, {"fmOpenRead", 0}, {"fmOpenWrite", 1},
                               {"fmOpenReadWrite", 2}, {"fmShareExclusive", 16}, {"fmShareDenyWrite", 32},
                               {"fmShareDenyNone", 64}, {"soFromBeginning", 0}, {"soFromCurrent", 1},
                               {"soFromEnd", 2}})
        s->AddConst(name, "Integer", Variant(value));
    s->AddEnum("TDuplicates", "dupIgnore, dupAccept, dupError");
    s->AddEnum("TPrinterOrientation", "poPortrait, poLandscape");

    if (auto* c = s->AddClass(ObjectClass(), "")) {
        c->AddConstructor("constructor Create", call);
        c->AddMethod("procedure Free", call);
        c->AddMethod("function ClassName: String", call);
    }
    if (auto* c = s->AddClass(PersistentClass(), "TObject")) c->AddMethod("procedure Assign(Source: TPersistent)", call);
    s->AddClass(CollectionItemClass(), "TPersistent");
    if (auto* c = s->AddClass(CollectionClass(), "TPersistent")) {
        c->AddMethod("procedure Clear", call);
        c->AddProperty("Count", "Integer", get);
        c->AddDefaultProperty("Items", "Integer", "TCollectionItem", call, true);
    }
    if (auto* c = s->AddClass(ListClass(), "TObject")) {
        for (const char* d : {"function Add(Item: TObject): Integer", "procedure Clear", "procedure Delete(Index: Integer)",
                              "function IndexOf(Item: TObject): Integer", "procedure Insert(Index: Integer; Item: TObject)",
                              "function Remove(Item: TObject): Integer"})
            c->AddMethod(d, call);
        c->AddProperty("Count", "Integer", get);
        c->AddDefaultProperty("Items", "Integer", "TObject", call);
    }
    if (auto* c = s->AddClass(&classes::StringsClass(), "TPersistent")) {
        for (const char* d :
             {"function Add(const S: string): Integer", "function AddObject(const S: string; AObject: TObject): Integer",
              "procedure Clear", "procedure Delete(Index: Integer)", "function IndexOf(const S: string): Integer",
              "function IndexOfName(const Name: string): Integer", "function IndexOfObject(AObject: TObject): Integer",
              "procedure Insert(Index: Integer; const S: string)",
              "procedure InsertObject(Index: Integer; const S: string; AObject: TObject)",
              "procedure LoadFromFile(const FileName: string)", "procedure LoadFromStream(Stream: TStream)",
              "procedure SaveToFile(const FileName: string)", "procedure Move(CurIndex, NewIndex: Integer)",
              "procedure SaveToStream(Stream: TStream)"})
            c->AddMethod(d, call);
        c->AddProperty("CommaText", "string", get, set);
        c->AddProperty("Count", "Integer", get);
        c->AddIndexProperty("Names", "Integer", "string", call, true);
        c->AddIndexProperty("Objects", "Integer", "TObject", call);
        c->AddIndexProperty("Values", "String", "string", call);
        c->AddDefaultProperty("Strings", "Integer", "string", call);
        c->AddProperty("Text", "string", get, set);
    }
    if (auto* c = s->AddClass(StringListClass(), "TStrings")) {
        c->AddMethod("function Find(s: String; var Index: Integer): Boolean", call);
        c->AddMethod("procedure Sort", call);
        c->AddProperty("Duplicates", "TDuplicates", get, set);
        c->AddProperty("Sorted", "Boolean", get, set);
    }
    if (auto* c = s->AddClass(&classes::StreamClass(), "TObject")) {
        c->AddMethod("function Read(var Buffer: string; Count: Longint): Longint", call);
        c->AddMethod("function Write(Buffer: string; Count: Longint): Longint", call);
        c->AddMethod("function Seek(Offset: Longint; Origin: Word): Longint", call);
        c->AddMethod("function CopyFrom(Source: TStream; Count: Longint): Longint", call);
        c->AddProperty("Position", "Longint", get, set);
        c->AddProperty("Size", "Longint", get);
    }
    if (auto* c = s->AddClass(&classes::FileStreamClass(), "TStream"))
        c->AddConstructor("constructor Create(Filename: String; Mode: Word)", call);
    if (auto* c = s->AddClass(&classes::MemoryStreamClass(), "TStream")) {
        for (const char* d : {"procedure Clear", "procedure LoadFromStream(Stream: TStream)",
                              "procedure LoadFromFile(Filename: String)", "procedure SaveToStream(Stream: TStream)",
                              "procedure SaveToFile(Filename: String)"})
            c->AddMethod(d, call);
    }
    auto xget = [](TObject* i, const TClassInfo* c, const std::string& n) {
        return classes::CallXml(i, c, n, nullptr);
    };
    auto xset = [](TObject* i, const TClassInfo*, const std::string& n, const Variant& v) { classes::SetXml(i, n, v); };
    auto xcall = [](TObject* i, const TClassInfo* c, const std::string& n, TqsMethodHelper* h) {
        return classes::CallXml(i, c, n, h);
    };
    if (auto* c = s->AddClass(&classes::XMLItemClass(), "TObject")) {
        c->AddConstructor("constructor Create", xcall);
        for (const char* d : {"procedure AddItem(Item: TqsXMLItem)", "procedure Clear",
                              "procedure InsertItem(Index: Integer; Item: TqsXMLItem)", "function Add: TqsXMLItem",
                              "function Find(const Name: String): Integer",
                              "function FindItem(const Name: String): TqsXMLItem", "function Root: TqsXMLItem"})
            c->AddMethod(d, xcall);
        c->AddProperty("Data", "Integer", xget, xset);
        c->AddProperty("Count", "Integer", xget);
        c->AddDefaultProperty("Items", "Integer", "TqsXMLItem", xcall, true);
        c->AddIndexProperty("Prop", "String", "String", xcall);
        c->AddProperty("Name", "String", xget, xset);
        c->AddProperty("Parent", "TqsXMLItem", xget);
        c->AddProperty("Text", "String", xget, xset);
    }
    if (auto* c = s->AddClass(&classes::XMLDocumentClass(), "TObject")) {
        c->AddConstructor("constructor Create", xcall);
        for (const char* d : {"procedure SaveToStream(Stream: TStream)", "procedure LoadFromStream(Stream: TStream)",
                              "procedure SaveToFile(const FileName: String)", "procedure LoadFromFile(const FileName: String)"})
            c->AddMethod(d, xcall);
        c->AddProperty("Root", "TqsXMLItem", xget);
    }
    if (auto* c = s->AddClass(ComponentClass(), "TPersistent")) {
        c->AddConstructor("constructor Create(AOwner: TComponent)", call);
        c->AddProperty("Owner", "TComponent", get);
    }
}

Variant TqsClassesFunctions::CallMethod(TObject* Instance, const TClassInfo* ClassType, const std::string& MethodName,
                                        TqsMethodHelper* Caller)
{
    const std::string& n = MethodName;
    Variant result(0);
    if (ClassType == ObjectClass()) {
        if (n == "CREATE") {
            // The class the script named (a descendant registered without a
            // constructor of its own) builds the instance.
            const TClassInfo* cls = Caller->ConstructedClass();
            if (!cls) return result;
            if (cls == &classes::StringsClass()) cls = StringListClass();
            return CreateCounted([cls] { return cls->Create(nullptr); });
        }
        if (n == "FREE") delete Instance;
        else if (n == "CLASSNAME" && Instance) result = Variant(Instance->ClassName());
    } else if (ClassType == PersistentClass()) {
        auto* p = dynamic_cast<rtl::TPersistent*>(Instance);
        if (p && n == "ASSIGN") {
            rtl::TPersistent* from = ObjParam<rtl::TPersistent>(Caller, 0);
            // The lines a list takes over count with the values.
            if (auto* lines = dynamic_cast<rtl::TStringList*>(from)) {
                uint64_t bytes = 0;
                for (int i = 0; i < lines->Count(); ++i) bytes += lines->Strings(i).size();
                qsCheckValueBudget(bytes);
            }
            p->Assign(from);
        }
    } else if (ClassType == CollectionClass()) {
        auto* c = dynamic_cast<rtl::TCollection*>(Instance);
        if (!c) return result;
        if (n == "CLEAR") c->Clear();
        else if (n == "ITEMS.GET") result = Variant::FromObject(c->Items(IntParam(Caller, 0)));
    } else if (ClassType == ListClass()) {
        auto* l = dynamic_cast<rtl::TList*>(Instance);
        if (!l) return result;
        if (n == "ADD") result = Variant(StoreInList(*l, std::nullopt, Caller, 0, true));
        else if (n == "CLEAR") l->Clear();
        else if (n == "DELETE") l->Delete(IntParam(Caller, 0));
        else if (n == "INDEXOF") result = Variant(l->IndexOf(Caller->GetParam(0).AsObject()));
        else if (n == "INSERT") StoreInList(*l, IntParam(Caller, 0), Caller, 1, true);
        else if (n == "REMOVE") result = Variant(l->Remove(Caller->GetParam(0).AsObject()));
        else if (n == "ITEMS.GET") result = ListedObject(l->Items(IntParam(Caller, 0)), l->ItemRef(IntParam(Caller, 0)));
        else if (n == "ITEMS.SET") StoreInList(*l, IntParam(Caller, 0), Caller, 1, false);
    } else if (ClassType == &classes::StringsClass()) {
        auto* l = dynamic_cast<rtl::TStringList*>(Instance);
        if (!l) return result;
        if (n == "ADD") result = Variant(l->Add(StoredParam(Caller, 0)));
        else if (n == "ADDOBJECT") result = Variant(StoreInStrings(*l, std::nullopt, StoredParam(Caller, 0), Caller, 1));
        else if (n == "CLEAR") l->Clear();
        else if (n == "DELETE") l->Delete(IntParam(Caller, 0));
        else if (n == "INDEXOF") result = Variant(l->IndexOf(StrParam(Caller, 0)));
        else if (n == "INDEXOFNAME") result = Variant(l->IndexOfName(StrParam(Caller, 0)));
        else if (n == "INDEXOFOBJECT") result = Variant(l->IndexOfObject(Caller->GetParam(0).AsObject()));
        else if (n == "INSERT") l->Insert(IntParam(Caller, 0), StoredParam(Caller, 1));
        else if (n == "INSERTOBJECT") StoreInStrings(*l, IntParam(Caller, 0), StoredParam(Caller, 1), Caller, 2);
        else if (n == "LOADFROMFILE") LoadLines(*l, ReadFileBounded(StrParam(Caller, 0)));
        else if (n == "LOADFROMSTREAM") LoadLines(*l, classes::ReadStreamBounded(StreamParam(Caller, 0)));
        else if (n == "SAVETOFILE") classes::SaveBounded(StrParam(Caller, 0), [l](rtl::TStream& s) { l->SaveToStream(s); });
        else if (n == "MOVE") l->Move(IntParam(Caller, 0), IntParam(Caller, 1));
        else if (n == "SAVETOSTREAM") classes::SaveBounded(StreamParam(Caller, 0), [l](rtl::TStream& s) { l->SaveToStream(s); });
        else if (n == "NAMES.GET") result = Variant(l->Names(IntParam(Caller, 0)));
        else if (n == "OBJECTS.GET") result = ListedObject(l->Objects(IntParam(Caller, 0)), l->ObjectRef(IntParam(Caller, 0)));
        else if (n == "OBJECTS.SET") {
            const auto [obj, ref] = ObjectArg(Caller, 1);
            l->SetObjects(IntParam(Caller, 0), obj);
            l->SetObjectRef(IntParam(Caller, 0), ref);
        }
        else if (n == "VALUES.GET") result = Variant(l->Values(StrParam(Caller, 0)));
        else if (n == "VALUES.SET") l->SetValues(StoredParam(Caller, 0), StoredParam(Caller, 1));
        else if (n == "STRINGS.GET") result = Variant(l->Strings(IntParam(Caller, 0)));
        else if (n == "STRINGS.SET") l->SetStrings(IntParam(Caller, 0), StoredParam(Caller, 1));
    } else if (ClassType == StringListClass()) {
        auto* l = dynamic_cast<rtl::TStringList*>(Instance);
        if (!l) return result;
        if (n == "FIND") {
            int index = 0;
            result = Variant(l->Find(StrParam(Caller, 0), index));
            Caller->SetParam(1, Variant(index));
        } else if (n == "SORT") {
            l->Sort();
        }
    } else if (ClassType == &classes::StreamClass()) {
        auto* so = dynamic_cast<classes::TStream*>(Instance);
        if (!so) return result;
        rtl::TStream& st = so->Stream();
        if (n == "READ") {
            std::string text;
            int64_t got = classes::ReadBytesAsText(st, Caller->GetParam(1).AsInt64(), text);
            // A read of nothing (a count of 0 or less, or at the end)
            // leaves the caller's variable as it was.
            if (got > 0) Caller->SetParam(0, Variant(text));
            result = Variant(static_cast<int32_t>(got));
        } else if (n == "WRITE") {
            const std::string text = StrParam(Caller, 0);
            const int64_t count = Caller->GetParam(1).AsInt64();
            CheckGrowth(st, std::min<int64_t>(count, static_cast<int64_t>(text.size())));
            result = Variant(static_cast<int32_t>(classes::WriteTextAsBytes(st, text, count)));
        } else if (n == "SEEK") {
            int32_t origin = IntParam(Caller, 1);
            if (origin < 0 || origin > 2) throw rtl::EInvalidOperation("Invalid seek origin");
            const int64_t offset = Caller->GetParam(0).AsInt64();
            const int64_t base = origin == 0 ? 0 : origin == 1 ? st.Position() : st.Size();
            classes::CheckStreamPosition(base > 0 && offset > INT64_MAX - base ? INT64_MAX : base + offset);
            result = Variant(static_cast<long long>(st.Seek(offset, static_cast<rtl::TSeekOrigin>(origin))));
        } else if (n == "COPYFROM") {
            result = Variant(static_cast<long long>(classes::CopyBounded(st, StreamParam(Caller, 0), Caller->GetParam(1).AsInt64())));
        }
    } else if (ClassType == &classes::FileStreamClass()) {
        if (n == "CREATE")
            return CreateCounted([Caller] {
                return new classes::TFileStream(StrParam(Caller, 0), static_cast<uint32_t>(IntParam(Caller, 1)) & 0xFFFF);
            });
    } else if (ClassType == &classes::MemoryStreamClass()) {
        auto* m = dynamic_cast<classes::TMemoryStream*>(Instance);
        if (!m) return result;
        if (n == "CLEAR") m->Memory().Clear();
        else if (n == "LOADFROMSTREAM") {
            // The whole source, from its start, as the memory stream loads it.
            rtl::TStream& from = StreamParam(Caller, 0);
            from.SetPosition(0);
            rtl::TStringStream data(classes::ReadStreamBounded(from));
            m->Memory().LoadFromStream(data);
        } else if (n == "LOADFROMFILE") {
            rtl::TStringStream data(ReadFileBounded(StrParam(Caller, 0)));
            m->Memory().LoadFromStream(data);
        }
        else if (n == "SAVETOSTREAM") {
            rtl::TStream& to = StreamParam(Caller, 0);
            CheckGrowth(to, m->Memory().Size());
            m->Memory().SaveToStream(to);
        }
        else if (n == "SAVETOFILE")
            classes::SaveBounded(StrParam(Caller, 0), [m](rtl::TStream& s) { m->Memory().SaveToStream(s); });
    } else if (ClassType == ComponentClass()) {
        if (n == "CREATE") {
            // The instance's own class builds it, so descendants initialise.
            const TClassInfo* cls = Caller->ConstructedClass();
            if (!cls) return result;
            auto* owner = ObjParam<rtl::TComponent>(Caller, 0);
            CheckOwnerDepth(owner);
            return CreateCounted([cls, owner] { return cls->Create(owner); });
        }
    }
    return result;
}

Variant TqsClassesFunctions::GetProp(TObject* Instance, const TClassInfo* ClassType, const std::string& PropName)
{
    const std::string& n = PropName;
    if (ClassType == CollectionClass()) {
        if (auto* c = dynamic_cast<rtl::TCollection*>(Instance); c && n == "COUNT") return Variant(c->Count());
    } else if (ClassType == ListClass()) {
        if (auto* l = dynamic_cast<rtl::TList*>(Instance); l && n == "COUNT") return Variant(l->Count());
    } else if (ClassType == &classes::StringsClass()) {
        auto* l = dynamic_cast<rtl::TStringList*>(Instance);
        if (!l) return Variant(0);
        if (n == "COMMATEXT" || n == "TEXT") CheckJoinedLines(*l);
        if (n == "COMMATEXT") return Variant(l->CommaText());
        if (n == "COUNT") return Variant(l->Count());
        if (n == "TEXT") return Variant(l->Text());
    } else if (ClassType == StringListClass()) {
        auto* l = dynamic_cast<rtl::TStringList*>(Instance);
        if (!l) return Variant(0);
        if (n == "DUPLICATES") return Variant(static_cast<int32_t>(l->Duplicates()));
        if (n == "SORTED") return Variant(l->Sorted());
    } else if (ClassType == &classes::StreamClass()) {
        auto* so = dynamic_cast<classes::TStream*>(Instance);
        if (!so) return Variant(0);
        if (n == "POSITION") return Variant(static_cast<long long>(so->Stream().Position()));
        if (n == "SIZE") return Variant(static_cast<long long>(so->Stream().Size()));
    } else if (ClassType == ComponentClass()) {
        if (auto* c = dynamic_cast<rtl::TComponent*>(Instance); c && n == "OWNER") return Variant::FromObject(c->Owner());
    }
    return Variant(0);
}

void TqsClassesFunctions::SetProp(TObject* Instance, const TClassInfo* ClassType, const std::string& PropName,
                                  const Variant& Value)
{
    const std::string& n = PropName;
    if (ClassType == &classes::StringsClass()) {
        auto* l = dynamic_cast<rtl::TStringList*>(Instance);
        if (!l) return;
        const std::string text = rtl::VarToStr(Value);
        if (n == "COMMATEXT") {
            classes::CheckItemsOf(text);
            l->SetCommaText(text);
        } else if (n == "TEXT") {
            classes::CheckLinesOf(text);
            l->SetText(text);
        }
    } else if (ClassType == StringListClass()) {
        auto* l = dynamic_cast<rtl::TStringList*>(Instance);
        if (!l) return;
        if (n == "DUPLICATES") {
            int32_t d = Value.AsInteger();
            if (d < 0 || d > 2) throw rtl::EInvalidOperation("Invalid TDuplicates value");
            l->SetDuplicates(static_cast<rtl::TDuplicates>(d));
        } else if (n == "SORTED") {
            l->SetSorted(Value.AsBoolean());
        }
    } else if (ClassType == &classes::StreamClass()) {
        if (auto* so = dynamic_cast<classes::TStream*>(Instance); so && n == "POSITION") {
            classes::CheckStreamPosition(Value.AsInt64());
            so->Stream().SetPosition(Value.AsInt64());
        }
    }
}

void qsRegisterModule(TqsRTTIModuleClass Module)
{
    auto* list = GetRTTIModuleList();
    if (list && std::find(list->begin(), list->end(), Module) == list->end()) list->push_back(Module);
}

void qsUnregisterModule(TqsRTTIModuleClass Module)
{
    auto* list = GetRTTIModuleList();
    if (list) list->erase(std::remove(list->begin(), list->end(), Module), list->end());
}

void qsRegisterFileModules()
{
    qsRegisterModule(&qsModuleFactory<TqsIniFunctions>);
    qsRegisterModule(&qsModuleFactory<TqsClassesFunctions>);
}

} // namespace qs
