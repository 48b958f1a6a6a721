// The report XML serializer.

#include "report/qlrXMLSerializer.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <set>
#include <utility>
#include <vector>

#include "platform/gui/GraphicsTypInfo.h"
#include "platform/rtl/CodePages.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/ScopeGuard.h"
#include "platform/rtl/Strings.h"
#include "report/qlrClass.h"
#include "report/qlrDMPClass.h"
#include "report/qlrHeirPlaces.h"
#include "report/qlrRes.h"
#include "report/qlrUtils.h"
#include "report/qlrWideStrings.h"

namespace qlr {

using rtl::TTypeKind;

namespace {

// A number as a text that reads back as the same double: the general text
// of 15 digits where it does (the form files have always held), else 17.
std::string FloatText(long double value)
{
    if (value == 0 && std::signbit(value)) return "-0";  // the general text drops the sign
    std::string text = rtl::FloatToStr(value);
    if (!std::isfinite(value)) return text;
    try {
        if (static_cast<double>(StrToFloatLenient(text)) == static_cast<double>(value)) return text;
    } catch (const rtl::Exception&) {
    }
    return rtl::FloatToStrF(value, rtl::TFloatFormat::ffGeneral, 17, 0);
}

// A number as FloatText wrote it: the non-finite values are written as
// "INF", "-INF" and "NAN", which read back as those values (a template
// holding one opens with it).
long double FloatFromText(const std::string& text)
{
    const std::string word = rtl::UpperCase(rtl::Trim(text));
    if (word == "NAN") return std::numeric_limits<long double>::quiet_NaN();
    if (word == "INF" || word == "+INF") return std::numeric_limits<long double>::infinity();
    if (word == "-INF") return -std::numeric_limits<long double>::infinity();
    return StrToFloatLenient(text);
}

// Whether an heir's number reads back as its parent's: the file holds a
// double, and a change of any size is kept, also -0 against 0 and a NaN
// against a number.
bool SameFloatInFile(long double a, long double b)
{
    const double x = static_cast<double>(a), y = static_cast<double>(b);
    if (std::isnan(x) || std::isnan(y)) return std::isnan(x) && std::isnan(y);
    return x == y && std::signbit(x) == std::signbit(y);
}

// A date's text: its date and time where the date decodes, else its number
// (NaN, an infinity, a day beyond the years a date holds), so that such a
// value never stops the save.
std::string DateText(double value)
{
    try {
        rtl::CheckDateTimeRange(value);
        return rtl::DateTimeToStr(value);
    } catch (const rtl::EConvertError&) {
        return FloatText(value);
    }
}

// A variant's text in the file; a double's reads back as the same double
// (its general text has only 15 digits), a currency with all its digits.
// An array has no text a reader would read back: it is refused, never
// written empty.
std::string VariantText(const rtl::Variant& value)
{
    if (value.IsArray())
        throw rtl::Exception("A value of the kind " + rtl::VarTypeAsText(value.VarType()) + " cannot be written");
    if (value.IsNull() || value.IsEmpty()) return {};
    switch (value.VarType()) {
    case rtl::varDouble: return FloatText(value.AsDouble());
    case rtl::varCurrency: return CurrencyText(value.AsCurrencyScaled());
    case rtl::varDate: return DateText(value.AsDouble());
    default: return rtl::VarToStr(value);
    }
}

std::string Pair(const std::string& name, const std::string& value)
{
    return " " + name + "=\"" + value + "\"";
}

// A list's text without the line break that ends its last line, which
// reading adds back; a last line that is empty keeps it, or the line would
// be lost on reading.
std::string ListText(const rtl::TStringList& list)
{
    std::string s = list.Text();
    if (list.Count() > 0 && list.Strings(list.Count() - 1).empty()) return s;
    if (s.size() >= 2 && s.compare(s.size() - 2, 2, "\r\n") == 0) s.resize(s.size() - 2);
    else if (!s.empty() && s.back() == '\n') s.pop_back();
    return s;
}

// Whether s is well-formed UTF-8.
bool IsUTF8(std::string_view s)
{
    for (std::size_t i = 0; i < s.size();) {
        const auto b = static_cast<unsigned char>(s[i]);
        const int extra = b < 0x80 ? 0 : b >= 0xC2 && b <= 0xDF ? 1 : (b & 0xF0) == 0xE0 ? 2
                        : b >= 0xF0 && b <= 0xF4 ? 3 : -1;
        if (extra < 0 || i + extra >= s.size()) return false;
        for (int k = 1; k <= extra; ++k)
            if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
        i += static_cast<std::size_t>(extra) + 1;
    }
    return true;
}

// A text of an old-format document whose characters are the bytes of UTF-8
// text: the bytes decoded.  Bytes that are no UTF-8 stay as they were read.
std::string DecodeOldFormatUTF8(const std::string& text)
{
    const std::string bytes = rtl::UTF8ToCodePage(text, rtl::AnsiCodePage());
    return IsUTF8(bytes) ? bytes : text;
}

bool IsComponentClass(const rtl::TPropInfo* prop)
{
    const rtl::TClassInfo* cls = prop->PropType()->ClassType();
    return cls && cls->InheritsFrom(rtl::TComponent::StaticClassInfo());
}

std::string OrdText(const rtl::TPropInfo* prop, int64_t value)
{
    const rtl::TTypeInfo* t = prop->PropType();
    if (t->Kind == TTypeKind::tkEnumeration) return rtl::GetEnumName(t, value);
    return std::to_string(value);
}

// A component class factory may build a non-component; only report
// components are read as template elements.
TqlrComponent* CreateComponent(const rtl::TClassInfo& cls, rtl::TComponent* owner)
{
    rtl::TObject* obj = cls.Create(owner);
    if (auto* c = dynamic_cast<TqlrComponent*>(obj)) return c;
    delete obj;
    throw rtl::EClassNotFound("Class " + cls.Name() + " not found");
}

// A value is written when it differs from the ancestor's, or all are
// written; an empty one without an ancestor only then, and over an
// ancestor whose value it empties, so that it reads back empty instead of
// the ancestor's or the one the object read over held.
bool WritesValue(bool empty, bool all, bool hasAncestor, bool differs)
{
    if (all) return true;
    if (!empty) return differs;
    return hasAncestor && differs;
}

// The name="value" pairs of an element's text in their order; a value
// without its closing quote runs to the end.
std::vector<std::pair<std::string, std::string>> SplitAttributes(const std::string& s)
{
    std::vector<std::pair<std::string, std::string>> attributes;
    const std::size_t len = s.size();
    std::size_t i = 0;
    while (i < len) {
        while (i < len && s[i] == ' ') ++i;
        std::size_t eq = s.find('=', i);
        if (eq == std::string::npos) break;
        std::string name = rtl::TrimRight(std::string_view(s).substr(i, eq - i));
        if (name.empty()) break;
        std::size_t q1 = s.find('"', eq + 1);
        std::string value;
        if (q1 == std::string::npos) {
            i = len;
        } else {
            std::size_t q2 = s.find('"', q1 + 1);
            if (q2 == std::string::npos) q2 = len;
            value = s.substr(q1 + 1, q2 - q1 - 1);
            i = q2 + 1;
        }
        attributes.emplace_back(std::move(name), std::move(value));
    }
    return attributes;
}

// Whether a property's value is looked at. A stored test that only leaves
// out the default is passed over where every value is asked for, over an
// ancestor, and where a new object starts away from the default: the reader
// would otherwise keep the ancestor's or the new object's value.
bool Considered(const rtl::TPropInfo* prop, const rtl::TObject* obj, bool all, const rtl::TObject* ancestor,
                const rtl::TObject* pristine)
{
    if (prop->IsStored(obj)) return true;
    if (!prop->StoredTestIsDefault()) return false;
    return all || ancestor || (pristine && prop->IsStored(pristine));
}

// Whether two fonts hold the same published values.
bool SameFont(const gui::TFont& a, const gui::TFont& b)
{
    for (const rtl::TPropInfo* p : a.ClassType()->Properties()) {
        switch (p->Kind()) {
        case TTypeKind::tkInteger:
        case TTypeKind::tkEnumeration:
        case TTypeKind::tkSet:
            if (p->GetOrd(&a) != p->GetOrd(&b)) return false;
            break;
        case TTypeKind::tkString:
        case TTypeKind::tkLString:
        case TTypeKind::tkWString:
        case TTypeKind::tkUString:
            if (p->GetStr(&a) != p->GetStr(&b)) return false;
            break;
        default:
            break;
        }
    }
    return true;
}

// Whether the reader's object, made under c's parent, may start from other
// values than a new object without a parent (pristine) in a value c
// writes: the font of an object holding its own, taken from a parent whose
// font is not a new object's; whatever is made on a dot-matrix page (its
// style, a cross-tab's gaps).  Otherwise the two start alike.
bool MadeOtherwiseUnderItsParent(const TqlrComponent* c, const TqlrComponent* pristine)
{
    const TqlrComponent* parent = c->Parent();
    if (!parent || dynamic_cast<const TqlrReport*>(parent)) return false;
    if (dynamic_cast<const TqlrDMPPage*>(c->Page())) return true;
    return !c->ParentFont() && !SameFont(*parent->Font(), *pristine->Font());
}

// The font of an object whose class does not publish it (a shape, a line):
// an object's difference holds its font all the same, and reads back into it.
rtl::TObject* UnpublishedFont(rtl::TObject* target)
{
    auto* c = dynamic_cast<TqlrComponent*>(target);
    return c ? c->Font() : nullptr;
}

// A Boolean attribute: its name, or a number (non-zero is true).
bool BoolFromText(const std::string& text)
{
    const std::string t = rtl::Trim(text);
    if (rtl::SameText(t, "True")) return true;
    if (rtl::SameText(t, "False")) return false;
    return rtl::StrToInt64(t) != 0;
}

} // namespace

bool TooManyComponents(const TqlrXMLItem* item)
{
    std::vector<const TqlrXMLItem*> pending{item};
    int count = 0;
    while (!pending.empty()) {
        const TqlrXMLItem* it = pending.back();
        pending.pop_back();
        if (++count > kMaxComponents) return true;
        for (int i = 0; i < it->Count(); ++i) pending.push_back(it->Items(i));
    }
    return false;
}

namespace {

// The name the element's object is found by; "" for an inherited element
// that finds its object by its place ("#<k>"), a number that repeats under
// every parent, and for one of no name.
std::string NameFoundBy(const TqlrXMLItem* item)
{
    std::string name = item->Prop("Name");
    if (name.find('#') != std::string::npos && rtl::SameText(item->Name(), "inherited")) name.clear();
    return name;
}

bool HoldsInheritedElement(const TqlrXMLItem* item)
{
    std::vector<const TqlrXMLItem*> pending{item};
    while (!pending.empty()) {
        const TqlrXMLItem* it = pending.back();
        pending.pop_back();
        if (rtl::SameText(it->Name(), "inherited")) return true;
        for (int i = 0; i < it->Count(); ++i) pending.push_back(it->Items(i));
    }
    return false;
}

} // namespace

std::set<std::string> NamesIn(const TqlrXMLItem* item)
{
    std::set<std::string> names;
    std::vector<const TqlrXMLItem*> pending{item};
    while (!pending.empty()) {
        const TqlrXMLItem* it = pending.back();
        pending.pop_back();
        if (std::string name = NameFoundBy(it); !name.empty()) names.insert(rtl::LowerCase(name));
        for (int i = 0; i < it->Count(); ++i) pending.push_back(it->Items(i));
    }
    return names;
}

std::string NameHeldTwice(const TqlrXMLItem* item)
{
    std::set<std::string> held;
    std::vector<const TqlrXMLItem*> pending{item};
    // Walked in the order of the text: the name given is the second's.
    while (!pending.empty()) {
        const TqlrXMLItem* it = pending.back();
        pending.pop_back();
        const std::string name = it == item ? std::string() : NameFoundBy(it);
        if (!name.empty() && !held.insert(rtl::LowerCase(name)).second) return name;
        for (int i = it->Count() - 1; i >= 0; --i) pending.push_back(it->Items(i));
    }
    return "";
}

std::string NameHeldTwiceMessage(const std::string& name)
{
    return "Invalid file format: two objects are named \"" + CappedForLabel(name) + "\"";
}

void CheckNamesHeldOnce(TqlrComponent* root)
{
    std::set<std::string> held;
    for (TqlrComponent* c : root->AllObjects())
        if (!c->Name().empty() && !held.insert(rtl::LowerCase(c->Name())).second)
            throw rtl::EComponentError(GetResources().Get("prDupl"));
}

TqlrXMLSerializer::TqlrXMLSerializer(rtl::TStream* stream) : FStream(stream)
{
    // Objects are written and read by their properties' names: a font's
    // are described before the first object holding one is met.
    gui::DescribeGraphicsClasses();
    FErrors.SetSorted(true);
    FErrors.SetDuplicates(rtl::TDuplicates::dupIgnore);
}

TqlrXMLSerializer::~TqlrXMLSerializer()
{
    ReleaseStandIns();
}

// --- attribute texts -----------------------------------------------------------

std::string TqlrXMLSerializer::ComponentFullName(rtl::TComponent* c) const
{
    std::string name = qlr::ComponentFullName(c, FOwner);
    // Components of the report tree owned by another report component.
    if (name.empty() && c && dynamic_cast<TqlrComponent*>(c->Owner())) return c->Name();
    return name;
}

// The stand-ins of parents live while the outermost write goes on: the
// tree written does not change meanwhile, where between two calls it may.
class TqlrXMLSerializer::WriteScope {
public:
    explicit WriteScope(TqlrXMLSerializer& s) : S(s) { ++S.FWriteDepth; }
    ~WriteScope()
    {
        if (--S.FWriteDepth == 0) S.ReleaseStandIns();
    }
    WriteScope(const WriteScope&) = delete;
    WriteScope& operator=(const WriteScope&) = delete;

private:
    TqlrXMLSerializer& S;
};

void TqlrXMLSerializer::CompareWithParentOf(TqlrReport* heir)
{
    TqlrReport* parent = heir ? heir->ParentReportObject() : nullptr;
    FAncestorPlaces.reset();
    FParentTemplate = parent;
    if (!parent) return;
    OnGetAncestor = [heir, parent](const std::string& name, TqlrComponent*& found) {
        if (name == heir->Name()) found = parent;
        else if (!name.empty()) found = parent->FindObject(name);
    };
}

std::string TqlrXMLSerializer::ObjToXML(rtl::TObject* obj, const std::string& add, rtl::TObject* ancestor)
{
    WriteScope scope(*this);
    return ObjToXMLFrom(obj, add, ancestor, nullptr, nullptr, true);
}

// reading: what the reader holds of obj so far (see PropertiesToXML); an
// object written over an ancestor without one is given its own here.
std::string TqlrXMLSerializer::ObjToXMLFrom(rtl::TObject* obj, const std::string& add, rtl::TObject* ancestor,
                                            rtl::TObject* pristine, rtl::TObject* reading, bool firstPass)
{
    if (!obj) return "";
    auto* comp = dynamic_cast<TqlrComponent*>(obj);
    auto* ancComp = dynamic_cast<TqlrComponent*>(ancestor);
    if (comp && !ancestor && OnGetAncestor) {
        TqlrComponent* found = nullptr;
        if (const auto handler = OnGetAncestor) handler(comp->Name(), found);
        ancestor = ancComp = found;
    }
    if (ancestor && ancestor->ClassType() != obj->ClassType() &&
        !obj->ClassType()->InheritsFrom(*ancestor->ClassType()))
    {
        ancestor = ancComp = nullptr;
        reading = nullptr;
    }
    struct WritingFlag {
        TqlrComponent* A;
        TqlrComponent* B;
        bool OldA = false, OldB = false;
        WritingFlag(TqlrComponent* a, TqlrComponent* b) : A(a), B(b)
        {
            if (A) { OldA = A->IsWriting(); A->SetIsWriting(true); }
            if (B) { OldB = B->IsWriting(); B->SetIsWriting(true); }
        }
        ~WritingFlag()
        {
            if (A) A->SetIsWriting(OldA);
            if (B) B->SetIsWriting(OldB);
        }
    } writing(comp, ancComp);
    if (!ancestor) {
        if (comp && !pristine) pristine = ReaderStartsFrom(comp);
        return PropertiesToXML(obj, add, nullptr, pristine, nullptr, firstPass);
    }
    if (reading || !ancComp || FSerializeDefaultValues)
        return PropertiesToXML(obj, add, ancestor, nullptr, reading, firstPass);
    return OverAncestorToXML(comp, add, ancComp);
}

// Written over an ancestor, a value counts as read back when the reader,
// having applied the values written before it to the ancestor's object,
// holds it.  A setter that changes other values (a frame's width sets its
// lines, a page's orientation turns its margins) is then followed by each
// of those the object holds otherwise, even one equal to the ancestor's.
// Passes after the first write what a later setter changed of a value
// written or left out before it.
std::string TqlrXMLSerializer::OverAncestorToXML(TqlrComponent* obj, const std::string& add, TqlrComponent* ancestor)
{
    std::unique_ptr<TqlrComponent> model = ReaderStart(obj, ancestor);
    if (!model) return PropertiesToXML(obj, add, ancestor, nullptr, nullptr, true);
    TqlrComponent* reading = model.get();
    std::string result = PropertiesToXML(obj, add, ancestor, nullptr, reading, true);
    constexpr int kMorePasses = 3;
    for (int pass = 0; pass < kMorePasses; ++pass) {
        std::string more = PropertiesToXML(obj, add, ancestor, nullptr, reading, false);
        if (more.empty()) break;
        result += more;
    }
    return result;
}

// A copy of c's values, as a template without a parent writes and reads
// them; raises when the class cannot be made without an owner.
std::unique_ptr<TqlrComponent> TqlrXMLSerializer::PlainCopy(TqlrComponent* c)
{
    std::unique_ptr<TqlrComponent> copy(CreateComponent(*c->ClassType(), nullptr));
    TqlrXMLSerializer plain(nullptr);
    plain.FModelParents = false;
    auto* report = dynamic_cast<TqlrReport*>(c);
    plain.SetOwner(report ? report : c->Report());
    plain.XMLToObj(plain.ObjToXML(c), copy.get());
    return copy;
}

// The reader reads a parent before its children, so the parent it makes an
// object under holds the writer's parent's values: what that parent passes
// down (its font to a child that takes it, a dot-matrix page's font style,
// a dot-matrix page to what is made on it) reaches the new object before
// its own values are read.
TqlrComponent* TqlrXMLSerializer::ReaderParent(const TqlrComponent* obj)
{
    TqlrComponent* parent = obj->Parent();
    if (!parent || dynamic_cast<TqlrReport*>(parent)) return nullptr;
    try {
        return StandIn(parent);
    } catch (const std::exception&) {
        return nullptr;
    }
}

// A copy of original holding its font whole, linked under the copy of its
// own parent; made once, from the topmost missing one down.
TqlrComponent* TqlrXMLSerializer::StandIn(TqlrComponent* original)
{
    std::vector<TqlrComponent*> missing;  // nearest first
    TqlrComponent* p = original;
    for (; p && !dynamic_cast<TqlrReport*>(p) && !FStandIns.count(p); p = p->Parent()) missing.push_back(p);
    TqlrComponent* above = p && FStandIns.count(p) ? FStandIns[p] : nullptr;
    for (std::size_t i = missing.size(); i-- > 0;) {
        std::unique_ptr<TqlrComponent> copy = PlainCopy(missing[i]);
        if (above) copy->SetParent(above);
        copy->Font()->Assign(missing[i]->Font());
        above = FStandIns[missing[i]] = copy.get();
        FStandInsHeld.push_back(std::move(copy));
    }
    return above;
}

rtl::TObject* TqlrXMLSerializer::ReaderStartsFrom(const TqlrComponent* c)
{
    auto* pristine = dynamic_cast<TqlrComponent*>(Pristine(c));
    if (!pristine || !FModelParents || !MadeOtherwiseUnderItsParent(c, pristine)) return pristine;
    TqlrComponent* parent = ReaderParent(c);
    if (!parent) return pristine;
    const auto key = std::make_pair(c->Parent(), c->ClassType());
    auto found = FMadeUnder.find(key);
    if (found != FMadeUnder.end()) return found->second;
    try {
        FStandInsHeld.emplace_back(CreateComponent(*c->ClassType(), parent));
    } catch (const std::exception&) {
        return pristine;
    }
    return FMadeUnder[key] = FStandInsHeld.back().get();
}

// Each one goes before its parent, which would otherwise free it.
void TqlrXMLSerializer::ReleaseStandIns()
{
    FMadeUnder.clear();
    FStandIns.clear();
    while (!FStandInsHeld.empty()) FStandInsHeld.pop_back();
}

// What the reader holds of an inherited object when it reaches its element:
// the ancestor's values, under a copy of its parent that holds the heir's
// values (see ReaderParent).  Null when a class cannot be made without an
// owner.
std::unique_ptr<TqlrComponent> TqlrXMLSerializer::ReaderStart(TqlrComponent* obj, TqlrComponent* ancestor)
{
    std::unique_ptr<TqlrComponent> copy;
    try {
        copy = PlainCopy(ancestor);
    } catch (const std::exception&) {
        return nullptr;
    }
    // Taken under its parent as an object not being read: what a parent's
    // change passes down reaches it before its own values are read.
    if (TqlrComponent* parent = ReaderParent(obj)) copy->SetParent(parent);
    // Its setters behave as in an object being read.
    copy->SetIsLoading(true);
    copy->SetIsWriting(true);
    return copy;
}

rtl::TObject* TqlrXMLSerializer::Pristine(const TqlrComponent* c)
{
    const rtl::TClassInfo* cls = c->ClassType();
    auto found = FPristine.find(cls);
    if (found != FPristine.end()) return found->second.get();
    std::unique_ptr<TqlrComponent> made;
    try {
        made.reset(CreateComponent(*cls, nullptr));
    } catch (const std::exception&) {
        // Written against the declared defaults alone.
    }
    return (FPristine[cls] = std::move(made)).get();
}

// A report's parent is read before its other values (see XMLToObj), and
// the reader then holds the ancestor, as the model of what it holds over
// an ancestor does from the start: the value is written once and never
// applied to a model, which would load the parent template again.
bool TqlrXMLSerializer::ReadBeforeAll(const rtl::TObject* obj, const std::string& name)
{
    return name == "ParentReport" && dynamic_cast<const TqlrReport*>(obj);
}

// Appends the pair and applies it to what the reader holds.
void TqlrXMLSerializer::Emit(std::string& result, rtl::TObject* reading, const std::string& add,
                             const std::string& localName, const std::string& text)
{
    result += Pair(add + localName, text);
    if (!reading || ReadBeforeAll(reading, add + localName)) return;
    try {
        ApplyAttribute(reading, localName, text);
    } catch (const std::exception&) {
        // The reader records it and goes on with the next value.
    }
}

// Without an ancestor a value is written when it differs from the declared
// default, and also when it differs from a new object's: a class that
// starts with other values (a sub-report with a frame, say) would read a
// value equal to the declared default back as its own start value.  Over
// an ancestor, values are compared with reading where there is one (see
// OverAncestorToXML), references with the ancestor's in the first pass.
std::string TqlrXMLSerializer::PropertiesToXML(rtl::TObject* obj, const std::string& add, rtl::TObject* ancestor,
                                               rtl::TObject* pristine, rtl::TObject* reading, bool firstPass)
{
    std::string result;
    const bool all = FSerializeDefaultValues;
    // The values compared with: what the reader holds, or the ancestor's.
    rtl::TObject* base = reading ? reading : ancestor;
    // Over an ancestor, the first pass also writes each value that differs
    // from the ancestor's, as a writer without reading does: a setter the
    // reader's object runs within its tree may undo a change it dragged.
    auto differsFromBase = [&](const auto& differs) {
        return differs(base) || (reading && firstPass && differs(ancestor));
    };
    for (const rtl::TPropInfo* prop : obj->ClassType()->Properties()) {
        if (!Considered(prop, obj, all, ancestor, pristine)) continue;
        const std::string name = add + prop->Name();
        if (FLeftOut.count(name)) continue;
        // Read before every other value, it is written in the first pass.
        if (!firstPass && ReadBeforeAll(obj, name)) continue;
        switch (prop->Kind()) {
        case TTypeKind::tkInteger:
        case TTypeKind::tkChar:
        case TTypeKind::tkWChar:
        case TTypeKind::tkEnumeration:
        case TTypeKind::tkSet: {
            int64_t value = prop->GetOrd(obj);
            bool write = all;
            if (base) write = write || differsFromBase([&](rtl::TObject* o) { return value != prop->GetOrd(o); });
            else write = write || !prop->HasDefault() || value != prop->Default() ||
                         (pristine && value != prop->GetOrd(pristine));
            if (write) Emit(result, reading, add, prop->Name(), OrdText(prop, value));
            break;
        }
        case TTypeKind::tkFloat: {
            long double value = prop->GetFloat(obj);
            if (all || !base ||
                differsFromBase([&](rtl::TObject* o) { return !SameFloatInFile(value, prop->GetFloat(o)); }))
                Emit(result, reading, add, prop->Name(), FloatText(value));
            break;
        }
        case TTypeKind::tkString:
        case TTypeKind::tkLString:
        case TTypeKind::tkWString:
        case TTypeKind::tkUString: {
            std::string value = prop->GetStr(obj);
            const bool differs =
                base ? differsFromBase([&](rtl::TObject* o) { return value != prop->GetStr(o); }) : !value.empty();
            if (WritesValue(value.empty(), all, base != nullptr, differs) ||
                (pristine && value != prop->GetStr(pristine)))
                Emit(result, reading, add, prop->Name(), StrToXML(value));
            break;
        }
        case TTypeKind::tkVariant: {
            rtl::Variant value = prop->GetVariant(obj);
            const std::string text = VariantText(value);
            const bool differs = !base || differsFromBase([&](rtl::TObject* o) {
                rtl::Variant other = prop->GetVariant(o);
                return value.IsNull() != other.IsNull() || text != VariantText(other);
            });
            // Null has no text: written, it would read back as an empty one.
            if (WritesValue(text.empty(), all && !value.IsNull(), base != nullptr, differs) ||
                (pristine && VariantText(prop->GetVariant(pristine)) != text))
                Emit(result, reading, add, prop->Name(), StrToXML(text));
            break;
        }
        case TTypeKind::tkClass: {
            rtl::TObject* value = prop->GetObject(obj);
            rtl::TObject* other = ancestor ? prop->GetObject(ancestor) : nullptr;
            rtl::TObject* pristinePart = pristine ? prop->GetObject(pristine) : nullptr;
            rtl::TObject* readingPart = reading ? prop->GetObject(reading) : nullptr;
            if (IsComponentClass(prop)) {
                if (!firstPass) break;
                auto* c = dynamic_cast<rtl::TComponent*>(value);
                auto* o = dynamic_cast<rtl::TComponent*>(other);
                bool write;
                if (!ancestor) write = c != nullptr;
                else write = (c == nullptr) != (o == nullptr) || (c && !rtl::SameText(c->Name(), o->Name()));
                if (write) result += Pair(name, c ? StrToXML(ComponentFullName(c)) : "nil");
            } else if (auto* list = dynamic_cast<rtl::TStringList*>(value)) {
                std::string text = ListText(*list);
                auto* olist = dynamic_cast<rtl::TStringList*>(reading ? readingPart : other);
                const bool differs = !olist || olist->Text() != list->Text();
                auto* plist = dynamic_cast<rtl::TStringList*>(pristinePart);
                if (WritesValue(text.empty(), all, ancestor != nullptr, differs) ||
                    (plist && plist->Text() != list->Text()))
                    Emit(result, reading, add, prop->Name() + ".Text", StrToXML(text));
            } else if (value) {
                result += ObjToXMLFrom(value, name + ".", other, pristinePart, readingPart, firstPass);
            }
            break;
        }
        default:
            break;  // methods, 64-bit integers and the rest are not written
        }
    }

    if (auto* memo = dynamic_cast<TqlrCustomMemoView*>(obj)) {
        auto* ancMemo = dynamic_cast<TqlrCustomMemoView*>(base);
        if (!(ancMemo && ancMemo->Text() == memo->Text())) Emit(result, reading, add, "Text", StrToXML(memo->Text()));
    }
    DefinedPropertiesToXML(result, obj, add, base, reading);
    return result;
}

// The block of properties a class writes itself, when it differs from the
// one base writes.
void TqlrXMLSerializer::DefinedPropertiesToXML(std::string& result, rtl::TObject* obj, const std::string& add,
                                               rtl::TObject* base, rtl::TObject* reading)
{
    auto* persistent = dynamic_cast<rtl::TPersistent*>(obj);
    if (!persistent) return;
    rtl::TMemoryStream ms;
    {
        rtl::TWriter writer(ms);
        writer.SetRoot(FOwner);
        writer.SetAncestor(dynamic_cast<rtl::TPersistent*>(base));
        writer.WriteDefinedProperties(persistent);
    }
    if (ms.Size() == 0) return;
    bool same = false;
    if (auto* ancPersistent = dynamic_cast<rtl::TPersistent*>(base)) {
        rtl::TMemoryStream as;
        {
            rtl::TWriter writer(as);
            writer.SetRoot(FOwner);
            writer.WriteDefinedProperties(ancPersistent);
        }
        same = as.Size() > 0 && StreamCRC32(as) == StreamCRC32(ms);
    }
    if (!same) Emit(result, reading, add, "PropData", StreamToHexText(ms));
}

namespace {

// A report's ParentReport attributes go first, in their order; one that
// repeats the value before it goes (a writer once repeated it): read again,
// it would load the same parent template once more, to the same end.
void ParentFirstOnce(std::vector<std::pair<std::string, std::string>>& attributes)
{
    const auto isParent = [](const auto& a) { return a.first == "ParentReport"; };
    const auto parentsEnd = std::stable_partition(attributes.begin(), attributes.end(), isParent);
    const auto repeats = std::unique(attributes.begin(), parentsEnd);
    attributes.erase(repeats, parentsEnd);
}

} // namespace

// A currency's text with every digit it holds: the fixed point's four
// decimals, trailing zeros dropped (the general text keeps only 15 digits).
std::string CurrencyText(int64_t scaled)
{
    const uint64_t magnitude = scaled < 0 ? 0 - static_cast<uint64_t>(scaled) : static_cast<uint64_t>(scaled);
    std::string text = (scaled < 0 ? "-" : "") + std::to_string(magnitude / 10000);
    std::string decimals = std::to_string(10000 + magnitude % 10000).substr(1);
    while (!decimals.empty() && decimals.back() == '0') decimals.pop_back();
    return decimals.empty() ? text : text + "." + decimals;
}

// The last value of the named attribute in an element's attribute text,
// decoded as the serializer decodes it (an old-format file's bytes first).
static std::string DecodedAttribute(const std::string& attributes, std::string_view name, bool oldFormat)
{
    std::string found;
    for (const auto& [attribute, value] : SplitAttributes(attributes))
        if (rtl::SameText(attribute, name)) found = XMLToStr(oldFormat ? DecodeOldFormatUTF8(value) : value);
    return found;
}

std::string NameAttribute(const std::string& attributes, bool oldFormat)
{
    return DecodedAttribute(attributes, "Name", oldFormat);
}

std::string AttributeValue(const std::string& attributes, std::string_view name)
{
    return DecodedAttribute(attributes, name, false);
}

void TqlrXMLSerializer::XMLToObj(const std::string& s, rtl::TObject* obj)
{
    std::vector<std::pair<std::string, std::string>> attributes = SplitAttributes(s);
    // A report reads its parent template first, wherever the file has it: a
    // value read before it (the report's Tag) would be read over again.
    if (dynamic_cast<TqlrReport*>(obj)) ParentFirstOnce(attributes);
    for (const auto& [name, value] : attributes) {
        if ((obj == FRenamed || obj == FFoundByPlace) && name == "Name") continue;
        if (obj == FFoundByPlace && name == kPlaceClassAttribute) continue;
        try {
            ApplyAttribute(obj, name, value);
        } catch (const rtl::Exception& e) {
            // Which object and attribute failed, and why; one of no name by
            // its place, so that two such objects' errors stay two lines.
            auto* c = dynamic_cast<rtl::TComponent*>(obj);
            auto* component = dynamic_cast<TqlrComponent*>(obj);
            const std::string owner = component       ? ObjectLabel(component)
                                      : c && !c->Name().empty() ? CappedForLabel(c->Name())
                                                                : obj->ClassName();
            // A parent template whose read raised is a reason the chain was
            // not read: a refused load keeps it, naming the parent's full path.
            // Any other reason may quote the rejected value: cut as labels are.
            auto* report = dynamic_cast<TqlrReport*>(obj);
            if (report && rtl::SameText(name, "ParentReport")) report->AddChainError(owner + "." + name + ": " + e.Message());
            else FErrors.Add(owner + "." + name + ": " + CappedForLabel(e.Message()));
        }
    }
}

void TqlrXMLSerializer::ApplyAttribute(rtl::TObject* obj, const std::string& fullName, const std::string& value)
{
    // Walk the dotted path through class properties.
    rtl::TObject* target = obj;
    std::string name = fullName;
    for (std::size_t dot = name.find('.'); dot != std::string::npos; dot = name.find('.')) {
        std::string part = name.substr(0, dot);
        const rtl::TPropInfo* p = target->ClassType()->FindProperty(part);
        rtl::TObject* next = nullptr;
        if (p && p->Kind() == TTypeKind::tkClass) next = p->GetObject(target);
        else if (!p && part == "Font") next = UnpublishedFont(target);
        else break;  // the rest matches nothing
        if (!next) return;
        target = next;
        name = name.substr(dot + 1);
    }

    auto* comp = dynamic_cast<TqlrComponent*>(target);
    if (comp && name == "ParentFont" && !target->ClassType()->FindProperty(name)) {
        comp->SetParentFont(BoolFromText(value));
        return;
    }
    auto* memo = dynamic_cast<TqlrCustomMemoView*>(target);
    if (name.size() == 1) {
        switch (name[0]) {
        case 'l': if (comp) { comp->SetLeft(FloatFromText(value)); return; } break;
        case 't': if (comp) { comp->SetTop(FloatFromText(value)); return; } break;
        case 'w': if (comp) { comp->SetWidth(FloatFromText(value)); return; } break;
        case 'h': if (comp) { comp->SetHeight(FloatFromText(value)); return; } break;
        case 'x': if (memo) { memo->SetText(XMLToStr(value)); return; } break;
        case 'u':
            if (memo) {
                memo->SetText(XMLToStr(FOldFormat ? DecodeOldFormatUTF8(value) : value));
                return;
            }
            break;
        default: break;
        }
    }
    if (name == "Text") {
        if (auto* list = dynamic_cast<rtl::TStringList*>(target)) {
            list->SetText(XMLToStr(value));
            return;
        }
        if (auto* wide = dynamic_cast<TWideStrings*>(target)) {
            wide->SetText(XMLToStr(value));
            return;
        }
        if (memo) {
            memo->SetText(XMLToStr(FOldFormat ? DecodeOldFormatUTF8(value) : value));
            return;
        }
    }
    if (name == "PropData") {
        auto* persistent = dynamic_cast<rtl::TPersistent*>(target);
        if (!persistent) return;
        rtl::TMemoryStream ms;
        HexTextToStream(value, ms);
        ms.SetPosition(0);
        try {
            rtl::TReader reader(ms);
            reader.SetRoot(FOwner);
            while (ms.Position() < ms.Size()) reader.ReadProperty(persistent);
        } catch (const rtl::Exception&) {
            // a defined property that cannot be read ends the block quietly
        }
        return;
    }
    if (rtl::SameText(name, "Name") && dynamic_cast<TqlrReport*>(target)) return;

    const rtl::TPropInfo* prop = target->ClassType()->FindProperty(name);
    if (!prop || !prop->IsWritable()) return;
    // An old-format file holds a name as UTF-8 bytes, as it holds texts: a
    // name no object may take (a valid one is plain ASCII either way) is
    // refused as written.
    if (FOldFormat && rtl::SameText(name, "Name")) {
        prop->SetStr(target, XMLToStr(DecodeOldFormatUTF8(value)));
        return;
    }
    switch (prop->Kind()) {
    case TTypeKind::tkInteger:
    case TTypeKind::tkChar:
    case TTypeKind::tkWChar:
    case TTypeKind::tkSet:
        prop->SetOrd(target, rtl::StrToInt64(rtl::Trim(value)));
        break;
    case TTypeKind::tkEnumeration: {
        int64_t v = rtl::GetEnumValue(prop->PropType(), rtl::Trim(value));
        if (v < 0) v = rtl::StrToInt64(rtl::Trim(value));
        prop->SetOrd(target, v);
        break;
    }
    case TTypeKind::tkFloat:
        prop->SetFloat(target, FloatFromText(value));
        break;
    case TTypeKind::tkString:
    case TTypeKind::tkLString:
    case TTypeKind::tkWString:
    case TTypeKind::tkUString:
        prop->SetStr(target, XMLToStr(value));
        break;
    case TTypeKind::tkVariant:
        prop->SetVariant(target, rtl::Variant(XMLToStr(value)));
        break;
    case TTypeKind::tkClass:
        if (IsComponentClass(prop)) FFixups.push_back({target, prop, RenamedInRead(XMLToStr(value))});
        break;
    default:
        break;
    }
}

// --- component trees -------------------------------------------------------------

namespace {

// Whether an inherited element names its object by place: "#<k>" under
// the holder the parent template put it in, its whole place there
// ("Band1#2") under another, or no name at all in a file written before
// places were.
bool NamesByPlace(const std::string& name) { return name.empty() || name.find('#') != std::string::npos; }

} // namespace

bool HoldsChanges(const TqlrXMLItem* item)
{
    for (const auto& attribute : SplitAttributes(item->Text()))
        if (!rtl::SameText(attribute.first, "Name") && !rtl::SameText(attribute.first, kPlaceClassAttribute))
            return true;
    return false;
}

TqlrComponent* TqlrXMLSerializer::AncestorByName(const TqlrComponent* c)
{
    TqlrComponent* found = nullptr;
    if (const auto handler = OnGetAncestor) handler(c->Name(), found);
    return found;
}

void TqlrXMLSerializer::WriteItem(TqlrComponent* c, TqlrXMLItem* item, bool isRoot, bool saveChildren,
                                  bool streaming, const std::string& place, TqlrComponent* ancestor)
{
    item->SetName(c->IsAncestor() && !streaming ? std::string("inherited") : c->ClassName());
    // One of no name is written over the parent's object at its place, as
    // one of a name is over the parent's of that name; its class goes with
    // the place, which names the parent's object only while it is of it.
    const std::string name = place.empty() ? Pair("Name", StrToXML(c->Name()))
                                           : Pair("Name", place) + Pair(kPlaceClassAttribute, c->ClassName());
    std::string text = isRoot ? ObjToXML(c) : name + ObjToXML(c, "", ancestor);
    if (!text.empty() && text[0] == ' ') text.erase(0, 1);
    item->SetText(std::move(text));
    if (saveChildren) WriteChildren(c, item, streaming, place.empty() ? AncestorByName(c) : ancestor);
}

// An inherited child of no name is named by its place in the parent
// template, not among the children it stands with now: what the heir
// deleted or moved shifts no other.
void TqlrXMLSerializer::WriteChildren(TqlrComponent* c, TqlrXMLItem* item, bool streaming, TqlrComponent* ancestor)
{
    const std::optional<std::string> holder = streaming ? std::nullopt : PlaceAsHolder(c);
    // The parent's objects the children of no name go over, found once for
    // all of them (one walk per child would make a large band quadratic).
    std::optional<std::vector<TqlrComponent*>> overNameless;
    for (TqlrComponent* child : c->Objects()) {
        if (streaming || !NamelessInherited(child) || child->AncestorPlace().empty()) {
            WriteItem(child, item->Add(), false, true, streaming);
            continue;
        }
        const std::string& place = child->AncestorPlace();
        const int k = holder ? PlaceUnder(place, *holder) : -1;
        if (k < 0) {
            WriteItem(child, item->Add(), false, true, streaming, PlaceText(place), AncestorAtPlace(place));
            continue;
        }
        if (!overNameless) overNameless = NamelessChildrenOf(ancestor);
        TqlrComponent* over = k < static_cast<int>(overNameless->size()) ? (*overNameless)[static_cast<std::size_t>(k)] : nullptr;
        WriteItem(child, item->Add(), false, true, streaming, "#" + std::to_string(k), over);
    }
}

void TqlrXMLSerializer::WriteRootComponent(TqlrComponent* root, bool saveChildren, TqlrXMLItem* item,
                                           bool streaming)
{
    if (!FOwner) FOwner = root;
    WriteScope scope(*this);
    if (item) {
        WriteItem(root, item, true, saveChildren, streaming);
        return;
    }
    if (saveChildren) CheckNamesHeldOnce(root);
    TqlrXMLDocument doc;
    doc.SetAutoIndent(true);
    WriteItem(root, doc.Root(), true, saveChildren, streaming);
    // What the reader would refuse is not written.
    if (TooManyComponents(doc.Root())) throw TqlrInvalidXMLException(kTooManyObjectsMessage);
    if (FStream) doc.SaveToStream(*FStream);
}

namespace {

template <class T>
bool IsClass(const rtl::TClassInfo& cls)
{
    return cls.InheritsFrom(T::StaticClassInfo());
}

// What may stand under what: a page on the report; a data set or a
// connection on a page or on the report (which puts it on its data page),
// nothing else on the report; a band on a printed page; any other object
// anywhere but on the data page.  A report stands under nothing.  A
// damaged file may place an object elsewhere.
bool MayStandUnder(const rtl::TClassInfo& cls, const TqlrComponent* parent)
{
    if (IsClass<TqlrReport>(cls)) return false;
    const bool onReport = dynamic_cast<const TqlrReport*>(parent) != nullptr;
    if (IsClass<TqlrDialogComponent>(cls)) return onReport || dynamic_cast<const TqlrPage*>(parent);
    if (IsClass<TqlrPage>(cls) || onReport) return IsClass<TqlrPage>(cls) && onReport;
    if (IsClass<TqlrBand>(cls)) return dynamic_cast<const TqlrReportPage*>(parent) != nullptr;
    return !dynamic_cast<const TqlrDataPage*>(parent);
}

} // namespace

TqlrComponent* TqlrXMLSerializer::ReadItem(TqlrXMLItem* item, TqlrComponent* parent, TqlrComponent* root,
                                 std::vector<TqlrComponent*>& loaded, int depth, TNamelessInherited* nameless)
{
    const std::string& elementName = item->Name();
    if (elementName.empty()) return nullptr;   // a tag cut off by damage
    if (depth > kMaxObjectDepth) {
        FErrors.Add(kTooDeepMessage);
        return nullptr;
    }
    const bool inherited = rtl::SameText(elementName, "inherited");
    const rtl::TClassInfo* cls = nullptr;
    if (!inherited) {
        cls = rtl::GetClass(elementName);
        if (!cls) {
            FErrors.Add(GetResources().Get("xrCantFindClass") + " " + CappedForLabel(elementName));
            return nullptr;
        }
    }
    TqlrComponent* c = nullptr;
    bool taken = false;
    if (!parent) {
        c = root;
    } else if (const std::string name = item->Prop("Name"); inherited && NamesByPlace(name)) {
        return ReadByPlace(item, name, parent, root, loaded, depth, nameless);
    } else {
        taken = TakenByParent(name, cls);
        bool skip = false;
        if (!taken) c = FileObjectNamed(name, cls, parent, root, skip);
        if (skip) return nullptr;
        if (!c) {
            // The parent's object may still be there, elsewhere.
            if (inherited) {
                const std::string label = CappedForLabel(name);
                ReadUnderGone(item, parent, root, loaded, depth, label,
                              HoldsChanges(item) ? InheritedGoneMessage(label) : std::string(), name,
                              TKeptUnderReason::Gone);
                return nullptr;
            }
            if (!MayStandUnder(*cls, parent)) {
                FErrors.Add((name.empty() ? OwnLabel(elementName, parent) : CappedForLabel(name)) + ": " + kMisplacedMessage + " " + ObjectLabel(parent));
                return nullptr;
            }
            try {
                c = CreateComponent(*cls, parent);
            } catch (const rtl::Exception& e) {
                FErrors.Add(e.Message());
                return nullptr;
            }
            if (taken) GiveUniqueName(c, name);
        }
    }
    return ReadItemInto(item, c, root, loaded, depth, taken, false);
}

TqlrComponent* TqlrXMLSerializer::ReadItemInto(TqlrXMLItem* item, TqlrComponent* c, TqlrComponent* root,
                                               std::vector<TqlrComponent*>& loaded, int depth, bool taken,
                                               bool byPlace)
{
    // Listed before its attributes are read: a setter's call-out that raises
    // (a parent template, a connection) leaves it unmarked too.
    c->SetIsLoading(true);
    loaded.push_back(c);
    rtl::TRestoreOnExit<const rtl::TObject*> renamed(FRenamed, taken ? c : FRenamed);
    rtl::TRestoreOnExit<const rtl::TObject*> found(FFoundByPlace, byPlace ? c : nullptr);
    XMLToObj(item->Text(), c);
    if (taken) GiveUniqueUserName(c);
    ReadChildren(item, c, root, loaded, depth);
    return c;
}

// The children stand in the order of their elements: an heir keeps its own
// order of inherited objects, and its own objects where it put them, over
// the parent template's.  Children the file does not list come after.
void TqlrXMLSerializer::ReadChildren(TqlrXMLItem* item, TqlrComponent* c, TqlrComponent* root,
                                     std::vector<TqlrComponent*>& loaded, int depth)
{
    TNamelessInherited nameless;
    nameless.Holder = PlaceAsHolder(c);
    nameless.Held = true;
    int placed = 0;
    for (int i = 0; i < item->Count(); ++i) {
        TqlrComponent* child = ReadItem(item->Items(i), c, root, loaded, depth + 1, &nameless);
        if (child && child->Parent() == c) child->SetSiblingIndex(placed++);
    }
}

namespace {

bool LiesUnder(const TqlrComponent* c, const TqlrComponent* root)
{
    for (const TqlrComponent* p = c; p; p = p->Parent())
        if (p == root) return true;
    return false;
}

} // namespace

void TqlrXMLSerializer::ReadUnderGone(TqlrXMLItem* item, TqlrComponent* parent, TqlrComponent* root,
                                      std::vector<TqlrComponent*>& loaded, int depth, const std::string& label,
                                      const std::string& message, const std::optional<std::string>& holder,
                                      TKeptUnderReason reason)
{
    TqlrComponent* place = PlaceUnderGoneInherited(parent, root, label, false, FErrors);
    if (!place) return;
    if (!message.empty()) FErrors.Add(message);
    // Its inherited children of no name are gone with it, named by their places under its own.
    TNamelessInherited gone;
    gone.Holder = holder;
    if (reason != TKeptUnderReason::Gone) gone.Refused = TRefusedHolder{label, reason};
    for (int i = 0; i < item->Count(); ++i) {
        TqlrXMLItem* childItem = item->Items(i);
        if (rtl::SameText(childItem->Name(), "inherited")) {
            auto* held = dynamic_cast<TqlrComponent*>(FOwner->FindComponent(childItem->Prop("Name")));
            const bool inPlace = held && held->Parent() && LiesUnder(held, root);
            ReadItem(childItem, inPlace ? held->Parent() : parent, root, loaded, depth + 1, &gone);
            continue;
        }
        if (TqlrComponent* child = ReadItem(childItem, place, root, loaded, depth + 1))
            FErrors.Add(KeptUnderMessage(child, label, place, reason));
    }
}

namespace {

// A report holds pages only: what stood on a page that is gone goes on the
// report's first printed page, or on a new one when none is left.
TqlrComponent* PlaceForOrphans(TqlrComponent* parent, TqlrComponent* root)
{
    if (parent != root || !dynamic_cast<TqlrReport*>(root)) return parent;
    for (TqlrComponent* c : root->Objects())
        if (dynamic_cast<TqlrReportPage*>(c)) return c;
    auto* page = new TqlrReportPage(root);
    page->CreateUniqueName();
    return page;
}

} // namespace

// An object the parent chain was not read whole for is not gone, only
// unread: nothing of it or under it is read, and no writer takes the report.
TqlrComponent* PlaceUnderGoneInherited(TqlrComponent* parent, TqlrComponent* root, const std::string& gone,
                                       bool heldChanges, rtl::TStringList& errors)
{
    if (auto* report = dynamic_cast<TqlrReport*>(root); report && report->ParentChainUnread()) {
        report->NoteParentObjectsUnread();
        return nullptr;
    }
    if (heldChanges) errors.Add(InheritedGoneMessage(gone));
    return PlaceForOrphans(parent, root);
}

// The object already read that an element names: one made earlier in this
// read (an ancestor's object of an heir among them).  It is put where the
// element stands.  Any other object of the name is not the file's: one the
// owner holds off every tree (taken off its parent) gives its name up to
// the object the element makes; one in another tree, or of another class,
// leaves the element unread (skip), with a message.
TqlrComponent* TqlrXMLSerializer::FileObjectNamed(const std::string& name, const rtl::TClassInfo* cls,
                                                  TqlrComponent* parent, TqlrComponent* root, bool& skip)
{
    auto* c = name.empty() || !FOwner ? nullptr : dynamic_cast<TqlrComponent*>(FOwner->FindComponent(name));
    if (!c) return nullptr;
    if (!LiesUnder(c, root)) {
        if (!cls) return nullptr;   // an inherited element: no ancestor's object of the name
        if (c->Report()) {
            FErrors.Add(CappedForLabel(name) + ": " + kNameOutsideMessage);
            skip = true;
        } else {
            c->SetName("");
        }
        return nullptr;
    }
    if (cls && c->ClassType() != cls) {
        FErrors.Add(CappedForLabel(name) + ": " + kNameOfAnotherClassMessage + " " + c->ClassName());
        skip = true;
        return nullptr;
    }
    skip = !MoveUnder(c, parent);
    return skip ? nullptr : c;
}

// An heir's file names each inherited object by an "inherited" element; an
// element of a class there is the heir's own, added before its parent took
// the name.  It is no change of the parent's object: it is read as a new
// one, under a name of its own.
bool TqlrXMLSerializer::TakenByParent(const std::string& name, const rtl::TClassInfo* cls) const
{
    if (!FHeirText || !cls || name.empty() || !FOwner) return false;
    auto* c = dynamic_cast<TqlrComponent*>(FOwner->FindComponent(name));
    return c && c->IsAncestor();
}

// The new name is one no element of the file holds either: a later element
// of that name would be read over the renamed object.  The file's
// references to the old name meant the heir's object: they follow it.
void TqlrXMLSerializer::GiveUniqueName(TqlrComponent* c, const std::string& taken)
{
    c->CreateUniqueName([this](const std::string& name) { return FFileNames.count(name) > 0; });
    FErrors.Add(taken + ": " + kNameTakenByParentMessage + " " + c->Name());
    FRenames[rtl::LowerCase(taken)] = c->Name();
    RenameFixups({{rtl::LowerCase(taken), c->Name()}});
}

std::string TqlrXMLSerializer::RenamedInRead(const std::string& name) const
{
    auto found = FRenames.find(rtl::LowerCase(name));
    return found == FRenames.end() ? name : found->second;
}

// A renamed data set whose user name another data set of the report holds
// (the parent's, made with the name) takes its new name as its user name
// too: a list names each data set by a user name held once.  The file's
// list items of the old user name are bound to it once all is read.
void TqlrXMLSerializer::GiveUniqueUserName(TqlrComponent* c)
{
    auto* ds = dynamic_cast<TqlrDataSet*>(c);
    TqlrReport* report = ds ? ds->Report() : nullptr;
    if (!report || ds->UserName().empty()) return;
    auto heldByAnother = [ds](TqlrComponent* other) {
        auto* o = dynamic_cast<TqlrDataSet*>(other);
        return o && o != ds && rtl::AnsiSameText(o->UserName(), ds->UserName());
    };
    const std::vector<TqlrComponent*> all = report->AllObjects();
    if (std::none_of(all.begin(), all.end(), heldByAnother)) return;
    FUserRenames.emplace_back(ds->UserName(), ds);
    ds->SetUserName(ds->Name());
}

void TqlrXMLSerializer::RelistRenamedDataSets(TqlrComponent* root)
{
    auto* report = dynamic_cast<TqlrReport*>(root);
    if (!report) return;
    for (const auto& [oldName, ds] : FUserRenames)
        for (int i = 0; i < report->DataSets()->Count(); ++i) {
            TqlrDataSetItem* item = report->DataSets()->Item(i);
            if (item->DataSet() != ds && rtl::AnsiSameText(item->DataSetName(), oldName)) item->SetDataSet(ds);
        }
}

// An object found by name belongs where its element stands: an heir may
// have moved an inherited one to another parent.  A parent inside the
// object itself, one too deep, or one that does not hold objects of its
// kind leaves the element unread.
bool TqlrXMLSerializer::MoveUnder(TqlrComponent* c, TqlrComponent* parent)
{
    if (c->Parent() == parent) return true;
    if (!MayStandUnder(*c->ClassType(), parent)) {
        FErrors.Add(ObjectLabel(c) + ": " + kMisplacedMessage + " " + ObjectLabel(parent));
        return false;
    }
    for (const TqlrComponent* p = parent; p; p = p->Parent()) {
        if (p != c) continue;
        FErrors.Add(ObjectLabel(c) + ": " + kInsideItselfMessage);
        return false;
    }
    try {
        c->SetParent(parent);
    } catch (const rtl::Exception& e) {
        FErrors.Add(ObjectLabel(c) + ": " + e.Message());
        return false;
    }
    return true;
}

void TqlrXMLSerializer::ReadRootComponent(TqlrComponent* root, TqlrXMLItem* item)
{
    if (!FOwner) FOwner = root;
    std::unique_ptr<TqlrXMLDocument> doc;
    if (!item) {
        // Read straight into the tree, not through the document's load
        // (which keeps nothing of a damaged text): damage keeps what was
        // read before it, the objects are made from that, and the error
        // says where reading stopped.
        doc = std::make_unique<TqlrXMLDocument>();
        TqlrXMLReader reader(*FStream);
        try {
            reader.ReadHeader();
            FOldFormat = reader.OldFormat();
            reader.ReadRootItem(doc->Root(), true);
            if (reader.CutOff()) FErrors.Add(kCutOffMessage);
        } catch (const TqlrInvalidXMLException& e) {
            FErrors.Add(e.Line() > 0 ? e.Message() + " (line " + std::to_string(e.Line()) + ")" : e.Message());
        }
        item = doc->Root();
    }
    if (TooManyComponents(item)) {
        FErrors.Add(kTooManyObjectsMessage);
        return;
    }
    rtl::TRestoreOnExit<bool> heirText(FHeirText, HoldsInheritedElement(item));
    // What this read renamed concerns its own references only.
    auto forget = [this] {
        FFileNames.clear();
        FRenames.clear();
        FUserRenames.clear();
    };
    forget();
    auto forgetAfter = rtl::OnScopeExit(forget);
    if (FHeirText) FFileNames = NamesIn(item);
    std::vector<TqlrComponent*> loaded;
    FTakenByPlace.clear();
    FHeldPlaces.reset();
    try {
        ReadItem(item, nullptr, root, loaded, 1);
        FixupReferences();
        RelistRenamedDataSets(root);
    } catch (...) {
        for (TqlrComponent* c : loaded) c->SetIsLoading(false);
        ClearFixups();
        throw;
    }
    for (TqlrComponent* c : loaded) {
        c->SetIsLoading(false);
        if (!dynamic_cast<TqlrReport*>(c)) c->Loaded();
    }
}

std::string TqlrXMLSerializer::WriteComponentStr(TqlrComponent* c)
{
    return c->ClassName() + ObjToXML(c);
}

TqlrComponent* TqlrXMLSerializer::ReadComponentStr(TqlrComponent* root, const std::string& s, bool dontFixup)
{
    FOwner = root;
    std::string text = rtl::Trim(s);
    if (text.empty()) return nullptr;
    std::size_t blank = text.find(' ');
    std::string className = text.substr(0, blank);
    std::string attributes = blank == std::string::npos ? std::string() : text.substr(blank + 1);
    const rtl::TClassInfo& cls = rtl::FindClass(className);
    TqlrComponent* c = CreateComponent(cls, root);
    c->SetIsLoading(true);
    auto close = [&] {
        if (dontFixup) ClearFixups();
        else FixupReferences();
        c->SetIsLoading(false);
        if (!dynamic_cast<TqlrReport*>(c)) c->Loaded();
    };
    try {
        XMLToObj(attributes, c);
    } catch (...) {
        close();
        throw;
    }
    close();
    return c;
}

void TqlrXMLSerializer::WriteComponent(TqlrComponent* c)
{
    std::string text = "<" + WriteComponentStr(c) + "/>";
    if (FStream) FStream->WriteString(text);
}

TqlrComponent* TqlrXMLSerializer::ReadComponent(TqlrComponent* root)
{
    TqlrXMLItem item;
    {
        TqlrXMLReader reader(*FStream);
        reader.ReadRootItem(&item, false);
    }
    return ReadComponentStr(root, item.Name() + " " + item.Text(), false);
}

void TqlrXMLSerializer::ReadPersistentStr(TqlrComponent* root, rtl::TObject* obj, const std::string& s)
{
    FOwner = root;
    XMLToObj(s, obj);
    FixupReferences();
}

void TqlrXMLSerializer::CopyFixupList(std::vector<TqlrFixupItem>* fixList) const
{
    if (!fixList) return;
    fixList->insert(fixList->end(), FFixups.begin(), FFixups.end());
}

// A name the report's own objects share with a data set (its data page is
// "Data") does not hide the data set from a property of its class.  A name
// naming nothing of the class is left unresolved, as one naming nothing is:
// a data set without owner is bound again by its name (DataSetName).
rtl::TComponent* TqlrXMLSerializer::FindReference(const std::string& name, const rtl::TClassInfo* cls) const
{
    auto fits = [cls](rtl::TComponent* c) { return c && (!cls || cls->IsInstance(c)); };
    if (FOwner)
        if (rtl::TComponent* c = FOwner->FindObject(name); fits(c)) return c;
    if (rtl::TComponent* c = FindComponentByPath(FOwner, name); fits(c)) return c;
    rtl::TComponent* around = FOwner && name.find('.') == std::string::npos ? FOwner->Owner() : nullptr;
    rtl::TComponent* c = around ? around->FindComponent(name) : nullptr;
    return fits(c) ? c : nullptr;
}

void TqlrXMLSerializer::RenameFixups(const std::map<std::string, std::string>& renamed)
{
    for (TqlrFixupItem& f : FFixups)
        if (const auto it = renamed.find(rtl::LowerCase(f.Value)); it != renamed.end()) f.Value = it->second;
}

void TqlrXMLSerializer::FixupReferences()
{
    std::vector<TqlrFixupItem> fixups;
    fixups.swap(FFixups);
    for (const TqlrFixupItem& f : fixups) {
        rtl::TComponent* c = FindReference(f.Value, f.PropInfo->PropType()->ClassType());
        if (!c) continue;
        try {
            f.PropInfo->SetObject(f.Obj, c);
        } catch (const rtl::Exception& e) {
            FErrors.Add(e.Message());
        }
    }
}

} // namespace qlr
