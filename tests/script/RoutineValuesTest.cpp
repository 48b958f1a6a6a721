// What script routines keep between calls, and what built-ins and index
// writes do to the variables they are handed.
#include <gtest/gtest.h>

#include "FileModulesTestUtil.h"
#include "ScriptTestUtil.h"
#include "script/qs_iexpression.h"

using namespace qstest;
using qs::Variant;

namespace routinevalues {

struct TLangCase {
    const char* Lang;
    const char* Text;
    const char* Out;
};

void ExpectRoutineOut(const TLangCase& c)
{
    EXPECT_EQ(RunOut(c.Lang, c.Text), c.Out) << c.Lang << ":\n" << c.Text;
}

} // namespace routinevalues

using namespace routinevalues;

// The address operator keeps the routine's name in a hidden variable of
// the program it is used in; inside a routine that name was emptied after
// the first call, so a second call gave ''.
TEST(RoutineValues, TheAddressOperatorGivesTheNameOnEveryCall)
{
    const TLangCase cases[] = {
        {"PascalScript",
         "procedure Handler; begin end;\n"
         "function HName: String; begin Result := @Handler; end;\n"
         "procedure Hook(var res: String); begin res := res + '[' + @Handler + ']'; end;\n"
         "var r: String;\n"
         "begin Out := HName + ' ' + HName + ' '; Hook(r); Hook(r); Out := Out + r; end.",
         "Handler Handler [Handler][Handler]"},
        {"BasicScript",
         "Sub Handler\nEnd Sub\n"
         "Function HName\n  Return AddressOf Handler\nEnd Function\n"
         "Out = HName & \" \" & HName",
         "Handler Handler"},
        {"JScript",
         "function Handler() { }\n"
         "function HName() { return &Handler; }\n"
         "Out = HName() + \" \" + HName();",
         "Handler Handler"},
        {"C++Script",
         "void Handler() { }\n"
         "string HName() { return &Handler; }\n"
         "{ Out = HName() + \" \" + HName(); }",
         "Handler Handler"},
    };
    for (const TLangCase& c : cases) ExpectRoutineOut(c);
}

// A routine's locals keep their values from one call to the next, a text
// as a number does (a text was emptied after each call).
TEST(RoutineValues, LocalsKeepTheirValuesBetweenCallsWhateverTheirKind)
{
    const TLangCase cases[] = {
        {"PascalScript",
         "function NextNum: String; var v: Variant; begin if VarToStr(v) = '' then v := 0; v := v + 1; Result := VarToStr(v); end;\n"
         "function NextText: String; var v: Variant; begin v := VarToStr(v) + 'x'; Result := v; end;\n"
         "function NextStr: String; var v: String; begin v := v + 'y'; Result := v; end;\n"
         "begin Out := NextNum + NextNum + NextNum + ' ' + NextText + ',' + NextText + ',' + NextText + ' ' + NextStr + ',' + NextStr; end.",
         "123 x,xx,xxx y,yy"},
        {"JScript",
         "function Add(s) { acc = VarToStr(acc) + s; return acc; }\n"
         "Out = Add(\"a\") + \" \" + Add(\"b\") + \" \" + Add(\"c\");",
         "a ab abc"},
        {"BasicScript",
         "Function Acc(s)\n  Dim t\n  t = VarToStr(t) + s\n  Return t\nEnd Function\n"
         "Out = Acc(\"a\") + \" \" + Acc(\"b\")",
         "a ab"},
        {"C++Script",
         "string Acc(string s) { Variant t; t = VarToStr(t) + s; return t; }\n"
         "{ Out = Acc(\"a\") + \" \" + Acc(\"b\"); }",
         "a ab"},
    };
    for (const TLangCase& c : cases) ExpectRoutineOut(c);
}

// A host calling a routine with fewer arguments than it has parameters
// leaves the others as the last call set them, also when the script made
// that call.
TEST(RoutineValues, HostCallsWithFewerArgumentsKeepTheOtherParameters)
{
    auto s = NewScript("PascalScript");
    s->AddVariable("Out", "String", Variant(std::string()));
    auto r = CompileAndRun(*s, "function F(a, b: String): String; begin Result := a + '|' + b; end;\n"
                               "begin Out := F('x', 'y'); end.");
    ASSERT_TRUE(r.Compiled) << r.ErrorMsg;
    Variant args = rtl::VarArrayCreate({0, 0}, rtl::varVariant);
    args.SetElement({0}, Variant(std::string("z")));
    EXPECT_EQ(rtl::VarToStr(s->CallFunction("F", args)), "z|y");
    EXPECT_EQ(rtl::VarToStr(s->CallFunction("F", args)), "z|y");
}

// Values routines keep between calls give way when a new value would
// pass the budget: routines no call is using give theirs back, every kind
// alike; a running routine and its callers keep theirs.
TEST(RoutineValues, IdleRoutinesGiveTheirValuesBackWhenTheBudgetRunsShort)
{
    const char* text =
        "var s: String; r: String;\n"
        "function Big: String; var j: Integer; begin Result := 'abcdefgh'; for j := 1 to 20 do Result := Result + Result; end;\n"
        "function Keep1(x: String): Integer; var loc: String; n: Integer; begin n := n + 1; loc := x + 'a'; Result := n; end;\n"
        "function Keep2(x: String): Integer; var loc: Variant; n: Integer; begin n := n + 1; loc := x + 'b'; Result := n; end;\n"
        "function Deep(k: Integer): String; var mine: String;\n"
        "begin mine := IntToStr(k); if k > 0 then Result := Deep(k - 1) + mine else Result := Copy(Big, 1, 2) + mine; end;\n"
        "begin\n"
        "  s := Big; Keep1(s); Keep1(s); Keep2(s); s := '';\n"
        // 8 MB in each idle local: Big's doubling needs them back.
        "  r := Deep(3);\n"
        "  Out := r + ' ' + IntToStr(Keep1('')) + IntToStr(Keep2(''));\n"
        "end.";
    TValueBudget budget(int64_t{30} << 20);
    // The counts start again once the idle routines gave their values back.
    EXPECT_EQ(RunOut("PascalScript", text), "ab0123 11");
}

// A refusal that all the idle routines' values could not have prevented
// emptied them anyway: a counter kept in a local started again at 1.
TEST(RoutineValues, ARefusalNoGivingBackCouldPreventLeavesEveryValue)
{
    const char* text =
        "var big, r: String;\n"
        "function NextId: Integer; var n: Integer; begin n := n + 1; Result := n; end;\n"
        "begin\n"
        "  r := IntToStr(NextId) + IntToStr(NextId) + IntToStr(NextId);\n"
        "  try big := 'x'; SetLength(big, 60000000); except r := r + ' [' + ExceptionMessage + '] '; end;\n"
        "  Out := r + IntToStr(NextId) + IntToStr(NextId);\n"
        "end.";
    TValueBudget budget(int64_t{20} << 20);
    EXPECT_EQ(RunOut("PascalScript", text), "123 [Out of memory] 45");
}

// Values given back come back as a fresh routine has them: a Variant
// local Null (it came back Empty, so a routine loading a cache when it
// finds Null never loaded it again), an Integer 0, a declared array its
// declared bounds (one grown by SetLength kept its grown size, and the
// room of all its cells).
TEST(RoutineValues, ValuesGivenBackAreThoseOfAFreshRoutine)
{
    const char* text =
        "var s, r: String; n: Integer;\n"
        "function Big: String; var j: Integer; begin Result := 'abcdefgh'; for j := 1 to 20 do Result := Result + Result; end;\n"
        "function Kind: String; var v: Variant; i: Integer; keep: String;\n"
        "begin Result := IntToStr(VarType(v)) + '/' + IntToStr(VarType(i)) + '/' + IntToStr(i); v := 'x'; i := 7; keep := s + 'k'; end;\n"
        "function Cached: String; var c: Variant;\n"
        "begin if VarType(c) = 1 then begin c := s + 'c'; Result := 'fresh'; end else Result := 'loaded'; end;\n"
        "function Grown: Integer; var a: array[0..9] of Variant; begin Result := Length(a); SetLength(a, 100000); end;\n"
        "begin\n"
        "  s := Big; r := Kind + ' ' + Kind + ' ' + Cached + ' ' + Cached + ' ' + IntToStr(Grown) + ' ' + IntToStr(Grown);\n"
        // The 16 MB text fits only once the idle routines gave back theirs.
        "  s := ''; s := Big; s := s + s; n := Length(s); s := '';\n"
        "  Out := r + ' | ' + Kind + ' ' + Cached + ' ' + IntToStr(Grown) + ' ' + IntToStr(n);\n"
        "end.";
    TValueBudget budget(int64_t{36} << 20);
    EXPECT_EQ(RunOut("PascalScript", text),
              "1/3/0 258/3/7 fresh loaded 10 100000 | 1/3/0 fresh 10 16777216");
}

// Insert and Delete on a Variant var parameter bound to a typed variable
// stored the text in it: 5 with '1' inserted read '15' and added as text.
// The variable's own setter takes the result, converting or refusing it.
TEST(TypedVarArguments, InsertAndDeleteGoThroughTheVariablesSetter)
{
    EXPECT_EQ(RunOut("PascalScript",
                    "var k: Integer; f: Double; b: Boolean; s: String; v: Variant;\n"
                    "procedure D(var v: Variant); begin Delete(v, 1, 1); end;\n"
                    "procedure I(var v: Variant); begin Insert('1', v, 1); end;\n"
                    "begin\n"
                    "  k := 5; I(k); Out := IntToStr(k + k);\n"
                    "  k := 123; D(k); Out := Out + ' ' + IntToStr(k + 1);\n"
                    "  f := 2.5; D(f); Out := Out + ' ' + FloatToStr(f + f);\n"
                    "  b := True; try D(b); Out := Out + ' no error'; except Out := Out + ' refused'; end;\n"
                    "  if b then Out := Out + ' kept';\n"
                    "  s := 'abc'; D(s); I(s); v := 'xy'; D(v); Out := Out + ' ' + s + v;\n"
                    "end."),
              "30 24 1 refused kept 1bcy");
}

// An index written into a var parameter that holds a text, a number or
// Null wrote nothing and said nothing; its read raises.
TEST(IndexWrites, IntoAValueThatIsNoArrayAreRefusedAsReadsAre)
{
    EXPECT_EQ(RunOut("PascalScript",
                    "var v, w: Variant; s: String;\n"
                    "procedure SetAt(var p: Variant; i: Integer; x: Variant); begin p[i] := x; end;\n"
                    "begin\n"
                    "  w := VarArrayCreate([0, 2], 12); SetAt(w, 1, 7); Out := VarToStr(w[1]);\n"
                    "  v := 5; try SetAt(v, 0, 7); Out := Out + ' none'; except Out := Out + ' E:' + ExceptionMessage; end;\n"
                    "  s := 'hello'; try SetAt(s, 1, 'J'); Out := Out + ' none'; except Out := Out + ' E'; end;\n"
                    "  v := Null; try SetAt(v, 0, 7); Out := Out + ' none'; except Out := Out + ' E'; end;\n"
                    "  Out := Out + ' ' + s + VarToStr(v);\n"
                    "end."),
              "7 E:Invalid variant operation E E hello");
}

// A text cut by Delete to its end or by SetLength kept the room of the
// whole text: 200 texts of 1 MB cut to ten characters held 200 MB.
TEST(CutTexts, HoldOnlyAboutTheirLength)
{
    const char* cuts[] = {"s := big + IntToStr(i); Delete(s, 11, Length(s));",
                          "s := big + IntToStr(i); SetLength(s, 10);",
                          "s := big; Delete(s, 11, Length(s));"};
    for (const char* cut : cuts) {
        const std::string text = std::string("var s, big: String; a: Variant; i, kept: Integer;\n"
                                             "begin a := VarArrayCreate([0, 199], 12);\n"
                                             "  big := 'abcdefghij'; for i := 1 to 17 do big := big + big;\n"
                                             "  try for i := 0 to 199 do begin ") +
                                 cut +
                                 " a[i] := s; kept := kept + 1; end;\n"
                                 "  except end;\n"
                                 "  Out := IntToStr(kept) + ' ' + a[199]; end.";
        TValueBudget budget(int64_t{24} << 20);
        EXPECT_EQ(RunOut("PascalScript", text), "200 abcdefghij") << cut;
    }
}
