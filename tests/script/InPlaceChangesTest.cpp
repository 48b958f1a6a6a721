// Changes through var parameters and the built-ins that change their
// argument work on the caller's value in place: the budget is asked for no
// copy of a whole text or array per change.  The growth check counts every
// byte a text or array asks for before it is copied or grown.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "AllocatedBytes.h"
#include "FileModulesTestUtil.h"
#include "ScriptTestUtil.h"
#include "TestBindings.h"
#include "platform/rtl/ScopeGuard.h"
#include "script/qs_iexpression.h"

using namespace qstest;
using qs::Variant;

namespace inplacechanges {

// The bytes allocated while counting (AllocatedBytes.h): a growth done in
// place allocates a few times the final size, one that copies the whole
// value each step the square of it.
std::atomic<bool> gCounting{false};
std::atomic<uint64_t> gAllocated{0};

} // namespace inplacechanges

void* operator new(std::size_t size)
{
    if (inplacechanges::gCounting.load(std::memory_order_relaxed))
        inplacechanges::gAllocated.fetch_add(size, std::memory_order_relaxed);
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    // The library's temporary buffers come from here and go back through
    // the sized delete below: both must be this file's, or a sanitizer's
    // allocator sees its block freed by another.
    if (inplacechanges::gCounting.load(std::memory_order_relaxed))
        inplacechanges::gAllocated.fetch_add(size, std::memory_order_relaxed);
    return std::malloc(size ? size : 1);
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }

namespace inplacechanges {

std::string RunIn(const std::string& lang, const std::string& text)
{
    auto s = NewScript(lang);
    s->AddVariable("Out", "String", Variant(std::string()));
    auto r = CompileAndRun(*s, text);
    if (!r.Compiled) return "compile error: " + r.ErrorMsg + " at " + r.ErrorPos;
    if (!r.RuntimeError.empty()) return "host error: " + r.RuntimeError;
    return Str(*s, "Out");
}

std::string RunPascal(const std::string& text) { return RunIn("PascalScript", text); }

// The bytes asked of the growth check while running text.
uint64_t BytesAsked(const std::string& text, std::string& out)
{
    static uint64_t asked;
    asked = 0;
    rtl::SetVariantGrowthCheck([](uint64_t bytes) {
        asked += bytes;
        qs::qsCheckValueBudget(bytes);
    });
    const auto restore = rtl::OnScopeExit([] { rtl::SetVariantGrowthCheck(&qs::qsCheckValueBudget); });
    out = RunPascal(text);
    return asked;
}

uint64_t BytesAllocated(const std::string& text, std::string& out)
{
    // What the first script of the process sets up once is not counted.
    RunPascal("begin end.");
    gAllocated = 0;
    gCounting = true;
    const auto stop = rtl::OnScopeExit([] { gCounting = false; });
    out = RunPascal(text);
    return gAllocated;
}

} // namespace inplacechanges

using namespace inplacechanges;

// Each call copied the caller's whole array or text once it was written
// through the parameter: n calls on n cells asked for n * n cells.
TEST(VarParameters, ChangesWorkOnTheCallersValueInPlace)
{
    const struct {
        const char* Name;
        const char* Text;
        const char* Out;
    } cases[] = {
        {"array cell",
         "var a: Variant; i: Integer;\n"
         "procedure SetCell(var x: Variant; i: Integer; v: Variant); begin x[i] := v; end;\n"
         "begin a := VarArrayCreate([0, 19999], varVariant);\n"
         "  for i := 0 to 19999 do SetCell(a, i, i);\n"
         "  Out := VarToStr(a[0]) + ' ' + VarToStr(a[19999]); end.",
         "0 19999"},
        {"append",
         "var s: String; i: Integer;\n"
         "procedure App(var x: String; c: String); begin x := x + c; end;\n"
         "begin s := ''; for i := 1 to 20000 do App(s, 'ab'); Out := IntToStr(Length(s)); end.",
         "40000"},
        {"character",
         "var s: String; i: Integer;\n"
         "procedure Put(var x: String; i: Integer); begin x[i] := 'y'; end;\n"
         "begin s := ''; for i := 1 to 20000 do s := s + 'x'; for i := 1 to 20000 do Put(s, i);\n"
         "  Out := IntToStr(Pos('x', s)) + ' ' + s[20000]; end.",
         "0 y"},
        {"passed on through a second routine",
         "var a: Variant; i: Integer;\n"
         "procedure SetCell(var x: Variant; i: Integer); begin x[i] := i * 2; end;\n"
         "procedure Outer(var y: Variant; i: Integer); begin SetCell(y, i); end;\n"
         "begin a := VarArrayCreate([0, 19999], varVariant);\n"
         "  for i := 0 to 19999 do Outer(a, i);\n"
         "  Out := VarToStr(a[19999]); end.",
         "39998"},
    };
    for (const auto& c : cases) {
        std::string out;
        const uint64_t asked = BytesAsked(c.Text, out);
        EXPECT_EQ(out, c.Out) << c.Name;
        EXPECT_LT(asked, uint64_t{20000} * 256) << c.Name;
    }
}

// What the routine sees and leaves: the same variable passed twice is one
// value; the variable read by its own name inside sees the changes; a
// routine passing its own local on to itself; a raise leaves the caller's
// variable as the routine left it.
TEST(VarParameters, KeepTheirMeaningWhenAliasedRecursiveOrRaising)
{
    const struct {
        const char* Name;
        const char* Text;
        const char* Out;
    } cases[] = {
        {"passed twice",
         "var a: Integer;\n"
         "procedure P(var x, y: Integer); begin x := x + 1; y := y + 10; end;\n"
         "begin a := 0; P(a, a); Out := IntToStr(a); end.",
         "11"},
        {"read by name",
         "var g: Integer;\n"
         "procedure P(var x: Integer); begin x := 5; Out := IntToStr(g); x := g + 1; end;\n"
         "begin g := 1; P(g); Out := Out + ' ' + IntToStr(g); end.",
         "5 6"},
        {"own local passed down",
         "var r: Integer;\n"
         "procedure Sum(n: Integer; var acc: Integer);\n"
         "var loc: Integer;\n"
         "begin if n = 0 then acc := 0 else begin loc := 0; Sum(n - 1, loc); acc := loc + n; end; end;\n"
         "begin Sum(10, r); Out := IntToStr(r); end.",
         "55"},
        {"own var parameter passed down",
         "var r: Integer;\n"
         "procedure Count(n: Integer; var acc: Integer);\n"
         "begin if n > 0 then begin acc := acc + 1; Count(n - 1, acc); acc := acc + 100; end; end;\n"
         "begin r := 0; Count(3, r); Out := IntToStr(r); end.",
         "303"},
        {"array element argument",
         "var a: Variant;\n"
         "procedure P(var x: Variant); begin x := 'set'; end;\n"
         "begin a := VarArrayCreate([0, 1], varVariant); P(a[1]); Out := VarToStr(a[1]); end.",
         "set"},
        {"raise",
         "var s: String;\n"
         "procedure P(var x: String); begin x := 'changed'; RaiseException('stop'); end;\n"
         "begin s := 'before'; try P(s); except Out := s; end; end.",
         "changed"},
        {"after the call",
         "var s, t: String;\n"
         "procedure P(var x: String); begin x := x + '1'; end;\n"
         "begin s := 'a'; P(s); t := 'b'; P(t); s := s + '2'; Out := s + ' ' + t; end.",
         "a12 b1"},
    };
    for (const auto& c : cases) EXPECT_EQ(RunPascal(c.Text), c.Out) << c.Name;
}

// A recursive routine passing a local it sets aside to a var parameter
// got the value back only when the inner call returned: a raise after
// the inner call wrote it left the old value, where a caller that is not
// recursive (its local bound) sees the write.  Typed, Variant and a
// parameter passed on: the same in both languages.
TEST(VarParameters, ARaiseLeavesTheWriteInASetAsideLocal)
{
    const struct {
        const char* Lang;
        const char* Text;
    } cases[] = {
        {"PascalScript",
         "var g, h: Variant; t: String;\n"
         "procedure S(var a: Variant); begin a := 'written'; RaiseException('boom'); end;\n"
         "procedure C(var o: Variant); var loc: Variant; begin loc := 'orig'; try S(loc); except end; o := loc; end;\n"
         "procedure R(k: Integer; var a: Variant); var loc: Variant;\n"
         "begin if k = 0 then begin a := 'written'; RaiseException('boom'); end;\n"
         "  loc := 'orig'; try R(k - 1, loc); except end; a := loc; end;\n"
         "procedure RT(k: Integer; var a: String); var loc: String;\n"
         "begin if k = 0 then begin a := a + '+written'; RaiseException('boom'); end;\n"
         "  loc := 'orig'; try RT(k - 1, loc); except end; a := loc; end;\n"
         "begin C(h); R(2, g); RT(1, t); Out := VarToStr(h) + ' ' + VarToStr(g) + ' ' + t; end."},
        {"C++Script",
         "Variant g, h; string t;\n"
         "void S(Variant &a) { a = \"written\"; RaiseException(\"boom\"); }\n"
         "void C(Variant &o) { Variant loc; loc = \"orig\"; try { S(loc); } except { } o = loc; }\n"
         "void R(int k, Variant &a) { Variant loc; if (k == 0) { a = \"written\"; RaiseException(\"boom\"); }\n"
         "  loc = \"orig\"; try { R(k - 1, loc); } except { } a = loc; }\n"
         "void RT(int k, string &a) { string loc; if (k == 0) { a = a + \"+written\"; RaiseException(\"boom\"); }\n"
         "  loc = \"orig\"; try { RT(k - 1, loc); } except { } a = loc; }\n"
         "{ C(h); R(2, g); RT(1, t); Out = VarToStr(h) + \" \" + VarToStr(g) + \" \" + t; }"},
    };
    for (const auto& c : cases) EXPECT_EQ(RunOut(c.Lang, c.Text), "written written orig+written") << c.Lang;
}

// A routine passing its own var parameter on to itself (a recursive
// quicksort of the caller's array) copied the whole array in and out at
// every call: n * n cells.  The parameter stays bound to the caller's
// array at every depth, and a var parameter bound to a local the
// recursion sets aside is still copied.
TEST(VarParameters, PassedOnByARecursiveRoutineStayBoundToTheCallersValue)
{
    const int n = 3000;
    const std::string text =
        "var a: Variant; i: Integer; ok: Boolean;\n"
        "procedure Swap(var x: Variant; i, j: Integer); var t: Variant; begin t := x[i]; x[i] := x[j]; x[j] := t; end;\n"
        "procedure QS(var x: Variant; lo, hi: Integer);\n"
        "var i, j: Integer; p: Variant;\n"
        "begin\n"
        "  i := lo; j := hi; p := x[(lo + hi) div 2];\n"
        "  repeat\n"
        "    while x[i] < p do i := i + 1;\n"
        "    while x[j] > p do j := j - 1;\n"
        "    if i <= j then begin Swap(x, i, j); i := i + 1; j := j - 1; end;\n"
        "  until i > j;\n"
        "  if lo < j then QS(x, lo, j);\n"
        "  if i < hi then QS(x, i, hi);\n"
        "end;\n"
        "begin\n"
        "  a := VarArrayCreate([0, " + std::to_string(n - 1) + "], varVariant);\n"
        "  for i := 0 to " + std::to_string(n - 1) + " do a[i] := (i * 7919) mod " + std::to_string(n) + ";\n"
        "  QS(a, 0, " + std::to_string(n - 1) + ");\n"
        "  ok := True; for i := 1 to " + std::to_string(n - 1) + " do if a[i - 1] > a[i] then ok := False;\n"
        "  if ok then Out := 'sorted'; Out := Out + ' ' + VarToStr(a[0]) + ' ' + VarToStr(a[" + std::to_string(n - 1) + "]);\n"
        "end.";
    std::string out;
    const uint64_t asked = BytesAsked(text, out);
    EXPECT_EQ(out, "sorted 0 " + std::to_string(n - 1));
    // No copy of the array: far below one array (n cells of 16 bytes).
    EXPECT_LT(asked, uint64_t{n} * 16);

    // Bound through a second routine to the recursion's own local: the
    // inner call's result reaches the local, the outer value comes back.
    EXPECT_EQ(RunPascal("var res: String;\n"
                        "procedure Put(var y: String; v: String); begin y := y + v; end;\n"
                        "procedure Fwd(var y: String; n: Integer); begin R(y, n); end;\n"
                        "procedure R(var acc: String; n: Integer); var loc: String;\n"
                        "begin if n > 0 then begin loc := IntToStr(n); Fwd(loc, n - 1); acc := acc + '(' + loc + ')'; end\n"
                        "  else Put(acc, '.'); end;\n"
                        "begin res := ''; R(res, 3); Out := res; end."),
              "(3(2(1.)))");
}

// Each call built a new text or array from the whole old one: a loop
// growing a value by one allocated the square of its size.
TEST(InPlaceBuiltins, SetLengthInsertAndDeleteChangeAnUnsharedValueWhereItIs)
{
    const struct {
        const char* Name;
        const char* Loop;
        const char* Out;
        uint64_t Steps;
    } cases[] = {
        {"SetLength of an array", "a := VarArrayCreate([0, -1], varVariant); for i := 1 to 4000 do begin SetLength(a, i); a[i - 1] := i end; Out := IntToStr(Length(a) - 1) + ' ' + VarToStr(a[3999])",
         "3999 4000", 4000},
        {"SetLength of a text", "s := ''; for i := 1 to 40000 do SetLength(s, i); Out := IntToStr(Length(s)) + ' ' + IntToStr(Ord(s[40000]))",
         "40000 0", 40000},
        {"Insert at the end", "s := ''; for i := 1 to 40000 do Insert('ab', s, Length(s) + 1); Out := IntToStr(Length(s)) + Copy(s, 79999, 2)",
         "80000ab", 40000},
        {"Delete at the end", "s := ''; for i := 1 to 40000 do s := s + 'x'; n := 0; for i := 1 to 40000 do Delete(s, Length(s), 1); Out := IntToStr(Length(s))",
         "0", 80000},
        {"SetLength to the same length", "a := VarArrayCreate([0, 39999], varVariant); for i := 1 to 40000 do SetLength(a, 40000); Out := IntToStr(Length(a) - 1)",
         "39999", 40000},
    };
    for (const auto& c : cases) {
        std::string out;
        const uint64_t bytes = BytesAllocated(std::string("var a: Variant; s: String; i, n: Integer;\nbegin\n  ") + c.Loop + ";\nend.", out);
        EXPECT_EQ(out, c.Out) << c.Name;
        // Compiling allocates a few megabytes, the statements a little on
        // each step.
        EXPECT_LT(bytes, (uint64_t{4} << 20) + c.Steps * 1024) << c.Name;
    }
}

// A value another variable shares is copied before the change: the other
// keeps what it had; the changes keep their results in the middle, on
// non-Latin text and on elements of an array.
TEST(InPlaceBuiltins, SharedValuesAndMiddlePositionsKeepTheirMeaning)
{
    const struct {
        const char* Text;
        const char* Out;
    } cases[] = {
        {"s := 'abc'; t := s; SetLength(s, 5); Insert('z', t, 4); Out := IntToStr(Length(s)) + t + IntToStr(Length(t))", "5abcz4"},
        {"s := 'abc'; t := s; Delete(s, 3, 1); SetLength(t, 1); Out := s + ',' + t", "ab,a"},
        {"a := VarArrayCreate([0, 1], varVariant); a[0] := 1; b := a; SetLength(a, 3); a[2] := 5; SetLength(b, 1); "
         "Out := IntToStr(Length(a) - 1) + IntToStr(Length(b) - 1) + VarToStr(a[0]) + VarToStr(b[0])", "2011"},
        {"s := 'h\xC3\xA9llo'; Delete(s, 2, 1); Insert('\xC3\xA9', s, 5); SetLength(s, 4); Out := s + IntToStr(Length(s))", "hllo4"},
        {"s := 'a\xC3\xA9'; SetLength(s, 1); Insert('x', s, 1); Out := s", "xa"},
        {"s := 'abcdef'; Delete(s, 2, 2); Insert('XY', s, 2); Out := s", "aXYdef"},
        {"a := VarArrayCreate([0, 1], varVariant); a[1] := 'abc'; Insert('z', a[1], 2); Out := a[1]", "azbc"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(RunPascal(std::string("var s, t: String; a, b: Variant;\nbegin\n  ") + c.Text + ";\nend."), c.Out) << c.Text;
}

// Parameters, locals and Result of a finished script routine kept their
// last texts: four calls on an 8 MB text, every variable cleared, still
// held 40 MB against the budget.
TEST(FinishedCalls, KeepNoValueCountedAgainstTheBudget)
{
    const char* text =
        "var s, t: String; k: Integer;\n"
        "function F1(x: String): Integer; var loc: String; begin loc := x + 'y'; Result := Length(loc); end;\n"
        "function F2(x: String): Integer; var loc: Variant; begin loc := x + 'y'; Result := Length(loc); end;\n"
        "function Id(x: String): String; begin Result := x; end;\n"
        "procedure P(var x: String; y: String); var loc: String; begin loc := y + y; x := 'short'; end;\n"
        "function Big: String; var j: Integer; begin Result := 'abcdefgh'; for j := 1 to 20 do Result := Result + Result; end;\n"
        "begin\n"
        "  s := Big; k := F1(s); k := k + F2(s); t := Id(s); t := ''; P(t, s); s := '';\n"
        "  try s := Big; s := ''; t := Big; Out := IntToStr(k) + ' ' + IntToStr(Length(t)) + ' ';\n"
        "  except Out := 'refused: ' + ExceptionMessage; end;\n"
        "  t := '';\n"
        "end.";
    const int64_t before = rtl::VariantHeldBytes();
    {
        TValueBudget budget(int64_t{30} << 20);
        auto s = NewScript("PascalScript");
        s->AddVariable("Out", "String", Variant(std::string()));
        auto r = CompileAndRun(*s, text);
        ASSERT_TRUE(r.Compiled) << r.ErrorMsg;
        EXPECT_EQ(r.RuntimeError, "");
        EXPECT_EQ(Str(*s, "Out"), "16777218 8388608 ");
        EXPECT_LT(rtl::VariantHeldBytes() - before, int64_t{1} << 20);
    }
}

// Every refused request rebuilt every idle routine's declared array, even
// one already blank: ten refusals made forty 6 MB arrays.  A routine
// given back its values is left alone until it runs again, and its blank
// array is made again in place.
TEST(FinishedCalls, RefusalsRebuildNoArrayOfAnIdleRoutine)
{
    auto text = [](int refusals) {
        return "var s, t: String; i, k: Integer;\n"
               "procedure R0; var a: array[0..99999] of Variant; begin a[0] := s + '0'; end;\n"
               "procedure R1; var a: array[0..99999] of Variant; begin a[0] := s + '1'; end;\n"
               "procedure R2; var a: array[0..99999] of Variant; begin a[0] := s + '2'; end;\n"
               "procedure R3; var a: array[0..99999] of Variant; begin a[0] := s + '3'; end;\n"
               "begin s := 'abcdefgh'; for i := 1 to 19 do s := s + s; R0; R1; R2; R3;\n"
               // 8 MB: fits once the routines gave back their 4 MB texts.
               "  s := ''; t := 'x'; SetLength(t, 8000000); t := '';\n"
               "  for i := 1 to " + std::to_string(refusals) + " do try t := 'x'; SetLength(t, 60000000); except k := k + 1; end;\n"
               "  Out := IntToStr(k); end.";
    };
    auto plain = [](int refusals) {
        return "var t: String; i, k: Integer;\n"
               "begin for i := 1 to " + std::to_string(refusals) + " do try t := 'x'; SetLength(t, 60000000); except k := k + 1; end;\n"
               "  Out := IntToStr(k); end.";
    };
    TValueBudget budget(int64_t{40} << 20);
    // What ten more refusals allocate, with and without the idle routines.
    std::string out[4];
    const uint64_t once = BytesAllocated(text(1), out[0]);
    const uint64_t eleven = BytesAllocated(text(11), out[1]);
    const uint64_t plainOnce = BytesAllocated(plain(1), out[2]);
    const uint64_t plainEleven = BytesAllocated(plain(11), out[3]);
    EXPECT_EQ(out[0] + out[1] + out[2] + out[3], "111111");
    EXPECT_LT(eleven - once, plainEleven - plainOnce + (uint64_t{1} << 20));
}

// Releasing a routine's values after each call keeps what recursion and
// nested calls compute.
TEST(FinishedCalls, RecursionAndNestedCallsKeepTheirValues)
{
    EXPECT_EQ(RunPascal("function R(n: Integer): String; var loc: String;\n"
                        "begin loc := IntToStr(n); if n > 0 then Result := R(n - 1) + loc + R(n - 1) else Result := loc; end;\n"
                        "function W(x: String): String; var loc: String; begin loc := '[' + x + ']'; Result := loc; end;\n"
                        "begin Out := R(2) + ' ' + W(W(R(1))) + ' ' + W(R(1) + W('a')); end."),
              "0102010 [[010]] [010[a]]");
}

// A member found for the class of the first object a routine met, then
// reached with an object of another class, did nothing and gave 0: the
// class's handler returned early.  It is the member of the object there
// now; a member that object's class lacks (or called without the
// arguments it needs) is refused with an error the script's own try
// statement catches.
TEST(LateBoundMembers, AnObjectOfAnotherClassGetsItsOwnMember)
{
    EXPECT_EQ(RunOut("PascalScript",
                     "var a, b, c: Variant;\n"
                     "function Cnt(p: Variant): String; begin Result := VarToStr(p.Count); end;\n"
                     "procedure SetT(p: Variant; t: String); begin p.Text := t; end;\n"
                     "procedure Put(p: Variant); begin p.Add; end;\n"
                     "begin\n"
                     "  a := TStringList.Create; a.Add('x'); a.Add('y');\n"
                     "  b := TList.Create; b.Add(a); b.Add(a); b.Add(a);\n"
                     "  c := TqsXMLItem.Create; c.Add; c.Add; c.Add; c.Add;\n"
                     "  Out := Cnt(a);\n"
                     "  try Out := Out + ' ' + Cnt(b); except Out := Out + ' E ' + ExceptionClassName; end;\n"
                     "  try Out := Out + ' ' + Cnt(c); except Out := Out + ' E'; end;\n"
                     "  SetT(a, 'p');\n"
                     "  try SetT(c, 'k'); except Out := Out + ' E'; end;\n"
                     "  Put(c);\n"
                     "  try Put(a); except Out := Out + ' E'; end;\n"
                     "  Out := Out + ' ' + a.Text + IntToStr(c.Count) + IntToStr(a.Count);\n"
                     "  a.Free; b.Free; c.Free;\n"
                     "end."),
              "2 3 4 E p\n51");
    EXPECT_EQ(RunOut("JScript",
                     "function Cnt(p) { return p.Count; }\n"
                     "var a, b, r;\n"
                     "a = new TStringList; a.Add(\"x\"); a.Add(\"y\");\n"
                     "b = new TList; b.Add(a);\n"
                     "r = IntToStr(Cnt(a));\n"
                     "try { r = r + IntToStr(Cnt(b)); } except { r = r + \" E\"; }\n"
                     "Out = r; a.Free(); b.Free();"),
              "21");
}

// A character written through the index of a place other than a variable
// was lost: a[3][1] := 'J' left the element as it was, with no error, and
// L[0][1] or X.Name[1] raised "Object is nil or freed" on a live object.
// Each place now takes the changed text; a place that takes no writes
// (a function's result, a read-only property) refuses the write.
TEST(CharacterWrites, ChangeTheTextOfEveryAssignablePlace)
{
    const struct {
        const char* Name;
        const char* Text;
        const char* Out;
    } cases[] = {
        {"array element", "var a: array[0..9] of String; begin a[3] := 'hello'; a[3][1] := 'J'; a[3][5] := 'y';"
                          " Out := a[3] end.", "Jelly"},
        {"element of two dimensions", "var b: array[0..2, 0..2] of String;"
                                      " begin b[1, 1] := 'hello'; b[1, 1][1] := 'J'; Out := b[1, 1] + b[0, 1] end.", "Jello"},
        {"copy keeps its text", "var a: array[0..9] of String; s: String;"
                                " begin s := 'hello'; a[3] := s; a[3][1] := 'J'; Out := a[3] + s end.", "Jellohello"},
        {"read-only member", "var L: TStringList; begin L := TStringList.Create; L.Add('a=b');"
                             " try L.Names[0][1] := 'J' except Out := ExceptionMessage end; Out := Out + ' ' + L[0];"
                             " L.Free end.", "Left side cannot be assigned to a=b"},
        {"list item", "var L: TStringList; begin L := TStringList.Create; L.Add('hello'); L[0][1] := 'J';"
                      " L.Strings[0][2] := 'E'; Out := L[0] + IntToStr(L.Count); L.Free end.", "JEllo1"},
        {"property", "var X: TqsXMLItem; begin X := TqsXMLItem.Create; X.Name := 'hello'; X.Name[1] := 'J';"
                     " Out := X.Name; X.Free end.", "Jello"},
        {"published property", "var C: TComponent; begin C := TComponent.Create(nil); C.Name := 'hello';"
                               " C.Name[1] := 'J'; Out := C.Name; C.Free end.", "Jello"},
        {"index past the end", "var a: array[0..9] of String; L: TStringList;"
                               " begin a[3] := 'hello'; L := TStringList.Create; L.Add('hi');"
                               " try a[3][9] := 'J' except Out := ExceptionMessage end;"
                               " try L[0][3] := 'J' except Out := Out + '/' + ExceptionMessage end;"
                               " Out := Out + ' ' + a[3] + L[0]; L.Free end.",
         "String index out of range (9)/String index out of range (3) hellohi"},
    };
    for (const auto& c : cases) EXPECT_EQ(RunOut("PascalScript", c.Text), c.Out) << c.Name;
}

// An element of a Variant array indexed again (its kind shows when the
// script runs) was refused with "Array type required": a character of
// the text it holds, or a cell of the array it holds, is read and written.
TEST(CharacterWrites, ElementsOfVariantArraysInEveryLanguage)
{
    const struct {
        const char* Lang;
        const char* Text;
        const char* Out;
    } cases[] = {
        {"PascalScript", "var v: Variant; begin v := VarArrayCreate([0, 2], varVariant); v[1] := 'hello';"
                         " v[1][1] := 'J'; v[2] := VarArrayCreate([0, 2], varVariant); v[2][1] := 'x';"
                         " Out := v[1] + v[1][2] + v[2][1] end.", "Jelloex"},
        {"JScript", "var a[5]; a[3] = \"hello\"; a[3][1] = \"J\"; Out = a[3] + a[3][5];", "Jelloo"},
        {"BasicScript", "Dim a[5]\na[3] = \"hello\"\na[3][1] = \"J\"\nOut = a[3]\n", "Jello"},
    };
    for (const auto& c : cases) EXPECT_EQ(RunOut(c.Lang, c.Text), c.Out) << c.Lang;
}

// Every write through an element's index copied the whole element: a
// loop over the characters of a 100,000-character element asked for
// 10 GB.  The element's text is now changed where it is.
TEST(CharacterWrites, AnElementsTextIsChangedInPlace)
{
    std::string out;
    const uint64_t asked = BytesAsked("var s: String; i: Integer; a: array[0..9] of String; v: Variant;\n"
                                      "begin SetLength(s, 100000); a[3] := s; s := '';\n"
                                      "  for i := 1 to 100000 do a[3][i] := 'c';\n"
                                      "  v := VarArrayCreate([0, 2], varVariant); v[1] := a[3]; a[3] := '';\n"
                                      "  for i := 1 to 100000 do v[1][i] := 'd';\n"
                                      "  Out := Copy(v[1], 99999, 2) + IntToStr(Pos('c', v[1])) end.",
                                      out);
    EXPECT_EQ(out, "dd0");
    EXPECT_LT(asked, uint64_t{100000} * 16);
}

// A script text over the compiler's bound was joined into one copy (and
// copied again on its way to the parser) before the bound was checked: a
// 200 MB text took a gigabyte to refuse.  It is refused with nothing copied.
TEST(ScriptTextBound, ATextOverTheBoundIsRefusedBeforeItIsCopied)
{
    const std::string line(1u << 20, ' ');
    std::string text = "begin end.";
    for (int i = 0; i < 32; ++i) text += "\n" + line;
    auto s = NewScript("PascalScript");
    s->SetText(text);
    text.clear();
    gAllocated = 0;
    gCounting = true;
    const bool compiled = s->Compile();
    gCounting = false;
    EXPECT_FALSE(compiled);
    EXPECT_EQ(s->ErrorMsg(), "Script too large (more than 4 MB)");
    EXPECT_LT(gAllocated.load(), uint64_t{1} << 20);
}
