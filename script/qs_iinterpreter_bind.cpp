// Class descriptors, their members and the call-handler conventions through
// which scripts reach host objects.
#include <algorithm>
#include <cstdio>
#include <functional>
#include <utility>

#include "platform/rtl/HeldObjects.h"
#include "platform/rtl/ScopeGuard.h"
#include "platform/rtl/Strings.h"
#include "script/qs_iconst.h"
#include "script/qs_iexpression.h"
#include "script/qs_iinterpreter.h"
#include "script/qs_isysrtti.h"
#include "script/qs_itools.h"

namespace qs {

namespace {

rtl::TObject* InstanceOf(const Variant& v)
{
    if (v.IsNull() || v.IsEmpty()) return nullptr;
    try {
        return v.AsObject();
    } catch (const rtl::Exception&) {
        return nullptr;
    }
}

// A published property's text counts in the value budget for as long as
// the object holds it, as the texts of lists and items do: a text that
// would take the values held past the budget is refused before it is
// stored.
void SetPublishedText(const rtl::TPropInfo* p, rtl::TObject* instance, const std::string& text)
{
    // Only growth beyond the size already charged for this property is checked against the budget.
    // For example, with 10 held, a 25-character text checks 15 and a 5-character text checks
    // nothing. The check comes before the store, so a refused text is never written, and the
    // charge is updated to the new size only after the store succeeds.
    const std::size_t held = rtl::ChargedHeldPart(instance, p->Name());
    if (text.size() > held) qsCheckValueBudget(text.size() - held);
    p->SetStr(instance, text);
    rtl::ChargeHeldPart(instance, p->Name(), text.size());
}

} // namespace

// Resolves the object from FParentValue first. A member reached through a class item with no value
// gives nullptr, so class-level calls such as constructors run without an instance. Otherwise a
// missing object raises SNoObject with the member's name.
rtl::TObject* TqsCustomHelper::Instance() const
{
    rtl::TObject* instance = InstanceOf(FParentValue);
    if (instance || !FParentRef) return instance;
    const bool noValue = FParentValue.IsNull() || FParentValue.IsEmpty();
    if (noValue && dynamic_cast<TqsClassVariable*>(FParentRef)) return nullptr;
    // Free on nil does nothing, as it does in the host language.
    const bool nil = noValue || (FParentValue.IsNumeric() && FParentValue.AsInt64() == 0);
    if (nil && FUppercaseName == "FREE") return nullptr;
    throw rtl::Exception(rtl::Format(SNoObject(), FName));
}

// A null instance or a null cls skips the inheritance check, so callers still have to handle a
// nullptr result.
rtl::TObject* TqsCustomHelper::InstanceOfClass(const rtl::TClassInfo* cls) const
{
    rtl::TObject* instance = Instance();
    if (instance && cls && !instance->InheritsFrom(*cls))
        throw rtl::EInvalidCast("Invalid class typecast: " + FName + " of " + cls->Name() + " called on " +
                                instance->ClassName());
    return instance;
}

// --- property -------------------------------------------------------------------------

TqsPropertyHelper::TqsPropertyHelper(const std::string& AName, TqsVarType ATyp, const std::string& ATypeName,
                                     const rtl::TClassInfo* AClass)
    : TqsCustomHelper(AName, ATyp, ATypeName), FClassRef(AClass)
{
}

// Published properties are read through RTTI by type kind. Other properties go to OnGetValue, or
// to OnGetValueNew only when OnGetValue is unset. Whatever the path, a bool-typed property is
// normalised at the end.
Variant TqsPropertyHelper::GetValue()
{
    using rtl::TTypeKind;
    Variant result = Variant::Null();
    rtl::TObject* instance = Instance();
    if (FIsPublished && instance) {
        if (const rtl::TPropInfo* p = rtl::GetPropInfo(instance, FName)) {
            switch (p->Kind()) {
            case TTypeKind::tkInteger: case TTypeKind::tkEnumeration: case TTypeKind::tkSet:
                // Integer, enumeration and set ordinals are all narrowed to 32 bits. Only tkInt64
                // keeps the full 64-bit value.
                result = Variant(static_cast<int32_t>(p->GetOrd(instance)));
                break;
            case TTypeKind::tkInt64: result = Variant(static_cast<long long>(p->GetOrd(instance))); break;
            case TTypeKind::tkClass: result = Variant::FromObject(p->GetObject(instance)); break;
            case TTypeKind::tkChar: case TTypeKind::tkWChar: {
                std::string s;
                // A character property is read as its code point and returned as a one-character
                // UTF-8 text.
                rtl::AppendUTF8(s, static_cast<char32_t>(p->GetOrd(instance)));
                result = Variant(s);
                break;
            }
            case TTypeKind::tkFloat: result = Variant(static_cast<double>(p->GetFloat(instance))); break;
            case TTypeKind::tkString: case TTypeKind::tkLString:
                result = Variant::AnsiString(p->GetStr(instance));
                break;
            case TTypeKind::tkWString: case TTypeKind::tkUString: result = Variant::UString(p->GetStr(instance)); break;
            case TTypeKind::tkVariant: result = p->GetVariant(instance); break;
            // Any other kind, such as a method, leaves the result Null.
            default: break;
            }
        }
    } else if (const auto handler = OnGetValue) {
        result = handler(InstanceOfClass(FClassRef), FClassRef, FUppercaseName);
    } else if (const auto handler = OnGetValueNew) {
        result = handler(InstanceOfClass(FClassRef), FClassRef, FUppercaseName, this);
    }
    // A Boolean result passes through unchanged, and Null becomes false. Anything else is true
    // unless it equals 0, so 5 gives true and 0 gives false.
    if (FTyp == fvtBool) {
        bool b = false;
        if (result.IsBoolean()) b = result.AsBoolean();
        else if (!result.IsNull()) b = !(result == Variant(0));
        result = Variant(b);
    }
    return result;
}

// Writes to a read-only member are dropped silently, with no error. For a published property, a
// missing instance, a missing property or an unwritable property is also ignored silently.
void TqsPropertyHelper::SetValue(const Variant& value)
{
    if (FIsReadOnly) return;
    rtl::TObject* instance = Instance();
    if (FIsPublished) {
        if (!instance) return;
        const rtl::TPropInfo* p = rtl::GetPropInfo(instance, FName);
        if (!p || !p->IsWritable()) return;
        // Without OnStorePublished the value is stored at once. With it, the handler gets the
        // instance, the value and a callback that performs the store, so the handler decides
        // whether and when the store happens.
        if (!OnStorePublished) return StorePublished(instance, p, value);
        if (const auto handler = OnStorePublished) handler(instance, value, [&] { StorePublished(instance, p, value); });
    } else if (const auto handler = OnSetValue) {
        handler(InstanceOfClass(FClassRef), FClassRef, FUppercaseName, value);
    } else if (const auto handler = OnSetValueNew) {
        handler(InstanceOfClass(FClassRef), FClassRef, FUppercaseName, value, this);
    }
}

void TqsPropertyHelper::StorePublished(rtl::TObject* instance, const rtl::TPropInfo* p, const Variant& value)
{
    using rtl::TTypeKind;
    switch (p->Kind()) {
    case TTypeKind::tkInteger: case TTypeKind::tkEnumeration: case TTypeKind::tkSet: case TTypeKind::tkInt64:
        // For a bool-typed member, only a value equal to true writes 1. Every other value,
        // including any nonzero number, writes 0.
        if (FTyp == fvtBool) p->SetOrd(instance, value == Variant(true) ? 1 : 0);
        else if (p->Kind() == TTypeKind::tkInt64) p->SetOrd(instance, value.AsInt64());
        else p->SetOrd(instance, value.AsInteger());
        break;
    // The value must convert to an object; AsObject decides what happens with a non-object value.
    case TTypeKind::tkClass: p->SetObject(instance, value.AsObject()); break;
    case TTypeKind::tkChar: case TTypeKind::tkWChar: {
        std::string s = rtl::VarToStr(value);
        size_t i = 0;
        // Only the first code point of the text is stored, and an empty text stores 0.
        p->SetOrd(instance, s.empty() ? 0 : static_cast<int64_t>(rtl::NextUTF8(s, i)));
        break;
    }
    case TTypeKind::tkFloat: p->SetFloat(instance, value.AsExtended()); break;
    case TTypeKind::tkString: case TTypeKind::tkLString: case TTypeKind::tkWString: case TTypeKind::tkUString:
        // Every string kind goes through SetPublishedText, so these stores are counted in the
        // value budget.
        SetPublishedText(p, instance, rtl::VarToStr(value));
        break;
    case TTypeKind::tkVariant: p->SetVariant(instance, value); break;
    default: break;
    }
}

// --- method ----------------------------------------------------------------------------------

TqsMethodHelper::TqsMethodHelper(const std::string& Syntax, TqsScript* Script)
    : TqsCustomHelper("", fvtVariant, ""), FSyntax(Syntax)
{
    // The declaration is parsed into a temporary variable, and its name, type and macro flag are
    // copied. Its parameter items are then taken over by swapping, so the temporary owns none of
    // them when unique_ptr deletes it.
    std::unique_ptr<TqsCustomVariable> decl(DeclarationToVariable(Syntax, Script));
    SetName(decl->Name());
    FTyp = decl->Typ();
    FTypeName = decl->TypeName();
    FIsMacro = decl->IsMacro();
    TqsItemList params;
    decl->SwapItems(params);
    SwapItems(params);
    // Methods start read-only. AddIndexProperty overrides this flag with its AReadOnly argument.
    FIsReadOnly = true;
    FProgram = Script;
    // FVarArray has one cell per parameter, indexed 0 to Count()-1, and is reused on every OnCall
    // call. A method with no parameters gets no array.
    if (Count() > 0) FVarArray = rtl::VarArrayCreate({0, Count() - 1}, rtl::varVariant);
}

Variant TqsMethodHelper::GetParam(int Index)
{
    // Index Count() is one past the last parameter and yields the value being assigned to an index
    // property. This is how an OnCallNew handler reads the setter's value.
    if (Index == Count()) return FSetValue;
    if (Index < 0 || Index > Count()) return Variant::Null();
    return Params(Index)->GetValue();
}

void TqsMethodHelper::SetParam(int Index, const Variant& Value)
{
    // Out-of-range indexes, including Count(), are ignored, so the pending set value cannot be
    // changed here.
    if (Index >= 0 && Index < Count()) Params(Index)->SetValue(Value);
}

const rtl::TClassInfo* TqsMethodHelper::ConstructedClass() const
{
    // When the method is reached through a class item, that item's class is the one being
    // constructed. Otherwise the method's own class is used.
    if (auto* c = dynamic_cast<TqsClassVariable*>(FParentRef)) return c->ClassRef();
    return FClassRef;
}

Variant TqsMethodHelper::GetValue()
{
    rtl::TObject* instance = InstanceOfClass(FClassRef);
    std::string name = FUppercaseName;
    // An index method reports reads as NAME.GET and writes as NAME.SET, so a single handler can
    // serve both directions.
    if (FIndexMethod) name += ".GET";
    if (OnCall) {
        // The arguments are handed over in FVarArray, emptied after the call.
        auto release = rtl::OnScopeExitCallingOut([this] {
            // The guard empties every cell even when the handler throws, so the array never keeps
            // the arguments alive after the call.
            for (int i = 0; i < Count(); ++i) FVarArray.SetElement({i}, Variant());
        });
        for (int i = 0; i < Count(); ++i) FVarArray.SetElement({i}, Params(i)->GetValue());
        // The handler is invoked through a copy of OnCall, so the call keeps running even if
        // OnCall is reassigned during it.
        Variant r = std::function(OnCall)(instance, FClassRef, name, FVarArray);
        // After the call, var parameters receive whatever the handler left in their cells, so a
        // host handler can return values through them.
        for (int i = 0; i < Count(); ++i)
            if (Params(i)->IsVarParam()) Params(i)->SetValue(FVarArray.GetElement({i}));
        return r;
    }
    if (OnCallNew) return std::function(OnCallNew)(instance, FClassRef, name, this);
    // A method with neither handler returns 0.
    return Variant(0);
}

void TqsMethodHelper::SetValue(const Variant& value)
{
    // Only index methods accept assignment. Writes to any other method are dropped silently.
    if (!FIndexMethod) return;
    rtl::TObject* instance = InstanceOfClass(FClassRef);
    std::string name = FUppercaseName + ".SET";
    if (OnCall) {
        // An OnCall handler gets Count()+1 cells with the assigned value in the last one. For
        // example, with two index parameters, cells 0 and 1 hold the indexes and cell 2 holds the
        // value.
        Variant arr = rtl::VarArrayCreate({0, Count()}, rtl::varVariant);
        for (int i = 0; i < Count(); ++i) arr.SetElement({i}, Params(i)->GetValue());
        arr.SetElement({Count()}, value);
        if (const auto handler = OnCall) handler(instance, FClassRef, name, arr);
    } else if (OnCallNew) {
        // FSetValue is visible through GetParam(Count()) only while the handler runs. It is reset
        // to Null on both the normal path and the exception path.
        FSetValue = value;
        try {
            if (const auto handler = OnCallNew) handler(instance, FClassRef, name, this);
        } catch (...) {
            FSetValue = Variant::Null();
            throw;
        }
        FSetValue = Variant::Null();
    }
}

// --- component and event members -------------------------------------------------------------

// The component's handle is taken now: once the component is freed it
// reads back as nil, where the pointer would dangle.
TqsComponentHelper::TqsComponentHelper(rtl::TComponent* AComponent)
    : TqsCustomHelper(AComponent->Name(), fvtClass, AComponent->ClassName()),
      FComponent(Variant::FromObject(AComponent))
{
}

rtl::TComponent* TqsComponentHelper::Component() const
{
    // Returns nullptr when the held object is not a component. This includes the nil the handle
    // reads as once the component has been freed.
    return dynamic_cast<rtl::TComponent*>(FComponent.AsObject());
}

Variant TqsComponentHelper::GetValue() { return FComponent; }

TqsEventHelper::TqsEventHelper(const std::string& AName, const rtl::TClassInfo* AClass, TqsEventClass AEvent)
    : TqsCustomHelper(AName, fvtString, ""), FClassRef(AClass), FEvent(AEvent)
{
}

void TqsEventHelper::SetValue(const Variant& value)
{
    // Without an instance the assignment does nothing, including the detach case.
    rtl::TObject* instance = Instance();
    if (!instance) return;
    const rtl::TPropInfo* prop = rtl::GetPropInfo(instance, FName);
    std::string s = rtl::VarToStr(value);
    // 0, nil and an empty name detach the handler.
    if (s == "0" || s.empty()) {
        if (prop) prop->ClearEvent(instance);
        return;
    }
    // The text must name a procedure of the program, otherwise SEventError is raised. This check
    // happens before the property is looked up, so a bad name raises even when the class has no
    // such event property.
    auto* proc = FProgram ? dynamic_cast<TqsProcVariable*>(FProgram->Find(s)) : nullptr;
    if (!proc) throw rtl::Exception(SEventError());
    // A missing event property or a missing adapter factory leaves the event unchanged, with no
    // error.
    if (!prop || !FEvent) return;
    // The factory builds the adapter for this instance and procedure. The adapter is added to the
    // program under an empty name before being attached to the property.
    TqsCustomEvent* adapter = FEvent(instance, proc);
    FProgram->Add("", adapter);
    adapter->Attach(prop);
}

// FAlive is a shared token pointing back at this adapter. Closures keep only weak references to
// it, so they can tell when the adapter is gone.
TqsCustomEvent::TqsCustomEvent(rtl::TObject* AObject, TqsProcVariable* AHandler)
    : FAlive(std::make_shared<TqsCustomEvent*>(this)), FHandler(AHandler), FInstance(AObject)
{
}

// Nulling the token covers closures that already hold a locked copy. Once the last shared
// reference goes, later locks fail as well.
TqsCustomEvent::~TqsCustomEvent() { *FAlive = nullptr; }

void TqsCustomEvent::CallHandler(std::vector<Variant>& args)
{
    // A handler that is already executing is not re-entered, so an event raised from inside its
    // own handler is dropped.
    if (!FHandler || FHandler->Executing()) return;
    // The handler's caller count stays raised for the whole call and is restored when this scope
    // ends.
    rtl::TCountOnExit calling(FHandler->Callers());
    // Arguments are matched by position up to the shorter list. For example, a one-parameter
    // handler given three arguments receives only the first.
    int n = std::min<int>(FHandler->Count(), static_cast<int>(args.size()));
    for (int i = 0; i < n; ++i) FHandler->Params(i)->SetValue(args[static_cast<size_t>(i)]);
    FHandler->GetValue();
    // Var parameters are copied back into args, so the event source can read changes the handler
    // made.
    for (int i = 0; i < n; ++i)
        if (FHandler->Params(i)->IsVarParam()) args[static_cast<size_t>(i)] = FHandler->Params(i)->GetValue();
}

void TqsNotifyEvent::Attach(const rtl::TPropInfo* Prop)
{
    std::weak_ptr<TqsCustomEvent*> alive = FAlive;
    Prop->SetEvent<rtl::TNotifyEvent>(FInstance, [alive](rtl::TObject* sender) {
        auto token = alive.lock();
        // An expired token means the adapter was freed, and a nulled token means it is being
        // destroyed. In either case the event is ignored.
        if (!token || !*token) return;
        auto* self = static_cast<TqsNotifyEvent*>(*token);
        std::vector<Variant> args{Variant::FromObject(sender)};
        self->CallHandler(args);
    });
}

// --- indexers -------------------------------------------------------------------------------------

TqsArrayHelper::TqsArrayHelper(const std::string& AName, int DimCount, TqsVarType ATyp, const std::string& ATypeName)
    : TqsCustomHelper(AName, ATyp, ATypeName)
{
    // A DimCount of -1 builds three integer index parameters, the last two created with the fourth
    // constructor flag set. Any other count builds that many parameters with the flag clear.
    if (DimCount == -1) {
        Add(new TqsParamItem("", fvtInt, "", false, false));
        Add(new TqsParamItem("", fvtInt, "", true, false));
        Add(new TqsParamItem("", fvtInt, "", true, false));
    } else {
        for (int i = 0; i < DimCount; ++i) Add(new TqsParamItem("", fvtInt, "", false, false));
    }
}

namespace {

void SetCharOfText(Variant& text, int32_t index, const Variant& value)
{
    // A non-text value is first replaced by its text form, so a character can be written into it.
    if (!text.IsString()) text = Variant(rtl::VarToStr(text));
    qsSetCharAt(text, index, value);
}

std::vector<int32_t> Indexes(TqsCustomVariable* helper, int dims)
{
    std::vector<int32_t> idx;
    // Reads at most dims indexes and never more than the helper has parameters. For example, dims
    // 2 with three parameters reads only the first two.
    for (int i = 0; i < dims && i < helper->Count(); ++i) idx.push_back(helper->Params(i)->GetValue().AsInteger());
    return idx;
}

} // namespace

Variant TqsArrayHelper::GetValue()
{
    // The parent's storage is preferred when it holds an array. Otherwise the array copy handed to
    // the helper is used, and if neither is an array the read raises.
    Variant* arr = FParentRef ? FParentRef->Storage() : nullptr;
    const Variant* src = arr && arr->IsArray() ? arr : (FParentValue.IsArray() ? &FParentValue : nullptr);
    if (!src) throw rtl::EVariantInvalidOpError("Invalid variant operation");
    int dims = src->DimCount();
    // Only arrays of one to three dimensions are indexed. Any other dimension count reads as Null.
    if (dims < 1 || dims > 3) return Variant::Null();
    return src->GetElement(Indexes(this, dims));
}

void TqsArrayHelper::SetValue(const Variant& value)
{
    Variant* arr = FParentRef ? FParentRef->Storage() : nullptr;
    if (!arr || !arr->IsArray()) {
        // An index written into a value that is no array is refused as its
        // read is; an element of a temporary array has nowhere to go.
        if (arr || !FParentValue.IsArray()) throw rtl::EVariantInvalidOpError("Invalid variant operation");
        return;
    }
    int dims = arr->DimCount();
    // Writes to arrays with a dimension count outside 1 to 3 are ignored.
    if (dims < 1 || dims > 3) return;
    // The copy of the array this helper was handed shares its cells: let
    // it go, so the cell is written in place rather than in a copy.
    FParentValue = Variant::Null();
    arr->SetElement(Indexes(this, dims), value);
}

// The element is taken out of its array while it changes, so that a text
// it holds is not shared and is changed where it is; a change that fails
// puts it back as it was.
void TqsArrayHelper::ChangeElement(const std::function<void(Variant&)>& change)
{
    Variant* arr = FParentRef ? FParentRef->Storage() : nullptr;
    if (!arr || !arr->IsArray()) throw rtl::EVariantInvalidOpError("Invalid variant operation");
    const int dims = arr->DimCount();
    // With an unsupported dimension count the change is never called.
    if (dims < 1 || dims > 3) return;
    FParentValue = Variant::Null();
    const std::vector<int32_t> at = Indexes(this, dims);
    Variant element = arr->GetElement(at);
    // Emptying the cell leaves the local element as the only holder of its value while change
    // runs.
    arr->SetElement(at, Variant());
    try {
        change(element);
    } catch (...) {
        arr->SetElement(at, element);
        throw;
    }
    arr->SetElement(at, element);
}

Variant TqsElementHelper::GetValue()
{
    // An array parent is indexed like any array. Otherwise the parent is read as text and the
    // first parameter selects the character.
    if (FParentValue.IsArray()) return TqsArrayHelper::GetValue();
    const Variant text = FParentValue.IsString() ? FParentValue : Variant(rtl::VarToStr(FParentValue));
    return qsCharAt(text, Params(0)->GetValue().AsInteger());
}

void TqsElementHelper::SetValue(const Variant& value)
{
    // A write requires the parent to be an array helper, so that the element can be changed in
    // place inside its array.
    auto* cells = dynamic_cast<TqsArrayHelper*>(FParentRef);
    if (!cells) throw rtl::EVariantInvalidOpError("Invalid variant operation");
    FParentValue = Variant::Null();
    cells->ChangeElement([&](Variant& element) {
        const int dims = element.DimCount();
        // A non-array element has one character replaced. A nested array of one to three
        // dimensions has a cell written, and any other dimension count is left unchanged.
        if (!element.IsArray()) SetCharOfText(element, Params(0)->GetValue().AsInteger(), value);
        else if (dims >= 1 && dims <= 3) element.SetElement(Indexes(this, dims), value);
    });
}

TqsStringHelper::TqsStringHelper() : TqsCustomHelper("__StringHelper", fvtChar, "")
{
    // The single integer parameter is the character index.
    Add(new TqsParamItem("", fvtInt, "", false, false));
}

Variant TqsStringHelper::GetValue()
{
    // A non-text parent is converted to its text before the character is taken.
    const Variant text = FParentValue.IsString() ? FParentValue : Variant(rtl::VarToStr(FParentValue));
    return qsCharAt(text, Params(0)->GetValue().AsInteger());
}

// The text of a variable (or of a var parameter bound to one) and of an
// array element is changed where it is stored, once the copy handed to
// this helper has let go of it; a member that takes writes (a property,
// an indexed property) is given the changed text.  A place that takes no
// writes refuses the write rather than dropping it.
void TqsStringHelper::SetValue(const Variant& value)
{
    const int32_t index = Params(0)->GetValue().AsInteger();
    // Storage is written directly only when the parent is writable and its value does not come
    // from OnGetVarValue.
    Variant* stored = FParentRef && !FParentRef->IsReadOnly() && !FParentRef->OnGetVarValue ? FParentRef->Storage() : nullptr;
    // The two texts share one buffer only when the helper's copy came straight from this storage.
    // This check is what makes the in-place write reach the real variable.
    if (stored && stored->IsString() && FParentValue.IsString() && &stored->TextRef() == &FParentValue.TextRef()) {
        // The copy is dropped first, so the stored text is no longer shared when the character is
        // set.
        FParentValue = Variant::Null();
        qsSetCharAt(*stored, index, value);
        return;
    }
    if (auto* cells = dynamic_cast<TqsArrayHelper*>(FParentRef)) {
        FParentValue = Variant::Null();
        cells->ChangeElement([&](Variant& text) { SetCharOfText(text, index, value); });
        return;
    }
    // A missing parent, or a read-only parent member, cannot receive the changed text and raises
    // SLeftCantAssigned.
    if (!FParentRef || (FParentRef->IsReadOnly() && dynamic_cast<TqsCustomHelper*>(FParentRef)))
        throw rtl::Exception(SLeftCantAssigned());
    // The copy is moved out of FParentValue, changed, and written back through the parent's own
    // SetValue.
    Variant text = std::exchange(FParentValue, Variant::Null());
    SetCharOfText(text, index, value);
    FParentRef->SetValue(text);
}

// --- class descriptor ---------------------------------------------------------------------------

TqsClassVariable::TqsClassVariable(const rtl::TClassInfo* AClass, const std::string& Ancestor)
    : TqsCustomVariable(AClass->Name(), fvtClass, AClass->Name()), FAncestor(Ancestor), FClassRef(AClass)
{
    using rtl::TTypeKind;
    // Published properties become members in alphabetical order. Method-kind properties are
    // skipped; events are registered only through AddEvent.
    for (const rtl::TPropInfo* p : AClass->PropList(rtl::TPropOrder::Alphabetical)) {
        if (p->Kind() == TTypeKind::tkMethod) continue;
        TqsVarType t = fvtInt;
        std::string tn;
        switch (p->Kind()) {
        case TTypeKind::tkChar: case TTypeKind::tkWChar: t = fvtChar; break;
        case TTypeKind::tkEnumeration:
            // A Boolean enumeration becomes a bool member, and any other enumeration keeps its
            // type name as an enum member.
            t = p->PropType()->IsBoolean() ? fvtBool : fvtEnum;
            tn = p->PropType()->Name();
            break;
        case TTypeKind::tkFloat: t = fvtFloat; break;
        case TTypeKind::tkString: case TTypeKind::tkLString: case TTypeKind::tkWString: case TTypeKind::tkUString:
            t = fvtString;
            break;
        case TTypeKind::tkSet: t = fvtEnum; tn = p->PropType()->Name(); break;
        case TTypeKind::tkClass:
            t = fvtClass;
            // The member takes its class name from the property type's class when it has one, and
            // from the type's own name otherwise.
            tn = p->PropType()->ClassType() ? p->PropType()->ClassType()->Name() : p->PropType()->Name();
            break;
        case TTypeKind::tkVariant: t = fvtVariant; break;
        default: t = fvtInt; break;
        }
        auto* h = new TqsPropertyHelper(p->Name(), t, tn, AClass);
        h->SetIsPublished(true);
        // A property without a setter becomes a read-only member.
        h->SetIsReadOnly(!p->IsWritable());
        FMembers.Add(h);
    }
    // The single parameter item holds the typecast argument read by GetValue.
    Add(new TqsParamItem("", fvtVariant, "", true, false));
}

TqsClassVariable::~TqsClassVariable() = default;

Variant TqsClassVariable::GetValue()
{
    // The typecast argument is read and then cleared, so a later use of the class item does not
    // see a stale value.
    Variant v = Count() > 0 ? Params(0)->GetValue() : Variant::Null();
    if (Count() > 0) Params(0)->SetValue(Variant::Null());
    // A number cast to the class is taken as the object it names (its
    // handle): the one way a plain number becomes an object reference.
    if (v.IsInteger() && !v.IsObjectRef() && v.AsInt64() == static_cast<int32_t>(v.AsInt64()))
        v = Variant::ObjectRef(static_cast<int32_t>(v.AsInt64()));
    // Without a typecast argument the class item stands for an instance
    // about to be constructed: the constructor's handler creates it.
    return v;
}

TqsMethodHelper* TqsClassVariable::AddMethod(const std::string& Syntax, TqsCallMethodNewEvent CallEvent)
{
    // The method is parsed against this class's program, and its class reference makes each call
    // check the instance's class. The overload chosen decides between the array-based OnCall
    // convention and OnCallNew.
    auto* m = new TqsMethodHelper(Syntax, FProgram);
    m->OnCallNew = std::move(CallEvent);
    m->SetClassRef(FClassRef);
    FMembers.Add(m);
    return m;
}

TqsMethodHelper* TqsClassVariable::AddMethod(const std::string& Syntax, TqsCallMethodEvent CallEvent)
{
    auto* m = new TqsMethodHelper(Syntax, FProgram);
    m->OnCall = std::move(CallEvent);
    m->SetClassRef(FClassRef);
    FMembers.Add(m);
    return m;
}

namespace {

std::string ConstructorSyntax(const std::string& Syntax)
{
    // The first word is replaced by "function" and ": Constructor" is appended. For example,
    // "constructor Create(AOwner: TComponent)" becomes "function Create(AOwner: TComponent):
    // Constructor". Syntax without a blank gives "function: Constructor".
    size_t blank = Syntax.find(' ');
    std::string rest = blank == std::string::npos ? std::string() : Syntax.substr(blank);
    return "function" + rest + ": Constructor";
}

std::string IndexSyntax(const std::string& Name, const std::string& Params, const std::string& Typ)
{
    std::string list;
    int i = 0;
    // Each comma-separated type becomes a numbered, trimmed parameter. For example, Name "Items",
    // Params "Integer, String" and Typ "Variant" give "function Items(p0: Integer; p1: String):
    // Variant".
    for (const std::string& p : rtl::SplitString(Params, ',')) {
        if (i > 0) list += "; ";
        list += "p" + std::to_string(i++) + ": " + rtl::Trim(p);
    }
    return "function " + Name + "(" + list + "): " + Typ;
}

} // namespace

TqsMethodHelper* TqsClassVariable::AddConstructor(const std::string& Syntax, TqsCallMethodNewEvent CallEvent)
{
    return AddMethod(ConstructorSyntax(Syntax), std::move(CallEvent));
}

TqsMethodHelper* TqsClassVariable::AddConstructor(const std::string& Syntax, TqsCallMethodEvent CallEvent)
{
    return AddMethod(ConstructorSyntax(Syntax), std::move(CallEvent));
}

TqsPropertyHelper* TqsClassVariable::AddProperty(const std::string& Name, const std::string& Typ,
                                                  TqsGetValueEvent GetEvent, TqsSetValueEvent SetEvent)
{
    auto* h = new TqsPropertyHelper(Name, TypeNameToVarType(Typ, FProgram), Typ, FClassRef);
    h->OnGetValue = std::move(GetEvent);
    h->OnSetValue = std::move(SetEvent);
    // A property registered without a setter is read-only.
    h->SetIsReadOnly(!h->OnSetValue);
    FMembers.Add(h);
    return h;
}

TqsPropertyHelper* TqsClassVariable::AddPropertyEx(const std::string& Name, const std::string& Typ,
                                                    TqsGetValueNewEvent GetEvent, TqsSetValueNewEvent SetEvent)
{
    auto* h = new TqsPropertyHelper(Name, TypeNameToVarType(Typ, FProgram), Typ, FClassRef);
    h->OnGetValueNew = std::move(GetEvent);
    h->OnSetValueNew = std::move(SetEvent);
    // As with AddProperty, a missing setter makes the property read-only.
    h->SetIsReadOnly(!h->OnSetValueNew);
    FMembers.Add(h);
    return h;
}

TqsMethodHelper* TqsClassVariable::AddIndexProperty(const std::string& Name, const std::string& Params,
                                                    const std::string& Typ, TqsCallMethodNewEvent CallEvent,
                                                    bool AReadOnly)
{
    // AReadOnly replaces the read-only default of methods. The index flag routes reads and writes
    // as NAME.GET and NAME.SET.
    TqsMethodHelper* m = AddMethod(IndexSyntax(Name, Params, Typ), std::move(CallEvent));
    m->SetIsReadOnly(AReadOnly);
    m->SetIndexMethod(true);
    return m;
}

TqsMethodHelper* TqsClassVariable::AddIndexProperty(const std::string& Name, const std::string& Params,
                                                    const std::string& Typ, TqsCallMethodEvent CallEvent,
                                                    bool AReadOnly)
{
    TqsMethodHelper* m = AddMethod(IndexSyntax(Name, Params, Typ), std::move(CallEvent));
    m->SetIsReadOnly(AReadOnly);
    m->SetIndexMethod(true);
    return m;
}

TqsMethodHelper* TqsClassVariable::AddDefaultProperty(const std::string& Name, const std::string& Params,
                                                      const std::string& Typ, TqsCallMethodNewEvent CallEvent,
                                                      bool AReadOnly)
{
    TqsMethodHelper* m = AddIndexProperty(Name, Params, Typ, std::move(CallEvent), AReadOnly);
    // Only the last default property registered is kept. A later call replaces the earlier one,
    // which stays as an ordinary index property.
    FDefProperty = m;
    return m;
}

TqsMethodHelper* TqsClassVariable::AddDefaultProperty(const std::string& Name, const std::string& Params,
                                                      const std::string& Typ, TqsCallMethodEvent CallEvent,
                                                      bool AReadOnly)
{
    TqsMethodHelper* m = AddIndexProperty(Name, Params, Typ, std::move(CallEvent), AReadOnly);
    FDefProperty = m;
    return m;
}

void TqsClassVariable::AddEvent(const std::string& Name, TqsEventClass AEvent)
{
    auto* h = new TqsEventHelper(Name, FClassRef, AEvent);
    // The program is what the helper searches for the procedure named in an assignment.
    h->SetProg(FProgram);
    FMembers.Add(h);
}

void TqsClassVariable::AddComponent(rtl::TComponent* Component)
{
    // A null component is skipped.
    if (Component) FMembers.Add(new TqsComponentHelper(Component));
}

TqsCustomHelper* TqsClassVariable::FindOwn(const std::string& Upper) const
{
    // The lookup is a linear search on upper-case names, and the first match wins. Published
    // properties are registered in the constructor, so they shadow members added later under the
    // same name.
    for (int i = 0; i < FMembers.Count(); ++i) {
        auto* m = static_cast<TqsCustomHelper*>(FMembers.Item(i));
        if (m->UppercaseName() == Upper) return m;
    }
    return nullptr;
}

TqsCustomHelper* TqsClassVariable::Find(const std::string& Name) const
{
    // Upper-casing makes the lookup case-insensitive. Own members are searched first, then each
    // ancestor's in turn.
    std::string upper = rtl::AnsiUpperCase(Name);
    const TqsClassVariable* c = this;
    // The walk stops when there is no ancestor name or no program, or when the ancestor is not
    // found or is the class itself. The limit of 100 levels also ends longer cycles.
    for (int guard = 0; c && guard < 100; ++guard) {
        if (TqsCustomHelper* m = c->FindOwn(upper)) return m;
        if (c->FAncestor.empty() || !c->FProgram) break;
        TqsClassVariable* anc = c->FProgram->FindClass(c->FAncestor);
        if (anc == c) break;
        c = anc;
    }
    return nullptr;
}

} // namespace qs
