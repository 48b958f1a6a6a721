// The script program (symbol table, compile, run, evaluate) and the plain
// item classes.
#include "script/qs_iinterpreter.h"

#include <algorithm>
#include <mutex>
#include <thread>
#include <unordered_map>

#include "platform/rtl/ScopeGuard.h"
#include "platform/rtl/Strings.h"
#include "script/qs_iconst.h"
#include "script/qs_iexpression.h"
#include "script/qs_iilparser.h"
#include "platform/rtl/NativeStack.h"
#include "script/qs_isysrtti.h"
#include "script/qs_itools.h"
#include "script/qs_xml.h"

namespace qs {

namespace {

// Script routines nest as deep as the native stack allows: a call that
// finds less than the reserve left raises "Stack overflow" instead of
// exhausting the stack, leaving room to unwind and to run the script's
// except handler.
constexpr std::size_t kMaxStackReserve = 512 * 1024;
// A bound for threads whose stack bounds the system does not tell.
constexpr int kMaxCallDepth = 100000;
thread_local int gCallDepth = 0;

// Every script routine, with the thread it was made in: what those of a
// thread that no call is using keep between calls is given back when the
// value budget runs out.  Never freed, so that a routine freed during the
// process's exit still finds it.
struct TRoutineRegistry {
    std::mutex Lock;
    std::unordered_map<TqsProcVariable*, std::thread::id> Routines;
};
TRoutineRegistry& Routines()
{
    static auto* registry = new TRoutineRegistry;
    return *registry;
}

std::vector<TqsRTTIModuleClass>*& ModuleListPtr()
{
    static std::vector<TqsRTTIModuleClass>* list = nullptr;
    return list;
}
bool gModuleListFreed = false;

struct TModuleListOwner {
    ~TModuleListOwner()
    {
        delete ModuleListPtr();
        ModuleListPtr() = nullptr;
        gModuleListFreed = true;
    }
} gModuleListOwner;

// Marks a program and those above it in use for the life of the object.
class TInUse {
public:
    explicit TInUse(TqsScript* prog) : FProg(prog)
    {
        for (TqsScript* p = FProg; p; p = p->Parent()) ++p->FInUse;
    }
    ~TInUse()
    {
        for (TqsScript* p = FProg; p; p = p->Parent()) --p->FInUse;
    }
    TInUse(const TInUse&) = delete;
    TInUse& operator=(const TInUse&) = delete;

private:
    TqsScript* FProg;
};

const char* const kInUse = "The script is running: it cannot be ";

} // namespace

void qsCheckNativeStack()
{
    thread_local const std::size_t reserve = std::min(kMaxStackReserve, rtl::NativeStackSize() / 4);
    if (rtl::NativeStackLeft() < reserve) throw EqsStackOverflow("Stack overflow");
}

std::vector<TqsRTTIModuleClass>* GetRTTIModuleList()
{
    if (gModuleListFreed) return nullptr;
    auto*& list = ModuleListPtr();
    if (!list) {
        list = new std::vector<TqsRTTIModuleClass>();
        list->push_back(&qsModuleFactory<TqsSysFunctions>);
    }
    return list;
}

// --- TqsItemList ----------------------------------------------------------------

TqsItemList::~TqsItemList() { TqsItemList::Clear(); }

void TqsItemList::Remove(TqsItemList* item)
{
    auto it = std::find(FItems.begin(), FItems.end(), item);
    if (it != FItems.end()) FItems.erase(it);
}

void TqsItemList::Clear()
{
    std::vector<TqsItemList*> items;
    items.swap(FItems);
    for (TqsItemList* i : items) delete i;
}

// --- TqsCustomVariable ----------------------------------------------------------

TqsCustomVariable::TqsCustomVariable(const std::string& AName, TqsVarType ATyp, const std::string& ATypeName)
    : FTyp(ATyp), FTypeName(ATypeName)
{
    SetName(AName);
}

void TqsCustomVariable::SetName(const std::string& n)
{
    FName = n;
    FUppercaseName = rtl::AnsiUpperCase(n);
}

void TqsCustomVariable::SetValue(const Variant& value)
{
    if (!FIsReadOnly) FValue = value;
}

Variant TqsCustomVariable::GetValue() { return FValue; }

TqsParamItem* TqsCustomVariable::Params(int index) const { return static_cast<TqsParamItem*>(Item(index)); }

std::string TqsCustomVariable::GetFullTypeName() const
{
    switch (FTyp) {
    case fvtInt: return "Integer";
    case fvtBool: return "Boolean";
    case fvtFloat: return "Extended";
    case fvtChar: return "Char";
    case fvtString: return "String";
    case fvtClass: return FTypeName;
    case fvtArray: return "Array";
    case fvtVariant: return "Variant";
    case fvtEnum: return FTypeName;
    case fvtConstructor: return "Variant";
    }
    return "Variant";
}

int TqsCustomVariable::GetNumberOfRequiredParams() const
{
    int n = 0;
    for (int i = 0; i < Count(); ++i)
        if (!Params(i)->IsOptional()) ++n;
    return n;
}

// --- TqsVariable ------------------------------------------------------------------

void TqsVariable::SetValue(const Variant& value)
{
    if (FIsReadOnly) return;
    switch (FTyp) {
    case fvtInt: FValue = Variant(value.AsInteger()); break;
    case fvtBool: FValue = Variant(value.AsBoolean()); break;
    case fvtFloat: FValue = Variant(value.AsDouble()); break;
    case fvtString:
        FValue = value.IsString() ? value.AsType(rtl::varString) : Variant::AnsiString(rtl::VarToStr(value));
        break;
    default: FValue = value; break;
    }
}

Variant TqsVariable::GetValue()
{
    if (const auto handler = OnGetVarValue) {
        Variant v = handler(FName, FTyp, FValue);
        if (!v.IsNull()) return v;
    }
    return FValue;
}

void TqsVariable::ReleaseStoredValue()
{
    // Only kinds whose SetValue cannot fail may let go: the value must not
    // be lost when the assignment that follows raises.
    if (!FIsReadOnly && (FTyp == fvtVariant || FTyp == fvtString)) FValue = Variant();
}

void TqsStringVariable::SetValue(const Variant& value)
{
    if (FIsReadOnly) return;
    FText = value.IsString() ? value.AsType(rtl::varUString) : Variant(rtl::VarToStr(value));
}

Variant TqsStringVariable::GetValue()
{
    if (const auto handler = OnGetVarValue) {
        Variant v = handler(FName, FTyp, FText);
        if (!v.IsNull()) return v;
    }
    return FText;
}

void TqsStringVariable::SetCharAt(int32_t pos, const Variant& ch)
{
    if (!FIsReadOnly) qsSetCharAt(FText, pos, ch);
}

void TqsStringVariable::ReleaseStoredValue()
{
    if (!FIsReadOnly) FText = Variant(std::string());
}

void TqsParamItem::ReleaseStoredValue()
{
    if (FAlias) FAlias->ReleaseStoredValue();
    else if (!FIsReadOnly) FValue = Variant();
}

void TqsParamItem::SetValue(const Variant& value)
{
    if (FAlias) FAlias->SetValue(value);
    else TqsCustomVariable::SetValue(value);
}

Variant TqsParamItem::GetValue() { return FAlias ? FAlias->GetValue() : FValue; }

TqsParamItem::TqsParamItem(const std::string& AName, TqsVarType ATyp, const std::string& ATypeName,
                           bool AIsOptional, bool AIsVarParam)
    : TqsCustomVariable(AName, ATyp, ATypeName), FIsOptional(AIsOptional), FIsVarParam(AIsVarParam)
{
}

int64_t qsArrayCells(const std::vector<int32_t>& bounds)
{
    int64_t cells = bounds.empty() ? 0 : 1;
    for (size_t k = 0; k + 1 < bounds.size(); k += 2)
        cells *= std::max<int64_t>(int64_t{bounds[k + 1]} - bounds[k] + 1, 0);
    return cells;
}

int64_t TqsCustomVariable::DeclaredBytes() const
{
    return qsArrayCells(FDeclaredBounds) * static_cast<int64_t>(sizeof(Variant));
}

// --- TqsProcVariable ---------------------------------------------------------------

TqsProcVariable::TqsProcVariable(const std::string& AName, TqsVarType ATyp, const std::string& ATypeName,
                                 TqsScript* AParent, bool AIsFunc)
    : TqsCustomVariable(AName, ATyp, ATypeName), FIsFunc(AIsFunc)
{
    FIsReadOnly = true;
    FProgram = new TqsScript(nullptr);
    FProgram->SetParent(AParent);
    if (AParent) FProgram->SetUseClassLateBinding(AParent->UseClassLateBinding());
    if (AIsFunc) {
        auto* result = new TqsVariable("Result", ATyp, ATypeName);
        FProgram->Add("Result", result);
        FRefItem = result;
    }
    TRoutineRegistry& r = Routines();
    std::lock_guard<std::mutex> lock(r.Lock);
    r.Routines.emplace(this, std::this_thread::get_id());
}

namespace {

// The programs of nested routines waiting to be freed on this thread, while
// an outer routine's program is being freed: each is freed after the one
// that held it, not inside it, so that routines nested as deep as the
// compiler takes are freed on a thread with a small stack.
thread_local std::vector<TqsScript*>* tProgramsToFree = nullptr;

void FreeRoutineProgram(TqsScript* program)
{
    if (tProgramsToFree) {
        tProgramsToFree->push_back(program);
        return;
    }
    std::vector<TqsScript*> pending{program};
    tProgramsToFree = &pending;
    while (!pending.empty()) {
        TqsScript* next = pending.back();
        pending.pop_back();
        delete next;   // may add the programs of the routines it held
    }
    tProgramsToFree = nullptr;
}

} // namespace

TqsProcVariable::~TqsProcVariable()
{
    {
        TRoutineRegistry& r = Routines();
        std::lock_guard<std::mutex> lock(r.Lock);
        r.Routines.erase(this);
    }
    for (int i = 0; i < Count(); ++i) FProgram->Remove(Item(i));
    FreeRoutineProgram(FProgram);
}

namespace {

bool HasBounds(const Variant& a, const std::vector<int32_t>& bounds)
{
    if (!a.IsArray() || a.DimCount() * 2 != static_cast<int>(bounds.size())) return false;
    for (int d = 1; d <= a.DimCount(); ++d)
        if (a.LowBound(d) != bounds[2 * (d - 1)] || a.HighBound(d) != bounds[2 * d - 1]) return false;
    return true;
}

// A declared array back to its declared bounds with blank cells: in place
// where it has them and no other value shares it, else the old one let go
// before the new one is made.
void ResetDeclaredArray(Variant& held, const std::vector<int32_t>& bounds)
{
    if (HasBounds(held, bounds) && held.BlankCellsInPlace()) return;
    held = Variant();
    held = rtl::VarArrayCreate(bounds, rtl::varVariant);
}

void ResetValue(TqsCustomVariable& v)
{
    Variant& held = *v.Storage();
    if (!v.DeclaredBounds().empty()) {
        ResetDeclaredArray(held, v.DeclaredBounds());
    } else if (auto* sv = dynamic_cast<TqsStringVariable*>(&v)) {
        held = Variant(std::string());
        sv->SetValue(v.FreshValue());
    } else {
        held = v.FreshValue();
    }
}

} // namespace

// Each parameter and local a reset gives back: not constants, the hidden
// names of the address operator, nor var parameters bound to a caller's
// variable.
template <class F> void TqsProcVariable::ForEachValue(F&& f)
{
    for (int i = 0; i < FProgram->Count(); ++i) {
        auto* v = dynamic_cast<TqsCustomVariable*>(FProgram->Items(i));
        if (!v || v->IsReadOnly() || v->Name().empty()) continue;
        if (auto* p = dynamic_cast<TqsParamItem*>(v)) {
            if (p->Alias()) continue;
        } else if (!dynamic_cast<TqsVariable*>(v)) {
            continue;
        }
        f(*v);
    }
}

int64_t TqsProcVariable::ReleasableBytes()
{
    int64_t bytes = 0;
    ForEachValue([&](TqsCustomVariable& v) {
        bytes += static_cast<int64_t>(v.Storage()->SoleHeldBytes()) - v.DeclaredBytes();
    });
    return bytes;
}

void TqsProcVariable::ResetValues()
{
    ForEachValue([](TqsCustomVariable& v) { ResetValue(v); });
    FFresh = true;
}

bool qsReleaseIdleRoutineValues(uint64_t bytes)
{
    TRoutineRegistry& r = Routines();
    std::lock_guard<std::mutex> lock(r.Lock);
    // Counted first: when all they hold cannot make the request fit, every
    // routine keeps its values.  A routine whose fresh values would take
    // more than it gives back (an array it shares) keeps its values.
    std::vector<TqsProcVariable*> idle;
    uint64_t releasable = 0;
    for (auto [proc, thread] : r.Routines) {
        if (thread != std::this_thread::get_id() || !proc->Resettable()) continue;
        if (const int64_t n = proc->ReleasableBytes(); n >= 0) {
            idle.push_back(proc);
            releasable += static_cast<uint64_t>(n);
        }
    }
    if (idle.empty() || releasable < bytes) return false;
    for (TqsProcVariable* proc : idle) proc->ResetValues();
    return true;
}

Variant TqsProcVariable::GetValue()
{
    if (gCallDepth >= kMaxCallDepth) throw EqsStackOverflow("Stack overflow");
    qsCheckNativeStack();
    bool wasExecuting = FExecuting;
    FExecuting = true;
    FFresh = false;
    TqsScript* main = nullptr;
    TqsScript* savedRunning = nullptr;
    ++gCallDepth;
    try {
        if (FIsFunc && FRefItem) FRefItem->SetValue(Variant());
        for (TqsScript* p = FProgram->Parent(); p; p = p->Parent())
            if (p->MainProg()) {
                main = p;
                break;
            }
        if (main) {
            savedRunning = main->ProgRunning();
            main->SetProgRunning(FProgram);
        }
        TqsScript* prog = FProgram;
        // Break, continue and exit belong to this call; a stop the host
        // asked for stands until the outermost run or call ends, so that a
        // recursive call returning does not let its callers go on.
        TqsScript* root = prog->Root();
        const bool outermost = root->FRunDepth == 0;
        auto finish = [prog, outermost] {
            prog->ClearLeaveRequests();
            if (outermost) prog->ClearTerminated();
            prog->SetIsRunning(false);
        };
        finish();
        prog->SetIsRunning(true);
        {
            rtl::TCountOnExit running(root->FRunDepth);
            TInUse inUse(prog);
            auto done = rtl::OnScopeExit(finish);
            prog->Statement()->Execute();
        }
    } catch (...) {
        if (main) main->SetProgRunning(savedRunning);
        FExecuting = wasExecuting;
        --gCallDepth;
        throw;
    }
    if (main) main->SetProgRunning(savedRunning);
    FExecuting = wasExecuting;
    --gCallDepth;
    if (FIsFunc && FRefItem) return FRefItem->GetValue();
    return Variant::Null();
}

// --- TqsScript -----------------------------------------------------------------------

TqsScript::TqsScript(rtl::TComponent* AOwner) : rtl::TComponent(AOwner)
{
    FStatement = new TqsStatement(this, "", "");
    FIncludePath.Add("");
    RegisterBuiltinGrammars();
}

TqsScript::~TqsScript()
{
    DestroyComponents();
    // A destructor cannot refuse: freeing a running script is the host's fault.
    FInUse = 0;
    Clear();
    ClearRTTI();
    FreeItemsUnless([](rtl::TObject*) { return false; });
    delete FStatement;
}

rtl::TObject* TqsScript::FindUpper(const std::string& upper) const
{
    auto it = FByName.find(upper);
    return it == FByName.end() || it->second.empty() ? nullptr : it->second.back();
}

void TqsScript::Add(const std::string& Name, rtl::TObject* Item)
{
    if (auto* v = dynamic_cast<TqsCustomVariable*>(Item)) v->SetAddedBy(FAddedBy);
    std::string upper = rtl::AnsiUpperCase(Name);
    FByName[upper].push_back(Item);
    FItems.push_back(Entry{std::move(upper), Item});
}

void TqsScript::Unindex(const Entry& e)
{
    auto it = FByName.find(e.Upper);
    if (it == FByName.end()) return;
    std::vector<rtl::TObject*>& same = it->second;
    auto at = std::find(same.rbegin(), same.rend(), e.Obj);
    if (at != same.rend()) same.erase(std::next(at).base());
    if (same.empty()) FByName.erase(it);
}

void TqsScript::Remove(rtl::TObject* Item)
{
    auto it = std::find_if(FItems.rbegin(), FItems.rend(), [Item](const Entry& e) { return e.Obj == Item; });
    if (it == FItems.rend()) return;
    Unindex(*it);
    FItems.erase(std::next(it).base());
}

void TqsScript::FreeItemsUnless(const std::function<bool(rtl::TObject*)>& keep)
{
    // Taken out of the table before any is freed, so that a destructor
    // that looks something up finds the table whole.
    std::vector<rtl::TObject*> freed;
    auto kept = std::stable_partition(FItems.begin(), FItems.end(), [&](const Entry& e) { return keep(e.Obj); });
    for (auto it = kept; it != FItems.end(); ++it) {
        Unindex(*it);
        freed.push_back(it->Obj);
    }
    FItems.erase(kept, FItems.end());
    for (auto it = freed.rbegin(); it != freed.rend(); ++it) delete *it;
}

TqsCustomVariable* TqsScript::FindLocal(const std::string& Name) const
{
    return dynamic_cast<TqsCustomVariable*>(FindUpper(rtl::AnsiUpperCase(Name)));
}

TqsCustomVariable* TqsScript::Find(const std::string& Name) const
{
    std::string upper = rtl::AnsiUpperCase(Name);
    for (const TqsScript* p = this; p; p = p->FParent)
        if (auto* v = dynamic_cast<TqsCustomVariable*>(p->FindUpper(upper))) return v;
    return nullptr;
}

TqsClassVariable* TqsScript::FindClass(const std::string& Name) const
{
    return dynamic_cast<TqsClassVariable*>(Find(Name));
}

void TqsScript::AddType(const std::string& TypeName, TqsVarType ParentType)
{
    if (Find(TypeName)) return;
    Add(TypeName, new TqsTypeVariable(TypeName, ParentType, ""));
}

TqsClassVariable* TqsScript::AddClass(const rtl::TClassInfo* AClass, const std::string& Ancestor)
{
    if (!AClass || Find(AClass->Name())) return nullptr;
    auto* c = new TqsClassVariable(AClass, Ancestor);
    c->SetProg(this);
    Add(AClass->Name(), c);
    if (TqsClassVariable* anc = dynamic_cast<TqsClassVariable*>(Find(Ancestor)))
        c->SetDefProperty(anc->DefProperty());
    return c;
}

void TqsScript::AddConst(const std::string& Name, const std::string& Typ, const Variant& Value)
{
    if (Find(Name)) return;
    auto* v = new TqsVariable(Name, TypeNameToVarType(Typ, this), Typ);
    Add(Name, v);
    v->SetValue(Value);
    v->SetIsReadOnly(true);
}

void TqsScript::AddEnum(const std::string& Typ, const std::string& Names)
{
    Add(Typ, new TqsVariable(Typ, fvtEnum, Typ));
    int i = 0;
    for (const std::string& n : rtl::SplitString(Names, ',')) {
        auto* v = new TqsVariable(rtl::Trim(n), fvtEnum, Typ);
        v->SetValue(Variant(static_cast<int32_t>(i++)));
        v->SetIsReadOnly(true);
        Add(v->Name(), v);
    }
}

void TqsScript::AddEnumSet(const std::string& Typ, const std::string& Names)
{
    Add(Typ, new TqsVariable(Typ, fvtEnum, Typ));
    int i = 0;
    for (const std::string& n : rtl::SplitString(Names, ',')) {
        auto* v = new TqsVariable(rtl::Trim(n), fvtEnum, Typ);
        v->SetValue(Variant(static_cast<int32_t>(1u << (i++ & 31))));
        v->SetIsReadOnly(true);
        Add(v->Name(), v);
    }
}

void TqsScript::AddComponent(rtl::TComponent* Form)
{
    if (!Form) return;
    TqsClassVariable* cls = FindClass(Form->ClassName());
    if (!cls) {
        const rtl::TClassInfo* info = Form->ClassType();
        std::string ancestor;
        for (const char* a : {"TForm", "TDataModule", "TFrame"})
            if (Form->InheritsFrom(a)) {
                ancestor = a;
                break;
            }
        if (ancestor.empty()) return;
        cls = AddClass(info, ancestor);
        if (!cls) return;
    }
    for (int i = 0; i < Form->ComponentCount(); ++i) cls->AddComponent(Form->Components(i));
    AddObject(Form->Name(), Form);
}

void TqsScript::AddForm(rtl::TComponent* Form) { AddComponent(Form); }

TqsMethodHelper* TqsScript::AddMethod(
    const std::string& Syntax,
    std::function<Variant(rtl::TObject*, const rtl::TClassInfo*, const std::string&, TqsMethodHelper*)> CallEvent,
    const std::string& Category, const std::string& Description)
{
    auto* m = new TqsMethodHelper(Syntax, this);
    m->OnCallNew = std::move(CallEvent);
    m->SetDescription(Description.empty() ? m->Name() : Description);
    m->SetCategory(Category);
    Add(m->Name(), m);
    return m;
}

TqsMethodHelper* TqsScript::AddMethod(
    const std::string& Syntax,
    std::function<Variant(rtl::TObject*, const rtl::TClassInfo*, const std::string&, Variant&)> CallEvent,
    const std::string& Category, const std::string& Description)
{
    auto* m = new TqsMethodHelper(Syntax, this);
    m->OnCall = std::move(CallEvent);
    m->SetDescription(Description.empty() ? m->Name() : Description);
    m->SetCategory(Category);
    Add(m->Name(), m);
    return m;
}

void TqsScript::AddObject(const std::string& Name, rtl::TObject* Obj)
{
    AddVariable(Name, Obj ? Obj->ClassName() : std::string("TObject"), Variant::FromObject(Obj));
}

void TqsScript::AddVariable(const std::string& Name, const std::string& Typ, const Variant& Value)
{
    if (Find(Name)) return;
    auto* v = new TqsVariable(Name, TypeNameToVarType(Typ, this), Typ);
    Add(Name, v);
    v->SetValue(Value);
    v->OnGetVarValue = OnGetVarValue;
}

void TqsScript::SetVariable(const std::string& Name, const Variant& Value)
{
    if (TqsCustomVariable* v = Find(Name)) v->SetValue(Value);
    else AddVariable(Name, "Variant", Value);
}

namespace {

// A binding module, or an item one of them registered.
bool IsModuleItem(rtl::TObject* o)
{
    auto* v = dynamic_cast<TqsCustomVariable*>(o);
    return dynamic_cast<TqsRTTIModule*>(o) || (v && v->AddedBy() == kqsModuleMarker);
}

} // namespace

void TqsScript::AddRTTI()
{
    if (FModulesAdded) return;
    FAddedBy = kqsModuleMarker;
    if (auto* list = GetRTTIModuleList())
        for (TqsRTTIModuleClass make : *list) Add("", make(this));
    FAddedBy = nullptr;
    FModulesAdded = true;
}

void TqsScript::ClearRTTI()
{
    RefuseWhileInUse("cleared");
    if (!FModulesAdded) return;
    FreeItemsUnless([](rtl::TObject* o) { return !IsModuleItem(o); });
    FModulesAdded = false;
}

void TqsScript::RemoveItems(const void* Owner)
{
    RefuseWhileInUse("changed");
    FreeItemsUnless([Owner](rtl::TObject* o) {
        auto* v = dynamic_cast<TqsCustomVariable*>(o);
        return !(v && v->AddedBy() == Owner);
    });
}

void TqsScript::ClearItems(const void* Owner)
{
    RemoveItems(Owner);
    FStatement->Clear();
    FUnitLines.clear();
}

void TqsScript::RefuseWhileInUse(const char* what) const
{
    if (InUse()) throw rtl::Exception(std::string(kInUse) + what);
}

void TqsScript::Clear()
{
    RefuseWhileInUse("cleared");
    // Statements first: they refer to the items.
    FStatement->Clear();
    FreeItemsUnless(IsModuleItem);
    FUnitLines.clear();
    FErrorPos.clear();
    FErrorMsg.clear();
    FErrorUnit.clear();
}

void TqsScript::SetLines(const rtl::TStringList& l)
{
    FLines.Clear();
    FLines.AddStrings(l);
}

void TqsScript::SetText(const std::string& text)
{
    FLines.Clear();
    size_t i = 0;
    while (i < text.size()) {
        size_t e = text.find_first_of("\r\n", i);
        if (e == std::string::npos) {
            FLines.Add(text.substr(i));
            break;
        }
        FLines.Add(text.substr(i, e - i));
        if (text[e] == '\r' && e + 1 < text.size() && text[e + 1] == '\n') ++e;
        i = e + 1;
    }
}

namespace {

// The script text: every line followed by CR LF, as a string list's text.
// A text longer than the compiler takes is refused before it is copied.
std::string LinesText(rtl::TStringList& lines)
{
    size_t size = 0;
    for (int i = 0; i < lines.Count() && size <= kMaxScriptSource; ++i) size += lines.Strings(i).size() + 2;
    if (size > kMaxScriptSource) throw rtl::Exception(kScriptTooLarge);
    std::string s;
    s.reserve(size);
    for (int i = 0; i < lines.Count(); ++i) {
        s += lines.Strings(i);
        s += "\r\n";
    }
    return s;
}

} // namespace

// A compile while the program runs adds statements and routines and frees
// nothing (an expression cache compiles each new expression into a program
// whose routines may be running), so it is not refused.
void TqsScript::SetErrorMsg(const std::string& v) { FErrorMsg = qsShortMessage(v); }

bool TqsScript::Compile()
{
    // A stop asked for before this compile is not meant for it; one asked
    // for while it runs ends it with "Compile stopped".
    if (!InUse()) ClearTerminated();
    FErrorMsg.clear();
    // Nothing of an earlier compile's failure may stick to this one.
    FErrorPos.clear();
    FErrorUnit.clear();
    {
        TqsILParser parser(this);
        try {
            parser.SelectLanguage(FSyntaxType);
            if (parser.MakeILScript(LinesText(FLines))) parser.ParseILScript();
        } catch (const rtl::Exception& e) {
            FErrorMsg = qsShortMessage(e.Message());
            if (FErrorPos.empty()) FErrorPos = "1:1";
        } catch (const std::exception& e) {
            FErrorMsg = qsShortMessage(qsScriptErrorText(e));
            if (FErrorPos.empty()) FErrorPos = "1:1";
        }
    }
    if (FErrorMsg.empty()) FErrorPos.clear();
    return FErrorMsg.empty();
}

bool TqsScript::GetILCode(rtl::TStream& Stream)
{
    FErrorMsg.clear();
    // Nothing of an earlier compile's failure may stick to this one.
    FErrorPos.clear();
    FErrorUnit.clear();
    TqsILParser parser(this);
    try {
        parser.SelectLanguage(FSyntaxType);
        if (parser.MakeILScript(LinesText(FLines))) {
            rtl::TLimitedStringStream code(kMaxILCode, [] { throw rtl::Exception(kILCodeTooLarge); });
            parser.ILScript().SaveToStream(code);
            Stream.WriteString(code.DataString());
        }
    } catch (const rtl::Exception& e) {
        FErrorMsg = qsShortMessage(e.Message());
    } catch (const std::exception& e) {
        FErrorMsg = qsShortMessage(qsScriptErrorText(e));
    }
    if (FErrorMsg.empty()) FErrorPos.clear();
    return FErrorMsg.empty();
}

bool TqsScript::SetILCode(rtl::TStream& Stream)
{
    FErrorMsg.clear();
    // Nothing of an earlier compile's failure may stick to this one.
    FErrorPos.clear();
    FErrorUnit.clear();
    if (Stream.Size() - Stream.Position() > kMaxILCode) {
        FErrorMsg = kILCodeTooLarge;
        return false;
    }
    TqsILParser parser(this);
    try {
        // The intermediate code does not name its language; the program's
        // language decides whether names must be declared.
        try {
            parser.SelectLanguage(FSyntaxType);
        } catch (const rtl::Exception&) {
        }
        parser.ReserveForILCode(static_cast<std::size_t>(Stream.Size() - Stream.Position()));
        parser.ILScript().LoadFromStream(Stream);
        parser.ParseILScript();
    } catch (const rtl::Exception& e) {
        FErrorMsg = qsShortMessage(e.Message());
    } catch (const std::exception& e) {
        FErrorMsg = qsShortMessage(qsScriptErrorText(e));
    }
    if (FErrorMsg.empty()) FErrorPos.clear();
    return FErrorMsg.empty();
}

void TqsScript::Execute()
{
    // Each run starts and ends with no request to leave pending, however
    // the last one ended.
    // A host routine that runs the script again from within the run
    // recurses on the native stack like a routine calling itself.
    qsCheckNativeStack();
    TqsScript* root = Root();
    const bool outermost = root->FRunDepth == 0;
    auto finish = [this, outermost] {
        ClearLeaveRequests();
        if (outermost) ClearTerminated();
        FIsRunning = false;
    };
    finish();
    FIsRunning = true;
    FMainProg = true;
    qsHoldMemoryReserve();
    rtl::TCountOnExit running(root->FRunDepth);
    TInUse inUse(this);
    auto done = rtl::OnScopeExit(finish);
    FStatement->Execute();
}

bool TqsScript::Run()
{
    bool ok = Compile();
    if (ok) Execute();
    return ok;
}

Variant TqsScript::Evaluate(const std::string& Expression)
{
    FEvaluteRiseError = false;
    Variant result = Variant::Null();
    TqsScript* context = FProgRunning ? FProgRunning : this;
    auto temp = std::make_unique<TqsScript>(nullptr);
    // A procedure's program never holds the modules itself; they are found
    // through the parent chain when some program up the chain has them.
    bool chainHasModules = false;
    for (TqsScript* p = context; p; p = p->Parent())
        if (p->ModulesAdded()) chainHasModules = true;
    if (!chainHasModules) temp->AddRTTI();
    temp->SetParent(context);
    temp->OnGetVarValue = context->OnGetVarValue;
    rtl::TCountOnExit holdLineHook(FLineHookHeld);
    temp->SetSyntaxType(FSyntaxType);
    std::string text;
    if (rtl::AnsiSameText(FSyntaxType, "PascalScript"))
        text = "function qsEvaluateFUNC: Variant; begin Result := " + Expression + " end; begin end.";
    else if (rtl::AnsiSameText(FSyntaxType, "C++Script"))
        text = "Variant qsEvaluateFUNC() { return " + Expression + "; } {}";
    else if (rtl::AnsiSameText(FSyntaxType, "BasicScript"))
        text = "function qsEvaluateFUNC\r\nreturn " + Expression + "\r\nend function";
    else if (rtl::AnsiSameText(FSyntaxType, "JScript"))
        text = "function qsEvaluateFUNC() { return (" + Expression + "); }";
    else {
        // Another registered language has no evaluation wrapper.
        FEvaluteRiseError = true;
        return Variant("Evaluate is not available for language '" + FSyntaxType + "'");
    }
    temp->SetText(text);
    if (temp->Compile()) {
        if (TqsCustomVariable* f = temp->FindLocal("qsEvaluateFUNC")) result = f->GetValue();
    } else {
        result = Variant(temp->ErrorMsg());
        FEvaluteRiseError = true;
    }
    return result;
}

namespace {

// The routine's parameters for a host call: bindings to a running call's
// variables become copies of their values (the call must not write
// there), then the host's values in order.
void SetHostArguments(TqsProcVariable* f, const Variant& params)
{
    for (int i = 0; i < f->Count(); ++i) {
        TqsParamItem* p = f->Params(i);
        if (!p->Alias()) continue;
        const Variant bound = p->GetValue();
        p->SetAlias(nullptr);
        p->SetValue(bound);
    }
    if (!params.IsArray()) return;
    const int32_t hi = params.HighBound(1);
    for (int32_t i = 0; i <= hi; ++i) {
        if (i >= f->Count()) throw rtl::EListError("List index out of bounds (" + std::to_string(i) + ")");
        f->Params(i)->SetValue(params.GetElement({i}));
    }
}

// A host call of a script routine.  A call of a routine that is running
// (from a line hook or a host callback) sets the running call's values
// aside, as a recursive call does, and puts them back after.  varResults,
// when given, gets the parameters' values the call left.
Variant CallFromHost(TqsProcVariable* f, const Variant& params, Variant* varResults)
{
    rtl::TCountOnExit calling(f->Callers());
    TqsRunningValues saved(f);
    try {
        SetHostArguments(f, params);
        Variant r = f->GetValue();
        if (varResults && varResults->IsArray())
            for (int32_t i = 0; i <= varResults->HighBound(1) && i < f->Count(); ++i)
                varResults->SetElement({i}, f->Params(i)->GetValue());
        saved.Restore();
        return r;
    } catch (...) {
        saved.Restore();
        throw;
    }
}

} // namespace

Variant TqsScript::CallFunction2(TqsProcVariable* Func, const Variant& Params)
{
    return Func ? CallFromHost(Func, Params, nullptr) : Variant::Null();
}

Variant TqsScript::CallFunction(const std::string& Name, const Variant& Params)
{
    return CallFunction2(dynamic_cast<TqsProcVariable*>(FindLocal(Name)), Params);
}

Variant TqsScript::CallFunction1(const std::string& Name, Variant& Params)
{
    auto* f = dynamic_cast<TqsProcVariable*>(FindLocal(Name));
    return f ? CallFromHost(f, Params, &Params) : Variant::Null();
}

void TqsScript::ForThisAndNested(const std::function<void(TqsScript&)>& step)
{
    std::vector<TqsScript*> open{this};
    while (!open.empty()) {
        TqsScript* p = open.back();
        open.pop_back();
        step(*p);
        for (const Entry& e : p->FItems)
            if (auto* r = dynamic_cast<TqsProcVariable*>(e.Obj)) open.push_back(r->Prog());
    }
}

void TqsScript::Terminate()
{
    ForThisAndNested([](TqsScript& p) {
        p.FExitCalled = true;
        p.FTerminated = true;
    });
}

void TqsScript::ClearTerminated()
{
    ForThisAndNested([](TqsScript& p) { p.FTerminated = false; });
}

TqsScript* TqsScript::Root()
{
    TqsScript* r = this;
    while (r->Parent()) r = r->Parent();
    return r;
}

void TqsScript::AddCodeLine(const std::string& UnitName, const std::string& APos)
{
    size_t colon = APos.find(':');
    int line = rtl::StrToIntDef(APos.substr(0, colon), -1);
    if (line >= 0) FUnitLines[rtl::AnsiUpperCase(UnitName)].insert(line);
}

bool TqsScript::IsExecutableLine(int LineN, const std::string& UnitName) const
{
    auto it = FUnitLines.find(rtl::AnsiUpperCase(UnitName));
    return it != FUnitLines.end() && it->second.count(LineN) > 0;
}

} // namespace qs
