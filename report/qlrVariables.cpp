// Report variables and the variables file.

#include "report/qlrVariables.h"

#include <charconv>
#include <cmath>
#include <memory>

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

void TqlrVariable::Assign(const rtl::TPersistent* source)
{
    if (auto* s = dynamic_cast<const TqlrVariable*>(source)) {
        FName = s->FName;
        FValue = s->FValue;
    }
}

TqlrVariables::TqlrVariables() : rtl::TCollection(TqlrVariable::StaticClassInfo()) {}

int TqlrVariables::IndexOf(const std::string& name) const
{
    for (int i = 0; i < Count(); ++i)
        if (rtl::AnsiCompareText(GetItem(i)->Name(), name) == 0) return i;
    return -1;
}

rtl::Variant TqlrVariables::GetVariable(const std::string& name) const
{
    int i = IndexOf(name);
    return i < 0 ? rtl::Variant::Null() : GetItem(i)->Value();
}

void TqlrVariables::SetVariable(const std::string& name, const rtl::Variant& value)
{
    int i = IndexOf(name);
    TqlrVariable* v = i < 0 ? Add() : GetItem(i);
    if (i < 0) v->SetName(name);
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
    int existing = IndexOf(name);
    if (existing >= 0) {
        GetItem(existing)->SetValue(value);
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

TqlrUnwrittenValues TqlrUnwrittenValues::Take(const TqlrVariables& variables)
{
    TqlrUnwrittenValues taken;
    for (int i = 0; i < variables.Count(); ++i) {
        const TqlrVariable* v = variables.GetItem(i);
        if (!UnwritableValueKind(v->Value()).empty()) taken.FValues.push_back({i, v->Name(), v->Value()});
    }
    return taken;
}

void TqlrUnwrittenValues::PutBack(TqlrVariables& variables) const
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
