/*
 * Keeps a process-wide registry of language grammars and answers the compiler's type questions,
 * turning literal text, Variant lists and declaration strings into values and items. The registry
 * is one vector, created on first use, plus a version counter that AddLanguageGrammar bumps.
 * GetLanguageGrammar and LanguageNames call RegisterBuiltinGrammars before they read it. The type
 * checks build on each other: AssignmentCompatible narrows VarTypesCompatible, which asks
 * ClassTypesCompatible about class pairs. DeclarationToVariable reads its return and parameter
 * types through TypeNameToVarType and its default values through LiteralToVariant.
 */
#include "script/qs_itools.h"

#include <cmath>
#include <memory>

#include "platform/rtl/Strings.h"
#include "script/qs_iconst.h"
#include "script/qs_iilparser.h"
#include "script/qs_iparser.h"

namespace qs {

namespace {

struct TLanguage {
    std::string Name;
    std::string Grammar;
};

// A function-local static is constructed on its first call, so grammars can be added from any
// file's start-up code without depending on the order in which static objects are initialised.
std::vector<TLanguage>& Registry()
{
    static std::vector<TLanguage> registry;
    return registry;
}

// Unsigned, so after many registrations it wraps around instead of overflowing.
unsigned gRegistryVersion = 0;

} // namespace

void AddLanguageGrammar(const std::string& Name, const std::string& Grammar)
{
    // Bumped before the search, so both a replaced grammar and an appended one change the version.
    ++gRegistryVersion;
    for (TLanguage& l : Registry())
        if (rtl::AnsiSameText(l.Name, Name)) {
            l.Grammar = Grammar;
            return;
        }
    Registry().push_back({Name, Grammar});
}

const std::string& GetLanguageGrammar(const std::string& Name)
{
    // The reference points into the registry's vector and stays valid only until a later
    // AddLanguageGrammar appends a new language.
    RegisterBuiltinGrammars();
    for (const TLanguage& l : Registry())
        if (rtl::AnsiSameText(l.Name, Name)) return l.Grammar;
    throw rtl::Exception(rtl::Format(SLangNotFound(), Name));
}

std::vector<std::string> LanguageNames()
{
    RegisterBuiltinGrammars();
    std::vector<std::string> r;
    for (const TLanguage& l : Registry()) r.push_back(l.Name);
    return r;
}

unsigned LanguageRegistryVersion() { return gRegistryVersion; }

TqsVarType TypeNameToVarType(const std::string& TypeName, const TqsScript* Script)
{
    TqsCustomVariable* item = Script ? Script->Find(TypeName) : nullptr;
    // A name the script does not find, and any name when Script is null, gives fvtClass.
    return item ? item->Typ() : fvtClass;
}

bool ClassTypesCompatible(const std::string& ClassName1, const std::string& ClassName2, const TqsScript* Script)
{
    if (!Script) return false;
    TqsClassVariable* c1 = Script->FindClass(ClassName1);
    TqsClassVariable* c2 = Script->FindClass(ClassName2);
    if (!c1 || !c2) return false;
    // Walk the script-level ancestry of c2 (as registered), then the host's.
    for (TqsClassVariable* c = c2; c; c = c->Ancestor().empty() ? nullptr : Script->FindClass(c->Ancestor())) {
        if (c == c1) return true;
        // A class naming itself as its ancestor would make FindClass return the same class
        // forever, so the walk stops there.
        if (c->Ancestor().empty() || rtl::AnsiSameText(c->Ancestor(), c->Name())) break;
    }
    // If the script's names give no match, both classes need host class references, and c2's must
    // derive from c1's. For example, c1 TControl with c2 TButton passes, but the reverse does not.
    return c1->ClassRef() && c2->ClassRef() && c2->ClassRef()->InheritsFrom(*c1->ClassRef());
}

bool VarTypesCompatible(TqsVarType Type1, const std::string& TypeName1, TqsVarType Type2,
                        const std::string& TypeName2, const TqsScript* Script)
{
    // The check is one-sided. fvtInt accepts fvtEnum and fvtFloat, fvtEnum accepts fvtInt, but
    // fvtBool accepts only fvtBool or fvtVariant. Two enums must have the same type name, ignoring
    // case.
    switch (Type1) {
    case fvtInt: return Type2 == fvtInt || Type2 == fvtFloat || Type2 == fvtVariant || Type2 == fvtEnum;
    case fvtBool: return Type2 == fvtBool || Type2 == fvtVariant;
    case fvtFloat: return Type2 == fvtInt || Type2 == fvtFloat || Type2 == fvtVariant;
    case fvtChar:
    case fvtString: return Type2 == fvtChar || Type2 == fvtString || Type2 == fvtVariant;
    case fvtClass:
        return Type2 == fvtVariant || (Type2 == fvtClass && ClassTypesCompatible(TypeName1, TypeName2, Script));
    case fvtArray: return Type2 == fvtArray || Type2 == fvtVariant;
    case fvtVariant: return true;
    case fvtEnum:
        return Type2 == fvtInt || Type2 == fvtVariant ||
               (Type2 == fvtEnum && rtl::AnsiSameText(TypeName1, TypeName2));
    // fvtConstructor matches nothing, not even fvtVariant.
    case fvtConstructor: return false;
    }
    return false;
}

bool AssignmentCompatible(const TqsCustomVariable* Var1, const TqsCustomVariable* Var2, const TqsScript* Script)
{
    // Int first with Float second is refused here, although VarTypesCompatible allows it. Float
    // first with Int second still passes.
    if (Var1->Typ() == fvtInt && Var2->Typ() == fvtFloat) return false;
    return VarTypesCompatible(Var1->Typ(), Var1->TypeName(), Var2->Typ(), Var2->TypeName(), Script);
}

std::string qsShortMessage(const std::string& message)
{
    constexpr size_t kMaxMessage = 4096;
    if (message.size() <= kMaxMessage) return message;
    size_t end = kMaxMessage;
    while (end > 0 && (static_cast<unsigned char>(message[end]) & 0xC0) == 0x80) --end;
    return message.substr(0, end) + "...";
}

Variant LiteralToVariant(const std::string& Text)
{
    if (Text.empty()) return Variant::Null();
    // The first and last characters are dropped without checking the last one; doubled quotes
    // inside stay doubled. For example, "'abc'" gives "abc".
    if (Text[0] == '\'') return Variant(Text.size() >= 2 ? Text.substr(1, Text.size() - 2) : std::string());
    int64_t i = 0;
    if (rtl::TryStrToInt64(Text, i)) {
        // For example, "42" gives an int32, while "3000000000" is out of the 32-bit range and
        // gives a 64-bit integer.
        if (i > 2147483647LL || i < -2147483648LL) return Variant(static_cast<long long>(i));
        return Variant(static_cast<int32_t>(i));
    }
    long double f = 0;
    if (rtl::TryStrToFloat(Text, f)) {
        rtl::CheckFloatTextRange(Text, f);
        // Beyond even the wide float a literal is read into: digits never
        // stand for infinity.
        if (!std::isfinite(f)) throw rtl::EConvertError("'" + Text + "' is not a valid floating point value");
        return Variant(static_cast<double>(f));
    }
    throw rtl::EConvertError("'" + Text + "' is not a valid floating point value");
}

namespace {

std::string Cut255(const std::string& s)
{
    // At most 255 characters (code points, the text being UTF-8).
    size_t i = 0;
    int n = 0;
    // The cut counts code points but returns a byte prefix: 300 two-byte characters give 255
    // characters, which is 510 bytes.
    while (i < s.size() && n < 255) {
        rtl::NextUTF8(s, i);
        ++n;
    }
    return s.substr(0, i);
}

} // namespace

std::vector<rtl::TFormatArg> VariantToOpenArray(const Variant& Values)
{
    std::vector<rtl::TFormatArg> r;
    if (!Values.IsArray()) {
        // A single value stands for a one-element list.
        if (Values.IsEmpty() || Values.IsNull()) return r;
        // A non-empty single value is wrapped in a one-element array and goes through the array
        // path below.
        return VariantToOpenArray(rtl::VarArrayOf({Values}));
    }
    int32_t lo = Values.LowBound(1), hi = Values.HighBound(1);
    for (int32_t i = lo; i <= hi; ++i) {
        Variant e = Values.GetElement({i});
        // Only the first dimension is read. Currency and Date values become floats, and any type
        // not listed here, including Null elements, becomes 0.
        switch (e.VarType() & rtl::varTypeMask) {
        case rtl::varSmallint: case rtl::varInteger: case rtl::varShortInt: case rtl::varByte:
        case rtl::varWord: case rtl::varLongWord:
            r.emplace_back(static_cast<long long>(e.AsInt64()));
            break;
        case rtl::varInt64: r.emplace_back(static_cast<long long>(e.AsInt64())); break;
        case rtl::varSingle: case rtl::varDouble: case rtl::varCurrency: case rtl::varDate:
            r.emplace_back(e.AsExtended());
            break;
        case rtl::varOleStr: case rtl::varString: r.emplace_back(Cut255(e.AsString())); break;
        case rtl::varUString: r.emplace_back(e.AsString()); break;
        case rtl::varBoolean: r.emplace_back(e.AsBoolean()); break;
        default: r.emplace_back(0); break;
        }
    }
    return r;
}

TqsCustomVariable* DeclarationToVariable(const std::string& Syntax, const TqsScript* Script)
{
    TqsParser p;
    if (Script && Script->ExtendedCharset())
        for (int c = 128; c < 256; ++c) p.IdentifierCharset().set(static_cast<size_t>(c));
    p.SetText(Syntax);
    std::string kind = p.GetWord();
    bool macro = false;
    // For example, "macrofunction" sets macro and leaves "function" as the kind.
    if (rtl::StartsText("macro", kind)) {
        macro = true;
        kind = kind.substr(5);
    }
    std::string name = p.GetIdent();
    std::string typeName;
    if (rtl::SameText(kind, "function")) {
        // Only a function has a return type. It is read after the last ':' of the whole
        // declaration, so in "function Copy(s: String; from, count: Integer): String" it is the
        // final "String".
        size_t colon = Syntax.rfind(':');
        if (colon != std::string::npos) {
            TqsParser t;
            t.SetText(Syntax.substr(colon + 1));
            typeName = t.GetIdent();
        }
    }
    // The unique_ptr frees the item if LiteralToVariant throws EConvertError on a bad default;
    // release hands ownership to the caller only on success.
    auto item = std::make_unique<TqsCustomVariable>(name, TypeNameToVarType(typeName, Script), typeName);
    item->SetIsMacro(macro);

    p.SkipSpaces();
    if (p.GetChar() == "(") {
        for (;;) {
            p.SkipSpaces();
            // Every optional token is read by saving the position, reading one character and
            // restoring the position when it is not the one expected.
            int save = p.Position();
            if (p.GetChar() == ")") break;
            p.SetPosition(save);
            bool byRef = false;
            int wordPos = p.Position();
            std::string w = p.GetWord();
            // "var" marks the group as by-reference; "const" is consumed and changes nothing.
            if (rtl::SameText(w, "var")) byRef = true;
            else if (rtl::SameText(w, "const")) {
            } else p.SetPosition(wordPos);
            std::vector<std::string> names;
            for (;;) {
                std::string n = p.GetIdent();
                if (n.empty()) break;
                names.push_back(n);
                p.SkipSpaces();
                int s2 = p.Position();
                if (p.GetChar() != ",") {
                    p.SetPosition(s2);
                    break;
                }
            }
            if (names.empty()) break;  // malformed: stop reading parameters
            p.SkipSpaces();
            std::string pType;
            int s3 = p.Position();
            if (p.GetChar() == ":") pType = p.GetIdent();
            else p.SetPosition(s3);
            Variant def = Variant::Null();
            p.SkipSpaces();
            int s4 = p.Position();
            if (p.GetChar() == "=") {
                // A default is a number, a string or a minus sign followed by digits. Otherwise it
                // is an identifier found in the script, such as a constant, whose value is taken;
                // an unknown identifier leaves no default.
                std::string t = p.GetNumber();
                if (t.empty()) t = p.GetString();
                if (t.empty()) {
                    p.SkipSpaces();
                    int s5 = p.Position();
                    if (p.GetChar() == "-") {
                        std::string n = p.GetNumber();
                        if (!n.empty()) t = "-" + n;
                        else p.SetPosition(s5);
                    } else {
                        p.SetPosition(s5);
                    }
                }
                if (!t.empty()) {
                    def = LiteralToVariant(t);
                } else {
                    std::string id = p.GetIdent();
                    TqsCustomVariable* v = Script && !id.empty() ? Script->Find(id) : nullptr;
                    if (v) def = v->GetValue();
                }
            } else {
                p.SetPosition(s4);
            }
            TqsVarType t = TypeNameToVarType(pType, Script);
            for (size_t i = 0; i < names.size(); ++i) {
                bool last = i + 1 == names.size();
                // Only the last name of a group gets the default: in "a, b: Integer = 0", b has it
                // and a has none. A default whose value is Null counts as none.
                bool hasDef = last && !def.IsNull();
                auto* param = new TqsParamItem(names[i], t, pType, hasDef, byRef);
                if (hasDef) param->SetDefValue(def);
                item->Add(param);
            }
            p.SkipSpaces();
            int s6 = p.Position();
            std::string sep = p.GetChar();
            // ";" starts the next group and ")" ends the list. Any other character is left unread
            // and also ends the list.
            if (sep == ";") continue;
            if (sep != ")") p.SetPosition(s6);
            break;
        }
    }
    return item.release();
}

TqsPoint PositionTextToPoint(const std::string& Text)
{
    TqsPoint pt;
    if (Text.empty()) return pt;
    size_t colon = Text.find(':');
    if (colon == std::string::npos) return pt;
    // The line comes before the colon: "12:5" gives Y 12 and X 5. A part that is not a number
    // gives 0, and text without a colon gives (0, 0).
    pt.Y = rtl::StrToIntDef(Text.substr(0, colon), 0);
    pt.X = rtl::StrToIntDef(Text.substr(colon + 1), 0);
    return pt;
}

} // namespace qs
