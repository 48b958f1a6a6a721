// Dumps and declarations of the type wrappers.
#include "dbgrids/ucl/UclRTTI.h"

#include <cstdio>

#include "dbgrids/ucl/UclSysUtils.h"
#include "platform/rtl/Strings.h"

namespace ucl {

namespace {

// Indexed by the integer value of TypeKind(), so the entries must stay in the order of the
// type-kind enumeration.
const char* const kKindNames[] = {"tkUnknown", "tkInteger", "tkChar",    "tkEnumeration", "tkFloat",
                                  "tkString",  "tkSet",     "tkClass",   "tkMethod",      "tkWChar",
                                  "tkLString", "tkWString", "tkVariant", "tkInt64",       "tkUString",
                                  "tkInterface", "tkDynArray"};
// Indexed by the integer value of OrdType, so the entries must stay in the order of the
// ordinal-type enumeration.
const char* const kOrdNames[] = {"otSByte", "otUByte", "otSWord", "otUWord", "otSLong", "otULong", "otSInt64"};
// Indexed by FloatType. The declaration writer drops the first two characters of an entry, so
// "ftDouble" becomes "Double".
const char* const kFloatNames[] = {"ftSingle", "ftDouble", "ftExtended", "ftComp", "ftCurr"};

std::string Address(const void* p)
{
    char buf[32];
    // %p prints the pointer in the C library's own format. 32 bytes is enough room for that text
    // on common platforms.
    std::snprintf(buf, sizeof buf, "%p", p);
    return buf;
}

std::string OrdName(const rtl::TTypeInfo* t)
{
    // A missing type record falls back to "otSLong" rather than indexing the table.
    return t ? kOrdNames[static_cast<int>(t->OrdType)] : "otSLong";
}

std::string Joined(const std::vector<std::string>& names)
{
    std::string s;
    // Puts ", " before every name except the first. {"a", "b"} gives "a, b", and an empty list
    // gives an empty string.
    for (size_t i = 0; i < names.size(); ++i) s += (i ? ", " : "") + names[i];
    return s;
}

// An anonymous type (a name starting with ".") is written inline.
bool Anonymous(const std::string& name) { return !name.empty() && name[0] == '.'; }

// An access value or address as "$" and sixteen hex digits.
std::string Hex(uint64_t v)
{
    char buf[24];
    // Zero-pads to sixteen uppercase hex digits. 255 gives "$00000000000000FF", and the 18
    // characters with the terminator fit in 24 bytes.
    std::snprintf(buf, sizeof buf, "$%.16llX", static_cast<unsigned long long>(v));
    return buf;
}

const char* AccessKindText(TUclPropSpecKind k)
{
    // Callers use this text only after IsAccessor, so the empty result for pskNone and pskConstant
    // is never printed.
    switch (k) {
    case TUclPropSpecKind::pskStaticMethod: return "static method";
    case TUclPropSpecKind::pskVirtualMethod: return "virtual method";
    case TUclPropSpecKind::pskField: return "field";
    default: return "";
    }
}

bool IsAccessor(TUclPropSpecKind k)
{
    // These three kinds carry an address in the access value. pskConstant carries a boolean and is
    // handled separately by each caller.
    return k == TUclPropSpecKind::pskStaticMethod || k == TUclPropSpecKind::pskVirtualMethod ||
           k == TUclPropSpecKind::pskField;
}

// Pascal spelling of the booleans, used in dumps and in "stored" clauses.
std::string BoolText(bool b) { return b ? "True" : "False"; }

std::string GuidText(const rtl::TTypeGuid& g)
{
    // Copies the platform GUID field by field into a TGUID so that GuidToText can format it. The
    // eight D4 bytes are copied one at a time.
    TGUID u{g.D1, g.D2, g.D3, {}};
    for (int i = 0; i < 8; ++i) u.D4[static_cast<size_t>(i)] = g.D4[i];
    return GuidToText(u);
}

template <typename E, size_t N>
std::string FlagsText(rtl::Set<E> flags, const char* const (&names)[N])
{
    std::string s;
    // Element i of the set is tested against names[i], so the name array must follow the
    // enumeration's order. Elements beyond N are never shown. {pfVar, pfOut} gives "[pfVar,
    // pfOut]", and an empty set gives "[]".
    for (size_t i = 0; i < N; ++i)
        if (flags.Contains(static_cast<E>(i))) s += (s.empty() ? "" : ", ") + std::string(names[i]);
    return "[" + s + "]";
}

// Positional tables for FlagsText. Reordering an entry would mislabel the flag at that position.
const char* const kParamFlagNames[] = {"pfVar", "pfConst", "pfArray", "pfAddress", "pfReference", "pfOut"};
const char* const kIntfFlagNames[] = {"ifHasGuid", "ifDispInterface", "ifDispatch"};

// The per-property access lines of a class dump: read, write, stored.
void WritePropAccessDump(IUclDumpWriter& d, const TUclPropInfo& p)
{
    // Writes one bracketed line each for index, default, read, write and stored, in that order. A
    // pskNone access writes nothing. A constant stored value prints True for any nonzero value.
    if (p.HasIndex()) d.WriteLine("[index " + std::to_string(p.Index()) + "]");
    if (p.HasDefault()) d.WriteLine("[default " + std::to_string(p.Default()) + "]");
    if (IsAccessor(p.ReaderType()))
        d.WriteLine(std::string("[read ") + AccessKindText(p.ReaderType()) + " " + Hex(p.ReaderValue()) + "]");
    if (IsAccessor(p.WriterType()))
        d.WriteLine(std::string("[write ") + AccessKindText(p.WriterType()) + " " + Hex(p.WriterValue()) + "]");
    if (IsAccessor(p.StoredType()))
        d.WriteLine(std::string("[stored=") + AccessKindText(p.StoredType()) + " " + Hex(p.StoredValue()) + "]");
    else if (p.StoredType() == TUclPropSpecKind::pskConstant)
        d.WriteLine("[stored=" + BoolText(p.StoredValue() != 0) + "]");
}

// " read [static method $...]" and the like for a class declaration.
std::string PropAccessDeclaration(const TUclPropInfo& p)
{
    // Builds the suffix that follows the type in a "property" line, for example " index 2 read
    // [static method $…]". Unlike the dump, the default comes last here, in declaration order.
    std::string s;
    if (p.HasIndex()) s += " index " + std::to_string(p.Index());
    if (IsAccessor(p.ReaderType()))
        s += std::string(" read [") + AccessKindText(p.ReaderType()) + " " + Hex(p.ReaderValue()) + "]";
    if (IsAccessor(p.WriterType()))
        s += std::string(" write [") + AccessKindText(p.WriterType()) + " " + Hex(p.WriterValue()) + "]";
    if (IsAccessor(p.StoredType()))
        s += std::string(" stored = [") + AccessKindText(p.StoredType()) + " " + Hex(p.StoredValue()) + "]";
    else if (p.StoredType() == TUclPropSpecKind::pskConstant)
        s += " stored = " + BoolText(p.StoredValue() != 0);
    if (p.HasDefault()) s += " default " + std::to_string(p.Default());
    return s;
}

} // namespace

void TUclStringDumpWriter::WriteLine(const std::string& s)
{
    // Indents two spaces per level, so level 2 gives four spaces. Any pending text is put in front
    // once and then cleared, so it joins only this line.
    Lines.push_back(std::string(static_cast<size_t>(2 * FLevel), ' ') + FPending + s);
    FPending.clear();
}

void TUclTypeInfo::WriteDump(IUclDumpWriter& d) const
{
    // Base dump lines. Each derived WriteDump calls this first and then adds its own lines.
    d.WriteLine("Name: " + Name());
    d.WriteLine(std::string("Type kind: ") + kKindNames[static_cast<int>(TypeKind())]);
    d.WriteLine("Type info: " + Address(FTypeInfo));
}

void TUclTypeInfo::WriteDeclaration(IUclDumpWriter& d) const
{
    // Fallback for kinds that have no declaration writer of their own.
    d.WriteLine("// Declaration for '" + Name() + "' not supported.");
}

void TUclOrdinalTypeInfo::WriteDump(IUclDumpWriter& d) const
{
    TUclTypeInfo::WriteDump(d);
    d.WriteLine("Ordinal type: " + OrdName(FTypeInfo));
}

void TUclOrdinalRangeTypeInfo::WriteDump(IUclDumpWriter& d) const
{
    TUclOrdinalTypeInfo::WriteDump(d);
    d.WriteLine("Min value: " + std::to_string(FMin));
    d.WriteLine("Max value: " + std::to_string(FMax));
}

void TUclOrdinalRangeTypeInfo::WriteDeclaration(IUclDumpWriter& d) const
{
    // For tkChar and tkWChar, printable ASCII 32..126 is shown quoted and anything else as #n. A
    // 0..255 char range becomes "#0..#255", and 65..90 becomes "'A'..'Z'". Other kinds print plain
    // numbers.
    auto bound = [&](int64_t v) -> std::string {
        bool isChar = TypeKind() == rtl::TTypeKind::tkChar || TypeKind() == rtl::TTypeKind::tkWChar;
        if (!isChar) return std::to_string(v);
        if (v >= 32 && v <= 126) return std::string("'") + static_cast<char>(v) + "'";
        return "#" + std::to_string(v);
    };
    d.WriteLine(Name() + " = " + bound(FMin) + ".." + bound(FMax) + "; // " + OrdName(FTypeInfo));
}

// The names of an enumeration's members (a subrange's only).
static std::vector<std::string> MemberNames(const TUclEnumerationTypeInfo& t)
{
    std::vector<std::string> names;
    // Inclusive walk from MinValue to MaxValue. A subrange therefore lists only its own members,
    // and a range with Min greater than Max gives none.
    for (int64_t o = t.MinValue(); o <= t.MaxValue(); ++o) names.push_back(t.MemberText(o));
    return names;
}

void TUclEnumerationTypeInfo::WriteDump(IUclDumpWriter& d) const
{
    // Writes the range dump first, so the min and max lines come before the unit and the names.
    TUclOrdinalRangeTypeInfo::WriteDump(d);
    d.WriteLine("Unit name: " + UnitName());
    d.WriteLine("Names: (" + Joined(MemberNames(*this)) + ")");
}

void TUclEnumerationTypeInfo::WriteDeclaration(IUclDumpWriter& d) const
{
    // A subrange of another enumeration names its first and last member.
    const bool subrange = FTypeInfo->EnumBase && FTypeInfo->EnumBase != FTypeInfo;
    // A subrange is shown by its bounds. A full enumeration lists every name, for example "(cpRed,
    // cpGreen)".
    std::string body = subrange ? MemberText(MinValue()) + " .. " + MemberText(MaxValue())
                                : "(" + Joined(Names()) + ")";
    // An anonymous enumeration is written with WriteText and no newline, so an enclosing set or
    // array declaration can take it inline.
    if (Anonymous(Name())) d.WriteText(body);
    else d.WriteLine(Name() + " = " + body + "; // " + OrdName(FTypeInfo));
}

void TUclSetTypeInfo::WriteDump(IUclDumpWriter& d) const
{
    TUclOrdinalTypeInfo::WriteDump(d);
    d.WriteLine("Based on: ");
    // The base type's dump is nested one indent level deeper under "Based on:".
    d.IndentMore();
    FBase->WriteDump(d);
    d.IndentLess();
}

void TUclSetTypeInfo::WriteDeclaration(IUclDumpWriter& d) const
{
    std::string base = FBase->Name();
    if (Anonymous(base)) {
        // An anonymous enumeration base is rendered into a scratch writer. Its WriteText leaves
        // the text pending, and WriteLine("") flushes it into Lines. At level 0 the line carries
        // no indentation, so Lines.back() is the bare body.
        if (dynamic_cast<const TUclEnumerationTypeInfo*>(FBase.get())) {
            TUclStringDumpWriter inl;
            FBase->WriteDeclaration(inl);
            inl.WriteLine("");
            base = inl.Lines.back();
        } else {
            base = "???";
        }
    }
    if (Anonymous(Name())) d.WriteText("set of " + base);
    else d.WriteLine(Name() + " = set of " + base + "; // " + OrdName(FTypeInfo));
}

void TUclFloatTypeInfo::WriteDump(IUclDumpWriter& d) const
{
    TUclTypeInfo::WriteDump(d);
    d.WriteLine(std::string("Float type: ") + kFloatNames[static_cast<int>(FTypeInfo->FloatType)]);
}

void TUclFloatTypeInfo::WriteDeclaration(IUclDumpWriter& d) const
{
    // Declares the type as an alias of the float kind, for example "Real48 = type Double;".
    d.WriteLine(Name() + " = type " + std::string(kFloatNames[static_cast<int>(FTypeInfo->FloatType)]).substr(2) + ";");
}

void TUclStringTypeInfo::WriteDump(IUclDumpWriter& d) const
{
    TUclTypeInfo::WriteDump(d);
    d.WriteLine("Max length: " + std::to_string(MaxLength()));
}

void TUclStringTypeInfo::WriteDeclaration(IUclDumpWriter& d) const
{
    // A short string with its maximum length, for example "string[40]".
    const std::string body = "string[" + std::to_string(MaxLength()) + "]";
    if (Anonymous(Name())) d.WriteText(body);
    else d.WriteLine(Name() + " = " + body + ";");
}

void TUclInt64TypeInfo::WriteDump(IUclDumpWriter& d) const
{
    TUclTypeInfo::WriteDump(d);
    d.WriteLine("Min value: " + std::to_string(MinValue()));
    d.WriteLine("Max value: " + std::to_string(MaxValue()));
}

void TUclInt64TypeInfo::WriteDeclaration(IUclDumpWriter& d) const
{
    d.WriteLine(Name() + " = " + std::to_string(MinValue()) + " .. " + std::to_string(MaxValue()) + ";");
}

void TUclClassTypeInfo::WriteDump(IUclDumpWriter& d) const
{
    d.WriteLine("Name: " + Name());
    d.WriteLine("Type kind: tkClass");
    // A class wrapper may lack a type record. The class info's own address is shown instead.
    d.WriteLine("Type info: " + (FTypeInfo ? Address(FTypeInfo) : Address(&FClass)));
    d.WriteLine("Class name: " + FClass.Name());
    d.WriteLine("Parent: " + (FClass.Parent() ? FClass.Parent()->Name() : std::string()));
    d.WriteLine("Unit name: ");
    // Own properties first, then the total including inherited ones in parentheses.
    d.WriteLine("Property count: " + std::to_string(PropertyCount()) + " (" + std::to_string(TotalPropertyCount()) + ")");
    d.IndentMore();
    for (const rtl::TPropInfo* p : FClass.Properties()) {
        // Inherited properties are skipped. Only those whose declaring class is this class are
        // listed, matching PropertyCount.
        if (p->DeclaringClass() != &FClass) continue;
        d.WriteLine(p->Name() + ": " + p->PropType()->Name());
        d.IndentMore();
        WritePropAccessDump(d, TUclPropInfo(*p));
        d.IndentLess();
    }
    d.IndentLess();
}

void TUclClassTypeInfo::WriteDeclaration(IUclDumpWriter& d) const
{
    const rtl::TClassInfo* parent = FClass.Parent();
    // A parent of TObject (case ignored) or no parent leaves the parent clause out.
    if (!parent || rtl::SameText(parent->Name(), "TObject")) d.WriteLine(Name() + " = class // unit ");
    else d.WriteLine(Name() + " = class(" + parent->Name() + ") // unit ");
    // The "published" section appears only when the class declares properties of its own.
    if (PropertyCount() > 0) {
        d.WriteLine("published");
        d.IndentMore();
        for (const rtl::TPropInfo* p : FClass.Properties()) {
            if (p->DeclaringClass() != &FClass) continue;
            d.WriteLine("property " + p->Name() + ": " + p->PropType()->Name() + PropAccessDeclaration(TUclPropInfo(*p)) +
                        ";");
        }
        d.IndentLess();
    }
    d.WriteLine("end;");
}

void TUclEventTypeInfo::WriteDump(IUclDumpWriter& d) const
{
    TUclTypeInfo::WriteDump(d);
    d.WriteLine(std::string("Method kind: ") +
                (MethodKind() == rtl::TMethodKind::mkFunction ? "mkFunction" : "mkProcedure"));
    d.WriteLine("Parameter count: " + std::to_string(ParameterCount()));
    d.IndentMore();
    for (int i = 0; i < ParameterCount(); ++i) {
        // A blank line separates consecutive parameters; none is written before the first.
        if (i > 0) d.WriteLine("");
        auto p = Parameters(i);
        d.WriteLine("Name: " + p->Name());
        d.WriteLine("Type: " + p->TypeName());
        d.WriteLine("Flags: " + FlagsText(p->Flags(), kParamFlagNames));
    }
    d.IndentLess();
    // Only functions get a return-type line.
    if (MethodKind() == rtl::TMethodKind::mkFunction) d.WriteLine("Return type: " + ResultTypeName());
}

void TUclEventTypeInfo::WriteDeclaration(IUclDumpWriter& d) const
{
    using F = rtl::TParamFlag;
    const bool isFunction = MethodKind() == rtl::TMethodKind::mkFunction;
    std::string s = Name() + " = " + (isFunction ? "function" : "procedure");
    for (int i = 0; i < ParameterCount(); ++i) {
        auto p = Parameters(i);
        s += i == 0 ? "(" : "; ";
        // Only one modifier is written. var wins over const, which wins over out.
        if (p->Flags().Contains(F::pfVar)) s += "var ";
        else if (p->Flags().Contains(F::pfConst)) s += "const ";
        else if (p->Flags().Contains(F::pfOut)) s += "out ";
        s += p->Name();
        // A parameter without a type name is written bare, with no colon.
        if (!p->TypeName().empty()) {
            s += ": ";
            if (p->Flags().Contains(F::pfArray))
                s += rtl::SameText(p->TypeName(), "TVarRec") ? "array of const" : "array of " + p->TypeName();
            else
                s += p->TypeName();
        }
    }
    // A method with no parameters gets no parentheses, for example "T = procedure of object;".
    if (ParameterCount() > 0) s += ")";
    if (isFunction) s += ": " + ResultTypeName();
    d.WriteLine(s + " of object;");
}

void TUclInterfaceTypeInfo::WriteDump(IUclDumpWriter& d) const
{
    TUclTypeInfo::WriteDump(d);
    if (Flags().Contains(rtl::TIntfFlag::ifHasGuid)) d.WriteLine("GUID: " + GuidText(GUID()));
    d.WriteLine("Flags: " + FlagsText(Flags(), kIntfFlagNames));
    d.WriteLine("Unit name: " + UnitName());
    if (auto parent = Parent()) d.WriteLine("Parent: " + parent->Name());
    d.WriteLine("Property count: " + std::to_string(PropertyCount()));
}

void TUclInterfaceTypeInfo::WriteDeclaration(IUclDumpWriter& d) const
{
    const bool disp = Flags().Contains(rtl::TIntfFlag::ifDispInterface);
    std::string s = Name() + " = " + (disp ? "dispinterface" : "interface");
    auto parent = Parent();
    // The parent clause is left out for a dispinterface and for a parent of IUnknown (case
    // ignored).
    if (parent && !disp && !rtl::SameText(parent->Name(), "IUnknown")) s += "(" + parent->Name() + ")";
    d.WriteLine(s + " // unit " + UnitName());
    // The GUID line is indented inside the interface body only when the type has a GUID.
    if (Flags().Contains(rtl::TIntfFlag::ifHasGuid)) {
        d.IndentMore();
        d.WriteLine("['" + GuidText(GUID()) + "']");
        d.IndentLess();
    }
    d.WriteLine("end;");
}

void TUclDynArrayTypeInfo::WriteDump(IUclDumpWriter& d) const
{
    TUclTypeInfo::WriteDump(d);
    d.WriteLine("Element size: " + std::to_string(ElementSize()));
    auto element = ElementType();
    if (!element) {
        d.WriteLine("Element type: ???");
    } else if (Anonymous(element->Name())) {
        d.WriteLine("Element type: ");
        d.IndentMore();
        element->WriteDump(d);
        d.IndentLess();
    } else {
        d.WriteLine("Element type: " + element->Name());
    }
    d.WriteLine("Elements need clean up: " + BoolText(ElementsNeedCleanup()));
    d.WriteLine("Variant type: " + std::to_string(VarType()));
    d.WriteLine("Unit name: " + UnitName());
}

void TUclDynArrayTypeInfo::WriteDeclaration(IUclDumpWriter& d) const
{
    std::string element = "???";
    if (auto e = ElementType()) {
        element = e->Name();
        if (Anonymous(element)) {
            TUclStringDumpWriter inl;
            e->WriteDeclaration(inl);
            inl.WriteLine("");
            element = inl.Lines.back();
        }
    }
    const std::string body = "array of " + element;
    // An anonymous array type is emitted inline with WriteText, so an outer declaration can embed
    // it.
    if (Anonymous(Name())) d.WriteText(body);
    else d.WriteLine(Name() + " = " + body + "; // Unit " + UnitName());
}

} // namespace ucl
