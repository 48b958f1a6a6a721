// Every rule of each of the four grammars driven by a script and checked
// by what the script leaves in Out: declarations and units, every operator
// form, every designator step, every statement and its variants.  A unit
// "u" supplied by the host defines U(), which returns "u".
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "ScriptTestUtil.h"
#include "TestBindings.h"
#include "TestPaths.h"
#include "platform/rtl/Streams.h"
#include "script/qs_itools.h"

using namespace qstest;

namespace {

// One script run by GrammarRules: Name becomes the suffix of the test's name through each
// instantiation's naming lambda, so it must be a valid gtest parameter name and unique within its
// instantiation. Lang picks the grammar, Text is the whole program, and Out is the exact text the
// program must leave in the Out variable.
struct TRuleCase {
    const char* Name;
    const char* Lang;
    const char* Text;
    const char* Out;
};

// Parameterised over TRuleCase. Each INSTANTIATE_TEST_SUITE_P below adds its grammar's cases under
// the grammar's prefix, so a failure reads as, for example,
// PascalScript/GrammarRules.Out/Statements.
class GrammarRules : public ::testing::TestWithParam<TRuleCase> {};

// Builds a script with the same bindings each time: the test module, an Out string that starts
// empty, the caller's counter as Obj, and a unit "u". Each caller declares its counter before the
// script, so the counter is destroyed after the script.
std::unique_ptr<qs::TqsScript> RulesScript(const std::string& lang, TScriptCounter& obj)
{
    RegisterTestModule();
    auto s = NewScript(lang);
    s->AddVariable("Out", "String", qs::Variant(std::string()));
    s->AddObject("Obj", &obj);
    // The grammar is captured by value because the handler is called during later compiles, after
    // this function has returned. Only the name "u" gets text. For any other name, or a grammar
    // not listed, text is left as it came. Each branch writes U in that grammar's syntax. The
    // Pascal and C++ units carry an empty main block, "begin end." and "{ }", which those two
    // grammars require. The JScript and Basic units have none.
    s->OnGetUnit = [lang](qs::TqsScript*, const std::string& name, std::string& text) {
        if (name != "u") return;
        if (lang == "PascalScript") text = "function U: String; begin Result := 'u' end; begin end.";
        if (lang == "C++Script") text = "String U() { return \"u\"; } { }";
        if (lang == "JScript") text = "function U() { return \"u\"; }";
        if (lang == "BasicScript") text = "Function U\n  Return \"u\"\nEnd Function\n";
    };
    return s;
}

// Each script runs from its text and again from its intermediate code.
TEST_P(GrammarRules, Out)
{
    // First pass: compile the text and run it. ASSERT stops the test on a compile error and prints
    // the message with its line:column position.
    TScriptCounter obj(nullptr);
    auto s = RulesScript(GetParam().Lang, obj);
    auto r = CompileAndRun(*s, GetParam().Text);
    ASSERT_TRUE(r.Compiled) << r.ErrorMsg << " at " << r.ErrorPos;
    EXPECT_EQ(r.RuntimeError, "");
    EXPECT_EQ(Str(*s, "Out"), GetParam().Out);

    // Second pass, with its own counter so that nothing written to Obj in the first run can show
    // up here. src is only asked for its intermediate code. fromIL must be built by RulesScript
    // too, so that it has the Out and Obj the code refers to.
    TScriptCounter obj2(nullptr);
    auto src = RulesScript(GetParam().Lang, obj2);
    src->SetText(GetParam().Text);
    // GetILCode writes into il and leaves the position at the end. Without the SetPosition(0)
    // below, SetILCode would read nothing.
    rtl::TStringStream il;
    ASSERT_TRUE(src->GetILCode(il)) << src->ErrorMsg() << " at " << src->ErrorPos();
    auto fromIL = RulesScript(GetParam().Lang, obj2);
    il.SetPosition(0);
    ASSERT_TRUE(fromIL->SetILCode(il)) << fromIL->ErrorMsg() << " at " << fromIL->ErrorPos();
    // A runtime failure of the loaded code arrives as an rtl::Exception. It is recorded as a
    // non-fatal failure, so the comparison of Out below still runs and shows how far the program
    // got.
    try {
        fromIL->Execute();
    } catch (const rtl::Exception& e) {
        ADD_FAILURE() << e.Message();
    }
    EXPECT_EQ(Str(*fromIL, "Out"), GetParam().Out);
}

// Worked trace for Declarations: i = 1, and Twice(i, 1) gives 1*2+1 = 3. Then come L, Sq(K) = 9,
// a[2] = 3, b[5] = 4, m[1,2] = 8 and the initialised v = 7. @Sq adds the text "Sq", <1+2> adds the
// text between the brackets as written, and U from the unit adds "u". Get is declared but never
// called. In Operators, -2*3 + 7 div 2 - 7 mod 4 = -6 + 3 - 3 = -6. Likewise (1 shl 4) shr 2 = 4,
// and 6 xor 3, 6 or 1 and 6 and 3 give 5, 7 and 2. In Statements, the repeat loop ends with i = 0.
// The last for loop breaks with i = 4, so case picks 'b', i + 1 = 5 picks 'd', and exit keeps
// 'never' out.
INSTANTIATE_TEST_SUITE_P(
    PascalScript, GrammarRules,
    ::testing::Values(
        TRuleCase{"Declarations", "PascalScript",
                  "program Demo;\n"
                  "uses 'u';\n"
                  "const K = 3; L = 'x';\n"
                  "var i: Integer; a: array[0..3] of Integer; b: array[5] of Integer; m: array[0..1, 0..2] of Integer;\n"
                  "  v: Variant = 7; d: array of Integer;\n"
                  "procedure Twice(var n: Integer; const d: Integer);\n"
                  "begin\n  n := n * 2 + d\nend;\n"
                  "function Sq(n: Integer): Integer;\n"
                  "begin\n  Result := n * n\nend;\n"
                  "function Get(t: String): String;\n"
                  "var p: String;\n"
                  "begin\n  p := '<'; Result := p + t + '>'\nend;\n"
                  "begin\n"
                  "  i := 1; Twice(i, 1); a[2] := K; b[5] := 4; m[1, 2] := 8;\n"
                  "  Out := IntToStr(i) + L + IntToStr(Sq(K)) + IntToStr(a[2]) + IntToStr(b[5]) + IntToStr(m[1, 2])\n"
                  "    + IntToStr(v) + @Sq + <1+2> + U\n"
                  "end.",
                  "3x93487Sq<1+2>u"},
        TRuleCase{"Operators", "PascalScript",
                  "var x: Integer; f: Double; t: Boolean;\n"
                  "begin\n"
                  "  x := -2 * 3 + 7 div 2 - 7 mod 4; Out := IntToStr(x) + ';';\n"
                  "  Out := Out + IntToStr((1 shl 4) shr 2) + ';';\n"
                  "  f := 7 / 2; Out := Out + FloatToStr(f) + ';';\n"
                  "  t := not (1 > 2) and (2 >= 2) and (1 <= 1) and (1 <> 2) and (1 < 2) and (3 = 3);\n"
                  "  if t then Out := Out + 'T';\n"
                  "  if (5 in [1, 3..6]) and not (2 in [1, 3..6]) then Out := Out + 'I';\n"
                  "  if (True or False) and (True xor False) and not (True xor True) then Out := Out + 'O';\n"
                  "  if Obj is TComponent then Out := Out + 'C';\n"
                  "  Out := Out + IntToStr(6 xor 3) + IntToStr(6 or 1) + IntToStr(6 and 3);\n"
                  "end.",
                  "-6;4;3.5;TIOC572"},
        TRuleCase{"Statements", "PascalScript",
                  "var i: Integer;\n"
                  "begin\n"
                  "  for i := 1 to 3 do Out := Out + IntToStr(i);\n"
                  "  for i := 3 downto 1 do Out := Out + IntToStr(i);\n"
                  "  i := 0; while i < 3 do i := i + 1; Out := Out + IntToStr(i);\n"
                  "  repeat i := i - 1; if i = 1 then continue; until i <= 0; Out := Out + IntToStr(i);\n"
                  "  for i := 1 to 9 do begin if i = 2 then continue; if i = 4 then break; Out := Out + IntToStr(i) end;\n"
                  "  case i of 1: Out := Out + 'a'; 4, 5: Out := Out + 'b' else Out := Out + 'c'; end;\n"
                  "  case i + 1 of 1..3: Out := Out + 'x'; 5: Out := Out + 'd'; end;\n"
                  "  try i := StrToInt('x') except Out := Out + 'E' end;\n"
                  "  try Out := Out + 'T' finally Out := Out + 'F' end;\n"
                  "  with Obj, Obj do Count := 5;\n"
                  "  Out := Out + IntToStr(Obj.Count);\n"
                  "  if i = 4 then Out := Out + 'Y' else Out := Out + 'N';\n"
                  "  begin end;\n"
                  "  exit;\n"
                  "  Out := Out + 'never'\n"
                  "end.",
                  "1233213013bdETF5Y"}),
    [](const auto& info) { return std::string(info.param.Name); });

// In Declarations, Twice(i) takes the default d = 1 (1 → 3), then Twice(i, 0) doubles to 6. j
// keeps its initialiser 2 and #define K makes Sq(K) = 9. In Statements, the comma-separated for
// leaves k = 3. switch appends only "b" for i = 4, not "bc", so a matching case does not fall into
// default. No case matches i + 1 = 5. i *= 3 then i /= 2 turns 4 into 6, which is why the final
// test takes the else branch and adds "Y". The counter created with new reports Count 5 before
// delete.
INSTANTIATE_TEST_SUITE_P(
    CppScript, GrammarRules,
    ::testing::Values(
        TRuleCase{"Declarations", "C++Script",
                  "#include \"u\"\n"
                  "#define K 3\n"
                  "int i, j = 2, a[4];\n"
                  "int m[2][3];\n"
                  "float f = 1.5;\n"
                  "void Twice(int &n, int d = 1) { n = n * 2 + d; }\n"
                  "int Sq(int n) { return n * n; }\n"
                  "String Get(String t) { String p = \"<\"; return p + t + \">\"; }\n"
                  "{\n"
                  "  i = 1; Twice(i); Twice(i, 0); a[2] = K; m[1][2] = 5;\n"
                  "  Out = IntToStr(i) + IntToStr(j) + IntToStr(Sq(K)) + IntToStr(a[2]) + IntToStr(m[1][2])\n"
                  "    + FloatToStr(f) + &Sq + <1+2> + U();\n"
                  "}",
                  "629351.5Sq<1+2>u"},
        TRuleCase{"Operators", "C++Script",
                  "int x; float f; bool t;\n"
                  "{\n"
                  "  x = -2 * 3 + 7 div 2 - 7 % 4; Out = IntToStr(x) + \";\";\n"
                  "  Out = Out + IntToStr((1 << 4) >> 2) + \";\";\n"
                  "  f = 7 / 2; Out = Out + FloatToStr(f) + \";\";\n"
                  "  t = !(1 > 2) && (2 >= 2) && (1 <= 1) && (1 != 2) && (1 < 2) && (3 == 3);\n"
                  "  if (t) Out = Out + \"T\";\n"
                  "  if ((5 in [1, 3..6]) && !(2 in [1, 3..6])) Out = Out + \"I\";\n"
                  "  if ((true || false) && (true ^ false) && !(true ^ true)) Out = Out + \"O\";\n"
                  "  if (Obj is TComponent) Out = Out + \"C\";\n"
                  "  Out = Out + IntToStr(6 ^ 3) + IntToStr(6 | | 1) + IntToStr(6 & & 3);\n"
                  "}",
                  "-6;4;3.5;TIOC572"},
        TRuleCase{"Statements", "C++Script",
                  "int i, k;\n"
                  "TScriptCounter c;\n"
                  "{\n"
                  "  for (i = 1; i <= 3; i++) Out = Out + IntToStr(i);\n"
                  "  for (i = 3, k = 0; i >= 1; i--, k++) Out = Out + IntToStr(i);\n"
                  "  for (int j = 0; j < 2; j += 1) ;\n"
                  "  Out = Out + IntToStr(k);\n"
                  "  i = 0; while (i < 3) i += 1; Out = Out + IntToStr(i);\n"
                  "  do { i -= 1; if (i == 1) continue; } while (i > 0); Out = Out + IntToStr(i);\n"
                  "  for (i = 1; i <= 9; i++) { if (i == 2) continue; if (i == 4) break; Out = Out + IntToStr(i); }\n"
                  "  switch (i) { case 1: Out = Out + \"a\"; case 4, 5: Out = Out + \"b\"; default: Out = Out + \"c\"; }\n"
                  "  switch (i + 1) { case 1..3: Out = Out + \"x\"; }\n"
                  "  try { i = StrToInt(\"x\"); } except { Out = Out + \"E\"; }\n"
                  "  try { Out = Out + \"T\"; } finally { Out = Out + \"F\"; }\n"
                  "  i *= 3; i /= 2; Out = Out + FloatToStr(i);\n"
                  "  c = new TScriptCounter(nil); c.Count = 5; Out = Out + IntToStr(c.Count); delete c;\n"
                  "  if (i == 4) Out = Out + \"N\"; else Out = Out + \"Y\";\n"
                  "  ;\n"
                  "  exit;\n"
                  "  Out = Out + \"never\";\n"
                  "}",
                  "12332133013bETF65Y"}),
    [](const auto& info) { return std::string(info.param.Name); });

// JScript needs no declarations or main block: statements run at top level, and j = 2 and x, f, t
// are assigned without var. The expected 7 and 2 for 6 || 1 and 6 && 3 show that these operators
// act bitwise on integers here. The line after the second for has no semicolon, and the case still
// expects it to compile. In Statements, the with sets Obj.Count to 5. The object made by new only
// has its Count doubled and is deleted, so it adds nothing. Q's return keeps "never" out.
INSTANTIATE_TEST_SUITE_P(
    JScript, GrammarRules,
    ::testing::Values(
        TRuleCase{"Declarations", "JScript",
                  "import \"u\";\n"
                  "var i = 1, a[4], m[2, 3];\n"
                  "function Twice(&n, d) { n = n * 2 + d; }\n"
                  "function Sq(n) { return n * n; }\n"
                  "function Get(t) { var p = \"<\"; return p + t + \">\"; }\n"
                  "Twice(i, 1); a[2] = 3; m[1, 2] = 5; j = 2;\n"
                  "Out = IntToStr(i) + IntToStr(j) + IntToStr(Sq(3)) + IntToStr(a[2]) + IntToStr(m[1, 2])\n"
                  "  + &Sq + <1+2> + U();\n",
                  "32935Sq<1+2>u"},
        TRuleCase{"Operators", "JScript",
                  "x = -2 * 3 + 7 div 2 - 7 % 4; Out = IntToStr(x) + \";\";\n"
                  "Out = Out + IntToStr((1 << 4) >> 2) + \";\";\n"
                  "f = 7 / 2; Out = Out + FloatToStr(f) + \";\";\n"
                  "t = !(1 > 2) && (2 >= 2) && (1 <= 1) && (1 != 2) && (1 < 2) && (3 == 3);\n"
                  "if (t) Out = Out + \"T\";\n"
                  "if ((5 in [1, 3..6]) && !(2 in [1, 3..6])) Out = Out + \"I\";\n"
                  "if ((true || false) && (true ^ false) && !(true ^ true)) Out = Out + \"O\";\n"
                  "if (Obj is TComponent) Out = Out + \"C\";\n"
                  "Out = Out + IntToStr(6 ^ 3) + IntToStr(6 || 1) + IntToStr(6 && 3);\n",
                  "-6;4;3.5;TIOC572"},
        TRuleCase{"Statements", "JScript",
                  "for (i = 1; i <= 3; i++) Out = Out + IntToStr(i);\n"
                  "for (var k = 3; k >= 1; k--) Out = Out + IntToStr(k)\n"
                  "for (; true; ) break;\n"
                  "i = 0; while (i < 3) i += 1; Out = Out + IntToStr(i);\n"
                  "do { i -= 1; if (i == 1) continue; } while (i > 0); Out = Out + IntToStr(i);\n"
                  "for (i = 1; i <= 9; i++) { if (i == 2) continue; if (i == 4) break; Out = Out + IntToStr(i); }\n"
                  "switch (i) { case 1: Out = Out + \"a\"; case 4, 5: Out = Out + \"b\"; default: Out = Out + \"c\"; }\n"
                  "switch (i + 1) { case 1..3: Out = Out + \"x\"; }\n"
                  "try i = StrToInt(\"x\"); except Out = Out + \"E\";\n"
                  "try { Out = Out + \"T\"; } finally { Out = Out + \"F\"; }\n"
                  "with (Obj) Count = 5;\n"
                  "Out = Out + IntToStr(Obj.Count);\n"
                  "c = new TScriptCounter(nil); c.Count *= 2; delete c;\n"
                  "if (i == 4) Out = Out + \"Y\"; else Out = Out + \"N\";\n"
                  "{ Out = Out + \"B\"; }\n"
                  "function Q() { Out = Out + \"q\"; return; Out = Out + \"never\"; }\n"
                  "Q();\n",
                  "1233213013bETF5YBq"}),
    [](const auto& info) { return std::string(info.param.Name); });

INSTANTIATE_TEST_SUITE_P(
    BasicScript, GrammarRules,
    ::testing::Values(
        TRuleCase{"Declarations", "BasicScript",
                  "Imports \"u\"\n"
                  "Dim i As Integer = 1, a[4], m[2, 3]\n"
                  "Dim f As Decimal = 1.5\n"
                  "Sub Twice(ByRef n, ByVal d As Integer)\n"
                  "  n = n * 2 + d\n"
                  "End Sub\n"
                  "Function Sq(n) As Integer\n"
                  "  Return n * n\n"
                  "End Function\n"
                  "Function Get(t)\n"
                  "  Dim p\n"
                  "  p = \"<\"\n"
                  "  Return p & t & \">\"\n"
                  "End Function\n"
                  "Twice(i, 1) : a[2] = 3 : m[1, 2] = 5\n"
                  "Out = IntToStr(i) & IntToStr(Sq(3)) & IntToStr(a[2]) & IntToStr(m[1, 2]) _\n"
                  "  & FloatToStr(f) & AddressOf Sq & <1+2> & U()\n",
                  "39351.5Sq<1+2>u"},
        TRuleCase{"Operators", "BasicScript",
                  "rem operators of every priority\n"
                  "x = -2 * 3 + 7 \\ 2 - 7 mod 4 ' integer division and remainder\n"
                  "Out = IntToStr(x) & \";\"\n"
                  "f = 7 / 2 : Out = Out & FloatToStr(f) & \";\"\n"
                  "t = not (1 > 2) and (2 >= 2) and (1 <= 1) and (1 <> 2) and (1 < 2) and (3 = 3)\n"
                  "If t Then Out = Out & \"T\"\n"
                  "If (5 in [1, 3..6]) and not (2 in [1, 3..6]) Then Out = Out & \"I\"\n"
                  "If (True or False) and (True xor False) and not (True xor True) Then Out = Out & \"O\"\n"
                  "If Obj is TComponent Then Out = Out & \"C\"\n"
                  "Out = Out & IntToStr(6 xor 3) & IntToStr(6 or 1) & IntToStr(6 and 3)\n",
                  "-6;3.5;TIOC572"},
        TRuleCase{"Statements", "BasicScript",
                  "Dim i, k\n"
                  "For i = 1 To 3\n  Out = Out & i\nNext\n"
                  "For i = 3 To 1 Step -1\n  Out = Out & i\nNext\n"
                  "i = 0\nWhile i < 3\n  i += 1\nWend\nOut = Out & i\n"
                  "Do\n  i -= 1\n  If i = 1 Then Continue\nLoop Until i <= 0\nOut = Out & i\n"
                  "For i = 1 To 9\n"
                  "  If i = 2 Then\n    Continue\n  ElseIf i = 4 Then\n    Break\n  Else\n    Out = Out & i\n  End If\n"
                  "Next\n"
                  "Select Case i\n  Case 1: Out = Out & \"a\"\n  Case 4, 5: Out = Out & \"b\"\n  Case Else: Out = Out & \"c\"\n"
                  "End Select\n"
                  "Select Case i + 1\n  Case 1..3: Out = Out & \"x\"\n  Case 5: Out = Out & \"d\"\nEnd Select\n"
                  "Try\n  i = StrToInt(\"x\")\nCatch\n  Out = Out & \"E\"\nEnd Try\n"
                  "Try\n  Out = Out & \"T\"\nFinally\n  Out = Out & \"F\"\nEnd Try\n"
                  "With Obj\n  Count = 5\nEnd With\n"
                  "Out = Out & IntToStr(Obj.Count)\n"
                  "Set c = New TScriptCounter(nil)\nc.Count = 2 : c.Count *= 3 : Out = Out & c.Count\nDelete c\n"
                  "k = 0\nDo\n  k = k + 1\nLoop While k < 3\nOut = Out & k\n"
                  "If i = 4 Then Out = Out & \"Y\"\n"
                  "If i = 5 Then\n  Out = Out & \"5\"\nElse\n  Out = Out & \"e\"\nEnd If\n"
                  "Sub Q\n  Out = Out & \"q\"\n  Exit\n  Out = Out & \"never\"\nEnd Sub\n"
                  "Q\n",
                  "1233213013bdETF563Yeq"}),
    [](const auto& info) { return std::string(info.param.Name); });


// Each error text of each grammar, reached by a script that lacks the
// token it names, with the position where the token was expected.
TEST(GrammarErrors, EveryErrorTextWhereItsTokenIsMissing)
{
    // Pos is "line:column", both counted from 1, and is compared as text with ErrorPos().
    struct TCase {
        const char* Lang;
        const char* Text;
        const char* Message;
        const char* Pos;
    };
    // Each text leaves out exactly the token the message names. For example, in "program ; begin
    // end." column 9 is the ';' standing where the program's name should be. Several cases that
    // read to the end of a one-line text, such as "begin end" or "{ x = 1;", expect 2:1, the line
    // after the text.
    const TCase cases[] = {
        {"PascalScript", "program ; begin end.", "Identifier expected", "1:9"},
        {"PascalScript", "var x: Integer; begin x := ; end.", "Expression expected", "1:28"},
        {"PascalScript", "var x Integer; begin end.", "':' expected", "1:7"},
        {"PascalScript", "begin end", "'.' expected", "2:1"},
        {"PascalScript", "begin x := (1 ; end.", "')' expected", "1:15"},
        {"PascalScript", "var a: array[0..2 of Integer; begin end.", "']' expected", "1:19"},
        {"PascalScript", "const K 3; begin end.", "'=' expected", "1:9"},
        {"PascalScript", "var x: Integer; 1.", "'BEGIN' expected", "1:17"},
        {"PascalScript", "begin case 1 of 1: begin end x end.", "'END' expected", "1:30"},
        {"PascalScript", "begin case 1 2: end end.", "'OF' expected", "1:14"},
        {"PascalScript", "begin if 1 = 1 x := 1 end.", "'THEN' expected", "1:16"},
        {"PascalScript", "begin repeat x := 1 end.", "'UNTIL' expected", "1:21"},
        {"PascalScript", "begin for i := 1 upto 3 do ; end.", "'TO' or 'DOWNTO' expected", "1:18"},
        {"PascalScript", "begin while 1 = 1 x := 1 end.", "'DO' expected", "1:19"},
        {"PascalScript", "begin try x := 1 end end.", "'FINALLY' or 'EXCEPT' expected", "1:18"},
        {"PascalScript", "begin x := 1 y := 2 end.", "';' expected", "1:14"},
        {"PascalScript", "begin x := <abc end.", "'>' expected", "2:1"},
        {"C++Script", "#define 3 { }", "Identifier expected", "1:9"},
        {"C++Script", "{ x = ; }", "Expression expected", "1:7"},
        {"C++Script", "{ switch (1) { case 1 x = 1; } }", "':' expected", "1:23"},
        {"C++Script", "{ x = 1 }", "';' expected", "1:9"},
        {"C++Script", "{ if (1 x = 1; }", "')' expected", "1:9"},
        {"C++Script", "int a[3; { }", "']' expected", "1:8"},
        {"C++Script", "x = 1;", "'{' expected", "1:1"},
        {"C++Script", "{ x = 1;", "'}' expected", "2:1"},
        {"C++Script", "{ if 1) x = 1; }", "'(' expected", "1:6"},
        {"C++Script", "#defin K 1 { }", "'DEFINE' expected", "1:2"},
        {"C++Script", "{ do x = 1; until (x); }", "'WHILE' expected", "1:13"},
        {"C++Script", "{ try { } }", "'FINALLY' or 'EXCEPT' expected", "1:11"},
        {"C++Script", "{ x = <abc; }", "'>' expected", "2:1"},
        {"JScript", "import x;", "Identifier expected", "1:8"},
        {"JScript", "x = ;", "Expression expected", "1:5"},
        {"JScript", "switch (1) { case 1 x = 1; }", "':' expected", "1:21"},
        {"JScript", "do x = 1; while (x == 2)", "';' expected", "2:1"},
        {"JScript", "x = f(1;", "')' expected", "1:8"},
        {"JScript", "x = a[1;", "']' expected", "1:8"},
        {"JScript", "switch (1) case 1: x = 1;", "'{' expected", "1:12"},
        {"JScript", "{ x = 1;", "'}' expected", "2:1"},
        {"JScript", "if x) y = 1;", "'(' expected", "1:4"},
        {"JScript", "do x = 1; until (x);", "'WHILE' expected", "1:11"},
        {"JScript", "try x = 1;", "'FINALLY' or 'EXCEPT' expected", "2:1"},
        {"JScript", "x = <abc;", "'>' expected", "2:1"},
        {"BasicScript", "Dim 1", "Identifier expected", "1:5"},
        {"BasicScript", "x = ", "Expression expected", "1:6"},
        {"BasicScript", "x = 1 y = 2", "End of line expected", "1:7"},
        {"BasicScript", "Select Case 1\nCase 1 x = 1\nEnd Select", "':' expected", "2:8"},
        {"BasicScript", "x = f(1", "')' expected", "1:9"},
        {"BasicScript", "x = a[1", "']' expected", "1:9"},
        {"BasicScript", "For i 1 To 2\nNext", "'=' expected", "1:7"},
        {"BasicScript", "For i = 1 2\nNext", "'TO' expected", "1:11"},
        {"BasicScript", "If 1 Then\nx = 1\n", "'END' expected", "3:1"},
        {"BasicScript", "If 1 x = 1", "'THEN' expected", "1:6"},
        {"BasicScript", "Do\nLoop x", "'WHILE' expected", "2:6"},
        {"BasicScript", "Select 1", "'CASE' expected", "1:8"},
        {"BasicScript", "Select Case 1\nCase 1: x = 1\nEnd If", "'SELECT' expected", "3:5"},
        {"BasicScript", "Try\nx = 1\nEnd Try", "'FINALLY' or 'CATCH' expected", "3:1"},
        {"BasicScript", "x = <abc", "'>' expected", "2:1"},
        {"BasicScript", "While 1\nx = 1\n", "'WEND' expected", "3:1"},
        {"BasicScript", "For i = 1 To 2\nx = 1\n", "'NEXT' expected", "3:1"},
        {"BasicScript", "With Obj\nx = 1\nEnd", "'WITH' expected", "3:5"},
        {"BasicScript", "Try\nx = 1\nFinally\nEnd", "'TRY' expected", "4:5"},
        {"BasicScript", "Sub P\nEnd", "'SUB' expected", "2:5"},
        {"BasicScript", "Function F\nEnd", "'FUNCTION' expected", "2:5"},
        {"BasicScript", "Select Case 1\nCase 1: x = 1\nCase :\nEnd Select", "'ELSE' expected", "3:6"},
        {"BasicScript", "If 1 Then\nx = 1\nEnd Sub", "'IF' expected", "3:5"},
        // Text the start rule could not read, shown where reading got furthest.
        {"JScript", "x = 1;\nswitch (x) { case 1: ; }", "Statement expected", "2:22"},
        {"JScript", "x = 1;\n) y = 2;", "Statement expected", "2:1"},
    };
    // Every case gets a fresh script with no variables or objects bound, and is only compiled,
    // never run. The streamed grammar and text tell a failure apart from the others in the loop.
    for (const TCase& c : cases) {
        auto s = NewScript(c.Lang);
        s->SetText(c.Text);
        EXPECT_FALSE(s->Compile()) << c.Lang << ": " << c.Text;
        EXPECT_EQ(s->ErrorMsg(), c.Message) << c.Lang << ": " << c.Text;
        EXPECT_EQ(s->ErrorPos(), c.Pos) << c.Lang << ": " << c.Text;
    }
}


// Precedence and grouping, set membership, short-circuit Booleans, the
// forms an assignment may take from its expression (never reordering a
// text), string positions and Boolean and indexed properties of a host
// object.
TEST(ExpressionRules, ValuesInOneProgram)
{
    // The expected text is traced as follows. 1+2*3, (1+2)*3, 10-4-3 and -2*3 give "793-6". not
    // binds tighter than and, so t is False and 'n' follows. No 's' appears before the second ';',
    // so Side is called by neither the or nor the and. 'a' + s gives "ab", not "ba". x goes 3 → 7
    // → 14 → 10. s[2] := 'x' makes "axc", and s[3] adds "c". Obj[4] reads the object's default
    // indexed property, which the expected text gives as 400. The set held in a Variant also
    // matches 20.
    RegisterTestModule();
    auto s = NewScript("PascalScript");
    TScriptCounter obj(nullptr);
    s->AddVariable("Out", "String", qs::Variant(std::string()));
    s->AddObject("Obj", &obj);
    auto r = CompileAndRun(*s,
                           "var x, i: Integer; s: String; t: Boolean; v: Variant; f: Double;\n"
                           "function Side(r: Boolean): Boolean; begin Out := Out + 's'; Result := r end;\n"
                           "begin\n"
                           "  Out := IntToStr(1 + 2 * 3) + IntToStr((1 + 2) * 3) + IntToStr(10 - 4 - 3) + IntToStr(-2 * 3) + ';';\n"
                           "  t := not False and False; if not t then Out := Out + 'n';\n"
                           "  for i := 0 to 11 do if i in [1, 5..10] then Out := Out + IntToStr(i) + ',';\n"
                           "  if Obj is TObject then Out := Out + 'o';\n"
                           "  t := (True or Side(True)) and (False and Side(True)); Out := Out + ';';\n"
                           "  s := 'b'; s := 'a' + s; s := s + 'c'; Out := Out + s;\n"
                           "  x := 3; x := 10 - x; Out := Out + IntToStr(x); x := 2 * x; Out := Out + IntToStr(x);\n"
                           "  x := x - 4; Out := Out + IntToStr(x);\n"
                           "  s := 'abc'; s[2] := 'x'; Out := Out + s + s[3];\n"
                           "  v := 1; v := 2 + v; Out := Out + IntToStr(v);\n"
                           "  f := 7 / 2; x := 7 div 2; Out := Out + FloatToStr(f) + IntToStr(x) + ';';\n"
                           "  Obj.Active := True; if Obj.Active = True then Out := Out + 'T';\n"
                           "  Obj.Active := 5 = 6; if not Obj.Active then Out := Out + 'F';\n"
                           "  Obj.Items[3] := 9; Out := Out + IntToStr(Obj.Items[3]) + IntToStr(Obj[4]) + ';';\n"
                           "  v := [1, 5..10, 20]; for i := 0 to 21 do if i in v then Out := Out + IntToStr(i) + ',';\n"
                           "end.");
    ASSERT_TRUE(r.Compiled) << r.ErrorMsg << " at " << r.ErrorPos;
    EXPECT_EQ(r.RuntimeError, "");
    EXPECT_EQ(Str(*s, "Out"), "793-6;n1,5,6,7,8,9,10,o;abc71410axcc33.53;TF9400;1,5,6,7,8,9,10,20,");
}

// The operand rules of the type check: what compiles and what is refused.
TEST(ExpressionRules, OperandTypes)
{
    // A case is expected to compile exactly when Error is empty. ErrorMsg() is compared in every
    // case, including the successes. Most refusals expect the bare "Incompatible types". The last
    // expects the longer text with both type names, since 7 / 2 yields Extended even for integer
    // operands.
    RegisterTestModule();
    struct TCase {
        const char* Text;
        const char* Error;  // "" when it compiles
    } cases[] = {
        {"var t: Boolean; begin t := Obj = Obj end.", ""},
        {"var t: Boolean; begin t := 1 < 2.5 end.", ""},
        {"var t: Boolean; begin t := TObject is TObject end.", ""},
        {"var t: Boolean; begin t := 'a' < 'b' end.", ""},
        {"var t: Boolean; begin t := 'a' in ['a', 'b'] end.", ""},
        {"var t: Boolean; begin t := Obj < Obj end.", "Incompatible types"},
        {"var t: Boolean; begin t := True + False end.", "Incompatible types"},
        {"var s: String; begin s := 'a' - 'b' end.", "Incompatible types"},
        {"var s: String; begin s := 'a' + 1 end.", "Incompatible types"},
        {"var i: Integer; begin i := True xor 1 end.", "Incompatible types"},
        {"var i: Integer; begin i := 7 / 2 end.", "Incompatible types: 'Integer', 'Extended'"},
    };
    for (const TCase& c : cases) {
        auto s = NewScript("PascalScript");
        TScriptCounter obj(nullptr);
        s->AddObject("Obj", &obj);
        s->SetText(c.Text);
        // A fresh script and counter per case, so no error state or binding carries from one text
        // to the next.
        EXPECT_EQ(s->Compile(), !*c.Error) << c.Text;
        EXPECT_EQ(s->ErrorMsg(), c.Error) << c.Text;
    }
}


// Selecting a language: an unknown name, a grammar that refers to a rule
// it lacks, and identifiers with characters beyond ASCII.
TEST(GrammarInterpreter, LanguagesAndIdentifierCharacters)
{
    // An unknown grammar name fails at compile time with the name in the message, not when the
    // name is set.
    auto s = NewScript("Klingon");
    s->SetText("begin end.");
    EXPECT_FALSE(s->Compile());
    EXPECT_EQ(s->ErrorMsg(), "Language 'Klingon' not found");

    // A #LANGUAGE line in the text overrides the grammar set on the script. An unknown name there
    // gets the same message.
    s->SetSyntaxType("PascalScript");
    s->SetText("#LANGUAGE Vulcan\nbegin end.");
    EXPECT_FALSE(s->Compile());
    EXPECT_EQ(s->ErrorMsg(), "Language 'Vulcan' not found");

    // The grammar is registered from XML text. Its program rule names an element, nosuchrule, that
    // the grammar never defines, which compiling reports as an invalid definition rather than a
    // syntax error.
    qs::AddLanguageGrammar("BrokenScript", "<?xml version=\"1.0\"?><language text=\"BrokenScript\"><parser/>"
                                           "<program><keyword text=\"GO\"/><nosuchrule/></program></language>");
    s->SetSyntaxType("BrokenScript");
    s->SetText("go on");
    EXPECT_FALSE(s->Compile());
    EXPECT_EQ(s->ErrorMsg(), "Invalid language definition");

    // Without a start rule nothing matches: a compile error, not an empty
    // program counted as compiled.
    qs::AddLanguageGrammar("NoStartScript",
                           "<?xml version=\"1.0\"?><language text=\"NoStartScript\"><parser/><other/></language>");
    // This grammar has no program element at all, only an unrelated one.
    s->SetSyntaxType("NoStartScript");
    s->SetText("anything");
    EXPECT_FALSE(s->Compile());
    EXPECT_EQ(s->ErrorMsg(), "Statement expected");

    // "größe" in UTF-8: with the extended character set, bytes 128 to 255
    // are identifier characters.
    const std::string text = "var gr\xC3\xB6\xC3\x9F" "e: Integer; begin gr\xC3\xB6\xC3\x9F" "e := 4; Out := IntToStr(gr\xC3\xB6\xC3\x9F" "e) end.";
    // SetExtendedCharset(true) is set before compiling, which is what lets the multi-byte name be
    // read as one identifier.
    auto p = NewScript("PascalScript");
    p->AddVariable("Out", "String", qs::Variant(std::string()));
    p->SetExtendedCharset(true);
    auto r = CompileAndRun(*p, text);
    ASSERT_TRUE(r.Compiled) << r.ErrorMsg << " at " << r.ErrorPos;
    EXPECT_EQ(Str(*p, "Out"), "4");
}

// Units: found along the include path, a missing unit file is an error,
// and a unit that does not compile names itself.
TEST(GrammarInterpreter, UnitsFromTheIncludePath)
{
    // Each unit file is written in its own block, so the ofstream is closed and its text flushed
    // before any compile reads it.
    const std::filesystem::path dir = tectest::ScratchDir("qs-units");
    {
        std::ofstream f(dir / "lib.pas");
        f << "function Twice(n: Integer): Integer; begin Result := 2 * n end; begin end.";
    }
    {
        std::ofstream f(dir / "bad.pas");
        f << "procedure P; begin x := end; begin end.";
    }
    auto s = NewScript("PascalScript");
    s->AddVariable("Out", "String", qs::Variant(std::string()));
    // The first include directory, dir/none, is never created, so the lookup has to go past it to
    // find lib.pas in the second directory.
    s->IncludePath().Add((dir / "none").string());
    s->IncludePath().Add(dir.string());
    auto r = CompileAndRun(*s, "uses 'lib.pas'; begin Out := IntToStr(Twice(21)) end.");
    ASSERT_TRUE(r.Compiled) << r.ErrorMsg << " at " << r.ErrorPos;
    EXPECT_EQ(Str(*s, "Out"), "42");

    // The same script compiles a second text. For a unit found in no include directory, only the
    // presence of the unit's name in the message is checked.
    r = CompileAndRun(*s, "uses 'missing.pas'; begin end.");
    EXPECT_FALSE(r.Compiled);
    EXPECT_NE(r.ErrorMsg.find("missing.pas"), std::string::npos) << r.ErrorMsg;

    // lib.pas compiles, and the error comes from bad.pas. Its position 1:25 is counted in
    // bad.pas's own text: it is the "end" standing where the expression after ":=" should be.
    // ErrorUnit() names that file.
    auto b = NewScript("PascalScript");
    b->IncludePath().Add(dir.string());
    r = CompileAndRun(*b, "uses 'lib.pas', 'bad.pas';\nbegin end.");
    EXPECT_FALSE(r.Compiled);
    EXPECT_EQ(r.ErrorMsg, "Expression expected");
    EXPECT_EQ(r.ErrorPos, "1:25");
    EXPECT_EQ(b->ErrorUnit(), "bad.pas");

    // A later compile of the same program reports only its own failure:
    // no unit, and no position left from the text before.
    r = CompileAndRun(*b, "begin\n  x := \nend.");
    EXPECT_EQ(r.ErrorMsg, "Expression expected");
    EXPECT_EQ(b->ErrorUnit(), "");
    b->SetSyntaxType("Klingon");
    r = CompileAndRun(*b, "begin end.");
    EXPECT_EQ(r.ErrorMsg, "Language 'Klingon' not found");
    EXPECT_EQ(r.ErrorPos, "1:1");
}


// The lexical settings of each grammar: hexadecimal prefix, the comment
// forms, string quotes with doubling or backslash escapes.
TEST(GrammarLexical, SettingsOfEachLanguage)
{
    struct TCase {
        const char* Lang;
        const char* Text;
        const char* Out;
    } cases[] = {
        {"PascalScript",
         "begin // line\n { block one } (* block two *)\n Out := IntToStr($1F) + 'it''s' + #65 end.", "31it'sA"},
        // In the script, \x41 is a character code and \t a plain t.
        {"C++Script", "{ // line\n /* block */ Out = IntToStr(0x1F) + \"a\\\"b\\x41\\tc\"; }", "31a\"bAtc"},
        {"JScript", "// line\n/* block */ Out = IntToStr(0x1F) + \"a\\\"b\\nc\";", "31a\"b\nc"},
        {"BasicScript", "' line\nrem another line\n/\\ block /\\ Out = IntToStr(0x1F) & \"say \"\"hi\"\"\"\n",
         "31say \"hi\""},
    };
    for (const TCase& c : cases) {
        auto s = NewScript(c.Lang);
        s->AddVariable("Out", "String", qs::Variant(std::string()));
        auto r = CompileAndRun(*s, c.Text);
        ASSERT_TRUE(r.Compiled) << c.Lang << ": " << r.ErrorMsg << " at " << r.ErrorPos;
        EXPECT_EQ(r.RuntimeError, "") << c.Lang;
        EXPECT_EQ(Str(*s, "Out"), c.Out) << c.Lang;
    }

    // Word operators in any mixture of letter cases, except in C++Script.
    const TCase words[] = {
        {"PascalScript", "BEGIN Out := IntToStr(7 DiV 2 + 7 MOD 4) + IntToStr(1 SHL 2) END.", "64"},
        {"JScript", "Out = IntToStr(7 DIV 2);", "3"},
        {"BasicScript", "Out = IntToStr(7 MoD 4) & IntToStr(6 XoR 3)\n", "35"},
        {"C++Script", "{ Out = IntToStr(7 DIV 2); }", ""},
    };
    for (const TCase& c : words) {
        auto s = NewScript(c.Lang);
        s->AddVariable("Out", "String", qs::Variant(std::string()));
        auto r = CompileAndRun(*s, c.Text);
        // A case is expected to compile exactly when its Out is non-empty. After a failed compile,
        // Out keeps the empty string it was created with, which is what the second check compares.
        EXPECT_EQ(r.Compiled, *c.Out != 0) << c.Lang << ": " << r.ErrorMsg << " at " << r.ErrorPos;
        EXPECT_EQ(Str(*s, "Out"), c.Out) << c.Lang;
    }
}

} // namespace
