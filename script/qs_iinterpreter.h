// The script program and everything a script can name: variables, types,
// parameters, procedures, host classes with their members, designators and
// the statement tree the interpreter executes.
//
// A TqsScript is at once a compiled program and its symbol table; programs
// chain through Parent (every script routine owns a program whose parent is
// the program it was declared in), and a name not found locally is looked
// up in the parents.  Every value is an rtl::Variant; an object travels as
// its 32-bit handle (Variant::FromObject), 0 for none.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <typeinfo>
#include <unordered_map>
#include <vector>

#include "platform/rtl/Classes.h"
#include "platform/rtl/Lists.h"
#include "platform/rtl/TypInfo.h"
#include "platform/rtl/Variant.h"

namespace qs {

using rtl::Variant;

class TqsScript;
class TqsParamItem;
class TqsProcVariable;
class TqsClassVariable;
class TqsCustomHelper;
class TqsMethodHelper;
class TqsPropertyHelper;
class TqsStatement;
class TqsXMLItem;

enum TqsVarType {
    fvtInt, fvtBool, fvtFloat, fvtChar, fvtString, fvtClass, fvtArray, fvtVariant, fvtEnum,
    fvtConstructor
};

// Marker stamped into AddedBy of every item a binding module registers.
inline const void* const kqsModuleMarker = reinterpret_cast<const void*>(1);

// --- items ------------------------------------------------------------------------

// An owning list of items (parameters, statements, argument expressions).
// Entries may be nullptr (a range marker in a set expression).
class TqsItemList : public rtl::TObject {
public:
    TqsItemList() = default;
    ~TqsItemList() override;
    int Count() const { return static_cast<int>(FItems.size()); }
    TqsItemList* Item(int index) const { return FItems[static_cast<size_t>(index)]; }
    void Add(TqsItemList* item) { FItems.push_back(item); }
    // Takes the item out without freeing it.
    void Remove(TqsItemList* item);
    // Frees every item and empties the list.
    virtual void Clear();
    // Exchanges the entries of two lists.
    void SwapItems(TqsItemList& other) { FItems.swap(other.FItems); }

protected:
    std::vector<TqsItemList*> FItems;
};

using TqsGetVariableValueEvent =
    std::function<Variant(const std::string& VarName, TqsVarType VarTyp, const Variant& OldValue)>;
using TqsRunLineEvent =
    std::function<void(TqsScript* Sender, const std::string& UnitName, const std::string& SourcePos)>;
using TqsGetUnitEvent =
    std::function<void(TqsScript* Sender, const std::string& UnitName, std::string& UnitText)>;

class TqsCustomVariable : public TqsItemList {
public:
    TqsCustomVariable(const std::string& AName, TqsVarType ATyp, const std::string& ATypeName);

    virtual void SetValue(const Variant& value);
    virtual Variant GetValue();
    // Drops the stored value just before a SetValue that replaces it, so
    // that a text read from the variable earlier is held only by the reader
    // and can be appended to in place.  Plain storage only; the others keep
    // their value.
    virtual void ReleaseStoredValue() {}
    // The value as stored, for changing one cell or unit of it in place.
    virtual Variant* Storage() { return &FValue; }

    TqsParamItem* Params(int index) const;
    std::string GetFullTypeName() const;
    int GetNumberOfRequiredParams() const;

    const void* AddedBy() const { return FAddedBy; }
    void SetAddedBy(const void* v) { FAddedBy = v; }
    bool IsMacro() const { return FIsMacro; }
    void SetIsMacro(bool v) { FIsMacro = v; }
    bool IsReadOnly() const { return FIsReadOnly; }
    void SetIsReadOnly(bool v) { FIsReadOnly = v; }
    const std::string& Name() const { return FName; }
    void SetName(const std::string& n);
    const std::string& UppercaseName() const { return FUppercaseName; }
    bool NeedResult() const { return FNeedResult; }
    void SetNeedResult(bool v) { FNeedResult = v; }
    Variant* PValue() { return &FValue; }
    TqsCustomVariable* RefItem() const { return FRefItem; }
    void SetRefItem(TqsCustomVariable* v) { FRefItem = v; }
    const std::string& SourcePos() const { return FSourcePos; }
    void SetSourcePos(const std::string& v) { FSourcePos = v; }
    // The unit a declaration came from ("" for the main text), for hosts
    // that show where a name is declared; the interpreter itself finds
    // names by scope, never by unit.
    const std::string& SourceUnit() const { return FSourceUnit; }
    void SetSourceUnit(const std::string& v) { FSourceUnit = v; }
    TqsVarType Typ() const { return FTyp; }
    void SetTyp(TqsVarType t) { FTyp = t; }
    const std::string& TypeName() const { return FTypeName; }
    void SetTypeName(const std::string& v) { FTypeName = v; }
    // What the variable holds as declared, which a routine's idle values
    // go back to: a value, or for a declared array its bounds (low, high
    // per dimension), the blank array made only when it is wanted.
    const Variant& FreshValue() const { return FFreshValue; }
    void SetFreshValue(const Variant& v) { FFreshValue = v; }
    const std::vector<int32_t>& DeclaredBounds() const { return FDeclaredBounds; }
    void SetDeclaredBounds(std::vector<int32_t> b) { FDeclaredBounds = std::move(b); }
    // The bytes the blank array of the declared bounds holds (0 for none).
    int64_t DeclaredBytes() const;

    TqsGetVariableValueEvent OnGetVarValue;

protected:
    const void* FAddedBy = nullptr;
    bool FIsMacro = false;
    bool FIsReadOnly = false;
    std::string FName;
    bool FNeedResult = true;
    TqsCustomVariable* FRefItem = nullptr;
    std::string FSourcePos;
    std::string FSourceUnit;
    TqsVarType FTyp;
    std::string FTypeName;
    std::string FUppercaseName;
    Variant FValue = Variant::Null();
    Variant FFreshValue = Variant::Null();
    std::vector<int32_t> FDeclaredBounds;
};

// The cells of an array with these bounds (low, high per dimension); a
// dimension whose high bound is below its low one has none.
int64_t qsArrayCells(const std::vector<int32_t>& bounds);

// A script variable or constant: assignments convert by kind (Integer to a
// 32-bit integer, Boolean, Extended to a float, String to text); reading
// asks the host hook when there is one.
class TqsVariable : public TqsCustomVariable {
public:
    using TqsCustomVariable::TqsCustomVariable;
    void SetValue(const Variant& value) override;
    Variant GetValue() override;
    void ReleaseStoredValue() override;
    // The stored value without conversion (for-loop counters).
    void SetStored(const Variant& value) { FValue = value; }
};

class TqsTypeVariable : public TqsCustomVariable {
public:
    using TqsCustomVariable::TqsCustomVariable;
};

// A declared Char or String variable: keeps its own text, which string
// indexing changes in place.
class TqsStringVariable : public TqsVariable {
public:
    using TqsVariable::TqsVariable;
    void SetValue(const Variant& value) override;
    Variant GetValue() override;
    void ReleaseStoredValue() override;
    const std::string& Str() const { return FText.TextRef(); }
    void SetStr(std::string s) { FText = Variant(std::move(s)); }
    // The text as a value (its units read in place) and one unit of it
    // replaced in place (s[pos] := ch).
    const Variant& Text() const { return FText; }
    void SetCharAt(int32_t pos, const Variant& ch);
    Variant* Storage() override { return &FText; }

private:
    Variant FText = Variant(std::string());   // always a Unicode text
};

class TqsParamItem : public TqsCustomVariable {
public:
    TqsParamItem(const std::string& AName, TqsVarType ATyp, const std::string& ATypeName,
                 bool AIsOptional, bool AIsVarParam);
    const Variant& DefValue() const { return FDefValue; }
    void SetDefValue(const Variant& v) { FDefValue = v; }
    bool IsOptional() const { return FIsOptional; }
    void SetIsOptional(bool v) { FIsOptional = v; }
    bool IsVarParam() const { return FIsVarParam; }
    void SetIsVarParam(bool v) { FIsVarParam = v; }
    void ReleaseStoredValue() override;
    // A var parameter bound to the caller's variable for one call: reads,
    // writes and changes in place go to that variable, so a change made
    // through the parameter copies nothing.  nullptr: the parameter holds
    // its own value.
    TqsCustomVariable* Alias() const { return FAlias; }
    void SetAlias(TqsCustomVariable* v) { FAlias = v; }
    void SetValue(const Variant& value) override;
    Variant GetValue() override;
    Variant* Storage() override { return FAlias ? FAlias->Storage() : &FValue; }

private:
    TqsCustomVariable* FAlias = nullptr;
    Variant FDefValue = Variant::Null();
    bool FIsOptional;
    bool FIsVarParam;
};

// A script procedure or function; reading its value calls it with the
// parameter values the caller has stored.
class TqsProcVariable : public TqsCustomVariable {
public:
    TqsProcVariable(const std::string& AName, TqsVarType ATyp, const std::string& ATypeName,
                    TqsScript* AParent, bool AIsFunc);
    ~TqsProcVariable() override;
    Variant GetValue() override;
    bool Executing() const { return FExecuting; }
    bool IsFunc() const { return FIsFunc; }
    TqsScript* Prog() const { return FProgram; }
    // Counted (rtl::TCountOnExit) by a caller from setting the parameters
    // until it has taken the results: the values are in use then too.
    int& Callers() { return FCallers; }
    bool InUse() const { return FExecuting || FCallers > 0; }
    // Whether ResetValues would change anything: the routine ran since it
    // was made or reset, and no call is using it.
    bool Resettable() const { return !FFresh && !InUse(); }
    // The bytes ResetValues would give back, less what the fresh values
    // it makes hold (negative when they hold more).
    int64_t ReleasableBytes();
    // Gives every parameter and local, of whatever kind, the value a fresh
    // routine has (declared arrays their declared bounds, blank), each
    // old value let go before its fresh one is made.  Constants and the
    // hidden names the address operator adds stay.
    void ResetValues();

private:
    template <class F> void ForEachValue(F&& f);

    int FCallers = 0;
    bool FExecuting = false;
    bool FFresh = true;   // not called since made or reset
    bool FIsFunc;
    TqsScript* FProgram;
};

// The values of a routine's running invocation (its parameters with their
// bindings, its locals and Result), set aside while the routine is called
// again, by itself or by the host, and put back by Restore when that call
// is over.  Nothing is set aside when the routine is not running.
class TqsRunningValues {
public:
    explicit TqsRunningValues(TqsProcVariable* proc);
    // Whether v is one of the values set aside.
    bool Holds(const TqsCustomVariable* v) const;
    // Puts the values back; only the first call does anything.
    void Restore();

private:
    struct TSaved {
        TqsCustomVariable* Var;
        Variant Value;
        TqsCustomVariable* Alias;
    };
    std::vector<TSaved> FSaved;
};

class TqsCustomExpression : public TqsCustomVariable {
public:
    using TqsCustomVariable::TqsCustomVariable;
};

// --- binding modules ------------------------------------------------------------

// A binding module registers its vocabulary into a program in its
// constructor.
class TqsRTTIModule : public rtl::TObject {
public:
    explicit TqsRTTIModule(TqsScript* AScript) : FScript(AScript) {}
    TqsScript* Script() const { return FScript; }

protected:
    TqsScript* FScript;
};

using TqsRTTIModuleClass = TqsRTTIModule* (*)(TqsScript* AScript);
template <typename T>
TqsRTTIModule* qsModuleFactory(TqsScript* s) { return new T(s); }

// The global list of module classes, in start-up order; nullptr after the
// interpreter has shut down.
std::vector<TqsRTTIModuleClass>* GetRTTIModuleList();

// --- the program --------------------------------------------------------------------

class TqsScript : public rtl::TComponent {
public:
    explicit TqsScript(rtl::TComponent* AOwner = nullptr);
    ~TqsScript() override;
    std::string ClassName() const override { return "TqsScript"; }

    // --- symbol table ---
    void Add(const std::string& Name, rtl::TObject* Item);
    void Remove(rtl::TObject* Item);
    int Count() const { return static_cast<int>(FItems.size()); }
    rtl::TObject* Items(int index) const { return FItems[static_cast<size_t>(index)].Obj; }
    TqsCustomVariable* Find(const std::string& Name) const;
    TqsCustomVariable* FindLocal(const std::string& Name) const;
    TqsClassVariable* FindClass(const std::string& Name) const;

    // --- registration (overridable) ---
    virtual TqsClassVariable* AddClass(const rtl::TClassInfo* AClass, const std::string& Ancestor);
    virtual void AddConst(const std::string& Name, const std::string& Typ, const Variant& Value);
    virtual void AddEnum(const std::string& Typ, const std::string& Names);
    virtual void AddEnumSet(const std::string& Typ, const std::string& Names);
    virtual void AddComponent(rtl::TComponent* Form);
    virtual void AddForm(rtl::TComponent* Form);
    virtual TqsMethodHelper* AddMethod(const std::string& Syntax,
                                       std::function<Variant(rtl::TObject*, const rtl::TClassInfo*,
                                                             const std::string&, TqsMethodHelper*)> CallEvent,
                                       const std::string& Category = {}, const std::string& Description = {});
    virtual TqsMethodHelper* AddMethod(const std::string& Syntax,
                                       std::function<Variant(rtl::TObject*, const rtl::TClassInfo*,
                                                             const std::string&, Variant&)> CallEvent,
                                       const std::string& Category = {}, const std::string& Description = {});
    virtual void AddObject(const std::string& Name, rtl::TObject* Obj);
    virtual void AddVariable(const std::string& Name, const std::string& Typ, const Variant& Value);
    virtual void AddType(const std::string& TypeName, TqsVarType ParentType);

    void AddRTTI();
    void ClearRTTI();
    void Clear();
    void ClearItems(const void* Owner);
    void RemoveItems(const void* Owner);

    // --- compiling and running ---
    bool Compile();
    void Execute();
    bool Run();
    bool GetILCode(rtl::TStream& Stream);
    bool SetILCode(rtl::TStream& Stream);
    Variant Evaluate(const std::string& Expression);
    Variant CallFunction(const std::string& Name, const Variant& Params);
    Variant CallFunction1(const std::string& Name, Variant& Params);
    Variant CallFunction2(TqsProcVariable* Func, const Variant& Params);
    void Terminate();
    // Drops a stop request from this program and its routines' programs.
    void ClearTerminated();
    void SetVariable(const std::string& Name, const Variant& Value);

    void AddCodeLine(const std::string& UnitName, const std::string& APos);
    bool IsExecutableLine(int LineN, const std::string& UnitName) const;

    // --- properties ---
    const void* AddedBy() const { return FAddedBy; }
    void SetAddedBy(const void* v) { FAddedBy = v; }
    const std::string& ErrorMsg() const { return FErrorMsg; }
    // Cut as qsShortMessage cuts: a bad token is not repeated whole.
    void SetErrorMsg(const std::string& v);
    const std::string& ErrorPos() const { return FErrorPos; }
    void SetErrorPos(const std::string& v) { FErrorPos = v; }
    const std::string& ErrorUnit() const { return FErrorUnit; }
    void SetErrorUnit(const std::string& v) { FErrorUnit = v; }
    bool ExtendedCharset() const { return FExtendedCharset; }
    void SetExtendedCharset(bool v) { FExtendedCharset = v; }
    bool IsRunning() const { return FIsRunning; }
    void SetIsRunning(bool v) { FIsRunning = v; }
    rtl::TStringList& Lines() { return FLines; }
    void SetLines(const rtl::TStringList& l);
    // Convenience: the lines from one text (split at line ends).
    void SetText(const std::string& text);
    rtl::TStringList& Macros() { return FMacros; }
    bool MainProg() const { return FMainProg; }
    void SetMainProg(bool v) { FMainProg = v; }
    TqsScript* Parent() const { return FParent; }
    void SetParent(TqsScript* p) { FParent = p; }
    TqsScript* ProgRunning() const { return FProgRunning; }
    void SetProgRunning(TqsScript* p) { FProgRunning = p; }
    TqsStatement* Statement() const { return FStatement; }
    const std::string& SyntaxType() const { return FSyntaxType; }
    void SetSyntaxType(const std::string& v) { FSyntaxType = v; }
    rtl::TStringList& IncludePath() { return FIncludePath; }
    bool UseClassLateBinding() const { return FUseClassLateBinding; }
    void SetUseClassLateBinding(bool v) { FUseClassLateBinding = v; }
    bool EvaluteRiseError() const { return FEvaluteRiseError; }
    bool Terminated() const { return FTerminated; }
    bool ModulesAdded() const { return FModulesAdded; }

    TqsGetUnitEvent OnGetILUnit;
    TqsGetUnitEvent OnGetUnit;
    TqsRunLineEvent OnRunLine;
    TqsGetVariableValueEvent OnGetVarValue;
    // Set while Evaluate runs: the line hook is passed over (its parent's
    // is called instead) without being taken away, so a hook that
    // evaluates a watch is not freed while it runs.
    int FLineHookHeld = 0;

    // Loop and exit requests of the running statements.
    bool FBreakCalled = false;
    bool FContinueCalled = false;
    bool FExitCalled = false;
    bool FTerminated = false;
    // Drops pending exit, break and continue requests (an error replaces them).
    void ClearLeaveRequests() { FExitCalled = FBreakCalled = FContinueCalled = false; }
    // Runs and routine calls in progress on this program (kept on the
    // outermost program of a chain): a stop request stands until it is 0.
    int FRunDepth = 0;
    TqsScript* Root();
    // Runs and routine calls in progress on this program or a program under
    // it (a routine's, an evaluation's): while it is above 0 what the
    // program holds is in use, and a host call that would free it (Clear,
    // ClearRTTI, ClearItems, RemoveItems) is refused.
    int FInUse = 0;
    bool InUse() const { return FInUse > 0; }

private:
    struct Entry {
        std::string Upper;
        rtl::TObject* Obj;
    };
    // The newest item of that (upper-case) name, or nullptr.
    rtl::TObject* FindUpper(const std::string& upper) const;
    void Unindex(const Entry& e);
    // Applies a step to this program and to the programs of its routines,
    // nested to any depth, with a work list in place of recursion.
    void ForThisAndNested(const std::function<void(TqsScript&)>& step);
    // Frees every item keep() refuses, newest first, in one pass.
    void FreeItemsUnless(const std::function<bool(rtl::TObject*)>& keep);
    // Raises "The script is running: it cannot be <what>" while in use.
    void RefuseWhileInUse(const char* what) const;

    const void* FAddedBy = nullptr;
    std::string FErrorMsg;
    std::string FErrorPos;
    std::string FErrorUnit;
    bool FExtendedCharset = false;
    // The items in the order they were added, and the items of each
    // upper-case name, oldest first: a declaration costs one hash insert,
    // whatever the size of the table, and the newest of a name is found.
    std::vector<Entry> FItems;
    std::unordered_map<std::string, std::vector<rtl::TObject*>> FByName;
    bool FIsRunning = false;
    rtl::TStringList FLines;
    rtl::TStringList FMacros;
    bool FMainProg = false;
    TqsScript* FParent = nullptr;
    TqsScript* FProgRunning = nullptr;
    bool FModulesAdded = false;
    TqsStatement* FStatement;
    std::string FSyntaxType = "PascalScript";
    std::map<std::string, std::set<int>> FUnitLines;
    rtl::TStringList FIncludePath;
    bool FUseClassLateBinding = false;
    bool FEvaluteRiseError = false;
};

// --- class bindings ----------------------------------------------------------------

using TqsCallMethodNewEvent = std::function<Variant(rtl::TObject* Instance, const rtl::TClassInfo* ClassType,
                                                    const std::string& MethodName, TqsMethodHelper* Caller)>;
using TqsCallMethodEvent = std::function<Variant(rtl::TObject* Instance, const rtl::TClassInfo* ClassType,
                                                 const std::string& MethodName, Variant& Params)>;
using TqsGetValueEvent =
    std::function<Variant(rtl::TObject* Instance, const rtl::TClassInfo* ClassType, const std::string& PropName)>;
using TqsSetValueEvent = std::function<void(rtl::TObject* Instance, const rtl::TClassInfo* ClassType,
                                            const std::string& PropName, const Variant& Value)>;
using TqsGetValueNewEvent = std::function<Variant(rtl::TObject* Instance, const rtl::TClassInfo* ClassType,
                                                  const std::string& PropName, TqsPropertyHelper* Caller)>;
using TqsSetValueNewEvent =
    std::function<void(rtl::TObject* Instance, const rtl::TClassInfo* ClassType, const std::string& PropName,
                       const Variant& Value, TqsPropertyHelper* Caller)>;

// A member of a class as a designator applies it: the item before it, that
// item's value (normally the object) and the program.
class TqsCustomHelper : public TqsCustomVariable {
public:
    using TqsCustomVariable::TqsCustomVariable;
    TqsCustomVariable* ParentRef() const { return FParentRef; }
    void SetParentRef(TqsCustomVariable* v) { FParentRef = v; }
    const Variant& ParentValue() const { return FParentValue; }
    void SetParentValue(Variant v) { FParentValue = std::move(v); }
    TqsScript* Prog() const { return FProgram; }
    void SetProg(TqsScript* p) { FProgram = p; }

protected:
    // The object this member applies to; nullptr for a class-level use (the
    // member stands first in its designator, or follows a bare class name).
    // Raises SNoObject when it follows anything else that holds no live
    // object: nil, a freed object, a number that is no object's handle.
    rtl::TObject* Instance() const;
    // The instance, refused with a catchable "Invalid class typecast" when
    // it is not of cls (a member resolved for one class reached with an
    // object of another): the class's handler would do nothing silently.
    rtl::TObject* InstanceOfClass(const rtl::TClassInfo* cls) const;

    TqsCustomVariable* FParentRef = nullptr;
    Variant FParentValue;
    TqsScript* FProgram = nullptr;
};

class TqsPropertyHelper : public TqsCustomHelper {
public:
    TqsPropertyHelper(const std::string& AName, TqsVarType ATyp, const std::string& ATypeName,
                      const rtl::TClassInfo* AClass);
    Variant GetValue() override;
    void SetValue(const Variant& value) override;
    const rtl::TClassInfo* ClassRef() const { return FClassRef; }
    bool IsPublished() const { return FIsPublished; }
    void SetIsPublished(bool v) { FIsPublished = v; }

    TqsGetValueEvent OnGetValue;
    TqsSetValueEvent OnSetValue;
    TqsGetValueNewEvent OnGetValueNew;
    TqsSetValueNewEvent OnSetValueNew;
    // A module's guard around the store of a published property's value:
    // it may refuse the value before it calls Store, and count what the
    // store made after it (a bitmap's pixels made by a new size).
    using TStoreGuard =
        std::function<void(rtl::TObject* Instance, const Variant& Value, const std::function<void()>& Store)>;
    TStoreGuard OnStorePublished;

private:
    void StorePublished(rtl::TObject* instance, const rtl::TPropInfo* p, const Variant& value);
    const rtl::TClassInfo* FClassRef;
    bool FIsPublished = false;
};

class TqsMethodHelper : public TqsCustomHelper {
public:
    TqsMethodHelper(const std::string& Syntax, TqsScript* Script);
    Variant GetValue() override;
    void SetValue(const Variant& value) override;
    // The Index-th actual parameter; Count() gives the value being assigned
    // in an indexed-property write.
    Variant GetParam(int Index);
    void SetParam(int Index, const Variant& Value);

    // For constructor handlers: the class being constructed (the class item
    // before this member, else the registering class).
    const rtl::TClassInfo* ConstructedClass() const;

    const std::string& Category() const { return FCategory; }
    void SetCategory(const std::string& v) { FCategory = v; }
    const std::string& Description() const { return FDescription; }
    void SetDescription(const std::string& v) { FDescription = v; }
    bool IndexMethod() const { return FIndexMethod; }
    void SetIndexMethod(bool v) { FIndexMethod = v; }
    const std::string& Syntax() const { return FSyntax; }
    const rtl::TClassInfo* ClassRef() const { return FClassRef; }
    void SetClassRef(const rtl::TClassInfo* c) { FClassRef = c; }

    TqsCallMethodEvent OnCall;
    TqsCallMethodNewEvent OnCallNew;

private:
    std::string FCategory;
    const rtl::TClassInfo* FClassRef = nullptr;
    std::string FDescription;
    bool FIndexMethod = false;
    Variant FSetValue = Variant::Null();
    std::string FSyntax;
    Variant FVarArray;
};

class TqsComponentHelper : public TqsCustomHelper {
public:
    explicit TqsComponentHelper(rtl::TComponent* AComponent);
    Variant GetValue() override;
    // nullptr once the component is freed.
    rtl::TComponent* Component() const;

private:
    Variant FComponent;
};

class TqsCustomEvent;
using TqsEventClass = TqsCustomEvent* (*)(rtl::TObject* AObject, TqsProcVariable* AHandler);
template <typename T>
TqsCustomEvent* qsEventFactory(rtl::TObject* o, TqsProcVariable* h) { return new T(o, h); }

class TqsEventHelper : public TqsCustomHelper {
public:
    TqsEventHelper(const std::string& AName, const rtl::TClassInfo* AClass, TqsEventClass AEvent);
    Variant GetValue() override { return Variant(std::string()); }
    void SetValue(const Variant& value) override;

private:
    const rtl::TClassInfo* FClassRef;
    TqsEventClass FEvent;
};

// The indexer of an array variable (DimCount -1: the generic indexer of
// array Variants with one to three indexes).
class TqsArrayHelper : public TqsCustomHelper {
public:
    TqsArrayHelper(const std::string& AName, int DimCount, TqsVarType ATyp, const std::string& ATypeName);
    Variant GetValue() override;
    void SetValue(const Variant& value) override;
    // Changes the element the indexes name in the array where it is
    // stored (a character written through its index).
    void ChangeElement(const std::function<void(Variant&)>& change);
};

// An index into an element of a Variant array whose kind shows only when
// the script runs (v[1][2], a[3][1] in the languages without declared
// types): a cell of the array the element holds, or a character of its
// text.  Writes change the element where the array stores it.
class TqsElementHelper : public TqsArrayHelper {
public:
    TqsElementHelper() : TqsArrayHelper("__ElementHelper", -1, fvtVariant, "") {}
    Variant GetValue() override;
    void SetValue(const Variant& value) override;
};

class TqsStringHelper : public TqsCustomHelper {
public:
    TqsStringHelper();
    Variant GetValue() override;
    void SetValue(const Variant& value) override;
};

// Base of event adapters: binds itself into an instance's published event
// property and calls the script procedure when the event fires.
class TqsCustomEvent : public rtl::TObject {
public:
    TqsCustomEvent(rtl::TObject* AObject, TqsProcVariable* AHandler);
    ~TqsCustomEvent() override;
    // Stores the adapter's handler into the event property of the instance.
    virtual void Attach(const rtl::TPropInfo* Prop) = 0;
    TqsProcVariable* Handler() const { return FHandler; }
    rtl::TObject* Instance() const { return FInstance; }

protected:
    // Calls the script procedure with the event's arguments; nothing when
    // the procedure is running already.  Var arguments come back in args.
    void CallHandler(std::vector<Variant>& args);
    // A token the bound closures hold weakly: once the adapter is freed,
    // the event does nothing.
    std::shared_ptr<TqsCustomEvent*> FAlive;
    TqsProcVariable* FHandler;
    rtl::TObject* FInstance;
};

// Adapter for TNotifyEvent properties (procedure(Sender)).
class TqsNotifyEvent : public TqsCustomEvent {
public:
    using TqsCustomEvent::TqsCustomEvent;
    void Attach(const rtl::TPropInfo* Prop) override;
};

class TqsClassVariable : public TqsCustomVariable {
public:
    TqsClassVariable(const rtl::TClassInfo* AClass, const std::string& Ancestor);
    ~TqsClassVariable() override;
    Variant GetValue() override;

    TqsMethodHelper* AddConstructor(const std::string& Syntax, TqsCallMethodNewEvent CallEvent);
    TqsMethodHelper* AddConstructor(const std::string& Syntax, TqsCallMethodEvent CallEvent);
    TqsMethodHelper* AddMethod(const std::string& Syntax, TqsCallMethodNewEvent CallEvent);
    TqsMethodHelper* AddMethod(const std::string& Syntax, TqsCallMethodEvent CallEvent);
    TqsPropertyHelper* AddProperty(const std::string& Name, const std::string& Typ, TqsGetValueEvent GetEvent,
                                   TqsSetValueEvent SetEvent = nullptr);
    TqsPropertyHelper* AddPropertyEx(const std::string& Name, const std::string& Typ,
                                     TqsGetValueNewEvent GetEvent, TqsSetValueNewEvent SetEvent = nullptr);
    TqsMethodHelper* AddIndexProperty(const std::string& Name, const std::string& Params, const std::string& Typ,
                                      TqsCallMethodNewEvent CallEvent, bool AReadOnly = false);
    TqsMethodHelper* AddIndexProperty(const std::string& Name, const std::string& Params, const std::string& Typ,
                                      TqsCallMethodEvent CallEvent, bool AReadOnly = false);
    TqsMethodHelper* AddDefaultProperty(const std::string& Name, const std::string& Params,
                                        const std::string& Typ, TqsCallMethodNewEvent CallEvent,
                                        bool AReadOnly = false);
    TqsMethodHelper* AddDefaultProperty(const std::string& Name, const std::string& Params,
                                        const std::string& Typ, TqsCallMethodEvent CallEvent,
                                        bool AReadOnly = false);
    void AddEvent(const std::string& Name, TqsEventClass AEvent);
    void AddComponent(rtl::TComponent* Component);
    TqsCustomHelper* Find(const std::string& Name) const;

    const std::string& Ancestor() const { return FAncestor; }
    const rtl::TClassInfo* ClassRef() const { return FClassRef; }
    TqsCustomHelper* DefProperty() const { return FDefProperty; }
    void SetDefProperty(TqsCustomHelper* h) { FDefProperty = h; }
    int MembersCount() const { return FMembers.Count(); }
    TqsCustomHelper* Members(int i) const { return static_cast<TqsCustomHelper*>(FMembers.Item(i)); }
    TqsScript* Prog() const { return FProgram; }
    void SetProg(TqsScript* p) { FProgram = p; }

private:
    TqsCustomHelper* FindOwn(const std::string& Upper) const;

    std::string FAncestor;
    const rtl::TClassInfo* FClassRef;
    TqsCustomHelper* FDefProperty = nullptr;
    TqsItemList FMembers;
    TqsScript* FProgram = nullptr;
};

// --- designators ------------------------------------------------------------------------

class TqsDesignatorItem : public TqsItemList {
public:
    bool FFlag = false;
    TqsCustomVariable* FRef = nullptr;
    std::string FSourcePos;
    const std::string& SourcePos() const { return FSourcePos; }
};

enum TqsDesignatorKind { dkOther, dkVariable, dkStringArray, dkArray };

class TqsDesignator : public TqsCustomVariable {
public:
    explicit TqsDesignator(TqsScript* AProgram);
    ~TqsDesignator() override;
    void Borrow(TqsDesignator* ADesignator);
    void Finalize();
    Variant GetValue() override;
    void SetValue(const Variant& value) override;
    // The variable or parameter this designator names alone (no call, no
    // index, no member), nullptr otherwise.
    TqsCustomVariable* PlainVariable() const;
    void ReleaseStoredValue() override;

    TqsDesignatorItem* Step(int i) const { return static_cast<TqsDesignatorItem*>(Item(i)); }
    TqsDesignatorKind Kind() const { return FKind; }
    TqsScript* Program() const { return FProgram; }
    TqsXMLItem* LateBindingXmlSource() const { return FLateBindingXmlSource; }
    // Takes ownership.
    void SetLateBindingXmlSource(TqsXMLItem* x);
    // A member found by the class of the object a Variant variable held
    // when the designator was bound: the variable and that class.
    struct TVariantBinding {
        TqsCustomVariable* Variable;
        const std::type_info* Class;
    };
    // Keeps the designator's source (owned) with the bindings it made
    // through Variants: when one of those variables holds an object of
    // another class, or a value that is no object, the designator is bound
    // again before it is walked, so a member is always the one of the
    // object there now.
    void SetVariantBindings(TqsXMLItem* source, std::vector<TVariantBinding> bindings);

    TqsDesignatorKind FKind = dkOther;
    TqsScript* FMainProg;
    TqsScript* FProgram;
    TqsCustomVariable* FRef1 = nullptr;
    TqsDesignatorItem* FRef2 = nullptr;

protected:
    void ResolveLateBinding();
    // False when a Variant a member was bound through holds an object of
    // another class or a value that is no object (nil keeps the binding:
    // the walk reports it).
    bool VariantBindingsHold() const;
    void Rebind(TqsXMLItem* source);
    Variant Walk(bool write, const Variant& value);
    TqsXMLItem* FLateBindingXmlSource = nullptr;
    TqsXMLItem* FRebindSource = nullptr;
    std::vector<TVariantBinding> FVariantBindings;
};

class TqsVariableDesignator : public TqsDesignator {
public:
    using TqsDesignator::TqsDesignator;
    Variant GetValue() override;
    void SetValue(const Variant& value) override;
};

class TqsStringDesignator : public TqsDesignator {
public:
    using TqsDesignator::TqsDesignator;
    Variant GetValue() override;
    void SetValue(const Variant& value) override;
};

class TqsArrayDesignator : public TqsDesignator {
public:
    using TqsDesignator::TqsDesignator;
    Variant GetValue() override;
    void SetValue(const Variant& value) override;
};

// Case labels and "in" sets: expressions, a range being low, nullptr, high.
class TqsSetExpression : public TqsCustomVariable {
public:
    TqsSetExpression();
    bool Check(const Variant& Value);
    Variant GetValue() override;
};

// --- statements ----------------------------------------------------------------------------

// The base of all statements and the compound statement itself.
class TqsStatement : public TqsItemList {
public:
    TqsStatement(TqsScript* AProgram, const std::string& UnitName, const std::string& SourcePos);
    virtual void Execute();
    void RunLine();
    TqsStatement* Stmt(int i) const { return static_cast<TqsStatement*>(Item(i)); }
    TqsScript* Program() const { return FProgram; }
    const std::string& SourcePos() const { return FSourcePos; }
    const std::string& UnitName() const { return FUnitName; }

protected:
    // Runs the items as a compound statement.
    void ExecuteList();
    // A loop's poll of the host: called at the start of every iteration, it
    // notifies the host with the loop's own position when the iteration
    // before notified it of nothing (an empty body), so that the line hook
    // meets every iteration and can stop an endless empty loop.
    class TLoopPoll {
    public:
        explicit TLoopPoll(TqsStatement* ALoop) : FLoop(ALoop) {}
        void Iteration();

    private:
        TqsStatement* FLoop;
        uint64_t FMark = 0;
        bool FStarted = false;
    };
    TqsScript* FProgram;
    std::string FSourcePos;
    std::string FUnitName;
};

class TqsAssignmentStmt : public TqsStatement {
public:
    using TqsStatement::TqsStatement;
    ~TqsAssignmentStmt() override;
    void Execute() override;
    void Optimize();
    TqsDesignator* FDesignator = nullptr;
    TqsCustomExpression* FExpression = nullptr;
    TqsCustomVariable* FVar = nullptr;
    TqsCustomVariable* FExpr = nullptr;
};

// "v := v + a", "v += a", and chains "v := v + a + b" / "v := v & a & b"
// whose leftmost operand is the assigned variable.  Texts are appended to
// the variable's own text in place when nothing else holds it, so a loop
// that grows a text runs in linear time; the operands are evaluated, and
// errors raised, exactly as the expression would.
class TqsAssignPlusStmt : public TqsAssignmentStmt {
public:
    using TqsAssignmentStmt::TqsAssignmentStmt;
    void Execute() override;
    // The operands after the variable, in evaluation order, each with
    // whether it joins by "&"; empty: the single operand FExpr joins by "+".
    std::vector<std::pair<TqsCustomVariable*, bool>> FTails;
};
class TqsAssignMinusStmt : public TqsAssignmentStmt {
public:
    using TqsAssignmentStmt::TqsAssignmentStmt;
    void Execute() override;
};
class TqsAssignMulStmt : public TqsAssignmentStmt {
public:
    using TqsAssignmentStmt::TqsAssignmentStmt;
    void Execute() override;
};
class TqsAssignDivStmt : public TqsAssignmentStmt {
public:
    using TqsAssignmentStmt::TqsAssignmentStmt;
    void Execute() override;
};

class TqsCallStmt : public TqsStatement {
public:
    using TqsStatement::TqsStatement;
    ~TqsCallStmt() override;
    void Execute() override;
    TqsDesignator* FDesignator = nullptr;
    std::string FModificator;
};

class TqsIfStmt : public TqsStatement {
public:
    TqsIfStmt(TqsScript* AProgram, const std::string& UnitName, const std::string& SourcePos);
    ~TqsIfStmt() override;
    void Execute() override;
    // The else branch when it is one if statement alone (an else-if arm).
    TqsIfStmt* ElseIf() const;
    TqsCustomExpression* FCondition = nullptr;
    TqsStatement* FElseStmt;
};

class TqsCaseSelector : public TqsStatement {
public:
    using TqsStatement::TqsStatement;
    ~TqsCaseSelector() override;
    bool Check(const Variant& Value);
    void Execute() override { ExecuteList(); }
    TqsSetExpression* FSetExpression = nullptr;
};

class TqsCaseStmt : public TqsStatement {
public:
    TqsCaseStmt(TqsScript* AProgram, const std::string& UnitName, const std::string& SourcePos);
    ~TqsCaseStmt() override;
    void Execute() override;
    TqsCustomExpression* FCondition = nullptr;
    TqsStatement* FElseStmt;
    // A switch of the C-like languages: a break in its branch leaves the
    // switch, not the loop around it.
    bool FConsumesBreak = false;
};

class TqsRepeatStmt : public TqsStatement {
public:
    using TqsStatement::TqsStatement;
    ~TqsRepeatStmt() override;
    void Execute() override;
    TqsCustomExpression* FCondition = nullptr;
    bool FInverseCondition = false;
};

class TqsWhileStmt : public TqsStatement {
public:
    using TqsStatement::TqsStatement;
    ~TqsWhileStmt() override;
    void Execute() override;
    TqsCustomExpression* FCondition = nullptr;
};

class TqsForStmt : public TqsStatement {
public:
    using TqsStatement::TqsStatement;
    ~TqsForStmt() override;
    void Execute() override;
    TqsCustomExpression* FBeginValue = nullptr;
    bool FDown = false;
    TqsCustomExpression* FEndValue = nullptr;
    TqsCustomVariable* FVariable = nullptr;
};

class TqsVbForStmt : public TqsStatement {
public:
    using TqsStatement::TqsStatement;
    ~TqsVbForStmt() override;
    void Execute() override;
    TqsCustomExpression* FBeginValue = nullptr;
    TqsCustomExpression* FEndValue = nullptr;
    TqsCustomExpression* FStep = nullptr;
    TqsCustomVariable* FVariable = nullptr;
};

class TqsCppForStmt : public TqsStatement {
public:
    TqsCppForStmt(TqsScript* AProgram, const std::string& UnitName, const std::string& SourcePos);
    ~TqsCppForStmt() override;
    void Execute() override;
    TqsStatement* FFirstStmt;
    TqsCustomExpression* FExpression = nullptr;
    TqsStatement* FSecondStmt;
};

class TqsTryStmt : public TqsStatement {
public:
    TqsTryStmt(TqsScript* AProgram, const std::string& UnitName, const std::string& SourcePos);
    ~TqsTryStmt() override;
    void Execute() override;
    bool FIsExcept = false;
    TqsStatement* FExceptStmt;

private:
    void RunFinally();
    void EnterHandler(const std::string& className, const std::string& message);
};

class TqsBreakStmt : public TqsStatement {
public:
    using TqsStatement::TqsStatement;
    void Execute() override;
};
class TqsContinueStmt : public TqsStatement {
public:
    using TqsStatement::TqsStatement;
    void Execute() override;
};
class TqsExitStmt : public TqsStatement {
public:
    using TqsStatement::TqsStatement;
    void Execute() override;
};

class TqsWithStmt : public TqsStatement {
public:
    using TqsStatement::TqsStatement;
    ~TqsWithStmt() override;
    void Execute() override;
    TqsDesignator* FDesignator = nullptr;
    TqsCustomVariable* FVariable = nullptr;
};

// The exception raised when script routines nest deeper than the native
// stack allows (a runaway recursion), instead of exhausting it: "Stack
// overflow".  Scripts catch it with try...except like any run-time error.
class EqsStackOverflow : public rtl::Exception {
public:
    using Exception::Exception;
};
// Raises EqsStackOverflow when the running thread has less stack left than
// its reserve: a quarter of that thread's own stack, at most 512 KB.  Every
// step that recurses over the script (routine calls, expressions,
// statement blocks, host re-runs) asks, so that a script compiled on a
// thread with a large stack and run on one with a small stack stops with
// the error, not a crash.
void qsCheckNativeStack();

// A bound on the statements and loop iterations a thread's scripts may
// run (for untrusted scripts and tests); -1, the default, is no bound.
// Past it the running script raises EqsStepLimit "Step limit exceeded".
class EqsStepLimit : public rtl::Exception {
public:
    using Exception::Exception;
};
void SetStepLimit(int64_t steps);

// Raises, as the script's own run-time error, an error of the C++ library
// that a built-in let through: exhausted memory and a length beyond what a
// container holds become EOutOfMemory "Out of memory", any other error an
// Exception with its text.  Statements pass through it, so that the
// script's try statement catches every error and the host sees the
// script's error.
[[noreturn]] void qsRaiseScriptError(const std::exception& e);
// The message of that error.
std::string qsScriptErrorText(const std::exception& e);
// Holds back a few megabytes for this thread (once): the first error that
// runs out of memory gives them back, so that the script's error and its
// except block can still be set up.
void qsHoldMemoryReserve();
// Counts one step against the limit.
void CountStep();

} // namespace qs
