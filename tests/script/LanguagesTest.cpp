// The same program in the four languages gives the same results:
// recursion, loops with break and continue, case/select, try-except,
// try-finally with exit, with-blocks, arrays, strings and a bound host
// class (published, indexed and default properties, methods, an event).
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "ScriptTestUtil.h"
#include "TestBindings.h"
#include "TestPaths.h"

using namespace qstest;

namespace {

// Loads a script's source text from the test data folder, under its script/ subfolder, so that
// each language's version of the shared program can be kept as a file of its own.
std::string ReadFile(const std::string& name) { return tectest::ReadText(tectest::DataFile("script/" + name)); }

// Pairs a language name, as passed to NewScript, with the data file holding that language's
// version of the shared program.
struct TLangCase {
    const char* Lang;
    const char* File;
};

class Equivalent : public ::testing::TestWithParam<TLangCase> {};

// Each language runs the same program with the same host bindings, and the test checks one result
// string for all four, so a difference between the languages shows up as a mismatch of Out.
TEST_P(Equivalent, SameResults)
{
    // Only the tests whose scripts reach the host class call this; the array, statement and
    // grammar tests that follow do not.
    RegisterTestModule();
    auto s = NewScript(GetParam().Lang);
    // The host object is owned by the test and exposed to the script under the name Obj; its Count
    // and Items are read after the run to see what the script did through the binding.
    TScriptCounter obj(nullptr);
    // Out starts as an empty string and each script appends its results to it; Str reads it back
    // once the script has run.
    s->AddVariable("Out", "String", qs::Variant(std::string()));
    s->AddObject("Obj", &obj);
    auto r = CompileAndRun(*s, ReadFile(GetParam().File));
    // ASSERT rather than EXPECT: if compiling fails there is no run to check, and the message
    // gives the error and where it happened.
    ASSERT_TRUE(r.Compiled) << r.ErrorMsg << " at " << r.ErrorPos;
    EXPECT_EQ(r.RuntimeError, "");
    // The parts are separated by ';' and each comes from one feature of the program; 3628800 is
    // 10!, the recursion's result.
    EXPECT_EQ(Str(*s, "Out"), "3628800;64;abbc;boom;F1;30;Jelloell5;9,10,300;E0");
    EXPECT_EQ(obj.Count(), 9);
    EXPECT_EQ(obj.Items(2), 10);
}

// Each language becomes its own test instance, so a failure names the language that broke.
INSTANTIATE_TEST_SUITE_P(Languages, Equivalent,
                         ::testing::Values(TLangCase{"PascalScript", "equivalent.pas"},
                                           TLangCase{"C++Script", "equivalent.cpps"},
                                           TLangCase{"JScript", "equivalent.js"},
                                           TLangCase{"BasicScript", "equivalent.vbs"}),
                         [](const auto& info) {
                             std::string n = info.param.Lang;
                             // gtest allows only letters, digits and underscores in parameter
                             // names, so the '+' signs of C++Script are replaced.
                             return n == "C++Script" ? std::string("CppScript") : n;
                         });

} // namespace

namespace {

TEST(Bindings, ConstructFreeAndEventAssignment)
{
    RegisterTestModule();
    auto s = NewScript("PascalScript");
    TScriptCounter obj(nullptr);
    s->AddVariable("Out", "String", qs::Variant(std::string()));
    s->AddObject("Obj", &obj);
    // Traced: Count 3 gives "3", BoolToStr(True) gives "-1" and FloatToStr(0.5) gives "0.5", so
    // "3-10.5"; the is-test adds "C"; the first Fire calls Changed and adds "E"; after '0' the
    // second Fire adds nothing; assigning a variable name raises, and the handler appends ';' and
    // the message.
    auto r = CompileAndRun(*s,
                           "var c: TScriptCounter;\n"
                           "procedure Changed(Sender: TObject); begin Out := Out + 'E' end;\n"
                           "begin\n"
                           "  c := TScriptCounter.Create(nil); c.Count := 3; c.Active := True; c.Ratio := 0.5;\n"
                           "  Out := IntToStr(c.Count) + BoolToStr(c.Active) + FloatToStr(c.Ratio);\n"
                           "  if c is TComponent then Out := Out + 'C';\n"
                           "  c.Free;\n"
                           "  Obj.OnChange := 'Changed'; Obj.Fire; Obj.OnChange := '0'; Obj.Fire;\n"
                           "  try Obj.OnChange := 'Out' except Out := Out + ';' + ExceptionMessage end;\n"
                           "end.");
    ASSERT_TRUE(r.Compiled) << r.ErrorMsg << " at " << r.ErrorPos;
    EXPECT_EQ(r.RuntimeError, "");
    // The expected value is the trace above. The last part is the text of the exception raised
    // when a handler name does not name a procedure.
    EXPECT_EQ(Str(*s, "Out"), "3-10.5CE;Event handler must be a procedure");
    // After '0' and the rejected assignment, the host object's event is left empty.
    EXPECT_FALSE(static_cast<bool>(obj.OnChange));
}

} // namespace

namespace {

// A Variant holding an array is indexed for reading and writing, in one
// and in two dimensions, in every language.
struct TArrayCase {
    const char* Lang;
    const char* Text;
};

// No RegisterTestModule here: these scripts use only Variant arrays and Out, not the host class.
class VariantArrays : public ::testing::TestWithParam<TArrayCase> {};

TEST_P(VariantArrays, ReadWriteAndTwoDimensions)
{
    auto s = NewScript(GetParam().Lang);
    s->AddVariable("Out", "String", qs::Variant(std::string()));
    auto r = CompileAndRun(*s, GetParam().Text);
    ASSERT_TRUE(r.Compiled) << r.ErrorMsg << " at " << r.ErrorPos;
    EXPECT_EQ(r.RuntimeError, "");
    // The value 2 is read back after being written, 5 shows an overwrite, and 7 and 9 are
    // two-dimensional cells. The bounds [0, 2, 1, 3] give rows 0..2 and columns 1..3, so m[2, 3]
    // and m[0, 1] sit at the corners. In JScript the 2 comes from the literal [1, 2, 3].
    EXPECT_EQ(Str(*s, "Out"), "2;5;7;9");
}

INSTANTIATE_TEST_SUITE_P(
    Languages, VariantArrays,
    ::testing::Values(
        TArrayCase{"PascalScript",
                   "var x, y, m: Variant;\n"
                   "begin\n"
                   "  x := VarArrayCreate([0, 2], varVariant); x[1] := 2; y := x[1];\n"
                   "  Out := IntToStr(y) + ';';\n"
                   "  x[1] := 5; Out := Out + IntToStr(x[1]) + ';';\n"
                   "  m := VarArrayCreate([0, 2, 1, 3], varVariant); m[2, 3] := 7; m[0, 1] := 9;\n"
                   "  Out := Out + IntToStr(m[2, 3]) + ';' + IntToStr(m[0, 1]);\n"
                   "end."},
        TArrayCase{"C++Script",
                   "Variant x, y, m;\n"
                   "{\n"
                   "  x = VarArrayCreate([0, 2], varVariant); x[1] = 2; y = x[1];\n"
                   "  Out = IntToStr(y) + \";\";\n"
                   "  x[1] = 5; Out = Out + IntToStr(x[1]) + \";\";\n"
                   "  m = VarArrayCreate([0, 2, 1, 3], varVariant); m[2, 3] = 7; m[0, 1] = 9;\n"
                   "  Out = Out + IntToStr(m[2, 3]) + \";\" + IntToStr(m[0, 1]);\n"
                   "}"},
        TArrayCase{"JScript",
                   "x = [1, 2, 3]; y = x[1];\n"
                   "Out = IntToStr(y) + \";\";\n"
                   "x[1] = 5; Out = Out + IntToStr(x[1]) + \";\";\n"
                   "m = VarArrayCreate([0, 2, 1, 3], varVariant); m[2, 3] = 7; m[0, 1] = 9;\n"
                   "Out = Out + IntToStr(m[2, 3]) + \";\" + IntToStr(m[0, 1]);\n"},
        TArrayCase{"BasicScript",
                   "x = VarArrayCreate([0, 2], varVariant)\n"
                   "x[1] = 2\n"
                   "y = x[1]\n"
                   "Out = IntToStr(y) & \";\"\n"
                   "x[1] = 5\n"
                   "Out = Out & IntToStr(x[1]) & \";\"\n"
                   "m = VarArrayCreate([0, 2, 1, 3], varVariant)\n"
                   "m[2, 3] = 7\n"
                   "m[0, 1] = 9\n"
                   "Out = Out & IntToStr(m[2, 3]) & \";\" & IntToStr(m[0, 1])\n"}),
    [](const auto& info) {
        std::string n = info.param.Lang;
        // Same renaming as above, for the same gtest naming rule.
        return n == "C++Script" ? std::string("CppScript") : n;
    });

} // namespace

namespace {

// Statement rules, each a small program and the Out it leaves.
struct TStmtCase {
    const char* Name;
    const char* Lang;
    const char* Text;
    const char* Out;
};

// Each case is a program and the exact Out it must leave, so a rule of one language is checked
// without host bindings.
class Statements : public ::testing::TestWithParam<TStmtCase> {};

TEST_P(Statements, Out)
{
    auto s = NewScript(GetParam().Lang);
    s->AddVariable("Out", "String", qs::Variant(std::string()));
    auto r = CompileAndRun(*s, GetParam().Text);
    ASSERT_TRUE(r.Compiled) << r.ErrorMsg << " at " << r.ErrorPos;
    EXPECT_EQ(r.RuntimeError, "");
    EXPECT_EQ(Str(*s, "Out"), GetParam().Out);
}

// Test names come from each case's Name, so names must be unique and made of letters, digits and
// underscores. Example, CaseRangesFirstMatchWins: i = 4 lies in both 3..5 and 4, but only the
// first branch runs, giving "a-aaa-" for i = 1 to 6.
INSTANTIATE_TEST_SUITE_P(
    Rules, Statements,
    ::testing::Values(
        TStmtCase{"ForUpwardsOverAnEmptyRange", "PascalScript",
                  "var i: Integer; begin i := 9; for i := 5 to 3 do Out := Out + 'x'; Out := Out + IntToStr(i) end.", "9"},
        TStmtCase{"ForDowntoOnce", "PascalScript",
                  "var i: Integer; begin for i := 3 downto 3 do Out := Out + IntToStr(i) end.", "3"},
        TStmtCase{"ForEndComputedOnce", "PascalScript",
                  "var i, n: Integer; begin n := 3; for i := 1 to n do begin n := 10; Out := Out + IntToStr(i) end end.",
                  "123"},
        TStmtCase{"BasicStepMinusOne", "BasicScript",
                  "dim i\nfor i = 3 to 1 step -1\n  Out = Out & i\nnext", "321"},
        TStmtCase{"BasicStepZeroUntilExit", "BasicScript",
                  "dim i, n\nn = 0\nfor i = 1 to 2 step 0\n  n = n + 1\n  if n = 4 then break\nnext\nOut = n", "4"},
        TStmtCase{"DoWhileRunsOnce", "C++Script", "{ int i = 5; do { Out = Out + \"x\"; i++; } while (i < 3); }", "x"},
        TStmtCase{"CaseRangesFirstMatchWins", "PascalScript",
                  "var i: Integer; begin for i := 1 to 6 do case i of 1, 3..5: Out := Out + 'a'; 4: Out := Out + 'b'; "
                  "else Out := Out + '-' end end.",
                  "a-aaa-"},
        // In the C-like languages a break in a switch leaves the switch; in
        // PascalScript it leaves the loop around the case statement.
        TStmtCase{"BreakLeavesTheSwitchInCppScript", "C++Script",
                  "int i; { for (i = 0; i < 3; i++) { switch (i) { case 0: { Out = Out + \"a\"; break; } "
                  "default: Out = Out + \"b\"; } Out = Out + \".\"; } "
                  "switch (1) { case 1: { Out = Out + \"c\"; break; } } Out = Out + \"z\"; }",
                  "a.b.b.cz"},
        TStmtCase{"BreakLeavesTheSwitchInJScript", "JScript",
                  "for (i = 0; i < 3; i++) { switch (i) { case 1: { Out = Out + \"x\"; break; } } Out = Out + IntToStr(i); } "
                  "switch (2) { case 2: break; } Out = Out + \"z\";",
                  "0x12z"},
        TStmtCase{"BreakInACaseLeavesThePascalLoop", "PascalScript",
                  "var i: Integer; begin for i := 1 to 3 do begin case i of 2: break; end; Out := Out + IntToStr(i) end "
                  "end.",
                  "1"},
        TStmtCase{"EmptyCaseBranchMatches", "PascalScript",
                  "var i: Integer; begin for i := 1 to 3 do case i of 1: ; 2: Out := Out + 'b' else Out := Out + 'e' end "
                  "end.",
                  "be"},
        TStmtCase{"ExitInFinallyRunsItWhole", "PascalScript",
                  "procedure P; begin try Out := Out + 'a'; exit; Out := Out + 'x' finally Out := Out + 'b'; Out := Out + 'c' "
                  "end; Out := Out + 'y' end; begin P; Out := Out + 'd' end.",
                  "abcd"},
        // A pending break or continue does not cut a finally block short,
        // and an exit inside one leaves the routine.
        TStmtCase{"FinallyRunsWholeUnderBreakAndContinue", "PascalScript",
                  "var i: Integer; begin for i := 1 to 3 do try if i = 2 then break; Out := Out + IntToStr(i) "
                  "finally Out := Out + 'f'; Out := Out + 'g' end; "
                  "for i := 1 to 2 do try continue finally Out := Out + 'c'; Out := Out + 'd' end end.",
                  "1fgfgcdcd"},
        TStmtCase{"ExitInsideFinallyLeavesTheRoutine", "PascalScript",
                  "procedure P; begin try Out := 'a' finally Out := Out + 'b'; exit; Out := Out + 'x' end; "
                  "Out := Out + 'y' end; begin P; Out := Out + 'd' end.",
                  "abd"},
        TStmtCase{"BreakInsideFinallyLeavesTheLoop", "C++Script",
                  "{ int i; for (i = 1; i <= 3; i++) { try { Out = Out + IntToStr(i); } finally { if (i == 2) break; } } }",
                  "12"},
        TStmtCase{"RecursionKeepsLocals", "PascalScript",
                  "function F(n: Integer): Integer; var k: Integer; begin k := n; if n > 0 then F(n - 1); Result := k end; "
                  "begin Out := IntToStr(F(3)) end.",
                  "3"},
        TStmtCase{"IncrementStatementAndDiscardedResult", "C++Script",
                  "int F() { Out = Out + \"f\"; return 1; } { int i = 1; i++; F(); Out = Out + IntToStr(i); }", "f2"},
        // Else-if arms, an arm holding an if of its own, and a dangling
        // else, which belongs to the nearest if.
        TStmtCase{"ElseIfArmsPascal", "PascalScript",
                  "var i: Integer; begin for i := 1 to 5 do if i = 1 then Out := Out + 'a' else if i = 2 then "
                  "begin Out := Out + 'b' end else if i = 3 then if i > 5 then Out := Out + 'x' else Out := Out + 'c' "
                  "else if i = 4 then Out := Out + 'd' else Out := Out + 'e' end.",
                  "abcde"},
        TStmtCase{"ElseIfArmsBasic", "BasicScript",
                  "dim i\nfor i = 1 to 4\n  If i = 1 Then\n    Out = Out & \"a\"\n  ElseIf i = 2 Then\n"
                  "    If i > 0 Then\n      Out = Out & \"b\"\n    End If\n  ElseIf i = 3 Then\n    Out = Out & \"c\"\n"
                  "  Else\n    Out = Out & \"d\"\n  End If\nnext",
                  "abcd"},
        TStmtCase{"ElseIfArmsCpp", "C++Script",
                  "{ int i; for (i = 1; i <= 4; i++) { if (i == 1) Out = Out + \"a\"; else if (i == 2) { Out = Out + \"b\"; } "
                  "else if (i == 3) if (i > 5) Out = Out + \"x\"; else Out = Out + \"c\"; else Out = Out + \"d\"; } }",
                  "abcd"},
        // A unary minus right after a binary operator or another minus.
        TStmtCase{"UnaryMinusAfterAnOperatorPascal", "PascalScript",
                  "var i: Integer; begin i := 3; Out := IntToStr(5 * -1) + ',' + IntToStr(7 div -2) + ',' + "
                  "IntToStr(- -i) + ',' + IntToStr(2 - -i) + ',' + IntToStr(-2 * -i + 1) end.",
                  "-5,-3,3,5,7"},
        TStmtCase{"UnaryMinusAfterAnOperatorJScript", "JScript",
                  "i = 3; Out = IntToStr(5 * -1) + \",\" + IntToStr(- -i) + \",\" + IntToStr(2 - -i);", "-5,3,5"},
        TStmtCase{"UnaryMinusAfterAnOperatorBasic", "BasicScript",
                  "dim i\ni = 3\nOut = IntToStr(5 * -1) & \",\" & IntToStr(- -i) & \",\" & IntToStr(2 - -i)", "-5,3,5"},
        TStmtCase{"UnaryMinusAfterAnOperatorCpp", "C++Script",
                  "{ int i = 3; Out = IntToStr(5 * -1) + \",\" + IntToStr(- -i) + \",\" + IntToStr(2 - -i); }",
                  "-5,3,5"}),
    [](const auto& info) { return std::string(info.param.Name); });

} // namespace

namespace {

// In the C-like languages "--" is one token: a decrement is not taken for
// two signs (it would give the value back unchanged), while "- -" is.
TEST(GrammarEdges, DoubleMinusIsNoDoubleSignInCLikeLanguages)
{
    // Both C-like languages are checked, since in both of them "--" is lexed as one token.
    for (const char* lang : {"JScript", "C++Script"}) {
        auto s = NewScript(lang);
        s->AddVariable("Out", "String", qs::Variant(std::string()));
        const std::string body = "i = 3; Out = IntToStr(--i);";
        // C++Script needs a block and a declaration, so the body becomes "{ int i = 3; Out =
        // IntToStr(--i); }"; JScript takes the statements as they are.
        auto r = CompileAndRun(*s, std::string(lang) == "JScript" ? body : "{ int " + body + " }");
        // The decrement is not accepted here, so the text must fail to compile rather than be read
        // as two minus signs that give 3 back.
        EXPECT_FALSE(r.Compiled) << lang;
        // The same holds after an operand: "1--i" must not compile as 1 minus minus i. The same
        // Out stays declared, since only compile status is checked.
        r = CompileAndRun(*s, std::string(lang) == "JScript" ? "i = 3; Out = IntToStr(1--i);" : "{ int i = 3; Out = IntToStr(1--i); }");
        EXPECT_FALSE(r.Compiled) << lang;
    }
}

// Empty scripts and the letter case of keywords, per language: an empty
// text satisfies only a start rule of optional parts (JScript); C++Script
// alone is case-sensitive.
TEST(GrammarEdges, EmptyScriptsAndKeywordCase)
{
    // One row is a language, a script text, the expected compile error and the expected Out.
    struct TCase {
        const char* Lang;
        const char* Text;
        const char* Error;   // "" when it compiles
        const char* Out;
    };
    // The four empty texts show which grammars need something to start with. The keyword rows show
    // that only C++Script rejects upper-case IF, and it reports a missing ';' rather than an
    // unknown keyword.
    const TCase cases[] = {
        {"PascalScript", "", "'BEGIN' expected", ""},
        {"C++Script", "", "'{' expected", ""},
        {"BasicScript", "", "End of line expected", ""},
        {"JScript", "", "", ""},
        {"C++Script", "{ IF (1) { Out = \"a\"; } }", "';' expected", ""},
        {"JScript", "VAR x = 1; IF (x == 1) Out = \"b\";", "", "b"},
        {"PascalScript", "BEGIN Out := 'c' END.", "", "c"},
        {"BasicScript", "IF 1 = 1 THEN Out = \"d\"", "", "d"},
    };
    // Each case gets a fresh script, so Out and any earlier compile error do not carry over
    // between rows.
    for (const TCase& c : cases) {
        auto s = NewScript(c.Lang);
        s->AddVariable("Out", "String", qs::Variant(std::string()));
        auto r = CompileAndRun(*s, c.Text);
        // !*c.Error is true exactly when the expected error is empty, that is, when the text
        // should compile. The message shows the actual error to help diagnose a mismatch.
        EXPECT_EQ(r.Compiled, !*c.Error) << c.Lang << ": " << c.Text << " -> " << r.ErrorMsg;
        EXPECT_EQ(r.ErrorMsg, c.Error) << c.Lang << ": " << c.Text;
        EXPECT_EQ(Str(*s, "Out"), c.Out) << c.Lang << ": " << c.Text;
    }
}

} // namespace
