// The script XML tree as seen by scripts: item and document objects over
// the tree of qs_xml.h, with views that never outlive the items they show.
#include <algorithm>
#include <limits>
#include <vector>

#include "platform/rtl/HeldObjects.h"
#include "platform/rtl/TypInfo.h"
#include "script/qs_iclassesrtti.h"
#include "script/qs_iexpression.h"

namespace qs::classes {

using rtl::TClassInfo;

namespace {

// Calls visit for item and every item below it, in order, by the links
// of the tree itself: a tree of any depth without recursion, and without
// an allocation (it runs when objects are freed, where a failing one would
// end the process).  visit must not change the tree.
template <typename Visit>
void ForSubtree(qs::TqsXMLItem* item, Visit visit)
{
    qs::TqsXMLItem* x = item;
    for (;;) {
        visit(x);
        if (qs::TqsXMLItem* child = x->FirstChild()) {
            x = child;
            continue;
        }
        while (x != item && !x->NextSibling()) x = x->Parent();
        if (x == item) return;
        x = x->NextSibling();
    }
}

// Whether above is item or one of its ancestors.  Item's ancestors and
// above's subtree are walked in turn, one item of each per step, so the
// answer costs the smaller of item's depth and the size of above's
// subtree: a move below a deep item, or of a large or wide subtree, stays
// cheap when the other side is small.  The subtree is walked with a stack
// of (item, next child) pairs, so that a step never copies a list of
// children.
bool IsAtOrAbove(const qs::TqsXMLItem* above, const qs::TqsXMLItem* item)
{
    if (above == item) return true;
    std::vector<std::pair<const qs::TqsXMLItem*, size_t>> below{{above, 0}};
    for (const qs::TqsXMLItem* up = item->Parent(); up; up = up->Parent()) {
        if (up == above) return true;
        if (below.empty()) return false;
        auto& [x, next] = below.back();
        if (next == static_cast<size_t>(x->Count())) {
            below.pop_back();
            continue;
        }
        const qs::TqsXMLItem* child = x->Items(static_cast<int>(next++));
        if (child == item) return true;
        below.emplace_back(child, 0);
    }
    return false;
}

} // namespace

TqsXMLItem::TqsXMLItem() : FItem(nullptr), FOwnedItem(std::make_unique<qs::TqsXMLItem>())
{
    FItem = FOwnedItem.get();
    FItem->SetView(this);
    rtl::ChargeHeldBytes(this, kScriptObjectBytes);
}

TqsXMLItem::TqsXMLItem(qs::TqsXMLItem* item) : FItem(item)
{
    FItem->SetView(this);
    rtl::ChargeHeldBytes(this, kScriptObjectBytes);
}

TqsXMLItem::~TqsXMLItem()
{
    // Freed with its item's subtree (FreeViewsBelow): nothing more to do.
    if (!FItem) return;
    FItem->SetView(nullptr);
    if (FOwnedItem) {
        // The objects go first, then the tree they show.
        FreeViewsBelow(FItem, false);
        FOwnedItem.reset();
    } else if (FItem->Parent()) {
        // A view freed by the script frees its item, which leaves its
        // parent's list, with the subtree and the subtree's objects.
        FreeViewsBelow(FItem, false);
        delete FItem;
    }
    // A parentless item no object owns is a document's root: it stays
    // with its document, only the view goes.
}

TqsXMLItem* TqsXMLItem::Of(qs::TqsXMLItem* item)
{
    if (!item) return nullptr;
    if (auto* obj = static_cast<TqsXMLItem*>(item->View())) return obj;
    qs::qsCheckValueBudget(kScriptObjectBytes);
    return new TqsXMLItem(item);
}

// An owner's item is always a root, so no owner is met below an item.
void TqsXMLItem::FreeViewsBelow(qs::TqsXMLItem* item, bool self)
{
    ForSubtree(item, [&](qs::TqsXMLItem* x) {
        auto* obj = static_cast<TqsXMLItem*>(x->View());
        if (!obj || (x == item && !self)) return;
        x->SetView(nullptr);
        obj->FItem = nullptr;
        delete obj;
    });
}

void TqsXMLItem::Adopt(TqsXMLItem& child, int index)
{
    qs::TqsXMLItem* c = child.FItem;
    if (IsAtOrAbove(c, FItem)) throw rtl::EInvalidOperation("An XML item cannot be put below itself");
    if (!c->Parent() && !child.OwnsTree()) throw rtl::EInvalidOperation("The root of a document cannot be moved");
    if (index < 0) FItem->AddItem(c);
    else FItem->InsertItem(index, c);
    // A child that owned its tree hands it to this item's tree.
    (void)child.FOwnedItem.release();
}

TqsXMLDocument::TqsXMLDocument() : FDocument(std::make_unique<qs::TqsXMLDocument>())
{
    rtl::ChargeHeldBytes(this, kScriptObjectBytes);
    // A script's tree has no depth limit (every walk over it uses a work
    // list), so what a script saves it can load again.
    FDocument->SetMaxDepth(std::numeric_limits<int>::max());
}

TqsXMLDocument::~TqsXMLDocument()
{
    TqsXMLItem::FreeViewsBelow(FDocument->Root(), true);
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
    if (!item || !item->Item()) throw rtl::EInvalidOperation("An XML item is expected");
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
    uint64_t grown = uint64_t{item->TextSize()} + name.size() + value.size() + 4;
    for (char ch : value)
        if (ch == '\n' || ch == '\r' || ch == '"' || ch == '<' || ch == '>') grown += 4;
    qs::qsCheckTextBytes(grown);
    item->SetProp(name, value);
}

// The most XML items scripts may have alive (about a gigabyte with their
// script objects), whatever the value budget: a script that adds one
// beyond gets "Out of memory", which it can catch, instead of taking the
// process's last memory.
constexpr int64_t kMaxScriptXmlItems = int64_t{4} << 20;

// An item, with the object that shows it to the script, counts in the
// value budget: asked for before it is made.
void CheckItemBudget()
{
    if (qs::TqsXMLItem::LiveCount() >= kMaxScriptXmlItems) throw rtl::EOutOfMemory("Out of memory");
    qs::qsCheckValueBudget(qs::kqsXMLItemBytes + kScriptObjectBytes);
}

// The items a load may add: as many as the cap and the budget leave room
// for (an item read counts at least its own bytes).
int64_t ItemsALoadMayAdd()
{
    const int64_t room = qs::qsValueBudget() - std::max<int64_t>(rtl::VariantHeldBytes(), 0);
    const int64_t byBudget = std::max<int64_t>(room, 0) / static_cast<int64_t>(qs::kqsXMLItemBytes);
    return std::max<int64_t>(std::min(kMaxScriptXmlItems - qs::TqsXMLItem::LiveCount(), byBudget), 0);
}

// Loads a document from the stream's position: refused beyond the bytes
// a script may load and the items it may have; the root's subtree, and
// its views, are replaced only once the whole document was read, so a
// load that fails leaves the tree and every view of it as they were.
void LoadXml(TqsXMLDocument& doc, rtl::TStream& from)
{
    if (from.Size() - from.Position() > static_cast<int64_t>(qs::kMaxScriptText)) throw rtl::EOutOfMemory("Out of memory");
    qs::TqsXMLDocument& d = doc.Document();
    d.SetMaxItems(ItemsALoadMayAdd());
    qs::TqsXMLItem read;
    d.Read(from, read);
    TqsXMLItem::FreeViewsBelow(d.Root(), false);
    d.Take(read);
}

} // namespace

Variant CallXml(rtl::TObject* Instance, const TClassInfo* ClassType, const std::string& n, TqsMethodHelper* Caller)
{
    Variant result(0);
    if (ClassType == &XMLItemClass()) {
        if (n == "CREATE") {
            CheckItemBudget();
            return Obj(new TqsXMLItem());
        }
        auto* obj = dynamic_cast<TqsXMLItem*>(Instance);
        if (!obj || !obj->Item()) return result;
        qs::TqsXMLItem* item = obj->Item();
        if (n == "ADDITEM") obj->Adopt(*ItemParam(Caller, 0), -1);
        else if (n == "INSERTITEM") {
            // Positions 0 to Count (the end) are places in the list.
            const int i = Caller->GetParam(0).AsInteger();
            if (i < 0 || i > item->Count()) throw rtl::EListError("List index out of bounds (" + std::to_string(i) + ")");
            obj->Adopt(*ItemParam(Caller, 1), i);
        }
        else if (n == "CLEAR") {
            TqsXMLItem::FreeViewsBelow(item, false);
            item->Clear();
        }
        else if (n == "ADD") {
            CheckItemBudget();
            result = Obj(TqsXMLItem::Of(item->Add()));
        }
        else if (n == "FIND") result = Variant(item->Find(StrParam(Caller, 0)));
        else if (n == "FINDITEM") {
            // A missing child is added (the children are searched once).
            const std::string name = StrParam(Caller, 0);
            const int found = item->Find(name);
            if (found < 0) CheckItemBudget();
            // Appended with its name, so that the children's look-up takes it.
            qs::TqsXMLItem* child = found < 0 ? item->FindItem(name) : item->Items(found);
            result = Obj(TqsXMLItem::Of(child));
        }
        else if (n == "ROOT") result = Obj(TqsXMLItem::Of(item->Root()));
        else if (n == "ITEMS.GET") {
            int32_t i = Caller->GetParam(0).AsInteger();
            if (i < 0 || i >= item->Count()) throw rtl::EListError("List index out of bounds (" + std::to_string(i) + ")");
            result = Obj(TqsXMLItem::Of(item->Items(i)));
        }
        else if (n == "PROP.GET") result = Variant(item->Prop(StrParam(Caller, 0)));
        else if (n == "PROP.SET") SetPropBounded(item, StrParam(Caller, 0), StrParam(Caller, 1));
        // Properties.
        else if (n == "DATA") result = Variant(static_cast<int32_t>(reinterpret_cast<intptr_t>(item->Data())));
        else if (n == "COUNT") result = Variant(item->Count());
        else if (n == "NAME") result = Variant(item->Name());
        else if (n == "PARENT") result = Obj(TqsXMLItem::Of(item->Parent()));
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
        else if (n == "ROOT") result = Obj(TqsXMLItem::Of(doc->Document().Root()));
    }
    return result;
}

void SetXml(rtl::TObject* Instance, const std::string& n, const Variant& Value)
{
    auto* obj = dynamic_cast<TqsXMLItem*>(Instance);
    if (!obj || !obj->Item()) return;
    if (n == "DATA") obj->Item()->SetData(reinterpret_cast<void*>(static_cast<intptr_t>(Value.AsInteger())));
    else if (n == "NAME") obj->Item()->SetName(StoredValue(Value));
    else if (n == "TEXT") obj->Item()->SetText(StoredValue(Value));
}

} // namespace qs::classes
