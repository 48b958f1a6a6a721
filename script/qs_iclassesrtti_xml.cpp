// The script XML tree as seen by scripts: item and document objects over
// the tree of qs_xml.h, with views that never outlive the items they show.
#include <algorithm>
#include <limits>
#include <unordered_map>
#include <vector>

#include "platform/rtl/TypInfo.h"
#include "script/qs_iclassesrtti.h"
#include "script/qs_iexpression.h"

namespace qs::classes {

using rtl::TClassInfo;

// The script objects of one tree: the owner's own object and the views,
// by the item they show.
struct TXmlForest {
    std::unordered_map<const qs::TqsXMLItem*, TqsXMLItem*> Objects;
    TqsXMLItem* Owner = nullptr;                 // the object that owns the tree, if any
    const qs::TqsXMLItem* FixedRoot = nullptr;   // a document's root: never moved

    ~TXmlForest()
    {
        std::vector<TqsXMLItem*> views;
        for (auto& [item, obj] : Objects)
            if (obj != Owner) views.push_back(obj);
        Objects.clear();
        for (TqsXMLItem* v : views) {
            v->FForest = nullptr;
            delete v;
        }
    }

    // The object for item: the existing one or a new view.
    TqsXMLItem* Wrap(qs::TqsXMLItem* item)
    {
        if (!item) return nullptr;
        auto it = Objects.find(item);
        if (it != Objects.end()) return it->second;
        auto* view = new TqsXMLItem(item, this);
        Objects.emplace(item, view);
        return view;
    }

    // Calls visit for item and every item below it, with a work list: a
    // tree of any depth without recursion.
    template <typename Visit>
    static void ForSubtree(const qs::TqsXMLItem* item, Visit visit)
    {
        std::vector<const qs::TqsXMLItem*> pending{item};
        while (!pending.empty()) {
            const qs::TqsXMLItem* x = pending.back();
            pending.pop_back();
            visit(x);
            pending.insert(pending.end(), x->Children().begin(), x->Children().end());
        }
    }

    // Frees the views of the items below item (and of item itself with
    // self), before those items are deleted.
    void DropBelow(const qs::TqsXMLItem* item, bool self)
    {
        ForSubtree(item, [&](const qs::TqsXMLItem* x) {
            if (x == item && !self) return;
            auto it = Objects.find(x);
            if (it == Objects.end() || it->second == Owner) return;
            TqsXMLItem* v = it->second;
            Objects.erase(it);
            v->FForest = nullptr;
            delete v;
        });
    }

    static void Adopt(TqsXMLItem* parent, TqsXMLItem* child, int index);

    // Moves the objects of item's subtree from this forest to another one.
    void MoveSubtree(const qs::TqsXMLItem* item, TXmlForest& to)
    {
        ForSubtree(item, [&](const qs::TqsXMLItem* x) {
            auto it = Objects.find(x);
            if (it == Objects.end()) return;
            TqsXMLItem* obj = it->second;
            Objects.erase(it);
            obj->FForest = &to;
            to.Objects.emplace(x, obj);
        });
    }
};

TqsXMLItem::TqsXMLItem()
    : FItem(nullptr), FForest(nullptr), FOwnedForest(std::make_unique<TXmlForest>()),
      FOwnedItem(std::make_unique<qs::TqsXMLItem>())
{
    FItem = FOwnedItem.get();
    FForest = FOwnedForest.get();
    FForest->Owner = this;
    FForest->Objects.emplace(FItem, this);
}

TqsXMLItem::TqsXMLItem(qs::TqsXMLItem* item, TXmlForest* forest) : FItem(item), FForest(forest) {}

TqsXMLItem::~TqsXMLItem()
{
    if (FOwnedForest) {
        // The views go first, then the tree they show.
        FOwnedForest->Objects.erase(FItem);
        FOwnedForest.reset();
        FOwnedItem.reset();
    } else if (FForest) {
        // A view freed by the script frees its item, which leaves its
        // parent's list, with the subtree and the subtree's views.  A
        // document's root stays with its document: only the view goes.
        TXmlForest* forest = FForest;
        FForest = nullptr;
        forest->Objects.erase(FItem);
        if (FItem != forest->FixedRoot) {
            forest->DropBelow(FItem, false);
            delete FItem;
        }
    }
}

TqsXMLDocument::TqsXMLDocument()
    : FDocument(std::make_unique<qs::TqsXMLDocument>()), FForest(std::make_unique<TXmlForest>())
{
    FForest->FixedRoot = FDocument->Root();
    // A script's tree has no depth limit (every walk over it uses a work
    // list), so what a script saves it can load again.
    FDocument->SetMaxDepth(std::numeric_limits<int>::max());
}

TqsXMLDocument::~TqsXMLDocument()
{
    FForest.reset();
    FDocument.reset();
}

const TClassInfo& XMLItemClass()
{
    static const TClassInfo& info = [] () -> const TClassInfo& {
        const TClassInfo& i = rtl::TClassDecl<TqsXMLItem>::Build("TqsXMLItem", &rtl::TObject::StaticClassInfo(), nullptr);
        const_cast<TClassInfo&>(i).FFactory = [](rtl::TObject*) -> rtl::TObject* { return new TqsXMLItem(); };
        return i;
    }();
    return info;
}

const TClassInfo& XMLDocumentClass()
{
    static const TClassInfo& info =
        rtl::TClassDecl<TqsXMLDocument>::Build("TqsXMLDocument", &rtl::TObject::StaticClassInfo(), nullptr);
    return info;
}

const TClassInfo* TqsXMLItem::ClassType() const { return &XMLItemClass(); }
const TClassInfo* TqsXMLDocument::ClassType() const { return &XMLDocumentClass(); }

namespace {

std::string StrParam(TqsMethodHelper* c, int i) { return rtl::VarToStr(c->GetParam(i)); }

TqsXMLItem* ItemParam(TqsMethodHelper* c, int i)
{
    auto* item = dynamic_cast<TqsXMLItem*>(c->GetParam(i).AsObject());
    if (!item || !item->Forest()) throw rtl::EInvalidOperation("An XML item is expected");
    return item;
}

rtl::TStream& StreamParam(TqsMethodHelper* c, int i)
{
    rtl::TStream* s = StreamOf(c->GetParam(i));
    if (!s) throw rtl::EInvalidOperation("A stream object is expected");
    return *s;
}

Variant Obj(rtl::TObject* o) { return Variant::FromObject(o); }

// A name or text an item stores: it counts with the values, so it is
// refused first when it would take them past the budget.
std::string StoredValue(const Variant& value)
{
    std::string s = rtl::VarToStr(value);
    qs::qsCheckValueBudget(s.size());
    return s;
}

// An attribute set on an item: refused when the item's attribute text,
// with the value escaped (a line end, quote or angle bracket takes five
// characters), would pass what a script's text may hold.
void SetPropBounded(qs::TqsXMLItem* item, const std::string& name, const std::string& value)
{
    uint64_t grown = uint64_t{item->Text().size()} + name.size() + value.size() + 4;
    for (char ch : value)
        if (ch == '\n' || ch == '\r' || ch == '"' || ch == '<' || ch == '>') grown += 4;
    qs::qsCheckTextBytes(grown);
    item->SetProp(name, value);
}

// The most XML items scripts may have alive (about a gigabyte with their
// script objects): a script that adds one beyond gets "Out of memory", which
// it can catch, instead of taking the process's last memory.
constexpr int64_t kMaxScriptXmlItems = int64_t{4} << 20;

void CheckItemBudget()
{
    if (qs::TqsXMLItem::LiveCount() >= kMaxScriptXmlItems) throw rtl::EOutOfMemory("Out of memory");
}

// Loads a document from the stream's position: refused beyond the bytes
// a script may load and the items it may have; the root's subtree, and
// its views, are replaced only once the whole document was read, so a
// load that fails leaves the tree and every view of it as they were.
void LoadXml(TqsXMLDocument& doc, rtl::TStream& from)
{
    if (from.Size() - from.Position() > static_cast<int64_t>(qs::kMaxScriptText)) throw rtl::EOutOfMemory("Out of memory");
    qs::TqsXMLDocument& d = doc.Document();
    d.SetMaxItems(std::max<int64_t>(kMaxScriptXmlItems - qs::TqsXMLItem::LiveCount(), 0));
    qs::TqsXMLItem read;
    d.Read(from, read);
    doc.Forest().DropBelow(d.Root(), false);
    d.Take(read);
}

} // namespace

void TXmlForest::Adopt(TqsXMLItem* parent, TqsXMLItem* child, int index)
{
    qs::TqsXMLItem* p = parent->FItem;
    qs::TqsXMLItem* c = child->FItem;
    // Only an item with children can have the parent below it: a new,
    // empty item is checked at once, however deep the parent lies.
    for (qs::TqsXMLItem* a = p; a; a = c->Count() > 0 ? a->Parent() : nullptr)
        if (a == c) throw rtl::EInvalidOperation("An XML item cannot be put below itself");
    TXmlForest* from = child->FForest;
    TXmlForest* to = parent->FForest;
    if (from->FixedRoot == c) throw rtl::EInvalidOperation("The root of a document cannot be moved");
    if (index < 0) p->AddItem(c);
    else p->InsertItem(index, c);
    if (from == to) return;
    from->MoveSubtree(c, *to);
    if (from->Owner == child) {
        // The child owned its tree: the parent's tree has taken it over.
        (void)child->FOwnedItem.release();
        from->Owner = nullptr;
        child->FOwnedForest.reset();
    }
}

Variant CallXml(rtl::TObject* Instance, const TClassInfo* ClassType, const std::string& n, TqsMethodHelper* Caller)
{
    Variant result(0);
    if (ClassType == &XMLItemClass()) {
        if (n == "CREATE") {
            CheckItemBudget();
            return Obj(new TqsXMLItem());
        }
        auto* obj = dynamic_cast<TqsXMLItem*>(Instance);
        if (!obj || !obj->Forest()) return result;
        qs::TqsXMLItem* item = obj->Item();
        TXmlForest& forest = *obj->Forest();
        if (n == "ADDITEM") TXmlForest::Adopt(obj, ItemParam(Caller, 0), -1);
        else if (n == "INSERTITEM") {
            // Positions 0 to Count (the end) are places in the list.
            const int i = Caller->GetParam(0).AsInteger();
            if (i < 0 || i > item->Count()) throw rtl::EListError("List index out of bounds (" + std::to_string(i) + ")");
            TXmlForest::Adopt(obj, ItemParam(Caller, 1), i);
        }
        else if (n == "CLEAR") {
            forest.DropBelow(item, false);
            item->Clear();
        }
        else if (n == "ADD") {
            CheckItemBudget();
            result = Obj(forest.Wrap(item->Add()));
        }
        else if (n == "FIND") result = Variant(item->Find(StrParam(Caller, 0)));
        else if (n == "FINDITEM") {
            // A missing child is added.
            const std::string name = StrParam(Caller, 0);
            if (item->Find(name) < 0) CheckItemBudget();
            result = Obj(forest.Wrap(item->FindItem(name)));
        }
        else if (n == "ROOT") result = Obj(forest.Wrap(item->Root()));
        else if (n == "ITEMS.GET") {
            int32_t i = Caller->GetParam(0).AsInteger();
            if (i < 0 || i >= item->Count()) throw rtl::EListError("List index out of bounds (" + std::to_string(i) + ")");
            result = Obj(forest.Wrap(item->Items(i)));
        }
        else if (n == "PROP.GET") result = Variant(item->Prop(StrParam(Caller, 0)));
        else if (n == "PROP.SET") SetPropBounded(item, StrParam(Caller, 0), StrParam(Caller, 1));
        // Properties.
        else if (n == "DATA") result = Variant(static_cast<int32_t>(reinterpret_cast<intptr_t>(item->Data())));
        else if (n == "COUNT") result = Variant(item->Count());
        else if (n == "NAME") result = Variant(item->Name());
        else if (n == "PARENT") result = Obj(forest.Wrap(item->Parent()));
        else if (n == "TEXT") result = Variant(item->Text());
        return result;
    }
    if (ClassType == &XMLDocumentClass()) {
        if (n == "CREATE") {
            CheckItemBudget();
            return Obj(new TqsXMLDocument());
        }
        auto* doc = dynamic_cast<TqsXMLDocument*>(Instance);
        if (!doc) return result;
        const auto save = [doc](rtl::TStream& s) { doc->Document().SaveToStream(s); };
        if (n == "SAVETOSTREAM") SaveBounded(StreamParam(Caller, 0), save);
        else if (n == "SAVETOFILE") SaveBounded(StrParam(Caller, 0), save);
        else if (n == "LOADFROMSTREAM") LoadXml(*doc, StreamParam(Caller, 0));
        else if (n == "LOADFROMFILE") {
            rtl::TStringStream f(ReadFileBounded(StrParam(Caller, 0)));
            LoadXml(*doc, f);
        }
        else if (n == "ROOT") result = Obj(doc->Forest().Wrap(doc->Document().Root()));
    }
    return result;
}

void SetXml(rtl::TObject* Instance, const std::string& n, const Variant& Value)
{
    auto* obj = dynamic_cast<TqsXMLItem*>(Instance);
    if (!obj || !obj->Forest()) return;
    if (n == "DATA") obj->Item()->SetData(reinterpret_cast<void*>(static_cast<intptr_t>(Value.AsInteger())));
    else if (n == "NAME") obj->Item()->SetName(StoredValue(Value));
    else if (n == "TEXT") obj->Item()->SetText(StoredValue(Value));
}

} // namespace qs::classes
