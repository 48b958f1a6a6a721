// Report variables and the variables file.

#include "report/qlrVariables.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cstdint>
#include <cmath>
#include <memory>
#include <unordered_map>
#include <unordered_set>

#include "platform/rtl/DateTime.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/Strings.h"
#include "report/qlrXMLSerializer.h"

namespace qlr {

RTL_PUBLISHED(TqlrVariable)
{
    c.Property("Name", [](TqlrVariable& v) { return v.Name(); }, &TqlrVariable::SetName);
    c.Property("Value", [](TqlrVariable& v) { return v.Value(); },
               [](TqlrVariable& v, const rtl::Variant& x) { v.SetValue(x); });
}
RTL_PUBLISHED(TqlrVariables) {}
RTL_PUBLISHED(TqlrArray) {}

// The variables of one list by the AnsiCaseKey of their names (equal
// exactly when AnsiCompareText is 0).  A variable is told of as it joins,
// while it is being made and has no name yet: its name is read at the next
// question asked.
class TqlrVariables::TNameIndex {
public:
    void Joined(rtl::TCollectionItem* item) { FUnread.insert(item); }
    void Left(rtl::TCollectionItem* item)
    {
        FUnread.erase(item);
        FPlaces.erase(item);
        Unkey(item);
    }
    // The place of item in list: the one noted last while it still holds
    // there, else the places are noted again (once per change of order, so
    // that lookups between changes cost no walk of the list).
    int Place(const rtl::TCollectionItem* item, const TqlrVariables& list)
    {
        const auto noted = FPlaces.find(item);
        if (noted != FPlaces.end() && noted->second < list.Count() && list.Items(noted->second) == item)
            return noted->second;
        FPlaces.clear();
        for (int i = 0; i < list.Count(); ++i) FPlaces[list.Items(i)] = i;
        const auto found = FPlaces.find(item);
        return found == FPlaces.end() ? -1 : found->second;
    }
    void Renamed(TqlrVariable* item)
    {
        if (FUnread.count(item)) return;
        Unkey(item);
        Key(item);
    }
    // The first of the list's variables called name (case ignored).
    TqlrVariable* First(const std::string& name)
    {
        ReadJoined();
        const auto found = FHolders.find(rtl::AnsiCaseKey(name));
        if (found == FHolders.end()) return nullptr;
        TqlrVariable* first = found->second.front();
        // Several holders only where the list was given a name twice.
        for (std::size_t i = 1; i < found->second.size(); ++i)
            if (found->second[i]->Index() < first->Index()) first = found->second[i];
        return first;
    }

private:
    void ReadJoined()
    {
        for (rtl::TCollectionItem* item : FUnread)
            if (auto* variable = dynamic_cast<TqlrVariable*>(item)) Key(variable);
        FUnread.clear();
    }
    void Key(TqlrVariable* item)
    {
        std::string key = rtl::AnsiCaseKey(item->Name());
        FHolders[key].push_back(item);
        FKeyOf[item] = std::move(key);
    }
    void Unkey(const rtl::TCollectionItem* item)
    {
        const auto keyed = FKeyOf.find(item);
        if (keyed == FKeyOf.end()) return;
        const auto held = FHolders.find(keyed->second);
        auto& holders = held->second;
        holders.erase(std::find(holders.begin(), holders.end(), item));
        if (holders.empty()) FHolders.erase(held);
        FKeyOf.erase(keyed);
    }

    std::unordered_map<std::string, std::vector<TqlrVariable*>> FHolders;
    std::unordered_map<const rtl::TCollectionItem*, std::string> FKeyOf;
    std::unordered_set<rtl::TCollectionItem*> FUnread;
    std::unordered_map<const rtl::TCollectionItem*, int> FPlaces;
};

void TqlrVariable::SetName(const std::string& v)
{
    FName = v;
    if (auto* variables = dynamic_cast<TqlrVariables*>(Collection())) variables->FNames->Renamed(this);
}

void TqlrVariable::Assign(const rtl::TPersistent* source)
{
    if (auto* s = dynamic_cast<const TqlrVariable*>(source)) {
        SetName(s->FName);
        FValue = s->FValue;
    }
}

TqlrVariables::TqlrVariables()
    : rtl::TCollection(TqlrVariable::StaticClassInfo()), FNames(std::make_unique<TNameIndex>())
{
}

// The items are freed by the collection after the index is gone: it hears
// of them no more.
TqlrVariables::~TqlrVariables() = default;

void TqlrVariables::Notify(rtl::TCollectionItem* item, rtl::TCollectionNotification action)
{
    if (action == rtl::TCollectionNotification::cnAdded) FNames->Joined(item);
    else FNames->Left(item);
    rtl::TCollection::Notify(item, action);
}

TqlrVariable* TqlrVariables::Find(const std::string& name) const
{
    return FNames->First(name);
}

int TqlrVariables::IndexOf(const std::string& name) const
{
    const TqlrVariable* v = Find(name);
    return v ? FNames->Place(v, *this) : -1;
}

rtl::Variant TqlrVariables::GetVariable(const std::string& name) const
{
    const TqlrVariable* v = Find(name);
    return v ? v->Value() : rtl::Variant::Null();
}

void TqlrVariables::SetVariable(const std::string& name, const rtl::Variant& value)
{
    TqlrVariable* v = Find(name);
    if (!v) {
        v = Add();
        v->SetName(name);
    }
    v->SetValue(value);
}

int TqlrVariables::CategoryIndex(const std::string& category) const
{
    for (int i = 0; i < Count(); ++i) {
        const std::string& n = GetItem(i)->Name();
        if (!n.empty() && n[0] == ' ' && rtl::AnsiCompareText(n.substr(1), category) == 0) return i;
    }
    return -1;
}

void TqlrVariables::AddVariable(const std::string& category, const std::string& name, const rtl::Variant& value)
{
    int header = CategoryIndex(category);
    if (header < 0) return;
    if (TqlrVariable* existing = Find(name)) {
        existing->SetValue(value);
        return;
    }
    int end = header + 1;
    while (end < Count() && !(GetItem(end)->Name().empty() == false && GetItem(end)->Name()[0] == ' ')) ++end;
    TqlrVariable* v = end >= Count() ? Add() : Insert(end);
    v->SetName(name);
    v->SetValue(value);
}

void TqlrVariables::DeleteVariable(const std::string& name)
{
    int i = IndexOf(name);
    if (i >= 0) Delete(i);
}

void TqlrVariables::DeleteCategory(const std::string& name)
{
    int header = CategoryIndex(name);
    if (header < 0) return;
    Delete(header);
    while (header < Count() && !(!GetItem(header)->Name().empty() && GetItem(header)->Name()[0] == ' '))
        Delete(header);
}

namespace {

// A category as the list of categories gives it: its first 255 characters.
std::string ListedCategory(const std::string& header) { return rtl::UTF8Left(std::string_view(header).substr(1), 255); }

} // namespace

void TqlrVariables::GetCategoriesList(rtl::TStringList& list, bool clearList) const
{
    if (clearList) list.Clear();
    for (int i = 0; i < Count(); ++i) {
        const std::string& n = GetItem(i)->Name();
        if (!n.empty() && n[0] == ' ') list.Add(ListedCategory(n));
    }
}

// The category named so, or else the first one listed under that name (a
// longer name is listed cut).
int TqlrVariables::ListedCategoryIndex(const std::string& category) const
{
    if (const int i = CategoryIndex(category); i >= 0) return i;
    for (int i = 0; i < Count(); ++i) {
        const std::string& n = GetItem(i)->Name();
        if (!n.empty() && n[0] == ' ' && rtl::AnsiCompareText(ListedCategory(n), category) == 0) return i;
    }
    return -1;
}

void TqlrVariables::GetVariablesList(const std::string& category, rtl::TStringList& list) const
{
    list.Clear();
    auto isHeader = [this](int i) {
        const std::string& n = GetItem(i)->Name();
        return !n.empty() && n[0] == ' ';
    };
    int i = 0;
    if (!category.empty()) {
        const int header = ListedCategoryIndex(category);
        if (header < 0) return;
        i = header + 1;
    }
    for (; i < Count() && !isHeader(i); ++i) list.Add(GetItem(i)->Name());
}

namespace {

bool HoldsEmptyText(const rtl::Variant& value)
{
    return value.IsEmpty() || (value.IsString() && value.AsString().empty());
}

// NaN and the infinities: the report reads a variable back as the text of
// an expression, and the script has none that gives such a number.
bool IsNonFiniteNumber(const rtl::Variant& value)
{
    switch (value.VarType()) {
    case rtl::varSingle: case rtl::varDouble: case rtl::varDate: return !std::isfinite(value.AsDouble());
    default: return false;
    }
}

// A finite number as the script reads it: the shortest text that gives the
// same double, with a point whatever the locale.
std::string ScriptNumber(double value)
{
    char text[64];
    const auto end = std::to_chars(text, text + sizeof text, value).ptr;
    return std::string(text, end);
}

// The script's expression for a date as its parts, when adding them gives
// this very value (a time of whole milliseconds); empty otherwise.
std::string DatePartsExpression(double date)
{
    int y, mo, d, h, mi, s, ms;
    try {
        rtl::CheckDateTimeRange(date);
        rtl::DecodeDate(date, y, mo, d);
        rtl::DecodeTime(date, h, mi, s, ms);
    } catch (const rtl::EConvertError&) {
        return {};
    }
    const auto text = [](std::initializer_list<int> parts) {
        std::string out;
        for (int p : parts) out += (out.empty() ? "" : ", ") + std::to_string(p);
        return out;
    };
    rtl::TDateTime day, time;
    if (!rtl::TryEncodeDate(y, mo, d, day) || !rtl::TryEncodeTime(h, mi, s, ms, time)) return {};
    const std::string dayText = "EncodeDate(" + text({y, mo, d}) + ")";
    if (time == 0 && day == date) return dayText;
    // The sum as the script computes it.
    if ((rtl::Variant::FromDate(day) + rtl::Variant::FromDate(time)).AsDouble() != date) return {};
    return dayText + " + EncodeTime(" + text({h, mi, s, ms}) + ")";
}

// A date as an expression of the report's script that evaluates to the same
// date value: the report evaluates a variable's text, and a date's display
// text is no expression. Its parts where they give it exactly, else the day
// count added to the day 0.
std::string DateExpression(double date)
{
    const std::string parts = DatePartsExpression(date);
    if (!parts.empty()) return parts;
    const std::string zero = "EncodeDate(1899, 12, 30)";
    return std::signbit(date) ? zero + " - " + ScriptNumber(-date) : zero + " + " + ScriptNumber(date);
}

const char* const kValueKind = "ValueKind";

// CurrencyText read back exactly; false for any other text or a value past
// the currency's range.
bool CurrencyFromDigits(const std::string& text, int64_t& scaled)
{
    std::size_t i = 0;
    const bool negative = !text.empty() && text[0] == '-';
    if (negative) ++i;
    const std::size_t dot = text.find('.', i);
    const std::string whole = text.substr(i, dot == std::string::npos ? std::string::npos : dot - i);
    std::string fraction = dot == std::string::npos ? std::string() : text.substr(dot + 1);
    if (whole.empty() || fraction.size() > 4 || (dot != std::string::npos && fraction.empty())) return false;
    const auto digits = [](const std::string& s) {
        return std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
    };
    if (!digits(whole) || !digits(fraction) || whole.size() > 15) return false;
    fraction.append(4 - fraction.size(), '0');
    const __int128 magnitude = static_cast<__int128>(std::stoull(whole)) * 10000 + std::stoi(fraction);
    const __int128 value = negative ? -magnitude : magnitude;
    if (value > INT64_MAX || value < INT64_MIN) return false;
    scaled = static_cast<int64_t>(value);
    return true;
}

// x as the integer kind given; Empty when it does not fit.
rtl::Variant IntegerOfKind(rtl::TVarType kind, int64_t x)
{
    const auto fits = [x](int64_t lo, int64_t hi) { return x >= lo && x <= hi; };
    switch (kind) {
    case rtl::varShortInt: return fits(INT8_MIN, INT8_MAX) ? rtl::Variant(static_cast<int8_t>(x)) : rtl::Variant::Empty();
    case rtl::varByte: return fits(0, UINT8_MAX) ? rtl::Variant(static_cast<uint8_t>(x)) : rtl::Variant::Empty();
    case rtl::varSmallint: return fits(INT16_MIN, INT16_MAX) ? rtl::Variant(static_cast<int16_t>(x)) : rtl::Variant::Empty();
    case rtl::varWord: return fits(0, UINT16_MAX) ? rtl::Variant(static_cast<uint16_t>(x)) : rtl::Variant::Empty();
    case rtl::varInteger: return fits(INT32_MIN, INT32_MAX) ? rtl::Variant(static_cast<int32_t>(x)) : rtl::Variant::Empty();
    case rtl::varInt64: return rtl::Variant(static_cast<long long>(x));
    default: return rtl::Variant::Empty();
    }
}

// The number kinds whose text the report would evaluate as another kind or
// value: a whole double ("3" is an integer, "-0" the integer 0), a single
// (its digits are a double's), a currency, and the integers of other sizes.
// Such a value is written as its exact text with its kind beside it
// (ValueKind), and read back as that kind.  A reader that knows no
// ValueKind takes the text, as it did before.  Of the integers only the
// least is marked: its text evaluates as minus a number past the integers.
const rtl::TVarType kMarkedKinds[] = {rtl::varShortInt, rtl::varByte,   rtl::varSmallint, rtl::varWord,
                                      rtl::varLongWord, rtl::varInt64,  rtl::varSingle,   rtl::varDouble,
                                      rtl::varCurrency, rtl::varInteger};

bool NeedsKindMark(const rtl::Variant& value)
{
    const rtl::TVarType kind = value.VarType();
    if (kind == rtl::varInteger) return value.AsInt64() == INT32_MIN;
    if (kind == rtl::varDouble) {
        const double x = value.AsDouble();
        return std::isfinite(x) && x == std::trunc(x);
    }
    return std::find(std::begin(kMarkedKinds), std::end(kMarkedKinds), kind) != std::end(kMarkedKinds);
}

// The exact text of a marked value: the shortest digits that give the same
// single or double, a currency's four decimals as needed, an integer whole.
std::string ExactNumberText(const rtl::Variant& value)
{
    char text[64];
    char* end = text;
    switch (value.VarType()) {
    case rtl::varSingle: end = std::to_chars(text, text + sizeof text, static_cast<float>(value.AsDouble())).ptr; break;
    case rtl::varDouble: end = std::to_chars(text, text + sizeof text, value.AsDouble()).ptr; break;
    case rtl::varCurrency: return CurrencyText(value.AsCurrencyScaled());
    case rtl::varLongWord: end = std::to_chars(text, text + sizeof text, static_cast<uint64_t>(value.AsInt64())).ptr; break;
    default: end = std::to_chars(text, text + sizeof text, value.AsInt64()).ptr; break;
    }
    return std::string(text, end);
}

// The value of kind (its VarTypeAsText) that text holds; Empty when the
// kind is none of the marked ones or the text is no number of that kind.
rtl::Variant MarkedValue(const std::string& kindText, const std::string& text)
{
    const char* first = text.data();
    const char* last = first + text.size();
    for (rtl::TVarType kind : kMarkedKinds) {
        if (rtl::VarTypeAsText(kind) != kindText) continue;
        switch (kind) {
        case rtl::varSingle: {
            float x = 0;
            const auto r = std::from_chars(first, last, x);
            return r.ec == std::errc() && r.ptr == last ? rtl::Variant(x) : rtl::Variant::Empty();
        }
        case rtl::varDouble: {
            double x = 0;
            const auto r = std::from_chars(first, last, x);
            return r.ec == std::errc() && r.ptr == last ? rtl::Variant(x) : rtl::Variant::Empty();
        }
        case rtl::varCurrency: {
            int64_t scaled = 0;
            return CurrencyFromDigits(text, scaled) ? rtl::Variant::FromCurrencyScaled(scaled) : rtl::Variant::Empty();
        }
        case rtl::varLongWord: {
            uint32_t x = 0;
            const auto r = std::from_chars(first, last, x);
            return r.ec == std::errc() && r.ptr == last ? rtl::Variant(x) : rtl::Variant::Empty();
        }
        default: {
            int64_t x = 0;
            const auto r = std::from_chars(first, last, x);
            if (r.ec != std::errc() || r.ptr != last) return rtl::Variant::Empty();
            return IntegerOfKind(kind, x);
        }
        }
    }
    return rtl::Variant::Empty();
}

} // namespace

std::string UnwritableValueKind(const rtl::Variant& value)
{
    if (value.IsArray()) return "an array (" + rtl::VarTypeAsText(value.VarType()) + ")";
    if (value.IsDispatch()) return "an automation object";
    if (value.IsObjectRef()) return "a reference to an object of the program";
    if (IsNonFiniteNumber(value)) {
        const double x = value.AsDouble();
        return std::string("a number that is not finite (") + (std::isnan(x) ? "NaN" : x < 0 ? "-INF" : "INF") + ")";
    }
    switch (value.VarType()) {
    case rtl::varEmpty: case rtl::varNull: case rtl::varBoolean:
    case rtl::varShortInt: case rtl::varByte: case rtl::varSmallint: case rtl::varWord:
    case rtl::varInteger: case rtl::varLongWord: case rtl::varInt64:
    case rtl::varSingle: case rtl::varDouble: case rtl::varCurrency: case rtl::varDate:
    case rtl::varString: case rtl::varOleStr: case rtl::varUString:
        return {};
    default:
        return "a value of the kind " + rtl::VarTypeAsText(value.VarType());
    }
}

void CheckVariableWritable(const TqlrVariable& variable)
{
    const std::string kind = UnwritableValueKind(variable.Value());
    if (kind.empty()) return;
    throw rtl::Exception("The variable \"" + variable.Name() + "\" cannot be saved: its value is " + kind +
                         ", which a file cannot hold. Give it a text or a number, or clear it, before saving.");
}

TqlrKeptValues TqlrKeptValues::Take(const TqlrVariables& variables)
{
    TqlrKeptValues taken;
    taken.FValues.reserve(static_cast<std::size_t>(variables.Count()));
    for (int i = 0; i < variables.Count(); ++i) {
        const TqlrVariable* v = variables.GetItem(i);
        taken.FValues.push_back({i, v->Name(), v->Value()});
    }
    return taken;
}

void TqlrKeptValues::PutBack(TqlrVariables& variables) const
{
    for (const TValue& kept : FValues)
        if (kept.Index < variables.Count() && variables.GetItem(kept.Index)->Name() == kept.Name)
            variables.GetItem(kept.Index)->SetValue(kept.Value);
}

std::string VariableToXML(TqlrXMLSerializer& serializer, TqlrVariable* variable, TqlrUnwritable unwritable)
{
    if (unwritable == TqlrUnwritable::Refuse) {
        CheckVariableWritable(*variable);
    } else if (!UnwritableValueKind(variable->Value()).empty()) {
        TqlrVariable outline(nullptr);
        outline.SetName(variable->Name());
        return VariableToXML(serializer, &outline, unwritable);
    }
    if (variable->Value().VarType() == rtl::varDate) {
        TqlrVariable asText(nullptr);
        asText.SetName(variable->Name());
        asText.SetValue(rtl::Variant(DateExpression(variable->Value().AsDouble())));
        return VariableToXML(serializer, &asText, unwritable);
    }
    if (NeedsKindMark(variable->Value())) {
        TqlrVariable asText(nullptr);
        asText.SetName(variable->Name());
        asText.SetValue(rtl::Variant(ExactNumberText(variable->Value())));
        return VariableToXML(serializer, &asText, unwritable) + " " + kValueKind + "=\"" +
               rtl::VarTypeAsText(variable->Value().VarType()) + "\"";
    }
    // The serializer leaves out an empty text: an empty name is written
    // all the same, and an empty value as the Empty marker (Null stays out).
    std::string text = serializer.ObjToXML(variable);
    if (variable->Name().empty()) text.insert(0, " Name=\"\"");
    if (HoldsEmptyText(variable->Value())) text += " Value=\"\"";
    return text;
}

void VariableFromXML(TqlrXMLSerializer& serializer, const std::string& text, TqlrVariable* variable)
{
    serializer.XMLToObj(text, variable);
    if (HoldsEmptyText(variable->Value())) variable->SetValue(rtl::Variant::Empty());
    const std::string kind = AttributeValue(text, kValueKind);
    if (kind.empty() || !variable->Value().IsString()) return;
    // A kind of no number this reader knows, or a text of no such number,
    // leaves the text, as a reader knowing no ValueKind reads it.
    const rtl::Variant value = MarkedValue(kind, variable->Value().AsString());
    if (!value.IsEmpty()) variable->SetValue(value);
}

void TqlrVariables::CheckWritable() const
{
    for (int i = 0; i < Count(); ++i) CheckVariableWritable(*GetItem(i));
}

void TqlrVariables::SaveToXMLItem(TqlrXMLItem* item)
{
    CheckWritable();
    TqlrXMLSerializer serializer(nullptr);
    for (int i = 0; i < Count(); ++i) {
        TqlrXMLItem* child = item->Add();
        child->SetName("item");
        std::string text = VariableToXML(serializer, GetItem(i));
        if (!text.empty() && text[0] == ' ') text.erase(0, 1);
        child->SetText(text);
    }
}

void TqlrVariables::SaveToStream(rtl::TStream& stream)
{
    TqlrXMLDocument doc;
    doc.SetAutoIndent(true);
    doc.Root()->SetName("variables");
    SaveToXMLItem(doc.Root());
    doc.SaveToStream(stream);
}

void TqlrVariables::SaveToFile(const std::string& fileName)
{
    rtl::WriteFileAtomic(fileName, [this](rtl::TStream& out) { SaveToStream(out); });
}

void TqlrVariables::LoadFromXMLItem(TqlrXMLItem* item, bool oldXMLFormat)
{
    // Read into a list of its own: a damaged item raises and leaves these
    // variables as they were.
    TqlrVariables read;
    TqlrXMLSerializer serializer(nullptr);
    serializer.SetOldFormat(oldXMLFormat);
    for (int i = 0; i < item->Count(); ++i) {
        TqlrXMLItem* child = item->Items(i);
        if (!rtl::SameText(child->Name(), "item")) continue;
        CheckListFileItem(*child, i, "variables file");
        VariableFromXML(serializer, child->Text(), read.Add());
    }
    Assign(&read);
}

void TqlrVariables::LoadFromStream(rtl::TStream& stream)
{
    // The whole document is read before the list is cleared: a damaged
    // file, or a document of another kind, raises and leaves the variables
    // as they were.
    TqlrXMLDocument doc;
    doc.LoadFromStream(stream);
    if (doc.CutOff()) throw TqlrInvalidXMLException(kCutOffMessage);
    if (!rtl::SameText(doc.Root()->Name(), "variables"))
        throw TqlrInvalidXMLException("Not a variables file: the document is \"" + doc.Root()->Name() + "\"");
    LoadFromXMLItem(doc.Root(), doc.OldVersion());
}

void TqlrVariables::LoadFromFile(const std::string& fileName)
{
    rtl::TFileStream f(fileName, rtl::fmOpenRead, rtl::TFileKinds::RegularOnly);
    LoadFromStream(f);
}

TqlrArray::TqlrArray() : rtl::TCollection(TqlrVariable::StaticClassInfo()) {}

int TqlrArray::IndexOf(const rtl::Variant& name) const
{
    std::string key = rtl::VarToStr(name);
    for (int i = 0; i < Count(); ++i)
        if (rtl::AnsiCompareText(GetItem(i)->Name(), key) == 0) return i;
    return -1;
}

rtl::Variant TqlrArray::GetVariable(const rtl::Variant& name) const
{
    int i = IndexOf(name);
    return i < 0 ? rtl::Variant::Null() : GetItem(i)->Value();
}

void TqlrArray::SetVariable(const rtl::Variant& name, const rtl::Variant& value)
{
    int i = IndexOf(name);
    TqlrVariable* v;
    if (i < 0) {
        v = static_cast<TqlrVariable*>(Add());
        v->SetName(rtl::VarToStr(name));
    } else {
        v = GetItem(i);
    }
    v->SetValue(value);
}

} // namespace qlr
