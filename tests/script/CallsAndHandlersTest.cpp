// Calls and handlers at their limits: var parameters of a routine that
// calls itself reach the caller, the locals a recursive call keeps cost no
// copies of their texts, an except block runs after "Out of memory"
// whatever the values hold, every store a script grows counts against the
// one value budget, character codes of text constants join as Chr joins
// them, and compiling nests no deeper than the thread's stack allows.
#include <gtest/gtest.h>

#include <pthread.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>

#include "FileModulesTestUtil.h"
#include "HangGuard.h"
#include "platform/rtl/NativeStack.h"
#include "script/qs_iclassesrtti.h"
#include "script/qs_iexpression.h"

namespace CallsAndHandlersTest {

using qs::Variant;

std::unique_ptr<qs::TqsScript> Script(const std::string& lang) { return qstest::FileModulesScript(lang); }
std::string RunIn(const std::string& lang, const std::string& text) { return qstest::RunOut(lang, text); }
std::string Pascal(const std::string& text) { return RunIn("PascalScript", text); }
using TBudget = qstest::TValueBudget;

// A text of 2^power x's, made by the script into s.
std::string Doubling(int power)
{
    return "s := 'x'; for i := 1 to " + std::to_string(power) + " do s := s + s;\n";
}

std::string Nested(int depth) { return std::string(static_cast<size_t>(depth), '(') + "1" + std::string(static_cast<size_t>(depth), ')'); }

// The saved locals of the running invocation were put back over what the
// inner call had written to the caller's variables: a counter passed on
// by var stayed at 1.
TEST(RecursiveCalls, VarParametersReachTheCaller)
{
    struct Case {
        const char* lang;
        const char* text;
        const char* out;
    } cases[] = {
        {"PascalScript",
         "procedure CountDown(n: Integer; var total: Integer);\n"
         "begin if n > 0 then begin total := total + 1; CountDown(n - 1, total); end; end;\n"
         "var t: Integer;\n"
         "begin t := 0; CountDown(10, t); Out := IntToStr(t); end.",
         "10"},
        {"PascalScript",
         "procedure P(n: Integer; var r: Integer);\n"
         "var x: Integer;\n"
         "begin if n = 0 then r := 42 else begin x := 0; P(n - 1, x); r := x + 1; end; end;\n"
         "function Fact(n: Integer; var calls: Integer): Integer;\n"
         "var sub: Integer;\n"
         "begin calls := calls + 1;\n"
         "  if n <= 1 then Result := 1 else begin sub := 0; Result := n * Fact(n - 1, sub); calls := calls + sub; end;\n"
         "end;\n"
         "var r, c, f: Integer;\n"
         "begin r := 0; P(3, r); c := 0; f := Fact(5, c);\n"
         "  Out := IntToStr(r) + ' ' + IntToStr(f) + ' ' + IntToStr(c); end.",
         "45 120 5"},
        {"PascalScript",
         "procedure Collect(n: Integer; var s: String);\n"
         "var mine: String;\n"
         "begin mine := IntToStr(n); if n > 0 then Collect(n - 1, s); s := s + mine; end;\n"
         "var t: String;\n"
         "begin t := ''; Collect(4, t); Out := t; end.",
         "01234"},
        {"C++Script",
         "void CountDown(int n, int &total)\n"
         "{ if (n > 0) { total = total + 1; CountDown(n - 1, total); } }\n"
         "{ int t; t = 0; CountDown(10, t); Out = IntToStr(t); }",
         "10"},
    };
    for (const auto& c : cases) EXPECT_EQ(RunIn(c.lang, c.text), c.out) << c.text;
}

// Each level of a recursion copied its text locals whole, outside the
// budget: 50 levels holding an 8 MB text took 400 MB, and the small text
// made at the bottom was refused.
TEST(RecursiveCalls, SavedTextLocalsShareTheirText)
{
    TBudget budget(48 << 20);
    EXPECT_EQ(Pascal("var big: String;\n"
                     "function F(n: Integer): Integer;\n"
                     "var loc: String;\n"
                     "begin loc := big;\n"
                     "  if n > 0 then Result := F(n - 1) + 1 else Result := Length(loc + 'x');\n"
                     "end;\n"
                     "var s: String; i: Integer;\n"
                     "begin " + Doubling(23) + " big := s; s := '';\n"
                     "  try Out := IntToStr(F(50)) except Out := ExceptionMessage end; end."),
              "8388659");
}

// Reading units of non-Latin texts built their index outside the budget;
// past it, the handler's own small texts were refused again and the error
// reached the host.
TEST(ScriptBudgetHandlers, HandlerRunsAfterTheBudgetIsReached)
{
    TBudget budget(12 << 20);
    const std::string out = Pascal("var a: Variant; s: String; i, n: Integer;\n"
                                   "begin " + Doubling(16) +
                                   "  a := VarArrayCreate([0, 99], 12);\n"
                                   "  n := 0;\n"
                                   "  try\n"
                                   "    for i := 0 to 99 do begin a[i] := s + 'é'; a[i] := a[i] + 'é'; end;\n"
                                   "    for i := 0 to 99 do begin if Copy(a[i], 2, 1) = 'x' then n := n + 1; end;\n"
                                   "    Out := 'read all';\n"
                                   "  except\n"
                                   "    Out := 'caught after ' + IntToStr(n) + ': ' + ExceptionMessage;\n"
                                   "  end;\n"
                                   "end.");
    EXPECT_EQ(out.rfind("caught after ", 0), 0u) << out;
    EXPECT_NE(out.find(": Out of memory"), std::string::npos) << out;
    EXPECT_LE(rtl::VariantHeldBytes(), qs::qsValueBudget() + qs::kHandlerAllowance);
    // A finally block on the error's way out gets the same room.
    EXPECT_EQ(Pascal("var sl: TStringList; s: String; i, n: Integer;\n"
                     "begin " + Doubling(20) + "  sl := TStringList.Create;\n"
                     "  try try for i := 1 to 100 do sl.Add(s + IntToStr(i));\n"
                     "    finally sl.Add(s + s); Out := 'cleaned'; end;\n"
                     "  except Out := Out + ' ' + ExceptionMessage; end;\n"
                     "  sl.Free;\n"
                     "end."),
              "cleaned Out of memory");
}

// Each except block got its room above what the values held when it
// started, so a routine calling itself from its own except block gained
// the margin at every level (600 levels under a 64 MB budget held
// 2.2 GB).  Handlers at any depth share one margin over the budget.
TEST(ScriptBudgetHandlers, NestedHandlersShareOneMargin)
{
    TBudget budget(4 << 20);
    int64_t peak = 0;
    auto s = Script("PascalScript");
    s->OnRunLine = [&](qs::TqsScript*, const std::string&, const std::string&) {
        peak = std::max(peak, rtl::VariantHeldBytes());
    };
    auto r = qstest::CompileAndRun(*s, "var lvl: Integer;\n"
                                       "function R(d: Integer): Integer; var s: String;\n"
                                       "begin Result := 0; s := 'x';\n"
                                       "  try while True do s := s + Copy(s, 1, 1048576);\n"
                                       "  except lvl := lvl + 1; if d > 0 then Result := R(d - 1); end;\n"
                                       "end;\n"
                                       "begin try R(8) except end; Out := IntToStr(lvl); end.");
    ASSERT_TRUE(r.Compiled) << r.ErrorMsg;
    EXPECT_EQ(r.RuntimeError, "");
    EXPECT_EQ(qstest::Str(*s, "Out"), "9");
    EXPECT_LE(peak, qs::qsValueBudget() + qs::kHandlerAllowance);
}

// A message holding the whole of a long text was longer than a text the
// handler could append to.
TEST(ScriptBudgetHandlers, MessagesAreShort)
{
    const std::string out = Pascal("var s: String; i: Integer;\n"
                                   "begin " + Doubling(20) +
                                   "  try i := StrToInt(s) except Out := IntToStr(Length(ExceptionMessage)) + ' ' + Copy(ExceptionMessage, 1, 1) end;\n"
                                   "end.");
    EXPECT_LE(std::stoi(out), 4100) << out;
}

// Lists, streams and XML items held texts beyond the budget without an
// error: 250 texts of 8 MB in a string list took 2.5 GB.
TEST(ScriptBudgetHandlers, EveryStoreCountsAgainstTheBudget)
{
    const std::string make = "var sl, c: TStringList; st: TMemoryStream; r, it: TqsXMLItem; s: String; i, n: Integer;\n"
                             "begin " + Doubling(20) + "  n := 0;\n";
    const std::string report = "  Out := 'no error';\n"
                               "  except Out := IntToStr(n) + ' ' + ExceptionMessage; end;\n";
    struct Case {
        const char* name;
        std::string body;
    } cases[] = {
        {"string list Add", "sl := TStringList.Create; try\n"
                            "  for i := 1 to 100 do begin sl.Add(s + IntToStr(i)); n := i; end;\n" + report + " sl.Free;"},
        {"string list Insert", "sl := TStringList.Create; try\n"
                               "  for i := 1 to 100 do begin sl.Insert(0, s + IntToStr(i)); n := i; end;\n" + report + " sl.Free;"},
        {"string list Strings[i]", "sl := TStringList.Create; for i := 1 to 100 do sl.Add(''); try\n"
                                   "  for i := 1 to 100 do begin sl[i - 1] := s + IntToStr(i); n := i; end;\n" + report + " sl.Free;"},
        {"string list Text", "sl := TStringList.Create; try\n"
                             "  for i := 1 to 100 do begin sl.Text := sl.Text + s + #10; n := i; end;\n" + report + " sl.Free;"},
        {"memory streams", "try\n"
                           "  for i := 1 to 100 do begin st := TMemoryStream.Create; st.Write(s, Length(s)); n := i; end;\n" + report},
        {"stream Position", "st := TMemoryStream.Create; try\n"
                            "  for i := 1 to 100 do begin st.Position := st.Size + 1048576; st.Write(s, 1); n := i; end;\n" + report + " st.Free;"},
        {"XML item texts", "r := TqsXMLItem.Create; try\n"
                           "  for i := 1 to 100 do begin it := r.Add; it.Text := s + IntToStr(i); n := i; end;\n" + report + " r.Free;"},
        {"XML item names", "r := TqsXMLItem.Create; try\n"
                           "  for i := 1 to 100 do begin it := r.Add; it.Name := s + IntToStr(i); n := i; end;\n" + report + " r.Free;"},
        {"string list Values[]", "sl := TStringList.Create; try\n"
                                 "  for i := 1 to 100 do begin sl.Values['k' + IntToStr(i)] := s; n := i; end;\n" + report + " sl.Free;"},
        {"string list AddObject", "sl := TStringList.Create; try\n"
                                  "  for i := 1 to 100 do begin sl.AddObject(s + IntToStr(i), nil); n := i; end;\n" + report + " sl.Free;"},
        {"string list Assign", "sl := TStringList.Create; sl.Add(s); try\n"
                               "  for i := 1 to 100 do begin c := TStringList.Create; c.Assign(sl); n := i; end;\n" + report + " sl.Free;"},
        {"settings values", "try\n"
                            "  with TMemIniFile.Create('') do\n"
                            "    for i := 1 to 100 do begin WriteString('a', 'k' + IntToStr(i), s); n := i; end;\n" + report},

    };
    for (const auto& c : cases) {
        TBudget budget(32 << 20);
        const std::string out = Pascal(make + c.body + " end.");
        // Each store of 1 MB is refused once some 32 of them are held.
        EXPECT_NE(out.find("Out of memory"), std::string::npos) << c.name << ": " << out;
        const int n = out.find(' ') != std::string::npos ? std::atoi(out.c_str()) : -1;
        EXPECT_GT(n, 4) << c.name << ": " << out;
        EXPECT_LT(n, 40) << c.name << ": " << out;
    }
}

// #$D83D#$DE00 gave two replacement characters where Chr gives the
// halves and joins them.
TEST(ScriptConstantCodes, HalvesJoinAsAtRunTime)
{
    EXPECT_EQ(Pascal("var s, t: String;\n"
                     "begin s := #$D83D#$DE00; t := Chr(55357) + Chr(56832);\n"
                     "  Out := BoolToStr(s = t) + ' ' + BoolToStr(s = '\xF0\x9F\x98\x80') + ' ' + IntToStr(Length(s)) + ' ' +\n"
                     "    IntToStr(Ord(#$D83D)) + ' ' + BoolToStr('a'#$D83D + #$DE00'b' = 'a\xF0\x9F\x98\x80" "b'); end."),
              "-1 -1 2 55357 -1");
    EXPECT_EQ(RunIn("JScript", "var s = \"\\xD83D\\xDE00\"; var h = \"\\xD83D\";\n"
                               "Out = BoolToStr(s == \"\xF0\x9F\x98\x80\") + \" \" + IntToStr(Ord(h));"),
              "-1 55357");
}

struct TCompileResult {
    int Depth = 0;
    bool Compiled = false;
    std::string Error;
};

void* CompileNested(void* arg)
{
    auto* r = static_cast<TCompileResult*>(arg);
    auto s = Script("PascalScript");
    s->SetText("begin Out := IntToStr(" + Nested(r->Depth) + "); end.");
    r->Compiled = s->Compile();
    r->Error = s->ErrorMsg();
    if (r->Compiled) s->Execute();
    return nullptr;
}

// The parser allowed itself 4 MB of stack from wherever it started: on a
// thread of 2 MB, 600 nested brackets crashed the process.
TEST(ScriptParseStack, NestingStopsAtTheThreadsStack)
{
    for (int depth : {600, 3000}) {
        TCompileResult r;
        r.Depth = depth;
        pthread_attr_t attr;
        pthread_attr_init(&attr);
        pthread_attr_setstacksize(&attr, 2u << 20);
        pthread_t t;
        ASSERT_EQ(pthread_create(&t, &attr, CompileNested, &r), 0);
        pthread_join(t, nullptr);
        pthread_attr_destroy(&attr);
        if (!r.Compiled) {
            EXPECT_EQ(r.Error, "Nesting too deep") << depth;
        }
    }
}

// A watch evaluated from the line hook while the script had recursed deep
// parsed on the stack the script had already taken.
TEST(ScriptParseStack, WatchEvaluatedDeepInARunningScript)
{
    auto s = Script("PascalScript");
    s->SetText("function F(n: Integer): Integer; begin if n > 0 then Result := F(n - 1) + 1 else Result := 0; end;\n"
               "begin try Out := IntToStr(F(1000000)); except Out := 'caught ' + ExceptionMessage; end; end.");
    ASSERT_TRUE(s->Compile()) << s->ErrorMsg();
    bool evaluated = false;
    std::string watch;
    qs::TqsScript* sp = s.get();
    s->OnRunLine = [&](qs::TqsScript*, const std::string&, const std::string&) {
        if (evaluated || rtl::NativeStackLeft() >= 700 * 1024) return;
        evaluated = true;
        for (int depth : {300, 3000}) {
            try {
                watch += rtl::VarToStr(sp->Evaluate(Nested(depth))) + ";";
            } catch (const rtl::Exception& e) {
                watch += e.Message() + ";";
            }
        }
    };
    s->Execute();
    EXPECT_TRUE(evaluated);
    EXPECT_EQ(qstest::Str(*s, "Out"), "caught Stack overflow");
    EXPECT_NE(watch, "") << watch;
}

void* RunStep(void* arg)
{
    (*static_cast<std::function<void()>*>(arg))();
    return nullptr;
}

// Runs step on a thread of its own with a stack of stackKB.
void OnThreadWithStack(size_t stackKB, std::function<void()> step)
{
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setstacksize(&attr, stackKB << 10);
    pthread_t t;
    ASSERT_EQ(pthread_create(&t, &attr, RunStep, &step), 0);
    pthread_join(t, nullptr);
    pthread_attr_destroy(&attr);
}

// Runs a compiled script on a thread of stackKB of stack; the run-time
// error, or "".
std::string ExecuteWithStack(qs::TqsScript& s, size_t stackKB)
{
    std::string error;
    OnThreadWithStack(stackKB, [&] {
        try {
            s.Execute();
        } catch (const rtl::Exception& e) {
            error = e.Message();
        }
    });
    return error;
}

std::string Wrapped(int depth, const std::string& open, const std::string& inner, const std::string& close)
{
    std::string s;
    for (int i = 0; i < depth; ++i) s += open;
    s += inner;
    for (int i = 0; i < depth; ++i) s += close;
    return s;
}

// A script compiled on this thread and run on one with a smaller stack:
// expressions nested deeper than the small stack holds crashed the process
// (250 calls deep on 256 KB); they stop with "Stack overflow", which the
// script catches.  The reserve is a part of the running thread's stack, so
// that on a 512 KB thread a routine can still be called.  The sanitizers'
// frames are several times larger: there 60 levels are more than the
// compiler's share of the stack takes, and 30 overflow the small threads.
TEST(ScriptRunStack, ReserveIsMeasuredOnTheRunningThread)
{
    const int depth = tectest::kSanitizedBuild ? 30 : 250;
    const std::string deep = "x := " + Wrapped(depth, "Length(IntToStr(", "1", "))") + "; Out := IntToStr(x)";
    const struct Case {
        size_t stackKB;
        std::string body;
        const char* out;
        const char* value;
    } cases[] = {
        {256, deep, "Stack overflow", "1"},
        {192, deep, "Stack overflow", "1"},
        {512, "x := F(1); Out := IntToStr(x)", "2", "2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body.substr(0, 40) + " on " + std::to_string(c.stackKB) + " KB");
        auto s = Script("PascalScript");
        s->SetText("var x: Integer; function F(n: Integer): Integer; begin Result := n + 1 end;\n"
                   "begin try " + c.body + " except Out := ExceptionMessage end end.");
        ASSERT_TRUE(s->Compile()) << s->ErrorMsg();
        EXPECT_EQ(ExecuteWithStack(*s, c.stackKB), "");
        // How deep a frame is varies with what ran on the thread before:
        // near the limit the value itself is as good as the error.
        const std::string out = qstest::Str(*s, "Out");
        EXPECT_TRUE(out == c.out || out == c.value) << out;
    }
}

// Freeing a program freed each nested routine's program inside the one
// holding it: 800 nested routines, compiled on a large stack, crashed a
// thread of 256 KB that freed them.  Stopping and resuming walk them too.
// The compile has a thread of 64 MB: the test's own thread may be smaller.
TEST(ScriptRunStack, NestedRoutinesAreFreedOnASmallStack)
{
    // A sanitized build's frames are several times larger: the grammar's
    // stack allows fewer levels there.
    const int depth = tectest::kSanitizedBuild ? 100 : 800;
    const struct {
        const char* Lang;
        std::string Text;
    } cases[] = {
        {"PascalScript", Wrapped(depth, "procedure P; ", "", "begin end; ") + "begin Out := 'ok' end."},
        {"JScript", Wrapped(depth, "function f() { ", "", "} ") + "Out = \"ok\";"},
    };
    for (const auto& c : cases) {
        auto s = Script(c.Lang);
        s->SetText(c.Text);
        OnThreadWithStack(64u << 10, [&] {
            ASSERT_TRUE(s->Compile()) << c.Lang << ": " << s->ErrorMsg();
            s->Terminate();
            s->ClearTerminated();
            s->Execute();
        });
        EXPECT_EQ(qstest::Str(*s, "Out"), "ok") << c.Lang;
        OnThreadWithStack(256, [&] { s.reset(); });
        EXPECT_EQ(s, nullptr);
    }
}

} // namespace CallsAndHandlersTest
