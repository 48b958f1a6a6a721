// What a host program asks of a compiled script: stopping it from the
// line hook, which lines hold code, calling its routines with their var
// parameters written back, members bound when first used, and events that
// fire while their handler runs.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <vector>

#include "GrowthFactor.h"
#include "ScriptTestUtil.h"
#include "TestBindings.h"
#include "platform/rtl/OleClasses.h"
#include "platform/rtl/Streams.h"
#include "platform/rtl/Strings.h"
#include "platform/rtl/Variant.h"

using namespace qstest;
using qs::Variant;

namespace {

// Terminate from the line hook stops the run at once, in the main block
// and inside a routine at any depth of recursion (a call returning does not
// let its callers go on); the next run starts afresh.
TEST(HostCalls, TerminateFromTheLineHook)
{
    struct TCase {
        const char* Text;
        int StopAtLine;      // the hook terminates when this line is first reached
        const char* Out;
        const char* NextRunOut;
    } cases[] = {
        {"begin\nOut := 'a';\nOut := Out + 'b';\nOut := Out + 'c';\nend.", 3, "a", "abc"},
        {"procedure P;\nbegin\nOut := Out + 'p';\nOut := Out + 'q';\nend;\n"
         "begin\nOut := 'a';\nP;\nOut := Out + 'z';\nend.", 4, "ap", "apqz"},
        {"var i: Integer;\nbegin\nOut := '';\nfor i := 1 to 10 do\nOut := Out + 'x';\nend.", 0, "xxxxxxxxxx",
         "xxxxxxxxxx"},
        {"procedure P(n: Integer);\nbegin\nif n > 0 then P(n - 1);\nOut := Out + IntToStr(n);\nend;\n"
         "begin\nOut := 'a';\nP(2);\nOut := Out + 'z';\nend.", 4, "a", "a012z"},
        {"function F(n: Integer): Integer;\nbegin\nResult := n;\nif n > 0 then Result := F(n - 1) + 1;\n"
         "Out := Out + 'f';\nend;\nvar k, m: Integer;\nbegin\nOut := '';\n"
         "for k := 1 to 3 do begin m := F(3); Out := Out + IntToStr(m) end;\nend.", 5, "", "ffff3ffff3ffff3"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Text);
        auto s = NewScript("PascalScript");
        s->AddVariable("Out", "String", Variant(std::string()));
        std::vector<int> lines;
        bool stopped = false;
        s->OnRunLine = [&](qs::TqsScript*, const std::string&, const std::string& pos) {
            const int line = rtl::StrToIntDef(pos.substr(0, pos.find(':')), -1);
            lines.push_back(line);
            if (line == c.StopAtLine && !stopped) {
                stopped = true;
                s->Terminate();   // the host stops its script, once
            }
        };
        s->SetText(c.Text);
        ASSERT_TRUE(s->Compile()) << s->ErrorMsg() << " at " << s->ErrorPos();
        s->Execute();
        EXPECT_EQ(Str(*s, "Out"), c.Out);
        // Every line the hook met holds code.
        for (int l : lines) EXPECT_TRUE(s->IsExecutableLine(l, "")) << "line " << l;
        lines.clear();
        s->OnRunLine = nullptr;
        s->Execute();
        EXPECT_FALSE(s->Terminated());
        EXPECT_EQ(Str(*s, "Out"), c.NextRunOut);
    }
}

// The line hook runs before a statement does its work, except that case
// and for statements evaluate their selector and bounds first.
TEST(HostCalls, LineHookOrderAgainstConditionsAndBounds)
{
    auto s = NewScript("PascalScript");
    s->AddVariable("Out", "String", Variant(std::string()));
    s->OnRunLine = [&](qs::TqsScript*, const std::string&, const std::string& pos) {
        qs::TqsCustomVariable* o = s->Find("Out");
        o->SetValue(Variant(rtl::VarToStr(o->GetValue()) + "L" + pos.substr(0, pos.find(':'))));
    };
    s->SetText("function F(n: Integer): Integer;\n"
               "begin\n"
               "  Out := Out + 'f'; Result := n\n"
               "end;\n"
               "var i: Integer;\n"
               "begin\n"
               "  case F(1) of 1: ; end;\n"
               "  for i := F(1) to F(1) do ;\n"
               "  if F(1) = 1 then ;\n"
               "  while F(0) = 1 do ;\n"
               "end.");
    ASSERT_TRUE(s->Compile()) << s->ErrorMsg() << " at " << s->ErrorPos();
    s->Execute();
    EXPECT_EQ(Str(*s, "Out"), "L3fL3L7" "L3fL3L3fL3L8" "L9L3fL3" "L10L3fL3");
}

TEST(HostCalls, ExecutableLines)
{
    auto s = NewScript("PascalScript");
    s->AddVariable("Out", "String", Variant(std::string()));
    s->SetText("var i: Integer;\n"        // 1: a declaration
               "begin\n"                  // 2
               "  // a comment\n"          // 3
               "  Out := 'x';\n"           // 4: code
               "\n"                        // 5
               "  i := 2;\n"               // 6: code
               "end.");
    ASSERT_TRUE(s->Compile()) << s->ErrorMsg();
    struct TLine { int Line; bool Code; };
    for (TLine l : {TLine{1, false}, {3, false}, {4, true}, {5, false}, {6, true}, {99, false}})
        EXPECT_EQ(s->IsExecutableLine(l.Line, ""), l.Code) << "line " << l.Line;
    EXPECT_FALSE(s->IsExecutableLine(4, "OtherUnit"));
}

// CallFunction hands the parameters in; CallFunction1 also writes the var
// parameters back into the caller's array.
TEST(HostCalls, CallFunctionAndVarParameterWriteBack)
{
    auto s = NewScript("PascalScript");
    s->SetText("function Twice(var a: Integer; b: Integer): Integer;\n"
               "begin a := a * 2; b := b + 1; Result := a + b end;\n"
               "procedure Named(var t: String); begin t := t + '!' end;\n"
               "begin end.");
    ASSERT_TRUE(s->Compile()) << s->ErrorMsg();
    s->Execute();

    Variant plain = rtl::VarArrayOf({Variant(int32_t(5)), Variant(int32_t(1))});
    EXPECT_EQ(s->CallFunction("Twice", plain).AsInteger(), 12);
    EXPECT_EQ(plain.GetElement({0}).AsInteger(), 5);   // not written back

    Variant params = rtl::VarArrayOf({Variant(int32_t(5)), Variant(int32_t(1))});
    EXPECT_EQ(s->CallFunction1("Twice", params).AsInteger(), 12);
    EXPECT_EQ(params.GetElement({0}).AsInteger(), 10);
    EXPECT_EQ(params.GetElement({1}).AsInteger(), 2);

    Variant text = rtl::VarArrayOf({Variant(std::string("hi"))});
    s->CallFunction1("Named", text);
    EXPECT_EQ(rtl::VarToStr(text.GetElement({0})), "hi!");
    // An unknown routine answers Null and leaves the parameters alone.
    EXPECT_TRUE(s->CallFunction1("Missing", text).IsNull());
    EXPECT_EQ(rtl::VarToStr(text.GetElement({0})), "hi!");
}

// A host call of a routine that is running (here from the line hook)
// wrote into the running call: its parameter, its local, and through its
// var parameter the caller's variable.  Each host call form now runs as a
// recursive call does, the running call's values set aside.
TEST(HostCalls, CallingARunningRoutineLeavesTheRunningCallsValues)
{
    enum TForm { ByName, ByNameWithResults, ByRoutine };
    for (TForm form : {ByName, ByNameWithResults, ByRoutine}) {
        SCOPED_TRACE(form);
        auto s = NewScript("PascalScript");
        s->AddVariable("Out", "String", Variant(std::string()));
        s->SetText("var X: String;\n"
                   "function F(a: String; var b: String): String; var loc: String;\n"
                   "begin loc := 'L-' + a;\n"
                   "  b := b + a;\n"
                   "  Result := a + '/' + loc + '/' + b;\n"
                   "end;\n"
                   "begin X := 'x'; Out := F('outer', X) + ' ' + X; end.");
        ASSERT_TRUE(s->Compile()) << s->ErrorMsg();
        std::string inner;
        Variant args = rtl::VarArrayOf({Variant(std::string("inner")), Variant(std::string("y"))});
        bool called = false;
        s->OnRunLine = [&](qs::TqsScript*, const std::string&, const std::string& pos) {
            if (called || rtl::StrToIntDef(pos.substr(0, pos.find(':')), -1) != 4) return;
            called = true;
            if (form == ByName) inner = rtl::VarToStr(s->CallFunction("F", args));
            if (form == ByNameWithResults) inner = rtl::VarToStr(s->CallFunction1("F", args));
            if (form == ByRoutine)
                inner = rtl::VarToStr(s->CallFunction2(dynamic_cast<qs::TqsProcVariable*>(s->FindLocal("F")), args));
        };
        s->Execute();
        ASSERT_TRUE(called);
        EXPECT_EQ(inner, "inner/L-inner/yinner");
        EXPECT_EQ(Str(*s, "Out"), "outer/L-outer/xouter xouter");
        EXPECT_EQ(rtl::VarToStr(args.GetElement({1})), form == ByNameWithResults ? "yinner" : "y");
    }
}

// An in-process automation object: a counter with a Value property and
// an Add method, reached from scripts through late binding.
class TCounter : public rtl::IDispatchObject {
public:
    Variant GetProperty(const std::string& name, const std::vector<Variant>&) override
    {
        if (rtl::SameText(name, "Value")) return Variant(FValue);
        throw rtl::Exception("Unknown name");
    }
    void SetProperty(const std::string& name, const std::vector<Variant>&, const Variant& value) override
    {
        if (!rtl::SameText(name, "Value")) throw rtl::Exception("Unknown name");
        FValue = value.AsInteger();
    }
    Variant Call(const std::string& name, const std::vector<Variant>& args) override
    {
        if (!rtl::SameText(name, "Add") || args.size() != 1) throw rtl::Exception("Unknown name");
        FValue += args[0].AsInteger();
        return Variant(FValue);
    }

private:
    int32_t FValue = 0;
};

TEST(HostCalls, CreateOleObjectWithAnInProcessClass)
{
    rtl::RegisterOleClass("Test.Counter", [] { return std::make_shared<TCounter>(); });
    struct TCase {
        const char* Text;
        const char* Out;
        const char* Error;
    } cases[] = {
        {"var o: Variant; begin o := CreateOleObject('test.counter'); o.Value := 5; o.Add(3); "
         "Out := IntToStr(o.Value) end.", "8", ""},
        {"var o: Variant; begin o := CreateOleObject('No.Such.Class') end.", "", "Invalid class string"},
        // A member the object refuses: the automation error names it.
        {"var o: Variant; begin o := CreateOleObject('test.counter'); o.Nope(1) end.", "",
         "OLE error 80020009: Nope: Unknown name"},
        {"var o: Variant; begin o := CreateOleObject('test.counter'); o.Size := 1 end.", "",
         "OLE error 80020009: Size: Unknown name"},
        {"var o: Variant; begin try o := CreateOleObject('No.Such.Class') except Out := ExceptionMessage end end.",
         "Invalid class string", ""},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Text);
        auto s = NewScript("PascalScript");
        s->AddVariable("Out", "String", Variant(std::string()));
        auto r = CompileAndRun(*s, c.Text);
        ASSERT_TRUE(r.Compiled) << r.ErrorMsg << " at " << r.ErrorPos;
        EXPECT_EQ(r.RuntimeError, c.Error);
        EXPECT_EQ(Str(*s, "Out"), c.Out);
    }
    rtl::UnregisterOleClass("Test.Counter");
}

// A member that a class-typed item lacks while it holds nothing at compile
// time: with late binding it is looked up on the object the item holds when
// the line first runs (here a component it owns); without, the compiler
// refuses it.
TEST(HostCalls, LateBoundMembers)
{
    RegisterTestModule();
    struct TCase {
        const char* Text;
        bool Late;
        const char* CompileError;   // "" when it compiles
        const char* Out;
        const char* RuntimeError;
    } cases[] = {
        {"var c: TComponent; begin c := Obj; c.Child.Caption := 'x'; Out := c.Child.Caption end.", true, "", "x", ""},
        {"var c: TComponent; begin c := Obj; c.Child.Caption := 'x' end.", false, "Undeclared identifier: 'Child'", "",
         ""},
        // A routine's own program takes the setting over from the script.
        {"var c: TComponent;\nprocedure P; begin c.Child.Add(4); Out := IntToStr(c.Child.Count) end;\n"
         "begin c := Obj; P end.",
         true, "", "4", ""},
        // Bound once: the second pass through the loop reuses the first binding.
        {"var c: TComponent; i: Integer; begin c := Obj; for i := 1 to 3 do c.Child.Add(i); "
         "Out := IntToStr(c.Child.Count) end.",
         true, "", "6", ""},
        // An object the compiler can see is resolved at once, late binding or not.
        {"begin Obj.Child.Caption := 'y'; Out := Obj.Child.Caption end.", false, "", "y", ""},
        // What the object does not have is still an error, raised when the line runs
        // and caught like any other.
        {"var c: TComponent; begin c := Obj; c.Nothing.Caption := 'x' end.", true, "", "", "Undeclared identifier: 'Nothing'"},
        {"var c: TComponent; begin c := Obj; try c.Nothing.Caption := 'x' except Out := ExceptionMessage end end.", true,
         "", "Undeclared identifier: 'Nothing'", ""},
        // A failed binding is tried again, not replaced by the item before it.
        {"var c: TComponent; i: Integer; begin c := Obj; "
         "for i := 1 to 2 do try c.Nothing.Caption := 'x' except Out := Out + '!' end; "
         "if c = Obj then Out := Out + '=' end.",
         true, "", "!!=", ""},
        // A Variant is bound by what it holds when the line runs; holding
        // nothing then, it has no members.
        {"var v: Variant; begin v := Obj; v.Caption := 'z'; Out := v.Caption end.", false, "", "z", ""},
        {"var v: Variant; begin v.Foo := 1; Out := 'written' end.", false, "", "", "Undeclared identifier: 'Foo'"},
        {"var v: Variant; begin Out := v.Foo end.", false, "", "", "Undeclared identifier: 'Foo'"},
        {"var v: Variant; begin v[1] := 'J'; Out := 'written' end.", false, "", "", "Array type required"},
        {"var v: Variant; begin v := 'abc'; v[2] := 'x'; Out := v end.", false, "", "axc", ""},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Text);
        TScriptCounter obj(nullptr);
        auto* child = new TScriptCounter(&obj);
        child->SetName("Child");
        auto s = NewScript("PascalScript");
        s->SetUseClassLateBinding(c.Late);
        s->AddVariable("Out", "String", Variant(std::string()));
        s->AddObject("Obj", &obj);
        auto r = CompileAndRun(*s, c.Text);
        EXPECT_EQ(r.ErrorMsg, c.CompileError);
        EXPECT_EQ(r.RuntimeError, c.RuntimeError);
        EXPECT_EQ(Str(*s, "Out"), c.Out);
    }
}

// An event that fires while its handler runs (raised by the handler itself,
// or while the script called that routine directly) is dropped; another
// handler still runs, and a handler that failed runs again next time.
TEST(HostCalls, EventsDoNotReenterTheirHandler)
{
    RegisterTestModule();
    struct TCase {
        const char* Text;
        const char* Out;
    } cases[] = {
        {"procedure H(Sender: TObject); begin Out := Out + 'E'; Obj.Fire end;\n"
         "begin Obj.OnChange := 'H'; Obj.Fire; Obj.Fire end.",
         "EE"},
        {"procedure H(Sender: TObject); begin Out := Out + 'E'; Obj.Fire end;\n"
         "begin Obj.OnChange := 'H'; H(nil); Out := Out + '|'; Obj.Fire end.",
         "E|E"},
        // The same handler on two objects: the second object's event is dropped too.
        {"procedure H(Sender: TObject); begin Out := Out + 'E'; Other.Fire end;\n"
         "begin Obj.OnChange := 'H'; Other.OnChange := 'H'; Obj.Fire end.",
         "E"},
        // Different handlers nest.
        {"procedure A(Sender: TObject); begin Out := Out + 'A'; Other.Fire; Out := Out + 'a' end;\n"
         "procedure B(Sender: TObject); begin Out := Out + 'B'; Obj.Fire end;\n"
         "begin Obj.OnChange := 'A'; Other.OnChange := 'B'; Obj.Fire end.",
         "ABa"},
        // A recursive routine is not an event: it still recurses.
        {"procedure H(Sender: TObject); begin Out := Out + 'E'; if Length(Out) < 3 then H(nil) end;\n"
         "begin Obj.OnChange := 'H'; Obj.Fire end.",
         "EEE"},
        // A handler that raised is free to run on the next event.
        {"procedure H(Sender: TObject); begin Out := Out + 'E'; RaiseException('x') end;\n"
         "begin Obj.OnChange := 'H'; try Obj.Fire except Out := Out + '!' end; "
         "try Obj.Fire except Out := Out + '!' end end.",
         "E!E!"},
        // A handler without parameters takes none of the event's arguments;
        // a function serves too, its result unused.
        {"procedure H; begin Out := Out + 'E' end;\nbegin Obj.OnChange := 'H'; Obj.Fire end.", "E"},
        {"function H(Sender: TObject): Integer; begin Out := Out + 'F'; Obj.Fire; Result := 5 end;\n"
         "begin Obj.OnChange := 'H'; Obj.Fire end.",
         "F"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Text);
        TScriptCounter obj(nullptr), other(nullptr);
        auto s = NewScript("PascalScript");
        s->AddVariable("Out", "String", Variant(std::string()));
        s->AddObject("Obj", &obj);
        s->AddObject("Other", &other);
        auto r = CompileAndRun(*s, c.Text);
        ASSERT_TRUE(r.Compiled) << r.ErrorMsg << " at " << r.ErrorPos;
        EXPECT_EQ(r.RuntimeError, "");
        EXPECT_EQ(Str(*s, "Out"), c.Out);
    }
}

} // namespace

// Names in the program: the item added last wins and removing it shows
// the earlier one again; constants convert once and then stay; enum sets
// are powers of two; Result in any case; Clear keeps the bound modules.
TEST(ProgramItems, NamesConstantsEnumSetsAndClear)
{
    auto s = NewScript("PascalScript");
    auto* first = new qs::TqsVariable("X", qs::fvtInt, "Integer");
    first->SetValue(qs::Variant(1));
    s->Add("X", first);
    auto* second = new qs::TqsVariable("x", qs::fvtInt, "Integer");
    second->SetValue(qs::Variant(2));
    s->Add("x", second);
    EXPECT_EQ(rtl::VarToStr(s->Evaluate("X")), "2");
    s->Remove(second);
    delete second;
    EXPECT_EQ(rtl::VarToStr(s->Evaluate("X")), "1");
    s->AddVariable("X", "Integer", qs::Variant(3));   // a known name is not added again
    EXPECT_EQ(rtl::VarToStr(s->Evaluate("X")), "1");

    s->AddConst("C", "Integer", qs::Variant(2.7));
    EXPECT_EQ(rtl::VarToStr(s->Evaluate("C")), "3");
    s->SetVariable("C", qs::Variant(9));
    EXPECT_EQ(rtl::VarToStr(s->Evaluate("C")), "3");

    s->AddEnumSet("TFlags", "fA, fB, fC, fD");
    EXPECT_EQ(rtl::VarToStr(s->Evaluate("IntToStr(fA) + IntToStr(fB) + IntToStr(fC) + IntToStr(fD)")), "1248");

    s->AddVariable("Out", "String", qs::Variant(std::string()));
    auto r = CompileAndRun(*s, "function F: Integer; begin result := 4 end; begin Out := IntToStr(F) end.");
    ASSERT_TRUE(r.Compiled) << r.ErrorMsg;
    EXPECT_EQ(Str(*s, "Out"), "4");

    s->Clear();
    EXPECT_EQ(s->Find("Out"), nullptr);
    EXPECT_EQ(rtl::VarToStr(s->Evaluate("Round(2.5) + Length('abc')")), "5");
}

// A host routine declared as a macro gets the source text of its argument,
// not its value.
TEST(ProgramItems, MacroFunctionGetsTheArgumentText)
{
    auto s = NewScript("PascalScript");
    s->AddVariable("Out", "String", qs::Variant(std::string()));
    std::string seen;
    s->AddMethod("macrofunction Quote(e: Variant): String",
                 [&](rtl::TObject*, const rtl::TClassInfo*, const std::string&, qs::TqsMethodHelper* m) {
                     seen = rtl::VarToStr(m->GetParam(0));
                     return qs::Variant(std::string("q"));
                 });
    auto r = CompileAndRun(*s, "var i: Integer; begin i := 2; Out := Quote(i + 1) end.");
    ASSERT_TRUE(r.Compiled) << r.ErrorMsg << " at " << r.ErrorPos;
    EXPECT_EQ(r.RuntimeError, "");
    EXPECT_EQ(seen, "i + 1");
    EXPECT_EQ(Str(*s, "Out"), "q");
}

namespace {

// Members a host adds in the array form: the handler gets the arguments in
// one array and its changes to var parameters reach the script; an indexed
// write gets the assigned value after the indexes.  Properties with the
// helper-form getter and setter get the property name and the helper.
TEST(HostCalls, ArrayFormMembersAndHelperFormProperties)
{
    RegisterTestModule();
    auto s = NewScript("PascalScript");
    TScriptCounter obj(nullptr);
    s->AddObject("Obj", &obj);
    s->AddVariable("Out", "String", Variant(std::string()));
    qs::TqsClassVariable* c = s->FindClass("TScriptCounter");
    ASSERT_NE(c, nullptr);
    std::vector<std::string> calls;
    std::map<int, int> cells;
    auto arrayForm = [&](rtl::TObject* inst, const rtl::TClassInfo* cls, const std::string& name, Variant& params) {
        calls.push_back(name + ":" + cls->Name() + ":" + std::to_string(rtl::VarArrayHighBound(params, 1) + 1));
        if (inst != &obj) return Variant(-1);
        if (name == "SWAP") {
            Variant a = params[0];
            params.SetElement({0}, params[1]);
            params.SetElement({1}, a);
            return Variant(a.AsInteger() * 10 + params[0].AsInteger());
        }
        if (name == "CELLS.GET") return Variant(cells[params[0].AsInteger() * 10 + params[1].AsInteger()]);
        if (name == "CELLS.SET") cells[params[0].AsInteger() * 10 + params[1].AsInteger()] = params[2].AsInteger();
        return Variant(0);
    };
    c->AddMethod("function Swap(var a, b: Integer): Integer", arrayForm);
    c->AddIndexProperty("Cells", "Integer, Integer", "Integer", arrayForm);
    int stored = 0;
    c->AddPropertyEx(
        "Twice", "Integer",
        [&](rtl::TObject*, const rtl::TClassInfo*, const std::string& name, qs::TqsPropertyHelper* h) {
            calls.push_back(name + ":" + h->Name());
            return Variant(stored * 2);
        },
        [&](rtl::TObject*, const rtl::TClassInfo*, const std::string& name, const Variant& v, qs::TqsPropertyHelper*) {
            calls.push_back(name + "=" + rtl::VarToStr(v));
            stored = v.AsInteger();
        });
    auto r = CompileAndRun(*s,
                           "var a, b, r: Integer;\n"
                           "begin\n"
                           "  a := 1; b := 2; r := Obj.Swap(a, b);\n"
                           "  Obj.Cells[1, 2] := 7; Obj.Twice := 4;\n"
                           "  Out := IntToStr(a) + IntToStr(b) + ';' + IntToStr(r) + ';' + IntToStr(Obj.Cells[1, 2]) + ';' + IntToStr(Obj.Twice);\n"
                           "end.");
    ASSERT_TRUE(r.Compiled) << r.ErrorMsg << " at " << r.ErrorPos;
    EXPECT_EQ(r.RuntimeError, "");
    EXPECT_EQ(Str(*s, "Out"), "21;12;7;8");
    EXPECT_EQ(calls, (std::vector<std::string>{"SWAP:TScriptCounter:2", "CELLS.SET:TScriptCounter:3", "TWICE=4",
                                               "CELLS.GET:TScriptCounter:2", "TWICE:Twice"}));
}

// Names are held in a hashed table: each one added was moved into a sorted
// table, so registering n names took time in n squared (160,000 host
// variables, 17 s).
TEST(ProgramItems, RegisteringNamesTakesLinearTime)
{
    const auto registerVars = [](int n) {
        return tectest::CpuSeconds([n] {
            auto s = NewScript("PascalScript");
            for (int i = 0; i < n; ++i) s->AddVariable("v" + std::to_string(i), "Integer", Variant(i));
            EXPECT_EQ(rtl::VarToStr(s->Evaluate("v" + std::to_string(n / 2))), std::to_string(n / 2));
        });
    };
    EXPECT_TRUE(tectest::GrowthUnder(registerVars, 16000, 50.0));
}

// A host routine that the running script calls freed the statements being
// run with Clear (a crash).  Every call that frees what a run uses is
// refused while the script or one of its routines runs, with an error the
// host sees; the run goes on, and afterwards the calls work.
TEST(HostCalls, CallsThatFreeARunningScriptAreRefused)
{
    using TCall = std::function<std::string(qs::TqsScript&)>;
    const auto raised = [](const std::function<void()>& call) {
        try {
            call();
            return std::string("done");
        } catch (const rtl::Exception& e) {
            return e.Message();
        }
    };
    const struct Case {
        const char* name;
        TCall call;
        const char* said;
    } cases[] = {
        {"Clear", [&](qs::TqsScript& s) { return raised([&] { s.Clear(); }); },
         "The script is running: it cannot be cleared"},
        {"ClearRTTI", [&](qs::TqsScript& s) { return raised([&] { s.ClearRTTI(); }); },
         "The script is running: it cannot be cleared"},
        {"ClearItems", [&](qs::TqsScript& s) { return raised([&] { s.ClearItems(nullptr); }); },
         "The script is running: it cannot be changed"},
        // These add to the program and free nothing: they are survived.
        {"Compile",
         [](qs::TqsScript& s) {
             s.SetText("begin Out := Out + 'other' end.");
             return s.Compile() ? std::string("compiled") : s.ErrorMsg();
         },
         "compiled"},
        {"RemoveItems of no owner's", [&](qs::TqsScript& s) { return raised([&] { s.RemoveItems(&s); }); },
         "The script is running: it cannot be changed"},
    };
    const std::string text = "var i: Integer;\n"
                             "function G(a: String): String; begin Hook; Result := a + IntToStr(i) end;\n"
                             "begin for i := 1 to 3 do begin Out := Out + IntToStr(i); if i = 2 then G('x') end end.";
    for (const Case& c : cases)
        for (bool fromHost : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (fromHost ? " in CallFunction" : " in Execute"));
            auto s = NewScript("PascalScript");
            s->AddVariable("Out", "String", Variant(std::string()));
            std::string said;
            qs::TqsScript* sp = s.get();
            s->AddMethod("procedure Hook", [&](rtl::TObject*, const rtl::TClassInfo*, const std::string&, qs::TqsMethodHelper*) {
                said = c.call(*sp);
                return Variant();
            });
            s->SetText(text);
            ASSERT_TRUE(s->Compile()) << s->ErrorMsg();
            if (fromHost) {
                EXPECT_EQ(rtl::VarToStr(s->CallFunction("G", rtl::VarArrayOf({Variant(std::string("y"))}))), "y0");
            } else {
                s->Execute();
                EXPECT_EQ(Str(*s, "Out"), "123");
            }
            EXPECT_EQ(said, c.said);
            EXPECT_EQ(c.call(*s).find("The script is running"), std::string::npos);
        }
}

// A host routine that runs the script again, which calls the routine again,
// exhausted the native stack; it stops with "Stack overflow".
TEST(HostCalls, RecursiveExecuteFromAHostRoutineStops)
{
    auto s = NewScript("PascalScript");
    qs::TqsScript* sp = s.get();
    s->AddMethod("procedure Hook", [&](rtl::TObject*, const rtl::TClassInfo*, const std::string&, qs::TqsMethodHelper*) {
        sp->Execute();
        return Variant();
    });
    auto r = CompileAndRun(*s, "begin Hook end.");
    ASSERT_TRUE(r.Compiled) << r.ErrorMsg;
    EXPECT_EQ(r.RuntimeError, "Stack overflow");
    s->SetText("begin end.");
    EXPECT_TRUE(s->Compile()) << s->ErrorMsg();
}

} // namespace
