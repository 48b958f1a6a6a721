// Designators (evaluation walk and fast paths), set expressions and the
// execution of every statement class.
#include <algorithm>
#include <memory>
#include <new>
#include <utility>
#include <stdexcept>

#include "platform/rtl/ScopeGuard.h"
#include "platform/rtl/Strings.h"
#include "script/qs_iexpression.h"
#include "script/qs_iilparser.h"
#include "script/qs_iinterpreter.h"
#include "script/qs_isysrtti.h"
#include "script/qs_itools.h"
#include "script/qs_xml.h"

namespace qs {

namespace {
thread_local int64_t gStepsLeft = -1;
// Run-line notices given on this thread; loops compare it to tell an
// iteration that ran no statement.
thread_local uint64_t gLineNotices = 0;
}

void SetStepLimit(int64_t steps) { gStepsLeft = steps; }

void CountStep()
{
    if (gStepsLeft < 0) return;
    if (gStepsLeft == 0) throw EqsStepLimit("Step limit exceeded");
    --gStepsLeft;
}

// --- designators ------------------------------------------------------------------------

TqsDesignator::TqsDesignator(TqsScript* AProgram)
    : TqsCustomVariable("", fvtVariant, ""), FProgram(AProgram)
{
    FMainProg = AProgram;
    for (TqsScript* p = AProgram; p; p = p->Parent())
        if (p->MainProg()) {
            FMainProg = p;
            break;
        }
    if (AProgram && FMainProg) AProgram->SetUseClassLateBinding(FMainProg->UseClassLateBinding());
}

TqsDesignator::~TqsDesignator()
{
    delete FLateBindingXmlSource;
    delete FRebindSource;
}

void TqsDesignator::SetLateBindingXmlSource(TqsXMLItem* x)
{
    delete FLateBindingXmlSource;
    FLateBindingXmlSource = x;
}

void TqsDesignator::SetVariantBindings(TqsXMLItem* source, std::vector<TVariantBinding> bindings)
{
    delete FRebindSource;
    FRebindSource = source;
    FVariantBindings = std::move(bindings);
}

void TqsDesignator::Borrow(TqsDesignator* ADesignator)
{
    SwapItems(*ADesignator);
    std::swap(FRebindSource, ADesignator->FRebindSource);
    FVariantBindings = std::move(ADesignator->FVariantBindings);
    FKind = ADesignator->FKind;
    FRef1 = ADesignator->FRef1;
    FRef2 = ADesignator->FRef2;
    FTyp = ADesignator->FTyp;
    FTypeName = ADesignator->FTypeName;
    FIsReadOnly = ADesignator->FIsReadOnly;
    FRefItem = ADesignator->FRefItem;
}

void TqsDesignator::Finalize()
{
    int n = Count();
    if (n == 0) return;
    TqsCustomVariable* last = Step(n - 1)->FRef;
    if (last) {
        FTyp = last->Typ();
        FTypeName = last->TypeName();
        FIsReadOnly = last->IsReadOnly();
        if (FTyp == fvtConstructor) {
            FTyp = fvtClass;
            FTypeName = n >= 2 && Step(n - 2)->FRef ? Step(n - 2)->FRef->TypeName() : std::string();
        }
    }
    TqsCustomVariable* first = Step(0)->FRef;
    if (n == 1 && dynamic_cast<TqsVariable*>(first)) {
        FKind = dkVariable;
        FRefItem = first;
    } else if (n == 2 && dynamic_cast<TqsStringVariable*>(first) && Step(1)->Count() > 0) {
        FKind = dkStringArray;
        FRefItem = first;
        FRef1 = static_cast<TqsCustomVariable*>(Step(1)->Item(0));
    } else if (n == 2 && dynamic_cast<TqsVariable*>(first) && first->Typ() == fvtArray && first->RefItem()) {
        FKind = dkArray;
        FRefItem = first;
        FRef1 = first->RefItem();
        FRef2 = Step(1);
    } else {
        FKind = dkOther;
    }
}

void TqsDesignator::ResolveLateBinding()
{
    Rebind(FLateBindingXmlSource);
    delete std::exchange(FLateBindingXmlSource, nullptr);
}

// Builds the steps again from source, against the values they meet now.
// A member that cannot be found raises, and the steps are kept: the next
// evaluation tries again instead of acting on other steps.
void TqsDesignator::Rebind(TqsXMLItem* source)
{
    TqsILParser parser(FProgram);
    std::unique_ptr<TqsDesignator> d(parser.ResolveLateDesignator(source, FProgram));
    // The new steps replace the old ones (and the source, with the
    // bindings, that of the new steps).
    TqsItemList old;
    SwapItems(old);
    Borrow(d.get());
}

bool TqsDesignator::VariantBindingsHold() const
{
    for (const TVariantBinding& binding : FVariantBindings) {
        const Variant v = binding.Variable->GetValue();
        if (!v.IsObjectRef()) {
            const bool none = v.IsNull() || v.IsEmpty() || (v.IsInteger() && v.AsInt64() == 0);
            if (!none) return false;
            continue;
        }
        const rtl::TObject* obj = v.AsObject();
        if (obj && typeid(*obj) != *binding.Class) return false;
    }
    return true;
}

TqsCustomVariable* TqsDesignator::PlainVariable() const
{
    if (FLateBindingXmlSource || Count() != 1 || Step(0)->Count() != 0) return nullptr;
    TqsCustomVariable* v = Step(0)->FRef;
    return dynamic_cast<TqsVariable*>(v) || dynamic_cast<TqsParamItem*>(v) ? v : nullptr;
}

void TqsDesignator::ReleaseStoredValue()
{
    if (TqsCustomVariable* v = PlainVariable()) v->ReleaseStoredValue();
}

TqsRunningValues::TqsRunningValues(TqsProcVariable* proc)
{
    if (!proc || !proc->Executing()) return;
    TqsScript* prog = proc->Prog();
    for (int i = 0; i < prog->Count(); ++i) {
        auto* v = dynamic_cast<TqsCustomVariable*>(prog->Items(i));
        auto* p = dynamic_cast<TqsParamItem*>(v);
        if (!dynamic_cast<TqsVariable*>(v) && !p) continue;
        // A text is kept shared with the running local (copy on write),
        // not copied: a deep recursion costs no text per level.
        auto* sv = dynamic_cast<TqsStringVariable*>(v);
        FSaved.push_back({v, sv ? sv->Text() : *v->PValue(), p ? p->Alias() : nullptr});
    }
}

bool TqsRunningValues::Holds(const TqsCustomVariable* v) const
{
    return std::any_of(FSaved.begin(), FSaved.end(), [v](const TSaved& s) { return s.Var == v; });
}

void TqsRunningValues::Restore()
{
    for (TSaved& s : FSaved) {
        const bool ro = s.Var->IsReadOnly();
        s.Var->SetIsReadOnly(false);
        s.Var->SetValue(s.Value);
        s.Var->SetIsReadOnly(ro);
        if (auto* p = dynamic_cast<TqsParamItem*>(s.Var)) p->SetAlias(s.Alias);
    }
    FSaved.clear();
}

namespace {

// The variable a script routine's var parameter is bound to for the call
// (see TqsParamItem::Alias): a plain variable or parameter of the caller,
// or the variable a var parameter passed on is bound to, that the host
// does not supply and that is not one of the locals the call is about to
// set aside (a routine passing its own local on to itself).  A var
// parameter a routine passes on to itself stays bound to the variable
// outside.  nullptr: the value is copied in and written back after.
TqsCustomVariable* VarArgumentTarget(TqsCustomVariable* arg, const TqsRunningValues& saved)
{
    auto* ex = dynamic_cast<TqsExpression*>(arg);
    auto* node = ex ? dynamic_cast<TqsDesignatorNode*>(ex->Tree()) : nullptr;
    TqsCustomVariable* v = node ? node->FDesignator->PlainVariable() : nullptr;
    if (!v) return nullptr;
    if (auto* p = dynamic_cast<TqsParamItem*>(v); p && p->Alias()) v = p->Alias();
    if (saved.Holds(v)) return nullptr;
    if (v->IsReadOnly() || v->OnGetVarValue) return nullptr;
    return v;
}

// The values of a called item's var parameters, each with the caller's
// expression it goes back to; a parameter bound to the caller's variable
// has nothing to write back.
std::vector<std::pair<TqsCustomVariable*, Variant>> VarResults(TqsCustomVariable* item, TqsDesignatorItem* step)
{
    std::vector<std::pair<TqsCustomVariable*, Variant>> results;
    for (int j = 0; j < item->Count() && j < step->Count(); ++j)
        if (item->Params(j)->IsVarParam() && !item->Params(j)->Alias())
            if (auto* e = static_cast<TqsCustomVariable*>(step->Item(j))) results.emplace_back(e, item->Params(j)->GetValue());
    return results;
}

void UnbindParams(TqsCustomVariable* item)
{
    for (int j = 0; j < item->Count(); ++j) item->Params(j)->SetAlias(nullptr);
}

// A finished call of a script routine keeps no Result (the caller has
// taken it; the next call starts it empty).  Its parameters and locals
// keep their values between calls; the value budget takes them back from
// routines no call is using when it runs short.
void ReleaseResult(TqsProcVariable* proc)
{
    if (TqsCustomVariable* r = proc->RefItem()) r->ReleaseStoredValue();
}

// A built-in keeps no argument nor object it was called with once the
// call is over, finished or refused: nothing hidden stays counted against
// the value budget.
void ReleaseCallValues(TqsCustomVariable* item)
{
    auto* h = dynamic_cast<TqsCustomHelper*>(item);
    if (!h) return;
    for (int j = 0; j < h->Count(); ++j) h->Params(j)->ReleaseStoredValue();
    h->SetParentValue(Variant::Null());
}

// The arguments of a step given to the called item's parameters.  Script
// routines and built-ins bind their var parameters to the caller's
// variables; other items copy in and out.
void SetArguments(TqsCustomVariable* item, TqsDesignatorItem* step, const TqsRunningValues& saved, bool binds)
{
    std::vector<Variant> args;
    std::vector<TqsCustomVariable*> targets(static_cast<size_t>(step->Count()), nullptr);
    args.reserve(static_cast<size_t>(step->Count()));
    for (int j = 0; j < step->Count(); ++j) {
        auto* e = static_cast<TqsCustomVariable*>(step->Item(j));
        if (item->IsMacro()) {
            auto* ex = dynamic_cast<TqsExpression*>(e);
            args.push_back(Variant(ex ? ex->Source() : std::string()));
            continue;
        }
        if (binds && e && j < item->Count() && item->Params(j)->IsVarParam())
            targets[static_cast<size_t>(j)] = VarArgumentTarget(e, saved);
        args.push_back(targets[static_cast<size_t>(j)] || !e ? Variant::Null() : e->GetValue());
    }
    for (int j = 0; j < item->Count() && j < static_cast<int>(args.size()); ++j) {
        TqsParamItem* p = item->Params(j);
        p->SetAlias(nullptr);
        p->SetValue(args[static_cast<size_t>(j)]);
        p->SetAlias(targets[static_cast<size_t>(j)]);
    }
}

// The item called: its value read, or the value written to it.  What a
// host member makes is checked against the value budget when it returns.
Variant CallItem(TqsCustomVariable* item, bool write, const Variant& value, bool needResult)
{
    const bool host = dynamic_cast<TqsCustomHelper*>(item) != nullptr;
    const TqsCallBudget budget;
    Variant result = Variant::Null();
    if (write) {
        item->SetValue(value);
    } else {
        item->SetNeedResult(needResult);
        result = item->GetValue();
    }
    if (host) budget.Check();
    return result;
}

using TVarResults = std::vector<std::pair<TqsCustomVariable*, Variant>>;

void WriteBack(const TVarResults& results)
{
    for (auto& [e, val] : results) e->SetValue(val);
}

// After a routine raised, what it wrote to its var parameters still goes
// back to the caller's variables, as it does where the parameter is bound.
// A write the caller's variable refuses leaves it: the routine's own error
// is the one that goes on.
void WriteBackAfterRaise(const TVarResults& results)
{
    for (auto& [e, val] : results) {
        try {
            e->SetValue(val);
        } catch (const rtl::Exception&) {
        }
    }
}

// The member an index is written through (L[0] of L[0][1] := 'J', v[1]
// of v[1][2] := x): its call is bound again, once the last index is read,
// for the write of the changed text or element.  An array's copy is not kept: the element is
// written where the array is stored.
class TBoundMember {
public:
    static bool WritesThrough(TqsCustomVariable* item, TqsCustomVariable* next)
    {
        return (dynamic_cast<TqsStringHelper*>(next) || dynamic_cast<TqsElementHelper*>(next)) &&
               dynamic_cast<TqsCustomHelper*>(item);
    }
    void Keep(TqsCustomHelper* h)
    {
        FItem = h;
        FParentRef = h->ParentRef();
        FParentValue = h->ParentValue().IsArray() ? Variant::Null() : h->ParentValue();
        for (int j = 0; j < h->Count(); ++j) FArgs.push_back(h->Params(j)->GetValue());
    }
    void Bind(TqsScript* program) const
    {
        if (!FItem) return;
        for (int j = 0; j < FItem->Count() && j < static_cast<int>(FArgs.size()); ++j) {
            FItem->Params(j)->SetAlias(nullptr);
            FItem->Params(j)->SetValue(FArgs[static_cast<size_t>(j)]);
        }
        FItem->SetParentRef(FParentRef);
        FItem->SetParentValue(FParentValue);
        FItem->SetProg(program);
    }
    void Release() const
    {
        if (FItem) ReleaseCallValues(FItem);
    }

private:
    TqsCustomHelper* FItem = nullptr;
    TqsCustomVariable* FParentRef = nullptr;
    Variant FParentValue;
    std::vector<Variant> FArgs;
};

} // namespace

Variant TqsDesignator::Walk(bool write, const Variant& value)
{
    qsCheckNativeStack();
    if (FLateBindingXmlSource) ResolveLateBinding();
    else if (FRebindSource && !VariantBindingsHold()) Rebind(FRebindSource);
    Variant running = Variant::Null();
    TqsCustomVariable* prev = nullptr;
    const int n = Count();
    TBoundMember owner;
    const auto releaseOwner = rtl::OnScopeExit([&owner] { owner.Release(); });
    for (int s = 0; s < n; ++s) {
        TqsDesignatorItem* step = Step(s);
        TqsCustomVariable* item = step->FRef;
        if (!item) continue;
        const bool last = s == n - 1;
        if (dynamic_cast<TqsDesignator*>(item)) {
            prev = item;
            running = item->GetValue();
            continue;
        }
        auto* proc = dynamic_cast<TqsProcVariable*>(item);
        // The routine's values are in use from its parameters' setting
        // until its results are written back.
        int unused = 0;
        rtl::TCountOnExit calling(proc ? proc->Callers() : unused);
        // A recursive call: keep the running invocation's locals.
        TqsRunningValues saved(proc);
        bool called = false;
        try {
            if (item->Count() > 0) SetArguments(item, step, saved, proc || dynamic_cast<TqsMethodHelper*>(item));
            if (auto* h = dynamic_cast<TqsCustomHelper*>(item)) {
                h->SetParentRef(prev);
                // A write hands the running value over instead of keeping
                // a copy, so an array written through the helper is not
                // shared and its element is changed in place.
                if (last && write) h->SetParentValue(std::exchange(running, Variant::Null()));
                else h->SetParentValue(running);
                h->SetProg(FProgram);
            }
            prev = item;
            called = true;
            if (last && write) owner.Bind(FProgram);
            running = CallItem(item, last && write, value, last ? FNeedResult : true);
            if (write && s == n - 2 && TBoundMember::WritesThrough(item, Step(n - 1)->FRef))
                owner.Keep(static_cast<TqsCustomHelper*>(item));
            // The var parameters' results are taken before the running
            // invocation's locals come back, and written to the caller's
            // variables after: a recursive call passing its own local or
            // var parameter on must see the inner call's result there.
            TVarResults results = VarResults(item, step);
            UnbindParams(item);
            ReleaseCallValues(item);
            if (proc) ReleaseResult(proc);
            saved.Restore();
            WriteBack(results);
        } catch (...) {
            TVarResults results = called && proc ? VarResults(item, step) : TVarResults();
            UnbindParams(item);
            ReleaseCallValues(item);
            if (proc) ReleaseResult(proc);
            saved.Restore();
            WriteBackAfterRaise(results);
            throw;
        }
    }
    return running;
}

Variant TqsDesignator::GetValue() { return Walk(false, Variant()); }

void TqsDesignator::SetValue(const Variant& value) { Walk(true, value); }

Variant TqsVariableDesignator::GetValue()
{
    if (FLateBindingXmlSource) return TqsDesignator::GetValue();
    return FRefItem->GetValue();
}

void TqsVariableDesignator::SetValue(const Variant& value)
{
    if (FLateBindingXmlSource) return TqsDesignator::SetValue(value);
    FRefItem->SetValue(value);
}

Variant TqsStringDesignator::GetValue()
{
    auto* sv = static_cast<TqsStringVariable*>(FRefItem);
    return qsCharAt(sv->Text(), FRef1->GetValue().AsInteger());
}

void TqsStringDesignator::SetValue(const Variant& value)
{
    auto* sv = static_cast<TqsStringVariable*>(FRefItem);
    if (sv->IsReadOnly()) return;
    sv->SetCharAt(FRef1->GetValue().AsInteger(), value);
}

Variant TqsArrayDesignator::GetValue()
{
    auto* h = static_cast<TqsCustomHelper*>(FRef1);
    h->SetParentRef(FRefItem);
    h->SetParentValue(Variant::Null());
    auto release = rtl::OnScopeExit([h] { ReleaseCallValues(h); });
    for (int j = 0; j < FRef2->Count() && j < h->Count(); ++j)
        h->Params(j)->SetValue(static_cast<TqsCustomVariable*>(FRef2->Item(j))->GetValue());
    return h->GetValue();
}

void TqsArrayDesignator::SetValue(const Variant& value)
{
    auto* h = static_cast<TqsCustomHelper*>(FRef1);
    h->SetParentRef(FRefItem);
    h->SetParentValue(Variant::Null());
    auto release = rtl::OnScopeExit([h] { ReleaseCallValues(h); });
    for (int j = 0; j < FRef2->Count() && j < h->Count(); ++j)
        h->Params(j)->SetValue(static_cast<TqsCustomVariable*>(FRef2->Item(j))->GetValue());
    h->SetValue(value);
}

// --- set expressions --------------------------------------------------------------------------

TqsSetExpression::TqsSetExpression() : TqsCustomVariable("", fvtVariant, "") {}

bool TqsSetExpression::Check(const Variant& Value)
{
    const int n = Count();
    int i = 0;
    while (i < n) {
        auto* e = static_cast<TqsCustomVariable*>(Item(i));
        if (i + 2 < n && Item(i + 1) == nullptr) {
            Variant low = e ? e->GetValue() : Variant::Null();
            auto* he = static_cast<TqsCustomVariable*>(Item(i + 2));
            Variant high = he ? he->GetValue() : Variant::Null();
            if (Value >= low && Value <= high) return true;
            i += 3;
        } else {
            if (e && Value == e->GetValue()) return true;
            ++i;
        }
    }
    return false;
}

Variant TqsSetExpression::GetValue()
{
    const int n = Count();
    if (n == 0) return rtl::VarArrayCreate({0, -1}, rtl::varVariant);
    // Each evaluation makes an array as long as the source lists: kept in
    // the cells of another, such arrays count with the values alive.
    qsCheckValueBudget(static_cast<uint64_t>(n) * sizeof(Variant));
    Variant arr = rtl::VarArrayCreate({0, n - 1}, rtl::varVariant);
    for (int i = 0; i < n; ++i) {
        auto* e = static_cast<TqsCustomVariable*>(Item(i));
        arr.SetElement({i}, e ? e->GetValue() : Variant::Null());
    }
    return arr;
}

// --- statements -----------------------------------------------------------------------------

TqsStatement::TqsStatement(TqsScript* AProgram, const std::string& UnitName, const std::string& SourcePos)
    : FProgram(AProgram), FSourcePos(SourcePos), FUnitName(UnitName)
{
}

void TqsStatement::RunLine()
{
    CountStep();
    ++gLineNotices;
    for (TqsScript* p = FProgram; p; p = p->Parent())
        if (p->OnRunLine && p->FLineHookHeld == 0) {
            if (const auto handler = p->OnRunLine) handler(FProgram, FUnitName, FSourcePos);
            return;
        }
}

void TqsStatement::TLoopPoll::Iteration()
{
    if (FStarted && gLineNotices == FMark) FLoop->RunLine();
    FStarted = true;
    FMark = gLineNotices;
}

namespace {

bool IsOutOfMemory(const std::exception& e)
{
    return dynamic_cast<const std::bad_alloc*>(&e) || dynamic_cast<const std::length_error*>(&e);
}

// Memory held back while scripts run on this thread.  When memory runs
// out it is given back first, so that the script's error can be made and
// its except block entered (both allocate) even when many small items took
// the last of the memory.
constexpr size_t kMemoryReserve = size_t{4} << 20;
thread_local std::unique_ptr<char[]> tMemoryReserve;

void ReleaseMemoryReserve() { tMemoryReserve.reset(); }

} // namespace

void qsHoldMemoryReserve()
{
    if (!tMemoryReserve) tMemoryReserve.reset(new (std::nothrow) char[kMemoryReserve]);
}

std::string qsScriptErrorText(const std::exception& e)
{
    if (auto* own = dynamic_cast<const rtl::Exception*>(&e)) return own->Message();
    return IsOutOfMemory(e) ? "Out of memory" : e.what();
}

void qsRaiseScriptError(const std::exception& e)
{
    if (IsOutOfMemory(e)) {
        ReleaseMemoryReserve();
        throw rtl::EOutOfMemory(qsScriptErrorText(e));
    }
    throw rtl::Exception(qsScriptErrorText(e));
}

void TqsStatement::ExecuteList()
{
    qsCheckNativeStack();
    TqsScript* p = FProgram;
    const int n = Count();
    for (int i = 0; i < n; ++i) {
        if (p->FTerminated) return;
        try {
            Stmt(i)->Execute();
        } catch (const rtl::Exception&) {
            throw;
        } catch (const std::exception& e) {
            qsRaiseScriptError(e);
        }
        if (p->FBreakCalled || p->FContinueCalled || p->FExitCalled) return;
    }
}

void TqsStatement::Execute() { ExecuteList(); }

TqsAssignmentStmt::~TqsAssignmentStmt()
{
    delete FDesignator;
    delete FExpression;
}

void TqsAssignmentStmt::Optimize()
{
    FVar = FDesignator;
    if (auto* vd = dynamic_cast<TqsVariableDesignator*>(FDesignator); vd && vd->RefItem() && !vd->LateBindingXmlSource())
        FVar = vd->RefItem();
    FExpr = FExpression;
    if (auto* e = dynamic_cast<TqsExpression*>(FExpression))
        if (TqsCustomVariable* single = e->SingleItem()) {
            // A late-bound designator must still go through its expression.
            auto* d = dynamic_cast<TqsDesignator*>(single);
            if (!(d && d->LateBindingXmlSource())) FExpr = single;
        }
}

void TqsAssignmentStmt::Execute()
{
    RunLine();
    if (FProgram->FTerminated) return;
    FVar->SetValue(FExpr->GetValue());
}

void TqsAssignPlusStmt::Execute()
{
    RunLine();
    if (FProgram->FTerminated) return;
    // The variable's value is read first and shares its text with the
    // variable.  While every operand so far only appends text, the appends
    // wait (later operands may still read the variable); once the last
    // operand is in, the variable lets go of its text and the appends are
    // made to the one remaining holder, in place.
    Variant head = FVar->GetValue();
    const size_t n = FTails.empty() ? 1 : FTails.size();
    std::vector<std::pair<Variant, bool>> pending;
    size_t length = head.TextRef().size();
    bool deferring = head.IsString();
    Variant acc;
    for (size_t i = 0; i < n; ++i) {
        TqsCustomVariable* operand = FTails.empty() ? FExpr : FTails[i].first;
        const bool strCat = !FTails.empty() && FTails[i].second;
        Variant r = operand->GetValue();
        if (deferring) {
            if (strCat || head.ConcatenatesWith(r)) {
                if (strCat) r = Variant(rtl::VarToStr(r));   // fails here, as "&" would
                length += r.TextRef().size();
                qsCheckTextBytes(length);
                pending.emplace_back(std::move(r), strCat);
                continue;
            }
            acc = head;
            for (auto& [text, cat] : pending) qsAppendValue(acc, text, cat);
            pending.clear();
            deferring = false;
        } else if (i == 0) {
            acc = head;
        }
        qsAppendValue(acc, r, strCat);
    }
    if (deferring) {
        FVar->ReleaseStoredValue();
        acc = std::move(head);
        for (auto& [text, cat] : pending) qsAppendValue(acc, text, cat);
    }
    FVar->SetValue(acc);
}

void TqsAssignMinusStmt::Execute()
{
    RunLine();
    if (FProgram->FTerminated) return;
    Variant a = FVar->GetValue();
    Variant b = FExpr->GetValue();
    FVar->SetValue(a - b);
}

void TqsAssignMulStmt::Execute()
{
    RunLine();
    if (FProgram->FTerminated) return;
    Variant a = FVar->GetValue();
    Variant b = FExpr->GetValue();
    FVar->SetValue(a * b);
}

void TqsAssignDivStmt::Execute()
{
    RunLine();
    if (FProgram->FTerminated) return;
    Variant a = FVar->GetValue();
    Variant b = FExpr->GetValue();
    FVar->SetValue(a / b);
}

TqsCallStmt::~TqsCallStmt() { delete FDesignator; }

void TqsCallStmt::Execute()
{
    RunLine();
    if (FProgram->FTerminated) return;
    if (FModificator.empty()) {
        FDesignator->SetNeedResult(false);
        FDesignator->GetValue();
    } else if (FModificator == "+") {
        FDesignator->SetValue(FDesignator->GetValue() + Variant(1));
    } else if (FModificator == "-") {
        FDesignator->SetValue(FDesignator->GetValue() - Variant(1));
    }
}

TqsIfStmt::TqsIfStmt(TqsScript* AProgram, const std::string& UnitName, const std::string& SourcePos)
    : TqsStatement(AProgram, UnitName, SourcePos), FElseStmt(new TqsStatement(AProgram, UnitName, SourcePos))
{
}

// The arms of an else-if chain are taken out first and freed one by one:
// a chain of any length frees without recursion.
TqsIfStmt::~TqsIfStmt()
{
    std::vector<std::unique_ptr<TqsIfStmt>> arms;
    TqsIfStmt* s = this;
    while (TqsIfStmt* arm = s->ElseIf()) {
        s->FElseStmt->Remove(arm);
        arms.emplace_back(arm);
        s = arm;
    }
    delete FCondition;
    delete FElseStmt;
}

TqsIfStmt* TqsIfStmt::ElseIf() const
{
    return FElseStmt->Count() == 1 ? dynamic_cast<TqsIfStmt*>(FElseStmt->Item(0)) : nullptr;
}

// Walks an else-if chain in a loop, arm by arm, up to the arm whose
// condition holds or the last else branch.
void TqsIfStmt::Execute()
{
    for (TqsIfStmt* s = this; s; s = s->ElseIf()) {
        s->RunLine();
        if (FProgram->FTerminated) return;
        Variant c = s->FCondition->GetValue();
        if (c.IsBoolean() ? c.AsBoolean() : (!c.IsNull() && c.AsBoolean())) return s->ExecuteList();
        if (!s->ElseIf()) return s->FElseStmt->Execute();
    }
}

TqsCaseSelector::~TqsCaseSelector() { delete FSetExpression; }

bool TqsCaseSelector::Check(const Variant& Value) { return FSetExpression->Check(Value); }

TqsCaseStmt::TqsCaseStmt(TqsScript* AProgram, const std::string& UnitName, const std::string& SourcePos)
    : TqsStatement(AProgram, UnitName, SourcePos), FElseStmt(new TqsStatement(AProgram, UnitName, SourcePos))
{
}

TqsCaseStmt::~TqsCaseStmt()
{
    delete FCondition;
    delete FElseStmt;
}

void TqsCaseStmt::Execute()
{
    Variant v = FCondition->GetValue();
    RunLine();
    if (FProgram->FTerminated) return;
    const bool breakPending = FProgram->FBreakCalled;
    bool matched = false;
    for (int i = 0; i < Count() && !matched; ++i) {
        auto* sel = static_cast<TqsCaseSelector*>(Item(i));
        if (sel->Check(v)) {
            sel->Execute();
            matched = true;
        }
    }
    if (!matched) FElseStmt->Execute();
    if (FConsumesBreak && !breakPending) FProgram->FBreakCalled = false;
}

TqsRepeatStmt::~TqsRepeatStmt() { delete FCondition; }

void TqsRepeatStmt::Execute()
{
    RunLine();
    if (FProgram->FTerminated) return;
    TqsScript* p = FProgram;
    TLoopPoll poll(this);
    for (;;) {
        poll.Iteration();
        if (p->FTerminated) break;
        CountStep();
        ExecuteList();
        if (p->FBreakCalled || p->FExitCalled || p->FTerminated) break;
        p->FContinueCalled = false;
        bool c = FCondition->GetValue().AsBoolean();
        if (c != FInverseCondition) break;
    }
    p->FBreakCalled = false;
}

TqsWhileStmt::~TqsWhileStmt() { delete FCondition; }

void TqsWhileStmt::Execute()
{
    RunLine();
    if (FProgram->FTerminated) return;
    TqsScript* p = FProgram;
    TLoopPoll poll(this);
    for (;;) {
        poll.Iteration();
        if (p->FTerminated) break;
        CountStep();
        if (!FCondition->GetValue().AsBoolean()) break;
        ExecuteList();
        if (p->FBreakCalled || p->FExitCalled) break;
        p->FContinueCalled = false;
    }
    p->FBreakCalled = false;
}

TqsForStmt::~TqsForStmt()
{
    delete FBeginValue;
    delete FEndValue;
}

void TqsForStmt::Execute()
{
    int32_t b = FBeginValue->GetValue().AsInteger();
    int32_t e = FEndValue->GetValue().AsInteger();
    RunLine();
    TqsScript* p = FProgram;
    if (p->FTerminated) return;
    auto* var = static_cast<TqsVariable*>(FVariable);
    TLoopPoll poll(this);
    // 64-bit counter: a bound at the end of the integer range ends the loop
    // instead of overflowing.
    if (!FDown) {
        for (int64_t i = b; i <= e; ++i) {
            poll.Iteration();
            if (p->FTerminated) break;
            CountStep();
            var->SetStored(Variant(static_cast<int32_t>(i)));
            ExecuteList();
            if (p->FBreakCalled || p->FExitCalled || p->FTerminated) break;
            p->FContinueCalled = false;
        }
    } else {
        for (int64_t i = b; i >= e; --i) {
            poll.Iteration();
            if (p->FTerminated) break;
            CountStep();
            var->SetStored(Variant(static_cast<int32_t>(i)));
            ExecuteList();
            if (p->FBreakCalled || p->FExitCalled || p->FTerminated) break;
            p->FContinueCalled = false;
        }
    }
    p->FBreakCalled = false;
}

TqsVbForStmt::~TqsVbForStmt()
{
    delete FBeginValue;
    delete FEndValue;
    delete FStep;
}

void TqsVbForStmt::Execute()
{
    Variant b = FBeginValue->GetValue();
    Variant e = FEndValue->GetValue();
    Variant step = FStep ? FStep->GetValue() : Variant(1);
    bool down = step < Variant(0);
    RunLine();
    TqsScript* p = FProgram;
    if (p->FTerminated) return;
    auto* var = static_cast<TqsVariable*>(FVariable);
    Variant i = b;
    TLoopPoll poll(this);
    while (down ? i >= e : i <= e) {
        poll.Iteration();
        if (p->FTerminated) break;
        CountStep();
        var->SetStored(i);
        ExecuteList();
        if (p->FBreakCalled || p->FExitCalled || p->FTerminated) break;
        p->FContinueCalled = false;
        i = i + step;
    }
    p->FBreakCalled = false;
}

TqsCppForStmt::TqsCppForStmt(TqsScript* AProgram, const std::string& UnitName, const std::string& SourcePos)
    : TqsStatement(AProgram, UnitName, SourcePos), FFirstStmt(new TqsStatement(AProgram, UnitName, SourcePos)),
      FSecondStmt(new TqsStatement(AProgram, UnitName, SourcePos))
{
}

TqsCppForStmt::~TqsCppForStmt()
{
    delete FFirstStmt;
    delete FExpression;
    delete FSecondStmt;
}

void TqsCppForStmt::Execute()
{
    RunLine();
    TqsScript* p = FProgram;
    if (p->FTerminated) return;
    FFirstStmt->Execute();
    if (p->FTerminated) return;
    TLoopPoll poll(this);
    for (;;) {
        poll.Iteration();
        if (p->FTerminated) break;
        CountStep();
        if (!FExpression->GetValue().AsBoolean()) break;
        ExecuteList();
        if (p->FBreakCalled || p->FExitCalled) break;
        p->FContinueCalled = false;
        FSecondStmt->Execute();
    }
    p->FBreakCalled = false;
}

TqsTryStmt::TqsTryStmt(TqsScript* AProgram, const std::string& UnitName, const std::string& SourcePos)
    : TqsStatement(AProgram, UnitName, SourcePos), FExceptStmt(new TqsStatement(AProgram, UnitName, SourcePos))
{
}

TqsTryStmt::~TqsTryStmt() { delete FExceptStmt; }

namespace {

std::string ExceptionClassName(const rtl::Exception& e)
{
    // The dynamic class name without namespace ("EConvertError").
    std::string n = typeid(e).name();
    // Itanium mangling: N3rtl13EConvertErrorE or 10EqsSomething.
    std::string out;
    size_t i = 0;
    if (!n.empty() && n[0] == 'N') ++i;
    while (i < n.size() && isdigit(static_cast<unsigned char>(n[i]))) {
        size_t len = 0;
        while (i < n.size() && isdigit(static_cast<unsigned char>(n[i]))) len = len * 10 + static_cast<size_t>(n[i++] - '0');
        out = n.substr(i, len);
        i += len;
    }
    return out.empty() ? std::string("Exception") : out;
}

} // namespace

void TqsTryStmt::Execute()
{
    RunLine();
    TqsScript* p = FProgram;
    if (p->FTerminated) return;
    if (FIsExcept) {
        qsHoldMemoryReserve();
        try {
            ExecuteList();
        } catch (const EqsStepLimit&) {
            throw;
        } catch (const rtl::Exception& e) {
            // The error a built-in raised itself at the memory bound: the
            // memory is short all the same, and once answered, the code
            // after this try gets the margin to go on until it frees what
            // it holds.
            const bool outOfMemory = dynamic_cast<const rtl::EOutOfMemory*>(&e) != nullptr;
            if (outOfMemory) ReleaseMemoryReserve();
            p->ClearLeaveRequests();
            EnterHandler(ExceptionClassName(e), e.Message());
            if (outOfMemory) qsRefusalAnswered();
        } catch (const std::exception& e) {
            // An error of the C++ library that the statements' own
            // translation could not turn into the script's error (it ran
            // out of memory itself).
            if (IsOutOfMemory(e)) ReleaseMemoryReserve();
            p->ClearLeaveRequests();
            EnterHandler(IsOutOfMemory(e) ? "EOutOfMemory" : "Exception", qsScriptErrorText(e));
        }
    } else {
        try {
            ExecuteList();
        } catch (...) {
            // The block runs while the error is on its way: it may be the
            // value budget's, so it gets the room an except block gets.
            TqsHandlerAllowance allowance;
            RunFinally();
            throw;
        }
        RunFinally();
    }
}

// Gives the except block the error's class and message, then runs it.
// The block may use a little more than the value budget (it may run
// because the budget was reached), and the message it gets is short
// enough to be joined with other texts.
void TqsTryStmt::EnterHandler(const std::string& className, const std::string& message)
{
    TqsHandlerAllowance allowance;
    {
        // The error's class and message (of a bounded size) are given
        // however far past the budget the values are: a refusal here
        // would pass this try by.
        TqsBudgetExempt exempt;
        FProgram->SetVariable("ExceptionClassName", Variant(className));
        FProgram->SetVariable("ExceptionMessage", Variant(qsShortMessage(message)));
    }
    FExceptStmt->Execute();
}

// The finally block runs whole: requests to leave that are pending when it
// starts (exit, break, continue) wait until it ends, and a request the
// block makes itself takes effect after it.
void TqsTryStmt::RunFinally()
{
    TqsScript* p = FProgram;
    const bool exitCalled = p->FExitCalled, breakCalled = p->FBreakCalled, continueCalled = p->FContinueCalled;
    p->ClearLeaveRequests();
    // An error the block raises replaces the pending requests: the code
    // that catches it finds none set.
    auto dropOnRaise = rtl::OnScopeExit([p] { p->ClearLeaveRequests(); });
    FExceptStmt->Execute();
    dropOnRaise.Dismiss();
    p->FExitCalled = p->FExitCalled || exitCalled;
    p->FBreakCalled = p->FBreakCalled || breakCalled;
    p->FContinueCalled = p->FContinueCalled || continueCalled;
}

void TqsBreakStmt::Execute() { FProgram->FBreakCalled = true; }

void TqsContinueStmt::Execute() { FProgram->FContinueCalled = true; }

void TqsExitStmt::Execute()
{
    RunLine();
    FProgram->FExitCalled = true;
}

TqsWithStmt::~TqsWithStmt() { delete FDesignator; }

void TqsWithStmt::Execute()
{
    ExecuteList();
    FVariable->SetValue(FDesignator->GetValue());
}

} // namespace qs
