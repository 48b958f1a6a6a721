// Built-in routines against their stated results, operator precedence and
// Evaluate in every language.
#include <gtest/gtest.h>

#include "ScriptTestUtil.h"

using namespace qstest;

namespace {

// One expression for the PascalScript evaluator, paired with the text its result must print as;
// the three instantiations below feed lists of these to Builtin.Result.
struct TEval {
    const char* Expr;
    // An empty Text is a real expectation, as for VarToStr(Null), not a skipped check.
    const char* Text;  // VarToStr of the result
};

class Builtin : public ::testing::TestWithParam<TEval> {};

// Each parameter gets a fresh PascalScript instance, so no variable or state left by one
// expression reaches the next.
TEST_P(Builtin, Result)
{
    auto s = NewScript("PascalScript");
    qs::Variant v;
    try {
        v = s->Evaluate(GetParam().Expr);
    } catch (const rtl::Exception& e) {
        // FAIL() is fatal and returns from the test body, so the comparisons below never run on a
        // value the throw left unset.
        FAIL() << e.Message();
    }
    // A failed evaluation can also be flagged without a throw, so both ways are checked; the
    // returned value is printed to help diagnose the failure.
    ASSERT_FALSE(s->EvaluteRiseError()) << rtl::VarToStr(v);
    EXPECT_EQ(rtl::VarToStr(v), GetParam().Text);
}

// These expectations fix the rounding rule: Round(2.5) is 2, Round(3.5) is 4 and Round(-2.5) is
// -2, so halves go to the even neighbour, while Trunc and Int both cut -2.7 toward zero to -2.
// Copy('abc', 3, 10) gives 'c' because a count running past the end is clipped.
INSTANTIATE_TEST_SUITE_P(
    Routines, Builtin,
    ::testing::Values(
        TEval{"IntToStr(2147483648)", "2147483648"}, TEval{"BoolToStr(True)", "-1"},
        TEval{"BoolToStr(False)", "0"}, TEval{"StrToBool('True') = True", "True"},
        TEval{"FloatToStr(2.5)", "2.5"}, TEval{"StrToInt(' 42')", "42"}, TEval{"StrToFloat('1.25') * 2", "2.5"},
        TEval{"NameCase('JOHN SMITH')", "John Smith"},
        // A character of two halves is upper-cased whole, an emoji kept.
        TEval{"NameCase('\xF0\x9F\x98\x80 \xF0\x9F\x98\x80X \xF0\x90\x90\xA8" "A')",
              "\xF0\x9F\x98\x80 \xF0\x9F\x98\x80x \xF0\x90\x90\x80" "a"},
        TEval{"Round(2.5)", "2"}, TEval{"Round(3.5)", "4"},
        TEval{"Round(-2.5)", "-2"}, TEval{"Trunc(-2.7)", "-2"}, TEval{"Int(-2.7)", "-2"}, TEval{"Frac(2.75)", "0.75"},
        TEval{"DaysInMonth(2000, 2)", "29"}, TEval{"DaysInMonth(1900, 2)", "28"}, TEval{"DaysInMonth(2023, 4)", "30"},
        TEval{"IsLeapYear(2000)", "True"}, TEval{"IsLeapYear(1900)", "False"},
        TEval{"DayOfWeek(EncodeDate(2024, 1, 1))", "2"},
        TEval{"FormatDateTime('yyyy-mm-dd hh:nn', EncodeDate(2024, 2, 29) + EncodeTime(13, 5, 0, 0))",
              "2024-02-29 13:05"},
        TEval{"DateToStr(StrToDate('2024-03-01'))", "2024-03-01"},
        TEval{"TimeToStr(StrToTime('10:20:30'))", "10:20:30"},
        TEval{"Length(VarArrayCreate([0, 9], varVariant))", "10"}, TEval{"Length(12345)", "5"},
        TEval{"Length('abc')", "3"}, TEval{"Copy('abcdef', 2, 3)", "bcd"}, TEval{"Copy('abc', 3, 10)", "c"},
        TEval{"Pos('cd', 'abcdef')", "3"}, TEval{"Pos('x', 'abc')", "0"}, TEval{"Uppercase('abc')", "ABC"},
        TEval{"Lowercase('ABC')", "abc"}, TEval{"Trim('  x y  ')", "x y"}, TEval{"CompareText('abc', 'ABC')", "0"},
        TEval{"Chr(65)", "A"}, TEval{"Ord('A')", "65"}, TEval{"Sqrt(16)", "4"}, TEval{"Abs(-3)", "3"},
        TEval{"Pi", "3.14159265358979"}, TEval{"Exp(0)", "1"}, TEval{"Ln(1)", "0"},
        TEval{"Format('%d-%s-%.2f', [5, 'x', 1.005])", "5-x-1.00"}, TEval{"FormatFloat('0.00', 3.14159)", "3.14"},
        TEval{"FormatMaskText('(000) 000;0;_', '5551234')", "(555) 123"},
        TEval{"ExtractFilePath('/a/b/c.txt')", "/a/b/"}, TEval{"ValidInt('12')", "True"},
        TEval{"ValidInt('1x')", "False"}, TEval{"ValidFloat('1.5')", "True"},
        TEval{"ValidDate('2024-02-30')", "False"}, TEval{"VarType(1.5)", "5"}, TEval{"VarType(True)", "11"},
        TEval{"VarType(Null)", "1"}, TEval{"VarToStr(Null)", ""}));

// StrToInt64 accepts 2147483648, which the raising test shows StrToInt rejecting. DateTimeToStr
// drops the time part when it is zero, as the bare EncodeDate case shows.
INSTANTIATE_TEST_SUITE_P(
    MoreRoutines, Builtin,
    ::testing::Values(
        TEval{"StrToInt64('2147483648') + 1", "2147483649"},
        TEval{"DateTimeToStr(EncodeDate(2024, 3, 1) + EncodeTime(10, 20, 30, 0))", "2024-03-01 10:20:30"},
        TEval{"DateTimeToStr(EncodeDate(2024, 3, 1))", "2024-03-01"},
        TEval{"DateTimeToStr(StrToDateTime('2024-03-01 10:20:30'))", "2024-03-01 10:20:30"},
        TEval{"Round(Sin(Pi / 2) * 1000)", "1000"}, TEval{"Round(Cos(Pi) * 1000)", "-1000"},
        TEval{"Round(ArcTan(1) * 4000)", "3142"}, TEval{"Round(Tan(Pi / 4) * 1000)", "1000"},
        TEval{"(Random >= 0) and (Random < 1)", "True"},
        TEval{"ValidFloat('1.5x')", "False"}, TEval{"ExtractFilePath('c.txt')", ""},
        TEval{"Trunc(Now) = Date", "True"}, TEval{"(Time >= 0) and (Time < 1)", "True"},
        TEval{"varString + varArray + varByRef + varTypeMask", "28927"}, TEval{"varStrArg + varInt64", "92"},
        TEval{"nil", "0"}, TEval{"CompareText('a', 'B') < 0", "True"}));

// Routines that take their parameters by reference, and the conversions
// that raise.
TEST(Builtin, ByReferenceAndRaisingRoutines)
{
    auto s = NewScript("PascalScript");
    // Out is a host variable of type String that starts empty; the test reads it back with Str
    // after the run.
    s->AddVariable("Out", "String", qs::Variant(std::string()));
    // Traced: t goes from '5' to 6 through Inc, DeleteStr(st, 1, 2) leaves 'cdef', and SetLength
    // cuts it to 'cde'. Each of the four try blocks must catch its exception and append its tag,
    // so the order of tags in Out follows the order of the blocks.
    auto r = CompileAndRun(*s,
                           "var t, d: Variant; h, n, sec, ms: Variant; st: String;\n"
                           "begin\n"
                           "  Randomize; t := '5'; Inc(t); d := EncodeDate(2024, 2, 29);\n"
                           "  DecodeTime(EncodeTime(13, 5, 7, 250), h, n, sec, ms);\n"
                           "  st := 'abcdef'; DeleteStr(st, 1, 2); SetLength(st, 3);\n"
                           "  Out := VarToStr(t) + ',' + BoolToStr(ValidDate(d)) + ',' + IntToStr(h) + ':' + IntToStr(n) + ':' + IntToStr(sec) + '.' + IntToStr(ms) + ',' + st;\n"
                           "  try RaiseException('own message') except Out := Out + ',' + ExceptionMessage end;\n"
                           "  try StrToInt('2147483648') except Out := Out + ',int' end;\n"
                           "  try EncodeDate(2023, 2, 29) except Out := Out + ',date' end;\n"
                           "  try StrToFloat('x') except Out := Out + ',float' end;\n"
                           "end.");
    ASSERT_TRUE(r.Compiled) << r.ErrorMsg << " at " << r.ErrorPos;
    // An empty RuntimeError shows that every exception raised by the script was caught inside it.
    EXPECT_EQ(r.RuntimeError, "");
    EXPECT_EQ(Str(*s, "Out"), "6,-1,13:5:7.250,cde,own message,int,date,float");
}

// '10 - 4 - 3' gives 3 only if minus groups to the left, since 10 - (4 - 3) would be 9. 'not True
// and False' gives False because not binds tighter than and; not (True and False) would be True.
INSTANTIATE_TEST_SUITE_P(
    Precedence, Builtin,
    ::testing::Values(TEval{"1 + 2 * 3", "7"}, TEval{"(1 + 2) * 3", "9"}, TEval{"10 - 4 - 3", "3"},
                      TEval{"not True and False", "False"}, TEval{"-2 * 3", "-6"}, TEval{"7 div 2", "3"},
                      TEval{"7 mod 3", "1"}, TEval{"1 shl 4", "16"}, TEval{"2 / 4", "0.5"},
                      TEval{"1 in [1, 5..10]", "True"}, TEval{"7 in [1, 5..10]", "True"},
                      TEval{"3 in [1, 5..10]", "False"}, TEval{"'abc' < 'abd'", "True"},
                      TEval{"1 < 1.5", "True"}, TEval{"2 + 3 = 5", "True"}, TEval{"5 xor 3", "6"}));

TEST(Builtin, VarParametersAndArrays)
{
    auto s = NewScript("PascalScript");
    s->AddVariable("Out", "String", qs::Variant(std::string()));
    // Traced: i runs 1, 2, 7, 6. Delete(s, 2, 2) turns 'abcdef' into 'adef', and Insert puts 'XY'
    // at position 2 for 'aXYdef'. SetLength shrinks the ten-slot array to 3, and DecodeDate writes
    // the year, month and day back through its var parameters.
    auto r = CompileAndRun(*s,
                           "var i: Variant; s: String; a: Variant; y, m, d: Variant;\n"
                           "begin\n"
                           "  i := 1; Inc(i); Inc(i, 5); Dec(i);\n"
                           "  s := 'abcdef'; Delete(s, 2, 2); Insert('XY', s, 2);\n"
                           "  a := VarArrayCreate([0, 9], varVariant); SetLength(a, 3);\n"
                           "  DecodeDate(EncodeDate(2024, 7, 14), y, m, d);\n"
                           "  Out := IntToStr(i) + ',' + s + ',' + IntToStr(Length(a)) + ',' +\n"
                           "    IntToStr(y) + '-' + IntToStr(m) + '-' + IntToStr(d);\n"
                           "end.");
    ASSERT_TRUE(r.Compiled) << r.ErrorMsg << " at " << r.ErrorPos;
    EXPECT_EQ(r.RuntimeError, "");
    EXPECT_EQ(Str(*s, "Out"), "6,aXYdef,3,2024-7-14");
}

TEST(Builtin, FormatCutsEightBitStringsTo255)
{
    auto s = NewScript("PascalScript");
    std::string longText(300, 'x');
    s->AddVariable("Ansi", "String", qs::Variant(longText));          // stored as an 8-bit string
    s->AddVariable("Wide", "Variant", qs::Variant::UString(longText));  // a Unicode string stays whole
    // The same 300 characters give length 255 when passed as an 8-bit string and 300 as a Unicode
    // string, so Format's cut depends on how the value is stored, not on the text.
    EXPECT_EQ(rtl::VarToStr(s->Evaluate("Length(Format('%s', [Ansi]))")), "255");
    EXPECT_EQ(rtl::VarToStr(s->Evaluate("Length(Format('%s', [Wide]))")), "300");
}

TEST(Builtin, AndOrShortCircuitOnBooleans)
{
    auto s = NewScript("PascalScript");
    s->AddVariable("Out", "String", qs::Variant(std::string()));
    // Boom raises whenever it is called. The expected 'b' with no runtime error therefore shows
    // that and stops at a false left side, and or stops at a true one.
    auto r = CompileAndRun(*s,
                           "function Boom: Boolean; begin RaiseException('evaluated'); Result := True end;\n"
                           "begin if (1 = 2) and Boom then Out := 'a'; if (1 = 1) or Boom then Out := Out + 'b' end.");
    ASSERT_TRUE(r.Compiled) << r.ErrorMsg;
    EXPECT_EQ(r.RuntimeError, "");
    EXPECT_EQ(Str(*s, "Out"), "b");
}

// Runs one expression in each script language to check that Evaluate applies multiplication before
// addition everywhere: 7, where left-to-right order would give 9.
class EvaluateIn : public ::testing::TestWithParam<const char*> {};

TEST_P(EvaluateIn, Language)
{
    auto s = NewScript(GetParam());
    qs::Variant v = s->Evaluate("1 + 2 * 3");
    ASSERT_FALSE(s->EvaluteRiseError()) << rtl::VarToStr(v);
    EXPECT_EQ(v.AsInteger(), 7);
}

INSTANTIATE_TEST_SUITE_P(Languages, EvaluateIn,
                         ::testing::Values("PascalScript", "C++Script", "JScript", "BasicScript"),
                         [](const auto& info) {
                             // GoogleTest allows only letters, digits and underscores in parameter
                             // names, so the '+' in C++Script is replaced to form CppScript.
                             std::string n = info.param;
                             return n == "C++Script" ? std::string("CppScript") : n;
                         });

TEST(Builtin, EvaluateSeesRunningProcedureLocals)
{
    auto s = NewScript("PascalScript");
    s->AddVariable("Out", "String", qs::Variant(std::string()));
    // Hook is called from inside P after k is set, while P's frame is still active.
    s->SetText("procedure P(n: Integer); var k: Integer; begin k := n * 2; Hook end; begin P(21) end.");
    s->AddMethod("procedure Hook", [&](rtl::TObject*, const rtl::TClassInfo*, const std::string&, qs::TqsMethodHelper*) {
        // Evaluate resolves k and n from the running procedure. With P(21), k is 42, and the sum
        // 63 is stored into Out, which the lambda reaches through s captured by reference.
        s->SetVariable("Out", s->Evaluate("k + n"));
        return qs::Variant();
    });
    ASSERT_TRUE(s->Compile()) << s->ErrorMsg();
    s->Execute();
    EXPECT_EQ(Str(*s, "Out"), "63");
}

} // namespace
